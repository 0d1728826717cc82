#include "layout/flow_float.h"

#include "layout/flow.h"

namespace box {

namespace {

inline Frag* entry(const gc::GcVec* v, uint64_t i) { return gc::vec_get_ref<Frag>(v, i); }

// The overlap rule: a float meets the band [y, y + h) when it starts above the band's end and
// ends below its start. A float whose margin box has no height (negative margins may take it
// to 0 or below) covers no band that starts or ends at its top: it narrows only a band that
// strictly contains that y, so lines and floats at its top go on beside nothing.
inline bool meets(const Frag* f, double y, double h) {
    if (f->h <= 0) return f->y > y && f->y < y + h;
    return f->y < y + h && f->y + f->h > y;
}

// First index worth scanning for a band starting at cy. The floats before the list's shortcut
// all end above the shortcut's bottom; while that lies above cy they are passed over, and the
// shortcut moves on over further floats that end above cy. A band asked for higher up starts
// the shortcut again from the first float. Floats are asked about from the top down while one
// is placed and while block flow runs, so a long context's queries stop scanning the floats
// left far above.
uint64_t skip_to(const gc::GcVec* v, uint64_t& skip, double& skip_bottom, double cy) {
    uint64_t n = gc::vec_len(v);
    if (skip > n || !(skip_bottom < cy)) skip = 0, skip_bottom = 0;
    while (skip < n) {
        const Frag* f = entry(v, skip);
        double bottom = f->y + f->h;
        if (!(bottom < cy)) break;
        if (bottom > skip_bottom) skip_bottom = bottom;
        skip++;
    }
    return skip;
}

// The largest of start and the bottoms of the list's floats, through the list's cached maximum.
double max_bottom(const gc::GcVec* v, uint64_t& max_n, double& max_b, double start) {
    uint64_t n = gc::vec_len(v);
    if (max_n > n) max_n = 0;
    for (; max_n < n; max_n++) {
        const Frag* f = entry(v, max_n);
        double b = f->y + f->h;
        if (max_n == 0 || b > max_b) max_b = b;
    }
    if (n == 0) return start;
    return max_b > start ? max_b : start;
}

}  // namespace

FloatCtx& floatctx_new(FloatCtx& fc) {
    fc.left = nullptr;
    fc.right = nullptr;
    fc.off_x = 0;
    fc.off_y = 0;
    fc.left_skip = 0;
    fc.right_skip = 0;
    fc.left_skip_bottom = 0;
    fc.right_skip_bottom = 0;
    fc.left_max_n = 0;
    fc.right_max_n = 0;
    fc.left_max_bottom = 0;
    fc.right_max_bottom = 0;
    fc.left_q_y = fc.left_q_h = fc.left_q_edge = 0;
    fc.right_q_y = fc.right_q_h = fc.right_q_edge = 0;
    fc.left_q_n = 0;
    fc.right_q_n = 0;
    return fc;
}

uint32_t floatctx_init(FloatCtx& fc) {
    floatctx_new(fc);
    return STATUS_OK;
}

double float_left_edge(FloatCtx& fc, double y, double h, double left) {
    if (fc.left == nullptr) return left;
    double cy = y + fc.off_y;
    const uint64_t n = gc::vec_len(fc.left);
    double edge = -__builtin_inf();
    uint64_t i = 0;
    if (fc.left_q_n > 0 && fc.left_q_n <= n && fc.left_q_y == cy && fc.left_q_h == h) {
        edge = fc.left_q_edge;
        i = fc.left_q_n;
    } else {
        i = skip_to(fc.left, fc.left_skip, fc.left_skip_bottom, cy);
    }
    for (; i < n; i++) {
        const Frag* f = entry(fc.left, i);
        if (meets(f, cy, h) && f->x + f->w > edge) edge = f->x + f->w;
    }
    fc.left_q_y = cy, fc.left_q_h = h, fc.left_q_edge = edge, fc.left_q_n = n;
    double best = left + fc.off_x;
    if (edge > best) best = edge;
    return best - fc.off_x;
}

double float_right_edge(FloatCtx& fc, double y, double h, double right) {
    if (fc.right == nullptr) return right;
    double cy = y + fc.off_y;
    const uint64_t n = gc::vec_len(fc.right);
    double edge = __builtin_inf();
    uint64_t i = 0;
    if (fc.right_q_n > 0 && fc.right_q_n <= n && fc.right_q_y == cy && fc.right_q_h == h) {
        edge = fc.right_q_edge;
        i = fc.right_q_n;
    } else {
        i = skip_to(fc.right, fc.right_skip, fc.right_skip_bottom, cy);
    }
    for (; i < n; i++) {
        const Frag* f = entry(fc.right, i);
        if (meets(f, cy, h) && f->x < edge) edge = f->x;
    }
    fc.right_q_y = cy, fc.right_q_h = h, fc.right_q_edge = edge, fc.right_q_n = n;
    double best = right + fc.off_x;
    if (edge < best) best = edge;
    return best - fc.off_x;
}

uint32_t float_add(FloatCtx& fc, uint32_t side, double x, double y, double w, double h) {
    if (fc.left == nullptr || fc.right == nullptr) {
        Result<gc::GcVec*> l = gc::vec_new(gc::VEC_REFS);
        if (!l.ok()) return l.status;
        Result<gc::GcVec*> r = gc::vec_new(gc::VEC_REFS);
        if (!r.ok()) return r.status;
        fc.left = l.value;
        fc.right = r.value;
    }
    Result<Frag*> f = box::frag_new(nullptr);
    if (!f.ok()) return f.status;
    f.value->x = x + fc.off_x;
    f.value->y = y + fc.off_y;
    f.value->w = w;
    f.value->h = h;
    return gc::vec_push_ref(side == FLOAT_SIDE_LEFT ? fc.left : fc.right, f.value);
}

uint64_t float_mark(const FloatCtx& fc, uint32_t side) {
    return gc::vec_len(side == FLOAT_SIDE_LEFT ? fc.left : fc.right);
}

void float_shift_from(FloatCtx& fc, uint64_t left_mark, uint64_t right_mark, double dy) {
    if (dy == 0 || fc.left == nullptr) return;
    for (uint64_t i = left_mark, n = gc::vec_len(fc.left); i < n; i++) entry(fc.left, i)->y += dy;
    for (uint64_t i = right_mark, n = gc::vec_len(fc.right); i < n; i++) entry(fc.right, i)->y += dy;
    // The shortcut's bound still holds for the floats before the marks, which did not move.
    if (left_mark < fc.left_skip) fc.left_skip = left_mark;
    if (right_mark < fc.right_skip) fc.right_skip = right_mark;
    fc.left_max_n = 0;
    fc.right_max_n = 0;
    fc.left_q_n = 0;
    fc.right_q_n = 0;
}

double float_lowest(FloatCtx& fc) {
    double m = max_bottom(fc.left, fc.left_max_n, fc.left_max_bottom, 0);
    m = max_bottom(fc.right, fc.right_max_n, fc.right_max_bottom, m);
    return m - fc.off_y;
}

double float_next_y(const FloatCtx& fc, double y) {
    if (fc.left == nullptr) return y;
    double cy = y + fc.off_y;
    bool found = false;
    double best = 0;
    const gc::GcVec* lists[2] = {fc.left, fc.right};
    uint64_t skips[2] = {fc.left_skip_bottom <= cy ? fc.left_skip : 0,
                         fc.right_skip_bottom <= cy ? fc.right_skip : 0};
    for (int k = 0; k < 2; k++) {
        for (uint64_t i = skips[k], n = gc::vec_len(lists[k]); i < n; i++) {
            const Frag* f = entry(lists[k], i);
            double b = f->y + f->h;
            if (b > cy && (!found || b < best)) best = b, found = true;
        }
    }
    return found ? best - fc.off_y : y;
}

double float_clear_y(FloatCtx& fc, uint32_t clear, double y) {
    if (clear == 0 || fc.left == nullptr) return y;
    double cy = y + fc.off_y;
    double m = cy;
    if (clear == 1 || clear == 3) m = max_bottom(fc.left, fc.left_max_n, fc.left_max_bottom, m);
    if (clear == 2 || clear == 3) m = max_bottom(fc.right, fc.right_max_n, fc.right_max_bottom, m);
    return m == cy ? y : m - fc.off_y;
}

}  // namespace box

