// The canvas registry: the straight-alpha copy of a canvas, the dirty rule, the 32-entry table and
// its reset.
#include <gtest/gtest.h>

#include "bindings/canvas/cvreg.h"
#include "foundation/gc.h"
#include "html/node.h"

namespace {

// Pairs canvas_new and canvas_init with canvas_free. The registry is handed the address of c, so a
// Surface has to stay in scope while registry calls work on it.
struct Surface {
    Canvas c;
    Surface(int64_t w, int64_t h) {
        canvas::canvas_new(c);
        EXPECT_TRUE(canvas::canvas_init(c, w, h));
    }
    ~Surface() { canvas::canvas_free(c); }
    // Writes four bytes straight into the pixel store, row by row, with no bounds check and
    // without telling the registry. A copy that already exists needs cvreg_dirty before a sync
    // picks the change up.
    void put(int64_t x, int64_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = c.pixels + (y * c.width + x) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

// Element keys: the registry compares them by address only.
Elem g_elems[40];

class Cvreg : public ::testing::Test {
protected:
    void SetUp() override { cvreg::cvreg_reset(); }
    void TearDown() override { cvreg::cvreg_reset(); }
};

TEST_F(Cvreg, CopyUndoesPremultiplication) {
    Surface s(4, 1);
    // Dividing out the alpha gives 64 * 255 / 128 = 127.5, which rounds up to 128.
    s.put(0, 0, 64, 0, 0, 128);
    s.put(1, 0, 200, 0, 0, 100);  // 510 limited to 255
    s.put(2, 0, 9, 9, 9, 0);      // no alpha: all zero
    s.put(3, 0, 1, 2, 3, 255);
    cvreg::cvreg_register(&g_elems[0], &s.c);
    Image* im = cvreg::cvreg_image_of(&g_elems[0]);
    ASSERT_NE(im, nullptr);
    ASSERT_EQ(im->width, 4u);
    const uint8_t want[16] = {128, 0, 0, 128, 255, 0, 0, 100, 0, 0, 0, 0, 1, 2, 3, 255};
    for (int i = 0; i < 16; i++) EXPECT_EQ(im->pixels[i], want[i]) << i;
    EXPECT_EQ(im->ok, 1u);
}

TEST_F(Cvreg, SyncCopiesOnlyDirtyEntries) {
    Surface s(1, 1);
    cvreg::cvreg_register(&g_elems[0], &s.c);
    Image* im = cvreg::cvreg_image_of(&g_elems[0]);
    ASSERT_NE(im, nullptr);
    s.put(0, 0, 10, 20, 30, 255);
    cvreg::cvreg_sync(im);
    // The 0 is from the copy cvreg_image_of made before put ran, when the canvas was still blank.
    EXPECT_EQ(im->pixels[0], 0);  // not marked: the old copy stays
    cvreg::cvreg_dirty(&s.c);
    cvreg::cvreg_sync(im);
    EXPECT_EQ(im->pixels[0], 10);
    Image other{};
    cvreg::cvreg_sync(&other);  // an image of no entry is left alone
    EXPECT_EQ(other.pixels, nullptr);
}

TEST_F(Cvreg, TableHoldsThirtyTwoAndResets) {
    Surface s(2, 3);
    // All 33 elements share one canvas, so entries are counted by element. Index 31 takes the last
    // place and index 32 is refused.
    for (int i = 0; i < 33; i++) cvreg::cvreg_register(&g_elems[i], &s.c);
    EXPECT_EQ(cvreg::cvreg_count(), 32u);
    uint64_t w = 0, h = 0;
    EXPECT_TRUE(cvreg::cvreg_size_of(&g_elems[31], &w, &h));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 3u);
    EXPECT_FALSE(cvreg::cvreg_size_of(&g_elems[32], &w, &h));
    cvreg::cvreg_reset();
    EXPECT_EQ(cvreg::cvreg_count(), 0u);
    EXPECT_EQ(cvreg::cvreg_image_of(&g_elems[0]), nullptr);
}

TEST_F(Cvreg, ReRegisteringWithALargerCanvasResizesTheCopy) {
    Surface a(2, 2), b(5, 4);
    cvreg::cvreg_register(&g_elems[0], &a.c);
    // Asking for the image here makes a 2 x 2 copy exist first, so the second registration has an
    // old size to replace.
    ASSERT_NE(cvreg::cvreg_image_of(&g_elems[0]), nullptr);
    cvreg::cvreg_register(&g_elems[0], &b.c);
    Image* im = cvreg::cvreg_image_of(&g_elems[0]);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 5u);
    EXPECT_EQ(im->height, 4u);
}

TEST_F(Cvreg, TaintStaysWithTheElementAcrossARebuild) {
    Surface a(2, 2), b(3, 3);
    cvreg::cvreg_register(&g_elems[0], &a.c);
    EXPECT_FALSE(cvreg::cvreg_tainted(&a.c));
    cvreg::cvreg_taint(&a.c);
    EXPECT_TRUE(cvreg::cvreg_tainted(&a.c));
    // The same element now has another canvas, b, which was never tainted itself but must report
    // the taint.
    cvreg::cvreg_register(&g_elems[0], &b.c);
    EXPECT_TRUE(cvreg::cvreg_tainted(&b.c));
    cvreg::cvreg_reset();
    // a was the canvas tainted above, yet after a reset it registers untainted.
    cvreg::cvreg_register(&g_elems[0], &a.c);
    EXPECT_FALSE(cvreg::cvreg_tainted(&a.c));
}

}  // namespace
