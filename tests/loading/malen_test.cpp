// The page area: its place in the window; slices, scroll shifts and damage bands paint the same
// pixels as one whole paint; canvas pixels to BGRX words.
#include "loading/malen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "paint/painter.h"
#include "layout/flow_driver.h"
#include "page/page_fixture.h"
#include "page/vorrang.h"
#include "chrome/chrome.h"
#include "loading/page_fonts.h"
#include "loading/sicht.h"

namespace {

using namespace tamrel_app;

TEST(Seite, PlacementFollowsTheStripAndTheUiScale) {
    std::unique_ptr<TabSet> t(new TabSet);
    chrome::reiter_neu(*t);
    chrome::reiter_init(*t);
    constexpr uint32_t TOP = 0, LEFT = 1;
    struct Case {
        uint32_t lage, offen;
        uint64_t skala;
        double ui;
        int64_t ww, wh, x, y, w, h;
    } cases[] = {
        {TOP, 0, 100, 1.0, 1280, 800, 0, 74, 1280, 726},
        {TOP, 0, 0, 1.0, 1280, 800, 0, 74, 1280, 726},       // 0 counts as 100
        {TOP, 0, 150, 1.5, 1280, 800, 0, 137, 1280, 663},    // (40 + 51) * 1.5 + 0.5
        {LEFT, 1, 100, 1.0, 1280, 800, 240, 40, 1040, 760},
        {LEFT, 0, 100, 1.25, 1280, 800, 45, 50, 1235, 750},  // 36 * 1.25 = 45
        {LEFT, 0, 100, 1.0, 40, 50, 36, 40, 16, 16},         // too small: 16 each
        {LEFT, 0, 100, 1.0, 52, 56, 36, 40, 16, 16},         // exactly x + 16: still 16
        {LEFT, 0, 100, 1.0, 53, 57, 36, 40, 17, 17},
    };
    for (const Case& c : cases) {
        t->lage = c.lage;
        t->offen = c.offen;
        t->skala = c.skala;
        view_scale.ui_scale = c.ui;
        EXPECT_EQ(streifen_seite_x(*t), c.x);
        EXPECT_EQ(streifen_seite_y(*t), c.y);
        EXPECT_EQ(streifen_seite_w(*t, c.ww), c.w);
        EXPECT_EQ(streifen_seite_h(*t, c.wh), c.h);
    }
    view_scale.ui_scale = 1;
}

TEST(Scheibe, TheBudgetComesFromTheEnvironmentBlock) {
    auto of = [](const char* s, size_t n) { return scheibe_aus_umgebung(reinterpret_cast<const uint8_t*>(s), n, 77); };
    EXPECT_EQ(of("A=1\0TAMREL_SCHEIBE_US=2500\0B=2", 30), 2500u);
    EXPECT_EQ(of("TAMREL_SCHEIBE_US=0", 19), 0u);
    EXPECT_EQ(of("TAMREL_SCHEIBE_US=", 18), 0u);  // empty: slicing off
    EXPECT_EQ(of("TAMREL_SCHEIBE_US=x9", 20), 0u);
    EXPECT_EQ(of("TAMREL_SCHEIBE_US_X=5\0X_TAMREL_SCHEIBE_US=6", 43), 77u);
    EXPECT_EQ(of("TAMREL_SCHEIBE_US", 17), 77u);  // cut before "="
    EXPECT_EQ(of("", 0), 77u);
    EXPECT_EQ(of("TAMREL_SCHEIBE_US=99999999999999999999999", 41), UINT64_MAX);
}

// ---- BGRX

Canvas canvas_of(int64_t w, int64_t h) {
    Canvas c;
    EXPECT_TRUE(canvas::canvas_init(c, w, h));
    for (int64_t y = 0; y < h; y++)
        for (int64_t x = 0; x < w; x++)
            canvas::canvas_set_raw(c, x, y, 0x80000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(x + y));
    return c;
}

uint32_t word(const Buf& b, uint64_t i) {
    uint32_t v;
    std::memcpy(&v, b.ptr + i * 4, 4);
    return v;
}

TEST(Bgrx, WindowsOfTheCanvasBothPathsAlike) {
    Canvas c = canvas_of(5, 4);
    for (uint32_t fast : {1u, 0u}) {
        schalter_fastbgrx = fast;
        Buf b;
        mem::buf_init(b);
        ASSERT_TRUE(to_bgrx_fenster(c, b, 2, 1, 6, 4, 0x123456));
        ASSERT_EQ(b.len, 6u * 4 * 4);
        // Alpha dropped, R G B as R<<16 | G<<8 | B; beyond the right edge and the last row: fill.
        EXPECT_EQ(word(b, 0), 0x020103u);
        EXPECT_EQ(word(b, 2), 0x040105u);
        EXPECT_EQ(word(b, 3), 0x123456u);
        EXPECT_EQ(word(b, 5), 0x123456u);
        EXPECT_EQ(word(b, 6 * 2 + 1), 0x030306u);
        for (uint64_t i = 18; i < 24; i++) EXPECT_EQ(word(b, i), 0x123456u);
        ASSERT_TRUE(to_bgrx_fenster(c, b, 5, 0, 3, 1, 0xFF00FF));  // starts beyond the right edge
        for (uint64_t i = 0; i < 3; i++) EXPECT_EQ(word(b, i), 0xFF00FFu);
        ASSERT_TRUE(to_bgrx_fenster(c, b, -1, 0, 2, 1, 0xABCDEF));  // a negative column is outside
        EXPECT_EQ(word(b, 0), 0xABCDEFu);
        EXPECT_EQ(word(b, 1), 0u);  // the canvas's first column still shows
        mem::buf_free(b);
    }
    schalter_fastbgrx = 1;
    Buf rows;
    mem::buf_init(rows);
    ASSERT_TRUE(to_bgrx(c, rows, 3, 2, 0x0000FF));
    ASSERT_EQ(rows.len, 5u * 2 * 4);
    EXPECT_EQ(word(rows, 4), 0x040307u);
    EXPECT_EQ(word(rows, 5), 0x0000FFu);
    mem::buf_free(rows);
    canvas::canvas_free(c);
}

TEST(Bgrx, BandsAndScrollBlits) {
    Canvas c = canvas_of(3, 4);
    Buf win;
    mem::buf_init(win);
    ASSERT_TRUE(to_bgrx_teil(c, win, 3, 4, 0));
    std::vector<uint8_t> before(win.ptr, win.ptr + win.len);
    bgrx_rollen(win, 3, 4, 4);  // the whole height: nothing
    bgrx_rollen(win, 3, 4, -5);
    EXPECT_EQ(std::vector<uint8_t>(win.ptr, win.ptr + win.len), before);
    bgrx_rollen(win, 3, 4, -1);  // every row down by one; row 0 keeps its bytes
    EXPECT_EQ(0, std::memcmp(win.ptr + 12, before.data(), 36));
    EXPECT_EQ(0, std::memcmp(win.ptr, before.data(), 12));
    bgrx_rollen(win, 3, 4, 2);
    EXPECT_EQ(0, std::memcmp(win.ptr, before.data() + 12, 24));
    // A band converted back into its rows.
    std::memset(win.ptr, 0xEE, win.len);
    to_bgrx_streifen(c, win, 1, 3, 0);
    EXPECT_EQ(0, std::memcmp(win.ptr + 12, before.data() + 12, 24));
    EXPECT_EQ(win.ptr[0], 0xEE);
    EXPECT_EQ(win.ptr[36], 0xEE);
    win.len = 3 * 4 * 2;  // too short for rows to 3: nothing changes
    std::memset(win.ptr, 0xEE, 48);
    to_bgrx_streifen(c, win, 1, 3, 0);
    EXPECT_EQ(win.ptr[12], 0xEE);
    mem::buf_free(win);
    canvas::canvas_free(c);
}

// ---- Painting

constexpr int CW = 200;
constexpr int CH = 150;

struct Area {
    Painter p;
    explicit Area(double ratio) {
        painter::painter_new(&p);
        EXPECT_TRUE(painter::painter_init(p, CW, CH));
        painter::painter_set_scale(p, ratio);
        painter::painter_set_font(p, tamrel_app::page_fonts());
    }
    ~Area() { painter::painter_free(p); }
    Canvas& c() { return painter::painter_canvas(p); }
    std::vector<uint8_t> px() { return {c().pixels, c().pixels + c().byte_size}; }
};

const char LONG_PAGE[] =
    "<!doctype html><style>body{margin:0;font:14px sans-serif;background:#fafaf0}"
    "div{height:23px;border-bottom:3px solid #36c;margin:4px 7px}.b{background:linear-gradient(#f80,#08f)}</style>"
    "<div>eins zwei</div><div class=b>drei</div><div>vier f\xC3\xBCnf</div><div class=b></div>"
    "<div>sechs sieben acht</div><div>neun</div><div class=b>zehn</div><div>elf zw\xC3\xB6lf</div>"
    "<div>dreizehn</div><div class=b>vierzehn</div><div>f\xC3\xBCnfzehn</div><div>sechzehn</div>"
    "<div class=b>siebzehn</div><div>achtzehn</div>";

struct Paint : ::testing::Test {
    fixture::Page page;
    PaintOpSlot slot;
    void SetUp() override {
        op_slot_new(slot);
        ASSERT_EQ(gc::root_add(&slot.ops), 0u);
        ASSERT_TRUE(page.build(LONG_PAGE, CW, CH));
    }
    void TearDown() override {
        gc::root_remove(&slot.ops);
        op_slot_free(slot);
        view_scale = {1, 1, 1, 1};
        mal_scheibe_setzen(SCHEIBE_US_VORGABE);
    }
    // The whole area at a device scroll offset, as one band.
    std::vector<uint8_t> whole(double ratio, double scroll) {
        Area a(ratio);
        mal_scheibe_setzen(0);
        (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW / ratio, CH / ratio, scroll / ratio);
        return a.px();
    }
};

// "" when equal, else the rows that differ and how many pixels.
std::string differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return "sizes differ";
    int64_t first = -1, last = -1, n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 4) != 0) {
            const int64_t row = int64_t(i / 4 / CW);
            if (first < 0) first = row;
            last = row;
            n++;
        }
    return n ? std::to_string(n) + " pixels in rows " + std::to_string(first) + ".." + std::to_string(last) : "";
}

