#include "graphics/stroke.h"

namespace stroke {

namespace {

inline double sin_g(double a) { return matrix::m_sin(a); }
inline double cos_g(double a) { return matrix::m_sin(a + 90); }
inline double abs_(double v) { return v < 0 ? -v : v; }

inline uint64_t count_of(const Strich& s) { return s.dash_count < DASH_MAX ? s.dash_count : DASH_MAX; }

// Pieces of an arc of the given sweep (degrees) and radius: 2 + |sweep| r / 90, at most 48.
inline int64_t arc_pieces(double sweep, double r) {
    double q = abs_(sweep) * r / 90;
    return q < 46 ? int64_t(q) + 2 : 48;  // NaN and huge radii take the most
}

inline double length(double dx, double dy) { return matrix::m_sqrt(dx * dx + dy * dy); }

}  // namespace

Strich& strich_neu(Strich& s) {
    s.width = 1;
    s.cap = CAP_BUTT;
    s.join = JOIN_MITER;
    s.miter_limit = 4;
    for (double& d : s.dashes) d = 0;
    s.dash_count = 0;
    s.dash_offset = 0;
    mem::buf_init(s.points);
    mem::buf_init(s.side_a);
    mem::buf_init(s.side_b);
    s.weiter = nullptr;
    s.weiter_ctx = nullptr;
    s.gestoppt = 0;
    return s;
}

void strich_frei(Strich& s) {
    mem::buf_free(s.points);
    mem::buf_free(s.side_a);
    mem::buf_free(s.side_b);
}

void strich_setze_striche(Strich& s, uint64_t index, double length) {
    if (index < DASH_MAX) s.dashes[index] = length;
}

int64_t strich_hat_striche(const Strich& s) {
    uint64_t n = count_of(s);
    if (n == 0) return 0;
    double sum = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (s.dashes[i] < 0) return 0;
        sum += s.dashes[i];
    }
    return sum > 0 ? 1 : 0;
}

double musterlaenge(const Strich& s) {
    uint64_t n = count_of(s);
    double sum = 0;
    for (uint64_t i = 0; i < n; i++) sum += s.dashes[i];
    return n % 2 ? sum * 2 : sum;
}

double strichwert(const Strich& s, uint64_t index) {
    uint64_t n = count_of(s);
    return n == 0 ? 0 : s.dashes[index % n];
}

void buf_an(Buf& b, double x, double y) {
    if (b.cap - b.len < 16) {
        mem::buf_grow(b, b.len + 16);
        if (b.cap - b.len < 16) return;
    }
    __builtin_memcpy(b.ptr + b.len, &x, 8);
    __builtin_memcpy(b.ptr + b.len + 8, &y, 8);
    b.len += 16;
}

void buf_an_neu(Buf& b, double x, double y) {
    uint64_t n = buf_anz(b);
    if (n > 0 && buf_x(b, n - 1) == x && buf_y(b, n - 1) == y) return;
    buf_an(b, x, y);
}

void bogen_an(Buf& side, double cx, double cy, double r, double a0, double a1) {
    double d = a1 - a0;
    for (int i = 0; i < 4 && d > 180; i++) d -= 360;
    for (int i = 0; i < 4 && d < -180; i++) d += 360;
    int64_t k = arc_pieces(d, r);
    for (int64_t i = 0; i <= k; i++) {
        double a = a0 + d * double(i) / double(k);
        buf_an(side, cx + r * cos_g(a), cy + r * sin_g(a));
    }
}

void bogen_in_pfad(Pfad& outline, double cx, double cy, double r, double a0, double sweep) {
    int64_t k = arc_pieces(sweep, r);
    for (int64_t i = 1; i <= k; i++) {
        double a = a0 + sweep * double(i) / double(k);
        path::pfad_linie(outline, cx + r * cos_g(a), cy + r * sin_g(a));
    }
}

void kappe_bogen(Pfad& outline, double cx, double cy, double r, double a0) {
    bogen_in_pfad(outline, cx, cy, r, a0, -180);
}

