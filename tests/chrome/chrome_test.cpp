/*
 * Pins down the numbers of the browser's frame: the bookkeeping of the tabs, the layout of head
 * row, tab strip and panel, and the pixels that drawing leaves behind. Layout and hit tests count
 * in units and surfaces in device pixels; the current scale links the two, which is why several
 * tests repeat their table at three scales. Scale, star, zoom badge, download count and panel are
 * global and outlast a test, so the star, the badge and the count are set back before a test ends.
 * Tests that need text are skipped without the font.
 */
#include "chrome/chrome.h"

#include "svg/sym.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Borrows the string's bytes, so the string has to live until the call that uses them returns.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string title(const TabSet& t, uint64_t i) {
    return std::string(reinterpret_cast<const char*>(chrome::reiter_titel_p(t, i)), chrome::reiter_titel_n(t, i));
}

// A set has one tab as soon as it is initialised. The first title therefore goes to that tab and
// only the later ones open a new one; an empty list would still give one tab.
std::unique_ptr<TabSet> tabs(std::vector<std::string> titles) {
    std::unique_ptr<TabSet> t(new TabSet);
    chrome::reiter_neu(*t);
    chrome::reiter_init(*t);
    for (uint64_t i = 0; i < titles.size(); i++) {
        if (i > 0) chrome::reiter_auf(*t);
        chrome::reiter_titel_setzen(*t, i, B(titles[i]), titles[i].size());
    }
    return t;
}

// Sets the scale for one block. The destructor also runs when an ASSERT leaves the test early, so
// neither the scale nor a pixel width set meanwhile reaches the next test.
struct Scale {
    explicit Scale(double pct) { chrome::ui_skala_setzen(pct); }
    ~Scale() {
        chrome::ui_skala_setzen(100);
        chrome::ui_breite(0);
    }
};

// ---- Tab set

TEST(TabSet, OpenCloseAndActiveIndex) {
    auto t = tabs({""});
    EXPECT_EQ(t->zahl, 1u);
    EXPECT_EQ(t->aktiv, 0u);
    EXPECT_EQ(t->lage, 0u);
    EXPECT_EQ(t->offen, 1u);
    EXPECT_EQ(chrome::reiter_zu(*t, 0), 0u);  // the last tab stays
    // 40 openings on top of the first tab run into the limit of 32. A further one returns the last
    // index, 31, and adds nothing.
    for (int i = 0; i < 40; i++) chrome::reiter_auf(*t);
    EXPECT_EQ(t->zahl, 32u);
    EXPECT_EQ(chrome::reiter_auf(*t), 31u);
    EXPECT_EQ(chrome::reiter_zu(*t, 32), 0u);

    // The active index follows its tab: closing B before the active C moves it from 2 to 1. When
    // the active tab itself goes, its left neighbour takes over, or the next tab if it was the
    // first.
    struct Case {
        uint64_t active, close, want_active;
        std::vector<std::string> left;
    } cases[] = {{2, 1, 1, {"A", "C"}}, {1, 1, 0, {"A", "C"}}, {0, 0, 0, {"B", "C"}}, {2, 2, 1, {"A", "B"}}};
    for (const Case& c : cases) {
        auto s = tabs({"A", "B", "C"});
        uint8_t red[4] = {255, 0, 0, 255};
        // Only C gets an icon, so an icon left behind in a slot after the shift would show up
        // under another title.
        chrome::reiter_fav_setzen(*s, 2, red, 1);
        chrome::reiter_setz_aktiv(*s, c.active);
        ASSERT_EQ(chrome::reiter_zu(*s, c.close), 1u);
        EXPECT_EQ(s->aktiv, c.want_active);
        ASSERT_EQ(s->zahl, 2u);
        EXPECT_EQ(title(*s, 0), c.left[0]);
        EXPECT_EQ(title(*s, 1), c.left[1]);
        // C's favicon moves with C.
        for (uint64_t i = 0; i < 2; i++) EXPECT_EQ(chrome::reiter_fav_hat(*s, i), uint32_t(title(*s, i) == "C"));
        // A tab opened into the freed slot has no favicon.
        EXPECT_EQ(chrome::reiter_fav_hat(*s, chrome::reiter_auf(*s)), 0u);
    }
}

