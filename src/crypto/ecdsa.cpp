/*
 * Verifies ECDSA signatures and computes ECDH public keys and shared secrets on P-256 and P-384.
 * The fast path turns big-endian bytes into fixed arrays of 32-bit limbs, moves them to Montgomery
 * form with a context from fx_init, works on Jacobian points and returns to affine form with one
 * inversion at the end. Field policies let the same point formulas compile for each modulus size.
 * Verification uses public scalars and may branch on their digits; ECDH runs a ladder with masked
 * swaps instead. A second verifier on BigNum follows the same equations by plainer steps.
 */
#include "crypto/ecdsa.h"

#include <x86intrin.h>

namespace ecdsa {

// ---- curve constants (FIPS 186-4 D.1.2.3 and D.1.2.4) ----

static void set_hex(BigNum& r, const char* h, uint64_t limbs) {
    // The digits are ORed in below, so the limbs must start at zero.
    big::big_zero(r);
    uint64_t len = __builtin_strlen(h);
    for (uint64_t i = 0; i < len; i++) {
        // Walks from the last digit, the least significant, with eight digits to a limb: i = 9
        // lands in limb 1, shifted by 4. Only 0-9 and lowercase a-f decode properly.
        char ch = h[len - 1 - i];
        uint32_t v = ch <= '9' ? uint32_t(ch - '0') : uint32_t(ch - 'a' + 10);
        r.limb[i / 8] |= v << (4 * (i % 8));
    }
    // The length is the curve's limb count, not the count of significant limbs, so leading zero
    // digits still count.
    r.len = limbs;
}

static const char* P256_P = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";
static const char* P256_N = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";
// The order minus 2, the exponent that inverts modulo the prime order by Fermat: s^(n-2) = s^-1.
// The last digits show it, 2551 against 254f.
static const char* P256_NM2 = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc63254f";
static const char* P256_B = "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b";
static const char* P256_GX = "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
static const char* P256_GY = "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
static const char* P384_P =
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000ffffffff";
static const char* P384_N =
    "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196accc52973";
static const char* P384_NM2 =
    "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf581a0db248b0a77aecec196accc52971";
static const char* P384_B =
    "b3312fa7e23ee7e4988e056be3f82d19181d9c6efe8141120314088f5013875ac656398d8a2ed19d2a85c8edd3ec2aef";
static const char* P384_GX =
    "aa87ca22be8b05378eb1c71ef320ad746e1d3b628ba79b9859f741e082542a385502f25dbf55296c3a545e3872760ab7";
static const char* P384_GY =
    "3617de4a96262c6f5d9e98bf9292dc29f8f41dbd289a147ce9da3113b5f0b8c00a60b1ce1d7e819d7a431d7c90ea0e5f";

void p256_p(BigNum& r) { set_hex(r, P256_P, 8); }
void p256_n(BigNum& r) { set_hex(r, P256_N, 8); }
void p256_nm2(BigNum& r) { set_hex(r, P256_NM2, 8); }
void p256_b(BigNum& r) { set_hex(r, P256_B, 8); }
void p256_gx(BigNum& r) { set_hex(r, P256_GX, 8); }
void p256_gy(BigNum& r) { set_hex(r, P256_GY, 8); }
void p384_p(BigNum& r) { set_hex(r, P384_P, 12); }
void p384_n(BigNum& r) { set_hex(r, P384_N, 12); }
void p384_nm2(BigNum& r) { set_hex(r, P384_NM2, 12); }
void p384_b(BigNum& r) { set_hex(r, P384_B, 12); }
void p384_gx(BigNum& r) { set_hex(r, P384_GX, 12); }
void p384_gy(BigNum& r) { set_hex(r, P384_GY, 12); }

// Leaves a curve with all numbers zero and bytes = 0, a width that ecdh_contexts refuses. The two
// fillers below start from it and set bytes last.
EcCurve& curve_new(EcCurve& c) {
    big::big_zero(c.p);
    big::big_zero(c.n);
    big::big_zero(c.nm2);
    big::big_zero(c.b);
    big::big_zero(c.gx);
    big::big_zero(c.gy);
    c.bytes = 0;
    return c;
}

void curve_p256(EcCurve& c) {
    curve_new(c);
    p256_p(c.p);
    p256_n(c.n);
    p256_nm2(c.nm2);
    p256_b(c.b);
    p256_gx(c.gx);
    p256_gy(c.gy);
    c.bytes = 32;
}

void curve_p384(EcCurve& c) {
    curve_new(c);
    p384_p(c.p);
    p384_n(c.n);
    p384_nm2(c.nm2);
    p384_b(c.b);
    p384_gx(c.gx);
    p384_gy(c.gy);
    c.bytes = 48;
}

EcCurve& curve_new_p256(EcCurve& out) {
    EcCurve t;
    curve_p256(t);
    out = t;
    return out;
}

// ---- fixed-limb field ----

FxCtx& fx_new(FxCtx& ctx) {
    ctx = FxCtx{};
    return ctx;
}

uint64_t fx_inv32(uint32_t x) { return big::inv32(x); }

int32_t fx_cmp(const Fx& a, const Fx& b, uint64_t n) {
    // The top limb that differs decides, so the scan runs downwards and stops early. Its running
    // time depends on the values.
    for (uint64_t i = n; i-- > 0;)
        if (a.l[i] != b.l[i]) return a.l[i] < b.l[i] ? -1 : 1;
    return 0;
}

// Adds b into a and returns the carry out of limb n - 1 without reducing. Both limbs are read
// before the write, so a and b may be the same object, which fx_init uses to double.
uint64_t fx_add_raw(Fx& a, const Fx& b, uint64_t n) {
    uint64_t c = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t s = uint64_t(a.l[i]) + b.l[i] + c;
        a.l[i] = uint32_t(s);
        c = s >> 32;
    }
    return c;
}

uint64_t fx_sub_raw(Fx& a, const Fx& b, uint64_t n) {
    uint64_t br = 0;
    for (uint64_t i = 0; i < n; i++) {
        // The true difference lies between -2^32 and 2^32 - 1, so after wrapping to 64 bits the
        // top bit is set exactly when it is negative. 0 - 1 gives all ones: limb 0xffffffff and
        // borrow 1.
        uint64_t d = uint64_t(a.l[i]) - b.l[i] - br;
        a.l[i] = uint32_t(d);
        br = d >> 63;
    }
    return br;
}

bool fx_is_zero(const Fx& a, uint64_t n) {
    uint32_t acc = 0;
    for (uint64_t i = 0; i < n; i++) acc |= a.l[i];
    return acc == 0;
}

void fx_set_small(Fx& a, uint64_t n, uint32_t v) {
    for (uint64_t i = 0; i < n; i++) a.l[i] = 0;
    a.l[0] = v;
}

void fx_copy(Fx& dst, const Fx& src, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) dst.l[i] = src.l[i];
}

// len must not exceed 4n, or the index would pass the cleared limbs; callers check the curve's
// byte width first. Five bytes 01 02 03 04 05 give l[0] = 0x02030405 and l[1] = 0x01.
void fx_from_be(Fx& r, const uint8_t* bytes, uint64_t len, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) r.l[i] = 0;
    for (uint64_t i = 0; i < len; i++) r.l[i / 4] |= uint32_t(bytes[len - 1 - i]) << (8 * (i % 4));
}

// Limbs beyond a.len become zero, so a shorter number can be compared over n limbs; limbs of a
// from n upwards are dropped.
void big_limbs_to(Fx& r, const BigNum& a, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) r.l[i] = i < a.len ? a.limb[i] : 0;
}


// Field products on 64-bit words for the two curve sizes.
using u128 = unsigned __int128;

// A 192-bit column sum. One product can nearly fill 128 bits, so a column of several needs the
// third word for its carries.
struct Acc {
    u128 lo;       // the low two words
    uint64_t hi;  // the third word
};

__attribute__((always_inline)) static inline void acc_add(Acc& c, uint64_t x, uint64_t y) {
    u128 p = u128(x) * y;
    c.lo += p;
    // An unsigned sum that wrapped is smaller than either addend, so this comparison is the carry
    // into the third word.
    c.hi += c.lo < p;
}

__attribute__((always_inline)) static inline uint64_t acc_shift(Acc& c) {
    uint64_t w = uint64_t(c.lo);
    // Moves the accumulator down one word, which is the step to the next column: the old middle
    // word becomes the low one and the old third word the middle.
    c.lo = (c.lo >> 64) | (u128(c.hi) << 64);
    c.hi = 0;
    return w;
}

static constexpr uint64_t P256_WORDS[4] = {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0, 0xFFFFFFFF00000001ull};

