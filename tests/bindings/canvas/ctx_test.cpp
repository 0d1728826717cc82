// The canvas 2D engine through its C++ calls: state and save stack, transforms, path building,
// paint sources, fill, stroke, clip and rectangles, gradients, image drawing and pixel access,
// with the limits of the save stack, the clip stack, gradient stops and pixel rectangles.
#include "bindings/canvas/ctx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "image/image.h"

namespace {

using ctx::Ctx2D;
using ctx::VerlaufSlot;
using ctx::Zustand;

constexpr double PI = 3.141592653589793;

struct Bed {
    Canvas cv;
    Ctx2D c;
    explicit Bed(int64_t w = 64, int64_t h = 64) {
        canvas::canvas_new(cv);
        EXPECT_TRUE(canvas::canvas_init(cv, w, h));
        ctx::ctx_neu(c);
        EXPECT_TRUE(ctx::ctx_init(c, cv));
    }
    ~Bed() {
        ctx::ctx_frei(c);
        canvas::canvas_free(cv);
    }
    // The stored (premultiplied) pixel as 0xAARRGGBB.
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(cv, x, y); }
    uint32_t alpha(int64_t x, int64_t y) const { return px(x, y) >> 24; }
};

std::unique_ptr<Bed> bed(int64_t w = 64, int64_t h = 64) { return std::make_unique<Bed>(w, h); }

std::vector<uint8_t> verbs(const Pfad& p) {
    std::vector<uint8_t> v;
    for (uint64_t i = 0; i < path::pfad_verben(p); i++) v.push_back(path::pfad_verb(p, i));
    return v;
}

// ---- State, save stack and transforms

TEST(CtxState, NewContextHasTheDefaults) {
    auto b = bed();
    const Zustand& s = ctx::z(b->c);
    EXPECT_EQ(s.fill_colour, 0xFF000000u);
    EXPECT_EQ(s.stroke_colour, 0xFF000000u);
    EXPECT_EQ(s.line_width, 1.0);
    EXPECT_EQ(s.miter_limit, 10.0);
    EXPECT_EQ(s.font_size, 10.0);
    EXPECT_EQ(s.global_alpha, 1.0);
    EXPECT_EQ(s.dash_count, 0u);
    EXPECT_EQ(s.fill_gradient, -1);
    EXPECT_EQ(s.text_align, ctx::ALIGN_START);
    EXPECT_EQ(s.text_baseline, ctx::BASE_ALPHABETIC);
    double id[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(ctx::ctx_matrix(b->c, i), id[i]);
}

TEST(CtxState, SettersRefuseValuesOutOfRange) {
    auto b = bed();
    ctx::ctx_set_line_width(b->c, 3);
    for (double v : {0.0, -1.0, double(NAN)}) ctx::ctx_set_line_width(b->c, v);
    EXPECT_EQ(ctx::z(b->c).line_width, 3.0);
    ctx::ctx_set_global_alpha(b->c, 0.25);
    for (double v : {1.5, -0.1, double(NAN)}) ctx::ctx_set_global_alpha(b->c, v);
    EXPECT_EQ(ctx::z(b->c).global_alpha, 0.25);
    ctx::ctx_set_miter_limit(b->c, 0);
    ctx::ctx_set_font_size(b->c, -2);
    EXPECT_EQ(ctx::z(b->c).miter_limit, 10.0);
    EXPECT_EQ(ctx::z(b->c).font_size, 10.0);
    ctx::ctx_set_line_dash(b->c, 32, 33, 5.0);  // both parts out of range: nothing written
    EXPECT_EQ(ctx::z(b->c).dash_count, 0u);
    ctx::ctx_set_line_dash(b->c, 31, 32, 5.0);
    EXPECT_EQ(ctx::z(b->c).dash[31], 5.0);
    EXPECT_EQ(ctx::z(b->c).dash_count, 32u);
}

TEST(CtxState, SaveStackStopsAtThirtyTwoStates) {
    auto b = bed();
    for (int i = 0; i < 40; i++) {
        ctx::ctx_set_line_width(b->c, i + 1);
        ctx::ctx_save(b->c);
    }
    EXPECT_EQ(ctx::ctx_tiefe(b->c), 31u);
    for (int i = 0; i < 31; i++) ctx::ctx_restore(b->c);
    EXPECT_EQ(ctx::ctx_tiefe(b->c), 0u);
    EXPECT_EQ(ctx::z(b->c).line_width, 1.0);  // the state from before the first save
    for (int i = 0; i < 9; i++) ctx::ctx_restore(b->c);
    EXPECT_EQ(ctx::ctx_tiefe(b->c), 0u);
}

TEST(CtxState, TenThousandNestedSavesStayBounded) {
    auto b = bed();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; i++) ctx::ctx_save(b->c);
    for (int i = 0; i < 10000; i++) ctx::ctx_restore(b->c);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(ctx::ctx_tiefe(b->c), 0u);
}

