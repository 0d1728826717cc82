/*
 * Runs SHA-256, AES-128 and the two halves of GCM (GHASH and counter mode) on x86 vector
 * instructions, with gates that tell a caller whether the processor has them. The gates must be
 * asked first, since the routines execute their instructions without checking. Callers own all
 * state: hash words, IV, shift register and GHASH accumulator are loaded on entry and written back
 * at the end, so a long message can be fed in several calls. Counter mode is the exception and
 * leaves its counter block as it was. AES routines take an expanded schedule of 176 bytes, and
 * GHASH needs its table of powers built beforehand.
 */
#include "crypto/accel.h"

#include <immintrin.h>

#include "crypto/cpu.h"

namespace accel {

// SSSE3 is demanded next to the feature itself because the SHA and GHASH code also reorders bytes
// with _mm_shuffle_epi8, which is an SSSE3 instruction.
bool gate_from(uint32_t first_word, uint32_t second_word, uint32_t bit) {
    if (!(first_word & bit)) return false;
    return (second_word & cpu::F_SSSE3) != 0;
}

bool accel_sha() {
    uint32_t w = cpu::features_once();
    return gate_from(w, w, cpu::F_SHA);
}

bool accel_aes() {
    uint32_t w = cpu::features_once();
    return gate_from(w, w, cpu::F_AES);
}

// accel_aes already covers SSSE3, so together these tests match the three features named in
// GCM_TARGET.
bool accel_clmul() { return accel_aes() && (cpu::features_once() & cpu::F_PCLMUL); }

// ---- SHA-256 -------------------------------------------------------------------------------

alignas(16) static const uint32_t SHA_K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// count is in 64-byte blocks; zero leaves s unchanged. Padding and the length field are up to the
// caller.
__attribute__((target("sha,ssse3"))) void sha256_ni_blocks(uint32_t s[8], const uint8_t* data, uint64_t count) {
    // Reverses the bytes within each 32-bit word, because SHA-256 reads its message big-endian:
    // bytes 61 62 63 80 become 0x61626380.
    const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions keep the state as (A, B, E, F) and (C, D, G, H), A in the top lane.
    __m128i abef = _mm_set_epi32(int(s[0]), int(s[1]), int(s[4]), int(s[5]));
    __m128i cdgh = _mm_set_epi32(int(s[2]), int(s[3]), int(s[6]), int(s[7]));
    while (count--) {
        __m128i abef_save = abef, cdgh_save = cdgh;
        __m128i w[4];
        for (int i = 0; i < 4; i++)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), bswap);
#pragma GCC unroll 16
        // Each pass does four rounds. w is a ring of the last sixteen schedule words, and w[g & 3]
        // holds words 4g to 4g + 3 when pass g begins.
        for (int g = 0; g < 16; g++) {
            __m128i m = _mm_add_epi32(w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(SHA_K + 4 * g)));
            // One instruction does two rounds, taking its two inputs from the low lanes of m.
            // After two rounds the old A, B, E, F are the new C, D, G, H, so the result goes into
            // cdgh and the two variables swap roles; the second call swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, m);
            // Brings the upper two word sums down to the lanes the next two rounds read.
            m = _mm_shuffle_epi32(m, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, m);
            // Pass 11 produces words 60 to 63, the last ones needed, so later passes only consume.
            if (g < 12) {
                // Computes W[t] for t = 4g + 16 onward. msg1 gives W[t-16] + σ0(W[t-15]), the
                // alignr picks W[t-7], and msg2 adds σ1(W[t-2]). For g = 0 the alignr yields words
                // 9 to 12 and the result, words 16 to 19, replaces words 0 to 3, which no later
                // step reads.
                __m128i t = _mm_sha256msg1_epu32(w[g & 3], w[(g + 1) & 3]);
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g + 3) & 3], w[(g + 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(t, w[(g + 3) & 3]);
            }
        }
        abef = _mm_add_epi32(abef, abef_save);
        cdgh = _mm_add_epi32(cdgh, cdgh_save);
        data += 64;
    }
    alignas(16) uint32_t a[4], c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), abef);
    _mm_store_si128(reinterpret_cast<__m128i*>(c), cdgh);
    // _mm_set_epi32 takes the top lane first, so A sits in element 3 of the stored array.
    s[0] = a[3];
    s[1] = a[2];
    s[4] = a[1];
    s[5] = a[0];
    s[2] = c[3];
    s[3] = c[2];
    s[6] = c[1];
    s[7] = c[0];
}

