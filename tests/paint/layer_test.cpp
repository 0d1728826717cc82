#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "css/cascade_style.h"
#include "css/clip.h"
#include "css/value_text.h"
#include "paint/display.h"
#include "paint/layer.h"
#include "paint/painter.h"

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
// A layer word from bytes R, G, B, A.
uint32_t word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

Cmd* cmd(int32_t kind, double x, double y, double w, double h, Style* s = nullptr) {
    Cmd* c = display::cmd_new(kind).value;
    c->x = x, c->y = y, c->w = w, c->h = h;
    c->style = s;
    return c;
}
Cmd* rect(double x, double y, double w, double h, uint32_t color) {
    Cmd* c = cmd(display::CMD_RECT, x, y, w, h);
    c->color = color;
    return c;
}
DisplayList* list_of(std::initializer_list<Cmd*> cmds) {
    DisplayList* l = display::dl_new().value;
    for (Cmd* c : cmds) EXPECT_EQ(display::dl_push(l, c), 0u);
    return l;
}
Form* shape(const char* text) {
    Result<Form*> r = clip::form_lesen(testing_css::value_list(text), 16, 16);
    EXPECT_EQ(r.status, 0u) << text;
    EXPECT_NE(r.value, nullptr) << text;
    return r.value;
}
void filter(Style& s, int32_t kind, double v, double x = 0, double y = 0, uint32_t c = 0) {
    uint32_t i = s.filter_n++;
    s.filter_kind[i] = uint32_t(kind), s.filter_v[i] = v, s.filter_x[i] = x, s.filter_y[i] = y, s.filter_c[i] = c;
}

TEST(LayerPixels, CompositeAndBlendModes) {
    std::vector<uint32_t> dst(4, word(255, 255, 255, 255)), src(4, 0);
    src[1] = word(128, 0, 0, 128);
    layer::lyr_composite(dst.data(), src.data(), 4, 0, 0, 4, 1, 0);
    EXPECT_EQ(dst[1], word(255, 127, 127, 255));
    EXPECT_EQ(dst[0], word(255, 255, 255, 255));  // transparent pairs are skipped

    const uint32_t S = word(200, 100, 50, 255);
    struct Case {
        int32_t mode;
        uint32_t dst, want;
    } cases[] = {
        {1, 0, S},                                       // multiply onto nothing: the source
        {1, word(255, 255, 255, 255), S},                // onto white: the source
        {1, word(0, 0, 0, 255), word(0, 0, 0, 255)},     // onto black: black
        {2, word(0, 0, 0, 255), S},                      // screen onto black
        {4, word(100, 100, 100, 255), word(100, 100, 50, 255)},
        {5, word(100, 100, 100, 255), word(200, 100, 100, 255)},
        {6, word(100, 100, 100, 255), word(100, 0, 50, 255)},
        {0, word(1, 2, 3, 255), S},
    };
    for (const Case& c : cases) EXPECT_EQ(layer::blend_px(c.dst, S, c.mode), c.want) << "mode " << c.mode;
    EXPECT_DOUBLE_EQ(layer::blend_fn(0.8, 0.5, 3), 0.8);  // overlay at 0.5: the multiply branch
    EXPECT_DOUBLE_EQ(layer::blend_fn(0.5, 0.75, 3), 0.75);
    EXPECT_DOUBLE_EQ(layer::blend_fn(0.25, 0.5, 7), 0.5);
    EXPECT_EQ(layer::div255(255 * 255), 255u);
    EXPECT_EQ(layer::div255(127), 0u);
    EXPECT_EQ(layer::div255(128), 1u);
}

