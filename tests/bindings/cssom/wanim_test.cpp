// element.animate, its keyframes and timing, getAnimations and the Animation interface, from
// script through the real bindings (no live page: the document clock is the time).
#include <gtest/gtest.h>

#include <string>

#include "bindings/cssom/css_anim.h"
#include "bindings/dom/dom_kanal.h"
#include "bindings/page_bed.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"
#include "page/live.h"

namespace {

using page_bed::Page;

// The globals d, q, log and two outlive the script that sets them, so later eval calls on the same
// page build on what earlier ones left. Each test loads a page of its own, and nothing carries
// over between tests. The inline colour on d is there from the start so that a test can tell a
// kept declaration from one that animate adds.
constexpr const char* BODY =
    "<body><div id=d style='color: red'>x</div><p id=q>y</p>"
    "<script>var d = document.getElementById('d'), q = document.getElementById('q'), log = [];"
    "var two = [{opacity: 0}, {opacity: 1}];</script>";

// Time moves by ms from where it stood, not to ms: FinishTimerFollowsCalls passes 100 three times
// and still expects a new timer of 50 to fire in the third turn.
void turn(Page& p, uint64_t ms) { (void)script::machine_tick(*p.m, ms, 1000); }

// The animation the last animate call made, from the document's list.
WebAnim* last_anim(Page& p) {
    // New animations go to the end of the list, so this must be read before another animate call.
    // The count is tested first because n - 1 on an unsigned zero would wrap round to a huge
    // index.
    gc::GcVec* v = p.host().wanims;
    const uint64_t n = gc::vec_len(v);
    return n ? gc::vec_get_ref<WebAnim>(v, n - 1) : nullptr;
}

// Joins the key offsets with commas. A key whose offset was never filled in prints as -99, which
// no expected text contains, so a missed computation shows up in the comparison.
std::string offsets(WebAnim* w) {
    std::string s;
    // A null animation ends the loop at once and gives the same empty text as an animation without
    // keys.
    for (uint64_t i = 0; w && i < gc::vec_len(w->keys); i++) {
        WebKey* k = gc::vec_get_ref<WebKey>(w->keys, i);
        char b[32];
        // %g drops trailing zeros, which is why the expected texts read 1 and 0.25 and not
        // 1.000000 and 0.250000.
        std::snprintf(b, sizeof b, "%s%g", i ? "," : "", k->offset_set ? k->offset : -99.0);
        s += b;
    }
    return s;
}

TEST(WebAnimations, InterfaceAndReceivers) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // Called without new, Animation answers undefined and does not throw.
    EXPECT_EQ(p.eval("var a = d.animate(two, 100); [typeof Animation, a instanceof Animation,"
                     "Object.prototype.toString.call(a), Animation() === undefined].join()"),
              "function,true,[object Animation],true");
    // animate is stricter about its receiver than the Animation members below: a plain object gets
    // a TypeError.
    EXPECT_EQ(p.eval("try { Element.prototype.animate.call({}, two, 10); 'no' } catch (e) {"
                     "(e instanceof TypeError) + ' ' + e.message }"),
              "true animate needs an element");
    // Any node passes; a member on something else answers undefined and does nothing.
    EXPECT_EQ(p.eval("var t = d.firstChild; var ta = Element.prototype.animate.call(t, two, {duration: 5,"
                     "fill: 'forwards'}); [ta instanceof Animation, t.data].join()"),
              "true,x");
    // join prints undefined as an empty text, so a lone bar means that both the call and the
    // getter gave undefined.
    EXPECT_EQ(p.eval("[Animation.prototype.play.call({}), Animation.prototype.playState].join('|')"), "|");
    // Writing playbackRate changes nothing, it reads 1 before and after. effect and timeline have
    // no value and join as empty texts.
    EXPECT_EQ(p.eval("[a.playbackRate, (a.playbackRate = 2, a.playbackRate), a.effect, a.timeline].join()"), "1,1,,");
}

