/*
 * Exercises an interning table that turns byte strings into 32-bit ids counted up from 1, with 0
 * standing for no name. The tests start from a table holding a fixed list of 124 names, or from an
 * empty one, then add names and check ids, capacities and stored bytes. Code points enter the
 * table through a WTF-8 encoder and come back through a decoder that appends to the caller's
 * buffer. Tables and buffers are released by hand, except where Table does it at the end of a
 * scope.
 */
#include "foundation/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tag.h"

namespace {

const uint8_t* u8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
// The length is passed beside the pointer, so an empty name or one holding a zero byte can be
// interned. An answer of 0 means the table refused the name.
uint32_t intern(Names& t, const std::string& s) { return names::names_of_bytes(t, u8(s.data()), s.size()); }
uint32_t find(const Names& t, const std::string& s) { return names::names_find_bytes(t, u8(s.data()), s.size()); }
// Use it with ids already handed out: for others names_ptr answers null.
std::string name_of(const Names& t, uint32_t id) {
    return std::string(reinterpret_cast<const char*>(names::names_ptr(t, id)), names::names_length(t, id));
}

struct Table {
    Names t;
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot stand
    // in a constructor. After a failed init the test body still runs.
    Table() { EXPECT_TRUE(names::names_init(t)); }
    ~Table() { names::names_free(t); }
};

std::string numbered(uint32_t id) {
    std::string s = "n";
    s += std::to_string(id);
    return s;
}

// Cuts at every single blank, so two blanks in a row, or one at either end, give an empty word.
// The list test relies on this when it checks that no word is empty.
std::vector<std::string> split(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text; *p; p++) {
        if (*p == ' ') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    out.push_back(cur);
    return out;
}

TEST(Tag, ListSplitsIntoTheFixedIds) {
    Buf fresh{};
    tag::tab_bytes(fresh);
    EXPECT_EQ(fresh.len, tag::TAB_LEN);
    EXPECT_EQ(fresh.cap, 1024u);
    mem::buf_free(fresh);
    Buf b{};
    mem::buf_push(b, 'x');
    tag::tab_bytes(b);
    ASSERT_EQ(b.len, 1 + tag::TAB_LEN);
    EXPECT_EQ(b.ptr[0], 'x');
    // split stops at a zero byte, and only the std::string adds one here. The + 1 skips the 'x'
    // that tab_bytes had to leave in place.
    std::vector<std::string> words = split(std::string(reinterpret_cast<char*>(b.ptr) + 1, tag::TAB_LEN).c_str());
    ASSERT_EQ(words.size(), tag::TAG_COUNT);
    for (auto& w : words) EXPECT_FALSE(w.empty());
    struct Case { uint32_t id; const char* name; } cases[] = {
        {tag::HTML, "html"}, {tag::SCRIPT, "script"}, {tag::TEMPLATE, "template"}, {tag::DIV, "div"},
        {tag::H1, "h1"}, {tag::H6, "h6"}, {tag::PLAINTEXT, "plaintext"}, {tag::A, "a"}, {tag::U, "u"},
        {tag::TABLE, "table"}, {tag::IMG, "img"}, {tag::TEXTAREA, "textarea"}, {tag::SELECT, "select"},
        {tag::MATH, "math"}, {tag::SVG, "svg"}, {tag::ANNOTATION_XML, "annotation-xml"},
        {tag::FOREIGN_OBJECT, "foreignObject"}, {tag::IMAGE, "image"}, {tag::TYPE, "type"},
        {tag::ID, "id"}, {tag::CLASS, "class"}, {tag::PROMPT, "prompt"}, {tag::RUBY, "ruby"}};
    // Runs in step with cases, so an entry added to one needs its partner in the other. Ids count
    // from 1, hence words[c.id - 1]: html has id 1 and sits at words[0].
    uint32_t expect_ids[] = {1, 14, 16, 25, 44, 49, 54, 56, 69, 73, 86, 94, 98, 105, 106, 112, 113, 115, 116, 117, 118, 123, 124};
    int k = 0;
    for (auto c : cases) {
        EXPECT_EQ(c.id, expect_ids[k++]) << c.name;
        EXPECT_EQ(words[c.id - 1], c.name);
    }
    mem::buf_free(b);
}

TEST(Names, InitGivesFixedIdsAndSizes) {
    Table tb;
    Names& t = tb.t;
    EXPECT_EQ(t.ready, 1);
    EXPECT_EQ(names::names_count(t), 124u);
    EXPECT_EQ(t.entry_cap, 256u);
    EXPECT_EQ(t.slot_count, 512u);
    std::vector<std::string> words = split(tag::TAB_TEXT);
    for (uint32_t id = 1; id <= 124; id++) {
        EXPECT_EQ(name_of(t, id), words[id - 1]);
        EXPECT_EQ(find(t, words[id - 1]), id);
    }
    EXPECT_EQ(intern(t, "html"), 1u);
    EXPECT_EQ(intern(t, "ruby"), 124u);
    EXPECT_EQ(names::names_count(t), 124u);
}

TEST(Names, NewNamesTakeTheNextIdsAndGrowthKeepsThemAll) {
    Table tb;
    Names& t = tb.t;
    EXPECT_EQ(find(t, "never"), 0u);
    EXPECT_EQ(names::names_count(t), 124u);
    EXPECT_EQ(intern(t, "n125"), 125u);
    // 255 names still fit, because 2 * 255 = 510 stays below the 512 slots. The 256th would make
    // it 512 and break the rule checked at the end of this test, so the table doubles.
    for (uint32_t id = 126; id <= 255; id++) ASSERT_EQ(intern(t, numbered(id)), id);
    EXPECT_EQ(t.entry_cap, 256u);
    EXPECT_EQ(t.slot_count, 512u);
    EXPECT_EQ(intern(t, "n256"), 256u);
    EXPECT_EQ(t.entry_cap, 512u);
    EXPECT_EQ(t.slot_count, 1024u);
    for (uint32_t id = 257; id <= 5000; id++) ASSERT_EQ(intern(t, numbered(id)), id);
    for (uint32_t id = 125; id <= 5000; id++) {
        ASSERT_EQ(find(t, numbered(id)), id);
        ASSERT_EQ(name_of(t, id), numbered(id));
    }
    EXPECT_EQ(find(t, "div"), uint32_t(tag::DIV));
    EXPECT_LT(2 * t.count, t.slot_count);
}

TEST(Names, CaseAndEmptyNameAreDistinct) {
    Table tb;
    Names& t = tb.t;
    uint32_t upper = intern(t, "DIV");
    EXPECT_EQ(upper, 125u);
    EXPECT_NE(upper, uint32_t(tag::DIV));
    // The empty string is an ordinary name: absent until interned, then held under its own id with
    // length 0.
    EXPECT_EQ(find(t, ""), 0u);
    uint32_t empty = intern(t, "");
    EXPECT_EQ(empty, 126u);
    EXPECT_EQ(intern(t, ""), empty);
    EXPECT_EQ(names::names_length(t, empty), 0u);
    // An id without a name compares as empty text, so 0 and 9999 both equal "" but not "a".
    EXPECT_EQ(names::names_equal_ascii(t, 0, u8(""), 0), 1);
    EXPECT_EQ(names::names_equal_ascii(t, 0, u8("a"), 1), 0);
    EXPECT_EQ(names::names_equal_ascii(t, 9999, u8(""), 0), 1);
    EXPECT_EQ(names::names_equal_ascii(t, tag::DIV, u8("div"), 3), 1);
    EXPECT_EQ(names::names_equal_ascii(t, tag::DIV, u8("DIV"), 3), 0);
    EXPECT_EQ(names::names_equal_ascii(t, tag::DIV, u8("di"), 2), 0);
}

TEST(Names, UnknownIdsAnswerNothing) {
    Table tb;
    Names& t = tb.t;
    for (uint32_t id : {0u, 125u, 0xFFFFFFFFu}) {
        EXPECT_EQ(names::names_ptr(t, id), nullptr);
        EXPECT_EQ(names::names_length(t, id), 0u);
        CpBuf c{};
        // The 7 pushed beforehand shows that an unknown id adds nothing and leaves earlier content
        // alone.
        mem::cp_push(c, 7);
        names::names_after_cpbuf(t, id, c);
        EXPECT_EQ(c.len, 1u);
        mem::cp_free(c);
    }
}

TEST(Names, FreshTableFindsNothingButInterns) {
    Names t;
    names::names_new(t);
    // After names_new alone the table holds no names, so even html is unknown and the first name
    // interned takes id 1 instead of 125.
    EXPECT_EQ(find(t, "html"), 0u);
    EXPECT_EQ(find(t, ""), 0u);
    EXPECT_EQ(intern(t, "zzz"), 1u);
    EXPECT_EQ(t.ready, 0);
    names::names_free(t);
    EXPECT_EQ(t.count, 0u);
    EXPECT_EQ(t.slots, nullptr);
    names::names_free(t);  // twice is harmless
}

TEST(Names, InitRejectsBadLists) {
    std::string good = tag::TAB_TEXT;
    // Dropping the last word leaves 123 names. Putting html in its place gives 124 words again but
    // only 123 different names, so counting words would not catch it.
    std::string missing = good.substr(0, good.rfind(' '));
    std::string repeated = missing + " html";
    std::string extra = good + " extra";
    std::string blanks = "  " + good + "   ";
    struct Case { const char* what; std::string list; bool ok; } cases[] = {
        {"the list", good, true},
        {"surplus blanks", blanks, true},
        {"a missing name", missing, false},
        {"a repeated name", repeated, false},
        {"a 125th name", extra, false},
        {"nothing", "", false},
    };
    for (auto& c : cases) {
        Names t;
        names::names_new(t);
        EXPECT_EQ(names::init_from_list(t, u8(c.list.data()), c.list.size()), c.ok) << c.what;
        EXPECT_EQ(t.ready, c.ok ? 1 : 0) << c.what;
        names::names_free(t);
    }
}

TEST(Names, PoolLimitAnswersNoName) {
    // The arguments are pool length, name count and bytes to add. The pool may be filled exactly
    // to its limit: limit - 3 has room for 3 bytes but not for 4. The count must be below its
    // limit before the name is added.
    EXPECT_EQ(names::has_room(0, 0, names::POOL_LIMIT), 1);
    EXPECT_EQ(names::has_room(1, 0, names::POOL_LIMIT), 0);
    EXPECT_EQ(names::has_room(names::POOL_LIMIT, 5, 0), 1);
    EXPECT_EQ(names::has_room(names::POOL_LIMIT - 3, 5, 3), 1);
    EXPECT_EQ(names::has_room(names::POOL_LIMIT - 3, 5, 4), 0);
    EXPECT_EQ(names::has_room(0, names::COUNT_LIMIT - 1, 1), 1);
    EXPECT_EQ(names::has_room(0, names::COUNT_LIMIT, 1), 0);
    EXPECT_EQ(names::has_room(0, 0, ~uint64_t(0)), 0);

    // A table whose pool stands at the limit refuses a new name before touching any memory.
    Table tb;
    Names& t = tb.t;
    uint64_t real_len = t.pool.len;
    // Two bytes remain for a name of three. Only the length field is changed, so the true value
    // has to be back before the pool is used again.
    t.pool.len = names::POOL_LIMIT - 2;
    EXPECT_EQ(intern(t, "abc"), 0u);
    EXPECT_EQ(names::names_count(t), 124u);
    t.pool.len = real_len;
    uint64_t real_count = t.count;
    t.count = names::COUNT_LIMIT;
    EXPECT_EQ(find(t, "fresh"), 0u);
    EXPECT_EQ(intern(t, "fresh"), 0u);
    t.count = real_count;
    // The next id is still 125, so the refused names left nothing behind.
    EXPECT_EQ(intern(t, "fresh"), 125u);
    EXPECT_EQ(intern(t, "div"), uint32_t(tag::DIV));
}

TEST(Names, WtfEightRoundTrip) {
    // The cases cover the edges of the encoded lengths: 0x7FF is the last value in two bytes,
    // 0x800 the first in three. Surrogates such as 0xD800 are encoded like other three-byte
    // values, and four bytes reach 0x1FFFFF, beyond Unicode's 0x10FFFF.
    struct Case { uint32_t cp; std::vector<uint8_t> bytes; } cases[] = {
        {0x0000, {0x00}},
        {0x007F, {0x7F}},
        {0x0080, {0xC2, 0x80}},
        {0x07FF, {0xDF, 0xBF}},
        {0x0800, {0xE0, 0xA0, 0x80}},
        {0xD800, {0xED, 0xA0, 0x80}},
        {0xDFFF, {0xED, 0xBF, 0xBF}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
    };
    Table tb;
    Names& t = tb.t;
    for (auto& c : cases) {
        CpBuf in{};
        Buf out{};
        mem::buf_push(out, 'z');  // emptied first
        mem::cp_push(in, c.cp);
        names::cp_after_wtf8(in, out);
        EXPECT_EQ(std::vector<uint8_t>(out.ptr, out.ptr + out.len), c.bytes) << std::hex << c.cp;
        uint32_t id = names::names_of_cp(t, in);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(names::names_of_bytes(t, c.bytes.data(), c.bytes.size()), id);
        CpBuf back{};
        // The 42 must still be in front afterwards, as names_after_cpbuf appends.
        mem::cp_push(back, 42);
        names::names_after_cpbuf(t, id, back);
        ASSERT_EQ(back.len, 2u);
        EXPECT_EQ(back.ptr[0], 42u);
        EXPECT_EQ(back.ptr[1], c.cp);
        mem::cp_free(in);
        mem::cp_free(back);
        mem::buf_free(out);
    }
    // A mixed text survives the round trip too.
    CpBuf in{};
    for (uint32_t v : {0x61u, 0xE9u, 0x20ACu, 0xDC00u, 0x1F600u, 0x62u}) mem::cp_push(in, v);
    uint32_t id = names::names_of_cp(t, in);
    CpBuf back{};
    names::names_after_cpbuf(t, id, back);
    EXPECT_EQ(mem::cp_eq_cp(in, back), 1);
    mem::cp_free(in);
    mem::cp_free(back);
}

TEST(Names, DecodingIsUnchecked) {
    // The lead byte alone sets the length, and missing bytes count as 0: 0xE2 0x82 gives 2 << 12 |
    // 2 << 6 = 0x2080. Of 0xFF the low three bits are kept, 7 << 18 = 0x1C0000, and each 0x41 adds
    // its low six bits, 1, at its own place.
    struct Case { std::vector<uint8_t> bytes; std::vector<uint32_t> cps; } cases[] = {
        {{0xC3}, {0xC0}},                     // cut off by the end: completed with zeros
        {{0x80}, {0x80}},                     // stray continuation byte passes through
        {{0xE2, 0x82}, {0x2080}},
        {{0xFF, 0x41, 0x41, 0x41}, {0x1C1041}},  // continuation bits are not tested
        {{0x41, 0xF0}, {0x41, 0}},
    };
    Table tb;
    Names& t = tb.t;
    for (auto& c : cases) {
        uint32_t id = names::names_of_bytes(t, c.bytes.data(), c.bytes.size());
        CpBuf out{};
        names::names_after_cpbuf(t, id, out);
        EXPECT_EQ(std::vector<uint32_t>(out.ptr, out.ptr + out.len), c.cps);
        mem::cp_free(out);
    }
}

TEST(Names, InterningAPartOfThePoolSurvivesItsMove) {
    Table tb;
    Names& t = tb.t;
    // "blockquote" sits in the pool; intern its tail "quote" while the pool has to grow.
    const uint8_t* p = names::names_ptr(t, tag::BLOCKQUOTE);
    uint64_t free_room = t.pool.cap - t.pool.len;
    std::string filler(free_room, 'q');
    ASSERT_NE(intern(t, filler), 0u);
    // Interning the filler may have moved the pool, so the pointer is fetched again.
    p = names::names_ptr(t, tag::BLOCKQUOTE);
    // The source bytes lie inside the pool that is being extended, so they must still be readable
    // when the copy is made. Offset 5 skips "block".
    uint32_t id = names::names_of_bytes(t, p + 5, 5);
    EXPECT_EQ(name_of(t, id), "quote");
}

TEST(Names, HashIsFnv1a) {
    // With no input, FNV-1a answers its 64-bit starting value unchanged.
    EXPECT_EQ(names::hashvalue(u8(""), 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(names::hashvalue(u8("a"), 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(names::hashvalue(u8("foobar"), 6), 0x85944171f73967e8ull);
    EXPECT_EQ(names::byte_at(u8("ab"), 2, 1), uint32_t('b'));
    EXPECT_EQ(names::byte_at(u8("ab"), 2, 2), 0u);
}

}  // namespace
