#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "paint/display.h"
#include "paint/painter.h"
#include "paint/painter_image.h"

namespace {

struct PainterHolder {
    std::unique_ptr<Painter> p{new Painter};
    PainterHolder(int64_t w, int64_t h) {
        painter::painter_new(p.get());
        EXPECT_TRUE(painter::painter_init(*p, w, h));
    }
    ~PainterHolder() { painter::painter_free(*p); }
    Painter& operator*() { return *p; }
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(p->canvas, x, y); }
};

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
uint32_t word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

Cmd* image_cmd(double x, double y, double w, double h) {
    Cmd* c = display::cmd_new(display::CMD_IMAGE).value;
    c->x = x, c->y = y, c->w = w, c->h = h;
    return c;
}

struct Img {
    std::vector<uint32_t> px;
    painter::ImageView v;
    Img(int64_t w, int64_t h, uint32_t (*f)(int64_t, int64_t)) : px(size_t(w * h)) {
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) px[size_t(y * w + x)] = f(x, y);
        v = painter::ImageView{px.data(), w, h, true};
    }
};

uint32_t checker(int64_t x, int64_t y) { return (x + y) % 2 ? word(255, 0, 0, 255) : word(0, 0, 255, 255); }

TEST(Image, TapsAndMixes) {
    int64_t i0, i1;
    uint32_t w0;
    painter::tap_pair(10, i0, i1, w0, 2.5, 1);  // at a pixel centre: one tap
    EXPECT_EQ(i0, 2);
    EXPECT_EQ(w0, 256u);
    painter::tap_pair(10, i0, i1, w0, 2.0, 0.5);
    EXPECT_EQ(i0, 1);
    EXPECT_EQ(i1, 2);
    EXPECT_EQ(w0, 128u);
    painter::tap_pair(16, i0, i1, w0, 2.0, 4);  // reduced by 4: a pixel either side
    EXPECT_EQ(i0, 1);
    EXPECT_EQ(i1, 3);
    EXPECT_EQ(w0, 128u);
    painter::tap_pair(1, i0, i1, w0, 0.3, 0.01);  // clamped to the only pixel
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 0);
    const uint32_t r = word(255, 0, 0, 255), clear = 0;
    EXPECT_EQ(painter::mix4(r, r, r, r, 16384, 16384, 16384, 16384), r);
    // Transparent taps give no colour, only less alpha.
    EXPECT_EQ(painter::mix4(r, clear, clear, clear, 32768, 32768, 0, 0), word(255, 0, 0, 128));
    EXPECT_EQ(painter::mix4(clear, clear, clear, clear, 65536, 0, 0, 0), 0u);
    EXPECT_EQ(painter::mix(0xFF000000, 0xFF0000FF, 0.5), 0xFF00007Fu);
    std::vector<uint32_t> one = {word(10, 20, 30, 255)};
    EXPECT_EQ(painter::img_sample(one.data(), 1, 1, 0.3, 0.7, 0.01, 0.01), word(10, 20, 30, 255));
}

TEST(Image, OwnSizeCopiesAndStretchFills) {
    Img chk(8, 8, checker);
    for (bool fast : {true, false}) {
        painter::painter_img_fast(fast);
        PainterHolder h(20, 20);
        painter::paint_image_px(*h, image_cmd(2, 3, 8, 8), chk.v);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(h.px(x + 2, y + 3), (x + y) % 2 ? argb(255, 255, 0, 0) : argb(255, 0, 0, 255)) << fast;
        EXPECT_EQ(h.px(1, 3), 0u);
        EXPECT_EQ(h.px(10, 3), 0u);
    }
    painter::painter_img_fast(true);
    Img dot(1, 1, [](int64_t, int64_t) { return word(10, 200, 30, 255); });
    PainterHolder h(120, 120);
    painter::paint_image_px(*h, image_cmd(10, 10, 100, 100), dot.v);
    for (int y = 10; y < 110; y += 9)
        for (int x = 10; x < 110; x += 9) ASSERT_EQ(h.px(x, y), argb(255, 10, 200, 30));
}

