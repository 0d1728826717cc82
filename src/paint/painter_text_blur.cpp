// The integer box blur of text shadows: three box passes along the rows of a coverage block
// and three down its columns, in whole numbers and the widest vectors the processor has.
#include "paint/painter_text_intern.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace painter {

namespace {

// One box pass of radius r along the n values of a row, in place, through the prefix sums in
// `pre` (n + 2r + 2 values): each window's sum is the difference of two of them, which leaves
// only the prefix sums' additions in sequence. Cells beyond the ends are 0; the sums wrap
// modulo 2^32, which the differences undo.
__attribute__((always_inline)) inline void box_row(uint32_t* row, int64_t n, int64_t r, uint32_t* pre) {
    for (int64_t i = 0; i <= r; i++) pre[i] = 0;
    uint32_t* P = pre + r + 1;  // P[j] = row[0] + ... + row[j]
    int64_t j = 0;
#if defined(__SSE2__)
    __m128i carry = _mm_setzero_si128();
    for (; j + 4 <= n; j += 4) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi32(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P + j), x);
        carry = _mm_shuffle_epi32(x, 0xFF);
    }
#endif
    uint32_t sum = j > 0 ? P[j - 1] : 0;
    for (; j < n; j++) P[j] = sum += row[j];
    for (int64_t i = 0; i < r; i++) P[n + i] = sum;
    // row[j] = P[j + r] - P[j - r - 1], with pre[j] = P[j - r - 1].
    for (j = 0; j < n; j++) row[j] = pre[j + 2 * r + 1] - pre[j];
}

// box_row for a small radius R, as sums of 2R + 1 neighbours: the sums are exact, so the values
// are box_row's, without the prefix sums' chain from one cell to the next.
template <int R>
__attribute__((always_inline)) inline void box_row_small(uint32_t* __restrict row, int64_t n,
                                                         uint32_t* __restrict pad) {
    for (int64_t i = 0; i < R; i++) pad[i] = pad[n + R + i] = 0;
    for (int64_t i = 0; i < n; i++) pad[R + i] = row[i];
    for (int64_t i = 0; i < n; i++) {
        uint32_t sum = pad[i];
        for (int t = 1; t <= 2 * R; t++) sum += pad[i + t];
        row[i] = sum;
    }
}

// Three box passes of radius r along a row (`pre` holds n + 2r + 2 values).
__attribute__((always_inline)) inline void box3_row(uint32_t* row, int64_t n, int64_t r, uint32_t* pre) {
    switch (r) {
        case 1:
            for (int pass = 0; pass < 3; pass++) box_row_small<1>(row, n, pre);
            return;
        case 2:
            for (int pass = 0; pass < 3; pass++) box_row_small<2>(row, n, pre);
            return;
        case 3:
            for (int pass = 0; pass < 3; pass++) box_row_small<3>(row, n, pre);
            return;
        case 4:
            for (int pass = 0; pass < 3; pass++) box_row_small<4>(row, n, pre);
            return;
        default:
            for (int pass = 0; pass < 3; pass++) box_row(row, n, r, pre);
    }
}

typedef uint32_t V8 __attribute__((vector_size(32)));

// Rows of box3_columns' strip buffers (sixteen columns each, with the zero rows around the
// block's h); a taller block takes the strided passes.
constexpr int64_t STRIP_ROWS = 192;

// One box pass of radius r down sixteen columns: in is a strip buffer's row 0 (stride 16, with
// r + 1 zero rows above and below), out row j gets rows j - r .. j + r of it, so the rows beyond
// the block count as 0 without a test. The running sums take each row's change in one addition.
__attribute__((always_inline)) inline void strip_pass(const uint32_t* in, uint32_t* out, int64_t os, int64_t h,
                                                      int64_t r) {
    V8 a = {}, b = {}, v, u, x, y;
    for (int64_t j = 0; j < r; j++) {
        __builtin_memcpy(&v, in + j * 16, 32);
        __builtin_memcpy(&u, in + j * 16 + 8, 32);
        a += v, b += u;
    }
    for (int64_t j = 0; j < h; j++) {
        __builtin_memcpy(&v, in + (j + r) * 16, 32);
        __builtin_memcpy(&u, in + (j + r) * 16 + 8, 32);
        __builtin_memcpy(&x, in + (j - r - 1) * 16, 32);
        __builtin_memcpy(&y, in + (j - r - 1) * 16 + 8, 32);
        a += v - x, b += u - y;
        __builtin_memcpy(out + j * os, &a, 32);
        __builtin_memcpy(out + j * os + 8, &b, 32);
    }
}

