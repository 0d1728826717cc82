// innerHTML, textContent and document.title from script in the three tiers: round trips through
// the fragment parser and the serialiser (templates, entities, void elements, foreign content),
// records, the live-range slots, and hostile sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bindings/dom/dom_markup_bed.h"

namespace {

using dom_bed::Case;
using dom_bed::MarkupPage;
using dom_bed::Tier;

// Runs scripts against this small page and compares what they print, then checks the mutation
// records and live-range calls that the same setters cause, and finally feeds them very large
// input. The body has no white space between its tags, so element a has exactly two children, a
// number that many expectations rest on. The title holds runs of spaces and a line break, which
// document.title must collapse to "A title here".
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>  A  title\n here </title></head><body>"
    "<div id=a><p id=p1>one</p><p id=p2>two</p></div><span id=s>s</span>"
    "</body></html>";

// Each want is the whole printed output, one line per print call. Some numbers: round_trip counts
// 6 children because the comment is a node beside p, br, img, input and hr; entities decodes to 6
// characters, with 160 and 169 at positions 1 and 2; deep_markup_round_trips gives 200 spans of 13
// characters for both tags plus the x, 2601. The string literal after \xC2\xA9 is split because
// the following A would otherwise be read as another hex digit.
const Case CASES[] = {
    {"round_trip", "var d = document.createElement('div'); d.innerHTML = '<p class=\"a\" title=\\'q\"\\'>x &amp; y</p>"
                   "<br><img src=x><input><!--c--><hr/>'; print(d.innerHTML); print(d.childNodes.length, "
                   "d.firstChild.tagName, d.firstChild.textContent)",
     "<p class=\"a\" title=\"q&quot;\">x &amp; y</p><br><img src=\"x\"><input><!--c--><hr>\n6 P x & y\n"},
    {"null_and_undefined", "var d = document.createElement('div'); d.innerHTML = undefined; var u = d.innerHTML;"
                           "d.innerHTML = null; print(u, '[' + d.innerHTML + ']', d.childNodes.length)",
     "undefined [] 0\n"},
    {"entities", "var d = document.createElement('div'); d.innerHTML = '&lt;&nbsp;&copy;&#x41;&amp&gt'; "
                 "print(d.textContent.length, d.textContent.charCodeAt(1), d.textContent.charCodeAt(2)); print(d.innerHTML)",
     "6 160 169\n&lt;&nbsp;\xC2\xA9" "A&amp;&gt;\n"},
    {"raw_text", "var d = document.createElement('div'); d.innerHTML = '<style>a > b & c</style><script>1 < 2</script>"
                 "<textarea>&lt;x</textarea>'; print(d.innerHTML)",
     "<style>a > b & c</style><script>1 < 2</script><textarea>&lt;x</textarea>\n"},
    {"template", "var t = document.createElement('template'); t.innerHTML = '<b>x</b><i>y</i>'; "
                 "print(t.childNodes.length, t.innerHTML); var d = document.createElement('div'); "
                 "d.innerHTML = '<template><p>in</p></template>'; print(d.innerHTML, d.firstChild.childNodes.length)",
     "0 <b>x</b><i>y</i>\n<template><p>in</p></template> 0\n"},
    {"table_context", "var t = document.createElement('table'); t.innerHTML = '<tr><td>c</td></tr>'; "
                      "print(t.innerHTML); var r = document.createElement('tr'); r.innerHTML = '<td>1</td><td>2</td>'; "
                      "print(r.childNodes.length)",
     "<tbody><tr><td>c</td></tr></tbody>\n2\n"},
    {"replaces_children", "var a = document.getElementById('a'), p1 = document.getElementById('p1'); "
                          "a.innerHTML = '<i>new</i>'; print(a.childNodes.length, p1.parentNode, a.firstChild.tagName); "
                          "a.innerHTML = null; print(a.childNodes.length, a.innerHTML === ''); a.innerHTML = 7; "
                          "print(a.textContent)",
     "1 null I\n0 true\n7\n"},
    {"foreign_context", "var g = document.createElementNS('http://www.w3.org/2000/svg', 'svg'); "
                        "g.innerHTML = '<circle r=\"1\"/><foreignObject><p>x</p></foreignObject>'; "
                        "print(g.firstChild instanceof HTMLElement, g.firstChild.tagName, "
                        "g.lastChild.firstChild instanceof HTMLElement)",
     "false circle true\n"},
    {"fragment_and_text", "var f = document.createDocumentFragment(); f.innerHTML = '<b>1</b>2'; "
                          "print(f.childNodes.length, f.innerHTML); var t = document.createTextNode('x'); "
                          "print(t.data, t.innerHTML)",
     "2 <b>1</b>2\nx undefined\n"},
    {"deep_markup_round_trips", "var s = ''; for (var i = 0; i < 200; i++) s += '<span>'; s += 'x'; "
                                "var d = document.createElement('div'); d.innerHTML = s; var n = 0, e = d; "
                                "while (e.firstChild && e.firstChild.nodeType === 1) { e = e.firstChild; n++; } "
                                "print(n, e.textContent, d.innerHTML.length)",
     "200 x 2601\n"},
    {"text_content", "var a = document.getElementById('a'); a.textContent = ''; print(a.childNodes.length); "
                     "a.textContent = '<b>'; print(a.childNodes.length, a.firstChild.nodeType, a.innerHTML); "
                     "var c = document.createComment('c'); c.textContent = 'new'; print(c.data); "
                     "a.textContent = null; print(a.childNodes.length)",
     "0\n1 3 &lt;b&gt;\nnew\n0\n"},
    {"child_lists_are_live", "var a = document.getElementById('a'); var x = a.childNodes, y = a.childNodes; "
                             "print(x === y, x[0] === y[0], x.length); a.appendChild(document.createTextNode('t')); "
                             "print(x.length, a.childNodes.length, a.children.length)",
     "true true 2\n3 3 2\n"},
    {"title_get_set", "print(JSON.stringify(document.title)); document.title = '  new  one '; "
                      "print(JSON.stringify(document.title), document.getElementsByTagName('title').length, "
                      "document.head === undefined || true); document.title = null; print(document.title)",
     "\"A title here\"\n\"new one\" 1 true\nnull\n"},
    {"title_created_in_head", "var t = document.getElementsByTagName('title')[0]; t.parentNode.removeChild(t); "
                              "print(JSON.stringify(document.title)); document.title = 'made'; "
                              "var n = document.getElementsByTagName('title'); print(n.length, n[0].parentNode.tagName, "
                              "n[0].textContent, document.title)",
     "\"\"\n1 HEAD made made\n"},
    {"title_without_head", "var h = document.documentElement; h.removeChild(h.firstChild); "
                           "document.getElementsByTagName('title').length; document.title = 'x'; "
                           "print(document.getElementsByTagName('title').length, JSON.stringify(document.title))",
     "0 \"\"\n"},
};

// The parameter is the tier that executes the script, so one table of cases must give identical
// output in all three.
class HtmlScript : public ::testing::TestWithParam<Tier> {};

TEST_P(HtmlScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // Every case gets a fresh page, since the scripts replace children, remove the head or
        // change the title, and a later case would see the damage.
        auto page = std::make_unique<MarkupPage>(PAGE, GetParam());
        EXPECT_EQ(page->run_script(c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

// The generator puts the tier's name in the test name in place of gtest's running index, so a
// failure shows its tier at once.
INSTANTIATE_TEST_SUITE_P(Tiers, HtmlScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

TEST(HtmlRecords, InnerHtmlAndTextContentWriteOneChildListRecord) {
    MarkupPage page(PAGE);
    // Passes 0 where a delivery job could go. The records are still kept, and the test reads them
    // straight from the host.
    domjs::host_mut_on(page.host, 0);
    EXPECT_EQ(page.run_script("var a = document.getElementById('a'); a.innerHTML = '<i>1</i><b>2</b>3'; "
                              "a.textContent = ''; a.textContent = ''; var t = document.createElement('template'); "
                              "t.innerHTML = '<p>x</p>'"),
              "");
    gc::GcVec* recs = domjs::host_mut_records(page.host);
    // innerHTML: two removed, three added; textContent: three removed; the second textContent
    // changes nothing; the template's contents get one record.
    ASSERT_EQ(gc::vec_len(recs), 3u);
    // Replacing p1 and p2 with i, b and a text node is a single record with both lists filled, not
    // one record per child.
    const auto* inner = gc::vec_get_ref<domjs::MutRec>(recs, 0);
    EXPECT_EQ(gc::vec_len(inner->removed), 2u);
    EXPECT_EQ(gc::vec_len(inner->added), 3u);
    // The three nodes removed here are those that innerHTML had just added; an empty string adds
    // no text node, so the added list stays empty.
    const auto* text = gc::vec_get_ref<domjs::MutRec>(recs, 1);
    EXPECT_EQ(gc::vec_len(text->removed), 3u);
    EXPECT_EQ(gc::vec_len(text->added), 0u);
    // A template's markup goes into its separate contents, so the record's target is that fragment
    // and not the template element.
    EXPECT_EQ(gc::vec_get_ref<domjs::MutRec>(recs, 2)->target->kind, node::KIND_FRAGMENT);
}

// The live-range slots see every child that textContent and innerHTML take out and every
// insertion they make; empty slots change nothing.
struct Seen {
    // Totals over all calls of the slots. The lambdas below capture nothing and can therefore only
    // count in a global.
    uint64_t removed, inserted_calls, inserted_nodes, data;
};
Seen g_seen;

TEST(HtmlLive, SettersCallTheRangeSlots) {
    // Starts with all slots empty; the ones that are not assigned below stay so.
    domjs::LiveHooks hooks{};
    hooks.range_will_remove = [](domjs::DomHost&, Node*) { g_seen.removed++; };
    hooks.range_did_insert = [](domjs::DomHost&, Node*, uint64_t index, uint64_t count) {
        // Both setters replace the whole child list, so an insertion starts at index 0 in each
        // case.
        EXPECT_EQ(index, 0u);
        g_seen.inserted_calls++;
        g_seen.inserted_nodes += count;
    };
    hooks.range_data_change = [](domjs::DomHost&, Node*, uint64_t offset, uint64_t removed, uint64_t inserted) {
        // Setting the text "one" to "fresh" replaces the data from the start: 3 characters out, 5
        // in.
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(removed, 3u);
        EXPECT_EQ(inserted, 5u);
        g_seen.data++;
    };
    // Cleared before the hooks go in, so that repeated runs in one process start from zero.
    g_seen = {};
    domjs::live_hooks_set(hooks);
    {
        // The page lives inside this block, so it is built after the hooks are set and destroyed
        // before they are taken out. The exact totals below also mean that parsing the page itself
        // must not reach the slots.
        MarkupPage page(PAGE);
        EXPECT_EQ(page.run_script("var a = document.getElementById('a'), p1 = document.getElementById('p1'); "
                                  "a.innerHTML = '<i>1</i><b>2</b>3'; a.textContent = 'x'; p1.firstChild.textContent = 'fresh';"),
                  "");
    }
    // The hooks are set without naming a host, so they would outlast this test; empty ones keep
    // later tests from counting into g_seen.
    domjs::live_hooks_set(domjs::LiveHooks{});
    // innerHTML takes out the 2 paragraphs, then textContent takes out the 3 nodes that replaced
    // them.
    EXPECT_EQ(g_seen.removed, 2u + 3u);
    // Insertions are reported per run of siblings, not per node: one call for 3 nodes from
    // innerHTML and one for the single text node.
    EXPECT_EQ(g_seen.inserted_calls, 2u);
    EXPECT_EQ(g_seen.inserted_nodes, 3u + 1u);
    // By then p1 has left the document and only the script still holds it, yet the change to its
    // text is reported.
    EXPECT_EQ(g_seen.data, 1u);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    // The steady clock never goes backwards, so a change of the system time cannot spoil the
    // measurement.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// 20 MB of markup parses and serialises in bounded time; markup beyond the parser's bound is
// refused with a RangeError and leaves the element as it was.
TEST(HtmlHostile, TwentyMegabytesAndTooLong) {
    MarkupPage page(PAGE);
    const auto start = std::chrono::steady_clock::now();
    // One paragraph is 14 characters, so 1500000 of them make 21000000, above the 20 million the
    // script checks for. Comparing the lengths avoids printing the markup.
    EXPECT_EQ(page.run_script("var d = document.createElement('div'); var s = '<p a=\"1\">x</p>'.repeat(1500000); "
                              "print(s.length > 20000000); d.innerHTML = s; print(d.childNodes.length, "
                              "d.innerHTML.length === s.length); d.innerHTML = ''; print(d.childNodes.length)"),
              "true\n1500000 true\n0\n");
    // A loose ceiling for slow machines; it is there to catch work that grows much faster than the
    // input.
    EXPECT_LT(seconds_since(start), 120.0);
    // 67108865 is 64 * 1024 * 1024 + 1. The refusal must come before the old children are removed,
    // which the final count of 2 shows.
    EXPECT_EQ(page.run_script("var d = document.getElementById('a'); try { d.innerHTML = 'x'.repeat(67108865); } "
                              "catch (e) { print(e.name, e.message); } print(d.childNodes.length)"),
              "RangeError the markup is too long\n2\n");
}

// 10^5 attributes in markup and on an element; a million nested elements serialise without a
// native frame per level, and markup nested that deep stops at the parser's depth bound.
TEST(HtmlHostile, ManyAttributesAndMillionLevels) {
    MarkupPage page(PAGE);
    const auto start = std::chrono::steady_clock::now();
    // Attributes from markup are only checked to lie between 1 and 100000, which leaves room for a
    // limit in the parser. Those set with setAttribute must all be there, down to the last,
    // k99999.
    EXPECT_EQ(page.run_script(
                  "var parts = []; for (var i = 0; i < 100000; i++) parts.push('a' + i + '=' + i); "
                  "var d = document.createElement('div'); d.innerHTML = '<b ' + parts.join(' ') + '>x</b>'; "
                  "var n = d.firstChild.getAttributeNames().length; print(n > 0, n <= 100000, d.firstChild.textContent); "
                  "var e = document.createElement('i'); for (var i = 0; i < 100000; i++) e.setAttribute('k' + i, i); "
                  "d.appendChild(e); print(e.getAttributeNames().length, d.innerHTML.length > 1000000, "
                  "e.getAttribute('k99999'))"),
              "true true x\n100000 true 99999\n");
    // Each turn wraps the tree in a new div, so top ends with a million divs below it. innerHTML
    // leaves out top itself: 1000000 times the 11 characters of an opening and closing div tag
    // gives 11000000. Parsing that back may stop early, so the depth reached is only checked
    // against a range.
    EXPECT_EQ(page.run_script("var top = document.createElement('div'), leaf = top; for (var i = 0; i < 1000000; i++) { "
                              "var p = document.createElement('div'); p.appendChild(top); top = p; } "
                              "var h = top.innerHTML; print(h.length, h.slice(0, 10)); "
                              "var d = document.createElement('div'); d.innerHTML = h; var k = 0, x = d; "
                              "while (x.firstChild) { x = x.firstChild; k++; } print(k > 0, k <= 1000000)"),
              "11000000 <div><div>\ntrue true\n");
    EXPECT_LT(seconds_since(start), 180.0);
}

}  // namespace