uint64_t breaths = 0;
void count_breath() { breaths++; }

TEST_F(Paint, SlicesPaintWhatOneBandPaints) {
    const std::vector<uint8_t> one = whole(1, 40);
    Area a(1);
    vorrang::vorrang_wirt_setzen(count_breath, nullptr);
    breaths = 0;
    mal_scheibe_setzen(SCHEIBE_US_VORGABE);
    EXPECT_GT(paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 40), 0u);
    EXPECT_EQ(breaths, 1u + 6);  // after the ops; 64 + 64 + 22 rows, two breaths each
    EXPECT_EQ(a.px(), one);
    mal_scheibe_setzen(1);  // every slice overruns: 64, 32, 16, 16, ... rows
    breaths = 0;
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 40);
    EXPECT_EQ(breaths, 1u + 2 * 6);  // 64 32 16 16 16 6
    EXPECT_EQ(a.px(), one);
    mal_scheibe_setzen(0);
    breaths = 0;
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 40);
    EXPECT_EQ(breaths, 0u);
    EXPECT_EQ(a.px(), one);
    // With the page's op slot: filled by the first paint, the same pixels from it afterwards.
    mal_scheibe_setzen(SCHEIBE_US_VORGABE);
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 40, &slot);
    EXPECT_NE(slot.ops, nullptr);
    EXPECT_EQ(a.px(), one);
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 40, &slot);
    EXPECT_EQ(a.px(), one);
    vorrang::vorrang_wirt_setzen(nullptr, nullptr);
}

