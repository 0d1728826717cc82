// The surface record: memory, clearing, scrolling, raw access and the pixel counters.
#include "graphics/canvas.h"

#include "foundation/mem.h"

namespace canvas {

namespace {
uint64_t g_px_store = 0;
uint64_t g_px_blend = 0;

uint32_t premultiplied_word(uint32_t argb) {
    uint32_t a = color_a(argb);
    // Adding 127 before dividing by 255 rounds to the nearest integer: red 255 at alpha 128 gives
    // 32767 / 255 = 128.
    uint32_t r = (color_r(argb) * a + 127) / 255;
    uint32_t g = (color_g(argb) * a + 127) / 255;
    uint32_t b = (color_b(argb) * a + 127) / 255;
    return r | g << 8 | b << 16 | a << 24;
}
}  // namespace

uint64_t px_store() { return g_px_store; }
uint64_t px_blend() { return g_px_blend; }
void px_reset() { g_px_store = g_px_blend = 0; }
void px_add_store(uint64_t n) { g_px_store += n; }
void px_add_blend(uint64_t n) { g_px_blend += n; }

// memo_seat must have run first: it sets the colour and backdrop used here and fills weights 0 and
// 255, which the loop leaves out.
void memo_complete(Canvas& c) {
    for (uint32_t b = 1; b < 255; b++)
        if (!(c.memo[b] >> 32)) c.memo[b] = uint64_t(1) << 32 | blend_byte_word(c.memo_back, c.memo_color, b);
    c.memo_filled = 256;
    c.memo_full = 1;
}

// Overwrites the record without releasing anything it held; the result is a copy of the zeroed
// record.
Canvas canvas_new(Canvas& c) {
    __builtin_memset(&c, 0, sizeof c);
    return c;
}

// Shared by canvas_init and clip_push_mask: the byte size of a w x h surface of `unit` bytes
// per pixel, or the reason it cannot be had.
uint32_t surface_bytes(int64_t w, int64_t h, int64_t unit, int64_t& bytes) {
    bytes = 0;
    if (w <= 0 || h <= 0) return CANVAS_BAD_SIZE;
    if (w > CANVAS_MAX_SIDE || h > CANVAS_MAX_SIDE) return CANVAS_TOO_LARGE;
    int64_t px = 0, b = 0;
    // 20,000 x 20,000 is 400,000,000 pixels, above the cap of 268,435,456, and is refused before
    // any byte size is worked out.
    if (__builtin_mul_overflow(w, h, &px) || px > CANVAS_MAX_PIXELS) return CANVAS_TOO_LARGE;
    if (__builtin_mul_overflow(px, unit, &b)) return CANVAS_TOO_LARGE;
    bytes = b;
    return CANVAS_OK;
}

namespace {

// The clip stack, blend mode, fraction table and memo of a surface just given its pixels.
void reset_state(Canvas& c) {
    // Masks of earlier clip levels are not released here, so they must be popped or freed before
    // the record is set up again.
    c.clip_depth = 0;
    c.blend_mode = BLEND_NORMAL;
    c.clip_x0[0] = 0.0;
    c.clip_y0[0] = 0.0;
    c.clip_x1[0] = double(c.width);
    c.clip_y1[0] = double(c.height);
    c.clip_mask[0] = nullptr;
    for (int i = 0; i < 256; i++) c.unit255[i] = double(i) / 255.0;
    c.memo_color = 0;  // no blend asks for a transparent colour's memo
    c.memo_back = 0;
    c.memo_filled = 0;
    c.memo_full = 0;
    __builtin_memset(c.memo, 0, sizeof c.memo);
}

}  // namespace

uint32_t canvas_init_status(Canvas& c, int64_t width, int64_t height) {
    int64_t bytes = 0;
    uint32_t st = surface_bytes(width, height, 4, bytes);
    c.pixels = nullptr;
    c.width = c.height = c.byte_size = 0;
    if (st == CANVAS_OK) {
        c.pixels = static_cast<uint8_t*>(mem::heap_alloc(uint64_t(bytes)));  // fresh pages are zero
        if (c.pixels == nullptr) st = CANVAS_NO_MEMORY;
    }
    if (st == CANVAS_OK) {
        c.width = width;
        c.height = height;
        c.byte_size = bytes;
    }
    // Has to follow the size assignments, because the base clip rectangle is taken from width and
    // height; after a refusal it is empty.
    reset_state(c);
    c.ok = st == CANVAS_OK ? 1 : 0;
    return st;
}

bool canvas_attach(Canvas& c, uint8_t* pixels, int64_t width, int64_t height) {
    int64_t bytes = 0;
    const bool fits = pixels != nullptr && surface_bytes(width, height, 4, bytes) == CANVAS_OK;
    c.pixels = fits ? pixels : nullptr;
    c.width = fits ? width : 0;
    c.height = fits ? height : 0;
    c.byte_size = fits ? bytes : 0;
    reset_state(c);
    c.ok = fits ? 1 : 0;
    return fits;
}

void canvas_detach(Canvas& c) {
    while (c.clip_depth > 0) clip_pop(c);
    c.pixels = nullptr;
    c.width = c.height = c.byte_size = 0;
    c.ok = 0;
}

void canvas_free(Canvas& c) {
    // A mask has one byte per pixel, so its size comes from the surface size, which must not have
    // changed since the mask was made.
    uint64_t mask_bytes = uint64_t(c.width) * uint64_t(c.height);
    for (int64_t i = 0; i <= c.clip_depth && i < CLIP_LEVELS; i++) {
        if (c.clip_mask[i] != nullptr) {
            mem::heap_free(c.clip_mask[i], mask_bytes);
            c.clip_mask[i] = nullptr;
        }
    }
    if (c.pixels != nullptr) mem::heap_free(c.pixels, uint64_t(c.byte_size));
    // With the pointers null, a second call releases nothing. Width and height keep their old
    // values.
    c.pixels = nullptr;
    c.ok = 0;
}

// Replaces every pixel, ignoring clip and blend mode and leaving the pixel counters alone.
void canvas_clear(Canvas& c, uint32_t argb) {
    if (!c.ok) return;
    fill_words(c.pixels, c.width * c.height, premultiplied_word(argb));
}

void canvas_clear_band(Canvas& c, int64_t y0, int64_t y1, uint32_t argb) {
    if (!c.ok) return;
    // Compared unsigned: a negative y0 is huge and does nothing, a negative y1 means "to the end".
    uint64_t uy0 = uint64_t(y0), uy1 = uint64_t(y1);
    // At height 100, y0 = 90 and y1 = -1 clear rows 90 to 99. The cap also makes the next test
    // reject a negative y0.
    if (uy1 > uint64_t(c.height)) uy1 = uint64_t(c.height);
    if (uy0 >= uy1) return;
    uint64_t row = uint64_t(c.width);
    fill_words(c.pixels + uy0 * row * 4, int64_t((uy1 - uy0) * row), premultiplied_word(argb));
}

bool canvas_rollen(Canvas& c, int64_t dy) {
    // A shift by the full height or more would keep no row, so it is refused with the pixels
    // untouched. The lower bound also keeps the negation below from overflowing.
    if (!c.ok || dy == 0 || dy >= c.height || dy <= -c.height) return false;
    uint64_t n = uint64_t(dy > 0 ? dy : -dy);
    uint64_t len = uint64_t(c.width) * 4;
    // At height 100 and dy = 30, rows 30 to 99 move to 0 to 69, and rows 70 to 99 keep their old
    // content for the caller to repaint.
    uint64_t total = (uint64_t(c.height) - n) * len;
    // The kept rows overlap their new place, so they are moved rather than copied.
    if (dy > 0) __builtin_memmove(c.pixels, c.pixels + n * len, total);
    else __builtin_memmove(c.pixels + n * len, c.pixels, total);
    return true;
}

uint32_t canvas_get(const Canvas& c, int64_t x, int64_t y) {
    // The unsigned casts turn negative coordinates into huge ones, so one comparison covers both
    // ends. The null test matters after canvas_free, which leaves the size set.
    if (uint64_t(x) >= uint64_t(c.width) || uint64_t(y) >= uint64_t(c.height) || c.pixels == nullptr) return 0;
    const uint8_t* p = c.pixels + (y * c.width + x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void canvas_set_raw(Canvas& c, int64_t x, int64_t y, uint32_t argb) {
    if (uint64_t(x) >= uint64_t(c.width) || uint64_t(y) >= uint64_t(c.height) || c.pixels == nullptr) return;
    uint8_t* p = c.pixels + (y * c.width + x) * 4;
    p[0] = uint8_t(color_r(argb));
    p[1] = uint8_t(color_g(argb));
    p[2] = uint8_t(color_b(argb));
    p[3] = uint8_t(color_a(argb));
}

int64_t ceil_i64(double v) {
    // Only NaN differs from itself.
    if (!(v == v)) return 0;
    // Converting a double beyond the int64_t range is undefined, so large values stop here, with
    // room left for the + 1 below.
    if (v >= 9e18) return int64_t(9000000000000000000);
    if (v <= -9e18) return -int64_t(9000000000000000000);
    int64_t t = int64_t(v);
    // The conversion cuts towards zero, so only positive fractions need a step up: 2.3 becomes 2,
    // then 3, while -2.3 becomes -2 and stays.
    return double(t) < v ? t + 1 : t;
}

int64_t floor_i64(double v) {
    if (!(v == v)) return 0;
    if (v >= 9e18) return int64_t(9000000000000000000);
    if (v <= -9e18) return -int64_t(9000000000000000000);
    int64_t t = int64_t(v);
    // The mirror case: -2.3 is cut to -2, which lies above it, so the result is -3; 2.7 is cut to
    // 2 and stays.
    return double(t) > v ? t - 1 : t;
}

}  // namespace canvas
