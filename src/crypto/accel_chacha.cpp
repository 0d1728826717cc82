// ChaCha20 four blocks at a time on SSSE3, eight on AVX2 and sixteen on AVX-512F, and Poly1305 four
// blocks at a time on AVX2; with AVX-512VL the same eight-block and four-lane code on thirty-two
// registers. The state words are vectors with one block in each lane; the key stream is put back
// in block order by transposing four words of four blocks at a time.
#include <immintrin.h>

#include "crypto/accel.h"
#include "crypto/cpu.h"

namespace accel {

bool accel_ssse3() { return (cpu::features_once() & cpu::F_SSSE3) != 0; }

// The feature word has the instructions; the compiler's check adds whether the system saves the
// wide registers.
bool accel_avx2() { return (cpu::features_once() & cpu::F_AVX2) && __builtin_cpu_supports("avx2"); }

bool accel_avx512f() { return accel_avx2() && __builtin_cpu_supports("avx512f"); }

bool accel_avx512vl() {
    return accel_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

// ---- ChaCha20, four blocks on SSSE3 ---------------------------------------------------------

#define SSSE3_T __attribute__((target("ssse3"), always_inline)) static inline

template <int K>
SSSE3_T __m128i rot4(__m128i x) {
    return _mm_or_si128(_mm_slli_epi32(x, K), _mm_srli_epi32(x, 32 - K));
}

SSSE3_T void qr4(__m128i& a, __m128i& b, __m128i& c, __m128i& d, __m128i r16, __m128i r8) {
    a = _mm_add_epi32(a, b);
    d = _mm_shuffle_epi8(_mm_xor_si128(d, a), r16);
    c = _mm_add_epi32(c, d);
    b = rot4<12>(_mm_xor_si128(b, c));
    a = _mm_add_epi32(a, b);
    d = _mm_shuffle_epi8(_mm_xor_si128(d, a), r8);
    c = _mm_add_epi32(c, d);
    b = rot4<7>(_mm_xor_si128(b, c));
}

// Words w0..w3 of four blocks (one block a lane) XORed into the four blocks' bytes 16 g .. 16 g + 15.
SSSE3_T void out4(__m128i w0, __m128i w1, __m128i w2, __m128i w3, const uint8_t* in, uint8_t* out, int g) {
    __m128i t0 = _mm_unpacklo_epi32(w0, w1), t1 = _mm_unpackhi_epi32(w0, w1);
    __m128i t2 = _mm_unpacklo_epi32(w2, w3), t3 = _mm_unpackhi_epi32(w2, w3);
    __m128i b[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2), _mm_unpacklo_epi64(t1, t3),
                    _mm_unpackhi_epi64(t1, t3)};
    for (int k = 0; k < 4; k++) {
        const __m128i* src = reinterpret_cast<const __m128i*>(in + 64 * k + 16 * g);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 64 * k + 16 * g), _mm_xor_si128(_mm_loadu_si128(src), b[k]));
    }
}

__attribute__((target("ssse3"))) uint64_t chacha_blocks4(const uint32_t st[16], uint32_t& counter, const uint8_t* in,
                                                         uint8_t* out, uint64_t len) {
    const __m128i r16 = _mm_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2);
    const __m128i r8 = _mm_set_epi8(14, 13, 12, 15, 10, 9, 8, 11, 6, 5, 4, 7, 2, 1, 0, 3);
    __m128i s[16];
    for (int i = 0; i < 16; i++) s[i] = _mm_set1_epi32(int(st[i]));
    uint64_t done = 0;
    for (; len - done >= 256; done += 256, counter += 4) {
        __m128i x[16];
        for (int i = 0; i < 16; i++) x[i] = s[i];
        x[12] = _mm_add_epi32(_mm_set1_epi32(int(counter)), _mm_set_epi32(3, 2, 1, 0));
        __m128i ctr = x[12];
        for (int r = 0; r < 10; r++) {
            qr4(x[0], x[4], x[8], x[12], r16, r8);
            qr4(x[1], x[5], x[9], x[13], r16, r8);
            qr4(x[2], x[6], x[10], x[14], r16, r8);
            qr4(x[3], x[7], x[11], x[15], r16, r8);
            qr4(x[0], x[5], x[10], x[15], r16, r8);
            qr4(x[1], x[6], x[11], x[12], r16, r8);
            qr4(x[2], x[7], x[8], x[13], r16, r8);
            qr4(x[3], x[4], x[9], x[14], r16, r8);
        }
        for (int i = 0; i < 16; i++) x[i] = _mm_add_epi32(x[i], i == 12 ? ctr : s[i]);
        for (int g = 0; g < 4; g++) out4(x[4 * g], x[4 * g + 1], x[4 * g + 2], x[4 * g + 3], in + done, out + done, g);
    }
    return done;
}

