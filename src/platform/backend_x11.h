// The X11 half of the window backend; every function answers false (or nothing) when the program
// was built without Xlib.
#pragma once
#include "platform/backend.h"

namespace backend {

bool x11_open(WindowSurface& s);
bool x11_make(WindowSurface& s, uint64_t width, uint64_t height);
bool x11_show(WindowSurface& s);
bool x11_title(WindowSurface& s, const uint8_t* text, uint64_t len);
bool x11_buffer(WindowSurface& s, uint64_t width, uint64_t height);  // (re)builds the back buffer
bool x11_present_rows(WindowSurface& s, uint64_t y0, uint64_t y1);
bool x11_screen(WindowSurface& s, uint64_t* width, uint64_t* height);
// The work area (_NET_WORKAREA of the current desktop, else the whole screen).
bool x11_work_area(WindowSurface& s, int64_t* x, int64_t* y, uint64_t* width, uint64_t* height);
bool x11_move(WindowSurface& s, int64_t x, int64_t y);
// The own frame: the window manager is asked to draw no decoration (_MOTIF_WM_HINTS); on false
// it draws its own again.
bool x11_frame_own(WindowSurface& s, bool on);
// Whether the window manager shows the window maximised (_NET_WM_STATE).
bool x11_is_max(const WindowSurface& s);
// The window buttons of the own frame and its caption: iconify, maximise or restore (EWMH
// _NET_WM_STATE toggle), and a move the window manager carries out with the held button
// (_NET_WM_MOVERESIZE).
bool x11_minimise(WindowSurface& s);
bool x11_maximise_toggle(WindowSurface& s);
bool x11_move_drag(WindowSurface& s);
int x11_fd(WindowSurface& s);
void x11_drain(WindowSurface& s);  // handles every queued X event
void x11_close(WindowSurface& s);
uint64_t x11_dpi(WindowSurface& s);

}  // namespace backend
