// The line editor: keys, characters and mouse gestures turned into edits of one TextBuf, with word
// movement, whole-text snapshot undo and redo, a clipboard, multi-click selection, caret blinking
// and horizontal scrolling that keeps the caret in view. It never measures text itself.
#pragma once
#include <cstdint>

#include "chrome/textbuf.h"

namespace editor {

constexpr uint64_t UNDO_SLOTS = 16;
constexpr uint64_t SLOT_BYTES = 512;
constexpr uint64_t CLIP_BYTES = 512;
constexpr uint64_t MULTI_CLICK_US = 400000;
constexpr double MULTI_CLICK_DIST = 4.0;
constexpr uint64_t BLINK_US = 530000;

// Editor key codes.
constexpr uint32_t K_LEFT = 1;
constexpr uint32_t K_RIGHT = 2;
constexpr uint32_t K_HOME = 3;
constexpr uint32_t K_END = 4;
constexpr uint32_t K_BACKSPACE = 5;
constexpr uint32_t K_DELETE = 6;
constexpr uint32_t K_RETURN = 7;
constexpr uint32_t K_ESCAPE = 8;
constexpr uint32_t K_TAB = 9;
// Modifier bits.
constexpr uint32_t M_SHIFT = 1;
constexpr uint32_t M_CTRL = 4;
// Result codes.
constexpr uint32_t R_NONE = 0;      // handled, no text change
constexpr uint32_t R_CHANGED = 1;   // text changed (or a deletion key was handled)
constexpr uint32_t R_MOVED = 2;     // caret or selection moved
constexpr uint32_t R_RETURN = 3;
constexpr uint32_t R_ESCAPE = 4;
constexpr uint32_t R_UNHANDLED = 5;

using ClipRead = uint64_t (*)(void* ctx, uint8_t* buf, uint64_t cap);
using ClipWrite = uint32_t (*)(void* ctx, const uint8_t* bytes, uint64_t n);

}  // namespace editor

struct Editor {
    TextBuf text;  // first member: an Editor passes wherever a TextBuf is expected
    uint8_t* undo_area;  // UNDO_SLOTS x SLOT_BYTES
    uint64_t snap_len[editor::UNDO_SLOTS];
    uint64_t snap_caret[editor::UNDO_SLOTS];
    uint64_t undo_top;
    uint64_t undo_pos;
    uint32_t typing_run;
    editor::ClipRead clip_read;
    void* clip_read_ctx;
    editor::ClipWrite clip_write;
    void* clip_write_ctx;
    uint32_t hooks_set;
    uint8_t* clip;  // CLIP_BYTES
    uint64_t clip_len;
    double width;
    double scroll;
    uint64_t blink_start;  // 0: no phase running
    uint32_t caret_shown;
    uint64_t last_click_time;
    uint64_t click_count;
    double last_click_x;
};

namespace editor {

uint64_t clip_read_none(void* ctx, uint8_t* buf, uint64_t cap);
uint32_t clip_write_none(void* ctx, const uint8_t* bytes, uint64_t n);

void editor_new(Editor& e);
// Binds an empty text in the block and takes the undo area and the clipboard; 0 when the heap
// cannot supply them.
[[nodiscard]] uint32_t editor_init(Editor& e, uint8_t* data, uint64_t capacity);
// Releases the undo area and the clipboard (the text block stays its owner's).
void editor_free(Editor& e);
inline TextBuf& editor_buf(Editor& e) { return e.text; }
void editor_set_hooks(Editor& e, ClipRead r, void* rctx, ClipWrite w, void* wctx);

uint32_t editor_key(Editor& e, uint32_t key, uint32_t mods);
uint32_t editor_char(Editor& e, uint32_t cp, uint32_t mods);

uint32_t editor_copy(Editor& e);
uint32_t editor_cut(Editor& e);
uint32_t editor_paste(Editor& e);

void editor_push_undo(Editor& e, uint32_t merge);
uint32_t editor_undo(Editor& e);
uint32_t editor_redo(Editor& e);

uint8_t byte_at(const Editor& e, uint64_t i);  // 0 at or beyond the length
void word_left(Editor& e, uint32_t extend);
void word_right(Editor& e, uint32_t extend);

uint32_t editor_mouse_down(Editor& e, uint64_t time_us, textbuf::Measure m, void* ctx, uint32_t shift, double x);
uint32_t editor_mouse_drag(Editor& e, textbuf::Measure m, void* ctx, double x);
uint32_t editor_mouse_up(Editor& e);

void editor_caret_wake(Editor& e);
uint32_t editor_caret_tick(Editor& e, uint64_t now_us);
inline uint32_t editor_caret_on(const Editor& e) { return e.caret_shown; }

void editor_scroll_to_caret(Editor& e, textbuf::Measure m, void* ctx);
inline double editor_scroll(const Editor& e) { return e.scroll; }
inline double editor_scroll_x(const Editor& e) { return e.scroll; }
inline void editor_set_width(Editor& e, double w) { e.width = w; }
void editor_select_all(Editor& e);

}  // namespace editor
