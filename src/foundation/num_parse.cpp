// Correctly rounded decimal parsing. Short numbers (at most 19 significant digits, decimal
// exponent within +-27) are exact in 128-bit integer arithmetic; everything else is an exact
// quotient of big numbers in 12 KiB of caller scratch.
#include "foundation/num.h"
#include "foundation/num_pow_data.h"

namespace num {

namespace {

constexpr uint32_t FAST_MAX_DIGITS = 19;
constexpr int64_t FAST_MAX_EXP10 = 27;
constexpr uint64_t EXP_VALUE_CAP = 1000000;  // exponent digits stop counting here
constexpr uint32_t SLOW_MAX_DIGITS = 780;     // more than the 768 that can decide a rounding
constexpr int64_t INF_DIGIT_POS = 309;        // 10^309 and up is beyond every double
constexpr int64_t ZERO_DIGIT_POS = -400;      // below 10^-400 is below half the least subnormal
constexpr int64_t MIN_EXP2 = -1074;           // exponent of the lowest bit of a subnormal
constexpr int64_t INF_EXP2 = 972;             // a 53-bit significand at this exponent overflows
constexpr uint64_t HIDDEN = uint64_t(1) << 52;
constexpr int QUOT_TRIES = 6;

// Reads an exponent part at i: "e" or "E", an optional sign and at least one digit. Answers
// the position after it (i when there is none) and the signed, capped value.
uint64_t scan_exponent(const uint8_t* t, uint64_t len, uint64_t i, int64_t& value) {
    value = 0;
    if (i >= len || (t[i] != 'e' && t[i] != 'E')) return i;
    uint64_t j = i + 1;
    bool neg = false;
    if (j < len && (t[j] == '+' || t[j] == '-')) {
        neg = t[j] == '-';
        j++;
    }
    if (j >= len || !strtod_digit(t[j])) return i;
    uint64_t v = 0;
    while (j < len && strtod_digit(t[j])) {
        if (v < EXP_VALUE_CAP) v = v * 10 + (t[j] - '0');
        j++;
    }
    value = neg ? -int64_t(v) : int64_t(v);
    return j;
}

void shl128(uint64_t& high, uint64_t& low, uint32_t n) {
    if (n == 0) return;
    if (n >= 128) {
        high = low = 0;
    } else if (n >= 64) {
        high = low << (n - 64);
        low = 0;
    } else {
        high = (high << n) | (low >> (64 - n));
        low <<= n;
    }
}

}  // namespace

bool strtod_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

uint64_t strtod_work_bytes() { return STRTOD_WORK_BYTES; }

uint32_t u64_bitlen(uint64_t v) { return v == 0 ? 0 : 64 - uint32_t(__builtin_clzll(v)); }

uint64_t mul64(uint64_t a, uint64_t b, uint64_t& high) {
    uint64_t al = uint32_t(a), ah = a >> 32, bl = uint32_t(b), bh = b >> 32;
    uint64_t ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
    uint64_t mid = (ll >> 32) + uint32_t(lh) + uint32_t(hl);
    high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    return (mid << 32) | uint32_t(ll);
}

uint32_t bitlen128(uint64_t high, uint64_t low) { return high != 0 ? 64 + u64_bitlen(high) : u64_bitlen(low); }

uint64_t shr128_lo(uint64_t high, uint64_t low, uint32_t n) {
    if (n >= 128) return 0;
    if (n >= 64) return high >> (n - 64);
    if (n == 0) return low;
    return (low >> n) | (high << (64 - n));
}

uint32_t bit128(uint64_t high, uint64_t low, uint32_t n) {
    if (n >= 128) return 0;
    return uint32_t(n >= 64 ? (high >> (n - 64)) & 1 : (low >> n) & 1);
}

bool low128_any(uint64_t high, uint64_t low, uint32_t n) {
    if (n == 0) return false;
    if (n >= 128) return (high | low) != 0;
    if (n >= 64) return low != 0 || (n > 64 && (high << (128 - n)) != 0);
    return (low << (64 - n)) != 0;
}

// The hardware divide gives the same quotient and remainder as restoring binary division, in
// a fraction of the time; high below the divisor keeps the quotient within 64 bits.
uint64_t div128(uint64_t high, uint64_t low, uint64_t divisor, uint64_t& remainder) {
    unsigned __int128 n = (static_cast<unsigned __int128>(high) << 64) | low;
    uint64_t q = uint64_t(n / divisor);
    remainder = uint64_t(n - static_cast<unsigned __int128>(q) * divisor);
    return q;
}

uint64_t pow5_u64(uint32_t n) {
    uint64_t p = 1;
    for (uint32_t i = 0; i < n && i < 64; i++) p *= 5;
    return p;
}

bool strtod_scan(const uint8_t* t, uint64_t len, uint64_t& significand, int64_t& exp10, uint8_t& negative,
                 uint64_t& end) {
    significand = 0;
    exp10 = 0;
    negative = 0;
    end = 0;
    uint64_t i = 0;
    if (i < len && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        i++;
    }
    uint64_t sig = 0;
    uint32_t nsig = 0;
    bool any = false;
    int64_t e = 0;
    for (; i < len && strtod_digit(t[i]); i++) {
        any = true;
        uint32_t d = t[i] - '0';
        if (nsig == 0 && d == 0) continue;
        if (nsig == FAST_MAX_DIGITS) return false;
        sig = sig * 10 + d;
        nsig++;
    }
    if (i < len && t[i] == '.') {
        uint64_t j = i + 1;
        for (; j < len && strtod_digit(t[j]); j++) {
            any = true;
            uint32_t d = t[j] - '0';
            e--;
            if (nsig == 0 && d == 0) continue;
            if (nsig == FAST_MAX_DIGITS) return false;
            sig = sig * 10 + d;
            nsig++;
        }
        if (any) i = j;
    }
    if (!any) return false;
    int64_t ev = 0;
    i = scan_exponent(t, len, i, ev);
    significand = sig;
    exp10 = e + ev;
    end = i;
    return true;
}

uint64_t strtod_pack(uint64_t high, uint64_t low, int64_t exp2, uint8_t sticky, uint32_t mode, uint8_t& ok) {
    ok = 0;
    uint32_t L = bitlen128(high, low);
    if (L == 0) return 0;
    uint64_t m;
    if (L <= 53) {
        m = low << (53 - L);
        exp2 -= 53 - L;
        if (mode == MODE_ODD && sticky) m |= 1;
    } else {
        uint32_t sh = L - 53;
        m = shr128_lo(high, low, sh);
        exp2 += sh;
        bool round = bit128(high, low, sh - 1) != 0;
        bool st = sticky || low128_any(high, low, sh - 1);
        if (mode == MODE_ODD) {
            if (round || st) m |= 1;
        } else if (round && (st || (m & 1))) {
            m++;
            if (m == HIDDEN << 1) {
                m = HIDDEN;
                exp2++;
            }
        }
    }
    if (exp2 < MIN_EXP2 || exp2 >= INF_EXP2 || m < HIDDEN) return 0;
    ok = 1;
    return (uint64_t(exp2 + 1075) << 52) + (m - HIDDEN);
}

uint64_t strtod_fast(uint64_t significand, int64_t exp10, uint32_t mode, uint8_t& ok) {
    ok = 0;
    if (significand == 0 || exp10 > FAST_MAX_EXP10 || exp10 < -FAST_MAX_EXP10) return 0;
    if (exp10 >= 0) {
        // 10^e = 5^e * 2^e, and 5^27 < 2^63 keeps the product within 128 bits.
        uint64_t high;
        uint64_t low = mul64(significand, pow5_u64(uint32_t(exp10)), high);
        return strtod_pack(high, low, exp10, 0, mode, ok);
    }
    uint64_t d = pow5_u64(uint32_t(-exp10));
    uint32_t s = 63 + u64_bitlen(d) - u64_bitlen(significand);
    uint64_t high = 0, low = significand;
    shl128(high, low, s);
    uint64_t rem;
    uint64_t q = div128(high, low, d, rem);
    return strtod_pack(0, q, exp10 - int64_t(s), rem != 0, mode, ok);
}

namespace {

// Eisel and Lemire's method (Number Parsing at a Gigabyte per Second, 2021): w × 10^q for a
// significand of at most 19 digits is rounded to nearest even from its product with a 128-bit
// truncation of 5^q. With w exact, the truncation never moves the rounding (Mushtak and Lemire,
// 2023), so the answer needs no big-number fallback. Answers the bits of the positive double.
uint64_t eisel_lemire(uint64_t w, int64_t q) {
    using u128 = unsigned __int128;
    if (q < num_pow_data::POW5_MIN_Q) return 0;                 // below half the least subnormal
    if (q > num_pow_data::POW5_MAX_Q) return uint64_t(0x7FF) << 52;  // beyond the largest double
    int lz = __builtin_clzll(w);
    w <<= lz;
    const uint64_t* p = num_pow_data::POW5_128 + 2 * (q - num_pow_data::POW5_MIN_Q);
    u128 first = u128(w) * p[0];
    uint64_t high = uint64_t(first >> 64), low = uint64_t(first);
    constexpr uint64_t PRECISION_MASK = 0x1FF;  // 64 - (52 + 3) bits below the ones kept
    if ((high & PRECISION_MASK) == PRECISION_MASK) {
        uint64_t second_high = uint64_t((u128(w) * p[1]) >> 64);
        low += second_high;
        if (second_high > low) high++;
    }
    int upper = int(high >> 63);
    int shift = upper + 64 - 52 - 3;
    uint64_t mantissa = high >> shift;
    // floor(q × log2(10)) + 63, exact over the table's range.
    int64_t power2 = (((152170 + 65536) * q) >> 16) + 63 + upper - lz + 1023;
    if (power2 <= 0) {  // subnormal
        if (-power2 + 1 >= 64) return 0;
        mantissa >>= -power2 + 1;
        mantissa += mantissa & 1;
        mantissa >>= 1;
        power2 = mantissa < HIDDEN ? 0 : 1;
        return (uint64_t(power2) << 52) | (mantissa & (HIDDEN - 1));
    }
    // An exact halfway case shows as a product with nothing below the kept bits; only these
    // powers can produce one, and ties go to even.
    if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == high) mantissa &= ~uint64_t(1);
    mantissa += mantissa & 1;
    mantissa >>= 1;
    if (mantissa >= (HIDDEN << 1)) {
        mantissa = HIDDEN;
        power2++;
    }
    if (power2 >= 0x7FF) return uint64_t(0x7FF) << 52;
    return (uint64_t(power2) << 52) | (mantissa & (HIDDEN - 1));
}

}  // namespace

