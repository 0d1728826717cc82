// The core members of Math (NativeIds 180 to 200, reaching here as indices 0 to 20). Special
// values are settled here; the rest goes to the engine's own routines of module math, so every
// build answers the same bits.
#include "foundation/math.h"

#include "js/builtins/builtin.h"

namespace builtin {

namespace {

constexpr uint64_t M_ABS = 0;
constexpr uint64_t M_FLOOR = 1;
constexpr uint64_t M_CEIL = 2;
constexpr uint64_t M_ROUND = 3;
constexpr uint64_t M_TRUNC = 4;
constexpr uint64_t M_SQRT = 5;
constexpr uint64_t M_POW = 6;
constexpr uint64_t M_MIN = 7;
constexpr uint64_t M_MAX = 8;
constexpr uint64_t M_SIGN = 9;
constexpr uint64_t M_EXP = 10;
constexpr uint64_t M_LOG = 11;
constexpr uint64_t M_LOG2 = 12;
constexpr uint64_t M_LOG10 = 13;
constexpr uint64_t M_SIN = 14;
constexpr uint64_t M_COS = 15;
constexpr uint64_t M_TAN = 16;
constexpr uint64_t M_ATAN = 17;
constexpr uint64_t M_ATAN2 = 18;
constexpr uint64_t M_HYPOT = 19;
constexpr uint64_t M_CBRT = 20;

// Arguments converted between two budget steps in min, max and hypot.
constexpr uint64_t ARGS_PER_STEP = 4096;

constexpr double LN2_D = 0.6931471805599453;
constexpr double LN10_D = 2.302585092994046;

struct Num {
    uint32_t status;
    uint8_t ok;  // 0: a throw is pending (or status is not 0)
    double x;
};

Num num_at(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> r = interp::to_number(realm, interp::args_at(realm, args, i));
    if (!r.ok()) return {r.status, 0, 0.0};
    if (interp::abrupt(realm)) return {STATUS_OK, 0, 0.0};
    return {STATUS_OK, 1, math::math_f64(r.value)};
}

bool is_nan(double x) { return x != x; }
bool is_inf(double x) { return x == math::INF() || x == -math::INF(); }
bool neg_bit(double x) { return __builtin_signbit(x) != 0; }

double floor_of(double x) {
    double t = math::trunc(x);
    return x < t ? t - 1.0 : t;
}

// ECMA-262 Math.round: the integer nearest x, ties toward +Infinity. x - floor(x) is exact below
// 2^52, so the tie test sees the argument itself, not x + 0.5 rounded.
double round_of(double x) {
    if (is_nan(x) || is_inf(x)) return x;
    if (x >= 4503599627370496.0 || x <= -4503599627370496.0) return x;
    if (x == 0) return x;
    double f = floor_of(x);
    double r = (x - f >= 0.5) ? f + 1.0 : f;
    if (r == 0 && x < 0) return -0.0;
    return r;
}

// The correctly rounded square root of a finite x > 0 (ECMA-262 and IEEE 754 ask for it): the
// integer square root of the significand scaled to 107 or 108 bits gives 54 bits of root and a
// remainder, rounded to nearest, ties to even.
double sqrt_exact(double x) {
#if defined(__x86_64__)
    // The processor's square root is IEEE 754's, correctly rounded: the same bits, far fewer steps.
    double r;
    __asm__("sqrtsd %1, %0" : "=x"(r) : "x"(x));
    return r;
#else
    const uint64_t bits = math::math_bits(x);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int64_t e = int64_t((bits >> 52) & 0x7FF);
    if (e == 0) {
        e = -1074;
        while ((m & (uint64_t(1) << 52)) == 0) {
            m <<= 1;
            e--;
        }
    } else {
        m |= uint64_t(1) << 52;
        e -= 1075;
    }
    if (e & 1) {
        m <<= 1;
        e--;
    }
    const unsigned __int128 big = static_cast<unsigned __int128>(m) << 54;
    // Digit-by-digit root: 64 rounds for a 128-bit radicand.
    unsigned __int128 rem = big;
    unsigned __int128 root = 0;
    unsigned __int128 bit = static_cast<unsigned __int128>(1) << 126;
    while (bit > rem) bit >>= 2;
    while (bit != 0) {
        if (rem >= root + bit) {
            rem -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    uint64_t q = uint64_t(root);  // 54 bits: 53 and the rounding bit
    const bool half = (q & 1) != 0;
    q >>= 1;
    if (half && (rem != 0 || (q & 1))) q++;
    return math::ldexp(double(q), e / 2 - 26);
#endif
}

double cbrt_of(double x) {
    if (is_nan(x) || is_inf(x) || x == 0) return x;
    bool neg = x < 0;
    double a = neg ? -x : x;
    double y = math::powf(a, 1.0 / 3.0);
    // One Newton step takes the power routine's last-place error out, so that cubes of small
    // integers come back exact.
    if (y > 0 && !is_inf(y)) {
        double y2 = y * y;
        if (y2 > 0 && !is_inf(y2)) {
            double n = y - (y2 * y - a) / (3.0 * y2);
            if (n == n && !is_inf(n)) y = n;
        }
    }
    return neg ? -y : y;
}

double unary(uint64_t index, double x) {
    switch (index) {
        case M_ABS: return __builtin_fabs(x);
        case M_FLOOR: return floor_of(x);
        case M_CEIL: {
            double t = math::trunc(x);
            return x > t ? t + 1.0 : t;
        }
        case M_ROUND: return round_of(x);
        case M_TRUNC: return math::trunc(x);
        case M_SIGN:
            if (x > 0) return 1.0;
            if (x < 0) return -1.0;
            return x;
        default: break;
    }
    if (is_nan(x)) return x;
    switch (index) {
        case M_SQRT:
            if (x < 0) return math::NAN();
            if (x == 0 || is_inf(x)) return x;
            return sqrt_exact(x);
        case M_EXP:
            if (x == math::INF()) return x;
            if (x == -math::INF()) return 0.0;
            return math::exp(x);
        case M_LOG:
        case M_LOG2:
        case M_LOG10: {
            if (x < 0) return math::NAN();
            if (x == 0) return -math::INF();
            if (is_inf(x)) return x;
            if (x == 1) return 0.0;
            // Exact powers of the base answer their exponent exactly.
            if (index == M_LOG2) {
                int64_t e = 0;
                double f = math::frexp(x, &e);
                if (f == 0.5) return double(e - 1);
            }
            if (index == M_LOG10 && x >= 10 && x <= 1e22) {
                double p = 10.0;
                for (int k = 1; k <= 22; k++, p *= 10.0)
                    if (p == x) return double(k);
            }
            double l = math::ln(x);
            if (index == M_LOG2) return l / LN2_D;
            if (index == M_LOG10) return l / LN10_D;
            return l;
        }
        case M_SIN:
        case M_COS:
        case M_TAN: {
            if (is_inf(x)) return math::NAN();
            if (x == 0 && index != M_COS) return x;  // sin and tan keep the sign of a zero
            if (index == M_SIN) return math::sin(x);
            if (index == M_COS) return math::cos(x);
            return math::tan(x);
        }
        case M_ATAN:
            if (x == math::INF()) return math::PI() / 2.0;
            if (x == -math::INF()) return -(math::PI() / 2.0);
            if (x == 0) return x;
            return math::atan(x);
        case M_CBRT: return cbrt_of(x);
        default: return math::NAN();
    }
}

Result<uint64_t> answer(Realm* realm, double x) {
    Result<val::Value> v = val::realm_num(realm, x);
    return {v.status, v.value};
}

Result<uint64_t> pending(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// min and max: every argument is converted, even after a NaN.
Result<uint64_t> min_max(Realm* realm, Args* args, bool is_max) {
    double run = is_max ? -math::INF() : math::INF();
    bool saw_nan = false;
    uint64_t n = interp::args_count(args);
    interp::InterpCtx& c = *realm->ctx;
    for (uint64_t i = 0; i < n; i++) {
        if ((i + 1) % ARGS_PER_STEP == 0 && !interp::step(realm, c)) return pending(realm, STATUS_OK);
        Num a = num_at(realm, args, i);
        if (!a.ok) return pending(realm, a.status);
        if (is_nan(a.x)) {
            saw_nan = true;
            continue;
        }
        if (is_max ? a.x > run : a.x < run) run = a.x;
        // ECMA-262: +0 is larger than -0 here.
        else if (a.x == 0 && run == 0 && neg_bit(run) != neg_bit(a.x) && neg_bit(a.x) != is_max) run = a.x;
    }
    return answer(realm, saw_nan ? math::NAN() : run);
}

// One pass with a running scale (the largest magnitude so far), so that squares of finite
// arguments can neither overflow into an infinite result nor underflow to 0.
Result<uint64_t> hypot(Realm* realm, Args* args) {
    uint64_t n = interp::args_count(args);
    bool saw_inf = false;
    bool saw_nan = false;
    double scale = 0.0;
    double ssq = 0.0;
    interp::InterpCtx& c = *realm->ctx;
    for (uint64_t i = 0; i < n; i++) {
        if ((i + 1) % ARGS_PER_STEP == 0 && !interp::step(realm, c)) return pending(realm, STATUS_OK);
        Num a = num_at(realm, args, i);
        if (!a.ok) return pending(realm, a.status);
        if (is_inf(a.x)) {
            saw_inf = true;
        } else if (is_nan(a.x)) {
            saw_nan = true;
        } else if (a.x != 0) {
            double ax = __builtin_fabs(a.x);
            if (ax > scale) {
                double r = scale / ax;
                ssq = 1.0 + ssq * r * r;
                scale = ax;
            } else {
                double r = ax / scale;
                ssq += r * r;
            }
        }
    }
    if (saw_inf) return answer(realm, math::INF());
    if (saw_nan) return answer(realm, math::NAN());
    if (scale == 0) return answer(realm, 0.0);
    return answer(realm, scale * math::sqrt(ssq));
}

// ECMA-262 Math.atan2 with its table of zeros and infinities; the finite non-zero rest goes to
// math::atan2.
double atan2_full(double y, double x) {
    if (is_nan(y) || is_nan(x)) return math::NAN();
    const double pi = math::PI();
    if (is_inf(y)) {
        double a = x == math::INF() ? pi / 4.0 : x == -math::INF() ? 3.0 * pi / 4.0 : pi / 2.0;
        return y > 0 ? a : -a;
    }
    if (y == 0) {
        bool x_pos = x > 0 || (x == 0 && !neg_bit(x));
        double a = x_pos ? 0.0 : pi;
        return neg_bit(y) ? -a : a;
    }
    if (x == math::INF()) return y > 0 ? 0.0 : -0.0;
    if (x == -math::INF()) return y > 0 ? pi : -pi;
    if (x == 0) return y > 0 ? pi / 2.0 : -(pi / 2.0);
    return math::atan2(y, x);
}

}  // namespace

Result<uint64_t> math_fn(Realm* realm, uint64_t index, Args* args) {
    switch (index) {
        case M_MIN: return min_max(realm, args, false);
        case M_MAX: return min_max(realm, args, true);
        case M_HYPOT: return hypot(realm, args);
        case M_POW: {
            Num b = num_at(realm, args, 0);
            if (!b.ok) return pending(realm, b.status);
            Num e = num_at(realm, args, 1);
            if (!e.ok) return pending(realm, e.status);
            return answer(realm, interp::js_pow(b.x, e.x));
        }
        case M_ATAN2: {
            Num y = num_at(realm, args, 0);
            if (!y.ok) return pending(realm, y.status);
            Num x = num_at(realm, args, 1);
            if (!x.ok) return pending(realm, x.status);
            return answer(realm, atan2_full(y.x, x.x));
        }
        default: break;
    }
    if (index > M_CBRT) return interp::throw_error(realm, interp::ERR_TYPE, "native not implemented", 22);
    Num a = num_at(realm, args, 0);
    if (!a.ok) return pending(realm, a.status);
    return answer(realm, unary(index, a.x));
}

}  // namespace builtin
