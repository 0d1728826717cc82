/*
 * Runs the tokenizer over small and very large inputs and compares the dumped tokens, the error
 * triples, the pause position and the step counter with fixed values. The run helper does one
 * whole pass into the fixture's sink; tests that need the pass itself call sink_out_clear,
 * sink_begin, tokenize and then sink_end or sink_abort, in that order. A pause position counts
 * from the start of the view that was tokenized, so the multi-pass tests add it to a running
 * offset before they take the next view. The step counter and the slice hook belong to the
 * tokenizer, not to the sink, so a test resets them before it measures.
 */
#include "html/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/error_codes.h"
#include "html/token_dump.h"
#include "html/tokens.h"

namespace {

using token_dump::run;
namespace ec = error_codes;

// Gives each test its own sink in tree mode, which yields the binary records that the dump reads.
// TearDown also puts the slice budget and the hook back to their idle values, because both are
// globals and would otherwise carry over from SliceHook into the next test.
class Tok : public ::testing::Test {
protected:
    void SetUp() override {
        tokens::sink_new(s);
        tokens::sink_init(s);
        tokens::sink_set_tree_mode(s, 1);
    }
    void TearDown() override {
        tokens::sink_free(s);
        tokenizer::scheibe_budget = 0;
        tokenizer::zwischen_fn = nullptr;
    }
    TokenSink s;
};

// Picks the code out of each (code, line, column) triple. The bound is written as i + 2 < size
// rather than i < size - 2 because the size is unsigned: for an empty list the subtraction would
// wrap round and the loop would read past the end.
std::vector<uint32_t> codes(const token_dump::Pass& p) {
    std::vector<uint32_t> c;
    for (size_t i = 0; i + 2 < p.errors.size(); i += 3) c.push_back(p.errors[i]);
    return c;
}

TEST_F(Tok, EmptyInputAndStartStates) {
    auto p = run(s, U"");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.tokens, "");
    EXPECT_TRUE(p.errors.empty());
    // The number after @ is the position just past the token, so a three-character tag ends at 3.
    // All three start values must give what an ordinary pass over the tag gives.
    for (uint32_t st : {6u, 77u, 300u}) EXPECT_EQ(run(s, U"<b>", st).tokens, "S b @3\n") << st;
    EXPECT_EQ(run(s, U"<b>", tokenizer::RAWTEXT).tokens, "T <b> @0\n");
    // The section's closing mark is dropped and the tokenizer goes on in the data state, so the x
    // before it and the y after it join in one text record.
    EXPECT_EQ(run(s, U"x]]>y", tokenizer::CDATA_SECTION).tokens, "T xy @0\n");
}

TEST_F(Tok, InputStreamChecks) {
    // Columns count UTF-16 units: U+1FFFF takes two, so the noncharacter after it stands at column
    // 4, not 3. When one code point breaks two rules, the input check reports before the tag state
    // does, as in the first case. The string with a null needs its explicit length 3, since the
    // plain constructor would stop after the a. Carriage return, tab and form feed are control
    // characters that raise no error.
    struct Case {
        std::u32string in;
        std::vector<uint32_t> want;  // code, line, column
    } cases[] = {
        {U"<\x01", {ec::CONTROL_CHARACTER_IN_INPUT_STREAM, 1, 2, ec::INVALID_FIRST_CHARACTER_OF_TAG_NAME, 1, 2}},
        {U"\uFFFE\U0001FFFF\uFDD0",
         {ec::NONCHARACTER_IN_INPUT_STREAM, 1, 1, ec::NONCHARACTER_IN_INPUT_STREAM, 1, 2,
          ec::NONCHARACTER_IN_INPUT_STREAM, 1, 4}},
        {U"a\xDC00", {ec::SURROGATE_IN_INPUT_STREAM, 1, 2}},
        {std::u32string(U"a\0b", 3), {ec::UNEXPECTED_NULL_CHARACTER, 1, 2}},
        {U"\x7F\x9F\r\t\f", {ec::CONTROL_CHARACTER_IN_INPUT_STREAM, 1, 1, ec::CONTROL_CHARACTER_IN_INPUT_STREAM, 1, 2}},
    };
    for (auto& c : cases) EXPECT_EQ(run(s, c.in).errors, c.want);
}

