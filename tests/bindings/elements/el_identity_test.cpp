// Node identity from script (namespaceURI, localName, prefix, baseURI next to nodeType, nodeName and
// tagName), the receiver check of the element properties with its lenient setter fallback, and
// the tree and content getters: element siblings, childElementCount, template contents, outerText.
#include <gtest/gtest.h>

#include <string>

#include "bindings/elements/elements.h"
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

// The tests address nodes by position, so the order of the markup counts. The div d has the
// attributes id, a and b in that order, and seven child nodes of which two are elements:
// childNodes[1] is the comment c. The template inside the svg is there for a content getter that
// must tell it from the HTML template t.
const char* const PAGE =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id=d a=1 b=2>x<!--c--><span id=s1></span> text <b id=s2></b><!--z-->tail</div>"
    "<svg id=g><template id=svgt></template></svg><template id=t><p>in</p></template>"
    "<p id=only>just text<!--and a comment--></p>"
    "</body></html>";

TEST(ElIdentity, NodeKindsAndNames) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // In the prefix case join() renders null and undefined alike as nothing, so four entries give
    // just three bars. The comparison with null appended after them is what shows that an
    // element's prefix is null and not undefined.
    static const struct {
        const char* src;
        const char* want;
    } CASES[] = {
        {"document.nodeType", "9"},
        {"document.createComment('c').nodeType", "8"},
        {"document.createDocumentFragment().nodeType", "11"},
        {"document.implementation.createDocument(null, 'r', null).createCDATASection('x').nodeType", "4"},
        {"document.createProcessingInstruction('x', 'y').nodeType", "7"},
        {"document.doctype.nodeType + ' ' + document.doctype.nodeName", "10 html"},
        {"d.nodeName + ' ' + d.tagName + ' ' + d.localName", "DIV DIV div"},
        {"g.nodeName + ' ' + g.tagName + ' ' + g.localName", "svg svg svg"},
        {"document.nodeName", "#document"},
        {"String(d.firstChild.tagName) + ' ' + String(d.firstChild.localName)", "undefined undefined"},
        {"[d.prefix, g.prefix, document.prefix, d.firstChild.prefix].join('|') + (d.prefix === null)", "|||true"},
        {"document.ownerDocument === null && d.ownerDocument === document", "true"},
        {"d.namespaceURI", "http://www.w3.org/1999/xhtml"},
        {"g.namespaceURI", "http://www.w3.org/2000/svg"},
        {"document.createElementNS('http://www.w3.org/1998/Math/MathML', 'math').namespaceURI",
         "http://www.w3.org/1998/Math/MathML"},
        {"d.childNodes[1].namespaceURI === null && document.namespaceURI === null", "true"},
        // No namespace, and one the element does not keep the address of.
        {"document.createElementNS(null, 'x').namespaceURI === null", "true"},
        {"document.createElementNS('urn:other', 'x').namespaceURI === null", "true"},
        {"d.baseURI + ' ' + document.baseURI", "http://127.0.0.1:8000/dir/page.html?q=1#frag "
                                               "http://127.0.0.1:8000/dir/page.html?q=1#frag"},
        {"var hd = document.implementation.createHTMLDocument('x'); hd.body.baseURI + ' ' + hd.baseURI",
         "about:blank about:blank"},
        {"var xd = document.implementation.createDocument(null, 'r', null);"
         " var xe = xd.createElement('Mixed'); xe.tagName + ' ' + xe.localName",
         "Mixed Mixed"},
    };
    // Declared with var at the top level, so the names stay for the later eval calls; the closing
    // 1 gives the script a value to check.
    ASSERT_EQ(p.eval("var d = document.getElementById('d'), g = document.getElementById('g'); 1"), "1");
    for (const auto& c : CASES) EXPECT_EQ(p.eval(c.src), c.want) << c.src;
}

TEST(ElIdentity, AttributesStayTheLiveMap) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The map lists the attributes in markup order, id, a, b, so item(2) is b. Reading attributes
    // twice has to give the same object.
    EXPECT_EQ(p.eval("var d = document.getElementById('d'), m = d.attributes;"
                     "[m.length, m[0].name, m[0].value, m.item(2).name, m === d.attributes].join()"),
              "3,id,d,b,true");
    // m was fetched before the attribute c existed. Four entries and the new value seen through it
    // show a view of the element, not a snapshot.
    EXPECT_EQ(p.eval("d.setAttribute('c', '3'); m.length + ',' + m.getNamedItem('c').value"), "4,3");
    EXPECT_EQ(p.eval("String(d.firstChild.attributes)"), "undefined");
}

