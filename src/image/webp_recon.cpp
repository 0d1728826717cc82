// VP8 reconstruction (RFC 6386 sections 12, 14, 15): intra prediction with the frame-edge values,
// the inverse WHT and DCT, the loop filter over the finished frame, and YUV to RGBA with
// interpolated chroma.
#include "image/webp.h"

#include "crypto/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The vector helpers of the wide paths take and give 32-byte vectors; they live and are inlined in
// this file only, so GCC's note on how such values cross calls without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace webp {
namespace {

inline uint8_t px8(int32_t v) { return uint8_t(clamp255(v)); }

// Filters across an edge at p (q0 = p[0], p0 = p[-step]).
inline void common(uint8_t* p, int64_t step, bool outer) {
    int32_t p1 = p[-2 * step], p0 = p[-step], q0 = p[0], q1 = p[step];
    int32_t a = 3 * (q0 - p0) + (outer ? s8c(p1 - q1) : 0);
    a = s8c(a);
    int32_t f1 = (a + 4 > 127 ? 127 : a + 4) >> 3;
    int32_t f2 = (a + 3 > 127 ? 127 : a + 3) >> 3;
    p[0] = px8(q0 - f1);
    p[-step] = px8(p0 + f2);
    if (!outer) {
        int32_t u = (f1 + 1) >> 1;
        p[-2 * step] = px8(p1 + u);
        p[step] = px8(q1 - u);
    }
}

}  // namespace

bool lf_simple_thr(const uint8_t* p, int64_t step, int32_t limit) {
    return 2 * iabs(p[-step] - p[0]) + (iabs(p[-2 * step] - p[step]) >> 1) <= limit;
}

bool lf_normal_thr(const uint8_t* p, int64_t step, int32_t level, int32_t interior) {
    int32_t p3 = p[-4 * step], p2 = p[-3 * step], p1 = p[-2 * step], p0 = p[-step];
    int32_t q0 = p[0], q1 = p[step], q2 = p[2 * step], q3 = p[3 * step];
    return lf_simple_thr(p, step, 2 * level + interior) && iabs(p3 - p2) <= interior && iabs(p2 - p1) <= interior &&
           iabs(p1 - p0) <= interior && iabs(q1 - q0) <= interior && iabs(q2 - q1) <= interior &&
           iabs(q3 - q2) <= interior;
}

bool lf_hev(const uint8_t* p, int64_t step, int32_t thresh) {
    return iabs(p[-2 * step] - p[-step]) > thresh || iabs(p[step] - p[0]) > thresh;
}

void lf_common(uint8_t* p, int64_t step, bool outer) { common(p, step, outer); }

void lf_mb_edge(uint8_t* p, int64_t step) {
    int32_t p2 = p[-3 * step], p1 = p[-2 * step], p0 = p[-step];
    int32_t q0 = p[0], q1 = p[step], q2 = p[2 * step];
    int32_t w = s8c(s8c(p1 - q1) + 3 * (q0 - p0));
    int32_t a = (27 * w + 63) >> 7;
    p[-step] = px8(p0 + a);
    p[0] = px8(q0 - a);
    a = (18 * w + 63) >> 7;
    p[-2 * step] = px8(p1 + a);
    p[step] = px8(q1 - a);
    a = (9 * w + 63) >> 7;
    p[-3 * step] = px8(p2 + a);
    p[2 * step] = px8(q2 - a);
}

