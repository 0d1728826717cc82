/*
 * Steps the shown page's animations at a pace tied to their cost, and keeps the geometry offered
 * to scripts in line with the layout. anim_wait_ms says when a step is due and anim_step carries
 * it out. fl_merken notes where the caller keeps its page state, so that geo_flush, installed as a
 * hook, can run the same page::page_update without arguments. Both work on a page::Built copy,
 * write it back when the update calls for it, and then let geo_adopt_page pass the page's tree to
 * the live context.
 */
#include "page/live.h"
#include "page/page.h"
#include "page/page_update.h"
#include "loading/bilder.h"
#include "loading/seite.h"
#include "loading/ua_data.h"

namespace tamrel_app {

AnimPace anim_pace;
LiveGeo live_geo;
GeoFlushArgs geo_flush_args = {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 99, 0};

namespace {

constexpr uint64_t ANIM_GAP_MIN_US = 16000;
constexpr uint64_t ANIM_GAP_MAX_US = 500000;
constexpr uint64_t ANIM_GAP_SCRIPT_MIN_US = 1000000;
constexpr uint32_t FLUSH_NOTHING_SET_UP = 90;
constexpr uint32_t ORIGIN_AUTHOR = 2;

}  // namespace

// The pause grows with the cost of the last frame, so slow pages keep time for other work. A cost
// of 10000 gives 30000, 2000 is raised to 16000 and 200000 is cut to 500000. While a script runs
// the factor is 4, with a floor of one second and no ceiling.
uint64_t anim_gap_us() {
    const AnimPace& a = anim_pace;
    if (a.script_running) {
        const uint64_t g = 4 * a.last_frame_cost;
        return g < ANIM_GAP_SCRIPT_MIN_US ? ANIM_GAP_SCRIPT_MIN_US : g;
    }
    const uint64_t g = 3 * a.last_frame_cost;
    return g < ANIM_GAP_MIN_US ? ANIM_GAP_MIN_US : g > ANIM_GAP_MAX_US ? ANIM_GAP_MAX_US : g;
}

// -1 means there is nothing to wait for, 0 that a step is due. Milliseconds are rounded down: with
// 900 microseconds left this answers 0 although anim_step would still decline.
int64_t anim_wait_ms() {
    if (!page::page_anim_running() && !page::page_marks_pending()) return -1;
    const uint64_t now = seite_jetzt(), gap = anim_gap_us();
    // The comparison keeps the unsigned difference from wrapping when the clock reads earlier than
    // the last frame.
    const uint64_t elapsed = now > anim_pace.last_frame ? now - anim_pace.last_frame : 0;
    return elapsed < gap ? int64_t((gap - elapsed) / 1000) : 0;
}

uint8_t anim_step(Buf& body, Buf& status_text, const Buf& ua_css, const Buf& page_css, const uint8_t* font_data,
                  uint64_t font_len, ImageStore& images, FontSet* fonts, Painter& painter, int64_t win_w, int64_t win_h,
                  double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t& area_id, uint32_t* page_kind,
                  ParseRun& run, Document** document) {
    AnimPace& a = anim_pace;
    const uint32_t kind = page_kind ? *page_kind : 0;
    if (kind != 0 || !root_box) return 0;
    if (!page::page_anim_running() && !page::page_marks_pending()) return 0;
    const uint64_t now = seite_jetzt();
    if (now - a.last_frame < anim_gap_us()) return 0;
    // Stamped before the update, so an attempt that finds nothing to do also starts a new gap.
    a.last_frame = now;
    page::Built b{};
    b.scroll_h = page_height;
    b.root = root_box;
    b.order = paint_root;
    // The update writes into b, so the caller's height and boxes stay as they are when it answers
    // UPD_NOTHING.
    const uint32_t r = page::page_update(run, font_len > 0 ? fonts : nullptr, &images, now, &b.scroll_h, &b.root,
                                         seite_css_w(win_w), seite_css_h(win_h), &b.order);
    if (r == page::UPD_NOTHING) return 0;
    if (r == page::UPD_FULL) {
        a.rebuilds++;
        page::page_forget_boxes();
        (void)neu_umbrechen(body, status_text, ua_css, page_css, font_data, font_len, images, fonts, painter, win_w,
                            win_h, page_height, root_box, paint_root, area_id, kind, run, document ? *document : nullptr);
    } else {
        page_height = b.scroll_h;
        root_box = b.root;
        paint_root = b.order;
    }
    geo_adopt_page();
    a.frames++;
    a.total_us += seite_jetzt() - now;
    // Traces frames 1, 65, 129 and so on. The count was raised just above, so the average never
    // divides by zero.
    if (a.frames % 64 == 1) {
        sag3("ANIMFR", 6, int64_t(a.frames), int64_t(a.total_us / a.frames), int64_t(page::page_upd_stat(9)));
        sag3("ANIMUPD", 7, int64_t(page::page_upd_stat(5)), int64_t(page::page_upd_stat(0)),
             int64_t(page::page_upd_stat(3)));
    }
    return 1;
}

// Rebuilds the live context from scratch. The viewport is stored even when geometry is off or no
// context exists, because geo_adopt_page reads it later.
void geo_attach(ScriptMachine& m, int64_t css_width, int64_t css_height) {
    LiveGeo& g = live_geo;
    g.vw = double(css_width);
    g.vh = double(css_height);
    if (!seiten_schalter.geo || !g.ctx) return;
    live::live_free(g.ctx);
    live::live_new(g.ctx, g.names);
    if (!live::live_init(g.ctx)) return;
    live::live_set_viewport(g.ctx, g.vw, g.vh);
    Buf ua;
    mem::buf_init(ua);
    ua_sheet(ua);
    (void)live::live_add_ua(g.ctx, ua.ptr, ua.len);
    mem::buf_free(ua);
    // The page's own rules follow the browser sheet. add_parsed is passed no text, so bytes_to_cp
    // has to put it into the context first.
    if (g.page_css && g.page_css->len) {
        live::bytes_to_cp(g.ctx, g.page_css->ptr, g.page_css->len);
        (void)live::add_parsed(g.ctx, ORIGIN_AUTHOR);
    }
    // The machine gets the context only after live_init succeeded and the sheets are in.
    script::machine_set_live_raw(m, g.ctx);
    geo_adopt_page();
}

void geo_adopt_page() {
    LiveGeo& g = live_geo;
    if (seiten_schalter.geo != 1 || !g.ctx) return;
    live::live_adopt(g.ctx, page::page_dokument(), page::page_wurzel(), page::page_kept_styles(), g.vw, g.vh);
}

// Keeps addresses, not copies: the referenced variables must stay alive for as long as geo_flush
// may run. Each call refreshes them, while the hook is set only once.
void fl_merken(ParseRun& run, uint64_t font_len, FontSet* fonts, ImageStore& images, int64_t win_w, int64_t win_h,
               double& page_height, Box*& root_box, gc::GcVec*& paint_root, uint32_t* page_kind) {
    GeoFlushArgs& f = geo_flush_args;
    f.run = &run;
    f.fonts = font_len > 0 ? fonts : nullptr;
    f.images = &images;
    f.win_w = win_w;
    f.win_h = win_h;
    f.page_height = &page_height;
    f.root_box = &root_box;
    f.paint_root = &paint_root;
    f.page_kind = page_kind;
    // With an empty hook slot installed stays 0, so a later call tries again.
    if (f.installed || !skript_haken.geo_flush_setzen) return;
    f.installed = 1;
    static const FlushCode cell = geo_flush;
    skript_haken.geo_flush_setzen(fl_code(&cell));
}

FlushCode fl_code(const FlushCode* cell) { return cell ? *cell : nullptr; }

void geo_flush() {
    GeoFlushArgs& f = geo_flush_args;
    if (!f.run || !f.page_kind || !seiten_schalter.inc) {
        f.result = FLUSH_NOTHING_SET_UP;
        return;
    }
    // Leaves f.result as the previous flush set it.
    if (*f.page_kind != 0 || !f.root_box || !*f.root_box) return;
    page::Built b{};
    b.scroll_h = *f.page_height;
    b.root = *f.root_box;
    b.order = *f.paint_root;
    const uint32_t r = page::page_update(*f.run, f.fonts, f.images, seite_jetzt(), &b.scroll_h, &b.root,
                                         seite_css_w(f.win_w), seite_css_h(f.win_h), &b.order);
    f.result = r;
    // Only these two outcomes write back. A full rebuild is not done here; f.result just reports
    // it.
    if (r == page::UPD_REPAINTED || r == page::UPD_LAID_OUT) {
        *f.page_height = b.scroll_h;
        *f.root_box = b.root;
        *f.paint_root = b.order;
        geo_adopt_page();
        f.changed++;
    }
}

}  // namespace tamrel_app
