/*
 * Fills the built-in palettes and computes the colours that follow from an accent. accent_derive
 * reads the page, text and dark fields, so the set must be filled first; its choice rests on
 * contrast, which runs through luminance, lin and the series in ln_von and e_pow. farben_thema
 * passes six colours of a fresh palette on to the internal pages.
 */
#include "chrome/theme.h"

namespace theme {
namespace {

constexpr double LN2 = 0.6931471805599453;

// The index is the only link between table and field, so LIGHT and DARK must keep this order; a
// table of another length does not compile.
void fill(ColorSet& s, const uint32_t (&c)[12], uint8_t dark) {
    s.page = c[0];
    s.bar = c[1];
    s.raised = c[2];
    s.hover = c[3];
    s.feld = c[4];
    s.sep = c[5];
    s.fg = c[6];
    s.fg_dim = c[7];
    s.auf_akzent = c[8];
    s.akzent = c[9];
    s.auswahl = c[10];
    s.err = c[11];
    s.dunkel = dark;
}

constexpr uint32_t LIGHT[12] = {0xffffff, 0xf0f1f2, 0xffffff, 0xd7d9dd, 0xffffff, 0xdbdde1,
                                0x1c1e22, 0x595e69, 0xffffff, 0x1569d5, 0xccdef6, 0xc5221f};
constexpr uint32_t DARK[12] = {0x101113, 0x1a1b1e, 0x232529, 0x2f3237, 0x090a0b, 0x2d2f34,
                               0xecedee, 0x9ea1a9, 0x101113, 0x8ab4f8, 0x3b4a63, 0xff5c5c};

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ColorSet& colors_light(ColorSet& s) {
    fill(s, LIGHT, 0);
    return s;
}

ColorSet& colors_dark(ColorSet& s) {
    fill(s, DARK, 1);
    return s;
}

double ln_von(double x) {
    if (x <= 0.0) return -30.0;
    int64_t k = 0;
    double m = x;
    // Bounded: a finite double halves at most about 1100 times.
    while (m > 2.0 && k < 2000) {
        m = m / 2.0;
        k++;
    }
    while (m < 0.5 && k > -2000) {
        m = m * 2.0;
        k--;
    }
    // With x = m * 2^k and m in 0.5..2, ln m is 2(s + s^3/3 + s^5/5 + ...). |s| is at most 1/3, so
    // each power shrinks at least ninefold. For x = 8, m = 2 and k = 2 give ln 2 + 2 ln 2.
    double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    double sum = s, term = s, div = 3.0;
    for (int i = 0; i < 12; i++) {
        term = term * s2;
        sum = sum + term / div;
        div = div + 2.0;
    }
    return 2.0 * sum + double(k) * LN2;
}

double e_pow(double x) {
    if (x != x) return x;
    int64_t k = 0;
    // Takes out k times ln 2 so that the series sees a small rest: x = 2 gives k = 2 and 0.614,
    // and e^0.614 * 4 is about 7.389. The bound on k ends the loop for infinity.
    while (x > LN2 && k < 2000) {
        x = x - LN2;
        k++;
    }
    while (x < -LN2 && k > -2000) {
        x = x + LN2;
        k--;
    }
    double sum = 1.0, term = 1.0;
    for (int i = 1; i <= 13; i++) {
        term = term * x / double(i);
        sum = sum + term;
    }
    double f = 1.0;
    if (k >= 0)
        for (int64_t i = 0; i < k; i++) f = f * 2.0;
    else
        for (int64_t i = 0; i < -k; i++) f = f / 2.0;
    return sum * f;
}

double hoch24(double x) {
    if (x <= 0.0) return 0.0;
    return e_pow(2.4 * ln_von(x));
}

double lin(double c) {
    // The sRGB curve is linear near black: channel value 10 (0.039) is divided, 11 (0.043) takes
    // the power.
    if (c <= 0.04045) return c / 12.92;
    return hoch24((c + 0.055) / 1.055);
}

double luminance(uint32_t rgb) {
    double r = lin(double((rgb >> 16) & 255) / 255.0);
    double g = lin(double((rgb >> 8) & 255) / 255.0);
    double b = lin(double(rgb & 255) / 255.0);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double contrast(uint32_t a, uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter and the result is at
    // least 1; black on white gives 21.
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    if (w > 1000) w = 1000;
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        // Subtracts the smaller from the larger since the values are unsigned; the 500 rounds to
        // nearest. From 255 toward 21 at 220 per mille: 51980 / 1000 = 51, giving 204.
        uint32_t c = cb < ca ? ca - ((ca - cb) * w + 500) / 1000 : ca + ((cb - ca) * w + 500) / 1000;
        out |= c << shift;
    }
    return out;
}

void accent_derive(ColorSet& s, uint32_t rgb) {
    uint32_t a = rgb & 0xFFFFFF;
    s.akzent = a;
    double c_page = contrast(a, s.page), c_fg = contrast(a, s.fg);
    s.auf_akzent = c_page >= c_fg ? s.page : s.fg;
    // The built-in accents put through this give exactly the selection colours in LIGHT and DARK;
    // keep the weights and the tables in step.
    s.auswahl = mix(s.page, a, s.dunkel ? 350 : 220);
}

bool akzent_lesen(const uint8_t* s, uint64_t n, uint32_t& rgb) {
    uint32_t v = 0, digits = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (s[i] == '#') continue;
        int d = hex_digit(s[i]);
        // The seventh digit is refused before it is shifted in; rgb is written only on success.
        if (d < 0 || digits == 6) return false;
        v = v << 4 | uint32_t(d);
        digits++;
    }
    if (digits != 6) return false;
    rgb = v;
    return true;
}

}  // namespace theme

namespace chrome {

Farben& farben_thema(Farben& f, uint8_t dunkel) {
    ColorSet c;
    if (dunkel)
        theme_dark(c);
    else
        theme_light(c);
    return intern::farben_neu(f, th_page(c), th_fg(c), th_feld(c), th_sep(c), th_akzent(c), th_auf_akzent(c));
}

}  // namespace chrome
