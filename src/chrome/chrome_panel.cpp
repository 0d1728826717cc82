/*
 * Holds one panel of text lines in a shared buffer: tafel_auf empties and opens it, tafel_zeile
 * appends, tafel_rect computes the box and tafel_draw paints into the box it is given. Closing
 * changes only art, so the lines stay until the next tafel_auf.
 */
#include "foundation/mem.h"
#include "chrome/chrome.h"

namespace chrome {
namespace {

Panel g_panel;

}  // namespace

void tafel_auf(uint32_t art, uint64_t x) {
    g_panel.art = art;
    g_panel.x = x;
    g_panel.zeilen = 0;
    g_panel.belegt = 0;
}

void tafel_zu() { g_panel.art = PANEL_ZU; }
uint32_t tafel_an() { return g_panel.art != PANEL_ZU ? 1 : 0; }
uint32_t tafel_art() { return g_panel.art; }
const Panel& tafel() { return g_panel; }

void tafel_zeile(const uint8_t* s, uint64_t n, uint32_t strong) {
    Panel& p = g_panel;
    if (p.zeilen >= PANEL_ZEILEN) return;
    // Cuts the text at the buffer's end; once that is full, further lines are still added, with
    // length 0.
    if (p.belegt + n > PANEL_TEXT) n = PANEL_TEXT - p.belegt;
    if (n > 0) mem::mem_copy(p.text + p.belegt, s, n);
    p.anfang[p.zeilen] = p.belegt;
    p.laenge[p.zeilen] = n;
    p.stark[p.zeilen] = strong ? 1 : 0;
    p.belegt += n;
    p.zeilen++;
}

void tafel_rect(const FontSet* font, int64_t w, int64_t h, int64_t t, int64_t& x, int64_t& y, int64_t& width,
                int64_t& height) {
    const Panel& p = g_panel;
    double s = ui_skala();
    double need = 200;
    UiPainter& m = mess_maler(font);
    for (uint64_t i = 0; i < p.zeilen; i++) {
        // Measures at the scaled size and divides back to layout units; the 28 covers the margins
        // of 24 that tafel_draw takes off.
        double n = uipaint::run_width(m, uipaint::run_new(TEXT_PX * s), p.text + p.anfang[i], p.laenge[i]) / s + 28;
        if (n > need) need = n;
    }
    if (need > 480) need = 480;
    width = int64_t(need);
    if (width > w) width = w > 0 ? w : 0;
    // A box that would pass the right edge slides left: x 800 with width 300 in 1000 becomes 700.
    if (int64_t(p.x) + width <= w)
        x = int64_t(p.x);
    else
        x = w > width ? w - width : 0;
    y = t + 36;
    height = 12 + 22 * int64_t(p.zeilen) + 8;
    if (y + height > h) height = h > y ? h - y : 0;
}

void tafel_draw(Canvas& cv, Chrome& c, const ColorSet& farben, const FontSet* font, int64_t x, int64_t y,
                int64_t width, int64_t height) {
    const Panel& p = g_panel;
    if (p.art == PANEL_ZU || !c.ok || width <= 0 || height <= 0) return;
    ColorSet tmp;
    const ColorSet& col = farben_fuer(c, farben, tmp);
    rund_rahmen(cv, c, col.sep, col.bar, double(x), double(y), double(width), double(height), 10, 1);
    for (uint64_t i = 0; i < p.zeilen; i++) {
        int64_t b = y + 22 + 22 * int64_t(i);
        // Baselines step by 22, and those at or below the bottom of a clipped box are left out.
        if (b >= y + height) break;
        const uint8_t* s = p.text + p.anfang[i];
        uint64_t k = passt_bis(font, s, p.laenge[i], TEXT_PX, double(width - 24));
        text(cv, c, font, i == 0 || p.stark[i] ? col.fg : col.fg_dim, s, k, double(x + 12), double(b), TEXT_PX);
    }
}

}  // namespace chrome
