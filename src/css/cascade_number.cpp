// Numbers of numeric tokens, length unit factors, angles, function arguments and the integer rule.
#include "css/cascade_cv.h"
#include "css/cascade_values.h"

namespace cascade {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double INTEGER_LIMIT = 1e9;
// An exponent stops taking digits once it reaches this, so it never exceeds 999.
constexpr uint32_t EXPONENT_STOP = 100;

inline bool digit(uint32_t u) { return u >= '0' && u <= '9'; }

constexpr double LARGEST = 1.7976931348623157e308;

}  // namespace

double finite_value(double x) {
    if (x != x) return 0;
    if (x > LARGEST) return LARGEST;
    if (x < -LARGEST) return -LARGEST;
    return x;
}

// The tokenizer has checked the syntax already; this only sums the digits. Digits are added one
// by one (not correctly rounded) so that every reader of a number gives the same value.
double chain_number(const Chain* text) {
    uint64_t n = node::chain_len(text);
    if (n == 0) return 0;
    ChainCursor cur;
    node::lauf_start(cur, text);
    uint64_t i = 0;
    uint32_t u = node::lauf_zeichen(cur);
    double sign = 1;
    auto next = [&]() {
        i++;
        u = i < n ? node::lauf_zeichen(cur) : 0;
    };
    if (u == '-') {
        sign = -1;
        next();
    } else if (u == '+') {
        next();
    }
    double value = 0;
    while (i < n && digit(u)) {
        value = value * 10 + double(u - '0');
        next();
    }
    if (i < n && u == '.') {
        next();
        double scale = 0.1;
        while (i < n && digit(u)) {
            value = value + double(u - '0') * scale;
            scale = scale * 0.1;
            next();
        }
    }
    value = value * sign;
    if (i < n && (u == 'e' || u == 'E')) {
        next();
        bool negative = false;
        if (i < n && u == '-') {
            negative = true;
            next();
        } else if (i < n && u == '+') {
            next();
        }
        uint32_t e = 0;
        while (i < n && digit(u)) {
            if (e < EXPONENT_STOP) e = e * 10 + (u - '0');
            next();
        }
        // Once the value is 0 or infinite, further steps change nothing.
        for (uint32_t k = 0; k < e && value != 0 && value - value == 0; k++)
            value = negative ? value / 10 : value * 10;
    }
    // A long digit run or a large exponent overflows; what is stored must stay finite.
    return finite_value(value);
}

double number_of(const Cv* v) { return chain_number(cvk::text(v)); }

double unit_factor(const Cv* v, uint8_t* recognised, double em, double rem) {
    *recognised = 1;
    const Chain* u = cvk::unit(v);
    uint64_t n = node::chain_len(u);
    if (n == 2) {
        if (chain_is_word(u, "px", 2)) return 1;
        if (chain_is_word(u, "pt", 2)) return 96.0 / 72.0;
        if (chain_is_word(u, "pc", 2)) return 16;
        if (chain_is_word(u, "in", 2)) return 96;
        if (chain_is_word(u, "cm", 2)) return 96.0 / 2.54;
        if (chain_is_word(u, "mm", 2)) return 96.0 / 25.4;
        if (chain_is_word(u, "em", 2)) return em;
    }
    if (n == 3 && chain_is_word(u, "rem", 3)) return rem;
    if (n == 2) {
        if (chain_is_word(u, "ex", 2)) return em * 0.5;
        if (chain_is_word(u, "ch", 2)) return em * 0.5;
    }
    double w = viewport_w(), h = viewport_h();
    // An unset viewport, or one that is not a finite size, gives no viewport units.
    if (w > 0 && h > 0 && w <= LARGEST && h <= LARGEST) {
        if (chain_is_word(u, "vw", 2)) return w / 100;
        if (chain_is_word(u, "vh", 2)) return h / 100;
        if (chain_is_word(u, "vmin", 4)) return (h > w ? w : h) / 100;
        if (chain_is_word(u, "vmax", 4)) return (w > h ? w : h) / 100;
    }
    *recognised = 0;
    return 0;
}

bool font_size_keyword(const Cv* v, double* px) {
    struct Size {
        const char* word;
        uint8_t len;
        uint8_t px;
    };
    static constexpr Size sizes[] = {{"xx-small", 8, 9}, {"x-small", 7, 10}, {"small", 5, 13},   {"medium", 6, 16},
                                     {"large", 5, 18},   {"x-large", 7, 24}, {"xx-large", 8, 32}};
    for (const Size& s : sizes) {
        if (is_ident_word(v, s.word, s.len)) {
            *px = s.px;
            return true;
        }
    }
    return false;
}

// --- Function arguments ---

uint64_t fn_arg_count(const Cv* fn) {
    uint64_t n = cvk::count(fn), commas = 0;
    bool pending = false;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* k = cvk::kid(fn, i);
        if (cvk::is(k, cvk::COMMA)) {
            commas++;
            pending = false;
        } else if (!cvk::is_ws(k)) {
            pending = true;
        }
    }
    return pending ? commas + 1 : commas;
}

const Cv* fn_arg(const Cv* fn, uint64_t i) {
    uint64_t n = cvk::count(fn), commas = 0;
    for (uint64_t k = 0; k < n; k++) {
        const Cv* item = cvk::kid(fn, k);
        if (cvk::is(item, cvk::COMMA)) {
            commas++;
            if (commas > i) return nullptr;
        } else if (!cvk::is_ws(item) && commas == i) {
            return item;
        }
    }
    return nullptr;
}

// --- Angles and integers ---

bool value_angle(const Cv* v, double* rad) {
    if (!v) return false;
    if (v->kind == cvk::NUMBER) {
        if (number_of(v) != 0) return false;
        *rad = 0;
        return true;
    }
    if (v->kind != cvk::DIMENSION) return false;
    double n = number_of(v);
    const Chain* u = v->unit;
    double r;
    if (chain_is_word(u, "deg", 3)) r = n * PI / 180;
    else if (chain_is_word(u, "rad", 3)) r = n;
    else if (chain_is_word(u, "grad", 4)) r = n * PI / 200;
    else if (chain_is_word(u, "turn", 4)) r = n * 2 * PI;
    else return false;
    *rad = finite_value(r);  // the largest numbers times pi overflow
    return true;
}

double trunc_to_integer(double x) {
    if (x > INTEGER_LIMIT) return INTEGER_LIMIT;
    if (x < -INTEGER_LIMIT) return -INTEGER_LIMIT;
    if (x != x) return 0;  // NaN has no integer; 0 is the neutral value
    return double(int64_t(x));
}

double scale_em(const Cv* v, double def, double em, double rem) {
    if (!cvk::is(v, cvk::DIMENSION)) return def;
    uint8_t ok = 0;
    double f = unit_factor(v, &ok, em, rem);
    return ok ? finite_value(number_of(v) * f) : def;
}

}  // namespace cascade
