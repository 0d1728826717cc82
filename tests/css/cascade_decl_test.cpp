// Declarations, the declaration builder with its shorthands, and declaration blocks.
#include "css/cascade_decl.h"

#include <gtest/gtest.h>

#include "cascade_test_util.h"
#include "css/cascade_media.h"

namespace {

using ctest::block;
using ctest::build;
using ctest::parse;

// One row of a table. The want text lists the declarations in the order they are made, as id=value
// joined by "; ". Angle brackets mark a value that is still a list, a trailing ! marks importance,
// and ids 197 and 198 show the property name in parentheses. An empty want means that nothing was
// declared.
struct Case {
    const char* name;
    const char* value;
    const char* want;
};

// Runs the builder alone on each row, without the value check that block parsing adds, so the
// tables can expect results such as margin: red. EXPECT is used rather than ASSERT, so a failing
// row prints its name and value and the rows after it still run.
void run(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(build(cases[i].name, cases[i].value), cases[i].want) << cases[i].name << ": " << cases[i].value;
}
// The count comes from sizeof, so the argument must be the array itself. A pointer would compile
// too, but would give a wrong count.
#define RUN(cases) run(cases, sizeof(cases) / sizeof(cases[0]))

// --- Declarations and value lists ---

TEST(CascadeDecl, CompactionAndTheSwitchWord) {
    // Without a space the value is a list of one item, which is compacted to the bare item and
    // prints without brackets.
    EXPECT_EQ(block("color:red"), "1=red");
    // The space after the colon is an item of its own, so the list has two items and stays a list.
    // This is why most block results further down look like < red>.
    EXPECT_EQ(block("color: red"), "1=< red>");
    // With the switch on, even a one-item list is left as it is. The switch is global, so it has
    // to go back to 0 here, or the expected texts of the tests that follow would gain brackets.
    cascade::rohwerte_setzen(1);
    EXPECT_EQ(block("color:red"), "1=<red>");
    cascade::rohwerte_setzen(0);
    EXPECT_EQ(cascade::rohwerte_an(), 0);
    // A one-item list around whitespace or around a list stays a list.
    Cv* ws = parse(" ");
    // Pointers are compared here: getting the same object back shows that nothing was unwrapped or
    // copied.
    EXPECT_EQ(cascade::wert_kompakt(ws), ws);
    // The parsed text is already a list, so wrapping it gives a one-item list whose item is itself
    // a list.
    Result<Cv*> outer = cascade::single_value(parse("a"));
    EXPECT_EQ(cascade::wert_kompakt(outer.value), outer.value);
    EXPECT_EQ(cascade::wert_kompakt(nullptr), nullptr);
}

TEST(CascadeDecl, ValueListView) {
    Cv* list = parse(" red ");
    // " red " parses to three items: space, red, space. The non_ws functions skip the spaces, so
    // they count one item and find red at index 0, while wert_count sees all three.
    EXPECT_EQ(cascade::non_ws_count(list), 1u);
    EXPECT_EQ(ctest::item(cascade::non_ws_at(list, 0)), "red");
    EXPECT_EQ(cascade::non_ws_at(list, 1), nullptr);
    // The item functions also take a value that is not a list and treat it as a list of one. A
    // lone space then has no items to offer, and red is its own item 0 with null after it.
    Cv* ws = cv::cv_kid(list, 0);
    Cv* red = cv::cv_kid(list, 1);
    EXPECT_EQ(cascade::non_ws_count(ws), 0u);
    EXPECT_EQ(cascade::non_ws_count(red), 1u);
    EXPECT_EQ(cascade::wert_at(red, 0), red);
    EXPECT_EQ(cascade::wert_at(red, 1), nullptr);
    EXPECT_EQ(cascade::wert_count(nullptr), 0u);
    EXPECT_EQ(cascade::wert_count(list), 3u);
    EXPECT_TRUE(cascade::ist_wertliste(list));
    EXPECT_FALSE(cascade::ist_wertliste(red));
    EXPECT_FALSE(cascade::ist_wertliste(nullptr));
}

TEST(CascadeDecl, BoxIndex) {
    // The row is the number of values written, the column is the side in the order top, right,
    // bottom, left, and the entry is the index of the value to use. With three values, left (side
    // 3) takes value 1, the same as right. Counts 0 and 5 get the four-value mapping, so box_index
    // does not reject a bad count; the shorthand has to do that before it uses the index.
    const uint64_t want[6][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    for (uint64_t n = 0; n < 6; n++)
        for (uint64_t i = 0; i < 4; i++) EXPECT_EQ(cascade::box_index(n, i), want[n][i]) << n << " " << i;
}

TEST(CascadeDecl, CustomConstructorKeepsValueAndName) {
    Cv* v = parse("red");
    // The value is a one-item list, which an ordinary property would compact. A custom property
    // has to keep it as parsed, so the same pointer is expected back. The last argument sets the
    // importance flag.
    Result<Decl*> d = cascade::decl_new_custom(ctest::chain("--x"), v, true);
    ASSERT_EQ(d.status, 0u);
    EXPECT_EQ(d.value->value, v);  // never compacted
    EXPECT_EQ(d.value->id, cascade::prop_custom);
    EXPECT_EQ(d.value->important, 1u);
}

// --- Builder routing and box shorthands ---

TEST(CascadeDecl, Routing) {
    // A value with var() anywhere in it, even inside calc(), cannot be split yet. It is kept whole
    // under id 197 with the property name as written, so COLOR stays in capitals. Custom
    // properties go to id 198, while a bare -- and unknown names declare nothing. An empty value
    // still gives a declaration for the longhand color, but none for the shorthand margin.
    const Case cases[] = {
        {"margin", "var(--m)", "197(margin)=<var(--m)>"},
        {"--m", "1px 2px", "198(--m)=<1px 2px>"},
        {"--", "1px", ""},
        {"fancy-shorthand", "1px", ""},
        {"margin-x", "1px", ""},
        {"color", "", "1=<>"},
        {"margin", "", ""},
        {"overflow", "hidden auto", "39=<hidden auto>"},
        {"COLOR", "calc(var(--a) + 1px)", "197(COLOR)=<calc(var(--a) + 1px)>"},
        {"margin-inline-start", "4px", "6=4px"},
        {"list-style", "none inside", "71=<none inside>"},
    };
    RUN(cases);
}

TEST(CascadeDecl, BoxShorthands) {
    // The four sides of margin are ids 3 to 6 in the order top, right, bottom, left. With 1px 2px
    // 3px, left has no value of its own and copies right, giving 6=2px. Shorthands with two parts
    // copy a single value to both, and too many values refuse the whole shorthand. margin: red
    // passes because the builder does not check whether a value suits its property.
    const Case cases[] = {
        {"margin", "1px 2px 3px", "3=1px; 4=2px; 5=3px; 6=2px"},
        {"margin", "1px 2px 3px 4px 5px", ""},
        {"margin", " 1px ", "3=1px; 4=1px; 5=1px; 6=1px"},
        {"margin", "red", "3=red; 4=red; 5=red; 6=red"},
        {"margin", "inherit", "3=inherit; 4=inherit; 5=inherit; 6=inherit"},
        {"padding-inline", "4px", "10=4px; 8=4px"},
        {"margin-block", "1px 2px", "3=1px; 5=2px"},
        {"margin-block", "1px 2px 3px", ""},
        {"gap", "10px", "88=10px; 89=10px"},
        {"grid-gap", "1px 2px", "88=1px; 89=2px"},
        {"border-spacing", "1px 2px", "94=1px; 95=2px"},
        {"place-items", "center start", "50=center; 90=start"},
        {"place-content", "center", "52=center; 49=center"},
        {"place-self", "end", "51=end; 91=end"},
        {"inset", "auto", "21=auto; 22=auto; 23=auto; 24=auto"},
        {"border-width", "1px 2px", "11=1px; 12=2px; 13=1px; 14=2px"},
        {"border-color", "red green blue", "31=red; 32=green; 33=blue; 34=green"},
    };
    RUN(cases);
}

TEST(CascadeDecl, BorderShorthands) {
    // Items are recognised by kind, not by position, and are declared in the order written. Parts
    // that were not given follow as initial: border-left: dashed blue sets style 30 and colour 34,
    // then resets width 14. Two styles are both declared, so the later one wins, but a fourth item
    // refuses the value.
    const Case cases[] = {
        {"border", "1px solid red",
         "11=1px; 12=1px; 13=1px; 14=1px; 27=solid; 28=solid; 29=solid; 30=solid; 31=red; 32=red; 33=red; 34=red"},
        {"border", "solid", "27=solid; 28=solid; 29=solid; 30=solid; 11=initial; 12=initial; 13=initial; 14=initial; 31=initial; 32=initial; 33=initial; 34=initial"},
        {"border", "solid dashed",
         "27=solid; 28=solid; 29=solid; 30=solid; 27=dashed; 28=dashed; 29=dashed; 30=dashed; 11=initial; 12=initial; 13=initial; 14=initial; 31=initial; 32=initial; 33=initial; 34=initial"},
        {"border", "1px solid red blue", ""},
        {"border", "inherit", ""},
        {"border", "wavy", ""},
        {"border-left", "dashed blue", "30=dashed; 34=blue; 14=initial"},
        {"border-top", "none", "27=none; 11=initial; 31=initial"},
        {"border-bottom", "thick #fff", "13=thick; 33=#fff; 29=initial"},
        {"border-right", "medium solid currentColor", "12=medium; 28=solid; 32=currentColor"},
        // An item none of the parts can take makes the whole value invalid: nothing is declared.
        {"border", "red solid -1px", ""},
        {"border-top", "solid 10%", ""},
        {"border", "solid \"red\"", ""},
        {"border-left", "1px solid #12", ""},
        {"border", "1px solid inherit", ""},
        {"border", "1px, solid", ""},
        // The parts left out go back to their initial values.
        {"border-right", "2px", "12=2px; 28=initial; 32=initial"},
        {"border-bottom", "0 solid pink", "13=0; 29=solid; 33=pink"},
        {"border-bottom", "0 solid pinkish", "13=0; 29=solid; 33=initial"},  // an unknown colour name passes over
    };
    RUN(cases);
}

TEST(CascadeDecl, BorderRadius) {
    // Values before the slash are horizontal radii and those after it vertical, and each side is
    // spread over the corners by the box rule. In 1px 2px / 3px the second corner takes horizontal
    // value 1 and vertical value 0, giving <2px 3px>. With nothing after the slash, each corner
    // keeps a single value. In the row with two slashes, 2px and 3px count as two vertical radii
    // and alternate over the corners.
    const Case cases[] = {
        {"border-radius", "10px", "54=10px; 55=10px; 56=10px; 57=10px"},
        {"border-radius", "1px 2px / 3px", "54=<1px 3px>; 55=<2px 3px>; 56=<1px 3px>; 57=<2px 3px>"},
        {"border-radius", "1px /", "54=1px; 55=1px; 56=1px; 57=1px"},
        {"border-radius", "1px 2px 3px 4px 5px", ""},
        {"border-radius", "/ 1px", ""},
        {"border-radius", "1px / 1px 2px 3px 4px 5px", ""},
        {"border-radius", "1px / 2px / 3px", "54=<1px 2px>; 55=<1px 3px>; 56=<1px 2px>; 57=<1px 3px>"},
        {"border-radius", "inherit", "54=inherit; 55=inherit; 56=inherit; 57=inherit"},
    };
    RUN(cases);
}

TEST(CascadeDecl, Counters) {
    // The counters are global totals that other tests move too, so only differences from these
    // snapshots can be checked.
    uint64_t custom = cascade::d_custom, sum = cascade::d_cvsum, raw = cascade::d_cvroh;
    uint64_t sizes = cascade::w_leer + cascade::w_ein + cascade::w_mehr;
    (void)build("--a", " 1px");
    EXPECT_EQ(cascade::d_custom, custom + 1);
    // " 1px" has two items, the space and the length, so both item totals rise by two.
    EXPECT_EQ(cascade::d_cvsum, sum + 2);
    EXPECT_EQ(cascade::d_cvroh, raw + 2);
    uint64_t direct = cascade::d_direct;
    (void)build("margin", "1px 2px");
    // The sizes snapshot was taken before the first build, so the rise of two covers both --a and
    // margin. Only the sum of the three buckets is checked, not which bucket a value fell into.
    EXPECT_EQ(cascade::w_leer + cascade::w_ein + cascade::w_mehr, sizes + 2);
    EXPECT_EQ(cascade::d_direct, direct);
    // A var() value on a plain longhand counts as pending, because it cannot be resolved until the
    // custom properties are known.
    uint64_t pending = cascade::d_pending;
    (void)build("color", "var(--c)");
    EXPECT_EQ(cascade::d_pending, pending + 1);
}

// --- Background, flex, grid placement ---

TEST(CascadeDecl, Background) {
    // Colour 53 is first reset to transparent, and a colour found in the value is declared after
    // it and so wins. The other parts are image 61, repeat 111, position 110 and size 109, which
    // is read after a slash; those not found end as initial. Position items are gathered without
    // the white space between them, so 0 0 prints as <00>. A lone inherit goes to all five parts,
    // but next to another item it refuses the value. An empty value is accepted and resets
    // everything.
    const Case cases[] = {
        {"background", "red", "53=transparent; 53=red; 61=initial; 111=initial; 110=initial; 109=initial"},
        {"background", "url(a.png) no-repeat center / cover",
         "53=transparent; 61=url(a.png); 111=no-repeat; 110=center; 109=cover"},
        {"background", "linear-gradient(red, blue)", "53=transparent; 61=linear-gradient(red, blue); 111=initial; 110=initial; 109=initial"},
        {"background", "linear-gradient", "53=transparent; 110=linear-gradient; 61=initial; 111=initial; 109=initial"},
        {"background", "#fff url(x) repeat-x 0 0",
         "53=transparent; 53=#fff; 61=url(x); 111=repeat-x; 110=<00>; 109=initial"},
        {"background", "none", "53=transparent; 61=none; 111=initial; 110=initial; 109=initial"},
        {"background", "inherit", "53=inherit; 61=inherit; 111=inherit; 110=inherit; 109=inherit"},
        {"background", "url(a), url(b)", "53=transparent; 61=url(a); 61=url(b); 110=,"},
        {"background", "", "53=transparent; 61=initial; 111=initial; 110=initial; 109=initial"},
        {"background", "url(\"x\")", "53=transparent; 61=url('x'); 111=initial; 110=initial; 109=initial"},
        // A value with an item no longhand takes is invalid as a whole: nothing is declared.
        {"background", "\"red\"", ""},
        {"background", "red\\;", ""},
        {"background", "\\0020red", ""},
        {"background", "green #zzz", ""},
        {"background", "red 10px ! important", ""},
        {"background", "red 10px {}", ""},
        {"background", "green inherit", ""},
        {"background", "rgb(0 128 0) fixed padding-box left 5% / auto 2em round",
         "53=transparent; 53=rgb(0 128 0); 111=round; 110=<padding-boxleft5%>; 109=<auto2em>; 61=initial"},
        // An attachment word is no part of the position.
        {"background", "bottom right url(d.png) scroll white no-repeat",
         "53=transparent; 61=url(d.png); 53=white; 111=no-repeat; 110=<bottomright>; 109=initial"},
        {"background", "currentcolor none", "53=transparent; 61=none; 110=currentcolor; 111=initial; 109=initial"},
    };
    RUN(cases);
}

TEST(CascadeDecl, Flex) {
    // Grow is 45, shrink 46 and basis 26. A leading number makes the missing parts default to
    // shrink 1 and basis 0%, not to their initial values. In 1 30% the second item has a unit, so
    // it becomes the basis and shrink stays 1; in 1 2 3 the third item is the basis even without a
    // unit. flex-flow declares just the words it recognises and adds no reset for the part left
    // out.
    const Case cases[] = {
        {"flex", "none", "45=0; 46=0; 26=none"},
        {"flex", "1", "45=1; 46=1; 26=0%"},
        {"flex", "2 3", "45=2; 46=3; 26=0%"},
        {"flex", "1 30%", "45=1; 46=1; 26=30%"},
        {"flex", "1 2 10px", "45=1; 46=2; 26=10px"},
        {"flex", "1 2 3", "45=1; 46=2; 26=3"},
        {"flex", "auto", "45=1; 46=1; 26=auto"},
        {"flex", "10px 1", ""},
        {"flex", "auto 10px", ""},
        {"flex", "1 2 3 4", ""},
        {"flex", "", ""},
        {"flex-flow", "column wrap", "43=column; 44=wrap"},
        {"flex-flow", "wrap", "44=wrap"},
        {"flex-flow", "sideways", ""},
        {"flex-flow", "row column", "43=row; 43=column"},
        {"flex-flow", "row wrap x", ""},
    };
    RUN(cases);
}

TEST(CascadeDecl, GridPlacement) {
    // Columns start at 84 and end at 85, rows start at 86 and end at 87; grid-area fills them in
    // the order 86, 84, 87, 85. A line left out copies its opposite line if that is a single name,
    // and is auto otherwise: 1 / b gives 87=auto but 85=b. An empty place between slashes counts
    // as left out, so in a / / c the column start copies a from the row start, and the column end
    // then copies it from the column start.
    const Case cases[] = {
        {"grid-column", "2 / 4", "84=2; 85=4"},
        {"grid-column", "2", "84=2; 85=auto"},
        {"grid-column", "header", "84=header; 85=header"},
        {"grid-column", "auto", "84=auto; 85=auto"},
        {"grid-column", "inherit", "84=inherit; 85=auto"},
        {"grid-row", "span 2", "86=<span2>; 87=auto"},
        {"grid-column", "a / b / c", ""},
        {"grid-area", "a / b / c / d / e", ""},
        {"grid-row", "1 / 2 / 3", ""},
        {"grid-area", "main", "86=main; 84=main; 87=main; 85=main"},
        {"grid-area", "1 / 2", "86=1; 84=2; 87=auto; 85=auto"},
        {"grid-area", "a / b", "86=a; 84=b; 87=a; 85=b"},
        {"grid-area", "1 / b", "86=1; 84=b; 87=auto; 85=b"},
        {"grid-area", "1 / 2 / 3", "86=1; 84=2; 87=3; 85=auto"},
        {"grid-area", "auto / a", "86=auto; 84=a; 87=auto; 85=a"},
        {"grid-area", "inherit", "86=inherit; 84=auto; 87=auto; 85=auto"},
        {"grid-area", "a / / c", "86=a; 84=a; 87=c; 85=a"},
        {"grid-row", "span a / 3", "86=<spana>; 87=3"},
        {"grid-row", "span a", "86=<spana>; 87=auto"},
        {"grid-column", "/", "84=auto; 85=auto"},
        {"grid-column", "/ 3", "84=auto; 85=3"},
    };
    RUN(cases);
}

// Strings in the row part are collected as areas, and each string without a size after it gets an
// auto row, so "a a" 40px "b c" gives the rows 40px and auto. The side of the slash that holds
// auto-flow decides the flow: before it the flow is row, and the sizes beside it become auto rows,
// so 79 falls back to initial; after it the flow is column. Sizes without a slash are refused, as
// are auto-flow in grid-template or on both sides of grid.
TEST(CascadeDecl, GridTemplates) {
    // 79 rows, 78 columns, 80 areas; with grid also 82 auto rows, 81 auto columns, 83 flow. The
    // items of a longhand list are kept without the white space between them.
    const Case cases[] = {
        {"grid-template", "100px / 1fr 2fr", "79=100px; 78=<1fr2fr>; 80=initial"},
        {"grid", "minmax(0px, auto) / 20%", "79=minmax(0px, auto); 78=20%; 80=initial; 82=initial; 81=initial; 83=initial"},
        {"grid-template", "none", "79=initial; 78=initial; 80=initial"},
        {"grid", "inherit", "79=inherit; 78=inherit; 80=inherit; 82=inherit; 81=inherit; 83=inherit"},
        {"grid-template", "\"a a\" 40px \"b c\" / [x] 1fr 1fr",
         "79=<40pxauto>; 78=<[x]1fr1fr>; 80=<'a a''b c'>"},
        {"grid-template", "[top] \"a\" 10px [mid] \"b\" [end]", "79=<[top]10px[mid]auto[end]>; 78=initial; 80=<'a''b'>"},
        {"grid", "auto-flow dense 30px / 1fr 1fr", "79=initial; 78=<1fr1fr>; 80=initial; 82=30px; 81=initial; 83=<rowdense>"},
        {"grid", "100px 1fr / auto-flow", "79=<100px1fr>; 78=initial; 80=initial; 82=initial; 81=initial; 83=column"},
        {"grid-template", "auto-flow / 1fr", ""},
        {"grid-template", "100px", ""},
        {"grid-template", "1px / 2px / 3px", ""},
        {"grid-template", "\"a\" / \"b\"", ""},
        {"grid-template", "\"a\" 1px 2px", ""},
        {"grid", "auto-flow / auto-flow", ""},
        {"grid", "dense / 1fr", ""},
    };
    RUN(cases);
}

// --- Font and outline ---

TEST(CascadeDecl, Font) {
    // Up to four words may come before the size, in any order. normal may fill all four places,
    // but a repeated bold is refused. small-caps and condensed are accepted without a declaration
    // of their own, and the angle after oblique is consumed. A size and a family are both
    // required, and a bare number is a size only when it is 0. The builder does not check the
    // unit, which is why 12deg passes. caption has to stand alone and expands to fixed values.
    const Case cases[] = {
        {"font", "12px serif", "69=normal; 68=normal; 2=12px; 25=normal; 67=serif"},
        {"font", "italic small-caps bold condensed 16px/2 Georgia, 'Times New Roman', serif",
         "69=italic; 68=bold; 2=16px; 25=2; 67=<Georgia, 'Times New Roman', serif>"},
        {"font", "normal normal normal normal 12px a", "69=normal; 68=normal; 2=12px; 25=normal; 67=a"},
        {"font", "normal normal normal normal normal 12px a", ""},
        {"font", "oblique 10deg 12px a", "69=oblique; 68=normal; 2=12px; 25=normal; 67=a"},
        {"font", "oblique 12px a", "69=oblique; 68=normal; 2=12px; 25=normal; 67=a"},
        {"font", "0 serif", "69=normal; 68=normal; 2=0; 25=normal; 67=serif"},
        {"font", "12 serif", ""},
        {"font", "12deg a", "69=normal; 68=normal; 2=12deg; 25=normal; 67=a"},
        {"font", "foo(1) a", "69=normal; 68=normal; 2=foo(1); 25=normal; 67=a"},
        {"font", "12px", ""},
        {"font", "12px/1.5", ""},
        {"font", "12px / a", ""},
        {"font", "12px / 1.5 a", "69=normal; 68=normal; 2=12px; 25=1.5; 67=a"},
        // A negative size or line height spoils the whole value.
        {"font", "4em/-2em serif", ""}, {"font", "-12px a", ""}, {"font", "12px/-1 a", ""},
        {"font", "12px/-10% a", ""}, {"font", "bold 0/0 a", "69=normal; 68=bold; 2=0; 25=0; 67=a"},
        {"font", "12px 3", ""},
        {"font", "12px , ,", "69=normal; 68=normal; 2=12px; 25=normal; 67=<, ,>"},
        {"font", "inherit", "69=inherit; 68=inherit; 2=inherit; 25=inherit; 67=inherit"},
        {"font", "inherit 12px a", ""},
        {"font", "caption", "69=normal; 68=normal; 2=small; 25=normal; 67=sans-serif"},
        {"font", "caption 12px a", ""},
        {"font", "normal", ""},
        {"font", "bold", ""},
        {"font", "   ", ""},
        {"font", "bold bold 12px a", ""},
    };
    RUN(cases);
}

TEST(CascadeDecl, Outline) {
    // Width 119, style 120 and colour 121 come out in this order however the value was written,
    // while border follows the written order. Each part may be given once, so solid dashed is
    // refused here although border takes it. auto counts as a style and invert as a colour.
    const Case cases[] = {
        {"outline", "2px solid red", "119=2px; 120=solid; 121=red"},
        {"outline", "red 2px solid", "119=2px; 120=solid; 121=red"},
        {"outline", "solid red 2px", "119=2px; 120=solid; 121=red"},
        {"outline", "dashed", "119=initial; 120=dashed; 121=initial"},
        {"outline", "auto", "119=initial; 120=auto; 121=initial"},
        {"outline", "invert", "119=initial; 120=initial; 121=invert"},
        {"outline", "currentcolor", "119=initial; 120=initial; 121=currentcolor"},
        {"outline", "hidden", "119=initial; 120=hidden; 121=initial"},
        {"outline", "thick", "119=thick; 120=initial; 121=initial"},
        {"outline", "0", "119=0; 120=initial; 121=initial"},
        {"outline", "1em", "119=1em; 120=initial; 121=initial"},
        {"outline", "solid dashed", ""},
        {"outline", "1px 2px", ""},
        {"outline", "1px solid red red", ""},
        {"outline", "inherit", "119=inherit; 120=inherit; 121=inherit"},
        {"outline", "inherit red", ""},
        {"outline", "  ", ""},
    };
    RUN(cases);
}

// --- Declaration blocks ---

TEST(CascadeDecl, Blocks) {
    // These rows parse a whole block, so the name is left empty. !important is removed only from
    // the very end, along with the space after it; the space before it stays, hence < red >!. The
    // rows where it stays in the value use text-align, which is not checked here, since color
    // would drop such a value. Text that cannot start a declaration is skipped up to the next
    // semicolon. A shorthand passes its importance on to each longhand, including those filled in
    // by default.
    const Case cases[] = {
        {"", "color: red !important", "1=< red >!"},
        {"", "color: red ! IMPORTANT   ", "1=< red >!"},
        {"", "text-align: red !important x", "40=< red !important x>"},
        {"", "text-align: red !ie", "40=< red !ie>"},
        {"", "color: red!important", "1=< red>!"},
        {"", "text-align: red !!important", "40=< red !!important>"},
        {"", "--gap: 4px !important", "198(--gap)=< 4px >!"},
        {"", "color red; width: 1px", "15=< 1px>"},
        {"", "1px: x; color: red", "1=< red>"},
        {"", " ;; ; ", ""},
        {"", "@import url(x); color: red", "1=< red>"},
        {"", "@media screen { a { color: blue } } color: red; width: 1px", "15=< 1px>"},
        {"", "width: 1px; height: 2px", "15=< 1px>; 16=< 2px>"},
        {"", "text-align:;", ""},  // empty: invalid for every property, dropped
        {"", "text-align: f(!important)", "40=< f(!important)>"},
        {"", "margin: 1px 2px", "3=1px; 4=2px; 5=1px; 6=2px"},
        {"", "font: 12px serif !important", "69=normal!; 68=normal!; 2=12px!; 25=normal!; 67=serif!"},
        {"", "grid-area: a / 2 !important", "86=a!; 84=2!; 87=a!; 85=auto!"},
        {"", "margin-inline: 1px; inset-block: auto 0", "6=1px; 4=1px; 21=auto; 23=0"},
        {"", "  WIDTH  :  1px  ", "15=< 1px >"},
    };
    for (const Case& c : cases) EXPECT_EQ(block(c.value), c.want) << c.value;
    // A null block counts as an empty one: the call succeeds and there are no declarations.
    Result<DeclVec*> r = cascade::parse_block_declarations(nullptr);
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(cascade::decls_count(r.value), 0u);
}

// A declaration whose value its property rejects is dropped when the block is parsed, so the
// earlier valid declaration of the property stays the one that wins.
TEST(CascadeDecl, InvalidDeclarationKeepsEarlierFallback) {
    // One entry left in want means the second declaration was refused; two mean both were kept and
    // the later one wins. Values that cannot be judged at parse time are kept: var() waits for
    // substitution, and calc(1px - 2px) passes although a plain -1px does not. A shorthand is
    // refused as a whole, so padding: 2px -1px leaves all four sides at 1px. Not every property is
    // checked, as text-align: bogus shows.
    const Case cases[] = {
        {"", "color: red; color: bogus", "1=< red>"},
        {"", "color: red; color: red blue", "1=< red>"},
        {"", "color: red; color: currentcolor", "1=< red>; 1=< currentcolor>"},
        {"", "color: red; color: inherit", "1=< red>; 1=< inherit>"},
        {"", "color: red; color: var(--c)", "1=< red>; 197(color)=< var(--c)>"},
        {"", "display: block; display: contents", "0=< block>"},
        {"", "display: block; display: -webkit-box", "0=< block>; 0=< -webkit-box>"},
        {"", "display: block; display: flow-root", "0=< block>; 0=< flow-root>"},
        {"", "flex-basis: 10px; flex-basis: calc(50vw - 5000px)", "26=< 10px>; 26=< calc(50vw - 5000px)>"},
        {"", "width: 10px; width: -5px", "15=< 10px>"},
        {"", "height: 100vh; height: -webkit-fill-available", "16=< 100vh>; 16=< -webkit-fill-available>"},
        {"", "background-color: #fff; background-color: rgb(1 2 3)", "53=< #fff>; 53=< rgb(1 2 3)>"},
        {"", "outline-color: invert", "121=< invert>"},
        {"", "z-index: 2; z-index: 2.5", "47=< 2>"},
        {"", "text-align: center; text-align: bogus", "40=< center>; 40=< bogus>"},
        {"", "text-decoration: underline; text-decoration: underline diagonal", "70=< underline>"},
        // font-size, the paddings and the border widths: negative, unitless or stray values and
        // percentage border widths are refused, in the longhands and in each shorthand item.
        {"", "padding-right: 2em; padding-right: -5em", "8=< 2em>"},
        {"", "padding: 8px; padding: -8px", "7=8px; 8=8px; 9=8px; 10=8px"},
        {"", "padding: 1px; padding: 2px -1px", "7=1px; 8=1px; 9=1px; 10=1px"},
        {"", "padding-top: 5%; padding-top: calc(1px - 2px)", "7=< 5%>; 7=< calc(1px - 2px)>"},
        {"", "font-size: 16px; font-size: 200!invalid", "2=< 16px>"},
        {"", "font-size: 20px; font-size: -10px", "2=< 20px>"},
        {"", "font-size: 20px; font-size: larger", "2=< 20px>; 2=< larger>"},
        {"", "font-size: 20px; font-size: 120%", "2=< 20px>; 2=< 120%>"},
        {"", "border-width: 0px; border-width: 8%", "11=0px; 12=0px; 13=0px; 14=0px"},
        {"", "border-top-width: thin; border-top-width: -1px", "11=< thin>"},
        {"", "border-width: inherit", "11=inherit; 12=inherit; 13=inherit; 14=inherit"},
        // background-image: one image per comma-separated layer; a stray word refuses the value.
        {"", "background-image: url(a.png); background-image: url(b.png) repeat", "61=< url(a.png)>"},
        {"", "background-image: none; background-image: url(a.png),", "61=< none>"},
        {"", "background-image: none; background-image: url(a.png), linear-gradient(red, blue)",
         "61=< none>; 61=< url(a.png), linear-gradient(red, blue)>"},
        // background-position: a value of no valid form is refused.
        {"", "background-position: 0 0; background-position: bottom 5px", "110=< 0 0>"},
        {"", "background-position: 0 0; background-position: left 10px", "110=< 0 0>; 110=< left 10px>"},
    };
    for (const Case& c : cases) EXPECT_EQ(block(c.value), c.want) << c.value;
    // The builder alone (the element cascade's path after var() substitution) checks nothing.
    EXPECT_EQ(build("color", "bogus"), "1=bogus");
}

// With the heap held at its limit, the splitter either gives the whole answer or status 1 and
// no vector: never a half-split block reported as success.
TEST(CascadeDecl, HeapExhaustionIsReported) {
    if (gc::stress()) GTEST_SKIP() << "fills the heap; too slow when collecting at every allocation";
    // The block mixes box, border, font, background, flex, grid, custom and pending declarations,
    // so that memory can run out in many different builder paths.
    Cv* b = parse("color: red; margin: 1px 2px; border: 1px solid red; font: bold 12px/2 a, b; "
                  "background: url(x) red no-repeat 0 0 / cover; flex: 1; grid-area: a / b; --x: 1px; "
                  "width: var(--w); outline: thin dotted; border-radius: 1px / 2px; z-index: 3 !important");
    // The reference answer has to be made before the limit is set, while allocation still
    // succeeds.
    Result<DeclVec*> ref = cascade::parse_block_declarations(b);
    ASSERT_EQ(ref.status, 0u);
    const std::string want = ctest::decls(ref.value);

    // Garbage is collected first, so that the limit taken from heap_bytes below leaves little
    // slack.
    gc::collect();
    Result<gc::GcVec*> fill = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(fill.status, 0u);
    gc::GcVec* fillers = fill.value;
    // The room for a million references is reserved before the limit is set. Otherwise growing the
    // vector could be what fails, and not the allocation of a value.
    ASSERT_EQ(gc::vec_reserve(fillers, 1 << 20), 0u);
    gc::set_limit(gc::stats().heap_bytes);
    // Fills what room is left with small values. They are held in the vector so that a collection
    // cannot free them, and the loop ends at the first allocation that fails.
    for (int i = 0; i < (1 << 20); i++) {
        Result<Cv*> c = cv::cv_new(tok::IDENT);
        if (c.status || gc::vec_push_ref(fillers, c.value)) break;
    }
    uint64_t failures = 0, successes = 0;
    // Each round tries the split, then gives back a few fillers. The room grows in small steps, so
    // the failure moves to later and later allocations until the whole block fits.
    while (true) {
        Result<DeclVec*> r = cascade::parse_block_declarations(b);
        if (r.status == 0) {
            EXPECT_EQ(ctest::decls(r.value), want);
            successes++;
        } else {
            EXPECT_EQ(r.status, 1u);
            EXPECT_EQ(r.value, nullptr);
            failures++;
        }
        uint64_t n = gc::vec_len(fillers);
        // Three successes in a row are enough, because the room only grows from round to round.
        // The test on n ends the loop when there is nothing left to give back.
        if (n == 0 || successes >= 3) break;
        // The length is unsigned, so subtracting 16 from a smaller number would wrap round to a
        // huge one.
        gc::vec_truncate(fillers, n > 16 ? n - 16 : 0);
        gc::collect();
    }
    // The limit is global and has to be cleared before the test ends, or later tests would run out
    // of memory.
    gc::set_limit(0);
    // Both outcomes must have occurred. Without a failure the heap was never really full, and the
    // loop would have shown nothing about exhaustion.
    EXPECT_GT(failures, 0u);
    EXPECT_GT(successes, 0u);
}

}  // namespace
