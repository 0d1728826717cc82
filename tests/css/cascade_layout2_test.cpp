// The grid, gap, table and justify step of the style computation, through compute_style.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cascade_test_util.h"
#include "css/cascade_layout2.h"

namespace {

// The Style of an element whose only declarations are the block text, over the parent.
Style* style_of(const std::string& css, const Style* parent = nullptr) {
    // The helper skips selectors and the cascade over a sheet: it parses the block, offers its
    // declarations to the winners by hand and computes the style. It checks with EXPECT because
    // ASSERT needs a function returning void, so callers have to test the result for null
    // themselves.
    Result<DeclVec*> decls = cascade::parse_block_declarations(ctest::parse(css));
    EXPECT_EQ(decls.status, 0u) << css;
    auto w = std::make_unique<Winners>();
    cascade::winner_new(*w);
    for (uint64_t i = 0; i < cascade::decls_count(decls.value); i++) {
        // Winners are stored by property id, so a declaration whose id lies at or past prop_count
        // has no place there and is left out.
        Decl* d = cascade::decls_at(decls.value, i);
        // Rank and specificity are equal for all declarations and the position serves as the
        // order, so the later of two declarations of one property wins.
        if (d->id < cascade::prop_count) cascade::winner_offer(*w, d->id, d, 0, 0, uint32_t(i));
    }
    Result<Style*> s = cascade::compute_style(*w, parent);
    EXPECT_EQ(s.status, 0u) << css;
    return s.value;
}

TEST(Layout2, TemplatesAndInheritance) {
    Style* parent = style_of(
        "display: grid; grid-template-columns: [a] repeat(2, 1fr) 10px; grid-template-rows: 20px;"
        "grid-template-areas: 'h h' 'm s'; grid-auto-rows: minmax(10px, auto); grid-auto-flow: column dense");
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(cascade::style_is_grid(parent));
    // repeat(2, 1fr) is expanded into two tracks, and 10px makes the third. The line name [a] is
    // counted separately.
    ASSERT_EQ(track::tracklist_count(cascade::style_grid_columns(parent)), 3u);
    EXPECT_EQ(track::tracklist_name_count(cascade::style_grid_columns(parent)), 1u);
    EXPECT_EQ(track::tracklist_count(cascade::style_grid_rows(parent)), 1u);
    ASSERT_NE(cascade::style_grid_areas(parent), nullptr);
    // The template has four cells but three distinct names, h, m and s; h spans two cells and
    // counts once.
    EXPECT_EQ(track::areamap_count(cascade::style_grid_areas(parent)), 3u);
    EXPECT_EQ(track::tracklist_count(cascade::style_grid_auto_rows(parent)), 1u);
    EXPECT_EQ(cascade::style_grid_auto_columns(parent), nullptr);
    // The value 3 stands for column and dense together.
    EXPECT_EQ(cascade::style_grid_flow(parent), 3u);

    // inherit shares the parent's very record; initial and no declaration leave none.
    Style* child = style_of(
        "grid-template-columns: inherit; grid-template-areas: inherit; grid-template-rows: initial;"
        "grid-auto-flow: inherit", parent);
    EXPECT_EQ(cascade::style_grid_columns(child), cascade::style_grid_columns(parent));
    EXPECT_EQ(cascade::style_grid_areas(child), cascade::style_grid_areas(parent));
    EXPECT_EQ(cascade::style_grid_rows(child), nullptr);
    // The parent has auto rows but the child does not declare them, so the null shows that grid
    // properties do not come down by themselves.
    EXPECT_EQ(cascade::style_grid_auto_rows(child), nullptr);
    EXPECT_EQ(cascade::style_grid_flow(child), 3u);
    // display is not inherited either, so taking over the parent's tracks does not make the child
    // a grid.
    EXPECT_FALSE(cascade::style_is_grid(child));

    // Huge sizes reach the grid layout finite and bounded.
    Style* big = style_of("grid-template-columns: 1e999fr 1e300px");
    ASSERT_EQ(track::tracklist_count(cascade::style_grid_columns(big)), 2u);
    EXPECT_EQ(track::tracklist_at(cascade::style_grid_columns(big), 0)->max_value, cascade::STYLE_NUMBER_MAX);
    EXPECT_EQ(track::tracklist_at(cascade::style_grid_columns(big), 1)->min_value, cascade::STYLE_NUMBER_MAX);
}

TEST(Layout2, Placement) {
    Style* parent = style_of("grid-column: 2 / span 3; grid-row: a 2");
    ASSERT_NE(parent, nullptr);
    const GridPlace* p = cascade::style_grid_place(parent);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->col_start.kind, track::LINE_NUMBER);
    EXPECT_EQ(p->col_start.number, 2);
    EXPECT_EQ(p->col_end.kind, track::LINE_SPAN);
    EXPECT_EQ(p->col_end.number, 3);
    EXPECT_EQ(p->row_start.kind, track::LINE_NAME);
    // A named line keeps its count beside the name: "a 2" is the second line called a, so kind is
    // LINE_NAME and number is 2.
    EXPECT_EQ(p->row_start.number, 2);
    EXPECT_EQ(ctest::text(p->row_start.name), "a");
    EXPECT_EQ(p->row_end.kind, track::LINE_AUTO);  // a two-item first part is not repeated

