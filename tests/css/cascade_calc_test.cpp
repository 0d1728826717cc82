// calc() and the math functions: units, operators, nesting, each function's rules and the
// non-finite results that a top-level function turns into finite ones.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "css/cascade_values.h"
#include "css/value_text.h"

using testing_css::value_one;

namespace {

// The table counts on this font size: 1em is 20px, and 1ex and 1ch are half of it, 10px each.
constexpr double EM = 20;
constexpr double REM = 16;

// One expression and its expected parts. A length in px, a percentage and a plain number are kept
// side by side, since calc(50% + 1em - 2) can't be folded into one value: it gives len 20, pct 50
// and num -2. In a row with valid false the other fields are filler.
struct Case {
    const char* text;
    bool valid;
    double len, pct, num;
    const char* flags;  // "l", "p", "n" for the parts that must be marked present
};

// Allows a relative error of 1e-12 plus an absolute one of the same size. The absolute part is
// what lets 1e-13 pass for an expected 0, where the relative part shrinks to almost nothing. A NaN
// on either side makes the comparison false, so it never counts as close.
bool close(double a, double b) {
    if (a == b) return true;
    return std::fabs(a - b) <= 1e-12 * (std::fabs(a) + std::fabs(b)) + 1e-12;
}

void check(const Case* cases, size_t n) {
    // The viewport units need a size before anything is evaluated. With 1000 by 500, 10vw and
    // 10vmax are 100px, while 10vh and 10vmin are 50px.
    cascade::set_viewport(1000, 500);
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        const Cv* v = value_one(c.text);
        // A failed ASSERT returns from check() only: the remaining rows are skipped, but the
        // calling test goes on after the call.
        ASSERT_NE(v, nullptr) << c.text;
        // The 0 is the starting depth, which makes this a top-level evaluation, where non-finite
        // results are made finite.
        cascade::CalcValue r = cascade::calc_of(v, 0, EM, REM);
        EXPECT_EQ(r.valid != 0, c.valid) << c.text;
        if (!c.valid || !r.valid) continue;
        EXPECT_TRUE(close(r.len, c.len)) << c.text << " len " << r.len;
        EXPECT_TRUE(close(r.pct, c.pct)) << c.text << " pct " << r.pct;
        EXPECT_TRUE(close(r.num, c.num)) << c.text << " num " << r.num;
        // Presence is checked apart from the amount, because a part can be there and be zero:
        // calc(50% - 50%) has pct 0 and must still be marked as a percentage.
        EXPECT_EQ(r.has_len != 0, std::strchr(c.flags, 'l') != nullptr) << c.text;
        EXPECT_EQ(r.has_pct != 0, std::strchr(c.flags, 'p') != nullptr) << c.text;
        EXPECT_EQ(r.has_num != 0, std::strchr(c.flags, 'n') != nullptr) << c.text;
    }
}

TEST(Calc, UnitsAndOperators) {
    // The absolute units follow 1in = 96px, so 1cm is 96 / 2.54, 1pt is 96 / 72 and 1pc is 16.
    // Units are read in any letter case: 1Px + 1PX + 1EM is 1 + 1 + 20 = 22. A product needs a
    // plain number on one side, and an invalid inner part makes the whole expression invalid.
    const Case cases[] = {
        {"calc(1in - 1cm)", true, 96 - 96 / 2.54, 0, 0, "l"},
        {"calc(1pt + 1pc + 10mm)", true, 96.0 / 72 + 16 + 960 / 25.4, 0, 0, "l"},
        {"calc(1em + 1rem + 1ex + 1ch)", true, 20 + 16 + 10 + 10, 0, 0, "l"},
        {"calc(10vw + 10vh + 10vmin + 10vmax)", true, 100 + 50 + 50 + 100, 0, 0, "l"},
        {"calc(1Px + 1PX + 1EM)", true, 22, 0, 0, "l"},
        {"calc(50% + 1em - 2)", true, 20, 50, -2, "lpn"},
        {"calc(50% - 50%)", true, 0, 0, 0, "p"},
        {"calc(1px -2px)", true, 1, 0, 0, "l"},  // two operands, no operator: the first sum
        {"calc(1px - -2px)", true, 3, 0, 0, "l"},
        {"calc(+1.5e1px)", true, 15, 0, 0, "l"},
        {"calc(1px*2*3/4)", true, 1.5, 0, 0, "l"},
        {"calc(2 * 3 + 4 * 5)", true, 0, 0, 26, "n"},
        {"calc(100% / 3 * 3)", true, 0, 100, 0, "p"},
        {"calc( ( 1px ) )", true, 1, 0, 0, "l"},
        {"calc(1q)", false, 0, 0, 0, ""},
        {"calc(1s + 1px)", false, 0, 0, 0, ""},
        {"calc(1px + 1deg)", false, 0, 0, 0, ""},
        {"calc(1px * 2px)", false, 0, 0, 0, ""},
        {"calc(1% * 1px)", false, 0, 0, 0, ""},
        {"calc(* 2)", false, 0, 0, 0, ""},
        {"calc(1px + (2px * 3px) - 1px)", false, 0, 0, 0, ""},
        {"calc(\"1px\")", false, 0, 0, 0, ""},
        {"calc([1px])", false, 0, 0, 0, ""},
        // Division by zero of every shape is invalid.
        {"calc(1px / 0)", false, 0, 0, 0, ""},
        {"calc(1px / -0)", false, 0, 0, 0, ""},
        {"calc(1px / 0.0e5)", false, 0, 0, 0, ""},
        {"calc(1px / (1 - 1))", false, 0, 0, 0, ""},
        {"calc(1px / sign(0))", false, 0, 0, 0, ""},
        {"calc(1 / 0%)", false, 0, 0, 0, ""},
        {"calc(0 / 0)", false, 0, 0, 0, ""},
        {"calc(1px / 1px)", false, 0, 0, 0, ""},
    };
    check(cases, std::size(cases));
}

