/*
 * Applies one element's properties to a Zustand that already holds the inherited values. What the
 * element does not set stays untouched, and that is how inheritance comes about. Properties go
 * through hole_wert, while transform is read from the attribute alone. font-size is handled before
 * the lengths that may be given in em, so the order of the blocks matters. Group opacity is kept
 * apart: element_deckung returns it and changes no state.
 */
#include "svg/color.h"
#include "svg/paint.h"

namespace paint {

// Exact, case-sensitive comparison; checking the length first keeps the loop inside both texts.
bool wort_ist(const uint8_t* bytes, uint64_t start, uint64_t len, const char* wort, uint64_t n) {
    if (len != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (bytes[start + i] != uint8_t(wort[i])) return false;
    return true;
}

void setz_malstelle(const uint8_t* bytes, uint64_t start, uint64_t len, int32_t& art, uint32_t& farbe,
                    uint64_t& ref_a, uint64_t& ref_n) {
    // Starting from zero keeps an inherited colour or reference from lingering beside the new kind
    // of paint.
    uint32_t f = 0;
    uint64_t a = 0, n = 0;
    art = color::lies_farbe(bytes, start, len, f, a, n);
    farbe = f;
    ref_a = a;
    ref_n = n;
}

void lies_striche(Zustand& z, const uint8_t* bytes, uint64_t start, uint64_t len) {
    z.strich_anzahl = 0;
    uint64_t end = start + len, pos = start;
    matrix::ueberspringe_leer(bytes, end, pos);
    // "none" leaves the count at 0, which replaces an inherited pattern by a solid line.
    if (pos < end && bytes[pos] == 'n') return;
    // The limit matches the 32 entries that bestreiche_pfad copies; further values are ignored.
    while (pos < end && z.strich_anzahl < 32) {
        bool ok = false;
        double v = matrix::zahl(bytes, end, pos, ok);
        if (!ok) break;
        // Units are resolved here because the list is read number by number: 6pt becomes 8, and
        // 10% of a view 200 wide becomes 20.
        if (pos < end && bytes[pos] == '%') {
            v = v * z.ansicht_b / 100.0;
            pos++;
        } else if (end - pos >= 2 && bytes[pos] == 'p' && bytes[pos + 1] == 't') {
            v = v * 4.0 / 3.0;
            pos += 2;
        } else if (end - pos >= 2 && bytes[pos] == 'e' && bytes[pos + 1] == 'm') {
            v = v * z.schrift_groesse;
            pos += 2;
        } else if (end - pos >= 2 && bytes[pos] == 'p' && bytes[pos + 1] == 'x') {
            pos += 2;
        }
        // One negative entry voids the whole list, including the entries stored before it.
        if (v < 0.0) {
            z.strich_anzahl = 0;
            return;
        }
        z.striche[z.strich_anzahl++] = v;
        matrix::ueberspringe_trenner(bytes, end, pos);
    }
}

void zustand_anwenden(const Baum& b, uint32_t node, Zustand& z) {
    const uint8_t* pool = xml::baum_pool(b);
    uint64_t a, n;
    // Each successful call overwrites the shared a and n, so a value has to be used up before the
    // next property is asked for.
    auto wert = [&](const char* name) {
        uint64_t len = 0;
        while (name[len] != 0) len++;
        return hole_wert(b, node, name, len, a, n);
    };
    if (wert("color")) {
        uint32_t f;
        uint64_t ra, rn;
        // Accepts plain colours alone; any other result keeps the inherited current colour.
        if (color::lies_farbe(pool, a, n, f, ra, rn) == color::FARBE_WERT) z.aktuelle_farbe = f;
    }
    if (wert("font-size")) {
        bool ok = false;
        // Here em and percent refer to the inherited size: 1.5em under 16 gives 24. Every em below
        // then uses the new size.
        double v = laenge_von(pool, a, n, ok, z.schrift_groesse, z.schrift_groesse);
        if (ok && v > 0.0) z.schrift_groesse = v;
    }
    if (wert("fill")) setz_malstelle(pool, a, n, z.fill_art, z.fill_farbe, z.fill_ref_a, z.fill_ref_n);
    if (wert("stroke")) setz_malstelle(pool, a, n, z.stroke_art, z.stroke_farbe, z.stroke_ref_a, z.stroke_ref_n);
    if (wert("stroke-width")) {
        bool ok = false;
        double v = laenge_von(pool, a, n, ok, diagonale(z.ansicht_b, z.ansicht_h), z.schrift_groesse);
        // 0 is accepted and makes bestreiche_pfad skip the stroke; a negative or unreadable width
        // keeps the inherited one.
        if (ok && v >= 0.0) z.stroke_breite = v;
    }
    if (wert("stroke-linecap"))
        z.cap = wort_ist(pool, a, n, "round", 5) ? 1 : wort_ist(pool, a, n, "square", 6) ? 2 : 0;
    if (wert("stroke-linejoin"))
        z.join = wort_ist(pool, a, n, "round", 5) ? 1 : wort_ist(pool, a, n, "bevel", 5) ? 2 : 0;
    if (wert("stroke-miterlimit")) {
        uint64_t pos = a;
        bool ok = false;
        double v = matrix::zahl(pool, a + n, pos, ok);
        // Ratios below 1 are ignored and the inherited limit stays.
        if (ok && v >= 1.0) z.miter = v;
    }
    if (wert("stroke-dasharray")) lies_striche(z, pool, a, n);
    if (wert("stroke-dashoffset")) {
        bool ok = false;
        double v = laenge_von(pool, a, n, ok, z.ansicht_b, z.schrift_groesse);
        if (ok) z.strich_versatz = v;
    }
    if (wert("fill-rule")) z.fill_regel = wort_ist(pool, a, n, "evenodd", 7) ? 1 : 0;
    if (wert("fill-opacity")) {
        uint64_t pos = a;
        bool ok = false;
        double v = color::lies_zahl_oder_prozent(pool, a + n, pos, ok, 1.0);
        // Unlike the lengths above, an unreadable value resets to 1.0 instead of keeping the
        // inherited one. NaN ends up as 0.
        z.fill_deckung = !ok ? 1.0 : !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v;
    }
    if (wert("stroke-opacity")) {
        uint64_t pos = a;
        bool ok = false;
        double v = color::lies_zahl_oder_prozent(pool, a + n, pos, ok, 1.0);
        z.stroke_deckung = !ok ? 1.0 : !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v;
    }
    if (wert("text-anchor"))
        z.anker = wort_ist(pool, a, n, "middle", 6) ? 1 : wort_ist(pool, a, n, "end", 3) ? 2 : 0;
    if (xml::attr_wert(b, node, "transform", 9, a, n)) {
        Matrix t;
        matrix::zerteile_transform(t, pool + a, n);
        // The new matrix goes on the right, so the element's own transform acts on its points
        // first and the ancestors' transforms after it.
        matrix::mat_mal(z.transform, z.transform, t);
    }
}

// The result lies between 0 and 1; a missing or unreadable value counts as fully opaque.
double element_deckung(const Baum& b, uint32_t node) {
    uint64_t a, n;
    if (!hole_wert(b, node, "opacity", 7, a, n)) return 1.0;
    uint64_t pos = a;
    bool ok = false;
    double v = color::lies_zahl_oder_prozent(xml::baum_pool(b), a + n, pos, ok, 1.0);
    if (!ok) return 1.0;
    return !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v;
}

}  // namespace paint
