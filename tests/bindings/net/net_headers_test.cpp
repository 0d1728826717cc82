// Headers from script: the list's order and case, joining, the init forms, forEach, and the
// checks of names and values.
#include "bindings/page_bed.h"

namespace {

// Lists the headers as name=value in the list's own order, or an empty text for an empty list.
// forEach hands over the value before the name. The expression is pasted into the script, and h
// stays behind as a global.
std::string all(page_bed::Page& p, const std::string& make) {
    return p.eval("var h = " + make + "; var out = []; h.forEach(function (v, k) { out.push(k + '=' + v); }); out.join('|')");
}

TEST(NetHeaders, ListKeepsInsertionOrderLowerNamesAndJoins) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    EXPECT_EQ(all(p, "new Headers()"), "");
    EXPECT_EQ(all(p, "new Headers(undefined)"), "");
    // A repeated name joins the entry that is already there and keeps its place, so b stays ahead
    // of a.
    EXPECT_EQ(all(p, "new Headers([['B', '1'], ['a', '2'], ['b', '3']])"), "b=1, 3|a=2");
    // A and a are two keys of the record, but one header once in lower case.
    EXPECT_EQ(all(p, "new Headers({Zed: 'z', A: 1, a: 2})"), "zed=z|a=1, 2");
    EXPECT_EQ(all(p, "new Headers(new Headers([['x', '1'], ['y', '2']]))"), "x=1|y=2");
    EXPECT_EQ(p.eval("var h = new Headers(); h.append('X-A', '1'); h.append('x-a', '2'); h.get('X-A')"), "1, 2");
    // h comes from the line before. set() replaces the joined value "1, 2" without moving the
    // entry, so x-a is still ahead of y after the second set().
    EXPECT_EQ(p.eval("h.set('x-A', '3'); h.append('y', '4'); h.set('X-a', '5'); all = []; h.forEach(function (v, k) {"
                     " all.push(k + v); }); all.join()"),
              "x-a5,y4");
    // get() of a missing name gives null and delete() gives undefined; join() prints both as
    // nothing, which leaves the empty places.
    EXPECT_EQ(p.eval("[h.get('nope'), h.has('nope'), h.has('Y'), h.delete('x-a'), h.has('x-a'), h.get('y')].join()"),
              ",false,true,,false,4");
}

TEST(NetHeaders, ValuesLoseHttpWhitespaceAndBadInputIsATypeError) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // Only the ends are trimmed, the space between x and y stays. The brackets make leftover
    // blanks visible.
    EXPECT_EQ(p.eval("var h = new Headers(); h.set('a', ' \\t x y \\r\\n'); '[' + h.get('a') + ']'"), "[x y]");
    EXPECT_EQ(p.eval("h.set('b', ''); h.get('b') === ''"), "true");
    // Several entries use the h made above. A pair needs exactly two items, null is refused
    // although undefined is accepted, and a line break inside a value is an error, while one at
    // its end was trimmed away above.
    const char* bad[] = {
        "new Headers([['name']])",
        "new Headers([['a', 'b', 'c']])",
        "new Headers(['ab'])",
        "new Headers(null)",
        "new Headers(1)",
        "new Headers([['in\\u0100valid', 'v']])",
        "new Headers([['name', 'value\\u0100']])",
        "h.set('', 'v')",
        "h.set('a b', 'v')",
        "h.set('\\u00c4rger', 'v')",
        "h.append('a:', 'v')",
        "h.set('a', 'x\\0y')",
        "h.set('a', 'x\\ny')",
        "h.append('a', 'x\\ry')",
        "h.get('bad name')",
        "h.has({})",
        "h.delete('a\\u0100')",
        "h.forEach()",
        "h.forEach(1)",
        "Headers.prototype.get.call({}, 'a')",
    };
    for (const char* c : bad)
        EXPECT_EQ(p.eval(std::string("try { ") + c + "; 'none' } catch (e) { e instanceof TypeError }"), "true") << c;
    EXPECT_EQ(p.eval("try { Headers.prototype.get.call({}, 'a') } catch (e) { e.message }"),
              "dies ist kein Headers-Objekt");
    // A refused value leaves the list as it was.
    EXPECT_EQ(p.eval("try { h.set('a', 'x\\ny') } catch (e) {} h.get('a')"), "x y");
}