TEST(LayerPixels, ColourFilters) {
    struct Case {
        int32_t kind;
        double v;
        uint32_t in, want;
    } cases[] = {
        {painter::FX_GRAYSCALE, 1, word(255, 0, 0, 255), word(54, 54, 54, 255)},
        {painter::FX_INVERT, 1, word(255, 0, 0, 255), word(0, 255, 255, 255)},
        {painter::FX_OPACITY, 0.5, word(255, 0, 0, 255), word(128, 0, 0, 128)},
        {painter::FX_CONTRAST, 0, word(255, 0, 0, 255), word(128, 128, 128, 255)},
        {painter::FX_CONTRAST, 0, word(100, 0, 0, 128), word(64, 64, 64, 128)},
        {painter::FX_BRIGHTNESS, 2, word(50, 100, 200, 255), word(100, 200, 255, 255)},
        {painter::FX_SEPIA, 0, word(10, 20, 30, 255), word(10, 20, 30, 255)},
        {painter::FX_SATURATE, 1, word(10, 20, 30, 255), word(10, 20, 30, 255)},
        {painter::FX_HUE_ROTATE, 0, word(10, 20, 30, 255), word(10, 20, 30, 255)},
        {painter::FX_BLUR, 3, word(10, 20, 30, 255), word(10, 20, 30, 255)},  // not a colour filter
        {painter::FX_INVERT, 1, 0, 0},                                         // transparent stays
    };
    for (const Case& c : cases) {
        double m[9], o[3], a = 1;
        painter::color_filter_matrix(c.kind, m, o, a, c.v);
        uint32_t px = c.in;
        layer::lyr_color(&px, 1, 0, 0, 1, 1, m, o, a);
        EXPECT_EQ(px, c.want) << "kind " << c.kind;
    }
}

TEST(LayerPixels, BlurSizesAndShape) {
    EXPECT_EQ(layer::blur_box(8), 15);
    EXPECT_EQ(layer::blur_box(1), 2);
    EXPECT_EQ(layer::blur_box(0.2), 1);
    EXPECT_EQ(layer::blur_box(1000), 400);
    EXPECT_EQ(layer::lyr_blur_k(8), 0);
    EXPECT_EQ(layer::lyr_blur_k(8.5), 2);
    EXPECT_EQ(layer::lyr_blur_k(300), 32);
    EXPECT_EQ(layer::lyr_blur_sigma_extent(2), 7);
    EXPECT_EQ(layer::lyr_blur_sigma_extent(0), 0);
    // A tiny sigma leaves the pixels as they were.
    std::vector<uint32_t> img(21 * 21, 0);
    img[10 * 21 + 10] = word(255, 255, 255, 255);
    std::vector<uint32_t> copy = img;
    layer::lyr_blur(img.data(), 21, 21, 0, 0, 21, 21, 0.2);
    EXPECT_EQ(img, copy);
    // A dot spreads symmetrically and keeps most of its weight.
    layer::lyr_blur(img.data(), 21, 21, 0, 0, 21, 21, 2);
    EXPECT_EQ(img[10 * 21 + 7], img[10 * 21 + 13]);
    EXPECT_EQ(img[7 * 21 + 10], img[13 * 21 + 10]);
    EXPECT_LT(img[10 * 21 + 10] >> 24, 255u);
    uint32_t sum = 0;
    for (uint32_t w : img) sum += w >> 24;
    EXPECT_NEAR(double(sum), 255.0, 40.0);
    // At the buffer's edge the outside counts as transparent.
    std::vector<uint32_t> full(10 * 10, word(255, 255, 255, 255));
    layer::lyr_blur(full.data(), 10, 10, 0, 0, 10, 10, 1);
    EXPECT_LT(full[0] >> 24, 255u);
    EXPECT_EQ(full[5 * 10 + 5] >> 24, 255u);
}

TEST(LayerPixels, DropShadowGoesBehind) {
    std::vector<uint32_t> img(20 * 20, 0);
    for (int y = 5; y < 10; y++)
        for (int x = 5; x < 10; x++) img[y * 20 + x] = word(0, 0, 255, 255);
    layer::lyr_drop_shadow(img.data(), 20, 20, 0, 0, 20, 20, 3, 2, 0x80FF0000, 0);
    EXPECT_EQ(img[7 * 20 + 7], word(0, 0, 255, 255));          // content stays in front
    EXPECT_EQ(img[11 * 20 + 12], word(128, 0, 0, 128));        // hard shadow, half alpha
    EXPECT_EQ(img[6 * 20 + 13], 0u);                           // the shadow moved by (3, 2)
    EXPECT_EQ(painter::rnd_i(-3.5), -4);
    EXPECT_EQ(painter::rnd_i(2.5), 3);
    EXPECT_EQ(painter::fl_i(-0.5), -1);
    EXPECT_EQ(painter::ce_i(0.25), 1);
}

