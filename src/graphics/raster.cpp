#include "graphics/raster.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RASTER_AVX2 1
#endif

namespace raster {

Raster raster_new(Raster& r) {
    r = Raster{};
    r.ok = 1;
    r.row_hi = -1;
    return r;
}

uint64_t raster_bytes_needed(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > RASTER_MAX_SIDE || height > RASTER_MAX_SIDE) return 0;
    uint64_t cells = 0, bytes = 0;
    if (__builtin_mul_overflow(uint64_t(width + 2), uint64_t(height), &cells)) return 0;
    if (__builtin_mul_overflow(cells, uint64_t(8), &bytes)) return 0;
    return bytes;
}

void raster_attach(Raster& r, double* buffer, uint64_t bytes) {
    r.cells = buffer;
    r.capacity = buffer != nullptr ? bytes : 0;
    r.clean = 0;
    r.zero_to = 0;
}

void raster_free(Raster& r) {
    r.cells = nullptr;
    r.capacity = 0;
    r.clean = 0;
    r.zero_to = 0;
}

uint32_t raster_begin_status(Raster& r, int64_t width, int64_t height, double origin_x,
                             double origin_y) {
    r.origin_x = origin_x;
    r.origin_y = origin_y;
    uint32_t why = RASTER_BEGUN;
    uint64_t bytes = 0;
    if (width <= 0 || height <= 0) {
        why = RASTER_EMPTY;
    } else {
        bytes = raster_bytes_needed(width, height);
        if (bytes == 0) why = RASTER_TOO_LARGE;
        else if (r.cells == nullptr || bytes > r.capacity) why = RASTER_NO_ROOM;
    }
    if (why != RASTER_BEGUN) {
        r.width = 0;
        r.height = 0;
        r.stride = 2;
        r.ok = 0;
        return why;
    }
    r.width = width;
    r.height = height;
    r.stride = width + 2;
    double* c = r.cells;
    uint64_t n = bytes / 8;
    // A finished window's cells are zero, and so are those after it up to zero_to; an unfinished
    // one's may hold anything.
    const uint64_t known = r.clean != 0 && r.zero_to > r.clean ? r.zero_to : r.clean;
    for (uint64_t i = known; i < n; i++) c[i] = 0.0;
    r.zero_to = r.clean != 0 && known > n ? known : n;
    r.clean = 0;
    r.row_lo = height;
    r.row_hi = -1;
    r.band_shift = 2;
    while (((height - 1) >> r.band_shift) >= RASTER_BANDS) r.band_shift++;
    r.chunk_shift = 2;
    while (((r.stride - 1) >> r.chunk_shift) >= 64) r.chunk_shift++;
    __builtin_memset(r.touched, 0, size_t(((height - 1) >> r.band_shift) + 1) * 8);
    r.ok = 1;
    return RASTER_BEGUN;
}

bool raster_begin(Raster& r, int64_t width, int64_t height, double origin_x, double origin_y) {
    return raster_begin_status(r, width, height, origin_x, origin_y) == RASTER_BEGUN;
}

namespace {

// Marks columns c0..c1 (within the row) of a row as touched.
inline void touch(Raster& r, int64_t row, int64_t c0, int64_t c1) {
    const int64_t a = c0 < 0 ? 0 : c0 >> r.chunk_shift, b = (c1 >= r.stride ? r.stride - 1 : c1) >> r.chunk_shift;
    if (b < a) return;
    r.touched[row >> r.band_shift] |= (uint64_t(2) << b) - (uint64_t(1) << a);
}

}  // namespace

void cell_add(Raster& r, int64_t row, int64_t column, double v) {
    if (column < 0 || column >= r.stride) return;
    r.cells[row * r.stride + column] += v;
    touch(r, row, column, column);
}

namespace {

// cell_add for the span, which has marked the columns already.
inline void cell_put(Raster& r, int64_t row, int64_t column, double v) {
    if (column < 0 || column >= r.stride) return;
    r.cells[row * r.stride + column] += v;
}

}  // namespace