namespace {

// The normal filter on up to sixteen positions of an edge at once, one 16-bit lane each (AVX2):
// every outcome is computed and the masks pick, with the arithmetic of the one-position code above.
typedef int16_t H16 __attribute__((vector_size(32)));
typedef uint8_t B16 __attribute__((vector_size(16)));

inline __attribute__((always_inline)) H16 vabs(H16 v) { return v < 0 ? -v : v; }
inline __attribute__((always_inline)) H16 vclamp(H16 v, int16_t lo, int16_t hi) {
    v = v < lo ? H16{} + lo : v;
    return v > hi ? H16{} + hi : v;
}

// The filter on sixteen lanes v (p3 p2 p1 p0 q0 q1 q2 q3), giving p2 to q2 in out.
inline __attribute__((always_inline)) void lf_lanes(const H16* v, H16* out, int32_t level, int32_t interior,
                                                    int32_t thresh, bool mb_edge) {
    const H16 p3 = v[0], p2 = v[1], p1 = v[2], p0 = v[3], q0 = v[4], q1 = v[5], q2 = v[6], q3 = v[7];
    const int16_t in = int16_t(interior);
    H16 on = (2 * vabs(p0 - q0) + (vabs(p1 - q1) >> 1)) <= int16_t(2 * level + interior);
    on &= (vabs(p3 - p2) <= in) & (vabs(p2 - p1) <= in) & (vabs(p1 - p0) <= in) & (vabs(q1 - q0) <= in) &
          (vabs(q2 - q1) <= in) & (vabs(q3 - q2) <= in);
    const H16 hev = (vabs(p1 - p0) > int16_t(thresh)) | (vabs(q1 - q0) > int16_t(thresh));
    const H16 d = vclamp(p1 - q1, -128, 127);
    // The outer form (high edge variance): p0 and q0 only.
    H16 a = vclamp(3 * (q0 - p0) + d, -128, 127);
    H16 f1 = vclamp(a + 4, -32768, 127) >> 3, f2 = vclamp(a + 3, -32768, 127) >> 3;
    const H16 hp0 = vclamp(p0 + f2, 0, 255), hq0 = vclamp(q0 - f1, 0, 255);
    H16 np2 = p2, np1 = p1, np0 = p0, nq0 = q0, nq1 = q1, nq2 = q2;
    if (mb_edge) {
        const H16 w = vclamp(d + 3 * (q0 - p0), -128, 127);
        H16 k = (27 * w + 63) >> 7;
        const H16 mp0 = vclamp(p0 + k, 0, 255), mq0 = vclamp(q0 - k, 0, 255);
        k = (18 * w + 63) >> 7;
        const H16 mp1 = vclamp(p1 + k, 0, 255), mq1 = vclamp(q1 - k, 0, 255);
        k = (9 * w + 63) >> 7;
        const H16 mp2 = vclamp(p2 + k, 0, 255), mq2 = vclamp(q2 - k, 0, 255);
        np0 = hev ? hp0 : mp0;
        nq0 = hev ? hq0 : mq0;
        np1 = hev ? p1 : mp1;
        nq1 = hev ? q1 : mq1;
        np2 = hev ? p2 : mp2;
        nq2 = hev ? q2 : mq2;
    } else {
        // The inner form: p1 and q1 move too.
        a = vclamp(3 * (q0 - p0), -128, 127);
        f1 = vclamp(a + 4, -32768, 127) >> 3;
        f2 = vclamp(a + 3, -32768, 127) >> 3;
        const H16 u = (f1 + 1) >> 1;
        np0 = hev ? hp0 : vclamp(p0 + f2, 0, 255);
        nq0 = hev ? hq0 : vclamp(q0 - f1, 0, 255);
        np1 = hev ? p1 : vclamp(p1 + u, 0, 255);
        nq1 = hev ? q1 : vclamp(q1 - u, 0, 255);
    }
    out[0] = on ? np2 : p2;
    out[1] = on ? np1 : p1;
    out[2] = on ? np0 : p0;
    out[3] = on ? nq0 : q0;
    out[4] = on ? nq1 : q1;
    out[5] = on ? nq2 : q2;
}

inline __attribute__((always_inline)) void lf_edge_lanes(uint8_t* p, int64_t along, int64_t across, int count,
                                                         int32_t level, int32_t interior, int32_t thresh, bool mb_edge) {
    H16 v[8];  // p3 p2 p1 p0 q0 q1 q2 q3
    if (along == 1 && count == 16) {
        for (int k = 0; k < 8; k++) {
            B16 b;
            __builtin_memcpy(&b, p + (k - 4) * across, 16);
            v[k] = __builtin_convertvector(b, H16);
        }
    } else {
        int16_t t[8][16] = {};
        for (int i = 0; i < count; i++)
            for (int k = 0; k < 8; k++) t[k][i] = p[i * along + (k - 4) * across];
        __builtin_memcpy(v, t, sizeof v);
    }
    H16 out[6];
    lf_lanes(v, out, level, interior, thresh, mb_edge);
    if (along == 1 && count == 16) {
        for (int k = 0; k < 6; k++) {
            B16 b = __builtin_convertvector(out[k], B16);
            __builtin_memcpy(p + (k - 3) * across, &b, 16);
        }
        return;
    }
    int16_t t[6][16];
    __builtin_memcpy(t, out, sizeof t);
    for (int i = 0; i < count; i++)
        for (int k = 0; k < 6; k++) p[i * along + (k - 3) * across] = uint8_t(t[k][i]);
}


// Sixteen lanes from two halves of eight: a at lanes 0-7, b at lanes 8-15 (the two chroma planes,
// or the two halves of a luma edge).
// Horizontal edge (positions along a row): eight bytes of each half per line across the edge.
inline __attribute__((always_inline)) void lf_rows2(uint8_t* a, uint8_t* b, int64_t across, int32_t level,
                                                    int32_t interior, int32_t thresh, bool mb_edge) {
    H16 v[8], out[6];
    for (int k = 0; k < 8; k++) {
        B16 t;
        __builtin_memcpy(&t, a + (k - 4) * across, 8);
        __builtin_memcpy(reinterpret_cast<uint8_t*>(&t) + 8, b + (k - 4) * across, 8);
        v[k] = __builtin_convertvector(t, H16);
    }
    lf_lanes(v, out, level, interior, thresh, mb_edge);
    for (int k = 0; k < 6; k++) {
        B16 t = __builtin_convertvector(out[k], B16);
        __builtin_memcpy(a + (k - 3) * across, &t, 8);
        __builtin_memcpy(b + (k - 3) * across, reinterpret_cast<uint8_t*>(&t) + 8, 8);
    }
}

// Transposes sixteen rows of eight bytes (q[j]: rows 2j and 2j + 1) into eight columns of sixteen
// (c[k]: byte k of every row), by interleaving bytes, pairs, quads and halves.
inline __attribute__((always_inline)) void tr16x8(const B16* q, B16* c) {
    B16 s[8], t[8], u[8];
    for (int j = 0; j < 8; j++)
        s[j] = __builtin_shufflevector(q[j], q[j], 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    for (int j = 0; j < 4; j++) {
        t[2 * j] = __builtin_shufflevector(s[2 * j], s[2 * j + 1], 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22,
                                           23);
        t[2 * j + 1] = __builtin_shufflevector(s[2 * j], s[2 * j + 1], 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29,
                                               14, 15, 30, 31);
    }
    // t[0], t[1]: rows 0-3, columns 0-3 and 4-7; t[2], t[3]: rows 4-7; t[4], t[5]: rows 8-11; t[6], t[7]: 12-15.
    for (int h = 0; h < 2; h++) {
        for (int g = 0; g < 2; g++) {
            const B16& x = t[4 * h + g];
            const B16& y = t[4 * h + 2 + g];
            u[4 * h + 2 * g] =
                __builtin_shufflevector(x, y, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
            u[4 * h + 2 * g + 1] =
                __builtin_shufflevector(x, y, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
        }
    }
    // u[4h + m]: rows 8h to 8h + 7 of columns 2m and 2m + 1.
    for (int m = 0; m < 4; m++) {
        c[2 * m] = __builtin_shufflevector(u[m], u[4 + m], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        c[2 * m + 1] =
            __builtin_shufflevector(u[m], u[4 + m], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    }
}

// The inverse: eight columns of sixteen into sixteen rows of eight (q[j]: rows 2j and 2j + 1).
inline __attribute__((always_inline)) void tr8x16(const B16* c, B16* q) {
    B16 s[8], t[8];
    for (int m = 0; m < 4; m++) {  // column pairs (2m, 2m + 1): per row two bytes
        s[2 * m] = __builtin_shufflevector(c[2 * m], c[2 * m + 1], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22,
                                           7, 23);
        s[2 * m + 1] = __builtin_shufflevector(c[2 * m], c[2 * m + 1], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                               14, 30, 15, 31);
    }
    // s[2m + h]: rows 8h to 8h + 7, two bytes each, of columns 2m, 2m + 1.
    for (int h = 0; h < 2; h++)
        for (int g = 0; g < 2; g++) {  // columns 0-3 (g = 0) and 4-7 (g = 1) of rows 8h.., four at a time
            const B16& x = s[4 * g + h];
            const B16& y = s[4 * g + 2 + h];
            t[4 * h + 2 * g] = __builtin_shufflevector(x, y, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
            t[4 * h + 2 * g + 1] =
                __builtin_shufflevector(x, y, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
        }
    // t[4h + 2g + e]: rows 8h + 4e to 8h + 4e + 3, four bytes each, of columns 4g to 4g + 3.
    for (int h = 0; h < 2; h++)
        for (int e = 0; e < 2; e++) {
            const B16& x = t[4 * h + e];
            const B16& y = t[4 * h + 2 + e];
            q[4 * h + 2 * e] = __builtin_shufflevector(x, y, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
            q[4 * h + 2 * e + 1] =
                __builtin_shufflevector(x, y, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
        }
}

// Vertical edge (positions down a column): eight rows of each half, four bytes either side.
inline __attribute__((always_inline)) void lf_cols2(uint8_t* a, uint8_t* b, int64_t along, int32_t level,
                                                    int32_t interior, int32_t thresh, bool mb_edge) {
    uint8_t rows[128];
    for (int i = 0; i < 8; i++) {
        __builtin_memcpy(rows + 8 * i, a + i * along - 4, 8);
        __builtin_memcpy(rows + 64 + 8 * i, b + i * along - 4, 8);
    }
    B16 q[8], c[8];
    __builtin_memcpy(q, rows, sizeof q);
    tr16x8(q, c);
    H16 v[8], out[6];
    for (int k = 0; k < 8; k++) v[k] = __builtin_convertvector(c[k], H16);
    lf_lanes(v, out, level, interior, thresh, mb_edge);
    for (int k = 0; k < 6; k++) c[k + 1] = __builtin_convertvector(out[k], B16);
    tr8x16(c, q);
    __builtin_memcpy(rows, q, sizeof q);
    for (int i = 0; i < 8; i++) {
        __builtin_memcpy(a + i * along - 4, rows + 8 * i, 8);
        __builtin_memcpy(b + i * along - 4, rows + 64 + 8 * i, 8);
    }
}

__attribute__((target("avx2"))) void lf_rows2_avx2(uint8_t* a, uint8_t* b, int64_t across, int32_t level,
                                                   int32_t interior, int32_t thresh, bool mb_edge) {
    lf_rows2(a, b, across, level, interior, thresh, mb_edge);
}

__attribute__((target("avx2"))) void lf_cols2_avx2(uint8_t* a, uint8_t* b, int64_t along, int32_t level,
                                                   int32_t interior, int32_t thresh, bool mb_edge) {
    lf_cols2(a, b, along, level, interior, thresh, mb_edge);
}

__attribute__((target("avx2"))) void lf_edge_avx2(uint8_t* p, int64_t along, int64_t across, int count,
                                                  int32_t level, int32_t interior, int32_t thresh, bool mb_edge) {
    lf_edge_lanes(p, along, across, count, level, interior, thresh, mb_edge);
}

bool lf_avx2() {
    static const int8_t yes = (cpu::features_once() & cpu::F_AVX2) && __builtin_cpu_supports("avx2") ? 1 : 0;
    return yes;
}

}  // namespace

void lf_edge(uint8_t* p, int64_t along, int64_t across, int count, int32_t level, int32_t interior, int32_t thresh,
             bool mb_edge) {
#if defined(__x86_64__)
    // Only on AVX2: split into 128-bit halves without blends, the lanes lose to the plain loop.
    if (count <= 16 && lf_avx2()) {
        lf_edge_avx2(p, along, across, count, level, interior, thresh, mb_edge);
        return;
    }
#endif
    for (int i = 0; i < count; i++, p += along) {
        if (!lf_normal_thr(p, across, level, interior)) continue;
        if (lf_hev(p, across, thresh)) common(p, across, true);
        else if (mb_edge) lf_mb_edge(p, across);
        else common(p, across, false);
    }
}

// The edge filter on eight positions at a and eight at b, together where the vector form runs.
static void lf_pair(uint8_t* a, uint8_t* b, int64_t along, int64_t across, int32_t level, int32_t interior,
                    int32_t thresh, bool mb_edge) {
#if defined(__x86_64__)
    if (lf_avx2()) {
        if (along == 1) lf_rows2_avx2(a, b, across, level, interior, thresh, mb_edge);
        else lf_cols2_avx2(a, b, along, level, interior, thresh, mb_edge);
        return;
    }
#endif
    lf_edge(a, along, across, 8, level, interior, thresh, mb_edge);
    lf_edge(b, along, across, 8, level, interior, thresh, mb_edge);
}

void lf_edge_simple(uint8_t* p, int64_t along, int64_t across, int32_t limit) {
    for (int i = 0; i < 16; i++, p += along)
        if (lf_simple_thr(p, across, limit)) common(p, across, true);
}

void pred_v(uint8_t* dst, int64_t stride, int n) {
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) dst[y * stride + x] = dst[-stride + x];
}

void pred_h(uint8_t* dst, int64_t stride, int n) {
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) dst[y * stride + x] = dst[y * stride - 1];
}

void pred_tm(uint8_t* dst, int64_t stride, int n) {
    int32_t p = dst[-stride - 1];
    for (int y = 0; y < n; y++) {
        int32_t l = dst[y * stride - 1];
        for (int x = 0; x < n; x++) dst[y * stride + x] = px8(l + dst[-stride + x] - p);
    }
}

void pred_dc(uint8_t* dst, int64_t stride, int n) {
    int32_t sum = n;
    for (int i = 0; i < n; i++) sum += dst[-stride + i] + dst[i * stride - 1];
    int sh = n == 16 ? 5 : n == 8 ? 4 : 3;
    uint8_t v = uint8_t(sum >> sh);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) dst[y * stride + x] = v;
}

void pred_b(uint8_t* dst, int64_t stride, int32_t mode) {
    const uint8_t* a = dst - stride;  // a[-1] is P, a[0..7] above and above-right
    int32_t A[8], L[4], P = a[-1];
    for (int i = 0; i < 8; i++) A[i] = a[i];
    for (int i = 0; i < 4; i++) L[i] = dst[i * stride - 1];
    int32_t E[9] = {L[3], L[2], L[1], L[0], P, A[0], A[1], A[2], A[3]};
    int32_t B[4][4];
    auto e3 = [&](int i) { return avg3(E[i - 1], E[i], E[i + 1]); };
    auto e2 = [&](int i) { return avg2(E[i], E[i + 1]); };
    auto a3 = [&](int i) { return avg3(i == 0 ? P : A[i - 1], A[i], A[i + 1]); };
    auto a2 = [&](int i) { return avg2(A[i], A[i + 1]); };
    switch (mode) {
        case B_DC_PRED:
            pred_dc(dst, stride, 4);
            return;
        case B_TM_PRED:
            pred_tm(dst, stride, 4);
            return;
        case B_VE_PRED:
            for (int c = 0; c < 4; c++) B[0][c] = B[1][c] = B[2][c] = B[3][c] = a3(c);
            break;
        case B_HE_PRED: {
            int32_t v[4] = {avg3(P, L[0], L[1]), avg3(L[0], L[1], L[2]), avg3(L[1], L[2], L[3]), avg3(L[2], L[3], L[3])};
            for (int r = 0; r < 4; r++) B[r][0] = B[r][1] = B[r][2] = B[r][3] = v[r];
            break;
        }
        case B_LD_PRED:
            B[0][0] = a3(1);
            B[0][1] = B[1][0] = a3(2);
            B[0][2] = B[1][1] = B[2][0] = a3(3);
            B[0][3] = B[1][2] = B[2][1] = B[3][0] = a3(4);
            B[1][3] = B[2][2] = B[3][1] = a3(5);
            B[2][3] = B[3][2] = a3(6);
            B[3][3] = avg3(A[6], A[7], A[7]);
            break;
        case B_RD_PRED:
            B[3][0] = e3(1);
            B[3][1] = B[2][0] = e3(2);
            B[3][2] = B[2][1] = B[1][0] = e3(3);
            B[3][3] = B[2][2] = B[1][1] = B[0][0] = e3(4);
            B[2][3] = B[1][2] = B[0][1] = e3(5);
            B[1][3] = B[0][2] = e3(6);
            B[0][3] = e3(7);
            break;
        case B_VR_PRED:
            B[3][0] = e3(2);
            B[2][0] = e3(3);
            B[3][1] = B[1][0] = e3(4);
            B[2][1] = B[0][0] = e2(4);
            B[3][2] = B[1][1] = e3(5);
            B[2][2] = B[0][1] = e2(5);
            B[3][3] = B[1][2] = e3(6);
            B[2][3] = B[0][2] = e2(6);
            B[1][3] = e3(7);
            B[0][3] = e2(7);
            break;
        case B_VL_PRED:
            B[0][0] = a2(0);
            B[1][0] = a3(1);
            B[2][0] = B[0][1] = a2(1);
            B[1][1] = B[3][0] = a3(2);
            B[2][1] = B[0][2] = a2(2);
            B[3][1] = B[1][2] = a3(3);
            B[2][2] = B[0][3] = a2(3);
            B[3][2] = B[1][3] = a3(4);
            B[2][3] = a3(5);
            B[3][3] = a3(6);
            break;
        case B_HD_PRED:
            B[3][0] = e2(0);
            B[3][1] = e3(1);
            B[2][0] = B[3][2] = e2(1);
            B[2][1] = B[3][3] = e3(2);
            B[2][2] = B[1][0] = e2(2);
            B[2][3] = B[1][1] = e3(3);
            B[1][2] = B[0][0] = e2(3);
            B[1][3] = B[0][1] = e3(4);
            B[0][2] = e3(5);
            B[0][3] = e3(6);
            break;
        default:  // B_HU_PRED
            B[0][0] = avg2(L[0], L[1]);
            B[0][1] = avg3(L[0], L[1], L[2]);
            B[0][2] = B[1][0] = avg2(L[1], L[2]);
            B[0][3] = B[1][1] = avg3(L[1], L[2], L[3]);
            B[1][2] = B[2][0] = avg2(L[2], L[3]);
            B[1][3] = B[2][1] = avg3(L[2], L[3], L[3]);
            B[2][2] = B[2][3] = B[3][0] = B[3][1] = B[3][2] = B[3][3] = L[3];
            break;
    }
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) dst[r * stride + c] = uint8_t(B[r][c]);
}

void fixup_left(uint8_t* dst, int64_t stride, int n, uint64_t mb_row, int32_t mode) {
    if (mode == DC_PRED && mb_row != 0) {
        for (int y = 0; y < n; y++) dst[y * stride - 1] = dst[-stride + y];
    } else {
        for (int y = -1; y < n; y++) dst[y * stride - 1] = 129;
    }
}

void fixup_above(uint8_t* dst, int64_t stride, int n, uint64_t mb_col, int32_t mode) {
    if (mode == DC_PRED && mb_col != 0) {
        for (int x = 0; x < n; x++) dst[-stride + x] = dst[x * stride - 1];
    } else {
        for (int x = -1; x < n; x++) dst[-stride + x] = 127;
    }
    for (int x = n; x < n + 4; x++) dst[-stride + x] = 127;
}

void walsh(const int32_t* c, int32_t* coefs) {
    int32_t t[16];
    for (int i = 0; i < 4; i++) {
        int32_t a0 = c[i] + c[12 + i], a1 = c[4 + i] + c[8 + i];
        int32_t a2 = c[4 + i] - c[8 + i], a3 = c[i] - c[12 + i];
        t[i] = s16(a0 + a1);
        t[4 + i] = s16(a3 + a2);
        t[8 + i] = s16(a0 - a1);
        t[12 + i] = s16(a3 - a2);
    }
    for (int r = 0; r < 4; r++) {
        int32_t dd = t[4 * r] + 3;
        int32_t a0 = dd + t[4 * r + 3], a1 = t[4 * r + 1] + t[4 * r + 2];
        int32_t a2 = t[4 * r + 1] - t[4 * r + 2], a3 = dd - t[4 * r + 3];
        coefs[(4 * r) * 16] = s16((a0 + a1) >> 3);
        coefs[(4 * r + 1) * 16] = s16((a3 + a2) >> 3);
        coefs[(4 * r + 2) * 16] = s16((a0 - a1) >> 3);
        coefs[(4 * r + 3) * 16] = s16((a3 - a2) >> 3);
    }
}

#if defined(__x86_64__)
namespace {
typedef int32_t V4 __attribute__((vector_size(16)));

inline __attribute__((always_inline)) V4 ld4(const int32_t* p) {
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline __attribute__((always_inline)) V4 s16v(V4 v) { return (v << 16) >> 16; }
// For lanes of 16-bit range: (x * 20091) >> 16 and (x * 35468) >> 16 as 16-bit high products,
// the second as x + ((x * (35468 - 65536)) >> 16), which is exact since x * 65536 divides evenly.
inline __attribute__((always_inline)) void mul_pair(V4 x, V4& m20091, V4& m35468) {
    __m128i p = _mm_packs_epi32(__m128i(x), __m128i(x));
    __m128i a = _mm_mulhi_epi16(p, _mm_set1_epi16(20091));
    __m128i b = _mm_mulhi_epi16(p, _mm_set1_epi16(-30068));
    V4 ha = V4(_mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16));
    V4 hb = V4(_mm_srai_epi32(_mm_unpacklo_epi16(b, b), 16));
    m20091 = x + ha;
    m35468 = x + hb;
}

inline __attribute__((always_inline)) void tr4(V4& a, V4& b, V4& c, V4& d) {
    V4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    V4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Adds four rows of four values (16-bit range) to the 4 x 4 pixels at p, clamped.
inline __attribute__((always_inline)) void add_rows(uint8_t* p, int64_t stride, V4 v0, V4 v1, V4 v2, V4 v3) {
    uint32_t w[4];
    for (int r = 0; r < 4; r++) __builtin_memcpy(&w[r], p + r * stride, 4);
    const __m128i z = _mm_setzero_si128();
    __m128i d01 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(w[0])), _mm_cvtsi32_si128(int(w[1]))), z);
    __m128i d23 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(w[2])), _mm_cvtsi32_si128(int(w[3]))), z);
    d01 = _mm_add_epi16(d01, _mm_packs_epi32(__m128i(v0), __m128i(v1)));
    d23 = _mm_add_epi16(d23, _mm_packs_epi32(__m128i(v2), __m128i(v3)));
    __m128i out = _mm_packus_epi16(d01, d23);
    uint8_t b[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), out);
    for (int r = 0; r < 4; r++) __builtin_memcpy(p + r * stride, b + 4 * r, 4);
}
}  // namespace
#endif

