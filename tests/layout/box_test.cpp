// The layout records: constructors, spans, margin pairs, rounding and the geometry reset.
#include <gtest/gtest.h>

#include "layout/box.h"
#include "layout/flow_place.h"

namespace {

// Boxes are made directly from the initial style, without a page, and the tests then check what
// the constructors, setters, geometry reset and placement leave in their fields. Rarely used
// values sit in a separate record that box::rare reads, with defaults standing in while a box has
// none. Text boxes are shorter records, so their edges are read through accessors such as
// margin_of. make_box initialises the heap on each call, and boxes from earlier calls must stay
// usable, since some tests link or compare boxes from several calls.
Box* make_box(int32_t kind) {
    EXPECT_EQ(gc::heap_init(nullptr), 0u);
    Result<Style*> s = cascade::style_initial();
    EXPECT_EQ(s.status, 0u);
    Result<Box*> b = box::box_new(kind, s.value, nullptr);
    EXPECT_EQ(b.status, 0u);
    return b.value;
}

TEST(Box, NewBoxHasOpenClipsIdentityMatrixAndEmptyVectors) {
    Box* b = make_box(box::KIND_FLEX);
    EXPECT_EQ(b->kind, box::KIND_FLEX);
    EXPECT_EQ(b->opacity, 1.0);
    // Entries 0 and 1 are the near edges and 2 and 3 the far ones, so an open clip is -1e9 in the
    // first pair and 1e9 in the second.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(box::rare(b).clip[i], -1e9);
        EXPECT_EQ(box::rare(b).clip[i + 2], 1e9);
        EXPECT_EQ(box::rare(b).child_clip[i], -1e9);
        EXPECT_EQ(box::rare(b).child_clip[i + 2], 1e9);
    }
    const double id[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(box::rare(b).matrix[i], id[i]);
    // This box gets an empty child vector at once, while lines, frags and runs stay null until
    // something sets them.
    ASSERT_NE(b->kids, nullptr);
    EXPECT_EQ(box::box_kids(b), 0u);
    EXPECT_EQ(b->lines, nullptr);
    EXPECT_EQ(b->frags, nullptr);
    EXPECT_EQ(b->runs, nullptr);
    EXPECT_EQ(b->flags, 0u);
    // An index past the end answers null and a null box counts zero children.
    EXPECT_EQ(box::box_kid(b, 0), nullptr);
    EXPECT_EQ(box::box_kids(nullptr), 0u);
}

TEST(Box, SmallRecordsStartEmpty) {
    Box* b = make_box(box::KIND_TEXT);
    Result<Frag*> f = box::frag_new(b);
    ASSERT_EQ(f.status, 0u);
    EXPECT_EQ(f.value->box, b);
    EXPECT_EQ(f.value->w, 0.0);
    Result<TextRun*> t = box::textrun_new(b, b->style);
    ASSERT_EQ(t.status, 0u);
    EXPECT_EQ(t.value->text, b);
    EXPECT_EQ(t.value->count, 0u);
    Result<Item*> it = box::item_new(3, b->style, b);
    ASSERT_EQ(it.status, 0u);
    EXPECT_EQ(it.value->kind, 3u);
    EXPECT_EQ(it.value->first, 0u);
    Result<GSize*> g = box::gsize_new(12.5);
    ASSERT_EQ(g.status, 0u);
    EXPECT_EQ(g.value->value, 12.5);
}

TEST(Box, SpansDefaultToOneAndClamp) {
    Box* b = make_box(box::KIND_BLOCK);
    EXPECT_EQ(box::box_colspan(b), 1u);
    EXPECT_EQ(box::box_rowspan(b), 1u);
    // Both spans are clamped, not truncated: 70000 cut to 16 bits would come out as 4464. The next
    // call swaps the large value to the other span to show that each is clamped separately.
    box::box_set_span(b, 70000, 3);
    EXPECT_EQ(box::box_colspan(b), 65535u);
    EXPECT_EQ(box::box_rowspan(b), 3u);
    box::box_set_span(b, 2, 70000);
    EXPECT_EQ(box::box_colspan(b), 2u);
    EXPECT_EQ(box::box_rowspan(b), 65535u);
}

TEST(Box, MarginPairs) {
    // A pair keeps the largest positive and the most negative margin seen, and its value is their
    // sum: 10 + -4 = 6. Adding 8 later changes nothing, as 8 is below 10.
    MarginPair p = box::margin_add(box::margin_add(box::margin_empty(), 10), -4);
    EXPECT_EQ(p.positive, 10);
    EXPECT_EQ(p.negative, -4);
    EXPECT_EQ(box::margin_value(p), 6);
    p = box::margin_add(p, 8);
    EXPECT_EQ(p.positive, 10);
    EXPECT_EQ(p.negative, -4);
    // Joining works on each side separately: the larger of 10 and 3, and the lower of -4 and -7.
    MarginPair j = box::margin_join({10, -4}, {3, -7});
    EXPECT_EQ(j.positive, 10);
    EXPECT_EQ(j.negative, -7);
}

TEST(Box, NumbersRoundHalvesUpAndNaNAnswersSecond) {
    EXPECT_EQ(box::round_px(2.5), 3);
    // Halves go towards positive infinity, so -2.5 gives -2, whereas -2.6 is nearer to -3.
    EXPECT_EQ(box::round_px(-2.5), -2);
    EXPECT_EQ(box::round_px(-2.6), -3);
    // This value fits no integer type, so rounding must not pass through one.
    EXPECT_EQ(box::round_px(1e300), 1e300);
    double nan = __builtin_nan("");
    EXPECT_EQ(box::fmax2(nan, 4), 4);
    EXPECT_EQ(box::fmin2(nan, 4), 4);
    // NaN differs from itself, so this holds only if fmax2 returns its NaN second argument. The
    // order of the arguments therefore matters to callers.
    EXPECT_TRUE(box::fmax2(4, nan) != box::fmax2(4, nan));
    EXPECT_EQ(box::fmax2(3, 4), 4);
    EXPECT_EQ(box::fmin2(3, 4), 3);
}

TEST(Box, ResetClearsGeometryKeepsStructure) {
    Box* root = make_box(box::KIND_BLOCK);
    // The flags mix two kinds: bf_through, bf_placed and bf_static_abs are cleared by the reset,
    // while bf_bfc and bf_block_kids survive it.
    root->flags = box::bf_bfc | box::bf_through | box::bf_placed | box::bf_static_abs | box::bf_block_kids;
    // The intrinsic widths and their valid mark must outlive the reset, unlike position and
    // margins.
    root->min_content = 7;
    root->max_content = 9;
    root->intrinsic_valid = 1;
    root->x = 5;
    root->margin[2] = 3;
    root->margin_top_pair = {4, -1};
    // One vector serves for lines, runs and frags, because the test only asks whether each
    // reference is null afterwards.
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(v.status, 0u);
    gc::set(root, &root->lines, v.value);
    gc::set(root, &root->runs, v.value);
    Box* kid = make_box(box::KIND_INLINE);
    kid->h = 20;
    kid->flags = box::bf_placed | box::bf_br;
    gc::set(kid, &kid->frags, v.value);
    ASSERT_EQ(box::box_add(root, kid), 0u);
    box::reset_box_geometry(root);
    EXPECT_EQ(root->flags, box::bf_bfc | box::bf_block_kids);
    EXPECT_EQ(root->x, 0);
    EXPECT_EQ(root->margin[2], 0);
    EXPECT_EQ(box::margin_value(root->margin_top_pair), 0);
    EXPECT_EQ(root->lines, nullptr);
    EXPECT_EQ(root->runs, nullptr);
    EXPECT_EQ(root->min_content, 7);
    EXPECT_EQ(root->max_content, 9);
    EXPECT_EQ(root->intrinsic_valid, 1u);
    EXPECT_EQ(root->kind, box::KIND_BLOCK);
    // Only root is passed to the reset, so the kid's cleared height and frags show that it walks
    // the children too.
    EXPECT_EQ(kid->h, 0);
    EXPECT_EQ(kid->frags, nullptr);
    EXPECT_EQ(kid->flags, box::bf_br);
    EXPECT_EQ(box::box_kid(root, 0), kid);
}

// The rare part is made only for a value other than its default, and the reset clears only the
// positions in it.
TEST(Box, RarePartOnlyForValuesOtherThanTheDefault) {
    Box* b = make_box(box::KIND_BLOCK);
    const double open[4] = {-box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN};
    const double id[6] = {1, 0, 0, 1, 0, 0};
    // Every setter here is given its default value, so none of them may create the record.
    box::set_static(b, 0, 0);
    box::set_rel(b, 0, 0);
    box::set_clips(b, open, open);
    box::set_matrix(b, id);
    EXPECT_EQ(b->rare, nullptr);

    // A single edge that differs from the open clip is enough to create the record.
    const double cut[4] = {0, 0, 100, box::CLIP_OPEN};
    box::set_clips(b, open, cut);
    ASSERT_NE(b->rare, nullptr);
    EXPECT_EQ(box::rare(b).child_clip[2], 100);
    EXPECT_EQ(box::rare(b).clip[2], box::CLIP_OPEN);
    EXPECT_EQ(box::rare(b).matrix[0], 1) << "the record starts from the defaults";

    Box* c = make_box(box::KIND_BLOCK);
    // NaN compares unequal to everything, so a matrix holding one must be stored and not mistaken
    // for the identity.
    const double nan_matrix[6] = {__builtin_nan(""), 0, 0, 1, 0, 0};
    box::set_matrix(c, nan_matrix);
    ASSERT_NE(c->rare, nullptr) << "NaN is no identity";
    EXPECT_NE(box::rare(c).matrix[0], box::rare(c).matrix[0]);

    box::set_static(b, 3, 4);
    box::set_rel(b, -1, 2);
    box::reset_box_geometry(b);
    EXPECT_EQ(box::rare(b).static_x, 0);
    EXPECT_EQ(box::rare(b).static_y, 0);
    EXPECT_EQ(box::rare(b).rel_x, 0);
    EXPECT_EQ(box::rare(b).rel_y, 0);
    EXPECT_EQ(box::rare(b).child_clip[2], 100) << "clips are stamped, not reset";
}

// A text box is the record's first part alone: the walks over every box (reset, placement) read
// its edges as none and write nothing past it, where the next text box of its block begins.
TEST(Box, TextBoxesAreTheFirstPartAndWalksStayInside) {
    Box* root = make_box(box::KIND_BLOCK);
    root->style->position = 1;  // a text box carries its parent's style: positioned, with overflow
    root->style->overflow = 1;
    // Eight short records are made one after another, so that a write past the end of one can show
    // up as a damaged style or kind in another.
    Box* texts[8];
    for (Box*& t : texts) {
        Result<Box*> r = box::box_new(box::KIND_TEXT, root->style, nullptr);
        ASSERT_EQ(r.status, 0u);
        t = r.value;
        ASSERT_EQ(box::box_add(root, t), 0u);
    }
    // The record ends before sizeof(Box), so members of the later part must not be touched
    // directly on a text box.
    EXPECT_LT(gc::record_size(texts[0]), sizeof(Box));
    EXPECT_EQ(texts[0]->opacity, 1.0);
    EXPECT_EQ(texts[0]->kids, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(box::margin_of(texts[0])[i], 0);
        EXPECT_EQ(box::border_of(texts[0])[i], 0);
        EXPECT_EQ(box::padding_of(texts[0])[i], 0);
    }
    root->padding[3] = 5;
    for (int i = 0; i < 8; i++) texts[i]->x = 10 + i;
    box::reset_box_geometry(root);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(texts[i]->style, root->style) << i;
        EXPECT_EQ(texts[i]->kind, box::KIND_TEXT) << i;
        EXPECT_EQ(texts[i]->x, 0) << i;
        // The width is set after the reset and must still be 3 once placement and clipping have
        // run.
        texts[i]->w = 3;
        box::memo_drop(texts[i]);
    }
    // After the reset each text box lies at 0 within its parent, so placing the root at x 20 puts
    // them all at 20.
    flow::place_tree(root, 20, 30);
    (void)flow::layout_abs_pass(root, 0, 0, 800, 600, 800, 600);
    box::box_stamp_clip(root, -box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(texts[i]->style, root->style) << i;
        EXPECT_EQ(texts[i]->kind, box::KIND_TEXT) << i;
        EXPECT_EQ(texts[i]->w, 3) << i;
        EXPECT_EQ(texts[i]->x, 20) << i;  // in the parent's content box, padding cleared by the reset
    }
}

// A chain far deeper than the native stack could recurse through.
TEST(Box, ResetWalksAChainOfHundredThousandBoxes) {
    Box* root = make_box(box::KIND_BLOCK);
    Box* at = root;
    const int depth = gc::stress() ? 1000 : 100000;  // stress mode collects at every allocation
    for (int i = 0; i < depth; i++) {
        Result<Box*> k = box::box_new(box::KIND_BLOCK, root->style, nullptr);
        ASSERT_EQ(k.status, 0u);
        // The nonzero width makes the final check meaningful: 0 on the last box proves that the
        // reset got to the end of the chain.
        k.value->w = 1;
        ASSERT_EQ(box::box_add(at, k.value), 0u);
        at = k.value;
    }
    box::reset_box_geometry(root);
    EXPECT_EQ(at->w, 0);
}

}  // namespace
