// Box-tree building: kinds and flags, block mode and anonymous blocks, the late-block repair,
// spans, height dependence, and a document far deeper than the native stack.
#include <gtest/gtest.h>

#include "layout/flow.h"
#include "layout/layout_page.h"

namespace {

using lpage::Page;

// Dumps the body box rather than the root. The check comes first because a root with display: none
// gives no tree.
std::string body_dump(Page& p) {
    Box* root = p.build();
    if (!root) return "no tree";
    Box* body = box::box_kid(root, 0);
    return lpage::dump(p.names(), body);
}

// The expected text uses box kinds as numbers: 0 block, 1 inline, 3 atomic, 4 anonymous block and
// 5 flex.
struct Shape {
    const char* name;
    const char* html;
    const char* css;
    const char* expect;  // dump of the body box
};

// A parent is either all inline, with its children direct, or in block mode, with each inline run
// wrapped in anon.4. A positioned box does not break a run: "a" and "b" stay together and the i
// follows them. The span case needs the late repair, since its div turns up after the span was
// begun as inline: the span becomes a block and the section must then wrap "x" and "y".
TEST(Build, Shapes) {
    const Shape cases[] = {
        {"text div text gives two anonymous blocks", "<body>a<div>b</div>c", "",
         "body.0[anon.4[\"a\"] div.0[\"b\"] anon.4[\"c\"]]"},
        {"white space between blocks is dropped", "<body><div>a</div> <div>b</div>", "",
         "body.0[div.0[\"a\"] div.0[\"b\"]]"},
        {"white space after inline text joins the anonymous block", "<body>a <div>b</div>", "",
         "body.0[anon.4[\"a \"] div.0[\"b\"]]"},
        {"all-inline children stay direct", "<body><span>a</span> <b>c</b>", "",
         "body.0[span.1[\"a\"] \" \" b.1[\"c\"]]"},
        {"comments do not close an anonymous block", "<body>a<!--x-->b<div></div>", "",
         "body.0[anon.4[\"a\" \"b\"] div.0]"},
        {"positioned box between texts follows the anonymous block", "<body>a<i>x</i>b<div></div>",
         "i { position: absolute }", "body.0[anon.4[\"a\" \"b\"] i.0[\"x\"] div.0]"},
        {"span holding a div becomes a block; its parent is repaired", "<body><section>x<span>a<div>d</div>b</span>y</section>",
         "", "body.0[section.0[anon.4[\"x\"] span.0[anon.4[\"a\"] div.0[\"d\"] anon.4[\"b\"]] anon.4[\"y\"]]]"},
        {"br with display block stays inline (but puts its parent in block mode)", "<body>a<br>b",
         "br { display: block }", "body.0[anon.4[\"a\" br.1 \"b\"]]"},
        {"display none builds nothing below", "<body><div style='display:none'><p>x</p></div>y", "",
         "body.0[\"y\"]"},
        {"flex text is wrapped, white space dropped, inline child is a block",
         "<body><div style='display:flex'>a <span>s</span> <i>b</i></div>", "",
         "body.0[div.5[anon.4[\"a \"] span.0[\"s\"] i.0[\"b\"]]]"},
        {"table in flex is a block box", "<body><div style='display:flex'><table></table></div>", "",
         "body.0[div.5[table.0]]"},
        {"inline-block is atomic, floated span is a block", "<body><i style='display:inline-block'>a</i><b style='float:left'>b</b>",
         "", "body.0[i.3[\"a\"] b.0[\"b\"]]"},
    };
    for (const Shape& c : cases) {
        Page p(c.html, c.css);
        EXPECT_EQ(body_dump(p), c.expect) << c.name;
    }
}

// Display, position and float on the html element are ignored, so later passes can rely on the
// root being a plain block with its own formatting context. The exception is display: none, which
// gives no tree.
TEST(Build, RootIsAlwaysAPlainBlock) {
    for (const char* d : {"flex", "grid", "table", "inline"}) {
        Page p("<p>x</p>", std::string("html { display: ") + d + "; position: absolute; float: left }");
        Box* root = p.build();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->kind, box::KIND_BLOCK) << d;
        // The block-mode flag is masked out because it depends on the content and not on the
        // root's own style.
        EXPECT_EQ(root->flags & ~box::bf_block_kids, box::bf_bfc) << d;
    }
    Page none("<p>x</p>", "html { display: none }");
    EXPECT_EQ(none.build(), nullptr);
}

