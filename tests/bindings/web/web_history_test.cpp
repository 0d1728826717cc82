// history and matchMedia from script.
#include "bindings/page_bed.h"
#include "bindings/web/web.h"
#include "bindings/script/script.h"

namespace {

// Checks session history and media queries by evaluating expressions in order in one page, so a
// row can depend on entries or variables left by earlier rows. A history move changes
// history.state and location at once, but its popstate event waits as a task until turn runs the
// machine. Media queries are evaluated against the viewport and colour scheme held in the web
// state, which the last test changes from C++.
struct Case {
    const char* expr;
    const char* want;
};

void check(page_bed::Page& p, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].expr), cases[i].want) << cases[i].expr;
}

// Lets queued tasks run, which is how the tests get popstate delivered. The tick's result is
// dropped on purpose, as the effect is read back through script.
void turn(page_bed::Page& p) { (void)script::machine_tick(*p.m, 5, 1000); }

TEST(WebHistory, PushReplaceAndTheLocation) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>", "http://127.0.0.1:8000/dir/page.html"));
    // The rows build on a single list: two pushes take the length from 1 to 3, replaceState leaves
    // it at 3, and the push of /case makes 4. The three refused addresses differ in host, scheme
    // or port and must add nothing, so the last text ends in 4. An upper-case scheme still counts
    // as the same origin. The state is handed back as the same object, as the === shows.
    const Case cases[] = {
        {"[history.length, history.state, history.scrollRestoration, history instanceof History].join()",
         "1,,auto,true"},
        {"var s = { n: 1 }; history.pushState(s, '', 'next?x=1'); [history.length, history.state === s, location.href].join()",
         "2,true,http://127.0.0.1:8000/dir/next?x=1"},
        // The fragment stays in the address location reports.
        {"history.pushState(2, '', '#part'); [location.pathname, location.hash, history.length].join()",
         "/dir/next,#part,3"},
        // Non-ASCII is percent-encoded as UTF-8, not dropped.
        {"history.replaceState(3, '', '/\\u00fcber'); [location.pathname, history.length, history.state].join()",
         "/%C3%BCber,3,3"},
        // Without an address the entry keeps the current one's.
        {"history.replaceState(4, ''); [location.pathname, history.state].join()", "/%C3%BCber,4"},
        {"history.pushState(5, '', 'HTTP://127.0.0.1:8000/case'); location.pathname", "/case"},
        {"['http://example.org/', 'https://127.0.0.1:8000/', 'http://127.0.0.1:8001/'].map(function (u) {"
         " try { history.pushState(0, '', u); return 'none'; } catch (e) { return e.name; } }).join() + history.length",
         "TypeError,TypeError,TypeError4"},
        {"history.scrollRestoration = 'manual'; history.scrollRestoration", "auto"},
        // A new fragment through location replaces the entry's address in place.
        {"location.href = '#top'; [location.pathname, location.hash, history.length].join()", "/case,#top,4"},
    };
    check(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebHistory, MovesAnnouncePopstateLater) {
    page_bed::Page p;
    // The list starts as /start, /a, /b, /c with the last one current. The listener records the
    // state carried by the event, which can differ from the entry the move first reached.
    ASSERT_TRUE(p.load("<!doctype html><body><script>var pops = [];"
                       "addEventListener('popstate', function (e) { pops.push(String(e.state)); });"
                       "history.pushState('a', '', '/a'); history.pushState('b', '', '/b'); history.pushState('c', '', '/c');"
                       "</script>",
                       "http://127.0.0.1:8000/start"));
    // Two steps back from /c land on /a at once, while pops is still empty because no task has
    // run.
    EXPECT_EQ(p.eval("history.back(); history.back(); [location.pathname, history.state, pops.length].join()"), "/a,a,0");
    turn(p);
    // One event per move, and both carry a, the entry current when the tasks ran; the stop at b is
    // not reported.
    EXPECT_EQ(p.eval("pops.join()"), "a,a");
    // A push cuts the entries after the current one.
    EXPECT_EQ(p.eval("history.pushState('d', '', '/d'); history.length"), "3");
    // Moves outside the list and steps of zero do nothing and queue nothing.
    EXPECT_EQ(p.eval("history.forward(); history.go(); history.go(0.9); history.go(NaN); history.go(-10);"
                     " history.go(1e300); history.state"),
              "d");
    // back then forward before the tasks run: both report the entry current when they run.
    EXPECT_EQ(p.eval("pops = []; history.back(); history.forward(); history.state"), "d");
    turn(p);
    // Exactly two entries also prove that the out-of-range and zero moves before queued nothing,
    // since their events would have been delivered in this same turn.
    EXPECT_EQ(p.eval("pops.join()"), "d,d");
}

// The list keeps a bounded number of entries: the oldest go.
TEST(WebHistory, ThePushListIsBounded) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // One initial entry and 5000 pushes are cut to 1000, and the newest stays current, so state
    // and address both show 4999.
    EXPECT_EQ(p.eval("for (var i = 0; i < 5000; i++) history.pushState(i, '', '?' + i);"
                     " [history.length, history.state, location.search].join()"),
              "1000,4999,?4999");
}

TEST(WebMedia, MatchMediaFollowsTheViewport) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The first row defines q for the later ones. In a comma list one matching query is enough,
    // and text that does not parse gives false instead of throwing. Setting onchange to a
    // non-object stores null, which join() prints as nothing.
    const Case cases[] = {
        {"var q = matchMedia(''); [q.matches, JSON.stringify(q.media)].join()", "true,\"\""},
        {"['(min-width: 1000px)', '(max-width: 600px)', '(orientation: landscape)', 'print', 'screen',"
         " '(prefers-color-scheme: dark)', 'screen and (min-width: 100px), print', 'garbage(('].map(function (m) {"
         " return matchMedia(m).matches; }).join()",
         "true,false,true,false,true,false,true,false"},
        {"q.onchange = 5; var a = q.onchange; var h = {}; q.onchange = h; [a, q.onchange === h].join()", ",true"},
        {"q.addListener(function () {}) === undefined && q.removeEventListener('change', null) === undefined",
         "true"},
        {"try { Object.getOwnPropertyDescriptor(Object.getPrototypeOf(q), 'matches').get.call({}); 'none' }"
         " catch (e) { e.name }",
         "TypeError"},
    };
    check(p, cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(p.eval("var w = matchMedia('(max-width: 600px)'); w.matches"), "false");
    // w was created while the page was wider than 600 pixels. Narrowing the viewport to 500 must
    // change its answer without another matchMedia call.
    webjs::web_set_viewport(p.m->web, 500, 800);
    EXPECT_EQ(p.eval("w.matches"), "true");
    webjs::web_set_dark(p.m->web, 1);
    EXPECT_EQ(p.eval("matchMedia('(prefers-color-scheme: dark)').matches"), "true");
}

}  // namespace
