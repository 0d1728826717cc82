#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/display_build.h"
#include "paint/stack.h"
#include "layout/flow_driver.h"
#include "paint_tree.h"

namespace {

using ptree::Tree;

// "D:name" decoration, "T:name" text, "[name" layer begin, "]name" layer end.
std::string ops_string(const Tree& t, const gc::GcVec* ops) {
    std::string s;
    for (uint64_t i = 0; i < gc::vec_len(ops); i++) {
        const PaintOp* op = gc::vec_get_ref<PaintOp>(ops, i);
        static const char* tag[4] = {"D:", "T:", "[", "]"};
        if (!s.empty()) s += ' ';
        s += tag[op->kind & 3] + t.name(op->box);
        if (op->host) s += "@" + t.name(op->host);
    }
    return s;
}

std::string boxes_string(const Tree& t, const gc::GcVec* boxes) {
    std::string s;
    for (uint64_t i = 0; i < gc::vec_len(boxes); i++) {
        if (!s.empty()) s += ' ';
        s += t.name(gc::vec_get_ref<Box>(boxes, i));
    }
    return s;
}

std::string ops_of(const Tree& t) {
    Result<gc::GcVec*> ops = stack::paint_order_ops(t.root);
    EXPECT_EQ(ops.status, 0u);
    return ops_string(t, ops.value);
}

// The CSS painting layers of one context: negative z, blocks, floats (each a whole piece),
// inline boxes, text, positioned and z = 0 in tree order, positive z sorted and stable.
TEST(Stack, LayersOfOneContext) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* p2a = t.add(root, "p2a");
    ptree::pos(p2a, 1, 2, false);
    Box* neg = t.add(root, "neg");
    ptree::pos(neg, 1, -1, false);
    t.add(neg, "negkid");
    Box* blk = t.add(root, "blk");
    Box* inl = t.add(blk, "inl", box::KIND_INLINE);
    Box* txt = t.text(inl, "txt", U"ab");
    t.run(blk, txt, 0, 2, 0, 10, 20);
    Box* flt = t.add(root, "flt");
    flt->flags |= box::bf_float;
    Box* fk = t.add(flt, "fk");
    Box* ftxt = t.text(fk, "ftxt", U"c");
    t.run(fk, ftxt, 0, 1, 0, 10, 10);
    Box* inflt = t.add(flt, "inflt");  // a float inside a float: a piece of the float's piece
    inflt->flags |= box::bf_float;
    Box* rel = t.add(root, "rel");
    ptree::pos(rel, 1);
    Box* abs = t.add(rel, "abs");  // hoisted out of rel's piece into root's positioned list
    ptree::pos(abs, 2);
    t.add(rel, "relkid");
    Box* p1 = t.add(root, "p1");
    ptree::pos(p1, 1, 1, false);
    Box* z0 = t.add(root, "z0");
    ptree::pos(z0, 1, 0, false);
    Box* p2b = t.add(root, "p2b");
    ptree::pos(p2b, 1, 2, false);
    Box* anon = t.add(root, "anon", box::KIND_ANON, false);
    Box* atxt = t.text(anon, "atxt", U"d");
    t.run(anon, atxt, 0, 1, 0, 10, 10);
    (void)fk;

    EXPECT_EQ(ops_of(t),
              "D:root D:neg D:negkid D:blk D:flt D:fk D:inflt T:fk D:inl T:blk T:anon "
              "D:rel D:relkid D:abs D:z0 D:p1 D:p2a D:p2b");
    Result<gc::GcVec*> order = stack::paint_order(root);
    ASSERT_EQ(order.status, 0u);
    EXPECT_EQ(boxes_string(t, order.value), "root neg negkid blk flt fk inflt inl rel relkid abs z0 p1 p2a p2b");
}

// ::before and ::after boxes have no node of their own but paint their decoration like elements,
// in flow and positioned; an anonymous box next to them still does not.
TEST(Stack, GeneratedBoxesPaintInFlowAndPositioned) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* div = t.add(root, "div");
    Box* before = t.add(div, "before", box::KIND_BLOCK, false);
    before->flags |= box::bf_before;
    t.add(div, "anon", box::KIND_ANON, false);
    Box* after = t.add(div, "after", box::KIND_BLOCK, false);
    after->flags |= box::bf_after | box::bf_abs;
    ptree::pos(after, 3);
    EXPECT_EQ(ops_of(t), "D:root D:div D:before D:after");
}

