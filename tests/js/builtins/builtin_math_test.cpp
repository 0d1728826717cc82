// Math: the members called directly on a test realm, against correctly rounded reference values
// (tests/data/js_math_cases.txt, made by tools/gen_math_cases.py) within each function's
// tolerance, the special values of ECMA-262, and script-level behaviour once the built-ins are
// installed in the test host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math.h"
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

// Member indices of the two handlers, by name.
struct Member {
    // The name must match the first word of a line in the reference file; member() compares it by
    // content.
    const char* name;
    int family;  // 1 core (index = NativeId - 180), 2 further (NativeId - 2000)
    uint64_t index;
    double ulps;  // tolerance against the correctly rounded value
};

// The engine's routines are series and iterations, not correctly rounded: these bounds hold
// the measured error of every reference case with a margin. The large ones come from exp's
// argument reduction near |x| = 700 (exp, sinh, cosh) and from the cancellation in ln(x + sqrt(x^2 + 1)), ln(1 + x) and exp(x) - 1 for small x.
const Member MEMBERS[] = {
    {"sqrt", 1, 5, 0},      {"exp", 1, 10, 512},    {"log", 1, 11, 2},       {"log2", 1, 12, 2},
    {"log10", 1, 13, 2},    {"sin", 1, 14, 1},      {"cos", 1, 15, 1},       {"tan", 1, 16, 1},
    {"atan", 1, 17, 2},     {"atan2", 1, 18, 2},    {"hypot", 1, 19, 2},     {"cbrt", 1, 20, 1},
    {"pow", 1, 6, 32},      {"asin", 2, 0, 4},      {"acos", 2, 1, 64},      {"sinh", 2, 2, 512},
    {"cosh", 2, 3, 256},    {"tanh", 2, 4, 128},    {"asinh", 2, 5, 2048},   {"acosh", 2, 6, 2},
    {"atanh", 2, 7, 4},     {"log1p", 2, 8, 1024},  {"expm1", 2, 9, 4096},
};

// Linear lookup over the small table. The null answer is an ordinary result: call() takes it as a
// sign to look in its own map of members that have no tolerance row.
const Member* member(const std::string& name) {
    for (const Member& m : MEMBERS)
        if (name == m.name) return &m;
    return nullptr;
}

// Reads a double from its bit pattern, not from a numeric value: "3ff0000000000000" gives 1.0.
// Passing bits as text keeps the reference values free of any decimal rounding.
double from_hex(const std::string& h) {
    // Base 16 is given explicitly because the words may come without a 0x prefix; std::stoull
    // throws on a word that does not start as a hex number.
    uint64_t b = std::stoull(h, nullptr, 16);
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

// The inverse of from_hex's copy. Comparing these bits tells 0.0 (all bits clear) from -0.0 (only
// the top bit set), which == on doubles cannot do.
uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// The distance in units in the last place, on the ordered integer line of doubles.
double ulp_distance(double a, double b) {
    // Covers equal infinities, which the next line would otherwise call far apart. It also gives 0
    // for 0.0 against -0.0, so the reference cases do not check the sign of a zero; the special
    // value cases do.
    if (a == b) return 0;
    // A NaN on either side, or an infinity against anything but itself, gets a distance beyond any
    // tolerance in the table. Two NaNs count as far apart too, so callers that expect NaN must
    // test for it first.
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b)) return 1e300;
    // Doubles are stored as sign and magnitude, so the integers of negative values run the wrong
    // way. Subtracting them from the smallest int64 turns them round: -0.0 becomes 0, the same as
    // 0.0, and -5e-324 becomes -1, so it lies 2 steps from 5e-324.
    auto ordered = [](double x) {
        int64_t i = int64_t(bits_of(x));
        return i < 0 ? int64_t(0x8000000000000000ull) - i : i;
    };
    // Neighbouring doubles now differ by exactly 1, also across zero and across a change of
    // exponent.
    int64_t x = ordered(a), y = ordered(b);
    // The subtraction is done unsigned, larger minus smaller, because the gap between a large
    // positive and a large negative double does not fit in int64_t, while it does fit in uint64_t.
    return x > y ? double(uint64_t(x) - uint64_t(y)) : double(uint64_t(y) - uint64_t(x));
}