TEST(WebAnimations, TimingOptionsAndEndTime) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // The end is delay + duration * iterations, so 100 + 500 * 2 gives 1100. NaN counts as a
    // duration of 0 but as one iteration, and a numeric string is read as a number. Endless or
    // huge iteration counts, zero iterations and a negative duration have no end at all.
    struct Case {
        const char* opts;
        const char* end;
    } cases[] = {
        {"100", "100"},
        {"null", "0"},
        {"undefined", "0"},
        {"'250'", "250"},
        {"NaN", "0"},
        {"{duration: 500, delay: 100, iterations: 2}", "1100"},
        {"{duration: 500, iterations: NaN}", "500"},
        {"{duration: 500, iterations: Infinity}", "none"},
        {"{duration: 500, iterations: 2e9}", "none"},
        {"{duration: 500, iterations: 0}", "none"},
        {"{duration: -5}", "none"},
    };
    for (const Case& c : cases) {
        // Null keyframes keep the case to timing alone. An undefined end is turned into the word
        // none, so it can't be confused with an end of 0.
        const std::string got = p.eval(std::string("var e = d.animate(null, ") + c.opts +
                                       ").__tamrelEnd; e === undefined ? 'none' : String(e)");
        EXPECT_EQ(got, c.end) << c.opts;
    }
    // Infinity is stored as -1, while a negative count from script stays as given, here -2.
    // Iterations left out are stored as 1. Direction names match in any case, as 'Reverse' shows.
    // The fill codes combine: forwards is 1, backwards 2 and both 3, with none and auto at 0.
    struct Stored {
        const char* opts;
        double iterations;
        uint32_t direction, fill;
    } stored[] = {
        {"{iterations: Infinity, direction: 'reverse', fill: 'both'}", -1, 1, 3},
        {"{iterations: -2, direction: 'Reverse', fill: 'forwards'}", -2, 1, 1},
        {"{direction: 'alternate', fill: 'backwards'}", 1, 2, 2},
        {"{direction: 'alternate-reverse', fill: 'none'}", 1, 3, 0},
        {"{direction: 'normal', fill: 'auto'}", 1, 0, 0},
    };
    for (const Stored& s : stored) {
        (void)p.eval(std::string("d.animate(two, ") + s.opts + ")");
        WebAnim* w = last_anim(p);
        // Stops the test here if no animation was made, since the next lines read through the
        // pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->iterations, s.iterations) << s.opts;
        EXPECT_EQ(w->direction, s.direction) << s.opts;
        EXPECT_EQ(w->fill, s.fill) << s.opts;
    }
}

TEST(WebAnimations, KeyframeForms) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // Missing offsets are spaced evenly between their set neighbours: 'x' counts as missing and
    // lands at (0.25 + 7) / 2 = 3.625, and 7 is kept though it lies above 1. Entries that are not
    // objects are dropped before the spacing, so [{}, 5, 'x', {}] gives two keys. A single key
    // sits at 0. In the object form only lists make keys; a bare value such as opacity: 0.5 makes
    // none.
    struct Case {
        const char* frames;
        const char* offsets;
    } cases[] = {
        {"[{}, {offset: 0.3}, {}]", "0,0.3,1"},
        {"[{}, {}, {}, {}, {}]", "0,0.25,0.5,0.75,1"},
        {"[{offset: null}, {offset: '0.25'}, {offset: 'x'}, {offset: 7}]", "0,0.25,3.625,7"},
        {"[{}, 5, 'x', {}]", "0,1"},
        {"[{opacity: 1}]", "0"},
        {"{opacity: [0, 0.5, 1], left: ['1px', '2px']}", "0,0.5,1"},
        {"{opacity: [1]}", "0"},
        {"{opacity: 0.5}", ""},
        {"'opacity'", ""},
    };
    for (const Case& c : cases) {
        (void)p.eval(std::string("d.animate(") + c.frames + ", 10)");
        // The animations of earlier cases stay in the document's list, so the check relies on
        // last_anim picking the newest.
        EXPECT_EQ(offsets(last_anim(p)), c.offsets) << c.frames;
    }
    (void)p.eval("d.animate([{composite: 'add', easing: 'ease-in'}, {composite: 'accumulate'},"
                 "{composite: 'replace'}], 10)");
    WebAnim* w = last_anim(p);
    // The count must hold before the keys are read by index below.
    ASSERT_EQ(gc::vec_len(w->keys), 3u);
    EXPECT_EQ(gc::vec_get_ref<WebKey>(w->keys, 0)->composite, 1u);
    EXPECT_EQ(gc::vec_get_ref<WebKey>(w->keys, 1)->composite, 2u);
    EXPECT_EQ(gc::vec_get_ref<WebKey>(w->keys, 2)->composite, 0u);
    // A key with an easing of its own has a curve (linear without the engine); the others none.
    EXPECT_EQ(gc::vec_get_ref<WebKey>(w->keys, 0)->easing.kind, 0u);
    EXPECT_EQ(gc::vec_get_ref<WebKey>(w->keys, 1)->easing.kind, domjs::EASING_NONE);
}

