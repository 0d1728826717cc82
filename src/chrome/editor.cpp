/*
 * Turns keys, characters and mouse positions into changes of one TextBuf and reports the outcome
 * as a result code. Text changes go through editor_push_undo before they touch the text, so
 * editor_undo has a state to go back to. The snapshots lie in one block of fixed slots; undo_pos
 * is the current place in them and undo_top the end of what redo can reach. Call editor_new, then
 * editor_init, before the first edit.
 */
#include "chrome/editor.h"

#include "foundation/mem.h"

namespace editor {
namespace {

using namespace textbuf;

// The shortcut letter of a character: control codes 1..26 and, with Ctrl, ASCII letters.
uint32_t shortcut_letter(uint32_t cp, uint32_t mods) {
    // Ctrl+A may arrive as code 1, and 1 + 0x60 is 0x61, 'a'; this holds whatever mods says.
    if (cp >= 1 && cp <= 26) return cp + 0x60;
    if (mods & M_CTRL) {
        if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
        if (cp >= 'a' && cp <= 'z') return cp;
    }
    return 0;
}

// The selection collapses and the composition range is cleared, since their offsets belong to the
// replaced text. Clearing typing_run makes the next typed character take a fresh snapshot.
uint32_t restore(Editor& e, uint64_t slot) {
    TextBuf& t = e.text;
    uint64_t n = e.snap_len[slot];
    if (n > t.capacity) n = t.capacity;
    mem::mem_copy(t.data, e.undo_area + slot * SLOT_BYTES, n);
    t.length = n;
    t.comp_start = t.comp_end = 0;
    t.caret = t.anchor = clamp(t, e.snap_caret[slot]);
    e.typing_run = 0;
    return 1;
}

// The caller has checked that the text fits SLOT_BYTES; a longer one would run into the next slot.
void store(Editor& e, uint64_t slot) {
    mem::mem_copy(e.undo_area + slot * SLOT_BYTES, e.text.data, e.text.length);
    e.snap_len[slot] = e.text.length;
    e.snap_caret[slot] = e.text.caret;
}

// Deletes from the caret to where a word move takes it (ctrl with BackSpace or Delete).
void delete_word(Editor& e, bool forward) {
    TextBuf& t = e.text;
    const uint64_t c0 = t.caret;
    if (forward) word_right(e, 1);
    else word_left(e, 1);
    const uint64_t c1 = t.caret;
    // Both ends move to the lower offset, c0 going forward and c1 going back, because the bytes
    // above it are about to go.
    t.caret = t.anchor = forward ? c0 : c1;
    (void)tb_delete(t, c0, c1);
}

}  // namespace

uint64_t clip_read_none(void*, uint8_t*, uint64_t) { return 0; }
uint32_t clip_write_none(void*, const uint8_t*, uint64_t) { return 0; }

void editor_new(Editor& e) {
    e = Editor{};
    e.clip_read = clip_read_none;
    e.clip_write = clip_write_none;
    e.hooks_set = 0;
    e.caret_shown = 1;
}

uint32_t editor_init(Editor& e, uint8_t* data, uint64_t capacity) {
    tb_init(e.text, data, capacity);
    // Blocks already held are kept, so a second call resets the history without allocating again.
    // The pointers must therefore start out null, which editor_new sees to.
    if (!e.undo_area) e.undo_area = static_cast<uint8_t*>(mem::heap_alloc(UNDO_SLOTS * SLOT_BYTES));
    if (!e.clip) e.clip = static_cast<uint8_t*>(mem::heap_alloc(CLIP_BYTES));
    e.undo_top = e.undo_pos = 0;
    return e.undo_area && e.clip ? 1 : 0;
}

void editor_free(Editor& e) {
    if (e.undo_area) mem::heap_free(e.undo_area, UNDO_SLOTS * SLOT_BYTES);
    if (e.clip) mem::heap_free(e.clip, CLIP_BYTES);
    e.undo_area = e.clip = nullptr;
    e.undo_top = e.undo_pos = e.clip_len = 0;
}

void editor_set_hooks(Editor& e, ClipRead r, void* rctx, ClipWrite w, void* wctx) {
    e.clip_read = r ? r : clip_read_none;
    e.clip_read_ctx = rctx;
    e.clip_write = w ? w : clip_write_none;
    e.clip_write_ctx = wctx;
    e.hooks_set = 1;
}

uint8_t byte_at(const Editor& e, uint64_t i) { return i < e.text.length ? e.text.data[i] : 0; }

void word_left(Editor& e, uint32_t extend) {
    TextBuf& t = e.text;
    uint64_t p = t.caret;
    while (p > 0 && !tb_is_word_byte(byte_at(e, tb_prev(t, p)))) p = tb_prev(t, p);
    while (p > 0 && tb_is_word_byte(byte_at(e, tb_prev(t, p)))) p = tb_prev(t, p);
    tb_set_caret(t, p, extend);
}

// The reverse order of word_left: the rest of the current word first, then the gap, so the caret
// stops at the start of the next word or at the end of the text.
void word_right(Editor& e, uint32_t extend) {
    TextBuf& t = e.text;
    uint64_t p = t.caret;
    while (p < t.length && tb_is_word_byte(byte_at(e, p))) p = tb_next(t, p);
    while (p < t.length && !tb_is_word_byte(byte_at(e, p))) p = tb_next(t, p);
    tb_set_caret(t, p, extend);
}

// With merge set, the first character of a run saves the state before it and the following ones
// save nothing, so one undo removes the whole run. A text longer than a slot gets no snapshot.
void editor_push_undo(Editor& e, uint32_t merge) {
    if (!e.undo_area) return;
    if (merge && e.typing_run) return;
    if (e.text.length > SLOT_BYTES) return;
    // All 16 slots are used: the oldest snapshot drops out and the others move down one, which
    // frees slot 15.
    if (e.undo_pos == UNDO_SLOTS) {
        for (uint64_t s = 1; s < UNDO_SLOTS; s++) {
            mem::mem_copy(e.undo_area + (s - 1) * SLOT_BYTES, e.undo_area + s * SLOT_BYTES, e.snap_len[s]);
            e.snap_len[s - 1] = e.snap_len[s];
            e.snap_caret[s - 1] = e.snap_caret[s];
        }
        e.undo_pos = UNDO_SLOTS - 1;
    }
    store(e, e.undo_pos);
    e.undo_pos++;
    // A new edit after an undo cuts off what redo could have reached.
    e.undo_top = e.undo_pos;
    e.typing_run = merge ? 1 : 0;
}

uint32_t editor_undo(Editor& e) {
    if (e.undo_pos == 0) return 0;
    // At the newest end the live text is not stored yet, so it is saved as redo's target. With one
    // snapshot, pos = top = 1: the text goes to slot 1, top becomes 2, pos 0, and slot 0 is
    // restored. Redo then sees 0 + 1 < 2 and restores slot 1.
    if (e.undo_pos == e.undo_top && e.text.length <= SLOT_BYTES && e.undo_top < UNDO_SLOTS) {
        store(e, e.undo_top);
        e.undo_top++;
    }
    e.undo_pos--;
    return restore(e, e.undo_pos);
}

uint32_t editor_redo(Editor& e) {
    if (e.undo_pos + 1 >= e.undo_top) return 0;
    e.undo_pos++;
    return restore(e, e.undo_pos);
}

uint32_t editor_copy(Editor& e) {
    TextBuf& t = e.text;
    // A secret text is not copied, and since editor_cut depends on this result it is not cut
    // either.
    if (!tb_has_sel(t) || tb_secret(t) || !e.clip) return 0;
    const uint64_t a = tb_sel_a(t), n = tb_sel_b(t) - a;
    // When the hook takes the bytes, the internal clipboard keeps its old content; it is the
    // fallback for a hook that reports 0.
    if (e.hooks_set && e.clip_write(e.clip_write_ctx, t.data + a, n)) return 1;
    e.clip_len = n < CLIP_BYTES ? n : CLIP_BYTES;
    mem::mem_copy(e.clip, t.data + a, e.clip_len);
    return 1;
}

uint32_t editor_cut(Editor& e) {
    if (!tb_has_sel(e.text) || !editor_copy(e)) return 0;
    editor_push_undo(e, 0);
    return tb_delete_sel(e.text);
}

uint32_t editor_paste(Editor& e) {
    uint8_t buf[CLIP_BYTES] = {};
    uint64_t n = e.hooks_set ? e.clip_read(e.clip_read_ctx, buf, CLIP_BYTES) : 0;
    if (n > CLIP_BYTES) n = CLIP_BYTES;
    if (n == 0 && e.clip_len) {
        n = e.clip_len;
        mem::mem_copy(buf, e.clip, n);
    }
    if (n == 0) return 0;
    // The field is a single line, so each break or tab byte becomes one space: CR LF between two
    // words leaves two spaces.
    for (uint64_t i = 0; i < n; i++)
        if (buf[i] == 0x0A || buf[i] == 0x0D || buf[i] == 0x09) buf[i] = 0x20;
    editor_push_undo(e, 0);
    return tb_insert(e.text, buf, n);
}

uint32_t editor_key(Editor& e, uint32_t key, uint32_t mods) {
    editor_caret_wake(e);
    TextBuf& t = e.text;
    const uint32_t shift = mods & M_SHIFT ? 1 : 0;
    const bool ctrl = mods & M_CTRL;
    switch (key) {
    case K_LEFT:
    case K_RIGHT:
        if (ctrl) (key == K_LEFT ? word_left : word_right)(e, shift);
        else (key == K_LEFT ? tb_left : tb_right)(t, shift);
        // Moving the caret ends the typing run, so text typed afterwards is an undo step of its
        // own.
        e.typing_run = 0;
        return R_MOVED;
    case K_HOME:
        tb_home(t, shift);
        e.typing_run = 0;
        return R_MOVED;
    case K_END:
        tb_end(t, shift);
        e.typing_run = 0;
        return R_MOVED;
    case K_BACKSPACE:
        editor_push_undo(e, 0);
        if (ctrl && !tb_has_sel(t)) delete_word(e, false);
        else (void)tb_backspace(t);
        return R_CHANGED;
    case K_DELETE:
        editor_push_undo(e, 0);
        if (ctrl && !tb_has_sel(t)) delete_word(e, true);
        else (void)tb_delete_fwd(t);
        return R_CHANGED;
    case K_RETURN: return R_RETURN;
    case K_ESCAPE: return R_ESCAPE;
    default: return R_UNHANDLED;
    }
}

uint32_t editor_char(Editor& e, uint32_t cp, uint32_t mods) {
    editor_caret_wake(e);
    TextBuf& t = e.text;
    // Shortcuts come before the control code check below, or Ctrl+C arriving as code 3 would be
    // turned away as unprintable.
    switch (shortcut_letter(cp, mods)) {
    case 0: break;
    case 'a':
        tb_select_all(t);
        return R_MOVED;
    case 'c': (void)editor_copy(e); return R_NONE;
    case 'x':
        if (tb_has_sel(t) && editor_copy(e)) {
            editor_push_undo(e, 0);
            return tb_delete_sel(t) ? R_CHANGED : R_NONE;
        }
        return R_NONE;
    case 'v': return editor_paste(e) ? R_CHANGED : R_NONE;
    case 'z': return ((mods & M_SHIFT) ? editor_redo(e) : editor_undo(e)) ? R_CHANGED : R_NONE;
    case 'y': return editor_redo(e) ? R_CHANGED : R_NONE;
    default: return R_UNHANDLED;
    }
    if (cp < 0x20 || cp == 0x7F) return R_UNHANDLED;
    editor_push_undo(e, 1);
    return tb_insert_cp(t, cp) ? R_CHANGED : R_NONE;
}

uint32_t editor_mouse_down(Editor& e, uint64_t time_us, textbuf::Measure m, void* ctx, uint32_t shift, double x) {
    editor_caret_wake(e);
    TextBuf& t = e.text;
    const double dx = x > e.last_click_x ? x - e.last_click_x : e.last_click_x - x;
    // Unsigned: a time earlier than the last click wraps to a huge value and starts a new count.
    const uint64_t dt = time_us - e.last_click_time;
    e.click_count = dt < MULTI_CLICK_US && dx < MULTI_CLICK_DIST ? e.click_count + 1 : 1;
    e.last_click_time = time_us;
    e.last_click_x = x;
    const uint64_t pos = tb_caret_from_x(t, x + e.scroll, m, ctx);
    if (e.click_count >= 3) {
        tb_select_all(t);
        t.drag = 0;
    } else if (e.click_count == 2) {
        tb_select_word(t, pos);
        t.drag = 0;
    } else {
        tb_set_caret(t, pos, shift);
        // Only a single click starts a drag, so pointer motion after a double or triple click
        // leaves its selection as it is.
        t.drag = 1;
        e.typing_run = 0;
    }
    return R_MOVED;
}

uint32_t editor_mouse_drag(Editor& e, textbuf::Measure m, void* ctx, double x) {
    if (!e.text.drag) return 0;
    editor_caret_wake(e);
    // The anchor stays where the press put it, so moving the caret alone grows or shrinks the
    // selection.
    e.text.caret = clamp(e.text, tb_caret_from_x(e.text, x + e.scroll, m, ctx));
    return R_MOVED;
}

uint32_t editor_mouse_up(Editor& e) {
    e.text.drag = 0;
    return 0;
}

void editor_caret_wake(Editor& e) {
    e.caret_shown = 1;
    e.blink_start = 0;
}

uint32_t editor_caret_tick(Editor& e, uint64_t now_us) {
    if (e.blink_start == 0) {
        // 0 is reserved for no phase running, so a clock reading of 0 is stored as 1.
        e.blink_start = now_us ? now_us : 1;
        e.caret_shown = 1;
    } else if (now_us - e.blink_start >= BLINK_US) {
        // The phase restarts from now, so a late tick flips the caret once rather than catching
        // up.
        e.blink_start = now_us;
        e.caret_shown = !e.caret_shown;
    }
    return e.caret_shown;
}

void editor_scroll_to_caret(Editor& e, textbuf::Measure m, void* ctx) {
    if (e.width <= 0) return;
    TextBuf& t = e.text;
    const double cx = tb_x_of(t, t.caret, m, ctx);
    if (e.scroll > cx) e.scroll = cx;
    // With width 100 and the caret at 150 in a much longer text, scroll becomes 52 and the caret
    // shows at 98, 2 units inside the right edge.
    if (cx > e.scroll + e.width - 2) e.scroll = cx - e.width + 2;
    const double ex = t.length ? m(ctx, t.data, t.length) : 0.0;
    if (e.scroll > ex - e.width) e.scroll = ex - e.width;
    // A text narrower than the field makes the limit above negative (60 - 100 = -40), so this
    // check has to come last.
    if (e.scroll < 0) e.scroll = 0;
}

void editor_select_all(Editor& e) { tb_select_all(e.text); }

}  // namespace editor
