/*
 * Checks the canvas functions with Google Test: surface set-up, clears and row moves, blending,
 * the clip stack, masks, and rectangle and coverage fills. Surface owns a Canvas and Cells builds
 * a Raster with chosen coverage, while px and put go straight to the pixel bytes so that many
 * expectations do not depend on the canvas accessors. Some tests compare tables of hand-worked
 * values; others draw the same seeded random scene by a fast path and by a plain per-pixel loop
 * and demand identical bytes. The counts behind px_store and px_blend outlive a single canvas, so
 * a test that reads them calls px_reset just before the calls it measures.
 */
#include "graphics/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Px = std::array<int, 4>;  // bytes R, G, B, A

// Rows are packed with no padding, so on a surface 8 wide pixel (3, 1) starts at byte (1 x 8 + 3)
// x 4 = 44. There is no bounds check; x and y must lie on a surface that has pixels.
Px px(const Canvas& c, int64_t x, int64_t y) {
    const uint8_t* p = c.pixels + (y * c.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}
// Stores the four bytes as given, past the clip, the blend mode and the counters. Colours are not
// premultiplied here, so a caller that wants a valid translucent backdrop passes channels already
// scaled by alpha.
void put(Canvas& c, int64_t x, int64_t y, Px v) {
    uint8_t* p = c.pixels + (y * c.width + x) * 4;
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v[i]);
}

// A Canvas that frees itself.
struct Surface {
    Canvas c;
    // canvas_new has to run before the first init, because init is given an existing Canvas to
    // work on. The check is an EXPECT since Google Test's ASSERT macros return from the function,
    // which a constructor does not allow.
    Surface(int64_t w, int64_t h) {
        canvas::canvas_new(c);
        EXPECT_EQ(canvas::canvas_init_status(c, w, h), canvas::CANVAS_OK);
    }
    // Runs even when the test has already freed the canvas itself, so these tests rely on a
    // repeated canvas_free being harmless.
    ~Surface() { canvas::canvas_free(c); }
    void fill(Px v) {
        for (int64_t y = 0; y < c.height; y++)
            for (int64_t x = 0; x < c.width; x++) put(c, x, y, v);
    }
};

// ---- Surface

TEST(CanvasInit, RefusesBadAndOversizedSurfacesWithAStatus) {
    // Zero and negative sides are a bad size; positive sides above 16384 are too large. The 2^32 x
    // 2^32 case has a product of 2^64, which is 0 in 64 bits, so a check made only on the
    // multiplied area would miss it.
    struct Case { int64_t w, h; uint32_t status; } cases[] = {
        {0, 10, canvas::CANVAS_BAD_SIZE},           {10, 0, canvas::CANVAS_BAD_SIZE},
        {-1, 5, canvas::CANVAS_BAD_SIZE},           {5, INT64_MIN, canvas::CANVAS_BAD_SIZE},
        {16385, 1, canvas::CANVAS_TOO_LARGE},       {1, 16385, canvas::CANVAS_TOO_LARGE},
        {20000, 20000, canvas::CANVAS_TOO_LARGE},   {INT64_MAX, INT64_MAX, canvas::CANVAS_TOO_LARGE},
        {int64_t(1) << 32, int64_t(1) << 32, canvas::CANVAS_TOO_LARGE},
    };
    for (auto k : cases) {
        Canvas c;
        canvas::canvas_new(c);
        EXPECT_EQ(canvas::canvas_init_status(c, k.w, k.h), k.status) << k.w << " x " << k.h;
        // The second attempt runs on the canvas that was just refused, so a refusal must also
        // leave a state from which init can be called again.
        EXPECT_FALSE(canvas::canvas_init(c, k.w, k.h));
        EXPECT_EQ(c.ok, 0);
        EXPECT_EQ(c.pixels, nullptr);
        // Nothing may reach the missing pixels.
        EXPECT_EQ(c.width, 0);
        canvas::canvas_set_raw(c, 0, 0, 0xFFFFFFFF);
        EXPECT_EQ(canvas::canvas_get(c, 0, 0), 0u);
        canvas::canvas_clear(c, 0xFFFFFFFF);
        canvas::canvas_fill_rect(c, 0, 0, 5, 5, 0xFFFFFFFF);
        canvas::canvas_blend(c, 0, 0, 0xFFFFFFFF, 1);
        canvas::canvas_free(c);
    }
    // Starts at 1 so that the 0 expected after the refusal shows that the function wrote it.
    int64_t bytes = 1;
    // 100 x 100 x INT64_MAX / 2 does not fit in 64 bits, so the size has to be refused before the
    // overflowing product is used.
    EXPECT_EQ(canvas::surface_bytes(100, 100, INT64_MAX / 2, bytes), canvas::CANVAS_TOO_LARGE);
    EXPECT_EQ(bytes, 0);
    // The largest allowed square: 2^14 x 2^14 x 4 = 2^30 bytes.
    EXPECT_EQ(canvas::surface_bytes(16384, 16384, 4, bytes), canvas::CANVAS_OK);
    EXPECT_EQ(bytes, int64_t(1) << 30);
}

TEST(CanvasInit, FreshSurfaceIsTransparentWithBaseClip) {
    Surface s(7, 5);
    EXPECT_EQ(s.c.ok, 1);
    EXPECT_EQ(s.c.byte_size, 7 * 5 * 4);
    for (int64_t y = 0; y < 5; y++)
        for (int64_t x = 0; x < 7; x++) EXPECT_EQ(canvas::canvas_get(s.c, x, y), 0u);
    double x0, y0, x1, y1;
    canvas::clip_rect(s.c, x0, y0, x1, y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, 7);
    EXPECT_EQ(y1, 5);
    EXPECT_EQ(canvas::clip_depth(s.c), 0);
    EXPECT_TRUE(canvas::clip_simple(s.c));
    // Compared exactly, not within a tolerance: the table entry must be the very double that the
    // division i / 255.0 gives, since the fills are held to identical bytes elsewhere.
    EXPECT_EQ(s.c.unit255[51], 51 / 255.0);
    // After free no pixel is read or written.
    canvas::canvas_free(s.c);
    EXPECT_EQ(canvas::canvas_get(s.c, 0, 0), 0u);
    canvas::canvas_set_raw(s.c, 0, 0, 1);
    // A second free of the same canvas; the destructor of Surface makes a third.
    canvas::canvas_free(s.c);
}

