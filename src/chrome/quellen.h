// The command bar's and the suggestion list's sources from the history and bookmark stores, and
// the drawing entries of both overlays.
#pragma once
#include <cstdint>

#include "chrome/chrome_bef.h"

struct ShellRefs;

namespace tamrel_app {

// Sources from this index on came from the bookmarks (0: none did).
extern uint64_t bookmark_boundary;

// The overlay canvas at the window's size; false when it cannot be had.
bool ueber_bereit(ShellRefs& r);

// Writes the newest history records into the first sources.
void bef_fuellen(CommandBar& b);
// Empties the table and fills it from the history and then the bookmarks, newest first, skipping
// records without an address.
void bef_quelle_fuellen(CommandBar& b);
// A fingerprint of both stores' contents: it changes whenever a record is added, removed or
// replaced or a visit is recorded.
uint64_t quellen_stand();

// Draws the open bar over the page and copies its box to the window.
void zeichne_bef();

}  // namespace tamrel_app