TEST(ElIdentity, WrongReceivers) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Builds script source, not a function: the caller appends .call(receiver). The accessor has
    // to be an own property of the prototype named, since otherwise the descriptor is undefined
    // and reading its get throws a TypeError with another message.
    auto getter = [](const char* proto, const char* name) {
        return std::string("Object.getOwnPropertyDescriptor(") + proto + ", '" + name + "').get";
    };
    // A plain object: the TypeError names the native's id in ten digits.
    EXPECT_EQ(p.eval("try { " + getter("Node.prototype", "nodeType") + ".call({}); 'no' }"
                     " catch (e) { (e instanceof TypeError) + ' ' + e.message }"),
              "true this is not a DOM node (fn 0000040100)");
    // A primitive receiver is refused just like the plain object. The id in the message, 40133
    // here against 40100 above, tells the two natives apart.
    EXPECT_EQ(p.eval("try { " + getter("Node.prototype", "namespaceURI") + ".call(1); 'no' }"
                     " catch (e) { e.message }"),
              "this is not a DOM node (fn 0000040133)");
    // A DOM object of the wrong kind answers undefined, as does a node without the property.
    EXPECT_EQ(p.eval("String(" + getter("Node.prototype", "localName") + ".call(document.createElement('a').classList))"),
              "undefined");
    EXPECT_EQ(p.eval("String(" + getter("Element.prototype", "childElementCount") + ".call(document.createTextNode('x')))"),
              "0");
}

// A DOM setter refuses a receiver that is no DOM node. With the fallback on, an object that
// inherits the accessor gets an ordinary own data property instead; the cases mark out where this
// applies and where the TypeError remains.
TEST(ElIdentity, LenientSetterFallback) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // An object that only inherits a DOM accessor takes the assignment as its own property.
    EXPECT_EQ(p.eval("var o = Object.create(Node.prototype); o.textContent = 'v';"
                     "var pd = Object.getOwnPropertyDescriptor(o, 'textContent');"
                     "[pd.value, pd.writable, pd.enumerable, pd.configurable].join()"),
              "v,true,true,true");
    // The accessor need not sit on the direct prototype: id belongs to Element.prototype, two
    // steps above q. The new own property then hides it, so reading q.id gives x without the
    // getter.
    EXPECT_EQ(p.eval("var q = Object.create(HTMLElement.prototype); q.id = 'x'; q.hasOwnProperty('id') + ' ' + q.id"),
              "true x");
    // A setter called with its own accessor's name on another chain is no inherited assignment.
    EXPECT_EQ(p.eval("var set = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent').set;"
                     "try { set.call({}, 'v'); 'no' } catch (e) { e instanceof TypeError }"),
              "true");
    // The accessor more than 64 objects up the chain is out of reach.
    EXPECT_EQ(p.eval("var deep = Object.create(Node.prototype); for (var i = 0; i < 64; i++) deep = Object.create(deep);"
                     "try { deep.textContent = 'v'; 'no' } catch (e) { e instanceof TypeError }"),
              "true");
    // Counterpart within reach. The first Object.create puts Node.prototype one step up and each
    // of the 62 rounds adds one, which makes 63 steps; the 64 rounds above make 65. A distance of
    // exactly 64 is covered by neither.
    EXPECT_EQ(p.eval("var near = Object.create(Node.prototype); for (var i = 0; i < 62; i++) near = Object.create(near);"
                     "near.textContent = 'v'; near.hasOwnProperty('textContent')"),
              "true");
    // Switched off, the assignment throws.
    domjs::c074_lenient(0);
    EXPECT_EQ(p.eval("var r = Object.create(Node.prototype); try { r.textContent = 'v'; 'no' }"
                     " catch (e) { e.message }"),
              "this is not a DOM node (fn 0000040200)");
    // The switch takes no page or host, so it is not tied to p and has to be set back for tests
    // that run later in the same process. The check before it is an EXPECT, which does not return
    // on failure, so this line is still reached.
    domjs::c074_lenient(1);
}

