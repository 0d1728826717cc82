// Number and Boolean: the handlers called directly on a test realm (formatting, radix text,
// receivers and range errors), and the constructors through scripts once the built-ins are
// installed in the test host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/js_host.h"

namespace {

// The ids are passed to the handlers whole, unlike the member indices of the Math tests. method()
// sends those from 2000 up to number2_fn and the rest to number_fn, so a new constant needs only
// the right number.
constexpr uint64_t TO_STRING = 145;
constexpr uint64_t VALUE_OF = 146;
constexpr uint64_t TO_FIXED = 147;
constexpr uint64_t TO_EXPONENTIAL = 2300;
constexpr uint64_t TO_PRECISION = 2301;
// Expected to give the same text as plain toString, without group separators: 1234567.891 stays
// "1234567.891".
constexpr uint64_t TO_LOCALE = 2302;

// Each test gets a fresh host and realm. method() calls a native directly and turns any outcome
// into a string, so results, number answers and throws can all stand in one table of expected
// texts.
class NumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // Makes x a value of the test realm, in the raw 64-bit form that the handlers take for
    // receivers and arguments.
    uint64_t num(double x) { return val::realm_num(h->realm, x).value; }

    // The text a Number.prototype method answers for this and an optional argument; a throw
    // answers "throws <message>".
    // Arguments are given as numbers and made into values only once the argument vector holds
    // them: a value kept in a std::vector is out of the collector's sight.
    std::string method(uint64_t id, uint64_t this_v, const std::vector<double>& args, bool undefined_arg = false) {
        val::Realm* realm = h->realm;
        Result<interp::Args*> a = interp::args_new(realm);
        EXPECT_EQ(a.status, 0u);
        // A missing argument and an explicit undefined are different calls, and a list of doubles
        // cannot express the second, hence the flag. The undefined goes in ahead of any numbers.
        if (undefined_arg) {
            EXPECT_EQ(gc::vec_push(a.value, val::realm_undefined(realm)), 0u);
        }
        for (double d : args) EXPECT_EQ(gc::vec_push(a.value, num(d)), 0u);
        // The core handler takes one more parameter, passed as 0 here; number2_fn has no such
        // parameter.
        Result<uint64_t> r = id >= 2000 ? builtin2::number2_fn(realm, id, this_v, a.value)
                                        : builtin::number_fn(realm, id, this_v, a.value, 0);
        // Holds for throwing calls too: a script exception is reported through ctx.state and not
        // through the status.
        EXPECT_EQ(r.status, 0u);
        if (h->ctx.state != 0) {
            // The pending state is cleared first, then the thrown value is read from the realm's
            // completion, where it is still available. Without the clearing, the next call in the
            // same test would look as if it had thrown.
            h->ctx.state = 0;
            std::string name, message;
            js_host::host_describe(*h, realm->completion, name, message);
            return "throws " + name + " " + message;
        }
        // The prefix n keeps a number answer apart from the same text as a string. std::to_string
        // writes six decimals, so 2.5 comes out as "n2.500000".
        if (val::is_number(r.value)) return "n" + std::to_string(val::num_value(r.value));
        return js_host::host_utf8(r.value);
    }
    std::string fmt(uint64_t id, double x, double arg) { return method(id, num(x), {arg}); }
    // Calls the method with no argument at all, which the handlers must treat as their default:
    // radix 10 for toString, 0 digits for toFixed.
    std::string fmt(uint64_t id, double x) { return method(id, num(x), {}); }

    std::string run(const std::string& js) {
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, js);
        // A script that does not complete yields text starting with "threw", which differs from
        // the expected outputs and names the error in the failure message.
        if (o.end != js_host::End::COMPLETED) return "threw " + o.name + ": " + o.message;
        return h->printed;
    }
    // Prints "function" only when the constructor exists and numbers inherit toPrecision. Without
    // the constructor it prints "false", and the script test is skipped.
    bool have_builtins() { return run("print(typeof Number === 'function' && typeof (1).toPrecision);") == "function\n"; }

    js_host::Host* h = nullptr;
};

