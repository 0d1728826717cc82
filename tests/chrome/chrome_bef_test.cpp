/*
 * Drives the command bar from its sources to its pixels. Sources are added first, a filter call
 * then picks the matching ones into a short table of source indexes, and selection, row hits and
 * drawing work on that table, so nothing can be selected before a filter has run. The Bar fixture
 * gives each test a bar of its own. Texts go in as pointer and length. Layout is checked as plain
 * numbers, and painting by counting colours on a surface in memory, which is skipped when the font
 * is not there.
 */
#include "chrome/chrome_bef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "svg/sym.h"
#include "chrome/ui_fixture.h"

namespace {

using namespace chrome;

// The pointer is borrowed from the string. A temporary lives until the end of the full expression,
// which covers the call it is passed to but nothing later.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Bar : ::testing::Test {
    std::unique_ptr<CommandBar> b{new CommandBar};
    void SetUp() override {
        bef_neu(b.get());
        bef_init(*b);
    }
    // The current count serves as the index, so each call appends behind the last source.
    void add(const std::string& t, const std::string& a) { bef_quelle_setzen(*b, b->quellen, B(t), t.size(), B(a), a.size()); }
    void filter(const std::string& q) { bef_filtern(*b, B(q), q.size()); }
    // Only for i below the match count: beyond it the address pointer is null.
    std::string match_adr(uint64_t i) {
        return std::string(reinterpret_cast<const char*>(bef_treffer_adr_p(*b, i)), bef_treffer_adr_n(*b, i));
    }
};

