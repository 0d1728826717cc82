// Rectangle and coverage fills: contiguous runs for the interior, exact area weights for the
// edge pixels.
#include "graphics/canvas.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CANVAS_AVX2 1
#endif

namespace canvas {

namespace {

#ifdef CANVAS_AVX2
// 128 bytes a step from a 32-byte aligned p; answers how many pixels it stored.
__attribute__((target("avx2"))) int64_t store_run_avx2(uint8_t* p, int64_t n, uint32_t w) {
    __m256i v = _mm256_set1_epi32(int(w));
    int64_t i = 0;
    for (; i + 32 <= n; i += 32) {
        auto* q = reinterpret_cast<__m256i*>(p + i * 4);
        _mm256_store_si256(q, v);
        _mm256_store_si256(q + 1, v);
        _mm256_store_si256(q + 2, v);
        _mm256_store_si256(q + 3, v);
    }
    return i;
}
#endif

}  // namespace

// Single pixels up to a vector boundary, then 128 bytes a step with AVX2 or 64 with SSE2.
void fill_words(uint8_t* p, int64_t n, uint32_t w) {
    int64_t i = 0;
#ifdef CANVAS_AVX2
    if (n >= 64 && __builtin_cpu_supports("avx2")) {
        // Bounded by n: a p that is not on a pixel boundary never aligns and stays scalar.
        for (; i < n && (reinterpret_cast<uintptr_t>(p + i * 4) & 31) != 0; i++) store_px(p + i * 4, w);
        if (i < n) i += store_run_avx2(p + i * 4, n - i, w);
    }
#endif
    for (; i < n && (reinterpret_cast<uintptr_t>(p + i * 4) & 15) != 0; i++) store_px(p + i * 4, w);
#ifdef __SSE2__
    __m128i v = _mm_set1_epi32(int(w));
    for (; i + 16 <= n; i += 16) {
        auto* q = reinterpret_cast<__m128i*>(p + i * 4);
        _mm_store_si128(q, v);
        _mm_store_si128(q + 1, v);
        _mm_store_si128(q + 2, v);
        _mm_store_si128(q + 3, v);
    }
    for (; i + 4 <= n; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(p + i * 4), v);
#endif
    uint64_t pair = uint64_t(w) | uint64_t(w) << 32;
    for (; i + 2 <= n; i += 2) __builtin_memcpy(p + i * 4, &pair, 8);
    if (i < n) store_px(p + i * 4, w);
}

namespace {

inline uint32_t over_one(uint8_t* p, uint32_t argb, uint32_t a, uint32_t pm) {
    uint32_t w = load_px(p);
    if ((w >> 24) == 0) {
        store_px(p, pm);
        return 0;
    }
    store_px(p, over_t(w, argb, a));
    return 1;
}

#ifdef CANVAS_AVX2
// The body of over_run eight pixels a step on processors with AVX2 (the same arithmetic in
// twice the lanes), from a 32-byte aligned p; answers how many pixels it handled and adds the
// transparent ones to *clear_total.
__attribute__((target("avx2"))) int64_t over_run_avx2(uint8_t* p, int64_t n, uint32_t argb, uint32_t pm,
                                                       int64_t* clear_total) {
    uint32_t a = color_a(argb);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_bits = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i inv = _mm256_set1_epi16(short(255 - a));
    const __m256i m257 = _mm256_set1_epi16(257);
    short r = short(color_r(argb) * a + 128), g = short(color_g(argb) * a + 128), b = short(color_b(argb) * a + 128),
          al = short(255 * a + 128);
    const __m256i sa = _mm256_setr_epi16(r, g, b, al, r, g, b, al, r, g, b, al, r, g, b, al);
    const __m256i pmv = _mm256_set1_epi32(int(pm));
    __m256i clear_count = zero;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* q = reinterpret_cast<__m256i*>(p + i * 4);
        __m256i d = _mm256_load_si256(q);
        __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(d, alpha_bits), zero);
        clear_count = _mm256_sub_epi32(clear_count, clear);
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inv), sa);
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inv), sa);
        lo = _mm256_mulhi_epu16(lo, m257);
        hi = _mm256_mulhi_epu16(hi, m257);
        _mm256_store_si256(q, _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), pmv, clear));
    }
    uint32_t lanes[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), clear_count);
    for (uint32_t v : lanes) *clear_total += v;
    return i;
}
#endif

