#include "chrome/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace editor;

double per_cp(void*, const uint8_t* b, uint64_t n) {
    double w = 0;
    for (uint64_t i = 0; i < n; i++)
        if ((b[i] & 0xC0) != 0x80) w += 10;
    return w;
}

struct Field : ::testing::Test {
    uint8_t block[2048];
    Editor e;
    void SetUp() override {
        editor_new(e);
        ASSERT_EQ(editor_init(e, block, sizeof block), 1u);
    }
    void TearDown() override { editor_free(e); }
    void type(const char* s) {
        for (; *s; s++) EXPECT_EQ(editor_char(e, uint8_t(*s), 0), R_CHANGED);
    }
    void set(const char* s) {
        e.text.length = 0;
        textbuf::tb_rebind(e.text, block, sizeof block, 0);
        ASSERT_EQ(textbuf::tb_replace(e.text, 0, 0, reinterpret_cast<const uint8_t*>(s), std::strlen(s)), 1u);
    }
    std::string str() const { return std::string(reinterpret_cast<const char*>(e.text.data), e.text.length); }
};

TEST_F(Field, KeysTable) {
    struct Case {
        const char* name;
        const char* text;
        uint64_t caret, anchor;
        uint32_t key, mods, result;
        const char* after;
        uint64_t caret_after, anchor_after;
    } cases[] = {
        {"ctrl-backspace deletes the last word", "hello world", 11, 11, K_BACKSPACE, M_CTRL, R_CHANGED, "hello ", 6, 6},
        {"ctrl-delete deletes the word and the blank after", "hello world", 0, 0, K_DELETE, M_CTRL, R_CHANGED,
         "world", 0, 0},
        {"ctrl-backspace with a selection deletes only it", "hello world", 2, 4, K_BACKSPACE, M_CTRL, R_CHANGED,
         "heo world", 2, 2},
        {"backspace at 0 still answers changed", "ab", 0, 0, K_BACKSPACE, 0, R_CHANGED, "ab", 0, 0},
        {"ctrl-left goes to the start of the word on the left", "ab cd.ef", 8, 8, K_LEFT, M_CTRL, R_MOVED,
         "ab cd.ef", 6, 6},
        {"ctrl-left skips non-word bytes first", "ab  cd", 4, 4, K_LEFT, M_CTRL, R_MOVED, "ab  cd", 0, 0},
        {"ctrl-right goes to the start of the next word", "ab  cd", 0, 0, K_RIGHT, M_CTRL, R_MOVED, "ab  cd", 4, 4},
        {"ctrl-shift-right extends", "ab cd", 0, 0, K_RIGHT, M_CTRL | M_SHIFT, R_MOVED, "ab cd", 3, 0},
        {"ctrl-right at the last word reaches the end", "ab cd", 3, 3, K_RIGHT, M_CTRL, R_MOVED, "ab cd", 5, 5},
        {"shift-home selects to the start", "abc", 2, 2, K_HOME, M_SHIFT, R_MOVED, "abc", 0, 2},
        {"end collapses at the end", "abc", 1, 0, K_END, 0, R_MOVED, "abc", 3, 3},
        {"return", "abc", 1, 1, K_RETURN, 0, R_RETURN, "abc", 1, 1},
        {"escape", "abc", 1, 1, K_ESCAPE, 0, R_ESCAPE, "abc", 1, 1},
        {"tab is not handled", "abc", 1, 1, K_TAB, 0, R_UNHANDLED, "abc", 1, 1},
    };
    for (const Case& c : cases) {
        set(c.text);
        e.text.caret = c.caret;
        e.text.anchor = c.anchor;
        EXPECT_EQ(editor_key(e, c.key, c.mods), c.result) << c.name;
        EXPECT_EQ(str(), c.after) << c.name;
        EXPECT_EQ(e.text.caret, c.caret_after) << c.name;
        EXPECT_EQ(e.text.anchor, c.anchor_after) << c.name;
    }
}

TEST_F(Field, CharactersAndShortcuts) {
    struct Case {
        uint32_t cp, mods, result;
        const char* after;
    } cases[] = {
        {0x7F, 0, R_UNHANDLED, "abc"},      // DEL is no character
        {0x1B, 0, R_UNHANDLED, "abc"},      // other control codes
        {0x14, 0, R_UNHANDLED, "abc"},      // a shortcut letter the editor does not serve (t)
        {'T', M_CTRL, R_UNHANDLED, "abc"},  //
        {0x01, 0, R_MOVED, "abc"},          // select all without Ctrl held
        {'A', M_CTRL, R_MOVED, "abc"},
        {0xE9, 0, R_CHANGED, "ab\xC3\xA9" "c"},
    };
    for (const Case& c : cases) {
        set("abc");
        e.text.caret = e.text.anchor = 2;
        EXPECT_EQ(editor_char(e, c.cp, c.mods), c.result) << std::hex << c.cp;
        EXPECT_EQ(str(), c.after) << std::hex << c.cp;
    }
    set("abc");
    EXPECT_EQ(editor_char(e, 'a', M_CTRL), R_MOVED);
    EXPECT_EQ(e.text.anchor, 0u);
    EXPECT_EQ(e.text.caret, 3u);
}