// Writes open n times, then inner, then close n times. When open holds two brackets, close must
// hold two as well: "calc((" twice around 2px with "))" gives calc((calc((2px)))).
std::string nested(const char* open, int n, const char* inner, const char* close = ")") {
    std::string s;
    for (int i = 0; i < n; i++) s += open;
    s += inner;
    for (int i = 0; i < n; i++) s += close;
    return s;
}

TEST(Calc, NestedFunctionsStopAtTheDepthLimit) {
    const uint32_t max = cascade::CALC_MAX_DEPTH;
    // The outer calc() at depth 0 holds `max` nested calc()s; one more is too deep.
    EXPECT_EQ(cascade::calc_of(value_one(nested("calc(", max + 1, "1px")), 0, EM, REM).valid, 1u);
    // Here the innermost calc() would sit at depth max + 1, the first one refused.
    EXPECT_EQ(cascade::calc_of(value_one(nested("calc(", max + 2, "1px")), 0, EM, REM).valid, 0u);
    // Parentheses and functions count alike.
    std::string mixed = "calc(" + nested("calc((", max / 2, "2px", "))") + ")";
    // Each "calc((" adds two levels, one for the function and one for the parenthesis, so max / 2
    // of them below the outer calc() end at depth max when max is even. One more parenthesis, as
    // in deeper below, goes past it.
    EXPECT_EQ(cascade::calc_of(value_one(mixed), 0, EM, REM).len, 2);
    std::string deeper = "calc(" + nested("calc((", max / 2, "(2px)", "))") + ")";
    EXPECT_EQ(cascade::calc_of(value_one(deeper), 0, EM, REM).valid, 0u);
    // A caller deeper down starts nearer the limit.
    EXPECT_EQ(cascade::calc_of(value_one("calc(1px)"), max, EM, REM).valid, 1u);
    // The depth passed in counts toward the limit just like written nesting, so even a flat
    // calc(1px) is refused when it starts at max + 1.
    EXPECT_EQ(cascade::calc_of(value_one("calc(1px)"), max + 1, EM, REM).valid, 0u);
    // Every function nests: deep input is refused without deep recursion.
    for (const char* fn : {"min(", "clamp(0, ", "abs(", "round(1, ", "pow(2, ", "sin(", "hypot(", "log(2, "}) {
        // The inner call stands in the last argument, so the depth grows through the argument
        // reading of the function under test.
        std::string deep = nested(fn, 5000, "1");
        EXPECT_EQ(cascade::calc_of(value_one(deep), 0, EM, REM).valid, 0u) << fn;
    }
}

