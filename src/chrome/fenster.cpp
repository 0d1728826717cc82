#include "chrome/fenster.h"

#include "http/http.h"
#include "net/url.h"
#include "platform/sys.h"
#include "profile/intern.h"
#include "profile/store.h"
#include "chrome/feld.h"
#include "chrome/vorschlaege.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BGRX_AVX2 1
#endif

namespace tamrel_app {

MainMenu* main_menu = nullptr;
uint32_t menu_hover = 0;
void (*zeichne_befehle_haken)() = nullptr;
void (*zeichne_vorschlaege_haken)() = nullptr;

namespace {

ShellRefs* g_refs = nullptr;
DownloadList g_dl;

const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}
void add(Buf& b, const char* s) { mem::buf_append(b, s, len(s)); }

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// Pixel words with bytes 0 and 2 swapped and the top byte set to top: canvas pixels (bytes R, G,
// B, A) to 0x00RRGGBB words with top 0, and such words back to opaque canvas pixels with top 0xFF.
#ifdef BGRX_AVX2
__attribute__((target("avx2"))) int64_t swap_rb_avx2(uint8_t* __restrict out, const uint8_t* __restrict src,
                                                     int64_t n, uint32_t top) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128, 2, 1, 0,
                                           -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
    const __m256i t = _mm256_set1_epi32(int32_t(top));
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_or_si256(_mm256_shuffle_epi8(v, order), t));
    }
    return i;
}
#endif

void swap_rb_words(uint8_t* __restrict out, const uint8_t* __restrict src, int64_t n, uint32_t top) {
    int64_t i = 0;
#ifdef BGRX_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = swap_rb_avx2(out, src, n, top);
#endif
    for (; i < n; i++) {
        uint32_t v;
        __builtin_memcpy(&v, src + 4 * i, 4);
        v = (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu) | top;
        __builtin_memcpy(out + 4 * i, &v, 4);
    }
}

void swap_rb_row(uint32_t* out, const uint8_t* src, int64_t n) {
    swap_rb_words(reinterpret_cast<uint8_t*>(out), src, n, 0);
}

int64_t einheiten_w(const ShellRefs& r) { return int64_t(double(r.breite) / chrome::ui_skala() + 0.5); }
int64_t einheiten_h(const ShellRefs& r) { return int64_t(double(r.hoehe) / chrome::ui_skala() + 0.5); }

// The host part of an address text: after the first "://", up to the next slash.
void host_von(const uint8_t* s, uint64_t n, uint64_t& a, uint64_t& b) {
    a = 0;
    for (uint64_t i = 0; i + 2 < n; i++)
        if (s[i] == ':' && s[i + 1] == '/' && s[i + 2] == '/') {
            a = i + 3;
            break;
        }
    b = a;
    while (b < n && s[b] != '/') b++;
}

// The mark as drawn: a secure mark needs the main document's own verified connection; typed
// https text shows the not-secure mark. A mark stays a mark, so the field's text and its click
// positions keep the room the mark takes.
uint32_t mark_gezeigt(const ShellRefs& r) {
    if (r.sicher != 1) return r.sicher;
    if (r.feld == nullptr || r.reiter == nullptr) return 2;
    const TabSet& t = *r.reiter;
    uint64_t an = chrome::reiter_adr_n(t, t.aktiv);
    if (r.feld->len != an || !mem::mem_eq(r.feld->ptr, chrome::reiter_adr_p(t, t.aktiv), an)) return 2;
    return doc_sicher(r) ? 1 : 2;
}

}  // namespace

void refs_setzen(ShellRefs* r) { g_refs = r; }
ShellRefs* refs() { return g_refs; }

int64_t seite_y() {
    if (g_refs == nullptr) return chrome::ud(double(chrome::KOPF_H));
    return chrome::ud(double(chrome::oben_hoehe_p(g_refs->reiter) + chrome::KOPF_H));
}

int64_t seite_x() {
    if (g_refs == nullptr || g_refs->reiter == nullptr) return 0;
    return chrome::ud(double(chrome::seiten_breite(*g_refs->reiter)));
}

