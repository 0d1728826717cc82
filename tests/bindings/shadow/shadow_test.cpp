// Shadow roots, connectedness through hosts, and custom elements, driven from page script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bindings/events/events.h"
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

using page_bed::stderr_of;

// gtest builds a new fixture for each test, so every case has its own page and its own custom
// element registry. Names such as x-a can be defined again without clashing.
struct Bed : ::testing::Test {
    Page p;
    // A fatal failure here keeps the test body from running on a page that did not load.
    void SetUp() override { ASSERT_TRUE(p.load("<!doctype html><body><div id=d></div></body>")); }
    std::string eval(const std::string& s) { return p.eval(s); }
    // Moves the page clock by 1 ms. Beyond timers, this is what upgrades elements that the parser
    // put into a connected tree.
    void tick() { (void)script::machine_tick(*p.m, 1, 1000); }
};

// ---- Shadow roots ----

TEST_F(Bed, AttachShadowAnswersOneOpenRootPerHost) {
    // The first call's 'closed' is not honoured: the mode reads open and d.shadowRoot hands out
    // the root. A second call returns the same root instead of throwing. The empty field in the
    // result is parentNode, since join writes null as nothing; the root is not a child of its host
    // either.
    EXPECT_EQ(eval("var d = document.getElementById('d'); var r = d.attachShadow({mode: 'closed'});"
                   "[r === d.attachShadow({mode: 'open'}), r === d.shadowRoot, r.mode, r.host === d,"
                   " r instanceof ShadowRoot, r instanceof DocumentFragment, r.parentNode, d.childNodes.length].join()"),
              "true,true,open,true,true,true,,0");
}

TEST_F(Bed, PlainFragmentsAndPlainElementsHaveNoShadowMembers) {
    // ShadowRoot derives from DocumentFragment, but host and mode must not show up on a plain
    // fragment. map(String) is needed because join alone would write undefined and null as empty
    // text.
    EXPECT_EQ(eval("var f = document.createDocumentFragment();"
                   "[f.host, f.mode, document.createElement('p').shadowRoot].map(String).join()"),
              "undefined,undefined,null");
}

TEST_F(Bed, ShadowMembersNeedANode) {
    EXPECT_EQ(eval("try { Element.prototype.attachShadow.call({}); 'no' } catch (e) { e.message }"),
              "this is not a DOM node (fn 0000040964)");
    // Calls the getter on a number, which must throw and not read the value as a node.
    EXPECT_EQ(eval("try { Object.getOwnPropertyDescriptor(ShadowRoot.prototype, 'host').get.call(1); 'no' }"
                   " catch (e) { e.constructor.name }"),
              "TypeError");
}

TEST_F(Bed, ConnectednessFollowsTheHost) {
    // A root has no parent, so the check has to go on from the root to its host. b is false while
    // its host x is detached, turns true when x enters the body and false again when x leaves,
    // without b itself being moved.
    EXPECT_EQ(eval("var d = document.getElementById('d'); var s = d.attachShadow({}); var i = document.createElement('i');"
                   "s.appendChild(i); var x = document.createElement('div'); var t = x.attachShadow({});"
                   "var b = document.createElement('b'); t.appendChild(b);"
                   "var a = [i.isConnected, s.isConnected, b.isConnected];"
                   "document.body.appendChild(x); a.push(b.isConnected); x.remove(); a.push(b.isConnected); a.join()"),
              "true,true,false,true,false");
}

TEST_F(Bed, ComposedRootNodeCrossesShadowRoots) {
    // Without options the walk stops at the shadow root, as with composed: false. Only composed:
    // true goes on through the host to the document.
    EXPECT_EQ(eval("var r = document.getElementById('d').attachShadow({}); var i = r.appendChild(document.createElement('i'));"
                   "[i.getRootNode() === r, i.getRootNode({composed: false}) === r, i.getRootNode({composed: true}) === document].join()"),
              "true,true,true");
}

TEST_F(Bed, DeepTreesStayConnected) {
    // A check that gave up at a fixed depth below 1200 would answer false here.
    EXPECT_EQ(eval("var n = document.body; for (var k = 0; k < 1200; k++) n = n.appendChild(document.createElement('span'));"
                   "n.isConnected"),
              "true");
}

