// The script machine over documents the HTML parser built: scripts in tree order, external
// sources, the log lines of failures and budgets, timers on the page clock, slices of a long job
// and the per-document reset. The engine-facing cases run in the tree evaluator and in the
// default tiers.
#include "bindings/script/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/gc.h"
#include "html/driver.h"

namespace {

// Pairs one parse run with one script machine. The machine lives in a heap block of
// machine_bytes() that is registered with the collector as a range, so the block must stay
// registered for as long as the machine holds script values.
struct Machine {
    ParseRun run;
    ScriptMachine* m = nullptr;
    uint64_t bytes = 0;

    // The order matters: the heap comes up before the first allocation, and the range is added
    // before machine_new and machine_init write into the block. The tier switch is set to bc only
    // around that work and goes back to 1, so a tree evaluator case does not change the setting
    // for the next machine. EXPECT stands in for ASSERT because a constructor cannot use gtest's
    // fatal macros.
    explicit Machine(uint32_t bc) {
        EXPECT_EQ(gc::heap_init(nullptr), STATUS_OK);
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        script::bc_browser_set(bc);
        bytes = script::machine_bytes();
        void* p = mem::heap_alloc(bytes);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(gc::range_add(p, static_cast<uint8_t*>(p) + bytes), STATUS_OK);
        m = script::machine_new(static_cast<ScriptMachine*>(p));
        EXPECT_EQ(script::machine_init(*m, &driver::run_names(run)), 1);
        script::bc_browser_set(1);
    }
    // The document is dropped while the block is still registered; removing the range first would
    // leave the machine's values unknown to the collector during the drop.
    ~Machine() {
        script::machine_document_drop(*m);
        gc::range_remove(m);
    }
    // Feeds the bytes to the same run on every call, so a test can load several pages one after
    // another into one machine.
    Document* parse(const std::string& html) {
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        return driver::run_document(run);
    }
    // Parses and hands over the document but runs no script; the test calls machine_scripts for
    // that. The URL is the base for relative sources: with /dir/page.html, lib/x.js becomes
    // /dir/lib/x.js.
    bool load(const std::string& html, const char* url = "http://127.0.0.1/dir/page.html") {
        Document* d = parse(html);
        return script::machine_document(*m, d, reinterpret_cast<const uint8_t*>(url), std::strlen(url), nullptr) == 1;
    }
    std::string log() const { return std::string(reinterpret_cast<const char*>(m->log.ptr), m->log.len); }
    void clear() { script::machine_log_clear(*m); }
    // The completion value of an expression, as the log's EVAL line shows it.
    std::string eval(const std::string& src) {
        // Clearing first leaves only this call's lines to read. It also wipes the lines of earlier
        // scripts, so a test that checks them must copy the log before it calls eval.
        clear();
        (void)script::machine_source(*m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        std::string l = log();
        clear();
        // Takes off the five characters of the prefix and the final newline: "EVAL abc\n" has 9
        // characters, so 9 - 6 = 3 are kept from position 5. Any other log text comes back behind
        // a "!", which makes a throw or a parse error fail the comparison and show its line.
        if (l.rfind("EVAL ", 0) == 0) return l.substr(5, l.size() - 6);
        return "!" + l;
    }
};

// The parameter goes to Machine as bc, so every TEST_P below runs twice, with 0 for the tree
// evaluator and 1 for bytecode.
class Tiers : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Script, Tiers, ::testing::Values(0u, 1u), [](const auto& i) {
    return i.param ? std::string("Bytecode") : std::string("Tree");
});

// Five scripts, of which three run: text/plain is no script type and nomodule is skipped, while '
// Module ' counts as module after trimming and lowering.
const char* const LOG_PAGE =
    "<script>var order = []; order.push('a');</script><p>x</p>"
    "<div><script>order.push('b')</script></div><script type='text/plain'>order.push('never')</script>"
    "<script type=' Module '>order.push('c')</script><script nomodule>order.push('nomodule')</script>";

TEST_P(Tiers, InlineScriptsRunInTreeOrder) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load(LOG_PAGE));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    EXPECT_EQ(t.eval("order.join()"), "a,b,c");
    // The count is still 3 after the eval above, so source run through machine_source is not
    // counted as a page script.
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_RUN), 3u);
    // A second pass starts nothing again.
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    EXPECT_EQ(t.eval("order.length"), "3");
}