// Three box passes of radius R along the n bytes g, the sums brought to 4 fraction bits (the
// float steps of shadow_blur_body) into row: the passes go between two line buffers l0 and l1
// with R zero cells either side, so that no pass copies its row first. T holds 255 (2R + 1)^3.
template <int R, typename T>
__attribute__((always_inline)) inline void box3_row_bytes(const uint8_t* __restrict g, int32_t* __restrict row,
                                                          int64_t n, T* __restrict l0, T* __restrict l1,
                                                          float to12) {
    for (int64_t i = 0; i < n; i++) l0[i] = g[i];
    for (int64_t i = 0; i < n; i++) {
        T sum = l0[i - R];
        for (int t = 1 - R; t <= R; t++) sum = T(sum + l0[i + t]);
        l1[i] = sum;
    }
    for (int64_t i = 0; i < n; i++) {
        T sum = l1[i - R];
        for (int t = 1 - R; t <= R; t++) sum = T(sum + l1[i + t]);
        l0[i] = sum;
    }
    for (int64_t i = 0; i < n; i++) {
        T sum = l0[i - R];
        for (int t = 1 - R; t <= R; t++) sum = T(sum + l0[i + t]);
        row[i] = int32_t(float(int32_t(sum)) * to12 + 0.5f);
    }
}

// The shadow's bytes box3_columns may store itself: the oh rows from row oy of columns
// [ox, ox + ow) to out (stride ow), each sum times to8 rounded as shadow_blur_body rounds it. It
// answers the columns [dx0, dx1) it stored so; their sums are not stored in mid.
struct StripOut {
    uint8_t* out;
    int64_t ox, oy, ow, oh;
    float to8;
    int64_t dx0, dx1;
};

typedef int32_t I8 __attribute__((vector_size(32)));
typedef float F8 __attribute__((vector_size(32)));

