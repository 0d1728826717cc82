/*
 * Checks the CSS tokenizer by feeding it code points and reading the tokens back through the tok
 * accessors. The table tests on token kinds go through run, which tokenizes into a fresh
 * CssTokens, renders it as one string and frees it, so a whole token stream is compared at once.
 * Other tests keep the CssTokens to look at the preprocessed source, the reused buffers, reads
 * past the end or numeric values. Storage is obtained with tokens_new and has to be given back
 * with tokens_free after the last read.
 */
#include "css/tok.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace {

// Renders the tokens as "kind:value" words, dimension "14:value/unit", unicode-range "15:a-b"
// (hex), with "#f" for flags.
std::string render(const CssTokens& t) {
    std::string out;
    for (uint64_t i = 0; i < tok::tok_count(t); i++) {
        if (!out.empty()) out += ' ';
        uint32_t k = tok::tok_kind(t, i);
        out += std::to_string(k);
        // A range is printed from its two ends alone; the continue skips value, unit and flags.
        if (k == tok::UNICODE_RANGE) {
            char b[40];
            snprintf(b, sizeof b, ":%X-%X", tok::tok_range_start(t, i), tok::tok_range_end(t, i));
            out += b;
            continue;
        }
        uint32_t len = tok::tok_value_len(t, i);
        // Strings and URLs print the colon even when empty, so an empty string reads "5:" and
        // cannot be taken for a kind without text.
        if (len || k == tok::STRING || k == tok::URL) {
            out += ':';
            // A value is an offset and a length in code points into the shared pool, so each code
            // point is encoded to UTF-8 on its own.
            for (uint32_t j = 0; j < len; j++) put_utf8(out, tok::tok_pool_at(t, tok::tok_value_off(t, i) + j));
        }
        if (k == tok::DIMENSION) {
            out += '/';
            for (uint32_t j = 0; j < tok::tok_unit_len(t, i); j++) put_utf8(out, tok::tok_pool_at(t, tok::tok_unit_off(t, i) + j));
        }
        // In the tables below, 1 appears on numbers written as integers (10px but not +.5), and 2
        // on a hash whose name could be an identifier (#a1 but not #1a).
        if (tok::tok_flags(t, i)) out += "#" + std::to_string(tok::tok_flags(t, i));
    }
    return out;
}

std::string run(const std::string& text) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> in = cps_of(text);
    tok::tokenize_ptr(t, in.data(), in.size());
    // Rendering copies the text out of the pool, so it has to come before the tokens are freed.
    std::string r = render(t);
    tok::tokens_free(t);
    return r;
}

