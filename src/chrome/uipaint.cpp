/*
 * Paints rounded shapes and text onto a canvas. raster_window begins the painter's raster over the
 * touched part of the canvas, outlines are added to it, and fill_raster turns them into a mask of
 * 8-bit coverage and blends the colour through it. Raster, mask and work block are shared by the
 * drawing calls, so one window must be filled before the next begins. painter_new comes first,
 * then painter_init for a size, which may be repeated. Text is measured and drawn with the same
 * advances, and a UiWalk carries them from one to the other.
 */
#include "chrome/uipaint.h"

#include "foundation/mem.h"
#include "text/ttf.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define UIPAINT_AVX2 1
#endif

namespace uipaint {
namespace {

// 4/3 * (sqrt(2) - 1): control points at this fraction of the radius make a cubic follow a quarter
// circle closely.
constexpr double KAPPA = 0.5522847498307933;

double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The origin comes from raster_window, which floors it, so the casts lose nothing.
void fill_window(UiPainter& p, uint32_t colour, double x0, double y0) {
    fill_raster(p, colour, int64_t(x0), int64_t(y0));
}

// Line in device coordinates, sent raster-local.
void line(Raster& r, double x0, double y0, double x1, double y1) {
    // accumulate is given raster-local coordinates, so the origin comes off here; the raster_cubic
    // calls below are handed device coordinates as they are.
    raster::accumulate(r, x0 - r.origin_x, y0 - r.origin_y, x1 - r.origin_x, y1 - r.origin_y);
}

}  // namespace

// Overwrites the pointers without freeing, so it is for a painter that owns no blocks yet.
// painter_init reads them to decide what to reuse and therefore needs this first.
void painter_new(UiPainter& p) {
    p.canvas = nullptr;
    raster::raster_new(p.raster);
    p.spans = nullptr;
    p.spans_bytes = 0;
    p.work = nullptr;
    p.mask = nullptr;
    p.mask_bytes = 0;
    p.font = nullptr;
    metrics::req_new(p.req);
    p.req.generic = metrics::GENERIC_SANS;
    p.req.weight = 400;
    p.req.italic = 0;
    p.width = 0;
    p.height = 0;
    p.ready = 0;
}

// May be called again for a new size: blocks that are large enough stay, smaller ones are
// replaced. ready is 1 only once everything is there, so a failed call leaves the ready-checking
// draw calls idle.
bool painter_init(UiPainter& p, Canvas* canvas, uint64_t width, uint64_t height) {
    p.canvas = canvas;
    p.width = width;
    p.height = height;
    p.ready = 0;
    uint64_t bytes = 0;
    if (width > uint64_t(raster::RASTER_MAX_SIDE) || height > uint64_t(raster::RASTER_MAX_SIDE)) return false;
    // One double per pixel and two more per row: 800 x 600 needs 802 * 600 * 8 = 3849600 bytes.
    bytes = (width + 2) * height * 8;
    if (p.spans != nullptr && p.spans_bytes < bytes) {
        // The free must name the size that was allocated, so spans_bytes keeps belonging to the
        // block and is not lowered when a smaller window reuses it.
        mem::heap_free(p.spans, mem::page_round(p.spans_bytes));
        p.spans = nullptr;
        p.spans_bytes = 0;
    }
    if (p.spans == nullptr && bytes > 0) {
        p.spans = static_cast<double*>(mem::heap_alloc(mem::page_round(bytes)));
        if (p.spans == nullptr) return false;
        p.spans_bytes = bytes;
    }
    // Attached on each call, since the block may have been replaced above.
    raster::raster_attach(p.raster, p.spans, p.spans_bytes);
    if (p.work == nullptr) {
        p.work = static_cast<uint8_t*>(mem::heap_alloc(WORK_BYTES));
        if (p.work == nullptr) return false;
    }
    // The mask takes one byte of coverage per pixel.
    uint64_t mb = width * height;
    if (p.mask != nullptr && p.mask_bytes < mb) {
        mem::heap_free(p.mask, mem::page_round(p.mask_bytes));
        p.mask = nullptr;
        p.mask_bytes = 0;
    }
    if (p.mask == nullptr && mb > 0) {
        p.mask = static_cast<uint8_t*>(mem::heap_alloc(mem::page_round(mb)));
        if (p.mask == nullptr) return false;
        p.mask_bytes = mb;
    }
    p.ready = 1;
    return true;
}

// Clearing the pointers makes a second call free nothing here and lets painter_init start over.
// Canvas and font are only referred to and stay with their owners.
void painter_free(UiPainter& p) {
    if (p.spans != nullptr) mem::heap_free(p.spans, mem::page_round(p.spans_bytes));
    if (p.work != nullptr) mem::heap_free(p.work, WORK_BYTES);
    if (p.mask != nullptr) mem::heap_free(p.mask, mem::page_round(p.mask_bytes));
    p.mask = nullptr;
    p.mask_bytes = 0;
    p.spans = nullptr;
    p.spans_bytes = 0;
    p.work = nullptr;
    raster::raster_free(p.raster);
    p.ready = 0;
}

namespace {

#ifdef UIPAINT_AVX2
// 16-bit lanes: x = S w + D (255 - w) <= 65025, then (t + (t >> 8)) >> 8 with t = x + 128, which
// is x / 255 rounded to nearest for every such x (no x lies halfway).
__attribute__((target("avx2"))) void blend8_avx2(uint8_t* px, const uint8_t* m, uint32_t ow) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    uint64_t w8;
    __builtin_memcpy(&w8, m, 8);
    const __m128i w = _mm_cvtsi64_si128(int64_t(w8));
    // Each weight repeated over its pixel's four bytes: pixels 0..3, then 4..7.
    const __m128i lo = _mm_shuffle_epi8(w, _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
    const __m128i hi = _mm_shuffle_epi8(w, _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7));
    // Widened to 16 bits per channel, because a product of two bytes does not fit in eight.
    const __m256i w_lo = _mm256_cvtepu8_epi16(lo), w_hi = _mm256_cvtepu8_epi16(hi);
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128);
    // The colour's four bytes repeated for each pixel, in the order in which ow lies in memory.
    const __m256i s = _mm256_cvtepu8_epi16(_mm_set1_epi32(int32_t(ow)));
    const __m256i d_lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d));
    const __m256i d_hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1));
    __m256i x_lo =
        _mm256_add_epi16(_mm256_mullo_epi16(s, w_lo), _mm256_mullo_epi16(d_lo, _mm256_sub_epi16(full, w_lo)));
    __m256i x_hi =
        _mm256_add_epi16(_mm256_mullo_epi16(s, w_hi), _mm256_mullo_epi16(d_hi, _mm256_sub_epi16(full, w_hi)));
    // The largest sum still fits in 16 bits: 65025 + 128 = 65153, plus its high byte 254 makes
    // 65407. For S 200, D 100 and w 128, x is 38300 and the result 150.
    x_lo = _mm256_add_epi16(x_lo, half);
    x_hi = _mm256_add_epi16(x_hi, half);
    x_lo = _mm256_srli_epi16(_mm256_add_epi16(x_lo, _mm256_srli_epi16(x_lo, 8)), 8);
    x_hi = _mm256_srli_epi16(_mm256_add_epi16(x_hi, _mm256_srli_epi16(x_hi, 8)), 8);
    const __m256i packed = _mm256_packus_epi16(x_lo, x_hi);  // pixels 0 1 4 5 | 2 3 6 7
    // The pack works within each 128-bit half, which leaves the middle two pixel pairs swapped;
    // 0xD8 picks the quarters 0, 2, 1, 3 and restores the order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_permute4x64_epi64(packed, 0xD8));
}

