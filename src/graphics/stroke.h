// The stroker: a flattened path (lines only) and a stroke style become the outline of the
// stroke, a new path that the caller fills with the nonzero rule. Subpaths are offset to both
// sides by half the line width, with miter, round or bevel joins, butt, round or square caps,
// and optional dashes.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "graphics/path.h"

enum LineCap : int32_t { CAP_BUTT = 0, CAP_ROUND = 1, CAP_SQUARE = 2 };
enum LineJoin : int32_t { JOIN_MITER = 0, JOIN_ROUND = 1, JOIN_BEVEL = 2 };

struct Strich {
    double width;         // in path units
    int32_t cap;          // LineCap; any other code acts as butt
    int32_t join;         // LineJoin; any other code acts as bevel
    double miter_limit;   // largest ratio of miter length to line width
    double dashes[32];    // even entries drawn, odd entries gaps
    uint64_t dash_count;  // valid entries (0: no dashing); counts above 32 read as 32
    double dash_offset;   // distance into the pattern at which every subpath starts
    Buf points;           // work memory: the subpath or dash piece being stroked (f64 pairs)
    Buf side_a;           // work memory: offset points on the side of the normal (-u.y, u.x)
    Buf side_b;           // work memory: offset points on the opposite side
    // Asked every WEITER_ALLE points of long work; false stops the outline where it stands (the
    // caller then drops it). Null: never asked.
    bool (*weiter)(void* ctx);
    void* weiter_ctx;
    uint8_t gestoppt;  // 1 once weiter said stop, until the next outline
};

namespace stroke {

constexpr uint64_t DASH_MAX = 32;
constexpr uint64_t WEITER_ALLE = 4096;
// A dash pattern shorter than this on the device is stroked solid: its dashes could not be
// told apart, and the number of pieces would grow without bound.
constexpr double DASH_MIN_PERIOD = 0.1;
// The most dash steps one outline may take; a longer dashed path is stroked solid.
constexpr uint64_t DASH_MAX_STEPS = 100000;
// Phase search bound: the sequence draws nothing when the offset cannot be placed in this many.
constexpr uint64_t DASH_PHASE_STEPS = 4096;

Strich& strich_neu(Strich& s);
void strich_frei(Strich& s);
void strich_setze_striche(Strich& s, uint64_t index, double length);
int64_t strich_hat_striche(const Strich& s);
// The outline of every subpath of a flattened path; the path is taken as device units.
void strich_umriss(Pfad& outline, const Pfad& flat, Strich& style, Strich& work);
// The same, for a path drawn at the given device scale (the length of one path unit on the
// device), which decides whether a dash pattern is long enough to be drawn as dashes.
void strich_umriss_skala(Pfad& outline, const Pfad& flat, Strich& style, Strich& work, double scale);
double musterlaenge(const Strich& s);
double strichwert(const Strich& s, uint64_t index);

// Building blocks.
inline void buf_leere(Buf& b) { b.len = 0; }
// Appends a point; drops it when the buffer cannot grow.
void buf_an(Buf& b, double x, double y);
// Appends a point unless it equals the last one exactly (a NaN never does).
void buf_an_neu(Buf& b, double x, double y);
inline uint64_t buf_anz(const Buf& b) { return b.len / 16; }
inline double buf_x(const Buf& b, uint64_t i) {
    double v;
    __builtin_memcpy(&v, b.ptr + i * 16, 8);
    return v;
}
inline double buf_y(const Buf& b, uint64_t i) {
    double v;
    __builtin_memcpy(&v, b.ptr + i * 16 + 8, 8);
    return v;
}
void seiten_bauen(Strich& style, const Strich& source, uint64_t n, bool closed, double h);
void knick_an(Buf& side, const Strich& style, bool outer, double px, double py, double nux, double nuy,
              double nvx, double nvy, double dot, double cross, double h, double sign, double l_in,
              double l_out);
void bogen_an(Buf& side, double cx, double cy, double r, double a0, double a1);
void bogen_in_pfad(Pfad& outline, double cx, double cy, double r, double a0, double sweep);
void kappe_bogen(Pfad& outline, double cx, double cy, double r, double a0);
void schreibe_vor(Pfad& outline, const Buf& side, bool new_subpath);
void schreibe_rueck(Pfad& outline, const Buf& side, bool new_subpath);
void folge_bestreichen(Pfad& outline, Strich& style, const Strich& source, uint64_t n, bool closed);
void folge_stricheln(Pfad& outline, Strich& style, const Strich& source, Strich& work, uint64_t n,
                     bool closed);

}  // namespace stroke
