// The prelude's streams, compression, Response bodies of streams, Blob, File and FileReader, URL
// statics, abort signals, the small window services and the language built-ins, each checked from
// script in pages that the script machine sets up, in the tree evaluator and in the default tiers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/script/script.h"
#include "bindings/script/prelude_bed.h"
#include "bindings/script/script_slots.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace {

// Helpers the cases share: bytes from Base64, a whole stream read into one array of chunks, and
// one pass of bytes through a compression or decompression stream into the list o.
const char HELPERS[] =
    "var o = [];"
    "function b64(s) { var a = atob(s), u = new Uint8Array(a.length);"
    "  for (var i = 0; i < a.length; i++) u[i] = a.charCodeAt(i); return u; }"
    "function drain(rs) { var r = rs.getReader(), got = [];"
    "  function step() { return r.read().then(function (x) { if (x.done) return got; got.push(x.value); return step(); }); }"
    "  return step(); }"
    "function pass(C, fmt, bytes) { var s = new C(fmt), w = s.writable.getWriter();"
    "  w.write(bytes); w.close();"
    "  return drain(s.readable).then(function (c) { return c; }); }"
    "function text(u) { return new TextDecoder().decode(u); }"
    "function words() { var s = ''; for (var i = 0; i < 400; i++) s += 'w' + (i * i % 97) + ' '; return s; }";

// Inherits the bed's constructors, so a test passes the tier and, where it needs one, a script
// that prepares the window before the prelude runs. Inside this namespace the plain name Machine
// means this struct and not the bed's, which is why the tests below can call load().
struct Machine : prelude_bed::Machine {
    using prelude_bed::Machine::Machine;
    // Opens the page and then defines the shared script helpers in it, so call it once before any
    // case that uses o, b64, drain, pass, text or words. Page scripts given in html keep their own
    // lists (log, logs) and do not count on o. The default url matters too: the object URL case in
    // AbortSignalsAndUrlStatics expects its origin in the answer.
    bool load(const std::string& html = "<p>x</p>", const char* url = "https://example.org/dir/page.html") {
        // The helpers are evaluated only when the page opened. The appended 0 gives the script a
        // known last value after the function declarations, so a helper script that fails to parse
        // or throws does not answer "0" and load() is false, which stops the test at its
        // ASSERT_TRUE before the cases can give misleading results.
        return open(html, url) && eval(std::string(HELPERS) + "0") == "0";
    }
};

// The parameter is the tier number handed straight to the Machine constructor, and each TEST_P
// below runs once for each value.
class Tiers : public ::testing::TestWithParam<uint32_t> {};
// Tier 0 is the tree evaluator and 1 the default tiers with bytecode. A difference between the two
// shows as one of the paired tests failing alone.
INSTANTIATE_TEST_SUITE_P(PreludeStreams, Tiers, ::testing::Values(0u, 1u), [](const auto& i) {
    // The suffix replaces the parameter's index in the test name, so a filter can pick Tree or
    // Bytecode. googletest takes letters, digits and underscores here, and each value needs a name
    // of its own.
    return i.param ? std::string("Bytecode") : std::string("Tree");
});

using prelude_bed::Case;
using prelude_bed::check_all;

// Covers the default reader: chunks come out in the order they were queued, waiting reads are
// served first, and the end shows both in read() and in closed. The cases share one page and build
// on each other: r, c and o from the first ones are used again further down, so they cannot be
// reordered or run alone.
TEST_P(Tiers, ReadableStreamReadsInOrderAndEnds) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // In the second case the first read takes the queued 'a', the second has to wait and is met by
    // enqueue('b'). After close() the 'late' chunk is dropped without a throw, and the third read
    // answers undefined and done, then closed resolves: "afalse,b,undefinedtrue,closed".
    // desiredSize is 1 while the stream is open, even with 'a' queued, and 0 once it is closed. In
    // the pull case n counts the calls: three give chunks and the fourth closes, hence "1,2,3/4".
    const Case cases[] = {
        {"var c; var s = new ReadableStream({ start: function (k) { c = k; k.enqueue('a'); } });"
         "var r = s.getReader(); s.locked + ',' + c.desiredSize", "true,1"},
        {"r.read().then(function (x) { o.push(x.value + x.done) }); r.read().then(function (x) { o.push(x.value) });"
         "c.enqueue('b'); c.close(); c.enqueue('late'); r.read().then(function (x) { o.push(String(x.value) + x.done) });"
         "r.closed.then(function () { o.push('closed') }); c.desiredSize", "0"},
        {"o.join()", "afalse,b,undefinedtrue,closed"},
        // A pull source is asked for more only while reads wait.
        {"o = []; var n = 0; var p = new ReadableStream({ pull: function (k) { n++; if (n > 3) k.close(); else k.enqueue(n); } });"
         "drain(p).then(function (c) { o.push(c.join() + '/' + n) }); 0", "0"},
        {"o.join()", "1,2,3/4"},
        // A pull that answers nothing is not called again until another read asks.
        {"o = []; var calls = 0, idle = new ReadableStream({ pull: function () { calls++ } }).getReader();"
         "idle.read(); 0", "0"},
        {"calls", "1"},
        {"idle.read(); calls", "2"},
        {"var q = new ReadableStream(); var rq = q.getReader(); rq.releaseLock(); q.locked", "false"},
        {"rq.read().then(null, function (e) { o.push(e instanceof TypeError) }); 0", "0"},
        {"o.pop()", "true"},
        {"var cancelled; var cs = new ReadableStream({ start: function (k) { k.enqueue(1) }, cancel: function (w) { cancelled = w } });"
         "cs.cancel('why').then(function (v) { o.push(String(v) + cancelled) }); 0", "0"},
        {"o.pop()", "undefinedwhy"},
        {"typeof ReadableStreamDefaultReader + typeof ReadableStreamDefaultController + Object.prototype.toString.call(s)",
         "functionfunction[object ReadableStream]"},
        {"(r instanceof ReadableStreamDefaultReader) + ',' + (c instanceof ReadableStreamDefaultController) + ',' +"
         " (new WritableStream().getWriter() instanceof WritableStreamDefaultWriter)", "true,true,true"},
    };
    // Promise callbacks push into o, and the following case reads it. The cases that end in a bare
    // 0 depend on this: they start the work, and the answer is looked at one case later, when the
    // pending jobs have run.
    check_all(t, cases, std::size(cases));
}

