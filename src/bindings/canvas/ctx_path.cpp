// Building the current path: subpaths, curves, rectangles, arcs and ellipses, arcTo. Points are
// stored in user coordinates as given; curves stay curves until painting flattens them.
#include "bindings/canvas/ctx.h"

namespace ctx {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double DEG = 180.0 / PI;
// The most points one operation here adds: a move or line and an arc of 64 cubic pieces.
constexpr uint64_t ARC_POINTS = 1 + 64 * 3;

// Whether n more points fit under the path's cap; a script's path cannot grow past it.
bool room(const Ctx2D& c, uint64_t n) { return path::pfad_punkte(c.path) + n <= CTX_PATH_MAX_POINTS; }

void move(Ctx2D& c, double x, double y) {
    path::pfad_zug(c.path, x, y);
    c.has_subpath = 1;
}

// The sweep brought into [0, 2 pi] clockwise or [-2 pi, 0] anticlockwise in one step, as
// repeated turns would bring it; NaN stays NaN and an arc of it draws nothing.
double normalise_sweep(double sweep, bool anticlockwise) {
    if (!anticlockwise) {
        if (sweep >= TWO_PI) return TWO_PI;
        if (sweep < 0) {
            double r = __builtin_fmod(sweep, TWO_PI);
            if (r < 0) r += TWO_PI;
            if (r > TWO_PI) r = TWO_PI;
            return r;
        }
        return sweep;
    }
    if (sweep <= -TWO_PI) return -TWO_PI;
    if (sweep > 0) {
        double r = __builtin_fmod(sweep, TWO_PI);
        if (r > 0) r -= TWO_PI;
        if (r < -TWO_PI) r = -TWO_PI;
        return r;
    }
    return sweep;
}

}  // namespace

void ctx_begin_path(Ctx2D& c) {
    path::pfad_leere(c.path);
    c.has_subpath = 0;
}

void ctx_move_to(Ctx2D& c, double x, double y) {
    if (!room(c, 1)) return;
    move(c, x, y);
}

void ctx_line_to(Ctx2D& c, double x, double y) {
    if (!room(c, 2)) return;
    if (!c.has_subpath) {
        move(c, x, y);
        return;
    }
    path::pfad_linie(c.path, x, y);
}

void ctx_bezier_to(Ctx2D& c, double c1x, double c1y, double c2x, double c2y, double x, double y) {
    if (!room(c, 5)) return;
    if (!c.has_subpath) move(c, c1x, c1y);
    path::pfad_kubik(c.path, c1x, c1y, c2x, c2y, x, y);
}

void ctx_quad_to(Ctx2D& c, double cx, double cy, double x, double y) {
    if (!room(c, 4)) return;
    if (!c.has_subpath) move(c, cx, cy);
    path::pfad_quad(c.path, cx, cy, x, y);
}

void ctx_close_path(Ctx2D& c) { path::pfad_zu(c.path); }

void ctx_rect(Ctx2D& c, double x, double y, double w, double h) {
    if (!room(c, 4)) return;
    move(c, x, y);
    path::pfad_linie(c.path, x + w, y);
    path::pfad_linie(c.path, x + w, y + h);
    path::pfad_linie(c.path, x, y + h);
    path::pfad_zu(c.path);
}

void ctx_ellipse(Ctx2D& c, bool anticlockwise, double x, double y, double rx, double ry, double rotation,
                 double start, double end) {
    if (rx < 0 || ry < 0) return;
    if (!room(c, ARC_POINTS)) return;
    double sweep = normalise_sweep(end - start, anticlockwise);
    double rot = rotation * DEG, a0 = start * DEG;
    double sr = matrix::m_sin(rot), cr = matrix::m_sin(rot + 90);
    double sa = matrix::m_sin(a0), ca = matrix::m_sin(a0 + 90);
    double px = x + rx * ca * cr - ry * sa * sr;
    double py = y + rx * ca * sr + ry * sa * cr;
    if (c.has_subpath)
        path::pfad_linie(c.path, px, py);
    else
        move(c, px, py);
    if (rx == 0 || ry == 0) return;
    path::pfad_bogen_mitte(c.path, x, y, rx, ry, rot, a0, sweep * DEG);
}

void ctx_arc(Ctx2D& c, double x, double y, double r, double start, double end, bool anticlockwise) {
    ctx_ellipse(c, anticlockwise, x, y, r, r, 0, start, end);
}

void ctx_arc_to(Ctx2D& c, double x1, double y1, double x2, double y2, double r) {
    if (r < 0) return;
    if (!room(c, ARC_POINTS + 1)) return;
    if (!c.has_subpath) {
        move(c, x1, y1);
        return;
    }
    double ax = c.path.cur_x - x1, ay = c.path.cur_y - y1;
    double bx = x2 - x1, by = y2 - y1;
    double la = matrix::m_sqrt(ax * ax + ay * ay), lb = matrix::m_sqrt(bx * bx + by * by);
    if (la == 0 || lb == 0 || r == 0) {
        path::pfad_linie(c.path, x1, y1);
        return;
    }
    double u1x = ax / la, u1y = ay / la, u2x = bx / lb, u2y = by / lb;
    double cross = u1x * u2y - u1y * u2x;
    double across = cross < 0 ? -cross : cross;
    // A NaN cross (from a NaN radius's neighbours) goes the straight way as well.
    if (!(across >= 1e-12)) {
        path::pfad_linie(c.path, x1, y1);
        return;
    }
    double dot = u1x * u2x + u1y * u2y;
    double d = r * (1 + dot) / across;
    path::pfad_linie(c.path, x1 + d * u1x, y1 + d * u1y);
    path::pfad_bogen_zu(c.path, false, cross < 0, r, r, 0, x1 + d * u2x, y1 + d * u2y);
}

}  // namespace ctx
