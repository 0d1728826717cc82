// Lengths, edges and size clamping.
#include "layout/flow_length.h"

#include "foundation/math.h"

namespace box {

namespace {

// Checks the null style before any table read, so the readers built on it can take a box without a
// style or a slot past the table.
inline bool slot_ok(const Style* s, uint32_t slot) { return s && slot < SLOT_COUNT; }

}  // namespace

uint32_t length_unit(const Style* s, uint32_t slot) { return slot_ok(s, slot) ? s->units[slot] : UNIT_AUTO; }

bool length_is_auto(const Style* s, uint32_t slot) { return length_unit(s, slot) == UNIT_AUTO; }

bool length_is_none(const Style* s, uint32_t slot) { return length_unit(s, slot) == UNIT_NONE; }

// Reads the stored number without looking at its unit: a slot holding 50% answers 50, and nothing
// is snapped to the grid.
double length_px(const Style* s, uint32_t slot) { return slot_ok(s, slot) ? s->lengths[slot] : 0; }

double snap(double x) {
    double p = x * 64;
    double t = math::trunc(p);  // NaN and values past 2^52 come back unchanged
    // trunc rounds toward zero, so a negative value off the grid lands one step too high and is
    // moved down: -0.01 gives p = -0.64, t = 0, then -1, hence -1/64.
    if (t > p) t -= 1;
    return t / 64;
}

bool resolve(const Style* s, uint32_t slot, double& out, double base) {
    if (!slot_ok(s, slot)) return false;
    uint32_t u = s->units[slot];
    double v = s->lengths[slot];
    switch (u) {
        case UNIT_PCT: v = (v * base) / 100; break;
        // The px part sits in lengths and the percentage in pct: -20 px with 100% of a base of 300
        // gives 280.
        case UNIT_CALC_PCT: v = v + (s->pct[slot] * base) / 100; break;
        case UNIT_PX:
        case UNIT_NORMAL:
        case UNIT_NUMBER: break;
        default: return false;  // auto, none, keyword sizes and unknown codes
    }
    out = snap(v);
    return true;
}

double resolve_or_zero(const Style* s, uint32_t slot, double base) {
    double v = 0;
    return resolve(s, slot, v, base) ? v : 0;
}

// Compares the limits as stored, with no box-sizing conversion and no keyword sizes; clamp_axis
// handles both.
double clamp_size(const Style* s, uint32_t min_slot, uint32_t max_slot, bool base_definite, double value, double base) {
    uint32_t mu = length_unit(s, max_slot);
    if (mu != UNIT_NONE && (base_definite || !unit_is_pct(mu))) {
        double m;
        if (resolve(s, max_slot, m, base) && value > m) value = m;
    }
    // The minimum comes after the maximum so that it wins a conflict: value 500 with max 300 and
    // min 400 ends at 400.
    uint32_t nu = length_unit(s, min_slot);
    if (nu != UNIT_AUTO && (base_definite || !unit_is_pct(nu))) {
        double m;
        if (resolve(s, min_slot, m, base) && m > value) value = m;
    }
    return value;
}

double sum_h_edges(const Box* b) {
    return b->margin[SIDE_LEFT] + b->border[SIDE_LEFT] + b->padding[SIDE_LEFT] + b->padding[SIDE_RIGHT] +
           b->border[SIDE_RIGHT] + b->margin[SIDE_RIGHT];
}

double sum_v_edges(const Box* b) {
    return b->margin[SIDE_TOP] + b->border[SIDE_TOP] + b->padding[SIDE_TOP] + b->padding[SIDE_BOTTOM] +
           b->border[SIDE_BOTTOM] + b->margin[SIDE_BOTTOM];
}

}  // namespace box