// Separates the two ways a misuse is reported: getReader() on a locked stream throws at once,
// while cancel() on a locked stream gives a promise that rejects, both with a TypeError. An error
// from the source must reach the waiting read, the closed promise and reads made afterwards, with
// the same error value each time.
TEST_P(Tiers, ReadableStreamErrorsAndLocks) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // The three failing start functions settle after different numbers of promise jobs, since one
    // throws, one returns a rejected promise and one calls error(). The list is therefore sorted
    // before it is compared, giving "r,stream error,t" whatever the order of arrival. The text
    // "stream error" is the message made up when error() gets no value. Keep the sort if you add
    // another source here.
    const Case cases[] = {
        {"var s = new ReadableStream(); s.getReader(); try { s.getReader(); 'no' } catch (e) { e instanceof TypeError }", "true"},
        {"s.cancel().then(null, function (e) { o.push(e instanceof TypeError) }); 0", "0"},
        {"o.pop()", "true"},
        {"var c; var e1 = new ReadableStream({ start: function (k) { c = k } }); var r = e1.getReader();"
         "r.read().then(null, function (e) { o.push('read:' + e) }); r.closed.then(null, function (e) { o.push('closed:' + e) });"
         "c.error(new Error('boom')); r.read().then(null, function (e) { o.push('again:' + e.message) }); 0", "0"},
        {"o.join()", "read:Error: boom,closed:Error: boom,again:boom"},
        // A source's start that throws or rejects errors the stream; error() without a value names it.
        {"o = []; [function () { throw new Error('t') }, function () { return Promise.reject(new Error('r')) },"
         " function (k) { k.error() }].forEach(function (st) {"
         "  new ReadableStream({ start: st }).getReader().read().then(null, function (e) { o.push(e.message) }) }); 0", "0"},
        {"o.sort().join()", "r,stream error,t"},
        {"new ReadableStream({ pull: function () { throw new Error('p') } }).getReader().read().then(null,"
         " function (e) { o.push(e.message) }); 0", "0"},
        {"o.pop()", "p"},
        {"try { ReadableStream() } catch (e) { e instanceof TypeError }", "true"},
    };
    check_all(t, cases, std::size(cases));
}

// Covers what is built on top of a reader: tee, pipeTo, pipeThrough and the async iterator. The
// first case defines src(list, err), a source that queues the whole list in start and then closes
// or fails, and the later cases need it.
TEST_P(Tiers, TeePipesAndAsyncIteration) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // The cases before the iterator pop what they pushed, so that o is empty when the iterator
    // case joins it to "5,6,true"; a case added above must clean up in the same way. There three
    // next() calls are made without waiting for each other and must still answer in order.
    // pipeThrough() without an argument hands back the stream itself, and return() on an iterator
    // ends it and releases the lock, hence "true,false".
    const Case cases[] = {
        {"function src(list, err) { return new ReadableStream({ start: function (k) {"
         " list.forEach(function (x) { k.enqueue(x) }); if (err) k.error(err); else k.close() } }) }"
         "var two = src([1, 2, 3]).tee(); Promise.all([drain(two[0]), drain(two[1])]).then(function (a) {"
         " o.push(a[0].join() + '|' + a[1].join()) }); 0", "0"},
        {"o.pop()", "1,2,3|1,2,3"},
        {"var bad = src([1], new Error('e')).tee(); drain(bad[1]).then(null, function (e) { o.push('tee:' + e.message) }); 0", "0"},
        {"o.pop()", "tee:e"},
        {"var got = [], closed = false, aborted;"
         "var ws = new WritableStream({ write: function (c) { got.push(c) }, close: function () { closed = true },"
         " abort: function () {} });"
         "src(['x', 'y']).pipeTo(ws).then(function (v) { o.push(String(v) + got.join()) }); 0", "0"},
        {"o.pop() + ',' + closed", "undefinedx,y,true"},
        // An error of the source rejects the pipe.
        {"src([1], new Error('pipe')).pipeTo(new WritableStream()).then(null, function (e) { o.push(e.message) }); 0", "0"},
        {"o.pop()", "pipe"},
        {"var up = new TransformStream({ transform: function (c, k) { k.enqueue(String(c).toUpperCase()) } });"
         "drain(src(['a', 'b']).pipeThrough(up)).then(function (c) { o.push(c.join()) }); var same = src([]);"
         "same.pipeThrough() === same", "true"},
        {"o.pop()", "A,B"},
        {"var it = src([5, 6])[Symbol.asyncIterator](); it.next().then(function (x) { o.push(x.value) });"
         "it.next().then(function (x) { o.push(x.value) }); it.next().then(function (x) { o.push(x.done) }); 0", "0"},
        {"o.join()", "5,6,true"},
        {"o = []; var s2 = src([1, 2]), i2 = s2.values(); i2.return().then(function (x) { o.push(x.done + ',' + s2.locked) }); 0", "0"},
        {"o.pop()", "true,false"},
    };
    // Both branches of a tee are drained here, or just the second one in the failing case. The
    // latter shows that a branch nobody reads does not hold back the error on the other.
    check_all(t, cases, std::size(cases));
}

// Covers the writing side: order and closing, a sink that fails, a controller that errors in
// start, transforms with flush, and the two queuing strategies. Again o and w carry over from case
// to case.
TEST_P(Tiers, WritableAndTransformStreams) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // The sink answers the first write with a promise and the second with c * 10, and a write()
    // promise resolves with what the sink returned. So 'v20' arrives before the close callback
    // pushes seen, which is 1,w1,2,close: the second write did not start until the first one's
    // promise had pushed 'w1'. When a sink throws, its error also rejects writes made later, so
    // both answer "sink". A transform that throws fails its write and the readable side alike; the
    // two arrive in no fixed order, hence the sort.
    const Case cases[] = {
        // Writes reach the sink in order even when one waits; close follows them.
        {"var seen = [], ctl;"
         "var ws = new WritableStream({ start: function (c) { ctl = c },"
         " write: function (c) { seen.push(c); return c === 1 ? Promise.resolve().then(function () { seen.push('w1') }) : c * 10 },"
         " close: function () { seen.push('close') } });"
         "var w = ws.getWriter(); w.write(1); w.write(2).then(function (v) { o.push('v' + v) }); w.close().then(function () {"
         " o.push(seen.join()) }); ws.locked + ',' + (typeof ctl.error)", "true,function"},
        {"o.join()", "v20,1,w1,2,close"},
        {"o = []; w.write(3).then(null, function (e) { o.push(e instanceof TypeError) }); try { ws.getWriter(); 'no' }"
         " catch (e) { e instanceof TypeError }", "true"},
        {"o.pop() + ',' + (w.releaseLock(), ws.locked)", "true,false"},
        {"var fail = new WritableStream({ write: function () { throw new Error('sink') } }).getWriter();"
         "fail.write(1).then(null, function (e) { o.push(e.message) }); fail.write(2).then(null, function (e) { o.push(e.message) }); 0",
         "0"},
        {"o.join()", "sink,sink"},
        {"o = []; var ec = new WritableStream({ start: function (c) { c.error(new Error('ctl')) } }).getWriter();"
         "ec.write(1).then(null, function (e) { o.push(e.message) }); 0", "0"},
        {"o.pop()", "ctl"},
        {"var ts = new TransformStream({ transform: function (c, k) { k.enqueue(c); k.enqueue(c) },"
         " flush: function (k) { k.enqueue('end') } });"
         "var tw = ts.writable.getWriter(); tw.write('a'); tw.close(); drain(ts.readable).then(function (c) { o.push(c.join()) }); 0", "0"},
        {"o.pop()", "a,a,end"},
        // Without transform the chunks pass unchanged; a throwing transform errors the readable side.
        {"var id = new TransformStream(), iw = id.writable.getWriter(); iw.write(7); iw.close();"
         "drain(id.readable).then(function (c) { o.push(c.join()) }); 0", "0"},
        {"o.pop()", "7"},
        {"var te = new TransformStream({ transform: function () { throw new Error('tf') } }), tew = te.writable.getWriter();"
         "tew.write(1).then(null, function (e) { o.push('w:' + e.message) });"
         "drain(te.readable).then(null, function (e) { o.push('r:' + e.message) }); 0", "0"},
        {"o.sort().join()", "r:tf,w:tf"},
        {"new CountQueuingStrategy({ highWaterMark: 4 }).highWaterMark + ',' + new CountQueuingStrategy().size('x') + ',' +"
         "new ByteLengthQueuingStrategy({}).highWaterMark + ',' + new ByteLengthQueuingStrategy().size(new Uint8Array(6)) + ','"
         " + new ByteLengthQueuingStrategy().size({})", "4,1,1,6,1"},
    };
    // In the strategy case a count strategy sizes any chunk as 1, and a byte length strategy takes
    // 6 from a six-byte array but falls back on 1 for an object without a byteLength. A missing
    // highWaterMark is 1 as well, which gives "4,1,1,6,1".
    check_all(t, cases, std::size(cases));
}