// An inline-block paints as one piece among the inline boxes: the blocks inside it come after
// its background (not before, where it would hide them), and its positioned descendants still
// belong to the enclosing context.
TEST(Stack, InlineBlockIsOnePieceAmongTheInlines) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* blk = t.add(root, "blk");
    Box* inl = t.add(blk, "inl", box::KIND_INLINE);
    Box* itxt = t.text(inl, "itxt", U"a");
    t.run(blk, itxt, 0, 1, 0, 10, 10);
    Box* ib = t.add(blk, "ib", box::KIND_ATOMIC);
    Box* inner = t.add(ib, "inner");
    Box* ibtxt = t.text(inner, "ibtxt", U"b");
    t.run(inner, ibtxt, 0, 1, 0, 10, 10);
    Box* abs = t.add(ib, "abs");
    ptree::pos(abs, 2);
    Box* after = t.add(blk, "after", box::KIND_INLINE);
    (void)after;

    EXPECT_EQ(ops_of(t), "D:root D:blk D:inl D:ib D:inner T:inner D:after T:blk D:abs");
    Result<gc::GcVec*> order = stack::paint_order(root);
    ASSERT_EQ(order.status, 0u);
    EXPECT_EQ(boxes_string(t, order.value), "root blk inl ib inner after abs");
}

// An inline box that is positioned or forms a context paints its own text, after its own
// background and the inline boxes inside it, with its piece or context (and inside its layer):
// the text op names the block whose runs hold the text. A nested one owns its own text.
TEST(Stack, PositionedInlineBoxPaintsItsOwnText) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* blk = t.add(root, "blk");
    t.run(blk, t.text(blk, "t0", U"aa"), 0, 2, 0, 10, 20);
    Box* rel = t.add(blk, "rel", box::KIND_INLINE);
    ptree::pos(rel, 1);
    t.run(blk, t.text(rel, "t1", U"b"), 0, 1, 20, 10, 10);
    Box* em = t.add(rel, "em", box::KIND_INLINE);
    Box* z = t.add(em, "z", box::KIND_INLINE);
    ptree::pos(z, 1, 2, false);
    t.run(blk, t.text(z, "t2", U"c"), 0, 1, 30, 10, 10);
    Box* blur = t.add(blk, "blur", box::KIND_INLINE);
    blur->style->filter_n = 1;
    blur->style->filter_kind[0] = 1;
    blur->style->filter_v[0] = 2;
    t.run(blk, t.text(blur, "t3", U"d"), 0, 1, 40, 10, 10);
    EXPECT_EQ(ops_of(t), "D:root D:blk T:blk D:rel D:em T:rel@blk [blur D:blur T:blur@blk ]blur D:z T:z@blk");
    // The same inside a positioned block, whose piece holds the block of the runs.
    Tree u;
    Box* r2 = u.add(nullptr, "root");
    Box* abs = u.add(r2, "abs");
    ptree::pos(abs, 2);
    Box* b2 = u.add(abs, "b2");
    Box* rel2 = u.add(b2, "rel2", box::KIND_INLINE);
    ptree::pos(rel2, 1);
    u.run(b2, u.text(rel2, "t", U"x"), 0, 1, 0, 10, 10);
    EXPECT_EQ(ops_of(u), "D:root D:abs D:b2 T:b2 D:rel2 T:rel2@b2");
}

