// The window as the shell sees it: the backend's surface followed by the adopted size, the DPI,
// the current event and the theme.
#pragma once
#include <cstdint>

#include "platform/backend.h"

struct Window {
    backend::WindowSurface surface;
    uint64_t width;
    uint64_t height;
    uint64_t dpi;
    uint64_t dpi_override;
    uint32_t ev_kind;
    uint32_t ev_a;
    uint32_t ev_x;
    uint32_t ev_y;
    uint32_t ev_state;
    uint32_t theme_mode;  // 0 follow the system, 1 light, 2 dark
    uint8_t dark;
    uint8_t theme_known;
};

namespace window {

Window& window_new(Window& w);
// want_x11 false, or no display: the off-screen backend when allow_offscreen.
bool open_window(Window& w, bool want_x11, bool allow_offscreen);
bool make(Window& w, uint64_t width, uint64_t height);
bool screen(Window& w, uint64_t* width, uint64_t* height);
// Centres the window on the work area (nothing for the off-screen surface).
bool centre(Window& w);
// The own frame: the window draws its caption and buttons itself. frame_can: whether this system
// offers it (X11 window managers take the Motif decoration hint); frame_own: asks for it (on)
// or for the system frame back; false when the window cannot have it.
bool frame_can(const Window& w);
bool frame_own(Window& w, bool on);
bool ist_max(const Window& w);
bool minimieren(Window& w);
bool maxi_wechsel(Window& w);
// A press on the own caption: the window manager moves the window with the held button.
bool ziehen(Window& w);
bool show_window(Window& w);
bool title(Window& w, const uint8_t* text, uint64_t len);
void close_window(Window& w);
bool is_open(const Window& w);
bool offscreen(const Window& w);
uint64_t width(const Window& w);
uint64_t height(const Window& w);
uint64_t dpi(const Window& w);
void set_dpi(Window& w, uint64_t d);
uint64_t uiscale(const Window& w);
uint64_t scaled(const Window& w, uint64_t v);
bool resize(Window& w, uint64_t width, uint64_t height);
bool fill(Window& w, uint32_t colour, int64_t x, int64_t y, int64_t width, int64_t height);
uint32_t* pixels(Window& w);
// Every copy of the back buffer to the screen comes through here.
bool present(Window& w);
bool present_rows(Window& w, uint64_t y0, uint64_t y1);
uint64_t present_n();
bool save_ppm(const Window& w, const char* path);
void set_poison(Window& w, bool on);
uint32_t poison_colour();
bool dragging(const Window& w);
bool pending(const Window& w);
bool input_pending(Window& w);
bool wait_event(Window& w, int64_t timeout_ms);
uint32_t next_event(Window& w);
uint32_t ev_a(const Window& w);
uint32_t ev_x(const Window& w);
uint32_t ev_y(const Window& w);
uint32_t ev_state(const Window& w);
void set_theme(Window& w, uint32_t mode);
uint32_t theme_mode(const Window& w);
bool dark(const Window& w);
bool theme_known(const Window& w);
bool theme_reload(Window& w);
void theme_aufloesen(Window& w);
uint32_t rgb_to_bgrx(uint32_t colour);
void to_bgrx(const uint32_t* src, uint32_t* dst, uint64_t n);
bool update_start(bool now);
bool update_run(uint32_t mode);
int64_t update_poll();
bool restart_self();

}  // namespace window
