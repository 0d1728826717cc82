/*
 * Exercises a JavaScript lexer, the name table it interns into and the Unicode table it reads,
 * using GoogleTest. A text is loaded as bytes, lex_next scans one token into fields of the lexer,
 * and the fixture copies those fields out so that a test can compare several tokens at once.
 * Names, Input and Tokens are aliases of one fixture, so their tests start from a freshly
 * initialised name table and lexer. Within a test the two keep their state: interned names outlast
 * a new load, while a lexing error is dropped by it. Expected positions count code points of the
 * decoded text, not bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/num.h"
#include "js/front/lex.h"
#include "js/front/ucd.h"

namespace {

using U16 = std::vector<uint32_t>;

// Widens a zero-terminated byte string to one element per byte, to compare with token texts. The
// cast through uint8_t keeps bytes above 0x7F from turning into huge values by sign extension. A
// text holding a zero unit can't be written this way, which is why such expectations are spelled
// as lists.
U16 units(const char* ascii) {
    U16 v;
    for (const char* p = ascii; *p; p++) v.push_back(uint8_t(*p));
    return v;
}

// A snapshot of one token. The lexer reuses its tok_ fields for the next token, so tests that look
// at more than one need copies. What text1 and text2 hold depends on the kind; for kinds that have
// no text of their own they stay empty.
struct Tok {
    uint32_t kind, code, flags, line, nl;
    uint64_t start, end, number;
    U16 text1, text2;
};

// A name table and a lexer bound to it, loaded with one text at a time.
struct LexFixture : ::testing::Test {
    // The lexer is bound to this table in SetUp, so the table is initialised first and is freed
    // after the lexer in TearDown. A test that frees it early has to initialise it again before it
    // ends.
    JsNames names{};
    Lexer lx{};
    void SetUp() override {
        lex::names_init(names);
        lex::lex_new(lx);
        lex::lex_init(lx, names);
    }
    void TearDown() override {
        lex::lex_free(lx);
        lex::names_free(names);
    }
    // Passes the length along with the bytes, so a text may contain zero bytes and needs no
    // terminator. Loading also clears an error left by the text before, which lets one test run
    // many bad inputs through the same lexer.
    void load(const std::string& s) {
        lex::lex_set_utf8(lx, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    // The loaded text's code points, checking that the end reads as such.
    U16 decoded() {
        // Reads the decoded text by position instead of by token, so a test of decoding doesn't
        // depend on what the scanner makes of the characters. The extra read at lx.end checks that
        // the position just past the text gives CP_END and not a leftover unit.
        U16 got;
        for (uint64_t i = 0; i < lx.end; i++) got.push_back(lex::lex_at(lx, i));
        EXPECT_EQ(lex::lex_at(lx, lx.end), lex::CP_END);
        return got;
    }
    // Copies the current token. Its text lies in the lexer's pool as a start and a length, and
    // those are read only for the kinds that set them: text1 for strings, templates, regular
    // expressions and BigInts, text2 for the raw text of a template or the flags of a regular
    // expression.
    Tok grab() {
        Tok t{lx.tok_kind, lx.tok_code, lx.tok_flags, lx.tok_line, lx.tok_nl_before, lx.tok_start, lx.tok_end,
              lx.tok_number, {}, {}};
        if (t.kind == lex::TOK_STRING || t.kind == lex::TOK_TEMPLATE || t.kind == lex::TOK_REGEXP ||
            t.kind == lex::TOK_BIGINT)
            for (uint64_t i = 0; i < lx.tok_text1_len; i++) t.text1.push_back(lex::lex_pool_at(lx, lx.tok_text1_start + i));
        if (t.kind == lex::TOK_TEMPLATE || t.kind == lex::TOK_REGEXP)
            for (uint64_t i = 0; i < lx.tok_text2_len; i++) t.text2.push_back(lex::lex_pool_at(lx, lx.tok_text2_start + i));
        return t;
    }
    // Loads a text and scans just its first token; the lexer stays where that token ended, so a
    // test can go on with lex_next. With mode 0 a slash is a punctuator, with mode 1 it opens a
    // regular expression.
    Tok first(const std::string& s, uint32_t mode = 0) {
        load(s);
        lex::lex_next(lx, mode);
        return grab();
    }
    // Every token up to the end or the first error (which is included).
    std::vector<Tok> all(const std::string& s, uint32_t mode = 0) {
        // The same mode is used for the whole text, so a template with substitutions can't be
        // followed this way: its closing brace would come out as a punctuator.
        load(s);
        std::vector<Tok> out;
        // The bound turns a lexer that stops advancing into a failed comparison instead of a hang.
        // It must stay above the token count of the longest text, which is a little over 3000
        // here.
        for (int n = 0; n < 10000; n++) {
            lex::lex_next(lx, mode);
            out.push_back(grab());
            if (lx.tok_kind == lex::TOK_EOF || lx.tok_kind == lex::TOK_ERROR) break;
        }
        return out;
    }
    // Interns the text, so asking for the id of an unknown name adds it and raises names_count.
    // Tests that check counts or exact ids depend on the order of these calls.
    uint32_t id_of(const char* s) { return lex::names_intern_ascii(names, reinterpret_cast<const uint8_t*>(s), strlen(s)); }
};

// Turns the bits a number token carries into a double, for readable failure messages and simple
// comparisons.
double f64(uint64_t bits) { return num::bits_f64(bits); }

// ---------------------------------------------------------------------------------------------
// Name table

using Names = LexFixture;

TEST_F(Names, FixedIdsAndSeedLength) {
    // A new table already holds 85 names with ids 0 to 84, and the first name a test adds gets id
    // 85. The second count further down shows that looking up the seeded names added nothing.
    EXPECT_EQ(lex::names_count(names), 85u);
    EXPECT_EQ(id_of("await"), 0u);
    EXPECT_EQ(id_of("yield"), 37u);
    EXPECT_EQ(id_of("in"), 21u);
    EXPECT_EQ(id_of("let"), 38u);
    EXPECT_EQ(id_of("arguments"), 53u);
    EXPECT_EQ(id_of("length"), 61u);
    EXPECT_EQ(id_of("name"), 62u);
    EXPECT_EQ(id_of("Symbol.toPrimitive"), 78u);
    EXPECT_EQ(id_of("__args__"), 84u);
    EXPECT_EQ(lex::names_count(names), 85u);
    uint64_t total = 0;
    for (uint32_t id = 0; id < 85; id++) total += lex::names_len(names, id);
    // 85 words have 84 gaps between them, so the lengths themselves must add up to 514. A word
    // that was changed, lost or cut short would shift the sum even if the ids probed above still
    // matched.
    EXPECT_EQ(total + 84, 598u);  // the words and the spaces between them
}

TEST_F(Names, EmptyNameIsItsOwnId) {
    uint32_t e = id_of("");
    EXPECT_EQ(e, 85u);
    EXPECT_EQ(lex::names_len(names, e), 0u);
    // Hashing no units leaves the FNV starting value as it is.
    EXPECT_EQ(lex::names_hash_range(CpBuf{}, 0, 0), 0x811C9DC5u);
    // The third argument is a count here: two units from position 5, both past the end of an empty
    // buffer. XOR with 0 changes nothing, so what is left is two multiplications by the prime.
    EXPECT_EQ(lex::names_hash_range(CpBuf{}, 5, 2), ((0x811C9DC5u * 0x01000193u) * 0x01000193u));  // units 0
    EXPECT_EQ(id_of(""), e);
    EXPECT_TRUE(lex::names_equal_ascii(names, e, nullptr, 0));
}

TEST_F(Names, AccessorsOutOfRange) {
    // An id outside the table reads as a name of length 0, so it equals the empty text and differs
    // from "a". A caller can't tell such an id from the real empty name by these accessors.
    EXPECT_TRUE(lex::names_equal_ascii(names, 9999, reinterpret_cast<const uint8_t*>(""), 0));
    EXPECT_FALSE(lex::names_equal_ascii(names, 9999, reinterpret_cast<const uint8_t*>("a"), 1));
    EXPECT_EQ(lex::names_len(names, 9999), 0u);
    EXPECT_EQ(lex::names_off(names, 9999), 0u);
    EXPECT_EQ(lex::names_at(names, 9999, 0), 0u);
    // The id is valid here and the unit index is not; that gives 0 too, not a unit of some other
    // name.
    EXPECT_EQ(lex::names_at(names, 84, 1000000), 0u);
    EXPECT_EQ(lex::names_at(names, 62, 0), uint32_t('n'));
    EXPECT_TRUE(lex::names_equal_ascii(names, 62, reinterpret_cast<const uint8_t*>("name"), 4));
    // A prefix must not match: the lengths have to agree as well as the units.
    EXPECT_FALSE(lex::names_equal_ascii(names, 62, reinterpret_cast<const uint8_t*>("nam"), 3));
}

// The index is kept at most three quarters full: 2048 buckets hold up to 1536 names, and the next
// one makes it 4096. The mask is the bucket count less one.
TEST_F(Names, IndexDoublesAtThe1537thName) {
    std::vector<std::string> words;
    // Starts at 85 names and stops at 1536, so 1451 words are added and word i gets id 85 + i.
    for (int i = 0; lex::names_count(names) < 1536; i++) {
        words.push_back("w" + std::to_string(i));
        EXPECT_EQ(id_of(words.back().c_str()), 85u + i);
    }
    EXPECT_EQ(names.mask, 2047u);
    EXPECT_EQ(id_of("one-more"), 1536u);
    EXPECT_EQ(names.mask, 4095u);
    // Doubling places the names in new buckets but must not renumber them, since tokens and
    // callers hold ids. The final count shows that these lookups found the old entries and made no
    // duplicates.
    for (size_t i = 0; i < words.size(); i++) EXPECT_EQ(id_of(words[i].c_str()), 85u + i);
    EXPECT_EQ(id_of("await"), 0u);
    EXPECT_EQ(lex::names_count(names), 1537u);
}

// The lexer answers a name found in its home bucket itself and probes for the rest: names that
// share buckets (3000 of them in a table that doubles twice on the way), scanned twice over,
// keep the ids that interning gave them, and a prefix or an extension of a name is a name apart.
TEST_F(Names, ScannedNamesKeepTheirIdsWhereverTheyLie) {
    std::string text;
    std::vector<uint32_t> want;
    for (int i = 0; i < 3000; i++) {
        // 3001 is prime and 7919 is no multiple of it, so the 3000 remainders are all different
        // and no name repeats. For i = 1 the remainder is 1917, giving "n1917"; for i = 0 the name
        // is "n0_x".
        std::string w = "n" + std::to_string(i * 7919 % 3001) + (i % 3 == 0 ? "_x" : "");
        want.push_back(id_of(w.c_str()));
        text += w + " ";
    }
    text += "n1 n1_ n1_x1 await length";
    for (int round = 0; round < 2; round++) {
        std::vector<Tok> toks = all(text);
        // The six extra tokens are the five names appended after the loop and the end of the text.
        ASSERT_EQ(toks.size(), want.size() + 6);
        // Stops at the first wrong id, as one slip in the index would otherwise print thousands of
        // failures.
        for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(toks[i].code, want[i]) << i;
        EXPECT_EQ(toks[want.size()].code, id_of("n1"));
        EXPECT_EQ(toks[want.size() + 1].code, id_of("n1_"));
        EXPECT_EQ(toks[want.size() + 2].code, id_of("n1_x1"));
        EXPECT_EQ(toks[want.size() + 3].code, lex::ID_AWAIT);
        EXPECT_EQ(toks[want.size() + 3].kind, lex::TOK_KEYWORD);
        EXPECT_EQ(toks[want.size() + 4].code, lex::ID_LENGTH);
    }
}

// Names that share a home bucket: one found away from home trades places with the one there, and
// every name of the chain keeps its id, before the index doubles and after.
TEST_F(Names, NameFoundAwayFromHomeMovesThere) {
    // Computes a name's home bucket outside the table: XOR then multiply for each byte, cut down
    // by the current mask. The result holds only until the index doubles, so the chain is built
    // before any filler names go in. The loop variable is unsigned because a negative char would
    // change the hash.
    auto home_of = [this](const std::string& w) {
        uint32_t h = lex::FNV_BASIS;
        for (unsigned char ch : w) h = (h ^ ch) * lex::FNV_PRIME;
        return h & uint32_t(names.mask);
    };
    // The bucket is fixed here under the first mask, and the names tried below are kept only if
    // they fall into it.
    const uint32_t slot = home_of("h0");
    std::vector<std::string> chain{"h0"};
    for (int i = 1; chain.size() < 4; i++)
        if (home_of("h" + std::to_string(i)) == slot) chain.push_back("h" + std::to_string(i));
    std::vector<uint32_t> ids;
    for (const std::string& w : chain) ids.push_back(id_of(w.c_str()));
    // A bucket takes four elements, hence the factor 4, and the first of them holds the id plus
    // one. The name interned first sits at home; the three after it had to go elsewhere.
    EXPECT_EQ(names.buckets.ptr[4 * slot], ids[0] + 1);
    EXPECT_EQ(id_of(chain[3].c_str()), ids[3]);
    // Looking up the last name of the chain has moved it into the home bucket. Its id is the same
    // as before; only the place in the index changed.
    EXPECT_EQ(names.buckets.ptr[4 * slot], ids[3] + 1);
    EXPECT_EQ(id_of(chain[1].c_str()), ids[1]);
    EXPECT_EQ(names.buckets.ptr[4 * slot], ids[1] + 1);
    // The first round runs with 2048 buckets and then fills the table to 1600 names, past the 1536
    // that fit. The second repeats the checks with 4096 buckets; its filler loop has nothing to
    // do, as the count is already reached.
    for (int round = 0; round < 2; round++) {
        for (size_t i = 0; i < chain.size(); i++) EXPECT_EQ(id_of(chain[i].c_str()), ids[i]) << chain[i];
        // A mixed order, so the scanner keeps meeting names that the lookup before it has just
        // pushed out of the home bucket.
        std::vector<Tok> toks = all(chain[2] + " " + chain[0] + " " + chain[3] + " " + chain[1]);
        ASSERT_EQ(toks.size(), 5u);
        EXPECT_EQ(toks[0].code, ids[2]);
        EXPECT_EQ(toks[1].code, ids[0]);
        EXPECT_EQ(toks[2].code, ids[3]);
        EXPECT_EQ(toks[3].code, ids[1]);
        for (int i = 0; lex::names_count(names) < 1600; i++) (void)id_of(("g" + std::to_string(i)).c_str());
        EXPECT_EQ(names.mask, 4095u);
    }
    EXPECT_EQ(lex::names_count(names), 1600u);
}

TEST_F(Names, InternFromCodePointRange) {
    CpBuf b{};
    for (uint32_t u : units("xxlengthyy")) mem::cp_push(b, u);
    // For names_intern the two numbers are a start and an end: 2 to 8 picks the six letters of
    // "length" out of the ten units and finds the seeded id.
    EXPECT_EQ(lex::names_intern(names, b, 2, 8), 61u);
    // Elements past the end of the source count as 0.
    uint32_t tail = lex::names_intern(names, b, 8, 12);
    // The range 8 to 12 covers the two last letters and two places past the end, so the name is y,
    // y, 0, 0 with length 4 and isn't cut to what exists.
    EXPECT_EQ(lex::names_len(names, tail), 4u);
    EXPECT_EQ(lex::names_at(names, tail, 1), uint32_t('y'));
    EXPECT_EQ(lex::names_at(names, tail, 2), 0u);
    mem::cp_free(b);
}

TEST_F(Names, SupplementaryIdentifierSpellingsInternAlike) {
    // U+20000 (a CJK ideograph, ID_Start) directly, and as a braced escape.
    Tok direct = first("a\xF0\xA0\x80\x80");
    Tok escaped = first("a\\u{20000}");
    ASSERT_EQ(direct.kind, lex::TOK_IDENT);
    ASSERT_EQ(escaped.kind, lex::TOK_IDENT);
    EXPECT_EQ(direct.code, escaped.code);
    EXPECT_EQ(escaped.flags, lex::FLAG_ESCAPED);
    // The source has two code points but the name has three units, because names store UTF-16.
    // U+20000 less 0x10000 is 0x10000; its upper ten bits give 0xD840 and its lower ten give
    // 0xDC00.
    EXPECT_EQ(lex::names_len(names, direct.code), 3u);
    EXPECT_EQ(lex::names_at(names, direct.code, 1), 0xD840u);
    EXPECT_EQ(lex::names_at(names, direct.code, 2), 0xDC00u);
    // A surrogate pair spelled as two escapes is two lone surrogates, neither an identifier part.
    Tok pair = first("a\\uD840\\uDC00");
    EXPECT_EQ(pair.kind, lex::TOK_ERROR);
    EXPECT_EQ(lx.err_code, lex::ERR_ESCAPE);
    EXPECT_EQ(lx.err_pos, 1u);
}

// ---------------------------------------------------------------------------------------------
// Input and character classes

using Input = LexFixture;

// Malformed bytes decode to something instead of failing the load. In the second case a four-byte
// lead with two continuation bytes is read by the three-byte rule: 0xF0 adds 0, 0x9F adds 0x1F
// shifted left by 6, 0x98 adds 0x18, together 0x07D8. A byte order mark isn't removed; it stays as
// U+FEFF and the scanner treats it as blank.
TEST_F(Input, Utf8Decoding) {
    struct Case {
        std::string bytes;
        U16 cps;
    } cases[] = {
        {"a\xE2\x80\xA8" "b", {'a', 0x2028, 'b'}},
        {"\xF0\x9F\x98", {0x07D8}},           // a four-byte lead that only fits as three
        {"\x80z", {0xFFFD, 'z'}},              // stray continuation byte
        {"\xC3\xA9\xF0\x9F\x98\x80", {0xE9, 0x1F600}},
        {"\xC3", {0xFFFD}},
        {"\xEF\xBB\xBF", {0xFEFF}},
    };
    for (auto& c : cases) {
        load(c.bytes);
        EXPECT_EQ(decoded(), c.cps) << c.bytes;
    }
}

// Long ASCII runs take the wide steps; whatever interrupts them, and wherever, each byte or
// sequence still gives its one code point.
TEST_F(Input, Utf8DecodingAcrossWideAsciiSteps) {
    // The lengths lie just below, on and just above 16 and 32, with 47 one short of 48, so that a
    // run ends at different places within a block.
    for (uint32_t run : {15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
        // The empty string stands for no interruption and gives one run of twice the length. The
        // others are a two-byte sequence, a three-byte one and a stray continuation byte, so the
        // second run starts at a shifted offset.
        for (std::string mid : {std::string(""), std::string("\xC3\xA9"), std::string("\xE2\x80\xA8"), std::string("\x80")}) {
            std::string bytes;
            U16 want;
            for (uint32_t i = 0; i < run; i++) {
                bytes += char('a' + i % 26);
                want.push_back('a' + i % 26);
            }
            bytes += mid;
            if (mid == "\xC3\xA9") want.push_back(0xE9);
            if (mid == "\xE2\x80\xA8") want.push_back(0x2028);
            if (mid == "\x80") want.push_back(0xFFFD);
            // Capitals tell the second run from the first, so units taken from the wrong run show
            // up in the comparison.
            for (uint32_t i = 0; i < run; i++) {
                bytes += char('A' + i % 26);
                want.push_back('A' + i % 26);
            }
            load(bytes);
            EXPECT_EQ(decoded(), want) << run << " " << mid.size();
        }
    }
}

// A text of two bytes, well below the run lengths used above, has to decode fully as well.
TEST_F(Input, Utf8DecodingShortTexts) {
    struct Case {
        std::string bytes;
        U16 cps;
    } cases[] = {
        {"ab", {'a', 'b'}},
    };
    for (auto& c : cases) {
        load(c.bytes);
        EXPECT_EQ(decoded(), c.cps) << c.bytes;
    }
}

TEST_F(Input, AsciiLoadTakesEveryByteAsOneCodePoint) {
    const uint8_t bytes[] = {'a', 0xE9, 0x80, ' ', 'b'};
    // This load does no UTF-8 decoding: 0xE9 becomes U+00E9 by itself, though as UTF-8 it would be
    // the lead of a longer sequence. Five bytes therefore give five code points.
    lex::lex_set_ascii(lx, bytes, sizeof bytes);
    EXPECT_EQ(lx.end, 5u);
    EXPECT_EQ(lex::lex_at(lx, 1), 0xE9u);
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_kind, lex::TOK_IDENT);
    EXPECT_EQ(lx.tok_end, 2u);  // U+00E9 continues the name; U+0080 is no identifier part
}

// On success the function returns the value and sets the end just past the escape: the braced form
// of 0x41 with seven digits ends at 3 + 7 + 1 = 11. Leading zeros are allowed in braces, and a
// lone surrogate is a valid value at this level; whether it may stand in a name is decided
// elsewhere.
TEST_F(Input, UnicodeEscapes) {
    struct Case {
        const char* text;
        uint32_t value;
        uint64_t end;
    } cases[] = {
        {"\\u00e9", 0xE9, 6},     {"\\uD800", 0xD800, 6},      {"\\u{10FFFF}", 0x10FFFF, 10},
        {"\\u{0000041}", 0x41, 11}, {"\\u{110000}", lex::CP_END, 0}, {"\\u{}", lex::CP_END, 0},
        {"\\u{41", lex::CP_END, 0}, {"\\u00g0", lex::CP_END, 0},   {"\\x41", lex::CP_END, 0},
        {"\\u004", lex::CP_END, 0},
    };
    for (auto& c : cases) {
        load(c.text);
        // A value that no case expects, so the 0 required after a failed escape must have been
        // written by the call.
        uint64_t end = 99;
        EXPECT_EQ(lex::lex_unicode_escape(lx, 0, end), c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

// U+2028 is no space because it ends a line and has to be counted as such. U+200C may continue a
// name but not start one, just like a digit.
TEST_F(Input, WhitespaceThroughTheTable) {
    EXPECT_TRUE(lex::is_space(lx, 0xA0));
    EXPECT_TRUE(lex::is_space(lx, 0x3000));
    EXPECT_TRUE(lex::is_space(lx, 0xFEFF));
    EXPECT_FALSE(lex::is_space(lx, 0x180E));
    EXPECT_FALSE(lex::is_space(lx, 0x2028));
    // Lies beyond the last code point and ends in 0x20, so an index that lost its high bits would
    // wrongly land on the blank.
    EXPECT_FALSE(lex::is_space(lx, 0x110020));
    EXPECT_TRUE(lex::lex_id_start(lx, 0x2163));
    EXPECT_TRUE(lex::lex_id_cont(lx, 0x200C));
    EXPECT_FALSE(lex::lex_id_start(lx, 0x200C));
    EXPECT_FALSE(lex::lex_id_start(lx, '0'));
    EXPECT_TRUE(lex::lex_id_cont(lx, '0'));
    auto toks = all("\xC2\xA0\xE3\x80\x80x");
    EXPECT_EQ(toks[0].kind, lex::TOK_IDENT);
    // The two blanks are five bytes but two code points, so the name starts at 2.
    EXPECT_EQ(toks[0].start, 2u);
    // Without a table only the ASCII rules hold.
    lx.char_table = nullptr;
    // The missing table stays in force for the rest of the test, since loading a text doesn't set
    // it again. U+FEFF still counts as a space, so that rule doesn't come from the table.
    EXPECT_FALSE(lex::is_space(lx, 0xA0));
    EXPECT_FALSE(lex::lex_id_start(lx, 0xE9));
    EXPECT_TRUE(lex::is_space(lx, 0xFEFF));
    Tok t = first("\xC2\xA0x");
    EXPECT_EQ(t.kind, lex::TOK_ERROR);
    EXPECT_EQ(lx.err_code, lex::ERR_CHAR);
}

TEST_F(Input, TriviaLinesAndNewlineFlag) {
    auto toks = all("a // c\r\nb /* x\r\n y */ c /* */ d\xE2\x80\xA8" "e\r\rf");
    ASSERT_EQ(toks.size(), 7u);
    uint32_t lines[] = {1, 2, 3, 3, 4, 6, 6};
    uint32_t nl[] = {0, 1, 1, 0, 1, 1, 0};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(toks[i].line, lines[i]) << i;
        EXPECT_EQ(toks[i].nl, nl[i]) << i;
    }
    EXPECT_EQ(toks[6].kind, lex::TOK_EOF);
}

