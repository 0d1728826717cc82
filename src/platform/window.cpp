#include "platform/window.h"

namespace window {
namespace {

uint64_t presents = 0;

void refresh_dpi(Window& w) {
    const uint64_t d = backend::r_dpi(w.surface);
    if (d >= 48 && d <= 960) w.surface.dpi = d;
    w.dpi = w.surface.dpi ? w.surface.dpi : 96;
}

}  // namespace

Window& window_new(Window& w) {
    w = Window{};
    backend::surface_new(w.surface);
    w.dpi = 96;
    return w;
}

bool open_window(Window& w, bool want_x11, bool allow_offscreen) {
    if (!backend::r_open(w.surface, want_x11, allow_offscreen)) return false;
    theme_aufloesen(w);
    return true;
}

bool make(Window& w, uint64_t width, uint64_t height) {
    if (!backend::r_make(w.surface, width, height)) return false;
    w.width = w.surface.width;
    w.height = w.surface.height;
    refresh_dpi(w);
    return true;
}

bool screen(Window& w, uint64_t* width, uint64_t* height) { return backend::r_screen(w.surface, width, height); }
bool centre(Window& w) { return backend::r_centre(w.surface); }
bool frame_can(const Window&) { return true; }
bool frame_own(Window& w, bool on) { return backend::r_frame_own(w.surface, on); }
bool ist_max(const Window& w) { return backend::r_ist_max(w.surface); }
bool minimieren(Window& w) { return backend::r_minimieren(w.surface); }
bool maxi_wechsel(Window& w) { return backend::r_maxi_wechsel(w.surface); }
bool ziehen(Window& w) { return backend::r_ziehen(w.surface); }
bool show_window(Window& w) { return backend::r_show(w.surface); }
bool title(Window& w, const uint8_t* text, uint64_t len) { return backend::r_title(w.surface, text, len); }
void close_window(Window& w) { backend::r_close(w.surface); }
bool is_open(const Window& w) { return w.surface.open != 0; }
bool offscreen(const Window& w) { return w.surface.kind == backend::KIND_OFFSCREEN; }
uint64_t width(const Window& w) { return w.width; }
uint64_t height(const Window& w) { return w.height; }
uint64_t dpi(const Window& w) { return w.dpi_override > 0 ? w.dpi_override : w.dpi; }
void set_dpi(Window& w, uint64_t d) { w.dpi_override = d; }
uint64_t uiscale(const Window& w) { return dpi(w) * 1000 / 96; }
uint64_t scaled(const Window& w, uint64_t v) { return (v * dpi(w) + 48) / 96; }

bool resize(Window& w, uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return false;
    if (!backend::r_maximise(w.surface, width, height)) return false;
    w.width = w.surface.width;
    w.height = w.surface.height;
    return true;
}

bool fill(Window& w, uint32_t colour, int64_t x, int64_t y, int64_t width, int64_t height) {
    return backend::r_fill(w.surface, colour, x, y, width, height);
}
uint32_t* pixels(Window& w) { return w.surface.pixels; }

bool present(Window& w) {
    presents++;
    return backend::r_present(w.surface);
}
bool present_rows(Window& w, uint64_t y0, uint64_t y1) {
    presents++;
    return backend::r_present_rows(w.surface, y0, y1);
}
uint64_t present_n() { return presents; }
bool save_ppm(const Window& w, const char* path) { return backend::r_ppm(w.surface, path); }
void set_poison(Window& w, bool on) { w.surface.poison = on ? 1 : 0; }
uint32_t poison_colour() { return 0xFF00FF; }
bool dragging(const Window& w) { return w.surface.dragging != 0; }
bool pending(const Window& w) { return backend::r_pending(w.surface); }
bool input_pending(Window& w) { return backend::r_input_pending(w.surface); }

bool wait_event(Window& w, int64_t timeout_ms) {
    if (backend::r_pending(w.surface)) return true;
    backend::pumpe(w.surface, timeout_ms);
    return backend::r_pending(w.surface);
}

uint32_t next_event(Window& w) {
    uint32_t k = 0, a = 0, x = 0, y = 0, st = 0;
    if (!backend::r_next(w.surface, &k, &a, &x, &y, &st)) {
        w.ev_kind = 0;
        return 0;
    }
    w.ev_kind = k;
    w.ev_a = a;
    w.ev_x = x;
    w.ev_y = y;
    w.ev_state = st;
    if (k == backend::EV_RESIZE) {
        if (x > 0 && y > 0 && (x != w.width || y != w.height)) {
            w.width = x;
            w.height = y;
            (void)backend::r_maximise(w.surface, x, y);  // on failure nothing is drawn until the next resize
        }
        refresh_dpi(w);
    } else if (k == backend::EV_THEME) {
        theme_aufloesen(w);
    }
    return k;
}

uint32_t ev_a(const Window& w) { return w.ev_a; }
uint32_t ev_x(const Window& w) { return w.ev_x; }
uint32_t ev_y(const Window& w) { return w.ev_y; }
uint32_t ev_state(const Window& w) { return w.ev_state; }

void set_theme(Window& w, uint32_t mode) {
    w.theme_mode = mode;
    theme_aufloesen(w);
}
uint32_t theme_mode(const Window& w) { return w.theme_mode; }
bool dark(const Window& w) { return w.dark != 0; }
bool theme_known(const Window& w) { return w.theme_known != 0; }

bool theme_reload(Window& w) {
    const uint8_t before = w.dark;
    theme_aufloesen(w);
    return before != w.dark;
}

void theme_aufloesen(Window& w) {
    if (w.theme_mode == 1 || w.theme_mode == 2) {
        w.dark = w.theme_mode == 2;
        w.theme_known = 1;
        w.surface.dark = w.dark;
        w.surface.dark_known = 1;
        return;
    }
    w.dark = w.surface.dark;
    w.theme_known = w.surface.dark_known;
    w.surface.dark_known = 1;
}

uint32_t rgb_to_bgrx(uint32_t colour) { return colour & 0xFFFFFF; }
void to_bgrx(const uint32_t* src, uint32_t* dst, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) dst[i] = src[i] & 0xFFFFFF;
}

bool update_start(bool now) { return backend::r_update_start(now); }
bool update_run(uint32_t mode) { return backend::r_update_run(mode); }
int64_t update_poll() { return backend::r_update_poll(); }
bool restart_self() { return backend::r_restart_self(); }

}  // namespace window
