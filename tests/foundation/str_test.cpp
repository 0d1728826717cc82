/*
 * Checks the byte buffers, spans, search, building, atom table and UTF-8/UTF-16 conversions of the
 * str library against exact results. Small helpers turn literals and vectors into spans on the way
 * in, and turn results into standard containers on the way out, so that a mismatch prints
 * readably. Most tests run a table of inputs with expected outputs through one loop. No state
 * passes between tests: those that allocate buffers or tables build their own and free them by
 * hand, since nothing here relies on a destructor to do it. Many cases sit right at a limit, so an
 * expected value should change only together with the rule it pins.
 */
#include "foundation/str.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using str::Bytes;
using str::Span;
using str::Str16;

// The span borrows the characters. Literals last for the whole program, so spans made from them
// can be kept freely. The length comes from the terminator, so input with a zero byte inside needs
// the vector overload.
Span sp(const char* s) { return str::span_of_c(s); }
// Borrows the vector's storage, so the vector must outlive the span and must not be resized while
// the span is in use.
Span sp(const std::vector<uint8_t>& v) { return str::span(v.data(), v.size()); }
std::string text(Span s) { return std::string(reinterpret_cast<const char*>(s.data), s.length); }
std::string text(const Bytes& b) { return std::string(reinterpret_cast<const char*>(b.data), b.length); }
std::vector<uint8_t> bytes_of(const Bytes& b) { return std::vector<uint8_t>(b.data, b.data + b.length); }
std::vector<uint16_t> units(const Str16& s) { return std::vector<uint16_t>(s.data, s.data + s.length); }

// ---- Memory and Bytes

TEST(StrBytes, GrowthStartsAt32AndDoubles) {
    // Capacity starts at 32 and doubles until it covers the request: 33 needs one doubling to 64,
    // 100 needs two to 128, and 4097 needs eight to 8192.
    struct Case { uint64_t want, cap; } cases[] = {{1, 32}, {32, 32}, {33, 64}, {100, 128}, {4097, 8192}};
    for (auto c : cases) {
        Bytes b = str::bytes_new();
        str::bytes_reserve(b, c.want);
        EXPECT_EQ(b.capacity, c.cap) << c.want;
        b.free();
    }
    Bytes b = str::bytes_new();
    str::bytes_reserve(b, 32);
    uint8_t* blk = b.data;
    str::bytes_reserve(b, 32);
    EXPECT_EQ(b.data, blk);  // a covered request keeps the block
    for (int i = 0; i < 100; i++) b.add('a' + i % 26);
    EXPECT_EQ(b.length, 100u);
    EXPECT_EQ(b.capacity, 128u);
    // Index 27 holds 'a' + 27 % 26, which is 'b'. Index 100 equals the length, and reading there
    // yields 0 instead of touching the block.
    EXPECT_EQ(b.at(27), uint32_t('b'));
    EXPECT_EQ(b.at(100), 0u);
    // Clearing drops the contents but keeps the block, so a buffer can be refilled without
    // allocating again.
    b.clear();
    EXPECT_EQ(b.capacity, 128u);
    str::bytes_free(b);
    str::bytes_free(b);  // twice is harmless
    EXPECT_EQ(b.data, nullptr);
}

TEST(StrBytes, HugeRequestsDropTheirData) {
    Bytes b = str::bytes_new();
    b.append(sp("keep"));
    // No doubling can reach this size, so the request is refused and the old 32-byte block stays
    // with its text.
    str::bytes_reserve(b, ~uint64_t(0));
    EXPECT_EQ(b.capacity, 32u);
    // Two bytes repeated 2^63 - 1 times make 2^64 - 2, and adding the 4 bytes already held wraps
    // round to 2. A plain sum would look small enough to fit, so the size check has to notice the
    // overflow.
    str::repeat(b, sp("xy"), ~uint64_t(0) / 2);
    EXPECT_EQ(text(b), "keep");
    // A fill too long to reserve writes what the block holds and stops there.
    str::fill_left(b, sp(""), str::GROW_LIMIT + 1, '0');
    // The block has 32 bytes and "keep" uses 4, which leaves room for exactly 28 zeros.
    EXPECT_EQ(text(b), "keep" + std::string(28, '0'));
    str::bytes_append(b, "q", ~uint64_t(0));  // never read: no room can be made
    str::bytes_append(b, "zz", 2);
    // 32 bytes plus "zz". The buffer still grows normally after several refused requests, so a
    // refusal leaves no lasting error state.
    EXPECT_EQ(b.length, 34u);
    b.free();
}