TEST_F(NumberTest, ToStringWithARadix) {
    // A power of two is exact in a double, so in binary it must be a 1 followed by exactly 100
    // zeros.
    const double two100 = std::ldexp(1.0, 100);
    // Fractions that do not end are cut after 20 digits and not rounded: the next binary digit of
    // 0.1 would be a 1, yet the text still ends in 1001. The radix is truncated to an integer
    // first, so 10.9 works as 10, and NaN becomes 0, which is out of range. Radix 10 uses the
    // ordinary number text, hence "1e+21".
    struct Case {
        double x;
        double radix;
        std::string want;
    } cases[] = {
        {255, 16, "ff"},
        {-255, 2, "-11111111"},
        {3.75, 2, "11.11"},
        {35, 36, "z"},
        {-0.0, 2, "0"},
        {NAN, 2, "NaN"},
        {-INFINITY, 16, "-Infinity"},
        {0.1, 2, "0.00011001100110011001"},
        {0.1, 3, "0.00220022002200220022"},
        {two100, 2, "1" + std::string(100, '0')},
        // Either side of 2^53, where integer parts stop being worked in 64 bits.
        {9007199254740991.0, 16, "1fffffffffffff"},
        {9007199254740991.0, 36, "2gosa7pa2gv"},
        {9007199254740992.0, 2, "1" + std::string(53, '0')},
        {-1234567.5, 7, "-13331215.33333333333333333333"},
        {1e21, 10, "1e+21"},
        {42, 10.9, "42"},
        {5, 1, "throws RangeError toString radix out of range"},
        {5, 37, "throws RangeError toString radix out of range"},
        {5, NAN, "throws RangeError toString radix out of range"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt(TO_STRING, c.x, c.radix), c.want) << c.x << " radix " << c.radix;
    EXPECT_EQ(fmt(TO_STRING, 1.5), "1.5");
    // An explicit undefined must mean radix 10. Converted like other arguments it would become
    // NaN, then 0, and throw a RangeError.
    EXPECT_EQ(method(TO_STRING, num(7), {}, true), "7");
}

TEST_F(NumberTest, ToFixedRoundsTheExactBinaryValue) {
    // Rounding looks at the exact binary value. 1.005 is stored as slightly less, so it gives
    // "1.00", and 1.45 gives "1.4", while 1.25 is a true tie and goes up to "1.3". Ties move away
    // from zero, so -2.5 gives "-3". From 1e21 on, the ordinary number text is used. The digit
    // range is checked before the value, so even NaN throws with 101 digits.
    struct Case {
        double x;
        double digits;
        std::string want;
    } cases[] = {
        {1.005, 2, "1.00"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.45, 1, "1.4"},
        {1.25, 1, "1.3"},
        {99.5, 0, "100"},
        {999.9999, 2, "1000.00"},
        {0.5, 0, "1"},
        {0.000001, 2, "0.00"},
        {-0.0001, 2, "-0.00"},
        {-0.0, 2, "0.00"},  // ECMA-262 signs only x < 0
        {0, 0, "0"},
        {0.1, 20, "0.10000000000000000555"},
        {1e20, 2, "100000000000000000000.00"},
        {1e21, 2, "1e+21"},
        {-1e21, 2, "-1e+21"},
        {5e-324, 3, "0.000"},
        {-1e-200, 2, "-0.00"},
        {5e-101, 100, "0." + std::string(99, '0') + "1"},
        {123.456, 100, "123.4560000000000030695446184836328029632568359375" + std::string(54, '0')},
        {NAN, 2, "NaN"},
        {1, -1, "throws RangeError toFixed digits out of range"},
        {1, 101, "throws RangeError toFixed digits out of range"},
        {NAN, 101, "throws RangeError toFixed digits out of range"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt(TO_FIXED, c.x, c.digits), c.want) << c.x << " with " << c.digits;
    EXPECT_EQ(fmt(TO_FIXED, 1.5), "2");  // missing digits: 0
}

TEST_F(NumberTest, ExactExpansionOfExtremeDoubles) {
    builtin::ExactDecimal d;
    // Cleared before each expansion, so that the checks see what this call wrote and nothing left
    // from the one before.
    std::memset(&d, 0, sizeof d);
    builtin::exakt_von(5e-324, d);
    // The value is read as 0.DIGITS times 10^point: 4.94e-324 is 0.494e-323, so the point is -323.
    EXPECT_EQ(d.point, -323);
    // The smallest double is 2^-1074, whose exact decimal form has 751 significant digits. The
    // digit buffer must hold at least that many.
    EXPECT_EQ(d.count, 751u);
    EXPECT_EQ(d.digits[0], 4);  // 4.9406564584124654e-324
    std::memset(&d, 0, sizeof d);
    builtin::exakt_von(1.7976931348623157e308, d);
    EXPECT_EQ(d.point, 309);
    // The largest double is an integer of 309 digits, so the count equals the point and there is
    // no fraction.
    EXPECT_EQ(d.count, 309u);
    EXPECT_EQ(d.negative, 0);
}

// Expansions whose digits cross the 9-digit limbs, with and without a fraction: the digits of
// the exact value and where its point stands.
TEST_F(NumberTest, ExactExpansionDigitsAndPoint) {
    // Points follow the form 0.DIGITS times 10^point: 123.456 has point 3, 0.1 has point 0 and
    // 1e-10 has point -9. The last row is negative, but its digits are those of the magnitude,
    // since the sign is kept in a field of its own.
    struct {
        double x;
        const char* digits;
        int64_t point;
    } cases[] = {
        {0.1, "1000000000000000055511151231257827021181583404541015625", 0},
        {1e23, "99999999999999991611392", 23},
        {123.456, "1234560000000000030695446184836328029632568359375", 3},
        {1.0, "1", 1},
        {-1e-10, "10000000000000000364321973154977415791655470655996396089904010295867919921875", -9},
    };
    for (const auto& c : cases) {
        builtin::ExactDecimal d;
        std::memset(&d, 0, sizeof d);
        builtin::exakt_von(c.x, d);
        std::string got;
        // The entries are digit values 0 to 9, not characters, so '0' is added to make text.
        for (uint64_t i = 0; i < d.count; i++) got += char('0' + d.digits[i]);
        // An even mantissa leaves trailing zeros, which the point does not count.
        while (got.size() > 1 && got.back() == '0') got.pop_back();
        EXPECT_EQ(got, c.digits) << c.x;
        EXPECT_EQ(d.point, c.point) << c.x;
    }
}

// The bignum-free leading digits agree with the full expansion: the same point and the same
// digits up to where they stop, and a stop short of the limits only where the rest is zeros.
// Hard cases first, then random doubles over the whole fast range and a little past it.
TEST_F(NumberTest, LeadingDigitsMatchTheFullExpansion) {
    // Besides extremes and rounding cases, the list has powers of two and full 53-bit mantissas at
    // scales around 2^-124 and 2^64, where a fixed-width calculation is most likely to run out of
    // bits.
    std::vector<double> xs = {5e-324, 1.7976931348623157e308, 0.1 + 0.2, 1e21, 1e-7, 123456789012345680000.0,
                              -0.0, 0.0, 0.5, 1.005, 1.45, 999.9995, 0.0009, 4.35, 9007199254740991.0,
                              9007199254740992.0, std::ldexp(9007199254740991.0, 11), std::ldexp(9007199254740991.0, 12),
                              std::ldexp(1.0, -124), std::ldexp(1.0, -125), std::ldexp(9007199254740991.0, -124 - 52),
                              std::ldexp(9007199254740991.0, -124)};
    for (int i = -80; i <= 80; i++) {
        xs.push_back(std::ldexp(1.0, i));
        // i / 4 is an integer division, so this gives the powers from 1e-20 to 1e20, with repeats
        // that do no harm.
        xs.push_back(std::pow(10.0, i / 4));
    }
    // A linear generator with a fixed seed, wrapping modulo 2^64: each run tests the same doubles,
    // so a failure can be repeated.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The lowest 11 bits are dropped because the low bits of such a generator have short
        // periods; the mask then leaves the 52 stored mantissa bits.
        uint64_t mant = (seed >> 11) & ((uint64_t(1) << 52) - 1);
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        uint64_t biased = 1023 - 90 + (seed >> 33) % 150;  // exponents -90 .. 59, past both ends
        uint64_t bits = (biased << 52) | mant | ((seed & 1) << 63);
        double x;
        std::memcpy(&x, &bits, 8);
        xs.push_back(x);
    }
    // Each pair limits the number of digits and the number of places after the point. The first
    // three leave the digits at full capacity and bound the places, as toFixed needs; the last
    // three bound the digits and leave the places open, as toExponential and toPrecision need.
    const uint64_t limits[][2] = {{builtin::EXACT_DIGITS, 1}, {builtin::EXACT_DIGITS, 4}, {builtin::EXACT_DIGITS, 101},
                                  {1, UINT64_MAX}, {9, UINT64_MAX}, {102, UINT64_MAX}};
    uint64_t fast = 0;
    for (double x : xs) {
        builtin::ExactDecimal full;
        std::memset(&full, 0, sizeof full);
        builtin::exakt_von(x, full);
        for (const auto& lim : limits) {
            builtin::ExactDecimal d;
            // Filled with a nonsense pattern and not with zeros, so that a field which
            // exakt_anfang forgets to set, or a digit it counts but does not write, shows up as a
            // mismatch.
            std::memset(&d, 0xEE, sizeof d);
            // A false answer means that it declines this value and limit, and the caller has to
            // use the full expansion. There is then nothing to compare.
            if (!builtin::exakt_anfang(x, d, lim[0], lim[1])) continue;
            fast++;
            EXPECT_EQ(d.negative, full.negative) << x;
            // Example: 0.0009 is 0.9 times 10^-3, so its point is -3. With one place allowed only
            // a zero has been seen, the count is 0 and the reported point is -1; -3 <= -1 holds.
            if (d.count == 0) {
                // Only leading fraction zeros so far: the value lies below their last place.
                EXPECT_LE(full.point, d.point) << x;
                EXPECT_EQ(d.point, -int64_t(lim[1])) << x;
                continue;
            }
            EXPECT_EQ(d.point, full.point) << x;
            // Fatal, because the comparison below reads d.count digits from both buffers and would
            // otherwise run past the digits of the full expansion.
            ASSERT_LE(d.count, full.count) << x;
            bool same = std::memcmp(d.digits, full.digits, d.count) == 0;
            EXPECT_TRUE(same) << x << " limits " << lim[0] << " " << lim[1];
            // Places after the point that the digits cover, leading zeros included: 5 digits with
            // point 3 reach 2 places, and 3 digits with point -2 reach 5.
            int64_t frac_out = int64_t(d.count) - d.point;
            // Stopping before both limits claims that the expansion has ended, so whatever follows
            // in the full one must be zeros. The cap of 4000 is needed because UINT64_MAX cast to
            // int64_t is -1, which would switch this check off; no double has more than 1074
            // places.
            if (d.count < lim[0] && frac_out < int64_t(lim[1] > 4000 ? 4000 : lim[1])) {
                for (uint64_t i = d.count; i < full.count; i++) ASSERT_EQ(full.digits[i], 0) << x << " at " << i;
            }
        }
    }
    // Counts accepted pairs of value and limit, out of about 122,000. Without this line the test
    // would also pass if exakt_anfang declined everything.
    EXPECT_GT(fast, 60000u);  // most of the random doubles take the fast path
}

TEST_F(NumberTest, ToExponentialAndToPrecision) {
    // toPrecision picks its form after rounding: 99.99 to 3 digits becomes 100, which still fits
    // in 3 digits, while 999.9 becomes 1000, which does not, so it is written "1.00e+3". Small
    // values stay in plain form down to an exponent of -6, so 1e-7 gets an exponent. Infinity and
    // NaN answer before the digit range is checked, the reverse of toFixed.
    struct Case {
        uint64_t id;
        double x;
        double arg;  // NAN: no argument
        std::string want;
    } cases[] = {
        {TO_EXPONENTIAL, 123.456, NAN, "1.23456e+2"},
        {TO_EXPONENTIAL, 0, NAN, "0e+0"},
        {TO_EXPONENTIAL, 0, 2, "0.00e+0"},
        {TO_EXPONENTIAL, 25, 0, "3e+1"},
        {TO_EXPONENTIAL, 1.45, 1, "1.4e+0"},  // exactly 1.4499999999999999556
        {TO_EXPONENTIAL, -0.00015, 1, "-1.5e-4"},
        {TO_EXPONENTIAL, 123.456, 17, "1.23456000000000003e+2"},
        {TO_EXPONENTIAL, 0.0001, 20, "1.00000000000000004792e-4"},
        {TO_EXPONENTIAL, 0.9999, 2, "1.00e+0"},
        {TO_EXPONENTIAL, -0.0, NAN, "0e+0"},
        {TO_EXPONENTIAL, 1e21, NAN, "1e+21"},
        {TO_EXPONENTIAL, 5e-324, NAN, "5e-324"},
        {TO_EXPONENTIAL, INFINITY, 500, "Infinity"},
        {TO_EXPONENTIAL, 1, -1, "throws RangeError toExponential takes between 0 and 100 digits"},
        {TO_EXPONENTIAL, 1, 101, "throws RangeError toExponential takes between 0 and 100 digits"},
        {TO_PRECISION, 1.005, 3, "1.00"},  // exactly 1.00499999999999989
        {TO_PRECISION, 123.456, 4, "123.5"},
        {TO_PRECISION, 123.456, 2, "1.2e+2"},
        {TO_PRECISION, 123, 3, "123"},
        {TO_PRECISION, 0.000123, 2, "0.00012"},
        {TO_PRECISION, 0.0000001, 2, "1.0e-7"},
        {TO_PRECISION, 99.99, 3, "100"},
        {TO_PRECISION, 999.9, 3, "1.00e+3"},
        {TO_PRECISION, 0, 3, "0.00"},
        {TO_PRECISION, -0.0, 2, "0.0"},
        {TO_PRECISION, 1, 50, "1." + std::string(49, '0')},
        {TO_PRECISION, 0.1, 30, "0.100000000000000005551115123126"},
        {TO_PRECISION, 1.5, NAN, "1.5"},
        {TO_PRECISION, NAN, 0, "NaN"},
        {TO_PRECISION, 1, 0, "throws RangeError toPrecision takes between 1 and 100 digits"},
        {TO_PRECISION, 1, 101, "throws RangeError toPrecision takes between 1 and 100 digits"},
        {TO_LOCALE, 1234567.891, NAN, "1234567.891"},
    };
    for (const Case& c : cases) {
        // NaN in the argument column stands for a call without an argument, so this table cannot
        // test NaN as a real digit count.
        std::string got = std::isnan(c.arg) ? fmt(c.id, c.x) : fmt(c.id, c.x, c.arg);
        EXPECT_EQ(got, c.want) << c.id << " " << c.x << " " << c.arg;
    }
}

TEST_F(NumberTest, ReceiversMustBeNumbers) {
    val::Realm* realm = h->realm;
    // A string that looks like a number: the methods must refuse it and not convert it. The two
    // handlers use different messages, so the texts below differ.
    Result<val::JsStr*> five = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("5"), 1);
    uint64_t s = val::as_value(five.value);
    EXPECT_EQ(method(TO_STRING, s, {}), "throws TypeError not a Number");
    EXPECT_EQ(method(TO_FIXED, s, {}), "throws TypeError not a Number");
    EXPECT_EQ(method(TO_PRECISION, s, {}), "throws TypeError not a Number on this receiver");
    // An object wrapping 2.5 is the other accepted receiver besides a plain number; the methods
    // must unwrap it and work on the number inside.
    Result<uint64_t> wrapper = interp::to_object(realm, num(2.5));
    ASSERT_EQ(wrapper.status, 0u);
    EXPECT_EQ(method(VALUE_OF, wrapper.value, {}), "n2.500000");
    EXPECT_EQ(method(TO_PRECISION, wrapper.value, {2}), "2.5");
    // The receiver test comes before the conversion of the argument.
    Result<interp::Args*> a = interp::args_new(realm);
    ASSERT_EQ(gc::vec_push(a.value, val::realm_bool(realm, 1)), 0u);
    // Called directly, since method() reaches only the Number handlers. The receiver is a number,
    // so this must throw even though the argument is a valid boolean.
    Result<uint64_t> r = builtin::boolean_fn(realm, 161, num(1), a.value, 0);
    EXPECT_EQ(r.status, 0u);
    // A state of 1 marks the pending throw. It is reset by hand below, which method() would
    // otherwise do, so that the second call starts without it.
    EXPECT_EQ(h->ctx.state, 1u);
    h->ctx.state = 0;
    r = builtin::boolean_fn(realm, 161, val::realm_bool(realm, 0), a.value, 0);
    // The receiver is false and the argument true, so the text "false" proves that the receiver is
    // what gets written and the argument is ignored.
    EXPECT_EQ(js_host::host_utf8(r.value), "false");
}