PaintOpSlot* g_slot = nullptr;
uint64_t g_slot_breaths = 0;
void clear_slot_once() {
    if (g_slot_breaths++ == 0) op_slot_clear(*g_slot);
}

// Filling the op slot breathes; input served then that empties the slot (its page changed)
// leaves the ops of the fill out of the slot, and the paint still shows the page whole.
TEST_F(Paint, ASlotEmptiedWhileItFillsTakesNoStaleOps) {
    const std::vector<uint8_t> one = whole(1, 0);
    Area a(1);
    mal_scheibe_setzen(SCHEIBE_US_VORGABE);
    g_slot = &slot;
    g_slot_breaths = 0;
    flow::fl_scheibe_budget(1);
    flow::fl_zwischen_fn(clear_slot_once);
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 0, &slot);
    flow::fl_scheibe_budget(0);
    flow::fl_zwischen_fn(nullptr);
    EXPECT_GT(g_slot_breaths, 0u);
    EXPECT_EQ(slot.ops, nullptr);
    EXPECT_EQ(a.px(), one);
    // Without breaths the slot fills as before.
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 0, &slot);
    EXPECT_NE(slot.ops, nullptr);
    EXPECT_EQ(a.px(), one);
}

TEST_F(Paint, ABlurredLayerPaintsAsOneSlice) {
    ASSERT_TRUE(page.build(std::string(LONG_PAGE) + "<div style='filter:blur(3px)'>weich</div>", CW, CH));
    Area a(1);
    vorrang::vorrang_wirt_setzen(count_breath, nullptr);
    breaths = 0;
    mal_scheibe_setzen(SCHEIBE_US_VORGABE);
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 0);
    vorrang::vorrang_wirt_setzen(nullptr, nullptr);
    EXPECT_EQ(breaths, 1u + 2);
}