TEST_F(Tok, LongTextRunsKeepErrorsAndSteps) {
    // Runs of plain text are taken whole; the code points that need the input check are still
    // found at their own positions, and every code point counts as a step.
    std::u32string in(10000, U'a');
    // Index 5000 becomes column 5001, as columns start at 1. Both odd code points lie deep inside
    // a run, where a check made only at the start of the run would miss them.
    in[5000] = 0x01;
    in[9000] = 0xFFFF;
    tokenizer::tk_null();
    auto p = run(s, in);
    EXPECT_EQ(p.errors, (std::vector<uint32_t>{ec::CONTROL_CHARACTER_IN_INPUT_STREAM, 1, 5001,
                                               ec::NONCHARACTER_IN_INPUT_STREAM, 1, 9001}));
    // The extra 7 comes from U+FFFF, which the dump writes in 8 bytes where a plain character
    // takes one: 9999 + 8 = 10000 + 7. U+0001 is still a single byte.
    EXPECT_EQ(p.tokens.size(), std::string("T  @0\n").size() + 10000 + 7);  // U+FFFF as <U+FFFF>
    // The lower bound fails if a run taken whole counts as one step; the upper bound leaves ten
    // steps for the end of input and fails if code points are counted twice.
    EXPECT_GE(tokenizer::tk_schritte(), 10000u);
    EXPECT_LE(tokenizer::tk_schritte(), 10010u);
}

TEST_F(Tok, TagStepsTakenTogetherStillCount) {
    // The tag-open steps of an ordinary tag and the ">" after its name are taken inside other
    // steps; the step counter, the input check and the positions are as if each had its own.
    struct Case {
        std::u32string in;
        const char* tokens;
        std::vector<uint32_t> codes;
        // A character that one state hands on to the next counts once in each, and the end of
        // input counts as a step. The first case is thus: opening bracket, a, a again as name,
        // closing bracket, x, bracket, slash, a, a again, bracket, end, which makes 11. An
        // attribute name without a value adds one more, because the character that ends it is read
        // again in the following state; this is why the end tag with the attribute x needs 10 and
        // not 9.
        uint32_t steps;
    } cases[] = {
        {U"<a>x</a>", "S a @3\nT x @8\nE a @8\n", {}, 11},
        {U"<ab\x01>", "S ab\x01 @5\n", {ec::CONTROL_CHARACTER_IN_INPUT_STREAM}, 7},
        {U"</>", "", {ec::MISSING_END_TAG_NAME}, 4},
        {U"<1", "T <1 @0\n", {ec::INVALID_FIRST_CHARACTER_OF_TAG_NAME}, 4},
        {U"<ab", "", {ec::EOF_IN_TAG}, 5},
        {U"</b x>", "E b @6\n", {ec::END_TAG_WITH_ATTRIBUTES}, 10},
        // < p(open) p(name) space x(start) x(name) = " 1 " > end: 12
        {U"<p x=\"1\">", "S p x=1 @9\n", {}, 12},
        {U"<p x='1' y=\"\">", "S p x=1 y= @14\n", {}, 18},
        {U"<p x=\"1\"y x=2>", "S p x=1 y= @14\n",
         {ec::MISSING_WHITESPACE_BETWEEN_ATTRIBUTES, ec::DUPLICATE_ATTRIBUTE}, 22},
        {U"<p x=\"1\"/>", "S p x=1 / @10\n", {}, 13},
    };
    for (const Case& c : cases) {
        // The counter runs on from pass to pass, so it is cleared before each case to make the
        // exact comparison possible.
        tokenizer::tk_null();
        auto p = run(s, c.in);
        EXPECT_EQ(p.tokens, c.tokens);
        EXPECT_EQ(codes(p), c.codes);
        EXPECT_EQ(tokenizer::tk_schritte(), c.steps) << p.tokens;
    }
}

// The hook receives no argument, so its count has to live outside the test body.
int hook_calls = 0;
void hook() { hook_calls++; }

TEST_F(Tok, SliceHook) {
    std::u32string in(100000, U'x');
    tokenizer::zwischen_fn = hook;
    // With a budget of 0 the hook stays silent even though it is set and the input is long. Both
    // the hook's own count and the tokenizer's count must show that.
    tokenizer::scheibe_budget = 0;
    hook_calls = 0;
    tokenizer::tk_null();
    (void)run(s, in);
    EXPECT_EQ(hook_calls, 0);
    EXPECT_EQ(tokenizer::tk_rufe(), 0u);
    // A budget of 1 is used up at once, so the hook is called about as often as the tokenizer
    // looks at it. The bound allows one call per 4096 steps and one extra: 100000 / 4096 is 24, so
    // at most 25 calls.
    tokenizer::scheibe_budget = 1;
    tokenizer::tk_null();
    (void)run(s, in);
    EXPECT_GE(tokenizer::tk_rufe(), 1u);
    EXPECT_LE(tokenizer::tk_rufe(), 100000u / 4096 + 1);
    // hook_calls is not cleared before this second pass; the comparison relies on the first pass
    // having left it at 0.
    EXPECT_EQ(uint64_t(hook_calls), tokenizer::tk_rufe());
}