namespace {

// The w x h window of the canvas from (cx, cy) converted straight into the back buffer at (x, y),
// clipped to it; what lies outside the canvas takes the fill colour. Answers false without a back
// buffer.
bool bild_rein(Window& win, const Canvas& c, int64_t cx, int64_t cy, uint64_t w, uint64_t h, int64_t x, int64_t y,
               uint32_t fill) {
    uint32_t* back = window::pixels(win);
    if (back == nullptr) return false;
    const int64_t W = int64_t(window::width(win)), H = int64_t(window::height(win));
    fill &= 0xFFFFFF;
    int64_t i0 = x < 0 ? -x : 0, i1 = int64_t(w);
    if (x + i1 > W) i1 = W - x;
    // Of the columns i0..i1, those with a canvas pixel: a..b.
    int64_t a = i0, b = i0;
    if (c.ok && cx + i1 > 0 && cx + i0 < c.width) {
        a = cx + i0 < 0 ? -cx : i0;
        b = cx + i1 > c.width ? c.width - cx : i1;
    }
    for (uint64_t j = 0; j < h && i0 < i1; j++) {
        const int64_t ty = y + int64_t(j), sy = cy + int64_t(j);
        if (ty < 0 || ty >= H) continue;
        uint32_t* o = back + ty * W + x;
        const bool row_in = c.ok && sy >= 0 && sy < c.height;
        const int64_t ra = row_in ? a : i1, rb = row_in ? b : i1;
        for (int64_t i = i0; i < ra; i++) o[i] = fill;
        if (ra < rb) swap_rb_row(o + ra, c.pixels + (sy * c.width + cx + ra) * 4, rb - ra);
        for (int64_t i = rb; i < i1; i++) o[i] = fill;
    }
    return true;
}

// The back buffer's rows y .. y + rows (cut at its bottom) as a surface to paint on in the window's
// own B, G, R order, clipped to its first w columns. False, and nothing bound, without a back
// buffer or rows.
bool fenster_flaeche(Window& win, Canvas& c, int64_t y, int64_t rows, uint64_t w) {
    canvas::canvas_new(c);
    uint32_t* back = window::pixels(win);
    const int64_t W = int64_t(window::width(win)), H = int64_t(window::height(win));
    if (back == nullptr || y < 0 || y >= H || rows <= 0 || w == 0) return false;
    if (rows > H - y) rows = H - y;
    if (!canvas::canvas_attach(c, reinterpret_cast<uint8_t*>(back + y * W), W, rows)) return false;
    if (w < uint64_t(W) && !canvas::clip_push_rect(c, 0, 0, double(w), double(rows))) {
        canvas::canvas_detach(c);
        return false;
    }
    return true;
}

}  // namespace

bool r_image(Window& win, const uint32_t* px, uint64_t w, uint64_t h, int64_t x, int64_t y) {
    uint32_t* back = window::pixels(win);
    if (back == nullptr) return false;
    int64_t W = int64_t(window::width(win)), H = int64_t(window::height(win));
    for (uint64_t j = 0; j < h; j++) {
        int64_t ty = y + int64_t(j);
        if (ty < 0 || ty >= H) continue;
        int64_t i0 = x < 0 ? -x : 0, i1 = int64_t(w);
        if (x + i1 > W) i1 = W - x;
        if (i1 <= i0) continue;
        __builtin_memcpy(back + ty * W + x + i0, px + j * w + uint64_t(i0), uint64_t(i1 - i0) * 4);
    }
    return true;
}

