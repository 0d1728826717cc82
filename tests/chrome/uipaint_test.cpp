#include "chrome/uipaint.h"

#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t* B(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

struct Painter {
    UiPainter p;
    Painter(Canvas* c, uint64_t w, uint64_t h) {
        uipaint::painter_new(p);
        EXPECT_TRUE(uipaint::painter_init(p, c, w, h));
        uipaint::painter_set_font(p, uifx::font());
    }
    ~Painter() { uipaint::painter_free(p); }
};

TEST(UiPaint, Utf8Decoding) {
    struct Case {
        std::string bytes;
        uint32_t cp, n;
    } cases[] = {{"\xE9", 0xE9, 1},          {"\xC3\xA9", 0xE9, 2},           {"\xF0\x9F\x98", 0xF618 & 0xFFFF, 3},
                 {"\xE2\x80\xA6", 0x2026, 3}, {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\x80", 0x80, 1}};
    // F0 9F 98 without its fourth byte falls to the three-byte form of its first three bytes.
    cases[2].cp = (0xF0 & 0x0F) << 12 | (0x9F & 0x3F) << 6 | (0x98 & 0x3F);
    for (const Case& c : cases) {
        uint32_t n = 0;
        EXPECT_EQ(uipaint::utf8_at(B(c.bytes.data()), c.bytes.size(), 0, n), c.cp);
        EXPECT_EQ(n, c.n);
    }
}

TEST(UiPaint, RoundShapes) {
    uifx::Surface s(40, 30);
    Painter pt(&s.c, 40, 30);
    // Radius 0: a rectangle with fractional edges blends its edge pixels.
    uipaint::round_rect(pt.p, 0x000000, 2.5, 2, 5, 3, 0);
    EXPECT_EQ(uifx::rgb(s.c, 3, 3), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 2, 3), 0x808080u);
    // A square with radius half its side is a circle: corners stay clear, the middle is filled.
    canvas::canvas_clear(s.c, 0xFFFFFFFF);
    uipaint::round_rect(pt.p, 0x000000, 10, 10, 16, 16, 8);
    EXPECT_EQ(uifx::rgb(s.c, 18, 18), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 10, 10), 0xffffffu);
    EXPECT_EQ(uifx::rgb(s.c, 25, 25), 0xffffffu);
    // A pill: a radius above half the height gives semicircular ends.
    canvas::canvas_clear(s.c, 0xFFFFFFFF);
    uipaint::round_rect(pt.p, 0x000000, 2, 2, 30, 10, 50);
    EXPECT_EQ(uifx::rgb(s.c, 2, 2), 0xffffffu);
    EXPECT_EQ(uifx::rgb(s.c, 17, 2), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 3, 7), 0u);
}

// What round_rect paints over the core does not depend on the ground; a ground-independent
// pixel block of the expected size shows the core is not too small either.
TEST(UiPaint, RoundRectCoreIsPaintedPlainOverAnyGround) {
    struct Case {
        double x, y, w, h, r;
        bool has;
        int64_t x0, y0, x1, y1;
    } cases[] = {
        {2.5, 2, 25, 20, 0, true, 3, 2, 27, 22},       // no radius: the whole pixels of the rectangle
        {2.5, 1.25, 30, 26, 6, true, 3, 8, 32, 21},    // split: the rows between the caps
        {4, 4, 30, 12, 6, false, 0, 0, 0, 0},          // too short to split: all rasterised
        {4, 4, 0, 12, 6, false, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        int64_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        ASSERT_EQ(uipaint::round_rect_core(k.x, k.y, k.w, k.h, k.r, x0, y0, x1, y1), k.has) << k.x << "," << k.y;
        if (!k.has) continue;
        EXPECT_EQ(x0, k.x0);
        EXPECT_EQ(y0, k.y0);
        EXPECT_EQ(x1, k.x1);
        EXPECT_EQ(y1, k.y1);
        uifx::Surface a(40, 30, 0xFFFFFFFF), b(40, 30, 0xFF00FF00);
        Painter pa(&a.c, 40, 30), pb(&b.c, 40, 30);
        uipaint::round_rect(pa.p, 0x123456, k.x, k.y, k.w, k.h, k.r);
        uipaint::round_rect(pb.p, 0x123456, k.x, k.y, k.w, k.h, k.r);
        for (int64_t y = y0; y < y1; y++)
            for (int64_t x = x0; x < x1; x++) {
                ASSERT_EQ(uifx::rgb(a.c, x, y), 0x123456u) << x << "," << y;
                ASSERT_EQ(uifx::rgb(b.c, x, y), 0x123456u) << x << "," << y;
            }
    }
}

TEST(UiPaint, RingHasAHoleUnlessTooThick) {
    uifx::Surface s(40, 30);
    Painter pt(&s.c, 40, 30);
    uipaint::round_ring(pt.p, 0x000000, 2, 2, 20, 20, 4, 2);
    EXPECT_EQ(uifx::rgb(s.c, 12, 2), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 12, 12), 0xffffffu);
    canvas::canvas_clear(s.c, 0xFFFFFFFF);
    uipaint::round_ring(pt.p, 0x000000, 2, 2, 10, 6, 2, 3);
    EXPECT_EQ(uifx::rgb(s.c, 7, 5), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 4, 4), 0u);
}

