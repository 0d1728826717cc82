/*
 * Paints the toolbar, the address field, the tabs and the window buttons, and holds the shape,
 * icon and text helpers they share. Positions come in UI units and the helpers scale them to
 * device pixels with ui_skala(). A Chrome goes through chrome_new, chrome_init and chrome_free,
 * and its ok flag makes the toolbar and tab painting return early outside that span. chrome_draw,
 * chrome_draw_sel and reiter_draw put their colours into the canvas's channel order once through
 * farben_fuer, and the helpers paint what they are handed. Text is measured with a separate
 * painter that the whole file shares, so widths can be had without a Chrome.
 */
#include <algorithm>

#include "foundation/mem.h"
#include "graphics/matrix.h"
#include "svg/sym.h"
#include "chrome/chrome.h"

namespace chrome {
namespace {

// Shared by all measuring and given a new font on each use, with no lock, so measuring has to stay
// on one thread.
UiPainter g_mess;
bool g_mess_da = false;

// Both forms are 3 bytes long, and the code below relies on that by passing 3 for either.
const uint8_t ELL[] = {0xE2, 0x80, 0xA6};
const uint8_t DREI_PUNKTE[] = {'.', '.', '.'};

const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

double maxd(double a, double b) { return a > b ? a : b; }

}  // namespace

// The painter is created on first use; if that fails the flag stays false and the next call tries
// again. The returned reference keeps the font only until the next call, so don't hold it across a
// measurement with another font.
UiPainter& mess_maler(const FontSet* font) {
    if (!g_mess_da) {
        uipaint::painter_new(g_mess);
        if (uipaint::painter_init(g_mess, nullptr, 1, 1)) g_mess_da = true;
    }
    uipaint::painter_set_font(g_mess, font);
    return g_mess;
}

// Per-icon factor that symbol_d multiplies into the size; an id without a case is drawn at its
// plain size.
double sym_ausgleich(uint64_t id) {
    switch (id) {
        case 0: return 1.22;
        case 1: return 1.05;
        case 2: return 1.13;
        case 4: return 0.96;
        case 6: return 1.01;
        case 7: return 1.24;
        case 8: return 0.87;
        case 9: return 1.17;
        case 10: return 1.35;
        case 12: return 1.06;
        default: return 1.0;
    }
}

// Leaves ok at 0, so a Chrome that was never initialised draws no toolbar, tabs or text.
void chrome_new(Chrome& c) {
    uipaint::painter_new(c.painter);
    path::pfad_neu(c.path);
    c.width = 0;
    c.height = 0;
    c.ok = 0;
    c.bgr = 0;
}

uint32_t chrome_init(Chrome& c, uint64_t width, uint64_t height) {
    // The painter gets at least 60 rows even for a lower chrome, while c.height below keeps the
    // height asked for, which is what symbol_d clips to.
    if (!uipaint::painter_init(c.painter, nullptr, width, height < 60 ? 60 : height)) return 0;
    path::pfad_leere(c.path);
    c.width = width;
    c.height = height;
    (void)sym::sym_init();  // without icons the chrome draws none
    c.ok = 1;
    return 1;
}

void chrome_free(Chrome& c) {
    uipaint::painter_free(c.painter);
    path::pfad_frei(c.path);
    c.ok = 0;
}

// Returns either col itself or the caller's tmp, so both must outlive the reference. The caller's
// set is never changed.
const ColorSet& farben_fuer(const Chrome& c, const ColorSet& col, ColorSet& tmp) {
    if (!c.bgr) return col;
    tmp = col;
    // A colour added to ColorSet has to be added here too, or it keeps the wrong channel order
    // when bgr is set.
    for (uint32_t* f : {&tmp.page, &tmp.bar, &tmp.raised, &tmp.hover, &tmp.feld, &tmp.sep, &tmp.fg, &tmp.fg_dim,
                        &tmp.auf_akzent, &tmp.akzent, &tmp.auswahl, &tmp.err})
        *f = rb_tausch(*f);
    return tmp;
}

// Rounds the edges, not the size, so two rectangles that share an edge in units also share it in
// pixels, with no gap or overlap.
void fr(Canvas& cv, uint32_t colour, double x0, double y0, double x1, double y1) {
    double s = ui_skala();
    int64_t X0 = ux(x0), X1 = ux(x1), Y0 = rund_ab(y0 * s), Y1 = rund_ab(y1 * s);
    // A thin line must not vanish at small scales: if both edges round to 20, the right one
    // becomes 21. A rectangle that is empty in units is not widened.
    if (x1 > x0 && X1 <= X0) X1 = X0 + 1;
    if (y1 > y0 && Y1 <= Y0) Y1 = Y0 + 1;
    canvas::canvas_fill_rect(cv, double(X0), double(Y0), double(X1), double(Y1), deck(colour));
}

// Unlike fr, this passes on fractional pixel positions without rounding them.
void rund(Canvas& cv, Chrome& c, uint32_t colour, double x, double y, double w, double h, double r) {
    double s = ui_skala();
    maler(c.painter, &cv);
    uipaint::round_rect(c.painter, colour, x * s, y * s, w * s, h * s, r * s);
}

void rund_rahmen(Canvas& cv, Chrome& c, uint32_t ring, uint32_t fill, double x, double y, double w, double h,
                 double r, double b) {
    double s = ui_skala();
    maler(c.painter, &cv);
    // The fill is inset by b on each side and its radius shrinks by b, so it follows the ring's
    // inner curve: 112 wide with b 1 fills 110.
    uipaint::round_rect(c.painter, fill, (x + b) * s, (y + b) * s, (w - 2 * b) * s, (h - 2 * b) * s,
                        (r - b) * s);
    uipaint::round_ring(c.painter, ring, x * s, y * s, w * s, h * s, r * s, b * s);
}

// Works in device pixels; symbol is the version for UI units. It returns 0 only if the icons are
// not ready or the id is unknown, and 1 even when nothing gets painted, for instance because the
// icon lies outside the chrome.
uint32_t symbol_d(Canvas& cv, Chrome& c, uint64_t id, uint32_t colour, bool mirror, double cx, double cy,
                  double size) {
    if (!sym::sym_bereit() || id >= sym::ICONS) return 0;
    double k = sym_ausgleich(id) * size / 21.0;
    double hs = mirror ? -k : k;
    // Maps the icon's point (12, 12) to (cx, cy). With mirror, hs is negative and x flips around
    // that same point, so the icon turns without moving.
    Matrix m{hs, 0.0, 0.0, k, cx - 12.0 * hs, cy - 12.0 * k};
    double x0, y0, x1, y1;
    if (!sym::sym_grenzen(id, m, x0, y0, x1, y1)) return 1;
    // Shifts the icon so that its top left corner lands on a whole pixel, which keeps its edges
    // crisp. The bounds have to be taken again afterwards, since the clip box is built from them.
    m.e += double(rund_ab(x0)) - x0;
    m.f += double(rund_ab(y0)) - y0;
    if (!sym::sym_grenzen(id, m, x0, y0, x1, y1)) return 1;
    // One pixel of margin around the icon, then cut to the chrome, so only the visible part is
    // rasterised.
    double bx0 = klemm(raster::ffloor(x0 - 1), 0, double(c.width));
    double by0 = klemm(raster::ffloor(y0 - 1), 0, double(c.height));
    double bx1 = klemm(raster::fceil(x1 + 1), 0, double(c.width));
    double by1 = klemm(raster::fceil(y1 + 1), 0, double(c.height));
    // Written as a negated less-than so that a NaN bound also ends here.
    if (!(bx0 < bx1) || !(by0 < by1)) return 1;
    Raster& r = c.painter.raster;
    // The raster's origin is the box corner, and fill_raster below must be given the same corner
    // or the icon shifts.
    if (!raster::raster_begin(r, int64_t(bx1 - bx0), int64_t(by1 - by0), bx0, by0)) return 1;
    sym::sym_an_raster(id, r, m);
    maler(c.painter, &cv);
    uipaint::fill_raster(c.painter, colour, int64_t(bx0), int64_t(by0));
    return 1;
}

void symbol(Canvas& cv, Chrome& c, uint64_t id, uint32_t colour, bool mirror, double cx, double cy, double size) {
    double s = ui_skala();
    (void)symbol_d(cv, c, id, colour, mirror, cx * s, cy * s, size * s);
}

// With nothing to draw this returns 0, while text_gekuerzt returns x in that case.
double text(Canvas& cv, Chrome& c, const FontSet* font, uint32_t colour, const uint8_t* t, uint64_t n, double x,
            double baseline, double size) {
    if (!c.ok || n == 0) return 0;
    double s = ui_skala();
    maler_txt(c.painter, &cv, font);
    return uipaint::run_draw(c.painter, uipaint::run_new(size * s), colour, t, n, x * s, baseline * s) / s;
}

// Measures at the device size and divides back, so the width agrees with what text draws at the
// current scale.
double text_breite(const FontSet* font, const uint8_t* t, uint64_t n, double size) {
    double s = ui_skala();
    return uipaint::run_width(mess_maler(font), uipaint::run_new(size * s), t, n) / s;
}

// The result counts bytes of t, not characters.
uint64_t passt_bis(const FontSet* font, const uint8_t* t, uint64_t n, double size, double width) {
    double s = ui_skala();
    return uipaint::run_fits_upto(mess_maler(font), uipaint::run_new(size * s), t, n, width * s);
}

const uint8_t* ell_waehlen(const FontSet* font, double size, uint64_t& n, double& width) {
    width = text_breite(font, ELL, 3, size);
    n = 3;
    // A width of half a unit or less is taken to mean that the font cannot show the single
    // character; three dots stand in for it.
    if (width > 0.5) return ELL;
    width = text_breite(font, DREI_PUNKTE, 3, size);
    return DREI_PUNKTE;
}

// Returns the x where the drawing ended, so a caller can place the next piece behind it. Measuring
// runs on the shared painter and drawing on c.painter.
double text_gekuerzt(Canvas& cv, Chrome& c, const FontSet* font, uint32_t colour, const uint8_t* t, uint64_t n,
                     double x, double baseline, double size, double room) {
    if (!c.ok || n == 0 || room <= 0) return x;
    // Each piece is measured once, in device pixels, and drawn with that width.
    const double s = ui_skala();
    UiPainter& m = mess_maler(font);
    const UiRun run = uipaint::run_new(size * s);
    maler_txt(c.painter, &cv, font);
    auto zeichne = [&](const uint8_t* p, uint64_t k, double at, double w) {
        return uipaint::run_draw_w(c.painter, run, colour, p, k, at * s, baseline * s, w) / s;
    };
    // The walk is kept, so the shorter fit and the drawing need the font's measures no more.
    auto zeichne_walk = [&](uint64_t k, double w, const uipaint::UiWalk& wk) {
        return uipaint::run_draw_walk(c.painter, run, colour, t, k, x * s, baseline * s, w, wk) / s;
    };
    uipaint::UiWalk wk;
    double w;
    if (uipaint::run_fits_walk(m, run, t, n, room * s, w, wk) == n) return zeichne_walk(n, w, wk);
    const uint8_t* ell = ELL;
    double ew = uipaint::run_width(m, run, ELL, 3);
    if (!(ew / s > 0.5)) {
        ell = DREI_PUNKTE;
        ew = uipaint::run_width(m, run, DREI_PUNKTE, 3);
    }
    const double e = ew / s;
    // Not even the ellipsis fits beside text, so it is drawn alone and may run past room.
    if (room - e <= 0) return zeichne(ell, 3, x, ew);
    uint64_t k;
    // With room 100 and an ellipsis of 10, the text gets 90. Both calls replace w with the width
    // of the k bytes kept, and only if the stored walk cannot answer is the text measured again.
    if (!uipaint::walk_fits(wk, n, (room - e) * s, k, w)) k = uipaint::run_fits_width(m, run, t, n, (room - e) * s, w);
    double end = k > 0 ? zeichne_walk(k, w, wk) : x;
    return zeichne(ell, 3, end, ew);
}

// Writes the first line of t into out, shortened to room if needed: first by cutting the middle of
// a path, then by cutting the end. The caller initialises and frees out, and its old content is
// dropped.
void status_zeile(const FontSet* font, const uint8_t* t, uint64_t n, double size, double room, Buf& out) {
    out.len = 0;
    uint64_t e = 0;
    while (e < n && t[e] != '\n') e++;
    if (e == 0 || text_breite(font, t, e, size) <= room) {
        mem::buf_append(out, t, e);
        return;
    }
    uint64_t ell_n = 0;
    double ell_w = 0;
    const uint8_t* ell = ell_waehlen(font, size, ell_n, ell_w);
    // The path: from the first "/" that begins a word to the last "/" before the line's end. Its
    // middle goes first, half of what stays from each side.
    uint64_t p0 = e;
    // The p0 == e condition stops at the first hit, and p0 still equal to e afterwards means there
    // is no path.
    for (uint64_t i = 0; i < e && p0 == e; i++)
        if (t[i] == '/' && (i == 0 || t[i - 1] == ' ')) p0 = i;
    uint64_t p1 = p0;
    for (uint64_t i = p0; i < e; i++)
        if (t[i] == '/') p1 = i;
    // Builds the line with m bytes kept between the first and last slash, the odd one going to the
    // front. For "/aaaa/bbbb/c.txt", p0 is 0 and p1 is 10; m 4 keeps 2 on each side and gives
    // "/aa", the ellipsis, "bb/c.txt".
    auto bauen = [&](uint64_t m) {
        const uint64_t a = p0 + 1, span = p1 - a;
        uint64_t head = (m + 1) / 2, tail = m / 2;
        if (head > span) head = span;
        if (tail > span - head) tail = span - head;
        // The adjustments that follow only move h back and k forward, so a split character is
        // dropped and never more than m bytes are kept.
        uint64_t h = a + head, k = p1 - tail;
        while (h > a && (t[h] & 0xC0) == 0x80) h--;  // whole characters on both sides
        while (k < p1 && (t[k] & 0xC0) == 0x80) k++;
        out.len = 0;
        mem::buf_append(out, t, h);
        mem::buf_append(out, ell, ell_n);
        mem::buf_append(out, t + k, e - k);
    };
    // Needs at least one byte between the slashes; this also keeps the subtraction for hi from
    // wrapping below zero.
    if (p0 < e && p1 > p0 + 1) {
        // The widest line that fits: more kept bytes never make it narrower.
        uint64_t lo = 0, hi = p1 - (p0 + 1) - 1;
        // The shortest form is tried first because the search relies on lo being a length that
        // fits.
        bauen(0);
        if (text_breite(font, out.ptr, out.len, size) <= room) {
            while (lo < hi) {
                // Rounds up so that lo = mid makes progress: with lo 3 and hi 4, mid is 4, where
                // rounding down would give 3 forever.
                const uint64_t mid = lo + (hi - lo + 1) / 2;
                bauen(mid);
                if (text_breite(font, out.ptr, out.len, size) <= room) lo = mid;
                else hi = mid - 1;
            }
            // The last probe may have been one that was too wide, so the winner is built again.
            bauen(lo);
            return;
        }
    }
    // No path, or even its shortest form is too wide: the line's end gives way.
    const uint64_t k = room > ell_w ? passt_bis(font, t, e, size, room - ell_w) : 0;
    // out may still hold the shortest path form tried above.
    out.len = 0;
    mem::buf_append(out, t, k);
    mem::buf_append(out, ell, ell_n);
}

// Paints from back to front: ground, buttons, field, status, then the controls on the right. h is
// the zone under the pointer, compared with the Z_ constants.
void chrome_draw(Canvas& cv, Chrome& c, const ColorSet& farben, const FontSet* font, int64_t W, const uint8_t* feld,
                 uint64_t feld_n, uint32_t focused, const uint8_t* status, uint64_t status_n, uint32_t back,
                 uint32_t fwd, uint32_t h, uint32_t status_err, uint32_t mark, double progress) {
    if (!c.ok) return;
    ColorSet tmp;
    const ColorSet& col = farben_fuer(c, farben, tmp);
    fr(cv, col.bar, 0, 0, double(W), 40);
    fr(cv, col.sep, 0, 39, double(W), 40);
    for (uint64_t i = 0; i < 3; i++) {
        double x = double(btn_x(i));
        // Button 0 goes back, 1 forward, 2 reloads. Reload is always on; a disabled arrow is
        // dimmed and gets no hover ground. The zone ids must follow one another from Z_ZURUECK for
        // the sum below to work.
        bool on = i == 2 || (i == 0 ? back != 0 : fwd != 0);
        if (h == Z_ZURUECK + i && on) rund(cv, c, col.hover, x, 4, 32, 32, R_BTN);
        symbol(cv, c, i == 2 ? sym::NEU_LADEN : sym::PFEIL, on ? col.fg : col.fg_dim, i == 0, x + 16, 20, SYM_PX);
    }
    double fw = double(feld_w(W));
    if (focused)
        rund_rahmen(cv, c, col.akzent, col.feld, 118, 6, fw, 28, R_FELD, RAHMEN);
    else
        rund(cv, c, col.feld, 118, 6, fw, 28, R_FELD);
    double room = fw - 24;  // the address itself is painted by chrome_draw_sel
    (void)feld;
    (void)feld_n;
    if (status_n > 0) {
        Buf line;
        mem::buf_init(line);
        // The status takes at most half the field and is aligned right, so its width is measured
        // again after shortening.
        status_zeile(font, status, status_n, TEXT_PX, fw / 2, line);
        double w = text_breite(font, line.ptr, line.len, TEXT_PX);
        text(cv, c, font, status_err ? col.err : col.fg, line.ptr, line.len, 118 + fw - 12 - w - feld_rechts_weg(W),
             25, TEXT_PX);
        // The line's bytes are used by the drawing above, so the buffer is released only here.
        mem::buf_free(line);
        room = maxd(0, fw - 24 - w - 12);
    }
    // 0 draws no mark, 2 a warning, 3 an info sign, and any other value the lock.
    if (mark != 0) {
        if (mark == 2)
            symbol(cv, c, sym::WARNUNG, col.err, false, 133, 20, SCHLOSS_PX);
        else if (mark == 3)
            symbol(cv, c, sym::INFO, col.fg_dim, false, 133, 20, SCHLOSS_PX);
        else
            symbol(cv, c, sym::SCHLOSS, col.fg, false, 133, 20, SCHLOSS_PX);
        room = maxd(0, room - 20);
    }
    (void)room;
    int64_t m = menue_x(W);
    // A position of 0 or less means the control is left out; the star, zoom, download and update
    // controls below follow the same rule.
    if (m > 0) {
        if (h == Z_MENUE) rund(cv, c, col.hover, double(m), 4, 32, 32, R_BTN);
        symbol(cv, c, sym::PUNKTE, col.fg, false, double(m) + 16, 20, SYM_PX);
    }
    int64_t sx = stern_x(W);
    if (sx > 0) {
        if (h == Z_STERN) rund(cv, c, col.hover, double(sx), 8, 28, 24, R_BTN);
        bool full = stern_art() == 2;
        symbol(cv, c, full ? sym::STERN_VOLL : sym::STERN, full ? col.akzent : col.fg_dim, false, double(sx) + 14, 20,
               16);
    }
    int64_t zx = zoom_x(W);
    if (zx > 0) {
        rund(cv, c, h == Z_ZOOM ? col.hover : col.raised, double(zx), 10, 54, 20, 9);
        uint8_t label[8];
        uint64_t n = 0;
        uint32_t z = zoom_pz();
        // Leading zeros are left out: 90 gives "90 %", 125 gives "125 %". That is at most 5 of the
        // 8 bytes, with no terminator, since n carries the length.
        if (z >= 100) label[n++] = uint8_t('0' + z / 100 % 10);
        if (z >= 10) label[n++] = uint8_t('0' + z / 10 % 10);
        label[n++] = uint8_t('0' + z % 10);
        label[n++] = ' ';
        label[n++] = '%';
        double lw = text_breite(font, label, n, 12);
        text(cv, c, font, col.fg, label, n, double(zx) + (54 - lw) / 2, 24, 12);
    }
    int64_t dx = dl_x(W);
    if (dx > 0) {
        if (h == Z_DL) rund(cv, c, col.hover, double(dx), 4, 32, 32, R_BTN);
        symbol(cv, c, sym::LADEN, col.fg, false, double(dx) + 16, 20, SYM_PX);
    }
    int64_t px = upd_x(W);
    if (px > 0) {
        // Kind 2 is an update in progress: muted colours and no hover frame. Kind 3 offers the
        // restart, any other the update.
        uint32_t art = upd_pill_art();
        uint32_t ground = art == 2 ? col.raised : col.akzent, ink = art == 2 ? col.fg : col.auf_akzent;
        if (h == Z_PILLE && art != 2)
            rund_rahmen(cv, c, col.fg, ground, double(px), 6, 112, 28, R_FELD, RAHMEN);
        else
            rund(cv, c, ground, double(px), 6, 112, 28, R_FELD);
        const char* label = art == 2 ? "Aktualisiere..." : (art == 3 ? "Neu starten" : "Aktualisieren");
        // The label may take 100 of the pill's 112 units, so at least 6 stay free on each side
        // when it is centred.
        uint64_t k = passt_bis(font, B(label), len(label), TEXT_PX, 100);
        double lw = text_breite(font, B(label), k, TEXT_PX);
        text(cv, c, font, ink, B(label), k, double(px) + (112 - lw) / 2, 25, TEXT_PX);
    }
    // A negative progress means no bar. It comes last because it covers the separator line; 0.25
    // at width 800 paints 200 units.
    if (progress >= 0) {
        double p = klemm(progress, 0, 1);
        fr(cv, col.akzent, 0, 38, double(W) * p, 40);
    }
}

// Must run after chrome_draw, whose field ground would otherwise cover the text. Selection, text
// and caret are painted in that order, so the text stays readable on the selection.
void chrome_draw_sel(Canvas& cv, Chrome& c, const ColorSet& farben, const FontSet* font, int64_t W, const uint8_t* t,
                     uint64_t n, uint64_t sel_a, uint64_t sel_b, uint64_t caret, uint32_t caret_shown,
                     uint32_t mark, double scroll) {
    if (!c.ok) return;
    ColorSet tmp;
    const ColorSet& col = farben_fuer(c, farben, tmp);
    // x0 is where byte 0 of the text would lie, left of the field's text area by the scrolled
    // distance.
    double tx = double(feld_text_x_s(W, mark)), x0 = tx - scroll;
    double room = feld_text_breite_s(W, mark);
    if (sel_a > n) sel_a = n;
    if (sel_b > n) sel_b = n;
    if (caret > n) caret = n;
    // The ends must come in order; an equal or reversed pair paints no selection.
    if (sel_a < sel_b) {
        // Both ends are held inside the visible area: with tx 140, scroll 50 and 20 units of text
        // before the selection, 110 becomes 140.
        double xa = klemm(x0 + text_breite(font, t, sel_a, TEXT_PX), tx, tx + room);
        double xb = klemm(x0 + text_breite(font, t, sel_b, TEXT_PX), tx, tx + room);
        if (xa < xb) fr(cv, col.auswahl, xa, 10, xb, 30);
    }
    if (n > 0) {
        // The text starts scroll units to the left of the area, so that much more of it is needed
        // to reach the right edge.
        uint64_t k = passt_bis(font, t, n, TEXT_PX, room + scroll);
        text(cv, c, font, col.fg, t, k, x0, 25, TEXT_PX);
    }
    if (caret_shown) {
        double xc = x0 + text_breite(font, t, caret, TEXT_PX);
        // The caret may sit one unit left of the area; further out it is not drawn.
        if (tx - 1 <= xc && xc <= tx + room) {
            double xi = double(int64_t(xc + 0.5));
            fr(cv, col.fg, xi, 10, xi + 1, 30);
        }
    }
}

// Scales a 32 by 32 picture of 4 bytes per pixel to 16 units by averaging the source pixels under
// each target pixel.
void fav_malen(Canvas& cv, const TabSet& t, uint64_t i, double x, double y, uint32_t bgr) {
    if (i >= TABS) return;
    double s = ui_skala();
    int64_t n = int64_t(16 * s + 0.5), X = int64_t(x * s + 0.5), Y = int64_t(y * s + 0.5);
    if (n <= 0) return;
    const uint8_t* f = t.fav[i];
    for (int64_t v = 0; v < n; v++) {
        // At 16 pixels, row 3 averages source rows 6 and 7. When enlarging, the range can be
        // empty, as for row 0 at 48 pixels, and is then widened to one row.
        int64_t r0 = v * 32 / n, r1 = (v + 1) * 32 / n;
        if (r1 <= r0) r1 = r0 + 1;
        if (r1 > 32) r1 = 32;
        for (int64_t u = 0; u < n; u++) {
            int64_t c0 = u * 32 / n, c1 = (u + 1) * 32 / n;
            if (c1 <= c0) c1 = c0 + 1;
            if (c1 > 32) c1 = 32;
            uint64_t sr = 0, sg = 0, sb = 0, sa = 0, k = 0;
            for (int64_t rr = r0; rr < r1; rr++)
                for (int64_t cc = c0; cc < c1; cc++) {
                    const uint8_t* p = f + (rr * 32 + cc) * 4;
                    // Colours are weighted by alpha, so the hidden colour of a transparent pixel
                    // does not tint the edge.
                    sr += uint64_t(p[0]) * p[3];
                    sg += uint64_t(p[1]) * p[3];
                    sb += uint64_t(p[2]) * p[3];
                    sa += p[3];
                    k++;
                }
            // Fully transparent spots are skipped, which also avoids dividing by a zero sa below.
            if (sa == 0 || k == 0) continue;
            uint32_t argb = canvas::color_of(255, uint32_t(sr / sa), uint32_t(sg / sa), uint32_t(sb / sa));
            if (bgr) argb = 0xFF000000u | rb_tausch(argb);
            // The colour is opaque and the mean alpha goes in as coverage: one opaque and one
            // transparent pixel give 255 / 2 / 255 = 0.5.
            canvas::canvas_blend(cv, X + u, Y + v, argb, double(sa) / double(k) / 255.0);
        }
    }
}

// Draws the minimise line for 0, the closing cross for 2, and for 1 a single box or, when
// maximised, two stacked ones. Glyph size and stroke grow with k.
void fknopf_zeichen(Canvas& cv, uint64_t i, double x, double y, double w, double h, uint32_t colour,
                    uint32_t maximised, double k) {
    double cx = x + w / 2, cy = y + h / 2, g = maxd(6, 10 * k), t = k, half = g / 2;
    if (i == 0) {
        fr(cv, colour, cx - half, cy - t / 2, cx + half, cy + t / 2);
    } else if (i == 2) {
        // The cross is made of small squares stepped one unit along both diagonals, 10 steps at k
        // 1.
        for (int64_t j = 0; j < int64_t(g); j++) {
            strich(cv, colour, cx - half + double(j), cy - half + double(j), t, t);
            strich(cv, colour, cx + half - double(j) - t, cy - half + double(j), t, t);
        }
    } else if (!maximised) {
        strich(cv, colour, cx - half, cy - half, g, t);
        strich(cv, colour, cx - half, cy + half - t, g, t);
        strich(cv, colour, cx - half, cy - half, t, g);
        strich(cv, colour, cx + half - t, cy - half, t, g);
    } else {
        // Only the top and right edges of the rear window are drawn, as the front one is meant to
        // hide the rest. With g 10 the front box is 7.5 wide.
        double d = g / 4, f = g - d, fx = cx - half, fy = cy - half + d;
        strich(cv, colour, cx - half + d, cy - half - d, g - d, t);
        strich(cv, colour, cx + half - t, cy - half - d, t, g - d);
        strich(cv, colour, fx, fy, f, t);
        strich(cv, colour, fx, fy + f - t, f, t);
        strich(cv, colour, fx, fy, t, f);
        strich(cv, colour, fx + f - t, fy, t, f);
    }
}

// col must already be in the canvas's channel order; bgr is needed only for the fixed red of the
// close button, which is in no colour set.
void fknopf_draw(Canvas& cv, const TabSet& t, const ColorSet& col, int64_t W, uint32_t hover, uint32_t bgr) {
    if (t.rahmen != 1 || t.lage != 0) return;
    // The scale is in percent, so 150 gives 1.5; smaller values than 100 still draw at 1.
    double k = maxd(1.0, double(t.skala) / 100.0);
    for (uint64_t i = 0; i < 3; i++) {
        int64_t x, y, w, h;
        if (!fbutton_rect(t, W, i, x, y, w, h)) return;
        uint32_t ink = col.fg;
        bool over = hover == T_MINI + i;
        if (over && i == 2) {
            fr(cv, bgr ? rb_tausch(0xc42b1c) : 0xc42b1c, double(x), double(y), double(x + w), double(y + h));
            ink = 0xffffff;
        } else if (over) {
            fr(cv, col.hover, double(x), double(y), double(x + w), double(y + h));
        }
        fknopf_zeichen(cv, i, double(x), double(y), double(w), double(h), ink, t.maximiert, k);
    }
}

namespace {

// The left column's ground, left out where a tab's plain middle will cover it anyway.
void spalten_grund(Canvas& cv, const TabSet& t, uint32_t colour, int64_t W, int64_t H, double sw) {
    const double s = ui_skala();
    // Rounds and widens exactly as fr does, so the column's edges match the shapes painted with
    // it.
    int64_t X0 = ux(0), X1 = ux(sw), Y0 = rund_ab(0), Y1 = rund_ab(double(H) * s);
    if (sw > 0 && X1 <= X0) X1 = X0 + 1;
    if (H > 0 && Y1 <= Y0) Y1 = Y0 + 1;
    const uint32_t argb = deck(colour);
    auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (x0 < x1 && y0 < y1) canvas::canvas_fill_rect(cv, double(x0), double(y0), double(x1), double(y1), argb);
    };
    int64_t cx0, cy0, cx1, cy1;
    canvas::clip_inner(cv, cx0, cy0, cx1, cy1);
    int64_t y = Y0;
    // Tabs run down the column in order without overlapping; a mask or blend mode keeps them all.
    for (uint64_t i = 0; t.offen && canvas::clip_simple(cv) && i < t.zahl; i++) {
        int64_t x, ty, w, h, hx0, hy0, hx1, hy1;
        if (!tab_rect(t, W, H, i, x, ty, w, h)) break;
        // Position, size and radius must be the same as in reiter_draw's rund call for the tab, or
        // bare gaps would show.
        if (!uipaint::round_rect_core(double(x) * s, double(ty) * s, double(w) * s, double(h) * s, R_BTN * s, hx0, hy0,
                                      hx1, hy1))
            continue;
        hx0 = std::max(hx0, cx0);
        hx1 = std::min(hx1, cx1);
        // Starting no higher than y keeps an area that is already done from being filled twice.
        hy0 = std::max({hy0, cy0, y});
        hy1 = std::min({hy1, cy1, Y1});
        if (!(hx0 < hx1) || !(hy0 < hy1)) continue;
        // Fills the full-width strip above the tab's middle, then the pieces left and right of it.
        // For a column 0 to 200 and a middle of 10 to 190 by 40 to 60, that is rows 0 to 40, then
        // 0 to 10 and 190 to 200 beside it, and y moves on to 60.
        fill(X0, y, X1, hy0);
        fill(X0, hy0, hx0 < X1 ? hx0 : X1, hy1);
        fill(hx1 > X0 ? hx1 : X0, hy0, X1, hy1);
        y = hy1;
    }
    // Fills what lies below the last middle, or the whole column if the loop skipped none of it.
    fill(X0, y, X1, Y1);
}

}  // namespace