    // Placement is not inherited; a declared inherit takes the parent's line.
    EXPECT_EQ(cascade::style_grid_place(style_of("color: red", parent)), nullptr);
    const GridPlace* q = cascade::style_grid_place(style_of("grid-row-start: inherit; grid-column-end: 0", parent));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->row_start.kind, track::LINE_NAME);
    EXPECT_EQ(q->col_end.kind, track::LINE_AUTO);  // 0 is no line
    // Once one line is declared the record exists, and the lines left undeclared in it read as
    // auto.
    EXPECT_EQ(q->col_start.kind, track::LINE_AUTO);

    // Line numbers and spans are held at +-10000 before they become integers.
    const GridPlace* huge =
        cascade::style_grid_place(style_of("grid-row: 1000000000 / span 1000000000; grid-column: -99999999999"));
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->row_start.kind, track::LINE_NUMBER);
    EXPECT_EQ(huge->row_start.number, 10000);
    EXPECT_EQ(huge->row_end.kind, track::LINE_SPAN);
    EXPECT_EQ(huge->row_end.number, 10000);
    // -99999999999 would not fit a 32-bit integer, so limiting it after the conversion would be
    // too late.
    EXPECT_EQ(huge->col_start.number, -10000);
}

TEST(Layout2, GapsAndBorderSpacing) {
    Style* s = style_of("row-gap: normal; column-gap: 10%; border-spacing: 2px 3px");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cascade::style_length(s, cascade::SLOT_ROW_GAP), 0);
    // normal computes to a plain zero in pixels, not to a value of its own.
    EXPECT_EQ(cascade::style_unit(s, cascade::SLOT_ROW_GAP), cascade::UNIT_PX);
    // A percentage is kept as the number 10 with its unit, because the size it refers to is known
    // only at layout. Length and unit must therefore be read together.
    EXPECT_EQ(cascade::style_length(s, cascade::SLOT_COLUMN_GAP), 10);
    EXPECT_EQ(cascade::style_unit(s, cascade::SLOT_COLUMN_GAP), cascade::UNIT_PCT);
    EXPECT_EQ(cascade::style_length(s, cascade::SLOT_SPACING_H), 2);
    EXPECT_EQ(cascade::style_length(s, cascade::SLOT_SPACING_V), 3);

    // Border spacing is inherited, gaps are not; a negative computed gap becomes 0.
    Style* child = style_of("row-gap: calc(2px - 5px); column-gap: 1em; font-size: 20px", s);
    EXPECT_EQ(cascade::style_length(child, cascade::SLOT_SPACING_H), 2);
    EXPECT_EQ(cascade::style_length(child, cascade::SLOT_SPACING_V), 3);
    EXPECT_EQ(cascade::style_length(child, cascade::SLOT_ROW_GAP), 0);
    EXPECT_EQ(cascade::style_length(child, cascade::SLOT_COLUMN_GAP), 20);
    // An explicit initial stops the inheritance of border spacing. An inherited gap brings its
    // unit along, so 10% stays a percentage and does not turn into 10px.
    Style* reset = style_of("border-spacing: initial; column-gap: inherit", s);
    EXPECT_EQ(cascade::style_length(reset, cascade::SLOT_SPACING_H), 0);
    EXPECT_EQ(cascade::style_length(reset, cascade::SLOT_COLUMN_GAP), 10);
    EXPECT_EQ(cascade::style_unit(reset, cascade::SLOT_COLUMN_GAP), cascade::UNIT_PCT);
    EXPECT_EQ(cascade::style_length(style_of("row-gap: 1e999px"), cascade::SLOT_ROW_GAP), cascade::STYLE_NUMBER_MAX);
}