namespace flow {

using namespace box;

double border_width(const Style* s, uint32_t slot, uint32_t side) {
    if (!s || side > 3) return 0;
    uint32_t st = s->border_styles[side];
    // These two styles force the width to 0 even when the slot holds a length.
    if (st == 0 || st == 1) return 0;  // none, hidden
    return length_px(s, slot);
}

// Fills the used edges that h_extra, v_extra and the sums read, so it has to run before them.
// Percentages on all four sides, top and bottom included, take the same base. Auto margins become
// 0 here; a caller that shares out free room sets them afterwards.
void resolve_edges(Box* b, double base) {
    const Style* s = b->style;
    for (uint32_t i = 0; i < 4; i++) b->margin[i] = resolve_or_zero(s, SLOT_MARGIN + i, base);
    for (uint32_t i = 0; i < 4; i++) b->padding[i] = resolve_or_zero(s, SLOT_PADDING + i, base);
    for (uint32_t i = 0; i < 4; i++) b->border[i] = border_width(s, SLOT_BORDER + i, i);
}

// Leaves the margins out, unlike sum_h_edges: this is the distance between content width and
// border-box width.
double h_extra(const Box* b) {
    return b->border[SIDE_LEFT] + b->padding[SIDE_LEFT] + b->padding[SIDE_RIGHT] + b->border[SIDE_RIGHT];
}

double v_extra(const Box* b) {
    return b->border[SIDE_TOP] + b->padding[SIDE_TOP] + b->padding[SIDE_BOTTOM] + b->border[SIDE_BOTTOM];
}

double content_from_specified(const Box* b, double size, double extra) {
    // The floor at 0 matters when the edges exceed the size: 100 specified with 120 of edges
    // leaves 0 of content, not -20.
    if (b->style && b->style->box_sizing == 1) return fmax2(size - extra, 0);
    return size;
}

double specified_to_border(const Box* b, double size, double extra) {
    if (b->style && b->style->box_sizing == 1) return size;
    return size + extra;
}

namespace {

// One limit of clamp_axis: a keyword size first, else the resolved length as a content size.
bool axis_limit(Box* b, uint32_t slot, bool vertical, double avail, double base, double extra, double& out) {
    // A keyword answer is used as it stands, without the box-sizing subtraction below, which
    // applies to resolved lengths only.
    if (keyword_size_axis(b, slot, vertical, out, avail)) return true;
    double m;
    if (!resolve(b->style, slot, m, base)) return false;
    if (b->style->box_sizing == 1) m = fmax2(m - extra, 0);
    out = m;
    return true;
}

bool skip_limit(uint32_t u, bool base_definite) {
    // Stretch is skipped along with percentages because its available size is derived from the
    // base too.
    return !base_definite && (unit_is_pct(u) || u == UNIT_STRETCH);
}

}  // namespace

double clamp_axis(Box* b, bool base_definite, uint32_t min_slot, uint32_t max_slot, double value, double base,
                  double extra) {
    const Style* s = b->style;
    if (!s) return value;
    // The axis is told from min_slot alone, so both slots must belong to the same axis.
    bool vertical = min_slot == SLOT_MIN_H;
    double avail = base - extra;
    // Only the horizontal axis takes its margins off the available size. They are read from the
    // box, so they must be resolved by now.
    if (!vertical) avail = avail - b->margin[SIDE_LEFT] - b->margin[SIDE_RIGHT];
    uint32_t mu = length_unit(s, max_slot);
    double k;
    // k has no initial value; axis_limit sets it whenever it returns true, and the && order keeps
    // it from being read otherwise.
    if (mu != UNIT_NONE && !skip_limit(mu, base_definite) && axis_limit(b, max_slot, vertical, avail, base, extra, k) &&
        value > k)
        value = k;
    // Tested against the value already cut by the maximum, so the minimum prevails here as well.
    uint32_t nu = length_unit(s, min_slot);
    if (nu != UNIT_AUTO && !skip_limit(nu, base_definite) && axis_limit(b, min_slot, vertical, avail, base, extra, k) &&
        k > value)
        value = k;
    return value;
}

double clamp_width(Box* b, bool base_definite, double value, double base) {
    return clamp_axis(b, base_definite, SLOT_MIN_W, SLOT_MAX_W, value, base, h_extra(b));
}

double clamp_height(Box* b, bool base_definite, double value, double base) {
    return clamp_axis(b, base_definite, SLOT_MIN_H, SLOT_MAX_H, value, base, v_extra(b));
}

// Answers stretch only, so the length operations link on their own; the intrinsic widths
// module's definition, which also answers the content keywords, takes its place.
__attribute__((weak)) bool keyword_size_axis(Box* b, uint32_t slot, bool, double& size, double avail) {
    if (length_unit(b ? b->style : nullptr, slot) != UNIT_STRETCH) return false;
    // Edges wider than the base make avail negative; stretch then answers 0.
    size = fmax2(avail, 0);
    return true;
}

}  // namespace flow