// The P-256 prime's own Montgomery reduction. Its low word is 2^64 - 1, so -p^-1 = 1 mod 2^64 and
// each quotient digit q is the low word itself; q·p then adds q·2^32 at word 1 (the low two words'
// products fold into it), nothing at word 2 and one product q·p3 at word 3. t is a double-width
// value below p·2^256; r = t·2^-256 mod p.
__attribute__((always_inline)) static inline void p256_redc(uint64_t* r, const uint64_t* t) {
    uint64_t t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3];
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++) {
        // The digit is taken before the window slides. Adding q·p clears word 0, so t0 needs no
        // store and words 1 to 4 become the next round's words 0 to 3.
        uint64_t q = t0;
        unsigned long long s;
        unsigned char c = _addcarry_u64(0, t1, q << 32, &s);
        t1 = s;
        c = _addcarry_u64(c, t2, q >> 32, &s);
        t2 = s;
        u128 m = u128(q) * P256_WORDS[3];
        c = _addcarry_u64(c, t3, uint64_t(m), &s);
        t3 = s;
        uint64_t t4 = uint64_t(m >> 64) + c;  // the top word of the shifted window: never carries
        t0 = t1;
        t1 = t2;
        t2 = t3;
        t3 = t4;
    }
    // (low half + q·p) / 2^256 is at most p; with the high half the sum is below 2p
    unsigned long long s0, s1, s2, s3, d0, d1, d2, d3, d4;
    // The four rounds touched only the low half of t; its high half joins here, and the carry c is
    // a fifth word of the sum.
    unsigned char c = _addcarry_u64(0, t0, t[4], &s0);
    c = _addcarry_u64(c, t1, t[5], &s1);
    c = _addcarry_u64(c, t2, t[6], &s2);
    c = _addcarry_u64(c, t3, t[7], &s3);
    unsigned char br = _subborrow_u64(0, s0, P256_WORDS[0], &d0);
    br = _subborrow_u64(br, s1, P256_WORDS[1], &d1);
    br = _subborrow_u64(br, s2, P256_WORDS[2], &d2);
    br = _subborrow_u64(br, s3, P256_WORDS[3], &d3);
    // Takes the borrow from the fifth word. If the sum carried, c = 1 absorbs the borrow and the
    // difference is used; if not, a borrow here means that the sum was already below p.
    br = _subborrow_u64(br, c, 0, &d4);
    uint64_t keep = 0 - uint64_t(br);  // the subtraction borrowed: the sum was below p
    r[0] = (s0 & keep) | (d0 & ~keep);
    r[1] = (s1 & keep) | (d1 & ~keep);
    r[2] = (s2 & keep) | (d2 & ~keep);
    r[3] = (s3 & keep) | (d3 & ~keep);
}

// t = a·b, 8 words.
__attribute__((always_inline)) static inline void mul4_wide(uint64_t* t, const uint64_t* a, const uint64_t* b) {
    u128 x = u128(a[0]) * b[0];
    t[0] = uint64_t(x);
    x = u128(a[0]) * b[1] + (x >> 64);
    t[1] = uint64_t(x);
    x = u128(a[0]) * b[2] + (x >> 64);
    t[2] = uint64_t(x);
    x = u128(a[0]) * b[3] + (x >> 64);
    t[3] = uint64_t(x);
    t[4] = uint64_t(x >> 64);
#pragma GCC unroll 3
    for (int i = 1; i < 4; i++) {
        // Each step adds at most two words to a product. (2^64 - 1)^2 + 2(2^64 - 1) = 2^128 - 1,
        // so x cannot overflow.
        x = u128(a[i]) * b[0] + t[i];
        t[i] = uint64_t(x);
        x = u128(a[i]) * b[1] + t[i + 1] + (x >> 64);
        t[i + 1] = uint64_t(x);
        x = u128(a[i]) * b[2] + t[i + 2] + (x >> 64);
        t[i + 2] = uint64_t(x);
        x = u128(a[i]) * b[3] + t[i + 3] + (x >> 64);
        t[i + 3] = uint64_t(x);
        t[i + 4] = uint64_t(x >> 64);
    }
}

// t = a², 8 words.
__attribute__((always_inline)) static inline void sqr4_wide(uint64_t* t, const uint64_t* a) {
    // the six cross products once ...
    u128 x = u128(a[0]) * a[1];
    t[1] = uint64_t(x);
    x = u128(a[0]) * a[2] + (x >> 64);
    t[2] = uint64_t(x);
    x = u128(a[0]) * a[3] + (x >> 64);
    t[3] = uint64_t(x);
    t[4] = uint64_t(x >> 64);
    // The row of a[1] starts at word 3, where a[0]·a[3] left its low half. Words 1 to 6 hold all
    // six cross products when these rows end.
    x = u128(a[1]) * a[2] + t[3];
    t[3] = uint64_t(x);
    x = u128(a[1]) * a[3] + t[4] + (x >> 64);
    t[4] = uint64_t(x);
    t[5] = uint64_t(x >> 64);
    x = u128(a[2]) * a[3] + t[5];
    t[5] = uint64_t(x);
    t[6] = uint64_t(x >> 64);
    // ... doubled, and the four squares on top
    t[7] = t[6] >> 63;
    // The shifts run from the top word down because each needs the top bit of the word below
    // before that word is itself doubled. In the other order the bits passed up would be wrong.
    t[6] = t[6] << 1 | t[5] >> 63;
    t[5] = t[5] << 1 | t[4] >> 63;
    t[4] = t[4] << 1 | t[3] >> 63;
    t[3] = t[3] << 1 | t[2] >> 63;
    t[2] = t[2] << 1 | t[1] >> 63;
    t[1] = t[1] << 1;
    u128 q0 = u128(a[0]) * a[0], q1 = u128(a[1]) * a[1], q2 = u128(a[2]) * a[2], q3 = u128(a[3]) * a[3];
    unsigned long long v;
    t[0] = uint64_t(q0);
    // The squares sit at words 0, 2, 4 and 6, two words each, so they cover the number without
    // overlap and one carry chain adds them all.
    unsigned char c = _addcarry_u64(0, t[1], uint64_t(q0 >> 64), &v);
    t[1] = v;
    c = _addcarry_u64(c, t[2], uint64_t(q1), &v);
    t[2] = v;
    c = _addcarry_u64(c, t[3], uint64_t(q1 >> 64), &v);
    t[3] = v;
    c = _addcarry_u64(c, t[4], uint64_t(q2), &v);
    t[4] = v;
    c = _addcarry_u64(c, t[5], uint64_t(q2 >> 64), &v);
    t[5] = v;
    c = _addcarry_u64(c, t[6], uint64_t(q3), &v);
    t[6] = v;
    (void)_addcarry_u64(c, t[7], uint64_t(q3 >> 64), &v);  // a square below 2^512 carries no further
    t[7] = v;
}

// The product goes to a separate t, so r may be a or b. With both factors below p, t is below
// p·2^256, the bound the reduction needs.
__attribute__((always_inline)) static inline void p256_mul(uint64_t* r, const uint64_t* a, const uint64_t* b) {
    uint64_t t[8];
    mul4_wide(t, a, b);
    p256_redc(r, t);
}

__attribute__((always_inline)) static inline void p256_sqr(uint64_t* r, const uint64_t* a) {
    uint64_t t[8];
    sqr4_wide(t, a);
    p256_redc(r, t);
}

// Montgomery reduction of the 8-word t < m·2^256 for any odd 4-word m (n0 = -m^-1 mod 2^64):
// r = t·2^-256 mod m.
__attribute__((always_inline)) static inline void redc4(uint64_t* r, uint64_t* t, const uint64_t* m, uint64_t n0) {
    uint64_t top = 0;  // the carry above t[7]
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++) {
        // q is chosen so that t[i] + q·m[0] is zero modulo 2^64. That low word is not stored; only
        // its carry goes on.
        uint64_t q = t[i] * n0;
        u128 x = u128(q) * m[0] + t[i];
        x = u128(q) * m[1] + t[i + 1] + (x >> 64);
        t[i + 1] = uint64_t(x);
        x = u128(q) * m[2] + t[i + 2] + (x >> 64);
        t[i + 2] = uint64_t(x);
        x = u128(q) * m[3] + t[i + 3] + (x >> 64);
        t[i + 3] = uint64_t(x);
        // The carry of the previous round belongs at this word, so it is added here and a new one
        // is kept. After four rounds the result is t[4..7] with top above it. t is used up in the
        // process.
        x = u128(t[i + 4]) + top + (x >> 64);
        t[i + 4] = uint64_t(x);
        top = uint64_t(x >> 64);
    }
    // below 2m: one subtraction at most
    unsigned long long d[4], b4;
    unsigned char br = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; j++) br = _subborrow_u64(br, t[4 + j], m[j], &d[j]);
    // top counts as a fifth word. A borrow that survives it means the value was below m, and the
    // mask then keeps t's high half instead of the difference.
    br = _subborrow_u64(br, top, 0, &b4);
    uint64_t keep = 0 - uint64_t(br);
#pragma GCC unroll 4
    for (int j = 0; j < 4; j++) r[j] = (t[4 + j] & keep) | (d[j] & ~keep);
}

// The words are compared as they lie in memory, two 32-bit limbs to a word, which matches because
// x86 is little-endian. The length test comes first, since an order or another prime can have
// eight limbs too.
static inline bool is_p256_prime(const Fx& m, uint64_t n) {
    if (n != 8) return false;
    uint64_t M[4];
    __builtin_memcpy(M, m.l, 32);
    return M[0] == P256_WORDS[0] && M[1] == P256_WORDS[1] && M[2] == P256_WORDS[2] && M[3] == P256_WORDS[3];
}

