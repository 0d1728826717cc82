/*
 * Does arithmetic on fixed-size unsigned integers stored as 32-bit limbs, lowest limb first, and
 * builds modular multiplication and exponentiation on top of it. Routines such as big_add and
 * big_cmp read their operands through at(), which supplies zeros past len, so numbers of different
 * lengths can be mixed. Montgomery work begins with mont_init, which fills a MontCtx that the
 * later calls only read; mont_to brings a value in, mont_mul and mont_pow work on it, and
 * mont_from takes it out. Products go down to mont_core or words_mul, which pick cios32, cios64,
 * mont_scan or mont_adx by size and processor.
 */
#include "crypto/big.h"

#include "crypto/cpu.h"

namespace big {

BigNum& big_new(BigNum& r) {
    big_zero(r);
    return r;
}

// Clears the whole array, not just the limbs below len, so that code such as big_from_be can OR
// bits into fresh limbs.
void big_zero(BigNum& r) {
    r.len = 0;
    for (uint64_t i = 0; i < LIMBS; i++) r.limb[i] = 0;
}

// Growing clears the limbs that come into view, since an earlier shrink may have left old values
// there. Shrinking only lowers len. A request above LIMBS returns false and leaves r as it was.
bool big_set_len(BigNum& r, uint64_t n) {
    if (n > LIMBS) return false;
    for (uint64_t i = r.len; i < n; i++) r.limb[i] = 0;
    r.len = n;
    return true;
}

// The length is 1 even for v = 0, so zero may appear with len 0 or with zero limbs; the
// comparisons below accept both forms.
void big_set_u32(BigNum& r, uint32_t v) {
    big_zero(r);
    r.limb[0] = v;
    r.len = 1;
}

void big_copy(BigNum& dst, const BigNum& src) {
    if (&dst == &src) return;
    dst.len = src.len;
    for (uint64_t i = 0; i < LIMBS; i++) dst.limb[i] = src.limb[i];
}

// Limbs at or past len read as 0, whatever the array holds there. The second test keeps the index
// inside the array even if len is larger than LIMBS.
static inline uint32_t at(const BigNum& a, uint64_t i) { return i < a.len && i < LIMBS ? a.limb[i] : 0; }

bool big_is_zero(const BigNum& a) {
    uint32_t acc = 0;
    // ORs the limbs together instead of stopping at the first non-zero one, so the loop count
    // depends on len and not on the value.
    for (uint64_t i = 0; i < a.len && i < LIMBS; i++) acc |= a.limb[i];
    return acc == 0;
}

bool big_odd(const BigNum& a) { return a.len > 0 && (a.limb[0] & 1); }

bool big_equal_u32(const BigNum& a, uint32_t v) {
    if (a.len == 0) return v == 0;
    if (a.limb[0] != v) return false;
    for (uint64_t i = 1; i < a.len && i < LIMBS; i++)
        if (a.limb[i]) return false;
    return true;
}

// Compares from the highest limb of the longer operand and stops at the first difference. Leading
// zeros don't matter: {5} with len 1 equals {5, 0, 0} with len 3.
int32_t big_cmp(const BigNum& a, const BigNum& b) {
    uint64_t n = a.len > b.len ? a.len : b.len;
    for (uint64_t i = n; i-- > 0;) {
        uint32_t x = at(a, i), y = at(b, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Position of the highest set bit plus one, or 0 for zero. The limb test comes before
// __builtin_clz because that is undefined for 0. For limbs {7, 1} the result is 32·1 + (32 - 31) =
// 33.
uint64_t big_bitlen(const BigNum& a) {
    for (uint64_t i = (a.len < LIMBS ? a.len : LIMBS); i-- > 0;)
        if (a.limb[i]) return 32 * i + (32 - uint64_t(__builtin_clz(a.limb[i])));
    return 0;
}

uint64_t big_bit(const BigNum& a, uint64_t i) { return at(a, i / 32) >> (i % 32) & 1; }

// Fills limbs from the last byte backwards, as the input has its most significant byte first. The
// five bytes 01 02 03 04 05 give limb[0] = 0x02030405, limb[1] = 0x01 and len (5 + 3) / 4 = 2.
// Empty input gives zero with len 0; input that is too long returns false before r is touched.
bool big_from_be(BigNum& r, const uint8_t* bytes, uint64_t len) {
    if (len > MAX_BYTES) return false;
    big_zero(r);
    for (uint64_t i = 0; i < len; i++) r.limb[i / 4] |= uint32_t(bytes[len - 1 - i]) << (8 * (i % 4));
    r.len = (len + 3) / 4;
    return true;
}

// Writes exactly len bytes, padding with zeros in front when the number is shorter. The false
// result means that a non-zero byte did not fit; by then out already holds the low len bytes.
bool big_to_be(const BigNum& a, uint8_t* out, uint64_t len) {
    for (uint64_t i = 0; i < len; i++) out[len - 1 - i] = uint8_t(at(a, i / 4) >> (8 * (i % 4)));
    for (uint64_t i = len; i < 4 * (a.len < LIMBS ? a.len : LIMBS); i++)
        if (at(a, i / 4) >> (8 * (i % 4)) & 0xFF) return false;
    return true;
}

// Adds the low n limbs and returns the carry out, 0 or 1. A limb of r is written after the same
// limbs of a and b are read, and r.len is set last, so r may be a or b. n must not exceed LIMBS.
uint64_t big_add(BigNum& r, const BigNum& a, const BigNum& b, uint64_t n) {
    uint64_t c = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t s = uint64_t(at(a, i)) + at(b, i) + c;
        r.limb[i] = uint32_t(s);
        c = s >> 32;
    }
    r.len = n;
    return c;
}

uint64_t big_sub(BigNum& r, const BigNum& a, const BigNum& b, uint64_t n) {
    uint64_t br = 0;
    for (uint64_t i = 0; i < n; i++) {
        // A negative difference wraps in 64 bits and sets bit 63, which becomes the next borrow.
        // For 0 - 1 the limb is 0xFFFFFFFF and br is 1; a final borrow of 1 tells the caller that
        // a was below b over n limbs.
        uint64_t d = uint64_t(at(a, i)) - at(b, i) - br;
        r.limb[i] = uint32_t(d);
        br = d >> 63;
    }
    r.len = n;
    return br;
}

// Doubles r in place over n limbs and returns the bit pushed out of the top, which callers must
// treat as part of the value.
uint64_t big_shl1(BigNum& r, uint64_t n) {
    uint32_t carry = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t v = at(r, i);
        r.limb[i] = v << 1 | carry;
        carry = v >> 31;
    }
    r.len = n;
    return carry;
}

// Binary long division: the bits of a enter r from the top, and r is brought back below m after
// each one. r must be a different object from a and m, because it is cleared before they are read.
bool big_mod(BigNum& r, const BigNum& a, const BigNum& m) {
    if (m.len == 0) return false;
    uint64_t n = m.len < LIMBS ? m.len : LIMBS;
    big_zero(r);
    r.len = n;
    BigNum t;
    t.len = n;
    for (uint64_t i = big_bitlen(a); i-- > 0;) {
        uint64_t out = big_shl1(r, n);
        r.limb[0] |= uint32_t(big_bit(a, i));
        // With r below m beforehand, 2r + 1 is below 2m, so one subtraction is enough. If a bit
        // left the top limb, r looks too small, but the true value exceeds m and the subtraction's
        // wrap cancels the lost bit.
        if (out || big_cmp(r, m) >= 0) {
            big_sub(t, r, m, n);
            for (uint64_t j = 0; j < n; j++) r.limb[j] = t.limb[j];
        }
    }
    return true;
}

// Takes a when mask is 0 and b when mask is all ones, with no branch on the choice. Limbs are read
// directly and not through at(), so both inputs need n written limbs.
void select_into(BigNum& r, const BigNum& a, const BigNum& b, uint64_t mask, uint64_t n) {
    uint32_t m = uint32_t(mask);
    for (uint64_t i = 0; i < n && i < LIMBS; i++) r.limb[i] = a.limb[i] ^ (m & (a.limb[i] ^ b.limb[i]));
    r.len = n;
}

// ---- modular addition and subtraction ----

void add_mod_small(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m, uint64_t n) {
    // n must be at most SMALL to fit these arrays, and a and b must be below m. The sum goes to s
    // and the sum minus m to t; r is written only after the inputs have been read, so it may alias
    // them.
    uint32_t s[SMALL], t[SMALL];
    uint64_t c = 0, d = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t x = uint64_t(at(a, i)) + at(b, i) + c;
        s[i] = uint32_t(x);
        c = x >> 32;
    }
    for (uint64_t i = 0; i < n; i++) {
        uint64_t x = uint64_t(s[i]) - at(m, i) - d;
        t[i] = uint32_t(x);
        d = x >> 63;
    }
    // t is right if the sum carried out of n limbs or if subtracting m did not borrow. With one
    // limb, m = 0xFFFFFFFB and a = b = 0xFFFFFFFA: s = 0xFFFFFFF4 with c = 1, t = 0xFFFFFFF9 with
    // d = 1, and the carry selects t, which is m - 2.
    uint32_t mask = 0u - uint32_t(c | (1 - d));
    for (uint64_t i = 0; i < n; i++) r.limb[i] = s[i] ^ (mask & (s[i] ^ t[i]));
    r.len = n;
}

// Computes a - b in s and s + m in t, then takes t if the first step borrowed. For 2 - 5 mod 7, s
// wraps to 2^32 - 3, adding 7 gives 4, and the carry out is dropped because it cancels the borrow.
// Both operands must be below m.
void sub_mod_small(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m, uint64_t n) {
    uint32_t s[SMALL], t[SMALL];
    uint64_t d = 0, c = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t x = uint64_t(at(a, i)) - at(b, i) - d;
        s[i] = uint32_t(x);
        d = x >> 63;
    }
    for (uint64_t i = 0; i < n; i++) {
        uint64_t x = uint64_t(s[i]) + at(m, i) + c;
        t[i] = uint32_t(x);
        c = x >> 32;
    }
    uint32_t mask = 0u - uint32_t(d);
    for (uint64_t i = 0; i < n; i++) r.limb[i] = s[i] ^ (mask & (s[i] ^ t[i]));
    r.len = n;
}

