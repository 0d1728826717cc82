// Numbers, units, lengths and angles at their limits, and the font-family, generic-family and
// text-decoration readers with the family hash they share with the font side.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "css/cascade_values.h"
#include "css/value_text.h"

using testing_css::value_list;
using testing_css::value_one;

namespace {

// Drives the number, length, angle and keyword readers with extreme or malformed text and checks
// that results are finite, capped at the largest double, or refused. Each test is a table of
// texts, parsed to one component value or a list and handed to a reader with its outputs preset to
// odd values, so that a forgotten write or a write after a refusal shows up. The viewport is
// global state that the length reader consults, so the test that changes it resets it at the end.
// The font tests also pin the family hash to fixed numbers, because names are stored and compared
// only as hashes.
constexpr double BIG = DBL_MAX;

TEST(Units, NumbersStayFinite) {
    // A 1 and 400 zeros is 1e400, past the double limit of about 1.8e308 without any exponent.
    const std::string hundreds_of_digits = "1" + std::string(400, '0');
    struct Case {
        std::string text;
        double value;
    } cases[] = {
        {"1e999", BIG},                       // 999 is the largest exponent read
        {"-1e999", -BIG},
        {"1e999999999", BIG},                 // digits past the cap are skipped, not multiplied
        {"1e-999999999", 0},
        {hundreds_of_digits, BIG},            // the integer part alone overflows
        {"-" + hundreds_of_digits, -BIG},
        {"0e999", 0},
        {"1e308", 1e308},
        {"1e1000", 1e100},                    // the exponent stops taking digits at 100
    };
    for (const Case& c : cases) {
        double v = cascade::number_of(value_one(c.text));
        EXPECT_TRUE(std::isfinite(v)) << c.text;
        // Compares by ratio, since an absolute tolerance means nothing near 1e308. An expected 0
        // cannot be a divisor, so such rows divide by 1 and compare with 0.
        EXPECT_NEAR(v / (c.value == 0 ? 1 : c.value), c.value == 0 ? 0 : 1, 1e-12) << c.text << " " << v;
    }
    // The clamping rule behind the other cases: NaN becomes 0, an infinity becomes the largest
    // double of its sign, and finite values pass unchanged.
    EXPECT_EQ(cascade::finite_value(NAN), 0);
    EXPECT_EQ(cascade::finite_value(INFINITY), BIG);
    EXPECT_EQ(cascade::finite_value(-INFINITY), -BIG);
    EXPECT_EQ(cascade::finite_value(-2.5), -2.5);
}

// The em size is 1e10, so 1e300em would be 1e310 and is capped, although the number alone fits.
// 1e308in overflows in the same way through the 96 px of an inch.
TEST(Units, LengthsAnglesAndScalesStayFinite) {
    struct Case {
        const char* text;
        double px;  // expected px, or BIG / -BIG for a capped value
    } lengths[] = {{"1e999999999px", BIG}, {"-1e999in", -BIG}, {"1e308in", BIG},
                   {"1e300em", BIG},       {"1e999%", BIG},    {"0.5e1px", 5}};
    for (const Case& c : lengths) {
        double px = 7;
        uint32_t unit = 9;
        ASSERT_TRUE(cascade::parse_length(value_one(c.text), &px, &unit, 1e10, 16)) << c.text;
        EXPECT_EQ(px, c.px) << c.text;
        double full = 7, pct = 7;
        ASSERT_TRUE(cascade::parse_length_full(value_one(c.text), &full, &pct, &unit, 1e10, 16)) << c.text;
        // Both readers must agree on the main output, for a percentage as well: 1e999% gives the
        // capped number in each.
        EXPECT_EQ(full, c.px) << c.text;
    }
    // Bases that are not finite give no NaN: 0 times an infinite factor is read as 0.
    double px = 7;
    uint32_t unit = 9;
    ASSERT_TRUE(cascade::parse_length(value_one("0em"), &px, &unit, INFINITY, 16));
    EXPECT_EQ(px, 0);
    // 2 * NaN is NaN and reads as 0, whereas the infinite rem size below gives infinity and is
    // capped instead.
    ASSERT_TRUE(cascade::parse_length(value_one("2em"), &px, &unit, NAN, 16));
    EXPECT_EQ(px, 0);
    ASSERT_TRUE(cascade::parse_length(value_one("2rem"), &px, &unit, 16, INFINITY));
    EXPECT_EQ(px, BIG);

    // The expected cap needs a step of the conversion to overflow: 1e308 times pi is about
    // 3.1e308, past the limit, while 1e308 times the ready quotient pi/200 would be a finite
    // 1.6e306. Reordering the arithmetic in value_angle() would change these results.
    for (const char* t : {"1e308turn", "1e999deg", "-1e308grad"}) {
        double rad = 0;
        ASSERT_TRUE(cascade::value_angle(value_one(t), &rad)) << t;
        EXPECT_TRUE(std::isfinite(rad)) << t;
        EXPECT_EQ(std::fabs(rad), BIG) << t;
    }
    EXPECT_EQ(cascade::scale_em(value_one("1e308in"), 3, 16, 16), BIG);
    // Integers have a much lower ceiling: the capped double ends at 1e9, which fits a 32-bit
    // integer.
    EXPECT_EQ(cascade::trunc_to_integer(cascade::number_of(value_one("1e999"))), 1e9);
}

// A viewport unit needs both sides positive and finite, even when it uses one: 10vw is refused at
// 800 x 0. vmin takes the smaller side, so 10vmin is 60 at 800 x 600 and at 600 x 800. The unit
// name ignores case.
TEST(Units, ViewportUnitsNeedAFiniteViewport) {
    struct Case {
        double w, h;
        const char* text;
        bool ok;
        double px;
    } cases[] = {
        {800, 600, "10vw", true, 80},       {800, 600, "10vh", true, 60},   {800, 600, "10vmin", true, 60},
        {800, 600, "10VMAX", true, 80},     {600, 800, "10vmin", true, 60}, {600, 800, "10vmax", true, 80},
        {800, 0, "10vw", false, 0},         {0, 600, "10vh", false, 0},     {INFINITY, 600, "10vh", false, 0},
        {NAN, 600, "10vw", false, 0},       {800, -1, "10vw", false, 0},    {800, 600, "10vi", false, 0},
        {800, 600, "10vb", false, 0},       {800, 600, "1e999vw", true, BIG},
    };
    for (const Case& c : cases) {
        cascade::set_viewport(c.w, c.h);
        double px = 7;
        uint32_t unit = 9;
        EXPECT_EQ(cascade::parse_length(value_one(c.text), &px, &unit, 16, 16), c.ok) << c.text << " " << c.w;
        // A refused length must leave px at its preset 7.
        EXPECT_EQ(px, c.ok ? c.px : 7) << c.text << " " << c.w;
        uint8_t known = 7;
        (void)cascade::unit_factor(value_one(c.text), &known, 16, 16);
        // unit_factor() has to give the same verdict as parse_length(), and to write it in both
        // cases, since the flag starts at 7.
        EXPECT_EQ(known, c.ok ? 1 : 0) << c.text;
    }
    // Back to a size at which viewport units are refused, so later tests do not inherit the last
    // row.
    cascade::set_viewport(0, 0);
}

// --- Font families ---

uint32_t hash_of(const char* name) {
    // The length stops at the terminator, so a trailing space counts: "arial " is six bytes and
    // hashes apart from "arial".
    return cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>(name), std::char_traits<char>::length(name));
}

