// A path under a matrix: bounds, the fill outline into a Raster, transformed copies and
// flattening into lines. Every walk takes a verb's points only while the path holds them.
#include "graphics/path.h"

namespace path {

namespace {

// A byte outside the five verbs owns no points, and the walks below handle it like a close.
inline uint64_t points_of(uint8_t verb) {
    switch (verb) {
    case VERB_MOVE: case VERB_LINE: return 1;
    case VERB_QUAD: return 2;
    case VERB_CUBIC: return 3;
    default: return 0;
    }
}

inline double abs_(double v) { return v < 0 ? -v : v; }

// Takes verb v's points from point index pi on, mapped through m into pt, and moves pi past
// them; false when the path holds fewer points than the verb claims.
bool take_mapped(const Pfad& p, uint8_t v, uint64_t& pi, const Matrix& m, double* pt) {
    uint64_t k = points_of(v);
    // Tested before any read, and pi stays put on failure, so the caller can simply stop at a
    // truncated record.
    if (pi + k > pfad_punkte(p)) return false;
    for (uint64_t j = 0; j < k; j++) {
        double x = pfad_px(p, pi + j), y = pfad_py(p, pi + j);
        pt[2 * j] = matrix::mat_x(m, x, y);
        pt[2 * j + 1] = matrix::mat_y(m, x, y);
    }
    pi += k;
    return true;
}

// Adds a line in device coordinates to the Raster's accumulation, while it is ok.
inline void raster_edge(Raster& r, double x0, double y0, double x1, double y1) {
    // Straight edges are shifted by the Raster's origin here; raster_quad and raster_cubic are
    // handed device coordinates unshifted.
    if (r.ok) raster::accumulate(r, x0 - r.origin_x, y0 - r.origin_y, x1 - r.origin_x, y1 - r.origin_y);
}

}  // namespace

// Bounds the mapped points, control points and lone moves included, so the box can be larger than
// the drawn curve: a quadratic from (0, 0) over (50, 100) to (100, 0) reports a max_y of 100
// although it peaks at 50. Without points the outputs are left untouched.
bool pfad_grenzen(const Pfad& p, const Matrix& m, double& min_x, double& min_y, double& max_x,
                  double& max_y) {
    uint64_t n = pfad_punkte(p);
    if (n == 0) return false;
    // Inverted start values let the first ordinary point replace all four. A NaN coordinate fails
    // each comparison and is passed over.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (uint64_t i = 0; i < n; i++) {
        double px = pfad_px(p, i), py = pfad_py(p, i);
        double x = matrix::mat_x(m, px, py), y = matrix::mat_y(m, px, py);
        if (x0 > x) x0 = x;
        if (y0 > y) y0 = y;
        if (x1 < x) x1 = x;
        if (y1 < y) y1 = y;
    }
    min_x = x0;
    min_y = y0;
    max_x = x1;
    max_y = y1;
    return true;
}

void pfad_an_raster(const Pfad& p, Raster& r, const Matrix& m) {
    // cx, cy is the pen and sx, sy the subpath's start, both already in device coordinates.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    bool open = false;
    uint64_t nv = pfad_verben(p), pi = 0;
    double pt[6];
    for (uint64_t i = 0; i < nv; i++) {
        uint8_t v = p.verbs.ptr[i];
        if (!take_mapped(p, v, pi, m, pt)) break;
        switch (v) {
        case VERB_MOVE:
            // A fill needs closed outlines, so a subpath left open is joined to its start before
            // the next one begins. When the pen is already there, the edge would have no length
            // and is skipped.
            if (open && !(cx == sx && cy == sy)) raster_edge(r, cx, cy, sx, sy);
            sx = cx = pt[0];
            sy = cy = pt[1];
            open = true;
            break;
        case VERB_LINE:
            raster_edge(r, cx, cy, pt[0], pt[1]);
            cx = pt[0];
            cy = pt[1];
            break;
        case VERB_QUAD:
            raster::raster_quad(r, cx, cy, pt[0], pt[1], pt[2], pt[3]);
            cx = pt[2];
            cy = pt[3];
            break;
        case VERB_CUBIC:
            raster::raster_cubic(r, cx, cy, pt[0], pt[1], pt[2], pt[3], pt[4], pt[5]);
            cx = pt[4];
            cy = pt[5];
            break;
        default:
            if (open && !(cx == sx && cy == sy)) raster_edge(r, cx, cy, sx, sy);
            cx = sx;
            cy = sy;
            // Cleared so that neither the next move nor the end of the walk adds the closing edge
            // again.
            open = false;
            break;
        }
    }
    // The last subpath may end without a close or a following move.
    if (open && !(cx == sx && cy == sy)) raster_edge(r, cx, cy, sx, sy);
}