TEST_P(Tiers, ExternalScriptHoldsTheWalkUntilDelivered) {
    Machine t(GetParam());
    // The last script depends on both sources being settled: it may only push '3' after x.js was
    // delivered and bad.js was given up.
    ASSERT_TRUE(t.load("<script>var o = ['1']</script><script src='lib/x.js'></script><script src='bad.js'></script>"
                       "<script>o.push('3')</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_WAITING);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script::machine_wait_url(*t.m)), script::machine_wait_url_n(*t.m)),
              "http://127.0.0.1/dir/lib/x.js");
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_WAITING);  // still waiting
    const std::string body = "o.push('2')";
    // The last argument tells success from failure. The body is 11 bytes long, which is the number
    // at the end of the log line checked next.
    script::machine_deliver(*t.m, reinterpret_cast<const uint8_t*>(body.data()), body.size(), 1);
    EXPECT_NE(t.log().find("SCRIPT-QUELLE http://127.0.0.1/dir/lib/x.js 11\n"), std::string::npos);
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_WAITING);  // the next one
    script::machine_deliver(*t.m, nullptr, 0, 0);                     // its fetch failed
    EXPECT_NE(t.log().find("SCRIPT-HOLFEHLER http://127.0.0.1/dir/bad.js\n"), std::string::npos);
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    // A failed fetch drops only its own script, and the order of the rest holds. The fetch count
    // of 2 below includes the failed one.
    EXPECT_EQ(t.eval("o.join()"), "1,2,3");
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_FETCH), 2u);
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_LOADFAIL), 1u);
}

TEST_P(Tiers, FailuresAreLoggedAndTheNextScriptRuns) {
    Machine t(GetParam());
    // The third script loops for ever, so only this budget lets machine_scripts return.
    script::machine_budget(*t.m, 200000, 5000);
    ASSERT_TRUE(t.load("<script>throw new TypeError('first')</script><script>var = ;</script>"
                       "<script>\nwhile (true) {}</script><script>throw 'x\\u00e9'</script><script>var ok = 1</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    const std::string l = t.log();
    // The number after # is the script's place in the page. The parse failure uses up place 2, so
    // the endless loop is #3 and the last throw is #4.
    EXPECT_NE(l.find("SCRIPT-THROW #1@1 TypeError: first\n"), std::string::npos) << l;
    EXPECT_NE(l.find("SCRIPT-PARSE 1 1 7\n"), std::string::npos) << l;
    EXPECT_NE(l.find("SCRIPT-THROW #3@"), std::string::npos) << l;
    EXPECT_NE(l.find("[Budget S] RangeError"), std::string::npos) << l;
    // The doubled backslash lets the escape reach the script engine, which turns it into one
    // character; the log writes that character as the two UTF-8 bytes c3 a9.
    EXPECT_NE(l.find("SCRIPT-THROW #4@1 x\xc3\xa9\n"), std::string::npos) << l;
    EXPECT_EQ(t.eval("ok"), "1");
    // The budget's RangeError counts as a throw, next to the TypeError and the thrown string. The
    // syntax error is counted apart.
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_THROW), 3u);
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_PARSE), 1u);
}