TEST_F(NumberTest, ConstructorsAndPredicatesInScripts) {
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    // Several rows hold pairs that are easily confused. Number() is 0 but Number(undefined) is
    // NaN, so the argument count matters. A Boolean object is truthy even when it wraps false. 2
    // ** 53 is an integer but not a safe one, while 2 ** 53 - 1 is. Conversion asks valueOf before
    // toString, hence 1 and not 2.
    struct Case {
        const char* js;
        const char* out;
    } cases[] = {
        {"print(Number(), Number(undefined), Number('0x10'), typeof new Number(5), new Number(5).valueOf())",
         "0 NaN 16 object 5\n"},
        {"print(Number({ valueOf() { return 1; }, toString() { return '2'; } }))", "1\n"},
        {"print(Number.isInteger('5'), Number.isSafeInteger(2 ** 53), Number.isSafeInteger(2 ** 53 - 1))",
         "false false true\n"},
        {"print(Number.isNaN(NaN), Number.isNaN('x'), Number.isFinite(1e308), Number.isFinite(Infinity))",
         "true false true false\n"},
        {"print(Boolean(), !!new Boolean(false), new Boolean(false).valueOf(), Boolean('x'))",
         "false true false true\n"},
        {"try { Boolean.prototype.toString.call(1); } catch (e) { print(e.message); }", "not a Boolean\n"},
        {"try { Number.prototype.toString.call('5'); } catch (e) { print(e.message); }", "not a Number\n"},
        {"print((255).toString(16), (0.5).toFixed(0), (1e21).toFixed(2), (123.456).toPrecision(4))",
         "ff 1 1e+21 123.5\n"},
        {"class N extends Number {} print(new N(3) instanceof N, new N(3) + 1)", "true 4\n"},
    };
    // Output is compared exactly, with the newline that print adds, and the script itself is shown
    // when a case fails.
    for (const Case& c : cases) EXPECT_EQ(run(c.js), c.out) << c.js;
}

}  // namespace
