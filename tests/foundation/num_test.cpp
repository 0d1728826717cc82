/*
 * Checks decimal reading and shortest decimal printing of doubles and singles, together with the
 * big-number arithmetic, integer conversions and byte buffers next to them. Expected values come
 * from small tables with hand-set results, and from the standard library's from_chars and to_chars
 * over hard, random and boundary inputs. Printed text is reduced to digits and a decimal exponent
 * before it is compared, so layout does not matter there, and it is then parsed back to the same
 * bits. Work memory is handed in by the caller: most tests use two static areas, while the
 * threaded round trips allocate one set per thread.
 */
#include "foundation/num.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// head, n copies of c, tail (built by appending: GCC 12 warns falsely on string operator+).
std::string run(const char* head, size_t n, char c, const char* tail = "") {
    std::string s = head;
    s.append(n, c);
    s.append(tail);
    return s;
}

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string str(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }

// One work area for printing and one for parsing, used by the tests that run on a single thread.
// Two calls at the same time would overwrite each other's data in them, which is why
// round_trip_share brings its own.
alignas(16) uint8_t g_scratch[num::DTOA_MAP_BYTES];
alignas(16) uint8_t g_parse_scratch[num::STRTOD_WORK_BYTES];

// ---- big numbers --------------------------------------------------------------------------------

struct Big {
    // The limbs live beside the header that bn_init sets up over them. To duplicate a number the
    // tests call bn_copy on the headers and do not copy a Big.
    uint32_t limbs[num::BN_LIMBS];
    num::BigNum n;
    Big() { num::bn_init(n, limbs, num::BN_LIMBS); }
    // Delegates to the default constructor first, so the header has its limbs before bn_set_u64
    // writes to them.
    explicit Big(uint64_t v) : Big() { num::bn_set_u64(n, v); }
};

// Decimal text of a big number, by repeated division by 10 on a copy.
std::string dec(const num::BigNum& a) {
    Big x;
    num::bn_copy(x.n, a);
    std::string s;
    if (num::bn_is_zero(x.n)) return "0";
    while (!num::bn_is_zero(x.n)) {
        uint64_t rem = 0;
        // Long division from the top limb down. rem is below 10, so cur stays below 10 * 2^32 and
        // the quotient fits one limb. For 2^32, limbs {0, 1}: the top gives 0 with remainder 1,
        // then 2^32 / 10 gives 429496729 with remainder 6, the last digit of 4294967296.
        for (uint64_t i = x.n.length; i-- > 0;) {
            uint64_t cur = (rem << 32) | x.n.limbs[i];
            x.n.limbs[i] = uint32_t(cur / 10);
            rem = cur % 10;
        }
        // Drops top limbs that have become zero. Zero is held as length 0, so without this the
        // outer loop might not see the end.
        num::bn_norm(x.n);
        // Digits come out lowest first, so each one goes in at the front.
        s.insert(s.begin(), char('0' + rem));
    }
    return s;
}

TEST(BigNum, SetCompareAddSub) {
    Big z(0), a(0xFFFFFFFFu), b(0x100000000ull);
    // Zero has no limbs at all, and limbs are stored lowest first: 2^32 is {0, 1}.
    EXPECT_EQ(z.n.length, 0u);
    EXPECT_EQ(a.n.length, 1u);
    ASSERT_EQ(b.n.length, 2u);
    EXPECT_EQ(b.n.limbs[0], 0u);
    EXPECT_EQ(b.n.limbs[1], 1u);
    Big z2(0);
    EXPECT_EQ(num::bn_cmp(z.n, z2.n), 0);
    EXPECT_EQ(num::bn_cmp(b.n, a.n), 1);
    EXPECT_EQ(num::bn_cmp(a.n, b.n), -1);
    // The carry out of a full limb has to open a new one, turning 2^32 - 1 into 2^32.
    num::bn_add_small(a.n, 1);
    EXPECT_EQ(num::bn_cmp(a.n, b.n), 0);
    Big one(1);
    num::bn_sub(b.n, one.n);
    // After the borrow the top limb is zero and must no longer count, or comparisons by length
    // would go wrong.
    ASSERT_EQ(b.n.length, 1u);
    EXPECT_EQ(b.n.limbs[0], 0xFFFFFFFFu);
    Big c(0xFFFFFFFFFFFFFFFFull);
    num::bn_add(c.n, one.n);
    EXPECT_EQ(dec(c.n), "18446744073709551616");
}

TEST(BigNum, ShiftsAndPowers) {
    struct Case {
        uint64_t v, shift;
        uint32_t l0, l1;
    } cases[] = {{1, 32, 0, 1}, {1, 33, 0, 2}, {0x80000000u, 1, 0, 1}};
    // Whole-limb moves and bit moves are combined: 33 is one limb plus one bit, so 1 becomes {0,
    // 2}. 0x80000000 shifted by 1 crosses into the next limb without a whole-limb move.
    for (auto& c : cases) {
        Big a(c.v);
        num::bn_shl(a.n, c.shift);
        ASSERT_EQ(a.n.length, 2u);
        EXPECT_EQ(a.n.limbs[0], c.l0);
        EXPECT_EQ(a.n.limbs[1], c.l1);
    }
    Big p;
    num::bn_pow10(p.n, 20);
    EXPECT_EQ(dec(p.n), "100000000000000000000");
    num::bn_mul_pow10(p.n, 0);
    EXPECT_EQ(dec(p.n), "100000000000000000000");
    // bn_pow10 sets the number and does not multiply it: p held 10^20 and ends as 10^45, where
    // bn_mul_pow10 would have given 10^65.
    num::bn_pow10(p.n, 45);
    EXPECT_EQ(dec(p.n), run("1", 45, '0'));
    // Reaching limb 512 loses the limbs from 512 on.
    Big top(3);
    // Bit 0 of the 3 lands on bit 31 of limb 511, the last one kept. Bit 1 would go to limb 512
    // and is dropped, leaving 0x80000000.
    num::bn_shl(top.n, 511 * 32 + 31);
    EXPECT_EQ(top.n.length, 512u);
    EXPECT_EQ(top.n.limbs[511], 0x80000000u);
    Big gone(1);
    num::bn_shl(gone.n, 512 * 32);
    EXPECT_TRUE(num::bn_is_zero(gone.n));
}

