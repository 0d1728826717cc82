/*
 * Pins down the math module bit by bit, so that signed zeros, NaN payloads and last-digit rounding
 * all count. math_bits and math_f64 carry values between doubles and their patterns, because ==
 * would treat 0.0 and -0.0 as equal and a NaN as unequal to itself. Tables of edge inputs hold the
 * exact answers wanted, including some where the module departs from the C library; loops over
 * random inputs then compare it with the C library or with a definition. The generators have fixed
 * seeds and the shared constants are read-only, so the tests can run in any order and a failure
 * repeats.
 */
#include "foundation/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

// <cmath> defines NAN as a macro; the module's constant of that name is meant here.
#undef NAN

namespace {

using math::math_bits;
using math::math_f64;

// The one pattern the module gives for a NaN it makes itself: sign clear, quiet bit set, payload
// zero. A NaN with another sign or payload fails a comparison with it.
constexpr uint64_t NAN_BITS = 0x7FF8000000000000ull;
constexpr uint64_t POS_ZERO = 0;
constexpr uint64_t NEG_ZERO = 0x8000000000000000ull;
const double INF = math::INF();
const double QNAN = math::NAN();

// Exact bit comparison: a result is only right when every bit is.
#define EXPECT_BITS(got, want) EXPECT_EQ(math_bits(got), math_bits(want))

TEST(MathConstants, HaveTheirBits) {
    // EPSILON is 2^-52, the gap between 1.0 and the next double: its exponent field 0x3CB is 971,
    // and 971 - 1023 = -52.
    struct Case { double v; uint64_t bits; } cases[] = {
        {math::PI(), 0x400921FB54442D18ull},   {math::E(), 0x4005BF0A8B145769ull},
        {math::TAU(), 0x401921FB54442D18ull},  {math::SQRT2(), 0x3FF6A09E667F3BCDull},
        {math::LN2(), 0x3FE62E42FEFA39EFull},  {math::LN10(), 0x40026BB1BBB55516ull},
        {math::INF(), 0x7FF0000000000000ull},  {math::NAN(), NAN_BITS},
        {math::EPSILON(), 0x3CB0000000000000ull},
    };
    for (auto c : cases) EXPECT_EQ(math_bits(c.v), c.bits);
    EXPECT_EQ(math::math_bits32(math::INF32()), 0x7F800000u);
    EXPECT_EQ(math::math_bits32(math::NAN32()), 0x7FC00000u);
    // The float counterpart is 2^-23: the exponent field is 0x68 = 104, and 104 - 127 = -23.
    EXPECT_EQ(math::math_bits32(math::EPSILON32()), 0x34000000u);
    EXPECT_EQ(math::all_bits(), 0xFFFFFFFFFFFFFFFFull);
}

TEST(MathNan, PassedThroughWithItsBitsOrAnsweredAsTheConstant) {
    // Sign bit and payload both differ from NAN_BITS, so a function that swaps the NaN for the
    // constant can be told from one that hands its argument back.
    const uint64_t payload = 0xFFF8000000000123ull;
    const double n = math_f64(payload);
    double (*through[])(double) = {math::sqrt, math::exp, math::ln, math::atan, math::trunc, math::floor};
    for (auto f : through) EXPECT_EQ(math_bits(f(n)), payload);
    // From here on the answer is the constant: sin and fmod drop the incoming payload, while ln
    // and powf make a NaN from ordinary numbers outside their domain.
    EXPECT_EQ(math_bits(math::sin(n)), NAN_BITS);
    EXPECT_EQ(math_bits(math::fmod(n, 1)), NAN_BITS);
    EXPECT_EQ(math_bits(math::ln(-2)), NAN_BITS);
    EXPECT_EQ(math_bits(math::powf(-2, 0.5)), NAN_BITS);
}

TEST(MathSqrt, EdgeResults) {
    // Newton's iteration lands one unit below the correctly rounded root for 2 and 0.5.
    EXPECT_BITS(math::sqrt(2.0), 1.414213562373095);
    EXPECT_BITS(math::sqrt(0.5), 0.7071067811865475);
    EXPECT_BITS(math::sqrt(4.0), 2.0);
    // The sign of zero is lost here, whereas std::sqrt(-0.0) keeps it.
    EXPECT_EQ(math_bits(math::sqrt(-0.0)), POS_ZERO);
    EXPECT_EQ(math_bits(math::sqrt(-1.0)), NAN_BITS);
    EXPECT_EQ(math_bits(math::sqrt(-INF)), NAN_BITS);
    EXPECT_TRUE(math::is_nan(math::sqrt(QNAN)));
    EXPECT_BITS(math::sqrt(INF), INF);  // must not iterate inf/inf forever
    // The wanted pattern is 0x5FF0000000000000, which is 2^512. The correctly rounded root of the
    // largest double is the pattern just below, so this result is one unit high and still within
    // the promised bound.
    EXPECT_EQ(math_bits(math::sqrt(math_f64(0x7FEFFFFFFFFFFFFFull))), 0x5FEFFFFFFFFFFFFFull + 1);
    // The smallest subnormal is 2^-1074, so its root is exactly 2^-537, a normal number.
    EXPECT_TRUE(math::near(math::sqrt(5e-324), std::sqrt(5e-324), 1e-300));
    // A float widens to double without loss, so the macro still compares every bit of a float
    // result.
    EXPECT_BITS(math::sqrt32(2.0f), 1.4142135f);
    EXPECT_BITS(double(math::sqrt32(math::INF32())), INF);
}

// The root is promised within one unit in the last place of the correctly rounded one.
TEST(MathSqrt, WithinOneUlpOfCorrectRoot) {
    std::mt19937_64 g(7);
    for (int i = 0; i < 200000; i++) {
        // The mask clears the sign and the lowest exponent bit. The exponent field can then reach
        // 2046 but not 2047, so x is never negative, infinite or NaN; subnormals stay possible.
        uint64_t b = g() & 0x7FEFFFFFFFFFFFFFull;
        if (b == 0) continue;
        double x = math_f64(b);
        // For non-negative doubles the patterns, read as integers, rise in step with the values,
        // so their difference counts the units in the last place between the two roots.
        int64_t d = int64_t(math_bits(math::sqrt(x))) - int64_t(math_bits(std::sqrt(x)));
        ASSERT_LE(d < 0 ? -d : d, 1) << x;
    }
}

TEST(MathExp, EdgeResults) {
    // This is one unit below math::E(), so exp(1) and the constant must not be swapped for one
    // another in exact comparisons.
    EXPECT_BITS(math::exp(1.0), 2.7182818284590446);
    EXPECT_BITS(math::exp(-0.0), 1.0);
    EXPECT_BITS(math::exp(709.78), 1.7928227943945582e+308);
    EXPECT_BITS(math::exp(709.91), INF);
    // The true value lies between half the smallest subnormal and the whole of it, so it rounds up
    // to 5e-324. At -745.2 it has dropped below half, and the answer is zero.
    EXPECT_BITS(math::exp(-745.0), 5e-324);
    EXPECT_EQ(math_bits(math::exp(-745.2)), POS_ZERO);
    EXPECT_EQ(math_bits(math::exp(-745.3)), POS_ZERO);
    EXPECT_EQ(math_bits(math::exp(-INF)), POS_ZERO);
    EXPECT_BITS(math::exp(INF), INF);
    EXPECT_TRUE(math::is_nan(math::exp(QNAN)));
}

TEST(MathLn, EdgeResults) {
    EXPECT_EQ(math_bits(math::ln(1.0)), POS_ZERO);
    EXPECT_BITS(math::ln(0.0), -INF);
    EXPECT_BITS(math::ln(-0.0), -INF);
    EXPECT_EQ(math_bits(math::ln(-1.0)), NAN_BITS);
    // 5e-324 is 2^-1074, so the result is -1074 * ln 2, about -744.44. Reading the exponent field
    // of a subnormal as if it were normal would miss this.
    EXPECT_BITS(math::ln(5e-324), -744.4400719213812);
    EXPECT_BITS(math::ln(INF), INF);
    EXPECT_BITS(math::log2(8.0), 3.0);
    // Not the exact powers: one division after a series, unlike the C library.
    EXPECT_BITS(math::log10(1000.0), 2.9999999999999996);
    EXPECT_BITS(math::log10(100.0), 1.9999999999999996);
}

TEST(MathPowf, EdgeResults) {
    // An odd whole exponent carries the sign of the base through, even from zero or infinity: -0.0
    // to the -3 is -INF and -INF to the 3 is -INF. An exponent of 0 gives 1 even for a NaN base.
    struct Case { double x, y, want; } cases[] = {
        {10, -2, 0.010000000000000002},
        {10, 308, 9.999999999999998e+307},
        {-2, 3, -8},
        {-0.0, -3, -INF},
        {0, -0.5, INF},
        {0, QNAN, INF},      // C: NaN
        {QNAN, 0, 1.0},
        {INF, -INF, 0.0},
        {-INF, 3, -INF},
    };
    for (auto c : cases) EXPECT_BITS(math::powf(c.x, c.y), c.want) << c.x << " " << c.y;
    // Where the C library answers 1, a finite power or an infinity, these answer NaN.
    struct NanCase { double x, y; } nans[] = {{-2, 0.5}, {-2, 2000}, {1, INF}, {-1, INF}};
    for (auto c : nans) EXPECT_TRUE(math::is_nan(math::powf(c.x, c.y))) << c.x << " " << c.y;
}

TEST(MathPowi, LinearProductAndHugeExponentsEnd) {
    // These are the bits of 0.1 * 0.1. Dividing 1 by 100 would give 0.01, a different double.
    EXPECT_BITS(math::powi(10, -2), 0.010000000000000002);
    EXPECT_BITS(math::powi(2, 10), 1024.0);
    EXPECT_BITS(math::powi(QNAN, 0), 1.0);
    EXPECT_BITS(math::powi(2, INT64_MIN), 1.0);  // its negation stays negative: no factors
    // Exponents in the trillions must answer at once, not loop through every factor.
    EXPECT_BITS(math::powi(1.0, INT64_MAX), 1.0);
    // INT64_MAX is odd, so the sign must survive whatever shortcut ends the product early.
    EXPECT_BITS(math::powi(-1.0, INT64_MAX), -1.0);
    EXPECT_BITS(math::powi(2.0, INT64_MAX), INF);
    EXPECT_EQ(math_bits(math::powi(0.5, INT64_MAX - 1)), POS_ZERO);
    // 2^60 factors of 1 + 2^-52 come to about e^256 in exact arithmetic, since 2^60 * 2^-52 = 256.
    // Only growth above 1 is required, because rounding at each step may move the value far from
    // that.
    EXPECT_TRUE(math::powi(1.0 + math::EPSILON(), int64_t(1) << 60) > 1.0);
}

// How many doubles lie between a and b (0 when equal, the two zeros apart by one).
uint64_t ulps_apart(double a, double b) {
    // Maps doubles to unsigned integers that rise with the value: positives go up from 2^63,
    // negatives are mirrored below it. So 5e-324 becomes 2^63 + 1, 0.0 becomes 2^63 and -0.0
    // becomes 2^63 - 1. A NaN lands beyond the infinity of its sign, far from ordinary results.
    auto order = [](double v) {
        uint64_t u = math_bits(v);
        return (u >> 63) ? uint64_t(0x8000000000000000ull) - (u & ~NEG_ZERO) - 1
                         : u + uint64_t(0x8000000000000000ull);
    };
    uint64_t p = order(a), q = order(b);
    // The smaller is taken from the larger because an unsigned difference the other way round
    // would wrap to a huge count.
    return p > q ? p - q : q - p;
}

// The correctly rounded values; a result may be one double off (the bound the routines keep), a
// zero or a NaN must match bit for bit. Large arguments are where reduction by a rounded 2 pi
// loses every digit.
TEST(MathTrig, KnownValuesWithinOneUlp) {
    struct Case {
        const char* fn;
        double x;
        double want;
        uint64_t ulps;
    } cases[] = {
        {"sin", 0.0, 0.0, 0},
        {"sin", -0.0, -0.0, 0},
        {"tan", 0.0, 0.0, 0},
        {"tan", -0.0, -0.0, 0},
        {"cos", 0.0, 1.0, 0},
        {"cos", -0.0, 1.0, 0},
        {"sin", 5e-324, 5e-324, 0},
        {"sin", 1.0, 0.8414709848078965, 1},
        {"sin", math::PI(), 1.2246467991473532e-16, 1},
        {"cos", math::PI(), -1.0, 1},
        {"cos", math::PI() / 2, 6.123233995736766e-17, 1},
        {"tan", math::PI() / 2, 16331239353195370.0, 1},
        {"tan", math::PI() / 4, 0.9999999999999999, 1},
        {"sin", 1e15, 0.8582727931702359, 1},
        {"cos", 1e15, -0.5131937377869703, 1},
        {"sin", 1e22, -0.8522008497671888, 1},
        {"cos", 1e22, 0.523214785395139, 1},
        {"tan", 1e22, -1.6287782256068988, 1},
        {"sin", -1e22, 0.8522008497671888, 1},
        // The double nearest to a multiple of pi/2: its cosine is 4.7e-19.
        {"cos", 6381956970095103.0 * 0x1p797, -4.687165924254628e-19, 1},
        {"sin", 6381956970095103.0 * 0x1p797, 1.0, 1},
        {"sin", math_f64(0x7FEFFFFFFFFFFFFFull), 0.004961954789184062, 1},
        {"cos", math_f64(0x7FEFFFFFFFFFFFFFull), -0.9999876894265599, 1},
        {"tan", math_f64(0x7FEFFFFFFFFFFFFFull), -0.004962015874444895, 1},
        {"sin", QNAN, QNAN, 0},
        {"cos", QNAN, QNAN, 0},
        {"tan", QNAN, QNAN, 0},
        {"sin", INF, QNAN, 0},
        {"sin", -INF, QNAN, 0},
        {"cos", INF, QNAN, 0},
        {"cos", -INF, QNAN, 0},
        {"tan", INF, QNAN, 0},
        {"tan", -INF, QNAN, 0},
    };
    // PI() is slightly below pi, which is why the table wants 1.2246467991473532e-16 for its sine
    // and a large finite tangent at PI() / 2 rather than zero and infinity.
    for (const Case& c : cases) {
        // A std::string makes == compare the text instead of the pointers. Any name other than sin
        // or cos falls through to tan, so a new function in the table needs its own branch here.
        std::string fn = c.fn;
        double got = fn == "sin" ? math::sin(c.x) : fn == "cos" ? math::cos(c.x) : math::tan(c.x);
        EXPECT_LE(ulps_apart(got, c.want), c.ulps) << c.fn << "(" << c.x << ") = " << got;
    }
}

TEST(MathSin, EdgeResults) {
    // Stricter than the table above, which allows one unit for the same input: here the bits
    // themselves are fixed.
    EXPECT_BITS(math::sin(1.0), 0.8414709848078965);
    EXPECT_EQ(math_bits(math::sin(INF)), NAN_BITS);
    EXPECT_EQ(math_bits(math::sin(-INF)), NAN_BITS);
    // The largest doubles reduce in bounded time.
    EXPECT_TRUE(math::is_finite(math::sin(math_f64(0x7FEFFFFFFFFFFFFFull))));
}

TEST(MathTrig, CloseToTheCLibrary) {
    std::mt19937_64 g(3);
    std::uniform_real_distribution<double> d(-100, 100);
    for (int i = 0; i < 20000; i++) {
        double x = d(g);
        ASSERT_NEAR(math::sin(x), std::sin(x), 1e-13) << x;
        ASSERT_NEAR(math::cos(x), std::cos(x), 1e-13) << x;
        ASSERT_NEAR(math::atan(x), std::atan(x), 1e-15) << x;
        double y = d(g);
        ASSERT_NEAR(math::atan2(x, y), std::atan2(x, y), 1e-15) << x << " " << y;
        // x / 2 runs from -50 to 50, so the results span dozens of powers of ten. The ratio is
        // compared with 1 because one absolute tolerance could not suit both ends.
        ASSERT_NEAR(math::exp(x / 2) / std::exp(x / 2), 1.0, 1e-14) << x;
        // The offset keeps p above zero, where the logarithm is finite.
        double p = std::fabs(x) + 1e-3;
        ASSERT_NEAR(math::ln(p), std::log(p), 1e-14) << p;
        // Dividing by 64 keeps the argument within 100 / 64 = 1.5625, just under pi / 2, so
        // cos_core is checked only on that narrow range.
        ASSERT_NEAR(math::cos_core(x / 64), std::cos(x / 64), 1e-14) << x;
    }
}

TEST(MathAtan, EdgeResults) {
    // The zero comes back positive, while std::atan keeps the minus sign.
    EXPECT_EQ(math_bits(math::atan(-0.0)), POS_ZERO);
    EXPECT_BITS(math::atan(INF), 1.5707963267948966);
    EXPECT_BITS(math::atan(1.0), 0.7853981633974483);
    EXPECT_BITS(math::atan(0.5), 0.46364760900080604);
    EXPECT_BITS(math::atan(-INF), -1.5707963267948966);
    // Just above the reduction threshold the reduced argument is negative.
    double t = math_f64(0x3FD126145E9ECD57ull);
    EXPECT_NEAR(math::atan(t), std::atan(t), 1e-15);
}

TEST(MathAtan2, EdgeResults) {
    const double pi = math::PI();
    // The fields stand in the order of the call, y before x. Swapping them would still compile and
    // test other quadrants.
    struct Case { double y, x; double want; } cases[] = {
        {1, QNAN, pi / 2}, {0.0, -0.0, 0.0}, {-0.0, -0.0, 0.0},  // C: pi and -pi for the zeros
        {-0.0, -3, pi},    {1, -INF, pi},
    };
    for (auto c : cases) EXPECT_BITS(math::atan2(c.y, c.x), c.want) << c.y << " " << c.x;
    // C answers pi / 4 for this pair.
    EXPECT_TRUE(math::is_nan(math::atan2(INF, INF)));
}

TEST(MathHypot, EdgeResults) {
    EXPECT_BITS(math::hypot(3, 4), 5.0);
    // The same bits as math::sqrt(2.0), one unit below the correctly rounded root.
    EXPECT_BITS(math::hypot(QNAN, 1), 1.414213562373095);  // C: NaN
    EXPECT_BITS(math::hypot(QNAN, INF), INF);
    EXPECT_TRUE(math::is_nan(math::hypot(QNAN, QNAN)));
    EXPECT_EQ(math_bits(math::hypot(-0.0, 0.0)), POS_ZERO);
}

TEST(MathFmod, EdgeResultsAndExactRemainders) {
    EXPECT_EQ(math_bits(math::fmod(-4, 2)), POS_ZERO);  // C: -0
    EXPECT_BITS(math::fmod(-5.5, 2), -1.5);
    EXPECT_BITS(math::fmod(5.5, -2), 1.5);
    // A zero dividend keeps its sign, although a zero remainder of a nonzero dividend such as -4
    // comes out positive.
    EXPECT_EQ(math_bits(math::fmod(-0.0, 3)), NEG_ZERO);
    EXPECT_BITS(math::fmod(1, INF), 1.0);
    EXPECT_EQ(math_bits(math::fmod(INF, 1)), NAN_BITS);
    EXPECT_EQ(math_bits(math::fmod(1, 0)), NAN_BITS);
    // Remainders are exact, so they agree with the C library except for the sign of zero.
    std::mt19937_64 g(11);
    for (int i = 0; i < 100000; i++) {
        // Clearing the lowest exponent bit keeps both operands finite, as infinities and NaN have
        // that whole field set; the sign bit is left random.
        double x = math_f64(g() & 0xFFEFFFFFFFFFFFFFull);
        double y = math_f64(g() & 0xFFEFFFFFFFFFFFFFull);
        if (y == 0) continue;
        double want = std::fmod(x, y);
        // -0.0 == 0 holds too, so this turns the C library's negative zero into the positive one
        // wanted here.
        if (want == 0) want = 0.0;
        ASSERT_EQ(math_bits(math::fmod(x, y)), math_bits(want)) << x << " " << y;
    }
    // Integral operands up to and past 2^63, of either sign and any size of divisor.
    for (int i = 0; i < 100000; i++) {
        const int shift = int(g() % 64);
        double x = double(int64_t(g()) >> (g() % 64));
        // Shifting by 0 to 63 bits spreads the operands over all magnitudes, from nearly 2^63 down
        // to -1 and 0.
        double y = double(int64_t(g()) >> shift);
        if (i % 7 == 0) x = x * 4.0;  // past 2^63
        if (y == 0) continue;
        double want = std::fmod(x, y);
        if (want == 0 && !(x == 0 && std::signbit(x))) want = 0.0;
        ASSERT_EQ(math_bits(math::fmod(x, y)), math_bits(want)) << x << " " << y;
    }
    // The dividend is 2^61 + 2^40 and the divisor 2^31, which divides both terms, so nothing
    // remains.
    EXPECT_BITS(math::fmod(2305844108725321728.0, 2147483648.0), 0.0);
    EXPECT_BITS(math::fmod(-1e18, 2147483648.0), -660865024.0);
    EXPECT_EQ(math_bits(math::fmod(-4611686018427387904.0, 4)), POS_ZERO);
    // 2^63 is one more than INT64_MAX, so it does not fit a signed 64-bit integer. An odd power of
    // two leaves 2 when divided by 3.
    EXPECT_BITS(math::fmod(9223372036854775808.0, 3), 2.0);
}

TEST(MathRounding, EdgeResults) {
    // 0.49999999999999994 is the largest double below one half. Adding 0.5 to it rounds to 1.0, so
    // rounding by "add a half and truncate" would answer 1 instead of 0. Results that reach zero
    // from below keep the minus sign.
    struct Case { double (*f)(double); double x, want; } cases[] = {
        {math::round, 2.5, 3},   {math::round, -2.5, -3},   {math::round, 0.49999999999999994, 0.0},
        {math::round, -0.4, -0.0}, {math::floor, -0.5, -1}, {math::ceil, -0.5, -0.0},
        {math::trunc, -0.5, -0.0}, {math::trunc, 0x1p52 + 1, 0x1p52 + 1},
        {math::round, -0x1p60, -0x1p60}, {math::floor, 1e300, 1e300},
    };
    for (auto c : cases) EXPECT_BITS(c.f(c.x), c.want) << c.x;
    EXPECT_BITS(math::trunc(INF), INF);
    EXPECT_BITS(math::round32(2.5f), 3.0f);
    EXPECT_BITS(math::floor32(-0.5f), -1.0f);
    EXPECT_BITS(math::ceil32(-0.5f), -0.0f);
    EXPECT_BITS(math::trunc32(-1.75f), -1.0f);
}

// Rounding is exact bit work; C's trunc, floor, ceil and round (halves away from zero) agree.
TEST(MathRounding, AgreesWithTheCLibrary) {
    std::mt19937_64 g(5);
    for (int i = 0; i < 200000; i++) {
        uint64_t b = g();
        // Every second input keeps its sign and fraction but gets an exponent field of 1013 to
        // 1082, giving magnitudes from 2^-10 to just under 2^60. Plain random patterns mostly lie
        // far outside that range, where there is either no fraction to drop or nothing but
        // fraction.
        if (i & 1) b = (b & 0x800FFFFFFFFFFFFFull) | (uint64_t(1013 + (b >> 53) % 70) << 52);
        double x = math_f64(b);
        // NaN is skipped because its payload and sign need not match the C library's.
        if (x != x) continue;
        ASSERT_EQ(math_bits(math::trunc(x)), math_bits(std::trunc(x))) << x;
        ASSERT_EQ(math_bits(math::floor(x)), math_bits(std::floor(x))) << x;
        ASSERT_EQ(math_bits(math::ceil(x)), math_bits(std::ceil(x))) << x;
        ASSERT_EQ(math_bits(math::round(x)), math_bits(std::round(x))) << x;
    }
}

TEST(MathLdexpFrexp, EdgeResults) {
    EXPECT_BITS(math::ldexp(1, -1074), 5e-324);
    EXPECT_BITS(math::ldexp(1, 1024), INF);
    EXPECT_BITS(math::ldexp(1, 1023), 8.98846567431158e+307);
    // Huge exponents end after a few rounds.
    EXPECT_BITS(math::ldexp(1, INT64_MAX), INF);
    EXPECT_BITS(math::ldexp(-1, INT64_MAX), -INF);
    EXPECT_EQ(math_bits(math::ldexp(1, INT64_MIN)), POS_ZERO);
    EXPECT_EQ(math_bits(math::ldexp(-5e-324, INT64_MIN)), NEG_ZERO);
    // 2^-1074 * 2^2000 = 2^926, so a subnormal must be scaled up without losing its single set
    // bit.
    EXPECT_BITS(math::ldexp(5e-324, 2000), 0x1p926);
    // A start value that no check expects shows whether frexp really stores the exponent.
    int64_t e = 99;
    EXPECT_BITS(math::frexp(8, &e), 0.5);
    EXPECT_EQ(e, 4);
    EXPECT_BITS(math::frexp(5e-324, &e), 0.5);
    // The fraction is kept in [0.5, 1), so 2^-1074 is split as 0.5 * 2^-1073.
    EXPECT_EQ(e, -1073);
    EXPECT_BITS(math::frexp(0, &e), 0.0);
    EXPECT_EQ(e, 0);
    EXPECT_BITS(math::frexp(-INF, &e), -INF);
    EXPECT_EQ(e, 0);
    std::mt19937_64 g(9);
    for (int i = 0; i < 100000; i++) {
        double x = math_f64(g() & 0xFFEFFFFFFFFFFFFFull);
        int ce = 0;
        double cf = std::frexp(x, &ce);
        ASSERT_EQ(math_bits(math::frexp(x, &e)), math_bits(cf)) << x;
        ASSERT_EQ(e, ce) << x;
        // The split is exact, so putting the parts together must give x back bit for bit, also for
        // subnormals.
        ASSERT_EQ(math_bits(math::ldexp(cf, ce)), math_bits(x)) << x;
    }
}

TEST(MathCompare, MinMaxClampNear) {
    EXPECT_EQ(math_bits(math::fmin(0.0, -0.0)), NEG_ZERO);  // the second argument on a tie
    EXPECT_EQ(math_bits(math::fmin(-0.0, 0.0)), POS_ZERO);
    // A NaN on either side gives way to the number, whereas fclamp below lets a NaN through.
    EXPECT_BITS(math::fmin(QNAN, 1), 1.0);
    EXPECT_BITS(math::fmax(1, QNAN), 1.0);
    EXPECT_BITS(math::fmax(1, 2), 2.0);
    EXPECT_TRUE(math::is_nan(math::fclamp(QNAN, 0, 1)));
    EXPECT_BITS(math::fclamp(-3, 0, 1), 0.0);
    EXPECT_BITS(math::fclamp(3, 0, 1), 1.0);
    EXPECT_EQ(math::math_bits32(math::fmin32(0.0f, -0.0f)), 0x80000000u);
    EXPECT_BITS(math::fclamp32(5.0f, 0.0f, 2.0f), 2.0f);
    EXPECT_EQ(math::near(1, 1.05, 0.1), 1);
    EXPECT_EQ(math::near(100, 105, 0.01), 0);
    // Infinities of opposite sign count as near for this tolerance, so near cannot be used to tell
    // them apart.
    EXPECT_EQ(math::near(INF, -INF, 0.1), 1);
    EXPECT_EQ(math::near(INF, 5, 0), 0);
    EXPECT_EQ(math::near(QNAN, QNAN, 1), 0);
    EXPECT_BITS(math::fabs(-0.0), 0.0);
    EXPECT_EQ(math::math_bits32(math::fabs32(-2.0f)), math::math_bits32(2.0f));
}

TEST(MathClassify, NanInfiniteFinite) {
    // The last entry differs from -INF only in its lowest fraction bit, so a test of the exponent
    // field alone would call it infinite.
    double cases[] = {0.0, -0.0, 1.0, 5e-324, INF, -INF, QNAN, math_f64(0xFFF0000000000001ull)};
    for (double x : cases) {
        EXPECT_EQ(math::is_nan(x), std::isnan(x) ? 1 : 0);
        EXPECT_EQ(math::is_infinite(x), std::isinf(x) ? 1 : 0);
        EXPECT_EQ(math::is_finite(x), std::isfinite(x) ? 1 : 0);
        // Narrowing can change the value, as 5e-324 becomes 0.0f, so the float checks take their
        // expectation from f and not from x.
        float f = float(x);
        EXPECT_EQ(math::is_nan32(f), std::isnan(f) ? 1 : 0);
        EXPECT_EQ(math::is_infinite32(f), std::isinf(f) ? 1 : 0);
        EXPECT_EQ(math::is_finite32(f), std::isfinite(f) ? 1 : 0);
    }
    EXPECT_EQ(math::math_f32(0x3F800000u), 1.0f);
}

TEST(MathInteger, EdgeResults) {
    EXPECT_EQ(math::isqrt(15), 3u);
    EXPECT_EQ(math::isqrt(16), 4u);
    // The root is rounded down: 4294967295 squared still fits below 2^64, while 2^32 squared is
    // 2^64 itself.
    EXPECT_EQ(math::isqrt(UINT64_MAX), 4294967295u);
    EXPECT_EQ(math::isqrt(1), 1u);
    EXPECT_EQ(math::gcd(0, 0), 0u);
    EXPECT_EQ(math::gcd(12, 18), 6u);
    EXPECT_EQ(math::lcm(0, 5), 0u);
    EXPECT_EQ(math::lcm(4, 6), 12u);
    EXPECT_EQ(math::next_pow_two(0), 1u);
    EXPECT_EQ(math::next_pow_two(5), 8u);
    EXPECT_EQ(math::next_pow_two((uint64_t(1) << 63)), uint64_t(1) << 63);
    // The next power would be 2^64, which does not fit, and the answer is 0. A caller that uses
    // the result as a size must check for it.
    EXPECT_EQ(math::next_pow_two((uint64_t(1) << 63) + 1), 0u);
    EXPECT_EQ(math::ilog10(0), 0u);
    EXPECT_EQ(math::ilog10(UINT64_MAX), 19u);
    EXPECT_EQ(math::ilog2(0), 0u);
    EXPECT_EQ(math::ilog2(UINT64_MAX), 63u);
    // The positive counterpart does not fit in 64 signed bits, so the result stays negative.
    EXPECT_EQ(math::abs(INT64_MIN), INT64_MIN);
    EXPECT_EQ(math::abs(-5), 5);
    // The distance is 2^64 - 1, which only the unsigned result type can hold.
    EXPECT_EQ(math::abs_diff(INT64_MIN, INT64_MAX), UINT64_MAX);
    EXPECT_EQ(math::sign(-7), -1);
    EXPECT_EQ(math::sign(0), 0);
    EXPECT_EQ(math::clamp(5, 0, 3), 3);
    EXPECT_EQ(math::clamp_u(1, 2, 3), 2u);
    EXPECT_EQ(math::min(-1, 1), -1);
    EXPECT_EQ(math::max_u(1, 2), 2u);
    EXPECT_EQ(math::is_pow_two(0), 0);
    EXPECT_EQ(math::is_pow_two(64), 1);
    EXPECT_EQ(math::pow_u(3, 4), 81u);
    EXPECT_EQ(math::pow(-2, 63), INT64_MIN);
    EXPECT_EQ(math::pow(-3, 3), -27);
    // A huge exponent answers at once, the same as one multiplication at a time would.
    EXPECT_EQ(math::pow(3, UINT64_MAX), int64_t(math::pow_u(3, UINT64_MAX)));
    EXPECT_EQ(math::pow(-1, UINT64_MAX), -1);
    uint64_t r = 1;
    // Unsigned multiplication wraps modulo 2^64 by definition, so this plain loop is a valid
    // reference for pow, whose signed base here is negative.
    for (int i = 0; i < 1000; i++) r *= 0x9E3779B97F4A7C15ull;
    EXPECT_EQ(uint64_t(math::pow(int64_t(0x9E3779B97F4A7C15ull), 1000)), r);
}

TEST(MathInteger, IsqrtMatchesDefinition) {
    std::mt19937_64 g(13);
    for (int i = 0; i < 100000; i++) {
        // The random shift makes small numbers as likely to appear as ones that fill all 64 bits.
        uint64_t n = g() >> (g() % 64);
        uint64_t s = math::isqrt(n);
        ASSERT_LE(__uint128_t(s) * s, n);
        // Together the two checks say s * s <= n < (s + 1) * (s + 1). They need 128 bits: for s =
        // 4294967295 the upper square is 2^64, which would wrap to 0 in 64 bits.
        ASSERT_GT((__uint128_t(s) + 1) * (s + 1), n);
    }
}

}  // namespace