TEST_F(Tok, PauseEndsThePassAfterTheTag) {
    // The x after the tag must not show up as text: how it is read depends on the state that the
    // caller picks for the next pass, which starts at position 8.
    auto p = run(s, U"<script>x");
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.paused);
    EXPECT_EQ(p.pause_pos, 8u);
    EXPECT_EQ(p.tokens, "S script @8\n");
    // A pass started in RAWTEXT does not pause until it reaches the data state.
    EXPECT_EQ(run(s, U"<style></style><b>", tokenizer::RAWTEXT, "style").tokens,
              "T <style> @15\nE style @15\nS b @18\n");
}

TEST_F(Tok, TemporaryBufferIsKeptAcrossPasses) {
    // The end-tag states' buffer keeps its block from pass to pass and starts every pass empty.
    EXPECT_EQ(run(s, U"a</titlex></title>b", tokenizer::RCDATA, "title").tokens,
              "T a</titlex> @18\nE title @18\nT b @18\n");
    // Only the address is kept, to compare it after later passes. The first run must have filled
    // the buffer, here with the letters of the end-tag candidates, or there would be no block to
    // compare.
    const uint32_t* block = s.tmp.ptr;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(s.tmp.len, 0u);
    // The input ends inside a possible end tag, so the letters gathered so far come out as text,
    // and the buffer must not hand the leftover s to the next pass. That pass needs a clean buffer
    // to recognise the word script inside the comment-like text.
    EXPECT_EQ(run(s, U"</s", tokenizer::SCRIPT_DATA, "script").tokens, "T </s @0\n");
    EXPECT_EQ(run(s, U"<!--<script>--></script>", tokenizer::SCRIPT_DATA, "script").tokens,
              "T <!--<script>--> @24\nE script @24\n");
    EXPECT_EQ(s.tmp.ptr, block);
    EXPECT_EQ(s.tmp.len, 0u);
}

TEST_F(Tok, FailedReferenceFailsThePass) {
    std::vector<uint32_t> in = token_dump::cps(U"a&#65;&amp;b");
    // The input only borrows the vector's memory and has capacity 0, so the vector must outlive
    // the pass and nothing is freed through the input.
    CpBuf input{in.data(), in.size(), 0};
    tokens::sink_out_clear(s);
    tokens::sink_begin(s);
    tokens::sink_set_entities_tries(s, 1);  // as if building the table had failed
    EXPECT_FALSE(tokenizer::tokenize(input, 0, s));
    EXPECT_EQ(s.chars.len, 2u);  // "aA": the numeric reference needs no table
    // A failed pass is closed with sink_abort in place of sink_end. The two characters were still
    // waiting in the sink and never became a record.
    tokens::sink_abort(s);
    EXPECT_EQ(tokens::sink_out_len(s), 0u);
}

TEST_F(Tok, ProcessingInstructions) {
    // The target ends at white space or at a question mark, and a question mark is dropped only
    // when it stands directly before the closing bracket: "x?y" keeps it. A target that begins
    // with xml in either case, contains a dot or starts with a digit turns the whole into a
    // comment that keeps its question marks. Input that ends before the closing bracket gives no
    // token, yet the error for the question mark has been reported by then.
    struct Case {
        const char32_t* in;
        const char* want;
    } cases[] = {
        {U"<?php echo 1 ?>", "P php|echo 1  @15\n"},
        {U"<?target?>", "P target| @10\n"},
        {U"<?t x?y>", "P t|x?y @8\n"},
        {U"<?t data>", "P t|data @9\n"},
        {U"<?t?x>", "P t|?x @6\n"},
        {U"<?xml version='1.0'?>", "C ?xml version='1.0'? @21\n"},
        {U"<?XML-stylesheet x?>", "C ?XML-stylesheet x? @20\n"},
        {U"<?x.y?>", "C ?x.y? @7\n"},
        {U"<?9>", "C ?9 @4\n"},
        {U"<?php", ""},
        {U"<?", ""},
        {U"<?a b", ""},
    };
    for (auto& c : cases) {
        auto p = run(s, c.in);
        EXPECT_EQ(p.tokens, c.want) << c.want;
        EXPECT_EQ(codes(p), std::vector<uint32_t>{ec::UNEXPECTED_QUESTION_MARK_INSTEAD_OF_TAG_NAME}) << c.want;
    }
}