TEST(BigNum, Division) {
    Big a, ten(10), t;
    num::bn_pow10(a.n, 20);
    // The quotient 10^19 is above 2^63 but below 2^64, so it needs all 64 bits. bn_div_q leaves
    // the remainder in its first argument, here zero.
    EXPECT_EQ(num::bn_div_q(a.n, ten.n, t.n), 10000000000000000000ull);
    EXPECT_TRUE(num::bn_is_zero(a.n));
    Big big(1), one(1);
    num::bn_shl(big.n, 70);
    EXPECT_EQ(num::bn_div_q(big.n, one.n, t.n), 0u);  // quotient would not fit in 64 bits
    // The dividend is still 2^70, so a refused division leaves it as it was. The answer 0 alone
    // does not tell this from a dividend smaller than the divisor.
    EXPECT_EQ(num::bn_bitlen(big.n), 71u);
    Big five(5), seven(7);
    EXPECT_EQ(num::bn_div_q(five.n, seven.n, t.n), 0u);
    EXPECT_EQ(dec(five.n), "5");
    // The variables hold 97 and 8, whatever their names say. 97 / 8 is 12, but bn_div_digit gives
    // up at 11 and leaves 97 - 88 = 9, which is more than the divisor. Callers must make sure the
    // quotient is small enough.
    Big nine(97), eleven(8);
    EXPECT_EQ(num::bn_div_digit(nine.n, eleven.n), 11u);  // stops after 11 subtractions
    EXPECT_EQ(dec(nine.n), "9");

    // Random quotients of up to 64 bits against a product check: a = q*b + r with r < b.
    std::mt19937_64 rng(7);
    for (int iter = 0; iter < 3000; iter++) {
        Big b, q, r, x;
        uint32_t blimbs = 1 + rng() % 40;
        for (uint32_t i = 0; i < blimbs; i++) num::bn_setlimb(b.n, i, uint32_t(rng()));
        num::bn_norm(b.n);
        if (num::bn_is_zero(b.n)) continue;
        // The random shift spreads the quotients over all bit lengths, where plain 64-bit values
        // would nearly all be large.
        uint64_t qv = rng() >> (rng() % 64);
        // x = b * qv + r, r random below b.
        num::bn_copy(x.n, b.n);
        // bn_mul_small takes a 32-bit factor, so the product is built in halves: b times the high
        // half, moved up 32 bits, plus b times the low half.
        num::bn_mul_small(x.n, uint32_t(qv >> 32));
        num::bn_shl(x.n, 32);
        Big lo;
        num::bn_copy(lo.n, b.n);
        num::bn_mul_small(lo.n, uint32_t(qv));
        num::bn_add(x.n, lo.n);
        num::bn_copy(r.n, b.n);
        num::bn_shl(r.n, 1);
        Big rr(rng());
        // The division is done for its remainder, which stays in rr and is a valid r for the check
        // below. The quotient is not needed.
        uint64_t rq = num::bn_div_q(rr.n, b.n, t.n);  // rr < b now (for b of two limbs or more)
        (void)rq;
        num::bn_add(x.n, rr.n);
        Big rem;
        num::bn_copy(rem.n, x.n);
        uint64_t got = num::bn_div_q(rem.n, b.n, t.n);
        // With a gap of at most 63 bits the quotient is below 2^64. At 64 it may or may not fit,
        // so such rounds are skipped instead of compared.
        if (num::bn_bitlen(x.n) - num::bn_bitlen(b.n) > 63) continue;
        ASSERT_EQ(got, qv) << iter;
        ASSERT_EQ(num::bn_cmp(rem.n, rr.n), 0) << iter;
    }
}

// ---- parsing ------------------------------------------------------------------------------------

uint64_t parse_bits(const std::string& s, uint64_t& consumed, uint32_t mode = num::MODE_NEAREST) {
    return num::strtod_mode(u8(s), s.size(), g_parse_scratch, consumed, mode);
}

uint64_t bits_of(double d) { return num::f64_bits(d); }

TEST(Parse, SyntaxAndConsumedLength) {
    // An exponent counts only if digits follow, so "1e+" consumes the 1 alone. Leading blanks,
    // words and hexadecimal are not read: "0x1A" is a 0 that stops at the x. Overflow and
    // underflow still consume the whole number and give infinity or zero.
    struct Case {
        const char* text;
        uint64_t consumed;
        double value;
    } cases[] = {
        {"1e", 1, 1},       {"1e+", 1, 1},    {"1ex", 1, 1},     {".5", 2, 0.5},      {"5.", 2, 5},
        {".", 0, 0},        {"+", 0, 0},      {"e1", 0, 0},      {" 1", 0, 0},        {"Infinity", 0, 0},
        {"NaN", 0, 0},      {"0x1A", 1, 0},   {"-.5e1", 5, -5},  {"+1.25E-2x", 8, 0.0125},
        {"1_000", 1, 1},    {"", 0, 0},       {"-", 0, 0},       {"1.5e-", 3, 1.5},   {"00012", 5, 12},
        {"1e99999999999", 13, HUGE_VAL},      {"-1e400", 6, -HUGE_VAL},               {"1e-400", 6, 0},
    };
    for (auto& c : cases) {
        std::string s = c.text;
        // Starting from 99 shows that consumed is written even when nothing could be read.
        uint64_t consumed = 99;
        uint64_t bits = parse_bits(s, consumed);
        EXPECT_EQ(consumed, c.consumed) << s;
        EXPECT_EQ(bits, bits_of(c.value)) << s;
        uint64_t b2;
        EXPECT_EQ(num::read_f64_bits(u8(s), s.size(), b2), c.consumed) << s;
        EXPECT_EQ(b2, bits_of(c.value)) << s;
    }
    uint64_t consumed;
    // Compared as bits, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(parse_bits("-0", consumed), bits_of(-0.0));
    EXPECT_EQ(parse_bits("-0.0e12", consumed), bits_of(-0.0));
    uint64_t bits;
    // strtod_short works without a work area and may decline. A zero is settled whatever its
    // exponent, while 1e300 is left to the slower route, with false and consumed at 0.
    EXPECT_TRUE(num::strtod_short(u8("0e9999999"), 9, consumed, 0, bits));
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(consumed, 9u);
    EXPECT_FALSE(num::strtod_short(u8("1e300"), 5, consumed, 0, bits));
    EXPECT_EQ(consumed, 0u);
    double v;
    // Text left over makes the call answer false, yet v already holds the 12 that was read.
    EXPECT_FALSE(num::text_to_f64(u8("12abc"), 5, v));
    EXPECT_EQ(v, 12.0);
    EXPECT_FALSE(num::text_to_f64(u8(""), 0, v));
    EXPECT_TRUE(num::text_to_f64_at(u8("2.5"), 3, g_parse_scratch, v));
    EXPECT_EQ(v, 2.5);
    // Without a work area even a text as plain as 2.5 gives 0 consumed bytes.
    EXPECT_EQ(num::read_f64_bits_at(u8("2.5"), 3, nullptr, bits), 0u);
    float f;
    EXPECT_EQ(num::read_f32_at(u8("1e300"), 5, nullptr, f), 0u);  // no scratch, no slow path
}

