// Value validity and the strict grid checks.
#include <gtest/gtest.h>

#include "cascade_test_util.h"
#include "css/cascade_decl.h"

namespace {

using ctest::parse;

// Checks which declaration values the cascade accepts before they are filed, by property id, by
// property name, and through the separate checks for grid shorthands and grid lines. Tables pair a
// text with the expected verdict; valid() parses it first, while valid_text() hands over raw code
// units with a token buffer. A status of 0 means that the check ran, and the verdict is a separate
// flag, so both are tested. The last test also guards the global viewport, which the block check
// must leave as it found it.
struct V {
    uint32_t id;
    const char* value;
    bool want;
};

bool valid(uint32_t id, const char* text) {
    Result<bool> r = cascade::wert_gueltig(id, parse(text));
    EXPECT_EQ(r.status, 0u) << text;
    return r.value;
}

// The caller owns the token buffer and passes it in empty. It can be freed before the result is
// read, because the result is a plain bool.
bool valid_text(const char* name, const char* text) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> u = ctest::units(text);
    Result<bool> r = cascade::wert_gueltig_text(t, ctest::chain(name), u.data(), u.size());
    tok::tokens_free(t);
    EXPECT_EQ(r.status, 0u) << name << ": " << text;
    return r.value;
}

// Some values pass whatever the property: a null value, anything with var(), even nested in calc()
// or followed by junk, and the CSS-wide keywords. An id without a row passes too, so a true
// verdict does not prove that the value was examined. Blank text is refused.
TEST(CascadeValid, General) {
    Result<bool> null = cascade::wert_gueltig(0, nullptr);
    EXPECT_EQ(null.status, 0u);
    EXPECT_TRUE(null.value);
    const V cases[] = {
        {0, "   ", false},
        {0, "var(--x) junk", true},
        {15, "calc(var(--x))", true},
        {0, "inherit", true},
        {35, "initial", true},
        {84, "unset", true},
        {81, "revert", true},
        {112, "revert-layer", true},
        {1, "anything at all", true},  // no row: unchecked
        {199, "x", true},
    };
    for (const V& c : cases) EXPECT_EQ(valid(c.id, c.value), c.want) << c.id << ": " << c.value;
}

// The numeric ids differ in range: 45 and 46 refuse negatives but take fractions, 48 takes
// negatives but no fraction, and 47 also takes auto. For 47 the value counts and not the spelling,
// so 3.0 passes as a whole number.
TEST(CascadeValid, Keywords) {
    const V cases[] = {
        {0, "inline-grid", true}, {0, "flex block", false}, {0, "contents", false}, {0, "Table-Cell", true},
        {35, "sticky", true},     {35, "center", false},    {36, "left", true},     {36, "both", false},
        {37, "both", true},       {38, "border-box", true}, {38, "margin-box", false},
        {43, "column-reverse", true}, {43, "wrap", false}, {44, "wrap-reverse", true}, {44, "row", false},
        {45, "0", true},          {45, "-1", false},        {46, "2.5", true},      {45, "1px", false},
        {47, "3", true},          {47, "3.0", true},        {47, "2.5", false},     {47, "auto", true},
        {48, "-2", true},         {48, "auto", false},      {48, "1.5", false},
    };
    for (const V& c : cases) EXPECT_EQ(valid(c.id, c.value), c.want) << c.id << ": " << c.value;
}

// A negative literal is refused, but for id 15 calc(10px - 20px) passes although it comes to
// -10px. Id 26 is stricter and refuses the same calc(). fit-content() takes exactly one length or
// percentage, so 1fr and two arguments of either spelling fail.
TEST(CascadeValid, Sizes) {
    const V cases[] = {
        {15, "auto", true},           {18, "auto", false},          {20, "none", true},
        {16, "none", false},          {15, "-5px", false},          {15, "calc(10px - 20px)", true},
        {15, "fit-content(50%)", true}, {15, "fit-content(1fr)", false}, {15, "fit-content(10px 20px)", false},
        {15, "fit-content(10px, 20px)", false}, {17, "min-content", true}, {19, "stretch", true},
        {15, "50%", true},            {15, "-1%", false},           {15, "10px 20px", false},
        {15, "red", false},           {15, "0", true},
        {26, "content", true},        {26, "none", false},          {26, "-1px", false},
        {26, "auto", true},           {26, "30%", true},            {26, "calc(10px - 20px)", false},
    };
    for (const V& c : cases) EXPECT_EQ(valid(c.id, c.value), c.want) << c.id << ": " << c.value;
}