void knick_an(Buf& side, const Strich& style, bool outer, double px, double py, double nux, double nuy,
              double nvx, double nvy, double dot, double cross, double h, double sign, double l_in,
              double l_out) {
    double ax = px + sign * h * nux, ay = py + sign * h * nuy;
    double bx = px + sign * h * nvx, by = py + sign * h * nvy;
    if (dot > 0.99999999) {
        buf_an(side, ax, ay);
        return;
    }
    bool miter = dot > -0.99999999;
    double mx = 0, my = 0, m = 0;
    if (miter) {
        double f = sign * h / (1 + dot);
        mx = px + f * (nux + nvx);
        my = py + f * (nuy + nvy);
        m = h * matrix::m_sqrt(2 / (1 + dot));
    }
    if (outer) {
        if (style.join == JOIN_ROUND) {
            bogen_an(side, px, py, h, matrix::m_atan2_grad(ay - py, ax - px),
                     matrix::m_atan2_grad(by - py, bx - px));
        } else if (style.join == JOIN_MITER && miter && style.miter_limit * h >= m) {
            buf_an(side, ax, ay);
            buf_an(side, mx, my);
            buf_an(side, bx, by);
        } else {
            buf_an(side, ax, ay);
            buf_an(side, bx, by);
        }
        return;
    }
    double q = h * abs_(cross) / (1 + dot);
    if (miter && q <= l_in && q <= l_out) {
        buf_an(side, mx, my);
    } else {
        buf_an(side, ax, ay);
        buf_an(side, px, py);
        buf_an(side, bx, by);
    }
}

void seiten_bauen(Strich& style, const Strich& source, uint64_t n, bool closed, double h) {
    buf_leere(style.side_a);
    buf_leere(style.side_b);
    const Buf& pts = source.points;
    if (n > buf_anz(pts)) n = buf_anz(pts);
    if (n < 2) return;
    bool square = style.cap == CAP_SQUARE;
    if (!closed) {
        double x0 = buf_x(pts, 0), y0 = buf_y(pts, 0);
        double dx = buf_x(pts, 1) - x0, dy = buf_y(pts, 1) - y0;
        double l = length(dx, dy);
        if (!(l > 0)) return;
        double ux = dx / l, uy = dy / l;
        if (square) {
            x0 -= h * ux;
            y0 -= h * uy;
        }
        buf_an(style.side_a, x0 - h * uy, y0 + h * ux);
        buf_an(style.side_b, x0 + h * uy, y0 - h * ux);
    }
    uint64_t first = closed ? 0 : 1, last = closed ? n : n - 1;
    for (uint64_t i = first; i < last; i++) {
        if (i % WEITER_ALLE == WEITER_ALLE - 1 && style.weiter && !style.weiter(style.weiter_ctx)) {
            style.gestoppt = 1;
            return;
        }
        uint64_t prev = i == 0 ? n - 1 : i - 1, next = i + 1 == n ? 0 : i + 1;
        double px = buf_x(pts, i), py = buf_y(pts, i);
        double ix = px - buf_x(pts, prev), iy = py - buf_y(pts, prev);
        double ox = buf_x(pts, next) - px, oy = buf_y(pts, next) - py;
        double l_in = length(ix, iy), l_out = length(ox, oy);
        if (!(l_in > 0) || !(l_out > 0)) continue;
        double ux = ix / l_in, uy = iy / l_in, vx = ox / l_out, vy = oy / l_out;
        double dot = ux * vx + uy * vy;
        double cross = ux * vy - uy * vx;
        knick_an(style.side_a, style, cross < 0, px, py, -uy, ux, -vy, vx, dot, cross, h, 1, l_in, l_out);
        knick_an(style.side_b, style, cross >= 0, px, py, -uy, ux, -vy, vx, dot, cross, h, -1, l_in, l_out);
    }
    if (!closed) {
        double xe = buf_x(pts, n - 1), ye = buf_y(pts, n - 1);
        double dx = xe - buf_x(pts, n - 2), dy = ye - buf_y(pts, n - 2);
        double l = length(dx, dy);
        if (!(l > 0)) return;
        double ux = dx / l, uy = dy / l;
        if (square) {
            xe += h * ux;
            ye += h * uy;
        }
        buf_an(style.side_a, xe - h * uy, ye + h * ux);
        buf_an(style.side_b, xe + h * uy, ye - h * ux);
    }
}

void schreibe_vor(Pfad& outline, const Buf& side, bool new_subpath) {
    uint64_t n = buf_anz(side);
    for (uint64_t i = 0; i < n; i++) {
        if (i == 0 && new_subpath) path::pfad_zug(outline, buf_x(side, i), buf_y(side, i));
        else path::pfad_linie(outline, buf_x(side, i), buf_y(side, i));
    }
}