// Made by an ordinary compressor: zlib with a fixed-Huffman block ("hello hello hello hello"),
// zlib with a dynamic block (words() below), the same as raw DEFLATE, a gzip member with every
// optional header field (extra, name, comment, header CRC) around it, and gzip of the hello text.
const char ZLIB_FIXED[] = "eJzLSM3JyVfIQCcBaAMIsQ==";
// Named ZD in the scripts. Its length matters: one case writes it in three pieces cut at bytes 7
// and 57, and the fault cases cut it at 40 and at 5 bytes and change its last byte. A replacement
// must be longer than 57 bytes and still unpack to exactly what words() returns.
const char ZLIB_DYNAMIC[] =
    "eNrtkMkVBCEIBVMxhFFb1MhMf6pac+iLBx/I8oFav7RyWk9aEyfSKi2tin34B+FBthLGfXpaveATIRrYaTXprgz/hj/tVlBd//iN/KCF8oLKwG+ECy3DQQ4h"
    "l7GD9lCCmko+24cKSoOSTnnX1vNOzJw1sTvsVEElFfOZ4CQnOtkN3MSN3GzsPd333TufO2Lf5X3e6b3eHYdD2VSkI6W6mclOhvUwle18QZO80C/0C/1C/xz6"
    "H1qrgz4=";
// Named RD in the scripts. It has no header and no checksum after it, so the end of the data is
// known from the final block alone; the fault test appends three zero bytes to it to show that.
const char RAW_DYNAMIC[] =
    "7ZDJFQQhCAVTMYRRW9TITH+qWnPoiwcfyPKBWr+0clpPWhMn0iotrYp9+AfhQbYSxn16Wr3gEyEa2Gk16a4M/4Y/7VZQXf/4jfyghfKCysBvhAstw0EOIZex"
    "g/ZQgppKPtuHCkqDkk5519bzTsycNbE77FRBJRXzmeAkJzrZDdzEjdxs7D3d9907nzti3+V93um93h2HQ9lUpCOlupnJTob1MJXtfEGTvNAv9Av9Qv8c+h8=";
// Named GF in the scripts. The optional fields have variable length, so the start of the
// compressed data can be found only by stepping over each of them in turn.
const char GZIP_FIELDS[] =
    "H4sIHgAAAAAA/wMAYWJjbmFtZS50eHQAY29tbWVudAASNO2QyRUEIQgFUzGEUVvUyEx/qlpz6IsHH8jygVq/tHJaT1oTJ9IqLa2KffgH4UG2EsZ9elq94BMh"
    "GthpNemuDP+GP+1WUF3/+I38oIXygsrAb4QLLcNBDiGXsYP2UIKaSj7bhwpKg5JOedfW807MnDWxO+xUQSUV85ngJCc62Q3cxI3cbOw93ffdO587Yt/lfd7p"
    "vd4dh0PZVKQjpbqZyU6G9TCV7XxBk7zQL/QL/UL/HPofvbugGv8FAAA=";
// Named GH in the scripts. The same text stands once more, written out, in
// CompressionWritesStoredBlocksThatRoundTrip, where fixtures() is not evaluated; change the two
// together. The fault cases rely on its layout: byte 2 is the method, and the last eight bytes are
// the CRC-32 followed by the length.
const char GZIP_HELLO[] = "H4sIAAAAAAACA8tIzcnJV8hAJwHjUT2NFwAAAA==";

// Builds the script that unpacks the five samples into page variables. It calls b64, so it must be
// evaluated after load(), and it ends in 0 so that the caller can assert that all of it ran.
std::string fixtures() {
    // The first operand has to be a std::string, because the pieces after it are character arrays
    // that + cannot join. Base64 has neither quotes nor backslashes, so the samples can stand
    // between single quotes as they are.
    return std::string("var ZF = b64('") + ZLIB_FIXED + "'), ZD = b64('" + ZLIB_DYNAMIC + "'), RD = b64('" + RAW_DYNAMIC +
           "'), GF = b64('" + GZIP_FIELDS + "'), GH = b64('" + GZIP_HELLO + "'); 0";
}

// Checks the inflate code against data that our own compressor cannot make: that one writes stored
// blocks, so a round trip alone would never reach the Huffman decoding.
TEST_P(Tiers, DecompressesWhatOrdinaryCompressorsMake) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // Without this check a sample that fails to unpack would show up later as undefined names in
    // the cases instead of here.
    ASSERT_EQ(t.eval(fixtures()), "0");
    // Results go to o[i] by index, because the five streams need not finish in the order they were
    // started. Samples 0 and 4 hold the hello text and the others words(), and the leading 1 in
    // each answer means that the whole output came as a single chunk. In the last case the three
    // writes are a subarray, a DataView over bytes 7 to 56 and a bare ArrayBuffer from byte 57 on,
    // so the offset and length of a view must be respected, not just its buffer.
    const Case cases[] = {
        {"[['deflate', ZF], ['deflate', ZD], ['deflate-raw', RD], ['gzip', GF], ['gzip', GH]].forEach(function (c, i) {"
         " pass(DecompressionStream, c[0], c[1]).then(function (ch) { o[i] = ch.length + ':' +"
         "  (text(ch[0]) === (i === 0 || i === 4 ? 'hello hello hello hello' : words())) }) }); 0", "0"},
        {"o.join()", "1:true,1:true,1:true,1:true,1:true"},
        // Compressed blocks with empty stored blocks between them, as a flushing compressor writes.
        {"pass(DecompressionStream, 'deflate-raw', b64('ykjNyclXyACTAAAAAP//Ks8vykmBkAAAAAD//1MEAA=='))"
         ".then(function (c) { o.push(text(c[0])) }); 0", "0"},
        {"o.pop()", "hello hello world world!"},
        // Chunks of any size and view join before the inflate.
        {"o = []; var d = new DecompressionStream('deflate'), w = d.writable.getWriter();"
         "w.write(ZD.subarray(0, 7)); w.write(new DataView(ZD.buffer, 7, 50)); w.write(ZD.slice(57).buffer); w.close();"
         "drain(d.readable).then(function (c) { o.push(text(c[0]) === words()) }); 0", "0"},
        {"o.pop()", "true"},
    };
    check_all(t, cases, std::size(cases));
}

