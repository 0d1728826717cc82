// Placement into page coordinates, absolutely, fixed and sticky positioned boxes.
#include "flow_fixture.h"

using namespace flowtest;

namespace {

// A side is added to the first slot of a group, as in SLOT_PADDING + LEFT. margins() takes its
// values in the same order: top, right, bottom, left.
constexpr uint32_t TOP = box::SIDE_TOP, RIGHT = box::SIDE_RIGHT, BOTTOM = box::SIDE_BOTTOM, LEFT = box::SIDE_LEFT;

// The bf_abs flag is set for fixed boxes too; style->position alone tells the two apart. Insets
// stay auto until a test sets them.
Box* abs_box(Box* parent, uint32_t pos = flow::POSITION_ABSOLUTE) {
    Box* a = add(parent, box::KIND_BLOCK, box::bf_block_kids | box::bf_abs | box::bf_bfc);
    a->style->position = pos;
    return a;
}

TEST(FlowPlace, ChildrenEndInPageCoordinates) {
    Box* r = root();
    set(r, box::SLOT_PADDING + LEFT, 100);
    set(r, box::SLOT_PADDING + TOP, 50);
    Box* a = add(r);
    margins(a, 20, 0, 0, 10);
    height(a, 30);
    Box* b = add(a);
    height(b, 5);
    set(b, box::SLOT_MARGIN + LEFT, 4);
    lay(r);
    // The root's padding plus the box's own margin: 100 + 10 across and 50 + 20 down. The child
    // then adds its margin of 4 to its parent's page position, not to the root's.
    EXPECT_EQ(a->x, 110);
    EXPECT_EQ(a->y, 70);
    EXPECT_EQ(b->x, 114);
    EXPECT_EQ(b->y, 70);
    EXPECT_TRUE(b->flags & box::bf_placed);
}

TEST(FlowPlace, InlineBoxIsTheUnionOfItsFragments) {
    Box* r = root();
    Box* p = add(r, box::KIND_BLOCK, 0);
    Box* in = add(p, box::KIND_INLINE, 0);
    Box* empty = add(p, box::KIND_INLINE, 0);
    // Layout runs first on inline boxes without content. The fragments are added by hand
    // afterwards, so that place_tree works on known rectangles.
    ASSERT_EQ(flow::layout_document(r, 800, 600), 0u);
    for (double y : {0.0, 20.0}) {
        Result<Frag*> f = box::frag_new(in);
        ASSERT_EQ(f.status, 0u);
        // The first fragment covers x 30 to 80 and the second x 0 to 40, so neither alone gives
        // the union's left and right edges.
        f.value->x = y == 0 ? 30 : 0;
        f.value->y = y;
        f.value->w = y == 0 ? 50 : 40;
        f.value->h = 18;
        if (in->frags == nullptr) in->frags = gc::vec_new(gc::VEC_REFS).value;
        ASSERT_EQ(gc::vec_push_ref(in->frags, f.value), 0u);
    }
    flow::place_tree(p, 5, 7);
    // The union runs from 0 to 80 across and 0 to 38 down, then moves by the origin (5, 7).
    EXPECT_EQ(in->x, 5);
    EXPECT_EQ(in->y, 7);
    EXPECT_EQ(in->w, 80);
    EXPECT_EQ(in->h, 38);
    // Without fragments there is nothing to unite, so the box gets the origin it was placed from
    // and no width.
    EXPECT_EQ(empty->x, 5);
    EXPECT_EQ(empty->w, 0);
}

TEST(FlowPlace, AbsoluteInsetsWidthsAndMargins) {
    struct Case {
        double l, r, w;  // < 0: auto
        int auto_margins;  // 1 left, 2 right
        double want_x, want_w;
    } cases[] = {
        {10, 10, -1, 0, 10, 280},
        {0, 0, 100, 3, 100, 100},
        {-1, 20, 50, 0, 230, 50},
        {0, 10, 100, 1, 190, 100},  // the auto margin takes the rest: against the right inset
        {5, 10, 100, 2, 5, 100},
    };
    // The containing block is 300 wide. With both insets set, an auto width fills what is left:
    // 300 - 10 - 10 = 280. With a width of 100 and zero insets, two auto margins share the other
    // 200, so x is 100. Without a left inset, x counts back from the right: 300 - 20 - 50 = 230.
    for (const Case& c : cases) {
        Box* r = root();
        width(r, 300);
        r->style->position = flow::POSITION_RELATIVE;
        Box* a = abs_box(r);
        if (c.l >= 0) inset(a, LEFT, c.l);
        if (c.r >= 0) inset(a, RIGHT, c.r);
        if (c.w >= 0) width(a, c.w);
        // auto_margins is a bit mask, so 3 makes both sides auto.
        if (c.auto_margins & 1) auto_margin(a, LEFT);
        if (c.auto_margins & 2) auto_margin(a, RIGHT);
        lay(r);
        EXPECT_EQ(a->x, c.want_x) << c.auto_margins;
        EXPECT_EQ(a->w, c.want_w) << c.auto_margins;
    }
}

TEST(FlowPlace, RightAnchoredBoxUsesItsClampedWidth) {
    Box* r = root();
    width(r, 300);
    r->style->position = flow::POSITION_RELATIVE;
    Box* a = abs_box(r);
    inset(a, RIGHT, 0);
    width(a, 200);
    set(a, box::SLOT_MAX_W, 100);
    lay(r);
    EXPECT_EQ(a->w, 100);
    // The position must come from the width after clamping: x is 300 - 100 = 200. Using the
    // specified 200 would end the box at 200 instead of 300.
    EXPECT_EQ(a->x + a->w, 300);

    // Between two insets, an auto width cut by max-width leaves its auto margins to centre it.
    Box* c = abs_box(r);
    inset(c, LEFT, 10);
    inset(c, RIGHT, 10);
    auto_margin(c, LEFT);
    auto_margin(c, RIGHT);
    set(c, box::SLOT_MAX_W, 100);
    lay(r);
    EXPECT_EQ(c->w, 100);
    // The insets leave 280, and max-width cuts the box to 100. Each margin gets half of the
    // remaining 180, so x is 10 + 90.
    EXPECT_EQ(c->x, 100);

    // A single auto margin takes all the room: the box ends at the right inset.
    Box* d = abs_box(r);
    inset(d, LEFT, 10);
    inset(d, RIGHT, 10);
    width(d, 100);
    auto_margin(d, LEFT);
    lay(r);
    // 300 - 10 - 10 - 100 leaves 180 for the one auto margin, so x is 10 + 180.
    EXPECT_EQ(d->x, 190);
}

TEST(FlowPlace, AbsoluteHeightsAndStaticPosition) {
    Box* r = root();
    height(r, 500);
    r->style->position = flow::POSITION_RELATIVE;
    Box* stretched = abs_box(r);
    inset(stretched, TOP, 0);
    inset(stretched, BOTTOM, 0);
    margins(stretched, 10, 0, 5, 0);
    Box* fixed_h = abs_box(r);
    inset(fixed_h, TOP, 0);
    inset(fixed_h, BOTTOM, 0);
    height(fixed_h, 100);
    set(fixed_h, box::SLOT_PADDING + TOP, 3);
    Box* flowing = add(r);
    height(flowing, 40);
    margins(flowing, 0, 0, 6, 0);
    Box* statik = abs_box(r);  // no insets: stays where it would have been
    Box* spaced = abs_box(r);  // the static position is that of its margin box
    margins(spaced, 12, 0, 0, 7);
    lay(r);
    // The margins come out of the stretched height: 500 - 10 - 5. The box then starts below its
    // top margin.
    EXPECT_EQ(stretched->h, 485);
    EXPECT_EQ(stretched->y, 10);
    // A specified height is that of the content, so the top padding of 3 is added to it.
    EXPECT_EQ(fixed_h->h, 103);
    // The static position follows the flowing box and its bottom margin: 40 + 6. The next box
    // starts from the same 46, since an absolute box takes no room in the flow, and adds its own
    // top margin of 12.
    EXPECT_EQ(statik->y, 46);
    EXPECT_EQ(statik->x, 0);
    EXPECT_EQ(spaced->y, 58);
    EXPECT_EQ(spaced->x, 7);
}

TEST(FlowPlace, AbsoluteVerticalAutoMarginsAndHeightLimits) {
    struct Case {
        double t, b, h, min_h, max_h;  // < 0: auto / none
        int auto_margins;  // 1 top, 2 bottom
        double want_y, want_h;
    } cases[] = {
        {0, 0, 100, -1, -1, 3, 200, 100},   // centred between the insets
        {10, 20, 100, -1, -1, 1, 380, 100},  // the auto top margin takes all the room
        {10, 20, 100, -1, -1, 2, 10, 100},
        {0, 0, -1, -1, 100, 3, 200, 100},    // the stretched height cut by max-height, then centred
        {0, 0, 50, 100, -1, 3, 200, 100},    // raised by min-height, then centred
        {0, -1, 200, -1, 100, 0, 0, 100},    // max-height limits a specified height
        {-1, 0, 200, -1, 100, 0, 400, 100},  // and a bottom-anchored box follows the used height
        {0, 0, 600, -1, -1, 3, -50, 600},    // too tall: the margins share the overflow
    };
    // Limits apply before margins and position are worked out. A stretched 500 cut to 100 leaves
    // 400, or 200 for each margin. With one auto margin and insets of 10 and 20, 370 is left and y
    // is 10 + 370. A height of 600 leaves -100, so y is -50, not 0.
    for (const Case& c : cases) {
        Box* r = root();
        height(r, 500);
        r->style->position = flow::POSITION_RELATIVE;
        Box* a = abs_box(r);
        if (c.t >= 0) inset(a, TOP, c.t);
        if (c.b >= 0) inset(a, BOTTOM, c.b);
        if (c.h >= 0) height(a, c.h);
        if (c.min_h >= 0) set(a, box::SLOT_MIN_H, c.min_h);
        if (c.max_h >= 0) set(a, box::SLOT_MAX_H, c.max_h);
        if (c.auto_margins & 1) auto_margin(a, TOP);
        if (c.auto_margins & 2) auto_margin(a, BOTTOM);
        lay(r);
        EXPECT_EQ(a->y, c.want_y) << c.t << " " << c.b << " " << c.h << " " << c.auto_margins;
        EXPECT_EQ(a->h, c.want_h) << c.t << " " << c.b << " " << c.h << " " << c.auto_margins;
    }
}

TEST(FlowPlace, ContainingBlocksOfAbsoluteAndFixedBoxes) {
    for (uint32_t root_pos : {flow::POSITION_STATIC, flow::POSITION_RELATIVE}) {
        Box* r = root();
        margins(r, 0, 0, 0, 0);
        border(r, TOP, 4);
        border(r, LEFT, 4);
        r->style->position = root_pos;
        // Pushes rel down the page, so that a box placed against rel and one placed against the
        // page get different y values.
        Box* spacer = add(r);
        height(spacer, 30);
        Box* rel = add(r);
        rel->style->position = flow::POSITION_RELATIVE;
        height(rel, 50);
        Box* a = abs_box(r);
        inset(a, TOP, 0);
        inset(a, LEFT, 0);
        Box* fixed = abs_box(rel, flow::POSITION_FIXED);
        inset(fixed, TOP, 0);
        inset(fixed, LEFT, 0);
        Box* inner = abs_box(rel);
        inset(inner, TOP, 0);
        inset(inner, LEFT, 0);
        lay(r);
        // A static root is no containing block, so the box goes to the page origin. A relative
        // root places it inside its borders, at 4.
        EXPECT_EQ(a->x, root_pos == flow::POSITION_STATIC ? 0 : 4);
        EXPECT_EQ(a->y, root_pos == flow::POSITION_STATIC ? 0 : 4);
        // The positioned parent has no effect on a fixed box, which stays at the page origin for
        // both kinds of root.
        EXPECT_EQ(fixed->x, 0);
        EXPECT_EQ(fixed->y, 0);
        // The root's top border of 4 plus the spacer's 30 gives the top of rel.
        EXPECT_EQ(inner->y, 34);
    }
}

TEST(FlowPlace, StickyBoxesMoveIntoViewWithinTheirParent) {
    struct Case {
        double y_before, top, want_dy;
    } cases[] = {{200, 0, 0}, {10, 50, 40}, {10, 500, 100}, {10, 20.3, 10.296875}};
    // A box already below its line stays put. One at 10 with a top of 50 moves by 40. A top of 500
    // asks for 490, but the parent has only 120 - 20 = 100 to give. A top of 20.3 is snapped to
    // 20.296875 before 10 is taken off.
    for (const Case& c : cases) {
        Box* r = root();
        Box* p = add(r);
        height(p, 120);
        set(p, box::SLOT_MARGIN + TOP, c.y_before);
        p->flags |= box::bf_bfc;  // keeps the child's margins inside
        Box* s = add(p);
        height(s, 20);
        s->style->position = flow::POSITION_STICKY;
        inset(s, TOP, c.top);
        Box* g = add(s);
        height(g, 5);
        lay(r);
        // The box is the first child and has no margin, so without sticking this difference would
        // be 0.
        EXPECT_EQ(s->y - p->y, c.want_dy) << c.top;
        EXPECT_EQ(g->y, s->y);  // the content moves with it
    }
}

}  // namespace