// An empty document is not an error: the status is 0 and the box null. Callers therefore have to
// check the box as well as the status.
TEST(Build, DocumentWithoutElementGivesNoTree) {
    // The page supplies the styles, fallback and names that the builder wants; its own document is
    // not used.
    Page p("");
    Result<Document*> d = node::document_new();
    ASSERT_EQ(d.status, 0u);
    build::Built b = build::build_document(d.value, p.styles, p.fallback, p.names());
    EXPECT_EQ(b.status, 0u);
    EXPECT_EQ(b.box, nullptr);
}

// Most values are compared in full, so a flag that is set by mistake fails as surely as one that
// is missing.
TEST(Build, FlagsOfKinds) {
    Page p("<div id=f style='display:flex'><table id=t></table><i id=a style='position:absolute'></i>"
           "<span id=s style='display:inline-flex'></span></div>"
           "<b id=fl style='float:right'></b><div id=o style='overflow:hidden'></div>"
           "<div id=g style='display:grid'><p id=gi></p><p id=ga style='position:fixed'></p></div>");
    Box* root = p.build();
    // Both lookups read the box without a null check, so each id passed in must belong to an
    // element that gets a box.
    auto flags = [&](const char* id) { return lpage::box_of(root, p.elem(id))->flags; };
    auto kind = [&](const char* id) { return lpage::box_of(root, p.elem(id))->kind; };
    EXPECT_EQ(kind("t"), box::KIND_BLOCK);
    // Inside a flex container the table is a plain block by kind and an item by flag. Only
    // bf_table still tells layout that it is a table.
    EXPECT_EQ(flags("t"), box::bf_item | box::bf_bfc | box::bf_table);
    // An absolutely positioned child takes no part in flex layout, so it must not be counted as an
    // item. The same holds for the fixed child of the grid below.
    EXPECT_EQ(flags("a") & box::bf_item, 0u);
    EXPECT_EQ(kind("s"), box::KIND_FLEX);
    EXPECT_EQ(kind("fl"), box::KIND_BLOCK);
    // Floating turns the inline b into a block and gives it its own formatting context.
    EXPECT_EQ(flags("fl"), box::bf_float | box::bf_bfc);
    EXPECT_EQ(flags("o"), box::bf_bfc);
    EXPECT_NE(flags("gi") & box::bf_grid_item, 0u);
    EXPECT_NE(flags("gi") & box::bf_item, 0u);
    EXPECT_EQ(flags("ga") & (box::bf_grid_item | box::bf_item), 0u);
    // The dependence is recorded on the grid's parent and not on the grid itself.
    EXPECT_EQ(flags("g") & box::bf_height_dep, 0u);
    EXPECT_NE(box::box_kid(root, 0)->flags & box::bf_height_dep, 0u) << "a grid child makes its parent depend on height";
}

// Checks the mapping directly, without a page. Row 11 shows all three columns differing: 3
// (atomic) as written, 8 (table) when blockified, and 0 (block) inside a flex or grid container.
TEST(Build, KindTable) {
    // display code -> kind not blockified, blockified, in a flex or grid container
    const int32_t table[19][3] = {{1, 0, 0}, {0, 0, 0}, {3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, 5, 5}, {3, 5, 5},
                                  {7, 7, 7}, {8, 8, 0}, {0, 0, 0}, {0, 0, 0}, {3, 8, 0}, {0, 0, 0}, {0, 0, 0},
                                  {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3, 7, 7}};
    Style s{};
    for (uint32_t d = 0; d < 19; d++) {
        s.display = d;
        EXPECT_EQ(build::box_kind_in(&s, false, false), table[d][0]) << d;
        EXPECT_EQ(build::box_kind_in(&s, true, false), table[d][1]) << d;
        EXPECT_EQ(build::box_kind_in(&s, false, true), table[d][2]) << d;
    }
    // A code past the end of the table falls back to a block instead of reading out of range.
    s.display = 99;
    EXPECT_EQ(build::box_kind_in(&s, false, false), box::KIND_BLOCK);
}

