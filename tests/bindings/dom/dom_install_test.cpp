// The DOM installation as a page's script sees it: prototype chains, property descriptors, key
// order, function lengths, the interface objects and markers, the window's objects, named
// access, and the two inputs from outside the realm (the shadow-root switch, the languages).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/dom/dom_bed.h"

namespace {

using dom_bed::Page;
using dom_bed::Tier;

// Loads this page, runs scripts that inspect the installed prototypes, constructors and window
// objects, and compares the printed text. Further tests read the prototype table from the host
// directly, and change two process-wide settings, the shadow-root switch and the language reader,
// each time before the page that should see them is built. The ids serve two purposes:
// getElementById finds the elements, and named access looks up box and sp as bare global names.
const char* const PAGE =
    "<!DOCTYPE html><html><head></head><body><div id=box><span id=sp>t</span><!--c--></div>"
    "<svg id=pic></svg><h2 id=head>h</h2></body></html>";

// A script and the complete text it must print, with a newline after each print call. The name
// only labels a failure.
struct Case {
    const char* name;
    const char* src;
    const char* want;
};

// The chain of a value as interface names, each prototype named by its constructor.
const char* const CHAIN =
    "function chain(v) { var out = []; for (var p = Object.getPrototypeOf(v); p; p = Object.getPrototypeOf(p)) "
    "out.push(p === Object.prototype ? 'Object' : Object.prototype.hasOwnProperty.call(p, 'constructor') ? "
    "p.constructor.name : '?'); return out.join(' '); } ";

// Some expectations need explaining. In descriptors, accessors have no writable field, and join
// turns undefined into nothing, hence the leading comma. In key_order_of_node, 23 names precede
// ELEMENT_NODE, so its index is 23 and the 16 constants sit in the middle of the list, before
// hasAttributes. In markers, instanceof HTMLDivElement does not follow the prototype chain: the
// div answers true although its chain starts at HTMLElement, while a plain object made from
// HTMLDivElement.prototype answers false.
const Case CASES[] = {
    {"chains_of_nodes",
     "print(chain(document.createTextNode('x'))); print(chain(document.getElementById('box'))); "
     "print(chain(new Document().createCDATASection('x'))); print(chain(document.doctype)); "
     "print(chain(document.createDocumentFragment()))",
     "Text CharacterData Node EventTarget Object\nHTMLElement Element Node EventTarget Object\n"
     "CDATASection Text CharacterData Node EventTarget Object\nDocumentType Node EventTarget Object\n"
     "DocumentFragment Node EventTarget Object\n"},
    {"chains_of_other_objects",
     "print(chain(document.createAttribute('a'))); print(chain(document.createNodeIterator(document))); "
     "print(chain(new Event('x'))); print(chain(window)); print(chain(document.body.children)); "
     "print(Object.getPrototypeOf(Object.getPrototypeOf(location)) === Object.prototype)",
     "Attr Node EventTarget Object\nNodeIterator Object\nEvent Object\nWindow EventTarget Object\nHTMLCollection Object\n"
     "true\n"},
    {"descriptors",
     "function d(o, k) { var x = Object.getOwnPropertyDescriptor(o, k); return [x.writable, x.enumerable, "
     "x.configurable, typeof x.get, typeof x.set].join(); } "
     "print(d(Node.prototype, 'appendChild')); print(d(Node.prototype, 'nodeType')); "
     "print(d(Node.prototype, 'textContent')); print(d(Node.prototype, 'ELEMENT_NODE')); "
     "print(d(DOMTokenList.prototype, Symbol.toStringTag)); print(d(window, 'Node'))",
     "true,false,true,undefined,undefined\n,false,true,function,undefined\n,false,true,function,function\n"
     "false,false,false,undefined,undefined\nfalse,false,true,undefined,undefined\ntrue,false,true,undefined,undefined\n"},
    {"nothing_enumerable",
     "var protos = [Node, Element, HTMLElement, Document, CharacterData, Text, Comment, EventTarget, DOMTokenList, "
     "CSSStyleDeclaration, DocumentFragment, ShadowRoot, DocumentType, HTMLCollection, Event].map(function (f) "
     "{ return f.prototype; }); var n = 0; protos.forEach(function (p) { n += Object.keys(p).length; }); "
     "var seen = []; for (var k in document.getElementById('box')) seen.push(k); "
     "print(n, seen.length, Object.keys(navigator).length, Object.keys(window).indexOf('Node'))",
     "0 0 0 -1\n"},
    {"shared_ids_distinct_functions",
     "var e = Element.prototype, t = Text.prototype; print(e.before === t.before, e.remove === Comment.prototype.remove, "
     "e.querySelector === DocumentFragment.prototype.querySelector, e.append === Document.prototype.append, "
     "window.addEventListener === EventTarget.prototype.addEventListener, "
     "Object.getOwnPropertyDescriptor(e, 'children').get === "
     "Object.getOwnPropertyDescriptor(Document.prototype, 'children').get)",
     "false false false false false false\n"},
    {"lengths",
     "var E = Element.prototype, N = Node.prototype, D = Document.prototype; print([CharacterData.prototype.replaceData, "
     "N.insertBefore, N.hasChildNodes, E.remove, E.setAttributeNS, E.toggleAttribute, E.getAttributeNames, "
     "D.createNodeIterator, D.importNode, D.createDocumentFragment, setTimeout, console.log, performance.now, "
     "Text, Node, Event, DOMException, postMessage].map(function (f) { return f.length; }).join())",
     "3,2,0,0,3,2,0,3,2,0,2,1,0,1,0,1,2,1\n"},
    {"key_order_of_node",
     "var names = Object.getOwnPropertyNames(Node.prototype), first = names.indexOf('ELEMENT_NODE'); "
     "print(names.filter(function (k) { return k !== k.toUpperCase(); }).join()); "
     "print(first, names.slice(first, first + 16).every(function (k) { return k === k.toUpperCase(); }), names[first + 10])",
     "appendChild,removeChild,insertBefore,replaceChild,cloneNode,contains,hasChildNodes,nodeType,nodeName,"
     "parentNode,parentElement,firstChild,lastChild,nextSibling,previousSibling,childNodes,textContent,nodeValue,"
     "baseURI,prefix,ownerDocument,namespaceURI,localName,hasAttributes,isSameNode,isEqualNode,normalize,"
     "compareDocumentPosition,isConnected,getRootNode,constructor\n23 true DOCUMENT_POSITION_DISCONNECTED\n"},
    {"markers",
     "var div = document.getElementById('box'), sp = document.getElementById('sp'), svg = document.getElementById('pic'); "
     "print(div instanceof HTMLDivElement, sp instanceof HTMLDivElement, sp instanceof HTMLSpanElement, "
     "svg instanceof SVGSVGElement, svg instanceof HTMLElement, document.getElementById('head') instanceof "
     "HTMLHeadingElement, document.createDocumentFragment() instanceof DocumentFragment, window instanceof Window, "
     "Object.create(Window.prototype) instanceof Window, document.body.childNodes instanceof NodeList, "
     "document.body.children instanceof HTMLCollection, Object.create(HTMLDivElement.prototype) instanceof HTMLDivElement)",
     "true false true true false true true true false true true false\n"},
    {"marker_shapes",
     "print(Object.getPrototypeOf(HTMLDivElement.prototype) === HTMLElement.prototype, "
     "Object.getPrototypeOf(NodeList.prototype) === HTMLElement.prototype, HTMLTrackElement.LOADED, "
     "'LOADED' in HTMLTrackElement.prototype, Document.ELEMENT_NODE, Document.prototype.constructor === Document, "
     "window.constructor === Window, Object.getPrototypeOf(MouseEvent.prototype) === Event.prototype, "
     "MouseEvent.prototype.BUBBLING_PHASE, typeof __tamrel_tagproto)",
     "true false 2 false 1 true true true 3 function\n"},
    {"construction",
     "function name(f) { try { return new f('a') instanceof f; } catch (e) { return e.name + ': ' + e.message; } } "
     "print([Text, Comment, Document, Event, DOMException, DocumentFragment].map(name).join()); "
     "print([Node, Element, HTMLElement, CharacterData, EventTarget, HTMLDivElement, NodeList, StyleSheetList, "
     "CSSStyleDeclaration].map(name).join()); print(typeof CSSStyleSheet, new Text('x').data + new Comment().data, "
     "new Text(undefined).data === '')",
     "true,true,true,true,true,true\n"
     "TypeError: Illegal constructor,TypeError: Illegal constructor,TypeError: Illegal constructor,"
     "TypeError: Illegal constructor,TypeError: Illegal constructor,TypeError: Illegal constructor,"
     "TypeError: Illegal constructor,TypeError: Illegal constructor,TypeError: Illegal constructor\n"
     "function x true\n"},
    {"window_objects",
     "print(window === self && self === parent && parent === top, opener, closed, JSON.stringify(name), "
     "screen.width === screen.availWidth, screen.colorDepth, screen.pixelDepth, navigator.platform, "
     "navigator.hardwareConcurrency, navigator.plugins !== navigator.mimeTypes, performance.timeOrigin, "
     "typeof customElements, Object.getPrototypeOf(location) === Object.getPrototypeOf(location), "
     "typeof Object.getOwnPropertyDescriptor(window, 'document').get, document.defaultView === window)",
     "true null false \"\" true 24 24 Linux 4 true 0 object true function true\n"},
    {"title_and_default_view",
     "document.title = 'neu'; print(document.title, document.defaultView === window, "
     "Object.getOwnPropertyDescriptor(Document.prototype, 'title').set.name)",
     "neu true title\n"},
    {"named_access",
     "print(box === document.getElementById('box'), box === box, typeof sp.textContent); "
     "try { nowhere; } catch (e) { print(e.name); } var head = 1; print(head)",
     "true true string\nReferenceError\n1\n"},
};

// Takes the tier as its parameter, so tree, bytecode and JIT execution must all see the same
// surface.
class InstallScript : public ::testing::TestWithParam<Tier> {};

TEST_P(InstallScript, PagesSeeTheInstalledSurface) {
    for (const Case& c : CASES) {
        // A new page per case, because scripts leave traces in the global object and the document,
        // such as the head variable or a new title.
        auto page = std::make_unique<Page>(PAGE, GetParam());
        // The chain helper is put in front of every script, whether it calls it or not, so line
        // positions in a script count from the helper's line.
        EXPECT_EQ(page->run_script(std::string(CHAIN) + c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Tiers, InstallScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// The table's slots: 31 of them, the range and animation slots made by their installers, and the
// chain of the range prototypes.
TEST(Install, PrototypeTable) {
    // The page content is irrelevant here; building the page runs the installers that fill the
    // table.
    Page page("<p>x</p>");
    // PROTO_COUNT is one past the last slot, so the lookup must refuse it and not read beyond the
    // table.
    EXPECT_EQ(domjs::host_proto(page.host, domjs::PROTO_COUNT), nullptr);
    val::JsObj* abstract = domjs::host_proto(page.host, domjs::P_ABSTRACT_RANGE);
    // Fatal, because the checks below compare against this pointer and also pass it to obj_proto.
    ASSERT_NE(abstract, nullptr);
    // Range and static range are siblings: both inherit directly from the abstract range, neither
    // from the other.
    EXPECT_EQ(val::obj_proto(domjs::host_proto(page.host, domjs::P_RANGE)), abstract);
    EXPECT_EQ(val::obj_proto(domjs::host_proto(page.host, domjs::P_STATIC_RANGE)), abstract);
    // The chain ends in the realm's own Object.prototype, so range objects get the ordinary object
    // methods.
    EXPECT_EQ(val::obj_proto(abstract), val::realm_proto(page.js->realm, val::PROTO_OBJECT));
    EXPECT_NE(domjs::host_proto(page.host, domjs::P_ANIMATION), nullptr);
    // The window is the realm's global object itself and not a wrapper, so window properties and
    // global variables are the same thing.
    EXPECT_EQ(page.host.window_obj, page.js->realm->global);
}

// With the switch off, host and mode would sit on DocumentFragment.prototype, and its
// interface object keeps the marker's own prototype.
TEST(Install, ShadowRootSwitchOff) {
    // Must come before the page is built, since installation is what reads the switch.
    domjs::install_srproto_set(0);
    {
        Page page("<p>x</p>");
        // The first answer is false because the interface object shows the marker's prototype, not
        // the one real fragments have. The other two stay true: ShadowRoot.prototype still
        // inherits from the real fragment prototype, and instanceof still recognises a fragment
        // although that prototype is not the one exposed.
        EXPECT_EQ(page.run_script("print(DocumentFragment.prototype === Object.getPrototypeOf("
                                  "document.createDocumentFragment()), Object.getPrototypeOf(ShadowRoot.prototype) === "
                                  "Object.getPrototypeOf(document.createDocumentFragment()), "
                                  "document.createDocumentFragment() instanceof DocumentFragment)"),
                  "false true true\n");
    }
    // Puts the switch back on for the tests that follow, and the second page then checks that
    // state. The first page is already gone, as its block has ended.
    domjs::install_srproto_set(1);
    Page page("<p>x</p>");
    // With the switch on, the exposed prototype is the one fragments really have, and script
    // cannot replace it because the property is not writable.
    EXPECT_EQ(page.run_script("print(DocumentFragment.prototype === Object.getPrototypeOf(document.createDocumentFragment()), "
                              "Object.getOwnPropertyDescriptor(DocumentFragment, 'prototype').writable)"),
              "true false\n");
}

// The navigator's languages: "en" while nothing is published, the tag alone for an empty list,
// the list as given otherwise.
struct Langs {
    // One published state with the output it must lead to. A null tag stands for nothing
    // published, and count says how many of the 4 list places are in use.
    const char* tag;
    const char* list[4];
    uint64_t count;
    const char* want;
};
// The reader's functions get no context argument, so this pointer is how they find the current
// case. It must be set whenever the reader may be called.
const Langs* g_langs = nullptr;
// Accepts null and gives 0, which lets the reader report an absent tag as an empty one.
uint64_t n_of(const char* s) { return s ? std::char_traits<char>::length(s) : 0; }
// Text and length come from separate calls, in the order tag, tag length, count, entry, entry
// length. A null tag becomes an empty string, and an index at or past count gives an empty string
// of length 0, so the unused list places are never read.
const domjs::LangReader LANG_READER{
    [] { return reinterpret_cast<const uint8_t*>(g_langs->tag ? g_langs->tag : ""); },
    [] { return n_of(g_langs->tag); },
    [] { return g_langs->count; },
    [](uint64_t i) { return reinterpret_cast<const uint8_t*>(i < g_langs->count ? g_langs->list[i] : ""); },
    [](uint64_t i) { return i < g_langs->count ? n_of(g_langs->list[i]) : 0; },
};

TEST(Install, NavigatorLanguages) {
    // The third row shows that the two properties fall back separately: without a tag, language is
    // "en", while languages still gives fr,it. In the second row the list is empty and takes the
    // tag de-CH as its single entry.
    const Langs cases[] = {
        {nullptr, {}, 0, "en en 1\n"},
        {"de-CH", {}, 0, "de-CH de-CH 1\n"},
        {nullptr, {"fr", "it"}, 2, "en fr,it 2\n"},
        {"de", {"de-DE", "de", "en-GB", "en"}, 4, "de de-DE,de,en-GB,en 4\n"},
    };
    for (const Langs& c : cases) {
        // The case is chosen before the reader is installed and the page is built, because the
        // reader follows this pointer without checking it for null.
        g_langs = &c;
        domjs::install_languages_set(&LANG_READER);
        Page page("<p>x</p>");
        EXPECT_EQ(page.run_script("print(navigator.language, navigator.languages.join(), navigator.languages.length)"),
                  c.want);
    }
    // The reader goes first and the pointer second, so no installed reader can meet a null
    // g_langs. Both have to go, since cases is local and its rows vanish when the test returns.
    domjs::install_languages_set(nullptr);
    g_langs = nullptr;
}

}  // namespace
