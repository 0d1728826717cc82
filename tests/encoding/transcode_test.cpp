/*
 * Checks the conversion of a page body to UTF-8 together with the choice of encoding that precedes
 * it. The body buffer is rewritten by the call, and the number of the encoding read comes back as
 * the result. Most tests go through one helper that builds the buffers, converts and copies the
 * outcome out. The validation and repair routines are held against slower readings written here or
 * against the charset module's decoder, on fixed cases, block edges and seeded random input.
 */
#include "encoding/transcode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "encoding/charset.h"
#include "encoding/encoding.h"

namespace {

// Holds a copy of the converted bytes, so it stays valid after the buffers are freed.
struct Result {
    uint32_t enc;
    std::string body;
};

// The buffer owns a copy of the bytes, zeros included, and the caller has to free it.
Buf make(const std::string& s) {
    Buf b{};
    mem::buf_append(b, s.data(), s.size());
    return b;
}

// No content type and an empty one are different inputs: with nullptr the conversion gets no
// header at all. The second buffer is made in either case, so that both can be freed the same way.
Result run(const std::string& body, const char* content_type = nullptr) {
    Buf b = make(body);
    Buf ct = make(content_type ? content_type : "");
    uint32_t e = transcode::transcode_k(b, content_type ? &ct : nullptr);
    // The body is read through b only after the call, since growing may have moved its block.
    Result r{e, std::string(reinterpret_cast<const char*>(b.ptr), b.len)};
    mem::buf_free(b);
    mem::buf_free(ct);
    return r;
}

// U+FFFD in UTF-8. It is a std::string so that the cases can join it with literals by "+".
const std::string FFFD = "\xEF\xBF\xBD";

// A byte order mark comes first, then the header, then the meta element. With none of them, a body
// that is valid UTF-8 gives 1 and any other gives 22, so a lone E9 comes out as C3 A9. An empty
// body is 1 whatever the header says. A gbk header does not settle the matter: the meta's koi8-r
// wins over it. The Big5 pair 88 62 becomes two code points, U+00CA and U+0304.
TEST(Transcode, ChoosesTheEncodingInTheHtmlStandardsOrder) {
    struct Case {
        const char* what;
        std::string body;
        const char* ct;
        uint32_t enc;
        std::string out;
    } cases[] = {
        {"empty body", "", "text/html; charset=windows-1251", 1, ""},
        {"utf-8 bom dropped", "\xEF\xBB\xBFhi", nullptr, 1, "hi"},
        {"utf-16le bom", std::string("\xFF\xFEh\0i\0", 6), nullptr, 2, "hi"},
        {"utf-16be bom", std::string("\xFE\xFF\0h\0i", 6), nullptr, 3, "hi"},
        {"bom beats content-type", "\xEF\xBB\xBF\xC3\xA9", "text/html; charset=koi8-r", 1, "\xC3\xA9"},
        {"content-type charset", "\xC0\xC1", "text/html; charset=windows-1251", 21, "\xD0\x90\xD0\x91"},
        {"gbk is no declaration", "<meta charset=koi8-r>\xC1", "text/html; charset=gbk", 17,
         "<meta charset=koi8-r>\xD0\xB0"},
        {"gbk without meta", "abc", "text/html; charset=gbk", 1, "abc"},
        {"content-type x-user-defined", "\x80", "text/html; charset=x-user-defined", 38, "\xEF\x9E\x80"},
        {"meta x-user-defined is windows-1252", "<meta charset=x-user-defined>\x80", nullptr, 22,
         "<meta charset=x-user-defined>\xE2\x82\xAC"},
        {"meta utf-16 is utf-8", "<meta charset=utf-16>ab", nullptr, 1, "<meta charset=utf-16>ab"},
        // Departure from the HTML Standard: a value without a charset parameter is tried whole as a
        // label, so servers that send a bare label are understood.
        {"bare label as content-type", "ab", "utf-8", 1, "ab"},
        {"bare windows-1252", "\x80", "windows-1252", 22, "\xE2\x82\xAC"},
        {"unknown charset goes on to meta", "<meta charset=koi8-r>", "text/html; charset=nonsense", 17,
         "<meta charset=koi8-r>"},
        {"media type without charset", "\xE9", "text/html", 22, "\xC3\xA9"},
        {"ascii", "plain", nullptr, 1, "plain"},
        {"no declaration, not utf-8", "caf\xE9", nullptr, 22, "caf\xC3\xA9"},
        {"shift_jis by content-type", "\x82\xA0", "text/html; charset=shift_jis", 34, "\xE3\x81\x82"},
        {"euc-kr by meta", "<meta charset=euc-kr>\xB0\xA1", nullptr, 33, "<meta charset=euc-kr>\xEA\xB0\x80"},
        {"big5 pair", "\x88\x62", "big5", 31, "\xC3\x8A\xCC\x84"},
        {"meta label naming nothing falls through", "<meta charset=nonsense>\xE9", nullptr, 22,
         "<meta charset=nonsense>\xC3\xA9"},
    };
    for (auto& c : cases) {
        Result r = run(c.body, c.ct);
        EXPECT_EQ(r.enc, c.enc) << c.what;
        EXPECT_EQ(r.body, c.out) << c.what;
    }
}

// A body read as UTF-8 never hands ill-formed bytes to the parser: each maximal ill-formed subpart
// becomes one U+FFFD, as the Encoding Standard's UTF-8 decoder does.
TEST(Transcode, IllFormedUtf8BecomesReplacementCharacters) {
    const std::string mixed = "\xC3\xA9 x \xE9 y";  // well-formed é beside a stray byte
    // How many marks appear depends on where a sequence breaks. F0 9F 98 is a good beginning that
    // was cut off, so it gives one. In E0 80 BC the second byte is already not allowed after E0,
    // so each of the three bytes gives its own. C0 BC would be "<" to a decoder that only combined
    // the bits, and it must not turn into one.
    struct Case {
        const char* what;
        std::string body;
        const char* ct;
        std::string out;
    } cases[] = {
        {"undeclared mixed", mixed, nullptr, "\xC3\xA9 x " + FFFD + " y"},
        {"declared by content-type", mixed, "text/html;charset=utf-8", "\xC3\xA9 x " + FFFD + " y"},
        {"declared by meta", "<meta charset=utf-8>\xC0\xBC", nullptr, "<meta charset=utf-8>" + FFFD + FFFD},
        {"with bom", "\xEF\xBB\xBF\xE9", nullptr, FFFD},
        {"overlong < never becomes a tag", "\xC0\xBCscript\xC0\xBE", "utf-8", FFFD + FFFD + "script" + FFFD + FFFD},
        {"overlong 3-byte", "\xE0\x80\xBC", "utf-8", FFFD + FFFD + FFFD},
        {"encoded surrogate", "\xED\xA0\x80", "utf-8", FFFD + FFFD + FFFD},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "utf-8", FFFD + FFFD + FFFD + FFFD},
        {"F8 to FF", "\xF8\xFB\xFE\xFF", "utf-8", FFFD + FFFD + FFFD + FFFD},
        {"truncated at end", "a\xF0\x9F\x98", "utf-8", "a" + FFFD},
        {"truncated before ascii", "\xE2\x82<", "utf-8", FFFD + "<"},
        // Unicode's example of maximal subparts (Unicode Standard, section 3.9).
        {"maximal subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "utf-8",
         "a" + FFFD + FFFD + FFFD + "b" + FFFD + "c" + FFFD + FFFD + "d"},
        {"valid stays valid", "\xF0\x9F\x98\x80\xE2\x82\xAC", "utf-8", "\xF0\x9F\x98\x80\xE2\x82\xAC"},
    };
    for (auto& c : cases) {
        Result r = run(c.body, c.ct);
        EXPECT_EQ(r.enc, 1u) << c.what;
        EXPECT_EQ(r.body, c.out) << c.what;
        // The output has to pass the validator too, which also checks that the expected texts
        // themselves are well-formed.
        EXPECT_TRUE(transcode::is_utf8(reinterpret_cast<const uint8_t*>(r.body.data()), r.body.size())) << c.what;
    }
}

