// Rounded rectangles: outlines for the rasters and the fill with its fast paths (plain
// rectangle, five rectangles and four corner boxes, capsule), and the opacity of a colour.
#include "paint/painter.h"

namespace painter {

namespace {

// A straight edge in raster-local coordinates, only while the raster is ok.
void edge(Raster& r, double x0, double y0, double x1, double y1) {
    // Only straight edges are shifted by the origin here; arc and marc pass unshifted coordinates
    // to raster_cubic.
    if (r.ok) raster::accumulate(r, x0 - r.origin_x, y0 - r.origin_y, x1 - r.origin_x, y1 - r.origin_y);
}

// Sets up raster_a over the part of the box that window reports and returns its corner in x and y,
// which canvas_fill_raster needs later. On false there is nothing to fill, and the caller must
// stop. Whatever raster_a held before is given up.
bool start_window(Painter& p, int64_t& x, int64_t& y, double x0, double y0, double x1, double y1) {
    int64_t w = 0, h = 0;
    if (!window(p.canvas, x, y, w, h, x0, y0, x1, y1)) return false;
    return raster::raster_begin(p.raster_a, w, h, double(x), double(y));
}

}  // namespace

// Scales only the alpha byte and cuts the fraction off: alpha 255 at opacity 0.5 gives 127. A
// negative or NaN opacity ends at alpha 0.
uint32_t with_alpha(uint32_t color, double opacity) {
    if (opacity >= 1) return color;
    double a = double(color >> 24) * opacity;
    uint32_t ai = 0;
    if (a >= 255) ai = 255;
    else if (a > 0) ai = uint32_t(a);
    return ai << 24 | (color & 0x00FFFFFFu);
}

// A quarter ellipse as one cubic. (cx, cy) is the corner where the tangents of both ends meet, and
// each control point lies KAPPA of the way from its end towards that corner.
void arc(Raster& r, double x0, double y0, double cx, double cy, double x1, double y1) {
    const double k = KAPPA;
    raster::raster_cubic(r, x0, y0, x0 + k * (cx - x0), y0 + k * (cy - y0), x1 + k * (cx - x1), y1 + k * (cy - y1),
                         x1, y1);
}

// Radii come in pairs, horizontal then vertical, clockwise from the top left: rr[0] and rr[1]
// belong to that corner, rr[6] and rr[7] to the bottom left. Each piece starts where the one
// before ended, so the outline closes; keep order and direction when changing a piece. The radii
// must fit the box, or the straight edges run backwards.
void path_round_rect(Raster& r, const double* rr, double x0, double y0, double x1, double y1) {
    if (!(x0 < x1) || !(y0 < y1)) return;
    edge(r, x0 + rr[0], y0, x1 - rr[2], y0);
    // One nonzero radius is enough to need the curve: without it the outline would have a gap
    // between the ends of the two neighbouring edges.
    if (rr[2] > 0 || rr[3] > 0) arc(r, x1 - rr[2], y0, x1, y0, x1, y0 + rr[3]);
    edge(r, x1, y0 + rr[3], x1, y1 - rr[5]);
    if (rr[4] > 0 || rr[5] > 0) arc(r, x1, y1 - rr[5], x1, y1, x1 - rr[4], y1);
    edge(r, x1 - rr[4], y1, x0 + rr[6], y1);
    if (rr[6] > 0 || rr[7] > 0) arc(r, x0 + rr[6], y1, x0, y1, x0, y1 - rr[7]);
    edge(r, x0, y1 - rr[7], x0, y0 + rr[1]);
    if (rr[0] > 0 || rr[1] > 0) arc(r, x0, y0 + rr[1], x0, y0, x0 + rr[0], y0);
}

void mline(const Painter& p, Raster& r, double x0, double y0, double x1, double y1) {
    edge(r, tpx(p, x0, y0), tpy(p, x0, y0), tpx(p, x1, y1), tpy(p, x1, y1));
}

// The control points are worked out in the box's own coordinates and then mapped, so the curve
// turns and stretches with the box.
void marc(const Painter& p, Raster& r, double x0, double y0, double cx, double cy, double x1, double y1) {
    const double k = KAPPA;
    double ax = x0 + k * (cx - x0), ay = y0 + k * (cy - y0);
    double bx = x1 + k * (cx - x1), by = y1 + k * (cy - y1);
    raster::raster_cubic(r, tpx(p, x0, y0), tpy(p, x0, y0), tpx(p, ax, ay), tpy(p, ax, ay), tpx(p, bx, by),
                         tpy(p, bx, by), tpx(p, x1, y1), tpy(p, x1, y1));
}

// Under a transform this takes the same clockwise walk as path_round_rect with every point mapped;
// a change to one walk belongs in the other too.
void path_round_rect_m(const Painter& p, Raster& r, const double* rr, double x0, double y0, double x1, double y1) {
    if (!p.has_xf) {
        path_round_rect(r, rr, x0, y0, x1, y1);
        return;
    }
    if (!(x0 < x1) || !(y0 < y1)) return;
    mline(p, r, x0 + rr[0], y0, x1 - rr[2], y0);
    if (rr[2] > 0 || rr[3] > 0) marc(p, r, x1 - rr[2], y0, x1, y0, x1, y0 + rr[3]);
    mline(p, r, x1, y0 + rr[3], x1, y1 - rr[5]);
    if (rr[4] > 0 || rr[5] > 0) marc(p, r, x1, y1 - rr[5], x1, y1, x1 - rr[4], y1);
    mline(p, r, x1 - rr[4], y1, x0 + rr[6], y1);
    if (rr[6] > 0 || rr[7] > 0) marc(p, r, x0 + rr[6], y1, x0, y1, x0, y1 - rr[7]);
    mline(p, r, x0, y1 - rr[7], x0, y0 + rr[1]);
    if (rr[0] > 0 || rr[1] > 0) marc(p, r, x0, y0 + rr[1], x0, y0, x0 + rr[0], y0);
}

// Horizontal radii shrink by the left or right inset, vertical ones by the top or bottom. A 10 by
// 10 top left corner with left 4 and top 2 becomes 6 by 8.
void inner_radii(const double* radii, double* out, double top, double right, double bottom, double left) {
    const double inset[8] = {left, top, right, top, right, bottom, left, bottom};
    for (uint32_t i = 0; i < 8; i++) out[i] = sub0(radii[i], inset[i]);
}

// Fills one corner cell, the box bx0 to by1, up to the curve of the whole rectangle X0 to Y1.
// Corners count clockwise from 0 at the top left. The cell can be larger than the radius, because
// its size also depends on the neighbouring corners.
void corner_arc(Painter& p, int32_t corner, uint32_t color, double bx0, double by0, double bx1, double by1, double X0,
                double Y0, double X1, double Y1, double rx, double ry) {
    if (!(bx0 < bx1) || !(by0 < by1)) return;
    if (rx <= 0 && ry <= 0) {
        canvas::canvas_fill_rect(p.canvas, bx0, by0, bx1, by1, color);
        return;
    }
    int64_t wx = 0, wy = 0;
    if (!start_window(p, wx, wy, bx0, by0, bx1, by1)) return;
    Raster& r = p.raster_a;
    double sx = 0, sy = 0;  // where the arc starts, and the path closes
    // Each case runs its arc clockwise, then follows the cell's border in the same direction back
    // to (sx, sy). The edges between the arc's ends and the cell's corners cover the space a
    // smaller radius leaves.
    switch (corner) {
        case 0:
            sx = X0, sy = Y0 + ry;
            arc(r, sx, sy, X0, Y0, X0 + rx, Y0);
            edge(r, X0 + rx, Y0, bx1, by0);
            edge(r, bx1, by0, bx1, by1);
            edge(r, bx1, by1, bx0, by1);
            edge(r, bx0, by1, sx, sy);
            break;
        case 1:
            sx = X1 - rx, sy = Y0;
            arc(r, sx, sy, X1, Y0, X1, Y0 + ry);
            edge(r, X1, Y0 + ry, bx1, by1);
            edge(r, bx1, by1, bx0, by1);
            edge(r, bx0, by1, bx0, by0);
            edge(r, bx0, by0, sx, sy);
            break;
        case 2:
            sx = X1, sy = Y1 - ry;
            arc(r, sx, sy, X1, Y1, X1 - rx, Y1);
            edge(r, X1 - rx, Y1, bx0, by1);
            edge(r, bx0, by1, bx0, by0);
            edge(r, bx0, by0, bx1, by0);
            edge(r, bx1, by0, sx, sy);
            break;
        default:
            sx = X0 + rx, sy = Y1;
            arc(r, sx, sy, X0, Y1, X0, Y1 - ry);
            edge(r, X0, Y1 - ry, bx0, by0);
            edge(r, bx0, by0, bx1, by0);
            edge(r, bx1, by0, bx1, by1);
            edge(r, bx1, by1, sx, sy);
            break;
    }
    // The raster must be finished before the fill reads its coverage.
    raster::raster_finish(r);
    canvas::canvas_fill_raster(p.canvas, r, wx, wy, color);
}

void cap_arc(Painter& p, bool left, uint32_t color, double bx0, double by0, double bx1, double by1, double X0,
             double Y0, double X1, double Y1, double rx, double ry) {
    if (!(bx0 < bx1) || !(by0 < by1)) return;
    int64_t wx = 0, wy = 0;
    if (!start_window(p, wx, wy, bx0, by0, bx1, by1)) return;
    Raster& r = p.raster_a;
    // Both corners of an end share its height, so each gets at most half: with height 20 and ry =
    // 15, v is 10 and the edge between the arcs has no length.
    double v = ry < (Y1 - Y0) * 0.5 ? ry : (Y1 - Y0) * 0.5;
    // Both ends are traced clockwise as one closed outline with two arcs, so the corners share a
    // single raster and don't overlap.
    if (left) {
        edge(r, bx1, by0, bx1, by1);
        edge(r, bx1, by1, X0 + rx, Y1);
        arc(r, X0 + rx, Y1, X0, Y1, X0, Y1 - v);
        edge(r, X0, Y1 - v, X0, Y0 + v);
        arc(r, X0, Y0 + v, X0, Y0, X0 + rx, Y0);
        edge(r, X0 + rx, Y0, bx1, by0);
    } else {
        edge(r, bx0, by0, X1 - rx, Y0);
        arc(r, X1 - rx, Y0, X1, Y0, X1, Y0 + v);
        edge(r, X1, Y0 + v, X1, Y1 - v);
        arc(r, X1, Y1 - v, X1, Y1, X1 - rx, Y1);
        edge(r, X1 - rx, Y1, bx0, by1);
        edge(r, bx0, by1, bx0, by0);
    }
    raster::raster_finish(r);
    canvas::canvas_fill_raster(p.canvas, r, wx, wy, color);
}

void paint_rounded_rect(Painter& p, const double* r, uint32_t color, double x0, double y0, double x1, double y1,
                        double opacity) {
    if ((color >> 24) == 0 || !(opacity > 0)) return;
    const uint32_t c = with_alpha(color, opacity);
    if (!display::radius_used(r) && !p.has_xf) {
        canvas::canvas_fill_rect(p.canvas, x0, y0, x1, y1, c);
        return;
    }
    if (!p.has_xf && x1 > x0 && y1 > y0) {
        // The cuts are rounded inwards to whole pixels: x0 = 10.3 with radius 8 puts L at 19. No
        // pixel is then split between two pieces, which would show as a seam.
        double L = fceil2(x0 + fmax4(r[0], r[6])), R = ffloor(x1 - fmax4(r[2], r[4]));
        double T = fceil2(y0 + fmax4(r[1], r[3])), B = ffloor(y1 - fmax4(r[5], r[7]));
        // The nine pieces meet without overlapping. With a translucent colour, an overlap would be
        // blended twice and look darker.
        if (T < B && R > L) {
            canvas::canvas_fill_rect(p.canvas, L, T, R, B, c);
            canvas::canvas_fill_rect(p.canvas, L, y0, R, T, c);
            canvas::canvas_fill_rect(p.canvas, L, B, R, y1, c);
            canvas::canvas_fill_rect(p.canvas, x0, T, L, B, c);
            canvas::canvas_fill_rect(p.canvas, R, T, x1, B, c);
            corner_arc(p, 0, c, x0, y0, L, T, x0, y0, x1, y1, r[0], r[1]);
            corner_arc(p, 1, c, R, y0, x1, T, x0, y0, x1, y1, r[2], r[3]);
            corner_arc(p, 2, c, R, B, x1, y1, x0, y0, x1, y1, r[4], r[5]);
            corner_arc(p, 3, c, x0, B, L, y1, x0, y0, x1, y1, r[6], r[7]);
            return;
        }
        // Here the vertical radii leave no middle band, as with a 100 by 20 box of radius 10,
        // where T and B coincide. The shortcut needs equal corners; other shapes go to the general
        // raster below.
        if (T >= B && R > L && r[0] == r[2] && r[0] == r[4] && r[0] == r[6] && r[1] == r[3] && r[1] == r[5] &&
            r[1] == r[7]) {
            canvas::canvas_fill_rect(p.canvas, L, y0, R, y1, c);
            cap_arc(p, true, c, x0, y0, L, y1, x0, y0, x1, y1, r[0], r[1]);
            cap_arc(p, false, c, R, y0, x1, y1, x0, y0, x1, y1, r[2], r[3]);
            return;
        }
    }
    // Transformed boxes and the remaining shapes are rasterised whole, over the device bounds of
    // the mapped rectangle. If no window or raster can be had, nothing is drawn.
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    tbounds(p, bx0, by0, bx1, by1, x0, y0, x1, y1);
    int64_t wx = 0, wy = 0, ww = 0, wh = 0;
    if (!window(p.canvas, wx, wy, ww, wh, bx0, by0, bx1, by1)) return;
    if (!raster::raster_begin(p.raster_a, ww, wh, double(wx), double(wy))) return;
    path_round_rect_m(p, p.raster_a, r, x0, y0, x1, y1);
    raster::raster_finish(p.raster_a);
    canvas::canvas_fill_raster(p.canvas, p.raster_a, wx, wy, c);
}

}  // namespace painter