// font-family (67): entries of one string or of identifiers, separated by commas.
TEST(CascadeValid, FontFamily) {
    // The verdict follows the tokens: 5testfoo starts with a digit and becomes a number with a
    // unit, while _5testfoo is an identifier. An empty entry, as in "a,, b" or after a final
    // comma, spoils the list. This is stricter than value_font_family(), which skips entries it
    // cannot use.
    const V cases[] = {
        {67, "Ahem", true},           {67, "test foo, serif", true},   {67, "\"a b\", sans-serif", true},
        {67, "_5testfoo, Ahem", true}, {67, "test!foo, Ahem", false},   {67, "1996, Ahem", false},
        {67, "5testfoo, serif", false}, {67, "test 5foo, serif", false}, {67, "a,, b", false},
        {67, "a,", false},            {67, "\"a\" b, serif", false}, {67, "\"a\" \"b\"", false},
        {67, "test/foo, Ahem", false},
    };
    for (const V& c : cases) EXPECT_EQ(valid(c.id, c.value), c.want) << c.id << ": " << c.value;
}

// text-decoration (70): a word that is no line, colour, style or thickness refuses the value, so
// that an earlier declaration stands.
TEST(CascadeValid, TextDecoration) {
    // A value needs at least one line word or none, so a colour alone fails, and a thickness needs
    // its unit.
    const V cases[] = {
        {70, "underline", true},         {70, "blue wavy underline", true}, {70, "none", true},
        {70, "underline overline line-through diagonal", false}, {70, "red", false},
        {70, "underline 2", false},
    };
    for (const V& c : cases) EXPECT_EQ(valid(c.id, c.value), c.want) << c.id << ": " << c.value;
}

// For the track lists of 78, names that belong together share one bracket: [a b] passes, [a] [b]
// does not, and words such as auto or span cannot be names. Only one automatic repeat is allowed,
// and the tracks beside it must have a fixed size. The lists of 81 take no names at all, and in
// minmax() a flexible size may only be the maximum.
TEST(CascadeValid, Grid) {
    // In the rows of 84, a line number is a nonzero integer and is judged by its spelling, so 2.0
    // fails here. After span it must be positive and follow directly: "span 2 name" passes, "2
    // span" and "name span 2" do not. span alone says nothing and is refused, and only one name is
    // allowed.
    const V cases[] = {
        {83, "row dense", true},
        {83, "row column", false},
        {83, "dense dense", false},
        {83, "column", true},
        {78, "none", true},
        {78, "1fr calc(100px + 10%)", true},
        {78, "100px 1fr", true},
        {78, "[a] [b] 1fr", false},
        {78, "[auto] 1fr", false},
        {78, "[span] 1fr", false},
        {78, "[default] 1fr", false},
        {78, "[inherit] 1fr", false},
        {78, "[a b] 1fr [c]", true},
        // A flexible track reads as minmax(auto, 1fr), so beside an automatic repeat it counts as
        // intrinsic (CSS Grid allows only fixed sizes there as well).
        {78, "repeat(auto-fill, 100px) 1fr", false},
        {78, "repeat(auto-fill, 100px) 200px", true},
        {78, "repeat(auto-fill, 100px) auto", false},
        {78, "repeat(auto-fill, 100px) repeat(2, 1fr)", false},
        {78, "repeat(auto-fill, 100px) repeat(auto-fit, 100px)", false},
        {78, "repeat(auto-fill, 100px) fit-content(10px)", false},
        {81, "minmax(1fr, 2fr)", false},
        {81, "minmax(100px, 1fr)", true},
        {81, "minmax(100px)", false},
        {81, "fit-content(50%)", true},
        {81, "100px [a]", false},
        {81, "1fr auto", true},
        {80, "none", true},
        {80, "\"a b\" \"c d\"", true},
        {84, "auto", true},
        {84, "auto 1", false},
        {84, "span", false},
        {84, "span 2", true},
        {84, "span name", true},
        {84, "name span", true},
        {84, "span 2 name", true},
        {84, "2 span", false},
        {84, "name span 2", false},
        {84, "span 0", false},
        {84, "span -1", false},
        {84, "3", true},
        {84, "-1", true},
        {84, "0", false},
        {84, "2.0", false},
        {84, "2.5", false},
        {84, "name 3", true},
        {84, "3 name", true},
        {84, "a b", false},
        {84, "1 2", false},
        {84, "span 1 a b", false},
        {84, "span inherit", false},
        {84, "1px", false},
        {114, "evenodd", true},
        {114, "zigzag", false},
        {113, "auto", true},
        {112, "none", true},
        {112, "circle(50%)", true},
        {112, "bogus(1)", false},
        {113, "rect(1px, 2px, 3px, 4px)", true},
        {113, "12px", false},
    };
    for (const V& c : cases) EXPECT_EQ(valid(c.id, c.value), c.want) << c.id << ": " << c.value;
}