// The value is read as a leading integer: space in front is skipped and reading stops at the first
// other character, so "2.9" gives 2 and "4px" gives 4. Zero, negative and unreadable values become
// 1, and 70000 is held to 65535.
TEST(Build, CellSpans) {
    const std::pair<const char*, uint32_t> cases[] = {{"0", 1},   {"-1", 1},  {"abc", 1},       {"", 1},
                                                      {"2.9", 2}, {" 3", 3},  {"70000", 65535}, {"4px", 4}};
    for (const auto& c : cases) {
        // Uses real table markup with the same text in both attributes, so colspan and rowspan are
        // shown to follow the same rules.
        Page p(std::string("<table><tr><td id=c colspan='") + c.first + "' rowspan='" + c.first + "'></td></tr></table>");
        Box* root = p.build();
        Box* cell = lpage::box_of(root, p.elem("c"));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(box::box_colspan(cell), c.second) << c.first;
        EXPECT_EQ(box::box_rowspan(cell), c.second) << c.first;
    }
}

TEST(Build, MissingStyleTakesTheParents) {
    Page p("<div id=a style='display:flex'><p id=b>x</p></div>");
    // The style map is keyed by the element's address. The result 1 confirms that there was an
    // entry to remove, so the element really has no style from here on.
    ASSERT_EQ(gc::map_remove(p.styles, reinterpret_cast<uint64_t>(p.elem("b"))), 1);
    Box* root = p.build();
    Box* b = lpage::box_of(root, p.elem("b"));
    ASSERT_NE(b, nullptr);
    // The pointers are equal, so the box shares the parent's style object. Every property comes
    // along, including display: the p turns into a flex container.
    EXPECT_EQ(b->style, p.style("a"));
    EXPECT_EQ(b->kind, box::KIND_FLEX);
}

// A percentage height is not the only trigger: an inset such as bottom: 0 or a stretch limit
// counts as well. The flag is passed up through each ancestor to the root, while the sibling #d
// stays clear.
TEST(Build, HeightDependenceClimbs) {
    const char* cases[] = {"height: 50%", "min-height: calc(10% + 1px)", "top: 5%", "bottom: 0", "max-height: stretch"};
    for (const char* c : cases) {
        Page p(std::string("<div id=a><p id=b><span id=c style='") + c + "'></span></p></div><div id=d></div>");
        Box* root = p.build();
        EXPECT_NE(lpage::box_of(root, p.elem("a"))->flags & box::bf_height_dep, 0u) << c;
        EXPECT_NE(root->flags & box::bf_height_dep, 0u) << c;
        EXPECT_EQ(lpage::box_of(root, p.elem("d"))->flags & box::bf_height_dep, 0u) << c;
    }
}

// Blank text between blocks gets no box at all: building allocates the same with it as without.
// Its parent still depends on height as its text would have made it.
TEST(Build, BlankTextBetweenBlocksMakesNoBox) {
    // Both pages have the same fifty paragraphs; the loose one adds blank text after each.
    std::string tight = "<div id=a style='height:50%'>", loose = tight;
    for (int i = 0; i < 50; i++) {
        tight += "<p>x</p>";
        loose += "<p>x</p>\n  ";
    }
    uint64_t made[2];
    for (int i = 0; i < 2; i++) {
        Page p(i ? loose : tight);
        // The counter is read after the page is parsed, so the extra text nodes of the loose page
        // don't count. The difference covers the build alone.
        uint64_t before = gc::stats().allocated_records;
        Box* root = p.build();
        made[i] = gc::stats().allocated_records - before;
        ASSERT_NE(root, nullptr);
        Box* a = lpage::box_of(root, p.elem("a"));
        EXPECT_EQ(box::box_kids(a), 50u);
        if (i) { EXPECT_NE(a->flags & box::bf_height_dep, 0u) << "as the blank text's box would have marked it"; }
    }
    EXPECT_EQ(made[0], made[1]);
}