// ---- ChaCha20, eight blocks on AVX2 ---------------------------------------------------------

#define AVX2_T __attribute__((target("avx2"), always_inline)) static inline

template <int K>
AVX2_T __m256i rot8(__m256i x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, K), _mm256_srli_epi32(x, 32 - K));
}

// The 4x4 transpose within each 128-bit half: b[k] holds words 4 g .. 4 g + 3 of block k in its
// low half and of block k + 4 in its high half.
AVX2_T void transpose8(__m256i w0, __m256i w1, __m256i w2, __m256i w3, __m256i b[4]) {
    __m256i t0 = _mm256_unpacklo_epi32(w0, w1), t1 = _mm256_unpackhi_epi32(w0, w1);
    __m256i t2 = _mm256_unpacklo_epi32(w2, w3), t3 = _mm256_unpackhi_epi32(w2, w3);
    b[0] = _mm256_unpacklo_epi64(t0, t2);
    b[1] = _mm256_unpackhi_epi64(t0, t2);
    b[2] = _mm256_unpacklo_epi64(t1, t3);
    b[3] = _mm256_unpackhi_epi64(t1, t3);
}

AVX2_T void xor32(const uint8_t* in, uint8_t* out, uint64_t off, __m256i k) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + off));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + off), _mm256_xor_si256(v, k));
}

// Words 8 h .. 8 h + 7 of the eight blocks, as lo (words 8 h .. 8 h + 3) and hi, into bytes
// 32 h .. 32 h + 31 of each block.
AVX2_T void out8(const __m256i* x, int h, const uint8_t* in, uint8_t* out) {
    __m256i lo[4], hi[4];
    transpose8(x[8 * h], x[8 * h + 1], x[8 * h + 2], x[8 * h + 3], lo);
    transpose8(x[8 * h + 4], x[8 * h + 5], x[8 * h + 6], x[8 * h + 7], hi);
    for (int k = 0; k < 4; k++) {
        xor32(in, out, 64 * k + 32 * h, _mm256_permute2x128_si256(lo[k], hi[k], 0x20));
        xor32(in, out, 64 * (k + 4) + 32 * h, _mm256_permute2x128_si256(lo[k], hi[k], 0x31));
    }
}

// The sixteen words as named locals and the rotation masks in memory: with an array and the
// masks in registers GCC keeps part of the state on the stack through the rounds.
alignas(32) static const uint8_t ROT16[32] = {2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                                              2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13};
alignas(32) static const uint8_t ROT8[32] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14,
                                             3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};

// The rotations of the eight-block path: byte shuffles and shift pairs on AVX2, or the rotate
// instruction of AVX-512VL on the same 256-bit registers, whose sixteen more registers also keep
// the whole state out of memory.
#define AVX2_M __attribute__((target("avx2"), always_inline))
struct RotAvx2 {
    AVX2_M static __m256i r16(__m256i x) { return _mm256_shuffle_epi8(x, *reinterpret_cast<const __m256i*>(ROT16)); }
    AVX2_M static __m256i r12(__m256i x) { return rot8<12>(x); }
    AVX2_M static __m256i r8(__m256i x) { return _mm256_shuffle_epi8(x, *reinterpret_cast<const __m256i*>(ROT8)); }
    AVX2_M static __m256i r7(__m256i x) { return rot8<7>(x); }
};

#define VL_T __attribute__((target("avx2,avx512f,avx512vl"), always_inline))
struct RotVl {
    VL_T static __m256i r16(__m256i x) { return _mm256_rol_epi32(x, 16); }
    VL_T static __m256i r12(__m256i x) { return _mm256_rol_epi32(x, 12); }
    VL_T static __m256i r8(__m256i x) { return _mm256_rol_epi32(x, 8); }
    VL_T static __m256i r7(__m256i x) { return _mm256_rol_epi32(x, 7); }
};

#define QR8(a, b, c, d)                                \
    a = _mm256_add_epi32(a, b);                        \
    d = Rot::r16(_mm256_xor_si256(d, a));              \
    c = _mm256_add_epi32(c, d);                        \
    b = Rot::r12(_mm256_xor_si256(b, c));              \
    a = _mm256_add_epi32(a, b);                        \
    d = Rot::r8(_mm256_xor_si256(d, a));               \
    c = _mm256_add_epi32(c, d);                        \
    b = Rot::r7(_mm256_xor_si256(b, c));