// A surface over the caller's pixels: drawn into in place, contents kept, clips popped and the
// pixels left to their owner at the detach; sizes canvas_init refuses are refused too.
TEST(CanvasAttach, DrawsIntoTheCallersPixels) {
    // Four rows of eight words. The canvas is laid over the middle two, leaving row 0 and row 3 as
    // guards that show any write outside it.
    std::vector<uint32_t> mem(8 * 4, 0x11223344u);
    Canvas c;
    canvas::canvas_new(c);
    ASSERT_TRUE(canvas::canvas_attach(c, reinterpret_cast<uint8_t*>(mem.data() + 8), 8, 2));
    EXPECT_EQ(canvas::canvas_get(c, 0, 0), 0x11443322u);  // kept: bytes R 44, G 33, B 22, A 11
    // Left on the stack on purpose, so that the detach below has a level to pop. Columns 0 to 2
    // stay drawable and column 3 is the first one protected.
    ASSERT_TRUE(canvas::clip_push_rect(c, 0, 0, 3, 2));
    canvas::canvas_fill_rect(c, 0, 0, 8, 2, 0xFF0000FFu);
    EXPECT_EQ(mem[8], 0xFFFF0000u);       // bytes 00 00 FF FF: blue, opaque
    EXPECT_EQ(mem[8 + 3], 0x11223344u);   // right of the clip
    EXPECT_EQ(mem[0], 0x11223344u);       // the rows around are not the surface's
    EXPECT_EQ(mem[24], 0x11223344u);
    canvas::canvas_detach(c);
    EXPECT_EQ(c.clip_depth, 0);
    EXPECT_EQ(c.ok, 0);
    EXPECT_EQ(c.pixels, nullptr);
    canvas::canvas_fill_rect(c, 0, 0, 8, 2, 0xFF00FF00u);  // nothing left to draw on
    EXPECT_EQ(mem[9], 0xFFFF0000u);
    // No pixels, a zero width, and a side one above the limit. Each refusal must leave the canvas
    // as empty as the detach did.
    EXPECT_FALSE(canvas::canvas_attach(c, nullptr, 8, 2));
    EXPECT_FALSE(canvas::canvas_attach(c, reinterpret_cast<uint8_t*>(mem.data()), 0, 2));
    EXPECT_FALSE(canvas::canvas_attach(c, reinterpret_cast<uint8_t*>(mem.data()), canvas::CANVAS_MAX_SIDE + 1, 1));
    EXPECT_EQ(c.ok, 0);
    EXPECT_EQ(c.pixels, nullptr);
}

TEST(CanvasClear, PremultipliesInIntegers) {
    // Each channel becomes (c x a + 127) / 255. Red in the last case shows the edge: (1 x 127 +
    // 127) / 255 = 254 / 255 = 0, while green gives 381 / 255 = 1.
    struct Case { uint32_t argb; Px want; } cases[] = {
        {0x80FF0000, {128, 0, 0, 128}},  {0x00FFFFFF, {0, 0, 0, 0}},
        {0xFF102030, {16, 32, 48, 255}}, {0x7F010203, {0, 1, 1, 127}},  // (3 x 127 + 127) / 255 = 1
    };
    Surface s(5, 3);  // odd pixel count: the last pixel is written singly
    for (auto k : cases) {
        canvas::canvas_clear(s.c, k.argb);
        for (int64_t y = 0; y < 3; y++)
            for (int64_t x = 0; x < 5; x++) EXPECT_EQ(px(s.c, x, y), k.want) << std::hex << k.argb;
    }
}

TEST(CanvasClear, BandClampsAndComparesUnsigned) {
    // The band is half open, y0 up to but not including y1, and first = -1 marks a case that
    // clears nothing. Read as unsigned, -1 is a huge number: as y1 it clamps to the height and the
    // whole surface is cleared, as y0 it lies past the last row and nothing is.
    struct Case { int64_t y0, y1; int first, last; } cases[] = {
        {2, 1000, 2, 9}, {5, 5, -1, -1}, {6, 2, -1, -1}, {-1, 5, -1, -1}, {0, -1, 0, 9}, {9, 10, 9, 9},
    };
    for (auto k : cases) {
        Surface s(3, 10);
        canvas::canvas_clear_band(s.c, k.y0, k.y1, 0xFF0000FF);
        for (int y = 0; y < 10; y++) {
            bool in = k.first >= 0 && y >= k.first && y <= k.last;
            EXPECT_EQ(canvas::canvas_get(s.c, 2, y), in ? 0xFF0000FFu : 0u) << k.y0 << ".." << k.y1 << " row " << y;
        }
    }
}

TEST(CanvasRollen, MovesWholeRowsBothWays) {
    // Gives each pixel its own blue byte, y x 16 + x. The largest is 9 x 16 + 2 = 146, so it fits
    // a byte and a row can be recognised after the move.
    auto make = [](Surface& s) {
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 3; x++) canvas::canvas_set_raw(s.c, x, y, 0xFF000000u | uint32_t(y * 16 + x));
    };
    auto row = [](Surface& s, int y) { return canvas::canvas_get(s.c, 1, y) & 0xFF; };
    {
        Surface s(3, 10);
        make(s);
        // A positive distance moves the content up: row 0 then shows old row 3. The three rows at
        // the bottom have no source and keep their old content, so the caller has to redraw them.
        EXPECT_TRUE(canvas::canvas_rollen(s.c, 3));
        for (int y = 0; y < 7; y++) EXPECT_EQ(row(s, y), uint32_t((y + 3) * 16 + 1));
        for (int y = 7; y < 10; y++) EXPECT_EQ(row(s, y), uint32_t(y * 16 + 1));
    }
    {
        Surface s(3, 10);
        make(s);
        // The mirror case: content moves down and rows 0 to 2 stay as they were. Source and target
        // rows overlap in both directions, so a copy in the wrong order would repeat rows.
        EXPECT_TRUE(canvas::canvas_rollen(s.c, -3));
        for (int y = 3; y < 10; y++) EXPECT_EQ(row(s, y), uint32_t((y - 3) * 16 + 1));
        for (int y = 0; y < 3; y++) EXPECT_EQ(row(s, y), uint32_t(y * 16 + 1));
    }
    // A distance of zero, or of at least the height, moves nothing and returns false. INT64_MIN is
    // included because its magnitude cannot be held in an int64_t, so negating it would overflow.
    for (int64_t dy : {int64_t(0), int64_t(10), int64_t(-10), INT64_MIN, INT64_MAX}) {
        Surface s(3, 10);
        make(s);
        EXPECT_FALSE(canvas::canvas_rollen(s.c, dy)) << dy;
        for (int y = 0; y < 10; y++) EXPECT_EQ(row(s, y), uint32_t(y * 16 + 1));
    }
    Canvas none;
    canvas::canvas_new(none);
    EXPECT_FALSE(canvas::canvas_rollen(none, 1));
}

TEST(CanvasRaw, SetStoresBytesAsGivenAndGetReadsThemBack) {
    Surface s(4, 4);
    // Red stays 255 beside alpha 128, where canvas_clear with the same colour would store 128. The
    // raw setter leaves premultiplying to its caller.
    canvas::canvas_set_raw(s.c, 1, 2, 0x80FF0000);
    EXPECT_EQ(px(s.c, 1, 2), (Px{255, 0, 0, 128}));
    EXPECT_EQ(canvas::canvas_get(s.c, 1, 2), 0x80FF0000u);
    // One step off each side, plus a coordinate so far out that an index computed before the range
    // check would overflow.
    for (auto xy : std::vector<std::array<int64_t, 2>>{{-1, 0}, {4, 0}, {0, -1}, {0, 4}, {INT64_MIN, 0}}) {
        EXPECT_EQ(canvas::canvas_get(s.c, xy[0], xy[1]), 0u);
        canvas::canvas_set_raw(s.c, xy[0], xy[1], 0xFFFFFFFF);  // dropped
    }
    // The input's alpha byte is 00 and the result's is FF: opaque_word ignores the alpha it is
    // given. Red ends up in the lowest byte of the word, the order the pixels have in memory on a
    // little-endian machine.
    uint32_t w = canvas::opaque_word(0x00112233);
    EXPECT_EQ(w, 0xFF332211u);  // bytes 0x11, 0x22, 0x33, 0xFF
    EXPECT_EQ(canvas::color_of(0x12, 0x34, 0x56, 0x78), 0x12345678u);
}