// Laid out and stamped, a page of ordinary blocks holds no rare parts; a clipping box hands
// one to each box inside it.
TEST(Build, RarePartsOnlyWhereUsed) {
    Page p("<div id=a><p>a</p> <p style='position:relative'>b <i>c</i></p></div>"
           "<div id=b style='overflow:hidden'><p id=c>d</p></div>");
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    // Layout and both stamping passes run before the count, because each of them could give a box
    // a rare part.
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    box::box_stamp_transform(root, nullptr);
    // The starting clip is open on all sides, so a limit found later must come from a box in the
    // tree.
    box::box_stamp_clip(root, -box::CLIP_OPEN, -box::CLIP_OPEN, box::CLIP_OPEN, box::CLIP_OPEN);
    uint64_t with = 0, boxes = 0;
    // Walks the subtree of #a with an explicit stack. Popping an empty stack gives null, which
    // ends the loop, and the stack is freed afterwards by hand.
    box::BoxStack st;
    box::stack_init(st);
    ASSERT_EQ(box::stack_push(st, lpage::box_of(root, p.elem("a"))), 0u);
    while (Box* b = static_cast<Box*>(box::stack_pop(st))) {
        boxes++;
        if (b->rare) with++;
        for (uint64_t i = 0; i < box::box_kids(b); i++) ASSERT_EQ(box::stack_push(st, box::box_kid(b, i)), 0u);
    }
    box::stack_free(st);
    // Shows that the walk reached the nested boxes; the zero below would also hold for an empty
    // walk.
    EXPECT_GT(boxes, 5u);
    EXPECT_EQ(with, 0u);
    Box* b = lpage::box_of(root, p.elem("b"));
    Box* c = lpage::box_of(root, p.elem("c"));
    // The clipping box is not cut by its own overflow. Its clip stays open, and the limit sits in
    // child_clip, which the boxes inside receive as their clip.
    EXPECT_EQ(box::rare(b).clip[2], box::CLIP_OPEN);
    EXPECT_EQ(box::rare(b).child_clip[2], b->x + b->w);
    ASSERT_NE(c->rare, nullptr);
    EXPECT_EQ(box::rare(c).clip[2], b->x + b->w) << "cut at the clipping box's right edge";
}

// The text box points to a transformed copy, so the document's own text stays as written. The copy
// knows its parent, yet the parent's child list and count don't include it.
TEST(Build, TextTransformMakesADetachedCopy) {
    Page p("<p id=a style='text-transform:uppercase'>abc</p>");
    Box* root = p.build();
    Box* a = lpage::box_of(root, p.elem("a"));
    ASSERT_EQ(box::box_kids(a), 1u);
    Box* t = box::box_kid(a, 0);
    const Text* copy = static_cast<const Text*>(t->node);
    EXPECT_EQ(lpage::text_of(copy->data), "ABC");
    EXPECT_EQ(copy->parent, p.elem("a"));
    EXPECT_NE(p.elem("a")->first_child, copy) << "not in the child list";
    EXPECT_EQ(p.elem("a")->child_count, 1u);
}

// 100,000 nested elements: building must not recurse as deep as the tree.
TEST(Build, HundredThousandNestedElements) {
    // Under the collector's stress mode every allocation collects: a shallower tree keeps it fast.
    const int depth = gc::stress() ? 1000 : 100000;
    std::string html;
    html.reserve(depth * 12);
    for (int i = 0; i < depth; i++) html += "<div>";
    html += "x";
    Page p("<body></body>");
    // The parser bounds its open elements, so the deep document is made by hand.
    Node* body = p.elem("nothing");
    (void)body;
    // The first element is html, so the deep chain becomes a second child beside body.
    Elem* at = api::dom_first_elem(p.doc);
    uint32_t div = names::names_of_bytes(p.names(), reinterpret_cast<const uint8_t*>("div"), 3);
    // Each new element is appended to the one before it, which makes a chain without siblings. The
    // loop keeps just the deepest element in hand.
    for (int i = 0; i < depth; i++) {
        Result<Elem*> e = node::elem_new(div, node::NS_HTML);
        ASSERT_EQ(e.status, 0u);
        node::append_child(at, e.value);
        at = e.value;
    }
    Result<Chain*> c = node::chain_new();
    ASSERT_EQ(node::chain_push(c.value, 'x').status, 0u);
    Result<Text*> t = node::text_new(c.value);
    node::append_child(at, t.value);
    Box* root = p.build();  // no styles for the new elements: each takes its parent's
    ASSERT_NE(root, nullptr);
    Box* b = root;
    int levels = 0;
    // Follows the last child, because the root's first child is the empty body and the chain comes
    // after it. It ends at the text box, one level below the last div. The walk is a loop, so the
    // test itself needs no deep stack either.
    while (box::box_kids(b)) {
        b = box::box_kid(b, box::box_kids(b) - 1);
        levels++;
    }
    EXPECT_EQ(b->kind, box::KIND_TEXT);
    EXPECT_GE(levels, depth);
    // Resetting visits the deep tree as well, so it is held to the same rule: coming back from
    // this call is the check.
    box::reset_box_geometry(root);
}

}  // namespace
