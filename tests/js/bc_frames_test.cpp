// Calls between compiled bodies that the bytecode loop runs itself, on its own frame stack: deep
// recursion and its RangeError, throws unwinding through such frames to the handlers of callers,
// getters, setters and valueOf calling back into bytecode, generators calling plain functions,
// constructions, environment and forwarding entries, natives called with a view on the caller's
// registers, and the budget stopping a run several frames deep. Every script runs in the bytecode
// tier and the tree evaluator, and both print the same.
#include <gtest/gtest.h>

#include <string>

#include "foundation/gc.h"
#include "js/interp.h"
#include "js/js_host.h"

namespace {

struct Case {
    const char* what;
    const char* script;
    const char* printed;
};

// Output of the script under tier bc (1) or the tree evaluator (0); the run must complete and
// leave the call depth where it started.
std::string run_in(uint8_t bc, const char* script, uint32_t stress) {
    js_host::Host* h = js_host::host_open(bc);
    EXPECT_NE(h, nullptr);
    if (h == nullptr) return "";
    EXPECT_TRUE(js_host::host_new_realm(*h));
    const uint32_t depth = h->ctx.depth;
    if (stress != 0) gc::set_stress(stress);
    js_host::Outcome o = js_host::host_run_script(*h, script);
    if (stress != 0) gc::set_stress(0);
    EXPECT_EQ(o.end, js_host::End::COMPLETED) << o.name << ": " << o.message;
    EXPECT_EQ(h->ctx.depth, depth);
    std::string out = h->printed;
    js_host::host_close(h);
    return out;
}

const Case CASES[] = {
    {"recursion past the depth limit throws the RangeError, and the depth is whole again after",
     "function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1); }"
     "var m = ''; try { deep(1e7); } catch (e) { m = e.constructor.name + ' ' + e.message; }"
     "print(m); print(deep(2000));"
     "try { deep(1e7); } catch (e) {} print(deep(3000));",
     "RangeError Maximum call stack size exce\n2000\n3000\n"},
    {"a throw unwinds through frames to the handler of a caller, running finally blocks",
     "var log = [];"
     "function thrower(n) { if (n == 0) throw new Error('bottom'); try { return thrower(n - 1); }"
     "  finally { log.push(n); } }"
     "function mid(n) { return thrower(n) + 1; }"
     "try { mid(4); } catch (e) { log.push(e.message); } print(log.join());"
     "function catcher(n) { try { return mid(n); } catch (e) { return 'caught ' + e.message; } }"
     "print(catcher(3));",
     "1,2,3,4,bottom\ncaught bottom\n"},
    {"a throw in a frame's for-of closes its iterator before the caller catches",
     "var closed = 0; var it = { [Symbol.iterator]() { return this; }, i: 0,"
     "  next() { return { done: this.i > 5, value: this.i++ }; }, return() { closed++; return {}; } };"
     "function walk() { for (var v of it) { if (v == 2) throw v; } }"
     "function outer() { try { walk(); } catch (e) { return e; } }"
     "print(outer(), closed);"
     "function early() { for (var v of (it.i = 0, it)) { if (v == 1) return v * 10; } }"
     "function sum() { return early() + early(); } print(sum(), closed);",
     "2 1\n20 3\n"},
    {"getters, setters and valueOf call back into bytecode from a frame",
     "function add(a, b) { return a + b; }"
     "var o = { get g() { return add(1, 2); }, set s(v) { this.t = add(v, 1); },"
     "  valueOf() { return add(10, 20); } };"
     "function use(x) { x.s = 5; return x.g + x.t + (x + 1); }"
     "function twice(x) { return use(x) + use(x); } print(twice(o));",
     "80\n"},
    {"generators call plain functions, and plain functions drive generators",
     "function sq(x) { return x * x; }"
     "function* gen(n) { for (var i = 0; i < n; i++) yield sq(i); }"
     "function total(n) { var s = 0; for (var v of gen(n)) s += inc(v); return s; }"
     "function inc(v) { return v + 1; }"
     "function step() { var g = gen(3); g.next(); return g.next().value; }"
     "print(total(4), step());",
     "18 1\n"},
    {"constructions return the fresh object unless the body returns an object",
     "function P(x) { this.x = x; } function Q() { this.y = 1; return { z: 2 }; }"
     "function R() { this.w = 3; return 7; }"
     "function make() { var p = new P(4); return [p.x, p instanceof P, new Q().z, new Q().y, new R().w].join(); }"
     "print(make());",
     "4,true,2,,3\n"},
    {"closures, arguments objects, call and apply from frames",
     "function counter() { var n = 0; return function (s) { n += s; return n; }; }"
     "function cnt() { var c = counter(); c(1); c(2); return c(3); }"
     "function argc() { return arguments.length + arguments[0]; }"
     "function fwd() { return argc.apply(null, arguments); }"
     "function m(a) { return this.k + a; }"
     "print(cnt(), argc(5, 6, 7), fwd(1, 2), m.call({ k: 1 }, 2), m.apply({ k: 3 }, [4]));",
     "6 8 3 3 7\n"},
    {"sloppy callees see the global object or a wrapper as this, strict ones the value itself",
     "function sloppy() { return typeof this; } function strict() { 'use strict'; return typeof this; }"
     "function who() { return [sloppy(), strict(), sloppy.call(5), strict.call(5)].join(); }"
     "print(who());",
     "object,undefined,object,number\n"},
    {"natives called with their arguments in place see them all, and script run from them works",
     "function f(v) { return { valueOf() { return v * 2; } }; }"
     "function g() { var a = []; a.push(1, f(1), 3); return Math.max(f(1), f(3), 2) + ',' + a.length + ','"
     "  + 'abcdef'.charCodeAt(f(1)) + ',' + String.fromCharCode(65, f(33)) + ',' + Math.min() + ',' + a.pop(); }"
     "print(g());",
     "6,3,99,AB,Infinity,3\n"},
    {"a deep chain of frames spans several chunks of the frame stack and comes back whole",
     "function wide(n) { var a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8;"
     "  return n == 0 ? a + b + c + d + e + f + g + h : wide(n - 1) + 1; }"
     "var s = 0; for (var i = 0; i < 3; i++) s += wide(900); print(s);"
     "function mutual(n) { return n == 0 ? 'done' : other(n - 1); } function other(n) { return mutual(n); }"
     "print(mutual(1500));",
     "2808\ndone\n"},
};

class BcFrames : public ::testing::TestWithParam<Case> {};

TEST_P(BcFrames, TiersAgree) {
    const Case& c = GetParam();
    EXPECT_EQ(run_in(1, c.script, 0), c.printed) << c.what;
    EXPECT_EQ(run_in(0, c.script, 0), c.printed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Calls, BcFrames, ::testing::ValuesIn(CASES));

// Frames in the loop hold their registers on the native stack: a collection at every allocation
// must find every value they hold.
TEST(BcFramesStress, RegistersOfFramesSurviveCollections) {
    const char* script =
        "function box(i) { return { v: i, s: 'k' + i }; }"
        "function chain(n, acc) { var o = box(n); if (n == 0) return acc; var r = chain(n - 1, acc + o.v);"
        "  return r + o.s.length - o.s.length + (o.v - n); }"
        "var t = 0; for (var i = 0; i < 3; i++) t += chain(60, 0); print(t);";
    EXPECT_EQ(run_in(1, script, 1), "5490\n");
}

// The budget running out several frames deep ends the run with the budget error; the depth of
// every frame is given back.
TEST(BcFramesBudget, RunningOutDeepInsideEndsTheRun) {
    js_host::Host* h = js_host::host_open(1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(js_host::host_new_realm(*h));
    const uint32_t depth = h->ctx.depth;
    h->steps = 20000;
    js_host::Outcome o = js_host::host_run_script(
        *h, "function spin(n) { try { while (true) n++; } catch (e) { return 0; } }"
            "function a(n) { return spin(n) + 1; } function b(n) { return a(n) + 1; } b(0);");
    EXPECT_EQ(o.end, js_host::End::BUDGET);
    EXPECT_EQ(h->ctx.depth, depth);
    h->steps = js_host::DEFAULT_STEPS;
    o = js_host::host_run_script(*h, "function k(n) { return n < 1 ? 0 : k(n - 1) + 1; } print(k(100));");
    EXPECT_EQ(o.end, js_host::End::COMPLETED);
    EXPECT_EQ(h->printed, "100\n");
    js_host::host_close(h);
}

}  // namespace
