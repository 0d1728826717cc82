// The pixel surface every drawing client paints on: premultiplied RGBA pixels, a stack of clip
// levels (rectangles with optional coverage masks) and a blend mode, with the one-pixel blends
// and the rectangle and coverage fills that go through them.
//
// Pixels are stored as bytes R, G, B, A, colour premultiplied by alpha: read as a little-endian
// u32 the word is R | G << 8 | B << 16 | A << 24. Colours passed in are ARGB words 0xAARRGGBB
// with straight (not premultiplied) red, green and blue. Pixel (x, y) is the unit square from
// (x, y) to (x + 1, y + 1); clip and fill rectangles are doubles in those units.
#pragma once
#include <cstdint>

#include "graphics/raster.h"

namespace canvas {

constexpr int64_t CLIP_LEVELS = 16;  // including the base level, which is never popped

// Blend modes: the codes of the computed mix-blend-mode and of the canvas 2D context.
constexpr uint32_t BLEND_NORMAL = 0;
constexpr uint32_t BLEND_MULTIPLY = 1;
constexpr uint32_t BLEND_SCREEN = 2;
constexpr uint32_t BLEND_OVERLAY = 3;
constexpr uint32_t BLEND_DARKEN = 4;
constexpr uint32_t BLEND_LIGHTEN = 5;
constexpr uint32_t BLEND_DIFFERENCE = 6;
constexpr uint32_t BLEND_EXCLUSION = 7;

// Why canvas_init_status or clip_push_mask_status refused. Sizes reach these from scripts (a
// canvas element's width and height), so anything past the caps is refused before memory is
// asked for.
constexpr uint32_t CANVAS_OK = 0;
constexpr uint32_t CANVAS_NO_MEMORY = 1;
constexpr uint32_t CANVAS_BAD_SIZE = 2;   // width or height 0 or less
constexpr uint32_t CANVAS_TOO_LARGE = 3;  // a side above CANVAS_MAX_SIDE, too many pixels, or a byte size that overflows
constexpr uint32_t CANVAS_CLIP_FULL = 4;  // every clip level is in use

// The same side cap as the rasteriser's window, so a Raster can always cover a whole surface.
constexpr int64_t CANVAS_MAX_SIDE = raster::RASTER_MAX_SIDE;
constexpr int64_t CANVAS_MAX_PIXELS = int64_t(1) << 28;  // 1 GiB of pixels

}  // namespace canvas

struct Canvas {
    uint8_t* pixels;  // width x height x 4 bytes, rows top to bottom, no padding; null without memory
    int64_t width;
    int64_t height;
    int64_t byte_size;  // width x height x 4
    int64_t ok;         // 1 while pixel memory is present
    int64_t clip_depth;  // index of the current clip level; 0 is the base level
    double clip_x0[canvas::CLIP_LEVELS];
    double clip_y0[canvas::CLIP_LEVELS];
    double clip_x1[canvas::CLIP_LEVELS];
    double clip_y1[canvas::CLIP_LEVELS];
    uint8_t* clip_mask[canvas::CLIP_LEVELS];  // null, or width x height bytes, 255 fully inside
    uint32_t blend_mode;
    double unit255[256];  // i / 255.0: a byte as a fraction without a division
    // blend_byte_word of each byte weight over one backdrop word in one colour, filled as met
    // (bit 32 marks a filled entry): text over a plain background blends by lookup.
    uint32_t memo_color;
    uint32_t memo_back;
    uint32_t memo_filled;  // entries filled since the memo was started over
    uint32_t memo_full;    // 1 once every entry is filled
    uint64_t memo[256];
};

