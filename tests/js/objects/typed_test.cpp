/*
 * Tests typed arrays, ArrayBuffer and DataView, mostly by running short scripts in a host and
 * comparing all they print, with an uncaught error appended after an exclamation mark. The
 * remaining tests call the typed functions directly to look at how bytes are stored, how buffers
 * over external memory are found and detached, and how views are cloned. The fixture keeps one
 * bytecode host and realm for a whole test, while the tier comparison opens a new host for each
 * run. The collector's stress mode outlives a host, so code that turns it on has to put the
 * earlier value back.
 */
#include "js/objects/typed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "js/objects/sclone.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using js_host::End;
using js_host::Outcome;
using val::JsObj;

// The members are public because run_cases, a free function, calls run on the fixture it is given.
class Typed : public ::testing::Test {
public:
    void SetUp() override {
        h = js_host::host_open(1);
        ASSERT_NE(h, nullptr);
        // Read before a test can change the mode, so that TearDown has the right value to return
        // to.
        stress0 = gc::stress();
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    // Runs after a failed ASSERT as well, so a test that leaves early with stress on does not slow
    // or alter the next one.
    void TearDown() override {
        gc::set_stress(stress0);
        js_host::host_close(h);
    }
    // What the script printed, or the uncaught error after it.
    std::string run(const std::string& text) {
        // Output gathers in the host, so the text of the previous case has to go first. The realm
        // is not renewed, which is why each script sets up its own variables.
        h->printed.clear();
        Outcome o = js_host::host_run_script(*h, text);
        // A script that prints 1 and then throws TypeError with message x gives "1\n!TypeError:
        // x", so an unexpected throw shows up in the comparison together with what came before it.
        if (o.end != End::COMPLETED) return h->printed + "!" + o.name + ": " + o.message;
        return h->printed;
    }
    js_host::Host* h = nullptr;
    int stress0 = 0;  // the run's own stress mode (TAMREL_GC_STRESS), restored after each test
};

// printed is the complete output, including the newline that ends each print call.
struct Case {
    const char* what;
    const char* script;
    const char* printed;
};

// EXPECT_EQ rather than ASSERT_EQ lets the later cases run after a mismatch, and what names the
// one that failed.
void run_cases(Typed& t, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(t.run(cases[i].script), cases[i].printed) << cases[i].what;
}

// ---- Element kinds and their conversions at the edges ----

TEST_F(Typed, ElementWritesConvertByKind) {
    // Integer kinds truncate and wrap: in Uint8Array 257 gives 1, -1 gives 255 and 3.9 gives 3.
    // The clamped kind rounds ties to even, so 1.5 and 2.5 both give 2, and 255.5 stops at 255.
    // For float32, 3.4028235677973366e38 lies halfway between the largest finite value and 2^128
    // and goes to infinity; the double just below it stays finite. A write past the end still runs
    // valueOf once before it is dropped. In the last case each view has one element at byte 8, so
    // t[1] reads undefined and joins as an empty field.
    static const Case cases[] = {
        {"clamped rounds half to even and saturates",
         "var u = new Uint8ClampedArray(8); var v = [1.5, 2.5, -0.5, 254.5, 255.5, NaN, -Infinity, Infinity];"
         "for (var i = 0; i < 8; i++) u[i] = v[i]; print(u.join());",
         "2,2,0,254,255,0,0,255\n"},
        {"uint8 wraps modulo 2^8 and truncates", "var a = new Uint8Array(3); a[0] = 257; a[1] = -1; a[2] = 3.9; print(a.join());",
         "1,255,3\n"},
        {"int8 reads 128 as -128", "var a = new Int8Array(1); a[0] = 128; print(a[0]);", "-128\n"},
        {"uint32 and int32 at 2^31 and 2^32",
         "var u = new Uint32Array(2); u[0] = -1; u[1] = 4294967296 + 7; var i = new Int32Array(1); i[0] = 2147483648;"
         "print(u[0], u[1], i[0]);",
         "4294967295 7 -2147483648\n"},
        {"NaN and infinities store 0 in integer kinds",
         "var a = new Int16Array(3); a[0] = NaN; a[1] = Infinity; a[2] = -Infinity; print(a.join());", "0,0,0\n"},
        {"float32 narrows with ties to even and overflows to infinity",
         "var f = new Float32Array(4); f[0] = 0.1; f[1] = Math.pow(2, 128); f[2] = -3.4028235677973366e38;"
         "f[3] = 3.4028235677973362e38; print(f[0], f[1], f[2], f[3]);",
         "0.10000000149011612 Infinity -Infinity 3.4028234663852886e+38\n"},
        {"-0 survives the float kinds and not the integer ones",
         "var f = new Float64Array(1); f[0] = -0; var g = new Float32Array(1); g[0] = -0; var i = new Int8Array(1); i[0] = -0;"
         "print(1 / f[0], 1 / g[0], 1 / i[0]);",
         "-Infinity -Infinity Infinity\n"},
        {"NaN reads back from the float kinds",
         "var f = new Float64Array([NaN]); var g = new Float32Array([NaN]); print(f[0], g[0], f.includes(NaN), f.indexOf(NaN));",
         "NaN NaN true -1\n"},
        {"multi-byte elements are little-endian",
         "var b = new ArrayBuffer(2); new Uint8Array(b).set([0x34, 0x12]); print(new Int16Array(b)[0] === 0x1234);", "true\n"},
        {"a write out of range converts and drops",
         "var n = 0; var a = new Uint8Array(2); a[2] = { valueOf: function () { n++; return 9; } }; print(n, a[2], a.length);",
         "1 undefined 2\n"},
        {"a throwing conversion leaves the element", "var a = new Uint8Array([5]); try { a[0] = Symbol(); } catch (e) { print(e.name); } print(a[0]);",
         "TypeError\n5\n"},
        {"in answers by the length", "var a = new Int8Array(5); print(4 in a, 5 in a, -1 in a);", "true false false\n"},
        {"small integers and doubles of every width through views at offsets",
         "var b = new ArrayBuffer(24); var k = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array,"
         " Uint32Array, Float32Array, Float64Array]; var v = [-129, 300, -1, 65537, -2, 2147483648, -1, 16777217, 2 ** 52 - 1];"
         " var out = []; for (var i = 0; i < 9; i++) { var t = new k[i](b, 8, 1); t[0] = v[i]; t[1] = 5; out.push(t[0], t[1]);"
         " t[0] = 1.75; out.push(t[0]); } print(out.join());",
         "127,,1,44,,1,0,,2,1,,1,65534,,1,-2147483648,,1,4294967295,,1,16777216,,1.75,4503599627370495,,1.75\n"},
    };
    run_cases(*this, cases, sizeof(cases) / sizeof(cases[0]));
}

// ---- Construction and range checks ----

TEST_F(Typed, ConstructorsCheckOffsetsAndLengths) {
    // Without a length the view takes the rest: 8 bytes from offset 2 make (8 - 2) / 2 = 3 int16
    // elements, and a rest that does not divide evenly is refused. With one, offset 4 plus 2 * 4
    // bytes ends at 12, past 8. Fractions are cut before the sign is tested, so -0.5 is 0 while -4
    // throws. Two upper limits give different messages: 2 ** 40 is a valid index but too long for
    // a buffer, 1e20 is no index at all. Copying between kinds converts each element: 300.7
    // becomes 44 in Uint8Array, 255 when clamped.
    static const Case cases[] = {
        {"offset and rest", "print(new Int16Array(new ArrayBuffer(8), 2).length);", "3\n"},
        {"unaligned offset", "try { new Int16Array(new ArrayBuffer(8), 3); } catch (e) { print(e.name, e.message); }",
         "RangeError start offset is not a multiple of size\n"},
        {"rest not a multiple", "try { new Int16Array(new ArrayBuffer(7)); } catch (e) { print(e.message); }",
         "buffer length is not a multiple of size\n"},
        {"offset past the end", "try { new Int32Array(new ArrayBuffer(8), 12); } catch (e) { print(e.message); }",
         "start offset is outside the buffer\n"},
        {"view past the end", "try { new Int32Array(new ArrayBuffer(8), 4, 2); } catch (e) { print(e.message); }",
         "view is outside the buffer\n"},
        {"a huge length overflows no product",
         "try { new Float64Array(new ArrayBuffer(8), 0, 9007199254740991); } catch (e) { print(e.message); }",
         "view is outside the buffer\n"},
        {"a negative offset or length is a RangeError",
         "try { new Int32Array(new ArrayBuffer(8), -4); } catch (e) { print(e.name, e.message); }"
         "try { new Int32Array(new ArrayBuffer(8), 0, -1); } catch (e) { print(e.name, e.message); }"
         "print(new Int32Array(new ArrayBuffer(8), -0.5, -0.9).length);",
         "RangeError Invalid index\nRangeError Invalid index\n0\n"},
        {"lengths from values", "print(new Int8Array(undefined).length, new Int8Array(null).length, new Int8Array('3').length, new Int8Array(2.9).length);",
         "0 0 3 2\n"},
        {"a length past the limit is a RangeError", "try { new Float64Array(1e15); } catch (e) { print(e.name, e.message); }",
         "RangeError Invalid typed array length\n"},
        {"an ArrayBuffer past the limit is a RangeError", "try { new ArrayBuffer(2 ** 40); } catch (e) { print(e.name, e.message); }",
         "RangeError Invalid array buffer length\n"},
        {"an ArrayBuffer length past 2^53 - 1 is not an index", "try { new ArrayBuffer(1e20); } catch (e) { print(e.name, e.message); }",
         "RangeError Invalid index\n"},
        {"without new", "try { Int8Array(4); } catch (e) { print(e.name, e.message); }", "TypeError Constructor requires 'new'\n"},
        {"copy of another kind", "var s = new Float64Array([300.7, -1]); print(new Uint8Array(s).join(), new Uint8ClampedArray(s).join());",
         "44,255 255,0\n"},
        {"from an iterable of strings", "print(new Float32Array(['1.5', 'x']).join());", "1.5,NaN\n"},
        {"an array-like without an iterator is refused", "try { new Int8Array({ length: 2 }); } catch (e) { print(e.name); }",
         "TypeError\n"},
        {"views share a buffer", "var b = new ArrayBuffer(4); var x = new Uint8Array(b); var y = new Uint16Array(b); x[1] = 1; print(y[0]);",
         "256\n"},
    };
    run_cases(*this, cases, sizeof(cases) / sizeof(cases[0]));
}

// ---- ArrayBuffer and DataView ----

TEST_F(Typed, BufferAndDataViewMethods) {
    // Negative slice bounds count from the end: slice(2, -2) of 10 bytes covers 2 to 8, and an end
    // before the start gives an empty buffer. A DataView may start exactly at the end, with length
    // 0, but not one byte later. Its accessors are big-endian unless told otherwise, so the bytes
    // 0x12 0x34 read as 0x1234 = 4660, or as 0x3412 = 13330 with true. An int32 at 4 uses the last
    // four of 8 bytes; at 5 it would need a ninth. In the range case n stays 0 because the index
    // is rejected before the value converts.
    static const Case cases[] = {
        {"buffer lengths", "print(new ArrayBuffer(-0.5).byteLength, new ArrayBuffer('8').byteLength, new ArrayBuffer(2.5).byteLength);"
                           "try { new ArrayBuffer(-5); } catch (e) { print(e.name, e.message); }",
         "0 8 2\nRangeError Invalid index\n"},
        {"slice", "var b = new ArrayBuffer(10); print(b.slice(2, -2).byteLength, b.slice(5, 2).byteLength, b.slice(-3).byteLength, b.slice().byteLength);",
         "6 0 3 10\n"},
        {"slice copies", "var b = new ArrayBuffer(10); new Uint8Array(b)[9] = 7; var c = b.slice(); new Uint8Array(c)[9] = 1; print(new Uint8Array(b)[9], new Uint8Array(c)[9]);",
         "7 1\n"},
        {"isView", "print(ArrayBuffer.isView(new Int8Array(1)), ArrayBuffer.isView(new DataView(new ArrayBuffer(1))), ArrayBuffer.isView(new ArrayBuffer(1)), ArrayBuffer.isView());",
         "true true false false\n"},
        {"DataView bounds", "var b = new ArrayBuffer(8); print(new DataView(b, 4).byteLength, new DataView(b, 8).byteLength);"
                            "try { new DataView(b, 9); } catch (e) { print(e.message); }"
                            "try { new DataView(b, 4, 5); } catch (e) { print(e.message); }",
         "4 0\nStart offset is outside the buffer\nInvalid DataView length\n"},
        {"byte order", "var d = new DataView(new ArrayBuffer(8)); d.setUint8(0, 0x12); d.setUint8(1, 0x34); print(d.getInt16(0), d.getInt16(0, true), d.getUint8(-0.5));",
         "4660 13330 18\n"},
        {"set then get", "var d = new DataView(new ArrayBuffer(8)); d.setFloat32(0, 1.5); var a = d.getUint32(0); d.setInt16(0, -1); var b = d.getUint16(0);"
                         "d.setUint32(0, 4294967296 + 5); print(a, b, d.getUint32(0)); d.setFloat64(0, -2.5, true); print(d.getFloat64(0, true));",
         "1069547520 65535 5\n-2.5\n"},
        {"index range", "var d = new DataView(new ArrayBuffer(8)); print(d.getInt32(4)); try { d.getInt32(5); } catch (e) { print(e.name, e.message); }",
         "0\nRangeError Offset is outside the DataView\n"},
        {"range before value", "var n = 0; var d = new DataView(new ArrayBuffer(8)); try { d.setUint8(100, { valueOf: function () { n++; } }); } catch (e) { print(e.name, n); }",
         "RangeError 0\n"},
        {"receiver checks", "try { DataView.prototype.getInt8.call({}, 0); } catch (e) { print(e.message); }"
                            "try { ArrayBuffer.prototype.slice.call({}); } catch (e) { print(e.message); }"
                            "try { Int8Array.prototype.join.call([]); } catch (e) { print(e.message); }",
         "this is not a DataView\nthis is not an ArrayBuffer\nthis is not a typed array\n"},
    };
    run_cases(*this, cases, sizeof(cases) / sizeof(cases[0]));
}

// ---- Detaching ----

TEST_F(Typed, DetachedBuffersReadUndefinedAndThrowForDataViews) {
    // Detaching empties the buffer but leaves the typed array's length at 8: every element reads
    // undefined, so join prints seven commas. includes compares those reads and finds undefined,
    // while indexOf treats the elements as absent and answers -1. DataView accesses throw, yet its
    // length and offset getters keep 6 and 2. The constructor must look at the buffer after
    // converting the length, since valueOf may detach it. forEach goes on to the length it started
    // with, passing 1 and then undefined twice.
    static const Case cases[] = {
        {"typed arrays over a detached buffer",
         "var b = new ArrayBuffer(8); var a = new Uint8Array(b); a[0] = 3; $262.detachArrayBuffer(b);"
         "a[0] = 4; print(a[0], a.length, b.byteLength, a.join(), a.includes(undefined), a.indexOf(undefined), a.includes(0));",
         "undefined 8 0 ,,,,,,, true -1 false\n"},
        {"DataView access throws, getters keep their values",
         "var b = new ArrayBuffer(8); var d = new DataView(b, 2); $262.detachArrayBuffer(b);"
         "try { d.getInt8(0); } catch (e) { print(e.name, e.message); } print(d.byteLength, d.byteOffset);",
         "TypeError ArrayBuffer is detached\n6 2\n"},
        {"a view on a detached buffer is refused", "var b = new ArrayBuffer(8); $262.detachArrayBuffer(b); try { new Int8Array(b); } catch (e) { print(e.message); }",
         "ArrayBuffer is detached\n"},
        {"a length conversion that detaches the buffer",
         "var b = new ArrayBuffer(8); try { new Int16Array(b, 0, { valueOf: function () { $262.detachArrayBuffer(b); return 1; } }); }"
         " catch (e) { print(e.name, e.message); }",
         "TypeError ArrayBuffer is detached\n"},
        {"slice of a detached buffer is empty", "var b = new ArrayBuffer(8); $262.detachArrayBuffer(b); print(b.slice().byteLength);", "0\n"},
        {"a callback that detaches", "var b = new ArrayBuffer(3); var a = new Uint8Array(b); a.set([1, 2, 3]); var seen = [];"
                                     "a.forEach(function (v, i) { seen.push(v); if (i === 0) $262.detachArrayBuffer(b); }); print(seen.join());",
         "1,,\n"},
    };
    run_cases(*this, cases, sizeof(cases) / sizeof(cases[0]));
}

// ---- Prototype methods ----

TEST_F(Typed, PrototypeMethods) {
    // The overlapping set must act as if the source were read first: copying forward element by
    // element would give 1,1,1,1 in place of 1,1,2,3. A source that is too large is refused before
    // any store, which the later 9,0 proves, as a partial copy would have left a 2. fill converts
    // its value anew for each element, hence 1,2,3 from one counter. The default sort is numeric,
    // with -0 before 0 and NaN last; a comparator that returns NaN counts as equal. map stores
    // into its own kind, so 260 becomes 4, or 255 when clamped.
    static const Case cases[] = {
        {"empty arrays", "var e = new Int8Array(0); print(e.join() === '', e.indexOf(0), e.lastIndexOf(0), e.includes(0), e.every(Boolean), e.some(Boolean), e.find(Boolean), e.findIndex(Boolean));"
                         "try { e.reduce(function () {}); } catch (x) { print(x.message); } print(e.reduce(function () {}, 7));",
         "true -1 -1 false true false undefined -1\nReduce of empty array with no value\n7\n"},
        {"at", "var a = new Int8Array([1, 2, 3]); print(a.at(-1), a.at(3), a.at(-4));", "3 undefined undefined\n"},
        {"set checks before it writes", "var a = new Uint8Array(2); try { a.set([1, 2, 3]); } catch (e) { print(e.message); } a.set([9], -0.5); print(a.join());"
                                       "try { a.set([1], -1); } catch (e) { print(e.name, e.message); }"
                                       "try { a.set([], Infinity); } catch (e) { print(e.name, e.message); }",
         "source is too large\n9,0\nRangeError offset is negative\nRangeError source is too large\n"},
        {"set between overlapping views", "var a = new Uint8Array([1, 2, 3, 4]); a.set(a.subarray(0, 3), 1); print(a.join());", "1,1,2,3\n"},
        {"set the other way", "var a = new Uint8Array([1, 2, 3, 4]); a.set(a.subarray(1), 0); print(a.join());", "2,3,4,4\n"},
        {"subarray shares", "var a = new Int16Array(4); var s = a.subarray(1, 3); s[0] = 5; print(a[1], s.byteOffset, s.length);", "5 2 2\n"},
        {"fill converts at every store", "var n = 0; var a = new Int8Array(3); a.fill({ valueOf: function () { return ++n; } }); print(a.join(), n);",
         "1,2,3 3\n"},
        {"fill with a throwing value", "var a = new Int8Array(3); try { a.fill({ valueOf: function () { throw 1; } }); } catch (e) { print(e); } print(a.join());",
         "1\n0,0,0\n"},
        {"search starts", "var a = new Int8Array([1, 2, 1]); print(a.lastIndexOf(1), a.indexOf(1, Infinity), a.lastIndexOf(1, Infinity), a.lastIndexOf(1, -Infinity), a.indexOf(1, -2));",
         "2 -1 2 -1 2\n"},
        {"default sort", "var f = new Float64Array([3, NaN, -0, 0, -1]); f.sort(); print(f.join(), 1 / f[1], 1 / f[2]);",
         "-1,0,0,3,NaN -Infinity Infinity\n"},
        {"sort with a comparator and with a string", "var a = new Int8Array([3, 1, 2]); a.sort(function (x, y) { return y - x; }); print(a.join());"
                                                   "a.sort('x'); print(a.join()); a.sort(function () { return NaN; }); print(a.join());",
         "3,2,1\n1,2,3\n1,2,3\n"},
        {"map wraps and clamps", "print(new Uint8Array([250]).map(function (v) { return v + 10; })[0], new Uint8ClampedArray([250]).map(function (v) { return v + 10; })[0]);",
         "4 255\n"},
        {"filter and reduce", "var a = new Int32Array([1, 2, 3, 4]); print(a.filter(function (v) { return v % 2; }).join(), a.reduce(function (s, v) { return s + v; }));",
         "1,3 10\n"},
        {"copyWithin and reverse", "var a = new Int8Array([1, 2, 3, 4, 5]); a.copyWithin(0, 3); print(a.join()); a.reverse(); print(a.join());",
         "4,5,3,4,5\n5,4,3,5,4\n"},
        {"slice makes a copy", "var a = new Float32Array([1, 2, 3]); var s = a.slice(1); s[0] = 9; print(a.join(), s.join(), s.constructor === Float32Array);",
         "1,2,3 9,3 true\n"},
        {"of and from", "print(Int16Array.of(1, 2, 3).length, Int16Array.of().length, Uint8Array.from('12').join(), Int8Array.from.call(undefined, [1]).constructor === Uint8Array,"
                        "Int8Array.from([1, 2], function (v, i) { return v * 10 + i; }).join(), Int8Array.from([1], 5).join());",
         "3 0 1,2 true 10,21 1\n"},
        {"join and toString", "var a = new Uint16Array([1, 2]); print(a.join(' - '), a.toString(), String(a));", "1 - 2 1,2 1,2\n"},
    };
    run_cases(*this, cases, sizeof(cases) / sizeof(cases[0]));
}

// ---- Installation ----

TEST_F(Typed, InstallationShapes) {
    // All kinds share one prototype object between their own and Object.prototype; it holds the
    // getters and has no constructor of its own, so the lookup ends at Object. Assigning b[0] on
    // an ArrayBuffer makes an ordinary property named 0 and touches no byte: the key is listed,
    // yet the view over the same buffer still reads sixteen zeros.
    static const Case cases[] = {
        {"prototype chain", "var p = Object.getPrototypeOf(Int8Array.prototype); print(p === Object.getPrototypeOf(Float64Array.prototype), Object.getPrototypeOf(p) === Object.prototype, p.constructor === Object);",
         "true true true\n"},
        {"constructors", "print(Object.getPrototypeOf(Int8Array) === Function.prototype, Int8Array.hasOwnProperty('from'), Int8Array.prototype.constructor === Int8Array);",
         "true true true\n"},
        {"BYTES_PER_ELEMENT", "var d = Object.getOwnPropertyDescriptor(Float64Array.prototype, 'BYTES_PER_ELEMENT'); print(Int8Array.BYTES_PER_ELEMENT, d.value, d.writable, d.enumerable, d.configurable);",
         "1 8 false false false\n"},
        {"lengths", "print(Int8Array.length, ArrayBuffer.length, DataView.length, Int8Array.from.length, Int8Array.of.length, DataView.prototype.setInt8.length);",
         "3 1 1 1 0 2\n"},
        {"getters", "var d = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Int8Array.prototype), 'byteLength'); print(d.get.name, d.get.length, d.set);",
         "byteLength 0 undefined\n"},
        {"a buffer's bytes are no properties", "var b = new ArrayBuffer(16); b[0] = 5; var u = new Uint8Array(b);"
                                               "print(Object.keys({...b}).join(), Object.getOwnPropertyNames(b).join(), u.join());",
         "0 0 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"},
        {"tags", "print(Object.prototype.toString.call(new Int8Array(1)), Object.prototype.toString.call(new ArrayBuffer(1)), Object.prototype.toString.call(new DataView(new ArrayBuffer(1))));",
         "[object Int8Array] [object ArrayBuffer] [object DataView]\n"},
    };
    run_cases(*this, cases, sizeof(cases) / sizeof(cases[0]));
}

// ---- Stores and external buffers ----

TEST_F(Typed, OrdinaryStoresPackBytesIntoWords) {
    Result<JsObj*> b = typed::ab_new_bytes(h->realm, 13);
    ASSERT_TRUE(b.ok());
    gc::GcVec* s = typed::ab_bytes(b.value);
    // Words hold 8 bytes, so 13 bytes round up to two words.
    EXPECT_EQ(gc::vec_len(s), 2u);
    // Byte 15 is past the buffer's length of 13 but still inside the second word, so it can be
    // read and is 0. This level checks against the words, not the buffer's length.
    EXPECT_EQ(typed::buf_get_byte(s, 15), 0u);
    // Byte 9 is byte 1 of word 1, and the lowest byte comes first, so 0xAB lands eight bits up.
    typed::buf_set_byte(s, 9, 0xAB);
    EXPECT_EQ(gc::vec_get(s, 1), 0xAB00u);
    // Only the low eight bits are kept: 0x1FF stores 0xFF.
    typed::buf_set_byte(s, 0, 0x1FF);
    EXPECT_EQ(typed::buf_get_byte(s, 0), 0xFFu);
    typed::buf_set_byte(s, 16, 1);  // past the words: dropped
    EXPECT_EQ(typed::buf_get_byte(s, 16), 0u);
    // An empty buffer must still hand out a store that can be asked for byte 0.
    Result<JsObj*> z = typed::ab_new_bytes(h->realm, 0);
    ASSERT_TRUE(z.ok());
    EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(z.value), 0), 0u);
    typed::ab_extern_trennen(b.value);  // an ordinary buffer stays attached
    EXPECT_EQ(typed::ab_len(b.value), 13u);
}