TEST(Layout2, JustifyAndTable) {
    uint32_t center = 0;
    // The code for center is taken from the value parser itself, so the table below does not
    // depend on its number.
    ASSERT_TRUE(cascade::value_align_items(cascade::non_ws_at(ctest::parse("center"), 0), &center));
    // The first row holds the defaults: 7 for justify-items and 0 for the rest. 7 is also what
    // legacy gives, for justify-self too, while auto leaves justify-self at 0. In the last row an
    // unknown keyword leaves the default in place.
    struct Case {
        const char* css;
        uint32_t justify_items, justify_self, table_layout, border_collapse, caption_side, empty_cells;
    } cases[] = {
        {"color: red", 7, 0, 0, 0, 0, 0},
        {"justify-items: legacy; justify-self: auto", 7, 0, 0, 0, 0, 0},
        {"justify-items: center; justify-self: legacy", center, 7, 0, 0, 0, 0},
        {"justify-self: center", 7, center, 0, 0, 0, 0},
        {"table-layout: fixed; border-collapse: collapse; caption-side: bottom; empty-cells: hide", 7, 0, 1, 1, 1,
         1},
        {"table-layout: sideways", 7, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Style* s = style_of(c.css);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(cascade::style_justify_items(s), c.justify_items) << c.css;
        EXPECT_EQ(cascade::style_justify_self(s), c.justify_self) << c.css;
        EXPECT_EQ(cascade::style_table_layout(s), c.table_layout) << c.css;
        EXPECT_EQ(cascade::style_border_collapse(s), c.border_collapse) << c.css;
        EXPECT_EQ(cascade::style_caption_side(s), c.caption_side) << c.css;
        EXPECT_EQ(cascade::style_empty_cells(s), c.empty_cells) << c.css;
    }
    // The three inherited table properties come down to a caption that declares nothing;
    // table-layout does not.
    Style* table = style_of("display: table; table-layout: fixed; caption-side: bottom; border-collapse: collapse");
    Style* caption = style_of("display: table-caption", table);
    EXPECT_EQ(cascade::style_caption_side(caption), 1u);
    EXPECT_EQ(cascade::style_border_collapse(caption), 1u);
    EXPECT_EQ(cascade::style_table_layout(caption), 0u);
    // For an inherited property unset acts like inherit, so the table's bottom comes through,
    // while initial goes back to 0.
    EXPECT_EQ(cascade::style_caption_side(style_of("caption-side: unset", table)), 1u);
    EXPECT_EQ(cascade::style_caption_side(style_of("caption-side: initial", table)), 0u);

    // The table parts are not one unbroken range of display codes: 9 and 17 belong to them, but
    // 11, which lies between, does not. Replacing the test by two bounds would let 11 in.
    EXPECT_FALSE(cascade::style_is_table_part(8));
    EXPECT_FALSE(cascade::style_is_table_part(11));
    EXPECT_TRUE(cascade::style_is_table_part(17));
    EXPECT_TRUE(cascade::style_is_table_part(9));
    EXPECT_FALSE(cascade::style_is_table_part(18));
}

// With a null style the getters answer null or 0 and the setters do nothing, so callers need no
// check of their own.
TEST(Layout2, ClipFieldsTakeNoStyle) {
    EXPECT_EQ(cascade::style_clip_path(nullptr), nullptr);
    EXPECT_EQ(cascade::style_clip_alt(nullptr), nullptr);
    EXPECT_EQ(cascade::style_clip_rule(nullptr), 0u);
    cascade::style_set_clip_path(nullptr, nullptr);
    cascade::style_set_clip_alt(nullptr, nullptr);
    Result<Style*> s = cascade::style_initial();
    ASSERT_EQ(s.status, 0u);
    Result<Form*> f = clip::form_neu();
    ASSERT_EQ(f.status, 0u);
    cascade::style_set_clip_path(s.value, f.value);
    // The setter stores the pointer it is given: the getter returns the same object, not an equal
    // copy. The grid rows below are held to the same rule.
    EXPECT_EQ(cascade::style_clip_path(s.value), f.value);
    Result<TrackList*> l = track::tracklist_new();
    cascade::style_set_grid_rows(s.value, l.value);
    EXPECT_EQ(cascade::style_grid_rows(s.value), l.value);
}

}  // namespace