// The inline layer goes in tree order, container by container: the text of a block paints
// before the inline boxes and inline-blocks (or inline tables) of the blocks after it, so a
// later inline-block covers earlier text, and after the inline boxes inside it.
TEST(Stack, TextPaintsBeforeTheInlinesOfLaterBlocks) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* b1 = t.add(root, "b1");
    Box* s1 = t.add(b1, "s1", box::KIND_INLINE);
    Box* txt1 = t.text(s1, "txt1", U"a");
    t.run(b1, txt1, 0, 1, 0, 10, 10);
    Box* b2 = t.add(root, "b2");
    Box* it = t.add(b2, "it", box::KIND_ATOMIC);
    Box* cell = t.add(it, "cell");
    Box* ctxt = t.text(cell, "ctxt", U"b");
    t.run(cell, ctxt, 0, 1, 0, 10, 10);
    Box* b3 = t.add(root, "b3");
    Box* s3 = t.add(b3, "s3", box::KIND_INLINE);
    Box* txt3 = t.text(s3, "txt3", U"c");
    t.run(b3, txt3, 0, 1, 0, 10, 10);

    EXPECT_EQ(ops_of(t), "D:root D:b1 D:b2 D:b3 D:s1 T:b1 D:it D:cell T:cell D:s3 T:b3");
    Result<gc::GcVec*> order = stack::paint_order(root);
    ASSERT_EQ(order.status, 0u);
    EXPECT_EQ(boxes_string(t, order.value), "root b1 b2 b3 s1 it cell s3");
}

struct ContextCase {
    const char* name;
    uint32_t position;
    double z;
    bool z_auto;
    uint32_t flags;
    double opacity;
    uint32_t filter;  // 0 none, else a blur of 2 px
    bool context;
};

TEST(Stack, WhatFormsAContext) {
    const ContextCase cases[] = {
        {"static", 0, 0, true, 0, 1, 0, false},
        {"relative z auto", 1, 0, true, 0, 1, 0, false},
        {"relative z 0", 1, 0, false, 0, 1, 0, true},
        {"absolute z auto", 2, 0, true, 0, 1, 0, false},
        {"fixed", 3, 0, true, 0, 1, 0, true},
        {"sticky", 4, 0, true, 0, 1, 0, true},
        {"flex item z 1", 0, 1, false, box::bf_item, 1, 0, true},
        {"static z 1", 0, 1, false, 0, 1, 0, false},
        {"opacity 0.5", 0, 0, true, 0, 0.5, 0, false},
        {"blur filter", 0, 0, true, 0, 1, 1, true},
    };
    for (const ContextCase& c : cases) {
        Tree t;
        Box* b = t.add(nullptr, "b");
        ptree::pos(b, c.position, c.z, c.z_auto);
        b->flags = c.flags;
        b->style->opacity = c.opacity;
        b->opacity = c.opacity;
        if (c.filter) {
            b->style->filter_n = 1;
            b->style->filter_kind[0] = 1;
            b->style->filter_v[0] = 2;
        }
        EXPECT_EQ(stack::forms_stacking_context(b, false), c.context) << c.name;
        EXPECT_TRUE(stack::forms_stacking_context(b, true)) << c.name;
    }
}

TEST(Stack, FilteredContextWrapsItsWholeSubtreeInALayer) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* f = t.add(root, "f");
    f->style->filter_n = 1;
    f->style->filter_kind[0] = 1;
    f->style->filter_v[0] = 2;
    Box* inner = t.add(f, "inner");
    ptree::pos(inner, 1, 5, false);
    t.add(f, "kid");
    t.add(root, "after");
    EXPECT_EQ(ops_of(t), "D:root D:after [f D:f D:kid D:inner ]f");
    // A root needing a layer gets one; an anonymous root never does.
    Tree u;
    Box* r = u.add(nullptr, "r");
    r->style->filter_n = 1;
    r->style->filter_kind[0] = 1;
    EXPECT_EQ(ops_of(u), "[r D:r ]r");
}

TEST(Stack, FlexItemWithZIndexPaintsWithThePositiveContexts) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* item = t.add(root, "item");
    item->flags |= box::bf_item;
    ptree::pos(item, 0, 1, false);
    Box* op = t.add(root, "half");
    op->opacity = 0.5;
    EXPECT_EQ(ops_of(t), "D:root D:half D:item");
}