namespace flow {

double float_width(Box* b, double avail) {
    resolve_edges(b, avail);
    const Style* st = b->style;
    double hx = h_extra(b);
    double w = 0;
    double s = 0;
    if (box::resolve(st, box::SLOT_W, s, avail)) {
        w = content_from_specified(b, s, hx);
    } else {
        w = auto_or_keyword_width(b, avail - b->margin[box::SIDE_LEFT] - b->margin[box::SIDE_RIGHT] - hx);
    }
    return clamp_width(b, true, w, avail);
}

namespace {

// Beyond every edge: the default of an edge query that is to tell whether any float meets a band.
constexpr double FAR = 1e300;

// The band a float of outer height oh needs: one whose margin box has no height still needs the
// room at its own y.
constexpr double THIN = 1.0 / 1024;

// The top of the float placed last (context coordinates), -FAR in a context without floats.
// Floats never go above an earlier float, so each list is in order of its tops.
double last_top(const FloatCtx& fc) {
    double top = -FAR;
    const gc::GcVec* lists[2] = {fc.left, fc.right};
    for (const gc::GcVec* v : lists) {
        uint64_t n = v != nullptr ? gc::vec_len(v) : 0;
        if (n > 0) {
            const Frag* f = gc::vec_get_ref<Frag>(v, n - 1);
            if (f->y > top) top = f->y;
        }
    }
    return top;
}

}  // namespace

uint32_t float_settle(Box* b, FloatCtx& fc, double avail, double y) {
    // A relatively positioned float is drawn offset; its place among the floats stays where it is.
    resolve_relative(b, false, avail, 0);
    double ml = b->margin[box::SIDE_LEFT];
    double ow = ml + b->w + b->margin[box::SIDE_RIGHT];
    double oh = b->margin[box::SIDE_TOP] + b->h + b->margin[box::SIDE_BOTTOM];
    uint32_t side = b->style->float_;
    bool left_side = side == box::FLOAT_SIDE_LEFT;
    uint32_t clear = b->style->clear;
    // Not above the top of any earlier float of the context.
    double y0 = box::fmax2(y, last_top(fc) - fc.off_y);
    if (clear != 0) y0 = box::float_clear_y(fc, clear, y0);
    double band = oh > 0 ? oh : THIN;
    double edge = 0;
    bool found = false;
    for (uint32_t tries = 0; tries < FLOAT_TRIES && !found; tries++) {
        // The edges of the floats that meet the band, without the container's: a float must not
        // overlap any of them, even one outside its containing block; and with a float of its own
        // side beside it, it must not stick out of the container on the far side either. Alone
        // in its band it goes against the container's edge, however wide it is.
        double left = box::float_left_edge(fc, y0, band, -FAR);
        double right = box::float_right_edge(fc, y0, band, FAR);
        if (left_side) {
            double x = box::fmax2(left, 0);
            if (x + ow <= right && (left == -FAR || x + ow <= avail)) {
                edge = x;
                found = true;
                break;
            }
        } else {
            double x = right < avail ? right : avail;
            if (x - ow >= left && (right == FAR || x - ow >= 0)) {
                edge = x;
                found = true;
                break;
            }
        }
        double y1 = box::float_next_y(fc, y0);
        if (y1 <= y0) {
            edge = left_side ? 0 : avail;
            found = true;
            break;
        }
        y0 = y1;
    }
    if (!found) {
        // Out of tries: below every float of the context no band is narrowed, so the float goes
        // there against the container's edge instead of staying unplaced over the content.
        double lowest = box::float_lowest(fc);
        if (lowest > y0) y0 = lowest;
        edge = left_side ? 0 : avail;
    }
    b->x = left_side ? edge + ml : edge - ow + ml;
    b->y = y0 + b->margin[box::SIDE_TOP];
    return box::float_add(fc, side, b->x - ml, y0, ow, oh);
}

uint32_t float_layout(Box* b, double avail, bool cb_height_definite, double cb_h) {
    double w = float_width(b, avail);
    if (b->flags & box::bf_replaced) {
        // Replaced content has no flow to lay out: its size is its own (natural or specified).
        return layout_replaced(b, cb_height_definite, avail, cb_h);
    }
    FloatCtx own;
    box::floatctx_new(own);
    uint32_t st = box::floatctx_init(own);
    if (st != STATUS_OK) return st;
    return layout_content(b, cb_height_definite, own, w, avail, cb_h);
}

uint32_t place_float(Box* b, FloatCtx& fc, double avail, double y, bool cb_height_definite, double cb_h) {
    uint32_t st = float_layout(b, avail, cb_height_definite, cb_h);
    if (st != STATUS_OK) return st;
    return float_settle(b, fc, avail, y);
}

}  // namespace flow
