// Whole lengths and percentages as the length slots of a style hold them, resolved to px when read.
// Every value handed out is finite: a math function's infinity or an overflowing product becomes
// the largest finite value, so no later conversion meets NaN or infinity.
#include "css/cascade_cv.h"
#include "css/cascade_values.h"

namespace cascade {

namespace {
// Font-size bases of the border-width reader, which the cascade also calls without an element.
constexpr double BORDER_EM = 16;
constexpr double BORDER_REM = 16;
}  // namespace

bool parse_length(const Cv* v, double* px, uint32_t* unit, double em, double rem) {
    if (!v) return false;
    switch (v->kind) {
        case cvk::FUNCTION: {
            if (!is_calc_function(v)) return false;
            CalcValue c = calc_of(v, 0, em, rem);
            if (!c.valid || c.has_pct) return false;
            if (c.has_len) {
                *px = finite_value(c.len);
                *unit = UNIT_PX;
                return true;
            }
            if (c.num != 0) return false;
            *px = 0;
            *unit = UNIT_PX;
            return true;
        }
        case cvk::DIMENSION: {
            uint8_t ok = 0;
            double f = unit_factor(v, &ok, em, rem);
            if (!ok) return false;
            *px = finite_value(f * number_of(v));  // 1e308in overflows
            *unit = UNIT_PX;
            return true;
        }
        case cvk::PERCENTAGE:
            *px = number_of(v);
            *unit = UNIT_PCT;
            return true;
        case cvk::NUMBER:
            if (number_of(v) != 0) return false;
            *px = 0;
            *unit = UNIT_PX;
            return true;
        default:
            return false;
    }
}

bool parse_length_full(const Cv* v, double* px, double* pct, uint32_t* unit, double em, double rem) {
    *pct = 0;
    if (!is_calc_function(v)) return parse_length(v, px, unit, em, rem);
    CalcValue c = calc_of(v, 0, em, rem);
    if (!c.valid) return false;
    if (!c.has_len && !c.has_pct) {
        if (c.num != 0) return false;
        *px = 0;
        *unit = UNIT_PX;
        return true;
    }
    if (c.has_len && c.has_pct) {
        *px = finite_value(c.len);
        *pct = finite_value(c.pct);
        *unit = UNIT_PX_PCT;
        return true;
    }
    if (c.has_pct) {
        *px = finite_value(c.pct);
        *unit = UNIT_PCT;
        return true;
    }
    *px = finite_value(c.len);
    *unit = UNIT_PX;
    return true;
}

bool parse_border_width(const Cv* v, double* px, uint32_t* unit) {
    double w = -1;
    if (is_word(v, "thin")) w = 1;
    else if (is_word(v, "medium")) w = 3;
    else if (is_word(v, "thick")) w = 5;
    if (w >= 0) {
        *px = w;
        *unit = UNIT_PX;
        return true;
    }
    return parse_length(v, px, unit, BORDER_EM, BORDER_REM);
}

}  // namespace cascade
