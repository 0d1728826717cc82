// Transform lists, transform-origin and the 2D matrix of a transform list. The 3D functions are
// flattened onto 2D operations: a rotation about x or y becomes its orthographic shadow, a scale
// of sx and sy; depth translations and perspective change nothing.
#include "css/cascade_cv.h"
#include "css/cascade_paint.h"
#include "foundation/math.h"

namespace cascade {

namespace {

constexpr double PI = 3.141592653589793;
// Below this the cosine of a skew angle counts as zero: a skew by 90 degrees shears by nothing.
constexpr double TAN_POLE = 1e-9;

// The sine of the angle plus a quarter turn. Near 90 degrees the result may be a tiny nonzero
// number rather than exactly 0, which is why tan_of tests against a small band around zero and not
// for equality.
double cos_of(double a) { return math::sin(a + PI / 2); }

// The argument kinds of the transform functions; each answers false for anything else.
bool arg_length(const Cv* fn, uint64_t i, double* v, uint32_t* unit, double em, double rem) {
    // Parsed into locals first: v and unit are written only on success, so a caller's defaults
    // survive a refused argument. The unit is kept beside the value because a percentage can't be
    // resolved until transform_matrix knows the box size.
    double px = 0;
    uint32_t u = 0;
    if (!parse_length(fn_arg(fn, i), &px, &u, em, rem)) return false;
    *v = clamp_style_number(px);
    *unit = u;
    return true;
}

// Scale factors may be written either way: 50% and 0.5 both arrive as 0.5.
bool arg_factor(const Cv* fn, uint64_t i, double* v) {
    double f = 0;
    if (!number_or_percent(fn_arg(fn, i), &f)) return false;
    *v = clamp_style_number(f);
    return true;
}

bool arg_angle(const Cv* fn, uint64_t i, double* v) {
    double a = 0;
    if (!value_angle(fn_arg(fn, i), &a)) return false;
    *v = clamp_style_number(a);
    return true;
}

// Stricter than arg_factor: a percentage is refused, so matrix entries and rotate3d axis
// components must be bare numbers.
bool arg_number(const Cv* fn, uint64_t i, double* v) {
    const Cv* a = fn_arg(fn, i);
    if (!cvk::is(a, cvk::NUMBER)) return false;
    *v = clamp_style_number(number_of(a));
    return true;
}

// One function of the list into slots 6k..6k+5; false when the function or its arguments are not
// understood.
bool transform_function(const Cv* fn, Style& s, uint32_t k, double em, double rem) {
    // k must be below TRANSFORM_MAX; value_transform checks that before calling. Each branch reads
    // its arguments into locals and writes the slots last, so a function that is refused leaves
    // its own slots as they were.
    double* a = &s.transform_arg[k * TRANSFORM_ARGS];
    uint32_t* u = &s.transform_arg_unit[k * TRANSFORM_ARGS];
    uint32_t& op = s.transform_op[k];
    uint64_t argc = fn_arg_count(fn);
    // Marks only the slots the operation uses as unitless. The remaining slots may still hold
    // values from an earlier transform; that is harmless as long as transform_matrix reads no more
    // slots for an operation than are filled here.
    auto plain = [&](uint32_t code, uint32_t used) {
        op = code;
        for (uint32_t i = 0; i < used; i++) u[i] = UNIT_NUMBER;
    };
    auto scale2 = [&](double sx, double sy) {
        plain(TOP_SCALE, 2);
        a[0] = sx;
        a[1] = sy;
    };

    if (is_fn(fn, "translate") || is_fn(fn, "translate3d")) {
        double x = 0, y = 0;
        uint32_t ux = UNIT_PX, uy = UNIT_PX;
        if (!arg_length(fn, 0, &x, &ux, em, rem)) return false;
        // With one argument y stays at 0 px. The third argument of translate3d is never read.
        if (argc >= 2 && !arg_length(fn, 1, &y, &uy, em, rem)) return false;
        op = TOP_TRANSLATE;
        a[0] = x, u[0] = ux, a[1] = y, u[1] = uy;
        return true;
    }
    if (is_fn(fn, "translateX") || is_fn(fn, "translateY")) {
        double v = 0;
        uint32_t uv = UNIT_PX;
        if (!arg_length(fn, 0, &v, &uv, em, rem)) return false;
        bool y = is_fn(fn, "translateY");
        op = TOP_TRANSLATE;
        a[0] = y ? 0 : v, u[0] = y ? UNIT_PX : uv;
        a[1] = y ? v : 0, u[1] = y ? uv : UNIT_PX;
        return true;
    }
    // Stored as a translation by zero, so the function still takes up one of the TRANSFORM_MAX
    // places although it leaves the matrix unchanged.
    if (is_fn(fn, "translateZ") || is_fn(fn, "perspective")) {
        op = TOP_TRANSLATE;
        a[0] = 0, u[0] = UNIT_PX, a[1] = 0, u[1] = UNIT_PX;
        return true;
    }
    if (is_fn(fn, "scale")) {
        double sx = 0, sy = 0;
        if (!arg_factor(fn, 0, &sx)) return false;
        // A single factor scales both axes: scale(2) stores 2 and 2, while scale(2, 3) overwrites
        // the copy with 3.
        sy = sx;
        if (argc >= 2 && !arg_factor(fn, 1, &sy)) return false;
        scale2(sx, sy);
        return true;
    }
    if (is_fn(fn, "scaleX") || is_fn(fn, "scaleY")) {
        double f = 0;
        if (!arg_factor(fn, 0, &f)) return false;
        if (is_fn(fn, "scaleX")) scale2(f, 1);
        else scale2(1, f);
        return true;
    }
    if (is_fn(fn, "scale3d")) {
        double sx = 0, sy = 0;
        if (!arg_factor(fn, 0, &sx) || !arg_factor(fn, 1, &sy)) return false;
        scale2(sx, sy);
        return true;
    }
    if (is_fn(fn, "scaleZ")) {
        scale2(1, 1);
        return true;
    }
    if (is_fn(fn, "rotate") || is_fn(fn, "rotateZ")) {
        double r = 0;
        if (!arg_angle(fn, 0, &r)) return false;
        plain(TOP_ROTATE, 1);
        a[0] = r;
        return true;
    }
    if (is_fn(fn, "rotateX") || is_fn(fn, "rotateY")) {
        double r = 0;
        if (!arg_angle(fn, 0, &r)) return false;
        // Turning about x foreshortens the height, turning about y the width. rotateX(60deg)
        // stores the factors 1 and 0.5; beyond 90 degrees the cosine is negative and the box
        // appears mirrored.
        if (is_fn(fn, "rotateX")) scale2(1, cos_of(r));
        else scale2(cos_of(r), 1);
        return true;
    }
    if (is_fn(fn, "rotate3d")) {
        double x = 0, y = 0, z = 0, r = 0;
        if (argc != 4 || !arg_number(fn, 0, &x) || !arg_number(fn, 1, &y) || !arg_number(fn, 2, &z) ||
            !arg_angle(fn, 3, &r))
            return false;
        double ax = math::fabs(x), ay = math::fabs(y), az = math::fabs(z);
        // An oblique axis is reduced to its largest component by magnitude, with ties going to z
        // first and then to x. The axis (1, 1, 0) is thus handled like rotateX, and (0, 2, 1) like
        // rotateY.
        if (az >= ax && az >= ay) {
            plain(TOP_ROTATE, 1);
            // Turning by r about an axis that points the other way equals turning by -r about z.
            a[0] = z < 0 ? -r : r;
        } else if (ay <= ax) {
            scale2(1, cos_of(r));
        } else {
            scale2(cos_of(r), 1);
        }
        return true;
    }
    if (is_fn(fn, "skew") || is_fn(fn, "skewX") || is_fn(fn, "skewY")) {
        double r0 = 0, r1 = 0;
        if (!arg_angle(fn, 0, &r0)) return false;
        // Only skew reads a second angle; when it is missing, r1 stays 0 and the y axis is not
        // sheared.
        if (is_fn(fn, "skew") && argc >= 2 && !arg_angle(fn, 1, &r1)) return false;
        plain(TOP_SKEW, 2);
        bool y = is_fn(fn, "skewY");
        a[0] = y ? 0 : r0;
        a[1] = y ? r0 : r1;
        return true;
    }
    if (is_fn(fn, "matrix")) {
        double m[6];
        if (argc != 6) return false;
        // All six numbers are checked before any slot is written.
        for (uint32_t i = 0; i < 6; i++)
            if (!arg_number(fn, i, &m[i])) return false;
        plain(TOP_MATRIX, 6);
        for (uint32_t i = 0; i < 6; i++) a[i] = m[i];
        return true;
    }
    if (is_fn(fn, "matrix3d")) {
        double m[16];
        if (argc != 16) return false;
        for (uint32_t i = 0; i < 16; i++)
            if (!arg_number(fn, i, &m[i])) return false;
        // The last entry divides all the others; a zero is replaced by 1 so that the division
        // stays defined.
        double w = m[15] == 0 ? 1 : m[15];
        // The sixteen numbers come column by column, so these are the x and y parts of the first,
        // second and fourth columns, in the order of matrix(). With m[12] = 40 and w = 2, the
        // stored x translation is 20.
        static constexpr uint32_t pick[6] = {0, 1, 4, 5, 12, 13};
        plain(TOP_MATRIX, 6);
        // A tiny w can push a quotient past the clamp; it is clamped again after the division.
        for (uint32_t i = 0; i < 6; i++) a[i] = clamp_style_number(m[pick[i]] / w);
        return true;
    }
    // An unknown name makes value_transform refuse the whole list.
    return false;
}

// NaN becomes 0 and an infinity the largest value the style keeps, so a matrix is always finite.
double finite_entry(double x) { return clamp_style_number(x); }

}  // namespace

bool number_or_percent(const Cv* v, double* out) {
    if (cvk::is(v, cvk::NUMBER)) {
        *out = number_of(v);
        return true;
    }
    if (cvk::is(v, cvk::PERCENTAGE)) {
        *out = number_of(v) / 100;
        return true;
    }
    return false;
}

// Takes radians. The pole is tested on both sides because the cosine changes sign there; without
// the test, a skew close to 90 degrees would give an enormous entry.
double tan_of(double x) {
    double c = cos_of(x);
    if (c > -TAN_POLE && c < TAN_POLE) return 0;
    return math::sin(x) / c;
}

bool value_transform(const Cv* value, Style& s, double em, double rem) {
    if (is_ident_none(non_ws_at(value, 0))) {
        s.transform_count = 0;
        s.has_transform = 0;
        return true;
    }
    // Counts stored functions, not list items, since whitespace items sit between the functions
    // and must not use up slots.
    uint32_t stored = 0;
    uint64_t n = wert_count(value);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = wert_at(value, i);
        if (cvk::is_ws(item)) continue;
        if (!cvk::is(item, cvk::FUNCTION)) return false;
        // Leaving the loop here means that whatever follows is not validated either.
        if (stored == TRANSFORM_MAX) break;  // a longer list keeps its first eight functions
        if (!transform_function(item, s, stored, em, rem)) return false;
        stored++;
    }
    // Set only once the loop has ended without a refusal. A value with no functions at all is
    // accepted and counts as no transform.
    s.transform_count = stored;
    s.has_transform = stored > 0 ? 1 : 0;
    return true;
}

