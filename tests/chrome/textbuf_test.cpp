#include "chrome/textbuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every code point is 10 units wide.
double per_cp(void*, const uint8_t* b, uint64_t n) {
    double w = 0;
    for (uint64_t i = 0; i < n; i++)
        if ((b[i] & 0xC0) != 0x80) w += 10;
    return w;
}
int g_calls = 0;
double counting(void* c, const uint8_t* b, uint64_t n) {
    g_calls++;
    return per_cp(c, b, n);
}

struct Line {
    uint8_t block[64];
    TextBuf t;
    explicit Line(const char* s, uint64_t cap = 64) {
        textbuf::tb_new(t);
        textbuf::tb_init(t, block, cap);
        const uint64_t n = std::strlen(s);
        EXPECT_EQ(textbuf::tb_replace(t, 0, 0, reinterpret_cast<const uint8_t*>(s), n), 1u);
    }
    std::string str() const { return std::string(reinterpret_cast<const char*>(t.data), t.length); }
};

// "aéb": é takes offsets 1 and 2.
TEST(TextBuf, ReplacePullsPositionsOntoCodePointBoundaries) {
    Line l("a\xC3\xA9" "b");
    ASSERT_EQ(textbuf::tb_replace(l.t, 2, 3, reinterpret_cast<const uint8_t*>("X"), 1), 1u);
    EXPECT_EQ(l.str(), "aXb");
    EXPECT_EQ(l.t.caret, 2u);
    EXPECT_EQ(l.t.anchor, 2u);
    // Positions beyond the text are limited to it.
    ASSERT_EQ(textbuf::tb_replace(l.t, 99, 99, reinterpret_cast<const uint8_t*>("!"), 1), 1u);
    EXPECT_EQ(l.str(), "aXb!");
}

// Broken text is kept as it is, but the caret never ends up inside a character: bytes inserted
// before a stray continuation byte can join it into one.
TEST(TextBuf, InsertedBytesJoiningAStrayContinuationLeaveTheCaretOnABoundary) {
    Line l("\x8A");
    ASSERT_EQ(textbuf::tb_replace(l.t, 0, 0, reinterpret_cast<const uint8_t*>("\x0CG\xDB"), 3), 1u);
    EXPECT_EQ(l.str(), "\x0CG\xDB\x8A");
    EXPECT_EQ(l.t.caret, 2u);
    EXPECT_EQ(l.t.anchor, 2u);
}

TEST(TextBuf, AnEditThatDoesNotFitChangesNothing) {
    Line l("abcd", 5);
    textbuf::tb_set_range(l.t, 3, 1);
    textbuf::tb_set_comp(l.t, 0, 1);
    EXPECT_EQ(textbuf::tb_replace(l.t, 4, 4, reinterpret_cast<const uint8_t*>("xy"), 2), 0u);
    EXPECT_EQ(l.str(), "abcd");
    EXPECT_EQ(l.t.caret, 3u);
    EXPECT_EQ(l.t.anchor, 1u);
    EXPECT_EQ(l.t.comp_end, 1u);
    // Replacing a selection by something as long fits exactly.
    EXPECT_EQ(textbuf::tb_insert(l.t, reinterpret_cast<const uint8_t*>("XYZ"), 3), 1u);
    EXPECT_EQ(l.str(), "aXYZd");
    EXPECT_EQ(textbuf::tb_insert_cp(l.t, 'q'), 0u);
    EXPECT_EQ(textbuf::tb_insert_cp(l.t, 0), 0u);
}

TEST(TextBuf, EncodesCodePointsByRange) {
    struct Case {
        uint32_t cp;
        const char* utf8;
    } cases[] = {{0x41, "A"},
                 {0xE9, "\xC3\xA9"},
                 {0x20AC, "\xE2\x82\xAC"},
                 {0x1F600, "\xF0\x9F\x98\x80"},
                 {0xD800, "\xED\xA0\x80"}};  // surrogates by the same arithmetic
    for (const Case& c : cases) {
        uint8_t out[4];
        const uint64_t n = textbuf::tb_cp_encode(c.cp, out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.utf8) << std::hex << c.cp;
    }
}

