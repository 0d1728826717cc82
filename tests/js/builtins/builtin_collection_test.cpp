// Map, Set, the weak collections and the Set methods through the test host: scripts print what
// they found. The entry store's index, tombstones and cursors are tested through what scripts
// see: order, iteration across deletes, compaction and clear, and SameValueZero keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "js/builtins/builtin.h"
#include "js/js_host.h"

namespace {

// s(v): a value with -0 told apart; list(it): what an iterator yields, pairs as k:v.
const std::string PRELUDE =
    "function s(v) { return v === 0 && 1 / v < 0 ? '-0' : typeof v === 'symbol' ? 'sym' : String(v); }\n"
    "function list(it) { var out = '', r; while (!(r = it.next()).done) { var v = r.value;\n"
    "  out += (out ? ',' : '') + (Array.isArray(v) ? s(v[0]) + ':' + s(v[1]) : s(v)); } return out; }\n"
    "function err(f) { try { f(); return 'no throw'; } catch (e) { return e.name + ': ' + e.message; } }\n";

// The fixture gives each test its own host and realm, since gtest builds a new fixture object per
// test. Within one test every script runs in that one realm, so globals and changes to built-in
// prototypes last from one case to the next; a case that replaces a built-in has to put it back.
class Collections : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        // A failed ASSERT returns from SetUp and gtest then skips the test body, so the tests use
        // h and h->realm without checks of their own.
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    // gtest calls this after a body that stopped at an ASSERT too, so a failing test still closes
    // its host.
    void TearDown() override { js_host::host_close(h); }

public:
    // Public because the free function check calls it. The prelude goes in front of every script,
    // so s, list and err are declared anew each time. A script that does not complete gets the
    // end's name and the error appended to what it printed, so it cannot pass for one that printed
    // the same and finished.
    std::string run(const std::string& text) {
        // Text left from the case before is dropped here, so that each case is compared with its
        // own output only.
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, PRELUDE + text);
        if (o.end == js_host::End::COMPLETED) return h->printed;
        return h->printed + js_host::end_name(o.end) + " " + o.name + ": " + o.message;
    }
    // Owned by the fixture from SetUp to TearDown. Tests reach through it for the step budget and
    // the realm.
    js_host::Host* h = nullptr;
};

// One script and everything it must print. print puts a space between its arguments and a newline
// at the end, so the expected text has both.
struct Case {
    const char* script;
    const char* printed;
};

// Declared here because the tests come before the definition at the end. The count is passed along
// since the array arrives as a pointer, from which sizeof could not find the length.
void check(Collections* t, const Case* cases, size_t n);