// Gives each test its own host and realm, so random state, script globals and step budgets do not
// leak between tests. The two call() forms go straight to the native handlers; run() goes through
// the script engine instead.
class MathTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        // A fatal assertion, because the next line dereferences the host.
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // Calls a member with number arguments; NaN when it threw (the throw is cleared).
    double call(int family, uint64_t index, std::vector<double> xs) {
        // Read from the host on each call instead of being kept in the fixture, so that a realm
        // made in the middle of a test, as the random test does, is the one used.
        val::Realm* realm = h->realm;
        Result<interp::Args*> a = interp::args_new(realm);
        EXPECT_EQ(a.status, 0u);
        // Each number is made into a value and pushed at once, so that no finished value waits
        // outside the argument vector while the next one is allocated.
        for (double x : xs) {
            Result<val::Value> v = val::realm_num(realm, x);
            EXPECT_EQ(gc::vec_push(a.value, v.value), 0u);
        }
        // The two handlers count their members separately: index 5 is sqrt in family 1 and asinh
        // in family 2. A wrong family therefore calls another function and does not fail by
        // itself.
        Result<uint64_t> r = family == 1 ? builtin::math_fn(realm, index, a.value) : builtin2::math2_fn(realm, index, a.value);
        // A script-level throw does not show in the status, which must be 0 either way; it shows
        // in ctx.state, tested next.
        EXPECT_EQ(r.status, 0u);
        // Must come before the result is read, since after a throw there is no number to unpack.
        // Clearing the state lets the next direct call on this realm start without a pending
        // exception.
        if (h->ctx.state != 0) {
            h->ctx.state = 0;
            threw = true;
            return std::nan("");
        }
        return val::num_value(r.value);
    }
    // Finds the handler by name and passes the arguments on. Tolerances are not applied here: a
    // caller that wants them has to compare the result itself.
    double call(const char* name, std::vector<double> xs) {
        const Member* m = member(name);
        if (m == nullptr) {
            // Members outside the reference table.
            static const std::map<std::string, std::pair<int, uint64_t>> more = {
                {"abs", {1, 0}},  {"floor", {1, 1}},   {"ceil", {1, 2}},    {"round", {1, 3}},  {"trunc", {1, 4}},
                {"min", {1, 7}},  {"max", {1, 8}},     {"sign", {1, 9}},    {"clz32", {2, 10}}, {"imul", {2, 11}},
                {"fround", {2, 12}}, {"random", {2, 13}}, {"f16round", {2, 14}},
            };
            auto it = more.find(name);
            EXPECT_NE(it, more.end()) << name;
            return call(it->second.first, it->second.second, xs);
        }
        return call(m->family, m->index, xs);
    }

    // Runs a script; "" when the built-ins are not in the test host yet.
    std::string run(const std::string& js) {
        // Emptied first so that the returned text is the output of this script alone, and not of
        // an earlier one in the same test.
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, js);
        // Any other end, a spent budget included, gives text that starts with "threw". That cannot
        // equal the expected output of a case, so the failure message shows what happened.
        if (o.end != js_host::End::COMPLETED) return "threw " + o.name + ": " + o.message;
        return h->printed;
    }
    // Prints "function" only when Math is an object and has sumPrecise. Without Math the && yields
    // false, and without the member typeof yields "undefined"; both make the script tests skip.
    bool have_builtins() { return run("print(typeof Math === 'object' && typeof Math.sumPrecise);") == "function\n"; }

    js_host::Host* h = nullptr;
    bool threw = false;
};

