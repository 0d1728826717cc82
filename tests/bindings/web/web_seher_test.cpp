// ResizeObserver and IntersectionObserver from script over a laid-out page: one report per
// observed node, in a task after the observing script, from the node's layout box.
#include "bindings/dom/dom_kanal.h"
#include "bindings/live_bed.h"
#include "bindings/page_bed.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"
#include "page/live.h"

namespace {

// A laid-out page that also runs the host's due tasks (the observers' deliveries).
struct LaidOut : live_bed::LaidOut {
    // The tests call this between observing and reading the log, since eval alone does not deliver
    // reports.
    void tasks() { (void)script::host_run_timers(*m, m->realm, 100); }
};

// The numbers expected below follow from this style. The border box of a is 100 + 2 * 5 + 2 * 2 =
// 114 wide and 20 + 10 + 4 = 34 high. In an 800 x 600 view far lies below the edge, half runs from
// 750 to 850 and is cut in the middle, and n has no box at all.
const char* const PAGE =
    "<!doctype html><style>body{margin:0} #a{width:100px;height:20px;padding:5px;border:2px solid}"
    " #far{position:absolute;top:5000px;width:10px;height:10px} #n{display:none}"
    " #half{position:absolute;left:750px;top:0;width:100px;height:10px}</style>"
    "<body><div id=a></div><div id=far></div><div id=n></div><div id=half></div>"
    "<script>var a = document.getElementById('a'), far = document.getElementById('far'),"
    " n = document.getElementById('n'), half = document.getElementById('half'), log = [];"
    "function r4(r) { return [r.x, r.y, r.width, r.height].join(' '); }</script></body>";

TEST(WebSeher, ResizeObserverReportsTheContentBoxOnce) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    // a is observed twice but must appear once, in its first place. The '!' would show that the
    // second callback argument is not the observer.
    EXPECT_EQ(p.eval("var ro = new ResizeObserver(function (es, me) { log.push(es.length + ':' + es.map(function (e) {"
                     " return e.target.id + ' ' + r4(e.contentRect) + ' ' + e.contentBoxSize[0].inlineSize + 'x' +"
                     " e.contentBoxSize[0].blockSize + ' ' + e.borderBoxSize[0].inlineSize + (me === ro ? '' : '!');"
                     " }).join(',')); }); ro.observe(a); ro.observe(n); ro.observe(a); log.length"),
              "0");  // nothing during the observing script
    p.tasks();
    // contentRect starts at 5 5, the padding, and has the content size, while 114 is the border
    // box's width. n, without a box, is still reported, with zeros.
    EXPECT_EQ(p.eval("log.join('|')"), "2:a 5 5 100 20 100x20 114,n 0 0 0 0 0x0 0");
    // Nothing further, whatever happens to the element; a new target is reported on its own.
    p.eval("a.style.width = '50px'; ro.observe(far)");
    p.tasks();
    // The first report is still in the log; the text after the bar is the new one. far has neither
    // padding nor border, so its three widths agree.
    EXPECT_EQ(p.eval("log.join('|')"), "2:a 5 5 100 20 100x20 114,n 0 0 0 0 0x0 0|1:far 0 0 10 10 10x10 10");
}

TEST(WebSeher, IntersectionObserverMeasuresAgainstTheViewport) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    p.eval("var io = new IntersectionObserver(function (es) { es.forEach(function (e) {"
           " log.push(e.target.id + ' ' + e.isIntersecting + ' ' + e.intersectionRatio + ' ' + r4(e.intersectionRect) +"
           " ' / ' + r4(e.rootBounds)); }); }); [a, far, n, half].forEach(function (t) { io.observe(t); })");
    p.tasks();
    // The measure is the border box. half shows 50 of its 100 units, which gives the ratio 0.5 and
    // the rectangle 750 0 50 10. Nodes out of view or without a box are reported too, as not
    // intersecting and with an empty rectangle.
    EXPECT_EQ(p.eval("log.join('|')"),
              "a true 1 0 0 114 34 / 0 0 800 600|far false 0 0 0 0 0 / 0 0 800 600|"
              "n false 0 0 0 0 0 / 0 0 800 600|half true 0.5 750 0 50 10 / 0 0 800 600");
    // root is null and joins as nothing. takeRecords is empty because the task has already
    // delivered the entries.
    EXPECT_EQ(p.eval("[io.root, io.rootMargin, io.thresholds.join(), io.takeRecords().length].join()"), ",0px 0px,0,0");
}

TEST(WebSeher, UnobserveDisconnectAndBadCalls) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    // unobserve before the task still reports (the node was pending); disconnect does not.
    p.eval("var ro = new ResizeObserver(function (es) { log.push('ro' + es.length); }); ro.observe(a); ro.unobserve(a);"
           " var ro2 = new ResizeObserver(function () { log.push('ro2'); }); ro2.observe(a); ro2.disconnect();"
           " ro.observe({}); ro.observe()");
    p.tasks();
    // The count of 1 also shows that observe without a node adds no entry.
    EXPECT_EQ(p.eval("log.join()"), "ro1");
    // The last case has the right prototype but was not made by the constructor, so looking at the
    // prototype chain would not be enough to refuse it.
    const struct {
        const char* call;
        const char* want;
    } cases[] = {
        {"ResizeObserver(function () {})", "this observer must be called with new"},
        {"new IntersectionObserver(1)", "the observer callback is not a function"},
        {"ResizeObserver.prototype.observe.call({}, a)", "not an observer "},
        {"ResizeObserver.prototype.observe.call(Object.create(ResizeObserver.prototype), a)", "not an observer "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.eval(std::string("try { ") + c.call + "; 'none' } catch (e) { e.message }"), c.want) << c.call;
    // Only the intersection observer has takeRecords, as the test before this one uses it.
    EXPECT_EQ(p.eval("'takeRecords' in ResizeObserver.prototype"), "false");
}

}  // namespace