namespace {

// Distributes the signed height d of one row's piece, running from xa to xb (xa <= xb), over
// the columns it crosses so that the running sum along the row is the exact covered area.
[[gnu::always_inline]] inline void span_in(Raster& r, int64_t row, double xa, double xb, double d) {
    int64_t i0 = int64_t(ffloor(xa));
    int64_t i1 = int64_t(fceil(xb));
    touch(r, row, i0, i1 > i0 + 1 ? i1 : i0 + 1);
    if (i1 <= i0 + 1) {
        double m = (xa + xb) / 2 - double(i0);
        cell_put(r, row, i0, d - d * m);
        cell_put(r, row, i0 + 1, d * m);
        return;
    }
    double s = 1 / (xb - xa);
    double f0 = xa - double(i0);
    double a0 = 0.5 * s * (1 - f0) * (1 - f0);
    double f1 = xb - double(i1) + 1;
    double am = 0.5 * s * f1 * f1;
    cell_put(r, row, i0, d * a0);
    if (i1 == i0 + 2) {
        cell_put(r, row, i0 + 1, d * (1 - a0 - am));
    } else {
        double a1 = s * (1.5 - f0);
        cell_put(r, row, i0 + 1, d * (a1 - a0));
        int64_t lo = i0 + 2 > 0 ? i0 + 2 : 0;
        int64_t hi = i1 - 2 < r.stride - 1 ? i1 - 2 : r.stride - 1;
        double* cells = r.cells + row * r.stride;
        double ds = d * s;
        for (int64_t c = lo; c <= hi; c++) cells[c] += ds;
        double a2 = a1 + double(i1 - i0 - 3) * s;
        cell_put(r, row, i1 - 1, d * (1 - a2 - am));
    }
    cell_put(r, row, i1, d * am);
}

// span_in for a piece inside the window (0 <= xa <= xb <= width) on one of its rows: the floor
// and ceiling are truncations and every column lies within the row's cells.
[[gnu::always_inline]] inline void span_inside(Raster& r, int64_t row, double xa, double xb, double d) {
    const int64_t i0 = int64_t(xa);
    int64_t i1 = int64_t(xb);
    i1 += double(i1) < xb;
    double* cells = r.cells + row * r.stride;
    if (i1 <= i0 + 1) {
        touch(r, row, i0, i0 + 1);
        double m = (xa + xb) / 2 - double(i0);
        cells[i0] += d - d * m;
        cells[i0 + 1] += d * m;
        return;
    }
    touch(r, row, i0, i1);
    double s = 1 / (xb - xa);
    double f0 = xa - double(i0);
    double a0 = 0.5 * s * (1 - f0) * (1 - f0);
    double f1 = xb - double(i1) + 1;
    double am = 0.5 * s * f1 * f1;
    cells[i0] += d * a0;
    if (i1 == i0 + 2) {
        cells[i0 + 1] += d * (1 - a0 - am);
    } else {
        double a1 = s * (1.5 - f0);
        cells[i0 + 1] += d * (a1 - a0);
        double ds = d * s;
        for (int64_t c = i0 + 2; c <= i1 - 2; c++) cells[c] += ds;
        double a2 = a1 + double(i1 - i0 - 3) * s;
        cells[i1 - 1] += d * (1 - a2 - am);
    }
    cells[i1] += d * am;
}

}  // namespace

void span(Raster& r, int64_t row, double xa, double xb, double d) { span_in(r, row, xa, xb, d); }

static inline double clamp_w(double x, double w) {
    if (!(x > 0)) return 0;  // NaN lands in column 0 too
    return x < w ? x : w;
}

