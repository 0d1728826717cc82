// The stage counter snapshot: the time totals of a page load (document building, the page
// driver's stages, painting) copied into one of three rows that the timing report prints.
#pragma once
#include <cstdint>

namespace tamrel_app {

constexpr uint64_t SLOT_ROWS = 3;
constexpr uint64_t SLOT_ROW = 9;
extern uint64_t slot_tabelle[SLOT_ROWS * SLOT_ROW];
// Microseconds of document building and of painting and re-layout during the current load; the
// loader sets both to 0 when a load starts.
extern uint64_t dom_bau_us;
extern uint64_t mal_us;

// Writes the row starting at i (0, 9 or 18); other starts are ignored.
void slot_greifen(uint64_t i);

}  // namespace tamrel_app