TEST(TabSet, TextsAreCutAndIndexesChecked) {
    auto t = tabs({""});
    // Both texts are longer than their limits of 256 and 512 bytes.
    std::string long_title(300, 'x'), long_adr(600, 'y');
    chrome::reiter_titel_setzen(*t, 0, B(long_title), 300);
    chrome::reiter_adr_setzen(*t, 0, B(long_adr), 600);
    EXPECT_EQ(chrome::reiter_titel_n(*t, 0), 256u);
    EXPECT_EQ(chrome::reiter_adr_n(*t, 0), 512u);
    chrome::reiter_titel_setzen(*t, 1, B(long_title), 3);  // no tab 1
    EXPECT_EQ(chrome::reiter_titel_n(*t, 1), 0u);
    chrome::reiter_setz_aktiv(*t, 5);
    EXPECT_EQ(t->aktiv, 0u);
    // The position knows 0 for the top row and 1 for the left column; 2 is ignored.
    chrome::reiter_setz_lage(*t, 2);
    EXPECT_EQ(t->lage, 0u);
    chrome::reiter_setz_offen(*t, 0);
    EXPECT_EQ(chrome::reiter_umschalten(*t), 1u);
    EXPECT_EQ(t->offen, 1u);  // a column that appears is expanded
    chrome::reiter_setz_offen(*t, 0);
    // Going back to the top row leaves the collapsed state alone; only a switch to the column
    // expands it.
    EXPECT_EQ(chrome::reiter_umschalten(*t), 0u);
    EXPECT_EQ(t->offen, 0u);
    EXPECT_EQ(chrome::reiter_fav_hat(*t, 40), 0u);
}

TEST(TabSet, FaviconScaling) {
    auto t = tabs({""});
    // 16 x 16 doubles; 64 x 64 averages 2 x 2 boxes by alpha.
    std::vector<uint8_t> small(16 * 16 * 4);
    // The red channel holds the pixel's own number, so a scaled pixel tells where it came from.
    for (int i = 0; i < 256; i++) {
        small[i * 4] = uint8_t(i);
        small[i * 4 + 3] = 255;
    }
    chrome::reiter_fav_setzen(*t, 0, small.data(), 16);
    // Icons are kept as 32 x 32. The pixel at x 7, y 5 comes from x 3, y 2 of the small image,
    // which has the number 2 * 16 + 3 = 35.
    EXPECT_EQ(t->fav[0][(5 * 32 + 7) * 4], (5 / 2) * 16 + 7 / 2);
    std::vector<uint8_t> big(64 * 64 * 4, 0);
    auto px = [&](int x, int y, uint8_t r, uint8_t g, uint8_t a) {
        uint8_t* p = &big[(y * 64 + x) * 4];
        p[0] = r;
        p[1] = g;
        p[3] = a;
    };
    px(0, 0, 255, 0, 128);  // half-transparent red beside transparent green
    px(1, 0, 0, 255, 0);
    chrome::reiter_fav_setzen(*t, 0, big.data(), 64);
    // Points into the tab's own storage, so the checks below see what the last call left there.
    const uint8_t* c = t->fav[0];
    // Colours are weighted by alpha, so the transparent green adds nothing and the red stays full.
    // A plain mean of the box would give 63. Alpha itself is averaged over all four pixels: 128 /
    // 4 = 32.
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[3], 128 / 4);
    EXPECT_EQ(c[4 + 3], 0);  // an all-transparent box
    EXPECT_EQ(chrome::reiter_fav_hat(*t, 0), 1u);
    chrome::reiter_fav_setzen(*t, 0, big.data(), 0);  // an empty image changes nothing
    EXPECT_EQ(c[0], 255);
}

// ---- Scale and rounding

TEST(Geometry, ScaleSteps) {
    // The scale never falls below 1.0 nor rises above 4.0, and in between it snaps to steps: 104
    // goes down to 1.0 and 108 up to 1.1.
    struct Case {
        double pct, s;
    } cases[] = {{50, 1.0}, {100, 1.0}, {104, 1.0}, {108, 1.1}, {125, 1.25}, {150, 1.5}, {500, 4.0}};
    for (const Case& c : cases) {
        Scale sc(c.pct);
        EXPECT_EQ(chrome::ui_skala(), c.s) << c.pct;
    }
    Scale sc(125);
    chrome::ui_breite(1001);
    // 801 units are 1001.25 pixels at this scale; the result is 1001, the width that was set.
    EXPECT_EQ(chrome::ux(801), 1001);
    EXPECT_EQ(chrome::ux(800), 1000);
    // Halves go away from zero on both sides, so mirrored coordinates round to mirrored pixels.
    EXPECT_EQ(chrome::rund_ab(-2.5), -3);
    EXPECT_EQ(chrome::rund_ab(2.5), 3);
}

// ---- Head row