TEST(Image, RoutesAgreeOnTranslucentScaledImages) {
    Img grad(16, 16, [](int64_t x, int64_t y) { return word(uint32_t(x * 16), uint32_t(y * 16), 100, 128); });
    PainterHolder a(40, 40), b(40, 40);
    canvas::canvas_clear((*a).canvas, 0xFFFFFFFF);
    canvas::canvas_clear((*b).canvas, 0xFFFFFFFF);
    Cmd* c = image_cmd(0, 0, 40, 40);  // enlarged by 2.5
    painter::paint_image_px(*a, c, grad.v);
    painter::painter_img_fast(false);
    painter::paint_image_px(*b, c, grad.v);
    painter::painter_img_fast(true);
    int worst = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            for (int sh = 0; sh < 32; sh += 8)
                worst = std::max(worst, std::abs(int((a.px(x, y) >> sh) & 255) - int((b.px(x, y) >> sh) & 255)));
    EXPECT_LE(worst, 3);
    // An opacity that rounds to nothing draws nothing on the fast route.
    PainterHolder z(10, 10);
    Cmd* faint = image_cmd(0, 0, 10, 10);
    faint->opacity = 0.001;
    painter::paint_image_px(*z, faint, grad.v);
    EXPECT_EQ(z.px(5, 5), 0u);
}

TEST(Image, MaskModeAndEdges) {
    Img opaque(4, 4, [](int64_t, int64_t) { return word(0, 0, 0, 255); });
    PainterHolder h(10, 10);
    Cmd* m = image_cmd(0, 0, 4, 4);
    m->variant = display::VARIANT_MASK;
    m->color = 0x80FF0000;
    painter::paint_image_px(*h, m, opaque.v);
    EXPECT_EQ(h.px(1, 1), argb(128, 128, 0, 0));
    // Left of the surface: skipped, the rest drawn.
    PainterHolder e(10, 10);
    painter::paint_image_px(*e, image_cmd(-2, 0, 4, 4), opaque.v);
    EXPECT_EQ(e.px(0, 0), argb(255, 0, 0, 0));
    EXPECT_EQ(e.px(2, 0), 0u);
    // An image command without decoded pixels draws nothing.
    EXPECT_EQ(painter::painter_run(*e, nullptr), 0u);
    Cmd* none = image_cmd(0, 0, 4, 4);
    painter::paint_image(*e, none);
}

}  // namespace

// A tiled command paints what drawing each tile on its own paints, over the whole clip at any
// tile count: small 1:1 tiles (drawn as widened blocks), scaled tiles and one direction only.
TEST(Image, TiledCommandCoversItsClipLikeSingleTiles) {
    Img pat(3, 2, [](int64_t x, int64_t y) {
        return word(uint32_t(x * 80), uint32_t(y * 120), 40, x == 1 ? 128u : 255u);
    });
    struct Case {
        double x, y, w, h;
        int32_t variant;
    } cases[] = {
        {5, 4, 3, 2, display::VARIANT_TILE_X | display::VARIANT_TILE_Y},
        {-7, 1, 4.5, 3, display::VARIANT_TILE_X | display::VARIANT_TILE_Y},
        {2, 9, 3, 2, display::VARIANT_TILE_X},
        {12, 9, 3, 2, display::VARIANT_TILE_Y},
    };
    for (const Case& k : cases) {
        PainterHolder a(600, 60), b(600, 60);
        Cmd* c = image_cmd(k.x, k.y, k.w, k.h);
        c->variant = k.variant;
        c->clip_x0 = 10, c->clip_y0 = 6, c->clip_x1 = 590, c->clip_y1 = 50;
        painter::paint_image_tiles(*a, c, pat.v);
        const bool rx = k.variant & display::VARIANT_TILE_X, ry = k.variant & display::VARIANT_TILE_Y;
        for (int j = ry ? -10 : 0; j <= (ry ? 30 : 0); j++)
            for (int i = rx ? -10 : 0; i <= (rx ? 200 : 0); i++)
                painter::paint_image_px(*b, image_cmd(k.x + i * k.w, k.y + j * k.h, k.w, k.h), pat.v);
        int painted = 0;
        for (int y = 6; y < 50; y++)
            for (int x = 10; x < 590; x++) {
                ASSERT_EQ(a.px(x, y), b.px(x, y)) << k.x << " " << k.variant << " at " << x << "," << y;
                painted += a.px(x, y) != 0;
            }
        EXPECT_GT(painted, 0);
        if (rx) { EXPECT_NE(a.px(588, ry ? 48 : 10), 0u) << k.x << " " << k.variant << ": the last column is drawn"; }
    }
}