// Each data line holds a function name, its arguments and, last, the expected result, the numbers
// as hex bit patterns. A line "atan2 y x want" thus gives three words after the name and two
// arguments.
TEST_F(MathTest, MembersStayWithinTheirToleranceOfTheCorrectlyRoundedValue) {
    namespace fs = std::filesystem;
    fs::path file = "tests/data/js_math_cases.txt";
    if (!fs::exists(file)) file = fs::path(__FILE__).parent_path().parent_path() / "data/js_math_cases.txt";
    std::ifstream in(file);
    // Stops here with the path tried, so that a missing data file is not mistaken for a numerical
    // failure.
    ASSERT_TRUE(in.good()) << file;
    std::map<std::string, double> worst;
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with # carry no case.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string name;
        ls >> name;
        std::vector<std::string> words;
        for (std::string w; ls >> w;) words.push_back(w);
        // One argument and the expected value are the least a case can have. The loop below leaves
        // out the last word, so a shorter line would call the function with no arguments.
        ASSERT_GE(words.size(), 2u) << line;
        std::vector<double> args;
        for (size_t i = 0; i + 1 < words.size(); i++) args.push_back(from_hex(words[i]));
        double want = from_hex(words.back());
        const Member* m = member(name);
        // The file may name only functions that have a row in MEMBERS, since the tolerance comes
        // from there. A new function in the data needs its row first.
        ASSERT_NE(m, nullptr) << name;
        double got = call(m->family, m->index, args);
        double d = ulp_distance(got, want);
        // The map creates a missing entry as 0, so the first case of a function needs no special
        // handling.
        worst[name] = std::max(worst[name], d);
        // The bound is inclusive: sqrt, with tolerance 0, must match the reference exactly, while
        // exp may be up to 512 units off.
        EXPECT_LE(d, m->ulps) << line << ": got " << got << " want " << want;
        cases++;
    }
    // Keeps a cut-down or nearly empty data file from passing just because the few lines left in
    // it agree.
    EXPECT_GT(cases, 700);
    // Prints the largest error seen for each function, sorted by name. These are the figures to
    // compare with the table before tightening or widening a tolerance.
    for (const auto& [name, d] : worst) std::printf("%-6s worst %.0f ulp\n", name.c_str(), d);
}

