// The colour reader of the 2D context: hexadecimal colours, rgb()/rgba() and a short list of
// names, read leniently (what follows a recognised colour is not looked at). No allocation.
#include "bindings/canvas/ctx.h"

namespace mediajs {

namespace {

// Turns colour text into one 0xAARRGGBB word with straight alpha. farbe_lesen skips leading
// whitespace and picks the reader by what comes next: '#' leads to hex_farbe, "rgb" to
// function_form, and the rest to the name table. A reader that fails ends the attempt, with no
// fallback to another. The output colour is written just on success, so a caller can keep its
// previous colour when the answer is false.
struct Name {
    const char* word;
    uint64_t len;
    uint32_t colour;
};

// Tried in this order; no name is the beginning of another.
constexpr Name NAMES[] = {
    {"transparent", 11, 0x00000000u}, {"black", 5, 0xFF000000u},  {"white", 5, 0xFFFFFFFFu},
    {"red", 3, 0xFFFF0000u},          {"green", 5, 0xFF008000u},  {"blue", 4, 0xFF0000FFu},
    {"gray", 4, 0xFF808080u},         {"grey", 4, 0xFF808080u},   {"yellow", 6, 0xFFFFFF00u},
    {"orange", 6, 0xFFFFA500u},       {"silver", 6, 0xFFC0C0C0u}, {"lime", 4, 0xFF00FF00u},
    {"navy", 4, 0xFF000080u},         {"purple", 6, 0xFF800080u}, {"teal", 4, 0xFF008080u},
    {"maroon", 6, 0xFF800000u},       {"olive", 5, 0xFF808000u},  {"aqua", 4, 0xFF00FFFFu},
    {"cyan", 4, 0xFF00FFFFu},         {"fuchsia", 7, 0xFFFF00FFu}, {"magenta", 7, 0xFFFF00FFu},
    {"pink", 4, 0xFFFFC0CBu},
};

inline uint8_t lower(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + 32) : b; }

// pos stands just after "rgb". Commas, slashes and whitespace all separate values, so "(255, 0, 0,
// 0.5)" and "(255 0 0 / 50%)" are read alike. At least three numbers are required; a missing
// fourth leaves alpha at 1, and a missing closing bracket is accepted.
bool function_form(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& out) {
    if (pos < len && lower(s[pos]) == 'a') pos++;
    while (pos < len && ist_raum(s[pos])) pos++;
    if (pos >= len || s[pos] != '(') return false;
    pos++;
    double v[4] = {0, 0, 0, 1.0};
    uint64_t n = 0;
    bool percent_alpha = false;
    while (n < 4 && pos < len) {
        bool ok = false;
        uint64_t before = pos;
        double x = dez_lesen(s, len, pos, ok);
        if (!ok) break;
        // dez_lesen steps over the percent sign without reporting it, so the byte before the new
        // position tells whether one was there.
        if (n == 3 && pos > before && s[pos - 1] == '%') percent_alpha = true;
        v[n++] = x;
        while (pos < len && (ist_raum(s[pos]) || s[pos] == ',' || s[pos] == '/')) pos++;
        if (pos < len && s[pos] == ')') break;
    }
    if (n < 3) return false;
    double alpha = v[3];
    // dez_lesen scaled a percentage to 0..255; the alpha's fraction of 1 is that over 255.
    if (percent_alpha) alpha = alpha / 255.0;
    // For 50%, dez_lesen gives 127.5, the division above makes it 0.5, and here it becomes 127.5
    // again and rounds to 128. Alphas outside 0 to 1 are clamped by klemm255.
    uint32_t a = uint32_t(klemm255(alpha * 255.0));
    out = a << 24 | uint32_t(klemm255(v[0])) << 16 | uint32_t(klemm255(v[1])) << 8 | uint32_t(klemm255(v[2]));
    return true;
}

}  // namespace

bool ist_raum(uint8_t b) { return b == 0x20 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x0C; }