// One body for both rotation kinds: a template would carry one target attribute for both. Lane j
// runs counter + j, wrapping modulo 2^32 as the one-block function does.
#define BLOCKS8_BODY(Rot)                                                                                \
    uint64_t done = 0;                                                                                   \
    for (; len - done >= 512; done += 512, counter += 8) {                                               \
        __m256i x0 = _mm256_set1_epi32(int(st[0])), x1 = _mm256_set1_epi32(int(st[1]));                  \
        __m256i x2 = _mm256_set1_epi32(int(st[2])), x3 = _mm256_set1_epi32(int(st[3]));                  \
        __m256i x4 = _mm256_set1_epi32(int(st[4])), x5 = _mm256_set1_epi32(int(st[5]));                  \
        __m256i x6 = _mm256_set1_epi32(int(st[6])), x7 = _mm256_set1_epi32(int(st[7]));                  \
        __m256i x8 = _mm256_set1_epi32(int(st[8])), x9 = _mm256_set1_epi32(int(st[9]));                  \
        __m256i x10 = _mm256_set1_epi32(int(st[10])), x11 = _mm256_set1_epi32(int(st[11]));              \
        const __m256i ctr =                                                                              \
            _mm256_add_epi32(_mm256_set1_epi32(int(counter)), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)); \
        __m256i x12 = ctr;                                                                               \
        __m256i x13 = _mm256_set1_epi32(int(st[13])), x14 = _mm256_set1_epi32(int(st[14]));              \
        __m256i x15 = _mm256_set1_epi32(int(st[15]));                                                    \
        for (int r = 0; r < 10; r++) {                                                                   \
            QR8(x0, x4, x8, x12)                                                                         \
            QR8(x1, x5, x9, x13)                                                                         \
            QR8(x2, x6, x10, x14)                                                                        \
            QR8(x3, x7, x11, x15)                                                                        \
            QR8(x0, x5, x10, x15)                                                                        \
            QR8(x1, x6, x11, x12)                                                                        \
            QR8(x2, x7, x8, x13)                                                                         \
            QR8(x3, x4, x9, x14)                                                                         \
        }                                                                                                \
        __m256i x[16] = {x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15};          \
        for (int i = 0; i < 16; i++)                                                                     \
            x[i] = _mm256_add_epi32(x[i], i == 12 ? ctr : _mm256_set1_epi32(int(st[i])));                \
        out8(x, 0, in + done, out + done);                                                               \
        out8(x, 1, in + done, out + done);                                                               \
    }                                                                                                    \
    return done;

__attribute__((target("avx2"))) uint64_t chacha_blocks8(const uint32_t st[16], uint32_t& counter, const uint8_t* in,
                                                        uint8_t* out, uint64_t len) {
    using Rot = RotAvx2;
    BLOCKS8_BODY(Rot)
}

__attribute__((target("avx2,avx512f,avx512vl"))) uint64_t chacha_blocks8_vl(const uint32_t st[16], uint32_t& counter,
                                                                             const uint8_t* in, uint8_t* out,
                                                                             uint64_t len) {
    using Rot = RotVl;
    BLOCKS8_BODY(Rot)
}

// ---- ChaCha20, sixteen blocks on AVX-512F --------------------------------------------------

// GCC 12 takes the undefined vector inside _mm512_rol_epi32 for a maybe-uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define Z_T __attribute__((target("avx512f"), always_inline)) static inline

#define QR16(a, b, c, d)                              \
    a = _mm512_add_epi32(a, b);                       \
    d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 16); \
    c = _mm512_add_epi32(c, d);                       \
    b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 12); \
    a = _mm512_add_epi32(a, b);                       \
    d = _mm512_rol_epi32(_mm512_xor_si512(d, a), 8);  \
    c = _mm512_add_epi32(c, d);                       \
    b = _mm512_rol_epi32(_mm512_xor_si512(b, c), 7);

// Words 4 q .. 4 q + 3 of the sixteen blocks: b[k] gets them for blocks k, k + 4, k + 8 and
// k + 12, one block in each 128-bit lane.
Z_T void transpose16(__m512i w0, __m512i w1, __m512i w2, __m512i w3, __m512i b[4]) {
    __m512i t0 = _mm512_unpacklo_epi32(w0, w1), t1 = _mm512_unpackhi_epi32(w0, w1);
    __m512i t2 = _mm512_unpacklo_epi32(w2, w3), t3 = _mm512_unpackhi_epi32(w2, w3);
    b[0] = _mm512_unpacklo_epi64(t0, t2);
    b[1] = _mm512_unpackhi_epi64(t0, t2);
    b[2] = _mm512_unpacklo_epi64(t1, t3);
    b[3] = _mm512_unpackhi_epi64(t1, t3);
}

