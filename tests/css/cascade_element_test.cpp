// The element cascade by full scan: origins, layers, importance, inline declarations, revert,
// pseudo-elements, up to the winners table.
#include <gtest/gtest.h>

#include <string>

#include "cascade_page.h"

namespace {

using cpage::add;
using cpage::add_sheet;
using cpage::color_of;
using cpage::ids;
using cpage::Page;

// Each row gives a user-agent sheet, an author sheet and optional inline declarations for the same
// element, and want is the colour that wins. "-" stands for no winning declaration at all.
TEST(CascadeElement, Table) {
    struct Case {
        const char* name;
        const char* ua;
        const char* author;
        const char* style;  // inline declarations, or null
        const char* want;
    };
    // The blue rule comes later, so red can win only through its one extra id. 64 is also the
    // first count that does not fit in six bits: a field that narrow would wrap to 0 and let 63
    // win.
    const std::string s64 = ids(64), s63 = ids(63);
    // The table keeps only the pointer from c_str(), so this string has to live as long as the
    // table does.
    const std::string wide_ids = s64 + " { color: red } " + s63 + " { color: blue }";
    const Case cases[] = {
        {"later rule wins a tie", "", "p { color: red } p { color: blue }", nullptr, "blue"},
        {"later declaration of one block wins", "", "p { color: red; color: blue }", nullptr, "blue"},
        {"specificity beats order", "", "p.c { color: red } p { color: blue }", nullptr, "red"},
        {"64 ids beat 63 ids", "", wide_ids.c_str(), nullptr, "red"},
        {"author revert rolls back to the user agent", "p { color: red }", "p { color: revert }", nullptr, "red"},
        {"user-agent revert alone: undeclared", "p { color: revert }", "", nullptr, "-"},
        {"revert-layer to the lower layer", "",
         "@layer base { p { color: red } } @layer top { p { color: revert-layer } }", nullptr, "red"},
        {"revert-layer without a lower layer: user agent", "p { color: green }",
         "@layer top { p { color: revert-layer } }", nullptr, "green"},
        {"inline important beats author important", "", "p { color: blue !important }", "color: green !important",
         "green"},
        {"layered important beats inline important", "", "@layer l { p { color: blue !important } }",
         "color: green !important", "blue"},
        {"inline beats a strong selector", "", "#x.c p, #x.c { color: red }", "color: green", "green"},
        {"unlayered beats layered (normal)", "", "p { color: green } @layer a { #x { color: red } }", nullptr,
         "green"},
        {"layer order follows the statement", "", "@layer a, b; @layer b { p { color: green } } @layer a { #x { color: red } }",
         nullptr, "green"},
        {"important reverses layers", "",
         "@layer a, b; @layer b { p { color: red !important } } @layer a { p { color: green !important } }", nullptr,
         "green"},
        {"user-agent important beats author important", "p { color: green !important }",
         "p { color: red !important }", nullptr, "green"},
        {"false media query drops the block", "", "p { color: green } @media print { p { color: red } }", nullptr,
         "green"},
        {"true media query keeps the block", "", "@media (min-width: 500px) { p { color: green } }", nullptr,
         "green"},
        {"supports is not evaluated", "", "@supports (display: nonsense) { p { color: green } }", nullptr, "green"},
        {"invalid selector drops only its rule", "", "p { color: green } p:nonsense { color: red }", nullptr,
         "green"},
        {"inline custom property feeds a rule", "", "p { --c: red } p { color: var(--c) }", "--c: green", "green"},
        {"inline var() uses the rules' custom property", "", "p { --c: green }", "color: var(--c)", "green"},
        {"pseudo-element rules do not style the element", "", "p { color: green } p::before { color: red }", nullptr,
         "green"},
    };
    for (const Case& c : cases) {
        // A new page for each row keeps the rules and layer order of one row out of the next.
        Page p;
        cpage::page_init(p);
        add_sheet(p, c.ua, cascade::ORIGIN_UA);
        add_sheet(p, c.author);
        // The element is a p with id x and class c inside a div, so p, .c and #x all match it with
        // different specificity.
        Elem* e = add(p, add(p, nullptr, "div"), "p", {{"id", "x"}, {"class", "c"}});
        Winners w;
        EXPECT_EQ(color_of(p, w, e, nullptr, c.style ? cpage::inline_style(c.style) : nullptr), c.want) << c.name;
        cpage::page_free(p);
    }
}

TEST(CascadeElement, NoElementUsesInlineOnly) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "* { color: red }");
    Winners w;
    // Without an element there is nothing to match selectors against, so even * does not apply and
    // only the inline declarations count.
    EXPECT_EQ(color_of(p, w, nullptr, nullptr, cpage::inline_style("color: green")), "green");
    // The document node is not an element, so * does not match it either.
    EXPECT_EQ(color_of(p, w, p.doc, nullptr, nullptr), "-");
    cpage::page_free(p);
}

