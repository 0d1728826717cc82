// The path record, its append operations and the ready-made shapes.
#include "graphics/path.h"

namespace path {

namespace {

// Makes room for one verb byte and n points in both buffers, or reports that the system
// refused it; nothing is appended unless both fit.
bool room(Pfad& p, uint64_t n) {
    if (p.verbs.len >= p.verbs.cap) {
        mem::buf_grow(p.verbs, p.verbs.len + 1);
        // buf_grow's outcome is judged by the capacity it leaves behind, so the test is repeated
        // after the call.
        if (p.verbs.len >= p.verbs.cap) return false;
    }
    // Two doubles make 16 bytes a point. A close passes n = 0, needs nothing here and leaves the
    // point buffer untouched.
    uint64_t need = n * 16;
    if (p.points.cap - p.points.len < need) {
        mem::buf_grow(p.points, p.points.len + need);
        if (p.points.cap - p.points.len < need) return false;
    }
    return true;
}

inline void put_point(Pfad& p, double x, double y) {
    uint8_t* at = p.points.ptr + p.points.len;
    __builtin_memcpy(at, &x, 8);
    __builtin_memcpy(at + 8, &y, 8);
    p.points.len += 16;
}

// Appends a verb with its n points (x, y pairs) whole, or marks the path refused.
bool put_verb(Pfad& p, uint8_t verb, const double* xy, uint64_t n) {
    // Both buffers are secured before either length changes. A verb stored without its points
    // would make the walks that read verbs and points in step give each later verb the wrong
    // coordinates.
    if (!room(p, n)) {
        p.refused = 1;
        return false;
    }
    p.verbs.ptr[p.verbs.len++] = verb;
    for (uint64_t i = 0; i < n; i++) put_point(p, xy[2 * i], xy[2 * i + 1]);
    return true;
}

// The implicit move of a drawing verb without an open subpath: to the current point.
bool open_subpath(Pfad& p) {
    // After a close the current point is the closed subpath's start, so drawing resumes there:
    // once a rectangle at (10, 20) is closed, a line to (50, 60) first records a move to (10, 20).
    // On an emptied path the implied move goes to (0, 0).
    if (p.has_current) return true;
    double xy[2] = {p.cur_x, p.cur_y};
    if (!put_verb(p, VERB_MOVE, xy, 1)) return false;
    p.start_x = p.cur_x;
    p.start_y = p.cur_y;
    p.has_current = 1;
    return true;
}

}  // namespace

// The returned copy is taken while both buffers are null, so it shares no memory with p.
Pfad pfad_neu(Pfad& p) {
    pfad_init(p);
    return p;
}

// The buffer pointers are overwritten, not freed; a path that already owns memory must go through
// pfad_frei first.
void pfad_init(Pfad& p) { p = Pfad{{nullptr, 0, 0}, {nullptr, 0, 0}, 0, 0, 0, 0, 0, 0}; }

void pfad_frei(Pfad& p) {
    mem::buf_free(p.verbs);
    mem::buf_free(p.points);
    p.has_current = 0;
    p.refused = 0;
}

// Only the lengths drop to 0. The capacity stays, so a path refilled to a similar size need not
// grow again.
void pfad_leere(Pfad& p) {
    p.verbs.len = 0;
    p.points.len = 0;
    p.cur_x = p.cur_y = p.start_x = p.start_y = 0;
    p.has_current = 0;
    p.refused = 0;
}

// Stores a bare point: no verb is added and the current point does not move. The caller has to
// keep verbs and points matched.
void punkt_an(Pfad& p, double x, double y) {
    if (p.points.cap - p.points.len < 16) {
        mem::buf_grow(p.points, p.points.len + 16);
        if (p.points.cap - p.points.len < 16) {
            p.refused = 1;
            return;
        }
    }
    put_point(p, x, y);
}

void pfad_zug(Pfad& p, double x, double y) {
    double xy[2] = {x, y};
    if (!put_verb(p, VERB_MOVE, xy, 1)) return;
    // The pen moves only after the append succeeded, so a refused move leaves the earlier subpath
    // state in force.
    p.cur_x = p.start_x = x;
    p.cur_y = p.start_y = y;
    p.has_current = 1;
}

void pfad_linie(Pfad& p, double x, double y) {
    double xy[2] = {x, y};
    if (!open_subpath(p) || !put_verb(p, VERB_LINE, xy, 1)) return;
    p.cur_x = x;
    p.cur_y = y;
}

void pfad_quad(Pfad& p, double cx, double cy, double x, double y) {
    double xy[4] = {cx, cy, x, y};
    if (!open_subpath(p) || !put_verb(p, VERB_QUAD, xy, 2)) return;
    p.cur_x = x;
    p.cur_y = y;
}

void pfad_kubik(Pfad& p, double c1x, double c1y, double c2x, double c2y, double x, double y) {
    double xy[6] = {c1x, c1y, c2x, c2y, x, y};
    if (!open_subpath(p) || !put_verb(p, VERB_CUBIC, xy, 3)) return;
    p.cur_x = x;
    p.cur_y = y;
}

// Without an open subpath this does nothing, so closing twice records one close.
void pfad_zu(Pfad& p) {
    if (!p.has_current) return;
    if (!put_verb(p, VERB_CLOSE, nullptr, 0)) return;
    p.cur_x = p.start_x;
    p.cur_y = p.start_y;
    p.has_current = 0;
}

void pfad_rechteck(Pfad& p, double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    pfad_zug(p, x, y);
    pfad_linie(p, x + w, y);
    pfad_linie(p, x + w, y + h);
    pfad_linie(p, x, y + h);
    // The close supplies the fourth side, back to (x, y).
    pfad_zu(p);
}

void pfad_rund_rechteck(Pfad& p, double x, double y, double w, double h, double rx, double ry) {
    if (w <= 0 || h <= 0) return;
    if (rx < 0) rx = 0;
    if (ry < 0) ry = 0;
    // Opposite corners may not overlap: with w = 100 a radius of 80 becomes 50, and the top edge
    // shrinks to a line of length zero.
    if (rx > w / 2) rx = w / 2;
    if (ry > h / 2) ry = h / 2;
    if (rx <= 0 || ry <= 0) {
        pfad_rechteck(p, x, y, w, h);
        return;
    }
    double kx = rx * K, ky = ry * K, r = x + w, b = y + h;
    pfad_zug(p, x + rx, y);
    pfad_linie(p, r - rx, y);
    // The handles reach K of the radius towards the corner: for rx = 10, kx is about 5.52, so the
    // first handle ends about 4.48 short of the right edge.
    pfad_kubik(p, r - rx + kx, y, r, y + ry - ky, r, y + ry);
    pfad_linie(p, r, b - ry);
    pfad_kubik(p, r, b - ry + ky, r - rx + kx, b, r - rx, b);
    pfad_linie(p, x + rx, b);
    pfad_kubik(p, x + rx - kx, b, x, b - ry + ky, x, b - ry);
    pfad_linie(p, x, y + ry);
    pfad_kubik(p, x, y + ry - ky, x + rx - kx, y, x + rx, y);
    pfad_zu(p);
}

void pfad_ellipse(Pfad& p, double cx, double cy, double rx, double ry) {
    if (rx <= 0 || ry <= 0) return;
    double kx = rx * K, ky = ry * K;
    // Starts at the rightmost point and passes (cx, cy + ry) first; four quarter cubics lead back
    // to the start.
    pfad_zug(p, cx + rx, cy);
    pfad_kubik(p, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    pfad_kubik(p, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    pfad_kubik(p, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    pfad_kubik(p, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    pfad_zu(p);
}

void pfad_kreis(Pfad& p, double cx, double cy, double r) {
    if (r <= 0) return;
    pfad_ellipse(p, cx, cy, r, r);
}

// Looks at verbs, not at geometry: a single line already answers 1, while moves and closes alone
// answer 0.
int64_t pfad_hat_flaeche(const Pfad& p) {
    for (uint64_t i = 0; i < p.verbs.len; i++) {
        uint8_t v = p.verbs.ptr[i];
        if (v == VERB_LINE || v == VERB_QUAD || v == VERB_CUBIC) return 1;
    }
    return 0;
}

}  // namespace path
