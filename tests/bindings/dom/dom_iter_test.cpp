// NodeIterator (whatToShow, filters, removals during iteration, re-entry), innerText and
// outerHTML from script in each tier, and walks over trees a million levels deep.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bindings/dom/dom_bed.h"

namespace {

using dom_bed::Page;
using dom_bed::Tier;

// Body markup for every test in this file, written without whitespace between the tags so that no
// stray text nodes enter the walks. From the div r an iterator meets eight nodes: DIV, P#a, x,
// B#b, y, the comment, P#c, z. The cases count on this: one steps eight times to stand on z, and
// the outerHTML record test needs a to be the first child with the comment right after it. r has
// three children, so replacing a by three nodes must give the 5 that outer_html_set prints. Adding
// a space or a node shifts many expected strings.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id=r><p id=a>x<b id=b>y</b></p><!--c--><p id=c>z</p></div>"
    "</body></html>";

// One script and the exact text it must print. The members point at string literals, so the table
// owns nothing and can be copied freely.
struct Case {
    // Used only in the failure message, to tell which entry of the loop went wrong.
    const char* name;
    // Runs after PRELUDE in the same script, so r, nm and all are already defined, and r is looked
    // up before the case changes the tree. Errors a case expects are caught inside its own source
    // and printed, which puts them into the compared text.
    const char* src;
    // The complete output, not a part of it: print puts a space between its arguments and a
    // newline after them. Where whitespace is the point, the script prints through JSON.stringify
    // so that it shows. In inner_text_inline the pieces '  a ', ' b\t\n ' and ' c  ' must give "a
    // b c": a run of blanks counts once even across node borders, and the ends are trimmed.
    const char* want;
};

// names(it, dir) lists the nodes an iterator answers: element ids, text data, "#comment".
const char* const PRELUDE =
    "function nm(n) { return n === null ? 'null' : n.nodeType === 1 ? (n.getAttribute ? n.tagName : n.tagName) + "
    "(document.getElementById('a') === n ? '#a' : document.getElementById('b') === n ? '#b' : "
    "document.getElementById('c') === n ? '#c' : '') : n.nodeType === 3 ? n.data : n.nodeName; } "
    "function all(it) { var out = [], n; for (var i = 0; i < 50 && (n = it.nextNode()); i++) out.push(nm(n)); "
    "return out.join(' '); } var r = document.getElementById('r'); ";

// The removal cases fix where a live iterator goes when its reference node leaves. Pointer after
// the node: on B#b, removing a moves it back to DIV, since a has no previous sibling. Pointer
// before the node: on x, removing a moves it forward to the comment. On z, removing c leaves
// nothing ahead inside the root, so it falls back to the comment and the flag turns false. A
// filter that throws, or that re-enters its own iterator, leaves the reference where it was.
// whatToShow is taken modulo 2^32, so 4294967301 reads back as 5 and -1 as 4294967295.
const Case CASES[] = {
    {"iterate_all", "var it = document.createNodeIterator(r); print(it.whatToShow, it.filter, it.root === r, "
                    "it.referenceNode === r, it.pointerBeforeReferenceNode); print(all(it)); print(it.nextNode(), "
                    "nm(it.previousNode()), nm(it.previousNode()), it.pointerBeforeReferenceNode)",
     "4294967295 null true true true\nDIV P#a x B#b y #comment P#c z\nnull z P#c true\n"},
    {"fresh_previous_is_null", "var it = document.createNodeIterator(r); print(it.previousNode(), nm(it.nextNode()))",
     "null DIV\n"},
    {"what_to_show", "print(all(document.createNodeIterator(r, NodeFilter.SHOW_TEXT)), '|', "
                     "all(document.createNodeIterator(r, 0x80)), '|', all(document.createNodeIterator(r, 0)), '|', "
                     "document.createNodeIterator(r, -1).whatToShow, document.createNodeIterator(r, NaN).whatToShow, "
                     "document.createNodeIterator(r, 4294967301).whatToShow, document.createNodeIterator(r, undefined).whatToShow)",
     "x y z | #comment |  | 4294967295 0 5 4294967295\n"},
    {"filter_function", "var calls = 0; var it = document.createNodeIterator(r, 1, function (n) { calls++; "
                        "return n.tagName === 'P' ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP; }); "
                        "print(all(it), calls); print(all(document.createNodeIterator(r, 1, function () { return true; }))); "
                        "print(JSON.stringify(all(document.createNodeIterator(r, 1, function () {})))); "
                        "print(all(document.createNodeIterator(r, 1, function () { return 2; })).length)",
     "P#a P#c 4\nDIV P#a B#b P#c\n\"\"\n0\n"},
    {"filter_object", "var seen = []; var f = { acceptNode: function (n) { seen.push(this === f); return 1; } }; "
                      "print(all(document.createNodeIterator(r, 4, f)), seen.join()); "
                      "print(all(document.createNodeIterator(r, 4, { acceptNode: 5 }))); "
                      "var it = document.createNodeIterator(r, 4, {}); print(all(it), it.filter !== null)",
     "x y z true,true,true\nx y z\nx y z true\n"},
    {"filter_throws", "var it = document.createNodeIterator(r, 1, function (n) { if (n.tagName === 'B') throw new Error('no'); "
                      "return 1; }); print(nm(it.nextNode()), nm(it.nextNode())); "
                      "try { it.nextNode(); } catch (e) { print(e.message, nm(it.referenceNode)); } "
                      "var g = document.createNodeIterator(r, 1, { get acceptNode() { throw new TypeError('getter'); } }); "
                      "try { g.nextNode(); } catch (e) { print(e.name, e.message, nm(g.referenceNode)); }",
     "DIV P#a\nno P#a\nTypeError getter DIV\n"},
    {"filter_reentry", "var it; it = document.createNodeIterator(r, 1, function (n) { if (n.tagName === 'P') it.nextNode(); "
                       "return 1; }); print(nm(it.nextNode())); try { it.nextNode(); } catch (e) { print(e.name, e.code, "
                       "e.message); } print(nm(it.referenceNode), it.pointerBeforeReferenceNode)",
     "DIV\nInvalidStateError 11 the node filter is already running\nDIV false\n"},
    {"receiver_checks", "try { NodeIterator.prototype.nextNode.call({}); } catch (e) { print(e.name); } "
                        "try { document.createNodeIterator('x'); } catch (e) { print(e.name); } "
                        "var it = document.createNodeIterator(r); print(it.detach(), Object.prototype.toString.call(it), "
                        "it instanceof NodeIterator, NodeFilter.SHOW_ALL, NodeIterator.FILTER_SKIP)",
     "TypeError\nTypeError\nundefined [object NodeIterator] true 4294967295 3\n"},
    // Removals move the reference out of the removed subtree.
    {"remove_reference_before", "var it = document.createNodeIterator(r); it.nextNode(); it.nextNode(); it.nextNode(); "
                                "it.previousNode(); print(nm(it.referenceNode), it.pointerBeforeReferenceNode); "
                                "document.getElementById('a').remove(); print(nm(it.referenceNode), it.pointerBeforeReferenceNode, "
                                "nm(it.nextNode()))",
     "x true\n#comment true #comment\n"},
    {"remove_reference_after", "var it = document.createNodeIterator(r); for (var i = 0; i < 4; i++) it.nextNode(); "
                               "print(nm(it.referenceNode), it.pointerBeforeReferenceNode); "
                               "r.removeChild(document.getElementById('a')); print(nm(it.referenceNode), "
                               "it.pointerBeforeReferenceNode, nm(it.nextNode()), nm(it.nextNode()))",
     "B#b false\nDIV false #comment P#c\n"},
    {"remove_last_before", "var it = document.createNodeIterator(r); for (var i = 0; i < 8; i++) it.nextNode(); "
                           "it.previousNode(); print(nm(it.referenceNode), it.pointerBeforeReferenceNode); "
                           "document.getElementById('c').remove(); print(nm(it.referenceNode), it.pointerBeforeReferenceNode)",
     "z true\n#comment false\n"},
    {"removals_during_iteration", "var it = document.createNodeIterator(r, 0xFFFFFFFF, function (n) { "
                                  "if (n.nodeType === 8) n.parentNode.removeChild(n.nextSibling); return 1; }); print(all(it)); "
                                  "print(r.childNodes.length)",
     "DIV P#a x B#b y #comment\n2\n"},
    {"other_removals", "var it = document.createNodeIterator(r); for (var i = 0; i < 5; i++) it.nextNode(); "
                       "print(nm(it.referenceNode)); document.getElementById('a').textContent = 'q'; print(nm(it.referenceNode)); "
                       "var a = document.getElementById('a'); var it2 = document.createNodeIterator(r); it2.nextNode(); "
                       "it2.nextNode(); it2.nextNode(); print(nm(it2.referenceNode)); "
                       "document.getElementById('c').appendChild(a.firstChild); print(nm(it2.referenceNode)); "
                       "r.replaceChild(document.createElement('i'), a); print(nm(it2.referenceNode), nm(it.referenceNode))",
     "y\nP#a\nq\nP#a\nDIV DIV\n"},
    {"root_removed_keeps", "var a = document.getElementById('a'); var it = document.createNodeIterator(a); it.nextNode(); "
                           "it.nextNode(); a.remove(); print(nm(it.referenceNode), nm(it.nextNode()))",
     "x B\n"},
    // innerText.
    {"inner_text_blocks", "var d = document.createElement('div'); "
                          "d.innerHTML === undefined; d.appendChild(document.createElement('p')).textContent = 'a'; "
                          "d.appendChild(document.createElement('p')).textContent = 'b'; print(JSON.stringify(d.innerText))",
     "\"a\\n\\nb\"\n"},
    {"inner_text_inline", "var d = document.createElement('div'); d.appendChild(new Text('  a ')); "
                          "d.appendChild(document.createElement('span')).textContent = ' b\\t\\n '; d.appendChild(new Text(' c  ')); "
                          "print(JSON.stringify(d.innerText))",
     "\"a b c\"\n"},
    {"inner_text_pre_br_hidden", "var d = document.createElement('div'); "
                                 "var pre = d.appendChild(document.createElement('pre')); pre.textContent = ' x  y\\nz'; "
                                 "d.appendChild(document.createElement('br')); d.appendChild(new Text('w')); "
                                 "['script', 'style', 'template', 'option', 'head'].forEach(function (t) { "
                                 "d.appendChild(document.createElement(t)).textContent = 'hidden'; }); "
                                 "var s = d.appendChild(document.createElementNS('http://www.w3.org/2000/svg', 'text')); "
                                 "s.textContent = 'svg'; var t = document.createElement('textarea'); t.textContent = ' k  '; "
                                 "var u = document.createElement('span'); u.appendChild(document.createElement('br')); "
                                 "u.appendChild(new Text('v')); print(JSON.stringify(d.innerText), JSON.stringify(t.innerText), "
                                 "JSON.stringify(u.innerText), JSON.stringify(document.createElement('p').innerText))",
     "\" x  y\\nz\\nwsvg\" \" k\" \"v\" \"\"\n"},
    {"inner_text_table", "var t = document.createElement('table'), tr = t.appendChild(document.createElement('tr')); "
                         "tr.appendChild(document.createElement('td')).textContent = '1'; "
                         "tr.appendChild(document.createElement('td')).textContent = '2'; "
                         "t.appendChild(document.createElement('tr')).appendChild(document.createElement('td')).textContent = '3'; "
                         "print(JSON.stringify(t.innerText)); t.innerText = 'set'; print(t.childNodes.length, t.textContent)",
     "\"1\\n2\\n3\"\n1 set\n"},
    // outerHTML.
    {"outer_html_get", "print(document.getElementById('a').outerHTML)", "<p id=\"a\">x<b id=\"b\">y</b></p>\n"},
    {"outer_html_set", "var a = document.getElementById('a'); a.outerHTML = '<i>1</i>t<s>2</s>'; "
                       "print(r.childNodes.length, r.firstChild.tagName, r.firstChild.nextSibling.data, a.parentNode, "
                       "r.outerHTML); "
                       "var lone = document.createElement('q'); lone.outerHTML = '<b>'; print(lone.parentNode); "
                       "try { document.documentElement.outerHTML = 'x'; } catch (e) { print(e.name, e.code, e.message); } "
                       "var f = document.createDocumentFragment(); var k = f.appendChild(document.createElement('k')); "
                       "k.outerHTML = '<td>cell</td><tr>'; print(f.childNodes.length, f.firstChild.nodeName)",
     "5 I t null <div id=\"r\"><i>1</i>t<s>2</s><!--c--><p id=\"c\">z</p></div>\nnull\n"
     "NoModificationAllowedError 7 outerHTML of the document element\n1 #text\n"},
    {"outer_html_context", "var tb = document.createElement('table'); var row = tb.appendChild(document.createElement('tbody'))"
                           ".appendChild(document.createElement('tr')); var c = row.appendChild(document.createElement('td')); "
                           "c.outerHTML = '<td>1</td><td>2</td>'; print(row.childNodes.length, row.lastChild.tagName); "
                           "var sv = document.createElementNS('http://www.w3.org/2000/svg', 'svg'); "
                           "var g = sv.appendChild(document.createElementNS('http://www.w3.org/2000/svg', 'g')); "
                           "g.outerHTML = '<circle/>'; print(sv.firstChild.tagName, sv.firstChild instanceof SVGElement)",
     "2 TD\ncircle true\n"},
    {"outer_html_scripts_never_run", "var a = document.getElementById('a'); a.outerHTML = '<script>print(1)</script>'; "
                                     "print(r.firstChild.tagName)",
     "SCRIPT\n"},
};

// Carries only the tier as its parameter and holds no state; each case builds its own page.
class IterScript : public ::testing::TestWithParam<Tier> {};

// Runs the whole table once for each tier, so all tiers are held to the same strings and a
// difference between them shows up as a failure in one instance. A new case needs only a new entry
// in CASES.
TEST_P(IterScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // A fresh page for each case, because many scripts remove or replace parts of the tree:
        // after a case has removed a, the next one would find null there. The page is destroyed at
        // the end of the iteration, so only one is alive at a time.
        auto page = std::make_unique<Page>(PAGE, GetParam());
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch. The name and
        // the tier are added to the message because all cases fail on this same source line.
        EXPECT_EQ(page->run_script(std::string(PRELUDE) + c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

// The lambda makes the tier's name the last part of the test name in place of a bare index.
// GoogleTest requires these names to be unique and made of letters, digits and underscores, so
// tier_name must keep to that for any tier added here.
INSTANTIATE_TEST_SUITE_P(Tiers, IterScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// Looks at the host's mutation records directly from C++ instead of through a script. Setting
// outerHTML removes one node and inserts several, yet this must appear as a single record that
// describes both sides.
TEST(IterRecords, OuterHtmlWritesOneChildListRecord) {
    Page page(PAGE);
    // Must come before the script, since the record checked below has to be written while the
    // script runs.
    domjs::host_mut_on(page.host, 0);
    // The script prints nothing, so the output must be empty. ASSERT stops here if it is not,
    // because the records would then say nothing useful.
    ASSERT_EQ(page.run_script("document.getElementById('a').outerHTML = '<i></i><u></u>';"), "");
    gc::GcVec* recs = domjs::host_mut_records(page.host);
    // Guards the read of entry 0 below. Separate records for the removal and the insertion, or one
    // for each new node, would make the count larger than 1.
    ASSERT_EQ(gc::vec_len(recs), 1u);
    const domjs::MutRec* m = gc::vec_get_ref<domjs::MutRec>(recs, 0);
    // The two parsed nodes, i and u.
    EXPECT_EQ(gc::vec_len(m->added), 2u);
    // Only the replaced paragraph is listed. Its descendants x, b and y leave with it and are not
    // counted on their own.
    EXPECT_EQ(gc::vec_len(m->removed), 1u);
    // The paragraph was the first child of r, so nothing stands before the change.
    EXPECT_EQ(m->previous, nullptr);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(m->next, nullptr);
    EXPECT_EQ(m->next->kind, node::KIND_COMMENT);
}

// A chain of 10^6 elements: the iterator walks it both ways, innerText and outerHTML read it,
// and removing the middle moves a live iterator, all without native recursion.
TEST(IterDeep, MillionLevelTreeIteratesReadsAndSerialises) {
    // Two of the three tiers run this; the bytecode tier is left to the table above.
    for (Tier t : {Tier::TREE, Tier::JIT}) {
        Page page(PAGE, t);
        // Taken after the page has been parsed, so the time covers the script, including the
        // building of the chain, but not the page's setup or teardown.
        const auto start = std::chrono::steady_clock::now();
        // The loop wraps 1000000 elements around the div: span for even i, p for odd i, so the
        // outermost is a p. With the div that is 1000001 elements, and counting them forwards and
        // then backwards gives 2000002. Each span and p pair costs 13 + 7 characters of markup, so
        // the total is 10000000 plus 12 for the div and its text, just over the tested length. The
        // live iterator stops after the div; mid is the span made at i = 500000, so its removal
        // sends the reference up to the parent, a p.
        EXPECT_EQ(page.run_script(
                      "var top = document.createElement('div'), leaf = top, mid; leaf.appendChild(new Text('x')); "
                      "for (var i = 0; i < 1000000; i++) { var p = document.createElement(i % 2 ? 'p' : 'span'); "
                      "p.appendChild(top); top = p; if (i === 500000) mid = p; } "
                      "var it = document.createNodeIterator(top, 4); print(it.nextNode().data, it.nextNode()); "
                      "var back = document.createNodeIterator(top, 1), n = 0; while (back.nextNode()) n++; "
                      "while (back.previousNode()) n++; print(n); "
                      "var s = top.innerText; print(s.length, s.charAt(0), s.charAt(s.length - 1)); "
                      "var h = top.outerHTML; print(h.length > 10000000, h.slice(h.length - 7)); "
                      "var live = document.createNodeIterator(top); while (live.nextNode() !== leaf) {} "
                      "mid.parentNode.removeChild(mid); print(live.referenceNode.tagName, live.pointerBeforeReferenceNode)"),
                  "x null\n2000002\n1 x x\ntrue an></p>\nP false\n")
            << dom_bed::tier_name(t);
        // A wide bound for slow machines that still catches work that grows with depth at each
        // step: a million steps of up to a million levels each would be on the order of 10^12
        // operations. It is checked separately for each tier.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 120.0);
    }
}

}  // namespace