Z_T void xor64(const uint8_t* in, uint8_t* out, uint64_t off, __m512i k) {
    __m512i v = _mm512_loadu_si512(in + off);
    _mm512_storeu_si512(out + off, _mm512_xor_si512(v, k));
}

__attribute__((target("avx512f"))) uint64_t chacha_blocks16(const uint32_t st[16], uint32_t& counter,
                                                            const uint8_t* in, uint8_t* out, uint64_t len) {
    uint64_t done = 0;
    const __m512i lanes = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (; len - done >= 1024; done += 1024, counter += 16) {
        __m512i x0 = _mm512_set1_epi32(int(st[0])), x1 = _mm512_set1_epi32(int(st[1]));
        __m512i x2 = _mm512_set1_epi32(int(st[2])), x3 = _mm512_set1_epi32(int(st[3]));
        __m512i x4 = _mm512_set1_epi32(int(st[4])), x5 = _mm512_set1_epi32(int(st[5]));
        __m512i x6 = _mm512_set1_epi32(int(st[6])), x7 = _mm512_set1_epi32(int(st[7]));
        __m512i x8 = _mm512_set1_epi32(int(st[8])), x9 = _mm512_set1_epi32(int(st[9]));
        __m512i x10 = _mm512_set1_epi32(int(st[10])), x11 = _mm512_set1_epi32(int(st[11]));
        // Lane j runs counter + j, wrapping modulo 2^32 as the one-block function does.
        const __m512i ctr = _mm512_add_epi32(_mm512_set1_epi32(int(counter)), lanes);
        __m512i x12 = ctr;
        __m512i x13 = _mm512_set1_epi32(int(st[13])), x14 = _mm512_set1_epi32(int(st[14]));
        __m512i x15 = _mm512_set1_epi32(int(st[15]));
        for (int r = 0; r < 10; r++) {
            QR16(x0, x4, x8, x12)
            QR16(x1, x5, x9, x13)
            QR16(x2, x6, x10, x14)
            QR16(x3, x7, x11, x15)
            QR16(x0, x5, x10, x15)
            QR16(x1, x6, x11, x12)
            QR16(x2, x7, x8, x13)
            QR16(x3, x4, x9, x14)
        }
        __m512i x[16] = {x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15};
        for (int i = 0; i < 16; i++) x[i] = _mm512_add_epi32(x[i], i == 12 ? ctr : _mm512_set1_epi32(int(st[i])));
        __m512i g[4][4];
        for (int q = 0; q < 4; q++) transpose16(x[4 * q], x[4 * q + 1], x[4 * q + 2], x[4 * q + 3], g[q]);
        // For each k a 4x4 transpose of 128-bit lanes: block k + 4 L is lane L of g[0..3][k].
        const uint8_t* src = in + done;
        uint8_t* dst = out + done;
        for (int k = 0; k < 4; k++) {
            __m512i t0 = _mm512_shuffle_i32x4(g[0][k], g[1][k], 0x44);
            __m512i t1 = _mm512_shuffle_i32x4(g[0][k], g[1][k], 0xEE);
            __m512i t2 = _mm512_shuffle_i32x4(g[2][k], g[3][k], 0x44);
            __m512i t3 = _mm512_shuffle_i32x4(g[2][k], g[3][k], 0xEE);
            xor64(src, dst, 64 * k, _mm512_shuffle_i32x4(t0, t2, 0x88));
            xor64(src, dst, 64 * (k + 4), _mm512_shuffle_i32x4(t0, t2, 0xDD));
            xor64(src, dst, 64 * (k + 8), _mm512_shuffle_i32x4(t1, t3, 0x88));
            xor64(src, dst, 64 * (k + 12), _mm512_shuffle_i32x4(t1, t3, 0xDD));
        }
    }
    return done;
}

#undef QR16
#undef Z_T

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef BLOCKS8_BODY
#undef QR8
#undef AVX2_M
#undef VL_T

