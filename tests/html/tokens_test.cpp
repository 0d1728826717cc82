/*
 * Checks what the token sink writes and how the token stream reads it back: the binary records of
 * tree mode, the JSON line, the rollback of a pass and the line and column of errors. Some tests
 * feed text through the tokenizer, others call the sink's functions directly to reach states in
 * the middle of a pass. Hand-made byte arrays show that the reader trusts no length found in a
 * record. The last test reads error names in chunks of eight bytes.
 */
#include "html/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/error_codes.h"
#include "html/token_stream.h"
#include "html/tokenizer.h"
#include "html/token_dump.h"

namespace {

using token_dump::run;

class Sink : public ::testing::Test {
protected:
    void SetUp() override {
        tokens::sink_new(s);
        tokens::sink_init(s);
        tokens::sink_set_tree_mode(s, 1);
    }
    void TearDown() override { tokens::sink_free(s); }
    // Tokenizes in the sink's JSON mode and returns a copy of the output, so the next call may
    // clear the buffer. The xml setting is written on each call, so an earlier 1 does not linger,
    // but the sink stays out of tree mode afterwards.
    std::string json(const std::u32string& text, uint8_t xml = 0) {
        tokens::sink_set_tree_mode(s, 0);
        tokens::sink_set_xml_mode(s, xml);
        std::vector<uint32_t> in(text.begin(), text.end());
        CpBuf input{in.data(), in.size(), 0};
        tokens::sink_out_clear(s);
        tokens::sink_begin(s);
        EXPECT_TRUE(tokenizer::tokenize(input, 0, s));
        tokens::sink_end(s);
        return std::string(reinterpret_cast<char*>(tokens::sink_out_ptr(s)), tokens::sink_out_len(s));
    }
    TokenSink s;
};

// Builds the value byte by byte, which needs no alignment and gives the same result on any host.
// The cast on the top byte keeps the shift out of the sign bit of int.
uint32_t u32le(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

TEST_F(Sink, TextAloneIsOneRecordOf24Bytes) {
    auto p = run(s, U"a");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(tokens::sink_out_len(s), 24u);
    const uint8_t* b = tokens::sink_out_ptr(s);
    // The words are the kind (5 for characters), three further header words that are 0 here, the
    // number of units, and the units. One unit makes 6 words, or 24 bytes.
    uint32_t want[6] = {5, 0, 0, 0, 1, 'a'};
    for (int i = 0; i < 6; i++) EXPECT_EQ(u32le(b + 4 * i), want[i]) << i;
}

TEST_F(Sink, RecordsOfEachKind) {
    // The second x is dropped, and the end tag loses its attribute. Waiting text is written when
    // the next token is emitted and takes that token's position, so the a before the comment is
    // marked 9.
    struct Case {
        const char32_t* in;
        const char* want;
    } cases[] = {
        {U"<b c=\"d\"/>", "S b c=d / @10\n"},
        {U"<a x=1 x=2>", "S a x=1 @11\n"},
        {U"</p class=x/>", "E p @13\n"},
        {U"<!DOCTYPE html>", "D html   4 @15\n"},
        {U"<!DOCTYPE>", "D    2 @10\n"},
        {U"<!DOCTYPE html PUBLIC \"p\" 's'>", "D html p s 28 @30\n"},
        {U"<?php echo 1 ?>", "P php|echo 1  @15\n"},
        {U"<?xml v?>", "C ?xml v? @9\n"},
        {U"a<!--c-->b", "T a @9\nC c @9\nT b @9\n"},  // text at the end keeps the last position
    };
    for (auto& c : cases) EXPECT_EQ(run(s, c.in).tokens, c.want) << std::string(c.want);
}

TEST_F(Sink, PausesAfterRawTextStartTagsOnly) {
    struct Case {
        const char32_t* in;
        bool paused;
        const char* want;
    } cases[] = {
        {U"<script>x", true, "S script @8\n"},
        {U"<title>x", true, "S title @7\n"},
        {U"<scripts>x", false, "S scripts @9\nT x @9\n"},
        {U"<Script>x", true, "S script @8\n"},  // the tokenizer lowers the name first
        {U"</script>x", false, "E script @9\nT x @9\n"},
    };
    for (auto& c : cases) {
        auto p = run(s, c.in);
        EXPECT_EQ(p.paused, c.paused) << c.want;
        EXPECT_EQ(p.tokens, c.want);
    }
    // Starts as an empty buffer that cp_push allocates for, so unlike the borrowed inputs it has
    // to be released with cp_free. pause_name compares the letters as they are; mixed case pauses
    // above only because the name was lowered before.
    CpBuf upper{nullptr, 0, 0};
    for (char32_t ch : std::u32string(U"Script")) mem::cp_push(upper, uint32_t(ch));
    EXPECT_FALSE(tokens::pause_name(upper));
    mem::cp_free(upper);
    auto p = run(s, U"ab<style>x");
    EXPECT_EQ(p.pause_pos, 9u);
}

TEST_F(Sink, AbortRestoresTheBuffer) {
    auto p = run(s, U"<a><b>");
    ASSERT_TRUE(p.ok);
    // The earlier pass is deliberately not cleared. The abort must return to this length and not
    // to 0, even though the failed pass had written two tags and a character.
    uint64_t before = tokens::sink_out_len(s);
    tokens::sink_begin(s);
    tokens::tok_start_tag(s);
    tokens::tok_name_push(s, 'i');
    tokens::tok_emit_at(s, 3);
    tokens::sink_emit_char(s, 'x');
    tokens::tok_start_tag(s);
    tokens::tok_name_push(s, 'j');
    tokens::tok_emit_at(s, 6);
    EXPECT_GT(tokens::sink_out_len(s), before);
    tokens::sink_abort(s);
    EXPECT_EQ(tokens::sink_out_len(s), before);
    EXPECT_TRUE(tokens::sink_aborted(s));
}

TEST(TokenStream, NeverReadsOutsideTheBuffer) {
    uint8_t b[64] = {};
    TokenStream t;
    token_stream::stream_set(t, b, 15);
    EXPECT_FALSE(token_stream::stream_next(t));
    // A character record claiming 100 units in a 24-byte buffer.
    b[0] = 5;
    // Byte 16 starts the unit count. 100 units would need 20 + 400 bytes, so unit 50 lies outside
    // the 24 given and reads as 0, and the next step finds no further record.
    b[16] = 100;
    token_stream::stream_set(t, b, 24);
    EXPECT_TRUE(token_stream::stream_next(t));
    EXPECT_EQ(token_stream::chain_cp(t, token_stream::stream_data(t), 50), 0u);
    EXPECT_FALSE(token_stream::stream_next(t));
    // A start tag claiming 2^32 - 1 attributes: the walk ends at the buffer's end.
    uint8_t c[32] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    token_stream::stream_set(t, c, 32);
    EXPECT_TRUE(token_stream::stream_next(t));
    EXPECT_FALSE(token_stream::stream_next(t));
    // Four bytes from offset 30 would reach 33, past the 32-byte buffer, so the read yields 0 even
    // though its first two bytes exist.
    EXPECT_EQ(token_stream::u32_at(t, 30), 0u);
}

TEST_F(Sink, StreamBackRereadsTheRecord) {
    run(s, U"<a>x</a>");
    TokenStream t;
    token_stream::stream_set(t, tokens::sink_out_ptr(s), tokens::sink_out_len(s));
    ASSERT_TRUE(token_stream::stream_next(t));
    ASSERT_TRUE(token_stream::stream_next(t));
    EXPECT_EQ(token_stream::stream_kind(t), tokens::KIND_CHARACTERS);
    // Goes back by one record, so the same text comes again and the end tag follows it; nothing is
    // skipped or read a third time.
    token_stream::stream_back(t);
    ASSERT_TRUE(token_stream::stream_next(t));
    EXPECT_EQ(token_stream::stream_kind(t), tokens::KIND_CHARACTERS);
    ASSERT_TRUE(token_stream::stream_next(t));
    EXPECT_EQ(token_stream::stream_kind(t), tokens::KIND_END_TAG);
    EXPECT_TRUE(token_stream::stream_am_end(t));
}

TEST_F(Sink, JsonModeLine) {
    EXPECT_EQ(json(U"a<b c=\"d\"/>"), "[[\"Character\",\"a\"],[\"StartTag\",\"b\",{\"c\":\"d\"},true]]\t[]\n");
    // XML mode puts a space between two hyphens and after a hyphen that ends the comment, as an
    // XML comment may hold neither.
    EXPECT_EQ(json(U"<!--a--b-->", 1), "[[\"Comment\",\"a- -b\"]]\t[]\n");
    EXPECT_EQ(json(U"<!--a--->", 1), "[[\"Comment\",\"a- \"]]\t[]\n");
    EXPECT_EQ(json(U"\U0001F600\x01"),
              "[[\"Character\",\"\\ud83d\\ude00\\u0001\"]]\t[{\"code\":\"control-character-in-input-stream\","
              "\"line\":1,\"col\":3}]\n");
    EXPECT_EQ(json(U"<!DOCTYPE a>"), "[[\"DOCTYPE\",\"a\",null,null,true]]\t[]\n");
}

TEST_F(Sink, ErrorLinesAndColumns) {
    std::vector<uint32_t> in;
    for (char32_t c : std::u32string(U"ab\nc\U0001F600xyzwvutsr\nq")) in.push_back(uint32_t(c));
    CpBuf input{in.data(), in.size(), 0};
    tokens::sink_begin(s);
    struct {
        uint64_t pos;
        uint32_t line, col;
    } steps[] = {
        {0, 1, 1},  {3, 2, 1},  {5, 2, 4},  {13, 2, 12}, {7, 2, 6}, {4, 2, 2},
        {1, 1, 2},  {15, 3, 1}, {20, 3, 6},  // beyond the end: width 1 each
    };
    for (auto& st : steps) {
        uint64_t n = tokens::sink_error_count(s);
        tokens::sink_error_at(s, 7, input, st.pos);
        ASSERT_EQ(tokens::sink_error_count(s), n + 1);
        EXPECT_EQ(s.errors.ptr[3 * n + 1], st.line) << st.pos;
        EXPECT_EQ(s.errors.ptr[3 * n + 2], st.col) << st.pos;
    }
}

TEST(ErrorCodes, NameChunks) {
    const char* last = "entifiers";  // bytes 56 to 63 of code 34's name
    uint64_t w = error_codes::name_chunk(34, 7);
    // The first character sits in the lowest byte, so j = 0 must give n. Chunk 8 lies behind the
    // name's 64 bytes and is 0, as is any chunk of the codes 0 and 49, which have no name.
    for (int j = 0; j < 8; j++) EXPECT_EQ(char(w >> (8 * j)), last[j + 1]) << j;
    EXPECT_EQ(error_codes::name_chunk(34, 8), 0u);
    EXPECT_EQ(error_codes::name_chunk(49, 0), 0u);
    EXPECT_EQ(error_codes::name_chunk(0, 0), 0u);
    EXPECT_EQ(error_codes::name_chunk(1, 0) & 0xFF, uint64_t('a'));
}

}  // namespace
