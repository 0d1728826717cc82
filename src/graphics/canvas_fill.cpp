// Rectangle and coverage fills: contiguous runs for the interior, exact area weights for the
// edge pixels.
#include "graphics/canvas.h"

namespace canvas {

namespace {

void store_run(uint8_t* p, int64_t n, uint32_t w) {
    uint64_t pair = uint64_t(w) | uint64_t(w) << 32;
    int64_t i = 0;
    for (; i + 2 <= n; i += 2) __builtin_memcpy(p + i * 4, &pair, 8);
    if (i < n) __builtin_memcpy(p + i * 4, &w, 4);
}

// A translucent colour over n pixels: transparent pixels get the premultiplied word pm, the
// others the integer source-over. Answers how many were blended.
int64_t over_run(uint8_t* p, int64_t n, uint32_t argb, uint32_t pm) {
    int64_t blended = 0;
    uint32_t a = color_a(argb);
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t w[4];
        __builtin_memcpy(w, p + i * 4, 16);
        if (((w[0] | w[1] | w[2] | w[3]) & 0xFF000000u) == 0) {
            uint32_t q[4] = {pm, pm, pm, pm};
            __builtin_memcpy(p + i * 4, q, 16);
            continue;
        }
        for (int j = 0; j < 4; j++) {
            if ((w[j] >> 24) == 0) {
                w[j] = pm;
            } else {
                w[j] = over_t(w[j], argb, a);
                blended++;
            }
        }
        __builtin_memcpy(p + i * 4, w, 16);
    }
    for (; i < n; i++) {
        uint32_t w = load_px(p + i * 4);
        if ((w >> 24) == 0) {
            store_px(p + i * 4, pm);
        } else {
            store_px(p + i * 4, over_t(w, argb, a));
            blended++;
        }
    }
    return blended;
}

}  // namespace

void canvas_fill_rect(Canvas& c, double x0, double y0, double x1, double y1, uint32_t argb) {
    if (!c.ok || !(x0 < x1) || !(y0 < y1)) return;
    int64_t d = c.clip_depth;
    double cx0 = x0 > c.clip_x0[d] ? x0 : c.clip_x0[d];
    double cy0 = y0 > c.clip_y0[d] ? y0 : c.clip_y0[d];
    double cx1 = x1 < c.clip_x1[d] ? x1 : c.clip_x1[d];
    double cy1 = y1 < c.clip_y1[d] ? y1 : c.clip_y1[d];
    if (!(cx1 > cx0) || !(cy1 > cy0)) return;
    int64_t w = c.width, h = c.height;
    int64_t tx0 = ilo(w, cx0), tx1 = ihi(w, cx1), ty0 = ilo(h, cy0), ty1 = ihi(h, cy1);
    int64_t fx0 = ihi(w, cx0), fx1 = ilo(w, cx1), fy0 = ihi(h, cy0), fy1 = ilo(h, cy1);
    int64_t n = fx1 - fx0;
    const uint8_t* mask = c.clip_mask[d];
    uint32_t alpha = color_a(argb);
    bool simple = mask == nullptr && c.blend_mode == BLEND_NORMAL;
    bool opaque = simple && alpha == 255;
    bool translucent = simple && alpha != 0 && alpha != 255;
    double a = c.unit255[alpha];
    uint32_t pm = to255(c.unit255[color_r(argb)] * a) | to255(c.unit255[color_g(argb)] * a) << 8 |
                  to255(c.unit255[color_b(argb)] * a) << 16 | to255(a) << 24;
    uint32_t ow = opaque_word(argb);
    bool normal = c.blend_mode == BLEND_NORMAL;
    uint64_t stored = 0, blended = 0;

    // One pixel off the fast runs: weight = area inside the rectangle and clip, times the mask.
    auto edge = [&](uint8_t* row, int64_t x, int64_t y, double fy) {
        double fx = overlap(double(x), double(x + 1), cx0, cx1);
        if (!(fx > 0.0)) return;
        double k = fx * fy;
        if (mask != nullptr) k *= c.unit255[mask[y * w + x]];
        if (!(k > 0.0) || !(a * k > 0.0)) return;
        blended++;
        if (k >= 1.0 && normal) {
            store_px(row + x * 4, over_word(load_px(row + x * 4), argb));
        } else {
            blend_raw_inner(c, x, y, argb, k);
        }
    };

    for (int64_t y = ty0; y < ty1; y++) {
        double fy = overlap(double(y), double(y + 1), cy0, cy1);
        if (!(fy > 0.0)) continue;
        uint8_t* row = c.pixels + y * w * 4;
        bool fast = (opaque || translucent) && fy0 <= y && y < fy1 && fx0 < fx1;
        if (!fast) {
            for (int64_t x = tx0; x < tx1; x++) edge(row, x, y, fy);
            continue;
        }
        for (int64_t x = tx0; x < fx0; x++) edge(row, x, y, fy);
        if (opaque) {
            store_run(row + fx0 * 4, n, ow);
        } else {
            blended += uint64_t(over_run(row + fx0 * 4, n, argb, pm));
        }
        stored += uint64_t(n);
        for (int64_t x = fx1; x < tx1; x++) edge(row, x, y, fy);
    }
    px_add_store(stored);
    px_add_blend(blended);
}

}  // namespace canvas