// ---- AES-128 -------------------------------------------------------------------------------

#define AES_TARGET __attribute__((target("aes,ssse3")))

AES_TARGET static inline void load_keys(const uint8_t* rk, __m128i k[11]) {
    for (int i = 0; i < 11; i++) k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 16 * i));
}

// The first key is only XORed in; the tenth round uses aesenclast, which omits MixColumns as AES
// requires.
AES_TARGET static inline __m128i enc(const __m128i k[11], __m128i b) {
    b = _mm_xor_si128(b, k[0]);
    for (int r = 1; r < 10; r++) b = _mm_aesenc_si128(b, k[r]);
    return _mm_aesenclast_si128(b, k[10]);
}

AES_TARGET void aes128_ni_encrypt_block(const uint8_t* rk, const uint8_t* in, uint8_t* out) {
    __m128i k[11];
    load_keys(rk, k);
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), enc(k, b));
}

// Builds the schedule aesdec expects: round keys in reverse order, the nine middle ones passed
// through InvMixColumns, the outer two plain. Output key 1 is thus the transformed k[9].
AES_TARGET void inv_schedule(const uint8_t* rk, uint8_t* out) {
    __m128i k[11];
    load_keys(rk, k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), k[10]);
    for (int i = 1; i < 10; i++) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_aesimc_si128(k[10 - i]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 160), k[0]);
}

// Only whole blocks are processed; a tail of len mod 16 bytes is ignored. Each block depends on
// the previous ciphertext, so blocks cannot run side by side.
AES_TARGET void aes128_ni_cbc_encrypt(const uint8_t* rk, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out) {
    __m128i k[11];
    load_keys(rk, k);
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
    for (uint64_t i = 0; i + 16 <= len; i += 16) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        c = enc(k, _mm_xor_si128(p, c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
    }
    // The last ciphertext block becomes the next call's IV; with len under 16 the IV stays the
    // same.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), c);
}

AES_TARGET void aes128_ni_cbc_decrypt(const uint8_t* rk, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out) {
    alignas(16) uint8_t dk_bytes[176];
    inv_schedule(rk, dk_bytes);
    __m128i dk[11];
    load_keys(dk_bytes, dk);
    __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
    for (uint64_t i = 0; i + 16 <= len; i += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));  // kept: out may be in
        __m128i b = _mm_xor_si128(c, dk[0]);
        for (int r = 1; r < 10; r++) b = _mm_aesdec_si128(b, dk[r]);
        b = _mm_aesdeclast_si128(b, dk[10]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(b, chain));
        // Chains on the ciphertext saved before the store, as an in-place call has just
        // overwritten it in the buffer.
        chain = c;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), chain);
}

// The shift that cfb8 does in a vector, done bytewise: reg[1..15] move to places 0..14 and byte
// takes place 15. reg itself is not modified.
Reg16 shift_reg(const uint8_t* reg, uint8_t byte) {
    Reg16 r;
    for (int i = 0; i < 15; i++) st8(r.b, i, ld8(reg, i + 1));
    st8(r.b, 15, byte);
    return r;
}

// Costs one full block encryption per byte. Both directions use the forward cipher, so decryption
// also takes the ordinary encryption schedule.
AES_TARGET static void cfb8(const uint8_t* rk, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out, bool decrypt) {
    __m128i k[11];
    load_keys(rk, k);
    __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reg));
    for (uint64_t i = 0; i < len; i++) {
        __m128i e = enc(k, r);
        uint8_t x = ld8(in, i);
        // Only the first byte of the encrypted register serves as key stream.
        uint8_t o = uint8_t(_mm_cvtsi128_si32(e)) ^ x;
        st8(out, i, o);
        // The feedback is the ciphertext byte in either direction: the input when decrypting, the
        // output when encrypting. x was read before the store, so out may equal in.
        uint8_t c = decrypt ? x : o;
        r = _mm_or_si128(_mm_srli_si128(r, 1), _mm_slli_si128(_mm_cvtsi32_si128(c), 15));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(reg), r);
}

