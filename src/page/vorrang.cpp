// Input priority and breathing, and the blocked-stretch trace. A breath closes the timed section
// that ran since the last one, pumps, notes waiting input and serves it unless a serve call is
// already running (a breath reached from inside the serve hook only pumps and asks).
#include "page/vorrang.h"

#include "foundation/mem.h"
#include "platform/sys.h"

namespace vorrang {

// All three hooks may be null and are then skipped. The wait hook answers nonzero while input is
// waiting; the serve hook runs only from vorrang_atem.
void (*vorrang_wirt_hook)() = nullptr;
uint64_t (*vorrang_wartet_hook)() = nullptr;
void (*vorrang_bedien_hook)() = nullptr;
// Gates serving and the answer of vorrang_offen; sections are measured and input is noted either
// way.
uint64_t vorrang_schalter = 1;
// The reason vorrang_atem puts back after each breath, while vorrang_grund labels the section now
// running.
uint32_t vorrang_grund_vorgabe = GRUND_WORK;
uint32_t vorrang_grund = 0;
uint32_t vorrang_sub = 0;

// Stays set until vorrang_quittieren clears it. A breath does not clear it, so the serve hook runs
// again at each later breath until the input is acknowledged.
uint64_t eingabe_offen = 0;
uint64_t eingabe_n = 0;
// Time of the oldest input not yet answered by a finished picture, 0 for none. Later inputs leave
// it alone, so the latency counts from the first one.
uint64_t taste_seit = 0;
uint64_t taste_letzt_us = 0, taste_max_us = 0;
uint64_t vorrang_n = 0;
uint64_t atem_n = 0;
// Also read by page_update, which answers UPD_FULL while a serve call runs.
uint64_t im_bedienen = 0;
uint64_t bedien_n = 0;

// 0 means no section is open; luecke and abschnitt_schliessen then count nothing.
uint64_t abschnitt_start = 0;
uint64_t abschnitt_n = 0;
uint64_t abschnitt_max_us = 0;
uint32_t abschnitt_max_grund = 0;
uint32_t abschnitt_letzt_grund = 0;
uint64_t abschnitt_laengen[LAENGEN_MAX];
uint64_t laengen_n = 0, laengen_verloren = 0;
uint64_t netz_abschnitt = 0;
uint64_t netz_us = 0;
uint64_t max_netto_us = 0;
uint64_t warten_us = 0;

uint64_t blockade_spur_an = 0;
uint64_t blockade_fuell = 0;
uint64_t blockade_zeilen = 0;
uint64_t blockade_geschrieben = 0;
uint64_t blockade_t0 = 0;

namespace {

uint64_t (*uhr_hook)() = nullptr;
char blockade_pfad[SPUR_PFAD_MAX + 2];
uint64_t blockade_pfad_n = 0;
uint8_t blockade_puffer[SPUR_PUFFER];

// The section that ended at now: its length, or 0 when none was open.
uint64_t luecke(uint64_t now) { return abschnitt_start != 0 && now > abschnitt_start ? now - abschnitt_start : 0; }

}  // namespace

uint64_t jetzt_us() { return uhr_hook ? uhr_hook() : sys::now_us(); }
void uhr_setzen(uint64_t (*uhr)()) { uhr_hook = uhr; }
void ruf0(Code0 f) {
    if (f) f();
}
uint64_t ruf1(uint64_t (*f)()) { return f ? f() : 0; }

// The gap and the old reason are taken before the section is closed and restarted, since both
// would be lost after. The new section starts before the hooks run, so time spent pumping and
// serving counts towards it. Example: start 2000, now 5000 gives a gap of 3000, and the next
// section begins at 5000.
void vorrang_atem() {
    atem_n++;
    uint64_t now = jetzt_us();
    uint32_t prev = vorrang_grund;
    uint64_t gap = luecke(now);
    abschnitt_schliessen(now);
    abschnitt_start = now;
    netz_abschnitt = 0;
    ruf0(vorrang_wirt_hook);
    if (vorrang_wartet_hook && vorrang_wartet_hook() != 0) {
        eingabe_offen = 1;
        eingabe_n++;
        if (taste_seit == 0) taste_seit = jetzt_us();
        spur_eingabe();
    }
    if (vorrang_bedien_hook && !im_bedienen && vorrang_schalter && eingabe_offen) {
        // Set around the hook so that a breath reached from inside it cannot serve a second time.
        im_bedienen = 1;
        bedien_n++;
        spur_bedien();
        vorrang_bedien_hook();
        im_bedienen = 0;
    }
    // Set after the hooks, because nested breaths and calls made while serving may have changed
    // the reason.
    vorrang_grund = vorrang_grund_vorgabe;
    // Written last but stamped with the time at entry, so the E and S lines of the same breath
    // stand before it and may carry later times.
    spur_pumpe(now, gap, prev);
}

// The breath closes the preceding section under its own reason first; only then is the new one
// marked as network time. The next breath clears the mark. Code 0 is a plain breath.
void vorrang_atem_netz(uint32_t code) {
    vorrang_atem();
    if (code != 0) {
        vorrang_grund = code;
        netz_abschnitt = 1;
    }
}

Code0 vorrang_atem_code() { return vorrang_atem; }
Code1 vorrang_atem_netz_code() { return vorrang_atem_netz; }

void vorrang_wirt_setzen(void (*wirt)(), uint64_t (*wartet)()) {
    vorrang_wirt_hook = wirt;
    vorrang_wartet_hook = wartet;
}
void vorrang_bedien_setzen(void (*bedien)()) { vorrang_bedien_hook = bedien; }
// Only the low byte counts: 256 switches off, 257 on.
void vorrang_an(uint64_t flag) { vorrang_schalter = (flag & 0xFF) ? 1 : 0; }
bool vorrang_ist_an() { return vorrang_schalter != 0; }
// Returns the old default so that a caller can put it back. The open section is relabelled too:
// its reason is read when it closes, so its whole length goes to the new code.
uint32_t vorrang_grund_setzen(uint32_t code) {
    uint32_t old = vorrang_grund_vorgabe;
    vorrang_grund_vorgabe = code;
    vorrang_grund = code;
    return old;
}
void vorrang_sub_set(uint32_t code) { vorrang_sub = code; }

void vorrang_eingabe_melden() {
    eingabe_offen = 1;
    eingabe_n++;
    if (taste_seit == 0) taste_seit = jetzt_us();
    spur_eingabe();
}

bool vorrang_offen() {
    if (!vorrang_schalter || !eingabe_offen) return false;
    // Counts each positive answer, so asking twice about one input adds two.
    vorrang_n++;
    return true;
}
// Leaves taste_seit running: the latency ends with the finished picture, not with the
// acknowledgement.
void vorrang_quittieren() { eingabe_offen = 0; }
void vorrang_verschoben() { vorrang_n++; }

void vorrang_bild_fertig() {
    if (taste_seit == 0) return;
    uint64_t now = jetzt_us();
    if (now > taste_seit) {
        uint64_t lat = now - taste_seit;
        taste_letzt_us = lat;
        if (lat > taste_max_us) taste_max_us = lat;
        spur_taste(lat);
    }
    // Cleared even when the clock has not advanced, in which case no latency is recorded.
    taste_seit = 0;
}

void vorrang_pumpe_gesehen() {
    atem_n++;
    uint64_t now = jetzt_us();
    uint32_t prev = vorrang_grund;
    uint64_t gap = luecke(now);
    abschnitt_schliessen(now);
    abschnitt_start = now;
    netz_abschnitt = 0;
    vorrang_grund = GRUND_PUMP;
    spur_pumpe(now, gap, prev);
}

// The idle wait is neither a section nor a blocked stretch: it only adds to the waited time.
void vorrang_warten_ende() {
    atem_n++;
    uint64_t now = jetzt_us();
    uint64_t gap = luecke(now);
    // abschnitt_schliessen is deliberately not called here: it would enter the wait into the
    // maxima and the list of lengths.
    warten_us += gap;
    abschnitt_start = now;
    netz_abschnitt = 0;
    vorrang_grund = GRUND_TURN;
    spur_pumpe(now, gap, GRUND_PUMP);
}

void blockade_start(uint32_t reason) {
    uint64_t now = jetzt_us();
    abschnitt_schliessen(now);
    abschnitt_start = now;
    vorrang_grund = reason;
}

void blockade_ende() {
    abschnitt_schliessen(jetzt_us());
    abschnitt_start = 0;
}

// Books the open section but leaves abschnitt_start as it is. Callers must move or zero it
// afterwards, or the same stretch is counted again.
void abschnitt_schliessen(uint64_t t) {
    if (abschnitt_start == 0 || t <= abschnitt_start) return;
    uint64_t d = t - abschnitt_start;
    abschnitt_n++;
    abschnitt_letzt_grund = vorrang_grund;
    if (d > abschnitt_max_us) {
        abschnitt_max_us = d;
        abschnitt_max_grund = vorrang_grund;
    }
    // Network sections still count for abschnitt_max_us above, but are kept out of the net
    // maximum.
    if (netz_abschnitt) netz_us += d;
    else if (d > max_netto_us) max_netto_us = d;
    if (d >= LAENGE_MIN_US) {
        if (laengen_n >= LAENGEN_MAX) laengen_verloren++;
        else abschnitt_laengen[laengen_n++] = d;
    }
    if (d >= BLOCKADE_US) spur_blockade(d, vorrang_grund);
}

// Sees only stored lengths: sections under LAENGE_MIN_US and those counted in laengen_verloren are
// missing. A length equal to the limit does not count.
uint64_t blockade_ueber(uint64_t limit) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < laengen_n && i < LAENGEN_MAX; i++) n += abschnitt_laengen[i] > limit;
    return n;
}