// Montgomery product by product scanning for the two curve sizes on 64-bit words (R = 2^(32n)
// either way): a column at a time into a three-word accumulator, the quotient digits found on the
// way. SQ: a square, each cross product taken once and doubled.
template <int W, bool SQ>
__attribute__((always_inline)) static inline void mont_ps(uint64_t* R, const uint64_t* A, const uint64_t* B,
                                                          const uint64_t* M, uint64_t n0) {
    // One quotient digit for each low column. The upper columns need them again, so they are kept.
    uint64_t Q[W];
    Acc c{0, 0};
#pragma GCC unroll 16
    for (int i = 0; i < W; i++) {
        {
            const int k = i;
            // The pairs j, k - j must both stay inside 0 .. W - 1. For W = 6, column 3 takes j = 0
            // .. 3 and column 7 takes j = 2 .. 5.
            const int lo = k - W + 1 > 0 ? k - W + 1 : 0, hi = k < W - 1 ? k : W - 1;
            if (!SQ) {
#pragma GCC unroll 16
                for (int j = lo; j <= hi; j++) acc_add(c, A[j], B[k - j]);
            } else {
                // The cross products are gathered apart from c, because doubling c itself would
                // also double the carry from earlier columns and the quotient products.
                Acc d{0, 0};
#pragma GCC unroll 16
                for (int j = lo; j <= hi; j++)
                    if (j < k - j) acc_add(d, A[j], A[k - j]);
                // doubled cross products, then the square term of an even column
                c.hi += d.hi * 2 + uint64_t(d.lo >> 127);
                u128 twice = d.lo << 1;
                c.lo += twice;
                c.hi += c.lo < twice;
                if ((k & 1) == 0) acc_add(c, A[k / 2], A[k / 2]);
            }
        }
#pragma GCC unroll 16
        // Adds the part of the earlier digits' multiples of M that falls into this column. Q[i]
        // must come after it, as it has to cancel the complete low word.
        for (int j = 0; j < i; j++)
            acc_add(c, Q[j], M[i - j]);
        Q[i] = uint64_t(c.lo) * n0;
        acc_add(c, Q[i], M[0]);
        (void)acc_shift(c);  // the low word is zero now
    }
#pragma GCC unroll 16
    // The upper columns find no new digits; each one yields a word of the result. The last, column
    // 2W - 1, has no products and only passes on the carry.
    for (int i = W; i < 2 * W; i++) {
        {
            const int k = i;
            const int lo = k - W + 1 > 0 ? k - W + 1 : 0, hi = k < W - 1 ? k : W - 1;
            if (!SQ) {
#pragma GCC unroll 16
                for (int j = lo; j <= hi; j++) acc_add(c, A[j], B[k - j]);
            } else {
                Acc d{0, 0};
#pragma GCC unroll 16
                for (int j = lo; j <= hi; j++)
                    if (j < k - j) acc_add(d, A[j], A[k - j]);
                // doubled cross products, then the square term of an even column
                c.hi += d.hi * 2 + uint64_t(d.lo >> 127);
                u128 twice = d.lo << 1;
                c.lo += twice;
                c.hi += c.lo < twice;
                if ((k & 1) == 0) acc_add(c, A[k / 2], A[k / 2]);
            }
        }
#pragma GCC unroll 16
        for (int j = i - W + 1; j < W; j++)
            acc_add(c, Q[j], M[i - j]);
        R[i - W] = acc_shift(c);
    }
    // What remains in c is the word above R. If it is not zero the value is above M without any
    // comparison.
    bool ge = uint64_t(c.lo) != 0;
    if (!ge) {
        // Stays true if all words are equal, so a result of exactly M is reduced to 0. The value
        // is below 2M for factors below M, so one subtraction is enough.
        ge = true;
        for (int j = W - 1; j >= 0; j--)
            if (R[j] != M[j]) {
                ge = R[j] > M[j];
                break;
            }
    }
    if (ge) {
        unsigned char br = 0;
#pragma GCC unroll 16
        for (int j = 0; j < W; j++) {
            unsigned long long x;
            br = _subborrow_u64(br, R[j], M[j], &x);
            R[j] = x;
        }
    }
}

template <int W>
static inline void fx_mul_w(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b) {
    uint64_t A[W], B[W], M[W], R[W];
    __builtin_memcpy(A, a.l, 8 * W);
    __builtin_memcpy(B, b.l, 8 * W);
    __builtin_memcpy(M, ctx.m.l, 8 * W);
    // Squaring is recognised by address, not by value: passing the same object twice takes the
    // cheaper path, two equal copies give the same result by the general one.
    bool sq = &a == &b;
    if (W == 4 && M[0] == P256_WORDS[0] && M[1] == P256_WORDS[1] && M[2] == 0 && M[3] == P256_WORDS[3]) {
        sq ? p256_sqr(R, A) : p256_mul(R, A, B);
    } else {
        // ctx.n0inv is -m^-1 modulo 2^32, so its negation is the inverse to 32 bits. One Newton
        // step doubles the correct bits: if M[0]·inv = 1 + e·2^32, the new product is 1 -
        // e^2·2^64, which is 1 modulo 2^64. Negating again gives the n0 of the 64-bit reductions.
        uint64_t inv = uint64_t(uint32_t(0u - uint32_t(ctx.n0inv)));
        inv = inv * (2 - M[0] * inv);
        uint64_t n0 = 0 - inv;
        if (W == 4) {
            uint64_t t[8];
            sq ? sqr4_wide(t, A) : mul4_wide(t, A, B);
            redc4(R, t, M, n0);
        } else {
            sq ? mont_ps<W, true>(R, A, B, M, n0) : mont_ps<W, false>(R, A, B, M, n0);
        }
    }
    // Written only after the operands were copied, so r may be the same object as a or b.
    __builtin_memcpy(r.l, R, 8 * W);
}

// All three routes use R = 2^(32n), so values in Montgomery form pass freely between them and the
// field policies. Factors must be below the modulus.
void fx_mul(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b) {
    if (ctx.n == 8)
        fx_mul_w<4>(ctx, r, a, b);
    else if (ctx.n == 12)
        fx_mul_w<6>(ctx, r, a, b);
    else
        big::mont_core(r.l, a.l, b.l, ctx.m.l, ctx.n, uint32_t(ctx.n0inv));
}

// Sums and differences of the two curve sizes on 64-bit words.
// The modulus M in words (a constant one folds into the instructions).
template <int W>
__attribute__((always_inline)) static inline void add_words(Fx& r, const Fx& a, const Fx& b, const uint64_t* M) {
    uint64_t A[W], B[W], S[W], D[W];
    __builtin_memcpy(A, a.l, 8 * W);
    __builtin_memcpy(B, b.l, 8 * W);
    unsigned char c = 0, br = 0;
#pragma GCC unroll 16
    for (int j = 0; j < W; j++) {
        unsigned long long x;
        c = _addcarry_u64(c, A[j], B[j], &x);
        S[j] = x;
    }
#pragma GCC unroll 16
    // The trial subtraction always runs. When the sum carried, its borrow cancels that carry and D
    // is still the right value; when it did not, no borrow means that the sum was at least M. With
    // a and b below M, once is enough.
    for (int j = 0; j < W; j++) {
        unsigned long long x;
        br = _subborrow_u64(br, S[j], M[j], &x);
        D[j] = x;
    }
    // subtract m when the sum carried or is at least m
    uint64_t mask = 0 - uint64_t(c | (1 - br));
#pragma GCC unroll 16
    // Selects by mask without a branch: all ones turns S into D, zero leaves S as it is.
    for (int j = 0; j < W; j++) S[j] ^= mask & (S[j] ^ D[j]);
    __builtin_memcpy(r.l, S, 8 * W);
}

template <int W>
__attribute__((always_inline)) static inline void sub_words(Fx& r, const Fx& a, const Fx& b, const uint64_t* M) {
    uint64_t A[W], B[W], D[W];
    __builtin_memcpy(A, a.l, 8 * W);
    __builtin_memcpy(B, b.l, 8 * W);
    unsigned char br = 0, c = 0;
#pragma GCC unroll 16
    for (int j = 0; j < W; j++) {
        unsigned long long x;
        br = _subborrow_u64(br, A[j], B[j], &x);
        D[j] = x;
    }
    // add m back when the difference borrowed
    uint64_t mask = 0 - uint64_t(br);
#pragma GCC unroll 16
    // After a borrow D holds a - b + 2^(64W). Adding M wraps past that power, so the last carry is
    // meant to vanish and a - b + M remains.
    for (int j = 0; j < W; j++) {
        unsigned long long x;
        c = _addcarry_u64(c, D[j], M[j] & mask, &x);
        D[j] = x;
    }
    __builtin_memcpy(r.l, D, 8 * W);
}

template <int W>
__attribute__((always_inline)) static inline void fx_add_w(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b) {
    uint64_t M[W];
    __builtin_memcpy(M, ctx.m.l, 8 * W);
    add_words<W>(r, a, b, M);
}

template <int W>
__attribute__((always_inline)) static inline void fx_sub_w(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b) {
    uint64_t M[W];
    __builtin_memcpy(M, ctx.m.l, 8 * W);
    sub_words<W>(r, a, b, M);
}

void fx_add(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b) {
    if (ctx.n == 8) return fx_add_w<4>(ctx, r, a, b);
    if (ctx.n == 12) return fx_add_w<6>(ctx, r, a, b);
    // Working on a copy lets r be a or b. Below, a carry out of the addition and the borrow of the
    // subtraction cancel, as in the word version.
    Fx t = a;
    uint64_t c = fx_add_raw(t, b, ctx.n);
    if (c || fx_cmp(t, ctx.m, ctx.n) >= 0) fx_sub_raw(t, ctx.m, ctx.n);
    fx_copy(r, t, ctx.n);
}

void fx_sub(const FxCtx& ctx, Fx& r, const Fx& a, const Fx& b) {
    if (ctx.n == 8) return fx_sub_w<4>(ctx, r, a, b);
    if (ctx.n == 12) return fx_sub_w<6>(ctx, r, a, b);
    Fx t = a;
    if (fx_sub_raw(t, b, ctx.n)) fx_add_raw(t, ctx.m, ctx.n);
    fx_copy(r, t, ctx.n);
}

bool fx_init(FxCtx& ctx, const BigNum& m) {
    // Montgomery reduction needs an odd modulus, since an even one has no inverse modulo 2^32. The
    // length test comes first and also keeps m inside the fixed arrays.
    if (m.len == 0 || m.len > FX_LIMBS || !(m.limb[0] & 1)) return false;
    uint64_t n = m.len;
    ctx = FxCtx{};
    big_limbs_to(ctx.m, m, n);
    ctx.n = n;
    ctx.n0inv = fx_inv32(m.limb[0]);
    Fx t{};
    t.l[0] = 1;
    // the curve sizes double on 64-bit words; a top limb of zero could make m = 1 and T = 1 not below m
    bool words = (n == 8 || n == 12) && ctx.m.l[n - 1] != 0;
    // Doubles 1 modulo m: after 32n steps t is R mod m, after 64n steps R^2 mod m. This needs no
    // division. For P-256, with n = 8, that is 512 doublings.
    for (uint64_t k = 0; k < 64 * n; k++) {
        if (words) {
            n == 8 ? fx_add_w<4>(ctx, t, t, t) : fx_add_w<6>(ctx, t, t, t);
        } else {
            uint64_t c = fx_add_raw(t, t, n);
            if (c || fx_cmp(t, ctx.m, n) >= 0) fx_sub_raw(t, ctx.m, n);
        }
        // R mod m is the number 1 in Montgomery form; fx_pow_t starts from it and affine points
        // take it as z.
        if (k + 1 == 32 * n) ctx.one = t;
    }
    ctx.rr = t;
    return true;
}

