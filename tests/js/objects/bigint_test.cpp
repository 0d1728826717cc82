// BigInt: the magnitude routines on limb vectors, the value operations called directly, and the
// operators, built-ins and limits through scripts in the test host. tools/bigint_oracle.py
// checks the arithmetic at random against python3 on large operands.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "js/objects/bigint.h"
#include "js/interp/interp.h"
#include "js/js_host.h"

namespace {

// Lists of limbs are typed uint64_t although a limb carries only 32 bits, so one more than M is
// written as two limbs, [0,1].
constexpr uint64_t M = 0xFFFFFFFFu;  // the largest limb

// Gives a test its own host and realm. A realm is made once in SetUp and kept for the whole test,
// so the scripts a test runs one after another share their globals.
class BigIntTest : public ::testing::Test {
protected:
    // A fatal assertion here makes gtest skip the test body, so the bodies and helpers may use h
    // and h->realm without checking them again.
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // A limb vector with the given limbs, least significant first (not trimmed).
    gc::GcVec* limbs(std::initializer_list<uint64_t> l) {
        Result<gc::GcVec*> v = bigint::limbs_new();
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so compile only in functions that return void. The same holds in the other helpers that
        // return something.
        EXPECT_EQ(v.status, 0u);
        for (uint64_t x : l) EXPECT_EQ(gc::vec_push(v.value, x), 0u);
        return v.value;
    }
    // Writes the limbs in stored order, least significant first, zeros included. A result that
    // kept a useless top limb therefore reads [0,1,0] instead of [0,1] and fails the comparison,
    // so these tests check trimming along with the value.
    static std::string show(const gc::GcVec* v) {
        std::string s = "[";
        for (uint64_t i = 0; i < bigint::limbs_len(v); i++) {
            if (i) s += ",";
            s += std::to_string(bigint::limb_at(v, i));
        }
        return s + "]";
    }
    uint64_t str(const char* s) {
        Result<val::JsStr*> r = val::str_from_ascii(h->realm, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
        EXPECT_EQ(r.status, 0u);
        return val::as_value(r.value);
    }
    // A value from decimal text through the parser of the module.
    uint64_t big(const char* s) {
        // A text that is no BigInt still comes back with status 0, and the value 0 instead of a
        // BigInt. That is why the status alone is not enough and is_bigint is checked too.
        Result<uint64_t> r = bigint::bi_parse(h->realm, str(s));
        EXPECT_EQ(r.status, 0u);
        EXPECT_TRUE(val::is_bigint(r.value)) << s;
        return r.value;
    }
    std::string text(uint64_t v, uint64_t radix = 10) {
        Result<uint64_t> s = bigint::bi_to_string(h->realm, v, radix);
        EXPECT_EQ(s.status, 0u);
        return js_host::host_utf8(s.value);
    }
    // Folds the three ways a script can end into one string that a test can compare: the printed
    // text, "budget", or "threw" with the error's name and message. Output printed before an error
    // or a budget stop is not returned.
    std::string run(const std::string& js) {
        // The host is reused within a test, so without this the output of earlier scripts would
        // stand in front of the new one.
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, js);
        if (o.end == js_host::End::BUDGET) return "budget";
        if (o.end != js_host::End::COMPLETED) return "threw " + o.name + ": " + o.message;
        return h->printed;
    }