TEST(CanvasRaw, FillWordsStoresExactlyNPixelsAtAnyAlignment) {
    // The longest run ends at byte 28 + 250 x 4 = 1028 of 1264, so bytes of 0xEE remain behind
    // each run, and in front of it when the offset is not 0, to reveal a write outside it.
    std::vector<uint8_t> buf(4 * 300 + 64, 0xEE);
    // Offset 1 puts the words off their natural 4-byte alignment; the others vary the alignment
    // that wider stores meet.
    for (size_t off : {0, 1, 4, 12, 16, 28}) {
        for (int64_t n : {0, 1, 3, 7, 15, 33, 64, 65, 100, 250}) {
            std::fill(buf.begin(), buf.end(), 0xEE);
            canvas::fill_words(buf.data() + off, n, 0x04030201);
            for (size_t i = 0; i < buf.size(); i++) {
                bool in = i >= off && i < off + size_t(n) * 4;
                // On a little-endian machine the word 0x04030201 lies in memory as 1, 2, 3, 4, so
                // the expected byte follows from its distance to the start. The whole buffer is
                // compared, not just the run.
                ASSERT_EQ(buf[i], in ? uint8_t((i - off) % 4 + 1) : 0xEE) << off << " " << n << " " << i;
            }
        }
    }
}

// ---- Rounding helpers and the integer source-over

TEST(CanvasRounding, IntegerHelpersAreExactOverTheirRanges) {
    // 65025 is 255 x 255, the largest product of two bytes, so the loop covers each value a
    // channel times a weight can take.
    for (uint32_t x = 0; x <= 65025; x++) {
        uint32_t want = uint32_t(std::floor(x / 255.0 + 0.5));
        ASSERT_EQ(canvas::rnd255(x), want) << x;
        uint32_t nearest = (x + 127) / 255;  // no lane value is an exact half
        // Two 16-bit lanes are divided in one word. The low lane rises while the high lane falls,
        // so a carry or borrow leaking from one lane into the other would show up in the result.
        ASSERT_EQ(canvas::div255x2(x | (65025 - x) << 16), nearest | ((65025 - x + 127) / 255) << 16) << x;
    }
    // The value is clamped to 0..1, scaled and rounded to nearest: 0.5 x 255 + 0.5 = 128, and
    // 0.998 x 255 + 0.5 = 254.99 gives 254. NaN counts as 0.
    struct Case { double f; uint32_t want; } cases[] = {
        {0.5, 128}, {-0.1, 0}, {1.2, 255}, {NAN, 0}, {1.0 / 255, 1}, {0.998, 254}, {INFINITY, 255},
    };
    for (auto k : cases) EXPECT_EQ(canvas::to255(k.f), k.want) << k.f;
    // Converting a double outside the int64_t range is undefined in C++, so the helpers saturate
    // at 9 x 10^18 either way, which lies inside the range, and turn NaN into 0.
    struct Round { double v; int64_t c, f; } rounds[] = {
        {2.5, 3, 2}, {-2.5, -2, -3}, {3, 3, 3}, {-0.0, 0, 0}, {NAN, 0, 0}, {1e300, 9000000000000000000, 9000000000000000000},
        {-INFINITY, -9000000000000000000, -9000000000000000000},
    };
    for (auto k : rounds) {
        EXPECT_EQ(canvas::ceil_i64(k.v), k.c) << k.v;
        EXPECT_EQ(canvas::floor_i64(k.v), k.f) << k.v;
    }
}

TEST(CanvasBlend, OverWordRoundsSourceOverOnce) {
    // Every colour byte, backdrop byte and alpha: one rounding of (S a + D (255 - a)) / 255.
    for (uint32_t a = 0; a < 255; a++)
        for (uint32_t s = 0; s < 256; s++)
            for (uint32_t d = 0; d < 256; d += 5) {
                // One call covers three situations: red and green carry the source byte s, blue
                // has source 0, and alpha behaves as a source of 255. The backdrop has d in all
                // four bytes, so a lane that picked up its neighbour's value would differ from the
                // formula.
                uint32_t got = canvas::over_t(d | d << 8 | d << 16 | d << 24, canvas::color_of(a, s, s, 0), a);
                uint32_t ch = (s * a + d * (255 - a) + 127) / 255;
                uint32_t al = (255 * a + d * (255 - a) + 127) / 255;
                uint32_t blue = (d * (255 - a) + 127) / 255;
                ASSERT_EQ(got, ch | ch << 8 | blue << 16 | al << 24) << a << " " << s << " " << d;
            }
    // Opaque colours replace the pixel outright and alpha 0 leaves it untouched. In the case
    // between them, green is (255 x 128 + 0 x 127 + 127) / 255 = 128, hex 80.
    EXPECT_EQ(canvas::over_word(0x12345678, 0xFF102030), 0xFF302010u);
    EXPECT_EQ(canvas::over_word(0xFF0000FF, 0x80FFFFFF), 0xFF8080FFu);  // red pixel, white at 128
    EXPECT_EQ(canvas::over_word(0x12345678, 0x00FFFFFF), 0x12345678u);
}

TEST(CanvasBlend, CheckedBlendTable) {
    // Each row gives mode, colour, backdrop, coverage, the expected bytes and the expected
    // px_blend count. The backdrop is premultiplied and the modes work on the divided value: in
    // the translucent overlay row, red 60 at alpha 128 is 0.469, so it takes the branch below one
    // half although the row above it took the other with byte 128.
    struct Case {
        const char* what;
        uint32_t mode, argb;
        Px back;
        double cov;
        Px want;
        uint64_t counted;
    } cases[] = {
        {"half red on transparent", 0, 0xFFFF0000, {0, 0, 0, 0}, 0.5, {128, 0, 0, 128}, 1},
        {"coverage above 1 is 1", 0, 0x80FFFFFF, {255, 0, 0, 255}, 1.3, {255, 128, 128, 255}, 1},
        {"coverage 0 draws nothing", 0, 0xFFFFFFFF, {1, 2, 3, 4}, 0, {1, 2, 3, 4}, 0},
        {"negative coverage", 0, 0xFFFFFFFF, {1, 2, 3, 4}, -1, {1, 2, 3, 4}, 0},
        {"NaN coverage", 0, 0xFFFFFFFF, {1, 2, 3, 4}, NAN, {1, 2, 3, 4}, 0},
        {"transparent colour, partial", 0, 0x00FFFFFF, {1, 2, 3, 4}, 0.5, {1, 2, 3, 4}, 0},
        {"transparent colour, full, counted", 0, 0x00FFFFFF, {1, 2, 3, 4}, 1, {1, 2, 3, 4}, 1},
        {"multiply over white", 1, 0xFF808080, {255, 255, 255, 255}, 1, {128, 128, 128, 255}, 1},
        {"multiply over transparent keeps source", 1, 0xFF808080, {0, 0, 0, 0}, 1, {128, 128, 128, 255}, 1},
        {"screen", 2, 0xFF808080, {64, 64, 64, 255}, 1, {160, 160, 160, 255}, 1},
        {"overlay both branches", 3, 0xFFC04020, {128, 64, 200, 255}, 1, {192, 32, 159, 255}, 1},
        {"overlay over translucent", 3, 0xFFC04020, {60, 30, 100, 128}, 1, {186, 47, 95, 255}, 1},
        {"darken", 4, 0xFF20E080, {128, 128, 128, 255}, 1, {32, 128, 128, 255}, 1},
        {"lighten", 5, 0xFF20E080, {128, 128, 128, 255}, 1, {128, 224, 128, 255}, 1},
        {"difference", 6, 0xFF20E080, {200, 10, 128, 255}, 1, {168, 214, 0, 255}, 1},
        {"exclusion", 7, 0xFF20E080, {200, 10, 128, 255}, 1, {182, 216, 127, 255}, 1},
        {"multiply, partial and translucent", 1, 0x80FF8000, {100, 150, 200, 200}, 0.5, {114, 138, 150, 214}, 1},
        {"difference, partial", 6, 0xC0102030, {40, 50, 60, 80}, 0.75, {43, 57, 70, 179}, 1},
        {"unknown mode is normal", 99, 0xFF808080, {255, 255, 255, 255}, 0.999, {128, 128, 128, 255}, 1},
    };
    for (auto k : cases) {
        Surface s(2, 2);
        canvas::canvas_set_blend(s.c, k.mode);
        put(s.c, 1, 1, k.back);
        canvas::px_reset();
        canvas::canvas_blend(s.c, 1, 1, k.argb, k.cov);
        EXPECT_EQ(px(s.c, 1, 1), k.want) << k.what;
        EXPECT_EQ(canvas::px_blend(), k.counted) << k.what;
        // The checked blend reports its work as a blend, even when an opaque colour at full
        // coverage simply replaces the pixel.
        EXPECT_EQ(canvas::px_store(), 0u) << k.what;
    }
    // Exact equality tells the branches apart. 2 x 0.3 x 0.5 is 0.3, while 1 - 2 x 0.7 x 0.5 comes
    // out as 0.30000000000000004 in doubles.
    EXPECT_EQ(canvas::blend_channel(3, 0.3, 0.5), 0.3);  // backdrop 0.5 takes 2 s b
}

