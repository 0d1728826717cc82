// One gradient function into the gradient fields of a style: kind, repeating flag, angle and at
// most six colour stops. Radial shapes, sizes and positions and the conic centre are read past.
#include "css/cascade_cv.h"
#include "css/cascade_paint.h"

namespace cascade {

namespace {

constexpr double PI = 3.141592653589793;

// len is the length of name without its terminator, as chain_is_word takes both; change them
// together.
struct GradientName {
    const char* name;
    uint8_t len;
    uint8_t kind;
    uint8_t repeating;
};

constexpr GradientName GRADIENT_NAMES[] = {
    {"linear-gradient", 15, GRADIENT_LINEAR, 0},          {"radial-gradient", 15, GRADIENT_RADIAL, 0},
    {"repeating-linear-gradient", 25, GRADIENT_LINEAR, 1}, {"repeating-radial-gradient", 25, GRADIENT_RADIAL, 1},
    {"conic-gradient", 14, GRADIENT_CONIC, 0},            {"repeating-conic-gradient", 24, GRADIENT_CONIC, 1},
};

// Appends at index gradient_count, so the count must be zeroed before the first call. frac 1 marks
// pos as a fraction of the whole, 0 as pixels; a colour without a position arrives with pos -1 and
// frac 0.
void emit_stop(Style& s, uint32_t color, double pos, uint32_t frac) {
    uint32_t i = s.gradient_count;
    if (i >= GRADIENT_STOPS) return;  // stops past the sixth are dropped
    s.gradient_colors[i] = color;
    s.gradient_pos[i] = clamp_style_number(pos);
    s.gradient_pos_pct[i] = frac;
    s.gradient_count = i + 1;
}

}  // namespace

// h is -1 for left and 1 for right, v is -1 for top and 1 for bottom, 0 where no side was named.
// Angles are radians, 0 pointing up and growing clockwise: "to top right" is h 1, v -1 and gives
// PI / 4. With no side named the result is PI, the default direction.
double side_angle(int32_t h, int32_t v) {
    if (h == 0) return v < 0 ? 0 : PI;
    if (h > 0) return v < 0 ? PI / 4 : v == 0 ? PI / 2 : 3 * PI / 4;
    return v > 0 ? 5 * PI / 4 : v == 0 ? 3 * PI / 2 : 7 * PI / 4;
}

// A value that is not a known gradient function returns early with only gradient_repeating
// cleared; kind, angle and stops stay as the caller left them.
void parse_gradient(const Cv* fn, Style& s, double em, double rem) {
    s.gradient_repeating = 0;
    if (!cvk::is(fn, cvk::FUNCTION)) return;
    const GradientName* g = nullptr;
    for (const GradientName& n : GRADIENT_NAMES)
        if (chain_is_word(fn->value, n.name, n.len)) g = &n;
    if (!g) return;
    const uint32_t kind = g->kind;
    s.gradient_kind = kind;
    s.gradient_repeating = g->repeating;
    s.gradient_angle = kind == GRADIENT_CONIC ? 0 : PI;
    s.gradient_count = 0;

    // Over the whole walk: the "to" direction, and the conic "from" and "at" modes.
    bool to = false, from_mode = false, at_mode = false;
    int32_t h = 0, v = 0;
    // Per segment (one comma-separated argument).
    uint32_t segment = 0, color = 0, frac = 0, positions = 0;
    bool has_color = false, direction = false;
    double pos = -1;

    uint64_t n = cvk::count(fn);
    for (uint64_t i = 0; i <= n; i++) {  // the end of the kids closes the last segment like a comma
        const Cv* item = i < n ? cvk::kid(fn, i) : nullptr;
        if (item && cvk::is_ws(item)) continue;
        if (item && !cvk::is(item, cvk::COMMA)) {
            double a = 0, px = 0;
            uint32_t argb = 0, unit = 0;
            // In the first conic argument everything after "from" or "at" is taken here, so the
            // percentages of the centre do not reach the position branch below.
            if (kind == GRADIENT_CONIC && segment == 0 &&
                (is_word(item, "from") || is_word(item, "at") || from_mode || at_mode)) {
                if (is_word(item, "from")) {
                    from_mode = true, at_mode = false;
                } else if (is_word(item, "at")) {
                    at_mode = true, from_mode = false;
                } else if (from_mode && value_angle(item, &a)) {
                    s.gradient_angle = clamp_style_number(a);
                }
                direction = true;
            } else if (kind != GRADIENT_CONIC && segment == 0 && cvk::is(item, cvk::DIMENSION) &&
                       (chain_is_word(item->unit, "deg", 3) || chain_is_word(item->unit, "turn", 4))) {
                double num = number_of(item);
                // 90deg and 0.25turn both give PI / 2.
                a = chain_is_word(item->unit, "deg", 3) ? num * PI / 180 : num * 2 * PI;
                s.gradient_angle = clamp_style_number(a);
                direction = true;
            } else if (segment == 0 && is_word(item, "to")) {
                to = true;
                direction = true;
            } else if (segment == 0 && to &&
                       (is_word(item, "top") || is_word(item, "bottom") || is_word(item, "left") ||
                        is_word(item, "right"))) {
                if (is_word(item, "top")) v = -1;
                else if (is_word(item, "bottom")) v = 1;
                else if (is_word(item, "left")) h = -1;
                else h = 1;
            } else if (is_current_color(item) || parse_color_value(item, &argb)) {
                // currentcolor is resolved here, so s.colors[0] must already be set when the
                // gradient is parsed.
                color = is_current_color(item) ? s.colors[0] : argb;
                has_color = true;
                // Only the position count restarts, not pos: in "20% red" the position comes first
                // and must last until the comma.
                positions = 0;
            } else {
                double p = 0;
                uint32_t f = 0;
                bool ok = true;
                if (cvk::is(item, cvk::PERCENTAGE)) {
                    p = number_of(item) / 100;
                    f = 1;
                } else if (kind == GRADIENT_CONIC && value_angle(item, &a)) {
                    // A conic angle becomes a fraction of the full turn, so 90deg is stored as
                    // 0.25, just like 25%.
                    p = a / (2 * PI);
                    f = 1;
                } else if (parse_length(item, &px, &unit, em, rem) && unit == UNIT_PX) {
                    p = px;
                } else {
                    ok = false;  // shape and size words, radial positions and the like
                }
                if (ok) {
                    // A colour with two positions gives two stops.
                    if (has_color && positions > 0) emit_stop(s, color, pos, frac);
                    // In "red 10% 30%" the second position first emits red at 0.1, then replaces
                    // it and is emitted at the comma.
                    pos = p;
                    frac = f;
                    positions++;
                }
            }
            continue;
        }
        // A first argument that held a direction gives no stop; an argument without a colour, such
        // as a radial shape, is dropped as well.
        if (segment == 0 && direction) {
            if (to) s.gradient_angle = side_angle(h, v);
        } else if (has_color) {
            emit_stop(s, color, pos, frac);
        }
        segment++;
        has_color = false;
        direction = false;
        color = 0;
        pos = -1;
        frac = 0;
        positions = 0;
    }
    // Fewer than two stops make no gradient; the kind is reset, but the other fields keep what was
    // parsed.
    if (s.gradient_count < 2) s.gradient_kind = GRADIENT_NONE;
}

}  // namespace cascade