namespace {

// A row's piece that leaves the window sideways (or has a NaN or unbounded x).
void side_piece(Raster& r, int64_t iy, double xa, double xz, double d, double w) {
    if (xz - xa < 1e300) {
        // Its height is linear in x, so it splits exactly: the part left of the window is a step
        // in column 0, the part right of it lands in the spare column, and only the middle part
        // is spread over the columns. (Squeezing the whole piece into the window would keep the
        // winding but misplace the coverage of the pixels next to the edge.)
        double run = xz - xa;
        double left = xa < 0 ? (xz <= 0 ? d : d * ((0 - xa) / run)) : 0;
        double right = xz > w ? (xa >= w ? d : d * ((xz - w) / run)) : 0;
        double mid = d - left - right;
        if (left != 0) cell_add(r, iy, 0, left);
        if (right != 0) cell_add(r, iy, r.width, right);
        if (xa < w && xz > 0) span(r, iy, xa > 0 ? xa : 0, xz < w ? xz : w, mid);
    } else {
        span(r, iy, clamp_w(xa, w), clamp_w(xz, w), d);  // NaN or unbounded x
    }
}

[[gnu::always_inline]] inline void accumulate_in(Raster& r, double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    if (fis_nan(x0) || fis_nan(y0) || fis_nan(x1) || fis_nan(y1)) return;
    double dir = 1;
    double xt = x0, yt = y0, xb = x1, yb = y1;
    if (y0 > y1) {
        xt = x1;
        yt = y1;
        xb = x0;
        yb = y0;
        dir = -1;
    }
    double h = double(r.height);
    if (yb <= 0 || yt >= h) return;
    double dxdy = (xb - xt) / (yb - yt);
    if (yt < 0) {
        xt = xt + (0 - yt) * dxdy;
        yt = 0;
    }
    if (yb > h) yb = h;
    if (!(yt < yb)) return;
    double w = double(r.width);
    double x = xt;
    // yt and yb now lie within 0..height (yt below it), so the rows run from the floor of yt to
    // the ceiling of yb less one, all of them the window's.
    const int64_t first = int64_t(yt);
    int64_t last = int64_t(yb);
    last -= !(double(last) < yb);
    if (first < r.row_lo) r.row_lo = first;
    if (last > r.row_hi) r.row_hi = last;
    for (int64_t iy = first; iy <= last; iy++) {
        double top = yt > double(iy) ? yt : double(iy);
        double bot = double(iy + 1) < yb ? double(iy + 1) : yb;
        double dy = bot - top;
        if (!(dy > 0)) continue;
        double xn = x + dxdy * dy;
        double d = dy * dir;
        double xa = x < xn ? x : xn;
        double xz = x < xn ? xn : x;
        if (xa >= 0 && xz <= w) span_inside(r, iy, xa, xz, d);
        else side_piece(r, iy, xa, xz, d, w);
        x = xn;
    }
}

}  // namespace

void accumulate(Raster& r, double x0, double y0, double x1, double y1) { accumulate_in(r, x0, y0, x1, y1); }

void raster_line(Raster& r, double x0, double y0, double x1, double y1) {
    if (!r.ok) return;
    accumulate_in(r, x0 - r.origin_x, y0 - r.origin_y, x1 - r.origin_x, y1 - r.origin_y);
}

namespace {

// The points of a curve are computed first, in a loop of independent steps, and then
// accumulated in order: the same values, without the accumulation's branches in between.
constexpr int64_t POINTS_MAX = 400;

void accumulate_points(Raster& r, double px, double py, const double* xs, const double* ys, int64_t n) {
    for (int64_t i = 0; i < n; i++) {
        accumulate_in(r, px, py, xs[i], ys[i]);
        px = xs[i];
        py = ys[i];
    }
}

// i / n for the piece counts of small curves, as the division gives it (compile-time division
// rounds as the processor's does): T_SMALL[n * (n - 1) / 2 + i - 1] for 1 <= i <= n <= T_MAX_N.
constexpr int64_t T_MAX_N = 32;
struct StepTable {
    double t[T_MAX_N * (T_MAX_N + 1) / 2];
};
constexpr StepTable make_steps() {
    StepTable s{};
    for (int64_t n = 1; n <= T_MAX_N; n++)
        for (int64_t i = 1; i <= n; i++) s.t[n * (n - 1) / 2 + i - 1] = double(i) / double(n);
    return s;
}
constexpr StepTable T_SMALL = make_steps();

// The curve parameters of a curve's n pieces into ts[0 .. n - 1].
inline const double* steps_t(int64_t n, double* ts) {
    if (n <= T_MAX_N) return T_SMALL.t + n * (n - 1) / 2;
    for (int64_t i = 1; i <= n; i++) ts[i - 1] = double(i) / double(n);
    return ts;
}

}  // namespace

