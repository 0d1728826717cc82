// Float contexts and float placement, clearance, block formatting context roots beside floats.
#include "flow_fixture.h"

#include <vector>

using namespace flowtest;

namespace {

constexpr uint32_t LEFT_SIDE = 1, RIGHT_SIDE = 2;

TEST(FlowFloat, QueriesOfTheContext) {
    (void)style_new();
    FloatCtx fc;
    box::floatctx_new(fc);
    fc.off_y = 30;
    EXPECT_EQ(box::float_lowest(fc), -30);
    EXPECT_EQ(box::float_next_y(fc, 5), 5);
    fc.off_y = 0;
    ASSERT_EQ(box::float_add(fc, LEFT_SIDE, 0, 0, 100, 50), 0u);
    ASSERT_EQ(box::float_add(fc, LEFT_SIDE, 0, 0, 120, 80), 0u);
    ASSERT_EQ(box::float_add(fc, LEFT_SIDE, 0, 40, 200, 0), 0u);  // height 0 at y 40
    ASSERT_EQ(box::float_add(fc, RIGHT_SIDE, 250, 0, 50, 10), 0u);
    EXPECT_EQ(box::float_next_y(fc, 0), 10);
    EXPECT_EQ(box::float_next_y(fc, 10), 40);
    EXPECT_EQ(box::float_next_y(fc, 40), 50);
    EXPECT_EQ(box::float_next_y(fc, 50), 80);
    EXPECT_EQ(box::float_next_y(fc, 80), 80);
    EXPECT_EQ(box::float_left_edge(fc, 39, 5, 0), 200);  // the zero-height float meets a band
    EXPECT_EQ(box::float_left_edge(fc, 40, 5, 0), 120);  // ... it lies inside, not one starting
    EXPECT_EQ(box::float_left_edge(fc, 35, 5, 0), 120);  // at or ending at its y
    EXPECT_EQ(box::float_left_edge(fc, 40, 0, 0), 120);
    EXPECT_EQ(box::float_left_edge(fc, 90, 5, 0), 0);
    EXPECT_EQ(box::float_left_edge(fc, 0, 5, 0), 120);  // asked again higher up after lower
    EXPECT_EQ(box::float_right_edge(fc, 0, 5, 300), 250);
    EXPECT_EQ(box::float_clear_y(fc, 2, 0), 10);
    EXPECT_EQ(box::float_clear_y(fc, 3, 0), 80);
    EXPECT_EQ(box::float_lowest(fc), 80);
    box::float_shift_from(fc, 1, 1, 0);
    EXPECT_EQ(box::float_lowest(fc), 80);
    box::float_shift_from(fc, 1, 1, 10);  // the second and later left floats only
    EXPECT_EQ(box::float_lowest(fc), 90);
    EXPECT_EQ(box::float_next_y(fc, 0), 10);
    EXPECT_EQ(box::float_left_edge(fc, 85, 1, 0), 120);
    EXPECT_EQ(box::float_mark(fc, LEFT_SIDE), 3u);
    EXPECT_EQ(box::float_mark(fc, RIGHT_SIDE), 1u);
}

// Edge queries repeated over one band look only at the floats added since the last one: the
// answers still match a scan of every float as floats are added between queries, when the
// context's offset changes, when the band's height changes and after floats move.
TEST(FlowFloat, RepeatedBandQueriesSeeFloatsAddedSince) {
    (void)style_new();
    FloatCtx fc;
    box::floatctx_new(fc);
    struct F {
        uint32_t side;
        double x, y, w, h;
    };
    std::vector<F> all;
    auto brute = [&](uint32_t side, double y, double h, double dflt) {
        double cy = y + fc.off_y, best = dflt + fc.off_x;
        for (const F& f : all) {
            if (f.side != side) continue;
            const bool meets = f.h <= 0 ? f.y > cy && f.y < cy + h : f.y < cy + h && f.y + f.h > cy;
            if (!meets) continue;
            if (side == LEFT_SIDE && f.x + f.w > best) best = f.x + f.w;
            if (side == RIGHT_SIDE && f.x < best) best = f.x;
        }
        return best - fc.off_x;
    };
    auto add = [&](uint32_t side, double x, double y, double w, double h) {
        ASSERT_EQ(box::float_add(fc, side, x, y, w, h), 0u);
        all.push_back({side, x + fc.off_x, y + fc.off_y, w, h});
    };
    for (int i = 0; i < 40; i++) {
        add(i % 3 == 2 ? RIGHT_SIDE : LEFT_SIDE, i * 7 % 50, i / 10 * 5, i % 4 == 0 ? 0 : 9, i % 5 == 0 ? 0 : 6);
        for (double y : {0.0, 0.0, 5.0, 10.0}) {
            for (double h : {1.0 / 1024, 6.0}) {
                EXPECT_EQ(box::float_left_edge(fc, y, h, 0), brute(LEFT_SIDE, y, h, 0)) << i << " " << y << " " << h;
                EXPECT_EQ(box::float_right_edge(fc, y, h, 400), brute(RIGHT_SIDE, y, h, 400)) << i << " " << y;
            }
        }
        if (i == 20) fc.off_y = 3;  // the same caller y is another band of the context now
        if (i == 30) {
            box::float_shift_from(fc, 5, 5, 4);
            for (size_t k = 0, l = 0, r = 0; k < all.size(); k++) {
                uint64_t& seen = all[k].side == LEFT_SIDE ? l : r;
                if (seen++ >= 5) all[k].y += 4;
            }
        }
    }
}

TEST(FlowFloat, FloatsGoBesideEachOtherThenDown) {
    Box* r = root();
    width(r, 300);
    Box* a = floated(r, LEFT_SIDE, 100, 50);
    Box* b = floated(r, LEFT_SIDE, 100, 50);
    Box* c = floated(r, LEFT_SIDE, 150, 20);
    Box* d = floated(r, RIGHT_SIDE, 80, 10);
    set(d, box::SLOT_MARGIN + box::SIDE_LEFT, 5);
    lay(r);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(b->x, 100);
    EXPECT_EQ(b->y, 0);
    EXPECT_EQ(c->x, 0);
    EXPECT_EQ(c->y, 50);
    EXPECT_EQ(d->x, 300 - 85 + 5);  // 220 + margin-left, against the right edge
    EXPECT_EQ(r->h, 70);            // a formatting context root grows around its floats
}

// A relatively positioned float is drawn at its offset, while the next float still goes beside
// its unmoved place.
TEST(FlowFloat, RelativeFloatMovesButKeepsItsPlace) {
    Box* r = root();
    width(r, 300);
    Box* a = floated(r, LEFT_SIDE, 100, 50);
    a->style->position = flow::POSITION_RELATIVE;
    inset(a, box::SIDE_LEFT, 7);
    inset(a, box::SIDE_TOP, -3);
    Box* b = floated(r, LEFT_SIDE, 100, 50);
    lay(r);
    EXPECT_EQ(a->x, 7);
    EXPECT_EQ(a->y, -3);
    EXPECT_EQ(b->x, 100);
    EXPECT_EQ(b->y, 0);
}

TEST(FlowFloat, WideFloatAndClearedFloat) {
    Box* r = root();
    width(r, 300);
    Box* a = floated(r, LEFT_SIDE, 100, 120);
    Box* wide = floated(r, RIGHT_SIDE, 400, 10);
    Box* cl = floated(r, LEFT_SIDE, 10, 10);
    cl->style->clear = 3;
    lay(r);
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(wide->y, 120);   // the first band no float narrows
    EXPECT_EQ(wide->x, -100);  // overflowing to the left
    EXPECT_EQ(cl->y, 130);
}

TEST(FlowFloat, ClearanceAndFormattingContextRootsBesideFloats) {
    Box* r = root();
    width(r, 300);
    floated(r, LEFT_SIDE, 80, 100);
    Box* bfc = add(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    height(bfc, 10);
    Box* bfc2 = add(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    height(bfc2, 10);
    set(bfc2, box::SLOT_MARGIN + box::SIDE_LEFT, 100);
    Box* cleared = add(r);
    height(cleared, 10);
    margins(cleared, 5, 0, 0, 0);
    cleared->style->clear = 1;
    lay(r);
    EXPECT_EQ(bfc->x, 80);
    EXPECT_EQ(bfc->w, 220);
    EXPECT_EQ(bfc2->x, 100);
    EXPECT_EQ(bfc2->w, 200);  // 300 - its margin: not narrowed further
    EXPECT_EQ(cleared->y, 100);
}

// A formatting context root keeps its whole border box clear of floats: it takes the band the
// floats leave over its full height, and goes down past float bottoms when it does not fit.
TEST(FlowFloat, FormattingContextRootsFindABandOverTheirHeight) {
    Box* r = root();
    width(r, 400);
    Box* wrap = add(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    floated(wrap, LEFT_SIDE, 50, 75);
    Box* f2 = floated(wrap, LEFT_SIDE, 100, 75);
    f2->style->clear = 1;
    Box* a = add(wrap, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    Box* b = add(wrap, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    for (Box* k : {a, b}) width(k, 200), height(k, 50);
    // Both sides narrowed: a fixed width that fits no band goes below the floats.
    Box* wrap2 = add(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    floated(wrap2, LEFT_SIDE, 150, 75);
    floated(wrap2, box::FLOAT_SIDE_RIGHT, 200, 75);
    Box* d = add(wrap2, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    width(d, 40), height(d, 40);
    Box* c = add(wrap2, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    width(c, 100), height(c, 10);
    // An auto width fills the band of its full height; auto margins centre a fixed width in it.
    Box* wrap3 = add(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    floated(wrap3, LEFT_SIDE, 80, 30);
    Box* f3 = floated(wrap3, LEFT_SIDE, 150, 100);
    f3->style->clear = 1;
    floated(wrap3, box::FLOAT_SIDE_RIGHT, 50, 200);
    Box* e = add(wrap3, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    height(e, 50);
    Box* g = add(wrap3, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    width(g, 100), height(g, 10);
    auto_margin(g, box::SIDE_LEFT);
    auto_margin(g, box::SIDE_RIGHT);
    lay(r);
    // Positions are the page's: y within each wrapper is taken from the wrapper's top.
    struct Case {
        const char* what;
        Box* k;
        double x, y, w;
    } cases[] = {
        {"beside the first float, within its height", a, 50, 0, 200},
        {"beside the second float, not below it", b, 100, 50, 200},
        {"narrow enough: between the floats", d, 150, wrap2->y, 40},
        {"too wide for the band: below both floats", c, 0, wrap2->y + 75, 100},
        {"auto width: the band of its whole height", e, 150, wrap3->y, 200},
        {"auto margins: centred in the band", g, 200, wrap3->y + 50, 100},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.k->x, t.x);
        EXPECT_EQ(t.k->y, t.y);
        EXPECT_EQ(t.k->w, t.w);
    }
}

// Floats whose margin boxes have no height take no room from the floats after them.
TEST(FlowFloat, ZeroHeightFloatsTakeNoRoom) {
    Box* r = root();
    width(r, 300);
    floated(r, LEFT_SIDE, 50, 0);
    Box* b = floated(r, LEFT_SIDE, 50, 0);
    Box* c = floated(r, LEFT_SIDE, 50, 20);
    Box* d = floated(r, LEFT_SIDE, 280, 20);
    set(d, box::SLOT_MARGIN + box::SIDE_BOTTOM, -20);
    Box* e = floated(r, LEFT_SIDE, 100, 10);
    lay(r);
    EXPECT_EQ(b->x, 0);
    EXPECT_EQ(c->x, 0);
    EXPECT_EQ(d->x, 0);   // below c: the band beside c is too narrow
    EXPECT_EQ(d->y, 20);
    EXPECT_EQ(e->x, 0);   // d's margin box ends where it starts
    EXPECT_EQ(e->y, 20);
}

// Floats of other containing blocks in the same context still bound a float: it may not overlap
// them, may not stick out of its container beside a float of its own side, and may not rise
// above an earlier float.
TEST(FlowFloat, FloatsOutsideTheContainingBlockAndEarlierTops) {
    struct Case {
        const char* what;
        uint32_t outer_side, inner_side;
        double inner_w;
        double x, y;  // of the inner float, page coordinates
    } cases[] = {
        {"too wide beside a right float outside its block", RIGHT_SIDE, LEFT_SIDE, 475, 0, 300},
        {"narrow enough beside it", RIGHT_SIDE, LEFT_SIDE, 425, 0, 0},
        {"sticks out with a left float to its left", LEFT_SIDE, LEFT_SIDE, 425, 100, 300},
        {"fits with a left float to its left", LEFT_SIDE, LEFT_SIDE, 400, 100, 0},
        {"mirrored: too wide beside a left float", LEFT_SIDE, RIGHT_SIDE, 475, 25, 300},
        {"mirrored: sticks out with a right float", RIGHT_SIDE, RIGHT_SIDE, 425, -25, 300},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        Box* r = root();
        width(r, 500);
        floated(r, t.outer_side, 50, 300);
        Box* cb = add(r);
        set(cb, box::SLOT_MARGIN + (t.outer_side == LEFT_SIDE ? box::SIDE_LEFT : box::SIDE_RIGHT), 100);
        Box* f = floated(cb, t.inner_side, t.inner_w, 10);
        lay(r);
        EXPECT_EQ(f->x, t.x);
        EXPECT_EQ(f->y, t.y);
    }
    Box* r = root();
    width(r, 300);
    floated(r, LEFT_SIDE, 200, 50);
    Box* low = floated(r, RIGHT_SIDE, 150, 20);  // no room beside the first: below it
    Box* after = floated(r, LEFT_SIDE, 50, 20);  // room at y 0, but not above `low`
    lay(r);
    EXPECT_EQ(low->y, 50);
    EXPECT_EQ(after->x, 0);
    EXPECT_EQ(after->y, 50);
}

// A float's percentage height resolves against its containing block's definite height, whether
// it stands among blocks or in a line; against an auto height it is auto.
TEST(FlowFloat, PercentageHeightAgainstTheContainingBlock) {
    Box* r = root();
    Box* blocks = add(r);
    height(blocks, 60);
    Box* a = floated(blocks, LEFT_SIDE, 10, 50);
    height(a, 50, box::UNIT_PCT);
    Box* line = add(r, box::KIND_BLOCK, 0);
    height(line, 40);
    Box* b = floated(line, LEFT_SIDE, 10, 100);
    height(b, 100, box::UNIT_PCT);
    Box* open = add(r);
    Box* c = floated(open, LEFT_SIDE, 10, 100);
    height(c, 100, box::UNIT_PCT);
    lay(r);
    EXPECT_EQ(a->h, 30);
    EXPECT_EQ(b->h, 40);
    EXPECT_EQ(c->h, 0);
}

// A float that finds no place within its tries goes below the lowest float, not to (0, 0)
// over the content.
TEST(FlowFloat, OutOfTriesGoesBelowTheLowestFloat) {
    Box* r = root();
    width(r, 100);
    constexpr int n = int(flow::FLOAT_TRIES) + 2;
    Box* last = nullptr;
    for (int i = 0; i < n; i++) last = floated(r, LEFT_SIDE, 60, 10);
    lay(r);
    Box* before = box::box_kid(r, n - 2);
    EXPECT_EQ(before->y, 10.0 * (n - 2));
    EXPECT_EQ(last->y, 10.0 * (n - 1));
    EXPECT_EQ(last->x, 0);
}

TEST(FlowFloat, FloatsMoveWithTheirBlockAfterCollapsing) {
    Box* r = root();
    Box* p = add(r);
    margins(p, 20, 0, 0, 0);
    Box* f = floated(p, LEFT_SIDE, 10, 10);
    Box* after = add(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc);
    height(after, 5);
    lay(r);
    EXPECT_EQ(f->y, 20);  // placed inside p, at p's final position
    EXPECT_EQ(after->x, 10);
    EXPECT_EQ(after->y, 20);
}

}  // namespace