bool strtod_short(const uint8_t* text, uint64_t len, uint64_t& consumed, uint32_t mode, uint64_t& bits) {
    consumed = 0;
    bits = 0;
    uint64_t sig, end;
    int64_t e;
    uint8_t neg;
    if (!strtod_scan(text, len, sig, e, neg, end)) return false;
    uint64_t sign = uint64_t(neg) << 63;
    if (sig == 0) {
        bits = sign;
        consumed = end;
        return true;
    }
    uint8_t ok;
    uint64_t b = strtod_fast(sig, e, mode, ok);
    if (!ok) return false;
    bits = b | sign;
    consumed = end;
    return true;
}

namespace {

// Nearest rounding of up to 19 significant digits at any exponent without big numbers; false
// for longer texts and for no number.
bool strtod_nearest_short(const uint8_t* text, uint64_t len, uint64_t& consumed, uint64_t& bits) {
    // Powers of ten that doubles hold exactly: a significand below 2^53 times or over one of
    // them is a single correctly rounded operation (Clinger).
    static constexpr double EXACT_POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t sig, end;
    int64_t e;
    uint8_t neg;
    if (!strtod_scan(text, len, sig, e, neg, end)) return false;
    uint64_t sign = uint64_t(neg) << 63;
    consumed = end;
    if (sig == 0) {
        bits = sign;
    } else if (sig <= HIDDEN << 1 && e >= -22 && e <= 22) {
        double d = double(sig);
        d = e < 0 ? d / EXACT_POW10[-e] : d * EXACT_POW10[e];
        bits = f64_bits(d) | sign;
    } else {
        bits = eisel_lemire(sig, e) | sign;
    }
    return true;
}

}  // namespace