TEST(CtxState, TranslateThenRotateIsExact) {
    auto b = bed();
    ctx::ctx_translate(b->c, 10, 20);
    ctx::ctx_rotate(b->c, PI / 2);
    const Matrix& m = ctx::z(b->c).transform;
    EXPECT_EQ(matrix::mat_x(m, 1, 0), 10.0);
    EXPECT_EQ(matrix::mat_y(m, 1, 0), 21.0);
    ctx::ctx_reset_transform(b->c);
    ctx::ctx_translate(b->c, 10, 0);
    ctx::ctx_scale(b->c, 2, 2);
    EXPECT_EQ(matrix::mat_x(ctx::z(b->c).transform, 1, 0), 12.0);
    ctx::ctx_set_transform(b->c, 1, 0, 0, 1, 5, 5);
    EXPECT_EQ(ctx::ctx_matrix(b->c, 4), 5.0);
    EXPECT_EQ(ctx::ctx_matrix(b->c, 0), 1.0);
}

// ---- Gradients

TEST(CtxGradient, StopsStaySortedAndClamped) {
    auto b = bed();
    int64_t g = ctx::ctx_create_linear(b->c, 0, 0, 10, 0);
    ASSERT_EQ(g, 0);
    ctx::ctx_gradient_stop(b->c, g, 1, 0.5);
    ctx::ctx_gradient_stop(b->c, g, 2, 0.2);
    ctx::ctx_gradient_stop(b->c, g, 3, 0.5);
    ctx::ctx_gradient_stop(b->c, g, 4, -3);
    const VerlaufSlot& s = b->c.gradients[g];
    ASSERT_EQ(s.stop_count, 4u);
    double off[4] = {0, 0.2, 0.5, 0.5};
    uint32_t col[4] = {4, 2, 1, 3};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.stop_offset[i], off[i]);
        EXPECT_EQ(s.stop_colour[i], col[i]);
    }
}

TEST(CtxGradient, SlotAndStopLimits) {
    auto b = bed();
    for (int i = 0; i < 16; i++) EXPECT_EQ(ctx::ctx_create_radial(b->c, 0, 0, 0, 1, 1, 1), i);
    EXPECT_EQ(ctx::ctx_create_linear(b->c, 0, 0, 1, 1), -1);
    EXPECT_EQ(b->c.gradient_count, 16u);
    for (int i = 0; i < 40; i++) ctx::ctx_gradient_stop(b->c, 15, uint32_t(i), 0.5);
    EXPECT_EQ(b->c.gradients[15].stop_count, 32u);
    EXPECT_EQ(b->c.gradients[15].stop_colour[31], 31u);
    for (int64_t bad : {int64_t(-1), int64_t(16), int64_t(1) << 40}) ctx::ctx_gradient_stop(b->c, bad, 0, 0);
    // A stop on a slot not yet handed out does nothing.
    auto d = bed();
    for (int i = 0; i < 3; i++) ctx::ctx_create_linear(d->c, 0, 0, 1, 1);
    ctx::ctx_gradient_stop(d->c, 5, 0xFFFF0000u, 0.5);
    EXPECT_EQ(d->c.gradients[5].stop_count, 0u);
}

TEST(CtxGradient, NewContextHandsOutSlotsAgain) {
    auto b = bed();
    for (int i = 0; i < 16; i++) (void)ctx::ctx_create_linear(b->c, 0, 0, 1, 1);
    ctx::ctx_frei(b->c);
    canvas::canvas_free(b->cv);
    ASSERT_TRUE(canvas::canvas_init(b->cv, 32, 32));
    ctx::ctx_neu(b->c);
    ASSERT_TRUE(ctx::ctx_init(b->c, b->cv));
    EXPECT_EQ(ctx::ctx_create_linear(b->c, 0, 0, 1, 1), 0);
}

TEST(CtxGradient, ColoursAndParameters) {
    VerlaufSlot g;
    ctx::verlauf_leer(g);
    g.kind = ctx::GRAD_LINEAR;
    g.x1 = 10;
    g.stop_count = 2;
    g.stop_offset[0] = 0;
    g.stop_colour[0] = 0x00000000u;
    g.stop_offset[1] = 1;
    g.stop_colour[1] = 0xFFFFFFFFu;
    uint8_t ok = 0;
    EXPECT_EQ(ctx::verlauf_t(g, ok, 5, 3), 0.5);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(ctx::verlauf_farbe(g, 0.5), 0x80808080u);
    g.x1 = 0;  // start and end coincide
    ctx::verlauf_t(g, ok, 5, 3);
    EXPECT_EQ(ok, 0);
    // Hard edge: two stops at 0.5.
    g.stop_offset[0] = 0.5;
    g.stop_colour[0] = 0xFFFF0000u;
    g.stop_offset[1] = 0.5;
    g.stop_colour[1] = 0xFF0000FFu;
    EXPECT_EQ(ctx::verlauf_farbe(g, 0.5), 0xFFFF0000u);
    EXPECT_EQ(ctx::verlauf_farbe(g, 0.50001), 0xFF0000FFu);
    EXPECT_EQ(ctx::verlauf_farbe(g, 0.2), 0xFFFF0000u);
    // Radial: concentric, r0 0, r1 100.
    VerlaufSlot r;
    ctx::verlauf_leer(r);
    r.kind = ctx::GRAD_RADIAL;
    r.x0 = r.x1 = r.y0 = r.y1 = 100;
    r.r1 = 100;
    EXPECT_DOUBLE_EQ(ctx::verlauf_t(r, ok, 150, 100), 0.5);
    EXPECT_EQ(ok, 1);
    // A cone: the start circle outside the end circle leaves points behind it unpainted.
    VerlaufSlot k;
    ctx::verlauf_leer(k);
    k.kind = ctx::GRAD_RADIAL;
    k.x0 = 0;
    k.r0 = 5;
    k.x1 = 50;
    k.r1 = 10;
    ctx::verlauf_t(k, ok, -100, 0);
    EXPECT_EQ(ok, 0);
}