// The word must be given in lower case, since just the text is folded. Testing pos > len first
// keeps len - pos from wrapping around.
bool passt(const uint8_t* s, uint64_t len, uint64_t pos, const char* word, uint64_t n) {
    if (pos > len || n > len - pos) return false;
    for (uint64_t i = 0; i < n; i++)
        if (lower(s[pos + i]) != uint8_t(word[i])) return false;
    return true;
}

int64_t hex_wert(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// The number of digits, read up to eight, selects the form; counts other than 3, 4, 6 and 8 fail.
// Alpha comes last in the text but goes into the top byte.
bool hex_farbe(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& out) {
    uint32_t d[8];
    uint64_t n = 0;
    while (n < 8 && pos < len) {
        int64_t h = hex_wert(s[pos]);
        if (h < 0) break;
        d[n++] = uint32_t(h);
        pos++;
    }
    uint32_t r, g, b, a = 255;
    switch (n) {
        case 3:
        case 4:
            // Times 17 doubles the digit: 8 becomes 136, which is 0x88, and f becomes 255. So
            // "#f80" gives 0xFFFF8800.
            r = d[0] * 17;
            g = d[1] * 17;
            b = d[2] * 17;
            if (n == 4) a = d[3] * 17;
            break;
        case 6:
        case 8:
            r = d[0] << 4 | d[1];
            g = d[2] << 4 | d[3];
            b = d[4] << 4 | d[5];
            if (n == 8) a = d[6] << 4 | d[7];
            break;
        default: return false;
    }
    out = a << 24 | r << 16 | g << 8 | b;
    return true;
}

// Works on a copy of the position, so pos moves just when a number was read. "5." and ".5" are
// numbers, a lone "." is not, and exponents are not read: "1e3" gives 1 and stops at the e.
double dez_lesen(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok) {
    ok = false;
    uint64_t p = pos;
    while (p < len && ist_raum(s[p])) p++;
    bool negative = false;
    if (p < len && (s[p] == '-' || s[p] == '+')) {
        negative = s[p] == '-';
        p++;
    }
    double v = 0;
    uint64_t digits = 0;
    while (p < len && s[p] >= '0' && s[p] <= '9') {
        v = v * 10 + double(s[p] - '0');
        p++;
        digits++;
    }
    if (p < len && s[p] == '.') {
        uint64_t q = p + 1;
        double w = 0.1;
        uint64_t frac = 0;
        while (q < len && s[q] >= '0' && s[q] <= '9') {
            v += double(s[q] - '0') * w;
            w /= 10;
            q++;
            frac++;
        }
        // A point with no digit after it belongs to the number only when digits came before.
        if (frac > 0 || digits > 0) p = q;
        digits += frac;
    }
    if (digits == 0) return 0;
    if (p < len && s[p] == '%') {
        // Percentages are scaled for colour channels, so 100% becomes 255; function_form undoes
        // this for alpha.
        v = v * 255.0 / 100.0;
        p++;
    }
    pos = p;
    ok = true;
    return negative ? 0 - v : v;
}

// The return value, not the colour, tells success: "transparent" is found and yields 0.
bool name_farbe(const uint8_t* s, uint64_t len, uint64_t pos, uint32_t& out) {
    for (const Name& n : NAMES) {
        if (passt(s, len, pos, n.word, n.len)) {
            out = n.colour;
            return true;
        }
    }
    return false;
}

int64_t klemm255(double v) {
    if (!(v > 0)) return 0;  // NaN as well
    // Large values, infinity included, are caught before the integer conversion, which could not
    // represent them. Below that, adding 0.5 rounds to nearest: 127.5 gives 128.
    if (v >= 255) return 255;
    return int64_t(v + 0.5);
}

bool farbe_lesen(const uint8_t* s, uint64_t len, uint32_t& out) {
    if (!s) return false;
    uint64_t pos = 0;
    while (pos < len && ist_raum(s[pos])) pos++;
    if (pos >= len) return false;
    if (s[pos] == '#') return hex_farbe(s, len, pos + 1, out);
    if (passt(s, len, pos, "rgb", 3)) return function_form(s, len, pos + 3, out);
    return name_farbe(s, len, pos, out);
}

}  // namespace mediajs
