// The 2x3 affine matrix of the 2D core, the degree maths it and every angle of the core rotate
// by, and the byte scanners of SVG syntax with the transform-list parser.
//
// The maths is a fixed sequence of double operations (no platform library): angles are degrees,
// sines and cosines of multiples of 90 are exact, and every build answers the same bits.
#pragma once
#include <cstdint>

// A point (x, y) maps to (a x + c y + e, b x + d y + f).
struct Matrix {
    double a;
    double b;
    double c;
    double d;
    double e;
    double f;
};

namespace matrix {

// Degree maths.
double m_abs(double x);
double m_floor(double x);
double m_ceil(double x);
double m_sqrt(double x);
double reihe_sin(double r);
double reihe_cos(double r);
double grad_norm(double angle);
double m_sin(double angle);
double m_cos(double angle);
double m_tan(double angle);
double atan_reihe(double t);
double atan_pos_grad(double t);
double m_atan_grad(double t);
double m_atan2_grad(double y, double x);

// The matrix. Builders write into the caller's record and answer it; every operation reads its
// operands whole before storing, so the result may replace an operand.
Matrix& mat_eins(Matrix& out);
Matrix& mat_von_sechs(Matrix& out, double a, double b, double c, double d, double e, double f);
Matrix& mat_setze(Matrix& out, const Matrix& m);
double mat_hole(const Matrix& m, int64_t i);
bool mat_ist_eins(const Matrix& m);
// p x q: q is applied to a point first, then p.
Matrix& mat_mal(Matrix& out, const Matrix& p, const Matrix& q);
inline double mat_x(const Matrix& m, double x, double y) { return m.a * x + m.c * y + m.e; }
inline double mat_y(const Matrix& m, double x, double y) { return m.b * x + m.d * y + m.f; }
inline double mat_dx(const Matrix& m, double dx, double dy) { return m.a * dx + m.c * dy; }
inline double mat_dy(const Matrix& m, double dx, double dy) { return m.b * dx + m.d * dy; }
Matrix& mat_verschiebe(Matrix& out, double tx, double ty);
Matrix& mat_skaliere(Matrix& out, double sx, double sy);
Matrix& mat_drehe(Matrix& out, double angle);
Matrix& mat_drehe_um(Matrix& out, double angle, double cx, double cy);
Matrix& mat_neige_x(Matrix& out, double angle);
Matrix& mat_neige_y(Matrix& out, double angle);
double mat_determinante(const Matrix& m);
// The inverse, or the identity with ok false for a determinant of 0 or NaN.
Matrix& mat_kehr(Matrix& out, const Matrix& m, bool& ok);
// The geometric mean of the two scale factors: sqrt |a d - b c|.
double mat_laengenmass(const Matrix& m);

// SVG byte scanners. The position is the caller's; nothing reads at or past the length except
// lies_oktett, whose callers check the index.
inline bool ist_leer(uint32_t c) { return c == 32 || c == 9 || c == 10 || c == 13 || c == 12; }
inline bool ist_ziffer(uint32_t c) { return c >= 48 && c <= 57; }
inline uint8_t lies_oktett(const uint8_t* s, uint64_t i) { return s[i]; }
void ueberspringe_leer(const uint8_t* s, uint64_t len, uint64_t& pos);
// White space, at most one comma, white space.
void ueberspringe_trenner(const uint8_t* s, uint64_t len, uint64_t& pos);
// One SVG number; ok false (and the position unmoved) when no digit is there.
double zahl(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok);
// The n bytes at pos (n up to 6) equal the first n letters, all before the length.
bool wort_passt(const uint8_t* s, uint64_t len, uint64_t pos, const char* letters, uint64_t n);
// "(" numbers ")" with min..max numbers (max at most the array's size).
[[nodiscard]] bool klammer_zahlen(const uint8_t* s, uint64_t len, uint64_t& pos, double* out,
                                  uint64_t min, uint64_t max, uint64_t& count);
// The matrix of a whole transform list; the identity for an empty list or at the first error.
Matrix& zerteile_transform(Matrix& out, const uint8_t* s, uint64_t len);

}  // namespace matrix