// The eight-pixel blocks of a mask row from rx while eight remain before b: empty ones skipped,
// full ones stored as ow, mixed ones blended; answers where it stopped.
__attribute__((target("avx2"))) int64_t span_avx2(uint8_t* row, const uint8_t* m, int64_t rx, int64_t b,
                                                  uint32_t ow) {
    const __m256i full = _mm256_set1_epi32(int32_t(ow));
    for (; rx + 8 <= b; rx += 8) {
        uint64_t eight;
        __builtin_memcpy(&eight, m + rx, 8);
        if (eight == 0) continue;
        if (eight == ~uint64_t(0)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + rx * 4), full);
        else blend8_avx2(row + rx * 4, m + rx, ow);
    }
    // Up to seven columns before b are left for the caller.
    return rx;
}
#endif

}  // namespace

// Plain counterpart of blend8_avx2 for processors without AVX2. Weights 0 and 255 skip the
// arithmetic: the pixel stays, or becomes ow.
void blend8_scalar(uint8_t* px, const uint8_t* m, uint32_t ow) {
    for (int64_t j = 0; j < 8; j++, px += 4) {
        const uint32_t v = m[j];
        if (v == 0) continue;
        if (v == 255) {
            canvas::store_px(px, ow);
            continue;
        }
        // Byte k of ow meets byte k of the pixel, so the channels need no names here; the two
        // weights sum to 255.
        for (int64_t k = 0; k < 4; k++)
            px[k] = uint8_t(canvas::rnd255((ow >> (8 * k) & 255) * v + uint32_t(px[k]) * (255 - v)));
    }
}

