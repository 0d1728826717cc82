// Anonymous table boxes: rows, cells and tables made around misplaced table parts.
#include <gtest/gtest.h>

#include "layout/layout_page.h"

namespace {

using lpage::Page;

// Table parts made of divs, so the HTML parser's own table repair plays no part.
const char* PARTS =
    ".t { display: table } .g { display: table-row-group } .r { display: table-row } .c { display: table-cell }"
    " .cap { display: table-caption } .col { display: table-column } .abs { position: absolute }";

// The dump starts at the element with id x, so whatever is wrapped around that element itself does
// not appear in it.
struct Case {
    const char* name;
    const char* html;
    const char* expect;  // dump of the box with id x
};

// The repair runs as part of the build, so these cases need no separate call. It adds the missing
// levels from the outside in: a cell in a plain div gets a table, then a row. Neighbouring parts
// share one wrapper until something unsuitable closes it. An absolutely positioned cell is out of
// flow, so it is not wrapped and the cell after it starts a second table. A caption and a column
// in a row end up in one anonymous table inside one anonymous cell.
TEST(TableFix, Shapes) {
    const Case cases[] = {
        {"block mode already drops white space between rows",
         "<div id=x class=t> <div class=r></div> <div class=r></div> </div>", "div.8[div.0 div.0]"},
        {"a cell in a table gets an anonymous row; a row closes it",
         "<div id=x class=t> <div class=c>a</div> <div class=r></div></div>", "div.8[anon.0[div.0[\"a\"]] div.0]"},
        {"two cells in a row group share one row", "<div id=x class=g><div class=c></div><div class=c></div></div>",
         "div.0[anon.0[div.0 div.0]]"},
        {"text in a row gets an anonymous cell", "<div id=x class=r>t</div>", "div.0[anon.0[\"t\"]]"},
        {"a table in a table: anonymous row, then anonymous cell", "<div id=x class=t><div class=t></div></div>",
         "div.8[anon.0[anon.0[div.8]]]"},
        {"cells in a div get an anonymous table with a row", "<div id=x><div class=c></div> <div class=c></div></div>",
         "div.0[anon.8[anon.0[div.0 div.0]]]"},
        {"a paragraph splits two runs of cells", "<div id=x><div class=c></div><p>p</p><div class=c></div></div>",
         "div.0[anon.8[anon.0[div.0]] p.0[\"p\"] anon.8[anon.0[div.0]]]"},
        {"an absolutely positioned cell stays and closes the table",
         "<div id=x><div class=c></div><div class='c abs'></div><div class=c></div></div>",
         "div.0[anon.8[anon.0[div.0]] div.0 anon.8[anon.0[div.0]]]"},
        {"caption and column in a row get anonymous cells, each in a table of its own",
         "<div id=x class=r><div class=cap></div><div class=col></div></div>",
         "div.0[anon.0[anon.8[div.0 div.0]]]"},
    };
    for (const Case& c : cases) {
        Page p(std::string("<body>") + c.html, PARTS);
        Box* root = p.build();
        Box* x = lpage::box_of(root, p.elem("x"));
        // A missing box stops the test before dump is given a null.
        ASSERT_NE(x, nullptr) << c.name;
        EXPECT_EQ(lpage::dump(p.names(), x), c.expect) << c.name;
    }
}

TEST(TableFix, AnonymousPartsCarryTheirDisplayAndFlags) {
    Page p("<body><div id=x><div class=c>t</div></div>", PARTS);
    Box* root = p.build();
    Box* x = lpage::box_of(root, p.elem("x"));
    // The anonymous table is block-level, so the div has to be in block mode even though its one
    // child element is a cell.
    EXPECT_NE(x->flags & box::bf_block_kids, 0u);
    Box* table = box::box_kid(x, 0);
    // Anonymous boxes have no element to take a display from. Their style must carry the right
    // value, because later passes read the role from it.
    EXPECT_EQ(table->style->display, build::DISPLAY_TABLE);
    EXPECT_EQ(table->flags, box::bf_table | box::bf_bfc);
    Box* row = box::box_kid(table, 0);
    EXPECT_EQ(row->style->display, build::DISPLAY_TABLE_ROW);
    // A row is an ordinary block by kind. Only its display tells it from other blocks, and
    // table_role reads exactly that.
    EXPECT_EQ(row->kind, box::KIND_BLOCK);
    EXPECT_EQ(build::table_role(row), build::ROLE_ROW);

    // The text and the paragraph share a single anonymous cell. The cell then holds a block, so it
    // needs the block-mode flag as well as its own formatting context.
    Page q("<body><div id=x class=r>t<p>b</p></div>", PARTS);
    root = q.build();
    Box* cell = box::box_kid(lpage::box_of(root, q.elem("x")), 0);
    EXPECT_EQ(cell->style->display, build::DISPLAY_TABLE_CELL);
    EXPECT_EQ(cell->flags & (box::bf_bfc | box::bf_block_kids), box::bf_bfc | box::bf_block_kids);
}

// Blank text among table parts, as the children of a box not built in block mode could hold it.
TEST(TableFix, BlankTextByHand) {
    // An empty element displayed as a table serves as the container; its children are added by
    // hand below.
    Page p("<body><i id=t class=t></i>", PARTS);
    Box* root = p.build();
    Box* t = lpage::box_of(root, p.elem("t"));
    // Each part gets a style of its own, since its display is overwritten and a shared style would
    // change the other parts too.
    auto part = [&](uint32_t display) {
        Result<Style*> s = cascade::style_initial();
        s.value->display = display;
        return box::box_new(box::KIND_BLOCK, s.value, nullptr).value;
    };
    auto blank = [&]() {
        Result<Text*> tx = node::text_new(ctest::chain(" "));
        return box::box_new(box::KIND_TEXT, t->style, tx.value).value;
    };
    // The order of this list is the child order, and the repair depends on it. The boxes have no
    // elements behind them, so they appear as anon in the dump.
    for (Box* k : {blank(), part(build::DISPLAY_TABLE_ROW), blank()}) ASSERT_EQ(box::box_add(t, k), 0u);
    ASSERT_EQ(build::fix_table_boxes(t), 0u);
    EXPECT_EQ(lpage::dump(p.names(), t), "i.8[\" \" anon.0 \" \"]") << "only blanks beside rows: unchanged";

    // A fresh, empty vector takes the place of the old children, so the second round does not
    // depend on what the first left behind. The reference is stored through gc::set, as t is a
    // collected object.
    gc::set(t, &t->kids, gc::vec_new(gc::VEC_REFS).value);
    for (Box* k : {blank(), part(build::DISPLAY_TABLE_CELL), blank(), part(build::DISPLAY_TABLE_ROW)})
        ASSERT_EQ(box::box_add(t, k), 0u);
    // The cell needs a row, so an anonymous one opens there. The blank after it goes into that
    // row, and the real row then ends it and stays a direct child of the table.
    ASSERT_EQ(build::fix_table_boxes(t), 0u);
    EXPECT_EQ(lpage::dump(p.names(), t), "i.8[anon.0[anon.0 \" \"] anon.0]")
        << "leading blank dropped, trailing blank joins the anonymous row, the row closes it";
}

// Calls the helpers directly on the edge cases that the repair leans on: a null box, a text box
// and a text box without a node.
TEST(TableFix, RolesAndBlanks) {
    EXPECT_EQ(build::table_role(nullptr), build::ROLE_NONE);
    EXPECT_EQ(build::role_bit(build::ROLE_CAPTION), 0x80u);
    Result<Style*> s = cascade::style_initial();
    // Both boxes below share this cell style, so the different answers can come from the box kind
    // alone.
    s.value->display = build::DISPLAY_TABLE_CELL;
    Result<Box*> t = box::box_new(box::KIND_TEXT, s.value, nullptr);
    EXPECT_EQ(build::table_role(t.value), build::ROLE_NONE) << "text boxes have no role";
    EXPECT_TRUE(build::table_blank(t.value)) << "a text box without a node is blank";
    Result<Box*> c = box::box_new(box::KIND_BLOCK, s.value, nullptr);
    EXPECT_EQ(build::table_role(c.value), build::ROLE_CELL);
    // A block without children is not blank: only text may be dropped as white space, while an
    // empty cell keeps its place in the row.
    EXPECT_FALSE(build::table_blank(c.value));
}

}  // namespace
