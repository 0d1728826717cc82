// Breaths between stretches of page work: the measurement of the stretches, the slice slots of
// the modules the page drives, the page trace and the two environment variables.
#include <cstdlib>

#include "html/driver.h"
#include "html/tokenizer.h"
#include "layout/flow_driver.h"
#include "page/page.h"
#include "platform/sys.h"

namespace page {

// Times the stretches of page work between two breaths and runs the installed host hook at each
// breath. page_atem closes a stretch and opens the next, and messung_ende closes the last one and
// stops the clock. Both update the same counters and maxima and add lines to a buffered trace.
// page_scheiben_an hands half the budget and page_atem itself to the tokenizer, driver and flow
// modules, so their slices end in the same measurement. All state is process-wide and unlocked, so
// one thread must do this work.
uint64_t scheibe_budget = SCHEIBE_START_US;
uint64_t atem_zuletzt = 0;
uint32_t phase = 0;
uint32_t stelle = 0;

namespace {

void (*atem_hook)() = nullptr;
void (*zwischen_hook)() = nullptr;
uint64_t scheibe_n = 0;
uint64_t scheibe_max = 0;
uint64_t unteilbar_max = 0;
// Holds the value of phase, not stelle, from when the longest stretch was closed.
uint32_t unteilbar_stelle = 0;
uint64_t phase_us[PHASES] = {};
uint32_t im_atem = 0;  // a breath is running: nested breath points return at once

constexpr uint64_t SPUR_PFAD_MAX = 255;
constexpr uint64_t SPUR_PUFFER = 65536;
uint32_t spur_an = 0;
uint32_t spur_neu = 1;
char spur_pfad[SPUR_PFAD_MAX + 1];
uint8_t spur_puffer[SPUR_PUFFER];
uint64_t spur_fill = 0;
uint32_t umgebung_gelesen = 0;

// Bytes past the end of the buffer are dropped, so spur_zeile flushes beforehand.
void spur_push(uint8_t b) {
    if (spur_fill < SPUR_PUFFER) spur_puffer[spur_fill++] = b;
}

// Digits come out lowest first and are pushed back reversed: 407 is stored as 7, 0, 4. The
// do-while makes 0 print one digit, and the largest 64-bit value needs 20 of the 24 places.
void spur_push_dec(uint64_t v) {
    uint8_t tmp[24];
    uint32_t n = 0;
    do {
        tmp[n++] = uint8_t('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) spur_push(tmp[--n]);
}

}  // namespace

uint64_t now_us() { return sys::now_us(); }

// The stretch since the last breath is measured, then the host breath runs; its time (serving
// input) is never part of a stretch. A breath point reached while a breath runs (the serve hook
// doing page work of its own) does nothing, so breaths never nest.
void page_atem() {
    if (im_atem) return;
    uint64_t now = now_us();
    // With atem_zuletzt at 0 no stretch is open: the first breath only starts the clock and counts
    // nothing.
    if (atem_zuletzt != 0 && now > atem_zuletzt) {
        uint64_t gap = now - atem_zuletzt;
        scheibe_n++;
        if (gap > scheibe_max) scheibe_max = gap;
        if (gap > unteilbar_max) {
            unteilbar_max = gap;
            unteilbar_stelle = phase;
        }
        spur_zeile('P', now, phase, gap);
    }
    im_atem = 1;
    // An installed zwischen_hook replaces atem_hook; the two never run at the same breath.
    if (zwischen_hook) zwischen_hook();
    else if (atem_hook) atem_hook();
    im_atem = 0;
    atem_zuletzt = now_us();
}

void atem_scheibe() {
    if (scheibe_budget != 0) page_atem();
}

// The cascade breathes through the same host breath while it collects rules (unless switched off).
void page_atem_setzen(void (*hook)()) {
    atem_hook = hook;
    cascade::cascade_atem_setzen(hook);
}
void page_zwischen_fn(void (*hook)()) { zwischen_hook = hook; }

// 50000 gives 25000. A budget of 1 stays 1, because halving it would give 0, which means slicing
// is off.
uint64_t scheibe_ziel() { return scheibe_budget > 1 ? scheibe_budget / 2 : scheibe_budget; }

void page_scheiben_an(uint64_t budget) {
    scheibe_budget = budget;
    const uint64_t ziel = scheibe_ziel();
    driver::drv_scheibe_budget(ziel);
    driver::drv_zwischen_fn(page_atem);
    tokenizer::tk_scheibe_budget(ziel);
    tokenizer::tk_zwischen_fn(page_atem);
    flow::fl_scheibe_budget(ziel);
    flow::fl_zwischen_fn(page_atem);
    flow::fl_null();
    bilder_scheibe_an(ziel);
}

// Changes the budget word alone; the modules keep the targets last given by page_scheiben_an.
void page_scheibe_budget(uint64_t us) { scheibe_budget = us; }
uint64_t page_scheibe_max() { return scheibe_max; }
uint64_t page_scheibe_n() { return scheibe_n; }
uint64_t page_unteilbar_max() { return unteilbar_max; }
uint32_t page_unteilbar_stelle() { return unteilbar_stelle; }
// Leaves atem_zuletzt as it is, so a stretch already running is counted in full after the reset.
void page_scheibe_null() {
    scheibe_max = 0;
    scheibe_n = 0;
    unteilbar_max = 0;
    unteilbar_stelle = 0;
}
uint32_t page_phase() { return phase; }
uint64_t page_phase_us(uint32_t i) { return i < PHASES ? phase_us[i] : 0; }
void phase_us_setzen(uint32_t i, uint64_t us) {
    if (i < PHASES) phase_us[i] = us;
}
void phase_setzen(uint32_t p) {
    phase = p;
    spur_zeile('F', now_us(), p, 0);
}
void stelle_setzen(uint32_t n) {
    stelle = n;
    vorrang::vorrang_sub = n;
}

uint64_t messung_ende() {
    uint64_t now = now_us(), gap = 0;
    if (atem_zuletzt != 0 && now > atem_zuletzt) {
        gap = now - atem_zuletzt;
        scheibe_n++;
        if (gap > scheibe_max) scheibe_max = gap;
        if (gap > unteilbar_max) {
            unteilbar_max = gap;
            unteilbar_stelle = phase;
        }
    }
    spur_zeile('Z', now, phase, gap);
    spur_zeile('M', now, unteilbar_stelle, scheibe_max);
    page_spur_leeren();
    // Closes the measurement, so idle time before the next build or paint is not counted as a
    // stretch.
    atem_zuletzt = 0;
    return gap;
}

// ---- Trace

void page_spur_datei(const uint8_t* path, uint64_t len) {
    if (len > SPUR_PFAD_MAX) len = SPUR_PFAD_MAX;
    for (uint64_t i = 0; i < len; i++) spur_pfad[i] = char(path[i]);
    spur_pfad[len] = 0;
    spur_an = 1;
    spur_neu = 1;
    // Lines still buffered for an earlier path are discarded; page_spur_aus would write them out
    // first.
    spur_fill = 0;
}

void page_spur_aus() {
    page_spur_leeren();
    spur_an = 0;
}

void page_spur_leeren() {
    if (!spur_an || spur_fill == 0) return;
    // The first successful open after page_spur_datei truncates the file, later ones append. A
    // failed open drops the buffered lines but leaves spur_neu set.
    int32_t flags = sys::O_WRONLY | sys::O_CREAT | sys::O_CLOEXEC | (spur_neu ? sys::O_TRUNC : sys::O_APPEND);
    int64_t fd = sys::open(spur_pfad, flags, 0644);
    if (sys::failed(fd)) {
        spur_fill = 0;
        return;
    }
    (void)mem::write_all(int32_t(fd), spur_puffer, spur_fill);
    (void)sys::close(int32_t(fd));
    spur_neu = 0;
    spur_fill = 0;
}

void spur_zeile(uint8_t kind, uint64_t t, uint64_t a, uint64_t b) {
    if (!spur_an) return;
    if (spur_fill + 64 > SPUR_PUFFER) page_spur_leeren();
    spur_push(kind);
    spur_push(' ');
    spur_push_dec(t);
    spur_push(' ');
    spur_push_dec(uint32_t(a));
    spur_push(' ');
    spur_push_dec(b);
    spur_push(' ');
    spur_push_dec(stelle);
    spur_push('\n');
}

// ---- Environment

void umgebung_werte(const char* scheibe_us, const char* spur) {
    if (spur && spur[0]) {
        uint64_t n = 0;
        while (spur[n] && n < SPUR_PFAD_MAX) n++;
        page_spur_datei(reinterpret_cast<const uint8_t*>(spur), n);
    }
    // Null keeps the current budget, while text without a leading digit gives 0 and turns slicing
    // off. "250x" gives 250, and a number too large for 64 bits becomes UINT64_MAX.
    if (scheibe_us) {
        uint64_t v = 0;
        for (const char* p = scheibe_us; *p >= '0' && *p <= '9'; p++) {
            if (__builtin_mul_overflow(v, uint64_t(10), &v) || __builtin_add_overflow(v, uint64_t(*p - '0'), &v)) {
                v = UINT64_MAX;
                break;
            }
        }
        scheibe_budget = v;
    }
}

void umgebung_lesen() {
    if (umgebung_gelesen) return;
    umgebung_gelesen = 1;
    umgebung_werte(getenv("TAMREL_SCHEIBE_US"), getenv("TAMREL_BLOCKADE_SPUR"));
}

}  // namespace page