TEST(WebAnimations, EndStateWrittenInline) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // The end state is written during the animate call, and only when the fill reaches forwards
    // and the timing has an end. Each property takes its last given value, not just those of the
    // last key: left comes from the second key as 2px, top from the first as 3px. A bare value is
    // written too although it makes no key, an empty list adds nothing, and script names become
    // CSS names, cssFloat turning into float.
    struct Case {
        const char* call;
        const char* style;
    } cases[] = {
        {"d.animate(two, 500)", "color: red"},
        {"d.animate(two, {duration: 500, fill: 'backwards'})", "color: red"},
        {"d.animate(two, {duration: 500, fill: 'forwards'})", "color: red; opacity: 1"},
        {"d.animate([{opacity: 0}], {duration: 500, fill: 'both'})", "color: red; opacity: 0"},
        {"d.animate(two, {duration: 500, fill: 'forwards', iterations: 0})", "color: red"},
        {"d.animate([{left: '1px', top: '3px'}, {left: '2px'}], {fill: 'forwards'})",
         "color: red; left: 2px; top: 3px"},
        {"d.animate({opacity: [0, 0.25], left: []}, {fill: 'forwards'})", "color: red; opacity: 0.25"},
        {"d.animate({opacity: 0.5}, {fill: 'forwards'})", "color: red; opacity: 0.5"},
        {"d.animate({cssFloat: ['left'], backgroundColor: ['blue']}, {fill: 'forwards'})",
         "color: red; float: left; background-color: blue"},
        {"d.animate({opacity: ['bogus;x']}, {fill: 'forwards'})", "color: red"},
    };
    for (const Case& c : cases) {
        // The style attribute is reset for each case, otherwise the end state written by one case
        // would still be there in the next.
        const std::string got = p.eval(std::string("d.setAttribute('style', 'color: red'); ") + c.call +
                                       "; d.getAttribute('style')");
        EXPECT_EQ(got, c.style) << c.call;
    }
}