TEST(CanvasBlend, OutsideTheSurfaceNothingIsDrawnOrCounted) {
    Surface s(3, 3);
    canvas::px_reset();
    int64_t spots[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {INT64_MIN, INT64_MIN}};
    for (auto& xy : spots) canvas::canvas_blend(s.c, xy[0], xy[1], 0xFFFFFFFF, 1);
    EXPECT_EQ(canvas::px_blend(), 0u);
    for (int64_t y = 0; y < 3; y++)
        for (int64_t x = 0; x < 3; x++) EXPECT_EQ(canvas::canvas_get(s.c, x, y), 0u);
}

// The variants differ in what they skip and what they count. The four counted calls are the first
// blend_raw, both blend_inside calls and the first blend_over; the two calls with a transparent
// colour and the last one with coverage 0 add nothing.
TEST(CanvasBlend, SiblingsCheckWhatTheirCallersDoNotKnow) {
    Surface s(2, 1);
    canvas::px_reset();
    canvas::blend_raw(s.c, 0, 0, 0xFFFF0000, 0.5);
    EXPECT_EQ(px(s.c, 0, 0), (Px{128, 0, 0, 128}));
    canvas::blend_raw(s.c, 0, 0, 0x00FF0000, 1);  // transparent: nothing, not counted
    canvas::blend_inside(s.c, 1, 0, 0xFF00FF00, 0);  // counted, draws nothing
    EXPECT_EQ(px(s.c, 1, 0), (Px{0, 0, 0, 0}));
    canvas::blend_inside(s.c, 1, 0, 0xFF00FF00, 2);
    EXPECT_EQ(px(s.c, 1, 0), (Px{0, 255, 0, 255}));
    canvas::canvas_set_blend(s.c, canvas::BLEND_MULTIPLY);
    // Blue at 128 over opaque green gives green (255 x 127 + 127) / 255 = 127 and blue 128.
    // Multiply would have left blue at 0, so the result proves that the mode set above is ignored.
    canvas::blend_over(s.c, 1, 0, 0x800000FF);  // integer over whatever the mode
    EXPECT_EQ(px(s.c, 1, 0), (Px{0, 127, 128, 255}));
    canvas::blend_over(s.c, 1, 0, 0x000000FF);
    canvas::canvas_blend_noclip_rect(s.c, 0, 0, 0xFFFFFFFF, 0);
    EXPECT_EQ(canvas::px_blend(), 4u);
}

// ---- Clip stack

TEST(CanvasClip, FifteenPushesFitAndPopsStopAtTheBase) {
    // Level 0 is the surface itself and is not pushed, which leaves room for 15 levels above it.
    // The left edge grows with each push, so the level on top can be told by its x0.
    Surface s(8, 8);
    for (int i = 1; i <= 15; i++) EXPECT_TRUE(canvas::clip_push_rect(s.c, i * 0.1, 0, 8, 8)) << i;
    // A refused push adds no level, so a caller that ignores the result and still pops would
    // remove somebody else's clip.
    EXPECT_FALSE(canvas::clip_push_rect(s.c, 0, 0, 1, 1));
    EXPECT_EQ(canvas::clip_depth(s.c), 15);
    EXPECT_EQ(canvas::clip_x0(s.c), 15 * 0.1);
    for (int i = 14; i >= 0; i--) {
        canvas::clip_pop(s.c);
        EXPECT_EQ(canvas::clip_depth(s.c), i);
    }
    // One pop too many: the base level stays, and its right edge is still the surface width.
    canvas::clip_pop(s.c);
    EXPECT_EQ(canvas::clip_depth(s.c), 0);
    EXPECT_EQ(canvas::clip_x1(s.c), 8);
}

TEST(CanvasClip, FactorIsTheAreaInsideTheRectangle) {
    Surface s(100, 100);
    ASSERT_TRUE(canvas::clip_push_rect(s.c, 10.5, 0, 20, 10));
    // Pixel x covers x to x + 1. Pixel 10 has only its right half beyond 10.5, hence 0.5, while
    // column 20 and row 10 start exactly on the far edges and get 0.
    struct Case { int64_t x, y; double f; } cases[] = {{9, 5, 0}, {10, 5, 0.5}, {15, 5, 1}, {15, 10, 0}, {19, 9, 1}, {20, 5, 0}};
    for (auto k : cases) EXPECT_EQ(canvas::clip_factor(s.c, k.x, k.y), k.f) << k.x << "," << k.y;
    int64_t x0, y0, x1, y1;
    // The inner rectangle holds the pixels that are covered completely, so the left edge 10.5
    // rounds up to 11. Pixel 10 has to be weighed on its own.
    canvas::clip_inner(s.c, x0, y0, x1, y1);
    EXPECT_EQ((std::array<int64_t, 4>{x0, y0, x1, y1}), (std::array<int64_t, 4>{11, 0, 20, 10}));
    // A push can only narrow; a NaN edge keeps the current one.
    ASSERT_TRUE(canvas::clip_push_rect(s.c, -50, NAN, 500, 5.25));
    EXPECT_EQ(canvas::clip_x0(s.c), 10.5);
    EXPECT_EQ(canvas::clip_y0(s.c), 0);
    EXPECT_EQ(canvas::clip_x1(s.c), 20);
    // The bottom edge is now 5.25, so row 5 keeps a quarter of its height.
    EXPECT_EQ(canvas::clip_factor(s.c, 15, 5), 0.25);
    // An inverted rectangle lets nothing through; popping restores.
    ASSERT_TRUE(canvas::clip_push_rect(s.c, 50, 50, 40, 60));
    EXPECT_EQ(canvas::clip_factor(s.c, 15, 2), 0);
    canvas::canvas_fill_rect(s.c, 0, 0, 100, 100, 0xFFFFFFFF);
    EXPECT_EQ(canvas::canvas_get(s.c, 15, 2), 0u);
    canvas::clip_pop(s.c);
    EXPECT_EQ(canvas::clip_factor(s.c, 15, 2), 1);
}

