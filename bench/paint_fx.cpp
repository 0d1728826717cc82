// Gradients, layer filters (blur, drop shadow, colour matrix), blend-mode compositing and image
// painting, in megapixels per second of the painted area ("pixels" counter).
#include <benchmark/benchmark.h>

#include <vector>

#include "css/cascade_style.h"
#include "css/clip.h"
#include "css/cv.h"
#include "css/tok.h"
#include "paint/display.h"
#include "paint/layer.h"
#include "paint/painter.h"
#include "paint/painter_gradient.h"
#include "paint/painter_image.h"
#include "foundation/gc.h"

namespace {

constexpr int64_t W = 1280, H = 800;
// The fractional origin puts the box edges between pixels, so blending at the rim is measured
// along with the interior.
constexpr double BX = 100.25, BY = 80.5, BW = 400, BH = 300;
constexpr double PI = 3.141592653589793;

// Painter and surface for one benchmark. If setup fails, ok stays false and the caller must skip;
// the destructor frees the painter in either case.
struct Bed {
    Painter p;
    bool ok = false;
    Bed() {
        painter::painter_new(&p);
        ok = painter::painter_init_ras(p, W, H, H);
        if (ok) canvas::canvas_clear(p.canvas, 0xFFFFFFFF);
    }
    ~Bed() { painter::painter_free(p); }
};

// Wants the pixels of a single iteration, which the library turns into a rate over all iterations.
void rate(benchmark::State& state, double pixels) {
    state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

// Fills a style with a three-colour gradient. The kinds used below are 1 linear, 2 radial and 3
// conic; the angle is in radians.
void stops(Style& s, uint32_t kind, double angle, uint32_t alpha) {
    s.gradient_kind = kind;
    s.gradient_angle = angle;
    s.gradient_count = 3;
    const uint32_t c[3] = {0xFF3060C0, 0xFFF0C020, 0xFF20A040};
    for (int i = 0; i < 3; i++) {
        // The table's own alpha is masked off and replaced, so alpha must stay within 0 to 255:
        // 0xFF3060C0 with alpha 128 would become 0x803060C0.
        s.gradient_colors[i] = (c[i] & 0xFFFFFF) | alpha << 24;
        s.gradient_pos[i] = -1;
    }
}

// Opacity goes on the command while the stops stay opaque, so the 0.5 case shows what fading the
// whole gradient costs. The style is a local that the command points to and has to live until the
// loop ends.
void gradient(benchmark::State& state, uint32_t kind, double angle, bool repeating, double radius, double opacity) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    Style s;
    stops(s, kind, angle, 255);
    s.gradient_repeating = repeating;
    Cmd* c = display::cmd_new(display::CMD_GRADIENT).value;
    c->style = &s;
    c->x = BX, c->y = BY, c->w = BW, c->h = BH;
    c->opacity = opacity;
    for (double& r : c->radii) r = radius;
    for (auto _ : state) {
        painter::paint_gradient(b.p, c);
        benchmark::ClobberMemory();
    }
    rate(state, BW * BH);
}

void BM_GradientLinearRight(benchmark::State& s) { gradient(s, 1, PI / 2, false, 0, 1); }
void BM_GradientLinearDown(benchmark::State& s) { gradient(s, 1, PI, false, 0, 1); }
void BM_GradientLinearAngled(benchmark::State& s) { gradient(s, 1, 0.6, false, 0, 1); }
void BM_GradientLinearRounded(benchmark::State& s) { gradient(s, 1, 0.6, false, 24, 1); }
void BM_GradientLinearOpacity(benchmark::State& s) { gradient(s, 1, 0.6, false, 0, 0.5); }
void BM_GradientRadial(benchmark::State& s) { gradient(s, 2, 0, false, 0, 1); }
void BM_GradientConic(benchmark::State& s) { gradient(s, 3, 0, false, 0, 1); }
void BM_GradientRepeating(benchmark::State& s) { gradient(s, 1, 0.6, true, 0, 1); }
BENCHMARK(BM_GradientLinearRight);
BENCHMARK(BM_GradientLinearDown);
BENCHMARK(BM_GradientLinearAngled);
BENCHMARK(BM_GradientLinearRounded);
BENCHMARK(BM_GradientLinearOpacity);
BENCHMARK(BM_GradientRadial);
BENCHMARK(BM_GradientConic);
BENCHMARK(BM_GradientRepeating);

// One element in a layer: a filled box with the given filter, composited with the blend mode.
// One value from its text (the first item that is not whitespace).
Cv* value_of(const char* text) {
    // Each byte becomes one code point, so the text has to be plain ASCII.
    std::vector<uint32_t> cps;
    for (const char* c = text; *c; c++) cps.push_back(uint8_t(*c));
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps.data(), cps.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    // The parser reads from the tokens, so they are released only after parsing, and before the
    // status check so that a failed parse releases them too.
    tok::tokens_free(t);
    if (r.status != 0) return nullptr;
    // Skips leading blanks and returns the first real item; anything after it is ignored. Empty or
    // blank text falls through to null, as does a failed parse.
    for (uint64_t i = 0; i < cv::cv_kids_count(r.value); i++)
        if (cv::cv_kid(r.value, i)->kind != tok::WHITESPACE) return cv::cv_kid(r.value, i);
    return nullptr;
}

// Times push, one filled box and pop. Kind 0 means no filter, and a null clip_path or mask leaves
// that part off, so each benchmark adds one effect to the plain layer.
void layered(benchmark::State& state, int32_t kind, double amount, uint32_t blend, const char* clip_path = nullptr,
             const char* mask = nullptr) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    Style s;
    if (clip_path || mask) {
        // Brought up before the values are read, and only if an earlier benchmark in the same
        // process has not done so already.
        if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return state.SkipWithError("no heap");
        if (clip_path) s.clip_path = clip::form_lesen(value_of(clip_path), 16, 16).value;
        if (mask) s.mask_grad = value_of(mask);
        // An unreadable value ends the benchmark; otherwise a layer without clip or mask would be
        // timed under the name of one that has it.
        if ((clip_path && !s.clip_path) || (mask && !s.mask_grad)) return state.SkipWithError("value not read");
    }
    if (kind) {
        s.filter_n = 1;
        s.filter_kind[0] = uint32_t(kind);
        // The amount depends on the kind: a radius for the blurs and the drop shadow, a share for
        // grayscale, where 1 is full. Offset and colour are filled in for all filters alike.
        s.filter_v[0] = amount;
        s.filter_x[0] = 6, s.filter_y[0] = 8, s.filter_c[0] = 0x80000000;
    }
    s.blend = blend;
    DisplayList* l = display::dl_new().value;
    // All three commands carry the same style and rectangle. Push and pop paint no colour of their
    // own and pass 0.
    auto add = [&](int32_t k, uint32_t color) {
        Cmd* c = display::cmd_new(k).value;
        c->style = &s;
        c->x = BX, c->y = BY, c->w = BW, c->h = BH;
        c->color = color;
        (void)display::dl_push(l, c);
    };
    // Push and pop must stay paired around the rectangle, as the list is run again and again on
    // the same painter.
    add(display::CMD_LAYER_PUSH, 0);
    add(display::CMD_RECT, 0xFFC04020);
    add(display::CMD_LAYER_POP, 0);
    for (auto _ : state) {
        painter::painter_run(b.p, l);
        benchmark::ClobberMemory();
    }
    // Only the box is counted, not what a blur or drop shadow spreads beyond it, so large radii do
    // more work than the pixel figure shows.
    rate(state, BW * BH);
}

