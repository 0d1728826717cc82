// Generated content and text-transform: ::before and ::after boxes, their text, placement in
// block mode, and the case mappings.
#include <gtest/gtest.h>

#include "layout/layout_page.h"

namespace {

using lpage::Page;

// Gives the dump of the root's first child, the body box, so the expected strings leave out the
// root. A failed build yields the text "no tree", which shows up as a plain mismatch instead of a
// read through null.
std::string body_dump(Page& p) {
    Box* root = p.build();
    return root ? lpage::dump(p.names(), box::box_kid(root, 0)) : "no tree";
}

struct Case {
    const char* name;
    const char* html;
    const char* css;
    const char* expect;
};

// Covers two things at once: the string that content resolves to, and where the new box lands
// among the element's own children. In the first case the element has title2 but no title, so
// attr(title) adds nothing and 'a' and 'b' join to "ab". A block-level pseudo-element puts its
// parent in block mode, which is why the "x" beside a flex ::after is wrapped in anon.4.
TEST(Generated, ContentAndPlacement) {
    const Case cases[] = {
        {"string, missing attr and string", "<body><p title2=t>x", "p::before { content: 'a' attr(title) 'b' }",
         "body.0[p.0[::before.1[\"ab\"] \"x\"]]"},
        {"attr names are lowered", "<body><p data-x=v>x", "p::after { content: attr(DATA-X) }",
         "body.0[p.0[\"x\" ::after.1[\"v\"]]]"},
        {"a slash ends the content", "<body><p>x", "p::after { content: 'x' / 'alt' }",
         "body.0[p.0[\"x\" ::after.1[\"x\"]]]"},
        {"quotes", "<body><p>", "p::before { content: open-quote 'q' close-quote }",
         "body.0[p.0[::before.1[\"\\u{201c}q\\u{201d}\"]]]"},
        {"counter gives no text", "<body><p>x", "p::before { content: counter(item) }",
         "body.0[p.0[::before.1 \"x\"]]"},
        {"empty string still takes part in block mode", "<body><p>x</p>",
         "body::before { content: ''; display: block }", "body.0[::before.0 p.0[\"x\"]]"},
        {"block ::before in a span: span stays inline, its text is wrapped", "<body><span>s</span>",
         "span::before { content: 'b'; display: block }", "body.0[span.1[::before.0[\"b\"] anon.4[\"s\"]]]"},
        {"flex ::after wraps its text in an anonymous block", "<body><p>x", "p::after { content: 't'; display: flex }",
         "body.0[p.0[anon.4[\"x\"] ::after.5[anon.4[\"t\"]]]]"},
        {"inline ::before shares the anonymous block", "<body>a<div>d</div>",
         "body::before { content: 'g' } body::after { content: 'h' }",
         "body.0[anon.4[::before.1[\"g\"] \"a\"] div.0[\"d\"] anon.4[::after.1[\"h\"]]]"},
        {"generated text is transformed", "<body><p>x", "p::before { content: 'ab'; text-transform: uppercase }",
         "body.0[p.0[::before.1[\"AB\"] \"x\"]]"},
        {"a table ::after holds its text in an anonymous row and cell", "<body><p>x",
         "p::after { content: 't'; display: table }", "body.0[p.0[anon.4[\"x\"] ::after.8[anon.0[anon.0[\"t\"]]]]]"},
        {"an inline-table ::before too", "<body><p>x", "p::before { content: 't'; display: inline-table }",
         "body.0[p.0[::before.3[anon.0[anon.0[\"t\"]]] \"x\"]]"},
        {"a row ::before holds its text in an anonymous cell, inside an anonymous table", "<body><p>x",
         "p::before { content: 't'; display: table-row }",
         "body.0[p.0[anon.8[::before.0[anon.0[\"t\"]]] anon.4[\"x\"]]]"},
    };
    for (const Case& c : cases) {
        // The css argument adds to the default sheet, so a p is still a block although these cases
        // give it no display of its own.
        Page p(c.html, c.css);
        EXPECT_EQ(body_dump(p), c.expect) << c.name;
    }
}

// Uses a grid container because it separates the two positions: an absolutely positioned ::before
// is no grid item, while an in-flow ::after is one.
TEST(Generated, FlagsAndParentLink) {
    Page p("<div id=a style='display:grid'>x</div>",
           "#a::before { content: 'b'; position: absolute } #a::after { content: 'c' }");
    Box* root = p.build();
    Box* a = lpage::box_of(root, p.elem("a"));
    // The three children are ::before, the anonymous box around "x", and ::after. The test stops
    // here on another count, as the next lines index children 0 and 2.
    ASSERT_EQ(box::box_kids(a), 3u) << lpage::dump(p.names(), a);
    Box* before = box::box_kid(a, 0);
    Box* after = box::box_kid(a, 2);
    // Compared as a whole, so a stray bf_item or bf_grid_item on the absolutely positioned box
    // would fail the test too.
    EXPECT_EQ(before->flags, box::bf_abs | box::bf_bfc | box::bf_before);
    EXPECT_EQ(after->flags, box::bf_bfc | box::bf_item | box::bf_grid_item | box::bf_after);
    // A pseudo-element has no element of its own, so code that reads a box's node has to allow for
    // null here. The originating element is reached through the text box below it.
    EXPECT_EQ(after->node, nullptr);
    // Generated tables lay out as tables.
    Page q("<p id=p>x</p>",
           "#p::before { content: 'b'; display: table } #p::after { content: 'c'; display: inline-table }");
    Box* p_box = lpage::box_of(q.build(), q.elem("p"));
    // Fixes the shape before the next lines walk it. The block-level ::before table puts p in
    // block mode, so "x" and the inline-table ::after share one anonymous block.
    ASSERT_EQ(lpage::dump(q.names(), p_box),
              "p.0[::before.8[anon.0[anon.0[\"b\"]]] anon.4[\"x\" ::after.3[anon.0[anon.0[\"c\"]]]]]");
    // The two tables differ in kind, 8 for the block-level one and 3 for the inline one. The flag
    // is what marks both as tables for layout.
    EXPECT_TRUE(box::box_kid(p_box, 0)->flags & box::bf_table);
    EXPECT_TRUE(box::box_kid(box::box_kid(p_box, 1), 1)->flags & box::bf_table);
    // Back to the first page: the generated Text hangs under the ::after box, and its parent link
    // names the element that the pseudo-element belongs to.
    const Text* t = static_cast<const Text*>(box::box_kid(after, 0)->node);
    EXPECT_EQ(t->parent, p.elem("a"));
}

// Each paragraph asks for 400 * 5000 = 2,000,000 characters, twelve million over the six. Two
// limits apply: one for a single content value and one for the whole document.
TEST(Generated, LongContentIsBounded) {
    if (gc::stress()) GTEST_SKIP() << "millions of allocations, each collecting";
    std::string big(5000, 'v');
    std::string css = "p::before { content:";
    for (int i = 0; i < 400; i++) css += " attr(t)";
    css += " }";
    std::string html;
    for (int i = 0; i < 6; i++) html += "<p t='" + big + "'>x</p>";
    Page p(html, css);
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    // The first paragraph is measured apart from the sum, because it is the one built while the
    // shared budget is still untouched.
    uint64_t total = 0, first = 0;
    Box* body = box::box_kid(root, 0);
    for (uint64_t i = 0; i < box::box_kids(body); i++) {
        Box* before = box::box_kid(box::box_kid(body, i), 0);
        // Once the budget is spent, a later ::before can be left without a text box. Such
        // paragraphs add nothing to the total, and skipping them avoids reading a child that isn't
        // there.
        if (!(before->flags & box::bf_before) || box::box_kids(before) == 0) continue;
        uint64_t n = node::chain_len(static_cast<const Text*>(box::box_kid(before, 0)->node)->data);
        if (i == 0) first = n;
        total += n;
    }
    EXPECT_EQ(first, build::CONTENT_TEXT_MAX) << "400 copies of 5000 are cut at the limit";
    EXPECT_EQ(total, build::CONTENT_BUDGET) << "six such elements share one budget";
}

// Runs one string through text_transformed and returns it in dump notation. The input is UTF-32,
// so one array element is one code point and s.size() is the unit count the chain needs. As the
// cases show, mode 0 changes nothing, 1 is uppercase, 2 lowercase and 3 capitalize.
std::string transformed(const std::u32string& s, uint32_t mode) {
    Result<Chain*> c = node::chain_out_units(reinterpret_cast<const uint32_t*>(s.data()), s.size());
    Result<Text*> t = build::text_transformed(c.value, mode);
    EXPECT_EQ(t.status, 0u);
    return lpage::text_of(t.value->data);
}

TEST(Generated, TextTransform) {
    // A hyphen starts a new word but an apostrophe does not, hence "World-Wide" beside "Web's".
    EXPECT_EQ(transformed(U"hello world-wide web's", 3), "Hello World-Wide Web's");
    // The digit counts as the word's first letter, so the r after it is already inside the word
    // and stays as it is.
    EXPECT_EQ(transformed(U"3rd", 3), "3rd");
    EXPECT_EQ(transformed(U"\u00e9t\u00e9 x", 3), "\\u{c9}t\\u{e9} X");
    EXPECT_EQ(transformed(U"aBc", 3), "ABc") << "capitalize lowers nothing";
    // The mapping goes one character to one character. The sharp s, whose uppercase form is two
    // letters, passes through unchanged, and so does the dotless i.
    EXPECT_EQ(transformed(U"\u00df\u0131a", 1), "\\u{df}\\u{131}A");
    // Lowercasing takes no account of position: the capital sigma at the end of the word becomes
    // U+03C3, not the final form U+03C2.
    EXPECT_EQ(transformed(U"\u03a3\u0391\u03a3", 2), "\\u{3c3}\\u{3b1}\\u{3c3}");
    EXPECT_EQ(transformed(U"Abc", 0), "Abc");
    EXPECT_EQ(transformed(U"", 1), "");
    // The case tables' rows, each checked both ways where they pair.
    const std::pair<uint32_t, uint32_t> pairs[] = {{0x61, 0x41},   {0xE0, 0xC0},   {0xFF, 0x178}, {0x101, 0x100},
                                                   {0x13A, 0x139}, {0x17A, 0x179}, {0x3B1, 0x391}, {0x430, 0x410},
                                                   {0x450, 0x400}, {0x14B, 0x14A}};
    // The pairs cover different spacings. 0x430 and 0x410 lie 0x20 apart but 0x450 and 0x400 lie
    // 0x50 apart; in 0x101/0x100 the capital is even, in 0x13A/0x139 it is odd; and 0xFF maps far
    // away to 0x178.
    for (auto [lower, upper] : pairs) {
        EXPECT_EQ(build::tt_upper(lower), upper) << std::hex << lower;
        EXPECT_EQ(build::tt_lower(upper), lower) << std::hex << upper;
    }
    // Characters that lie in or next to a mapped range and must come back unchanged. 0xF7 is the
    // division sign among the small Latin letters, so a plain range test would wrongly shift it.
    for (uint32_t u : {0xF7u, 0x130u, 0x131u, 0x138u, 0x149u, 0x17Fu, 0x3C2u, 0xDFu}) EXPECT_EQ(build::tt_upper(u), u);
    // The same for lowercase: 0xD7 is the multiplication sign among the capitals, and 0x3A2 is an
    // unassigned gap in the Greek capitals.
    for (uint32_t u : {0xD7u, 0x130u, 0x131u, 0x138u, 0x149u, 0x3A2u, 0xDFu, 0x17Fu}) EXPECT_EQ(build::tt_lower(u), u);
    // This test decides where capitalize sees a word. Digits and ideographs count as letters; the
    // multiplication sign, the hyphen U+2010 and the ideographic comma U+3001 do not.
    EXPECT_TRUE(build::tt_letter('7'));
    EXPECT_FALSE(build::tt_letter(0xD7));
    EXPECT_FALSE(build::tt_letter(0x2010));
    EXPECT_FALSE(build::tt_letter(0x3001));
    EXPECT_TRUE(build::tt_letter(0x4E00));
}

}  // namespace