void raster_quad(Raster& r, double x0, double y0, double x1, double y1, double x2, double y2) {
    if (!r.ok) return;
    double len = ffabs(x1 - x0) + ffabs(y1 - y0) + ffabs(x2 - x1) + ffabs(y2 - y1);
    const int64_t n = steps_for(len);
    const double ox = r.origin_x, oy = r.origin_y;
    double xs[POINTS_MAX], ys[POINTS_MAX], ts[POINTS_MAX];
    const double* tv = steps_t(n, ts);
    for (int64_t i = 1; i <= n; i++) {
        double t = tv[i - 1];
        double u = 1 - t;
        xs[i - 1] = u * u * x0 + 2 * u * t * x1 + t * t * x2 - ox;
        ys[i - 1] = u * u * y0 + 2 * u * t * y1 + t * t * y2 - oy;
    }
    accumulate_points(r, x0 - ox, y0 - oy, xs, ys, n);
}

void raster_cubic(Raster& r, double x0, double y0, double x1, double y1, double x2, double y2,
                  double x3, double y3) {
    if (!r.ok) return;
    double len = ffabs(x1 - x0) + ffabs(y1 - y0) + ffabs(x2 - x1) + ffabs(y2 - y1) +
                 ffabs(x3 - x2) + ffabs(y3 - y2);
    const int64_t n = steps_for(len);
    const double ox = r.origin_x, oy = r.origin_y;
    double xs[POINTS_MAX], ys[POINTS_MAX], ts[POINTS_MAX];
    const double* tv = steps_t(n, ts);
    for (int64_t i = 1; i <= n; i++) {
        double t = tv[i - 1];
        double u = 1 - t;
        double uu = u * u, tt = t * t;
        xs[i - 1] = uu * u * x0 + 3 * uu * t * x1 + 3 * u * tt * x2 + tt * t * x3 - ox;
        ys[i - 1] = uu * u * y0 + 3 * uu * t * y1 + 3 * u * tt * y2 + tt * t * y3 - oy;
    }
    accumulate_points(r, x0 - ox, y0 - oy, xs, ys, n);
}

// Four cells whose bits are all zero (+0.0): the running sum passes them unchanged.
#if defined(__SSE2__)
static inline __m128i bits4(const double* c) {
    return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2)));
}
static inline bool none_set(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}
static inline bool zero4(const double* c) { return none_set(bits4(c)); }
static inline bool zero4x4(const double* a, const double* b, const double* c, const double* d) {
    return none_set(_mm_or_si128(_mm_or_si128(bits4(a), bits4(b)), _mm_or_si128(bits4(c), bits4(d))));
}
static inline void put4(double* c, double v) {
    __m128d x = _mm_set1_pd(v);
    _mm_storeu_pd(c, x);
    _mm_storeu_pd(c + 2, x);
}
#else
static inline bool zero4(const double* c) {
    uint64_t a, b, d, e;
    __builtin_memcpy(&a, c, 8);
    __builtin_memcpy(&b, c + 1, 8);
    __builtin_memcpy(&d, c + 2, 8);
    __builtin_memcpy(&e, c + 3, 8);
    return (a | b | d | e) == 0;
}
static inline bool zero4x4(const double* a, const double* b, const double* c, const double* d) {
    return zero4(a) && zero4(b) && zero4(c) && zero4(d);
}
static inline void put4(double* c, double v) {
    c[0] = v;
    c[1] = v;
    c[2] = v;
    c[3] = v;
}
#endif