// Correctly rounded results for cases where a careless reader goes wrong, checked against the
// standard library's reader.
TEST(Parse, HardCasesMatchStandardLibrary) {
    std::vector<std::string> cases = {
        "9007199254740993", "9007199254740995", "9007199254740992.5", "9007199254740993.0000000001",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
        "1.797693134862315708145274237317043567981e308",  // just below the overflow midpoint
        "1.797693134862315807937289714053034150799e308",  // just above it
        "2.2250738585072014e-308", "2.2250738585072011e-308", "2.2250738585072012e-308",
        "4.9406564584124654e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
        "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324",
        "0.1", "0.3", "3.14159265358979323846264338327950288419716939937510",
        "1e23", "8.589973e9", "123456789012345678901234567890", "1e-7", "1e22", "1e-22",
        "4.4501477170144023e-308", "4.4501477170144022e-308",
        "2.22507385850720138309023271733240406421921598046233183055332741688720443481391819585428315901251102056406733973103581100515243416155346010885601238537771882113077799353200233047961014744258363607192156504694250373420837525080665061665815894872049117996859163964850063590877011830487479978088775374994945158045160505091539985658247081864511353793580499211598108576605199243335211435239014879569960959128889160299264151106346631339366347758651302937176204732563178148566435087212282863764204484681140761391147706280168985324411002416144742161856716615054015428508471675290190316132277889672970737312333408698898317506783884692609277397797285865965494109136909540613646756870239867831529068098461721092462539672851562500000000000000001e-308",
        run("0.1", 800, '0', "1"),
        "7.2057594037927933e16", "7205759403792793199999e-5", "7205759403792793200001e-5",
        "1448997445238699", "3.4028235e38", "3.4028236e38", "1.00000005960464477539062500001",
        "100000000000000016777215", "100000000000000016777216", "100000000000000016777217",
        "0.000000000000000000000000000000000000000000001e-280",
        run("1", 400, '0'), run("1", 308, '0'), run("17976931348623157", 292, '0'),
        run("0.", 330, '0', "1"),
    };
    // A 1000-digit exact midpoint between two doubles rounds to even; one more non-zero digit
    // at the end rounds up. 2^-1074 * (2k+1) / 2 has many digits; build from 1 + 2^-53 scaled.
    {
        // (2^53 + 1) * 2^-1 * 2^-1022... use the midpoint between 1 and 1 + 2^-52: 1 + 2^-53.
        std::string mid = "1.00000000000000011102230246251565404236316680908203125";
        cases.push_back(mid);                                   // tie: even, gives 1
        cases.push_back(run(mid.c_str(), 950, '0'));           // same tie, 1,000 digits
        cases.push_back(run(mid.c_str(), 950, '0', "1"));     // just above: rounds up
        // The midpoint lowered by one in its last digit and followed by 950 nines: still below the
        // tie, so it must round down to 1. A reader that rounds the digits off early would see the
        // midpoint itself.
        cases.push_back(run("1.00000000000000011102230246251565404236316680908203124", 950, '9'));
    }
    for (auto& s : cases) {
        double want = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), want);
        uint64_t consumed;
        uint64_t got = parse_bits(s, consumed);
        EXPECT_EQ(consumed, s.size()) << s.substr(0, 60);
        // On a range error from_chars gives no value to compare with, so zero and infinity are
        // both accepted. The single-precision check is skipped for these texts as well.
        if (r.ec == std::errc::result_out_of_range) {
            double g = num::bits_f64(got);
            EXPECT_TRUE(g == 0 || std::isinf(g)) << s.substr(0, 60);
            continue;
        }
        ASSERT_EQ(r.ec, std::errc()) << s.substr(0, 60);
        EXPECT_EQ(got, bits_of(want)) << s.substr(0, 60);
        float wantf = 0;
        auto rf = std::from_chars(s.data(), s.data() + s.size(), wantf);
        float gotf = 0;
        EXPECT_EQ(num::read_f32_at(u8(s), s.size(), g_parse_scratch, gotf), s.size());
        // A text can fit a double and still be out of range for a single, as 3.4028236e38 is. The
        // bits are compared only when the library has a result.
        if (rf.ec == std::errc()) {
            EXPECT_EQ(num::f32_bits(gotf), num::f32_bits(wantf)) << s.substr(0, 60);
        }
    }
    uint64_t consumed;
    // 2^53 + 1 lies halfway between 2^53 and 2^53 + 2, and the tie goes to the even significand,
    // here downward. 2^53 + 3 is the next such tie, and there the even neighbour is the upper one,
    // 9007199254740996.
    EXPECT_EQ(parse_bits("9007199254740993", consumed), bits_of(9007199254740992.0));
    EXPECT_EQ(parse_bits("9007199254740995", consumed), bits_of(9007199254740996.0));
    EXPECT_EQ(parse_bits("1e400", consumed), bits_of(HUGE_VAL));
    // Half of the smallest subnormal is about 2.47032822920623272e-324. The first text lies above
    // it and rounds up to bit pattern 1, the second lies below and becomes zero.
    EXPECT_EQ(parse_bits("2.4703282292062328e-324", consumed), 1u);
    EXPECT_EQ(parse_bits("2.4703282292062327e-324", consumed), 0u);
}