TEST_F(Bed, InnerHtmlOfAShadowRootParsesInItsHost) {
    // The context is the host, a div, so the HTML parser ignores the td start tag there and keeps
    // its text. That leaves two children, the p and the text b.
    EXPECT_EQ(eval("var r = document.getElementById('d').attachShadow({}); r.innerHTML = '<p>a</p><td>b';"
                   "[r.childNodes.length, r.firstChild.nodeName, r.innerHTML].join()"),
              "2,P,<p>a</p>b");
}

TEST_F(Bed, AShadowRootIsNeverCopied) {
    // Two separate try blocks, so that the throw of cloneNode cannot hide a missing throw of
    // importNode.
    EXPECT_EQ(eval("var r = document.getElementById('d').attachShadow({}); var m = [];"
                   "try { r.cloneNode(true) } catch (e) { m.push(e.name) }"
                   "try { document.importNode(r, true) } catch (e) { m.push(e.name) } m.join()"),
              "NotSupportedError,NotSupportedError");
}

TEST_F(Bed, AHostCannotGoIntoItsOwnShadowTree) {
    // Going up by parentNode from c ends at the root and never meets d. The cycle is found only if
    // the check also follows the root to its host.
    EXPECT_EQ(eval("var d = document.getElementById('d'); var r = d.attachShadow({}); var c = r.appendChild(document.createElement('i'));"
                   "try { c.appendChild(d); 'no' } catch (e) { e.name }"),
              "HierarchyRequestError");
}

TEST_F(Bed, EventsInAShadowTreeReachTheirRoot) {
    // The root is the end of the path looked at here, and a listener on it sees the inner element
    // itself as the target.
    EXPECT_EQ(eval("var r = document.getElementById('d').attachShadow({}); var i = r.appendChild(document.createElement('i'));"
                   "var seen = []; r.addEventListener('x', function (e) { seen.push('root', e.target === i); });"
                   "i.dispatchEvent(new Event('x', {bubbles: true})); seen.join()"),
              "root,true");
}

TEST(ShadowWalk, NextInTreeOrderNeverLeavesTheRoot) {
    Page p;
    ASSERT_TRUE(p.load("<!doctype html><body><div id=a><i></i></div><p></p></body>"));
    Document* d = p.host().main_document;
    Node* body = nullptr;
    // There is no break after the match, so the loop also shows that the walk over the whole
    // document ends in null.
    for (Node* n = d; n; n = domjs::next_in_tree_in(n, d))
        if (node::elem_is(n, 3)) body = n;
    ASSERT_NE(body, nullptr);
    Node* a = body->first_child;
    EXPECT_EQ(domjs::next_in_tree_in(a, a), a->first_child);
    // The i has no children and a has a following sibling p. The walk must return null there, as p
    // lies outside the root it was given.
    EXPECT_EQ(domjs::next_in_tree_in(a->first_child, a), nullptr);
    EXPECT_EQ(domjs::next_in_tree_in(nullptr, a), nullptr);
}

TEST(ShadowScripts, ConnectedInsertionsCountScriptsAndLinksOnce) {
    Page p;
    ASSERT_TRUE(p.load("<!doctype html><body></body>"));
    domjs::DomHost& h = p.host();
    // Loading the page may already have moved the counters, so the checks use differences.
    const uint64_t s0 = h.new_scripts, l0 = h.new_links;
    (void)p.eval("var w = document.createElement('div'); w.appendChild(document.createElement('link'));"
                 "var s = document.createElement('script'); s.type = 'x'; w.appendChild(s);"
                 "w.appendChild(document.createElement('script')).type = 'x'; 1");
    // Building the detached tree must not count. Its nodes become of interest only when they reach
    // the document.
    EXPECT_EQ(h.new_scripts, s0);
    EXPECT_EQ(h.new_links, l0);
    (void)p.eval("document.body.appendChild(w); 1");
    // The inserted tree holds two scripts, yet the counter rises by 1: one insertion counts once,
    // however many scripts come with it.
    EXPECT_EQ(h.new_scripts, s0 + 1);
    EXPECT_EQ(h.new_links, l0 + 1);
}

// ---- Custom elements ----

TEST_F(Bed, DefineLowersTheNameAndGetFindsIt) {
    // Both define and get lower the name, so every spelling leads to one entry. An unknown name
    // gives undefined, not null.
    EXPECT_EQ(eval("class C extends HTMLElement {} customElements.define('My-Widget', C);"
                   "[customElements.get('MY-WIDGET') === C, customElements.get('my-widget') === C,"
                   " String(customElements.get('x-none'))].join()"),
              "true,true,undefined");
}

