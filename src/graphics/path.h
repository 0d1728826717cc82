// The vector path: drawing verbs with their points in f64 user coordinates, the ready-made
// shapes, arcs, the SVG path-data and points parsers, and the operations that take a path to the
// rasteriser and the stroker (bounds, transformed copies, flattening).
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "graphics/matrix.h"
#include "graphics/raster.h"

// Verb bytes, and the points each owns: move 1, line 1, quadratic 2 (control, end), cubic 3
// (two controls, end), close 0.
enum PathVerb : uint8_t { VERB_MOVE = 0, VERB_LINE = 1, VERB_QUAD = 2, VERB_CUBIC = 3, VERB_CLOSE = 4 };

struct Pfad {
    Buf verbs;          // one PathVerb byte per verb, in drawing order
    Buf points;         // two f64 per point (x then y), in verb order
    double cur_x;       // the end of the last verb; after a close the closed subpath's first point
    double cur_y;
    double start_x;     // the first point of the current subpath
    double start_y;
    uint64_t has_current;  // 1 while a subpath is open
    // 1 once an append was dropped because a buffer could not grow (until pfad_leere); the
    // record stays consistent, every verb with all of its points or not at all.
    uint64_t refused;
};

namespace path {

constexpr double K = 0.5522847498307936;  // 4/3 (sqrt 2 - 1): a quarter ellipse's handles

Pfad pfad_neu(Pfad& p);
void pfad_init(Pfad& p);
void pfad_frei(Pfad& p);
void pfad_leere(Pfad& p);

void punkt_an(Pfad& p, double x, double y);
void pfad_zug(Pfad& p, double x, double y);
void pfad_linie(Pfad& p, double x, double y);
void pfad_quad(Pfad& p, double cx, double cy, double x, double y);
void pfad_kubik(Pfad& p, double c1x, double c1y, double c2x, double c2y, double x, double y);
void pfad_zu(Pfad& p);
void pfad_rechteck(Pfad& p, double x, double y, double w, double h);
void pfad_rund_rechteck(Pfad& p, double x, double y, double w, double h, double rx, double ry);
void pfad_ellipse(Pfad& p, double cx, double cy, double rx, double ry);
void pfad_kreis(Pfad& p, double cx, double cy, double r);
inline double kappa() { return K; }

// 1 unless an append was refused memory since the path was last emptied.
inline int64_t pfad_ok(const Pfad& p) { return p.refused ? 0 : 1; }
inline uint64_t pfad_verben(const Pfad& p) { return p.verbs.len; }
inline uint8_t pfad_verb(const Pfad& p, uint64_t i) { return i < p.verbs.len ? p.verbs.ptr[i] : 0; }
inline uint64_t pfad_punkte(const Pfad& p) { return p.points.len / 16; }
inline double pfad_px(const Pfad& p, uint64_t i) {
    double v = 0.0;
    if (i < p.points.len / 16) __builtin_memcpy(&v, p.points.ptr + i * 16, 8);
    return v;
}
inline double pfad_py(const Pfad& p, uint64_t i) {
    double v = 0.0;
    if (i < p.points.len / 16) __builtin_memcpy(&v, p.points.ptr + i * 16 + 8, 8);
    return v;
}
inline double pfad_letzt_x(const Pfad& p) { return p.cur_x; }
inline double pfad_letzt_y(const Pfad& p) { return p.cur_y; }
inline double pfad_anfang_x(const Pfad& p) { return p.start_x; }
inline double pfad_anfang_y(const Pfad& p) { return p.start_y; }
inline int64_t pfad_ist_leer(const Pfad& p) { return p.verbs.len == 0 ? 1 : 0; }
int64_t pfad_hat_flaeche(const Pfad& p);

// Arcs, angles in degrees. The centre form appends cubics only (the pen is the caller's); the
// SVG endpoint form runs from the current point to (x, y).
void pfad_bogen_mitte(Pfad& p, double cx, double cy, double rx, double ry, double rotation,
                      double start, double sweep);
double winkel(double ux, double uy, double vx, double vy);
void pfad_bogen_zu(Pfad& p, bool large_arc, bool sweep, double rx, double ry, double rotation,
                   double x, double y);

// SVG path data and points lists. Both stop at the first error and keep what came before it.
[[nodiscard]] int64_t zerteile_d(Pfad& p, const uint8_t* s, uint64_t len);
[[nodiscard]] int64_t zerteile_punkte(Pfad& p, const uint8_t* s, uint64_t len, bool close);
bool flagge(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok);
bool noch_eine_zahl(const uint8_t* s, uint64_t len, uint64_t pos);
double naechste_zahl(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok);
inline bool ist_buchstabe(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline uint32_t klein(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// A path under a matrix: its bounds, its fill outline into a Raster, a transformed copy, and
// its flattening into lines. Source and destination are different paths (a call naming one
// path for both changes nothing).
bool pfad_grenzen(const Pfad& p, const Matrix& m, double& min_x, double& min_y, double& max_x,
                  double& max_y);
void pfad_an_raster(const Pfad& p, Raster& r, const Matrix& m);
void pfad_anhaenge(Pfad& dst, const Pfad& src, const Matrix& m);
void pfad_kopiere(Pfad& dst, const Pfad& src);
// weiter, when given, is asked every 1,024 verbs; false stops with what was flattened so far
// (the answer is then false).
bool pfad_glaette(Pfad& dst, const Pfad& src, double scale, bool (*weiter)(void* ctx) = nullptr,
                  void* ctx = nullptr);
int64_t stuecke_fuer(double length);

}  // namespace path