// Each buffer covers one row of four bytes whose first byte is its index plus 1, so a lookup that
// found the wrong entry would return another row's number. The memory is read in place and is
// static, so it outlives the buffers.
TEST_F(Typed, ExternalBuffersFindTheirBytesAndDetach) {
    static uint8_t mem[17][4];
    // Entries from elsewhere in the process may still be in the table, so counts are compared with
    // this one rather than with zero.
    const uint64_t before = typed::ext_count();
    // The rooted vector is what keeps the buffers alive between the loops, because being listed in
    // the table does not.
    Result<gc::GcVec*> keep = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(keep.ok());
    ASSERT_EQ(gc::root_add(&keep.value), STATUS_OK);
    for (int i = 0; i < 17; i++) {
        mem[i][0] = uint8_t(i + 1);
        Result<JsObj*> b = typed::ab_new_extern(h->realm, mem[i], 4);
        ASSERT_TRUE(b.ok());
        ASSERT_EQ(gc::vec_push(keep.value, val::as_value(b.value)), STATUS_OK);
    }
    EXPECT_EQ(typed::ext_count(), before + 17);
    for (int i = 0; i < 17; i++) {
        JsObj* b = val::as_obj(gc::vec_get(keep.value, i));
        EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(b), 0), uint32_t(i + 1)) << i;
        EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(b), 4), 0u);  // at the length
    }
    JsObj* first = val::as_obj(gc::vec_get(keep.value, 0));
    JsObj* second = val::as_obj(gc::vec_get(keep.value, 1));
    // The rows lie next to each other, so a write to index 4 of row 1 without a length check would
    // land in the first byte of row 2 and replace its 3.
    typed::buf_set_byte(typed::ab_bytes(second), 4, 9);
    EXPECT_EQ(mem[2][0], 3);  // the write at the length reached nothing
    // Detaching twice must be harmless: the second call finds nothing to remove, and the count
    // falls by one, not two.
    typed::ab_extern_trennen(first);
    typed::ab_extern_trennen(first);
    EXPECT_TRUE(typed::ab_detached(first));
    EXPECT_EQ(typed::ab_len(first), 0u);
    EXPECT_EQ(typed::ext_count(), before + 16);
    // Starts at 1 because the first buffer is detached. Removing its entry must leave the other
    // sixteen reachable.
    for (int i = 1; i < 17; i++) {
        JsObj* b = val::as_obj(gc::vec_get(keep.value, i));
        EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(b), 0), uint32_t(i + 1)) << i;
        // alternating with the second replaces the cache each time
        EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(second), 0), 2u);
    }
    // The root is the address of a local, so it has to be taken out before this function returns.
    gc::root_remove(&keep.value);
}