// Resets the measurements only. Pending input, the breath, input and serve counters and the trace
// carry on.
void blockade_null() {
    abschnitt_max_us = 0;
    abschnitt_max_grund = 0;
    abschnitt_letzt_grund = 0;
    abschnitt_n = 0;
    laengen_n = 0;
    laengen_verloren = 0;
    abschnitt_start = 0;
    netz_abschnitt = 0;
    netz_us = 0;
    max_netto_us = 0;
    warten_us = 0;
    taste_letzt_us = 0;
    taste_max_us = 0;
    taste_seit = 0;
}

uint64_t vorrang_zahl() { return vorrang_n; }
uint64_t vorrang_eingabe_n() { return eingabe_n; }
uint64_t vorrang_bedien_n() { return bedien_n; }
bool vorrang_im_bedienen() { return im_bedienen != 0; }
uint64_t vorrang_atem_n() { return atem_n; }
bool vorrang_taste_offen() { return taste_seit != 0; }
uint64_t vorrang_taste_letzt_us() { return taste_letzt_us; }
uint64_t vorrang_taste_max_us() { return taste_max_us; }
uint64_t vorrang_warten_us() { return warten_us; }
uint64_t vorrang_netz_us() { return netz_us; }
uint64_t vorrang_max_netto_us() { return max_netto_us; }
uint64_t blockade_max_us() { return abschnitt_max_us; }
uint32_t blockade_max_stelle() { return abschnitt_max_grund; }
uint32_t blockade_letzte_stelle() { return abschnitt_letzt_grund; }
uint64_t blockade_abschnitte() { return abschnitt_n; }