TEST(Layers, OpacityFilterAndBlendThroughTheRun) {
    PainterHolder h(40, 20);
    canvas::canvas_clear((*h).canvas, 0xFFFFFFFF);
    Style faded;
    filter(faded, painter::FX_OPACITY, 0.5);
    uint64_t before = painter::painter_layers();
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 0, 0, 20, 20, &faded), rect(0, 0, 10, 10, 0xFFFF0000),
                                      rect(5, 5, 10, 10, 0xFF0000FF),
                                      cmd(display::CMD_LAYER_POP, 0, 0, 20, 20, &faded)}));
    EXPECT_EQ(painter::painter_layers(), before + 1);
    // The group fades as a whole: the overlap shows blue alone, not blue over red.
    EXPECT_EQ(h.px(7, 7), argb(255, 127, 127, 255));
    EXPECT_EQ(h.px(2, 2), argb(255, 255, 127, 127));
    EXPECT_EQ(h.px(30, 2), argb(255, 255, 255, 255));
    Style mult;
    mult.blend = 1;
    canvas::canvas_clear((*h).canvas, 0xFF808080);
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 0, 0, 20, 20, &mult), rect(0, 0, 10, 10, 0xFFFF8000),
                                      cmd(display::CMD_LAYER_POP, 0, 0, 20, 20, &mult)}));
    EXPECT_EQ(h.px(2, 2), argb(255, 128, 64, 0));
    EXPECT_EQ(painter::layer_depth(), 0u);
}

TEST(Layers, LimitsEmptyLayersAndLeftOpen) {
    PainterHolder h(30, 30);
    Style st;
    filter(st, painter::FX_OPACITY, 1);
    // Nine nested: the ninth is refused and drawn straight; pops stay paired.
    DisplayList* l = display::dl_new().value;
    for (int i = 0; i < 9; i++) EXPECT_EQ(display::dl_push(l, cmd(display::CMD_LAYER_PUSH, 0, 0, 30, 30, &st)), 0u);
    EXPECT_EQ(display::dl_push(l, rect(0, 0, 4, 4, 0xFF00FF00)), 0u);
    for (int i = 0; i < 9; i++) EXPECT_EQ(display::dl_push(l, cmd(display::CMD_LAYER_POP, 0, 0, 30, 30, &st)), 0u);
    uint64_t before = painter::painter_layers();
    painter::painter_run(*h, l);
    EXPECT_EQ(painter::painter_layers(), before + 8);
    EXPECT_EQ(painter::layer_push_count(), 0u);
    EXPECT_EQ(painter::layer_depth(), 0u);
    EXPECT_EQ(h.px(1, 1), argb(255, 0, 255, 0));
    // A layer whose element draws nothing composites nothing.
    uint64_t px = painter::painter_px_layer();
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 10, 10, 5, 5, &st),
                                      cmd(display::CMD_LAYER_POP, 10, 10, 5, 5, &st)}));
    EXPECT_EQ(painter::painter_px_layer(), px);
    // Left open at the end of a list: closed with normal blending and nothing applied.
    Style blur;
    filter(blur, painter::FX_BLUR, 3);
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 0, 0, 30, 30, &blur), rect(20, 20, 5, 5, 0xFF0000FF)}));
    EXPECT_EQ(h.px(20, 20), argb(255, 0, 0, 255));
    EXPECT_EQ(painter::layer_depth(), 0u);
    EXPECT_EQ(painter::layer_push_count(), 0u);
    // The next layer at those levels starts transparent.
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 0, 0, 30, 30, &st),
                                      cmd(display::CMD_LAYER_POP, 0, 0, 30, 30, &st)}));
    EXPECT_EQ(h.px(28, 28), 0u);
}

