#include "shell/tamrel_app.h"

#include <csignal>
#include <unistd.h>

#include "css/cascade_values.h"
#include "graphics/canvas.h"
#include "graphics/display_build.h"
#include "graphics/painter.h"
#include "html/driver.h"
#include "image/images.h"
#include "image/jpeg.h"
#include "image/paint.h"
#include "image/png.h"
#include "net/url.h"
#include "page/page.h"
#include "page/page_link.h"
#include "page/page_update.h"
#include "page/vorrang.h"
#include "platform/gc.h"
#include "platform/sys.h"
#include "shell/atem.h"
#include "shell/brand.h"
#include "shell/clock.h"
#include "shell/lang.h"
#include "shell/page_fonts.h"
#include "shell/page_text.h"
#include "shell/scroll.h"
#include "shell/tamrel_app_malen.h"
#include "shell/tamrel_app_seitenschalter.h"
#include "shell/tamrel_app_sicht.h"
#include "shell/ua_data.h"
#include "shell/updcheck.h"
#include "shell/window.h"
#include "text/fallback.h"

namespace tamrel_app {
namespace {

constexpr int64_t DEFAULT_W = 1280;
constexpr int64_t DEFAULT_H = 800;
constexpr int64_t SIDE_MAX = 16384;
constexpr uint64_t RESIZE_SETTLE_US = 120000;
constexpr int64_t RESIZE_WAIT_MS = 30;
constexpr uint64_t TABS_MAX = 32;
constexpr double STEP_PX = 60;   // a wheel notch or an arrow key, device pixels
constexpr double PAGE_PX = 600;  // Page Up and Down, the space bar
constexpr uint64_t ADDRESS_MAX = 8192;

void say(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    (void)mem::write_all(2, s, n);
}

void say_about(const char* what, const char* text) {
    say("tamrel: ");
    say(what);
    say(": ");
    say(text);
    say("\n");
}

uint64_t len_of(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

bool starts_file(const char* p) {
    return (p[0] | 0x20) == 'f' && (p[1] | 0x20) == 'i' && (p[2] | 0x20) == 'l' && (p[3] | 0x20) == 'e' && p[4] == ':';
}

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

// Brings every pending image of the store in: data: addresses decoded in place, file: addresses
// read; anything else (no network here) and every failure is recorded as an image that did not
// decode, so it is not listed again. Answers the number of entries added.
uint64_t load_images(ImageStore& store) {
    constexpr uint64_t IMAGE_FILE_MAX = uint64_t(64) << 20;
    uint64_t added = 0;
    Buf key, body, path;
    mem::buf_init(key);
    mem::buf_init(body);
    mem::buf_init(path);
    const uint64_t n = images::pending_count(store);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t len = 0;
        const uint8_t* p = images::pending_at(store, i, &len);
        key.len = 0;
        mem::buf_append(key, p, len);  // the pending list is rebuilt by the next walk
        body.len = 0;
        if (!images::data_url_bytes(key.ptr, key.len, body)) {
            body.len = 0;
            mem::buf_push(key, 0);
            const bool read = key.len > 5 && starts_file(reinterpret_cast<const char*>(key.ptr)) &&
                              path_of(reinterpret_cast<const char*>(key.ptr), path) &&
                              seite_lesen(reinterpret_cast<const char*>(path.ptr), body, IMAGE_FILE_MAX) == SEITE_OK;
            if (!read) body.len = 0;
            key.len--;
        }
        if (images::img_store_add(store, key.ptr, key.len, body.ptr, body.len) >= 0) added++;
    }
    mem::buf_free(key);
    mem::buf_free(body);
    mem::buf_free(path);
    return added;
}

// ---- What the run owns

struct Tab {
    Buf address;
    double scroll;
    BackForwardList history;
};

// The main loop's carried state, set by the event handlers and served by the turn.
struct TurnState {
    uint8_t redraw;        // paint a frame at the head of the next turn
    uint8_t relayout;      // lay the page out for the current viewport first
    uint8_t quit;
    uint8_t editing;       // the address field has the keyboard
    uint8_t edit_fresh;    // the next character replaces the whole field
    uint64_t resize_at;    // monotonic time of the last size change not yet applied; 0 none
    uint64_t bench_frames;
    uint64_t bench_step;
    uint64_t bench_done;
    int bench_dir;
};

struct Run {
    Window win;
    FrameScheduler sched;
    UpdateCheck upd;
    TurnState turn;
    Painter painter;  // the page area at device pixels
    FontSet* fonts;
    ImageStore* store;
    Buf ua;
    Buf html;
    Buf edit;  // the address field's text while editing
    Tab tabs[TABS_MAX];
    uint64_t tabs_n;
    uint64_t tab;
    page::Built built;
    bool have_page;
    bool batch;
    uint64_t head;  // head row height in window pixels
    uint64_t start_us;
    uint64_t first_frame_us;  // 0 until the first frame with a page was presented
    uint64_t frames;
};

Run* R = nullptr;  // the run's records, published for the hooks
ParseRun g_run;    // lives as long as the process; the collector scans its tree-builder state
page::Built g_built_root;  // rooted: the shown page
PaintOpSlot g_slot;          // the shown page's paint ops (rooted), built once per layout
ScrollState g_scroll;        // the shown page's scroll position, device pixels
uint64_t g_step_at = 0;      // when the smooth scroll last advanced
// What the page canvas and the back buffer's page area show: valid, at this device row.
bool g_area_ok = false;
int64_t g_area_pos = 0;

double ratio() { return view_scale.dpr; }
// The page area in device pixels: the whole surface in the batch modes, else below the head row.
int64_t area_w() { return R->batch ? int64_t(window::width(R->win)) : sicht_w(int64_t(window::width(R->win))); }
int64_t area_h() { return R->batch ? int64_t(window::height(R->win)) : sicht_h(int64_t(window::height(R->win))); }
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

// ---- Page loading (the loader's stand-in: local files and the built-in pages, never the network)

const char NEWTAB_HTML[] =
    "<!doctype html><title>Neuer Tab</title><style>body{font-family:sans-serif;margin:0;background:#f4f4f6}"
    "main{margin:18vh auto;width:32em;text-align:center;color:#333}h1{font-weight:300;font-size:2.4em}"
    "</style><main><h1>Tamrel</h1><p>Strg+L und eine Adresse eingeben.</p></main>";

void error_page(const char* why, const Buf& address) {
    static const char a[] =
        "<!doctype html><title>Fehler</title><style>body{font-family:sans-serif;margin:3em;color:#333}</style>"
        "<h1>Diese Seite kann nicht angezeigt werden</h1><p>";
    R->html.len = 0;
    mem::buf_append(R->html, a, sizeof a - 1);
    for (const char* p = why; *p; p++) mem::buf_push(R->html, uint8_t(*p));
    static const char b[] = "</p><p><code>";
    mem::buf_append(R->html, b, sizeof b - 1);
    for (uint64_t i = 0; i < address.len && i < 2000; i++) {
        const uint8_t c = address.ptr[i];
        if (c == '<') mem::buf_append(R->html, "&lt;", 4);
        else if (c == '&') mem::buf_append(R->html, "&amp;", 5);
        else mem::buf_push(R->html, c);
    }
    mem::buf_append(R->html, "</code></p>", 11);
}

void set_title() {
    uint8_t t[512];
    uint64_t n = R->have_page ? page::page_titel(R->html.ptr, R->html.len, t, 400) : 0;
    if (n == 0) {
        const Buf& a = cur().address;
        for (; n < a.len && n < 400; n++) t[n] = a.ptr[n];
    }
    static const char tail[] = " \xE2\x80\x93 Tamrel";
    for (uint64_t i = 0; tail[i]; i++) t[n++] = uint8_t(tail[i]);
    (void)window::title(R->win, t, n);
}

// Builds the page from R->html for the current viewport, with its images.
void build_page(const Buf& address) {
    cascade::set_viewport(css_w(), css_h());
    images::img_store_seite(*R->store, address.ptr, address.len);
    const uint32_t stage = vorrang::vorrang_grund_setzen(vorrang::GRUND_LOAD);
    vorrang::blockade_start(vorrang::GRUND_LOAD);
    R->have_page = page::page_build(g_run, R->html.ptr, R->html.len, R->ua.ptr, R->ua.len, nullptr, nullptr, 0, css_w(),
                                    css_h(), R->fonts, R->store, R->built);
    for (int round = 0; R->have_page && round < 2 && images::pending_count(*R->store) > 0; round++) {
        if (load_images(*R->store) == 0) break;
        page::page_fluss_zwang(true);
        page::Built again;
        if (page::page_relayout(g_run, R->fonts, R->store, css_w(), css_h(), again)) R->built = again;
    }
    vorrang::blockade_ende();
    (void)vorrang::vorrang_grund_setzen(stage);
    g_built_root = R->built;
    area_new_page();
}

// Loads an address into the current tab: a local file, the new-tab page for an empty address, an
// error page for anything else. record: append it to the tab's back/forward list.
void load_url(const uint8_t* addr, uint64_t len, bool record) {
    Buf given, path;
    mem::buf_init(given);
    mem::buf_init(path);
    mem::buf_append(given, addr, len);
    mem::buf_push(given, 0);
    const char* text = reinterpret_cast<const char*>(given.ptr);
    Tab& t = cur();
    t.address.len = 0;
    t.scroll = 0;
    R->html.len = 0;
    if (len == 0) {
        mem::buf_append(R->html, NEWTAB_HTML, sizeof NEWTAB_HTML - 1);
    } else if (!starts_file(text) && (text[0] != '/' && text[0] != '.' && ::access(text, F_OK) != 0)) {
        mem::buf_append(t.address, addr, len);
        error_page("Nur lokale Seiten (file:) werden hier geladen; das Netz wird nicht angesprochen.", t.address);
    } else if (!path_of(text, path)) {
        mem::buf_append(t.address, addr, len);
        error_page("Keine lokale Adresse.", t.address);
    } else {
        page_address(text, path, t.address);
        const SeiteFehler f = seite_lesen(reinterpret_cast<const char*>(path.ptr), R->html, SEITE_MAX);
        if (f != SEITE_OK) error_page(seite_fehler_text(f), t.address);
    }
    if (record && t.address.len) bf_push(t.history, t.address.ptr, t.address.len);
    build_page(t.address);
    scroll_to_css(0);
    set_title();
    R->turn.redraw = 1;
    mem::buf_free(given);
    mem::buf_free(path);
}

void reload_tab() { load_url(cur().address.ptr, cur().address.len, false); }

// ---- Painting

// The head row's stand-in: back and forward buttons, the address field (its text shown in the
// window title), the tab markers. Colours are BGRX words.
struct Rect {
    int64_t x, y, w, h;
};
Rect back_button() { return {int64_t(R->head / 5), int64_t(R->head / 5), int64_t(R->head * 3 / 5), int64_t(R->head * 3 / 5)}; }
Rect fwd_button() {
    const Rect b = back_button();
    return {b.x + b.w + b.x, b.y, b.w, b.h};
}
Rect tab_marker(uint64_t i) {
    const int64_t s = int64_t(R->head / 2);
    return {int64_t(window::width(R->win)) - int64_t(TABS_MAX - i) * (s + 4) - 8, int64_t(R->head / 4), s, s};
}
Rect address_field() {
    const Rect f = fwd_button();
    const int64_t x = f.x + f.w + f.y * 2;
    const int64_t right = tab_marker(TABS_MAX - R->tabs_n).x - 8;  // up to the tab markers shown
    return {x, f.y, right > x ? right - x : 0, f.h};
}
bool inside(const Rect& r, int64_t x, int64_t y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

void arrow(const Rect& r, bool left, uint32_t colour) {
    for (int64_t row = 0; row < r.h / 2; row++) {
        const int64_t span = r.h / 2 - row;
        const int64_t w = (r.w / 2) * (r.h / 2 - span) / (r.h / 2 > 0 ? r.h / 2 : 1) + 2;
        const int64_t x = left ? r.x + r.w / 4 : r.x + r.w * 3 / 4 - w;
        (void)window::fill(R->win, colour, x, r.y + r.h / 4 + row, w, 1);
        (void)window::fill(R->win, colour, x, r.y + r.h * 3 / 4 - row - 1, w, 1);
    }
}

void paint_head() {
    const uint64_t W = window::width(R->win);
    const bool dark = window::dark(R->win);
    (void)window::fill(R->win, dark ? 0x2B2A33 : 0xE8E8ED, 0, 0, int64_t(W), int64_t(R->head));
    (void)window::fill(R->win, dark ? 0x1C1B22 : 0xC8C8D0, 0, int64_t(R->head) - 1, int64_t(W), 1);
    const BackForwardList& h = cur().history;
    const uint32_t on = dark ? 0xFBFBFE : 0x15141A, off = dark ? 0x5B5B66 : 0xA0A0A8;
    arrow(back_button(), true, h.pos > 0 ? on : off);
    arrow(fwd_button(), false, h.n && h.pos + 1 < h.n ? on : off);
    const Rect a = address_field();
    (void)window::fill(R->win, R->turn.editing ? 0x0060DF : (dark ? 0x1C1B22 : 0xC0C0C8), a.x - 1, a.y - 1, a.w + 2, a.h + 2);
    (void)window::fill(R->win, dark ? 0x42414D : 0xFFFFFF, a.x, a.y, a.w, a.h);
    // The field's content as a bar: its length follows the text, so typing shows.
    const uint64_t chars = R->turn.editing ? R->edit.len : cur().address.len;
    int64_t bar = int64_t(chars) * int64_t(R->head) / 5;
    if (bar > a.w - 8) bar = a.w - 8;
    if (bar > 0) (void)window::fill(R->win, R->turn.editing && R->turn.edit_fresh ? 0xA6CAF8 : 0x8F8F9D, a.x + 4, a.y + a.h / 2 - 2, bar, 4);
    if (R->turn.editing) (void)window::fill(R->win, on, a.x + 4 + (bar > 0 ? bar : 0) + 1, a.y + 3, 2, a.h - 6);
    for (uint64_t i = 0; i < R->tabs_n; i++) {
        const Rect t = tab_marker(TABS_MAX - R->tabs_n + i);
        (void)window::fill(R->win, i == R->tab ? 0x0060DF : off, t.x, t.y, t.w, t.h);
    }
}

// The page area into the back buffer: after a scroll only the uncovered rows are painted and
// converted, the rest of the canvas and the back buffer shifted; a new page, size or zoom paints
// it whole.
void paint_page() {
    const uint64_t W = window::width(R->win), H = window::height(R->win);
    if (H <= R->head || !window::pixels(R->win)) return;
    const int64_t pw = area_w(), ph = area_h();
    const uint64_t vis = uint64_t(ph) < H - R->head ? uint64_t(ph) : H - R->head;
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
    // The back buffer's page rows, as the window buffer the conversion writes into.
    Buf view = {reinterpret_cast<uint8_t*>(window::pixels(R->win) + R->head * W), W * vis * 4, W * vis * 4};
    const int64_t shift = pos - g_area_pos;
    if (g_area_ok && shift == 0) return;  // the area shows this already
    bool rolled = false;
    if (g_area_ok && R->have_page && uint64_t(pw) == W && vis == uint64_t(ph) &&
        paint_roll(R->painter, R->built.root, g_slot, shift, bg, css_w(), double(ph), double(pos))) {
        bgrx_rollen(view, W, vis, shift);
        to_bgrx_streifen(cv, view, shift > 0 ? ph - shift : 0, shift > 0 ? ph : -shift, bg);
        rolled = true;
    }
    if (!rolled) {
        if (R->have_page) (void)paint_band(R->painter, R->built.root, bg, css_w(), css_h(), double(pos) / ratio(), &g_slot);
        else canvas::canvas_clear(cv, 0xFFFFFFFFu);
        if (!to_bgrx_fenster(cv, view, 0, 0, W, vis, bg)) return;
    }
    g_area_ok = true;
    g_area_pos = pos;
}

void frame() {
    clk::sched_begin_frame(R->sched);
    paint_page();
    clk::sched_mark(R->sched, 3);
    paint_head();
    (void)window::present(R->win);
    clk::sched_end_frame(R->sched);
    vorrang::vorrang_bild_fertig();
    R->frames++;
    if (R->first_frame_us == 0 && R->have_page) R->first_frame_us = clk::clock_now_us() - R->start_us;
}

// The chrome alone, for input served while long work breathes.
void chrome_frame() {
    paint_head();
    (void)window::present_rows(R->win, 0, R->head);
    vorrang::vorrang_bild_fertig();
}

// ---- Events

// A wheel notch or a scrolling key: the view glides the distance (device pixels).
void scroll_by(double dy) {
    scroll_limit_setzen();
    if (!scroll::scroll_moving(g_scroll)) g_step_at = clk::clock_now_us();
    scroll::scroll_kick(g_scroll, dy);
}

// Home and End: straight there.
void scroll_jump_to(double device_y) {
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
    if (R->tabs_n >= TABS_MAX) return;
    Tab& t = R->tabs[R->tabs_n];
    mem::buf_init(t.address);
    bf_new(t.history);
    t.scroll = 0;
    cur().scroll = scroll_css();
    R->tab = R->tabs_n++;
    load_url(nullptr, 0, false);
    R->turn.editing = 1;
    R->turn.edit_fresh = 1;
    R->edit.len = 0;
}

void close_tab() {
    if (R->tabs_n <= 1) {
        R->turn.quit = 1;  // the last tab closes the window
        return;
    }
    Tab& t = R->tabs[R->tab];
    mem::buf_free(t.address);
    bf_free(t.history);
    for (uint64_t i = R->tab; i + 1 < R->tabs_n; i++) R->tabs[i] = R->tabs[i + 1];
    R->tabs_n--;
    if (R->tab >= R->tabs_n) R->tab = R->tabs_n - 1;
    R->turn.editing = 0;
    reload_tab();
}

void go(int dir) {
    const Buf* e = bf_move(cur().history, dir);
    if (!e) return;
    load_url(e->ptr, e->len, false);
}

void start_editing() {
    R->turn.editing = 1;
    R->turn.edit_fresh = 1;
    R->edit.len = 0;
    mem::buf_append(R->edit, cur().address.ptr, cur().address.len);
    R->turn.redraw = 1;
}

void edit_title() {
    Buf t;
    mem::buf_init(t);
    mem::buf_append(t, R->edit.ptr, R->edit.len);
    static const char tail[] = " \xE2\x80\x93 Tamrel";
    mem::buf_append(t, tail, sizeof tail - 1);
    (void)window::title(R->win, t.ptr, t.len);
    mem::buf_free(t);
}

// A UTF-16 unit typed into the address field (surrogates joined by the pair's second unit).
void edit_char(uint32_t unit) {
    static uint32_t high = 0;
    if (R->turn.edit_fresh) {
        R->edit.len = 0;
        R->turn.edit_fresh = 0;
    }
    uint32_t cp = unit;
    if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
        return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!high) return;
        cp = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
        high = 0;
    }
    if (R->edit.len >= ADDRESS_MAX) return;
    if (cp < 0x80) mem::buf_push(R->edit, uint8_t(cp));
    else if (cp < 0x800) {
        mem::buf_push(R->edit, uint8_t(0xC0 | (cp >> 6)));
        mem::buf_push(R->edit, uint8_t(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        mem::buf_push(R->edit, uint8_t(0xE0 | (cp >> 12)));
        mem::buf_push(R->edit, uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        mem::buf_push(R->edit, uint8_t(0x80 | (cp & 0x3F)));
    } else {
        mem::buf_push(R->edit, uint8_t(0xF0 | (cp >> 18)));
        mem::buf_push(R->edit, uint8_t(0x80 | ((cp >> 12) & 0x3F)));
        mem::buf_push(R->edit, uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        mem::buf_push(R->edit, uint8_t(0x80 | (cp & 0x3F)));
    }
    edit_title();
}

// Keys of the address field; true when the key was its.
bool edit_key(uint32_t code) {
    if (!R->turn.editing) return false;
    switch (code) {
    case backend::KEY_RETURN: {
        R->turn.editing = 0;
        // Trim blanks around what was typed.
        uint64_t a = 0, b = R->edit.len;
        while (a < b && R->edit.ptr[a] == ' ') a++;
        while (b > a && R->edit.ptr[b - 1] == ' ') b--;
        load_url(R->edit.ptr + a, b - a, true);
        return true;
    }
    case backend::KEY_ESCAPE:
        R->turn.editing = 0;
        set_title();
        R->turn.redraw = 1;
        return true;
    case backend::KEY_BACKSPACE:
        if (R->turn.edit_fresh) R->edit.len = 0;
        R->turn.edit_fresh = 0;
        while (R->edit.len > 0 && (R->edit.ptr[--R->edit.len] & 0xC0) == 0x80) {
        }
        edit_title();
        R->turn.redraw = 1;
        return true;
    default:
        return false;
    }
}

void on_key(uint32_t code, uint32_t state) {
    const bool ctrl = state & backend::MOD_CTRL;
    if (ctrl && code == backend::KEY_ZOOM_IN) return set_zoom(1);
    if (ctrl && code == backend::KEY_ZOOM_OUT) return set_zoom(-1);
    if (ctrl && code == backend::KEY_ZOOM_RESET) return set_zoom(0);
    if (edit_key(code)) return;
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
    if (state & backend::MOD_CTRL) {
        switch (unit) {
        case 'L' - 64: return start_editing();
        case 'T' - 64: return open_tab();
        case 'W' - 64: return close_tab();
        default: return;  // Ctrl with a digit, plus or minus: the key event decided
        }
    }
    if (R->turn.editing) {
        edit_char(unit);
        R->turn.redraw = 1;
    } else if (unit == ' ') {
        scroll_by(state & backend::MOD_SHIFT ? -PAGE_PX : PAGE_PX);
    }
}

void on_button(uint32_t b, int64_t x, int64_t y) {
    if (b == 4 || b == 5) {
        scroll_by(b == 4 ? -STEP_PX : STEP_PX);
        return;
    }
    if (b != 1) return;
    if (y < int64_t(R->head)) {
        if (inside(back_button(), x, y)) go(-1);
        else if (inside(fwd_button(), x, y)) go(1);
        else if (inside(address_field(), x, y)) start_editing();
        else
            for (uint64_t i = 0; i < R->tabs_n; i++)
                if (inside(tab_marker(TABS_MAX - R->tabs_n + i), x, y) && i != R->tab) {
                    R->tab = i;
                    R->turn.editing = 0;
                    const double keep = cur().scroll;
                    reload_tab();
                    scroll_to_css(keep);
                }
        return;
    }
    if (R->turn.editing) {
        R->turn.editing = 0;
        set_title();
        R->turn.redraw = 1;
    }
    if (!R->have_page) return;
    const double px = double(x) / ratio(), py = double(y - int64_t(R->head)) / ratio() + scroll_css();
    Buf link;
    mem::buf_init(link);
    mem::buf_append(link, cur().address.ptr, cur().address.len);
    if (page::page_hit_link(link, R->built.root, R->built.order, R->built.area_id, px, py)) {
        // A fragment of the page shown stays on it; the scroll position is kept.
        load_url(link.ptr, link.len, true);
    }
    mem::buf_free(link);
}

void apply_size() {
    R->turn.resize_at = 0;
    R->turn.relayout = 1;
    zoom_dpr_lesen(R->win);
    R->head = uint64_t(int64_t(double(KOPF_HOEHE) * view_scale.ui_scale + 0.5));
}

void relayout() {
    R->turn.relayout = 0;
    if (!R->have_page) return;
    cascade::set_viewport(css_w(), css_h());
    page::Built again;
    page::page_fluss_zwang(true);
    const double keep = cur().scroll;
    if (page::page_relayout(g_run, R->fonts, R->store, css_w(), css_h(), again)) {
        R->built = again;
        g_built_root = again;
    } else {
        build_page(cur().address);
    }
    area_new_page();
    scroll_to_css(keep);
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
        on_key(window::ev_a(w), window::ev_state(w));
        break;
    case backend::EV_CHAR:
        on_char(window::ev_a(w), window::ev_state(w));
        break;
    case backend::EV_BUTTON:
        on_button(window::ev_a(w), int64_t(window::ev_x(w)), int64_t(window::ev_y(w)));
        break;
    case backend::EV_THEME:
        R->turn.redraw = 1;
        break;
    default:
        break;
    }
    if (R->turn.relayout && R->turn.resize_at == 0) relayout();
}

// ---- Hooks for long work

void hook_pump() { backend::pumpe(R->win.surface, 0); }
uint64_t hook_waiting() { return backend::r_input_pending(R->win.surface) ? 1 : 0; }
// While a page builds, Ctrl+L and typing into the address field are served at once with a chrome
// frame, and an expose shows the back buffer; other events wait for the main loop.
void hook_serve() {
    Window& w = R->win;
    backend::EventRing& r = w.surface.ring;
    bool served = false;
    while (r.read_pos != r.write_pos) {
        const uint32_t k = r.kind[r.read_pos], a = r.a[r.read_pos], st = r.state[r.read_pos];
        const bool ctrl = st & backend::MOD_CTRL;
        if (k == backend::EV_EXPOSE) {
            (void)window::next_event(w);
            (void)window::present(w);
        } else if (k == backend::EV_CHAR && ctrl && a == 'L' - 64) {
            (void)window::next_event(w);
            R->turn.editing = 1;
            R->turn.edit_fresh = 1;
            R->edit.len = 0;
            mem::buf_append(R->edit, cur().address.ptr, cur().address.len);
            served = true;
        } else if (k == backend::EV_CHAR && !ctrl && R->turn.editing) {
            (void)window::next_event(w);
            edit_char(a);
            served = true;
        } else {
            break;
        }
    }
    if (served) {
        vorrang::vorrang_quittieren();
        chrome_frame();
    }
}
void net_breath(uint32_t) { vorrang::vorrang_atem_netz(atem::REASON_SOCKET); }
void input_note() { vorrang::vorrang_eingabe_melden(); }

// ---- The main loop

void update_turn() {
    const int64_t code = window::update_poll();
    const uint64_t now = clk::clock_now_us();
    if (updcheck::upd_step(R->upd, now, code) == 1 && !window::update_run(0)) updcheck::upd_launch_failed(R->upd);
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

void main_loop(uint64_t turn_budget) {
    TurnState& t = R->turn;
    for (uint64_t turns = 0; !t.quit; turns++) {
        if (turn_budget && turns >= turn_budget) break;
        update_turn();
        const uint64_t now = clk::clock_now_us();
        if (t.resize_at && now - t.resize_at >= RESIZE_SETTLE_US && !window::dragging(R->win)) {
            apply_size();
            relayout();
        }
        if (t.bench_frames) {
            bench_step();
            (void)window::wait_event(R->win, 0);
            while (window::next_event(R->win)) dispatch(R->win.ev_kind);
            continue;
        }
        // The glide advances on the frame grid.
        clk::sched_set_animating(R->sched, scroll::scroll_moving(g_scroll));
        if (scroll::scroll_moving(g_scroll) && clk::sched_due(R->sched)) scroll_advance(now);
        if (t.redraw) {
            t.redraw = 0;
            frame();
            continue;  // a frame ends the turn
        }
        // Fonts the page asked for that were not loaded yet.
        if (R->have_page && R->fonts && fallback::fallback_load_missing(*R->fonts)) {
            t.relayout = 1;
            relayout();
            continue;
        }
        int64_t wait = updcheck::upd_wait_ms(R->upd, now);
        wait = min_wait(wait, clk::sched_timeout_ms(R->sched));
        if (t.resize_at) wait = min_wait(wait, RESIZE_WAIT_MS);
        if (turn_budget) wait = 0;  // a counted run never sleeps
        (void)window::wait_event(R->win, wait);
        if (window::next_event(R->win)) dispatch(R->win.ev_kind);
    }
}

}  // namespace

// ---- Back/forward list and zoom

void bf_new(BackForwardList& l) {
    for (Buf& b : l.entries) mem::buf_init(b);
    l.n = l.pos = 0;
}
void bf_free(BackForwardList& l) {
    for (Buf& b : l.entries) mem::buf_free(b);
    l.n = l.pos = 0;
}
void bf_push(BackForwardList& l, const uint8_t* addr, uint64_t len) {
    if (l.n == BF_MAX) {
        Buf first = l.entries[0];
        for (uint64_t i = 0; i + 1 < BF_MAX; i++) l.entries[i] = l.entries[i + 1];
        l.entries[BF_MAX - 1] = first;
        l.n--;
    }
    l.entries[l.n].len = 0;
    mem::buf_append(l.entries[l.n], addr, len);
    l.pos = l.n++;
}
const Buf* bf_move(BackForwardList& l, int dir) {
    if (l.n == 0) return nullptr;
    if (dir < 0 && l.pos == 0) return nullptr;
    if (dir > 0 && l.pos + 1 >= l.n) return nullptr;
    l.pos = dir < 0 ? l.pos - 1 : l.pos + 1;
    return &l.entries[l.pos];
}
double zoom_factor(uint32_t level) { return level < ZOOM_LEVELS ? ZOOM_STUFEN[level] : 1.0; }

bool path_of(const char* page, Buf& out) {
    mem::buf_clear(out);
    const char* p = page;
    const bool url = starts_file(p);
    if (url) {
        p += 5;
        if (p[0] == '/' && p[1] == '/') {
            p += 2;
            static const char lh[] = "localhost";
            uint64_t k = 0;
            while (lh[k] && (p[k] | 0x20) == lh[k]) k++;
            if (!lh[k] && p[k] == '/') p += k;
            if (p[0] != '/') return false;  // another host: not a local file
        }
    }
    for (; *p; p++) {
        uint8_t c = uint8_t(*p);
        if (url && (c == '#' || c == '?')) break;  // the fragment and query are no part of the file
        if (url && c == '%') {
            auto hex = [](char h) {
                return h >= '0' && h <= '9' ? h - '0' : (h | 0x20) >= 'a' && (h | 0x20) <= 'f' ? (h | 0x20) - 'a' + 10 : -1;
            };
            const int a = p[1] ? hex(p[1]) : -1, b = a >= 0 && p[2] ? hex(p[2]) : -1;
            if (a >= 0 && b >= 0) {
                c = uint8_t(a * 16 + b);
                if (c == 0) return false;
                p += 2;
            }
        }
        mem::buf_push(out, c);
    }
    mem::buf_push(out, 0);
    return out.len > 1;
}

// ---- The run

int lauf(const ArgBlock& args) {
    static Run run;
    R = &run;
    run.start_us = clk::clock_now_us();
    Buf value;
    mem::buf_init(value);

    // The language from the locale variables, published before any page loads.
    (void)lang::lang_detect_posix();
    lang::lang_ready(true);
    lang::neu_rechnen();

    // The update check: periodic by default, first after 8 s; "a" off, "s" at once.
    updcheck::upd_neu(run.upd);
    bool periodic = true;
    uint64_t delay = updcheck::FIRST_DELAY_US;
    if (schalter(args, "--update=", 9, value)) {
        if (value.ptr[0] == 'a') periodic = false;
        else if (value.ptr[0] == 's') delay = 0;
    }
    updcheck::upd_init(run.upd, periodic, clk::clock_now_us(), delay);

    const char* page_arg = stellung(args, 1);
    const char* turns_arg = stellung(args, 3);
    const char* out_arg = stellung(args, 4);
    const bool batch = out_arg != nullptr;
    if (batch && (!stellung(args, 2) || !turns_arg)) {
        say("usage: tamrel [PAGE [TRUST TURNS OUT(.ppm|.png)]] [--groesse=WxH] [--text=FILE]\n");
        return EXIT_USAGE;
    }
    int64_t w = DEFAULT_W, h = DEFAULT_H;
    bool size_given = schalter(args, "--groesse=", 10, value);
    for (uint64_t i = 1; i < args.count && !size_given; i++) {
        const char* a = args.args[i];
        static const char name[] = "--groesse=";
        uint64_t k = 0;
        while (a && name[k] && a[k] == name[k]) k++;
        if (a && !name[k] && !a[k]) size_given = true;  // "--groesse=" without a value
    }
    if (size_given && !zerlege_bxh(reinterpret_cast<const char*>(value.ptr), value.len, w, h)) {
        say("tamrel: --groesse= takes WxH, two whole numbers above 0 (as 1280x800)\n");
        return EXIT_USAGE;
    }
    if (w > SIDE_MAX || h > SIDE_MAX) {
        say("tamrel: --groesse= allows at most 16384 pixels a side\n");
        return EXIT_USAGE;
    }
    // The image's place is tried before any work, so that a wrong path costs nothing.
    if (batch) {
        if (int64_t z = png::ppm_ziel_pruefen(out_arg); z != 0) {
            say_about(z == -sys::EISDIR_ ? "the image path is a directory" : "cannot write the image", out_arg);
            return EXIT_WRITE;
        }
        Buf path;
        mem::buf_init(path);
        if (!path_of(page_arg, path)) {
            say_about("not a local page", page_arg);
            return EXIT_PAGE;
        }
        const SeiteFehler f = seite_lesen(reinterpret_cast<const char*>(path.ptr), run.html, SEITE_MAX);
        if (f != SEITE_OK) {
            say_about(seite_fehler_text(f), reinterpret_cast<const char*>(path.ptr));
            return EXIT_PAGE;
        }
        mem::buf_free(path);
    }

    // The page driver's hooks, the link resolver and the slice budget.
    seiten_schalter_lesen(args);
    page::page_atem_setzen(vorrang::vorrang_atem);
    url::url_einsetzen();
    png::png_atem_setzen(vorrang::vorrang_atem);
    jpeg::jpeg_atem_setzen(vorrang::vorrang_atem);
    paint::atem_setzen(vorrang::vorrang_atem);
    images::img_haken_einsetzen();
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    if (schalter(args, "--vorrang=", 10, value)) vorrang::vorrang_an(value.len && value.ptr[0] == '0' ? 0 : 1);
    if (schalter(args, "--blockade-spur=", 16, value)) vorrang::blockade_spur_datei(value.ptr, value.len);
    ua_sheet(run.ua);

    // The parse run pages are built with.
    if (!driver::run_init(driver::run_new(g_run))) {
        say("tamrel: the parse run cannot be set up\n");
        return EXIT_PARSE_RUN;
    }
    run.store = static_cast<ImageStore*>(mem::heap_alloc(sizeof(ImageStore)));
    if (!run.store) {
        say("tamrel: no memory for the image store\n");
        return EXIT_IMAGES;
    }
    images::img_store_new(*run.store);
    if (gc::root_add(&g_built_root.root) != 0 || gc::root_add(&g_built_root.order) != 0 || gc::root_add(&g_slot.ops) != 0)
        return EXIT_MEMORY;
    op_slot_new(g_slot);
    scroll::scroll_new(g_scroll);

    // The window: X11 when a display is there and no batch runs; else (or when it cannot open)
    // the off-screen surface. "--fenster=0" asks for the off-screen surface.
    window::window_new(run.win);
    const bool want_x11 = !batch && !(schalter(args, "--fenster=", 10, value) && value.ptr[0] == '0');
    if (!window::open_window(run.win, want_x11, true)) {
        say("tamrel: no window can be opened\n");
        return EXIT_WINDOW;
    }
    if (!window::make(run.win, uint64_t(w), uint64_t(h) + (batch ? 0 : 0))) {
        // A window that cannot be made falls back to the off-screen surface.
        window::close_window(run.win);
        window::window_new(run.win);
        if (!window::open_window(run.win, false, true) || !window::make(run.win, uint64_t(w), uint64_t(h))) {
            say("tamrel: no window can be opened\n");
            return EXIT_WINDOW;
        }
    }
    if (schalter(args, "--theme=", 8, value))
        window::set_theme(run.win, value.ptr[0] == 'd' ? 2 : value.ptr[0] == 'h' ? 1 : 0);
    run.batch = batch;
    if (schalter(args, "--zoom=", 7, value)) {
        const int64_t z = zahl_von(reinterpret_cast<const char*>(value.ptr), value.len);
        if (z >= 50 && z <= 400) schalter_zoom = double(z) / 100.0;
    }
    zoom_dpr_lesen(run.win);
    run.head = batch ? 0 : uint64_t(int64_t(double(KOPF_HOEHE) * view_scale.ui_scale + 0.5));

    // Fonts: the fallback fonts before the system faces.
    const char* emoji = nullptr;
    Buf emoji_path;
    mem::buf_init(emoji_path);
    if (schalter(args, "--emoji-font=", 13, emoji_path)) {
        mem::buf_push(emoji_path, 0);
        emoji = reinterpret_cast<const char*>(emoji_path.ptr);
    }
    const bool sysfonts = !(schalter(args, "--sysfonts=", 11, value) && value.ptr[0] == '0');
    run.fonts = page_fonts(emoji, sysfonts);
    if (!run.fonts) say("tamrel: no system font found; text is not drawn\n");

    // Breath and input hooks.
    backend::input_note_set(input_note);
    vorrang::vorrang_wirt_setzen(hook_pump, hook_waiting);
    vorrang::vorrang_bedien_setzen(hook_serve);
    atem::atem_setzen(net_breath);
    (void)backend::signals_install();

    run.tabs_n = 1;
    run.tab = 0;
    mem::buf_init(run.tabs[0].address);
    bf_new(run.tabs[0].history);
    mem::buf_init(run.edit);

    clk::sched_new(run.sched);
    clk::sched_set_hz(run.sched, 60);
    clk::sched_start(run.sched);

    if (batch) {
        Buf path;
        mem::buf_init(path);
        (void)path_of(page_arg, path);
        page_address(page_arg, path, run.tabs[0].address);
        mem::buf_free(path);
        build_page(run.tabs[0].address);
        if (!run.have_page) say("tamrel: the page has nothing to show\n");
        bf_push(run.tabs[0].history, run.tabs[0].address.ptr, run.tabs[0].address.len);
        // The start-up link probe: the link at document point (x, y) of the first page is loaded.
        const char* kx = stellung(args, 6);
        const char* ky = stellung(args, 7);
        if (kx && ky) {
            const double x = double(zahl_von(kx, len_of(kx))), y = double(zahl_von(ky, len_of(ky)));
            Buf line, link;
            mem::buf_init(line);
            mem::buf_init(link);
            mem::buf_append(line, "KLICK ", 6);
            mem::buf_append(link, run.tabs[0].address.ptr, run.tabs[0].address.len);
            const bool hit = run.have_page &&
                             page::page_hit_link(link, run.built.root, run.built.order, run.built.area_id, x, y);
            if (hit) mem::buf_append(line, link.ptr, link.len);
            else mem::buf_push(line, '-');
            mem::buf_push(line, '\n');
            (void)mem::buf_flush(line, 1);
            if (hit) load_url(link.ptr, link.len, true);
            mem::buf_free(line);
            mem::buf_free(link);
        }
        painter::painter_new(&run.painter);
        if (!painter::painter_init(run.painter, w, h)) {
            say("tamrel: no memory for the page image\n");
            return EXIT_MEMORY;
        }
        (void)page::page_paint(run.built.root, run.fonts, run.painter, 0xFFFFFFFFu, double(w), double(h));
        vorrang::blockade_spur_schreiben();
        const Canvas& c = painter::painter_canvas(run.painter);
        // The page reaches the surface as it would reach a window.
        uint32_t* dst = window::pixels(run.win);
        if (dst) row_to_bgrx(c.pixels, dst, uint64_t(c.width * c.height));
        (void)window::present(run.win);
        if (!png::write_ppm(out_arg, c.pixels, c.width, c.height, c.width * 4)) {
            say("tamrel: cannot write the image\n");
            return EXIT_WRITE;
        }
        if (schalter(args, "--text=", 7, value)) {
            mem::buf_push(value, 0);
            if (!page_text_write(reinterpret_cast<const char*>(value.ptr), run.built.root)) {
                say("tamrel: cannot write the text\n");
                return EXIT_WRITE;
            }
        }
        Buf msg;
        mem::buf_init(msg);
        static const char pre[] = "tamrel: wrote ";
        mem::buf_append(msg, pre, sizeof pre - 1);
        for (const char* p = out_arg; *p; p++) mem::buf_push(msg, uint8_t(*p));
        mem::buf_append(msg, " (", 2);
        mem::buf_push_dec(msg, uint64_t(w));
        mem::buf_push(msg, 'x');
        mem::buf_push_dec(msg, uint64_t(h));
        static const char post[] = " pixels)\n";
        mem::buf_append(msg, post, sizeof post - 1);
        (void)mem::buf_flush(msg, 1);
        window::close_window(run.win);
        return EXIT_OK;
    }

    // The first page: the address given, else the new-tab page (nothing is contacted).
    set_title();
    (void)window::show_window(run.win);
    if (page_arg) {
        uint64_t n = 0;
        while (page_arg[n]) n++;
        load_url(reinterpret_cast<const uint8_t*>(page_arg), n, true);
    } else {
        load_url(nullptr, 0, false);
    }
    run.turn.bench_frames = schalter(args, "--rollbank=", 11, value)
                                ? uint64_t(zahl_von(reinterpret_cast<const char*>(value.ptr), value.len))
                                : 0;
    run.turn.bench_step = schalter(args, "--rollschritt=", 14, value)
                              ? uint64_t(zahl_von(reinterpret_cast<const char*>(value.ptr), value.len))
                              : 60;
    run.turn.bench_dir = 1;
    const uint64_t budget = turns_arg ? uint64_t(zahl_von(turns_arg, len_of(turns_arg))) : 0;
    main_loop(budget);

    if (schalter(args, "--zeit=", 7, value)) {
        Buf line;
        mem::buf_init(line);
        mem::buf_append(line, "ZT erstbild ", 12);
        mem::buf_push_dec(line, run.first_frame_us);
        mem::buf_append(line, "\nZT eingabe  ", 13);
        mem::buf_push_dec(line, vorrang::vorrang_taste_max_us());
        mem::buf_push(line, '\n');
        (void)mem::buf_flush(line, 1);
        mem::buf_free(line);
    }
    if (schalter(args, "--dump=", 7, value)) {
        mem::buf_push(value, 0);
        if (!window::save_ppm(run.win, reinterpret_cast<const char*>(value.ptr))) say("tamrel: cannot write the dump\n");
    }
    painter::painter_free(run.painter);
    window::close_window(run.win);
    return EXIT_OK;
}

}  // namespace tamrel_app
