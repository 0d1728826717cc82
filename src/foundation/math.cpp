#include "foundation/math.h"

#include "foundation/math_trig_data.h"

#undef NAN

namespace math {

namespace {

constexpr uint64_t SIGN_BIT = 0x8000000000000000ull;
constexpr uint64_t EXP_MASK = 0x7FF0000000000000ull;
constexpr uint64_t FRAC_MASK = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t INF_BITS = 0x7FF0000000000000ull;
constexpr uint64_t HALF_EXP_FIELD = 0x3FE0000000000000ull;
constexpr uint32_t SIGN_BIT32 = 0x80000000u;
constexpr uint32_t INF_BITS32 = 0x7F800000u;

constexpr double EXP_HIGH = 709.9;
constexpr double EXP_LOW = 745.2;
constexpr int EXP_TERMS = 16;
constexpr double SQRT_HALF = math_f64(0x3FE6A09E667F3BCDull);
constexpr int LN_TERMS = 12;
constexpr double TAN_PI_12 = math_f64(0x3FD126145E9ECD56ull);
constexpr double SQRT3 = math_f64(0x3FFBB67AE8584CAAull);
constexpr int ATAN_TERMS = 14;
constexpr int SIN_TERMS = 9;
constexpr double POWF_INT_LIMIT = 1024.0;
constexpr int64_t LDEXP_STEP = 1000;
constexpr double TWO_POW_1000 = math_f64(0x7E70000000000000ull);
constexpr double TWO_POW_M1000 = math_f64(0x0170000000000000ull);
constexpr double MIN_NORMAL = math_f64(0x0010000000000000ull);
constexpr double TWO_POW_54 = math_f64(0x4350000000000000ull);

// The Newton iteration of sqrt needs at most 543 rounds (smallest subnormal); the cap only
// guards against a two-value cycle, which would otherwise never meet the c = p test.
constexpr int SQRT_MAX_ROUNDS = 1100;
// powi multiplies one factor at a time, as the results are defined; beyond this count it
// switches to repeated squaring so that a huge exponent cannot stall the caller.
constexpr uint64_t POWI_LINEAR_LIMIT = 1u << 16;
// Argument reduction of atan nests a few calls at most; the bound keeps it finite whatever
// rounding does near the reduction thresholds.
constexpr int ATAN_MAX_NEST = 8;

double atan_at(double x, int nest);

}  // namespace

double sqrt(double x) {
    // The quiet NaN of positive sign, not whatever 0/0 gives on this processor.
    if (x < 0) return NAN();
    if (x == 0) return 0.0;
    if (x != x) return x;
    if (math_bits(x) == INF_BITS) return x;
    double c = x < 1.0 ? 1.0 : x;
    double p = 0.0;
    for (int i = 0; c != p && i < SQRT_MAX_ROUNDS; i++) {
        double q = x / c;
        double s = c + q;
        double n = s / 2.0;
        p = c;
        c = n;
    }
    return c;
}

double exp(double x) {
    if (x != x) return x;
    if (x > EXP_HIGH) return INF();
    if ((0 - EXP_LOW) > x) return 0.0;
    double q = x / LN2();
    double t = trunc(q);
    double f = q - t;
    double k = f >= 0.5 ? t + 1 : (-0.5 >= f ? t - 1 : t);
    double r = x - k * LN2();
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= EXP_TERMS; i++) {
        term = term * r / double(i);
        sum = sum + term;
    }
    return ldexp(sum, int64_t(k));
}

double ln(double x) {
    if (x != x) return x;
    if (x < 0) return NAN();
    if (x == 0) return 0 - INF();
    if (math_bits(x) == INF_BITS) return x;
    int64_t e = 0;
    double m = frexp(x, &e);
    if (SQRT_HALF > m) {
        m = m * 2.0;
        e = e - 1;
    }
    double s = (m - 1.0) / (m + 1.0);
    double s2 = s * s;
    double power = s, acc = s;
    for (int i = 1; i <= LN_TERMS; i++) {
        power = power * s2;
        acc = acc + power / double(2 * i + 1);
    }
    return (2.0 * acc) + double(e) * LN2();
}