TEST(Parse, RoundToOddGivesCorrectSingles) {
    // The text lies just above 1 + 2^-24, the midpoint between two singles. Rounded to the nearest
    // double it becomes that midpoint, and narrowing then ties to even, giving 1.0. Odd rounding
    // sets the last bit of an inexact double, so narrowing still sees a value above the midpoint
    // and goes up to 1 + 2^-23.
    std::string s = "1.00000005960464477539062500001";
    uint64_t consumed;
    uint64_t even = parse_bits(s, consumed, num::MODE_NEAREST);
    EXPECT_EQ(num::bits_f64(even), 1.0 + 0x1p-24);  // the midpoint itself
    uint64_t odd = parse_bits(s, consumed, num::MODE_ODD);
    EXPECT_EQ(float(num::bits_f64(odd)), 1.0f + 0x1p-23f);
    float f;
    EXPECT_TRUE(num::text_to_f32(u8(s), s.size(), f));
    EXPECT_EQ(f, 1.0f + 0x1p-23f);
    EXPECT_TRUE(num::text_to_f32(u8("3.4028235e38"), 12, f));
    EXPECT_EQ(f, 3.4028235e38f);
    EXPECT_TRUE(num::text_to_f32(u8("3.4028236e38"), 12, f));
    EXPECT_TRUE(std::isinf(f));
    num::ParsedF32 p = num::parse_f32(u8("0.1"), 3);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.value, 0.1f);
    // The x left over makes the whole parse fail, so value_or answers the fallback.
    EXPECT_EQ(num::parse_f32(u8("0.1x"), 4).value_or(7.0f), 7.0f);
}

// Random decimal texts of every shape against the standard library's reader.
TEST(Parse, RandomTextsMatchStandardLibrary) {
    std::mt19937_64 rng(12345);
    char buf[2048];
    for (int iter = 0; iter < 200000; iter++) {
        // Every hundredth text has up to 900 digits, the rest at most 24. The long ones reach past
        // what 64-bit arithmetic can hold.
        int nd = (iter % 100 == 0) ? 1 + int(rng() % 900) : 1 + int(rng() % 24);
        int len = 0;
        // Minus is the only sign generated, since from_chars does not accept a leading plus.
        if (rng() & 1) buf[len++] = '-';
        // The point may fall before the first digit, giving texts such as ".5". If point equals nd
        // the loop does not reach it and none is written.
        int point = int(rng() % (nd + 1));
        for (int i = 0; i < nd; i++) {
            if (i == point && (rng() & 1)) buf[len++] = '.';
            // Runs of 0 and 9 make near-midpoint and carry cases likely.
            uint64_t r = rng() % 10;
            buf[len++] = char(r < 3 ? '0' : r < 6 ? '9' : '0' + rng() % 10);
        }
        // Exponents run from -350 to 349, past both ends of the double range, so overflow and
        // underflow turn up too.
        int e = int(rng() % 700) - 350;
        if (rng() % 4) len += snprintf(buf + len, 16, "e%d", e);
        std::string s(buf, len);
        double want = 0;
        auto r = std::from_chars(buf, buf + len, want);
        uint64_t consumed;
        uint64_t got = parse_bits(s, consumed);
        ASSERT_EQ(consumed, uint64_t(r.ptr - buf)) << s;
        if (r.ec == std::errc::result_out_of_range) {
            double g = num::bits_f64(got);
            ASSERT_TRUE(g == 0 || std::isinf(g)) << s;
            continue;
        }
        ASSERT_EQ(got, bits_of(want)) << s;
        if (iter % 4 == 0) {
            float wf = 0;
            auto rf = std::from_chars(buf, buf + len, wf);
            float gf;
            num::read_f32_at(u8(s), s.size(), g_parse_scratch, gf);
            if (rf.ec == std::errc()) {
                ASSERT_EQ(num::f32_bits(gf), num::f32_bits(wf)) << s;
            }
        }
    }
}

// ---- printing -----------------------------------------------------------------------------------

std::string print64(double v) {
    Buf b{nullptr, 0, 0};
    num::dtoa(num::f64_bits(v), b, g_scratch);
    std::string s = str(b);
    num::bytes_free(b);
    return s;
}

std::string print32(float v) {
    Buf b{nullptr, 0, 0};
    // Printing a single takes the parsing work area as well as the printing one, so it must not be
    // in use by another call.
    num::ftoa32(num::f32_bits(v), b, g_scratch, g_parse_scratch);
    std::string s = str(b);
    num::bytes_free(b);
    return s;
}

