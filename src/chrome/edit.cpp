/*
 * Lets a line editor work straight in the caller's address buffer. A caller binds with
 * edit_uebernehmen, edits, then calls edit_zurueck so the Buf sees the new length. After that
 * edit_sichtbar rescrolls, and edit_in_ctx hands selection, caret and scroll to the painter.
 */
#include "chrome/edit.h"

#include "chrome/chrome.h"

namespace tamrel_app {


bool edit_uebernehmen(Editor& e, Buf& adresse) {
    // Growth may move the block, so the text is rebound afterwards; a buffer still short of 2048
    // bytes means the growth failed.
    if (adresse.cap < ADR_CAP) mem::buf_grow(adresse, ADR_CAP);
    if (adresse.cap < ADR_CAP || !adresse.ptr) return false;
    textbuf::tb_rebind(e.text, adresse.ptr, ADR_CAP, adresse.len);
    return true;
}

void edit_zurueck(Editor& e, Buf& adresse) { adresse.len = e.text.length; }

double adr_mess(void* font, const uint8_t* bytes, uint64_t n) {
    return chrome::text_breite(static_cast<const FontSet*>(font), bytes, n, ADR_TEXT_PX);
}

uint32_t taste_nach_edit(uint32_t code) {
    switch (code) {
    case 113: return editor::K_LEFT;
    case 114: return editor::K_RIGHT;
    case 110: return editor::K_HOME;
    case 115: return editor::K_END;
    case 22: return editor::K_BACKSPACE;
    case 119: return editor::K_DELETE;
    case 36: return editor::K_RETURN;
    case 9: return editor::K_ESCAPE;
    case 23: return editor::K_TAB;
    default: return 0;
    }
}

// X11's Shift and Control masks are 1 and 4, the same as the editor's bits, so masking is enough.
uint32_t mods_nach_edit(uint32_t state) { return state & (editor::M_SHIFT | editor::M_CTRL); }

double edit_breite(uint64_t px_breite, uint32_t schloss) {
    return chrome::feld_text_breite_s(chrome::ul(double(px_breite)), schloss);
}

void edit_sichtbar(Editor& e, const ShellRefs& r) {
    // The width goes first: editor_scroll_to_caret does nothing while it is zero.
    editor::editor_set_width(e, edit_breite(r.breite, r.sicher));
    editor::editor_scroll_to_caret(e, adr_mess, const_cast<FontSet*>(r.font));
}

void edit_in_ctx(Editor& e, ShellRefs& r, uint64_t now_us) {
    r.sel_a = textbuf::tb_sel_a(e.text);
    r.sel_b = textbuf::tb_sel_b(e.text);
    r.caret = e.text.caret;
    r.scroll = e.scroll;
    r.caret_an = editor::editor_caret_tick(e, now_us);
}

void reiter_laden(const TabSet& t, Buf& adresse, Editor& e) {
    adresse.len = 0;
    if (t.aktiv < t.zahl) mem::buf_append(adresse, t.adr[t.aktiv], t.adr_n[t.aktiv]);
    (void)edit_uebernehmen(e, adresse);
}

}  // namespace tamrel_app