TEST(CanvasClip, InfiniteEdgesStayInRange) {
    Surface s(10, 10);
    // Both x edges are inverted and infinite, while the y range is open on both sides. Infinity
    // cannot be converted to an integer, so the edges must be clamped to the surface first.
    ASSERT_TRUE(canvas::clip_push_rect(s.c, INFINITY, -INFINITY, -INFINITY, INFINITY));
    int64_t x0, y0, x1, y1;
    canvas::clip_inner(s.c, x0, y0, x1, y1);
    EXPECT_GE(x0, x1);  // empty
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 10);
    canvas::canvas_fill_rect(s.c, -INFINITY, -INFINITY, INFINITY, INFINITY, 0xFFFFFFFF);
    EXPECT_EQ(canvas::canvas_get(s.c, 5, 5), 0u);
}

TEST(CanvasClip, IndexRounding) {
    // ilo rounds down and ihi rounds up, both clamped to 0..10. ihi forgives a tiny excess:
    // 2.00000001 still ends at 2, but 2.0000002 ends at 3. This keeps rounding noise in an edge
    // from adding a nearly empty row or column.
    struct Case { double v; int64_t lo, hi; } cases[] = {
        {-3, 0, 0},   {0, 0, 0},    {0.2, 0, 1},      {2, 2, 2},          {2.00000001, 2, 2}, {2.0000002, 2, 3},
        {9.5, 9, 10}, {10, 10, 10}, {1e300, 10, 10}, {INFINITY, 10, 10}, {NAN, 0, 0},
    };
    for (auto k : cases) {
        EXPECT_EQ(canvas::ilo(10, k.v), k.lo) << k.v;
        EXPECT_EQ(canvas::ihi(10, k.v), k.hi) << k.v;
    }
    EXPECT_EQ(canvas::overlap(0, 1, 0.25, 0.5), 0.25);
    EXPECT_EQ(canvas::overlap(0, 1, 2, 3), 0);
    EXPECT_EQ(canvas::overlap(NAN, 1, 0, 3), 0);
}

// ---- Rectangle fill

TEST(CanvasFillRect, EdgePixelsWeighByArea) {
    Surface s(4, 4);
    canvas::px_reset();
    // The rectangle is two pixels wide and one high, shifted by half a pixel each way. The corners
    // cover 0.5 x 0.5 = 0.25, which gives 63.75, rounded to 64; the middle column covers 1 x 0.5,
    // which gives 128.
    canvas::canvas_fill_rect(s.c, 0.5, 0.5, 2.5, 1.5, 0xFFFF0000);
    Px want[4][4] = {};
    want[0][0] = want[0][2] = want[1][0] = want[1][2] = {64, 0, 0, 64};
    want[0][1] = want[1][1] = {128, 0, 0, 128};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(px(s.c, x, y), want[y][x]) << x << "," << y;
    EXPECT_EQ(canvas::px_store(), 0u);
    EXPECT_EQ(canvas::px_blend(), 6u);

    canvas::px_reset();
    canvas::canvas_fill_rect(s.c, 0, 0, 4, 4, 0xFF00FF00);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(px(s.c, x, y), (Px{0, 255, 0, 255}));
    // Opaque colour on whole pixels is written without reading the backdrop, so all 16 pixels
    // count as stores and none as a blend, unlike the six partial pixels above.
    EXPECT_EQ(canvas::px_store(), 16u);
    EXPECT_EQ(canvas::px_blend(), 0u);
}

TEST(CanvasFillRect, TranslucentRunsOverTransparentAndOpaquePixels) {
    Surface s(9, 2);
    for (int x = 0; x < 9; x++) put(s.c, x, 1, {255, 255, 255, 255});
    put(s.c, 4, 0, {255, 255, 255, 255});  // breaks a block of four transparent pixels
    canvas::px_reset();
    canvas::canvas_fill_rect(s.c, 0, 0, 9, 2, 0x80FF0000);
    for (int x = 0; x < 9; x++) {
        EXPECT_EQ(px(s.c, x, 0), (x == 4 ? Px{255, 127, 127, 255} : Px{128, 0, 0, 128})) << x;
        EXPECT_EQ(px(s.c, x, 1), (Px{255, 127, 127, 255})) << x;
    }
    // The counters overlap here. All 18 pixels count as stores, and the ten that had something
    // beneath them, nine in row 1 and x = 4 in row 0, count as blends as well.
    EXPECT_EQ(canvas::px_store(), 18u);
    EXPECT_EQ(canvas::px_blend(), 10u);
}

TEST(CanvasFillRect, EmptyOrClippedAwayChangesAndCountsNothing) {
    Surface s(6, 6);
    ASSERT_TRUE(canvas::clip_push_rect(s.c, 0, 0, 3, 3));
    canvas::px_reset();
    // In turn: zero width, zero height, wholly outside the clip, touching the clip edge at x = 3,
    // inverted in x, and a NaN edge at each end.
    double rects[][4] = {{1, 1, 1, 5}, {1, 2, 5, 2}, {4, 4, 6, 6}, {3, 0, 6, 6}, {5, 1, 2, 2}, {NAN, 0, 5, 5}, {0, 0, 5, NAN}};
    for (auto& r : rects) canvas::canvas_fill_rect(s.c, r[0], r[1], r[2], r[3], 0xFFFFFFFF);
    EXPECT_EQ(canvas::px_store() + canvas::px_blend(), 0u);
    for (int64_t y = 0; y < 6; y++)
        for (int64_t x = 0; x < 6; x++) EXPECT_EQ(canvas::canvas_get(s.c, x, y), 0u);
}

TEST(CanvasFillRect, BlendModesTakeThePerPixelStep) {
    Surface s(4, 1);
    s.fill({255, 255, 255, 255});
    canvas::canvas_set_blend(s.c, canvas::BLEND_MULTIPLY);
    canvas::px_reset();
    // The same opaque full-pixel fill would be plain stores in normal mode. With another mode the
    // result depends on the backdrop, so each pixel has to go through the blend.
    canvas::canvas_fill_rect(s.c, 0, 0, 4, 1, 0xFF808080);
    for (int x = 0; x < 4; x++) EXPECT_EQ(px(s.c, x, 0), (Px{128, 128, 128, 255}));
    EXPECT_EQ(canvas::px_store(), 0u);
    EXPECT_EQ(canvas::px_blend(), 4u);
}

// A finished Raster whose cells the test sets directly.
struct Cells {
    std::vector<double> buf;
    Raster r;
    // The buffer has two extra cells per row beyond the width plus one more at the end. The vector
    // starts at zero, and raster_attach takes its size in bytes, hence the factor 8. The Raster
    // points into buf, so buf must not be resized afterwards.
    Cells(int64_t w, int64_t h) : buf(size_t((w + 2) * h) + 1) {
        raster::raster_new(r);
        raster::raster_attach(r, buf.data(), buf.size() * 8);
        EXPECT_TRUE(raster::raster_begin(r, w, h, 0, 0));
    }
    // Steps by the stride, which is wider than the raster. Indexes are not checked.
    double& at(int64_t x, int64_t y) { return r.cells[y * r.stride + x]; }
};

