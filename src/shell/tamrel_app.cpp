// The window run between set-up and end: the tabs and the page loads, painting, the event handlers,
// the main loop, and the back/forward list.
#include "shell/tamrel_app.h"
#include "bindings/events/kanal.h"
#include "shell/tamrel_app_intern.h"
#include "shell/skriptwelt.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "css/cascade_values.h"
#include "graphics/canvas.h"
#include "paint/display_build.h"
#include "paint/painter.h"
#include "html/driver.h"
#include "loading/images.h"
#include "image/jpeg.h"
#include "svg/paint.h"
#include "image/png.h"
#include "image/webp.h"
#include "http/https.h"
#include "net/url.h"
#include "page/anker.h"
#include "page/hit.h"
#include "page/page.h"
#include "page/page_link.h"
#include "page/page_update.h"
#include "page/vorrang.h"
#include "foundation/gc.h"
#include "platform/sys.h"
#include "shell/atem.h"
#include "profile/brand.h"
#include "chrome/chrome.h"
#include "shell/clock.h"
#include "shell/seiten_caret.h"
#include "shell/lang.h"
#include "chrome/menue.h"
#include "loading/page_fonts.h"
#include "loading/page_text.h"
#include "loading/scroll.h"
#include "loading/bilder.h"
#include "chrome/fenster.h"
#include "chrome/feld.h"
#include "profile/konto.h"
#include "loading/laden.h"
#include "loading/malen.h"
#include "loading/eingabe.h"
#include "profile/fpz.h"
#include "profile/profil.h"
#include "shell/schalter.h"
#include "loading/seite.h"
#include "shell/seitenschalter.h"
#include "loading/sicht.h"
#include "loading/stufen.h"
#include "chrome/theme.h"
#include "loading/ua_data.h"
#include "shell/updcheck.h"
#include "platform/window.h"
#include "text/fallback.h"