TEST(Geometry, HeadRowLayout) {
    chrome::upd_pill_setzen(1);
    chrome::dl_zahl_setzen(2);
    // Placed from the right: the menu takes 40 units, the update pill 120 and the downloads button
    // 40. The field starts at 118 and ends 8 units before the leftmost of them: 400 - 8 - 118 =
    // 274.
    EXPECT_EQ(chrome::menue_x(600), 560);
    EXPECT_EQ(chrome::upd_x(600), 440);
    EXPECT_EQ(chrome::dl_x(600), 400);
    EXPECT_EQ(chrome::feld_w(600), 274);
    // The first call finds the pill set and returns 1; the repeated one returns 0.
    EXPECT_EQ(chrome::upd_pill_setzen(0), 1u);
    EXPECT_EQ(chrome::upd_pill_setzen(0), 0u);
    chrome::dl_zahl_setzen(0);
    chrome::stern_setzen(1);
    // The star needs a field of at least 148 units. One unit less and its position is 0, which
    // stands for not shown. At 148 it sits 30 units before the field's end: 118 + 148 - 30 = 236.
    EXPECT_EQ(chrome::stern_x(118 + 147 + 48), 0);
    EXPECT_EQ(chrome::stern_x(118 + 148 + 48), 236);
    chrome::zoom_pz_setzen(150);
    EXPECT_EQ(chrome::zoom_x(1000), chrome::stern_x(1000) - 56);
    // What the two take from the field's right end: 30 for the star and 56 for the zoom badge.
    EXPECT_EQ(chrome::feld_rechts_weg(1000), 86.0);
    chrome::stern_setzen(0);
    chrome::zoom_pz_setzen(100);
    // The sum 100 - 48 - 118 is negative, and the field keeps a least width of 16.
    EXPECT_EQ(chrome::feld_w(100), 16);
    // The lock covers the field's first 28 units, 118 to 145.
    EXPECT_EQ(chrome::schloss_treffer(800, 1, 118, 6), 1u);
    EXPECT_EQ(chrome::schloss_treffer(800, 1, 146, 6), 0u);
    EXPECT_EQ(chrome::schloss_treffer(800, 0, 120, 10), 0u);
}

// Device-pixel points through the shell's conversion (units = pixels / s + 0.5, truncated) at the
// three scales.
TEST(Geometry, HeadRowHitsAtScales) {
    chrome::stern_setzen(1);
    chrome::zoom_pz_setzen(125);
    chrome::dl_zahl_setzen(1);
    // With star, badge and one download shown at width 1000, the parts start at 960 (menu), 920
    // (downloads), 882 (star) and 826 (badge). The pairs one unit apart, such as 826 and 825 or y
    // 33 and 34, mark where one zone ends.
    struct Case {
        int64_t ux, uy;  // unit point
        uint32_t zone;
    } cases[] = {{6, 4, 1},     {37, 35, 1},   {38, 20, 0},   {42, 20, 2},  {78, 20, 3},  {30, 38, 0},
                 {118, 6, 4},   {117, 20, 0},  {960, 20, 5},  {992, 20, 0}, {920, 20, 9}, {885, 20, 7},
                 {826, 20, 8},  {825, 20, 4},  {500, 34, 0},  {500, 33, 4}, {10, 40, 0}};
    for (double pct : {100.0, 150.0, 200.0}) {
        Scale sc(pct);
        double s = chrome::ui_skala();
        int64_t W = 1000;
        for (const Case& c : cases) {
            // The centre of the unit's pixels maps back to the unit.
            int64_t px = int64_t(double(c.ux) * s + s / 2), py = int64_t(double(c.uy) * s + s / 2);
            // ul adds half a unit before it truncates, so half a unit is taken off first. At scale
            // 1.5 the unit 37 has its centre at pixel 56; 56 - 0.75 + 0.01 = 55.26, and 55.26 /
            // 1.5 + 0.5 = 37.34 gives 37 again.
            int64_t x = chrome::ul(double(px) - s / 2 + 0.01), y = chrome::ul(double(py) - s / 2 + 0.01);
            EXPECT_EQ(chrome::chrome_treffer(W, x, y), c.zone) << pct << " " << c.ux << "," << c.uy;
        }
    }
    EXPECT_EQ(chrome::stern_x(1000), 882);  // field 794 wide beside the downloads button
    chrome::stern_setzen(0);
    chrome::zoom_pz_setzen(100);
    chrome::dl_zahl_setzen(0);
}

// ---- Tab strip