// Same scheme as add_mod_small, with whole BigNum temporaries once m has more than SMALL limbs.
// The limb count comes from m, so r ends up as long as the modulus whatever a and b were.
void big_add_mod(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m) {
    uint64_t n = m.len;
    if (n <= SMALL) return add_mod_small(r, a, b, m, n);
    BigNum s, t;
    uint64_t c = big_add(s, a, b, n);
    uint64_t d = big_sub(t, s, m, n);
    select_into(r, s, t, 0 - (c | (1 - d)), n);
}

void big_sub_mod(BigNum& r, const BigNum& a, const BigNum& b, const BigNum& m) {
    uint64_t n = m.len;
    if (n <= SMALL) return sub_mod_small(r, a, b, m, n);
    BigNum s, t;
    uint64_t d = big_sub(s, a, b, n);
    big_add(t, s, m, n);
    select_into(r, s, t, 0 - d, n);
}

// ---- Montgomery arithmetic ----

MontCtx& mont_new(MontCtx& ctx) {
    big_zero(ctx.m);
    big_zero(ctx.rr);
    big_zero(ctx.one);
    ctx.n0inv = 0;
    ctx.n = 0;
    // The context counts as unusable until mont_init has run to its end and set this to 1.
    ctx.ready = 0;
    return ctx;
}

