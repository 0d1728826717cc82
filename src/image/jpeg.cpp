/*
 * Decodes Huffman-coded sequential and progressive JPEG data into RGBA pixels, optionally at a
 * half, a quarter or an eighth of the size. walk steps through the segments and fills the tables,
 * frame and scan fields of one JpegDec; scans then put samples or coefficients into per-component
 * planes, and produce upsamples the chroma and converts the colours. Tables and frame must
 * therefore come before the scan that uses them. The IDCT and the common colour layouts have
 * vector versions that must agree with the plain ones. decode_jpeg_teil releases all working
 * memory on success and failure alike, while a caller's hook may run between steps.
 */
#include "image/jpeg.h"

#include "crypto/cpu.h"
#include "foundation/mem.h"
#include "platform/sys.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The vector helpers of the wide paths take and give 32-byte vectors; they live and are inlined in
// this file only, so GCC's note on how such values cross calls without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace jpeg {
namespace {

// Null switches the breaks off. The hook and its two counters are shared by all decodes, not kept
// per JpegDec.
void (*atem_hook)() = nullptr;
uint64_t atem_count = 0;
uint64_t atem_zuletzt = 0;  // monotonic microseconds of the last breath (or of the decode's start)

// Entry k is the row-major place of the k-th coefficient in file order: k = 2 gives 8, which is
// row 1, column 0.
constexpr uint8_t ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Leaves pos alone, so the caller must place it. fill_stop has to be cleared, or fill_bits would
// go on delivering zeros after the marker.
inline void reader_reset(JpegDec& d) {
    d.bitbuf = 0;
    d.bits_left = 0;
    d.pad = 0;
    d.hit_marker = 0;
    d.fill_stop = 0;
}

// Drops the held bits and moves past the next restart marker.
void restart(JpegDec& d) {
    // fill_bits leaves pos on a marker it meets, so the search below normally succeeds at once.
    // Any of the eight restart markers is taken; its number is not compared with the expected one.
    reader_reset(d);
    while (d.pos + 1 < d.data_len) {
        if (d.data[d.pos] == 0xFF && d.data[d.pos + 1] >= 0xD0 && d.data[d.pos + 1] <= 0xD7) {
            d.pos += 2;
            break;
        }
        d.pos++;
    }
    // DC values are coded as differences, and the first block after a restart counts from 0.
    for (uint64_t c = 0; c < d.ncomp; c++) d.comps[c].pred = 0;
}

inline int32_t receive_extend(JpegDec& d, uint32_t s) {
    // Size 0 means the value 0 and has no bits in the stream. For size 3 the bits 010 are 2, which
    // lies in the lower half, so JPEG reads it as 2 - 7 = -5.
    if (s == 0) return 0;
    return extend(int32_t(get_bits(d, s)), s);
}

// Brings a 64-bit result back to 32 bits modulo 2^32, so damaged data that drives a predictor out
// of range wraps instead of overflowing a signed type.
inline int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Callers test for null; free_planes gives the blocks back with the size they were requested with.
void* map_zeroed(uint64_t n) { return mem::heap_alloc(n); }

// One pass of the integer IDCT over x[0], x[s], ... x[7s]; outputs o[0..7] before scaling.
inline void idct_1d(int64_t x0, int64_t x1, int64_t x2, int64_t x3, int64_t x4, int64_t x5, int64_t x6,
                    int64_t x7, int64_t* o) {
    // The factors are fixed point with 4096 as one, so 2217 stands for 0.5412. This part handles
    // the even inputs; x0 and x4 are multiplied by 4096 to reach the same scale.
    int64_t z1 = (x2 + x6) * 2217;
    int64_t t2 = z1 + x6 * -7567;
    int64_t t3 = z1 + x2 * 3135;
    int64_t t0 = (x0 + x4) * 4096;
    int64_t t1 = (x0 - x4) * 4096;
    int64_t e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    // The odd inputs share z5 and the four sums, which saves multiplications.
    int64_t a0 = x7, a1 = x5, a2 = x3, a3 = x1;
    z1 = a0 + a3;
    int64_t z2 = a1 + a2, z3 = a0 + a2, z4 = a1 + a3;
    int64_t z5 = (z3 + z4) * 4816;
    a0 *= 1223;
    a1 *= 8410;
    a2 *= 12586;
    a3 *= 6149;
    z1 *= -3685;
    z2 *= -10497;
    z3 *= -8034;
    z4 *= -1597;
    z3 += z5;
    z4 += z5;
    a0 += z1 + z3;
    a1 += z2 + z4;
    a2 += z2 + z3;
    a3 += z1 + z4;
    // Outputs i and 7 - i are the sum and difference of the same even and odd parts.
    o[0] = e10 + a3;
    o[1] = e11 + a2;
    o[2] = e12 + a1;
    o[3] = e13 + a0;
    o[4] = e13 - a0;
    o[5] = e12 - a1;
    o[6] = e11 - a2;
    o[7] = e10 - a3;
}

inline uint8_t row_out(int64_t v) {
    // The constant is 128 * 2^17 + 2^16: it moves the samples from around 0 to around 128 and
    // rounds the shift. Clamping follows because quantised coefficients can overshoot the byte
    // range.
    int64_t r = (v + 16842752) >> 17;
    return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

// The integer IDCT into rows of `stride` bytes, one column or row at a time.
[[maybe_unused]] void idct_store_one(const int32_t* in, uint8_t* out, uint64_t stride) {
    int64_t ws[64];
    for (int c = 0; c < 8; c++) {
        const int32_t* x = in + c;
        // With only the top value set, the full pass gives (x[0] * 4096 + 512) >> 10, which is
        // exactly x[0] * 4, so the shortcut changes no pixel.
        if ((x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
            int64_t dc = int64_t(x[0]) * 4;
            for (int r = 0; r < 8; r++) ws[r * 8 + c] = dc;
            continue;
        }
        int64_t o[8];
        idct_1d(x[0], x[8], x[16], x[24], x[32], x[40], x[48], x[56], o);
        // Removes 10 of the 12 fraction bits; the two that stay carry precision into the row pass,
        // and row_out takes them off.
        for (int r = 0; r < 8; r++) ws[r * 8 + c] = (o[r] + 512) >> 10;
    }
    for (int r = 0; r < 8; r++) {
        const int64_t* w = ws + r * 8;
        uint8_t* dst = out + r * stride;
        // The same shortcut for a row whose other seven values are 0.
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            uint8_t v = row_out(w[0] * 4096);
            for (int i = 0; i < 8; i++) dst[i] = v;
            continue;
        }
        int64_t o[8];
        idct_1d(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], o);
        for (int i = 0; i < 8; i++) dst[i] = row_out(o[i]);
    }
}

#if defined(__x86_64__)
// The same arithmetic on eight columns (then eight rows) at once, one vector lane each. Products
// wrap in unsigned lanes: valid data stays far inside 32 bits, and hostile data only gets wrong
// pixels. The first pass runs down the columns (a vector is a row of the block), the second along
// the rows after a transposition.
typedef uint32_t U8 __attribute__((vector_size(32)));
// The signed view of the same lanes, needed where a shift must copy the sign or a comparison must
// see negative values.
typedef int32_t S8 __attribute__((vector_size(32)));

// Must follow idct_1d step by step, or pixels would depend on the path taken. A negative factor
// cast to unsigned gives the same product modulo 2^32.
inline __attribute__((always_inline)) void idct_1d_v(const U8* x, U8* o) {
    U8 z1 = (x[2] + x[6]) * 2217;
    U8 t2 = z1 + x[6] * uint32_t(-7567);
    U8 t3 = z1 + x[2] * 3135;
    U8 t0 = (x[0] + x[4]) * 4096;
    U8 t1 = (x[0] - x[4]) * 4096;
    U8 e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    U8 a0 = x[7], a1 = x[5], a2 = x[3], a3 = x[1];
    z1 = a0 + a3;
    U8 z2 = a1 + a2, z3 = a0 + a2, z4 = a1 + a3;
    U8 z5 = (z3 + z4) * 4816;
    a0 *= 1223;
    a1 *= 8410;
    a2 *= 12586;
    a3 *= 6149;
    z1 *= uint32_t(-3685);
    z2 *= uint32_t(-10497);
    z3 *= uint32_t(-8034);
    z4 *= uint32_t(-1597);
    z3 += z5;
    z4 += z5;
    a0 += z1 + z3;
    a1 += z2 + z4;
    a2 += z2 + z3;
    a3 += z1 + z4;
    o[0] = e10 + a3;
    o[1] = e11 + a2;
    o[2] = e12 + a1;
    o[3] = e13 + a0;
    o[4] = e13 - a0;
    o[5] = e12 - a1;
    o[6] = e11 - a2;
    o[7] = e10 - a3;
}

// An 8 x 8 transposition in three rounds of two-vector shuffles.
inline __attribute__((always_inline)) void transpose8(const U8* r, U8* out) {
    // Indexes 0 to 7 pick lanes of the first vector and 8 to 15 lanes of the second. This round
    // interleaves neighbouring rows, so t0 begins r0[0], r1[0], r0[1], r1[1].
    U8 t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    U8 t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    U8 t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    U8 t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    U8 t4 = __builtin_shufflevector(r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
    U8 t5 = __builtin_shufflevector(r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
    U8 t6 = __builtin_shufflevector(r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
    U8 t7 = __builtin_shufflevector(r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
    // Pairs become groups of four: u0 holds column 0 of rows 0 to 3 in its low half and column 4
    // in its high half.
    U8 u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    U8 u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    U8 u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    U8 u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    U8 u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
    U8 u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
    U8 u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
    U8 u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
    // The halves are joined last: the low ones of u0 and u4 make column 0, the high ones column 4.
    out[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
    out[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
    out[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
    out[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
    out[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
    out[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
    out[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
    out[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}


// The transform of one block into w: eight rows of eight clamped values.
inline __attribute__((always_inline)) void idct_rows_v(const int32_t* in, U8* w) {
    U8 x[8], o[8];
    // Copying lets the coefficients lie at any address, whereas a vector load through a cast
    // pointer would assume 32-byte alignment.
    __builtin_memcpy(x, in, sizeof x);
    idct_1d_v(x, o);
    // The sum wraps in unsigned lanes, but the shift is done in signed ones so that negative
    // values stay negative.
    for (int r = 0; r < 8; r++) o[r] = U8(S8(o[r] + 512) >> 10);
    transpose8(o, w);  // w[c]: column c, lane r
    idct_1d_v(w, o);   // o[i]: pixel column i of every row
    for (int i = 0; i < 8; i++) {
        S8 v = S8(o[i] + 16842752) >> 17;
        // Each comparison gives a mask per lane, so these two lines clamp all eight lanes without
        // a branch.
        v = v < 0 ? S8{} : v;
        o[i] = U8(v > 255 ? S8{} + 255 : v);
    }
    transpose8(o, w);  // w[r]: row r
}

// Each row packed to bytes by the two saturating packs (its values are 0 to 255).
void idct_store_sse2(const int32_t* in, uint8_t* out, uint64_t stride) {
    U8 w[8];
    idct_rows_v(in, w);
    for (int r = 0; r < 8; r++) {
        __m128i lo, hi;
        __builtin_memcpy(&lo, &w[r], 16);
        __builtin_memcpy(&hi, reinterpret_cast<const uint8_t*>(&w[r]) + 16, 16);
        __m128i p = _mm_packs_epi32(lo, hi);
        // Writes exactly 8 bytes, so the neighbouring block to the right in the same plane is not
        // disturbed.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), _mm_packus_epi16(p, p));
    }
}

// The rows packed to bytes four at a time (values are 0 to 255, so the saturating packs only
// narrow); the packs work within 128-bit halves, which the dword permutation puts back in order.
__attribute__((target("avx2"))) void idct_store_avx2(const int32_t* in, uint8_t* out, uint64_t stride) {
    U8 w[8];
    idct_rows_v(in, w);
    // Before the permutation, dwords 0 to 3 hold the left halves of four rows and 4 to 7 the right
    // halves. Row 0 is therefore dwords 0 and 4, row 1 dwords 1 and 5.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int h = 0; h < 2; h++) {
        __m256i a = _mm256_packs_epi32(__m256i(w[4 * h]), __m256i(w[4 * h + 1]));
        __m256i b = _mm256_packs_epi32(__m256i(w[4 * h + 2]), __m256i(w[4 * h + 3]));
        __m256i rows = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
        uint8_t t[32];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), rows);
        for (int r = 0; r < 4; r++) __builtin_memcpy(out + (4 * h + r) * stride, t + 8 * r, 8);
    }
}

// The AVX2 path when the processor has it and the system keeps its registers: asked once.
bool use_avx2() {
    static const int8_t avx2 = (cpu::features_once() & cpu::F_AVX2) && __builtin_cpu_supports("avx2") ? 1 : 0;
    return avx2;
}
#endif

// The integer IDCT into rows of `stride` bytes.
void idct_store(const int32_t* in, uint8_t* out, uint64_t stride) {
#if defined(__x86_64__)
    // The choice may affect speed only: for valid coefficients the paths give the same bytes.
    if (use_avx2()) idct_store_avx2(in, out, stride);
    else idct_store_sse2(in, out, stride);
#else
    idct_store_one(in, out, stride);
#endif
}

}  // namespace

// Stores a block's IDCT at block (bx, by) of the component's plane. A block with only its DC
// coefficient comes out flat: the value the full transform gives it, wrapping included.
void store_block(JpegComp& c, const int32_t* coefs, uint64_t bx, uint64_t by, bool dc_only) {
    uint64_t x0 = bx * 8, y0 = by * 8;
    // Only a block that lies wholly in the plane may be written in place; the others go through
    // tmp.
    bool inside = x0 + 8 <= c.plane_w && y0 + 8 <= c.plane_h;
    if (dc_only && inside) {
        // Both passes in short form. A DC value of 80 becomes 320 after the first, then (320 *
        // 4096 + 16842752) >> 17 = 138, which is 80 / 8 + 128.
        uint32_t a = uint32_t(coefs[0]) * 4096u;
        int32_t ws = int32_t(a + 512u) >> 10;
        int32_t v = int32_t(uint32_t(ws) * 4096u + 16842752u) >> 17;
        uint8_t px = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        uint8_t* dst = c.plane + y0 * c.plane_w + x0;
        // The multiplication repeats the byte in all eight positions, so one 8-byte copy fills a
        // row.
        uint64_t row = uint64_t(px) * 0x0101010101010101ull;
        for (int r = 0; r < 8; r++) __builtin_memcpy(dst + r * c.plane_w, &row, 8);
        return;
    }
    if (inside) {
        idct_store(coefs, c.plane + y0 * c.plane_w + x0, c.plane_w);
        return;
    }
    uint8_t tmp[64];
    // The block is built aside and only the samples that fall inside the plane are copied.
    idct_store(coefs, tmp, 8);
    for (uint64_t y = 0; y < 8; y++)
        for (uint64_t x = 0; x < 8; x++)
            if (x0 + x < c.plane_w && y0 + y < c.plane_h) c.plane[(y0 + y) * c.plane_w + x0 + x] = tmp[y * 8 + x];
}

namespace {

// How a sequential block is stored: whole by the IDCT, reduced, or as its mean alone, for which
// the AC coefficients are read past without being kept.
enum BlockMode { BM_WHOLE, BM_SMALL, BM_MEAN };

// One sequential block: Huffman decoding, dequantisation, IDCT into the plane.
template <BlockMode MODE>
bool seq_block(JpegDec& d, JpegComp& c, uint64_t bx, uint64_t by) {
    // Runs of zeros are merely skipped below, so the block must start out cleared.
    int32_t co[64] = {};
    const uint16_t* q = d.quant[c.tq];
    int32_t t = huff_decode(d, d.dc_tables[c.td]);
    // The symbol is the number of bits of the DC difference. A negative answer means no code
    // matched, and more than 16 bits is refused before any are read.
    if (t < 0 || t > 16) {
        d.reason = JR_BAD_CODE;
        return false;
    }
    // The stream holds the difference from the previous block of the same component, so blocks
    // must be decoded in order and pred must be kept even when only a mean is stored.
    c.pred = wrap32(int64_t(c.pred) + receive_extend(d, uint32_t(t)));
    co[0] = wrap32(int64_t(c.pred) * q[0]);
    const JpegHuff& ac = d.ac_tables[c.ta];
    bool any_ac = false;
    for (uint64_t k = 1; k < 64;) {
        // Huffman codes have at most 16 bits, so this refill also serves the slow path's code.
        if (d.bits_left < 16) fill_bits(d);
        // The top 10 bits select an entry of build_huff's table: length in the low five bits, run
        // and size above it, the value from bit 16. Length 0 sends the code to the slow path.
        int32_t e = ac.fast[d.bitbuf >> 54];
        uint32_t rs;
        int32_t v = 0;
        if (e & 31) {
            // Code and magnitude bits in one step.
            consume_bits(d, uint32_t(e) & 31);
            rs = (uint32_t(e) >> 8) & 255;
            v = e >> 16;
        } else {
            int32_t h = huff_decode(d, ac);
            if (h < 0) {
                d.reason = JR_BAD_CODE;
                return false;
            }
            rs = uint32_t(h);
            // The magnitude bits must be consumed even when the value is not wanted, or the next
            // code would be read from the wrong place.
            if (MODE == BM_MEAN) (void)get_bits(d, rs & 15);
            else v = (rs & 15) ? receive_extend(d, rs & 15) : 0;
        }
        // High half: zeros to skip; low half: bits of the value. 0x23 skips two coefficients and
        // is followed by a 3-bit value.
        uint32_t r = rs >> 4, sz = rs & 15;
        if (sz == 0) {
            // Size 0 with run 15 stands for sixteen zeros; with any other run it ends the block.
            if (r != 15) break;
            k += 16;
            continue;
        }
        k += r;
        // A run that leads past the last coefficient ends the block quietly rather than failing
        // the image.
        if (k > 63) break;
        if (MODE == BM_MEAN) {
            k++;
            continue;
        }
        // The quantisation table stays in file order and is indexed by k, while the coefficient
        // goes to its row-major place.
        co[d.zz[k]] = wrap32(int64_t(v) * q[k]);
        any_ac = true;
        k++;
    }
    // Without any AC value the block is flat, which lets store_block take its short path.
    if (MODE == BM_WHOLE) store_block(c, co, bx, by, !any_ac);
    else if (MODE == BM_MEAN) c.plane[by * c.plane_w + bx] = mean_byte(co[0]);  // inside: seq_any
    else store_small(c, co, bx, by);
    return true;
}

bool map_frame(JpegDec& d) {
    if (d.blk < 8 && !teil_moeglich(d)) d.blk = 8;  // this sampling decodes whole
    for (uint64_t i = 0; i < d.ncomp; i++) {
        JpegComp& c = d.comps[i];
        teil_block(d, c);
        // Planes cover whole MCUs, so blocks beyond the image's edge have a place as well.
        c.blocks_w = d.mcux * c.h;
        c.blocks_h = d.mcuy * c.v;
        // The samples that really belong to the image, rounded up: width 17 with h = 1 and hmax =
        // 2 gives (17 + 1) / 2 = 9.
        c.samp_w = (d.width * c.h + d.hmax - 1) / d.hmax;
        c.samp_h = (d.height * c.v + d.vmax - 1) / d.vmax;
        c.plane_w = c.blocks_w * c.bw;
        c.plane_h = c.blocks_h * c.bh;
        // The AVX2 rows load eight samples at a time and may read past the last one they need. On
        // the last row such a read must still fall inside the block, which the pad extends.
        c.plane_size = c.plane_w * c.plane_h + PLANE_PAD;
        c.plane = static_cast<uint8_t*>(map_zeroed(c.plane_size));
        // Planes obtained so far stay recorded in d, and free_planes releases them at the end of
        // the decode.
        if (!c.plane) return false;
        // Every block of a plane is written before it is read (a frame without a scan is refused),
        // so the planes are not preset to 128.
        if (d.progressive) {
            // Progressive scans refine the same coefficients again and again, so all blocks are
            // kept, 64 values of two bytes each.
            c.coef_size = c.blocks_w * c.blocks_h * 64 * 2;
            c.coefs = static_cast<int16_t*>(map_zeroed(c.coef_size));
            if (!c.coefs) return false;
        }
    }
    return teil_gewichte(d);
}

// Frame header (SOF0, SOF1, SOF2) of `len` bytes at p.
uint32_t read_frame(JpegDec& d, const uint8_t* p, uint64_t len) {
    // A second frame header is refused; accepting it would overwrite the pointers to the planes
    // already allocated.
    if (d.frames++ != 0) return JR_MALFORMED;
    if (len < 6) return JR_MALFORMED;
    if (p[0] != 8) return JR_PRECISION;
    // Height comes before width in the header, followed by the component count.
    uint64_t y = be16(p, 1), x = be16(p, 3), nf = p[5];
    if (nf != 1 && nf != 3) return JR_COMPONENTS;
    // A height of 0, which JPEG allows when a later segment supplies it, is refused as well.
    if (x == 0 || y == 0 || x > MAX_SIDE || y > MAX_SIDE) return JR_MALFORMED;
    if (x * y > MAX_PIXELS) return JR_MALFORMED;
    if (6 + 3 * nf > len) return JR_MALFORMED;
    d.width = x;
    d.height = y;
    d.ncomp = nf;
    d.hmax = d.vmax = 1;
    for (uint64_t i = 0; i < nf; i++) {
        JpegComp& c = d.comps[i];
        comp_new(c);
        const uint8_t* s = p + 6 + 3 * i;
        c.id = s[0];
        c.h = s[1] >> 4;
        c.v = s[1] & 15;
        c.tq = s[2];
        // The factors are divisors later on and tq indexes the four quantisation tables, so their
        // ranges are settled here.
        if (c.h == 0 || c.h > 4 || c.v == 0 || c.v > 4 || c.tq > 3) return JR_BAD_SAMPLING;
        // Scans find their components by id, so ids must be unique.
        for (uint64_t j = 0; j < i; j++)
            if (d.comps[j].id == c.id) return JR_MALFORMED;
        if (c.h > d.hmax) d.hmax = c.h;
        if (c.v > d.vmax) d.vmax = c.v;
    }
    // An MCU spans 8 * hmax pixels, rounded up: width 17 with hmax = 2 gives (17 + 15) / 16 = 2.
    // This has to wait until all components have been seen.
    d.mcux = (x + 8 * d.hmax - 1) / (8 * d.hmax);
    d.mcuy = (y + 8 * d.vmax - 1) / (8 * d.vmax);
    if (!map_frame(d)) return JR_NO_MEMORY;
    return JR_OK;
}

uint32_t read_dqt(JpegDec& d, const uint8_t* p, uint64_t len) {
    uint64_t i = 0;
    // One segment may hold several tables, each with its own leading byte.
    while (i < len) {
        uint32_t pq = p[i] >> 4, tq = p[i] & 15;
        i++;
        if (tq > 3) return JR_MALFORMED;
        // Precision 0 means one byte per entry; any other value is read as two.
        uint64_t need = pq == 0 ? 64 : 128;
        if (i + need > len) return JR_MALFORMED;
        // Entries stay in the order of the file, as seq_block expects.
        for (uint64_t k = 0; k < 64; k++) d.quant[tq][k] = pq == 0 ? p[i + k] : uint16_t(be16(p, i + 2 * k));
        i += need;
    }
    return JR_OK;
}

uint32_t read_dht(JpegDec& d, const uint8_t* p, uint64_t len) {
    uint64_t i = 0;
    // A table is one byte of class and number, 16 counts and then the symbols. Fewer than 17 bytes
    // left over at the end are ignored.
    while (i + 17 <= len) {
        uint32_t tc = p[i] >> 4, th = p[i] & 15;
        if (th > 3) return JR_MALFORMED;
        uint64_t total = 0;
        for (int k = 0; k < 16; k++) total += p[i + 1 + k];
        // The symbols must lie in the segment before build_huff gets a pointer to them.
        if (i + 17 + total > len) return JR_MALFORMED;
        // Class 0 fills a DC table; any other class counts as AC.
        build_huff(tc == 0 ? d.dc_tables[th] : d.ac_tables[th], p + i + 1, p + i + 17, total);
        i += 17 + total;
    }
    return JR_OK;
}

// Scan header at p (len bytes); decodes the scan that follows it at `after`.
uint32_t read_scan(JpegDec& d, const uint8_t* p, uint64_t len, uint64_t after) {
    if (d.frames == 0) return JR_MALFORMED;
    if (len < 1) return JR_MALFORMED;
    uint64_t ns = p[0];
    if (ns == 0) return JR_SCAN_COMPS;
    if (ns > 4 || 1 + 2 * ns > len) return JR_MALFORMED;
    uint64_t list[4];
    uint64_t n = 0;
    for (uint64_t i = 0; i < ns; i++) {
        uint32_t cs = p[1 + 2 * i], t = p[2 + 2 * i];
        for (uint64_t c = 0; c < d.ncomp; c++) {
            // An id that matches no component of the frame is passed over; a scan left without any
            // is refused after the loop.
            if (d.comps[c].id != cs) continue;
            // The same component twice is refused, so each appears in list once.
            for (uint64_t j = 0; j < n; j++)
                if (list[j] == c) return JR_MALFORMED;
            d.comps[c].td = t >> 4;
            d.comps[c].ta = t & 15;
            if (d.comps[c].td > 3 || d.comps[c].ta > 3) return JR_MALFORMED;
            list[n++] = c;
        }
    }
    if (n == 0) return JR_SCAN_COMPS;
    // Each scan starts on fresh bits, with its data directly after the header and all predictors
    // at 0.
    reader_reset(d);
    d.pos = after;
    for (uint64_t c = 0; c < d.ncomp; c++) d.comps[c].pred = 0;
    if (!d.progressive) {
        // A sequential image must bring all its components in one scan, because walk stops after
        // the first.
        if (n != d.ncomp) return JR_SCAN_COMPS;
        if (!decode_scan(d, list, n)) return d.reason;
        d.scans++;
        return JR_OK;
    }
    uint64_t o = 1 + 2 * ns;
    if (o + 3 > len) return JR_MALFORMED;
    // The scan carries coefficients ss to se; ah and al are the previous and the current bit
    // position of successive approximation.
    uint64_t ss = p[o], se = p[o + 1];
    uint32_t ah = p[o + 2] >> 4, al = p[o + 2] & 15;
    if (ss > 63 || se > 63 || ss > se || ah > 13 || al > 13) return JR_MALFORMED;
    // DC coefficients travel alone in progressive files, so a scan that starts at 0 must also end
    // there.
    if (ss == 0 && se != 0) return JR_MALFORMED;
    d.ss = ss;
    d.se = se;
    d.ah = ah;
    d.al = al;
    // A component reduced to its blocks' means needs no AC coefficient: its AC scans are
    // passed over, unless a block crosses the image's edge (its means over the samples inside
    // need them all).
    const JpegComp& only = d.comps[list[0]];
    if (ss > 0 && n == 1 && only.kern && only.bw * only.bh == 1 && only.samp_w % 8 == 0 && only.samp_h % 8 == 0) {
        // pos still stands at the start of the skipped data; scan_end searches from there for the
        // next marker.
        d.scans++;
        return JR_OK;
    }
    if (!decode_prog_scan(d, list, n)) return d.reason;
    d.scans++;
    return JR_OK;
}

// After a progressive scan: the offset of the marker that ends its entropy-coded data.
uint64_t scan_end(const JpegDec& d) {
    uint64_t i = d.pos;
    while (i + 1 < d.data_len) {
        if (d.data[i] == 0xFF) {
            uint8_t m = d.data[i + 1];
            // 0xFF followed by 0 is a data byte, a further 0xFF is fill, and restart markers
            // belong to the scan. Anything else begins a new segment.
            if (m != 0 && m != 0xFF && !(m >= 0xD0 && m <= 0xD7)) return i;
        }
        i++;
    }
    // With no marker left walk ends its loop and the image is made from the scans read so far.
    return d.data_len;
}

// The fixed-point conversion of ycc_rgb split by channel: Y * 2^20 is a multiple of 2^20, so each
// channel is Y plus a term of the chroma values alone.
struct ColourTables {
    // Red and blue terms are already shifted to whole steps. The two green terms keep their 20
    // fraction bits, because they must be added before the shift to round only once.
    int32_t r_cr[256], g_cr[256], g_cb[256], b_cb[256];
    uint8_t clamp[1024];  // index v + 256 for v in -256 .. 767
};

void colour_tables(ColourTables& t) {
    for (int32_t c = 0; c < 256; c++) {
        // Chroma is stored with 128 as its zero. For Cr = 228, v is 100 and the red term is
        // (524288 + 147020800) >> 20 = 140.
        int32_t v = c - 128;
        t.r_cr[c] = ((1 << 19) + v * 1470208) >> 20;
        t.b_cb[c] = ((1 << 19) + v * 1858048) >> 20;
        t.g_cr[c] = (1 << 19) - v * 748800;
        // The low 16 bits are cleared because ycc_rgb does so; without the mask some greens would
        // differ by one.
        t.g_cb[c] = int32_t(uint32_t(-v * 360960) & 0xFFFF0000u);
    }
    for (int32_t i = 0; i < 1024; i++) t.clamp[i] = uint8_t(clip8(i - 256));
}

// Three components hold R, G and B themselves when an Adobe segment says no transform was made,
// or, without one, when the components are named 'R', 'G' and 'B'; otherwise they are YCbCr.
bool is_rgb(const JpegDec& d) {
    if (d.ncomp != 3) return false;
    if (d.adobe) return d.adobe_transform == 0;
    return d.comps[0].id == 'R' && d.comps[1].id == 'G' && d.comps[2].id == 'B';
}

bool use_fast(const JpegDec& d) {
    // The fast rows convert from YCbCr only, so grey and RGB images take the general loop.
    if (d.ncomp != 3 || is_rgb(d)) return false;
    const JpegComp& y = d.comps[0];
    const JpegComp& cb = d.comps[1];
    const JpegComp& cr = d.comps[2];
    // Luma must have full resolution and both chroma planes the same sampling, since produce
    // passes one chroma size for both.
    if (y.h != d.hmax || y.v != d.vmax || cb.h != cr.h || cb.v != cr.v) return false;
    if (d.hmax % cb.h != 0 || d.vmax % cb.v != 0) return false;
    uint64_t sx = up_x(d, cb), sy = up_y(d, cb);
    // Only equal size, halved width and halved width and height have a vector form; other ratios
    // go through upsampled.
    if (!((sx == 1 && sy == 1) || (sx == 2 && sy == 1) || (sx == 2 && sy == 2))) return false;
    if (d.blk < 8 && (sx != 1 || sy != 1)) return false;  // reduced, such chroma replicates
    return y.plane_w != 0 && y.plane_h != 0;
}

uint32_t produce(JpegDec& d, Image& img) {
    // A reduced decode covers the image's samples with its blocks: sides of width * blk / 8,
    // rounded up.
    uint64_t w = (d.width * d.blk + 7) / 8, h = (d.height * d.blk + 7) / 8;
    // img receives the block only at the end, so a failed allocation leaves it untouched.
    Image out{};
    if (!png::image_alloc(out, w, h)) return JR_NO_MEMORY;
    // From 2 MiB on the system is asked for huge pages. It is only a hint, so the result is
    // ignored.
    if (out.capacity >= (uint64_t(2) << 20))
        (void)sys::madvise(out.pixels, mem::page_round(out.capacity), sys::MADV_HUGEPAGE);  // fewer faults
    uint64_t cw = 0, ch = 0;
    // Chroma samples that cover the image, rounded up. They bound the neighbours used in
    // upsampling, so padding beyond the edge does not bleed into the last pixels.
    if (d.ncomp == 3 && d.blk >= 8) {
        cw = (w * d.comps[1].h + d.hmax - 1) / d.hmax;
        ch = (h * d.comps[1].v + d.vmax - 1) / d.vmax;
    } else if (d.ncomp == 3) {
        const uint64_t ux = up_x(d, d.comps[1]), uy = up_y(d, d.comps[1]);
        cw = (w + ux - 1) / ux;
        ch = (h + uy - 1) / uy;
    }
    const bool rgb = is_rgb(d);
    // If the scratch memory cannot be had, the decode still succeeds through the slower loop.
    bool fast = use_fast(d) && fast_scratch(d, w);
    for (uint64_t y = 0; y < h; y++) {
        jpeg_atem_vielleicht();
        // A row the fast path declines falls through to the loop below.
        if (fast && row_fast(d, out, y, w, cw, ch)) continue;
        uint8_t* px = out.pixels + y * w * 4;
        for (uint64_t x = 0; x < w; x++) {
            uint32_t r, g, b;
            if (d.ncomp == 1) {
                r = g = b = sample_at(d, 0, x, y);
            } else if (rgb) {
                r = sample_at(d, 0, x, y);
                g = upsampled(d, 1, x, y, cw, ch);
                b = upsampled(d, 2, x, y, cw, ch);
            } else {
                double yy = sample_at(d, 0, x, y);
                // Chroma is centred on 128, so it is shifted to a signed value before the
                // conversion.
                double cb = double(upsampled(d, 1, x, y, cw, ch)) - 128.0;
                double cr = double(upsampled(d, 2, x, y, cw, ch)) - 128.0;
                r = clamp255(yy + 1.402 * cr);
                g = clamp255(yy - 0.344136 * cb - 0.714136 * cr);
                b = clamp255(yy + 1.772 * cb);
            }
            px[x * 4] = uint8_t(r);
            px[x * 4 + 1] = uint8_t(g);
            px[x * 4 + 2] = uint8_t(b);
            px[x * 4 + 3] = 255;
        }
    }
    // Ownership passes to img here; ok is left to decode_jpeg_teil.
    img.pixels = out.pixels;
    img.width = out.width;
    img.height = out.height;
    img.capacity = out.capacity;
    return JR_OK;
}

uint32_t walk(JpegDec& d, Image& img) {
    const uint8_t* data = d.data;
    uint64_t len = d.data_len;
    // Starts behind the two-byte start marker that jpeg_sniff has already checked.
    uint64_t off = 2;
    bool done = false;
    while (!done && off + 3 < len) {
        // Stray bytes between segments are skipped until the next 0xFF.
        if (data[off] != 0xFF) {
            off++;
            continue;
        }
        while (off + 2 < len && data[off + 1] == 0xFF) off++;
        uint8_t m = data[off + 1];
        off += 2;
        // These markers stand alone. Reading a length after them would take in the next segment's
        // bytes.
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (m == 0xD9) break;
        if (off + 2 > len) break;
        uint64_t seg = be16(data, off);
        // The length counts its own two bytes. After this check p and plen lie inside the data,
        // which the segment readers rely on.
        if (seg < 2 || off + seg > len) return JR_MALFORMED;
        const uint8_t* p = data + off + 2;
        uint64_t plen = seg - 2;
        uint64_t next = off + seg;
        uint32_t r = JR_OK;
        switch (m) {
            case 0xDB: r = read_dqt(d, p, plen); break;
            case 0xC4: r = read_dht(d, p, plen); break;
            case 0xDD:
                if (plen < 2) return JR_MALFORMED;
                d.restart_interval = be16(p, 0);
                break;
            case 0xEE:
                if (plen >= 12 && p[0] == 'A' && p[1] == 'd' && p[2] == 'o' && p[3] == 'b' && p[4] == 'e') {
                    d.adobe = 1;
                    // 0 here means that the components were stored without a colour transform;
                    // is_rgb reads it.
                    d.adobe_transform = p[11];
                }
                break;
            // Frames with arithmetic coding get a reason of their own, since only Huffman decoding
            // exists here.
            case 0xC9:
            case 0xCA:
            case 0xCB: return JR_ARITHMETIC;
            case 0xC0:
            case 0xC1:
            case 0xC2:
                // Must be set before read_frame, because map_frame allocates the coefficient store
                // only for progressive images.
                d.progressive = m == 0xC2;
                r = read_frame(d, p, plen);
                break;
            case 0xDA:
                r = read_scan(d, p, plen, next);
                if (r == JR_OK) {
                    // One sequential scan completes the image. A progressive scan is followed by
                    // more segments, which begin where its coded data ends.
                    if (!d.progressive) done = true;
                    else next = scan_end(d);
                }
                break;
            // Other segments are passed over by their length.
            default: break;
        }
        if (r != JR_OK) return r;
        off = next;
    }
    // A file without a frame or a decoded scan has unwritten planes, so it must not reach produce.
    if (d.frames == 0 || d.scans == 0) return JR_MALFORMED;
    // Progressive blocks exist only as coefficients until now; the planes have to be made from
    // them before produce reads samples.
    if (d.progressive) finish_progressive(d);
    return produce(d, img);
}

}  // namespace

// An index past the table answers 63, the last coefficient, so corrupt positions stay inside a
// block.
uint8_t zigzag(uint64_t k) { return k < 64 ? ZIGZAG[k] : 63; }

bool jpeg_sniff(const uint8_t* data, uint64_t len) {
    return len >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

void jpeg_atem_setzen(void (*hook)()) { atem_hook = hook; }

void jpeg_atmen() {
    // Without a hook the counter and the clock are left alone as well.
    if (!atem_hook) return;
    atem_count++;
    atem_hook();
    // The hook's own time (serving input) is not part of the decoder's stretch.
    atem_zuletzt = sys::now_us();
}

void jpeg_atem_vielleicht() {
    // The hook is tested first, so decodes without one do not pay for reading the clock.
    if (atem_hook && sys::now_us() - atem_zuletzt >= ATEM_US) jpeg_atmen();
}

uint64_t jpeg_atem_n() { return atem_count; }

void huff_new(JpegHuff& h) { h = JpegHuff{}; }

void comp_new(JpegComp& c) {
    c = JpegComp{};
    // Factors of 1 and blocks of 8 x 8 describe a component at full size and keep later divisions
    // away from zero.
    c.h = 1;
    c.v = 1;
    c.bw = c.bh = 8;
}

void jpeg_new(JpegDec& d) {
    mem::mem_zero(&d, sizeof d);
    for (int i = 0; i < 4; i++) {
        huff_new(d.dc_tables[i]);
        huff_new(d.ac_tables[i]);
        comp_new(d.comps[i]);
    }
    // These fields need values other than zero before a header is read: hmax and vmax are
    // divisors, and blk = 8 means full size.
    d.hmax = d.vmax = 1;
    d.se = 63;
    d.blk = 8;
    for (int k = 0; k < 64; k++) d.zz[k] = ZIGZAG[k];
    // An empty table decodes a 0 bit as symbol 0 and nothing else.
    for (int i = 0; i < 4; i++) {
        uint8_t counts[16] = {};
        // With nsym = 0 the null symbol pointer is not read.
        build_huff(d.dc_tables[i], counts, nullptr, 0);
        build_huff(d.ac_tables[i], counts, nullptr, 0);
    }
}

uint32_t jpeg_reason(const JpegDec& d) { return d.reason; }

// Reads two bytes without a check; the caller makes sure that both exist.
uint32_t be16(const uint8_t* p, uint64_t off) { return uint32_t(p[off]) << 8 | p[off + 1]; }

void fill_bits(JpegDec& d) {
    // The bits held sit at the top of bitbuf, with zeros below them. On return more than 56 are
    // available, real or padded.
    if (d.bits_left > 56) return;
    // Eight bytes without 0xFF (no stuffing, no marker) come in at once.
    if (!d.fill_stop && d.pos + 8 <= d.data_len) {
        uint64_t w;
        __builtin_memcpy(&w, d.data + d.pos, 8);
        uint64_t x = ~w;  // a 0xFF byte is a zero byte of x
        // The usual test for a zero byte in a word: the result is nonzero exactly when some byte
        // of x is 0.
        if (((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) == 0) {
            // The swap puts the first byte of the file on top, where the next bits are taken from.
            w = __builtin_bswap64(w);
            // Only whole bytes that fit are taken. With 20 bits held, n is 44 / 8 = 5, the five
            // bytes go in shifted left by 64 - 20 - 40 = 4, and 60 bits are held.
            uint32_t n = (64 - d.bits_left) >> 3;
            d.bitbuf |= (n == 8 ? w : w >> (64 - 8 * n)) << (64 - d.bits_left - 8 * n);
            d.bits_left += 8 * n;
            d.pos += n;
            return;
        }
    }
    while (d.bits_left <= 56) {
        uint64_t b = 0;
        if (!d.fill_stop) {
            if (d.pos >= d.data_len) {
                d.fill_stop = 1;
            } else {
                uint8_t c = d.data[d.pos];
                if (c != 0xFF) {
                    b = c;
                    d.pos++;
                } else if (d.pos + 1 < d.data_len && d.data[d.pos + 1] == 0) {
                    // The zero after a data byte 0xFF is stuffing, so both bytes are passed and
                    // one is delivered.
                    b = 0xFF;
                    d.pos += 2;
                } else {
                    d.fill_stop = 1;  // pos stays on the marker
                }
            }
        }
        // After a marker or the end of the data zeros are supplied, so that decoding can go on;
        // pad counts these invented bits.
        if (d.fill_stop) d.pad += 8;
        d.bitbuf |= b << (56 - d.bits_left);
        d.bits_left += 8;
    }
}

void build_huff(JpegHuff& h, const uint8_t counts[16], const uint8_t* symbols, uint64_t nsym) {
    // Codes of one length are consecutive, and moving on to the next length doubles the code. One
    // code of length 2 and two of length 3 give 00, then 010 and 011: mincode[3] = 2, maxcode[3] =
    // 3, valptr[3] = 1.
    int32_t code = 0, k = 0;
    for (int l = 1; l <= 16; l++) {
        int32_t n = counts[l - 1];
        if (n == 0) {
            // -1 marks a length without codes, so that no bit pattern matches it.
            h.maxcode[l] = -1;
            h.mincode[l] = 0;
            h.valptr[l] = 0;
        } else {
            h.valptr[l] = k;
            h.mincode[l] = code;
            code += n;
            k += n;
            h.maxcode[l] = code - 1;
        }
        code <<= 1;
    }
    // Places without a symbol become 0, and symbols beyond 256 are not copied.
    for (int i = 0; i < 256; i++) h.huffval[i] = uint64_t(i) < nsym ? symbols[i] : 0;
    // The lookahead answers exactly what the walk over lengths 1 to 9 answers.
    for (int p = 0; p < 512; p++) {
        h.look_len[p] = 0;
        h.look_sym[p] = -1;
        for (int l = 1; l <= 9; l++) {
            // The first l of the nine bits. In the example above 010 followed by anything fails at
            // length 2, as 1 > 0, and matches at length 3 with index 1 + 2 - 2 = 1.
            int32_t c = p >> (9 - l);
            if (h.maxcode[l] >= 0 && c <= h.maxcode[l]) {
                int64_t idx = int64_t(h.valptr[l]) + c - h.mincode[l];
                h.look_len[p] = uint8_t(l);
                // Malformed counts can lead outside the 256 symbols; -1 then marks the pattern as
                // invalid.
                h.look_sym[p] = (idx < 0 || idx > 255) ? int16_t(-1) : int16_t(h.huffval[idx]);
                break;
            }
        }
    }
    for (int p = 0; p < 1024; p++) {
        h.fast[p] = 0;
        // The index has ten bits, one more than the lookahead, so it is halved.
        uint32_t l = h.look_len[p >> 1];
        if (l == 0 || h.look_sym[p >> 1] < 0) continue;
        uint32_t rs = uint32_t(h.look_sym[p >> 1]), sz = rs & 15;
        // Only a code whose value bits also fit into the ten bits gets an entry; the others stay 0
        // for the slow path.
        if (l + sz > 10) continue;
        int32_t v = extend(int32_t((uint32_t(p) >> (10 - l - sz)) & ((1u << sz) - 1)), sz);
        // A 3-bit code for run 0 and size 2, followed by the bits 01, stores length 5 and the
        // value 1 - 3 = -2.
        h.fast[p] = int32_t(uint32_t(v) << 16 | rs << 8 | (l + sz));
    }
}



namespace {

// A block by the mode its component takes; a block across the image's edge keeps every
// coefficient, for its means over the samples inside.
inline bool seq_any(JpegDec& d, JpegComp& c, uint64_t bx, uint64_t by) {
    // Without reduction weights the component is decoded at full size.
    if (!c.kern) return seq_block<BM_WHOLE>(d, c, bx, by);
    if (c.bw * c.bh == 1 && (bx + 1) * 8 <= c.samp_w && (by + 1) * 8 <= c.samp_h)
        return seq_block<BM_MEAN>(d, c, bx, by);
    return seq_block<BM_SMALL>(d, c, bx, by);
}

}  // namespace

bool decode_scan(JpegDec& d, const uint64_t* list, uint64_t n) {
    uint64_t total = d.mcux * d.mcuy;
    uint64_t since = 0;
    for (uint64_t m = 0; m < total; m++) {
        // Looking at the clock every 16 MCUs keeps its cost small against the decoding.
        if (m % 16 == 0) jpeg_atem_vielleicht();
        // A scan that ran into a marker too early fails as a whole; no partial image is delivered.
        if (d.hit_marker) {
            d.reason = JR_MALFORMED;
            return false;
        }
        // Tested before an MCU rather than after it, so no restart marker is expected behind the
        // last one.
        if (d.restart_interval != 0 && since == d.restart_interval) {
            restart(d);
            since = 0;
        }
        uint64_t row = m / d.mcux, col = m % d.mcux;
        for (uint64_t i = 0; i < n; i++) {
            JpegComp& c = d.comps[list[i]];
            // An MCU holds c.v rows of c.h blocks of each component in turn. With c.h = 2, MCU
            // column 3 covers block columns 6 and 7.
            for (uint64_t v = 0; v < c.v; v++)
                for (uint64_t h = 0; h < c.h; h++)
                    if (!seq_any(d, c, col * c.h + h, row * c.v + v)) return false;
        }
        since++;
    }
    return true;
}

// out takes 64 bytes, eight rows without gaps.
void idct_int(const int32_t* coefs, uint8_t* out) { idct_store(coefs, out, 8); }

uint32_t sample_at(const JpegDec& d, uint64_t c, uint64_t x, uint64_t y) {
    const JpegComp& k = d.comps[c];
    // Positions beyond the plane repeat its last column or row; the plane must not be empty.
    if (x >= k.plane_w) x = k.plane_w - 1;
    if (y >= k.plane_h) y = k.plane_h - 1;
    return k.plane[y * k.plane_w + x];
}

uint32_t upsampled(const JpegDec& d, uint64_t c, uint64_t x, uint64_t y, uint64_t cw, uint64_t ch) {
    const JpegComp& k = d.comps[c];
    uint64_t sx = up_x(d, k), sy = up_y(d, k);
    // Components marked soft use their own interpolation; the row functions below test the same
    // flags first, so both ways agree.
    if (k.soft_h || k.soft_v) return soft_at(d, c, x, y, cw, ch);
    // Chroma in a reduced image is repeated, not interpolated, which is why use_fast rejects that
    // case.
    if (d.blk < 8 && (sx != 1 || sy != 1)) return sample_at(d, c, x / sx, y / sy);
    if (sx == 1 && sy == 1) return sample_at(d, c, x, y);
    if (sx == 2 && sy == 1) {
        // Each output is three parts of its own sample and one part of the nearer neighbour: the
        // right one for odd x, the left one for even x.
        uint64_t cx = x / 2;
        uint32_t a = sample_at(d, c, cx, y), b;
        if (x & 1) {
            b = cx + 1 < cw ? sample_at(d, c, cx + 1, y) : a;
            // Odd pixels round with 1 and even ones with 2, so halves do not all go the same way:
            // samples 100 and 102 make 402 / 4, giving 100 here and 101 for even x.
            return (3 * a + b + 1) / 4;
        }
        b = cx > 0 ? sample_at(d, c, cx - 1, y) : a;
        return (3 * a + b + 2) / 4;
    }
    if (sx == 2 && sy == 2) {
        uint64_t cy = y / 2, cx = x / 2;
        // The nearer neighbouring row and column; at the edge of the image the sample stands in
        // for its missing neighbour.
        uint64_t r = (y & 1) ? (cy + 1 < ch ? cy + 1 : cy) : (cy > 0 ? cy - 1 : cy);
        uint64_t q = (x & 1) ? (cx + 1 < cw ? cx + 1 : cx) : (cx > 0 ? cx - 1 : cx);
        // The vertical blend comes first and the horizontal one after it, so the four samples
        // weigh 9, 3, 3 and 1 sixteenths.
        uint32_t near = 3 * sample_at(d, c, cx, cy) + sample_at(d, c, cx, r);
        uint32_t far = 3 * sample_at(d, c, q, cy) + sample_at(d, c, q, r);
        return (x & 1) ? (3 * near + far + 7) / 16 : (3 * near + far + 8) / 16;
    }
    return sample_at(d, c, x / sx, y / sy);
}

// Each of the three rows of the fast path's scratch area: room for the vector steps past the end.
constexpr uint64_t row_room(uint64_t w) { return w + 64; }

// Doubles a row of cols values into 2 * cols outputs: even x = 2 cx takes (3 v[cx] + v[cx - 1] + be) >>
// sh, odd x (3 v[cx] + v[cx + 1] + bo) >> sh, the missing neighbours at both ends being v[cx] itself.
// v has room for one value before and after (and for the AVX2 steps past the end).
static inline __attribute__((always_inline)) void widen(int32_t* v, uint64_t cols, int32_t* out, int32_t be,
                                                        int32_t bo, int sh) {
    // The end samples are doubled into the spare places, so the loop needs no special case at
    // either edge.
    v[-1] = v[0];
    v[cols] = v[cols - 1];
    for (int64_t cx = 0; cx < int64_t(cols); cx++) {
        int32_t t = 3 * v[cx];
        out[2 * cx] = (t + v[cx - 1] + be) >> sh;
        out[2 * cx + 1] = (t + v[cx + 1] + bo) >> sh;
    }
}

// One chroma row of the fast path, upsampled by the rules of `upsampled` (for these layouts the
// chroma width is (w + 1) / 2 and within the plane).
static inline __attribute__((always_inline)) void chroma_row(const JpegDec& d, uint64_t c, uint64_t y, uint64_t w,
                                                             uint64_t ch, int32_t* out, int32_t* tmp) {
    const JpegComp& k = d.comps[c];
    uint64_t sx = up_x(d, k), sy = up_y(d, k);
    // Half the width rounded up; widen then yields one value more than needed when w is odd, which
    // the scratch row has room for.
    uint64_t cols = (w + 1) / 2;
    if (k.soft_h || k.soft_v) {
        soft_row(d, k, y, w, ch, out, tmp);
        return;
    }
    if (sy == 1) {
        // A row below the plane repeats its last row, as sample_at does.
        const uint8_t* row = k.plane + (y < k.plane_h ? y : k.plane_h - 1) * k.plane_w;
        if (sx == 1) {
            for (uint64_t x = 0; x < w; x++) out[x] = row[x];
            return;
        }
        // Stored one place further on, because widen writes to the place before its first value.
        for (uint64_t i = 0; i < cols; i++) tmp[i + 1] = row[i];
        // Rounding 2 for even and 1 for odd pixels with a shift of 2 matches the halved-width case
        // of upsampled; the call with 8, 7 and 4 matches the other one.
        widen(tmp + 1, cols, out, 2, 1, 2);
        return;
    }
    uint64_t cy = y / 2;
    uint64_t r = (y & 1) ? (cy + 1 < ch ? cy + 1 : cy) : (cy > 0 ? cy - 1 : cy);
    const uint8_t* r0 = k.plane + (cy < k.plane_h ? cy : k.plane_h - 1) * k.plane_w;
    const uint8_t* r1 = k.plane + (r < k.plane_h ? r : k.plane_h - 1) * k.plane_w;
    // The vertical step, three parts near row to one part far row, is left unrounded so that
    // rounding happens only once, in widen.
    for (uint64_t i = 0; i < cols; i++) tmp[i + 1] = 3 * r0[i] + r1[i];
    widen(tmp + 1, cols, out, 8, 7, 4);
}

// The conversion of ycc_rgb by the tables, pixel by pixel.
static inline __attribute__((always_inline)) void ycc_row(const uint8_t* yr, const int32_t* cbr, const int32_t* crr,
                                                          uint8_t* px, uint64_t w, const ColourTables& t) {
    // Moving the pointer up by 256 lets sums below zero index the table directly; they reach down
    // to -227.
    const uint8_t* clamp = t.clamp + 256;
    for (uint64_t x = 0; x < w; x++) {
        int32_t Y = yr[x], cb = cbr[x], cr = crr[x];
        // Red is the lowest byte, so on a little-endian machine the four bytes land in memory as
        // R, G, B, A.
        uint32_t v = uint32_t(clamp[Y + t.r_cr[cr]]) | uint32_t(clamp[Y + ((t.g_cr[cr] + t.g_cb[cb]) >> 20)]) << 8 |
                     uint32_t(clamp[Y + t.b_cb[cb]]) << 16 | 0xFF000000u;
        __builtin_memcpy(px + x * 4, &v, 4);
    }
}

static inline __attribute__((always_inline)) void row_fast_body(JpegDec& d, Image& img, uint64_t y, uint64_t w,
                                                                uint64_t ch) {
    // The scratch block holds two chroma rows, a working row and then the colour tables.
    // fast_scratch lays it out in the same way, so the two must change together.
    uint64_t room = row_room(w);
    int32_t* cbr = d.scratch;
    int32_t* crr = d.scratch + room;
    int32_t* tmp = d.scratch + 2 * room;
    const ColourTables& t = *reinterpret_cast<const ColourTables*>(d.scratch + 3 * room);
    chroma_row(d, 1, y, w, ch, cbr, tmp);
    chroma_row(d, 2, y, w, ch, crr, tmp);
    const JpegComp& l = d.comps[0];
    const uint8_t* yr = l.plane + (y < l.plane_h ? y : l.plane_h - 1) * l.plane_w;
    ycc_row(yr, cbr, crr, img.pixels + y * w * 4, w, t);
}

#if defined(__x86_64__)
// SSE2 belongs to every x86-64 processor, so the plain body serves here without a target
// attribute.
static void row_fast_sse2(JpegDec& d, Image& img, uint64_t y, uint64_t w, uint64_t ch) {
    row_fast_body(d, img, y, w, ch);
}

// The same rows with AVX2's widening loads and eight-lane products written out: the generic
// vector code above widens bytes one at a time.
__attribute__((target("avx2"))) static inline __m256i wide8(const uint8_t* p) {
    // Loads exactly eight bytes and spreads them over eight 32-bit lanes.
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) static inline __m256i triple(__m256i v) {
    return _mm256_add_epi32(v, _mm256_slli_epi32(v, 1));
}

__attribute__((target("avx2"))) static void widen_avx2(int32_t* v, uint64_t cols, int32_t* out, int32_t be,
                                                       int32_t bo, int sh) {
    v[-1] = v[0];
    // This has to follow the caller's wide stores, which may have left a stray value in this
    // place.
    v[cols] = v[cols - 1];
    const __m256i e0 = _mm256_set1_epi32(be), o0 = _mm256_set1_epi32(bo);
    const __m128i n = _mm_cvtsi32_si128(sh);
    // The last step may handle fewer than eight real values. Its surplus outputs land in the spare
    // part of the row, and the conversion does not show them.
    for (uint64_t cx = 0; cx < cols; cx += 8) {
        __m256i t = triple(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + cx)));
        __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + cx - 1));
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + cx + 1));
        __m256i e = _mm256_sra_epi32(_mm256_add_epi32(_mm256_add_epi32(t, l), e0), n);
        __m256i o = _mm256_sra_epi32(_mm256_add_epi32(_mm256_add_epi32(t, r), o0), n);
        // Unpacking interleaves within each 128-bit half, so lo holds pairs 0, 1, 4, 5 and hi
        // pairs 2, 3, 6, 7. The permutations join the low halves for pairs 0 to 3 and the high
        // halves for 4 to 7.
        __m256i lo = _mm256_unpacklo_epi32(e, o), hi = _mm256_unpackhi_epi32(e, o);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * cx), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * cx + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

__attribute__((target("avx2"))) static void chroma_row_avx2(const JpegDec& d, uint64_t c, uint64_t y, uint64_t w,
                                                            uint64_t ch, int32_t* out, int32_t* tmp) {
    const JpegComp& k = d.comps[c];
    // From here on the cases, edge rules and rounding constants must stay those of chroma_row.
    uint64_t sx = up_x(d, k), sy = up_y(d, k);
    uint64_t cols = (w + 1) / 2;
    if (k.soft_h || k.soft_v) {
        soft_row(d, k, y, w, ch, out, tmp);
        return;
    }
    if (sy == 1) {
        const uint8_t* row = k.plane + (y < k.plane_h ? y : k.plane_h - 1) * k.plane_w;
        if (sx == 1) {
            // Steps of eight may write up to seven values past w, which row_room allows for.
            for (uint64_t x = 0; x < w; x += 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), wide8(row + x));
            return;
        }
        for (uint64_t i = 0; i < cols; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(tmp + i + 1), wide8(row + i));
        widen_avx2(tmp + 1, cols, out, 2, 1, 2);
        return;
    }
    uint64_t cy = y / 2;
    uint64_t r = (y & 1) ? (cy + 1 < ch ? cy + 1 : cy) : (cy > 0 ? cy - 1 : cy);
    const uint8_t* r0 = k.plane + (cy < k.plane_h ? cy : k.plane_h - 1) * k.plane_w;
    const uint8_t* r1 = k.plane + (r < k.plane_h ? r : k.plane_h - 1) * k.plane_w;
    for (uint64_t i = 0; i < cols; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tmp + i + 1),
                            _mm256_add_epi32(triple(wide8(r0 + i)), wide8(r1 + i)));
    widen_avx2(tmp + 1, cols, out, 8, 7, 4);
}

__attribute__((target("avx2"))) static void ycc_row_avx2(const uint8_t* yr, const int32_t* cbr, const int32_t* crr,
                                                         uint8_t* px, uint64_t w) {
    // The factors are those of colour_tables, applied by multiplication, since eight products at
    // once replace eight table lookups.
    const __m256i half = _mm256_set1_epi32(1 << 19), c128 = _mm256_set1_epi32(128);
    const __m256i kr = _mm256_set1_epi32(1470208), kgr = _mm256_set1_epi32(-748800);
    const __m256i kgb = _mm256_set1_epi32(-360960), kb = _mm256_set1_epi32(1858048);
    const __m256i high = _mm256_set1_epi32(int32_t(0xFFFF0000u)), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    for (uint64_t x = 0; x < w; x += 8) {
        __m256i Y = wide8(yr + x);
        __m256i vb = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cbr + x)), c128);
        __m256i vr = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(crr + x)), c128);
        __m256i r = _mm256_add_epi32(Y, _mm256_srai_epi32(_mm256_add_epi32(half, _mm256_mullo_epi32(vr, kr)), 20));
        // The same mask on the blue share of green as in ycc_rgb; without it the two paths could
        // differ by one.
        __m256i gt = _mm256_and_si256(_mm256_mullo_epi32(vb, kgb), high);
        __m256i g = _mm256_add_epi32(
            Y, _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(half, _mm256_mullo_epi32(vr, kgr)), gt), 20));
        __m256i b = _mm256_add_epi32(Y, _mm256_srai_epi32(_mm256_add_epi32(half, _mm256_mullo_epi32(vb, kb)), 20));
        r = _mm256_min_epi32(_mm256_max_epi32(r, zero), top);
        g = _mm256_min_epi32(_mm256_max_epi32(g, zero), top);
        b = _mm256_min_epi32(_mm256_max_epi32(b, zero), top);
        __m256i v = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                                    _mm256_or_si256(_mm256_slli_epi32(b, 16), alpha));
        if (x + 8 <= w) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + x * 4), v);
        } else {
            // A full store here would spill into the next row or, on the last row, past the end of
            // the image, so only the remaining pixels are copied.
            uint8_t t[32];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), v);
            __builtin_memcpy(px + x * 4, t, (w - x) * 4);
        }
    }
}