uint64_t strtod_quot(const BigNum& a, const BigNum& b, BigNum& sa, BigNum& sb, BigNum& st, int64_t shift) {
    bn_copy(sa, a);
    bn_copy(sb, b);
    if (shift >= 0) {
        bn_shl(sa, uint64_t(shift));
    } else {
        bn_shl(sb, uint64_t(-shift));
    }
    return bn_div_q(sa, sb, st);
}

uint64_t strtod_mode(const uint8_t* t, uint64_t len, void* scratch, uint64_t& consumed, uint32_t mode) {
    uint64_t fast_bits;
    if (mode == MODE_NEAREST ? strtod_nearest_short(t, len, consumed, fast_bits)
                             : strtod_short(t, len, consumed, mode, fast_bits)) {
        return fast_bits;
    }
    consumed = 0;
    if (scratch == nullptr) return 0;  // nothing to work in: read as no number

    auto* limbs = static_cast<uint32_t*>(scratch);
    BigNum D, X, Y, A, B, T;
    bn_init(D, limbs + 0 * BN_LIMBS, BN_LIMBS);
    bn_init(X, limbs + 1 * BN_LIMBS, BN_LIMBS);
    bn_init(Y, limbs + 2 * BN_LIMBS, BN_LIMBS);
    bn_init(A, limbs + 3 * BN_LIMBS, BN_LIMBS);
    bn_init(B, limbs + 4 * BN_LIMBS, BN_LIMBS);
    bn_init(T, limbs + 5 * BN_LIMBS, BN_LIMBS);

    // Collect the significant digits, at most SLOW_MAX_DIGITS of them; the rest only moves the
    // exponent and notes whether anything non-zero was dropped.
    uint64_t i = 0;
    bool neg = false;
    if (i < len && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        i++;
    }
    uint32_t ndig = 0;
    int64_t e = 0;
    bool any = false, truncated = false;
    // Digits go into D nine at a time, so a long text costs one multiplication per nine digits.
    uint32_t chunk = 0, chunk_len = 0;
    constexpr uint32_t POW10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    auto take = [&](uint32_t d) {
        chunk = chunk * 10 + d;
        if (++chunk_len == 9) {
            bn_mul_small(D, POW10[9]);
            bn_add_small(D, chunk);
            chunk = 0;
            chunk_len = 0;
        }
    };
    for (; i < len && strtod_digit(t[i]); i++) {
        any = true;
        uint32_t d = t[i] - '0';
        if (ndig == 0 && d == 0) continue;
        if (ndig < SLOW_MAX_DIGITS) {
            take(d);
            ndig++;
        } else {
            e++;
            if (d != 0) truncated = true;
        }
    }
    if (i < len && t[i] == '.') {
        uint64_t j = i + 1;
        for (; j < len && strtod_digit(t[j]); j++) {
            any = true;
            uint32_t d = t[j] - '0';
            if (ndig == 0 && d == 0) {
                e--;
            } else if (ndig < SLOW_MAX_DIGITS) {
                take(d);
                ndig++;
                e--;
            } else if (d != 0) {
                truncated = true;
            }
        }
        if (any) i = j;
    }
    if (!any) return 0;
    int64_t ev = 0;
    i = scan_exponent(t, len, i, ev);
    consumed = i;
    e += ev;
    if (chunk_len != 0) {
        bn_mul_small(D, POW10[chunk_len]);
        bn_add_small(D, chunk);
    }
    uint64_t sign = neg ? uint64_t(1) << 63 : 0;
    if (truncated) {  // a final 1 stands for the non-zero tail and breaks every tie correctly
        bn_mul_small(D, 10);
        bn_add_small(D, 1);
        e--;
    }
    if (bn_is_zero(D)) return sign;
    int64_t I = int64_t(ndig) + e;
    if (I - 1 >= INF_DIGIT_POS) return sign | 0x7FF0000000000000ull;
    if (I <= ZERO_DIGIT_POS) return sign;

    // The value is X / Y * 2^e exactly: 10^e = 5^e * 2^e, and keeping the power of two as a
    // shift makes the powers shorter (13 decimal exponents per multiplication, not 9).
    bn_copy(X, D);
    bn_set_u64(Y, 1);
    if (e > 0) bn_mul_pow5(X, uint64_t(e));
    if (e < 0) bn_mul_pow5(Y, uint64_t(-e));

    // A 53-bit quotient q = floor(X * 2^(s + e) / Y), with value ~ q * 2^-s.
    int64_t bx = int64_t(bn_bitlen(X)), by = int64_t(bn_bitlen(Y));
    int64_t s = by - bx + 53 - e;
    // That start gives 53 or 54 bits; when the leading bits of X and Y already show X is the
    // greater once aligned, start one lower and save a division.
    uint64_t xt = bn_bits_from(X, uint64_t(bx > 64 ? bx - 64 : 0)) << (bx < 64 ? 64 - bx : 0);
    uint64_t yt = bn_bits_from(Y, uint64_t(by > 64 ? by - 64 : 0)) << (by < 64 ? 64 - by : 0);
    if (xt > yt) s--;
    uint64_t q = 0;
    for (int tries = 0; tries < QUOT_TRIES; tries++) {
        q = strtod_quot(X, Y, A, B, T, s + e);
        uint32_t bl = u64_bitlen(q);
        if (bl == 53) break;
        s += 53 - int64_t(bl);
    }
    int64_t exp2 = -s;
    if (exp2 < MIN_EXP2) {  // subnormal or zero: fix the exponent and take what bits remain
        q = strtod_quot(X, Y, A, B, T, -MIN_EXP2 + e);
        exp2 = MIN_EXP2;
    }
    if (mode == MODE_ODD) {
        if (!bn_is_zero(A)) q |= 1;
    } else {
        bn_shl(A, 1);
        int c = bn_cmp(A, B);
        if (c > 0 || (c == 0 && (q & 1))) {
            q++;
            if (q == HIDDEN << 1) {
                q = HIDDEN;
                exp2++;
            }
        }
    }
    if (exp2 >= INF_EXP2) return sign | 0x7FF0000000000000ull;
    if (q == 0) return sign;
    if (q < HIDDEN) return sign | q;
    return sign | ((uint64_t(exp2 + 1075) << 52) + (q - HIDDEN));
}