TEST_F(Field, TypingIsOneUndoStepAndRedoReturnsToTheCaretSavedAtUndo) {
    type("abc");
    EXPECT_EQ(e.undo_top, 1u);
    EXPECT_EQ(editor_char(e, 'z', M_CTRL), R_CHANGED);
    EXPECT_EQ(str(), "");
    EXPECT_EQ(e.text.caret, 0u);
    EXPECT_EQ(editor_char(e, 'z', M_CTRL | M_SHIFT), R_CHANGED);
    EXPECT_EQ(str(), "abc");
    EXPECT_EQ(e.text.caret, 3u);
    EXPECT_EQ(editor_char(e, 'y', M_CTRL), R_NONE);  // nothing further to redo
    // A caret key ends the typing run: the next letters take a snapshot of their own.
    EXPECT_EQ(editor_key(e, K_LEFT, 0), R_MOVED);
    type("X");
    EXPECT_EQ(str(), "abXc");
    EXPECT_EQ(editor_undo(e), 1u);
    EXPECT_EQ(str(), "abc");
    EXPECT_EQ(editor_undo(e), 1u);
    EXPECT_EQ(str(), "");
    EXPECT_EQ(editor_undo(e), 0u);
}

TEST_F(Field, TheHistoryKeepsSixteenSnapshots) {
    for (int i = 0; i < 17; i++) {
        const char c = char('a' + i);
        editor_push_undo(e, 0);
        textbuf::tb_insert(e.text, reinterpret_cast<const uint8_t*>(&c), 1);
    }
    EXPECT_EQ(e.undo_pos, 16u);
    int steps = 0;
    while (editor_undo(e)) steps++;
    EXPECT_EQ(steps, 16);
    EXPECT_EQ(str(), "a");  // the oldest snapshot (the empty text) is gone
    // With all slots in use the first undo could not keep the text before it: redo stops one short.
    while (editor_redo(e)) {
    }
    EXPECT_EQ(str(), "abcdefghijklmnop");
}

TEST_F(Field, LongTextsAreEditedButNotRecorded) {
    std::string long_text(600, 'x');
    set(long_text.c_str());
    type("y");
    EXPECT_EQ(editor_key(e, K_BACKSPACE, 0), R_CHANGED);
    EXPECT_EQ(e.text.length, 600u);
    EXPECT_EQ(e.undo_top, 0u);
    EXPECT_EQ(editor_undo(e), 0u);
}

TEST_F(Field, BackspaceAtTheStartRecordsASnapshot) {
    set("ab");
    e.text.caret = e.text.anchor = 0;
    EXPECT_EQ(editor_key(e, K_BACKSPACE, 0), R_CHANGED);
    EXPECT_EQ(e.undo_top, 1u);
    EXPECT_EQ(e.snap_len[0], 2u);
}

TEST_F(Field, ClipboardCopyCutPaste) {
    set("hello world");
    EXPECT_EQ(editor_char(e, 'c', M_CTRL), R_NONE);
    EXPECT_EQ(e.clip_len, 0u);  // nothing selected
    textbuf::tb_set_range(e.text, 5, 0);
    EXPECT_EQ(editor_char(e, 'x', M_CTRL), R_CHANGED);
    EXPECT_EQ(str(), " world");
    textbuf::tb_end(e.text, 0);
    EXPECT_EQ(editor_char(e, 'v', M_CTRL), R_CHANGED);
    EXPECT_EQ(str(), " worldhello");
    EXPECT_EQ(editor_undo(e), 1u);
    EXPECT_EQ(str(), " world");
    EXPECT_EQ(editor_undo(e), 1u);
    EXPECT_EQ(str(), "hello world");
    // Line breaks and tabs become blanks.
    set("ab");
    textbuf::tb_set_range(e.text, 2, 0);
    std::memcpy(e.clip, "a\nb\r\tc", 6);
    e.clip_len = 6;
    textbuf::tb_end(e.text, 0);
    EXPECT_EQ(editor_paste(e), 1u);
    EXPECT_EQ(str(), "aba b  c");
    // Secret text is never copied, so cut deletes nothing.
    set("pw");
    e.text.secret = 1;
    editor_select_all(e);
    EXPECT_EQ(editor_char(e, 'x', M_CTRL), R_NONE);
    EXPECT_EQ(str(), "pw");
    e.text.secret = 0;
}

uint8_t g_ext[16];
uint64_t g_ext_n = 0;
uint32_t take(void*, const uint8_t* b, uint64_t n) {
    std::memcpy(g_ext, b, n);
    g_ext_n = n;
    return 1;
}
uint64_t give(void*, uint8_t* b, uint64_t) {
    std::memcpy(b, "Q", 1);
    return 1;
}