TEST(CtxPaint, AlphaAndMixRounding) {
    EXPECT_EQ(ctx::mit_alpha(0xFF102030u, 0.5) >> 24, 128u);
    EXPECT_EQ(ctx::mit_alpha(0xFF102030u, 1.0), 0xFF102030u);
    EXPECT_EQ(ctx::mische(0x00000000u, 0xFFFFFFFFu, 0.5), 0x80808080u);
    EXPECT_EQ(ctx::klemmi(0, 10, NAN), 0);
    EXPECT_EQ(ctx::klemmi(0, 10, 1e300), 10);
    EXPECT_EQ(ctx::klemmi(0, 10, -5), 0);
    EXPECT_EQ(ctx::klemmi(0, 10, 3.7), 3);
}

// ---- Path building

TEST(CtxPath, LineToOnEmptyPathOnlyMoves) {
    auto b = bed();
    ctx::ctx_line_to(b->c, 5, 5);
    EXPECT_EQ(verbs(b->c.path), (std::vector<uint8_t>{VERB_MOVE}));
    ctx::ctx_begin_path(b->c);
    ctx::ctx_move_to(b->c, 0, 0);
    ctx::ctx_line_to(b->c, 10, 0);
    ctx::ctx_close_path(b->c);
    ctx::ctx_close_path(b->c);
    ctx::ctx_line_to(b->c, 10, 10);
    EXPECT_EQ(verbs(b->c.path), (std::vector<uint8_t>{VERB_MOVE, VERB_LINE, VERB_CLOSE, VERB_MOVE, VERB_LINE}));
    EXPECT_EQ(path::pfad_px(b->c.path, 2), 0.0);  // the new subpath starts at the closed one's start
}

TEST(CtxPath, RectIsItsOwnClosedSubpath) {
    auto b = bed();
    ctx::ctx_line_to(b->c, 100, 100);
    ctx::ctx_rect(b->c, 10, 10, 5, 5);
    ctx::ctx_line_to(b->c, 0, 0);
    EXPECT_EQ(verbs(b->c.path), (std::vector<uint8_t>{VERB_MOVE, VERB_MOVE, VERB_LINE, VERB_LINE, VERB_LINE,
                                                      VERB_CLOSE, VERB_MOVE, VERB_LINE}));
    EXPECT_EQ(path::pfad_px(b->c.path, 5), 10.0);
    EXPECT_EQ(path::pfad_py(b->c.path, 5), 10.0);
}

TEST(CtxPath, ArcSweeps) {
    struct Case {
        double a0, a1;
        bool anti;
        uint64_t cubics;  // pieces of at most 90 degrees
        double end_x, end_y;
    };
    const Case cases[] = {
        {0, 0, false, 0, 60, 50},                    // empty sweep: only the start point
        {0, 7, false, 5, 60, 50},                    // a full turn
        {0, -1, false, 4, 50 + 10 * std::cos(-1.0), 50 + 10 * std::sin(-1.0)},  // 2 pi - 1
        {0, 1, true, 4, 50 + 10 * std::cos(1.0), 50 + 10 * std::sin(1.0)},      // 1 - 2 pi
        {0, -1e300, false, 0, 0, 0},                 // far outside one turn: ends, whatever it adds
    };
    for (const Case& k : cases) {
        auto b = bed();
        ctx::ctx_arc(b->c, 50, 50, 10, k.a0, k.a1, k.anti);
        auto v = verbs(b->c.path);
        ASSERT_GE(v.size(), 1u);
        EXPECT_EQ(v[0], VERB_MOVE);
        if (k.a1 == -1e300) continue;
        EXPECT_EQ(v.size() - 1, k.cubics) << k.a1;
        EXPECT_NEAR(b->c.path.cur_x, k.end_x, 1e-9);
        EXPECT_NEAR(b->c.path.cur_y, k.end_y, 1e-9);
    }
}

TEST(CtxPath, EllipseWithZeroRadiusAddsItsStartOnly) {
    auto b = bed();
    ctx::ctx_ellipse(b->c, false, 10, 20, 0, 5, 0, PI / 2, PI);
    EXPECT_EQ(verbs(b->c.path), (std::vector<uint8_t>{VERB_MOVE}));
    EXPECT_EQ(path::pfad_py(b->c.path, 0), 25.0);
    ctx::ctx_ellipse(b->c, false, 10, 20, -1, 5, 0, 0, 1);  // negative radius: nothing
    EXPECT_EQ(path::pfad_verben(b->c.path), 1u);
}