// These labels stand for encodings that the Encoding Standard refuses to decode. The answer is 39,
// and none of the body's bytes come through as text. The label works from the header, as a bare
// value and from a meta element.
TEST(Transcode, ReplacementLabelsTurnTheBodyIntoOneReplacementCharacter) {
    for (const char* ct : {"text/html; charset=iso-2022-kr", "text/html; charset=hz-gb-2312", "replacement"}) {
        Result r = run("\x1B$)C<script>alert(1)</script>", ct);
        EXPECT_EQ(r.enc, 39u) << ct;
        EXPECT_EQ(r.body, FFFD) << ct;
    }
    Result m = run("<meta charset=iso-2022-cn><script>x</script>");
    EXPECT_EQ(m.enc, 39u);
    EXPECT_EQ(m.body, FFFD);
    // An empty body stays empty, with no replacement character made up for it.
    EXPECT_EQ(run("", "text/html; charset=iso-2022-kr").body, "");
}

TEST(Transcode, GrowsPastTheFirstEstimateAndKeepsTheBlockWhenItFits) {
    // Byte C0 is U+0410 in windows-1251, written D0 90, so the output is exactly twice as long as
    // the input.
    std::string body(10000, '\xC0');  // windows-1251: two UTF-8 bytes per byte
    Result r = run(body, "text/html; charset=windows-1251");
    EXPECT_EQ(r.enc, 21u);
    ASSERT_EQ(r.body.size(), 20000u);
    for (size_t i = 0; i < r.body.size(); i += 2) ASSERT_EQ(r.body.substr(i, 2), "\xD0\x90");

    // UTF-16 CJK text: two bytes in, three out.
    std::string cjk;
    // Each unit is U+4E00 with the low byte first. The explicit length is needed because the
    // literal starts with a zero byte.
    for (int i = 0; i < 5000; i++) cjk += std::string("\x00\x4E", 2);
    Result u = run("\xFF\xFE" + cjk);
    EXPECT_EQ(u.enc, 2u);
    ASSERT_EQ(u.body.size(), 15000u);
    // The last character starts at 15000 - 3 = 14997. Looking at it shows that the text was
    // converted to its very end.
    EXPECT_EQ(u.body.substr(14997), "\xE4\xB8\x80");

    Buf b{};
    // Room is reserved in advance, so the growth from 3 to 5 bytes fits the block already there.
    // The pointer check below then proves that no new block was taken.
    mem::buf_reserve(b, 4096);
    mem::buf_append(b, "ab\x80", 3);
    uint8_t* block = b.ptr;
    Buf ct = make("windows-1252");
    EXPECT_EQ(transcode::transcode_k(b, &ct), 22u);
    EXPECT_EQ(b.ptr, block);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), "ab\xE2\x82\xAC");
    mem::buf_free(b);
    mem::buf_free(ct);
}