namespace canvas {

// ---- Colours and pixel words

inline uint32_t color_a(uint32_t argb) { return argb >> 24; }
inline uint32_t color_r(uint32_t argb) { return (argb >> 16) & 255; }
inline uint32_t color_g(uint32_t argb) { return (argb >> 8) & 255; }
inline uint32_t color_b(uint32_t argb) { return argb & 255; }
inline uint32_t color_of(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a & 255) << 24 | (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}
// The pixel word of the colour at full alpha, whatever its own alpha says.
inline uint32_t opaque_word(uint32_t argb) {
    return color_r(argb) | color_g(argb) << 8 | color_b(argb) << 16 | 0xFF000000u;
}

inline uint8_t ld8(const uint8_t* p) { return *p; }
inline void st8(uint8_t* p, uint8_t v) { *p = v; }
inline double ldf(const uint8_t* p) { return double(*p) / 255.0; }

// ---- The surface

Canvas canvas_new(Canvas& c);
// The byte size of a width x height surface of `unit` bytes per pixel in `bytes`, answering
// CANVAS_OK, CANVAS_BAD_SIZE or CANVAS_TOO_LARGE; every surface and mask is sized through it.
[[nodiscard]] uint32_t surface_bytes(int64_t width, int64_t height, int64_t unit, int64_t& bytes);
// Acquires zeroed pixels and resets the clip stack, blend mode and fraction table; CANVAS_OK or
// why not. Memory the record already holds is not released: a client that resizes calls
// canvas_free first. On any refusal ok is 0, the pixel pointer null and the size 0, so bounds
// checks reject every pixel.
[[nodiscard]] uint32_t canvas_init_status(Canvas& c, int64_t width, int64_t height);
// The same, answering whether the surface was made.
[[nodiscard]] inline bool canvas_init(Canvas& c, int64_t width, int64_t height) {
    return canvas_init_status(c, width, height) == CANVAS_OK;
}
void canvas_free(Canvas& c);
// Binds the record to width x height pixels that the caller owns and keeps (rows width pixels
// apart, contents kept), with a fresh clip stack, normal blending and nothing acquired; false, and
// the record left without pixels, for a null pointer or a size canvas_init would refuse. Such a
// surface is let go with canvas_detach, never canvas_free.
[[nodiscard]] bool canvas_attach(Canvas& c, uint8_t* pixels, int64_t width, int64_t height);
// Pops every clip level (releasing their masks) and forgets the caller's pixels.
void canvas_detach(Canvas& c);
void canvas_clear(Canvas& c, uint32_t argb);
void canvas_clear_band(Canvas& c, int64_t y0, int64_t y1, uint32_t argb);
// Moves the pixels by dy whole rows (positive: up); the uncovered rows keep their old pixels.
[[nodiscard]] bool canvas_rollen(Canvas& c, int64_t dy);
// The stored (premultiplied) pixel as an ARGB-ordered word; 0 outside or without memory.
uint32_t canvas_get(const Canvas& c, int64_t x, int64_t y);
// Stores the colour's four bytes unchanged: no premultiplication, clip, blend or counting.
void canvas_set_raw(Canvas& c, int64_t x, int64_t y, uint32_t argb);

inline int64_t canvas_ok(const Canvas& c) { return c.ok; }
inline int64_t canvas_width(const Canvas& c) { return c.width; }
inline int64_t canvas_height(const Canvas& c) { return c.height; }
inline uint8_t* canvas_pixels(const Canvas& c) { return c.pixels; }
inline uint8_t* canvas_row(const Canvas& c, int64_t y) { return c.pixels + y * c.width * 4; }
inline void canvas_set_blend(Canvas& c, uint32_t mode) { c.blend_mode = mode; }
inline uint32_t canvas_blend_mode(const Canvas& c) { return c.blend_mode; }
inline bool canvas_mode_normal(const Canvas& c) { return c.blend_mode == BLEND_NORMAL; }

// Process-wide pixel counters: pixels stored without blending and pixels blended. The module
// only adds to them; page painting books the differences per command.
uint64_t px_store();
uint64_t px_blend();
void px_reset();
void px_add_store(uint64_t n);
void px_add_blend(uint64_t n);

// ---- Rounding helpers

// x / 255 rounded half up, exact for 0..65025.
inline uint32_t rnd255(uint32_t x) { return (2 * x + 255) / 510; }
// Both 16-bit lanes (each at most 65025) divided by 255 and rounded to nearest.
inline uint32_t div255x2(uint32_t v) {
    uint32_t t = v + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
// A fraction to a byte: f x 255 + 0.5, clamped to 0..255, truncated (NaN gives 0).
inline uint32_t to255(double f) {
    double v = f * 255.0 + 0.5;
    if (!(v >= 0.0)) return 0;
    if (v > 255.0) return 255;
    return uint32_t(v);
}
inline double f255(const Canvas& c, uint32_t i) { return c.unit255[i & 255]; }
// Ceiling and floor as integers; NaN gives 0 and magnitudes are held within +-9e18.
int64_t ceil_i64(double v);
int64_t floor_i64(double v);

// ---- Blending

// Integer source-over with alpha a for the colour: each channel becomes
// round((S x a + D x (255 - a)) / 255), S the straight colour byte (255 for alpha).
inline uint32_t over_t(uint32_t d, uint32_t s, uint32_t a) {
    uint32_t i = 255 - a;
    uint32_t rb = (color_r(s) | color_b(s) << 16) * a + (d & 0x00FF00FFu) * i;
    uint32_t ga = (color_g(s) | 255u << 16) * a + ((d >> 8) & 0x00FF00FFu) * i;
    return div255x2(rb) | div255x2(ga) << 8;
}
inline uint32_t over_word(uint32_t d, uint32_t s) {
    uint32_t a = color_a(s);
    if (a == 255) return opaque_word(s);
    return over_t(d, s, a);
}

// One channel of a blend mode: s the source, b the unpremultiplied backdrop, both 0..1.
inline double blend_channel(uint32_t mode, double s, double b) {
    switch (mode) {
        case BLEND_MULTIPLY: return s * b;
        case BLEND_SCREEN: return s + b - s * b;
        case BLEND_OVERLAY: return b <= 0.5 ? 2.0 * s * b : 1.0 - 2.0 * (1.0 - s) * (1.0 - b);
        case BLEND_DARKEN: return b > s ? s : b;
        case BLEND_LIGHTEN: return s > b ? s : b;
        case BLEND_DIFFERENCE: {
            double d = s - b;
            return d < 0.0 ? -d : d;
        }
        case BLEND_EXCLUSION: return s + b - 2.0 * s * b;
        default: return s;
    }
}

inline uint32_t load_px(const uint8_t* p) {
    uint32_t w;
    __builtin_memcpy(&w, p, 4);
    return w;
}
inline void store_px(uint8_t* p, uint32_t w) { __builtin_memcpy(p, &w, 4); }
// Stores the pixel word into n pixels from p, in the widest aligned steps the processor has.
void fill_words(uint8_t* p, int64_t n, uint32_t w);

// The floating-point step alone (W3C Compositing: the colour is mixed with the unpremultiplied
// backdrop in proportion to the backdrop's alpha, then composited source-over), weight k.
// No bounds, clip, mask or counting: the pixel must lie on the surface.
inline void blend_raw_inner(Canvas& c, int64_t x, int64_t y, uint32_t argb, double k) {
    double sa = c.unit255[color_a(argb)] * k;
    if (!(sa > 0.0)) return;
    uint8_t* p = c.pixels + (y * c.width + x) * 4;
    double dr = c.unit255[p[0]], dg = c.unit255[p[1]], db = c.unit255[p[2]], da = c.unit255[p[3]];
    double sr = c.unit255[color_r(argb)], sg = c.unit255[color_g(argb)], sb = c.unit255[color_b(argb)];
    uint32_t mode = c.blend_mode;
    if (mode != BLEND_NORMAL && da > 0.0) {
        double keep = 1.0 - da;
        sr = keep * sr + da * blend_channel(mode, sr, dr / da);
        sg = keep * sg + da * blend_channel(mode, sg, dg / da);
        sb = keep * sb + da * blend_channel(mode, sb, db / da);
    }
    double rest = 1.0 - sa;
    p[0] = uint8_t(to255(sr * sa + dr * rest));
    p[1] = uint8_t(to255(sg * sa + dg * rest));
    p[2] = uint8_t(to255(sb * sa + db * rest));
    p[3] = uint8_t(to255(sa + da * rest));
}

// blend_raw_inner in normal mode for a byte weight b (1..254), in integers: with A the colour's
// alpha, each channel becomes (2 (S A b + D (65025 - A b)) + 65025) / 130050, S the colour byte
// (255 for alpha) and D the backdrop byte. The floating-point step gives the same bytes: the exact
// value never comes within 1/130050 of a rounding edge (checked over every colour, weight and
// backdrop).
inline uint32_t blend_byte_word(uint32_t d, uint32_t argb, uint32_t b) {
    const uint32_t ab = color_a(argb) * b, inv = 65025 - ab;
    const uint32_t r = (2 * (color_r(argb) * ab + (d & 255) * inv) + 65025) / 130050;
    const uint32_t g = (2 * (color_g(argb) * ab + ((d >> 8) & 255) * inv) + 65025) / 130050;
    const uint32_t bl = (2 * (color_b(argb) * ab + ((d >> 16) & 255) * inv) + 65025) / 130050;
    const uint32_t a = (2 * (255 * ab + (d >> 24) * inv) + 65025) / 130050;
    return r | g << 8 | bl << 16 | a << 24;
}

// Starts the memo over for a colour over backdrop d: weight 0 keeps d and weight 255 is
// over_word's, the others are filled as met.
inline void memo_seat(Canvas& c, uint32_t argb, uint32_t d) {
    __builtin_memset(c.memo, 0, sizeof c.memo);
    c.memo_color = argb;
    c.memo_back = d;
    c.memo[0] = uint64_t(1) << 32 | d;
    c.memo[255] = uint64_t(1) << 32 | over_word(d, argb);
    c.memo_filled = 2;
    c.memo_full = 0;
}

// The memo's word for weight b, filled when missing.
inline uint32_t memo_word(Canvas& c, uint32_t b) {
    uint64_t m = c.memo[b & 255];
    if (!(m >> 32)) {
        c.memo[b & 255] = m = uint64_t(1) << 32 | blend_byte_word(c.memo_back, c.memo_color, b);
        c.memo_filled++;
    }
    return uint32_t(m);
}

// Fills every entry of the memo still missing.
void memo_complete(Canvas& c);

// blend_byte_word through the canvas's memo for a weight b of 1 to 254: a new colour starts the
// memo over the backdrop it first meets; other backdrops are computed directly.
inline uint32_t blend_byte_memo(Canvas& c, uint32_t d, uint32_t argb, uint32_t b) {
    if (argb != c.memo_color) memo_seat(c, argb, d);
    if (d != c.memo_back) return blend_byte_word(d, argb, b);
    return memo_word(c, b);
}

// canvas_blend of a pixel wholly inside an unmasked clip rectangle in normal mode: the same
// pixel and counts without the bounds and clip tests.
void blend_plain(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage);

// The checked blend of one pixel: bounds, clip rectangle and mask, coverage capped at 1.
void canvas_blend(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage);
// One pixel without bounds, clip or mask; counts.
void blend_raw(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage);
// One pixel known to lie inside the clip rectangle: only the mask applies; counts.
void canvas_blend_noclip_rect(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage);
// One pixel known to lie inside the clip; a transparent colour is skipped first; counts.
void blend_inside(Canvas& c, int64_t x, int64_t y, uint32_t argb, double coverage);
// Integer source-over at full coverage whatever the blend mode, no checks; counts.
void blend_over(Canvas& c, int64_t x, int64_t y, uint32_t argb);

// ---- Clip stack

// Pushes the current level intersected with the rectangle (a NaN edge keeps the current one);
// false at the depth limit. A mask of the current level is copied when memory allows.
[[nodiscard]] bool clip_push_rect(Canvas& c, double x0, double y0, double x1, double y1);
// Pushes a rectangle level whose mask is the finished Raster's coverage times the current mask;
// the Raster's cell (0, 0) lies on the pixel of the new rectangle's rounded-down top-left.
// CANVAS_OK, or CANVAS_CLIP_FULL, CANVAS_NO_MEMORY, CANVAS_BAD_SIZE or CANVAS_TOO_LARGE with
// the stack left as it was. A Raster that is not ok, or whose window does not fit its buffer,
// gives a mask of zeros.
[[nodiscard]] uint32_t clip_push_mask_status(Canvas& c, const Raster& r, double x0, double y0, double x1,
                                             double y1);
// The same, answering whether the level was pushed.
[[nodiscard]] inline bool clip_push_mask(Canvas& c, const Raster& r, double x0, double y0, double x1, double y1) {
    return clip_push_mask_status(c, r, x0, y0, x1, y1) == CANVAS_OK;
}
void clip_pop(Canvas& c);
// How much of pixel (x, y) the current level lets through, 0..1; (x, y) must be on the surface.
double clip_factor(const Canvas& c, int64_t x, int64_t y);
// Length of the overlap of the intervals a0..a1 and b0..b1; 0 when they do not overlap.
inline double overlap(double a0, double a1, double b0, double b1) {
    double lo = b0 > a0 ? b0 : a0;
    double hi = a1 > b1 ? b1 : a1;
    return lo < hi ? hi - lo : 0.0;
}
// The whole pixels inside the current rectangle, half-open, within the surface.
void clip_inner(const Canvas& c, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1);
void clip_rect(const Canvas& c, double& x0, double& y0, double& x1, double& y1);
inline bool clip_has_mask(const Canvas& c) { return c.clip_mask[c.clip_depth] != nullptr; }
inline bool clip_simple(const Canvas& c) { return !clip_has_mask(c) && c.blend_mode == BLEND_NORMAL; }
inline int64_t clip_depth(const Canvas& c) { return c.clip_depth; }
inline double clip_x0(const Canvas& c) { return c.clip_x0[c.clip_depth]; }
inline double clip_y0(const Canvas& c) { return c.clip_y0[c.clip_depth]; }
inline double clip_x1(const Canvas& c) { return c.clip_x1[c.clip_depth]; }
inline double clip_y1(const Canvas& c) { return c.clip_y1[c.clip_depth]; }
// v as a pixel index rounded down (ilo) or up (ihi, a value within 1e-7 above an integer
// counting as that integer), clamped to 0..limit.
// Both compare against the limit before converting, so an infinite edge never reaches the
// integer conversion.
inline int64_t ilo(int64_t limit, double v) {
    if (!(v > 0.0)) return 0;
    if (v >= double(limit)) return limit;
    return int64_t(v);
}
inline int64_t ihi(int64_t limit, double v) {
    if (!(v > 0.0)) return 0;
    double w = v + 0.9999999;
    if (w >= double(limit)) return limit;
    return int64_t(w);
}

// Process-wide counters of the masks that rectangle pushes copied, and of their bytes.
uint64_t clip_mask_copies();
uint64_t clip_mask_bytes();
void clip_mask_reset();

// ---- Fills

// Fills the rectangle, each pixel weighted by the part of its square inside the rectangle and
// the clip, through the mask and blend mode.
void canvas_fill_rect(Canvas& c, double x0, double y0, double x1, double y1, uint32_t argb);
// True when the Raster is ok and its width x height cells lie within its buffer: the only
// Rasters the mask push and the coverage fill read.
[[nodiscard]] bool raster_readable(const Raster& r);
// Blends a finished Raster's coverage, its cell (rx, ry) onto pixel (ox + rx, oy + ry). Draws
// nothing from a Raster that is not ok or whose window does not fit its buffer.
void canvas_fill_raster(Canvas& c, const Raster& r, int64_t ox, int64_t oy, uint32_t argb);

}  // namespace canvas