void zeichne_leiste(double progress) {
    ShellRefs* r = g_refs;
    if (r == nullptr || r->win == nullptr || r->chrome == nullptr || r->farben == nullptr) return;
    stern_aus_adresse();
    sicher_setzen();
    chrome::zoom_pz_setzen(uint32_t(r->zoom * 100 + 0.5));
    chrome::ui_breite(r->breite);
    int64_t W = einheiten_w(*r);
    uint64_t rows = uint64_t(chrome::ud(double(chrome::KOPF_H)));
    // Painted straight into the back buffer below a top tab row: no canvas of its own to convert.
    Canvas kopf;
    if (fenster_flaeche(*r->win, kopf, chrome::ud(double(chrome::oben_hoehe_p(r->reiter))), int64_t(rows), r->breite)) {
        uint32_t mark = mark_gezeigt(*r);
        const uint8_t* ft = r->feld != nullptr ? r->feld->ptr : nullptr;
        uint64_t fn = r->feld != nullptr ? r->feld->len : 0;
        r->chrome->bgr = 1;
        chrome::chrome_draw(kopf, *r->chrome, *r->farben, r->font, W, nullptr, 0, r->fokus, r->status, r->status_n,
                            r->zurueck, r->vor, r->zone, r->status_fehler, mark, progress);
        chrome::chrome_draw_sel(kopf, *r->chrome, *r->farben, r->font, W, ft, fn, r->sel_a, r->sel_b, r->caret,
                                r->fokus && r->caret_an, mark, r->scroll);
        r->chrome->bgr = 0;
        canvas::canvas_detach(kopf);
    }
    zeichne_reiter();
    // A left column lies under the list that drops from the field: the list goes over it again.
    if (r->reiter != nullptr && r->reiter->lage == 1) vor_uebermalt();
    if (zeichne_befehle_haken != nullptr) zeichne_befehle_haken();
    if (zeichne_vorschlaege_haken != nullptr) zeichne_vorschlaege_haken();
    zeichne_menue();
    zeichne_tafel();
}

void zeichne_reiter() {
    ShellRefs* r = g_refs;
    if (r == nullptr || r->reiter == nullptr || r->win == nullptr || r->chrome == nullptr) return;
    const TabSet& t = *r->reiter;
    int64_t w, h;
    uint64_t pw;
    if (t.lage == 0) {
        w = einheiten_w(*r);
        h = chrome::reiter_zeile_h(t);
        pw = r->breite;
    } else {
        w = chrome::seiten_breite(t);
        h = einheiten_h(*r) - chrome::KOPF_H;
        if (h <= 0) return;
        int64_t p = chrome::ud(double(w));
        pw = uint64_t(p) < r->breite ? uint64_t(p) : r->breite;
    }
    chrome::ui_breite(pw);
    int64_t rows = chrome::ud(double(h)), y = t.lage == 0 ? 0 : chrome::ud(double(chrome::KOPF_H));
    if (pw == 0 || rows <= 0 || y >= int64_t(r->hoehe)) return;
    if (y + rows > int64_t(r->hoehe)) rows = int64_t(r->hoehe) - y;
    Canvas leiste;
    if (fenster_flaeche(*r->win, leiste, y, rows, pw)) {
        r->chrome->bgr = 1;
        chrome::reiter_draw(leiste, *r->chrome, t, *r->farben, r->font, w, h, r->reiter_zone);
        r->chrome->bgr = 0;
        canvas::canvas_detach(leiste);
    }
    chrome::ui_breite(r->breite);
}

void grund_von_seite(Canvas& c, double x, double y, double w, double h) {
    grund_ohne(c, x, y, w, h, 0, 0, 0, 0);
}

