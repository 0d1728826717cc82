// Media queries, the recorder and the relayout re-check.
#include "css/cascade_media.h"

#include <gtest/gtest.h>

#include "cascade_test_util.h"
#include "css/cascade_values.h"

namespace {

using ctest::parse;

// One table row: a query, the viewport it is asked against and the expected answer.
struct Q {
    const char* query;
    double width, height;
    bool want;
};

// Builds a fresh MediaState for every row, so no row depends on one before it. The failure message
// names the query and the size, since the line reported is the same for all rows.
void check(const Q* qs, size_t n, bool dark = false) {
    for (size_t i = 0; i < n; i++) {
        MediaState s = cascade::media_new(qs[i].width, qs[i].height);
        cascade::media_set_dark(s, dark);
        EXPECT_EQ(cascade::media_matches(parse(qs[i].query), s), qs[i].want)
            << qs[i].query << " at " << qs[i].width << "x" << qs[i].height;
    }
}
// A macro because sizeof gives the row count only where the array itself is visible; inside a
// function qs would already be a pointer.
#define CHECK_ALL(qs) check(qs, sizeof(qs) / sizeof(qs[0]))

// An empty query as a whole matches, but an empty part of a list does not: "print," is false on a
// screen. not turns an unknown type such as tv into a match, yet "not" alone and "not 5" stay
// false, so negation does not rescue a malformed query. Leftover words after a valid type are
// ignored.
TEST(CascadeMedia, TypesAndLists) {
    const Q qs[] = {
        {"", 800, 600, true},
        {"   ", 800, 600, true},
        {"screen, , print", 800, 600, true},
        {"print", 800, 600, false},
        {"not print", 800, 600, true},
        {"ONLY SCREEN", 800, 600, true},
        {"only screen", 800, 600, true},
        {"all", 800, 600, true},
        {"tv", 800, 600, false},
        {"not tv", 800, 600, true},
        {"print, screen", 800, 600, true},
        {"print,", 800, 600, false},
        {"screen junk", 800, 600, true},
        {"screen or (x)", 800, 600, true},
        {"not", 800, 600, false},
        {"not 5", 800, 600, false},
        {"5", 800, 600, false},
    };
    CHECK_ALL(qs);
}

// Bounds are inclusive for min- and max- and compare fractions, so 599.5 fails a minimum of 600. A
// bare (width) asks whether the width is nonzero. Em and rem count as 16 px, so 37.5em is 600. A
// number without a unit is accepted only as 0, and percentages and pt do not match. In a
// comparison the min- prefix makes no difference.
TEST(CascadeMedia, WidthAndHeight) {
    const Q qs[] = {
        {"screen and (min-width: 600px)", 600, 400, true},
        {"screen and (min-width: 600px)", 599.5, 400, false},
        {"(max-width: 600px)", 600, 400, true},
        {"(max-width: 600px)", 601, 400, false},
        {"(width: 600px)", 600, 400, true},
        {"(width: 600px)", 600.5, 400, false},
        {"(width)", 1, 400, true},
        {"(width)", 0, 400, false},
        {"(min-width)", 3, 400, true},
        {"(width > 600px)", 601, 400, true},
        {"(width > 600px)", 600, 400, false},
        {"(width >= 600px)", 600, 400, true},
        {"(600px < width)", 601, 400, true},
        {"(600px < width)", 600, 400, false},
        {"(400px <= width < 900px)", 400, 400, true},
        {"(400px <= width < 900px)", 899, 400, true},
        {"(400px <= width < 900px)", 900, 400, false},
        {"(400px <= width < 900px)", 399, 400, false},
        {"(width > = 600px)", 900, 400, false},
        {"(min-width > 600px)", 700, 400, true},
        {"(height < 500px)", 700, 400, true},
        {"(min-width: 37.5em)", 600, 400, true},
        {"(min-width: 37.5em)", 599, 400, false},
        {"(min-width: 37.5rem)", 600, 400, true},
        {"(min-width: 600)", 700, 400, false},
        {"(min-width: 0)", 700, 400, true},
        {"(min-width: calc(300px + 300px))", 600, 400, true},
        {"(min-width: calc(300px + 300px))", 599, 400, false},
        {"(min-width: 50%)", 700, 400, false},
        {"(min-width: 10pt)", 700, 400, false},
        {"(min-width 600px)", 700, 400, false},
        {"(min-width:)", 700, 400, false},
    };
    CHECK_ALL(qs);
}

TEST(CascadeMedia, ViewportUnitsReadTheCascadeViewport) {
    MediaState s = cascade::media_new(800, 600);
    // The cascade's viewport is global. It is saved here and restored at the end, and the checks
    // between are EXPECTs, so a failing one still reaches the restore.
    double w = cascade::viewport_w(), h = cascade::viewport_h();
    cascade::set_viewport(0, 0);
    // If 50vw of an empty viewport were taken as 0px, this minimum would hold for any width. The
    // expected false shows that the unit counts as unusable until a viewport is set.
    EXPECT_FALSE(cascade::media_matches(parse("(min-width: 50vw)"), s));
    cascade::set_viewport(1000, 500);
    EXPECT_TRUE(cascade::media_matches(parse("(min-width: 50vw)"), s));  // 500 px
    // 90vw of 1000 is 900px, more than the 800 of the media state. The unit and the queried width
    // come from two different places.
    EXPECT_FALSE(cascade::media_matches(parse("(min-width: 90vw)"), s));
    EXPECT_TRUE(cascade::media_matches(parse("(max-height: 200vh)"), s));
    cascade::set_viewport(w, h);
}

// A square viewport counts as portrait; landscape needs the width to be strictly greater. Features
// that are not supported are false, so a not in front of them gives true. Asked without a value,
// prefers-reduced-motion is true only while reduced motion is set.
TEST(CascadeMedia, KeywordFeatures) {
    const Q qs[] = {
        {"(orientation: portrait)", 500, 500, true},
        {"(orientation: landscape)", 500, 500, false},
        {"(orientation: landscape)", 501, 500, true},
        {"(orientation)", 501, 500, false},
        {"(prefers-reduced-motion)", 800, 600, false},
        {"(prefers-reduced-motion: reduce)", 800, 600, false},
        {"(prefers-reduced-motion: no-preference)", 800, 600, true},
        {"(prefers-color-scheme: light)", 800, 600, true},
        {"(prefers-color-scheme: dark)", 800, 600, false},
        {"(prefers-color-scheme)", 800, 600, false},
        {"(hover: hover)", 800, 600, false},
        {"(color)", 800, 600, false},
        {"(aspect-ratio: 16/9)", 800, 600, false},
        {"not all and (hover: hover)", 800, 600, true},
        {"()", 800, 600, false},
    };
    CHECK_ALL(qs);
    const Q dark[] = {{"(prefers-color-scheme: dark)", 800, 600, true}, {"(prefers-color-scheme: light)", 800, 600, false}};
    check(dark, 2, true);
    MediaState s = cascade::media_new(800, 600);
    cascade::media_set_reduced(s, true);
    EXPECT_TRUE(cascade::media_matches(parse("(prefers-reduced-motion)"), s));
    cascade::media_set_print(s, true);
    EXPECT_TRUE(cascade::media_matches(parse("print"), s));
    EXPECT_FALSE(cascade::media_matches(parse("screen"), s));
}

// and and or have equal weight and are applied from left to right. A leading not covers the whole
// condition after it: in "not (width > 10000px) and (height > 10000px)" both tests are false, so
// their and is false and the result is true. If not bound to the first test alone, the answer
// would be false.
TEST(CascadeMedia, Conditions) {
    const Q qs[] = {
        // ((a) or (b)) and (c), left to right
        {"(width > 0px) or (height > 0px) and (width > 5000px)", 800, 600, false},
        {"(width > 5000px) and (height > 0px) or (width > 0px)", 800, 600, true},
        {"((width > 0px) or (height > 0px))", 800, 600, true},
        {"not (width > 10000px)", 800, 600, true},
        {"not (width > 10000px) and (height > 10000px)", 800, 600, true},
        {"(not (width > 10000px))", 800, 600, true},
        {"screen and (width > 10000px)", 800, 600, false},
        {"not screen and (width > 10000px)", 800, 600, true},
        {"screen and foo", 800, 600, false},
    };
    CHECK_ALL(qs);
}

TEST(CascadeMedia, DeepNestingIsBounded) {
    std::string q;
    for (int i = 0; i < 390; i++) q += "(";
    q += "width > 1px";
    for (int i = 0; i < 390; i++) q += ")";
    MediaState s = cascade::media_new(800, 600);
    (void)cascade::media_matches(parse(q), s);  // must end without exhausting the stack
    // Shows that the limit on depth leaves ordinary nesting alone: a few levels still give the
    // right answer.
    EXPECT_TRUE(cascade::media_matches(parse("((((width > 1px))))"), s));
}

TEST(CascadeMedia, AtRulePrelude) {
    Cv* sheet = parse("x");  // heap ready
    (void)sheet;
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> u = ctest::units("@media screen and (min-width: 100px) { a { color: red } }");
    tok::tokenize_ptr(t, u.data(), u.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> rules = cv::parse_stylesheet(p);
    // The tokens are released before the rules are looked at, so the parsed tree must not depend
    // on them.
    tok::tokens_free(t);
    ASSERT_EQ(rules.status, 0u);
    Cv* rule = cv::cv_kid(rules.value, 0);
    ASSERT_EQ(rule->kind, cv::AT_RULE);
    // Here the whole at-rule is passed in, not a bare query. Matching has to read its prelude and
    // leave the block with the a rule out of it.
    EXPECT_TRUE(cascade::media_matches(rule, cascade::media_new(200, 100)));
    EXPECT_FALSE(cascade::media_matches(rule, cascade::media_new(50, 100)));
}

TEST(CascadeMedia, Recorder) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(v.status, 0u);
    Cv* wide = parse("(min-width: 600px)");
    Cv* narrow = parse("(max-width: 300px)");
    MediaState s = cascade::media_new(800, 600);

    cascade::med_notieren(wide, true);  // recording off: nothing
    cascade::med_rec_an(v.value);
    cascade::med_notieren(wide, cascade::media_matches(wide, s));
    cascade::med_notieren(narrow, cascade::media_matches(narrow, s));
    cascade::med_rec_aus();
    cascade::med_notieren(wide, true);
    // The two calls made outside recording left no trace, so just wide and narrow are counted.
    EXPECT_EQ(cascade::med_anzahl(), 2u);
    // Each noted query gets one bit in the order noted, set when it matched. At 800 wide the first
    // is true and the second false, which gives binary 01.
    EXPECT_EQ(cascade::med_bits(), 1u);
    EXPECT_EQ(gc::vec_len(v.value), 2u);

    // Copied because the recording started further down uses the same shared bits and count.
    uint64_t bits = cascade::med_bits(), count = cascade::med_anzahl();
    // The re-check runs the recorded queries against the new state and compares the answers, not
    // the sizes. At 700 they are true and false as before, so nothing has changed. At 500 both are
    // false, and at 200 they are swapped.
    EXPECT_TRUE(cascade::med_gleich(v.value, bits, count, cascade::media_new(700, 600)));
    EXPECT_FALSE(cascade::med_gleich(v.value, bits, count, cascade::media_new(500, 600)));
    EXPECT_FALSE(cascade::med_gleich(v.value, bits, count, cascade::media_new(200, 600)));
    EXPECT_TRUE(cascade::med_gleich(nullptr, 0, 0, s));
    // The count must agree with the length of the vector. A count of 1 for two stored queries
    // fails, as does a count of 2 without a vector; no vector and a count of 0 are equal.
    EXPECT_FALSE(cascade::med_gleich(v.value, bits, 1, s));
    EXPECT_FALSE(cascade::med_gleich(nullptr, bits, 2, s));

    // After 64 noted queries the next only raises the count, and a re-check then fails.
    Result<gc::GcVec*> many = gc::vec_new(gc::VEC_REFS);
    cascade::med_rec_an(many.value);
    for (int i = 0; i < 65; i++) cascade::med_notieren(wide, true);
    cascade::med_rec_aus();
    EXPECT_EQ(cascade::med_anzahl(), 65u);
    EXPECT_EQ(gc::vec_len(many.value), 64u);
    EXPECT_EQ(cascade::med_bits(), ~uint64_t(0));
    // Each stored query would still give its recorded answer at 800 wide, but the 65th has no bit
    // to compare, so the result has to be taken as changed.
    EXPECT_FALSE(cascade::med_gleich(many.value, cascade::med_bits(), 65, s));
}

TEST(CascadeMedia, Operators) {
    EXPECT_TRUE(cascade::m_hold(cascade::cmp_le, 1, 1));
    EXPECT_FALSE(cascade::m_hold(cascade::cmp_lt, 1, 1));
    // NaN does not equal itself, so a size that could not be worked out does not satisfy an
    // equality. An operator code outside the known ones is false too.
    EXPECT_FALSE(cascade::m_hold(cascade::cmp_eq, __builtin_nan(""), __builtin_nan("")));
    EXPECT_FALSE(cascade::m_hold(9, 1, 2));
    Cv* l = parse(" <= x");
    uint64_t pos = 0;
    EXPECT_EQ(cascade::m_cmp_at(l, pos, cv::cv_kids_count(l)), cascade::cmp_le);
    // The position is moved past what was read: the leading space, < and =, three tokens in all.
    EXPECT_EQ(pos, 3u);
    Cv* g = parse("> =");
    pos = 0;
    // The space separates the two signs, so only > is taken and the = stays for the caller. This
    // is why (width > = 600px) does not match in the width table.
    EXPECT_EQ(cascade::m_cmp_at(g, pos, cv::cv_kids_count(g)), cascade::cmp_gt);
    EXPECT_EQ(pos, 1u);
}

}  // namespace