void pfad_anhaenge(Pfad& dst, const Pfad& src, const Matrix& m) {
    // Appending a path to itself would read buffers that grow during the walk.
    if (&dst == &src) return;
    uint64_t nv = pfad_verben(src), pi = 0;
    double pt[6];
    for (uint64_t i = 0; i < nv; i++) {
        uint8_t v = src.verbs.ptr[i];
        if (!take_mapped(src, v, pi, m, pt)) break;
        switch (v) {
        // Going through the append functions keeps dst's current point and open subpath right.
        // Mapping the control points is enough, since an affine map of a Bezier is the Bezier of
        // its mapped points.
        case VERB_MOVE: pfad_zug(dst, pt[0], pt[1]); break;
        case VERB_LINE: pfad_linie(dst, pt[0], pt[1]); break;
        case VERB_QUAD: pfad_quad(dst, pt[0], pt[1], pt[2], pt[3]); break;
        case VERB_CUBIC: pfad_kubik(dst, pt[0], pt[1], pt[2], pt[3], pt[4], pt[5]); break;
        default: pfad_zu(dst); break;
        }
    }
}

void pfad_kopiere(Pfad& dst, const Pfad& src) {
    if (&dst == &src) return;
    // Emptying also clears dst's refused mark, so afterwards pfad_ok(dst) speaks for this copy
    // alone.
    pfad_leere(dst);
    Matrix id;
    pfad_anhaenge(dst, src, matrix::mat_eins(id));
}

// Pieces grow with the square root of the length: 16 gives 11, 100 gives 26, and from 25,600 on
// the cap of 400 holds. The cap is tested before the conversion, so an infinite length never
// reaches the integer.
int64_t stuecke_fuer(double length) {
    double q = 2.5 * matrix::m_sqrt(length);
    if (!(q < 400)) return 400;  // m_sqrt never answers NaN
    int64_t n = int64_t(q) + 1;
    return n < 1 ? 1 : (n > 400 ? 400 : n);
}

bool pfad_glaette(Pfad& dst, const Pfad& src, double scale, bool (*weiter)(void* ctx), void* ctx) {
    if (&dst == &src) return true;
    pfad_leere(dst);
    // The scale only sets how finely curves are divided; the lines stay in the source's
    // coordinates.
    if (scale <= 0) scale = 1;
    double cx = 0, cy = 0;
    uint64_t nv = pfad_verben(src), np = pfad_punkte(src), pi = 0;
    double pt[6];
    for (uint64_t i = 0; i < nv; i++) {
        // Asked first before the 1,024th verb, so shorter paths never call it.
        if (i % 1024 == 1023 && weiter && !weiter(ctx)) return false;
        uint8_t v = src.verbs.ptr[i];
        uint64_t k = points_of(v);
        if (pi + k > np) break;
        for (uint64_t j = 0; j < k; j++) {
            pt[2 * j] = pfad_px(src, pi + j);
            pt[2 * j + 1] = pfad_py(src, pi + j);
        }
        pi += k;
        switch (v) {
        case VERB_MOVE:
            pfad_zug(dst, pt[0], pt[1]);
            cx = pt[0];
            cy = pt[1];
            break;
        case VERB_LINE:
            pfad_linie(dst, pt[0], pt[1]);
            cx = pt[0];
            cy = pt[1];
            break;
        case VERB_QUAD: {
            // The control polygon measured along the axes is never shorter than the curve, so the
            // count errs towards more pieces. From (0, 0) over (50, 100) to (100, 0) it is 300,
            // which at scale 1 gives 44 lines.
            double l = abs_(pt[0] - cx) + abs_(pt[1] - cy) + abs_(pt[2] - pt[0]) + abs_(pt[3] - pt[1]);
            int64_t n = stuecke_fuer(l * scale);
            // Begins at 1 because the pen already stands on the curve's start; at s = n, t is 1
            // and the last line ends on the curve's own end point.
            for (int64_t s = 1; s <= n; s++) {
                double t = double(s) / double(n), u = 1 - t;
                pfad_linie(dst, u * u * cx + 2 * u * t * pt[0] + t * t * pt[2],
                           u * u * cy + 2 * u * t * pt[1] + t * t * pt[3]);
            }
            cx = pt[2];
            cy = pt[3];
            break;
        }
        case VERB_CUBIC: {
            double l = abs_(pt[0] - cx) + abs_(pt[1] - cy) + abs_(pt[2] - pt[0]) + abs_(pt[3] - pt[1]) +
                       abs_(pt[4] - pt[2]) + abs_(pt[5] - pt[3]);
            int64_t n = stuecke_fuer(l * scale);
            for (int64_t s = 1; s <= n; s++) {
                double t = double(s) / double(n), u = 1 - t;
                double uu = u * u, tt = t * t;
                pfad_linie(dst, uu * u * cx + 3 * uu * t * pt[0] + 3 * u * tt * pt[2] + tt * t * pt[4],
                           uu * u * cy + 3 * uu * t * pt[1] + 3 * u * tt * pt[3] + tt * t * pt[5]);
            }
            cx = pt[4];
            cy = pt[5];
            break;
        }
        default:
            pfad_zu(dst);
            // pfad_zu has put dst's pen back on the subpath's start, where a curve following the
            // close has to begin.
            cx = dst.cur_x;
            cy = dst.cur_y;
            break;
        }
    }
    return true;
}

}  // namespace path
