// The clip stack: rectangle levels intersected with the level below, optional coverage masks,
// and the per-pixel factor the checked drawing weighs by.
#include "foundation/mem.h"
#include "graphics/canvas.h"

namespace canvas {

namespace {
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

void clip_pop(Canvas& c) {
    int64_t d = c.clip_depth;
    if (d <= 0) return;
    if (c.clip_mask[d] != nullptr) {
        mem::heap_free(c.clip_mask[d], uint64_t(c.width) * uint64_t(c.height));
        c.clip_mask[d] = nullptr;
    }
    c.clip_depth = d - 1;
}

double clip_factor(const Canvas& c, int64_t x, int64_t y) {
    int64_t d = c.clip_depth;
    double fx = overlap(double(x), double(x + 1), c.clip_x0[d], c.clip_x1[d]);
    if (!(fx > 0.0)) return 0.0;
    double fy = overlap(double(y), double(y + 1), c.clip_y0[d], c.clip_y1[d]);
    if (!(fy > 0.0)) return 0.0;
    double f = fx * fy;
    const uint8_t* mask = c.clip_mask[d];
    if (mask != nullptr) f *= c.unit255[mask[y * c.width + x]];
    return f;
}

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