void schreibe_rueck(Pfad& outline, const Buf& side, bool new_subpath) {
    uint64_t n = buf_anz(side);
    for (uint64_t k = 0; k < n; k++) {
        uint64_t i = n - 1 - k;
        if (k == 0 && new_subpath) path::pfad_zug(outline, buf_x(side, i), buf_y(side, i));
        else path::pfad_linie(outline, buf_x(side, i), buf_y(side, i));
    }
}

void folge_bestreichen(Pfad& outline, Strich& style, const Strich& source, uint64_t n, bool closed) {
    double h = style.width / 2;
    if (!(h > 0) || n == 0 || buf_anz(source.points) == 0) return;
    if (n == 1) {
        double x = buf_x(source.points, 0), y = buf_y(source.points, 0);
        if (style.cap == CAP_ROUND) path::pfad_kreis(outline, x, y, h);
        else if (style.cap == CAP_SQUARE) path::pfad_rechteck(outline, x - h, y - h, 2 * h, 2 * h);
        return;
    }
    seiten_bauen(style, source, n, closed, h);
    const Buf& a = style.side_a;
    const Buf& b = style.side_b;
    if (buf_anz(a) < 2 || buf_anz(b) < 2) return;
    if (closed) {
        schreibe_vor(outline, a, true);
        path::pfad_zu(outline);
        schreibe_rueck(outline, b, true);
        path::pfad_zu(outline);
        return;
    }
    const Buf& pts = source.points;
    if (n > buf_anz(pts)) n = buf_anz(pts);
    bool round = style.cap == CAP_ROUND;
    schreibe_vor(outline, a, true);
    if (round) {
        double ex = buf_x(pts, n - 1), ey = buf_y(pts, n - 1);
        uint64_t la = buf_anz(a) - 1;
        kappe_bogen(outline, ex, ey, h, matrix::m_atan2_grad(buf_y(a, la) - ey, buf_x(a, la) - ex));
    }
    schreibe_rueck(outline, b, false);
    if (round) {
        double sx = buf_x(pts, 0), sy = buf_y(pts, 0);
        kappe_bogen(outline, sx, sy, h, matrix::m_atan2_grad(buf_y(b, 0) - sy, buf_x(b, 0) - sx));
    }
    path::pfad_zu(outline);
}

void folge_stricheln(Pfad& outline, Strich& style, const Strich& source, Strich& work, uint64_t n,
                     bool closed) {
    double period = musterlaenge(style);
    const Buf& pts = source.points;
    if (n > buf_anz(pts)) n = buf_anz(pts);
    if (!(period > 0) || n < 2) return;
    double off = style.dash_offset;
    double q = off / period;
    if (q == q && q <= 9e15 && q >= -9e15) q = matrix::m_floor(q);
    double r = off - q * period;
    uint64_t i = 0;
    while (r >= strichwert(style, i)) {
        r -= strichwert(style, i);
        if (++i > DASH_PHASE_STEPS) return;
    }
    double remaining = strichwert(style, i) - r;
    bool on = i % 2 == 0;
    buf_leere(work.points);
    if (on) buf_an_neu(work.points, buf_x(pts, 0), buf_y(pts, 0));
    uint64_t segments = closed ? n : n - 1;
    uint64_t steps = 0;
    for (uint64_t j = 0; j < segments; j++) {
        uint64_t k = j + 1 == n ? 0 : j + 1;
        double ax = buf_x(pts, j), ay = buf_y(pts, j), bx = buf_x(pts, k), by = buf_y(pts, k);
        double l = length(bx - ax, by - ay);
        if (!(l > 0)) continue;
        double ux = (bx - ax) / l, uy = (by - ay) / l;
        double x = ax, y = ay, left = l;
        while (left > remaining) {
            // A backstop behind the estimate of strich_umriss: one sequence never walks more.
            if (++steps > DASH_MAX_STEPS) return;
            x = x + ux * remaining;
            y = y + uy * remaining;
            if (on) {
                buf_an_neu(work.points, x, y);
                folge_bestreichen(outline, style, work, buf_anz(work.points), false);
                buf_leere(work.points);
            } else {
                buf_leere(work.points);
                buf_an(work.points, x, y);
            }
            on = !on;
            left -= remaining;
            i++;
            remaining = strichwert(style, i);
        }
        remaining -= left;
        if (on) buf_an_neu(work.points, bx, by);
    }
    if (on && buf_anz(work.points) > 0)
        folge_bestreichen(outline, style, work, buf_anz(work.points), false);
}

