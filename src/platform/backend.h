// The window backend: one top-level window with a 32-bit back buffer (bytes B, G, R, 0), the ring of
// window events it fills, and the updater processes. Two implementations share this record: an X11
// window (Xlib, MIT-SHM where the server offers it) and an off-screen surface that draws into memory
// and waits on a self-pipe. SIGTERM and SIGINT reach either as a close event.
#pragma once
#include <cstdint>

namespace backend {

constexpr uint64_t RING_SLOTS = 64;  // holds at most 63 events

// Event kinds.
constexpr uint32_t EV_EXPOSE = 1;
constexpr uint32_t EV_KEY = 2;
constexpr uint32_t EV_BUTTON = 3;  // a = 1 left, 2 middle, 3 right, 4 wheel forward, 5 wheel back
constexpr uint32_t EV_RESIZE = 4;  // x, y = the new client width and height
constexpr uint32_t EV_CLOSE = 5;
constexpr uint32_t EV_CHAR = 6;    // a = one UTF-16 code unit
constexpr uint32_t EV_MOTION = 7;
constexpr uint32_t EV_THEME = 8;

// Modifier bits.
constexpr uint32_t MOD_SHIFT = 1;
constexpr uint32_t MOD_CTRL = 4;
constexpr uint32_t MOD_LEFT_HELD = 0x100;  // motion only

// Key codes (X11 evdev codes of the same keys; 300-302 the zoom keys).
constexpr uint32_t KEY_ESCAPE = 9;
constexpr uint32_t KEY_RETURN = 36;
constexpr uint32_t KEY_BACKSPACE = 22;
constexpr uint32_t KEY_TAB = 23;
constexpr uint32_t KEY_DOWN = 116;
constexpr uint32_t KEY_UP = 111;
constexpr uint32_t KEY_PAGE_DOWN = 117;
constexpr uint32_t KEY_PAGE_UP = 112;
constexpr uint32_t KEY_LEFT = 113;
constexpr uint32_t KEY_RIGHT = 114;
constexpr uint32_t KEY_HOME = 110;
constexpr uint32_t KEY_END = 115;
constexpr uint32_t KEY_DELETE = 119;
constexpr uint32_t KEY_ZOOM_IN = 300;
constexpr uint32_t KEY_ZOOM_OUT = 301;
constexpr uint32_t KEY_ZOOM_RESET = 302;

struct EventRing {
    uint32_t kind[RING_SLOTS];
    uint32_t a[RING_SLOTS];
    uint32_t x[RING_SLOTS];
    uint32_t y[RING_SLOTS];
    uint32_t state[RING_SLOTS];
    uint64_t write_pos;
    uint64_t read_pos;
};

constexpr uint32_t KIND_NONE = 0;
constexpr uint32_t KIND_X11 = 1;
constexpr uint32_t KIND_OFFSCREEN = 2;

struct X11Parts;  // the Xlib handles, private to the X11 backend

struct WindowSurface {
    EventRing ring;
    uint32_t* pixels;  // the back buffer, width x height words; null when there is none
    uint64_t width;
    uint64_t height;
    uint64_t dpi;  // 96 until the display tells otherwise
    uint32_t kind;  // KIND_*
    uint8_t open;
    uint8_t dragging;
    uint8_t poison;      // new back buffers are filled with magenta
    uint8_t dark;        // the system theme is dark
    uint8_t dark_known;  // the system theme was read
    X11Parts* x11;
};

// ---- Event ring

void surface_new(WindowSurface& s);
void push_ev(WindowSurface& s, uint32_t kind, uint32_t a, uint32_t x, uint32_t y, uint32_t state);
// Takes the oldest event (pumping once without waiting when the ring is empty); false when none.
bool r_next(WindowSurface& s, uint32_t* kind, uint32_t* a, uint32_t* x, uint32_t* y, uint32_t* state);
bool r_pending(const WindowSurface& s);
// Pumps without waiting, then whether a key, button or character event is queued.
bool r_input_pending(WindowSurface& s);
// The key code of an X keysym (the unshifted symbol of the key); 0 for keys without a code.
uint32_t vkey(uint64_t keysym);
// Whether a character event is pushed for this code unit with these modifier bits.
bool char_pushed(uint32_t unit, uint32_t state);
// Where pushes of input events are reported (the page driver's waiting-input note); null for none.
void input_note_set(void (*hook)());
// What runs when the display connection is lost (the X server went away), before the process
// ends with status 0: the shell saves its stores there. Null: nothing is saved.
void lost_display_set(void (*hook)());

// ---- The window

// Opens the connection to the display (X11) or prepares the off-screen surface. want_x11 false,
// or no display to be had, gives the off-screen backend when allow_offscreen; false otherwise.
bool r_open(WindowSurface& s, bool want_x11, bool allow_offscreen);
// Creates the window and its back buffer at the client size; the window is not shown yet.
bool r_make(WindowSurface& s, uint64_t width, uint64_t height);
bool r_show(WindowSurface& s);
bool r_title(WindowSurface& s, const uint8_t* text, uint64_t len);
// Rebuilds the back buffer at a new size (contents lost); false keeps the old one.
bool r_maximise(WindowSurface& s, uint64_t width, uint64_t height);
// The work area's size: the screen less the panels (false when it cannot be read).
bool r_screen(WindowSurface& s, uint64_t* width, uint64_t* height);
// Centres the window on the work area; false for the off-screen surface.
bool r_centre(WindowSurface& s);
// The own frame (no decoration by the window manager) and its window buttons and caption drag;
// false for the off-screen surface.
bool r_frame_own(WindowSurface& s, bool on);
bool r_ist_max(const WindowSurface& s);
bool r_minimieren(WindowSurface& s);
bool r_maxi_wechsel(WindowSurface& s);
bool r_ziehen(WindowSurface& s);
// Copies the whole back buffer to the window: the one way pixels reach the screen.
bool r_present(WindowSurface& s);
// Copies a band of the back buffer (rows y0..y1) to the window.
bool r_present_rows(WindowSurface& s, uint64_t y0, uint64_t y1);
bool r_fill(WindowSurface& s, uint32_t colour, int64_t x, int64_t y, int64_t w, int64_t h);
// Handles queued window messages, waiting up to timeout_ms for one when none is queued (negative:
// no limit, 0: no wait). Waits on the display connection and the self-pipe; never spins.
void pumpe(WindowSurface& s, int64_t timeout_ms);
void r_close(WindowSurface& s);
// Writes the back buffer as binary PPM, created 0644; false on failure.
bool r_ppm(const WindowSurface& s, const char* path);
// The DPI the display announces (Xft.dpi), 0 when none.
uint64_t r_dpi(WindowSurface& s);

// Makes SIGTERM, SIGINT and SIGHUP push a close event (through the self-pipe); call once.
bool signals_install();
// Whether the run was asked to end: SIGTERM, SIGINT or SIGHUP arrived, or a close event was
// pushed. Work that reads no events (a load waiting on a server, a batch run) looks here.
bool end_asked();
// A wake-up from another context: the next pump returns at once.
void wake();

// ---- Updater processes

// Where the updater and the browser lie: the folder of the running executable.
// Writes folder + "/" + name into buf (capacity cap, zero-terminated); false when it does not fit.
bool neben_exe(char* buf, uint64_t cap, const char* name);
// Starts the program at path with these arguments (null-terminated list, argv[0] first); the
// process id, or 0 when it did not start.
int64_t prozess_los(const char* path, const char* const* argv);
// Starts the updater beside the executable with "--jetzt" (mode != 0) or "--pruefen"; false while
// one runs or when it cannot start.
bool r_update_run(uint32_t mode);
// -2 no updater process, -1 still running, else its exit code (once).
int64_t r_update_poll();
bool r_update_start(bool now);
bool r_restart_self();
// For tests: the updater's file name (default "tamrel-update").
void update_name_set(const char* name);

}  // namespace backend
