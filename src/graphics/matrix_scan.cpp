// SVG number scanners and the transform-list parser.
#include "graphics/matrix.h"

namespace matrix {

void ueberspringe_leer(const uint8_t* s, uint64_t len, uint64_t& pos) {
    while (pos < len && ist_leer(s[pos])) pos++;
}

void ueberspringe_trenner(const uint8_t* s, uint64_t len, uint64_t& pos) {
    ueberspringe_leer(s, len, pos);
    // Takes a single comma, so in "1,,2" the second comma stays and the next zahl call fails on
    // it.
    if (pos < len && s[pos] == ',') pos++;
    ueberspringe_leer(s, len, pos);
}

// Works on a copy of pos and stores it only on success. "-12.5e1" gathers 12, adds 5 / 10,
// multiplies by 10 once and returns -125. A second sign or point ends the number, so "10-5" reads
// as 10 and then -5.
double zahl(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok) {
    uint64_t p = pos;
    double sign = 1;
    if (p < len && (s[p] == '+' || s[p] == '-')) {
        if (s[p] == '-') sign = -1;
        p++;
    }
    double v = 0;
    uint64_t digits = 0;
    while (p < len && ist_ziffer(s[p])) {
        v = v * 10 + double(s[p] - '0');
        digits++;
        p++;
    }
    if (p < len && s[p] == '.') {
        p++;
        double w = 0, scale = 1;
        while (p < len && ist_ziffer(s[p])) {
            // Digits past the 300th cannot change the value; taking them would overflow the
            // scale to infinity and the quotient to NaN.
            if (scale < 1e300) {
                w = w * 10 + double(s[p] - '0');
                scale = scale * 10;
            }
            digits++;
            p++;
        }
        if (scale > 1) v = v + w / scale;
    }
    // Counts digits on both sides of the point, so ".5" and "5." pass while "-" and "." fail.
    if (digits == 0) {
        ok = false;
        return 0;
    }
    if (p < len && (s[p] == 'e' || s[p] == 'E')) {
        uint64_t q = p + 1;
        int64_t esign = 1;
        if (q < len && (s[q] == '+' || s[q] == '-')) {
            if (s[q] == '-') esign = -1;
            q++;
        }
        // The exponent is consumed only if a digit follows; in "3em" the number is 3 and pos stops
        // at the "e".
        if (q < len && ist_ziffer(s[q])) {
            int64_t n = 0;
            while (q < len && ist_ziffer(s[q])) {
                // Stops growing n before it could overflow, while the remaining digits are still
                // consumed. The clamps below then bound the scaling loops.
                if (n < 10000) n = n * 10 + (s[q] - '0');
                q++;
            }
            int64_t ex = esign * n;
            if (ex > 308) ex = 308;
            if (ex < -324) ex = -324;
            for (int64_t i = 0; i < ex; i++) v = v * 10;
            for (int64_t i = 0; i > ex; i--) v = v / 10;
            p = q;
        }
    }
    ok = true;
    pos = p;
    return v * sign;
}

bool wort_passt(const uint8_t* s, uint64_t len, uint64_t pos, const char* letters, uint64_t n) {
    // Testing pos > len first keeps the unsigned len - pos from wrapping.
    if (n > 6 || pos > len || len - pos < n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (s[pos + i] != uint8_t(letters[i])) return false;
    return true;
}

bool klammer_zahlen(const uint8_t* s, uint64_t len, uint64_t& pos, double* out, uint64_t min,
                    uint64_t max, uint64_t& count) {
    ueberspringe_leer(s, len, pos);
    if (pos >= len || s[pos] != '(') return false;
    pos++;
    uint64_t n = 0;
    // Stops at max, so a surplus number meets the ")" test below and is refused. On failure pos
    // may already have moved and out may be partly filled; count is set only on success.
    while (n < max) {
        ueberspringe_trenner(s, len, pos);
        if (pos < len && s[pos] == ')') break;
        bool ok = false;
        double v = zahl(s, len, pos, ok);
        if (!ok) return false;
        out[n++] = v;
    }
    ueberspringe_leer(s, len, pos);
    if (pos >= len || s[pos] != ')') return false;
    pos++;
    if (n < min) return false;
    count = n;
    return true;
}

namespace {

// The values index MIN and MAX in zerteile_transform, so the order here and in those tables must
// change together. FN_NONE has no entry there.
enum Fn { FN_MATRIX, FN_TRANSLATE, FN_SCALE, FN_ROTATE, FN_SKEWX, FN_SKEWY, FN_NONE };

Fn function_name(const uint8_t* s, uint64_t len, uint64_t& pos) {
    if (wort_passt(s, len, pos, "matrix", 6)) {
        pos += 6;
        return FN_MATRIX;
    }
    // Checked in two pieces because wort_passt refuses more than 6 letters.
    if (wort_passt(s, len, pos, "transl", 6) && wort_passt(s, len, pos + 6, "ate", 3)) {
        pos += 9;
        return FN_TRANSLATE;
    }
    if (wort_passt(s, len, pos, "scale", 5)) {
        pos += 5;
        return FN_SCALE;
    }
    if (wort_passt(s, len, pos, "rotate", 6)) {
        pos += 6;
        return FN_ROTATE;
    }
    if (wort_passt(s, len, pos, "skewX", 5)) {
        pos += 5;
        return FN_SKEWX;
    }
    if (wort_passt(s, len, pos, "skewY", 5)) {
        pos += 5;
        return FN_SKEWY;
    }
    return FN_NONE;
}

}  // namespace

Matrix& zerteile_transform(Matrix& out, const uint8_t* s, uint64_t len) {
    // Builds the product in a local, so an error in a later function discards the earlier ones too
    // and leaves the identity in out.
    Matrix result;
    mat_eins(result);
    uint64_t pos = 0;
    ueberspringe_leer(s, len, pos);
    while (pos < len) {
        if (s[pos] == ',') {
            pos++;
            ueberspringe_leer(s, len, pos);
            continue;
        }
        static constexpr uint64_t MIN[] = {6, 1, 1, 1, 1, 1};
        static constexpr uint64_t MAX[] = {6, 2, 2, 3, 1, 1};
        Fn fn = function_name(s, len, pos);
        double v[6] = {0, 0, 0, 0, 0, 0};
        uint64_t n = 0;
        // The FN_NONE test must come first: it keeps the lookups in MIN and MAX within their six
        // entries.
        if (fn == FN_NONE || !klammer_zahlen(s, len, pos, v, MIN[fn], MAX[fn], n)) return mat_eins(out);
        Matrix m;
        switch (fn) {
        case FN_MATRIX: mat_von_sechs(m, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case FN_TRANSLATE: mat_verschiebe(m, v[0], n == 2 ? v[1] : 0); break;
        // A single factor scales both axes, whereas translate above takes 0 for a missing second
        // number.
        case FN_SCALE: mat_skaliere(m, v[0], n == 2 ? v[1] : v[0]); break;
        case FN_ROTATE:
            if (n == 3) mat_drehe_um(m, v[0], v[1], v[2]);
            else mat_drehe(m, v[0]);
            break;
        case FN_SKEWX: mat_neige_x(m, v[0]); break;
        default: mat_neige_y(m, v[0]); break;
        }
        // Multiplying on the right makes the last function in the list act on a point first:
        // "translate(10) scale(2)" maps x = 1 to 2 and then to 12.
        mat_mal(result, result, m);
        ueberspringe_leer(s, len, pos);
    }
    return mat_setze(out, result);
}

}  // namespace matrix