// The table's entries do not keep their buffers; a buffer reclaimed while attached takes its
// entry with it, so a later marker at the same address cannot find it.
__attribute__((noinline)) uint64_t make_lost_extern(val::Realm* realm, uint8_t* mem) {
    // Kept out of line so that the plain pointer to the buffer lives in this frame only, which is
    // gone on return. The caller gets just the disguised address of its byte marker, or 0 when the
    // buffer could not be made.
    Result<JsObj*> b = typed::ab_new_extern(realm, mem, 8);
    if (!b.ok()) return 0;
    // Hidden from the conservative stack scan.
    return reinterpret_cast<uint64_t>(typed::ab_bytes(b.value)) ^ 0x5555555555555555ull;
}

// Creates buffers that nothing refers to, lets the collector take them, and then asks the table
// for their old marker addresses. All four cover the same memory, so an entry belongs to a buffer,
// not to the bytes behind it.
TEST_F(Typed, ReclaimedExternalBuffersLeaveNoEntry) {
    static uint8_t mem[8] = {42};
    gc::set_stress(1);
    const uint64_t before = typed::ext_count();
    uint64_t hidden[4];
    for (uint64_t& w : hidden) {
        w = make_lost_extern(h->realm, mem);
        ASSERT_NE(w, 0u);
    }
    gc::set_stress(stress0);
    for (int i = 0; i < 3; i++) gc::collect();
    // Less or equal, because these collections may also reclaim buffers left over from before the
    // test and bring the count below its start.
    EXPECT_LE(typed::ext_count(), before);
    for (uint64_t w : hidden) {
        uint8_t* base = nullptr;
        uint64_t len = 0;
        // The address is restored only for the call and serves purely as a key to look up; 0 means
        // no entry was found.
        EXPECT_EQ(typed::ext_finden(reinterpret_cast<void*>(w ^ 0x5555555555555555ull), &base, &len), 0);
    }
    // New external buffers made under stress still find their bytes.
    gc::set_stress(1);
    Result<JsObj*> b = typed::ab_new_extern(h->realm, mem, 8);
    ASSERT_TRUE(b.ok());
    // Making the second buffer under stress gives the collector a chance to run while b is in use,
    // and b's entry must come through that; both are read afterwards.
    Result<JsObj*> c = typed::ab_new_extern(h->realm, mem, 8);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(b.value), 0), 42u);
    EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(c.value), 0), 42u);
    gc::set_stress(stress0);
}