TEST(Calc, ComparisonAndSteppedFunctions) {
    // round() takes the nearest multiple of the step: -7.5 / 5 = -1.5 goes to -2, giving -10.
    // mod() and rem() differ in how they cut the quotient. For 7 and -3 it is -2.33: mod goes down
    // to -3 and leaves 7 - 9 = -2, while rem cuts to -2 and leaves 7 - 6 = 1. Empty arguments are
    // passed over, as in min(,1px,), but a missing or zero step is invalid.
    const Case cases[] = {
        {"min(1px + 1em, 30px)", true, 21, 0, 0, "l"},
        {"max(10%, 20%)", true, 0, 20, 0, "p"},
        {"min(5, 3, 4)", true, 0, 0, 3, "n"},
        {"max(1px, 2)", false, 0, 0, 0, ""},
        {"min(1px, 2px + 1%)", false, 0, 0, 0, ""},
        {"max(1px, 2px, foo)", false, 0, 0, 0, ""},
        {"min(,1px,)", true, 1, 0, 0, "l"},
        {"clamp(0px, 50%, 100px)", true, 0, 50, 0, "p"},  // no kind check between the three
        {"clamp(1px, 2px, 3px, 4px)", true, 2, 0, 0, "l"},
        {"clamp(1px, 2px, foo)", false, 0, 0, 0, ""},
        {"round(7.5px, 5px)", true, 10, 0, 0, "l"},
        {"round(-7.5px, 5px)", true, -10, 0, 0, "l"},
        {"round(7px, -2px)", true, 8, 0, 0, "l"},
        {"round(0.4, 1)", true, 0, 0, 0, "n"},
        {"round(1px)", false, 0, 0, 0, ""},
        {"round(5%, 2%)", false, 0, 0, 0, ""},
        {"round(7, 2px)", false, 0, 0, 0, ""},
        {"round(7px, 0px)", false, 0, 0, 0, ""},
        {"mod(7, -3)", true, 0, 0, -2, "n"},
        {"rem(7, -3)", true, 0, 0, 1, "n"},
        {"mod(-7, -3)", true, 0, 0, -1, "n"},
        {"mod(5.5px, 2px)", true, 1.5, 0, 0, "l"},
        {"mod(6px, 3px)", true, 0, 0, 0, "l"},
        {"rem(1px, 0px)", false, 0, 0, 0, ""},
        {"abs(1px - 3)", true, 2, 0, 0, "l"},  // a mixed argument answers one length
        {"abs(-2, 5)", true, 0, 0, 2, "n"},
        {"abs()", false, 0, 0, 0, ""},
        {"sign(0.5px)", true, 0, 0, 1, "n"},
        {"sign(-0)", true, 0, 0, 0, "n"},
        {"sign(2%)", false, 0, 0, 0, ""},
    };
    check(cases, std::size(cases));
}

TEST(Calc, ExponentialAndTrigonometricFunctions) {
    // sin, cos and tan read a plain number as radians, while atan and atan2 answer in degrees as a
    // plain number, so atan(-1) is -45. The second argument of log is its base, which must be
    // above zero. Extra arguments are refused by pow and sqrt but ignored by sin and hypot:
    // hypot(1, 1, 1, 1, 1000) is the root of 4.
    const Case cases[] = {
        {"pow(2, -2)", true, 0, 0, 0.25, "n"},
        {"pow(2, 0.5)", true, 0, 0, 1.4142135623730951, "n"},
        {"pow(2px, 2)", false, 0, 0, 0, ""},
        {"pow(2)", false, 0, 0, 0, ""},
        {"pow(2, 2, 2)", false, 0, 0, 0, ""},
        {"sqrt(2)", true, 0, 0, 1.4142135623730951, "n"},
        {"sqrt(0)", true, 0, 0, 0, "n"},
        {"sqrt(4, 9)", false, 0, 0, 0, ""},
        {"hypot(-3)", true, 0, 0, 3, "n"},
        {"hypot(1px, 2px, 2px)", true, 3, 0, 0, "l"},
        {"hypot(1, 2, 2, 4)", true, 0, 0, 5, "n"},
        {"hypot(1, 1, 1, 1, 1000)", true, 0, 0, 2, "n"},  // a fifth argument is not read
        {"hypot(3%, 4%)", false, 0, 0, 0, ""},
        {"log(100, 10)", true, 0, 0, 2, "n"},
        {"log(1)", true, 0, 0, 0, "n"},
        {"log(-1)", false, 0, 0, 0, ""},
        {"log(8, 0)", false, 0, 0, 0, ""},
        {"log(8, -2)", false, 0, 0, 0, ""},
        {"log(1px)", false, 0, 0, 0, ""},
        {"exp(1)", true, 0, 0, 2.718281828459045, "n"},
        {"exp(-1000)", true, 0, 0, 0, "n"},
        {"exp(1px)", false, 0, 0, 0, ""},
        {"calc(1px * exp(0) + sqrt(9) * 1px)", true, 4, 0, 0, "l"},
        {"sin(0)", true, 0, 0, 0, "n"},
        {"sin(1, 2)", true, 0, 0, 0.8414709848078965, "n"},
        {"cos(3.141592653589793)", true, 0, 0, -1, "n"},
        {"tan(1)", true, 0, 0, 1.5574077246549023, "n"},
        {"atan(-1)", true, 0, 0, -45, "n"},
        {"atan2(1, -1)", true, 0, 0, 135, "n"},
        {"atan2(-1, -1)", true, 0, 0, -135, "n"},
        {"atan2(0, -1)", true, 0, 0, 180, "n"},
        {"atan2(0, 0)", true, 0, 0, 0, "n"},
        {"atan2(1)", false, 0, 0, 0, ""},
        {"atan2(1px, 1px)", false, 0, 0, 0, ""},
        {"atan(1px)", false, 0, 0, 0, ""},
        {"cos(50%)", false, 0, 0, 0, ""},
        {"calc(1px * sin(0.5) * sin(0.5) + 1px * cos(0.5) * cos(0.5))", true, 1, 0, 0, "l"},
    };
    check(cases, std::size(cases));
}