// A translucent colour over n pixels: transparent pixels get the premultiplied word pm, the
// others the integer source-over (each channel round((S a + D (255 - a)) / 255), computed as
// t = v + 128, (t + (t >> 8)) >> 8 in 16-bit lanes, t at most 65,153). Answers how many pixels
// were blended.
__attribute__((noinline)) int64_t over_run(uint8_t* p, int64_t n, uint32_t argb, uint32_t pm) {
    int64_t blended = 0;
    uint32_t a = color_a(argb);
    int64_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_bits = _mm_set1_epi32(int(0xFF000000u));
    const __m128i inv = _mm_set1_epi16(short(255 - a));
    const __m128i m257 = _mm_set1_epi16(257);
    // S x a + 128 per channel in pixel byte order R, G, B, A (S = 255 for alpha), two pixels.
    short r = short(color_r(argb) * a + 128), g = short(color_g(argb) * a + 128), b = short(color_b(argb) * a + 128),
          al = short(255 * a + 128);
    const __m128i sa = _mm_setr_epi16(r, g, b, al, r, g, b, al);
    const __m128i pmv = _mm_set1_epi32(int(pm));
    // Aligned to the vector width: 32 bytes when the eight-pixel steps will run, else 16.
    uintptr_t align = 15;
#ifdef CANVAS_AVX2
    bool wide = n >= 24 && __builtin_cpu_supports("avx2");
    if (wide) align = 31;
#endif
    for (; i < n && (reinterpret_cast<uintptr_t>(p + i * 4) & align) != 0; i++) blended += over_one(p + i * 4, argb, a, pm);
    // Transparent pixels are counted per lane (a true compare is -1) and the rest are blended.
    __m128i clear_count = zero;
    int64_t start = i;
#ifdef CANVAS_AVX2
    if (wide) {
        int64_t clear = 0;
        int64_t done = over_run_avx2(p + i * 4, n - i, argb, pm, &clear);
        blended += done - clear;
        i += done;
        start = i;
    }
#endif
    auto step = [&](__m128i* q) {
        __m128i d = _mm_load_si128(q);
        __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(d, alpha_bits), zero);
        clear_count = _mm_sub_epi32(clear_count, clear);
        // (t + (t >> 8)) >> 8 equals (t x 257) >> 16 for every 16-bit t.
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), inv), sa);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), inv), sa);
        lo = _mm_mulhi_epu16(lo, m257);
        hi = _mm_mulhi_epu16(hi, m257);
        __m128i over = _mm_packus_epi16(lo, hi);
        _mm_store_si128(q, _mm_or_si128(_mm_andnot_si128(clear, over), _mm_and_si128(clear, pmv)));
    };
    for (; i + 8 <= n; i += 8) {
        auto* q = reinterpret_cast<__m128i*>(p + i * 4);
        step(q);
        step(q + 1);
    }
    for (; i + 4 <= n; i += 4) step(reinterpret_cast<__m128i*>(p + i * 4));
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), clear_count);
    blended += (i - start) - int64_t(lanes[0]) - int64_t(lanes[1]) - int64_t(lanes[2]) - int64_t(lanes[3]);
#endif
    for (; i < n; i++) blended += over_one(p + i * 4, argb, a, pm);
    return blended;
}

// What every weighted pixel of one rectangle fill shares.
struct Span {
    Canvas* c;
    double cx0, cx1;  // the rectangle's columns within the clip
    const uint8_t* mask;
    uint32_t argb;
    double a, sr, sg, sb;  // the colour's alpha and straight channels as fractions
    bool normal;
};

// The last weighted pixel of a span: its weight, the word it found and the word it left. The
// step is a function of these alone (colour and mode are fixed per fill), so a run of equal
// backdrop pixels, as over a plain background, costs one comparison per pixel.
struct Memo {
    double k;
    uint32_t in, out;
};

// One pixel of a fast row's edge column, in normal mode without a mask: its weight k (with
// sa = a x k and rest = 1 - sa) is the same in every fast row, and so is the backdrop over a
// plain background, which the memo then answers.
inline void edge_pixel(const Span& s, Memo& memo, uint8_t* p, double k, double sa, double rest) {
    uint32_t in = load_px(p);
    if (k >= 1.0) {
        store_px(p, over_word(in, s.argb));
        return;
    }
    if (in != memo.in || k != memo.k) {
        const double* u = s.c->unit255;
        uint32_t r = to255(s.sr * sa + u[p[0]] * rest), g = to255(s.sg * sa + u[p[1]] * rest);
        uint32_t b = to255(s.sb * sa + u[p[2]] * rest), al = to255(sa + u[p[3]] * rest);
        memo = Memo{k, in, r | g << 8 | b << 16 | al << 24};
    }
    store_px(p, memo.out);
}