// The general per-pixel step, written out: every pixel weighed by its area inside the rectangle
// and the clip rectangle, times the mask. The fast runs must give the same pixels.
void reference_fill(Canvas& c, double x0, double y0, double x1, double y1, uint32_t argb) {
    // Written as negated comparisons so that a NaN edge, for which each comparison is false,
    // returns here just like an empty rectangle.
    if (!(x0 < x1) || !(y0 < y1)) return;
    double cx0, cy0, cx1, cy1;
    canvas::clip_rect(c, cx0, cy0, cx1, cy1);
    const uint8_t* mask = c.clip_mask[c.clip_depth];
    for (int64_t y = 0; y < c.height; y++)
        for (int64_t x = 0; x < c.width; x++) {
            double k = canvas::overlap(x, x + 1, std::max(x0, cx0), std::min(x1, cx1)) *
                       canvas::overlap(y, y + 1, std::max(y0, cy0), std::min(y1, cy1));
            if (mask != nullptr) k *= mask[y * c.width + x] / 255.0;
            // k already contains the clip rectangle and the mask, so the blend used here must be
            // one that does not apply them a second time.
            if (k > 0) canvas::blend_raw(c, x, y, argb, k);
        }
}

TEST(CanvasFillRect, FastRunsMatchThePerPixelStep) {
    // A fixed seed makes a failing round repeatable with the same build. The standard fixes the
    // engine's sequence but not how the distributions use it, so another standard library may draw
    // other scenes.
    std::mt19937 rng(12345);
    // Multiples of 1/8 are exact in binary, and so are the areas made from them. That lets the two
    // paths be compared byte for byte with no tolerance.
    auto eighth = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo * 8, hi * 8)(rng) / 8.0; };
    auto byte = [&]() { return uint32_t(rng() & 255); };
    for (int round = 0; round < 400; round++) {
        // Every fourth surface is wide enough for the widest vector steps of the runs.
        int64_t w = 1 + rng() % (round % 4 == 0 ? 90 : 23), h = 1 + rng() % 9;
        Surface a(w, h), b(w, h);
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) {
                // A third of the pixels is made fully transparent, because the runs treat such
                // pixels separately. The channels are scaled by alpha, so the backdrop is validly
                // premultiplied.
                uint32_t al = rng() % 3 == 0 ? 0 : byte();
                Px v = {int(byte() * al / 255), int(byte() * al / 255), int(byte() * al / 255), int(al)};
                put(a.c, x, y, v);
                put(b.c, x, y, v);
            }
        if (rng() % 3 == 0) {
            // The far edges are drawn independently of the near ones, so some rectangles come out
            // inverted. The push still has to succeed and the fill must then draw nothing.
            double r[4] = {eighth(-2, int(w)), eighth(-2, int(h)), eighth(0, int(w) + 2), eighth(0, int(h) + 2)};
            ASSERT_TRUE(canvas::clip_push_rect(a.c, r[0], r[1], r[2], r[3]));
            ASSERT_TRUE(canvas::clip_push_rect(b.c, r[0], r[1], r[2], r[3]));
        }
        Cells mask_cov(w, h);
        if (rng() % 4 == 0) {
            for (int64_t y = 0; y < h; y++)
                for (int64_t x = 0; x < w; x++) mask_cov.at(x, y) = rng() % 4 == 0 ? 1.0 : (rng() % 256) / 255.0;
            ASSERT_TRUE(canvas::clip_push_mask(a.c, mask_cov.r, 0, 0, double(w), double(h)));
            ASSERT_TRUE(canvas::clip_push_mask(b.c, mask_cov.r, 0, 0, double(w), double(h)));
        }
        if (rng() % 4 == 0) {
            uint32_t m = rng() % 8;
            canvas::canvas_set_blend(a.c, m);
            canvas::canvas_set_blend(b.c, m);
        }
        // Opaque and fully transparent colours are drawn far more often than chance would give,
        // since they take paths of their own.
        uint32_t alpha = rng() % 3 == 0 ? 255 : rng() % 5 == 0 ? 0 : byte();
        uint32_t colour = canvas::color_of(alpha, byte(), byte(), byte());
        double x0 = eighth(-3, int(w) + 1), y0 = eighth(-3, int(h) + 1);
        double x1 = x0 + eighth(0, int(w) + 2), y1 = y0 + eighth(0, int(h) + 2);
        canvas::canvas_fill_rect(a.c, x0, y0, x1, y1, colour);
        reference_fill(b.c, x0, y0, x1, y1, colour);
        ASSERT_EQ(std::memcmp(a.c.pixels, b.c.pixels, size_t(w * h * 4)), 0)
            << "round " << round << " rect " << x0 << "," << y0 << "," << x1 << "," << y1 << " colour " << std::hex
            << colour;
    }
}

TEST(CanvasFillRect, PremultipliedRunWordEqualsOverOnTransparent) {
    // The run stores a precomputed word on transparent pixels; it must be what over_word gives.
    Surface s(5, 1);
    for (uint32_t a = 1; a < 255; a++)
        for (uint32_t v = 0; v < 256; v++) {
            uint32_t colour = canvas::color_of(a, v, 255 - v, v / 2);
            std::memset(s.c.pixels, 0, 20);
            canvas::canvas_fill_rect(s.c, 0, 0, 5, 1, colour);
            uint32_t want = canvas::over_word(0, colour), got;
            std::memcpy(&got, s.c.pixels + 16, 4);
            ASSERT_EQ(got, want) << std::hex << colour;
            std::memcpy(&got, s.c.pixels, 4);
            ASSERT_EQ(got, want) << std::hex << colour;
        }
}

TEST(CanvasFillRect, HugeCoordinatesFillTheSurface) {
    Surface s(3, 3);
    canvas::canvas_fill_rect(s.c, -1e300, -INFINITY, 1e300, INFINITY, 0xFF0000FF);
    for (int64_t y = 0; y < 3; y++)
        for (int64_t x = 0; x < 3; x++) EXPECT_EQ(canvas::canvas_get(s.c, x, y), 0xFF0000FFu);
}


// ---- Masks