TEST_P(Tiers, TimersFireInDueOrderOnThePageClock) {
    Machine t(GetParam());
    // The delay 10.9 is cut to 10, so c ties with a and with the interval and creation order
    // decides. A delay kept at 10.9 would put c after the interval's first call. A string instead
    // of a function makes no timer and returns 0, which lets the last push run.
    ASSERT_TRUE(t.load("<script>var o = []; function p(x) { return function () { o.push(x) } }"
                       "setTimeout(p('b'), 20); setTimeout(p('a'), 10); setTimeout(p('c'), 10.9);"
                       "var gone = setTimeout(p('gone'), 5); clearTimeout(gone);"
                       "var f = requestAnimationFrame(function (ts) { o.push('frame' + ts) }); cancelAnimationFrame(f);"
                       "requestAnimationFrame(function (ts) { o.push('raf' + ts) });"
                       "setTimeout(function (a, b) { o.push(a + b) }, 0, 'x', 'y');"
                       "var n = 0, iv = setInterval(function () { if (++n == 3) clearInterval(iv); o.push('i' + n) }, 10);"
                       "o.push('sync'); queueMicrotask(function () { o.push('micro') });"
                       "setTimeout('o.push(1)', 0) === 0 && o.push('strings make no timer')</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    // Running the scripts fires no timer, not even one of 0 ms, but the microtask has run by the
    // time the script is over.
    EXPECT_EQ(t.eval("o.join()"), "sync,strings make no timer,micro");
    EXPECT_EQ(script::machine_next_tick(*t.m), 0);  // the 0 ms timer is due now
    // The second argument moves the page clock on by that many milliseconds, the third caps the
    // callbacks, and the result is how many ran. The clock goes 0, 15, 40 here.
    EXPECT_EQ(script::machine_tick(*t.m, 0, 100), 1u);
    EXPECT_EQ(script::machine_next_tick(*t.m), 10);
    EXPECT_EQ(script::machine_tick(*t.m, 15, 100), 3u);  // clock 15: a and c (creation order), the interval
    EXPECT_EQ(t.eval("o.slice(3).join()"), "xy,a,c,i1");
    // Clock 40: the frame (16), b and the interval (20), the interval again (30), which then clears itself.
    EXPECT_EQ(script::machine_tick(*t.m, 25, 100), 4u);
    // The frame callback gets 16, the time it was due, although the clock already stands at 40.
    EXPECT_EQ(t.eval("o.slice(7).join()"), "raf16,b,i2,i3");
    EXPECT_EQ(script::machine_next_tick(*t.m), -1);  // nothing left
    // The three ticks ran 1 + 3 + 4 callbacks; the microtask and the cancelled ones are not in the
    // sum.
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_CALLBACKS), 8u);
}

TEST_P(Tiers, MicrotasksRunBetweenTimerCallbacks) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<script>var o = [];"
                       "setTimeout(function () { o.push('t1'); queueMicrotask(function () { o.push('m1') }) }, 0);"
                       "setTimeout(function () { o.push('t2'); setTimeout(function () { o.push('t3') }, 0) }, 0);"
                       "Promise.resolve().then(function () { o.push('p') });"
                       "try { queueMicrotask(5) } catch (e) { o.push(e.message) }</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    EXPECT_EQ(script::machine_tick(*t.m, 0, 100), 2u);  // t3 waits for the next batch
    EXPECT_EQ(script::machine_tick(*t.m, 0, 100), 1u);
    // The error message comes first because the catch runs inside the script, then p as its
    // microtask. m1 stands before t2, so the microtask queue is emptied after one timer callback
    // and before the next, even within one tick.
    EXPECT_EQ(t.eval("o.join()"), "queueMicrotask argument not a func,p,t1,m1,t2,t3");
}