TEST(Geometry, TopRowWidthsAndHits) {
    auto one = tabs({"a"});
    EXPECT_EQ(chrome::oben_reiter_b(*one, 1000), 200);
    auto many = tabs(std::vector<std::string>(20, "t"));
    // Tabs shrink from 200 units down to 72 and no further; after that fewer are shown, here 13 of
    // 20.
    EXPECT_EQ(chrome::oben_reiter_b(*many, 1000), 72);
    EXPECT_EQ(chrome::oben_sichtbar(*many, 1000), 13);
    int64_t x, y, w, h, cx, cy;
    // A tab narrower than 56 units has no close button, so a click there can only select it. From
    // 56 on the button starts 26 units before the right edge.
    EXPECT_FALSE(chrome::close_rect(0, 0, 55, 34, cx, cy));
    ASSERT_TRUE(chrome::close_rect(0, 0, 56, 34, cx, cy));
    EXPECT_EQ(cx, 30);
    EXPECT_EQ(cy, 9);

    auto t = tabs({"a", "b", "c"});
    // With the frame setting on, the strip also carries three window buttons of 46 units each:
    // 1000 - 3 * 46 = 862.
    chrome::reiter_rahmen_setzen(*t, 1);
    int64_t W = 1000;  // room 862: tabs 200 wide, plus at 605
    EXPECT_EQ(chrome::oben_reiter_b(*t, W), 200);
    ASSERT_TRUE(chrome::plus_rect(*t, W, 34, x, y, w, h));
    // The plus button comes 5 units after the last of the three tabs and is 30 wide, which gives
    // the 635 below.
    EXPECT_EQ(x, 605);
    EXPECT_EQ(chrome::reiter_klick_ende(*t, W), 635);
    // Codes: 100 + i is a tab, 200 + i its close button, 300 the plus button, 310 to 312 the
    // window buttons, 313 the bare strip and 0 a point outside. The two units between tabs belong
    // to the strip, so x 198 gives 313. The close button of tab 0 starts at 200 - 26 = 174.
    struct Case {
        int64_t x, y;
        uint32_t code;
    } cases[] = {{0, 0, 100},    {197, 10, 100}, {198, 10, 313}, {200, 0, 101},  {174, 9, 200},
                 {187, 24, 200}, {190, 9, 100},  {574, 17, 202}, {605, 6, 300},  {634, 27, 300},
                 {635, 10, 313}, {862, 0, 310},  {908, 31, 311}, {954, 10, 312}, {999, 31, 312},  {999, 33, 313},
                 {500, 34, 0}};
    // The hit test takes units, so the same table must hold whatever the scale is.
    for (double pct : {100.0, 150.0, 200.0}) {
        Scale sc(pct);
        for (const Case& c : cases) EXPECT_EQ(chrome::reiter_treffer(*t, W, 34, c.x, c.y), c.code) << c.x << "," << c.y;
    }
    chrome::reiter_rahmen_setzen(*t, 0);
    // Without the window buttons the bare strip and their places answer 0.
    EXPECT_EQ(chrome::reiter_treffer(*t, W, 34, 700, 10), 0u);
    EXPECT_EQ(chrome::reiter_treffer(*t, W, 34, 954, 10), 0u);
    EXPECT_FALSE(chrome::fbutton_rect(*t, W, 0, x, y, w, h));
}

TEST(Geometry, LeftColumn) {
    auto t = tabs(std::vector<std::string>(12, "t"));
    chrome::reiter_umschalten(*t);
    EXPECT_EQ(chrome::seiten_breite(*t), 240);
    EXPECT_EQ(chrome::oben_hoehe(*t), 0);
    // The rows start at y 30 and take 34 each. Nine end at 30 + 9 * 34 = 336, where the plus
    // button follows; a tenth would push that button past 400.
    EXPECT_EQ(chrome::links_sichtbar(*t, 400), 9);
    int64_t x, y, w, h;
    ASSERT_TRUE(chrome::plus_rect(*t, 240, 400, x, y, w, h));
    EXPECT_EQ(y, 336);
    EXPECT_FALSE(chrome::tab_rect(*t, 240, 400, 9, x, y, w, h));
    // The whole strip above the rows, y below 30, is the button that folds the column, whatever
    // the x within it.
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 20, 20), 301u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 100, 20), 301u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 100, 30), 100u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 100, 30 + 34 * 8 + 31), 108u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 100, 30 + 34 * 8 + 33), 0u);  // the gap
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 212, 30 + 34 * 2 + 8), 202u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 100, 340), 300u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 240, 400, 240, 100), 0u);
    chrome::reiter_setz_offen(*t, 0);
    EXPECT_EQ(chrome::seiten_breite(*t), 36);
    // Folded to 36 units, the column answers only to that button; the place of a tab row gives 0.
    EXPECT_EQ(chrome::reiter_treffer(*t, 36, 400, 20, 20), 301u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 36, 400, 100, 20), 0u);
    EXPECT_EQ(chrome::reiter_treffer(*t, 36, 400, 20, 40), 0u);
    // Too low for even the button and the plus: the count stops at 0 and does not go negative.
    EXPECT_EQ(chrome::links_sichtbar(*t, 63), 0);
}