// Results compared bit for bit (any NaN matches NaN), so that the sign of a zero counts.
TEST_F(MathTest, SpecialValuesFollowEcma262) {
    // pi is the double nearest to the true value. The expected pi / 4 and -3 * pi / 4 are computed
    // in double arithmetic, and the handlers must give those very bits.
    const double inf = INFINITY, nan = NAN, pi = 3.141592653589793;
    // Many rows sit on a rounding edge. Adding 0.5 to 0.49999999999999994 gives 1 in double
    // arithmetic, so a round built on floor(x + 0.5) would answer 1, not 0. For f16round, 65520
    // lies halfway between 65504, the largest half-precision value, and 65536, so it becomes
    // infinity while 65519 falls back to 65504. In imul, 4294967295 wraps to -1, which gives -5.
    struct Case {
        const char* fn;
        std::vector<double> args;
        double want;
    } cases[] = {
        {"abs", {-0.0}, 0.0},
        {"sign", {-0.0}, -0.0},
        {"sqrt", {-0.0}, -0.0},
        {"sqrt", {inf}, inf},
        {"sqrt", {-1}, nan},
        {"cbrt", {-8}, -2},
        {"cbrt", {27}, 3},
        {"round", {2.5}, 3},
        {"round", {-2.5}, -2},
        {"round", {-0.4}, -0.0},
        {"round", {-0.0}, -0.0},
        {"round", {0.49999999999999994}, 0},
        {"round", {4503599627370497.0}, 4503599627370497.0},
        {"floor", {-0.0}, -0.0},
        {"floor", {-0.5}, -1},
        {"ceil", {-0.9}, -0.0},
        {"trunc", {-0.9}, -0.0},
        {"log", {-0.0}, -inf},
        {"log", {-1}, nan},
        {"exp", {-inf}, 0},
        {"atan", {-inf}, -1.5707963267948966},
        {"sin", {inf}, nan},
        {"cos", {inf}, nan},
        {"tan", {-inf}, nan},
        {"sin", {-0.0}, -0.0},
        {"tan", {-0.0}, -0.0},
        {"atan2", {1, inf}, 0},
        {"atan2", {-1, inf}, -0.0},
        {"atan2", {inf, inf}, pi / 4},
        {"atan2", {-inf, -inf}, -3 * pi / 4},
        {"atan2", {0.0, -0.0}, pi},
        {"atan2", {-0.0, -0.0}, -pi},
        {"atan2", {-0.0, 0.0}, -0.0},
        {"atan2", {1, 0}, pi / 2},
        {"atan2", {nan, 1}, nan},
        {"pow", {nan, 0}, 1},
        {"pow", {2, nan}, nan},
        {"min", {}, inf},
        {"max", {}, -inf},
        {"min", {0.0, -0.0}, -0.0},
        {"min", {-0.0, 0.0}, -0.0},
        {"max", {-0.0, 0.0}, 0.0},
        {"max", {0.0, -0.0}, 0.0},
        {"sqrt", {6.093135406384165}, 2.4684277194976088},
        {"sqrt", {2}, 1.4142135623730951},
        {"sqrt", {5e-324}, 2.2227587494850775e-162},
        {"sqrt", {1.7976931348623157e308}, 1.3407807929942596e154},
        {"log10", {1000}, 3},
        {"log10", {1e22}, 22},
        {"log2", {8}, 3},
        {"log2", {0.125}, -3},
        {"atan", {-0.0}, -0.0},
        {"max", {1, nan, 3}, nan},
        {"hypot", {}, 0},
        {"hypot", {3, 4}, 5},
        {"hypot", {nan, -inf}, inf},
        {"hypot", {nan, 1}, nan},
        {"hypot", {1e200, 1e200}, 1.4142135623730951e200},
        {"hypot", {1e-200, 1e-200}, 1.4142135623730951e-200},
        {"asin", {1}, 1.5707963267948966},
        {"asin", {1.0000001}, nan},
        {"asin", {-0.0}, -0.0},
        {"acos", {1}, 0},
        {"acos", {-1}, pi},
        {"tanh", {25}, 1},
        {"tanh", {-0.0}, -0.0},
        {"cosh", {-inf}, inf},
        {"sinh", {710}, 1.1169973830808557e308},
        {"sinh", {-710}, -1.1169973830808557e308},
        {"log1p", {-1}, -inf},
        {"log1p", {-2}, nan},
        {"expm1", {-0.0}, -0.0},
        {"expm1", {-inf}, -1},
        {"acosh", {1}, 0},
        {"acosh", {inf}, inf},
        {"asinh", {-inf}, -inf},
        {"atanh", {1}, inf},
        {"atanh", {-1}, -inf},
        {"clz32", {0}, 32},
        {"clz32", {1}, 31},
        {"clz32", {-1}, 0},
        {"imul", {4294967295.0, 5}, -5},
        {"fround", {5.5}, 5.5},
        {"fround", {5.05}, 5.050000190734863},
        {"fround", {3.4028235677973366e38}, inf},
        {"fround", {1e-46}, 0},
        {"fround", {-1e-46}, -0.0},
        {"f16round", {65520}, inf},
        {"f16round", {65519}, 65504},
        {"f16round", {5.960464477539063e-8}, 5.960464477539063e-8},
        {"f16round", {2.9802322387695312e-8}, 0},
        {"f16round", {1.337}, 1.3369140625},
    };
    for (const Case& c : cases) {
        double got = call(c.fn, c.args);
        // This branch has to come first: hypot(NaN, 1) would otherwise reach ulp_distance, which
        // treats two NaNs as far apart. The bit comparison would fail as well if the NaN payloads
        // differ.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got)) << c.fn << " gave " << got;
        } else if (std::string(c.fn) == "sinh" || std::string(c.fn) == "hypot") {
            // Through exp, ln and sqrt: within their tolerance of the table above.
            EXPECT_LE(ulp_distance(got, c.want), 512) << c.fn << " gave " << got;
        } else {
            // Bitwise, so round(-0.4) must give -0.0 and not 0.0. The printed argument is only a
            // label: the first one, or 0 for a call without any.
            EXPECT_EQ(bits_of(got), bits_of(c.want)) << c.fn << "(" << (c.args.empty() ? 0 : c.args[0]) << ") gave " << got;
        }
    }
}