TEST(CtxPath, ArcTo) {
    auto b = bed();
    ctx::ctx_arc_to(b->c, 10, 0, 10, 10, 5);  // empty path: a move to p1
    EXPECT_EQ(verbs(b->c.path), (std::vector<uint8_t>{VERB_MOVE}));
    EXPECT_EQ(path::pfad_px(b->c.path, 0), 10.0);
    ctx::ctx_begin_path(b->c);
    ctx::ctx_move_to(b->c, 0, 0);
    ctx::ctx_arc_to(b->c, 10, 0, 10, 10, 5);
    auto v = verbs(b->c.path);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[1], VERB_LINE);
    EXPECT_EQ(path::pfad_px(b->c.path, 1), 5.0);
    EXPECT_EQ(v[2], VERB_CUBIC);
    EXPECT_NEAR(b->c.path.cur_x, 10, 1e-9);
    EXPECT_NEAR(b->c.path.cur_y, 5, 1e-9);
    // Collinear points or r = 0: a line to p1; a negative radius: nothing.
    ctx::ctx_begin_path(b->c);
    ctx::ctx_move_to(b->c, 0, 0);
    ctx::ctx_arc_to(b->c, 10, 0, 20, 0, 5);
    ctx::ctx_arc_to(b->c, 10, 10, 20, 0, 0);
    ctx::ctx_arc_to(b->c, 30, 10, 20, 0, -1);
    EXPECT_EQ(verbs(b->c.path), (std::vector<uint8_t>{VERB_MOVE, VERB_LINE, VERB_LINE}));
}

TEST(CtxPath, MillionPointsStayBoundedAndTheCapHolds) {
    auto b = bed(128, 128);
    auto t0 = std::chrono::steady_clock::now();
    ctx::ctx_move_to(b->c, 0, 0);
    for (int64_t i = 0; i < 1000000; i++) ctx::ctx_line_to(b->c, double((i * 7919) % 128), double((i * 104729) % 128));
    EXPECT_EQ(path::pfad_punkte(b->c.path), 1000001u);
    ctx::ctx_fill(b->c, ctx::RULE_NONZERO);
    ctx::ctx_stroke(b->c);
    ctx::ctx_clip(b->c, ctx::RULE_EVENODD);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    // Appends past the cap are dropped.
    for (uint64_t i = 0; i < ctx::CTX_PATH_MAX_POINTS; i++) ctx::ctx_line_to(b->c, 1, 2);
    EXPECT_LE(path::pfad_punkte(b->c.path), ctx::CTX_PATH_MAX_POINTS);
    ctx::ctx_arc(b->c, 5, 5, 5, 0, 6, false);
    EXPECT_LE(path::pfad_punkte(b->c.path), ctx::CTX_PATH_MAX_POINTS);
}

// ---- Fill, stroke, clip, rectangles

TEST(CtxFill, FillRectPaintsItsPixelsOnly) {
    auto b = bed();
    ctx::ctx_set_fill_farbe(b->c, 0xFFFF0000u);
    ctx::ctx_fill_rect(b->c, 10, 10, 20, 10);
    EXPECT_EQ(b->px(10, 10), 0xFFFF0000u);
    EXPECT_EQ(b->px(29, 19), 0xFFFF0000u);
    EXPECT_EQ(b->px(30, 19), 0u);
    EXPECT_EQ(b->px(9, 10), 0u);
    ctx::ctx_fill_rect(b->c, 40, 40, 0, 50);  // zero width: nothing
    EXPECT_EQ(b->px(40, 45), 0u);
}

TEST(CtxFill, PathIsFilledUnderTheTransformAtFillTime) {
    auto b = bed();
    ctx::ctx_rect(b->c, 0, 0, 4, 4);
    ctx::ctx_set_transform(b->c, 1, 0, 0, 1, 20, 20);
    ctx::ctx_fill(b->c, ctx::RULE_NONZERO);
    EXPECT_EQ(b->alpha(21, 21), 255u);
    EXPECT_EQ(b->alpha(1, 1), 0u);
    // The path survives the fill: a second fill under another transform paints again.
    ctx::ctx_reset_transform(b->c);
    ctx::ctx_fill(b->c, ctx::RULE_NONZERO);
    EXPECT_EQ(b->alpha(1, 1), 255u);
}

TEST(CtxFill, NonzeroAndEvenOdd) {
    for (int64_t rule : {ctx::RULE_NONZERO, ctx::RULE_EVENODD}) {
        auto b = bed();
        ctx::ctx_rect(b->c, 0, 0, 40, 40);
        ctx::ctx_rect(b->c, 10, 10, 20, 20);
        ctx::ctx_fill(b->c, rule);
        EXPECT_EQ(b->alpha(5, 5), 255u);
        EXPECT_EQ(b->alpha(20, 20), rule == ctx::RULE_EVENODD ? 0u : 255u);
    }
}

TEST(CtxFill, OpenTriangleFillsClosed) {
    auto b = bed();
    ctx::ctx_move_to(b->c, 0, 0);
    ctx::ctx_line_to(b->c, 40, 0);
    ctx::ctx_line_to(b->c, 0, 40);
    ctx::ctx_fill(b->c, ctx::RULE_NONZERO);
    EXPECT_EQ(b->alpha(5, 5), 255u);
    EXPECT_EQ(b->alpha(35, 35), 0u);
}