TEST_F(Field, ClipboardHooksWhenSet) {
    editor_set_hooks(e, give, nullptr, take, nullptr);
    set("abc");
    editor_select_all(e);
    EXPECT_EQ(editor_copy(e), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(g_ext), g_ext_n), "abc");
    EXPECT_EQ(e.clip_len, 0u);  // the hook took it
    EXPECT_EQ(editor_paste(e), 1u);
    EXPECT_EQ(str(), "Q");
    // A text that would exceed the capacity is refused; the snapshot stays.
    uint8_t tiny[2];
    Editor f;
    editor_new(f);
    ASSERT_EQ(editor_init(f, tiny, 2), 1u);
    EXPECT_EQ(editor_char(f, 0xE9, 0), R_CHANGED);
    EXPECT_EQ(editor_char(f, 'x', 0), R_NONE);
    EXPECT_EQ(f.undo_top, 1u);
    editor_free(f);
}

TEST_F(Field, MultiClickNeedsBothCloseTimeAndPlace) {
    struct Case {
        uint64_t dt;
        double dx;
        uint64_t anchor, caret;
    } cases[] = {
        {399999, 3.9, 5, 10},  // a word: "world" around x 63.9
        {400000, 3.9, 6, 6},   // too late: a caret
        {399999, 4.0, 6, 6},   // too far
    };
    for (const Case& c : cases) {
        set("wide world");
        e.last_click_time = 0;
        e.click_count = 0;
        EXPECT_EQ(editor_mouse_down(e, 1000000, per_cp, nullptr, 0, 60), R_MOVED);
        EXPECT_EQ(editor_mouse_down(e, 1000000 + c.dt, per_cp, nullptr, 0, 60 + c.dx), R_MOVED);
        EXPECT_EQ(e.text.anchor, c.anchor) << c.dt << " " << c.dx;
        EXPECT_EQ(e.text.caret, c.caret) << c.dt << " " << c.dx;
    }
    // A third and a fourth quick press select everything.
    EXPECT_EQ(editor_mouse_down(e, 3000000, per_cp, nullptr, 0, 20), R_MOVED);
    EXPECT_EQ(editor_mouse_down(e, 3000001, per_cp, nullptr, 0, 20), R_MOVED);
    EXPECT_EQ(editor_mouse_down(e, 3000002, per_cp, nullptr, 0, 20), R_MOVED);
    EXPECT_EQ(e.text.anchor, 0u);
    EXPECT_EQ(e.text.caret, 10u);
    EXPECT_EQ(editor_mouse_down(e, 3000003, per_cp, nullptr, 0, 20), R_MOVED);
    EXPECT_EQ(e.text.caret, 10u);
    EXPECT_EQ(e.text.drag, 0u);
}

TEST_F(Field, ShiftPressExtendsAndDragFollowsThePointer) {
    set("abcdefgh");
    e.text.caret = e.text.anchor = 2;
    e.scroll = 10;  // the editor adds the scroll
    EXPECT_EQ(editor_mouse_down(e, 5000000, per_cp, nullptr, 1, 40), R_MOVED);
    EXPECT_EQ(e.text.anchor, 2u);
    EXPECT_EQ(e.text.caret, 5u);
    EXPECT_EQ(editor_mouse_drag(e, per_cp, nullptr, 60), R_MOVED);
    EXPECT_EQ(e.text.caret, 7u);
    EXPECT_EQ(e.text.anchor, 2u);
    EXPECT_EQ(editor_mouse_up(e), 0u);
    EXPECT_EQ(editor_mouse_drag(e, per_cp, nullptr, 0), 0u);
    EXPECT_EQ(e.text.caret, 7u);
}

TEST_F(Field, CaretBlinksEveryPhaseAndWakesOnInput) {
    EXPECT_EQ(editor_caret_tick(e, 1000), 1u);
    EXPECT_EQ(editor_caret_tick(e, 1000 + BLINK_US - 1), 1u);
    EXPECT_EQ(editor_caret_tick(e, 1000 + BLINK_US), 0u);
    EXPECT_EQ(editor_caret_tick(e, 1000 + 2 * BLINK_US), 1u);
    EXPECT_EQ(editor_caret_tick(e, 1000 + 3 * BLINK_US), 0u);
    (void)editor_key(e, K_HOME, 0);
    EXPECT_EQ(editor_caret_on(e), 1u);
    EXPECT_EQ(e.blink_start, 0u);
}

TEST_F(Field, ScrollKeepsTheCaretInView) {
    std::string t(30, 'x');  // 300 units wide
    set(t.c_str());
    editor_set_width(e, 100);
    editor_scroll_to_caret(e, per_cp, nullptr);
    EXPECT_EQ(editor_scroll(e), 200.0);  // at the end: no margin after the text
    e.text.caret = e.text.anchor = 15;
    editor_scroll_to_caret(e, per_cp, nullptr);
    EXPECT_EQ(editor_scroll(e), 150.0);  // left of the area: aligned to the left edge
    e.text.caret = e.text.anchor = 27;
    editor_scroll_to_caret(e, per_cp, nullptr);
    EXPECT_EQ(editor_scroll(e), 172.0);  // right of the area: 2 units inside
    set("short");
    editor_scroll_to_caret(e, per_cp, nullptr);
    EXPECT_EQ(editor_scroll(e), 0.0);
}

}  // namespace
