// Shortest round-trip printing of doubles and singles in the ECMA-262 Number::toString layout.
// Digits come from the free-format method of Steele and White as refined by Burger and Dybvig:
// the value and the half-gaps to its neighbours are exact ratios of big numbers, and digits
// are produced until they identify the value uniquely.
#include "foundation/num.h"

namespace num {

namespace {

constexpr int64_t PLAIN_MAX_K = 21;   // 10^21 and up prints with an exponent
constexpr int64_t PLAIN_MIN_K = -5;   // below 10^-6 prints with an exponent
constexpr uint32_t F32_MAX_CUT = 12;  // candidates of up to 11 digits for a single
constexpr int K_FIX_ROUNDS = 8;       // the estimate of k is off by at most one
constexpr uint64_t HIDDEN = uint64_t(1) << 52;
// A scale of up to 123 bits keeps 10 x R, 10 x M+ and R + M+ (all below 10 x S) within 128 bits.
constexpr uint64_t SMALL_SCALE_BITS = 123;

// Limbs are read and written in pairs where both are in use: one 64-bit step does the work of
// two 32-bit ones (the limb order makes a pair a little-endian 64-bit word).
using u128 = unsigned __int128;
inline uint64_t load_pair(const uint32_t* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return v;
}
inline void store_pair(uint32_t* p, uint64_t v) { __builtin_memcpy(p, &v, 8); }

// Compares a + b with c (all normalised) in one pass without writing the sum: a higher limb
// that differs overrides every lower one.
int cmp_sum(const BigNum& a, const BigNum& b, const BigNum& c) {
    const BigNum& lng = a.length >= b.length ? a : b;
    const BigNum& sht = a.length >= b.length ? b : a;
    uint64_t n = lng.length;
    if (c.length > n + 1) return -1;
    if (c.length < n) return 1;
    // Here c.length is n or n + 1, so c's limbs below n are all in use.
    int state = 0;
    uint64_t carry = 0;
    uint64_t i = 0;
    for (; i < sht.length; i++) {
        uint64_t s = uint64_t(lng.limbs[i]) + sht.limbs[i] + carry;
        uint32_t lo = uint32_t(s);
        carry = s >> 32;
        if (lo != c.limbs[i]) state = lo < c.limbs[i] ? -1 : 1;
    }
    for (; i < n; i++) {
        uint64_t s = uint64_t(lng.limbs[i]) + carry;
        uint32_t lo = uint32_t(s);
        carry = s >> 32;
        if (lo != c.limbs[i]) state = lo < c.limbs[i] ? -1 : 1;
    }
    uint32_t cn = bn_limb(c, n);
    if (carry != cn) state = carry < cn ? -1 : 1;
    return state;
}

// a = a * p for an a of at most 64 bits, through t.
void scale_by(BigNum& a, const BigNum& p, BigNum& t) {
    uint64_t v = bn_bits_from(a, 0);
    bn_copy(a, p);
    bn_mul_small(a, uint32_t(v));
    if ((v >> 32) != 0) {
        bn_copy(t, p);
        bn_mul_small(t, uint32_t(v >> 32));
        bn_shl(t, 32);
        bn_add(a, t);
    }
}

// The number of zero bits below the lowest set bit (0 for zero).
uint64_t trailing_zeros(const BigNum& a) {
    for (uint64_t i = 0; i < a.length; i++) {
        if (a.limbs[i] != 0) return 32 * i + uint64_t(__builtin_ctz(a.limbs[i]));
    }
    return 0;
}

// a >>= count, for a count that only drops zero bits.
void shift_right(BigNum& a, uint64_t count) {
    uint64_t q = count / 32;
    uint32_t r = uint32_t(count % 32);
    if (q >= a.length) {
        a.length = 0;
        return;
    }
    uint64_t n = a.length - q;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t lo = a.limbs[i + q];
        uint32_t hi = i + q + 1 < a.length ? a.limbs[i + q + 1] : 0;
        a.limbs[i] = r == 0 ? lo : (lo >> r) | (hi << (32 - r));
    }
    a.length = n;
    bn_norm(a);
}

// a *= 10.
void mul10(BigNum& a) {
    uint64_t n = a.length, carry = 0, i = 0;
    for (; i + 2 <= n; i += 2) {
        u128 p = u128(load_pair(a.limbs + i)) * 10 + carry;
        store_pair(a.limbs + i, uint64_t(p));
        carry = uint64_t(p >> 64);
    }
    if (i < n) {
        uint64_t p = uint64_t(a.limbs[i]) * 10 + carry;
        a.limbs[i] = uint32_t(p);
        carry = p >> 32;
    }
    if (carry != 0) bn_setlimb(a, n, uint32_t(carry));
}

// Whether a + b < c shows in the top bits alone (a below c): each of a and b is below its top
// bits plus one unit, c at least its top bits. Saves the full comparison on all digits but
// the last few.
bool clearly_below(const BigNum& a, const BigNum& b, const BigNum& c) {
    uint64_t lc = bn_bitlen(c);
    if (lc <= 64) return false;
    uint64_t p = lc - 62;
    return bn_bits_from(a, p) + bn_bits_from(b, p) + 2 <= bn_bits_from(c, p);
}

// a -= b * m for a small m with b * m not above a.
void sub_mul_small(BigNum& a, const BigNum& b, uint32_t m) {
    uint64_t carry = 0, borrow = 0;
    uint64_t i = 0;
    for (; i + 2 <= b.length; i += 2) {
        u128 p = u128(load_pair(b.limbs + i)) * m + carry;
        carry = uint64_t(p >> 64);
        u128 d = u128(load_pair(a.limbs + i)) - uint64_t(p) - borrow;
        store_pair(a.limbs + i, uint64_t(d));
        borrow = uint64_t(d >> 127);
    }
    for (; i < b.length; i++) {
        uint64_t p = uint64_t(b.limbs[i]) * m + carry;
        carry = p >> 32;
        int64_t d = int64_t(a.limbs[i]) - int64_t(uint32_t(p)) - int64_t(borrow);
        a.limbs[i] = uint32_t(d);
        borrow = d < 0;
    }
    for (; i < a.length && (carry | borrow) != 0; i++) {
        int64_t d = int64_t(a.limbs[i]) - int64_t(uint32_t(carry)) - int64_t(borrow);
        carry >>= 32;
        a.limbs[i] = uint32_t(d);
        borrow = d < 0;
    }
    bn_norm(a);
}

// The number of times s can be subtracted from r, at most 11, leaving the rest in r: the count
// of the bounded subtraction loop, with most of the subtractions done as one multiple of s
// estimated from the top 60 bits (never too large, so the loop finishes the count).
uint32_t next_digit(BigNum& r, const BigNum& s) {
    constexpr uint32_t MAX_COUNT = 11;
    uint32_t d = 0;
    uint64_t ls = bn_bitlen(s);
    if (ls <= 60 && bn_bitlen(r) <= 64) {  // both fit in a word: divide directly
        uint64_t rv = bn_bits_from(r, 0), sv = bn_bits_from(s, 0);
        uint64_t q = rv / sv;
        if (q > MAX_COUNT) q = MAX_COUNT;
        bn_set_u64(r, rv - q * sv);
        return uint32_t(q);
    }
    if (ls > 60 && bn_bitlen(r) <= ls + 4) {
        uint64_t p = ls - 60;
        uint64_t est = bn_bits_from(r, p) / (bn_bits_from(s, p) + 1);
        if (est > MAX_COUNT) est = MAX_COUNT;
        if (est != 0) sub_mul_small(r, s, uint32_t(est));
        d = uint32_t(est);
    }
    while (d < MAX_COUNT && bn_cmp(r, s) >= 0) {
        bn_sub(r, s);
        d++;
    }
    return d;
}

void write_text(Buf& b, const char* s) {
    for (; *s != 0; s++) bytes_push(b, uint8_t(*s));
}

}  // namespace