// ---- Drawing

struct Drawn {
    // Pairs chrome_new and chrome_init with chrome_free for one test. The constructor uses EXPECT
    // because the ASSERT macros return from their function, which a constructor does not allow.
    Chrome c;
    ColorSet col;
    Drawn(uint64_t w, uint64_t h) {
        chrome::chrome_new(c);
        EXPECT_EQ(chrome::chrome_init(c, w, h), 1u);
        theme::colors_light(col);
    }
    ~Drawn() { chrome::chrome_free(c); }
};

// What is drawn where a click lands: at every scale, the centre pixel of each visible tab has its
// background, and the hit test of that pixel names that tab.
TEST(Drawing, StripAndHitsAgreeAtScales) {
    auto t = tabs({"Erste Seite", "Zweite", "Dritte Seite mit langem Titel, der nicht passt", "", "x"});
    chrome::reiter_setz_aktiv(*t, 1);
    chrome::reiter_rahmen_setzen(*t, 1);
    for (double pct : {100.0, 150.0, 200.0}) {
        Scale sc(pct);
        double s = chrome::ui_skala();
        int64_t W = 700, pw = chrome::ud(double(W)), ph = chrome::ud(34);
        Drawn d(uint64_t(pw), 200);
        uifx::Surface surf(pw, ph, 0xFF000000);
        // The drawing code is told the true pixel width, so that rounding from units cannot leave
        // the last column bare.
        chrome::ui_breite(uint64_t(pw));
        chrome::reiter_draw(surf.c, d.c, *t, d.col, uifx::font(), W, 34, 0);
        for (uint64_t i = 0; i < t->zahl; i++) {
            int64_t x, y, w, h;
            ASSERT_TRUE(chrome::tab_rect(*t, W, 34, i, x, y, w, h));
            // The probe lies 4 units in and 3 down from the tab's corner, where neither icon nor
            // title covers the ground. The pixel is then turned back into units for the hit test,
            // so drawing and clicking are compared at the very same spot.
            int64_t px = chrome::ud(double(x) + 4), py = chrome::ud(double(y) + 3);
            EXPECT_EQ(uifx::rgb(surf.c, px, py), i == 1 ? d.col.page : d.col.feld) << pct << " tab " << i;
            EXPECT_EQ(chrome::reiter_treffer(*t, W, 34, chrome::ul(double(px)), chrome::ul(double(py))), 100 + i);
        }
        // The bottom line spans to the last pixel column; the close button is drawn and hit.
        EXPECT_EQ(uifx::rgb(surf.c, pw - 1, ph - 1), d.col.sep);
        int64_t x, y, w, h;
        ASSERT_TRUE(chrome::fbutton_rect(*t, W, 2, x, y, w, h));
        // The last argument is the code of the part under the pointer, in the numbering of the hit
        // test; 312 turns the close button red.
        chrome::reiter_draw(surf.c, d.c, *t, d.col, uifx::font(), W, 34, 312);
        EXPECT_EQ(uifx::rgb(surf.c, chrome::ud(double(x) + 2), chrome::ud(2)), 0xc42b1cu);
        EXPECT_EQ(chrome::reiter_treffer(*t, W, 34, x + 2, 2), 312u);
        (void)s;
    }
}

TEST(Drawing, ShortenedTitles) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    Drawn d(400, 60);
    uifx::Surface surf(400, 40);
    const FontSet* f = uifx::font();
    std::string word = "Tamrel";
    double w = chrome::text_breite(f, B(word), word.size(), 14);
    // Fits exactly: drawn whole, no ellipsis.
    double end = chrome::text_gekuerzt(surf.c, d.c, f, 0, B(word), word.size(), 10, 25, 14, w);
    // Room equal to the width counts as enough. The return value is the x where the text ends,
    // here start plus width.
    EXPECT_NEAR(end, 10 + w, 1e-9);
    uint64_t en;
    double e;
    chrome::ell_waehlen(f, 14, en, e);
    EXPECT_GT(e, 0.5);
    // Too little room for more than the ellipsis.
    canvas::canvas_clear(surf.c, 0xFFFFFFFF);
    // The ellipsis is never cut itself: in a room slightly too narrow for it, it is still drawn
    // whole and the end lies just past the room.
    end = chrome::text_gekuerzt(surf.c, d.c, f, 0, B(word), word.size(), 10, 25, 14, e - 0.1);
    EXPECT_NEAR(end, 10 + e, 1e-9);
    // Shortened: a prefix and the ellipsis, ending inside the room.
    end = chrome::text_gekuerzt(surf.c, d.c, f, 0, B(word), word.size(), 10, 25, 14, w - 1);
    EXPECT_LE(end, 10 + w - 1 + 1e-9);
    EXPECT_GT(end, 10 + e);
    // With no room at all nothing is drawn, and the end is the start.
    EXPECT_EQ(chrome::text_gekuerzt(surf.c, d.c, f, 0, B(word), word.size(), 10, 25, 14, 0), 10.0);
}