// ---- Poly1305, four blocks on AVX2 ---------------------------------------------------------
//
// Four accumulators in the 64-bit lanes, 26-bit limbs, each multiplied by r^4 between groups of
// four blocks; the last group is multiplied by r^4, r^3, r^2 and r, and the lanes summed:
// h·r^n + Σ m_i·r^(n-i+1), the value of the block-at-a-time loop.

static const uint64_t M26 = 0x3FFFFFF;

// o = a·b mod 2^130 - 5 in 26-bit limbs, carried.
static void mul26(const uint64_t a[5], const uint64_t b[5], uint64_t o[5]) {
    uint64_t s1 = b[1] * 5, s2 = b[2] * 5, s3 = b[3] * 5, s4 = b[4] * 5;
    uint64_t d0 = a[0] * b[0] + a[1] * s4 + a[2] * s3 + a[3] * s2 + a[4] * s1;
    uint64_t d1 = a[0] * b[1] + a[1] * b[0] + a[2] * s4 + a[3] * s3 + a[4] * s2;
    uint64_t d2 = a[0] * b[2] + a[1] * b[1] + a[2] * b[0] + a[3] * s4 + a[4] * s3;
    uint64_t d3 = a[0] * b[3] + a[1] * b[2] + a[2] * b[1] + a[3] * b[0] + a[4] * s4;
    uint64_t d4 = a[0] * b[4] + a[1] * b[3] + a[2] * b[2] + a[3] * b[1] + a[4] * b[0];
    d1 += d0 >> 26;
    d2 += d1 >> 26;
    d3 += d2 >> 26;
    d4 += d3 >> 26;
    uint64_t c = d4 >> 26;
    d0 = (d0 & M26) + c * 5;
    o[0] = d0 & M26;
    o[1] = (d1 & M26) + (d0 >> 26);
    o[2] = d2 & M26;
    o[3] = d3 & M26;
    o[4] = d4 & M26;
}

// Four 16-byte blocks as limbs, with the 2^128 bit. The lanes come out in block order 0, 2, 1, 3.
AVX2_T void load_blocks4(__m256i a[5], const uint8_t* m) {
    const __m256i mask = _mm256_set1_epi64x(int64_t(M26));
    __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
    __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + 32));
    __m256i lo = _mm256_unpacklo_epi64(t0, t1), hi = _mm256_unpackhi_epi64(t0, t1);
    a[0] = _mm256_and_si256(lo, mask);
    a[1] = _mm256_and_si256(_mm256_srli_epi64(lo, 26), mask);
    a[2] = _mm256_and_si256(_mm256_or_si256(_mm256_srli_epi64(lo, 52), _mm256_slli_epi64(hi, 12)), mask);
    a[3] = _mm256_and_si256(_mm256_srli_epi64(hi, 14), mask);
    a[4] = _mm256_or_si256(_mm256_srli_epi64(hi, 40), _mm256_set1_epi64x(1 << 24));
}

// d = a·r with s = 5·r, lane by lane; the limbs of a below 2^28, so every sum stays below 2^60.
AVX2_T void mul4(__m256i d[5], const __m256i a[5], const __m256i r[5], const __m256i s[5]) {
#define MUL(x, y) _mm256_mul_epu32(x, y)
#define ADD(x, y) _mm256_add_epi64(x, y)
    d[0] = ADD(ADD(ADD(MUL(a[0], r[0]), MUL(a[1], s[4])), ADD(MUL(a[2], s[3]), MUL(a[3], s[2]))), MUL(a[4], s[1]));
    d[1] = ADD(ADD(ADD(MUL(a[0], r[1]), MUL(a[1], r[0])), ADD(MUL(a[2], s[4]), MUL(a[3], s[3]))), MUL(a[4], s[2]));
    d[2] = ADD(ADD(ADD(MUL(a[0], r[2]), MUL(a[1], r[1])), ADD(MUL(a[2], r[0]), MUL(a[3], s[4]))), MUL(a[4], s[3]));
    d[3] = ADD(ADD(ADD(MUL(a[0], r[3]), MUL(a[1], r[2])), ADD(MUL(a[2], r[1]), MUL(a[3], r[0]))), MUL(a[4], s[4]));
    d[4] = ADD(ADD(ADD(MUL(a[0], r[4]), MUL(a[1], r[3])), ADD(MUL(a[2], r[2]), MUL(a[3], r[1]))), MUL(a[4], r[0]));
#undef MUL
#undef ADD
}