namespace {

using Blend8 = void (*)(uint8_t*, const uint8_t*, uint32_t);
// The whole-row step for the blocks of eight; null where the blocks go one by one.
using Span = int64_t (*)(uint8_t*, const uint8_t*, int64_t, int64_t, uint32_t);

// with_avx2 where the processor has AVX2, else plain; the processor is asked once.
template <typename F>
F best(F with_avx2, F plain) {
#ifdef UIPAINT_AVX2
    // Each instance of the template has its own static, so the two function types ask once each.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? with_avx2 : plain;
#else
    (void)with_avx2;
    return plain;
#endif
}

#ifdef UIPAINT_AVX2
Blend8 blend8_best() { return best<Blend8>(blend8_avx2, blend8_scalar); }
// The null fallback is a valid answer: fill_raster then walks the blocks in its own loop.
Span span_best() { return best<Span>(span_avx2, nullptr); }
#else
Blend8 blend8_best() { return blend8_scalar; }
Span span_best() { return nullptr; }
#endif

}  // namespace

void blend8(uint8_t* px, const uint8_t* m, uint32_t ow) { blend8_best()(px, m, ow); }

// x0, y0 is the canvas position of the raster's top-left pixel. Columns inside the clip rectangle
// are written straight into the canvas memory when the clip is simple; the rest go through
// canvas_blend one at a time.
void fill_raster(UiPainter& p, uint32_t colour, int64_t x0, int64_t y0) {
    Raster& r = p.raster;
    // The mask is written with a stride of the raster's width, so width times height must fit in
    // the block.
    if (p.canvas == nullptr || !r.ok || p.mask == nullptr || uint64_t(r.width) * uint64_t(r.height) > p.mask_bytes) return;
    Canvas& c = *p.canvas;
    const int64_t w = r.width, h = r.height;
    // Only rows the outline touched are visited; with none, hi is below lo and nothing is drawn.
    const int64_t lo = r.row_lo < 0 ? 0 : r.row_lo, hi = r.row_hi >= h ? h - 1 : r.row_hi;
    raster::raster_finish_mask_rows(r, p.mask, w);  // only rows lo..hi are read
    if (!c.ok || hi < lo) return;
    // Alpha is forced to full, so a colour's top byte has no effect; transparency comes from the
    // coverage alone.
    const uint32_t argb = 0xFF000000u | colour, ow = canvas::opaque_word(argb);
    int64_t ix0, iy0, ix1, iy1;
    canvas::clip_inner(c, ix0, iy0, ix1, iy1);
    const bool simple = canvas::clip_simple(c);
    const Blend8 blend = blend8_best();
    const Span span = span_best();
    // The mask columns whose pixels lie inside the clip rectangle: [a, b).
    int64_t a = ix0 - x0, b = ix1 - x0;
    if (a < 0) a = 0;
    if (b > w) b = w;
    for (int64_t ry = lo; ry <= hi; ry++) {
        const int64_t py = y0 + ry;
        if (py < 0 || py >= c.height) continue;
        const uint8_t* m = p.mask + ry * w;
        const bool fast = simple && py >= iy0 && py < iy1 && a < b;
        // Outside the fast span every pixel goes through the checked blend.
        for (int64_t rx = 0; rx < w; rx++) {
            // Jumps over the fast span in one go. b may equal w, hence the test on the next line
            // before the mask is read.
            if (fast && rx == a) rx = b;
            if (rx >= w) break;
            if (m[rx] != 0) canvas::canvas_blend(c, x0 + rx, py, argb, double(m[rx]) / 255.0);
        }
        if (!fast) continue;
        // Includes x0, so that row + rx * 4 is the pixel under mask column rx.
        uint8_t* row = c.pixels + (py * c.width + x0) * 4;
        // With the row step, fewer than eight columns are left for the loop; without it the loop
        // starts at a and does the blocks too.
        int64_t rx = span != nullptr ? span(row, m, a, b, ow) : a;
        while (rx < b) {
            uint64_t eight;
            // Reading eight mask bytes at once is allowed only while eight columns remain before
            // b.
            if (rx + 8 <= b) {
                __builtin_memcpy(&eight, m + rx, 8);
                if (eight == 0) {
                    rx += 8;
                    continue;
                }
                if (eight != ~uint64_t(0)) {
                    // Eight mixed pixels (glyph edges, mostly) in one step.
                    blend(row + rx * 4, m + rx, ow);
                    rx += 8;
                    continue;
                }
            }
            // Two cases get here: the last columns, fewer than eight, and a whole block at full
            // coverage, which the run below takes.
            const uint32_t v = m[rx];
            if (v == 0) {
                rx++;
                continue;
            }
            if (v == 255) {
                // A run at full coverage is one store of words.
                int64_t e = rx + 1;
                while (e + 8 <= b && (__builtin_memcpy(&eight, m + e, 8), eight == ~uint64_t(0))) e += 8;
                while (e < b && m[e] == 255) e++;
                canvas::fill_words(row + rx * 4, e - rx, ow);
                rx = e;
                continue;
            }
            // Only those last columns reach this point, since a mixed block was blended above.
            uint8_t* q = row + rx * 4;
            canvas::store_px(q, canvas::blend_byte_memo(c, canvas::load_px(q), argb, v));
            rx++;
        }
    }
}

