#include "loading/stufen.h"

#include <gtest/gtest.h>

#include "page/page_fixture.h"
#include "page/page_update.h"

namespace {

using namespace tamrel_app;

TEST(StageSnapshot, RowsCopyTheTotalsInTheirOrderAndKeepUntilRewritten) {
    fixture::Page pg;
    page::page_summe_null();
    ASSERT_TRUE(pg.build("<p>one</p>"));
    dom_bau_us = 11;
    mal_us = 22;
    slot_greifen(18);
    const uint64_t expect[9] = {11, page::page_summe(1), page::page_summe(2), page::page_summe(3), page::page_summe(4),
                                page::page_summe(5), page::page_summe(8), page::page_summe(6), 22};
    for (int i = 0; i < 9; i++) EXPECT_EQ(slot_tabelle[18 + i], expect[i]) << i;
    // A new load that does not reach the step after its scripts leaves the third row as it was.
    page::page_summe_null();
    dom_bau_us = mal_us = 0;
    ASSERT_TRUE(pg.build("<p>two</p>"));
    slot_greifen(0);
    slot_greifen(9);  // no work between: equal rows
    for (int i = 0; i < 9; i++) EXPECT_EQ(slot_tabelle[i], slot_tabelle[9 + i]) << i;
    for (int i = 0; i < 9; i++) EXPECT_EQ(slot_tabelle[18 + i], expect[i]) << i;
    slot_greifen(5);  // not a row start
    slot_greifen(27);
    EXPECT_EQ(slot_tabelle[18], 11u);
}

}  // namespace
