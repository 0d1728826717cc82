// Element geometry from script over a laid-out page: the offset, client and scroll properties,
// offsetParent and getClientRects, read from the page's live layout, which each read brings up to
// date after a change.
#include <cstring>

#include "bindings/dom/dom_kanal.h"
#include "bindings/live_bed.h"
#include "bindings/page_bed.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"
#include "page/live.h"

namespace {

using live_bed::LaidOut;

const char* const PAGE =
    "<!doctype html><style>body{margin:0} #a{margin-left:10px;width:100.5px;height:20px}"
    " #z{width:0;height:5px} #n{display:none} .w{width:30px}</style>"
    "<body><div id=a><span id=s></span></div><div id=z></div><div id=n></div>"
    "<script>var a = document.getElementById('a'), z = document.getElementById('z'),"
    " n = document.getElementById('n'), root = document.documentElement;</script></body>";

TEST(ElGeo, BoxNumbersOfALaidOutElement) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    EXPECT_EQ(p.eval("[a.offsetWidth, a.clientWidth, a.scrollWidth, a.offsetHeight, a.clientHeight,"
                     " a.scrollHeight, a.offsetLeft, a.offsetTop].join()"),
              "100.5,100.5,100.5,20,20,20,10,0");
    EXPECT_EQ(p.eval("[a.clientTop, a.clientLeft, a.scrollTop, a.scrollLeft].join()"), "0,0,0,0");
    // Nothing scrolls: the setters change nothing.
    EXPECT_EQ(p.eval("a.scrollTop = 50; a.scrollLeft = 7; [a.scrollTop, a.scrollLeft].join()"), "0,0");
    EXPECT_EQ(p.eval("z.offsetTop"), "20");
    // The root element's client area is the viewport; its offset size is its box.
    EXPECT_EQ(p.eval("[root.clientWidth, root.clientHeight, root.offsetWidth].join()"), "800,600,800");
    EXPECT_EQ(p.eval("document.body.clientWidth === document.body.offsetWidth"), "true");
}

TEST(ElGeo, ReadsFollowChanges) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    EXPECT_EQ(p.eval("a.offsetWidth"), "100.5");
    EXPECT_EQ(p.eval("a.style = 'width:40px;height:3px'; [a.offsetWidth, a.offsetHeight, z.offsetTop].join()"),
              "40,3,3");
    EXPECT_EQ(p.eval("a.style = ''; a.id = 'b'; a.offsetWidth"), "800");  // the rule of #a no longer applies
    EXPECT_EQ(p.eval("n.className = 'w'; n.offsetWidth"), "0");
    EXPECT_EQ(p.eval("a.className = 'w'; a.offsetWidth"), "30");
}

TEST(ElGeo, ClientRects) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    EXPECT_EQ(p.eval("var r = a.getClientRects(); [r.length, r[0].x, r[0].y, r[0].width, r[0].height, r[0].top,"
                     " r[0].right, r[0].bottom, r[0].left, Object.keys(r[0]).length,"
                     " Object.getPrototypeOf(r[0]) === Object.prototype, Array.isArray(r)].join()"),
              "1,10,0,100.5,20,0,110.5,20,10,0,true,true");
    // A box of no width still has a rectangle; an element without a box has none.
    EXPECT_EQ(p.eval("[z.getClientRects().length, n.getClientRects().length].join()"), "1,0");
    EXPECT_EQ(p.eval("[n.offsetWidth, n.offsetHeight, n.offsetTop, n.clientWidth, n.scrollHeight].join()"),
              "0,0,0,0,0");
}

TEST(ElGeo, OffsetParentIsTheNearestAncestorElement) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("[a.offsetParent === document.body, document.getElementById('s').offsetParent === a,"
                     " root.offsetParent, document.createElement('i').offsetParent].join()"),
              "true,true,,");
    // Without a layout every number is 0 and there is no rectangle.
    EXPECT_EQ(p.eval("[a.offsetWidth, a.clientHeight, a.offsetLeft, a.getClientRects().length].join()"), "0,0,0,0");
}

uint64_t g_flushes = 0;
void count_flush() { g_flushes++; }

// With the shell's page as the layout, a read flushes it through the shell's hook: once for any
// number of reads between two changes.
TEST(ElGeo, ReadsFlushThePageOncePerChange) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    domjs::geo_flush_setzen(&count_flush);
    domjs::c074_geo_mode(domjs::GEO_PAGE);
    (void)p.eval("a.offsetWidth");
    const uint64_t base = g_flushes;
    EXPECT_EQ(p.eval("[a.offsetWidth, a.clientHeight, a.scrollTop, a.getClientRects().length].join()"), "0,0,0,0");
    EXPECT_EQ(g_flushes, base);
    EXPECT_EQ(p.eval("a.id = 'q'; a.offsetTop; a.offsetLeft; a.className = 'w'; a.innerText = 'x\\ny'; a.offsetHeight"),
              "0");
    EXPECT_EQ(g_flushes, base + 2);
    domjs::c074_geo_mode(domjs::GEO_OFF);
    domjs::geo_flush_setzen(nullptr);
}

TEST(ElGeo, ReceiversThatAreNoElements) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const char* const cases[] = {
        "Object.getOwnPropertyDescriptor(Element.prototype, 'clientWidth').get.call(document)",
        "Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop').get.call({})",
        "Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetParent').get.call(document)",
        "Element.prototype.getClientRects.call(document.createTextNode('t'))",
    };
    for (const char* c : cases) EXPECT_EQ(p.eval(c), "undefined") << c;
}

}  // namespace
