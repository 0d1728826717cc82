/*
 * Feeds bytes to a ParseRun and checks the results stage by stage: decoded code points, chosen
 * encoding, context element, finished tree, memory used and the hook called during a long build. A
 * run needs run_new and then run_init before it takes input, and run_free before it is deleted.
 * Text enters through run_text_out_bytes or run_bytes_sniffed, and run_document_build turns it
 * into a tree. Parsed wraps this path where a test mainly needs the tree. Several tests reuse one
 * run for many inputs, so they also show that earlier text does not leak into later results.
 */
#include <gtest/gtest.h>

#include "encoding/charset.h"
#include "encoding/transcode.h"
#include "foundation/tag.h"
#include "html/tokenizer.h"
#include "parse_helper.h"
#include "foundation/gc.h"

namespace {

TEST(Decode, NewlinesAndSequences) {
    ParseRun* r = new ParseRun;
    driver::run_new(*r);
    ASSERT_TRUE(driver::run_init(*r));
    // Malformed UTF-8 does not become U+FFFD here. A lone 0xA9 keeps its byte value, and a cut-off
    // 0xE2 yields its own bits with the missing ones as zero: (0xE2 & 0x0F) << 12 is 0x2000. CR LF
    // gives a single 10, as does a CR at the very end of the text.
    struct Case {
        const char* bytes;
        std::vector<uint32_t> cps;
    } cases[] = {
        {"a\r\nb\rc", {'a', 10, 'b', 10, 'c'}},
        {"x\r", {'x', 10}},
        {"\xC3\xA9", {0xE9}},
        {"\xA9", {0xA9}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE2", {0x2000}},
    };
    for (const Case& c : cases) {
        driver::run_text_out_bytes(*r, reinterpret_cast<const uint8_t*>(c.bytes), strlen(c.bytes));
        const CpBuf& in = driver::run_text(*r);
        // The length has to match before the loop, which indexes the decoded text by the expected
        // count. It also shows that the text of the previous case was replaced and not appended
        // to.
        ASSERT_EQ(in.len, c.cps.size()) << c.bytes;
        for (size_t i = 0; i < c.cps.size(); i++) EXPECT_EQ(in.ptr[i], c.cps[i]);
    }
    driver::run_free(*r);
    delete r;
}

TEST(Decode, BlocksOfAsciiMeetNewlinesAndSequencesAnywhere) {
    // Plain ASCII goes eight bytes at a time: a CR, CR LF or multi-byte sequence at every offset
    // of a block, and texts that end inside one, decode as they do byte by byte.
    ParseRun* r = new ParseRun;
    driver::run_new(*r);
    ASSERT_TRUE(driver::run_init(*r));
    // The inserts cover two bytes that shrink to one code point, a lone CR, two-byte and
    // three-byte sequences, and 0x7F, the highest value that is still ASCII.
    struct Insert {
        const char* bytes;
        std::vector<uint32_t> cps;
    } inserts[] = {{"\r\n", {10}}, {"\r", {10}}, {"\xC3\xA9", {0xE9}}, {"\x7F", {0x7F}}, {"\xE2\x82\xAC", {0x20AC}}};
    for (const Insert& ins : inserts) {
        // Offsets 0 to 19 put the insert at each position of the first two eight-byte blocks and
        // at the first four of the third, so it also straddles block borders: at offset 7 the CR
        // ends one block and the LF begins the next.
        for (size_t at = 0; at < 20; at++) {
            // After the insert the text stops at once, goes on for less than a block, for exactly
            // eight bytes, or for a block and five more. With 5 inserts and 20 offsets that makes
            // 400 texts.
            for (size_t tail : {0, 3, 8, 13}) {
                std::string text;
                std::vector<uint32_t> want;
                for (size_t k = 0; k < at; k++) {
                    text += char('a' + k % 26);
                    want.push_back('a' + k % 26);
                }
                text += ins.bytes;
                want.insert(want.end(), ins.cps.begin(), ins.cps.end());
                for (size_t k = 0; k < tail; k++) {
                    text += char('A' + k);
                    want.push_back('A' + k);
                }
                driver::run_text_out_bytes(*r, reinterpret_cast<const uint8_t*>(text.data()), text.size());
                const CpBuf& in = driver::run_text(*r);
                // Offset and tail are printed because they are enough, with the insert, to rebuild
                // the failing text.
                ASSERT_EQ(in.len, want.size()) << at << " " << tail;
                for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(in.ptr[i], want[i]) << at << " " << tail << " " << i;
            }
        }
    }
    driver::run_free(*r);
    delete r;
}

TEST(Context, WordsAndStates) {
    ParseRun* r = new ParseRun;
    driver::run_new(*r);
    ASSERT_TRUE(driver::run_init(*r));
    // The first word picks the namespace, 2 for svg and 3 for math, and the second the element. An
    // unknown first word such as "xyz" falls back to namespace 1, the same as a single word.
    struct Case {
        const char* text;
        uint32_t ns;
        uint32_t name;
    } cases[] = {{"svg title", 2, tag::TITLE}, {"math mi", 3, tag::MI}, {"xyz div", 1, tag::DIV}, {"div", 1, tag::DIV}};
    for (const Case& c : cases) {
        driver::run_context_out_bytes(*r, reinterpret_cast<const uint8_t*>(c.text), strlen(c.text));
        EXPECT_EQ(r->context_ns, c.ns) << c.text;
        EXPECT_EQ(r->context_name, c.name) << c.text;
    }
    // An empty context must clear the name left by the last case, as the run is still the same
    // one.
    driver::run_context_out_bytes(*r, nullptr, 0);
    EXPECT_EQ(r->context_name, 0u);
    EXPECT_EQ(driver::context_state(tag::TEXTAREA, 1, 0), tokenizer::RCDATA);
    // The third argument decides only between the two noscript results here: 0 tokenizes its
    // content as ordinary markup, 1 as raw text.
    EXPECT_EQ(driver::context_state(tag::NOSCRIPT, 1, 0), tokenizer::DATA);
    EXPECT_EQ(driver::context_state(tag::NOSCRIPT, 1, 1), tokenizer::RAWTEXT);
    // The element name alone is not enough: a script in namespace 2 starts in the DATA state.
    EXPECT_EQ(driver::context_state(tag::SCRIPT, 2, 0), tokenizer::DATA);
    driver::run_free(*r);
    delete r;
}

TEST(Build, PassesRestartOnAViewOfTheInput) {
    // The script and textarea contents need other tokenizer states than the markup around them.
    // The "</p>" inside the script must stay text, and the newline right after the textarea tag is
    // dropped.
    Parsed p("<p>a<script>b</p></script><textarea>\n<i></textarea><title>x</title>c");
    EXPECT_EQ(p.result, driver::BUILD_OK);
    // The last pass reads the document in place: no copy of the rest of the input.
    EXPECT_EQ(p.run->rest.cap, 0u);
    // Both ends of the rest must lie inside the input buffer. Together with a capacity of 0 this
    // shows that it is a view and owns no memory.
    EXPECT_GE(p.run->rest.ptr, p.run->input.ptr);
    EXPECT_LE(p.run->rest.ptr + p.run->rest.len, p.run->input.ptr + p.run->input.len);
    EXPECT_EQ(p.body_html(), "<p>a<script>b</p></script><textarea>&lt;i&gt;</textarea><title>x</title>c</p>");
}

TEST(Build, EmptyInput) {
    Parsed p("");
    EXPECT_EQ(p.result, driver::BUILD_OK);
    // No input means no doctype, which puts the document in quirks mode; html, head and body are
    // still created.
    EXPECT_EQ(node::doc_mode(p.doc()), node::MODE_QUIRKS);
    EXPECT_EQ(p.dump(), "| <html>\n|   <head>\n|   <body>\n");
}

TEST(Build, SniffedBytes) {
    ParseRun* r = new ParseRun;
    driver::run_new(*r);
    ASSERT_TRUE(driver::run_init(*r));
    const char text[] = "<p>\xE9\r\n";
    // Nothing declares an encoding, and 0xE9 followed by a CR is not valid UTF-8, so the choice
    // falls to windows-1252.
    EXPECT_EQ(driver::run_bytes_sniffed(*r, reinterpret_cast<const uint8_t*>(text), sizeof text - 1, nullptr, 0),
              charset::ENC_WINDOWS_1252);
    const CpBuf& in = driver::run_text(*r);
    // Six bytes become five code points: three for the tag, 0xE9 as it is, and one LF for the CR
    // LF pair.
    ASSERT_EQ(in.len, 5u);
    EXPECT_EQ(in.ptr[3], 0xE9u);
    EXPECT_EQ(in.ptr[4], 0x0Au);
    driver::run_free(*r);
    delete r;
}

// The encoding the page loader hands over (transcode_k) and the one the parse driver finds for
// the same bytes and declaration agree, and so does the text.
TEST(Build, SniffedBytesAgreeWithTheLoader) {
    const struct {
        const char* what;
        // A std::string keeps the zero bytes of the UTF-16 case, whose length of 10 is given
        // explicitly; a plain C string would end at the first zero.
        std::string bytes;
        // Null stands for a page that comes without a declared type.
        const char* type;
        uint32_t want;
    } cases[] = {
        {"utf-8 bom", "\xEF\xBB\xBF<p>\xC3\xA9", nullptr, charset::ENC_UTF_8},
        {"utf-16le bom", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), nullptr, charset::ENC_UTF_16LE},
        {"content-type charset", "<p>\xC0\xC1", "text/html; charset=windows-1251", 21},
        {"bare label", "<p>\xC0", "koi8-r", charset::ENC_KOI8_R},
        {"meta prescan", "<meta charset=koi8-r><p>\xC1", nullptr, charset::ENC_KOI8_R},
        {"meta iso-2022-jp", "<meta charset=ISO-2022-JP><p>\x1B$B$\"\x1B(B", nullptr, charset::ENC_ISO_2022_JP},
        {"gbk declared, meta decides", "<meta charset=koi8-r><p>\xC1", "text/html; charset=gbk",
         charset::ENC_KOI8_R},
        {"none, utf-8", "<p>\xC3\xA9", nullptr, charset::ENC_UTF_8},
        {"none, not utf-8", "<p>\xE9", nullptr, charset::ENC_WINDOWS_1252},
        {"none, ascii", "<p>a", nullptr, charset::ENC_UTF_8},
    };
    ParseRun* r = new ParseRun;
    driver::run_new(*r);
    ASSERT_TRUE(driver::run_init(*r));
    for (const auto& c : cases) {
        Buf body, type;
        mem::buf_init(body);
        mem::buf_init(type);
        mem::buf_append(body, c.bytes.data(), c.bytes.size());
        // strlen must not see the null pointer, so a missing type becomes length 0 and its buffer
        // stays empty.
        const uint64_t tn = c.type ? strlen(c.type) : 0;
        if (tn) mem::buf_append(type, c.type, tn);
        // The loader replaces the contents of body with UTF-8 text. That is why the parser below
        // reads the original bytes from the case and not from body.
        const uint32_t loader = transcode::transcode_k(body, &type);
        const uint32_t parser = driver::run_bytes_sniffed(*r, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                          c.bytes.size(), reinterpret_cast<const uint8_t*>(c.type), tn);
        EXPECT_EQ(loader, c.want) << c.what;
        EXPECT_EQ(parser, loader) << c.what;
        ParseRun* u = new ParseRun;  // the loader's text, decoded as UTF-8
        driver::run_new(*u);
        ASSERT_TRUE(driver::run_init(*u));
        // The two routes start from different bytes by now, so they are compared as code points:
        // the parser's direct decoding against the loader's UTF-8 decoded in a second run.
        driver::run_text_out_bytes(*u, body.ptr, body.len);
        const CpBuf& a = driver::run_text(*r);
        const CpBuf& b = driver::run_text(*u);
        EXPECT_EQ(std::vector<uint32_t>(a.ptr, a.ptr + a.len), std::vector<uint32_t>(b.ptr, b.ptr + b.len)) << c.what;
        driver::run_free(*u);
        delete u;
        mem::buf_free(body);
        mem::buf_free(type);
    }
    driver::run_free(*r);
    delete r;
}

TEST(Build, NamesOfTwoTablesInTurnKeepTheirOwnIds) {
    // Tag and attribute names interned lately are remembered across runs; a run on another
    // table, where the same words have other ids, must get that table's ids.
    const std::string text = "<foo bar=1><baz qux=2></baz></foo><x-yz>";
    const std::string want = "<foo bar=\"1\"><baz qux=\"2\"></baz></foo><x-yz></x-yz>";
    Parsed a(text);
    Names other;
    names::names_new(other);
    ASSERT_TRUE(names::names_init(other));
    // These words enter the second table before the page does and in another order, so its ids for
    // them differ from the ids in the first table.
    for (const char* w : {"zzz", "qux", "x-yz", "bar"})
        (void)names::names_of_bytes(other, reinterpret_cast<const uint8_t*>(w), strlen(w));
    Parsed b(text);
    driver::run_set_names(*b.run, &other);
    // The runs alternate between the tables, so from the second build on each one follows a build
    // on the other table, when remembered ids would be wrong.
    for (int round = 0; round < 3; round++) {
        for (Parsed* p : {&a, &b}) {
            // The tree of the previous build, at first the one made by Parsed, is given up before
            // the run takes new text.
            driver::run_tree_release(*p->run);
            driver::run_text_out_bytes(*p->run, reinterpret_cast<const uint8_t*>(text.data()), text.size());
            ASSERT_EQ(driver::run_document_build(*p->run), driver::BUILD_OK);
            EXPECT_EQ(p->body_html(), want) << round;
        }
    }
    // The test proves something only if the tables really disagree, so this checks that "baz" has
    // two different ids.
    EXPECT_NE(names::names_find_bytes(other, reinterpret_cast<const uint8_t*>("baz"), 3),
              names::names_find_bytes(a.names(), reinterpret_cast<const uint8_t*>("baz"), 3));
    // The order matters: the tree goes first, then the run lets go of the table, then the table is
    // freed. The run itself lives until b is destroyed at the end of the scope and must not point
    // to freed names by then.
    driver::run_tree_release(*b.run);
    driver::run_set_names(*b.run, nullptr);
    names::names_free(other);
}

TEST(Build, PeakMemoryStaysUnderSixteenBytesPerInputByte) {
    // A page shaped like real-world markup: the records the build allocates plus the run's
    // buffers at their largest (input code points, token buffer) per byte of input.
    std::string page = "<!DOCTYPE html><html><head><title>T &amp; W</title><script>var a = 1;</script></head><body>";
    for (int i = 0; i < 60; i++) {
        // The string literal is split after \x9C because the following "be" would otherwise be
        // read as more hex digits of the escape.
        page += "<article id=a" + std::to_string(i) + "><h2>\xC3\x9C" "berschrift " + std::to_string(i) +
                " &ndash; &quot;Z&quot;</h2>\n<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do "
                "<i>eiusmod</i> tempor &amp; dolore.</p>\n<table class=data><tbody>";
        for (int r = 0; r < 6; r++)
            page += "<tr><td><span class=n>Posten</span></td><td>12,5&nbsp;%</td><td><table><tr><td>+1</td></tr>"
                    "</table></td></tr>";
        page += "</tbody></table>\n<svg viewBox=\"0 0 16 16\"><path d=\"M0 0L16 16\"/></svg><form><input name=q>"
                "<button>Suchen</button></form><script>dl.push({id: 1});</script><!-- Anzeige --></article>\n";
    }
    page += "</body></html>\n";
    ParseRun* r = new ParseRun;
    driver::run_new(*r);
    ASSERT_TRUE(driver::run_init(*r));
    // Taken after run_init, so that only what decoding and building allocate is counted.
    uint64_t before = gc::stats().allocated_bytes;
    driver::run_text_out_bytes(*r, reinterpret_cast<const uint8_t*>(page.data()), page.size());
    ASSERT_EQ(driver::run_document_build(*r), driver::BUILD_OK);
    uint64_t tree = gc::stats().allocated_bytes - before;
    // Capacities count, not lengths, since they are the memory actually held. A code point takes
    // four bytes, so for mostly ASCII input this buffer alone uses about 4 of the 16 bytes allowed
    // per input byte.
    uint64_t buffers = r->input.cap * 4 + r->sink.out.cap;
    EXPECT_LT(double(tree + buffers) / double(page.size()), 16.0) << tree << " " << buffers << " " << page.size();
    driver::run_tree_release(*r);
    driver::run_free(*r);
    delete r;
}

TEST(Build, AnotherNamesTableRefillsTheForeignNames) {
    // The first build fills the run's adjusted foreign names with ids of its own table, which the
    // second build must not reuse.
    Parsed p("<svg><clippath/></svg>");
    Names other;
    names::names_new(other);
    ASSERT_TRUE(names::names_init(other));
    // Shift the ids of the second table so that stale ids would name other words.
    (void)names::names_of_bytes(other, reinterpret_cast<const uint8_t*>("zzz"), 3);
    driver::run_set_names(*p.run, &other);
    const char text[] = "<svg><clippath/></svg>";
    driver::run_text_out_bytes(*p.run, reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
    ASSERT_EQ(driver::run_document_build(*p.run), driver::BUILD_OK);
    // The lower-case tag comes out as clipPath only if the adjusted name was looked up again in
    // the new table.
    EXPECT_NE(p.dump().find("<svg clipPath>"), std::string::npos);
    driver::run_tree_release(*p.run);
    driver::run_set_names(*p.run, nullptr);
    names::names_free(other);
}

uint64_t g_breaths = 0;
// The hook is a plain function without arguments, so the count has to live in a global.
void count_breath() { g_breaths++; }

TEST(Slices, BreathHookRunsWhenTheBudgetIsUsedUp) {
    driver::drv_null();
    driver::drv_scheibe_budget(1);
    driver::drv_zwischen_fn(count_breath);
    g_breaths = 0;
    std::string text;
    // The page has 3000 tags with 1500 single letters between them, long enough to use up a budget
    // of 1.
    for (int i = 0; i < 1500; i++) text += "<i>x</i>";
    {
        // The inner block ends the life of the parse before the budget and the hook are reset.
        Parsed p(text);
        EXPECT_EQ(p.result, driver::BUILD_OK);
    }
    // Both settings are global to the driver, and without the reset later tests would go on
    // calling count_breath.
    driver::drv_scheibe_budget(0);
    driver::drv_zwischen_fn(nullptr);
    EXPECT_GT(driver::drv_marken(), 2000u);
    EXPECT_GT(g_breaths, 0u);
    // The driver's own count of hook calls must match the calls that arrived.
    EXPECT_EQ(g_breaths, driver::drv_rufe());
}

}  // namespace