__attribute__((target("avx2"))) static void row_fast_avx2(JpegDec& d, Image& img, uint64_t y, uint64_t w,
                                                          uint64_t ch) {
    uint64_t room = row_room(w);
    int32_t* cbr = d.scratch;
    int32_t* crr = d.scratch + room;
    int32_t* tmp = d.scratch + 2 * room;
    // Both calls share tmp, which is free again once a chroma row has been written out.
    chroma_row_avx2(d, 1, y, w, ch, cbr, tmp);
    chroma_row_avx2(d, 2, y, w, ch, crr, tmp);
    const JpegComp& l = d.comps[0];
    const uint8_t* yr = l.plane + (y < l.plane_h ? y : l.plane_h - 1) * l.plane_w;
    ycc_row_avx2(yr, cbr, crr, img.pixels + y * w * 4, w);
}
#endif

bool row_fast(JpegDec& d, Image& img, uint64_t y, uint64_t w, uint64_t cw, uint64_t ch) {
    (void)cw;
    // False sends produce to its pixel loop. The size test covers all three rows and the tables.
    if (!d.scratch || d.scratch_size < 3 * row_room(w) * 4 + sizeof(ColourTables)) return false;
#if defined(__x86_64__)
    if (use_avx2()) row_fast_avx2(d, img, y, w, ch);
    else row_fast_sse2(d, img, y, w, ch);
#else
    row_fast_body(d, img, y, w, ch);
#endif
    return true;
}