// The sequences that HTML-like comments would use are split into plain operators, so b and c
// remain names.
TEST_F(Input, HtmlLikeCommentsArePunctuators) {
    auto toks = all("a<!--b\n-->c");
    std::vector<uint32_t> codes;
    // Adding 1000 to the kind keeps names and the end of the text apart from punctuator codes: a
    // name shows as 1001 and the end as 1000.
    for (auto& t : toks) codes.push_back(t.kind == lex::TOK_PUNCT ? t.code : 1000 + t.kind);
    std::vector<uint32_t> want = {1001, lex::P_LT, lex::P_BANG, lex::P_DEC, 1001, lex::P_DEC, lex::P_GT, 1001, 1000};
    EXPECT_EQ(codes, want);
}

TEST_F(Input, UnclosedBlockComment) {
    Tok t = first("x;\n/* a\r\nb\n");
    EXPECT_EQ(t.kind, lex::TOK_IDENT);
    lex::lex_next(lx, 0);
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR);
    EXPECT_EQ(lx.err_code, lex::ERR_COMMENT);
    // The position is that of the opening slash, after x, the semicolon and the line break. The
    // line is the one reached at the end of the text: 1, then 2, 3 and 4 over three breaks.
    EXPECT_EQ(lx.err_pos, 3u);
    EXPECT_EQ(lx.err_line, 4u);  // the lines inside are counted first, CR LF as one
    // An error is final for the loaded text: scanning again reports it once more and doesn't go
    // on.
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR);
    // A new load forgets the error.
    Tok again = first("y");
    EXPECT_EQ(again.kind, lex::TOK_IDENT);
    EXPECT_EQ(lx.err_code, 0u);
}