// ---- Blocked-stretch trace

void blockade_spur_datei(const uint8_t* path, uint64_t n) {
    uint64_t k = path ? (n < SPUR_PFAD_MAX ? n : SPUR_PFAD_MAX) : 0;
    for (uint64_t i = 0; i < k; i++) blockade_pfad[i] = char(path[i]);
    blockade_pfad[k] = 0;
    blockade_pfad_n = k;
    if (k == 0) {
        blockade_spur_an = 0;
        return;
    }
    blockade_spur_an = 1;
    blockade_fuell = 0;
    blockade_zeilen = 0;
    blockade_geschrieben = 0;
    // Must be set before the first line: spur_t gives later times relative to it, and the header
    // carries its absolute value.
    blockade_t0 = jetzt_us();
    spur_c('V');
    spur_l();
    spur_zahl(1);
    spur_l();
    spur_zahl(blockade_t0);
    spur_c('\n');
    blockade_zeilen++;
    blockade_spur_schreiben();
}

// The file is replaced by the whole trace so far, so it never holds an older state with new
// lines after it. A path with a zero byte inside ends there.
void blockade_spur_schreiben() {
    if (!blockade_spur_an || blockade_fuell == 0) return;
    int64_t fd = sys::open(blockade_pfad, sys::O_WRONLY | sys::O_CREAT | sys::O_TRUNC | sys::O_CLOEXEC, 0644);
    if (sys::failed(fd)) return;
    uint64_t done = 0;
    // A write may take only part of the buffer, so the loop goes on from where it stopped.
    while (done < blockade_fuell) {
        int64_t w = sys::write(int32_t(fd), blockade_puffer + done, blockade_fuell - done);
        if (w <= 0) break;  // errors come back negative
        done += uint64_t(w);
    }
    (void)sys::close(int32_t(fd));
    blockade_geschrieben = done;
}