namespace {

// Page pixels (window words) as canvas pixels: red and blue swapped for a canvas of R, G, B bytes,
// or kept for one over the window's own words; opaque either way.
void seite_worte(uint8_t* out, const uint32_t* page, int64_t n, bool bgr) {
    if (!bgr) return swap_rb_words(out, reinterpret_cast<const uint8_t*>(page), n, 0xFF000000u);
    for (int64_t i = 0; i < n; i++) {
        const uint32_t v = page[i] | 0xFF000000u;
        __builtin_memcpy(out + 4 * i, &v, 4);
    }
}

// grund_ohne for a canvas in R, G, B order or (bgr) in the window's, within the canvas's clip.
void grund(Canvas& c, double x, double y, double w, double h, int64_t hx0, int64_t hy0, int64_t hx1, int64_t hy1,
           bool bgr) {
    ShellRefs* r = g_refs;
    if (r == nullptr || !c.ok || c.pixels == nullptr) return;
    int64_t px0 = seite_x(), py0 = seite_y();
    int64_t A = int64_t(r->breite) - px0, D = int64_t(r->hoehe) - py0;
    if (A < 16) A = 16;
    if (D < 16) D = 16;
    bool use = r->seite_px.ptr != nullptr && r->seite_px.len >= uint64_t(A) * uint64_t(D) * 4;
    const uint32_t* page = reinterpret_cast<const uint32_t*>(r->seite_px.ptr);
    int64_t r0 = chrome::ud(y), r1 = chrome::ud(y + h), c0 = chrome::ud(x), c1 = chrome::ud(x + w);
    int64_t kx0, ky0, kx1, ky1;
    canvas::clip_inner(c, kx0, ky0, kx1, ky1);
    if (r0 < ky0) r0 = ky0;
    if (c0 < kx0) c0 = kx0;
    if (r1 > ky1 - 1) r1 = ky1 - 1;
    if (c1 > kx1 - 1) c1 = kx1 - 1;
    const uint32_t pc = r->seitenfarbe & 0xFFFFFF;
    const uint32_t pc_px = (bgr ? pc : chrome::rb_tausch(pc)) | 0xFF000000u;
    // Columns [from, to) of a row: page pixels where the page area is, the page colour elsewhere.
    auto teil = [&](int64_t row, int64_t from, int64_t to) {
        if (from >= to) return;
        uint8_t* out = c.pixels + (row * c.width + from) * 4;
        const int64_t q = row - py0;
        int64_t a = to, b = to;
        if (use && q >= 0 && q < D) {
            a = from > px0 ? from : px0;
            b = to < px0 + A ? to : px0 + A;
            if (b < a) a = b = to;
        }
        if (from < a) canvas::fill_words(out, a - from, pc_px);
        out += (a - from) * 4;
        if (a < b) seite_worte(out, page + q * A + (a - px0), b - a, bgr);
        out += (b - a) * 4;
        if (b < to) canvas::fill_words(out, to - b, pc_px);
    };
    for (int64_t row = r0; row <= r1; row++) {
        if (row >= hy0 && row < hy1 && hx0 < hx1) {
            teil(row, c0, hx0 < c1 + 1 ? hx0 : c1 + 1);
            teil(row, hx1 > c0 ? hx1 : c0, c1 + 1);
        } else {
            teil(row, c0, c1 + 1);
        }
    }
}

}  // namespace

void grund_ohne(Canvas& c, double x, double y, double w, double h, int64_t hx0, int64_t hy0, int64_t hx1,
                int64_t hy1) {
    grund(c, x, y, w, h, hx0, hy0, hx1, hy1, false);
}

void kasten_raus(Canvas& c, Buf& px, Window& win, double x, double y, double w, double h, uint64_t ww,
                 uint64_t wh, uint32_t fill) {
    int64_t X = chrome::ud(x), Y = chrome::ud(y), W = chrome::ud(w), H = chrome::ud(h);
    if (X >= int64_t(ww) || Y >= int64_t(wh) || X < 0 || Y < 0) return;
    if (X + W > int64_t(ww)) W = int64_t(ww) - X;
    if (Y + H > int64_t(wh)) H = int64_t(wh) - Y;
    if (W <= 0 || H <= 0) return;
    (void)px;  // converted straight into the back buffer
    bild_rein(win, c, X, Y, uint64_t(W), uint64_t(H), X, Y, fill);
}