TEST(Fonts, FamilyHashIsOneFunction) {
    EXPECT_EQ(cascade::fam_hash_bytes(nullptr, 0), 2166136261u);
    // Fixed numbers rather than a comparison of two calls, so a change to the hash itself is
    // caught even when both of its forms change together.
    EXPECT_EQ(hash_of("arial"), 1164111132u);
    EXPECT_EQ(hash_of("ARIAL"), 1164111132u);
    EXPECT_EQ(hash_of("times new roman"), 1362571082u);
    // The byte form and the code-point form agree on ASCII names.
    EXPECT_EQ(cascade::fam_hash_end(cascade::hash_chain(value_one("Arial")->value, cascade::fam_hash_start())),
              hash_of("arial"));
    // Only the low byte of a code point enters (U+0161 hashes as "a"), and only ASCII capitals
    // fold (U+0141 is not "A").
    const uint32_t start = cascade::FAM_HASH_START;
    // 0x161 and 0x141 have the low bytes 0x61 ("a") and 0x41 ("A"). A real "A" is folded to 0x61
    // first, while 0x141 enters as 0x41, hence the two results.
    EXPECT_EQ(cascade::fam_hash_step(start, 0x161), cascade::fam_hash_step(start, 'a'));
    EXPECT_NE(cascade::fam_hash_step(start, 0x141), cascade::fam_hash_step(start, 'A'));
}