// Newton iteration for the inverse modulo 2^32. For odd x, y = 1 is right in the lowest bit, and a
// step doubles the number of right bits: 1, 2, 4, 8, 16, 32. The negated inverse is returned; for
// x = 3 that is 0x55555555, as 3 times it is 2^32 - 1. An even x has no inverse, so mont_init
// refuses even moduli.
uint64_t inv32(uint32_t x) {
    uint32_t y = 1;
    for (int i = 0; i < 6; i++) y = y * (2 - x * y);
    return uint32_t(0u - y);
}

using u128 = unsigned __int128;

// Coarsely integrated operand scanning on 64-bit words; w words, t holds w + 2.
__attribute__((always_inline)) static inline void cios64(uint64_t* r, const uint64_t* a, const uint64_t* b,
                                                         const uint64_t* m, uint64_t w, uint64_t n0) {
    uint64_t t[LIMBS / 2 + 2];
    for (uint64_t j = 0; j < w + 2; j++) t[j] = 0;
    for (uint64_t i = 0; i < w; i++) {
        u128 c = 0;
        uint64_t ai = a[i];
        for (uint64_t j = 0; j < w; j++) {
            // The sum cannot overflow 128 bits: (2^64 - 1)^2 plus two words of at most 2^64 - 1 is
            // exactly 2^128 - 1.
            c = u128(t[j]) + u128(ai) * b[j] + uint64_t(c >> 64);
            t[j] = uint64_t(c);
        }
        c = u128(t[w]) + uint64_t(c >> 64);
        t[w] = uint64_t(c);
        t[w + 1] = uint64_t(c >> 64);
        // q is chosen so that t + q·m has a zero low word. The loop below stores each word one
        // place lower, which drops that zero and divides t by 2^64; after w rounds the product has
        // been divided by R.
        uint64_t q = t[0] * n0;
        c = u128(t[0]) + u128(q) * m[0];
        for (uint64_t j = 1; j < w; j++) {
            c = u128(t[j]) + u128(q) * m[j] + uint64_t(c >> 64);
            t[j - 1] = uint64_t(c);
        }
        c = u128(t[w]) + uint64_t(c >> 64);
        t[w - 1] = uint64_t(c);
        t[w] = t[w + 1] + uint64_t(c >> 64);
    }
    uint64_t d[LIMBS / 2], br = 0;
    for (uint64_t j = 0; j < w; j++) {
        u128 x = u128(t[j]) - m[j] - br;
        d[j] = uint64_t(x);
        // A negative difference wraps modulo 2^128, so bit 64 of x is the borrow.
        br = uint64_t(x >> 64) & 1;
    }
    // With a and b below m the result is below 2m, so one subtraction reduces it. A non-zero t[w]
    // means t is past w words and above m, even when the subtraction over w words borrowed.
    uint64_t sel = uint64_t(t[w] != 0) | (1 - br);
    uint64_t mask = 0 - sel;
    for (uint64_t j = 0; j < w; j++) r[j] = t[j] ^ (mask & (t[j] ^ d[j]));
}

// The product by product scanning for the large moduli (RSA): a column at a time into a
// three-word accumulator, the quotient digits found on the way, squares with each cross product
// once. The final subtraction is chosen by mask. Same value as cios64.
// One product into the three-word accumulator (c0, c1, c2) held in registers. GCC turns the
// 128-bit form into zero-extended adds with spills; on x86-64 the four instructions are written out.
#if defined(__x86_64__)
#define ACC3_ADD(c0, c1, c2, x, y)                                                              \
    do {                                                                                        \
        uint64_t a_ = (x), d_;                                                                  \
        __asm__("mulq %[v]\n\taddq %%rax, %[w0]\n\tadcq %%rdx, %[w1]\n\tadcq $0, %[w2]"         \
                : [w0] "+r"(c0), [w1] "+r"(c1), [w2] "+r"(c2), "+a"(a_), "=d"(d_)               \
                : [v] "rm"(uint64_t(y))                                                          \
                : "cc");                                                                        \
    } while (0)
#else
// Adds the 128-bit product x·y to the accumulator: the low half to c0, the high half and its carry
// to c1, the last carry to c2. The third word is needed because a column sums many products and
// outgrows 128 bits.
#define ACC3_ADD(c0, c1, c2, x, y)                                   \
    do {                                                             \
        u128 p_ = u128(x) * (y);                                     \
        u128 s_ = u128(c0) + uint64_t(p_);                           \
        c0 = uint64_t(s_);                                           \
        s_ = u128(c1) + uint64_t(p_ >> 64) + uint64_t(s_ >> 64);     \
        c1 = uint64_t(s_);                                           \
        c2 += uint64_t(s_ >> 64);                                    \
    } while (0)
#endif