void surface(UiPainter& p, uint32_t colour, double x, double y, double w, double h) {
    // The negated comparisons also turn away NaN sizes.
    if (!p.ready || p.canvas == nullptr || !(w > 0.0) || !(h > 0.0)) return;
    canvas::canvas_fill_rect(*p.canvas, x, y, x + w, y + h, 0xFF000000u | colour);
}

// Begins the raster over the rectangle plus margin, cut to the canvas, and answers its whole-pixel
// origin in x0, y0. On false nothing was begun and the caller must skip the fill.
bool raster_window(UiPainter& p, double x, double y, double w, double h, double margin, double& x0, double& y0) {
    if (p.canvas == nullptr) return false;
    double cw = double(p.canvas->width), ch = double(p.canvas->height);
    x0 = raster::ffloor(clampd(x - margin, 0.0, cw));
    y0 = raster::ffloor(clampd(y - margin, 0.0, ch));
    double x1 = clampd(x + w + margin, 0.0, cw), y1 = clampd(y + h + margin, 0.0, ch);
    if (!(x0 < x1) || !(y0 < y1)) return false;
    // The added one covers a partly touched last column: x 10.4, width 20 and margin 1 run from 9
    // to 31.4, which takes 23 columns, 9 to 31.
    uint64_t W = uint64_t(x1 - x0) + 1, H = uint64_t(y1 - y0) + 1;
    // The blocks were sized by painter_init, so a larger window is refused.
    if (W > p.width || H > p.height) return false;
    return raster::raster_begin(p.raster, int64_t(W), int64_t(H), x0, y0);
}

// Clockwise on the screen: along the top, down the right side, back along the bottom and up the
// left. Each piece starts where the last one ended, so the outline is closed.
void path_round(Raster& r, double x, double y, double w, double h, double rad) {
    double lim = (w < h ? w : h) / 2.0;
    if (rad > lim) rad = lim;
    // Negative and NaN radii become 0.
    if (!(rad > 0.0)) rad = 0.0;
    // k is the reach of the control points from the tangent points. Radius 10 gives 5.52, which
    // leaves them 4.48 from the corner.
    double x1 = x + w, y1 = y + h, k = rad * KAPPA;
    if (rad == 0.0) {
        line(r, x, y, x1, y);
        line(r, x1, y, x1, y1);
        line(r, x1, y1, x, y1);
        line(r, x, y1, x, y);
        return;
    }
    line(r, x + rad, y, x1 - rad, y);
    raster::raster_cubic(r, x1 - rad, y, x1 - rad + k, y, x1, y + rad - k, x1, y + rad);
    line(r, x1, y + rad, x1, y1 - rad);
    raster::raster_cubic(r, x1, y1 - rad, x1, y1 - rad + k, x1 - rad + k, y1, x1 - rad, y1);
    line(r, x1 - rad, y1, x + rad, y1);
    raster::raster_cubic(r, x + rad, y1, x + rad - k, y1, x, y1 - rad + k, x, y1 - rad);
    line(r, x, y1 - rad, x, y + rad);
    raster::raster_cubic(r, x, y + rad, x, y + rad - k, x + rad - k, y, x + rad, y);
}

// The outline of path_round in the opposite direction. round_ring puts it inside a clockwise one,
// where the two windings cancel and leave a hole.
void path_round_ccw(Raster& r, double x, double y, double w, double h, double rad) {
    double lim = (w < h ? w : h) / 2.0;
    if (rad > lim) rad = lim;
    if (!(rad > 0.0)) rad = 0.0;
    double x1 = x + w, y1 = y + h, k = rad * KAPPA;
    if (rad == 0.0) {
        line(r, x, y, x, y1);
        line(r, x, y1, x1, y1);
        line(r, x1, y1, x1, y);
        line(r, x1, y, x, y);
        return;
    }
    raster::raster_cubic(r, x + rad, y, x + rad - k, y, x, y + rad - k, x, y + rad);
    line(r, x, y + rad, x, y1 - rad);
    raster::raster_cubic(r, x, y1 - rad, x, y1 - rad + k, x + rad - k, y1, x + rad, y1);
    line(r, x + rad, y1, x1 - rad, y1);
    raster::raster_cubic(r, x1 - rad, y1, x1 - rad + k, y1, x1, y1 - rad + k, x1, y1 - rad);
    line(r, x1, y1 - rad, x1, y + rad);
    raster::raster_cubic(r, x1, y + rad, x1, y + rad - k, x1 - rad + k, y, x1 - rad, y);
    line(r, x1 - rad, y, x + rad, y);
}