TEST(CtxFill, GlobalAlphaIsRoundedToAByte) {
    auto b = bed();
    ctx::ctx_set_global_alpha(b->c, 0.5);
    ctx::ctx_fill_rect(b->c, 0, 0, 8, 8);
    EXPECT_EQ(b->alpha(3, 3), 128u);
    ctx::ctx_set_global_alpha(b->c, 0);
    ctx::ctx_set_fill_farbe(b->c, 0xFFFFFFFFu);
    ctx::ctx_fill_rect(b->c, 0, 0, 8, 8);
    EXPECT_EQ(b->px(3, 3), 0x80000000u);
}

TEST(CtxFill, GradientUnderSingularTransformPaintsNothing) {
    auto b = bed();
    int64_t g = ctx::ctx_create_linear(b->c, 0, 0, 10, 0);
    ctx::ctx_gradient_stop(b->c, g, 0xFFFF0000u, 0);
    ctx::ctx_use_gradient_fill(b->c, g);
    ctx::ctx_scale(b->c, 0, 1);
    ctx::ctx_fill_rect(b->c, 0, 0, 10, 10);
    for (int x = 0; x < 12; x++) EXPECT_EQ(b->px(x, 5), 0u);
    // A slot without stops, or one out of range, paints the colour word.
    auto d = bed();
    ctx::ctx_set_fill_farbe(d->c, 0xFF00FF00u);
    int64_t e = ctx::ctx_create_linear(d->c, 0, 0, 10, 0);
    ctx::ctx_use_gradient_fill(d->c, e);
    ctx::ctx_fill_rect(d->c, 0, 0, 4, 4);
    EXPECT_EQ(d->px(1, 1), 0xFF00FF00u);
    ctx::ctx_use_gradient_fill(d->c, 9);
    ctx::ctx_fill_rect(d->c, 10, 0, 4, 4);
    EXPECT_EQ(d->px(11, 1), 0xFF00FF00u);
}

TEST(CtxStroke, ButtLineUnderScaleIsABar) {
    auto b = bed(256, 64);
    ctx::ctx_scale(b->c, 2, 2);
    ctx::ctx_set_line_width(b->c, 10);
    ctx::ctx_move_to(b->c, 10, 15);
    ctx::ctx_line_to(b->c, 110, 15);
    ctx::ctx_stroke(b->c);
    // 200 x 20 pixels from (20, 20).
    EXPECT_EQ(b->alpha(20, 20), 255u);
    EXPECT_EQ(b->alpha(219, 39), 255u);
    EXPECT_EQ(b->alpha(19, 30), 0u);
    EXPECT_EQ(b->alpha(220, 30), 0u);
    EXPECT_EQ(b->alpha(100, 19), 0u);
    EXPECT_EQ(b->alpha(100, 40), 0u);
}

TEST(CtxStroke, StrokeRectOfZeroWidthIsALine) {
    auto b = bed();
    ctx::ctx_set_line_width(b->c, 2);
    ctx::ctx_stroke_rect(b->c, 10, 10, 0, 50);
    EXPECT_EQ(b->alpha(10, 30), 255u);
    EXPECT_EQ(b->alpha(9, 30), 255u);
    EXPECT_EQ(b->alpha(12, 30), 0u);
}

TEST(CtxStroke, DashesLeaveGaps) {
    auto b = bed(128, 16);
    ctx::ctx_set_line_width(b->c, 4);
    ctx::ctx_set_line_dash(b->c, 0, 2, 10);
    ctx::ctx_set_line_dash(b->c, 1, 2, 10);
    ctx::ctx_move_to(b->c, 0, 8);
    ctx::ctx_line_to(b->c, 100, 8);
    ctx::ctx_stroke(b->c);
    EXPECT_EQ(b->alpha(5, 8), 255u);
    EXPECT_EQ(b->alpha(15, 8), 0u);
    EXPECT_EQ(b->alpha(25, 8), 255u);
}

TEST(CtxClip, EmptyPathClipsEverythingUntilRestore) {
    auto b = bed();
    ctx::ctx_save(b->c);
    ctx::ctx_clip(b->c, ctx::RULE_NONZERO);
    ctx::ctx_fill_rect(b->c, 0, 0, 64, 64);
    EXPECT_EQ(b->alpha(30, 30), 0u);
    ctx::ctx_restore(b->c);
    EXPECT_EQ(canvas::clip_depth(b->cv), 0);
    ctx::ctx_fill_rect(b->c, 0, 0, 64, 64);
    EXPECT_EQ(b->alpha(30, 30), 255u);
}