// Single-byte pages are rewritten in place from the end; the result must equal the decoder's
// code points in UTF-8 for every single-byte encoding, at every length around the word size,
// with upper bytes at the start (where the room to write is smallest) and in runs.
TEST(Transcode, SingleBytePagesEqualTheDecoderInEveryEncoding) {
    // A fixed seed makes each run see the same pages, so a failure can be repeated.
    std::mt19937 rng(11);
    int checked = 0;
    for (uint32_t enc = 1; enc < 64; enc++) {
        // The upper limit only has to lie above the highest number. The filter picks the encodings
        // out, and the count at the end guards against it picking none.
        if (!charset::encoding_is_single_byte(enc)) continue;
        Buf ct{};
        // The name is fetched byte by byte and then serves as the label, so each encoding must
        // also be found under its own name.
        for (uint64_t k = 0; k < charset::encoding_name_len(enc); k++) mem::buf_push(ct, uint8_t(charset::encoding_name_at(enc, k)));
        for (int round = 0; round < 60; round++) {
            // The first forty rounds take the lengths 1 to 40 in turn, which covers each remainder
            // around a machine word. The others draw a length up to 3000.
            size_t len = round < 40 ? size_t(round + 1) : size_t(1 + rng() % 3000);  // an empty body is UTF-8
            std::string page;
            for (size_t i = 0; i < len; i++) {
                // Every third round puts its upper bytes into the first 20 places. Writing from
                // the end backwards, the output gets closest to unread input there. In the other
                // rounds about one byte in eight is an upper one.
                bool high = round % 3 == 0 ? i < 20 : rng() % 8 == 0;
                // The lower bytes run from 0x20 to 0x7E, so no line break occurs and the treatment
                // of CR and LF cannot affect the comparison.
                page += char(high ? 0x80 + rng() % 128 : 0x20 + rng() % 95);
            }
            CpBuf cps{};
            (void)charset::encoding_decode(enc, reinterpret_cast<const uint8_t*>(page.data()), page.size(), 1, cps);
            Buf want{};
            // The expected text goes the long way, through code points pushed one at a time, and
            // shares no rewriting in place with the conversion under test.
            for (uint64_t i = 0; i < cps.len; i++) transcode::utf8_push(want, cps.ptr[i]);
            std::string expected(reinterpret_cast<const char*>(want.ptr), want.len);
            mem::cp_free(cps);
            mem::buf_free(want);
            std::string label(reinterpret_cast<const char*>(ct.ptr), ct.len);
            // The joined header is a temporary that lives until the whole call has returned, so
            // handing over its c_str is sound.
            Result r = run(page, ("text/html; charset=" + label).c_str());
            ASSERT_EQ(r.enc, enc) << label;
            ASSERT_EQ(r.body, expected) << label << " length " << len;
            checked++;
        }
        mem::buf_free(ct);
    }
    // With 60 pages for each encoding, this needs at least 17 encodings to have passed the filter.
    EXPECT_GT(checked, 1000);
}