TEST_F(Bed, DefineChecksTheNameFirstThenTheConstructor) {
    // The eval yields the completion value of the try statement: 'ok' when define returns, the
    // message when it throws a TypeError, and 'other' for a different error. In the case with both
    // a bad name and a bad constructor, the name is reported. A name may end in a hyphen but not
    // start with one.
    struct Case {
        const char* call;
        const char* want;
    } cases[] = {
        {"customElements.define('-x', class extends HTMLElement {})", "not a valid custom element name"},
        {"customElements.define('x', class extends HTMLElement {})", "not a valid custom element name"},
        {"customElements.define('x-a', 5)", "the constructor is not a function"},
        {"customElements.define('bad', 5)", "not a valid custom element name"},
        {"customElements.define('x-', class extends HTMLElement {}); 'ok'", "ok"},
        {"customElements.define('a-b-', class extends HTMLElement {}); 'ok'", "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string("try { ") + c.call + " } catch (e) { e instanceof TypeError ? e.message : 'other' }"),
                  c.want)
            << c.call;
}

TEST_F(Bed, WhenDefinedWaitsThenSettles) {
    // The promise callbacks run as microtasks after the script, so this eval only answers 1 and
    // the next one reads the log.
    EXPECT_EQ(eval("var log = []; customElements.whenDefined('x-a').then(function (c) { log.push('late', c === A); });"
                   "customElements.whenDefined('bad').then(function () { log.push('bad ok'); },"
                   " function (e) { log.push('bad ' + e.name); });"
                   "class A extends HTMLElement {} customElements.define('x-a', A);"
                   "customElements.whenDefined('X-A').then(function (c) { log.push('early', c === A); }); 1"),
              "1");
    // 'bad' is rejected at once and so is queued before the define that settles the first promise.
    // The last call finds the name already defined and comes third.
    EXPECT_EQ(eval("log.join()"), "bad SyntaxError,late,true,early,true");
}

TEST_F(Bed, CreateElementUpgradesAndInsertionsConnect) {
    // Appending the element again where it already is counts as a move. Its disconnected callback
    // runs after the move is complete, so isConnected already reads true there; after remove() it
    // reads false.
    EXPECT_EQ(eval("var log = []; class A extends HTMLElement {"
                   " constructor() { super(); log.push('ctor'); }"
                   " connectedCallback() { log.push('conn ' + this.isConnected); }"
                   " disconnectedCallback() { log.push('disc ' + this.isConnected); } }"
                   "customElements.define('x-a', A); var a = document.createElement('x-a');"
                   "log.push(a instanceof A, a.tagName);"
                   "document.body.appendChild(a); document.body.appendChild(a);"
                   "a.remove(); document.getElementById('d').appendChild(a); log.join()"),
              "ctor,true,X-A,conn true,disc true,conn true,disc false,conn true");
}

TEST_F(Bed, NewMakesAnElementOnlyForADefinedClass) {
    // The constructor adds 1 and the connected callback adds 10, so n is 1 after new A() and 11
    // after the insertion. new works only for a class that has been defined, which leaves out both
    // B and HTMLElement itself.
    EXPECT_EQ(eval("var n = 0; class A extends HTMLElement { constructor() { super(); n++; }"
                   " connectedCallback() { n += 10; } } customElements.define('x-a', A);"
                   "var a = new A(); var m = [a instanceof A, a.tagName, n, a.isConnected];"
                   "document.body.appendChild(a); m.push(n);"
                   "class B extends HTMLElement {} try { new B() } catch (e) { m.push(e.message) }"
                   "try { new HTMLElement() } catch (e) { m.push(e.message) } m.join()"),
              "true,X-A,1,false,11,Illegal constructor,Illegal constructor");
}

TEST_F(Bed, ParsedElementsWaitForTheSweep) {
    // The element is in the document before its class exists, and define does not look for
    // elements already there. It stays a plain element until a tick.
    EXPECT_EQ(eval("document.body.innerHTML += '<x-b id=b1></x-b>'; var n = 0;"
                   "class B extends HTMLElement { connectedCallback() { n++; } } customElements.define('x-b', B);"
                   "[document.getElementById('b1') instanceof B, n].join()"),
              "false,0");
    tick();
    EXPECT_EQ(eval("[document.getElementById('b1') instanceof B, n].join()"), "true,1");
    // A second tick finds nothing new: the element must not be connected twice, so n stays 1.
    tick();
    EXPECT_EQ(eval("n"), "1");
}

TEST_F(Bed, ObservedAttributesGiveTheInitialCallsThenEachChange) {
    // Upgrading reports the attribute already present with an old value of null. After that, c is
    // skipped as not observed, 'B' is lowered and reports the change of b from 2 to 4, a removal
    // has the new value null, and toggling it on gives the empty string. The p has no class and
    // reports nothing.
    EXPECT_EQ(eval("var log = []; class A extends HTMLElement {"
                   " static get observedAttributes() { return ['a', 'b']; }"
                   " attributeChangedCallback(n, o, v, ns) { log.push(n + ':' + o + ':' + v + ':' + ns); } }"
                   "var el = document.createElement('div'); el.innerHTML = '<x-a a=1></x-a>';"
                   "customElements.define('x-a', A); customElements.upgrade(el); var x = el.firstChild;"
                   "x.setAttribute('b', '2'); x.setAttribute('c', '3'); x.setAttribute('B', '4'); x.removeAttribute('a');"
                   "x.toggleAttribute('a'); document.createElement('p').setAttribute('a', 1); log.join()"),
              "a:null:1:null,b:null:2:null,b:2:4:null,a:1:null:null,a:null::null");
}

TEST_F(Bed, UpgradeOfADetachedTreeDoesNotConnect) {
    // The upgrade goes down to the element nested in the p. A second upgrade of the same tree
    // constructs nothing again, hence two c entries and not four, and no connected call comes
    // while the tree is detached.
    EXPECT_EQ(eval("var log = []; var el = document.createElement('div'); el.innerHTML = '<x-a></x-a><p><x-a></x-a></p>';"
                   "class A extends HTMLElement { constructor() { super(); log.push('c'); }"
                   " connectedCallback() { log.push('conn'); } }"
                   "customElements.define('x-a', A); customElements.upgrade(el); customElements.upgrade(el);"
                   "[log.join(), el.querySelectorAll('x-a')[1] instanceof A].join()"),
              "c,c,true");
}

TEST_F(Bed, InnerHtmlOfADetachedElementUpgradesAtOnce) {
    // Covers parsing into a detached element, cloning it while detached and cloning it after
    // insertion. All three give upgraded children without a tick.
    EXPECT_EQ(eval("class A extends HTMLElement {} customElements.define('x-a', A);"
                   "var el = document.createElement('div'); el.innerHTML = '<x-a></x-a>';"
                   "var c = el.cloneNode(true); document.body.appendChild(el); var k = el.cloneNode(true);"
                   "[el.firstChild instanceof A, c.firstChild instanceof A, k.firstChild instanceof A].join()"),
              "true,true,true");
}

// super() has returned before the throw, so the element already is an A. The error is swallowed
// without a line on stderr, and the element still gets its connected callback.
TEST_F(Bed, AThrowingConstructorLeavesAUsableElement) {
    std::string out;
    const std::string err = stderr_of([&] {
        out = eval("var n = 0; class A extends HTMLElement { constructor() { super(); throw new Error('boom'); }"
                   " connectedCallback() { n++; } }"
                   "customElements.define('x-a', A); var a = document.createElement('x-a');"
                   "document.body.appendChild(a); a.textContent = 'ok';"
                   "[a instanceof A, n, a.textContent].join()");
    });
    EXPECT_EQ(out, "true,1,ok");
    EXPECT_EQ(err, "");
}

TEST_F(Bed, AThrowingCallbackWritesOneLine) {
    const std::string err = stderr_of([&] {
        EXPECT_EQ(eval("class A extends HTMLElement { connectedCallback() { throw new RangeError('bad \\u00e9 thing'); } }"
                       "customElements.define('x-a', A); document.body.appendChild(document.createElement('x-a'));"
                       "class B extends HTMLElement { connectedCallback() { throw { toString() { throw 1; } }; } }"
                       "customElements.define('x-b', B); document.body.appendChild(document.createElement('x-b')); 'on'"),
                  "on");
    });
    // The character outside ASCII is dropped and the spaces on both sides of it stay, hence the
    // double space. A thrown object whose toString throws as well gives a line with empty text;
    // the insertion itself still succeeds.
    EXPECT_EQ(err, "CE-WURF: RangeError: bad  thing\nCE-WURF: \n");
}

TEST_F(Bed, ReactionsRunInTreeOrderOverASnapshot) {
    // The nested c follows its parent p. The callback of p takes q out of the document before its
    // turn, so q gets no connected call.
    EXPECT_EQ(eval("var log = []; class A extends HTMLElement { connectedCallback() { log.push(this.getAttribute('id'));"
                   " if (this.getAttribute('id') === 'p') document.getElementById('q').remove(); } }"
                   "customElements.define('x-a', A); var w = document.createElement('div');"
                   "w.innerHTML = '<x-a id=p><x-a id=c></x-a></x-a><x-a id=q></x-a>';"
                   "document.body.appendChild(w); log.join()"),
              "p,c");
}

TEST_F(Bed, ElementsInShadowTreesConnectWithTheirHost) {
    // Neither insertion nor removal touches the x-a directly. The reactions have to look into the
    // shadow root of the div that is moved.
    EXPECT_EQ(eval("var log = []; class A extends HTMLElement { connectedCallback() { log.push('c'); }"
                   " disconnectedCallback() { log.push('d'); } }"
                   "customElements.define('x-a', A); var host = document.createElement('div');"
                   "host.attachShadow({}).appendChild(document.createElement('x-a'));"
                   "document.body.appendChild(host); host.remove(); log.join()"),
              "c,d");
}

TEST_F(Bed, TheSwitchesTurnOffSnapshotsAndFreshUpgrades) {
    // Both switches outlive the page, so they are turned on again before the result is checked;
    // left off, they would change the tests that follow.
    domjs::c074_cesnap(false);
    domjs::yt_cefresh(false);
    const std::string got = eval(
        "var log = []; class A extends HTMLElement { connectedCallback() { log.push('c' + this.getAttribute('id'));"
        " if (this.getAttribute('id') === 'p') document.getElementById('q').remove(); }"
        " disconnectedCallback() { log.push('d'); } }"
        "customElements.define('x-a', A); var w = document.createElement('div');"
        "w.innerHTML = '<x-a id=p></x-a><x-a id=q></x-a>'; var fresh = w.firstChild instanceof A;"
        "document.body.appendChild(w); w.remove(); [fresh, log.join()].join()");
    domjs::c074_cesnap(true);
    domjs::yt_cefresh(true);
    // Without the snapshot the walk follows the live tree: q left before its turn, and no
    // disconnected reaction runs while fresh upgrades are off.
    EXPECT_EQ(got, "false,cp");
}

TEST_F(Bed, RedefiningKeepsTheFirstConstructorOfUpgradedElements) {
    // A second define for a name does not throw but replaces the entry. It applies to elements
    // created from then on, while the existing one keeps its class.
    EXPECT_EQ(eval("class A extends HTMLElement {} class B extends HTMLElement {}"
                   "customElements.define('x-a', A); var a = document.createElement('x-a');"
                   "customElements.define('x-a', B); var b = document.createElement('x-a');"
                   "[a instanceof A, b instanceof B, customElements.get('x-a') === B].join()"),
              "true,true,true");
}

TEST_F(Bed, AConstructorThatMakesItselfIsBounded) {
    // The constructor creates another x-a before it returns, so the calls nest. At 32 levels the
    // nested creation stops running the constructor, and the outer calls then finish normally, so
    // a is still a proper A.
    EXPECT_EQ(eval("var n = 0; class A extends HTMLElement { constructor() { super(); n++;"
                   " this.appendChild(document.createElement('x-a')); } }"
                   "customElements.define('x-a', A); var a = document.createElement('x-a');"
                   "[n, a instanceof A].join()"),
              "32,true");
}

TEST_F(Bed, ACallbackThatInsertsForEverIsBounded) {
    // Each connection inserts one more element; the script budget or the depth of the nested
    // insertions ends it, never the process.
    const std::string err = stderr_of([&] {
        // The new element goes into the same parent while the callback is still running, so the
        // insertions nest. The try block accepts an error that reaches the script as well as one
        // that does not.
        EXPECT_EQ(eval("var n = 0; class A extends HTMLElement { connectedCallback() { n++;"
                       " this.parentNode.appendChild(document.createElement('x-a')); } }"
                       "customElements.define('x-a', A); try { document.body.appendChild(document.createElement('x-a')); }"
                       " catch (e) {} n > 0"),
                  "true");
    });
    // Either limit may be the one that ends it, so only the start of the first stderr line is
    // compared.
    EXPECT_EQ(err.rfind("CE-WURF: RangeError", 0), 0u) << err;
}

}  // namespace