// Above about 1.34e154 the square in the textbook formulas overflows; the answers stay finite
// and come back at once.
TEST_F(MathTest, HugeArgumentsOfAsinhAndAcoshAnswerFiniteValues) {
    // The first value is just below the square root of the largest double, about 1.3408e154, so
    // its square still fits. The other two are past it: 1e200 squared would be 1e400.
    const double xs[] = {1.34e154, 1e200, 1.7976931348623157e308};
    for (double x : xs) {
        // For x this large the 1 under the root no longer matters, so both functions come down to
        // ln(2x). It is written as a sum because 2x itself overflows for the largest double.
        double want = std::log(x) + std::log(2.0);
        // 4 units is far stricter than the 2048 that the table allows asinh; that allowance is for
        // small arguments, where cancellation costs digits.
        EXPECT_LE(ulp_distance(call("asinh", {x}), want), 4) << x;
        // asinh is odd, so the negative argument must give the mirrored value. acosh has no such
        // check because it is NaN below 1.
        EXPECT_LE(ulp_distance(call("asinh", {-x}), -want), 4) << x;
        EXPECT_LE(ulp_distance(call("acosh", {x}), want), 4) << x;
    }
}

TEST_F(MathTest, RandomDrawsFromItsRealmsSeededState) {
    // Kept to compare with the first draw of the second realm further down.
    double first = call("random", {});
    for (int i = 0; i < 1000; i++) {
        double r = call("random", {});
        EXPECT_GE(r, 0.0);
        // The upper end is excluded: scripts rely on Math.floor(Math.random() * n) staying below
        // n.
        EXPECT_LT(r, 1.0);
    }
    // A fresh realm seeded from the system source starts elsewhere, not from one fixed sequence.
    ASSERT_TRUE(js_host::host_new_realm(*h));
    EXPECT_NE(call("random", {}), first);
    // The same state gives the same sequence (xorshift64).
    val::realm_set_rand(h->realm, 0x9E3779B97F4A7C15ull);
    // The state was set to a fixed nonzero constant. Zero would not do as a seed, because xorshift
    // maps zero to itself.
    double a = call("random", {});
    val::realm_set_rand(h->realm, 0x9E3779B97F4A7C15ull);
    // Exact equality is right here: the same state must give the same bits, with no rounding in
    // play.
    EXPECT_EQ(call("random", {}), a);
}

// Checks that natives which loop over many values charge the step budget themselves. Without that,
// one call with a huge argument list could run on long after the script's budget was spent.
TEST_F(MathTest, ManyArgumentsTakeBudgetSteps) {
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    if (getenv("TAMREL_GC_STRESS") != nullptr) GTEST_SKIP() << "600,000 appends take minutes with a collection at each";
    // The array is a global of the realm, so the scripts below can still use it. It has to be
    // built before the budget is lowered, as the loop takes far more than 100 steps.
    ASSERT_EQ(run("var a = []; for (var i = 0; i < 600000; i++) a.push(i);"), "");
    // One call of each, 600,000 values: about 146 budget steps inside the native.
    h->steps = 100;
    // 146 steps for 600,000 values is about one per 4,100. With 100 allowed the budget must run
    // out inside the native; a native that charged nothing would let this one-call script
    // complete.
    EXPECT_EQ(js_host::host_run_script(*h, "Math.max.apply(null, a);").end, js_host::End::BUDGET);
    EXPECT_EQ(js_host::host_run_script(*h, "Math.hypot.apply(null, a);").end, js_host::End::BUDGET);
    EXPECT_EQ(js_host::host_run_script(*h, "Math.sumPrecise(a);").end, js_host::End::BUDGET);
    h->steps = js_host::DEFAULT_STEPS;
    // With the default budget back the same calls complete. The sum of 0 to 599999 is 599999 *
    // 600000 / 2 = 179999700000.
    EXPECT_EQ(run("print(Math.max.apply(null, a), Math.min.apply(null, a), Math.sumPrecise(a))"), "599999 0 179999700000\n");
}

