// Lengths, edges and size clamping.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/flow_length.h"
#include "layout/layout_page.h"

namespace {

using namespace box;

// Starts the heap and returns a newly made initial style on it, so call it before any box_with in
// the test. The checks are EXPECT because a gtest ASSERT cannot be used in a function that returns
// a value.
Style* fresh() {
    EXPECT_EQ(gc::heap_init(nullptr), 0u);
    Result<Style*> s = cascade::style_initial();
    EXPECT_EQ(s.status, 0u);
    return s.value;
}

// The box keeps the pointer to s, not a copy: tests change s->box_sizing or s->position afterwards
// and the next call on the box sees it.
Box* box_with(Style* s) { return box_new(KIND_BLOCK, s, nullptr).value; }

// Writes all three parts of a slot, so the default pct of 0 also clears the percentage left by an
// earlier calc value. For UNIT_PCT the percentage goes in v, not in pct.
void set(Style* s, uint32_t slot, double v, uint32_t unit, double pct = 0) {
    s->lengths[slot] = v;
    s->units[slot] = unit;
    s->pct[slot] = pct;
}

TEST(Length, SnapAndResolve) {
    // Snapping rounds down to a multiple of 1/64: 3.3 * 64 is 211.2, which becomes 211. Negative
    // values go away from zero, so -0.001 gives -1/64.
    EXPECT_EQ(snap(3.3), 211.0 / 64);
    EXPECT_EQ(snap(-0.5 / 64), -1.0 / 64);
    EXPECT_EQ(snap(-0.001), -1.0 / 64);
    EXPECT_EQ(snap(1e300), 1e300);
    EXPECT_TRUE(std::isnan(snap(NAN)));
    Style* s = fresh();
    double out = -7;
    set(s, SLOT_W, 10, UNIT_CALC_PCT, 50);
    // The fixed part plus the percentage of the base: 10 + 50% of 301 = 160.5, already a multiple
    // of 1/64.
    ASSERT_TRUE(resolve(s, SLOT_W, out, 301));
    EXPECT_EQ(out, 160.5);
    // 10 + 150.15 = 160.15 is snapped down to 10249/64.
    ASSERT_TRUE(resolve(s, SLOT_W, out, 300.3));
    EXPECT_EQ(out, 160.140625);
    set(s, SLOT_W, 50, UNIT_PCT);
    ASSERT_TRUE(resolve(s, SLOT_W, out, 0));
    EXPECT_EQ(out, 0) << "a percentage of 0 is 0";
    for (uint32_t u : {UNIT_AUTO, UNIT_NONE, UNIT_MIN_CONTENT, UNIT_STRETCH, 99u}) {
        set(s, SLOT_W, 5, u);
        // A marker value, set again for each unit, shows that a failed resolve leaves out
        // untouched. 99 stands for a unit outside the known ones.
        out = -7;
        EXPECT_FALSE(resolve(s, SLOT_W, out, 100)) << u;
        EXPECT_EQ(out, -7) << u;
        EXPECT_EQ(resolve_or_zero(s, SLOT_W, 100), 0) << u;
    }
    EXPECT_FALSE(resolve(s, SLOT_COUNT, out, 100));
    EXPECT_FALSE(resolve(nullptr, SLOT_W, out, 100));
    EXPECT_TRUE(length_is_auto(s, SLOT_H));
    EXPECT_TRUE(length_is_none(s, SLOT_MAX_W));
}

TEST(Length, Edges) {
    Style* s = fresh();
    set(s, SLOT_MARGIN + 0, 10, UNIT_PCT);
    set(s, SLOT_MARGIN + 1, 0, UNIT_AUTO);
    set(s, SLOT_PADDING + 2, 3.3, UNIT_PX);
    set(s, SLOT_PADDING + 3, 25, UNIT_PCT);
    // All four widths are equal, so only the border styles below decide which borders count: none
    // and hidden give 0.
    for (uint32_t i = 0; i < 4; i++) set(s, SLOT_BORDER + i, 3.3, UNIT_PX);
    s->border_styles[0] = 2;  // solid
    s->border_styles[1] = 1;  // hidden
    s->border_styles[2] = 0;  // none
    s->border_styles[3] = 5;
    Box* b = box_with(s);
    flow::resolve_edges(b, 200);
    EXPECT_EQ(b->margin[0], 20) << "vertical percentages use the width";
    EXPECT_EQ(b->margin[1], 0) << "auto gives 0";
    EXPECT_EQ(b->padding[2], 211.0 / 64);
    EXPECT_EQ(b->padding[3], 50);
    EXPECT_EQ(b->border[0], 3.3) << "borders are not snapped";
    EXPECT_EQ(b->border[1], 0);
    EXPECT_EQ(b->border[2], 0);
    EXPECT_EQ(b->border[3], 3.3);
    // The sides run top, right, bottom, left. Only the left border of 3.3 and the left padding of
    // 50 are left here, as the right border is hidden.
    EXPECT_DOUBLE_EQ(sum_h_edges(b), 0 + 3.3 + 50 + 0 + 0 + 0);
    EXPECT_DOUBLE_EQ(flow::h_extra(b), 53.3);
    EXPECT_DOUBLE_EQ(flow::v_extra(b), 3.3 + 211.0 / 64);
    EXPECT_EQ(flow::content_from_specified(b, 100, 30), 100);
    EXPECT_EQ(flow::specified_to_border(b, 100, 30), 130);
    // With border-box sizing the 30 of extras is part of the specified size: 100 leaves 70 of
    // content, and 10 leaves 0 rather than -20.
    s->box_sizing = 1;
    EXPECT_EQ(flow::content_from_specified(b, 100, 30), 70);
    EXPECT_EQ(flow::content_from_specified(b, 10, 30), 0);
    EXPECT_EQ(flow::specified_to_border(b, 100, 30), 100);
}

TEST(Length, ClampSize) {
    Style* s = fresh();
    set(s, SLOT_MIN_W, 200, UNIT_PX);
    set(s, SLOT_MAX_W, 150, UNIT_PX);
    // The max first cuts 170 to 150, then the min raises it to 200.
    EXPECT_EQ(clamp_size(s, SLOT_MIN_W, SLOT_MAX_W, true, 170, 0), 200) << "min wins over max";
    set(s, SLOT_MIN_W, 0, UNIT_AUTO);
    set(s, SLOT_MAX_W, 50, UNIT_PCT);
    EXPECT_EQ(clamp_size(s, SLOT_MIN_W, SLOT_MAX_W, false, 170, 100), 170) << "indefinite base skips %";
    EXPECT_EQ(clamp_size(s, SLOT_MIN_W, SLOT_MAX_W, true, 170, 100), 50);
}

TEST(Length, ClampAxis) {
    Style* s = fresh();
    Box* b = box_with(s);
    // A percentage max-height against an indefinite base is ignored; against a definite 0 it is 0.
    set(s, SLOT_MAX_H, 50, UNIT_PCT);
    EXPECT_EQ(flow::clamp_height(b, false, 80, 0), 80);
    EXPECT_EQ(flow::clamp_height(b, true, 80, 0), 0);
    // min-content and fit-content in height slots change nothing.
    set(s, SLOT_MAX_H, 0, UNIT_FIT_CONTENT);
    set(s, SLOT_MIN_H, 0, UNIT_MIN_CONTENT);
    EXPECT_EQ(flow::clamp_height(b, true, 80, 500), 80);
    // Stretch max-width: the available width less margins, borders and paddings, never below 0.
    set(s, SLOT_MAX_W, 0, UNIT_STRETCH);
    // Edges are written straight into the box, since clamp_width reads the used values there and
    // not the style's margins and paddings.
    b->margin[1] = 10;
    b->margin[3] = 20;
    b->padding[1] = 5;
    EXPECT_EQ(flow::clamp_width(b, true, 500, 300), 300 - 5 - 30);
    // 20 - 5 - 30 is -15, which is raised to 0.
    EXPECT_EQ(flow::clamp_width(b, true, 500, 20), 0);
    EXPECT_EQ(flow::clamp_width(b, false, 500, 300), 500) << "stretch needs a definite base";
    // Border-box max-width of 10 with 30 of borders and paddings limits the content to 0.
    set(s, SLOT_MAX_W, 10, UNIT_PX);
    s->box_sizing = 1;
    b->padding[1] = 15;
    b->border[3] = 15;
    EXPECT_EQ(flow::clamp_width(b, true, 100, 300), 0);
    s->box_sizing = 0;
    set(s, SLOT_MIN_W, 120, UNIT_PX);
    // Back in content-box sizing, 100 is cut to 10 by the max and then raised to 120.
    EXPECT_EQ(flow::clamp_width(b, true, 100, 300), 120) << "min applied last";
}

TEST(Length, Predicates) {
    for (int32_t k : {0, 4, 5, 7, 8}) EXPECT_TRUE(is_block_level(k)) << k;
    for (int32_t k : {1, 2, 3, 6, -1}) EXPECT_FALSE(is_block_level(k)) << k;
    for (int32_t k : {1, 2, 3}) EXPECT_TRUE(is_inline_level(k)) << k;
    Style* s = fresh();
    Box* b = box_with(s);
    EXPECT_TRUE(establishes_ifc(b));
    // Assignment replaces the flags. Block children alone are enough to end the inline formatting
    // context that the box had when new.
    b->flags = bf_block_kids | bf_float | bf_flex;
    EXPECT_FALSE(establishes_ifc(b));
    EXPECT_TRUE(flow::is_out_of_flow(b));
    EXPECT_TRUE(flow::is_float(b));
    EXPECT_FALSE(flow::is_abs(b));
    EXPECT_TRUE(flow::is_flex_box(b));
    // Stickiness is read from the style, while floating is read from the flags, so both hold for
    // this box at once.
    s->position = 4;
    EXPECT_TRUE(flow::is_sticky(b));
    EXPECT_TRUE(flow::positioned(b));
    EXPECT_FALSE(flow::is_fixed(b));
}

}  // namespace