// Column k gathers the products whose word indexes add up to k. The first w columns each fix one
// quotient word q[k]; the last w columns yield the result words. When square is set, b is not read
// at all, so the caller must pass the same number in a and b. r is written last and may alias an
// input.
static void mont_scan(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t w, uint64_t n0,
                      bool square) {
    uint64_t q[LIMBS / 2], t[LIMBS / 2];
    uint64_t c0 = 0, c1 = 0, c2 = 0;
    for (uint64_t k = 0; k < 2 * w; k++) {
        // These bounds keep both j and k - j below w. For w = 8 and k = 10, j runs from 3 to 7. In
        // the last column, k = 2w - 1, the range is empty and just the carried words remain.
        uint64_t lo = k + 1 > w ? k + 1 - w : 0, hi = k < w ? k : w - 1;
        if (!square) {
            for (uint64_t j = lo; j <= hi; j++) ACC3_ADD(c0, c1, c2, a[j], b[k - j]);
        } else {
            // The cross products once, doubled, then the square on the diagonal.
            uint64_t d0 = 0, d1 = 0, d2 = 0;
            for (uint64_t j = lo; j < k - j && j <= hi; j++) ACC3_ADD(d0, d1, d2, a[j], a[k - j]);
            // Shifts the three-word sum of cross products left by one while adding it, each word
            // taking the top bit of the one below. For k = 4 the cross products are a[0]·a[4] and
            // a[1]·a[3], and the diagonal a[2]·a[2] is added once afterwards; odd columns have no
            // diagonal.
            u128 s2 = u128(c0) + (d0 << 1);
            c0 = uint64_t(s2);
            s2 = u128(c1) + ((d1 << 1) | (d0 >> 63)) + uint64_t(s2 >> 64);
            c1 = uint64_t(s2);
            c2 += uint64_t(s2 >> 64) + ((d2 << 1) | (d1 >> 63));
            if ((k & 1) == 0) ACC3_ADD(c0, c1, c2, a[k / 2], a[k / 2]);
        }
        uint64_t qlo = k + 1 > w ? k + 1 - w : 0, qhi = k < w ? k : w;
        for (uint64_t j = qlo; j < qhi; j++) ACC3_ADD(c0, c1, c2, q[j], m[k - j]);
        if (k < w) {
            // The earlier quotient words must already be in the column here, since q[k] has to
            // cancel the complete low word. Adding q[k]·m[0] then makes c0 zero.
            q[k] = c0 * n0;
            ACC3_ADD(c0, c1, c2, q[k], m[0]);
        } else {
            t[k - w] = c0;
        }
        // Moving the accumulator down one word passes the carries to the next column, which weighs
        // 2^64 times as much.
        c0 = c1;
        c1 = c2;
        c2 = 0;
    }
    uint64_t extra = c0;
    uint64_t d[LIMBS / 2], br = 0;
    for (uint64_t j = 0; j < w; j++) {
        u128 x = u128(t[j]) - m[j] - br;
        d[j] = uint64_t(x);
        br = uint64_t(x >> 64) & 1;
    }
    uint64_t mask = 0 - uint64_t((extra != 0) | (1 - br));
    for (uint64_t j = 0; j < w; j++) r[j] = t[j] ^ (mask & (t[j] ^ d[j]));
}

#undef ACC3_ADD

#if defined(__x86_64__)
// With BMI2 and ADX (mulx, adcx, adox) a row t[0..w] += x·y[0..w-1] runs two carry chains at
// once, the low halves of the products in CF and the high halves in OF; the loop steps with lea
// and jrcxz, which leave both flags alone. The carry out of t[w] goes to t[w+1].
//
// Four products at byte offsets o0..o3 (string literals), the chains entering with the high half
// of the previous product in h.
#define ADX4(o0, o1, o2, o3)                        \
    "mulxq " o0 "(%[y]), %[s0], %[s1]\n\t"          \
    "adcxq " o0 "(%[t]), %[s0]\n\t"                 \
    "adoxq %[h], %[s0]\n\t"                         \
    "movq %[s0], " o0 "(%[t])\n\t"                  \
    "mulxq " o1 "(%[y]), %[s0], %[h]\n\t"           \
    "adcxq " o1 "(%[t]), %[s0]\n\t"                 \
    "adoxq %[s1], %[s0]\n\t"                        \
    "movq %[s0], " o1 "(%[t])\n\t"                  \
    "mulxq " o2 "(%[y]), %[s0], %[s1]\n\t"          \
    "adcxq " o2 "(%[t]), %[s0]\n\t"                 \
    "adoxq %[h], %[s0]\n\t"                         \
    "movq %[s0], " o2 "(%[t])\n\t"                  \
    "mulxq " o3 "(%[y]), %[s0], %[h]\n\t"           \
    "adcxq " o3 "(%[t]), %[s0]\n\t"                 \
    "adoxq %[s1], %[s0]\n\t"                        \
    "movq %[s0], " o3 "(%[t])\n\t"

// t[w] + CF + the last high half + OF; both chains' carries into t[w+1].
#define ADX_TAIL                    \
    "movq $0, %[s0]\n\t"            \
    "adcxq (%[t]), %[s0]\n\t"       \
    "adoxq %[h], %[s0]\n\t"         \
    "movq %[s0], (%[t])\n\t"        \
    "movq $0, %[s0]\n\t"            \
    "movq $0, %[s1]\n\t"            \
    "adcxq %[s0], %[s0]\n\t"        \
    "adoxq %[s1], %[s1]\n\t"        \
    "addq %[s1], %[s0]\n\t"         \
    "addq %[s0], 8(%[t])\n\t"