// The head row's status fits its room: a download's report gives up the middle of its path first,
// so that the file's name and size stay; a line without a path, or one whose name alone is too
// long, is cut at its end. Only the first line is shown.
TEST(Drawing, StatusLineFitsItsRoom) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    const FontSet* f = uifx::font();
    const std::string report =
        "Datei bericht.zip gespeichert unter /tmp/tmp.Zq81xYpL0c/home/lange/ordner/Downloads/bericht.zip, 3000 Oktett\n"
        "Hinweis: die Endung war ausfuehrbar und wurde entschaerft (.download)\n";
    const std::string first = report.substr(0, report.find('\n'));
    const double full = chrome::text_breite(f, B(first), first.size(), 14);
    uint64_t en;
    double ew;
    const uint8_t* ell = chrome::ell_waehlen(f, 14, en, ew);
    const std::string e(reinterpret_cast<const char*>(ell), en);
    Buf out;
    mem::buf_init(out);
    // One buffer serves every call, so status_zeile has to replace its content rather than append
    // to it.
    auto line = [&](const std::string& t, double room) {
        chrome::status_zeile(f, B(t), t.size(), 14, room, out);
        return std::string(reinterpret_cast<const char*>(out.ptr), out.len);
    };
    EXPECT_EQ(line(report, full + 1), first);  // room enough: the first line whole
    for (double room : {full * 0.8, full * 0.6}) {
        const std::string got = line(report, room);
        EXPECT_LE(chrome::text_breite(f, B(got), got.size(), 14), room) << got;
        // rfind with position 0 asks whether the text starts with the words; the cut may only
        // begin after the path's first slash.
        EXPECT_EQ(got.rfind("Datei bericht.zip gespeichert unter /", 0), 0u) << got;
        EXPECT_NE(got.find(e), std::string::npos) << got;
        const std::string tail = "/bericht.zip, 3000 Oktett";
        EXPECT_EQ(got.substr(got.size() - tail.size()), tail) << got;
        EXPECT_EQ(got.find("Hinweis"), std::string::npos);
    }
    // Wider room keeps more of the path.
    EXPECT_GT(line(report, full * 0.8).size(), line(report, full * 0.6).size());
    // Even the shortest path is too wide, and a line without one: the end gives way.
    for (const std::string& t : {report, std::string("Nicht verschluesselt: HTTPS war nicht erreichbar, die Seite kam ueber HTTP an.")}) {
        const double room = 120;
        const std::string got = line(t, room);
        EXPECT_LE(chrome::text_breite(f, B(got), got.size(), 14), room) << got;
        EXPECT_EQ(got.substr(got.size() - en), e) << got;
        EXPECT_EQ(t.rfind(got.substr(0, got.size() - en), 0), 0u) << got;
    }
    // Characters are never split where the path loses its middle.
    const std::string umlaut = "Datei a.bin gespeichert unter /h\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6/\xC3\xA4\xC3\xA4\xC3\xA4/a.bin, 1 Oktett";
    const double uw = chrome::text_breite(f, B(umlaut), umlaut.size(), 14);
    // The room shrinks in steps of 3 pixels, so the cut falls at many different places among the
    // two-byte letters.
    for (double room = uw - 1; room > uw - 60; room -= 3) {
        const std::string got = line(umlaut, room);
        for (size_t i = 0; i < got.size(); i++) {
            const uint8_t c = uint8_t(got[i]);
            // A byte from C0 up starts a multi-byte character and needs a continuation byte, 80 to
            // BF, behind it. The check further down looks the other way: a continuation byte must
            // not follow an ASCII one. Looking back one byte is possible because the line begins
            // with ASCII letters.
            if (c >= 0xC0) {
                ASSERT_LT(i + 1, got.size());
                EXPECT_EQ(uint8_t(got[i + 1]) & 0xC0, 0x80) << got;
            }
            if ((c & 0xC0) == 0x80) EXPECT_GE(uint8_t(got[i - 1]), 0x80) << got;
        }
    }
    mem::buf_free(out);
}

