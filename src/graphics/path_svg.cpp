// SVG path data and points lists (SVG 2, "Path data" and the points attribute). Both parsers
// stop at the first error and keep in the path everything appended before the faulty command.
#include "graphics/path.h"

namespace path {

// Takes exactly one character, because flags may be written without separators: in "a5 5 0 0110
// 10" the flags are 0 and 1 and x is 10, where a number reader would swallow 0110 whole. On
// failure ok is cleared; it is never set to true here.
bool flagge(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok) {
    matrix::ueberspringe_trenner(s, len, pos);
    if (pos < len && (s[pos] == '0' || s[pos] == '1')) {
        return s[pos++] == '1';
    }
    ok = false;
    return false;
}

// Only looks ahead: pos is a copy, so the caller's position stays. The first character decides,
// and whether a whole number follows is left to naechste_zahl.
bool noch_eine_zahl(const uint8_t* s, uint64_t len, uint64_t pos) {
    matrix::ueberspringe_trenner(s, len, pos);
    if (pos >= len) return false;
    uint8_t c = s[pos];
    return matrix::ist_ziffer(c) || c == '+' || c == '-' || c == '.';
}

double naechste_zahl(const uint8_t* s, uint64_t len, uint64_t& pos, bool& ok) {
    matrix::ueberspringe_trenner(s, len, pos);
    return matrix::zahl(s, len, pos, ok);
}

int64_t zerteile_d(Pfad& p, const uint8_t* s, uint64_t len) {
    uint64_t pos = 0;
    uint32_t implicit = 0;  // the command a bare number repeats; 0 for none
    bool first = true;
    bool after_cubic = false, after_quad = false;
    double ccx = 0, ccy = 0;  // the last cubic's second control point
    double qcx = 0, qcy = 0;  // the last quadratic control point
    for (;;) {
        while (pos < len && matrix::ist_leer(s[pos])) pos++;
        if (pos >= len) return 1;
        uint32_t cmd;
        if (ist_buchstabe(s[pos])) {
            cmd = s[pos++];
        } else {
            // A bare number is an error at the very start and after a close, where there is no
            // command to repeat.
            if (implicit == 0 || !noch_eine_zahl(s, len, pos)) return 0;
            cmd = implicit;
        }
        uint32_t k = klein(cmd);
        // Path data must open with a move. Empty or blank data never gets this far and answers 1.
        if (first && k != 'm') return 0;
        first = false;
        bool rel = cmd == k;  // the lower-case letters are relative
        // Absolute commands add 0. For relative ones the base is fixed once per command, so all
        // points of a cubic are offset from the same pen position.
        double bx = rel ? p.cur_x : 0, by = rel ? p.cur_y : 0;
        // h and v keep the other coordinate from here, and s and t mirror their control point
        // about it.
        double curx = p.cur_x, cury = p.cur_y;

        uint32_t count = 0;
        switch (k) {
        case 'm': case 'l': case 't': count = 2; break;
        case 'h': case 'v': count = 1; break;
        case 'c': count = 6; break;
        case 's': case 'q': count = 4; break;
        case 'a': count = 7; break;
        case 'z': count = 0; break;
        default: return 0;
        }
        // All arguments are read before anything is appended, so a command with a missing number
        // adds nothing to the path.
        double v[7] = {0, 0, 0, 0, 0, 0, 0};
        bool ok = true;
        if (k == 'a') {
            for (int i = 0; i < 3 && ok; i++) v[i] = naechste_zahl(s, len, pos, ok);
            // Flags sit between the rotation and the end point and need their own reader, hence
            // the split loops.
            if (ok) v[3] = flagge(s, len, pos, ok) ? 1 : 0;
            if (ok) v[4] = flagge(s, len, pos, ok) ? 1 : 0;
            for (int i = 5; i < 7 && ok; i++) v[i] = naechste_zahl(s, len, pos, ok);
        } else {
            for (uint32_t i = 0; i < count && ok; i++) v[i] = naechste_zahl(s, len, pos, ok);
        }
        if (!ok) return 0;

        switch (k) {
        case 'm':
            pfad_zug(p, v[0] + bx, v[1] + by);
            break;
        case 'l':
            pfad_linie(p, v[0] + bx, v[1] + by);
            break;
        case 'h':
            pfad_linie(p, v[0] + bx, cury);
            break;
        case 'v':
            pfad_linie(p, curx, v[0] + by);
            break;
        case 'c':
            ccx = v[2] + bx;
            ccy = v[3] + by;
            pfad_kubik(p, v[0] + bx, v[1] + by, ccx, ccy, v[4] + bx, v[5] + by);
            break;
        case 's': {
            // Mirrors the previous cubic's second control point about the pen: pen x 100 and
            // control x 80 give 120. After any other command the handle collapses onto the pen.
            double c1x = after_cubic ? 2 * curx - ccx : curx;
            double c1y = after_cubic ? 2 * cury - ccy : cury;
            ccx = v[0] + bx;
            ccy = v[1] + by;
            pfad_kubik(p, c1x, c1y, ccx, ccy, v[2] + bx, v[3] + by);
            break;
        }
        case 'q':
            qcx = v[0] + bx;
            qcy = v[1] + by;
            pfad_quad(p, qcx, qcy, v[2] + bx, v[3] + by);
            break;
        case 't':
            // The mirrored point is stored even when nothing was drawn from a q, so a run of t
            // commands keeps reflecting the implied control: pen x 50 and control x 25 give 75.
            qcx = after_quad ? 2 * curx - qcx : curx;
            qcy = after_quad ? 2 * cury - qcy : cury;
            pfad_quad(p, qcx, qcy, v[0] + bx, v[1] + by);
            break;
        case 'a':
            pfad_bogen_zu(p, v[3] != 0, v[4] != 0, v[0], v[1], v[2], v[5] + bx, v[6] + by);
            break;
        default:  // 'z'
            pfad_zu(p);
            break;
        }
        // Set anew after each command, so a line between two curves ends the reflection.
        after_cubic = k == 'c' || k == 's';
        after_quad = k == 'q' || k == 't';
        if (k == 'z') implicit = 0;
        else if (cmd == 'M') implicit = 'L';
        else if (cmd == 'm') implicit = 'l';
        else implicit = cmd;
    }
}

// Answers 1 as soon as one whole pair was read, even if the list breaks off later; 0 means no pair
// at all.
int64_t zerteile_punkte(Pfad& p, const uint8_t* s, uint64_t len, bool close) {
    uint64_t pos = 0;
    matrix::ueberspringe_leer(s, len, pos);
    uint64_t pairs = 0;
    while (pos < len) {
        bool ok = false;
        double x = matrix::zahl(s, len, pos, ok);
        if (!ok) break;
        matrix::ueberspringe_trenner(s, len, pos);
        double y = matrix::zahl(s, len, pos, ok);
        // An x without its y is dropped: "0,0 10,0 10" keeps two points.
        if (!ok) break;
        // The first pair opens the subpath, each later one draws a line to it.
        if (pairs == 0) pfad_zug(p, x, y);
        else pfad_linie(p, x, y);
        pairs++;
        matrix::ueberspringe_trenner(s, len, pos);
    }
    if (pairs == 0) return 0;
    if (close && p.has_current) pfad_zu(p);
    return 1;
}

}  // namespace path