// Four words a step; steps = w / 4, at least 1.
static inline void row_adx(uint64_t* t, uint64_t x, const uint64_t* y, uint64_t steps) {
    // The xorl zeroes h and also clears CF and OF, so both carry chains start empty. mulx takes
    // one factor from rdx and jrcxz tests rcx, which is why x and the step count are tied to those
    // registers. ADX4 uses an even number of products and leaves the newest high half back in h,
    // ready for the next turn. jrcxz has only a short reach, so it hops over a jmp that makes the
    // longer jump back.
    uint64_t h, s0, s1;
    __asm__ volatile("xorl %k[h], %k[h]\n\t"
                     "1:\n\t" ADX4("0", "8", "16", "24")
                     "leaq 32(%[y]), %[y]\n\t"
                     "leaq 32(%[t]), %[t]\n\t"
                     "leaq -1(%[n]), %[n]\n\t"
                     "jrcxz 2f\n\t"
                     "jmp 1b\n\t"
                     "2:\n\t" ADX_TAIL
                     : [t] "+r"(t), [y] "+r"(y), [n] "+c"(steps), [h] "=&r"(h), [s0] "=&r"(s0), [s1] "=&r"(s1)
                     : "d"(x)
                     : "cc", "memory");
}

// The same eight words a step (steps = w / 8, at least 1): fewer loop instructions per product.
static inline void row_adx8(uint64_t* t, uint64_t x, const uint64_t* y, uint64_t steps) {
    // The second ADX4 takes over h and both flags from the first, so nothing may be placed between
    // them that changes CF or OF.
    uint64_t h, s0, s1;
    __asm__ volatile("xorl %k[h], %k[h]\n\t"
                     "1:\n\t" ADX4("0", "8", "16", "24") ADX4("32", "40", "48", "56")
                     "leaq 64(%[y]), %[y]\n\t"
                     "leaq 64(%[t]), %[t]\n\t"
                     "leaq -1(%[n]), %[n]\n\t"
                     "jrcxz 2f\n\t"
                     "jmp 1b\n\t"
                     "2:\n\t" ADX_TAIL
                     : [t] "+r"(t), [y] "+r"(y), [n] "+c"(steps), [h] "=&r"(h), [s0] "=&r"(s0), [s1] "=&r"(s1)
                     : "d"(x)
                     : "cc", "memory");
}

#undef ADX4
#undef ADX_TAIL

// mulx belongs to BMI2 and adcx and adox to ADX, so both features are required before a row
// routine may run.
static bool mont_adx_ok() {
    uint32_t f = cpu::features_once();
    return (f & cpu::F_BMI2) && (f & cpu::F_ADX);
}

// CIOS on a sliding window of t: for each word of a, t += a_i·b, then t += q·m with q chosen to
// clear the window's lowest word, which the window then leaves behind. w is a multiple of four.
static void mont_adx(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t w, uint64_t n0) {
    // Twice w words plus two: the window starts one word higher for each word of a, and the last
    // one reaches up to t[2w].
    uint64_t t[LIMBS + 2];
    for (uint64_t j = 0; j < 2 * w + 2; j++) t[j] = 0;
    for (uint64_t i = 0; i < w; i++) {
        uint64_t* win = t + i;
        if (w % 8 == 0) {
            row_adx8(win, a[i], b, w / 8);
            // win[0] must be read after the row before it has been added, because the factor has
            // to cancel the updated low word.
            row_adx8(win, win[0] * n0, m, w / 8);
        } else {
            row_adx(win, a[i], b, w / 4);
            row_adx(win, win[0] * n0, m, w / 4);
        }
    }
    // The w low words have been cleared one by one, so the quotient by R starts at t[w] and has w
    // + 1 words.
    const uint64_t* v = t + w;
    uint64_t d[LIMBS / 2], br = 0;
    for (uint64_t j = 0; j < w; j++) {
        u128 z = u128(v[j]) - m[j] - br;
        d[j] = uint64_t(z);
        br = uint64_t(z >> 64) & 1;
    }
    uint64_t mask = 0 - uint64_t((v[w] != 0) | (1 - br));
    for (uint64_t j = 0; j < w; j++) r[j] = v[j] ^ (mask & (v[j] ^ d[j]));
}
#endif

// The method of cios64 with 32-bit limbs, used for odd limb counts. The entries of t are 64 bits
// wide but hold 32-bit values between steps, which leaves room for t[j] + ai·b[j] + carry in one
// word.
static void cios32(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* m, uint64_t n, uint32_t n0) {
    uint64_t t[LIMBS + 2];
    for (uint64_t j = 0; j < n + 2; j++) t[j] = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t carry = 0, ai = a[i];
        for (uint64_t j = 0; j < n; j++) {
            uint64_t x = t[j] + ai * b[j] + carry;
            t[j] = uint32_t(x);
            carry = x >> 32;
        }
        uint64_t x = t[n] + carry;
        t[n] = uint32_t(x);
        t[n + 1] += x >> 32;
        uint64_t q = uint32_t(t[0] * n0);
        x = t[0] + q * m[0];
        carry = x >> 32;
        for (uint64_t j = 1; j < n; j++) {
            x = t[j] + q * m[j] + carry;
            t[j - 1] = uint32_t(x);
            carry = x >> 32;
        }
        x = t[n] + carry;
        t[n - 1] = uint32_t(x);
        t[n] = (x >> 32) + t[n + 1];
        t[n + 1] = 0;
    }
    uint32_t d[LIMBS];
    uint64_t br = 0;
    for (uint64_t j = 0; j < n; j++) {
        uint64_t x = t[j] - m[j] - br;
        d[j] = uint32_t(x);
        br = x >> 63;
    }
    uint32_t mask = 0u - uint32_t((t[n] != 0) | (1 - br));
    for (uint64_t j = 0; j < n; j++) r[j] = uint32_t(t[j]) ^ (mask & (uint32_t(t[j]) ^ d[j]));
}