TEST_F(Input, SaveRestoreAndReset) {
    load("a b");
    lex::lex_next(lx, 0);
    // The saved value is just the position, so the caller must keep the line number too and hand
    // both back; otherwise later tokens would carry wrong lines.
    uint64_t pos = lex::lex_save(lx);
    uint32_t line = lx.line;
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_start, 2u);
    lex::lex_restore(lx, pos, line);
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_start, 2u);
    lex::lex_reset(lx);
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_start, 0u);
    lex::lex_fail(lx, 6, 1);
    // The first error wins. The second call changes neither the code nor the position, so a
    // follow-up failure can't hide the cause.
    lex::lex_fail(lx, 7, 2);
    EXPECT_EQ(lx.err_code, 6u);
    EXPECT_EQ(lx.err_pos, 1u);
    EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR);
}

TEST_F(Input, SharedUnicodeTable) {
    const uint8_t* t = ucd::shared_table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, ucd::shared_table());
    EXPECT_EQ(lx.char_table, t);
    // A second lexer on the same name table gets the very same Unicode table pointer, not a copy.
    Lexer other{};
    lex::lex_new(other);
    lex::lex_init(other, names);
    EXPECT_EQ(other.char_table, t);
    lex::lex_free(other);
    // The other lexer's release left the shared table alone.
    EXPECT_EQ(ucd::ucd_class(t, 0x41), 0x61);
}

