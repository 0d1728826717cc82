// Live collections (NodeList, HTMLCollection, NamedNodeMap) and Attr objects from script in the
// three tiers: liveness, identity, the legacy platform object's properties, Attr write-through
// and detachment, hostile sizes and time linear in the list's length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bindings/dom/dom_markup_bed.h"

namespace {

using dom_bed::Case;
using dom_bed::MarkupPage;
using dom_bed::Tier;

// Starting tree for the cases of the table, with overlaps chosen so that counts differ. Class x is
// on a, p1 and p2, but x and y together only on a and p2, so the two class queries start at 3 and
// 2. p2 has both an id and a name, which lets namedItem find it either way and makes the own keys
// of the p list 0,1,p1,p2,n2. The body has three element children, and a carries exactly two
// attributes, id then class, in the order the attribute cases index them.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id=a class='x y'><p id=p1 class=x>one</p><p id=p2 name=n2 class='y x'>two</p></div>"
    "<span id=s>s</span><form name=f><input name=q></form>"
    "</body></html>";

// The test host reflects no id property: scripts read the attribute.
const char* const ID = "function I(e) { return e && e.getAttribute('id'); } ";

// Many cases take a collection or an Attr first, change the tree, then read the same object again,
// so a stale copy gives the wrong text. Loops over live lists are capped where they could
// otherwise spin: remove_while_length_ends stops at 10 rounds. Refused writes run in strict mode,
// where they throw instead of passing silently. item takes its index modulo 2^32: 4294967297
// becomes 1 and finds p2, while -1 becomes 4294967295 and gives null. An Attr taken off its
// element keeps its last value, and one still owned elsewhere is refused with InUseAttributeError.
const Case CASES[] = {
    {"child_nodes_same_object_and_live",
     "var d = document.getElementById('a'); var k = d.childNodes; print(k === d.childNodes, k.length); "
     "d.appendChild(document.createTextNode('t')); print(k.length, k[2].nodeType, k.item(2) === k[2], k[3], "
     "k.item(3)); d.innerHTML = '<b></b>'; print(k.length, k[0].nodeName, k instanceof NodeList, "
     "Object.prototype.toString.call(k), Array.isArray(k))",
     "true 2\n3 3 true undefined null\n1 B true [object NodeList] false\n"},
    {"remove_while_length_ends",
     "var d = document.getElementById('a'); var k = d.childNodes; var n = 0; "
     "while (k.length && n < 10) { d.removeChild(k[0]); n++; } print(n, k.length, d.firstChild)",
     "2 0 null\n"},
    {"children_and_queries_follow_the_tree",
     "var c = document.body.children; var ps = document.getElementsByTagName('P'); "
     "var xs = document.getElementsByClassName('x'); var xy = document.getElementsByClassName(' y  x '); "
     "print(c.length, ps.length, xs.length, xy.length, c instanceof HTMLCollection); "
     "document.body.appendChild(document.createElement('p')).setAttribute('class', 'y x'); "
     "print(c.length, ps.length, xs.length, xy.length); document.getElementById('p1').setAttribute('class', ''); "
     "print(xs.length, xy.length, I(xs[1]), document.getElementsByClassName('').length)",
     "3 2 3 2 true\n4 3 4 3\n3 3 p2 0\n"},
    {"query_lists_are_remembered",
     "print(document.getElementsByTagName('p') === document.getElementsByTagName('p'), "
     "document.getElementsByTagName('p') === document.getElementsByTagName('span'), "
     "document.getElementsByClassName('x') === document.getElementsByClassName('x'), "
     "document.body.children === document.body.children)",
     "true false true true\n"},
    {"named_items_and_own_keys",
     "var ps = document.getElementsByTagName('p'); print(I(ps.namedItem('p2')), I(ps.namedItem('n2')), "
     "I(ps.p1), I(ps.n2), 'p2' in ps, 'nope' in ps, ps.namedItem(''), ps.namedItem('x')); "
     "print(Object.keys(ps).join(), Object.getOwnPropertyNames(ps).join()); "
     "var d = Object.getOwnPropertyDescriptor(ps, 0); print(d.writable, d.enumerable, d.configurable, "
     "Object.getOwnPropertyDescriptor(ps, 'p1').enumerable, Object.getOwnPropertyDescriptor(ps, 2))",
     "p2 p2 p1 p2 true false null null\n0,1 0,1,p1,p2,n2\nfalse true true false undefined\n"},
    {"indices_refuse_writes_and_deletes",
     "(function () { 'use strict'; var ps = document.getElementsByTagName('p'); var r = []; "
     "try { ps[0] = 1; r.push('set'); } catch (e) { r.push(e.name); } "
     "try { ps[5] = 1; r.push('set'); } catch (e) { r.push(e.name); } "
     "try { delete ps[0]; r.push('del'); } catch (e) { r.push(e.name); } "
     "r.push(delete ps[7]); ps.foo = 3; r.push(ps.foo, Object.keys(ps).join()); "
     "try { Object.preventExtensions(ps); } catch (e) { r.push(e.name); } print(r.join()); })()",
     "TypeError,TypeError,TypeError,true,3,0,1,foo,TypeError\n"},
    {"iteration",
     "var ps = document.getElementsByTagName('p'); var ids = []; for (var p of ps) ids.push(I(p)); "
     "var k = document.getElementById('a').childNodes; var seen = []; k.forEach(function (n, i) { seen.push(i + I(n)); }); "
     "print(ids.join(), Array.from(ps).length, [...k].length, seen.join(), Array.from(k.keys()).join(), "
     "typeof ps.forEach, k.values === Array.prototype.values, ps[Symbol.iterator] === Array.prototype.values)",
     "p1,p2 2 2 0p1,1p2 0,1 undefined true true\n"},
    {"item_takes_an_unsigned_long",
     "var ps = document.getElementsByTagName('p'); print(I(ps.item(-0.5)), I(ps.item(0.9)), I(ps.item(NaN)), "
     "I(ps.item(4294967297)), ps.item(-1), ps.item(2))",
     "p1 p1 p1 p2 null null\n"},
    {"brand_checks",
     "var len = Object.getOwnPropertyDescriptor(HTMLCollection.prototype, 'length').get; var r = []; "
     "try { len.call({}); } catch (e) { r.push(e.name); } "
     "try { NodeList.prototype.item.call([], 0); } catch (e) { r.push(e.name); } "
     "var o = Object.create(document.getElementsByTagName('p')); try { o.length; } catch (e) { r.push(e.name); } "
     "r.push(len.call(document.forms || document.getElementsByTagName('form'))); print(r.join())",
     "TypeError,TypeError,TypeError,1\n"},
    {"query_selector_all_is_static",
     "var q = document.querySelectorAll('p'); print(q.length, q instanceof NodeList, I(q.item(1))); "
     "document.body.appendChild(document.createElement('p')); print(q.length, document.querySelectorAll('p').length, "
     "q === document.querySelectorAll('p'))",
     "2 true p2\n2 3 false\n"},
    {"by_name_and_tag_ns",
     "var n = document.getElementsByName('q'); print(n.length, n instanceof NodeList, n[0].nodeName); "
     "var all = document.getElementsByTagNameNS('*', 'p'), html = document.getElementsByTagNameNS("
     "'http://www.w3.org/1999/xhtml', '*'), none = document.getElementsByTagNameNS(null, 'p'); "
     "print(all.length, html.length > 5, none.length, document.getElementsByTagNameNS('*', '').length)",
     "1 true INPUT\n2 true 0 0\n"},
    {"attributes_map",
     "var d = document.getElementById('a'); var m = d.attributes; print(m === d.attributes, m.length, m[0].name, "
     "m[1].value, m.item(1) === m[1], m.id.value, m.getNamedItem('CLASS').value, m.getNamedItem('nope')); "
     "d.setAttribute('data-k', 'v'); print(m.length, m[2].name, Object.getOwnPropertyNames(m).join(), "
     "m instanceof NamedNodeMap, [...m].map(function (a) { return a.name; }).join())",
     "true 2 id x y true a x y null\n3 data-k 0,1,2,id,class,data-k true id,class,data-k\n"},
    {"attr_identity_and_write_through",
     "var d = document.getElementById('a'); var a = d.getAttributeNode('id'); "
     "print(a === d.attributes[0], a === d.attributes.id, a instanceof Attr, a instanceof Node, a.nodeType, "
     "a.nodeName, a.ownerElement === d, a.specified, a.namespaceURI, a.prefix, a.localName, a.parentNode); "
     "a.value = 'b'; print(I(d), d.getAttribute('id'), document.getElementById('b') === d); "
     "d.setAttribute('id', 'c'); print(a.value, a.textContent, a.nodeValue)",
     "true true true true 2 id true true null null id null\nb b true\nc c c\n"},
    {"removed_attr_keeps_value",
     "var d = document.getElementById('a'); var a = d.attributes.class; d.removeAttribute('class'); "
     "print(a.ownerElement, a.value, d.attributes.length, d.getAttributeNode('class')); "
     "var b = d.attributes.id; print(d.removeAttributeNode(b) === b, b.ownerElement, b.value, d.hasAttribute('id')); "
     "try { d.removeAttributeNode(b); } catch (e) { print(e.name); } "
     "print(d.setAttributeNode(b), b.ownerElement === d, I(d), d.attributes.removeNamedItem('id') === b)",
     "null x y 1 null\ntrue null a false\nNotFoundError\nnull true a true\n"},
    {"created_attrs_and_set_attribute_node",
     "var a = document.createAttribute('Data-Q'); print(a.name, a.value, a.ownerElement, a.ownerDocument === document); "
     "a.value = '1'; var d = document.getElementById('s'); print(d.setAttributeNode(a), d.getAttribute('data-q'), "
     "a.ownerElement === d); var b = document.createAttribute('data-q'); b.value = '2'; "
     "print(d.setAttributeNode(b) === a, a.ownerElement, d.getAttribute('data-q'), d.attributes.length); "
     "var e = document.createElement('i'); try { e.setAttributeNode(b); } catch (x) { print(x.name); } "
     "var n = document.createAttributeNS('http://www.w3.org/1999/xlink', 'xl:href'); "
     "print(n.name, n.prefix, n.localName, n.namespaceURI); e.setAttributeNodeNS(n); "
     "print(e.getAttributeNS('http://www.w3.org/1999/xlink', 'href'), e.attributes.getNamedItemNS("
     "'http://www.w3.org/1999/xlink', 'href') === n); "
     "try { document.createAttribute('1x'); } catch (x) { print(x.name); } "
     "try { document.createAttributeNS('', 'a:b'); } catch (x) { print(x.name); }",
     "data-q  null true\nnull 1 true\ntrue null 2 2\nInUseAttributeError\nxl:href xl href "
     "http://www.w3.org/1999/xlink\n true\nInvalidCharacterError\nNamespaceError\n"},
    {"toggle_attribute_and_the_map",
     "var d = document.getElementById('s'); var m = d.attributes; d.toggleAttribute('hidden'); "
     "var h = m.hidden; print(m.length, h.value === ''); d.toggleAttribute('hidden'); "
     "print(m.length, h.ownerElement, m.hidden)",
     "2 true\n1 null undefined\n"},
    {"clone_import_adopt_attr",
     "var d = document.getElementById('a'); var a = d.getAttributeNode('class'); var c = a.cloneNode(); "
     "print(c === a, c instanceof Attr, c.name, c.value, c.ownerElement, c.ownerDocument === document); a.value = 'z'; "
     "print(c.value); var doc = document.implementation.createHTMLDocument('x'); var i = doc.importNode(a); "
     "print(i.value, i.ownerDocument === doc, a.ownerElement === d); print(doc.adoptNode(a) === a, a.ownerElement, "
     "a.ownerDocument === doc, d.hasAttribute('class'), d.cloneNode().nodeName)",
     "false true class x y null true\nx y\nz true true\ntrue null true false DIV\n"},
    {"hostile_uses_end_in_errors",
     "var c = document.getElementsByTagName('p'), a = document.createAttribute('x'), r = []; "
     "try { document.body.appendChild(a); } catch (e) { r.push(e.name); } "
     "try { a.appendChild(document.body); } catch (e) { r.push(e.name); } "
     "try { Object.freeze(c); } catch (e) { r.push(e.name); } "
     "Object.setPrototypeOf(c, c); try { c.nope; r.push('read'); } catch (e) { r.push(e.name); } "
     "try { c.length; } catch (e) { r.push(e.name); } r.push(c[0] !== undefined); var m = document.body.attributes; "
     "try { m.setNamedItem(document.body); } catch (e) { r.push(e.name); } "
     "try { m.removeNamedItem('nope'); } catch (e) { r.push(e.name); } print(r.join())",
     "HierarchyRequestError,HierarchyRequestError,TypeError,RangeError,RangeError,true,TypeError,NotFoundError\n"},
};

// Holds just the tier parameter; pages are made in the test body.
class LiveScript : public ::testing::TestWithParam<Tier> {};

// Each instance goes through the full table in one tier and compares against strings that do not
// depend on the tier. A mismatch does not stop the loop, so one run lists every case that differs.
TEST_P(LiveScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // Cases must not share a page: attr_identity_and_write_through renames the div's id from a
        // to b and then to c, after which a lookup of a in a later case would find nothing.
        auto page = std::make_unique<MarkupPage>(PAGE, GetParam());
        EXPECT_EQ(page->run_script(std::string(ID) + c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

// Registers one instance for each tier, with the tier's name as the suffix of the test name. The
// names must stay distinct and free of punctuation for GoogleTest to accept them.
INSTANTIATE_TEST_SUITE_P(Tiers, LiveScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// Under the collector's stress run every allocation collects: times say nothing there.
bool stressed() { return std::getenv("TAMREL_GC_STRESS") != nullptr; }

// Runs the script once, checks its output and returns the elapsed wall time in seconds, which
// includes any parsing and compiling done by run_script. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value; on a mismatch the test is marked as failed
// and the time is still returned.
double seconds_of(MarkupPage& page, const std::string& src, const std::string& want) {
    // steady_clock never goes backwards, so a change of the system time cannot distort the
    // difference.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(page.run_script(src), want);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Reading every member of a list of 10^5 costs time linear in its length: four times the
// members take well under sixteen times as long (with slack for a loaded machine).
TEST(LiveTime, ReadsAreLinear) {
    // Leaves the test body at once, before any page is built. Only the presence of the variable
    // counts, not its value.
    if (stressed()) GTEST_SKIP();
    // Each loop uses the globals d and N that the fill script sets, and prints true only if it saw
    // exactly N members. The access patterns differ on purpose: forwards by index over childNodes
    // and over children, backwards through item over a tag query, and removal of the first child
    // until the list is empty. The last one changes the tree between any two reads, so whatever a
    // list remembers about its length or position has to stay cheap to bring up to date.
    const char* const LOOPS[] = {
        "var k = d.childNodes; var s = 0; for (var i = 0; i < k.length; i++) if (k[i]) s++; print(s === N)",
        "var k = d.children; var s = 0; for (var i = 0; i < k.length; i++) if (k[i]) s++; print(s === N)",
        "var k = d.getElementsByTagName('b'); var s = 0; for (var i = k.length - 1; i >= 0; i--) if (k.item(i)) s++; "
        "print(s === N)",
        "var k = d.childNodes; var s = 0; while (k.length) { d.removeChild(k[0]); s++; } print(s === N)",
    };
    for (const char* loop : LOOPS) {
        // t[0] is the time for the small list and t[1] for the large one; the comparison after the
        // inner loop relies on this order.
        double t[2] = {};
        // The ratio is 4, so linear work should take about 4 times as long and quadratic work
        // about 16 times.
        const int sizes[2] = {25000, 100000};
        for (int j = 0; j < 2; j++) {
            // A new page for each size, since the fill appends to d and the removal loop empties
            // it. Only the JIT tier is timed.
            MarkupPage page("<body><div id=d></div>", Tier::JIT);
            // Declares N and d with var at the top level of the script, so they are still there
            // when the timed script runs on the same page.
            const std::string fill = "var N = " + std::to_string(sizes[j]) +
                                     "; var d = document.getElementById('d'); for (var i = 0; i < N; i++) "
                                     "d.appendChild(document.createElement('b'));";
            // Filling happens outside the timer, so the cost of creating and appending the
            // elements does not hide the cost of reading the list. The script prints nothing.
            EXPECT_EQ(page.run_script(fill), "");
            t[j] = seconds_of(page, loop, "true\n");
        }
        // The factor 10 lies between the linear 4 and the quadratic 16. If the small list takes
        // 0.5 s, the limit is 5.5 s: linear work needs about 2 s and passes, quadratic work about
        // 8 s and fails. The added half second keeps very short runs, where noise dominates, from
        // failing. EXPECT lets the other loops be measured too.
        EXPECT_LT(t[1], 10.0 * t[0] + 0.5) << loop;
    }
}

// Hostile sizes: an element of 10^5 attributes answers its map and its Attr objects in linear time.
TEST(LiveTime, ManyAttributes) {
    // As above, the time limit means nothing when each allocation triggers a collection.
    if (stressed()) GTEST_SKIP();
    // The div already has an id attribute, which is why the script below expects N + 1 entries.
    MarkupPage page("<body><div id=d></div>", Tier::JIT);
    const auto t0 = std::chrono::steady_clock::now();
    // The id sits at index 0 of the map and a0 at index 1, so attribute a followed by i is at
    // index i + 1. Writing 'w' plus the index to every entry therefore leaves a5 with w6, a7 with
    // w8 and a99999 with w100000. The three reads take different routes: a named property of the
    // map, getNamedItem, and getAttribute on the element, which shows that values written through
    // Attr objects reach the element. The id is overwritten as well, which does no harm because d
    // was looked up before.
    EXPECT_EQ(page.run_script("var d = document.getElementById('d'); var N = 100000; "
                              "for (var i = 0; i < N; i++) d.setAttribute('a' + i, i); var m = d.attributes, s = 0; "
                              "for (var i = 0; i < m.length; i++) if (m[i].ownerElement === d) s++; "
                              "for (var i = 0; i < m.length; i++) m[i].value = 'w' + i; "
                              "print(s === N + 1, m.a99999.value, m.getNamedItem('a5').value, d.getAttribute('a7'))"),
              "true w100000 w6 w8\n");
    // One absolute limit for setting, reading and writing together, since only one size is run and
    // there is no ratio to compare. If each access by index or by name scanned the whole list, a
    // single pass would cost on the order of 10^10 steps.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 60.0);
}

}  // namespace
