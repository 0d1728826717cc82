// The browser's own interface around the page: the tab set, the layout of the head row and the
// tab strip in UI units with their hit tests, the drawing of both into canvases, and the panel
// that opens below the head row.
//
// UI units: device pixels = units x the UI scale factor, rounded half away from zero.
#pragma once
#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/path.h"
#include "chrome/theme.h"
#include "chrome/uipaint.h"
#include "text/metrics.h"

namespace chrome {

constexpr uint64_t TABS = 32;
constexpr uint64_t TITEL_MAX = 256;
constexpr uint64_t ADR_MAX = 512;
constexpr uint64_t FAV = 32;  // favicon side
constexpr uint64_t KEIN = 0xFFFFFFFF;

}  // namespace chrome

// The open tabs and the state of the strip around them. Only the active tab has a live page.
struct TabSet {
    uint8_t titel[chrome::TABS][chrome::TITEL_MAX];
    uint64_t titel_n[chrome::TABS];
    uint8_t adr[chrome::TABS][chrome::ADR_MAX];
    uint64_t adr_n[chrome::TABS];
    uint64_t zahl;   // open tabs: slots 0..zahl-1
    uint64_t aktiv;  // the active tab
    uint32_t lage;   // 0 a row on top, 1 a column at the left
    uint32_t offen;  // 1 the left column is expanded
    uint8_t fav[chrome::TABS][chrome::FAV * chrome::FAV * 4];  // RGBA, straight alpha
    uint32_t fav_da[chrome::TABS];
    uint32_t rahmen;     // 1 when the window has its own frame
    uint64_t skala;      // size percent of the strip's scaled sizes
    uint32_t gedrueckt;  // window button shown pressed, 0 none
    uint32_t maximiert;
};

// The drawing state of the interface, one per window.
struct Chrome {
    UiPainter painter;  // canvas and font set before every call
    Pfad path;
    uint64_t width;  // the window size it was made for, in device pixels
    uint64_t height;
    uint32_t ok;
    // 1 while the chrome paints straight into the window's B, G, R words: every colour reaches the
    // canvas with red and blue swapped, so the bytes land in the window's order.
    uint32_t bgr;
};

// The one panel below the head row: downloads, site information or a tab card.
struct Panel {
    uint32_t art;  // PANEL_*
    uint64_t x;
    uint64_t zeilen;
    uint8_t text[2048];
    uint64_t anfang[8];
    uint64_t laenge[8];
    uint32_t stark[8];
    uint64_t belegt;
};