// The wrapper folds the many numbers of transcode_k into a few. A lone E9 is read as windows-1252,
// which is 22 there and TRANSCODE_OTHER here.
TEST(Transcode, WrapperAnswersFourForEverythingButUnicode) {
    Buf b = make("\xE9");
    EXPECT_EQ(transcode::transcode(b, nullptr), transcode::TRANSCODE_OTHER);
    mem::buf_free(b);
    b = make("\x82");
    Buf ct = make("IBM866");  // encoding number 4, yet not a Unicode encoding
    EXPECT_EQ(transcode::transcode(b, &ct), transcode::TRANSCODE_OTHER);
    mem::buf_free(ct);
    mem::buf_free(b);
    // A body that is nothing but the mark still names its encoding, although no text is left after
    // it.
    b = make("\xFF\xFE");
    EXPECT_EQ(transcode::transcode(b, nullptr), transcode::TRANSCODE_UTF_16LE);
    mem::buf_free(b);
}

// The answer is 0 for well-formed input, 1 for ill-formed input without a good multi-byte
// sequence, and 2 when there is at least one. Several cases stand on a border: E0 9F BF would be
// 0x7FF and is overlong, while E0 A0 80 is 0x800 and valid. F4 8F BF BF is the last code point,
// and F4 90 80 80 lies beyond it.
TEST(Utf8, ClassificationAndValidity) {
    struct Case {
        std::string in;
        uint32_t befund;
    } cases[] = {
        {"", 0}, {"abc", 0}, {"\xC3\xA9", 0}, {"\xE9", 1}, {"caf\xE9", 1}, {"\xC3\xA9\xE9", 2},
        {"\xC0\xAF", 1}, {"\xED\xA0\x80", 1}, {"\xF4\x90\x80\x80", 1}, {"\xF0\x9F\x98", 1},
        {"\xF0\x9F\x98\x80", 0}, {"\xEF\xBF\xBF", 0}, {"\xF4\x8F\xBF\xBF", 0}, {"\xE0\xA0\x80", 0},
        {"\xE0\x9F\xBF", 1}, {"\xF0\x8F\xBF\xBF", 1},
        // A broken sequence whose tail re-reads as a well-formed pair counts that pair.
        {"\xE0\xC3\xA9", 2},
    };
    for (auto& c : cases) {
        auto p = reinterpret_cast<const uint8_t*>(c.in.data());
        EXPECT_EQ(transcode::utf8_befund(p, c.in.size()), c.befund) << c.in;
        EXPECT_EQ(transcode::is_utf8(p, c.in.size()), c.befund == 0) << c.in;
    }
}