TEST(WebAnimations, PlayStatesAndTimes) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // animate plays the animation at once on the document clock.
    EXPECT_EQ(p.eval("var a = d.animate(two, {duration: 500, delay: 100, iterations: 2});"
                     "[a.playState, a.pending, a.startTime >= 0, a.currentTime >= 0].join()"),
              "running,false,true,true");
    // A second pause keeps the time held by the first and does not take a new one from the clock.
    EXPECT_EQ(p.eval("a.pause(); var h = a.currentTime; a.pause(); [a.playState, a.currentTime === h].join()"),
              "paused,true");
    EXPECT_EQ(p.eval("a.currentTime = 2000; [a.playState, a.currentTime].join()"), "paused,2000");
    // finish jumps to the end even from a later time: 2000 goes back to 100 + 500 * 2 = 1100.
    EXPECT_EQ(p.eval("a.finish(); [a.playState, a.currentTime].join()"), "finished,1100");
    // A finished animation keeps finished when its time is set below the end.
    EXPECT_EQ(p.eval("a.currentTime = 10; [a.playState, a.currentTime].join()"), "finished,10");
    // The clock keeps running between the two reads, so the time is only checked against an upper
    // bound.
    EXPECT_EQ(p.eval("a.play(); [a.playState, a.currentTime < 50].join()"), "running,true");
    // cancel keeps the start time but lets the current time read 0.
    EXPECT_EQ(p.eval("var s = a.startTime; a.cancel(); [a.playState, a.startTime === s, a.currentTime].join()"),
              "idle,true,0");
    // Setting the time of an idle animation wakes it as paused at that time, while setting its
    // start time, as in the next step, wakes it as running.
    EXPECT_EQ(p.eval("a.currentTime = 40; [a.playState, a.currentTime].join()"), "paused,40");
    EXPECT_EQ(p.eval("a.cancel(); var s0 = a.startTime; a.startTime = s0 + 10;"
                     "[a.playState, a.startTime === s0 + 10].join()"),
              "running,true");
    // Without a finite end, finish uses the delay and one iteration: 100 + 500 = 600.
    EXPECT_EQ(p.eval("var b = d.animate(two, {duration: 500, delay: 100, iterations: Infinity}); b.finish();"
                     "[b.playState, b.currentTime].join()"),
              "finished,600");
    // A running animation set at or past its end finishes.
    EXPECT_EQ(p.eval("var c = d.animate(two, 300); c.currentTime = 300; c.playState"), "finished");
    // reverse returns undefined and leaves the play state as it was.
    EXPECT_EQ(p.eval("var ps = a.playState; [a.reverse(), a.playState === ps].join()"), ",true");
}

TEST(WebAnimations, PromisesAndFinishing) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // finished and ready must give the same promise on each read, or a handler added through one
    // read could miss what happens to another.
    EXPECT_EQ(p.eval("var a = d.animate(two, 100); a.onfinish = function (e) { log.push('onfinish ' + e.type + ' ' +"
                     "(e.target === a)); }; a.finished.then(function (x) { log.push('finished ' + (x === a)); });"
                     "a.ready.then(function (x) { log.push('ready ' + (x === a)); });"
                     "[a.finished === a.finished, a.ready === a.ready].join()"),
              "true,true");
    // The handler was added in the previous eval and has run by now, since promise reactions wait
    // until the script that settled them is done.
    EXPECT_EQ(p.eval("log.join('|')"), "ready true");
    // 150 passes the end at 100. onfinish runs before the reaction to finished, and the current
    // time stays at the end, 100, and does not follow the clock.
    turn(p, 150);
    EXPECT_EQ(p.eval("[log.join('|'), a.playState, a.currentTime].join('/')"),
              "ready true|onfinish finish true|finished true/finished/100");
    // Leaving the finished state gives a new, pending finished promise.
    EXPECT_EQ(p.eval("var f1 = a.finished; a.play(); var f2 = a.finished; log = [];"
                     "f2.then(function () { log.push('f2'); }, function (e) { log.push(e.name); }); f1 !== f2"),
              "true");
    // cancel rejects the pending promise, but the handler has not run when join reads the log; the
    // next eval sees the AbortError.
    EXPECT_EQ(p.eval("a.cancel(); log.join()"), "");
    EXPECT_EQ(p.eval("log.join()"), "AbortError");
    // A paused or cancelled animation is not finished by its timer.
    EXPECT_EQ(p.eval("log = []; var b = d.animate(two, 50); b.onfinish = function () { log.push('b'); }; b.pause();"
                     "var c = q.animate(two, 50); c.onfinish = function () { log.push('c'); };"
                     "c.finished.then(function () { log.push('cf'); }); 1"),
              "1");
    // Both animations last 50 and the turn passes that, yet only c finishes, because b was paused
    // before its time was up.
    turn(p, 100);
    EXPECT_EQ(p.eval("[log.join(), b.playState, c.playState].join('/')"), "c,cf/paused/finished");
}