// The compressor's exact bytes are pinned here, then read back by the decompressor. The input big
// is made in one case and used again by the round trip two cases later.
TEST_P(Tiers, CompressionWritesStoredBlocksThatRoundTrip) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // Empty input still gives one final stored block, 1 0 0 255 255: the final bit, length 0 and
    // its complement. zlib puts 120 1 before it and the Adler-32 value 1 after it; gzip has ten
    // header bytes and eight zero bytes of CRC and length. A stored block holds at most 65,535
    // bytes, so 65,536 need two: 5 + 65535 + 5 + 1 = 65546. Byte 0 is 0, not final; byte 65540 is
    // 1, final, followed by the length 1 0. The last byte is 65535 * 7 modulo 256, which is 249.
    const Case cases[] = {
        {"['deflate-raw', 'deflate', 'gzip'].forEach(function (f, i) { pass(CompressionStream, f, new Uint8Array(0))"
         ".then(function (c) { o[i] = Array.from(c[0]).join(' ') }) }); 0", "0"},
        {"o[0] + '|' + o[1] + '|' + o[2]",
         "1 0 0 255 255|120 1 1 0 0 255 255 0 0 0 1|31 139 8 0 0 0 0 0 0 255 1 0 0 255 255 0 0 0 0 0 0 0 0"},
        {"o = []; var big = new Uint8Array(65536); for (var i = 0; i < big.length; i++) big[i] = i * 7;"
         "pass(CompressionStream, 'deflate-raw', big).then(function (c) { var z = c[0];"
         " o.push(z.length + ',' + z[0] + ',' + z[1] + z[2] + ',' + z[65540] + ',' + z[65541] + z[65542] + ',' + z[65545]) }); 0",
         "0"},
        {"o.pop()", "65546,0,255255,1,10,249"},
        {"o = []; ['deflate-raw', 'deflate', 'gzip'].forEach(function (f, i) {"
         " pass(CompressionStream, f, big).then(function (c) { return pass(DecompressionStream, f, c[0]) })"
         " .then(function (c) { o[i] = f + ':' + (c[0].length === big.length && c[0].every(function (v, j) { return v === big[j] })) }) }); 0",
         "0"},
        {"o.join()", "deflate-raw:true,deflate:true,gzip:true"},
        {"o = []; pass(CompressionStream, 'gzip', new TextEncoder().encode('hello hello hello hello')).then(function (c) {"
         " var z = c[0], n = z.length; o.push(Array.from(z.subarray(n - 8)).join()) }); 0", "0"},
        // The CRC-32 and the length of the gzip trailer, as GZIP_HELLO holds them.
        {"o.pop() === Array.from(GH_TAIL = b64('" "H4sIAAAAAAACA8tIzcnJV8hAJwHjUT2NFwAAAA==" "').subarray(-8)).join()", "true"},
        {"var c = new CompressionStream('gzip'); Object.prototype.toString.call(c) + ',' + Object.keys(c).join() + ','"
         " + (c.readable instanceof ReadableStream) + (c.writable instanceof WritableStream) + ',' + CompressionStream.name",
         "[object CompressionStream],readable,writable,truetrue,CompressionStream"},
    };
    // The gzip trailer is compared with one from another compressor. Only the last eight bytes can
    // agree, since the blocks before them are packed differently, while the CRC-32 and the length
    // (23 for the hello text) depend on the input alone.
    check_all(t, cases, std::size(cases));
}

// Covers wrong use of the constructors, a chunk that is not bytes, and damaged data. Whatever the
// damage, a page sees one and the same TypeError message, and no partial output before it.
TEST_P(Tiers, CompressionFaults) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // The broken inputs are made from these samples, so they have to be unpacked first. edit()
    // works on a copy, which keeps each sample whole for the next entry.
    ASSERT_EQ(t.eval(fixtures()), "0");
    // The zlib entries have a changed checksum, two cuts, method 9 (0x79), a header that fails its
    // check, and 0x78 0xBB: 30907 is 31 * 997, so that header check passes and the preset
    // dictionary bit is what must be refused. The gzip ones have a changed CRC, 17 bytes where
    // header and trailer alone take 18, and method 9. The raw ones are the reserved block type, a
    // length with a wrong complement, a stored block with one byte of its five, a copy from before
    // the start of the output, and no input.
    const Case cases[] = {
        {"try { new CompressionStream('br') } catch (e) { e instanceof TypeError && e.message }",
         "Failed to construct 'CompressionStream': Unsupported compression format: 'br'"},
        {"try { DecompressionStream('gzip') } catch (e) { e.message }",
         "Failed to construct 'DecompressionStream': Please use the 'new' operator, this DOM object constructor cannot be "
         "called as a function."},
        {"var s = new CompressionStream('deflate'), w = s.writable.getWriter();"
         "w.write('text').then(null, function (e) { o.push(e.message) }); 0", "0"},
        {"o.pop()", "The provided value is not of type '(ArrayBuffer or ArrayBufferView)'"},
        // Each fault ends the readable side with the TypeError and no chunk.
        {"o = []; function broken(f, u) { var d = new DecompressionStream(f), w = d.writable.getWriter(), got = 0;"
         " w.write(u); w.close(); return drain(d.readable).then(function (c) { return 'chunks ' + c.length },"
         " function (e) { return e instanceof TypeError && e.message === 'Failed to decompress: the data is corrupt' }) }"
         "function edit(u, i, v) { u = u.slice(0); u[i < 0 ? u.length + i : i] = v; return u }"
         "var bad = [['deflate', edit(ZD, -1, ZD[ZD.length - 1] ^ 1)], ['deflate', ZD.subarray(0, 40)],"
         " ['deflate', ZD.subarray(0, 5)], ['deflate', edit(ZF, 0, 0x79)], ['deflate', edit(ZF, 1, 0x9D)],"
         " ['deflate', edit(edit(ZF, 0, 0x78), 1, 0xBB)], ['gzip', edit(GH, -6, GH[GH.length - 6] ^ 0x10)],"
         " ['gzip', GH.subarray(0, 17)], ['gzip', edit(GH, 2, 9)], ['deflate-raw', new Uint8Array([7])],"
         " ['deflate-raw', new Uint8Array([1, 5, 0, 0, 0, 1])], ['deflate-raw', new Uint8Array([1, 5, 0, 250, 255, 1])],"
         " ['deflate-raw', new Uint8Array([3, 2, 0])], ['deflate-raw', new Uint8Array([])]];"
         "bad.forEach(function (c, i) { broken(c[0], c[1]).then(function (r) { o[i] = r }) }); bad.length", "14"},
        {"o.join()", "true,true,true,true,true,true,true,true,true,true,true,true,true,true"},
        // Trailing bytes after the data are ignored.
        {"o = []; var more = new Uint8Array(RD.length + 3); more.set(RD); pass(DecompressionStream, 'deflate-raw', more)"
         ".then(function (c) { o.push(text(c[0]) === words()) }); 0", "0"},
        {"o.pop()", "true"},
    };
    // broken() answers true for the expected error and otherwise 'chunks N' or false. A failure in
    // the joined list thus tells by its position which input went wrong, and whether it was
    // accepted or refused in another way.
    check_all(t, cases, std::size(cases));
}