TEST(Layers, WindowCountsOutlinesShadowsAndNesting) {
    PainterHolder h(400, 400);
    Style st, outlined;
    outlined.outline_style = painter::BS_SOLID;
    outlined.outline_width = 12;
    Cmd* push = cmd(display::CMD_LAYER_PUSH, 100, 100, 50, 50, &st);
    Cmd* pop = cmd(display::CMD_LAYER_POP, 100, 100, 50, 50, &st);
    Cmd* ring = cmd(display::CMD_BORDER, 100, 100, 50, 50, &outlined);
    int64_t x0, y0, x1, y1;
    painter::layer_window(*h, list_of({push, ring, pop}), 0);
    painter::layer_win(x0, y0, x1, y1);
    EXPECT_EQ(x0, 100 - 10);  // border: 8 + 2
    ring->variant = display::VARIANT_OUTLINE;
    painter::layer_window(*h, list_of({push, ring, pop}), 0);
    painter::layer_win(x0, y0, x1, y1);
    EXPECT_LE(double(x0), 100 - 10 - painter::outline_reach(&outlined));
    EXPECT_GT(painter::outline_reach(&outlined), 0.0);
    Cmd* shadow = cmd(display::CMD_SHADOW, 200, 200, 20, 20);
    shadow->aux1 = 30, shadow->aux2 = 5;
    painter::layer_window(*h, list_of({push, shadow, pop}), 0);
    painter::layer_win(x0, y0, x1, y1);
    EXPECT_EQ(x0, 200 - 37);
    EXPECT_EQ(x1, 220 + 37);
    // A nested blurred layer widens what its content may reach; the clip cuts the rest.
    Style blur;
    filter(blur, painter::FX_BLUR, 4);  // spread 13: margin 15
    Cmd* r = rect(50, 50, 10, 10, 0xFF000000);
    r->clip_x1 = 55;
    painter::layer_window(*h, list_of({push, cmd(display::CMD_LAYER_PUSH, 0, 0, 1, 1, &blur), r,
                                       cmd(display::CMD_LAYER_POP, 0, 0, 1, 1, &blur), pop}),
                          0);
    painter::layer_win(x0, y0, x1, y1);
    EXPECT_EQ(x0, 50 - 2 - 15);
    EXPECT_EQ(x1, 55 + 15);
    // Nothing drawn: an empty window.
    painter::layer_window(*h, list_of({push, pop}), 0);
    painter::layer_win(x0, y0, x1, y1);
    EXPECT_EQ(x1 - x0, 0);
}

TEST(Layers, BackdropFiltersThePageUnderTheBox) {
    PainterHolder h(30, 10);
    canvas::canvas_clear((*h).canvas, 0xFFFF0000);
    Style st;
    st.bfilter_n = 1;
    st.bfilter_kind[0] = painter::FX_GRAYSCALE;
    st.bfilter_v[0] = 1;
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 10, 0, 10, 10, &st),
                                      cmd(display::CMD_LAYER_POP, 10, 0, 10, 10, &st)}));
    EXPECT_EQ(h.px(15, 5), argb(255, 54, 54, 54));
    EXPECT_EQ(h.px(5, 5), argb(255, 255, 0, 0));
    EXPECT_EQ(h.px(20, 5), argb(255, 255, 0, 0));
}

// Blurred, shadowed, filtered and blended layers painted in slices give one pass's pixels.
TEST(Layers, SlicesEqualOneWholePass) {
    const int64_t W = 100, H = 160;
    Style blur, shadow, grey, mult;
    filter(blur, painter::FX_BLUR, 3.5);
    filter(shadow, painter::FX_DROP_SHADOW, 6, 4, 5, 0xC0000040);
    filter(grey, painter::FX_GRAYSCALE, 0.7);
    filter(grey, painter::FX_BLUR, 1.5);
    mult.blend = 3;
    Style big, big_screen;
    filter(big, painter::FX_BLUR, 9);  // reduced resolution, straight onto the page
    filter(big_screen, painter::FX_BLUR, 10);
    big_screen.blend = 2;  // reduced resolution in the layer
    Style round, masked, star;
    round.clip_path = shape("circle(closest-side at 40% 60%)");
    masked.mask_grad = testing_css::value_one("linear-gradient(160deg, black, transparent 70%, black)");
    star.clip_path = shape("polygon(evenodd, 50% 0, 80% 100%, 0 35%, 100% 35%, 20% 100%)");
    filter(star, painter::FX_BLUR, 2);
    auto layer = [&](Style& s, double x, double y, double w, double h, uint32_t c) {
        return std::vector<Cmd*>{cmd(display::CMD_LAYER_PUSH, x, y, w, h, &s), rect(x, y, w, h, c),
                                 rect(x + 5, y + 5, w / 2, h / 2, 0x8000FF00), cmd(display::CMD_LAYER_POP, x, y, w, h, &s)};
    };
    DisplayList* l = display::dl_new().value;
    EXPECT_EQ(display::dl_push(l, rect(0, 0, W, H, 0xFF204060)), 0u);
    for (auto v : {layer(blur, 10, 20, 40, 30, 0xFFFF0000), layer(shadow, 50, 60, 30, 25, 0xFF00FFFF),
                   layer(grey, 5, 90, 60, 40, 0xFFFFA000), layer(mult, 40, 110, 50, 40, 0xFFC08020),
                   layer(round, 20, 50, 70, 90, 0xFF8000FF), layer(masked, 0, 5, 90, 100, 0xFF00C000),
                   layer(star, 30, 15, 60, 120, 0xFF2020A0), layer(big, 10, 70, 50, 30, 0xFFE0E020),
                   layer(big_screen, 45, 20, 40, 100, 0xFF20E0E0)})
        for (Cmd* c : v) EXPECT_EQ(display::dl_push(l, c), 0u);
    PainterHolder whole(W, H);
    painter::painter_run(*whole, l);
    for (int64_t slice : {1, 7, 64}) {
        PainterHolder sliced(W, H);
        for (int64_t y = 0; y < H; y += slice) {
            ASSERT_TRUE(canvas::clip_push_rect((*sliced).canvas, 0, double(y), double(W), double(y + slice)));
            painter::painter_run(*sliced, l);
            canvas::clip_pop((*sliced).canvas);
        }
        int64_t diff = 0;
        for (int64_t y = 0; y < H; y++)
            for (int64_t x = 0; x < W; x++) diff += whole.px(x, y) != sliced.px(x, y);
        EXPECT_EQ(diff, 0) << "slices of " << slice;
    }
}

