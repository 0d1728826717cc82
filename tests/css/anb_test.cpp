/*
 * Checks the an+b parser and matcher of CSS selectors. Text is tokenized, parsed and turned back
 * into a short string that a table can compare, while the matcher is called directly with
 * coefficients and positions, including ones at the edge of int64_t.
 */
#include "css/anb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Answers "a,b" or "no".
std::string parse(const char* text) {
    CssTokens t = tok::tokens_new();
    uint32_t in[256];
    uint64_t n = 0;
    // The cast to uint8_t keeps a byte above 7f from being sign-extended into a huge code point.
    for (const char* p = text; *p && n < 256; p++) in[n++] = uint8_t(*p);
    tok::tokenize_ptr(t, in, n);
    Anb r;
    int ok = anb::anb_parse(t, r);
    tok::tokens_free(t);
    // A refusal that still sets r.ok gives a text no table row expects, so it fails.
    if (!ok) return r.ok ? "ok-without-answer" : "no";
    return std::to_string(r.a) + "," + std::to_string(r.b);
}

TEST(Anb, Forms) {
    struct Case { const char* in; const char* want; };
    const Case cases[] = {
        {"odd", "2,1"}, {"EVEN", "2,0"}, {"Odd", "2,1"}, {"+odd", "no"}, {"-odd", "no"},
        {"n", "1,0"}, {"N", "1,0"}, {"+n", "1,0"}, {"-n", "-1,0"}, {"+ n", "no"}, {"- n", "no"},
        {"2n+1", "2,1"}, {"2n + 1", "2,1"}, {"2n - 1", "2,-1"}, {"2n- 1", "2,-1"}, {"2n-1", "2,-1"},
        {"2n+ 1", "2,1"}, {"n-+3", "no"}, {"2n- +3", "no"}, {"n 5", "no"}, {"-n+3", "-1,3"},
        {"3", "0,3"}, {"+3", "0,3"}, {"-3", "0,-3"}, {"3.0", "no"}, {"2.5n", "no"}, {"2-n", "no"},
        {"  n  ", "1,0"}, {"n x", "no"}, {"", "no"}, {"  ", "no"}, {"+-n", "no"}, {"-n-", "no"},
        {"-n- 4", "-1,-4"}, {"-n-4", "-1,-4"}, {"+n-4", "1,-4"}, {"+-n-4", "no"},
        {"12345678901n", "1234567890,0"}, {"n-12345678901", "1,-1234567890"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.in), c.want) << c.in;
}

TEST(Anb, Matches) {
    for (int p = 1; p <= 8; p++) {
        // -n+3 gives 3, 2, 1 for n = 0, 1, 2, then drops below the first position.
        EXPECT_EQ(anb::anb_matches(-1, 3, p), p <= 3) << p;
        EXPECT_EQ(anb::anb_matches(0, 4, p), p == 4) << p;
        EXPECT_EQ(anb::anb_matches(2, 0, p), p % 2 == 0) << p;
        EXPECT_EQ(anb::anb_matches(-2, 5, p), p == 5 || p == 3 || p == 1) << p;
    }
    EXPECT_EQ(anb::anb_matches(2, INT64_MIN, 1), 0);  // p - b overflows: no n reaches it
    EXPECT_EQ(anb::anb_matches(-1, 0, INT64_MIN), 1);  // n = -INT64_MIN is out of range, but no trap
    // n = 0 already gives 0, whatever the coefficient.
    EXPECT_EQ(anb::anb_matches(INT64_MIN, 0, 0), 1);
}

}  // namespace