// Two machines prepared by a script of their own, run in the tree evaluator alone. Each lives in
// its own block, so the first is gone before the second is made.
TEST(PreludeStreams, CompressionStreamsAreAlwaysOursAndNeedATransformStream) {
    {
        // The function set here accepts anything, so with it in place the try would end without a
        // message. Getting the text about 'br' shows that the prelude put its own constructor over
        // the existing one, unlike Blob or ReadableStream, which it leaves alone.
        Machine t(0, "window.CompressionStream = function CompressionStream() {};");
        ASSERT_TRUE(t.load());
        // An unsupported format is used because it tells the two constructors apart without
        // running a stream.
        EXPECT_EQ(t.eval("try { new CompressionStream('br') } catch (e) { e.message }"),
                  "Failed to construct 'CompressionStream': Unsupported compression format: 'br'");
    }
    {
        // A TransformStream that is no constructor leaves nothing to build the compression streams
        // on. The prelude then leaves both names out altogether.
        Machine t(0, "window.TransformStream = 5;");
        ASSERT_TRUE(t.load());
        // The 'in' test goes further than typeof: a property that is there with the value
        // undefined would pass the first two parts and mislead pages that test for the feature by
        // name.
        EXPECT_EQ(t.eval("typeof CompressionStream + typeof DecompressionStream + ('CompressionStream' in window)"),
                  "undefinedundefinedfalse");
    }
}

// A fixed-Huffman block of one zero byte and then n copies of (length 258, distance 1): a few bytes
// that claim 258 times as many.
const char BOMB[] =
    "function bomb(n) { var out = [], acc = 0, nb = 0;"
    " function put(v, k) { acc |= v << nb; nb += k; while (nb >= 8) { out.push(acc & 255); acc >>>= 8; nb -= 8 } }"
    " put(1, 1); put(1, 2); put(0x0C, 8); for (var i = 0; i < n; i++) put(0xA3, 13); put(0, 7);"
    " if (nb) out.push(acc & 255); return new Uint8Array(out) } 0";

// Decompressed output is limited to 32 MiB, whatever a small input claims. The test needs both
// sides: a modest expansion that must work, and one just over the limit that must end as a normal
// stream error.
TEST_P(Tiers, DecompressionOutputHasACap) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // The writer in bomb() puts bits lowest first, as DEFLATE packs them: a final bit, block type
    // 1, eight bits for the zero byte, then 13 bits for each run (eight for length 258, five for
    // distance 1) and a seven-bit end code. One run is thus 13 bits of input for 258 bytes of
    // output.
    ASSERT_EQ(t.eval(BOMB), "0");
    // Filling 32 MiB takes the tree evaluator of a sanitizer build longer than a page's default run.
    script::machine_budget(*t.m, script::RUN_STEPS_DEFAULT, 20000);
    // bomb(1000) gives 1 + 1000 * 258 = 258,001 bytes. The limit is 33,554,432 bytes: 130,055 runs
    // make 33,554,191, which fits, and 130,056 make 33,554,449, which is 17 too many. The input
    // for that is 18 + 130,056 * 13 = 1,690,746 bits, rounded up to 211,344 bytes. If the limit
    // changes, work out both the run count and this length again.
    const Case cases[] = {
        {"pass(DecompressionStream, 'deflate-raw', bomb(1000)).then(function (c) {"
         " o.push(c[0].length + ',' + c[0].every(function (v) { return v === 0 })) }); 0", "0"},
        {"o.pop()", "258001,true"},
        // 130,055 runs and the first byte still fit in 32 MiB; one run more and the stream ends with the
        // TypeError, not with the memory.
        {"var big = bomb(130056); big.length", "211344"},
        {"var d = new DecompressionStream('deflate-raw'), w = d.writable.getWriter(); w.write(big); w.close();"
         "drain(d.readable).then(function (c) { o.push('chunks ' + c.length) }, function (e) { o.push(e.message) }); 0", "0"},
        {"o.pop()", "Failed to decompress: the data is corrupt"},
    };
    check_all(t, cases, std::size(cases));
}

// A Response of the natives' shape: a body, headers from the init, a text method and a static.
const char NATIVE_RESPONSE[] =
    "window.Response = function Response(body, init) { this.body0 = body; var h = (init && init.headers) || {};"
    " this.headers = { get: function (k) { return h[k] || null } } };"
    "Response.prototype.text = function () { return Promise.resolve('native:' + this.body0) };"
    "Response.error = function () { return 'error' };";

// The prelude wraps the Response that is already there: a stream body is read by the prelude, and
// other bodies go on to the existing constructor and its methods. The 'native:' prefix in an
// answer shows which of the two served it. Statics such as error() must still be reachable through
// the wrapper, and prototype.constructor must name it.
TEST_P(Tiers, ResponseOfAStreamAnswersItsBytes) {
    Machine t(GetParam(), NATIVE_RESPONSE);
    ASSERT_TRUE(t.load());
    // body() mixes the three accepted kinds of chunk: a string, a byte array and an ArrayBuffer.
    // Their 6 + 6 + 1 bytes join to {"a": [1, 2]}, so the length is 13 and the first byte is 123,
    // the opening brace. Both text() and blob() are called on the same r and both must answer, and
    // the blob takes its type from the content-type header. A chunk of another kind, here the
    // number 5, rejects with a TypeError.
    const Case cases[] = {
        {"Response.__tamrel_stream + ',' + Response.error() + ',' + (Response.prototype.constructor === Response)",
         "true,error,true"},
        {"function body() { return new ReadableStream({ start: function (k) {"
         " k.enqueue('{\"a\": '); k.enqueue(new TextEncoder().encode('[1, 2]')); k.enqueue(new Uint8Array([125]).buffer); k.close() } }) }"
         "var r = new Response(body(), { headers: { 'content-type': 'application/json' } });"
         "r instanceof Response && Object.keys(r).indexOf('__src') < 0", "true"},
        {"r.text().then(function (s) { o[0] = s }); new Response(body()).json().then(function (j) { o[1] = j.a.join('+') });"
         "new Response(body()).arrayBuffer().then(function (a) { o[2] = a.byteLength });"
         "new Response(body()).bytes().then(function (b) { o[3] = b[0] }); r.blob().then(function (b) { o[4] = b.size + b.type });"
         "new Response('plain').text().then(function (s) { o[5] = s }); 0", "0"},
        {"o.join('|')", "{\"a\": [1, 2]}|1+2|13|123|13application/json|native:plain"},
        // Without a native method there is none to fall back on.
        {"o = []; new Response('x').json().then(null, function (e) { o.push(e instanceof TypeError && e.message) }); 0", "0"},
        {"o.pop()", "Response.json is not supported"},
        {"o = []; new Response(new ReadableStream({ start: function (k) { k.enqueue(5); k.close() } })).text()"
         ".then(null, function (e) { o.push(e instanceof TypeError) }); 0", "0"},
        {"o.pop()", "true"},
        // A Blob is a body of its own, not a stream.
        {"new Response(new Blob(['b'])).text().then(function (s) { o.push(s) }); 0", "0"},
        {"o.pop()", "native:[object Blob]"},
    };
    // The Blob case guards the test for what counts as a stream. A Blob can be read as bytes too,
    // but it must be passed on untouched, which the "native:[object Blob]" answer shows.
    check_all(t, cases, std::size(cases));
}

