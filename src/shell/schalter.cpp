/*
 * Ties command-line switches to process-wide words through tables, one per reading group.
 * schalter_lesen walks a group's rows, looks each name up in the argument block and lets
 * schalter_setzen convert the value by the row's kind; a switch that is absent leaves its word
 * alone. Switches that need more than a word go into the caller's SchalterWerte, which
 * schalter_werte_neu has to prepare first. Once the script group is read, the finished words are
 * passed on to the selector, cascade, painter and loader code.
 */
#include "shell/schalter.h"

#include "css/cascade.h"
#include "css/cascade_decl.h"
#include "css/sel.h"
#include "js/regexp/regexp.h"
#include "loading/laden.h"
#include "loading/seite.h"
#include "paint/painter.h"
#include "paint/painter_gradient.h"
#include "paint/painter_image.h"
#include "paint/painter_text.h"

namespace tamrel_app {

uint64_t schalter_vorab = 1;
uint32_t schalter_jsmess = 0, schalter_jszeit = 0, schalter_jszahl = 0, schalter_jsbc = 1;
// The words ending in _aus count the other way round: 0 is the default, and 1 turns the feature
// off.
uint32_t schalter_paintkern_aus = 0, schalter_varhash_aus = 0, schalter_sheetpipe = 1,
         schalter_selfast_aus = 0, schalter_freshframe = 1, schalter_gradfast = 1, schalter_imgfast = 1,
         schalter_cssatem_aus = 0, schalter_reclass_aus = 0, schalter_wheelblit = 1, schalter_jsdefer = 1,
         schalter_cefresh = 1, schalter_cesnap = 1, schalter_tplclone = 1, schalter_evsub = 1, schalter_realab = 1,
         schalter_srproto = 1, schalter_lenient = 1, schalter_jobfix = 1, schalter_suspfix_aus = 0,
         schalter_freepause_aus = 0, schalter_late = 1, schalter_geo = 1, schalter_live = 1, schalter_anim = 1,
         schalter_inc = 1, schalter_budget074 = 1, schalter_js = 1, schalter_wasm = 1, schalter_jit = 1,
         jit_zustand = 0, schalter_entblenden = 0, schalter_lutcache = 1, schalter_zuschnitt = 1,
         schalter_inkrementell = 1, schalter_pruefsumme = 1, schalter_halde = 1, schalter_grund1 = 1,
         schalter_zlrow = 0, schalter_spurzeit = 0, schalter_selindex = 1, schalter_zeit = 0;
uint8_t schalter_js_parse = 1, schalter_rohwerte = 0;
// schalter_pumpwall_us is in microseconds while its switch takes milliseconds, so
// "--pumpwall=1500" gives the default again.
uint64_t schalter_jsprobe_ms = 3000, schalter_wurfspur = 0, schalter_pumpwall_us = 1500000, schalter_jsms = 6000,
         schalter_vorrang = 1, schalter_netz_atem = 1, schalter_ruhezeit_ms = 0, schalter_selprobe = 0,
         bench_frames = 0, bench_step = 60;
// The switch stores an unsigned number divided by 100, so it cannot produce this negative start
// value, which therefore means "not given".
double balken_wert = -1.0;

// These pointers are borrowed from the buffers of a SchalterWerte and hold only as long as that
// record does; schalter_werte_frei takes them back.
Buf* vorspann_buf = nullptr;
const uint8_t* probe_text_ptr = nullptr;
uint64_t probe_text_len = 0;
uint32_t probe_text_state = 0;

namespace {

// The width comes from the word's own type, so changing a declaration also changes how many bytes
// are written. The name has to be a string literal, as sizeof of a pointer would give a wrong
// length.
#define Z(name, art, wort) {name, sizeof name - 1, art, sizeof wort, &wort}

const SchalterZeile VOR_SKRIPT[] = {
    Z("--vorab=", ART_A, schalter_vorab),   Z("--jsmess=", ART_C, schalter_jsmess),
    Z("--jszeit=", ART_C, schalter_jszeit), Z("--jszahl=", ART_C, schalter_jszahl),
    Z("--jsbc=", ART_A, schalter_jsbc),
};

// In the order of reading; the files ("--jsprobe-live=", "--jsvor="), "--faser=", "--jssteps=" and
// "--blockade-spur=" are read in between by schalter_lesen.
const SchalterZeile NACH_SKRIPT[] = {
    Z("--paintkern=", ART_B, schalter_paintkern_aus),
    Z("--varhash=", ART_B, schalter_varhash_aus),
    Z("--sheetpipe=", ART_A, schalter_sheetpipe),
    Z("--fastbgrx=", ART_A, schalter_fastbgrx),
    Z("--selfast=", ART_B, schalter_selfast_aus),
    Z("--freshframe=", ART_A, schalter_freshframe),
    Z("--gradfast=", ART_A, schalter_gradfast),
    Z("--imgfast=", ART_A, schalter_imgfast),
    Z("--cssatem=", ART_B, schalter_cssatem_aus),
    Z("--reclass=", ART_B, schalter_reclass_aus),
    Z("--wheelblit=", ART_A, schalter_wheelblit),
    Z("--jsdefer=", ART_A, schalter_jsdefer),
    Z("--cefresh=", ART_A, schalter_cefresh),
    Z("--cesnap=", ART_A, schalter_cesnap),
    Z("--tplclone=", ART_A, schalter_tplclone),
    Z("--evsub=", ART_A, schalter_evsub),
    Z("--realab=", ART_A, schalter_realab),
    Z("--srproto=", ART_A, schalter_srproto),
    Z("--lenient=", ART_A, schalter_lenient),
    Z("--jobfix=", ART_A, schalter_jobfix),
    Z("--suspfix=", ART_B, schalter_suspfix_aus),
    Z("--freepause=", ART_B, schalter_freepause_aus),
    Z("--jsprobe-ms=", ART_N, schalter_jsprobe_ms),
    Z("--late=", ART_A, schalter_late),
    Z("--wurfspur=", ART_N, schalter_wurfspur),
    Z("--pumpwall=", ART_MILLI, schalter_pumpwall_us),
    Z("--geo=", ART_GEO, schalter_geo),
    Z("--live=", ART_A, schalter_live),
    Z("--anim=", ART_A, schalter_anim),
    Z("--inc=", ART_A, schalter_inc),
    Z("--budget074=", ART_A, schalter_budget074),
    Z("--js=", ART_F, schalter_js),
    Z("--wasm=", ART_F, schalter_wasm),
    Z("--jit=", ART_F, schalter_jit),
    Z("--entblenden=", ART_F1, schalter_entblenden),
    Z("--jsms=", ART_N, schalter_jsms),
    Z("--vorrang=", ART_A, schalter_vorrang),
    Z("--netz-atem=", ART_A, schalter_netz_atem),
    Z("--lutcache=", ART_A, schalter_lutcache),
    Z("--zuschnitt=", ART_A, schalter_zuschnitt),
    Z("--inkrementell=", ART_A, schalter_inkrementell),
    Z("--pruefsumme=", ART_A, schalter_pruefsumme),
    Z("--ruhezeit=", ART_N, schalter_ruhezeit_ms),
    Z("--halde=", ART_A, schalter_halde),
    Z("--grund1=", ART_A, schalter_grund1),
    Z("--zlrow=", ART_C, schalter_zlrow),
    Z("--spurzeit=", ART_C, schalter_spurzeit),
    Z("--rohwerte=", ART_E, schalter_rohwerte),
    Z("--selindex=", ART_A, schalter_selindex),
    Z("--selprobe=", ART_C, schalter_selprobe),
    Z("--zeit=", ART_D, schalter_zeit),
};

// The zoom and bar rows point at doubles. Their kinds store through a double pointer; a kind that
// goes through wort_setzen would write integer bits into them.
const SchalterZeile FENSTER[] = {
    Z("--laut=", ART_D, schalter_laut),
    Z("--zoom=", ART_ZOOM, schalter_zoom),
    Z("--balken=", ART_HUNDERTSTEL, balken_wert),
};

const SchalterZeile ERSTE_SEITE[] = {
    Z("--rollbank=", ART_N, bench_frames),
    Z("--rollschritt=", ART_N, bench_step),
};

#undef Z

// Stores by the recorded width, cutting off higher bits in the narrower words. Any width other
// than 1 or 4 writes eight bytes, so a row must never state a width its word does not have.
void wort_setzen(const SchalterZeile& z, uint64_t v) {
    if (z.breite == 1) *static_cast<uint8_t*>(z.wort) = uint8_t(v);
    else if (z.breite == 4) *static_cast<uint32_t*>(z.wort) = uint32_t(v);
    else *static_cast<uint64_t*>(z.wort) = v;
}

uint64_t zahl(const uint8_t* p, uint64_t n) {
    return uint64_t(zahl_von(reinterpret_cast<const char*>(p), n));
}

// The value of a path switch, zero-terminated; false when the switch is absent.
bool pfad(const ArgBlock& a, const char* name, uint64_t name_n, Buf& out) {
    // The buffer gets its closing zero only on success, so callers may use it as a C string only
    // after true.
    if (!schalter(a, name, name_n, out)) return false;
    mem::buf_push(out, 0);
    return true;
}

}  // namespace

// Zeroes the whole record, buffers included, without freeing them: call it on a fresh record or
// after schalter_werte_frei, or the old buffers are lost.
void schalter_werte_neu(SchalterWerte& w) {
    mem::mem_zero(&w, sizeof w);
    w.faser = 1;
    w.akzent = -1;
    w.sysfonts = 1;
    w.rahmen = 1;
}

void schalter_werte_frei(SchalterWerte& w) {
    // The global pointers are cleared before the buffers go, and only if they point into this
    // record, so that freeing one record does not disturb texts taken from another.
    if (vorspann_buf == &w.vorspann) vorspann_buf = nullptr;
    if (probe_text_ptr == w.probe.ptr) {
        probe_text_ptr = nullptr;
        probe_text_len = 0;
        probe_text_state = 0;
    }
    mem::buf_free(w.emoji);
    mem::buf_free(w.dump);
    mem::buf_free(w.vorspann);
    mem::buf_free(w.probe);
}

const SchalterZeile* schalter_tabelle(uint32_t gruppe, uint64_t& n) {
    switch (gruppe) {
    case GRUPPE_VOR_SKRIPT: n = sizeof VOR_SKRIPT / sizeof VOR_SKRIPT[0]; return VOR_SKRIPT;
    case GRUPPE_NACH_SKRIPT: n = sizeof NACH_SKRIPT / sizeof NACH_SKRIPT[0]; return NACH_SKRIPT;
    case GRUPPE_FENSTER: n = sizeof FENSTER / sizeof FENSTER[0]; return FENSTER;
    case GRUPPE_ERSTE_SEITE: n = sizeof ERSTE_SEITE / sizeof ERSTE_SEITE[0]; return ERSTE_SEITE;
    // An unknown group gives a count of 0 with the null table, so a loop over the result simply
    // does not run.
    default: n = 0; return nullptr;
    }
}

// Most kinds write in one direction only: "--late=0" sets 0, but "--late=1" leaves the word as it
// is and cannot undo an earlier 0. An empty value makes erst a zero byte, not the digit '0', so
// "--late=" changes nothing, whereas kind ART_F reads an empty value as the number 0 and switches
// off.
void schalter_setzen(const SchalterZeile& z, const uint8_t* wert, uint64_t n) {
    const uint8_t erst = n ? wert[0] : 0;
    switch (z.art) {
    case ART_A: if (erst == '0') wort_setzen(z, 0); break;
    case ART_B: if (erst == '0') wort_setzen(z, 1); break;
    case ART_C: if (n && erst != '0') wort_setzen(z, 1); break;
    // The value is not looked at: "--laut=0" sets 1 as well.
    case ART_D: wort_setzen(z, 1); break;
    case ART_E: if (erst == '1') wort_setzen(z, 1); break;
    case ART_F: if (zahl(wert, n) == 0) wort_setzen(z, 0); break;
    case ART_F1: if (zahl(wert, n) != 0) wort_setzen(z, 1); break;
    case ART_N: wort_setzen(z, zahl(wert, n)); break;
    case ART_GEO: wort_setzen(z, erst == '0' ? 0 : erst == '2' ? 2 : 1); break;
    case ART_MILLI: {
        uint64_t us;
        // A product too large for 64 bits becomes the largest value; wrapping round could turn a
        // huge limit into a tiny one.
        wort_setzen(z, __builtin_mul_overflow(zahl(wert, n), uint64_t(1000), &us) ? UINT64_MAX : us);
        break;
    }
    case ART_ZOOM: {
        const uint64_t v = zahl(wert, n);
        // 125 becomes 1.25; 49 or 401 leaves the earlier ratio in place.
        if (v >= 50 && v <= 400) *static_cast<double*>(z.wort) = double(v) / 100.0;
        break;
    }
    case ART_HUNDERTSTEL: *static_cast<double*>(z.wort) = double(zahl(wert, n)) / 100.0; break;
    default: break;
    }
}

// The old content is gone even when reading fails, so the buffer is to be used only after true.
bool datei_ganz(const char* pfad, Buf& out) {
    mem::buf_clear(out);
    return seite_lesen(pfad, out, mem::BLOCK_LIMIT) == SEITE_OK;
}

// Passes on the values as they are now. A word changed later does not reach these subsystems until
// this runs again.
void woerter_weitergeben() {
    sel::sel_slow(schalter_selfast_aus != 0);
    cascade::cascade_var_hash(schalter_varhash_aus == 0);
    cascade::selindex_setzen(schalter_selindex != 0);
    cascade::rohwerte_setzen(schalter_rohwerte);
    painter::painter_kern_store(schalter_paintkern_aus ? 0 : 1);
    painter::painter_grad_fast(schalter_gradfast != 0);
    painter::painter_img_fast(schalter_imgfast != 0);
    painter::painter_lutcache_setzen(schalter_lutcache ? 1 : 0);
    painter::painter_zuschnitt_setzen(schalter_zuschnitt != 0);
    seiten_schalter.inkrementell = schalter_inkrementell;
    lade.schalter.halde = schalter_halde ? 1 : 0;
}

void schalter_lesen(const ArgBlock& a, uint32_t gruppe, SchalterWerte& w) {
    uint64_t n = 0;
    const SchalterZeile* t = schalter_tabelle(gruppe, n);
    Buf wert{};
    for (uint64_t i = 0; i < n; i++) {
        // The word addresses compared below serve as bookmarks: the extra switches are read right
        // after that row, whether or not the row's own switch was given. Removing such a row from
        // its table silently drops the switches tied to it.
        const SchalterZeile& z = t[i];
        if (schalter(a, z.name, z.name_n, wert)) schalter_setzen(z, wert.ptr, wert.len);
        // The switches read between the words, in their place.
        if (z.wort == &schalter_freepause_aus && pfad(a, "--jsprobe-live=", 15, wert) &&
            datei_ganz(reinterpret_cast<const char*>(wert.ptr), w.probe)) {
            // The path sat in wert, which the next lookup reuses; the text itself lives in the
            // record, so the pointer stays good after this function returns.
            probe_text_ptr = w.probe.ptr;
            probe_text_len = w.probe.len;
            probe_text_state = 1;
        }
        if (z.wort == &schalter_budget074 && schalter(a, "--faser=", 8, wert) && wert.ptr[0] == '0') w.faser = 0;
        if (z.wort == &schalter_jsms) {
            if (schalter(a, "--jssteps=", 10, wert)) w.jssteps = zahl_von(reinterpret_cast<const char*>(wert.ptr), wert.len);
            if (pfad(a, "--jsvor=", 8, wert) && datei_ganz(reinterpret_cast<const char*>(wert.ptr), w.vorspann))
                vorspann_buf = &w.vorspann;
        }
    }
    // This has to follow the loop, since it draws conclusions from the group's final words:
    // "--js=0" also clears schalter_js_parse.
    if (gruppe == GRUPPE_NACH_SKRIPT) {
        if (schalter_js == 0) schalter_js_parse = 0;
        if (schalter_jit == 0) jit_zustand = 2;  // never probed
        if (schalter_reclass_aus) regexp::regexp_class_cache(false);
        woerter_weitergeben();
    }
    if (gruppe == GRUPPE_FENSTER) {
        if (schalter(a, "--gift=", 7, wert)) w.gift = 1;
        // A size that does not parse resets both sides, so no half-read pair is left and the
        // computed size stays in force.
        if (schalter(a, "--groesse=", 10, wert) &&
            !zerlege_bxh(reinterpret_cast<const char*>(wert.ptr), wert.len, w.breite, w.hoehe))
            w.breite = w.hoehe = 0;
        if (schalter(a, "--theme=", 8, wert)) {
            // A separate flag keeps "not given" apart from a mode whose number is 0.
            w.theme_gegeben = 1;
            w.theme = theme_modus(reinterpret_cast<const char*>(wert.ptr), wert.len);
        }
        if (schalter(a, "--akzent=", 9, wert)) w.akzent = farbe_von(reinterpret_cast<const char*>(wert.ptr), wert.len);
        (void)pfad(a, "--emoji-font=", 13, w.emoji);
        if (schalter(a, "--sysfonts=", 11, wert) && wert.ptr[0] == '0') w.sysfonts = 0;
        if (schalter(a, "--rahmen=", 9, wert) && wert.ptr[0] == '0') w.rahmen = 0;
        (void)pfad(a, "--dump=", 7, w.dump);
    }
    mem::buf_free(wert);
}

}  // namespace tamrel_app
