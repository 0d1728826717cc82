// Colours: hexadecimal notation, the named colours, rgb()/rgba() and hsl()/hsla().
#include "css/cascade_cv.h"
#include "css/color_data.h"
#include "css/cascade_values.h"

namespace cascade {

namespace {

constexpr uint32_t MAX_CHANNELS = 4;

// The values of a colour function, each with the kind of token it came from.
struct Channels {
    double vals[MAX_CHANNELS];
    bool pct[MAX_CHANNELS];
    int32_t count;
};

// The fourth value of rgb() or hsl(): a percentage is that share of opaque (50% is half
// transparent, as 0.5 is), a number is the alpha itself; both are limited to 0..1.
inline uint32_t alpha_of(double a, bool pct) {
    double x = pct ? a / 100 : a;
    x = x < 0 ? 0 : x > 1 ? 1 : x;
    return clamp255(x * 255);
}

inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Reads the bare numbers of a colour function's items; false when an item is not allowed or
// there are more than four values. hsl also accepts deg dimensions for the hue.
bool channel_values(const Cv* fn, bool hsl, Channels& out) {
    uint64_t n = cvk::count(fn);
    out.count = 0;
    for (uint64_t i = 0; i < n; i++) {
        const Cv* k = cvk::kid(fn, i);
        uint32_t kind = cvk::kind(k);
        if (kind == cvk::WHITESPACE || kind == cvk::COMMA || is_solidus(k)) continue;
        bool ok = kind == cvk::NUMBER || kind == cvk::PERCENTAGE ||
                  (hsl && kind == cvk::DIMENSION && chain_is_word(k->unit, "deg", 3));
        if (!ok || out.count == int32_t(MAX_CHANNELS)) return false;
        out.vals[out.count] = number_of(k);
        out.pct[out.count] = kind == cvk::PERCENTAGE;
        out.count++;
    }
    return true;
}

}  // namespace

uint32_t clamp255(double x) {
    if (x <= 0) return 0;
    if (x >= 255) return 255;
    if (x != x) return 0;  // NaN: the neutral channel value
    return uint32_t(x + 0.5);
}

uint32_t hex_value(uint32_t cp) {
    if (cp >= '0' && cp <= '9') return cp - '0';
    if (cp >= 'A' && cp <= 'F') return cp - 'A' + 10;
    if (cp >= 'a' && cp <= 'f') return cp - 'a' + 10;
    return 16;
}

bool parse_hex_color(const Chain* text, uint32_t* argb) {
    uint64_t n = node::chain_len(text);
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    uint32_t d[8];
    for (uint64_t i = 0; i < n; i++) {
        d[i] = hex_value(node::chain_at(text, i));
        if (d[i] >= 16) return false;
    }
    uint32_t c[4] = {0, 0, 0, 255};
    if (n <= 4) {
        for (uint64_t i = 0; i < n; i++) c[i] = d[i] * 17;
    } else {
        for (uint64_t i = 0; i < n / 2; i++) c[i] = d[2 * i] << 4 | d[2 * i + 1];
    }
    *argb = pack(c[3], c[0], c[1], c[2]);
    return true;
}

// The 148 named colours of CSS Color 4 and "transparent"; names are ASCII case-insensitive.
bool named_color(const Cv* v, uint32_t* argb) {
    if (!cvk::is(v, cvk::IDENT)) return false;
    const uint64_t n = node::chain_len(v->value);
    if (chain_is_word(v->value, "transparent", 11)) {
        *argb = 0x00000000u;
        return true;
    }
    if (n < 3 || n > color_data::NAME_MAX) return false;
    uint8_t lower[color_data::NAME_MAX];
    ChainCursor cur;
    node::lauf_start(cur, v->value);
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t u = node::lauf_zeichen(cur);
        if (u >= 0x80) return false;
        lower[i] = uint8_t(u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    uint32_t c = 0;
    if (!color_data::suchen(lower, n, c)) return false;
    *argb = c;
    return true;
}

bool parse_rgb_function(const Cv* v, uint32_t* argb) {
    if (!is_fn(v, "rgb") && !is_fn(v, "rgba")) return false;
    Channels c;
    if (!channel_values(v, false, c) || c.count < 3) return false;
    uint32_t rgb[3];
    for (uint32_t i = 0; i < 3; i++) rgb[i] = clamp255(c.pct[i] ? c.vals[i] * 255 / 100 : c.vals[i]);
    uint32_t a = c.count == 4 ? alpha_of(c.vals[3], c.pct[3]) : 255;
    *argb = pack(a, rgb[0], rgb[1], rgb[2]);
    return true;
}

double hue_to_rgb(double p, double q, double t) {
    // Bounded: a hue far outside [0, 1] is first reduced by its whole turns.
    if (t < -1 || t > 2) {
        // At 2^52 and beyond every double is whole, so nothing of a turn is left.
        constexpr double WHOLE = 4503599627370496.0;
        t = (t >= WHOLE || t <= -WHOLE) ? 0 : t - double(int64_t(t));
    }
    while (t < 0) t += 1;
    while (t > 1) t -= 1;
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

bool parse_hsl_function(const Cv* v, uint32_t* argb) {
    if (!is_fn(v, "hsl") && !is_fn(v, "hsla")) return false;
    Channels c;
    if (!channel_values(v, true, c) || c.count < 3) return false;
    const double* vals = c.vals;
    auto unit = [](double x) { return x < 0 ? 0.0 : x > 1 ? 1.0 : x; };
    double hue = vals[0] / 360;
    // From 2^52 on a hue is a whole number of turns; adding a third there would be lost to rounding.
    if (hue >= 4503599627370496.0 || hue <= -4503599627370496.0) hue = 0;
    double sat = unit(vals[1] / 100);
    double light = unit(vals[2] / 100);
    double q = light <= 0.5 ? light * (sat + 1) : light + sat - light * sat;
    double p = 2 * light - q;
    uint32_t r = clamp255(hue_to_rgb(p, q, hue + 1.0 / 3.0) * 255);
    uint32_t g = clamp255(hue_to_rgb(p, q, hue) * 255);
    uint32_t b = clamp255(hue_to_rgb(p, q, hue - 1.0 / 3.0) * 255);
    uint32_t a = c.count == 4 ? alpha_of(vals[3], c.pct[3]) : 255;
    *argb = pack(a, r, g, b);
    return true;
}

bool parse_color_value(const Cv* v, uint32_t* argb) {
    if (!v) return false;
    if (v->kind == cvk::HASH) return parse_hex_color(v->value, argb);
    if (v->kind == cvk::FUNCTION) return parse_rgb_function(v, argb) || parse_hsl_function(v, argb);
    return named_color(v, argb);
}

bool parse_color_or_current(const Cv* v, uint32_t current, uint32_t* argb) {
    if (is_current_color(v)) {
        *argb = current;
        return true;
    }
    return parse_color_value(v, argb);
}

}  // namespace cascade