namespace {

// An overlay box: the page underneath, then the painting, both straight into the back buffer in
// its own B, G, R order, clipped to the box. The painting covers the whole pixels hx0..hx1 x
// hy0..hy1 (ends exclusive) with a plain fill, so the page need not go there.
template <typename Paint>
void overlay(ShellRefs& r, int64_t x, int64_t y, int64_t w, int64_t h, Paint paint, int64_t hx0 = 0,
             int64_t hy0 = 0, int64_t hx1 = 0, int64_t hy1 = 0) {
    if (w <= 0 || h <= 0 || r.win == nullptr || r.chrome == nullptr) return;
    int64_t X = chrome::ud(double(x)), Y = chrome::ud(double(y)), W = chrome::ud(double(w)), H = chrome::ud(double(h));
    if (X < 0 || Y < 0 || X >= int64_t(r.breite) || Y >= int64_t(r.hoehe)) return;
    if (X + W > int64_t(r.breite)) W = int64_t(r.breite) - X;
    if (Y + H > int64_t(r.hoehe)) H = int64_t(r.hoehe) - Y;
    if (W <= 0 || H <= 0) return;
    // The window's rows from the top, so the painting keeps its window coordinates.
    Canvas c;
    if (!fenster_flaeche(*r.win, c, 0, Y + H, uint64_t(X + W))) return;
    if (!canvas::clip_push_rect(c, double(X), double(Y), double(X + W), double(Y + H))) {
        canvas::canvas_detach(c);
        return;
    }
    int64_t cx0, cy0, cx1, cy1;
    canvas::clip_inner(c, cx0, cy0, cx1, cy1);
    grund(c, double(x), double(y), double(w), double(h), std::max(hx0, cx0), std::max(hy0, cy0), std::min(hx1, cx1),
          std::min(hy1, cy1), true);
    r.chrome->bgr = 1;
    paint(c);
    r.chrome->bgr = 0;
    canvas::canvas_detach(c);
}

}  // namespace

void zeichne_menue() {
    ShellRefs* r = g_refs;
    if (r == nullptr || main_menu == nullptr || !main_menu->offen || r->win == nullptr || r->chrome == nullptr) return;
    int64_t w = einheiten_w(*r), h = einheiten_h(*r), t = chrome::oben_hoehe_p(r->reiter);
    int64_t x, y, bw, bh;
    menue::menu_rect(w, h, t, x, y, bw, bh);
    // The menu's ground: the rounded fill inside its one-unit ring.
    const double s = chrome::ui_skala();
    int64_t hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;
    if (!r->chrome->ok || !uipaint::round_rect_core(double(x + 1) * s, double(y + 1) * s, double(bw - 2) * s,
                                                    double(bh - 2) * s, 9 * s, hx0, hy0, hx1, hy1))
        hx1 = hx0;
    overlay(
        *r, x, y, bw, bh,
        [&](Canvas& c) { menue::menue_draw(c, *r->chrome, *main_menu, *r->farben, r->font, w, h, t, menu_hover); }, hx0,
        hy0, hx1, hy1);
}

void zeichne_tafel() {
    ShellRefs* r = g_refs;
    if (r == nullptr || !chrome::tafel_an() || r->win == nullptr || r->chrome == nullptr) return;
    int64_t w = einheiten_w(*r), h = einheiten_h(*r), t = chrome::oben_hoehe_p(r->reiter);
    int64_t x, y, bw, bh;
    chrome::tafel_rect(r->font, w, h, t, x, y, bw, bh);
    overlay(*r, x, y, bw, bh, [&](Canvas& c) { chrome::tafel_draw(c, *r->chrome, *r->farben, r->font, x, y, bw, bh); });
}

uint64_t caret_schluessel(uint8_t focused, uint32_t second, double scroll) {
    ShellRefs* r = g_refs;
    if (focused || second != 0 || r == nullptr || r->caret_erlaubt == nullptr || *r->caret_erlaubt == 0 ||
        r->caret_slots == nullptr || !(r->caret_slots[4] >= 0.5))
        return 0;
    const double* s = r->caret_slots;
    int64_t vals[5] = {int64_t(s[0] * 4), int64_t(s[1] * 4), int64_t(s[2] * 4), int64_t(scroll),
                       int64_t(r->dpr * 100)};
    uint64_t h = 0x14650fb0739d0383ull;
    for (int64_t v : vals) h = (h ^ uint64_t(v)) * 0x100000001b3ull;
    return h == 0 ? 1 : h;
}

