/*
 * Lays out, hit-tests and draws the main menu from tables that share the row as index.
 * menue_treffer and menue_draw both take their geometry from menu_rect and zeile_y, so a click
 * lands on the entry seen there. Positions are in interface units, and a row's command number, not
 * its index, is what hit test and hover work with.
 */
#include "chrome/menue.h"

#include "foundation/mem.h"

namespace menue {
namespace {

// Some literals are split after a \x escape because a following e, f or b would be read as another
// hex digit.
const char* const LABEL[ZEILEN] = {"Neuer Reiter",  "Reiterlage wechseln",       "Vergr\xC3\xB6\xC3\x9F" "ern",
                                   "Verkleinern",   "Auf Aktualisierung pr\xC3\xBC" "fen", "",
                                   "Einstellungen", "\xC3\x9C" "ber Tamrel",           "Beenden"};
const char* const KURZ[ZEILEN] = {"Strg+T", "Strg+E", "Strg +", "Strg \xE2\x88\x92", "", "", "", "", "Strg+Q"};
// The separator at row 5 has command 0, which also means no hit. From there on row and number
// agree, while the rows before it are one lower than their command.
constexpr uint32_t MARKE[ZEILEN] = {1, 2, 3, 4, 5, 0, 6, 7, 8};

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}
const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
uint64_t zeile_h(uint64_t row) { return row == TRENNER ? 9 : 32; }

}  // namespace

MainMenu& menue_neu(MainMenu& m) {
    m.offen = 0;
    m.wahl = 0;
    return m;
}
void menue_init(MainMenu& m) { menue_neu(m); }

uint32_t menue_marke(uint64_t row) { return row < ZEILEN ? MARKE[row] : 0; }

// 6 units of padding above and below, eight rows of 32 and the separator's 9 make 277. menu_rect
// uses the constant HOEHE instead, so the two must change together.
uint64_t menue_hoehe() {
    uint64_t h = 12;
    for (uint64_t r = 0; r < ZEILEN; r++) h += zeile_h(r);
    return h;
}

// Row 6 starts at 6 + 5 * 32 + 9 = 175. A row past the end gives the lower edge of the last one,
// 271.
uint64_t zeile_y(uint64_t row) {
    uint64_t y = 6;
    for (uint64_t r = 0; r < row && r < ZEILEN; r++) y += zeile_h(r);
    return y;
}

// The right edge lies 32 units past menue_x, and the box hangs below the 40-unit head row. A small
// window shrinks it: with h 200 and t 0 the height is 160.
void menu_rect(int64_t w, int64_t h, int64_t t, int64_t& x, int64_t& y, int64_t& width, int64_t& height) {
    width = w >= int64_t(BREITE) ? int64_t(BREITE) : (w > 0 ? w : 0);
    int64_t R = (w >= 40 ? chrome::menue_x(w) : 0) + 32;
    x = R > width ? R - width : 0;
    y = t + 40;
    height = int64_t(HOEHE);
    if (y + height > h) height = h > y ? h - y : 0;
}

uint32_t menue_treffer(const MainMenu& m, int64_t w, int64_t h, int64_t t, int64_t px, int64_t py) {
    if (!m.offen) return 0;
    int64_t x, y, bw, bh;
    menu_rect(w, h, t, x, y, bw, bh);
    if (px < x || px >= x + bw || py < y || py >= y + bh) return 0;
    uint64_t d = uint64_t(py - y);
    for (uint64_t r = 0; r < ZEILEN; r++) {
        // With a height of 160, row 3 spans 102 to 134 and can be hit; row 4 would end at 166 and
        // returns 0.
        uint64_t top = zeile_y(r);
        // A row cut off by a short window is not drawn, so it cannot be hit either.
        if (d >= top && d < top + zeile_h(r)) return top + zeile_h(r) <= uint64_t(bh) ? MARKE[r] : 0;
    }
    return 0;
}

// Cuts at cap bytes, adds no terminating zero and returns the number of bytes written.
uint64_t kopiere(uint8_t* dst, uint64_t cap, const uint8_t* src, uint64_t n) {
    uint64_t k = n < cap ? n : cap;
    if (k > 0) mem::mem_copy(dst, src, k);
    return k;
}

uint64_t beschriftung(uint64_t row, uint8_t* buf, uint64_t cap) {
    if (row >= ZEILEN) return 0;
    return kopiere(buf, cap, B(LABEL[row]), len(LABEL[row]));
}

uint64_t kuerzel(uint64_t row, uint8_t* buf, uint64_t cap) {
    if (row >= ZEILEN) return 0;
    return kopiere(buf, cap, B(KURZ[row]), len(KURZ[row]));
}

void menue_draw(Canvas& cv, Chrome& c, const MainMenu& m, const ColorSet& farben, const FontSet* font, int64_t w,
                int64_t h, int64_t t, uint32_t hover) {
    if (!m.offen || !c.ok) return;
    ColorSet tmp;
    const ColorSet& col = chrome::farben_fuer(c, farben, tmp);
    int64_t x, y, bw, bh;
    menu_rect(w, h, t, x, y, bw, bh);
    if (bw <= 0 || bh <= 0) return;
    double X = double(x), Wd = double(bw);
    chrome::rund_rahmen(cv, c, col.sep, col.bar, X, double(y), Wd, double(bh), 10, 1);
    for (uint64_t r = 0; r < ZEILEN; r++) {
        double T = double(y) + double(zeile_y(r));
        if (r == TRENNER) {
            chrome::fr(cv, col.sep, X + 14, T + 4, X + Wd - 14, T + 5);
            continue;
        }
        // The same cut-off rule as in menue_treffer.
        if (T + 32 > double(y + bh)) continue;
        // hover is a command number and wahl a row. The selected row is highlighted only while no
        // entry is hovered, so two are never lit together.
        if ((hover != 0 && hover == MARKE[r]) || (hover == 0 && m.wahl == r))
            chrome::rund(cv, c, col.hover, X + 4, T, Wd - 8, 32, 6);
        uint8_t label[64], kurz[16];
        uint64_t ln = beschriftung(r, label, sizeof label), kn = kuerzel(r, kurz, sizeof kurz);
        chrome::text(cv, c, font, col.fg, label, ln, X + 14, T + 21, chrome::TEXT_PX);
        if (kn > 0) {
            double s = chrome::ui_skala();
            // The width is measured at the scaled text size and divided back into units, which
            // sets the shortcut flush right, 14 units from the edge.
            double kw = uipaint::run_width(chrome::mess_maler(font), uipaint::run_new(chrome::TEXT_PX * s), kurz, kn) / s;
            chrome::text(cv, c, font, col.fg_dim, kurz, kn, X + Wd - 14 - kw, T + 21, chrome::TEXT_PX);
        }
    }
}

}  // namespace menue