namespace {

// The same limit that path_round applies, for the shapes drawn in pieces: 100 x 30 with radius 20
// gives 15.
double lim_radius(double w, double h, double rad) {
    double lim = (w < h ? w : h) / 2.0;
    if (rad > lim) rad = lim;
    return rad > 0.0 ? rad : 0.0;
}

// The part of a rounded rectangle above the row yc (y + r <= yc), clockwise; ccw reverses it.
void cap_top(Raster& r, double x, double y, double w, double rad, double yc, bool ccw) {
    double x1 = x + w, k = rad * KAPPA;
    if (!ccw) {
        line(r, x + rad, y, x1 - rad, y);
        raster::raster_cubic(r, x1 - rad, y, x1 - rad + k, y, x1, y + rad - k, x1, y + rad);
        line(r, x1, y + rad, x1, yc);
        // The straight cut that closes the cap; the middle piece starts on this row.
        line(r, x1, yc, x, yc);
        line(r, x, yc, x, y + rad);
        raster::raster_cubic(r, x, y + rad, x, y + rad - k, x + rad - k, y, x + rad, y);
    } else {
        raster::raster_cubic(r, x + rad, y, x + rad - k, y, x, y + rad - k, x, y + rad);
        line(r, x, y + rad, x, yc);
        line(r, x, yc, x1, yc);
        line(r, x1, yc, x1, y + rad);
        raster::raster_cubic(r, x1, y + rad, x1, y + rad - k, x1 - rad + k, y, x1 - rad, y);
        line(r, x1 - rad, y, x + rad, y);
    }
}

// The part below the row yc (yc <= y1 - r).
void cap_bottom(Raster& r, double x, double y1, double w, double rad, double yc, bool ccw) {
    double x1 = x + w, k = rad * KAPPA;
    if (!ccw) {
        // Starts at the cut on the right, goes round both lower corners and closes along the cut.
        line(r, x1, yc, x1, y1 - rad);
        raster::raster_cubic(r, x1, y1 - rad, x1, y1 - rad + k, x1 - rad + k, y1, x1 - rad, y1);
        line(r, x1 - rad, y1, x + rad, y1);
        raster::raster_cubic(r, x + rad, y1, x + rad - k, y1, x, y1 - rad + k, x, y1 - rad);
        line(r, x, y1 - rad, x, yc);
        line(r, x, yc, x1, yc);
    } else {
        line(r, x1, yc, x, yc);
        line(r, x, yc, x, y1 - rad);
        raster::raster_cubic(r, x, y1 - rad, x, y1 - rad + k, x + rad - k, y1, x + rad, y1);
        line(r, x + rad, y1, x1 - rad, y1);
        raster::raster_cubic(r, x1 - rad, y1, x1 - rad + k, y1, x1, y1 - rad + k, x1, y1 - rad);
        line(r, x1, y1 - rad, x1, yc);
    }
}

// A tall shape is drawn as two rasterised caps and a straight middle cut at whole pixel rows, so
// that no row gets coverage from two pieces; the middle's fractional side edges are area-exact.
bool split_rows(double y, double h, double rad, double& top, double& bot) {
    // The first whole row below the upper corners and the last row edge above the lower ones. For
    // y 10.3, h 40 and radius 6 that is 17 and 44.
    top = raster::fceil(y + rad);
    bot = raster::ffloor(y + h - rad);
    // A middle of fewer than eight rows is not split off; the shape is then rasterised in one
    // piece.
    return bot - top >= 8.0;
}

}  // namespace

// Rasterises only the two caps of a tall shape and gives the middle to surface as a plain
// rectangle.
void round_rect(UiPainter& p, uint32_t colour, double x, double y, double w, double h, double radius) {
    if (!p.ready || !(w > 0.0) || !(h > 0.0)) return;
    if (!(radius > 0.0)) return surface(p, colour, x, y, w, h);
    double x0, y0, top, bot, rad = lim_radius(w, h, radius);
    if (rad > 0.0 && split_rows(y, h, rad, top, bot)) {
        // A cap outside the canvas is left out by itself; the middle and the other cap are still
        // drawn.
        if (raster_window(p, x, y, w, top - y, 1.0, x0, y0)) {
            cap_top(p.raster, x, y, w, rad, top, false);
            fill_window(p, colour, x0, y0);
        }
        surface(p, colour, x, top, w, bot - top);
        if (raster_window(p, x, bot, w, y + h - bot, 1.0, x0, y0)) {
            cap_bottom(p.raster, x, y + h, w, rad, bot, false);
            fill_window(p, colour, x0, y0);
        }
        return;
    }
    if (!raster_window(p, x, y, w, h, 1.0, x0, y0)) return;
    // Takes the unlimited radius, since path_round limits it itself.
    path_round(p.raster, x, y, w, h, radius);
    fill_window(p, colour, x0, y0);
}