// Covers building from mixed parts, slicing, copying, the readers of a Blob, refused arguments and
// File on top of Blob. The Blob b from the first case is used by several later ones.
TEST_P(Tiers, BlobAndFile) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    // Slices count from the end for negative bounds and are held within 0 to size: on four bytes,
    // slice(3, 1) is empty and slice(-99, 99) is the whole. They do not take over the type of b.
    // The parts are copied when the Blob is made, so src[1] = 0 afterwards changes nothing, and
    // the subarray adds just its own 8 7. A type with a line break in it becomes empty. The string
    // 'ab' is refused as a list of parts although it can be iterated.
    const Case cases[] = {
        {"var b = new Blob(['ab', new Uint8Array([1, 2])], { type: 'Text/PLAIN' }); b.size + ',' + b.type", "4,text/plain"},
        {"new Blob(['x'], { type: 'a\\nb' }).type + '|' + new Blob().size + '|' + new Blob(null).size + '|' + "
         "Object.prototype.toString.call(b)", "|0|0|[object Blob]"},
        {"var d = Object.getOwnPropertyDescriptor(b, '__b'); d.enumerable + ',' + d.writable + ',' + (d.value instanceof Uint8Array)"
         " + ',' + Object.keys(b).length", "false,false,true,0"},
        {"[b.slice(-2), b.slice(1, 3, 'X/Y'), b.slice(3, 1), b.slice(-99, 99), b.slice(1e15)].map(function (s) {"
         " return s.size + s.type }).join()", "2,2x/y,0,4,0"},
        {"var src = new Uint8Array([9, 8, 7, 6]), v = new Blob([src.subarray(1, 3), src.buffer, b]);"
         "src[1] = 0; v.bytes().then(function (u) { o.push(Array.from(u).join(' ')) });"
         "b.text().then(function (s) { o.push(s.length + s.slice(0, 2)) }); b.arrayBuffer().then(function (a) { o.push(a.byteLength) });"
         "drain(b.stream()).then(function (c) { o.push(c.length + ':' + c[0].length) }); 0", "0"},
        {"o.join('|')", "8 7 9 8 7 6 97 98 1 2|4ab|4|1:4"},
        {"try { Blob([]) } catch (e) { e.message }",
         "Failed to construct 'Blob': Please use the 'new' operator, this DOM object constructor cannot be called as a function."},
        {"[5, 'ab', {}].map(function (p) { try { new Blob(p); return 'ok' } catch (e) { return e.message } }).join('|')",
         "Failed to construct 'Blob': The provided value cannot be converted to a sequence.|"
         "Failed to construct 'Blob': The provided value cannot be converted to a sequence.|"
         "Failed to construct 'Blob': The provided value cannot be converted to a sequence."},
        // An endless sequence ends with the same TypeError.
        {"var endless = {}; endless[Symbol.iterator] = function () { return { next: function () { return { done: false, value: '' } } } };"
         "try { new Blob(endless); 'ok' } catch (e) { e instanceof TypeError }", "true"},
        {"var f = new File(['hi'], 7, { type: 'text/x', lastModified: '42' }); f.name + typeof f.name + ',' + f.lastModified + ','"
         " + f.size + f.type + ',' + (f instanceof Blob) + ',' + Object.prototype.toString.call(f) + ',' + (f.webkitRelativePath === '')",
         "7string,42,2text/x,true,[object File],true"},
        {"var g = new File([], 'n'); typeof g.lastModified === 'number' && Math.abs(g.lastModified - Date.now()) < 5000", "true"},
    };
    // The endless sequence yields empty strings, so the size never grows and a limit on bytes
    // alone would not end the loop; the number of parts has to be limited as well.
    check_all(t, cases, std::size(cases));
}

// Checks that a read begins in the call and delivers later. The handlers are set before the read
// method is called, and the page script keeps one list of events for each reader, so the readers
// may interleave without upsetting the comparison.
TEST_P(Tiers, FileReaderDeliversOnATimer) {
    Machine t(GetParam());
    // Here at is taken right after the first read call and must be 1, loading, with no result yet.
    // The last reader is given a plain string instead of a Blob and has its load listeners taken
    // off; it must still run from start to end.
    ASSERT_TRUE(t.load("<script>var logs = [];"
                       "function rd(how, blob) { var r = new FileReader(), log = []; logs.push(log);"
                       " r.onloadstart = function (e) { log.push('start') };"
                       " r.onload = function (e) { var v = e.target.result; log.push(v instanceof ArrayBuffer ? 'buf' + v.byteLength : v) };"
                       " r.addEventListener('loadend', function () { log.push('end' + r.readyState) }); r[how](blob); return r; }"
                       "var first = rd('readAsDataURL', new Blob([new Uint8Array([0, 255])])); var at = first.readyState;"
                       "rd('readAsText', new Blob(['h\\u00e9']));"
                       "rd('readAsArrayBuffer', new Blob(['abc']));"
                       "rd('readAsDataURL', new Blob(['hi'], { type: 'text/plain' }));"
                       "rd('readAsBinaryString', 'str').removeEventListener('load');</script>"));
    // The page's scripts have to be finished before time is moved on, or there would be no timers
    // for the tick to run.
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    (void)script::machine_tick(*t.m, 5, 100);
    // Each list reads start, result, end2, where 2 is the done state that loadend must already
    // see. Bytes without a type are given as application/octet-stream in the data URL. The last
    // list has no result between start and end2.
    EXPECT_EQ(t.eval("at + '|' + logs.map(function (l) { return l.join() }).join('|')"),
              "1|start,data:application/octet-stream;base64,AP8=,end2|start,h\u00e9,end2|start,buf3,end2|"
              "start,data:text/plain;base64,aGk=,end2|start,end2");
    // A fresh reader has null for result, error and onload, which join() writes as nothing, and
    // readyState 0. The final "22" is two values: DONE from the list, then the readyState after
    // abort(), which is 2 even though no read was under way.
    EXPECT_EQ(t.eval("var r = new FileReader(); [r.result, r.error, r.readyState, r.onload, FileReader.EMPTY, FileReader.LOADING,"
                     " FileReader.DONE].join() + (r.abort(), r.readyState)"),
              ",,0,,0,1,22");
}

// An AbortController of the natives' shape with no more than an aborted flag on its signal, and
// a URL whose constructor accepts absolute addresses only.
const char NATIVE_ABORT_AND_URL[] =
    "function AbortSignal() {}"
    "function AbortController() { var s = Object.create(AbortSignal.prototype); s.aborted = false; this.signal = s; }"
    "AbortController.prototype.abort = function (r) { this.signal.aborted = true; };"
    "function URL(a, b) { a = String(a); if (!/^[a-z]+:/.test(a)) { if (b === undefined) throw new TypeError('Invalid URL');"
    " a = String(b).replace(/\\/[^\\/]*$/, '/') + a; } this.href = a; }";