// The prelude's timer follows the script's calls: play after pause starts it again, a finish of
// the script's own fires onfinish once, and a replay finishes again.
TEST(WebAnimations, FinishTimerFollowsCalls) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // finish does not call onfinish on the spot, so the log is still empty at the end of this
    // script.
    EXPECT_EQ(p.eval("var a = d.animate(two, 50); a.onfinish = function () { log.push('a ' + a.playState); };"
                     "a.pause(); a.play(); var b = q.animate(two, 100000);"
                     "b.onfinish = function () { log.push('b ' + b.currentTime); }; b.finish(); log.join()"),
              "");
    turn(p, 100);
    // b comes first because its finish was asked for before the 50 of a had passed. Its time reads
    // 100000, the end it jumped to.
    EXPECT_EQ(p.eval("log.join()"), "b 100000,a finished");
    // Another turn with nothing new to finish shows that neither handler fires twice.
    turn(p, 100);
    EXPECT_EQ(p.eval("log.join()"), "b 100000,a finished");
    EXPECT_EQ(p.eval("log = []; a.play(); a.playState"), "running");
    turn(p, 100);
    EXPECT_EQ(p.eval("log.join()"), "a finished");
}

TEST(WebAnimations, GetAnimations) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    EXPECT_EQ(p.eval("[d.getAnimations().length, Array.isArray(d.getAnimations())].join()"), "0,true");
    // The list follows the order of creation and holds only the animations of the element asked,
    // so q has none.
    EXPECT_EQ(p.eval("var a = d.animate(two, 1000), b = d.animate(two, {duration: 1000, iterations: Infinity});"
                     "var g = d.getAnimations(); [g.length, g[0] === a, g[1] === b, q.getAnimations().length].join()"),
              "2,true,true,0");
    EXPECT_EQ(p.eval("a.cancel(); var g = d.getAnimations(); [g.length, g[0] === b].join()"), "1,true");
    // Playing a cancelled animation brings it back into the list.
    EXPECT_EQ(p.eval("a.play(); d.getAnimations().length"), "2");
    // A finished animation is listed only while its fill holds the end.
    EXPECT_EQ(p.eval("a.finish(); var c = d.animate(two, {duration: 10, fill: 'forwards'}); c.finish();"
                     "var g = d.getAnimations(); [g.length, g[0] === b, g[1] === c].join()"),
              "2,true,true");
    // A wrong receiver gets an empty list here, where animate throws.
    EXPECT_EQ(p.eval("Element.prototype.getAnimations.call({}).length"), "0");
}

TEST(WebAnimations, BoundsOnScriptInput) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // An object that is not an array is read as the object form, so length is just another
    // property name and its size is never used as a count.
    EXPECT_EQ(p.eval("try { d.animate({length: 1e9}, 10); 'object form' } catch (e) { e.name }"), "object form");
    // The array is sparse and cheap to make; it has to be refused by its length, before a walk
    // over a billion entries.
    EXPECT_EQ(p.eval("var big = []; big.length = 1e9; try { d.animate(big, 10); 'no' } catch (e) { e.name }"),
              "TypeError");
    EXPECT_EQ(p.eval("var many = {}; for (var i = 0; i < 1001; i++) many['p' + i] = [1]; "
                     "try { d.animate(many, 10); 'no' } catch (e) { e.name }"),
              "TypeError");
    // A value with a length that is not an array counts as one plain value, unlike the real array
    // of 20000 below, which is refused.
    EXPECT_EQ(p.eval("try { d.animate({opacity: {length: 20000}}, 10); 'plain' } catch (e) { e.name }"), "plain");
    // Keyframes times properties: 5000 x 500 values is too many in either form.
    EXPECT_EQ(p.eval("var wide = {}, col = []; col.length = 5000; for (var i = 0; i < 500; i++) wide['p' + i] = col;"
                     "try { d.animate(wide, 10); 'no' } catch (e) { e.message }"),
              "zu viele Keyframe-Werte (hoechstens 1000000)");
    EXPECT_EQ(p.eval("var row = {}; for (var i = 0; i < 500; i++) row['p' + i] = 1; var rows = [];"
                     "for (var i = 0; i < 5000; i++) rows.push(row);"
                     "try { d.animate(rows, 10); 'no' } catch (e) { e.message }"),
              "zu viele Keyframe-Werte (hoechstens 1000000)");
    EXPECT_EQ(p.eval("var arr = []; arr.length = 20000;"
                     "try { d.animate({opacity: arr}, 10); 'no' } catch (e) { e.name }"),
              "TypeError");
    // The document keeps a bounded list: idle animations leave it when it is full.
    EXPECT_EQ(p.eval("for (var i = 0; i < 300; i++) d.animate(two, 100000).cancel(); var a = d.animate(two, 100000);"
                     "var g = d.getAnimations(); g[g.length - 1] === a"),
              "true");
    // At least 301 animations were made on d, so the bound holds only if cancelled ones really
    // leave the list.
    EXPECT_LE(gc::vec_len(p.host().wanims), domjs::WA_ELEM_MAX + 10);
}