// The table is shared by all lexers, so a stray write has to end the process instead of changing
// character classes for everyone.
TEST(SharedUnicodeTableDeathTest, IsReadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* t = const_cast<uint8_t*>(ucd::shared_table());
    // Needed before the death check: writing near a null pointer would crash as well and make the
    // test pass for the wrong reason.
    ASSERT_NE(t, nullptr);
    EXPECT_DEATH(t[100] = 1, "");
}

TEST_F(Input, TableThatCannotTakeNamesFailsTheLexer) {
    // Freeing the table puts it in a state where it takes no names; interning then returns
    // NAME_NONE, which reads as an empty name.
    lex::names_free(names);
    EXPECT_EQ(id_of("fresh"), lex::NAME_NONE);
    EXPECT_EQ(lex::names_len(names, lex::NAME_NONE), 0u);
    Tok t = first("  fresh");
    EXPECT_EQ(t.kind, lex::TOK_ERROR);
    EXPECT_EQ(lx.err_code, lex::ERR_NO_MEMORY);
    EXPECT_EQ(lx.err_pos, 2u);
    // The refused name leaves the lexer at its start, as every token start does.
    EXPECT_EQ(lx.position, 2u);
    EXPECT_EQ(lx.tok_end, 2u);
    // The load clears the error, and the next refusal is again reported at the start of the name,
    // here position 1 after one blank.
    first(" ab");
    EXPECT_EQ(lx.position, 1u);
    EXPECT_EQ(lx.tok_end, 1u);
    lex::names_init(names);  // for TearDown
}

TEST(UnicodeTable, ClassesAndCaseOfTheSharedCopy) {
    const uint8_t* t = ucd::shared_table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ucd::ucd_bytes(), 23888u);
    // In these entries 0x60 marks characters that can start a name and 0x40 alone marks ones that
    // can continue it. The dollar sign has neither and the underscore has just 0x40, yet the lexer
    // starts names with both, so it doesn't rely on the table for them. U+FEFF and U+180E share a
    // class although only the first is a space. Values past 0x10FFFF give class 0.
    struct Class {
        uint32_t cp;
        uint8_t cls;
    } classes[] = {
        {0x41, 1 | 0x60},  {0x30, 9 | 0x40},  {0x5F, 12 | 0x40}, {0x24, 20},       {0x20, 23},
        {0xA0, 23},        {0x3000, 23},      {0x2028, 24},      {0xFEFF, 27},     {0x180E, 27},
        {0x200C, 27 | 0x40}, {0x200D, 27 | 0x40}, {0x2163, 10 | 0x60}, {0x309B, 21 | 0x60}, {0x1885, 6 | 0x60},
        {0x110000, 0},     {0xFFFFFFFF, 0},
    };
    for (auto& c : classes) EXPECT_EQ(ucd::ucd_class(t, c.cp), c.cls) << std::hex << c.cp;
    // Mappings are from one code point to one: U+00DF, whose capital form takes two letters, maps
    // to itself. U+01C5 is a title-case letter and changes in both directions.
    struct Case {
        uint32_t cp, upper, lower;
    } cases[] = {
        {0x61, 0x41, 0x61},     {0xE9, 0xC9, 0xE9},     {0xFF, 0x178, 0xFF},     {0x1C5, 0x1C4, 0x1C6},
        {0x3C2, 0x3A3, 0x3C2},  {0x1E900, 0x1E900, 0x1E922}, {0xDF, 0xDF, 0xDF}, {0x101, 0x100, 0x101},
        {0x100, 0x100, 0x101},  {0x20000, 0x20000, 0x20000},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ucd::ucd_to_upper(t, c.cp), c.upper) << std::hex << c.cp;
        EXPECT_EQ(ucd::ucd_to_lower(t, c.cp), c.lower) << std::hex << c.cp;
    }
    // Goes through the whole code point range and gathers the result in one flag, so a failure is
    // reported once and not up to a million times.
    bool bit7 = false;
    for (uint32_t cp = 0; cp < 0x110000; cp++) bit7 |= (ucd::ucd_class(t, cp) & 0x80) != 0;
    EXPECT_FALSE(bit7);
}