// The existing controller only sets a flag, so events, reasons and the statics tested here come
// from the prelude. The timeout signal is made in the page script but must not fire before the
// tick at the end; one of the cases checks that its log is still empty.
TEST_P(Tiers, AbortSignalsAndUrlStatics) {
    Machine t(GetParam(), NATIVE_ABORT_AND_URL);
    // The listener is attached in the page script, so that the reason is already set on the signal
    // when the event arrives.
    ASSERT_TRUE(t.load("<script>var log = []; var ts = AbortSignal.timeout(30);"
                       "ts.addEventListener('abort', function () { log.push('timeout:' + ts.reason.name) });</script>"));
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    // In the first case h is added twice but counts once, the click listener stays silent, and
    // onabort adds 10 for the right target: 11. The second abort() must not fire again. any()
    // keeps the reason of the first signal to abort, 'why', and ignores the later one; given a
    // signal that has already aborted, it starts out aborted with that reason. canParse and parse
    // turn the constructor's throw into false and null.
    const Case cases[] = {
        {"var c = new AbortController(), n = 0, s = c.signal; function h() { n++ }"
         "s.addEventListener('abort', h); s.addEventListener('abort', h); s.addEventListener('click', h);"
         "s.onabort = function (e) { n += 10 * (e.target === s) }; s.throwIfAborted(); c.abort(); c.abort();"
         "n + ',' + s.aborted + ',' + s.reason.name + ',' + s.reason.message", "11,true,AbortError,signal is aborted without reason"},
        {"try { s.throwIfAborted() } catch (e) { e === s.reason }", "true"},
        {"var c2 = new AbortController(), m = 0; function g() { m++ } c2.signal.addEventListener('abort', g);"
         "c2.signal.removeEventListener('abort', g); c2.abort('mine'); m + c2.signal.reason", "0mine"},
        {"var a = AbortSignal.abort('r'); a.aborted + a.reason", "truer"},
        {"var x = new AbortController(), y = new AbortController(), any = AbortSignal.any([x.signal, y.signal]);"
         "var first = any.aborted; y.abort('why'); x.abort('late'); first + ',' + any.aborted + ',' + any.reason", "false,true,why"},
        {"AbortSignal.any([new AbortController().signal, a]).reason", "r"},
        {"AbortController.prototype.__abfix + ',' + log.length", "true,0"},
        {"var u = URL.createObjectURL(new Blob(['x'])); /^blob:https:\\/\\/example\\.org\\/./.test(u) + ',' + URL.revokeObjectURL(u)",
         "true,undefined"},
        {"URL.canParse('https://a/') + ',' + URL.canParse('rel') + ',' + URL.canParse('rel', 'https://a/b/c') + ',' +"
         " URL.parse('rel', 'https://a/b/c').href + ',' + URL.parse('rel')", "true,false,true,https://a/b/rel,null"},
    };
    // These cases come before the tick on purpose, since the one that expects log.length to be 0
    // holds only while the 30 ms timeout is pending.
    check_all(t, cases, std::size(cases));
    (void)script::machine_tick(*t.m, 40, 100);
    // The tick of 40 is past the timeout of 30, so the event has now fired exactly once.
    EXPECT_EQ(t.eval("log.join() + ',' + ts.aborted"), "timeout:TimeoutError,true");
}

// The existing functions are deleted first, so the answers can come only from the prelude's
// versions; its mark on Promise is checked along with them. Promise.try passes its further
// arguments on, so 1 and 2 give 3, and it turns a throw into a rejection.
TEST_P(Tiers, PromiseCompletions) {
    Machine t(GetParam(), "delete Promise.withResolvers; delete Promise.try;");
    ASSERT_TRUE(t.load());
    const Case cases[] = {
        {"var w = Promise.withResolvers(); w.promise.then(function (v) { o.push(v) }); w.resolve(3);"
         "Promise.try(function (a, b) { return a + b }, 1, 2).then(function (v) { o.push(v) });"
         "Promise.try(function () { throw new Error('t') }).then(null, function (e) { o.push(e.message) });"
         "Promise.__vorspann", "true"},
        {"o.join()", "3,3,t"},
    };
    check_all(t, cases, std::size(cases));
}

// The natives' versions taken away, so that the prelude's own serve.
const char NO_SERVICES[] =
    "['queueMicrotask', 'reportError', 'getComputedStyle', 'requestAnimationFrame', 'cancelAnimationFrame',"
    " 'MessageChannel', 'MessagePort', 'BroadcastChannel',"
    " 'scheduler', 'trustedTypes', 'caches', 'speechSynthesis'].forEach(function (k) {"
    " delete window[k]; delete Object.getPrototypeOf(window)[k] });";

// Removes the existing services and then checks in which order the prelude's own ones deliver,
// which is what pages notice most. NO_SERVICES deletes each name from the window and from its
// prototype, since it may sit on either.
TEST_P(Tiers, WindowServices) {
    Machine t(GetParam(), NO_SERVICES);
    // Several lines of this script must leave no trace: the cancelled frame would log 'never', a
    // channel hearing its own message 'self', and the closed channel 'closed'. b3 is closed before
    // the post, so the message has to skip it.
    ASSERT_TRUE(t.load("<body><p id=p>x</p><script>var log = [], el = document.getElementById('p');"
                       "queueMicrotask(function () { log.push('micro') }); log.push('sync');"
                       "var raf = requestAnimationFrame(function (ts) { log.push('raf' + (typeof ts)) });"
                       "cancelAnimationFrame(requestAnimationFrame(function () { log.push('never') }));"
                       "var mc = new MessageChannel(); mc.port2.onmessage = function (e) { log.push('port:' + e.data + e.ports.length) };"
                       "mc.port1.postMessage('m');"
                       "var b1 = new BroadcastChannel('n'), b2 = new BroadcastChannel('n'), b3 = new BroadcastChannel('n');"
                       "b2.addEventListener('message', function (e) { log.push('bc2:' + e.data) });"
                       "b1.onmessage = function () { log.push('self') }; b3.onmessage = function () { log.push('closed') };"
                       "b3.close(); b1.postMessage('d');"
                       "scheduler.postTask(function () { return 'task' }, { delay: 2 }).then(function (v) { log.push(v) });"
                       "scheduler.yield().then(function () { log.push('yield') });</script></body>"));
    // Runs the scripts to their end first; the tick after it carries the timers and the frame.
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    (void)script::machine_tick(*t.m, 20, 100);
    // The synchronous push comes first and the microtask next, then the messages in the order they
    // were posted, then yield. The task waits for its delay of 2, and the animation frame comes
    // last, with a number as its argument. The 0 in "port:m0" is the length of the event's ports
    // list.
    EXPECT_EQ(t.eval("log.join()"), "sync,micro,port:m0,bc2:d,yield,task,rafnumber");
    // The policy has a rule for HTML only: createHTML adds its mark, while createScript without a
    // rule gives the value back as a string, 5 here. isHTML is false for an ordinary string.
    const Case cases[] = {
        {"var p = trustedTypes.createPolicy('p', { createHTML: function (s) { return s + '!' } });"
         "p.name + p.createHTML('a') + p.createScript(5) + trustedTypes.isHTML('x') + trustedTypes.emptyHTML + trustedTypes.defaultPolicy",
         "pa!5falsenull"},
        // With the native Response and Request the prelude's in-memory caches are there.
        {"('caches' in window) + ',' + window.caches + ',' + speechSynthesis.getVoices().length + speechSynthesis.speaking",
         "true,[object Object],0false"},
        {"typeof MessagePort + typeof reportError", "functionfunction"},
    };
    check_all(t, cases, std::size(cases));
}