namespace {

// Digits of R / S until the rest lies within the half-gaps M- below or M+ above; answers the
// count. Stored digits may be 10 (a carry).
uint32_t big_digits(BigNum& R, const BigNum& S, BigNum& Mp, BigNum& Mm, bool unequal, bool incl, BigNum& T,
                    uint8_t* d) {
    uint32_t n = 0;
    while (n < DTOA_MAX_DIGITS) {
        mul10(R);
        mul10(Mp);
        if (unequal) mul10(Mm);  // with equal gaps Mm is Mp
        uint32_t digit = next_digit(R, S);
        int cl = bn_cmp(R, Mm);
        bool low = cl < 0 || (cl == 0 && incl);
        int ch = clearly_below(R, Mp, S) ? -1 : cmp_sum(R, Mp, S);
        bool high = ch > 0 || (ch == 0 && incl);
        if (!low && !high) {
            d[n++] = uint8_t(digit);
            continue;
        }
        if (low && high) {
            bn_copy(T, R);
            bn_shl(T, 1);
            if (bn_cmp(T, S) >= 0) digit++;  // an exact tie takes the upper digit
        } else if (high) {
            digit++;
        }
        d[n++] = uint8_t(digit);
        break;
    }
    return n;
}

// The same steps when the scale fits in a machine word pair, as it does for the numbers of
// everyday magnitude: the arithmetic is identical, only without the limb loops.
uint32_t small_digits(u128 r, u128 s, u128 mp, u128 mm, bool incl, uint8_t* d) {
    constexpr uint32_t MAX_COUNT = 11;
    uint32_t n = 0;
    while (n < DTOA_MAX_DIGITS) {
        r *= 10;
        mp *= 10;
        mm *= 10;
        uint32_t digit = 0;
        while (digit < MAX_COUNT && r >= s) {
            r -= s;
            digit++;
        }
        bool low = r < mm || (r == mm && incl);
        bool high = r + mp > s || (r + mp == s && incl);
        if (!low && !high) {
            d[n++] = uint8_t(digit);
            continue;
        }
        if (low && high) {
            if (2 * r >= s) digit++;  // an exact tie takes the upper digit
        } else if (high) {
            digit++;
        }
        d[n++] = uint8_t(digit);
        break;
    }
    return n;
}

u128 to_u128(const BigNum& a) { return (u128(bn_bits_from(a, 64)) << 64) | bn_bits_from(a, 0); }

}  // namespace