// The running sum of a row is one chain of dependent additions; four rows at a time keep four
// chains in flight. Inside and outside a shape most cells hold +0.0, and adding +0.0 never
// changes a sum that starts at +0.0 (it cannot become -0.0), so a block of four columns that is
// zero in all four rows takes each row's folded sum as it stands. Every row's arithmetic is the
// same as alone, so the results are too.
template <class Fold>
static void finish_rows(Raster& r, Fold fold) {
    int64_t w = r.width, stride = r.stride, y = 0;
    for (; y + 4 <= r.height; y += 4) {
        double* r0 = r.cells + y * stride;
        double* r1 = r0 + stride;
        double* r2 = r1 + stride;
        double* r3 = r2 + stride;
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        int64_t x = 0;
        while (x < w) {
            if (x + 4 <= w && zero4x4(r0 + x, r1 + x, r2 + x, r3 + x)) {
                double f0 = fold(a0), f1 = fold(a1), f2 = fold(a2), f3 = fold(a3);
                do {
                    // A zero block whose sum folds to +0.0 already holds its coverage.
                    if (f0 != 0) put4(r0 + x, f0);
                    if (f1 != 0) put4(r1 + x, f1);
                    if (f2 != 0) put4(r2 + x, f2);
                    if (f3 != 0) put4(r3 + x, f3);
                    x += 4;
                } while (x + 4 <= w && zero4x4(r0 + x, r1 + x, r2 + x, r3 + x));
                continue;
            }
            int64_t end = x + 4 < w ? x + 4 : w;
            for (; x < end; x++) {
                a0 += r0[x];
                a1 += r1[x];
                a2 += r2[x];
                a3 += r3[x];
                r0[x] = fold(a0);
                r1[x] = fold(a1);
                r2[x] = fold(a2);
                r3[x] = fold(a3);
            }
        }
    }
    for (; y < r.height; y++) {
        double* row = r.cells + y * stride;
        double acc = 0;
        int64_t x = 0;
        while (x < w) {
            if (x + 4 <= w && zero4(row + x)) {
                double f = fold(acc);
                do {
                    if (f != 0) put4(row + x, f);
                    x += 4;
                } while (x + 4 <= w && zero4(row + x));
                continue;
            }
            int64_t end = x + 4 < w ? x + 4 : w;
            for (; x < end; x++) {
                acc += row[x];
                row[x] = fold(acc);
            }
        }
    }
}

void raster_finish(Raster& r) {
    if (!r.ok) return;
    finish_rows(r, [](double acc) {
        double v = __builtin_fabs(acc);  // one mask operation; a NaN sum stays NaN and becomes 1
        return v < 1 ? v : 1.0;
    });
}

void raster_finish_evenodd(Raster& r) {
    if (!r.ok) return;
    finish_rows(r, [](double acc) {
        double v = acc < 0 ? -acc : acc;
        if (v >= 2) v = v > 1000000000.0 ? 0 : v - 2 * ftrunc(v / 2);
        if (v > 1) v = 2 - v;
        if (v < 0) v = 0;
        return v;
    });
}

namespace {

inline uint8_t cov_byte(double acc) {
    double v = __builtin_fabs(acc);  // a NaN sum becomes 1, as in raster_finish
    v = v < 1 ? v : 1.0;
    return uint8_t(int32_t(v * 255 + 0.5));
}

}  // namespace

