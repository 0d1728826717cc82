/*
 * Runs small scripts and modules through the js_host interface and checks how each run ended, the
 * error it reported and the text that print collected. The fixture tests drive a fresh host with
 * the bytecode tier off, while the job queue test goes through tier_cases to repeat its scripts on
 * three tiers. Output gathers in the host's printed string until a new realm is made, so an
 * expectation covers everything printed since then. Settings on the host are changed before the
 * realm or run that reads them.
 */
#include "js/js_host.h"
#include "js/tier_cases.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using js_host::End;
using js_host::Outcome;

// GoogleTest builds a new fixture object for each TEST_F, so no globals or settings carry over
// between tests. The fixture shares its name with the engine's struct, which is why that one is
// written js_host::Host here.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }
    js_host::Host* h = nullptr;
};

TEST_F(Host, PrintJoinsItsArgumentsAndEndsTheLine) {
    Outcome o = js_host::host_run_script(*h, "print('a', 1 + 1, 'ü'); print();");
    EXPECT_EQ(o.end, End::COMPLETED);
    // The two escaped bytes are ü in UTF-8. The second newline comes from the print call without
    // arguments.
    EXPECT_EQ(h->printed, "a 2 \xC3\xBC\n\n");
}

TEST_F(Host, ScriptsOfOneRealmShareTheGlobalsAndANewRealmForgetsThem) {
    ASSERT_EQ(js_host::host_run_script(*h, "var kept = 7;").end, End::COMPLETED);
    EXPECT_EQ(js_host::host_run_script(*h, "print(kept, $262.global.kept);").end, End::COMPLETED);
    EXPECT_EQ(h->printed, "7 7\n");
    ASSERT_TRUE(js_host::host_new_realm(*h));
    Outcome o = js_host::host_run_script(*h, "kept;");
    EXPECT_EQ(o.end, End::THREW);
    EXPECT_EQ(o.name, "ReferenceError");
}

TEST_F(Host, TheClockIsThereOnlyWhenAskedForAndReadsFractionalMillisecondsThatNeverFallBack) {
    EXPECT_EQ(js_host::host_run_script(*h, "print(typeof performance);").end, End::COMPLETED);
    EXPECT_EQ(h->printed, "undefined\n");
    // The switch takes effect when a realm is made, so it must be set before the next call. The
    // new realm also drops the "undefined" line from printed.
    h->clock = true;
    ASSERT_TRUE(js_host::host_new_realm(*h));
    // A busy loop of a few milliseconds: the readings climb, and some fall between whole ones.
    Outcome o = js_host::host_run_script(
        *h, "var t0 = performance.now(), last = t0, back = false, frac = false;\n"
            "while (last - t0 < 3) { var t = performance.now(); if (t < last) back = true;\n"
            "  if (t !== Math.floor(t)) frac = true; last = t; }\n"
            "print(typeof t0, t0 >= 0, back, frac);");
    EXPECT_EQ(o.end, End::COMPLETED) << o.message;
    EXPECT_EQ(h->printed, "number true false true\n");
}

TEST_F(Host, EvalScriptRunsAtGlobalScopeAndThrowsSyntaxErrors) {
    // Arguments are evaluated left to right, so f() has already declared g globally when the
    // second argument reads it. The 3 is the completion value of g + 1.
    Outcome o = js_host::host_run_script(
        *h, "function f() { var local = 1; return $262.evalScript('var g = 2; g + 1'); }\n"
            "print(f(), g, typeof local);\n"
            "try { $262.evalScript('var = 1'); } catch (e) { print(e.name); }\n"
            "$262.gc();");
    EXPECT_EQ(o.end, End::COMPLETED) << o.name << ": " << o.message;
    EXPECT_EQ(h->printed, "3 2 undefined\nSyntaxError\n");
}

// The rows run one after another in the same realm, so each also shows that the error before it
// left the host usable.
TEST_F(Host, UncaughtErrorsGiveTheirConstructorNameAndMessage) {
    struct Case {
        const char* text;
        End end;
        const char* name;
        const char* message;
    } cases[] = {
        {"function MyError(m) { this.message = m; }\nthrow new MyError('boom');", End::THREW, "MyError", "boom"},
        {"null.x;", End::THREW, "TypeError", ""},
        {"throw 'text';", End::THREW, "", "text"},
        {"$262.detachArrayBuffer({});", End::THREW, "TypeError", "$262.detachArrayBuffer needs an ArrayBuffer"},
        {"var = 1;", End::PARSE_ERROR, "SyntaxError", ""},
        {"throw { get constructor() { throw 1; }, name: 'Named' };", End::THREW, "Named", ""},
    };
    for (const Case& c : cases) {
        Outcome o = js_host::host_run_script(*h, c.text);
        EXPECT_EQ(o.end, c.end) << c.text;
        EXPECT_EQ(o.name, c.name) << c.text;
        // An empty message in a row means the wording is not compared.
        if (c.end != End::PARSE_ERROR && c.message[0]) {
            EXPECT_EQ(o.message, c.message) << c.text;
        }
        // The initial T picks the TypeError rows; for null.x this is the sole check on the
        // message.
        if (c.end == End::THREW && c.name[0] == 'T') {
            EXPECT_FALSE(o.message.empty()) << c.text;
        }
        EXPECT_EQ(h->ctx.state, 0u);
    }
}