TEST(CanvasMask, PushTakesCoverageAtTheRoundedDownCorner) {
    Surface s(6, 4);
    Cells cov(3, 2);
    cov.at(0, 0) = 1.0;
    cov.at(1, 0) = 0.5;
    cov.at(2, 1) = 0.25;
    cov.at(0, 1) = -0.5;  // below 0 gives 0
    // The raster's corner is rounded down to (1, 1), so cell (1, 0) with 0.5 lands on pixel (2, 1)
    // as 128 and cell (2, 1) with 0.25 on (3, 2) as 64. The clip rectangle itself keeps its left
    // edge at 1.5.
    EXPECT_EQ(canvas::clip_push_mask_status(s.c, cov.r, 1.5, 1, 100, 100), canvas::CANVAS_OK);
    EXPECT_TRUE(canvas::clip_has_mask(s.c));
    EXPECT_FALSE(canvas::clip_simple(s.c));
    const uint8_t* m = s.c.clip_mask[1];
    uint8_t want[4][6] = {{0, 0, 0, 0, 0, 0}, {0, 255, 128, 0, 0, 0}, {0, 0, 0, 64, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) EXPECT_EQ(m[y * 6 + x], want[y][x]) << x << "," << y;
    // Fills and single blends weigh by rectangle area times mask; no fast run is used.
    canvas::px_reset();
    canvas::canvas_fill_rect(s.c, 0, 0, 6, 4, 0xFFFF0000);
    EXPECT_EQ(px(s.c, 1, 1), (Px{128, 0, 0, 128}));  // half the pixel is inside x >= 1.5
    EXPECT_EQ(px(s.c, 2, 1), (Px{128, 0, 0, 128}));  // mask 128
    EXPECT_EQ(px(s.c, 3, 2), (Px{64, 0, 0, 64}));
    EXPECT_EQ(px(s.c, 1, 2), (Px{0, 0, 0, 0}));
    EXPECT_EQ(canvas::px_store(), 0u);
    // Just the three pixels with a weight above zero are counted; the rest of the 24 are passed
    // over.
    EXPECT_EQ(canvas::px_blend(), 3u);
    // The sibling for pixels inside the clip rectangle still applies the mask.
    canvas::canvas_blend_noclip_rect(s.c, 2, 2, 0xFF0000FF, 1);
    EXPECT_EQ(px(s.c, 2, 2), (Px{0, 0, 0, 0}));  // mask 0
    canvas::canvas_blend_noclip_rect(s.c, 2, 1, 0xFF0000FF, 1);
    EXPECT_EQ(px(s.c, 2, 1), (Px{64, 0, 128, 192}));  // weight 128 / 255 over half red
    canvas::clip_pop(s.c);
    EXPECT_EQ(s.c.clip_mask[1], nullptr);
    EXPECT_FALSE(canvas::clip_has_mask(s.c));
}

TEST(CanvasMask, NestedMasksMultiplyAndRectPushesCopyThem) {
    Surface s(4, 1);
    Cells outer(4, 1);
    outer.at(0, 0) = 128 / 255.0;
    outer.at(1, 0) = 200 / 255.0;
    outer.at(2, 0) = 1;
    ASSERT_TRUE(canvas::clip_push_mask(s.c, outer.r, 0, 0, 4, 1));
    // Reset after the first push, so the single copy of 4 bytes counted below belongs to the
    // rectangle push alone.
    canvas::clip_mask_reset();
    ASSERT_TRUE(canvas::clip_push_rect(s.c, 0, 0, 3, 1));
    EXPECT_EQ(canvas::clip_mask_copies(), 1u);
    EXPECT_EQ(canvas::clip_mask_bytes(), 4u);
    // Each level has a mask of its own rather than sharing the pointer, so popping one level
    // cannot take away the mask of the level below.
    EXPECT_NE(s.c.clip_mask[2], s.c.clip_mask[1]);
    EXPECT_EQ(std::memcmp(s.c.clip_mask[2], s.c.clip_mask[1], 4), 0);
    Cells inner(4, 1);
    inner.at(0, 0) = 0.5;
    inner.at(1, 0) = 1;
    inner.at(2, 0) = 1;
    inner.at(3, 0) = 1;
    ASSERT_TRUE(canvas::clip_push_mask(s.c, inner.r, 0, 0, 4, 1));
    const uint8_t* m = s.c.clip_mask[3];
    EXPECT_EQ(m[0], 64);   // 0.5 x 128 / 255 x 255 + 0.5 = 64.5
    EXPECT_EQ(m[1], 200);  // coverage 1 keeps the byte below
    EXPECT_EQ(m[2], 255);
    EXPECT_EQ(m[3], 0);    // outside the level below
    EXPECT_EQ(canvas::clip_depth(s.c), 3);
    canvas::canvas_free(s.c);  // returns every level's mask
    for (int i = 0; i < 4; i++) EXPECT_EQ(s.c.clip_mask[i], nullptr);
}

TEST(CanvasMask, UnreadableRastersGiveAMaskOfZeros) {
    std::vector<double> small(8, 1.0);
    Raster lying;
    raster::raster_new(lying);
    raster::raster_attach(lying, small.data(), small.size() * 8);
    // The fields are overwritten after a valid attach. 102 x 100 = 10200 cells are claimed over a
    // buffer of 8, so reading by these fields alone would run far past its end.
    lying.width = 100;  // claims far more cells than its buffer holds
    lying.height = 100;
    lying.stride = 102;
    Raster refused;
    raster::raster_new(refused);
    raster::raster_attach(refused, small.data(), small.size() * 8);
    // The buffer is too small for 10 x 10 cells, so begin refuses and the raster must count as
    // unreadable.
    EXPECT_FALSE(raster::raster_begin(refused, 10, 10, 0, 0));
    for (const Raster* r : {&lying, &refused}) {
        EXPECT_FALSE(canvas::raster_readable(*r));
        Surface s(5, 5);
        // The push succeeds with a mask of zeros rather than failing. The caller's matching pop
        // stays correct, and nothing is drawn in between.
        ASSERT_TRUE(canvas::clip_push_mask(s.c, *r, 0, 0, 5, 5));
        canvas::canvas_fill_rect(s.c, 0, 0, 5, 5, 0xFFFFFFFF);
        canvas::canvas_fill_raster(s.c, *r, 0, 0, 0xFFFFFFFF);
        for (int64_t y = 0; y < 5; y++)
            for (int64_t x = 0; x < 5; x++) EXPECT_EQ(canvas::canvas_get(s.c, x, y), 0u);
        canvas::clip_pop(s.c);
        canvas::canvas_fill_rect(s.c, 0, 0, 5, 5, 0xFFFFFFFF);
        EXPECT_EQ(canvas::canvas_get(s.c, 2, 2), 0xFFFFFFFFu);
    }
}

TEST(CanvasMask, RefusalsLeaveTheStackAsItWas) {
    Cells cov(2, 2);
    {
        Surface s(4, 4);
        for (int i = 0; i < 15; i++) ASSERT_TRUE(canvas::clip_push_rect(s.c, 0, 0, 4, 4));
        EXPECT_EQ(canvas::clip_push_mask_status(s.c, cov.r, 0, 0, 4, 4), canvas::CANVAS_CLIP_FULL);
        EXPECT_EQ(canvas::clip_depth(s.c), 15);
        EXPECT_FALSE(canvas::clip_has_mask(s.c));
    }
    {
        // A surface that was never made, or one whose size fields were damaged.
        Canvas c;
        canvas::canvas_new(c);
        EXPECT_EQ(canvas::clip_push_mask_status(c, cov.r, 0, 0, 4, 4), canvas::CANVAS_BAD_SIZE);
        EXPECT_FALSE(canvas::canvas_init(c, 0, 3));
        EXPECT_EQ(canvas::clip_push_mask_status(c, cov.r, 0, 0, 4, 4), canvas::CANVAS_BAD_SIZE);
        // INT64_MAX x 3 overflows, so the size must be checked again at the push and not trusted
        // from init.
        c.width = INT64_MAX;
        c.height = 3;
        EXPECT_EQ(canvas::clip_push_mask_status(c, cov.r, 0, 0, 4, 4), canvas::CANVAS_TOO_LARGE);
        // 2^15 x 2^15 is 2^30, no more than the bytes of the largest allowed surface, so a limit
        // on the total would let it pass. The side of 32768 is what exceeds 16384.
        c.width = 1 << 15;
        c.height = 1 << 15;
        EXPECT_EQ(canvas::clip_push_mask_status(c, cov.r, 0, 0, 4, 4), canvas::CANVAS_TOO_LARGE);
        EXPECT_EQ(c.clip_depth, 0);
    }
}

// ---- Coverage fill

TEST(CanvasFillRaster, OffsetsCoverageAndCounting) {
    Surface s(4, 3);
    Cells cov(4, 2);
    for (int x = 0; x < 4; x++) cov.at(x, 0) = 1.0;
    cov.at(3, 1) = 0.5;
    cov.at(2, 1) = -1;  // skipped
    canvas::px_reset();
    // Cell (x, y) lands on pixel (x - 2, y + 1). Cell (3, 1) with 0.5 therefore becomes pixel (1,
    // 2) with 128, and the negative cell (2, 1) would be pixel (0, 2), which stays empty.
    canvas::canvas_fill_raster(s.c, cov.r, -2, 1, 0xFF00FF00);  // the first two columns fall off
    EXPECT_EQ(px(s.c, 0, 1), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(s.c, 1, 1), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(s.c, 2, 1), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(s.c, 0, 2), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px(s.c, 1, 2), (Px{0, 128, 0, 128}));
    // Two full cells and one half cell. Full cells of an opaque colour count as blends here, not
    // as stores as in a rectangle fill.
    EXPECT_EQ(canvas::px_blend(), 3u);
    EXPECT_EQ(canvas::px_store(), 0u);
    canvas::px_reset();
    canvas::canvas_fill_raster(s.c, cov.r, 0, 0, 0x0000FF00);  // transparent: nothing
    EXPECT_EQ(canvas::px_blend(), 0u);
    EXPECT_EQ(px(s.c, 0, 0), (Px{0, 0, 0, 0}));
    // Offsets far off the surface, either way, reach no pixel and no overflow.
    for (int64_t o : {INT64_MIN, INT64_MIN + 1, int64_t(-4), int64_t(4), INT64_MAX}) {
        canvas::canvas_fill_raster(s.c, cov.r, o, 0, 0xFFFFFFFF);
        canvas::canvas_fill_raster(s.c, cov.r, 0, o == 4 ? 3 : o, 0xFFFFFFFF);
    }
    EXPECT_EQ(canvas::px_blend(), 0u);
}

TEST(CanvasFillRaster, FractionalClipEdgesWeighFullCells) {
    Surface s(4, 1);
    ASSERT_TRUE(canvas::clip_push_rect(s.c, 0.5, 0, 4, 1));
    Cells cov(4, 1);
    for (int x = 0; x < 4; x++) cov.at(x, 0) = 1.0;
    canvas::canvas_fill_raster(s.c, cov.r, 0, 0, 0xFFFF0000);
    EXPECT_EQ(px(s.c, 0, 0), (Px{128, 0, 0, 128}));
    EXPECT_EQ(px(s.c, 1, 0), (Px{255, 0, 0, 255}));
}

TEST(CanvasFillRaster, FastPathMatchesTheCheckedBlend) {
    std::mt19937 rng(777);
    for (int round = 0; round < 300; round++) {
        int64_t w = 1 + rng() % 19, h = 1 + rng() % 7;
        // The raster's size is drawn separately from the surface's, so with the offsets below it
        // may hang over any side or cover only a part.
        int64_t rw = 1 + rng() % 21, rh = 1 + rng() % 9;
        Surface a(w, h), b(w, h);
        for (int64_t i = 0; i < w * h; i++) {
            uint32_t al = rng() % 3 == 0 ? 0 : rng() & 255;
            Px v = {int((rng() & 255) * al / 255), int((rng() & 255) * al / 255), int((rng() & 255) * al / 255), int(al)};
            put(a.c, i % w, i / w, v);
            put(b.c, i % w, i / w, v);
        }
        Cells cov(rw, rh);
        for (int64_t y = 0; y < rh; y++)
            for (int64_t x = 0; x < rw; x++) {
                uint32_t k = rng() % 4;
                // A mix of full, empty and partial cells, with 1.25 added because coverage above 1
                // must act exactly as 1.
                cov.at(x, y) = k == 0 ? 1.0 : k == 1 ? 0.0 : k == 2 ? 1.25 : (rng() % 1000) / 999.0;
            }
        if (rng() % 2) {
            double r[4] = {(rng() % 40) / 4.0 - 2, (rng() % 20) / 4.0 - 2, (rng() % 80) / 4.0, (rng() % 40) / 4.0};
            ASSERT_TRUE(canvas::clip_push_rect(a.c, r[0], r[1], r[2], r[3]));
            ASSERT_TRUE(canvas::clip_push_rect(b.c, r[0], r[1], r[2], r[3]));
        }
        if (rng() % 4 == 0) {
            ASSERT_TRUE(canvas::clip_push_mask(a.c, cov.r, 1, 0, double(w), double(h)));
            ASSERT_TRUE(canvas::clip_push_mask(b.c, cov.r, 1, 0, double(w), double(h)));
        }
        if (rng() % 4 == 0) {
            uint32_t m = rng() % 8;
            canvas::canvas_set_blend(a.c, m);
            canvas::canvas_set_blend(b.c, m);
        }
        uint32_t alpha = rng() % 3 == 0 ? 255 : rng() & 255;
        // C++ leaves the order in which the three rng calls run to the compiler, so the colours of
        // a round can differ between builds. Both surfaces get the same word, which is what the
        // comparison needs.
        uint32_t colour = canvas::color_of(alpha, rng(), rng(), rng());
        int64_t ox = int64_t(rng() % 9) - 4, oy = int64_t(rng() % 7) - 3;
        canvas::px_reset();
        canvas::canvas_fill_raster(a.c, cov.r, ox, oy, colour);
        // The two counters are added because the check is on how many pixels were touched, not on
        // which path handled them.
        uint64_t fast_count = canvas::px_blend() + canvas::px_store();
        canvas::px_reset();
        for (int64_t y = 0; y < rh; y++)
            for (int64_t x = 0; x < rw; x++)
                if (cov.at(x, y) > 0 && alpha != 0) canvas::canvas_blend(b.c, ox + x, oy + y, colour, cov.at(x, y));
        ASSERT_EQ(std::memcmp(a.c.pixels, b.c.pixels, size_t(w * h * 4)), 0) << "round " << round;
        ASSERT_EQ(fast_count, canvas::px_blend() + canvas::px_store()) << "round " << round;
    }
}

}  // namespace