void raster_finish_mask(Raster& r, uint8_t* out, int64_t out_stride) {
    if (!r.ok || !out) return;
    const int64_t w = r.width, h = r.height;
    const int64_t lo = r.row_lo < 0 ? 0 : r.row_lo, hi = r.row_hi >= h ? h - 1 : r.row_hi;
    for (int64_t y = 0; y < h && y < lo; y++) __builtin_memset(out + y * out_stride, 0, size_t(w));
    for (int64_t y = hi + 1 > lo ? hi + 1 : lo; y < h; y++) __builtin_memset(out + y * out_stride, 0, size_t(w));
    raster_finish_mask_rows(r, out, out_stride);
}

namespace {

#ifdef RASTER_AVX2
// Columns x .. e - 1 (whole blocks of four) of four rows: each block's cells turned so each step
// adds one column to the four rows' sums (a, in and out, kept in a register across the blocks),
// each lane adding in the order the one-row loop does, then the same conversion as cov_byte (the
// minimum answers 1 for a NaN sum) and the cells zeroed.
__attribute__((target("avx2"))) void blocks_avx2(double* c0, double* c1, double* c2, double* c3, uint8_t* o0,
                                                 uint8_t* o1, uint8_t* o2, uint8_t* o3, int64_t x, int64_t e,
                                                 double* a) {
    const __m256d sign = _mm256_set1_pd(-0.0), one = _mm256_set1_pd(1.0), k255 = _mm256_set1_pd(255.0),
                  half = _mm256_set1_pd(0.5), z = _mm256_setzero_pd();
    const __m128i to_rows = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m256d s = _mm256_loadu_pd(a);
    for (; x < e; x += 4) {
        const __m256d r0 = _mm256_loadu_pd(c0 + x), r1 = _mm256_loadu_pd(c1 + x);
        const __m256d r2 = _mm256_loadu_pd(c2 + x), r3 = _mm256_loadu_pd(c3 + x);
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
        const __m256d col[4] = {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                                _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
        __m128i b[4];
        for (int k = 0; k < 4; k++) {
            s = _mm256_add_pd(s, col[k]);
            b[k] = _mm256_cvttpd_epi32(
                _mm256_add_pd(_mm256_mul_pd(_mm256_min_pd(_mm256_andnot_pd(sign, s), one), k255), half));
        }
        _mm256_storeu_pd(c0 + x, z);
        _mm256_storeu_pd(c1 + x, z);
        _mm256_storeu_pd(c2 + x, z);
        _mm256_storeu_pd(c3 + x, z);
        // Bytes column by column (rows 0..3 each), then turned to rows. Rows that repeat the last
        // real one get its bytes; the last store for a row wins and they are equal.
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(b[0], b[1]), _mm_packus_epi32(b[2], b[3]));
        const __m128i rows = _mm_shuffle_epi8(bytes, to_rows);
        const uint32_t w0 = uint32_t(_mm_cvtsi128_si32(rows)), w1 = uint32_t(_mm_extract_epi32(rows, 1));
        const uint32_t w2 = uint32_t(_mm_extract_epi32(rows, 2)), w3 = uint32_t(_mm_extract_epi32(rows, 3));
        __builtin_memcpy(o0 + x, &w0, 4);
        __builtin_memcpy(o1 + x, &w1, 4);
        __builtin_memcpy(o2 + x, &w2, 4);
        __builtin_memcpy(o3 + x, &w3, 4);
    }
    _mm256_storeu_pd(a, s);
}
#endif

}  // namespace

