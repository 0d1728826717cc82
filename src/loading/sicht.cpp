/*
 * Works out how much of the window the page gets and at which zoom it is shown. The results come
 * from the shared view_scale and sicht_tabs: with a tab set the strip code decides the page area,
 * without one the head row is taken off the height. A change of the system ratio or the page zoom
 * has to refresh dpr as well, because css_w and css_h divide by it.
 */
#include "loading/sicht.h"

#include "chrome/input.h"
#include "platform/window.h"

namespace tamrel_app {

ViewScale view_scale = {1.0, 1.0, 1.0, 1.0};
double schalter_zoom = 0.0;
const TabSet* sicht_tabs = nullptr;

const double ZOOM_STUFEN[ZOOM_STUFEN_N] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1,
                                           1.25, 1.5,  1.75, 2,  2.5,  3,   4,   5};

namespace {
int64_t rund(double v) { return int64_t(v + 0.5); }
}  // namespace

int64_t sicht_w(int64_t window_w) {
    if (!sicht_tabs) return window_w;
    return streifen_seite_w(*sicht_tabs, window_w);
}

int64_t sicht_h(int64_t window_h) {
    if (sicht_tabs) return streifen_seite_h(*sicht_tabs, window_h);
    const int64_t kopf = rund(double(KOPF_HOEHE) * view_scale.ui_scale);
    // At ui_scale 1.5 the head takes 60 pixels, so a window 600 high leaves 540; SEITE_MIN is the
    // floor for small windows.
    return window_h > kopf + int64_t(SEITE_MIN) ? window_h - kopf : int64_t(SEITE_MIN);
}

double css_w(int64_t window_w) { return double(sicht_w(window_w)) / view_scale.dpr; }
double css_h(int64_t window_h) { return double(sicht_h(window_h)) / view_scale.dpr; }

uint32_t zoom_prozent() { return uint32_t(rund(view_scale.page_zoom * 100)); }

uint8_t zoom_stufe(int32_t dir) {
    const double z = view_scale.page_zoom;
    double neu = z;
    if (dir == 0) {
        neu = 1;
    } else if (dir > 0) {
        for (double s : ZOOM_STUFEN)
            if (s > z + 0.001) {
                neu = s;
                break;
            }
    } else {
        // The table ascends, so the last smaller entry is the nearest step out: from 1 that is
        // 0.9. The margin of 0.001 keeps the current step from matching itself.
        for (double s : ZOOM_STUFEN)
            if (s < z - 0.001) neu = s;
    }
    // Already at the end of the table, or a reset at 1: dpr stays and the caller sees no change.
    if (neu == z) return 0;
    view_scale.page_zoom = neu;
    view_scale.dpr = view_scale.sys_ratio * neu;
    return 1;
}

void zoom_dpr_lesen(const Window& w) {
    double ui = double(ui_prozent(w)) / 100.0;
    view_scale.ui_scale = ui < 1 ? 1 : ui > 4 ? 4 : ui;
    view_scale.sys_ratio = schalter_zoom > 0 ? schalter_zoom : 1.0;
    view_scale.dpr = view_scale.sys_ratio * view_scale.page_zoom;
}

}  // namespace tamrel_app