// Pixels xa..xb-1 of row y off the fast runs, each weighted by the part of its square inside
// the clipped rectangle (fy the row's part) times the mask. Answers how many were blended. In
// normal mode the floating-point step is written out with the colour's fractions at hand (the
// same arithmetic as blend_raw_inner); without a mask the whole pixels between the rectangle's
// sides all weigh fy, so their step is set up once.
uint64_t weighted_span(const Span& s, Memo& memo, int64_t y, int64_t xa, int64_t xb, double fy) {
    Canvas& c = *s.c;
    const double* u = c.unit255;
    uint8_t* row = c.pixels + y * c.width * 4;
    const uint8_t* mrow = s.mask != nullptr ? s.mask + y * c.width : nullptr;
    int64_t ia = xb, ib = xb;  // whole pixels inside cx0..cx1, when taken in one go
    if (s.normal && mrow == nullptr) {
        ia = ceil_i64(s.cx0);
        ib = floor_i64(s.cx1);
        if (ia < xa) ia = xa;
        if (ib > xb) ib = xb;
        if (ia >= ib) ia = ib = xb;
    }
    uint64_t blended = 0;
    auto one = [&](int64_t x) {
        double fx = overlap(double(x), double(x + 1), s.cx0, s.cx1);
        if (!(fx > 0.0)) return;
        double k = fx * fy;
        if (mrow != nullptr) k *= u[mrow[x]];
        double sa = s.a * k;
        if (!(k > 0.0) || !(sa > 0.0)) return;
        blended++;
        if (s.normal) edge_pixel(s, memo, row + x * 4, k, sa, 1.0 - sa);
        else blend_raw_inner(c, x, y, s.argb, k);
    };
    for (int64_t x = xa; x < ia; x++) one(x);
    if (ia < ib) {
        double k = 1.0 * fy, sa = s.a * k, rest = 1.0 - sa;
        if (k > 0.0 && sa > 0.0) {
            for (int64_t x = ia; x < ib; x++) edge_pixel(s, memo, row + x * 4, k, sa, rest);
            blended += uint64_t(ib - ia);
        }
    }
    for (int64_t x = ib; x < xb; x++) one(x);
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
    Span sp{&c, cx0, cx1, mask, argb, a, c.unit255[color_r(argb)], c.unit255[color_g(argb)], c.unit255[color_b(argb)],
            c.blend_mode == BLEND_NORMAL};
    uint64_t stored = 0, blended = 0;
    // Separate memos for the left and right edge columns, whose weights repeat down the rows.
    Memo left{-1.0, 0, 0}, right{-1.0, 0, 0};
    // The weights of the edge columns of the fast rows (at most one pixel on each side, as ilo
    // and ihi of one edge differ by at most 1); the same in every such row.
    double kl = tx0 < fx0 ? overlap(double(tx0), double(tx0 + 1), cx0, cx1) * 1.0 : 0.0;
    double kr = fx1 < tx1 ? overlap(double(fx1), double(fx1 + 1), cx0, cx1) * 1.0 : 0.0;
    double sal = a * kl, sar = a * kr;
    bool use_l = kl > 0.0 && sal > 0.0, use_r = kr > 0.0 && sar > 0.0;
    for (int64_t y = ty0; y < ty1; y++) {
        double fy = overlap(double(y), double(y + 1), cy0, cy1);
        if (!(fy > 0.0)) continue;
        bool fast = (opaque || translucent) && fy0 <= y && y < fy1 && fx0 < fx1;
        if (!fast) {
            blended += weighted_span(sp, left, y, tx0, tx1, fy);
            continue;
        }
        uint8_t* row = c.pixels + y * w * 4;
        if (use_l) {
            edge_pixel(sp, left, row + tx0 * 4, kl, sal, 1.0 - sal);
            blended++;
        }
        if (opaque) {
            fill_words(row + fx0 * 4, n, ow);
        } else {
            blended += uint64_t(over_run(row + fx0 * 4, n, argb, pm));
        }
        stored += uint64_t(n);
        if (use_r) {
            edge_pixel(sp, right, row + fx1 * 4, kr, sar, 1.0 - sar);
            blended++;
        }
    }
    px_add_store(stored);
    px_add_blend(blended);
}

void canvas_fill_raster(Canvas& c, const Raster& r, int64_t ox, int64_t oy, uint32_t argb) {
    uint32_t alpha = color_a(argb);
    if (!c.ok || alpha == 0 || !raster_readable(r)) return;
    // The Raster columns and rows that land on the surface, found without overflowing.
    auto visible = [](int64_t o, int64_t len, int64_t limit, int64_t& lo, int64_t& hi) {
        lo = 0;
        hi = len;
        if (o >= limit || (o < 0 && o <= -len)) return false;
        if (o < 0) lo = -o;
        if (limit - o < len) hi = limit - o;
        return lo < hi;
    };
    int64_t rx0, rx1, ry0, ry1;
    if (!visible(ox, r.width, c.width, rx0, rx1) || !visible(oy, r.height, c.height, ry0, ry1)) return;
    bool fast = clip_simple(c);
    int64_t ix0, iy0, ix1, iy1;
    clip_inner(c, ix0, iy0, ix1, iy1);
    uint32_t ow = opaque_word(argb);
    uint64_t quick = 0;
    for (int64_t ry = ry0; ry < ry1; ry++) {
        int64_t py = oy + ry;
        const double* cells = r.cells + ry * r.stride;
        uint8_t* row = c.pixels + py * c.width * 4;
        bool inside = fast && iy0 <= py && py < iy1;
        for (int64_t rx = rx0; rx < rx1; rx++) {
            double cov = cells[rx];
            if (!(cov > 0.0)) continue;
            int64_t px = ox + rx;
            if (inside && ix0 <= px && px < ix1) {
                if (cov >= 1.0) {
                    uint8_t* p = row + px * 4;
                    store_px(p, alpha == 255 ? ow : over_word(load_px(p), argb));
                    quick++;
                } else {
                    px_add_blend(1);
                    blend_raw_inner(c, px, py, argb, cov);
                }
            } else {
                canvas_blend(c, px, py, argb, cov);
            }
        }
    }
    px_add_blend(quick);
}

}  // namespace canvas