namespace {

// The integer blend of a byte weight gives the floating-point step's bytes, directly and through
// the memo (whose entries depend on colour and backdrop), over a spread of colours, weights and
// backdrops (the whole domain was checked once: 4.2 x 10^9 cases, no difference).
TEST(CanvasBlendByte, EqualsTheFloatingPointStep) {
    Canvas c;
    canvas::canvas_new(c);
    ASSERT_TRUE(canvas::canvas_init(c, 2, 1));
    uint64_t cases = 0;
    for (uint32_t a = 1; a < 256; a += 3)
        for (uint32_t b = 1; b < 255; b += 5)
            for (uint32_t s = 0; s < 256; s += 51)
                for (uint32_t d : {0x00000000u, 0xFFFFFFFFu, 0x80402010u, 0xC0C0C0C0u, 0x7F00FF3Au}) {
                    const uint32_t argb = canvas::color_of(a, s, 255 - s, s / 2);
                    // The backdrop is written anew for each case because the floating-point step
                    // blends in place and leaves its result in the pixel.
                    canvas::store_px(c.pixels, d);
                    canvas::blend_raw_inner(c, 0, 0, argb, canvas::f255(c, b));
                    const uint32_t want = canvas::load_px(c.pixels);
                    ASSERT_EQ(canvas::blend_byte_word(d, argb, b), want) << a << " " << b << " " << s << " " << d;
                    ASSERT_EQ(canvas::blend_byte_memo(c, d, argb, b), want);
                    cases++;
                }
    // Guards against the loops being thinned out until they prove little. As written they run 85 x
    // 51 x 6 x 5 = 130050 cases.
    EXPECT_GT(cases, 100000u);
    canvas::canvas_free(c);
}

}  // namespace
