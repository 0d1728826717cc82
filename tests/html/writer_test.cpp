/*
 * Checks the two output forms of a tree, serialised HTML and the indented dump. Small trees come
 * from parsing or are built node by node where the parser would not produce them. The deep tests
 * chain nodes by hand and compare only the output length, which is computed in advance. They would
 * crash if either walk took a stack frame per level.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "foundation/tag.h"
#include "parse_helper.h"

namespace {

// Serialises one node into a temporary buffer and copies it to a string before the buffer is
// freed. The length is passed on explicitly because the buffer is not treated as null-terminated.
std::string out(const Names& names, const Node* n) {
    Buf b;
    mem::buf_init(b);
    api::node_out(b, names, n);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

TEST(Serialiser, EscapingAndElementSets) {
    // Text in script and style is written raw, but only for the HTML elements: a style inside svg
    // is escaped. The void br has no end tag, while basefont gets one. A processing instruction
    // ends in a plain bracket, since the question mark before it was never part of the data.
    struct Case {
        const char* in;
        const char* html;
    } cases[] = {
        {"<p>a&lt;b &amp; c", "<p>a&lt;b &amp; c</p>"},
        {"<p title='\"<>&#xa0;'>", "<p title=\"&quot;&lt;&gt;&nbsp;\"></p>"},
        {"<br><basefont>", "<br><basefont></basefont>"},
        {"<body><script>a<b</script><style>a<b</style><noscript>a&lt;b</noscript>",
         "<script>a<b</script><style>a<b</style><noscript>a&lt;b</noscript>"},
        {"<body><svg><style>a&lt;b</style></svg>", "<svg><style>a&lt;b</style></svg>"},
        {"<body><!--a-->b-->", "<!--a-->b--&gt;"},
        {"<body><template><i>x</i></template>", "<template><i>x</i></template>"},
        {"<svg xlink:href=u></svg>", "<svg xlink:href=\"u\"></svg>"},
        {"<?pi data?>", "<?pi data>"},
    };
    for (const Case& c : cases) {
        Parsed p(c.in);
        std::string html = p.body_html();
        // An instruction ahead of all elements lies outside the body, so body_html would not show
        // it and the node is written directly.
        if (std::string(c.in).rfind("<?", 0) == 0) {
            // The processing instruction is the document's first child.
            html = out(p.names(), p.doc()->first_child);
        }
        EXPECT_EQ(html, c.html) << c.in;
    }
}

TEST(Serialiser, DoctypeAndSurrogates) {
    Parsed p("<!DOCTYPE html PUBLIC \"a\" \"b\">");
    // Only the name is written; the public and system identifiers are left out.
    EXPECT_EQ(out(p.names(), p.doc()->first_child), "<!DOCTYPE html>");
    Result<Text*> t = node::text_new(node::chain_new().value);
    // The two halves of a surrogate pair are pushed as separate units. Each must come out as its
    // own three-byte sequence, D83D as ED A0 BD, and not be merged into one four-byte character.
    ASSERT_EQ(node::chain_push(t.value->data, 0xD83D).status, STATUS_OK);
    ASSERT_EQ(node::chain_push(t.value->data, 0xDE00).status, STATUS_OK);
    EXPECT_EQ(out(p.names(), t.value), "\xED\xA0\xBD\xED\xB8\x80");
}

TEST(Serialiser, CdataIsEscapedText) {
    Parsed p("<p>");
    Result<Chain*> c = node::chain_new();
    ASSERT_EQ(node::chain_push(c.value, '<').status, STATUS_OK);
    // The node is built by hand because the parser turns CDATA sections into text or comments. It
    // is written like text, without section marks.
    Result<Cdata*> cd = node::cdata_new(c.value);
    EXPECT_EQ(out(p.names(), cd.value), "&lt;");
}

TEST(Dump, DoctypeAndEmptyBody) {
    Parsed p("<!DOCTYPE html>");
    EXPECT_EQ(p.dump(), "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n");
}

// A script can build a tree a million levels deep; serialising, dumping and copying it must
// not use the native stack per level.
TEST(Deep, MillionLevelsSerialiseAndDump) {
    if (gc::stress()) GTEST_SKIP() << "a collection per allocation makes a million nodes too slow";
    Parsed p("");
    constexpr int DEPTH = 1000000;
    Result<Elem*> root = node::elem_new(tag::DIV, node::NS_HTML);
    ASSERT_EQ(root.status, STATUS_OK);
    Elem* cur = root.value;
    for (int i = 1; i < DEPTH; i++) {
        // Odd levels are b and even ones div, starting with the div at the root, so an even depth
        // holds equally many of both.
        Result<Elem*> e = node::elem_new(i % 2 ? tag::B : tag::DIV, node::NS_HTML);
        ASSERT_EQ(e.status, STATUS_OK);
        node::append_child(cur, e.value);
        cur = e.value;
    }
    Buf b;
    mem::buf_init(b);
    api::node_out(b, p.names(), root.value);
    // 500000 pairs of 18 bytes make 9000000. The length alone is compared, which avoids building a
    // second string of that size.
    EXPECT_EQ(b.len, uint64_t(DEPTH / 2) * (5 + 6 + 3 + 4));  // <div></div> and <b></b> alternate
    mem::buf_free(b);
}

// The dump's output grows with the square of the depth (two spaces per level), so its walk is
// checked on a small native stack instead: 5,000 levels in 256 KiB leave no room for a frame per
// level.
struct DumpJob {
    const Names* names;
    const Node* holder;
    // Filled by the thread but owned by the test, which may read and free it only after the join.
    // The two pointers above are borrowed.
    Buf out;
};

// Has the signature that pthread_create asks for; the result goes back through the job, so the
// return value is unused.
void* dump_on_small_stack(void* p) {
    DumpJob* j = static_cast<DumpJob*>(p);
    writer::subtree_write(*j->names, j->holder, j->out);
    return nullptr;
}

TEST(Deep, DumpUsesNoStackPerLevel) {
    if (gc::stress()) GTEST_SKIP() << "a collection per allocation makes a million nodes too slow";
    Parsed p("");
    constexpr uint64_t DEPTH = 5000;
    // The fragment serves as a parent only and gets no line of its own in the dump.
    Result<Fragment*> holder = node::fragment_new(0);
    ASSERT_EQ(holder.status, STATUS_OK);
    Node* cur = holder.value;
    for (uint64_t i = 0; i < DEPTH; i++) {
        Result<Elem*> e = node::elem_new(tag::DIV, node::NS_HTML);
        ASSERT_EQ(e.status, STATUS_OK);
        node::append_child(cur, e.value);
        cur = e.value;
    }
    DumpJob job{&p.names(), holder.value, {}};
    mem::buf_init(job.out);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Must be set before the thread is created. 256 KiB over 5000 levels is about 52 bytes per
    // level.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t th;
    ASSERT_EQ(pthread_create(&th, &attr, dump_on_small_stack, &job), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    uint64_t expect = 0;
    // Level k writes the bar and a blank, 2 * k blanks, the five-character tag and a newline: 8
    // bytes at the top, 10 one level down, and 25035000 in total.
    for (uint64_t k = 0; k < DEPTH; k++) expect += 2 + 2 * k + 5 + 1;
    EXPECT_EQ(job.out.len, expect);
    mem::buf_free(job.out);
}

}  // namespace