// ---------------------------------------------------------------------------------------------
// Tokens

using Tokens = LexFixture;

TEST_F(Tokens, IdentifiersAndKeywords) {
    // An escaped keyword keeps its kind and its id, and the flag is what tells a caller that it
    // was spelled with an escape. The end is 1 + 6 = 7, as the escape counts with its source
    // length.
    Tok kw = first("i\\u0066");
    EXPECT_EQ(kw.kind, lex::TOK_KEYWORD);
    EXPECT_EQ(kw.code, lex::ID_IF);
    EXPECT_EQ(kw.flags, lex::FLAG_ESCAPED);
    EXPECT_EQ(kw.end, 7u);
    // Has a fixed id like the keywords but comes out as an identifier, so its special uses must be
    // recognised by the id.
    Tok let = first("let");
    EXPECT_EQ(let.kind, lex::TOK_IDENT);
    EXPECT_EQ(let.code, lex::ID_LET);
    Tok u = first("\xC3\xA9t\xC3\xA9 ");
    EXPECT_EQ(u.kind, lex::TOK_IDENT);
    EXPECT_EQ(u.end, 3u);
    EXPECT_EQ(lex::names_at(names, u.code, 0), 0xE9u);
    Tok dollar = first("$_a9\xE2\x80\x8D");  // ZWJ continues an identifier
    EXPECT_EQ(dollar.end, 5u);
    Tok bad = first("a\\u0020");
    EXPECT_EQ(bad.kind, lex::TOK_ERROR);
    EXPECT_EQ(lx.err_code, lex::ERR_ESCAPE);
    EXPECT_EQ(lx.err_pos, 1u);
    first(" ab\\u0020");
    EXPECT_EQ(lx.err_code, lex::ERR_ESCAPE);
    EXPECT_EQ(lx.err_pos, 3u);
    // The error points at the backslash, position 3, while the lexer itself goes back to the start
    // of the name, position 1.
    EXPECT_EQ(lx.position, 1u);
    EXPECT_EQ(lx.tok_start, 1u);
    first("\\u0031a");  // a digit cannot start one
    EXPECT_EQ(lx.err_code, lex::ERR_ESCAPE);
    first("\\x41");
    EXPECT_EQ(lx.err_code, lex::ERR_ESCAPE);
    EXPECT_EQ(lx.err_pos, 0u);
}

TEST_F(Tokens, PrivateNames) {
    Tok p = first("#foo");
    EXPECT_EQ(p.kind, lex::TOK_PRIVATE);
    EXPECT_EQ(p.start, 0u);
    // The id is that of the name without the hash sign, though the token's span includes it. Thus
    // a private name and a plain one share an id and differ in kind, and a keyword after the hash
    // is no keyword.
    EXPECT_EQ(p.code, id_of("foo"));
    Tok k = first("#if");
    EXPECT_EQ(k.kind, lex::TOK_PRIVATE);
    EXPECT_EQ(k.code, lex::ID_IF);
    // The name must follow the hash directly and start like any name. A first line starting with
    // "#!" gets no special treatment in this lexer.
    for (const char* s : {"#", "# a", "#!/bin/sh", "#1"}) {
        first(s);
        EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR) << s;
        EXPECT_EQ(lx.err_code, lex::ERR_CHAR) << s;
        EXPECT_EQ(lx.err_pos, 0u) << s;
    }
}

TEST_F(Tokens, Numbers) {
    // The flags show how a number was written: 0x80 for a fraction or an exponent, 0x02 for an
    // old-style octal such as 017, which is 15, and 0x04 for a leading zero that leaves the number
    // decimal, as in 018, which is 18.
    struct Case {
        const char* text;
        double value;
        uint32_t flags;
        uint64_t end;
    } cases[] = {
        {"0", 0, 0, 1},
        {"42", 42, 0, 2},
        {"1_000_000", 1e6, 0, 9},
        {"3.25", 3.25, 0x80, 4},
        {".5", 0.5, 0x80, 2},
        {"5.", 5, 0x80, 2},
        {"1e+5", 1e5, 0x80, 4},
        {"1E-2", 0.01, 0x80, 4},
        {"1_0.0_1e1_0", 10.01e10, 0x80, 11},
        {"0.1", 0.1, 0x80, 3},
        {"017", 15, 0x02, 3},
        {"00", 0, 0x02, 2},
        {"018", 18, 0x04, 3},
        {"08.5", 8.5, 0x04 | 0x80, 4},
        {"07.5", 7.5, 0x04 | 0x80, 4},
        {"09e1", 90, 0x04 | 0x80, 4},
        {"0x1F", 31, 0, 4},
        {"0XfF_fF", 65535, 0, 7},
        {"0o17", 15, 0, 4},
        {"0b1010_1", 21, 0, 8},
        // Prefixed literals up to 52 bits of digits are read in one pass; one digit more, or a
        // separator, takes the general path: both give the same values.
        {"0xFFFFFFFFFFFFF", 4503599627370495.0, 0, 15},
        {"0xFFFFFFFFFFFFF0", 72057594037927920.0, 0, 16},
        {"0o77777777777777777", 2251799813685247.0, 0, 19},
        {"0o777777777777777777", 18014398509481983.0, 0, 20},
        {"0b1111111111111111111111111111111111111111111111111111", 4503599627370495.0, 0, 54},
        {"0b11111111111111111111111111111111111111111111111111111", 9007199254740991.0, 0, 55},
        {"0xa_b", 171, 0, 5},
        {"0x1FFFFFFFFFFFFF", 9007199254740991.0, 0, 16},
        {"0x20000000000001", 9007199254740992.0, 0, 16},  // ties to even: down
        {"0x20000000000003", 9007199254740996.0, 0, 16},  // ties to even: up
        {"0x20000000000001000000000000000001", 0x1.0000000000001p+125, 0, 34},  // sticky bit
        {"1234567890123456789", 1234567890123456789.0, 0, 19},
        {"9007199254740993", 9007199254740992.0, 0, 16},
        {"2.2250738585072011e-308", 2.2250738585072011e-308, 0x80, 23},
        {"1e400", __builtin_inf(), 0x80, 5},
        {"1..a", 1, 0x80, 2},
        // The short path for 0 and plain integers ends them at the same places as the general one.
        {"0;", 0, 0, 1},
        {"0)", 0, 0, 1},
        {"0 1", 0, 0, 1},
        {"0e1", 0, 0x80, 3},
        {"0.", 0, 0x80, 2},
        {"7", 7, 0, 1},
        {"9,", 9, 0, 1},
        {"12+3", 12, 0, 2},
        {"123456789012345", 123456789012345.0, 0, 15},
        {"1234567890123456", 1234567890123456.0, 0, 16},
        {"999999999999999]", 999999999999999.0, 0, 15},
        {"12.5", 12.5, 0x80, 4},
        {"12e2", 1200, 0x80, 4},
        {"1_2", 12, 0, 3},
    };
    for (auto& c : cases) {
        Tok t = first(c.text);
        ASSERT_EQ(t.kind, lex::TOK_NUMBER) << c.text << " error " << lx.err_code;
        // Compares bits and not doubles, so a result off by the last bit or a zero of the wrong
        // sign would fail.
        EXPECT_EQ(t.number, num::f64_bits(c.value)) << c.text << " got " << f64(t.number);
        EXPECT_EQ(t.flags, c.flags) << c.text;
        EXPECT_EQ(t.end, c.end) << c.text;
    }
    // A name start, a digit run's escape or a misplaced separator right after a number.
    struct Bad {
        const char* text;
        uint32_t err;
    } bads[] = {
        {"3in", lex::ERR_AFTER_NUMBER}, {"0a", lex::ERR_AFTER_NUMBER}, {"5\\u0061", lex::ERR_AFTER_NUMBER},
        {"1$", lex::ERR_AFTER_NUMBER},  {"0_1", lex::ERR_SEPARATOR},   {"1__2", lex::ERR_SEPARATOR},
        {"7_", lex::ERR_SEPARATOR},     {"0\xC3\xA9", lex::ERR_AFTER_NUMBER},
    };
    for (auto& c : bads) {
        first(c.text);
        EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR) << c.text;
        EXPECT_EQ(lx.err_code, c.err) << c.text;
    }
    // The exact path: halfway cases and texts far longer than the fast path takes.
    struct Long {
        std::string text;
        double value;
    } longs[] = {
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.000000000000000111022302462515654042363166809082031251", 1.0000000000000002},
        {"1" + std::string(400, '0'), __builtin_inf()},
        {"0." + std::string(400, '0') + "1", 0.0},
        {std::string(5000, '9') + "e-5000", 1.0},
    };
    for (auto& c : longs) {
        Tok t = first(c.text);
        ASSERT_EQ(t.kind, lex::TOK_NUMBER) << c.text.substr(0, 40);
        // Messages show the first 40 characters, as some of the texts run to thousands.
        EXPECT_EQ(t.number, num::f64_bits(c.value)) << c.text.substr(0, 40) << " got " << f64(t.number);
        EXPECT_EQ(t.end, c.text.size());
    }
    // A question mark before .5 is a conditional, not optional chaining.
    auto toks = all("a?.5:b?.c");
    // Eight tokens: a, the question mark, .5, the colon, b, the optional chain, c and the end. The
    // digit after the dot is what decides between the two readings.
    ASSERT_GE(toks.size(), 8u);
    EXPECT_EQ(toks[1].code, lex::P_QUESTION);
    EXPECT_EQ(toks[2].kind, lex::TOK_NUMBER);
    EXPECT_EQ(f64(toks[2].number), 0.5);
    EXPECT_EQ(toks[5].code, lex::P_OPTIONAL);
}