TEST(StrBytes, AppendingOwnBytesSurvivesGrowth) {
    Bytes b = str::bytes_new();
    b.append(sp("0123456789abcdefghijklmnopqrstu"));  // 31 bytes in a 32-byte block
    // The source span points into the block being grown: 31 + 31 = 62 bytes do not fit in 32. The
    // append has to keep reading the right bytes after the block is replaced.
    b.append(b.span());
    EXPECT_EQ(text(b), "0123456789abcdefghijklmnopqrstu0123456789abcdefghijklmnopqrstu");
    Bytes r = str::bytes_new();
    r.append(sp("ab"));
    // Same hazard with a repeated source: the 2-byte span lies inside r while r grows from 2 to 2
    // + 2 * 40 = 82 bytes, past two doublings.
    r.repeat(r.span().part(0, 2), 40);
    EXPECT_EQ(r.length, 82u);
    EXPECT_EQ(str::count_part(r.span(), sp("ab")), 41u);
    // Sets the buffer from its own tail. The last two bytes must reach the front before they are
    // lost, even though set discards the old contents.
    r.set(r.span().ab(80));
    EXPECT_EQ(text(r), "ab");
    b.free();
    r.free();
}

TEST(StrMem, RoutinesAndLoadsStores) {
    uint8_t buf[32];
    str::mem_zero(buf, sizeof buf);
    // Offsets count elements of the stored width, not bytes. These stores therefore cover bytes
    // 2-3, 4-7, 16-23 and 31 and do not overlap. Values too wide for the slot keep their low bits,
    // so 0x12345 reads back as 0x2345.
    str::st16(buf, 1, 0x12345);
    str::st32(buf, 1, 0xAABBCCDD11ull);
    str::st64(buf, 2, 0x0102030405060708ull);
    str::st8(buf, 31, 0x1FF);
    EXPECT_EQ(str::ld16(buf, 1), 0x2345u);
    EXPECT_EQ(str::ld32(buf, 1), 0xBBCCDD11u);
    EXPECT_EQ(str::ld64(buf, 2), 0x0102030405060708ull);
    EXPECT_EQ(str::ld8(buf, 31), 0xFFu);
    EXPECT_EQ(str::mem_eq("abc", "abd", 2), 1);
    EXPECT_EQ(str::mem_eq("abc", "abd", 3), 0);
    EXPECT_EQ(str::page_round(1), 4096u);
    EXPECT_EQ(str::page_round(4097), 8192u);
    EXPECT_EQ(str::heap_alloc(0), nullptr);
    EXPECT_EQ(str::c_length(nullptr), 0u);
}

TEST(StrBytes, WriteGoesOutWhole) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Bytes b = str::bytes_new();
    b.append(sp("hello"));
    b.write(fds[1]);
    // Ten bytes in total fit in the pipe's buffer, so both writes finish before anyone reads. The
    // write end is closed before the read, so the read could not hang even if nothing had been
    // written.
    str::bytes_write(fds[1], b);
    close(fds[1]);
    char got[16] = {};
    ssize_t n = read(fds[0], got, sizeof got);
    close(fds[0]);
    // A failed read returns -1, which would turn into a huge length in the string constructor,
    // hence the clamp to 0.
    EXPECT_EQ(std::string(got, n > 0 ? n : 0), "hellohello");
    b.free();
}

// ---- Spans, classes, comparison

TEST(StrSpan, CuttingStaysInside) {
    Span s = sp("hello");
    // A start at or past the end gives an empty span that points at the beginning of the source,
    // not beyond it. The ab(5) check below pins the same rule for a start equal to the length.
    Span past = str::span_part(s, 7, 1);
    EXPECT_EQ(past.data, s.data);
    EXPECT_EQ(past.length, 0u);
    EXPECT_EQ(text(s.part(3, 10)), "lo");
    EXPECT_EQ(text(s.ab(1)), "ello");
    EXPECT_EQ(s.ab(5).data, s.data);
    EXPECT_EQ(text(s.to(2)), "he");
    EXPECT_EQ(text(s.to(99)), "hello");
    EXPECT_EQ(s.chars(4), uint32_t('o'));
    EXPECT_EQ(s.chars(5), 0u);
    EXPECT_EQ(str::span_empty().is_empty(), 1);
}