// Tall shapes are drawn in pieces (caps and a straight middle): no seam where they meet, the same
// fractional edges all the way down, and a ring stays hollow.
TEST(UiPaint, TallShapesHaveNoSeams) {
    uifx::Surface s(40, 80);
    Painter pt(&s.c, 40, 80);
    uipaint::round_rect(pt.p, 0x000000, 2.5, 3.3, 20, 70.4, 6);
    for (int64_t y = 11; y < 66; y++) {
        EXPECT_EQ(uifx::rgb(s.c, 2, y), 0x808080u) << y;  // half the left pixel column
        EXPECT_EQ(uifx::rgb(s.c, 12, y), 0u) << y;
    }
    EXPECT_EQ(uifx::rgb(s.c, 2, 3), 0xffffffu);   // corner
    EXPECT_EQ(uifx::rgb(s.c, 12, 3), 0x4c4c4cu);  // the top edge at y 3.3 covers 0.7 of the row
    EXPECT_EQ(uifx::rgb(s.c, 12, 73), 0x4c4c4cu);  // the bottom edge at 73.7
    EXPECT_EQ(uifx::rgb(s.c, 12, 74), 0xffffffu);
    canvas::canvas_clear(s.c, 0xFFFFFFFF);
    uipaint::round_ring(pt.p, 0x000000, 2, 2, 30, 70, 8, 2);
    for (int64_t y = 12; y < 62; y++) {
        EXPECT_EQ(uifx::rgb(s.c, 2, y), 0u) << y;
        EXPECT_EQ(uifx::rgb(s.c, 3, y), 0u) << y;
        EXPECT_EQ(uifx::rgb(s.c, 4, y), 0xffffffu) << y;
        EXPECT_EQ(uifx::rgb(s.c, 29, y), 0xffffffu) << y;
        EXPECT_EQ(uifx::rgb(s.c, 30, y), 0u) << y;
        EXPECT_EQ(uifx::rgb(s.c, 31, y), 0u) << y;
    }
    EXPECT_EQ(uifx::rgb(s.c, 16, 2), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 16, 70), 0u);
    EXPECT_EQ(uifx::rgb(s.c, 16, 5), 0xffffffu);
    EXPECT_EQ(uifx::rgb(s.c, 2, 2), 0xffffffu);
}

TEST(UiPaint, OnePixelPainterMeasuresButDrawsOnlyPlainRects) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    uifx::Surface s(40, 30);
    Painter pt(&s.c, 1, 1);
    EXPECT_GT(uipaint::run_width(pt.p, uipaint::run_new(14), B("Tamrel"), 6), 20.0);
    uipaint::run_draw(pt.p, uipaint::run_new(14), 0, B("Tamrel"), 6, 2, 20);
    uipaint::round_rect(pt.p, 0, 2, 2, 10, 10, 3);
    EXPECT_EQ(uifx::count(s.c, 0xffffff, 0, 0, 40, 30), 40 * 30);
    uipaint::surface(pt.p, 0, 2, 2, 10, 10);
    EXPECT_EQ(uifx::count(s.c, 0, 0, 0, 40, 30), 100);
}

