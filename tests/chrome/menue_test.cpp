/*
 * Pins the menu's geometry from three sides that must agree: row tops and total height, the box
 * placed in a window, and the command or highlight found at a row. Hit tests need an opened menu,
 * and the drawing test samples pixels at positions computed from the same box and row tops.
 */
#include "chrome/menue.h"

#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(Menu, TablesAndRows) {
    uint64_t labels[] = {12, 19, 12, 11, 26, 0, 13, 12, 7}, shortcuts[] = {6, 6, 6, 8, 0, 0, 0, 0, 6};
    // Rows are 32 high except row 5, the separator, which takes 9: 166 + 9 = 175. The last row
    // ends at 271, and 6 of padding gives the height of 277.
    uint64_t tops[] = {6, 38, 70, 102, 134, 166, 175, 207, 239};
    uint8_t buf[64];
    for (uint64_t r = 0; r < 9; r++) {
        EXPECT_EQ(menue::beschriftung(r, buf, sizeof buf), labels[r]) << r;
        EXPECT_EQ(menue::kuerzel(r, buf, sizeof buf), shortcuts[r]) << r;
        EXPECT_EQ(menue::zeile_y(r), tops[r]);
    }
    EXPECT_EQ(menue::menue_hoehe(), 277u);
    EXPECT_EQ(menue::menue_marke(5), 0u);
    EXPECT_EQ(menue::menue_marke(9), 0u);
    EXPECT_EQ(menue::beschriftung(9, buf, sizeof buf), 0u);
    // A label longer than the buffer is cut to its capacity, and the cut length is returned: 5 of
    // 26.
    EXPECT_EQ(menue::beschriftung(4, buf, 5), 5u);
    EXPECT_EQ(menue::kuerzel(3, buf, sizeof buf), 8u);
    // Lengths count bytes: five for "Strg " and three for the minus sign.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), "Strg \xE2\x88\x92");
}

TEST(Menu, BoxAndHits) {
    struct Box {
        int64_t w, x, width;
    } boxes[] = {{1000, 732, 260}, {200, 0, 200}, {30, 2, 30}};
    for (const Box& b : boxes) {
        int64_t x, y, w, h;
        menue::menu_rect(b.w, 800, 34, x, y, w, h);
        EXPECT_EQ(x, b.x) << b.w;
        EXPECT_EQ(w, b.width) << b.w;
        EXPECT_EQ(y, 74);
        EXPECT_EQ(h, 277);
    }
    int64_t x, y, w, h;
    menue::menu_rect(1000, 200, 0, x, y, w, h);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(h, 160);
    MainMenu m;
    menue::menue_neu(m);
    EXPECT_EQ(menue::menue_treffer(m, 1000, 800, 0, 800, 45), 0u);  // closed
    menue::menue_auf(m);
    struct Hit {
        int64_t dy;
        // Row 0 answers command 1, but the separator uses up a number, so from row 6 on command
        // and row are equal.
        uint32_t cmd;
    } hits[] = {{3, 0}, {6, 1}, {40, 2}, {170, 0}, {180, 6}, {270, 8}, {276, 0}, {277, 0}};
    for (const Hit& t : hits) EXPECT_EQ(menue::menue_treffer(m, 1000, 800, 0, 800, 40 + t.dy), t.cmd) << t.dy;
    EXPECT_EQ(menue::menue_treffer(m, 1000, 800, 0, 731, 60), 0u);
    EXPECT_EQ(menue::menue_treffer(m, 1000, 800, 0, 992, 60), 0u);
    // A short window: rows that do not fit cannot be hit.
    EXPECT_EQ(menue::menue_treffer(m, 1000, 200, 0, 800, 40 + 150), 0u);
}

TEST(Menu, HighlightFollowsThePointer) {
    Chrome c;
    chrome::chrome_new(c);
    ASSERT_EQ(chrome::chrome_init(c, 400, 400), 1u);
    ColorSet col;
    theme::colors_light(col);
    MainMenu m;
    menue::menue_neu(m);
    menue::menue_auf(m);
    uifx::Surface s(400, 400);
    int64_t x, y, w, h;
    menue::menu_rect(400, 400, 0, x, y, w, h);
    auto row_lit = [&](uint64_t r) { return uifx::rgb(s.c, x + 8, y + int64_t(menue::zeile_y(r)) + 2) == col.hover; };
    // With command 0 passed as the pointer's, the freshly opened menu lights its first row.
    menue::menue_draw(s.c, c, m, col, uifx::font(), 400, 400, 0, 0);
    EXPECT_TRUE(row_lit(0));
    EXPECT_FALSE(row_lit(7));
    menue::menue_draw(s.c, c, m, col, uifx::font(), 400, 400, 0, 7);  // row 7 holds command 7
    EXPECT_TRUE(row_lit(7));
    EXPECT_FALSE(row_lit(0));
    EXPECT_EQ(uifx::rgb(s.c, x + 20, y + 166 + 4), col.sep);  // the separator
    chrome::chrome_free(c);
}

}  // namespace
