// Chrome input routing: the three breath hooks with which long work keeps the window answering
// (pump, input waiting, and the input service that takes Ctrl+L and edits the address field at
// once and hands every other event back to the main loop through the ServeState), the shortcut
// letters, the UI scale percent, the caption zones of the browser's own frame and the tab-strip
// hit from a window point.
#pragma once
#include <cstdint>

#include "chrome/editor.h"
#include "chrome/fenster.h"
#include "platform/window.h"

namespace tamrel_app {

constexpr uint64_t SERVE_ROUNDS = 64;

// Shared by the main loop and the input service.
struct ServeState {
    uint32_t enabled;  // 1 once the address field's editor exists
    Editor* editor;
    uint32_t deferred_kind;  // an event taken from the ring and left to the main loop; 0 none
    uint32_t field_focus;
    uint32_t focus_changed;
    uint32_t resize_pending;
    uint64_t resize_w;
    uint64_t resize_h;
    uint64_t calls;
    uint64_t served;
    uint64_t deferrals;
    uint64_t pump_calls;
    uint64_t rad_mehr;  // further notches of a held wheel event, taken from the ring behind it
};
extern ServeState serve;

// The caption zones of the browser's own window frame, in device pixels; the window's hit test
// reads them (a window framed by the window manager has none).
struct CaptionZones {
    uint64_t frame_h;  // 0: no caption zones
    uint64_t button_l, button_r;
    uint64_t click_x;
};
extern CaptionZones caption;

// Slots: the head-row repaint (progress < 0: no bar), the trace lines (tamrel_app::sag, which
// writes only while logging is on), and whether the window is maximised.
extern void (*leiste_haken)(double progress);
extern void (*sag_haken)(const char* tag, uint64_t n, int64_t a, int64_t b);
extern uint32_t (*ist_max_haken)(const Window& w);
// The clock of the input service (microseconds); null: the monotonic clock.
extern uint64_t (*serve_uhr)();

uint32_t strg_buchstabe(uint32_t cp, uint32_t state);
uint64_t ui_prozent(const Window& w);
void rahmen_melden(const Window& w, const TabSet& t, uint64_t width);
uint32_t maxi_abgleichen(const Window& w, TabSet& t);
uint64_t reiter_klick(const TabSet& t, uint64_t w, uint64_t h, uint64_t x, uint64_t y);

// A character event carries one UTF-16 unit: the code point once complete, else 0 (a high
// surrogate waits for its pair; a lone low surrogate is dropped).
uint32_t zeichen_aus_einheit(uint32_t unit);

void pumpe_kurz();
uint64_t eingabe_wartet();
void eingabe_schnell();
using Code0 = void (*)();
using CodeW = uint64_t (*)();
Code0 atem_code();
CodeW ein_code();
Code0 bedien_code();
template <typename F>
F code_of_atem(F const* cell) {
    return *cell;
}

// The address field's zone hit for a point in device pixels: 0, or the head-row zone (Z_FELD
// only when the point is not on the security mark).
uint32_t feld_zone(const ShellRefs& r, uint64_t x, uint64_t y);

}  // namespace tamrel_app