// NaN and infinities never leave a top-level function: NaN reads as 0 and an infinity as the
// largest finite value of its sign. Inside, they flow on, so 1 / infinity is 0.
TEST(Calc, TopLevelResultsAreFinite) {
    // log(2, 1) divides by the logarithm of 1, which is 0, and so reaches infinity; log(1, 1) is 0
    // / 0, a NaN. The same goes for exp(1000) - exp(1000), infinity minus infinity, which reads as
    // 0. All of these stay valid, unlike a written division by zero.
    const Case cases[] = {
        {"calc(1px * pow(10, 400))", true, DBL_MAX, 0, 0, "l"},
        {"calc(-1px * pow(10, 400))", true, -DBL_MAX, 0, 0, "l"},
        {"pow(10, 400)", true, 0, 0, DBL_MAX, "n"},
        {"pow(0, -1)", true, 0, 0, DBL_MAX, "n"},
        {"exp(1000)", true, 0, 0, DBL_MAX, "n"},
        {"log(2, 1)", true, 0, 0, DBL_MAX, "n"},
        {"log(0.5, 1)", true, 0, 0, -DBL_MAX, "n"},
        {"log(1, 1)", true, 0, 0, 0, "n"},
        {"calc(1% * exp(1000))", true, 0, DBL_MAX, 0, "p"},
        {"calc(exp(1000) - exp(1000))", true, 0, 0, 0, "n"},
        {"calc(1px * log(1, 1))", true, 0, 0, 0, "l"},
        {"pow(-8, 1 / 3)", true, 0, 0, 0, "n"},
        {"sign(1 / exp(1000))", true, 0, 0, 0, "n"},
        {"max(exp(1000), 1)", true, 0, 0, DBL_MAX, "n"},
        {"min(exp(1000), 1)", true, 0, 0, 1, "n"},
        {"min(log(1, 1), 1)", true, 0, 0, 0, "n"},  // NaN compares false and stays the best
        {"calc(1e308px + 1e308px)", true, DBL_MAX, 0, 0, "l"},
        {"hypot(1e300, 1e300)", true, 0, 0, DBL_MAX, "n"},
    };
    check(cases, std::size(cases));
    // A nested evaluation keeps what it found.
    EXPECT_TRUE(std::isnan(cascade::calc_of(value_one("log(1, 1)"), 1, EM, REM).num));
    // The table above expects DBL_MAX for this same text at depth 0; only the starting depth
    // differs.
    EXPECT_TRUE(std::isinf(cascade::calc_of(value_one("exp(1000)"), 1, EM, REM).num));
    // Number texts past the double range, and the length readers over such results.
    for (const char* text : {"calc(1e400px)", "calc(-1e999999999px * 1e400)", "calc(1e400% - 1e400%)",
                             "calc(1px * tan(1e300))", "clamp(-1e400px, 1e400px, 1e400px)"}) {
        cascade::CalcValue r = cascade::calc_of(value_one(text), 0, EM, REM);
        // Overflow alone must not make a value invalid, so validity is asserted before the amounts
        // are looked at.
        ASSERT_EQ(r.valid, 1u) << text;
        EXPECT_TRUE(std::isfinite(r.len) && std::isfinite(r.pct) && std::isfinite(r.num)) << text;
    }
    double px = 0;
    uint32_t unit = 0;
    // parse_length has to pass on the finite value too, since its callers get a bare double with
    // no flag beside it.
    ASSERT_TRUE(cascade::parse_length(value_one("calc(1px * pow(10, 400))"), &px, &unit, EM, REM));
    EXPECT_TRUE(std::isfinite(px));
}

}  // namespace