// With lage 0 the tabs form a row across the top, otherwise a column at the left whose head stays
// visible when it is closed.
void reiter_draw(Canvas& cv, Chrome& c, const TabSet& t, const ColorSet& farben, const FontSet* font, int64_t W,
                 int64_t H, uint32_t hover) {
    if (!c.ok) return;
    ColorSet tmp;
    const ColorSet& col = farben_fuer(c, farben, tmp);
    double zh = double(reiter_zeile_h(t)), sw = double(seiten_breite(t));
    // Without tabs the row is still painted if it has to carry the window buttons.
    if (t.zahl == 0) {
        if (t.rahmen == 1 && t.lage == 0) {
            fr(cv, col.bar, 0, 0, double(W), zh);
            fknopf_draw(cv, t, col, W, hover, c.bgr);
            fr(cv, col.sep, 0, zh - 1, double(W), zh);
        }
        return;
    }
    if (t.lage == 0) {
        fr(cv, col.bar, 0, 0, double(W), zh);
    } else {
        spalten_grund(cv, t, col.bar, W, H, sw);
        fr(cv, col.sep, sw - 1, 0, sw, double(H));
        if (hover == T_KOPF) rund(cv, c, col.hover, 2, 3, sw - 4, 24, R_BTN);
        symbol(cv, c, sym::QUADRAT, hover == T_KOPF ? col.fg : col.fg_dim, false, sw / 2, 15, 16);
        if (!t.offen) return;
    }
    for (uint64_t i = 0; i < t.zahl; i++) {
        int64_t x, y, w, h;
        if (!tab_rect(t, W, H, i, x, y, w, h)) break;
        // Pointing at a tab's close button counts as pointing at the tab, so its ground stays lit.
        bool active = i == t.aktiv, over = hover == T_REITER + i || hover == T_ZU + i;
        rund(cv, c, active ? col.page : (over ? col.hover : col.feld), double(x), double(y), double(w), double(h),
             R_BTN);
        const uint8_t* label = t.titel_n[i] ? t.titel[i] : t.adr[i];
        uint64_t ln = t.titel_n[i] ? t.titel_n[i] : t.adr_n[i];
        int64_t cx = 0, cy = 0;
        bool has_close = close_rect(x, y, w, h, cx, cy);
        // 10 units stay free on each side and 20 go to the close button: a 200 wide tab leaves
        // 160, or 138 with its icon.
        double room = double(w - 20) - (has_close ? 20 : 0), lx = double(x + 10);
        if (t.fav_da[i] && room > 24) {
            fav_malen(cv, t, i, double(x + 10), double(y + (h - 16) / 2), c.bgr);
            lx += 22;
            room -= 22;
        }
        if (ln > 0 && room > 0)
            text_gekuerzt(cv, c, font, active ? col.fg : col.fg_dim, label, ln, lx, double(y) + double(h) / 2 + 5,
                          TEXT_PX, room);
        if (has_close) {
            if (hover == T_ZU + i) rund(cv, c, col.hover, double(cx), double(cy), 16, 16, 4);
            symbol(cv, c, sym::KREUZ, active || over ? col.fg : col.fg_dim, false, double(cx) + 8, double(cy) + 8,
                   10);
        }
    }
    int64_t px, py, pw, ph;
    if (plus_rect(t, W, H, px, py, pw, ph)) {
        if (hover == T_PLUS) rund(cv, c, col.hover, double(px), double(py), double(pw), double(ph), R_BTN);
        symbol(cv, c, sym::PLUS, hover == T_PLUS ? col.fg : col.fg_dim, false, double(px) + double(pw) / 2,
               double(py) + double(ph) / 2, 14);
    }
    fknopf_draw(cv, t, col, W, hover, c.bgr);
    // Painted after the tabs and buttons so that the line runs unbroken across the row.
    if (t.lage == 0) fr(cv, col.sep, 0, zh - 1, double(W), zh);
}

}  // namespace chrome