// Edits and moves from a starting text, caret and anchor, as a table.
enum Op { BACKSPACE, DELETE_FWD, LEFT, RIGHT, SHIFT_LEFT, SHIFT_RIGHT, HOME, SHIFT_END, DELETE_SEL };
TEST(TextBuf, EditsAndMovesTable) {
    struct Case {
        const char* name;
        const char* text;
        uint64_t caret, anchor;
        Op op;
        uint32_t answer;
        const char* after;
        uint64_t caret_after, anchor_after;
    } cases[] = {
        {"backspace at 0 deletes nothing", "abc", 0, 0, BACKSPACE, 0, "abc", 0, 0},
        {"backspace at 0 with a selection deletes it", "abc", 0, 2, BACKSPACE, 1, "c", 0, 0},
        {"backspace removes a whole two-byte character", "a\xC3\xA9", 3, 3, BACKSPACE, 1, "a", 1, 1},
        {"backspace removes a four-byte character", "\xF0\x9F\x98\x80z", 4, 4, BACKSPACE, 1, "z", 0, 0},
        {"delete at the end deletes nothing", "abc", 3, 3, DELETE_FWD, 0, "abc", 3, 3},
        {"delete removes the character after", "\xC3\xA9x", 0, 0, DELETE_FWD, 1, "x", 0, 0},
        {"left collapses a selection to its left end", "abcdef", 5, 2, LEFT, 0, "abcdef", 2, 2},
        {"right collapses a selection to its right end", "abcdef", 2, 5, RIGHT, 0, "abcdef", 5, 5},
        {"left steps over a multi-byte character", "a\xE2\x82\xAC", 4, 4, LEFT, 0, "a\xE2\x82\xAC", 1, 1},
        {"left stays at 0", "ab", 0, 0, LEFT, 0, "ab", 0, 0},
        {"right stays at the end", "ab", 2, 2, RIGHT, 0, "ab", 2, 2},
        {"shift-left moves only the caret", "abc", 2, 2, SHIFT_LEFT, 0, "abc", 1, 2},
        {"shift-right extends past a character", "a\xC3\xA9", 1, 0, SHIFT_RIGHT, 0, "a\xC3\xA9", 3, 0},
        {"home collapses to 0", "abc", 2, 1, HOME, 0, "abc", 0, 0},
        {"shift-end keeps the anchor", "abc", 1, 1, SHIFT_END, 0, "abc", 3, 1},
        {"deleting without a selection answers 0", "abc", 1, 1, DELETE_SEL, 0, "abc", 1, 1},
    };
    for (const Case& c : cases) {
        Line l(c.text);
        l.t.caret = c.caret;
        l.t.anchor = c.anchor;
        uint32_t r = 0;
        switch (c.op) {
        case BACKSPACE: r = textbuf::tb_backspace(l.t); break;
        case DELETE_FWD: r = textbuf::tb_delete_fwd(l.t); break;
        case LEFT: textbuf::tb_left(l.t, 0); break;
        case RIGHT: textbuf::tb_right(l.t, 0); break;
        case SHIFT_LEFT: textbuf::tb_left(l.t, 1); break;
        case SHIFT_RIGHT: textbuf::tb_right(l.t, 1); break;
        case HOME: textbuf::tb_home(l.t, 0); break;
        case SHIFT_END: textbuf::tb_end(l.t, 1); break;
        case DELETE_SEL: r = textbuf::tb_delete_sel(l.t); break;
        }
        EXPECT_EQ(r, c.answer) << c.name;
        EXPECT_EQ(l.str(), c.after) << c.name;
        EXPECT_EQ(l.t.caret, c.caret_after) << c.name;
        EXPECT_EQ(l.t.anchor, c.anchor_after) << c.name;
    }
}