// map allocates its result and then calls back into script, so the source and the new array both
// have to stay reachable while collections run. The doubled values are 3 and 5; the view reads the
// 5 at byte 8, the second float64, in the little-endian order that typed arrays use.
TEST_F(Typed, ScriptsSurviveCollectionStress) {
    gc::set_stress(1);
    EXPECT_EQ(run("var a = new Float64Array([1.5, 2.5]); var b = a.map(function (v) { return v * 2; });"
                  "var d = new DataView(b.buffer); print(b.join(), d.getFloat64(8, true), a.slice(1).join());"),
              "3,5 5 2.5\n");
    gc::set_stress(stress0);
}

// ---- Structured clone ----

TEST_F(Typed, StructuredCloneCopiesBuffersAndKeepsViewsTogether) {
    val::Realm* realm = h->realm;
    Result<JsObj*> b = typed::ab_new_bytes(realm, 12);
    ASSERT_TRUE(b.ok());
    // The uint16 view covers bytes 2 to 8 and the DataView bytes 4 to 12, so they overlap, and
    // different offsets show whether each one keeps its own.
    Result<JsObj*> v = typed::ta_new_on(realm, typed::K_UINT16, b.value, 2, 3);
    ASSERT_TRUE(v.ok());
    Result<JsObj*> d = typed::dv_new_on(realm, b.value, 4, 8);
    ASSERT_TRUE(d.ok());
    // Element 0 starts at byte 2 of the buffer, so 0x34 goes there and 0x12 into byte 3.
    ASSERT_TRUE(typed::ta_set_index(realm, v.value, 0, val::smi_new(0x1234)).ok());
    Result<JsObj*> arr = val::array_new(realm);
    ASSERT_TRUE(arr.ok());
    // The views come before the buffer, so the clone first reaches the buffer through a view.
    // Meeting it again through the DataView and then directly must give the same copy, which the
    // identity checks below test.
    for (JsObj* o : {v.value, d.value, b.value}) ASSERT_EQ(val::elems_push(realm, arr.value, val::as_value(o)), STATUS_OK);
    arr.value->length = 3;
    Result<uint64_t> c = sclone::sclone(realm, val::as_value(arr.value));
    ASSERT_TRUE(c.ok());
    JsObj* ca = val::as_obj(c.value);
    ASSERT_NE(ca, nullptr);
    JsObj* cv = val::as_obj(val::elems_get(realm, ca, 0));
    JsObj* cd = val::as_obj(val::elems_get(realm, ca, 1));
    JsObj* cb = val::as_obj(val::elems_get(realm, ca, 2));
    ASSERT_TRUE(cv && cd && cb);
    EXPECT_NE(cb, b.value);
    EXPECT_EQ(typed::ta_buffer(cv), cb);
    EXPECT_EQ(typed::ta_buffer(cd), cb);
    EXPECT_EQ(typed::ta_kind(cv), typed::K_UINT16);
    EXPECT_EQ(typed::ta_offset(cv), 2u);
    EXPECT_EQ(typed::ta_len(cv), 3u);
    // A DataView keeps its byte offset in node and its byte length in length.
    EXPECT_EQ(val::full(cd)->node, 4u);
    EXPECT_EQ(cd->length, 8u);
    EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(cb), 2), 0x34u);
    EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(cb), 3), 0x12u);
    typed::buf_set_byte(typed::ab_bytes(cb), 2, 0);  // the copy is its own
    // The source still has the old byte, so the clone's store is separate and not shared.
    EXPECT_EQ(typed::buf_get_byte(typed::ab_bytes(b.value), 2), 0x34u);
}