bool fast_scratch(JpegDec& d, uint64_t w) {
    // In bytes: for w = 100 a row has 164 values, so three take 3 * 164 * 4 = 1968, and the tables
    // follow.
    d.scratch_size = 3 * row_room(w) * 4 + sizeof(ColourTables);
    d.scratch = static_cast<int32_t*>(map_zeroed(d.scratch_size));
    if (!d.scratch) {
        d.scratch_size = 0;
        return false;
    }
    // Filled once per image and then only read.
    colour_tables(*reinterpret_cast<ColourTables*>(d.scratch + 3 * row_room(w)));
    return true;
}

void free_planes(JpegDec& d) {
    // All four slots are visited whatever the frame declared; jpeg_new has set the unused ones to
    // defaults.
    for (int i = 0; i < 4; i++) {
        JpegComp& c = d.comps[i];
        mem::heap_free(c.plane, c.plane_size);
        mem::heap_free(c.coefs, c.coef_size);
        // Pointers and sizes are cleared together, so no later use finds a released block.
        c.plane = nullptr;
        c.coefs = nullptr;
        c.plane_size = c.coef_size = 0;
    }
    mem::heap_free(d.scratch, d.scratch_size);
    d.scratch = nullptr;
    d.scratch_size = 0;
    mem::heap_free(d.kern, d.kern_size);
    d.kern = nullptr;
    d.kern_size = 0;
    // The components' own kern pointers are only cleared; the block given back is d.kern.
    for (int i = 0; i < 4; i++) d.comps[i].kern = nullptr;
}