// ---- Clip shapes and mask gradients

// A layer over (bx, by, bw, bh) filled with opaque red, painted onto white; answers what each
// pixel became: '#' red, '.' white, '+' between.
struct Clipped {
    std::unique_ptr<PainterHolder> h;
    int64_t W, H;
    char at(int64_t x, int64_t y) const {
        uint32_t v = h->px(x, y);
        return v == 0xFFFF0000u ? '#' : v == 0xFFFFFFFFu ? '.' : '+';
    }
};
Clipped clipped(Style& st, int64_t W, int64_t H, double bx, double by, double bw, double bh, double scale = 1) {
    Clipped c{std::make_unique<PainterHolder>(W, H), W, H};
    painter::painter_set_scale(**c.h, scale);
    canvas::canvas_clear((**c.h).canvas, 0xFFFFFFFF);
    painter::painter_run(**c.h, list_of({cmd(display::CMD_LAYER_PUSH, bx, by, bw, bh, &st), rect(bx, by, bw, bh, 0xFFFF0000),
                                       cmd(display::CMD_LAYER_POP, bx, by, bw, bh, &st)}));
    return c;
}

TEST(ClipShape, RadiiOfCirclesAndEllipses) {
    using painter::shape_radius;
    // circle(50%) takes its percentage of sqrt((w^2 + h^2) / 2).
    EXPECT_DOUBLE_EQ(painter::fpct(clip::EINHEIT_PCT, 50, painter::fsqrt2((100.0 * 100 + 100 * 100) / 2)), 50);
    EXPECT_NEAR(painter::fpct(clip::EINHEIT_PCT, 50, painter::fsqrt2((200.0 * 200 + 100 * 100) / 2)), 79.06, 0.01);
    // Centred at 10% of a 200 px box: closest side 20, farthest 180.
    EXPECT_EQ(shape_radius(clip::RADIUS_CLOSEST, 0, 0, 200, 20, 0, 200), 20);
    EXPECT_EQ(shape_radius(clip::RADIUS_FARTHEST, 0, 0, 200, 20, 0, 200), 180);
    EXPECT_EQ(shape_radius(clip::RADIUS_LAENGE, clip::EINHEIT_PCT, 25, 200, 20, 0, 200), 50);
    EXPECT_EQ(painter::scale_px(0x80FF4020u, 0.5), 0x40802010u);
}