// Area strings may stand only before the slash, each followed by at most one size. Between two
// strings two name brackets are fine, since [x] closes one row and [y] opens the next; at the
// start or the end of the list a second bracket is refused.
TEST(CascadeValid, GridShorthands) {
    struct G {
        // True checks the text as grid, false as grid-template. Only the first allows auto-flow,
        // and then on one side of the slash.
        bool flow;
        const char* value;
        bool want;
    } cases[] = {
        {false, "\"a\" \"b\"", true},
        {false, "\"a\" 100px / 1fr", true},
        {false, "100px / \"a\"", false},
        {false, "\"a\" / \"b\"", false},
        {false, "\"a\" / none", false},
        {false, "100px / 1fr", true},
        {true, "auto-flow / 1fr", true},
        {false, "auto-flow / 1fr", false},
        {true, "auto-flow / auto-flow", false},
        {true, "auto-flow dense 100px / 1fr", true},
        {true, "auto-flow minmax(1fr, 1fr) / 1fr", false},
        {false, "1fr / 1fr / 1fr", false},
        {false, "/ 1fr", false},
        {false, "1fr /", false},
        {false, "none", true},
        {false, "1fr", false},
        // rows with area strings
        {false, "100px \"a\"", false},
        {false, "\"a\" 100px 200px", false},
        {false, "\"a\" [x] 100px", false},
        {false, "[x] \"a\" 100px [y]", true},
        {false, "[x] [y] \"a\"", false},
        {false, "\"a\" [x] [y] \"b\"", true},
        {false, "\"a\" [x] [y]", false},
    };
    for (const G& c : cases) {
        Result<bool> r = cascade::wert_gueltig_grid_kurz(parse(c.value), c.flow);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.value, c.want) << c.value << (c.flow ? " (grid)" : " (grid-template)");
    }
    struct L {
        // The largest number of parts between slashes. Fewer are fine, but an empty part is
        // refused wherever it stands, so "1 // 2" fails although four parts are allowed.
        uint64_t most;
        const char* value;
        bool want;
    } lines[] = {
        {2, "1 / 3", true}, {2, "1 / 2 / 3", false}, {2, "/ 3", false}, {2, "1 /", false},
        {4, "1 / 2 / 3 / 4", true}, {4, "1 // 2", false}, {2, "", false}, {2, "span 2 / a", true},
    };
    for (const L& c : lines) {
        Result<bool> r = cascade::wert_gueltig_grid_linien(parse(c.value), c.most);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.value, c.want) << c.value;
    }
}

// Here the name selects the check, ignoring case. grid-column allows two line parts and grid-area
// four, and "auto-flow / 1fr" passes for grid but not for grid-template. Custom properties take
// even unbalanced brackets, and names without a check, such as margin or an unknown one, accept
// anything: -5px fails for width only.
TEST(CascadeValid, TextEntry) {
    struct T {
        const char* name;
        const char* value;
        bool want;
    } cases[] = {
        {"--x", "}{ anything", true},
        {"margin", "anything", true},
        {"grid-column", "1 / 3", true},
        {"grid-column", "1 / 2 / 3", false},
        {"grid-area", "1 / 2 / 3 / 4", true},
        {"grid-column", "inherit", true},
        {"grid-row", "var(--r)", true},
        {"grid-template", "none", true},
        {"grid", "auto-flow / 1fr", true},
        {"grid-template", "auto-flow / 1fr", false},
        {"DISPLAY", "flex", true},
        {"display", "flex block", false},
        {"width", "-5px", false},
        {"no-such-property", "-5px", true},
    };
    for (const T& c : cases) EXPECT_EQ(valid_text(c.name, c.value), c.want) << c.name << ": " << c.value;
}

// Counts the values in one comma-separated part, leaving out whitespace: part 0 is "a b" and gives
// 2. An empty part, an index past the end and a null function all give 0, so the count alone does
// not tell them apart.
TEST(CascadeValid, FnTeile) {
    Cv* f = cv::cv_kid(parse("f(a b, c,, d)"), 0);
    EXPECT_EQ(cascade::fn_teile(f, 0), 2u);
    EXPECT_EQ(cascade::fn_teile(f, 1), 1u);
    EXPECT_EQ(cascade::fn_teile(f, 2), 0u);
    EXPECT_EQ(cascade::fn_teile(f, 3), 1u);
    EXPECT_EQ(cascade::fn_teile(f, 4), 0u);
    EXPECT_EQ(cascade::fn_teile(nullptr, 0), 0u);
}

TEST(CascadeValid, BlockCheckIsViewportIndependent) {
    // The viewport is shared with the other tests, so it is saved here and restored at the end.
    double w = cascade::viewport_w(), h = cascade::viewport_h();
    cascade::set_viewport(0, 0);
    // At 0 x 0 the length reader refuses viewport units, so this passes only if the block check
    // does not depend on the size set here.
    Result<bool> r = cascade::decl_gueltig(16, parse("100vh"));
    EXPECT_TRUE(r.value);
    EXPECT_EQ(cascade::viewport_w(), 0);  // put back
    // Id 26 refuses a calc() that is plainly negative, but the sign of this one depends on the
    // viewport: at a width of 800 it is 400 - 5000 = -4600 px, and above 10000 it is positive. It
    // has to pass at this stage.
    r = cascade::decl_gueltig(26, parse("calc(50vw - 5000px)"));
    EXPECT_TRUE(r.value);
    cascade::set_viewport(w, h);
}

}  // namespace