// ---- Budgets ----

// ---- Element reads and writes by index in every executor ----

// What the script printed in a fresh host of the tier (0 the tree evaluator, 1 bytecode), with
// the collector stressed when asked.
std::string run_tier(uint8_t bc, const char* script, int stress) {
    // A new host for each run keeps detached buffers and changed prototypes of one script away
    // from the next.
    js_host::Host* h = js_host::host_open(bc);
    if (h == nullptr || !js_host::host_new_realm(*h)) return "no host";
    // Stress is turned on after the realm has been built, so it weighs on the script alone, and it
    // goes back right after the run.
    const int stress0 = gc::stress();
    if (stress) gc::set_stress(1);
    Outcome o = js_host::host_run_script(*h, script);
    gc::set_stress(stress0);
    // The output is copied before the host that owns it is closed.
    std::string out = o.end == End::COMPLETED ? h->printed : h->printed + "!" + o.name + ": " + o.message;
    js_host::host_close(h);
    return out;
}

// Loops in functions, so the bytecode tier runs the indexed reads and writes of its loop.
const Case INDEXED[] = {
    {"every kind stores and reads back numbers at its edges",
     "var K = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array,"
     "  Float32Array, Float64Array];"
     "var V = [0, -0, 1, -1, 127, 128, 255, 256, -129, 32767, 32768, 65535, 65536, 2147483647, 2147483648,"
     "  4294967295, 4294967296, -2147483649, 0.5, 1.5, 2.5, -1.5, 255.5, 1e20, -1e20, 0.1, 3.4e38, 3.5e38,"
     "  1e-46, NaN, Infinity, -Infinity, 9007199254740993];"
     "function run(C) { var a = new C(V.length), out = [];"
     "  for (var i = 0; i < V.length; i++) a[i] = V[i];"
     "  for (var i = 0; i < V.length; i++) { var x = a[i]; out.push(x === 0 && 1 / x < 0 ? '-0' : String(x)); }"
     "  return out.join(); }"
     "for (var k = 0; k < K.length; k++) print(run(K[k]));",
     "0,0,1,-1,127,-128,-1,0,127,-1,0,-1,0,-1,0,-1,0,-1,0,1,2,-1,-1,0,0,0,0,0,0,0,0,0,0\n"
     "0,0,1,255,127,128,255,0,127,255,0,255,0,255,0,255,0,255,0,1,2,255,255,0,0,0,0,0,0,0,0,0,0\n"
     "0,0,1,0,127,128,255,255,0,255,255,255,255,255,255,255,255,0,0,2,2,0,255,255,0,0,255,255,0,0,255,0,255\n"
     "0,0,1,-1,127,128,255,256,-129,32767,-32768,-1,0,-1,0,-1,0,-1,0,1,2,-1,255,0,0,0,0,0,0,0,0,0,0\n"
     "0,0,1,65535,127,128,255,256,65407,32767,32768,65535,0,65535,0,65535,0,65535,0,1,2,65535,255,0,0,0,0,0,0,0,0,0,0\n"
     "0,0,1,-1,127,128,255,256,-129,32767,32768,65535,65536,2147483647,-2147483648,-1,0,2147483647,0,1,2,-1,255,"
     "1661992960,-1661992960,0,0,0,0,0,0,0,0\n"
     "0,0,1,4294967295,127,128,255,256,4294967167,32767,32768,65535,65536,2147483647,2147483648,4294967295,0,"
     "2147483647,0,1,2,4294967295,255,1661992960,2632974336,0,0,0,0,0,0,0,0\n"
     "0,-0,1,-1,127,128,255,256,-129,32767,32768,65535,65536,2147483648,2147483648,4294967296,4294967296,"
     "-2147483648,0.5,1.5,2.5,-1.5,255.5,100000002004087730000,-100000002004087730000,0.10000000149011612,"
     "3.3999999521443642e+38,Infinity,0,NaN,Infinity,-Infinity,9007199254740992\n"
     "0,-0,1,-1,127,128,255,256,-129,32767,32768,65535,65536,2147483647,2147483648,4294967295,4294967296,"
     "-2147483649,0.5,1.5,2.5,-1.5,255.5,100000000000000000000,-100000000000000000000,0.1,3.4e+38,3.5e+38,"
     "1e-46,NaN,Infinity,-Infinity,9007199254740992\n"},
    {"indices past the length, as strings or as -0 take the general path",
     "function run() { var a = new Int16Array(4), out = [];"
     "  for (var i = 0; i < 6; i++) a[i] = i * 3 - 3;"
     "  a['2'] = 9; a[-0] = 5; a[2 ** 33] = 1;"
     "  for (var i = 0; i < 6; i++) out.push(a[i]);"
     "  out.push(a['2'], a[-0], a[2 ** 33]);"
     "  return out.join(); }"
     "print(run());",
     "5,0,9,6,,,9,5,\n"},
    {"values that are not numbers convert, running valueOf once per store",
     "function run() { var a = new Float64Array(3), f = new Uint8Array(3), n = 0;"
     "  var v = { valueOf: function () { n++; return 2.75; } };"
     "  for (var i = 0; i < 3; i++) { a[i] = v; f[i] = i == 0 ? '300' : i == 1 ? true : null; }"
     "  return [a.join(), f.join(), n].join(' '); }"
     "print(run());",
     "2.75,2.75,2.75 44,1,0 3\n"},
    {"a detach in the middle of a loop turns reads to undefined and drops writes",
     "function run() { var a = new Float64Array(8), u = new Uint32Array(a.buffer, 8, 4), out = [];"
     "  for (var i = 0; i < 8; i++) { if (i == 5) $262.detachArrayBuffer(a.buffer); a[i] = i + 0.25; }"
     "  for (var i = 0; i < 4; i++) { u[i] = i; out.push(a[i], u[i]); }"
     "  return out.join() + ' ' + a.buffer.byteLength; }"
     "print(run());",
     ",,,,,,, 0\n"},
    {"reads before the detach see the values written",
     "function run() { var b = new ArrayBuffer(16), d = new Float64Array(b), s = 0;"
     "  for (var i = 0; i < 4; i++) { if (i < 2) d[i] = i + 0.5; s += d[i & 1];"
     "    if (i == 2) $262.detachArrayBuffer(b); }"
     "  return s + ' ' + d[0]; }"
     "print(run());",
     "NaN undefined\n"},
    {"views at offsets share their bytes, little-endian",
     "function run() { var b = new ArrayBuffer(12), u8 = new Uint8Array(b), i32 = new Int32Array(b, 4, 2);"
     "  var f32 = new Float32Array(b, 8, 1);"
     "  for (var i = 0; i < 12; i++) u8[i] = i * 17;"
     "  var out = [i32[0], i32[1], f32[0]]; i32[1] = -1; f32[0] = -0;"
     "  for (var i = 0; i < 12; i++) out.push(u8[i]);"
     "  return out.join(); }"
     "print(run());",
     "2003195204,-1146447480,-0.005206290632486343,0,17,34,51,68,85,102,119,0,0,0,128\n"},
    {"other receivers and an index past the length read their own properties",
     "function run() { var arr = [1, 2], o = { 0: 'x' }, t = new Uint8Array(2), out = [];"
     "  Object.prototype[5] = 'p'; var xs = [arr, o, t];"
     "  for (var k = 0; k < xs.length; k++) out.push(xs[k][0], xs[k][5]);"
     "  delete Object.prototype[5]; return out.join(); }"
     "print(run());",
     "1,p,x,p,0,\n"},
};

