// The DOM core natives from script, over a parsed document, in each tier of the engine: wrapper
// identity, DOMException, the Document and Node methods with their errors, the mixins, mutation
// records, and trees too deep or too wide for any recursion.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bindings/dom/dom_bed.h"

namespace {

using dom_bed::Page;
using dom_bed::Tier;

// Scripts run against small parsed pages, and what they print is compared with an expected string.
// The table of cases goes through one parameterised test, which builds a new Page for each case in
// each tier. The record tests take another path: they read the host's mutation records natively
// after the script has ended. The remaining tests build very deep, very large or attribute-heavy
// trees and check a few answers on them, some with a time limit as well. Each test makes its own
// Page, so the tests share only constants, and the order they run in does not matter.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id=a class='x y'><p id=p1>one</p><p id=p2 class=y>two</p></div><span id=s>s</span>"
    "</body></html>";

// One script with its exact output. A row must not count on what another row did to the tree,
// because each one starts from a newly parsed PAGE.
struct Case {
    const char* name;
    // A script that expects an exception catches it itself and prints its name, code or message,
    // so the error becomes part of the compared text. Many go on to print the state of the tree
    // afterwards, which shows that a refused call moved nothing: parent_node_cycles finds
    // q.parentNode still null after three failed calls.
    const char* src;
    // The whole output, compared exactly: print puts a space between its arguments and a newline
    // after each call, so a row needs one \n for every print that is reached.
    const char* want;
};

// Many numbers rest on PAGE. '*' finds 8 elements: html, head, title, body, div, two p and span.
// Its doctype keeps class names case-sensitive, so 'Y' finds none. In contains_and_position, p2
// seen from its ancestor a is 20, that is 16 (contained by) plus 4 (following), and the reverse is
// 10, that is 8 (contains) plus 2 (preceding). In mixins the text goes from wxy to wvxy by after,
// to wvxuy by before on the last child, and to ABvxuy by replaceWith. A change to PAGE means
// working out such values again.
const Case CASES[] = {
    {"wrapper_identity", "print(document.getElementById('a') === document.body.firstChild, "
                         "document.getElementById('p1').parentNode === document.getElementById('a'))",
     "true true\n"},
    {"wrapper_prototypes", "var t = document.createTextNode('x'); print(t instanceof Text, t instanceof CharacterData, "
                           "t instanceof Node, document.body instanceof HTMLElement, document instanceof Document, "
                           "document.createDocumentFragment() instanceof DocumentFragment)",
     "true true true true true true\n"},
    {"wrapper_survives_gc", "var d = document.getElementById('a'); d.expando = 7; d = null; "
                            "var junk = []; for (var i = 0; i < 20000; i++) junk.push({i: i}); junk = null; "
                            "print(document.getElementById('a').expando)",
     "7\n"},
    {"dom_exception_fields", "var e = new DOMException('m', 'NotFoundError'); print(e.name, e.message, e.code, "
                             "e instanceof DOMException, e instanceof Error, Object.keys(e).length, "
                             "new DOMException().name, new DOMException('x', 'notfounderror').code, "
                             "DOMException('q', 'DataCloneError').code)",
     "NotFoundError m 8 true true 0 Error 0 25\n"},
    {"cycle_append", "var a = document.getElementById('a'); try { document.getElementById('p1').appendChild(a); } "
                     "catch (e) { print(e.name, e.code, e.message, e instanceof DOMException); } "
                     "print(a.parentNode === document.body)",
     "HierarchyRequestError 3 the new child contains the paren true\ntrue\n"},
    {"append_to_text", "try { document.createTextNode('t').appendChild(document.createElement('b')); } catch (e) "
                       "{ print(e.name); }",
     "HierarchyRequestError\n"},
    {"not_a_node_message", "try { Node.prototype.appendChild.call({}, document.body); } catch (e) { print(e.name, "
                           "e.message); }",
     "TypeError this is not a DOM node (fn 0000040020)\n"},
    {"remove_child_not_found", "try { document.body.removeChild(document.getElementById('p1')); } catch (e) { "
                               "print(e.name, e.message); }",
     "NotFoundError the node to remove is not a child\n"},
    {"insert_before_not_child", "var b = document.body; try { b.insertBefore(document.createElement('i'), "
                                "document.getElementById('p1')); } catch (e) { print(e.name, e.message); }",
     "NotFoundError the reference node is not a child\n"},
    {"replace_child_needs_child", "try { document.body.replaceChild(document.createElement('i'), 5); } catch (e) "
                                  "{ print(e.name, e.message); }",
     "TypeError replaceChild needs a child node\n"},
    {"create_element_invalid", "try { document.createElement('a b'); } catch (e) { print(e.name, e.message, "
                               "e.code); } try { document.createElement(''); } catch (e) { print(e.name); } "
                               "print(document.createElement('DIV').tagName, document.createElement('DIV').nodeName)",
     "InvalidCharacterError the tag name is not valid 5\nInvalidCharacterError\nDIV DIV\n"},
    {"create_element_ns", "var c = document.createElementNS('http://www.w3.org/2000/svg', 'circle'); "
                          "print(c instanceof HTMLElement, c instanceof Element, c.tagName)",
     "false true circle\n"},
    {"queries", "print(document.querySelectorAll('p').length, document.querySelector('#a .y').id, "
                "document.getElementsByTagName('*').length, document.getElementsByClassName('y').length, "
                "document.querySelector('p').textContent, document.getElementById('a').querySelectorAll('p.y').length)",
     "2 p2 8 2 one 1\n"},
    {"class_name_sets", "var d = document; print(d.getElementsByClassName('y\\tx ').length, d.getElementsByClassName(' \\n').length, "
                        "d.getElementsByClassName('Y').length, d.getElementById('a').getElementsByClassName('y').length)",
     "1 0 0 1\n"},
    {"dataset_writes", "var a = document.getElementById('a'), ds = a.dataset; ds.fooBar = 1; var names = [];"
                       "['x-y', 'x y'].forEach(function (n) { try { ds[n] = 2; } catch (e) { names.push(e.name); } });"
                       "print(ds === a.dataset, a.getAttribute('data-foo-bar'), names.join(), Object.keys(ds).join());"
                       "delete ds.fooBar; print(a.hasAttribute('data-foo-bar'), 'fooBar' in ds, Object.keys(ds).length)",
     "true 1 SyntaxError,InvalidCharacterError fooBar\nfalse false 0\n"},
    {"undefined_and_null_arguments", "var t = document.createTextNode('abc'), p = document.createElement('p');"
                                     "var tail = t.splitText(undefined); p.classList.toggle('k', undefined); var k = p.classList.contains('k');"
                                     "var d = document.implementation.createDocument(null, undefined);"
                                     "print(tail.data, '[' + t.data + ']', k, d.documentElement.nodeName)",
     "abc [] true undefined\n"},
    {"invalid_selector", "try { document.querySelector('[[['); } catch (e) { print(e.name, e.code); }",
     "SyntaxError 12\n"},
    {"insert_and_move", "var a = document.getElementById('a'), p1 = document.getElementById('p1'), "
                        "p2 = document.getElementById('p2'); a.appendChild(p1); "
                        "print(a.firstChild === p2, a.lastChild === p1); a.insertBefore(p1, p2); "
                        "print(a.firstChild === p1); a.insertBefore(p2, p2); print(a.lastChild === p2); "
                        "var r = a.replaceChild(document.createTextNode('z'), p1); print(r === p1, a.textContent)",
     "true true\ntrue\ntrue\ntrue ztwo\n"},
    {"fragment_insertion", "var f = document.createDocumentFragment(); f.appendChild(document.createElement('i')); "
                           "f.appendChild(document.createElement('b')); var s = document.getElementById('s'); "
                           "document.body.insertBefore(f, s); print(f.childNodes.length, "
                           "s.previousSibling.nodeName, s.previousSibling.previousSibling.nodeName)",
     "0 B I\n"},
    {"document_rules", "var h = document.documentElement; try { document.appendChild(document.createElement('x')); } "
                       "catch (e) { print(e.name); } try { document.appendChild(document.createTextNode('x')); } "
                       "catch (e) { print(e.name); } document.appendChild(document.createComment('c')); "
                       "print(document.lastChild.nodeType)",
     "HierarchyRequestError\nHierarchyRequestError\n8\n"},
    {"clone_and_equal", "var a = document.getElementById('a'); var c = a.cloneNode(true), s = a.cloneNode(); "
                        "print(c.isEqualNode(a), s.isEqualNode(a), c.childNodes.length, s.childNodes.length, "
                        "c.parentNode, c === a); c.firstChild.firstChild.data = 'changed'; "
                        "print(a.firstChild.textContent, c.isEqualNode(a))",
     "true false 2 0 null false\none false\n"},
    {"normalize", "var d = document.createElement('div'); d.appendChild(document.createTextNode('a')); "
                  "d.appendChild(document.createTextNode('b')); d.appendChild(document.createElement('i')); "
                  "d.appendChild(document.createTextNode('c')); d.appendChild(document.createTextNode('')); "
                  "d.normalize(); print(d.childNodes.length, d.firstChild.data, d.lastChild.data)",
     "3 ab c\n"},
    {"normalize_deep", "var d = document.createElement('div'), i = d.appendChild(document.createElement('i')); "
                       "d.insertBefore(document.createTextNode(''), i); i.appendChild(document.createTextNode('x')); "
                       "i.appendChild(document.createTextNode('')); i.appendChild(document.createTextNode('y')); "
                       "d.normalize(); print(d.childNodes.length, i.childNodes.length, i.firstChild.data)",
     "1 1 xy\n"},
    {"data_undefined_and_null", "var t = document.createTextNode('a'); t.data = undefined; var u = t.data; "
                                "t.data = null; print(u, '[' + t.data + ']', t.length)",
     "undefined [] 0\n"},
    {"contains_and_position", "var a = document.getElementById('a'), p = document.getElementById('p2'); "
                              "print(a.contains(p), p.contains(a), a.compareDocumentPosition(p), "
                              "p.compareDocumentPosition(a), document.getElementById('p1').compareDocumentPosition(p)); "
                              "var x = document.createElement('x'), y = document.createElement('y'); "
                              "var xy = x.compareDocumentPosition(y), yx = y.compareDocumentPosition(x); "
                              "print(xy & 1, (xy & 6) !== (yx & 6), xy === x.compareDocumentPosition(y))",
     "true false 20 10 4\n1 true true\n"},
    {"matches_closest", "var p = document.getElementById('p2'); print(p.matches('.y'), p.matches('span'), "
                        "p.closest('div') === document.getElementById('a'), p.closest('span'), p.firstChild.closest === undefined)",
     "true false true null true\n"},
    {"child_node_cycles", "var a = document.getElementById('a'), p = document.getElementById('p1'); "
                          "var calls = [['before', [a]], ['after', [document.createElement('q'), a]], "
                          "['replaceWith', ['text', a]]]; for (var i = 0; i < calls.length; i++) { "
                          "try { p[calls[i][0]].apply(p, calls[i][1]); print('no error'); } catch (e) { "
                          "print(calls[i][0], e.name); } } print(a.childNodes.length, p.parentNode === a)",
     "before HierarchyRequestError\nafter HierarchyRequestError\nreplaceWith HierarchyRequestError\n2 true\n"},
    {"parent_node_cycles", "var a = document.getElementById('a'), p = document.getElementById('p1'); "
                           "var q = document.createElement('q'); var names = ['append', 'prepend', 'replaceChildren']; "
                           "for (var i = 0; i < 3; i++) { try { p[names[i]](q, a); print('no error'); } catch (e) "
                           "{ print(names[i], e.name); } } print(q.parentNode, a.childNodes.length, p.textContent)",
     "append HierarchyRequestError\nprepend HierarchyRequestError\nreplaceChildren HierarchyRequestError\nnull 2 one\n"},
    {"mixins", "var d = document.createElement('d'); d.append('x', document.createElement('b'), 'y'); "
               "d.prepend('w'); print(d.childNodes.length, d.textContent); d.firstChild.after('v'); "
               "d.lastChild.before('u'); print(d.textContent); d.firstChild.replaceWith('A', 'B'); "
               "print(d.textContent); d.replaceChildren('only'); print(d.childNodes.length, d.textContent); "
               "d.firstChild.remove(); print(d.childNodes.length)",
     "4 wxy\nwvxuy\nABvxuy\n1 only\n0\n"},
    {"character_data", "var t = document.createTextNode('hello'); t.appendData(' world'); t.insertData(0, '>'); "
                       "t.deleteData(1, 1); t.replaceData(0, 1, '<<'); print(t.data, t.length, t.substringData(2, 3)); "
                       "try { t.substringData(99, 1); } catch (e) { print(e.name, e.code); }",
     "<<ello world 12 ell\nIndexSizeError 1\n"},
    {"node_constants", "var d = Object.getOwnPropertyDescriptor(Node.prototype, 'ELEMENT_NODE'); print(Node.ELEMENT_NODE, "
                       "d.writable, d.enumerable, d.configurable, Node.DOCUMENT_POSITION_CONTAINED_BY, "
                       "Object.keys(Node.prototype).length)",
     "1 false false false 16 0\n"},
    {"named_lookup", "print(p2.id, typeof nosuchname === 'undefined', p2 === document.getElementById('p2'))",
     "p2 true true\n"},
};

// The parameter is the tier alone. The rows of CASES are looped over inside the test body, so a
// test name tells the tier and the failure message has to tell the row.
class DomScript : public ::testing::TestWithParam<Tier> {};

// Each row is run in the tier given by GetParam, and a mismatch in one row does not keep the later
// rows from running.
TEST_P(DomScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // A new page for each row, since rows move and remove nodes, add expando properties and
        // change text. With one shared page, insert_and_move would take p1 out of the tree and
        // later rows looking for it would fail.
        auto page = std::make_unique<Page>(PAGE, GetParam());
        // EXPECT rather than ASSERT, so one run reports every row that differs, each with its name
        // and tier.
        EXPECT_EQ(page->run_script(c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

// A document in quirks mode compares class names ASCII case-insensitively.
TEST(DomQuirks, ClassNamesIgnoreAsciiCase) {
    // The missing doctype is what puts this page in quirks mode. With one added, compatMode would
    // no longer be BackCompat and class names would be compared case-sensitively, as in the
    // class_name_sets row.
    Page page("<html><body><p class='Foo bar'>q</p><p class=foo>r</p></body></html>", Tier::TREE);
    // 'FOO' matches both the class Foo and the class foo, which gives 2. 'foo BAR' asks for both
    // words on one element, in any letter case, and only the first p has them, which gives 1.
    EXPECT_EQ(page.run_script("print(document.compatMode, document.getElementsByClassName('FOO').length, "
                              "document.getElementsByClassName('foo BAR').length)"),
              "BackCompat 2 1\n");
}

// The last argument names each instance after its tier. GoogleTest needs these names to be unique
// and made of letters, digits and underscores, so tier_name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Tiers, DomScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// The tree is changed from script and the records are then read by position, so the order of the
// statements in the script fixes the indices used below.
TEST(DomRecords, TreeChangesWriteChildListAndCharacterDataRecords) {
    Page page(PAGE);
    // Recording has to be on before the script runs. NoObserverNoRecord shows that a page without
    // this call gathers no records.
    domjs::host_mut_on(page.host, 0);
    // The fragment's own two appends count too, as records 0 and 1. Appending f to a empties the
    // fragment (2) and inserts i and b (3). Removing a.firstChild takes out p1 (4). That leaves p2
    // as the first child, so the last statement changes its text from two to new (5). The script
    // prints nothing, hence the empty string.
    EXPECT_EQ(page.run_script("var a = document.getElementById('a'); var f = document.createDocumentFragment(); "
                              "f.appendChild(document.createElement('i')); f.appendChild(document.createElement('b')); "
                              "a.appendChild(f); a.removeChild(a.firstChild); a.firstChild.firstChild.data = 'new';"),
              "");
    // Fetched once the script has ended, and no other script runs while the pointer and the
    // records read through it are in use.
    gc::GcVec* recs = domjs::host_mut_records(page.host);
    // Two appends to the fragment, the fragment's removal record, the insertion, the removal,
    // and the text change.
    ASSERT_EQ(gc::vec_len(recs), 6u);
    // The fragment's children arrive in one record, not in one for each child, so added holds both
    // i and b.
    const domjs::MutRec* ins = gc::vec_get_ref<domjs::MutRec>(recs, 3);
    EXPECT_EQ(ins->type, domjs::MUT_CHILD_LIST);
    EXPECT_EQ(gc::vec_len(ins->added), 2u);
    // The previous sibling is p2, the last child of a before the insertion.
    EXPECT_NE(ins->previous, nullptr);
    // Null because the children went to the end of a, with nothing after them.
    EXPECT_EQ(ins->next, nullptr);
    // The removal of p1 by removeChild; exactly one node is listed as removed.
    const domjs::MutRec* rem = gc::vec_get_ref<domjs::MutRec>(recs, 4);
    EXPECT_EQ(gc::vec_len(rem->removed), 1u);
    // Setting data on a text node is recorded as a character data change, not as a child list
    // change, although the text node sits inside p2.
    EXPECT_EQ(gc::vec_get_ref<domjs::MutRec>(recs, 5)->type, domjs::MUT_CHARACTER_DATA);
}

// The counterpart of the test above: the tree does change here, but host_mut_on was not called, so
// the record vector must stay empty.
TEST(DomRecords, NoObserverNoRecord) {
    Page page(PAGE);
    EXPECT_EQ(page.run_script("document.body.appendChild(document.createElement('i'))"), "");
    EXPECT_EQ(gc::vec_len(domjs::host_mut_records(page.host)), 0u);
}

// A chain of 10^6 elements built by appendChild (each new element takes the chain so far), then
// cloned deep, compared and searched: every walk ends, in bounded time, with no recursion.
TEST(DomDeep, MillionLevelTreeClonesComparesAndContains) {
    // Two tiers only, each with its own page, so the second does not start with the first one's
    // million nodes.
    for (Tier t : {Tier::TREE, Tier::JIT}) {
        Page page(PAGE, t);
        // Started after the page is built, so parsing is not counted, but building the chain in
        // script is.
        const auto start = std::chrono::steady_clock::now();
        // The chain has 1000001 divs, leaf at the bottom. Every append moves the whole chain so
        // far, so an append that walked the moved subtree would cost about 5*10^11 visits in all.
        // The clone has nodes of its own, so it does not contain leaf, and it stops being equal
        // once leaf gets a text child. Appending top to leaf must find top among leaf's ancestors,
        // a million levels up. The position is 20, 16 for contained by plus 4 for following, and
        // textContent has to reach the bottom to find x.
        EXPECT_EQ(page.run_script(
                      "var top = document.createElement('div'), leaf = top; for (var i = 0; i < 1000000; i++) { "
                      "var p = document.createElement('div'); p.appendChild(top); top = p; } "
                      "var c = top.cloneNode(true); print(c.isEqualNode(top), top.contains(leaf), c.contains(leaf)); "
                      "leaf.appendChild(document.createTextNode('x')); print(c.isEqualNode(top)); "
                      "try { leaf.appendChild(top); } catch (e) { print(e.name); } "
                      "print(top.compareDocumentPosition(leaf), top.textContent)"),
                  "true true false\nfalse\nHierarchyRequestError\n20 x\n")
            << dom_bed::tier_name(t);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The limit holds for each tier by itself. It is wide enough for a slow machine and is
        // there to catch growth that is worse than linear.
        EXPECT_LT(s, 120.0);
    }
}

// Hostile sizes: an element with 10^5 attributes clones and compares; pathological selectors over a
// wide document end.
TEST(DomHostile, ManyAttributesAndPathologicalSelectorsEnd) {
    // A single page in the default tier; the clock covers both the building of the tree and all
    // the selectors.
    Page page(PAGE);
    const auto start = std::chrono::steady_clock::now();
    // The clone is made before it is appended, so each round doubles the tree: after 20 rounds
    // there are 2^20 divs counting d, and getElementsByTagName leaves out d itself, which gives
    // 1048575. The divs nest up to 21 deep, which gives the descendant chains many ways to match.
    // Each selector adds one entry to out, either true or the name of the exception it threw, so 5
    // means that every selector came to an end, whatever its answer.
    EXPECT_EQ(page.run_script(
                  "var d = document.createElement('div'); for (var i = 0; i < 20; i++) d.appendChild(d.cloneNode(true)); "
                  "print(d.getElementsByTagName('div').length); document.body.appendChild(d); "
                  "var sels = ['div div div div div div div div div div *', ':not(div) div div div div div div div p', "
                  "'div:has(div:has(div:has(div)))', 'div ~ div ~ div ~ div > div + div', '*:nth-child(2n+1) *'], out = []; "
                  "for (var i = 0; i < sels.length; i++) { try { out.push(document.querySelectorAll(sels[i]).length >= 0); } "
                  "catch (e) { out.push(e.name); } } print(out.length)"),
              "1048575\n5\n");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 120.0);
}

// The element is built through the node functions rather than by script, then put in the page so
// that script can clone, compare and query it.
TEST(DomHostile, HundredThousandAttributes) {
    Page page(PAGE);
    Elem* e = nullptr;
    {
        // The value of a Result is read only after ok() has been checked, here and for the chains
        // below.
        Result<Elem*> r = node::elem_new(1, node::NS_HTML);
        ASSERT_TRUE(r.ok());
        e = r.value;
        // The names go into the page's own table, so that the attribute names in the script's
        // selectors can be matched with the ids given out here.
        Names& names = driver::run_names(page.run);
        // The counter makes every name different, a0 to a99999, so no attribute is appended twice
        // to the element.
        for (int i = 0; i < 100000; i++) {
            std::string n = "a" + std::to_string(i);
            // An id of 0 is taken as a failure, so it is ruled out before the id is used as an
            // attribute name.
            const uint32_t id = names::names_of_bytes(names, reinterpret_cast<const uint8_t*>(n.data()), n.size());
            ASSERT_NE(id, 0u);
            // Each attribute gets a new chain for its value, not one shared by all of them.
            // Nothing is written to it, and the selectors below ask only whether an attribute is
            // present.
            Result<Chain*> v = node::chain_new();
            ASSERT_TRUE(v.ok());
            ASSERT_EQ(node::attr_append(e, id, 0, 0, v.value).status, STATUS_OK);
        }
        // Added at the end of body, and after all the attributes are in place; the script finds it
        // there as document.body.lastChild.
        node::append_child(domjs::doc_body(page.host), e);
    }
    // A shallow clone is enough for equality because the element has no children, so the
    // comparison is about attributes alone. [a99999] asks for the last attribute appended, the far
    // end for a search from the front. The final count is 1, not 2, because the clone is never
    // inserted into the document.
    EXPECT_EQ(page.run_script("var e = document.body.lastChild; var c = e.cloneNode(false); "
                              "print(c.isEqualNode(e), c.hasAttributes(), e.matches('[a99999]'), "
                              "document.querySelectorAll('[a5][a99998]').length)"),
              "true true true 1\n");
}

}  // namespace