TEST_F(Paint, ScrollShiftsPaintWhatAWholePaintPaints) {
    for (double ratio : {1.0, 1.25}) {
        view_scale.dpr = ratio;
        op_slot_clear(slot);
        Area a(ratio);
        mal_scheibe_setzen(0);
        (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW / ratio, CH / ratio, 0);
        double scroll = 0;
        // At 1.25 the painter snaps to whole CSS pixels of the page as shifted, so only offsets of
        // whole CSS pixels (5 device rows) are compared there.
        const std::vector<int64_t> shifts =
            ratio == 1 ? std::vector<int64_t>{37, 60, 1, -20, -77, 149} : std::vector<int64_t>{40, 60, 5, -20, -75, 140};
        for (int64_t shift : shifts) {
            scroll += double(shift);
            ASSERT_EQ(paint_roll(a.p, page.built.root, slot, shift, 0xFFFAFAF0u, CW / ratio, CH, scroll), 1);
            EXPECT_EQ(differing(a.px(), whole(ratio, scroll)), "") << "ratio " << ratio << " at " << scroll;
        }
        EXPECT_EQ(paint_roll(a.p, page.built.root, slot, CH, 0xFFFAFAF0u, CW / ratio, CH, scroll + CH), 0);
        EXPECT_EQ(paint_roll(a.p, page.built.root, slot, 0, 0xFFFAFAF0u, CW / ratio, CH, scroll), 0);
    }
}

TEST_F(Paint, ADamageBandRepaintsItsRowsOnly) {
    const std::vector<uint8_t> want = whole(1, 30);
    Area a(1);
    mal_scheibe_setzen(0);
    (void)paint_band(a.p, page.built.root, 0xFFFFFFFFu, CW, CH, 30);
    canvas::canvas_clear_band(a.c(), 20, 90, 0xFF00FF00u);
    canvas::canvas_clear_band(a.c(), 120, 121, 0xFF0000FFu);
    const uint64_t paints = damage_paints(), rows = damage_rows();
    ASSERT_EQ(paint_damage(a.p, page.built.root, slot, 20, 90, 0xFFFFFFFFu, CW, CH, 30), 1);
    EXPECT_EQ(damage_paints(), paints + 1);
    EXPECT_EQ(damage_rows(), rows + 70);
    std::vector<uint8_t> got = a.px();
    EXPECT_EQ(got[size_t(120) * CW * 4 + 2], 0xFF);  // outside the band: untouched
    canvas::canvas_clear_band(a.c(), 120, 121, 0);
    ASSERT_EQ(paint_damage(a.p, page.built.root, slot, 120, 121, 0xFFFFFFFFu, CW, CH, 30), 1);
    EXPECT_EQ(a.px(), want);
    // Without a page there are no ops.
    PaintOpSlot empty;
    op_slot_new(empty);
    EXPECT_EQ(paint_damage(a.p, nullptr, empty, 0, 10, 0xFFFFFFFFu, CW, CH, 0), 0);
}

TEST(Damage, BandsWidenOverBackdropReads) {
    const double tops[] = {105, 400, 0}, bottoms[] = {300, 420, 2};
    int64_t f = 100, e = 110;
    damage_widen(tops, bottoms, 1, 1, 1000, f, e);
    EXPECT_EQ(f, 100);
    EXPECT_EQ(e, 300);
    // Scaled, clipped to the height, and chained: the second range joins once the first reached it.
    const double t2[] = {100, 40}, b2[] = {900, 101};
    f = 100, e = 110;
    damage_widen(t2, b2, 2, 2, 1000, f, e);
    EXPECT_EQ(f, 80);
    EXPECT_EQ(e, 1000);
    f = 500, e = 510;  // nothing near: unchanged
    damage_widen(tops, bottoms, 3, 1, 1000, f, e);
    EXPECT_EQ(f, 500);
    EXPECT_EQ(e, 510);
}

}  // namespace