// An unscaled image (an svg without viewBox) keeps its own CSS size, its density counted, and is
// cut at the box; one smaller than the box is stretched over it.
TEST(Image, UnscaledImageIsCutAtTheBoxNotSqueezed) {
    Img big(20, 12, [](int64_t, int64_t y) { return y < 8 ? word(0, 0, 255, 255) : word(255, 0, 0, 255); });
    big.v.density = 2;  // 10 x 6 CSS px: blue rows 0-3, red rows 4-5
    PainterHolder h(20, 20);
    Cmd* c = image_cmd(2, 2, 10, 4);
    c->variant = display::VARIANT_UNSCALED;
    painter::paint_image_unscaled(*h, c, big.v);
    EXPECT_EQ(h.px(2, 2), argb(255, 0, 0, 255));
    EXPECT_EQ(h.px(11, 5), argb(255, 0, 0, 255));  // the bottom row of the box is still blue
    EXPECT_EQ(h.px(5, 6), 0u);                      // cut: the red rows stay out
    PainterHolder s(20, 20);
    Cmd* wide = image_cmd(0, 0, 20, 12);
    wide->variant = display::VARIANT_UNSCALED;
    painter::paint_image_unscaled(*s, wide, big.v);
    EXPECT_EQ(s.px(19, 7), argb(255, 0, 0, 255));  // stretched: blue down to row 7
    EXPECT_EQ(s.px(19, 9), argb(255, 255, 0, 0));
}

// An image whose kind draws at any size is asked for the device size of its box (the scale
// included) and copied 1:1; transformed, tiled or where the hook declines, its own pixels are
// scaled as before.
namespace {

Img* g_big = nullptr;
int64_t g_asked_w = 0, g_asked_h = 0;
bool red_at_size(const Image*, int64_t w, int64_t h, painter::ImageView& out) {
    g_asked_w = w, g_asked_h = h;
    if (w != 20 || h != 12) return false;
    out = g_big->v;
    return true;
}
bool blue_view(const Image*, painter::ImageView& out) {
    static Img blue(2, 2, [](int64_t, int64_t) { return word(0, 0, 255, 255); });
    out = blue.v;
    return true;
}

}  // namespace

TEST(Image, SizedImagesAreDrawnAtTheirDeviceSize) {
    Img big(20, 12, [](int64_t x, int64_t) { return x % 2 ? word(255, 0, 0, 255) : word(0, 255, 0, 255); });
    g_big = &big;
    alignas(16) static unsigned char dummy[64];  // stands for an Image: only its address is passed on
    painter::image_view_setzen(blue_view);
    painter::image_sized_setzen(red_at_size);
    PainterHolder h(40, 40);
    painter::painter_set_scale(*h, 2);
    Cmd* c = image_cmd(1, 1, 10, 6);
    c->aux1 = display::image_aux(reinterpret_cast<const Image*>(dummy));
    DisplayList* l = display::dl_new().value;
    ASSERT_EQ(display::dl_push(l, c), 0u);
    painter::painter_run(*h, l);
    EXPECT_EQ(g_asked_w, 20);
    EXPECT_EQ(g_asked_h, 12);
    // Columns alternate as the 20-pixel raster does: no resampling between them.
    EXPECT_EQ(h.px(2, 2), argb(255, 0, 255, 0));
    EXPECT_EQ(h.px(3, 2), argb(255, 255, 0, 0));
    EXPECT_EQ(h.px(21, 13), argb(255, 255, 0, 0));
    // A tiled command asks for one tile's device size and repeats it.
    PainterHolder t(60, 40);
    painter::painter_set_scale(*t, 2);
    Cmd* tc = image_cmd(0, 0, 10, 6);
    tc->variant = display::VARIANT_TILE_X;
    tc->aux1 = c->aux1;
    tc->clip_x0 = 0, tc->clip_y0 = 0, tc->clip_x1 = 30, tc->clip_y1 = 6;
    DisplayList* tl = display::dl_new().value;
    ASSERT_EQ(display::dl_push(tl, tc), 0u);
    g_asked_w = 0;
    painter::painter_run(*t, tl);
    EXPECT_EQ(g_asked_w, 20);
    EXPECT_EQ(t.px(0, 0), argb(255, 0, 255, 0));
    EXPECT_EQ(t.px(21, 5), argb(255, 255, 0, 0));  // the second tile starts over at column 0
    EXPECT_EQ(t.px(20, 5), argb(255, 0, 255, 0));
    // Another size is declined: the image's own pixels are scaled.
    painter::painter_set_scale(*h, 1);
    painter::painter_run(*h, l);
    EXPECT_EQ(g_asked_w, 10);
    EXPECT_EQ(h.px(2, 2), argb(255, 0, 0, 255));
    painter::image_sized_setzen(nullptr);
    painter::image_view_setzen(nullptr);
    g_big = nullptr;
}