uint64_t dtoa_work_bytes() { return DTOA_WORK_BYTES; }

int64_t dtoa_est_k(int64_t exp2, uint32_t bitlen) {
    int64_t t = exp2 + int64_t(bitlen) - 1;
    int64_t q = (t * 78913) >> 18;  // 78913 / 2^18 is log10(2) from below; the shift floors
    return t > 0 ? q + 1 : q;
}

uint32_t dtoa_digits(uint64_t bits, uint8_t* digits, int64_t& k, void* scratch) {
    uint32_t e = dtoa_biased_exp(bits);
    uint64_t f = dtoa_frac(bits);
    uint64_t m = e != 0 ? f + HIDDEN : f;
    int64_t x = e != 0 ? int64_t(e) - 1075 : -1074;
    bool unequal = f == 0 && e >= 2;
    bool incl = (m & 1) == 0;  // a decimal on a boundary reads back to this even significand

    auto* limbs = static_cast<uint32_t*>(scratch);
    BigNum R, S, Mp, Mlow, T1, T2;
    bn_init(R, limbs + 0 * BN_LIMBS, BN_LIMBS);
    bn_init(S, limbs + 1 * BN_LIMBS, BN_LIMBS);
    bn_init(Mp, limbs + 2 * BN_LIMBS, BN_LIMBS);
    bn_init(Mlow, limbs + 3 * BN_LIMBS, BN_LIMBS);
    // With equal gaps M- is M+ throughout; one number serves for both.
    BigNum& Mm = unequal ? Mlow : Mp;
    bn_init(T1, limbs + 4 * BN_LIMBS, BN_LIMBS);
    bn_init(T2, limbs + 5 * BN_LIMBS, BN_LIMBS);

    bn_set_u64(R, m);
    if (x >= 0) {
        uint64_t g = unequal ? 2 : 1;
        bn_shl(R, uint64_t(x) + g);
        bn_set_u64(S, uint64_t(1) << g);
        bn_set_u64(Mp, 1);
        bn_shl(Mp, uint64_t(x) + g - 1);
        if (unequal) {
            bn_set_u64(Mm, 1);
            bn_shl(Mm, uint64_t(x));
        }
    } else {
        uint64_t g = unequal ? 2 : 1;
        bn_shl(R, g);
        bn_set_u64(S, 1);
        bn_shl(S, uint64_t(-x) + g);
        bn_set_u64(Mp, g);
        if (unequal) bn_set_u64(Mm, 1);
    }

    k = dtoa_est_k(x, u64_bitlen(m));
    // Powers of ten as 5^n shifted left by n: the same values in fewer multiplications.
    if (k >= 0) {
        bn_mul_pow5(S, uint64_t(k));
        bn_shl(S, uint64_t(k));
    } else {
        // R, M+ and M- are m or a power of two times the same power of ten: form 10^-k once
        // and multiply it by each factor.
        BigNum& P = T1;
        bn_set_u64(P, 1);
        bn_mul_pow5(P, uint64_t(-k));
        bn_shl(P, uint64_t(-k));
        scale_by(R, P, T2);
        scale_by(Mp, P, T2);
        if (unequal) scale_by(Mm, P, T2);
    }
    // Only the ratios matter: dividing all four by their common power of two leaves every
    // comparison and digit as it was and makes the numbers about a third shorter.
    uint64_t common = trailing_zeros(R);
    if (trailing_zeros(S) < common) common = trailing_zeros(S);
    if (trailing_zeros(Mp) < common) common = trailing_zeros(Mp);
    if (unequal && trailing_zeros(Mm) < common) common = trailing_zeros(Mm);
    if (common != 0) {
        shift_right(R, common);
        shift_right(S, common);
        shift_right(Mp, common);
        if (unequal) shift_right(Mm, common);
    }

    // Make k the position of the first digit: 10^(k-1) <= value + upper half-gap < 10^k.
    for (int i = 0; i < K_FIX_ROUNDS; i++) {
        int c = cmp_sum(R, Mp, S);
        if (!(c > 0 || (c == 0 && incl))) break;
        bn_mul_small(S, 10);
        k++;
    }
    for (int i = 0; i < K_FIX_ROUNDS; i++) {
        bn_copy(T1, R);
        bn_add(T1, Mp);
        bn_mul_small(T1, 10);
        int c = bn_cmp(T1, S);
        if (!(c < 0 || (c == 0 && incl))) break;
        bn_mul_small(R, 10);
        bn_mul_small(Mp, 10);
        if (unequal) bn_mul_small(Mm, 10);
        k--;
    }

    uint8_t d[DTOA_DIGITS_CAP];
    uint32_t n;
    if (bn_bitlen(S) <= SMALL_SCALE_BITS && bn_cmp(R, S) < 0 && bn_cmp(Mp, S) < 0 && bn_cmp(Mm, S) < 0) {
        n = small_digits(to_u128(R), to_u128(S), to_u128(Mp), to_u128(Mm), incl, d);
    } else {
        n = big_digits(R, S, Mp, Mm, unequal, incl, T2, d);
    }

    // A digit of 10 carries toward the front.
    for (uint32_t i = n; i-- > 0;) {
        if (d[i] <= 9) break;
        d[i] = 0;
        if (i == 0) {
            d[0] = 1;
            n = 1;
            k++;
            break;
        }
        d[i - 1]++;
    }
    while (n > 1 && d[n - 1] == 0) n--;
    for (uint32_t i = 0; i < n; i++) digits[i] = uint8_t('0' + d[i]);
    return n;
}

