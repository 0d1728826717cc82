/*
 * Fills, places and draws the list of suggestions under the address field. vor_filtern searches
 * the CommandBar, ranks the hits and stores only source indices and match positions, so the same
 * CommandBar, unchanged, has to be passed to the reading and drawing functions afterwards.
 * vor_runter and vor_hoch move the choice, and suggest_rect gives drawing and hit test the same
 * box. The last drawn height is shared by all lists, so that a shrinking list can clear what it
 * uncovers.
 */
#include "chrome/chrome_vor.h"

#include "svg/sym.h"

namespace chrome {
namespace {

uint64_t g_gezeichnet_h = 0;  // the height the list covered when last drawn

}  // namespace

SuggestList* vor_neu(SuggestList* l) {
    // Zeroing leaves wahl at 0, which is a real row; vor_init sets it to KEIN.
    mem::mem_zero(l, sizeof *l);
    return l;
}

void vor_init(SuggestList& l) {
    l.offen = 0;
    l.wahl = KEIN;
    l.zahl = 0;
    l.lesez_ab = 0;
}

void vor_zu(SuggestList& l) {
    l.offen = 0;
    l.wahl = KEIN;
}

void vor_runter(SuggestList& l) {
    if (l.zahl == 0) return;
    // KEIN is a stop in the cycle: with 3 rows the steps are 0, 1, 2, KEIN, 0. vor_hoch goes the
    // other way.
    if (l.wahl == KEIN) l.wahl = 0;
    else l.wahl = l.wahl + 1 < l.zahl ? l.wahl + 1 : KEIN;
}

void vor_hoch(SuggestList& l) {
    if (l.zahl == 0) return;
    if (l.wahl == KEIN) l.wahl = l.zahl - 1;
    else l.wahl = l.wahl == 0 ? KEIN : l.wahl - 1;
}

// A quick fingerprint of the rows, their order and the choice. Equal values do not prove equal
// lists, and offen is not part of it.
uint64_t vor_kennung(const SuggestList& l) {
    uint64_t h = l.zahl * 131 + 17;
    for (uint64_t r = 0; r < l.zahl && r < VOR_ZEILEN; r++) h = ((h << 5) | (h >> 27)) ^ (l.quelle[r] + 1);
    return h ^ (l.wahl << 3);
}

uint32_t vor_gewicht(const uint8_t* a, uint64_t n, uint64_t p) {
    if (p == KEIN) return 0;
    uint64_t s = 0;
    for (uint64_t i = 0; i + 2 < n; i++)
        if (a[i] == ':' && a[i + 1] == '/' && a[i + 2] == '/') {
            s = i + 3;
            break;
        }
    uint64_t e = s;
    while (e < n && a[e] != '/') e++;
    const uint64_t m = s + 4 <= n && a[s] == 'w' && a[s + 1] == 'w' && a[s + 2] == 'w' && a[s + 3] == '.' ? s + 4 : s;
    if (p == m) return 100;
    if (p >= s && p < e) return 60;
    if (p == 0) return 40;
    return 10;
}

void vor_einfuegen(SuggestList& l, uint64_t quelle, uint64_t titel_pos, uint64_t adr_pos, uint32_t lesez,
                   uint32_t gewicht, uint32_t gewichte[VOR_ZEILEN]) {
    // Equal weights stay ahead of the newcomer, so earlier sources win ties: 60 into 100, 60, 10
    // lands at index 2.
    uint64_t at = 0;
    while (at < l.zahl && gewichte[at] >= gewicht) at++;
    if (at >= VOR_ZEILEN) return;
    // In a full list the last row is overwritten and drops out.
    const uint64_t last = l.zahl < VOR_ZEILEN ? l.zahl : VOR_ZEILEN - 1;
    for (uint64_t r = last; r > at; r--) {
        l.quelle[r] = l.quelle[r - 1];
        l.titel_pos[r] = l.titel_pos[r - 1];
        l.adr_pos[r] = l.adr_pos[r - 1];
        l.lesez[r] = l.lesez[r - 1];
        gewichte[r] = gewichte[r - 1];
    }
    l.quelle[at] = quelle;
    l.titel_pos[at] = titel_pos;
    l.adr_pos[at] = adr_pos;
    l.lesez[at] = lesez;
    gewichte[at] = gewicht;
    if (l.zahl < VOR_ZEILEN) l.zahl++;
}

void vor_filtern(SuggestList& l, const CommandBar& b, const uint8_t* q, uint64_t n) {
    l.zahl = 0;
    l.wahl = KEIN;
    if (n == 0) {
        l.offen = 0;
        return;
    }
    uint32_t gewichte[VOR_ZEILEN] = {};
    const uint64_t quellen = b.quellen < BEF_QUELLEN ? b.quellen : BEF_QUELLEN;
    for (uint64_t i = 0; i < quellen; i++) {
        const uint8_t* a = b.adr[i];
        const uint64_t an = b.adr_n[i];
        const uint64_t pa = finde(a, an, q, n);
        // The title is searched only when the address has no match, so titel_pos is KEIN for
        // address hits and their title is drawn without emphasis.
        const uint64_t pt = pa == KEIN ? finde(b.titel[i], b.titel_n[i], q, n) : KEIN;
        if (pa == KEIN && pt == KEIN) continue;
        bool dup = false;
        // Entries with an empty address are not treated as duplicates, and the comparison covers
        // only rows still in the list.
        for (uint64_t r = 0; an > 0 && r < l.zahl && !dup; r++) {
            const uint64_t s = l.quelle[r];
            dup = b.adr_n[s] == an && gleich_adr(b.adr[s], a, an);
        }
        if (dup) continue;
        // A title match at the start of a word weighs 30, above an address match past the host at
        // 10; inside a word it weighs 5.
        const uint32_t w = pa != KEIN ? vor_gewicht(a, an, pa)
                                      : (pt == 0 || !ist_wortzeichen(b.titel[i][pt - 1]) ? 30u : 5u);
        // A lesez_ab of 0 switches the mark off.
        const uint32_t lesez = l.lesez_ab > 0 && i >= l.lesez_ab ? 1 : 0;
        vor_einfuegen(l, i, pt, pa, lesez, w, gewichte);
    }
    l.offen = l.zahl > 0 ? 1 : 0;
}

const uint8_t* vor_adr_p(const SuggestList& l, const CommandBar& b, uint64_t i) {
    return i < l.zahl && i < VOR_ZEILEN ? b.adr[l.quelle[i]] : nullptr;
}
uint64_t vor_adr_n(const SuggestList& l, const CommandBar& b, uint64_t i) {
    return i < l.zahl && i < VOR_ZEILEN ? b.adr_n[l.quelle[i]] : 0;
}

void suggest_rect(const SuggestList& l, int64_t w, int64_t h, int64_t t, int64_t* x, int64_t* y, int64_t* width,
                  int64_t* height) {
    *x = 118;
    *width = feld_w(w);
    *y = t + 38;
    // The extra 8 are 4 above and 4 below the rows; vor_treffer and vor_draw start at y + 4 to
    // match.
    int64_t hh = int64_t(l.zahl < VOR_ZEILEN ? l.zahl : VOR_ZEILEN) * VOR_ZEILE_H + 8;
    if (*y + hh > h) hh = h > *y ? h - *y : 0;
    *height = hh;
}

uint64_t vor_treffer(const SuggestList& l, int64_t w, int64_t h, int64_t t, int64_t px, int64_t py) {
    if (!l.offen || l.zahl == 0) return KEIN;
    int64_t x, y, bw, bh;
    suggest_rect(l, w, h, t, &x, &y, &bw, &bh);
    // Turning away py below y + 4 keeps the unsigned conversion in the next step from wrapping.
    if (bh == 0 || px < x || px >= x + bw || py < y + 4 || py >= y + bh) return KEIN;
    const uint64_t r = uint64_t(py - y - 4) / VOR_ZEILE_H;
    return r < l.zahl ? r : KEIN;
}

// After this the next vor_draw clears nothing below the list.
void suggest_height_forget() { g_gezeichnet_h = 0; }

double vor_text_hervor(Canvas& cv, Chrome& c, const FontSet* font, uint32_t colour, uint32_t emph,
                       const uint8_t* s, uint64_t n, uint64_t p, uint64_t k, double x, double baseline, double size,
                       double w) {
    if (n == 0 || w <= 0) return x;
    // p > n is tested before n - p, which would otherwise wrap.
    if (p == KEIN || k == 0 || p > n || k > n - p) return text_gekuerzt(cv, c, font, colour, s, n, x, baseline, size, w);
    const double E = x + w;
    double cx = x;
    if (p > 0) {
        const uint64_t fit = passt_bis(font, s, p, size, E - x);
        const double end = x + text_breite(font, s, fit, size);
        (void)text(cv, c, font, colour, s, fit, x, baseline, size);
        // A prefix cut short leaves no place for the match, so drawing ends here.
        if (fit < p) return end;
        cx = end;
    }
    if (E > cx) {
        const uint64_t fit = passt_bis(font, s + p, k, size, E - cx);
        const double end = cx + text_breite(font, s + p, fit, size);
        (void)text(cv, c, font, emph, s + p, fit, cx, baseline, size);
        if (fit < k) return end;
        cx = end;
    }
    if (n - p - k > 0 && E > cx) return text_gekuerzt(cv, c, font, colour, s + p + k, n - p - k, cx, baseline, size, E - cx);
    return cx;
}

void vor_draw(Canvas& cv, Chrome& c, const SuggestList& l, const CommandBar& b, const ColorSet& col,
              const FontSet* font, int64_t w, int64_t h, int64_t t, uint64_t typed_n, uint64_t hover) {
    if (!chrome_ok(c) || !l.offen || l.zahl == 0) return;
    int64_t ix, iy, iw, ih;
    suggest_rect(l, w, h, t, &ix, &iy, &iw, &ih);
    if (iw <= 0 || ih <= 0) return;
    const double x = double(ix), y = double(iy), bw = double(iw), bh = double(ih);
    // A list that shrinks from 200 to 120 leaves 80 below its new bottom, which is painted over in
    // the page colour.
    if (g_gezeichnet_h > uint64_t(ih)) {
        double y1 = y + double(g_gezeichnet_h);
        if (y1 > double(h)) y1 = double(h);
        if (y1 > y + bh) fr(cv, col.page, x, y + bh, x + bw, y1);
    }
    g_gezeichnet_h = uint64_t(ih);
    rund(cv, c, col.raised, x, y, bw, bh, 8);
    for (uint64_t r = 0; r < l.zahl && r < VOR_ZEILEN; r++) {
        const double T = y + 4 + double(VOR_ZEILE_H) * double(r);
        // Draws only rows that fit whole.
        if (T + VOR_ZEILE_H > y + bh) break;
        if (r == l.wahl || r == hover) rund(cv, c, col.hover, x + 4, T, bw - 8, VOR_ZEILE_H, 6);
        symbol(cv, c, l.lesez[r] ? sym::STERN_VOLL : sym::INFO, col.fg_dim, false, x + 18, T + 18, 14);
        const uint64_t s = l.quelle[r];
        const double tx = x + 36, tw = x + bw - 10 - tx;
        // typed_n has to be the length of the text given to vor_filtern, since the rows store only
        // where a match starts.
        if (b.titel_n[s] > 0) {
            (void)vor_text_hervor(cv, c, font, col.fg, col.akzent, b.titel[s], b.titel_n[s], l.titel_pos[r], typed_n,
                                  tx, T + 15, 14, tw);
            (void)vor_text_hervor(cv, c, font, col.fg_dim, col.akzent, b.adr[s], b.adr_n[s], l.adr_pos[r], typed_n,
                                  tx, T + 31, 12, tw);
        } else {
            (void)vor_text_hervor(cv, c, font, col.fg, col.akzent, b.adr[s], b.adr_n[s], l.adr_pos[r], typed_n, tx,
                                  T + 23, 14, tw);
        }
    }
    ring(cv, c, col.sep, x, y, bw, bh, 8, 1);
}

}  // namespace chrome