namespace {

// An upper bound of the dash steps a flattened path takes: the walk toggles once per entry, and
// |dx| + |dy| is never below a segment's length.
double dash_steps(const Pfad& flat, double period, uint64_t entries) {
    uint64_t nv = path::pfad_verben(flat), np = path::pfad_punkte(flat), pi = 0;
    double total = 0, subpaths = 1;
    double cx = 0, cy = 0, sx = 0, sy = 0;
    for (uint64_t v = 0; v < nv; v++) {
        uint8_t verb = path::pfad_verb(flat, v);
        uint64_t k = verb == VERB_CLOSE ? 0 : (verb == VERB_QUAD ? 2 : (verb == VERB_CUBIC ? 3 : 1));
        if (pi + k > np) break;
        if (verb == VERB_CLOSE || verb > VERB_CLOSE) {
            total += abs_(sx - cx) + abs_(sy - cy);
            cx = sx;
            cy = sy;
            continue;
        }
        double x = path::pfad_px(flat, pi + k - 1), y = path::pfad_py(flat, pi + k - 1);
        pi += k;
        if (verb == VERB_MOVE) {
            sx = x;
            sy = y;
            subpaths += 1;
        } else {
            total += abs_(x - cx) + abs_(y - cy);
        }
        cx = x;
        cy = y;
    }
    return (total / period + 2 * subpaths) * double(entries);
}

}  // namespace

void strich_umriss_skala(Pfad& outline, const Pfad& flat, Strich& style, Strich& work, double scale) {
    path::pfad_leere(outline);
    if (!(style.width > 0)) return;
    bool dashed = strich_hat_striche(style) != 0;
    if (dashed) {
        double period = musterlaenge(style);
        uint64_t entries = count_of(style) % 2 ? 2 * count_of(style) : count_of(style);
        if (!(period * matrix::m_abs(scale) >= DASH_MIN_PERIOD)) dashed = false;
        else if (!(dash_steps(flat, period, entries) <= double(DASH_MAX_STEPS))) dashed = false;
    }
    buf_leere(style.points);
    style.gestoppt = 0;
    bool collecting = false;
    uint64_t nv = path::pfad_verben(flat), np = path::pfad_punkte(flat), pi = 0;
    auto stroke_points = [&](bool closed) {
        uint64_t n = buf_anz(style.points);
        if (dashed) folge_stricheln(outline, style, style, work, n, closed);
        else folge_bestreichen(outline, style, style, n, closed);
    };
    for (uint64_t v = 0; v < nv && !style.gestoppt; v++) {
        if (v % WEITER_ALLE == WEITER_ALLE - 1 && style.weiter && !style.weiter(style.weiter_ctx)) {
            style.gestoppt = 1;
            break;
        }
        uint8_t verb = flat.verbs.ptr[v];
        uint64_t k = verb == VERB_CLOSE ? 0 : (verb == VERB_QUAD ? 2 : (verb == VERB_CUBIC ? 3 : 1));
        if (verb > VERB_CLOSE) k = 0;  // unknown codes own no point
        if (pi + k > np) break;
        if (verb == VERB_MOVE) {
            if (collecting && buf_anz(style.points) > 0) stroke_points(false);
            buf_leere(style.points);
            buf_an_neu(style.points, path::pfad_px(flat, pi), path::pfad_py(flat, pi));
            collecting = true;
        } else if (verb == VERB_CLOSE) {
            uint64_t n = buf_anz(style.points);
            if (collecting && n > 0) {
                if (n > 1 && buf_x(style.points, n - 1) == buf_x(style.points, 0) &&
                    buf_y(style.points, n - 1) == buf_y(style.points, 0))
                    style.points.len -= 16;
                stroke_points(true);
            }
            buf_leere(style.points);
            collecting = false;
        } else if (k > 0) {
            buf_an_neu(style.points, path::pfad_px(flat, pi + k - 1), path::pfad_py(flat, pi + k - 1));
        }
        pi += k;
    }
    if (collecting && buf_anz(style.points) > 0 && !style.gestoppt) stroke_points(false);
    buf_leere(style.points);
}

void strich_umriss(Pfad& outline, const Pfad& flat, Strich& style, Strich& work) {
    strich_umriss_skala(outline, flat, style, work, 1);
}

}  // namespace stroke