void dtoa_push_digits(Buf& b, const uint8_t* digits, uint32_t from, uint32_t to) {
    if (to > from) bytes_append(b, digits + from, to - from);
}

void dtoa_push_zeros(Buf& b, int64_t count) {
    for (int64_t i = 0; i < count; i++) bytes_push(b, '0');
}

void dtoa_push_int(Buf& b, int64_t v) { write_i64(b, v); }

void dtoa_write(Buf& b, const uint8_t* digits, uint32_t n, int64_t k) {
    int64_t nn = n;
    if (nn <= k && k <= PLAIN_MAX_K) {
        dtoa_push_digits(b, digits, 0, n);
        dtoa_push_zeros(b, k - nn);
    } else if (k >= 1 && k <= PLAIN_MAX_K) {
        dtoa_push_digits(b, digits, 0, uint32_t(k));
        bytes_push(b, '.');
        dtoa_push_digits(b, digits, uint32_t(k), n);
    } else if (k >= PLAIN_MIN_K && k <= 0) {
        bytes_push(b, '0');
        bytes_push(b, '.');
        dtoa_push_zeros(b, -k);
        dtoa_push_digits(b, digits, 0, n);
    } else {
        dtoa_push_digits(b, digits, 0, 1);
        if (n > 1) {
            bytes_push(b, '.');
            dtoa_push_digits(b, digits, 1, n);
        }
        bytes_push(b, 'e');
        if (k - 1 >= 0) bytes_push(b, '+');
        dtoa_push_int(b, k - 1);
    }
}

void dtoa(uint64_t bits, Buf& b, void* scratch) {
    b.len = 0;
    if (dtoa_is_nan(bits)) {
        write_text(b, "NaN");
        return;
    }
    if (dtoa_sign(bits) && !dtoa_is_zero(bits)) bytes_push(b, '-');
    if (dtoa_is_inf(bits)) {
        write_text(b, "Infinity");
        return;
    }
    if (dtoa_is_zero(bits)) {
        bytes_push(b, '0');
        return;
    }
    uint8_t digits[DTOA_DIGITS_CAP];
    int64_t k;
    uint32_t n = dtoa_digits(bits, digits, k, scratch);
    dtoa_write(b, digits, n, k);
}

// ---- singles ----------------------------------------------------------------------------------