TEST(Drawing, HeadRowButtonsAndBadges) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    Drawn d(800, 60);
    uifx::Surface surf(800, 40);
    const FontSet* f = uifx::font();
    chrome::ui_breite(800);
    chrome::stern_setzen(2);
    // The shortest text a badge can hold here, one digit and the sign, so most of its ground stays
    // visible.
    chrome::zoom_pz_setzen(5);
    chrome::chrome_draw(surf.c, d.c, d.col, f, 800, nullptr, 0, 1, nullptr, 0, 0, 1, 1, 0, 1, 0.5);
    // Back is disabled: no hover ground though hovered.
    EXPECT_EQ(uifx::rgb(surf.c, 8, 6), d.col.bar);
    // Focus ring in the accent at the field's left edge; field ground inside.
    EXPECT_EQ(uifx::rgb(surf.c, 118 + 40, 6), d.col.akzent);
    EXPECT_EQ(uifx::rgb(surf.c, 118 + 40, 12), d.col.feld);
    // Filled star in the accent.
    int64_t sx = chrome::stern_x(800);
    EXPECT_GT(uifx::count(surf.c, d.col.akzent, sx, 8, sx + 28, 32), 40);
    // The badge reads "5 %" on the raised ground; the progress bar covers half the bottom.
    int64_t zx = chrome::zoom_x(800), inner = (54 - 12) * 12;
    // The probed part of the badge has 42 * 12 = 504 pixels. More than 10 of them must differ from
    // the ground, which shows that text is there, but over half must be ground.
    EXPECT_EQ(uifx::count(surf.c, d.col.raised, zx + 6, 14, zx + 48, 26) + 10 < inner, true);
    EXPECT_GT(uifx::count(surf.c, d.col.raised, zx + 6, 14, zx + 48, 26), inner / 2);
    // Half of 800 is 400, so column 399 in the bottom row is still progress and 401 is the plain
    // line.
    EXPECT_EQ(uifx::rgb(surf.c, 399, 39), d.col.akzent);
    EXPECT_EQ(uifx::rgb(surf.c, 401, 39), d.col.sep);
    // The lock in the field.
    EXPECT_GT(uifx::count(surf.c, d.col.fg, 126, 13, 140, 28), 20);
    chrome::stern_setzen(0);
    chrome::zoom_pz_setzen(100);
}

TEST(Drawing, AddressSelectionAndCaret) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    Drawn d(600, 60);
    uifx::Surface surf(600, 40);
    const FontSet* f = uifx::font();
    std::string a = "https://example.org/pfad";
    // Bytes 8 to 15 are the word example in the address, and the caret stands at the end.
    chrome::chrome_draw_sel(surf.c, d.c, d.col, f, 600, B(a), a.size(), 8, 15, a.size(), 1, 1, 0);
    // The text starts at 146, the field's 118 plus the 28 units of the lock.
    double xa = 146 + chrome::text_breite(f, B(a), 8, 14), xb = 146 + chrome::text_breite(f, B(a), 15, 14);
    // The ends of the selection are fractions of a pixel, so the probes keep one pixel away from
    // them.
    EXPECT_GT(uifx::count(surf.c, d.col.auswahl, int64_t(xa) + 1, 10, int64_t(xb) - 1, 30), 0);
    EXPECT_EQ(uifx::count(surf.c, d.col.auswahl, 0, 0, int64_t(xa) - 1, 40), 0);
    int64_t xc = int64_t(146 + chrome::text_breite(f, B(a), a.size(), 14) + 0.5);
    // The caret is a single column, 20 pixels high and filled in every row.
    EXPECT_EQ(uifx::count(surf.c, d.col.fg, xc, 10, xc + 1, 30), 20);
    // A selection starting left of the visible part is clamped to the text start.
    canvas::canvas_clear(surf.c, 0xFFFFFFFF);
    chrome::chrome_draw_sel(surf.c, d.c, d.col, f, 600, B(a), a.size(), 0, 15, 0, 0, 1, 40);
    // Scrolled by 40, the selection would begin at 146 - 40 = 106. Nothing may be painted there,
    // since that would run over the lock.
    EXPECT_EQ(uifx::count(surf.c, d.col.auswahl, 0, 0, 146, 40), 0);
    EXPECT_GT(uifx::count(surf.c, d.col.auswahl, 146, 10, 150, 30), 0);
}

