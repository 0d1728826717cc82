#include "layout/flow_place.h"

#include "layout/build.h"
#include "layout/flow.h"

namespace flow {

namespace {


constexpr int T = box::SIDE_TOP, R = box::SIDE_RIGHT, B = box::SIDE_BOTTOM, L = box::SIDE_LEFT;

// One level of a walk: a box whose children are being visited, the next child's index, and up to
// four numbers the children share (an origin or a rectangle). The stack is as deep as the tree,
// never as wide as a box's children.
struct Step {
    Box* box;
    double a, b, c, d;
    uint64_t next;
};

// The explicit stack of the walks: a few steps on the native stack, the rest in page memory, so
// a small walk (the content of one absolutely positioned box, one sticky subtree) maps nothing.
// The boxes on it stay reachable through the tree being walked. A push that finds no memory
// reports false; the walk then leaves that subtree as it is rather than failing a pass that has
// no status.
constexpr uint64_t WALK_LOCAL = 64;

struct Walk {
    Step local[WALK_LOCAL];
    uint64_t n_local;
    Buf buf;  // the steps pushed while local was full, and every later one until it empties
};

void walk_init(Walk& w) {
    w.n_local = 0;
    mem::buf_init(w.buf);
}
void walk_free(Walk& w) { mem::buf_free(w.buf); }
bool walk_push(Walk& w, Box* b, double a = 0, double bb = 0, double c = 0, double d = 0) {
    Step s{b, a, bb, c, d, 0};
    if (w.buf.len == 0 && w.n_local < WALK_LOCAL) {
        w.local[w.n_local++] = s;
        return true;
    }
    uint64_t len = w.buf.len;
    mem::buf_append(w.buf, &s, sizeof s);
    return w.buf.len != len;
}
// The level on top, to visit its next child; null when the walk is over.
Step* walk_top(Walk& w) {
    if (w.buf.len >= sizeof(Step)) return reinterpret_cast<Step*>(w.buf.ptr + w.buf.len - sizeof(Step));
    return w.n_local > 0 ? &w.local[w.n_local - 1] : nullptr;
}
bool walk_pop(Walk& w, Step& s) {
    if (w.buf.len >= sizeof(Step)) {
        w.buf.len -= sizeof(Step);
        mem::mem_copy(&s, w.buf.ptr + w.buf.len, sizeof s);
        return true;
    }
    if (w.n_local == 0) return false;
    s = w.local[--w.n_local];
    return true;
}

inline double content_x(const Box* b) { return b->x + box::border_of(b)[L] + box::padding_of(b)[L]; }
inline double content_y(const Box* b) { return b->y + box::border_of(b)[T] + box::padding_of(b)[T]; }
inline double content_w(const Box* b) {
    const double *bd = box::border_of(b), *pd = box::padding_of(b);
    return b->w - bd[L] - bd[R] - pd[L] - pd[R];
}
inline double content_h(const Box* b) {
    const double *bd = box::border_of(b), *pd = box::padding_of(b);
    return b->h - bd[T] - bd[B] - pd[T] - pd[B];
}

void move_frags(gc::GcVec* v, double dx, double dy) {
    for (uint64_t i = 0, n = gc::vec_len(v); i < n; i++) {
        Frag* f = gc::vec_get_ref<Frag>(v, i);
        f->x += dx;
        f->y += dy;
    }
}

void move_runs(gc::GcVec* v, double dx, double dy) {
    for (uint64_t i = 0, n = gc::vec_len(v); i < n; i++) {
        TextRun* r = gc::vec_get_ref<TextRun>(v, i);
        r->x += dx;
        r->y += dy;
    }
}

// The padding box of a placed box, the containing block it makes for its absolute descendants.
void push_padding_box(Walk& w, Box* b) {
    const double* bd = box::border_of(b);  // a text box holds none
    (void)walk_push(w, b, b->x + bd[L], b->y + bd[T], b->w - bd[L] - bd[R], b->h - bd[T] - bd[B]);
}

// The next child of the level on top, with the numbers its children share in at. A level is
// popped as soon as its last child is taken, so a chain of single children walks in one level.
// Null when the level had no child left (it is popped then too).
Box* next_kid(Walk& w, double at[4]) {
    Step* s = walk_top(w);
    uint64_t n = box::box_kids(s->box);
    Box* k = nullptr;
    while (k == nullptr && s->next < n) k = box::box_kid(s->box, s->next++);
    at[0] = s->a, at[1] = s->b, at[2] = s->c, at[3] = s->d;
    if (s->next >= n) {
        Step done;
        (void)walk_pop(w, done);
    }
    return k;
}

// Placement of one box at the origin (ox, oy); answers the origin of its children.
void place_self(Box* b, double ox, double oy, double& kx, double& ky) {
    box::memo_drop(b);  // kept layouts hold positions relative to the parent, which end here
    double rx = box::rare(b).rel_x, ry = box::rare(b).rel_y;
    if (b->kind == box::KIND_INLINE) {
        // The fragments carry an inline box's geometry; the box is their union.
        gc::GcVec* fr = b->frags;
        uint64_t n = gc::vec_len(fr);
        move_frags(fr, ox + rx, oy + ry);
        if (n == 0) {
            b->x = ox + rx;
            b->y = oy + ry;
            b->w = 0;
            b->h = 0;
        } else {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            for (uint64_t i = 0; i < n; i++) {
                const Frag* f = gc::vec_get_ref<Frag>(fr, i);
                if (i == 0 || f->x < x0) x0 = f->x;
                if (i == 0 || f->y < y0) y0 = f->y;
                if (i == 0 || f->x + f->w > x1) x1 = f->x + f->w;
                if (i == 0 || f->y + f->h > y1) y1 = f->y + f->h;
            }
            b->x = x0;
            b->y = y0;
            b->w = x1 - x0;
            b->h = y1 - y0;
        }
        // Its children were laid out in the coordinates of the block container, like its fragments.
        kx = ox + rx;
        ky = oy + ry;
        return;
    }
    b->x = ox + b->x + rx;
    b->y = oy + b->y + ry;
    b->flags |= box::bf_placed;
    kx = content_x(b);
    ky = content_y(b);
    move_frags(b->lines, kx, ky);
    move_runs(b->runs, kx, ky);
}

// Places the children of b, and theirs, at the origin (kx, ky): absolutely positioned ones only
// get their static position made page-absolute.
void place_kids(Box* b, double kx, double ky) {
    Walk w;
    walk_init(w);
    (void)walk_push(w, b, kx, ky);
    double at[4];
    while (walk_top(w) != nullptr) {
        fl_atem();
        Box* k = next_kid(w, at);
        if (k == nullptr) continue;
        if (k->flags & box::bf_abs) {
            static_to_viewport(k, at[0], at[1]);
            continue;
        }
        double x = 0, y = 0;
        place_self(k, at[0], at[1], x, y);
        (void)walk_push(w, k, x, y);  // without memory the subtree stays unplaced
    }
    walk_free(w);
}

// Moves the content of an absolutely positioned box that the absolute pass has just placed.
void place_abs_content(Box* b) {
    double cx = content_x(b), cy = content_y(b);
    move_frags(b->lines, cx, cy);
    move_runs(b->runs, cx, cy);
    place_kids(b, cx, cy);
}

double auto_width(Box* b, double space) {
    double k = 0;
    if (keyword_size_axis(b, box::SLOT_W, false, k, space)) return k;
    return shrink_to_fit(b, space);
}

}  // namespace

void place_tree(Box* b, double ox, double oy) {
    if (b == nullptr) return;
    double kx = 0, ky = 0;
    place_self(b, ox, oy, kx, ky);
    place_kids(b, kx, ky);
}

void static_to_viewport(Box* b, double ox, double oy) {
    if (b->flags & box::bf_static_abs) return;
    box::set_static(b, box::rare(b).static_x + ox, box::rare(b).static_y + oy);
    b->flags |= box::bf_static_abs;
}

uint32_t layout_abs_pass(Box* root, double cb_x, double cb_y, double cb_w, double cb_h, double vw, double vh) {
    if (root == nullptr) return STATUS_OK;
    Walk w;
    walk_init(w);
    (void)walk_push(w, root, cb_x, cb_y, cb_w, cb_h);
    uint32_t st = STATUS_OK;
    double at[4];
    while (walk_top(w) != nullptr) {
        fl_atem();
        Box* k = next_kid(w, at);
        if (k == nullptr) continue;
        if (!(k->flags & box::bf_abs)) {
            uint32_t pos = k->style ? k->style->position : POSITION_STATIC;
            if (pos == POSITION_STATIC) (void)walk_push(w, k, at[0], at[1], at[2], at[3]);
            else push_padding_box(w, k);
            continue;
        }
        if (k->style && k->style->position == POSITION_FIXED) st = layout_absolute(k, 0, 0, vw, vh);
        else st = layout_absolute(k, at[0], at[1], at[2], at[3]);
        if (st != STATUS_OK) break;
        place_abs_content(k);
        push_padding_box(w, k);
    }
    walk_free(w);
    return st;
}

namespace {

// Auto left and right margins of an absolutely positioned box share the free room; a negative
// room goes to the right margin.
void share_auto_margins(double free, double& ml, double& mr) {
    if (free > 0) {
        ml = free / 2;
        mr = free - free / 2;
    } else {
        ml = 0;
        mr = free;
    }
}

}  // namespace

uint32_t layout_absolute(Box* b, double cb_x, double cb_y, double cb_w, double cb_h) {
    resolve_edges(b, cb_w);
    const Style* st = b->style;
    double hx = h_extra(b), vx = v_extra(b);
    double left = 0, right = 0, width = 0;
    bool has_l = box::resolve(st, box::SLOT_INSET + box::SIDE_LEFT, left, cb_w);
    bool has_r = box::resolve(st, box::SLOT_INSET + box::SIDE_RIGHT, right, cb_w);
    bool has_w = box::resolve(st, box::SLOT_W, width, cb_w);
    if (has_w && st->box_sizing == BOX_SIZING_BORDER) width = box::fmax2(width - hx, 0);
    // A replaced box takes its auto sizes from its natural size and ratio (300 x 150 without one),
    // never from the insets or its (absent) content.
    bool replaced = box::box_is_replaced(b);
    double replaced_h = 0;
    if (replaced) {
        double h = 0;
        bool hg = box::resolve(st, box::SLOT_H, h, cb_h);
        if (hg && st->box_sizing == BOX_SIZING_BORDER) h = box::fmax2(h - v_extra(b), 0);
        double cw = 0;
        box::replaced_size(b, has_w, hg, cw, replaced_h, width, h);
        if (!has_w) {
            width = cw;
            has_w = true;
        }
    }
    bool ml_auto = box::length_is_auto(st, box::SLOT_MARGIN + box::SIDE_LEFT);
    bool mr_auto = box::length_is_auto(st, box::SLOT_MARGIN + box::SIDE_RIGHT);
    if (ml_auto) b->margin[L] = 0;
    if (mr_auto) b->margin[R] = 0;
    double& ml = b->margin[L];
    double& mr = b->margin[R];
    if (!has_l && !has_r) {
        if (!has_w) width = auto_width(b, cb_w - ml - mr - hx);
        left = box::rare(b).static_x - cb_x;
    } else if (!has_l) {
        if (!has_w) width = auto_width(b, cb_w - right - ml - mr - hx);
    } else if (!has_r) {
        if (!has_w) width = auto_width(b, cb_w - left - ml - mr - hx);
    } else if (!has_w) {
        width = box::fmax2(cb_w - left - right - ml - mr - hx, 0);
    }
    double unclamped = width;
    width = clamp_axis(b, true, box::SLOT_MIN_W, box::SLOT_MAX_W, width, cb_w, hx);
    // Between two insets a specified width, or one that min-width or max-width changed, leaves
    // room that the auto margins take: both share it, a single one takes all of it.
    if (has_l && has_r && (has_w || width != unclamped)) {
        double free = cb_w - left - right - width - hx;
        if (ml_auto && mr_auto) share_auto_margins(free, ml, mr);
        else if (ml_auto) ml = free - mr;
        else if (mr_auto) mr = free - ml;
    }
    // A box anchored by its right edge alone is placed from its used width, after min-width and
    // max-width, so that its right margin edge lands on the inset.
    if (!has_l && has_r) left = cb_w - right - width - ml - mr - hx;

    double top = 0, bottom = 0, height = 0;
    bool has_t = box::resolve(st, box::SLOT_INSET + box::SIDE_TOP, top, cb_h);
    bool has_b = box::resolve(st, box::SLOT_INSET + box::SIDE_BOTTOM, bottom, cb_h);
    bool has_h = box::resolve(st, box::SLOT_H, height, cb_h);
    if (has_h && st->box_sizing == BOX_SIZING_BORDER) height = box::fmax2(height - vx, 0);
    if (replaced && !has_h) {
        height = replaced_h;
        has_h = true;
    }
    FloatCtx fc;
    box::floatctx_new(fc);
    uint32_t s = box::floatctx_init(fc);
    if (s != STATUS_OK) return s;
    s = layout_content(b, true, fc, width, cb_w, cb_h);
    if (s != STATUS_OK) return s;
    bool mt_auto = box::length_is_auto(st, box::SLOT_MARGIN + box::SIDE_TOP);
    bool mb_auto = box::length_is_auto(st, box::SLOT_MARGIN + box::SIDE_BOTTOM);
    if (mt_auto) b->margin[T] = 0;
    if (mb_auto) b->margin[B] = 0;
    double& mt = b->margin[T];
    double& mb = b->margin[B];
    double h = box::fmax2(b->h - vx, 0);
    if (has_h) h = height;
    else if (has_t && has_b) h = box::fmax2(cb_h - top - bottom - mt - mb - vx, 0);
    double used_h = clamp_axis(b, true, box::SLOT_MIN_H, box::SLOT_MAX_H, h, cb_h, vx);
    b->h = used_h + vx;
    // Between two insets a specified height, or one that min-height or max-height changed, leaves
    // room that the auto margins take: both share it equally, a single one takes all of it.
    if (has_t && has_b && (has_h || used_h != h)) {
        double free = cb_h - top - bottom - b->h;
        if (mt_auto && mb_auto) {
            mt = free / 2;
            mb = free - free / 2;
        } else if (mt_auto) {
            mt = free - mb;
        } else if (mb_auto) {
            mb = free - mt;
        }
    }
    if (!has_t) {
        if (has_b) top = cb_h - bottom - b->h - mt - mb;
        else top = box::rare(b).static_y - cb_y;
    }
    b->x = cb_x + left + ml;
    b->y = cb_y + top + mt;
    b->flags |= box::bf_placed;
    return STATUS_OK;
}

void sticky_pass(Box* root, double cx, double cy, double cw, double ch, double vw, double vh) {
    if (root == nullptr) return;
    Walk w;
    walk_init(w);
    (void)walk_push(w, root, cx, cy, cw, ch);
    double at[4];
    while (walk_top(w) != nullptr) {
        fl_atem();
        Box* k = next_kid(w, at);
        if (k == nullptr || (k->flags & box::bf_abs)) continue;
        if (k->kind == box::KIND_INLINE || k->kind == box::KIND_TEXT) continue;
        if (k->style && k->style->position == POSITION_STICKY) apply_sticky(k, at[0], at[1], at[2], at[3], vw, vh);
        (void)walk_push(w, k, content_x(k), content_y(k), content_w(k), content_h(k));
    }
    walk_free(w);
}

void apply_sticky(Box* b, double cx, double cy, double cw, double ch, double vw, double vh) {
    const Style* st = b->style;
    double mt = box::resolve_or_zero(st, 0, cw), mr = box::resolve_or_zero(st, 1, cw);
    double mb = box::resolve_or_zero(st, 2, cw), ml = box::resolve_or_zero(st, 3, cw);
    double ax = cx + ml, ay = cy + mt, aw = cw - ml - mr, ah = ch - mt - mb;
    double bx = b->x, by = b->y, bw = b->w, bh = b->h;
    double v = 0, dx = 0, dy = 0;
    if (box::resolve(st, box::SLOT_INSET + box::SIDE_LEFT, v, cw)) {
        dx = bx < v ? v - bx : 0;
    } else if (box::resolve(st, box::SLOT_INSET + box::SIDE_RIGHT, v, cw)) {
        dx = vw - v < bx + bw ? vw - v - bx - bw : 0;
    }
    if (box::resolve(st, box::SLOT_INSET + box::SIDE_TOP, v, ch)) {
        dy = by < v ? v - by : 0;
    } else if (box::resolve(st, box::SLOT_INSET + box::SIDE_BOTTOM, v, ch)) {
        dy = vh - v < by + bh ? vh - v - by - bh : 0;
    }
    if (ax + aw < bx + dx + bw) dx = ax + aw - bx - bw;
    if (bx + dx < ax) dx = ax - bx;
    if (ay + ah < by + dy + bh) dy = ay + ah - by - bh;
    if (by + dy < ay) dy = ay - by;
    if (dx != 0 || dy != 0) shift_tree(b, box::snap(dx), box::snap(dy));
}

void shift_tree(Box* root, double dx, double dy) {
    if (root == nullptr) return;
    Walk w;
    walk_init(w);
    Box* b = root;
    for (;;) {
        b->x += dx;
        b->y += dy;
        move_frags(b->lines, dx, dy);
        move_frags(b->frags, dx, dy);
        move_runs(b->runs, dx, dy);
        (void)walk_push(w, b);
        b = nullptr;
        double at[4];
        while (walk_top(w) != nullptr) {
            Box* k = next_kid(w, at);
            if (k != nullptr && !(k->flags & box::bf_abs)) {
                b = k;
                break;
            }
        }
        if (b == nullptr) break;
    }
    walk_free(w);
}

}  // namespace flow
