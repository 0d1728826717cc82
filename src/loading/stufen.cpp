/*
 * Copies the running stage totals into one row, so counters that move on later leave a row already
 * taken unchanged.
 */
#include "loading/stufen.h"

#include "page/page_update.h"

namespace tamrel_app {

uint64_t slot_tabelle[SLOT_ROWS * SLOT_ROW] = {};
uint64_t dom_bau_us = 0;
uint64_t mal_us = 0;

void slot_greifen(uint64_t i) {
    if (i != 0 && i != SLOT_ROW && i != 2 * SLOT_ROW) return;
    uint64_t* row = slot_tabelle + i;
    row[0] = dom_bau_us;
    for (uint32_t s = 1; s <= 5; s++) row[s] = page::page_summe(s);
    // Stages 8 and 6 fill columns 6 and 7, so from here the column is not the stage number.
    row[6] = page::page_summe(8);
    row[7] = page::page_summe(6);
    row[8] = mal_us;
}

}  // namespace tamrel_app
