// crypto.getRandomValues and crypto.randomUUID from script.
#include "bindings/page_bed.h"

namespace {

// Checks the random functions through properties that hold for practically any random output,
// since exact values cannot be predicted. The first test covers which arrays and bytes are filled,
// the second which arguments are refused and by what error name, and the third the shape and
// uniqueness of the identifiers.
TEST(WebCrypto, GetRandomValuesFillsIntegerArrays) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    EXPECT_EQ(p.eval("var u = new Uint8Array(64); crypto.getRandomValues(u) === u"), "true");
    // Two calls differ (64 random bytes twice alike would be a broken source).
    EXPECT_EQ(p.eval("var v = crypto.getRandomValues(new Uint8Array(64)); u.join() !== v.join()"), "true");
    // With 256 random 32-bit numbers, having none above 65535 is practically impossible unless the
    // upper bytes were left unfilled.
    EXPECT_EQ(p.eval("var w = crypto.getRandomValues(new Uint32Array(256)); w.some(function (x) { return x > 65535; })"),
              "true");
    EXPECT_EQ(p.eval("var s = crypto.getRandomValues(new Int8Array(256)); s.some(function (x) { return x < 0; })"),
              "true");
    // Only the view's own bytes change.
    EXPECT_EQ(p.eval("var b = new Uint8Array(8); crypto.getRandomValues(new Uint8Array(b.buffer, 2, 0));"
                     " crypto.getRandomValues(new Uint16Array(b.buffer, 2, 1)); [b[0], b[1], b[4], b[7]].join()"),
              "0,0,0,0");
    // 65536 bytes is the largest request allowed; the error table starts one byte above it.
    EXPECT_EQ(p.eval("crypto.getRandomValues(new Uint8Array(65536)).length"), "65536");
}

TEST(WebCrypto, GetRandomValuesErrors) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The limit counts bytes, not elements: 16385 elements of four bytes make 65540. Float arrays
    // and DataView are refused by type, and values that are no view at all give a plain TypeError.
    const struct {
        const char* arg;
        const char* want;
    } cases[] = {
        {"", "TypeError"},
        {"5", "TypeError"},
        {"[1, 2]", "TypeError"},
        {"new Float32Array(4)", "TypeMismatchError"},
        {"new Float64Array(4)", "TypeMismatchError"},
        {"new DataView(new ArrayBuffer(4))", "TypeMismatchError"},
        {"new Uint8Array(65537)", "QuotaExceededError"},
        {"new Uint32Array(16385)", "QuotaExceededError"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.eval(std::string("try { crypto.getRandomValues(") + c.arg + "); 'none' } catch (e) { e.name }"),
                  c.want)
            << c.arg;
}

TEST(WebCrypto, RandomUuidIsVersionFour) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The pattern fixes the version digit at 4 and the variant digit at 8, 9, a or b; seen catches
    // a repeat among the 50 results.
    EXPECT_EQ(p.eval("var ok = true, seen = {}; for (var i = 0; i < 50; i++) { var t = crypto.randomUUID();"
                     " ok = ok && /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(t) &&"
                     " !seen[t]; seen[t] = 1; } ok"),
              "true");
    EXPECT_EQ(p.eval("Object.keys(crypto).length + ',' + typeof crypto.subtle"), "0,undefined");
}

}  // namespace