// The children of a flex or grid container paint by their order property, ties in tree order,
// in every layer (their backgrounds, their text, their z-indexed contexts); other boxes ignore it.
TEST(Stack, FlexAndGridItemsPaintInOrderModifiedDocumentOrder) {
    struct Case {
        int32_t kind;
        uint32_t flags;
        const char* want;
    };
    const Case cases[] = {
        {box::KIND_GRID, 0, "D:root D:c D:b D:bk D:a D:d T:c T:bk T:a T:d D:za D:zb D:abs"},
        {box::KIND_FLEX, 0, "D:root D:c D:b D:bk D:a D:d T:c T:bk T:a T:d D:za D:zb D:abs"},
        {box::KIND_ATOMIC, box::bf_grid, "D:root D:c D:b D:bk D:a D:d T:c T:bk T:a T:d D:za D:zb D:abs"},
        {box::KIND_BLOCK, 0, "D:root D:a D:b D:bk D:c D:d T:a T:bk T:c T:d D:zb D:za D:abs"},
    };
    for (const Case& k : cases) {
        Tree t;
        Box* root = t.add(nullptr, "root", k.kind);
        root->flags |= k.flags;
        const double orders[] = {2, 1, -1, 2};
        const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; i++) {
            Box* b = t.add(root, names[i]);
            b->style->order = orders[i];
            if (i == 1) b = t.add(b, "bk");  // a nested block keeps its item's place
            t.run(b, t.text(b, std::string("t") + names[i], U"x"), 0, 1, 0, 10, 10);
        }
        Box* zb = t.add(root, "zb");
        ptree::pos(zb, 1, 0, false);
        zb->style->order = 3;
        Box* za = t.add(root, "za");
        ptree::pos(za, 1, 0, false);
        za->style->order = 0;
        Box* abs = t.add(root, "abs");  // no item: its order moves nothing
        ptree::pos(abs, 2);
        abs->flags |= box::bf_abs;
        abs->style->order = -5;
        EXPECT_EQ(ops_of(t), k.want) << k.kind << " " << k.flags;
    }
}

// A ::before or ::after box has no node but draws its own background and border; other boxes
// without an element (anonymous blocks, text) draw none. Only element boxes enter the box list.
TEST(Stack, GeneratedBoxesDrawTheirDecoration) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* before = t.add(root, "before", box::KIND_BLOCK, false);
    before->flags |= box::bf_before;
    t.add(root, "anon", box::KIND_ANON, false);
    Box* after = t.add(root, "after", box::KIND_BLOCK, false);
    after->flags |= box::bf_after;
    Box* blur = t.add(root, "blur", box::KIND_BLOCK, false);  // a filtered one wraps itself in a layer
    blur->flags |= box::bf_after;
    blur->style->filter_n = 1;
    blur->style->filter_kind[0] = 1;
    blur->style->filter_v[0] = 2;
    EXPECT_EQ(ops_of(t), "D:root D:before D:after [blur D:blur ]blur");
    Result<gc::GcVec*> order = stack::paint_order(root);
    ASSERT_EQ(order.status, 0u);
    EXPECT_EQ(boxes_string(t, order.value), "root");
}

TEST(Stack, SortByZIsStableOverManyBoxes) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(v.status, 0u);
    std::vector<Box*> made;
    for (int i = 0; i < 1000; i++) {
        Box* b = t.add(root, std::to_string(i));
        ptree::pos(b, 1, double((i * 7) % 3) - 1, false);
        made.push_back(b);
        ASSERT_EQ(gc::vec_push_ref(v.value, b), 0u);
    }
    ASSERT_EQ(stack::sort_by_z(v.value), 0u);
    std::vector<Box*> want;
    for (int z = -1; z <= 1; z++)
        for (Box* b : made)
            if (stack::z_of(b) == z) want.push_back(b);
    ASSERT_EQ(gc::vec_len(v.value), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(gc::vec_get_ref<Box>(v.value, i), want[i]) << i;
}