TEST(Drawing, FaviconAndWindowGlyphs) {
    auto t = tabs({"a"});
    std::vector<uint8_t> red(32 * 32 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    chrome::reiter_fav_setzen(*t, 0, red.data(), 32);
    for (double pct : {100.0, 150.0}) {
        Scale sc(pct);
        uifx::Surface surf(60, 60);
        chrome::fav_malen(surf.c, *t, 0, 4, 4);
        // The icon is 16 units square, so 24 pixels at 150 percent. The exact count also rules out
        // gaps and blurred edges.
        int64_t n = pct == 100 ? 16 : 24;
        EXPECT_EQ(uifx::count(surf.c, 0xff0000, 0, 0, 60, 60), n * n);
        chrome::fav_malen(surf.c, *t, 32, 4, 4);  // no slot 32
    }
    uifx::Surface surf(60, 40);
    chrome::fknopf_zeichen(surf.c, 1, 0, 0, 46, 32, 0x000000, 1, 1.0);  // restore: g 10, d 2.5
    // The button's centre is (23, 16) and each square reaches 5 to either side of its own middle.
    // The last probe, the centre itself, stays white because the squares are outlines.
    EXPECT_EQ(uifx::rgb(surf.c, 23 - 5, 16 - 5 + 3), 0u);  // the front square's top-left corner
    EXPECT_EQ(uifx::rgb(surf.c, 23 + 4, 16 - 7), 0u);      // the back square's top stroke
    EXPECT_EQ(uifx::rgb(surf.c, 23, 16), 0xffffffu);
}

TEST(Drawing, NothingWithoutAChrome) {
    Chrome c;
    // chrome_init is left out on purpose: drawing, text and chrome_free must all cope with a
    // Chrome that was only reset.
    chrome::chrome_new(c);
    ColorSet col;
    theme::colors_dark(col);
    uifx::Surface surf(200, 40);
    auto t = tabs({"a"});
    chrome::chrome_draw(surf.c, c, col, uifx::font(), 200, nullptr, 0, 0, nullptr, 0, 1, 1, 0, 0, 1, 1.0);
    chrome::reiter_draw(surf.c, c, *t, col, uifx::font(), 200, 34, 0);
    EXPECT_EQ(uifx::count(surf.c, 0xffffff, 0, 0, 200, 40), 200 * 40);
    EXPECT_EQ(chrome::text(surf.c, c, uifx::font(), 0, B("a"), 1, 5, 5, 14), 0.0);
    chrome::chrome_free(c);
}

// ---- Panel

TEST(Panel, LinesPoolAndBox) {
    chrome::tafel_auf(chrome::PANEL_DL, 900);
    // The lines share one pool of 2048 bytes. The first takes 2000 and the second the last 48; the
    // third finds none, yet still counts as a line.
    std::string big(2000, 'a');
    chrome::tafel_zeile(B(big), big.size(), 1);
    chrome::tafel_zeile(B(big), big.size(), 0);  // cut to the 48 bytes left
    chrome::tafel_zeile(B(big), 10, 0);          // an empty line
    // A reference to the one global panel, so it shows the lines added later as well.
    const Panel& p = chrome::tafel();
    EXPECT_EQ(p.laenge[1], 48u);
    EXPECT_EQ(p.laenge[2], 0u);
    EXPECT_EQ(p.zeilen, 3u);
    for (int i = 0; i < 10; i++) chrome::tafel_zeile(B(big), 0, 0);
    // Three lines plus ten more stop at the limit of eight.
    EXPECT_EQ(p.zeilen, 8u);
    int64_t x, y, w, h;
    chrome::tafel_rect(uifx::font(), 1000, 600, 34, x, y, w, h);
    if (uifx::font() != nullptr) {
        EXPECT_EQ(w, 480);
    }
    // Opened at 900, a panel this wide would leave the window, so it is moved left until its right
    // edge meets the border.
    EXPECT_EQ(x, 1000 - w);
    EXPECT_EQ(y, 70);
    // Eight rows of 22, with 12 above and 8 below. The top at 70 is the strip of 34 plus the head
    // row of 36.
    EXPECT_EQ(h, 12 + 22 * 8 + 8);
    chrome::tafel_rect(uifx::font(), 1000, 100, 0, x, y, w, h);
    // The height is limited to what lies under the head row: 100 - 36 = 64.
    EXPECT_EQ(h, 64);
    chrome::tafel_auf(chrome::PANEL_KARTE, 20);
    chrome::tafel_zeile(B(big), 3, 0);
    chrome::tafel_rect(uifx::font(), 1000, 600, 0, x, y, w, h);
    // Opening again starts with no lines. Three letters need less than the least width, so the box
    // is 200 wide and can stay at the x it was opened at.
    EXPECT_EQ(w, 200);
    EXPECT_EQ(x, 20);
    chrome::tafel_zu();
    EXPECT_EQ(chrome::tafel_an(), 0u);
}

}  // namespace