void caret_malen(Window& win, uint64_t width, uint64_t height, double scroll) {
    ShellRefs* r = g_refs;
    if (r == nullptr || r->caret_slots == nullptr) return;
    int64_t px0 = seite_x(), py0 = seite_y();
    int64_t A = int64_t(width) - px0, D = int64_t(height) - py0;
    if (A < 16) A = 16;
    if (D < 16) D = 16;
    double ratio = r->dpr > 0 ? r->dpr : 1.0;
    const double* s = r->caret_slots;
    double x = s[0] * ratio, y = s[1] * ratio - scroll, h = s[2] * ratio;
    if (x < 0 || y < 0 || h < 1) return;
    int64_t X = int64_t(x + 0.5), Y = int64_t(y + 0.5), H = int64_t(h + 0.5);
    if (X >= A || Y >= D) return;
    if (Y + H > D) H = D - Y;
    int64_t w = int64_t(ratio + 0.5);
    if (w < 1) w = 1;
    uint32_t colour = uint32_t(int64_t(s[3])) & 0xFFFFFF;
    (void)window::fill(win, colour, px0 + X, py0 + Y, w, H);
    (void)window::present(win);
}

void status_art(uint32_t err) {
    if (g_refs != nullptr) g_refs->status_fehler = err ? 1 : 0;
}

void balken(double progress) {
    if (g_refs == nullptr || g_refs->win == nullptr) return;
    zeichne_leiste(progress);
    (void)window::present(*g_refs->win);
}

void balken_stufe(uint64_t start_us, double progress) {
    uint64_t now = sys::now_us();
    if (now > start_us && now - start_us > 150000) balken(progress);
}

uint64_t blit_zahl() { return window::present_n(); }

// The field's address is the document's own verified connection: https, and the same host and
// port as parsed (an explicit :443 is the default port; the field's host may carry a port).
uint32_t doc_sicher(const ShellRefs& r) {
    const DocConn& d = r.doc;
    if (!d.tls_done || !d.cert_ok || d.mixed_blocked || d.error_page || d.host_n == 0 || r.feld == nullptr) return 0;
    Url u;
    if (!url::url_parse(r.feld->ptr, r.feld->len, u) || !url::ci_equal(u.scheme, u.scheme_len, reinterpret_cast<const uint8_t*>("https"), 5))
        return 0;
    if (u.host_len != d.host_n || u.port != d.port) return 0;
    for (uint64_t i = 0; i < d.host_n; i++)
        if (lower(u.host[i]) != lower(d.host[i])) return 0;
    return 1;
}

void doc_verbindung_merken(const HttpClient* client, uint32_t cert_ok, const uint8_t* host, uint64_t host_n, uint16_t port,
                           uint32_t mixed_blocked, uint32_t error_page) {
    if (g_refs == nullptr) return;
    DocConn& d = g_refs->doc;
    d.tls_minor = client != nullptr ? http::client_tls_minor(*client) : 0;
    d.tls_done = d.tls_minor == 2 || d.tls_minor == 3 ? 1 : 0;
    d.cert_ok = cert_ok ? 1 : 0;
    d.mixed_blocked = mixed_blocked ? 1 : 0;
    d.error_page = error_page ? 1 : 0;
    d.host_n = host_n <= sizeof d.host ? host_n : 0;
    if (d.host_n > 0) mem::mem_copy(d.host, host, d.host_n);
    d.port = port;
}

// ---- Panels

