/*
 * Exercises the JSON reader, tree queries, tree writer and streaming writer through GoogleTest.
 * Small helpers own the library's documents and buffers and turn its byte spans into std::string,
 * so a test can compare plain text. The reader tests parse a text, then check either the tree or
 * the error code, line and column left in the document. The writer tests turn trees or streamed
 * calls back into text, and one of them parses that text again. Some tests reach into nodes,
 * capacities and links directly, so they pin internal layout and growth as well as results. The
 * last test runs a directory of sample files.
 */
#include "foundation/json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace json;

// The length is passed along, so zero bytes inside the buffer survive the copy.
std::string str(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
// An absent span and an empty string both come out as "", so tests that must tell them apart look
// at ptr itself.
std::string str(JsonSpan s) { return s.ptr ? std::string(reinterpret_cast<const char*>(s.ptr), s.len) : ""; }

// A document parsed from a text, released at the end of the scope.
struct Doc {
    // Tests change fields of d directly to set up states that a parse would not give.
    JsonDoc d;
    // The answer of the latest parse: value is 1 for an accepted text and 0 for a rejected one,
    // while status tells why it failed.
    Result<uint8_t> r{};
    Doc() { json_new(d); }
    explicit Doc(const std::string& text) {
        json_new(d);
        (void)parse(text);  // the answer is kept in r
    }
    // Must stay valid after a test has called json_free itself. A Doc is not to be copied, because
    // both copies would then release the same blocks.
    ~Doc() { json_free(d); }
    // Can be called again on the same document, which replaces the earlier tree. Callers pass
    // temporary strings and read string nodes after those are gone, so the tests rely on the
    // document holding its own bytes.
    Result<uint8_t> parse(const std::string& text) {
        r = json_parse(d, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return r;
    }
    uint32_t get(uint32_t i, const char* key) const { return json_get_c(d, i, key); }
};

std::string write(const JsonDoc& d, uint32_t i, uint64_t width, uint8_t esc = 0) {
    Buf b{};
    json_write_pretty(d, i, b, width, esc);
    std::string s = str(b);
    mem::buf_free(b);
    return s;
}

std::string escaped(const std::string& s, uint8_t esc) {
    Buf b{};
    write_escaped(b, reinterpret_cast<const uint8_t*>(s.data()), s.size(), esc);
    std::string r = str(b);
    mem::buf_free(b);
    return r;
}

std::string err_text(const JsonDoc& d) {
    Buf b{};
    json_err_text(d, b);
    std::string s = str(b);
    mem::buf_free(b);
    return s;
}

TEST(JsonRead, ErrorsWithCodeTextAndPosition) {
    struct Case {
        std::string text;
        uint64_t code, line, col;
        uint32_t status;
    } cases[] = {
        {"", JSON_ERR_EOF, 1, 1, 1},
        {"  \n ", JSON_ERR_EOF, 2, 2, 1},
        {"[1,2,]", JSON_ERR_VALUE, 1, 6, 1},
        {"{\"a\":1,}", JSON_ERR_KEY, 1, 8, 1},
        {"[1 2]", JSON_ERR_COMMA, 1, 4, 1},
        {"{\"a\" 1}", JSON_ERR_COLON, 1, 6, 1},
        {"tru", JSON_ERR_LITERAL, 1, 1, 1},
        {"01", JSON_ERR_NUMBER, 1, 2, 1},
        {"1.", JSON_ERR_NUMBER, 1, 3, 1},
        {"1e", JSON_ERR_NUMBER, 1, 3, 1},
        {"-", JSON_ERR_NUMBER, 1, 2, 1},
        {"-x", JSON_ERR_NUMBER, 1, 2, 1},
        {"1e+", JSON_ERR_NUMBER, 1, 4, 1},
        {"\"abc", JSON_ERR_STRING_END, 1, 5, 1},
        {"\"\\x\"", JSON_ERR_ESCAPE, 1, 4, 1},
        {"\"\\", JSON_ERR_ESCAPE, 1, 3, 1},
        {"\"\\u12G4\"", JSON_ERR_ESCAPE, 1, 7, 1},
        {"\"\\ud83d\\u12\"", JSON_ERR_ESCAPE, 1, 13, 1},
        {"\"a\tb\"", JSON_ERR_CONTROL, 1, 4, 1},
        {"{\r\n  x", JSON_ERR_KEY, 2, 3, 1},
        {"{", JSON_ERR_KEY, 1, 2, 1},
        {"[", JSON_ERR_EOF, 1, 2, 1},
        {"[1", JSON_ERR_COMMA, 1, 3, 1},
        {"12abc", JSON_ERR_TRAILING, 1, 3, 1},
        {"truex", JSON_ERR_TRAILING, 1, 5, 1},
        {"[truex]", JSON_ERR_COMMA, 1, 6, 1},
        {"\xEF\xBB\xBF{}", JSON_ERR_VALUE, 1, 1, 1},  // no byte order mark
        {"\f[]", JSON_ERR_VALUE, 1, 1, 1},
        {"[]]", JSON_ERR_TRAILING, 1, 3, 1},
        {"\"\xC3\xA9\" x", JSON_ERR_TRAILING, 1, 6, 1},  // columns count bytes
    };
    for (const auto& c : cases) {
        Doc d(c.text);
        EXPECT_EQ(d.r.value, 0) << c.text;
        EXPECT_EQ(d.r.status, c.status) << c.text;
        EXPECT_EQ(json_err_code(d.d), c.code) << c.text;
        EXPECT_EQ(json_err_line(d.d), c.line) << c.text;
        EXPECT_EQ(json_err_col(d.d), c.col) << c.text;
        // A failed parse offers no partial tree: there is no root, even when some values were read
        // before the error.
        EXPECT_EQ(json_root(d.d), JSON_NONE) << c.text;
        EXPECT_EQ(json_valid(d.d), 0) << c.text;
    }
}

// Every error code the reader can report has its own text, so a message always says which error
// it was; codes it never reports read as "no error" does.
TEST(JsonRead, ErrorTexts) {
    Doc d;
    d.d.err = 0;
    const std::string none = err_text(d.d);
    EXPECT_FALSE(none.empty());
    // Starts out holding the "no error" text, so a code that falls back to that text fails the
    // insert below just as two codes with equal texts do.
    std::set<std::string> seen{none};
    // Covers codes 1 to 13. The bound has to rise when a code is added, or the new text goes
    // unchecked.
    for (uint64_t code = 1; code < 14; code++) {
        d.d.err = code;
        std::string t = err_text(d.d);
        EXPECT_FALSE(t.empty()) << code;
        EXPECT_TRUE(seen.insert(t).second) << "code " << code << " shares its text: " << t;
    }
    d.d.err = 99;
    EXPECT_EQ(err_text(d.d), none);
}

TEST(JsonRead, NestingIsBounded) {
    // The limit is 200 open containers. The next bracket is refused at its own position, hence
    // column 201 below.
    Doc ok(std::string(200, '[') + std::string(200, ']'));
    EXPECT_EQ(ok.r.value, 1);
    Doc deep(std::string(201, '[') + std::string(201, ']'));
    EXPECT_EQ(deep.r.status, JSON_STATUS_DEPTH);
    EXPECT_EQ(json_err_code(deep.d), JSON_ERR_DEPTH);
    EXPECT_EQ(json_err_col(deep.d), 201u);
    // Far deeper input ends with the same error, not a stack overflow.
    std::string objs;
    for (int i = 0; i < 100000; i++) objs += "{\"a\":";
    // Three shapes of deep input: arrays alone, objects nested through their members, and arrays
    // with a blank and a number at the bottom.
    const std::string huge[] = {std::string(100000, '['), objs, std::string(100000, '[') + " 1"};
    for (const auto& t : huge) {
        Doc d(t);
        EXPECT_EQ(d.r.status, JSON_STATUS_DEPTH);
        EXPECT_EQ(json_err_code(d.d), JSON_ERR_DEPTH);
    }
    // The depth error is found before the white space that leads the value (after a colon;
    // an array skips the blanks after its bracket itself).
    Doc ws(std::string(199, '[') + "{\"a\":  1}");
    EXPECT_EQ(json_err_code(ws.d), JSON_ERR_DEPTH);
    EXPECT_EQ(json_err_col(ws.d), 205u);
    // Here the blanks sit in columns 201 and 202 and are skipped first, so the error lands on the
    // bracket in column 203.
    Doc wa(std::string(200, '[') + "  [");
    EXPECT_EQ(json_err_col(wa.d), 203u);
}

TEST(JsonRead, StringsDecode) {
    // A high and a low surrogate join into one character: d83d and de00 give 0x10000 + 0x3d *
    // 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. A surrogate without its partner becomes EF BF
    // BD, and what follows it is decoded on its own, so a second high surrogate can still start a
    // pair. The expected literals are split before "A" because the hex escape would otherwise
    // swallow that letter.
    struct Case { std::string text, bytes; } cases[] = {
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},
        {R"("\ude00")", "\xEF\xBF\xBD"},
        {R"("\ud83d")", "\xEF\xBF\xBD"},
        {R"("\ud83dx")", "\xEF\xBF\xBD" "x"},
        {R"("\ud83d\n")", "\xEF\xBF\xBD\n"},
        {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"\"\x7F\xFF\xC3\"", "\x7F\xFF\xC3"},  // bytes are copied unchecked
        {R"("")", ""},
    };
    for (const auto& c : cases) {
        Doc d(c.text);
        ASSERT_EQ(d.r.value, 1) << c.text;
        // A text that is a single value has that value as node 0.
        EXPECT_EQ(json_kind(d.d, 0), JSON_STRING);
        EXPECT_EQ(str(json_string(d.d, 0)), c.bytes) << c.text;
    }
}

TEST(JsonRead, Numbers) {
    Doc d("[42, 42.0, 4.2e1, -0, 9223372036854775807, 9223372036854775808, 1e400, -9223372036854775808,"
          " -1e400, 0.1, 1E-2, -12.5e+1]");
    ASSERT_EQ(d.r.value, 1);
    uint32_t a = json_root(d.d);
    // Looks up an element by its place in the list above, counted from 0.
    auto at = [&](uint64_t k) { return json_child_at(d.d, a, k); };
    EXPECT_EQ(json_is_int(d.d, at(0)), 1);
    EXPECT_EQ(json_int(d.d, at(0)), 42);
    EXPECT_EQ(json_number(d.d, at(0)), 42.0);
    // A fraction or exponent makes a number count as non-integer even when its value is whole, yet
    // json_int still converts it.
    for (uint64_t k : {1, 2}) {
        EXPECT_EQ(json_is_int(d.d, at(k)), 0);
        EXPECT_EQ(json_int(d.d, at(k)), 42);
    }
    EXPECT_EQ(json_is_int(d.d, at(3)), 1);
    EXPECT_EQ(json_int(d.d, at(3)), 0);
    // Compares bits because -0.0 == 0.0 holds for doubles. The integer text -0 must give positive
    // zero.
    EXPECT_EQ(std::bit_cast<uint64_t>(json_number(d.d, at(3))), 0u);
    EXPECT_EQ(json_is_int(d.d, at(4)), 1);
    EXPECT_EQ(json_int(d.d, at(4)), INT64_MAX);
    // One above INT64_MAX no longer fits, so the number is kept as a double.
    EXPECT_EQ(json_is_int(d.d, at(5)), 0);
    EXPECT_EQ(json_number(d.d, at(5)), 9223372036854775808.0);
    // INT64_MIN is the answer for values too large in the positive direction as well, so it does
    // not by itself prove that the text held that number.
    EXPECT_EQ(json_int(d.d, at(5)), INT64_MIN);  // beyond the range
    EXPECT_EQ(json_number(d.d, at(6)), __builtin_inf());
    EXPECT_EQ(json_int(d.d, at(6)), INT64_MIN);
    EXPECT_EQ(json_is_int(d.d, at(7)), 1);
    EXPECT_EQ(json_int(d.d, at(7)), INT64_MIN);
    EXPECT_EQ(json_number(d.d, at(8)), -__builtin_inf());
    EXPECT_EQ(json_number(d.d, at(9)), 0.1);
    EXPECT_EQ(json_number(d.d, at(10)), 0.01);
    EXPECT_EQ(json_number(d.d, at(11)), -125.0);
    EXPECT_EQ(json_int(d.d, at(11)), -125);
    EXPECT_EQ(json_count(d.d, a), 12u);
    EXPECT_EQ(json_child_at(d.d, a, 12), JSON_NONE);
    // Digits far beyond what a double holds still convert.
    Doc longnum("0." + std::string(5000, '3') + "e1");
    ASSERT_EQ(longnum.r.value, 1);
    EXPECT_EQ(json_number(longnum.d, 0), 3.3333333333333335);
}

TEST(JsonRead, TreeLinksAndQueries) {
    Doc d(R"({"a": 1, "b": [true, false, null], "a": 2, "": "e", "k\u0000": "z"})");
    ASSERT_EQ(d.r.value, 1);
    uint32_t root = json_root(d.d);
    EXPECT_EQ(root, 0u);
    EXPECT_EQ(json_kind(d.d, root), JSON_OBJECT);
    // Both members named "a" are kept and counted; only lookup by name prefers the first.
    EXPECT_EQ(json_count(d.d, root), 5u);
    uint32_t a = d.get(root, "a");
    EXPECT_EQ(json_int(d.d, a), 1);  // the first of two equal keys
    EXPECT_EQ(str(json_key(d.d, a)), "a");
    uint32_t b = d.get(root, "b");
    EXPECT_EQ(json_kind(d.d, b), JSON_ARRAY);
    EXPECT_EQ(json_bool(d.d, json_child_at(d.d, b, 0)), 1);
    EXPECT_EQ(json_bool(d.d, json_child_at(d.d, b, 1)), 0);
    EXPECT_EQ(json_kind(d.d, json_child_at(d.d, b, 1)), JSON_FALSE);
    EXPECT_EQ(json_is_null(d.d, json_child_at(d.d, b, 2)), 1);
    // The empty key of array elements: looking it up answers the first element.
    EXPECT_EQ(json_get(d.d, b, nullptr, 0), json_child(d.d, b));
    // A null C string stands for the empty key, which this object does have.
    EXPECT_EQ(str(json_string(d.d, json_get_c(d.d, root, nullptr))), "e");
    // This key needs the call with an explicit length, since a C string would end before its zero
    // byte.
    EXPECT_EQ(str(json_string(d.d, json_get(d.d, root, reinterpret_cast<const uint8_t*>("k\0"), 2))), "z");
    // Members chain through next links in input order.
    uint32_t c = json_child(d.d, root);
    std::string keys;
    for (; c != JSON_NONE; c = json_next(d.d, c)) keys += str(json_key(d.d, c)) + ",";
    EXPECT_EQ(keys, std::string("a,b,a,,k") + '\0' + ",");
    // A missing member reads as an absent null.
    uint32_t m = d.get(root, "missing");
    // JSON_NONE is accepted by the queries below and gives an empty answer each time, so lookups
    // can be chained without checking every step.
    EXPECT_EQ(m, JSON_NONE);
    EXPECT_EQ(json_is_null(d.d, m), 1);
    EXPECT_EQ(json_kind(d.d, m), JSON_NULL);
    EXPECT_EQ(json_string(d.d, m).ptr, nullptr);
    EXPECT_EQ(json_int(d.d, m), 0);
    EXPECT_EQ(json_number(d.d, m), 0.0);
    EXPECT_EQ(json_count(d.d, m), 0u);
    EXPECT_EQ(json_child(d.d, m), JSON_NONE);
    EXPECT_EQ(json_next(d.d, m), JSON_NONE);
    EXPECT_EQ(json_key(d.d, m).ptr, nullptr);
    EXPECT_EQ(json_is_int(d.d, m), 0);
    EXPECT_EQ(json_bool(d.d, m), 0);
    EXPECT_EQ(json_get_c(d.d, m, "a"), JSON_NONE);
    EXPECT_EQ(json_child_at(d.d, m, 0), JSON_NONE);
    // A string node's text is not a number, and a number node's text is empty.
    EXPECT_EQ(json_string(d.d, a).ptr, nullptr);
}

TEST(JsonRead, ReparseAndFree) {
    Doc d("[true]");
    ASSERT_EQ(d.r.value, 1);
    EXPECT_EQ(json_root(d.d), 0u);
    EXPECT_EQ(json_child(d.d, 0), 1u);
    EXPECT_EQ(json_valid(d.d), 1);
    // Parsing over a good tree with a bad text must drop the old root instead of leaving stale
    // nodes reachable.
    EXPECT_EQ(d.parse("[tru]").value, 0);
    EXPECT_EQ(json_root(d.d), JSON_NONE);
    EXPECT_EQ(json_valid(d.d), 0);
    EXPECT_EQ(d.parse(R"({"x":"yz"})").value, 1);
    EXPECT_EQ(err_text(d.d), "no error");
    EXPECT_EQ(str(json_string(d.d, d.get(0, "x"))), "yz");
    // Blocks grow past their first sizes and are reused.
    std::string big = "[";
    // Lengths run from 0 to 49 in turn, so empty strings are mixed in and the text block grows
    // along with the node block.
    for (int i = 0; i < 5000; i++) big += (i ? ",\"" : "\"") + std::string(i % 50, 'q') + "\"";
    big += "]";
    ASSERT_EQ(d.parse(big).value, 1);
    EXPECT_EQ(json_count(d.d, 0), 5000u);
    // The array and its 5000 strings take 5001 nodes, which pass 4096 and end up in the next power
    // of two.
    EXPECT_EQ(d.d.node_cap, 8192u);
    EXPECT_EQ(str(json_string(d.d, json_child_at(d.d, 0, 4999))), std::string(4999 % 50, 'q'));
    json_free(d.d);
    EXPECT_EQ(d.d.nodes, nullptr);
    EXPECT_EQ(d.d.node_cap, 0u);
    EXPECT_EQ(d.d.blob.ptr, nullptr);
    EXPECT_EQ(json_root(d.d), JSON_NONE);
    json_free(d.d);  // a second call releases nothing
    // A freed document can be used again without another json_new.
    EXPECT_EQ(d.parse("null").value, 1);
}

TEST(JsonRead, EmptyNodeAndGrowthSteps) {
    JsonNode n;
    // Fills the node with junk first, so a field that empty_node forgot to set would show up
    // below.
    std::memset(&n, 0xAB, sizeof(n));
    empty_node(n);
    EXPECT_EQ(n.kind, JSON_NULL);
    EXPECT_EQ(n.first, JSON_NONE);
    EXPECT_EQ(n.last, JSON_NONE);
    EXPECT_EQ(n.next, JSON_NONE);
    EXPECT_EQ(n.key_len + n.text_len + n.count, 0u);
    EXPECT_EQ(node_size(), sizeof(JsonNode));
    Doc d;
    EXPECT_EQ(d.d.node_size, sizeof(JsonNode));
    ASSERT_EQ(blob_reserve(d.d, 1), 1);
    // Small requests are rounded up to 256 bytes, and 1000 then leads to 1024.
    EXPECT_EQ(d.d.blob.cap, 256u);
    ASSERT_EQ(blob_reserve(d.d, 1000), 1);
    EXPECT_EQ(d.d.blob.cap, 1024u);
    ASSERT_EQ(blob_push_cp(d.d, 0x10FFFF), 1);
    // A lone surrogate has no UTF-8 form, so EF BF BD is stored and the push still succeeds.
    ASSERT_EQ(blob_push_cp(d.d, 0xD800), 1);
    ASSERT_EQ(blob_push_cp(d.d, 0x7FF), 1);
    EXPECT_EQ(str(d.d.blob), "\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xDF\xBF");
    uint32_t p = node_new(d.d, JSON_ARRAY);
    uint32_t c1 = node_new(d.d, JSON_TRUE);
    uint32_t c2 = node_new(d.d, JSON_NULL);
    // Appending sets the parent's first link once, moves its last link each time, and ties the
    // previous child to the new one.
    append_child(d.d, p, c1);
    append_child(d.d, p, c2);
    EXPECT_EQ(node_at(d.d, p)->first, c1);
    EXPECT_EQ(node_at(d.d, p)->last, c2);
    EXPECT_EQ(node_at(d.d, c1)->next, c2);
    EXPECT_EQ(d.d.node_cap, 64u);
}

// Room made before a parse is used as it stands: the arrays do not grow, and a later reserve of
// less keeps them.
TEST(JsonRead, ReserveBeforeParse) {
    Doc d;
    // Exactly one node for the array and one for each of the 5000 strings. The strings hold 122500
    // bytes together, well within the 300000 asked for.
    ASSERT_EQ(json_reserve(d.d, 5001, 300000), 1);
    JsonNode* nodes = d.d.nodes;
    uint8_t* blob = d.d.blob.ptr;
    std::string big = "[";
    for (int i = 0; i < 5000; i++) big += (i ? ",\"" : "\"") + std::string(i % 50, 'q') + "\"";
    big += "]";
    ASSERT_EQ(d.parse(big).value, 1);
    // Equal pointers show that the parse neither replaced nor moved the reserved blocks. The
    // capacity also stays at the exact 5001 and is not rounded up.
    EXPECT_EQ(d.d.nodes, nodes);
    EXPECT_EQ(d.d.blob.ptr, blob);
    EXPECT_EQ(d.d.node_cap, 5001u);
    EXPECT_EQ(str(json_string(d.d, json_child_at(d.d, 0, 4999))), std::string(4999 % 50, 'q'));
    ASSERT_EQ(json_reserve(d.d, 10, 10), 1);
    EXPECT_EQ(d.d.nodes, nodes);
    EXPECT_EQ(d.d.node_cap, 5001u);
    EXPECT_EQ(json_reserve(d.d, ~uint64_t(0), 0), 0);  // more than 32-bit indices can name
}

// Links that a caller joined into a loop cannot hold a walk forever.
TEST(JsonRead, LoopedLinksEndWalks) {
    Doc d("[1,2]");
    ASSERT_EQ(d.r.value, 1);
    // Node 0 is the array and nodes 1 and 2 its elements, so the sibling chain now runs 1, 2, 1, 2
    // and never reaches JSON_NONE.
    d.d.nodes[2].next = 1;
    EXPECT_EQ(json_get_c(d.d, 0, "x"), JSON_NONE);
    EXPECT_EQ(json_child_at(d.d, 0, 1000000), JSON_NONE);
    std::string out = write(d.d, 0, 0);
    // How often the loop repeats before it is cut off is left open; only the start and the closing
    // bracket are fixed.
    EXPECT_EQ(out.substr(0, 4), "[1,2");
    EXPECT_EQ(out.back(), ']');
    d.d.nodes[1].first = 0;  // a number pretending to be its own parent is still a number
    // Node 1 is now an array whose first child is the root that contains it, so the tree loops
    // downward as well as sideways. The check asks merely that the output stays small.
    d.d.nodes[1].kind = JSON_ARRAY;
    EXPECT_LT(write(d.d, 0, 2).size(), 10000u);
}

TEST(JsonWrite, EscapedStrings) {
    struct Case { std::string in; uint8_t esc; std::string out; } cases[] = {
        {"\xC3\xA9", 0, "\xC3\xA9"},
        {"\xC3\xA9", 1, "\\u00e9"},
        {"\xF0\x9F\x98\x80", 1, "\\ud83d\\ude00"},
        {"\x7F", 0, "\x7F"},
        {"\x7F", 1, "\\u007f"},
        {"\x80", 1, "\\ufffd"},
        {"a\xC3", 1, "a\\ufffd"},
        {"\xE2\x82", 1, "\\ufffd\\ufffd"},
        {"\xF8", 1, "\\ufffd"},
        {"\xED\xA0\x80", 1, "\\ud800"},  // surrogates escape as they decode
        {"\x01", 0, "\\u0001"},
        {std::string(1, '\0'), 0, "\\u0000"},
        {"\x1F", 1, "\\u001f"},
        {"/", 0, "/"},
        {"\"\\\b\f\n\r\t", 0, "\\\"\\\\\\b\\f\\n\\r\\t"},
        {"plain text", 1, "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(c.in, c.esc), c.out) << c.in;
    Buf b{};
    write_u_escape(b, 0xABCD);
    EXPECT_EQ(str(b), "\\uabcd");
    mem::buf_free(b);
}

TEST(JsonWrite, NumberNodes) {
    Doc d("[-9223372036854775808, 100.0, 1e21, 1.5e-7, -0.0, 1e400, 0.5, 17, -3, 123456789012.5]");
    ASSERT_EQ(d.r.value, 1);
    // Non-integers keep a mark of their kind: 100.0 does not shrink to 100, so reading it back
    // gives a non-integer again. Negative zero loses its sign, and 1e400, which was read as
    // infinity, becomes null because JSON has no text for it.
    EXPECT_EQ(write(d.d, 0, 0), "[-9223372036854775808,100.0,1e+21,1.5e-7,0.0,null,0.5,17,-3,123456789012.5]");
}

TEST(JsonWrite, PrettyAndCompact) {
    Doc d(R"({"a":[1,2],"b":{}})");
    ASSERT_EQ(d.r.value, 1);
    // Empty containers stay on one line even when indenting.
    EXPECT_EQ(write(d.d, 0, 2), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
    EXPECT_EQ(write(d.d, 0, 0), R"({"a":[1,2],"b":{}})");
    Doc e("[[], {}, \"\\u00e9\"]");
    ASSERT_EQ(e.r.value, 1);
    EXPECT_EQ(write(e.d, 0, 1), "[\n []," "\n {}," "\n \"\xC3\xA9\"\n]");
    EXPECT_EQ(write(e.d, 0, 0, 1), "[[],{},\"\\u00e9\"]");
    // An absent node is written as null, in line with how the queries treat it.
    EXPECT_EQ(write(e.d, JSON_NONE, 4), "null");
    // Any node can be the start of the output, not just the root.
    EXPECT_EQ(write(e.d, json_child(e.d, 0), 4), "[]");
    Buf b{};
    write_indent(b, 3);
    EXPECT_EQ(str(b), "   ");
    mem::buf_free(b);
}

// Writing a parsed document and parsing the text again gives the same text.
TEST(JsonWrite, RoundTrip) {
    const char* texts[] = {
        R"({"eintraege":[{"url":"https://beispiel.de/ä?q=\"x\"","titel":"Grüße\n","zeit":1712345678901}],"grabsteine":[]})",
        R"([0.1,-2.5e-300,1.7976931348623157e308,5e-324,[[[]]],{"":{"":null}},"\u0001\u001f\\"])",
    };
    for (const char* t : texts) {
        for (uint8_t esc : {0, 1}) {
            for (uint64_t w : {0, 3}) {
                Doc d(t);
                ASSERT_EQ(d.r.value, 1) << t;
                // The first output is the reference, not the source text, since the source may
                // spell the same string or number differently.
                std::string once = write(d.d, 0, w, esc);
                Doc again(once);
                ASSERT_EQ(again.r.value, 1) << once;
                EXPECT_EQ(write(again.d, 0, w, esc), once);
            }
        }
    }
}

// A streaming writer together with the buffer it fills. The writer keeps a pointer to out, so the
// object must stay where it was built.
struct Writer {
    Buf out{};
    JsonWriter w;
    explicit Writer(uint8_t esc = 0) { jw_new(w, &out, esc); }
    ~Writer() {
        // Releasing the writer leaves the buffer alone, so the buffer needs its own release
        // afterwards.
        jw_free(w);
        mem::buf_free(out);
    }
    std::string text() const { return str(out); }
};

TEST(JsonStream, WritesCommasAndBrackets) {
    Writer t;
    // The calls give only structure and values; commas, colons and the matching kind of closing
    // bracket come from the writer's own record of what is open.
    jw_begin_object(t.w);
    jw_key_c(t.w, "a");
    jw_int(t.w, 1);
    jw_key_c(t.w, "b");
    jw_begin_array(t.w);
    jw_bool(t.w, 1);
    jw_null(t.w);
    jw_end(t.w);
    jw_end(t.w);
    EXPECT_EQ(t.text(), R"({"a":1,"b":[true,null]})");
    EXPECT_EQ(jw_ok(t.w), 1);
    EXPECT_EQ(jw_buf(t.w), &t.out);

    Writer v(1);
    jw_begin_array(v.w);
    // NaN and both infinities turn into null, which keeps the output valid JSON.
    jw_number(v.w, __builtin_nan(""));
    // Written as 100 without a fraction, unlike a parsed 100.0 written from a tree.
    jw_number(v.w, 100.0);
    jw_number(v.w, -__builtin_inf());
    jw_number(v.w, 0.1);
    jw_int(v.w, -5);
    jw_int(v.w, INT64_MIN);
    jw_bool(v.w, 0);
    // A null C string gives "", not null; the same holds for the key below.
    jw_string_c(v.w, nullptr);
    jw_string_c(v.w, "\xC3\xA9");
    jw_begin_object(v.w);
    jw_key_c(v.w, nullptr);
    jw_string(v.w, reinterpret_cast<const uint8_t*>("q\""), 2);
    jw_end(v.w);
    jw_end(v.w);
    EXPECT_EQ(v.text(), R"([null,100,null,0.1,-5,-9223372036854775808,false,"","\u00e9",{"":"q\""}])");
    EXPECT_EQ(jw_ok(v.w), 1);
}

TEST(JsonStream, MisuseSetsTheFlag) {
    Writer t;
    // Nothing is open, so the call writes no bracket and only clears the ok state.
    jw_end(t.w);
    EXPECT_EQ(jw_ok(t.w), 0);
    EXPECT_EQ(t.text(), "");
    // Also resets the writer: the flag is good again, and later calls still write to the same
    // buffer.
    jw_free(t.w);
    EXPECT_EQ(jw_ok(t.w), 1);
    for (int i = 0; i < 64; i++) jw_begin_array(t.w);
    EXPECT_EQ(jw_ok(t.w), 1);
    // Level 65 is one more than the writer can track. Its bracket still reaches the output, but
    // depth stays at 64 and the flag reports the misuse, so callers have to look at jw_ok before
    // using the text.
    jw_begin_array(t.w);
    EXPECT_EQ(jw_ok(t.w), 0);
    EXPECT_EQ(t.text(), std::string(65, '['));
    EXPECT_EQ(t.w.depth, 64u);
}

// The public JSONTestSuite: y_ texts must parse, n_ texts must fail, i_ texts may do either
// but must not crash. Deliberate differences are listed in deviations.txt.
TEST(JsonSuite, JSONTestSuiteParsing) {
    namespace fs = std::filesystem;
    // ctest runs from the source tree; a direct run finds the data beside this file.
    fs::path dir = "tests/data/JSONTestSuite";
    // Two steps up from tests/foundation/json_test.cpp is tests, to which the data path is added.
    if (!fs::exists(dir)) dir = fs::path(__FILE__).parent_path().parent_path() / "data/JSONTestSuite";
    ASSERT_TRUE(fs::exists(dir / "test_parsing")) << dir;
    std::set<std::string> deviations;
    std::ifstream dev(dir / "deviations.txt");
    for (std::string line; std::getline(dev, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The file name runs to the first blank and the rest of the line is free for a remark.
        // Without a blank, the whole line is the name.
        deviations.insert(line.substr(0, line.find(' ')));
    }
    int passed = 0, failed = 0, deviating = 0, total = 0;
    for (const auto& e : fs::directory_iterator(dir / "test_parsing")) {
        std::string name = e.path().filename().string();
        // Binary mode keeps the bytes as they are, with no newline translation on platforms that
        // do one.
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        Doc d(ss.str());
        bool accepted = d.r.value == 1;
        // An i_ file passes either way. Otherwise y must go with acceptance and any other first
        // letter with rejection: an n_ file that was accepted compares false with true and fails.
        bool ok = name[0] == 'i' || (name[0] == 'y') == accepted;
        total++;
        if (deviations.count(name)) {
            // Turns an outdated list entry into a failure, so the list cannot hide files that now
            // behave as expected. An i_ file must not be listed, because it is ok either way and
            // would fail here.
            EXPECT_FALSE(ok) << name << " is listed as a deviation but behaves as the suite expects";
            deviating++;
        } else if (ok) {
            passed++;
        } else {
            failed++;
            // Records the failure and goes on, so one run names all the files that disagree.
            ADD_FAILURE() << name << (accepted ? " was accepted" : " was rejected: ") << err_text(d.d);
        }
    }
    // Guards against missing data: with an empty directory the loop would check nothing and still
    // pass.
    EXPECT_EQ(total, 318);
    std::printf("JSONTestSuite: %d passed, %d failed, %d deliberate deviations\n", passed, failed, deviating);
}

}  // namespace