TEST(StrClass, AsciiOnly) {
    // Columns follow the field order of Case, with -1 as the hex value of a non-digit. '@' and '['
    // are the neighbours of 'A' and 'Z', and 0x08 sits just below the whitespace range, so these
    // rows catch ranges that are off by one. 0xC0 and 0xE0 are letters in Latin-1 but must stay
    // unclassified and unchanged here.
    struct Case { uint32_t c; int ws, digit, hex, upper, lower; int64_t hexv; uint32_t big, small; } cases[] = {
        {' ', 1, 0, 0, 0, 0, -1, ' ', ' '},   {0x0B, 1, 0, 0, 0, 0, -1, 0x0B, 0x0B},
        {0x0C, 1, 0, 0, 0, 0, -1, 0x0C, 0x0C}, {0x08, 0, 0, 0, 0, 0, -1, 0x08, 0x08},
        {'7', 0, 1, 1, 0, 0, 7, '7', '7'},     {'f', 0, 0, 1, 0, 1, 15, 'F', 'f'},
        {'F', 0, 0, 1, 1, 0, 15, 'F', 'f'},    {'G', 0, 0, 0, 1, 0, -1, 'G', 'g'},
        {'z', 0, 0, 0, 0, 1, -1, 'Z', 'z'},    {'@', 0, 0, 0, 0, 0, -1, '@', '@'},
        {'[', 0, 0, 0, 0, 0, -1, '[', '['},    {0xC0, 0, 0, 0, 0, 0, -1, 0xC0, 0xC0},
        {0xE0, 0, 0, 0, 0, 0, -1, 0xE0, 0xE0},
    };
    for (auto c : cases) {
        EXPECT_EQ(str::is_whitespace(c.c), c.ws) << c.c;
        EXPECT_EQ(str::is_digit(c.c), c.digit) << c.c;
        EXPECT_EQ(str::is_hex_digit(c.c), c.hex) << c.c;
        EXPECT_EQ(str::is_upper_letter(c.c), c.upper) << c.c;
        EXPECT_EQ(str::is_lower_letter(c.c), c.lower) << c.c;
        EXPECT_EQ(str::is_letter(c.c), c.upper | c.lower) << c.c;
        EXPECT_EQ(str::is_alphanumeric(c.c), c.upper | c.lower | c.digit) << c.c;
        EXPECT_EQ(str::hex_value(c.c), c.hexv) << c.c;
        EXPECT_EQ(str::big_char(c.c), c.big) << c.c;
        EXPECT_EQ(str::small_char(c.c), c.small) << c.c;
    }
}