void aes128_ni_cfb8_encrypt(const uint8_t* rk, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out) {
    cfb8(rk, reg, in, len, out, false);
}
void aes128_ni_cfb8_decrypt(const uint8_t* rk, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out) {
    cfb8(rk, reg, in, len, out, true);
}

// ---- GCM -----------------------------------------------------------------------------------

#define GCM_TARGET __attribute__((target("aes,pclmul,ssse3")))

GCM_TARGET static inline __m128i rev(__m128i x) {
    return _mm_shuffle_epi8(x, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The 256-bit carry-less product of a and b, added into (lo, hi).
GCM_TARGET static inline void clmul_acc(__m128i a, __m128i b, __m128i& lo, __m128i& mid, __m128i& hi) {
    // The selector picks the 64-bit halves: 0x00 low by low, 0x11 high by high, 0x10 and 0x01 the
    // cross products. Addition here is XOR, so several products can pile up before a single
    // reduce.
    lo = _mm_xor_si128(lo, _mm_clmulepi64_si128(a, b, 0x00));
    hi = _mm_xor_si128(hi, _mm_clmulepi64_si128(a, b, 0x11));
    mid = _mm_xor_si128(mid, _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x10), _mm_clmulepi64_si128(a, b, 0x01)));
}

// Reduces a 256-bit product of byte-reversed operands modulo the GCM polynomial: the product
// is shifted left one bit (the reflected representation) and folded twice.
GCM_TARGET static inline __m128i reduce(__m128i lo, __m128i mid, __m128i hi) {
    // The cross products have weight 2^64, so mid straddles the boundary: its low half joins the
    // top of lo, its high half the bottom of hi.
    lo = _mm_xor_si128(lo, _mm_slli_si128(mid, 8));
    hi = _mm_xor_si128(hi, _mm_srli_si128(mid, 8));
    // SSE has no bit shift across a whole register, so the top bit of each 32-bit lane is saved
    // and moved up one lane; t9 carries the top bit of lo into hi.
    __m128i t7 = _mm_srli_epi32(lo, 31);
    __m128i t8 = _mm_srli_epi32(hi, 31);
    lo = _mm_slli_epi32(lo, 1);
    hi = _mm_slli_epi32(hi, 1);
    __m128i t9 = _mm_srli_si128(t7, 12);
    t8 = _mm_slli_si128(t8, 4);
    t7 = _mm_slli_si128(t7, 4);
    lo = _mm_or_si128(lo, t7);
    hi = _mm_or_si128(hi, t8);
    hi = _mm_or_si128(hi, t9);
    // First fold. The left shifts 31, 30 and 25 are 32 - 1, 32 - 2 and 32 - 7: the bits that right
    // shifts by 1, 2 and 7 push across a lane edge. The lowest lane is folded into lo now, the
    // other three wait in t8.
    t7 = _mm_slli_epi32(lo, 31);
    t8 = _mm_slli_epi32(lo, 30);
    t9 = _mm_slli_epi32(lo, 25);
    t7 = _mm_xor_si128(_mm_xor_si128(t7, t8), t9);
    t8 = _mm_srli_si128(t7, 4);
    t7 = _mm_slli_si128(t7, 12);
    lo = _mm_xor_si128(lo, t7);
    // Second fold, for the x, x^2 and x^7 terms of the polynomial; t8 supplies the bits that
    // crossed lanes.
    __m128i t2 = _mm_srli_epi32(lo, 1);
    __m128i t4 = _mm_srli_epi32(lo, 2);
    __m128i t5 = _mm_srli_epi32(lo, 7);
    t2 = _mm_xor_si128(_mm_xor_si128(t2, t4), _mm_xor_si128(t5, t8));
    lo = _mm_xor_si128(lo, t2);
    return _mm_xor_si128(hi, lo);
}