TEST(Print, Layout) {
    // Plain notation is used from 0.000001 up to just below 1e21, and outside that an exponent
    // with an explicit plus or minus. The sign of zero and of NaN is dropped. 1113178120592002.25
    // is halfway between the candidates ending in .2 and .3, and the upper one is taken.
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {NAN, "NaN"},
        {-NAN, "NaN"},
        {HUGE_VAL, "Infinity"},
        {-HUGE_VAL, "-Infinity"},
        {0.1, "0.1"},
        {100, "100"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {123.456, "123.456"},
        {9007199254740992.0, "9007199254740992"},
        {1e21, "1e+21"},
        {999999999999999900000.0, "999999999999999900000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1.23e-18, "1.23e-18"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1e23, "1e+23"},
        {1113178120592002.25, "1113178120592002.3"},
        {0.5, "0.5"},
        {-0.000001234, "-0.000001234"},
    };
    for (auto& c : cases) EXPECT_EQ(print64(c.v), c.text) << c.text;

    // Singles get the shortest digits that identify them among singles: 0.1f prints as 0.1,
    // although its exact value has many more digits. The smallest subnormal needs one digit,
    // 1e-45.
    struct Case32 {
        float v;
        const char* text;
    } cases32[] = {
        {0.1f, "0.1"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.1754944e-38f, "1.1754944e-38"},
        {1e-45f, "1e-45"},
        {-0.0f, "0"},
        {-HUGE_VALF, "-Infinity"},
        {NAN, "NaN"},
        {0.3f, "0.3"},
        {1.0f / 3, "0.33333334"},
    };
    for (auto& c : cases32) EXPECT_EQ(print32(c.v), c.text) << c.text;
}

TEST(Print, AppendingWritersKeepWhatTheBufferHeld) {
    Buf b{nullptr, 0, 0};
    num::bytes_append(b, "x=", 2);
    ASSERT_EQ(num::write_f64(b, 0.1), 1);
    num::bytes_push(b, ',');
    ASSERT_EQ(num::write_f32(b, 0.1f), 1);
    num::bytes_push(b, ',');
    ASSERT_EQ(num::write_f64_bits(b, 0xFFF8000000000001ull), 1);
    EXPECT_EQ(str(b), "x=0.1,0.1,NaN");
    // The write_ functions above add to the end, but dtoa and ftoa32 start the buffer over. Text
    // collected so far is lost if they are called on the same buffer.
    num::dtoa(num::f64_bits(2.5), b, g_scratch);  // dtoa replaces the contents
    EXPECT_EQ(str(b), "2.5");
    num::ftoa32(num::f32_bits(2.5f), b, g_scratch, g_parse_scratch);
    EXPECT_EQ(str(b), "2.5");
    num::bytes_free(b);
}

// Digits and decimal point position of a text in either layout, for comparing against the
// standard library's shortest form regardless of layout.
struct Decimal {
    std::string digits;  // no leading or trailing zeros
    int64_t k;           // value = 0.digits * 10^k
    bool operator==(const Decimal& o) const { return digits == o.digits && k == o.k; }
};

Decimal decimal_of(const char* p, size_t n) {
    // "123.456" gives digits 123456 and k = 3. "1.5e-7" gives digits 15 with the point after one
    // digit, so k = 1 - 7 = -6, and 0.15 * 10^-6 is the same value.
    Decimal d{"", 0};
    size_t i = 0;
    if (i < n && p[i] == '-') i++;
    int64_t point = -1;
    for (; i < n && p[i] != 'e'; i++) {
        if (p[i] == '.') {
            point = int64_t(d.digits.size());
        } else {
            d.digits.push_back(p[i]);
        }
    }
    if (point < 0) point = int64_t(d.digits.size());
    int64_t e = 0;
    // The copy adds the terminating zero that strtoll needs and the buffer may lack. strtoll takes
    // the plus of "e+21" itself.
    if (i < n) e = std::strtoll(std::string(p + i + 1, n - i - 1).c_str(), nullptr, 10);
    size_t lead = 0;
    while (lead + 1 < d.digits.size() && d.digits[lead] == '0') lead++;
    d.digits.erase(0, lead);
    // Removing leading zeros moves the point with them: "0.001" has digits 0001 and point 1, and
    // after dropping three zeros it is 1 with k = -2. At least one digit is kept, so zero stays
    // "0" in both layouts.
    point -= int64_t(lead);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    d.k = point + e;
    return d;
}

// Ours takes the upper digit on an exact tie between two shortest candidates where the
// standard library takes the even one; accept exactly that difference: the same length and
// exponent, ours one unit above, and the exact value (all its digits) halfway between.
template <class F>
bool is_upper_tie(const Decimal& ours, const Decimal& theirs, F v) {
    // Up to 19 digits fit an unsigned 64-bit number, so the stoull calls below cannot overflow.
    if (ours.k != theirs.k || ours.digits.size() > 19 || theirs.digits.size() > 19) return false;
    // Trailing zeros were stripped from both, so the shorter one is padded again before the two
    // are compared as integers.
    std::string a = ours.digits, b = theirs.digits;
    while (a.size() < b.size()) a.push_back('0');
    while (b.size() < a.size()) b.push_back('0');
    if (std::stoull(a) != std::stoull(b) + 1) return false;
    char exact[1200];
    // 1100 decimals are more than any double has, so this is the exact value and not a rounded
    // one. The 1200 bytes leave space for the point and the exponent.
    auto r = std::to_chars(exact, exact + sizeof exact, v < 0 ? -v : v, std::chars_format::scientific, 1100);
    Decimal e = decimal_of(exact, size_t(r.ptr - exact));
    // Halfway above theirs means their digits followed by a single 5: for 22 and 23 the exact
    // digits must be 225.
    return e.k == theirs.k && e.digits == run(b.c_str(), 1, '5');
}

// One share of a randomized round trip: random bit patterns (every eighth one a subnormal)
// printed by us, compared in digits and exponent with the standard library's shortest form,
// and read back by us to the same bits. Answers the first failure, or "" and the tie count.
struct Share {
    std::string failure;
    int ties = 0;
};

template <bool Single>
void round_trip_share(uint64_t seed, int count, Share& out) {
    // Local to the call, so threads do not share work memory. It keeps the 16-byte alignment of
    // the static areas.
    struct alignas(16) Scratch {
        uint8_t print[num::DTOA_MAP_BYTES];
        uint8_t parse[num::STRTOD_WORK_BYTES];
    };
    auto scratch = std::make_unique<Scratch>();
    std::mt19937_64 rng(seed);
    char sbuf[64];
    Buf b{nullptr, 0, 0};
    for (int iter = 0; iter < count; iter++) {
        uint64_t r64 = rng();
        uint64_t bits, want_back;
        char* end;
        if constexpr (Single) {
            uint32_t b32 = uint32_t(r64);
            // Clears the eight exponent bits and keeps sign and fraction, which leaves a subnormal
            // or a zero.
            if (iter % 8 == 0) b32 &= 0x807FFFFFu;
            if (num::f32_bits_is_nan(b32) || num::f32_bits_is_inf(b32)) continue;
            num::ftoa32(b32, b, scratch->print, scratch->parse);
            end = std::to_chars(sbuf, sbuf + sizeof sbuf, num::bits_f32(b32), std::chars_format::scientific).ptr;
            bits = b32;
            // Negative zero prints as "0" and therefore reads back as positive zero. All other
            // values must return with their own bits.
            want_back = b32 == 0x80000000u ? 0 : b32;
        } else {
            // Of the exponent field at most the two low bits survive this mask, so the result is a
            // zero, a subnormal or a value from the three smallest normal exponents.
            if (iter % 8 == 0) r64 &= 0x800FFFFFFFFFFFFFull | (uint64_t(r64 >> 60 & 3) << 52);
            if (num::dtoa_is_nan(r64) || num::dtoa_is_inf(r64)) continue;
            num::dtoa(r64, b, scratch->print);
            end = std::to_chars(sbuf, sbuf + sizeof sbuf, num::bits_f64(r64), std::chars_format::scientific).ptr;
            bits = r64;
            want_back = r64 == (uint64_t(1) << 63) ? 0 : r64;
        }
        Decimal ours = decimal_of(reinterpret_cast<const char*>(b.ptr), b.len);
        Decimal theirs = decimal_of(sbuf, size_t(end - sbuf));
        if (!(ours == theirs)) {
            bool tie = Single ? is_upper_tie(ours, theirs, num::bits_f32(uint32_t(bits)))
                              : is_upper_tie(ours, theirs, num::bits_f64(bits));
            if (!tie) {
                // The text is copied out before the loop ends, because b is freed after it.
                out.failure = str(b);
                out.failure.append(" vs ").append(sbuf, end);
                break;
            }
            out.ties++;
        }
        // Ours reads back to the value, and so (on every fourth value, to keep the loop cheap)
        // does the standard library's shortest text in its own layout.
        uint32_t mode = Single ? num::MODE_ODD : num::MODE_NEAREST;
        // std_consumed starts at the full length and std_back at our own result, so the combined
        // check below also holds on the three rounds in four that skip the second read.
        uint64_t consumed, std_consumed = uint64_t(end - sbuf);
        uint64_t back = num::strtod_mode(b.ptr, b.len, scratch->parse, consumed, mode);
        uint64_t std_back = back;
        if (iter % 4 == 0) {
            std_back = num::strtod_mode(reinterpret_cast<const uint8_t*>(sbuf), uint64_t(end - sbuf), scratch->parse,
                                        std_consumed, mode);
        }
        if (Single) {
            back = num::f32_bits(float(num::bits_f64(back)));
            std_back = num::f32_bits(float(num::bits_f64(std_back)));
        }
        if (consumed != b.len || back != want_back || std_consumed != uint64_t(end - sbuf) ||
            std_back != want_back) {
            out.failure = str(b);
            out.failure.append(" does not read back");
            break;
        }
    }
    num::bytes_free(b);
}

// Spread over four threads: the exact big-number method costs microseconds per value, and a
// million values must stay quick under the sanitizers.
template <bool Single>
void round_trip(uint64_t seed, int total) {
    constexpr int THREADS = 4;
    Share shares[THREADS];
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        // Seeds differ by one per thread, so the shares draw different numbers and a failure can
        // be repeated. std::ref is needed because std::thread copies its arguments; shares
        // outlives the threads, as all are joined below.
        threads.emplace_back(round_trip_share<Single>, seed + t, total / THREADS, std::ref(shares[t]));
    }
    int ties = 0;
    for (int t = 0; t < THREADS; t++) {
        threads[t].join();
        EXPECT_EQ(shares[t].failure, "");
        ties += shares[t].ties;
    }
    EXPECT_LT(ties, total / 1000);  // exact ties are rare
}