TEST(UiPaint, MeasuringKernsAndFits) {
    const FontSet* f = uifx::font();
    if (f == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    UiPainter p;
    uipaint::painter_new(p);
    uipaint::painter_set_font(p, f);
    UiRun r = uipaint::run_new(20);
    double v = uipaint::run_width(p, r, B("V"), 1);
    double av = uipaint::run_width(p, r, B("AV"), 2);
    EXPECT_LT(av, uipaint::run_width(p, r, B("A"), 1) + v);  // DejaVu kerns AV
    EXPECT_EQ(uipaint::run_width(p, r, B("AV"), 2), uipaint::advance_of(p, r, 'A', 'V') + v);
    EXPECT_EQ(uipaint::run_fits_upto(p, r, B("AV"), 2, 1.0), 0u);
    EXPECT_EQ(uipaint::run_fits_upto(p, r, B("Hello"), 5, uipaint::run_width(p, r, B("Hello"), 5)), 5u);
    EXPECT_EQ(uipaint::run_fits_upto(p, r, B("\xC3\xA9t\xC3\xA9"), 5, 14.0), 2u);  // stops at the t
    // Without faces: width 0, the whole text fits, nothing drawn.
    FontSet empty;
    metrics::fontset_new(empty);
    uipaint::painter_set_font(p, &empty);
    EXPECT_EQ(uipaint::run_width(p, r, B("AV"), 2), 0.0);
    EXPECT_EQ(uipaint::run_fits_upto(p, r, B("AV"), 2, 1.0), 2u);
    EXPECT_EQ(uipaint::run_draw(p, r, 0, B("AV"), 2, 3.3, 10), 3.3);
}

// The one-walk measure answers the same cut and, bit for bit, the width of the text before it,
// whose last glyph has no kerning towards the cut-off one.
TEST(UiPaint, FitsWidthMatchesFitsThenWidth) {
    const FontSet* f = uifx::font();
    if (f == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    UiPainter p;
    uipaint::painter_new(p);
    uipaint::painter_set_font(p, f);
    const UiRun r = uipaint::run_new(27.3);
    const uint8_t* t = B("AVAWAY To \xC3\x84rger \xE2\x80\x93 Tr\xC3\xBC Vy");
    const uint64_t n = 28;
    const double full = uipaint::run_width(p, r, t, n);
    int cuts_after_kerned_pair = 0;
    for (double lim = -1.0; lim < full + 2.0; lim += 0.37) {
        double w = -1.0;
        const uint64_t k = uipaint::run_fits_width(p, r, t, n, lim, w);
        ASSERT_EQ(k, uipaint::run_fits_upto(p, r, t, n, lim)) << lim;
        ASSERT_EQ(w, uipaint::run_width(p, r, t, k)) << lim;
        cuts_after_kerned_pair += k == 1 || k == 3;
    }
    EXPECT_GT(cuts_after_kerned_pair, 0);
    double w = -1.0;
    EXPECT_EQ(uipaint::run_fits_width(p, r, t, n, full, w), n);
    EXPECT_EQ(w, full);
    FontSet empty;
    metrics::fontset_new(empty);
    uipaint::painter_set_font(p, &empty);
    EXPECT_EQ(uipaint::run_fits_width(p, r, t, n, 1.0, w), n);
    EXPECT_EQ(w, 0.0);
}

TEST(UiPaint, RunDrawRoundsItsStartAndDrawsInsideItsWindow) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    uifx::Surface s(120, 40);
    Painter pt(&s.c, 120, 60);
    UiRun r = uipaint::run_new(14);
    double w = uipaint::run_width(pt.p, r, B("Hallo"), 5);
    EXPECT_EQ(uipaint::run_draw(pt.p, r, 0x102030, B("Hallo"), 5, 10.4, 25), 10.0 + w);
    EXPECT_EQ(uipaint::run_draw(pt.p, r, 0x102030, B("Hallo"), 5, 10.5, 25), 11.0 + w);
    int64_t inked = 0;
    for (int64_t y = 0; y < 40; y++)
        for (int64_t x = 0; x < 120; x++)
            if (uifx::rgb(s.c, x, y) != 0xffffff) {
                inked++;
                EXPECT_GE(x, 10);
                EXPECT_LE(x, int64_t(11 + w + 1));
                EXPECT_GE(y, 25 - 14);
                EXPECT_LE(y, 25 + 4);
            }
    EXPECT_GT(inked, 60);
    EXPECT_EQ(uifx::count(s.c, 0x102030, 0, 0, 120, 40) > 5, true);  // stems at full coverage
}

}  // namespace