TEST_P(Tiers, EndlessTimersAndMicrotasksStayBounded) {
    Machine t(GetParam());
    script::machine_budget(*t.m, 500000, 2000);
    // Three sources renew themselves without end: a 0 ms timer, a frame request and a 0 ms
    // interval. q is only defined here and is called further down.
    ASSERT_TRUE(t.load("<script>var k = 0; function f() { k++; setTimeout(f, 0) } f();"
                       "(function g() { requestAnimationFrame(g) })(); setInterval(function () {}, 0);"
                       "function q() { queueMicrotask(q) }</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    for (int i = 0; i < 20; i++) EXPECT_LE(script::machine_tick(*t.m, 16, 50), 50u);
    // The direct call of f in the script gives 1 and the 20 ticks add one each. A timer set during
    // a tick waits for the next, otherwise k would run up to the cap of 50.
    EXPECT_EQ(t.eval("k"), "21");  // one run of the self-renewing timer a tick
    // A microtask that queues itself ends at the budget.
    const uint64_t t0 = script::now_us();
    (void)script::machine_source(*t.m, reinterpret_cast<const uint8_t*>("q()"), 3);
    EXPECT_LT(script::now_us() - t0, 5000000u);
    EXPECT_EQ(t.eval("1 + 1"), "2");  // the page still runs scripts
}

TEST_P(Tiers, SlicesResumeALongJob) {
    Machine t(GetParam());
    if (!script::machine_slice(*t.m, 2000)) GTEST_SKIP() << "no job fiber on this machine";
    // The loop watches Date.now(), not the page clock, so it really takes 60 ms and needs no tick
    // to end.
    ASSERT_TRUE(t.load("<script>var until = Date.now() + 60, n = 0; while (Date.now() < until) n++;"
                       "var done = 'yes'</script><script>var after = done</script>"));
    const uint64_t first = script::machine_scripts(*t.m);
    EXPECT_EQ(first, script::SCHED_RUNNING);
    EXPECT_EQ(script::machine_running(*t.m), 1);
    // While a job is paused, other source is refused instead of running in the middle of it. This
    // is why eval is used only after the loop below has finished the job.
    EXPECT_EQ(script::machine_source(*t.m, reinterpret_cast<const uint8_t*>("1"), 1), script::LAUF_NO_REALM);
    // Starts at 1 for the slice that machine_scripts already ran. The limit of 100000 in the loop
    // turns a job that never ends into a failed check instead of a hang.
    int slices = 1;
    while (!script::slice(*t.m) && slices < 100000) slices++;
    EXPECT_GT(slices, 1);  // a 60 ms job in 2 ms slices (fewer when each step collects)
    EXPECT_EQ(script::machine_running(*t.m), 0);
    EXPECT_EQ(script::machine_result(*t.m), script::SCHED_DONE);
    // A slice that does not finish the job ends in a pause, so n slices need at least n - 1
    // pauses.
    EXPECT_GE(script::machine_pauses(*t.m), uint64_t(slices - 1));
    EXPECT_EQ(t.eval("after"), "yes");
    EXPECT_LT(script::machine_slice_max(*t.m), 50000u);
    // Reading the maximum also resets it, so the second read gives 0.
    EXPECT_EQ(script::machine_slice_max(*t.m), 0u);
}

TEST_P(Tiers, ANewDocumentEndsARunningJob) {
    Machine t(GetParam());
    if (!script::machine_slice(*t.m, 2000)) GTEST_SKIP() << "no job fiber on this machine";
    ASSERT_TRUE(t.load("<script>while (true) {}</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_RUNNING);
    // Loading over the paused endless job must end it first. The log outlives the change of
    // document, which is how the abort line can still be read.
    ASSERT_TRUE(t.load("<script>var second = 2</script>"));
    EXPECT_NE(t.log().find("SCRIPT-ABBRUCH 1\n"), std::string::npos) << t.log();
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    EXPECT_EQ(t.eval("second"), "2");
}

TEST_P(Tiers, MemoryStaysFlatOverManyDocuments) {
    Machine t(GetParam());
    // The two pages cover the ways code gets made at run time, eval and new Function, along with a
    // timer and many objects. The timer's 5 ms pass within the 10 ms tick of the loop.
    std::string a = "<script>var s = 0; function add(x) { return x + 1 } for (var i = 0; i < 200; i++) s = add(s);"
                    "eval('var e = ' + s); setTimeout(function () { s++ }, 5)</script>";
    std::string b = "<script>var list = []; for (var i = 0; i < 300; i++) list.push({i: i, t: 'x' + i});"
                    "new Function('return list.length')()</script>";
    uint64_t nodes_early = 0, live_early = 0, heap_early = 0;
    for (int i = 0; i < 200; i++) {
        ASSERT_TRUE(t.load(i % 2 ? b : a));
        ASSERT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
        (void)script::machine_tick(*t.m, 10, 50);
        // By now both pages have loaded ten times, so first-time growth is in the baseline. Rounds
        // 19 and 199 both use page b, so the final figures compare like with like.
        if (i == 19) {
            nodes_early = ast::ast_count(t.m->ast);
            gc::collect();
            live_early = gc::stats().live_bytes;
            heap_early = t.m->ast.kind.cap;
        }
    }
    EXPECT_EQ(t.log().find("SCRIPT-"), std::string::npos) << t.log();
    EXPECT_LE(ast::ast_count(t.m->ast), nodes_early + 16);
    EXPECT_LE(t.m->ast.kind.cap, heap_early);
    gc::collect();
    // Allows a tenth plus 256 KiB over the baseline.
    EXPECT_LT(gc::stats().live_bytes, live_early + live_early / 10 + (256u << 10));
}

TEST(ScriptMachine, DocumentSetUpRefusesNullAndKeepsTheRealm) {
    Machine t(1);
    ASSERT_TRUE(t.load("<script>var kept = 'k'</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    val::Realm* r = t.m->realm;
    // A refused document returns 0 and must leave the old page whole: same realm and same
    // variables.
    EXPECT_EQ(script::machine_document(*t.m, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(t.m->realm, r);
    EXPECT_EQ(t.eval("kept"), "k");
    // The page's realm has no test hooks.
    EXPECT_EQ(t.eval("typeof print + typeof $262 + typeof setTimeout"), "undefinedundefinedfunction");
    ASSERT_TRUE(t.load("<p>no scripts</p>"));
    // The counters belong to the document: the earlier page ran one script, and this one starts
    // again from 0.
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_RUN), 0u);
    EXPECT_EQ(t.eval("typeof kept"), "undefined");
}

TEST(ScriptMachine, TotalBudgetStopsLaterScriptsOnce) {
    Machine t(1);
    script::machine_budget_total(*t.m, 1000);
    // The first script spins for 5 ms and uses up the total, so the second is never started, yet
    // the walk still reports that it is done.
    ASSERT_TRUE(t.load("<script>var u = Date.now() + 5; while (Date.now() < u);</script><script>var late = 1</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    const std::string l = t.log();
    // The line must open the log and must not occur again from position 1 on, although
    // machine_scripts was called twice.
    EXPECT_EQ(l.rfind("SCRIPT-BUDGET ", 0), 0u) << l;
    EXPECT_EQ(l.find("SCRIPT-BUDGET", 1), std::string::npos);
    EXPECT_EQ(script::machine_budget_off(*t.m), 1);
    EXPECT_EQ(t.eval("typeof late"), "undefined");
}

TEST(ScriptMachine, ScriptTypesThatRun) {
    Machine t(1);
    // Spaces around the type are trimmed but a leading tab is not, case does not matter, and a
    // parameter such as charset is ignored. An empty src does not wait for a fetch; the inline
    // text runs.
    const struct {
        const char* attrs;
        bool runs;
    } cases[] = {
        {"", true},
        {"type=''", true},
        {"type='text/javascript; charset=utf-8'", true},
        {"type=' Module '", true},
        {"type='APPLICATION/ECMASCRIPT'", true},
        {"type='text/plain'", false},
        {"type='\ttext/javascript'", false},
        {"nomodule", false},
        {"type='module'", true},  // through the module loader
        {"src=''", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(t.load(std::string("<script>var ran = 0</script><script ") + c.attrs + ">ran = 1</script>"));
        EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE) << c.attrs;
        EXPECT_EQ(t.eval("ran"), c.runs ? "1" : "0") << c.attrs;
    }
}

TEST(ScriptMachine, LocalPagesResolveTheirScripts) {
    Machine t(1);
    // The empty host of a file page comes out as localhost in the resolved URL.
    ASSERT_TRUE(t.load("<script src='x.js'></script>", "file:///tmp/site/page.html"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_WAITING);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script::machine_wait_url(*t.m)), script::machine_wait_url_n(*t.m)),
              "file://localhost/tmp/site/x.js");
}

}  // namespace
