#include "paint/painter.h"
#include "page/page.h"
#include "page/page_update.h"
#include "page/vorrang.h"
#include "platform/sys.h"
#include "loading/seite.h"

namespace tamrel_app {

SkriptHaken skript_haken;
SeitenHaken seiten_haken;
SeitenZeiten seiten_zeiten;
SeitenSchalter seiten_schalter = {1, 1, 1, 1500000, 1, 1, 1, 1, 1, 3000, 0, {nullptr, 0, 0}, {nullptr, 0, 0}};

namespace {

uint64_t (*g_uhr)() = nullptr;

constexpr uint32_t DEFAULT_CANVAS = 0xFFFFFFFFu;

// A missing hook, or a ratio that is zero, negative or NaN, gives 1, so the size functions can
// divide by the result.
double ratio() {
    const double r = seiten_haken.dpr ? seiten_haken.dpr() : 1.0;
    return r > 0 ? r : 1.0;
}

// The page build when the load sequence provides none: the given document with the user-agent
// sheet and the page's style text, painted at once.
uint8_t render_stand_in(ParseRun& run, const uint8_t* ua, uint64_t ua_n, const uint8_t* css, uint64_t css_n, double w,
                        double h, ImageStore& images, FontSet* fonts, Painter& painter, double& page_height,
                        Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id) {
    const uint8_t* sheets[1] = {css};
    uint64_t lens[1] = {css_n};
    page::Built b{};
    // Empty style text is passed as zero sheets. When the build fails, the caller's height, boxes
    // and area id keep their old values.
    if (!page::page_build(run, nullptr, 0, ua, ua_n, sheets, lens, css_n ? 1 : 0, w, h, fonts, &images, b)) return 0;
    page_height = b.scroll_h;
    root_box = b.root;
    paint_root = b.order;
    area_id = b.area_id;
    const uint64_t t0 = seite_jetzt();
    (void)page::page_paint(root_box, fonts, painter, DEFAULT_CANVAS, w, h);
    seiten_zeiten.paint_us = seite_jetzt() - t0;
    seiten_zeiten.paint_total_us += seiten_zeiten.paint_us;
    return 1;
}

// The fallback stands only for an absent switch; one that is present takes whatever zahl_von reads
// from its text.
uint64_t switch_value(const ArgBlock& a, const char* name, uint64_t n, uint64_t fallback) {
    Buf v;
    mem::buf_init(v);
    const uint64_t r = schalter(a, name, n, v) ? uint64_t(zahl_von(reinterpret_cast<const char*>(v.ptr), v.len)) : fallback;
    mem::buf_free(v);
    return r;
}

// A script file named by a switch, read whole into out (left empty when it cannot be read).
void switch_file(const ArgBlock& a, const char* name, uint64_t n, Buf& out) {
    constexpr uint64_t SCRIPT_FILE_MAX = uint64_t(16) << 20;
    out.len = 0;
    Buf path;
    mem::buf_init(path);
    if (schalter(a, name, n, path)) {
        // The path is used as a C string below, so it needs a closing zero.
        mem::buf_push(path, 0);
        // A failed read may have left part of the file in out; dropping it keeps half a script
        // from running.
        if (seite_lesen(reinterpret_cast<const char*>(path.ptr), out, SCRIPT_FILE_MAX) != SEITE_OK) out.len = 0;
    }
    mem::buf_free(path);
}

}  // namespace

// An installed clock replaces the system one for all timings taken here; setting null brings the
// system clock back.
uint64_t seite_jetzt() { return g_uhr ? g_uhr() : vorrang::jetzt_us(); }
void seite_uhr_setzen(uint64_t (*uhr)()) { g_uhr = uhr; }

void seiten_schalter_vorgabe() {
    SeitenSchalter& s = seiten_schalter;
    // Both buffers must be freed before the assignment below overwrites their pointers with null,
    // or their memory would be lost.
    mem::buf_free(s.jsvor);
    mem::buf_free(s.probe);
    s = SeitenSchalter{1, 1, 1, 1500000, 1, 1, 1, 1, 1, 3000, 0, {nullptr, 0, 0}, {nullptr, 0, 0}};
}

void seiten_schalter_lesen(const ArgBlock& a, ScriptMachine* m) {
    seiten_schalter_vorgabe();
    SeitenSchalter& s = seiten_schalter;
    s.js = switch_value(a, "--js=", 5, 1);
    s.jsdefer = switch_value(a, "--jsdefer=", 10, 1);
    s.jobfix = switch_value(a, "--jobfix=", 9, 1);
    s.pumpwall = switch_value(a, "--pumpwall=", 11, 1500000);
    s.live = switch_value(a, "--live=", 7, 1);
    s.late = switch_value(a, "--late=", 7, 1);
    s.inc = switch_value(a, "--inc=", 6, 1);
    s.geo = switch_value(a, "--geo=", 6, 1);
    s.inkrementell = switch_value(a, "--inkrementell=", 15, 1);
    s.jsprobe_ms = switch_value(a, "--jsprobe-ms=", 13, 3000);
    s.laut = switch_value(a, "--laut=", 7, 0);
    switch_file(a, "--jsvor=", 8, s.jsvor);
    switch_file(a, "--jsprobe-live=", 15, s.probe);
    // An absent, unreadable or empty probe file leaves the probe state at 0.
    live_pace.probe_state = s.probe.len ? 1 : 0;
    // Without a script machine the page switches above still apply; only the machine's budgets are
    // skipped.
    if (!m) return;
    Buf v;
    mem::buf_init(v);
    uint64_t jsms = 0;
    bool have_ms = false;
    if (schalter(a, "--jsms=", 7, v)) {
        have_ms = true;
        jsms = uint64_t(zahl_von(reinterpret_cast<const char*>(v.ptr), v.len));
        // The switch is in milliseconds and the budget in microseconds: --jsms=250 gives 250000.
        m->script_budget_us = jsms * 1000;
    }
    const uint64_t steps = switch_value(a, "--jssteps=", 10, 0);
    if (steps) {
        m->run_steps = steps;
        // A step limit also sets a time limit: the --jsms value if it is not zero, 10000 if it was
        // given as zero, 6000 if it is absent. Without --jssteps, or with zero, both run fields
        // stay as they were.
        m->run_ms = have_ms ? (jsms ? jsms : 10000) : 6000;
    }
    mem::buf_free(v);
}

double seite_css_w(int64_t win_w) {
    // css_w takes precedence over sicht_w, and the plain window width is the last resort. The
    // result is held to at least one pixel before dividing: 1280 at ratio 2 gives 640.
    int64_t w = seiten_haken.css_w ? seiten_haken.css_w(win_w) : seiten_haken.sicht_w ? seiten_haken.sicht_w(win_w) : win_w;
    if (w < 1) w = 1;
    return double(w) / ratio();
}

double seite_css_h(int64_t win_h) {
    int64_t h = seiten_haken.sicht_h ? seiten_haken.sicht_h(win_h) : win_h;
    if (h < 1) h = 1;
    return double(h) / ratio();
}

uint8_t neu_umbrechen(Buf& body, Buf& status_text, const Buf& ua_css, const Buf& page_css, const uint8_t* font_data,
                      uint64_t font_len, ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w,
                      int64_t win_h, double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id,
                      uint32_t page_kind, ParseRun& run, Document* document) {
    constexpr uint32_t KIND_PDF = 1, KIND_DOWNLOAD = 2;
    if (page_kind == KIND_DOWNLOAD) {
        page_height = 0;
        return 1;
    }
    if (page_kind == KIND_PDF) {
        status_text.len = 0;
        if (!seiten_haken.show_pdf) return 0;
        return seiten_haken.show_pdf(body.ptr, body.len, painter, win_w, page_height, status_text);
    }
    if (body.len == 0 || !document) {
        page_height = 0;
        return 0;
    }
    FontSet* set = font_len > 0 ? fonts : nullptr;
    int64_t pw = seiten_haken.sicht_w ? seiten_haken.sicht_w(win_w) : win_w;
    if (pw < 1) pw = 1;
    const double w = double(pw) / ratio(), h = seite_css_h(win_h);
    if (seiten_schalter.inkrementell) {
        // The previous reason is kept and put back after the work, so a caller's own setting
        // survives this call.
        const uint32_t grund = vorrang::vorrang_grund_setzen(vorrang::GRUND_RELAYOUT);
        page::Built b{};
        bool relaid = false;
        if (page::page_relayout_moeglich()) {
            // The forced flow covers this one re-layout and is switched off again before any other
            // layout runs.
            page::page_fluss_zwang(true);
            relaid = page::page_relayout(run, set, &images, w, h, b);
            page::page_fluss_zwang(false);
        }
        (void)vorrang::vorrang_grund_setzen(grund);
        // area_id is not written on this path. No build ran, so its time is set to 0.
        if (relaid) {
            page_height = b.scroll_h;
            root_box = b.root;
            paint_root = b.order;
            seiten_zeiten.relayout_inc++;
            seiten_zeiten.layout_build_us = 0;
            vorrang::vorrang_atem();
            const uint64_t t0 = seite_jetzt();
            (void)page::page_paint(root_box, set, painter, DEFAULT_CANVAS, w, h);
            seiten_zeiten.paint_us = seite_jetzt() - t0;
            seiten_zeiten.paint_total_us += seiten_zeiten.paint_us;
            return 1;
        }
        seiten_zeiten.relayout_full++;
        // The reason is recorded both when re-layout was not possible and when it was tried and
        // failed.
        seiten_zeiten.relayout_grund = page::page_relayout_grund();
    }
    page::page_dokument_vorgeben(document);
    page::page_quelle_gleich(true);
    const uint32_t grund = vorrang::vorrang_grund_setzen(vorrang::GRUND_RELAYOUT);
    const uint8_t r = seiten_haken.render_page
                          ? seiten_haken.render_page(run, document, ua_css.ptr, ua_css.len, page_css.ptr, page_css.len,
                                                     w, h, font_data, font_len, images, fonts, painter, page_height,
                                                     root_box, paint_root, area_id)
                          : render_stand_in(run, ua_css.ptr, ua_css.len, page_css.ptr, page_css.len, w, h, images, set,
                                            painter, page_height, root_box, paint_root, area_id);
    (void)vorrang::vorrang_grund_setzen(grund);
    page::page_quelle_gleich(false);
    return r;
}

void log_ausgeben(ScriptMachine& m, uint8_t laut) {
    if (m.log.len == 0) return;
    if (laut) (void)mem::write_all(1, m.log.ptr, m.log.len);
    // The log is emptied even when it is not printed, so it cannot grow from call to call.
    m.log.len = 0;
}

}  // namespace tamrel_app
