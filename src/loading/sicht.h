// The page viewport in window and CSS pixels, the page zoom and the device-pixel ratios it
// feeds.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "loading/malen.h"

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
// The system ratio the switch table sets from --zoom= (0: none).
extern double schalter_zoom;
// The UI scale from the window's DPI, the system ratio from --zoom= (schalter_zoom).
void zoom_dpr_lesen(const Window& w);

}  // namespace tamrel_app