// The accented pair differs in one bit, 0x20, in its second byte (89 and A9), just as ASCII
// capitals and small letters do. Folding by that bit alone would take É for é. An empty needle is
// found at 0, and one longer than the text is not found.
TEST(CommandBarMatch, FindFoldsOnlyAsciiLetters) {
    struct Case {
        std::string text, needle;
        uint64_t at;
    } cases[] = {
        {"Hello World", "WORLD", 6}, {"abc", "", 0},       {"ab", "abc", KEIN},
        {"aXbxc", "xc", 3},          {"\xC3\xA9t\xC3\xA9", "\xC3\x89", KEIN},  // É is not é
        {"\xC3\x89t\xC3\xA9", "\xC3\x89", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(finde(B(c.text), c.text.size(), B(c.needle), c.needle.size()), c.at) << c.text;
    EXPECT_EQ(gleich_adr(B("HTTP://A"), B("http://a"), 8), 1u);
    EXPECT_EQ(gleich_adr(B("http://a"), B("http://b"), 8), 0u);
}

TEST_F(Bar, FilterKeepsSourceOrderAndStopsAtEight) {
    for (int i = 0; i < 12; i++) add("Seite " + std::to_string(i), "https://s" + std::to_string(i) + ".example/");
    add("", "https://ONLY.example/");
    filter("");
    ASSERT_EQ(bef_treffer_n(*b), 8u);
    // A match holds the index of its source, not a copy of the text.
    for (uint64_t i = 0; i < 8; i++) EXPECT_EQ(b->treffer[i], i);
    filter("only");
    ASSERT_EQ(bef_treffer_n(*b), 1u);
    // The title is empty, so the match comes from the address, with capitals folded.
    EXPECT_EQ(match_adr(0), "https://ONLY.example/");
    EXPECT_EQ(bef_treffer_len(*b, 0), 0u);
    filter("SEITE 1");  // titles 1, 10, 11
    EXPECT_EQ(bef_treffer_n(*b), 3u);
    filter("a much longer query than any title or address here");
    EXPECT_EQ(bef_treffer_n(*b), 0u);
    EXPECT_EQ(bef_treffer_adr_p(*b, 0), nullptr);
    EXPECT_EQ(bef_treffer_adr_n(*b, 0), 0u);
}

TEST_F(Bar, SelectionWrapsAndFollowsTheMatchCount) {
    for (int i = 0; i < 3; i++) add("t", "a" + std::to_string(i));
    bef_runter(*b);  // nothing to select yet
    EXPECT_EQ(bef_wahl(*b), 0u);
    filter("");
    bef_hoch(*b);
    EXPECT_EQ(bef_wahl(*b), 2u);
    bef_runter(*b);
    EXPECT_EQ(bef_wahl(*b), 0u);
    bef_setz_wahl(*b, 2);
    filter("");
    EXPECT_EQ(bef_wahl(*b), 2u);
    // Written straight into the field to stand for a longer, earlier list. The next filter finds 5
    // beyond the three matches and goes back to 0, whereas the valid 2 above was kept.
    b->wahl = 5;
    filter("");
    EXPECT_EQ(bef_wahl(*b), 0u);
    bef_setz_wahl(*b, 3);  // beyond the matches: ignored
    EXPECT_EQ(bef_wahl(*b), 0u);
}

TEST_F(Bar, SourcesAreCutAndIndexesBeyondTheTableIgnored) {
    const std::string longurl = "https://x.example/" + std::string(300, 'p');
    bef_quelle_setzen(*b, 0, B("T"), 1, B(longurl), longurl.size());
    // The table ends before index 256, so the call changes neither an entry nor the count.
    bef_quelle_setzen(*b, 256, B("X"), 1, B("y"), 1);
    EXPECT_EQ(b->quellen, 1u);
    filter("");
    EXPECT_EQ(match_adr(0), longurl.substr(0, 256));
}

TEST(CommandBarGeometry, BoxFollowsTheWindow) {
    struct Case {
        int64_t w, h, x, y, width;
    } cases[] = {{600, 500, 14, 96, 572}, {668, 500, 14, 96, 640}, {1000, 412, 180, 96, 640},
                 {20, 411, 0, 14, 20},    {29, 100, 14, 14, 1}};
    for (const Case& c : cases) {
        int64_t x, y, width;
        cmdbar_rect(c.w, c.h, &x, &y, &width);
        EXPECT_EQ(x, c.x) << c.w;
        EXPECT_EQ(y, c.y) << c.h;
        EXPECT_EQ(width, c.width) << c.w;
    }
    EXPECT_EQ(bef_text_x(1000, 500), 218.0);
}

TEST_F(Bar, RowsUnderThePointerAndDrawing) {
    add("Erste", "https://eins.example/");
    add("", "https://zwei.example/");
    filter("");
    bef_auf(*b);
    // A 1000 x 500 window: the bar at (180, 96), rows from y 140, 34 high.
    EXPECT_EQ(bef_zeile(*b, 1000, 500, 200, 139), KEIN);
    EXPECT_EQ(bef_zeile(*b, 1000, 500, 200, 140), 0u);
    // Row 1 covers y 174 to 207, and the right edge 180 + 640 = 820 is already outside.
    EXPECT_EQ(bef_zeile(*b, 1000, 500, 819, 174), 1u);
    EXPECT_EQ(bef_zeile(*b, 1000, 500, 820, 174), KEIN);
    EXPECT_EQ(bef_zeile(*b, 1000, 500, 200, 208), KEIN);
    const FontSet* font = uifx::font();
    if (!font) GTEST_SKIP() << "no DejaVu Sans";
    ASSERT_TRUE(sym::sym_bereit() || sym::sym_init());
    ui_skala_setzen(100);
    // The ground is black, so a pixel that still counts as 0x000000 was not painted.
    uifx::Surface s(1000, 500, 0xFF000000);
    Chrome c;
    chrome_new(c);
    ASSERT_TRUE(chrome_init(c, 1000, 500));
    ColorSet col;
    theme::colors_light(col);
    bef_draw(s.c, c, *b, col, font, 1000, 500, B("ein"), 3);
    EXPECT_GT(uifx::count(s.c, col.bar, 180, 96, 820, 140), 10000);   // the query line's panel
    EXPECT_GT(uifx::count(s.c, col.hover, 186, 140, 814, 174), 8000);  // the selected row
    EXPECT_GT(uifx::count(s.c, col.fg, 218, 100, 400, 136), 10);       // the query's text
    EXPECT_EQ(uifx::count(s.c, 0x000000, 200, 150, 800, 200), 0);      // rows painted over
    EXPECT_EQ(uifx::count(s.c, 0x000000, 180, 60, 820, 95), 640 * 35);  // nothing outside the box
    // A closed bar must leave the whole surface black.
    b->offen = 0;
    uifx::Surface t(1000, 500, 0xFF000000);
    bef_draw(t.c, c, *b, col, font, 1000, 500, B("ein"), 3);
    EXPECT_EQ(uifx::count(t.c, 0x000000, 0, 0, 1000, 500), 1000 * 500);
    chrome_free(c);
}

}  // namespace
