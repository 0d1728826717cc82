// Tables: the slot bitmap and cell placement, the column algorithms, table layout (row order,
// captions, row heights, vertical alignment, out-of-flow children, nesting), and the table pages
// compared with Chromium's border boxes (pages/table-*.chromium.json) within 1/64 px, but for the
// differences listed in table_geometry_deviations.txt.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "inline_fixture.h"

namespace {

using itest::Laid;

const char* kTableCss = "table { border-spacing: 0 } td { padding: 0; vertical-align: top } ";

// A Table whose records stay reachable while a test runs.
struct TableFix {
    Table* t = nullptr;
    TableFix() {
        Result<Table*> r = table::table_new();
        EXPECT_EQ(r.status, 0u);
        t = r.value;
        EXPECT_EQ(gc::root_add(&t), 0u);
    }
    ~TableFix() { gc::root_remove(&t); }
    void rows(uint64_t n) {
        for (uint64_t i = 0; i < n; i++) {
            Result<TRow*> r = table::trow_new(nullptr);
            ASSERT_EQ(r.status, 0u);
            ASSERT_EQ(table::table_append_row(t, r.value), 0u);
        }
    }
    TCell* add(uint64_t row, uint64_t colspan, uint64_t rowspan) {
        Result<TCell*> c = table::table_add_cell(t, nullptr, row, colspan, rowspan);
        EXPECT_EQ(c.status, 0u);
        return c.value;
    }
    TCol* col(uint64_t i) { return table::table_col_at(t, i); }
    // Columns with the given constraints: min, max, fixed (<0 none), pct (<0 none).
    void cols(std::vector<std::vector<double>> spec) {
        for (auto& s : spec) {
            Result<TCol*> c = table::tcol_new();
            ASSERT_EQ(c.status, 0u);
            c.value->min_w = s[0];
            c.value->max_w = s[1];
            if (s[2] >= 0) c.value->fixed_w = s[2], c.value->has_fixed = 1;
            if (s[3] >= 0) c.value->pct = s[3], c.value->has_pct = 1;
            ASSERT_EQ(gc::vec_push_ref(t->cols, c.value), 0u);
        }
    }
    std::string widths() {
        std::string s;
        for (uint64_t i = 0; i < table::table_cols(t); i++) {
            char b[32];
            std::snprintf(b, sizeof b, "%s%g", i ? " " : "", col(i)->width);
            s += b;
        }
        return s;
    }
};

TEST(TableSlots, SpansAreClampedAndCellsSkipSlotsCoveredFromAbove) {
    TableFix f;
    f.rows(2);
    TCell* a = f.add(0, 2, 1);
    TCell* b = f.add(0, 1, 2);
    TCell* c = f.add(1, 1, 1);
    TCell* d = f.add(1, 1, 1);
    TCell* e = f.add(1, 1, 1);
    EXPECT_EQ(a->col, 0u);
    EXPECT_EQ(b->col, 2u);
    EXPECT_EQ(c->col, 0u);
    EXPECT_EQ(d->col, 1u);
    EXPECT_EQ(e->col, 3u);
    // A span word of 0 counts as 1; 5000 columns are placed as 1000; row spans past the last
    // row are cut by table_place.
    TCell* z = f.add(1, 0, 0);
    EXPECT_EQ(z->colspan, 1u);
    EXPECT_EQ(z->rowspan, 1u);
    EXPECT_EQ(z->col, 4u);
    TCell* wide = f.add(0, 5000, 3);
    EXPECT_EQ(wide->colspan, 1000u);
    EXPECT_EQ(wide->col, 3u);
    TCell* last = f.add(1, 1, 3);
    EXPECT_EQ(last->col, 1003u);
    ASSERT_EQ(table::table_place(f.t).status, 0u);
    EXPECT_EQ(table::table_cols(f.t), 1004u);
    EXPECT_EQ(wide->rowspan, 2u);
    EXPECT_EQ(last->rowspan, 1u);
    EXPECT_EQ(b->rowspan, 2u);
}

TEST(TableSlots, BitmapGrowsKeepingItsBitsAndReadsOutsideAsFree) {
    TableFix f;
    ASSERT_EQ(table::occ_set(f.t, 0, 10).status, 0u);
    EXPECT_EQ(f.t->occ_rows, 1u);
    EXPECT_EQ(f.t->occ_words, 1u);
    ASSERT_EQ(table::occ_set(f.t, 70, 130).status, 0u);
    EXPECT_EQ(f.t->occ_rows, 71u);
    EXPECT_EQ(f.t->occ_words, 3u);
    EXPECT_TRUE(table::occ_get(f.t, 0, 10));
    EXPECT_TRUE(table::occ_get(f.t, 70, 130));
    EXPECT_FALSE(table::occ_get(f.t, 70, 129));
    EXPECT_FALSE(table::occ_get(f.t, 71, 0));
    EXPECT_FALSE(table::occ_get(f.t, 0, 192));
    EXPECT_FALSE(table::occ_get(f.t, UINT64_MAX, UINT64_MAX));
    EXPECT_EQ(f.t->occ_rows, 71u);
    EXPECT_EQ(f.t->occ_words, 3u);
}

// Hostile spans: the columns stop at TABLE_COLS_MAX (a cell past it is left out) and a bitmap
// that would pass OCC_WORDS_MAX answers out of memory instead of allocating it.
TEST(TableSlots, HostileSpansStayBounded) {
    TableFix f;
    f.rows(1);
    uint64_t placed = 0, left_out = 0;
    for (int i = 0; i < 20; i++) {
        Result<TCell*> c = table::table_add_cell(f.t, nullptr, 0, 1000, 1000);
        ASSERT_EQ(c.status, 0u);
        (c.value ? placed : left_out)++;
        if (c.value) {
            EXPECT_LE(c.value->col + c.value->colspan, table::TABLE_COLS_MAX);
        }
    }
    EXPECT_EQ(placed, 9u);  // 8 whole spans and one cut short at the limit
    EXPECT_EQ(left_out, 11u);
    ASSERT_EQ(table::table_place(f.t).status, 0u);
    EXPECT_EQ(table::table_cols(f.t), table::TABLE_COLS_MAX);
    EXPECT_LE(f.t->occ_rows * f.t->occ_words, table::OCC_WORDS_MAX);
    EXPECT_EQ(table::occ_need(f.t, uint64_t(1) << 40, 64).status, STATUS_NO_MEMORY);
    EXPECT_EQ(table::occ_need(f.t, UINT64_MAX, UINT64_MAX).status, STATUS_NO_MEMORY);
    EXPECT_TRUE(table::occ_get(f.t, 999, 0));
}

TEST(TableSlots, HostileSpansInAPageLayOut) {
    std::string row = "<tr>";
    for (int i = 0; i < 20; i++) row += "<td colspan=5000 rowspan=65534 style='width:1px'>x</td>";
    std::string first = "<tr><td id=f" + row.substr(7);
    row += "</tr>";
    Laid l("<table id=t style='border-spacing:0'>" + first + row + "<tr><td id=a>x</td></tr></table>", kTableCss);
    Box* t = l.by_id("t");
    // The first row takes all TABLE_COLS_MAX columns (8 whole spans and one cut at the limit) and,
    // its spans cut at the last row, every slot of the rows below: their cells are left out.
    EXPECT_EQ(t->w, 20);  // twenty cells of 1 px measure the table
    EXPECT_EQ(t->h, 16);  // the spanning cells' text, in the last row
    EXPECT_EQ(l.by_id("a")->w, 0);
    EXPECT_EQ(l.by_id("f")->x, t->x);
    EXPECT_EQ(l.by_id("f")->h, 16);
}

TEST(TableColumns, FixedAndAutomaticAlgorithms) {
    struct Case {
        const char* name;
        bool fixed, definite;
        double avail;
        std::vector<std::vector<double>> cols;  // min max fixed pct
        const char* widths;
    };
    const double N = -1;
    std::vector<Case> cases = {
        {"fixed pct, fixed, auto", true, false, 500, {{0, 0, N, 20}, {0, 0, 100, N}, {0, 0, N, N}}, "100 100 300"},
        {"fixed grows in proportion", true, false, 400, {{0, 0, 100, N}, {0, 0, 100, N}}, "200 200"},
        {"fixed room 0", true, false, 0, {{0, 0, N, N}, {0, 0, N, N}}, "0 0"},
        {"fixed overflows", true, false, 100, {{0, 0, 80, N}, {0, 0, N, 50}}, "80 50"},
        {"auto not definite: maxima", false, false, 1000, {{50, 100, N, N}, {50, 200, N, N}}, "100 200"},
        {"auto definite: surplus to the free column", false, true, 1000, {{50, 100, 100, N}, {50, 200, N, N}},
         "100 900"},
        {"auto all constrained: surplus to all", false, true, 500, {{0, 100, 100, N}, {0, 100, N, 10}}, "250 250"},
        {"auto minima above room", false, true, 150, {{100, 100, N, N}, {100, 300, N, N}}, "100 100"},
        {"auto between, range 0", false, false, 150, {{100, 100, N, N}, {40, 10, N, N}}, "100 40"},
        {"auto between", false, true, 175, {{50, 100, N, N}, {50, 150, N, N}}, "75 100"},
    };
    for (const Case& c : cases) {
        TableFix f;
        f.cols(c.cols);
        if (c.fixed) table::table_size_columns_fixed(f.t, c.avail);
        else table::table_size_columns_auto(f.t, c.definite, c.avail);
        EXPECT_EQ(f.widths(), c.widths) << c.name;
    }
}

TEST(TableColumns, CellConstraintsSpacingAndPlacing) {
    TableFix f;
    f.rows(2);
    TCell* a = f.add(0, 1, 1);
    TCell* b = f.add(0, 1, 1);
    TCell* s = f.add(1, 2, 1);
    ASSERT_EQ(table::table_place(f.t).status, 0u);
    a->min_w = 30, a->max_w = 60, a->spec_kind = 2, a->spec_w = 10;
    b->min_w = 20, b->max_w = 25, b->spec_kind = 1, b->spec_w = 40;
    s->min_w = 92, s->max_w = 50;  // misses 40 of minimum across a spacing of 2
    f.t->hspacing = 2, f.t->vspacing = 3;
    table::table_cells_to_columns(f.t);
    EXPECT_EQ(f.col(0)->min_w, 50);
    EXPECT_EQ(f.col(1)->min_w, 40);
    EXPECT_EQ(f.col(0)->max_w, 60);
    EXPECT_EQ(f.col(1)->max_w, 40);  // raised to its new minimum
    EXPECT_EQ(f.col(0)->pct, 10);
    EXPECT_EQ(f.col(1)->fixed_w, 40);
    EXPECT_EQ(table::spacing_total(f.t), 6);
    f.col(0)->width = 50, f.col(1)->width = 50;
    table::table_row_at(f.t, 0)->height = 20;
    table::table_row_at(f.t, 1)->height = 20;
    EXPECT_EQ(table::table_place_columns(f.t), 106);
    EXPECT_EQ(f.col(1)->x, 54);
    EXPECT_EQ(table::table_place_rows(f.t), 49);
    EXPECT_EQ(table::table_row_at(f.t, 1)->y, 26);
    f.t->collapse = 1;
    EXPECT_EQ(table::spacing_total(f.t), 0);
    EXPECT_EQ(table::table_place_columns(f.t), 100);
    EXPECT_EQ(f.col(0)->x, 0);
}

// ---- Table layout ----

TEST(TableLayout, HeaderFirstFooterLastAndRowsInGroups) {
    Laid l("<table id=t><tfoot id=f><tr><td id=c3 style='height:30px'></td></tr></tfoot>"
           "<tbody id=b><tr><td id=c2 style='height:20px'></td></tr></tbody>"
           "<thead id=h><tr id=hr><td id=c1 style='height:10px'></td></tr></thead></table>",
           kTableCss);
    Box* t = l.by_id("t");
    EXPECT_EQ(t->h, 60);
    EXPECT_EQ(l.by_id("h")->y, t->y);
    EXPECT_EQ(l.by_id("b")->y, t->y + 10);
    EXPECT_EQ(l.by_id("f")->y, t->y + 30);
    EXPECT_EQ(l.by_id("c3")->y, t->y + 30);
    EXPECT_EQ(l.by_id("hr")->h, 10);
}

TEST(TableLayout, CaptionsAndTablesWithoutRows) {
    Laid l("<table id=t><caption id=a style='height:10px'></caption>"
           "<caption id=b style='height:7px; caption-side: bottom'></caption></table>"
           "<table id=u><caption id=c style='height:10px'></caption>"
           "<tr><td style='height:20px'>x</td></tr><caption id=d style='height:5px; caption-side: bottom'></caption>"
           "</table>",
           kTableCss);
    Box* t = l.by_id("t");
    EXPECT_EQ(t->h, 17);
    EXPECT_EQ(l.by_id("b")->y, t->y + 10);
    Box* u = l.by_id("u");
    EXPECT_EQ(u->h, 35);
    EXPECT_EQ(l.by_id("c")->y, u->y);
    EXPECT_EQ(l.by_id("c")->w, u->w);
    EXPECT_EQ(l.by_id("d")->y, u->y + 30);
}

TEST(TableLayout, RowHeights) {
    // A definite height shares its excess among the rows; a tall row span grows its last row; a
    // specified row height is a minimum.
    Laid l("<table id=t style='height:200px'><tr id=a><td style='height:20px'></td></tr>"
           "<tr id=b><td style='height:20px'></td></tr><tr id=c><td style='height:20px'></td></tr>"
           "<tr id=d><td style='height:20px'></td></tr></table>"
           "<table><tr id=e><td id=span rowspan=2 style='height:70px'></td><td style='height:20px'></td></tr>"
           "<tr id=f><td style='height:20px'></td></tr><tr id=g style='height:50px'><td style='height:30px'></td></tr>"
           "</table><table><tr style='height:80px'><td><div id=pct style='height:50%'></div></td></tr></table>",
           kTableCss);
    for (const char* id : {"a", "b", "c", "d"}) EXPECT_EQ(l.by_id(id)->h, 50) << id;
    EXPECT_EQ(l.by_id("e")->h, 20);
    EXPECT_EQ(l.by_id("f")->h, 50);
    EXPECT_EQ(l.by_id("span")->h, 70);
    EXPECT_EQ(l.by_id("g")->h, 50);
    // Content that depends on the cell's height is laid out again at the final height.
    EXPECT_EQ(l.by_id("pct")->h, 40);
}

TEST(TableLayout, VerticalAlignmentMovesCellContent) {
    Laid l("<table><tr><td style='height:60px'></td>"
           "<td id=m style='vertical-align:middle'><div id=dm style='height:20px'></div></td>"
           "<td id=b style='vertical-align:bottom'><div id=db style='height:20px'></div></td>"
           "<td id=s style='vertical-align:baseline'><div id=ds style='height:20px'></div></td>"
           "<td id=i style='vertical-align:bottom'>x<span id=sp>y</span></td><td id=top>x</td></tr></table>",
           kTableCss);
    EXPECT_EQ(l.by_id("dm")->y - l.by_id("m")->y, 20);
    EXPECT_EQ(l.by_id("db")->y - l.by_id("b")->y, 40);
    EXPECT_EQ(l.by_id("ds")->y - l.by_id("s")->y, 0);
    // Inline content moves too: its line, its text and the fragments of its inline boxes.
    Box* i = l.by_id("i");
    ASSERT_GT(gc::vec_len(i->runs), 0u);
    Box* top = l.by_id("top");
    ASSERT_GT(gc::vec_len(top->runs), 0u);
    EXPECT_EQ(itest::run(i, 0)->y - i->y, itest::run(top, 0)->y - top->y + 44);
    Box* sp = l.by_id("sp");
    EXPECT_EQ(sp->y, i->y + 44);
    // A height given on the cell itself leaves room too, also around content laid out again at it.
    Laid own("<table><tr><td id=b style='height:60px;vertical-align:bottom'><div id=db style='height:20px'></div></td>"
             "<td id=m style='height:60px;vertical-align:middle'><div id=dm style='height:50%'></div></td></tr></table>",
             kTableCss);
    EXPECT_EQ(own.by_id("db")->y - own.by_id("b")->y, 40);
    EXPECT_EQ(own.by_id("dm")->h, 30);
    EXPECT_EQ(own.by_id("dm")->y - own.by_id("m")->y, 15);
}

TEST(TableLayout, OutOfFlowBoxesAreNeitherCellsNorRows) {
    Laid l("<div style='position:relative'><table id=t><tr><td id=a style='width:30px;height:10px'></td>"
           "<td id=abs style='position:absolute; width:5px; height:5px'></td></tr>"
           "<div id=tabs style='position:absolute; width:5px; height:5px'></div></table></div>",
           kTableCss);
    Box* t = l.by_id("t");
    EXPECT_EQ(t->w, 30);
    EXPECT_EQ(t->h, 10);
    Box* tabs = l.by_id("tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->x, t->x);
    EXPECT_EQ(tabs->y, t->y);
}

TEST(TableLayout, IntrinsicWidthsAddUpColumnsAcrossRows) {
    // The widest cells of the two rows sit in different columns: the table needs both. A cell
    // spanning both columns that misses minimum and maximum alike raises each maximum once.
    Laid l("<table id=t><tr><td id=a>xxxxxx</td><td>x</td></tr><tr><td>x</td><td id=b>xxxxxx</td></tr></table>"
           "<table id=u><tr><td id=c>xxxxxx</td><td>x</td></tr><tr><td colspan=2>xxxxxxxxxxxxxxxxxxxx</td></tr>"
           "</table>",
           kTableCss);
    EXPECT_EQ(l.by_id("t")->w, 192);
    EXPECT_EQ(l.by_id("b")->x - l.by_id("t")->x, 96);
    EXPECT_EQ(l.by_id("u")->w, 320);
    EXPECT_EQ(l.by_id("c")->w, 200);
}

TEST(TableLayout, IntrinsicWidthsIgnoreEdgesTableLayoutIgnores) {
    // Margins, borders and paddings of row groups, rows and columns and the margins of cells take no
    // room in the table, so a shrink-to-fit table around them is as wide as its cell.
    Laid l("<div id=w style='position:absolute'><table id=t><colgroup style='margin:0 30px; padding:0 9px'>"
           "</colgroup><tbody style='margin:0 50px; padding:0 7px; border:3px solid'>"
           "<tr style='margin:0 20px; padding:0 5px'><td id=a style='width:200px; margin:0 40px; border:10px solid'>"
           "</td></tr></tbody></table></div>",
           kTableCss);
    EXPECT_EQ(l.by_id("a")->w, 220);
    EXPECT_EQ(l.by_id("t")->w, 220);
    EXPECT_EQ(l.by_id("w")->w, 220);
}

TEST(TableLayout, InlineTableLaysOutAsTable) {
    Laid l("<div>xx<table id=t style='display:inline-table; border-spacing:2px'><tr>"
           "<td id=a style='width:30px; height:10px'></td><td style='width:5px'></td></tr></table></div>",
           kTableCss);
    Box* t = l.by_id("t");
    EXPECT_EQ(t->w, 41);
    EXPECT_EQ(t->h, 14);
    EXPECT_EQ(l.by_id("a")->x, t->x + 2);
    EXPECT_EQ(l.by_id("a")->y, t->y + 2);
}

TEST(TableLayout, InlineTableSitsOnItsFirstRowBaseline) {
    // Offset of the table's baseline below its top: the line's text sits on it. Ahem 20px/1 puts a
    // line's baseline 16 below its top.
    struct Case {
        const char* table;
        double baseline;
    } cases[] = {
        // The first line of the cell, not its last.
        {"<tr><td style='vertical-align:baseline'>a<div>b</div></td></tr>", 16},
        // Table border and padding, a top caption, the vertical spacing and the cell's padding.
        {"<caption style='height:10px'></caption><tr><td style='vertical-align:baseline; padding-top:5px'>a</td></tr>",
         2 + 3 + 10 + 4 + 5 + 16},
        // The lowest baseline of the cells aligned on it; a top-aligned cell does not count.
        {"<tr><td><div style='height:70px'></div></td><td style='vertical-align:baseline'>a</td>"
         "<td style='vertical-align:baseline; padding-top:20px'>a</td></tr>",
         36},
        // No cell on the baseline: the bottom of the lowest cell's content.
        {"<tr><td>a<br>b</td><td style='padding-bottom:9px'>a</td></tr>", 40},
        // A cell without a line box: the bottom of its content.
        {"<tr><td style='vertical-align:baseline; height:30px; padding-bottom:5px'></td></tr>", 30},
        // Only the first row counts, wherever the header group is written.
        {"<tr><td style='vertical-align:baseline'>a<br>b</td></tr><thead><tr><td style='vertical-align:baseline'>"
         "<div style='height:6px'></div>a</td></tr></thead>",
         22},
    };
    for (const Case& c : cases) {
        bool styled = std::string(c.table).find("caption") != std::string::npos;
        std::string attrs = styled ? " style='display:inline-table; border:2px solid; padding:3px; "
                                     "border-spacing:0 4px'"
                                   : " style='display:inline-table'";
        Laid l("<div id=d>x<table id=t" + attrs + ">" + c.table + "</table></div>",
               std::string(kTableCss) + "div { font-size: 20px }");
        Box* d = l.by_id("d");
        ASSERT_GT(gc::vec_len(d->runs), 0u) << c.table;
        EXPECT_NEAR(itest::run(d, 0)->y - l.by_id("t")->y, c.baseline, 1e-9) << c.table;
    }
}

TEST(TableLayout, TablesGiveNoLastLineToAnInlineBlock) {
    // An inline-block's baseline is its last line box outside tables: the line before a table,
    // or with none its bottom edge. Ahem 20px/1: 16 from a line's top to its baseline.
    const std::string rows = "<table style='vertical-align:baseline'>"
                             "<tr><td style='vertical-align:baseline'>a</td></tr>"
                             "<tr><td style='vertical-align:baseline'>b</td></tr></table>";
    struct Case {
        std::string inside;
        double baseline;  // below the inline-block's top
    } cases[] = {
        {"<div>q</div>" + rows, 16},
        {rows, 40},
        {rows + "<div>q</div>", 56},
    };
    for (const Case& c : cases) {
        Laid l("<div id=d>x<span id=ib style='display:inline-block'>" + c.inside + "</span></div>",
               std::string(kTableCss) + "div { font-size: 20px }");
        Box* d = l.by_id("d");
        ASSERT_GT(gc::vec_len(d->runs), 0u) << c.inside;
        EXPECT_EQ(itest::run(d, 0)->y - l.by_id("ib")->y, c.baseline) << c.inside;
    }
}

TEST(TableLayout, TableIsNeverNarrowerThanItsColumns) {
    // A specified width below the columns and spacing, fixed or automatic, and an available
    // width below the columns' minimum: the table takes the columns' width, and its caption too.
    struct Case {
        const char* html;
        double width;
    } cases[] = {
        {"<table id=t style='table-layout:fixed; width:9px; border-spacing:42px 0'><tr><td style='width:16px'></td>"
         "</tr></table>",
         100},
        {"<table id=t style='width:10px'><caption id=c>x</caption><tr><td>xxxx</td><td>xx</td></tr></table>", 96},
        {"<div style='width:50px'><table id=t><caption id=c>x</caption><tr><td>xxxx</td><td>xx</td></tr></table></div>",
         96},
        {"<table id=t style='width:200px'><tr><td>xxxx</td></tr></table>", 200},
    };
    for (const Case& c : cases) {
        Laid l(c.html, kTableCss);
        EXPECT_EQ(l.by_id("t")->w, c.width) << c.html;
        if (Box* cap = l.by_id("c")) {
            EXPECT_EQ(cap->w, c.width) << c.html;
        }
    }
}

TEST(TableLayout, MinAndMaxWidthBoundACellsWidth) {
    struct Case {
        const char* cell;
        double width;  // border box
    } cases[] = {
        {"width:300px; max-width:100px", 100},
        {"width:50px; min-width:80px", 80},
        {"width:200px; max-width:150px; min-width:160px", 160},  // the minimum wins
        {"width:200px; max-width:50%", 200},                     // a percentage bound is left out
        {"width:300px; max-width:100px; padding:0 5px", 110},
    };
    for (const Case& c : cases) {
        for (const char* layout : {"auto", "fixed"}) {
            Laid l(std::string("<table style='table-layout:") + layout + "'><tr><td id=a style='height:10px; " +
                       c.cell + "'></td></tr></table>",
                   kTableCss);
            EXPECT_EQ(l.by_id("a")->w, c.width) << c.cell << " " << layout;
        }
    }
}

TEST(TableLayout, SpacingResolvesPercentagesOnlyInLayout) {
    Laid l("<table id=t style='border-spacing: 10%'><tr><td id=a style='width:40px'></td></tr></table>"
           "<table id=c style='border-spacing: 5px; border-collapse: collapse'><tr><td id=b style='width:40px'></td>"
           "</tr></table>",
           kTableCss);
    Box* t = l.by_id("t");
    EXPECT_EQ(flow::table_hspacing(t), 0);
    // Shrink-to-fit gives 40 (intrinsic widths count no percentage spacing); layout resolves
    // 10% of that and the table widens to hold the spacing beside its column.
    EXPECT_EQ(t->w, 48);
    EXPECT_EQ(l.by_id("a")->x - t->x, 4);  // 10% of 40
    Box* c = l.by_id("c");
    EXPECT_EQ(flow::table_hspacing(c), 0);
    EXPECT_EQ(l.by_id("b")->x, c->x);
    EXPECT_EQ(c->w, 40);
}

TEST(TableLayout, ColumnBoxesGiveWidths) {
    // A column group without columns stands for one column; columns of a group apply one by one;
    // a column box past the last column changes nothing.
    Laid l("<table style='table-layout:fixed; width:300px'><col style='width:50px'>"
           "<colgroup style='width:100px'></colgroup><colgroup><col style='width:20%'><col style='width:90px'>"
           "</colgroup><col style='width:999px'><tr><td id=a></td><td id=b></td><td id=c></td><td id=d></td></tr>"
           "</table>",
           kTableCss);
    EXPECT_EQ(l.by_id("a")->w, 50);
    EXPECT_EQ(l.by_id("b")->w, 100);
    EXPECT_EQ(l.by_id("c")->w, 60);
    EXPECT_EQ(l.by_id("d")->w, 90);
    EXPECT_EQ(l.by_id("d")->x - l.by_id("a")->x, 210);
}

TEST(TableLayout, CellLaidOutTwiceKeepsItsTextOnce) {
    // A percentage height makes the cell's content depend on its height: laid out twice.
    Laid l("<table><tr><td id=a style='height:10%'>ab cd <span id=s>ef</span></td></tr></table>", kTableCss);
    Box* a = l.by_id("a");
    uint64_t runs = gc::vec_len(a->runs);
    EXPECT_EQ(runs, 3u);
    EXPECT_EQ(gc::vec_len(a->lines), 1u);
    EXPECT_EQ(gc::vec_len(l.by_id("s")->frags), 1u);
    // A second layout of the whole tree keeps the counts.
    ASSERT_EQ(flow::relayout_document(l.root, 800, 600), 0u);
    EXPECT_EQ(gc::vec_len(a->runs), runs);
    EXPECT_EQ(gc::vec_len(l.by_id("s")->frags), 1u);
}

Box* nest_box(Box* parent, int32_t kind, uint32_t flags, uint32_t display) {
    Style* s = itest::new_style();
    s->display = display;
    Result<Box*> b = box::box_new(kind, s, nullptr);
    EXPECT_EQ(b.status, 0u);
    b.value->flags = flags;
    if (parent) {
        EXPECT_EQ(box::box_add(parent, b.value), 0u);
    }
    return b.value;
}

// Tables nested past the limit leave their content unlaid instead of overflowing the stack.
TEST(TableLayout, ThousandsOfNestedTablesStayOnTheStack) {
    Box* root = nest_box(nullptr, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc, build::DISPLAY_BLOCK);
    Box* p = root;
    std::vector<Box*> tables;
    for (int i = 0; i < 3000; i++) {
        Box* t = nest_box(p, box::KIND_TABLE, box::bf_table | box::bf_bfc, build::DISPLAY_TABLE);
        Box* r = nest_box(t, box::KIND_BLOCK, box::bf_block_kids, build::DISPLAY_TABLE_ROW);
        p = nest_box(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc, build::DISPLAY_TABLE_CELL);
        tables.push_back(t);
    }
    Box* leaf = nest_box(p, box::KIND_BLOCK, box::bf_block_kids, build::DISPLAY_BLOCK);
    leaf->style->lengths[box::SLOT_H] = 5;
    leaf->style->units[box::SLOT_H] = box::UNIT_PX;
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    EXPECT_EQ(leaf->h, 0);
    EXPECT_EQ(tables[flow::TABLE_NEST_MAX]->h, 0);
    EXPECT_EQ(tables[0]->h, 0);  // nothing below the limit has a height
    Box* r2 = nest_box(nullptr, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc, build::DISPLAY_BLOCK);
    p = r2;
    for (int i = 0; i < 3; i++) {
        Box* t = nest_box(p, box::KIND_TABLE, box::bf_table | box::bf_bfc, build::DISPLAY_TABLE);
        Box* r = nest_box(t, box::KIND_BLOCK, box::bf_block_kids, build::DISPLAY_TABLE_ROW);
        p = nest_box(r, box::KIND_BLOCK, box::bf_block_kids | box::bf_bfc, build::DISPLAY_TABLE_CELL);
    }
    Box* leaf2 = nest_box(p, box::KIND_BLOCK, box::bf_block_kids, build::DISPLAY_BLOCK);
    leaf2->style->lengths[box::SLOT_H] = 5;
    leaf2->style->units[box::SLOT_H] = box::UNIT_PX;
    ASSERT_EQ(flow::layout_document(r2, 800, 600), 0u);
    EXPECT_EQ(leaf2->h, 5);
    EXPECT_EQ(box::box_kid(r2, 0)->h, 5);
}

}  // namespace

TEST(TableLayout, CellsHoldTheirFloatsAndTheirChildrensMargins) {
    // A cell starts a block formatting context: a float alone in it gives it height, and the
    // margins of its children stay inside it instead of collapsing through it.
    Laid l("<table><tr><td id=a><div style='float:left;width:20px;height:30px'></div></td>"
           "<td id=b><div id=m style='margin:10px 0;height:5px'></div></td></tr></table>",
           kTableCss);
    EXPECT_EQ(l.by_id("a")->h, 30);
    EXPECT_EQ(l.by_id("b")->h, 30);
    EXPECT_EQ(l.by_id("m")->y - l.by_id("b")->y, 10);
    Laid alone("<table><tr><td id=c><div style='margin:10px 0;height:5px'></div></td></tr></table>", kTableCss);
    EXPECT_EQ(alone.by_id("c")->h, 25);
}