// The eight-pixel blend of coverage: every colour byte, backdrop byte and weight gives the byte of
// the canvas's own blend of an opaque colour, in the vector step and the one-by-one step alike.
TEST(UiPaint, EightPixelBlendIsTheCanvasBlend) {
    uint8_t m[8];
    uint8_t a[32], b[32];
    for (uint32_t s = 0; s < 256; s++) {
        const uint32_t argb = 0xFF000000u | s << 16 | (255 - s) << 8 | (s * 7 & 255);
        const uint32_t ow = canvas::opaque_word(argb);
        for (uint32_t d = 0; d < 256; d++) {
            for (uint32_t w0 = 0; w0 < 256; w0 += 8) {
                for (uint32_t j = 0; j < 8; j++) {
                    m[j] = uint8_t(w0 + j);
                    const uint32_t back = d | (d * 3 & 255) << 8 | (255 - d) << 16 | (d ^ 0x5A) << 24;
                    canvas::store_px(a + 4 * j, back);
                }
                __builtin_memcpy(b, a, 32);
                uipaint::blend8(a, m, ow);
                uipaint::blend8_scalar(b, m, ow);
                ASSERT_EQ(0, std::memcmp(a, b, 32)) << s << " " << d << " " << w0;
                if ((s & 15) != 3) continue;
                for (uint32_t j = 0; j < 8; j++) {
                    const uint32_t back = d | (d * 3 & 255) << 8 | (255 - d) << 16 | (d ^ 0x5A) << 24;
                    const uint32_t want = m[j] == 0 ? back : canvas::blend_byte_word(back, argb, m[j]);
                    ASSERT_EQ(canvas::load_px(a + 4 * j), want) << s << " " << d << " " << uint32_t(m[j]);
                }
            }
        }
    }
}

// A kept walk answers the fits of smaller limits as the font does, and drawing from it puts every
// glyph where run_draw_w puts it; a walk too long to keep, or a cut it did not see, falls back.
TEST(UiPaint, KeptWalkFitsAndDrawsAsTheFontDoes) {
    if (uifx::font() == nullptr) GTEST_SKIP() << "no DejaVu Sans";
    uifx::Surface a(400, 40), b(400, 40);
    Painter pa(&a.c, 400, 60), pb(&b.c, 400, 60);
    const UiRun r = uipaint::run_new(17.5);
    const uint8_t* t = B("AVAWAY To \xC3\x84rger \xE2\x80\x93 Tr\xC3\xBC Vy, Kerning");
    const uint64_t n = std::strlen(reinterpret_cast<const char*>(t));
    const double full = uipaint::run_width(pa.p, r, t, n);
    for (double room : {full + 1.0, full, full * 0.7, 33.3, 0.5}) {
        uipaint::UiWalk wk;
        double w1 = -1, w2 = -1;
        const uint64_t k = uipaint::run_fits_walk(pa.p, r, t, n, room, w1, wk);
        ASSERT_EQ(k, uipaint::run_fits_width(pa.p, r, t, n, room, w2)) << room;
        ASSERT_EQ(w1, w2) << room;
        for (double smaller : {room, room * 0.8, room * 0.31, 0.0}) {
            uint64_t kk = 0;
            ASSERT_TRUE(uipaint::walk_fits(wk, n, smaller, kk, w1)) << room << " " << smaller;
            ASSERT_EQ(kk, uipaint::run_fits_width(pa.p, r, t, n, smaller, w2)) << room << " " << smaller;
            ASSERT_EQ(w1, w2) << room << " " << smaller;
            if (kk == 0) continue;
            canvas::canvas_clear(a.c, 0xFFFFFFFF);
            canvas::canvas_clear(b.c, 0xFFFFFFFF);
            const double ea = uipaint::run_draw_walk(pa.p, r, 0x203040, t, kk, 7.3, 28, w1, wk);
            const double eb = uipaint::run_draw_w(pb.p, r, 0x203040, t, kk, 7.3, 28, w2);
            ASSERT_EQ(ea, eb);
            ASSERT_EQ(0, std::memcmp(a.c.pixels, b.c.pixels, size_t(a.c.byte_size))) << room << " " << smaller;
        }
    }
    // More characters than a walk keeps: the fit is still right, the walk says it cannot tell, and
    // drawing from it draws as run_draw_w does.
    std::string lang(uipaint::WALK_MAX + 40, 'i');
    uipaint::UiWalk wk;
    double w1, w2;
    const uint64_t k = uipaint::run_fits_walk(pa.p, r, B(lang.c_str()), lang.size(), 1e9, w1, wk);
    EXPECT_EQ(k, lang.size());
    EXPECT_EQ(w1, uipaint::run_width(pa.p, r, B(lang.c_str()), lang.size()));
    uint64_t kk;
    EXPECT_FALSE(uipaint::walk_fits(wk, lang.size(), 10.0, kk, w2));
    canvas::canvas_clear(a.c, 0xFFFFFFFF);
    canvas::canvas_clear(b.c, 0xFFFFFFFF);
    (void)uipaint::run_draw_walk(pa.p, r, 0x203040, B(lang.c_str()), 30, 2, 28, 300, wk);
    (void)uipaint::run_draw_w(pb.p, r, 0x203040, B(lang.c_str()), 30, 2, 28, 300);
    EXPECT_EQ(0, std::memcmp(a.c.pixels, b.c.pixels, size_t(a.c.byte_size)));
    // run_draw measures and places as run_width and run_draw_w do.
    canvas::canvas_clear(a.c, 0xFFFFFFFF);
    canvas::canvas_clear(b.c, 0xFFFFFFFF);
    EXPECT_EQ(uipaint::run_draw(pa.p, r, 0x203040, t, n, 3.6, 30),
              uipaint::run_draw_w(pb.p, r, 0x203040, t, n, 3.6, 30, full));
    EXPECT_EQ(0, std::memcmp(a.c.pixels, b.c.pixels, size_t(a.c.byte_size)));
}