FxPoint& xpt_new(FxPoint& p) {
    p = FxPoint{};
    return p;
}

// Points are Jacobian, (X, Y, Z) standing for x = X/Z^2, y = Y/Z^3. Z = 0 alone marks the
// identity; the ones in x and y are filler that xpt_is_inf does not look at.
void xpt_set_inf(FxPoint& p, uint64_t n) {
    fx_set_small(p.x, n, 1);
    fx_set_small(p.y, n, 1);
    fx_set_small(p.z, n, 0);
}

bool xpt_is_inf(const FxPoint& p, uint64_t n) { return fx_is_zero(p.z, n); }

void xpt_copy(FxPoint& dst, const FxPoint& src, uint64_t n) {
    fx_copy(dst.x, src.x, n);
    fx_copy(dst.y, src.y, n);
    fx_copy(dst.z, src.z, n);
}

// The field operations as a policy, so that the point formulas and the exponentiation compile
// once per curve size with every field operation inlined, and once for any other size.
template <int W>
struct FieldW {
    // A reference, so the context must outlive the policy. with_field keeps to this by using the
    // policy only during its own call.
    const FxCtx& c;
    uint64_t n;
    void mul(Fx& r, const Fx& a, const Fx& b) const { fx_mul_w<W>(c, r, a, b); }
    void add(Fx& r, const Fx& a, const Fx& b) const { fx_add_w<W>(c, r, a, b); }
    void sub(Fx& r, const Fx& a, const Fx& b) const { fx_sub_w<W>(c, r, a, b); }
};

// P-256's prime: its own product and square, without the per-call test of the modulus.
struct FieldP256 {
    const FxCtx& c;
    uint64_t n;
    __attribute__((always_inline)) void mul(Fx& r, const Fx& a, const Fx& b) const {
        uint64_t A[4], B[4], R[4];
        __builtin_memcpy(A, a.l, 32);
        // Same object means a square, as in fx_mul_w; B is then left unset and not read.
        if (&a == &b) {
            p256_sqr(R, A);
        } else {
            __builtin_memcpy(B, b.l, 32);
            p256_mul(R, A, B);
        }
        __builtin_memcpy(r.l, R, 32);
    }
    __attribute__((always_inline)) void add(Fx& r, const Fx& a, const Fx& b) const { add_words<4>(r, a, b, P256_WORDS); }
    __attribute__((always_inline)) void sub(Fx& r, const Fx& a, const Fx& b) const { sub_words<4>(r, a, b, P256_WORDS); }
};

// Decides the size again at each operation. with_field turns to it only when n is neither 8 nor
// 12.
struct FieldAny {
    const FxCtx& c;
    uint64_t n;
    void mul(Fx& r, const Fx& a, const Fx& b) const { fx_mul(c, r, a, b); }
    void add(Fx& r, const Fx& a, const Fx& b) const { fx_add(c, r, a, b); }
    void sub(Fx& r, const Fx& a, const Fx& b) const { fx_sub(c, r, a, b); }
};

template <class F>
static void fx_pow_t(const F& f, Fx& r, const Fx& base, const Fx& e) {
    // base is in Montgomery form and so is the result. Both are held in locals, so r may be base
    // or e.
    Fx acc = f.c.one, b = base;
    // Square and multiply from the top bit. For e = 5, binary 101, acc goes from 1 to b, b^2, then
    // b^4·b = b^5; leading zero bits only square 1. The branch follows the exponent's bits, which
    // here are those of p - 2 or n - 2, both public.
    for (uint64_t i = 32 * f.n; i-- > 0;) {
        f.mul(acc, acc, acc);
        if (fx_bit(e, i)) f.mul(acc, acc, b);
    }
    r = acc;
}

// The product with R^2 loses one R in the reduction: a·R^2·R^-1 = a·R.
void fx_to(const FxCtx& ctx, Fx& r, const Fx& a) { fx_mul(ctx, r, a, ctx.rr); }

void fx_from(const FxCtx& ctx, Fx& r, const Fx& a) {
    Fx one{};
    // Multiplying by plain 1, not by ctx.one, lets the reduction strip the factor: a·R·1·R^-1 = a.
    one.l[0] = 1;
    fx_mul(ctx, r, a, one);
}

// ---- points of the fast path ----

template <class F>
static void xpt_double_t(const F& f, FxPoint& r, const FxPoint& p) {
    uint64_t n = f.n;
    if (xpt_is_inf(p, n)) {
        xpt_copy(r, p, n);
        return;
    }
    // Everything is computed in locals and copied at the end, so r may be p, as the multiplication
    // loops do with their running point.
    Fx delta{}, gamma{}, beta{}, alpha{}, t1{}, t2{}, x3{}, y3{}, z3{};
    f.mul(delta, p.z, p.z);
    f.mul(gamma, p.y, p.y);
    f.mul(beta, p.x, gamma);
    // With delta = Z^2 the slope is alpha = 3(X - delta)(X + delta) = 3X^2 - 3Z^4. This shortcut
    // holds only for curves whose coefficient a is -3, as in y^2 = x^3 - 3x + b.
    f.sub(t1, p.x, delta);
    f.add(t2, p.x, delta);
    f.mul(t1, t1, t2);
    f.add(alpha, t1, t1);
    f.add(alpha, alpha, t1);
    // X3 = alpha^2 - 8 beta
    Fx b8{};
    f.add(b8, beta, beta);
    f.add(b8, b8, b8);
    // Keeps 4·beta, which Y3 needs, before the next line doubles b8 to 8·beta.
    Fx b4 = b8;
    f.add(b8, b8, b8);
    f.mul(x3, alpha, alpha);
    f.sub(x3, x3, b8);
    // Z3 = (Y + Z)^2 - gamma - delta
    f.add(z3, p.y, p.z);
    // The square minus both terms leaves 2·Y·Z, trading a product for a square.
    f.mul(z3, z3, z3);
    f.sub(z3, z3, gamma);
    f.sub(z3, z3, delta);
    // Y3 = alpha (4 beta - X3) - 8 gamma^2
    f.sub(y3, b4, x3);
    f.mul(y3, alpha, y3);
    Fx g2{};
    f.mul(g2, gamma, gamma);
    f.add(g2, g2, g2);
    f.add(g2, g2, g2);
    f.add(g2, g2, g2);
    f.sub(y3, y3, g2);
    fx_copy(r.x, x3, n);
    fx_copy(r.y, y3, n);
    fx_copy(r.z, z3, n);
}

template <class F>
static void xpt_add_t(const F& f, FxPoint& r, const FxPoint& p, const FxPoint& q) {
    uint64_t n = f.n;
    // The identity has no affine coordinates and the formulas below would give Z3 = 0 with it, so
    // it is handled first by returning the other operand.
    if (xpt_is_inf(p, n)) {
        xpt_copy(r, q, n);
        return;
    }
    if (xpt_is_inf(q, n)) {
        xpt_copy(r, p, n);
        return;
    }
    Fx z1z1{}, z2z2{}, u1{}, u2{}, s1{}, s2{}, h{}, rr{};
    f.mul(z1z1, p.z, p.z);
    // A second operand with z = R mod m (the Montgomery one: G, Q) gives Z2Z2 = one, U1 = X1 and
    // S1 = Y1; the products would give exactly these values, so they are skipped.
    bool q_affine = fx_cmp(q.z, f.c.one, n) == 0;
    if (q_affine) {
        z2z2 = f.c.one;
        u1 = p.x;
    } else {
        f.mul(z2z2, q.z, q.z);
        f.mul(u1, p.x, z2z2);
    }
    f.mul(u2, q.x, z1z1);
    if (q_affine) {
        s1 = p.y;
    } else {
        f.mul(s1, p.y, q.z);
        f.mul(s1, s1, z2z2);
    }
    f.mul(s2, q.y, p.z);
    f.mul(s2, s2, z1z1);
    // U and S are the x and y of the two points brought to a common denominator, so h = 0 means
    // equal x whatever the z values are.
    f.sub(h, u2, u1);
    f.sub(rr, s2, s1);
    // With equal x the points are either the same or opposite. The general formulas would give Z3
    // = 0 in both cases, right for P + (-P) but wrong for P + P, which therefore goes to the
    // doubling.
    if (fx_is_zero(h, n)) {
        if (fx_is_zero(rr, n)) {
            FxPoint d{};
            xpt_double_t(f, d, p);
            xpt_copy(r, d, n);
        } else {
            xpt_set_inf(r, n);
        }
        return;
    }
    Fx i{}, j{}, v{}, x3{}, y3{}, z3{}, t{};
    f.add(i, h, h);
    f.mul(i, i, i);
    f.mul(j, h, i);
    f.add(rr, rr, rr);
    f.mul(v, u1, i);
    f.mul(x3, rr, rr);
    f.sub(x3, x3, j);
    f.sub(x3, x3, v);
    f.sub(x3, x3, v);
    f.sub(y3, v, x3);
    f.mul(y3, rr, y3);
    f.mul(t, s1, j);
    f.add(t, t, t);
    f.sub(y3, y3, t);
    // (Z1 + Z2)^2 - Z1^2 - Z2^2 = 2·Z1·Z2, which times h is Z3. This works for the affine case
    // too, as z2z2 was set to one.
    f.add(z3, p.z, q.z);
    f.mul(z3, z3, z3);
    f.sub(z3, z3, z1z1);
    f.sub(z3, z3, z2z2);
    f.mul(z3, z3, h);
    fx_copy(r.x, x3, n);
    fx_copy(r.y, y3, n);
    fx_copy(r.z, z3, n);
}