// The lower limb goes into the lower half: limbs {1, 2} become 0x0000000200000001. It reads
// 2·words limbs.
static inline void pack64(uint64_t* w, const uint32_t* l, uint64_t words) {
    for (uint64_t i = 0; i < words; i++) w[i] = uint64_t(l[2 * i]) | uint64_t(l[2 * i + 1]) << 32;
}
static inline void unpack64(uint32_t* l, const uint64_t* w, uint64_t words) {
    for (uint64_t i = 0; i < words; i++) {
        l[2 * i] = uint32_t(w[i]);
        l[2 * i + 1] = uint32_t(w[i] >> 32);
    }
}

// -m^-1 mod 2^64 from the 32-bit value by one more Newton step.
static inline uint64_t n0_64(const uint32_t* m, uint32_t n0inv) {
    // The Newton step needs the inverse itself, so the stored negative is turned back first and
    // cut to 32 bits. One step takes the 32 right bits to 64, and the result is negated again.
    uint64_t inv = uint64_t(uint32_t(0u - n0inv));
    inv = inv * (2 - (uint64_t(m[0]) | uint64_t(m[1]) << 32) * inv);
    return 0 - inv;
}

// The Montgomery product on w 64-bit words, by the routine for the size and processor.
static void words_mul(uint64_t* r, const uint64_t* a, const uint64_t* b, const uint64_t* m, uint64_t w, uint64_t n0,
                      bool square) {
    if (w > 6) {
#if defined(__x86_64__)
        // The ADX rows handle four or eight words at a time, hence the test on w. This path has no
        // shortcut for squares, so the square flag is dropped here.
        if (w % 4 == 0 && mont_adx_ok()) return mont_adx(r, a, b, m, w, n0);
#endif
        return mont_scan(r, a, b, m, w, n0, square);
    }
    switch (w) {
        // The literal 4 and 6 give the inlined cios64 a constant loop count for 256-bit and
        // 384-bit moduli.
        case 4: cios64(r, a, b, m, 4, n0); break;
        case 6: cios64(r, a, b, m, 6, n0); break;
        default: cios64(r, a, b, m, w, n0); break;
    }
}

void mont_core(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* m, uint64_t n, uint32_t n0inv) {
    if (n == 0 || n > MONT_MAX) return;  // no modulus: nothing to write
    if (n & 1) {
        uint32_t out[LIMBS];
        cios32(out, a, b, m, n, n0inv);
        for (uint64_t i = 0; i < n; i++) r[i] = out[i];
        return;
    }
    // An even limb count gives the same R = 2^(32n) on 64-bit words, with a quarter of the products.
    uint64_t w = n / 2;
    uint64_t aw[LIMBS / 2], bw[LIMBS / 2], mw[LIMBS / 2], rw[LIMBS / 2];
    pack64(aw, a, w);
    pack64(bw, b, w);
    pack64(mw, m, w);
    uint64_t n0 = n0_64(m, n0inv);
    // Squaring is recognised by the pointers and not by the values. Equal numbers in two arrays
    // take the general product and give the same result.
    words_mul(rw, aw, bw, mw, w, n0, a == b);
    unpack64(r, rw, w);
}

static inline void limbs_of(uint32_t* dst, const BigNum& a, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) dst[i] = at(a, i);
}

// The operands are copied and zero-padded to n limbs first, so r may be a or b. Since x and y are
// separate arrays, mont_core treats a square here as a general product.
void mont_mul_small(const MontCtx& ctx, BigNum& r, const BigNum& a, const BigNum& b, uint64_t n) {
    uint32_t x[SMALL] = {}, y[SMALL] = {}, out[SMALL] = {};
    limbs_of(x, a, n);
    limbs_of(y, b, n);
    mont_core(out, x, y, ctx.m.limb, n, uint32_t(ctx.n0inv));
    for (uint64_t i = 0; i < n; i++) r.limb[i] = out[i];
    r.len = n;
}

void mont_mul(const MontCtx& ctx, BigNum& r, const BigNum& a, const BigNum& b) {
    uint64_t n = ctx.n;
    if (n <= SMALL) return mont_mul_small(ctx, r, a, b, n);
    uint32_t x[LIMBS], y[LIMBS], out[LIMBS];
    limbs_of(x, a, n);
    // Passing x twice is what tells mont_core that it may use the squaring form.
    if (&a == &b) {
        mont_core(out, x, x, ctx.m.limb, n, uint32_t(ctx.n0inv));
    } else {
        limbs_of(y, b, n);
        mont_core(out, x, y, ctx.m.limb, n, uint32_t(ctx.n0inv));
    }
    for (uint64_t i = 0; i < n; i++) r.limb[i] = out[i];
    r.len = n;
}

// Multiplying by R^2 and dividing by R leaves a·R mod m. For the one-limb modulus 7, R = 2^32 is 4
// and rr is 2; 1/R is 2, so 3 becomes 3·2·2 = 5 mod 7, and mont_from turns 5 into 5·1·2 = 3.
void mont_to(const MontCtx& ctx, BigNum& r, const BigNum& a) { mont_mul(ctx, r, a, ctx.rr); }

void mont_from(const MontCtx& ctx, BigNum& r, const BigNum& a) {
    BigNum one;
    big_set_u32(one, 1);
    mont_mul(ctx, r, a, one);
}