// The inverse DCT of RFC 6386 14.3, added to the prediction. The vector form runs the columns in
// four lanes, then the rows after a transposition, with the same 16-bit wrapping between passes.
void idct_add(uint8_t* dst, int64_t stride, const int32_t* c) {
#if defined(__x86_64__)
    V4 c0 = ld4(c), c1 = ld4(c + 4), c2 = ld4(c + 8), c3 = ld4(c + 12);
    V4 any = c1 | c2 | c3 | (c0 & V4{0, -1, -1, -1});
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(__m128i(any), _mm_setzero_si128())) == 0xFFFF) {
        if (c[0] == 0) return;
        V4 dc = V4{} + ((c[0] + 4) >> 3);
        add_rows(dst, stride, dc, dc, dc, dc);
        return;
    }
    V4 a = c0 + c2, b = c0 - c2;
    V4 x20, x35, y20, y35;
    mul_pair(c1, x20, x35);
    mul_pair(c3, y20, y35);
    V4 e = x35 - y20, d = x20 + y35;
    V4 t0 = s16v(a + d), t1 = s16v(b + e), t2 = s16v(b - e), t3 = s16v(a - d);
    tr4(t0, t1, t2, t3);
    a = t0 + t2;
    b = t0 - t2;
    mul_pair(t1, x20, x35);
    mul_pair(t3, y20, y35);
    e = x35 - y20;
    d = x20 + y35;
    V4 p0 = (a + d + 4) >> 3, p1 = (b + e + 4) >> 3, p2 = (b - e + 4) >> 3, p3 = (a - d + 4) >> 3;
    tr4(p0, p1, p2, p3);
    add_rows(dst, stride, p0, p1, p2, p3);