// Only four names are kept, so "e" is dropped. Generic words take no slot; the last one sets the
// code, as fantasy (4) before cursive (3) gives 3, and 9 means there was none. Quotes or a second
// word turn a generic into a plain name. An entry such as 12px is skipped without using up a slot.
TEST(Fonts, FontFamilyLists) {
    struct Case {
        const char* text;
        const char* slots[4];  // names whose hashes fill the slots, null for empty
        uint32_t generic;
    } cases[] = {
        {"Arial, Helvetica, sans-serif", {"arial", "helvetica", nullptr, nullptr}, 1},
        {"a, b, c, d, e", {"a", "b", "c", "d"}, 9},
        {"serif, monospace", {nullptr, nullptr, nullptr, nullptr}, 2},
        {"\"serif\"", {"serif", nullptr, nullptr, nullptr}, 9},
        {"system-ui", {nullptr, nullptr, nullptr, nullptr}, 1},
        {"ui-monospace", {nullptr, nullptr, nullptr, nullptr}, 2},
        {"UI-SERIF, fantasy, CURSIVE", {nullptr, nullptr, nullptr, nullptr}, 3},
        {"\"Times New Roman\", Times New Roman", {"times new roman", "times new roman", nullptr, nullptr}, 9},
        {"serif foo", {"serif foo", nullptr, nullptr, nullptr}, 9},
        {"Arial , x", {"arial ", "x", nullptr, nullptr}, 9},  // whitespace before a comma is hashed
        {"  Arial", {"arial", nullptr, nullptr, nullptr}, 9},
        {",,", {nullptr, nullptr, nullptr, nullptr}, 9},
        {"12px, 'Noto Sans'", {"noto sans", nullptr, nullptr, nullptr}, 9},
        {"", {nullptr, nullptr, nullptr, nullptr}, 9},
    };
    for (const Case& c : cases) {
        uint32_t family[4] = {5, 5, 5, 5}, generic = 5;
        EXPECT_EQ(cascade::value_font_family(value_list(c.text), family, &generic), c.generic) << c.text;
        EXPECT_EQ(generic, c.generic) << c.text;
        // An empty slot is 0, which also proves that the preset 5 was overwritten in all four.
        for (int i = 0; i < 4; i++) EXPECT_EQ(family[i], c.slots[i] ? hash_of(c.slots[i]) : 0u) << c.text << " " << i;
    }
    uint32_t family[4] = {5, 5, 5, 5}, generic = 5;
    EXPECT_EQ(cascade::value_font_family(nullptr, family, &generic), 9u);
    EXPECT_EQ(family[0], 0u);
    // A single component value is a list of one.
    EXPECT_EQ(cascade::value_font_family(value_one("monospace"), family, &generic), 2u);

    struct Generic {
        const char* text;
        uint32_t code;
    } generics[] = {{"serif", 0},   {"sans-serif", 1}, {"ui-sans-serif", 1}, {"MONOSPACE", 2},
                    {"cursive", 3}, {"fantasy", 4},    {"emoji", 9},         {"\"serif\"", 9}};
    for (const Generic& g : generics) EXPECT_EQ(cascade::generic_family(value_one(g.text)), g.code) << g.text;
    EXPECT_EQ(cascade::generic_family(nullptr), 9u);
}