TEST(CtxClip, RectangleUnderScaleNeedsNoMask) {
    auto b = bed(128, 128);
    ctx::ctx_scale(b->c, 2, 2);
    ctx::ctx_rect(b->c, 10.5, 10.5, 20, 20);
    ctx::ctx_clip(b->c, ctx::RULE_NONZERO);
    ASSERT_EQ(canvas::clip_depth(b->cv), 1);
    EXPECT_FALSE(canvas::clip_has_mask(b->cv));
    EXPECT_EQ(canvas::clip_x0(b->cv), 21.0);
    EXPECT_EQ(canvas::clip_x1(b->cv), 61.0);
    // A rotated rectangle makes a mask.
    ctx::ctx_begin_path(b->c);
    ctx::ctx_rotate(b->c, PI / 6);
    ctx::ctx_rect(b->c, 20, 0, 10, 10);
    ctx::ctx_clip(b->c, ctx::RULE_NONZERO);
    EXPECT_EQ(canvas::clip_depth(b->cv), 2);
    EXPECT_TRUE(canvas::clip_has_mask(b->cv));
}

TEST(CtxClip, FifteenLevelsThenClipsAreDropped) {
    auto b = bed();
    for (int i = 0; i < 20; i++) {
        ctx::ctx_begin_path(b->c);
        ctx::ctx_rect(b->c, i, 0, 64 - i, 64);
        ctx::ctx_clip(b->c, ctx::RULE_NONZERO);
    }
    EXPECT_EQ(canvas::clip_depth(b->cv), 15);
    EXPECT_EQ(ctx::z(b->c).clip_count, 15u);
    ctx::ctx_fill_rect(b->c, 0, 0, 64, 64);
    EXPECT_EQ(b->alpha(13, 5), 0u);
    EXPECT_EQ(b->alpha(14, 5), 255u);  // the 16th clip (from x 15) was dropped
    // A save at depth 0 and a restore at depth 0 keep the clips made at depth 0.
    ctx::ctx_restore(b->c);
    EXPECT_EQ(canvas::clip_depth(b->cv), 15);
    // Clips spread over saved states pop with them, never past the base.
    auto d = bed();
    for (int i = 0; i < 31; i++) {
        ctx::ctx_save(d->c);
        ctx::ctx_rect(d->c, 0, 0, 60, 60);
        ctx::ctx_clip(d->c, ctx::RULE_NONZERO);
    }
    EXPECT_EQ(canvas::clip_depth(d->cv), 15);
    for (int i = 0; i < 40; i++) ctx::ctx_restore(d->c);
    EXPECT_EQ(canvas::clip_depth(d->cv), 0);
}

TEST(CtxClear, ColumnsByPixelCentres) {
    struct Case {
        double x;
        int first, last;
    };
    for (const Case& k : {Case{0, 0, 9}, Case{0.4, 0, 9}, Case{0.6, 1, 10}}) {
        auto b = bed(32, 16);
        canvas::canvas_clear(b->cv, 0xFF0000FFu);
        ctx::ctx_clear_rect(b->c, k.x, 0, 10, 10);
        EXPECT_EQ(b->px(k.first, 5), 0u) << k.x;
        EXPECT_EQ(b->px(k.last, 5), 0u) << k.x;
        EXPECT_NE(b->px(k.first - 1 < 0 ? 31 : k.first - 1, 5), 0u) << k.x;
        EXPECT_NE(b->px(k.last + 1, 5), 0u) << k.x;
    }
    // Huge and NaN sides clamp to the surface.
    auto b = bed(16, 16);
    canvas::canvas_clear(b->cv, 0xFF0000FFu);
    ctx::ctx_clear_rect(b->c, -1e300, -1e300, 2e300, NAN);
    ctx::ctx_clear_rect(b->c, -1e300, 0, 2e300, 1);
    EXPECT_EQ(b->px(15, 0), 0u);
    EXPECT_NE(b->px(0, 1), 0u);
}

TEST(CtxClear, PartlyClippedPixelsKeepTheirValue) {
    auto b = bed(32, 32);
    canvas::canvas_clear(b->cv, 0xFF0000FFu);
    ctx::ctx_rect(b->c, 0, 0, 10.5, 32);
    ctx::ctx_clip(b->c, ctx::RULE_NONZERO);
    ctx::ctx_clear_rect(b->c, 0, 0, 32, 32);
    EXPECT_EQ(b->px(9, 5), 0u);
    EXPECT_NE(b->px(10, 5), 0u);
    EXPECT_NE(b->px(20, 5), 0u);
}

// ---- Pixel access

TEST(CtxPixels, PutThenGetRoundTrips) {
    auto b = bed(8, 8);
    uint8_t in[8] = {255, 0, 0, 128, 100, 0, 0, 3};
    ctx::ctx_put_image_data(b->c, 2, 2, 2, 1, in, sizeof in);
    EXPECT_EQ(b->px(2, 2), 0x80800000u);
    EXPECT_EQ((b->px(3, 2) >> 16) & 255, 1u);
    uint8_t out[8] = {};
    ctx::ctx_get_image_data(b->c, 2, 2, 2, 1, out, sizeof out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 128);
    EXPECT_EQ(out[4], 85);
    EXPECT_EQ(out[7], 3);
}