// SameValueZero is strict equality except that NaN equals itself. The Map case with -0 tells key
// from value: the key is stored as 0, while the value keeps its sign, hence "0 -0". Strings match
// by content, so 'a' + 'b' finds 'ab', and objects by identity, so a fresh {} finds nothing. 2 **
// 60 + 1 is found because a double cannot hold it and it rounds back to 2 ** 60.
TEST_F(Collections, KeysAreSameValueZero) {
    const Case cases[] = {
        {"var m = new Map([[NaN, 1]]); print(m.get(NaN), m.get(0 / 0), m.has(NaN));", "1 1 true\n"},
        {"var st = new Set([0, -0, +0]); print(st.size, list(st.values()));", "1 0\n"},
        {"var m = new Map(); m.set(-0, -0); print(list(m.keys()), s(m.get(0)), m.has(-0));", "0 -0 true\n"},
        {"var m = new Map([['ab', 1]]); print(m.get('a' + 'b'), m.get(String.fromCharCode(97, 98)));", "1 1\n"},
        {"var a = {}, b = {}; var m = new Map([[a, 1], [b, 2]]); print(m.get(a), m.get(b), m.get({}));",
         "1 2 undefined\n"},
        {"var m = new Map([[1, 'n'], ['1', 's'], [true, 't'], [null, 'l'], [undefined, 'u']]);\n"
         "print(m.get(1), m.get('1'), m.get(true), m.get(null), m.get(undefined), m.get(1.5), m.size);",
         "n s t l u undefined 5\n"},
        {"var m = new Map([[0.5, 'h'], [2 ** 60, 'big']]); print(m.get(1 / 2), m.get(2 ** 60), m.has(2 ** 60 + 1));",
         "h big true\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

// Setting a present key keeps its place, while deleting and setting it again moves it to the end:
// 1,2,3 becomes 2,3,1. In the case of 1000 members the multiples of 10 stay, which leaves 100; the
// two spaces before "true" are the one that ends o and the one print adds. In the case of 5000
// rounds at most two entries are live at once, so the store must reuse its space without losing
// the newest. The entry 'ab' is refused although it can be indexed, because a string is no object.
TEST_F(Collections, InsertionOrderSurvivesDeletesAndUpdates) {
    const Case cases[] = {
        {"var m = new Map([[1, 'a'], [2, 'b'], [3, 'c']]); m.set(1, 'A'); print(list(m.entries()));",
         "1:A,2:b,3:c\n"},
        {"var m = new Map([[1, 'a'], [2, 'b'], [3, 'c']]); m.delete(1); m.set(1, 'z');\n"
         "print(list(m.entries()), m.size, m.delete(7), m.size);",
         "2:b,3:c,1:z 3 false 3\n"},
        // Enough removals to compact the store several times.
        {"var st = new Set(); for (var i = 0; i < 1000; i++) st.add(i);\n"
         "for (var i = 0; i < 1000; i++) if (i % 10) st.delete(i);\n"
         "var o = ''; st.forEach(function (v) { o += v + ' '; }); print(st.size, o, st.has(990), st.has(991));",
         "100 0 10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 160 170 180 190 200 210 220 230 240 250 260 "
         "270 280 290 300 310 320 330 340 350 360 370 380 390 400 410 420 430 440 450 460 470 480 490 500 510 520 "
         "530 540 550 560 570 580 590 600 610 620 630 640 650 660 670 680 690 700 710 720 730 740 750 760 770 780 "
         "790 800 810 820 830 840 850 860 870 880 890 900 910 920 930 940 950 960 970 980 990  true false\n"},
        {"var m = new Map(); for (var i = 0; i < 5000; i++) { m.set('k' + i, i); m.delete('k' + (i - 1)); }\n"
         "print(m.size, m.get('k4999'), list(m.keys()));",
         "1 4999 k4999\n"},
        {"var st = new Set('aab'); print(list(st.values()), err(function () { new Map(['ab']); }));",
         "a,b TypeError: an entry of the iterable is no object\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

// A visit goes by entry, not by key. In the "abcac" case a is deleted and added behind c, then c
// behind the new a, and the again flags stop a third visit. In the case of 64 members, visiting 0
// deletes 1 to 7, so 8 comes next; eight visits leave eight members. An iterator that has reported
// done stays done, even when the map gets a new entry afterwards.
TEST_F(Collections, IteratorsAndForEachFollowDeletesCompactionAndClear) {
    const Case cases[] = {
        // Deleting the visited member never skips the next one (ECMA-262 empties entries in place).
        {"var st = new Set([1, 2, 3]); var it = st.values(), o = '', r;\n"
         "while (!(r = it.next()).done) { o += r.value; st.delete(r.value); } print(o, st.size);",
         "123 0\n"},
        {"var st = new Set([1, 2, 3, 4]); var it = st.values(); it.next(); st.delete(2); st.add(5);\n"
         "print(list(it));",
         "3,4,5\n"},
        // The iterator stays right while removals compact the store under it.
        {"var st = new Set(); for (var i = 0; i < 100; i++) st.add(i); var it = st.values();\n"
         "for (var i = 0; i < 50; i++) it.next(); for (var i = 0; i < 95; i++) st.delete(i);\n"
         "print(list(it));",
         "95,96,97,98,99\n"},
        {"var m = new Map([[1, 1], [2, 2]]); var it = m.keys(); it.next(); m.clear(); m.set(9, 9);\n"
         "print(list(it), m.size);",
         "9 1\n"},
        {"var m = new Map([[1, 1]]); var it = m.keys(); print(list(it)); m.set(2, 2); print(it.next().done);",
         "1\ntrue\n"},
        {"var m = new Map([[1, 1], [2, 2], [3, 3]]); var o = '';\n"
         "m.forEach(function (v, k, mm) { o += k; if (k === 1) mm.delete(1); }); print(o, m.size);",
         "123 2\n"},
        // A member deleted and added again while visited is visited again at the end, even
        // when it was the last one (ECMA-262: it is a new entry).
        {"var st = new Set(['a', 'b', 'c']); var o = '', again = {};\n"
         "st.forEach(function (v) { o += v; if (!again[v] && v !== 'b') { again[v] = 1; st.delete(v); st.add(v); } });\n"
         "print(o);",
         "abcac\n"},
        {"var st = new Set([1, 2]); var o = '';\n"
         "st.forEach(function (v) { o += v; if (v === 1) { st.clear(); st.add(7); } }); print(o);",
         "17\n"},
        {"var st = new Set([1]); var n = 0; st.forEach(function (v) { if (v < 5) st.add(v + 1); n++; });\n"
         "print(n, st.size);",
         "5 5\n"},
        {"var st = new Set(); for (var i = 0; i < 64; i++) st.add(i); var o = 0;\n"
         "st.forEach(function (v) { o++; for (var j = v + 1; j < v + 8; j++) st.delete(j); }); print(o, st.size);",
         "8 8\n"},
        {"var m = new Map([['x', 1]]); var t = {};\n"
         "m.forEach(function (v, k, mm) { print(this === t, v, k, mm === m); }, t);",
         "true 1 x true\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

// Each method is called on a receiver of the wrong kind, often a close relative: a Set handed to a
// Map method has an entry store as well, so having a store is not enough to be accepted.
// Map.prototype itself is an ordinary object without entries, so the size getter throws on it.
// Messages are compared whole, so a change of wording in a built-in needs the same change here.
TEST_F(Collections, ReceiversAreCheckedForTheirExactKind) {
    const Case cases[] = {
        {"print(err(function () { Map.prototype.get.call({}, 1); }));", "TypeError: not a Map or Set\n"},
        {"print(err(function () { Map.prototype.get.call(new Set([1]), 1); }));", "TypeError: not a Map or Set\n"},
        {"print(err(function () { Map.prototype.set.call(new Set(), 1, 2); }));", "TypeError: not a Map or Set\n"},
        {"print(err(function () { Set.prototype.add.call(new Map(), 1); }));", "TypeError: not a Map or Set\n"},
        {"print(err(function () { Set.prototype.has.call(new Map([[1, 1]]), 1); }));",
         "TypeError: not a Map or Set\n"},
        {"print(err(function () { Map.prototype.forEach.call(new WeakMap(), function () {}); }));",
         "TypeError: not a Map or Set\n"},
        {"var g = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get;\n"
         "print(err(function () { g.call(Map.prototype); }), g.call(new Set([1, 2])));",
         "TypeError: not a Map or Set 2\n"},
        {"print(err(function () { Map.prototype.keys.call(new Set()); }));", "TypeError: the receiver is not a Map\n"},
        {"print(err(function () { Set.prototype.union.call(new Map(), new Set()); }));",
         "TypeError: the receiver is not a Set\n"},
        {"print(err(function () { WeakMap.prototype.get.call(new WeakSet(), {}); }),\n"
         "  err(function () { WeakSet.prototype.add.call(new WeakMap(), {}); }),\n"
         "  err(function () { WeakMap.prototype.set.call(new Map(), {}, 1); }));",
         "TypeError: the receiver is no WeakMap and no WeakSe TypeError: the receiver is no WeakMap and no WeakSe "
         "TypeError: the receiver is no WeakMap and no WeakSe\n"},
        {"print(err(function () { WeakRef.prototype.deref.call({}); }),\n"
         "  err(function () { Map.prototype.getOrInsert.call(new Set(), 1, 1); }));",
         "TypeError: the receiver is no WeakRef TypeError: the receiver is not a Map\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

// In the case with class L the constructor must call the overridden add: seen gets 1,2 while the
// set holds the doubled 2,4. The case that sets Set.prototype.add to 5 restores it in the same
// script, before it builds the next Set, since later cases share the realm. The iterator in the
// closed case never ends by itself: its first value, 7, is no object, so the constructor throws
// and has to call return exactly once on the way out.
TEST_F(Collections, ConstructorsHonourNewTargetAndTheAdder) {
    const Case cases[] = {
        {"print(err(function () { Map(); }), err(function () { Set(); }), err(function () { WeakMap(); }));",
         "TypeError: Constructor requires 'new' TypeError: Constructor requires 'new' "
         "TypeError: the constructor needs 'new'\n"},
        {"class M extends Map { first() { return this.keys().next().value; } }\n"
         "var m = new M([[5, 6]]); print(m instanceof M, m instanceof Map, m.first(), m.get(5), m.size);",
         "true true 5 6 1\n"},
        {"class S extends Set {} var x = new S([1, 1, 2]); print(Object.getPrototypeOf(x) === S.prototype, x.size);",
         "true 2\n"},
        {"class W extends WeakMap {} print(new W() instanceof W);", "true\n"},
        {"print(new Map(null).size, new Map(undefined).size, new Map().size, new Set(null).size);", "0 0 0 0\n"},
        // The constructors add through the adder the new object has (ECMA-262 §24.1.1.2).
        {"var seen = []; class L extends Set { add(v) { seen.push(v); return super.add(v * 2); } }\n"
         "var l = new L([1, 2]); print(seen.join(), list(l.values()));",
         "1,2 2,4\n"},
        {"var add = Set.prototype.add; Set.prototype.add = 5;\n"
         "var r = err(function () { new Set([1]); }); Set.prototype.add = add; print(r, new Set([1]).size);",
         "TypeError: the collection's adder is not callable 1\n"},
        {"print(err(function () { new Map([1]); }));", "TypeError: an entry of the iterable is no object\n"},
        {"var closed = 0; var it = { i: 0, next: function () { return { done: false, value: 7 }; },\n"
         "  return: function () { closed++; return {}; } };\n"
         "it[Symbol.iterator] = function () { return it; };\n"
         "print(err(function () { new Map(it); }), closed);",
         "TypeError: an entry of the iterable is no object 1\n"},
        {"print(err(function () { new Map([null, [1, 2]]); }).split(':')[0]);", "TypeError\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(Collections, WeakCollectionsTakeObjectsAndSymbolsOnly) {
    const Case cases[] = {
        {"print(err(function () { new WeakMap([[1, 2]]); }), err(function () { new WeakSet([1]); }));",
         "TypeError: a WeakMap takes objects and symbols only TypeError: a WeakSet takes objects and symbols only\n"},
        {"var w = new WeakMap(); print(w.get(1), w.has(1), w.delete(1), err(function () { w.set(1, 1); }));",
         "undefined false false TypeError: the key must be an object or a symbol\n"},
        {"var k = {}, y = Symbol('y'); var w = new WeakMap([[k, 1]]); w.set(y, 2);\n"
         "print(w.get(k), w.get(y), w.has({}), w.delete(k), w.has(k), w.set(k, 3) === w, w.get(k));",
         "1 2 false true false true 3\n"},
        // Symbols of the global registry can be made again by name, so they are refused.
        {"var w = new WeakMap(); w.set(Symbol.iterator, 1);\n"
         "print(w.get(Symbol.iterator), err(function () { w.set(Symbol.for('r'), 1); }), w.has(Symbol.for('r')),\n"
         "  err(function () { new WeakRef(Symbol.for('r')); }), err(function () { new WeakSet([Symbol.for('r')]); }));",
         "1 TypeError: the key must be an object or a symbol false TypeError: a WeakRef target must be an object "
         "TypeError: a WeakSet takes objects and symbols only\n"},
        {"var o = {}; var ws = new WeakSet([o]); print(ws.has(o), ws.add(o) === ws, ws.delete(o), ws.has(o));",
         "true true true false\n"},
        {"var o = {}; var r = new WeakRef(o); print(r.deref() === o, err(function () { new WeakRef(1); }));",
         "true TypeError: a WeakRef target must be an object\n"},
        {"var f = new FinalizationRegistry(function () { print('called'); }); var o = {};\n"
         "print(f.register(o, 1), err(function () { f.register(o, o); }),\n"
         "  err(function () { f.register(o, 1, null); }), f.unregister(o), err(function () { f.unregister(1); }),\n"
         "  err(function () { new FinalizationRegistry(1); }));",
         "undefined TypeError: target and held value must differ TypeError: the token must be an object or absent "
         "false TypeError: the token must be an object TypeError: the cleanup callback must be callable\n"},
        {"var f = new FinalizationRegistry(function () {}); var t = {}, y = Symbol();\n"
         "f.register({}, 1, t); f.register({}, 2, t); f.register({}, 3, y);\n"
         "print(f.unregister(t), f.unregister(t), f.unregister(y), f.unregister({}));",
         "true false true false\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

// The sizes decide which side is walked. The receiver has three members: against a reported size
// of 10 intersection asks has for each of them (h1h2h3) and keeps the receiver's order, 1,3;
// against a size of 1 it walks keys instead and takes the argument's order, 3,1. isSubsetOf with a
// size of 2 is false from the sizes alone, so calls stays empty. In the last case the iterator
// yields 0 without end: isDisjointFrom must stop at the first shared member and close the iterator
// once.
TEST_F(Collections, SetMethodsFollowTheSetRecord) {
    const Case cases[] = {
        {"var a = new Set([1, 2]), b = new Set([2, 3]);\n"
         "print(list(a.union(b).values()), list(a.intersection(b).values()), list(a.difference(b).values()),\n"
         "  list(a.symmetricDifference(b).values()));",
         "1,2,3 2 1 1,3\n"},
        // A smaller argument is walked through its keys, so its order decides.
        {"print(list(new Set([1, 2, 3]).intersection(new Set([3, 2])).values()),\n"
         "  list(new Set([1]).union(new Map([[5, 0]])).values()));",
         "3,2 1,5\n"},
        {"var a = new Set([1, 2]);\n"
         "print(a.isSubsetOf(new Set([1, 2, 3])), a.isSubsetOf(new Set([1])), a.isSupersetOf(new Set([2])),\n"
         "  a.isSupersetOf(new Set([3])), a.isDisjointFrom(new Set([3])), a.isDisjointFrom(new Set([2])),\n"
         "  new Set().isSubsetOf(new Set()));",
         "true false true false true false true\n"},
        {"var a = new Set([1]);\n"
         "print(err(function () { a.union({ size: undefined, has: function () {}, keys: function () {} }); }),\n"
         "  err(function () { a.union({ size: -1, has: function () {}, keys: function () {} }); }),\n"
         "  err(function () { a.union({ size: 1, has: 1, keys: function () {} }); }),\n"
         "  err(function () { a.union(1); }));",
         "TypeError: the argument is not a set like one RangeError: a negative size is not allowed "
         "TypeError: the argument is not a set like one TypeError: the argument is not a set like one\n"},
        // A set-like with a small size is asked through has; a large one is walked through keys.
        {"var calls = '';\n"
         "function like(size, vals) { return { size: size,\n"
         "  has: function (v) { calls += 'h' + v; return vals.indexOf(v) >= 0; },\n"
         "  keys: function () { calls += 'k'; var i = 0; return { next: function () {\n"
         "    return i < vals.length ? { done: false, value: vals[i++] } : { done: true }; } }; } }; }\n"
         "var a = new Set([1, 2, 3]);\n"
         "print(list(a.intersection(like(10, [3, 1])).values()), calls); calls = '';\n"
         "print(list(a.intersection(like(1, [3, 1])).values()), calls); calls = '';\n"
         "print(a.isSubsetOf(like(2, [1, 2, 3])), calls); calls = '';\n"
         "print(a.isSupersetOf(like(2, [1, -0])), calls);",
         "1,3 h1h2h3\n3,1 k\nfalse \nfalse k\n"},
        {"var it = { next: function () { return { done: false, value: 0 }; } };\n"
         "var closed = 0; it.return = function () { closed++; return {}; };\n"
         "print(new Set([0]).isDisjointFrom({ size: 0, has: function () {}, keys: function () { return it; } }),\n"
         "  closed);",
         "false 1\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

// getOrInsertComputed checks its callback before it looks up the key, so it throws for key 1 as
// well, which is present. With -0 the callback already gets 0; it stores 'inner' under that key
// itself, and its return value '0' then overwrites that, leaving one entry. groupBy orders its
// keys by first appearance: 1 % 2 comes before 2 % 2, hence 1,0.
TEST_F(Collections, MapExtras) {
    const Case cases[] = {
        {"var m = new Map(); print(m.getOrInsert('k', 1), m.getOrInsert('k', 2), m.get('k'), m.size);",
         "1 1 1 1\n"},
        {"var m = new Map([[1, 'one']]);\n"
         "print(err(function () { m.getOrInsertComputed(1, 5); }), err(function () { m.getOrInsertComputed(2, 5); }));",
         "TypeError: the callback is not callable TypeError: the callback is not callable\n"},
        {"var m = new Map(); var r = m.getOrInsertComputed(-0, function (k) { m.set(k, 'inner'); return s(k); });\n"
         "print(r, m.get(0), m.size);",
         "0 0 1\n"},
        {"var g = Map.groupBy([1, 2, 3], function (v) { return v % 2; });\n"
         "print(list(g.keys()), g.get(1).join(), g.get(0).join());",
         "1,0 1,3 2\n"},
        {"var g = Map.groupBy([5], function () { return -0; }); print(list(g.keys()));", "0\n"},
        {"print(err(function () { Map.groupBy([1], 1); }));", "TypeError: the callback is not callable\n"},
        {"print(Map.prototype.entries === Map.prototype[Symbol.iterator],\n"
         "  Set.prototype.values === Set.prototype[Symbol.iterator], Set.prototype.keys === Set.prototype.values);",
         "true true true\n"},
        {"print(list(new Set([1, 2]).entries()), list(new Map([[1, 2]]).values()));", "1:1,2:2 2\n"},
    };
    check(this, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(Collections, LongNativeLoopsTakeBudgetSteps) {
    // A million one-unit strings would mean a million collections.
    if (gc::stress()) GTEST_SKIP() << "too long with a collection at every allocation";
    // The loop runs no script per round: only the constructor's own budget steps can stop it.
    h->steps = 60;
    // Every character is the same string, so the set stays at one member and the time goes into a
    // million adds. The script prints nothing, so an empty result would mean that the loop ran to
    // its end. The low budget needs no reset, as TearDown drops the host.
    std::string out = run("var st = new Set('x'.repeat(1000000));");
    EXPECT_NE(out.find("budget"), std::string::npos) << out;
}

// Random sets, deletes, clears and cursor steps on a Map against a model of ECMA-262's entry
// list (removed entries stay as holes; clear empties every entry): the store's compaction and
// index rebuilds must never show.
TEST_F(Collections, RandomOperationsMatchTheEntryListModel) {
    // The store is driven through the native functions rather than scripts, so that several
    // cursors can be held open across changes and each step compared at once.
    val::Realm* realm = h->realm;
    Result<val::JsObj*> made = builtin::coll_new(realm, val::PROTO_MAP, val::CLS_MAP, nullptr);
    ASSERT_TRUE(made.ok());
    val::JsObj* map = made.value;
    // An entry of the model. A removed one stays in the vector with live false, so positions never
    // shift.
    struct Entry {
        int64_t key, value;
        bool live;
    };
    // Grows at the end only. The positions in at depend on this: erasing an element would make
    // them point at the wrong entry.
    std::vector<Entry> model;
    // Several cursors stand at different places at once, so a compaction has more than one
    // position to correct.
    constexpr int CURSORS = 6;
    val::JsObj* cursor[CURSORS] = {};  // on the stack, which the collector scans
    // For each cursor, the model index where it goes on. It may rest on a removed entry or at the
    // end; the step below moves it forward to the next live one.
    size_t at[CURSORS] = {};
    // A fixed seed repeats the same run each time, so the round number in a failure message is
    // enough to find it again. It must not be zero, since the shifts and xors below would then
    // yield zero for ever.
    uint64_t x = 0x2545F4914F6CDD1Dull;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    // A collection at every allocation makes each round far slower, so fewer are run in that mode.
    const int rounds = gc::stress() ? 1500 : 30000;
    for (int round = 0; round < rounds; round++) {
        // Out of 1000 values, 450 add or update, 430 look up and remove, one clears, 29 open a
        // cursor and 90 step one. Clearing is rare so that the map has time to fill and gather
        // holes.
        uint64_t op = rnd() % 1000;
        // With 300 keys many adds meet a key already present, and removed keys come back as new
        // entries. The key is drawn in each round, used or not.
        int64_t key = int64_t(rnd() % 300);
        // Gives the index of the key's live entry, or -1. At most one entry per key is live,
        // though holes with the same key may stand before it.
        auto live_at = [&](int64_t k) {
            for (size_t i = 0; i < model.size(); i++)
                if (model[i].live && model[i].key == k) return int64_t(i);
            return int64_t(-1);
        };
        if (op < 450) {
            // The round number serves as the value, so each write differs from those before it and
            // a stale value would be noticed.
            ASSERT_EQ(builtin::coll_add(realm, map, val::smi_new(key), val::smi_new(round), 1), STATUS_OK);
            int64_t i = live_at(key);
            // A live key changes its value in place; any other goes to the end, even when a hole
            // with that key exists. With key 5 removed at index 0 and added again, index 0 stays a
            // hole and the new entry comes last.
            if (i >= 0) model[size_t(i)].value = round;
            else model.push_back({key, round, true});
        } else if (op < 880) {
            int64_t i = live_at(key);
            int64_t s = builtin::coll_find(realm, map, val::smi_new(key), 2);
            // Only presence is compared. The store's slot and the model's index may differ,
            // because the store drops holes when it compacts and the model keeps them.
            ASSERT_EQ(s >= 0, i >= 0) << "round " << round;
            if (s >= 0) {
                // The slot is used straight after the lookup, before another operation could
                // compact the store and move the entry.
                ASSERT_EQ(builtin::coll_remove(realm, map, uint64_t(s), 2), STATUS_OK);
                model[size_t(i)].live = false;
            }
        } else if (op < 881) {
            ASSERT_EQ(builtin::coll_clear(realm, map), STATUS_OK);
            // Clearing leaves holes as well and does not reset the cursors: an open cursor passes
            // over them and goes on to entries added later.
            for (Entry& e : model) e.live = false;
        } else if (op < 910) {
            int c = int(rnd() % CURSORS);
            // The old cursor is ended before its place in the array is overwritten, as nothing
            // could reach it afterwards.
            if (cursor[c]) builtin::coll_cursor_end(cursor[c]);
            Result<val::JsObj*> r = builtin::coll_cursor(realm, map);
            ASSERT_TRUE(r.ok());
            cursor[c] = r.value;
            // A new cursor starts before the oldest entry; holes at the front are passed at its
            // first step.
            at[c] = 0;
        } else {
            int c = int(rnd() % CURSORS);
            // Nothing has changed in this round, so leaving before the size check loses nothing.
            if (!cursor[c]) continue;
            uint64_t k = 0, v = 0;
            bool got = builtin::coll_cursor_next(cursor[c], &k, &v);
            while (at[c] < model.size() && !model[at[c]].live) at[c]++;
            // The cursor must yield exactly when the model has a live entry at or after its
            // position.
            ASSERT_EQ(got, at[c] < model.size()) << "round " << round;
            if (!got) {
                // An exhausted cursor is given up. Its model position is the end, where the next
                // add would put a live entry, but a finished cursor must not start again.
                cursor[c] = nullptr;
                continue;
            }
            ASSERT_EQ(val::smi_int(k), model[at[c]].key) << "round " << round;
            // The model holds the latest value, so an update made after the cursor was opened must
            // show here.
            ASSERT_EQ(val::smi_int(v), model[at[c]].value) << "round " << round;
            at[c]++;
        }
        // The live entries are counted afresh rather than tracked, so the check does not depend on
        // a second running total.
        uint64_t live = 0;
        for (const Entry& e : model) live += e.live;
        ASSERT_EQ(builtin::coll_size(map), live) << "round " << round;
    }
}

// EXPECT lets the remaining cases run after a mismatch, and the script is printed with it to show
// which case failed.
void check(Collections* t, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(t->run(cases[i].script), cases[i].printed) << cases[i].script;
}

}  // namespace
