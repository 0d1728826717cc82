/*
 * Paints small scenes into off-screen canvases and reads the pixels back, checking them against
 * worked values or against the same scene painted by another route. PainterHolder keeps an
 * initialised painter for the length of a test, cmd and list_of build the commands, and
 * BorderFixture, ShadowFixture and Scene supply the styles and boxes. Commands go straight to one
 * paint function or, in a display list, through painter_run. They point into their fixture, so the
 * fixture has to outlive the painting. The statistics counters belong to no single painter, so the
 * test that reads them resets them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/painter.h"
#include "layout/box.h"

namespace {

// Ties the painter's buffers to a scope, so a test that leaves early through an ASSERT still
// releases them.
struct PainterHolder {
    std::unique_ptr<Painter> p{new Painter};
    // A negative rows asks for cell buffers as tall as the surface. Passing fewer rows, as the
    // slice tests do with 64, makes the painter work on large shapes in parts.
    PainterHolder(int64_t w, int64_t h, int64_t rows = -1) {
        painter::painter_new(p.get());
        // A constructor cannot use gtest's fatal assertions, which return from the function, so a
        // failed set-up is recorded here and the test carries on.
        bool ok = painter::painter_init_ras(*p, w, h, rows < 0 ? h : rows);
        EXPECT_TRUE(ok);
    }
    // The body runs before the members are destroyed, so the buffers are released while the
    // Painter object still exists.
    ~PainterHolder() { painter::painter_free(*p); }
    Painter& operator*() { return *p; }
    // Returns the pixel as stored, with colour channels already multiplied by alpha. A translucent
    // colour therefore does not read back as the value it was painted with.
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(p->canvas, x, y); }
};

// ARGB of a stored (premultiplied) pixel.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Fields not set here keep the values from cmd_new, and the tests lean on those defaults: a
// rectangle given just a colour paints opaque, unclipped and untransformed.
Cmd* cmd(int32_t kind, double x, double y, double w, double h) {
    Result<Cmd*> r = display::cmd_new(kind);
    EXPECT_EQ(r.status, 0u);
    r.value->x = x, r.value->y = y, r.value->w = w, r.value->h = h;
    return r.value;
}

// Commands are pushed in argument order, which is also the order they are painted in, so a later
// one lands on top.
DisplayList* list_of(std::initializer_list<Cmd*> cmds) {
    DisplayList* l = display::dl_new().value;
    for (Cmd* c : cmds) EXPECT_EQ(display::dl_push(l, c), 0u);
    return l;
}

// Walks one painter through two full rounds of set-up and release, which shows that it can be
// initialised again after painter_free.
TEST(Painter, SetUpSizesAndRelease) {
    Painter p;
    painter::painter_new(&p);
    EXPECT_EQ(p.scale, 1.0);
    EXPECT_EQ(p.ok, 0u);
    EXPECT_EQ(p.xf[0], 1.0);
    EXPECT_EQ(p.xf[3], 1.0);
    // Zero, negative and NaN scales are ignored and leave the previous value of 1 in place.
    painter::painter_set_scale(p, 0);
    painter::painter_set_scale(p, -2);
    painter::painter_set_scale(p, NAN);
    EXPECT_EQ(p.scale, 1.0);
    painter::painter_set_scale(p, 2);
    EXPECT_EQ(p.scale, 2.0);

    // The cell buffer has two columns more than the surface and 8 bytes a cell: 32 x 64 x 8 =
    // 16384 bytes, although 10 rows were asked for. The line buffer is sized from width plus
    // height plus 8.
    ASSERT_TRUE(painter::painter_init_ras(p, 30, 10, 10));
    EXPECT_EQ(p.cells_bytes, uint64_t(32 * 64 * 8));  // at least 64 rows
    EXPECT_EQ(p.line_bytes, uint64_t((30 + 10 + 8) * 8));
    EXPECT_TRUE(painter::painter_ok(p));
    painter::painter_free(p);
    EXPECT_FALSE(painter::painter_ok(p));
    painter::painter_free(p);  // a second release gives nothing back twice

    // The row count is also capped from above: 5000 rows asked for on a 700 row surface gives 22 x
    // 700 cells.
    ASSERT_TRUE(painter::painter_init_ras(p, 20, 700, 5000));
    EXPECT_EQ(p.cells_bytes, uint64_t(22 * 700 * 8));  // no more rows than the surface
    painter::painter_free(p);

    // A refused canvas leaves nothing to give back.
    EXPECT_FALSE(painter::painter_init_ras(p, 0, 10, 10));
    painter::painter_free(p);
}

TEST(Painter, WindowAndTransforms) {
    PainterHolder h(200, 200);
    Painter& p = *h;
    int64_t x, y, w, hh;
    // The window carries a margin around the shape. Across, 10.5 to 30 becomes 9 to 32, and down,
    // 20 to 40.25 becomes 19 to 42: the floor less 1 at the start and the floor plus 2 at the end.
    ASSERT_TRUE(painter::window(p.canvas, x, y, w, hh, 10.5, 20.0, 30.0, 40.25));
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 19);
    EXPECT_EQ(w, 23);
    EXPECT_EQ(hh, 23);
    // A shape of zero width has no window, and the margin does not bring it back.
    EXPECT_FALSE(painter::window(p.canvas, x, y, w, hh, 5, 5, 5, 50));
    // The window is also cut to the current clip. The shape at 0 to 50 lies wholly outside 100 to
    // 150, so nothing is left to paint.
    ASSERT_TRUE(canvas::clip_push_rect(p.canvas, 100, 100, 150, 150));
    EXPECT_FALSE(painter::window(p.canvas, x, y, w, hh, 0, 0, 50, 50));
    canvas::clip_pop(p.canvas);

    // NaN goes to the lower bound, values past the range to the nearer bound, and the rest lose
    // their fraction.
    EXPECT_EQ(painter::clampi(0, 10, NAN), 0);
    EXPECT_EQ(painter::clampi(0, 10, 11.5), 10);
    EXPECT_EQ(painter::clampi(0, 10, 3.9), 3);

    double ox0, oy0, ox1, oy1;
    // Before a transform is set, bounds pass through unchanged.
    painter::tbounds(p, ox0, oy0, ox1, oy1, 1, 2, 3, 4);
    EXPECT_EQ(ox0, 1);
    EXPECT_EQ(oy1, 4);
    Cmd* c = cmd(0, 0, 0, 0, 0);
    // The six numbers a, b, c, d, e, f mean x' = ax + cy + e and y' = bx + dy + f. Here that is x'
    // = 100 - y and y' = x, so x 10 to 30 and y 20 to 60 become x 40 to 80 and y 10 to 30.
    const double rot[6] = {0, 1, -1, 0, 100, 0};  // 90 degrees, then right by 100
    for (int i = 0; i < 6; i++) c->transform[i] = rot[i];
    c->has_transform = 1;
    painter::painter_set_transform(p, c);
    painter::tbounds(p, ox0, oy0, ox1, oy1, 10, 20, 30, 60);
    EXPECT_EQ(ox0, 40);
    EXPECT_EQ(oy0, 10);
    EXPECT_EQ(ox1, 80);
    EXPECT_EQ(oy1, 30);
    double ux, uy;
    // A round trip: (7, 9) maps to (91, 7), and the inverse has to bring it back.
    ASSERT_TRUE(painter::tinv(p, ux, uy, painter::tpx(p, 7, 9), painter::tpy(p, 7, 9)));
    EXPECT_DOUBLE_EQ(ux, 7);
    EXPECT_DOUBLE_EQ(uy, 9);
    // With a zero linear part every point lands on the same spot, so there is no inverse and tinv
    // reports failure instead of dividing by a zero determinant.
    for (int i = 0; i < 4; i++) c->transform[i] = 0;
    painter::painter_set_transform(p, c);
    EXPECT_FALSE(painter::tinv(p, ux, uy, 1, 1));
    // Setting a command without a transform clears the one before it. Otherwise the next plain
    // command would be painted with a stale matrix.
    c->has_transform = 0;
    painter::painter_set_transform(p, c);
    EXPECT_EQ(p.has_xf, 0u);
}

TEST(Painter, NumberHelpers) {
    EXPECT_EQ(painter::ffloor(-1.5), -2);
    // 1e16 would still fit in an int64_t, yet the answer is 0: input beyond the helper's range
    // gives 0, as NaN does for fceil2 below.
    EXPECT_EQ(painter::ffloor(1e16), 0);
    EXPECT_EQ(painter::fceil2(1.25), 2);
    EXPECT_EQ(painter::fceil2(NAN), 0);
    EXPECT_DOUBLE_EQ(painter::fsqrt2(144), 12);
    EXPECT_EQ(painter::fsqrt2(-4), 0);
    // The root is about 141421.356, so the tolerance of 1e-3 is a relative error below one part in
    // a hundred million.
    EXPECT_NEAR(painter::fsqrt2(2e10), std::sqrt(2e10), 1e-3);
}

TEST(Rounded, WithAlphaAndInnerRadii) {
    struct Case {
        uint32_t color;
        double opacity;
        uint32_t want;
    } cases[] = {
        {0x80112233, 0.5, 0x40112233},
        {0xFF112233, 0.999, 0xFE112233},
        {0xFF112233, 1.5, 0xFF112233},
        {0xFF112233, -1, 0x00112233},
    };
    // The new alpha is cut, not rounded: 255 x 0.999 = 254.7 gives 0xFE. Opacity is held to 0 to 1
    // first, so 1.5 leaves the colour alone and -1 clears just its alpha.
    for (const Case& c : cases) EXPECT_EQ(painter::with_alpha(c.color, c.opacity), c.want);
    const double r[8] = {8, 8, 8, 8, 8, 8, 8, 8};
    double out[8];
    // Widths come as top, right, bottom, left, and radii as x, y pairs clockwise from the top
    // left. The top left corner loses 3 across and 2 down, giving 5 and 6. The top right would be
    // 8 - 10 across, which stops at 0.
    painter::inner_radii(r, out, 2, 10, 8, 3);
    const double want[8] = {5, 6, 0, 6, 0, 0, 5, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], want[i]) << i;
}

// Every fast path gives what the general path (reached through an identity transform) gives.
TEST(Rounded, FastPathsMatchTheGeneralPath) {
    // The radii are x, y pairs for the four corners, so a case can have elliptic corners or just
    // one rounded corner.
    struct Case {
        const char* name;
        double r[8];
        double x0, y0, x1, y1;
    } cases[] = {
        {"five rectangles", {10, 10, 10, 10, 10, 10, 10, 10}, 3.25, 4.5, 60.75, 50.5},
        {"capsule", {10, 10, 10, 10, 10, 10, 10, 10}, 0, 0, 100, 20},
        {"elliptic corners", {20, 8, 4, 12, 0, 0, 16, 6}, 5, 5, 90, 45},
        {"one corner", {12, 0, 0, 0, 0, 0, 0, 0}, 10.5, 10, 80, 60},
    };
    for (const Case& c : cases) {
        // Two separate painters, so that neither route paints over the other's pixels.
        PainterHolder fast(110, 70), slow(110, 70);
        painter::paint_rounded_rect(*fast, c.r, 0xFF3366CC, c.x0, c.y0, c.x1, c.y1, 1.0);
        (*slow).has_xf = 1;  // identity, but forces the general path
        painter::paint_rounded_rect(*slow, c.r, 0xFF3366CC, c.x0, c.y0, c.x1, c.y1, 1.0);
        int worst = 0;
        for (int64_t y = 0; y < 70; y++)
            for (int64_t x = 0; x < 110; x++) {
                // Comparing alpha is enough, because both sides paint one opaque colour and the
                // stored channels follow from its coverage.
                int a = int(fast.px(x, y) >> 24), b = int(slow.px(x, y) >> 24);
                worst = std::max(worst, std::abs(a - b));
            }
        // The two routes may round coverage differently by one step out of 255, but no more.
        EXPECT_LE(worst, 1) << c.name;
        // The centre has to show the full colour, since two blank canvases would also agree with
        // each other.
        EXPECT_EQ(fast.px(int64_t((c.x0 + c.x1) / 2), int64_t((c.y0 + c.y1) / 2)), argb(255, 0x33, 0x66, 0xCC)) << c.name;
    }
}

TEST(Rounded, PlainRectangleAndNothingCases) {
    PainterHolder h(20, 20);
    const double none[8] = {};
    // The far edges are exclusive: 2 to 6 fills pixels 2 to 5 and leaves pixel 6 clear.
    painter::paint_rounded_rect(*h, none, 0xFFFF0000, 2, 2, 6, 6, 1.0);
    EXPECT_EQ(h.px(2, 2), argb(255, 255, 0, 0));
    EXPECT_EQ(h.px(6, 6), 0u);
    // A colour with zero alpha and an opacity of zero are two separate ways to paint nothing.
    painter::paint_rounded_rect(*h, none, 0x00FF0000, 10, 10, 16, 16, 1.0);
    painter::paint_rounded_rect(*h, none, 0xFFFF0000, 10, 10, 16, 16, 0.0);
    EXPECT_EQ(h.px(12, 12), 0u);
    // A half-covered edge pixel gets half the alpha.
    painter::paint_rounded_rect(*h, none, 0xFF0000FF, 10.5, 10, 16, 16, 1.0);
    // Coverage rounds to nearest here: 0.5 x 255 = 127.5 is stored as 128, while with_alpha would
    // cut it to 127.
    EXPECT_EQ(h.px(10, 12) >> 24, 128u);
}

TEST(Border, WhichSideAndPatterns) {
    // Widths 10 (top) and 20 (left): the join runs from (0, 0) to (20, 10).
    EXPECT_EQ(painter::which_side(10, 4, 0, 0, 100, 100, 10, 0, 0, 20), 0);
    // Sides are numbered 0 top, 1 right, 2 bottom, 3 left. At x = 10 the join is at y = 5, so y =
    // 4 belongs to the top and y = 6 to the left.
    EXPECT_EQ(painter::which_side(10, 6, 0, 0, 100, 100, 10, 0, 0, 20), 3);
    // With four zero widths there is no join to compare against, and the answer falls back to the
    // top.
    EXPECT_EQ(painter::which_side(50, 50, 0, 0, 100, 100, 0, 0, 0, 0), 0);
    // Dashed width 3: on 6, off 3 from coordinate 0.
    const bool dash[9] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
    // Adding 9 moves the samples on by one whole period of 6 + 3, so the test also shows that the
    // pattern repeats.
    for (int i = 0; i < 9; i++) EXPECT_EQ(painter::dash_on(painter::BS_DASHED, 0, i + 0.5 + 9, 0, 3), dash[i]) << i;
    // 7.5 falls in the gap of a dashed side of this width, but a solid side has no gaps.
    EXPECT_TRUE(painter::dash_on(painter::BS_SOLID, 0, 7.5, 0, 3));
    // The last argument selects the outer half of the border. Inset darkens top and left, outset
    // the other two sides, and groove and ridge swap the shading between the halves.
    EXPECT_EQ(painter::side_shade(painter::BS_INSET, 0, true), 0.5);
    EXPECT_EQ(painter::side_shade(painter::BS_INSET, 2, true), 1.0);
    EXPECT_EQ(painter::side_shade(painter::BS_OUTSET, 1, true), 0.5);
    EXPECT_EQ(painter::side_shade(painter::BS_GROOVE, 0, false), 1.0);
    EXPECT_EQ(painter::side_shade(painter::BS_RIDGE, 0, false), 0.5);
    // Shading keeps alpha and cuts each channel down: 0xFF becomes 0x7F, 0x80 becomes 0x40 and
    // 0x01 becomes 0.
    EXPECT_EQ(painter::shade(0x80FF8001, 0.5), 0x807F4000u);
    EXPECT_EQ(painter::split_a(painter::BS_DOUBLE, 1, 0), 2.0 / 3.0);
    EXPECT_EQ(painter::split_a(painter::BS_SOLID, 1, 0), 1.0);
}

// Gives the four sides one style and width but four colours, so the colour of a pixel tells which
// side painted it.
struct BorderFixture {
    Style style;
    Box box{};
    BorderFixture(uint32_t st, double width) {
        for (int i = 0; i < 4; i++) {
            style.border_styles[i] = st;
            box.border[i] = width;
        }
        // Side colours start at index 1, one past the side numbers 0 to 3 used for border_styles
        // and border widths.
        style.colors[1] = 0xFFFF0000;  // top red
        style.colors[2] = 0xFF00FF00;  // right green
        style.colors[3] = 0xFF0000FF;  // bottom blue
        style.colors[4] = 0xFFFFFF00;  // left yellow
    }
    // The command refers to the fixture's own style and box, so a change to f.style also affects
    // commands made earlier. The outline test relies on this.
    Cmd* command(double x, double y, double w, double h) {
        Cmd* c = cmd(display::CMD_BORDER, x, y, w, h);
        c->style = &style;
        c->box = &box;
        return c;
    }
};

TEST(Border, SolidSidesTakeTheirColours) {
    BorderFixture f(painter::BS_SOLID, 2);
    f.style.border_styles[1] = painter::BS_HIDDEN;
    PainterHolder h(20, 20);
    painter::paint_border(*h, f.command(0, 0, 10, 10));
    EXPECT_EQ(h.px(5, 0), argb(255, 255, 0, 0));
    EXPECT_EQ(h.px(0, 0), argb(255, 255, 0, 0));  // ties go to the top
    EXPECT_EQ(h.px(5, 9), argb(255, 0, 0, 255));
    EXPECT_EQ(h.px(0, 5), argb(255, 255, 255, 0));
    EXPECT_EQ(h.px(9, 5), 0u);  // hidden
    EXPECT_EQ(h.px(5, 5), 0u);  // inside
    // The box ends at 10, so pixel 10 is the first one outside it.
    EXPECT_EQ(h.px(10, 5), 0u);
}

TEST(Border, StylesOfTheRing) {
    {
        // The width stays at 4, so it is the style alone that suppresses the border.
        BorderFixture f(painter::BS_NONE, 4);
        PainterHolder h(50, 20);
        painter::paint_border(*h, f.command(0, 0, 40, 12));
        for (int x = 0; x < 50; x++) EXPECT_EQ(h.px(x, 1), 0u);
    }
    {
        // Dots of diameter 4 along the top, centred at x = 2, 10, 18, 26, 34.
        BorderFixture f(painter::BS_DOTTED, 4);
        PainterHolder h(50, 20);
        painter::paint_border(*h, f.command(0, 0, 40, 12));
        for (int cx : {10, 18, 26})
            EXPECT_EQ(h.px(cx, 2), argb(255, 255, 0, 0)) << cx;  // centre pixels
        // Dots repeat every 8 pixels, twice the width. The ones centred at 2 and 10 cover 0 to 4
        // and 8 to 12, which leaves pixel 6 in the clear middle.
        for (int gx : {6, 14, 22, 30}) EXPECT_EQ(h.px(gx, 2), 0u) << gx;  // gaps
    }
    {
        BorderFixture f(painter::BS_INSET, 2);
        PainterHolder h(20, 20);
        painter::paint_border(*h, f.command(0, 0, 12, 12));
        // Half of 255 is cut to 127.
        EXPECT_EQ(h.px(6, 0), argb(255, 127, 0, 0));    // top darkened
        EXPECT_EQ(h.px(6, 11), argb(255, 0, 0, 255));   // bottom full
        EXPECT_EQ(h.px(0, 6), argb(255, 127, 127, 0));  // left darkened
    }
    {
        // Double of width 9: bands 0-3 and 6-9 from the outer edge.
        BorderFixture f(painter::BS_DOUBLE, 9);
        PainterHolder h(60, 60);
        painter::paint_border(*h, f.command(0, 0, 50, 50));
        const bool on[9] = {1, 1, 1, 0, 0, 0, 1, 1, 1};
        // Column 25 is the middle of the box, far from the corners, so just the top side is met on
        // the way in.
        for (int y = 0; y < 9; y++) EXPECT_EQ(h.px(25, y) != 0, on[y]) << y;
    }
    {
        // Groove: outer half of the top darkened, inner half full; bottom the reverse.
        BorderFixture f(painter::BS_GROOVE, 4);
        PainterHolder h(30, 30);
        painter::paint_border(*h, f.command(0, 0, 20, 20));
        EXPECT_EQ(h.px(10, 0), argb(255, 127, 0, 0));
        // Each half is 2 pixels deep. Rows 0 and 1 are the outer half of the top, 2 and 3 its
        // inner half. At the bottom, 16 and 17 are the inner half and 18 and 19 the outer.
        EXPECT_EQ(h.px(10, 3), argb(255, 255, 0, 0));
        EXPECT_EQ(h.px(10, 19), argb(255, 0, 0, 255));
        EXPECT_EQ(h.px(10, 16), argb(255, 0, 0, 127));
    }
}

// A piece of an inline box broken across lines draws no border on the side it was cut at; the
// other sides keep theirs, also with the two-pass styles.
TEST(Border, CutSidesOfAnInlinePieceStayBare) {
    struct Case {
        uint32_t style, cut;
        bool left, right;
    };
    const Case cases[] = {
        {painter::BS_SOLID, display::CUT_LEFT, false, true},
        {painter::BS_SOLID, display::CUT_RIGHT, true, false},
        {painter::BS_SOLID, display::CUT_LEFT | display::CUT_RIGHT, false, false},
        {painter::BS_DOUBLE, display::CUT_RIGHT, true, false},
        {painter::BS_SOLID, 0, true, true},
    };
    for (const Case& c : cases) {
        BorderFixture f(c.style, 3);
        PainterHolder h(30, 30);
        Cmd* k = f.command(0, 0, 20, 20);
        // The cut is a bit mask, so both ends can be cut at once, as for a middle piece of an
        // inline box.
        k->cut = c.cut;
        painter::paint_border(*h, k);
        SCOPED_TRACE(testing::Message() << "style " << c.style << " cut " << c.cut);
        EXPECT_EQ(h.px(0, 10) != 0, c.left);
        EXPECT_EQ(h.px(19, 10) != 0, c.right);
        EXPECT_EQ(h.px(10, 0), argb(255, 255, 0, 0));  // top and bottom run to the cut edge
        // With the left side cut, the bottom has to take over the corner pixel (0, 19), which is
        // checked then. In the other cases the middle of the bottom edge is read.
        EXPECT_EQ(h.px(c.cut & display::CUT_LEFT ? 0 : 10, 19), argb(255, 0, 0, 255));
        EXPECT_EQ(h.px(10, 10), 0u);
    }
}

// Dashes start at the box's corner, so moving a box (a band shift after scrolling) moves its
// dashes with it.
TEST(Border, DashesMoveWithTheBox) {
    BorderFixture f(painter::BS_DASHED, 3);
    PainterHolder a(80, 80), b(80, 80);
    painter::paint_border(*a, f.command(4, 4, 50, 40));
    // The move of 2 across and 7 down is not a multiple of the 9 pixel dash period, so dashes
    // counted from the canvas origin would not line up.
    painter::paint_border(*b, f.command(6, 11, 50, 40));
    int64_t diff = 0;
    // Stopping at 70 keeps x + 2 and y + 7 inside the 80 pixel canvas and still covers the whole
    // box, which ends at 54 across and 44 down.
    for (int64_t y = 0; y < 70; y++)
        for (int64_t x = 0; x < 70; x++) diff += a.px(x, y) != b.px(x + 2, y + 7);
    EXPECT_EQ(diff, 0);
    // On for 6, off for 3 from the left corner along the top.
    EXPECT_NE(a.px(4 + 2, 5), 0u);
    EXPECT_EQ(a.px(4 + 7, 5), 0u);
}

TEST(Border, OutlineIsSolidWithItsOwnWidth) {
    BorderFixture f(painter::BS_NONE, 0);
    // A double style of width 3 would leave its middle row clear. All of rows 5 to 7 must be
    // filled, because the outline is painted solid.
    f.style.outline_style = painter::BS_DOUBLE;
    f.style.outline_width = 3;
    f.style.outline_color = 0xFF102030;
    f.style.outline_offset = 2;
    PainterHolder h(40, 40);
    // The command's rectangle is the outer edge of the outline itself: painting starts at 5 and
    // does not add outline_offset again.
    Cmd* c = f.command(5, 5, 20, 20);
    c->variant = display::VARIANT_OUTLINE;
    painter::paint_border(*h, c);
    for (int y = 5; y < 8; y++) EXPECT_EQ(h.px(15, y), argb(255, 0x10, 0x20, 0x30)) << y;
    EXPECT_EQ(h.px(15, 8), 0u);
    // The reach is offset plus width, 2 + 3, and drops to 0 once the style is hidden, whatever the
    // offset.
    EXPECT_EQ(painter::outline_reach(&f.style), 5.0);
    f.style.outline_style = painter::BS_HIDDEN;
    EXPECT_EQ(painter::outline_reach(&f.style), 0.0);
    PainterHolder h2(40, 40);
    painter::paint_border(*h2, c);
    EXPECT_EQ(h2.px(15, 5), 0u);
}

TEST(Shadow, BoxSizes) {
    struct Case {
        double blur;
        // Zero, negative and NaN blurs mean no blurring. The size does not grow in proportion to
        // the blur: 10 gives 9, but 400 gives just 200.
        int64_t k;
    } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {10, 9}, {400, 200}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(painter::box_size(c.blur), c.k) << c.blur;
}

TEST(Shadow, BlurPassSpreadsAndKeepsSum) {
    PainterHolder h(40, 40);
    Painter& p = *h;
    ASSERT_TRUE(raster::raster_begin(p.raster_a, 11, 1, 0, 0));
    // A single filled cell is written directly, so the result is the blur's own weights. The row
    // pass leaves a third in cells 4 to 6, the column pass a ninth, and cell 3 is out of reach.
    p.raster_a.cells[5] = 1.0;
    painter::blur_pass(p, 11, 1, 3);  // window 3 along the row; the column pass over one row divides by 3 again
    EXPECT_NEAR(p.raster_a.cells[4], 1.0 / 9, 1e-12);
    EXPECT_NEAR(p.raster_a.cells[5], 1.0 / 9, 1e-12);
    EXPECT_EQ(p.raster_a.cells[3], 0.0);
    painter::blur_pass(p, 11, 1, 1);  // k = 1: a window of 1 changes nothing
    EXPECT_NEAR(p.raster_a.cells[4], 1.0 / 9, 1e-12);
}

// Describes one shadow at a time: every call rewrites the shared style and box, so commands from
// an earlier call see the new values too.
struct ShadowFixture {
    Style style;
    Box box{};
    Cmd* command(double bx, double by, double w, double h, double ox, double oy, double blur, double spread,
                 bool inset) {
        style.has_box_shadow = 1;
        style.box_shadow[0] = ox, style.box_shadow[1] = oy, style.box_shadow[2] = blur, style.box_shadow[3] = spread;
        box.x = bx, box.y = by, box.w = w, box.h = h;
        // An outer shadow's rectangle already has the offset added, while an inset one keeps the
        // box's rectangle. Blur and spread are stored both in the style and in aux1 and aux2.
        Cmd* c = inset ? cmd(display::CMD_SHADOW, bx, by, w, h) : cmd(display::CMD_SHADOW, bx + ox, by + oy, w, h);
        c->style = &style;
        c->box = &box;
        c->aux1 = blur;
        c->aux2 = spread;
        c->color = 0xFF000000;
        c->variant = inset ? 1 : 0;
        return c;
    }
};

TEST(Shadow, SharpShadowsAndCutOut) {
    {
        ShadowFixture f;
        PainterHolder h(60, 60);
        // Without offset, blur or spread the shadow lies exactly under the box, and the part under
        // the box is cut out, so nothing remains.
        painter::paint_shadow(*h, f.command(10, 10, 20, 20, 0, 0, 0, 0, false));
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < 60; x++) ASSERT_EQ(h.px(x, y), 0u) << x << "," << y;
    }
    {
        // Offset (5, 5), no blur: a sharp copy outside the box only.
        ShadowFixture f;
        PainterHolder h(60, 60);
        painter::paint_shadow(*h, f.command(10, 10, 20, 20, 5, 5, 0, 0, false));
        // The shadow covers 15 to 35 and the box 10 to 30. Pixel 32 is in the strip left over, and
        // 36 is past the shadow.
        EXPECT_EQ(h.px(32, 32), argb(255, 0, 0, 0));
        EXPECT_EQ(h.px(20, 20), 0u);  // under the box
        EXPECT_EQ(h.px(36, 20), 0u);
    }
    {
        // Spread 10 on a square box: corner radius 10, so the very corner pixel stays clear.
        ShadowFixture f;
        PainterHolder h(80, 80);
        painter::paint_shadow(*h, f.command(20, 20, 20, 20, 0, 0, 0, 10, false));
        EXPECT_EQ(h.px(10, 10), 0u);
        // The shadow spans 10 to 50. Its top edge becomes straight at x = 20, after the corner
        // radius, so x = 25 is fully covered, while (25, 25) is under the box.
        EXPECT_EQ(h.px(25, 10), argb(255, 0, 0, 0));
        EXPECT_EQ(h.px(25, 25), 0u);
    }
    {
        // Inset offset (5, 5), no blur: a band of 5 pixels along the top and left inner edges.
        ShadowFixture f;
        PainterHolder h(60, 60);
        painter::paint_shadow(*h, f.command(10, 10, 30, 30, 5, 5, 0, 0, true));
        for (int d = 0; d < 5; d++) {
            EXPECT_EQ(h.px(10 + d, 25), argb(255, 0, 0, 0)) << d;
            EXPECT_EQ(h.px(25, 10 + d), argb(255, 0, 0, 0)) << d;
        }
        // The clear area is the box moved by the offset, starting at 15. On the right it runs past
        // the box's edge at 40, so no band appears there, and nothing is painted outside the box
        // at 9.
        EXPECT_EQ(h.px(15, 25), 0u);
        EXPECT_EQ(h.px(39, 25), 0u);
        EXPECT_EQ(h.px(9, 25), 0u);
    }
}

TEST(Shadow, BlurFadesSymmetrically) {
    ShadowFixture f;
    PainterHolder h(100, 100);
    painter::paint_shadow(*h, f.command(30, 30, 40, 40, 0, 0, 10, 0, false));
    // Both samples lie outside the box, which starts at 30: one next to the edge and one ten
    // pixels away.
    uint32_t a_out = h.px(20, 50) >> 24, a_near = h.px(29, 50) >> 24;
    EXPECT_GT(a_near, a_out);
    EXPECT_GT(a_out, 0u);
    // The box is centred on the canvas, so pixel 20 mirrors pixel 99 - 20 = 79.
    EXPECT_EQ(h.px(20, 50), h.px(79, 50));  // left and right mirror
    EXPECT_EQ(h.px(50, 20), h.px(50, 79));
    EXPECT_EQ(h.px(50, 50), 0u);
}

// Blurred shadows of long straight edges, outer and inset, with rounded corners: painted whole
// (where the flat middle of each edge is blurred once) they equal the shadows painted through 6 x 6
// clip tiles, whose windows are too small for any stretch to be left out.
TEST(Shadow, FlatEdgesBlurAsWhenPaintedInSmallTiles) {
    struct Case {
        double blur, spread, ox, oy;
        bool inset;
    };
    const Case cases[] = {{10, 0, 0, 0, false}, {4, 3, 2, -3, false}, {2, 0, 0, 0, false}, {10, 2, 3, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blur " << c.blur << " inset " << c.inset);
        ShadowFixture f;
        PainterHolder whole(300, 200), tiled(300, 200);
        Cmd* k = f.command(40, 30, 220, 130, c.ox, c.oy, c.blur, c.spread, c.inset);
        for (double& r : k->radii) r = 7;
        painter::paint_shadow(*whole, k);
        // The tiles do not overlap, so each pixel is painted once. An overlap would blend the
        // translucent edge twice and spoil the comparison.
        for (int y = 0; y < 200; y += 6)
            for (int x = 0; x < 300; x += 6) {
                ASSERT_TRUE(canvas::clip_push_rect((*tiled).canvas, x, y, x + 6, y + 6));
                painter::paint_shadow(*tiled, k);
                canvas::clip_pop((*tiled).canvas);
            }
        int64_t diff = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 300; x++) diff += whole.px(x, y) != tiled.px(x, y);
        // No tolerance is allowed: a shadow painted in bands would show seams if the shortcut
        // differed from the full blur even slightly.
        EXPECT_EQ(diff, 0);
        // A pixel 2 inside or outside the middle of the top edge must be painted, so that two
        // blank canvases cannot pass.
        EXPECT_NE(whole.px(150, 30 + (c.inset ? 2 : -2)), 0u);
    }
}

// A translated shadow command paints what the untransformed one paints, moved.
TEST(Shadow, FollowsTheTransform) {
    ShadowFixture f;
    PainterHolder a(120, 120), b(120, 120);
    painter::paint_shadow(*a, f.command(20, 20, 40, 30, 4, 6, 8, 2, false));
    Cmd* c = f.command(20, 20, 40, 30, 4, 6, 8, 2, false);
    const double move[6] = {1, 0, 0, 1, 17, 23};
    for (int i = 0; i < 6; i++) c->transform[i] = move[i];
    c->has_transform = 1;
    // paint_shadow is called directly here, without painter_run, so the command's transform has to
    // be loaded into the painter first.
    painter::painter_set_transform(*b, c);
    painter::paint_shadow(*b, c);
    int64_t diff = 0, painted = 0;
    // The limits keep the moved pixel inside the canvas. The count of painted pixels then rules
    // out a match between two empty results.
    for (int64_t y = 0; y + 23 < 120; y++)
        for (int64_t x = 0; x + 17 < 120; x++) {
            diff += a.px(x, y) != b.px(x + 17, y + 23);
            painted += a.px(x, y) != 0;
        }
    EXPECT_EQ(diff, 0);
    EXPECT_GT(painted, 500);
}

TEST(Run, CountersClipsAndLayers) {
    PainterHolder h(100, 100);
    // The counters are shared by all painters in the process, so what earlier tests painted has to
    // be cleared first.
    painter::painter_stats_reset();
    Cmd* rect = cmd(display::CMD_RECT, 0, 0, 100, 100);
    rect->color = 0xFF00FF00;
    rect->clip_y1 = 50;  // only the bottom edge present
    Cmd* faded = cmd(display::CMD_RECT, 0, 0, 10, 10);
    faded->color = 0xFFFF0000;
    faded->opacity = 0;
    Cmd* grad = cmd(display::CMD_GRADIENT, 0, 0, 10, 10);
    grad->opacity = 0;
    Cmd* shadow = cmd(display::CMD_SHADOW, 0, 0, 10, 10);
    shadow->opacity = 0;
    // Two layer pushes with one pop are unbalanced on purpose. The layer count and the clip depth
    // must still come out as they went in.
    Cmd* push1 = cmd(display::CMD_LAYER_PUSH, 0, 0, 10, 10);
    Cmd* push2 = cmd(display::CMD_LAYER_PUSH, 0, 0, 10, 10);
    Cmd* pop = cmd(display::CMD_LAYER_POP, 0, 0, 10, 10);
    Cmd* odd = cmd(42, 0, 0, 10, 10);
    Cmd* cpush = cmd(display::CMD_CLIP_PUSH, 0, 0, 5, 5);
    Cmd* cpop = cmd(display::CMD_CLIP_POP, 0, 0, 0, 0);
    DisplayList* l = list_of({rect, faded, grad, shadow, push1, push2, pop, odd, cpush, cpop});
    uint64_t before = painter::layer_push_count();
    int64_t depth = canvas::clip_depth((*h).canvas);
    // The result counts the commands gone through, including the unknown kind 42 and those that
    // paint nothing.
    EXPECT_EQ(painter::painter_run(*h, l), 10u);
    EXPECT_EQ(painter::layer_push_count(), before);
    EXPECT_EQ(canvas::clip_depth((*h).canvas), depth);
    EXPECT_EQ(h.px(50, 49), argb(255, 0, 255, 0));
    EXPECT_EQ(h.px(50, 50), 0u);
    EXPECT_EQ(h.px(5, 5), argb(255, 0, 255, 0));  // the transparent rectangle drew nothing
    // The transparent rectangle is counted too. The same holds for the transparent shadow, which
    // counts as one command with no pixels.
    EXPECT_EQ(painter::painter_n_rect(), 2u);
    EXPECT_EQ(painter::painter_n_shad(), 1u);
    EXPECT_EQ(painter::painter_pxs_shad() + painter::painter_pxb_shad(), 0u);
    EXPECT_EQ(painter::painter_n_clip(), 1u);
    EXPECT_GT(painter::painter_pxs_rect() + painter::painter_pxb_rect(), 0u);
    // A null list and an empty one both run as zero commands.
    EXPECT_EQ(painter::painter_run(*h, nullptr), 0u);
    DisplayList* empty = display::dl_new().value;
    EXPECT_EQ(painter::painter_run(*h, empty), 0u);
}

TEST(Run, ScaleAppliesToGeometryAndClip) {
    PainterHolder h(100, 100);
    // At scale 2 the rectangle from 5 to 15 covers device pixels 10 to 29. The clip at 12 is
    // scaled as well and cuts it off at 24.
    painter::painter_set_scale(*h, 2);
    Cmd* rect = cmd(display::CMD_RECT, 5, 5, 10, 10);
    rect->color = 0xFF0000FF;
    rect->clip_x1 = 12;
    painter::painter_run(*h, list_of({rect}));
    EXPECT_EQ(h.px(10, 10), argb(255, 0, 0, 255));
    EXPECT_EQ(h.px(23, 10), argb(255, 0, 0, 255));
    EXPECT_EQ(h.px(24, 10), 0u);
    EXPECT_EQ(h.px(9, 10), 0u);
}

// A transform moves by CSS pixels: at scale 2 a translation of 10 moves 20 device pixels, and a
// rotation turns about the same page point as at scale 1.
TEST(Run, TransformsMoveByCssPixelsAtEveryScale) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        PainterHolder h(200, 200);
        painter::painter_set_scale(*h, scale);
        Cmd* moved = cmd(display::CMD_RECT, 5, 5, 10, 10);
        moved->color = 0xFF0000FF;
        const double t[6] = {1, 0, 0, 1, 10, 20};
        for (int i = 0; i < 6; i++) moved->transform[i] = t[i];
        moved->has_transform = 1;
        // A half turn about (50, 50): x -> 100 - x, so 60..70 lands on 30..40.
        Cmd* turned = cmd(display::CMD_RECT, 60, 60, 10, 10);
        turned->color = 0xFFFF0000;
        const double r[6] = {-1, 0, 0, -1, 100, 100};
        for (int i = 0; i < 6; i++) turned->transform[i] = r[i];
        turned->has_transform = 1;
        // Both commands go in one list, so the second one's transform must replace the first one's
        // and not add to it.
        painter::painter_run(*h, list_of({moved, turned}));
        // Turns a CSS position into a device pixel, so the same expectations serve both scales.
        auto at = [&](double x, double y) { return h.px(int64_t(x * scale), int64_t(y * scale)); };
        EXPECT_EQ(at(16, 26), argb(255, 0, 0, 255));  // 15..25 x 25..35
        EXPECT_EQ(at(24, 34), argb(255, 0, 0, 255));
        EXPECT_EQ(at(26, 26), 0u);
        EXPECT_EQ(at(6, 6), 0u);
        EXPECT_EQ(at(31, 31), argb(255, 255, 0, 0));
        EXPECT_EQ(at(39, 39), argb(255, 255, 0, 0));
        // The place the rectangle had before the half turn has to stay empty.
        EXPECT_EQ(at(61, 61), 0u);
    }
}

// A page of the kinds this painter draws itself.
struct Scene {
    // Collects overlapping commands of several kinds, with rounded, fractional, translucent and
    // rotated shapes. The slice tests paint it in different ways and expect identical pixels.
    Style plain, shadowed, blurred, inset, dotted, dbl, outlined;
    Box box{};
    // The commands live on the collected heap; a DisplayList held here (on the stack, which the
    // collector scans) keeps them, where a std::vector's storage would not.
    DisplayList* all = display::dl_new().value;
    void push(Cmd* c) { EXPECT_EQ(display::dl_push(all, c), 0u); }
    Scene() {
        box.border[0] = box.border[1] = box.border[2] = box.border[3] = 4;
        auto borders = [](Style& s, uint32_t st) {
            for (int i = 0; i < 4; i++) s.border_styles[i] = st;
            s.colors[1] = 0xFF884422;
            // Two of the sides are translucent, so a pixel painted twice at a slice boundary would
            // come out different and be noticed.
            s.colors[2] = 0xC0228844;
            s.colors[3] = 0xFF224488;
            s.colors[4] = 0x80AA00AA;
        };
        borders(dotted, painter::BS_DOTTED);
        borders(dbl, painter::BS_DOUBLE);
        borders(plain, painter::BS_SOLID);
        outlined.outline_style = painter::BS_DASHED;
        outlined.outline_width = 3;
        outlined.outline_color = 0xFF000080;
        auto shadow = [&](Style& s, double x, double y, double w, double h, double ox, double oy, double blur,
                          double spread, bool in, double r) {
            s.has_box_shadow = 1;
            s.box_shadow[0] = ox, s.box_shadow[1] = oy, s.box_shadow[2] = blur, s.box_shadow[3] = spread;
            Cmd* c = in ? cmd(display::CMD_SHADOW, x, y, w, h) : cmd(display::CMD_SHADOW, x + ox, y + oy, w, h);
            c->style = &s;
            c->box = &box;
            c->aux1 = blur, c->aux2 = spread;
            c->color = 0xB0102030;
            c->variant = in;
            for (int i = 0; i < 8; i++) c->radii[i] = r;
            push(c);
        };
        shadow(shadowed, 10, 10, 60, 40, 6, 8, 0, 3, false, 6);
        shadow(blurred, 90, 20, 50, 70, -4, 10, 24, 2, false, 10);
        Cmd* bg = cmd(display::CMD_RECT, 20.5, 100.25, 80, 50);
        bg->color = 0xFF3080F0;
        // Eight different radii, 12 to 19, make each corner its own ellipse, and the fractional
        // position gives partly covered edges.
        for (int i = 0; i < 8; i++) bg->radii[i] = 12 + i;
        push(bg);
        Cmd* half = cmd(display::CMD_RECT, 110, 110, 40, 18);
        half->color = 0xA0F03030;
        half->opacity = 0.7;
        for (int i = 0; i < 8; i++) half->radii[i] = 9;
        push(half);
        shadow(inset, 20, 170, 100, 60, 5, -7, 12, 1, true, 14);
        auto border = [&](Style& s, double x, double y, double w, double h, double r, int32_t variant) {
            Cmd* c = cmd(display::CMD_BORDER, x, y, w, h);
            c->style = &s;
            c->box = &box;
            c->variant = variant;
            for (int i = 0; i < 8; i++) c->radii[i] = r;
            push(c);
        };
        border(plain, 20, 170, 100, 60, 14, 0);
        border(dotted, 10, 240, 70, 30, 0, 0);
        border(dbl, 90, 240, 60, 40, 8, 0);
        border(outlined, 30.5, 62.5, 40, 20, 0, display::VARIANT_OUTLINE);
        // Rotated by 30 degrees about (120, 60): the general paths of fills and rings.
        const double cs = 0.8660254037844387, sn = 0.5;
        // The last two numbers keep the centre fixed: 120cs - 60sn + e comes back to 120, and
        // 120sn + 60cs + f to 60.
        const double rot[6] = {cs, sn, -sn, cs, 120 - cs * 120 + sn * 60, 60 - sn * 120 - cs * 60};
        Cmd* spun = cmd(display::CMD_RECT, 100, 45, 40, 30);
        spun->color = 0xC040A040;
        for (int i = 0; i < 8; i++) spun->radii[i] = 6;
        push(spun);
        border(plain, 95, 40, 50, 40, 5, 0);
        // The border helper returns nothing, so the command it has just pushed is fetched back as
        // the last entry. The shadow after it is found the same way in the loop.
        Cmd* ring = display::dl_at(all, display::dl_count(all) - 1);
        shadow(shadowed, 60, 250, 40, 30, 3, 5, 10, 1, false, 4);
        for (Cmd* c : {spun, ring, display::dl_at(all, display::dl_count(all) - 1)}) {
            for (int i = 0; i < 6; i++) c->transform[i] = rot[i];
            c->has_transform = 1;
        }
    }
    // Builds a new list of copies, so the scene's own commands keep their place and one scene can
    // give lists at different shifts.
    DisplayList* list(double shift) {
        DisplayList* l = display::dl_new().value;
        for (uint64_t i = 0; i < display::dl_count(all); i++) {
            const Cmd* c = display::dl_at(all, i);
            Cmd* copy = display::cmd_new(c->kind).value;
            *copy = *c;  // plain copy: the references point at this scene's records
            copy->y -= shift;
            if (copy->has_transform) {
                // The page-space transform seen from the shifted rows: the geometry moved up by
                // shift, and so must the result, which leaves e + c shift, f + (d - 1) shift.
                copy->transform[4] += copy->transform[2] * shift;
                // For the rotated shapes and a shift of 40, e changes by -0.5 x 40 = -20 and f by
                // (0.866 - 1) x 40, about -5.4. A pure translation has c = 0 and d = 1 and needs
                // no correction.
                copy->transform[5] += (copy->transform[3] - 1) * shift;
            }
            EXPECT_EQ(display::dl_push(l, copy), 0u);
        }
        return l;
    }
};

constexpr int64_t SW = 160, SH = 300;

// Pixels are stored row by row, so index i stands for x = i % SW and y = i / SW. The failure
// message below uses this.
std::vector<uint32_t> pixels(PainterHolder& h) {
    std::vector<uint32_t> v;
    for (int64_t y = 0; y < SH; y++)
        for (int64_t x = 0; x < SW; x++) v.push_back(h.px(x, y));
    return v;
}

TEST(Slices, AnySliceHeightEqualsOneWholePass) {
    Scene scene;
    DisplayList* l = scene.list(0);
    PainterHolder whole(SW, SH);
    painter::painter_run(*whole, l);
    std::vector<uint32_t> want = pixels(whole);
    int64_t nonzero = 0;
    for (uint32_t w : want) nonzero += w != 0;
    // More than a fifth of the 48000 pixels must be painted, otherwise equal results would prove
    // little.
    EXPECT_GT(nonzero, 10000);
    for (int64_t slice : {1, 7, 64, 100}) {
        // The cell buffers of a band painter cover 64 rows, so the big shadow is worked in tiles.
        PainterHolder sliced(SW, SH, slice == 64 ? 64 : SH);
        // The last slice may reach past the surface, as with 7, where it ends at 301. The canvas
        // bounds cut off the rest.
        for (int64_t y = 0; y < SH; y += slice) {
            // The clip is the only thing that limits a slice. The full list runs each time, so
            // every command has to give the same pixels whichever rows are asked for.
            ASSERT_TRUE(canvas::clip_push_rect((*sliced).canvas, 0, double(y), double(SW), double(y + slice)));
            painter::painter_run(*sliced, l);
            canvas::clip_pop((*sliced).canvas);
        }
        std::vector<uint32_t> got = pixels(sliced);
        int64_t diff = 0, first = -1;
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != want[i]) {
                diff++;
                if (first < 0) first = int64_t(i);
            }
        EXPECT_EQ(diff, 0) << "slices of " << slice << ", first at x " << first % SW << " y " << first / SW
                           << std::hex << " got " << (first >= 0 ? got[size_t(first)] : 0) << " want "
                           << (first >= 0 ? want[size_t(first)] : 0);
    }
}

// Slices of changing heights, as a time budget cuts them, on one painter.
TEST(Slices, UnevenSlicesEqualOneWholePass) {
    Scene scene;
    DisplayList* l = scene.list(0);
    PainterHolder whole(SW, SH), sliced(SW, SH, 64);
    painter::painter_run(*whole, l);
    // One round of steps covers 295 rows, and three more slices reach the end. The step of 120 is
    // taller than the 64 rows of cells, so one slice also has to be worked in parts.
    const int64_t steps[] = {3, 1, 17, 64, 2, 40, 9, 5, 33, 1, 120};
    int64_t y = 0;
    for (int64_t i = 0; y < SH; i++) {
        int64_t h = steps[i % 11];
        ASSERT_TRUE(canvas::clip_push_rect((*sliced).canvas, 0, double(y), double(SW), double(y + h)));
        painter::painter_run(*sliced, l);
        canvas::clip_pop((*sliced).canvas);
        y += h;
    }
    int64_t diff = 0;
    for (int64_t yy = 0; yy < SH; yy++)
        for (int64_t x = 0; x < SW; x++) diff += whole.px(x, yy) != sliced.px(x, yy);
    EXPECT_EQ(diff, 0);
}

// After a scroll the list is moved up by the band shift; the shadow's cut-out moves with it.
TEST(Slices, ShiftedListPaintsTheShiftedPixels) {
    Scene scene;
    PainterHolder whole(SW, SH);
    painter::painter_run(*whole, scene.list(0));
    const int64_t shift = 40;
    PainterHolder moved(SW, SH);
    painter::painter_run(*moved, scene.list(double(shift)));
    int64_t diff = 0;
    // Row y of the moved page is row y + 40 of the original. The last 40 rows have no counterpart
    // and are left out.
    for (int64_t y = 0; y + shift < SH; y++)
        for (int64_t x = 0; x < SW; x++) diff += moved.px(x, y) != whole.px(x, y + shift);
    EXPECT_EQ(diff, 0);
}

// Square roots of the painter's distance tests, small arguments included.
TEST(PainterMaths, SquareRootsAreExactEnough) {
    for (double x : {1e-12, 1e-6, 0.01, 0.25, 1.0, 2.0, 1e6, 1e300}) {
        double r = painter::fsqrt2(x);
        // The error is measured relative to x, since one absolute tolerance could not suit both
        // 1e-12 and 1e300. Zero is checked separately below because the ratio would divide by it.
        EXPECT_NEAR(r * r / x, 1.0, 1e-12) << x;
    }
    EXPECT_EQ(painter::fsqrt2(0.0), 0.0);
    EXPECT_EQ(painter::fsqrt2(-1.0), 0.0);
}

}  // namespace