template <class F>
static void xpt_mul2_t(const F& f, FxPoint& r, const Fx& k1, const FxPoint& p1, const Fx& k2, const FxPoint& p2) {
    uint64_t n = f.n;
    FxPoint s{}, a{};
    // With P1 + P2 prepared, one shared doubling and at most one addition serve each bit pair. For
    // k1 = 5 and k2 = 3 the pairs are 10, 01, 11: P1, then 2·P1 + P2, then 4·P1 + 2·P2 + P1 + P2 =
    // 5·P1 + 3·P2.
    xpt_add_t(f, s, p1, p2);
    xpt_set_inf(a, n);
    // Skips the doublings of the identity before the first set bit. If both scalars are zero, the
    // identity set above is the result.
    bool started = false;
    for (uint64_t i = 32 * n; i-- > 0;) {
        if (started) xpt_double_t(f, a, a);
        uint64_t b1 = fx_bit(k1, i), b2 = fx_bit(k2, i);
        if (b1 && b2) {
            xpt_add_t(f, a, a, s);
            started = true;
        } else if (b1) {
            xpt_add_t(f, a, a, p1);
            started = true;
        } else if (b2) {
            xpt_add_t(f, a, a, p2);
            started = true;
        }
    }
    xpt_copy(r, a, n);
}

// Runs fn with the field policy that fits ctx.
template <class Fn>
static void with_field(const FxCtx& ctx, Fn fn) {
    // The prime is tested before the size, because the P-256 order also has eight limbs and must
    // go to the general four-word policy.
    if (is_p256_prime(ctx.m, ctx.n)) return fn(FieldP256{ctx, 8});
    if (ctx.n == 8) return fn(FieldW<4>{ctx, 8});
    if (ctx.n == 12) return fn(FieldW<6>{ctx, 12});
    fn(FieldAny{ctx, ctx.n});
}

void fx_pow(const FxCtx& ctx, Fx& r, const Fx& base, const Fx& e) {
    with_field(ctx, [&](const auto& f) { fx_pow_t(f, r, base, e); });
}

void xpt_double(const FxCtx& ctx, FxPoint& r, const FxPoint& p) {
    with_field(ctx, [&](const auto& f) { xpt_double_t(f, r, p); });
}

void xpt_add(const FxCtx& ctx, FxPoint& r, const FxPoint& p, const FxPoint& q) {
    with_field(ctx, [&](const auto& f) { xpt_add_t(f, r, p, q); });
}

void xpt_mul2(const FxCtx& ctx, FxPoint& r, const Fx& k1, const FxPoint& p1, const Fx& k2, const FxPoint& p2) {
    with_field(ctx, [&](const auto& f) { xpt_mul2_t(f, r, k1, p1, k2, p2); });
}

// ---- u1·G + u2·Q for the verification: interleaved width-w NAF ----
//
// The base point's odd multiples G, 3G, ..., 63G are made once per process for each of the two
// curves, in affine form, and added with the mixed formulas; Q's odd multiples Q, ..., 15Q are made
// per call in Jacobian form. The doublings are shared. Everything here is public: the digits steer
// branches and table reads.

constexpr int G_WINDOW = 7;
// Window 7 allows odd digits up to 63 in size, so 1, 3, ..., 63 makes 32 points; window 5 goes up
// to 15 and makes 8. Negative digits use the same points with y negated.
constexpr int G_POINTS = 1 << (G_WINDOW - 2);
constexpr int Q_WINDOW = 5;
constexpr int Q_POINTS = 1 << (Q_WINDOW - 2);
// One digit more than the scalar has bits, for a carry out of the top window.
constexpr uint64_t NAF_MAX = 32 * FX_LIMBS + 1;

// The width-w NAF of the bits-bit value k into digits[0 .. bits]: each digit zero or odd with
// |digit| < 2^(w-1), and k = sum of digits[i]·2^i. The top digit takes the last carry.
static void wnaf(int8_t* digits, const Fx& k, uint64_t bits, int w) {
    // Two spare zero limbs: the last digit position is in limb bits/32, and the pair read below
    // also takes the limb after it.
    uint32_t l[FX_LIMBS + 2] = {};
    for (uint64_t i = 0; i < bits / 32; i++) l[i] = k.l[i];
    for (uint64_t i = 0; i <= bits; i++) digits[i] = 0;
    uint64_t len = bits + 1;
    uint32_t carry = 0;
    for (uint64_t i = 0; i < len;) {
        // A bit equal to the carry makes the digit here zero: 0 + 0 passes on no carry, 1 + 1 = 2
        // passes on the same carry. So carry stays and only i moves.
        if ((l[i / 32] >> (i % 32) & 1) == carry) {
            i++;
            continue;
        }
        uint64_t now = len - i < uint64_t(w) ? len - i : uint64_t(w);
        uint64_t pair = uint64_t(l[i / 32]) | uint64_t(l[i / 32 + 1]) << 32;
        uint32_t word = uint32_t(pair >> (i % 32) & ((1u << now) - 1)) + carry;
        // A window value in the upper half becomes negative and hands 2^w to the next window. For
        // w = 5 and k = 29: word = 29, carry = 1, digits[0] = 29 - 32 = -3; at i = 5 the bit is 0,
        // word = 1 and digits[5] = 1. The sum is 32 - 3 = 29.
        carry = word >> (w - 1) & 1;
        digits[i] = int8_t(int32_t(word) - int32_t(carry << w));
        i += now;
    }
}

// R = P + (x2, y2), the second point affine in Montgomery form (the mixed formulas known as
// madd-2007-bl, with the special cases of the full addition).
template <class F>
static void xpt_add_affine_t(const F& f, FxPoint& r, const FxPoint& p, const Fx& x2, const Fx& y2) {
    uint64_t n = f.n;
    if (xpt_is_inf(p, n)) {
        fx_copy(r.x, x2, n);
        fx_copy(r.y, y2, n);
        fx_copy(r.z, f.c.one, n);
        return;
    }
    Fx z1z1{}, u2{}, s2{}, h{}, rr{};
    // With Z2 = 1 the first point's U1 and S1 are just its x and y, so only the second point is
    // scaled here.
    f.mul(z1z1, p.z, p.z);
    f.mul(u2, x2, z1z1);
    f.mul(s2, y2, p.z);
    f.mul(s2, s2, z1z1);
    f.sub(h, u2, p.x);
    f.sub(rr, s2, p.y);
    // Equal x again means the same point or its opposite, and the mixed formulas cannot double
    // either.
    if (fx_is_zero(h, n)) {
        if (fx_is_zero(rr, n)) {
            FxPoint d{};
            xpt_double_t(f, d, p);
            xpt_copy(r, d, n);
        } else {
            xpt_set_inf(r, n);
        }
        return;
    }
    Fx hh{}, i{}, j{}, v{}, x3{}, y3{}, z3{}, t{};
    f.mul(hh, h, h);
    f.add(i, hh, hh);
    f.add(i, i, i);
    f.mul(j, h, i);
    f.add(rr, rr, rr);
    f.mul(v, p.x, i);
    f.mul(x3, rr, rr);
    f.sub(x3, x3, j);
    f.sub(x3, x3, v);
    f.sub(x3, x3, v);
    f.sub(y3, v, x3);
    f.mul(y3, rr, y3);
    f.mul(t, p.y, j);
    f.add(t, t, t);
    f.sub(y3, y3, t);
    // (Z1 + h)^2 - Z1^2 - h^2 = 2·Z1·h, with hh already at hand.
    f.add(z3, p.z, h);
    f.mul(z3, z3, z3);
    f.sub(z3, z3, z1z1);
    f.sub(z3, z3, hh);
    fx_copy(r.x, x3, n);
    fx_copy(r.y, y3, n);
    fx_copy(r.z, z3, n);
}

struct GTable {
    // Kept out of Montgomery form so that g_table_for can compare them directly with a caller's
    // curve.
    Fx p, gx, gy;  // the curve it belongs to, plain
    Fx x[G_POINTS], y[G_POINTS];  // (2j + 1)·G, affine, Montgomery form
    bool ok;
};

// The odd multiples of G in Jacobian form, then all brought to affine form with one inversion
// (the running products of the z's, inverted once and unwound).
template <class F>
static void g_table_fill(const F& f, GTable& t) {
    uint64_t n = f.n;
    FxPoint pts[G_POINTS], g2{};
    fx_to(f.c, pts[0].x, t.gx);
    fx_to(f.c, pts[0].y, t.gy);
    pts[0].z = f.c.one;
    xpt_double_t(f, g2, pts[0]);
    // Stepping by 2G keeps the multiples odd: pts[0] = G, pts[1] = 3G, up to pts[31] = 63G.
    for (int j = 1; j < G_POINTS; j++) xpt_add_t(f, pts[j], pts[j - 1], g2);
    Fx pre[G_POINTS];
    pre[0] = pts[0].z;
    // pre[j] is the product of z0 to zj, so inverting the last one covers all points.
    for (int j = 1; j < G_POINTS; j++) f.mul(pre[j], pre[j - 1], pts[j].z);
    // One zero z makes the whole product zero and it has no inverse; the table is then marked
    // unusable and lookups return null.
    t.ok = !fx_is_zero(pre[G_POINTS - 1], n);
    if (!t.ok) return;
    // p - 2 is the Fermat exponent for the inverse modulo the prime p.
    Fx pm2 = f.c.m, two{}, inv{};
    two.l[0] = 2;
    fx_sub_raw(pm2, two, n);
    fx_pow_t(f, inv, pre[G_POINTS - 1], pm2);
    for (int j = G_POINTS; j-- > 0;) {
        Fx zi{}, z2{}, z3{};
        // On entry inv is the inverse of z0···zj. Times z0···z(j-1) it gives 1/zj; times zj it
        // becomes the inverse for j - 1. So zi must be taken before inv is updated, and j must run
        // downwards.
        if (j > 0) {
            f.mul(zi, inv, pre[j - 1]);
            f.mul(inv, inv, pts[j].z);
        } else {
            zi = inv;
        }
        f.mul(z2, zi, zi);
        f.mul(z3, z2, zi);
        f.mul(t.x[j], pts[j].x, z2);
        f.mul(t.y[j], pts[j].y, z3);
    }
}

