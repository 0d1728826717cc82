/*
 * Sets text along a pen that moves to the right in user space. male_text finds the starting point,
 * measuring the whole text first if it is anchored in the middle or at the end. male_text_baum
 * then walks text and tspan nodes in order, and male_lauf paints each piece of text in one raster
 * pass. The pen is passed by reference through the recursion, so a piece starts where the previous
 * one stopped. The state and y are passed by value, so what a tspan changes in them ends with it.
 */
#include "svg/paint.h"
#include "text/metrics.h"
#include "text/ttf.h"

namespace paint {

namespace {

// Measuring and painting share this one request, so both ask for the same face.
FontReq anfrage() {
    FontReq r{};
    r.generic = metrics::GENERIC_NONE;
    r.weight = 400;
    r.italic = 0;
    return r;
}

bool hat_schrift(const Maler& m) { return metrics::fm_present(m.schrift); }

}  // namespace

// Decodes one character and moves pos past it; 0 means the end or a zero byte, and the callers
// stop at either. C3 A9 gives 3 << 6 | 0x29 = 0xE9.
uint32_t utf8_naechst(const uint8_t* s, uint64_t end, uint64_t& pos) {
    if (pos >= end) return 0;
    uint32_t c = s[pos];
    if (c < 0x80) {
        pos++;
        return c;
    }
    uint64_t rest = end - pos - 1;
    if (c >= 0xF0 && rest >= 3) {
        uint32_t v = (c & 7) << 18 | (s[pos + 1] & 0x3Fu) << 12 | (s[pos + 2] & 0x3Fu) << 6 | (s[pos + 3] & 0x3Fu);
        pos += 4;
        return v;
    }
    if (c >= 0xE0 && rest >= 2) {
        uint32_t v = (c & 0x0F) << 12 | (s[pos + 1] & 0x3Fu) << 6 | (s[pos + 2] & 0x3Fu);
        pos += 3;
        return v;
    }
    if (c >= 0xC0 && rest >= 1) {
        uint32_t v = (c & 0x1F) << 6 | (s[pos + 1] & 0x3Fu);
        pos += 2;
        return v;
    }
    // A stray continuation byte, or a lead byte with nothing after it, becomes the replacement
    // character. Moving on by one byte keeps the callers' loops from standing still.
    pos++;
    return 0xFFFD;
}

double text_breite(const Maler& m, const uint8_t* bytes, uint64_t start, uint64_t len, double groesse) {
    if (!hat_schrift(m)) return 0.0;
    FontReq req = anfrage();
    double w = 0.0;
    uint64_t pos = start, end = start + len;
    while (pos < end) {
        uint32_t cp = utf8_naechst(bytes, end, pos);
        if (cp == 0) break;
        w += metrics::fm_advance(m.schrift, req, cp, groesse);
    }
    return w;
}

// Visits the same kinds of nodes, to the same depth, as male_text_baum, so that the measured width
// covers what will be painted.
double text_breite_baum(const Maler& m, const Baum& b, uint32_t node, uint32_t ebene, double groesse) {
    if (ebene > TEXT_TIEFE) return 0.0;
    double w = 0.0;
    const uint8_t* pool = xml::baum_pool(b);
    for (uint32_t k = xml::knoten_kind(b, node); k != xml::KEIN; k = xml::knoten_naechst(b, k)) {
        int32_t art = xml::knoten_art(b, k);
        if (art == int32_t(xml::TEXT))
            w += text_breite(m, pool, xml::knoten_text_a(b, k), xml::knoten_text_n(b, k), groesse);
        else if (art == int32_t(xml::ELEMENT) && name_streu(b, k) == N_TSPAN)
            w += text_breite_baum(m, b, k, ebene + 1, groesse);
    }
    return w;
}

void male_lauf(Maler& m, const Baum& b, const uint8_t* bytes, uint64_t start, uint64_t len, const Zustand& z,
               double& pen_x, double y) {
    (void)b;
    if (!hat_schrift(m) || len == 0 || m.ziel == nullptr) return;
    double size = z.schrift_groesse;
    double w = text_breite(m, bytes, start, len, size);
    // Invisible text still takes up its width, so the text after it keeps its place.
    if (z.fill_art == 0 && z.stroke_art == 0) {
        pen_x += w;
        return;
    }
    FontReq req = anfrage();
    double asc = metrics::fm_ascent(m.schrift, req, size);
    double desc = metrics::fm_descent(m.schrift, req, size);
    const Matrix& t = z.transform;
    // Glyphs may reach beyond their advance, so the box gets a margin of one size at the sides and
    // 0.3 above and below: at size 10 that is 10 and 3 units.
    double ux[4] = {pen_x - size, pen_x + w + size, pen_x - size, pen_x + w + size};
    double uy[4] = {y - asc - 0.3 * size, y - asc - 0.3 * size, y + desc + 0.3 * size, y + desc + 0.3 * size};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // All four corners are transformed, since under a rotation any of them can be the outermost.
    for (int i = 0; i < 4; i++) {
        double dx = matrix::mat_x(t, ux[i], uy[i]), dy = matrix::mat_y(t, ux[i], uy[i]);
        if (dx < x0) x0 = dx;
        if (dx > x1) x1 = dx;
        if (dy < y0) y0 = dy;
        if (dy > y1) y1 = dy;
    }
    int64_t fx, fy, fw, fh;
    // Text outside the window is not drawn, but the pen still moves by the measured width.
    if (!fenster(m, fx, fy, fw, fh, x0, y0, x1, y1) || !raster::raster_begin(m.raster, fw, fh, double(fx), double(fy))) {
        pen_x += w;
        return;
    }
    uint64_t pos = start, end = start + len;
    uint32_t prev_glyph = 0, prev_face = metrics::NO_FACE;
    while (pos < end) {
        uint32_t cp = utf8_naechst(bytes, end, pos);
        if (cp == 0) break;
        uint32_t face = metrics::fm_pick(m.schrift, req, cp) & metrics::FACE_INDEX_MASK;
        // No loaded face was picked for this character: the pen moves by an estimated advance, and
        // clearing prev_glyph prevents kerning across the gap.
        if (face >= m.schrift->count) {
            pen_x += metrics::fm_advance(m.schrift, req, cp, size);
            prev_glyph = 0;
            continue;
        }
        const Font& font = m.schrift->faces[face].font;
        // Converts font units to user units: size 16 with 2048 units per em gives 0.0078125. A
        // font that states 0 units gets scale 0 instead of a division by zero.
        double scale = font.upem ? size / double(font.upem) : 0.0;
        uint32_t glyph = ttf::font_glyph_for(font, cp);
        // Glyph numbers mean something within one face only, so a pair is kerned only if both
        // glyphs come from the same one. This must come before the position is computed.
        if (prev_glyph != 0 && prev_face == face) pen_x += double(ttf::font_kern(font, prev_glyph, glyph)) * scale;
        // The glyph's origin on the baseline, taken through the element's transform into device
        // space.
        double X = t.a * pen_x + t.c * y + t.e, Y = t.b * pen_x + t.d * y + t.f;
        (void)ttf::outline_at(font, glyph, m.raster, m.scratch, SCRATCH, 0, X, Y, scale, t.a, -t.b, -t.c, t.d, 0.0,
                              0.0);  // a glyph that cannot be read adds nothing
        pen_x += double(ttf::font_advance(font, glyph)) * scale;
        prev_glyph = glyph;
        prev_face = face;
    }
    raster::raster_finish(m.raster);
    uint32_t farbe = z.fill_art == 2 ? z.aktuelle_farbe : z.fill_art == 0 ? 0xFF000000u : z.fill_farbe;
    Farbverlauf f;
    verlauf_neu(f);
    Matrix eins;
    matrix::mat_eins(eins);
    // Text is painted in one flat colour; with false for the gradient flag, f and the identity
    // matrix merely fill the parameters.
    giesse(m, fx, fy, fw, fh, mit_deckung(z.fill_deckung * z.deckung, farbe), f, false, eins);
}

void male_text_baum(Maler& m, const Baum& b, uint32_t node, const Zustand& z, double& pen_x, double y,
                    uint32_t ebene) {
    if (ebene > TEXT_TIEFE || m.abgebrochen) return;
    Zustand k = z;
    // Level 0 is the text element itself, whose x, y and state male_text has already dealt with.
    // Applying them again would multiply its transform twice.
    if (ebene >= 1) {
        zustand_anwenden(b, node, k);
        // A tspan without x carries on at the current pen; an unreadable x does the same through
        // the default.
        if (xml::finde_attr(b, node, "x", 1) >= 0) pen_x = attr_laenge(b, node, "x", 1, k, k.ansicht_b, pen_x);
        if (xml::finde_attr(b, node, "y", 1) >= 0) y = attr_laenge(b, node, "y", 1, k, k.ansicht_h, y);
    }
    // The relative shifts come after any absolute position and apply at every level, the text
    // element included.
    pen_x += attr_laenge(b, node, "dx", 2, k, k.ansicht_b, 0.0);
    y += attr_laenge(b, node, "dy", 2, k, k.ansicht_h, 0.0);
    const uint8_t* pool = xml::baum_pool(b);
    for (uint32_t c = xml::knoten_kind(b, node); c != xml::KEIN; c = xml::knoten_naechst(b, c)) {
        int32_t art = xml::knoten_art(b, c);
        if (art == int32_t(xml::TEXT)) {
            // Asked before each piece of text, so a long text can stop between pieces;
            // m.abgebrochen then ends the remaining levels.
            if (!arbeit(m)) return;
            male_lauf(m, b, pool, xml::knoten_text_a(b, c), xml::knoten_text_n(b, c), k, pen_x, y);
        } else if (art == int32_t(xml::ELEMENT) && name_streu(b, c) == N_TSPAN) {
            male_text_baum(m, b, c, k, pen_x, y, ebene + 1);
        }
    }
}

void male_text(Maler& m, const Baum& b, uint32_t node, const Zustand& z) {
    if (!hat_schrift(m)) return;
    double x = attr_laenge(b, node, "x", 1, z, z.ansicht_b, 0.0);
    double y = attr_laenge(b, node, "y", 1, z, z.ansicht_h, 0.0);
    if (z.anker == 1 || z.anker == 2) {
        double w = text_breite_baum(m, b, node, 0, z.schrift_groesse);
        // For a width of 80 at x = 100, middle starts the pen at 60 and end at 20.
        x -= z.anker == 1 ? w / 2.0 : w;
    }
    double pen_x = x;
    male_text_baum(m, b, node, z, pen_x, y, 0);
}

}  // namespace paint