// Carries in two interleaved chains; every limb ends below 2^26 + 2^12.
AVX2_T void carry4(__m256i d[5]) {
    const __m256i mask = _mm256_set1_epi64x(int64_t(M26));
    __m256i c0 = _mm256_srli_epi64(d[0], 26), c3 = _mm256_srli_epi64(d[3], 26);
    d[0] = _mm256_and_si256(d[0], mask);
    d[3] = _mm256_and_si256(d[3], mask);
    d[1] = _mm256_add_epi64(d[1], c0);
    d[4] = _mm256_add_epi64(d[4], c3);
    __m256i c1 = _mm256_srli_epi64(d[1], 26), c4 = _mm256_srli_epi64(d[4], 26);
    d[1] = _mm256_and_si256(d[1], mask);
    d[4] = _mm256_and_si256(d[4], mask);
    d[2] = _mm256_add_epi64(d[2], c1);
    d[0] = _mm256_add_epi64(d[0], _mm256_add_epi64(c4, _mm256_slli_epi64(c4, 2)));
    __m256i c2 = _mm256_srli_epi64(d[2], 26);
    c0 = _mm256_srli_epi64(d[0], 26);
    d[2] = _mm256_and_si256(d[2], mask);
    d[0] = _mm256_and_si256(d[0], mask);
    d[3] = _mm256_add_epi64(d[3], c2);
    d[1] = _mm256_add_epi64(d[1], c0);
    c3 = _mm256_srli_epi64(d[3], 26);
    d[3] = _mm256_and_si256(d[3], mask);
    d[4] = _mm256_add_epi64(d[4], c3);
}

AVX2_T uint64_t poly4_body(uint64_t h[5], const uint64_t r[5], const uint8_t* m, uint64_t len) {
    uint64_t groups = len / 64;
    if (groups == 0) return 0;
    uint64_t r2[5], r3[5], r4[5];
    mul26(r, r, r2);
    mul26(r2, r, r3);
    mul26(r2, r2, r4);
    __m256i R[5], S[5], a[5], d[5];
    for (int i = 0; i < 5; i++) {
        R[i] = _mm256_set1_epi64x(int64_t(r4[i]));
        S[i] = _mm256_set1_epi64x(int64_t(r4[i] * 5));
    }
    load_blocks4(a, m);
    for (int i = 0; i < 5; i++) a[i] = _mm256_add_epi64(a[i], _mm256_set_epi64x(0, 0, 0, int64_t(h[i])));
    for (uint64_t g = 1; g < groups; g++) {
        __m256i b[5];
        load_blocks4(b, m + 64 * g);
        mul4(d, a, R, S);
        carry4(d);
        for (int i = 0; i < 5; i++) a[i] = _mm256_add_epi64(d[i], b[i]);
    }
    // Lanes hold blocks 0, 2, 1, 3 of the last group: r^4, r^2, r^3, r.
    for (int i = 0; i < 5; i++) {
        R[i] = _mm256_set_epi64x(int64_t(r[i]), int64_t(r3[i]), int64_t(r2[i]), int64_t(r4[i]));
        S[i] = _mm256_set_epi64x(int64_t(r[i] * 5), int64_t(r3[i] * 5), int64_t(r2[i] * 5), int64_t(r4[i] * 5));
    }
    mul4(d, a, R, S);
    uint64_t t[5];
    for (int i = 0; i < 5; i++) {
        alignas(32) uint64_t lane[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane), d[i]);
        t[i] = lane[0] + lane[1] + lane[2] + lane[3];  // below 2^62
    }
    t[1] += t[0] >> 26;
    t[2] += t[1] >> 26;
    t[3] += t[2] >> 26;
    t[4] += t[3] >> 26;
    uint64_t c = t[4] >> 26;
    t[0] = (t[0] & M26) + c * 5;
    h[0] = t[0] & M26;
    h[1] = (t[1] & M26) + (t[0] >> 26);
    h[2] = t[2] & M26;
    h[3] = t[3] & M26;
    h[4] = t[4] & M26;
    return 64 * groups;
}

__attribute__((target("avx2"))) uint64_t poly_blocks4(uint64_t h[5], const uint64_t r[5], const uint8_t* m,
                                                      uint64_t len) {
    return poly4_body(h, r, m, len);
}

// The same code with AVX-512VL's thirty-two vector registers, which hold r^4, 5·r^4 and the
// accumulators at once; with sixteen GCC spills a third of them at every group.
__attribute__((target("avx2,avx512f,avx512vl"))) uint64_t poly_blocks4_vl(uint64_t h[5], const uint64_t r[5],
                                                                           const uint8_t* m, uint64_t len) {
    return poly4_body(h, r, m, len);
}

}  // namespace accel