// Finds whole pixels that round_rect covers completely, as the half-open box x0..x1, y0..y1. The
// outputs count only when the answer is true.
bool round_rect_core(double x, double y, double w, double h, double radius, int64_t& x0, int64_t& y0, int64_t& x1,
                     int64_t& y1) {
    if (!(w > 0.0) || !(h > 0.0)) return false;
    double top = raster::fceil(y), bot = raster::ffloor(y + h);
    if (radius > 0.0) {
        const double rad = lim_radius(w, h, radius);
        // With rounded corners only the middle rows count, so a shape too short to split has no
        // core.
        if (!(rad > 0.0) || !split_rows(y, h, rad, top, bot)) return false;
    }
    // Rounded inward, so partly covered edge columns stay out: x 10.3 and width 50 give 11..60.
    x0 = int64_t(raster::fceil(x));
    x1 = int64_t(raster::ffloor(x + w));
    y0 = int64_t(top);
    y1 = int64_t(bot);
    return x0 < x1 && y0 < y1;
}

void round_ring(UiPainter& p, uint32_t colour, double x, double y, double w, double h, double radius,
                double t) {
    if (!p.ready || !(w > 0.0) || !(h > 0.0) || !(t > 0.0)) return;
    double x0, y0;
    // When the two edges meet, as with width 20 and t 12, there is no hole and the shape is filled
    // solid.
    const bool inner = w - 2 * t > 0.0 && h - 2 * t > 0.0;
    // Lowering the radius by the thickness keeps the inner and outer arcs around the same centre.
    double ri = radius - t > 0.0 ? radius - t : 0.0;
    double top, bot, rad = lim_radius(w, h, radius), rin = lim_radius(w - 2 * t, h - 2 * t, ri);
    // The split needs the inner outline's straight part to span the middle too.
    if (inner && split_rows(y, h, rad, top, bot) && y + t + rin <= top && bot <= y + h - t - rin) {
        if (raster_window(p, x, y, w, top - y, 1.0, x0, y0)) {
            cap_top(p.raster, x, y, w, rad, top, false);
            // Added to the same raster before the fill, so the inner area is cut out and what lies
            // on the canvas there stays visible.
            cap_top(p.raster, x + t, y + t, w - 2 * t, rin, top, true);
            fill_window(p, colour, x0, y0);
        }
        // Between the caps the ring is only its two sides, each t wide.
        surface(p, colour, x, top, t, bot - top);
        surface(p, colour, x + w - t, top, t, bot - top);
        if (raster_window(p, x, bot, w, y + h - bot, 1.0, x0, y0)) {
            cap_bottom(p.raster, x, y + h, w, rad, bot, false);
            cap_bottom(p.raster, x + t, y + h - t, w - 2 * t, rin, bot, true);
            fill_window(p, colour, x0, y0);
        }
        return;
    }
    if (!raster_window(p, x, y, w, h, 1.0, x0, y0)) return;
    path_round(p.raster, x, y, w, h, radius);
    if (inner) path_round_ccw(p.raster, x + t, y + t, w - 2 * t, h - 2 * t, ri);
    fill_window(p, colour, x0, y0);
}

// Needs pos < len. n is at least 1 and never reaches past len, so the walks below end on malformed
// text too. Continuation bytes are masked but not checked, and a sequence cut off by the end falls
// to a shorter branch. E2 82 AC gives 0x20AC.
uint32_t utf8_at(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& n) {
    uint32_t b = s[pos];
    if (b < 0x80) {
        n = 1;
        return b;
    }
    if (b >= 0xF0 && pos + 3 < len) {
        n = 4;
        return (b & 0x07) << 18 | (s[pos + 1] & 0x3Fu) << 12 | (s[pos + 2] & 0x3Fu) << 6 | (s[pos + 3] & 0x3Fu);
    }
    if (b >= 0xE0 && pos + 2 < len) {
        n = 3;
        return (b & 0x0F) << 12 | (s[pos + 1] & 0x3Fu) << 6 | (s[pos + 2] & 0x3Fu);
    }
    if (b >= 0xC0 && pos + 1 < len) {
        n = 2;
        return (b & 0x1F) << 6 | (s[pos + 1] & 0x3Fu);
    }
    n = 1;
    return b;
}