TEST(Print, RandomDoublesAreShortestAndReadBack) { round_trip<false>(99, 1000000); }

// Numbers of everyday magnitude (a few digits, a few decimals, also with an exponent) take the
// machine-word digit loop; random bit patterns rarely do.
TEST(Print, EverydayNumbersMatchStandardLibrary) {
    std::mt19937_64 rng(5);
    char sbuf[64];
    Buf b{nullptr, 0, 0};
    int ties = 0;
    for (int iter = 0; iter < 200000; iter++) {
        // Integers up to 10^9 in size, scaled by 10^-20 to 10^19. Rounding in the multiplication
        // does no harm, since the printed text is compared with v as it ends up.
        double v = double(int64_t(rng() % 2000000001) - 1000000000);
        int scale = int(rng() % 40) - 20;
        v *= std::pow(10.0, scale);
        // Moves v by up to two steps in its bit pattern. The subtraction wraps in unsigned
        // arithmetic and still comes out as -2 to 2.
        if (iter % 3 == 0) v = num::bits_f64(num::f64_bits(v) + (rng() % 5) - 2);  // neighbours
        num::dtoa(num::f64_bits(v), b, g_scratch);
        char* end = std::to_chars(sbuf, sbuf + sizeof sbuf, v, std::chars_format::scientific).ptr;
        Decimal ours = decimal_of(reinterpret_cast<const char*>(b.ptr), b.len);
        Decimal theirs = decimal_of(sbuf, size_t(end - sbuf));
        if (!(ours == theirs)) {
            ASSERT_TRUE(is_upper_tie(ours, theirs, v)) << str(b) << " vs " << std::string(sbuf, end);
            ties++;
        }
        uint64_t consumed;
        uint64_t back = num::strtod_mode(b.ptr, b.len, g_parse_scratch, consumed, num::MODE_NEAREST);
        ASSERT_EQ(back, v == 0 ? 0 : num::f64_bits(v)) << str(b);
    }
    EXPECT_LT(ties, 2000);  // each one checked to be an exact tie above
    num::bytes_free(b);
}