// The digits are kept as text, not as a value, so their size has no limit from a number type. A
// prefix such as 0x stays in that text, because it gives the base; separators and the final n are
// dropped, but they still count in the token's span.
TEST_F(Tokens, BigInts) {
    struct Case {
        const char* text;
        const char* digits;
        uint64_t end;
    } cases[] = {
        {"10n", "10", 3}, {"0n", "0", 2}, {"0x1Fn", "0x1F", 5}, {"1_000n", "1000", 6}, {"0b1_1n;", "0b11", 6},
    };
    for (auto& c : cases) {
        Tok t = first(c.text);
        ASSERT_EQ(t.kind, lex::TOK_BIGINT) << c.text;
        EXPECT_EQ(t.text1, units(c.digits)) << c.text;
        EXPECT_EQ(t.start, 0u);
        EXPECT_EQ(t.end, c.end) << c.text;
    }
}

TEST_F(Tokens, Strings) {
    // Values are mostly UTF-16 units: an escape for U+1F600 gives two surrogates, while the same
    // character written directly stays one element. Old octal escapes take up to three digits if
    // the value fits in 255, so \400 is \40, which is 32, followed by the character 0. Those
    // escapes, and \8 and \9, set flag 0x40. A backslash before a line break adds nothing.
    struct Case {
        std::string text;
        U16 value;
        uint32_t flags;
    } cases[] = {
        {"'abc'", units("abc"), 0},
        {"\"it's\"", units("it's"), 0},
        {"'\\n\\t\\r\\b\\f\\v'", {10, 9, 13, 8, 12, 11}, 0},
        {"'\\0'", {0}, 0},
        {"'\\x41\\u0042\\u{43}'", units("ABC"), 0},
        {"'\\u{1F600}'", {0xD83D, 0xDE00}, 0},
        {"'\xF0\x9F\x98\x80'", {0x1F600}, 0},  // one element, as written
        {"'a\\\nb\\\r\nc\\\xE2\x80\xA8" "d'", units("abcd"), 0},
        {"'\\q\\'\\\"\\\\'", units("q'\"\\"), 0},
        {"'\\101\\7\\08\\400'", {'A', 7, 0, '8', 32, '0'}, 0x40},
        {"'\\377\\3777'", {255, 255, '7'}, 0x40},
        {"'\\8\\9'", units("89"), 0x40},
        {"'a\xE2\x80\xA8" "b'", {'a', 0x2028, 'b'}, 0},
    };
    for (auto& c : cases) {
        Tok t = first(c.text);
        ASSERT_EQ(t.kind, lex::TOK_STRING) << c.text << " error " << lx.err_code;
        EXPECT_EQ(t.text1, c.value) << c.text;
        EXPECT_EQ(t.flags, c.flags) << c.text;
        // The token must reach the end of the text, closing quote included, so an early stop
        // inside the string can't pass.
        EXPECT_EQ(t.end, lx.end) << c.text;
    }
    // U+2028 inside a string does not count a line; an escaped line break does.
    auto toks = all("'\xE2\x80\xA8' '\\\n' x");
    EXPECT_EQ(toks[2].line, 2u);
}

TEST_F(Tokens, Templates) {
    // A token ends after the opening of a substitution, here at 6, and the backquote that follows
    // is left unread. text1 holds the value with escapes applied, text2 the raw spelling.
    Tok whole = first("`a\\n${`");
    EXPECT_EQ(whole.kind, lex::TOK_TEMPLATE);
    EXPECT_EQ(whole.flags, lex::FLAG_TEMPLATE_HEAD);
    EXPECT_EQ(whole.text1, U16({'a', '\n'}));
    EXPECT_EQ(whole.text2, units("a\\n"));
    EXPECT_EQ(whole.end, 6u);

    Tok plain = first("`x\r\ny\rz\\\r\nw$`");
    EXPECT_EQ(plain.flags, lex::FLAG_TEMPLATE_HEAD | lex::FLAG_TEMPLATE_TAIL);
    // CR LF and a single CR become LF in both texts. The escaped break vanishes from the value but
    // stays in the raw text as a backslash and LF. A dollar sign without a brace is an ordinary
    // character.
    EXPECT_EQ(plain.text1, units("x\ny\nzw$"));
    EXPECT_EQ(plain.text2, units("x\ny\nz\\\nw$"));
    EXPECT_EQ(lx.line, 4u);

    Tok bad = first("`\\unicode and \\x and \\01 and \\9`");
    EXPECT_EQ(bad.kind, lex::TOK_TEMPLATE);
    // Wrong escapes don't fail a template as they fail a string; they set a flag and the raw text
    // is kept, so the caller can decide, as tagged templates allow them.
    EXPECT_EQ(bad.flags, lex::FLAG_TEMPLATE_HEAD | lex::FLAG_TEMPLATE_TAIL | lex::FLAG_BAD_ESCAPE);
    EXPECT_EQ(bad.text2, units("\\unicode and \\x and \\01 and \\9"));

    // Head, substitution, middle, tail.
    load("`a${x}b${y}c`");
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_flags, lex::FLAG_TEMPLATE_HEAD);
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_kind, lex::TOK_IDENT);
    lex::lex_next(lx, 0);
    ASSERT_EQ(lx.tok_code, lex::P_RBRACE);
    // The lexer doesn't track which brace closes a substitution. The caller sees the brace as a
    // punctuator and asks to rescan from its start, so the middle piece begins at the brace,
    // position 5.
    lex::lex_template_continue(lx, lx.tok_start);
    Tok mid = grab();
    EXPECT_EQ(mid.kind, lex::TOK_TEMPLATE);
    // Neither head nor tail: the piece lies between two substitutions.
    EXPECT_EQ(mid.flags, 0u);
    EXPECT_EQ(mid.text1, units("b"));
    EXPECT_EQ(mid.start, 5u);
    lex::lex_next(lx, 0);
    lex::lex_next(lx, 0);
    lex::lex_template_continue(lx, lx.tok_start);
    Tok tail = grab();
    EXPECT_EQ(tail.flags, lex::FLAG_TEMPLATE_TAIL);
    EXPECT_EQ(tail.text1, units("c"));
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_kind, lex::TOK_EOF);
}

