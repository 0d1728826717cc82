/*
 * Checks how CSS text turns into cascade values: keywords, lengths, angles, colours, calc()
 * results and grid templates. A row's text goes through value_one, for a single component value,
 * or value_list, for a sequence, and the resulting Cv nodes are handed to the cascade function
 * under test. Most tests walk a local table and print the row's text on a mismatch. Out parameters
 * are often loaded with odd numbers first, so that a refused input can be shown to leave them
 * alone. The viewport set through set_viewport outlives a test, and the colour suite reads its
 * data by paths relative to the working directory.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "css/cascade_values.h"
#include "css/value_text.h"

using testing_css::value_list;
using testing_css::value_one;

namespace {

// The equality test comes first because subtracting two equal infinities gives NaN, which would
// fail the comparison below. Two NaNs also count as a match. Otherwise the tolerance grows with
// the operands, and the + 1 keeps it near 1e-9 around zero: 0 against 5e-10 passes, while 96
// against 96.001 fails, since the allowance there is about 1.9e-7.
bool close(double a, double b) {
    if (a == b || (std::isnan(a) && std::isnan(b))) return true;
    return std::fabs(a - b) <= 1e-9 * (std::fabs(a) + std::fabs(b) + 1);
}

// --- Keywords ---

TEST(Keywords, CssWideKeywords) {
    // The kind is 0 for anything that is not a CSS-wide keyword. Matching ignores case but needs
    // the whole word, so "reverts" is not read as "revert", and a quoted "inherit" is a string
    // rather than a keyword.
    struct Case {
        const char* text;
        uint32_t kind;
    } cases[] = {{"inherit", 1}, {"INHERIT", 1}, {"Inherit", 1},       {"\"inherit\"", 0}, {"initial", 2},
                 {"unset", 3},   {"revert", 4},  {"revert-layer", 5}, {"reverts", 0},     {"inherits", 0}};
    for (const Case& c : cases) EXPECT_EQ(cascade::keyword_kind(value_one(c.text)), c.kind) << c.text;
    EXPECT_EQ(cascade::keyword_kind(nullptr), 0u);
}

// The effective keyword depends on whether the slot inherits. Unset becomes inherit for slot 1 and
// initial for slot 15, and revert on the inheriting slot 2 also ends as inherit. An explicit
// initial stays as it is even on an inheriting slot, and 0, meaning no keyword, passes through.
TEST(Keywords, EffectiveKeywordAndSlots) {
    EXPECT_EQ(cascade::keyword_effective(cascade::KW_UNSET, 1), cascade::KW_INHERIT);    // color
    EXPECT_EQ(cascade::keyword_effective(cascade::KW_UNSET, 15), cascade::KW_INITIAL);   // width
    EXPECT_EQ(cascade::keyword_effective(cascade::KW_REVERT, 2), cascade::KW_INHERIT);   // font-size
    EXPECT_EQ(cascade::keyword_effective(cascade::KW_INITIAL, 1), cascade::KW_INITIAL);
    EXPECT_EQ(cascade::keyword_effective(0, 1), 0u);
    EXPECT_TRUE(cascade::property_inherited(70));   // text-decoration
    EXPECT_FALSE(cascade::property_inherited(41));  // vertical-align
    EXPECT_EQ(cascade::initial_unit(22), cascade::UNIT_NORMAL);
    EXPECT_EQ(cascade::initial_unit(15), cascade::UNIT_NONE);
    EXPECT_EQ(cascade::initial_unit(0), cascade::UNIT_PX);
    EXPECT_EQ(cascade::initial_unit(40), cascade::UNIT_PX);
    // Pins the full answer for slots 0 to 39: negatives are allowed just in 0 to 3 and 18 to 21. A
    // slot that is renumbered or inserted below 40 has to be reflected in these ranges.
    for (uint32_t s = 0; s < 40; s++)
        EXPECT_EQ(cascade::slot_allows_negative(s), s <= 3 || (s >= 18 && s <= 21)) << s;
    // The 99 shows that a match writes the unit. The later "auto" call must return false and leave
    // UNIT_STRETCH from the first call in place, so callers can keep a default in the variable.
    uint32_t unit = 99;
    EXPECT_TRUE(cascade::keyword_size_unit(value_one("-WEBKIT-FILL-AVAILABLE"), &unit));
    EXPECT_EQ(unit, cascade::UNIT_STRETCH);
    EXPECT_FALSE(cascade::keyword_size_unit(value_one("auto"), &unit));
    EXPECT_EQ(unit, cascade::UNIT_STRETCH);
}

TEST(Keywords, ShapeTests) {
    EXPECT_TRUE(cascade::is_solidus(value_one("/")));
    EXPECT_FALSE(cascade::is_solidus(value_one("*")));
    EXPECT_FALSE(cascade::is_solidus(value_one(",")));
    EXPECT_TRUE(cascade::is_current_color(value_one("CurrentColor")));
    EXPECT_TRUE(cascade::is_url_function(value_one("URL(\"a.png\")")));
    EXPECT_FALSE(cascade::is_url_function(value_one("url(a.png)")));  // a url token
    EXPECT_FALSE(cascade::is_url_function(value_one("urls(\"a\")")));
    EXPECT_TRUE(cascade::is_repeat_word(value_one("no-repeat")));
    EXPECT_FALSE(cascade::is_repeat_word(value_one("repeat-z")));
    EXPECT_TRUE(cascade::is_calc_function(value_one("Calc(1px)")));
    EXPECT_TRUE(cascade::is_calc_function(value_one("atan2(1, 2)")));
    EXPECT_FALSE(cascade::is_calc_function(value_one("calcx(1px)")));
    EXPECT_FALSE(cascade::is_gradient_function(value_one("-webkit-linear-gradient(red, blue)")));
    EXPECT_TRUE(cascade::is_gradient_function(value_one("conic-gradient(red, blue)")));
}

// The readers share one signature, so a function pointer in each row picks the one to run. Codes
// are numbered per reader: "stretch" is 13 for value_justify_content but 7 for
// value_align_content. The same word may also be valid for one property and not for another, as
// "auto" is for value_align_self and not for value_align_items.
TEST(Keywords, Enumerations) {
    using Reader = bool (*)(const Cv*, uint32_t*);
    struct Case {
        Reader reader;
        const char* text;
        bool ok;
        uint32_t code;
    } cases[] = {
        {cascade::value_display, "BLOCK", true, 1},          {cascade::value_display, "inline-grid", true, 18},
        {cascade::value_display, "flow-root", false, 0},     {cascade::value_display, "contents", false, 0},
        {cascade::value_overflow, "clip", true, 1},          {cascade::value_text_align, "start", true, 0},
        {cascade::value_text_align, "end", true, 1},         {cascade::value_justify_content, "stretch", true, 13},
        {cascade::value_align_content, "stretch", true, 7},  {cascade::value_align_content, "normal", true, 7},
        {cascade::value_align_content, "baseline", true, 1}, {cascade::value_align_self, "auto", true, 0},
        {cascade::value_align_items, "auto", false, 0},      {cascade::value_align_items, "self-end", true, 10},
        {cascade::value_position, "sticky", true, 4},        {cascade::value_clear, "both", true, 3},
        {cascade::value_flex_direction, "column-reverse", true, 3},
        {cascade::value_flex_wrap, "wrap-reverse", true, 2}, {cascade::value_box_sizing, "border-box", true, 1},
        {cascade::value_font_style, "oblique", true, 2},     {cascade::value_list_style, "lower-latin", true, 5},
        {cascade::value_list_style, "armenian", false, 0},   {cascade::value_display, "\"block\"", false, 0},
    };
    for (const Case& c : cases) {
        // 77 is not an expected code in the table, so finding it afterwards proves that a refusing
        // reader wrote nothing. A plain 0 would not do, because 0 is a real code for "start" and
        // "auto".
        uint32_t code = 77;
        EXPECT_EQ(c.reader(value_one(c.text), &code), c.ok) << c.text;
        EXPECT_EQ(code, c.ok ? c.code : 77u) << c.text;
    }
    // value_border_style returns its code directly, with no success flag, so an unknown word or a
    // number comes back as 0.
    EXPECT_EQ(cascade::value_border_style(value_one("groove")), 6u);
    EXPECT_EQ(cascade::value_border_style(value_one("wavy")), 0u);
    EXPECT_EQ(cascade::value_border_style(value_one("3")), 0u);
}

// Both readers take a list, since the order and number of words matter. An alignment pair needs a
// known first word and a position after it: "safe" alone and "middle baseline" are refused. What
// the out value holds after a refusal is left open here, unlike in the single-word readers.
TEST(Keywords, AlignPairsAndGridFlow) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t code;
    } pairs[] = {{"first baseline", true, 8}, {"last baseline", true, 2},         {"safe center", true, 3},
                 {"unsafe space-between", true, 4}, {"safe", false, 0}, {"middle baseline", false, 0}};
    for (const Case& c : pairs) {
        uint32_t code = 77;
        EXPECT_EQ(cascade::value_align_pair(value_list(c.text), &code), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
    // The flow code is built from two bits: column adds 1 and dense adds 2, so "column dense" is 3
    // and "dense" alone is 2, with row as the default. "row column" is accepted and gives 1. An
    // empty list is refused instead of being read as row.
    Case flows[] = {{"row", true, 0}, {"column dense", true, 3}, {"dense", true, 2},
                    {"row column", true, 1}, {"row foo", false, 0}, {"", false, 0}};
    for (const Case& c : flows) {
        uint32_t code = 77;
        EXPECT_EQ(cascade::value_grid_flow(value_list(c.text), &code), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

// A numeric weight must lie from 1 to 1000 and is rounded to a hundred between 100 and 900: 549
// gives 500, 550 gives 600, 1 is raised to 100 and 1000 is lowered to 900. "bolder" and "lighter"
// step from the parent weight, so 400 goes up to 700 and 700 goes up to 900.
TEST(Keywords, FontWeightAndFamilyHash) {
    struct Case {
        const char* text;
        uint32_t parent;
        bool ok;
        uint32_t weight;
    } cases[] = {{"550", 400, true, 600},     {"549", 400, true, 500},     {"1", 400, true, 100},
                 {"1000", 400, true, 900},    {"0", 400, false, 0},        {"1001", 400, false, 0},
                 {"bolder", 400, true, 700},  {"bolder", 700, true, 900},  {"lighter", 400, true, 100},
                 {"lighter", 700, true, 400}, {"lighter", 900, true, 700}, {"bold", 100, true, 700},
                 {"10px", 400, false, 0}};
    for (const Case& c : cases) {
        uint32_t w = 1;
        EXPECT_EQ(cascade::value_font_weight(value_one(c.text), c.parent, &w), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.weight) << c.text;
        }
    }
    // The hash is compared with literal numbers, so any change to the start value, the mixing or
    // the treatment of the text shows up here. A null chain is valid input and adds nothing to
    // hash.
    EXPECT_EQ(cascade::hash_chain(nullptr, cascade::FAM_HASH_START), 2166136261u);
    EXPECT_EQ(cascade::hash_chain(value_one("Arial")->value, cascade::FAM_HASH_START), 1164111132u);
    EXPECT_EQ(cascade::hash_chain(value_one("\"times new roman\"")->value, cascade::FAM_HASH_START), 1362571082u);
}

// --- Numbers, units, angles ---

TEST(Numbers, NumberText) {
    // These values are compared exactly, which fixes the arithmetic as well as the result. 0.3 is
    // expected as 0.30000000000000004, the double that 3 * 0.1 gives, and not the nearest double
    // to 0.3. A more precise conversion would fail this row.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"-.5", -0.5}, {"+2", 2}, {"1E-2", 0.01}, {"12", 12}, {"0.3", 0.30000000000000004}};
    for (const Case& c : cases) EXPECT_EQ(cascade::number_of(value_one(c.text)), c.value) << c.text;
    double big = cascade::number_of(value_one("1e1000"));
    EXPECT_TRUE(close(big, 1e100)) << big;  // the exponent stops taking digits at 100
    EXPECT_EQ(cascade::chain_number(nullptr), 0);
}

// An accepted length ends as pixels with unit 0 or as a percentage with unit 1. Absolute units go
// through 96 pixels to the inch, so 12pt is 12 * 96 / 72 = 16. ex and ch count as half an em, and
// rem uses the last argument, 16 here, not the em size. A bare number is accepted just for zero.
// The 10vw row is refused because it expects no viewport to be set.
TEST(Numbers, UnitsAndLengths) {
    struct Case {
        const char* text;
        double em;
        bool ok;
        double px;
        uint32_t unit;
    } cases[] = {
        {"12pt", 16, true, 16, 0},   {"1in", 16, true, 96, 0},     {"2.54cm", 16, true, 96, 0},
        {"25.4mm", 16, true, 96, 0}, {"1pc", 16, true, 16, 0},     {"1em", 20, true, 20, 0},
        {"1ex", 20, true, 10, 0},    {"1ch", 20, true, 10, 0},     {"1rem", 20, true, 16, 0},
        {"10PX", 16, true, 10, 0},   {"10Q", 16, false, 0, 0},     {"10vi", 16, false, 0, 0},
        {"10vw", 16, false, 0, 0},   {"0", 16, true, 0, 0},        {"5", 16, false, 0, 0},
        {"50%", 16, true, 50, 1},    {"-10px", 16, true, -10, 0},  {"auto", 16, false, 0, 0},
        {"calc(10px + 5%)", 16, false, 0, 0},                      {"calc(50%)", 16, false, 0, 0},
        {"calc(0)", 16, true, 0, 0}, {"calc(5)", 16, false, 0, 0}, {"calc(10px + 5)", 16, true, 10, 0},
    };
    for (const Case& c : cases) {
        // Neither 123 nor 9 is an expected result, so the else branch below can tell that a
        // refused length left both outputs untouched.
        double px = 123;
        uint32_t unit = 9;
        EXPECT_EQ(cascade::parse_length(value_one(c.text), &px, &unit, c.em, 16), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(close(px, c.px)) << c.text << " " << px;
            EXPECT_EQ(unit, c.unit) << c.text;
        } else {
            EXPECT_EQ(px, 123) << c.text;
            EXPECT_EQ(unit, 9u) << c.text;
        }
    }
}

// With an 800 by 600 viewport, vmin takes the smaller side and vmax the larger one: 10vmin is 60
// and 10vmax is 80. 50vh is half the height, 300.
TEST(Numbers, ViewportUnits) {
    cascade::set_viewport(800, 600);
    double px = 0;
    uint32_t unit = 0;
    EXPECT_TRUE(cascade::parse_length(value_one("10vmin"), &px, &unit, 16, 16));
    EXPECT_EQ(px, 60);
    EXPECT_TRUE(cascade::parse_length(value_one("10vmax"), &px, &unit, 16, 16));
    EXPECT_EQ(px, 80);
    EXPECT_TRUE(cascade::parse_length(value_one("50vh"), &px, &unit, 16, 16));
    EXPECT_EQ(px, 300);
    // The viewport is shared state, so it must go back to zero. Left at 800 by 600, it would make
    // the 10vw row of UnitsAndLengths parse whenever that test ran later, for example in shuffled
    // order. A zero viewport makes these units fail to parse instead of giving 0.
    cascade::set_viewport(0, 0);
    EXPECT_FALSE(cascade::parse_length(value_one("10vw"), &px, &unit, 16, 16));
}

// Where parse_length refuses a mix of pixels and percent, parse_length_full returns both parts and
// unit 6: calc(100% - 10px) gives px -10 and pct 100. A percentage alone does not use pct. Its
// number goes in px with unit 1, so a caller must look at the unit before it reads px. The plain 5
// in calc(10px + 5) does not reach either output.
TEST(Numbers, LengthFullAndBorderWidth) {
    struct Case {
        const char* text;
        bool ok;
        double px, pct;
        uint32_t unit;
    } cases[] = {
        {"calc(10px + 5%)", true, 10, 5, 6}, {"calc(100% - 10px)", true, -10, 100, 6},
        {"calc(50%)", true, 50, 0, 1},       {"calc(0)", true, 0, 0, 0},
        {"calc(5)", false, 0, 0, 0},         {"calc(10px + 5)", true, 10, 0, 0},
        {"20%", true, 20, 0, 1},             {"2em", true, 40, 0, 0},
    };
    for (const Case& c : cases) {
        double px = 1, pct = 1;
        uint32_t unit = 9;
        EXPECT_EQ(cascade::parse_length_full(value_one(c.text), &px, &pct, &unit, 20, 16), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_TRUE(close(px, c.px)) << c.text;
        EXPECT_TRUE(close(pct, c.pct)) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
    // The border reader takes no font size, and 1em comes out as 16. It does not filter by range
    // or unit: -2px and 10% are both accepted, so a caller that wants neither has to check the
    // value and the unit itself.
    struct Width {
        const char* text;
        bool ok;
        double px;
        uint32_t unit;
    } widths[] = {{"thin", true, 1, 0},   {"medium", true, 3, 0}, {"THICK", true, 5, 0},
                  {"1em", true, 16, 0},   {"10%", true, 10, 1},   {"-2px", true, -2, 0},
                  {"wide", false, 0, 0}, {"calc(1rem + 1px)", true, 17, 0}};
    for (const Width& w : widths) {
        double px = 0;
        uint32_t unit = 9;
        EXPECT_EQ(cascade::parse_border_width(value_one(w.text), &px, &unit), w.ok) << w.text;
        if (w.ok) {
            EXPECT_EQ(px, w.px) << w.text;
            EXPECT_EQ(unit, w.unit) << w.text;
        }
    }
}

TEST(Numbers, AnglesArgumentsIntegers) {
    // The four ways to write a quarter turn meet in this value: 90deg, 0.25turn and 100grad are
    // all pi / 2 radians. As with lengths, a number without a unit is an angle just when it is
    // zero, and value_angle does not evaluate calc().
    const double half_pi = 3.141592653589793 / 2;
    struct Case {
        const char* text;
        bool ok;
        double rad;
    } cases[] = {{"90deg", true, half_pi}, {"0.25turn", true, half_pi}, {"100grad", true, half_pi},
                 {"1.5rad", true, 1.5},    {"0", true, 0},              {"90", false, 0},
                 {"50%", false, 0},        {"90DEG", true, half_pi},    {"calc(1deg)", false, 0}};
    for (const Case& c : cases) {
        double rad = 7;
        EXPECT_EQ(cascade::value_angle(value_one(c.text), &rad), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(close(rad, c.rad)) << c.text;
        }
    }
    // Commas separate arguments, not spaces, so "10px 20px" is one. A trailing comma opens no
    // further argument, but a leading one does leave an empty first argument that counts: "a(, 1)"
    // has 2. White space alone counts as none.
    struct Args {
        const char* text;
        uint64_t count;
    } args[] = {{"a(1, 2)", 2}, {"a(1,)", 1}, {"a(, 1)", 2}, {"a()", 0}, {"a( )", 0}, {"a(10px 20px)", 1}};
    for (const Args& a : args) EXPECT_EQ(cascade::fn_arg_count(value_one(a.text)), a.count) << a.text;
    EXPECT_EQ(cascade::fn_arg_count(nullptr), 0u);
    // Indexes start at 0, and fn_arg returns the first component of the argument: index 1 skips
    // both 1px and 2px and lands on 3px. An index past the last argument gives null, which callers
    // have to test for.
    const Cv* second = cascade::fn_arg(value_one("a(1px 2px, 3px)"), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cascade::number_of(second), 3);
    EXPECT_EQ(cascade::fn_arg(value_one("a(1px)"), 1), nullptr);
    // Truncation goes towards zero for both signs, and the result is held within plus or minus
    // 1e9, so a later conversion to a 32-bit integer cannot overflow.
    EXPECT_EQ(cascade::trunc_to_integer(2.7), 2);
    EXPECT_EQ(cascade::trunc_to_integer(-2.7), -2);
    EXPECT_EQ(cascade::trunc_to_integer(3e9), 1e9);
    EXPECT_EQ(cascade::trunc_to_integer(-3e9), -1e9);
    // The second argument is the fallback and the third is the em size: 2em gives 2 * 10 = 20,
    // while a unit that is not a length, such as deg, gives back the 5.
    EXPECT_EQ(cascade::scale_em(value_one("2em"), 5, 10, 16), 20);
    EXPECT_EQ(cascade::scale_em(value_one("2deg"), 5, 10, 16), 5);
}

TEST(Numbers, FontSizeKeywords) {
    double px = 0;
    EXPECT_TRUE(cascade::font_size_keyword(value_one("XX-LARGE"), &px));
    EXPECT_EQ(px, 32);
    EXPECT_TRUE(cascade::font_size_keyword(value_one("small"), &px));
    EXPECT_EQ(px, 13);
    // "larger" and "smaller" depend on the parent's size, which this function does not receive, so
    // it refuses them along with unknown names.
    for (const char* t : {"xxx-large", "larger", "smaller"}) EXPECT_FALSE(cascade::font_size_keyword(value_one(t), &px)) << t;
}

// --- Colours ---

TEST(Colors, Table) {
    // CSS writes alpha last, while the result keeps it in the top byte: "#f008" doubles each digit
    // to ff 00 00 88 and becomes 0x88FF0000. Channels out of range are clamped, so 300 counts as
    // 255 and -5 as 0, and an alpha of 7 counts as 1. A half rounds up: 50% is 127.5 and ends as
    // 0x80. Hue wraps, so 480 degrees equals 120, which is green. "currentcolor" is refused
    // because it has no value without an element's colour.
    struct Case {
        const char* text;
        bool ok;
        uint32_t argb;
    } cases[] = {
        {"#f00", true, 0xFFFF0000},
        {"#f008", true, 0x88FF0000},
        {"#ff000080", true, 0x80FF0000},
        {"#ff00", true, 0x00FFFF00},
        {"#ff0000f", false, 0},
        {"#ggg", false, 0},
        {"#0A0b0C", true, 0xFF0A0B0C},
        {"RED", true, 0xFFFF0000},
        {"Red", true, 0xFFFF0000},
        {"grey", true, 0xFF808080},
        {"greyish", false, 0},
        {"transparent", true, 0x00000000},
        {"orange", true, 0xFFFFA500},
        {"currentcolor", false, 0},
        {"rgb(255, 0, 0)", true, 0xFFFF0000},
        {"rgb(255 0 0)", true, 0xFFFF0000},
        {"rgb(100%, 0%, 0%)", true, 0xFFFF0000},
        {"rgb(50%, 50%, 50%)", true, 0xFF808080},
        {"rgba(0, 0, 0, 0.5)", true, 0x80000000},
        {"rgb(0 0 0 / 0)", true, 0x00000000},
        {"rgb(0 0 0 / 1)", true, 0xFF000000},
        {"rgb(300, -5, 0)", true, 0xFFFF0000},
        {"rgb(1, 2)", false, 0},
        {"rgb(1, 2, 3, 4, 5)", false, 0},
        {"rgb(none 0 0)", false, 0},
        {"rgba(1 2, 3)", true, 0xFF010203},
        {"rgb(0 0 0 / 7)", true, 0xFF000000},
        {"rgb(1px, 2, 3)", false, 0},
        {"hsl(0, 100%, 50%)", true, 0xFFFF0000},
        {"hsl(120deg 100% 50%)", true, 0xFF00FF00},
        {"hsl(480, 100%, 50%)", true, 0xFF00FF00},
        {"hsl(0.5turn 50% 50%)", false, 0},
        {"hsl(0 0% 0% / 0.5)", true, 0x80000000},
        {"hsl(120, 100, 50)", true, 0xFF00FF00},
        {"hsla(240, 100%, 50%, 1)", true, 0xFF0000FF},
        {"hsl(1e300, 100%, 50%)", true, 0xFFFF0000},
        {"hwb(0 0% 0%)", false, 0},
        {"12", false, 0},
    };
    for (const Case& c : cases) {
        // The start value cannot be 0, because 0 is the right answer for "transparent". With this
        // pattern, a refused colour that still wrote to the output is caught.
        uint32_t argb = 0x12345678;
        EXPECT_EQ(cascade::parse_color_value(value_one(c.text), &argb), c.ok) << c.text;
        EXPECT_EQ(argb, c.ok ? c.argb : 0x12345678u) << c.text << std::hex << " " << argb;
    }
    uint32_t argb = 0;
    // This variant takes the current colour as an argument and returns it for the keyword, where
    // parse_color_value would refuse.
    EXPECT_TRUE(cascade::parse_color_or_current(value_one("CURRENTCOLOR"), 0xFF112233, &argb));
    EXPECT_EQ(argb, 0xFF112233u);
    EXPECT_FALSE(cascade::parse_color_value(nullptr, &argb));
    EXPECT_EQ(cascade::clamp255(127.5), 128u);
    EXPECT_EQ(cascade::clamp255(NAN), 0u);
}

// The public colour files hold one JSON array of pairs: an input string, then null, the string
// "currentColor" or four numbers. This reads just that shape.
struct ColorCase {
    std::string input;
    int kind;  // 0 null, 1 currentColor, 2 colour
    // Red, green, blue, alpha, in file order. They stay zero unless kind is 2.
    double rgba[4];
};

// Reads the text with one index that the two helpers move forward. Commas are skipped like white
// space, so missing or extra ones go unnoticed. False means that the opening bracket is missing,
// the text ends before the closing one, or a pair has a second part of another kind. Cases read
// before such a stop stay in the output.
bool read_color_cases(const std::string& text, std::vector<ColorCase>& out) {
    size_t i = 0;
    auto ws = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t' || text[i] == ','))
            i++;
    };
    // Expects the index on the opening quote and leaves it just past the closing one. The text is
    // appended to s, so s has to start empty.
    auto str = [&](std::string& s) {
        i++;  // opening quote
        while (i < text.size() && text[i] != '"') {
            char c = text[i++];
            if (c != '\\') {
                s += c;
                continue;
            }
            char e = text[i++];
            if (e == 'n') s += '\n';
            else if (e == 't') s += '\t';
            else if (e == 'r') s += '\r';
            else if (e == 'f') s += '\f';
            else if (e == 'u') {
                uint32_t cp = uint32_t(std::stoul(text.substr(i, 4), nullptr, 16));
                i += 4;
                if (cp < 0x80) s += char(cp);
                else if (cp < 0x800) s += char(0xC0 | cp >> 6), s += char(0x80 | (cp & 0x3F));
                else s += char(0xE0 | cp >> 12), s += char(0x80 | (cp >> 6 & 0x3F)), s += char(0x80 | (cp & 0x3F));
            } else s += e;
        }
        i++;
    };
    ws();
    if (i >= text.size() || text[i] != '[') return false;
    i++;
    for (;;) {
        ws();
        if (i >= text.size()) return false;
        if (text[i] == ']') return true;
        ColorCase c{};
        str(c.input);
        ws();
        if (text.compare(i, 4, "null") == 0) {
            i += 4;
        } else if (text[i] == '"') {
            std::string s;
            // The string is read just to move the index past it. Its text is not compared, since
            // currentColor is the one string this format has in that place.
            str(s);
            c.kind = 1;
        } else if (text[i] == '[') {
            i++;
            for (double& x : c.rgba) {
                ws();
                size_t used = 0;
                // The 32-character piece spares stod a copy of the rest of the file for each
                // number, and used tells how far to move on. A number therefore has to fit in 32
                // characters. Text that is not a number makes stod throw.
                x = std::stod(text.substr(i, 32), &used);
                i += used;
            }
            ws();
            i++;  // ]
            c.kind = 2;
        } else {
            return false;
        }
        out.push_back(c);
    }
}

// The public colour cases (css-parsing-tests, CSS Color 3). Each input is one component value;
// the expected RGBA floats are compared as bytes within one step. Listed deviations may differ.
TEST(Colors, CssParsingTests) {
    std::set<std::string> deviations;
    std::ifstream dev("tests/css/color_deviations.txt");
    ASSERT_TRUE(dev.good());
    for (std::string line; std::getline(dev, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        std::string file, index;
        ss >> file >> index;
        // The key is the file name, one space and the index of the case counted from 0, such as
        // "color3.json 12". The loop below builds the same form, so both places must change
        // together. Further words on the line are ignored and can serve as a note.
        deviations.insert(file + " " + index);
    }
    uint64_t passed = 0, failed = 0, deviating = 0;
    for (const char* name : {"color3.json", "color3_hsl.json", "color3_keywords.json"}) {
        std::ifstream in(std::string("tests/data/css-parsing-tests/") + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The keyword file gives channels from 0 to 255 and the other two from 0 to 1. Alpha is 0
        // to 1 in all three, which is why the comparison below divides just the first three
        // channels by this scale.
        double scale = std::string(name) == "color3_keywords.json" ? 255 : 1;
        std::vector<ColorCase> cases;
        ASSERT_TRUE(read_color_cases(text, cases)) << name;
        for (size_t k = 0; k < cases.size(); k++) {
            const ColorCase& c = cases[k];
            Cv* list = value_list(c.input);
            // White space around the value is ignored. If the list holds no component or more than
            // one, one is null, and the case then counts as refused, which is what a null
            // expectation wants.
            const Cv* one = cascade::non_ws_count(list) == 1 ? cascade::non_ws_at(list, 0) : nullptr;
            uint32_t argb = 0;
            // currentColor is tested first, because it is valid but has no number to compare. It
            // must not pass as a refusal where the file says null, so that branch checks both
            // flags.
            bool current = cascade::is_current_color(one);
            bool got = !current && cascade::parse_color_value(one, &argb);
            bool good;
            if (c.kind == 0) {
                good = !got && !current;
            } else if (c.kind == 1) {
                good = current;
            } else {
                good = got;
                const int shift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
                // The loop stops at the first channel that is off, and a refused colour does not
                // enter it. The expected value is clamped to 0 to 1 before scaling, because the
                // files may hold values outside the range that a byte can show. An expected 0.5
                // becomes int(127.5 + 0.5) = 128, so 127, 128 and 129 pass.
                for (uint32_t ch = 0; ch < 4 && good; ch++) {
                    double x = c.rgba[ch] / (ch < 3 ? scale : 1);
                    x = x < 0 ? 0 : x > 1 ? 1 : x;
                    int want = int(x * 255 + 0.5), have = int(argb >> shift[ch] & 0xFF);
                    good = want - have <= 1 && have - want <= 1;
                }
            }
            std::string key = std::string(name) + " " + std::to_string(k);
            // A listed case that passes is counted as passed and not as deviating. The final
            // comparison of counts depends on this.
            if (good) {
                passed++;
            } else if (deviations.count(key)) {
                deviating++;
            } else {
                failed++;
                ADD_FAILURE() << key << ": " << c.input;
            }
        }
    }
    std::printf("%llu passed, %llu failed (%llu listed deviations)\n", (unsigned long long)passed,
                (unsigned long long)failed, (unsigned long long)deviating);
    // Keeps the list exact. If a listed case starts to pass, or a line names a case that does not
    // exist, fewer deviations are met than listed and the test fails until that line is removed.
    EXPECT_EQ(deviating, deviations.size());
}

// --- calc() and the math functions ---

struct CalcCase {
    const char* text;
    bool valid;
    // A calc result keeps its length, percentage and plain number parts side by side, without
    // folding one into another. They are not compared for a row that expects an invalid result.
    double len, pct, num;
};

// The ASSERT leaves just this helper, so a text that yields no value skips the remaining rows but
// does not stop the calling test. Part values are compared when both sides agree that the result
// is valid, since they mean nothing otherwise.
void check_calc(const CalcCase* cases, size_t n, double em, double rem) {
    for (size_t i = 0; i < n; i++) {
        const CalcCase& c = cases[i];
        const Cv* v = value_one(c.text);
        ASSERT_NE(v, nullptr) << c.text;
        cascade::CalcValue r = cascade::calc_of(v, 0, em, rem);
        EXPECT_EQ(r.valid != 0, c.valid) << c.text;
        if (!c.valid || !r.valid) continue;
        EXPECT_TRUE(close(r.len, c.len)) << c.text << " len " << r.len;
        EXPECT_TRUE(close(r.pct, c.pct)) << c.text << " pct " << r.pct;
        EXPECT_TRUE(close(r.num, c.num)) << c.text << " num " << r.num;
    }
}

TEST(Calc, Expressions) {
    // With em 20 and rem 16, "calc(1em + 1rem)" is 36. A product needs a plain number on one side,
    // and a divisor must be a nonzero plain number. A sum may mix kinds, so "calc(10px + 5)" is
    // valid and keeps len 10 and num 5 apart. Multiplication binds first: 1px + 2px * 3 is 7. What
    // follows a complete value without an operator is ignored, so "calc(1px 2px)" gives 1.
    const CalcCase cases[] = {
        {"calc(2 * 3px)", true, 6, 0, 0},         {"calc(3px * 2)", true, 6, 0, 0},
        {"calc(2px * 3px)", false, 0, 0, 0},      {"calc(10px / 4)", true, 2.5, 0, 0},
        {"calc(10px / 0)", false, 0, 0, 0},       {"calc(10px / 2px)", false, 0, 0, 0},
        {"calc(10px + 5)", true, 10, 0, 5},       {"calc(100% - 10px)", true, -10, 100, 0},
        {"calc()", false, 0, 0, 0},               {"calc(1px 2px)", true, 1, 0, 0},
        {"CALC(1px)", true, 1, 0, 0},             {"calc(pi * 1px)", false, 0, 0, 0},
        {"calc(1deg)", false, 0, 0, 0},           {"calc(1em + 1rem)", true, 36, 0, 0},
        {"calc(1px + 2px * 3)", true, 7, 0, 0},   {"calc((1px + 2px) * 3)", true, 9, 0, 0},
        {"calc((1px foo) + 1px)", true, 2, 0, 0}, {"calc(1px +)", false, 0, 0, 0},
        {"calc(2 * (3 + 4))", true, 0, 0, 14},    {"calc(1px - calc(2px * 2))", true, -3, 0, 0},
        {"calc(1px * foo)", false, 0, 0, 0},      {"calc(10% * 2 / 4)", true, 0, 5, 0},
        {"unknown(1px)", false, 0, 0, 0},
    };
    check_calc(cases, std::size(cases), 20, 16);
}

TEST(Calc, NestingLimit) {
    // Puts depth pairs of brackets inside one calc(), so nested(0) is "calc(1px)". The two checks
    // below sit on either side of the limit: 16 inner levels are accepted and 17 are not.
    auto nested = [](int depth) {
        std::string s = "calc(";
        for (int i = 0; i < depth; i++) s += "(";
        s += "1px";
        for (int i = 0; i < depth; i++) s += ")";
        return s + ")";
    };
    EXPECT_EQ(cascade::calc_of(value_one(nested(16)), 0, 16, 16).valid, 1u);
    EXPECT_EQ(cascade::calc_of(value_one(nested(17)), 0, 16, 16).valid, 0u);
    // Deep input far past the limit is refused without deep recursion.
    EXPECT_EQ(cascade::calc_of(value_one(nested(390)), 0, 16, 16).valid, 0u);
    std::string fns = "calc(";
    // Nested functions count towards the limit as well as bare brackets. The 300 closing brackets
    // match the min( calls, and the one added below closes the calc().
    for (int i = 0; i < 300; i++) fns += "min(";
    fns += "1px";
    for (int i = 0; i < 300; i++) fns += ")";
    EXPECT_EQ(cascade::calc_of(value_one(fns + ")"), 0, 16, 16).valid, 0u);
}

// Percentages cannot be compared without a base, so max(10px, 50%) and abs(5%) are invalid. Halves
// round away from zero: 7 / 2 is 3.5, which becomes 4 steps of 2px, or 8, and -7px becomes -8. mod
// takes the sign of the divisor and rem that of the dividend, so -7px with 3px gives 2 and -1.
// atan returns degrees as a plain number, while sin reads its plain number as radians. log(1, 1)
// is 0 / 0, so the last row checks the NaN rule.
TEST(Calc, MathFunctions) {
    // A top-level result is finite: an infinity reads as the largest double, NaN as 0.
    const CalcCase cases[] = {
        {"min(10px, 2em)", true, 10, 0, 0},     {"max(10px, 50%)", false, 0, 0, 0},
        {"min(1px,,2px)", true, 1, 0, 0},       {"min(1px, )", false, 0, 0, 0},
        {"max(1px, 3px, 2px)", true, 3, 0, 0},  {"min()", false, 0, 0, 0},
        {"clamp(10px, 5px, 20px)", true, 10, 0, 0},  {"clamp(10px, 30px, 20px)", true, 20, 0, 0},
        {"clamp(20px, 15px, 10px)", true, 20, 0, 0}, {"clamp(20px, 25px, 10px)", true, 10, 0, 0},
        {"clamp(1px, 2px)", false, 0, 0, 0},    {"round(7px, 2px)", true, 8, 0, 0},
        {"round(-7px, 2px)", true, -8, 0, 0},   {"round(5, 2)", true, 0, 0, 6},
        {"round(2.5, 1)", true, 0, 0, 3},       {"round(-2.5, 1)", true, 0, 0, -3},
        {"mod(-7px, 3px)", true, 2, 0, 0},      {"rem(-7px, 3px)", true, -1, 0, 0},
        {"mod(7px, 0px)", false, 0, 0, 0},      {"mod(7px, 3)", false, 0, 0, 0},
        {"round(up, 7px, 2px)", false, 0, 0, 0}, {"round(1, 7px, 2px)", true, 8, 0, 0},
        {"sign(-3px)", true, 0, 0, -1},         {"abs(-3px)", true, 3, 0, 0},
        {"abs(5%)", false, 0, 0, 0},            {"sqrt(-1)", false, 0, 0, 0},
        {"sqrt(4px)", false, 0, 0, 0},          {"sqrt(16)", true, 0, 0, 4},
        {"pow(2, 10)", true, 0, 0, 1024},       {"log(8, 2)", true, 0, 0, 3},
        {"log(0)", false, 0, 0, 0},             {"exp(0)", true, 0, 0, 1},
        {"hypot(3px, 4px)", true, 5, 0, 0},     {"hypot(3px, 4)", false, 0, 0, 0},
        {"atan(1)", true, 0, 0, 45},            {"atan2(1, 1)", true, 0, 0, 45},
        {"sin(0.5)", true, 0, 0, 0.479425538604203},
        {"cos(0)", true, 0, 0, 1},              {"sin(30deg)", false, 0, 0, 0},
        {"tan(0)", true, 0, 0, 0},              {"calc(sign(0) * 1px + 1px)", true, 1, 0, 0},
        {"calc(1px * pow(2, 3))", true, 8, 0, 0}, {"sqrt(pow(10, 400))", true, 0, 0, DBL_MAX},
        {"calc(0 / 0)", false, 0, 0, 0},        {"calc(1 / sqrt(0))", false, 0, 0, 0},
        {"mod(1, sqrt(-0))", false, 0, 0, 0},   {"calc(sign(0) / log(1, 1))", true, 0, 0, 0},
    };
    check_calc(cases, std::size(cases), 16, 16);
}

// --- Grid templates ---

TEST(Grid, Breadths) {
    // The kinds that come back are 0 pixels, 1 percent, 2 auto, 3 min-content, 4 max-content, 5 fr
    // and 6 pixels plus percent. A percent part of zero drops the mix back to kind 0. A negative
    // literal is refused, but calc(10px - 20px) is accepted and gives -10, so callers can still
    // receive a value below zero.
    struct Case {
        const char* text;
        bool ok;
        uint32_t kind;
        double value, pct;
    } cases[] = {
        {"auto", true, 2, 0, 0},          {"min-content", true, 3, 0, 0}, {"MAX-CONTENT", true, 4, 0, 0},
        {"1fr", true, 5, 1, 0},           {"0fr", true, 5, 0, 0},         {"-1fr", false, 0, 0, 0},
        {"-10px", false, 0, 0, 0},        {"10px", true, 0, 10, 0},       {"25%", true, 1, 25, 0},
        {"calc(10px - 20px)", true, 0, -10, 0}, {"calc(10px + 5%)", true, 6, 10, 5},
        {"calc(10px + 0%)", true, 0, 10, 0},    {"calc(50%)", false, 0, 0, 0},
        {"fit-content", false, 0, 0, 0},  {"2em", true, 0, 40, 0},
    };
    for (const Case& c : cases) {
        uint32_t kind = 99;
        double value = 99, pct = 99;
        EXPECT_EQ(cascade::breadth_of_pct(value_one(c.text), &kind, &value, &pct, 20, 16), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pct, c.pct) << c.text;
    }
}

TEST(Grid, TrackSizes) {
    // A single breadth fills both ends of the track, as calc(10px + 10px) does with 20 and 20. fr
    // cannot be a minimum: a lone 1fr gets auto, kind 2, as its minimum, and minmax(1fr, 100px) is
    // changed the same way, not refused. fit-content(100px) becomes auto to max-content with the
    // limit kept in the fit fields and is_fit set. Without a limit, fit_kind stays at 2.
    struct Case {
        const char* text;
        bool ok;
        uint32_t min_kind;
        double min_value;
        uint32_t max_kind;
        double max_value;
        uint32_t fit_kind;
        double fit_value;
        uint32_t is_fit;
    } cases[] = {
        {"1fr", true, 2, 0, 5, 1, 2, 0, 0},
        {"minmax(1fr, 100px)", true, 2, 0, 0, 100, 2, 0, 0},
        {"minmax(100px, 2fr)", true, 0, 100, 5, 2, 2, 0, 0},
        {"minmax(100px)", false, 0, 0, 0, 0, 0, 0, 0},
        {"fit-content(100px)", true, 2, 0, 4, 0, 0, 100, 1},
        {"fit-content(50%)", true, 2, 0, 4, 0, 1, 50, 1},
        {"fit-content(auto)", false, 0, 0, 0, 0, 0, 0, 0},
        {"fit-content(1fr)", false, 0, 0, 0, 0, 0, 0, 0},
        {"calc(10px + 10px)", true, 0, 20, 0, 20, 2, 0, 0},
        {"foo(1px)", false, 0, 0, 0, 0, 0, 0, 0},
        {"repeat(2, 1px)", false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Result<Track*> r = cascade::track_size_of(value_one(c.text), 16, 16);
        // Text that is not a track size is an ordinary answer: status 0 with a null value. Callers
        // therefore have to check both the status and the pointer.
        ASSERT_EQ(r.status, 0u);
        ASSERT_EQ(r.value != nullptr, c.ok) << c.text;
        if (!c.ok) continue;
        const Track* t = r.value;
        EXPECT_EQ(t->min_kind, c.min_kind) << c.text;
        EXPECT_EQ(t->min_value, c.min_value) << c.text;
        EXPECT_EQ(t->max_kind, c.max_kind) << c.text;
        EXPECT_EQ(t->max_value, c.max_value) << c.text;
        EXPECT_EQ(t->fit_kind, c.fit_kind) << c.text;
        EXPECT_EQ(t->fit_value, c.fit_value) << c.text;
        EXPECT_EQ(t->is_fit, c.is_fit) << c.text;
    }
    Result<Track*> mixed = cascade::track_size_of(value_one("minmax(calc(1px + 2%), calc(3px + 4%))"), 16, 16);
    ASSERT_NE(mixed.value, nullptr);
    EXPECT_EQ(mixed.value->min_kind, 6u);
    EXPECT_EQ(mixed.value->min_pct, 2);
    EXPECT_EQ(mixed.value->max_pct, 4);
}

TEST(Grid, TrackLists) {
    Result<TrackList*> r = cascade::parse_track_list(value_list("[a b] 100px [c] 1fr"), 16, 16);
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::tracklist_count(r.value), 2u);
    ASSERT_EQ(track::tracklist_name_count(r.value), 3u);
    EXPECT_EQ(track::tracklist_name_at(r.value, 0)->line, 1u);
    EXPECT_EQ(track::tracklist_name_at(r.value, 1)->line, 1u);
    EXPECT_EQ(track::tracklist_name_at(r.value, 2)->line, 2u);
    EXPECT_EQ(track::tracklist_at(r.value, 2), nullptr);

    // One bad item refuses the whole list, as in "10px foo", with no partial result. Names alone,
    // with no track, do not make a list either, inside repeat() or outside it.
    for (const char* text : {"[a]", "", "none", "none 10px", "repeat(0, 10px)", "repeat(auto, 10px)",
                             "repeat(2, 10px, 20px)", "10px foo", "repeat(2)", "repeat(2, [a])",
                             "repeat(2, repeat(2, 1px))", "-5px"}) {
        Result<TrackList*> bad = cascade::parse_track_list(value_list(text), 16, 16);
        EXPECT_EQ(bad.status, 0u);
        EXPECT_EQ(bad.value, nullptr) << text;
    }

    r = cascade::parse_track_list(value_list("repeat(3, [x] 10px)"), 16, 16);
    // The track is copied three times, but the name [x] is stored once. The rep fields describe
    // the repetition: it starts at track index 0, its pattern is 1 track long and it runs 3 times.
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::tracklist_count(r.value), 3u);
    EXPECT_EQ(r.value->rep_count, 3u);
    EXPECT_EQ(r.value->rep_start, 0u);
    EXPECT_EQ(r.value->rep_len, 1u);
    ASSERT_EQ(track::tracklist_name_count(r.value), 1u);
    EXPECT_EQ(track::tracklist_name_at(r.value, 0)->line, 1u);

    r = cascade::parse_track_list(value_list("repeat(20000, 1px)"), 16, 16);
    ASSERT_NE(r.value, nullptr);
    // The repeat count is cut to 10000 and the list stays valid.
    EXPECT_EQ(track::tracklist_count(r.value), 10000u);

    r = cascade::parse_track_list(value_list("repeat(2.9, 1px 2px) [end]"), 16, 16);
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::tracklist_count(r.value), 4u);
    EXPECT_EQ(track::tracklist_at(r.value, 3)->max_value, 2);
    EXPECT_EQ(track::tracklist_name_at(r.value, 0)->line, 5u);

    r = cascade::parse_track_list(value_list("10px repeat(auto-fill, 20px 30px)"), 16, 16);
    ASSERT_NE(r.value, nullptr);
    // An automatic repeat cannot be expanded before the container size is known, so its pattern is
    // stored once: 10px plus two pattern tracks make 3. auto_start is a track index counted from
    // 0, and auto_fit stays 0 for auto-fill.
    EXPECT_EQ(track::tracklist_count(r.value), 3u);
    EXPECT_EQ(r.value->has_auto, 1u);
    EXPECT_EQ(r.value->auto_start, 1u);
    EXPECT_EQ(r.value->auto_len, 2u);
    EXPECT_EQ(r.value->auto_fit, 0u);

    r = cascade::parse_track_list(value_list("repeat(auto-fit, 1px) repeat(auto-fill, 2px 3px)"), 16, 16);
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(r.value->auto_start, 1u);
    EXPECT_EQ(r.value->auto_len, 2u);
    EXPECT_EQ(r.value->auto_fit, 1u);

    // A pattern copied past the list's track limit makes the list invalid instead of exhausting memory.
    r = cascade::parse_track_list(value_list("repeat(10000, 1px 1px 1px 1px 1px 1px 1px 1px 1px 1px 1px)"), 16, 16);
    // 10000 is an allowed count, but 11 tracks in each copy would make 110000. The limit on the
    // total refuses the list, and this is reported like other invalid text, with status 0.
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.value, nullptr);
}

TEST(Grid, TemplateAreas) {
    Result<AreaMap*> r = cascade::parse_grid_areas(value_list("\"a a .\" \"b b .\""));
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(r.value->columns, 3u);
    EXPECT_EQ(r.value->rows, 2u);
    ASSERT_EQ(track::areamap_count(r.value), 2u);
    const Area* a = track::areamap_at(r.value, 0);
    const Area* b = track::areamap_at(r.value, 1);
    // Rows and columns count from 0 and the end is exclusive, so "a a" covers columns 0 to 2. Dots
    // add to the column count but form no area, which leaves 2 areas in a map 3 columns wide.
    EXPECT_EQ(a->row_start, 0u);
    EXPECT_EQ(a->row_end, 1u);
    EXPECT_EQ(a->col_start, 0u);
    EXPECT_EQ(a->col_end, 2u);
    EXPECT_EQ(b->row_start, 1u);
    EXPECT_EQ(b->row_end, 2u);
    EXPECT_EQ(b->col_end, 2u);
    EXPECT_TRUE(cascade::area_already(r.value, a->name));

    // Each name has to form one filled rectangle and the rows must have equal length. "a b a"
    // fails because of the gap between the two cells, and a string without any cell is refused
    // too.
    for (const char* text : {"\"a b\" \"b a\"", "\"a b\" \"c\"", "none", "", "\"\"", "\"  \"", "foo",
                             "\"a b a\"", "\"a\" \"b\" \"a\""}) {
        Result<AreaMap*> bad = cascade::parse_grid_areas(value_list(text));
        EXPECT_EQ(bad.status, 0u);
        EXPECT_EQ(bad.value, nullptr) << text;
    }

    r = cascade::parse_grid_areas(value_list("\"A a\" \"A a\""));
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::areamap_count(r.value), 2u);  // case counts

    r = cascade::parse_grid_areas(value_list("\". .\" \"...  .\""));
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::areamap_count(r.value), 0u);
    // A run of dots is one empty cell, whatever its length, and repeated spaces separate just
    // once, so both rows have 2 columns. A map without any named area is still valid.
    EXPECT_EQ(r.value->columns, 2u);

    r = cascade::parse_grid_areas(value_list("\"a.b x\" \"y z\""));
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::areamap_count(r.value), 4u);  // only white space separates cells

    r = cascade::parse_grid_areas(value_list("\"h h h\" \"s m m\" \"s m m\" \"f f f\""));
    ASSERT_NE(r.value, nullptr);
    ASSERT_EQ(track::areamap_count(r.value), 4u);
    // Areas are stored in the order in which their names first appear: h, s, m, f. That puts m at
    // index 2, with rows 1 to 3 and columns 1 to 3, ends exclusive.
    const Area* m = track::areamap_at(r.value, 2);
    EXPECT_EQ(m->row_start, 1u);
    EXPECT_EQ(m->row_end, 3u);
    EXPECT_EQ(m->col_start, 1u);
    EXPECT_EQ(m->col_end, 3u);

}

TEST(Grid, ManyAreaNames) {
    // Many distinct names stay linear: one map probe per cell. Fewer when every allocation collects.
    int n = gc::stress() ? 300 : 20000;
    std::string big = "\"";
    // Each name is followed by a space, also the last one. Trailing white space adds no cell, so a
    // row has n columns.
    for (int i = 0; i < n; i++) big += "n" + std::to_string(i) + " ";
    big += "\"";
    big += " " + big;  // two rows: every name spans both
    Result<AreaMap*> r = cascade::parse_grid_areas(value_list(big));
    ASSERT_NE(r.value, nullptr);
    EXPECT_EQ(track::areamap_count(r.value), uint64_t(n));
    // The last name is first met at the end of row one and has to be found again at the end of row
    // two. An end of 2 shows that its area grew and that no second entry was made.
    EXPECT_EQ(track::areamap_at(r.value, uint64_t(n) - 1)->row_end, 2u);
}

}  // namespace
