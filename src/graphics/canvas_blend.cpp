// The one-pixel blends: the checked entry point and the siblings that skip what their callers
// already know.
#include "graphics/canvas.h"

namespace canvas {

// Blends a colour into a single pixel by a weight: the packed integer source-over when that weight
// is full, the floating-point blend_raw_inner for the rest. canvas_blend tests the surface, the
// bounds and the clip itself; the siblings compute the pixel address straight from x and y, so
// their callers must have kept the pixel on the surface. Weights that come to nothing leave the
// pixel untouched.
void canvas_blend(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage) {
    // As unsigned, a negative x or y turns huge, so one comparison tests both ends of the range.
    if (!c.ok || uint64_t(x) >= uint64_t(c.width) || uint64_t(y) >= uint64_t(c.height)) return;
    double k = coverage * clip_factor(c, x, y);
    // Written as a negation so that a NaN weight returns too.
    if (!(k > 0.0)) return;
    if (k > 1.0) k = 1.0;
    if (k == 1.0 && c.blend_mode == BLEND_NORMAL) {
        px_add_blend(1);
        uint8_t* p = c.pixels + (y * c.width + x) * 4;
        store_px(p, over_word(load_px(p), argb));
        return;
    }
    if (!(c.unit255[color_a(argb)] * k > 0.0)) return;
    px_add_blend(1);
    blend_raw_inner(c, x, y, argb, k);
}

// Looks at neither the clip nor blend_mode before taking the source-over, so callers must be in
// normal mode with the pixel wholly inside the clip.
void blend_plain(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage) {
    double k = coverage;
    if (!(k > 0.0)) return;
    if (k >= 1.0) {
        px_add_blend(1);
        uint8_t* p = c.pixels + (y * c.width + x) * 4;
        store_px(p, over_word(load_px(p), argb));
        return;
    }
    if (!(c.unit255[color_a(argb)] * k > 0.0)) return;
    px_add_blend(1);
    blend_raw_inner(c, x, y, argb, k);
}

// The shared tail of the siblings: full weight in normal mode takes the integer source-over,
// anything else the floating-point step.
static inline void blend_weighted(Canvas& c, int64_t x, int64_t y, uint32_t argb, double k) {
    px_add_blend(1);
    if (k >= 1.0 && c.blend_mode == BLEND_NORMAL) {
        uint8_t* p = c.pixels + (y * c.width + x) * 4;
        store_px(p, over_word(load_px(p), argb));
    } else {
        blend_raw_inner(c, x, y, argb, k);
    }
}

void blend_raw(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage) {
    if (!(c.unit255[color_a(argb)] * coverage > 0.0)) return;
    blend_weighted(c, x, y, argb, coverage);
}

void canvas_blend_noclip_rect(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage) {
    double k = coverage;
    const uint8_t* mask = c.clip_mask[c.clip_depth];
    // The mask holds one byte per pixel, row after row: at width 100, pixel (3, 2) reads byte 203.
    if (mask != nullptr) k *= c.unit255[mask[y * c.width + x]];
    if (!(k > 0.0) || !(c.unit255[color_a(argb)] * k > 0.0)) return;
    blend_weighted(c, x, y, argb, k);
}

void blend_inside(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage) {
    if (color_a(argb) == 0) return;
    px_add_blend(1);
    if (coverage >= 1.0 && c.blend_mode == BLEND_NORMAL) {
        uint8_t* p = c.pixels + (y * c.width + x) * 4;
        store_px(p, over_word(load_px(p), argb));
    } else if (coverage > 0.0) {
        blend_raw_inner(c, x, y, argb, coverage);
    }
}

// Full weight, whatever blend_mode says: for normal mode only.
void blend_over(Canvas& c, int64_t x, int64_t y, uint32_t argb) {
    if (color_a(argb) == 0) return;
    px_add_blend(1);
    uint8_t* p = c.pixels + (y * c.width + x) * 4;
    store_px(p, over_word(load_px(p), argb));
}

}  // namespace canvas
