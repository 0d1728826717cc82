/*
 * Holds the command bar's sources, matches them against a query, and lays out, hit-tests and
 * paints the result. bef_filtern stores indexes into the source tables, not text, so a source
 * rewritten later shows its new text in the old hit list until the next filtering. Painting and
 * hit testing both build on cmdbar_rect and the same 44-unit query line and 34-unit rows, so those
 * numbers must change together.
 */
#include "chrome/chrome_bef.h"

#include "svg/sym.h"

namespace chrome {

void ring(Canvas& cv, Chrome& c, uint32_t colour, double x, double y, double w, double h, double r, double b) {
    const double s = ui_skala();
    maler(c.painter, &cv);
    uipaint::round_ring(c.painter, colour, x * s, y * s, w * s, h * s, r * s, b * s);
}

CommandBar* bef_neu(CommandBar* b) {
    mem::mem_zero(b, sizeof *b);
    return b;
}

// Only the counts are reset and the old text stays in the tables, so fill sources from index 0
// without gaps.
void bef_init(CommandBar& b) {
    b.offen = 0;
    b.quellen = 0;
    b.treffer_n = 0;
    b.wahl = 0;
}

void bef_auf(CommandBar& b) {
    b.offen = 1;
    b.wahl = 0;
}

void bef_quelle_setzen(CommandBar& b, uint64_t i, const uint8_t* titel, uint64_t titel_n, const uint8_t* adr,
                       uint64_t adr_n) {
    if (i >= BEF_QUELLEN) return;
    if (titel_n > BEF_TEXT) titel_n = BEF_TEXT;
    if (adr_n > BEF_TEXT) adr_n = BEF_TEXT;
    mem::mem_copy(b.titel[i], titel, titel_n);
    b.titel_n[i] = titel_n;
    mem::mem_copy(b.adr[i], adr, adr_n);
    b.adr_n[i] = adr_n;
    // The count covers the highest index set: index 4 on an empty bar makes it 5.
    if (b.quellen < i + 1) b.quellen = i + 1;
}

// An empty needle matches at 0, so an empty query accepts every source. "AB" in "xab" gives 1.
uint64_t finde(const uint8_t* text, uint64_t tn, const uint8_t* needle, uint64_t nn) {
    if (nn == 0) return 0;
    if (nn > tn) return KEIN;
    const uint8_t first = klein(needle[0]);
    for (uint64_t i = 0; i + nn <= tn; i++) {
        if (klein(text[i]) != first) continue;
        uint64_t k = 1;
        while (k < nn && klein(text[i + k]) == klein(needle[k])) k++;
        if (k == nn) return i;
    }
    return KEIN;
}

// Takes one length for both sides, so the caller must have compared the lengths already.
uint32_t gleich_adr(const uint8_t* a, const uint8_t* b, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (klein(a[i]) != klein(b[i])) return 0;
    return 1;
}

void bef_filtern(CommandBar& b, const uint8_t* q, uint64_t n) {
    b.treffer_n = 0;
    for (uint64_t i = 0; i < b.quellen && b.treffer_n < BEF_TREFFER; i++) {
        if (enthaelt(b.titel[i], b.titel_n[i], q, n) || enthaelt(b.adr[i], b.adr_n[i], q, n))
            b.treffer[b.treffer_n++] = i;
    }
    // The choice is a row, not a source: it keeps its position across queries and returns to 0
    // once the list is too short for it.
    if (b.wahl >= b.treffer_n) b.wahl = 0;
}

void bef_setz_wahl(CommandBar& b, uint64_t i) {
    if (i < b.treffer_n) b.wahl = i;
}

void bef_runter(CommandBar& b) {
    if (b.treffer_n == 0) return;
    b.wahl = b.wahl + 1 >= b.treffer_n ? 0 : b.wahl + 1;
}

void bef_hoch(CommandBar& b) {
    if (b.treffer_n == 0) return;
    b.wahl = b.wahl == 0 ? b.treffer_n - 1 : b.wahl - 1;
}

const uint8_t* bef_treffer_p(const CommandBar& b, uint64_t i) { return i < b.treffer_n ? b.titel[b.treffer[i]] : nullptr; }
uint64_t bef_treffer_len(const CommandBar& b, uint64_t i) { return i < b.treffer_n ? b.titel_n[b.treffer[i]] : 0; }
const uint8_t* bef_treffer_adr_p(const CommandBar& b, uint64_t i) { return i < b.treffer_n ? b.adr[b.treffer[i]] : nullptr; }
uint64_t bef_treffer_adr_n(const CommandBar& b, uint64_t i) { return i < b.treffer_n ? b.adr_n[b.treffer[i]] : 0; }

void cmdbar_rect(int64_t w, int64_t h, int64_t* x, int64_t* y, int64_t* width) {
    // Each side keeps 14 units until the bar reaches 640: width 1000 gives x 180, width 500 gives
    // a bar of 472. The 412 is 96 plus a full bar of 44 + 8 * 34 = 316.
    const int64_t bw = w >= 668 ? 640 : w > 28 ? w - 28 : w;
    *width = bw;
    *x = (w - bw) / 2;
    *y = h >= 412 ? 96 : 14;
}

double bef_text_x(int64_t w, int64_t h) {
    int64_t x, y, bw;
    cmdbar_rect(w, h, &x, &y, &bw);
    return double(x + 38);
}

uint64_t bef_zeile(const CommandBar& b, int64_t w, int64_t h, int64_t px, int64_t py) {
    int64_t x, y, bw;
    cmdbar_rect(w, h, &x, &y, &bw);
    // Keeps the unsigned cast below from seeing a negative number. With y 96, py 175 gives (175 -
    // 96 - 44) / 34 = row 1.
    if (px < x || px >= x + bw || py < y + 44 || py >= y + int64_t(bef_hoehe(b))) return KEIN;
    const uint64_t row = uint64_t(py - y - 44) / 34;
    return row < b.treffer_n ? row : KEIN;
}

void bef_draw(Canvas& cv, Chrome& c, const CommandBar& b, const ColorSet& col, const FontSet* font, int64_t w,
              int64_t h, const uint8_t* q, uint64_t qn) {
    if (!chrome_ok(c) || !b.offen) return;
    int64_t ix, iy, iw;
    cmdbar_rect(w, h, &ix, &iy, &iw);
    const double x = double(ix), y = double(iy), bw = double(iw), H = double(bef_hoehe(b));
    rund(cv, c, col.bar, x, y, bw, H, 12);
    symbol(cv, c, sym::LUPE, col.fg_dim, false, x + 22, y + 22, 16);
    if (qn > 0) {
        const uint64_t fit = passt_bis(font, q, qn, 16, bw - 52);
        (void)text(cv, c, font, col.fg, q, fit, x + 38, y + 27, 16);
    }
    if (b.treffer_n > 0) fr(cv, col.sep, x + 14, y + 43, x + bw - 14, y + 44);
    for (uint64_t i = 0; i < b.treffer_n; i++) {
        const double T = y + 44 + 34 * double(i), base = T + 22, R = x + bw - 14;
        if (i == b.wahl) rund(cv, c, col.hover, x + 6, T, bw - 12, 34, 8);
        const uint64_t s = b.treffer[i];
        double ax = x + 38;
        if (b.titel_n[s] > 0) {
            // A title with an address beside it gets at most half the row, 294 of 588 in a 640
            // bar; what it leaves unused goes to the address.
            const double room = b.adr_n[s] > 0 ? (R - (x + 38)) / 2 : R - (x + 38);
            ax = text_gekuerzt(cv, c, font, col.fg, b.titel[s], b.titel_n[s], x + 38, base, 14, room) + 10;
        }
        if (b.adr_n[s] > 0 && ax < R)
            (void)text_gekuerzt(cv, c, font, col.fg_dim, b.adr[s], b.adr_n[s], ax, base, 14, R - ax);
    }
    // Drawn last because the bottom row's highlight reaches the bar's lower edge.
    ring(cv, c, col.sep, x, y, bw, H, 12, 1);
}

}  // namespace chrome