// The lines are bits: underline 1, overline 2, line-through 4, so all three give 7. "none" clears
// what came before it but not what follows, hence 0 for "underline none" and 1 for "none
// underline". A colour alone is refused because no line was named. A bare 0 passes as a thickness,
// a bare 3 does not.
TEST(Fonts, TextDecoration) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t bits;
    } cases[] = {
        {"underline overline", true, 3}, {"underline none", true, 0},      {"none underline", true, 1},
        {"red wavy underline", true, 1}, {"red", false, 0},                {"LINE-THROUGH", true, 4},
        {"none", true, 0},               {"underline 2px underline", true, 1}, {"", false, 0},
        {"overline line-through underline", true, 7},
        // A word that is none of the lines, a colour, a style or a thickness spoils the value.
        {"underline overline line-through diagonal", false, 0}, {"underline 3", false, 0},
        {"#00f dotted underline 0", true, 1}, {"currentcolor underline blink", true, 1},
        {"underline calc(1px + 1em)", true, 1}, {"underline url(x)", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t bits = 77;
        EXPECT_EQ(cascade::value_decoration(value_list(c.text), &bits), c.ok) << c.text;
        EXPECT_EQ(bits, c.ok ? c.bits : 77u) << c.text;
    }
    uint32_t bits = 77;
    EXPECT_FALSE(cascade::value_decoration(nullptr, &bits));
    EXPECT_TRUE(cascade::value_decoration(value_one("underline"), &bits));
    EXPECT_EQ(bits, 1u);
}

TEST(Fonts, KeywordReadersLeaveOutputOnFailure) {
    struct Case {
        // The readers share one signature, so a single loop can check that each leaves its output
        // alone on refusal.
        bool (*reader)(const Cv*, uint32_t*);
        const char* text;
        bool ok;
        uint32_t code;
    } cases[] = {
        {cascade::value_font_style, "ITALIC", true, 1}, {cascade::value_font_style, "oblique", true, 2},
        {cascade::value_font_style, "slanted", false, 0}, {cascade::value_list_style, "upper-latin", true, 6},
        {cascade::value_list_style, "upper-roman", true, 8}, {cascade::value_list_style, "\"disc\"", false, 0},
        {cascade::value_vertical_align, "text-bottom", true, 5}, {cascade::value_vertical_align, "10px", false, 0},
        {cascade::value_white_space, "pre-line", true, 4}, {cascade::value_float, "inline-start", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t code = 77;
        EXPECT_EQ(c.reader(value_one(c.text), &code), c.ok) << c.text;
        EXPECT_EQ(code, c.ok ? c.code : 77u) << c.text;
    }
    // This reader returns its code directly, so null cannot be told from "none": both are 0.
    EXPECT_EQ(cascade::value_border_style(value_one("none")), 0u);
    EXPECT_EQ(cascade::value_border_style(nullptr), 0u);
    uint32_t w = 1;
    EXPECT_FALSE(cascade::value_font_weight(value_one("1e999"), 400, &w));  // capped, still above 1000
    EXPECT_TRUE(cascade::value_font_weight(value_one("9.99e2"), 400, &w));
    // 9.99e2 is 999 and lands on 900: weights go down to the full hundred, not to the nearest one.
    EXPECT_EQ(w, 900u);
}

}  // namespace