#else

    bool ac = false;
    for (int i = 1; i < 16; i++) ac |= c[i] != 0;
    if (!ac) {
        if (c[0] == 0) return;
        int32_t dc = (c[0] + 4) >> 3;
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++) dst[y * stride + x] = px8(dst[y * stride + x] + dc);
        return;
    }
    int32_t t[16];
    for (int i = 0; i < 4; i++) {
        int32_t a = c[i] + c[8 + i], b = c[i] - c[8 + i];
        int32_t e = mul35468(c[4 + i]) - mul20091(c[12 + i]);
        int32_t d = mul20091(c[4 + i]) + mul35468(c[12 + i]);
        t[i] = s16(a + d);
        t[4 + i] = s16(b + e);
        t[8 + i] = s16(b - e);
        t[12 + i] = s16(a - d);
    }
    for (int r = 0; r < 4; r++) {
        int32_t t0 = t[4 * r], t1 = t[4 * r + 1], t2 = t[4 * r + 2], t3 = t[4 * r + 3];
        int32_t a = t0 + t2, b = t0 - t2;
        int32_t e = mul35468(t1) - mul20091(t3), d = mul20091(t1) + mul35468(t3);
        uint8_t* row = dst + r * stride;
        row[0] = px8(row[0] + ((a + d + 4) >> 3));
        row[1] = px8(row[1] + ((b + e + 4) >> 3));
        row[2] = px8(row[2] + ((b - e + 4) >> 3));
        row[3] = px8(row[3] + ((a - d + 4) >> 3));
    }