TEST_F(Host, TheBudgetEndsAnEndlessLoopAndTheNextRunGoesOn) {
    // The budget counts per run, so the short script after the endless loop starts with its own
    // 10000 steps.
    h->steps = 10000;
    Outcome o = js_host::host_run_script(*h, "for (;;) {}");
    EXPECT_EQ(o.end, End::BUDGET);
    EXPECT_EQ(o.name, "RangeError");
    EXPECT_EQ(js_host::host_run_script(*h, "print(1);").end, End::COMPLETED);
    EXPECT_EQ(h->printed, "1\n");
}

// The job queue runs until it is empty, past the cap of one checkpoint call; only the budget ends
// a promise loop that never settles.
TEST(HostJobs, TheQueueRunsUntilEmptyAndOnlyTheBudgetEndsAnEndlessChain) {
    using tier_cases::Tier;
    // Each job queues at most one successor, so the queue stays short while the count climbs to
    // 3000000, where step prints instead of queueing.
    const char* chain =
        "var n = 0; function step() { if (++n < 3000000) Promise.resolve().then(step); else print(n); } step();";
    const char* endless = "function again() { Promise.resolve().then(again); } again();";
    // Millions of jobs, and three realms, with a collection at every allocation would take hours.
    // The stress switch is read when the first host sets up the heap.
    js_host::host_close(js_host::host_open(0));
    if (gc::stress()) GTEST_SKIP();
    for (Tier t : {Tier::TREE, Tier::BC, Tier::JIT}) {
        tier_cases::Run r = tier_cases::run(chain, t);
        EXPECT_EQ(r.end, End::COMPLETED) << tier_cases::tier_name(t) << ": " << r.message;
        EXPECT_EQ(r.printed, "3000000\n") << tier_cases::tier_name(t);
        r = tier_cases::run(endless, t, 1, 0, 200000);
        EXPECT_EQ(r.end, End::BUDGET) << tier_cases::tier_name(t);
    }
}

TEST_F(Host, ModulesImportFilesBesideThemAndReportLoadFailures) {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array.
    char dir[] = "/tmp/js_host_testXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    // The temporary stream closes at the end of the statement, which puts the text on disk before
    // the import reads it.
    std::ofstream(d + "/dep.js") << "export let n = 40; export default function two() { return 2; }\n";
    std::ofstream(d + "/bad.js") << "export let = ;\n";
    // This file is never written: its text is handed over with the call, and the path serves as
    // the base for './dep.js'.
    std::string main = d + "/main.js";
    std::string text = "import two, { n } from './dep.js'; print(n + two());";
    Outcome o = js_host::host_run_module(*h, main, &text);
    EXPECT_EQ(o.end, End::COMPLETED) << o.name << ": " << o.message;
    EXPECT_EQ(h->printed, "42\n");

    ASSERT_TRUE(js_host::host_new_realm(*h));
    text = "import './bad.js';";
    o = js_host::host_run_module(*h, main, &text);
    EXPECT_EQ(o.end, End::RESOLUTION_ERROR);
    EXPECT_EQ(o.name, "SyntaxError");
    text = "import './missing.js';";
    ASSERT_TRUE(js_host::host_new_realm(*h));
    o = js_host::host_run_module(*h, main, &text);
    EXPECT_EQ(o.end, End::RESOLUTION_ERROR);
    EXPECT_EQ(o.name, "TypeError");
    // The same kind of syntax error counts as PARSE_ERROR in the entry module, but as
    // RESOLUTION_ERROR in an imported one such as bad.js.
    text = "export let x = ;";
    ASSERT_TRUE(js_host::host_new_realm(*h));
    o = js_host::host_run_module(*h, main, &text);
    EXPECT_EQ(o.end, End::PARSE_ERROR);
    text = "function Stop(m) { this.message = m; }\nthrow new Stop('in the body');";
    ASSERT_TRUE(js_host::host_new_realm(*h));
    o = js_host::host_run_module(*h, main, &text);
    EXPECT_EQ(o.end, End::THREW);
    EXPECT_EQ(o.name, "Stop");
    EXPECT_EQ(o.message, "in the body");
    // rmdir removes only an empty directory, so both files go first.
    unlink((d + "/dep.js").c_str());
    unlink((d + "/bad.js").c_str());
    rmdir(dir);
}

}  // namespace
