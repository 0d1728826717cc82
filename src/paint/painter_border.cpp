// Borders and outlines: a ring between two rounded rectangles whose pixels go to the side with
// the nearest edge (relative to that side's width), painted in that side's colour and pattern.
#include "css/cascade_style.h"
#include "paint/painter.h"
#include "layout/box.h"

namespace painter {

namespace {

// floor(v) as a count of periods; 0 for NaN or beyond 9e15.
double periods(double v) {
    if (v != v || v < -9e15 || v > 9e15) return 0.0;
    return ffloor(v);
}

// The border widths a command draws at scale s: none on the edges it was cut at.
void border_widths(const Cmd* cmd, const Box* box, double s, double w[4]) {
    // Index order is top, right, bottom, left; the side numbers from which_side and the arrays in
    // paint_ring follow the same order.
    for (int32_t i = 0; i < 4; i++) w[i] = box->border[i] * s;
    if (cmd->cut & display::CUT_RIGHT) w[1] = 0;
    if (cmd->cut & display::CUT_LEFT) w[3] = 0;
}

}  // namespace

// Divides the distance to each edge by that side's width and returns the smallest: 0 top, 1 right,
// 2 bottom, 3 left. A side without width cannot win, a tie stays with the lower number, and 0
// comes back when no side has width. With top 10 and left 5, the point (3, 4) from the corner
// scores 0.4 against 0.6 and belongs to the top.
int32_t which_side(double x, double y, double x0, double y0, double x1, double y1, double wt, double wr, double wb,
                   double wl) {
    double best = 1e30;
    int32_t side = 0;
    if (wt > 0) {
        double d = (y - y0) / wt;
        // A NaN distance fails the comparison and becomes 1e30, so it cannot block the other
        // sides.
        best = d < 1e30 ? d : 1e30;
    }
    if (wr > 0 && (x1 - x) / wr < best) {
        best = (x1 - x) / wr;
        side = 1;
    }
    if (wb > 0 && (y1 - y) / wb < best) {
        best = (y1 - y) / wb;
        side = 2;
    }
    if (wl > 0 && (x - x0) / wl < best) side = 3;
    return side;
}

// The pattern runs along y on the right and left sides and along x on the others. Dashes are two
// widths on and one off: with width 4 the period is 12, so position 21 leaves 9 and is off, while
// 13 leaves 1 and is on. Taking the floor keeps the phase steady for negative positions too.
bool dash_on(uint32_t style, int32_t side, double x, double y, double width) {
    if ((style != BS_DOTTED && style != BS_DASHED) || width <= 0) return true;
    double pos = (side == 1 || side == 3) ? y : x;
    double period = style == BS_DOTTED ? 2 * width : 3 * width;
    double on = style == BS_DOTTED ? width : 2 * width;
    double k = periods(pos / period);
    return pos - k * period < on;
}

// Returns the brightness factor, 0.5 for a side in shadow. Groove and ridge swap their dark sides
// between the outer and inner half, while inset and outset ignore outer. For a groove the top gets
// 0.5 outside and 1.0 inside, the bottom the reverse.
double side_shade(uint32_t style, int32_t side, bool outer) {
    bool dark_top_left;
    switch (style) {
        case BS_GROOVE: dark_top_left = outer; break;
        case BS_RIDGE: dark_top_left = !outer; break;
        case BS_INSET: dark_top_left = true; break;
        case BS_OUTSET: dark_top_left = false; break;
        default: return 1.0;
    }
    bool top_left = side == 0 || side == 3;
    return top_left == dark_top_left ? 0.5 : 1.0;
}

// Gives the start (edge 0) or end (edge 1) of a pass's ring as a fraction of the border width,
// counted inwards from the outer edge. A double border of 9 is painted from 0 to 3 and from 6 to
// 9, which leaves the middle third open.
double split_a(uint32_t style, int32_t pass, int32_t edge) {
    if (style == BS_DOUBLE) {
        if (pass == 0) return edge == 0 ? 0.0 : 1.0 / 3.0;
        return edge == 0 ? 2.0 / 3.0 : 1.0;
    }
    if (style == BS_GROOVE || style == BS_RIDGE) {
        if (pass == 0) return edge == 0 ? 0.0 : 0.5;
        return edge == 0 ? 0.5 : 1.0;
    }
    // Other styles are complete in pass 0; pass 1 starts and ends at 1.0, so it has no thickness
    // and does not paint them twice.
    if (pass == 0) return edge == 0 ? 0.0 : 1.0;
    return 1.0;
}

uint32_t scale8(uint32_t v, double f) {
    double x = double(v) * f;
    // The negated test sends NaN to 0 as well, before the cast to an unsigned integer.
    if (!(x > 0)) return 0;
    if (x >= 255) return 255;
    return uint32_t(x);
}

// Alpha stays as it is and the channels are truncated: 0xFF804020 at 0.5 becomes 0xFF402010.
uint32_t shade(uint32_t color, double f) {
    return (color & 0xFF000000u) | scale8((color >> 16) & 255, f) << 16 | scale8((color >> 8) & 255, f) << 8 |
           scale8(color & 255, f);
}

// The outer and inner rectangles set the shape, while rx0 to ry1 and the four widths decide side
// and pattern. These differ when paint_border_split draws part of a border: the widths stay those
// of the whole border, so corner joints and dash lengths agree between passes.
void paint_ring(Painter& p, const double* outer_radii, const double* inner_r, uint32_t color_top,
                uint32_t color_right, uint32_t color_bottom, double ox0, double oy0, double ox1, double oy1, double ix0,
                double iy0, double ix1, double iy1, double wt, double wr, double wb, double wl, uint32_t color_left,
                uint32_t st_top, uint32_t st_right, uint32_t st_bottom, uint32_t st_left, double rx0, double ry0,
                double rx1, double ry1, double opacity) {
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    tbounds(p, bx0, by0, bx1, by1, ox0, oy0, ox1, oy1);
    int64_t wx = 0, wy = 0, ww = 0, wh = 0;
    if (!window(p.canvas, wx, wy, ww, wh, bx0, by0, bx1, by1)) return;
    if (!raster::raster_begin(p.raster_a, ww, wh, double(wx), double(wy))) return;
    path_round_rect_m(p, p.raster_a, outer_radii, ox0, oy0, ox1, oy1);
    raster::raster_finish(p.raster_a);
    // Both rasters get the same origin and size, so row j and column i name the same pixel in each
    // and their coverages can be subtracted.
    if (!raster::raster_begin(p.raster_b, ww, wh, double(wx), double(wy))) return;
    path_round_rect_m(p, p.raster_b, inner_r, ix0, iy0, ix1, iy1);
    raster::raster_finish(p.raster_b);

    const uint32_t colors[4] = {color_top, color_right, color_bottom, color_left};
    const uint32_t styles[4] = {st_top, st_right, st_bottom, st_left};
    const double widths[4] = {wt, wr, wb, wl};
    // Moving each inner edge in by the largest inner radius leaves a rectangle that the corner
    // curves do not reach.
    double m = 0;
    for (int i = 0; i < 8; i++) m = fmax4(m, inner_r[i]);
    // Pixels surely inside the inner rounded rectangle (device pixels, only without a transform
    // is the inner rectangle axis-aligned on the surface).
    const double sx0 = fceil2(ix0 + m), sx1 = ffloor(ix1 - m), sy0 = fceil2(iy0 + m), sy1 = ffloor(iy1 - m);
    const Raster& ra = p.raster_a;
    const Raster& rb = p.raster_b;
    for (int64_t j = 0; j < wh; j++) {
        const int64_t py = wy + j;
        const bool skip_row = !p.has_xf && sy0 <= double(py) && double(py) + 1 <= sy1;
        const double* arow = raster::raster_cov_row(ra, j);
        const double* brow = raster::raster_cov_row(rb, j);
        for (int64_t i = 0; i < ww; i++) {
            const int64_t px = wx + i;
            if (skip_row && sx0 <= double(px) && double(px) + 1 <= sx1) {
                // Jump to column sx1 (the loop's increment then lands on it).
                int64_t to = int64_t(sx1) - wx;
                // With sx1 at 50 and wx at 10, i becomes 39 and the increment moves it to 40. The
                // test keeps i from going backwards.
                if (to - 1 > i) i = to - 1;
                continue;
            }
            double ca = arow[i];
            if (!(ca > 0)) continue;
            // Antialiasing of both edges comes from this difference: outer coverage 1 and inner
            // coverage 0.25 leave 0.75 for the ring.
            double d = ca - brow[i];
            if (!(d > 0)) continue;
            double ux = double(px) + 0.5, uy = double(py) + 0.5;
            double tx = 0, ty = 0;
            // Side and pattern are measured against the reference box, so the pixel centre is
            // first taken back through the transform.
            if (tinv(p, tx, ty, ux, uy)) ux = tx, uy = ty;
            int32_t side = which_side(ux, uy, rx0, ry0, rx1, ry1, wt, wr, wb, wl);
            uint32_t c = colors[side], stl = styles[side];
            double w = widths[side];
            if (stl == BS_DOTTED && w > 0) {
                double along, across;
                switch (side) {
                    case 0: along = ux - rx0, across = uy - ry0; break;
                    case 1: along = uy - ry0, across = rx1 - ux; break;
                    case 2: along = ux - rx0, across = ry1 - uy; break;
                    default: along = uy - ry0, across = ux - rx0; break;
                }
                // Dots are one width across, one every two widths, centred half a width into each
                // period. The added 0.5 softens the rim over one pixel: with w 4, a point at
                // distance 2 from the centre gets 0.5, and one at the centre is capped at 1.
                double period = 2 * w, r = w / 2;
                double k = periods(along / period);
                double dx = along - (k * period + r), dy = across - r;
                double dot = r - fsqrt2(dx * dx + dy * dy) + 0.5;
                if (dot > 1.0) dot = 1.0;
                if (dot > 0) canvas::canvas_blend(p.canvas, px, py, with_alpha(c, opacity), d * dot);
                continue;
            }
            // An unpainted side still claims its pixels if it was given a width; they are left
            // alone, not handed to a neighbour.
            if (stl == BS_NONE || stl == BS_HIDDEN) continue;
            // Dashes run from the reference box's corner, as the dots do: measured from the
            // surface's origin they would jump against the kept rows when a band is shifted.
            if (dash_on(stl, side, ux - rx0, uy - ry0, w))
                canvas::canvas_blend(p.canvas, px, py, with_alpha(c, opacity), d);
        }
    }
}

// Paints the border as two nested rings, each between the fractions that split_a gives for its
// pass. Each side is looked up by its own style, so solid and double sides can meet in one border.
void paint_border_split(Painter& p, const Cmd* cmd, const Box* box, const Style* style, const double* radii,
                        uint32_t st_top, double x0, double y0, double x1, double y1, uint32_t st_right,
                        uint32_t st_bottom, uint32_t st_left) {
    const double s = p.scale;
    double w[4];
    border_widths(cmd, box, s, w);
    const uint32_t sts[4] = {st_top, st_right, st_bottom, st_left};
    for (int32_t pass = 0; pass < 2; pass++) {
        double a[4], b[4];
        uint32_t col[4];
        for (int32_t i = 0; i < 4; i++) {
            a[i] = split_a(sts[i], pass, 0) * w[i];
            b[i] = split_a(sts[i], pass, 1) * w[i];
            // Shading starts from the style's own colours, since those shaded in paint_border are
            // not passed on. Pass 0 is the outer half.
            col[i] = shade(cascade::style_color(style, 1 + uint32_t(i)), side_shade(sts[i], i, pass == 0));
        }
        double ro[8], ri[8];
        inner_radii(radii, ro, a[0], a[1], a[2], a[3]);
        inner_radii(radii, ri, b[0], b[1], b[2], b[3]);
        paint_ring(p, ro, ri, col[0], col[1], col[2], x0 + a[3], y0 + a[0], x1 - a[1], y1 - a[2], x0 + b[3],
                   y0 + b[0], x1 - b[1], y1 - b[2], w[0], w[1], w[2], w[3], col[3], sts[0], sts[1], sts[2], sts[3],
                   x0, y0, x1, y1, cmd->opacity);
    }
}

void paint_border(Painter& p, const Cmd* cmd) {
    const Style* style = cmd->style;
    if (!style) return;
    const double s = p.scale;
    const double X0 = s * cmd->x, Y0 = s * cmd->y, X1 = s * (cmd->x + cmd->w), Y1 = s * (cmd->y + cmd->h);
    double ro[8];
    for (int i = 0; i < 8; i++) ro[i] = cmd->radii[i] * s;
    double ri[8];
    if (cmd->variant == display::VARIANT_OUTLINE) {
        uint32_t os = style->outline_style;
        double ow = (os == BS_NONE || os == BS_HIDDEN) ? 0.0 : style->outline_width;
        ow *= s;
        // An outline is painted in one ring without shading, so the styles from BS_DOUBLE to
        // BS_OUTSET become solid. The range test depends on the order of these constants.
        uint32_t ost = (os >= BS_DOUBLE && os <= BS_OUTSET) ? BS_SOLID : os;
        inner_radii(ro, ri, ow, ow, ow, ow);
        uint32_t c = style->outline_color;
        paint_ring(p, ro, ri, c, c, c, X0, Y0, X1, Y1, X0 + ow, Y0 + ow, X1 - ow, Y1 - ow, ow, ow, ow, ow, c, ost, ost,
                   ost, ost, X0, Y0, X1, Y1, cmd->opacity);
        return;
    }
    const Box* box = cmd->box;
    if (!box) return;
    uint32_t st[4], col[4];
    for (uint32_t i = 0; i < 4; i++) {
        st[i] = cascade::style_border_style(style, i);
        col[i] = cascade::style_color(style, 1 + i);
        if (st[i] == BS_INSET || st[i] == BS_OUTSET) col[i] = shade(col[i], side_shade(st[i], int32_t(i), true));
    }
    // One side of these styles is enough to send all four through the split, because paint_ring
    // draws a whole ring at a time.
    for (uint32_t i = 0; i < 4; i++) {
        if (st[i] == BS_DOUBLE || st[i] == BS_GROOVE || st[i] == BS_RIDGE) {
            paint_border_split(p, cmd, box, style, ro, st[0], X0, Y0, X1, Y1, st[1], st[2], st[3]);
            return;
        }
    }
    double bw[4];
    border_widths(cmd, box, s, bw);
    const double wt = bw[0], wr = bw[1], wb = bw[2], wl = bw[3];
    // A cut edge has width 0 here, so the inner rectangle reaches the outer one there and no line
    // is left between them.
    inner_radii(ro, ri, wt, wr, wb, wl);
    paint_ring(p, ro, ri, col[0], col[1], col[2], X0, Y0, X1, Y1, X0 + wl, Y0 + wt, X1 - wr, Y1 - wb, wt, wr, wb, wl,
               col[3], st[0], st[1], st[2], st[3], X0, Y0, X1, Y1, cmd->opacity);
}

// Unscaled distance by which the outline extends past the box, never negative: offset 2 and width
// 3 give 5, offset -3 and width 2 give 0.
double outline_reach(const Style* style) {
    if (!style || style->outline_style == BS_NONE || style->outline_style == BS_HIDDEN) return 0.0;
    double ow = style->outline_width;
    if (!(ow > 0)) return 0.0;
    double r = style->outline_offset + ow;
    return r > 0 ? r : 0.0;
}

}  // namespace painter
