// The chrome in the window: the shell's references for chrome drawing, the head row and tab
// strip copied into the back buffer, the overlays (menu, panel) over the page, the page's text
// caret, the load progress, the panels' fillers, the download list and the bookmark star.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "graphics/canvas.h"
#include "chrome/chrome.h"
#include "chrome/menue.h"
#include "profile/konto.h"
#include "platform/window.h"

struct HttpClient;
struct CommandBar;
struct SuggestList;

// What the main document's own connection proved, set by the page loader after the document
// (not a subresource) arrived. The lock and the "checked" texts show only on this evidence.
struct DocConn {
    uint32_t tls_done;       // the handshake completed
    uint32_t cert_ok;        // the certificate chain was verified for the host
    uint32_t tls_minor;      // 3 for TLS 1.3, 2 for TLS 1.2
    uint32_t mixed_blocked;  // the page asked for insecure subresources that were blocked
    uint32_t error_page;     // an error page is shown in place of the document
    uint8_t host[256];
    uint64_t host_n;
    uint16_t port;  // the connection's port (the scheme's default when the address named none)
};

// The shell's references for chrome drawing and input, published once the window exists.
struct ShellRefs {
    Window* win;
    Canvas ueber;  // overlays, window-sized
    Buf ueber_px;
    Chrome* chrome;
    ColorSet* farben;
    const FontSet* font;
    Buf* feld;  // the address-field text
    const uint8_t* status;
    uint64_t status_n;
    uint64_t breite;  // window size in device pixels
    uint64_t hoehe;
    uint32_t fokus;
    uint32_t zone;  // head-row hover zone
    uint32_t zurueck;
    uint32_t vor;
    Buf seite_px;  // the page area's last frame, 0x00RRGGBB words, rows of the page area's width
    uint64_t sel_a;
    uint64_t sel_b;
    uint64_t caret;
    uint32_t caret_an;
    double scroll;  // address-field scroll, units
    uint32_t status_fehler;
    uint32_t seitenfarbe;
    uint32_t sicher;  // security mark: 0 none, 1 secure, 2 not secure, 3 internal page
    TabSet* reiter;
    uint32_t reiter_zone;  // tab-strip hover code
    CommandBar* befehle;
    const uint8_t* bef_text;
    uint64_t bef_text_n;
    SuggestList* vorschlaege;
    uint64_t vor_zeile;  // suggestion hover row, 0xFFFFFFFF for none
    uint32_t kasten_farbe;
    double zoom;  // page zoom factor, 1.0 = 100 %
    double dpr;   // effective device-pixel ratio
    // The page caret reported by the page's input script: x, y, height (CSS px), colour, shown.
    const double* caret_slots;
    const uint32_t* caret_erlaubt;  // the page-caret enable flag; null: never
    DocConn doc;
};

// Remembered downloads, newest last.
struct DownloadList {
    uint64_t zahl;
    uint8_t namen[2048];
    uint64_t anfang[6];
    uint64_t laenge[6];
    uint64_t groesse[6];
    uint64_t belegt;
    uint8_t ordner[512];
    uint64_t ordner_n;
};

namespace tamrel_app {

// The published references; null before the window exists.
void refs_setzen(ShellRefs* r);
ShellRefs* refs();

extern MainMenu* main_menu;
extern uint32_t menu_hover;
// The command bar's and the suggestion list's drawing entries, installed by their module;
// zeichne_leiste calls them in the overlay order.
extern void (*zeichne_befehle_haken)();
extern void (*zeichne_vorschlaege_haken)();

// The y where the page area begins, in window pixels.
int64_t seite_y();
// The left edge of the page area, in window pixels (the left column's width).
int64_t seite_x();
// Copies w x h words into the back buffer at (x, y), clipped; false without a back buffer.
bool r_image(Window& win, const uint32_t* px, uint64_t w, uint64_t h, int64_t x, int64_t y);

void zeichne_leiste(double progress);
void zeichne_reiter();
void zeichne_menue();
void zeichne_tafel();
uint64_t caret_schluessel(uint8_t focused, uint32_t second, double scroll);
void caret_malen(Window& win, uint64_t width, uint64_t height, double scroll);
void status_art(uint32_t err);
void balken(double progress);
void balken_stufe(uint64_t start_us, double progress);
uint64_t blit_zahl();

void grund_von_seite(Canvas& target, double x, double y, double w, double h);
// grund_von_seite leaving the whole pixels hx0..hx1 x hy0..hy1 (ends exclusive) as they are.
void grund_ohne(Canvas& target, double x, double y, double w, double h, int64_t hx0, int64_t hy0, int64_t hx1,
                int64_t hy1);
void kasten_raus(Canvas& c, Buf& px, Window& win, double x, double y, double w, double h, uint64_t ww,
                 uint64_t wh, uint32_t fill);

// 1 when the address field shows the main document's own verified TLS connection.
uint32_t doc_sicher(const ShellRefs& r);
// The page loader's record of the main document's connection.
void doc_verbindung_merken(const HttpClient* client, uint32_t cert_ok, const uint8_t* host, uint64_t host_n, uint16_t port,
                           uint32_t mixed_blocked, uint32_t error_page);

// Panels.
void tafel_dl(uint64_t x);
void tafel_info(const HttpClient* client, uint64_t x);
void tafel_karte(const TabSet& t, uint64_t i, uint64_t x);
void dl_merken(const uint8_t* name, uint64_t name_n, const uint8_t* path, uint64_t path_n, uint64_t size);
const DownloadList& downloads();
void zahl_anhaengen(Buf& b, uint64_t n);
void groesse_anhaengen(Buf& b, uint64_t size);

// Bookmark star.
void stern_aus_adresse();
// The star clicked: bookmarks the field's page or removes its bookmark and saves at once. 1 changed
// and saved, 2 not saved (the change is taken back and the star shows what is on disk), 0 nothing.
uint32_t stern_umschalten(const ProfilePaths& p);
// "tamrel:" addresses are built in the program.
bool ist_intern_adresse(const uint8_t* s, uint64_t n);

}  // namespace tamrel_app