bool f32a_up(const uint8_t* digits, uint32_t n, uint32_t i) {
    if (i >= n) return false;
    uint8_t c = digits[i];
    if (c != '5') return c > '5';
    for (uint32_t j = i + 1; j < n; j++) {
        if (digits[j] != '0') return true;
    }
    return i > 0 && ((digits[i - 1] - '0') & 1) != 0;
}

uint32_t f32a_cut(const uint8_t* digits, uint32_t n, uint32_t i, bool up, uint8_t* candidate, int64_t& k) {
    for (uint32_t j = 0; j < i; j++) candidate[j] = j < n ? digits[j] : uint8_t('0');
    if (!up || i == 0) return i;
    for (uint32_t j = i; j > 0; j--) {
        uint8_t& c = candidate[j - 1];
        if (c != '9') {
            c++;
            return i;
        }
        c = '0';
    }
    candidate[0] = '1';
    k++;
    return 1;
}

bool f32a_holds(uint32_t magnitude_bits, const uint8_t* candidate, uint32_t count, int64_t k, void* parse_scratch) {
    uint8_t text[64];
    uint32_t len = 0;
    for (uint32_t i = 0; i < count && len < 32; i++) text[len++] = candidate[i];
    text[len++] = 'e';
    int64_t e = k - int64_t(count);
    if (e < 0) text[len++] = '-';
    uint64_t mag = e < 0 ? uint64_t(-e) : uint64_t(e);
    uint8_t tmp[24];
    uint32_t tn = 0;
    do {
        tmp[tn++] = uint8_t('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    while (tn > 0) text[len++] = tmp[--tn];
    uint64_t consumed;
    uint64_t d = strtod_mode(text, len, parse_scratch, consumed, MODE_ODD);
    return consumed > 0 && f32_bits(float(bits_f64(d))) == magnitude_bits;
}

void ftoa32(uint32_t bits, Buf& b, void* scratch, void* parse_scratch) {
    b.len = 0;
    if (f32_bits_is_nan(bits)) {
        write_text(b, "NaN");
        return;
    }
    if (f32_bits_sign(bits) && !f32_bits_is_zero(bits)) bytes_push(b, '-');
    if (f32_bits_is_inf(bits)) {
        write_text(b, "Infinity");
        return;
    }
    if (f32_bits_is_zero(bits)) {
        bytes_push(b, '0');
        return;
    }
    uint32_t mag = bits & 0x7FFFFFFFu;
    uint8_t D[DTOA_DIGITS_CAP];
    int64_t k;
    uint32_t n = dtoa_digits(f64_bits(double(bits_f32(mag))), D, k, scratch);
    uint8_t cand[DTOA_DIGITS_CAP];
    for (uint32_t i = 1; i < n && i < F32_MAX_CUT; i++) {
        bool up = f32a_up(D, n, i);
        for (int dir = 0; dir < 2; dir++) {
            int64_t ck = k;
            uint32_t cnt = f32a_cut(D, n, i, dir == 0 ? up : !up, cand, ck);
            if (f32a_holds(mag, cand, cnt, ck, parse_scratch)) {
                dtoa_write(b, cand, cnt, ck);
                return;
            }
        }
    }
    dtoa_write(b, D, n, k);
}

// ---- appending writers ------------------------------------------------------------------------

namespace {

// The conversion writes into a private Buf whose block is the tail of the mapped scratch, past
// the six big numbers: the longest text is 25 bytes, so it never grows and never needs a
// mapping of its own.
constexpr uint64_t BIGNUM_BYTES = 6 * BN_BYTES;
constexpr uint64_t PRIVATE_BYTES = DTOA_MAP_BYTES - BIGNUM_BYTES;

Buf private_buf(void* scratch) {
    return Buf{static_cast<uint8_t*>(scratch) + BIGNUM_BYTES, 0, PRIVATE_BYTES};
}

}  // namespace

int write_f64_bits(Buf& b, uint64_t bits) {
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return 0;
    Buf out = private_buf(scratch);
    dtoa(bits, out, scratch);
    bytes_append(b, out.ptr, out.len);
    return 1;
}

int write_f64(Buf& b, double v) { return write_f64_bits(b, f64_bits(v)); }

int write_f32_bits(Buf& b, uint32_t bits) {
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return 0;
    Buf out = private_buf(scratch);
    ftoa32(bits, out, scratch, scratch + DTOA_MAP_BYTES);
    bytes_append(b, out.ptr, out.len);
    return 1;
}

int write_f32(Buf& b, float v) { return write_f32_bits(b, f32_bits(v)); }

}  // namespace num