TEST(Tok, EdgeCasesFromTheTable) {
    struct Case { const char* in; const char* want; };
    const Case cases[] = {
        {"", ""},
        {"/* only */", ""},
        {"/* open", ""},
        {"a/**/b", "1:a 1:b"},
        {"a\r\nb\rc\fd \t\n e", "1:a 22 1:b 22 1:c 22 1:d 22 1:e"},
        {"'abc", "5:abc 7"},
        {"'a\nb", "6 22 1:b"},
        {"\\", "1:\xEF\xBF\xBD"},
        {"\\\nx", "11:\\ 22 1:x"},
        {"\\41 B", "1:AB"},
        {"\\0 \\110000 ", "1:\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\\0000411", "1:A1"},  // six digits escape, the seventh stays
        {"url( a )", "8:a"},
        {"url(a b) c", "9 22 1:c"},
        {"url(a", "8:a 10"},
        {"URL( 'x')", "2:URL 22 5:x 31"},
        {"#1a #a1 # ", "4:1a 22 4:a1#2 22 11:# 22"},
        {"10px 1.5e3% +.5 1e 1.", "14:10/px#1 22 13:1.5e3 22 12:+.5 22 14:1/e#1 22 12:1#1 11:."},
        {"--> <!-- <!-", "24 22 23 22 11:< 11:! 11:-"},
        {"u+4?? U+0-7F u+?????? u+abc-", "15:400-4FF 22 15:0-7F 22 15:0-FFFFFF 22 15:ABC-ABC 11:-"},
        {"u+x", "1:u 11:+ 1:x"},
        {"~= ~ || | |= ^= $= *=", "16 22 11:~ 22 21 22 11:| 22 17 22 18 22 19 22 20"},
        {"a(b", "2:a 1:b"},
        {"@media @1", "3:media 22 11:@ 12:1#1"},
        {"'a\\\nb' 'c\\", "5:ab 22 5:c 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.in), c.want) << c.in;
}

TEST(Tok, NulBecomesReplacementAndTheEndMarkerIsPassedOver) {
    // The marker 0xFFFFFFFF stands before the last letter to show that reading goes on after it: c
    // still becomes a token.
    uint32_t in[] = {'a', 0, 'b', ' ', 0xFFFFFFFF, 'c'};
    CssTokens t = tok::tokens_new();
    tok::tokenize_ptr(t, in, 6);
    EXPECT_EQ(render(t), "1:a\xEF\xBF\xBD" "b 22 1:c");
    tok::tokens_free(t);
    EXPECT_EQ(t.kind.ptr, nullptr);
}

TEST(Tok, PreprocessLongTextsWithLineBreaksAnywhere) {
    // Long inputs are mapped in blocks; line breaks at every place, a CR LF split across two
    // blocks included, must come out as a one-code-point-at-a-time reading gives them.
    const uint32_t alphabet[] = {'a', 'a', 'a', 0x0D, 0x0A, 0x0C, 0, 0xD800, 0x1F600};
    uint32_t seed = 12345;
    CssTokens t = tok::tokens_new();
    for (int round = 0; round < 200; round++) {
        std::vector<uint32_t> in;
        uint32_t n = 1 + round * 3;
        for (uint32_t k = 0; k < n; k++) {
            seed = seed * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat quickly.
            // Every fourth round draws from the first three entries only, all 'a', which gives
            // long runs without anything to replace.
            in.push_back(alphabet[(seed >> 16) % (round % 4 == 0 ? 3 : 9)]);
        }
        // From round 25 on, every fifth round has CR, CR, LF at 62 to 64. The first CR is a break
        // of its own, and the pair at 63 and 64 lies across a multiple of 64; together they must
        // give two line feeds.
        if (round % 5 == 0 && n > 70) {
            in[62] = 0x0D;
            in[63] = 0x0D;
            in[64] = 0x0A;
        }
        std::vector<uint32_t> want;
        for (size_t k = 0; k < in.size(); k++) {
            uint32_t c = in[k];
            // Skipping the LF here makes the pair push a single line feed below.
            if (c == 0x0D && k + 1 < in.size() && in[k + 1] == 0x0A) k++;
            want.push_back(c == 0x0D || c == 0x0C ? 0x0A : c == 0 ? 0xFFFD : c);
        }
        // The same CssTokens serves all rounds, so each call also has to replace the source of the
        // round before.
        tok::preprocess(t, in.data(), in.size());
        ASSERT_EQ(std::vector<uint32_t>(t.source.ptr, t.source.ptr + t.source.len), want) << "round " << round;
    }
    tok::tokens_free(t);
}

TEST(Tok, LongNamesCrossPoolGrowth) {
    // Names are copied into the pool's free room and the pool grows mid-name.
    std::string a(5000, 'a'), b(3000, 'b');
    EXPECT_EQ(run(a + " -" + b + "(x"), "1:" + a + " 22 2:-" + b + " 1:x");
    // The escape sits in the middle of the name, and the space after it belongs to the escape, so
    // all 8001 code points form one hash.
    EXPECT_EQ(run("#" + b + "\\41 " + a), "4:" + b + "A" + a + "#2");
}

TEST(Tok, ReuseKeepsCapacity) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> a = cps_of("a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9");
    tok::tokenize_ptr(t, a.data(), a.size());
    // The first text makes 69 tokens, 35 words and 34 spaces, so the one token of the second fits
    // in the room already there. An unchanged pointer and capacity show that nothing was
    // reallocated.
    uint64_t cap = t.kind.cap;
    uint32_t* p = t.kind.ptr;
    std::vector<uint32_t> b = cps_of("x");
    tok::tokenize_ptr(t, b.data(), b.size());
    EXPECT_EQ(tok::tok_count(t), 1u);
    EXPECT_EQ(t.kind.cap, cap);
    EXPECT_EQ(t.kind.ptr, p);
    tok::tokens_free(t);
}

TEST(TokAccess, ReadsBeyondTheEndAnswerZero) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> in = cps_of("URL");
    tok::tokenize_ptr(t, in.data(), in.size());
    // URL is the only token, so index 1 is the first one past the end.
    EXPECT_EQ(tok::tok_kind(t, 1), 0u);
    EXPECT_EQ(tok::tok_value_len(t, 1), 0u);
    EXPECT_EQ(tok::tok_pool_at(t, 99), 0u);
    const uint8_t url[] = {'u', 'r', 'l'};
    // The lowering applies to the token's text: URL matches url here but not in the exact
    // comparison. A shorter length or a missing token is no match either.
    EXPECT_TRUE(tok::tok_value_equals_ascii_lower(t, 0, url, 3));
    EXPECT_FALSE(tok::tok_value_equals_ascii(t, 0, url, 3));
    EXPECT_FALSE(tok::tok_value_equals_ascii_lower(t, 0, url, 2));
    EXPECT_FALSE(tok::tok_value_equals_ascii_lower(t, 1, url, 3));
    tok::tokens_free(t);
}