TEST_F(Tokens, RegularExpressions) {
    // The slash inside the brackets and the escaped one don't end the body, and the body is kept
    // as written. Nine characters up to the closing slash and six flags put the end at 15, before
    // the semicolon.
    Tok r = first("/a[/]\\/b/gimsuy;", 1);
    ASSERT_EQ(r.kind, lex::TOK_REGEXP);
    EXPECT_EQ(r.text1, units("a[/]\\/b"));
    EXPECT_EQ(r.text2, units("gimsuy"));
    EXPECT_EQ(r.end, 15u);
    Tok v = first("/[a]/dv", 1);
    EXPECT_EQ(v.text2, units("dv"));
    // The parser's way: a slash punctuator, rescanned from its start.
    load("x = /=a/g");
    lex::lex_next(lx, 0);
    lex::lex_next(lx, 0);
    lex::lex_next(lx, 0);
    EXPECT_EQ(lx.tok_code, lex::P_SLASH_ASSIGN);
    // The body starts right after the slash, so the equals sign that belonged to the operator
    // becomes its first character. The token's line is passed along with its start, as the lexer
    // has moved on by then.
    lex::lex_regexp_from(lx, lx.tok_start, lx.tok_line);
    EXPECT_EQ(lx.tok_kind, lex::TOK_REGEXP);
    EXPECT_EQ(grab().text1, units("=a"));
    // An unclosed body is reported at its opening slash, also when a line break or an open bracket
    // is the reason. A repeated flag is reported where it repeats, but u together with v at the
    // first flag, as the case with g in front shows.
    struct Bad {
        const char* text;
        uint32_t code;
        uint64_t pos;
    } bad[] = {
        {"/a/gg", 9, 4}, {"/a/x", 9, 3}, {"/a/uv", 9, 3}, {"/a/gvu", 9, 3}, {"/a", 4, 0}, {"/a\n/", 4, 0},
        {"/a\\", 4, 0},  {"/a\\\n/", 4, 0}, {"/[/", 4, 0},
    };
    for (auto& b : bad) {
        first(b.text, 1);
        EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR) << b.text;
        EXPECT_EQ(lx.err_code, b.code) << b.text;
        EXPECT_EQ(lx.err_pos, b.pos) << b.text;
    }
}

TEST_F(Tokens, EveryPunctuator) {
    const char* texts[] = {"{", "}", "(", ")", "[", "]", ".", "...", ";", ",", "<", ">", "<=", ">=", "==",
                           "!=", "===", "!==", "+", "-", "*", "%", "**", "++", "--", "<<", ">>", ">>>", "&",
                           "|", "^", "!", "~", "&&", "||", "??", "?", ":", "=", "+=", "-=", "*=", "%=",
                           "**=", "<<=", ">>=", ">>>=", "&=", "|=", "^=", "&&=", "||=", "?\?=", "=>", "/", "/=",
                           "?."};
    for (uint32_t code = 1; code <= 57; code++) {
        // The blank ends the token without being part of it, so the expected end is one less than
        // the length of the string.
        std::string s = std::string(texts[code - 1]) + " ";
        Tok t = first(s);
        EXPECT_EQ(t.kind, lex::TOK_PUNCT) << s;
        EXPECT_EQ(t.code, code) << s;
        EXPECT_EQ(t.end, s.size() - 1) << s;
        // At the very end of the text, after a longer text whose units would extend the token.
        std::string longer = std::string(texts[code - 1]) + ".=>>=&|?.=a";
        (void)first(longer);
        // Units of the longer text may still lie behind the new end. If the scanner looked past
        // that end, a dot could grow into three or a greater-than sign into a shift.
        t = first(texts[code - 1]);
        EXPECT_EQ(t.code, code) << texts[code - 1];
        EXPECT_EQ(t.end, strlen(texts[code - 1])) << texts[code - 1];
        // After a name and one blank, where the token fast path takes it; the lexer stands after it.
        std::string after = std::string("a ") + texts[code - 1] + " b";
        auto toks = all(after);
        ASSERT_GE(toks.size(), 3u) << after;
        EXPECT_EQ(toks[1].kind, lex::TOK_PUNCT) << after;
        EXPECT_EQ(toks[1].code, code) << after;
        EXPECT_EQ(toks[1].start, 2u) << after;
        EXPECT_EQ(toks[1].end, 2 + strlen(texts[code - 1])) << after;
        (void)first(std::string("a ") + texts[code - 1]);
        lex::lex_next(lx, 0);
        EXPECT_EQ(lx.position, 2 + strlen(texts[code - 1])) << texts[code - 1];
        // After the fast path the lexer's own position must agree with the token's end, or the
        // next scan would start in the wrong place.
        EXPECT_EQ(lx.tok_end, lx.position) << texts[code - 1];
    }
    // Names and dots ending the text, each loaded after a longer text that goes on past its end.
    struct EndCase {
        const char* before;
        const char* text;
        uint32_t kind;
        uint64_t end;
    } ends[] = {
        {"abcdef", "ab", lex::TOK_IDENT, 2}, {"a$_9z", "a$_9", lex::TOK_IDENT, 4},
        {"iffy", "if", lex::TOK_KEYWORD, 2}, {"x\u0061", "x", lex::TOK_IDENT, 1},
        {"..5", ".", lex::TOK_PUNCT, 1},     {"...", "..", lex::TOK_PUNCT, 1},
    };
    // The first load leaves units that would lengthen the name or the operator; the second text
    // must stop at its own end regardless.
    for (auto& e : ends) {
        (void)first(e.before);
        Tok t = first(e.text);
        EXPECT_EQ(t.kind, e.kind) << e.text;
        EXPECT_EQ(t.end, e.end) << e.text;
        if (e.kind == lex::TOK_IDENT)
            EXPECT_TRUE(lex::names_equal_ascii(names, t.code, reinterpret_cast<const uint8_t*>(e.text), e.end)) << e.text;
    }
    auto toks = all("a....b>>>>=c");
    std::vector<uint32_t> codes;
    for (auto& t : toks) codes.push_back(t.kind == lex::TOK_PUNCT ? t.code : 100 + t.kind);
    // The longest operator is taken each time: four dots are three and one. Four greater-than
    // signs and an equals sign split into >>> and >=, because the fourth unit isn't the equals
    // sign that >>>= needs.
    EXPECT_EQ(codes, std::vector<uint32_t>({101, 8, 7, 101, 28, 14, 101, 100}));
}

