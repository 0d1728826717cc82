// Colours: every notation into one ARGB word, alpha in each of its forms, and the readers'
// small helpers at their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "css/cascade_values.h"
#include "css/value_text.h"

using testing_css::value_one;

namespace {

// One colour text and the word it should give, with alpha in the top byte, then red, green and
// blue. For a refused text argb is filler, and check() looks for its own start value instead.
struct Case {
    const char* text;
    bool ok;
    uint32_t argb;
};

void check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        // No row expects this value, so a refused text that still writes a colour shows up.
        uint32_t argb = 0x12345678;  // a false answer leaves it as it was
        EXPECT_EQ(cascade::parse_color_value(value_one(c.text), &argb), c.ok) << c.text;
        EXPECT_EQ(argb, c.ok ? c.argb : 0x12345678u) << c.text << std::hex << " got " << argb;
    }
}

TEST(Color, HexNotation) {
    // Three or four digits are doubled one by one, so a becomes AA. Alpha is written last but
    // stored first: #ABCD gives DDAABBCC. Other digit counts are refused.
    const Case cases[] = {
        {"#abc", true, 0xFFAABBCC},      {"#ABCD", true, 0xDDAABBCC},   {"#a1B2c3", true, 0xFFA1B2C3},
        {"#A1B2C3D4", true, 0xD4A1B2C3}, {"#000", true, 0xFF000000},    {"#0000", true, 0x00000000},
        {"#12", false, 0},               {"#12345", false, 0},          {"#1234567", false, 0},
        {"#123456789", false, 0},        {"#abcdefgh", false, 0},       {"#12 3", false, 0},
        {"#\xd9\xa1\xd9\xa2\xd9\xa3", false, 0},  // Arabic-Indic digits are not hexadecimal
    };
    check(cases, std::size(cases));
}

TEST(Color, RgbFunctions) {
    // Percentages are shares of 255, so 20% is 51, or 33 in hex. Fractions round to the nearest
    // step with halves going up: 127.5 gives 80, and an alpha of 1% is 2.55 and gives 03. Values
    // out of range are clamped, even 1e400, which is past what a double can hold.
    const Case cases[] = {
        // Legacy comma form and the space form, with either name.
        {"rgb(0, 128, 255)", true, 0xFF0080FF},
        {"RGBA(0, 128, 255)", true, 0xFF0080FF},
        {"rgb(20% 40% 60%)", true, 0xFF336699},
        {"rgb(1e1 2e1 3e1)", true, 0xFF0A141E},
        {"rgb(127.4 127.5 0)", true, 0xFF7F8000},
        {"rgb(-1e400 1e400 0)", true, 0xFF00FF00},
        // Alpha: a number is the alpha itself, a percentage that share of opaque; both 0..1.
        {"rgba(255, 0, 0, 0.25)", true, 0x40FF0000},
        {"rgba(0, 0, 0, 0.003)", true, 0x01000000},
        {"rgb(0 0 0 / 50%)", true, 0x80000000},
        {"rgb(0 0 0 / 20%)", true, 0x33000000},
        {"rgb(0 0 0 / 0.2)", true, 0x33000000},
        {"rgb(0 0 0 / 1%)", true, 0x03000000},
        {"rgba(0 0 0 / 0%)", true, 0x00000000},
        {"rgb(0 0 0 / 100%)", true, 0xFF000000},
        {"rgb(0 0 0 / 150%)", true, 0xFF000000},
        {"rgb(0 0 0 / -10%)", true, 0x00000000},
        {"rgb(0 0 0 / 1.5)", true, 0xFF000000},
        {"rgb(0 0 0 / -0.5)", true, 0x00000000},
        {"rgba(10%, 20%, 30%, 40%)", true, 0x661A334D},
        // What rgb() refuses.
        {"rgb()", false, 0},
        {"rgb(1, 2, 3deg)", false, 0},
        {"rgb(calc(1) 2 3)", false, 0},
        {"rgb(1 2 3 / none)", false, 0},
        {"rgb(1 2 3 4 5)", false, 0},
        {"rgb(\"1\" 2 3)", false, 0},
        {"rgbb(1 2 3)", false, 0},
    };
    check(cases, std::size(cases));
}