TEST(Stack, HitTestTakesTheTopmostBox) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    ptree::geo(root, 0, 0, 100, 100);
    Box* a = t.add(root, "a");
    ptree::geo(a, 10, 10, 20, 20);
    Box* b = t.add(root, "b");
    ptree::geo(b, 20, 20, 20, 20);
    ptree::pos(b, 1, 1, false);
    Result<gc::GcVec*> order = stack::paint_order(root);
    ASSERT_EQ(order.status, 0u);
    EXPECT_EQ(stack::hit_test(order.value, 25, 25), b);
    EXPECT_EQ(stack::hit_test(order.value, 15, 15), a);
    EXPECT_EQ(stack::hit_test(order.value, 30, 30), b);
    EXPECT_EQ(stack::hit_test(order.value, 40, 40), root);  // right and bottom edges are outside b
    EXPECT_EQ(stack::hit_test(order.value, 100, 50), nullptr);
}

uint64_t g_breaths = 0;
void breathe_and_collect() {
    if (++g_breaths % 5 == 0) gc::collect();
}

// The walks breathe through layout's slice slot; a collection during a breath keeps every record
// the walk still needs, and the order comes out as without breaths.
TEST(Stack, BreathsInsideTheWalksLeaveTheOrderUnchanged) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    for (int i = 0; i < 300; i++) {
        Box* b = t.add(root, "b" + std::to_string(i));
        if (i % 4 == 1) b->flags |= box::bf_float;
        if (i % 6 == 2) ptree::pos(b, 1, i % 12 == 2 ? -1 : 2, false);
        Box* in = t.add(b, "i" + std::to_string(i), box::KIND_INLINE);
        Box* txt = t.text(in, "t" + std::to_string(i), U"ab");
        t.run(b, txt, 0, 2, 0, 10, 20);
    }
    const std::string ops_whole = ops_of(t);
    Result<gc::GcVec*> order = stack::paint_order(t.root);
    ASSERT_EQ(order.status, 0u);
    const std::string order_whole = boxes_string(t, order.value);

    flow::fl_scheibe_budget(1);
    flow::fl_zwischen_fn(breathe_and_collect);
    flow::fl_null();
    g_breaths = 0;
    const std::string ops_sliced = ops_of(t);
    Result<gc::GcVec*> order2 = stack::paint_order(t.root);
    flow::fl_scheibe_budget(0);
    flow::fl_zwischen_fn(nullptr);
    ASSERT_EQ(order2.status, 0u);
    EXPECT_EQ(ops_sliced, ops_whole);
    EXPECT_EQ(boxes_string(t, order2.value), order_whole);
    EXPECT_GT(g_breaths, 10u);
}

// A tree as deep as a hostile page makes it: every walk runs on explicit stacks.
TEST(Stack, HundredThousandDeepTree) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    ptree::geo(root, 0, 0, 100, 100);
    Box* at = root;
    const int depth = 100000;
    for (int i = 0; i < depth; i++) {
        Result<Box*> b = box::box_new(box::KIND_BLOCK, root->style, root->node);
        ASSERT_EQ(b.status, 0u);
        ASSERT_EQ(box::box_add(at, b.value), 0u);
        ptree::geo(b.value, 0, 0, 10, 10);
        // Mix in floats and positioned boxes so pieces and hoisting run deep too.
        if (i % 3 == 1) b.value->flags |= box::bf_float;
        at = b.value;
    }
    Box* rel = t.add(at, "rel");
    Result<Style*> rs = cascade::style_initial();
    ASSERT_EQ(rs.status, 0u);
    rel->style = rs.value;
    ptree::pos(rel, 1);
    Result<gc::GcVec*> ops = stack::paint_order_ops(root);
    ASSERT_EQ(ops.status, 0u);
    EXPECT_EQ(gc::vec_len(ops.value), uint64_t(depth) + 2);
    Result<gc::GcVec*> order = stack::paint_order(root);
    ASSERT_EQ(order.status, 0u);
    EXPECT_EQ(gc::vec_len(order.value), uint64_t(depth) + 2);
    Result<DisplayList*> l = display::build_display_list_slice(root, ops.value, 0xFFFFFFFF, true, 100, 100, 0, 50, 0, 0);
    ASSERT_EQ(l.status, 0u);
    EXPECT_EQ(display::dl_count(l.value), 1u);  // only the background: every box is transparent
}

}  // namespace
