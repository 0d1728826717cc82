/*
 * Works out where tabs, window buttons, header buttons and the address field lie, and turns a
 * pointer position back into a code. The hit tests call the same placement functions, so hits
 * follow the layout. The header is laid out from the right: menu, pill, download button, then the
 * field takes what remains, with star and zoom mark inside it. For these marks and buttons an x of
 * 0 means hidden. Scale, widths and badge values are shared state, so one setter call can shift
 * several positions.
 */
#include "chrome/chrome.h"

namespace chrome {
namespace {

double g_skala = 1.0;
uint64_t g_px_breite = 0;
uint64_t g_ui_breite = 0;
uint32_t g_pille = 0;
uint32_t g_stern = 0;
uint32_t g_zoom = 100;
uint32_t g_dl = 0;

// Returns 1 only when the value changed, so the caller of a setter can tell a repeated value from
// a new one.
uint32_t store(uint32_t& slot, uint32_t v) {
    if (slot == v) return 0;
    slot = v;
    return 1;
}

bool inside(int64_t x, int64_t y, int64_t rx, int64_t ry, int64_t rw, int64_t rh) {
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
}

int64_t tab_hoehe(const TabSet& t) { return (t.skala == 0 || t.skala == 100) ? ZEILE_H : ZEILE_H * int64_t(t.skala) / 100; }

// The top row's room for tabs and the new-tab button; -1 when the window buttons leave none.
int64_t oben_raum(const TabSet& t, int64_t W) {
    int64_t b = fknopf_breite(t);
    if (W < b) return -1;
    return W - b;
}

}  // namespace

void ui_skala_setzen(double percent) {
    // Rounds to steps of 0.05: 112 percent gives 22.9, cut to 22, hence 1.10. Results of 0.95 and
    // 1.05 then snap to 1.0.
    double s = double(int64_t(percent / 100.0 * 20.0 + 0.5)) / 20.0;
    if (s > 0.93 && s < 1.07) s = 1.0;
    if (!(s >= 1.0)) s = 1.0;
    if (s > 4.0) s = 4.0;
    // Stays within 1.0 to 4.0, so the divisions by it hold. ui_breite has to run again after a
    // change, since g_ui_breite was computed with the old scale.
    g_skala = s;
}

double ui_skala() { return g_skala; }
int64_t ud(double n) { return int64_t(n * g_skala + 0.5); }
int64_t ul(double n) { return int64_t(n / g_skala + 0.5); }
double ulf(double x) { return x / g_skala; }

void ui_breite(uint64_t pixels) {
    g_px_breite = pixels;
    g_ui_breite = uint64_t(double(pixels) / g_skala + 0.5);
}

int64_t rund_ab(double x) { return x >= 0 ? int64_t(x + 0.5) : -int64_t(0.5 - x); }

int64_t ux(double x) {
    // Rounding can miss the window's edge: 1000 pixels at 1.5 are 667 units, which would scale
    // back to 1001.
    if (g_px_breite != 0 && g_ui_breite != 0 && x >= double(g_ui_breite)) return int64_t(g_px_breite);
    return rund_ab(x * g_skala);
}

int64_t fknopf_b(const TabSet& t) { return t.skala == 0 ? FKNOPF_B : FKNOPF_B * int64_t(t.skala) / 100; }
int64_t fknopf_h(const TabSet& t) {
    int64_t h = t.skala == 0 ? FKNOPF_H : FKNOPF_H * int64_t(t.skala) / 100;
    int64_t z = tab_hoehe(t);
    return h < z ? h : z;
}
int64_t reiter_zeile_h(const TabSet& t) { return tab_hoehe(t); }
int64_t fknopf_breite(const TabSet& t) { return t.rahmen == 1 ? 3 * fknopf_b(t) : 0; }
int64_t seiten_breite(const TabSet& t) { return t.lage == 1 ? (t.offen ? SPALTE_AUF : SPALTE_ZU) : 0; }
int64_t oben_hoehe(const TabSet& t) { return t.lage == 0 ? tab_hoehe(t) : 0; }

// Button 2 ends exactly at W. On false the outputs stay unwritten.
bool fbutton_rect(const TabSet& t, int64_t W, uint64_t i, int64_t& x, int64_t& y, int64_t& w, int64_t& h) {
    int64_t b = fknopf_b(t);
    if (t.rahmen != 1 || i > 2 || W < 3 * b) return false;
    x = W - 3 * b + int64_t(i) * b;
    y = 0;
    w = b;
    h = fknopf_h(t);
    return true;
}

uint32_t upd_pill_setzen(uint32_t v) { return store(g_pille, v); }
uint32_t stern_setzen(uint32_t v) { return store(g_stern, v); }
uint32_t zoom_pz_setzen(uint32_t v) { return store(g_zoom, v); }
uint32_t dl_zahl_setzen(uint32_t v) { return store(g_dl, v); }
uint32_t upd_pill_art() { return g_pille; }
uint32_t stern_art() { return g_stern; }
uint32_t zoom_pz() { return g_zoom; }
uint32_t dl_zahl() { return g_dl; }

int64_t menue_x(int64_t W) { return W < 40 ? 0 : W - 40; }
int64_t upd_platz() { return g_pille ? 120 : 0; }
int64_t upd_x(int64_t W) {
    int64_t m = menue_x(W);
    // With m at 254 the pill starts at 134, right where the smallest field, 118 plus 16, ends.
    return g_pille && m >= 254 ? m - 120 : 0;
}
int64_t dl_x(int64_t W) {
    int64_t p = upd_x(W);
    int64_t base = p > 0 ? p : menue_x(W);
    return g_dl != 0 && base >= 278 ? base - 40 : 0;
}
int64_t feld_w(int64_t W) {
    // At W 1000 with pill and download button shown, room is 208 and the field 674 wide, from 118
    // to 792, which leaves 8 before the download button at 800.
    int64_t room = 48 + (upd_x(W) > 0 ? 120 : 0) + (dl_x(W) > 0 ? 40 : 0);
    if (W < 118 + 16 + room) return 16;
    return W - 118 - room;
}
int64_t stern_x(int64_t W) {
    int64_t f = feld_w(W);
    // f + 88 is 30 short of the field's right end at 118 + f; feld_rechts_weg takes the same 30
    // off the text.
    return g_stern != 0 && f >= 148 ? f + 88 : 0;
}
int64_t zoom_x(int64_t W) {
    int64_t s = stern_x(W);
    int64_t base = s > 0 ? s : 118 + feld_w(W) - 2;
    return g_zoom != 100 && g_zoom != 0 && base >= 312 ? base - 56 : 0;
}
double feld_rechts_weg(int64_t W) { return (stern_x(W) > 0 ? 30.0 : 0.0) + (zoom_x(W) > 0 ? 56.0 : 0.0); }
double feld_text_breite(int64_t W) { return double(feld_w(W)) - 24 - feld_rechts_weg(W); }
double feld_text_breite_s(int64_t W, uint32_t mark) {
    double r = feld_text_breite(W) - (mark ? 20.0 : 0.0);
    return r > 0 ? r : 0;
}
double adr_breite_bis(const FontSet* font, const uint8_t* text, uint64_t n) { return text_breite(font, text, n, TEXT_PX); }
// The square lies inside the field, where chrome_treffer answers Z_FELD, so the caller has to ask
// for it separately.
uint32_t schloss_treffer(int64_t, uint32_t mark, int64_t x, int64_t y) {
    return mark != 0 && x >= 118 && x < 146 && y >= 6 && y < 34 ? 1 : 0;
}

int64_t oben_reiter_b(const TabSet& t, int64_t W) {
    // Also keeps the division below from dividing by zero.
    if (t.zahl == 0) return 200;
    int64_t room = oben_raum(t, W);
    if (room < 40) return 72;
    // 40 stays free for the new-tab button. With room 1000, 6 tabs get 160 each; 20 tabs would get
    // 48 and are held at 72, so oben_sichtbar shows 13.
    int64_t b = (room - 40) / int64_t(t.zahl);
    return b < 72 ? 72 : (b > 200 ? 200 : b);
}

int64_t oben_sichtbar(const TabSet& t, int64_t W) {
    int64_t room = oben_raum(t, W);
    if (room < 40) return 0;
    int64_t n = (room - 40) / oben_reiter_b(t, W);
    return n > int64_t(t.zahl) ? int64_t(t.zahl) : n;
}

int64_t links_sichtbar(const TabSet& t, int64_t H) {
    if (H < 64) return 0;
    // 64 covers the head of 30 and one row of 34 for the new-tab button: H 200 leaves space for 4
    // tabs.
    int64_t n = (H - 64) / 34;
    return n > int64_t(t.zahl) ? int64_t(t.zahl) : n;
}

bool tab_rect(const TabSet& t, int64_t W, int64_t H, uint64_t i, int64_t& x, int64_t& y, int64_t& w, int64_t& h) {
    if (i >= t.zahl) return false;
    if (t.lage == 0) {
        if (int64_t(i) >= oben_sichtbar(t, W)) return false;
        int64_t b = oben_reiter_b(t, W);
        x = int64_t(i) * b;
        y = 0;
        w = b - 2;
        h = tab_hoehe(t);
        return true;
    }
    if (!t.offen || int64_t(i) >= links_sichtbar(t, H)) return false;
    x = 2;
    y = 30 + 34 * int64_t(i);
    w = 236;
    h = 32;
    return true;
}

bool plus_rect(const TabSet& t, int64_t W, int64_t H, int64_t& x, int64_t& y, int64_t& w, int64_t& h) {
    if (t.lage == 0) {
        x = oben_sichtbar(t, W) * oben_reiter_b(t, W) + 5;
        y = 6;
        w = 30;
        h = 22;
        // The outputs are written even when the button does not fit, so they count only on true.
        return x + w <= W;
    }
    if (!t.offen) return false;
    x = 2;
    y = 30 + 34 * links_sichtbar(t, H);
    w = 236;
    h = 32;
    return y + h <= H;
}

bool close_rect(int64_t x, int64_t y, int64_t w, int64_t h, int64_t& cx, int64_t& cy) {
    if (w < 56) return false;
    cx = x + w - 26;
    cy = y + (h - 16) / 2;
    return true;
}

int64_t reiter_klick_ende(const TabSet& t, int64_t W) {
    if (t.lage != 0) return 0;
    int64_t x, y, w, h;
    if (plus_rect(t, W, 0, x, y, w, h)) return x + w;
    return oben_sichtbar(t, W) * oben_reiter_b(t, W);
}

uint32_t reiter_treffer(const TabSet& t, int64_t W, int64_t H, int64_t x, int64_t y) {
    if (t.zahl == 0 || x < 0 || y < 0) return 0;
    int64_t rx, ry, rw, rh;
    if (t.lage == 1) {
        if (x >= seiten_breite(t)) return 0;
        if (y < 30) return T_KOPF;
        if (!t.offen) return 0;
    } else {
        if (y >= tab_hoehe(t)) return 0;
        for (uint64_t i = 0; i < 3; i++)
            if (fbutton_rect(t, W, i, rx, ry, rw, rh) && inside(x, y, rx, ry, rw, rh)) return T_MINI + uint32_t(i);
    }
    for (uint64_t i = 0; i < t.zahl; i++) {
        // Tabs are placed in order, so after the first hidden one no visible one follows.
        if (!tab_rect(t, W, H, i, rx, ry, rw, rh)) break;
        if (!inside(x, y, rx, ry, rw, rh)) continue;
        int64_t cx, cy;
        // The close box lies inside the tab, so it has to be tested before the tab itself.
        if (close_rect(rx, ry, rw, rh, cx, cy) && inside(x, y, cx, cy, 16, 16)) return T_ZU + uint32_t(i);
        return T_REITER + uint32_t(i);
    }
    if (plus_rect(t, W, H, rx, ry, rw, rh) && inside(x, y, rx, ry, rw, rh)) return T_PLUS;
    if (t.lage == 0 && t.rahmen == 1) return T_ZIEHEN;
    return 0;
}

uint32_t chrome_treffer(int64_t W, int64_t x, int64_t y) {
    if (y >= KOPF_H || y < 0 || x < 0) return 0;
    for (int64_t i = 0; i < 3; i++)
        if (inside(x, y, btn_x(uint64_t(i)), 4, 32, 32)) return Z_ZURUECK + uint32_t(i);
    int64_t s = stern_x(W);
    // Star and zoom mark lie within the field and must be tested before it. The check for s > 0
    // keeps a hidden star from matching at the left edge.
    if (s > 0 && inside(x, y, s, 6, 28, 28)) return Z_STERN;
    int64_t z = zoom_x(W);
    if (z > 0 && inside(x, y, z, 6, 54, 28)) return Z_ZOOM;
    if (inside(x, y, 118, 6, feld_w(W), 28)) return Z_FELD;
    int64_t m = menue_x(W);
    if (m > 0 && inside(x, y, m, 4, 32, 32)) return Z_MENUE;
    int64_t p = upd_x(W);
    if (p > 0 && inside(x, y, p, 6, 112, 28)) return Z_PILLE;
    int64_t d = dl_x(W);
    if (d > 0 && inside(x, y, d, 4, 32, 32)) return Z_DL;
    return 0;
}

}  // namespace chrome