TEST(TextBuf, WordAtTable) {
    struct Case {
        const char* text;
        uint64_t pos, start, end;
    } cases[] = {
        {"foo bar", 7, 4, 7},  // the end: the last word
        {"foo bar", 3, 0, 3},  // on the blank: the word to its left
        {"a  b", 2, 2, 3},     // a blank after a blank: that blank alone
        {"x-y_z.q", 0, 0, 5},  // hyphens and underscores join, a full stop ends
        {"a.b", 1, 0, 1},
        {"a.b", 2, 2, 3},
        {". .", 0, 0, 1},
        {"w\xC3\xA9rt zz", 2, 0, 5},  // non-ASCII bytes are word bytes; 2 is pulled back to 1
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Line l(c.text);
        uint64_t s = 99, e = 99;
        textbuf::tb_word_at(l.t, c.pos, &s, &e);
        EXPECT_EQ(s, c.start) << c.text << " @" << c.pos;
        EXPECT_EQ(e, c.end) << c.text << " @" << c.pos;
    }
    Line l("foo bar");
    textbuf::tb_select_word(l.t, 5);
    EXPECT_EQ(l.t.anchor, 4u);
    EXPECT_EQ(l.t.caret, 7u);
    Line broken("a\n\xA0xy");  // a word that begins with a stray continuation byte
    textbuf::tb_select_word(broken.t, 4);
    EXPECT_EQ(broken.t.anchor, 1u);  // the stray byte belongs to the line feed before it
    EXPECT_EQ(broken.t.caret, 5u);
}

TEST(TextBuf, CaretFromXPicksTheNearestBoundaryAndTheLeftOneOnATie) {
    Line l("a\xC3\xA9" "cd");  // boundaries 0,1,3,4,5 at widths 0,10,20,30,40
    struct Case {
        double x;
        uint64_t caret;
    } cases[] = {{-5, 0}, {0, 0}, {4, 0}, {5, 0}, {6, 1}, {15, 1}, {16, 3}, {25, 3}, {39, 5}, {400, 5}};
    for (const Case& c : cases) EXPECT_EQ(textbuf::tb_caret_from_x(l.t, c.x, per_cp, nullptr), c.caret) << c.x;
    // Measuring stops once prefixes are wider than the best candidate.
    g_calls = 0;
    EXPECT_EQ(textbuf::tb_caret_from_x(l.t, 11, counting, nullptr), 1u);
    EXPECT_EQ(g_calls, 2);
    g_calls = 0;
    EXPECT_EQ(textbuf::tb_x_of(l.t, 0, counting, nullptr), 0.0);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(textbuf::tb_x_of(l.t, 2, per_cp, nullptr), 10.0);  // pulled back to 1
}

TEST(TextBuf, CompositionRangeFollowsOrDropsAcrossEdits) {
    Line l("abcdefgh");
    textbuf::tb_set_comp(l.t, 2, 5);
    ASSERT_EQ(textbuf::tb_replace(l.t, 0, 2, nullptr, 0), 1u);  // starts exactly at the replaced end
    EXPECT_FALSE(textbuf::tb_has_comp(l.t));
    Line m("abcdefgh");
    textbuf::tb_set_comp(m.t, 3, 6);
    ASSERT_EQ(textbuf::tb_replace(m.t, 0, 2, reinterpret_cast<const uint8_t*>("XYZ"), 3), 1u);
    EXPECT_EQ(m.t.comp_start, 4u);
    EXPECT_EQ(m.t.comp_end, 7u);
    ASSERT_EQ(textbuf::tb_replace(m.t, 8, 8, reinterpret_cast<const uint8_t*>("!"), 1), 1u);  // after: kept
    EXPECT_EQ(m.t.comp_end, 7u);
}

TEST(TextBuf, RebindLimitsCaretAnchorAndComposition) {
    Line l("abcdefgh");
    textbuf::tb_set_range(l.t, 8, 6);
    textbuf::tb_set_comp(l.t, 1, 7);
    textbuf::tb_rebind(l.t, l.block, 64, 3);
    EXPECT_EQ(l.t.length, 3u);
    EXPECT_EQ(l.t.caret, 3u);
    EXPECT_EQ(l.t.anchor, 3u);
    EXPECT_FALSE(textbuf::tb_has_comp(l.t));
    textbuf::tb_rebind(l.t, l.block, 2, 3);  // the length never exceeds the capacity
    EXPECT_EQ(l.t.length, 2u);
    EXPECT_EQ(l.t.caret, 2u);
}

}  // namespace