uint64_t strtod(const uint8_t* text, uint64_t len, void* scratch, uint64_t& consumed) {
    return strtod_mode(text, len, scratch, consumed, MODE_NEAREST);
}

uint64_t strtod_odd(const uint8_t* text, uint64_t len, void* scratch, uint64_t& consumed) {
    return strtod_mode(text, len, scratch, consumed, MODE_ODD);
}

// ---- readers ----------------------------------------------------------------------------------

namespace {

uint32_t odd_to_f32_bits(uint64_t bits) { return f32_bits(float(bits_f64(bits))); }

}  // namespace

uint64_t read_f64_bits(const uint8_t* text, uint64_t len, uint64_t& bits) {
    uint64_t consumed;
    if (strtod_nearest_short(text, len, consumed, bits)) return consumed;
    bits = 0;
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return 0;
    bits = strtod_mode(text, len, scratch + DTOA_MAP_BYTES, consumed, MODE_NEAREST);
    return consumed;
}

uint64_t read_f64(const uint8_t* text, uint64_t len, double& value) {
    uint64_t bits;
    uint64_t n = read_f64_bits(text, len, bits);
    value = bits_f64(bits);
    return n;
}

bool text_to_f64_bits(const uint8_t* text, uint64_t len, uint64_t& bits) {
    uint64_t n = read_f64_bits(text, len, bits);
    return n > 0 && n == len;
}