// The baseline: what the layer itself costs. Subtract its time from the others to get the effect
// alone.
void BM_LayerPlain(benchmark::State& s) { layered(s, 0, 0, 0); }
void BM_LayerBlur4(benchmark::State& s) { layered(s, painter::FX_BLUR, 4, 0); }
void BM_LayerBlur20(benchmark::State& s) { layered(s, painter::FX_BLUR, 20, 0); }
// Large blurs: alone they take the reduced-resolution path straight onto the surface; with a
// blend mode the general path, which blurs the layer at reduced resolution in place.
void BM_LayerBlur60(benchmark::State& s) { layered(s, painter::FX_BLUR, 60, 0); }
// Blend 2 is screen; multiply further down is 1, and 0 is the normal mode of the other cases.
void BM_LayerBlur20Screen(benchmark::State& s) { layered(s, painter::FX_BLUR, 20, 2); }
void BM_LayerDropShadow(benchmark::State& s) { layered(s, painter::FX_DROP_SHADOW, 10, 0); }
void BM_LayerDropShadow40(benchmark::State& s) { layered(s, painter::FX_DROP_SHADOW, 40, 0); }
void BM_LayerGrayscale(benchmark::State& s) { layered(s, painter::FX_GRAYSCALE, 1, 0); }
// Clip shapes (one rasterisation of the outline, then a coverage scale per pixel) and a mask
// gradient (a mapped position per pixel).
void BM_LayerClipCircle(benchmark::State& s) { layered(s, 0, 0, 0, "circle(50% at 50% 50%)"); }
// A five-pointed star drawn in one stroke. Its lines cross, and under the even-odd rule the
// pentagon in the middle stays open.
void BM_LayerClipPolygon(benchmark::State& s) {
    layered(s, 0, 0, 0, "polygon(evenodd, 50% 0, 80% 100%, 0 35%, 100% 35%, 20% 100%)");
}
// Takes 10 px off top and bottom and 20 px off the sides, which leaves 360 x 280 of the 400 x 300
// box.
void BM_LayerClipInsetRound(benchmark::State& s) { layered(s, 0, 0, 0, "inset(10px 20px round 30px)"); }
// Coverage falls from full to nothing at 70% of the line and rises again, so it varies across the
// box instead of being constant.
void BM_LayerMaskGradient(benchmark::State& s) {
    layered(s, 0, 0, 0, nullptr, "linear-gradient(160deg, black, transparent 70%, black)");
}
void BM_LayerMultiply(benchmark::State& s) { layered(s, 0, 0, 1); }
BENCHMARK(BM_LayerPlain);
BENCHMARK(BM_LayerBlur4);
BENCHMARK(BM_LayerBlur20);
BENCHMARK(BM_LayerBlur60);
BENCHMARK(BM_LayerBlur20Screen);
BENCHMARK(BM_LayerDropShadow);
BENCHMARK(BM_LayerDropShadow40);
BENCHMARK(BM_LayerGrayscale);
BENCHMARK(BM_LayerClipCircle);
BENCHMARK(BM_LayerClipPolygon);
BENCHMARK(BM_LayerClipInsetRound);
BENCHMARK(BM_LayerMaskGradient);
BENCHMARK(BM_LayerMultiply);

