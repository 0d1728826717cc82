// Document properties, DOMImplementation, the node constructors, the tag interfaces, the
// namespaced attribute methods and the further Document, Element and Text members, from script
// in each tier of the engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/dom/dom_bed.h"

namespace {

using dom_bed::Page;
using dom_bed::Tier;

// Each case in the table is a script that runs on a page of its own in three tiers and is judged
// by its printed text. The page joins a parsed document, a realm and the DOM host, and calls from
// script reach the bindings through the native hook that the page puts in front of the test host's
// own. The last test works from the other side: it sets values on the host from C++ between two
// script runs and expects the next script to see them. Counts in the expected texts depend on the
// markup below, so a new element or a further name=n changes results.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id=a><p id=p1>one</p><p id=p2 name=n>two</p></div><h3 id=h>h</h3><xmp id=x>x</xmp>"
    "<svg id=s><g></g></svg><input name=n>"
    "</body></html>";

// One script with its expected output. want is compared with everything the script printed, one
// line per print with the arguments joined by a space. An error the script does not catch is added
// to that text as THREW with its name and message. name serves the failure message. The pointers
// refer to string literals, so the table owns nothing.
struct Case {
    const char* name;
    const char* src;
    const char* want;
};

// Some values need arithmetic. by_tag_ns_and_name counts 12 elements: html, head, title, body,
// div, two p, h3, xmp, svg, g and input; its 2 by name are the second p and the input. splitText
// offsets are UTF-16 units, so cutting a surrogate pair at 1 leaves a half of length 1. In item(),
// 1.9 reads as 1, and 2 is past the end of two entries and gives null. In view_transition the
// callback has run once when print is reached, and its throw does not escape the call. In fonts
// the results are printed from a later then, once both reactions have run.
const Case CASES[] = {
    // Document properties.
    {"doc_properties", "print(document.compatMode, document.characterSet, document.charset, document.inputEncoding, "
                       "document.contentType, document.visibilityState, document.hidden, document.URL === document.documentURI)",
     "CSS1Compat UTF-8 UTF-8 UTF-8 text/html visible false true\n"},
    {"doctype", "var d = document.doctype; print(d.nodeType, d.name, JSON.stringify(d.publicId), d instanceof DocumentType, "
                "Object.getOwnPropertyDescriptor(DocumentType.prototype, 'name').get.call(document.body) === '')",
     "10 html \"\" true true\n"},
    {"location_fresh", "print(document.location === document.location, typeof document.location)", "false object\n"},
    // DOMImplementation.
    {"create_html_document", "var d = document.implementation.createHTMLDocument('T'); "
                             "print(d.childNodes.length, d.firstChild.nodeType, d.documentElement.firstChild.nodeName, "
                             "d.documentElement.lastChild.nodeName, d.documentElement.firstChild.firstChild.textContent, "
                             "d.location, d.contentType, d.compatMode, d.URL, d.body === d.documentElement.lastChild, "
                             "d.createElement('p').ownerDocument === d)",
     "2 10 HEAD BODY T null text/html CSS1Compat about:blank true true\n"},
    {"create_html_document_no_title", "var i = document.implementation; var a = i.createHTMLDocument(), "
                                      "b = i.createHTMLDocument(undefined), c = i.createHTMLDocument(''); "
                                      "print(a.getElementsByTagName('title').length, b.getElementsByTagName('title').length, "
                                      "c.getElementsByTagName('title').length, c.getElementsByTagName('title')[0].childNodes.length, "
                                      "i.hasFeature(), document.implementation === i)",
     "0 0 1 1 true false\n"},
    {"create_document", "var i = document.implementation; var d = i.createDocument(null, ''); "
                        "var t = i.createDocumentType('html', 'p', 's'); "
                        "var e = i.createDocument('http://www.w3.org/2000/svg', 'svg', t); "
                        "print(d.childNodes.length, d.contentType, e.firstChild === t, e.lastChild.tagName, "
                        "e.lastChild instanceof HTMLElement, t.ownerDocument === e, t.publicId, t.systemId, e instanceof XMLDocument)",
     "0 application/xml true svg false true p s true\n"},
    {"create_document_names", "var i = document.implementation, out = []; "
                              "['a b', '1a', 'a:b:c', ':a'].forEach(function (q) { try { i.createDocument('urn:x', q); out.push('ok'); } "
                              "catch (e) { out.push(e.name); } }); "
                              "try { i.createDocument(null, 'a:b'); } catch (e) { out.push(e.name); } "
                              "out.push(i.createDocument('urn:x', 'a:b').documentElement.tagName); "
                              "try { i.createDocumentType('a>b', '', ''); } catch (e) { out.push(e.name); } print(out.join())",
     "InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,NamespaceError,a:b,"
     "InvalidCharacterError\n"},
    {"create_document_namespace_rules", "var i = document.implementation, out = []; "
                                        "[['urn:x', 'xml:a'], ['http://www.w3.org/XML/1998/namespace', 'xml:a'], "
                                        "['urn:x', 'xmlns'], ['urn:x', 'xmlns:a'], ['http://www.w3.org/2000/xmlns/', 'xmlns'], "
                                        "['http://www.w3.org/2000/xmlns/', 'a'], ['', 'p:a']].forEach(function (c) { "
                                        "try { out.push(i.createDocument(c[0], c[1]).documentElement.tagName); } "
                                        "catch (e) { out.push(e.name); } }); print(out.join())",
     "NamespaceError,xml:a,NamespaceError,NamespaceError,xmlns,NamespaceError,NamespaceError\n"},
    {"create_element_ns_checks", "var out = []; [[null, '1foo'], [null, 'f}oo'], [null, 'f:oo'], ['', 'f:oo'], "
                                 "['urn:x', 'a:b:c'], ['urn:x', ':a'], ['urn:x', 'xml:a'], ['urn:x', 'xmlns'], "
                                 "['http://www.w3.org/2000/xmlns/', 'a'], ['http://www.w3.org/2000/xmlns/', 'xmlns:a'], "
                                 "['http://www.w3.org/XML/1998/namespace', 'xml:Foo']].forEach(function (c) { "
                                 "try { out.push(document.createElementNS(c[0], c[1]).tagName); } catch (e) { "
                                 "out.push(e.name + e.code); } }); print(out.join())",
     "InvalidCharacterError5,InvalidCharacterError5,NamespaceError14,NamespaceError14,InvalidCharacterError5,"
     "InvalidCharacterError5,NamespaceError14,NamespaceError14,NamespaceError14,xmlns:a,xml:Foo\n"},
    {"create_element_ns_case_and_namespace", "var h = document.createElementNS('http://www.w3.org/1999/xhtml', 'x:DiV'), "
                                             "n = document.createElementNS(null, 'DiV'), "
                                             "s = document.createElementNS('http://www.w3.org/2000/svg', 'foreignObject'); "
                                             "print(h.tagName, n.tagName, s.tagName, n instanceof HTMLElement, "
                                             "document.createElementNS(undefined, 'b').tagName)",
     "X:DIV DiV foreignObject false b\n"},
    {"cdata", "try { document.createCDATASection('x'); } catch (e) { print(e.name, e.code, e.message); } "
              "var x = document.implementation.createDocument(null, null); var c = x.createCDATASection('a]]'); "
              "print(c.nodeType, c.data, c instanceof CDATASection); "
              "try { x.createCDATASection('a]]>b'); } catch (e) { print(e.name, e.message); }",
     "NotSupportedError 9 CDATA sections are not allowed in HTML docs\n4 a]] true\n"
     "InvalidCharacterError a CDATA section must not contain ]]>\n"},
    // Constructors.
    {"constructors", "var a = new Text(), b = new Text(undefined), c = new Text(null), d = Text('a'), e = new Comment(5), "
                     "f = new DocumentFragment('x'); print(JSON.stringify(a.data), JSON.stringify(b.data), c.data, d.data, "
                     "d instanceof Text, e.data, e.nodeType, f.nodeType, f.childNodes.length, a.ownerDocument === document)",
     "\"\" \"\" null a true 5 8 11 0 true\n"},
    {"document_constructor", "var d = new Document(); print(d.contentType, d.characterSet, d.childNodes.length, "
                             "d.nodeType, d instanceof Document, d.firstChild, d.createElement('b').ownerDocument === d)",
     "application/xml UTF-8 0 9 true null true\n"},
    {"illegal_constructor", "try { new HTMLDivElement(); } catch (e) { print(e.name); }", "TypeError\n"},
    // Tag interfaces and per-tag prototypes.
    // The markers test the tag; the per-tag prototypes are the prelude's, so without it an HTML
    // element keeps HTMLElement.prototype.
    {"tag_instances", "var div = document.createElement('div'); print(div instanceof HTMLDivElement, "
                      "div instanceof HTMLSpanElement, div instanceof HTMLElement, "
                      "Object.getPrototypeOf(div) === HTMLElement.prototype, "
                      "document.getElementById('h') instanceof HTMLHeadingElement, "
                      "document.createElement('h2') instanceof HTMLHeadingElement, "
                      "document.createElement('h6') instanceof HTMLHeadingElement, "
                      "document.createElement('p') instanceof HTMLHeadingElement)",
     "true false true true true true true false\n"},
    {"tag_instances_foreign", "var s = document.getElementById('s'); print(s instanceof SVGElement, s instanceof HTMLElement, "
                              "document.createElementNS('http://www.w3.org/2000/svg', 'div') instanceof HTMLDivElement, "
                              "document.body instanceof SVGElement, "
                              "document.createElement('foo') instanceof HTMLUnknownElement, window instanceof Window, "
                              "({}) instanceof Window, document.createElement('audio') instanceof HTMLAudioElement, "
                              "document.createElement('video') instanceof HTMLVideoElement, "
                              "Object.getPrototypeOf(HTMLAudioElement.prototype) === HTMLElement.prototype)",
     "true false false false false true false true true true\n"},
    {"tag_instance_ignores_prototype", "var d = document.createElement('div'); Object.setPrototypeOf(d, HTMLSpanElement.prototype); "
                                       "var o = Object.create(HTMLDivElement.prototype); "
                                       "print(d instanceof HTMLDivElement, d instanceof HTMLSpanElement, o instanceof HTMLDivElement)",
     "true false false\n"},
    {"tagproto_register", "var p1 = document.getElementById('p1'); var P = Object.create(HTMLElement.prototype); "
                          "var r = __tamrel_tagproto('P', P); print(r, Object.getPrototypeOf(p1) === P, "
                          "Object.getPrototypeOf(document.createElement('p')) === P, __tamrel_tagproto('', P), "
                          "__tamrel_tagproto('x'.repeat(33), P), __tamrel_tagproto('\\u00e9', P), __tamrel_tagproto('q', 1)); "
                          "var B = Object.create(HTMLElement.prototype); var old = document.createElement('bdi'); "
                          "__tamrel_tagproto('bdi', B); print(Object.getPrototypeOf(old) === B)",
     "true true true false false false false\ntrue\n"},
    // Further Document methods.
    {"processing_instruction", "var p = document.createProcessingInstruction('xml-stylesheet', 'a ? > b'); "
                               "print(p.nodeType, p.target, p.data, p.nodeName); "
                               "try { document.createProcessingInstruction('x', 'a?>b'); } catch (e) { print(e.name, e.message); } "
                               "try { document.createProcessingInstruction('1x', ''); } catch (e) { print(e.name); }",
     "7 xml-stylesheet a ? > b xml-stylesheet\nInvalidCharacterError the name is not a valid name\nInvalidCharacterError\n"},
    {"create_attribute", "var a = document.createAttribute('ID'); print(a.name, a.localName, JSON.stringify(a.value), a.prefix, "
                         "a.namespaceURI, a.ownerElement, a instanceof Attr); "
                         "try { document.createAttribute('1a'); } catch (e) { print(e.name); } "
                         "var b = document.createAttributeNS('http://www.w3.org/1999/xlink', 'xl:href'); "
                         "print(b.name, b.localName, b.prefix, b.namespaceURI); "
                         "print(document.createAttributeNS('urn:other', 'q').namespaceURI); "
                         "['', null].forEach(function (ns) { try { document.createAttributeNS(ns, 'a:b'); } catch (e) { print(e.name); } }); "
                         "try { document.createAttributeNS('urn:x', 'a:b:c'); } catch (e) { print(e.name); } "
                         "try { document.createAttributeNS('urn:x', 'xmlns'); } catch (e) { print(e.name); }",
     "id id \"\" null null null true\nInvalidCharacterError\nxl:href href xl http://www.w3.org/1999/xlink\nnull\n"
     "NamespaceError\nNamespaceError\nInvalidCharacterError\nNamespaceError\n"},
    {"by_tag_ns_and_name", "var h = 'http://www.w3.org/1999/xhtml', a = document.getElementById('a'); "
                           "print(document.getElementsByTagNameNS('*', '*').length, a.getElementsByTagNameNS('*', '*').length, "
                           "a.getElementsByTagNameNS(h, 'p').length, a.getElementsByTagNameNS(h, 'P').length, "
                           "document.getElementsByTagNameNS('http://www.w3.org/2000/svg', '*').length, "
                           "document.getElementsByName('n').length, document.getElementsByName('n')[1].nodeName)",
     "12 2 2 0 2 2 INPUT\n"},
    {"namespaced_attributes", "var e = document.createElement('i'), x = 'http://www.w3.org/1999/xlink'; "
                              "e.setAttributeNS(x, 'xl:href', 'u'); print(e.getAttributeNS(x, 'href'), e.getAttributeNS(x, 'xl:href'), "
                              "e.hasAttributeNS(x, 'href'), e.hasAttributeNS(null, 'href'), e.hasAttributes()); "
                              "e.setAttributeNS(x, 'other:href', 'v'); print(e.getAttributeNS(x, 'href')); "
                              "print(e.removeAttributeNS(x, 'nothing'), e.removeAttributeNS(x, 'href'), e.hasAttributeNS(x, 'href')); "
                              "e.setAttributeNS(null, 'plain', 'p'); print(e.getAttributeNS('', 'plain'), e.getAttributeNS(null, 'plain')); "
                              "try { e.setAttributeNS('', 'a:b', 'c'); } catch (err) { print(err.name, err.code, err.message); } "
                              "try { e.setAttributeNS(x, 'a b', 'c'); } catch (err) { print(err.name); } "
                              "try { Element.prototype.getAttributeNS.call(document, x, 'a'); } catch (err) { print(err.name); }",
     "u null true false true\nv\nundefined undefined false\np p\nNamespaceError 14 namespace and prefix do not match\n"
     "InvalidCharacterError\nTypeError\n"},
    {"split_text", "var p = document.getElementById('p1'), t = p.firstChild; var n = t.splitText(1); "
                   "print(t.data, n.data, p.childNodes.length, t.nextSibling === n); var e = n.splitText(2); "
                   "print(JSON.stringify(e.data), p.childNodes.length); var z = new Text('ab').splitText(0); print(z.data, z.parentNode); "
                   "try { t.splitText(2); } catch (err) { print(err.name, err.code, err.message); } "
                   "print(new Text('\\ud83d\\ude00').splitText(1).length)",
     "o ne 2 true\n\"\" 3\nab null\nIndexSizeError 1 the offset is past the end\n1\n"},
    // The index is WebIDL's unsigned long (NaN and -0.5 read as 0); a name matches an HTML element's
    // name attribute also when the element has an id.
    {"collection_item", "var c = document.getElementsByTagName('p'); print(c.item(0) === c[0], c.item(1.9) === c[1], "
                        "c.item(-0.5) === c[0], c.item(NaN) === c[0], c.item() === c[0], c.item(2), "
                        "c.namedItem('p2') === c[1], c.namedItem('n') === c[1], c.namedItem(''), "
                        "c instanceof HTMLCollection, c.length, typeof c.forEach)",
     "true true true true true null true true null true 2 undefined\n"},
    {"collection_named_by_name", "var c = document.body.getElementsByTagName('input'); print(c.namedItem('n') === c[0])",
     "true\n"},
    // Node natives.
    {"import_node", "var d = document.implementation.createHTMLDocument('x'); var p = document.getElementById('p1'); "
                    "var c = d.importNode(p, true), s = d.importNode(p); print(c.parentNode, c.ownerDocument === d, "
                    "p.parentNode.id, c.textContent, s.childNodes.length); "
                    "var dt = d.importNode(document.doctype); print(dt.nodeType, dt.name, dt.ownerDocument === d); "
                    "var pi = document.importNode(d.createProcessingInstruction('t', 'v')); print(pi.nodeType, pi.target); "
                    "try { d.importNode(document); } catch (e) { print(e.name); }",
     "null true a one 0\n10 html true\n7 t\nNotSupportedError\n"},
    {"adopt_node", "var d = document.implementation.createHTMLDocument('x'); var p = document.getElementById('p1'); "
                   "var r = d.adoptNode(p); print(r === p, p.parentNode, p.ownerDocument === d, document.getElementById('p1')); "
                   "d.body.appendChild(p); print(p.parentNode === d.body, p.isConnected, document.body.isConnected); "
                   "try { d.adoptNode(document); } catch (e) { print(e.name); }",
     "true null true null\ntrue false true\nNotSupportedError\n"},
    {"root_node", "var e = document.createElement('i'), f = document.createElement('b'); e.appendChild(f); "
                  "print(f.getRootNode() === e, document.body.getRootNode() === document, document.getRootNode() === document)",
     "true true true\n"},
    {"dataset", "var e = document.createElement('i'); e.setAttribute = null; "
                "print(JSON.stringify(document.getElementById('a').dataset), document.body.dataset === document.body.dataset)",
     "{} true\n"},
    {"fonts", "var f = document.fonts; print(f === document.fonts, f.size, f.status, f.check('x'), "
              "Object.prototype.toString.call(f), f.add(1), typeof f.ready.then); "
              "var got = []; f.ready.then(function (v) { got.push(v); }); f.load('x').then(function (a) { got.push(a.length); }); "
              "Promise.resolve().then(function () {}).then(function () { print(JSON.stringify(got)); })",
     "true 0 loaded true [object FontFaceSet] undefined function\n[null,0]\n"},
    {"view_transition", "var ran = 0; var t = document.startViewTransition(function () { ran++; throw new Error('x'); }); "
                        "print(ran, typeof t.ready.then, typeof t.finished.then, typeof t.updateCallbackDone.then, "
                        "t.skipTransition(), t.ready === t.finished, typeof document.startViewTransition().ready)",
     "1 function function function undefined false object\n"},
};

// The parameter is the tier, which Page turns into engine settings: TREE opens the host with 0 and
// the other two with 1, while BC and JIT differ in the compile thresholds, 0xFFFFFFFF against 1.
// The threshold calls take no page, and Page's destructor puts the defaults back, so pages of
// different tiers must not be alive at the same time. The fixture holds no page; the test body
// creates and drops them one by one.
class DocScript : public ::testing::TestWithParam<Tier> {};

// The tiers share one expected text per case, so a tier that behaves differently fails by itself,
// with the other two as a reference. EXPECT goes on to the next case after a mismatch, and one run
// lists all that fail. The loop sits inside the test, so a gtest filter can pick a tier but not a
// case.
TEST_P(DocScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // Cases must not share a page, as several change it for good: adopt_node takes p1 out of
        // the document, after which collection_item would find one p and not two, and
        // tagproto_register swaps the prototype of p elements. The pointer goes out of scope at
        // the end of each turn, so the old page is torn down, with its hook taken out and the
        // thresholds restored, before the next is built.
        auto page = std::make_unique<Page>(PAGE, GetParam());
        // run_script clears what was printed before and gives back the whole text, so the
        // comparison covers line ends and order too.
        EXPECT_EQ(page->run_script(c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

// Makes one test per tier, named like Tiers/DocScript.CasesAnswerAsTheStandardSays/bc. gtest needs
// the suffixes to be unique and made of letters, digits and underscores, which tree, bc and jit
// are. A new tier must be added to this list and to tier_name as well: its last branch answers jit
// for whatever is neither TREE nor BC, and a suffix used twice is refused.
INSTANTIATE_TEST_SUITE_P(Tiers, DocScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// The host's own values: an encoding never set reads as UTF-8, a set one by its name; a quirks
// page is BackCompat; the address is the page's; screen without a viewport is 1280 by 1024.
TEST(DocHost, EncodingModeAddressAndDataset) {
    {
        // Without a doctype the HTML parser puts the document in quirks mode. The tier is left
        // out, which gives Page's default, TREE. The braces end this page before the second one is
        // opened; the encoding and address set below are stored in this page's own host and go
        // with it.
        Page page("<p>quirks");
        // Must come before the two changes below, as it fixes what script reads while the encoding
        // is unset. The table's page has a doctype and answers CSS1Compat in doc_properties, so
        // compatMode follows the parsed document and is not a constant.
        EXPECT_EQ(page.run_script("print(document.compatMode, document.characterSet)"), "BackCompat UTF-8\n");
        // Set after the bindings are installed and after a script has already read characterSet.
        // The next script must see the new value, so the property has to ask the host again and
        // may not keep its earlier answer. The test does not fix the name of encoding 2, just that
        // it differs from UTF-8.
        domjs::host_set_kodierung(page.host, 2);
        // The length is given by hand: the 10 characters of the text without its closing zero,
        // which a length of 11 would carry into document.URL. The call appends and does not
        // replace, so it relies on the address being empty at this point; a second call would join
        // the two texts.
        mem::buf_append(page.host.doc_address, reinterpret_cast<const uint8_t*>("http://h/x"), 10);
        // Second run on the same page and realm. The output of the first run is not expected here
        // because run_script starts with an empty text. Both values are read in one script, so the
        // address and the encoding must hold side by side.
        EXPECT_EQ(page.run_script("print(document.URL, document.characterSet !== 'UTF-8')"), "http://h/x true\n");
    }
    {
        // The attributes cover the rule for dataset keys: the data- prefix is dropped, and a
        // hyphen before a lower-case letter goes away while the letter becomes a capital. So
        // data-foo-bar gives fooBar, but data-foo-1 gives foo-1, as 1 is not a letter. data- with
        // nothing after it gives the empty key. The HTML parser keeps the first of two attributes
        // with the same name, so a reads 5 and not 6. id lacks the prefix and is absent.
        Page page("<!DOCTYPE html><div id=d data-foo-bar=1 data-x=2 data-foo-1=3 data-=4 data-a=5 data-a=6></div>");
        // d.dataset is read twice, once to store y and once to be printed, so y must outlast the
        // first read. It is given as the number 1 and comes back as a string, like the values from
        // the markup. The expected text also fixes the order: keys follow the attributes in the
        // markup and y comes last. JSON.stringify takes an object's own enumerable properties, so
        // the keys must show up when the object is enumerated and not just answer a direct read.
        EXPECT_EQ(page.run_script("var d = document.getElementById('d'); d.dataset.y = 1; "
                                  "print(JSON.stringify(d.dataset))"),
                  "{\"fooBar\":\"1\",\"x\":\"2\",\"foo-1\":\"3\",\"\":\"4\",\"a\":\"5\",\"y\":\"1\"}\n");
    }
}

}  // namespace