void raster_finish_mask_rows(Raster& r, uint8_t* out, int64_t out_stride) {
    if (!r.ok || !out) return;
    const int64_t w = r.width, stride = r.stride, h = r.height;
    const int64_t lo = r.row_lo < 0 ? 0 : r.row_lo, hi = r.row_hi >= h ? h - 1 : r.row_hi;
    // Four rows at a time, as in raster_finish: a block of four columns that is zero in all four
    // rows leaves each row's sum as it stands, so a run of such blocks is one fill per row.
#ifdef RASTER_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    // The last one to three rows go the same way, the missing rows standing in for the last real
    // one: every step reads a block's cells before it zeroes them, so such a row sums, converts
    // and writes exactly as the row it repeats.
    for (int64_t y = lo; y <= hi; y += 4) {
        const int64_t k = hi - y + 1;
        double* c0 = r.cells + y * stride;
        double* c1 = k > 1 ? c0 + stride : c0;
        double* c2 = k > 2 ? c1 + stride : c1;
        double* c3 = k > 3 ? c2 + stride : c2;
        uint8_t* o0 = out + y * out_stride;
        uint8_t* o1 = k > 1 ? o0 + out_stride : o0;
        uint8_t* o2 = k > 2 ? o1 + out_stride : o1;
        uint8_t* o3 = k > 3 ? o2 + out_stride : o2;
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        // The chunks any of the four rows touched (they lie in at most two bands).
        const uint64_t marked = r.touched[y >> r.band_shift] | r.touched[(y + (k > 3 ? 3 : k - 1)) >> r.band_shift];
        const int64_t cs = r.chunk_shift;
        int64_t x = 0;
        // Columns x to e hold only zero cells: each row's bytes are its sum as it stands.
        auto stand = [&](int64_t e) {
            __builtin_memset(o0 + x, cov_byte(a0), size_t(e - x));
            __builtin_memset(o1 + x, cov_byte(a1), size_t(e - x));
            __builtin_memset(o2 + x, cov_byte(a2), size_t(e - x));
            __builtin_memset(o3 + x, cov_byte(a3), size_t(e - x));
            x = e;
        };
        while (x < w) {
            const int64_t chunk = x >> cs;
            if (!((marked >> chunk) & 1)) {  // unmarked up to the next marked chunk
                const uint64_t above = chunk >= 63 ? 0 : marked >> (chunk + 1);
                const int64_t e = above ? (chunk + 1 + __builtin_ctzll(above)) << cs : w;
                stand(e < w ? e : w);
                continue;
            }
            if (x + 4 <= w && zero4x4(c0 + x, c1 + x, c2 + x, c3 + x)) {
                int64_t e = x + 4;
                const int64_t lim = (chunk + 1) << cs < w ? (chunk + 1) << cs : w;  // then the map decides again
                while (e + 4 <= lim && zero4x4(c0 + e, c1 + e, c2 + e, c3 + e)) e += 4;
                stand(e);
                continue;
            }
#ifdef RASTER_AVX2
            if (avx2 && x + 4 <= w) {
                // On through the run of marked chunks from here, in whole blocks: blocks of zero
                // cells in it sum and convert as the fill for them would.
                const uint64_t unmarked = ~(marked >> chunk);
                int64_t e = unmarked ? (chunk + __builtin_ctzll(unmarked)) << cs : w;
                if (e > w) e = w;
                e = x + ((e - x) & ~int64_t(3));
                if (e < x + 4) e = x + 4;
                alignas(32) double a[4] = {a0, a1, a2, a3};
                blocks_avx2(c0, c1, c2, c3, o0, o1, o2, o3, x, e, a);
                a0 = a[0];
                a1 = a[1];
                a2 = a[2];
                a3 = a[3];
                x = e;
                continue;
            }
#endif
            const int64_t end = x + 4 < w ? x + 4 : w;
#if defined(__SSE2__)
            // Rows 0 and 1, and rows 2 and 3, side by side in the two lanes: the same sums and
            // the same conversion (the minimum answers 1 for a NaN sum, as cov_byte does).
            __m128d s01 = _mm_set_pd(a1, a0), s23 = _mm_set_pd(a3, a2);
            const __m128d sign = _mm_set1_pd(-0.0), one = _mm_set1_pd(1.0), k255 = _mm_set1_pd(255.0),
                          half = _mm_set1_pd(0.5);
            for (; x < end; x++) {
                s01 = _mm_add_pd(s01, _mm_loadh_pd(_mm_load_sd(c0 + x), c1 + x));
                s23 = _mm_add_pd(s23, _mm_loadh_pd(_mm_load_sd(c2 + x), c3 + x));
                c0[x] = c1[x] = c2[x] = c3[x] = 0.0;
                const __m128i b01 =
                    _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_min_pd(_mm_andnot_pd(sign, s01), one), k255), half));
                const __m128i b23 =
                    _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_min_pd(_mm_andnot_pd(sign, s23), one), k255), half));
                o0[x] = uint8_t(_mm_cvtsi128_si32(b01));
                o1[x] = uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(b01, 4)));
                o2[x] = uint8_t(_mm_cvtsi128_si32(b23));
                o3[x] = uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(b23, 4)));
            }
            a0 = _mm_cvtsd_f64(s01);
            a1 = _mm_cvtsd_f64(_mm_unpackhi_pd(s01, s01));
            a2 = _mm_cvtsd_f64(s23);
            a3 = _mm_cvtsd_f64(_mm_unpackhi_pd(s23, s23));