static GTable g_table_make(bool p384) {
    EcCurve c;
    p384 ? curve_p384(c) : curve_p256(c);
    GTable t{};
    uint64_t n = c.p.len;
    big_limbs_to(t.p, c.p, n);
    big_limbs_to(t.gx, c.gx, n);
    big_limbs_to(t.gy, c.gy, n);
    FxCtx P;
    fx_new(P);
    // t was zeroed, so ok is false on this return.
    if (!fx_init(P, c.p)) return t;
    with_field(P, [&](const auto& f) { g_table_fill(f, t); });
    return t;
}

// G's table when the curve is P-256 or P-384, else null.
static const GTable* g_table_for(const EcCurve& c, uint64_t n) {
    if (n != 8 && n != 12) return nullptr;
    Fx p{}, gx{}, gy{};
    big_limbs_to(p, c.p, n);
    big_limbs_to(gx, c.gx, n);
    big_limbs_to(gy, c.gy, n);
    const GTable* t;
    // Each table is a local static, built at the first call for its size and by one thread only; a
    // process that uses one curve builds no table for the other.
    if (n == 8) {
        static const GTable t256 = g_table_make(false);
        t = &t256;
    } else {
        static const GTable t384 = g_table_make(true);
        t = &t384;
    }
    // Size alone does not name a curve. A curve with another prime or base point gets null, and
    // verification goes on with xpt_mul2.
    if (!t->ok || fx_cmp(p, t->p, n) != 0 || fx_cmp(gx, t->gx, n) != 0 || fx_cmp(gy, t->gy, n) != 0) return nullptr;
    return t;
}

template <class F>
static void xpt_mul2_g_t(const F& f, FxPoint& r, const Fx& k1, const GTable& g, const Fx& k2, const FxPoint& q) {
    uint64_t n = f.n, bits = 32 * n;
    int8_t d1[NAF_MAX], d2[NAF_MAX];
    wnaf(d1, k1, bits, G_WINDOW);
    wnaf(d2, k2, bits, Q_WINDOW);
    FxPoint qt[Q_POINTS], q2{};
    xpt_copy(qt[0], q, n);
    xpt_double_t(f, q2, q);
    // qt[j] holds (2j + 1)·Q, from Q to 15Q.
    for (int j = 1; j < Q_POINTS; j++) xpt_add_t(f, qt[j], qt[j - 1], q2);
    FxPoint a{};
    xpt_set_inf(a, n);
    const Fx zero{};
    // Starts at index bits, not bits - 1, since the NAF can have a digit there. Doubling the
    // identity in the leading rounds merely copies it.
    for (uint64_t i = bits + 1; i-- > 0;) {
        xpt_double_t(f, a, a);
        if (int d = d2[i]) {
            // Halving an odd digit's size gives its table index: d = -5 gives index 2, which is
            // 5Q, and the next line negates y to make -5Q. The entry is copied, so the table keeps
            // its sign.
            FxPoint t = qt[(d < 0 ? -d : d) / 2];
            if (d < 0) f.sub(t.y, zero, t.y);
            xpt_add_t(f, a, a, t);
        }
        if (int d = d1[i]) {
            int j = (d < 0 ? -d : d) / 2;
            Fx y = g.y[j];
            if (d < 0) f.sub(y, zero, y);
            xpt_add_affine_t(f, a, a, g.x[j], y);
        }
    }
    xpt_copy(r, a, n);
}

// Returns false with r untouched when there is no table for this curve and modulus; the caller
// must then compute the sum another way.
bool xpt_mul2_g(const EcCurve& c, const FxCtx& ctx, FxPoint& r, const Fx& k1, const Fx& k2, const FxPoint& q) {
    const GTable* g = g_table_for(c, ctx.n);
    if (!g || fx_cmp(ctx.m, g->p, ctx.n) != 0) return false;
    with_field(ctx, [&](const auto& f) { xpt_mul2_g_t(f, r, k1, *g, k2, q); });
    return true;
}

bool ecdsa_verify_fast(const EcCurve& c, const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s,
                       const uint8_t* hash, uint64_t hash_len) {
    uint64_t n = c.p.len;
    // Every fx_from_be below reads c.bytes bytes into n limbs, so the width is checked before any
    // input is touched.
    if (n < 1 || n > FX_LIMBS || c.bytes > 4 * n) return false;
    FxCtx P, N;
    fx_new(P);
    fx_new(N);
    if (!fx_init(P, c.p) || !fx_init(N, c.n)) return false;
    // r, s and the reduced x are compared over the order's limbs: they must hold bytes too.
    if (N.n > n || c.bytes > 4 * N.n) return false;
    Fx rv{}, sv{};
    fx_from_be(rv, r, c.bytes, n);
    fx_from_be(sv, s, c.bytes, n);
    // r and s must lie in [1, n-1]. Zero is refused here because s = 0 has no inverse and r = 0
    // would remove the public key from the sum.
    if (fx_is_zero(rv, n) || fx_is_zero(sv, n)) return false;
    if (fx_cmp(rv, N.m, n) >= 0 || fx_cmp(sv, N.m, n) >= 0) return false;
    Fx x{}, y{};
    fx_from_be(x, qx, c.bytes, n);
    fx_from_be(y, qy, c.bytes, n);
    // A coordinate of p or more would be a second encoding of a smaller one, and the field
    // operations expect operands below p.
    if (fx_cmp(x, P.m, n) >= 0 || fx_cmp(y, P.m, n) >= 0) return false;
    // y^2 = x^3 - 3x + b
    Fx X{}, Y{}, y2{}, x3{}, t{}, bm{}, rhs{};
    fx_to(P, X, x);
    fx_to(P, Y, y);
    fx_mul(P, y2, Y, Y);
    fx_mul(P, x3, X, X);
    fx_mul(P, x3, x3, X);
    fx_add(P, t, X, X);
    fx_add(P, t, t, X);
    big_limbs_to(bm, c.b, n);
    fx_to(P, bm, bm);
    fx_sub(P, rhs, x3, t);
    fx_add(P, rhs, rhs, bm);
    // Both sides are fully reduced Montgomery values, so equal numbers have equal limbs and no
    // conversion back is needed.
    if (fx_cmp(y2, rhs, n) != 0) return false;
    // e: the leftmost bytes of the digest
    Fx e{};
    // A 48-byte digest on P-256 is cut to its first 32 bytes; a 20-byte one is used whole as a
    // smaller number.
    uint64_t elen = hash_len < c.bytes ? hash_len : c.bytes;
    fx_from_be(e, hash, elen, n);
    // For P-256 and P-384 one subtraction reduces e, since their orders lie just below 2^256 and
    // 2^384 and twice the order exceeds any e of that width.
    if (fx_cmp(e, N.m, n) >= 0) fx_sub_raw(e, N.m, n);
    Fx sm{}, w{}, nm2{}, u1{}, u2{}, tmp{};
    fx_to(N, sm, sv);
    big_limbs_to(nm2, c.nm2, n);
    // w = s^-1 modulo the order, by the exponent n - 2. Then u1 = e·w and u2 = r·w, multiplied in
    // Montgomery form and brought back to plain form, because the scalar digits are read from
    // plain limbs.
    fx_pow(N, w, sm, nm2);
    fx_to(N, tmp, e);
    fx_mul(N, tmp, tmp, w);
    fx_from(N, u1, tmp);
    fx_to(N, tmp, rv);
    fx_mul(N, tmp, tmp, w);
    fx_from(N, u2, tmp);
    FxPoint G{}, Q{}, R{};
    big_limbs_to(G.x, c.gx, n);
    big_limbs_to(G.y, c.gy, n);
    fx_to(P, G.x, G.x);
    fx_to(P, G.y, G.y);
    G.z = P.one;
    Q.x = X;
    Q.y = Y;
    Q.z = P.one;
    // The table route takes the base point from its own table; G is needed only if that route
    // declines.
    if (!xpt_mul2_g(c, P, R, u1, u2, Q)) xpt_mul2(P, R, u1, G, u2, Q);
    // The identity has no x to compare, and its z = 0 could not be inverted.
    if (xpt_is_inf(R, n)) return false;
    Fx pm2 = P.m, two{}, zi{}, ax{};
    two.l[0] = 2;
    fx_sub_raw(pm2, two, n);
    // Only the affine x is wanted, so 1/Z is squared and multiplied with X; y is not computed.
    fx_pow(P, zi, R.z, pm2);
    fx_mul(P, zi, zi, zi);
    fx_mul(P, ax, R.x, zi);
    fx_from(P, ax, ax);
    // x is known modulo p but r modulo the order, so x is reduced first. On these two curves p is
    // less than twice the order, hence one subtraction.
    if (fx_cmp(ax, N.m, n) >= 0) fx_sub_raw(ax, N.m, n);
    return fx_cmp(ax, rv, n) == 0;
}

bool ecdsa_verify_curve(const EcCurve& c, const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s,
                        const uint8_t* hash, uint64_t hash_len) {
    return ecdsa_verify_fast(c, qx, qy, r, s, hash, hash_len);
}

// All four inputs are 32 bytes wide, big-endian, apart from the hash, whose length is given. The
// P-384 form below expects 48.
bool ecdsa_verify(const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s, const uint8_t* hash,
                  uint64_t hash_len) {
    EcCurve c;
    curve_p256(c);
    return ecdsa_verify_fast(c, qx, qy, r, s, hash, hash_len);
}

bool ecdsa_verify_p384(const uint8_t* qx, const uint8_t* qy, const uint8_t* r, const uint8_t* s, const uint8_t* hash,
                       uint64_t hash_len) {
    EcCurve c;
    curve_p384(c);
    return ecdsa_verify_fast(c, qx, qy, r, s, hash, hash_len);
}