double log2(double x) { return ln(x) / LN2(); }
double log10(double x) { return ln(x) / LN10(); }

double powf(double x, double y) {
    if (trunc(y) == y && fabs(y) <= POWF_INT_LIMIT) {
        int64_t n = int64_t(y);
        double base = x;
        if (n < 0) {
            base = 1.0 / x;
            n = -n;
        }
        double r = 1.0;
        for (int64_t i = 0; i < n; i++) r = r * base;
        return r;
    }
    if (x < 0) return NAN();
    if (x == 0) return y > 0 ? 0.0 : INF();
    return exp(y * ln(x));
}

double powi(double x, int64_t n) {
    double base = x;
    uint64_t count = 0;
    if (n < 0) {
        base = 1.0 / x;
        n = int64_t(0 - uint64_t(n));  // the smallest value stays negative: no factors
    }
    if (n > 0) count = uint64_t(n);
    double r = 1.0;
    if (count <= POWI_LINEAR_LIMIT) {
        for (uint64_t i = 0; i < count; i++) r = r * base;
        return r;
    }
    double b = base;
    while (count > 0) {
        if (count & 1) r = r * b;
        b = b * b;
        count >>= 1;
    }
    return r;
}

double sin_core(double x) {
    double r2 = x * x;
    double term = x, sum = x;
    for (int i = 1; i <= SIN_TERMS; i++) {
        term = 0 - (term * r2 / double(int64_t(2 * i) * int64_t(2 * i + 1)));
        sum = sum + term;
    }
    return sum;
}

double cos_core(double x) {
    double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int i = 1; i <= SIN_TERMS; i++) {
        term = 0 - (term * x2 / double(int64_t(2 * i - 1) * int64_t(2 * i)));
        sum = sum + term;
    }
    return sum;
}

