// The clip stack: rectangle levels intersected with the level below, optional coverage masks,
// and the per-pixel factor the checked drawing weighs by.
#include "foundation/mem.h"
#include "graphics/canvas.h"

namespace canvas {

namespace {
// Keeps the clip as levels indexed by clip_depth, each a rectangle already narrowed by the levels
// below, so readers look at the top one alone. A push fills the next level before raising the
// depth; a pop frees that level's mask and lowers it, so the two must pair. Each pushed level owns
// its mask buffer, which is why a rectangle push copies the mask below.
uint64_t g_mask_copies = 0;
uint64_t g_mask_bytes = 0;
}  // namespace

uint64_t clip_mask_copies() { return g_mask_copies; }
uint64_t clip_mask_bytes() { return g_mask_bytes; }
void clip_mask_reset() { g_mask_copies = g_mask_bytes = 0; }

bool clip_push_rect(Canvas& c, double x0, double y0, double x1, double y1) {
    int64_t d = c.clip_depth;
    int64_t n = d + 1;
    if (n >= CLIP_LEVELS) return false;
    // An edge is taken only when it compares tighter, so NaN keeps the current one.
    c.clip_x0[n] = x0 > c.clip_x0[d] ? x0 : c.clip_x0[d];
    c.clip_y0[n] = y0 > c.clip_y0[d] ? y0 : c.clip_y0[d];
    c.clip_x1[n] = x1 < c.clip_x1[d] ? x1 : c.clip_x1[d];
    c.clip_y1[n] = y1 < c.clip_y1[d] ? y1 : c.clip_y1[d];
    c.clip_mask[n] = nullptr;
    if (c.clip_mask[d] != nullptr) {
        uint64_t bytes = uint64_t(c.width) * uint64_t(c.height);
        // Counted before the allocation, so a refused copy is in the totals too.
        g_mask_copies++;
        g_mask_bytes += bytes;
        auto* m = static_cast<uint8_t*>(mem::heap_alloc(bytes));
        // Refused memory leaves the level clipping by its rectangle alone.
        if (m != nullptr) {
            mem::mem_copy(m, c.clip_mask[d], bytes);
            c.clip_mask[n] = m;
        }
    }
    c.clip_depth = n;
    return true;
}

bool raster_readable(const Raster& r) {
    if (!r.ok || r.cells == nullptr || r.width <= 0 || r.height <= 0 || r.stride < r.width) return false;
    uint64_t cells = 0, bytes = 0;
    // The size is checked for overflow before it is compared: 10 rows of stride 16 need 160 cells,
    // 1280 bytes.
    if (__builtin_mul_overflow(uint64_t(r.height), uint64_t(r.stride), &cells)) return false;
    if (__builtin_mul_overflow(cells, uint64_t(8), &bytes)) return false;
    return bytes <= r.capacity;
}

uint32_t clip_push_mask_status(Canvas& c, const Raster& r, double x0, double y0, double x1, double y1) {
    int64_t bytes = 0;
    // Tested before the push, so a failure here leaves the stack as it was.
    uint32_t st = surface_bytes(c.width, c.height, 1, bytes);
    if (st != CANVAS_OK) return st;
    if (!clip_push_rect(c, x0, y0, x1, y1)) return CANVAS_CLIP_FULL;
    auto* m = static_cast<uint8_t*>(mem::heap_alloc(uint64_t(bytes)));  // fresh pages are zero
    if (m == nullptr) {
        clip_pop(c);  // returns the copied mask too
        return CANVAS_NO_MEMORY;
    }
    int64_t n = c.clip_depth;
    // The push's own copy of the mask below, or null; the new mask replaces it.
    uint8_t* prev = c.clip_mask[n];
    // Only the Raster's window can be nonzero: everywhere else the coverage is 0.
    if (raster_readable(r)) {
        int64_t ox = ilo(c.width, c.clip_x0[n]), oy = ilo(c.height, c.clip_y0[n]);
        // Compared by subtraction, so ox + r.width is formed only when it fits: width 100, ox 90
        // and 20 columns leave 10, and xe is 100.
        int64_t xe = c.width - ox < r.width ? c.width : ox + r.width;
        int64_t ye = c.height - oy < r.height ? c.height : oy + r.height;
        for (int64_t y = oy; y < ye; y++) {
            const double* cells = r.cells + (y - oy) * r.stride;
            uint8_t* out = m + y * c.width;
            const uint8_t* before = prev != nullptr ? prev + y * c.width : nullptr;
            for (int64_t x = ox; x < xe; x++) {
                double f = before != nullptr ? c.unit255[before[x]] : 1.0;
                out[x] = uint8_t(to255(cells[x - ox] * f));
            }
        }
    }
    // Freed only now, as the loop reads it. An unreadable Raster skips the loop and leaves the
    // mask all zero, which hides everything.
    if (prev != nullptr) mem::heap_free(prev, uint64_t(bytes));
    c.clip_mask[n] = m;
    return CANVAS_OK;
}

void clip_pop(Canvas& c) {
    int64_t d = c.clip_depth;
    // Level 0 is the base and stays.
    if (d <= 0) return;
    if (c.clip_mask[d] != nullptr) {
        // The size is worked out again from the canvas, so width and height must not change while
        // a level holds a mask.
        mem::heap_free(c.clip_mask[d], uint64_t(c.width) * uint64_t(c.height));
        c.clip_mask[d] = nullptr;
    }
    c.clip_depth = d - 1;
}

double clip_factor(const Canvas& c, int64_t x, int64_t y) {
    int64_t d = c.clip_depth;
    // The pixel's share inside the clip: with a left edge at 2.25, column 2 weighs 0.75, and half
    // a row makes that 0.375.
    double fx = overlap(double(x), double(x + 1), c.clip_x0[d], c.clip_x1[d]);
    if (!(fx > 0.0)) return 0.0;
    double fy = overlap(double(y), double(y + 1), c.clip_y0[d], c.clip_y1[d]);
    if (!(fy > 0.0)) return 0.0;
    double f = fx * fy;
    const uint8_t* mask = c.clip_mask[d];
    if (mask != nullptr) f *= c.unit255[mask[y * c.width + x]];
    return f;
}

// Gives the whole pixels inside the rectangle, ends exclusive: 2.25..7.5 becomes 3..7, columns 3
// to 6. The mask is not considered, and a thin clip can give x0 above x1, which callers must take
// as empty.
void clip_inner(const Canvas& c, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    int64_t d = c.clip_depth;
    x0 = ceil_i64(c.clip_x0[d]);
    y0 = ceil_i64(c.clip_y0[d]);
    x1 = floor_i64(c.clip_x1[d]);
    y1 = floor_i64(c.clip_y1[d]);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > c.width) x1 = c.width;
    if (y1 > c.height) y1 = c.height;
}

void clip_rect(const Canvas& c, double& x0, double& y0, double& x1, double& y1) {
    int64_t d = c.clip_depth;
    x0 = c.clip_x0[d];
    y0 = c.clip_y0[d];
    x1 = c.clip_x1[d];
    y1 = c.clip_y1[d];
}

}  // namespace canvas
