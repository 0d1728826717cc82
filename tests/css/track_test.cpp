/*
 * Checks the grid track structures and the readers that fill them from CSS values. Text goes
 * through value_list or value_one, which run the tokenizer and the component value parser, and the
 * cascade readers then write codes to out-parameters or return a TrackList. The helpers text_of
 * and list_text turn names and lists back into text, so the tables can compare plain strings. The
 * structures belong to the garbage collector: the tests free nothing, and one of them forces a
 * collection to see that a list keeps its contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "css/cascade_values.h"
#include "css/track.h"
#include "css/value_text.h"
#include "html/node.h"
#include "foundation/gc.h"

using testing_css::value_list;
using testing_css::value_one;

namespace {

TEST(Track, Constructors) {
    // A flexible size can only be a maximum, so 1fr is stored as minimum auto with value 0 and
    // maximum 1fr. A length, as in the 10 below, fills both ends.
    Result<Track*> fr = track::track_fixed(track::BREADTH_FR, 1);
    ASSERT_EQ(fr.status, 0u);
    EXPECT_EQ(fr.value->min_kind, track::BREADTH_AUTO);
    EXPECT_EQ(fr.value->min_value, 0);
    EXPECT_EQ(fr.value->max_kind, track::BREADTH_FR);
    EXPECT_EQ(fr.value->max_value, 1);
    EXPECT_EQ(fr.value->fit_kind, track::BREADTH_AUTO);
    EXPECT_EQ(fr.value->is_fit, 0u);
    EXPECT_TRUE(track::ts_is_flexible(track::track_max_kind(fr.value)));
    EXPECT_FALSE(track::ts_is_flexible(track::track_min_kind(fr.value)));

    Result<Track*> px = track::track_fixed(track::BREADTH_LENGTH, 10);
    ASSERT_EQ(px.status, 0u);
    EXPECT_EQ(px.value->min_kind, track::BREADTH_LENGTH);
    EXPECT_EQ(px.value->max_value, 10);

    // Kinds 2 to 4 are the ones sized by content: auto, min-content and max-content. Lengths,
    // percentages and fr are not.
    for (uint32_t k = 0; k <= 6; k++) EXPECT_EQ(track::ts_is_intrinsic(k), k >= 2 && k <= 4) << k;

    Result<GridPlace*> gp = track::gridplace_new();
    ASSERT_EQ(gp.status, 0u);
    EXPECT_EQ(gp.value->row_end.kind, track::LINE_AUTO);
    EXPECT_EQ(gp.value->col_start.name, nullptr);
}

TEST(Track, ListsSurviveCollection) {
    Result<TrackList*> l = track::tracklist_new();
    ASSERT_EQ(l.status, 0u);
    EXPECT_EQ(track::tracklist_count(l.value), 0u);
    EXPECT_EQ(track::tracklist_count(nullptr), 0u);
    for (int i = 0; i < 100; i++) {
        // Each track carries its own index as its value, so a lost or moved entry shows up in the
        // check of index 99.
        Result<Track*> t = track::track_fixed(track::BREADTH_LENGTH, i);
        ASSERT_EQ(t.status, 0u);
        ASSERT_EQ(gc::vec_push_ref(l.value->tracks, t.value), 0u);
    }
    Result<Chain*> name = node::chain_new();
    ASSERT_EQ(name.status, 0u);
    ASSERT_EQ(node::chain_push(name.value, 'a').status, 0u);
    Result<LineName*> ln = track::linename_new(name.value, 3);
    ASSERT_EQ(ln.status, 0u);
    ASSERT_EQ(gc::vec_push_ref(l.value->names, ln.value), 0u);
    // Drops the test's own pointers to the name and its line. After the collection they can be
    // relied on only if the collector followed the references held by the list.
    name.value = nullptr;
    ln.value = nullptr;
    gc::collect();
    EXPECT_EQ(track::tracklist_count(l.value), 100u);
    EXPECT_EQ(track::tracklist_at(l.value, 99)->max_value, 99);
    // An index equal to the count is already outside and answers null, for tracks and for names
    // alike.
    EXPECT_EQ(track::tracklist_at(l.value, 100), nullptr);
    ASSERT_EQ(track::tracklist_name_count(l.value), 1u);
    EXPECT_EQ(track::tracklist_name_at(l.value, 0)->line, 3u);
    EXPECT_EQ(node::chain_at(track::tracklist_name_at(l.value, 0)->name, 0), uint32_t('a'));
    EXPECT_EQ(track::tracklist_name_at(l.value, 1), nullptr);

    // The arguments are columns, then rows. The count is of something else than the 3 by 2 cells,
    // since a new map answers 0.
    Result<AreaMap*> m = track::areamap_new(3, 2);
    ASSERT_EQ(m.status, 0u);
    EXPECT_EQ(track::areamap_count(m.value), 0u);
    EXPECT_EQ(m.value->columns, 3u);
    EXPECT_EQ(m.value->rows, 2u);
}

// --- Grid lines of the placement properties ---

std::string text_of(const Chain* c) {
    std::string s;
    // Each code point is narrowed to one char, so this holds for ASCII names only, which is what
    // the tables use.
    for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
    return s;
}

TEST(GridLine, Kinds) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t kind;
        double number;
        const char* name;
    } cases[] = {
        {"auto", true, 0, 0, ""},
        {"AUTO", true, 0, 0, ""},
        {"span", true, 2, 1, ""},
        {"span 0", true, 2, 1, ""},
        {"span -3", true, 2, 1, ""},
        {"span 2.7", true, 2, 2, ""},
        {"3 span", true, 2, 3, ""},
        {"0", false, 0, 0, ""},
        {"0.5", false, 0, 0, ""},
        {"-1", true, 1, -1, ""},
        {"2.9", true, 1, 2, ""},
        {"a", true, 3, 1, "a"},
        {"a 2", true, 3, 2, "a"},
        {"2 a", true, 3, 2, "a"},
        {"2 a 3", true, 3, 3, "a"},
        {"span a 2.5", true, 4, 2.5, "a"},
        {"a span", true, 4, 1, "a"},
        {"auto a", false, 0, 0, ""},
        {"span auto", false, 0, 0, ""},
        {"10px", false, 0, 0, ""},
        {"\"a\"", false, 0, 0, ""},
        {"", false, 0, 0, ""},
        // Huge numbers are held at +-10000 before any integer is made of them.
        {"1000000000", true, 1, 10000, ""},
        {"-1e999", true, 1, -10000, ""},
        {"span 1000000000", true, 2, 10000, ""},
        {"span 1e400", true, 2, 10000, ""},
        {"a -1e30", true, 3, -10000, "a"},
        {"span a 1e300", true, 4, 10000, "a"},
    };
    for (const auto& c : cases) {
        // The 99 is no valid kind, so a refused value that left its output untouched would be
        // noticed.
        uint32_t kind = 99;
        double number = 99;
        Chain* name = nullptr;
        EXPECT_EQ(cascade::parse_grid_line(value_list(c.text), &kind, &number, &name), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(kind, 0u) << c.text;  // outputs are reset first
            continue;
        }
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(text_of(name), c.name) << c.text;
    }
}

TEST(GridLine, TableAndJustifyKeywords) {
    using Reader = bool (*)(const Cv*, uint32_t*);
    // The readers share one signature, which lets a single table cover different properties.
    // Keywords match in any letter case, and legacy answers the same code as stretch.
    struct Case {
        Reader read;
        const char* text;
        bool ok;
        uint32_t code;
    } cases[] = {
        {cascade::value_table_layout, "auto", true, 0},     {cascade::value_table_layout, "Fixed", true, 1},
        {cascade::value_table_layout, "none", false, 0},    {cascade::value_border_collapse, "separate", true, 0},
        {cascade::value_border_collapse, "collapse", true, 1}, {cascade::value_border_collapse, "hide", false, 0},
        {cascade::value_caption_side, "top", true, 0},      {cascade::value_caption_side, "BOTTOM", true, 1},
        {cascade::value_caption_side, "left", false, 0},    {cascade::value_empty_cells, "show", true, 0},
        {cascade::value_empty_cells, "hide", true, 1},      {cascade::value_empty_cells, "inherit", false, 0},
        {cascade::value_justify_items, "legacy", true, 7},  {cascade::value_justify_items, "stretch", true, 7},
        {cascade::value_justify_items, "sideways", false, 0},
    };
    for (const auto& c : cases) {
        // Unlike parse_grid_line, these readers write nothing on failure. The 77 lies outside the
        // expected codes and has to survive a refused word.
        uint32_t code = 77;
        EXPECT_EQ(c.read(value_one(c.text), &code), c.ok) << c.text;
        EXPECT_EQ(code, c.ok ? c.code : 77u) << c.text;  // a refused word leaves the field alone
    }
    // Compares the two properties with each other instead of with a number: center must have one
    // code for both, whatever it is.
    uint32_t code = 0;
    EXPECT_TRUE(cascade::value_justify_items(value_one("center"), &code));
    uint32_t center = 0;
    EXPECT_TRUE(cascade::value_align_items(value_one("center"), &center));
    EXPECT_EQ(code, center);
}

TEST(GridLine, AutoFlow) {
    // The code is made of two bits, 1 for column and 2 for dense, so "column dense" is 3 and
    // "dense row" is 2. With both directions given, "row column" ends as column.
    struct Case {
        const char* text;
        bool ok;
        uint32_t code;
    } cases[] = {{"column dense", true, 3}, {"dense", true, 2}, {"row column", true, 1},
                 {"row", true, 0},          {"dense row", true, 2}, {"row sideways", false, 0}, {"", false, 0}};
    for (const auto& c : cases) {
        uint32_t code = 9;
        EXPECT_EQ(cascade::value_grid_flow(value_list(c.text), &code), c.ok) << c.text;
        EXPECT_EQ(code, c.ok ? c.code : 9u) << c.text;
    }
}

// --- Track lists: line numbers across repeat(), names and sizes of each track ---

// The list as text: each track "min/max" by kind letter and value, each line name "name@line".
std::string list_text(const TrackList* l) {
    // The letter is looked up by the kind's number, so this order has to follow the BREADTH
    // constants; a new or moved kind needs a change here too.
    static const char kinds[] = "lpaimfx";  // length, pct, auto, min-, max-content, fr, mixed
    std::string s;
    for (uint64_t i = 0; i < track::tracklist_count(l); i++) {
        const Track* t = track::tracklist_at(l, i);
        char buf[96];
        // The exclamation mark shows is_fit, but the limit is not printed: fit-content(10px) reads
        // a0/m0! without the 10.
        snprintf(buf, sizeof buf, "%s%c%g/%c%g%s", i ? " " : "", kinds[t->min_kind], t->min_value, kinds[t->max_kind],
                 t->max_value, t->is_fit ? "!" : "");
        s += buf;
    }
    // Names come after all the tracks, in the order the list stores them, not between the tracks
    // they separate.
    for (uint64_t i = 0; i < track::tracklist_name_count(l); i++) {
        const LineName* n = track::tracklist_name_at(l, i);
        s += " " + text_of(n->name) + "@" + std::to_string(n->line);
    }
    return s;
}

TEST(TrackList, LineNumbersAcrossRepeat) {
    // A name's line is one more than the number of tracks before it. In the second row a and r
    // stand before any track and get 1, s follows the first repeated track and gets 2, and e
    // follows both and gets 3. Names inside repeat() are listed once, for the first round, and an
    // auto-fit or auto-fill repeat counts as a single round. A repeat() without any track makes
    // the whole list invalid.
    struct Case {
        const char* text;
        const char* want;  // "" for an invalid list
    } cases[] = {
        {"[a] 10px [b]", "l10/l10 a@1 b@2"},
        {"[a] repeat(2, [r] 1fr [s]) [e] 5%", "a0/f1 a0/f1 p5/p5 a@1 r@1 s@2 e@3"},
        {"repeat(2, 1px) [x] repeat(auto-fit, [y] 2px) [z] 3px", "l1/l1 l1/l1 l2/l2 l3/l3 x@3 y@3 z@4"},
        {"[A a] minmax(min-content, 1fr) fit-content(10px)", "i0/f1 a0/m0! A@1 a@1"},
        {"repeat(2, [a b])", ""},
        {"repeat(auto-fill, 1px) repeat(2, 2px)", "l1/l1 l2/l2 l2/l2"},
        {"[a] [b] 1px", "l1/l1 a@1 b@1"},
        {"10px [a", "l10/l10 a@2"},  // the block closes at the end of the value
    };
    for (const Case& c : cases) {
        Result<TrackList*> r = cascade::parse_track_list(value_list(c.text), 16, 16);
        // Status 0 is expected for invalid lists too, so it says nothing about the syntax; a
        // refused list is recognised by its empty text in the next check.
        ASSERT_EQ(r.status, 0u);
        EXPECT_EQ(list_text(r.value), c.want) << c.text;
    }
}

}  // namespace
