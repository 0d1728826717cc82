// Writing a Form back as canonical CSS text: the computed value for getComputedStyle, or, for a
// specified Form, the value as written (lengths through the component values they came from,
// position keywords kept) for the normalisation of style setters.
#include "css/cascade_cv.h"
#include "css/cascade_values.h"
#include "css/clip.h"
#include "html/node.h"

namespace clip {

namespace {

// Component values nest only as deep as the shape readers accept (calc() to eight levels); the
// writer stops well past that so a foreign Form can never drive it deep.
constexpr uint32_t TOKEN_TIEFE = 32;

// The writer converts magnitudes to integers; a Form holds bounded numbers, and anything beyond
// this (a record built by hand) is written as this bound.
constexpr double ZAHL_GRENZE = 1e15;

// The length comes from the array type, less the closing zero byte, so this is for string literals
// only and not for a pointer or a partly filled array.
template <uint64_t N>
inline void wort_schreiben(Buf& b, const char (&w)[N]) { text_schreiben(b, w, N - 1); }

inline void byte(Buf& b, uint8_t c) { mem::buf_push(b, c); }

// A code point as UTF-8; a surrogate or an out-of-range unit is written as U+FFFD.
void zeichen_schreiben(Buf& b, uint32_t u) {
    // Done before the length is chosen, so the branches below see only code points that UTF-8 can
    // carry.
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = 0xFFFD;
    if (u < 0x80) {
        byte(b, uint8_t(u));
    } else if (u < 0x800) {
        byte(b, uint8_t(0xC0 | (u >> 6)));
        byte(b, uint8_t(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        byte(b, uint8_t(0xE0 | (u >> 12)));
        byte(b, uint8_t(0x80 | ((u >> 6) & 0x3F)));
        byte(b, uint8_t(0x80 | (u & 0x3F)));
    } else {
        byte(b, uint8_t(0xF0 | (u >> 18)));
        byte(b, uint8_t(0x80 | ((u >> 12) & 0x3F)));
        byte(b, uint8_t(0x80 | ((u >> 6) & 0x3F)));
        byte(b, uint8_t(0x80 | (u & 0x3F)));
    }
}

// A CSS escape of a code point by its hex digits, closed by a space.
void hex_escape(Buf& b, uint32_t u) {
    static const char hex[] = "0123456789abcdef";
    byte(b, '\\');
    bool started = false;
    // Six digits from the top reach up to 10FFFF. Leading zeros are skipped, but the last digit is
    // written even when it is zero, so a line feed gives a backslash, "a" and the closing space.
    for (int s = 20; s >= 0; s -= 4) {
        uint32_t d = (u >> s) & 0xF;
        if (d == 0 && !started && s > 0) continue;
        started = true;
        byte(b, uint8_t(hex[d]));
    }
    // Without the space a following hex digit would be read as part of the escape: a line feed
    // before "b" would turn into the single code point AB.
    byte(b, ' ');
}

// One character inside a written string or url: what would end the string or the url, or would
// not survive tokenizing again, is escaped.
void zeichen_escaped(Buf& b, uint32_t u, bool url) {
    if (u == 0 || u < 0x20 || u == 0x7F) {
        // Zero cannot be kept even as an escape, since CSS reads an escaped zero as U+FFFD, so
        // that code point is named directly.
        hex_escape(b, u == 0 ? 0xFFFD : u);
    } else if (u == '"' || u == '\\' || (url && (u == '(' || u == ')' || u == '\'' || u == ' '))) {
        // The url is written without quotes, so brackets, the single quote and the space need a
        // backslash there, while inside a double-quoted string they stay plain.
        byte(b, '\\');
        byte(b, uint8_t(u));
    } else {
        zeichen_schreiben(b, u);
    }
}

// Whitespace and the comma, which in path data only separate numbers and commands.
bool ist_trenner(uint32_t u) { return u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0D || u == 0x0C || u == ','; }

// Declared ahead because token_tief and kinder_tief call each other, one round for each level of
// nesting.
void token_tief(Buf& b, const Cv* v, uint32_t tiefe);

void kinder_tief(Buf& b, const Cv* v, uint32_t tiefe) {
    // Children at a depth beyond the limit are left out, while the caller still writes the closing
    // bracket, so the brackets in the output stay balanced.
    if (tiefe > TOKEN_TIEFE) return;
    uint64_t n = cvk::count(v);
    for (uint64_t i = 0; i < n; i++) token_tief(b, cvk::kid(v, i), tiefe);
}

void token_tief(Buf& b, const Cv* v, uint32_t tiefe) {
    switch (cvk::kind(v)) {
        case cvk::NUMBER:
            kette_schreiben(b, v->value);
            // A zero given without a unit gets one, as laenge_schreiben would write it: "0"
            // becomes "0px". Other bare numbers stay as they are.
            if (kette_ist_null(v->value)) wort_schreiben(b, "px");
            return;
        case cvk::PERCENTAGE:
            kette_schreiben(b, v->value);
            byte(b, '%');
            return;
        case cvk::DIMENSION:
            kette_schreiben(b, v->value);
            kette_schreiben(b, v->unit);
            return;
        case cvk::FUNCTION:
            kette_schreiben(b, v->value);
            byte(b, '(');
            // Only functions and parentheses raise the depth; the limit in kinder_tief therefore
            // counts brackets, not tokens.
            kinder_tief(b, v, tiefe + 1);
            byte(b, ')');
            return;
        case cvk::PAREN_BLOCK:
            byte(b, '(');
            kinder_tief(b, v, tiefe + 1);
            byte(b, ')');
            return;
        case cvk::IDENT:
        case cvk::DELIM:
            kette_schreiben(b, v->value);
            return;
        case cvk::WHITESPACE:
            byte(b, ' ');
            return;
        case cvk::COMMA:
            byte(b, ',');
            return;
        // Any other kind writes nothing and raises no error.
        default:
            return;
    }
}

// Writes the horizontal radii, then the vertical ones after a slash only if they differ in number
// or unit. Horizontal radii of 5px all round with equal vertical ones give " round 5px".
void rundung_schreiben(Buf& b, const Form* f) {
    if (f->rund == 0) return;
    wort_schreiben(b, " round ");
    vier_schreiben(b, f->radien_h, f->radien_h_einheiten, f->radien_h_token);
    if (vier_gleich(f->radien_v, f->radien_v_einheiten, f->radien_h, f->radien_h_einheiten)) return;
    wort_schreiben(b, " / ");
    vier_schreiben(b, f->radien_v, f->radien_v_einheiten, f->radien_v_token);
}

// auto is tested first, because the number and unit of an auto edge carry no length.
void kante_schreiben(Buf& b, const Form* f, int i) {
    if (f->auto_[i]) wort_schreiben(b, "auto");
    else laenge_schreiben_t(b, f->einheiten[i], f->token[i], f->werte[i]);
}

// The optional fill rule and rounding form a prefix that is closed by one comma, for example
// "evenodd round 5px, 0px 0px, 10px 0px". davor records whether any prefix has been written.
void polygon_schreiben(Buf& b, const Form* f) {
    bool davor = false;
    if (f->regel == REGEL_EVENODD) {
        wort_schreiben(b, "evenodd");
        davor = true;
    }
    if (f->rund == 1) {
        if (davor) byte(b, ' ');
        wort_schreiben(b, "round ");
        // A polygon has one radius for all its corners, and it is read from the first horizontal
        // slot.
        laenge_schreiben_t(b, f->radien_h_einheiten[0], f->radien_h_token[0], f->radien_h[0]);
        davor = true;
    }
    // Without a prefix the list begins with the first point, so no comma may stand here.
    if (davor) wort_schreiben(b, ", ");
    uint64_t n = form_punkte(f);
    for (uint64_t i = 0; i < n; i++) {
        const FormPunkt* p = gc::vec_get_ref<FormPunkt>(f->punkte, i);
        if (i > 0) wort_schreiben(b, ", ");
        laenge_schreiben_t(b, p->x_einheit, p->x_token, p->x);
        byte(b, ' ');
        laenge_schreiben_t(b, p->y_einheit, p->y_token, p->y);
    }
}

}  // namespace

void text_schreiben(Buf& b, const char* bytes, uint64_t len) { mem::buf_append(b, bytes, len); }

// Token texts are identifiers, numbers and units: ASCII in every value a reader accepts. Other
// code points are written as UTF-8 rather than cut to a byte, so no text is corrupted.
void kette_schreiben(Buf& b, const Chain* c) {
    uint64_t n = node::chain_len(c);
    // The cursor yields one code point for each call and is not asked for its end; the length
    // taken beforehand bounds the walk.
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < n; i++) zeichen_schreiben(b, node::lauf_zeichen(cur));
}

// Writes at most two decimals, rounded to the nearest hundredth, without exponent or trailing
// zeros. NaN becomes 0, as it would pass every later comparison and reach the integer cast.
void zahl_schreiben(Buf& b, double x) {
    if (x != x) x = 0;
    if (x < 0) {
        byte(b, '-');
        x = -x;
    }
    // Must come before the cast: converting a double outside the range of uint64_t is undefined.
    // Infinity is caught here too.
    if (x > ZAHL_GRENZE) x = ZAHL_GRENZE;
    uint64_t i = uint64_t(x);
    uint64_t h = uint64_t((x - double(i)) * 100 + 0.5);
    // Rounding can fill the fraction up to a whole: 2.999 gives i = 2 and h = 100, which carries
    // over to "3".
    if (h >= 100) {
        i++;
        h = 0;
    }
    mem::buf_push_dec(b, i);
    if (h == 0) return;
    byte(b, '.');
    // The tens digit is written even when it is zero, so 0.05 with h = 5 gives "0.05", while 1.5
    // with h = 50 stops after the first digit.
    byte(b, uint8_t('0' + h / 10));
    if (h % 10 != 0) byte(b, uint8_t('0' + h % 10));
}

// Percent is the one unit told apart; every other unit is written as px, so the number must
// already be in pixels.
void laenge_schreiben(Buf& b, uint32_t einheit, double wert) {
    zahl_schreiben(b, wert);
    if (einheit == EINHEIT_PCT) byte(b, '%');
    else wort_schreiben(b, "px");
}

// The token wins over the number, which keeps a specified length as it was written, a calc() for
// example. A Form without tokens, such as a freshly mixed one, falls back to its numbers.
void laenge_schreiben_t(Buf& b, uint32_t einheit, const Cv* token, double wert) {
    if (token) token_schreiben(b, token);
    else laenge_schreiben(b, einheit, wert);
}

void token_schreiben(Buf& b, const Cv* v) { token_tief(b, v, 0); }
void kinder_schreiben(Buf& b, const Cv* v) { kinder_tief(b, v, 0); }

// Works on the text of a number: at least one "0" and otherwise only signs and points. "0.00" and
// "-0" are null; "10", a lone "." and empty text are not. An exponent also answers false, whatever
// the digits say.
bool kette_ist_null(const Chain* c) {
    uint64_t n = node::chain_len(c);
    bool null = false;
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = node::lauf_zeichen(cur);
        if (u == '0') null = true;
        else if (u != '+' && u != '-' && u != '.') return false;
    }
    return null;
}

// Compares number and unit at each index. Values equal in length but given in different units
// count as different.
bool vier_gleich(const double* w1, const uint32_t* e1, const double* w2, const uint32_t* e2) {
    for (int i = 0; i < 4; i++)
        if (!(w1[i] == w2[i]) || e1[i] != e2[i]) return false;
    return true;
}

// Shortens four values as CSS shorthands do: index 3 may go if it equals 1, then index 2 if it
// equals 0, then index 1 if it equals 0. So 10, 20, 10, 20 in px is written "10px 20px".
void vier_schreiben(Buf& b, const double* w, const uint32_t* e, const Cv* const* t) {
    auto gleich = [&](int i, int j) { return w[i] == w[j] && e[i] == e[j]; };
    // The order of the tests matters, because a value can be dropped only if all those after it
    // are dropped as well.
    int n = !gleich(3, 1) ? 4 : !gleich(2, 0) ? 3 : !gleich(1, 0) ? 2 : 1;
    for (int i = 0; i < n; i++) {
        if (i > 0) byte(b, ' ');
        laenge_schreiben_t(b, e[i], t[i], w[i]);
    }
}

// Answers false and writes nothing for closest-side, the default. The caller decides what that
// means: a circle leaves it out, an ellipse may have to spell it out.
bool radius_schreiben(Buf& b, uint32_t wort, uint32_t einheit, const Cv* token, double wert) {
    if (wort == RADIUS_CLOSEST) return false;
    if (wort == RADIUS_FARTHEST) wort_schreiben(b, "farthest-side");
    else laenge_schreiben_t(b, einheit, token, wert);
    return true;
}

// A keyword takes precedence over both token and number; only a position part without one is
// written as a length.
void stellteil_schreiben(Buf& b, uint32_t einheit, uint32_t wort, const Cv* token, double wert) {
    switch (wort) {
        case STELLE_LEFT: wort_schreiben(b, "left"); return;
        case STELLE_RIGHT: wort_schreiben(b, "right"); return;
        case STELLE_TOP: wort_schreiben(b, "top"); return;
        case STELLE_BOTTOM: wort_schreiben(b, "bottom"); return;
        case STELLE_CENTER: wort_schreiben(b, "center"); return;
        default: laenge_schreiben_t(b, einheit, token, wert); return;
    }
}

// davor tells whether a radius stands before the position, so that "circle(at left top)" gets no
// space after the bracket.
void stelle_schreiben_kopf(Buf& b, const Form* f, bool davor) {
    if (f->stelle_da == 0) return;
    if (davor) byte(b, ' ');
    wort_schreiben(b, "at ");
    stellteil_schreiben(b, f->stelle_x_einheit, f->stelle_x_wort, f->stelle_x_token, f->stelle_x);
    byte(b, ' ');
    stellteil_schreiben(b, f->stelle_y_einheit, f->stelle_y_wort, f->stelle_y_token, f->stelle_y);
}

void box_wort_schreiben(Buf& b, uint32_t box) {
    switch (box) {
        case BOX_BORDER: wort_schreiben(b, "border-box"); return;
        case BOX_PADDING: wort_schreiben(b, "padding-box"); return;
        case BOX_CONTENT: wort_schreiben(b, "content-box"); return;
        case BOX_MARGIN: wort_schreiben(b, "margin-box"); return;
        case BOX_FILL: wort_schreiben(b, "fill-box"); return;
        case BOX_STROKE: wort_schreiben(b, "stroke-box"); return;
        case BOX_VIEW: wort_schreiben(b, "view-box"); return;
        // BOX_NONE and unknown values write nothing.
        default: return;
    }
}

// border-box is the default box and is left out after a shape.
void box_schreiben(Buf& b, uint32_t box) {
    if (box == BOX_NONE || box == BOX_BORDER) return;
    byte(b, ' ');
    box_wort_schreiben(b, box);
}

bool ist_pfadbuchstabe(uint32_t u) {
    bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    // "e" is kept out because in path data it marks an exponent and must stay within its number.
    return letter && u != 'e' && u != 'E';
}

// Commands and numbers separated by exactly one space; a sign that does not follow an exponent
// marker starts a new number.
void pfad_normal_schreiben(Buf& b, const Chain* c) {
    uint64_t n = node::chain_len(c);
    ChainCursor cur;
    node::lauf_start(cur, c);
    // etwas holds back the space before the very first item; in_zahl tells whether the next
    // character continues a number. "M10-5 1e-3z" comes out as "M 10 -5 1e-3 Z".
    bool etwas = false, in_zahl = false;
    uint32_t vorher = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = node::lauf_zeichen(cur);
        if (ist_trenner(u)) {
            in_zahl = false;
        } else if (ist_pfadbuchstabe(u)) {
            if (etwas) byte(b, ' ');
            // Closing a path means the same in both cases, so one spelling is used. Other letters
            // keep their case, since lower case marks relative coordinates.
            byte(b, u == 'z' ? 'Z' : uint8_t(u));
            etwas = true;
            in_zahl = false;
        } else {
            bool neu = !in_zahl || ((u == '+' || u == '-') && vorher != 'e' && vorher != 'E');
            if (neu && etwas) byte(b, ' ');
            // The path sits between double quotes, so a quote or backslash in it must be escaped
            // like string content.
            zeichen_escaped(b, u, false);
            etwas = true;
            in_zahl = true;
        }
        vorher = u;
    }
}