// next = 0 stands for "no character follows" and leaves the kerning out. The font must have been
// checked by the caller.
double advance_of(const UiPainter& p, const UiRun& run, uint32_t cp, uint32_t next) {
    double a = metrics::fm_advance(p.font, p.req, cp, run.size);
    if (next != 0) a += metrics::fm_kern(p.font, p.req, cp, next, run.size);
    return a;
}

namespace {

// One step of the text walk: the code point at pos, its length and the one after it.
uint32_t step(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& n, uint32_t& next) {
    uint32_t cp = utf8_at(s, len, pos, n);
    uint32_t m;
    next = pos + n < len ? utf8_at(s, len, pos + n, m) : 0;
    return cp;
}

}  // namespace

// Kerning counts between characters but not after the last one, where step answers next = 0.
double run_width(const UiPainter& p, const UiRun& run, const uint8_t* s, uint64_t len) {
    if (!font_usable(p.font) || len == 0) return 0.0;
    double w = 0.0;
    for (uint64_t pos = 0; pos < len;) {
        uint32_t n, next, cp = step(s, len, pos, n, next);
        w += advance_of(p, run, cp, next);
        pos += n;
    }
    return w;
}

// Answers a byte offset at the start of the first character that does not fit. With advances of 7
// and a limit of 20, the third reaches 21, so two fit. Without a usable font the whole length is
// the answer.
uint64_t run_fits_upto(const UiPainter& p, const UiRun& run, const uint8_t* s, uint64_t len, double limit) {
    if (!font_usable(p.font)) return len;
    double w = 0.0;
    for (uint64_t pos = 0; pos < len;) {
        uint32_t n, next, cp = step(s, len, pos, n, next);
        w += advance_of(p, run, cp, next);
        if (w > limit) return pos;
        pos += n;
    }
    return len;
}

uint64_t run_fits_width(const UiPainter& p, const UiRun& run, const uint8_t* s, uint64_t len, double limit,
                        double& width) {
    width = 0.0;
    if (!font_usable(p.font)) return len;
    // Up to a cut the last glyph counts without the kerning towards the one after it, as
    // run_width of the shorter text has it.
    double w = 0.0;
    for (uint64_t pos = 0; pos < len;) {
        uint32_t n, next, cp = step(s, len, pos, n, next);
        double a = metrics::fm_advance(p.font, p.req, cp, run.size), g = a;
        if (next != 0) g += metrics::fm_kern(p.font, p.req, cp, next, run.size);
        if (w + g > limit) return pos;
        // Example: advances of 10, kerning of -1 and a limit of 25 in a longer text. Two
        // characters bring w to 18, the third would make 27, and width is 9 + 10 = 19.
        width = w + a;
        w += g;
        pos += n;
    }
    return len;
}

// The raster must have been begun and the work block be there; pen and baseline are device
// coordinates, scale is pixels per font unit.
void glyph_into(UiPainter& p, const Face& face, uint32_t glyph, double pen, double baseline, double scale) {
    (void)ttf::outline_at(face.font, glyph, p.raster, p.work, WORK_BYTES, 0, pen, baseline, scale, 1.0, 0.0, 0.0,
                          1.0, 0.0, 0.0);  // a glyph that does not outline is left out
}

namespace {

// The glyphs of the text into the raster; the pen moves by advance_of, or by the kept advances g
// (one per character) when given.
void into_raster(UiPainter& p, const UiRun& run, const uint8_t* s, uint64_t len, double x, double baseline,
                 const double* g) {
    double pen = x;
    uint64_t i = 0;
    for (uint64_t pos = 0; pos < len; i++) {
        // With kept advances the following character is not decoded, since the kerning is already
        // in g.
        uint32_t n, next = 0, cp = g != nullptr ? utf8_at(s, len, pos, n) : step(s, len, pos, n, next);
        uint32_t word = metrics::fm_pick(p.font, p.req, cp);
        // The face is chosen for each character. One without a face draws nothing, but the pen
        // still moves on, so the text keeps its measured width.
        if ((word & metrics::FACE_INDEX_MASK) != metrics::NO_FACE) {
            const Face* face = metrics::fm_face_of(*p.font, word);
            if (face != nullptr && ttf::font_upem(face->font) > 0)
                glyph_into(p, *face, ttf::font_glyph_for(face->font, cp), pen, baseline,
                           run.size / double(ttf::font_upem(face->font)));
        }
        pen += g != nullptr ? g[i] : advance_of(p, run, cp, next);
        pos += n;
    }
}

}  // namespace

void run_into_raster(UiPainter& p, const UiRun& run, const uint8_t* s, uint64_t len, double x, double baseline) {
    into_raster(p, run, s, len, x, baseline, nullptr);
}