bool text_to_f64(const uint8_t* text, uint64_t len, double& value) {
    uint64_t n = read_f64(text, len, value);
    return n > 0 && n == len;
}

uint64_t read_f32_bits(const uint8_t* text, uint64_t len, uint32_t& bits) {
    bits = 0;
    uint8_t* scratch = process_scratch();
    if (scratch == nullptr) return 0;
    uint64_t consumed;
    uint64_t d = strtod_mode(text, len, scratch + DTOA_MAP_BYTES, consumed, MODE_ODD);
    bits = odd_to_f32_bits(d);
    return consumed;
}

uint64_t read_f32(const uint8_t* text, uint64_t len, float& value) {
    uint32_t bits;
    uint64_t n = read_f32_bits(text, len, bits);
    value = bits_f32(bits);
    return n;
}

bool text_to_f32(const uint8_t* text, uint64_t len, float& value) {
    uint64_t n = read_f32(text, len, value);
    return n > 0 && n == len;
}

bool text_to_f32_bits(const uint8_t* text, uint64_t len, uint32_t& bits) {
    uint64_t n = read_f32_bits(text, len, bits);
    return n > 0 && n == len;
}

uint64_t read_f64_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint64_t& bits) {
    bits = 0;
    if (scratch == nullptr) return 0;
    uint64_t consumed;
    bits = strtod_mode(text, len, scratch, consumed, MODE_NEAREST);
    return consumed;
}

uint64_t read_f64_at(const uint8_t* text, uint64_t len, void* scratch, double& value) {
    uint64_t bits;
    uint64_t n = read_f64_bits_at(text, len, scratch, bits);
    value = bits_f64(bits);
    return n;
}

bool text_to_f64_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint64_t& bits) {
    uint64_t n = read_f64_bits_at(text, len, scratch, bits);
    return n > 0 && n == len;
}

bool text_to_f64_at(const uint8_t* text, uint64_t len, void* scratch, double& value) {
    uint64_t n = read_f64_at(text, len, scratch, value);
    return n > 0 && n == len;
}

uint64_t read_f32_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint32_t& bits) {
    uint64_t consumed;
    bits = odd_to_f32_bits(strtod_mode(text, len, scratch, consumed, MODE_ODD));
    return consumed;
}

uint64_t read_f32_at(const uint8_t* text, uint64_t len, void* scratch, float& value) {
    uint32_t bits;
    uint64_t n = read_f32_bits_at(text, len, scratch, bits);
    value = bits_f32(bits);
    return n;
}

bool text_to_f32_at(const uint8_t* text, uint64_t len, void* scratch, float& value) {
    uint64_t n = read_f32_at(text, len, scratch, value);
    return n > 0 && n == len;
}

bool text_to_f32_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint32_t& bits) {
    uint64_t n = read_f32_bits_at(text, len, scratch, bits);
    return n > 0 && n == len;
}

}  // namespace num