// A null Form writes nothing. The cases that end in return take no box after them; those that end
// in break go on to box_schreiben at the bottom.
void form_schreiben(Buf& b, const Form* f) {
    if (!f) return;
    switch (f->art) {
        case ART_NONE: wort_schreiben(b, "none"); return;
        case ART_AUTO: wort_schreiben(b, "auto"); return;
        // Here the box is the whole value, so border-box is written out and not dropped as it is
        // after a shape.
        case ART_BOX: box_wort_schreiben(b, f->box); return;
        case ART_URL: {
            wort_schreiben(b, "url(");
            uint64_t n = node::chain_len(f->text);
            ChainCursor cur;
            node::lauf_start(cur, f->text);
            for (uint64_t i = 0; i < n; i++) zeichen_escaped(b, node::lauf_zeichen(cur), true);
            byte(b, ')');
            return;
        }
        // The comma-separated rect() of the clip property, which has neither rounding nor a box
        // after it.
        case ART_RECT_ALT:
            wort_schreiben(b, "rect(");
            for (int i = 0; i < 4; i++) {
                if (i > 0) wort_schreiben(b, ", ");
                kante_schreiben(b, f, i);
            }
            byte(b, ')');
            return;
        case ART_XYWH:
        case ART_RECT:
            if (f->art == ART_XYWH) wort_schreiben(b, "xywh(");
            else wort_schreiben(b, "rect(");
            // All four values are written even when they repeat; the shortening in vier_schreiben
            // applies to inset() and the radii.
            for (int i = 0; i < 4; i++) {
                if (i > 0) byte(b, ' ');
                kante_schreiben(b, f, i);
            }
            rundung_schreiben(b, f);
            byte(b, ')');
            break;
        case ART_INSET:
            wort_schreiben(b, "inset(");
            vier_schreiben(b, f->werte, f->einheiten, f->token);
            rundung_schreiben(b, f);
            byte(b, ')');
            break;
        case ART_CIRCLE: {
            wort_schreiben(b, "circle(");
            bool davor = radius_schreiben(b, f->radius1_wort, f->radius1_einheit, f->radius1_token, f->radius1);
            stelle_schreiben_kopf(b, f, davor);
            byte(b, ')');
            break;
        }
        case ART_ELLIPSE: {
            wort_schreiben(b, "ellipse(");
            // An ellipse names both radii or none. If only one of them is closest-side it must be
            // spelled out, as in "ellipse(closest-side 10px)"; otherwise the remaining radius
            // would stand alone.
            bool davor = f->radius1_wort != RADIUS_CLOSEST || f->radius2_wort != RADIUS_CLOSEST;
            if (davor) {
                if (!radius_schreiben(b, f->radius1_wort, f->radius1_einheit, f->radius1_token, f->radius1))
                    wort_schreiben(b, "closest-side");
                byte(b, ' ');
                if (!radius_schreiben(b, f->radius2_wort, f->radius2_einheit, f->radius2_token, f->radius2))
                    wort_schreiben(b, "closest-side");
            }
            stelle_schreiben_kopf(b, f, davor);
            byte(b, ')');
            break;
        }
        case ART_POLYGON:
            wort_schreiben(b, "polygon(");
            polygon_schreiben(b, f);
            byte(b, ')');
            break;
        case ART_PATH:
            wort_schreiben(b, "path(");
            if (f->regel == REGEL_EVENODD) wort_schreiben(b, "evenodd, ");
            byte(b, '"');
            pfad_normal_schreiben(b, f->text);
            wort_schreiben(b, "\")");
            break;
        default:
            return;
    }
    box_schreiben(b, f->box);
}

// Property 1 is read by form_lesen, any other number by form_lesen_clip. Status 0 with false means
// the reader gave no Form, and b is then unchanged. On success the text is appended to whatever b
// already holds.
Result<bool> form_kanonisch(const Cv* value, uint32_t eigenschaft, Buf& b, double em, double rem) {
    Result<Form*> r = eigenschaft == 1 ? form_lesen(value, em, rem) : form_lesen_clip(value, em, rem);
    if (r.status != 0) return {r.status, false};
    if (!r.value) return {0, false};
    form_schreiben(b, r.value);
    return {0, true};
}

}  // namespace clip