TEST(CascadeElement, PseudoElements) {
    Page p;
    cpage::page_init(p);
    add_sheet(p,
              "p::before { color: red } q::before { content: 'x' } q::after { content: 'y'; color: blue } "
              "input::placeholder { color: gray }");
    Elem* para = add(p, nullptr, "p");
    Elem* q = add(p, nullptr, "q");
    Elem* in = add(p, nullptr, "input", {{"placeholder", "type"}});
    Winners w;
    EXPECT_EQ(color_of(p, w, para), "-");
    EXPECT_EQ(cascade::pseudo_bits, 0u) << "a ::before rule that sets no content is not noted";
    EXPECT_EQ(color_of(p, w, q), "-");
    // One bit is set for each pseudo-element that has content. The value is global and describes
    // the latest element cascade, so it is read before the next one runs.
    EXPECT_EQ(cascade::pseudo_bits, (1u << sel::PE_BEFORE) | (1u << sel::PE_AFTER));
    uint32_t matched = 0;
    // Only rules for the requested pseudo-element count as matched, so the result is 1 although q
    // has a ::before rule as well. The same winners table is used again for each call.
    EXPECT_EQ(cascade::pseudo_winners_voll(p.rules, q, sel::PE_AFTER, nullptr, p.ctx, w, &matched, nullptr), 0u);
    EXPECT_EQ(matched, 1u);
    EXPECT_EQ(cpage::win(w, cascade::prop_color), "blue");
    EXPECT_EQ(cpage::win(w, cascade::prop_content), "'y'");
    EXPECT_EQ(cascade::pseudo_winners_voll(p.rules, in, sel::PE_PLACEHOLDER, nullptr, p.ctx, w, &matched, nullptr),
              0u);
    EXPECT_EQ(cpage::win(w, cascade::prop_color), "gray");
    // The target must be back at 0 after the pseudo calls, because a value left behind would carry
    // over into the next cascade of a plain element.
    EXPECT_EQ(cascade::pseudo_target, 0u);
    cpage::page_free(p);
}

// Each counter moves when its event happens: rules visited (slot 0) and selectors tested (slots
// 1 and 16) for every element, selectors matched (slot 2) only for a match.
TEST(CascadeElement, CountersMoveWithTheirEvents) {
    Page p;
    cpage::page_init(p);
    // Two rules with three selectors between them, so the counts of rules visited and selectors
    // tested cannot be equal by chance.
    add_sheet(p, "p, div { color: red } span { color: blue }");
    Elem* matched = add(p, nullptr, "p");
    Elem* unmatched = add(p, nullptr, "em");
    Winners w;
    uint64_t counts[2][3];
    Elem* elems[2] = {matched, unmatched};
    for (int k = 0; k < 2; k++) {
        // The counters are global, so they are cleared before each cascade to make the two
        // elements comparable.
        cascade::kask_zaehler_null();
        (void)color_of(p, w, elems[k]);
        counts[k][0] = cascade::kask_zaehler(0);
        counts[k][1] = cascade::kask_zaehler(1);
        counts[k][2] = cascade::kask_zaehler(2);
        EXPECT_EQ(cascade::kask_zaehler(16), counts[k][1]);
        EXPECT_EQ(cascade::kask_zaehler(17), 0u);  // past the last slot
    }
    EXPECT_GT(counts[0][0], 0u);
    EXPECT_EQ(counts[0][0], counts[1][0]);   // every rule is visited, matching or not
    EXPECT_GT(counts[0][1], counts[0][0]);   // a selector list tests more selectors than rules
    // The em is tested against just as many selectors as the p. The work of the full scan does not
    // depend on whether anything matches.
    EXPECT_EQ(counts[0][1], counts[1][1]);
    EXPECT_GT(counts[0][2], 0u);
    EXPECT_EQ(counts[1][2], 0u);             // nothing matched the em
    cpage::page_free(p);
}

}  // namespace
