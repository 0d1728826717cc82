// The tree stamps: font set, effective opacity, accumulated transform and clip rectangles, each
// written into every box of a subtree from its parent's value; and the point mappings through a
// box's transform.
#include "css/cascade_paint.h"
#include "css/clip.h"
#include "layout/box.h"

namespace box {

namespace {

// Visits the subtree in tree order, calling apply(box, parent) with the parent already done
// (null for the subtree's root). Pairs of (box, parent) on an explicit stack. Without memory for
// the stack the rest of the subtree keeps its old values.
template <class F>
void walk_down(Box* root, F apply) {
    if (!root) return;
    BoxStack st;
    stack_init(st);
    if (stack_push(st, root) == 0 && stack_push(st, nullptr) == 0) {
        while (stack_len(st) >= 2) {
            Box* parent = static_cast<Box*>(stack_pop(st));
            Box* b = static_cast<Box*>(stack_pop(st));
            apply(b, parent);
            bool ok = true;
            for (uint64_t i = box_kids(b); ok && i-- > 0;) {
                Box* k = box_kid(b, i);
                if (k) ok = stack_push(st, k) == 0 && stack_push(st, b) == 0;
            }
            if (!ok) break;
        }
    }
    stack_free(st);
}

bool is_identity(const double* m) {
    // NaN compares unequal, so it counts as different.
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

void stamp_transform_one(Box* b, const double* p) {
    double m[6] = {p[0], p[1], p[2], p[3], p[4], p[5]};
    uint32_t has = is_identity(p) ? 0 : 1;
    // A text box carries its parent's Style for the font; the transform is the parent's alone.
    const Style* s = b->kind == KIND_TEXT ? nullptr : b->style;
    if (s && s->has_transform) {
        double t[6];
        cascade::transform_matrix(t, s, b->w, b->h);
        double ox = s->transform_origin[0], oy = s->transform_origin[1];
        if (s->transform_origin_unit[0] == 1) ox = ox * b->w / 100;
        if (s->transform_origin_unit[1] == 1) oy = oy * b->h / 100;
        double px = b->x + ox, py = b->y + oy;
        double l[6] = {t[0], t[1], t[2], t[3], t[4] + px - (t[0] * px + t[2] * py),
                       t[5] + py - (t[1] * px + t[3] * py)};
        m[0] = p[0] * l[0] + p[2] * l[1];
        m[1] = p[1] * l[0] + p[3] * l[1];
        m[2] = p[0] * l[2] + p[2] * l[3];
        m[3] = p[1] * l[2] + p[3] * l[3];
        m[4] = p[0] * l[4] + p[2] * l[5] + p[4];
        m[5] = p[1] * l[4] + p[3] * l[5] + p[5];
        has = 1;
    }
    set_matrix(b, m);
    b->has_transform = has;
}

// The clip property: a rectangle (top, right, bottom, left offsets from the border box's top-left
// corner, auto edges on the border box) cuts an absolutely positioned box and everything inside it.
// Other boxes ignore it. An inverted rectangle shows nothing.
void apply_clip_rect(const Box* b, double* clip, double* child_clip) {
    const Style* s = b->kind == KIND_TEXT ? nullptr : b->style;
    if (!s || (s->position != 2 && s->position != 3)) return;
    const Form* f = s->clip_alt;
    if (!f || f->art != clip::ART_RECT_ALT) return;
    double r[4] = {b->x + (f->auto_[3] ? 0 : f->werte[3]), b->y + (f->auto_[0] ? 0 : f->werte[0]),
                   b->x + (f->auto_[1] ? b->w : f->werte[1]), b->y + (f->auto_[2] ? b->h : f->werte[2])};
    for (uint32_t i = 0; i < 2; i++) {
        clip[i] = fmax2(clip[i], r[i]);
        clip[i + 2] = fmin2(clip[i + 2], r[i + 2]);
        child_clip[i] = fmax2(child_clip[i], r[i]);
        child_clip[i + 2] = fmin2(child_clip[i + 2], r[i + 2]);
    }
}

void stamp_clip_one(Box* b, const double* c) {
    double clip[4], child_clip[4];
    for (uint32_t i = 0; i < 4; i++) clip[i] = child_clip[i] = c[i];
    if (b->style && b->style->overflow != 0) {
        const double* bd = border_of(b);  // a text box carries its parent's style
        double px0 = b->x + bd[3], py0 = b->y + bd[0];
        double px1 = b->x + b->w - bd[1], py1 = b->y + b->h - bd[2];
        child_clip[0] = fmax2(c[0], px0);
        child_clip[1] = fmax2(c[1], py0);
        child_clip[2] = fmin2(c[2], px1);
        child_clip[3] = fmin2(c[3], py1);
    }
    apply_clip_rect(b, clip, child_clip);
    set_clips(b, clip, child_clip);
}

}  // namespace

void box_stamp_font(Box* root, FontSet* fontset) {
    walk_down(root, [fontset](Box* b, Box*) { b->fontset = fontset; });
}

void box_stamp_alpha(Box* root, double parent_opacity) {
    walk_down(root, [parent_opacity](Box* b, Box* parent) {
        // A text box carries its parent's Style: its opacity is already in the parent's.
        double o = b->style && b->kind != KIND_TEXT ? b->style->opacity : 1;
        b->opacity = (parent ? parent->opacity : parent_opacity) * o;
    });
}

void box_stamp_transform(Box* root, const double* parent_matrix) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* start = parent_matrix ? parent_matrix : identity;
    walk_down(root, [start](Box* b, Box* parent) { stamp_transform_one(b, parent ? rare(parent).matrix : start); });
}

void box_stamp_clip(Box* root, double x0, double y0, double x1, double y1) {
    const double start[4] = {x0, y0, x1, y1};
    walk_down(root, [&start](Box* b, Box* parent) {
        if (parent) {
            stamp_clip_one(b, rare(parent).child_clip);
            return;
        }
        // The root's overflow belongs to the viewport, whose edge already clips the page: its
        // own box (often only as tall as its in-flow content) does not cut its descendants.
        double clip[4], child_clip[4];
        for (uint32_t i = 0; i < 4; i++) clip[i] = child_clip[i] = start[i];
        apply_clip_rect(b, clip, child_clip);
        set_clips(b, clip, child_clip);
    });
}

void box_stamp_clip_in(Box* root, const double* parent_child_clip) {
    double start[4];
    for (uint32_t i = 0; i < 4; i++) start[i] = parent_child_clip[i];
    walk_down(root, [&start](Box* b, Box* parent) { stamp_clip_one(b, parent ? rare(parent).child_clip : start); });
}

double tmap_x(const Box* b, double x, double y) {
    const double* m = rare(b).matrix;
    return m[0] * x + m[2] * y + m[4];
}

double tmap_y(const Box* b, double x, double y) {
    const double* m = rare(b).matrix;
    return m[1] * x + m[3] * y + m[5];
}

bool tunmap(const Box* b, double x, double y, double& ux, double& uy) {
    const double* m = rare(b).matrix;
    double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0) return false;
    double dx = x - m[4], dy = y - m[5];
    ux = (m[3] * dx - m[2] * dy) / det;
    uy = (m[0] * dy - m[1] * dx) / det;
    return true;
}

}  // namespace box