TEST(Color, HslFunctions) {
    // Hue counts in degrees, with or without the unit, and wraps, so -120 is 240, blue.
    // Saturation, lightness and alpha are clamped instead. For hsla(120, 100%, 25%, 0.5) green
    // comes to half of 255, which rounds up to 80, and alpha does the same.
    const Case cases[] = {
        {"hsl(0 0% 0% / 50%)", true, 0x80000000},
        {"hsla(120, 100%, 25%, 0.5)", true, 0x80008000},
        {"hsl(240deg 100% 50% / 25%)", true, 0x400000FF},
        {"hsl(240DEG 100% 50%)", true, 0xFF0000FF},
        {"hsl(-120, 100%, 50%)", true, 0xFF0000FF},
        {"hsl(60 100% 50%)", true, 0xFFFFFF00},
        {"hsl(0, 0%, 100%)", true, 0xFFFFFFFF},
        {"hsl(0 0% 50%)", true, 0xFF808080},
        {"hsl(0 150% 50%)", true, 0xFFFF0000},
        {"hsl(0 100% 150%)", true, 0xFFFFFFFF},
        {"hsl(0 -50% -50%)", true, 0xFF000000},
        {"hsl(0, 100%, 50%, 2)", true, 0xFFFF0000},
        {"hsl(0 100% 50% / 0)", true, 0x00FF0000},
        {"hsl(0 100% 50% / 200%)", true, 0xFFFF0000},
        {"HSLA(0 100% 50%)", true, 0xFFFF0000},
        {"hsl(-1e400 100% 50%)", true, 0xFFFF0000},
        {"hsl(0 100%)", false, 0},
        {"hsl(0rad 100% 50%)", false, 0},
        {"hsl(0 100% 50% / 1 / 1)", false, 0},
    };
    check(cases, std::size(cases));
}

TEST(Color, NamesAndKeywords) {
    // Names match in any letter case but only as whole identifiers: a prefix such as re, a longer
    // word such as blues, a quoted string and a call such as red() are all refused.
    const Case names[] = {
        {"black", true, 0xFF000000},   {"silver", true, 0xFFC0C0C0}, {"gray", true, 0xFF808080},
        {"white", true, 0xFFFFFFFF},   {"maroon", true, 0xFF800000}, {"red", true, 0xFFFF0000},
        {"purple", true, 0xFF800080},  {"fuchsia", true, 0xFFFF00FF}, {"green", true, 0xFF008000},
        {"lime", true, 0xFF00FF00},    {"olive", true, 0xFF808000},  {"yellow", true, 0xFFFFFF00},
        {"navy", true, 0xFF000080},    {"blue", true, 0xFF0000FF},   {"teal", true, 0xFF008080},
        {"aqua", true, 0xFF00FFFF},    {"orange", true, 0xFFFFA500}, {"transparent", true, 0x00000000},
        {"TRANSPARENT", true, 0x00000000}, {"bLuE", true, 0xFF0000FF},
        // The extended names of CSS Color 4, the same table the SVG reader uses.
        {"darkgray", true, 0xFFA9A9A9}, {"whitesmoke", true, 0xFFF5F5F5}, {"rebeccapurple", true, 0xFF663399},
        {"cyan", true, 0xFF00FFFF},     {"grey", true, 0xFF808080},       {"LightGoldenRodYellow", true, 0xFFFAFAD2},
        {"yellowgreen", true, 0xFF9ACD32},
        // Names outside the table, prefixes and longer words, strings and other notations.
        {"blu", false, 0},  {"blues", false, 0},  {"darkgrayx", false, 0},  {"rebeccapurpl", false, 0},
        {"lightgoldenrodyellowx", false, 0},  {"gr\u00e9y", false, 0},  {"re", false, 0},
        {"\"red\"", false, 0},  {"red()", false, 0},  {"currentColor", false, 0},
        {"hwb(0 0% 0%)", false, 0},  {"lab(50% 0 0)", false, 0},  {"oklch(0.5 0 0)", false, 0},
        {"color(srgb 1 0 0)", false, 0},
    };
    check(names, std::size(names));

    // currentColor is a separate test; parse_color_or_current gives it the current colour.
    struct Current {
        const char* text;
        bool ok;
        uint32_t argb;
    } current[] = {
        {"currentColor", true, 0x80112233}, {"CURRENTCOLOR", true, 0x80112233},
        {"currentcolour", false, 0},        {"current-color", false, 0},
        {"red", true, 0xFFFF0000},          {"#0f08", true, 0x8800FF00},
    };
    for (const Current& c : current) {
        uint32_t argb = 7;
        // The current colour comes back whole, with its own alpha of 80. Other texts go by the
        // usual rules, so #0f08 doubles to 8800FF00.
        EXPECT_EQ(cascade::parse_color_or_current(value_one(c.text), 0x80112233, &argb), c.ok) << c.text;
        EXPECT_EQ(argb, c.ok ? c.argb : 7u) << c.text;
    }
    EXPECT_TRUE(cascade::is_current_color(value_one("CurrentColor")));
    EXPECT_FALSE(cascade::is_current_color(nullptr));
    uint32_t argb = 7;
    // A null value is refused like an unknown name and leaves argb alone.
    EXPECT_FALSE(cascade::parse_color_or_current(nullptr, 0, &argb));
    EXPECT_EQ(argb, 7u);
}

