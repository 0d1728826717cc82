// Number.prototype toExponential, toPrecision and toLocaleString. With a digit count both
// formatting methods round the exact binary value (ECMA-262: of two candidates the larger), from
// the exact decimal expansion that toFixed uses; toExponential without one prints the shortest
// round-trip digits.
#include <cstring>

#include "foundation/math.h"
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"

namespace builtin2 {

namespace {

// Calls enter at number2_fn, which checks the receiver and the digit count and hands finite values
// to format. That lays the text out in a fixed Text buffer, taking its digits from exact_digits
// when a count applies and from dec_of otherwise. dec_of reads its digits back from the printed
// number, and dec_round shortens such a record, so these two work on shortest digits and not on
// the exact binary value.
constexpr uint64_t ID_TO_EXPONENTIAL = 2300;
constexpr uint64_t ID_TO_PRECISION = 2301;
constexpr uint64_t ID_TO_LOCALE_STRING = 2302;
constexpr uint64_t MAX_DIGITS = 101;  // toExponential(100)

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

bool finite(double x) { return x == x && x != math::INF() && x != -math::INF(); }

// n significant digits of |x| rounded half up on its exact value; the exponent of the first.
// A zero gives n zero digits and exponent 0.
void exact_digits(double x, uint64_t n, uint8_t* out, int64_t* exponent) {
    builtin::ExactDecimal d;
    // When the first call returns false the record is cleared before the second fills it, so
    // nothing left from the first attempt is read below.
    if (!builtin::exakt_anfang(x, d, n + 1, UINT64_MAX)) {
        std::memset(&d, 0, sizeof d);
        builtin::exakt_von(x, d);
    }
    std::memset(out, 0, n);
    uint64_t z = 0;
    while (z < d.count && d.digits[z] == 0) z++;
    if (z == d.count) {
        *exponent = 0;
        return;
    }
    // Leading zeros lower the exponent: digits 0,0,1,5 with point 1 stand for 0.015, z is 2 and e
    // is 1 - 1 - 2 = -2.
    int64_t e = d.point - 1 - int64_t(z);
    for (uint64_t i = 0; i < n; i++) out[i] = z + i < d.count ? d.digits[z + i] : 0;
    // The first dropped digit decides alone, because the expansion is exact: a 5 there means at
    // least half, and a tie goes up. So 2.5 at one digit gives 3.
    if (z + n < d.count && d.digits[z + n] >= 5) {
        uint64_t i = n;
        while (i > 0 && out[i - 1] == 9) out[--i] = 0;
        if (i > 0) {
            out[i - 1]++;
        } else {
            // All n digits were nines and are zero now. 99.6 at two digits becomes 1,0 and its
            // exponent goes from 1 to 2. This write needs n to be at least 1.
            out[0] = 1;
            e++;
        }
    }
    *exponent = e;
}

// The text is laid out here and made a string once: a sign, 101 digits, a point, "e", a sign
// and three exponent digits at most (or "0." and five zeros before 100 digits).
constexpr uint64_t TEXT_MAX = 128;
struct Text {
    uint8_t b[TEXT_MAX];
    uint64_t n;
};

void put(Text& t, uint8_t c) {
    // A byte past the end is dropped without an error, so TEXT_MAX must cover the longest layout.
    if (t.n < TEXT_MAX) t.b[t.n++] = c;
}

void put_digits(Text& t, const uint8_t* digits, uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; i++) put(t, uint8_t('0' + digits[i]));
}

// d0.d1...d(n-1)e+x
void put_exponential(Text& t, const uint8_t* digits, uint64_t n, int64_t e) {
    put(t, uint8_t('0' + digits[0]));
    if (n >= 2) {
        put(t, '.');
        put_digits(t, digits, 1, n);
    }
    put(t, 'e');
    put(t, e < 0 ? '-' : '+');
    // The negation is done in unsigned arithmetic, which is defined even for the smallest int64_t.
    uint64_t m = e < 0 ? uint64_t(0) - uint64_t(e) : uint64_t(e);
    uint8_t tmp[24];
    uint64_t k = 0;
    // Digits come out lowest first and are then popped in reverse. The test stands at the end so
    // that exponent 0 still prints one digit, as in "5e+0".
    do {
        tmp[k++] = uint8_t('0' + m % 10);
        m /= 10;
    } while (m > 0);
    while (k > 0) put(t, tmp[--k]);
}

Result<uint64_t> format(Realm* realm, uint64_t id, double x, int64_t k, bool has_arg) {
    Text out;
    out.n = 0;
    // ECMA-262 signs only x < 0: negative zero prints without a minus.
    if (x < 0) put(out, '-');
    const double a = __builtin_fabs(x);
    uint8_t digits[MAX_DIGITS];
    int64_t e = 0;
    if (id == ID_TO_EXPONENTIAL) {
        if (!has_arg) {
            DecDigits d;
            uint32_t st = dec_of(realm, a, d);
            if (st != STATUS_OK) return {st, 0};
            if (a == 0) d.exponent = 0;
            put_exponential(out, d.digits, d.count, d.exponent);
        } else {
            // One digit stands before the point, so k = 100 needs 101 digits, which is exactly
            // MAX_DIGITS.
            uint64_t n = uint64_t(k) + 1;
            exact_digits(a, n, digits, &e);
            put_exponential(out, digits, n, e);
        }
    } else {
        const uint64_t p = uint64_t(k);
        exact_digits(a, p, digits, &e);
        // The test uses the exponent after rounding: 99.9 at two digits is 1,0 with e = 2, so it
        // prints "1.0e+2".
        if (e < -6 || e >= int64_t(p)) {
            put_exponential(out, digits, p, e);
        } else if (e >= 0) {
            for (uint64_t i = 0; i < p; i++) {
                // With e = p - 1 this index is not reached and no point is written: 12.5 gives
                // "12.5" at three digits but "13" at two.
                if (int64_t(i) == e + 1) put(out, '.');
                put(out, uint8_t('0' + digits[i]));
            }
        } else {
            put(out, '0');
            put(out, '.');
            // For 0.05 the exponent is -2, so one zero goes between the point and the first digit.
            for (int64_t i = 0; i < -e - 1; i++) put(out, '0');
            put_digits(out, digits, 0, p);
        }
    }
    Result<val::JsStr*> s = val::str_from_ascii(realm, out.b, out.n);
    return {s.status, val::as_value(s.value)};
}

}  // namespace