TEST(ClipShape, ShapesKeepTheirInsideOnly) {
    struct Case {
        const char* shape;
        int64_t bw, bh;
        std::vector<std::pair<int, int>> kept, gone;
    };
    const Case cases[] = {
        // A circle of radius 50 in a 100 x 100 box.
        {"circle(50%)", 100, 100, {{50, 50}, {50, 2}, {2, 50}, {85, 50}}, {{2, 2}, {97, 97}, {90, 10}}},
        // closest-side from 10% 50% of 200 x 100: radius 20; farthest-side: 180.
        {"circle(closest-side at 10% 50%)", 200, 100, {{20, 50}, {2, 50}, {37, 50}}, {{43, 50}, {20, 25}, {100, 50}}},
        {"circle(farthest-side at 10% 50%)", 200, 100, {{150, 50}, {195, 50}, {20, 2}}, {{198, 2}, {198, 97}}},
        // farthest-side ellipse at the centre reaches the box edges.
        {"ellipse(farthest-side farthest-side)", 200, 100, {{1, 50}, {100, 1}, {198, 50}}, {{3, 3}, {196, 96}}},
        {"ellipse(50px 20px at 100px 50px)", 200, 100, {{60, 50}, {100, 35}}, {{40, 50}, {100, 25}}},
        // Inset with rounded corners: the corner itself is cut, the straight edges stay.
        {"inset(10px round 20px)", 100, 100, {{50, 11}, {11, 50}, {20, 20}}, {{11, 11}, {88, 88}, {5, 50}, {50, 95}}},
        {"inset(10% 20% 30% 40%)", 100, 100, {{41, 11}, {79, 69}}, {{39, 50}, {81, 50}, {50, 9}, {50, 71}}},
        // Both squares wound the same way: the overlap stays under nonzero, is cut under even-odd.
        {"polygon(0 0, 60px 0, 60px 60px, 0 60px, 0 0, 40px 40px, 100px 40px, 100px 100px, 40px 100px, 40px 40px)",
         100, 100, {{50, 50}, {10, 10}, {80, 80}}, {{10, 80}, {80, 10}}},
        {"polygon(evenodd, 0 0, 60px 0, 60px 60px, 0 60px, 0 0, 40px 40px, 100px 40px, 100px 100px, 40px 100px, "
         "40px 40px)",
         100, 100, {{10, 10}, {80, 80}}, {{50, 50}, {10, 80}, {80, 10}}},
        {"polygon(50% 0, 100% 100%, 0 100%)", 100, 100, {{50, 90}, {50, 5}}, {{10, 10}, {90, 10}}},
        // Fewer than three vertices, a path, and an inset with nothing left.
        {"polygon(0 0, 10px 10px)", 40, 40, {{2, 30}, {30, 2}}, {}},
        {"path('M 0 0 L 10 0 L 10 10 Z')", 40, 40, {{30, 30}}, {}},
        {"inset(60%)", 40, 40, {}, {{20, 20}, {1, 1}}},
        // A shape wholly outside the layer clears it.
        {"circle(10px at -50px -50px)", 40, 40, {}, {{20, 20}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Style st;
        st.clip_path = shape(c.shape);
        Clipped r = clipped(st, c.bw + 20, c.bh + 20, 10, 10, double(c.bw), double(c.bh));
        for (auto [x, y] : c.kept) EXPECT_EQ(r.at(10 + x, 10 + y), '#') << c.shape << " at " << x << "," << y;
        for (auto [x, y] : c.gone) EXPECT_EQ(r.at(10 + x, 10 + y), '.') << c.shape << " at " << x << "," << y;
    }
}

// A small circle as an expected image: full inside, anti-aliased at the rim, nothing outside.
TEST(ClipShape, SmallCircleImageAndScale) {
    const char* expected[] = {
        ".++++++.",
        "++####++",
        "+######+",
        "+######+",
        "+######+",
        "+######+",
        "++####++",
        ".++++++.",
    };
    Style st;
    st.clip_path = shape("circle(4px)");
    for (double scale : {1.0, 2.0}) {
        Clipped r = clipped(st, 24, 24, 4 / scale, 4 / scale, 8, 8, scale);
        // At scale 2 the 8 px box covers 16 device pixels: every expected pixel becomes 2 x 2.
        const int64_t k = int64_t(scale);
        for (int64_t y = 0; y < 8 * k; y++)
            for (int64_t x = 0; x < 8 * k; x++) {
                char want = expected[y / k][x / k];
                if (k == 2 && want == '+') continue;  // the rim's share changes with the size
                EXPECT_EQ(r.at(4 + x, 4 + y), want) << "scale " << scale << " at " << x << "," << y;
            }
        EXPECT_EQ(r.at(3, 8), '.');
        EXPECT_EQ(r.at(4 + 8 * k, 8), '.');
    }
}

TEST(ClipShape, InsetZeroCutsWhatAFilterSpilled) {
    Style st;
    filter(st, painter::FX_DROP_SHADOW, 0, 6, 0, 0xFF0000FF);
    PainterHolder h(40, 20);
    canvas::canvas_clear((*h).canvas, 0xFFFFFFFF);
    auto run = [&]() {
        painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 5, 5, 10, 10, &st), rect(5, 5, 10, 10, 0xFFFF0000),
                                          cmd(display::CMD_LAYER_POP, 5, 5, 10, 10, &st)}));
    };
    run();
    EXPECT_EQ(h.px(18, 8), argb(255, 0, 0, 255));  // the shadow beside the box
    canvas::canvas_clear((*h).canvas, 0xFFFFFFFF);
    st.clip_path = shape("inset(0)");
    run();
    EXPECT_EQ(h.px(18, 8), argb(255, 255, 255, 255));
    EXPECT_EQ(h.px(10, 8), argb(255, 255, 0, 0));
}

