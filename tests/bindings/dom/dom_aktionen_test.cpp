// The element actions and slot assignment from script: click() and requestSubmit() fire their
// events and leave the pending action unless a listener cancels; submit() fires nothing; a slot
// takes the host's children by their slot attribute.
#include <gtest/gtest.h>

#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

// The listeners sit on the document, so an entry in the log also shows that the event bubbled up
// from its target. The host holds one pending action, and each call that is not canceled replaces
// the one before.
TEST(DomActions, ClickAndSubmitFireAndLeaveTheirAction) {
    Page p;
    ASSERT_TRUE(p.load("<body><form id=f><button id=b>x</button></form><a id=a href=#x>l</a><script>"
                       "var log = [];"
                       "document.addEventListener('click', function (e) {"
                       "  log.push('click:' + e.target.id + ':' + e.bubbles + ':' + e.cancelable); });"
                       "document.addEventListener('submit', function (e) { log.push('submit:' + e.target.id); });"
                       "</script>"));
    // The button stands in a form, but click() logs no submit event; it only leaves ACTION_CLICK.
    EXPECT_EQ(p.eval("document.getElementById('b').click(); log.join()"), "click:b:true:true");
    EXPECT_EQ(domjs::host_action(p.host()), domjs::ACTION_CLICK);
    EXPECT_EQ(p.eval("log = []; document.getElementById('f').submit(); log.join()"), "");
    EXPECT_EQ(domjs::host_action(p.host()), domjs::ACTION_SUBMIT);
    EXPECT_EQ(p.eval("log = []; document.getElementById('f').requestSubmit(); log.join()"), "submit:f");
    EXPECT_EQ(domjs::host_action(p.host()), domjs::ACTION_REQUEST_SUBMIT);
    // A canceled click leaves no action behind.
    domjs::host_clear_action(p.host());
    // The action was cleared just before, otherwise the one from requestSubmit would still be
    // pending and hide whether the canceled click left its own.
    EXPECT_EQ(p.eval("var a = document.getElementById('a');"
                     "a.addEventListener('click', function (e) { e.preventDefault(); });"
                     "log = []; a.click(); log.join()"),
              "click:a:true:true");
    EXPECT_EQ(domjs::host_action(p.host()), domjs::ACTION_NONE);
    // An object that is no element gets a TypeError.
    EXPECT_EQ(p.eval("try { HTMLElement.prototype.click.call({}); 'no' } catch (e) { e instanceof TypeError }"), "true");
    EXPECT_EQ(p.eval("typeof document.body.scrollIntoView()"), "undefined");
}

// The child s3 asks for a slot named b, which the shadow tree does not have, so it must turn up in
// none of the lists.
TEST(DomActions, SlotsTakeTheHostsChildrenByName) {
    Page p;
    ASSERT_TRUE(p.load("<body><div id=h><span slot=a id=s1></span>text<b id=s2></b><i slot=b id=s3></i></div><script>"
                       "var h = document.getElementById('h'), r = h.attachShadow({mode: 'open'});"
                       "r.innerHTML = '<slot id=named name=a></slot><slot id=rest></slot><slot id=none name=z></slot>';"
                       "function ids(l) { return l.map(function (n) { return n.id || '#' + n.nodeType; }).join(); }"
                       "</script>"));
    EXPECT_EQ(p.eval("ids(r.getElementById('named').assignedNodes())"), "s1");
    // The slot without a name takes the children without a slot attribute, in tree order. The text
    // node has no id and prints as #3, its node type.
    EXPECT_EQ(p.eval("ids(r.getElementById('rest').assignedNodes())"), "#3,s2");
    // assignedElements leaves out the text node that assignedNodes lists.
    EXPECT_EQ(p.eval("ids(r.getElementById('rest').assignedElements())"), "s2");
    EXPECT_EQ(p.eval("r.getElementById('none').assignedNodes().length"), "0");
    // A slot outside any shadow tree takes nothing.
    EXPECT_EQ(p.eval("document.createElement('slot').assignedNodes().length"), "0");
}

}  // namespace