TEST_F(Tok, MarkupDeclarations) {
    // Error columns point at the character that revealed the mistake. For the input that stops
    // after the exclamation mark this is column 3, one past the last character, and an empty
    // comment is still emitted.
    struct Case {
        const char32_t* in;
        const char* want;
        std::vector<uint32_t> errors;
    } cases[] = {
        {U"<!-->", "C  @5\n", {ec::ABRUPT_CLOSING_OF_EMPTY_COMMENT, 1, 5}},
        {U"<!--<!--a-->", "C <!--a @12\n", {ec::NESTED_COMMENT, 1, 9}},
        {U"<!x>", "C x @4\n", {ec::INCORRECTLY_OPENED_COMMENT, 1, 3}},
        {U"<!", "C  @2\n", {ec::INCORRECTLY_OPENED_COMMENT, 1, 3}},
        {U"<![CDATA[x]]>", "C [CDATA[x]] @13\n", {ec::CDATA_IN_HTML_CONTENT, 1, 9}},
        {U"<!DOCTYPEhtml>", "D html   4 @14\n", {ec::MISSING_WHITESPACE_BEFORE_DOCTYPE_NAME, 1, 10}},
        {U"<!DOCTYPE html SYSTEM 'a' b>", "D html  a 20 @28\n",
         {ec::UNEXPECTED_CHARACTER_AFTER_DOCTYPE_SYSTEM_IDENTIFIER, 1, 27}},
    };
    for (auto& c : cases) {
        auto p = run(s, c.in);
        EXPECT_EQ(p.tokens, c.want);
        EXPECT_EQ(p.errors, c.errors) << c.want;
    }
}

TEST_F(Tok, SurplusAttributesAreDropped) {
    // Past 256 attributes the further ones are dropped whole, never run into the last slot.
    std::u32string in = U"<a";
    // The names run n0xa, n1xa to n9xa, then n0xb and so on. The letter wraps after 26 groups of
    // ten, so the first 260 names differ, which is more than the 256 slots; from i = 260 on they
    // repeat earlier ones. Surplus names and duplicates are thus both tested.
    for (int i = 0; i < 300; i++) in += U" n" + std::u32string(1, char32_t(U'0' + i % 10)) + U"x" +
                                         std::u32string(1, char32_t(U'a' + i / 10 % 26)) + U"=v";
    in += U" n0xa=dup>";
    auto p = run(s, in);
    ASSERT_TRUE(p.ok);
    TokenStream t;
    token_stream::stream_set(t, tokens::sink_out_ptr(s), tokens::sink_out_len(s));
    ASSERT_TRUE(token_stream::stream_next(t));
    EXPECT_EQ(token_stream::stream_nattr(t), 256u);
    uint64_t a = token_stream::stream_attr_first(t);
    for (uint32_t k = 0; k < 256; k++) {
        // Attributes lie one after the other as a name chain and a value chain, so the end of one
        // chain is the start of the next. The walk would go astray at once if a dropped attribute
        // had left half of itself behind; the names are all 4 long, such as n0xa.
        uint64_t v = token_stream::chain_end(t, a);
        ASSERT_EQ(token_stream::chain_length(t, a), 4u) << k;
        ASSERT_EQ(token_dump::utf8_of(t, v), "v") << k;
        a = token_stream::chain_end(t, v);
    }
    EXPECT_FALSE(token_stream::stream_next(t));
}

TEST_F(Tok, CdataRestartNeedsTheOpener) {
    std::vector<uint32_t> in = token_dump::cps(U"<![CDATA[x]]><!--[CDATA[y]]-->");
    CpBuf input{in.data(), in.size(), 0};
    // The opener is nine code points long, so 9 is the first position with a whole opener before
    // it. Position 8 is one short, 3 has too little text before it, and 1000 lies beyond the input
    // and must be refused without a read.
    EXPECT_TRUE(tokenizer::cdata_restart_ok(input, 9));
    EXPECT_FALSE(tokenizer::cdata_restart_ok(input, 8));
    EXPECT_FALSE(tokenizer::cdata_restart_ok(input, 22));  // the ordinary comment's text
    EXPECT_FALSE(tokenizer::cdata_restart_ok(input, 3));
    EXPECT_FALSE(tokenizer::cdata_restart_ok(input, 1000));
}