#endif
}

static void predict_mb(uint8_t* dst, int64_t stride, int n, int32_t mode) {
    switch (mode) {
        case V_PRED: pred_v(dst, stride, n); break;
        case H_PRED: pred_h(dst, stride, n); break;
        case TM_PRED: pred_tm(dst, stride, n); break;
        default: pred_dc(dst, stride, n); break;
    }
}

void reconstruct_mb(Vp8State& s, uint64_t row, uint64_t col, int32_t* coefs) {
    const MacroblockInfo& mb = mbi_at(s, int64_t(row), int64_t(col));
    int64_t ys = int64_t(s.y_stride), us = int64_t(s.uv_stride);
    uint8_t* y = s.y_origin + int64_t(16 * row) * ys + int64_t(16 * col);
    uint8_t* u = s.u_origin + int64_t(8 * row) * us + int64_t(8 * col);
    uint8_t* v = s.v_origin + int64_t(8 * row) * us + int64_t(8 * col);
    int32_t lmode = mb.ymode == B_PRED ? B_PRED : mb.ymode;
    if (col == 0) {
        fixup_left(y, ys, 16, row, lmode);
        fixup_left(u, us, 8, row, mb.uvmode);
        fixup_left(v, us, 8, row, mb.uvmode);
    }
    if (row == 0 && col == 0) y[-ys - 1] = 127;
    if (row == 0) {
        fixup_above(y, ys, 16, col, lmode);
        fixup_above(u, us, 8, col, mb.uvmode);
        fixup_above(v, us, 8, col, mb.uvmode);
    }
    if (mb.ymode != B_PRED) {
        predict_mb(y, ys, 16, mb.ymode);
        walsh(coefs + 24 * 16, coefs);
        for (int b = 0; b < 16; b++) idct_add(y + (b / 4) * 4 * ys + (b % 4) * 4, ys, coefs + b * 16);
    } else {
        for (int r = 3; r <= 11; r += 4)
            for (int k = 16; k < 20; k++) y[r * ys + k] = y[-ys + k];
        for (int b = 0; b < 16; b++) {
            uint8_t* d = y + (b / 4) * 4 * ys + (b % 4) * 4;
            pred_b(d, ys, mb.bmodes[b]);
            idct_add(d, ys, coefs + b * 16);
        }
    }
    predict_mb(u, us, 8, mb.uvmode);
    predict_mb(v, us, 8, mb.uvmode);
    for (int b = 0; b < 4; b++) {
        idct_add(u + (b / 2) * 4 * us + (b % 2) * 4, us, coefs + (16 + b) * 16);
        idct_add(v + (b / 2) * 4 * us + (b % 2) * 4, us, coefs + (20 + b) * 16);
    }
}