TEST(StrCompare, OrderAndCase) {
    // Results are exactly -1, 0 or 1, and a proper prefix sorts first. The "_" row shows which way
    // case is folded: '_' (0x5F) is above 'A' (0x41) but below 'a' (0x61), so the sign flips only
    // when folding goes to lower case. The 0xFF row requires bytes to compare as unsigned.
    struct Case { const char *a, *b; int64_t cmp, cmp_nocase; int eq, eq_nocase; } cases[] = {
        {"ab", "abc", -1, -1, 0, 0},  {"abc", "abd", -1, -1, 0, 0}, {"b", "abc", 1, 1, 0, 0},
        {"_", "A", 1, -1, 0, 0},      {"ABC", "abc", -1, 0, 0, 1},  {"", "", 0, 0, 1, 1},
        {"\xff", "a", 1, 1, 0, 0},    {"abc", "abc", 0, 0, 1, 1},   {"abc", "ab", 1, 1, 0, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(str::compare(sp(c.a), sp(c.b)), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(sp(c.a).compare(sp(c.b)), c.cmp);
        EXPECT_EQ(str::compare_without_case(sp(c.a), sp(c.b)), c.cmp_nocase) << c.a << " " << c.b;
        EXPECT_EQ(str::equal(sp(c.a), sp(c.b)), c.eq);
        EXPECT_EQ(sp(c.a).equal_without_case(sp(c.b)), c.eq_nocase);
    }
    EXPECT_EQ(sp("abc").starts_with(sp("ab")), 1);
    EXPECT_EQ(sp("abc").starts_with(sp("abcd")), 0);
    EXPECT_EQ(sp("abc").ends_with(sp("bc")), 1);
    EXPECT_EQ(sp("abc").ends_with(sp("")), 1);
    EXPECT_EQ(sp("bc").ends_with(sp("abc")), 0);
}

// ---- Search

TEST(StrSearch, NeedlesAndChars) {
    Span s = sp("abcabc");
    // An empty needle matches at the start position itself, up to and including the length;
    // position 7 in a 6-byte text is out of range and finds nothing.
    EXPECT_EQ(str::find_ab(s, sp(""), 6), 6u);
    EXPECT_EQ(str::find_ab(s, sp(""), 7), str::npos);
    EXPECT_EQ(str::find_ab(s, sp("bc"), 2), 4u);
    EXPECT_EQ(str::find_ab(s, sp("bc"), 5), str::npos);
    EXPECT_EQ(str::find_ab(s, sp("c"), 99), str::npos);
    EXPECT_EQ(s.find(sp("abcabcx")), str::npos);
    EXPECT_EQ(s.find_back(sp("")), 6u);
    EXPECT_EQ(s.find_back(sp("abc")), 3u);
    EXPECT_EQ(s.find_back(sp("x")), str::npos);
    EXPECT_EQ(sp("a").find_back(sp("abc")), str::npos);
    EXPECT_EQ(s.find_char('c'), 2u);
    EXPECT_EQ(str::find_char_ab(s, 'c', 3), 5u);
    EXPECT_EQ(str::find_char_back(s, 'a'), 3u);
    EXPECT_EQ(str::find_char_back(s, 'z'), str::npos);
    EXPECT_EQ(s.contains(sp("ca")), 1);
    EXPECT_EQ(str::contains_char(s, 'd'), 0);
    EXPECT_EQ(s.count_char('b'), 2u);
    // Counting an empty needle gives 0, although searching for one succeeds. Matches do not
    // overlap, so "aaa" contains "aa" once.
    EXPECT_EQ(s.count_part(sp("")), 0u);
    EXPECT_EQ(sp("aaaa").count_part(sp("aa")), 2u);
    EXPECT_EQ(sp("aaa").count_part(sp("aa")), 1u);
    EXPECT_EQ(str::count_part(sp("a"), sp("aa")), 0u);
    // The number of parts is the number of separators plus one, so a trailing comma adds an empty
    // third part. An empty separator never cuts and leaves one part.
    EXPECT_EQ(str::parts_count(s, sp("")), 1u);
    EXPECT_EQ(str::parts_count(sp("a,b,"), sp(",")), 3u);
    // Looks for the first byte, from the given index on, that is not in the set. With an empty set
    // the start index itself qualifies, unless it is already at the end.
    EXPECT_EQ(str::find_not_out(s, sp(""), 2), 2u);
    EXPECT_EQ(str::find_not_out(s, sp("ab"), 0), 2u);
    EXPECT_EQ(str::find_not_out(s, sp("abc"), 0), str::npos);
    EXPECT_EQ(str::find_not_out(s, sp(""), 6), str::npos);
}

TEST(StrTrim, SidesSetsAndAffixes) {
    Span ws = sp(" \t\n\v\f\r");
    EXPECT_EQ(ws.trim().length, 0u);
    EXPECT_EQ(text(sp("  a b \n").trim()), "a b");
    EXPECT_EQ(text(sp("  a b \n").trim_left()), "a b \n");
    EXPECT_EQ(text(sp("  a b \n").trim_right()), "  a b");
    EXPECT_EQ(text(str::trim_set(sp("xxaxbyy"), sp("xy"))), "axb");
    // An empty set trims nothing; it does not fall back to whitespace.
    EXPECT_EQ(text(str::trim_set(sp(" a "), sp(""))), " a ");
    EXPECT_EQ(str::trim_set(sp("xyx"), sp("xy")).length, 0u);
    Span abc = sp("abc");
    Span gone = abc.without_prefix(sp("abc"));
    EXPECT_EQ(gone.length, 0u);
    // Removing the whole text gives an empty span at the original start, the same convention that
    // cutting past the end follows.
    EXPECT_EQ(gone.data, abc.data);
    EXPECT_EQ(text(abc.without_prefix(sp("abd"))), "abc");
    EXPECT_EQ(text(abc.without_prefix(sp("a"))), "bc");
    EXPECT_EQ(text(abc.without_suffix(sp("bc"))), "a");
    EXPECT_EQ(text(abc.without_suffix(sp("xbc"))), "abc");
}

// Collects the parts until the divisor reports 0. The guard stops a divisor that never finishes
// from hanging the run. One more call then checks that a finished divisor keeps returning 0 and
// leaves the output span untouched.
std::vector<std::string> split_all(str::Divisor d) {
    std::vector<std::string> parts;
    Span out = str::span_empty();
    for (int guard = 0; guard < 100 && str::divisor_next(d, out); guard++) parts.push_back(text(out));
    Span before = out;
    EXPECT_EQ(str::divisor_next(d, out), 0);  // stays done
    EXPECT_EQ(out.data, before.data);
    return parts;
}

TEST(StrSplit, SeparatorAndWhitespaceModes) {
    using V = std::vector<std::string>;
    // Separator mode keeps empty parts, so even an empty text yields one. Whitespace mode treats a
    // run of blanks as one gap and drops empty parts, so blank or empty text yields none.
    EXPECT_EQ(split_all(str::divisor_new(sp("a,b,"), sp(","))), (V{"a", "b", ""}));
    EXPECT_EQ(split_all(str::divisor_new(sp(""), sp(","))), (V{""}));
    EXPECT_EQ(split_all(str::divisor_new(sp(",,"), sp(","))), (V{"", "", ""}));
    EXPECT_EQ(split_all(str::divisor_new(sp("a--b"), sp("--"))), (V{"a", "b"}));
    EXPECT_EQ(split_all(str::divisor_new(sp("a,b"), sp(""))), (V{"a,b"}));
    EXPECT_EQ(split_all(str::divisor_whitespace(sp("  x\ty\n"))), (V{"x", "y"}));
    EXPECT_EQ(split_all(str::divisor_whitespace(sp(""))), V{});
    EXPECT_EQ(split_all(str::divisor_whitespace(sp(" \v "))), V{});
}

// ---- Building

TEST(StrBuild, JoinFillCaseReplace) {
    Bytes b = str::bytes_new();
    // The separator is written only when the buffer already holds something. An empty first part
    // therefore leaves no trace, and the result is "b,c" rather than ",b,c".
    str::join_part(b, sp(""), sp(","));
    str::join_part(b, sp("b"), sp(","));
    str::join_part(b, sp("c"), sp(","));
    EXPECT_EQ(text(b), "b,c");

    str::set(b, sp(""));
    // The width applies to the added text alone, not to the whole buffer: "42" becomes "00042",
    // then "x" becomes "x..". Text longer than the width is appended uncut.
    str::fill_left(b, sp("42"), 5, '0');
    str::fill_right(b, sp("x"), 3, '.');
    str::fill_left(b, sp("toolong"), 3, '0');
    EXPECT_EQ(text(b), "00042x..toolong");

    str::after_big(b, sp("MiXed 9_z"));
    EXPECT_EQ(text(b), "MIXED 9_Z");
    b.small_here();
    EXPECT_EQ(text(b), "mixed 9_z");
    str::after_small(b, sp("AbC"));
    EXPECT_EQ(text(b), "abc");
    b.big_here();
    EXPECT_EQ(text(b), "ABC");
    str::append_char(b, 'D');
    EXPECT_EQ(str::replace_char_here(b, 'B', 'b'), 1u);
    EXPECT_EQ(text(b), "AbCD");
    b.set(sp("ab"));
    b.repeat(sp("-"), 3);
    EXPECT_EQ(text(b), "ab---");

    // The all and count fields belong to replace, first to replace_first. Matching runs left to
    // right without overlap, so "aaa" becomes "ba". An empty search text matches nothing, and an
    // empty replacement deletes.
    struct Case { const char *t, *o, *n, *all; uint64_t count; const char* first; } cases[] = {
        {"aaa", "aa", "b", "ba", 1, "ba"},
        {"aaa", "", "b", "aaa", 0, "aaa"},
        {"a", "aa", "b", "a", 0, "a"},
        {"x.y.z", ".", "::", "x::y::z", 2, "x::y.z"},
        {"abab", "ab", "", "", 2, "ab"},
        {"hello", "xyz", "q", "hello", 0, "hello"},
    };
    Bytes out = str::bytes_new();
    for (auto c : cases) {
        // Leftover text shows that replace overwrites its output. The call to replace_first then
        // starts from the previous result and must overwrite that too.
        out.append(sp("stale"));
        EXPECT_EQ(str::replace(out, sp(c.t), sp(c.o), sp(c.n)), c.count) << c.t;
        EXPECT_EQ(text(out), c.all) << c.t;
        EXPECT_EQ(str::replace_first(out, sp(c.t), sp(c.o), sp(c.n)), c.count ? 1u : 0u) << c.t;
        EXPECT_EQ(text(out), c.first) << c.t;
    }
    Bytes same = str::bytes_new();
    same.append(sp("AbCD"));
    EXPECT_EQ(b.equal(same), 0);
    b.set(sp("AbCD"));
    EXPECT_EQ(b.equal(same), 1);
    EXPECT_EQ(text(b.span()), "AbCD");
    b.free();
    out.free();
    same.free();
}

// ---- Atom table

TEST(StrAtom, IdsInOrderAndRepeats) {
    str::AtomTable t;
    str::atom_table_init(t);
    // Ids are handed out from 0 in order of first appearance, and a repeated text returns its
    // earlier id without raising the count.
    EXPECT_EQ(str::atom_intern_raw(t, "x", 1), 0u);
    EXPECT_EQ(str::atom_intern_raw(t, "y", 1), 1u);
    EXPECT_EQ(str::atom_intern_raw(t, "x", 1), 0u);
    EXPECT_EQ(str::atom_count(t), 2u);
    // Empty text is an ordinary atom with its own id. A null pointer with length 0 means the same
    // text, so it must find that id.
    uint32_t empty = str::atom_intern_raw(t, "", 0);
    EXPECT_EQ(empty, 2u);
    EXPECT_EQ(str::atom_intern_raw(t, nullptr, 0), empty);
    Bytes b = str::bytes_new();
    b.append(sp("x"));
    EXPECT_EQ(str::atom_intern(t, b), 0u);
    str::atom_text(t, 1, b);
    EXPECT_EQ(text(b), "y");
    // The first id past the end still clears the buffer, so the "y" from the previous call does
    // not linger.
    str::atom_text(t, str::atom_count(t), b);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(str::atom_len(t, 99), 0u);
    EXPECT_EQ(str::atom_ptr(t, 99), nullptr);
    EXPECT_EQ(str::atom_eq(5, 5), 1);
    // Only the low 32 bits of an id count: 5 + 2^32 equals 5 once truncated.
    EXPECT_EQ(str::atom_eq(5, 5 + (uint64_t(1) << 32)), 1);
    EXPECT_EQ(str::atom_eq(5, 6), 0);
    // Pins the exact hash of a single byte, so any change to the hash function shows up here.
    EXPECT_EQ(str::atom_hash("a", 1), 0xaf63dc4c8601ec8cull);
    b.free();
    str::atom_free(t);
    str::atom_free(t);
    EXPECT_EQ(str::atom_intern_raw(t, "x", 1), str::ATOM_NONE);  // released: takes nothing
}

TEST(StrAtom, GrowthKeepsEveryAtom) {
    str::AtomTable t;
    str::atom_table_init(t);
    auto name = [](int i) { return "atom-" + std::to_string(i) + std::string(i % 20, 'p'); };
    for (int i = 0; i < 2048; i++) ASSERT_EQ(str::atom_intern_raw(t, name(i).data(), name(i).size()), uint32_t(i));
    // With 2048 atoms the 4096 slots are exactly half full. The load is checked at the start of a
    // call, when the last new atom still saw 2047, so the table grows on the next call, even
    // though that one only finds an existing name.
    EXPECT_EQ(t.slot_count, 4096u);
    EXPECT_EQ(t.entry_capacity, 2048u);  // the 1,025th atom doubled it
    EXPECT_EQ(str::atom_intern_raw(t, name(0).data(), name(0).size()), 0u);  // found, yet rehashed
    EXPECT_EQ(t.slot_count, 8192u);
    EXPECT_EQ(t.count, 2048u);
    const uint8_t* early = str::atom_ptr(t, 0);
    (void)early;
    uint64_t before = t.arena_capacity;
    EXPECT_EQ(before, 65536u);
    std::string big(70000, 'B');
    // The 2048 names take 36,730 bytes. Another 70,000 makes 106,730, which passes 65,536 but fits
    // after one doubling.
    uint32_t id = str::atom_intern_raw(t, big.data(), big.size());
    EXPECT_EQ(id, 2048u);
    EXPECT_EQ(t.arena_capacity, 131072u);
    // Interning a part of the arena itself: the text follows the arena when it moves.
    for (int k = 0; k < 3; k++) {
        // The pointer is fetched again each round because growing the arena can move it. The first
        // round needs 106,730 + 69,999 bytes, more than 131,072, so the arena grows while the
        // source text lies inside it. Each length is one shorter than the last, so each round adds
        // a new atom.
        const uint8_t* p = str::atom_ptr(t, id);
        str::atom_intern_raw(t, p, 69999 - k);
    }
    // After the rehash and the arena growth, each name must still map to its first id and each id
    // to its exact bytes.
    for (int i = 0; i < 2048; i++) {
        ASSERT_EQ(str::atom_intern_raw(t, name(i).data(), name(i).size()), uint32_t(i));
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(str::atom_ptr(t, i)), str::atom_len(t, i)), name(i));
    }
    EXPECT_EQ(str::atom_len(t, 2049), 69999u);
    str::atom_free(t);
}