void zahl_anhaengen(Buf& b, uint64_t n) {
    uint8_t digits[20];
    int k = 0;
    do {
        digits[k++] = uint8_t('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) mem::buf_push(b, digits[--k]);
}

void groesse_anhaengen(Buf& b, uint64_t s) {
    if (s < 1048576) {
        zahl_anhaengen(b, (s + 1023) / 1024);
        add(b, " KB");
        return;
    }
    uint64_t t = s / 1048576 * 10 + (s % 1048576) * 10 / 1048576;  // tenths of a MiB, without overflow
    zahl_anhaengen(b, t / 10);
    mem::buf_push(b, ',');
    mem::buf_push(b, uint8_t('0' + t % 10));
    add(b, " MB");
}

void dl_merken(const uint8_t* name, uint64_t name_n, const uint8_t* path, uint64_t path_n, uint64_t size) {
    DownloadList& l = g_dl;
    if (name_n > sizeof l.namen) name_n = sizeof l.namen;
    if (l.zahl >= 6 || l.belegt + name_n > sizeof l.namen) {
        l.zahl = 0;
        l.belegt = 0;
    }
    mem::mem_copy(l.namen + l.belegt, name, name_n);
    l.anfang[l.zahl] = l.belegt;
    l.laenge[l.zahl] = name_n;
    l.groesse[l.zahl] = size;
    l.belegt += name_n;
    l.zahl++;
    uint64_t slash = path_n;
    for (uint64_t i = 0; i < path_n; i++)
        if (path[i] == '/') slash = i;
    if (slash == path_n) {
        l.ordner_n = 0;
    } else {
        l.ordner_n = slash + 1 < sizeof l.ordner ? slash + 1 : sizeof l.ordner;
        mem::mem_copy(l.ordner, path, l.ordner_n);
    }
    chrome::dl_zahl_setzen(uint32_t(l.zahl));
}

const DownloadList& downloads() { return g_dl; }

void tafel_dl(uint64_t x) {
    const DownloadList& l = g_dl;
    chrome::tafel_auf(chrome::PANEL_DL, x);
    chrome::tafel_zeile(B("Downloads"), 9, 1);
    Buf b;
    mem::buf_init(b);
    for (uint64_t k = l.zahl; k > 0; k--) {
        uint64_t i = k - 1;
        b.len = 0;
        mem::buf_append(b, l.namen + l.anfang[i], l.laenge[i]);
        add(b, " \xE2\x80\x94 ");
        groesse_anhaengen(b, l.groesse[i]);
        chrome::tafel_zeile(b.ptr, b.len, 1);
    }
    if (l.ordner_n > 0) {
        b.len = 0;
        add(b, "Ordner: ");
        mem::buf_append(b, l.ordner, l.ordner_n);
        chrome::tafel_zeile(b.ptr, b.len, 0);
    }
    mem::buf_free(b);
}

void tafel_info(const HttpClient*, uint64_t x) {
    ShellRefs* r = g_refs;
    if (r == nullptr) return;
    chrome::tafel_auf(chrome::PANEL_INFO, x);
    // The secure texts need the main document's own verified connection, and the field showing
    // that document's address; typed text, an error page or blocked mixed content never get them.
    uint32_t state = mark_gezeigt(*r);
    const char* head = state == 3   ? "Tamrel-Seite (im Programm gebaut)"
                       : state == 1 ? "Verbindung ist sicher"
                                    : "Verbindung ist nicht sicher";
    chrome::tafel_zeile(B(head), len(head), 1);
    if (r->feld != nullptr && r->feld->len > 0) {
        uint64_t a, b;
        host_von(r->feld->ptr, r->feld->len, a, b);
        if (b > a) chrome::tafel_zeile(r->feld->ptr + a, b - a, 1);
    }
    if (state == 1) {
        const char* enc = r->doc.tls_minor == 3   ? "Verschl\xC3\xBCsselt mit TLS 1.3"
                          : r->doc.tls_minor == 2 ? "Verschl\xC3\xBCsselt mit TLS 1.2"
                                                  : "Verschl\xC3\xBCsselt (HTTPS)";
        chrome::tafel_zeile(B(enc), len(enc), 0);
        const char* cert = "Zertifikat gepr\xC3\xBC" "ft (eigene Vertrauensliste)";
        chrome::tafel_zeile(B(cert), len(cert), 0);
    } else if (r->sicher == 2) {
        const char* warn = "Unverschl\xC3\xBCsselt (http) \xE2\x80\x93 Eingaben sind lesbar";
        chrome::tafel_zeile(B(warn), len(warn), 0);
    }
    Buf b;
    mem::buf_init(b);
    add(b, "Zoom: ");
    zahl_anhaengen(b, uint64_t(r->zoom * 100 + 0.5));
    add(b, " %");
    chrome::tafel_zeile(b.ptr, b.len, 0);
    mem::buf_free(b);
}

void tafel_karte(const TabSet& t, uint64_t i, uint64_t x) {
    if (i >= t.zahl) return;
    chrome::tafel_auf(chrome::PANEL_KARTE, x);
    if (t.titel_n[i] > 0) chrome::tafel_zeile(t.titel[i], t.titel_n[i], 1);
    if (t.adr_n[i] > 0) chrome::tafel_zeile(t.adr[i], t.adr_n[i], 0);
}

// ---- Bookmark star

bool ist_intern_adresse(const uint8_t* s, uint64_t n) { return intern::ist_intern(s, n) != intern::KEIN; }

namespace {

uint64_t lesez_finden(const RecordStore& s, const uint8_t* text, uint64_t n) {
    uint8_t id[store::ID_LEN];
    store::record_id_from_url(text, n, id);
    for (uint64_t i = 0; i < s.count; i++)
        if (store::id_gleich(store::record_id(s, i), id)) return i;
    return store::NONE;
}

}  // namespace

void stern_aus_adresse() {
    ShellRefs* r = g_refs;
    if (r == nullptr) return;
    uint32_t state = 0;
    if (r->feld != nullptr && r->feld->len > 0 && bookmark_store != nullptr &&
        !ist_intern_adresse(r->feld->ptr, r->feld->len))
        state = lesez_finden(*bookmark_store, r->feld->ptr, r->feld->len) != store::NONE ? 2 : 1;
    chrome::stern_setzen(state);
}

uint32_t stern_umschalten(const ProfilePaths& p) {
    ShellRefs* r = g_refs;
    if (r == nullptr || bookmark_store == nullptr || r->feld == nullptr || r->feld->len == 0) return 0;
    const uint8_t* text = r->feld->ptr;
    uint64_t n = r->feld->len;
    uint64_t i = lesez_finden(*bookmark_store, text, n);
    int64_t now = jetzt_sekunden();
    uint64_t t = now > 0 ? uint64_t(now) : 0;
    uint8_t changed;
    // The record as it was, to put back when the change does not reach the disk.
    uint8_t alt_titel[store::TITLE_SLOT];
    uint64_t alt_n = 0;
    const bool hatte = i != store::NONE;
    if (hatte) {
        alt_n = store::record_titlen(*bookmark_store, i);
        if (alt_n > store::TITLE_SLOT) alt_n = store::TITLE_SLOT;
        mem::mem_copy(alt_titel, store::record_title(*bookmark_store, i), alt_n);
        changed = store::record_delete(*bookmark_store, i, t);
    } else {
        const uint8_t* title = text;
        uint64_t tn = n;
        const TabSet* ts = r->reiter;
        if (ts != nullptr && ts->aktiv < ts->zahl && ts->titel_n[ts->aktiv] > 0) {
            title = ts->titel[ts->aktiv];
            tn = ts->titel_n[ts->aktiv];
        }
        changed = store::record_set(*bookmark_store, text, n, title, tn, t + 1);
    }
    if (changed == 1) {
        bookmark_changed = 1;
        if (account_save(p) & SAVE_LESEZ_FEHLT) {
            // Not on disk: the change is taken back, so that the star does not claim what a restart
            // would not show.
            if (hatte) {
                (void)store::record_set(*bookmark_store, text, n, alt_titel, alt_n, t + 1);
            } else if (const uint64_t j = lesez_finden(*bookmark_store, text, n); j != store::NONE) {
                (void)store::record_delete(*bookmark_store, j, t + 1);
            }
            bookmark_changed = 0;
            changed = 2;
        }
    }
    stern_aus_adresse();
    return changed;
}

}  // namespace tamrel_app