uint32_t clip8(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint32_t(v); }

uint32_t cl8(double v) {
    v += 0.5;
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    // Converting it to an integer would be undefined.
    if (!(v >= 0)) return 0;
    if (v > 255) return 255;
    return uint32_t(v);
}

uint32_t clamp255(double v) { return cl8(v); }

uint32_t ycc_rgb(int32_t y, int32_t cb, int32_t cr) {
    // cb and cr arrive with 128 already taken off. The added 2^19 is one half, which rounds the
    // shifts: y = 100 with cr = 100 gives red 252402688 >> 20 = 240.
    int32_t base = y * (1 << 20) + (1 << 19);
    int32_t t = int32_t(uint32_t(-cb * 360960) & 0xFFFF0000u);
    int32_t r = (base + cr * 1470208) >> 20;
    int32_t g = (base - cr * 748800 + t) >> 20;
    int32_t b = (base + cb * 1858048) >> 20;
    // Packed with red lowest and an opaque alpha on top, the layout that ycc_row writes.
    return clip8(r) | clip8(g) << 8 | clip8(b) << 16 | 0xFF000000u;
}

void idct_block(const double* in, double* out) {
    // Scale factors applied to the input once, which leaves few multiplications in the two passes.
    static constexpr double S[8] = {1.0, 1.387039845, 1.306562965, 1.175875602,
                                    1.0, 0.785694958, 0.541196100, 0.275899379};
    double ws[64];
    for (int c = 0; c < 8; c++) {
        double x[8];
        // Row and column factor are applied together here, so the second pass needs none.
        for (int r = 0; r < 8; r++) x[r] = in[r * 8 + c] * S[r] * S[c];
        double t10 = x[0] + x[4], t11 = x[0] - x[4], t13 = x[2] + x[6];
        double t12 = (x[2] - x[6]) * 1.414213562 - t13;
        double e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
        double z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
        double o7 = z11 + z13;
        double o11 = (z11 - z13) * 1.414213562;
        double z5 = (z10 + z12) * 1.847759065;
        double o10 = 1.082392200 * z12 - z5;
        double o12 = -2.613125930 * z10 + z5;
        double o6 = o12 - o7, o5 = o11 - o6, o4 = o10 + o5;
        ws[0 * 8 + c] = e0 + o7;
        ws[7 * 8 + c] = e0 - o7;
        ws[1 * 8 + c] = e1 + o6;
        ws[6 * 8 + c] = e1 - o6;
        ws[2 * 8 + c] = e2 + o5;
        ws[5 * 8 + c] = e2 - o5;
        ws[4 * 8 + c] = e3 + o4;
        ws[3 * 8 + c] = e3 - o4;
    }
    for (int r = 0; r < 8; r++) {
        const double* x = ws + r * 8;
        double t10 = x[0] + x[4], t11 = x[0] - x[4], t13 = x[2] + x[6];
        double t12 = (x[2] - x[6]) * 1.414213562 - t13;
        double e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
        double z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
        double o7 = z11 + z13;
        double o11 = (z11 - z13) * 1.414213562;
        double z5 = (z10 + z12) * 1.847759065;
        double o10 = 1.082392200 * z12 - z5;
        double o12 = -2.613125930 * z10 + z5;
        double o6 = o12 - o7, o5 = o11 - o6, o4 = o10 + o5;
        double* o = out + r * 8;
        // An eighth for both passes together: a lone DC value of 8 gives 1 everywhere. Neither the
        // shift by 128 nor any clamping is done here.
        o[0] = (e0 + o7) * 0.125;
        o[7] = (e0 - o7) * 0.125;
        o[1] = (e1 + o6) * 0.125;
        o[6] = (e1 - o6) * 0.125;
        o[2] = (e2 + o5) * 0.125;
        o[5] = (e2 - o5) * 0.125;
        o[4] = (e3 + o4) * 0.125;
        o[3] = (e3 - o4) * 0.125;
    }
}