// ---- UTF-8

TEST(StrUtf8, Validity) {
    using V = std::vector<uint8_t>;
    // Rows come in pairs around the limits: ED 9F BF is the last code point before the surrogates
    // and ED A0 80 the first surrogate; F4 8F BF BF is U+10FFFF and F4 90 80 80 is one beyond it.
    // C0 80, E0 9F 80 and F0 8F 80 80 are overlong forms. A byte order mark and empty input are
    // both valid.
    struct Case { V bytes; int valid; } cases[] = {
        {{}, 1}, {{0xEF, 0xBB, 0xBF}, 1}, {{0xC0, 0x80}, 0}, {{0xED, 0xA0, 0x80}, 0},
        {{0xED, 0x9F, 0xBF}, 1}, {{0xF4, 0x90, 0x80, 0x80}, 0}, {{0xF4, 0x8F, 0xBF, 0xBF}, 1},
        {{0xE2, 0x82}, 0}, {{0xE0, 0x9F, 0x80}, 0}, {{0xE0, 0xA0, 0x80}, 1}, {{0xF0, 0x8F, 0x80, 0x80}, 0},
        {{0xF0, 0x90, 0x80, 0x80}, 1}, {{0xC2, 0x41}, 0}, {{0xE1, 0x80, 0x41}, 0}, {{0x80}, 0}, {{0xF5, 0x80, 0x80, 0x80}, 0},
        {{0x41, 0xC3, 0xA9, 0x7F}, 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(str::utf8_is_valid(c.bytes.data(), c.bytes.size()), c.valid) << testing::PrintToString(c.bytes);
        Bytes b = str::bytes_new();
        str::bytes_append(b, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(b.is_text(), c.valid);
        b.free();
    }
}

TEST(StrUtf8, ReadingReplacesEachBadByte) {
    using V = std::vector<uint8_t>;
    struct Read { uint32_t cp; uint64_t len; uint8_t valid; };
    struct Case { V bytes; std::vector<Read> reads; } cases[] = {
        {{0xE2, 0x82, 0x41}, {{0xFFFD, 1, 0}, {0xFFFD, 1, 0}, {0x41, 1, 1}}},
        {{0xED, 0xA0, 0x80}, {{0xFFFD, 1, 0}, {0xFFFD, 1, 0}, {0xFFFD, 1, 0}}},
        {{0xF0, 0x9F, 0x98, 0x80}, {{0x1F600, 4, 1}}},
        {{0xE0, 0x80, 0x80}, {{0xFFFD, 1, 0}, {0xFFFD, 1, 0}, {0xFFFD, 1, 0}}},
        {{0xC3, 0xA9, 0xC3}, {{0xE9, 2, 1}, {0xFFFD, 1, 0}}},
        {{0xF4, 0x90, 0x80, 0x80}, {{0xFFFD, 1, 0}, {0xFFFD, 1, 0}, {0xFFFD, 1, 0}, {0xFFFD, 1, 0}}},
    };
    for (auto& c : cases) {
        Span s = sp(c.bytes);
        uint64_t i = 0;
        for (auto& r : c.reads) {
            // A broken sequence costs one byte per read, not the whole sequence. In E2 82 41 the
            // lead byte lacks its third byte, so E2 and then 82 each read as U+FFFD, and 41 is
            // still read as a normal character.
            str::Utf8Read got = str::utf8_read(s, i);
            EXPECT_EQ(got.code_point, r.cp);
            EXPECT_EQ(got.length, r.len);
            EXPECT_EQ(got.valid, r.valid);
            i = str::utf8_next(s, i);
        }
        EXPECT_EQ(i, s.length);
        // A length of 0 marks the end of the text, so it can end a loop; bad bytes always report
        // length 1.
        EXPECT_EQ(str::utf8_read(s, i).length, 0u);
        EXPECT_EQ(str::utf8_count(s), c.reads.size());
        EXPECT_EQ(s.utf8_char(), c.reads.size());
    }
    EXPECT_EQ(str::utf8_next(sp("ab"), 9), 2u);
}

TEST(StrUtf8, SteppingBackAndParts) {
    std::vector<uint8_t> e{0x61, 0xC3, 0xA9};
    Span s = sp(e);
    EXPECT_EQ(str::utf8_before(s, 3), 1u);
    EXPECT_EQ(str::utf8_before(s, 2), 1u);
    EXPECT_EQ(str::utf8_before(s, 1), 0u);
    EXPECT_EQ(str::utf8_before(s, 0), 0u);
    EXPECT_EQ(str::utf8_before(s, 99), 1u);
    EXPECT_EQ(str::utf8_is_limit(s, 2), 0);
    EXPECT_EQ(str::utf8_is_limit(s, 1), 1);
    EXPECT_EQ(str::utf8_is_limit(s, 0), 1);
    EXPECT_EQ(str::utf8_is_limit(s, 3), 1);
    std::vector<uint8_t> conts(5, 0x80);
    // A step back covers at most four bytes, the longest sequence, even when no lead byte is
    // found: from 5 it stops at 1, and from 3 at the start.
    EXPECT_EQ(str::utf8_before(sp(conts), 5), 1u);
    EXPECT_EQ(str::utf8_before(sp(conts), 3), 0u);

    std::vector<uint8_t> w{0x61, 0xC3, 0xA9, 0x62};
    Span t = sp(w);
    // Start and count are in code points, not bytes. Code point 1 is the two-byte C3 A9, so the
    // part begins at byte 1 and is 2 long.
    Span mid = str::utf8_part(t, 1, 1);
    EXPECT_EQ(mid.data, t.data + 1);
    EXPECT_EQ(mid.length, 2u);
    Span past = t.utf8_part(5, 1);
    EXPECT_EQ(past.data, t.data);
    EXPECT_EQ(past.length, 0u);
    // The literal is split because "\xA9b" would read the b as another hex digit.
    EXPECT_EQ(text(t.utf8_part(1, 99)), "\xC3\xA9" "b");
}

TEST(StrUtf8, Writing) {
    // Surrogates are written as plain three-byte sequences, which the WTF-8 conversion needs.
    // Values above 0x10FFFF become U+FFFD, EF BF BD.
    struct Case { uint32_t cp; std::vector<uint8_t> bytes; } cases[] = {
        {0x41, {0x41}}, {0x7FF, {0xDF, 0xBF}}, {0xD83D, {0xED, 0xA0, 0xBD}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}}, {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {0xEF, 0xBF, 0xBD}}, {0xFFFFFFFF, {0xEF, 0xBF, 0xBD}},
    };
    for (auto& c : cases) {
        Bytes b = str::bytes_new();
        str::utf8_push_cp(b, c.cp);
        EXPECT_EQ(bytes_of(b), c.bytes) << std::hex << c.cp;
        b.clear();
        str::utf8_append(b, c.cp);
        EXPECT_EQ(bytes_of(b), c.bytes);
        b.free();
    }
}

// ---- UTF-16

TEST(StrUtf16, StorageAndSurrogates) {
    Str16 s = str::str16_new();
    str::str16_reserve(s, 1);
    EXPECT_EQ(s.capacity, 16u);
    str::str16_reserve(s, 17);
    EXPECT_EQ(s.capacity, 32u);
    // U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give D83D and its low ten, 0x200,
    // give DE00, so one code point takes two units.
    s.add_cp(0x1F600);
    s.add(0x41);
    s.add(0x12345);  // low 16 bits
    EXPECT_EQ(units(s), (std::vector<uint16_t>{0xD83D, 0xDE00, 0x41, 0x2345}));
    EXPECT_EQ(s.at(4), 0u);
    s.set_at(2, 0x42);
    // Index 4 equals the length, so the write is ignored; it does not append.
    s.set_at(4, 0x43);
    EXPECT_EQ(str::str16_len(s), 4u);
    EXPECT_EQ(s.at(2), 0x42u);
    Str16 t = str::str16_new();
    for (int i = 0; i < 100; i++) t.add(i);
    EXPECT_EQ(t.capacity, 128u);
    EXPECT_EQ(t.at(99), 99u);
    EXPECT_EQ(s.equal(t), 0);
    t.clear();
    for (uint32_t u : units(s)) t.add(u);
    // Equality looks at the units alone: t has capacity 128 and s has 32, yet they match.
    EXPECT_EQ(s.equal(t), 1);
    EXPECT_EQ(str::combine_surrogates(0xD83D, 0xDE00), 0x1F600u);
    EXPECT_EQ(str::is_high_surrogate(0xDBFF), 1);
    // The whole value is tested, not its low 16 bits, so 0x1D800 is not taken for 0xD800.
    EXPECT_EQ(str::is_high_surrogate(0x1D800), 0);
    EXPECT_EQ(str::is_low_surrogate(0xDC00), 1);
    EXPECT_EQ(str::is_surrogate(0xE000), 0);
    s.free();
    t.free();
    str::str16_free(t);
}

TEST(StrUtf16, ToUtf8Forms) {
    using U = std::vector<uint16_t>;
    using V = std::vector<uint8_t>;
    // Strict conversion fails on any unpaired surrogate and leaves the output empty, with no
    // partial text. The lossy form writes U+FFFD for each one, and WTF-8 keeps it as three bytes.
    // A low unit before a high one is not a pair, so both count as unpaired.
    struct Case { U in; int strict_ok; V strict, lossy, wtf8; } cases[] = {
        {{0xD83D}, 0, {}, {0xEF, 0xBF, 0xBD}, {0xED, 0xA0, 0xBD}},
        {{0xD83D, 0xDE00}, 1, {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98, 0x80}},
        {{0xDE00, 0xD83D}, 0, {}, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}, {0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD}},
        {{0xD83D, 0x41}, 0, {}, {0xEF, 0xBF, 0xBD, 0x41}, {0xED, 0xA0, 0xBD, 0x41}},
        {{0x41, 0xE9, 0x20AC}, 1, {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC},
         {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
        {{}, 1, {}, {}, {}},
    };
    for (auto& c : cases) {
        Str16 s = str::str16_new();
        for (auto u : c.in) s.add(u);
        Bytes b = str::bytes_new();
        b.append(sp("stale"));
        EXPECT_EQ(str::str16_to_utf8(s, b), c.strict_ok);
        EXPECT_EQ(bytes_of(b), c.strict);
        str::str16_to_utf8_lossy(s, b);
        EXPECT_EQ(bytes_of(b), c.lossy);
        str::str16_to_wtf8(s, b);
        EXPECT_EQ(bytes_of(b), c.wtf8);
        Str16 back = str::str16_new();
        back.add(7);
        // At this point b holds the WTF-8 form, the one that loses nothing. The 7 added first
        // shows that the target is overwritten.
        str::wtf8_to_str16(b, back);
        EXPECT_EQ(units(back), c.in);  // WTF-8 gives back the very units
        s.free();
        back.free();
        b.free();
    }
}

TEST(StrUtf16, FromWtf8IsLenient) {
    using U = std::vector<uint16_t>;
    using V = std::vector<uint8_t>;
    // The lead byte decides the length, and continuation bytes are not checked: C3 41 gives (3 <<
    // 6) | 1 = C1. A sequence cut off by the end becomes one U+FFFD and takes the remaining bytes
    // with it, so the 41 after E2 disappears. Values past U+10FFFF still go through the surrogate
    // arithmetic: 0x110000 gives 0xD800 + 0x400 = DC00, followed by DC00.
    struct Case { V in; U out; } cases[] = {
        {{0xE2, 0x41}, {0xFFFD}},
        {{0x80, 0x41}, {0xFFFD, 0x41}},
        {{0xC3, 0x41}, {0xC1}},
        {{0xF4, 0x90, 0x80, 0x80}, {0xDC00, 0xDC00}},
        {{0x41, 0xF0, 0x9F}, {0x41, 0xFFFD}},
        {{0xFF, 0xBF, 0xBF, 0xBF}, {0xDFBF, 0xDFFF}},
        {{0xED, 0xA0, 0xBD}, {0xD83D}},
    };
    for (auto& c : cases) {
        Bytes b = str::bytes_new();
        str::bytes_append(b, c.in.data(), c.in.size());
        Str16 s = str::str16_new();
        str::utf8_to_str16(b, s);
        EXPECT_EQ(units(s), c.out) << testing::PrintToString(c.in);
        s.free();
        b.free();
    }
}

}  // namespace