TEST(NetHeaders, RecordsAndSequencesAreReadAsScriptsSeeThem) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // A record: own enumerable keys through the Proxy's traps, then every check after every read.
    EXPECT_EQ(p.eval("var log = []; var t = Object.create({ inherited: 'x' }, { a: { value: 'b', enumerable: true },"
                     " hidden: { value: 'h' } }); var px = new Proxy(t, { ownKeys: function (o) { log.push('keys');"
                     " return Reflect.ownKeys(o); }, getOwnPropertyDescriptor: function (o, k) { log.push('desc ' + k);"
                     " return Reflect.getOwnPropertyDescriptor(o, k); }, get: function (o, k, r) { log.push('get ' +"
                     " String(k)); return Reflect.get(o, k, r); } }); var h = new Headers(px); log.join() + ' ' +"
                     " h.get('a') + ' ' + h.has('hidden') + h.has('inherited')"),
              "get Symbol(Symbol.iterator),keys,desc a,get a,desc hidden b falsefalse");
    EXPECT_EQ(p.eval("try { new Headers({ [Symbol('s')]: 'v' }); 'none' } catch (e) { e instanceof TypeError }"), "true");
    // The bad name 'b c' stands between the two getters, yet both run and n is 2, because names
    // are checked only after the whole record was read.
    EXPECT_EQ(p.eval("var n = 0; try { new Headers({ get a() { n++; return 'v'; }, 'b c': 'x', get d() { n++; return 'w'; } });"
                     " 'none' } catch (e) { (e instanceof TypeError) + ' ' + n }"),
              "true 2");
    // A sequence goes through its iterator, a Headers object with one too.
    EXPECT_EQ(p.eval("var src = new Headers([['a', '1']]); src[Symbol.iterator] = function* () { yield ['x', 'y']; };"
                     " var c = new Headers(src); c.get('x') + ' ' + c.has('a')"),
              "y false");
    EXPECT_EQ(p.eval("new Headers(new Set([new Set(['k', 'v'])])).get('k')"), "v");
}

TEST(NetHeaders, ForEachSeesAppendsAndStopsAtAThrow) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The loop follows the live list, so c, added while a is visited, is still seen. The
    // comparison is loose because a non-strict function gets 'arg' boxed as a String object.
    EXPECT_EQ(p.eval("var h = new Headers([['a', '1'], ['b', '2']]); var seen = [], self;"
                     " h.forEach(function (v, k, o) { seen.push(k); self = this; if (k === 'a') h.append('c', '3');"
                     " }, 'arg'); seen.join() + ' ' + (self == 'arg')"),
              "a,b,c true");
    EXPECT_EQ(p.eval("var n = 0; try { h.forEach(function () { n++; throw 'stop'; }); } catch (e) { n + e }"), "1stop");
    // Conversions that throw reach the script and change nothing.
    EXPECT_EQ(p.eval("try { h.set({ toString: function () { throw 'name'; } }, 'v'); } catch (e) { e }"), "name");
    EXPECT_EQ(p.eval("try { new Headers({ get a() { throw 'getter'; } }); } catch (e) { e }"), "getter");
}

TEST(NetHeaders, PrototypeShapeAndNoIteration) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    EXPECT_EQ(p.eval("Object.getOwnPropertyNames(Headers.prototype).join()"), "get,set,append,has,delete,forEach,constructor");
    // No enumerable keys means that for-in over a Headers object does not list the methods.
    EXPECT_EQ(p.eval("Object.keys(Headers.prototype).length + ' ' + Headers.length + ' ' + Headers.prototype.set.length"),
              "0 1 2");
    EXPECT_EQ(p.eval("typeof new Headers()[Symbol.iterator]"), "undefined");
    // Copying with new Headers(other) still works, as the first test shows, so it does not depend
    // on an iterator.
    EXPECT_EQ(p.eval("try { for (var x of new Headers()) {} 'iterable' } catch (e) { e instanceof TypeError }"), "true");
}

TEST(NetHeaders, ManyHeadersAreBounded) {
    // Ten thousand appends with a collection at every allocation outlast the page's time budget.
    if (gc::stress()) GTEST_SKIP() << "too slow with a collection at every allocation";
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The names differ so that no entry is joined to another. Indexes 0 to 9999 fit, and the
    // append with i at 10000 is the one refused.
    EXPECT_EQ(p.eval("var h = new Headers(); var r; try { for (var i = 0; i < 10001; i++) h.append('h' + i, 'v'); r = 'none' }"
                     " catch (e) { r = (e instanceof TypeError) + ' ' + i } r"),
              "true 10000");
    // Endless iterators: the sequence stops at the bound, a pair at its third item.
    EXPECT_EQ(p.eval("var n = 0; try { new Headers({ [Symbol.iterator]: function* () { while (true) { n++; yield ['a', 'b']; } } });"
                     " 'none' } catch (e) { (e instanceof TypeError) + ' ' + n }"),
              "true 10001");
    EXPECT_EQ(p.eval("var m = 0; try { new Headers([(function* () { while (true) { m++; yield 'x'; } })()]); 'none' } catch (e) {"
                     " (e instanceof TypeError) + ' ' + m }"),
              "true 3");
}

}  // namespace