// Scale is target size over source size: 2.5 reads a 160 x 120 image, 0.25 one of 1600 x 1200, and
// 1 has exactly the size of the box.
void image(benchmark::State& state, double scale) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    const int64_t iw = int64_t(BW / scale), ih = int64_t(BH / scale);
    std::vector<uint32_t> px(size_t(iw * ih));
    // The product is cut to its low 32 bits and alpha is forced to 255. Pixel 0 is 0xFF000000 and
    // pixel 1 is 0xFF3779B1, so neighbours differ strongly and the image has no flat areas.
    for (int64_t i = 0; i < iw * ih; i++) px[size_t(i)] = uint32_t(i * 2654435761u) | 0xFF000000u;
    // The view only points into px, which therefore has to outlive the loop.
    painter::ImageView v{px.data(), iw, ih, true};
    Cmd* c = display::cmd_new(display::CMD_IMAGE).value;
    c->x = BX, c->y = BY, c->w = BW, c->h = BH;
    for (auto _ : state) {
        painter::paint_image_px(b.p, c, v);
        benchmark::ClobberMemory();
    }
    // Counts target pixels, not source pixels: the reduced case has 1,920,000 source pixels behind
    // its 120,000 painted ones.
    rate(state, BW * BH);
}
void BM_ImageOwnSize(benchmark::State& s) { image(s, 1); }
void BM_ImageEnlarged(benchmark::State& s) { image(s, 2.5); }
void BM_ImageReduced(benchmark::State& s) { image(s, 0.25); }
BENCHMARK(BM_ImageOwnSize);
BENCHMARK(BM_ImageEnlarged);
BENCHMARK(BM_ImageReduced);

// A background tile repeated over the whole canvas by one tiled command: a 1 x 1 image (drawn
// as widened blocks), a 16 x 16 one, and a 16 x 16 one scaled to 12 x 12 (drawn tile by tile).
void tiled(benchmark::State& state, int64_t side, double tile) {
    Bed b;
    if (!b.ok) return state.SkipWithError("no memory");
    std::vector<uint32_t> px(size_t(side * side));
    for (int64_t i = 0; i < side * side; i++) px[size_t(i)] = uint32_t(i * 2654435761u) | 0xFF000000u;
    painter::ImageView v{px.data(), side, side, true};
    Cmd* c = display::cmd_new(display::CMD_IMAGE).value;
    // The first tile sits at 3, 5 rather than in the corner, so tiles must also be laid to its
    // left and above. With 16 px the pattern starts at -13, -11 and takes 81 x 51 tiles to cover
    // the canvas.
    c->x = 3, c->y = 5, c->w = tile, c->h = tile;
    c->variant = display::VARIANT_TILE_X | display::VARIANT_TILE_Y;
    // The clip rectangle is what bounds the repetition, and here it is the full canvas; the rate
    // below counts that same area.
    c->clip_x0 = 0, c->clip_y0 = 0, c->clip_x1 = double(W), c->clip_y1 = double(H);
    for (auto _ : state) {
        painter::paint_image_tiles(b.p, c, v);
        benchmark::ClobberMemory();
    }
    rate(state, double(W * H));
}
void BM_ImageTiled1x1(benchmark::State& s) { tiled(s, 1, 1); }
void BM_ImageTiled16(benchmark::State& s) { tiled(s, 16, 16); }
// 16 source pixels land on 12, so each tile is resampled, unlike in the two cases above, which
// draw at their own size.
void BM_ImageTiled16Scaled(benchmark::State& s) { tiled(s, 16, 12); }
BENCHMARK(BM_ImageTiled1x1);
BENCHMARK(BM_ImageTiled16);
BENCHMARK(BM_ImageTiled16Scaled);

}  // namespace