TEST(Color, ChannelHelpers) {
    const struct {
        double x;
        uint32_t want;
    } rounding[] = {{-1, 0}, {0.49, 0}, {0.5, 1}, {254.4, 254}, {254.5, 255}, {300, 255},
                    {INFINITY, 255}, {-INFINITY, 0}, {NAN, 0}};
    // NaN has to give 0 by an explicit choice, as converting a NaN or an out-of-range double to an
    // integer is undefined in C++.
    for (const auto& r : rounding) EXPECT_EQ(cascade::clamp255(r.x), r.want) << r.x;

    const struct {
        uint32_t cp, want;
    } digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', 16}, {'G', 16}, {'/', 16}, {0x661, 16}, {0xFF10, 16}};
    // 16 means no digit, since 0 to 15 are all real answers. The slash is the character just
    // before 0, and the last two code points are digits of other scripts.
    for (const auto& d : digits) EXPECT_EQ(cascade::hex_value(d.cp), d.want) << d.cp;

    // hue_to_rgb: the hue wraps into [0, 1] (1 itself stays), any hue answers within [p, q] at once.
    EXPECT_EQ(cascade::hue_to_rgb(0, 1, 1), 0);
    EXPECT_EQ(cascade::hue_to_rgb(0, 1, 0), 0);
    EXPECT_EQ(cascade::hue_to_rgb(0, 1, -0.75), 1);  // 0.25: the plateau at q
    // 1.1 wraps to 0.1, on the rising slope below 1/6, where the answer is 6 * 0.1 = 0.6.
    EXPECT_NEAR(cascade::hue_to_rgb(0, 1, 1.1), 0.6, 1e-12);
    // Wrapping by repeated steps of 1 would fail here: doubles near 1e17 lie 16 apart, so
    // subtracting 1 changes nothing, and from 2^52 + 1 it would take quadrillions of steps.
    for (double t : {1e17, -1e17, 1e300, -1e300, 4503599627370497.0, double(NAN)}) {
        double h = cascade::hue_to_rgb(0.25, 0.75, t);
        // A NaN answer would fail both comparisons, so this also demands a real number for a NaN
        // hue.
        EXPECT_TRUE(h >= 0.25 && h <= 0.75) << t;
    }
}

}  // namespace
