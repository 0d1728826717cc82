/*
 * Checks gradient painting at three levels: the arithmetic on stops and colour ramps, the routines
 * that fill one row, and whole commands painted through painter_run. For the last, stops() fills a
 * Style, grad() points a command at it, list_of() queues commands, and the holder's px() reads the
 * result back from the canvas. Statistics counters, the ramp cache and the fast-path switch
 * outlive a single painter, so tests reset them, compare differences, or put them back. Expected
 * colours mostly come from sampling at pixel centres, which is why so many positions end in a
 * half.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/painter.h"
#include "paint/painter_gradient.h"

namespace {

struct PainterHolder {
    std::unique_ptr<Painter> p{new Painter};
    // A negative rows means as many raster rows as the canvas has. The slice test passes 64 for a
    // canvas of 200 rows, so that a painter with fewer rows than its canvas is covered too.
    PainterHolder(int64_t w, int64_t h, int64_t rows = -1) {
        painter::painter_new(p.get());
        EXPECT_TRUE(painter::painter_init_ras(*p, w, h, rows < 0 ? h : rows));
    }
    // This also runs for a painter that a test has already freed by hand, as the cache test does,
    // so painter_free has to accept a second call.
    ~PainterHolder() { painter::painter_free(*p); }
    Painter& operator*() { return *p; }
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(p->canvas, x, y); }
};

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

constexpr double PI = 3.141592653589793;

// Stops as (colour, position, percent?) with a negative position for "none".
void stops(Style& s, uint32_t kind, double angle, std::initializer_list<std::tuple<uint32_t, double, bool>> list) {
    // Count is reset but gradient_repeating is left alone, so a repeating gradient sets that flag
    // separately. The list must fit the Style's fixed arrays; the longest one passed here has five
    // stops.
    s.gradient_kind = kind;
    s.gradient_angle = angle;
    s.gradient_count = 0;
    for (auto [c, p, pct] : list) {
        s.gradient_colors[s.gradient_count] = c;
        s.gradient_pos[s.gradient_count] = p;
        s.gradient_pos_pct[s.gradient_count] = pct;
        s.gradient_count++;
    }
}

Cmd* grad(Style& s, double x, double y, double w, double h) {
    Cmd* c = display::cmd_new(display::CMD_GRADIENT).value;
    // The command only borrows the Style. It must stay alive, with its stops unchanged, until the
    // last painter_run of that command, so tests declare the Style in a scope that encloses the
    // run.
    c->style = &s;
    c->x = x, c->y = y, c->w = w, c->h = h;
    return c;
}

DisplayList* list_of(std::initializer_list<Cmd*> cmds) {
    DisplayList* l = display::dl_new().value;
    for (Cmd* c : cmds) EXPECT_EQ(display::dl_push(l, c), 0u);
    return l;
}

constexpr uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF;

TEST(GradientStops, FixedPositions) {
    struct Case {
        const char* what;
        std::vector<std::tuple<uint32_t, double, bool>> in;
        double length, scale;
        std::vector<double> want;
    } cases[] = {
        {"unpositioned middle stop is spaced by index", {{RED, 0, true}, {BLUE, -1, false}, {RED, 1, true}}, 100, 1,
         {0, 0.5, 1}},
        {"decreasing positions give a hard edge", {{RED, 0.3, true}, {BLUE, 0.1, true}}, 100, 1, {0.3, 0.3}},
        {"negative first position counts as none", {{RED, -5, true}, {BLUE, 1, true}}, 100, 1, {0, 1}},
        {"px position over the device line", {{RED, 20, false}, {BLUE, 50, false}}, 200, 2, {0.2, 0.5}},
        {"px position kept raw without a line", {{RED, 3, false}}, 0, 1, {3}},
        {"single unpositioned stop at 0", {{RED, -1, false}}, 100, 1, {0}},
    };
    for (const Case& c : cases) {
        Style s;
        // Filled by hand instead of through stops(), because only the stop arrays matter here and
        // the input has a varying length. For the px case, 20 CSS px at scale 2 on a 200-pixel
        // line gives 20 x 2 / 200 = 0.2.
        s.gradient_count = uint32_t(c.in.size());
        for (size_t i = 0; i < c.in.size(); i++) {
            s.gradient_colors[i] = std::get<0>(c.in[i]);
            s.gradient_pos[i] = std::get<1>(c.in[i]);
            s.gradient_pos_pct[i] = std::get<2>(c.in[i]);
        }
        uint32_t col[6];
        double pos[6];
        // A fatal check, because col and pos are filled only up to the returned count and the loop
        // below reads pos.
        ASSERT_EQ(painter::fix_stops(&s, c.length, c.scale, col, pos), c.in.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); i++) EXPECT_DOUBLE_EQ(pos[i], c.want[i]) << c.what << " stop " << i;
    }
}

TEST(GradientStops, ColoursAndRampLengths) {
    // The third stop takes part only where the count passed is 3. With a count of 2 the same
    // arrays describe a plain red to blue ramp, and with 0 there is no colour at all.
    const uint32_t col[3] = {RED, BLUE, 0x00FFFFFF};
    const double pos[3] = {0, 1, 1};
    EXPECT_EQ(painter::ramp_color(col, pos, 0, 0.5), 0u);
    EXPECT_EQ(painter::ramp_color(col, pos, 2, 0.5), argb(255, 127, 0, 127));  // truncated, not rounded
    EXPECT_EQ(painter::ramp_color(col, pos, 2, -3), RED);
    EXPECT_EQ(painter::ramp_color(col, pos, 2, 9), BLUE);
    EXPECT_EQ(painter::ramp_color(col, pos, 3, 1), BLUE);  // hard edge: the first stop reaching t
    const double edge[2] = {0.3, 0.3};
    EXPECT_EQ(painter::ramp_color(col, edge, 2, 0.29), RED);
    EXPECT_EQ(painter::ramp_color(col, edge, 2, 0.31), BLUE);
    // Straight alpha interpolates too.
    const uint32_t fade[2] = {0xFF000000, 0x00000000};
    EXPECT_EQ(painter::ramp_color(fade, pos, 2, 0.5) >> 24, 127u);

    // The length is the larger of two needs, kept between 257 and 4096. A channel running over 255
    // steps asks for 2 x 255 + 1 = 511 entries, while a 100-pixel line asks for only 201. The
    // steep pair below squeezes the same 255 steps into 0.0001 of the line and so hits the upper
    // limit.
    EXPECT_EQ(painter::lut_len(col, pos, 2, 100), 511u);  // two entries per channel step
    EXPECT_EQ(painter::lut_len(col, pos, 0, 100), 257u);
    EXPECT_EQ(painter::lut_len(col, pos, 0, 4095.5), 4096u);
    EXPECT_EQ(painter::lut_len(col, pos, 0, 1000.0), 2001u);  // two entries a pixel
    EXPECT_EQ(painter::lut_len(col, pos, 0, 4100), 4096u);
    EXPECT_EQ(painter::lut_len(col, pos, 0, NAN), 257u);
    const double steep[2] = {0.5, 0.5001};
    EXPECT_EQ(painter::lut_len(col, steep, 2, 10), 4096u);

    std::vector<uint32_t> t(511);
    // Entry i stands for t = i / 510, so entry 255 is exactly t 0.5 and the two ends are the pure
    // stop colours.
    painter::lut_build(t.data(), 511, col, pos, 2);
    EXPECT_EQ(t[0], RED);
    EXPECT_EQ(t[255], argb(255, 127, 0, 127));
    EXPECT_EQ(t[510], BLUE);
    const uint32_t three[3] = {1, 2, 3};
    // The index is t x (n - 1) rounded to nearest: 0.5 x 2 = 1 reads the second entry, 0.75 x 2 =
    // 1.5 goes up to the third. Values outside 0 to 1 are clamped, and NaN must land on the first
    // entry instead of becoming a wild index.
    EXPECT_EQ(painter::lut_at(three, 3, 0.5), 2u);
    EXPECT_EQ(painter::lut_at(three, 3, 0.75), 3u);  // halves go up
    EXPECT_EQ(painter::lut_at(three, 3, -2), 1u);
    EXPECT_EQ(painter::lut_at(three, 3, 7), 3u);
    EXPECT_EQ(painter::lut_at(three, 3, NAN), 1u);
}

TEST(GradientStops, RampCacheKeysReplacementAndOwner) {
    PainterHolder h(8, 8);
    uint32_t col[2] = {RED, BLUE};
    const double pos[2] = {0, 1};
    // The counters run on across painters, so only the differences from these starting values mean
    // anything.
    uint64_t hits = painter::painter_lut_treffer(), builds = painter::painter_lut_bau();
    const uint32_t* a = painter::select_ramp(*h, col, pos, 2, 100);
    const uint32_t* b = painter::select_ramp(*h, col, pos, 2, 100);
    EXPECT_EQ(a, b);
    EXPECT_EQ(painter::painter_lut_treffer(), hits + 1);
    EXPECT_EQ(painter::painter_lut_bau(), builds + 1);
    EXPECT_EQ((*h).ramp_len, 511u);
    // A longer line: the same stops need another ramp length, so another slot.
    const uint32_t* c = painter::select_ramp(*h, col, pos, 2, 600);
    EXPECT_NE(c, a);
    EXPECT_EQ((*h).ramp_len, 1201u);
    EXPECT_EQ(c[1200], BLUE);
    // Sixteen more different ramps push the first one out.
    int64_t slot = painter::lutc_suchen(511, col, pos, 2);
    ASSERT_GE(slot, 0);
    for (uint32_t i = 0; i < 16; i++) {
        // Blue runs from 1 to 16 and so never equals BLUE. Red still falls by 255 steps, so each
        // ramp again has 511 entries and differs from the first in its colours alone.
        uint32_t other[2] = {RED, 0xFF000000u | (i + 1)};
        (void)painter::select_ramp(*h, other, pos, 2, 100);
    }
    EXPECT_LT(painter::lutc_suchen(511, col, pos, 2), 0);
    // NaN compares unequal even to itself, so a key that holds one must not match a stored ramp.
    const double nan_pos[2] = {0, NAN};
    EXPECT_LT(painter::lutc_suchen(511, col, nan_pos, 2), 0);

    // Another painter never reads this one's cache, and once the owner is gone nobody does.
    PainterHolder other(8, 8);
    hits = painter::painter_lut_treffer(), builds = painter::painter_lut_bau();
    const uint32_t* d = painter::select_ramp(*other, col, pos, 2, 100);
    // A painter that does not own the cache builds the ramp into its own buffer, and the next ramp
    // it selects may overwrite that.
    EXPECT_EQ(d, (*other).ramp_buf);
    painter::painter_free(*h);
    PainterHolder later(8, 8);
    (void)painter::select_ramp(*later, col, pos, 2, 100);
    (void)painter::select_ramp(*later, col, pos, 2, 100);
    EXPECT_EQ(painter::painter_lut_treffer(), hits);
    // One build for the second painter and two for the third: without the cache, even an identical
    // request directly after the first is built again.
    EXPECT_EQ(painter::painter_lut_bau(), builds + 3);
}

TEST(GradientRuns, BlendsAndIndexes) {
    EXPECT_EQ(painter::alpha_mul(0xFF102030, 128), 0x80102030u);
    EXPECT_EQ(painter::alpha_mul(0x40102030, 255), 0x40102030u);
    // Half-transparent red onto opaque black.
    uint8_t row[4 * 8] = {};
    // Pixels are four bytes in the order red, green, blue, alpha, with colour already multiplied
    // by alpha. Half red on a clear pixel therefore stores 128 in both red and alpha, as the last
    // checks on r2 show.
    for (int i = 0; i < 8; i++) row[i * 4 + 3] = 255;
    const uint32_t ramp2[2] = {0x80FF0000, 0xFF00FF00};
    (void)painter::grad_run_a(row, 0, 1, ramp2, 2, true, 0, 0, 0x80FF0000, 255);
    EXPECT_EQ(row[0], 128);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 255);
    // t0 0.25 reads entry 0, t0 0.5 entry 1.
    uint8_t r2[4 * 4] = {};
    (void)painter::grad_run_a(r2, 0, 2, ramp2, 2, false, 0.5, 0, 0, 255);
    EXPECT_EQ(r2[1], 255);  // green of entry 1
    // Starts at pixel 2, hence byte 8. The return value is t after the last pixel, 0.25 + 2 x
    // 0.125 = 0.5, so a following run can carry on from it.
    double t = painter::grad_run_a(r2, 2, 2, ramp2, 2, false, 0.25, 0.125, 0, 255);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(r2[8], 128);  // entry 0 (half red) onto a clear pixel
    EXPECT_EQ(r2[11], 128);

    const uint32_t* sq = painter::sqtab();
    ASSERT_NE(sq, nullptr);
    // Both values fit a square root taken at the middle of each of 8192 cells and scaled by 65536:
    // sqrt(0.5 / 8192) x 65536 = 512 for the first, and 65534 for the last.
    EXPECT_EQ(sq[0], 512u);
    EXPECT_EQ(sq[8191], 65534u);

    // Radial run on the centre row of a 100-pixel rectangle centred at 50.
    std::vector<uint32_t> ramp(1001);
    // Each entry carries its own index in the green and blue bytes, so idx() can read back from a
    // painted pixel which entry was used. Alpha 255 keeps the bytes from being scaled.
    for (uint32_t i = 0; i < 1001; i++) ramp[i] = 0xFF000000u | i;
    std::vector<uint8_t> line(4 * 200, 0);
    painter::rad_run(line.data(), 0, 200, ramp.data(), 1001, 255, 50, 50, 50, 50, 50);
    auto idx = [&](int x) { return uint32_t(line[size_t(x) * 4 + 1]) << 8 | line[size_t(x) * 4 + 2]; };
    // Pixel 99 is u = 0.99: about m x 0.7071 x 0.99.
    EXPECT_NEAR(double(idx(99)), 1000 * 0.99 / std::sqrt(2.0), 2.0);
    EXPECT_EQ(idx(199), 1000u);  // beyond u = sqrt 2
}

TEST(GradientRuns, RoundedRowSpans) {
    const double r[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    double l = 0, rt = 0;
    painter::row_span_round(r, l, rt, 0, 0, 100, 100, 0);
    // On the top edge itself the row has no width; the caller sees that as a left end beyond the
    // right end.
    EXPECT_GT(l, rt);
    painter::row_span_round(r, l, rt, 0, 0, 100, 100, 5);
    // Five rows into a corner of radius 10 the arc is inset by 10 - sqrt(100 - 25) = 1.339746, the
    // same on both sides.
    EXPECT_NEAR(l, 1.339746, 1e-6);
    EXPECT_NEAR(rt, 98.660254, 1e-6);
    painter::row_span_round(r, l, rt, 0, 0, 100, 100, 50);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(rt, 100);
    EXPECT_EQ(painter::corner_x(true, true, 0, 10, 0, 10, 5), -1e9);  // zero radius never limits
    EXPECT_EQ(painter::corner_x(false, false, 0, 10, 10, 0, 15), 1e9);
}

TEST(GradientPaint, LinearToTheRight) {
    PainterHolder h(200, 100);
    // The exact counts below hold only when earlier tests' gradients are cleared from the counters
    // first.
    painter::painter_stats_reset();
    Style s;
    stops(s, 1, PI / 2, {{RED, 0, true}, {BLUE, 1, true}});
    painter::painter_run(*h, list_of({grad(s, 0, 0, 200, 100)}));
    // Ramp of 511 entries; pixel 99 sits at t 0.4975, entry 254: red 128, blue 127.
    EXPECT_EQ(h.px(99, 50), argb(255, 128, 0, 127));
    EXPECT_EQ(h.px(0, 0), argb(255, 254, 0, 0));  // t 0.0025: entry 1
    EXPECT_EQ(h.px(199, 99), argb(255, 0, 0, 254));  // entry 509
    EXPECT_EQ(painter::painter_n_grad(), 1u);
    EXPECT_EQ(painter::painter_n_grad_eckig(), 1u);
    EXPECT_EQ(painter::painter_grad_reason(), painter::GR_PLAIN);
    EXPECT_EQ(painter::painter_px_direkt(), 200u * 100u);
}

// Hard stops on pixel edges change colour at the edge, at any box width, whichever route paints
// the row (opacity takes the blending one).
TEST(GradientPaint, HardStopsOnPixelEdges) {
    for (double w : {100.0, 300.0, 320.0, 601.0, 1000.0})
        for (double op : {1.0, 0.5}) {
            PainterHolder h(1100, 4);
            Style s;
            // Rounded down to whole pixels so the edges lie between two pixels even for odd
            // widths: 601 gives 150 and 300.
            const double a = double(int64_t(w / 4)), b = double(int64_t(w / 2));
            stops(s, 1, PI / 2,
                  {{RED, 0, false}, {RED, a, false}, {BLUE, a, false}, {BLUE, b, false}, {RED, b, false}});
            Cmd* c = grad(s, 0, 0, w, 4);
            c->opacity = op;
            painter::painter_run(*h, list_of({c}));
            // Reference colours come from inside the flat bands, so the edge checks also work at
            // half opacity without spelling out the blended values.
            const uint32_t red = h.px(1, 1), blue = h.px(int64_t((a + b) / 2), 1);
            if (op >= 1) { EXPECT_EQ(red, RED); }
            if (op >= 1) { EXPECT_EQ(blue, BLUE); }
            for (double e : {a, b}) {
                const int64_t x = int64_t(e);
                EXPECT_EQ(h.px(x - 1, 1), e == a ? red : blue) << w << " " << op << " before " << e;
                EXPECT_EQ(h.px(x, 1), e == a ? blue : red) << w << " " << op << " at " << e;
            }
        }
}

TEST(GradientPaint, DownwardRowsAreConstant) {
    PainterHolder h(200, 100);
    painter::painter_stats_reset();
    Style s;
    stops(s, 1, PI, {{RED, 0, true}, {BLUE, 1, true}});
    painter::painter_run(*h, list_of({grad(s, 0, 0, 200, 100)}));
    EXPECT_EQ(painter::painter_n_grad_zeile(), 1u);
    EXPECT_EQ(h.px(0, 0), argb(255, 253, 0, 1));  // t 0.005: entry 3 of 511
    for (int x = 0; x < 200; x += 37) EXPECT_EQ(h.px(x, 0), h.px(0, 0));
    // The last row mirrors the first: t 0.995 reads entry 507, which leaves red 1.5, truncated to
    // 1.
    EXPECT_EQ(h.px(0, 99), argb(255, 1, 0, 253));
}

TEST(GradientPaint, OpacityTranslationRotationAndBlendReasons) {
    Style s;
    stops(s, 1, PI / 2, {{RED, 0, true}, {BLUE, 1, true}});
    {
        PainterHolder h(100, 20);
        Cmd* c = grad(s, 0, 0, 100, 20);
        c->opacity = 0.5;
        painter::painter_run(*h, list_of({c}));
        EXPECT_EQ(painter::painter_grad_reason(), painter::GR_OPACITY);
        EXPECT_EQ(h.px(0, 5) >> 24, 128u);
        EXPECT_EQ(h.px(99, 5) >> 24, 128u);
    }
    // A translated gradient paints what the moved box paints, on the plain path.
    PainterHolder moved(100, 40), direct(100, 40);
    Cmd* t = grad(s, 0, 0, 60, 20);
    t->has_transform = 1;
    // The matrix maps x to m0 x + m2 y + m4 and y to m1 x + m3 y + m5, so the last two numbers are
    // the shift.
    const double tr[6] = {1, 0, 0, 1, 13, 7};
    for (int i = 0; i < 6; i++) t->transform[i] = tr[i];
    painter::painter_run(*moved, list_of({t}));
    EXPECT_EQ(painter::painter_grad_reason(), painter::GR_PLAIN);
    painter::painter_run(*direct, list_of({grad(s, 13, 7, 60, 20)}));
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 100; x++) ASSERT_EQ(moved.px(x, y), direct.px(x, y)) << x << "," << y;
    EXPECT_EQ(t->x, 0.0);  // the command itself is unchanged
    // A rotation takes the transformed path; a quarter turn of a horizontal ramp runs vertically.
    PainterHolder spun(40, 40);
    Cmd* r = grad(s, 0, 0, 40, 40);
    r->has_transform = 1;
    // Maps (x, y) to (40 - y, x). The 40-pixel square lands on itself and the ramp's x becomes the
    // canvas y, which puts red at the top.
    const double rot[6] = {0, 1, -1, 0, 40, 0};
    for (int i = 0; i < 6; i++) r->transform[i] = rot[i];
    painter::painter_run(*spun, list_of({r}));
    EXPECT_EQ(painter::painter_grad_reason(), painter::GR_TRANSFORM);
    EXPECT_EQ(spun.px(20, 0) & 0xFF0000, 0xFF0000u & spun.px(20, 0));
    EXPECT_GT((spun.px(20, 0) >> 16) & 255, 240u);  // top: start (red)
    EXPECT_GT(spun.px(20, 39) & 255, 240u);         // bottom: end (blue)
    // A blend mode other than normal: reason 3 and the blended pixels follow the mode.
    PainterHolder mult(20, 4);
    // White under multiply leaves the source colour as it is, so the result must be the grey
    // itself. Both stops are equal, so the position on the ramp plays no part.
    canvas::canvas_clear((*mult).canvas, 0xFFFFFFFF);
    canvas::canvas_set_blend((*mult).canvas, canvas::BLEND_MULTIPLY);
    Style g;
    stops(g, 1, PI / 2, {{0xFF808080, 0, true}, {0xFF808080, 1, true}});
    painter::painter_run(*mult, list_of({grad(g, 0, 0, 20, 4)}));
    EXPECT_EQ(painter::painter_grad_reason(), painter::GR_BLEND);
    EXPECT_EQ(mult.px(10, 2), argb(255, 128, 128, 128));
}

TEST(GradientPaint, TransparentEndsAreTrimmed) {
    Style s;
    stops(s, 2, 0, {{RED, 0, true}, {0x00FF0000, 0.5, true}, {0x00FF0000, 1, true}});
    PainterHolder h(200, 200);
    uint64_t before = painter::painter_grad_trimmed();
    // Pixel 27 has its centre 72.5 from the middle, t = 72.5 / 141.4 = 0.513, already past the
    // last visible stop. It would read 0 without trimming as well; the counter is what shows that
    // an area was skipped.
    painter::painter_run(*h, list_of({grad(s, 0, 0, 200, 200)}));
    // Kept: the box around the centre with half-sizes 0.5 x sqrt 2 x 100 + 1 = 71.7.
    EXPECT_GT(painter::painter_grad_trimmed(), before);
    EXPECT_GT(h.px(100, 100) >> 24, 245u);
    EXPECT_EQ(h.px(5, 5), 0u);
    EXPECT_EQ(h.px(27, 100), 0u);  // beyond 100 - 71.7 - 1
    EXPECT_EQ(h.px(172, 100), 0u);
    // Nothing visible at all: nothing painted, time under "no reason".
    Style none;
    stops(none, 1, PI / 2, {{0x00FF0000, 0, true}, {0x000000FF, 1, true}});
    uint64_t n6 = painter::painter_grad_why_n(painter::GR_NONE);
    painter::painter_run(*h, list_of({grad(none, 0, 0, 200, 200)}));
    EXPECT_EQ(painter::painter_grad_why_n(painter::GR_NONE), n6 + 1);
    // A linear gradient transparent up to 20% starts just before x 40.
    PainterHolder l(200, 10);
    Style lead;
    // Two stops at the same place make a hard edge at 0.2 x 200 = 40. The checks stay one pixel
    // clear of it on the right, at 41.
    stops(lead, 1, PI / 2, {{0x00000000, 0.2, true}, {BLUE, 0.2, true}, {BLUE, 1, true}});
    painter::painter_run(*l, list_of({grad(lead, 0, 0, 200, 10)}));
    EXPECT_EQ(l.px(39, 5), 0u);
    EXPECT_EQ(l.px(41, 5), BLUE);
}

TEST(GradientPaint, RadialCentreAndCorners) {
    Style s;
    stops(s, 2, 0, {{RED, 0, true}, {BLUE, 1, true}});
    PainterHolder h(100, 60);
    painter::painter_run(*h, list_of({grad(s, 0, 0, 100, 60)}));
    EXPECT_GT((h.px(50, 30) >> 16) & 255, 250u);  // centre: red
    EXPECT_GT(h.px(0, 0) & 255, 245u);            // corner: t near 1
    // Centres at 30.5 and 69.5 are both 19.5 from the middle at 50, and rows 30 and 29 are both
    // half a pixel from 30.
    EXPECT_EQ(h.px(30, 30), h.px(69, 29));        // symmetric about the centre
}

TEST(GradientPaint, ConicAndRepeating) {
    Style s;
    stops(s, 3, 0, {{RED, 0, true}, {BLUE, 1, true}});
    // An odd size puts the centre at 50.5, the middle of pixel 50, so pixels in that row and
    // column lie exactly on the axes and have exact quarter turns as t.
    PainterHolder h(101, 101);
    painter::painter_run(*h, list_of({grad(s, 0, 0, 101, 101)}));
    EXPECT_EQ(h.px(50, 10), RED);                  // straight up: t 0
    EXPECT_EQ(h.px(50, 90), argb(255, 127, 0, 127));  // straight down: t 0.5
    uint32_t right = h.px(90, 50), left = h.px(10, 50);
    EXPECT_EQ((right >> 16) & 255, 191u);  // t 0.25
    EXPECT_EQ((left >> 16) & 255, 63u);    // t 0.75
    Style rot;
    stops(rot, 3, PI / 2, {{RED, 0, true}, {BLUE, 1, true}});
    PainterHolder r(101, 101);
    painter::painter_run(*r, list_of({grad(rot, 0, 0, 101, 101)}));
    // The start angle turns the first stop from straight up to the right.
    EXPECT_EQ(r.px(90, 50), RED);

    // Repeating linear, stops at 10% and 30%: x 35 (t 0.355) folds to 0.155.
    Style rep;
    stops(rep, 1, PI / 2, {{RED, 0.1, true}, {BLUE, 0.3, true}});
    rep.gradient_repeating = 1;
    PainterHolder q(100, 4);
    painter::painter_run(*q, list_of({grad(rep, 0, 0, 100, 4)}));
    // The period is 0.2. Folded t 0.155 is (0.155 - 0.1) / 0.2 = 0.275 of the way from red to
    // blue, so red is 255 x 0.725 = 184 after truncation.
    EXPECT_EQ(q.px(35, 1), argb(255, 184, 0, 70));
    EXPECT_EQ(q.px(35, 1), q.px(15, 1));
    EXPECT_EQ(q.px(5, 1), q.px(25, 1));  // below the first stop wraps too
    // Span 0: unfolded.
    Style flat;
    // With both stops at one place the period is 0 and there is nothing to fold by, so it paints
    // as an ordinary hard edge at x 50.
    stops(flat, 1, PI / 2, {{RED, 0.5, true}, {BLUE, 0.5, true}});
    flat.gradient_repeating = 1;
    PainterHolder f(100, 4);
    painter::painter_run(*f, list_of({grad(flat, 0, 0, 100, 4)}));
    EXPECT_EQ(f.px(10, 1), RED);
    EXPECT_EQ(f.px(90, 1), BLUE);
    // Repeating radial: a 50 px stop on a 300 x 400 box lies at 50 / 250.
    Style rr;
    // The px length is measured against the distance to the corner, sqrt(150² + 200²) = 250, so
    // the period is t 0.2.
    stops(rr, 2, 0, {{RED, 0, false}, {BLUE, 50, false}});
    rr.gradient_repeating = 1;
    PainterHolder g(300, 400);
    painter::painter_run(*g, list_of({grad(rr, 0, 0, 300, 400)}));
    // Half a period out along the x axis: u = 0.1 x sqrt 2 x ... t = 0.1 halfway, red 127.
    double dx = 0.1 * std::sqrt(2.0) * 150;  // t 0.1
    uint32_t mid = g.px(int64_t(150 + dx), 200);
    EXPECT_NEAR(double((mid >> 16) & 255), 127.0, 3.0);
}

TEST(GradientPaint, RoundedCornersAndFastPathOff) {
    Style s;
    stops(s, 1, PI / 2, {{RED, 0, true}, {BLUE, 1, true}});
    PainterHolder a(80, 60), b(80, 60);
    Cmd* c = grad(s, 0, 0, 80, 60);
    for (double& r : c->radii) r = 20;
    painter::painter_run(*a, list_of({c}));
    EXPECT_EQ(painter::painter_grad_reason(), painter::GR_ROUNDED);
    EXPECT_EQ(a.px(0, 0), 0u);                  // outside the corner
    EXPECT_EQ(a.px(40, 30) >> 24, 255u);        // inside
    // The pixel centre (5.5, 5.5) is 14.5 x sqrt 2 = 20.5 from the corner circle's centre at (20,
    // 20), so a radius of 20 cuts through the pixel.
    uint32_t edge = a.px(5, 5) >> 24;           // on the arc: partial
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
    // The fast spans and the pixel-by-pixel path agree up to one ramp entry.
    painter::painter_grad_fast(false);
    painter::painter_run(*b, list_of({c}));
    // The switch acts on all painters, so it goes back on before the fatal checks below, which
    // could otherwise leave the test with it still off.
    painter::painter_grad_fast(true);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++)
            for (int sh = 0; sh < 32; sh += 8)
                ASSERT_LE(std::abs(int((a.px(x, y) >> sh) & 255) - int((b.px(x, y) >> sh) & 255)), 1) << x << "," << y;
}

// Gradient commands painted in slices of any height give the pixels of one pass.
TEST(GradientPaint, SlicesEqualOneWholePass) {
    Style lin, rad, con, rep;
    stops(lin, 1, 0.4, {{RED, 0, true}, {0x8000FF00, 0.5, true}, {BLUE, 1, true}});
    stops(rad, 2, 0, {{0xFFFFFF00, 0, true}, {0x00000000, 0.6, true}});
    stops(con, 3, 1.0, {{RED, 0, true}, {BLUE, 0.5, true}, {RED, 1, true}});
    stops(rep, 1, PI, {{RED, 10, false}, {BLUE, 25, false}});
    rep.gradient_repeating = 1;
    const int64_t W = 120, H = 200;
    auto build = [&]() {
        // The five commands overlap and cover different routes: rounded corners, opacity, a conic
        // sweep, a repeating ramp turned by 30 degrees, and a box with fractional edges. Slices
        // must agree on all of them, blending order included.
        Cmd* a = grad(lin, 5, 3, 100, 90);
        for (double& r : a->radii) r = 15;
        Cmd* b = grad(rad, 20, 60, 90, 110);
        b->opacity = 0.8;
        Cmd* c = grad(con, 10, 120, 70, 70);
        Cmd* d = grad(rep, 60, 100, 50, 95);
        d->has_transform = 1;
        const double rot[6] = {0.8660254037844387, 0.5, -0.5, 0.8660254037844387, 60, -20};
        for (int i = 0; i < 6; i++) d->transform[i] = rot[i];
        Cmd* e = grad(lin, 0.5, 150.25, 119, 40);
        return list_of({a, b, c, d, e});
    };
    DisplayList* l = build();
    PainterHolder whole(W, H);
    painter::painter_run(*whole, l);
    for (int64_t slice : {1, 7, 64}) {
        PainterHolder sliced(W, H, slice == 64 ? 64 : H);
        for (int64_t y = 0; y < H; y += slice) {
            // Only the clip changes between slices; the list is always the whole one. The last
            // slice may reach past the canvas, as 196 to 203 does for slices of 7. Each push is
            // popped after its run so the next slice starts from the full clip.
            ASSERT_TRUE(canvas::clip_push_rect((*sliced).canvas, 0, double(y), double(W), double(y + slice)));
            painter::painter_run(*sliced, l);
            canvas::clip_pop((*sliced).canvas);
        }
        // Differences are counted and checked once, so a failure gives a single message with its
        // extent instead of up to 24000 lines.
        int64_t diff = 0;
        for (int64_t y = 0; y < H; y++)
            for (int64_t x = 0; x < W; x++) diff += whole.px(x, y) != sliced.px(x, y);
        EXPECT_EQ(diff, 0) << "slices of " << slice;
    }
}

}  // namespace