// Each script must print the same text in the tree evaluator, in bytecode and in bytecode with
// collections forced. In the script that sums around a detach, s is 0.5, 2 and 2.5 before the
// buffer goes; the next read is undefined and turns the sum into NaN. In the one with views at
// offsets, bytes 68, 85, 102 and 119 form 0x77665544 = 2003195204, and storing -0 as a float32
// overwrites the -1 at bytes 8 to 11 with 0,0,0,128.
TEST(TypedIndexed, TiersAgreeAndStressDoesNotMoveBytes) {
    for (const Case& c : INDEXED) {
        EXPECT_EQ(run_tier(0, c.script, 0), c.printed) << "tree: " << c.what;
        EXPECT_EQ(run_tier(1, c.script, 0), c.printed) << "bc: " << c.what;
        EXPECT_EQ(run_tier(1, c.script, 1), c.printed) << "bc, stress: " << c.what;
    }
}

// Lengths, offsets and indices of ArrayBuffer, the typed arrays and DataView are indices: a
// negative one, or one past 2^53 - 1, is a RangeError, thrown before anything that follows it
// (the buffer's detached state, a value's conversion); -0.9 is 0 and undefined is 0.
TEST(TypedTiers, LengthsOffsetsAndIndicesAreIndices) {
    // Eight sites times four bad values give the 32 letters, each the first of the error's name,
    // so a TypeError would show as T. Once b is detached, getInt8(-1) still gives a RangeError and
    // getInt8(0) a TypeError, which fixes the order of the two checks. Offset 2 is misaligned for
    // int32 and throws with n still 0, before the length converts. For set on four elements,
    // offset 3 plus one element just fits and 4 does not; Infinity is not negative, so it is the
    // size test that refuses it.
    static const tier_cases::Case cases[] = {
        {"negative and huge values throw at every site",
         "var b = new ArrayBuffer(8), d = new DataView(b), out = [];"
         " var sites = [function (v) { return new ArrayBuffer(v); }, function (v) { return new Uint8Array(v); },"
         "  function (v) { return new Int16Array(b, v); }, function (v) { return new Int16Array(b, 0, v); },"
         "  function (v) { return new DataView(b, v); }, function (v) { return new DataView(b, 0, v); },"
         "  function (v) { return d.getInt8(v); }, function (v) { return d.setUint16(v, 1); }];"
         " for (var i = 0; i < sites.length; i++) for (var v of [-1, -Infinity, 2 ** 53, Infinity])"
         "  try { sites[i](v); out.push('ok'); } catch (e) { out.push(e.name[0]); }"
         " print(out.join(''));",
         "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\n"},
        {"small negatives, undefined and strings are 0 or their value",
         "var b = new ArrayBuffer(8); print(new ArrayBuffer(-0.9).byteLength, new ArrayBuffer().byteLength,"
         " new Uint8Array(-0.5).length, new Uint8Array(b, -0.5, undefined).length, new DataView(b, '2').byteLength,"
         " new DataView(b).getInt8(-0.9));",
         "0 0 0 8 6 0\n"},
        {"the index is checked before the buffer and before the value",
         "var b = new ArrayBuffer(8), d = new DataView(b), n = 0, v = { valueOf: function () { n++; return 1; } };"
         " try { d.setInt8(-1, v); } catch (e) { print(e.name, n); } $262.detachArrayBuffer(b);"
         " try { d.getInt8(-1); } catch (e) { print(e.name); } try { d.getInt8(0); } catch (e) { print(e.name); }"
         " try { new Int8Array(b, -1); } catch (e) { print(e.name); }",
         "RangeError 0\nRangeError\nTypeError\nRangeError\n"},
        {"the offset is aligned before the length converts, the buffer looked at after",
         "var b = new ArrayBuffer(8), n = 0, l = { valueOf: function () { n++; return 1; } };"
         " try { new Int32Array(b, 2, l); } catch (e) { print(e.name, n); }"
         " try { new Int32Array(b, 0, { valueOf: function () { $262.detachArrayBuffer(b); return 1; } }); } catch (e) { print(e.name); }",
         "RangeError 0\nTypeError\n"},
        {"set refuses a negative offset, an infinite one by its length test",
         "function f(o) { try { new Uint8Array(4).set([1], o); return 'ok'; } catch (e) { return e.name + ' ' + e.message; } }"
         " var out = []; for (var i = 0; i < 3; i++) out = [f(-1), f(-Infinity), f(-0.5), f(3), f(Infinity), f(4)];"
         " print(out.join('; '));",
         "RangeError offset is negative; RangeError offset is negative; ok; ok; RangeError source is too large; "
         "RangeError source is too large\n"},
    };
    tier_cases::check_all(cases, true);
}

// The script has no loop of its own: the work is inside fill, reverse and join over fifty million
// elements. Those built-in loops have to charge steps themselves, otherwise 2000 steps would be
// enough for the few calls and the script would complete instead of ending with BUDGET.
TEST_F(Typed, ElementLoopsTakeBudgetSteps) {
    h->steps = 2000;
    Outcome o = js_host::host_run_script(*h, "var a = new Uint8Array(50000000); a.fill(1); a.reverse(); a.join();");
    // Restores the normal allowance before the check, so the host is back to its usual state
    // whatever the outcome.
    h->steps = js_host::DEFAULT_STEPS;
    EXPECT_EQ(o.end, End::BUDGET);
}

}  // namespace