// The fast paths (ASCII words, sequences near the end) against a byte-at-a-time reading.
TEST(Utf8, FastValidationAgreesWithTheDecoderOnRandomInput) {
    std::mt19937 rng(7);
    const uint8_t pool[] = {'a', '<', 0x80, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xA0, 0xED, 0x9F, 0xEF,
                            0xF0, 0x90, 0xF4, 0x8F, 0xF5, 0xFF, 0xC0, 0xA9};
    for (int t = 0; t < 20000; t++) {
        // Lengths from 0 to 79 fall on both sides of the 64 bytes from which the vector check
        // takes over.
        size_t n = rng() % 80;
        std::string s;
        // About a third of the bytes are plain "x", so that stretches of ASCII occur between the
        // broken parts.
        for (size_t i = 0; i < n; i++) s += char(rng() % 3 == 0 ? 'x' : pool[rng() % sizeof pool]);
        auto p = reinterpret_cast<const uint8_t*>(s.data());
        CpBuf cps{};
        uint64_t ok = charset::encoding_decode(1, p, n, 0, cps);
        bool multi = false;
        // Any other code point from 0x80 up can only come from a well-formed multi-byte sequence,
        // which is what separates answer 2 from answer 1.
        for (uint64_t i = 0; i < cps.len; i++) multi |= cps.ptr[i] >= 0x80 && cps.ptr[i] != 0xFFFD;
        // U+FFFD itself is well-formed input; the pool cannot spell it.
        uint32_t want = ok ? 0 : multi ? 2 : 1;
        ASSERT_EQ(transcode::utf8_befund(p, n), want);
        ASSERT_EQ(transcode::is_utf8(p, n), ok == 1);
        Buf out{};
        // Repair must give well-formed output for any input, and must not change input that was
        // well-formed already.
        transcode::utf8_sanitize(p, n, out);
        ASSERT_TRUE(transcode::is_utf8(out.ptr, out.len));
        if (ok) {
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(out.ptr), out.len), s);
        }
        mem::buf_free(out);
        mem::cp_free(cps);
    }
}