// ---- the general path ----

EcPoint& pt_new(EcPoint& p) {
    big::big_zero(p.x);
    big::big_zero(p.y);
    big::big_zero(p.z);
    return p;
}

bool pt_is_inf(const EcPoint& p) { return big::big_is_zero(p.z); }

void pt_copy(EcPoint& dst, const EcPoint& src) {
    big::big_copy(dst.x, src.x);
    big::big_copy(dst.y, src.y);
    big::big_copy(dst.z, src.z);
}

void pt_set_inf(EcPoint& p, uint64_t n) {
    big::big_set_u32(p.x, 1);
    big::big_set_u32(p.y, 1);
    big::big_zero(p.z);
    if (n <= big::LIMBS) p.z.len = n;
}

static void sub_p(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& p) {
    if (p.len <= big::SMALL) {
        big::sub_mod_small(r, a, b, p, p.len);
        return;
    }
    // Computes both a - b and a - b + p and lets the borrow choose: 0 - d is all ones when a was
    // below b and zero otherwise.
    BigNum s, t;
    uint64_t d = big::big_sub(s, a, b, p.len);
    big::big_add(t, s, p, p.len);
    big::select_into(r, s, t, 0 - d, p.len);
}

void pt_double(const MontCtx& ctx, const BigNum& p, EcPoint& r, const EcPoint& a) {
    if (pt_is_inf(a)) {
        pt_copy(r, a);
        return;
    }
    // The same steps as xpt_double_t, with the same need for a = -3; results stay in locals until
    // the end, so r may be a.
    BigNum delta, gamma, beta, alpha, t1, t2, x3, y3, z3, b8, b4, g2;
    big::mont_mul(ctx, delta, a.z, a.z);
    big::mont_mul(ctx, gamma, a.y, a.y);
    big::mont_mul(ctx, beta, a.x, gamma);
    sub_p(t1, a.x, delta, p);
    big::big_add_mod(t2, a.x, delta, p);
    big::mont_mul(ctx, t1, t1, t2);
    big::big_add_mod(alpha, t1, t1, p);
    big::big_add_mod(alpha, alpha, t1, p);
    big::big_add_mod(b8, beta, beta, p);
    big::big_add_mod(b8, b8, b8, p);
    big::big_copy(b4, b8);
    big::big_add_mod(b8, b8, b8, p);
    big::mont_mul(ctx, x3, alpha, alpha);
    sub_p(x3, x3, b8, p);
    big::big_add_mod(z3, a.y, a.z, p);
    big::mont_mul(ctx, z3, z3, z3);
    sub_p(z3, z3, gamma, p);
    sub_p(z3, z3, delta, p);
    sub_p(y3, b4, x3, p);
    big::mont_mul(ctx, y3, alpha, y3);
    big::mont_mul(ctx, g2, gamma, gamma);
    big::big_add_mod(g2, g2, g2, p);
    big::big_add_mod(g2, g2, g2, p);
    big::big_add_mod(g2, g2, g2, p);
    sub_p(y3, y3, g2, p);
    big::big_copy(r.x, x3);
    big::big_copy(r.y, y3);
    big::big_copy(r.z, z3);
}

void pt_add(const MontCtx& ctx, const BigNum& p, EcPoint& r, const EcPoint& a, const EcPoint& b) {
    if (pt_is_inf(a)) {
        pt_copy(r, b);
        return;
    }
    if (pt_is_inf(b)) {
        pt_copy(r, a);
        return;
    }
    BigNum z1z1, z2z2, u1, u2, s1, s2, h, rr;
    big::mont_mul(ctx, z1z1, a.z, a.z);
    big::mont_mul(ctx, z2z2, b.z, b.z);
    big::mont_mul(ctx, u1, a.x, z2z2);
    big::mont_mul(ctx, u2, b.x, z1z1);
    big::mont_mul(ctx, s1, a.y, b.z);
    big::mont_mul(ctx, s1, s1, z2z2);
    big::mont_mul(ctx, s2, b.y, a.z);
    big::mont_mul(ctx, s2, s2, z1z1);
    sub_p(h, u2, u1, p);
    sub_p(rr, s2, s1, p);
    // As in xpt_add_t, equal x means doubling or the identity, since the formulas below cover
    // neither case of P + P.
    if (big::big_is_zero(h)) {
        if (big::big_is_zero(rr)) {
            EcPoint d;
            pt_double(ctx, p, d, a);
            pt_copy(r, d);
        } else {
            pt_set_inf(r, p.len);
        }
        return;
    }
    BigNum i, j, v, x3, y3, z3, t;
    big::big_add_mod(i, h, h, p);
    big::mont_mul(ctx, i, i, i);
    big::mont_mul(ctx, j, h, i);
    big::big_add_mod(rr, rr, rr, p);
    big::mont_mul(ctx, v, u1, i);
    big::mont_mul(ctx, x3, rr, rr);
    sub_p(x3, x3, j, p);
    sub_p(x3, x3, v, p);
    sub_p(x3, x3, v, p);
    sub_p(y3, v, x3, p);
    big::mont_mul(ctx, y3, rr, y3);
    big::mont_mul(ctx, t, s1, j);
    big::big_add_mod(t, t, t, p);
    sub_p(y3, y3, t, p);
    big::big_add_mod(z3, a.z, b.z, p);
    big::mont_mul(ctx, z3, z3, z3);
    sub_p(z3, z3, z1z1, p);
    sub_p(z3, z3, z2z2, p);
    big::mont_mul(ctx, z3, z3, h);
    big::big_copy(r.x, x3);
    big::big_copy(r.y, y3);
    big::big_copy(r.z, z3);
}

void pt_mul(const MontCtx& ctx, const BigNum& p, EcPoint& r, const BigNum& k, const EcPoint& a) {
    EcPoint acc, src;
    // The copy keeps the point intact if r is the same object as a.
    pt_copy(src, a);
    pt_set_inf(acc, p.len);
    // Starts at the top set bit of k, so k = 0 skips the loop and gives the identity. The number
    // of steps and the additions depend on k; its caller here passes the public u1 and u2.
    for (uint64_t i = big::big_bitlen(k); i-- > 0;) {
        pt_double(ctx, p, acc, acc);
        if (big::big_bit(k, i)) pt_add(ctx, p, acc, acc, src);
    }
    pt_copy(r, acc);
}

bool point_valid(const EcCurve& c, const uint8_t* qx, const uint8_t* qy) {
    MontCtx ctx;
    big::mont_new(ctx);
    if (!big::mont_init(ctx, c.p)) return false;
    BigNum x, y;
    if (!big::big_from_be(x, qx, c.bytes) || !big::big_from_be(y, qy, c.bytes)) return false;
    if (big::big_cmp(x, c.p) >= 0 || big::big_cmp(y, c.p) >= 0) return false;
    // Refuses the pair (0, 0) outright, apart from the curve equation.
    if (big::big_is_zero(x) && big::big_is_zero(y)) return false;
    BigNum X, Y, y2, x3, t, bm, rhs;
    big::mont_to(ctx, X, x);
    big::mont_to(ctx, Y, y);
    big::mont_mul(ctx, y2, Y, Y);
    big::mont_mul(ctx, x3, X, X);
    big::mont_mul(ctx, x3, x3, X);
    big::big_add_mod(t, X, X, c.p);
    big::big_add_mod(t, t, X, c.p);
    big::mont_to(ctx, bm, c.b);
    sub_p(rhs, x3, t, c.p);
    big::big_add_mod(rhs, rhs, bm, c.p);
    return big::big_cmp(y2, rhs) == 0;
}

bool ecdsa_verify_curve_big(const EcCurve& c, const uint8_t* qx, const uint8_t* qy, const uint8_t* r,
                            const uint8_t* s, const uint8_t* hash, uint64_t hash_len) {
    BigNum rv, sv;
    if (!big::big_from_be(rv, r, c.bytes) || !big::big_from_be(sv, s, c.bytes)) return false;
    if (big::big_is_zero(rv) || big::big_is_zero(sv)) return false;
    if (big::big_cmp(rv, c.n) >= 0 || big::big_cmp(sv, c.n) >= 0) return false;
    // The key is checked before any point arithmetic, because the addition formulas do not contain
    // b and would not notice a point off the curve.
    if (!point_valid(c, qx, qy)) return false;
    BigNum e0, e;
    uint64_t elen = hash_len < c.bytes ? hash_len : c.bytes;
    if (!big::big_from_be(e0, hash, elen)) return false;
    // A full reduction, where the fast path makes do with one subtraction.
    if (!big::big_mod(e, e0, c.n)) return false;
    MontCtx N;
    big::mont_new(N);
    if (!big::mont_init(N, c.n)) return false;
    BigNum sm, w, t, u1, u2;
    big::mont_to(N, sm, sv);
    big::mont_pow(N, w, sm, c.nm2);
    big::mont_to(N, t, e);
    big::mont_mul(N, t, t, w);
    big::mont_from(N, u1, t);
    big::mont_to(N, t, rv);
    big::mont_mul(N, t, t, w);
    big::mont_from(N, u2, t);
    MontCtx P;
    big::mont_new(P);
    if (!big::mont_init(P, c.p)) return false;
    EcPoint G, Q, A, B, R;
    big::mont_to(P, G.x, c.gx);
    big::mont_to(P, G.y, c.gy);
    big::big_copy(G.z, P.one);
    BigNum x, y;
    if (!big::big_from_be(x, qx, c.bytes) || !big::big_from_be(y, qy, c.bytes)) return false;
    big::mont_to(P, Q.x, x);
    big::mont_to(P, Q.y, y);
    big::big_copy(Q.z, P.one);
    // Two separate multiplications and one addition: about twice the doublings of the shared loop,
    // but no tables and no recoding.
    pt_mul(P, c.p, A, u1, G);
    pt_mul(P, c.p, B, u2, Q);
    pt_add(P, c.p, R, A, B);
    if (pt_is_inf(R)) return false;
    BigNum pm2, zi, ax, plain, xr;
    big::big_copy(pm2, c.p);
    // Touches only the lowest limb, which needs it to be at least 2; in both primes it is
    // 0xffffffff, so nothing has to be borrowed.
    pm2.limb[0] -= 2;
    big::mont_pow(P, zi, R.z, pm2);
    big::mont_mul(P, zi, zi, zi);
    big::mont_mul(P, ax, R.x, zi);
    big::mont_from(P, plain, ax);
    if (!big::big_mod(xr, plain, c.n)) return false;
    return big::big_cmp(xr, rv) == 0;
}


