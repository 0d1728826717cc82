// The Math members beyond the core ones (NativeIds 2000 to 2015, reaching here as member numbers
// 0 to 15): inverse and hyperbolic functions built on module math, the integer helpers, the
// narrowing roundings, the per-realm random sequence and exact summation.
#include "foundation/math.h"

#include "js/builtins/builtin2.h"

namespace builtin2 {

namespace {

constexpr uint64_t M_ASIN = 0;
constexpr uint64_t M_ACOS = 1;
constexpr uint64_t M_SINH = 2;
constexpr uint64_t M_COSH = 3;
constexpr uint64_t M_TANH = 4;
constexpr uint64_t M_ASINH = 5;
constexpr uint64_t M_ACOSH = 6;
constexpr uint64_t M_ATANH = 7;
constexpr uint64_t M_LOG1P = 8;
constexpr uint64_t M_EXPM1 = 9;
constexpr uint64_t M_CLZ32 = 10;
constexpr uint64_t M_IMUL = 11;
constexpr uint64_t M_FROUND = 12;
constexpr uint64_t M_RANDOM = 13;
constexpr uint64_t M_F16ROUND = 14;
// Has to stay the highest member number, because math2_fn rejects every index above it.
constexpr uint64_t M_SUM_PRECISE = 15;

constexpr double PI_D = 3.141592653589793;
constexpr double LN2_D = 0.6931471805599453;
// Below this magnitude sinh, log1p and expm1 use a short series, because their direct formulas
// subtract nearly equal numbers or add x to 1 and lose its low digits.
constexpr double SMALL = 1e-5;
// Above this x * x + 1 rounds to x * x, and asinh and acosh are ln(2x) to the last place; the
// square in their formulas would overflow from about 1.34e154 on.
constexpr double HUGE_ARG = 268435456.0;  // 2^28
// exp overflows just above this; sinh and cosh go through exp(x / 2) beyond it.
constexpr double EXP_SAFE = 709.0;
// Values summed between two budget steps.
constexpr uint64_t VALUES_PER_STEP = 4096;
// Non-overlapping partials of doubles: fewer than one per bit position of the exponent range.
constexpr uint64_t PARTIALS_MAX = 2112;
// Half of the overflow unit 2^1024. The unit itself is no double, so the summation applies it as
// two of these.
constexpr double TWO_1023 = 8.98846567431158e+307;
constexpr double MAX_DOUBLE = 1.7976931348623157e+308;
constexpr double MAX_ULP = 1.99584030953472e+292;  // 2^971, the last place of MAX_DOUBLE

bool is_nan(double x) { return x != x; }
bool is_inf(double x) { return x == math::INF() || x == -math::INF(); }
double fabs_of(double x) { return __builtin_fabs(x); }

// Shared return for engine failures and pending exceptions: the first carry their status, the
// second come with STATUS_OK and the exception held in the realm.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

Result<uint64_t> answer(Realm* realm, double x) {
    Result<val::Value> v = val::realm_num(realm, x);
    return {v.status, v.value};
}

}  // namespace

// Uses asin(x) = atan2(x, sqrt(1 - x * x)); for 0.5 that is atan2(0.5, 0.8660), about 0.5236. Zero
// is returned as it came so that -0 keeps its sign.
double m_asin(double x) {
    if (is_nan(x) || x == 0) return x;
    if (x > 1 || x < -1) return math::NAN();
    if (x == 1) return PI_D / 2.0;
    if (x == -1) return -(PI_D / 2.0);
    return math::atan2(x, math::sqrt(1.0 - x * x));
}

double m_acos(double x) {
    if (is_nan(x)) return x;
    if (x > 1 || x < -1) return math::NAN();
    return PI_D / 2.0 - m_asin(x);
}

// Computes on the absolute value and puts the sign back at the end, since sinh is odd. NaN, zeros
// and infinities return unchanged.
double m_sinh(double x) {
    if (is_nan(x) || x == 0 || is_inf(x)) return x;
    double a = fabs_of(x);
    double r;
    if (a < SMALL) {
        r = a + a * a * a / 6.0;
    } else if (a > EXP_SAFE) {
        // For a = 710, exp(a) would overflow, but exp(355) is about 1.5e154 and (h / 2) * h gives
        // about 1.1e308. Halving before the second multiplication keeps the product in range, and
        // the 1 / e term is far too small to matter.
        double h = math::exp(a / 2.0);
        r = (h / 2.0) * h;
    } else {
        double e = math::exp(a);
        r = (e - 1.0 / e) / 2.0;
    }
    return x < 0 ? -r : r;
}

double m_cosh(double x) {
    if (is_nan(x)) return x;
    if (is_inf(x)) return math::INF();
    double a = fabs_of(x);
    if (a > EXP_SAFE) {
        double h = math::exp(a / 2.0);
        return (h / 2.0) * h;
    }
    double e = math::exp(a);
    return (e + 1.0 / e) / 2.0;
}

double m_tanh(double x) {
    if (is_nan(x) || x == 0) return x;
    // At 20 the distance from 1 is about 8.5e-18, less than half a last place, so 1 is the rounded
    // answer. The cut also keeps exp(2x) from overflowing, which would make the quotient infinity
    // over infinity.
    if (x > 20) return 1.0;
    if (x < -20) return -1.0;
    double e = math::exp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

double m_asinh(double x) {
    if (is_nan(x) || x == 0 || is_inf(x)) return x;
    // Mirrored because for a large negative x the sum x + sqrt(x * x + 1) would cancel almost
    // completely.
    if (x < 0) return -m_asinh(-x);
    if (x > HUGE_ARG) return math::ln(x) + LN2_D;
    return math::ln(x + math::sqrt(x * x + 1.0));
}

double m_acosh(double x) {
    if (is_nan(x)) return x;
    if (x < 1) return math::NAN();
    if (is_inf(x)) return x;
    if (x > HUGE_ARG) return math::ln(x) + LN2_D;
    return math::ln(x + math::sqrt(x * x - 1.0));
}

double m_atanh(double x) {
    if (is_nan(x) || x == 0) return x;
    if (x > 1 || x < -1) return math::NAN();
    // The ends are answered directly, so the quotient below has neither a zero divisor nor a zero
    // result.
    if (x == 1) return math::INF();
    if (x == -1) return -math::INF();
    return 0.5 * math::ln((1.0 + x) / (1.0 - x));
}

// There is no separate NaN test: NaN fails each comparison and comes out of the series as NaN.
// Returning zero unchanged preserves -0.
double m_log1p(double x) {
    if (x == 0) return x;
    if (x < -1) return math::NAN();
    if (x == -1) return -math::INF();
    if (fabs_of(x) > SMALL) return math::ln(1.0 + x);
    double x2 = x * x;
    return x - x2 / 2.0 + x2 * x / 3.0 - x2 * x2 / 4.0;
}

// Follows the same plan as m_log1p: zero keeps its sign, larger arguments use the direct formula,
// and small ones and NaN go through the series.
double m_expm1(double x) {
    if (x == 0) return x;
    if (fabs_of(x) > SMALL) return math::exp(x) - 1.0;
    double x2 = x * x;
    return x + x2 / 2.0 + x2 * x / 6.0 + x2 * x2 / 24.0;
}

// Round to the binary format with m fraction bits and maximum exponent E (IEEE 754, ties to
// even), giving the result back as a double.
double narrow(double x, uint32_t m, int32_t E) {
    if (is_nan(x) || is_inf(x) || x == 0) return x;
    const uint64_t bits = math::math_bits(x);
    const uint64_t sign = bits & (uint64_t(1) << 63);
    const double inf = sign ? -math::INF() : math::INF();
    const double zero = sign ? -0.0 : 0.0;
    int64_t e = int64_t((bits >> 52) & 0x7FF) - 1023;
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    // Fraction bits to drop: 29 when m is 23, 42 when m is 10.
    const uint32_t d = 52 - m;
    if (e > E) return inf;
    // Results with a normal exponent, from 1 - E up to E, keep their implicit leading bit, so only
    // the fraction is rounded.
    if (e >= 1 - E) {
        uint64_t q = frac >> d;
        uint64_t r = frac & ((uint64_t(1) << d) - 1);
        uint64_t h = uint64_t(1) << (d - 1);
        // With m = 10, 2049 lies halfway between neighbours with q = 0 and q = 1 and stays at the
        // even 2048, while 2051 has q = 1 and goes up to 2052.
        if (r > h || (r == h && (q & 1))) q++;
        // Rounding up a fraction of all ones carries into the exponent. With m = 10 and E = 15,
        // 65520 has q = 1023, becomes 1024, and the exponent 16 then exceeds E, giving infinity.
        if (q == (uint64_t(1) << m)) {
            e++;
            q = 0;
            if (e > E) return inf;
        }
        return math::math_f64(sign | (uint64_t(e + 1023) << 52) | (q << d));
    }
    int64_t s = int64_t(1 - E) - e;
    // Anything further down is below half the smallest subnormal. Subnormal doubles also leave
    // here, so the implicit bit added next is right for every value that gets that far.
    if (s > int64_t(m) + 1) return zero;
    const uint64_t sig = (uint64_t(1) << 52) | frac;
    const uint64_t shift = uint64_t(d) + uint64_t(s);
    if (shift >= 64) return zero;
    uint64_t q = sig >> shift;
    uint64_t r = sig & ((uint64_t(1) << shift) - 1);
    uint64_t h = uint64_t(1) << (shift - 1);
    // With m = 10 and E = 15, 2^-25 is exactly half the smallest step and rounds to the even 0,
    // while 1.5 times that rounds to q = 1, which is 2^-24.
    if (r > h || (r == h && (q & 1))) q++;
    if (q == 0) return zero;
    double v = math::ldexp(double(q), int64_t(1 - E) - int64_t(m));
    return sign ? -v : v;
}

namespace {

// ECMA-262 Math.sumPrecise's exact sum of finite non-zero values: Shewchuk's non-overlapping
// partials, with an overflow count in units of 2^1024 so that intermediate sums beyond the
// double range cancel exactly.
struct Summer {
    // Only the first n slots hold data, ordered by increasing magnitude. The exact total is their
    // sum plus overflow times 2^1024.
    double partials[PARTIALS_MAX];
    uint64_t n;
    int64_t overflow;
};

// Needs |x| >= |y|, which the callers arrange. hi is the rounded sum and lo its exact error: 1e16
// and 1 give hi = 1e16 and lo = 1.
void fast_two_sum(double x, double y, double* hi, double* lo) {
    *hi = x + y;
    *lo = y - (*hi - x);
}

// Carries x up through the partials, keeping each rounding error and compacting in place; used
// never passes j, so no unread partial is overwritten. Adding 1e16, 1 and -1e16 leaves partials
// 1e16, then 1 and 1e16, then just 1, where plain addition would give 0.
void sum_add(Summer& s, double x) {
    uint64_t used = 0;
    for (uint64_t j = 0; j < s.n; j++) {
        double y = s.partials[j];
        if (fabs_of(x) < fabs_of(y)) {
            double t = x;
            x = y;
            y = t;
        }
        double hi, lo;
        fast_two_sum(x, y, &hi, &lo);
        if (is_inf(hi)) {
            double sign = hi > 0 ? 1.0 : -1.0;
            // Moves one 2^1024 out of the sum and redoes the addition in range. For 2^1023 +
            // 2^1023, overflow becomes 1, x becomes -2^1023, and the repeated sum is 0.
            s.overflow += hi > 0 ? 1 : -1;
            x = (x - sign * TWO_1023) - sign * TWO_1023;
            if (fabs_of(x) < fabs_of(y)) {
                double t = x;
                x = y;
                y = t;
            }
            fast_two_sum(x, y, &hi, &lo);
        }
        if (lo != 0) s.partials[used++] = lo;
        x = hi;
    }
    s.n = used;
    if (x != 0 && s.n < PARTIALS_MAX) s.partials[s.n++] = x;
}

// Rounds once, by adding partials from the largest down until a step is inexact. It may write to
// the partials, so the Summer is spent afterwards.
double sum_result(Summer& s) {
    int64_t n = int64_t(s.n) - 1;
    double hi = 0.0;
    double lo = 0.0;
    if (s.overflow != 0) {
        double next = n >= 0 ? s.partials[n] : 0.0;
        n--;
        // Two or more units, or one unit with a remainder of the same sign, cannot come back into
        // range. A single unit with an opposite remainder still can.
        if (s.overflow > 1 || s.overflow < -1 || (s.overflow > 0 && next > 0) || (s.overflow < 0 && next < 0))
            return s.overflow > 0 ? math::INF() : -math::INF();
        // Halved, so that the arithmetic stays within range.
        fast_two_sum(double(s.overflow) * TWO_1023, next / 2.0, &hi, &lo);
        // Only next was halved for the sum, so the error is scaled back here, and hi is doubled
        // once it is known to fit.
        lo *= 2.0;
        if (is_inf(2.0 * hi)) {
            // Exactly half a last place below 2^1024 rounds to infinity unless a further partial
            // of the opposite sign pulls it down to the largest double.
            if (hi > 0) {
                if (hi == TWO_1023 && lo == -(MAX_ULP / 2.0) && n >= 0 && s.partials[n] < 0) return MAX_DOUBLE;
                return math::INF();
            }
            if (hi == -TWO_1023 && lo == (MAX_ULP / 2.0) && n >= 0 && s.partials[n] > 0) return -MAX_DOUBLE;
            return -math::INF();
        }
        if (lo != 0) {
            // Puts the error into the slot that next just vacated, so the loop below takes it as
            // the largest remaining partial.
            s.partials[n + 1] = lo;
            n++;
            lo = 0.0;
        }
        hi *= 2.0;
    }
    while (n >= 0) {
        double x = hi;
        double y = s.partials[n];
        n--;
        fast_two_sum(x, y, &hi, &lo);
        if (lo != 0) break;
    }
    // A rounding error of exactly half a last place: the next partial decides the direction.
    if (n >= 0 && ((lo < 0 && s.partials[n] < 0) || (lo > 0 && s.partials[n] > 0))) {
        // Doubling lo gives a whole last place only on an exact tie, which the comparison with yr
        // detects. For 1e16, 1 and 1e-20, hi is 1e16, lo is 1 and the next partial is positive, so
        // the result moves up to 1e16 + 2.
        double y = lo * 2.0;
        double x = hi + y;
        double yr = x - hi;
        if (y == yr) hi = x;
    }
    return hi;
}

// Also the starting state, so an empty iterable, like one holding only -0, sums to -0.
constexpr uint8_t SUM_MINUS_ZERO = 0;
constexpr uint8_t SUM_FINITE = 1;
constexpr uint8_t SUM_PLUS_INF = 2;
constexpr uint8_t SUM_MINUS_INF = 3;
constexpr uint8_t SUM_NAN = 4;

}  // namespace

// Reads the iterable once, tracking special values in state and passing finite non-zero numbers to
// sum_add. Items are not converted: anything but a number raises a type error.
Result<uint64_t> sum_precise(Realm* realm, uint64_t items) {
    if (val::is_nullish(items)) return type_err(realm, "Math.sumPrecise needs an iterable", 33);
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, items, &it);
    if (st != STATUS_OK || thrown(realm)) return undef(realm, st);
    // 17 KB of partials on the native stack, which the collector never needs to see.
    Summer s;
    // Setting the counts is enough, since slots at or beyond n are not read before they are
    // written.
    s.n = 0;
    s.overflow = 0;
    uint8_t state = SUM_MINUS_ZERO;
    uint64_t count = 0;
    interp::InterpCtx& c = *realm->ctx;
    for (;;) {
        uint64_t v = 0;
        Result<uint8_t> got = interp::iter_step(realm, &it, &v);
        if (!got.ok()) return undef(realm, got.status);
        if (thrown(realm) || got.value == 0) break;
        // Checks the budget every 4096 values so that a long or endless iterable can be stopped;
        // the iterator is closed before leaving.
        if (++count % VALUES_PER_STEP == 0 && !interp::step(realm, c)) {
            if (interp::iter_close(realm, &it) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            return undef(realm, STATUS_OK);
        }
        if (!val::is_number(v)) {
            Result<uint64_t> e = interp::make_error(realm, interp::ERR_TYPE, "Math.sumPrecise takes numbers only", 34);
            if (!e.ok()) return undef(realm, e.status);
            interp::throw_value(realm, e.value);
            if (interp::iter_close(realm, &it) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            return undef(realm, STATUS_OK);
        }
        // The answer is settled, but the walk goes on because a later item that is not a number
        // must still throw.
        if (state == SUM_NAN) continue;
        double x = val::num_value(v);
        if (is_nan(x)) {
            state = SUM_NAN;
        } else if (x == math::INF()) {
            state = state == SUM_MINUS_INF ? SUM_NAN : SUM_PLUS_INF;
        } else if (x == -math::INF()) {
            // -0 leaves the state alone while +0 makes it finite, so -0 and -0 give -0, but -0 and
            // +0 give +0. Once an infinity was seen, finite values no longer count.
            state = state == SUM_PLUS_INF ? SUM_NAN : SUM_MINUS_INF;
        } else if (!(x == 0 && __builtin_signbit(x)) && (state == SUM_MINUS_ZERO || state == SUM_FINITE)) {
            state = SUM_FINITE;
            if (x != 0) sum_add(s, x);
        }
    }
    // The loop ends the same way for an exhausted iterator and for an exception, so the two are
    // told apart here.
    if (thrown(realm)) return undef(realm, STATUS_OK);
    switch (state) {
        case SUM_NAN: return answer(realm, math::NAN());
        case SUM_PLUS_INF: return answer(realm, math::INF());
        case SUM_MINUS_INF: return answer(realm, -math::INF());
        case SUM_MINUS_ZERO: return answer(realm, -0.0);
        default: return answer(realm, sum_result(s));
    }
}

// The first switch takes members with their own argument handling; the others share one conversion
// to double and the second switch. Each conversion is checked for a throw before the next one
// runs.
Result<uint64_t> math2_fn(Realm* realm, uint64_t index, Args* args) {
    switch (index) {
        case M_CLZ32: {
            Result<uint32_t> u = interp::to_uint32(realm, arg(realm, args, 0));
            if (!u.ok() || thrown(realm)) return undef(realm, u.status);
            uint32_t v = u.value;
            uint32_t n = 0;
            // The bound on n makes 0 end at 32; an input of 1 is shifted 31 times and gives 31.
            while (n < 32 && (v & 0x80000000u) == 0) {
                v <<= 1;
                n++;
            }
            return answer(realm, double(n));
        }
        case M_IMUL: {
            Result<int32_t> a = interp::to_int32(realm, arg(realm, args, 0));
            if (!a.ok() || thrown(realm)) return undef(realm, a.status);
            Result<int32_t> b = interp::to_int32(realm, arg(realm, args, 1));
            if (!b.ok() || thrown(realm)) return undef(realm, b.status);
            // Multiplies unsigned because signed overflow is undefined in C++. For -1 and 5 the
            // product wraps to 4294967291, which reads as -5 when signed.
            uint32_t p = uint32_t(a.value) * uint32_t(b.value);
            return answer(realm, double(int32_t(p)));
        }
        case M_RANDOM: {
            // xorshift64 over the realm's state, which the realm seeds from the system.
            uint64_t x = val::realm_rand(realm);
            // Zero maps to itself under these steps, so the sequence depends on a non-zero state;
            // a non-zero state never turns into zero.
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            val::realm_set_rand(realm, x);
            // The top 53 bits divided by 2^53 fit a double exactly, so the result can be 0 but
            // stays below 1.
            return answer(realm, double(x >> 11) / 9007199254740992.0);
        }
        case M_SUM_PRECISE: return sum_precise(realm, arg(realm, args, 0));
        default: break;
    }
    // Tested before the argument is converted, so an unknown member number has no conversion side
    // effects.
    if (index > M_SUM_PRECISE) return interp::throw_error(realm, interp::ERR_TYPE, "native not implemented", 22);
    Result<double> n = num_arg(realm, args, 0);
    if (!n.ok() || thrown(realm)) return undef(realm, n.status);
    const double x = n.value;
    switch (index) {
        case M_ASIN: return answer(realm, m_asin(x));
        case M_ACOS: return answer(realm, m_acos(x));
        case M_SINH: return answer(realm, m_sinh(x));
        case M_COSH: return answer(realm, m_cosh(x));
        case M_TANH: return answer(realm, m_tanh(x));
        case M_ASINH: return answer(realm, m_asinh(x));
        case M_ACOSH: return answer(realm, m_acosh(x));
        case M_ATANH: return answer(realm, m_atanh(x));
        case M_LOG1P: return answer(realm, m_log1p(x));
        case M_EXPM1: return answer(realm, m_expm1(x));
        case M_FROUND: return answer(realm, narrow(x, 23, 127));
        case M_F16ROUND: return answer(realm, narrow(x, 10, 15));
        default: return answer(realm, math::NAN());
    }
}

}  // namespace builtin2