double cos_of(double a) {
    constexpr double PI = 3.14159265358979323846;
    // NaN is the only value unequal to itself; it is handed back unchanged.
    if (!(a == a)) return a;
    // The angle is brought into one turn, then mirrored into 0 to pi, where the cosine is the
    // same. Small arguments let the series converge quickly.
    double t = a - 2 * PI * __builtin_floor(a / (2 * PI));
    if (t > PI) t = 2 * PI - t;
    double sum = 0, term = 1, x2 = t * t;
    for (int n = 0; n < 15; n++) {
        sum += term;
        // Each term follows from the one before, so no power or factorial is computed. At pi the
        // first term left out is about 3e-18.
        term *= -x2 / double((2 * n + 1) * (2 * n + 2));
    }
    return sum;
}

void idct_table(double* out) {
    constexpr double PI = 3.14159265358979323846;
    for (int x = 0; x < 8; x++)
        for (int u = 0; u < 8; u++) {
            // The constant term carries the factor 1 / sqrt(2). The further factor of one half per
            // dimension is not included and is left to the user of the table.
            double cu = u == 0 ? 0.70710678118654752440 : 1.0;
            out[x * 8 + u] = cu * cos_of(double(2 * x + 1) * u * PI / 16);
        }
}

bool decode_jpeg(const uint8_t* data, uint64_t len, Image& img, uint32_t& reason) {
    // Part 1 selects the full size.
    return decode_jpeg_teil(data, len, img, reason, 1);
}

bool decode_jpeg_teil(const uint8_t* data, uint64_t len, Image& img, uint32_t& reason, uint32_t teil) {
    reason = JR_NOT_JPEG;
    // Cleared before any check, so a refused input cannot leave an older image marked as valid.
    img.ok = 0;
    if (!jpeg_sniff(data, len)) return false;
    // The stretch is measured from here, so time since an earlier decode does not trigger the hook
    // at once.
    if (atem_hook) atem_zuletzt = sys::now_us();
    JpegDec d;
    jpeg_new(d);
    // Divisors 2, 4 and 8 make each block 4, 2 or 1 pixels wide; other values mean full size.
    // map_frame may go back to 8, so the caller should read the size from img.
    if (teil == 2 || teil == 4 || teil == 8) d.blk = 8 / teil;
    // Only the pointer is kept, so the data must stay in place until the function returns.
    d.data = data;
    d.data_len = len;
    uint32_t r = walk(d, img);
    // Done whatever walk answered. The finished pixels already belong to img and are not touched.
    free_planes(d);
    reason = r;
    if (r != JR_OK) return false;
    img.ok = 1;
    return true;
}

}  // namespace jpeg