// ---- ECDH (SEC 1 section 3.3.1) ----
//
// The scalar is secret here: a Montgomery ladder over a scalar of fixed length, with the two
// points swapped by masks. The point formulas still branch on the point at infinity and on equal
// operands, which only a few scalars at the two ends of [1, n-1] meet.

namespace {

void xpt_cswap(FxPoint& a, FxPoint& b, uint32_t bit, uint64_t n) {
    // bit must be 0 or 1. The mask is then zero or all ones, and the XOR exchange does the same
    // loads and stores whether the points trade places or not.
    const uint32_t mask = 0u - bit;
    Fx* pa[3] = {&a.x, &a.y, &a.z};
    Fx* pb[3] = {&b.x, &b.y, &b.z};
    for (int j = 0; j < 3; j++)
        for (uint64_t i = 0; i < n; i++) {
            uint32_t t = (pa[j]->l[i] ^ pb[j]->l[i]) & mask;
            pa[j]->l[i] ^= t;
            pb[j]->l[i] ^= t;
        }
}

template <class F>
void xpt_ladder_t(const F& f, FxPoint& r, const uint32_t* k, uint64_t top, const FxPoint& p) {
    const uint64_t n = f.n;
    // The ladder keeps r1 - r0 = p. Starting with r0 = p counts bit top of the scalar as already
    // done, so that bit must be set and the loop begins just below it.
    FxPoint r0 = p, r1{};
    xpt_double_t(f, r1, p);
    for (uint64_t i = top; i-- > 0;) {
        const uint32_t bit = k[i / 32] >> (i % 32) & 1;
        xpt_cswap(r0, r1, bit, n);
        // The sum needs the old r0, so it must come before the doubling. For k = 5 and top = 2: P,
        // 2P; bit 0 gives 2P, 3P; bit 1 swaps to 3P, 2P, makes 6P, 5P and swaps back to 5P, 6P, so
        // r0 is 5P.
        xpt_add_t(f, r1, r0, r1);
        xpt_double_t(f, r0, r0);
        xpt_cswap(r0, r1, bit, n);
    }
    xpt_copy(r, r0, n);
}

// The scalar must lie in [1, n-1]; the test runs without branches on its value.
bool scalar_in_range(const Fx& k, const Fx& order, uint64_t n) {
    Fx t = k;
    // The borrow is 1 exactly when k is below the order. It is joined with the zero test by &
    // rather than &&, so both parts are evaluated each time.
    const uint64_t below = fx_sub_raw(t, order, n);
    uint32_t any = 0;
    for (uint64_t i = 0; i < n; i++) any |= k.l[i];
    return (below & uint64_t(any != 0)) != 0;
}

void fx_to_be(uint8_t* out, const Fx& a, uint64_t len) {
    // Writes exactly len bytes, with zeros in front of small values; len must not exceed four
    // times the limb count.
    for (uint64_t i = 0; i < len; i++) out[len - 1 - i] = uint8_t(a.l[i / 4] >> (8 * (i % 4)));
}

// k·P in affine form (plain, not Montgomery), with k + n or k + 2n as the ladder's scalar: both
// name the same point, and one of them has its top bit at 32·limbs, so every scalar runs the same
// number of steps.
bool ecdh_mul(const EcCurve& c, const FxCtx& P, const FxCtx& N, const uint8_t* priv, const FxPoint& pt, Fx& ax,
              Fx& ay) {
    const uint64_t n = P.n;
    Fx k{};
    fx_from_be(k, priv, c.bytes, n);
    if (!scalar_in_range(k, N.m, n)) return false;
    uint32_t a[FX_LIMBS + 1], b[FX_LIMBS + 1];
    uint64_t carry = 0;
    // a = k + order and b = a + order, each with one limb more than the order to hold the carry.
    for (uint64_t i = 0; i < n; i++) {
        uint64_t s = uint64_t(k.l[i]) + N.m.l[i] + carry;
        a[i] = uint32_t(s);
        carry = s >> 32;
    }
    a[n] = uint32_t(carry);
    carry = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t s = uint64_t(a[i]) + N.m.l[i] + carry;
        b[i] = uint32_t(s);
        carry = s >> 32;
    }
    b[n] = a[n] + uint32_t(carry);
    // Takes a if its bit 32·n is set, else b. With a 4-bit order 13: k = 5 gives a = 18, which has
    // bit 4; k = 2 gives 15, which has not, so b = 28 is used. This works because the orders of
    // both curves have their top bit set.
    const uint32_t take_a = 0u - (a[n] & 1);
    uint32_t ks[FX_LIMBS + 1];
    for (uint64_t i = 0; i <= n; i++) ks[i] = (a[i] & take_a) | (b[i] & ~take_a);
    FxPoint r{};
    // Bit 32·n of ks is the one the ladder takes as done, so exactly 32·n rounds follow for every
    // accepted scalar.
    with_field(P, [&](const auto& f) { xpt_ladder_t(f, r, ks, 32 * n, pt); });
    __builtin_memset(ks, 0, sizeof ks);
    __builtin_memset(a, 0, sizeof a);
    __builtin_memset(b, 0, sizeof b);
    __builtin_memset(&k, 0, sizeof k);
    if (xpt_is_inf(r, n)) return false;
    Fx pm2 = P.m, two{}, zi{}, zi2{};
    two.l[0] = 2;
    fx_sub_raw(pm2, two, n);
    fx_pow(P, zi, r.z, pm2);
    fx_mul(P, zi2, zi, zi);
    fx_mul(P, ax, r.x, zi2);
    // zi2 turns from Z^-2 into Z^-3 here, so ax has to be computed before this line and ay after
    // it.
    fx_mul(P, zi2, zi2, zi);
    fx_mul(P, ay, r.y, zi2);
    fx_from(P, ax, ax);
    fx_from(P, ay, ay);
    return true;
}

bool ecdh_contexts(const EcCurve& c, FxCtx& P, FxCtx& N) {
    const uint64_t n = c.p.len;
    if (n < 1 || n > FX_LIMBS || c.bytes == 0 || c.bytes > 4 * n) return false;
    fx_new(P);
    fx_new(N);
    // The order must have as many limbs as the prime, since ecdh_mul adds it to the scalar limb by
    // limb over P.n. The && also keeps N.n from being read if a context failed.
    return fx_init(P, c.p) && fx_init(N, c.n) && N.n == n;
}

}  // namespace

bool ecdh_public(const EcCurve& c, const uint8_t* priv, uint8_t* pub) {
    FxCtx P, N;
    if (!ecdh_contexts(c, P, N)) return false;
    const uint64_t n = P.n;
    FxPoint G{};
    big_limbs_to(G.x, c.gx, n);
    big_limbs_to(G.y, c.gy, n);
    fx_to(P, G.x, G.x);
    fx_to(P, G.y, G.y);
    G.z = P.one;
    Fx x{}, y{};
    // Nothing has been written to pub yet, so it stays untouched when the scalar is out of range.
    if (!ecdh_mul(c, P, N, priv, G, x, y)) return false;
    // The uncompressed form: 4, then x and y at full width. pub needs 1 + 2·bytes, 65 for P-256
    // and 97 for P-384.
    pub[0] = 4;
    fx_to_be(pub + 1, x, c.bytes);
    fx_to_be(pub + 1 + c.bytes, y, c.bytes);
    return true;
}

bool ecdh_shared(const EcCurve& c, const uint8_t* priv, const uint8_t* peer, uint64_t peer_len, uint8_t* out) {
    FxCtx P, N;
    if (!ecdh_contexts(c, P, N)) return false;
    const uint64_t n = P.n, w = c.bytes;
    // Uncompressed points only (RFC 8422 section 5.1.2); the identity has no such encoding.
    if (peer_len != 1 + 2 * w || peer[0] != 4) return false;
    Fx x{}, y{};
    fx_from_be(x, peer + 1, w, n);
    fx_from_be(y, peer + 1 + w, w, n);
    if (fx_cmp(x, P.m, n) >= 0 || fx_cmp(y, P.m, n) >= 0) return false;
    // On the curve, y^2 = x^3 - 3x + b; with cofactor 1 that puts it in the group of order n.
    Fx X{}, Y{}, y2{}, x3{}, t{}, bm{}, rhs{};
    fx_to(P, X, x);
    fx_to(P, Y, y);
    fx_mul(P, y2, Y, Y);
    fx_mul(P, x3, X, X);
    fx_mul(P, x3, x3, X);
    fx_add(P, t, X, X);
    fx_add(P, t, t, X);
    big_limbs_to(bm, c.b, n);
    fx_to(P, bm, bm);
    fx_sub(P, rhs, x3, t);
    fx_add(P, rhs, rhs, bm);
    // b does not occur in the addition or doubling formulas, so a point failing this test would be
    // multiplied on some other curve, whose group may be small and reveal part of the scalar.
    if (fx_cmp(y2, rhs, n) != 0) return false;
    FxPoint Q{};
    Q.x = X;
    Q.y = Y;
    Q.z = P.one;
    Fx sx{}, sy{};
    if (!ecdh_mul(c, P, N, priv, Q, sx, sy)) return false;
    // The shared secret is the x coordinate alone, w bytes with leading zeros kept; sy is dropped.
    // On every false return out is left unwritten.
    fx_to_be(out, sx, w);
    return true;
}

}  // namespace ecdsa
