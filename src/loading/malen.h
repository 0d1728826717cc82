// The page area: where it lies in the window, how its canvas is painted (whole, after a scroll
// shift, or a band of damaged rows), and how canvas pixels become the window's BGRX pixels.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "paint/display_build.h"
#include "foundation/gc.h"

struct Box;
struct Canvas;
struct Painter;
struct TabSet;

namespace tamrel_app {

// ---- Placement (window pixels)

constexpr uint64_t SEITE_MIN = 16;

// From the tab set's strip side (lage), expanded flag (offen) and scale percent (skala, 0 counts
// as 100) and the UI scale.
int64_t streifen_seite_x(const TabSet& t);
int64_t streifen_seite_y(const TabSet& t);
int64_t streifen_seite_w(const TabSet& t, int64_t window_w);
int64_t streifen_seite_h(const TabSet& t, int64_t window_h);

// ---- Painting the page canvas

// The page's paint ops, built once per layout and kept by the caller (who roots `ops` with the
// collector and empties the slot when the page changes), with the ops sorted into row bands.
struct PaintOpSlot {
    gc::GcVec* ops;
    OpBands bands;
};
void op_slot_new(PaintOpSlot& s);
void op_slot_clear(PaintOpSlot& s);  // the page changed
void op_slot_free(PaintOpSlot& s);

constexpr uint64_t SCHEIBE_US_VORGABE = 100000;
// The slice budget: TAMREL_SCHEIBE_US from the process environment, read at the first call.
uint64_t mal_scheibe_us();
// The budget an environment block (NUL-separated entries) gives, else `fallback`.
uint64_t scheibe_aus_umgebung(const uint8_t* env, uint64_t len, uint64_t fallback);
void mal_scheibe_setzen(uint64_t us);  // as if read

// Whole page area, all in CSS pixels: in slices with a breath between them. Answers the number
// of display commands painted. With a slot the page's ops are taken from it (built into it when
// empty), so that the scroll shifts after a whole paint do not build them again.
uint64_t paint_band(Painter& p, Box* root, uint32_t bg, double width, double height, double scroll,
                    PaintOpSlot* slot = nullptr);
// After a scroll by `shift` device rows (positive: content moved up): moves the canvas and paints
// the uncovered rows. Height and scroll in device pixels, width in CSS pixels. 0: repaint whole.
uint8_t paint_roll(Painter& p, Box* root, PaintOpSlot& slot, int64_t shift, uint32_t bg, double width, double height,
                   double scroll);
// Repaints device rows first..end (widened over backdrop-filter reads). 0 without paint ops.
uint8_t paint_damage(Painter& p, Box* root, PaintOpSlot& slot, int64_t first, int64_t end, uint32_t bg, double width,
                     double height, double scroll);
uint64_t damage_paints();
uint64_t damage_rows();
// The widened damage band for backdrop ranges in CSS rows of the canvas (tops, bottoms).
void damage_widen(const double* tops, const double* bottoms, uint64_t n, double ratio, double height, int64_t& first,
                  int64_t& end);

// ---- Canvas pixels to BGRX

// Switch words (set from the command line's switch table): the fast conversion (0: pixel by
// pixel) and trace lines of the slices on standard output.
extern uint32_t schalter_fastbgrx, schalter_laut;

// R, G, B, A bytes to words R<<16 | G<<8 | B (alpha dropped).
void row_to_bgrx(const uint8_t* src, uint32_t* dst, uint64_t count);
// The canvas window at (x0, y0) of w x h pixels into buf (made w * h * 4 bytes long); pixels
// outside the canvas get the fill colour (0xRRGGBB). False when memory is refused.
[[nodiscard]] bool to_bgrx_fenster(const Canvas& c, Buf& buf, int64_t x0, int64_t y0, uint64_t w, uint64_t h,
                                   uint32_t fill);
[[nodiscard]] bool to_bgrx_teil(const Canvas& c, Buf& buf, uint64_t w, uint64_t h, uint32_t fill);
// Canvas rows first..first+rows into buf (canvas width wide), pixel by pixel.
[[nodiscard]] bool to_bgrx(const Canvas& c, Buf& buf, int64_t first, uint64_t rows, uint32_t fill);
// Canvas rows y0..y1 into the same rows of a window buffer of the canvas width; nothing when the
// buffer is too short.
void to_bgrx_streifen(const Canvas& c, Buf& buf, int64_t y0, int64_t y1, uint32_t fill);
// Moves the rows of a w x h buffer by `rows` (positive: up) for a scroll blit; freed rows keep
// their bytes.
void bgrx_rollen(Buf& buf, uint64_t w, uint64_t h, int64_t rows);

}  // namespace tamrel_app