void loop_filter(Vp8State& s) {
    if (s.filter_level == 0) return;
    int64_t ys = int64_t(s.y_stride), us = int64_t(s.uv_stride);
    for (uint64_t row = 0; row < s.mb_rows; row++) {
        for (uint64_t col = 0; col < s.mb_cols; col++) {
            if ((col & 15) == 0) atem_vielleicht();
            const MacroblockInfo& mb = mbi_at(s, int64_t(row), int64_t(col));
            int32_t level = int32_t(s.filter_level);
            if (s.segmentation)
                level = int32_t(s.absolute ? s.seg_filter[mb.segment] : level + s.seg_filter[mb.segment]);
            level = level < 0 ? 0 : level > 63 ? 63 : level;
            if (s.lf_deltas) {
                level += int32_t(s.ref_deltas[0]);
                if (mb.ymode == B_PRED) level += int32_t(s.mode_deltas[0]);
                level = level < 0 ? 0 : level > 63 ? 63 : level;
            }
            if (level == 0) continue;
            int32_t interior = level;
            if (s.sharpness > 0) {
                interior >>= s.sharpness > 4 ? 2 : 1;
                if (interior > 9 - int32_t(s.sharpness)) interior = 9 - int32_t(s.sharpness);
            }
            if (interior < 1) interior = 1;
            int32_t thresh = (level >= 15 ? 1 : 0) + (level >= 40 ? 1 : 0);
            bool inner = mb.has_coeffs || mb.ymode == B_PRED;
            uint8_t* y = s.y_origin + int64_t(16 * row) * ys + int64_t(16 * col);
            uint8_t* u = s.u_origin + int64_t(8 * row) * us + int64_t(8 * col);
            uint8_t* v = s.v_origin + int64_t(8 * row) * us + int64_t(8 * col);
            if (s.filter_type == 1) {
                int32_t mb_limit = (level + 2) * 2 + interior, sub_limit = level * 2 + interior;
                if (col > 0) lf_edge_simple(y, ys, 1, mb_limit);
                if (inner)
                    for (int x = 4; x < 16; x += 4) lf_edge_simple(y + x, ys, 1, sub_limit);
                if (row > 0) lf_edge_simple(y, 1, ys, mb_limit);
                if (inner)
                    for (int k = 4; k < 16; k += 4) lf_edge_simple(y + k * ys, 1, ys, sub_limit);
                continue;
            }
            // The planes' positions of one edge are independent, so both chroma planes and both
            // halves of a luma column edge go through one sixteen-lane pass.
            if (col > 0) {
                lf_pair(y, y + 8 * ys, ys, 1, level + 2, interior, thresh, true);
                lf_pair(u, v, us, 1, level + 2, interior, thresh, true);
            }
            if (inner) {
                for (int x = 4; x < 16; x += 4) lf_pair(y + x, y + x + 8 * ys, ys, 1, level, interior, thresh, false);
                lf_pair(u + 4, v + 4, us, 1, level, interior, thresh, false);
            }
            if (row > 0) {
                lf_edge(y, 1, ys, 16, level + 2, interior, thresh, true);
                lf_pair(u, v, 1, us, level + 2, interior, thresh, true);
            }
            if (inner) {
                for (int k = 4; k < 16; k += 4) lf_edge(y + k * ys, 1, ys, 16, level, interior, thresh, false);
                lf_pair(u + 4 * us, v + 4 * us, 1, us, level, interior, thresh, false);
            }
        }
    }
}