TEST_F(MathTest, ScriptsSeeTheMembersAndSumPrecise) {
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    // The sums are chosen so that adding from left to right fails: 1e20 + 1 loses the 1, and 1e308
    // + 1e308 overflows before -1e308 brings it back into range. An empty list sums to -0, shown
    // by Object.is since print writes 0. The hand-made iterator counts calls to return(), so "1
    // TypeError" means that a wrong element closes it exactly once.
    struct Case {
        const char* js;
        const char* out;
    } cases[] = {
        {"print(Math.sumPrecise([]), Object.is(Math.sumPrecise([]), -0))", "0 true\n"},
        {"print(Object.is(Math.sumPrecise([0]), 0), Object.is(Math.sumPrecise([-0, -0]), -0))", "true true\n"},
        {"print(Math.sumPrecise([0.1, 0.2, 0.3]))", "0.6\n"},
        {"print(Math.sumPrecise([1e20, 1, -1e20]))", "1\n"},
        {"print(Math.sumPrecise([1e308, 1e308, -1e308]))", "1e+308\n"},
        {"print(Math.sumPrecise([1e308, 1e308, 0.1, 0.1, 1e30, 0.1, -1e30, -1e308, -1e308]))", "0.30000000000000004\n"},
        {"print(Math.sumPrecise([8.98846567431158e+307, 8.98846567431158e+307]))", "Infinity\n"},
        {"print(Math.sumPrecise([1, NaN, Infinity]), Math.sumPrecise([Infinity, -Infinity]))", "NaN NaN\n"},
        {"try { Math.sumPrecise(['1']); } catch (e) { print(e.message); }", "Math.sumPrecise takes numbers only\n"},
        {"try { Math.sumPrecise(); } catch (e) { print(e.message); }", "Math.sumPrecise needs an iterable\n"},
        {"try { Math.sumPrecise(5); } catch (e) { print(e.name); }", "TypeError\n"},
        {"var closed = 0; var it = { [Symbol.iterator]() { return { next() { return { value: 'x', done: false }; },"
         " return() { closed++; return {}; } }; } };\n"
         "try { Math.sumPrecise(it); } catch (e) { print(closed, e.name); }",
         "1 TypeError\n"},
        {"try { Math.max(1, NaN, { valueOf() { throw 7; } }); } catch (e) { print(e); }", "7\n"},
        {"print(Math.atan2(1, Infinity), Math.round(0.49999999999999994), Math.cbrt(-27))", "0 0 -3\n"},
    };
    // The cases run in order in one realm, so globals such as closed and it stay visible to later
    // ones.
    for (const Case& c : cases) EXPECT_EQ(run(c.js), c.out) << c.js;
}

}  // namespace

namespace {

// Correctly rounded results far from zero, at a double next to pi/2 and next to a multiple of
// pi/2 (5.3e255, whose cosine is 4.7e-19), and the signed zeros, alike in every tier.
TEST(MathTiers, SinCosAndTanReduceLargeArgumentsExactly) {
    // The first script prints sine, cosine and tangent for each of its seven numbers, in that
    // order. cos(Math.PI / 2) is 6.123233995736766e-17 and not 0, because the double lies that far
    // from the true pi/2; a reduction with too few digits of pi would lose such results. The
    // second script divides 1 by a zero to show its sign: -Infinity means -0.
    static const tier_cases::Case cases[] = {
        {"large", "var xs = [1e22, -1e15, Math.PI / 2, 1e300, 5.319372648326541e+255, 1e5 + 0.5, 3], out = []; "
                  "for (var i = 0; i < xs.length; i++) out.push(Math.sin(xs[i]), Math.cos(xs[i]), "
                  "Math.tan(xs[i])); print(out.join(' '));",
         "-0.8522008497671888 0.523214785395139 -1.6287782256068988 -0.8582727931702359 -0.5131937377869703 "
         "1.672414782127583 1 6.123233995736766e-17 16331239353195370 -0.8178819121159085 -0.5753861119575491 "
         "1.4214488238747245 1 -4.687165924254628e-19 -2133485385753704000 -0.4477465716572126 "
         "-0.8941605043666447 0.5007451900085457 0.1411200080598672 -0.9899924966004454 -0.1425465430742778\n"},
        {"special", "print(1 / Math.sin(-0), 1 / Math.tan(-0), Math.cos(-0), Math.sin(Infinity), Math.cos(-Infinity), "
                    "Math.tan(NaN), Math.cos(1e22) === Math.sin(1e22));",
         "-Infinity -Infinity 1 NaN NaN NaN false\n"},
    };
    tier_cases::check_all(cases, true);
}

}  // namespace
