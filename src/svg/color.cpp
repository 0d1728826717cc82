/*
 * Turns the text of an SVG paint into a paint kind and an ARGB word. lies_farbe hands over to
 * lies, which trims white space and tries hex digits, keywords, url references, colour functions
 * and at last the name table. The functions read their numbers through lies_zahl_oder_prozent,
 * which moves a shared position forward, and clamp the channels when packing. No state is kept
 * between calls, and reference ranges are offsets into the caller's bytes, so those must outlive
 * their use.
 */
#include "svg/color.h"

#include "graphics/matrix.h"
#include "css/color_data.h"

namespace color {

namespace {

inline bool leer(uint8_t c) { return matrix::ist_leer(c); }

}  // namespace

// The lengths must match exactly, so a prefix test passes the prefix length as len. Both sides are
// lowered, which lets "currentColor" match any casing.
bool ist_wort(const uint8_t* bytes, uint64_t start, uint64_t len, const char* wort) {
    uint64_t n = 0;
    while (wort[n] != 0) n++;
    if (n != len) return false;
    for (uint64_t i = 0; i < n; i++)
        if (klein(bytes[start + i]) != klein(uint8_t(wort[i]))) return false;
    return true;
}

uint32_t klemme255(double v) {
    // Written as a negated comparison so that NaN also gives 0. In range it rounds half up: 127.5
    // becomes 128.
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return uint32_t(v + 0.5);
}

// FNV-1a over the lowered bytes, so names differing only in ASCII case hash alike.
uint32_t streu_name(const uint8_t* bytes, uint64_t start, uint64_t len) {
    uint32_t h = 0x811C9DC5u;
    for (uint64_t i = 0; i < len; i++) {
        h ^= klein(bytes[start + i]);
        h *= 0x01000193u;
    }
    return h;
}

bool name_farbe(const uint8_t* bytes, uint64_t start, uint64_t len, uint32_t& farbe) {
    // The upper bound also protects the fixed buffer below.
    if (len < 3 || len > color_data::NAME_MAX) return false;
    uint8_t lower[color_data::NAME_MAX];
    for (uint64_t i = 0; i < len; i++) lower[i] = klein(bytes[start + i]);
    return color_data::suchen(lower, len, farbe);
}

double hsl_kanal(double m1, double m2, double hue) {
    double h = __builtin_fmod(hue, 360.0);
    if (h != h) h = 0.0;  // an infinite or NaN hue reads as 0
    if (h < 0.0) h += 360.0;
    // Adding 360 to a tiny negative hue can round to exactly 360, which must wrap to 0.
    if (!(h >= 0.0 && h < 360.0)) h = 0.0;
    if (h < 60.0) return m1 + (m2 - m1) * h / 60.0;
    if (h < 180.0) return m2;
    if (h < 240.0) return m1 + (m2 - m1) * (240.0 - h) / 60.0;
    return m1;
}

// On success pos stands behind the number and its "%"; "50%" with base 255 gives 127.5, while a
// bare 50 ignores the base.
double lies_zahl_oder_prozent(const uint8_t* bytes, uint64_t end, uint64_t& pos, bool& ok, double base) {
    matrix::ueberspringe_leer(bytes, end, pos);
    double v = matrix::zahl(bytes, end, pos, ok);
    if (!ok) return 0.0;
    if (pos < end && bytes[pos] == '%') {
        pos++;
        return v * base / 100.0;
    }
    return v;
}

double lies_deckung(const uint8_t* bytes, uint64_t start, uint64_t len, bool& ok) {
    uint64_t pos = start;
    double v = lies_zahl_oder_prozent(bytes, start + len, pos, ok, 1.0);
    if (!ok) return 1.0;
    if (!(v > 0.0)) return 0.0;
    return v > 1.0 ? 1.0 : v;
}

namespace {

// rgb(), rgba(), hsl() and hsla(); kind 1 or 0.
int32_t funktion(const uint8_t* s, uint64_t start, uint64_t end, bool hsl, uint32_t& farbe) {
    // The caller has matched the three-letter prefix, so only an optional "a" may stand before the
    // bracket.
    uint64_t pos = start + 3;
    if (pos < end && klein(s[pos]) == 'a') pos++;
    if (pos >= end || s[pos] != '(') return FARBE_KEINE;
    pos++;
    double c[4] = {0, 0, 0, 1};
    int n = 0;
    while (n < 4) {
        matrix::ueberspringe_trenner(s, end, pos);
        if (pos < end && s[pos] == ')') break;
        if (pos < end && s[pos] == '/') {
            pos++;
            matrix::ueberspringe_leer(s, end, pos);
        }
        // Percentages scale to 360 for hue, to 1 for saturation, lightness and alpha, and to 255
        // for rgb channels. A bare 50 as saturation therefore stays 50 and is clamped to 1 later.
        double base = n == 3 ? 1.0 : hsl ? (n == 0 ? 360.0 : 1.0) : 255.0;
        bool ok = false;
        c[n] = lies_zahl_oder_prozent(s, end, pos, ok, base);
        if (!ok) return FARBE_KEINE;
        n++;
    }
    if (n < 3) return FARBE_KEINE;
    double a = n == 4 ? c[3] : 1.0;
    if (!(a > 0.0)) a = 0.0;
    if (a > 1.0) a = 1.0;
    double r = c[0], g = c[1], b = c[2];
    if (hsl) {
        double h = c[0], sat = c[1], l = c[2];
        if (!(sat > 0.0)) sat = 0.0;
        if (sat > 1.0) sat = 1.0;
        if (!(l > 0.0)) l = 0.0;
        if (l > 1.0) l = 1.0;
        // m1 and m2 are the lowest and highest channel levels. hsl(0, 100%, 50%) gives m2 = 1 and
        // m1 = 0; the hues 120, 0 and 240 then yield 1, 0 and 0, which is pure red.
        double m2 = l <= 0.5 ? l * (sat + 1.0) : l + sat - l * sat;
        double m1 = 2.0 * l - m2;
        r = 255.0 * hsl_kanal(m1, m2, h + 120.0);
        g = 255.0 * hsl_kanal(m1, m2, h);
        b = 255.0 * hsl_kanal(m1, m2, h - 120.0);
    }
    farbe = klemme255(a * 255.0) << 24 | klemme255(r) << 16 | klemme255(g) << 8 | klemme255(b);
    return FARBE_WERT;
}

// Presets the outputs to black and an empty reference, so they are defined for every kind
// returned. tiefe is 1 while a url fallback is read.
int32_t lies(const uint8_t* s, uint64_t start, uint64_t len, uint32_t& farbe, uint64_t& ref_a, uint64_t& ref_n,
             int tiefe) {
    uint64_t end = start + len;
    while (start < end && leer(s[start])) start++;
    while (end > start && leer(s[end - 1])) end--;
    farbe = SCHWARZ;
    ref_a = 0;
    ref_n = 0;
    uint64_t n = end - start;
    if (n == 0) return FARBE_KEINE;
    if (s[start] == '#') {
        uint64_t d = n - 1;
        if (d != 3 && d != 4 && d != 6 && d != 8) return FARBE_KEINE;
        uint32_t ch[4] = {0, 0, 0, 255};
        // All digits are checked before any is used, since hexwert's -1 would turn into a huge
        // channel value.
        for (uint64_t i = 0; i < d; i++)
            if (hexwert(s[start + 1 + i]) < 0) return FARBE_KEINE;
        if (d <= 4) {
            // Times 17 doubles the digit: 8 becomes 0x88. Alpha comes last in the text but on top
            // in the word, so #f008 gives 0x88FF0000.
            for (uint64_t i = 0; i < d; i++) ch[i] = 17 * uint32_t(hexwert(s[start + 1 + i]));
        } else {
            for (uint64_t i = 0; i < d / 2; i++)
                ch[i] = uint32_t(hexwert(s[start + 1 + 2 * i]) * 16 + hexwert(s[start + 2 + 2 * i]));
        }
        farbe = ch[3] << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
        return FARBE_WERT;
    }
    if (ist_wort(s, start, n, "none")) return FARBE_KEINE;
    if (ist_wort(s, start, n, "transparent")) {
        // A colour with alpha 0, kept apart from "none", which is no paint at all.
        farbe = 0;
        return FARBE_WERT;
    }
    if (ist_wort(s, start, n, "currentColor")) return FARBE_AKTUELL;
    if (n >= 5 && ist_wort(s, start, 4, "url(")) {
        uint64_t pos = start + 4;
        matrix::ueberspringe_leer(s, end, pos);
        uint8_t quote = 0;
        if (pos < end && (s[pos] == '"' || s[pos] == '\'')) quote = s[pos++];
        if (pos >= end || s[pos] != '#') return FARBE_KEINE;
        pos++;
        // The id ends at the bracket, the opening quote's twin or white space. It may be empty:
        // url(#) is still a reference, with ref_n 0.
        uint64_t id = pos;
        while (pos < end && s[pos] != ')' && !(quote != 0 && s[pos] == quote) && !leer(s[pos])) pos++;
        uint64_t id_n = pos - id;
        while (pos < end && s[pos] != ')') pos++;
        if (pos < end) pos++;
        matrix::ueberspringe_leer(s, end, pos);
        uint32_t fb = SCHWARZ;
        // The depth test stops a chain of references after one fallback. url(#g) #f00 yields the
        // range of "g" and 0xFFFF0000; a fallback that is not itself a colour value leaves black.
        if (pos < end && tiefe == 0) {
            uint64_t a2, n2;
            uint32_t f2;
            if (lies(s, pos, end - pos, f2, a2, n2, 1) == FARBE_WERT) fb = f2;
        }
        farbe = fb;
        ref_a = id;
        ref_n = id_n;
        return FARBE_VERWEIS;
    }
    if (n >= 5) {
        bool rgb = ist_wort(s, start, 3, "rgb"), hsl = ist_wort(s, start, 3, "hsl");
        if (rgb || hsl) {
            uint32_t f = SCHWARZ;
            int32_t k = funktion(s, start, end, hsl, f);
            if (k == FARBE_WERT) farbe = f;
            return k;
        }
    }
    uint32_t f;
    if (name_farbe(s, start, n, f)) {
        farbe = f;
        return FARBE_WERT;
    }
    return FARBE_KEINE;
}

}  // namespace

int32_t lies_farbe(const uint8_t* bytes, uint64_t start, uint64_t len, uint32_t& farbe, uint64_t& ref_a,
                   uint64_t& ref_n) {
    return lies(bytes, start, len, farbe, ref_a, ref_n, 0);
}

}  // namespace color
