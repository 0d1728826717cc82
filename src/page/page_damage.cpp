// The damage rectangle of a repaint in place: the union of everything the boxes of restyled
// elements paint, taken before and after their new Styles are bound, so it covers where a
// change was and where it is now.
//
// "Everything painted" is more than the border box: box and text shadows, outlines, and the
// spread of filter layers (their own and every enclosing one's, since an ancestor's blur or drop
// shadow carries a changed child's pixels outwards) reach beyond it, and text may overflow its
// block. Each is counted, so no stale pixel stays outside the rectangle.
#include "paint/display_build.h"
#include "paint/painter.h"
#include "layout/flow_place.h"
#include "page/page_frames.h"
#include "page/page_update.h"

namespace page {

double dmg_x0 = 1e18, dmg_y0 = 1e18, dmg_x1 = -1e18, dmg_y1 = -1e18;
uint32_t dmg_spoiled = 0;
uint32_t dmg_valid = 0;

namespace {

constexpr double PAD_BASE = 2.0;  // antialiased edges and rounding to device rows
constexpr uint32_t BACKDROP_PASSES = 8;

double fin(double x) { return x == x && x < 1e9 && x > -1e9 ? x : 0.0; }

// How far the Style's own painting reaches beyond the border box, besides layers.
double own_pad(const Style* s) {
    if (!s) return 0;
    double pad = 0;
    if (s->has_box_shadow)
        pad = fabs_p(fin(s->box_shadow[0])) + fabs_p(fin(s->box_shadow[1])) + 2 * fabs_p(fin(s->box_shadow[2])) +
              fabs_p(fin(s->box_shadow[3]));
    if (s->has_text_shadow)
        pad = fmax_p(pad, fabs_p(fin(s->text_shadow[0])) + fabs_p(fin(s->text_shadow[1])) +
                              2 * fabs_p(fin(s->text_shadow[2])));
    pad = fmax_p(pad, painter::outline_reach(s));
    return pad;
}

// How far the layer a Style opens lets drawing reach: filter spread and a backdrop filter's blur.
double layer_pad(const Style* s) {
    if (!s) return 0;
    double pad = fin(display::layer_spread(s));
    uint32_t n = s->bfilter_n < cascade::FILTER_MAX ? s->bfilter_n : cascade::FILTER_MAX;
    for (uint32_t i = 0; i < n; i++)
        if (s->bfilter_kind[i] == 1) pad += 3 * fabs_p(fin(s->bfilter_v[i])) + 1;
    return pad;
}

// The rectangle grown by pad, mapped through the box's transform (the pad scales with it), then
// grown by the base pad.
void grown_rect(const Box* b, double x0, double y0, double x1, double y1, double pad, double* out) {
    x0 -= pad;
    y0 -= pad;
    x1 += pad;
    y1 += pad;
    if (b && b->has_transform) {
        const double* m = box::rare(b).matrix;
        const double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        double a0 = 1e18, b0 = 1e18, a1 = -1e18, b1 = -1e18;
        for (uint32_t i = 0; i < 4; i++) {
            double X = m[0] * xs[i] + m[2] * ys[i] + m[4];
            double Y = m[1] * xs[i] + m[3] * ys[i] + m[5];
            a0 = fmin_p(a0, X);
            b0 = fmin_p(b0, Y);
            a1 = fmax_p(a1, X);
            b1 = fmax_p(b1, Y);
        }
        x0 = a0, y0 = b0, x1 = a1, y1 = b1;
    }
    out[0] = x0 - PAD_BASE;
    out[1] = y0 - PAD_BASE;
    out[2] = x1 + PAD_BASE;
    out[3] = y1 + PAD_BASE;
}

void add_rect(const Box* b, double x0, double y0, double x1, double y1, double pad) {
    double r[4];
    grown_rect(b, x0, y0, x1, y1, pad, r);
    dmg_add(r[0], r[1], r[2], r[3]);
}

// The box's border box (an inline box: its fragments too) and its text runs, grown by its own
// reach plus `extra`.
void add_box_pad(const Box* b, double extra, const Style* also) {
    if (!b) return;
    double pad = fmax_p(own_pad(b->style), own_pad(also)) + layer_pad(b->style) + extra;
    add_rect(b, b->x, b->y, b->x + b->w, b->y + b->h, pad);
    for (uint64_t i = 0, n = gc::vec_len(b->frags); i < n; i++)
        if (const Frag* f = gc::vec_get_ref<Frag>(b->frags, i)) add_rect(b, f->x, f->y, f->x + f->w, f->y + f->h, pad);
    // Text may overflow its block; a run's glyphs reach up to two ems above the baseline and one
    // below (as the band builder assumes), and italics a little to either side.
    for (uint64_t i = 0, n = gc::vec_len(b->runs); i < n; i++) {
        const TextRun* r = gc::vec_get_ref<TextRun>(b->runs, i);
        if (!r) continue;
        const double fs = r->style ? fabs_p(fin(r->style->font_size)) : 16.0;
        const double rp = fmax_p(pad, own_pad(r->style) + extra);
        add_rect(b, r->x - fs / 2, r->y - 2 * fs, r->x + fin(r->w) + fs / 2, r->y + fs, rp);
    }
}

bool spoils(const Box* b) {
    return b->style && (b->style->position == flow::POSITION_FIXED || b->style->position == flow::POSITION_STICKY);
}

}  // namespace

double fabs_p(double x) { return x < 0 ? -x : x; }
double fmin_p(double a, double b) { return b < a ? b : a; }
double fmax_p(double a, double b) { return b > a ? b : a; }

void dmg_reset() {
    dmg_x0 = dmg_y0 = 1e18;
    dmg_x1 = dmg_y1 = -1e18;
    dmg_spoiled = 0;
}

void dmg_add(double x0, double y0, double x1, double y1) {
    if (!(x0 < x1) || !(y0 < y1)) return;
    if (dmg_x0 > x0) dmg_x0 = x0;
    if (dmg_y0 > y0) dmg_y0 = y0;
    if (dmg_x1 < x1) dmg_x1 = x1;
    if (dmg_y1 < y1) dmg_y1 = y1;
}

void dmg_add_box(const Box* box) { add_box_pad(box, 0, nullptr); }

void dmg_walk(const Box* box, const Box* owner, bool inside) {
    if (!box) return;
    // Frames: box, owner, the spread of the enclosing layers, and two bits: 1 inside the updated
    // part, 2 below a fixed or sticky box (whose pixels do not stay at page coordinates).
    struct Frame {
        const Box* box;
        const Box* owner;
        double spread;
        uint64_t bits;
    };
    Frames<Frame> st;
    if (!st.push(Frame{box, owner, 0, inside ? 1u : 0u})) {
        // No memory for the walk: the rectangle cannot be trusted.
        dmg_spoiled = 1;
        return;
    }
    while (!st.empty()) {
        const Frame f = st.top();
        st.pop();
        const Box* b = f.box;
        bool in = (f.bits & 1) != 0;
        const bool pinned = (f.bits & 2) != 0 || spoils(b);
        if (!in && b->node && node::node_is_elem(b->node) && (b->node->marks & MARK_LISTED)) in = true;
        const bool flow_part = b->kind == box::KIND_INLINE || b->kind == box::KIND_TEXT;
        const Box* kid_owner = flow_part ? f.owner : b;
        if (in) {
            if (flow_part) {
                // An inline's decoration and text are drawn with its block's lines.
                if (f.owner) add_box_pad(f.owner, f.spread, b->style);
                if (b->kind == box::KIND_INLINE) add_box_pad(b, f.spread, nullptr);
            } else {
                add_box_pad(b, f.spread, nullptr);
            }
            if (pinned) dmg_spoiled = 1;
        }
        const double kid_spread = f.spread + layer_pad(b->style);
        // Children in order: pushed last to first.
        for (uint64_t k = box::box_kids(b); k > 0; k--) {
            const Box* c = box::box_kid(b, k - 1);
            if (c && !st.push(Frame{c, kid_owner, kid_spread, (in ? 1u : 0u) | (pinned ? 2u : 0u)})) {
                dmg_spoiled = 1;
                return;
            }
        }
    }
}

void dmg_backdrops(const Box* root) {
    if (!root || !(dmg_x0 < dmg_x1)) return;
    struct Frame {
        const Box* box;
        double spread;
        uint64_t pinned;
    };
    // Each pass may widen the rectangle onto another panel; a chain longer than the bound is not
    // followed and the rectangle is given up.
    for (uint32_t pass = 0; pass < BACKDROP_PASSES; pass++) {
        const double before[4] = {dmg_x0, dmg_y0, dmg_x1, dmg_y1};
        Frames<Frame> st;
        if (!st.push(Frame{root, 0, 0})) {
            dmg_spoiled = 1;
            return;
        }
        while (!st.empty()) {
            const Frame f = st.top();
            st.pop();
            const Box* b = f.box;
            const bool pinned = f.pinned || spoils(b);
            if (b->style && b->style->bfilter_n > 0) {
                // The panel reads the backdrop this far around its box.
                double r[4];
                grown_rect(b, b->x, b->y, b->x + b->w, b->y + b->h, layer_pad(b->style) + f.spread, r);
                if (r[0] < dmg_x1 && dmg_x0 < r[2] && r[1] < dmg_y1 && dmg_y0 < r[3]) {
                    add_box_pad(b, f.spread, nullptr);
                    if (pinned) dmg_spoiled = 1;
                }
            }
            const double kid_spread = f.spread + layer_pad(b->style);
            for (uint64_t k = box::box_kids(b); k > 0; k--) {
                const Box* c = box::box_kid(b, k - 1);
                if (c && !st.push(Frame{c, kid_spread, pinned ? 1u : 0u})) {
                    dmg_spoiled = 1;
                    return;
                }
            }
        }
        if (before[0] == dmg_x0 && before[1] == dmg_y0 && before[2] == dmg_x1 && before[3] == dmg_y1) return;
    }
    dmg_spoiled = 1;
}

bool page_damage_on() { return dmg_valid != 0; }

double page_damage(uint32_t i) {
    if (i == 0) return dmg_x0;
    if (i == 1) return dmg_y0;
    if (i == 2) return dmg_x1;
    return dmg_y1;
}

}  // namespace page