TEST_F(Tok, PassesOverViewsStayLinear) {
    // Thousands of pause tags: each pass starts where the last paused, on a view of the document.
    std::u32string text;
    for (int i = 0; i < 5000; i++) text += U"<script>";
    std::vector<uint32_t> doc = token_dump::cps(text);
    CpBuf document{doc.data(), doc.size(), 0};
    tokenizer::tk_null();
    uint64_t from = 0;
    uint64_t passes = 0;
    uint64_t tags = 0;
    for (; passes < 10000; passes++) {
        CpBuf view = tokenizer::input_view(document, from);
        // The view points into the document and has no capacity of its own, so starting a pass
        // copies nothing. A copy per pass would make the loop quadratic even with a linear
        // tokenizer.
        ASSERT_EQ(view.ptr, doc.data() + from);
        ASSERT_EQ(view.cap, 0u);
        tokens::sink_out_clear(s);
        tokens::sink_begin(s);
        ASSERT_TRUE(tokenizer::tokenize(view, 0, s));
        tokens::sink_end(s);
        if (tokens::sink_out_len(s) > 0) tags++;
        // The last pass sees an empty view, does not pause and leaves before the increment, so
        // passes ends at 5000 although 5001 were run.
        if (!tokens::sink_paused(s)) break;
        from += tokens::sink_pause_pos(s);
    }
    EXPECT_EQ(tags, 5000u);
    EXPECT_EQ(passes, 5000u);
    // The document has 40000 code points, so the limit is 80000 steps. Passes that read on to the
    // end of the document would need about 100 million.
    EXPECT_LE(tokenizer::tk_schritte(), 2 * doc.size());
    // A start beyond the end must give length 0; a plain unsigned subtraction would wrap to a huge
    // length.
    EXPECT_EQ(tokenizer::input_view(document, doc.size() + 5).len, 0u);
}

}  // namespace

namespace {

TEST_F(Tok, CdataSectionsInForeignContentStayLinear) {
    // Each "<![CDATA[" comment ends its pass, so restarting inside it (as the tree builder does
    // in foreign content) never tokenizes the rest of the page again.
    std::u32string text = U"<svg>";
    for (int i = 0; i < 3000; i++) text += U"<![CDATA[a<b]]>";
    std::vector<uint32_t> doc = token_dump::cps(text);
    CpBuf document{doc.data(), doc.size(), 0};
    tokenizer::tk_null();
    uint64_t from = 0;
    uint32_t state = 0;
    uint64_t sections = 0;
    for (int passes = 0; passes < 100000; passes++) {
        CpBuf view = tokenizer::input_view(document, from);
        tokens::sink_out_clear(s);
        tokens::sink_begin(s);
        ASSERT_TRUE(tokenizer::tokenize(view, state, s));
        tokens::sink_end(s);
        std::string d = token_dump::dump(tokens::sink_out_ptr(s), tokens::sink_out_len(s));
        if (!tokens::sink_paused(s)) break;
        uint64_t at = tokens::sink_pause_pos(s);
        // The tree builder's restart: just after the "<![CDATA[" that opened the comment.
        if (d.rfind("C [CDATA[a<b]] @") != std::string::npos) {
            // Steps back from the end of the comment to its opener and then over the opener's nine
            // characters. In the first pass the svg tag takes 5 and the section 15, so at is 20;
            // 20 - 12 - 3 + 9 = 14, which is 5 + 9. The 3 stands for the two characters before the
            // comment's text and the one after it.
            uint64_t restart = at - std::string("[CDATA[a<b]]").size() - 3 + 9;
            ASSERT_TRUE(tokenizer::cdata_restart_ok(view, restart));
            from += restart;
            state = tokenizer::CDATA_SECTION;
            sections++;
        } else {
            from += at;
            state = 0;
        }
    }
    EXPECT_EQ(sections, 3000u);
    // Each section is read once as a comment, and its text after the opener once more as CDATA,
    // which stays under three steps per code point.
    EXPECT_LE(tokenizer::tk_schritte(), 3 * doc.size());
    auto p = run(s, U"<![CDATA[x]]>y");
    EXPECT_TRUE(p.paused);
    EXPECT_EQ(p.pause_pos, 13u);
    EXPECT_EQ(p.tokens, "C [CDATA[x]] @13\n");
}

}  // namespace