// Square and multiply from the top bit of e, with base and result both in Montgomery form. For e =
// 5, binary 101, acc goes through b, b^2 and b^5. An exponent of 0 leaves ctx.one, the Montgomery
// form of 1. r is written at the end, so it may be base or e.
void mont_pow(const MontCtx& ctx, BigNum& r, const BigNum& base, const BigNum& e) {
    BigNum acc, b;
    big_copy(acc, ctx.one);
    big_copy(b, base);
    for (uint64_t i = big_bitlen(e); i-- > 0;) {
        mont_mul(ctx, acc, acc, acc);
        if (big_bit(e, i)) mont_mul(ctx, acc, acc, b);
    }
    big_copy(r, acc);
}

void mont_pow_plain(const MontCtx& ctx, BigNum& r, const BigNum& base, const BigNum& e) {
    uint64_t n = ctx.n, bits = big_bitlen(e);
    if (bits == 0) return mont_from(ctx, r, ctx.one);
    if (n <= SMALL || (n & 1) || n > MONT_MAX) {
        BigNum bm, acc, one;
        mont_to(ctx, bm, base);
        big_copy(acc, bm);
        // The top bit is covered by starting from bm, and bit 0 is left for the closing product.
        // For e = 65537, with 17 bits, i runs from 15 down to 1; for one or two bits the loop does
        // not run.
        for (uint64_t i = bits - 1; i-- > 1;) {
            mont_mul(ctx, acc, acc, acc);
            if (big_bit(e, i)) mont_mul(ctx, acc, acc, bm);
        }
        if (bits == 1) return mont_from(ctx, r, acc);
        mont_mul(ctx, acc, acc, acc);
        big_set_u32(one, 1);
        // acc is x·R and base is plain, so the product's division by R gives x·base directly, with
        // no separate mont_from.
        mont_mul(ctx, r, acc, big_bit(e, 0) ? base : one);
        return;
    }
    // Whole in 64-bit words: no packing at every product.
    uint64_t w = n / 2;
    uint32_t lim[LIMBS];
    uint64_t mw[LIMBS / 2], bw[LIMBS / 2], rrw[LIMBS / 2], bm[LIMBS / 2], acc[LIMBS / 2], one[LIMBS / 2] = {1};
    pack64(mw, ctx.m.limb, w);
    limbs_of(lim, base, n);
    pack64(bw, lim, w);
    limbs_of(lim, ctx.rr, n);
    pack64(rrw, lim, w);
    uint64_t n0 = n0_64(ctx.m.limb, uint32_t(ctx.n0inv));
    words_mul(bm, bw, rrw, mw, w, n0, false);
    for (uint64_t j = 0; j < w; j++) acc[j] = bm[j];
    for (uint64_t i = bits - 1; i-- > 1;) {
        words_mul(acc, acc, acc, mw, w, n0, true);
        if (big_bit(e, i)) words_mul(acc, acc, bm, mw, w, n0, false);
    }
    if (bits >= 2) {
        words_mul(acc, acc, acc, mw, w, n0, true);
        // The last step by the plain base (or 1) leaves Montgomery form on the way.
        words_mul(acc, acc, big_bit(e, 0) ? bw : one, mw, w, n0, false);
    } else {
        words_mul(acc, acc, one, mw, w, n0, false);
    }
    // r is cleared only after the last use of base and e, so it may be either of them.
    big_zero(r);
    unpack64(r.limb, acc, w);
    r.len = n;
}

void mont_init_small(MontCtx& ctx, const BigNum& m, uint64_t n) {
    // Doubles 1 modulo m again and again: after 32n doublings t is R mod m, after 64n it is R^2
    // mod m. For the one-limb modulus 7 these are 4 and 2.
    uint32_t t[SMALL] = {1};
    for (uint64_t k = 0; k < 64 * n; k++) {
        uint32_t carry = 0;
        for (uint64_t i = 0; i < n; i++) {
            uint32_t v = t[i];
            t[i] = v << 1 | carry;
            carry = v >> 31;
        }
        // Starts as true so that t equal to m is reduced as well.
        bool ge = true;
        for (uint64_t i = n; i-- > 0;) {
            uint32_t mi = at(m, i);
            if (t[i] != mi) {
                ge = t[i] > mi;
                break;
            }
        }
        // A carry means the doubled value no longer fits n limbs and so exceeds m; the borrow left
        // over from the subtraction cancels it.
        if (carry || ge) {
            uint64_t br = 0;
            for (uint64_t i = 0; i < n; i++) {
                uint64_t x = uint64_t(t[i]) - at(m, i) - br;
                t[i] = uint32_t(x);
                br = x >> 63;
            }
        }
        if (k + 1 == 32 * n) {
            big_zero(ctx.one);
            for (uint64_t i = 0; i < n; i++) ctx.one.limb[i] = t[i];
            ctx.one.len = n;
        }
    }
    big_zero(ctx.rr);
    for (uint64_t i = 0; i < n; i++) ctx.rr.limb[i] = t[i];
    ctx.rr.len = n;
}

// t = 2·t mod m over n limbs (t < m on entry).
static void dbl_mod(BigNum& t, const BigNum& m, uint64_t n) {
    uint64_t out = big_shl1(t, n);
    if (out || big_cmp(t, m) >= 0) big_sub(t, t, m, n);
}

