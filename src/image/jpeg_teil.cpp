// Reduced JPEG decoding: a block of 8 x 8 coefficients straight to 4 x 4, 2 x 2 or 1 x 1
// samples (or, for subsampled chroma, to the sizes that make its upsampling unneeded), each the
// mean of the samples the whole transform gives there. The mean of the basis function
// cos((2i + 1) u pi / 16) over a group of samples is again a number per group, so the reduced
// transform is one small matrix per direction; its weights are built once per decode.
#include "crypto/cpu.h"
#include "foundation/mem.h"
#include "image/jpeg.h"

namespace jpeg {

namespace {

constexpr double PI = 3.14159265358979323846;

bool factor_ok(uint64_t f) { return f == 1 || f == 2 || f == 4; }

// The reduced transform of one block, separable: down the columns, each row v of coefficients
// (skipped when all zero, as most high rows are) weighted into BH rows of eight sums; then along
// each of those, into BW samples. wv[y * 8 + v] and wh[u * 8 + x] are the basis means. The
// level shift and the rounding start each sample's sum. Values stay finite for any
// coefficients (at most 2^31 x 64 x 0.25), so the clamps see every case.
typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

template <uint32_t BW, uint32_t BH>
inline __attribute__((always_inline)) void small_2d(const float* wh, const float* wv, const int32_t* co,
                                                    uint8_t* dst, uint64_t stride) {
    F8 p[BH];
    for (uint32_t y = 0; y < BH; y++) p[y] = F8{};
    for (uint32_t v = 0; v < 8; v++) {
        uint64_t q[4];
        __builtin_memcpy(q, co + v * 8, sizeof q);
        if ((q[0] | q[1] | q[2] | q[3]) == 0) continue;
        I8 ri;
        __builtin_memcpy(&ri, co + v * 8, sizeof ri);
        const F8 r = __builtin_convertvector(ri, F8);
        for (uint32_t y = 0; y < BH; y++) p[y] += wv[y * 8 + v] * r;
    }
    // Along the rows a vector holds the BW samples of one output row.
    typedef float V __attribute__((vector_size(sizeof(float) * BW)));
    V w[8];
    for (uint32_t u = 0; u < 8; u++) __builtin_memcpy(&w[u], wh + u * 8, sizeof(V));
    const V lo = V{} + 0.0f, hi = V{} + 255.0f;
    for (uint32_t y = 0; y < BH; y++) {
        V o = V{} + 128.5f;
        for (uint32_t u = 0; u < 8; u++) o += p[y][u] * w[u];
        o = o < lo ? lo : o;
        o = o > hi ? hi : o;
        float f[BW];
        __builtin_memcpy(f, &o, sizeof f);
        for (uint32_t x = 0; x < BW; x++) dst[y * stride + x] = uint8_t(int32_t(f[x]));
    }
}

// Every reduced shape, as plain vector code and with AVX2 (the same products and additions in
// the same order: both give the same bytes).
inline __attribute__((always_inline)) bool small_any(uint32_t bw, uint32_t bh, const float* wh, const float* wv,
                                                     const int32_t* co, uint8_t* dst, uint64_t stride) {
    switch (bw * 16 + bh) {
        case 0x12: small_2d<1, 2>(wh, wv, co, dst, stride); return true;
        case 0x14: small_2d<1, 4>(wh, wv, co, dst, stride); return true;
        case 0x18: small_2d<1, 8>(wh, wv, co, dst, stride); return true;
        case 0x21: small_2d<2, 1>(wh, wv, co, dst, stride); return true;
        case 0x22: small_2d<2, 2>(wh, wv, co, dst, stride); return true;
        case 0x24: small_2d<2, 4>(wh, wv, co, dst, stride); return true;
        case 0x28: small_2d<2, 8>(wh, wv, co, dst, stride); return true;
        case 0x41: small_2d<4, 1>(wh, wv, co, dst, stride); return true;
        case 0x42: small_2d<4, 2>(wh, wv, co, dst, stride); return true;
        case 0x44: small_2d<4, 4>(wh, wv, co, dst, stride); return true;
        case 0x48: small_2d<4, 8>(wh, wv, co, dst, stride); return true;
        case 0x81: small_2d<8, 1>(wh, wv, co, dst, stride); return true;
        case 0x82: small_2d<8, 2>(wh, wv, co, dst, stride); return true;
        case 0x84: small_2d<8, 4>(wh, wv, co, dst, stride); return true;
        default: return false;
    }
}

bool small_plain(uint32_t bw, uint32_t bh, const float* wh, const float* wv, const int32_t* co, uint8_t* dst,
                 uint64_t stride) {
    return small_any(bw, bh, wh, wv, co, dst, stride);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) bool small_avx2(uint32_t bw, uint32_t bh, const float* wh, const float* wv,
                                                const int32_t* co, uint8_t* dst, uint64_t stride) {
    return small_any(bw, bh, wh, wv, co, dst, stride);
}

bool has_avx2() {
    static const int8_t avx2 = (cpu::features_once() & cpu::F_AVX2) && __builtin_cpu_supports("avx2") ? 1 : 0;
    return avx2;
}
#endif

// A block across the right or bottom edge: the whole transform, and each group's mean over the
// samples inside the image only (a group wholly outside, which no pixel shows, takes them all).
void edge_block(const JpegComp& c, const int32_t* coefs, uint64_t bx, uint64_t by, uint8_t* dst) {
    uint8_t full[64];
    idct_int(coefs, full);
    const uint32_t gx = 8 / c.bw, gy = 8 / c.bh;
    const uint64_t in_w = c.samp_w > bx * 8 ? c.samp_w - bx * 8 : 0, in_h = c.samp_h > by * 8 ? c.samp_h - by * 8 : 0;
    for (uint32_t y = 0; y < c.bh; y++)
        for (uint32_t x = 0; x < c.bw; x++) {
            uint32_t x1 = (x + 1) * gx, y1 = (y + 1) * gy;
            if (x * gx < in_w && x1 > in_w) x1 = uint32_t(in_w);
            if (y * gy < in_h && y1 > in_h) y1 = uint32_t(in_h);
            uint32_t sum = 0, n = 0;
            for (uint32_t j = y * gy; j < y1; j++)
                for (uint32_t i = x * gx; i < x1; i++, n++) sum += full[j * 8 + i];
            dst[y * c.plane_w + x] = uint8_t((sum + n / 2) / n);
        }
}

}  // namespace

bool teil_moeglich(const JpegDec& d) {
    if (d.ncomp == 0) return false;
    const JpegComp& l = d.comps[0];
    if (l.h != d.hmax || l.v != d.vmax) return false;
    for (uint64_t i = 0; i < d.ncomp; i++) {
        const JpegComp& c = d.comps[i];
        if (d.hmax % c.h != 0 || d.vmax % c.v != 0) return false;
        if (!factor_ok(d.hmax / c.h) || !factor_ok(d.vmax / c.v)) return false;
    }
    return true;
}

void teil_block(const JpegDec& d, JpegComp& c) {
    c.kern = nullptr;
    c.soft_h = c.soft_v = 0;
    if (d.blk >= 8) {
        c.bw = c.bh = 8;
        return;
    }
    const uint64_t sx = d.hmax / c.h, sy = d.vmax / c.v;
    const uint64_t w = d.blk * sx, h = d.blk * sy;
    c.bw = uint32_t(w < 8 ? w : 8);
    c.bh = uint32_t(h < 8 ? h : 8);
    // As upsampled interpolates: 2 x 1 across, 2 x 2 both ways, the rest by replication.
    c.soft_h = sx == 2 && (sy == 1 || sy == 2);
    c.soft_v = sx == 2 && sy == 2;
}

uint64_t up_x(const JpegDec& d, const JpegComp& c) {
    const uint64_t n = (d.hmax / c.h) * (d.blk ? d.blk : 8);
    return n > 8 ? n / 8 : 1;
}

uint64_t up_y(const JpegDec& d, const JpegComp& c) {
    const uint64_t n = (d.vmax / c.v) * (d.blk ? d.blk : 8);
    return n > 8 ? n / 8 : 1;
}

void basis_mittel(uint32_t n, double* mean) {
    const uint32_t k = n == 0 || n > 8 ? 1 : 8 / n;
    for (uint32_t x = 0; x < 8; x++)
        for (uint32_t u = 0; u < 8; u++) {
            double s = 0;
            if (x < n)
                for (uint32_t j = 0; j < k; j++) s += cos_of(double(2 * (k * x + j) + 1) * u * PI / 16);
            const double cu = u == 0 ? 0.70710678118654752440 : 1.0;
            mean[x * 8 + u] = x < n ? cu / 2 * s / double(k) : 0;
        }
}

bool teil_gewichte(JpegDec& d) {
    bool any = false;
    for (uint64_t i = 0; i < d.ncomp; i++) any = any || d.comps[i].bw * d.comps[i].bh < 64;
    if (!any) return true;
    if (!d.kern) {
        d.kern_size = KERN_FLOATS * 4 * sizeof(float);
        d.kern = static_cast<float*>(mem::heap_alloc(d.kern_size));
        if (!d.kern) {
            d.kern_size = 0;
            return false;
        }
    }
    for (uint64_t i = 0; i < d.ncomp && i < 4; i++) {
        JpegComp& c = d.comps[i];
        if (c.bw * c.bh >= 64) continue;
        double mh[64], mv[64];
        basis_mittel(c.bw, mh);
        basis_mittel(c.bh, mv);
        float* k = d.kern + i * KERN_FLOATS;
        // Along the rows: k[u * 8 + x]; down the columns: k[64 + y * 8 + v].
        for (uint32_t a = 0; a < 8; a++)
            for (uint32_t b = 0; b < 8; b++) {
                k[a * 8 + b] = float(mh[b * 8 + a]);
                k[64 + a * 8 + b] = float(mv[a * 8 + b]);
            }
        c.kern = k;
    }
    return true;
}

void store_small(JpegComp& c, const int32_t* coefs, uint64_t bx, uint64_t by) {
    const uint64_t x0 = bx * c.bw, y0 = by * c.bh;
    if (!c.kern || !c.plane || x0 + c.bw > c.plane_w || y0 + c.bh > c.plane_h) return;
    uint8_t* dst = c.plane + y0 * c.plane_w + x0;
    if ((bx + 1) * 8 > c.samp_w || (by + 1) * 8 > c.samp_h) {
        edge_block(c, coefs, bx, by, dst);
        return;
    }
    if (c.bw * c.bh == 1) {
        *dst = mean_byte(coefs[0]);
        return;
    }
#if defined(__x86_64__)
    (void)(has_avx2() ? small_avx2 : small_plain)(c.bw, c.bh, c.kern, c.kern + 64, coefs, dst, c.plane_w);
#else
    (void)small_plain(c.bw, c.bh, c.kern, c.kern + 64, coefs, dst, c.plane_w);
#endif
}

namespace {

inline uint64_t clamp_to(uint64_t i, uint64_t n) { return i < n ? i : n - 1; }

// log2 of 4t for t = 8 / blk: the weights of one direction sum to 4t.
inline uint32_t soft_shift(const JpegDec& d) { return d.blk == 4 ? 3 : d.blk == 2 ? 4 : 5; }

}  // namespace

uint32_t soft_at(const JpegDec& d, uint64_t ci, uint64_t x, uint64_t y, uint64_t cw, uint64_t ch) {
    const JpegComp& c = d.comps[ci & 3];
    const uint32_t sh = soft_shift(d);
    const int32_t m = (1 << sh) - 2;
    const uint64_t ys[3] = {y > 0 ? y - 1 : 0, y, clamp_to(y + 1, ch)};
    const uint64_t xs[3] = {x > 0 ? x - 1 : 0, x, clamp_to(x + 1, cw)};
    int32_t sum = 0;
    for (int j = 0; j < 3; j++) {
        const int32_t wy = c.soft_v ? (j == 1 ? m : 1) : (j == 1 ? m + 2 : 0);
        for (int i = 0; i < 3; i++) {
            const int32_t wx = c.soft_h ? (i == 1 ? m : 1) : (i == 1 ? m + 2 : 0);
            if (wx && wy) sum += wx * wy * int32_t(sample_at(d, ci & 3, xs[i], ys[j]));
        }
    }
    return uint32_t((sum + (1 << (2 * sh - 1))) >> (2 * sh));
}

void soft_row(const JpegDec& d, const JpegComp& c, uint64_t y, uint64_t w, uint64_t ch, int32_t* out, int32_t* tmp) {
    const uint32_t sh = soft_shift(d);
    const int32_t m = (1 << sh) - 2;
    const uint64_t last = c.plane_h - 1;
    const uint8_t* r0 = c.plane + (y > 0 ? clamp_to(y - 1, c.plane_h) : 0) * c.plane_w;
    const uint8_t* r1 = c.plane + clamp_to(y, c.plane_h) * c.plane_w;
    const uint8_t* r2 = c.plane + (clamp_to(y + 1, ch) < last ? clamp_to(y + 1, ch) : last) * c.plane_w;
    // Down the columns into tmp[1..w] (its ends repeat the edge values), then along the row.
    int32_t* t = tmp + 1;
    if (c.soft_v)
        for (uint64_t x = 0; x < w; x++) t[x] = int32_t(r0[x]) + m * int32_t(r1[x]) + int32_t(r2[x]);
    else
        for (uint64_t x = 0; x < w; x++) t[x] = (m + 2) * int32_t(r1[x]);
    const int32_t half = 1 << (2 * sh - 1);
    const uint32_t down = 2 * sh;
    if (!c.soft_h) {
        for (uint64_t x = 0; x < w; x++) out[x] = (t[x] * (m + 2) + half) >> down;
        return;
    }
    if (w == 0) return;
    t[-1] = t[0];
    t[w] = t[w - 1];
    // Signed indices: t[-1] is the left edge's copy.
    for (int64_t x = 0; x < int64_t(w); x++) out[x] = (t[x - 1] + m * t[x] + t[x + 1] + half) >> down;
}

uint32_t jpeg_teiler(uint64_t w, uint64_t h, uint64_t tw, uint64_t th) {
    if (tw == 0 || th == 0) return 1;
    for (uint32_t t = 8; t >= 2; t /= 2)
        if ((w + t - 1) / t >= tw && (h + t - 1) / t >= th) return t;
    return 1;
}

}  // namespace jpeg
