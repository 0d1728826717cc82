// The page viewport in window and CSS pixels, the page zoom and the device-pixel ratios it
// feeds, the address field's security mark and the completion of a typed address.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "loading/malen.h"
#include "shell/schalter.h"

struct Window;

namespace tamrel_app {

// The view scale, process-wide.
struct ViewScale {
    double dpr;        // device pixels per CSS pixel: system ratio x page zoom
    double sys_ratio;  // --zoom= / 100, else 1
    double page_zoom;  // one of ZOOM_STUFEN
    double ui_scale;   // the chrome's scale, 1 to 4
};
extern ViewScale view_scale;
// The tab set's strip as the page area sees it; null while there is no tab set.
extern const TabSet* sicht_tabs;

constexpr uint32_t ZOOM_STUFEN_N = 17;
extern const double ZOOM_STUFEN[ZOOM_STUFEN_N];
constexpr uint64_t KOPF_HOEHE = 40;  // the head row without a tab set, before the UI scale

int64_t sicht_w(int64_t window_w);
int64_t sicht_h(int64_t window_h);
double css_w(int64_t window_w);
double css_h(int64_t window_h);
uint32_t zoom_prozent();
// Direction 0 resets to 1, above 0 steps in, below 0 out; 1 when the page zoom changed.
uint8_t zoom_stufe(int32_t dir);
// The UI scale from the window's DPI, the system ratio from --zoom= (schalter_zoom).
void zoom_dpr_lesen(const Window& w);

// Security mark: 0 none, 1 secure, 2 not secure, 3 internal page.
constexpr uint32_t SICHER_KEINE = 0;
constexpr uint32_t SICHER_JA = 1;
constexpr uint32_t SICHER_NEIN = 2;
constexpr uint32_t SICHER_INTERN = 3;
// The address field's state as this needs it; the chrome fills the slot, null until then.
struct AdressFeld {
    Buf* address;
    uint32_t* mark;
};
extern AdressFeld* sicht_adressfeld;
// Recognises internal addresses; empty until the internal pages exist.
extern bool (*ist_intern_haken)(const uint8_t* addr, uint64_t len);
uint32_t sicherheit_von(const uint8_t* addr, uint64_t len);
void sicher_setzen();

constexpr uint64_t ADRESSE_MAX = 900;
// Puts "http://" or "https://" before a typed address without a scheme; 1 when it did.
uint8_t adresse_ergaenzen(Buf& text);

}  // namespace tamrel_app