// Names from every way they start. Each token: its kind, the name it must have been interned as
// (or nullptr: the same id as token same_as), its span and its escape flag. A name met again is
// found with the id it got first; names of one length that differ in one unit are told apart.
TEST_F(Tokens, NamesFromEveryStart) {
    struct Want {
        uint32_t kind;
        const char* name;
        uint64_t start, end;
        uint32_t escaped;
        // Minus one means no comparison. Names outside ASCII can't be passed to id_of, so they are
        // checked by having the same id as an earlier token of the text.
        int same_as = -1;
    };
    const uint32_t I = lex::TOK_IDENT, K = lex::TOK_KEYWORD, P = lex::TOK_PUNCT;
    struct Case {
        std::string text;
        std::vector<Want> toks;
    } cases[] = {
        {"a b a", {{I, "a", 0, 1, 0}, {I, "b", 2, 3, 0}, {I, "a", 4, 5, 0}}},
        {"ab ac ab", {{I, "ab", 0, 2, 0}, {I, "ac", 3, 5, 0}, {I, "ab", 6, 8, 0}}},
        {"abc abd abc", {{I, "abc", 0, 3, 0}, {I, "abd", 4, 7, 0}, {I, "abc", 8, 11, 0}}},
        {"abcd abce abcd", {{I, "abcd", 0, 4, 0}, {I, "abce", 5, 9, 0}, {I, "abcd", 10, 14, 0}}},
        {"abcde bbcde abcde", {{I, "abcde", 0, 5, 0}, {I, "bbcde", 6, 11, 0}, {I, "abcde", 12, 17, 0}}},
        {"$_9z _$ $", {{I, "$_9z", 0, 4, 0}, {I, "_$", 5, 7, 0}, {I, "$", 8, 9, 0}}},
        {"\\u0061b a\\u{62} ab", {{I, "ab", 0, 7, 1}, {I, "ab", 8, 15, 1}, {I, "ab", 16, 18, 0}}},
        {"i\\u0066 if iff", {{K, "if", 0, 7, 1}, {K, "if", 8, 10, 0}, {I, "iff", 11, 14, 0}}},
        // Names that leave the plain scan after their first units, right after a blank.
        {"a ab\\u0063 b", {{I, "a", 0, 1, 0}, {I, "abc", 2, 10, 1}, {I, "b", 11, 12, 0}}},
        {"x a\xC3\xA9 a", {{I, "x", 0, 1, 0}, {I, nullptr, 2, 4, 0}, {I, "a", 5, 6, 0}}},
        {"x.if.new", {{I, "x", 0, 1, 0}, {P, nullptr, 1, 2, 0}, {K, "if", 2, 4, 0}, {P, nullptr, 4, 5, 0},
                      {K, "new", 5, 8, 0}}},
        {"let of async yield await", {{I, "let", 0, 3, 0}, {I, "of", 4, 6, 0}, {I, "async", 7, 12, 0},
                                      {K, "yield", 13, 18, 0}, {K, "await", 19, 24, 0}}},
        // Beyond ASCII: the name is built apart and interned the same way each time.
        {"\xC3\xA9 a\xC3\xA9 \xC3\xA9", {{I, nullptr, 0, 1, 0}, {I, nullptr, 2, 4, 0}, {I, nullptr, 5, 6, 0, 0}}},
        {"a\xC3\xA9 a\xC3\xA8 a\xC3\xA9", {{I, nullptr, 0, 2, 0}, {I, nullptr, 3, 5, 0}, {I, nullptr, 6, 8, 0, 0}}},
        {"\xE2\x85\xA3x \\u2163x", {{I, nullptr, 0, 2, 0}, {I, nullptr, 3, 10, 1, 0}}},
        // Comments and blanks up to the end of the text.
        {"a/* x */", {{I, "a", 0, 1, 0}}},
        {"ab// x", {{I, "ab", 0, 2, 0}}},
        {"abc /**/ /*\n*/", {{I, "abc", 0, 3, 0}}},
        {std::string(1000, ' ') + "a" + std::string(999, '\t') + "b" + std::string(500, ' '),
         {{I, "a", 1000, 1001, 0}, {I, "b", 2000, 2001, 0}}},
    };
    for (auto& c : cases) {
        auto toks = all(c.text);
        // One more than listed, for the end of the text. It has to be an assertion that stops the
        // test, as the loop below indexes the tokens.
        ASSERT_EQ(toks.size(), c.toks.size() + 1) << c.text;
        EXPECT_EQ(toks.back().kind, lex::TOK_EOF) << c.text;
        for (size_t i = 0; i < c.toks.size(); i++) {
            const Want& w = c.toks[i];
            EXPECT_EQ(toks[i].kind, w.kind) << c.text << " " << i;
            EXPECT_EQ(toks[i].start, w.start) << c.text << " " << i;
            EXPECT_EQ(toks[i].end, w.end) << c.text << " " << i;
            if (w.kind == lex::TOK_PUNCT) continue;
            EXPECT_EQ(toks[i].flags & lex::FLAG_ESCAPED, w.escaped) << c.text << " " << i;
            if (w.name != nullptr) {
                // The scan has already run, so this finds the id the lexer gave the name; if the
                // lexer had stored another spelling, a new id would come back.
                EXPECT_EQ(toks[i].code, id_of(w.name)) << c.text << " " << i;
            }
            if (w.same_as >= 0) {
                EXPECT_EQ(toks[i].code, toks[size_t(w.same_as)].code) << c.text << " " << i;
            }
        }
        // Tokens that must differ do.
        for (size_t i = 0; i + 1 < c.toks.size(); i++)
            if (c.toks[i].kind == lex::TOK_IDENT && c.toks[i + 1].kind == lex::TOK_IDENT && c.toks[i + 1].same_as < 0 &&
                (c.toks[i].name == nullptr || c.toks[i + 1].name == nullptr ||
                 std::string(c.toks[i].name) != c.toks[i + 1].name)) {
                // Compares neighbours whose listed names differ or aren't given, leaving out
                // tokens marked as equal to an earlier one. It catches a lookup that stops at a
                // matching length or hash, as with "abcd" and "abce".
                EXPECT_NE(toks[i].code, toks[i + 1].code) << c.text << " " << i;
            }
    }
}

TEST_F(Tokens, EveryErrorCode) {
    // Codes are given as numbers, which fixes their values as well as their use. Unclosed strings,
    // comments and templates point at their start, except that a text ending in a backslash points
    // at the backslash. Wrong characters in numbers are reported where they stand: 0b2 has no
    // valid digit and gives 6 at position 2, while 0b12 has one and gives 11 at position 3.
    struct Case {
        std::string text;
        uint32_t code;
        uint64_t pos;
    } cases[] = {
        {"x 'abc", 1, 2},      {"'a\nb'", 1, 0},     {"\"a\rb\"", 1, 0},   {"'ab\\", 1, 3},
        {"/* x", 2, 0},        {"`abc", 3, 0},       {"x `a$", 3, 2},      {"'\\x4g'", 5, 1},
        {"'\\u{110000}'", 5, 1}, {"'\\u12'", 5, 1},  {"0x", 6, 2},         {"0x1_", 6, 4},
        {"0b2", 6, 2},         {"1.5n", 6, 3},       {"1e3n", 6, 3},       {"017n", 6, 3},
        {"08n", 6, 2},         {"00n", 6, 2},        {"@", 7, 0},          {"a \x01", 7, 2},
        {"\xE2\x82\xAC", 7, 0}, {"1_", 10, 1},       {"1__0", 10, 2},      {"1._5", 10, 2},
        {"1_.5", 10, 2},       {"1_e5", 10, 2},      {"0x_1", 10, 2},      {"0_1", 10, 1},
        {"1e", 11, 1},         {"3in", 11, 1},       {"0x1g", 11, 3},      {"1\\u0061", 11, 1},
        {"10nx", 11, 3},       {"0b12", 11, 3},
    };
    for (auto& c : cases) {
        // Scans up to the error, because several texts begin with a good token.
        auto toks = all(c.text);
        EXPECT_EQ(toks.back().kind, lex::TOK_ERROR) << c.text;
        EXPECT_EQ(lx.err_code, c.code) << c.text;
        EXPECT_EQ(lx.err_pos, c.pos) << c.text;
        lex::lex_next(lx, 0);  // the error stays
        EXPECT_EQ(lx.tok_kind, lex::TOK_ERROR) << c.text;
    }
}

// Blanks alone lead straight to the end token, which still tells that a line break came before it.
TEST_F(Tokens, EndOfText) {
    Tok e = first("  \n ");
    EXPECT_EQ(e.kind, lex::TOK_EOF);
    EXPECT_EQ(e.code, 0u);
    EXPECT_EQ(e.nl, 1u);
    EXPECT_EQ(first("").kind, lex::TOK_EOF);
}

}  // namespace