// The coverage fill gives every pixel the canvas's blend of its coverage byte: empty, full and
// mixed blocks of eight, and the pixels after the last whole block, over a ground of many colours.
TEST(UiPaint, CoverageFillBlendsEachPixelByItsByte) {
    const int64_t cw = 90, ch = 40, w = 77, h = 30, ox = 5, oy = 3;
    uifx::Surface s(cw, ch);
    for (int64_t y = 0; y < ch; y++)
        for (int64_t x = 0; x < cw; x++)
            canvas::canvas_set_raw(s.c, x, y, 0xFF000000u | uint32_t(x * 2654435761u + y * 40503u) >> 8);
    std::vector<uint8_t> ground(s.c.pixels, s.c.pixels + s.c.byte_size);
    Painter pt(&s.c, cw, ch);
    std::vector<double> cells(raster::raster_bytes_needed(w, h) / 8);
    Raster ref;
    raster::raster_new(ref);
    raster::raster_attach(ref, cells.data(), cells.size() * 8);
    ASSERT_TRUE(raster::raster_begin(ref, w, h, ox, oy));
    ASSERT_TRUE(raster::raster_begin(pt.p.raster, w, h, ox, oy));
    for (Raster* r : {&ref, &pt.p.raster}) {
        raster::raster_line(*r, 6.3, 4, 60.7, 9.2);  // a wide triangle: mixed edges, a full middle
        raster::raster_line(*r, 60.7, 9.2, 10.1, 27.5);
        raster::raster_line(*r, 10.1, 27.5, 6.3, 4);
        raster::raster_line(*r, 70.2, 5, 81.9, 5);  // a box reaching past the last whole block
        raster::raster_line(*r, 81.9, 5, 81.9, 20.5);
        raster::raster_line(*r, 81.9, 20.5, 70.2, 20.5);
        raster::raster_line(*r, 70.2, 20.5, 70.2, 5);
    }
    std::vector<uint8_t> mask(size_t(w * h));
    raster::raster_finish_mask(ref, mask.data(), w);
    const uint32_t argb = 0xFF3A7BC4u;
    uipaint::fill_raster(pt.p, argb & 0xFFFFFF, ox, oy);
    int64_t mixed = 0, full = 0;
    for (int64_t y = 0; y < ch; y++)
        for (int64_t x = 0; x < cw; x++) {
            const uint32_t back = canvas::load_px(ground.data() + (y * cw + x) * 4);
            const int64_t mx = x - ox, my = y - oy;
            const uint32_t v = mx >= 0 && mx < w && my >= 0 && my < h ? mask[size_t(my * w + mx)] : 0;
            const uint32_t want = v == 0 ? back : canvas::blend_byte_word(back, argb, v);
            ASSERT_EQ(canvas::load_px(s.c.pixels + (y * cw + x) * 4), want) << x << "," << y;
            mixed += v > 0 && v < 255;
            full += v == 255;
        }
    EXPECT_GT(mixed, 50);
    EXPECT_GT(full, 200);
}
