// The address field in the shell: the line editor bound to the shell's address text (rebound
// before every edit, the length written back after it), the measure callback in UI units, the
// window's key codes and modifiers mapped to the editor's, the editor's visible width, the paint
// state copied for drawing, and the active tab's address put into the field.
#pragma once
#include <cstdint>

#include "chrome/editor.h"
#include "chrome/fenster.h"

namespace tamrel_app {

constexpr uint64_t ADR_CAP = 2048;  // the field's text at most
constexpr double ADR_TEXT_PX = 14;

[[nodiscard]] bool edit_uebernehmen(Editor& e, Buf& adresse);
void edit_zurueck(Editor& e, Buf& adresse);
// The measure callback; the context is the interface FontSet. Widths in UI units.
double adr_mess(void* font, const uint8_t* bytes, uint64_t n);
// X11 key code to editor key (0: not an editing key); window state to editor modifiers.
uint32_t taste_nach_edit(uint32_t code);
uint32_t mods_nach_edit(uint32_t state);
// The field's visible text width in units for a window width in device pixels.
double edit_breite(uint64_t px_breite, uint32_t schloss);
// Sets the width and scrolls the caret into view.
void edit_sichtbar(Editor& e, const ShellRefs& r);
void edit_in_ctx(Editor& e, ShellRefs& r, uint64_t now_us);
void reiter_laden(const TabSet& t, Buf& adresse, Editor& e);

}  // namespace tamrel_app
