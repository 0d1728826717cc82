// A page's events carry cancelBubble and returnValue as views of their stop and canceled bits,
// installed with the event interface (no plain values of the prelude in front of them).
#include <gtest/gtest.h>

#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

TEST(EventBits, CancelBubbleAndReturnValueFollowTheBits) {
    Page p;
    ASSERT_TRUE(p.load("<body><div id=o><p id=t></p></div></body>"));
    EXPECT_EQ(p.eval("var d = Object.getOwnPropertyDescriptor(Event.prototype, 'cancelBubble');"
                     "var e = new Event('x', {cancelable: true}); var r = [typeof d.get, e.cancelBubble, e.returnValue];"
                     "e.stopPropagation(); e.preventDefault(); r.push(e.cancelBubble, e.returnValue);"
                     "var f = new Event('y'); f.returnValue = false; r.push(f.defaultPrevented); r.join()"),
              "function,false,true,true,false,false");
    // Set by a listener of the target, cancelBubble keeps the event from the parent.
    EXPECT_EQ(p.eval("var seen = []; var t = document.getElementById('t'), o = document.getElementById('o');"
                     "t.addEventListener('z', function (e) { seen.push('t'); e.cancelBubble = true; });"
                     "o.addEventListener('z', function () { seen.push('o'); });"
                     "t.dispatchEvent(new Event('z', {bubbles: true})); seen.join()"),
              "t");
}

}  // namespace