TEST(Print, RandomSinglesAreShortestAndReadBack) { round_trip<true>(98, 1000000); }

// The places where shortcuts in digit generation go wrong: every power of two (the gap below is
// half the gap above), the smallest subnormals, integers around 2^53, the largest doubles.
// Each must equal the standard library's shortest digits or be an exact tie taken upward.
TEST(Print, EdgeValuesAreShortestAndClosest) {
    std::vector<uint64_t> cases;
    // Stops before exponent 0x7FF, which holds infinity and NaN. For each exponent the list takes
    // the power of two, the value after it and the last one before the next power, so the final
    // entry is the largest double.
    for (uint64_t e = 0; e < 0x7FF; e++) {
        cases.push_back(e << 52);
        cases.push_back((e << 52) | 1);
        cases.push_back((e << 52) | 0xFFFFFFFFFFFFFull);
    }
    for (uint64_t t = 1; t < 2000; t++) cases.push_back(t);
    // Above 2^53 doubles are 2 apart, so odd offsets there round to a neighbour and some cases
    // appear twice.
    for (int64_t d = -1000; d <= 1000; d++) cases.push_back(num::f64_bits(9007199254740992.0 + double(d)));
    char sbuf[64];
    Buf b{nullptr, 0, 0};
    for (uint64_t bits : cases) {
        if (bits == 0) continue;
        num::dtoa(bits, b, g_scratch);
        double v = num::bits_f64(bits);
        char* end = std::to_chars(sbuf, sbuf + sizeof sbuf, v, std::chars_format::scientific).ptr;
        Decimal ours = decimal_of(reinterpret_cast<const char*>(b.ptr), b.len);
        Decimal theirs = decimal_of(sbuf, size_t(end - sbuf));
        if (!(ours == theirs)) {
            ASSERT_TRUE(is_upper_tie(ours, theirs, v)) << str(b) << " vs " << std::string(sbuf, end);
        }
        uint64_t consumed;
        ASSERT_EQ(num::strtod_mode(b.ptr, b.len, g_parse_scratch, consumed, num::MODE_NEAREST), bits) << str(b);
    }
    num::bytes_free(b);
}

// ---- integers -----------------------------------------------------------------------------------