// Eight sums as bytes: float(sum) * to8 + 0.5, truncated.
// Sixteen sums as bytes: float(sum) * to8 + 0.5, truncated.
__attribute__((always_inline)) inline void strip_bytes(uint8_t* o, const V8& a, const V8& b, const F8& to8,
                                                       const F8& half) {
    const F8 fa = __builtin_convertvector(__builtin_convertvector(a, I8), F8) * to8 + half;
    const F8 fb = __builtin_convertvector(__builtin_convertvector(b, I8), F8) * to8 + half;
#if defined(__SSE2__)
    __m128 f[4];
    __builtin_memcpy(f, &fa, 32);
    __builtin_memcpy(f + 2, &fb, 32);
    const __m128i lo = _mm_packs_epi32(_mm_cvttps_epi32(f[0]), _mm_cvttps_epi32(f[1]));
    const __m128i hi = _mm_packs_epi32(_mm_cvttps_epi32(f[2]), _mm_cvttps_epi32(f[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(lo, hi));
#else
    for (int k = 0; k < 8; k++) o[k] = uint8_t(int32_t(fa[k])), o[k + 8] = uint8_t(int32_t(fb[k]));
#endif
}

// strip_pass's last pass for sixteen columns that show: the rows [oy, oy + oh) go to o as bytes.
__attribute__((always_inline)) inline void strip_pass_bytes(const uint32_t* in, uint8_t* o, const StripOut& so,
                                                            int64_t h, int64_t r) {
    const F8 to8 = F8{} + so.to8, half = F8{} + 0.5f;
    V8 a = {}, b = {}, v, u, x, y;
    for (int64_t j = 0; j < r; j++) {
        __builtin_memcpy(&v, in + j * 16, 32);
        __builtin_memcpy(&u, in + j * 16 + 8, 32);
        a += v, b += u;
    }
    const int64_t end = so.oy + so.oh < h ? so.oy + so.oh : h;
    for (int64_t j = 0; j < end; j++) {
        __builtin_memcpy(&v, in + (j + r) * 16, 32);
        __builtin_memcpy(&u, in + (j + r) * 16 + 8, 32);
        __builtin_memcpy(&x, in + (j - r - 1) * 16, 32);
        __builtin_memcpy(&y, in + (j - r - 1) * 16 + 8, 32);
        a += v - x, b += u - y;
        if (j >= so.oy) {
            strip_bytes(o + (j - so.oy) * so.ow, a, b, to8, half);
        }
    }
}

// Three vertical box passes of radius r over columns [x0, x1) of an h-row block of stride ww,
// from src into mid and back, the result in mid (or in so's bytes); one running sum per column
// in `sum`.
__attribute__((always_inline)) inline void box3_columns(uint32_t* src, uint32_t* mid, int64_t ww, int64_t h,
                                                        int64_t x0, int64_t x1, int64_t r, uint32_t* sum,
                                                        StripOut& so) {
    uint32_t* in[3] = {src, mid, src};
    uint32_t* out[3] = {mid, src, mid};
    so.dx0 = so.dx1 = so.ox;
    // Strips of sixteen columns are copied into two small buffers and take the passes there, in
    // the nearest cache whatever the block's stride; the last pass stores into mid, or the bytes
    // of a strip that shows whole.
    if (h + 2 * r + 2 <= STRIP_ROWS && x0 + 16 <= x1) {
        alignas(32) uint32_t A[STRIP_ROWS * 16], B[STRIP_ROWS * 16];
        const int64_t pad = (r + 1) * 16;
        __builtin_memset(A, 0, size_t(pad) * 4);
        __builtin_memset(B, 0, size_t(pad) * 4);
        __builtin_memset(A + pad + h * 16, 0, size_t(pad) * 4);
        __builtin_memset(B + pad + h * 16, 0, size_t(pad) * 4);
        uint32_t* const a = A + pad;
        uint32_t* const b = B + pad;
        for (; x0 + 16 <= x1; x0 += 16) {
            for (int64_t j = 0; j < h; j++) __builtin_memcpy(a + j * 16, src + j * ww + x0, 64);
            strip_pass(a, b, 16, h, r);
            strip_pass(b, a, 16, h, r);
            if (x0 >= so.ox && x0 + 16 <= so.ox + so.ow) {
                if (so.dx1 == so.dx0) so.dx0 = so.dx1 = x0;
                strip_pass_bytes(a, so.out + (x0 - so.ox), so, h, r);
                so.dx1 = x0 + 16;
            } else {
                strip_pass(a, mid + x0, ww, h, r);
            }
        }
    }
    // Strips of eight columns take all three passes while their rows are in the nearest cache,
    // the running sums in a register; the columns left over take the passes below.
    // Two strips side by side, so that their chains of additions overlap.
    for (; x0 + 16 <= x1; x0 += 16)
        for (int pass = 0; pass < 3; pass++) {
            const uint32_t* s = in[pass] + x0;
            uint32_t* o = out[pass] + x0;
            V8 a = {}, b = {}, v, u;
            for (int64_t j = 0; j <= r && j < h; j++) {
                __builtin_memcpy(&v, s + j * ww, 32);
                __builtin_memcpy(&u, s + j * ww + 8, 32);
                a += v, b += u;
            }
            for (int64_t j = 0; j < h; j++) {
                __builtin_memcpy(o + j * ww, &a, 32);
                __builtin_memcpy(o + j * ww + 8, &b, 32);
                if (j + r + 1 < h) {
                    __builtin_memcpy(&v, s + (j + r + 1) * ww, 32);
                    __builtin_memcpy(&u, s + (j + r + 1) * ww + 8, 32);
                    a += v, b += u;
                }
                if (j - r >= 0) {
                    __builtin_memcpy(&v, s + (j - r) * ww, 32);
                    __builtin_memcpy(&u, s + (j - r) * ww + 8, 32);
                    a -= v, b -= u;
                }
            }
        }
    for (; x0 + 8 <= x1; x0 += 8)
        for (int pass = 0; pass < 3; pass++) {
            const uint32_t* s = in[pass] + x0;
            uint32_t* o = out[pass] + x0;
            V8 sum = {}, v;
            for (int64_t j = 0; j <= r && j < h; j++) {
                __builtin_memcpy(&v, s + j * ww, 32);
                sum += v;
            }
            for (int64_t j = 0; j < h; j++) {
                __builtin_memcpy(o + j * ww, &sum, 32);
                if (j + r + 1 < h) {
                    __builtin_memcpy(&v, s + (j + r + 1) * ww, 32);
                    sum += v;
                }
                if (j - r >= 0) {
                    __builtin_memcpy(&v, s + (j - r) * ww, 32);
                    sum -= v;
                }
            }
        }
    const int64_t n = x1 - x0;
    for (int pass = 0; pass < 3; pass++) {
        const uint32_t* s = in[pass] + x0;
        uint32_t* o = out[pass] + x0;
        for (int64_t i = 0; i < n; i++) sum[i] = 0;
        for (int64_t j = 0; j <= r && j < h; j++)
            for (int64_t i = 0; i < n; i++) sum[i] += s[j * ww + i];
        for (int64_t j = 0; j < h; j++) {
            uint32_t* row = o + j * ww;
            const bool add = j + r + 1 < h, sub = j - r >= 0;
            const uint32_t* pa = s + (j + r + 1) * ww;
            const uint32_t* ps = s + (j - r) * ww;
            if (add && sub)
                for (int64_t i = 0; i < n; i++) {
                    row[i] = sum[i];
                    sum[i] += pa[i] - ps[i];
                }
            else if (add)
                for (int64_t i = 0; i < n; i++) {
                    row[i] = sum[i];
                    sum[i] += pa[i];
                }
            else if (sub)
                for (int64_t i = 0; i < n; i++) {
                    row[i] = sum[i];
                    sum[i] -= ps[i];
                }
            else
                for (int64_t i = 0; i < n; i++) row[i] = sum[i];
        }
    }
}
// Radii up to 2 keep their row sums in 16 bits (255 * 5^3 < 2^16), sixteen to a vector.
template <int R, typename T>
__attribute__((always_inline)) inline void shadow_rows_small(const ShadowBlur& j, float to12) {
    static_assert(255 * (2 * R + 1) * (2 * R + 1) * (2 * R + 1) <= T(~T(0)), "row sums fit the cells");
    const int64_t ww = j.ww, hn = j.hx1 - j.hx0;
    T* const l0 = reinterpret_cast<T*>(j.pre) + R;
    T* const l1 = l0 + hn + 2 * R;
    for (int64_t i = 0; i < R; i++) l0[i - R] = l0[hn + i] = l1[i - R] = l1[hn + i] = 0;
    for (int64_t y = j.vy0; y < j.vy1; y++) {
        uint32_t* row = j.acc + y * ww + j.hx0;
        if (y < j.ink_y0 || y >= j.ink_y1) __builtin_memset(row, 0, size_t(hn) * 4);
        else box3_row_bytes<R, T>(j.gat + y * ww + j.hx0, reinterpret_cast<int32_t*>(row), hn, l0, l1, to12);
    }
}

__attribute__((always_inline)) inline void shadow_blur_body(const ShadowBlur& j) {
    const double d = double(2 * j.r + 1), d3 = d * d * d;
    // The row sums (below 2^24) are brought to 4 fraction bits, so that the column sums stay
    // below 2^31; float arithmetic (no fused steps), the same for every window and either path.
    const float to12 = float(16.0 / d3), to8 = float(1.0 / (16.0 * d3));
    const int64_t ww = j.ww, hn = j.hx1 - j.hx0;
    // Small radii take their rows through two line buffers (when pre holds both).
    const bool two_lines = j.r >= 1 && j.r <= 4 && 2 * (hn + 2 * j.r) <= j.pre_len;
    if (two_lines && j.r == 1) shadow_rows_small<1, uint16_t>(j, to12);
    else if (two_lines && j.r == 2) shadow_rows_small<2, uint16_t>(j, to12);
    else if (two_lines && j.r == 3) shadow_rows_small<3, uint32_t>(j, to12);
    else if (two_lines) shadow_rows_small<4, uint32_t>(j, to12);
    for (int64_t y = j.vy0; !two_lines && y < j.vy1; y++) {
        uint32_t* row = j.acc + y * ww + j.hx0;
        if (y < j.ink_y0 || y >= j.ink_y1) {
            __builtin_memset(row, 0, size_t(hn) * 4);
            continue;
        }
        const uint8_t* g = j.gat + y * ww + j.hx0;
        for (int64_t i = 0; i < hn; i++) row[i] = g[i];
        box3_row(row, hn, j.r, j.pre);
        int32_t* v = reinterpret_cast<int32_t*>(row);
        for (int64_t i = 0; i < hn; i++) v[i] = int32_t(float(v[i]) * to12 + 0.5f);
    }
    // Each column's passes are its own: only the columns copied out take them.
    StripOut so{j.out, j.ox, j.oy - j.vy0, j.ow, j.oh, to8, 0, 0};
    box3_columns(j.acc + j.vy0 * ww, j.mid + j.vy0 * ww, ww, j.vy1 - j.vy0, j.ox, j.ox + j.ow, j.r, j.pre, so);
    // The byte stores could alias the job's fields: they are read once, before the loop. The
    // columns the strips stored as bytes are passed over.
    const uint32_t* const mid = j.mid;
    uint8_t* const out = j.out;
    const int64_t ox = j.ox, oy = j.oy, ow = j.ow, oh = j.oh;
    const int64_t d0 = so.dx0 - ox, d1 = so.dx1 - ox;
    for (int64_t y = 0; y < oh; y++) {
        const int32_t* __restrict row = reinterpret_cast<const int32_t*>(mid + (oy + y) * ww + ox);
        uint8_t* __restrict o = out + y * ow;
        for (int64_t x = 0; x < d0; x++) o[x] = uint8_t(int32_t(float(row[x]) * to8 + 0.5f));
        for (int64_t x = d1; x < ow; x++) o[x] = uint8_t(int32_t(float(row[x]) * to8 + 0.5f));
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void shadow_blur_avx2(const ShadowBlur& j) { shadow_blur_body(j); }
#endif

}  // namespace

void shadow_blur(const ShadowBlur& j) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return shadow_blur_avx2(j);
#endif
    shadow_blur_body(j);
}

}  // namespace painter
