// The suggestion list's refresh from the address-field text and its drawing entry.
#pragma once
#include <cstdint>

#include "chrome/chrome_vor.h"

namespace tamrel_app {

// Fills the sources from both stores when the table is empty, when a store changed since the
// last fill or when the command bar rewrote the table; then filters with the text.
void vorschlag_auffrischen(SuggestList& l, CommandBar& b, const uint8_t* text, uint64_t n);
// The next refresh fills the sources again.
void vor_quellen_veraltet();
// Draws the open list from the shell's references and copies it to the window; skipped while
// rows, selection, hover and height are unchanged.
void zeichne_vorschlag();
// Forgets what was drawn (after Escape closed the list).
void vor_vergessen();
// Something was drawn over the list's place (the left tab column): it is drawn again at its height.
void vor_uebermalt();

}  // namespace tamrel_app