#else
            for (; x < end; x++) {
                a0 += c0[x];
                a1 += c1[x];
                a2 += c2[x];
                a3 += c3[x];
                c0[x] = c1[x] = c2[x] = c3[x] = 0.0;
                o0[x] = cov_byte(a0);
                o1[x] = cov_byte(a1);
                o2[x] = cov_byte(a2);
                o3[x] = cov_byte(a3);
            }
#endif
        }
        c0[w] = c0[w + 1] = c1[w] = c1[w + 1] = c2[w] = c2[w + 1] = c3[w] = c3[w + 1] = 0.0;
    }
    r.clean = uint64_t(stride) * uint64_t(h);
}

double raster_cov(const Raster& r, int64_t x, int64_t y) {
    if (!r.ok || uint64_t(x) >= uint64_t(r.width) || uint64_t(y) >= uint64_t(r.height)) return 0;
    return r.cells[y * r.stride + x];
}

int64_t steps_for(double length) {
    if (fis_nan(length) || length <= 0) return 1;
#if defined(__SSE2__)
    // An infinite length ends the series below in NaN (1 piece); other lengths this long reach
    // the cap.
    if (!(length < 1e12)) return 3.5 * length > 1.7976931348623157e308 ? 1 : 400;
    // The length comes from absolute coordinates, so the same curve moved (a band's shift) gets
    // it with other rounding; a nice radius can put 3.5 x length on a whole square, where that
    // noise would change the piece count. Taken in 1/256 px, the count depends on the curve's
    // size alone. Both values are positive and far below 2^63, so truncation is the floor.
    length = double(int64_t(length * 256 + 0.5)) / 256;
    // The hardware root is correctly rounded; on this 1/256 grid no root lies within rounding of
    // a whole number without being one, so the count is the one the series root gives.
    const double root = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(3.5 * length)));
    const int64_t n = int64_t(root + 1);
    return n > 400 ? 400 : n;
#else
    if (length < 1e12) length = ffloor(length * 256 + 0.5) / 256;
    double n = ffloor(fsqrt(3.5 * length) + 1);
    if (!(n >= 1)) return 1;
    if (n > 400) return 400;
    return int64_t(n);
#endif
}

double ftrunc(double v) {
    if (fis_nan(v)) return 0;
    if (v > 9000000000000000.0) v = 9000000000000000.0;
    if (v < -9000000000000000.0) v = -9000000000000000.0;
    return double(int64_t(v));
}

double ffloor(double v) {
    double t = ftrunc(v);
    return t > v ? t - 1 : t;
}

double fceil(double v) {
    double t = ftrunc(v);
    return t < v ? t + 1 : t;
}

double fsqrt(double v) {
    if (fis_nan(v) || v <= 0) return 0;
    double g = 1;
    while (v > g * g) g *= 2;  // ends by 2^512 at the latest (the square overflows to infinity)
    for (int i = 0; i < 8; i++) g = 0.5 * (g + v / g);
    return g;
}

}  // namespace raster
