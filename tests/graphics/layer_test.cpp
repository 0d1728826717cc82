/*
 * Checks the layer pixel code at three levels: the arithmetic on raw words, the window a layer
 * needs, and whole command lists painted to a canvas. The pixel tests call the layer functions on
 * plain arrays and need no painter. The others build lists with cmd, rect and list_of, run them
 * through a PainterHolder and read the canvas back with px. Two pixel layouts meet here: layer
 * buffers hold premultiplied words with red in the low byte, made by word, while canvas pixels and
 * command colours are ARGB, made by argb. The layer counters are read without naming a painter, so
 * tests compare them before and after a run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "css/cascade_style.h"
#include "graphics/display.h"
#include "graphics/layer.h"
#include "graphics/painter.h"

namespace {

// Ties a heap-allocated Painter to one test's scope. painter_new has to come before painter_init,
// and the destructor body calls painter_free while the unique_ptr still holds the object, which is
// deleted afterwards.
struct PainterHolder {
    std::unique_ptr<Painter> p{new Painter};
    PainterHolder(int64_t w, int64_t h) {
        painter::painter_new(p.get());
        // A constructor can't use ASSERT_TRUE, because that macro returns from the function with a
        // value-less return. A failed init is therefore recorded and the test carries on.
        EXPECT_TRUE(painter::painter_init(*p, w, h));
    }
    ~PainterHolder() { painter::painter_free(*p); }
    Painter& operator*() { return *p; }
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(p->canvas, x, y); }
};

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
// A layer word from bytes R, G, B, A.
uint32_t word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// The style is stored as a bare pointer, so the Style must outlive each run of a list holding the
// command. The tests keep their styles as locals declared ahead of the lists.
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
// Commands are painted in the order given, so a push, its content and its pop must be listed in
// that order. dl_push reports success as 0.
DisplayList* list_of(std::initializer_list<Cmd*> cmds) {
    DisplayList* l = display::dl_new().value;
    for (Cmd* c : cmds) EXPECT_EQ(display::dl_push(l, c), 0u);
    return l;
}
// Appends one entry to the style's parallel filter arrays, so calling it twice on a style chains
// two filters. filter_n must still be below the arrays' length on entry. Plain filters use v
// alone; a drop shadow also needs x, y and the ARGB colour c.
void filter(Style& s, int32_t kind, double v, double x = 0, double y = 0, uint32_t c = 0) {
    uint32_t i = s.filter_n++;
    s.filter_kind[i] = uint32_t(kind), s.filter_v[i] = v, s.filter_x[i] = x, s.filter_y[i] = y, s.filter_c[i] = c;
}

TEST(LayerPixels, CompositeAndBlendModes) {
    std::vector<uint32_t> dst(4, word(255, 255, 255, 255)), src(4, 0);
    src[1] = word(128, 0, 0, 128);
    layer::lyr_composite(dst.data(), src.data(), 4, 0, 0, 4, 1, 0);
    // Source over destination on premultiplied words: white keeps 255 - 128 = 127 in each channel,
    // then the source adds 128 to red, giving 255, 127, 127.
    EXPECT_EQ(dst[1], word(255, 127, 127, 255));
    EXPECT_EQ(dst[0], word(255, 255, 255, 255));  // transparent pairs are skipped

    const uint32_t S = word(200, 100, 50, 255);
    // Modes 4, 5 and 6 pick per channel the smaller value, the larger value and the absolute
    // difference. Against 100, 100, 100 the source 200, 100, 50 gives 100, 100, 50, then 200, 100,
    // 100, then 100, 0, 50.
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
    // With one input at 0.5, both overlay formulas return the other input: 2 * 0.5 * 0.75 = 0.75
    // and 1 - 2 * 0.5 * 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(layer::blend_fn(0.5, 0.75, 3), 0.75);
    EXPECT_DOUBLE_EQ(layer::blend_fn(0.25, 0.5, 7), 0.5);
    EXPECT_EQ(layer::div255(255 * 255), 255u);
    // The division rounds to nearest: 127 / 255 is just under a half and gives 0, 128 / 255 is
    // just over and gives 1.
    EXPECT_EQ(layer::div255(127), 0u);
    EXPECT_EQ(layer::div255(128), 1u);
}

TEST(LayerPixels, ColourFilters) {
    // Expected words are premultiplied and clamped. Zero contrast turns any colour to mid grey,
    // 128 when opaque but 64 at alpha 128. Brightness 2 takes 200 to 400, held at 255. Full
    // greyscale of pure red is 0.2126 * 255, about 54.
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
        // m and o start uninitialised, so color_filter_matrix has to fill them for each kind; for
        // blur it must yield the identity. The alpha factor a is written back too, which is how
        // opacity 0.5 reaches lyr_color and halves all four channels.
        double m[9], o[3], a = 1;
        painter::color_filter_matrix(c.kind, m, o, a, c.v);
        uint32_t px = c.in;
        layer::lyr_color(&px, 1, 0, 0, 1, 1, m, o, a);
        EXPECT_EQ(px, c.want) << "kind " << c.kind;
    }
}

TEST(LayerPixels, BlurSizesAndShape) {
    // The widths fit the usual box approximation of a Gaussian, floor(sigma * 1.88 + 0.5): 8 gives
    // 15 and 1 gives 2. Results are held between 1 and 400, as sigma 0.2 and 1000 show.
    EXPECT_EQ(layer::blur_box(8), 15);
    EXPECT_EQ(layer::blur_box(1), 2);
    EXPECT_EQ(layer::blur_box(0.2), 1);
    EXPECT_EQ(layer::blur_box(1000), 400);
    EXPECT_EQ(layer::lyr_blur_k(8), 0);
    EXPECT_EQ(layer::lyr_blur_k(8.5), 2);
    EXPECT_EQ(layer::lyr_blur_k(300), 32);
    // Matches three passes of a box 4 wide plus one pixel: 3 * 4 / 2 + 1 = 7. A zero sigma must
    // reach nowhere.
    EXPECT_EQ(layer::lyr_blur_sigma_extent(2), 7);
    EXPECT_EQ(layer::lyr_blur_sigma_extent(0), 0);
    // A tiny sigma leaves the pixels as they were.
    std::vector<uint32_t> img(21 * 21, 0);
    // The dot sits 10 pixels from each edge, beyond the extent of 7 for sigma 2, so no weight is
    // lost over the border in the later blur.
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
    // Summed alpha should stay near the dot's 255; the tolerance of 40 leaves room for rounding
    // spread over many faint pixels.
    EXPECT_NEAR(double(sum), 255.0, 40.0);
    // At the buffer's edge the outside counts as transparent.
    std::vector<uint32_t> full(10 * 10, word(255, 255, 255, 255));
    layer::lyr_blur(full.data(), 10, 10, 0, 0, 10, 10, 1);
    EXPECT_LT(full[0] >> 24, 255u);
    // Sigma 1 reaches 4 pixels, so from (5, 5) the blur sees columns and rows 1 to 9, all opaque,
    // and the pixel keeps full alpha.
    EXPECT_EQ(full[5 * 10 + 5] >> 24, 255u);
}

TEST(LayerPixels, DropShadowGoesBehind) {
    std::vector<uint32_t> img(20 * 20, 0);
    for (int y = 5; y < 10; y++)
        for (int x = 5; x < 10; x++) img[y * 20 + x] = word(0, 0, 255, 255);
    // The shadow colour is ARGB although the buffer is not, so 0x80FF0000 must come out as
    // word(128, 0, 0, 128). The square covers 5 to 9 both ways; moved by (3, 2) its shadow covers
    // x 8 to 12 and y 7 to 11, which makes (12, 11) its last pixel.
    layer::lyr_drop_shadow(img.data(), 20, 20, 0, 0, 20, 20, 3, 2, 0x80FF0000, 0);
    EXPECT_EQ(img[7 * 20 + 7], word(0, 0, 255, 255));          // content stays in front
    EXPECT_EQ(img[11 * 20 + 12], word(128, 0, 0, 128));        // hard shadow, half alpha
    EXPECT_EQ(img[6 * 20 + 13], 0u);                           // the shadow moved by (3, 2)
    // Halves round away from zero, in contrast to floor(v + 0.5), which would give -3 here.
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
    // Multiply over grey 128: 255 * 128 / 255 = 128, 128 * 128 / 255 rounds to 64, and 0 stays 0.
    EXPECT_EQ(h.px(2, 2), argb(255, 128, 64, 0));
    EXPECT_EQ(painter::layer_depth(), 0u);
}

TEST(Layers, LimitsEmptyLayersAndLeftOpen) {
    PainterHolder h(30, 30);
    Style st;
    // Opacity 1 makes the style ask for a layer while leaving its pixels unchanged, so the test
    // sees layer handling alone.
    filter(st, painter::FX_OPACITY, 1);
    // Nine nested: the ninth is refused and drawn straight; pops stay paired.
    DisplayList* l = display::dl_new().value;
    for (int i = 0; i < 9; i++) EXPECT_EQ(display::dl_push(l, cmd(display::CMD_LAYER_PUSH, 0, 0, 30, 30, &st)), 0u);
    EXPECT_EQ(display::dl_push(l, rect(0, 0, 4, 4, 0xFF00FF00)), 0u);
    for (int i = 0; i < 9; i++) EXPECT_EQ(display::dl_push(l, cmd(display::CMD_LAYER_POP, 0, 0, 30, 30, &st)), 0u);
    uint64_t before = painter::painter_layers();
    painter::painter_run(*h, l);
    EXPECT_EQ(painter::painter_layers(), before + 8);
    // The refused ninth push must be counted as well; otherwise the nine pops would close one
    // layer too many.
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
    // This is the rectangle's corner, which a blur would have thinned. Solid blue shows that the
    // pending filter was dropped.
    EXPECT_EQ(h.px(20, 20), argb(255, 0, 0, 255));
    EXPECT_EQ(painter::layer_depth(), 0u);
    EXPECT_EQ(painter::layer_push_count(), 0u);
    // The next layer at those levels starts transparent.
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 0, 0, 30, 30, &st),
                                      cmd(display::CMD_LAYER_POP, 0, 0, 30, 30, &st)}));
    // The canvas was not cleared and nothing so far drew at (28, 28), so a nonzero value would be
    // content left in a reused layer buffer.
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
    // The last argument is the index of the push whose window is wanted. layer_win then reads the
    // result of the latest layer_window call, so the two must stay paired in this order.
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
    // The reach is 30 from aux1, 5 from aux2 and a margin of 2, in total 37 on each side.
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
    // The rectangle's right edge at 60 is first cut to the clip at 55, then the nested blur's
    // margin of 15 is added, giving 70. On the left no clip applies, so the rectangle's own margin
    // of 2 counts as well.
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
    // The backdrop arrays are set by hand because filter() fills the element's own filter arrays.
    // With nothing between push and pop, any change on the canvas comes from the backdrop pass.
    st.bfilter_n = 1;
    st.bfilter_kind[0] = painter::FX_GRAYSCALE;
    st.bfilter_v[0] = 1;
    painter::painter_run(*h, list_of({cmd(display::CMD_LAYER_PUSH, 10, 0, 10, 10, &st),
                                      cmd(display::CMD_LAYER_POP, 10, 0, 10, 10, &st)}));
    EXPECT_EQ(h.px(15, 5), argb(255, 54, 54, 54));
    EXPECT_EQ(h.px(5, 5), argb(255, 255, 0, 0));
    // The box covers x 10 to 19, so this is the first column past its right edge and must stay
    // red.
    EXPECT_EQ(h.px(20, 5), argb(255, 255, 0, 0));
}

// Blurred, shadowed, filtered and blended layers painted in slices give one pass's pixels.
TEST(Layers, SlicesEqualOneWholePass) {
    // A blurred row depends on rows outside the slice, so each run has to render content beyond
    // its clip before filtering. Cutting the layer to the clip too early would leave seams.
    const int64_t W = 100, H = 160;
    Style blur, shadow, grey, mult;
    filter(blur, painter::FX_BLUR, 3.5);
    filter(shadow, painter::FX_DROP_SHADOW, 6, 4, 5, 0xC0000040);
    filter(grey, painter::FX_GRAYSCALE, 0.7);
    filter(grey, painter::FX_BLUR, 1.5);
    mult.blend = 3;
    // Each layer holds a solid box with a half-transparent green one inside it, so overlap and
    // partial alpha both pass through the effects. Styles are taken by reference because the
    // commands keep their addresses.
    auto layer = [&](Style& s, double x, double y, double w, double h, uint32_t c) {
        return std::vector<Cmd*>{cmd(display::CMD_LAYER_PUSH, x, y, w, h, &s), rect(x, y, w, h, c),
                                 rect(x + 5, y + 5, w / 2, h / 2, 0x8000FF00), cmd(display::CMD_LAYER_POP, x, y, w, h, &s)};
    };
    DisplayList* l = display::dl_new().value;
    // An opaque ground over the whole canvas gives the blend mode and the soft edges something to
    // mix with.
    EXPECT_EQ(display::dl_push(l, rect(0, 0, W, H, 0xFF204060)), 0u);
    for (auto v : {layer(blur, 10, 20, 40, 30, 0xFFFF0000), layer(shadow, 50, 60, 30, 25, 0xFF00FFFF),
                   layer(grey, 5, 90, 60, 40, 0xFFFFA000), layer(mult, 40, 110, 50, 40, 0xFFC08020)})
        for (Cmd* c : v) EXPECT_EQ(display::dl_push(l, c), 0u);
    PainterHolder whole(W, H);
    painter::painter_run(*whole, l);
    // One row at a time is the extreme case; 7 does not divide 160, so the last slice runs past
    // the bottom; 64 puts cuts at y 64 and 128, through the shadowed, greyed and blended boxes.
    for (int64_t slice : {1, 7, 64}) {
        PainterHolder sliced(W, H);
        for (int64_t y = 0; y < H; y += slice) {
            // ASSERT leaves the test when the push fails, so clip_pop runs only after a successful
            // push.
            ASSERT_TRUE(canvas::clip_push_rect((*sliced).canvas, 0, double(y), double(W), double(y + slice)));
            painter::painter_run(*sliced, l);
            canvas::clip_pop((*sliced).canvas);
        }
        // Differences are counted, so a mismatch gives one failure with its size instead of up to
        // 16000 messages. Equality is exact, with no tolerance for rounding.
        int64_t diff = 0;
        for (int64_t y = 0; y < H; y++)
            for (int64_t x = 0; x < W; x++) diff += whole.px(x, y) != sliced.px(x, y);
        EXPECT_EQ(diff, 0) << "slices of " << slice;
    }
}

}  // namespace