TEST(CtxPixels, OutsideReadsTransparentAndIsNotWritten) {
    auto b = bed(4, 4);
    canvas::canvas_clear(b->cv, 0xFFFFFFFFu);
    std::vector<uint8_t> out(6 * 6 * 4, 7);
    ctx::ctx_get_image_data(b->c, -1, -1, 6, 6, out.data(), out.size());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[(1 * 6 + 1) * 4 + 3], 255);
    std::vector<uint8_t> in(6 * 6 * 4, 9);
    ctx::ctx_put_image_data(b->c, -1, -1, 6, 6, in.data(), in.size());
    EXPECT_EQ(b->px(0, 0) >> 24, 9u);
    // Positions that would overflow 64 bits are off the canvas, not wrapped onto it.
    ctx::ctx_put_image_data(b->c, INT64_MAX - 1, 0, 4, 1, in.data(), in.size());
    ctx::ctx_get_image_data(b->c, INT64_MAX - 1, INT64_MAX - 1, 4, 4, out.data(), out.size());
    EXPECT_EQ(out[0], 0);
}

TEST(CtxPixels, RectangleSizesAreCheckedBeforeMultiplying) {
    struct Case {
        double w, h;
        uint32_t status;
        uint64_t bytes;
    };
    const Case cases[] = {
        {4096, 4096, ctx::RECT_OK, 4096ull * 4096 * 4},  // exactly the bound
        {4096, 4097, ctx::RECT_TOO_LARGE, 0},
        {16777216, 1, ctx::RECT_OK, 16777216ull * 4},
        {16777217, 1, ctx::RECT_TOO_LARGE, 0},
        {1e300, 1, ctx::RECT_TOO_LARGE, 0},
        {1e301, 1, ctx::RECT_NOT_FINITE, 0},
        {INFINITY, 1, ctx::RECT_NOT_FINITE, 0},
        {NAN, 1, ctx::RECT_NOT_FINITE, 0},
        {4294967296.0, 4294967296.0, ctx::RECT_TOO_LARGE, 0},  // a product that wraps to 0
        {-10.7, 3, ctx::RECT_OK, 10 * 3 * 4},
        {0.5, 3, ctx::RECT_EMPTY, 0},
        {0, 3, ctx::RECT_EMPTY, 0},
    };
    for (const Case& k : cases) {
        uint64_t w = 99, h = 99, bytes = 99;
        EXPECT_EQ(ctx::pixel_rect_bytes(k.w, k.h, w, h, bytes), k.status) << k.w << " x " << k.h;
        EXPECT_EQ(bytes, k.bytes) << k.w << " x " << k.h;
    }
    // The engine itself refuses sizes that are too large, wrap, or exceed the buffer.
    auto b = bed(4, 4);
    uint8_t buf[16] = {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255};
    ctx::ctx_put_image_data(b->c, 0, 0, uint64_t(1) << 32, uint64_t(1) << 32, buf, sizeof buf);
    ctx::ctx_put_image_data(b->c, 0, 0, 5, 1, buf, sizeof buf);
    ctx::ctx_put_image_data(b->c, 0, 0, 16777217, 1, buf, sizeof buf);
    EXPECT_EQ(b->px(0, 0), 0u);
    ctx::ctx_get_image_data(b->c, 0, 0, 2, 4, buf, sizeof buf);  // 32 bytes into 16: nothing written
    EXPECT_EQ(buf[0], 1);
}

TEST(CtxPixels, PutIgnoresClipAndAlpha) {
    auto b = bed(8, 8);
    ctx::ctx_clip(b->c, ctx::RULE_NONZERO);  // everything clipped away
    ctx::ctx_set_global_alpha(b->c, 0.1);
    uint8_t in[4] = {0, 255, 0, 255};
    ctx::ctx_put_image_data(b->c, 1, 1, 1, 1, in, 4);
    EXPECT_EQ(b->px(1, 1), 0xFF00FF00u);
}

// ---- Images

struct Img {
    Image img;
    Img(uint64_t w, uint64_t h, uint64_t density = 1) {
        png::image_new(img);
        EXPECT_TRUE(png::image_alloc(img, w, h));
        png::image_dichte_setzen(img, density);
        img.ok = 1;
    }
    ~Img() { png::image_free(img); }
    void set(uint64_t x, uint64_t y, uint32_t argb) {
        uint8_t* p = img.pixels + (y * img.width + x) * 4;
        p[0] = uint8_t(argb >> 16);
        p[1] = uint8_t(argb >> 8);
        p[2] = uint8_t(argb);
        p[3] = uint8_t(argb >> 24);
    }
};

