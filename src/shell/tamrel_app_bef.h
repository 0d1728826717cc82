// The command bar's and the suggestion list's sources from the history and bookmark stores, and
// the drawing entries of both overlays.
#pragma once
#include <cstdint>

#include "shell/chrome_bef.h"

namespace tamrel_app {

// Sources from this index on came from the bookmarks (0: none did).
extern uint64_t bookmark_boundary;

// Slots of the overlay boxes (UI units): fill the box with the page underneath; copy the box to
// the window. The shell fills them.
extern void (*grund_von_seite_haken)(int64_t x, int64_t y, int64_t w, int64_t h);
extern void (*kasten_raus_haken)(int64_t x, int64_t y, int64_t w, int64_t h);

// Writes the newest history records into the first sources.
void bef_fuellen(CommandBar& b);
// Empties the table and fills it from the history and then the bookmarks, newest first, skipping
// records without an address.
void bef_quelle_fuellen(CommandBar& b);
// A fingerprint of both stores' contents: it changes whenever a record is added, removed or
// replaced or a visit is recorded.
uint64_t quellen_stand();

void zeichne_bef();

}  // namespace tamrel_app
