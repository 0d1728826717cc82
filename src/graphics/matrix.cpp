/*
 * Computes roots, sines, tangents and arctangents from plain double arithmetic and uses them to
 * build, multiply and invert affine matrices. Angles are first folded by grad_norm and by
 * symmetry, so the short series see only small arguments; a direct call to a series skips that
 * folding. Rotations and skews take their entries from m_sin, with the cosine read as the sine of
 * angle + 90. Nothing is kept between calls: results return by value or in the caller's record.
 */
#include "graphics/matrix.h"

namespace matrix {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double TAN15 = 0.2679491924311227;
constexpr double TAN30 = 0.5773502691896258;

// Reciprocal factorials of the two series.
constexpr double F2 = 1.0 / 2.0;
constexpr double F3 = 1.0 / 6.0;
constexpr double F4 = 1.0 / 24.0;
constexpr double F5 = 1.0 / 120.0;
constexpr double F6 = 1.0 / 720.0;
constexpr double F7 = 1.0 / 5040.0;
constexpr double F8 = 1.0 / 40320.0;
constexpr double F9 = 1.0 / 362880.0;
constexpr double F10 = 1.0 / 3628800.0;
constexpr double F11 = 1.0 / 39916800.0;
constexpr double F12 = 1.0 / 479001600.0;
constexpr double F13 = 1.0 / 6227020800.0;
constexpr double F14 = 1.0 / 87178291200.0;
constexpr double F15 = 1.0 / 1307674368000.0;

inline bool is_nan(double x) { return x != x; }

}  // namespace

double m_abs(double x) { return x < 0 ? -x : x; }

double m_floor(double x) {
    // Doubles this large have no fractional part, and the guard keeps the cast in int64_t range.
    // The cast truncates toward zero, so -2.5 gives -2 and the last step lowers it to -3.
    if (is_nan(x) || x > 9e15 || x < -9e15) return x;
    double t = double(int64_t(x));
    return t > x ? t - 1 : t;
}

double m_ceil(double x) {
    double f = m_floor(x);
    return x > f ? f + 1 : f;
}

double m_sqrt(double x) {
    if (is_nan(x) || x <= 0) return 0;
    if (x > 1.7976931348623157e308) return x;  // infinity: Newton's steps would make it NaN
    double g = 1;
    if (x > 1) {
        while (g * g < x) g *= 2;  // ends by 2^512 at the latest (the square becomes infinite)
    } else {
        while (g * g > x) g *= 0.5;  // ends once the square underflows to 0 at the latest
        g *= 2;
    }
    // Newton's steps from a power of two near the root: for 10 they run 4, 3.25, about 3.163.
    // Rounding may make the last values alternate, so the count bounds the loop.
    for (int i = 0; i < 24; i++) {
        double n = 0.5 * (g + x / g);
        if (n == g) return g;
        g = n;
    }
    return g;
}

double reihe_sin(double r) {
    // Horner form in r squared up to the r^15 term, accurate only for small r; m_sin passes at
    // most about PI / 4.
    double s = r * r;
    double p = -F15;
    p = p * s + F13;
    p = p * s - F11;
    p = p * s + F9;
    p = p * s - F7;
    p = p * s + F5;
    p = p * s - F3;
    p = p * s + 1;
    return p * r;
}

double reihe_cos(double r) {
    double s = r * r;
    double p = -F14;
    p = p * s + F12;
    p = p * s - F10;
    p = p * s + F8;
    p = p * s - F6;
    p = p * s + F4;
    p = p * s - F2;
    p = p * s + 1;
    return p;
}

double grad_norm(double angle) {
    if (is_nan(angle)) return 0;
    double r = angle;
    if (angle >= 360 || angle <= -360) {
        double k = m_floor(angle / 360);
        r = angle - k * 360;
    }
    // Turns -90 into 270. A tiny negative such as -1e-20 rounds to exactly 360 here, which the
    // next line brings back to 0.
    if (r < 0) r = r + 360;
    if (r >= 360) r = 0;
    return r;
}

double m_sin(double angle) {
    double a = grad_norm(angle);
    // Exact answers at multiples of 90: the rounded PI would leave a small residue, and the c == 0
    // tests of m_tan and skew_tan would miss it.
    if (a == 0) return 0;
    if (a == 90) return 1;
    if (a == 180) return 0;
    if (a == 270) return -1;
    double sign = 1;
    if (a >= 180) {
        a = a - 180;
        sign = -1;
    }
    // Mirrors the second quadrant onto the first. 120 becomes 60, which is above 45, so the cosine
    // series gets the complement, 30 degrees in radians.
    if (a > 90) a = 180 - a;
    double r = a * PI / 180;
    if (a <= 45) return sign * reihe_sin(r);
    return sign * reihe_cos(HALF_PI - r);
}

double m_cos(double angle) { return m_sin(angle + 90); }

double m_tan(double angle) {
    double c = m_sin(angle + 90);
    if (c == 0) return 1e16;
    return m_sin(angle) / c;
}