// Measures like run_fits_width and keeps each character's offset and advances in wk, so that later
// cuts and the drawing need not ask the font again.
uint64_t run_fits_walk(const UiPainter& p, const UiRun& run, const uint8_t* s, uint64_t len, double limit,
                       double& width, UiWalk& wk) {
    wk.n = 0;
    wk.ok = 0;
    wk.full = 0;
    width = 0.0;
    if (!font_usable(p.font)) return len;
    wk.ok = 1;
    // The sums of run_fits_width, in its order.
    double w = 0.0;
    for (uint64_t pos = 0; pos < len;) {
        uint32_t n, next, cp = step(s, len, pos, n, next);
        double a = metrics::fm_advance(p.font, p.req, cp, run.size), g = a;
        if (next != 0) g += metrics::fm_kern(p.font, p.req, cp, next, run.size);
        // Stored before the limit test, so the character that did not fit is kept as well;
        // walk_fits finds its cut there and run_draw_walk its end.
        if (wk.n < WALK_MAX) {
            wk.pos[wk.n] = pos;
            wk.a[wk.n] = a;
            wk.g[wk.n] = g;
            wk.n++;
        } else {
            // Past WALK_MAX the walk becomes unusable, but measuring goes on and the answer and
            // width stay right.
            wk.ok = 0;
        }
        if (w + g > limit) return pos;
        width = w + a;
        w += g;
        pos += n;
    }
    // full means that the text was walked to its end and each character was kept.
    wk.full = wk.ok;
    return len;
}

// Repeats the cut for another limit from the kept numbers. len must be the length of the text that
// was walked.
bool walk_fits(const UiWalk& wk, uint64_t len, double limit, uint64_t& cut, double& width) {
    width = 0.0;
    if (!wk.ok) return false;
    double w = 0.0;
    for (uint32_t i = 0; i < wk.n; i++) {
        if (w + wk.g[i] > limit) {
            cut = wk.pos[i];
            return true;
        }
        width = w + wk.a[i];
        w += wk.g[i];
    }
    cut = len;
    // All kept characters fit. That settles the question only for a full walk; otherwise the text
    // goes on beyond them and must be measured again.
    return wk.full != 0;
}

double run_draw_walk(UiPainter& p, const UiRun& run, uint32_t colour, const uint8_t* s, uint64_t len, double x,
                     double baseline, double w, const UiWalk& wk) {
    if (!p.ready || !font_usable(p.font) || len == 0) return x;
    // Every character drawn must be kept: the whole text of a full walk, or a cut at a kept one.
    bool kept = wk.ok && (wk.full || (wk.n > 0 && len <= wk.pos[wk.n - 1]));
    // wk.g would be read past its kept entries, so the advances are taken from the font again.
    if (!kept) return run_draw_w(p, run, colour, s, len, x, baseline, w);
    // The start is rounded to a whole pixel, 12.6 to 13, and the answer counts from there.
    double pen = double(int64_t(x + 0.5));
    double x0, y0;
    // Room for accents, descenders and overhang: size 10 on baseline 100 spans rows 86 to 106, and
    // the margin widens that to 76 to 116. Text off the canvas still answers its end, so a caller
    // can go on placing.
    if (!raster_window(p, pen, baseline - 1.4 * run.size, w, 2.0 * run.size, run.size, x0, y0)) return pen + w;
    into_raster(p, run, s, len, pen, baseline, wk.g);
    fill_window(p, colour, x0, y0);
    return pen + w;
}

double run_draw(UiPainter& p, const UiRun& run, uint32_t colour, const uint8_t* s, uint64_t len, double x,
                double baseline) {
    if (!p.ready || !font_usable(p.font) || len == 0) return x;
    // Measured once with no limit: the width is run_width's (the last character has no kerning),
    // and the kept walk places the glyphs.
    UiWalk wk;
    double w;
    (void)run_fits_walk(p, run, s, len, __builtin_inf(), w, wk);
    // A text longer than WALK_MAX has no usable walk and is drawn by run_draw_w with the width
    // measured here.
    return run_draw_walk(p, run, colour, s, len, x, baseline, w, wk);
}

// w sizes the window and the answer only; the glyphs are placed by advance_of, so it should be the
// run_width of this same text.
double run_draw_w(UiPainter& p, const UiRun& run, uint32_t colour, const uint8_t* s, uint64_t len, double x,
                  double baseline, double w) {
    if (!p.ready || !font_usable(p.font) || len == 0) return x;
    double pen = double(int64_t(x + 0.5));
    double x0, y0;
    if (!raster_window(p, pen, baseline - 1.4 * run.size, w, 2.0 * run.size, run.size, x0, y0)) return pen + w;
    run_into_raster(p, run, s, len, pen, baseline);
    fill_window(p, colour, x0, y0);
    return pen + w;
}

}  // namespace uipaint