TEST(TokAccess, NumericValues) {
    struct Case { const char* in; int64_t i; double d; };
    const Case cases[] = {
        {"-0012", -12, -12}, {"+5", 5, 5}, {"1.9", 1, 1.9}, {"2e3", 2, 2000},
        {"12345678901", 1234567890, 12345678901.0}, {"0000000000012", 12, 12},
        {".5", 0, 0.5}, {"-1.5", -1, -1.5}, {"1e-2", 1, 1.0 / 10 / 10},
        {"0.3", 0, 0.3}, {"1.9", 1, 1.9}, {"123456789.123456789e-3", 123456789, 123456.789123456789},
        {"1e400", 1, __builtin_inf()}, {"-1e-400", -1, -0.0}, {"4.9406564584124654e-324", 4, 4.9406564584124654e-324},
    };
    for (const Case& c : cases) {
        CssTokens t = tok::tokens_new();
        std::vector<uint32_t> in = cps_of(c.in);
        tok::tokenize_ptr(t, in.data(), in.size());
        // The integer reads only the digits before the point or exponent, so 2e3 gives 2 while its
        // value is 2000. It stops after ten significant digits: 12345678901 gives 1234567890, but
        // leading zeros do not count towards the ten.
        EXPECT_EQ(tok::tok_number_integer(t, 0), c.i) << c.in;
        // The comparison is exact, with no tolerance, so the conversion has to round to the very
        // double the compiler makes of the literal.
        EXPECT_EQ(tok::tok_number_value(t, 0), c.d) << c.in;
        tok::tokens_free(t);
    }
}

TEST(TokAccess, LongNumberText) {
    // With 400 leading zeros, the digits that matter come late; they must still be reached and
    // give 7.5.
    std::vector<uint32_t> in(400, '0');
    in.push_back('7');
    in.push_back('.');
    in.push_back('5');
    CssTokens t = tok::tokens_new();
    tok::tokenize_ptr(t, in.data(), in.size());
    EXPECT_EQ(tok::tok_number_value(t, 0), 7.5);
    EXPECT_EQ(tok::tok_number_integer(t, 0), 7);
    tok::tokens_free(t);
}

TEST(Tok, HostileInputsFinish) {
    // Long runs of escapes, deep brackets and an endless comment stay linear.
    std::vector<uint32_t> in;
    for (int i = 0; i < 100000; i++) { in.push_back('\\'); in.push_back('4'); in.push_back('1'); in.push_back(' '); }
    // The first bracket joins the escaped name as a function token and the other 99,999 stand
    // alone, which makes 100,000 tokens. The unclosed comment after them adds none.
    for (int i = 0; i < 100000; i++) in.push_back('(');
    in.push_back('/'); in.push_back('*');
    for (int i = 0; i < 100000; i++) in.push_back('*');
    CssTokens t = tok::tokens_new();
    tok::tokenize_ptr(t, in.data(), in.size());
    ASSERT_EQ(tok::tok_count(t), 100000u);  // the name and its "(" make one function token
    EXPECT_EQ(tok::tok_value_len(t, 0), 100000u);
    tok::tokens_free(t);
}

}  // namespace