TEST(CtxImage, NearestPixelMirrorAndRefusals) {
    Img im(2, 2);
    im.set(0, 0, 0xFFFF0000u);
    im.set(1, 0, 0xFF00FF00u);
    im.set(0, 1, 0xFF0000FFu);
    im.set(1, 1, 0xFFFFFFFFu);
    ASSERT_EQ(png::image_pixel(im.img, 1, 0), 0xFF00FF00u);
    auto b = bed(32, 32);
    ctx::ctx_draw_image(b->c, &im.img, 0, 0, 2, 2, 0, 0, 16, 16);
    EXPECT_EQ(b->px(7, 7), 0xFFFF0000u);  // hard-edged blocks
    EXPECT_EQ(b->px(8, 7), 0xFF00FF00u);
    EXPECT_EQ(b->px(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(b->px(16, 15), 0u);
    auto m = bed(32, 32);
    ctx::ctx_draw_image(m->c, &im.img, 0, 0, 2, 2, 16, 0, -16, 16);  // mirrored left of dx
    EXPECT_EQ(m->px(0, 0), 0xFF00FF00u);
    EXPECT_EQ(m->px(15, 0), 0xFFFF0000u);
    EXPECT_EQ(m->px(16, 0), 0u);
    auto n = bed(8, 8);
    ctx::ctx_draw_image(n->c, &im.img, 0, 0, -1, 2, 0, 0, 8, 8);
    ctx::ctx_draw_image(n->c, &im.img, 0, 0, 2, 2, 0, 0, 0, 8);
    ctx::ctx_draw_image(n->c, nullptr, 0, 0, 2, 2, 0, 0, 8, 8);
    ctx::ctx_draw_image(n->c, &im.img, -1e300, 1e300, 1e300, 1e300, 0, 0, 8, 8);  // clamped, no wrap
    EXPECT_EQ(n->px(0, 7) >> 24, 255u);
}

TEST(CtxImage, DensityAndEdgeRepeat) {
    Img im(4, 4, 2);  // shown as 2 x 2
    for (uint64_t y = 0; y < 4; y++)
        for (uint64_t x = 0; x < 4; x++) im.set(x, y, x < 2 ? 0xFFFF0000u : 0xFF0000FFu);
    auto b = bed(16, 16);
    ctx::ctx_draw_image(b->c, &im.img, 0, 0, 1, 1, 0, 0, 8, 8);  // the top-left 2 x 2 image pixels
    EXPECT_EQ(b->px(7, 7), 0xFFFF0000u);
    auto e = bed(16, 16);
    ctx::ctx_draw_image(e->c, &im.img, -1, 0, 2, 2, 0, 0, 8, 8);  // left half repeats column 0
    EXPECT_EQ(e->px(1, 1), 0xFFFF0000u);
    EXPECT_EQ(e->px(3, 1), 0xFFFF0000u);
    EXPECT_EQ(e->px(7, 1), 0xFFFF0000u);
}

TEST(CtxImage, HalfTransparentUnderGlobalAlpha) {
    Img im(1, 1);
    im.set(0, 0, 0x80FFFFFFu);
    auto b = bed(4, 4);
    ctx::ctx_set_global_alpha(b->c, 0.5);
    ctx::ctx_draw_image(b->c, &im.img, 0, 0, 1, 1, 0, 0, 4, 4);
    // Weight 128/255 x 0.5 over transparent: alpha 64.
    EXPECT_EQ(b->px(1, 1) >> 24, 64u);
}

}  // namespace

namespace {

// Script-chosen numbers at the ends of the range: every operation ends quickly and touches only
// the surface.
TEST(CtxHostile, ExtremeNumbersEndQuickly) {
    const double vals[] = {1e300, -1e300, 1e-300, double(NAN), double(INFINITY), 0};
    auto t0 = std::chrono::steady_clock::now();
    for (double v : vals) {
        auto b = bed(32, 32);
        ctx::ctx_set_line_width(b->c, v);
        ctx::ctx_set_line_join(b->c, JOIN_ROUND);
        ctx::ctx_set_line_cap(b->c, CAP_ROUND);
        ctx::ctx_move_to(b->c, 1, 1);
        ctx::ctx_line_to(b->c, v, 3);
        ctx::ctx_line_to(b->c, 5, v);
        ctx::ctx_arc(b->c, 10, 10, v, 0, v, false);
        ctx::ctx_arc_to(b->c, v, 1, 2, v, v);
        ctx::ctx_bezier_to(b->c, v, -v, 3, 4, v, 8);
        ctx::ctx_ellipse(b->c, true, 5, 5, v, 3, v, -v, v);
        ctx::ctx_fill(b->c, ctx::RULE_NONZERO);
        ctx::ctx_stroke(b->c);
        ctx::ctx_set_line_dash(b->c, 0, 2, v);
        ctx::ctx_set_line_dash(b->c, 1, 2, 1e-9);
        ctx::ctx_stroke(b->c);
        ctx::ctx_save(b->c);
        ctx::ctx_scale(b->c, v, v);
        ctx::ctx_fill(b->c, ctx::RULE_EVENODD);
        ctx::ctx_stroke(b->c);
        ctx::ctx_clip(b->c, ctx::RULE_NONZERO);
        ctx::ctx_clear_rect(b->c, v, v, v, v);
        ctx::ctx_fill_rect(b->c, v, -v, v, v);
        ctx::ctx_stroke_rect(b->c, -v, v, v, v);
        ctx::ctx_restore(b->c);
        int64_t g = ctx::ctx_create_radial(b->c, v, 0, v, 1, v, 2);
        ctx::ctx_gradient_stop(b->c, g, 0xFFFFFFFFu, v);
        ctx::ctx_use_gradient_fill(b->c, g);
        ctx::ctx_fill_rect(b->c, 0, 0, 32, 32);
        EXPECT_EQ(canvas::clip_depth(b->cv), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

}  // namespace