const uint8_t* blockade_puffer_ptr() { return blockade_puffer; }

// Once the buffer is full further bytes are dropped, though blockade_zeilen goes on counting
// lines.
void spur_c(uint8_t b) {
    if (blockade_fuell < SPUR_PUFFER) blockade_puffer[blockade_fuell++] = b;
}
void spur_l() { spur_c(' '); }
void spur_zahl(uint64_t v) {
    // 20 digits hold the largest 64-bit value. They arrive lowest first (305 as 5, 0, 3) and are
    // put out backwards; the do loop makes 0 print one digit.
    uint8_t tmp[20];
    uint32_t n = 0;
    do {
        tmp[n++] = uint8_t('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) spur_c(tmp[--n]);
}
uint64_t spur_t(uint64_t t) { return t > blockade_t0 ? t - blockade_t0 : 0; }
void spur_vielleicht() {
    // Each write replaces the whole file, so frequent lines wait until SPUR_SCHWELLE new bytes
    // have gathered.
    if (blockade_fuell >= blockade_geschrieben + SPUR_SCHWELLE) blockade_spur_schreiben();
}

void spur_pumpe(uint64_t t, uint64_t gap, uint32_t reason) {
    if (!blockade_spur_an) return;
    blockade_zeilen++;
    spur_c('P');
    spur_l();
    spur_zahl(spur_t(t));
    spur_l();
    spur_zahl(gap);
    spur_l();
    spur_zahl(atem_n);
    spur_l();
    spur_zahl(reason);
    spur_c('\n');
    spur_vielleicht();
}

void spur_eingabe() {
    if (!blockade_spur_an) return;
    blockade_zeilen++;
    spur_c('E');
    spur_l();
    spur_zahl(spur_t(jetzt_us()));
    spur_l();
    spur_zahl(eingabe_n);
    spur_c('\n');
    spur_vielleicht();
}

void spur_bedien() {
    if (!blockade_spur_an) return;
    blockade_zeilen++;
    spur_c('S');
    spur_l();
    spur_zahl(spur_t(jetzt_us()));
    spur_l();
    spur_zahl(bedien_n);
    spur_c('\n');
    spur_vielleicht();
}

void spur_taste(uint64_t latency) {
    if (!blockade_spur_an) return;
    blockade_zeilen++;
    spur_c('T');
    spur_l();
    spur_zahl(spur_t(jetzt_us()));
    spur_l();
    spur_zahl(latency);
    spur_c('\n');
    blockade_spur_schreiben();
}

void spur_blockade(uint64_t length, uint32_t reason) {
    if (!blockade_spur_an) return;
    blockade_zeilen++;
    spur_c('B');
    spur_l();
    // The stretch is written when it closes, so this time marks its end; the length that follows
    // leads back to its start.
    spur_zahl(spur_t(jetzt_us()));
    spur_l();
    spur_zahl(length);
    spur_l();
    spur_zahl(reason);
    spur_l();
    spur_zahl(vorrang_sub);
    spur_c('\n');
    blockade_spur_schreiben();
}

}  // namespace vorrang
