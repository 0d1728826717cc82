// The attribute methods and insertAdjacent* from script in the three tiers, their DOMExceptions
// and mutation records, and the XML name and namespace checks they build on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/dom/dom_markup_bed.h"
#include "bindings/dom/dom_names.h"
#include "html/api.h"

namespace {

using dom_bed::Case;
using dom_bed::MarkupPage;
using dom_bed::Tier;

// Script snippets run against one fixed markup and are judged by the text they print; then the
// same area is tested from below. Table cases run in three tiers, on a page built anew for each.
// The record tests switch recording on at the host, run a script and read the record vector from
// C++, in that order. The name tests call the checks directly on code point buffers which they
// free themselves, and the last one carries a pending exception back into script through a global.
// Expected child counts and neighbours depend on the markup below.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id=a class='x y'><p id=p1>one</p><p id=p2>two</p></div><span id=s>s</span>"
    "<svg id=g viewBox='0 0 2 2'><a xlink:href='#h'></a></svg>"
    "</body></html>";

// Several cases pin an order of steps. adjacent_unknown_position passes an object whose toString
// prints, and as 'converted' is absent from the output, the position is refused before the text is
// converted. adjacent_places_after_conversion needs the reverse care: its toString moves s into
// the div and the text must land beside s at the new place, so the neighbour cannot be looked up
// before the conversion. In set_invalid_name hasAttributes stays false, so a refused name leaves
// nothing behind.
const Case CASES[] = {
    {"get_set_has_remove", "var d = document.getElementById('a'); d.setAttribute('data-k', 5); "
                           "print(d.getAttribute('data-k'), typeof d.getAttribute('data-k'), d.hasAttribute('data-k'), "
                           "d.getAttribute('nope'), d.hasAttribute('nope')); d.removeAttribute('data-k'); "
                           "print(d.getAttribute('data-k'), d.hasAttribute('data-k')); d.removeAttribute('data-k');",
     "5 string true null false\nnull false\n"},
    {"html_names_lower_cased", "var d = document.createElement('div'); d.setAttribute('DATA-X', 'v'); "
                               "print(d.getAttribute('data-x'), d.getAttribute('Data-X'), d.getAttributeNames().join())",
     "v v data-x\n"},
    {"svg_names_keep_case", "var g = document.getElementById('g'); print(g.getAttribute('viewBox'), "
                            "g.getAttribute('viewbox')); var c = document.createElementNS('http://www.w3.org/2000/svg', "
                            "'rect'); c.setAttribute('pathLength', '3'); print(c.getAttributeNames().join(), "
                            "c.getAttribute('pathlength'), c.getAttribute('pathLength'))",
     "0 0 2 2 null\npathLength null 3\n"},
    {"qualified_names", "var a = document.getElementById('g').firstChild; print(a.getAttributeNames().join(), "
                        "a.getAttribute('xlink:href'), a.getAttribute('href'), a.hasAttribute('xlink:href')); "
                        "var d = document.createElement('div'); d.setAttribute('p:q', '1'); "
                        "print(d.getAttribute('p:q'), d.getAttributeNames().join())",
     "xlink:href #h null true\n1 p:q\n"},
    {"set_invalid_name", "var d = document.createElement('div'); var names = ['1a', '', 'a b', '-x', '.y', 'a>']; "
                         "for (var i = 0; i < names.length; i++) { try { d.setAttribute(names[i], 'v'); print('set'); } "
                         "catch (e) { print(e.name, e.code, e.message, e instanceof DOMException); } } "
                         "print(d.getAttribute('1a'), d.hasAttributes(), d.setAttribute(':ok\\u00e9', 1), "
                         "d.getAttribute(':ok\\u00e9'))",
     "InvalidCharacterError 5 the attribute name is not valid true\n"
     "InvalidCharacterError 5 the attribute name is not valid true\n"
     "InvalidCharacterError 5 the attribute name is not valid true\n"
     "InvalidCharacterError 5 the attribute name is not valid true\n"
     "InvalidCharacterError 5 the attribute name is not valid true\n"
     "InvalidCharacterError 5 the attribute name is not valid true\n"
     "null false undefined 1\n"},
    {"toggle", "var d = document.createElement('div'); print(d.toggleAttribute('hidden'), "
               "JSON.stringify(d.getAttribute('hidden')), d.toggleAttribute('hidden'), d.hasAttribute('hidden')); "
               "d.setAttribute('hidden', 'k'); print(d.toggleAttribute('hidden', true), d.getAttribute('hidden'), "
               "d.toggleAttribute('open', false), d.hasAttribute('open')); "
               "try { d.toggleAttribute('1x'); } catch (e) { print(e.name); }",
     "true \"\" false false\ntrue k false false\nInvalidCharacterError\n"},
    {"attribute_names_order", "var d = document.createElement('div'); d.setAttribute('b', 1); d.setAttribute('a', 2); "
                              "d.setAttribute('b', 3); var n = d.getAttributeNames(); print(n.join(), "
                              "Array.isArray(n), d.getAttribute('b'))",
     "b,a true 3\n"},
    {"this_not_an_element", "try { Element.prototype.getAttribute.call(document.createTextNode('t'), 'x'); } "
                            "catch (e) { print(e.name, e.message); }",
     "TypeError this is not a DOM node (fn 0000040040)\n"},
    {"adjacent_html_positions", "var s = document.getElementById('s'); s.insertAdjacentHTML('BeforeEnd', '<i>e</i>'); "
                                "s.insertAdjacentHTML('afterbegin', '<b>b</b>'); s.insertAdjacentHTML('beforebegin', "
                                "'<u>0</u>'); s.insertAdjacentHTML('afterEND', '<q>9</q>'); "
                                "print(s.innerHTML, s.previousSibling.tagName, "
                                "s.nextSibling.tagName); var lone = document.createElement('div'); "
                                "print(lone.insertAdjacentHTML('afterend', '<p>x</p>'), lone.nextSibling)",
     "<b>b</b>s<i>e</i> U Q\nundefined null\n"},
    {"adjacent_unknown_position", "var s = document.getElementById('s'); var o = {toString: function() { "
                                  "print('converted'); return 't'; }}; try { s.insertAdjacentText('middle', o); } "
                                  "catch (e) { print(e.name, e.code, e.message); } try { "
                                  "s.insertAdjacentElement('', document.createElement('i')); } catch (e) { print(e.name); }",
     "SyntaxError 12 an unknown position\nSyntaxError\n"},
    {"adjacent_text_and_element", "var s = document.getElementById('s'), p = document.getElementById('p1'); "
                                  "print(s.insertAdjacentText('beforeend', '+t'), s.textContent); "
                                  "var r = s.insertAdjacentElement('beforebegin', p); print(r === p, "
                                  "s.previousSibling === p, document.getElementById('a').childNodes.length); "
                                  "print(document.createElement('x').insertAdjacentElement('afterend', p))",
     "undefined s+t\ntrue true 1\nnull\n"},
    {"adjacent_element_cycles", "var a = document.getElementById('a'), p = document.getElementById('p1'); "
                                "var pos = ['beforebegin', 'afterbegin', 'beforeend', 'afterend']; "
                                "for (var i = 0; i < 4; i++) { try { p.insertAdjacentElement(pos[i], a); print('no error'); } "
                                "catch (e) { print(pos[i], e.name, e.code); } } try { p.insertAdjacentElement('beforeend', p); } "
                                "catch (e) { print('self', e.name); } try { p.insertAdjacentElement('afterbegin', document); } "
                                "catch (e) { print('document', e.name); } print(a.parentNode === document.body, "
                                "a.childNodes.length, p.parentNode === a, p.childNodes.length)",
     "beforebegin HierarchyRequestError 3\nafterbegin HierarchyRequestError 3\nbeforeend HierarchyRequestError 3\n"
     "afterend HierarchyRequestError 3\nself HierarchyRequestError\ndocument HierarchyRequestError\ntrue 2 true 1\n"},
    {"adjacent_places_after_conversion", "var s = document.getElementById('s'); var o = {toString: function () { "
                                         "document.getElementById('a').appendChild(s); return 'T'; }}; "
                                         "s.insertAdjacentText('afterend', o); print(s.nextSibling.data, s.parentNode === document.getElementById('a'))",
     "T true\n"},
    {"adjacent_text_into_document", "try { document.documentElement.insertAdjacentText('afterend', 'x'); } catch (e) "
                                    "{ print(e.name); } print(document.lastChild.nodeName)",
     "HierarchyRequestError\nHTML\n"},
};

class AttrScript : public ::testing::TestWithParam<Tier> {};

TEST_P(AttrScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // A page per case is needed because the scripts change the tree: adjacent_text_and_element
        // moves p1 out of the div and leaves it one child, while adjacent_element_cycles counts
        // two.
        auto page = std::make_unique<MarkupPage>(PAGE, GetParam());
        EXPECT_EQ(page->run_script(c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Tiers, AttrScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// Linear scan, 0 for an empty vector. Counting by type tells an attribute record from a child list
// record where the totals would be equal.
uint64_t count_type(gc::GcVec* recs, uint64_t type) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < gc::vec_len(recs); i++)
        if (gc::vec_get_ref<domjs::MutRec>(recs, i)->type == type) n++;
    return n;
}

// A record stands for a call that wrote, not for a changed value: set_twice stores '1' over '1'
// and still expects 2. Removing a missing name, forcing a toggle to the state already there, a
// refused name and a refused insertion leave none. adjacent_move expects 2 child list records, the
// removal of p1 from the div and its insertion into the span.
TEST(AttrRecords, EachChangeWritesOneRecordAndNoChangeNone) {
    struct {
        const char* name;
        const char* src;
        uint64_t attributes;
        uint64_t child_list;
    } cases[] = {
        {"set_twice", "var d = document.getElementById('a'); d.setAttribute('k', '1'); d.setAttribute('k', '1')", 2, 0},
        {"remove_missing", "document.getElementById('a').removeAttribute('nope')", 0, 0},
        {"remove_present", "document.getElementById('a').removeAttribute('class')", 1, 0},
        {"toggle_changes", "var d = document.getElementById('a'); d.toggleAttribute('h'); d.toggleAttribute('h')", 2, 0},
        {"toggle_forced_no_change", "var d = document.getElementById('a'); d.toggleAttribute('id', true); "
                                    "d.toggleAttribute('nope', false)", 0, 0},
        {"invalid_name_no_record", "try { document.getElementById('a').setAttribute('1', 'v'); } catch (e) {}", 0, 0},
        {"adjacent_move", "document.getElementById('s').insertAdjacentElement('afterbegin', document.getElementById('p1'))",
         0, 2},
        {"adjacent_cycle_no_record", "try { document.getElementById('p1').insertAdjacentElement('afterbegin', "
                                     "document.getElementById('a')); } catch (e) {}", 0, 0},
    };
    for (const auto& c : cases) {
        MarkupPage page(PAGE);
        // Recording starts after the page is built and before the script, so the counts cover the
        // script's own changes and not the parsing.
        domjs::host_mut_on(page.host, 0);
        EXPECT_EQ(page.run_script(c.src), "") << c.name;
        gc::GcVec* recs = domjs::host_mut_records(page.host);
        EXPECT_EQ(count_type(recs, domjs::MUT_ATTRIBUTES), c.attributes) << c.name;
        EXPECT_EQ(count_type(recs, domjs::MUT_CHILD_LIST), c.child_list) << c.name;
    }
}

// Four records are expected, in the order of the changes: class replaced, fresh added, p2 taken
// out of the div, p2 put into the body before s.
TEST(AttrRecords, OldValueAndMoveOrder) {
    MarkupPage page(PAGE);
    domjs::host_mut_on(page.host, 0);
    EXPECT_EQ(page.run_script("var d = document.getElementById('a'); d.setAttribute('class', 'z'); "
                              "d.setAttribute('fresh', 'v'); document.getElementById('s').insertAdjacentElement("
                              "'beforebegin', document.getElementById('p2'))"),
              "");
    gc::GcVec* recs = domjs::host_mut_records(page.host);
    // ASSERT ends the test on another count, since indexes 0 to 3 are read below.
    ASSERT_EQ(gc::vec_len(recs), 4u);
    const auto* first = gc::vec_get_ref<domjs::MutRec>(recs, 0);
    ASSERT_TRUE(val::is_string(first->old_value));
    EXPECT_EQ(val::str_len(first->old_value), 3u);  // "x y"
    // fresh had no value before, which is recorded as the realm's null and not as an empty string.
    EXPECT_EQ(gc::vec_get_ref<domjs::MutRec>(recs, 1)->old_value, val::realm_null(page.js->realm));
    // The removal from the old parent comes before the insertion.
    const auto* removal = gc::vec_get_ref<domjs::MutRec>(recs, 2);
    const auto* insertion = gc::vec_get_ref<domjs::MutRec>(recs, 3);
    EXPECT_EQ(gc::vec_len(removal->removed), 1u);
    EXPECT_EQ(gc::vec_len(insertion->added), 1u);
    // The removal is filed under the div and the insertion under the body.
    EXPECT_NE(removal->target, insertion->target);
}

// Markup insertion must enter its scripts in the host's set of started scripts. The output 1 is
// the number of script elements; a script that ran would have printed a 1 of its own as well.
// Appending '' to innerHTML writes the body out and parses it again, so the element made by
// insertAdjacentHTML is replaced, and the one checked at the end comes from the innerHTML
// assignment.
TEST(AttrScripts, ScriptsOfInsertedMarkupAreMarkedStarted) {
    MarkupPage page(PAGE);
    EXPECT_EQ(page.run_script("document.body.insertAdjacentHTML('beforeend', '<div><script>print(1)</script></div>'); "
                              "document.body.innerHTML += ''; print(document.getElementsByTagName('script').length)"),
              "1\n");
    Node* script = nullptr;
    for (Node* n = page.host.main_document; n; n = api::dom_next(n, page.host.main_document))
        if (node::elem_is(n, domjs::NAME_SCRIPT)) script = n;
    ASSERT_NE(script, nullptr);
    uint64_t v = 0;
    // The set is keyed by the node's address. Presence is what is tested; v is there for map_get
    // to write to and is not looked at.
    EXPECT_TRUE(gc::map_get(page.host.started_scripts, reinterpret_cast<uint64_t>(script), &v));
}

// Widens each byte to a code point, so it suits ASCII text: a two-byte UTF-8 letter would become
// two code points. The cast to uint8_t keeps a negative char from turning into a huge number. The
// caller owns the buffer and must release it with cp_free; an empty string gives an empty buffer.
CpBuf cp_of(const char* s) {
    CpBuf b{};
    mem::cp_init(b);
    for (const char* p = s; *p; p++) mem::cp_push(b, uint8_t(*p));
    return b;
}

// Names and qualified names differ on colons. ':a', 'a:' and 'a:b:c' are valid Names but not
// qualified names, which take at most one colon with a non-empty part on both sides. '1a', '-a'
// and '.a' fail both, as those characters may not start a name.
TEST(XmlNames, NameNcnameAndQualifiedName) {
    struct {
        const char* text;
        uint8_t name, qname;
        // Index of the first colon, or the length if there is none: 5 for 'xmlns:x', 7 for
        // 'a-1.b_c'. The split ignores validity, so '1a' gives 2.
        uint64_t colon;
    } cases[] = {
        {"", 0, 0, 0},      {"a", 1, 1, 1},       {"a:b", 1, 1, 1},    {"a:b:c", 1, 0, 1}, {":a", 1, 0, 0},
        {"a:", 1, 0, 1},    {"1a", 0, 0, 2},      {"-a", 0, 0, 2},     {".a", 0, 0, 2},    {"a-1.b_c", 1, 1, 7},
        {"a b", 0, 0, 3},   {"xmlns:x", 1, 1, 5}, {"_:_", 1, 1, 1},
    };
    for (const auto& c : cases) {
        CpBuf b = cp_of(c.text);
        EXPECT_EQ(domjs::ist_xml_name(b), c.name) << c.text;
        EXPECT_EQ(domjs::ist_qname(b), c.qname) << c.text;
        EXPECT_EQ(domjs::qname_teilen(b), c.colon) << c.text;
        mem::cp_free(b);
    }
    // Filled by hand because cp_of takes bytes. 0x10000 does not fit 16 bits and is held as one
    // code point, not as a surrogate pair.
    CpBuf high{};
    mem::cp_init(high);
    for (uint32_t c : {0xE9u, 0x4E00u, 0x10000u}) mem::cp_push(high, c);
    EXPECT_EQ(domjs::ist_xml_name(high), 1);
    EXPECT_EQ(domjs::ist_ncname(high, 0, high.len), 1);
    // The bounds are a start and an exclusive end, so 1 to 1 is empty, and an empty range is no
    // name. Read as a start and a length it would be 0x4E00 alone, which is valid.
    EXPECT_EQ(domjs::ist_ncname(high, 1, 1), 0);
    mem::cp_free(high);
}

// Marks 1 to 6 stand for the known namespaces and 0 for the rest. Matching is exact: a trailing
// slash or capital letters lose the XHTML mark.
TEST(XmlNames, NamespaceMarksBothWays) {
    struct {
        const char* uri;
        uint32_t mark;
    } cases[] = {
        {"http://www.w3.org/1999/xhtml", 1},  {"http://www.w3.org/2000/svg", 2},
        {"http://www.w3.org/1998/Math/MathML", 3}, {"http://www.w3.org/1999/xlink", 4},
        {"http://www.w3.org/XML/1998/namespace", 5}, {"http://www.w3.org/2000/xmlns/", 6},
        {"http://www.w3.org/1999/xhtml/", 0}, {"HTTP://WWW.W3.ORG/1999/XHTML", 0}, {"", 0}, {"urn:x", 0},
    };
    MarkupPage page(PAGE);
    for (const auto& c : cases) {
        CpBuf b = cp_of(c.uri);
        EXPECT_EQ(domjs::ns_marke(b), c.mark) << c.uri;
        mem::cp_free(b);
        if (c.mark == 0) continue;
        Result<uint64_t> s = domjs::ns_text(page.js->realm, c.mark);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(val::is_string(s.value));
        EXPECT_EQ(val::str_len(s.value), std::string(c.uri).size()) << c.uri;
    }
    // The marks just outside 1 to 6 answer null with an ok status; they are not an error.
    for (uint32_t m : {0u, 7u}) {
        Result<uint64_t> s = domjs::ns_text(page.js->realm, m);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.value, val::realm_null(page.js->realm));
    }
}

// The exceptions of the name checks reach script with their name, code and message.
TEST(XmlNames, ValidateAndExtractThrows) {
    struct {
        const char* name;
        // 1 means that the namespace is empty. A prefix then has nothing to belong to, so 'a:b' is
        // accepted with 0 and refused with 1.
        uint8_t ns_empty;
        uint8_t ok;
        const char* error;
    } cases[] = {
        {"a:b", 0, 1, nullptr},
        {"b", 1, 1, nullptr},
        {"a:b", 1, 0, "NamespaceError 14 namespace and prefix do not match"},
        {"a:b:c", 0, 0, "InvalidCharacterError 5 the name is not a valid name"},
        {"", 0, 0, "InvalidCharacterError 5 the name is not a valid name"},
    };
    for (const auto& c : cases) {
        MarkupPage page(PAGE);
        val::Realm* realm = page.js->realm;
        CpBuf b = cp_of(c.name);
        uint64_t colon = 0;
        // Two outcomes are kept apart: the status tells whether the call itself worked, and the
        // value is 0 for a refused name, with the exception left pending in the realm.
        Result<uint8_t> r = domjs::qname_pruefen(realm, b, c.ns_empty, &colon);
        mem::cp_free(b);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value, c.ok) << c.name;
        if (c.ok) {
            EXPECT_FALSE(interp::abrupt(realm));
            continue;
        }
        ASSERT_TRUE(interp::abrupt(realm));
        const uint64_t thrown = realm->completion;
        // The thrown value has been saved, so the pending throw can be cleared; otherwise the
        // realm would still count as abrupt when the next script starts.
        realm->ctx->state = interp::ST_NORMAL;
        // Hand the thrown value to script through a global and read it there.
        Result<uint64_t> k = domjs::key_ascii_dom(realm, "thrown", 6);
        ASSERT_TRUE(k.ok());
        ASSERT_EQ(interp::define_value(realm, realm->global, k.value, thrown, val::ATTR_WRITABLE), STATUS_OK);
        EXPECT_EQ(page.run_script("print(thrown.name, thrown.code, thrown.message, thrown instanceof DOMException, "
                                  "Object.getOwnPropertyNames(thrown).join())"),
                  std::string(c.error) + " true message,name,code\n")
            << c.name;
    }
}

}  // namespace
