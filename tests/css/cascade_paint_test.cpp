// Gradients, background layers, filters, shadows, blend modes, the mask gradient, and the paint,
// outline, text, font, transform and animation steps through the whole style computation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cascade_test_util.h"
#include "css/cascade_paint.h"
#include "css/cascade_props.h"
#include "css/clip.h"
#include "css/value_text.h"
#include "foundation/gc.h"

using testing_css::value_list;
using testing_css::value_one;

namespace {

// Feeds CSS text to the cascade's paint parsers and checks the Style fields they leave behind,
// mostly from tables of cases. The first half hands one parsed value straight to a parser together
// with a Style from fresh(); the second half turns name and value pairs into declarations, has
// compute() run the whole style computation, and often passes one computed Style as the parent of
// the next. Parsers write into the Style they are given, so rows start from a new one unless
// leftovers are the point. Many fields hold small integer codes for keywords and units, and the
// tables are where those codes can be read off.
constexpr double PI = 3.141592653589793;
// Colours are packed with alpha in the top byte, then red, green and blue. GREEN is the CSS
// keyword green, whose green channel is 0x80 and not 0xFF.
constexpr uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu, GREEN = 0xFF008000u;

// Gives a Style holding the initial values. The heap is set up by whichever helper runs first, so
// a test works alone or after others, and the ready check keeps it from being set up twice.
Style* fresh() {
    if (!gc::heap_ready()) {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
    }
    Result<Style*> r = cascade::style_initial();
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

// --- Gradients ---

struct Stop {
    // The expected form of one colour stop. A stop written without a position has pos -1 and pct
    // 0; a percentage is stored as a fraction with pct 1, so 10% is 0.1; a length is stored in
    // pixels with pct 0. On a conic gradient 180deg counts as half a turn, so it becomes 0.5 with
    // pct 1.
    uint32_t color;
    double pos;
    uint32_t pct;
};

// One gradient text and the fields it must produce. Kind is 1 for linear, 2 for radial and 3 for
// conic. Angles are in radians, clockwise from straight up, so a linear gradient without a
// direction has PI (downwards) while a conic one without from has 0.
struct GradientCase {
    const char* text;
    uint32_t kind;
    uint32_t repeating;
    double angle;
    std::vector<Stop> stops;
};

// The stop count follows positions as well as colours: "red 10% 30%" gives two red stops. Storage
// ends at six stops, so in the row with seven colours the final green is dropped and the gradient
// still counts as valid.
TEST(Gradient, Table) {
    const GradientCase cases[] = {
        {"linear-gradient(red, blue)", 1, 0, PI, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(90deg, red 10%, blue)", 1, 0, PI / 2, {{RED, 0.1, 1}, {BLUE, -1, 0}}},
        {"linear-gradient(to top right, red, blue)", 1, 0, PI / 4, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(to left top, red, blue)", 1, 0, 7 * PI / 4, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(to top bottom, red, blue)", 1, 0, PI, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(to left, red, blue)", 1, 0, 3 * PI / 2, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(0.25turn, red, blue)", 1, 0, PI / 2, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(1rad, red, blue)", 1, 0, PI, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(red 10% 30%, blue)", 1, 0, PI, {{RED, 0.1, 1}, {RED, 0.3, 1}, {BLUE, -1, 0}}},
        {"linear-gradient(red, 20px blue)", 1, 0, PI, {{RED, -1, 0}, {BLUE, 20, 0}}},
        {"linear-gradient(red, 2em blue)", 1, 0, PI, {{RED, -1, 0}, {BLUE, 20, 0}}},
        {"linear-gradient(red, blue, red, blue, red, blue, green)",
         1,
         0,
         PI,
         {{RED, -1, 0}, {BLUE, -1, 0}, {RED, -1, 0}, {BLUE, -1, 0}, {RED, -1, 0}, {BLUE, -1, 0}}},
        {"conic-gradient(from 90deg, red, blue 180deg)", 3, 0, PI / 2, {{RED, -1, 0}, {BLUE, 0.5, 1}}},
        {"conic-gradient(from 90deg at 10% 20%, red, blue)", 3, 0, PI / 2, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"conic-gradient(red, blue)", 3, 0, 0, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"radial-gradient(circle at center, red, blue)", 2, 0, PI, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"repeating-linear-gradient(red 0px, blue 10px)", 1, 1, PI, {{RED, 0, 0}, {BLUE, 10, 0}}},
        {"REPEATING-CONIC-GRADIENT(red, blue)", 3, 1, 0, {{RED, -1, 0}, {BLUE, -1, 0}}},
        {"linear-gradient(currentcolor, blue)", 1, 0, PI, {{GREEN, -1, 0}, {BLUE, -1, 0}}},
        // A second colour in a segment replaces the first.
        {"linear-gradient(red blue, green)", 1, 0, PI, {{BLUE, -1, 0}, {GREEN, -1, 0}}},
    };
    for (const GradientCase& c : cases) {
        Style* s = fresh();
        // The first colour slot is the element's text colour, which currentcolor resolves to.
        // Green is set here so that the currentcolor row can be told from a default.
        s->colors[0] = GREEN;
        // The 10 is the font size that em lengths resolve against: 2em must come out as 20, where
        // the 16 beside it would give 32.
        cascade::parse_gradient(value_one(c.text), *s, 10, 16);
        EXPECT_EQ(s->gradient_kind, c.kind) << c.text;
        EXPECT_EQ(s->gradient_repeating, c.repeating) << c.text;
        // Turning degrees and turns into radians rounds, so angles and positions are compared with
        // a tolerance while codes and colours must match exactly.
        EXPECT_NEAR(s->gradient_angle, c.angle, 1e-12) << c.text;
        // Stops the test on a wrong count, because the loop below would otherwise compare slots
        // the parser did not fill.
        ASSERT_EQ(s->gradient_count, c.stops.size()) << c.text;
        for (size_t i = 0; i < c.stops.size(); i++) {
            EXPECT_EQ(s->gradient_colors[i], c.stops[i].color) << c.text << " stop " << i;
            EXPECT_NEAR(s->gradient_pos[i], c.stops[i].pos, 1e-12) << c.text << " stop " << i;
            EXPECT_EQ(s->gradient_pos_pct[i], c.stops[i].pct) << c.text << " stop " << i;
        }
    }
}

// Covers values that give no usable gradient. Stops are stored before the minimum of two is
// checked, so a reader has to look at gradient_kind and not at gradient_count to know whether
// there is something to paint.
TEST(Gradient, TooFewStopsAndOtherNames) {
    Style* s = fresh();
    cascade::parse_gradient(value_one("linear-gradient(red)"), *s, 16, 16);
    EXPECT_EQ(s->gradient_kind, 0u);  // one stop: no gradient
    EXPECT_EQ(s->gradient_count, 1u);

    s = fresh();
    // Starts from a repeating gradient so that the flag is 1 beforehand; from a plain one, the 0
    // expected after the second call would prove nothing. For the same reason the second text
    // begins with another colour than red.
    cascade::parse_gradient(value_one("repeating-linear-gradient(red, blue)"), *s, 16, 16);
    cascade::parse_gradient(value_one("-webkit-linear-gradient(green, white)"), *s, 16, 16);
    EXPECT_EQ(s->gradient_kind, 1u);  // untouched but for the repeating flag
    EXPECT_EQ(s->gradient_repeating, 0u);
    EXPECT_EQ(s->gradient_colors[0], RED);

    s = fresh();
    // 1e999 is past the largest double, about 1.8e308, so a plain conversion would give infinity
    // in the angle and in both kinds of stop position.
    cascade::parse_gradient(value_one("linear-gradient(1e999deg, red 1e999%, blue -1e999px)"), *s, 16, 16);
    EXPECT_TRUE(std::isfinite(s->gradient_angle));
    for (int i = 0; i < 2; i++) EXPECT_TRUE(std::isfinite(s->gradient_pos[i]));
}

// The two integers are a direction on screen axes: h is -1 for left and 1 for right, v is -1 for
// top and 1 for bottom. So (1, -1) is "to top right" at PI / 4. With no side at all, (0, 0) falls
// back to PI, the default downward direction.
TEST(Gradient, SideAngles) {
    struct Case {
        int h, v;
        double angle;
    } cases[] = {{0, -1, 0},          {1, -1, PI / 4},     {1, 0, PI / 2},      {1, 1, 3 * PI / 4}, {0, 1, PI},
                 {-1, 1, 5 * PI / 4}, {-1, 0, 3 * PI / 2}, {-1, -1, 7 * PI / 4}, {0, 0, PI}};
    for (const Case& c : cases) EXPECT_NEAR(cascade::side_angle(c.h, c.v), c.angle, 1e-15) << c.h << "," << c.v;
}

// --- Background geometry and layers ---

TEST(Background, Size) {
    // Mode 0 means explicit sizes, 1 cover and 2 contain. Units are 0 for pixels, 1 for percent
    // and 2 for auto. One size alone leaves the height auto. Items are taken by position: in "red
    // 3px 9px" the unusable red leaves the width auto, 3px becomes the height and 9px is ignored.
    struct Case {
        const char* text;
        uint32_t mode;
        double w;
        uint32_t wu;
        double h;
        uint32_t hu;
    } cases[] = {
        {"cover 10px", 1, 7, 0, 7, 0},  // the size fields are left alone
        {"contain", 2, 7, 0, 7, 0},
        {"50% auto", 0, 50, 1, 0, 2},
        {"10px", 0, 10, 0, 0, 2},
        {"auto 2em", 0, 0, 2, 20, 0},
        {"red 3px 9px", 0, 0, 2, 3, 0},
    };
    for (const Case& c : cases) {
        Style* s = fresh();
        // Seeds both sizes with 7 and the pixel unit so that the cover and contain rows can show
        // that neither size is written; the other rows must overwrite the 7s, even with auto,
        // which stores 0 and unit 2.
        s->bg_size[0] = s->bg_size[1] = 7;
        s->bg_size_unit[0] = s->bg_size_unit[1] = 0;
        cascade::parse_bg_size(value_list(c.text), *s, 10, 16);
        EXPECT_EQ(s->bg_size_mode, c.mode) << c.text;
        EXPECT_EQ(s->bg_size[0], c.w) << c.text;
        EXPECT_EQ(s->bg_size_unit[0], c.wu) << c.text;
        EXPECT_EQ(s->bg_size[1], c.h) << c.text;
        EXPECT_EQ(s->bg_size_unit[1], c.hu) << c.text;
        EXPECT_EQ(s->bg_geo_set, 1u) << c.text;
    }
    Style* s = fresh();
    // A value of nothing but white space holds no size, so the flag that marks a background
    // geometry declaration must stay clear.
    cascade::parse_bg_size(value_list(" "), *s, 10, 16);
    EXPECT_EQ(s->bg_geo_set, 0u);
}

TEST(Background, Position) {
    // Unit 0 is pixels and 1 is percent. Keywords turn into percentages: left and top 0, center
    // 50, right and bottom 100, and an axis that is not mentioned gets 50. A percentage measured
    // from the far side is turned round: "bottom 10% right 20%" stores x = 100 - 20 = 80 and y =
    // 100 - 10 = 90.
    struct Case {
        const char* text;
        double x;
        uint32_t xu;
        double y;
        uint32_t yu;
        uint32_t set;
    } cases[] = {
        {"center", 50, 1, 50, 1, 1},
        {"top center", 50, 1, 0, 1, 1},
        {"left 10px top 20px", 10, 0, 20, 0, 1},
        {"right", 100, 1, 50, 1, 1},
        {"top", 50, 1, 0, 1, 1},
        {"10px", 10, 0, 50, 1, 1},
        {"25% 75%", 25, 1, 75, 1, 1},
        {"center center", 50, 1, 50, 1, 1},
        // A keyword then a length: the length is the vertical position.
        {"left 10px", 0, 1, 10, 0, 1},
        {"right -1em", 100, 1, -10, 0, 1},
        {"20px bottom", 20, 0, 100, 1, 1},
        {"bottom left", 0, 1, 100, 1, 1},
        {"center right", 100, 1, 50, 1, 1},
        {"bottom 10% right 20%", 80, 1, 90, 1, 1},
        {"right 5px center", 5, 0, 50, 1, 1},
        // Values that fit no form store nothing.
        {"foo", 0, 1, 0, 1, 0},
        {"bottom 5px", 0, 1, 0, 1, 0},
        {"10px 20px 30px", 0, 1, 0, 1, 0},
        {"left right", 0, 1, 0, 1, 0},
        {"top bottom", 0, 1, 0, 1, 0},
        {"10px left", 0, 1, 0, 1, 0},
        {"left 1px top 2px right", 0, 1, 0, 1, 0},
        {"left 1px left 2px", 0, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // The rejected rows depend on this new Style: they expect the initial position, 0% 0%, and
        // a clear flag. That also catches a parser that stores one axis before finding the other
        // unusable, as in "10px left", where the length has already taken the horizontal axis.
        Style* s = fresh();
        cascade::parse_bg_position(value_list(c.text), *s, 10, 16);
        EXPECT_EQ(s->bg_pos[0], c.x) << c.text;
        EXPECT_EQ(s->bg_pos_unit[0], c.xu) << c.text;
        EXPECT_EQ(s->bg_pos[1], c.y) << c.text;
        EXPECT_EQ(s->bg_pos_unit[1], c.yu) << c.text;
        EXPECT_EQ(s->bg_geo_set, c.set) << c.text;
    }
}

// Code 0 is plain repeat and also the fallback for words without a code of their own, such as
// round. With two words the first one decides, so "no-repeat repeat" stays 1.
TEST(Background, Repeat) {
    struct Case {
        const char* text;
        uint32_t code;
    } cases[] = {{"no-repeat", 1}, {"repeat-x", 2}, {"REPEAT-Y", 3}, {"round", 0}, {"repeat", 0}, {"no-repeat repeat", 1}};
    for (const Case& c : cases) {
        Style* s = fresh();
        // 9 is not a code in the table, so a row that expects 0 shows that 0 was written and not
        // merely left there.
        s->bg_repeat = 9;
        cascade::parse_bg_repeat(value_list(c.text), *s);
        EXPECT_EQ(s->bg_repeat, c.code) << c.text;
        EXPECT_EQ(s->bg_geo_set, 1u) << c.text;
    }
    // The word is recognised as belonging to background-repeat, which is a separate question from
    // having its own code in the table above.
    EXPECT_TRUE(cascade::is_repeat_word(value_one("space")));
}

TEST(Background, LayersOfAList) {
    Style* s = fresh();
    s->colors[0] = GREEN;
    // Six items that take different paths. The first is skipped; the red and blue gradient fills
    // the element's own empty gradient; the one with currentcolor becomes a chained layer; b.png
    // is stored as the element's image; the last two add nothing.
    Cv* v = value_list("url(a.png), linear-gradient(red, blue), linear-gradient(currentcolor, white), "
                       "url(b.png), linear-gradient(red), -webkit-linear-gradient(red, blue)");
    Result<bool> r = cascade::parse_bg_more_layers(v, *s, 16, 16);
    ASSERT_EQ(r.status, 0u);
    EXPECT_TRUE(r.value);
    // The first item is the first layer's, read by the paint step; the walk takes what follows commas.
    EXPECT_EQ(ctest::text(cascade::style_bg_url(s)), "b.png");
    EXPECT_EQ(s->gradient_kind, 1u);  // the first gradient found is the element's own
    EXPECT_EQ(s->gradient_colors[0], RED);
    // A further layer is itself a Style linked from the element's, so the same gradient fields are
    // read on it.
    const Style* layer = cascade::style_bg_next(s);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->gradient_kind, 1u);
    EXPECT_EQ(layer->gradient_colors[0], GREEN);  // currentcolor: the element's colour
    EXPECT_EQ(cascade::style_bg_next(layer), nullptr);  // one stop and the prefixed name give no layer
    EXPECT_EQ(cascade::style_bg_next(nullptr), nullptr);

    s = fresh();
    r = cascade::parse_bg_more_layers(value_one("linear-gradient(red, blue)"), *s, 16, 16);
    EXPECT_EQ(r.status, 0u);
    EXPECT_FALSE(r.value);
    EXPECT_EQ(s->gradient_kind, 0u);  // a single value is the first layer's business
}

// A long list is cut and not refused: the status stays 0 and the surplus gradients are dropped,
// which bounds both memory and the walk over the chain.
TEST(Background, LayerChainIsBounded) {
    std::string text = "none";
    for (int i = 0; i < 200; i++) text += ", linear-gradient(red, blue)";
    Style* s = fresh();
    Result<bool> r = cascade::parse_bg_more_layers(value_list(text), *s, 16, 16);
    ASSERT_EQ(r.status, 0u);
    uint32_t n = 0;
    // Counting begins after the element's own Style. The first of the 200 gradients is stored
    // there, so the limit applies to the chained layers alone.
    for (const Style* l = cascade::style_bg_next(s); l; l = cascade::style_bg_next(l)) n++;
    EXPECT_EQ(n, cascade::BG_LAYERS_MAX);
}

// --- Filters, shadows, blend modes ---

struct FilterCase {
    // One filter list and the functions it must store, as pairs of kind code and value.
    // Percentages become fractions, angles become radians, and for drop-shadow the value is the
    // blur radius. An empty funcs on an accepted row means that only the count is checked.
    const char* text;
    bool backdrop;
    int count;  // -1: the declaration has no effect
    std::vector<std::pair<uint32_t, double>> funcs;
};

// A list is taken whole or not at all: one bad function, a stray length or a seventh function
// discards it. grayscale and opacity are capped at 1, while brightness and saturate may exceed it.
// Empty brackets take a default, 0 for blur and 1 for contrast. drop-shadow is accepted for filter
// but not for backdrop-filter.
TEST(Filter, Lists) {
    const FilterCase cases[] = {
        {"blur(4px) grayscale(150%)", false, 2, {{1, 4}, {4, 1}}},
        {"brightness(2)", false, 1, {{2, 2}}},
        {"brightness(-1)", false, -1, {}},
        {"blur(-1px)", false, -1, {}},
        {"blur(10%)", false, -1, {}},
        {"hue-rotate(red)", false, -1, {}},
        {"hue-rotate(90deg) blur()", false, 2, {{5, PI / 2}, {1, 0}}},
        {"contrast() invert(0.5) opacity(2) saturate(300%) sepia(40%)",
         false,
         5,
         {{3, 1}, {6, 0.5}, {7, 1}, {8, 3}, {9, 0.4}}},
        {"blur(1px) blur(1px) blur(1px) blur(1px) blur(1px) blur(1px)", false, 6, {}},
        {"blur(1px) blur(1px) blur(1px) blur(1px) blur(1px) blur(1px) blur(1px)", false, -1, {}},
        {"blur(1px) 5px", false, -1, {}},
        {"frobnicate(1)", false, -1, {}},
        {"none", false, 0, {}},
        {"drop-shadow(2px 3px 4px red)", false, 1, {{10, 4}}},
        {"drop-shadow(2px 3px 4px red)", true, -1, {}},
        {"drop-shadow(2px)", false, -1, {}},
        {"drop-shadow(2px 3px 4px 5px)", false, -1, {}},
        {"blur(2px) saturate(0.5)", true, 2, {{1, 2}, {8, 0.5}}},
        {"brightness(1e999)", false, 1, {{2, cascade::STYLE_NUMBER_MAX}}},
    };
    for (const FilterCase& c : cases) {
        Style* s = fresh();
        // A previous list that an invalid declaration must leave alone.
        if (c.backdrop) s->bfilter_n = 3;
        else s->filter_n = 3;
        cascade::parse_filter_list(value_list(c.text), *s, c.backdrop, 16, 16);
        uint32_t n = c.backdrop ? cascade::style_bfilter_n(s) : cascade::style_filter_n(s);
        // A refused row must still show the 3 set above. No accepted row has exactly three
        // functions, so a kept list cannot be mistaken for a new one.
        EXPECT_EQ(n, c.count < 0 ? 3u : uint32_t(c.count)) << c.text;
        for (size_t i = 0; i < c.funcs.size(); i++) {
            uint32_t kind = c.backdrop ? cascade::style_bfilter_kind(s, i) : cascade::style_filter_kind(s, i);
            double v = c.backdrop ? cascade::style_bfilter_v(s, i) : cascade::style_filter_v(s, i);
            EXPECT_EQ(kind, c.funcs[i].first) << c.text << " #" << i;
            EXPECT_NEAR(v, c.funcs[i].second, 1e-12) << c.text << " #" << i;
        }
    }
    Style* s = fresh();
    s->colors[0] = GREEN;
    // The colour may stand before or after the lengths, and a missing blur radius is stored as 0.
    // Offsets, blur and colour sit in parallel arrays that share the function's index.
    cascade::parse_filter_list(value_list("drop-shadow(2px 3px red) drop-shadow(green 1px 1px)"), *s, false, 16, 16);
    ASSERT_EQ(s->filter_n, 2u);
    EXPECT_EQ(s->filter_x[0], 2);
    EXPECT_EQ(s->filter_y[0], 3);
    EXPECT_EQ(s->filter_v[0], 0);
    EXPECT_EQ(s->filter_c[0], RED);
    EXPECT_EQ(s->filter_c[1], GREEN);
    // backdrop-filter none leaves the filter list alone.
    cascade::parse_filter_list(value_list("none"), *s, true, 16, 16);
    EXPECT_EQ(s->filter_n, 2u);
    // The keyword none is a valid empty list, unlike a refused value, so it does write a count of
    // 0.
    EXPECT_EQ(s->bfilter_n, 0u);
}

// Names without a code, such as hue here, and a missing value both answer 0, the same as normal,
// so a caller cannot tell them apart by the result. Keywords and function names match without
// regard to case.
TEST(Filter, BlendModes) {
    struct Case {
        const char* text;
        uint32_t code;
    } cases[] = {{"normal", 0},  {"multiply", 1},   {"screen", 2},    {"overlay", 3},  {"darken", 4},
                 {"LIGHTEN", 5}, {"difference", 6}, {"exclusion", 7}, {"hue", 0},      {"inherit", 0}};
    for (const Case& c : cases) EXPECT_EQ(cascade::value_blend_mode(value_one(c.text)), c.code) << c.text;
    EXPECT_EQ(cascade::value_blend_mode(nullptr), 0u);
    EXPECT_EQ(cascade::filter_kind(value_one("Drop-Shadow(1px 1px)")), cascade::FILTER_DROP_SHADOW);
    // Only a function has a filter kind. The bare word blur is an identifier, and 0 stands for no
    // kind.
    EXPECT_EQ(cascade::filter_kind(value_one("blur")), 0u);
}

// Only the first shadow of a list is stored. The numbers are x, y, blur and spread; at least two
// lengths are needed, missing ones are 0, and a fifth is ignored. A percentage is passed over, so
// "10% 1px 1px" reads as 1 and 1. Without a colour the element's text colour is used, green here.
TEST(Shadow, BoxAndText) {
    struct Case {
        const char* text;
        bool box;
        bool stored;
        double v[4];
        uint32_t color;
        uint32_t inset;
    } cases[] = {
        {"inset 2px 2px red, 5px 5px blue", true, true, {2, 2, 0, 0}, RED, 1},
        {"2px", true, false, {}, 0, 0},
        {"2px 2px", true, true, {2, 2, 0, 0}, GREEN, 0},
        {"1px 2px 3px 4px 5px blue", true, true, {1, 2, 3, 4}, BLUE, 0},
        {"currentcolor 1em 1px", true, true, {10, 1, 0, 0}, GREEN, 0},
        {"1px 1px 2px 3px", false, true, {1, 1, 2, 0}, GREEN, 0},
        {"inset 1px 1px red", false, true, {1, 1, 0, 0}, RED, 0},
        {"10% 1px 1px", true, true, {1, 1, 0, 0}, GREEN, 0},
    };
    for (const Case& c : cases) {
        Style* s = fresh();
        s->colors[0] = GREEN;
        cascade::parse_shadow(value_list(c.text), *s, c.box, 10, 16);
        if (c.box) {
            EXPECT_EQ(s->has_box_shadow, c.stored ? 1u : 0u) << c.text;
            // When nothing is stored only the flag has a meaning, so the remaining fields are not
            // compared.
            if (!c.stored) continue;
            for (int i = 0; i < 4; i++) EXPECT_EQ(s->box_shadow[i], c.v[i]) << c.text << " #" << i;
            EXPECT_EQ(s->box_shadow_color, c.color) << c.text;
            EXPECT_EQ(s->box_shadow_inset, c.inset) << c.text;
        } else {
            EXPECT_EQ(s->has_text_shadow, c.stored ? 1u : 0u) << c.text;
            // A text shadow has no spread, so three numbers are compared. The row with a fourth
            // length and the one with inset show that both are tolerated without effect.
            for (int i = 0; i < 3; i++) EXPECT_EQ(s->text_shadow[i], c.v[i]) << c.text << " #" << i;
            EXPECT_EQ(s->text_shadow_color, c.color) << c.text;
        }
    }
    Style* s = fresh();
    cascade::parse_shadow(value_list("1px 1px"), *s, true, 16, 16);
    // A second call on the same Style: none must clear the flag that the first shadow set.
    cascade::parse_shadow(value_list("none"), *s, true, 16, 16);
    EXPECT_EQ(s->has_box_shadow, 0u);
}

// --- Mask gradient ---

TEST(Mask, GradientRead) {
    // Expected output of the mask reader: dx and dy are the gradient's direction with y pointing
    // down, pos holds fractions along the line, and alpha is what is left of each colour. Colour
    // itself does not count, so black and white both give 1, and #00000080 gives 128 / 255.
    struct Case {
        const char* text;
        double w, h;
        uint32_t n;
        double dx, dy;
        // Stops without a position are spread evenly between their neighbours: four bare stops
        // fall at thirds, and one between 20% and 80% at 0.5. Lengths are divided by the line's
        // length, so 50px on a 100px box is 0.5. At most eight stops are kept, and the spacing is
        // worked out afterwards: nine colours give steps of 1/7, and the final transparent is
        // lost.
        std::vector<double> pos, alpha;
    } cases[] = {
        {"linear-gradient(black, transparent)", 100, 100, 2, 0, 1, {0, 1}, {1, 0}},
        {"linear-gradient(to top right, black, transparent)",
         200,
         100,
         2,
         100 / std::sqrt(50000.0),
         -200 / std::sqrt(50000.0),
         {0, 1},
         {1, 0}},
        {"linear-gradient(black, black, black, transparent)", 10, 10, 4, 0, 1, {0, 1.0 / 3, 2.0 / 3, 1}, {1, 1, 1, 0}},
        {"linear-gradient(black 50px, transparent)", 100, 100, 2, 0, 1, {0.5, 1}, {1, 0}},
        {"linear-gradient(90deg, black 20%, #00000080, transparent 80%)",
         10,
         10,
         3,
         1,
         0,
         {0.2, 0.5, 0.8},
         {1, 128.0 / 255, 0}},
        {"linear-gradient(to left, black, white)", 10, 10, 2, -1, 0, {0, 1}, {1, 1}},
        {"linear-gradient(to, black, white)", 10, 10, 2, 0, 0, {0, 1}, {1, 1}},
        {"linear-gradient(black, red, red, red, red, red, red, red, transparent)", 10, 10, 8, 0, 1,
         {0, 1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"linear-gradient(black 50px, transparent)", 0, 0, 2, 0, 1, {0, 1}, {1, 0}},  // no line: no position
        {"linear-gradient(black)", 10, 10, 0, 0, 0, {}, {}},
        {"linear-gradient(black, currentcolor)", 10, 10, 0, 0, 0, {}, {}},
        {"linear-gradient(black, 5px)", 10, 10, 0, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        // The direction starts at 9, which no row expects, so a reader that fails to write it is
        // caught. Eight is the largest count the reader returns, and the caller has to supply
        // arrays of that size.
        double dir[2] = {9, 9}, pos[8] = {}, alpha[8] = {};
        // For a corner the direction depends on the box: "to top right" on 200 by 100 gives (100,
        // -200) divided by sqrt(50000), about (0.447, -0.894). parse_gradient, which is given no
        // box, stores a fixed PI / 4 for the same words.
        uint32_t n = cascade::mask_grad_read(value_one(c.text), dir, pos, alpha, c.w, c.h);
        ASSERT_EQ(n, c.n) << c.text;
        // A count of 0 means no usable mask gradient, whether from a single stop, currentcolor or
        // something that is not a colour. The outputs have no meaning then.
        if (n == 0) continue;
        EXPECT_NEAR(dir[0], c.dx, 1e-9) << c.text;
        EXPECT_NEAR(dir[1], c.dy, 1e-9) << c.text;
        for (uint32_t i = 0; i < n; i++) {
            EXPECT_NEAR(pos[i], c.pos[i], 1e-9) << c.text << " #" << i;
            EXPECT_NEAR(alpha[i], c.alpha[i], 1e-9) << c.text << " #" << i;
        }
    }
    double dir[2], pos[8], alpha[8];
    EXPECT_EQ(cascade::mask_grad_read(nullptr, dir, pos, alpha, 10, 10), 0u);
    // Sizes that are not finite never make a position or direction that is not.
    uint32_t n = cascade::mask_grad_read(value_one("linear-gradient(to top right, black 5px, white)"), dir, pos,
                                         alpha, NAN, INFINITY);
    ASSERT_EQ(n, 2u);
    for (double d : dir) EXPECT_TRUE(std::isfinite(d));
    for (uint32_t i = 0; i < n; i++) EXPECT_TRUE(std::isfinite(pos[i]));
}

// --- Through the style computation ---

// The style of an element with these declarations over the parent (null: initial values).
Style* compute(const std::vector<std::pair<std::string, std::string>>& decls, const Style* parent = nullptr) {
    // The computation allocates on the collected heap just as fresh() does, so the same check is
    // needed for tests that come here first.
    if (!gc::heap_ready()) {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
    }
    // On the stack, which the collector scans: the declarations stay alive through the computation.
    Winners table;
    Winners* w = &table;
    // The table is a plain local, so it has to be cleared before use; a slot left with garbage
    // would read as a declared property.
    cascade::winner_clear(*w);
    // Orders start at 1 so that 0 can mean undeclared, which the animation test relies on.
    uint32_t order = 1;
    for (const auto& [name, value] : decls) {
        uint32_t id = cascade::property_id(ctest::chain(name));
        EXPECT_LT(id, 128u) << name;
        // The check above only records a failure and lets the loop go on, so this skip is what
        // keeps an unusable id from indexing the winner tables.
        if (id >= 128) continue;
        Result<Decl*> d = cascade::decl_new(id, value_list(value), false);
        EXPECT_EQ(d.status, 0u);
        // Each pair is entered directly as the winner of its property, without selectors or
        // sheets. If a name is given twice, the later pair replaces the earlier one.
        w->win_decl[id] = d.value;
        w->win_set[id] = 1;
        w->win_order[id] = order++;
    }
    Result<Style*> r = cascade::compute_style(*w, parent);
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

// Numbers are clamped to the range 0 to 1. The parent's 0.25 shows up only through inherit; an
// unusable value such as red falls back to the initial 1, because opacity is not inherited.
TEST(ComputePaint, OpacityClampAndKeywords) {
    Style* parent = compute({{"opacity", "0.25"}});
    struct Case {
        const char* value;
        double opacity;
    } cases[] = {{"150%", 1}, {"-2", 0}, {"initial", 1}, {"inherit", 0.25}, {"40%", 0.4}, {"0.5", 0.5}, {"red", 1}};
    for (const Case& c : cases) EXPECT_EQ(compute({{"opacity", c.value}}, parent)->opacity, c.opacity) << c.value;
}

TEST(ComputePaint, LineClampObjectFitVisibilityClip) {
    struct Case {
        const char* value;
        // The fraction is cut off, so 3.7 gives 3. Values below 1 or above 99999 are refused. The
        // 7 in this column is a marker for a refused value, not an expected result.
        uint32_t clamp;
    } clamps[] = {{"3.7", 3}, {"0.5", 7}, {"100000", 7}, {"none", 0}, {"99999", 99999}};
    for (const Case& c : clamps) {
        // Line clamping takes effect only on a vertical -webkit-box, so the two other declarations
        // are needed; this first Style confirms that the setup works before the row's value is
        // tried.
        Style* s = compute({{"display", "-webkit-box"}, {"-webkit-box-orient", "vertical"}, {"-webkit-line-clamp", "7"}});
        Style* t = compute({{"display", "-webkit-box"}, {"-webkit-box-orient", "vertical"}, {"-webkit-line-clamp", c.value}});
        EXPECT_EQ(cascade::style_line_clamp(s), 7u);
        uint32_t want = c.clamp == 7 ? 0 : c.clamp;  // "stores nothing" keeps the initial 0
        EXPECT_EQ(cascade::style_line_clamp(t), want) << c.value;
    }
    EXPECT_EQ(cascade::style_line_clamp(compute({{"-webkit-line-clamp", "3"}})), 0u);  // not a vertical box
    // Accessors turn the stored state into a code and also accept a null Style, for which they
    // answer the initial value, here 0 for fill.
    EXPECT_EQ(cascade::style_object_fit(compute({{"object-fit", "scale-down"}})), 4u);
    EXPECT_EQ(cascade::style_object_fit(compute({{"object-fit", "fill"}})), 0u);
    EXPECT_EQ(cascade::style_object_fit(nullptr), 0u);

    Style* hidden = compute({{"visibility", "hidden"}});
    EXPECT_EQ(compute({{"visibility", "initial"}}, hidden)->visibility, 1u);  // keeps the parent's
    EXPECT_EQ(compute({{"visibility", "collapse"}}, hidden)->visibility, 2u);
    EXPECT_EQ(compute({}, hidden)->visibility, 1u);
    EXPECT_EQ(compute({{"background-clip", "text"}})->background_clip, 3u);
    EXPECT_EQ(compute({{"clip-rule", "evenodd"}})->clip_rule, 1u);
    EXPECT_EQ(compute({{"clip-rule", "wobbly"}})->clip_rule, 0u);
}

// clip and background-clip are not inherited, but take the parent's value through inherit.
TEST(ComputePaint, ClipAndBackgroundClipInherit) {
    Style* parent = compute({{"clip", "rect(1px, 2px, 3px, auto)"}, {"background-clip", "content-box"}});
    // Stops the test before the shape is read through the pointer below. A null clip_alt is how an
    // element without a clip rectangle looks.
    ASSERT_NE(parent->clip_alt, nullptr);
    Style* inheriting = compute({{"clip", "inherit"}, {"background-clip", "inherit"}}, parent);
    ASSERT_NE(inheriting->clip_alt, nullptr);
    EXPECT_TRUE(clip::form_gleich(inheriting->clip_alt, parent->clip_alt));
    // The sides run top, right, bottom, left, so index 3 is the auto left side and index 2 the 3px
    // bottom.
    EXPECT_EQ(inheriting->clip_alt->auto_[3], 1u);
    EXPECT_EQ(inheriting->clip_alt->werte[2], 3);
    EXPECT_EQ(inheriting->background_clip, 2u);
    Style* plain = compute({}, parent);
    EXPECT_EQ(plain->clip_alt, nullptr);
    EXPECT_EQ(plain->background_clip, 0u);
    // Without a parent, inherit has nothing to take and leaves the initial value, no clip.
    EXPECT_EQ(compute({{"clip", "inherit"}, {"background-clip", "inherit"}})->clip_alt, nullptr);
}

TEST(ComputePaint, BackgroundColorRadiiAndImages) {
    Style* parent = compute({{"background-color", "blue"}});
    struct Case {
        std::vector<std::pair<std::string, std::string>> decls;
        uint32_t bg;
    } cases[] = {
        {{{"background-color", "inherit"}}, BLUE},
        {{{"background-color", "initial"}}, 0},
        {{{"color", "red"}, {"background-color", "currentcolor"}}, RED},
        {{{"background-color", "transparent"}}, 0},
        {{{"background-color", "green"}}, GREEN},
        {{{"background-color", "nonsense"}}, 0},
    };
    // The sixth colour slot is the background, and 0 is fully transparent. An unusable value gives
    // 0 and not the parent's blue, since the property is not inherited. currentcolor uses the
    // colour declared on the same element.
    for (const Case& c : cases) EXPECT_EQ(compute(c.decls, parent)->colors[5], c.bg) << c.decls[0].second;

    Style* s = compute({{"font-size", "10px"},
                        {"border-top-left-radius", "2em 50%"},
                        {"border-bottom-right-radius", "3px"},
                        {"border-top-right-radius", "bad 4px"}});
    // Radii are stored as a horizontal and a vertical value for each corner, starting top left and
    // going clockwise. With a 10px font, 2em is 20; a single value such as 3px fills both places;
    // in "bad 4px" the unusable half stays 0 while the 4 is kept.
    const double want[8] = {20, 50, 0, 4, 3, 3, 0, 0};
    const uint32_t units[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(cascade::style_radius(s, i), want[i]) << i;
        EXPECT_EQ(cascade::style_radius_unit(s, i), units[i]) << i;
    }

    // One list feeds three places: the url becomes the element's image, the first gradient its own
    // gradient, and the second gradient, which starts with blue, a chained layer.
    s = compute({{"background-image", "url(\"a.png\"), linear-gradient(red, blue), linear-gradient(blue, red)"}});
    EXPECT_EQ(ctest::text(cascade::style_bg_url(s)), "a.png");
    EXPECT_EQ(s->gradient_kind, 1u);
    ASSERT_NE(cascade::style_bg_next(s), nullptr);
    EXPECT_EQ(cascade::style_bg_next(s)->gradient_colors[0], BLUE);
    EXPECT_EQ(ctest::text(cascade::style_bg_url(compute({{"background-image", "url(b.png)"}}))), "b.png");
    // The prefixed gradient name is refused as a background image, while mask-image in a later
    // test accepts it.
    s = compute({{"background-image", "-webkit-linear-gradient(red, blue)"}});
    EXPECT_EQ(s->gradient_kind, 0u);
    EXPECT_EQ(cascade::style_bg_url(s), nullptr);
    s = compute({{"background-size", "cover"}, {"background-position", "right 5px bottom"}, {"background-repeat", "repeat-x"}});
    // Here the accessor reports cover as unit 3, a value apart from the pixel, percent and auto
    // codes 0 to 2 that the raw fields use.
    EXPECT_EQ(cascade::style_bg_size_unit(s, 0), 3u);
    EXPECT_EQ(s->bg_pos[0], 5);
    EXPECT_EQ(s->bg_pos[1], 100);
    EXPECT_EQ(s->bg_repeat, 2u);
}

// inherit on a background longhand takes the parent's image address, repeat, position and size.
TEST(ComputePaint, BackgroundLonghandsInherit) {
    Style* parent = compute({{"background-image", "url(p.png)"},
                             {"background-repeat", "repeat-x"},
                             {"background-position", "right 20%"},
                             {"background-size", "10px 20px"}});
    Style* s = compute({{"background-image", "inherit"},
                        {"background-repeat", "inherit"},
                        {"background-position", "inherit"},
                        {"background-size", "inherit"}},
                       parent);
    EXPECT_EQ(ctest::text(cascade::style_bg_url(s)), "p.png");
    EXPECT_EQ(s->bg_repeat, 2u);
    EXPECT_EQ(s->bg_pos[0], 100);
    EXPECT_EQ(s->bg_pos[1], 20);
    EXPECT_EQ(s->bg_pos_unit[1], cascade::UNIT_PCT);
    EXPECT_EQ(s->bg_size[0], 10);
    EXPECT_EQ(s->bg_size[1], 20);
    // The flag has to come along with the inherited position and size, since it is what marks the
    // geometry as declared.
    EXPECT_EQ(s->bg_geo_set, 1u);
    // Without inherit nothing is taken from the parent.
    Style* own = compute({{"background-color", "red"}}, parent);
    EXPECT_EQ(cascade::style_bg_url(own), nullptr);
    EXPECT_EQ(own->bg_repeat, 0u);
}

TEST(ComputePaint, MaskClipPathAndLayers) {
    Style* s = compute({{"mask-image", "url(m.svg)"}});
    EXPECT_EQ(ctest::text(cascade::style_mask_url(s)), "m.svg");
    EXPECT_EQ(cascade::style_mask_grad(s), nullptr);
    EXPECT_FALSE(cascade::style_needs_layer(s));  // a mask url alone needs no layer
    // A mask gradient is kept for later reading and, unlike a mask url, calls for a separate
    // layer.
    s = compute({{"mask-image", "-webkit-linear-gradient(black, transparent)"}});
    EXPECT_NE(cascade::style_mask_grad(s), nullptr);
    EXPECT_TRUE(cascade::style_needs_layer(s));
    s = compute({{"mask-image", "none"}});
    EXPECT_EQ(cascade::style_mask_grad(s), nullptr);

    EXPECT_TRUE(cascade::style_needs_layer(compute({{"clip-path", "circle(10px)"}})));
    // A box keyword alone names no shape, so it asks for no layer, whereas circle() does.
    EXPECT_FALSE(cascade::style_needs_layer(compute({{"clip-path", "border-box"}})));
    EXPECT_TRUE(cascade::style_needs_layer(compute({{"filter", "blur(2px)"}})));
    EXPECT_TRUE(cascade::style_needs_layer(compute({{"backdrop-filter", "blur(2px)"}})));
    EXPECT_TRUE(cascade::style_needs_layer(compute({{"mix-blend-mode", "multiply"}})));
    EXPECT_FALSE(cascade::style_needs_layer(compute({{"clip", "rect(1px, 2px, 3px, 4px)"}})));
    EXPECT_FALSE(cascade::style_needs_layer(nullptr));
    // Even an absurd length has to yield a shape. The clip-path shape and the older clip rectangle
    // live in separate fields, and the last check makes sure they are not the same object.
    s = compute({{"clip-path", "inset(1e999999999px)"}});
    ASSERT_NE(s->clip_path, nullptr);
    EXPECT_NE(s->clip_alt, s->clip_path);
}

// The child declares nothing, so what it holds comes from inheritance alone: the text shadow
// passes on with its offsets and colour, the box shadow does not.
TEST(ComputePaint, ShadowsInheritOnlyForText) {
    Style* parent = compute({{"text-shadow", "1px 2px red"}, {"box-shadow", "3px 4px blue"}});
    Style* s = compute({}, parent);
    EXPECT_TRUE(cascade::style_has_text_shadow(s));
    EXPECT_EQ(s->text_shadow[1], 2);
    EXPECT_EQ(s->text_shadow_color, RED);
    EXPECT_FALSE(cascade::style_has_box_shadow(s));
    EXPECT_TRUE(cascade::style_has_text_shadow(compute({{"text-shadow", "initial"}}, parent)));
}

TEST(ComputeLeapPaint, Outline) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> decls;
        uint32_t style;
        // The accessor answers 0 for none and hidden whatever width was declared. For visible
        // styles the default is 3; thick is 5, and a percentage or negative width is ignored and
        // leaves the 3. 2em gives 32 from the initial font size of 16.
        double width;  // as style_outline_width answers it
        // Without a usable outline-color the element's own text colour is taken, which is opaque
        // black unless the row sets color.
        uint32_t color;
        double offset;
    } cases[] = {
        {{{"outline-style", "none"}, {"outline-width", "5px"}}, 0, 0, 0xFF000000u, 0},
        {{{"outline-style", "auto"}}, 4, 3, 0xFF000000u, 0},
        {{{"outline-style", "dashed"}, {"outline-width", "thick"}, {"outline-color", "red"}}, 3, 5, RED, 0},
        {{{"color", "blue"}, {"outline-style", "solid"}, {"outline-width", "2em"}, {"outline-offset", "3px"}},
         4,
         32,
         BLUE,
         3},
        {{{"outline-style", "solid"}, {"outline-width", "10%"}, {"outline-offset", "10%"}}, 4, 3, 0xFF000000u, 0},
        {{{"outline-style", "solid"}, {"outline-width", "-2px"}}, 4, 3, 0xFF000000u, 0},
        {{{"outline-style", "hidden"}, {"outline-width", "2px"}}, 1, 0, 0xFF000000u, 0},
        {{{"color", "green"}, {"outline-style", "solid"}, {"outline-color", "bogus"}}, 4, 3, GREEN, 0},
    };
    for (const Case& c : cases) {
        Style* s = compute(c.decls);
        // Rows differ in length, so the first and last values serve as the label; for a row with
        // one declaration they are the same.
        std::string what = c.decls[0].second + " / " + c.decls[c.decls.size() - 1].second;
        EXPECT_EQ(cascade::style_outline_style(s), c.style) << what;
        EXPECT_EQ(cascade::style_outline_width(s), c.width) << what;
        EXPECT_EQ(cascade::style_outline_color(s), c.color) << what;
        EXPECT_EQ(cascade::style_outline_offset(s), c.offset) << what;
    }
    EXPECT_EQ(compute({{"text-overflow", "ellipsis"}})->text_overflow, 1u);
    EXPECT_EQ(compute({{"text-overflow", "clip"}})->text_overflow, 0u);
}

TEST(ComputeLeapText, TransformSpacingContent) {
    Style* parent = compute({{"text-transform", "uppercase"}, {"letter-spacing", "3px"}});
    struct Case {
        const char* property;
        const char* value;
        // Codes are 1 for uppercase, 2 for lowercase, 3 for capitalize and 0 for none. Each row
        // declares one of the two properties, and the other must still show the parent's value, 1
        // or 3.
        uint32_t transform;
        double spacing;
    } cases[] = {
        {"text-transform", "lowercase", 2, 3},  {"text-transform", "initial", 0, 3},
        {"text-transform", "unset", 1, 3},      {"text-transform", "revert", 1, 3},
        {"text-transform", "bogus", 1, 3},      {"text-transform", "CAPITALIZE", 3, 3},
        {"letter-spacing", "normal", 1, 0},     {"letter-spacing", "initial", 1, 0},
        {"letter-spacing", "inherit", 1, 3},    {"letter-spacing", "unset", 1, 3},
        {"letter-spacing", "2em", 1, 40},       {"letter-spacing", "10%", 1, 2},
        {"letter-spacing", "calc(10% + 1px)", 1, 3},
    };
    for (const Case& c : cases) {
        // The 20px font size is the base for both relative forms: 2em gives 40 and 10% gives 2. A
        // calc() that mixes a percentage with a length is not taken, so the inherited 3 stays.
        Style* s = compute({{"font-size", "20px"}, {c.property, c.value}}, parent);
        EXPECT_EQ(cascade::style_text_transform(s), c.transform) << c.property << ": " << c.value;
        EXPECT_EQ(cascade::style_letter_spacing(s), c.spacing) << c.property << ": " << c.value;
    }
    EXPECT_EQ(cascade::style_content(compute({{"content", "none"}})), nullptr);
    EXPECT_EQ(cascade::style_content(compute({{"content", "inherit"}})), nullptr);
    EXPECT_EQ(cascade::style_content(compute({{"content", "normal"}})), nullptr);
    Style* s = compute({{"content", "\"a\" attr(title)"}});
    ASSERT_NE(cascade::style_content(s), nullptr);
    // The content is kept as its list of parts, and the white space between the string and attr()
    // is not counted.
    EXPECT_EQ(cascade::non_ws_count(cascade::style_content(s)), 2u);
    EXPECT_EQ(cascade::style_content(compute({}, s)), nullptr);  // content does not inherit
}

// A family list is split into named families and a generic code: Arial and Helvetica are counted,
// and sans-serif becomes generic 1. With nothing declared, the child takes over the parent's
// fonts, decoration and list style.
TEST(ComputeCss2, FontsDecorationListStyle) {
    Style* parent = compute({{"font-family", "Arial, Helvetica, sans-serif"},
                             {"font-weight", "400"},
                             {"font-style", "italic"},
                             {"text-decoration", "underline"},
                             {"list-style-type", "square"}});
    ASSERT_EQ(cascade::style_family_count(parent), 2u);
    Style* s = compute({}, parent);
    for (int i = 0; i < 4; i++) EXPECT_EQ(s->family[i], parent->family[i]);
    EXPECT_EQ(s->generic, 1u);
    EXPECT_EQ(s->weight, 400u);
    EXPECT_EQ(s->font_style, 1u);
    EXPECT_EQ(s->decoration, 1u);  // the decoration starts from the parent's
    EXPECT_EQ(s->list_style, 3u);

    s = compute({{"font-family", "initial"}}, parent);
    EXPECT_EQ(cascade::style_family_count(s), 0u);
    // Generic 9 is the initial value, which is different from the codes for the generic names
    // declared in this test.
    EXPECT_EQ(s->generic, 9u);
    EXPECT_EQ(compute({{"font-family", "monospace"}}, parent)->generic, 2u);
    s = compute({{"font-family", "unset"}}, parent);  // inherited: unset is inherit, not a family name
    for (int i = 0; i < 4; i++) EXPECT_EQ(s->family[i], parent->family[i]);
    // bolder is relative to the inherited weight: from 400 it goes to 700.
    EXPECT_EQ(compute({{"font-weight", "bolder"}}, parent)->weight, 700u);
    EXPECT_EQ(compute({{"font-weight", "initial"}}, compute({{"font-weight", "bold"}}))->weight, 400u);
    // An unknown weight is ignored, so the parent's 700 remains; initial, in contrast, resets to
    // 400.
    EXPECT_EQ(compute({{"font-weight", "heavy"}}, compute({{"font-weight", "bold"}}))->weight, 700u);
    EXPECT_EQ(compute({{"font-style", "initial"}}, parent)->font_style, 0u);
    EXPECT_EQ(compute({{"text-decoration", "initial"}}, parent)->decoration, 0u);
    // Decorations are bits: underline is 1, and overline with line-through together give 6. A
    // value without a line word, such as red in the next check, keeps the inherited bits.
    EXPECT_EQ(compute({{"text-decoration", "overline line-through"}}, parent)->decoration, 6u);
    EXPECT_EQ(compute({{"text-decoration", "red"}}, parent)->decoration, 1u);
    // The shorthand searches its words for a list type, so the position of square does not matter.
    // If no word fits, the inherited type stays.
    EXPECT_EQ(compute({{"list-style", "inside square"}})->list_style, 3u);
    EXPECT_EQ(compute({{"list-style", "inside bogus"}}, parent)->list_style, 3u);
    EXPECT_EQ(compute({{"list-style-type", "initial"}}, parent)->list_style, 1u);
}

TEST(ComputeCss2, TransformAndOrigin) {
    Style* parent = compute({{"transform", "translate(10px) rotate(90deg)"}, {"transform-origin", "left top"}});
    ASSERT_EQ(parent->transform_count, 2u);
    Style* s = compute({{"transform", "inherit"}, {"transform-origin", "inherit"}}, parent);
    EXPECT_EQ(s->transform_count, 2u);
    EXPECT_TRUE(cascade::style_has_transform(s));
    double m[6];
    cascade::transform_matrix(m, s, 0, 0);
    // Functions apply in the order written: the translation comes before the rotation, so it stays
    // 10 along x. In the reverse order the rotation would turn it onto y and this entry would be
    // 0. The box is 0 by 0, so the percentage origin adds nothing.
    EXPECT_NEAR(m[4], 10, 1e-9);
    EXPECT_EQ(s->transform_origin[0], 50);  // inherit gives 50% 50%, not the parent's origin
    EXPECT_EQ(s->transform_origin[1], 50);
    EXPECT_EQ(compute({}, parent)->transform_count, 0u);  // transform does not inherit
    // An angle needs a unit, so this function is refused and the element counts as having no
    // transform.
    s = compute({{"transform", "rotate(90)"}});
    EXPECT_EQ(s->transform_count, 0u);
    EXPECT_FALSE(cascade::style_has_transform(s));
    EXPECT_EQ(compute({{"transform", "initial"}}, parent)->transform_count, 0u);
    s = compute({{"font-size", "10px"}, {"transform", "translateX(2em)"}, {"transform-origin", "1em 2rem"}});
    // Font-relative lengths are resolved when the style is computed: 2em at 10px is stored as 20.
    // Percentages stay as they are until transform_matrix is given a box.
    EXPECT_EQ(s->transform_arg[0], 20);
    EXPECT_EQ(s->transform_origin[0], 10);
    EXPECT_EQ(s->transform_origin[1], 20);  // on the root, rem is its own computed font size
    EXPECT_EQ(s->transform_origin_unit[0], 0u);
}

TEST(ComputeCss2, AnimationDeclarations) {
    EXPECT_EQ(cascade::style_anim(compute({{"color", "red"}})), nullptr);
    // compute() numbers declarations from 1, so with color listed first animation-name gets order
    // 2, the number expected in its slot below.
    Style* s = compute({{"color", "red"}, {"animation-name", "spin"}});
    const AnimDecls* a = cascade::style_anim(s);
    ASSERT_NE(a, nullptr);
    // Each animation or transition property has a fixed slot: animation-name is 4, and below the
    // transition shorthand is 0 and the animation shorthand 12. An empty slot holds a null
    // declaration and order 0.
    for (uint32_t slot = 0; slot < cascade::ANIM_SLOTS; slot++) {
        if (slot == 4) {
            ASSERT_NE(cascade::animdecls_get(a, slot), nullptr);
            EXPECT_EQ(cascade::animdecls_order(a, slot), 2u);
        } else {
            EXPECT_EQ(cascade::animdecls_get(a, slot), nullptr) << slot;
            EXPECT_EQ(cascade::animdecls_order(a, slot), 0u) << slot;
        }
    }
    s = compute({{"transition", "opacity 1s"}, {"animation", "spin 2s"}});
    a = cascade::style_anim(s);
    ASSERT_NE(a, nullptr);
    // The order is kept next to the declaration so that a reader can still tell which of a
    // shorthand and a longhand came later.
    EXPECT_EQ(cascade::animdecls_order(a, 0), 1u);
    EXPECT_EQ(cascade::animdecls_order(a, 12), 2u);
    EXPECT_EQ(cascade::style_anim(compute({}, s)), nullptr);
}

TEST(ComputePaint, EveryNumberFieldIsFinite) {
    // Extreme values in every paint, text and transform property: nothing non-finite is stored.
    const std::vector<std::pair<std::string, std::string>> decls = {
        {"font-size", "1e300px"},
        {"opacity", "1e999"},
        {"border-top-left-radius", "1e999px -1e999px"},
        {"box-shadow", "1e999px -1e999px 1e999px 1e999px red"},
        {"text-shadow", "calc(1px * 1e999) 1px"},
        {"filter", "blur(1e999px) brightness(1e999) hue-rotate(1e999deg) drop-shadow(1e999px 1e999px)"},
        {"backdrop-filter", "contrast(1e999%)"},
        {"background-image", "linear-gradient(1e999deg, red 1e999%, blue), linear-gradient(red 1e999px, blue)"},
        {"background-size", "1e999px 1e999%"},
        {"background-position", "-1e999px 1e999em"},
        {"letter-spacing", "1e999%"},
        {"outline-style", "solid"},
        {"outline-width", "1e999em"},
        {"outline-offset", "-1e999px"},
        {"transform", "matrix3d(1e300,1,0,0, 1,1,0,0, 0,0,1,0, 1e300,1,0,1e-300) scale(1e999) translate(1e999%)"},
        {"transform-origin", "1e999px -1e999%"},
    };
    Style* s = compute(decls);
    // The walk starts with the element's own Style and goes on to its chained layers, as the
    // second gradient's numbers are stored in a layer.
    for (const Style* layer = s; layer; layer = cascade::style_bg_next(layer)) {
        for (const cascade::StyleField& f : cascade::STYLE_FIELDS) {
            // Goes by the field table and not by names written out here, so a floating-point field
            // listed in that table is covered without a change to this test.
            if (f.kind != cascade::FIELD_F64) continue;
            // Offsets are in bytes from the start of the Style, so the address has to be worked
            // out on a char pointer before it is read as doubles.
            const double* v = reinterpret_cast<const double*>(reinterpret_cast<const char*>(layer) + f.offset);
            for (uint32_t i = 0; i < f.count; i++) {
                EXPECT_TRUE(std::isfinite(v[i])) << f.name << "[" << i << "]";
                // The bound is tighter than finiteness: values near the top of the double range
                // would be finite here and still overflow in later arithmetic.
                EXPECT_LE(std::fabs(v[i]), cascade::STYLE_NUMBER_MAX) << f.name << "[" << i << "]";
            }
        }
    }
    double m[6];
    // A very large box multiplies the stored percentages of the translation and the origin, so
    // this checks that products of limited numbers stay finite too.
    cascade::transform_matrix(m, s, 1e9, 1e9);
    for (double e : m) EXPECT_TRUE(std::isfinite(e));
}

}  // namespace