GCM_TARGET static inline __m128i gfmul(__m128i a, __m128i b) {
    __m128i lo = _mm_setzero_si128(), mid = lo, hi = lo;
    clmul_acc(a, b, lo, mid, hi);
    return reduce(lo, mid, hi);
}

// Entry i holds H^(i+1) in the byte-reversed form that ghash_clmul loads directly. The product
// computed in the last pass is not stored.
GCM_TARGET void ghash_clmul_powers(const uint8_t h[16], uint8_t hpow[128]) {
    __m128i h1 = rev(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)));
    __m128i p = h1;
    for (int i = 0; i < 8; i++) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hpow + 16 * i), p);
        p = gfmul(p, h1);
    }
}

// A tail shorter than 16 bytes is not absorbed, so zero padding is the caller's task.
GCM_TARGET void ghash_clmul(const uint8_t hpow[128], uint8_t y[16], const uint8_t* data, uint64_t len) {
    __m128i hp[8];
    for (int i = 0; i < 8; i++) hp[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hpow + 16 * i));
    __m128i acc = rev(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
    uint64_t i = 0;
    // Eight blocks per reduction: Y' = (Y + X1)·H^8 + X2·H^7 + ... + X8·H.
    for (; i + 128 <= len; i += 128) {
        __m128i lo = _mm_setzero_si128(), mid = lo, hi = lo;
        for (int j = 0; j < 8; j++) {
            __m128i x = rev(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * j)));
            // The running value enters only with the first block, which gets H^8 from hp[7]; the
            // eighth block gets H from hp[0].
            if (j == 0) x = _mm_xor_si128(x, acc);
            clmul_acc(x, hp[7 - j], lo, mid, hi);
        }
        acc = reduce(lo, mid, hi);
    }
    // At most seven blocks are left here, each multiplied by H and reduced on its own.
    for (; i + 16 <= len; i += 16) {
        __m128i x = rev(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        acc = gfmul(_mm_xor_si128(acc, x), hp[0]);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y), rev(acc));
}

// The final counter is not handed back, so a caller continuing a stream must advance ctr itself.
GCM_TARGET void aes128_ni_ctr(const uint8_t* rk, const uint8_t ctr[16], const uint8_t* in, uint64_t len, uint8_t* out) {
    __m128i k[11];
    for (int i = 0; i < 11; i++) k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 16 * i));
    // The counter block held byte-reversed, so that its last four bytes form lane 0 as a number.
    __m128i c = rev(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ctr)));
    // Adds to lane 0 alone, so the counter wraps from 0xFFFFFFFF to 0 without a carry into the
    // other 96 bits, as GCM's 32-bit increment demands.
    const __m128i one = _mm_set_epi32(0, 0, 0, 1);
    uint64_t i = 0;
    for (; i + 128 <= len; i += 128) {
        __m128i b[8];
        for (int j = 0; j < 8; j++) {
            b[j] = _mm_xor_si128(rev(c), k[0]);
            c = _mm_add_epi32(c, one);
        }
        // Rounds form the outer loop so that eight independent blocks overlap in the processor's
        // AES pipeline.
        for (int r = 1; r < 10; r++)
            for (int j = 0; j < 8; j++) b[j] = _mm_aesenc_si128(b[j], k[r]);
        for (int j = 0; j < 8; j++) {
            b[j] = _mm_aesenclast_si128(b[j], k[10]);
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16 * j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16 * j), _mm_xor_si128(x, b[j]));
        }
    }
    // Handles what the wide loop left. For len = 150 that loop covers 128 bytes, then one pass
    // does 16 and the last does 6.
    for (; i < len; i += 16) {
        __m128i ks = enc(k, rev(c));
        c = _mm_add_epi32(c, one);
        if (len - i >= 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(x, ks));
        } else {
            // The key stream goes through a buffer so that nothing beyond len is read from in or
            // written to out.
            alignas(16) uint8_t s[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(s), ks);
            for (uint64_t j = 0; i + j < len; j++) out[i + j] = in[i + j] ^ s[j];
        }
    }
}

}  // namespace accel