// With a live page running the document, keyframe values become declarations and Styles, the
// animation is registered with the live page and starts at its timeline time, and nothing is
// written inline.
TEST(WebAnimations, LivePageParsesKeyframes) {
    Page p;
    ASSERT_TRUE(p.load(BODY));
    // The context lives in raw heap memory of live_bytes() bytes, and the same size must be given
    // back to heap_free at the end.
    LiveCtx* c = static_cast<LiveCtx*>(mem::heap_alloc(live::live_bytes()));
    live::live_new(c, &driver::run_names(p.run));
    ASSERT_TRUE(live::live_roots_add(c));
    ASSERT_TRUE(live::live_init(c));
    live::live_set_font(c, tamrel_app::page_fonts());
    live::live_set_viewport(c, 800, 600);
    Buf ua;
    mem::buf_init(ua);
    tamrel_app::ua_sheet(ua);
    // The buffer is freed right after this call, so the test relies on its bytes no longer being
    // needed then.
    EXPECT_EQ(live::live_add_ua(c, ua.ptr, ua.len), 0u);
    mem::buf_free(ua);
    ASSERT_TRUE(live::live_load(c, driver::run_document(p.run)));
    // The timeline is set before animate runs, which makes the start time exactly 250 and the
    // current time 0.
    live::live_set_tl_ms(c, 250);
    domjs::host_set_live(p.host(), c);
    domjs::c074_geo_mode(domjs::GEO_LIVE);
    // The fill is forwards, yet the style attribute stays color: red; without a live page the same
    // fill writes opacity inline, as EndStateWrittenInline shows.
    EXPECT_EQ(p.eval("var a = d.animate([{opacity: 0, margin: '1px', bogus: 3}, {opacity: 1, color: 'nonsense'}],"
                     "{duration: 100, fill: 'forwards'}); [a.playState, a.startTime, a.currentTime,"
                     "d.getAttribute('style'), d.getAnimations()[0] === a].join()"),
              "running,250,0,color: red,true");
    WebAnim* w = last_anim(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gc::vec_len(live::live_wanims(c)), 1u);
    // opacity and the first longhand of margin are noted; the four margins are declarations.
    EXPECT_EQ(w->prop_count, 2u);
    WebKey* k0 = gc::vec_get_ref<WebKey>(w->keys, 0);
    WebKey* k1 = gc::vec_get_ref<WebKey>(w->keys, 1);
    // opacity and the four margins make 5; the unknown name bogus adds nothing. The second key
    // keeps only opacity, since nonsense is no colour.
    EXPECT_EQ(gc::vec_len(k0->decls), 5u);
    EXPECT_EQ(gc::vec_len(k1->decls), 1u);
    EXPECT_NE(k0->style, nullptr);
    EXPECT_NE(k1->style, nullptr);
    live::live_set_tl_ms(c, 300);
    // 300 - 250 gives the 50 held by pause.
    EXPECT_EQ(p.eval("a.pause(); [a.playState, a.currentTime].join()"), "paused,50");
    // The page p outlives the context, so the host must let go of it before it is freed. The
    // memory itself goes last, after the context's contents and its roots.
    domjs::c074_geo_mode(domjs::GEO_OFF);
    domjs::host_set_live(p.host(), nullptr);
    live::live_free(c);
    live::live_roots_remove(c);
    mem::heap_free(c, live::live_bytes());
}

}  // namespace