void value_transform_origin(const Cv* value, Style& s, double em, double rem) {
    // Both axes start at the centre, so an axis the value doesn't mention stays at 50%. Items that
    // match no branch below are skipped and do not advance slot.
    double v[2] = {50, 50};
    uint32_t u[2] = {UNIT_PCT, UNIT_PCT};
    uint32_t slot = 0;
    uint64_t n = wert_count(value);
    for (uint64_t i = 0; i < n && slot < 2; i++) {
        const Cv* item = wert_at(value, i);
        if (cvk::is_ws(item)) continue;
        double px = 0;
        uint32_t unit = 0;
        if (is_word(item, "left") || is_word(item, "right")) {
            v[0] = is_word(item, "left") ? 0 : 100;
            u[0] = UNIT_PCT;
            // The horizontal keyword has its fixed place, and the next length belongs to the
            // vertical axis: "left 20px" gives 0% and 20px.
            slot = 1;
        } else if (is_word(item, "top") || is_word(item, "bottom")) {
            v[1] = is_word(item, "top") ? 0 : 100;
            u[1] = UNIT_PCT;
            // As the first item, "top" leaves the loop running so that a following "left" can
            // still set the horizontal axis; as the second item it completes the pair and ends the
            // loop.
            slot = slot > 0 ? 2 : 1;
        } else if (is_word(item, "center")) {
            v[slot] = 50;
            u[slot] = UNIT_PCT;
            slot++;
        } else if (parse_length(item, &px, &unit, em, rem)) {
            v[slot] = clamp_style_number(px);
            u[slot] = unit;
            slot++;
        }
    }
    for (uint32_t k = 0; k < 2; k++) {
        s.transform_origin[k] = v[k];
        s.transform_origin_unit[k] = u[k];
    }
}