TEST(MaskGradient, ScalesByTheGradientAlpha) {
    struct Case {
        const char* grad;
        int64_t x, y;
        uint32_t want;  // premultiplied ARGB of opaque red masked onto a transparent surface
    };
    const Case cases[] = {
        // Opaque to transparent down a 100 px box: row 0 keeps 0.995, row 99 0.005.
        {"linear-gradient(black, transparent)", 50, 0, argb(254, 254, 0, 0)},
        {"linear-gradient(black, transparent)", 50, 99, argb(1, 1, 0, 0)},
        {"linear-gradient(black, transparent)", 50, 49, argb(129, 129, 0, 0)},
        {"linear-gradient(to right, transparent 50%, black 50%)", 49, 10, 0},
        {"linear-gradient(to right, transparent 50%, black 50%)", 50, 10, argb(255, 255, 0, 0)},
        {"linear-gradient(90deg, black, rgba(0,0,0,0.5) 50%, black)", 50, 10, argb(129, 129, 0, 0)},
        {"linear-gradient(90deg, black, rgba(0,0,0,0.5) 50%, black)", 0, 10, argb(254, 254, 0, 0)},
        {"linear-gradient(black)", 50, 50, argb(255, 255, 0, 0)},  // one stop: unmasked
    };
    for (const Case& c : cases) {
        Style st;
        st.mask_grad = testing_css::value_one(c.grad);
        PainterHolder h(100, 100);
        painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 0, 0, 100, 100, &st), rect(0, 0, 100, 100, 0xFFFF0000),
                                          cmd(display::CMD_LAYER_POP, 0, 0, 100, 100, &st)}));
        EXPECT_EQ(h.px(c.x, c.y), c.want) << c.grad << " at " << c.x << "," << c.y;
    }
}

// ---- Blur at reduced resolution

// A test pattern: opaque and half-transparent boxes and a thin line on transparent ground.
std::vector<uint32_t> pattern(int64_t W, int64_t H) {
    std::vector<uint32_t> px(size_t(W * H), 0);
    auto fill = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t w) {
        for (int64_t y = y0; y < y1; y++)
            for (int64_t x = x0; x < x1; x++) px[size_t(y * W + x)] = w;
    };
    const int64_t o = W / 2 - 100;  // centred, well away from the edges
    fill(o + 60, o + 50, o + 140, o + 110, word(200, 40, 10, 255));
    fill(o + 100, o + 90, o + 170, o + 130, word(0, 64, 96, 128));
    fill(o + 40, o + 120, o + 180, o + 122, word(255, 255, 255, 255));
    return px;
}

// The full-size blur: three box passes at the size the direct path uses.
void full_blur(std::vector<uint32_t>& px, int64_t W, int64_t H, double sigma) {
    std::vector<uint32_t> scratch(size_t(W > H ? W : H));
    const int64_t r = layer::blur_box(sigma) / 2;
    for (int i = 0; i < 3; i++) {
        layer::blur_rows(px.data(), W, 0, 0, W, H, r, scratch.data());
        layer::blur_cols(px.data(), W, 0, 0, W, H, r, scratch.data());
    }
}