namespace chrome {

// ---- Tab set

TabSet& reiter_neu(TabSet& t);
void reiter_init(TabSet& t);
void reiter_frei(TabSet& t);
inline uint64_t reiter_zahl(const TabSet& t) { return t.zahl; }
inline uint64_t reiter_aktiv(const TabSet& t) { return t.aktiv; }
void reiter_setz_aktiv(TabSet& t, uint64_t i);
inline uint32_t reiter_lage(const TabSet& t) { return t.lage; }
void reiter_setz_lage(TabSet& t, uint32_t v);
inline uint32_t reiter_offen(const TabSet& t) { return t.offen; }
inline void reiter_setz_offen(TabSet& t, uint32_t f) { t.offen = f ? 1 : 0; }
// Moves the strip to the other side; a column that appears is expanded. Answers the new side.
uint32_t reiter_umschalten(TabSet& t);
inline uint32_t reiter_rahmen(const TabSet& t) { return t.rahmen; }
inline void reiter_rahmen_setzen(TabSet& t, uint32_t f) { t.rahmen = f ? 1 : 0; }
inline uint32_t reiter_maximiert(const TabSet& t) { return t.maximiert; }
inline void reiter_setz_maximiert(TabSet& t, uint32_t f) { t.maximiert = f ? 1 : 0; }
inline uint32_t reiter_gedrueckt(const TabSet& t) { return t.gedrueckt; }
inline void reiter_setz_gedrueckt(TabSet& t, uint32_t v) { t.gedrueckt = v; }
inline void reiter_skala_setzen(TabSet& t, uint64_t pct) { t.skala = pct; }
// Opens a tab and makes it active; with a full strip nothing opens and the last tab is answered.
uint64_t reiter_auf(TabSet& t);
// Closes tab i; refused (0) for the last open tab or an index past the open ones.
uint32_t reiter_zu(TabSet& t, uint64_t i);
void reiter_titel_setzen(TabSet& t, uint64_t i, const uint8_t* s, uint64_t n);
inline const uint8_t* reiter_titel_p(const TabSet& t, uint64_t i) { return t.titel[i]; }
inline uint64_t reiter_titel_n(const TabSet& t, uint64_t i) { return i < t.zahl ? t.titel_n[i] : 0; }
void reiter_adr_setzen(TabSet& t, uint64_t i, const uint8_t* s, uint64_t n);
inline const uint8_t* reiter_adr_p(const TabSet& t, uint64_t i) { return t.adr[i]; }
inline uint64_t reiter_adr_n(const TabSet& t, uint64_t i) { return i < t.zahl ? t.adr_n[i] : 0; }
// Scales an n x n RGBA image (straight alpha) into the slot's 32 x 32 favicon.
void reiter_fav_setzen(TabSet& t, uint64_t i, const uint8_t* rgba, uint64_t n);
inline uint32_t reiter_fav_hat(const TabSet& t, uint64_t i) { return i < TABS ? t.fav_da[i] : 0; }
inline void reiter_fav_loeschen(TabSet& t, uint64_t i) {
    if (i < TABS) t.fav_da[i] = 0;
}

// ---- UI scale and rounding

constexpr double R_BTN = 6;
constexpr double R_FELD = 8;
constexpr double RAHMEN = 2;
constexpr double TEXT_PX = 14;
constexpr double SYM_PX = 20;
constexpr double SCHLOSS_PX = 14;
constexpr double LEISTE_X = 0;
constexpr double LEISTE_Y = 0;
constexpr int64_t KOPF_H = 40;      // head row
constexpr int64_t ZEILE_H = 34;     // top tab row
constexpr int64_t FKNOPF_B = 46;    // window button
constexpr int64_t FKNOPF_H = 32;
constexpr int64_t SPALTE_AUF = 240;  // left column, expanded
constexpr int64_t SPALTE_ZU = 36;    // collapsed

// Hit codes of the tab strip.
constexpr uint32_t T_REITER = 100;
constexpr uint32_t T_ZU = 200;
constexpr uint32_t T_PLUS = 300;
constexpr uint32_t T_KOPF = 301;
constexpr uint32_t T_MINI = 310;
constexpr uint32_t T_MAXI = 311;
constexpr uint32_t T_SCHLIESSEN = 312;
constexpr uint32_t T_ZIEHEN = 313;
// Head-row zones.
constexpr uint32_t Z_ZURUECK = 1;
constexpr uint32_t Z_VOR = 2;
constexpr uint32_t Z_NEU = 3;
constexpr uint32_t Z_FELD = 4;
constexpr uint32_t Z_MENUE = 5;
constexpr uint32_t Z_PILLE = 6;
constexpr uint32_t Z_STERN = 7;
constexpr uint32_t Z_ZOOM = 8;
constexpr uint32_t Z_DL = 9;

void ui_skala_setzen(double percent);
double ui_skala();
int64_t ud(double n);
int64_t ul(double n);
double ulf(double x);
void ui_breite(uint64_t pixels);
int64_t ux(double x);
int64_t rund_ab(double x);
inline double klemm(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- Sizes from the tab set

int64_t fknopf_b(const TabSet& t);
int64_t fknopf_h(const TabSet& t);
int64_t reiter_zeile_h(const TabSet& t);
int64_t fknopf_breite(const TabSet& t);
int64_t seiten_breite(const TabSet& t);
int64_t oben_hoehe(const TabSet& t);
// oben_hoehe of a tab set that may be absent (0 then).
inline int64_t oben_hoehe_p(const TabSet* t) { return t != nullptr ? oben_hoehe(*t) : 0; }
inline int64_t kopf_reiter_y(const TabSet&) { return 0; }
inline int64_t kopf_adress_y(const TabSet& t) { return oben_hoehe(t); }
inline int64_t kopf_hoehe(const TabSet& t) { return oben_hoehe(t) + KOPF_H; }
bool fbutton_rect(const TabSet& t, int64_t W, uint64_t i, int64_t& x, int64_t& y, int64_t& w, int64_t& h);

// ---- Head-row state (each setter answers 1 when the value changed)

uint32_t upd_pill_setzen(uint32_t v);
uint32_t stern_setzen(uint32_t v);
uint32_t zoom_pz_setzen(uint32_t v);
uint32_t dl_zahl_setzen(uint32_t v);
uint32_t upd_pill_art();
uint32_t stern_art();
uint32_t zoom_pz();
uint32_t dl_zahl();

// ---- Head-row layout, units; 0 means not shown

inline int64_t btn_x(uint64_t i) { return 6 + 36 * int64_t(i); }
inline int64_t feld_x() { return 118; }
inline int64_t menue_platz() { return 40; }
int64_t menue_x(int64_t W);
int64_t upd_platz();
int64_t upd_x(int64_t W);
int64_t dl_x(int64_t W);
int64_t feld_w(int64_t W);
int64_t stern_x(int64_t W);
int64_t zoom_x(int64_t W);
double feld_rechts_weg(int64_t W);
inline int64_t schloss_platz(uint32_t mark) { return mark ? 20 : 0; }
inline int64_t feld_text_x(int64_t) { return 130; }
inline int64_t feld_text_x_s(int64_t, uint32_t mark) { return mark ? 146 : 130; }
double feld_text_breite(int64_t W);
double feld_text_breite_s(int64_t W, uint32_t mark);
inline double sb0(double a, double b) { return a - 36 - b > 0 ? a - 36 - b : 0; }
double adr_breite_bis(const FontSet* font, const uint8_t* text, uint64_t n);
uint32_t schloss_treffer(int64_t W, uint32_t mark, int64_t x, int64_t y);

// ---- Tab-strip layout and hit tests, units

int64_t oben_reiter_b(const TabSet& t, int64_t W);
int64_t oben_sichtbar(const TabSet& t, int64_t W);
int64_t links_sichtbar(const TabSet& t, int64_t H);
bool tab_rect(const TabSet& t, int64_t W, int64_t H, uint64_t i, int64_t& x, int64_t& y, int64_t& w, int64_t& h);
bool plus_rect(const TabSet& t, int64_t W, int64_t H, int64_t& x, int64_t& y, int64_t& w, int64_t& h);
bool close_rect(int64_t x, int64_t y, int64_t w, int64_t h, int64_t& cx, int64_t& cy);
int64_t reiter_klick_ende(const TabSet& t, int64_t W);
// The strip's hit code: 0, T_REITER + i, T_ZU + i, T_PLUS, T_KOPF, T_MINI..T_ZIEHEN.
uint32_t reiter_treffer(const TabSet& t, int64_t W, int64_t H, int64_t x, int64_t y);
// The head row's zone, Z_* or 0.
uint32_t chrome_treffer(int64_t W, int64_t x, int64_t y);

// ---- Drawing

void chrome_new(Chrome& c);
[[nodiscard]] uint32_t chrome_init(Chrome& c, uint64_t width, uint64_t height);
void chrome_free(Chrome& c);
inline uint32_t chrome_ok(const Chrome& c) { return c.ok; }
inline void maler(UiPainter& p, Canvas* c) { uipaint::painter_set_canvas(p, c); }
inline void maler_txt(UiPainter& p, Canvas* c, const FontSet* f) {
    uipaint::painter_set_canvas(p, c);
    uipaint::painter_set_font(p, f);
}
inline uint32_t deck(uint32_t c) { return c | 0xFF000000u; }
// A 0x00RRGGBB colour as 0x00BBGGRR (and back).
inline uint32_t rb_tausch(uint32_t c) { return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16; }
// The colours as the Chrome hands them to its canvas: col itself, or, while c.bgr is set, tmp
// filled with them in the window's order.
const ColorSet& farben_fuer(const Chrome& c, const ColorSet& col, ColorSet& tmp);
// The process's measuring painter, bound to the font.
UiPainter& mess_maler(const FontSet* font);
double sym_ausgleich(uint64_t id);
inline uint32_t b8(const uint8_t* s, uint64_t i) { return s[i]; }

void fr(Canvas& cv, uint32_t colour, double x0, double y0, double x1, double y1);
inline void strich(Canvas& cv, uint32_t colour, double x, double y, double w, double h) {
    fr(cv, colour, x, y, x + w, y + h);
}
void rund(Canvas& cv, Chrome& c, uint32_t colour, double x, double y, double w, double h, double r);
void rund_rahmen(Canvas& cv, Chrome& c, uint32_t ring, uint32_t fill, double x, double y, double w, double h,
                 double r, double b);
void symbol(Canvas& cv, Chrome& c, uint64_t id, uint32_t colour, bool mirror, double cx, double cy, double size);
uint32_t symbol_d(Canvas& cv, Chrome& c, uint64_t id, uint32_t colour, bool mirror, double cx, double cy,
                  double size);
double text(Canvas& cv, Chrome& c, const FontSet* font, uint32_t colour, const uint8_t* s, uint64_t n, double x,
            double baseline, double size);
double text_gekuerzt(Canvas& cv, Chrome& c, const FontSet* font, uint32_t colour, const uint8_t* s, uint64_t n,
                     double x, double baseline, double size, double room);
double text_breite(const FontSet* font, const uint8_t* s, uint64_t n, double size);
uint64_t passt_bis(const FontSet* font, const uint8_t* s, uint64_t n, double size, double width);
// The status as the head row shows it, in out, at most room wide: its first line; when that is
// wider, the middle of its path (from the first "/" that begins a word to the last "/") gives way
// to an ellipsis, so that a saved file's name and what follows it stay; a line still too wide, or
// one without a path, loses its end to the ellipsis.
void status_zeile(const FontSet* font, const uint8_t* t, uint64_t n, double size, double room, Buf& out);
// The ellipsis: U+2026 when the font draws it, else three full stops.
const uint8_t* ell_waehlen(const FontSet* font, double size, uint64_t& len, double& width);

void chrome_draw(Canvas& cv, Chrome& c, const ColorSet& col, const FontSet* font, int64_t W, const uint8_t* feld,
                 uint64_t feld_n, uint32_t focused, const uint8_t* status, uint64_t status_n, uint32_t back,
                 uint32_t fwd, uint32_t hover, uint32_t status_err, uint32_t mark, double progress);
void chrome_draw_sel(Canvas& cv, Chrome& c, const ColorSet& col, const FontSet* font, int64_t W, const uint8_t* s,
                     uint64_t n, uint64_t sel_a, uint64_t sel_b, uint64_t caret, uint32_t caret_shown,
                     uint32_t mark, double scroll);
void reiter_draw(Canvas& cv, Chrome& c, const TabSet& t, const ColorSet& col, const FontSet* font, int64_t W,
                 int64_t H, uint32_t hover);
// bgr: the colours are in the window's order (Chrome::bgr), and so the buttons' own must be.
void fknopf_draw(Canvas& cv, const TabSet& t, const ColorSet& col, int64_t W, uint32_t hover, uint32_t bgr = 0);
void fknopf_zeichen(Canvas& cv, uint64_t i, double x, double y, double w, double h, uint32_t colour,
                    uint32_t maximised, double k);
void fav_malen(Canvas& cv, const TabSet& t, uint64_t i, double x, double y, uint32_t bgr = 0);

// ---- Panel

constexpr uint32_t PANEL_ZU = 0;
constexpr uint32_t PANEL_INFO = 1;
constexpr uint32_t PANEL_DL = 2;
constexpr uint32_t PANEL_KARTE = 3;
constexpr uint64_t PANEL_ZEILEN = 8;
constexpr uint64_t PANEL_TEXT = 2048;

void tafel_auf(uint32_t art, uint64_t x);
void tafel_zu();
uint32_t tafel_an();
uint32_t tafel_art();
void tafel_zeile(const uint8_t* s, uint64_t n, uint32_t strong);
const Panel& tafel();
void tafel_rect(const FontSet* font, int64_t w, int64_t h, int64_t t, int64_t& x, int64_t& y, int64_t& width,
                int64_t& height);
void tafel_draw(Canvas& cv, Chrome& c, const ColorSet& col, const FontSet* font, int64_t x, int64_t y,
                int64_t width, int64_t height);

}  // namespace chrome