// Well-formedness by value, one sequence at a time, as the Unicode Standard defines it.
bool reference_valid(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        uint32_t b = uint8_t(s[i]);
        // k is the number of bytes that follow the lead. The 9 marks a byte that cannot lead,
        // which is 0x80 to 0xBF and 0xF8 upwards.
        size_t k = b < 0x80 ? 0 : b >= 0xC0 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF8 ? 3 : 9;
        // The sequence must end inside the text. With 3 bytes, a lead at 1 that wants 2 more gives
        // 3 >= 3 and fails. For ASCII the added 1 keeps the test from ever being true, since i is
        // below n.
        if (k == 9 || i + k >= n + (k == 0)) return false;
        // The mask keeps the value bits of the lead: 0x1F for one following byte, 0x0F for two and
        // 0x07 for three.
        uint32_t v = k == 0 ? b : b & (0x7F >> (k + 1));
        for (size_t j = 1; j <= k; j++) {
            uint32_t c = uint8_t(s[i + j]);
            if ((c & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
            v = v << 6 | (c & 0x3F);
        }
        // The smallest value that needs a sequence of each length. Anything below is overlong: C0
        // AF has the value 0x2F, which is less than 0x80.
        const uint32_t min[4] = {0, 0x80, 0x800, 0x10000};
        if (v < min[k] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        i += k + 1;
    }
    return true;
}

// Bodies of 64 bytes and more take the vector check; every sequence of up to four bytes built from
// the boundary values, placed across the 16-, 32- and 64-byte block edges and at the very end,
// must be judged as the byte-at-a-time decoder judges it.
TEST(Utf8, VectorValidationAgreesAtEveryBlockEdge) {
    // The values lie on both sides of each border where the rules for a lead change, for instance
    // C1 and C2, or F4 and F5.
    const uint8_t leads[] = {0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                             0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
    const uint8_t rest[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    const size_t len = 130;
    // The places lie just before and on the block edges, so a sequence is split after its first,
    // second or third byte. At 126 all four bytes still fit, while at 129 only the first does.
    const size_t positions[] = {0, 13, 14, 15, 16, 29, 30, 31, 32, 61, 62, 63, 64, 126, 127, 128, 129};
    int checked = 0;
    for (uint8_t a : leads)
        for (uint8_t b : rest)
            for (uint8_t c : rest)
                for (uint8_t d : rest) {
                    const uint8_t seq[4] = {a, b, c, d};
                    for (size_t pos : positions) {
                        std::string s(len, 'x');
                        // Bytes beyond the length are dropped, which leaves a sequence cut off by
                        // the end of the text.
                        for (size_t k = 0; k < 4 && pos + k < len; k++) s[pos + k] = char(seq[k]);
                        auto p = reinterpret_cast<const uint8_t*>(s.data());
                        bool want = reference_valid(s);
                        ASSERT_EQ(transcode::is_utf8(p, len), want) << std::hex << int(a) << " " << int(b) << " "
                                                                     << int(c) << " " << int(d) << " at " << std::dec << pos;
                        // The classifier and the plain check have to agree on what is well-formed.
                        ASSERT_EQ(transcode::utf8_befund(p, len) == 0, want);
                        checked++;
                    }
                }
    // The product is 21 leads, 10 * 10 * 10 following bytes and 17 places, or 357000 texts.
    // Changing one of the lists means changing this number.
    EXPECT_EQ(checked, 21 * 1000 * 17);
}

TEST(Utf8, VectorValidationAgreesOnLongRandomInput) {
    std::mt19937 rng(11);
    // Each piece is well-formed, and some sit on borders: U+D7FF and U+E000 enclose the
    // surrogates, and U+10FFFF is the last code point. The draw below uses the count 9, so it has
    // to follow the list.
    const char* pieces[] = {"a", "<p>", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\x9F\xBF",
                            "\xEE\x80\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBB\xBF"};
    const uint8_t bad[] = {0x80, 0xC0, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF, 0xC3};
    for (int t = 0; t < 3000; t++) {
        std::string s;
        size_t n = 64 + rng() % 400;
        while (s.size() < n) s += pieces[rng() % 9];
        // Every second text gets one byte overwritten. That need not break it in a way known
        // beforehand, so the reference decides what is expected.
        if (t % 2) s[rng() % s.size()] = char(bad[rng() % sizeof bad]);
        // Cutting up to two bytes off the end can leave a last sequence unfinished.
        if (t % 7 == 0) s.resize(s.size() - rng() % 3);
        auto p = reinterpret_cast<const uint8_t*>(s.data());
        bool want = reference_valid(s);
        ASSERT_EQ(transcode::is_utf8(p, s.size()), want) << t;
        // The valid prefix covers the whole text exactly when the text is well-formed.
        ASSERT_EQ(transcode::utf8_valid_prefix(p, s.size()) == s.size(), want) << t;
    }
}

// The Encoding Standard's UTF-8 decoder, step for step as the standard writes it, with its output
// written back as UTF-8.
std::string standard_utf8_decode(const std::string& in) {
    std::string out;
    // lower and upper bound the next following byte. They are narrower than 80 to BF only right
    // after certain leads.
    uint32_t cp = 0, seen = 0, needed = 0, lower = 0x80, upper = 0xBF;
    // Writes one code point as UTF-8: 0x20AC falls in the three-byte branch and gives E2 82 AC.
    auto emit = [&](uint32_t v) {
        if (v < 0x80) {
            out += char(v);
        } else if (v < 0x800) {
            out += char(0xC0 | v >> 6), out += char(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += char(0xE0 | v >> 12), out += char(0x80 | ((v >> 6) & 0x3F)), out += char(0x80 | (v & 0x3F));
        } else {
            out += char(0xF0 | v >> 18), out += char(0x80 | ((v >> 12) & 0x3F));
            out += char(0x80 | ((v >> 6) & 0x3F)), out += char(0x80 | (v & 0x3F));
        }
    };
    size_t i = 0;
    for (;;) {
        if (i == in.size()) {
            // A sequence cut off by the end gives one replacement character, however many of its
            // bytes were read.
            if (needed != 0) emit(0xFFFD);
            return out;
        }
        uint32_t byte = uint8_t(in[i]);
        if (needed == 0) {
            i++;
            if (byte <= 0x7F) emit(byte);
            else if (byte >= 0xC2 && byte <= 0xDF) needed = 1, cp = byte & 0x1F;
            else if (byte >= 0xE0 && byte <= 0xEF) {
                // After E0 a byte below A0 would be overlong, and after ED a byte above 9F would
                // spell a surrogate.
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                needed = 2, cp = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // After F0 a byte below 90 would be overlong, and after F4 a byte above 8F would
                // pass U+10FFFF.
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                needed = 3, cp = byte & 0x7;
            } else emit(0xFFFD);
            continue;
        }
        if (byte < lower || byte > upper) {
            // The state is reset but i stays, so the byte that broke the sequence gets its own
            // chance. In E2 82 3C the first two become one U+FFFD and the "<" survives.
            cp = needed = seen = 0, lower = 0x80, upper = 0xBF;
            emit(0xFFFD);  // the byte is read again
            continue;
        }
        i++;
        // The narrowed bounds hold for the first following byte only. The later ones may be
        // anything from 80 to BF.
        lower = 0x80, upper = 0xBF;
        cp = cp << 6 | (byte & 0x3F);
        if (++seen != needed) continue;
        emit(cp);
        cp = needed = seen = 0;
    }
}

TEST(Utf8, RepairMatchesTheEncodingStandardsDecoder) {
    Buf out{};
    auto sanitize = [&](const std::string& s) {
        // One buffer serves all calls. Setting the length back to 0 drops the last result and
        // keeps the block for reuse.
        out.len = 0;
        transcode::utf8_sanitize(reinterpret_cast<const uint8_t*>(s.data()), s.size(), out);
        return std::string(reinterpret_cast<const char*>(out.ptr), out.len);
    };
    // All single bytes and all 65536 pairs are tried, so nothing about two bytes rests on a choice
    // of samples.
    for (uint32_t a = 0; a < 256; a++) {
        std::string one(1, char(a));
        ASSERT_EQ(sanitize(one), standard_utf8_decode(one));
        for (uint32_t b = 0; b < 256; b++) {
            std::string two{char(a), char(b)};
            ASSERT_EQ(sanitize(two), standard_utf8_decode(two)) << a << " " << b;
        }
    }
    // The 22 border values give 22^4 = 234256 sequences of four bytes, each tried twice.
    const uint8_t edge[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                            0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (uint8_t a : edge)
        for (uint8_t b : edge)
            for (uint8_t c : edge)
                for (uint8_t d : edge) {
                    std::string s{char(a), char(b), char(c), char(d), 'z'};
                    ASSERT_EQ(sanitize(s), standard_utf8_decode(s));
                    // Without the "z" the same sequence ends at the end of the text, where
                    // unfinished sequences take a different path than before another byte.
                    s.pop_back();
                    ASSERT_EQ(sanitize(s), standard_utf8_decode(s));
                }
    mem::buf_free(out);
}

// utf8_push does not check its argument: the surrogate D800 is written as ED A0 80, which is_utf8
// refuses. Whoever needs well-formed output has to replace surrogates before pushing.
TEST(Utf8, PushAndNames) {
    Buf b{};
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0xD800u, 0x1F600u}) transcode::utf8_push(b, cp);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len),
              "A\xC3\xA9\xE2\x82\xAC\xED\xA0\x80\xF0\x9F\x98\x80");
    // The name replaces what the buffer held, so the characters pushed above are gone. A number
    // without a name leaves the buffer empty.
    transcode::encoding_name_buf(22, b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), "windows-1252");
    transcode::encoding_name_buf(41, b);
    EXPECT_EQ(b.len, 0u);
    mem::buf_free(b);
}

// Two separate searches for the same thing must not drift apart. They have to agree on the answer
// and also on the offsets they leave behind when nothing is found.
TEST(HeaderCharset, OwnSearchAnswersAsTheSniffingModule) {
    const char* cases[] = {"text/html; charset=utf-8", "text/html; charset = 'koi8-r'", "text/html; charset='x",
                           "text/html; charset=", "text/html", "xcharset=latin1", "charset=\"a b\";x",
                           "CHARSET\t=\tutf-8 ", "charset", "charsetcharset=x", "", "charset=;",
                           "a=b; charset x; charset=ok"};
    for (const char* s : cases) {
        auto p = reinterpret_cast<const uint8_t*>(s);
        // All four offsets start at the same odd value, so a function that leaves them untouched
        // on failure shows up against one that sets them.
        uint64_t a1 = 9, b1 = 9, a2 = 9, b2 = 9;
        bool r1 = transcode::header_charset_range(p, strlen(s), &a1, &b1);
        bool r2 = encoding::header_label_range(p, strlen(s), &a2, &b2);
        EXPECT_EQ(r1, r2) << s;
        EXPECT_EQ(a1, a2) << s;
        EXPECT_EQ(b1, b2) << s;
    }
    std::mt19937 rng(3);
    // The letters of the word in both cases, with blanks, quotes and separators, make near misses
    // and real hits frequent. The draw leaves out the literal's closing zero.
    const char pool[] = "charsetCHARSET= \t;'\"x";
    for (int t = 0; t < 20000; t++) {
        std::string s;
        size_t n = rng() % 24;
        for (size_t i = 0; i < n; i++) s += pool[rng() % (sizeof pool - 1)];
        auto p = reinterpret_cast<const uint8_t*>(s.data());
        // The offsets start unset, so the comparison relies on both functions writing them even
        // when they answer false.
        uint64_t a1, b1, a2, b2;
        ASSERT_EQ(transcode::header_charset_range(p, n, &a1, &b1), encoding::header_label_range(p, n, &a2, &b2)) << s;
        ASSERT_EQ(a1, a2) << s;
        ASSERT_EQ(b1, b2) << s;
    }
    // From offset 1 the word needs seven bytes. A length of 8 holds them, while a length of 7
    // leaves six and must answer false without reading on.
    EXPECT_TRUE(transcode::ist_charset(reinterpret_cast<const uint8_t*>("xCharSet"), 8, 1));
    EXPECT_FALSE(transcode::ist_charset(reinterpret_cast<const uint8_t*>("xCharSe"), 7, 1));
    EXPECT_FALSE(transcode::ist_leer(0x0B));
    EXPECT_EQ(transcode::klein('Q'), uint32_t('q'));
}

}  // namespace