    // Opened by SetUp and closed by TearDown. Tests may set its steps and ms to bound the scripts
    // they run next.
    js_host::Host* h = nullptr;
};

// The inputs sit where a carry or borrow crosses limbs. For example M * M = 2^64 - 2^33 + 1, which
// is 1 + (2^32 - 2) * 2^32 and so [1,4294967294]; M * 36 = 35 * 2^32 + (2^32 - 36), so
// [4294967260,35]. Zero is the empty vector, both as operand and as result.
TEST_F(BigIntTest, MagnitudeAdditionSubtractionAndMultiplicationCarry) {
    EXPECT_EQ(show(bigint::mag_add(limbs({M}), limbs({1})).value), "[0,1]");
    EXPECT_EQ(show(bigint::mag_add(limbs({}), limbs({})).value), "[]");
    // The carry out of the lowest limb fills the second one as well, and must go on to create a
    // third.
    EXPECT_EQ(show(bigint::mag_add(limbs({M, M}), limbs({1})).value), "[0,0,1]");
    EXPECT_EQ(show(bigint::mag_sub(limbs({0, 1}), limbs({1})).value), "[4294967295]");
    EXPECT_EQ(show(bigint::mag_sub(limbs({7, 9}), limbs({7, 9})).value), "[]");
    EXPECT_EQ(show(bigint::mag_mul(limbs({M}), limbs({M})).value), "[1,4294967294]");
    EXPECT_EQ(show(bigint::mag_mul(limbs({5, 6}), limbs({})).value), "[]");
    EXPECT_EQ(show(bigint::mag_mul(limbs({0, 0, 1}), limbs({M, M, M})).value), "[0,0,4294967295,4294967295,4294967295]");
    EXPECT_EQ(show(bigint::mag_mul_small(limbs({M}), 36).value), "[4294967260,35]");
    EXPECT_EQ(show(bigint::mag_mul_small(limbs({M}), 0).value), "[]");
    EXPECT_EQ(show(bigint::mag_add_small(limbs({M}), 1).value), "[0,1]");
    // The number of limbs decides first: 5 is less than 2^32 although its lowest limb is greater.
    // With equal lengths the highest differing limb decides, as in the next line.
    EXPECT_EQ(bigint::mag_cmp(limbs({5}), limbs({0, 1})), -1);
    EXPECT_EQ(bigint::mag_cmp(limbs({2, 1}), limbs({3, 1})), -1);
    EXPECT_EQ(bigint::mag_cmp(limbs({3, 1}), limbs({3, 1})), 0);
}

// Shift counts around 32 separate the whole-limb move from the shift inside a limb. Take
// [0x10,0xF] >> 4: the low limb becomes 1, the four bits leaving the upper limb enter at its top,
// giving 0xF0000001 = 4026531841, and the emptied upper limb is trimmed.
TEST_F(BigIntTest, MagnitudeShiftsAndBits) {
    struct Case {
        bool left;
        uint64_t n;
        std::initializer_list<uint64_t> in;
        const char* want;
    } cases[] = {
        {true, 31, {1}, "[2147483648]"}, {true, 32, {1}, "[0,1]"},  {true, 33, {1}, "[0,2]"},
        {true, 1000, {}, "[]"},          {false, 1, {0, 1}, "[2147483648]"}, {false, 32, {0, 1}, "[1]"},
        {false, 33, {0, 1}, "[]"},       {false, 64, {5, 6}, "[]"},   {false, 4, {0x10, 0xF}, "[4026531841]"},
    };
    for (const Case& c : cases) {
        gc::GcVec* in = limbs(c.in);
        Result<gc::GcVec*> r = c.left ? bigint::mag_shl(in, c.n) : bigint::mag_shr(in, c.n);
        EXPECT_EQ(show(r.value), c.want) << (c.left ? "<< " : ">> ") << c.n;
    }
    EXPECT_EQ(bigint::mag_bit_len(limbs({0, 1})), 33u);
    EXPECT_EQ(bigint::mag_bit_len(limbs({1})), 1u);
    EXPECT_EQ(bigint::mag_bit_len(limbs({})), 0u);
    EXPECT_EQ(bigint::mag_bit(limbs({0, 1}), 32), 1u);
    // Only bits 0 to 63 are stored in two limbs; asking for one past the end reads 0 instead of
    // failing.
    EXPECT_EQ(bigint::mag_bit(limbs({0, 1}), 64), 0u);
}

// In the first case with a three-limb divisor, 2^127 / (2^95 + 1), the top limbs suggest a
// quotient of 2^32, but the true one is 2^32 - 1 with the remainder 2^95 - 2^32 + 1. In the last,
// (2^128 - 1) / (2^65 - 1) gives 2^63 and leaves 2^63 - 1.
TEST_F(BigIntTest, MagnitudeDivision) {
    struct Case {
        std::initializer_list<uint64_t> a, b;
        const char *q, *r;
    } cases[] = {
        {{7}, {2}, "[3]", "[1]"},
        {{5}, {7}, "[]", "[5]"},
        {{}, {3}, "[]", "[]"},
        {{0, 0, 1}, {0, 1}, "[0,1]", "[]"},
        // Divisors whose top word needs normalising, and a quotient digit estimated one too high.
        {{0, 0, 0, 0x80000000u}, {1, 0, 0x80000000u}, "[4294967295]", "[1,4294967295,2147483647]"},
        {{M, M, M, M}, {M, M, 1}, "[0,2147483648]", "[4294967295,2147483647]"},
    };
    for (const Case& c : cases) {
        gc::GcVec *q = nullptr, *r = nullptr;
        // ASSERT, since q and r are null until the division sets them and show reads through both.
        ASSERT_EQ(bigint::mag_divmod(limbs(c.a), limbs(c.b), &q, &r), 0u);
        EXPECT_EQ(show(q), c.q);
        EXPECT_EQ(show(r), c.r);
    }
    // 99 cannot be a remainder of a division by 10, so a routine that forgot to write rem would be
    // noticed. Here 2^32 = 429496729 * 10 + 6.
    uint64_t rem = 99;
    EXPECT_EQ(show(bigint::mag_div_small(limbs({0, 1}), 10, &rem).value), "[429496729]");
    EXPECT_EQ(rem, 6u);
}

// Zero has one form, sign 0 with no limbs, whichever operation produced it. Sums that cancel,
// products with zero, remainders and negation are tried because the sign taken from their operands
// would otherwise stay on an empty magnitude.
TEST_F(BigIntTest, ValuesNeverHoldNegativeZero) {
    val::Realm* realm = h->realm;
    // The last argument is the sign, 1 for negative, so this asks for minus zero.
    uint64_t z = bigint::bi_from_u64(realm, 0, 1).value;
    EXPECT_EQ(val::bigint_sign(z), 0u);
    EXPECT_EQ(bigint::limbs_len(val::bigint_limbs(z)), 0u);
    EXPECT_EQ(show(val::bigint_limbs(bigint::bi_from_u64(realm, uint64_t(1) << 32, 0).value)), "[0,1]");
    EXPECT_EQ(show(val::bigint_limbs(bigint::bi_from_u64(realm, ~uint64_t(0), 0).value)), "[4294967295,4294967295]");
    // The magnitude 2^63 does not fit in int64_t, so the conversion cannot simply negate its
    // argument as a signed number.
    EXPECT_EQ(text(bigint::bi_from_i64(realm, INT64_MIN).value), "-9223372036854775808");
    struct Case {
        const char *x, *y;
    } zeros[] = {{"5", "-5"}, {"-3", "3"}};
    for (const Case& c : zeros) EXPECT_EQ(val::bigint_sign(bigint::bi_add(realm, big(c.x), big(c.y)).value), 0u);
    EXPECT_EQ(val::bigint_sign(bigint::bi_mul(realm, big("0"), big("-7")).value), 0u);
    EXPECT_EQ(val::bigint_sign(bigint::bi_rem(realm, big("-6"), big("3")).value), 0u);
    EXPECT_EQ(val::bigint_sign(bigint::bi_neg(realm, big("0")).value), 0u);
    EXPECT_EQ(val::bigint_sign(big("-0")), 0u);
}

// A value is written modulo 2^(32n) into n limbs, and read back with the top bit of the last limb
// as its sign. So -2^32 in three limbs is 2^96 - 2^32, or [0,M,M], and [0x7FFFFFFF,0] stays
// positive.
TEST_F(BigIntTest, TwosComplementWorkingForm) {
    val::Realm* realm = h->realm;
    EXPECT_EQ(show(bigint::twos(big("-1"), 2).value), "[4294967295,4294967295]");
    EXPECT_EQ(show(bigint::twos(big("5"), 1).value), "[5]");
    EXPECT_EQ(show(bigint::twos(big("-4294967296"), 3).value), "[0,4294967295,4294967295]");
    EXPECT_EQ(show(bigint::twos(big("4294967301"), 1).value), "[5]");  // limbs from n on are dropped
    EXPECT_EQ(text(bigint::from_twos(realm, limbs({M, M}), 2).value), "-1");
    EXPECT_EQ(text(bigint::from_twos(realm, limbs({0x80000000u}), 1).value), "-2147483648");
    EXPECT_EQ(text(bigint::from_twos(realm, limbs({0x7FFFFFFFu, 0}), 2).value), "2147483647");
    EXPECT_EQ(text(bigint::from_twos(realm, limbs({}), 0).value), "0");
    // The wider operand, 2^32, has two limbs, and the answer is one more, which leaves room above
    // the magnitudes for the sign.
    EXPECT_EQ(bigint::bit_width(big("4294967296"), big("-1")), 3u);
}

// The empty text and pure white space mean 0. A sign goes only with decimal digits, so -0x10 is
// refused, and a prefix needs at least one digit of its radix after it.
TEST_F(BigIntTest, ParsingStringIntegerLiterals) {
    struct Case {
        const char* in;
        const char* want;  // null: no BigInt
    } cases[] = {
        {"", "0"},        {"  \t\n", "0"},   {" 12 ", "12"},  {"-0", "0"},     {"+7", "7"},
        {"0x1F", "31"},   {"0X1f", "31"},    {"0o17", "15"},  {"0b101", "5"},  {"0", "0"},
        {"007", "7"},     {"0x00ff", "255"}, {"-12345678901234567890123", "-12345678901234567890123"},
        {"-0x10", nullptr}, {"0x", nullptr}, {"+", nullptr}, {"-", nullptr}, {"1_000", nullptr},
        {"12n", nullptr}, {"1.5", nullptr},  {"1e3", nullptr}, {"0b2", nullptr}, {"0o8", nullptr},
        {"- 1", nullptr}, {"0xg", nullptr},
    };
    for (const Case& c : cases) {
        Result<uint64_t> r = bigint::bi_parse(h->realm, str(c.in));
        ASSERT_EQ(r.status, 0u);
        if (c.want == nullptr) {
            // The raw value 0 is the mark for "no BigInt". It is different from the BigInt zero,
            // which the case "0" requires to pass is_bigint.
            EXPECT_EQ(r.value, 0u) << "'" << c.in << "'";
        } else {
            ASSERT_TRUE(val::is_bigint(r.value)) << "'" << c.in << "'";
            EXPECT_EQ(text(r.value), c.want) << "'" << c.in << "'";
        }
    }
    // Only the white space of StringToBigInt counts: not U+2028, but U+00A0 and U+FEFF.
    for (uint32_t space : {0x2028u, 0xA0u, 0xFEFFu}) {
        // Built unit by unit, because the str helper takes ASCII bytes only.
        Result<val::JsStr*> s = val::str_new(h->realm);
        ASSERT_EQ(s.status, 0u);
        for (uint32_t u : {space, uint32_t('4'), uint32_t('2'), space}) ASSERT_EQ(val::str_push(s.value, u), 0u);
        Result<uint64_t> r = bigint::bi_parse(h->realm, val::as_value(s.value));
        EXPECT_EQ(r.value != 0, space != 0x2028u) << std::hex << space;
    }
}

// Covers radices that are powers of two and others that are not. 2^64 - 1 in octal has 64 = 21 * 3
// + 1 bits, hence a leading 1 and then 21 sevens.
TEST_F(BigIntTest, PrintingInEveryRadix) {
    EXPECT_EQ(text(big("0"), 2), "0");
    EXPECT_EQ(text(big("255"), 16), "ff");
    EXPECT_EQ(text(big("-5"), 2), "-101");
    EXPECT_EQ(text(big("35"), 36), "z");
    EXPECT_EQ(text(big("-36"), 36), "-10");
    EXPECT_EQ(text(big("18446744073709551616"), 16), "1" + std::string(16, '0'));
    EXPECT_EQ(text(big("-18446744073709551615"), 8), "-1777777777777777777777");
    // Values long enough for the divide-and-conquer path, with zero runs across the splits.
    std::string d = "1" + std::string(3000, '0') + "7" + std::string(2500, '0') + "9";
    // This goes through the parser and back, 5503 digits long. A lower part that starts with zeros
    // must be padded to its full width when the pieces are joined, or the text would come out
    // shorter.
    EXPECT_EQ(text(big(d.c_str())), d);
    EXPECT_EQ(text(big(("-" + d).c_str())), "-" + d);
    // 3^4000 + 1 in radix 3 is a 1, then 3999 zeros, then a 1, so the expected text is known
    // without a second algorithm.
    std::string tern = run("print((3n ** 4000n + 1n).toString(3));");
    EXPECT_EQ(tern, "1" + std::string(3999, '0') + "1\n");
}

// Covers both directions and the comparison. Near 2^85 neighbouring doubles are 2^33 apart, so the
// third case, 2^32 + 2^31 + 1 above 2^85, is past the midpoint and goes up; the low bits must take
// part in that choice.
TEST_F(BigIntTest, DoublesConvertWithCorrectRounding) {
    struct Case {
        const char* x;
        double want;
    } cases[] = {
        {"9007199254740993", 9007199254740992.0},          // 2^53 + 1: ties to even
        {"18446744073709551615", 18446744073709551616.0},  // 2^64 - 1
        // 2^85 + 2^32 + 2^31 + 1 lies nearer 2^85 + 2^33 than 2^85.
        {"38685626227668140033048577", std::ldexp(1.0, 85) + std::ldexp(1.0, 33)},
        {"-1", -1.0},
        {"0", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(bigint::bi_to_f64(big(c.x)), c.want) << c.x;
    // 0.0 and -0.0 compare equal, so the loop above cannot tell them apart and the sign bit needs
    // its own check.
    EXPECT_FALSE(std::signbit(bigint::bi_to_f64(big("0"))));
    uint64_t p1024 = bigint::bi_shl(h->realm, big("1"), 1024, 1).value;
    EXPECT_EQ(bigint::bi_to_f64(p1024), INFINITY);
    EXPECT_EQ(bigint::bi_to_f64(bigint::bi_neg(h->realm, p1024).value), -INFINITY);
    // The largest double, and just below the midpoint to 2^1024 (rounds down), and at it (up).
    EXPECT_EQ(run("print(Number(2n**1024n - 2n**970n), Number(2n**1024n - 2n**970n - 1n), Number(2n**1024n - 2n**971n));"),
              "Infinity 1.7976931348623157e+308 1.7976931348623157e+308\n");

    // Fractions are cut towards zero, so -2.5 gives -2 and -0.9 gives a plain 0 without a sign.
    struct From {
        double d;
        const char* want;
    } from[] = {
        {0.9, "0"}, {-0.9, "0"}, {9007199254740992.0, "9007199254740992"}, {1e21, "1000000000000000000000"},
        {-2.5, "-2"}, {5e-324, "0"}, {-0.0, "0"},
    };
    for (const From& f : from) EXPECT_EQ(text(bigint::bi_from_f64(h->realm, f.d).value), f.want) << f.d;

    struct Cmp {
        const char* x;
        double d;
        // -1, 0 or 1 for less, equal or greater, and 2 when d is NaN and there is no order. The
        // fraction of d counts: -3 is greater than -3.5, although -3.5 cut to an integer would be
        // equal to it.
        int32_t want;
    } cmps[] = {
        {"5", NAN, 2},    {"10", INFINITY, -1}, {"10", -INFINITY, 1}, {"1", 1.0, 0},   {"0", -0.0, 0},
        {"0", -0.5, 1},   {"0", 0.5, -1},       {"3", 3.5, -1},       {"-3", -3.5, 1},
        {"18446744073709551616", 18446744073709551616.0, 0},
    };
    for (const Cmp& c : cmps) EXPECT_EQ(bigint::bi_cmp_f64(h->realm, big(c.x), c.d).value, c.want) << c.x << " " << c.d;
}

// Division and right shift round differently for negative numbers: -7n / 2n cuts towards zero to
// -3, while -5n >> 1n rounds down to -3 and -1n >> 10n stays -1. The bitwise cases act as if the
// sign were repeated without end, so 2n**32n & -1n keeps 2^32.
TEST_F(BigIntTest, OperatorsThroughScripts) {
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"-7n / 2n", "-3"},        {"7n / -2n", "-3"},      {"-7n % 2n", "-1"},       {"7n % -2n", "1"},
        {"2n ** 0n", "1"},         {"0n ** 0n", "1"},       {"(-2n) ** 3n", "-8"},    {"2n ** 64n", "18446744073709551616"},
        {"-1n & 5n", "5"},         {"-4n | 1n", "-3"},      {"-1n ^ 0n", "-1"},       {"~0n", "-1"},
        {"~-1n", "0"},             {"6n & -4n", "4"},       {"2n**32n & -1n", "4294967296"},
        {"-5n >> 1n", "-3"},       {"-4n >> 1n", "-2"},     {"-1n >> 10n", "-1"},     {"5n >> 3n", "0"},
        {"1n << -1n", "0"},        {"1n >> -3n", "8"},      {"-(2n**64n) >> 64n", "-1"}, {"-(2n**64n+1n) >> 64n", "-2"},
        {"BigInt.asUintN(8, -1n)", "255"},   {"BigInt.asIntN(8, 255n)", "-1"},  {"BigInt.asIntN(8, 128n)", "-128"},
        {"BigInt.asIntN(8, 127n)", "127"},   {"BigInt.asUintN(0, 5n)", "0"},    {"BigInt.asIntN(0, -5n)", "0"},
        {"BigInt.asUintN(64, -1n)", "18446744073709551615"}, {"BigInt.asIntN(64, 2n**63n)", "-9223372036854775808"},
        {"BigInt.asIntN(65, -(2n**64n))", "-18446744073709551616"}, {"BigInt.asIntN(2**53 - 1, -5n)", "-5"},
        {"BigInt.asUintN(2**53 - 1, 5n)", "5"}, {"BigInt.asUintN(1, -3n)", "1"},
        {"1n == 1", "true"},       {"0n == -0", "true"},    {"1n == '1'", "true"},    {"1n == '1.0'", "false"},
        {"2n > '1'", "true"},      {"1n < 1.5", "true"},    {"(2n**64n) == 2**64", "true"}, {"1n < 'x'", "false"},
        {"0x10n", "16"},           {"0b1111n + 0o7n", "22"}, {"typeof 5n", "bigint"},
        {"Object(3n) * 2n", "6"},  {"-Object(3n)", "-3"},   {"({ 0x10n: 1 })[16]", "1"},
        {"(() => { let a = Object(4n); a++; return a; })()", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(std::string("print(") + c.expr + ");"), std::string(c.want) + "\n") << c.expr;
}

// The scripts print nothing, so a case that failed to throw would return an empty string and not
// match. The shift by 1000001n is refused for its count, not for the size of its result, which
// would be far below the limit of 2^24 bits.
TEST_F(BigIntTest, OperatorErrors) {
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"1n + 1", "threw TypeError: cannot mix a BigInt with another type"},
        {"1n / 0n", "threw RangeError: division by zero"},
        {"1n % 0n", "threw RangeError: division by zero"},
        {"2n ** -1n", "threw RangeError: a negative exponent"},
        {"1n << 1000001n", "threw RangeError: the shift is much too large"},
        {"1n >>> 0n", "threw TypeError: BigInts have no unsigned right shift"},
        {"BigInt.asIntN(8, 5)", "threw TypeError: not a BigInt"},
        {"BigInt('1.5')", "threw SyntaxError: cannot convert the text to a Big"},
        {"(5n).toString(37)", "threw RangeError: the radix is out of ran"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(std::string(c.expr) + ";"), c.want) << c.expr;
}

// Each chain step shifts by a count that is allowed by itself. After 16 shifts the value has
// 16000001 bits, and the 17th would pass 2^24 = 16777216. An answer of "budget" would also fail
// here, so the refusal must come before the long work.
TEST_F(BigIntTest, TheSizeLimitRefusesHugeResultsAtOnce) {
    const std::string limit = "threw RangeError: Maximum BigInt size exceeded";
    struct Case {
        const char* expr;
    } cases[] = {
        {"2n ** 100000000n"},
        {"3n ** (2n ** 40n)"},
        {"(1n << 1000000n) ** 17n"},
        {"(1n << 1000000n) << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n"
         " << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n << 1000000n"},
        {"BigInt.asUintN(2**53 - 1, -1n)"},
        {"(2n ** 9000000n) * (2n ** 9000000n)"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(std::string(c.expr) + ";"), limit) << c.expr;
    // Right at the limit: 2^24 bits is the largest value, 2^24 + 1 bits is refused.
    EXPECT_EQ(run("print((2n ** 16777215n - 1n + 2n ** 16777215n).toString(16).length);"), "4194304\n");
    // The sum is 2^16777216, which needs 2^24 + 1 bits: the carry of an addition is held to the
    // limit too, not only powers and shifts.
    EXPECT_EQ(run("2n ** 16777215n + 2n ** 16777215n;"), limit);
    EXPECT_EQ(run("2n ** 16777216n;"), limit);
    // Powers of -1, 0 and 1 do not grow, so a huge exponent alone must not trigger the limit. The
    // odd exponent keeps the sign of -1.
    EXPECT_EQ(run("print((-1n) ** 100000000001n, 1n ** (2n ** 80n), 0n ** (2n ** 80n));"), "-1 1 0\n");
}

// The remainder 4 in the first script can be checked by hand: 10 is 3 modulo 7, the powers of 3
// repeat after 6 steps, 1000000 leaves 4 modulo 6, and 3^4 = 81 = 11 * 7 + 4.
TEST_F(BigIntTest, LongOperationsStayFastAndAnswerTheBudget) {
    // The division that froze bit by bit: now one pass of a one-word divisor.
    EXPECT_EQ(run("let p = 10n ** 1000000n; let q = p / 7n; print(q * 7n + p % 7n === p, p % 7n);"), "true 4\n");
    // A budget of a few steps stops a long multiplication inside the operation.
    h->steps = 200;
    // x has about 4.75 million bits and its cube about 14.3 million, still under the size limit,
    // so the only expected way to stop is the budget.
    EXPECT_EQ(run("let x = 3n ** 3000000n; let y = x * x * x;"), "budget");
    // Room enough to build z. It stays as a global of the realm, so the next script can spend its
    // small budget on the conversion to text alone.
    h->steps = 1000000;
    EXPECT_EQ(run("var z = 7n ** 300000n;"), "");
    h->steps = 30;
    EXPECT_EQ(run("z.toString();"), "budget");
    // A deadline stops one long power (seconds of work) soon after it passes.
    h->steps = js_host::DEFAULT_STEPS;
    h->ms = 50;
    // The steady clock does not jump when the system time is set, which would spoil the
    // measurement.
    const auto t0 = std::chrono::steady_clock::now();
    // The result would have about 15.85 million bits, just below the limit of 2^24, so it is not
    // refused for its size.
    EXPECT_EQ(run("let w = 3n ** 10000000n;"), "budget");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    // Far more than the 50 ms deadline, to leave slack for a slow machine, yet short enough to
    // fail if the deadline were looked at only after the power is finished.
    EXPECT_LT(took.count(), 1500);
}

}  // namespace
