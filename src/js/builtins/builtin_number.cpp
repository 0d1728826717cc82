// Number and Boolean: the constructors, the Number predicates and Number.prototype toString,
// valueOf and toFixed, Boolean.prototype toString and valueOf. toFixed works on the exact
// decimal expansion of the double, so its rounding is that of the true binary value.
#include <cstring>

#include "foundation/math.h"
#include "js/builtins/builtin.h"

namespace builtin {

using val::JsStr;

namespace {

constexpr uint64_t ID_NUMBER = 140;
// number_fn recognises the four predicates by the range from this id to ID_IS_SAFE_INTEGER, so
// they must stay consecutive.
constexpr uint64_t ID_IS_NAN = 141;
constexpr uint64_t ID_IS_FINITE = 142;
constexpr uint64_t ID_IS_INTEGER = 143;
constexpr uint64_t ID_IS_SAFE_INTEGER = 144;
constexpr uint64_t ID_TO_STRING = 145;
constexpr uint64_t ID_VALUE_OF = 146;
constexpr uint64_t ID_TO_FIXED = 147;
constexpr uint64_t ID_BOOLEAN = 160;
constexpr uint64_t ID_BOOL_TO_STRING = 161;
constexpr uint64_t ID_BOOL_VALUE_OF = 162;

constexpr uint32_t FIXED_MAX = 100;
// From this magnitude on, to_fixed hands over to number_to_string, which also bounds the integer
// digits its text buffer has to hold.
constexpr double FIXED_LIMIT = 1e21;
// Half of the last place of toFixed(100) is 5e-101, so a magnitude below this limit rounds to zero
// for every permitted digit count.
constexpr double TINY_FOR_FIXED = 1e-102;
// The longest text is 1 + 22 + 1 + 100 = 124 characters, so this leaves a little room. Raising
// FIXED_MAX means raising this too.
constexpr uint64_t FIXED_TEXT_MAX = 128;
constexpr uint64_t RADIX_FRACTION_DIGITS = 20;
// Integer digits of a double in radix 2 at most (2^1024 has 1025).
constexpr uint64_t RADIX_INT_DIGITS = 1100;
constexpr double TWO_POW_53 = 9007199254740992.0;
constexpr uint32_t KEY_PROTOTYPE = 59;

// Also used when a throw is pending while status is STATUS_OK, so a caller can't tell that case
// from the status alone and has to ask thrown() as well.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

Result<uint64_t> answer_num(Realm* realm, double x) {
    Result<val::Value> v = val::realm_num(realm, x);
    return {v.status, v.value};
}

bool finite(double x) { return x == x && x != math::INF() && x != -math::INF(); }

// ECMA-262 GetPrototypeFromConstructor: new.target's "prototype" when it is an object, else the
// realm's own prototype of the kind.
Result<uint64_t> wrap(Realm* realm, uint64_t prim, uint64_t nt) {
    // The wrapper is made first and its prototype exchanged afterwards, so when nt is no object or
    // its "prototype" is none, the one from to_object simply stays.
    Result<uint64_t> o = interp::to_object(realm, prim);
    if (!o.ok() || thrown(realm)) return undef(realm, o.status);
    if (val::is_object(nt)) {
        Result<val::Key> k = val::key_for_name(realm, KEY_PROTOTYPE);
        if (!k.ok()) return undef(realm, k.status);
        // The lookup can run a getter written in script, hence the check for a pending throw
        // before the result is used.
        Result<uint64_t> p = interp::get_prop(realm, nt, k.value);
        if (!p.ok() || thrown(realm)) return undef(realm, p.status);
        JsObj* obj = val::as_obj(o.value);
        JsObj* proto = val::as_obj(p.value);
        if (obj && proto && val::obj_proto(obj) != proto) val::obj_set_proto(obj, proto);
    }
    return o;
}

// Called without arguments the result is 0, while an explicit undefined goes through to_number and
// gives NaN. That is why the count is tested and not the value. An nt of 0 means a plain call,
// which returns the primitive; otherwise wrap makes the object.
Result<uint64_t> number_ctor(Realm* realm, Args* args, uint64_t nt) {
    double x = 0.0;
    if (nargs(args) > 0) {
        // Reduced to a primitive before the BigInt test, because an object may convert to a
        // BigInt, and to_number would reject a BigInt with a TypeError where Number(1n) has to
        // answer 1.
        Result<uint64_t> p = interp::to_primitive(realm, arg(realm, args, 0), interp::HINT_NUMBER);
        if (!p.ok() || thrown(realm)) return undef(realm, p.status);
        const interp::BigIntOps* bi = realm->ctx->bigint;
        if (val::is_bigint(p.value) && bi != nullptr) {
            x = bi->bi_to_f64(p.value);
        } else {
            // Works on the primitive already obtained, not on the argument, so an object's
            // conversion methods run only once.
            Result<uint64_t> n = interp::to_number(realm, p.value);
            if (!n.ok() || thrown(realm)) return undef(realm, n.status);
            x = math::math_f64(n.value);
        }
    }
    Result<uint64_t> v = answer_num(realm, x);
    if (!v.ok() || nt == 0) return v;
    return wrap(realm, v.value, nt);
}

// Nothing is converted here: a value that is not a number primitive answers false, so
// Number.isNaN("x") is false, unlike the global isNaN.
Result<uint64_t> predicate(Realm* realm, uint64_t id, Args* args) {
    uint64_t v = arg(realm, args, 0);
    if (!val::is_number(v)) return {STATUS_OK, val::realm_bool(realm, 0)};
    double x = val::num_value(v);
    bool r = false;
    switch (id) {
        case ID_IS_NAN: r = x != x; break;
        case ID_IS_FINITE: r = finite(x); break;
        case ID_IS_INTEGER: r = finite(x) && math::trunc(x) == x; break;
        // Stands for ID_IS_SAFE_INTEGER, the only other id number_fn lets through.
        default: r = finite(x) && math::trunc(x) == x && __builtin_fabs(x) <= max_safe_integer(); break;
    }
    return {STATUS_OK, val::realm_bool(realm, r ? 1 : 0)};
}

// Appends ASCII text to a string being built.
[[nodiscard]] uint32_t push_ascii(JsStr* s, const char* text, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        uint32_t st = val::str_push(s, uint8_t(text[i]));
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// trunc goes toward zero, so a negative value with a fraction needs one less: -2.5 truncates to
// -2, which is above x, and gives -3.
double floor_of(double x) {
    double t = math::trunc(x);
    return x < t ? t - 1.0 : t;
}

}  // namespace

// Takes digits 0 to 35: 10 gives 'a' and 35 gives 'z'.
uint32_t dig_char(uint32_t digit) { return digit < 10 ? '0' + digit : 'a' + (digit - 10); }

// Splits x into integer and fraction, collects integer digits from the lowest up and pushes them
// in reverse, then draws fraction digits by repeated multiplication. 10.5 in radix 2: 10 yields 0,
// 1, 0, 1, pushed as 1010; 0.5 x 2 = 1 yields the digit 1 and leaves 0, so the text is 1010.1. The
// radix must already be within 2 to 36.
Result<uint64_t> radix_string(Realm* realm, double x, uint32_t radix) {
    if (!finite(x)) return interp::number_to_string(realm, x);
    Result<JsStr*> s = val::str_new(realm);
    if (!s.ok()) return {s.status, 0};
    if (x < 0) {
        if (val::str_push(s.value, '-') != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        x = -x;
    }
    double i = floor_of(x);
    double g = x - i;
    uint8_t digits[RADIX_INT_DIGITS];
    uint64_t n = 0;
    const double r = double(radix);
    // The loops below produce no digit for zero, so 0.5 would otherwise start with the point.
    if (i == 0) digits[n++] = 0;
    // Below 2^53 the integer part is exact in 64 bits, and its digits are the same as below.
    if (i < TWO_POW_53) {
        for (uint64_t v = uint64_t(i); v > 0; v /= radix) digits[n++] = uint8_t(v % radix);
        // Keeps the floating-point loop below from adding the same digits again.
        i = 0;
    }
    while (i >= 1 && n < RADIX_INT_DIGITS) {
        digits[n++] = uint8_t(math::trunc(math::fmod(i, r)));
        i = floor_of(i / r);
    }
    while (n > 0) {
        if (val::str_push(s.value, dig_char(digits[--n])) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    if (g > 0) {
        if (val::str_push(s.value, '.') != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        // Stops early once the fraction is used up; otherwise the digits are cut off at the limit,
        // not rounded.
        for (uint64_t k = 0; k < RADIX_FRACTION_DIGITS && g > 0; k++) {
            double t = g * r;
            double d = floor_of(t);
            g = t - d;
            if (val::str_push(s.value, dig_char(uint32_t(d))) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        }
    }
    return {STATUS_OK, val::as_value(s.value)};
}

namespace {

// The limbs of the exact expansion: 10^9 each; a limb times 2^31 or 5^13 plus a carry stays
// within 64 bits.
constexpr uint64_t LIMB_BASE = 1000000000;
// 96 limbs hold 864 digits, more than the 767 that the longest expansion needs.
constexpr uint64_t LIMB_MAX = 96;
constexpr int64_t LIMB_TWO_CHUNK = 31;
// Thirteen factors at a time keep the passes few: the 1,074 fives of the smallest exponent take
// 83.
constexpr int64_t LIMB_FIVE_CHUNK = 13;
constexpr uint64_t LIMB_FIVE_POW = 1220703125;  // 5^13

}  // namespace

// Writes all digits, highest first, so that the value is 0.d0d1d2... x 10^point. Trailing zeros
// stay: 0.5 is 2^52 x 2^-53, which becomes 2^52 x 5^53 = 5 x 10^52, that is 53 digits with the
// point at 53 - 53 = 0.
uint32_t exakt_von(double x, ExactDecimal& d) {
    const uint64_t bits = math::math_bits(x);
    d.count = 0;
    d.point = 0;
    d.negative = uint8_t(bits >> 63);
    const uint64_t e_field = (bits >> 52) & 0x7FF;
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    uint64_t m = e_field > 0 ? frac + (uint64_t(1) << 52) : frac;
    int64_t e = e_field > 0 ? int64_t(e_field) - 1075 : -1074;
    // Zero has to leave here: it would produce no limb, and the code below reads limb[nl - 1].
    if (m == 0) {
        d.digits[0] = 0;
        d.count = 1;
        d.point = 1;
        return 1;
    }
    // m x 2^e as the integer m x 2^e (e > 0) or m x 5^-e with the point -e places from the
    // right, worked in base 10^9 limbs (least significant first): at most 767 digits.
    uint32_t limb[LIMB_MAX];
    uint64_t nl = 0;
    while (m > 0) {
        limb[nl++] = uint32_t(m % LIMB_BASE);
        m /= LIMB_BASE;
    }
    // Multiplies the whole number by f in place; what is carried out of the top limb becomes new
    // limbs, so the top limb is never 0.
    auto scale = [&](uint64_t f) {
        uint64_t carry = 0;
        for (uint64_t i = 0; i < nl; i++) {
            uint64_t v = uint64_t(limb[i]) * f + carry;
            limb[i] = uint32_t(v % LIMB_BASE);
            carry = v / LIMB_BASE;
        }
        while (carry > 0 && nl < LIMB_MAX) {
            limb[nl++] = uint32_t(carry % LIMB_BASE);
            carry /= LIMB_BASE;
        }
    };
    for (int64_t left = e; left > 0; left -= LIMB_TWO_CHUNK)
        scale(uint64_t(1) << (left < LIMB_TWO_CHUNK ? left : LIMB_TWO_CHUNK));
    // At most one of the two loops runs, depending on the sign of e. For e = -53 this one makes
    // four passes with 5^13 and a last one with 5.
    for (int64_t left = -e; left > 0; left -= LIMB_FIVE_CHUNK) {
        uint64_t f = LIMB_FIVE_POW;
        if (left < LIMB_FIVE_CHUNK) {
            f = 1;
            for (int64_t i = 0; i < left; i++) f *= 5;
        }
        scale(f);
    }
    uint64_t n = 0;
    // The top limb is written without leading zeros, so its length has to be counted first.
    for (uint32_t top = limb[nl - 1]; top > 0; top /= 10) n++;
    for (uint32_t top = limb[nl - 1], i = 0; i < n; i++, top /= 10) d.digits[n - 1 - i] = uint8_t(top % 10);
    // Every lower limb fills exactly nine places, since its leading zeros are digits of the
    // number: a limb of 5 is written 000000005.
    for (uint64_t j = nl - 1; j > 0; j--) {
        uint32_t v = limb[j - 1];
        for (uint64_t i = 9; i > 0; i--, v /= 10) d.digits[n + i - 1] = uint8_t(v % 10);
        n += 9;
    }
    d.count = n;
    d.point = e >= 0 ? int64_t(n) : int64_t(n) + e;
    return 1;
}

namespace {

constexpr int64_t ANFANG_MAX_E = 11;     // m < 2^53 shifted left stays below 2^64
constexpr int64_t ANFANG_MIN_E = -124;   // a 124-bit fraction times 10 stays below 2^128

}  // namespace

// The quick way for zero and for magnitudes from 2^-72 to below 2^64; for others it returns 0 and
// leaves d untouched. The integer part is written in full, then fraction digits follow until the
// fraction ends, n reaches sig or frac places are done. They are cut, not rounded. 0.0625 gives
// digits 6, 2, 5 with point -1, its first zero having moved the point.
uint32_t exakt_anfang(double x, ExactDecimal& d, uint64_t sig, uint64_t frac) {
    using u128 = unsigned __int128;
    const uint64_t bits = math::math_bits(x);
    const uint64_t e_field = (bits >> 52) & 0x7FF;
    const uint64_t frac_bits = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t m = e_field > 0 ? frac_bits + (uint64_t(1) << 52) : frac_bits;
    const int64_t e = e_field > 0 ? int64_t(e_field) - 1075 : -1074;
    // Zero is let through although its exponent of -1074 is out of range, because it needs no
    // arithmetic.
    if (m != 0 && (e > ANFANG_MAX_E || e < ANFANG_MIN_E)) return 0;
    d.negative = uint8_t(bits >> 63);
    if (m == 0) {
        d.digits[0] = 0;
        d.count = 1;
        d.point = 1;
        return 1;
    }
    if (sig > EXACT_DIGITS) sig = EXACT_DIGITS;
    const uint32_t shift = e < 0 ? uint32_t(-e) : 0;
    uint64_t whole = 0;
    u128 rest = 0;
    if (e >= 0) {
        whole = m << e;
    } else if (shift < 64) {
        // Split off only below 64, as shifting a 64-bit value by 64 or more is undefined. From
        // there on m, being below 2^53, is all fraction anyway.
        whole = m >> shift;
        rest = m & ((uint64_t(1) << shift) - 1);
    } else {
        rest = m;
    }
    uint64_t n = 0;
    if (whole > 0) {
        uint8_t tmp[20];
        uint64_t t = 0;
        for (uint64_t v = whole; v > 0; v /= 10) tmp[t++] = uint8_t(v % 10);
        while (t > 0) d.digits[n++] = tmp[--t];
    }
    d.point = int64_t(n);
    // Each round takes one factor of two out of the denominator 2^shift, so the fraction ends
    // within shift rounds.
    const u128 mask = (u128(1) << shift) - 1;
    // fd counts every place after the point, leading zeros included, while n counts only stored
    // digits.
    for (uint64_t fd = 0; rest != 0 && n < sig && fd < frac; fd++) {
        rest *= 10;
        const uint8_t digit = uint8_t(rest >> shift);
        rest &= mask;
        if (n == 0 && digit == 0) {
            d.point--;
            continue;
        }
        d.digits[n++] = digit;
    }
    // Can be 0 when all frac places were zeros: 0.001 with frac 2 leaves no digits and point -2.
    d.count = n;
    return 1;
}

// Rounds the magnitude half up at the first dropped digit, then lays out the text. 1.005 with f =
// 2 is really 1.00499..., so the digits are 1, 0, 0, 4 with point 1; index 3 holds 4 and the
// answer is 1.00. An exact tie goes away from zero: 2.5 gives 3 and -2.5 gives -3. f must not
// exceed FIXED_MAX.
Result<uint64_t> to_fixed(Realm* realm, double x, uint32_t f) {
    if (!finite(x) || __builtin_fabs(x) >= FIXED_LIMIT) return interp::number_to_string(realm, x);
    // 1.1 KB of digits: kept off the collected heap, on the native stack.
    // Only the digits up to the rounding one are read: the fast expansion stops there.
    ExactDecimal d;
    // One place more than is printed, because that digit decides the rounding.
    const bool fast = exakt_anfang(x, d, EXACT_DIGITS, uint64_t(f) + 1) != 0;
    if (!fast && __builtin_fabs(x) < TINY_FOR_FIXED) {
        // Below half of the last place of toFixed(100) every digit is 0; the expansion (up to
        // 1,074 rounds over 767 digits) is not needed.
        d.negative = __builtin_signbit(x) ? 1 : 0;
        d.digits[0] = 0;
        d.count = 1;
        // Puts p at -102 + 100 = -2 at most, so no digit is kept and none rounds up.
        d.point = -int64_t(FIXED_MAX) - 2;
    } else if (!fast) {
        std::memset(&d, 0, sizeof d);
        exakt_von(x, d);
    }
    const int64_t count = int64_t(d.count);
    // Index of the first digit to drop. Negative means that a zero stands there, ahead of the
    // stored digits, so the result is zero; at count or beyond there is nothing to round.
    int64_t p = d.point + int64_t(f);
    int64_t kept = 0;
    if (p < 0) {
        kept = 0;
    } else if (p < count) {
        kept = p;
        if (d.digits[p] >= 5) {
            int64_t i = p - 1;
            while (i >= 0 && d.digits[i] == 9) d.digits[i--] = 0;
            if (i >= 0) {
                d.digits[i]++;
            } else {
                // Only nines were kept, or nothing at all, so the carry becomes a new leading
                // digit. 9.96 with f = 1 keeps 9, 9, turns them to 0, 0 and ends as 1, 0, 0 with
                // point 2, printed 10.0. With p = 0, as for 0.6 and f = 0, it makes the single
                // digit 1.
                std::memmove(d.digits + 1, d.digits, uint64_t(p));
                d.digits[0] = 1;
                kept = p + 1;
                d.point++;
            }
        }
    } else {
        kept = count;
    }
    // Laid out here and made a string once: a sign, at most 22 integer digits (|x| < 10^21,
    // rounded up once), the point and 100 fraction digits.
    uint8_t text[FIXED_TEXT_MAX];
    uint64_t len = 0;
    // ECMA-262: only x < 0 is signed, so -0 prints as 0 while a negative value rounding to zero
    // keeps its minus.
    if (x < 0) text[len++] = '-';
    if (d.point < 1) {
        text[len++] = '0';
    } else {
        for (int64_t i = 0; i < d.point && len < FIXED_TEXT_MAX; i++)
            text[len++] = uint8_t(i < kept ? '0' + d.digits[i] : '0');
    }
    if (f > 0 && len + 1 + f <= FIXED_TEXT_MAX) {
        text[len++] = '.';
        for (int64_t k = 0; k < int64_t(f); k++) {
            // Before the first stored digit or past the kept ones the place is 0. For 0.0625 with
            // f = 4 the point is -1, so k = 0 prints 0 and the next three print 6, 2, 5.
            int64_t pos = d.point + k;
            text[len++] = uint8_t((pos < 0 || pos >= kept) ? '0' : '0' + d.digits[pos]);
        }
    }
    Result<JsStr*> s = val::str_from_ascii(realm, text, len);
    return {s.status, val::as_value(s.value)};
}

Result<uint64_t> number_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (id == ID_NUMBER) return number_ctor(realm, args, nt);
    if (id >= ID_IS_NAN && id <= ID_IS_SAFE_INTEGER) return predicate(realm, id, args);
    // The constructor and the predicates have returned by now, as they ignore this_v; what remains
    // needs a Number receiver.
    if (id > ID_TO_FIXED) return interp::throw_error(realm, interp::ERR_TYPE, "native not implemented", 22);
    uint64_t prim = this_prim(this_v, uint32_t(val::TAG_NUMBER));
    // Tested before any argument is converted, since conversion can run script and a wrong
    // receiver has to throw first.
    if (prim == 0) return type_err(realm, "not a Number", 12);
    const double x = val::num_value(prim);
    if (id == ID_VALUE_OF) return answer_num(realm, x);
    uint64_t a0 = arg(realm, args, 0);
    if (id == ID_TO_STRING) {
        if (val::is_undefined(a0)) return interp::number_to_string(realm, x);
        Result<uint64_t> r = interp::to_integer(realm, a0);
        if (!r.ok() || thrown(realm)) return undef(realm, r.status);
        double radix = math::math_f64(r.value);
        // Written as a negated range so that a NaN would fail it too; the cast to uint32_t below
        // relies on the range.
        if (!(radix >= 2 && radix <= 36))
            return interp::throw_error(realm, interp::ERR_RANGE, "toString radix out of range", 27);
        if (radix == 10) return interp::number_to_string(realm, x);
        return radix_string(realm, x, uint32_t(radix));
    }
    Result<uint64_t> r = interp::to_integer(realm, a0);
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    double f = math::math_f64(r.value);
    // Comes before to_fixed looks at x, so even NaN.toFixed(101) throws. It also keeps the text
    // within its buffer.
    if (!(f >= 0 && f <= FIXED_MAX))
        return interp::throw_error(realm, interp::ERR_RANGE, "toFixed digits out of range", 27);
    return to_fixed(realm, x, uint32_t(f));
}

Result<uint64_t> boolean_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (id == ID_BOOLEAN) {
        bool b = interp::to_boolean(realm, arg(realm, args, 0));
        uint64_t v = val::realm_bool(realm, b ? 1 : 0);
        if (nt == 0) return {STATUS_OK, v};
        // The object is truthy whatever it holds, so new Boolean(false) passes an if.
        return wrap(realm, v, nt);
    }
    if (id != ID_BOOL_TO_STRING && id != ID_BOOL_VALUE_OF)
        return interp::throw_error(realm, interp::ERR_TYPE, "native not implemented", 22);
    // As in number_fn, 0 from this_prim means that the receiver is of the wrong kind; false itself
    // must not be confused with it, so the test is on prim and not on its boolean value.
    uint64_t prim = this_prim(this_v, uint32_t(val::TAG_BOOL));
    if (prim == 0) return type_err(realm, "not a Boolean", 13);
    if (id == ID_BOOL_VALUE_OF) return {STATUS_OK, prim};
    const bool b = val::bool_value(prim);
    Result<JsStr*> s = val::str_new(realm);
    if (!s.ok()) return {s.status, 0};
    uint32_t st = b ? push_ascii(s.value, "true", 4) : push_ascii(s.value, "false", 5);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

}  // namespace builtin
