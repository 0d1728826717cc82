// Elliptical arcs as cubic Beziers, in centre form and in SVG endpoint form. Angles are degrees;
// a cosine is always the degree sine of the angle plus 90, so quarter turns are exact.
#include "graphics/path.h"

namespace path {

namespace {

// Centre, radii, and the cosine and sine of the rotation, computed once for all pieces of an arc.
struct Ellipse {
    double cx, cy, rx, ry, cphi, sphi;
};

inline void point_at(const Ellipse& e, double ca, double sa, double& x, double& y) {
    x = e.cx + e.rx * ca * e.cphi - e.ry * sa * e.sphi;
    y = e.cy + e.rx * ca * e.sphi + e.ry * sa * e.cphi;
}

// The derivative of point_at by the angle in radians; its length carries the radii, so the handles
// need only the factor t.
inline void tangent_at(const Ellipse& e, double ca, double sa, double& x, double& y) {
    x = -e.rx * sa * e.cphi - e.ry * ca * e.sphi;
    y = -e.rx * sa * e.sphi + e.ry * ca * e.cphi;
}

// For an infinity or a NaN, v - v is NaN, which compares unequal to 0.
inline bool is_finite(double v) { return v - v == 0; }

}  // namespace

void pfad_bogen_mitte(Pfad& p, double cx, double cy, double rx, double ry, double rotation,
                      double start, double sweep) {
    if (sweep == 0 || !is_finite(sweep)) return;
    double q = matrix::m_abs(sweep) / 90;
    // Up to the cap each piece stays below 90 degrees: a sweep of 90 gives 2 pieces of 45, 360
    // gives 5 of 72. Testing q first also keeps a huge value out of the integer conversion.
    int64_t n = q >= 63 ? 64 : int64_t(q) + 1;
    double s = sweep / double(n);
    double c4 = matrix::m_sin(s / 4 + 90);
    double ratio = c4 == 0 ? 1e16 : matrix::m_sin(s / 4) / c4;
    // The handle factor is 4/3 tan(s/4); at s = 90 it would equal K.
    double t = (4.0 / 3.0) * ratio;
    Ellipse e{cx, cy, rx, ry, matrix::m_sin(rotation + 90), matrix::m_sin(rotation)};
    double a0 = start;
    double c0 = matrix::m_sin(a0 + 90), s0 = matrix::m_sin(a0);
    for (int64_t i = 0; i < n; i++) {
        double a1 = a0 + s;
        double c1 = matrix::m_sin(a1 + 90), s1 = matrix::m_sin(a1);
        double p0x, p0y, d0x, d0y, p1x, p1y, d1x, d1y;
        point_at(e, c0, s0, p0x, p0y);
        tangent_at(e, c0, s0, d0x, d0y);
        point_at(e, c1, s1, p1x, p1y);
        tangent_at(e, c1, s1, d1x, d1y);
        // The arc's first point is not appended, so the pen must already stand there.
        pfad_kubik(p, p0x + t * d0x, p0y + t * d0y, p1x - t * d1x, p1y - t * d1y, p1x, p1y);
        // The end values are carried over, so neighbouring pieces compute their joint from the
        // same numbers.
        a0 = a1;
        c0 = c1;
        s0 = s1;
    }
}

// Signed angle from u to v, from their cross and dot products: (1, 0) to (0, 1) gives 90, the
// reverse -90.
double winkel(double ux, double uy, double vx, double vy) {
    return matrix::m_atan2_grad(ux * vy - uy * vx, ux * vx + uy * vy);
}

void pfad_bogen_zu(Pfad& p, bool large_arc, bool sweep, double rx, double ry, double rotation,
                   double x, double y) {
    double x1 = p.cur_x, y1 = p.cur_y, x2 = x, y2 = y;
    if (x1 == x2 && y1 == y2) return;
    rx = matrix::m_abs(rx);
    ry = matrix::m_abs(ry);
    if (rx == 0 || ry == 0) {
        pfad_linie(p, x2, y2);
        return;
    }
    double cphi = matrix::m_sin(rotation + 90), sphi = matrix::m_sin(rotation);
    // Half the chord, turned into the ellipse's own axes below; the centre is then found relative
    // to the chord's midpoint.
    double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    double x1p = cphi * dx + sphi * dy;
    double y1p = -sphi * dx + cphi * dy;
    double rx2 = rx * rx, ry2 = ry * ry;
    double lambda = x1p * x1p / rx2 + y1p * y1p / ry2;
    // The radii are too small to span the chord, so both grow by the same factor: a chord of 40
    // with radii of 10 gives lambda 4, and the radii become 20.
    if (lambda > 1) {
        double f = matrix::m_sqrt(lambda);
        rx = rx * f;
        ry = ry * f;
        rx2 = rx * rx;
        ry2 = ry * ry;
    }
    double d = rx2 * y1p * y1p + ry2 * x1p * x1p;
    double c = 0;
    if (d > 0) {
        double q = (rx2 * ry2 - d) / d;
        // After such scaling the numerator is zero up to rounding and may come out slightly
        // negative.
        if (q < 0) q = 0;
        c = matrix::m_sqrt(q);
    }
    // Two ellipses fit the endpoints; the sign selects the centre that matches both flags.
    if (large_arc == sweep) c = -c;
    double cxp = c * rx * y1p / ry;
    double cyp = -c * ry * x1p / rx;
    double cx = cphi * cxp - sphi * cyp + (x1 + x2) / 2;
    double cy = sphi * cxp + cphi * cyp + (y1 + y2) / 2;
    double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    double theta = matrix::m_atan2_grad(uy, ux);
    double delta = winkel(ux, uy, vx, vy);
    // The angle lies within half a turn, so the flag settles the direction: 90 without sweep
    // becomes -270.
    if (!sweep && delta > 0) delta -= 360;
    if (sweep && delta < 0) delta += 360;
    pfad_bogen_mitte(p, cx, cy, rx, ry, rotation, theta, delta);
    // Sets the pen to the requested end, free of the rounding in the last cubic, so that relative
    // commands do not accumulate it.
    p.cur_x = x2;
    p.cur_y = y2;
}

}  // namespace path