// r = 2^k mod m by long division (Knuth, TAOCP vol. 2, 4.3.1, algorithm D) on 64-bit words; m has
// nd significant words, nd >= 2, and 2^k at least nd + 1 words. r gets n limbs. The modulus is
// public, so the division need not run in constant time.
static void pow2_mod(BigNum& r, uint64_t k, const BigNum& m, uint64_t nd, uint64_t n) {
    uint64_t mw[LIMBS / 2 + 1], vn[LIMBS / 2 + 1], un[LIMBS + 2];
    for (uint64_t i = 0; i < nd; i++) mw[i] = uint64_t(at(m, 2 * i)) | uint64_t(at(m, 2 * i + 1)) << 32;
    // Shifts the divisor so that its top bit is set, which keeps the estimated quotient digits
    // close to the true ones. The dividend is scaled by the same power, so the quotient is
    // unchanged and the remainder is scaled too. A shift of 0 is handled apart because shifting a
    // word by 64 is undefined.
    uint32_t sh = uint32_t(__builtin_clzll(mw[nd - 1]));
    for (uint64_t i = nd; i-- > 0;) vn[i] = sh ? (mw[i] << sh) | (i ? mw[i - 1] >> (64 - sh) : 0) : mw[i];
    uint64_t ulen = (k + sh) / 64 + 1;
    if (ulen < nd + 1) ulen = nd + 1;
    for (uint64_t i = 0; i < ulen; i++) un[i] = 0;
    un[(k + sh) / 64] = uint64_t(1) << ((k + sh) % 64);
    const u128 B = u128(1) << 64;
    const uint64_t vtop = vn[nd - 1], vnext = vn[nd - 2];
    for (uint64_t j = ulen - nd; j-- > 0;) {
        u128 num = u128(un[j + nd]) << 64 | un[j + nd - 1];
        u128 qhat = num / vtop, rhat = num % vtop;
        // Lowers the estimate by means of the next divisor word. The first test must come first:
        // only below B does the cast to 64 bits keep qhat whole. Once rhat reaches B the second
        // test could no longer hold and its shift would overflow, so the loop ends.
        while (qhat >= B || u128(uint64_t(qhat)) * vnext > (rhat << 64 | un[j + nd - 2])) {
            qhat--;
            rhat += vtop;
            if (rhat >= B) break;
        }
        uint64_t q = uint64_t(qhat), carry = 0, borrow = 0;
        for (uint64_t i = 0; i < nd; i++) {
            u128 p = u128(q) * vn[i] + carry;
            carry = uint64_t(p >> 64);
            u128 t = u128(un[i + j]) - uint64_t(p) - borrow;
            un[i + j] = uint64_t(t);
            borrow = uint64_t(t >> 64) & 1;
        }
        u128 t = u128(un[j + nd]) - carry - borrow;
        un[j + nd] = uint64_t(t);
        // Non-zero upper bits mean the subtraction went below zero. The carry out of the add-back
        // then cancels the wrapped top word.
        if (uint64_t(t >> 64)) {
            // q was one too large: add the divisor back.
            uint64_t c = 0;
            for (uint64_t i = 0; i < nd; i++) {
                u128 x = u128(un[i + j]) + vn[i] + c;
                un[i + j] = uint64_t(x);
                c = uint64_t(x >> 64);
            }
            un[j + nd] += c;
        }
    }
    big_zero(r);
    for (uint64_t i = 0; i < nd; i++) {
        // Undoes the scaling of the remainder. For the top word this reads un[nd], which is 0 by
        // then because the remainder is below the divisor.
        uint64_t v = sh ? (un[i] >> sh) | (un[i + 1] << (64 - sh)) : un[i];
        r.limb[2 * i] = uint32_t(v);
        if (2 * i + 1 < LIMBS) r.limb[2 * i + 1] = uint32_t(v >> 32);
    }
    r.len = n;
}

bool mont_init(MontCtx& ctx, const BigNum& m) {
    // Cleared before the checks, so a context that was ready earlier does not stay ready when the
    // new modulus is refused.
    ctx.ready = 0;
    if (m.len == 0 || !(m.limb[0] & 1) || m.len + 2 > LIMBS) return false;
    big_copy(ctx.m, m);
    // The limb count is m.len and includes leading zero limbs, so R follows the length given and
    // not the size of the value.
    uint64_t n = m.len;
    ctx.n = n;
    ctx.n0inv = inv32(m.limb[0]);
    if (n <= SMALL) {
        mont_init_small(ctx, m, n);
        ctx.ready = 1;
        return true;
    }
    uint64_t L = big_bitlen(m);
    BigNum t;
    big_zero(t);
    t.len = n;
    uint64_t nd = (L + 63) / 64;
    if (nd >= 2) {
        // R = 2^(32n) and R^2 by division: a few thousand limb products, where doubling up to
        // R·2^64 and five squarings cost several Montgomery products.
        pow2_mod(ctx.one, 32 * n, m, nd, n);
        pow2_mod(ctx.rr, 64 * n, m, nd, n);
    } else if (L >= 2) {
        t.limb[(L - 1) / 32] = uint32_t(1) << ((L - 1) % 32);
        for (uint64_t k = L - 1; k < 33 * n; k++) {
            // after this step t = 2^(k+1) mod m
            dbl_mod(t, m, n);
            if (k + 1 == 32 * n) big_copy(ctx.one, t);
        }
        // t is 2^(33n), which is R·2^n, and a Montgomery square turns R·2^x into R·2^(2x). Five of
        // them raise n to 32n and give R^2. For n = 18 the exponent goes 18, 36, 72, 144, 288,
        // 576. mont_mul can run here because m, n and n0inv are already set.
        for (int i = 0; i < 5; i++) {
            BigNum u;
            mont_mul(ctx, u, t, t);
            big_copy(t, u);
        }
        big_copy(ctx.rr, t);
    } else {
        // The modulus 1 written with many limbs: every residue is 0.
        big_copy(ctx.one, t);
        big_copy(ctx.rr, t);
    }
    ctx.ready = 1;
    return true;
}

}  // namespace big