TEST(Integers, Reading) {
    uint64_t v;
    uint8_t of;
    EXPECT_EQ(num::read_u64(u8("18446744073709551615"), 20, 0, v, of), 20u);
    EXPECT_EQ(v, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(of, 0);
    // Reading goes on to the last digit after an overflow: 2^64 consumes all 20 bytes, leaves the
    // wrapped value 0 and sets the flag. The value means nothing unless the flag is checked.
    EXPECT_EQ(num::read_u64(u8("18446744073709551616"), 20, 0, v, of), 20u);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(of, 1);
    EXPECT_EQ(num::read_u64_base(u8("ff"), 2, 0, 37, v, of), 0u);

    // Signed reading clamps where unsigned reading wraps: 9223372036854775808 gives i64_max with
    // the flag set. With the minus in front it is exactly i64_min and no overflow. A sign without
    // a digit after it consumes nothing.
    struct Case {
        const char* text;
        uint64_t consumed;
        int64_t value;
        uint8_t overflow;
    } cases[] = {
        {"-9223372036854775808", 20, num::i64_min, 0}, {"9223372036854775808", 19, num::i64_max, 1},
        {"-99999999999999999999", 21, num::i64_min, 1}, {"-", 0, 0, 0}, {"+5", 2, 5, 0}, {"--5", 0, 0, 0},
        {"-0", 2, 0, 0}, {"12x", 2, 12, 0},
    };
    for (auto& c : cases) {
        int64_t iv;
        EXPECT_EQ(num::read_i64(u8(c.text), strlen(c.text), 0, iv, of), c.consumed) << c.text;
        EXPECT_EQ(iv, c.value) << c.text;
        EXPECT_EQ(of, c.overflow) << c.text;
    }
    EXPECT_FALSE(num::text_to_u64(u8(""), 0, v));
    EXPECT_FALSE(num::text_to_u64(u8("12a"), 3, v));
    // The prefix picks the base, in either case for its letter. A plain leading zero does not mean
    // octal, so "017" is 17, and a prefix needs at least one digit valid in its base.
    struct Auto {
        const char* text;
        bool ok;
        uint64_t value;
    } autos[] = {{"0x1F", true, 31}, {"0B101", true, 5}, {"0o17", true, 15}, {"017", true, 17},
                 {"0", true, 0},     {"0x", false, 0},   {"0xg", false, 0},  {"0b102", false, 0}};
    for (auto& c : autos) {
        EXPECT_EQ(num::text_to_u64_auto(u8(c.text), strlen(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    std::string nines(20, '9');
    num::ParsedU64 p;
    num::parse_u64(p, u8(nines), 20);
    EXPECT_EQ(p.ok, 0);
    EXPECT_EQ(p.overflow, 1);
    // Twenty nines do not fit 64 bits. parse_u64 says so in overflow, while parse_u64_auto reports
    // failure alone, so its callers cannot tell a large number from bad text.
    num::parse_u64_auto(p, u8(nines), 20);
    EXPECT_EQ(p.ok, 0);
    EXPECT_EQ(p.overflow, 0);
    num::ParsedI64 pi;
    num::parse_i64(pi, u8("-42"), 3);
    EXPECT_EQ(num::i64_or(pi, 0), -42);
    num::parse_i64(pi, u8("-42 "), 4);
    EXPECT_EQ(pi.value_or(7), 7);
    num::ParsedF64 pf;
    num::parse_f64(pf, u8("1e3"), 3);
    EXPECT_EQ(num::f64_or(pf, 0), 1000.0);
    EXPECT_EQ(num::parsed_f64_none(pf).ok, 0);
    // Zero still takes one digit. A base of 1 is refused with 0, a count that no valid call gives.
    EXPECT_EQ(num::digit_count(0, 10), 1u);
    EXPECT_EQ(num::digit_count(255, 16), 2u);
    EXPECT_EQ(num::digit_count(255, 1), 0u);
}

TEST(Integers, Writing) {
    Buf b{nullptr, 0, 0};
    // The writers append, so each text is taken out and the length reset before the next call. The
    // memory stays with the buffer until bytes_free at the end.
    auto take = [&] {
        std::string s = str(b);
        b.len = 0;
        return s;
    };
    num::write_base(b, 0, 10, 0);
    EXPECT_EQ(take(), "0");
    num::write_base(b, 255, 16, 1);
    EXPECT_EQ(take(), "FF");
    // Digits run out at z, which is 35, so base 37 writes nothing.
    num::write_base(b, 255, 37, 1);
    EXPECT_EQ(take(), "");
    num::write_base(b, 35, 36, 0);
    EXPECT_EQ(take(), "z");
    // The width is a minimum filled with zeros: longer numbers are not cut, and width 0 still
    // writes one digit for zero.
    num::write_hex(b, 255, 4);
    EXPECT_EQ(take(), "00ff");
    num::write_hex(b, 0, 0);
    EXPECT_EQ(take(), "0");
    num::write_hex_big(b, 0xABC, 2);
    EXPECT_EQ(take(), "ABC");
    num::write_binary(b, 5, 8);
    EXPECT_EQ(take(), "00000101");
    num::write_octal(b, 8, 0);
    EXPECT_EQ(take(), "10");
    num::write_wide_i64(b, -5, 4, ' ');
    EXPECT_EQ(take(), "  -5");
    // The fill goes in front of the finished text, sign included, so zero fill gives 00-5 and not
    // -005.
    num::write_wide_i64(b, -5, 4, '0');
    EXPECT_EQ(take(), "00-5");
    num::write_wide_u64(b, 123, 2, '0');
    EXPECT_EQ(take(), "123");
    // The magnitude 2^63 does not fit in a signed 64-bit integer, so plain negation could not
    // produce these digits.
    num::write_i64(b, num::i64_min);
    EXPECT_EQ(take(), "-9223372036854775808");
    num::write_u64(b, num::u64_max);
    EXPECT_EQ(take(), "18446744073709551615");
    num::bytes_free(b);
}

TEST(Integers, BitHelpersAndBuffers) {
    // The null test goes by value and the sign test by the top bit, so -0.0 passes both, and NaN
    // has a sign too.
    EXPECT_TRUE(num::f64_is_null(-0.0));
    EXPECT_TRUE(num::f64_sign(-0.0));
    EXPECT_FALSE(num::f64_is_infinite(NAN));
    EXPECT_TRUE(num::f64_is_nan(-NAN));
    EXPECT_TRUE(num::f64_sign(-NAN));
    EXPECT_TRUE(num::f32_is_infinite(-HUGE_VALF));
    EXPECT_TRUE(num::f32_is_null(-0.0f));

    // This check is strict, unlike the WTF-8 used for names. Refused are the surrogate ED A0 80,
    // F4 90 80 80 because it is 0x110000, sequences that are cut short, and overlong forms such as
    // E0 9F 80, whose value 0x7C0 fits in two bytes.
    struct Utf8 {
        const char* bytes;
        bool ok;
    } utf8[] = {{"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xC0\x80", false},
                {"\xE2\x82", false},     {"\xF0\x9F\x98\x80", true},  {"", true},
                {"a\xC3\xA9z", true},    {"\xF5\x80\x80\x80", false}, {"\xE0\x9F\x80", false}};
    for (auto& c : utf8) EXPECT_EQ(num::utf8_is_valid(u8(c.bytes), strlen(c.bytes)), c.ok) << c.bytes;

    Buf b;
    num::bytes_init(b);
    num::bytes_push(b, 'a');
    // The first byte allocates 32, and the 33rd doubles that to 64.
    EXPECT_EQ(b.cap, 32u);
    for (int i = 1; i < 33; i++) num::bytes_push(b, 'a');
    EXPECT_EQ(b.cap, 64u);
    EXPECT_EQ(num::bytes_len(b), 33u);
    EXPECT_EQ(num::bytes_at(b, 32), 'a');
    // An index at or past the length answers 0, which looks the same as a stored zero byte.
    EXPECT_EQ(num::bytes_at(b, 33), 0);
    Buf c = num::bytes_new(c);
    num::bytes_append(c, b.ptr, b.len);
    EXPECT_TRUE(num::bytes_eq(b, c));
    EXPECT_TRUE(num::bytes_is_str(c));
    num::bytes_clear(c);
    EXPECT_FALSE(num::bytes_eq(b, c));
    num::bytes_free(b);
    num::bytes_free(c);
    EXPECT_EQ(b.ptr, nullptr);

    uint8_t arr[16] = {};
    num::st16(arr, 1, 0x12345);
    EXPECT_EQ(num::ld16(arr, 1), 0x2345u);
    // The index counts elements of the access width, not bytes: element 1 of 64 bits covers bytes
    // 8 to 15. The lowest byte comes first, so byte 8 holds 8, and 32-bit element 3, bytes 12 to
    // 15, holds the upper half. The 16-bit store above kept just the low bits, 0x2345.
    num::st64(arr, 1, 0x0102030405060708ull);
    EXPECT_EQ(num::ld8(arr, 8), 8u);
    EXPECT_EQ(num::ld32(arr, 3), 0x01020304u);
    EXPECT_EQ(num::page_round(1), 4096u);
    EXPECT_EQ(num::page_round(4096), 4096u);
    EXPECT_EQ(num::heap_alloc(0), nullptr);
}

}  // namespace
