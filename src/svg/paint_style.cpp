/*
 * Finds the value of a property for an element and turns length texts into numbers. sheet_collect
 * walks the tree, sheet_read cuts style texts into rules, and waehler_merken stores one row for
 * each selector it supports. hole_wert then asks the style attribute, the rule table and the plain
 * attribute, in that order. Rows and results are offsets into the tree's text pool, not copies, so
 * the table fits just the tree it was collected from. It is a single static array, so
 * sheet_collect has to run again before another tree is styled.
 */
#include "svg/paint.h"

namespace paint {

namespace {

constexpr uint32_t SEL_TYP = 0;
constexpr uint32_t SEL_KLASSE = 1;
constexpr uint32_t SEL_ID = 2;
constexpr uint32_t SEL_ALLE = 3;

// One selector with its declaration block. The block is a range in the text pool, and the
// selector's name is kept as its streu value, without a leading dot or hash sign.
struct Regel {
    uint32_t art;
    uint32_t streuwert;
    uint64_t block_a;
    uint64_t block_n;
    uint32_t spezifitaet;
};

// The rule table of the document being rendered.
Regel regeln[REGELN_MAX];
// Rows from this index on are not valid. Clearing resets the count and leaves the old rows to be
// overwritten.
uint64_t regel_anzahl = 0;

inline bool leer(uint8_t c) { return matrix::ist_leer(c); }

bool name_gleich(const uint8_t* bytes, uint64_t a, uint64_t n, const char* name, uint64_t len) {
    if (n != len) return false;
    for (uint64_t i = 0; i < n; i++)
        if (bytes[a + i] != uint8_t(name[i])) return false;
    return true;
}

}  // namespace

uint64_t sheet_count() { return regel_anzahl; }
void sheet_clear() { regel_anzahl = 0; }

// Takes a single selector without commas. Anything beyond a lone type, class, id or * is dropped
// whole, because matching part of it would style too many elements: "g rect", "a:hover" and
// "rect.big" are ignored, ".big" is kept. Once the table is full, further selectors are dropped
// too.
void waehler_merken(const uint8_t* bytes, uint64_t s, uint64_t e, uint64_t block_a, uint64_t block_n) {
    while (s < e && leer(bytes[s])) s++;
    while (e > s && leer(bytes[e - 1])) e--;
    if (s == e || regel_anzahl >= REGELN_MAX) return;
    for (uint64_t i = s; i < e; i++) {
        uint8_t c = bytes[i];
        if (leer(c) || c == '>' || c == '+' || c == '~' || c == ':' || c == '[' || c == '(') return;
        if ((c == '.' || c == '#') && i > s) return;
    }
    Regel r{};
    if (bytes[s] == '.' || bytes[s] == '#') {
        // A lone "." or "#" names nothing.
        if (e - s < 2) return;
        r.art = bytes[s] == '.' ? SEL_KLASSE : SEL_ID;
        // The weights order id over class over type over *. As one row holds one simple selector,
        // they are compared and not added up.
        r.spezifitaet = bytes[s] == '.' ? 10 : 100;
        r.streuwert = streu(bytes, s + 1, e - s - 1);
    } else if (e - s == 1 && bytes[s] == '*') {
        r.art = SEL_ALLE;
        // streuwert stays 0 from the initialiser; regel_passt does not look at it for this kind.
        r.spezifitaet = 0;
    } else {
        r.art = SEL_TYP;
        r.spezifitaet = 1;
        r.streuwert = streu(bytes, s, e - s);
    }
    r.block_a = block_a;
    r.block_n = block_n;
    regeln[regel_anzahl++] = r;
}

void sheet_read(const uint8_t* bytes, uint64_t start, uint64_t len) {
    uint64_t end = start + len;
    uint64_t pos = start;
    while (pos < end) {
        uint8_t c = bytes[pos];
        if (c == '/' && pos + 1 < end && bytes[pos + 1] == '*') {
            uint64_t i = pos + 2;
            while (i + 1 < end && !(bytes[i] == '*' && bytes[i + 1] == '/')) i++;
            // An unclosed comment swallows the rest of the sheet; rules read before it stay.
            if (i + 1 >= end) return;
            pos = i + 2;
            continue;
        }
        if (leer(c)) {
            pos++;
            continue;
        }
        // At-rules are skipped with everything inside them. The depth count finds the matching
        // brace: in "@media print { a { } b { } }" the inner braces go to 2 and back to 1, and the
        // last one ends the skip. Without a block, as in @import, the semicolon ends it.
        if (c == '@') {
            uint64_t depth = 0;
            uint64_t i = pos;
            for (; i < end; i++) {
                uint8_t d = bytes[i];
                if (d == '{') {
                    depth++;
                } else if (d == '}') {
                    if (depth <= 1) break;
                    depth--;
                } else if (d == ';' && depth == 0) {
                    break;
                }
            }
            pos = i < end ? i + 1 : end;
            continue;
        }
        // Everything up to the brace is the selector list. The block runs to the next closing
        // brace, or to the end of the text if that is missing.
        uint64_t brace = pos;
        while (brace < end && bytes[brace] != '{') brace++;
        if (brace >= end) return;
        uint64_t block_a = brace + 1, block_e = block_a;
        while (block_e < end && bytes[block_e] != '}') block_e++;
        uint64_t s = pos;
        // The loop includes the brace itself, which closes the last selector as a comma would: "a,
        // .b {" stores two rows sharing one block.
        for (uint64_t i = pos; i <= brace; i++) {
            if (i == brace || bytes[i] == ',') {
                waehler_merken(bytes, s, i, block_a, block_e - block_a);
                s = i + 1;
            }
        }
        pos = block_e < end ? block_e + 1 : end;
    }
}

// Walks the nodes by index, so rows are stored in that order; sheet_value relies on it to settle
// ties.
void sheet_collect(const Baum& b) {
    sheet_clear();
    uint64_t n = xml::knoten_anzahl(b);
    const uint8_t* pool = xml::baum_pool(b);
    for (uint64_t i = 0; i < n; i++) {
        if (xml::knoten_art(b, uint32_t(i)) != int32_t(xml::ELEMENT) || name_streu(b, uint32_t(i)) != N_STYLE)
            continue;
        for (uint32_t k = xml::knoten_kind(b, uint32_t(i)); k != xml::KEIN; k = xml::knoten_naechst(b, k))
            if (xml::knoten_art(b, k) == int32_t(xml::TEXT))
                sheet_read(pool, xml::knoten_text_a(b, k), xml::knoten_text_n(b, k));
    }
}

bool regel_passt(const Baum& b, uint32_t node, uint64_t rule) {
    if (rule >= regel_anzahl) return false;
    const Regel& r = regeln[rule];
    const uint8_t* pool = xml::baum_pool(b);
    uint64_t a, n;
    switch (r.art) {
        case SEL_ALLE: return true;
        // Types, ids and classes are compared by their streu values, not letter by letter.
        case SEL_TYP: return name_streu(b, node) == r.streuwert;
        case SEL_ID: return xml::attr_wert(b, node, "id", 2, a, n) && streu(pool, a, n) == r.streuwert;
        case SEL_KLASSE: {
            if (!xml::attr_wert(b, node, "class", 5, a, n)) return false;
            // The attribute is a list separated by blanks: class="big red" is tried as "big" and
            // then as "red". Runs of blanks produce no empty names.
            uint64_t i = a, e = a + n;
            while (i < e) {
                while (i < e && leer(pool[i])) i++;
                uint64_t s = i;
                while (i < e && !leer(pool[i])) i++;
                if (i > s && streu(pool, s, i - s) == r.streuwert) return true;
            }
            return false;
        }
        default: return false;
    }
}

// Looks up one declaration in text such as "fill : red; stroke:blue". Blanks around name and value
// are trimmed, and a and vlen are written just on success, so a caller can go on to another
// source.
bool block_wert(const uint8_t* bytes, uint64_t start, uint64_t len, const char* name, uint64_t n, uint64_t& a,
                uint64_t& vlen) {
    uint64_t end = start + len;
    uint64_t pos = start;
    while (pos < end) {
        while (pos < end && (leer(bytes[pos]) || bytes[pos] == ';')) pos++;
        if (pos >= end) break;
        uint64_t ns = pos;
        while (pos < end && bytes[pos] != ':' && bytes[pos] != ';') pos++;
        uint64_t ne = pos;
        while (ne > ns && leer(bytes[ne - 1])) ne--;
        // A piece without a colon is no declaration; reading resumes after its semicolon.
        if (pos >= end || bytes[pos] != ':') {
            while (pos < end && bytes[pos] != ';') pos++;
            continue;
        }
        pos++;
        while (pos < end && leer(bytes[pos])) pos++;
        uint64_t vs = pos;
        while (pos < end && bytes[pos] != ';') pos++;
        uint64_t ve = pos;
        while (ve > vs && leer(bytes[ve - 1])) ve--;
        if (name_gleich(bytes, ns, ne - ns, name, n)) {
            a = vs;
            vlen = ve - vs;
            return true;
        }
    }
    return false;
}

bool style_wert(const Baum& b, uint32_t node, const char* name, uint64_t n, uint64_t& a, uint64_t& len) {
    uint64_t sa, sn;
    if (!xml::attr_wert(b, node, "style", 5, sa, sn)) return false;
    return block_wert(xml::baum_pool(b), sa, sn, name, n, a, len);
}

bool sheet_value(const Baum& b, uint32_t node, const char* name, uint64_t n, uint64_t& a, uint64_t& len) {
    if (regel_anzahl == 0) return false;
    const uint8_t* pool = xml::baum_pool(b);
    bool found = false;
    uint32_t best = 0;
    for (uint64_t i = 0; i < regel_anzahl; i++) {
        const Regel& r = regeln[i];
        // Only a lower weight is skipped, so among equal weights the later row wins. With
        // rect{fill:red} .a{fill:blue} rect{fill:green}, a rect of class a becomes blue, and one
        // without the class green.
        if (found && r.spezifitaet < best) continue;
        uint64_t va, vn;
        if (!block_wert(pool, r.block_a, r.block_n, name, n, va, vn)) continue;
        if (!regel_passt(b, node, i)) continue;
        found = true;
        best = r.spezifitaet;
        a = va;
        len = vn;
    }
    return found;
}

// A plain attribute ranks lowest, so even a * rule in the sheet overrides it.
bool hole_wert(const Baum& b, uint32_t node, const char* name, uint64_t n, uint64_t& a, uint64_t& len) {
    if (style_wert(b, node, name, n, a, len)) return true;
    if (sheet_value(b, node, name, n, a, len)) return true;
    return xml::attr_wert(b, node, name, n, a, len);
}

// Returns pixels at 96 to the inch. base is what a percentage refers to and font is the size
// behind em and ex: 25% of base 200 is 50, 2em at 16 is 32, 3pt is 4. An unknown unit is read as
// if there were none.
double laenge_von(const uint8_t* bytes, uint64_t start, uint64_t len, bool& ok, double base, double font) {
    uint64_t end = start + len;
    uint64_t pos = start;
    matrix::ueberspringe_leer(bytes, end, pos);
    double v = matrix::zahl(bytes, end, pos, ok);
    // ok reports on the number alone; the unit has no influence on it.
    if (!ok) return 0.0;
    matrix::ueberspringe_leer(bytes, end, pos);
    if (pos >= end) return v;
    if (bytes[pos] == '%') return v * base / 100.0;
    if (end - pos < 2) return v;
    uint8_t u0 = bytes[pos], u1 = bytes[pos + 1];
    if (u0 == 'p' && u1 == 'x') return v;
    if (u0 == 'p' && u1 == 't') return v * 4.0 / 3.0;
    if (u0 == 'p' && u1 == 'c') return v * 16.0;
    if (u0 == 'i' && u1 == 'n') return v * 96.0;
    if (u0 == 'c' && u1 == 'm') return v * 96.0 / 2.54;
    if (u0 == 'm' && u1 == 'm') return v * 96.0 / 25.4;
    if (u0 == 'e' && u1 == 'm') return v * font;
    if (u0 == 'e' && u1 == 'x') return v * font / 2.0;
    return v;
}

// The default comes back for a missing value and for an unreadable one alike. Callers that must
// tell absence apart pass a value outside the valid range, as form_rect does with -1.
double attr_laenge(const Baum& b, uint32_t node, const char* name, uint64_t n, const Zustand& z, double base,
                   double vorgabe) {
    uint64_t a, len;
    if (!hole_wert(b, node, name, n, a, len)) return vorgabe;
    bool ok = false;
    double v = laenge_von(xml::baum_pool(b), a, len, ok, base, z.schrift_groesse);
    return ok ? v : vorgabe;
}

// Dividing by the root of 2 makes a square view of side 100 yield 100, so percentages there agree
// with those of width and height.
double diagonale(double w, double h) { return matrix::m_sqrt(w * w + h * h) / 1.4142135623730951; }

// Bounds are checked before the cast because converting a double outside the int64_t range is
// undefined. NaN fails every comparison and therefore gets its own test, returning lo.
int64_t klemmi(int64_t lo, int64_t hi, double v) {
    if (v != v) return lo;
    if (v < double(lo)) return lo;
    if (v > double(hi)) return hi;
    return int64_t(v);
}

}  // namespace paint