namespace {

// Sine, cosine and tangent reduce x to r = x - n pi/2 with |r| <= pi/4, carried as a pair of
// doubles, and evaluate the kernel that quadrant n mod 4 asks for. Reduction and kernels keep
// enough bits that every result lies within one unit in the last place of the exact value.
namespace td = math_trig_data;

struct Pair {
    double hi;
    double lo;  // |lo| <= half an ulp of hi
};

// Below this, sin x and tan x round to x and cos x to 1 (x^2 / 2 < 2^-55).
constexpr double TRIG_TINY = math_f64(0x3E40000000000000ull);  // 2^-27
constexpr double PIO4 = math_f64(0x3FE921FB54442D18ull);
// Below this the quadrant count stays under 2^20, so n times a 33-bit piece of pi/2 is exact.
constexpr double CODY_WAITE_LIMIT = math_f64(0x4138000000000000ull);  // 1.5 * 2^20
constexpr double SPLITTER = 134217729.0;                                 // 2^27 + 1
constexpr double TWO_POW_22 = math_f64(0x4150000000000000ull);
constexpr double TWO_POW_75 = math_f64(0x44A0000000000000ull);
constexpr double TWO_POW_M128 = math_f64(0x37F0000000000000ull);

Pair two_sum(double a, double b) {
    double s = a + b;
    double bb = s - a;
    double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// The exact product as a pair, by Veltkamp's splitting (no fused multiply-add).
Pair two_prod(double a, double b) {
    double p = a * b;
    double ca = SPLITTER * a, cb = SPLITTER * b;
    double ah = ca - (ca - a), bh = cb - (cb - b);
    double al = a - ah, bl = b - bh;
    double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

// 64 bits of 2/pi starting k bits after the binary point; bits before it and past the table
// are zeros.
uint64_t two_over_pi_at(int64_t k) {
    if (k <= -64) return 0;
    if (k < 0) return td::TWO_OVER_PI[0] >> uint64_t(-k);
    uint64_t w = uint64_t(k) / 64, sh = uint64_t(k) % 64;
    uint64_t hi = w < td::TWO_OVER_PI_WORDS ? td::TWO_OVER_PI[w] : 0;
    if (sh == 0) return hi;
    uint64_t lo = w + 1 < td::TWO_OVER_PI_WORDS ? td::TWO_OVER_PI[w + 1] : 0;
    return (hi << sh) | (lo >> (64 - sh));
}

// Cody-Waite: pi/2 in four pieces, the first three multiplied exactly. A result that nearly
// cancels is exact at each step, so r keeps its digits however close x is to a multiple.
uint64_t reduce_medium(double ax, Pair* r) {
    double fn = trunc(ax * td::INV_PIO2 + 0.5);
    double r1 = ax - fn * td::PIO2_1;  // exact
    Pair s1 = two_sum(r1, 0 - fn * td::PIO2_2);
    Pair s2 = two_sum(s1.hi, 0 - fn * td::PIO2_3);
    double lo = (s1.lo + s2.lo) - fn * td::PIO2_4;
    *r = two_sum(s2.hi, lo);
    return uint64_t(fn) & 3;
}

// Payne-Hanek: x = m 2^e times the 192 bits of 2/pi that matter modulo 4 (the earlier bits give
// multiples of 4, the later ones less than 2^-137), in integers.
uint64_t reduce_large(double ax, Pair* r) {
    uint64_t bits = math_bits(ax);
    int64_t e = int64_t((bits & EXP_MASK) >> 52) - 1075;
    uint64_t m = (bits & FRAC_MASK) | (uint64_t(1) << 52);
    using u128 = unsigned __int128;
    int64_t k = e - 2;  // the bit of 2/pi whose product with m has weight 2^1
    u128 p0 = u128(m) * two_over_pi_at(k);
    u128 p1 = u128(m) * two_over_pi_at(k + 64);
    u128 p2 = u128(m) * two_over_pi_at(k + 128);
    uint64_t l0 = uint64_t(p2);
    u128 t1 = (p2 >> 64) + uint64_t(p1);
    uint64_t l1 = uint64_t(t1);
    uint64_t l2 = uint64_t((p1 >> 64) + uint64_t(p0) + (t1 >> 64));
    // l2's top two bits count quadrants; the 128 bits after them are the fraction, which read
    // as a signed number is already the distance to the nearest quadrant.
    uint64_t q = l2 >> 62;
    uint64_t fh = (l2 << 2) | (l1 >> 62), fl = (l1 << 2) | (l0 >> 62);
    __int128 f = __int128((u128(fh) << 64) | fl);
    if (f < 0) q = q + 1;
    // f = a 2^75 + b 2^22 + c with a, b and c exact doubles.
    __int128 a = f >> 75;
    __int128 rest = f - (a << 75);
    double da = double(int64_t(a)) * TWO_POW_75;
    double db = double(uint64_t(rest >> 22)) * TWO_POW_22;
    double dc = double(uint64_t(rest & ((__int128(1) << 22) - 1)));
    Pair fr = two_sum(da, db);
    double frh = fr.hi * TWO_POW_M128, frl = (fr.lo + dc) * TWO_POW_M128;
    Pair p = two_prod(frh, td::PIO2_HI);
    double lo = p.lo + (frh * td::PIO2_LO + frl * td::PIO2_HI);
    *r = two_sum(p.hi, lo);
    return q & 3;
}

// Quadrant of |x| with r for x itself.
uint64_t reduce(double x, Pair* r) {
    double ax = fabs(x);
    uint64_t n = ax < CODY_WAITE_LIMIT ? reduce_medium(ax, r) : reduce_large(ax, r);
    if (x < 0) {
        r->hi = 0 - r->hi;
        r->lo = 0 - r->lo;
        n = (4 - n) & 3;
    }
    return n;
}

// sin(h + l) for |h| <= pi/4: h + h^3 (SIN_C0 + h^2 (...)) + l cos h.
Pair sin_kernel(Pair r) {
    double h = r.hi, z = h * h;
    double p = td::SIN_C[td::SIN_TERMS - 1];
    for (uint32_t i = td::SIN_TERMS - 1; i > 1; i--) p = td::SIN_C[i - 1] + z * p;
    double tail = h * z * (td::SIN_C[0] + z * p) + r.lo * (1.0 - 0.5 * z);
    double s = h + tail;
    return {s, tail - (s - h)};
}

// cos(h + l) for |h| <= pi/4: 1 - h^2/2 + h^4 (COS_C0 + ...) - l sin h, the first two terms
// with their rounding errors kept.
Pair cos_kernel(Pair r) {
    double h = r.hi;
    Pair z = two_prod(h, h);
    double hz = 0.5 * z.hi;
    double w = 1.0 - hz;
    double werr = (1.0 - w) - hz;
    double p = td::COS_C[td::COS_TERMS - 1];
    for (uint32_t i = td::COS_TERMS - 1; i > 0; i--) p = td::COS_C[i - 1] + z.hi * p;
    double tail = z.hi * z.hi * p + (werr - (0.5 * z.lo + h * r.lo));
    double c = w + tail;
    return {c, tail - (c - w)};
}

// a / b from pairs, rounded once.
double divide(Pair a, Pair b) {
    double q = a.hi / b.hi;
    Pair p = two_prod(q, b.hi);
    double rem = (((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo;
    return q + rem / b.hi;
}

Pair negated(Pair a) { return {0 - a.hi, 0 - a.lo}; }

}  // namespace

double sin(double x) {
    if (x != x || is_infinite(x)) return NAN();
    if (fabs(x) < TRIG_TINY) return x;
    if (fabs(x) <= PIO4) return sin_kernel({x, 0.0}).hi;
    Pair r{0.0, 0.0};
    uint64_t n = reduce(x, &r);
    if (n == 0) return sin_kernel(r).hi;
    if (n == 1) return cos_kernel(r).hi;
    if (n == 2) return 0 - sin_kernel(r).hi;
    return 0 - cos_kernel(r).hi;
}

double cos(double x) {
    if (x != x || is_infinite(x)) return NAN();
    if (fabs(x) < TRIG_TINY) return 1.0;
    if (fabs(x) <= PIO4) return cos_kernel({x, 0.0}).hi;
    Pair r{0.0, 0.0};
    uint64_t n = reduce(x, &r);
    if (n == 0) return cos_kernel(r).hi;
    if (n == 1) return 0 - sin_kernel(r).hi;
    if (n == 2) return 0 - cos_kernel(r).hi;
    return sin_kernel(r).hi;
}

// No double is a multiple of pi/2 but zero, so neither divisor below is ever 0.
double tan(double x) {
    if (x != x || is_infinite(x)) return NAN();
    if (fabs(x) < TRIG_TINY) return x;
    Pair r{x, 0.0};
    uint64_t n = fabs(x) <= PIO4 ? 0 : reduce(x, &r);
    Pair s = sin_kernel(r), c = cos_kernel(r);
    if ((n & 1) == 0) return divide(s, c);
    return divide(negated(c), s);
}

namespace {

double atan_at(double x, int nest) {
    if (x != x) return x;
    if (math_bits(x) == INF_BITS) return PI() / 2;
    if (math_bits(x) == (INF_BITS | SIGN_BIT)) return 0 - PI() / 2;
    if (nest < ATAN_MAX_NEST) {
        if (x < 0) return 0 - atan_at(0 - x, nest + 1);
        if (x > 1.0) return PI() / 2.0 - atan_at(1.0 / x, nest + 1);
        if (x > TAN_PI_12) return PI() / 6.0 + atan_at((x * SQRT3 - 1.0) / (x + SQRT3), nest + 1);
    }
    double x2 = x * x;
    double power = x, acc = x;
    for (int i = 1; i <= ATAN_TERMS; i++) {
        power = 0 - power * x2;
        acc = acc + power / double(2 * i + 1);
    }
    return acc;
}

}  // namespace

double atan(double x) { return atan_at(x, 0); }

double atan2(double y, double x) {
    if (x > 0) return atan(y / x);
    if (x < 0) return y >= 0 ? atan(y / x) + PI() : atan(y / x) - PI();
    if (y > 0) return PI() / 2;
    if (y < 0) return 0 - PI() / 2;
    return 0.0;
}

double hypot(double x, double y) {
    double a = fabs(x), b = fabs(y);
    double big = fmax(a, b);
    double small = fmin(a, b);
    if (big == 0) return 0.0;
    if (is_infinite(big)) return INF();
    double r = small / big;
    return big * sqrt(1.0 + r * r);
}

double fmod(double x, double y) {
    if (x != x || y != y || is_infinite(x) || y == 0) return NAN();
    if (is_infinite(y)) return x;
    double ax = fabs(x), ay = fabs(y);
    if (ay > ax) return x;
    // Integers below 2^63 (every double from 2^53 up is one): the remainder of the words, the
    // same exact answer without the loops.
    constexpr double LIMIT = 9223372036854775808.0;  // 2^63
    if (ax < LIMIT) {
        const int64_t n = int64_t(x), m = int64_t(y);
        if (double(n) == x && double(m) == y) return double(n % m);
    }
    // Both loops run at most about 2,100 times: d spans the exponent range once.
    double d = ay;
    while (ax / 2.0 >= d) d = d * 2.0;
    double r = ax;
    for (;;) {
        if (r >= d) r = r - d;
        if (d == ay) break;
        d = d / 2.0;
    }
    if (x < 0) return 0 - r;
    return r;
}

double ldexp(double x, int64_t n) {
    if (x == 0 || x != x || is_infinite(x)) return x;
    // Once x has reached zero or infinity further steps cannot change it, so stopping there
    // keeps the answer and bounds the loop to a few rounds for any n.
    while (n > LDEXP_STEP) {
        x = x * TWO_POW_1000;
        n = n - LDEXP_STEP;
        if (is_infinite(x)) return x;
    }
    while (n < -LDEXP_STEP) {
        x = x * TWO_POW_M1000;
        n = n + LDEXP_STEP;
        if (x == 0) return x;
    }
    return x * math_f64(uint64_t(n + 1023) << 52);
}

double frexp(double x, int64_t* e) {
    *e = 0;
    if (x == 0 || x != x || is_infinite(x)) return x;
    int64_t adj = 0;
    if (fabs(x) < MIN_NORMAL) {
        x = x * TWO_POW_54;
        adj = -54;
    }
    uint64_t bits = math_bits(x);
    *e = adj + int64_t((bits & EXP_MASK) >> 52) - 1022;
    return math_f64((bits & ~EXP_MASK) | HALF_EXP_FIELD);
}

double trunc(double x) {
    uint64_t bits = math_bits(x);
    uint64_t ef = (bits & EXP_MASK) >> 52;
    if (ef < 1023) return math_f64(bits & SIGN_BIT);
    if (ef >= 1075) return x;
    return math_f64(bits & ~(FRAC_MASK >> (ef - 1023)));
}

double floor(double x) {
    double t = trunc(x);
    return t > x ? t - 1.0 : t;
}

double ceil(double x) {
    double t = trunc(x);
    return x > t ? t + 1.0 : t;
}

double round(double x) {
    double t = trunc(x);
    double d = x - t;
    if (d >= 0.5) return t + 1.0;
    if (-0.5 >= d) return t - 1.0;
    return t;
}

double fabs(double x) { return math_f64(math_bits(x) & ~SIGN_BIT); }

namespace {

// The min and max of both widths: a NaN operand gives way to the other one.
template <class F>
F min_of(F a, F b) {
    if (a != a) return b;
    if (b != b) return a;
    return b > a ? a : b;
}

template <class F>
F max_of(F a, F b) {
    if (a != a) return b;
    if (b != b) return a;
    return a > b ? a : b;
}

template <class F>
F clamp_of(F x, F lo, F hi) {
    if (lo > x) return lo;
    if (x > hi) return hi;
    return x;
}

}  // namespace

double fmin(double a, double b) { return min_of(a, b); }
double fmax(double a, double b) { return max_of(a, b); }
double fclamp(double x, double lo, double hi) { return clamp_of(x, lo, hi); }

int near(double a, double b, double tol) {
    if (a == b) return 1;
    if (a != a || b != b) return 0;
    double scale = 1.0;
    if (fabs(a) > scale) scale = fabs(a);
    if (fabs(b) > scale) scale = fabs(b);
    return tol * scale >= fabs(a - b) ? 1 : 0;
}

int is_nan(double x) { return x != x ? 1 : 0; }
int is_infinite(double x) { return (math_bits(x) & ~SIGN_BIT) == INF_BITS ? 1 : 0; }
int is_finite(double x) { return (math_bits(x) & ~SIGN_BIT) < INF_BITS ? 1 : 0; }

float sqrt32(float x) { return float(sqrt(double(x))); }
float trunc32(float x) { return float(trunc(double(x))); }
float floor32(float x) { return float(floor(double(x))); }
float ceil32(float x) { return float(ceil(double(x))); }
float round32(float x) { return float(round(double(x))); }
float fabs32(float x) { return math_f32(math_bits32(x) & ~SIGN_BIT32); }

float fmin32(float a, float b) { return min_of(a, b); }
float fmax32(float a, float b) { return max_of(a, b); }
float fclamp32(float x, float lo, float hi) { return clamp_of(x, lo, hi); }

int is_nan32(float x) { return x != x ? 1 : 0; }
int is_infinite32(float x) { return (math_bits32(x) & ~SIGN_BIT32) == INF_BITS32 ? 1 : 0; }
int is_finite32(float x) { return (math_bits32(x) & ~SIGN_BIT32) < INF_BITS32 ? 1 : 0; }

int64_t abs(int64_t n) { return n >= 0 ? n : int64_t(0 - uint64_t(n)); }
int64_t min(int64_t a, int64_t b) { return a < b ? a : b; }
int64_t max(int64_t a, int64_t b) { return a > b ? a : b; }

int64_t clamp(int64_t v, int64_t lo, int64_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

int64_t sign(int64_t n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); }
uint64_t min_u(uint64_t a, uint64_t b) { return a < b ? a : b; }
uint64_t max_u(uint64_t a, uint64_t b) { return a > b ? a : b; }

uint64_t clamp_u(uint64_t v, uint64_t lo, uint64_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

uint64_t abs_diff(int64_t a, int64_t b) {
    return a >= b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
}

uint64_t gcd(uint64_t a, uint64_t b) {
    while (b != 0) {
        uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

uint64_t lcm(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) return 0;
    return (a / gcd(a, b)) * b;
}

uint64_t ilog2(uint64_t n) {
    uint64_t k = 0;
    while (n > 1) {
        n >>= 1;
        k++;
    }
    return k;
}

uint64_t ilog10(uint64_t n) {
    uint64_t k = 0;
    while (n >= 10) {
        n /= 10;
        k++;
    }
    return k;
}

int is_pow_two(uint64_t n) { return n != 0 && (n & (n - 1)) == 0 ? 1 : 0; }

uint64_t next_pow_two(uint64_t n) {
    if (n <= 1) return 1;
    if (n > (uint64_t(1) << 63)) return 0;
    uint64_t p = 1;
    while (p < n) p *= 2;
    return p;
}

uint64_t pow_u(uint64_t b, uint64_t e) {
    uint64_t r = 1;
    while (e > 0) {
        if (e & 1) r = r * b;
        b = b * b;
        e >>= 1;
    }
    return r;
}

// b^e modulo 2^64 by squaring: products modulo 2^64 do not depend on their grouping, so
// this answers exactly what e single multiplications would, in at most 64 rounds.
int64_t pow(int64_t b, uint64_t e) { return int64_t(pow_u(uint64_t(b), e)); }

uint64_t isqrt(uint64_t n) {
    if (n < 2) return n;
    uint64_t y = n;
    uint64_t x = (n >> 1) + (n & 1);
    while (x < y) {
        y = x;
        x = (x + n / x) / 2;
    }
    return y;
}

}  // namespace math