TEST(ElTree, ElementSiblingsAndCounts) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The order of the cases matters, as they change one shared document. The processing
    // instruction put before s2 must be skipped by the sibling getters and not counted: appending
    // the i takes the count from 2 to 3, not 4.
    static const struct {
        const char* src;
        const char* want;
    } CASES[] = {
        {"document.documentElement.parentElement === null && document.documentElement.parentNode === document", "true"},
        {"s1.nextElementSibling === s2 && s2.previousElementSibling === s1", "true"},
        {"s2.nextElementSibling === null && s1.previousElementSibling === null", "true"},
        {"d.childElementCount + ' ' + only.childElementCount", "2 0"},
        {"only.firstElementChild === null && only.lastElementChild === null", "true"},
        {"var pi = document.createProcessingInstruction('x', 'y'); d.insertBefore(pi, s2);"
         " s1.nextElementSibling === s2 && s2.previousElementSibling === s1",
         "true"},
        {"d.appendChild(document.createElement('i')); d.childElementCount", "3"},
    };
    ASSERT_EQ(p.eval("var d = document.getElementById('d'), s1 = document.getElementById('s1'),"
                     " s2 = document.getElementById('s2'), only = document.getElementById('only'); 1"),
              "1");
    for (const auto& c : CASES) EXPECT_EQ(p.eval(c.src), c.want) << c.src;
}

TEST(ElTree, TemplateContentsAndOuterText) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The parser puts the p into the contents fragment, so the template has no children of its
    // own, while innerHTML still serialises the fragment's nodes.
    EXPECT_EQ(p.eval("var t = document.getElementById('t'); var c = t.content;"
                     "[c.nodeType, c === t.content, c.firstChild.nodeName, t.childNodes.length, t.innerHTML].join()"),
              "11,true,P,0,<p>in</p>");
    // A template made by script has contents too. The fragment must stay the same object across
    // reads, or the b appended through nc would be missing from innerHTML.
    EXPECT_EQ(p.eval("var n = document.createElement('template'); var nc = n.content;"
                     "nc.appendChild(document.createElement('b')); [nc === n.content, n.innerHTML].join()"),
              "true,<b></b>");
    // The getter itself answers undefined for what is no HTML template.
    EXPECT_EQ(p.eval("var cg = Object.getOwnPropertyDescriptor(HTMLTemplateElement.prototype, 'content').get;"
                     "String(cg.call(document.getElementById('d'))) + ' ' + String(cg.call(document.getElementById('svgt')))"),
              "undefined undefined");
    // A meta element's content is its attribute, not template contents.
    EXPECT_EQ(p.eval("var m = document.createElement('meta'); m.setAttribute('content', 'v'); m.content + ' ' +"
                     " ('content' in document.createElement('div'))"),
              "v false");
    EXPECT_EQ(p.eval("var o = document.getElementById('only'); o.outerText === o.innerText && o.outerText"),
              "just text");
    EXPECT_EQ(p.eval("String(Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'outerText').get"
                     ".call(document.getElementById('g')))"),
              "undefined");
}

TEST(ElTree, TextValuesAndMarkup) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    // In the markup case the C++ literal passes the escape u00a0 on to the script, which turns it
    // into a no-break space. Text and attribute differ in one point: the quote is escaped inside
    // the attribute value but not in the text.
    static const struct {
        const char* src;
        const char* want;
    } CASES[] = {
        // Of a document and a doctype, textContent is null, as the DOM standard has it.
        {"String(document.textContent) + ' ' + String(document.doctype.textContent)", "null null"},
        {"d.childNodes[1].textContent + ' ' + d.childNodes[1].nodeValue", "c c"},
        {"String(d.nodeValue)", "null"},
        {"var xd = document.implementation.createDocument(null, 'r', null); var cd = xd.createCDATASection('cd');"
         " cd.nodeValue + ' ' + cd.textContent",
         "cd cd"},
        {"var pi = document.createProcessingInstruction('t', 'data'); pi.nodeValue + ' ' + pi.nodeName", "data t"},
        {"var childs = d.childNodes, before = childs.length; d.appendChild(document.createElement('u'));"
         " (childs.length - before) + ' ' + (childs === d.childNodes)",
         "1 true"},
        {"var e = document.createElement('p'); e.appendChild(document.createTextNode('<a> & \"q\" \\u00a0'));"
         " e.setAttribute('t', '<a> & \"q\" \\u00a0'); var w = document.createElement('div'); w.appendChild(e);"
         " (w.innerHTML === e.outerHTML) + ' ' + e.outerHTML",
         // Attribute values escape the angle brackets too, as HTML's serialisation now does.
         "true <p t=\"&lt;a&gt; &amp; &quot;q&quot; &nbsp;\">&lt;a&gt; &amp; \"q\" &nbsp;</p>"},
    };
    ASSERT_EQ(p.eval("var d = document.getElementById('d'); 1"), "1");
    for (const auto& c : CASES) EXPECT_EQ(p.eval(c.src), c.want) << c.src;
}

}  // namespace