// Every built-in the prelude can stand in for, taken away first.
const char NO_BUILTINS[] =
    "delete String.prototype.normalize; delete String.prototype.toWellFormed; delete String.prototype.isWellFormed;"
    "delete Object.groupBy; delete Map.groupBy; delete Array.fromAsync; delete Object.hasOwn;"
    "['group', 'toSorted', 'toReversed', 'toSpliced', 'with', 'findLast', 'findLastIndex'].forEach(function (k) {"
    " delete Array.prototype[k] });"
    "['__defineGetter__', '__defineSetter__', '__lookupGetter__', '__lookupSetter__'].forEach(function (k) {"
    " delete Object.prototype[k] });"
    "delete window.escape; delete window.unescape; delete window.WeakRef; delete window.FinalizationRegistry;"
    "delete window.Atomics; delete Symbol.dispose; delete Symbol.asyncDispose; delete Number.isSafeInteger;"
    "['cbrt', 'hypot', 'log1p', 'expm1', 'sinh', 'cosh', 'tanh', 'asinh', 'acosh', 'atanh', 'imul', 'f16round'].forEach("
    " function (k) { delete Math[k] });";

TEST_P(Tiers, LanguageBuiltIns) {
    Machine t(GetParam(), NO_BUILTINS);
    ASSERT_TRUE(t.load());
    // The copying array methods are followed by a.join() to show that a itself stays 3,1,2.
    // with(-1, 7) counts from the end, and index 3 on three elements is a RangeError. cbrt(-27)
    // must be -3, where raising to the power 1/3 would give NaN, and tanh(1000) must be 1 although
    // e to the 1000th overflows to Infinity. imul works on 32 bits: 0xffffffff is -1 there, so
    // times 5 it is -5. groupBy takes any iterable, here a Set, and passes the index too.
    const Case cases[] = {
        {"'a\\ud800'.toWellFormed().length + ',' + 'x'.normalize() + ',' + 'y'.isWellFormed()", "2,x,true"},
        {"var g = [1, 2, 3, 4].group(function (v, i, a) { return v % 2 ? 'odd' : 'even' }); g.odd.join() + '|' + g.even.join()",
         "1,3|2,4"},
        {"var og = Object.groupBy(new Set(['aa', 'b', 'cc']), function (s, i) { return s.length + ':' + (i < 2) });"
         "Object.keys(og).join() + '|' + Map.groupBy([1, 2, 3], function (v) { return v > 1 }).get(true).join()",
         "2:true,1:true,2:false|2,3"},
        {"var a = [3, 1, 2]; a.toSorted().join() + '|' + a.toReversed().join() + '|' + a.toSpliced(1, 1, 9, 9).join() + '|' +"
         " a.with(-1, 7).join() + '|' + a.join()", "1,2,3|2,1,3|3,9,9,2|3,1,7|3,1,2"},
        {"try { a.with(3, 0) } catch (e) { e instanceof RangeError }", "true"},
        {"var th = { k: 2 }; [1, 2, 3, 2].findLast(function (v) { return v === this.k }, th) + ',' +"
         " [1, 2, 3, 2].findLastIndex(function (v) { return v === this.k }, th) + ',' + [1].findLastIndex(function () { return false })",
         "2,3,-1"},
        {"Array.fromAsync([1, 2], function (v) { return v * 3 }).then(function (r) { o.push(r.join()) }); 0", "0"},
        {"o.pop() + ',' + Object.hasOwn({ q: 1 }, 'q') + Object.hasOwn({}, 'toString')", "3,6,truefalse"},
        {"var t = {}; t.__defineGetter__('v', function () { return 4 }); t.__defineSetter__('v', function (x) { this.w = x });"
         "t.v = 8; var d = Object.getOwnPropertyDescriptor(t, 'v');"
         "t.v + ',' + t.w + ',' + d.enumerable + d.configurable + ',' + (Object.create(t).__lookupGetter__('v') === d.get) + ','"
         " + (t.__lookupSetter__('none') === undefined)", "4,8,truetrue,true,true"},
        {"escape('a b/c@d+e') + '|' + unescape('a%20b+c')", "a%20b/c@d+e|a b+c"},
        {"var tgt = {}; new WeakRef(tgt).deref() === tgt && new FinalizationRegistry(function () {}).unregister({}) === false", "true"},
        {"var arr = [5]; [Atomics.load(arr, 0), Atomics.store(arr, 0, 6), Atomics.exchange(arr, 0, 7), Atomics.compareExchange(arr, 0, 7, 8),"
         " arr[0], Atomics.add(arr, 0, 1), arr[0], Atomics.wait(arr, 0, 0), Atomics.notify(arr, 0), Atomics.isLockFree(4)].join()",
         "5,6,6,7,8,0,8,not-equal,0,true"},
        {"typeof Symbol.dispose + Symbol.dispose.description + ',' + Symbol.asyncDispose.description", "symbolSymbol.dispose,Symbol.asyncDispose"},
        {"[Number.isSafeInteger(9007199254740991), Number.isSafeInteger(9007199254740992), Number.isSafeInteger(1.5),"
         " Number.isSafeInteger('1')].join()", "true,false,false,false"},
        {"[Math.cbrt(-27), Math.hypot(3, 4), Math.hypot(1, Infinity), Math.tanh(1000), Math.imul(0xffffffff, 5), Math.imul(3, 4),"
         " Math.f16round(1.337)].join()", "-3,5,Infinity,1,-5,12,1.337"},
        {"[Math.log1p(0), Math.expm1(0), Math.sinh(0), Math.cosh(0), Math.asinh(0), Math.acosh(1), Math.atanh(0)].join()",
         "0,0,0,1,0,0,0"},
    };
    check_all(t, cases, std::size(cases));
}

// Guards the cost of setting up a page: an interface that no script names is not built. The first
// case must stay first, because merely reading Blob replaces the accessor.
TEST_P(Tiers, SetUpMakesNoStreamInterfaceUntilUsed) {
    // The interfaces are made on first use; the window holds accessors until then.
    Machine t(GetParam());
    // The helpers evaluated here mention stream classes only inside function bodies or as
    // arguments, so loading them does not trigger any accessor.
    ASSERT_TRUE(t.load());
    EXPECT_EQ(t.log(), "");
    // In the second case typeof Blob is evaluated before the descriptor is read, so by then the
    // getter has run and left a plain value in its place. The third case assigns before any use:
    // the page's value must win, and the prelude's FileReader must not come back on the next read.
    const Case cases[] = {
        {"typeof Object.getOwnPropertyDescriptor(window, 'Blob').get", "function"},
        {"typeof Blob + ',' + typeof Object.getOwnPropertyDescriptor(window, 'Blob').value", "function,function"},
        {"window.FileReader = 5; FileReader", "5"},
    };
    check_all(t, cases, std::size(cases));
}

// The counterpart of the compression test above: what the window already has under these names is
// kept, not replaced. It runs in the tree evaluator alone.
TEST(PreludeStreams, NativesKeepTheirMembers) {
    Machine t(0, "window.Blob = function NativeBlob() {}; window.ReadableStream = function NativeStream() {};"
                 "Math.hypot = function mine() { return 'm' };");
    ASSERT_TRUE(t.load());
    // The function names tell whose constructors these are, and the 'm' at the end shows that the
    // page's own hypot was called.
    EXPECT_EQ(t.eval("Blob.name + ReadableStream.name + Math.hypot()"), "NativeBlobNativeStreamm");
}

}  // namespace