void dec_new(DecDigits& d) { std::memset(&d, 0, sizeof d); }

uint32_t dec_of(Realm* realm, double x, DecDigits& d) {
    dec_new(d);
    // Such values have no digits to parse; the record keeps count 0 and the flag alone tells the
    // caller.
    if (!finite(x)) {
        d.not_finite = 1;
        return STATUS_OK;
    }
    // The sign bit is read instead of comparing with 0, so negative zero counts as negative too.
    d.negative = __builtin_signbit(x) ? 1 : 0;
    Result<uint64_t> t = interp::number_to_string(realm, __builtin_fabs(x));
    if (!t.ok()) return t.status;
    const uint64_t len = val::str_len(t.value);
    uint64_t point = 0;
    bool has_point = false;
    bool in_exp = false;
    bool exp_neg = false;
    int64_t exp = 0;
    uint64_t seen = 0;
    for (uint64_t i = 0; i < len; i++) {
        uint32_t u = val::str_at(t.value, i);
        if (in_exp) {
            if (u == '-') exp_neg = true;
            else if (u != '+' && exp < 100000) exp = exp * 10 + int64_t(u - '0');
        } else if (u == '.') {
            point = seen;
            has_point = true;
        } else if (u == 'e') {
            in_exp = true;
        } else {
            if (d.count < DEC_DIGITS) d.digits[d.count++] = uint8_t(u - '0');
            // Digits that no longer fit are still counted, so the position of the point stays
            // right.
            seen++;
        }
    }
    const int64_t int_digits = int64_t(has_point ? point : d.count);
    uint64_t z = 0;
    while (z + 1 < d.count && d.digits[z] == 0) z++;
    if (z > 0) {
        // At least one digit is kept, so zero stays a single 0. The two ranges overlap, hence
        // memmove.
        std::memmove(d.digits, d.digits + z, d.count - z);
        d.count -= z;
    }
    // "0.00123" has one integer digit and z = 3, giving 1 + 0 - 3 - 1 = -3; "1.5e-7" gives 1 - 7 -
    // 0 - 1 = -7.
    d.exponent = int_digits + (exp_neg ? -exp : exp) - int64_t(z) - 1;
    while (d.count >= 2 && d.digits[d.count - 1] == 0) d.count--;
    if (d.count == 1 && d.digits[0] == 0) d.exponent = 0;
    return STATUS_OK;
}

// Rounds the stored decimal digits half up, or pads with zeros when n asks for more. Shortest
// digits 1,0,0,5 of 1.005 at n = 3 become 1,0,1, whereas exact_digits gives 1,0,0, since the
// binary value lies just below.
void dec_round(DecDigits& d, uint64_t n) {
    if (n > DEC_DIGITS) n = DEC_DIGITS;
    if (n >= d.count) {
        for (uint64_t i = d.count; i < n; i++) d.digits[i] = 0;
        d.count = n;
        return;
    }
    const bool up = d.digits[n] >= 5;
    d.count = n;
    if (!up) return;
    uint64_t i = n;
    while (i > 0 && d.digits[i - 1] == 9) d.digits[--i] = 0;
    if (i > 0) {
        d.digits[i - 1]++;
    } else {
        d.digits[0] = 1;
        d.exponent++;
    }
}

Result<uint64_t> number2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    uint64_t prim = builtin::this_prim(this_v, uint32_t(val::TAG_NUMBER));
    if (prim == 0) return type_err(realm, "not a Number on this receiver", 29);
    const double x = val::num_value(prim);
    if (id == ID_TO_LOCALE_STRING) return interp::number_to_string(realm, x);
    if (id != ID_TO_EXPONENTIAL && id != ID_TO_PRECISION)
        return interp::throw_error(realm, interp::ERR_TYPE, "native not implemented", 22);
    const uint64_t a = arg(realm, args, 0);
    const bool has_arg = !val::is_undefined(a);
    if (id == ID_TO_PRECISION && !has_arg) return interp::number_to_string(realm, x);
    Result<uint64_t> r = interp::to_integer(realm, a);
    if (!r.ok() || thrown(realm)) return undef(realm, r.status);
    const double k = math::math_f64(r.value);
    // This comes after the argument conversion, whose side effects and exceptions must still
    // happen, and before the range check, so NaN with 200 digits prints "NaN" and raises no
    // RangeError.
    if (!finite(x)) return interp::number_to_string(realm, x);
    if (id == ID_TO_EXPONENTIAL) {
        // The negated form also rejects a NaN count, and it bounds k before the cast to an integer
        // below.
        if (has_arg && !(k >= 0 && k <= 100))
            return range_err(realm, "toExponential takes between 0 and 100 digits", 44);
    } else if (!(k >= 1 && k <= 100)) {
        return range_err(realm, "toPrecision takes between 1 and 100 digits", 42);
    }
    return format(realm, id, x, int64_t(k), has_arg);
}

}  // namespace builtin2