namespace tamrel_app {
namespace {

constexpr uint64_t RESIZE_SETTLE_US = 120000;
constexpr int64_t RESIZE_WAIT_MS = 30;
constexpr double STEP_PX = 60;   // a wheel notch or an arrow key, device pixels
constexpr double PAGE_PX = 600;  // Page Up and Down, the space bar

// The page's address: a file: address as given, an absolute path prefixed with file://, a
// relative path made absolute against the working folder.
void page_address(const char* page, const Buf& path, Buf& out) {
    out.len = 0;
    if (starts_file(page)) {
        for (const char* p = page; *p; p++) mem::buf_push(out, uint8_t(*p));
        return;
    }
    if (path.len < 2) return;
    static const char scheme[] = "file://";
    mem::buf_append(out, scheme, sizeof scheme - 1);
    if (path.ptr[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) {
            out.len = 0;
            return;
        }
        for (const char* p = cwd; *p; p++) mem::buf_push(out, uint8_t(*p));
        mem::buf_push(out, '/');
    }
    mem::buf_append(out, path.ptr, path.len - 1);  // without its closing zero
}

// ---- What the run owns

uint64_t g_step_at = 0;      // when the smooth scroll last advanced
// What the page canvas and the page area's kept frame show: valid, at this device row.
bool g_area_ok = false;
int64_t g_area_pos = 0;
double g_anker_y = -1;       // the anchor position the view was last brought to, CSS pixels

}  // namespace

Run* R = nullptr;  // the run's records, published for the hooks
ParseRun g_run;    // lives as long as the process; the collector scans its tree-builder state
page::Built g_built_root;  // rooted: the shown page
PaintOpSlot g_slot;          // the shown page's paint ops (rooted), built once per layout
ScrollState g_scroll;        // the shown page's scroll position, device pixels
uint64_t g_ruhezeit_ms = 0;  // --ruhezeit=: the main loop ends after this much quiet after a load
Buf g_dump_path;  // "--dump=": every frame writes the back buffer there (NUL-terminated; empty: none)
BildZahlen g_bild;

namespace {

// The page area in device pixels: right of the left tab column, below the head row.
int64_t area_w() {
    const uint64_t w = window::width(R->win);
    return int64_t(w > R->left ? w - R->left : 1);
}
int64_t area_h() {
    const uint64_t h = window::height(R->win);
    return int64_t(h > R->head ? h - R->head : 1);
}
double css_w() { return double(area_w()) / ratio(); }
double css_h() { return double(area_h()) / ratio(); }
Tab& cur() { return R->tabs[R->tab]; }

// The scroll limit follows the page height and the viewport, in device pixels.
void scroll_limit_setzen() {
    const double lim = (R->have_page ? R->built.scroll_h : 0) * ratio() - double(area_h());
    scroll::scroll_set_limit(g_scroll, lim);
}
double scroll_css() { return scroll::scroll_pos(g_scroll) / ratio(); }
void scroll_to_css(double y) {
    scroll_limit_setzen();
    scroll::scroll_set_pos(g_scroll, y * ratio());
    cur().scroll = scroll_css();
}
// The page changed (load, relayout, zoom, size): its ops go and the area is painted whole.
void area_new_page() {
    op_slot_clear(g_slot);
    g_area_ok = false;
}

// ---- Page loading

}  // namespace

void set_title() {
    uint8_t t[512];
    uint64_t n = 0;
    for (; n < lade.titel_len && n < 400; n++) t[n] = lade.titel[n];
    if (R->tabset) {
        chrome::reiter_titel_setzen(*R->tabset, R->tab, t, n);
        chrome::reiter_adr_setzen(*R->tabset, R->tab, cur().address.ptr, cur().address.len);
        if (lade.favicon_present)  // RGBA words, bytes R, G, B, A in memory
            chrome::reiter_fav_setzen(*R->tabset, R->tab, reinterpret_cast<const uint8_t*>(lade.favicon), FAVICON_SEITE);
        else
            chrome::reiter_fav_loeschen(*R->tabset, R->tab);
    }
    if (n == 0) {
        const Buf& a = cur().address;
        for (; n < a.len && n < 400; n++) t[n] = a.ptr[n];
    }
    static const char tail[] = " \xE2\x80\x93 Tamrel";
    for (uint64_t i = 0; tail[i]; i++) t[n++] = uint8_t(tail[i]);
    (void)window::title(R->win, t, n);
}

namespace {

// The session's page becomes the one the window shows. keep_area: the page area already shows
// this very page (the load's first frame), so its image and ops stay.
void take_page(bool keep_area = false) {
    PageSession& s = R->sess;
    R->have_page = s.page_kind == SEITE_DOKUMENT && s.built.root != nullptr;
    R->built = s.built;
    g_built_root = s.built;
    if (!keep_area) area_new_page();
}

void session_view() {
    PageSession& s = R->sess;
    s.win_w = window::width(R->win);
    s.win_h = window::height(R->win);
    s.css_w = css_w();
    s.css_h = css_h();
    s.dark = window::dark(R->win) ? 1 : 0;
}

// Builds the kept page's body again for the current viewport (no fetch).
void build_page() {
    session_view();
    if (neu_aufbauen(R->sess)) take_page();
}

void frame();

void folge_anker();

}  // namespace

// The new page's first frame: the field, the tab and the window title change with it, and the
// view stands at the fragment's target.
void zeigen_hook() {
    PageSession& s = R->sess;
    Tab& t = cur();
    if (t.address.len != s.address.len || !mem::mem_eq(t.address.ptr, s.address.ptr, s.address.len)) {
        t.address.len = 0;
        mem::buf_append(t.address, s.address.ptr, s.address.len);
    }
    titel_uebernehmen(s);
    take_page();
    set_title();
    folge_anker();
    frame();
}

namespace {

// The fragment's target while it is followed: the layout may still move it (images, fonts), and
// the view goes with it until the reader scrolls or the follow period ends.
void folge_anker() {
    if (!R->have_page || !anker::anker_offen()) return;
    const double y = anker::anker_y(R->built.root);
    if (y < 0 || y == g_anker_y) return;
    scroll_to_css(y);
    g_anker_y = y;
    R->turn.redraw = 1;
}

// The reader scrolled: the anchor is no longer followed.
void anker_lassen() {
    anker::anker_quittieren();
    g_anker_y = -1;
}

// The view position of the tab's shown entry, noted before the tab leaves it.
void ansicht_merken() {
    Tab& t = cur();
    bf_scroll_merken(t.history, t.scroll);
}

// The view to the fragment's target: its element's top, the top of the page for "#" and "#top"
// without such an element (HTML's scrolling to the fragment); else where it is.
void zum_ziel() {
    g_anker_y = -1;
    if (!R->have_page) return;
    const double y = anker::anker_y(R->built.root);
    if (y >= 0) {
        scroll_to_css(y);
        g_anker_y = y;
        return;
    }
    const uint64_t n = anker::anker_len;
    const uint8_t* f = anker::anker_text;
    if (n == 0 || (n == 3 && (f[0] | 0x20) == 't' && (f[1] | 0x20) == 'o' && (f[2] | 0x20) == 'p')) scroll_to_css(0);
}

// A fragment of the shown document: no fetch, the view goes to the target, the field keeps the
// whole address. record: a new back/forward entry (none when the address is the one shown).
void zum_fragment(const uint8_t* addr, uint64_t len, bool record) {
    Tab& t = cur();
    PageSession& s = R->sess;
    ansicht_merken();
    t.address.len = 0;
    mem::buf_append(t.address, addr, len);
    s.address.len = 0;
    mem::buf_append(s.address, addr, len);
    if (record) bf_push(t.history, addr, len);
    const bool anchor = anker::anker_aus_adresse(addr, len);
    if (!anchor) anker::anker_len = 0;
    zum_ziel();
    anker_lassen();  // the reader's view from here on
    set_title();
    R->turn.redraw = 1;
}

}  // namespace

// Loads an address into the current tab: the new-tab page for an empty address, a local path as
// its file: address, any other text as it stands. record: append it to the tab's back/forward list.
void load_url(const uint8_t* addr, uint64_t len, bool record) {
    PageSession& s = R->sess;
    if (record && R->have_page && gleiches_dokument(cur().address.ptr, cur().address.len, addr, len))
        return zum_fragment(addr, len, true);
    if (record) ansicht_merken();
    in_leeren();  // input lines and the page caret belong to the page before
    Buf given, path;
    mem::buf_init(given);
    mem::buf_init(path);
    mem::buf_append(given, addr, len);
    mem::buf_push(given, 0);
    const char* text = reinterpret_cast<const char*>(given.ptr);
    s.address.len = 0;
    uint64_t scheme = 0;
    while (scheme < len && ((text[scheme] | 0x20) >= 'a' && (text[scheme] | 0x20) <= 'z')) scheme++;
    if (len == 0) {
        static const char neu[] = "tamrel://neu";
        mem::buf_append(s.address, neu, sizeof neu - 1);
    } else if ((scheme >= 2 && scheme < len && text[scheme] == ':') || !path_of(text, path)) {
        mem::buf_append(s.address, addr, len);
    } else {
        page_address(text, path, s.address);
    }
    Tab& t = cur();
    const double scroll_before = t.scroll;
    t.scroll = 0;
    scroll_to_css(0);  // the new page shows from its top while it loads
    session_view();
    (void)tamrel_app::load_url(s);
    if (lade.download) {
        // A download keeps the page shown before it: its picture, address, title and entry; the
        // head row tells where the file went.
        s.address.len = 0;
        mem::buf_append(s.address, t.address.ptr, t.address.len);
        t.scroll = scroll_before;
        scroll_to_css(t.scroll);
    } else {
        t.address.len = 0;
        mem::buf_append(t.address, s.address.ptr, s.address.len);
        if (record && t.address.len) bf_push(t.history, t.address.ptr, t.address.len);
        // The first frame the load showed is still this page's picture when nothing was built
        // since: the next frame reuses it ("--freshframe=0" paints it again).
        const bool shown = schalter_freshframe && lade.first_frame_shown && R->have_page && g_area_ok &&
                           s.page_kind == SEITE_DOKUMENT && s.built.root == R->built.root &&
                           s.built.order == R->built.order && g_area_pos == 0;
        take_page(shown);
        R->turn.first_shown = shown ? 1 : 0;
        scroll_to_css(t.scroll);
        if (anker::anker_len) zum_ziel();  // an address with a fragment opens at its target
    }
    set_title();
    R->turn.redraw = 1;
    mem::buf_free(given);
    mem::buf_free(path);
}

namespace {

void reload_tab() { load_url(cur().address.ptr, cur().address.len, false); }

// The tab's page shown again (a tab switch, Back, Forward): a stored answer serves without asking
// the network, and the view returns to where it was (y in CSS pixels).
void wieder_zeigen(const uint8_t* addr, uint64_t len, double y) {
    HttpClient* c = R->sess.client;
    if (c) c->history_nav = 1;
    load_url(addr, len, false);
    if (c) c->history_nav = 0;
    anker_lassen();
    cur().scroll = y;
    scroll_to_css(y);
}

// ---- Painting

}  // namespace

// The chrome's place: the page area begins below the head row (and the tab row on top) and right
// of the left tab column.
void chrome_layout() {
    if (!R->windowed) return;
    chrome::ui_skala_setzen(double(ui_prozent(R->win)));
    (void)maxi_abgleichen(R->win, *R->tabset);
    rahmen_melden(R->win, *R->tabset, window::width(R->win));
    R->head = uint64_t(seite_y());
    R->left = uint64_t(seite_x());
}

namespace {

// The head row and the strip from the run's state.
void paint_head() {
    if (!R->windowed) return;
    ShellRefs& r = R->refs;
    r.breite = window::width(R->win);
    r.hoehe = window::height(R->win);
    feld_malstand();  // focus, text, selection, caret and scroll of the address field
    r.zone = R->zone;
    r.reiter_zone = R->strip;
    r.status = R->sess.status_text.ptr;  // "Fehler 404", "keine Verbindung", a download report
    r.status_n = R->sess.status_text.len;
    const BackForwardList& h = cur().history;
    r.zurueck = h.pos > 0;
    r.vor = h.n && h.pos + 1 < h.n;
    r.zoom = view_scale.page_zoom;
    r.dpr = ratio();
    r.seitenfarbe = R->colors.page;
    r.kasten_farbe = R->colors.page;
    zeichne_leiste(balken_wert >= 0 ? balken_wert : -1.0);  // "--balken=" holds the bar at its value
}

// The kept frame into the back buffer's page area: one copy when the area spans the window's
// width, else row by row beside the left tab column. Overlays drawn there before are covered.
void area_zeigen() {
    const Buf& keep = R->refs.seite_px;
    const uint64_t WW = window::width(R->win);
    const uint64_t W = uint64_t(area_w()), rows = uint64_t(area_h());
    uint32_t* px = window::pixels(R->win);
    if (!px || R->left + W > WW || keep.len < W * rows * 4 || R->head + rows > window::height(R->win)) return;
    uint32_t* dst = px + R->head * WW + R->left;
    if (W == WW) {
        __builtin_memcpy(dst, keep.ptr, W * rows * 4);
        return;
    }
    for (uint64_t y = 0; y < rows; y++) __builtin_memcpy(dst + y * WW, keep.ptr + y * W * 4, W * 4);
}

// The page area into the back buffer: after a scroll only the uncovered rows are painted and
// converted, the rest of the canvas and the kept frame shifted; a new page, size or zoom paints
// it whole.
void paint_page() {
    const uint64_t WW = window::width(R->win), H = window::height(R->win);
    if (H <= R->head || WW <= R->left || !window::pixels(R->win)) return;
    const int64_t pw = int64_t(WW - R->left), ph = int64_t(H - R->head);
    const uint64_t W = uint64_t(pw), rows = uint64_t(ph);
    Canvas& c = painter::painter_canvas(R->painter);
    if (!painter::painter_ok(R->painter) || c.width != pw || c.height != ph) {
        painter::painter_free(R->painter);
        painter::painter_new(&R->painter);
        g_area_ok = false;
        if (!painter::painter_init(R->painter, pw, ph)) return;
    }
    painter::painter_set_scale(R->painter, ratio());
    painter::painter_set_font(R->painter, R->fonts);
    Canvas& cv = painter::painter_canvas(R->painter);
    const int64_t pos = int64_t(scroll::scroll_pos(g_scroll) + 0.5);
    const uint32_t bg = R->have_page ? display::canvas_farbe(R->built.root, 0xFFFFFFFFu) : 0xFFFFFFFFu;
    // The area's last frame as BGRX words, rows of the area's width: the scroll shifts it and
    // converts only the uncovered rows; the chrome draws its overlays over it.
    Buf& keep = R->refs.seite_px;
    const int64_t shift = pos - g_area_pos;
    const bool valid = g_area_ok && keep.len == W * rows * 4 && !R->turn.whole;
    const bool damage = R->turn.damage != 0, first = R->turn.first_shown != 0;
    if (!valid && g_area_ok && R->turn.whole) g_bild.band_after_change++;  // valid, but asked to paint whole
    else if (!valid) g_bild.band_no_image++;
    R->turn.damage = 0;
    R->turn.first_shown = 0;
    R->turn.whole = 0;
    bool kept = false;
    if (valid && damage && shift == 0 && R->have_page) {
        // A paint-only change: only the rows of its rectangle, when it reaches into the view.
        const double s = ratio();
        double top = page::page_damage(1) * s - double(pos), bottom = page::page_damage(3) * s - double(pos) + 1;
        if (top < 0) top = 0;
        if (bottom > double(ph)) bottom = double(ph);
        if (!(top < bottom)) {
            g_bild.damage_outside++;
            kept = true;
        } else if (paint_damage(R->painter, R->built.root, g_slot, int64_t(top), int64_t(bottom), bg, css_w(),
                                double(ph), double(pos))) {
            to_bgrx_streifen(cv, keep, int64_t(top), int64_t(bottom), bg);
            g_bild.damage_frames++;
            kept = true;
        }
    } else if (valid && !damage && shift == 0) {
        kept = true;  // the frame shows this already
        if (first) g_bild.first_frame_reuses++;
    } else if (valid && !damage && R->have_page &&
               paint_roll(R->painter, R->built.root, g_slot, shift, bg, css_w(), double(ph), double(pos))) {
        bgrx_rollen(keep, W, rows, shift);
        to_bgrx_streifen(cv, keep, shift > 0 ? ph - shift : 0, shift > 0 ? ph : -shift, bg);
        kept = true;
    }
    if (kept) {
        g_bild.frames_kept++;
    } else {
        if (valid && shift != 0 && !damage) g_bild.band_scroll_page++;
        else if (valid) g_bild.band_after_change++;
        if (lade.last_finish_us) g_bild.band_after_load++;
        if (R->have_page) (void)paint_band(R->painter, R->built.root, bg, css_w(), css_h(), double(pos) / ratio(), &g_slot);
        else canvas::canvas_clear(cv, 0xFFFFFFFFu);
        if (!to_bgrx_fenster(cv, keep, 0, 0, W, rows, bg)) return;
    }
    g_area_ok = true;
    g_area_pos = pos;
    area_zeigen();
}

// The field shows the tab's address while it has no focus; a shown page (not an internal one)
// enters the history.
void field_sync() {
    const Buf& a = cur().address;
    const Buf& f = feld_text();
    if (!feld_fokus() && (f.len != a.len || !mem::mem_eq(f.ptr, a.ptr, a.len))) feld_zeigen(a.ptr, a.len);
    // The title is the session's page's: a tab whose page is not the session's yet records nothing.
    const Buf& shown = R->sess.address;
    if (R->have_page && a.len && !ist_intern_adresse(a.ptr, a.len) && shown.len == a.len &&
        mem::mem_eq(shown.ptr, a.ptr, a.len))
        feld_besuch(a.ptr, a.len, lade.titel, lade.titel_len);
}

void frame() {
    const uint64_t fs = clk::clock_now_us();
    field_sync();
    clk::sched_begin_frame(R->sched);
    paint_page();
    seiten_caret_malen(R->win, int64_t(R->left), int64_t(R->head), area_w(), area_h(), ratio(), scroll_css());
    feld_seite_neu();  // the suggestion list is drawn again over the new page
    clk::sched_mark(R->sched, 3);
    paint_head();
    (void)window::present(R->win);
    if (g_dump_path.len) (void)window::save_ppm(R->win, reinterpret_cast<const char*>(g_dump_path.ptr));
    clk::sched_end_frame(R->sched);
    vorrang::vorrang_bild_fertig();
    R->frames++;
    const uint64_t now = clk::clock_now_us();
    if (R->first_frame_us == 0 && R->have_page) R->first_frame_us = now - R->start_us;
    BildZahlen& z = g_bild;
    z.frame_us = now - fs;
    if (lade.last_finish_us) sag3("FRAME", 5, int64_t(z.frame_cause), int64_t(z.frame_us / 1000), 0);
    z.frame_cause = 0;
    z.frame_count++;
    z.frame_sum_us += z.frame_us;
    if (z.frame_us > z.frame_max_us) z.frame_max_us = z.frame_us;
    if (lade.last_finish_us) {
        if (R->turn.anim_frame) {
            z.anim_frames_after_load++;
            z.anim_us_after_load += z.frame_us;
            anim_pace.last_frame_cost = z.frame_us;  // the animation's pace follows what its frames cost
        } else {
            z.frames_after_load++;
            z.frame_us_after_load += z.frame_us;
            z.quiet_start = now;  // a running animation is no activity that keeps the page from quiet
        }
    }
    R->turn.anim_frame = 0;
}

// The chrome alone, for input served while long work breathes.
void chrome_frame() {
    paint_head();
    (void)window::present(R->win);
    vorrang::vorrang_bild_fertig();
}

// Decodes the waiting images within half a view of the shown band (any_one: one waiting
// elsewhere when the band needs none); a decode asks for a whole new frame, since the kept one
// lacks the image.
bool bilder_im_blick(bool any_one) {
    if (images::img_store_count(*R->store) == 0) return false;
    R->store->dpr = ratio() > 0 ? ratio() : 1;
    const double top = scroll_css(), h = css_h();
    if (images::img_nachholen(*R->store, top - h / 2, top + h * 1.5, any_one) == 0) return false;
    g_area_ok = false;
    R->turn.redraw = 1;
    return true;
}

// ---- Events

// A wheel notch or a scrolling key: the view glides the distance (device pixels).
void scroll_by(double dy) {
    anker_lassen();
    scroll_limit_setzen();
    if (!scroll::scroll_moving(g_scroll)) g_step_at = clk::clock_now_us();
    scroll::scroll_kick(g_scroll, dy);
}

// Home and End: straight there.
void scroll_jump_to(double device_y) {
    anker_lassen();
    scroll_limit_setzen();
    scroll::scroll_set_pos(g_scroll, device_y);
    cur().scroll = scroll_css();
    R->turn.redraw = 1;
}

// One frame's worth of the glide; a new position asks for a frame.
void scroll_advance(uint64_t now) {
    const uint64_t dt = now > g_step_at ? now - g_step_at : 0;
    g_step_at = now;
    (void)scroll::scroll_step(g_scroll, double(dt < 100000 ? dt : 100000));
    cur().scroll = scroll_css();
    if (int64_t(scroll::scroll_pos(g_scroll) + 0.5) != g_area_pos || !g_area_ok) R->turn.redraw = 1;
    else R->sched.next_due = clk::sched_elapsed_us(R->sched) + R->sched.period_us;  // no frame: wait a period
}

// The page zoom by a step (0 resets); the top of the view stays where it is on the page.
void set_zoom(int32_t dir) {
    const double top = scroll_css();
    if (!zoom_stufe(dir)) return;
    cur().scroll = top;
    R->turn.relayout = 1;
}

void open_tab() {
    if (R->tabs_n >= TABS_MAX) {
        chrome::reiter_setz_aktiv(*R->tabset, chrome::reiter_auf(*R->tabset));
        R->tab = R->tabset->aktiv;
        reload_tab();
        return;
    }
    chrome::reiter_auf(*R->tabset);
    Tab& t = R->tabs[R->tabs_n];
    mem::buf_init(t.address);
    bf_new(t.history);
    t.scroll = 0;
    cur().scroll = scroll_css();
    ansicht_merken();
    R->tab = R->tabs_n++;
    load_url(nullptr, 0, false);
    feld_leer_fokus();
}

void close_tab_at(uint64_t i) {
    if (i >= R->tabs_n || !chrome::reiter_zu(*R->tabset, i)) return;
    skriptwelt_reiter_zu(i);
    Tab& t = R->tabs[i];
    mem::buf_free(t.address);
    bf_free(t.history);
    for (uint64_t j = i; j + 1 < R->tabs_n; j++) R->tabs[j] = R->tabs[j + 1];
    R->tabs_n--;
    R->tab = R->tabset->aktiv;
    // A tab card shown goes with the tab, and none comes up for the tab that slid under the
    // pointer until the pointer moves on to another.
    if (chrome::tafel_art() == chrome::PANEL_KARTE) chrome::tafel_zu();
    R->rest_since = 0;
    feld_verlassen();
    wieder_zeigen(cur().address.ptr, cur().address.len, cur().scroll);
}

void close_tab() {
    if (R->tabs_n <= 1) {
        R->turn.quit = 1;  // the last tab closes the window
        return;
    }
    close_tab_at(R->tab);
}

void switch_tab(uint64_t i) {
    if (i >= R->tabs_n || i == R->tab) return;
    ansicht_merken();
    chrome::reiter_setz_aktiv(*R->tabset, i);
    R->tab = i;
    feld_verlassen();
    wieder_zeigen(cur().address.ptr, cur().address.len, cur().scroll);
}

// The strip to the other side, or the column expanded or collapsed: the page area moves. The
// settings hold the side (Ctrl+E, the menu and the settings form all write it there); the strip
// file keeps the column's collapsed state.
void strip_changed() {
    if (Settings* st = settings_ptr; st && st->lage != R->tabset->lage) {
        st->lage = R->tabset->lage;
        einst_sichern(*R->args, *st);
    }
    leiste_sichern(R->paths, R->tabset->lage, R->tabset->offen);
    (void)window::fill(R->win, R->colors.page, 0, 0, int64_t(window::width(R->win)), int64_t(window::height(R->win)));
    chrome_layout();
    R->turn.relayout = 1;
    R->turn.redraw = 1;
}

// Back and Forward: an entry of the same document (a fragment followed) is shown without a fetch;
// either way the view returns to where it was when the entry was left.
// The strip to the side the settings name.
void strip_from_settings() {
    R->turn.strip_pending = 0;
    const Settings* st = settings_ptr;
    if (!R->windowed || !st || (st->lage == 1 ? 1u : 0u) == R->tabset->lage) return;
    chrome::reiter_umschalten(*R->tabset);
    strip_changed();
}

void go(int dir) {
    Tab& t = cur();
    ansicht_merken();
    const Buf* e = bf_move(t.history, dir);
    if (!e) return;
    const double y = bf_scroll(t.history);
    sag3("GEHEN", 5, dir, int64_t(t.history.pos), int64_t(y));
    const uint64_t a = ohne_fragment(t.address.ptr, t.address.len), b = ohne_fragment(e->ptr, e->len);
    if (R->have_page && a == b && mem::mem_eq(t.address.ptr, e->ptr, a)) {
        Buf to;
        mem::buf_init(to);
        mem::buf_append(to, e->ptr, e->len);
        t.address.len = 0;
        mem::buf_append(t.address, to.ptr, to.len);
        R->sess.address.len = 0;
        mem::buf_append(R->sess.address, to.ptr, to.len);
        mem::buf_free(to);
        anker_lassen();
        scroll_to_css(y);
        set_title();
        R->turn.redraw = 1;
        return;
    }
    wieder_zeigen(e->ptr, e->len, y);
}

void edit_title() {
    Buf t;
    mem::buf_init(t);
    mem::buf_append(t, feld_text().ptr, feld_text().len);
    static const char tail[] = " \xE2\x80\x93 Tamrel";
    mem::buf_append(t, tail, sizeof tail - 1);
    (void)window::title(R->win, t.ptr, t.len);
    mem::buf_free(t);
}

// Ctrl+L: the field takes the keyboard with the tab's address selected.
void start_editing() {
    if (!feld_fokus()) feld_zeigen(cur().address.ptr, cur().address.len);
    feld_waehlen();
    edit_title();
    R->turn.redraw = 1;
}

// A message in the head row's status place, until the next load replaces it.
void sag_status(const char* text) {
    Buf& st = R->sess.status_text;
    st.len = 0;
    mem::buf_append(st, text, len_of(text));
    R->turn.redraw = 1;
}

// Acts on what the field or an overlay made of an event.
void field_act(uint32_t tat) {
    switch (tat) {
    case TAT_LADEN: {
        Buf to;
        mem::buf_init(to);
        mem::buf_append(to, feld_ziel().ptr, feld_ziel().len);
        // A typed address goes HTTPS first (an "http" one too, unless its host is local); the
        // load falls back to HTTP when HTTPS does not answer. The typed fragment goes along.
        static HttpsNav nav;
        static Url u;  // 2 KB of path: kept off the stack
        https::nav_new(nav);
        const Buf& typed = feld_getippt();
        const HstsStore* hsts = R->sess.client ? R->sess.client->hsts : nullptr;
        if (typed.len && https::nav_start(nav, hsts, typed.ptr, typed.len, jetzt_sekunden(), u) &&
            https::nav_secure(nav)) {
            adresse_mit_fragment(u, typed.ptr, typed.len, to);
            R->sess.https_nav = &nav;
        }
        load_url(to.ptr, to.len, true);
        R->sess.https_nav = nullptr;
        mem::buf_free(to);
        break;
    }
    case TAT_VERLASSEN: set_title(); break;
    case TAT_ERLEDIGT:
        if (feld_fokus()) edit_title();
        break;
    default: return;
    }
    R->turn.redraw = 1;
}

// A window x in units from the start of the field's text.
double field_text_x(int64_t x) {
    return double(x) / chrome::ui_skala() -
           double(chrome::feld_text_x_s(chrome::ul(double(window::width(R->win))), R->refs.sicher));
}

// Whether input may go to the page's scripts: a document page with a script machine.
bool page_scripts() { return R->have_page && R->sess.page_kind == SEITE_DOKUMENT && R->sess.machine; }

void on_key(uint32_t code, uint32_t state) {
    const bool ctrl = state & backend::MOD_CTRL;
    if (ctrl && code == backend::KEY_ZOOM_IN) return set_zoom(1);
    if (ctrl && code == backend::KEY_ZOOM_OUT) return set_zoom(-1);
    if (ctrl && code == backend::KEY_ZOOM_RESET) return set_zoom(0);
    if (const uint32_t tat = feld_taste(code, state)) return field_act(tat);
    // With an editable element focused, the named keys go to the page's input script.
    uint8_t name[IN_NAME_MAX];
    const uint64_t name_n = in_taste_name(code, name);
    if (name_n && !feld_fokus() && page_caret_an && page_scripts() && !R->menu.offen) {
        (void)page_taste(R->sess.machine, name, name_n, 0, in_mods(state));
        R->turn.redraw = 1;  // the caret moved
        return;
    }
    switch (code) {
    case backend::KEY_PAGE_DOWN: return scroll_by(PAGE_PX);
    case backend::KEY_PAGE_UP: return scroll_by(-PAGE_PX);
    case backend::KEY_DOWN: return scroll_by(STEP_PX);
    case backend::KEY_UP: return scroll_by(-STEP_PX);
    case backend::KEY_HOME: return scroll_jump_to(0);
    case backend::KEY_END: return scroll_jump_to(g_scroll.limit);
    default: return;
    }
}

void on_char(uint32_t unit, uint32_t state) {
    switch (strg_buchstabe(unit, state)) {
    case 'l': return start_editing();
    case 't': return open_tab();
    case 'w': return close_tab();
    case 'e':
        if (!R->windowed) return;
        chrome::reiter_umschalten(*R->tabset);
        return strip_changed();
    case 'b':
        if (!R->windowed || R->tabset->lage != 1) return;
        chrome::reiter_setz_offen(*R->tabset, !R->tabset->offen);
        return strip_changed();
    case 'q': R->turn.quit = 1; return;  // the menu's "Beenden"
    case 'k':
    case 'p':
        bef_oeffnen();
        set_title();
        R->turn.redraw = 1;
        return;
    default: break;
    }
    if (const uint32_t tat = feld_zeichen(unit, state)) return field_act(tat);
    if (!feld_fokus() && !bef_offen() && page_caret_an && page_scripts() && unit >= 0x20 && unit != 0x7F) {
        if (const uint32_t cp = zeichen_aus_einheit(unit))
            (void)page_taste(R->sess.machine, nullptr, 0, cp, in_mods(state) & 6);
        R->turn.redraw = 1;
        return;
    }
    if (state & backend::MOD_CTRL) return;  // Ctrl with a digit, plus or minus: the key event decided
    if (unit == ' ') scroll_by(state & backend::MOD_SHIFT ? -PAGE_PX : PAGE_PX);
}

// The menu's update check: the start-up check at once; a missing updater is said in the head row.
void pruefen_jetzt() {
    if (updcheck::upd_pruefen(R->upd) != 1 || window::update_run(0)) return;
    updcheck::upd_launch_failed(R->upd);
    sag_status("Aktualisierer (tamrel-update) fehlt");
}

}  // namespace

// An accepted settings form: the strip goes to the side it names once the load is done.
void einst_hook(const Settings& st) {
    if (!R->windowed || !R->tabset) return;
    uint32_t lage = R->tabset->lage;
    einst_anwenden(st, &lage);
    if (lage != R->tabset->lage) R->turn.strip_pending = 1;
}

namespace {

void run_menu_command(uint32_t cmd) {
    switch (cmd) {
    case menue::NEUER_REITER: return open_tab();
    case menue::LAGE:
        chrome::reiter_umschalten(*R->tabset);
        return strip_changed();
    case menue::GROESSER: return set_zoom(1);
    case menue::KLEINER: return set_zoom(-1);
    case menue::EINSTELLUNGEN: return load_url(reinterpret_cast<const uint8_t*>("tamrel://einstellungen"), 22, true);
    case menue::UEBER: return load_url(reinterpret_cast<const uint8_t*>("tamrel://ueber"), 14, true);
    case menue::BEENDEN: R->turn.quit = 1; return;
    case menue::AKTUALISIERUNG: return pruefen_jetzt();
    default: return;
    }
}

int64_t units_w() { return chrome::ul(double(window::width(R->win))); }
int64_t units_h() { return chrome::ul(double(window::height(R->win))); }

// The strip's hit code at a window point, 0 outside the strip.
uint32_t strip_hit(int64_t x, int64_t y) {
    const TabSet& t = *R->tabset;
    const int64_t kopf = chrome::ud(double(chrome::KOPF_H));
    if (t.lage == 0) {
        if (y >= chrome::ud(double(chrome::reiter_zeile_h(t)))) return 0;
        return chrome::reiter_treffer(t, units_w(), chrome::reiter_zeile_h(t), chrome::ul(double(x)), chrome::ul(double(y)));
    }
    if (y < kopf || x >= int64_t(R->left)) return 0;
    return chrome::reiter_treffer(t, chrome::seiten_breite(t), units_h() - chrome::KOPF_H, chrome::ul(double(x)),
                                  chrome::ul(double(y - kopf)));
}

// The head row's zone at a window point, 0 outside the head row.
uint32_t head_hit(int64_t x, int64_t y) {
    const int64_t top = chrome::ud(double(chrome::oben_hoehe(*R->tabset)));
    if (y < top || y >= top + chrome::ud(double(chrome::KOPF_H))) return 0;
    return chrome::chrome_treffer(units_w(), chrome::ul(double(x)), chrome::ul(double(y - top)));
}

void on_motion(int64_t x, int64_t y) {
    if (!R->windowed) return;
    if (feld_bewegung(uint64_t(x), uint64_t(y), field_text_x(x), window::ev_state(R->win) & backend::MOD_LEFT_HELD))
        chrome_frame();
    const uint32_t zone = head_hit(x, y), strip = strip_hit(x, y);
    uint32_t menu = 0;
    if (R->menu.offen) {
        menu = menue::menue_treffer(R->menu, units_w(), units_h(), chrome::oben_hoehe(*R->tabset), chrome::ul(double(x)),
                                    chrome::ul(double(y)));
    }
    if (strip != R->strip) {
        // The tab card follows the pointer's rest on a tab; it closes when the pointer leaves.
        const bool tab = strip >= chrome::T_REITER && strip < chrome::T_ZU + chrome::TABS;
        R->rest_since = tab ? clk::clock_now_us() : 0;
        R->rest_x = x;
        if (chrome::tafel_art() == chrome::PANEL_KARTE) {
            chrome::tafel_zu();
            R->turn.redraw = 1;
        }
    }
    if (zone == R->zone && strip == R->strip && menu == menu_hover) return;
    R->zone = zone;
    R->strip = strip;
    menu_hover = menu;
    chrome_frame();
}

// The update pill pressed: an available update is installed, an installed one restarts the
// browser; a failure says so in the head row's status.
void pill_press() {
    const uint32_t action = updcheck::upd_click(R->upd);
    const char* fehler = nullptr;
    if (action == 2 && !window::update_run(1)) {
        R->upd.state = updcheck::UPD_IDLE;
        R->upd.install = 0;
        fehler = "Aktualisierer (tamrel-update) fehlt";
    } else if (action == 3) {
        // The new instance starts after the shutdown: before it, this run still holds the
        // profile's lock and the new one would be turned away.
        char exe[4096];
        if (backend::neben_exe(exe, sizeof exe, "tamrel") && ::access(exe, X_OK) == 0) {
            R->turn.restart = 1;
            R->turn.quit = 1;
        } else {
            fehler = "Neustart nicht möglich";
        }
    }
    if (fehler) {
        R->sess.status_text.len = 0;
        mem::buf_append(R->sess.status_text, fehler, len_of(fehler));
    }
    const uint32_t pill = updcheck::upd_pill(R->upd);
    if (chrome::upd_pill_setzen(pill)) chrome_layout();
    R->turn.redraw = 1;
}

// A link of a web page leads to web pages only: never to the internal pages or, from a page that
// is not a local file itself, to the user's files. The internal pages link where they like.
bool link_folgen_darf(const Buf& from, const Buf& to) {
    static const char INTERN[] = "tamrel:";
    const uint64_t n = sizeof INTERN - 1;
    if (from.len >= n && url::ci_equal(from.ptr, n, reinterpret_cast<const uint8_t*>(INTERN), n)) return true;
    return domjs::nav_pruefen(from.ptr, from.len, to.ptr, to.len) == domjs::NAV_GUT;
}

void on_button(uint32_t b, int64_t x, int64_t y) {
    if (b == 4 || b == 5) {
        // Ctrl with the wheel zooms (forward in, back out) and never scrolls.
        if (window::ev_state(R->win) & backend::MOD_CTRL) return set_zoom(b == 4 ? 1 : -1);
        if (!schalter_wheelblit) R->turn.whole = 1;  // "--wheelblit=0": the next frame paints it whole
        scroll_by(b == 4 ? -STEP_PX : STEP_PX);
        return;
    }
    if (b < 1 || b > 3) return;  // left, middle and right presses act alike
    if (const uint32_t tat = feld_klick_overlay(uint64_t(x), uint64_t(y))) return field_act(tat);
    if (R->windowed && R->menu.offen) {
        // A click anywhere closes the menu; on an entry it runs the entry's command.
        const uint32_t cmd = menue::menue_treffer(R->menu, units_w(), units_h(), chrome::oben_hoehe(*R->tabset),
                                                  chrome::ul(double(x)), chrome::ul(double(y)));
        menue::menue_zu(R->menu);
        menu_hover = 0;
        R->turn.redraw = 1;
        if (cmd != 0 || head_hit(x, y) == chrome::Z_MENUE) return run_menu_command(cmd);
    }
    if (R->windowed && chrome::tafel_an()) {
        chrome::tafel_zu();
        R->turn.redraw = 1;
    }
    if (R->windowed) {
        if (const uint32_t code = strip_hit(x, y); code != 0) {
            if (code >= chrome::T_REITER && code < chrome::T_REITER + chrome::TABS) switch_tab(code - chrome::T_REITER);
            else if (code >= chrome::T_ZU && code < chrome::T_ZU + chrome::TABS) close_tab_at(code - chrome::T_ZU);
            else if (code == chrome::T_PLUS) open_tab();
            else if (code == chrome::T_KOPF) {
                chrome::reiter_setz_offen(*R->tabset, !R->tabset->offen);
                strip_changed();
            }
            // The own frame's buttons and caption.
            else if (code == chrome::T_MINI) (void)window::minimieren(R->win);
            else if (code == chrome::T_MAXI) (void)window::maxi_wechsel(R->win);
            else if (code == chrome::T_SCHLIESSEN) R->turn.quit = 1;
            else if (code == chrome::T_ZIEHEN) (void)window::ziehen(R->win);
            return;
        }
        if (y < int64_t(R->head) || x < int64_t(R->left)) {
            switch (head_hit(x, y)) {
            case chrome::Z_ZURUECK: return go(-1);
            case chrome::Z_VOR: return go(1);
            case chrome::Z_NEU: return reload_tab();
            case chrome::Z_FELD:
                if (chrome::schloss_treffer(units_w(), R->refs.sicher, chrome::ul(double(x)),
                                            chrome::ul(double(y)) - chrome::oben_hoehe(*R->tabset))) {
                    tafel_info(nullptr, uint64_t(chrome::feld_x()));
                    R->turn.redraw = 1;
                    return;
                }
                if (!feld_fokus()) feld_zeigen(cur().address.ptr, cur().address.len);
                return field_act(feld_klick(field_text_x(x), window::ev_state(R->win) & backend::MOD_SHIFT));
            case chrome::Z_MENUE:
                menue::menue_auf(R->menu);
                R->turn.redraw = 1;
                return;
            case chrome::Z_STERN:
                if (stern_umschalten(R->paths) == 2) sag_status("Lesezeichen nicht gespeichert: das Profil l\xC3\xA4sst sich nicht schreiben");
                R->turn.redraw = 1;
                return;
            case chrome::Z_PILLE: return pill_press();
            case chrome::Z_DL:
                tafel_dl(uint64_t(chrome::dl_x(units_w())));
                R->turn.redraw = 1;
                return;
            default: return;
            }
        }
    }
    if (feld_fokus()) {
        feld_verlassen();
        set_title();
        R->turn.redraw = 1;
    }
    if (!R->have_page) return;
    // The page's input script takes the click first; a cancelled click follows no link.
    page_caret_an = 0;
    if (page_scripts()) {
        const int64_t r = page_klick(R->sess.machine, double(x - int64_t(R->left)) / ratio(),
                                     double(y - int64_t(R->head)) / ratio());
        R->turn.redraw = 1;  // a caret may show or go
        if (r >= 0 && !(r & IN_DEFAULT_ACTION)) return;
    }
    const double px = double(x - int64_t(R->left)) / ratio(), py = double(y - int64_t(R->head)) / ratio() + scroll_css();
    Buf link;
    mem::buf_init(link);
    mem::buf_append(link, cur().address.ptr, cur().address.len);
    if (page::page_hit_link(link, R->built.root, R->built.order, R->built.area_id, px, py) &&
        link_folgen_darf(cur().address, link)) {
        // A fragment of the page shown stays on it: the view goes to the target, nothing is fetched.
        load_url(link.ptr, link.len, true);
    }
    mem::buf_free(link);
}

void apply_size() {
    feld_groesse();
    R->turn.resize_at = 0;
    R->turn.relayout = 1;
    zoom_dpr_lesen(R->win);
    if (R->windowed) {
        chrome::chrome_free(R->chrome);
        chrome::chrome_new(R->chrome);
        (void)chrome::chrome_init(R->chrome, window::width(R->win), window::height(R->win));  // else no chrome is drawn
        (void)window::fill(R->win, R->colors.page, 0, 0, int64_t(window::width(R->win)), int64_t(window::height(R->win)));
        chrome_layout();
    }
}

void relayout() {
    R->turn.relayout = 0;
    if (!R->have_page) return;
    cascade::set_viewport(css_w(), css_h());
    page::Built again;
    page::page_fluss_zwang(true);
    const double keep = cur().scroll;
    const double glide = g_scroll.vel;  // a glide under way (a wheel notch) goes on over the new layout
    // "--inkrementell=0": every viewport change builds the page anew.
    if (schalter_inkrementell && page::page_relayout(g_run, R->fonts, R->store, css_w(), css_h(), again)) {
        R->built = again;
        g_built_root = again;
        g_bild.relayout_inc++;
    } else {
        build_page();
        g_bild.relayout_full++;
    }
    area_new_page();
    scroll_to_css(keep);
    g_scroll.vel = glide;
    R->turn.redraw = 1;
}

void dispatch(uint32_t kind) {
    Window& w = R->win;
    vorrang::vorrang_quittieren();
    switch (kind) {
    case backend::EV_EXPOSE:
        (void)window::present(w);  // the back buffer is current: show it at once
        break;
    case backend::EV_RESIZE:
        R->turn.resize_at = clk::clock_now_us();
        g_area_ok = false;
        R->turn.redraw = 1;  // the new back buffer is blank until the frame
        break;
    case backend::EV_CLOSE:
        R->turn.quit = 1;
        break;
    case backend::EV_KEY:
        // The machine log's input line: the monotonic time at which the shell took the event, so a
        // test that sent it can measure how long the page kept it waiting.
        sag("EINGABE", 7, int64_t(kind), int64_t(clk::clock_now_us()));
        on_key(window::ev_a(w), window::ev_state(w));
        break;
    case backend::EV_CHAR:
        on_char(window::ev_a(w), window::ev_state(w));
        break;
    case backend::EV_BUTTON:
        sag("EINGABE", 7, int64_t(kind), int64_t(clk::clock_now_us()));
        on_button(window::ev_a(w), int64_t(window::ev_x(w)), int64_t(window::ev_y(w)));
        break;
    case backend::EV_MOTION:
        on_motion(int64_t(window::ev_x(w)), int64_t(window::ev_y(w)));
        break;
    case backend::EV_THEME:
        if (window::dark(w)) theme::colors_dark(R->colors);
        else theme::colors_light(R->colors);
        if (R->has_accent) theme::accent_derive(R->colors, R->accent);
        R->turn.redraw = 1;
        break;
    default:
        break;
    }
    if (R->turn.relayout && R->turn.resize_at == 0) relayout();
}

// ---- Hooks for long work

}  // namespace

// The head row drawn anew while the input service edits the field during long work.
void head_hook(double) {
    paint_head();
    if (feld_fokus()) edit_title();
}
void net_breath(uint32_t) { vorrang::vorrang_atem_netz(atem::REASON_SOCKET); }
void input_note() { vorrang::vorrang_eingabe_melden(); }

namespace {

// ---- The main loop

void update_turn() {
    const int64_t code = window::update_poll();
    const uint64_t now = clk::clock_now_us();
    if (updcheck::upd_step(R->upd, now, code) == 1 && !window::update_run(0)) updcheck::upd_launch_failed(R->upd);
    // The head row's pill: 1 an update is available, 2 installing, 3 a restart is needed.
    const uint32_t st = R->upd.state;
    const uint32_t pill = st == updcheck::UPD_AVAILABLE                                          ? 1
                          : st == updcheck::UPD_INSTALLING || st == updcheck::UPD_CONFIRMING ? 2
                          : st == updcheck::UPD_RESTART                                        ? 3
                                                                                               : 0;
    if (R->windowed && chrome::upd_pill_setzen(pill)) R->turn.redraw = 1;
}

int64_t min_wait(int64_t a, int64_t b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

void bench_step() {
    TurnState& t = R->turn;
    const uint64_t f0 = clk::clock_now_us();
    frame();
    const uint64_t f1 = clk::clock_now_us();
    const Canvas& c = painter::painter_canvas(R->painter);
    uint32_t fnv = 2166136261u, djb = 5381;
    const auto* px = reinterpret_cast<const uint32_t*>(c.pixels);
    for (int64_t i = 0; px && i < c.width * c.height; i++) {
        fnv = (fnv ^ px[i]) * 16777619u;
        djb = djb * 33 + px[i];
    }
    Buf line;
    mem::buf_init(line);
    mem::buf_append(line, "ROLL ", 5);
    const uint64_t nums[] = {t.bench_done, f1 - f0, uint64_t(clk::sched_us_paint(R->sched)), 0, 0, 0, fnv, djb,
                             uint64_t(scroll::scroll_pos(g_scroll))};
    for (uint64_t i = 0; i < 9; i++) {
        mem::buf_push_dec(line, nums[i]);
        mem::buf_push(line, i + 1 < 9 ? ' ' : '\n');
    }
    (void)mem::buf_flush(line, 1);
    mem::buf_free(line);
    R->sched.us_paint = 0;
    if (t.bench_done + 1 > t.bench_frames) {
        t.quit = 1;
        return;
    }
    t.bench_done++;
    scroll_limit_setzen();
    double s = scroll::scroll_pos(g_scroll) + double(t.bench_dir) * double(t.bench_step);
    scroll::scroll_set_pos(g_scroll, s);
    s = scroll::scroll_pos(g_scroll);
    cur().scroll = scroll_css();
    if (s >= g_scroll.limit) t.bench_dir = -1;
    if (s <= 0) t.bench_dir = 1;
    t.redraw = 1;
}

// One frame of the page's CSS animations and transitions once their gap has passed: a paint-only
// change repaints just its rows in the next frame, anything else the whole area.
bool anim_schritt() {
    if (!R->have_page || R->sess.page_kind != SEITE_DOKUMENT) return false;
    if (!page::page_anim_running() && !page::page_marks_pending()) return false;
    const uint64_t now = seite_jetzt();
    if (now - anim_pace.last_frame < anim_gap_us()) return false;
    anim_pace.last_frame = now;
    page::Built b = R->built;
    const uint32_t r =
        page::page_update(g_run, R->fonts, R->store, now, &b.scroll_h, &b.root, css_w(), css_h(), &b.order);
    if (r == page::UPD_NOTHING) return false;
    const bool paint_only = r == page::UPD_REPAINTED && page::page_damage_on() && g_area_ok && !R->turn.damage;
    if (r == page::UPD_FULL) {
        anim_pace.rebuilds++;
        page::page_forget_boxes();
        build_page();
    } else {
        R->sess.built = b;
        R->built = b;
        g_built_root = b;
    }
    anim_pace.frames++;
    anim_pace.total_us += seite_jetzt() - now;
    op_slot_clear(g_slot);  // the ops of the layout before
    if (paint_only) R->turn.damage = 1;
    else g_area_ok = false;
    scroll_limit_setzen();
    if (!R->turn.redraw) {
        R->turn.anim_frame = 1;
        g_bild.frame_cause = 3;
    }
    R->turn.redraw = 1;
    return true;
}

// One step of the load's script tail: the scripts left for after the first frame. When they are
// done the loader has laid the page out again and finished the load, and the window takes it.
bool tail_schritt() {
    PageSession& s = R->sess;
    if (!tail_pending() || !s.machine || !s.images || !s.painter || !s.run) return false;
    if (!tail_step(*s.machine, s.client, s.address, s.body, s.status_text, s.ua_css, s.page_css, s.final_url, nullptr,
                   s.fonts ? 1 : 0, *s.images, s.fonts, *s.painter, int64_t(s.win_w), int64_t(s.win_h),
                   s.built.scroll_h, s.built.root, s.built.order, s.built.area_id, &s.page_kind, *s.run, &s.document))
        return false;
    op_slot_clear(g_slot);
    take_page();
    scroll_limit_setzen();
    set_title();
    g_bild.frame_cause = 1;
    R->turn.redraw = 1;
    return true;
}

// One slice of the live page: the scripts' timers and jobs, then a restyle and relayout of what
// they changed.
bool live_schritt() {
    PageSession& s = R->sess;
    if (!page_scripts() || tail_pending() || !s.images || !s.painter || !s.run) return false;
    if (!live_on()) return false;
    if (!live_step(*s.machine, s.client, s.body, s.status_text, s.ua_css, s.page_css, s.final_url, nullptr,
                   s.fonts ? 1 : 0, *s.images, s.fonts, *s.painter, int64_t(s.win_w), int64_t(s.win_h),
                   s.built.scroll_h, s.built.root, s.built.order, s.built.area_id, &s.page_kind, *s.run, &s.document))
        return false;
    op_slot_clear(g_slot);
    take_page();
    scroll_limit_setzen();
    g_bild.frame_cause = 2;
    R->turn.redraw = 1;
    return true;
}

void main_loop(uint64_t turn_budget) {
    TurnState& t = R->turn;
    for (uint64_t turns = 0; !t.quit; turns++) {
        if (turn_budget && turns >= turn_budget) break;
        // What the input service left: the field's focus, a resize, an event it handed back.
        bool resized = false;
        const uint32_t deferred = feld_runde(&resized);
        if (resized) dispatch(backend::EV_RESIZE);
        if (deferred) {
            const uint32_t button = window::ev_a(R->win);
            const uint64_t notches = serve.rad_mehr;  // a held wheel event's further notches
            serve.rad_mehr = 0;
            dispatch(deferred);  // its data stands in the window's current event
            for (uint64_t n = 0; n < notches; n++) on_button(button, 0, 0);
            continue;
        }
        // Input lines queued while the page's scripts ran; the pick hook on the shown page.
        if (page_scripts()) {
            pick_scroll = cur().scroll;
            pick_bereit(&R->built.root, &R->built.order);
            (void)in_schlange(R->sess.machine);
        }
        update_turn();
        // Changed stores are saved now and then; a history that cannot be saved is said once.
        if (R->windowed && (account_tick(R->paths, jetzt_sekunden()) & SAVE_VERLAUF_FEHLT) && !R->verlauf_gesagt) {
            R->verlauf_gesagt = true;
            sag_status("Verlauf nicht gespeichert: das Profil l\xC3\xA4sst sich nicht schreiben");
        }
        const uint64_t now = clk::clock_now_us();
        // The quiet time runs from the last frame after the load that no animation asked for.
        const uint64_t quiet_from = g_bild.quiet_start > lade.last_finish_us ? g_bild.quiet_start : lade.last_finish_us;
        if (g_ruhezeit_ms && lade.last_finish_us && !window::pending(R->win) && now > quiet_from &&
            now - quiet_from > g_ruhezeit_ms * 1000)
            break;
        if (t.resize_at && now - t.resize_at >= RESIZE_SETTLE_US && !window::dragging(R->win)) {
            apply_size();
            relayout();
        }
        if (t.bench_frames) {
            bench_step();
            (void)window::wait_event(R->win, 0);
            while (!serve.deferred_kind && window::next_event(R->win)) dispatch(R->win.ev_kind);
            continue;
        }
        if (t.strip_pending) strip_from_settings();
        folge_anker();
        // The glide advances on the frame grid.
        clk::sched_set_animating(R->sched, scroll::scroll_moving(g_scroll));
        if (scroll::scroll_moving(g_scroll) && clk::sched_due(R->sched)) scroll_advance(now);
        if (t.redraw) {
            t.redraw = 0;
            frame();
            continue;  // a frame ends the turn
        }
        // Images that came into view are decoded before the next frame; a quiet turn decodes one
        // waiting further down, so that scrolling finds it ready.
        if (R->have_page && R->store && bilder_im_blick(!window::pending(R->win))) continue;
        // Fonts the page asked for that were not loaded yet.
        if (R->have_page && R->fonts && fallback::fallback_load_missing(*R->fonts)) {
            t.relayout = 1;
            relayout();
            continue;
        }
        if (!t.resize_at && !window::pending(R->win) && !serve.deferred_kind && tail_schritt()) continue;
        if (nav_schritt()) continue;
        if (!t.resize_at && !window::pending(R->win) && !serve.deferred_kind && live_schritt()) continue;
        if (!t.resize_at && !window::pending(R->win) && !tail_pending() && anim_schritt()) continue;
        int64_t wait = updcheck::upd_wait_ms(R->upd, now);
        if (R->rest_since && !chrome::tafel_an() && !R->menu.offen) {
            constexpr uint64_t CARD_US = 600000;
            if (now - R->rest_since > CARD_US) {
                const uint64_t i = (R->strip >= chrome::T_ZU ? R->strip - chrome::T_ZU : R->strip - chrome::T_REITER);
                tafel_karte(*R->tabset, i, uint64_t(chrome::ul(double(R->rest_x))));
                R->rest_since = 0;
                R->turn.redraw = 1;
                continue;
            }
            wait = min_wait(wait, int64_t((R->rest_since + CARD_US - now) / 1000) + 1);
        }
        // The field's caret blinks: the head row is drawn when its phase ends.
        if (const int64_t blink = feld_blink_ms(now); blink == 0) {
            chrome_frame();
            continue;
        } else {
            wait = min_wait(wait, blink);
        }
        wait = min_wait(wait, clk::sched_timeout_ms(R->sched));
        if (R->have_page) wait = min_wait(wait, anim_wait_ms());
        if (tail_pending() || nav_wartet()) wait = 0;  // the load's scripts, a script's navigation
        else if (page_scripts()) wait = min_wait(wait, live_wait_ms(*R->sess.machine));
        if (t.resize_at) wait = min_wait(wait, RESIZE_WAIT_MS);
        if (g_ruhezeit_ms && lade.last_finish_us) wait = min_wait(wait, int64_t(g_ruhezeit_ms) + 1);
        if (turn_budget) wait = min_wait(wait, 50);  // a counted run comes back to count, without spinning
        // An event the input service handed back during this turn's work goes first: reading the
        // ring now would wait for another event and overwrite the held one's data.
        if (serve.deferred_kind) continue;
        (void)window::wait_event(R->win, wait);
        if (window::next_event(R->win)) dispatch(R->win.ev_kind);
    }
}

}  // namespace

// The main loop as the run's other file calls it. main_loop itself stays file-local: outside the
// unnamed namespace its call of bench_step would also find the switch of that name (schalter.h).
void main_loop_run(uint64_t turn_budget) { main_loop(turn_budget); }

// ---- Back/forward list and zoom

void bf_new(BackForwardList& l) {
    for (Buf& b : l.entries) mem::buf_init(b);
    for (double& y : l.scroll) y = 0;
    l.n = l.pos = 0;
}
void bf_free(BackForwardList& l) {
    for (Buf& b : l.entries) mem::buf_free(b);
    l.n = l.pos = 0;
}
void bf_push(BackForwardList& l, const uint8_t* addr, uint64_t len) {
    if (l.n && l.entries[l.pos].len == len && mem::mem_eq(l.entries[l.pos].ptr, addr, len)) return;
    // A new page after Back takes the place of the entries ahead of the one shown (HTML's session
    // history); their buffers stay for reuse.
    if (l.n) l.n = l.pos + 1;
    if (l.n == BF_MAX) {
        Buf first = l.entries[0];
        for (uint64_t i = 0; i + 1 < BF_MAX; i++) {
            l.entries[i] = l.entries[i + 1];
            l.scroll[i] = l.scroll[i + 1];
        }
        l.entries[BF_MAX - 1] = first;
        l.n--;
    }
    l.entries[l.n].len = 0;
    mem::buf_append(l.entries[l.n], addr, len);
    l.scroll[l.n] = 0;
    l.pos = l.n++;
}
void bf_scroll_merken(BackForwardList& l, double y) {
    if (l.n) l.scroll[l.pos] = y == y && y > 0 ? y : 0;
}
double bf_scroll(const BackForwardList& l) { return l.n ? l.scroll[l.pos] : 0; }
uint64_t ohne_fragment(const uint8_t* a, uint64_t n) {
    for (uint64_t i = 0; a && i < n; i++)
        if (a[i] == '#') return i;
    return n;
}
bool gleiches_dokument(const uint8_t* shown, uint64_t shown_n, const uint8_t* addr, uint64_t n) {
    const uint64_t a = ohne_fragment(shown, shown_n), b = ohne_fragment(addr, n);
    return shown_n && b < n && a == b && mem::mem_eq(shown, addr, a);
}
const Buf* bf_move(BackForwardList& l, int dir) {
    if (l.n == 0) return nullptr;
    if (dir < 0 && l.pos == 0) return nullptr;
    if (dir > 0 && l.pos + 1 >= l.n) return nullptr;
    l.pos = dir < 0 ? l.pos - 1 : l.pos + 1;
    return &l.entries[l.pos];
}
double zoom_factor(uint32_t level) { return level < ZOOM_LEVELS ? ZOOM_STUFEN[level] : 1.0; }

}  // namespace tamrel_app