TEST(LayerPixels, ReducedBlurFollowsTheFullSizeBlur) {
    EXPECT_EQ(layer::lyr_blur_k(8), 0);
    EXPECT_EQ(layer::lyr_blur_k(8.5), 2);
    EXPECT_EQ(layer::lyr_blur_k(300), 32);
    EXPECT_EQ(layer::lyr_blur_k(300 / 32.0), 2);  // reduced once more on the small image
    const int64_t W = 400, H = 400;
    for (double sigma : {8.5, 12.0, 20.0, 33.0}) {
        std::vector<uint32_t> small = pattern(W, H), full = pattern(W, H);
        layer::lyr_blur(small.data(), W, H, 0, 0, W, H, sigma);
        full_blur(full, W, H, sigma);
        int64_t worst = 0, sum = 0, n = 0, mass_small = 0, mass_full = 0;
        for (size_t i = 0; i < small.size(); i++) mass_small += small[i] >> 24, mass_full += full[i] >> 24;
        for (size_t i = 0; i < small.size(); i++)
            for (int c = 0; c < 4; c++) {
                int64_t d = int64_t((small[i] >> (8 * c)) & 255) - int64_t((full[i] >> (8 * c)) & 255);
                d = d < 0 ? -d : d;
                worst = d > worst ? d : worst, sum += d, n++;
            }
        // The box size is rounded at the reduced scale (an even size gives a box one wider), so
        // the reduced blur spreads up to a sixth further: thin features differ by up to a tenth
        // of the range, the image on average by under one percent; the truncating enlargement
        // loses under two percent of the coverage in the faint tails.
        printf("sigma %.1f: largest difference %lld, mean %.3f, alpha mass %lld vs %lld\n", sigma, (long long)worst,
               double(sum) / double(n), (long long)mass_small, (long long)mass_full);
        EXPECT_LE(worst, 26) << "sigma " << sigma;
        EXPECT_LE(double(sum) / double(n), 1.0) << "sigma " << sigma;
        EXPECT_NEAR(double(mass_small), double(mass_full), 0.02 * double(mass_full)) << "sigma " << sigma;
    }
}

TEST(Layers, LoneLargeBlurGoesStraightOntoThePage) {
    const int64_t W = 200, H = 160;
    Style lone, general;
    filter(lone, painter::FX_BLUR, 12);
    filter(general, painter::FX_BLUR, 12);
    filter(general, painter::FX_BRIGHTNESS, 1);  // changes nothing, but leaves the fast path
    auto paint = [&](Style& st, double clip_x1) {
        auto h = std::make_unique<PainterHolder>(W, H);
        canvas::canvas_clear((**h).canvas, 0xFFFFFFFF);
        Cmd* push = cmd(display::CMD_LAYER_PUSH, 60, 50, 80, 60, &st);
        Cmd* pop = cmd(display::CMD_LAYER_POP, 60, 50, 80, 60, &st);
        push->clip_x1 = pop->clip_x1 = clip_x1;
        painter::painter_run(**h, list_of({push, rect(60, 50, 80, 60, 0xFFC02808), pop}));
        EXPECT_EQ(painter::layer_depth(), 0u);
        return h;
    };
    auto fast = paint(lone, 1e9), slow = paint(general, 1e9);
    int64_t worst = 0;
    for (int64_t y = 0; y < H; y++)
        for (int64_t x = 0; x < W; x++)
            for (int c = 0; c < 32; c += 8) {
                int64_t d = int64_t((fast->px(x, y) >> c) & 255) - int64_t((slow->px(x, y) >> c) & 255);
                worst = (d < 0 ? -d : d) > worst ? (d < 0 ? -d : d) : worst;
            }
    EXPECT_LE(worst, 2);
    EXPECT_NE(fast->px(100, 80), 0xFFFFFFFFu);
    EXPECT_NE(fast->px(55, 80), 0xFFFFFFFFu);  // the blur reaches out of the box
    // A clip cutting the content: nothing lands right of it.
    auto cut = paint(lone, 100);
    EXPECT_EQ(cut->px(99, 80), fast->px(99, 80));
    EXPECT_EQ(cut->px(100, 80), 0xFFFFFFFFu);
    EXPECT_EQ(cut->px(150, 80), 0xFFFFFFFFu);
}

}  // namespace