static inline void rgb_at(uint8_t* rgba, uint64_t i, int32_t y, int32_t u, int32_t v) {
    int32_t yy = (y * 19077) >> 8;
    uint8_t* d = rgba + i * 4;
    d[0] = uint8_t(clip8(yy + ((v * 26149) >> 8) - 14234));
    d[1] = uint8_t(clip8(yy - ((u * 6419) >> 8) - ((v * 13320) >> 8) + 8708));
    d[2] = uint8_t(clip8(yy + ((u * 33050) >> 8) - 17685));
    d[3] = 255;
}

void put_rgb(uint8_t* rgba, uint64_t i, int32_t y, int32_t u, int32_t v) { rgb_at(rgba, i, y, u, v); }

#if defined(__x86_64__)
namespace {

typedef int32_t I8 __attribute__((vector_size(32)));
__attribute__((target("avx2"), always_inline)) inline I8 ld8(const uint8_t* p) {
    return I8(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// rgb_at on sixteen pixels from y[0..15], in 16-bit lanes: the odd ones (0, 2, ...) take the
// first chroma pair, the even ones the second, as the pixel pairs 2x - 1 and 2x of the scalar loop.
// Each product (c * x) >> 8 of rgb_at is the high half of (x << 8) * c, and the sums stay below
// 65,536, so saturating steps give its clamps exactly.
__attribute__((target("avx2"), always_inline)) inline void pairs16(uint8_t* dst, const uint8_t* y, I8 uo, I8 vo,
                                                                   I8 ue, I8 ve) {
    typedef uint16_t H8 __attribute__((vector_size(16)));
    const __m128i uo16 = __m128i(__builtin_convertvector(uo, H8)), ue16 = __m128i(__builtin_convertvector(ue, H8));
    const __m128i vo16 = __m128i(__builtin_convertvector(vo, H8)), ve16 = __m128i(__builtin_convertvector(ve, H8));
    const __m256i u = _mm256_slli_epi16(
        _mm256_set_m128i(_mm_unpackhi_epi16(uo16, ue16), _mm_unpacklo_epi16(uo16, ue16)), 8);
    const __m256i v = _mm256_slli_epi16(
        _mm256_set_m128i(_mm_unpackhi_epi16(vo16, ve16), _mm_unpacklo_epi16(vo16, ve16)), 8);
    const __m256i yy = _mm256_mulhi_epu16(
        _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))), 8),
        _mm256_set1_epi16(19077));
    __m256i r = _mm256_subs_epu16(_mm256_adds_epu16(yy, _mm256_mulhi_epu16(v, _mm256_set1_epi16(26149))),
                                  _mm256_set1_epi16(14234));
    __m256i g = _mm256_subs_epu16(_mm256_adds_epu16(yy, _mm256_set1_epi16(8708)),
                                  _mm256_adds_epu16(_mm256_mulhi_epu16(u, _mm256_set1_epi16(6419)),
                                                    _mm256_mulhi_epu16(v, _mm256_set1_epi16(13320))));
    __m256i b = _mm256_subs_epu16(_mm256_adds_epu16(yy, _mm256_mulhi_epu16(u, _mm256_set1_epi16(int16_t(33050)))),
                                  _mm256_set1_epi16(17685));
    const __m256i top = _mm256_set1_epi16(16383);
    r = _mm256_srli_epi16(_mm256_min_epu16(r, top), 6);
    g = _mm256_srli_epi16(_mm256_min_epu16(g, top), 6);
    b = _mm256_srli_epi16(_mm256_min_epu16(b, top), 6);
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi16(g, 8));
    const __m256i ba = _mm256_or_si256(b, _mm256_set1_epi16(int16_t(0xFF00)));
    const __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Eight chroma columns (sixteen pixels of each row) at a time from column 1, with the arithmetic