// A point maps to x' = m[0]x + m[2]y + m[4] and y' = m[1]x + m[3]y + m[5]. Width and height serve
// only to resolve percentage translations. The transform origin is not applied here, so m is
// relative to whatever origin the caller uses.
void transform_matrix(double* m, const Style* s, double width, double height) {
    m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = 0, m[5] = 0;
    if (!s) return;
    // The count is limited again here so that a larger value in the style cannot lead the loop
    // past the slots.
    uint32_t count = s->transform_count < TRANSFORM_MAX ? s->transform_count : TRANSFORM_MAX;
    for (uint32_t k = 0; k < count; k++) {
        const double* a = &s->transform_arg[k * TRANSFORM_ARGS];
        const uint32_t* u = &s->transform_arg_unit[k * TRANSFORM_ARGS];
        // Starts as the identity, so each case sets only the entries it changes and an unknown
        // operation has no effect.
        double l[6] = {1, 0, 0, 1, 0, 0};
        switch (s->transform_op[k]) {
            case TOP_TRANSLATE:
                // Percentages refer to the box itself: 50% of a width of 200 moves by 100. Values
                // in other units are used as stored.
                l[4] = u[0] == UNIT_PCT ? a[0] * width / 100 : a[0];
                l[5] = u[1] == UNIT_PCT ? a[1] * height / 100 : a[1];
                break;
            case TOP_SCALE:
                l[0] = a[0];
                l[3] = a[1];
                break;
            case TOP_ROTATE: {
                double c = cos_of(a[0]), sn = math::sin(a[0]);
                // A quarter turn gives about {0, 1, -1, 0}, which carries (1, 0) to (0, 1):
                // clockwise where y points down.
                l[0] = c, l[1] = sn, l[2] = -sn, l[3] = c;
                break;
            }
            case TOP_SKEW:
                // The indices cross over: the second angle shifts y in proportion to x, the first
                // shifts x in proportion to y.
                l[1] = tan_of(a[1]);
                l[2] = tan_of(a[0]);
                break;
            case TOP_MATRIX:
                for (uint32_t i = 0; i < 6; i++) l[i] = a[i];
                break;
            default:
                break;
        }
        // The product is m times l, so later functions act inside the coordinates set up by
        // earlier ones. translate(100px) scale(2) takes x = 10 to 120; in the reverse order it
        // goes to 220. The separate array is needed because each entry of m is read for more than
        // one result.
        double r[6];
        r[0] = m[0] * l[0] + m[2] * l[1];
        r[1] = m[1] * l[0] + m[3] * l[1];
        r[2] = m[0] * l[2] + m[2] * l[3];
        r[3] = m[1] * l[2] + m[3] * l[3];
        r[4] = m[4] + m[0] * l[4] + m[2] * l[5];
        r[5] = m[5] + m[1] * l[4] + m[3] * l[5];
        // Kept finite at every step: the animation engine writes these fields too, and box sizes
        // come from layout, so nothing guarantees finite inputs here.
        for (uint32_t i = 0; i < 6; i++) m[i] = finite_entry(r[i]);
    }
}

}  // namespace cascade