double atan_reihe(double t) {
    double tt = t * t;
    double pw = t;
    double sum = 0;
    for (int k = 0; k < 20; k++) {
        double term = pw / double(2 * k + 1);
        if (k % 2 == 0) sum += term;
        else sum -= term;
        pw = pw * tt;
    }
    return sum;
}

double atan_pos_grad(double t) {
    if (is_nan(t)) return 0;
    if (t > 1e17) return 90;
    // Recurses once, since 1 / t is below 1. For t = 2 the inner call shifts 0.5 by 30 degrees to
    // u of about -0.06, answers about 26.57, and the result is about 63.43.
    if (t > 1) return 90 - atan_pos_grad(1 / t);
    if (t == 1) return 45;
    if (t > TAN15) {
        double u = (t - TAN30) / (1 + t * TAN30);
        return 30 + atan_reihe(u) * 180 / PI;
    }
    return atan_reihe(t) * 180 / PI;
}

double m_atan_grad(double t) { return t < 0 ? -atan_pos_grad(-t) : atan_pos_grad(t); }

double m_atan2_grad(double y, double x) {
    if (is_nan(x) || is_nan(y)) return 0;
    if (x == 0) return y > 0 ? 90 : (y < 0 ? -90 : 0);
    if (y == 0) return x > 0 ? 0 : 180;
    double a = atan_pos_grad(m_abs(y / x));
    if (x > 0) return y > 0 ? a : -a;
    // Left half plane: (y, x) = (1, -1) has a = 45 and gives 135, while (-1, -1) gives -135.
    return y > 0 ? 180 - a : a - 180;
}

Matrix& mat_eins(Matrix& out) {
    out = Matrix{1, 0, 0, 1, 0, 0};
    return out;
}

Matrix& mat_von_sechs(Matrix& out, double a, double b, double c, double d, double e, double f) {
    out = Matrix{a, b, c, d, e, f};
    return out;
}

Matrix& mat_setze(Matrix& out, const Matrix& m) {
    out = m;
    return out;
}

double mat_hole(const Matrix& m, int64_t i) {
    switch (i) {
    case 0: return m.a;
    case 1: return m.b;
    case 2: return m.c;
    case 3: return m.d;
    case 4: return m.e;
    default: return m.f;
    }
}

bool mat_ist_eins(const Matrix& m) {
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

Matrix& mat_mal(Matrix& out, const Matrix& p, const Matrix& q) {
    // Collected in a local because out may be p or q; storing directly would change operands still
    // to be read.
    Matrix r;
    r.a = p.a * q.a + p.c * q.b;
    r.b = p.b * q.a + p.d * q.b;
    r.c = p.a * q.c + p.c * q.d;
    r.d = p.b * q.c + p.d * q.d;
    r.e = p.a * q.e + p.c * q.f + p.e;
    r.f = p.b * q.e + p.d * q.f + p.f;
    out = r;
    return out;
}

Matrix& mat_verschiebe(Matrix& out, double tx, double ty) { return mat_von_sechs(out, 1, 0, 0, 1, tx, ty); }

Matrix& mat_skaliere(Matrix& out, double sx, double sy) { return mat_von_sechs(out, sx, 0, 0, sy, 0, 0); }

Matrix& mat_drehe(Matrix& out, double angle) {
    double c = m_sin(angle + 90);
    double s = m_sin(angle);
    return mat_von_sechs(out, c, s, -s, c, 0, 0);
}

Matrix& mat_drehe_um(Matrix& out, double angle, double cx, double cy) {
    Matrix t, r, back, tr;
    mat_verschiebe(t, cx, cy);
    mat_drehe(r, angle);
    mat_verschiebe(back, -cx, -cy);
    // Moves the centre to the origin, rotates, then moves back, so (cx, cy) maps to itself up to
    // rounding.
    mat_mal(tr, t, r);
    return mat_mal(out, tr, back);
}

static double skew_tan(double angle) {
    double c = m_sin(angle + 90);
    if (c == 0) return 1e16;
    return m_sin(angle) / c;
}

Matrix& mat_neige_x(Matrix& out, double angle) { return mat_von_sechs(out, 1, 0, skew_tan(angle), 1, 0, 0); }

Matrix& mat_neige_y(Matrix& out, double angle) { return mat_von_sechs(out, 1, skew_tan(angle), 0, 1, 0, 0); }

double mat_determinante(const Matrix& m) { return m.a * m.d - m.b * m.c; }

Matrix& mat_kehr(Matrix& out, const Matrix& m, bool& ok) {
    double det = m.a * m.d - m.b * m.c;
    if (det == 0 || is_nan(det)) {
        ok = false;
        return mat_eins(out);
    }
    ok = true;
    double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
    double e = m.e, f = m.f;
    // The translation is the inverted linear part applied to (e, f), negated. Scale 2 with e = 10
    // gives ia = 0.5 and a new e of -5, so 1 maps to 12 and back to 1.
    return mat_von_sechs(out, ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f));
}

double mat_laengenmass(const Matrix& m) {
    // Mirroring makes the determinant negative, hence the absolute value; scales of 4 and 9 give
    // 6.
    double det = m_abs(m.a * m.d - m.b * m.c);
    if (det == 0 || is_nan(det)) return 0;
    return m_sqrt(det);
}

}  // namespace matrix