// of upsample_rows, while whole steps fit before column end; answers the first column left.
__attribute__((target("avx2"))) uint64_t wide_pairs(const uint8_t* ua, const uint8_t* ub, const uint8_t* va,
                                                    const uint8_t* vb, const uint8_t* ty, const uint8_t* by,
                                                    uint8_t* trow, uint8_t* brow, uint64_t end) {
    uint64_t x = 1;
    for (; x + 7 <= end; x += 8) {
        const I8 TLU = ld8(ua + x - 1), TU = ld8(ua + x), LU = ld8(ub + x - 1), CU = ld8(ub + x);
        const I8 TLV = ld8(va + x - 1), TV = ld8(va + x), LV = ld8(vb + x - 1), CV = ld8(vb + x);
        const I8 su = TLU + TU + LU + CU + 8, sv = TLV + TV + LV + CV + 8;
        const I8 d12u = (su + 2 * (TU + LU)) >> 3, d03u = (su + 2 * (TLU + CU)) >> 3;
        const I8 d12v = (sv + 2 * (TV + LV)) >> 3, d03v = (sv + 2 * (TLV + CV)) >> 3;
        pairs16(trow + (2 * x - 1) * 4, ty + 2 * x - 1, (d12u + TLU) >> 1, (d12v + TLV) >> 1, (d03u + TU) >> 1,
                (d03v + TV) >> 1);
        if (by)
            pairs16(brow + (2 * x - 1) * 4, by + 2 * x - 1, (d03u + LU) >> 1, (d03v + LV) >> 1, (d12u + CU) >> 1,
                    (d12v + CV) >> 1);
    }
    return x;
}

}  // namespace
#endif

namespace {

template <bool WIDE>
inline __attribute__((always_inline)) void upsample_rows(const Vp8State& s, int64_t top, int64_t bottom,
                                                         int64_t uv_above, int64_t uv_below, uint8_t* rgba) {
    uint64_t w = s.width;
    int64_t ys = int64_t(s.y_stride), us = int64_t(s.uv_stride);
    const uint8_t* ty = s.y_origin + top * ys;
    const uint8_t* by = bottom >= 0 ? s.y_origin + bottom * ys : nullptr;
    const uint8_t* ua = s.u_origin + uv_above * us;
    const uint8_t* ub = s.u_origin + uv_below * us;
    const uint8_t* va = s.v_origin + uv_above * us;
    const uint8_t* vb = s.v_origin + uv_below * us;
    uint8_t* trow = rgba + uint64_t(top) * w * 4;
    uint8_t* brow = by ? rgba + uint64_t(bottom) * w * 4 : nullptr;
    int32_t tlu = ua[0], lu = ub[0], tlv = va[0], lv = vb[0];
    rgb_at(trow, 0, ty[0], up_edge(tlu, lu), up_edge(tlv, lv));
    if (by) rgb_at(brow, 0, by[0], up_edge(lu, tlu), up_edge(lv, tlv));
    uint64_t x = 1;
#if defined(__x86_64__)
    if constexpr (WIDE) {
        x = wide_pairs(ua, ub, va, vb, ty, by, trow, brow, (w - 1) >> 1);
        tlu = ua[x - 1];
        lu = ub[x - 1];
        tlv = va[x - 1];
        lv = vb[x - 1];
    }
#endif
    for (; x <= (w - 1) >> 1; x++) {
        int32_t tu = ua[x], cu = ub[x], tv = va[x], cv = vb[x];
        int32_t su = tlu + tu + lu + cu + 8, sv = tlv + tv + lv + cv + 8;
        int32_t d12u = (su + 2 * (tu + lu)) >> 3, d03u = (su + 2 * (tlu + cu)) >> 3;
        int32_t d12v = (sv + 2 * (tv + lv)) >> 3, d03v = (sv + 2 * (tlv + cv)) >> 3;
        rgb_at(trow, 2 * x - 1, ty[2 * x - 1], (d12u + tlu) >> 1, (d12v + tlv) >> 1);
        rgb_at(trow, 2 * x, ty[2 * x], (d03u + tu) >> 1, (d03v + tv) >> 1);
        if (by) {
            rgb_at(brow, 2 * x - 1, by[2 * x - 1], (d03u + lu) >> 1, (d03v + lv) >> 1);
            rgb_at(brow, 2 * x, by[2 * x], (d12u + cu) >> 1, (d12v + cv) >> 1);
        }
        tlu = tu;
        lu = cu;
        tlv = tv;
        lv = cv;
    }
    if ((w & 1) == 0) {
        rgb_at(trow, w - 1, ty[w - 1], up_edge(tlu, lu), up_edge(tlv, lv));
        if (by) rgb_at(brow, w - 1, by[w - 1], up_edge(lu, tlu), up_edge(lv, tlv));
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void upsample_avx2(const Vp8State& s, int64_t top, int64_t bottom,
                                                            int64_t uv_above, int64_t uv_below, uint8_t* rgba) {
    upsample_rows<true>(s, top, bottom, uv_above, uv_below, rgba);
}
#endif

}  // namespace

// The wide rows only where AVX2 holds eight lanes in one register: split in two on SSE2 they
// were slower than the plain loop.
void upsample(const Vp8State& s, int64_t top, int64_t bottom, int64_t uv_above, int64_t uv_below, uint8_t* rgba) {
#if defined(__x86_64__)
    if (lf_avx2()) {
        upsample_avx2(s, top, bottom, uv_above, uv_below, rgba);
        return;
    }
#endif
    upsample_rows<false>(s, top, bottom, uv_above, uv_below, rgba);
}

void vp8_to_rgba(const Vp8State& s, uint8_t* rgba) {
    upsample(s, 0, -1, 0, 0, rgba);
    for (uint64_t k = 1; 2 * k - 1 < s.height; k++) {
        if ((k & 7) == 0) atem_vielleicht();
        if (2 * k < s.height) upsample(s, int64_t(2 * k - 1), int64_t(2 * k), int64_t(k - 1), int64_t(k), rgba);
        else upsample(s, int64_t(2 * k - 1), -1, int64_t(k - 1), int64_t(k - 1), rgba);
    }
}

}  // namespace webp
