/*
 * Builds the outline of a basic shape, fills it, then strokes it. The form_* functions put
 * geometry into m.form, and male_form measures that path once in user space and hands the same box
 * to filling and stroking. Stroking computes a second outline and sends it back through
 * fuelle_pfad, so both share one route for gradients, coverage and colour. The work paths and the
 * rasteriser belong to Maler and are overwritten from shape to shape, so one shape has to be
 * finished before the next begins. A false result from schritt abandons the shape. The last
 * functions read view box and alignment texts and compute the matrix that fits one rectangle into
 * another.
 */
#include "svg/paint.h"

namespace paint {

namespace {

// Handle length for a cubic that stands in for a quarter circle of radius 1, which is 4/3 *
// (sqrt(2) - 1). A radius of 10 gets handles about 5.52 long.
constexpr double K = 0.5522847498307936;

// The long work inside one element asks here: the path being built grows within the element's
// limits, the rendering keeps its deadline, and the window breathes.
struct Weiter {
    Maler* m;
    // The path that is growing right now. bestreiche_pfad redirects it before each stage, so the
    // limits are checked against that stage's output.
    const Pfad* p;
};

// Passed as a plain function pointer, so ctx has to be a Weiter that is still alive while the
// smoother or stroker runs.
bool weiter(void* ctx) {
    Weiter& w = *static_cast<Weiter*>(ctx);
    return schritt(*w.m, *w.p);
}

}  // namespace

// The box bx0..by1 is in user space and serves gradients measured in units of the object. For a
// stroke it is still the box of the shape itself, not of the widened outline.
void fuelle_pfad(Maler& m, const Baum& b, const Pfad& p, const Zustand& z, int32_t art, uint32_t farbe,
                 double deckung, double bx0, double by0, double bx1, double by1, uint64_t ref_a, uint64_t ref_n,
                 int32_t evenodd) {
    if (art == 0 || m.ziel == nullptr) return;
    // The current colour is looked up at paint time, so the state needs to hold just the marker 2
    // and not a copy of the colour.
    if (art == 2) farbe = z.aktuelle_farbe;
    Farbverlauf f;
    verlauf_neu(f);
    bool verlauf = false;
    Matrix inv;
    matrix::mat_eins(inv);
    // If the reference leads to no gradient, verlauf stays false and the shape is painted flat in
    // farbe.
    if (art == 3) {
        int64_t ziel = finde_id_m(&m, b, xml::baum_pool(b), ref_a, ref_n);
        if (ziel >= 0) verlauf_lesen(f, b, ziel, z, 0, &m);
        if (f.gefunden) {
            // A gradient that exists but has no stops paints nothing, which differs from a
            // reference that was not found.
            if (f.stopp_anzahl == 0) return;
            Matrix M = z.transform;
            if (f.objekt_einheiten) {
                double bw = bx1 - bx0, bh = by1 - by0;
                // A flat box would give a matrix without an inverse, so a horizontal line with
                // such a gradient is not painted. The negated comparison also catches NaN.
                if (!(bw > 0.0) || !(bh > 0.0)) return;
                Matrix box;
                // Maps the unit square onto the box: with bx0 = 10 and bx1 = 30, the gradient
                // position 0.5 lands at x = 20.
                matrix::mat_von_sechs(box, bw, 0, 0, bh, bx0, by0);
                matrix::mat_mal(M, M, box);
            }
            // The gradient's own transform goes on the right, so it acts first, then the box, then
            // the element's transform. Painting starts from device pixels and needs the way back,
            // hence the inverse.
            matrix::mat_mal(M, M, f.transform);
            bool ok = false;
            matrix::mat_kehr(inv, M, ok);
            if (!ok) return;
            verlauf = true;
        }
    }
    if (!schritt(m, p)) return;
    double dx0, dy0, dx1, dy1;
    if (!path::pfad_grenzen(p, z.transform, dx0, dy0, dx1, dy1)) return;
    int64_t x, y, w, h;
    // The bounds are in device space already; fenster turns them into a whole-number window, and a
    // false result means there is nothing to paint. The raster gets the window's corner as its
    // origin.
    if (!fenster(m, x, y, w, h, dx0, dy0, dx1, dy1)) return;
    if (!raster::raster_begin(m.raster, w, h, double(x), double(y))) return;
    path::pfad_an_raster(p, m.raster, z.transform);
    if (!schritt(m, p)) return;
    if (evenodd == 1)
        raster::raster_finish_evenodd(m.raster);
    else
        raster::raster_finish(m.raster);
    if (!schritt(m, p)) return;
    giesse(m, x, y, w, h, mit_deckung(deckung, farbe), f, verlauf, inv);
}

void bestreiche_pfad(Maler& m, const Baum& b, const Pfad& p, const Zustand& z, double bx0, double by0,
                     double bx1, double by1) {
    if (z.stroke_art == 0 || !(z.stroke_breite > 0.0)) return;
    double s = matrix::mat_laengenmass(z.transform);
    // A NaN scale also becomes 0 here. k then falls back to 1.0 and the stroker is told a scale of
    // 1.0.
    if (!(s > 0.0)) s = 0.0;
    if (!schritt(m, p)) return;
    Weiter w{&m, &m.glatt};
    if (!path::pfad_glaette(m.glatt, p, s, weiter, &w) || !schritt(m, m.glatt)) return;
    m.strich.weiter = weiter;
    m.strich.weiter_ctx = &w;
    // The stroker places round joins and caps for device units, so a path drawn enlarged is
    // stroked at its device scale and brought back to user space afterwards.
    double k = s > 1e-6 && s < 1e6 && (s < 0.999 || s > 1.001) ? s : 1.0;
    // Width, dash lengths and dash offset are all multiplied by k; the miter limit is a ratio and
    // stays. At scale 3, a width of 2 is stroked as 6 on a path enlarged threefold, and the
    // outline is then shrunk by 1/3.
    m.strich.width = z.stroke_breite * k;
    m.strich.cap = z.cap;
    m.strich.join = z.join;
    m.strich.miter_limit = z.miter;
    m.strich.dash_count = z.strich_anzahl > 32 ? 32 : z.strich_anzahl;
    for (uint64_t i = 0; i < m.strich.dash_count; i++) m.strich.dashes[i] = z.striche[i] * k;
    m.strich.dash_offset = z.strich_versatz * k;
    if (k == 1.0) {
        w.p = &m.umriss;
        stroke::strich_umriss_skala(m.umriss, m.glatt, m.strich, m.strich_arbeit, s > 0.0 ? s : 1.0);
    } else {
        Matrix t;
        path::pfad_leere(m.skaliert);
        path::pfad_anhaenge(m.skaliert, m.glatt, matrix::mat_von_sechs(t, k, 0, 0, k, 0, 0));
        // m.glatt has been copied into m.skaliert by now, so it is free to take the enlarged
        // outline.
        w.p = &m.glatt;
        stroke::strich_umriss_skala(m.glatt, m.skaliert, m.strich, m.strich_arbeit, 1.0);
        // A stopped stroker leaves an unfinished outline, so it is not scaled back; the check
        // further down then drops the stroke.
        if (!m.strich.gestoppt) {
            path::pfad_leere(m.umriss);
            path::pfad_anhaenge(m.umriss, m.glatt, matrix::mat_von_sechs(t, 1.0 / k, 0, 0, 1.0 / k, 0, 0));
        }
    }
    // w lives on this stack frame while m.strich outlives it, so both pointers are cleared before
    // the function can return.
    m.strich.weiter = nullptr;
    m.strich.weiter_ctx = nullptr;
    if (m.strich.gestoppt || !schritt(m, m.umriss)) return;
    // The final 0 keeps the shape's fill-rule away from the stroke outline. From here on the
    // stroke is an ordinary fill with the stroke's own paint.
    fuelle_pfad(m, b, m.umriss, z, z.stroke_art, z.stroke_farbe, z.stroke_deckung * z.deckung, bx0, by0, bx1, by1,
                z.stroke_ref_a, z.stroke_ref_n, 0);
}

void male_form(Maler& m, const Baum& b, const Zustand& z) {
    Matrix eins;
    // The identity matrix yields the box in user space, without stroke width. An empty form has no
    // bounds and ends here.
    matrix::mat_eins(eins);
    double x0, y0, x1, y1;
    if (!path::pfad_grenzen(m.form, eins, x0, y0, x1, y1)) return;
    fuelle_pfad(m, b, m.form, z, z.fill_art, z.fill_farbe, z.fill_deckung * z.deckung, x0, y0, x1, y1, z.fill_ref_a,
                z.fill_ref_n, z.fill_regel);
    bestreiche_pfad(m, b, m.form, z, x0, y0, x1, y1);
}

void form_rect(Maler& m, const Baum& b, uint32_t node, const Zustand& z) {
    double vb = z.ansicht_b, vh = z.ansicht_h;
    double x = attr_laenge(b, node, "x", 1, z, vb, 0.0);
    double y = attr_laenge(b, node, "y", 1, z, vh, 0.0);
    double w = attr_laenge(b, node, "width", 5, z, vb, 0.0);
    double h = attr_laenge(b, node, "height", 6, z, vh, 0.0);
    if (!(w > 0.0) || !(h > 0.0)) return;
    // -1 marks a missing radius, and a negative value in the document is treated the same way. One
    // missing radius copies the other after percentages are resolved: rx="10%" in a view 200 wide
    // gives 20 for both.
    double rx = attr_laenge(b, node, "rx", 2, z, vb, -1.0);
    double ry = attr_laenge(b, node, "ry", 2, z, vh, -1.0);
    if (!(rx >= 0.0) && !(ry >= 0.0)) {
        rx = ry = 0.0;
    } else if (!(rx >= 0.0)) {
        rx = ry;
    } else if (!(ry >= 0.0)) {
        ry = rx;
    }
    path::pfad_rund_rechteck(m.form, x, y, w, h, rx, ry);
}

namespace {

// Four quarter arcs starting at the rightmost point and passing through cy + ry, cx - rx and cy -
// ry. The handles lie along the tangents, so the quarters join smoothly.
void ellipse_an(Pfad& p, double cx, double cy, double rx, double ry) {
    double kx = rx * K, ky = ry * K;
    path::pfad_zug(p, cx + rx, cy);
    path::pfad_kubik(p, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    path::pfad_kubik(p, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    path::pfad_kubik(p, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    path::pfad_kubik(p, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    path::pfad_zu(p);
}

}  // namespace

void form_circle(Maler& m, const Baum& b, uint32_t node, const Zustand& z) {
    double cx = attr_laenge(b, node, "cx", 2, z, z.ansicht_b, 0.0);
    double cy = attr_laenge(b, node, "cy", 2, z, z.ansicht_h, 0.0);
    // A percentage radius belongs to neither axis and is taken from the normalised diagonal: in a
    // 300 by 400 view 10% is about 35.36.
    double r = attr_laenge(b, node, "r", 1, z, diagonale(z.ansicht_b, z.ansicht_h), 0.0);
    if (!(r > 0.0)) return;
    ellipse_an(m.form, cx, cy, r, r);
}

void form_ellipse(Maler& m, const Baum& b, uint32_t node, const Zustand& z) {
    double cx = attr_laenge(b, node, "cx", 2, z, z.ansicht_b, 0.0);
    double cy = attr_laenge(b, node, "cy", 2, z, z.ansicht_h, 0.0);
    double rx = attr_laenge(b, node, "rx", 2, z, z.ansicht_b, -1.0);
    double ry = attr_laenge(b, node, "ry", 2, z, z.ansicht_h, -1.0);
    // With both radii missing there is no ellipse; with one missing the other is used for both. An
    // explicit 0 is not missing and suppresses the shape further down.
    if (!(rx >= 0.0) && !(ry >= 0.0)) return;
    if (!(rx >= 0.0)) rx = ry;
    if (!(ry >= 0.0)) ry = rx;
    if (!(rx > 0.0) || !(ry > 0.0)) return;
    ellipse_an(m.form, cx, cy, rx, ry);
}

void form_line(Maler& m, const Baum& b, uint32_t node, const Zustand& z) {
    double x1 = attr_laenge(b, node, "x1", 2, z, z.ansicht_b, 0.0);
    double y1 = attr_laenge(b, node, "y1", 2, z, z.ansicht_h, 0.0);
    double x2 = attr_laenge(b, node, "x2", 2, z, z.ansicht_b, 0.0);
    double y2 = attr_laenge(b, node, "y2", 2, z, z.ansicht_h, 0.0);
    path::pfad_zug(m.form, x1, y1);
    path::pfad_linie(m.form, x2, y2);
}

void form_poly(Maler& m, const Baum& b, uint32_t node, int32_t geschlossen) {
    uint64_t a, n;
    // Read straight from the attribute, because points is not a style property; d in form_path
    // goes through hole_wert and may come from a style.
    if (!xml::attr_wert(b, node, "points", 6, a, n)) return;
    (void)path::zerteile_punkte(m.form, xml::baum_pool(b) + a, n, geschlossen != 0);  // keeps what it read
}

void form_path(Maler& m, const Baum& b, uint32_t node) {
    uint64_t a, n;
    if (!hole_wert(b, node, "d", 1, a, n)) return;
    (void)path::zerteile_d(m.form, xml::baum_pool(b) + a, n);  // keeps the segments before an error
}

// Needs four numbers; text after the fourth is not looked at. On false, out may already hold the
// first values, so the caller must not use it.
bool lies_viewbox(const uint8_t* bytes, uint64_t start, uint64_t len, double* out) {
    uint64_t end = start + len, pos = start;
    for (int i = 0; i < 4; i++) {
        matrix::ueberspringe_trenner(bytes, end, pos);
        bool ok = false;
        out[i] = matrix::zahl(bytes, end, pos, ok);
        if (!ok) return false;
    }
    return true;
}

// The alignment is 0 for none, otherwise 1 + 3 * x + y with 0, 1, 2 for Min, Mid, Max. xMidYMid is
// 5, the default, and xMaxYMin is 7. modus is 1 for meet and 2 for slice.
void lies_par(const uint8_t* bytes, uint64_t start, uint64_t len, int32_t& ausrichtung, int32_t& modus) {
    ausrichtung = 5;
    modus = 1;
    uint64_t end = start + len, pos = start;
    matrix::ueberspringe_leer(bytes, end, pos);
    // Skips a leading "defer", which has no effect on the result.
    if (end - pos >= 5 && bytes[pos] == 'd') {
        while (pos < end && !matrix::ist_leer(bytes[pos])) pos++;
        matrix::ueberspringe_leer(bytes, end, pos);
    }
    if (pos >= end) return;
    // Min, Mid and Max differ in their last letter, found at offsets 3 and 7 of a word such as
    // xMidYMax.
    auto teil = [](uint8_t c) { return c == 'n' ? 0 : c == 'x' ? 2 : 1; };
    if (bytes[pos] == 'n') {
        ausrichtung = 0;
        pos = end - pos >= 4 ? pos + 4 : end;
    } else if (end - pos >= 8 && bytes[pos] == 'x') {
        ausrichtung = 1 + 3 * teil(bytes[pos + 3]) + teil(bytes[pos + 7]);
        pos += 8;
    }
    matrix::ueberspringe_leer(bytes, end, pos);
    if (pos < end && bytes[pos] == 's') modus = 2;
}

void ansicht_matrix(Matrix& out, int32_t ausrichtung, int32_t modus, double vx, double vy, double vw, double vh,
                    double x, double y, double w, double h) {
    // Without a usable view box there is nothing to scale, so the content is just moved to x, y.
    if (!(vw > 0.0) || !(vh > 0.0)) {
        matrix::mat_von_sechs(out, 1, 0, 0, 1, x, y);
        return;
    }
    double sx = w / vw, sy = h / vh;
    if (ausrichtung != 0) {
        // Meet takes the smaller scale so all of the content fits, slice the larger so the area is
        // covered. A 100 by 50 box in a 200 by 200 area gets 2 for meet and 4 for slice.
        double s = modus == 2 ? (sx > sy ? sx : sy) : (sx < sy ? sx : sy);
        sx = sy = s;
    }
    double tx = x - vx * sx, ty = y - vy * sy;
    if (ausrichtung != 0) {
        // Splits the code again: 7 gives xt = 2 and yt = 0. The remaining space is shared out
        // here; for slice it is negative, so a 400 wide result in a 200 wide area moves left by
        // 100 when centred.
        int32_t xt = (ausrichtung - 1) / 3, yt = (ausrichtung - 1) % 3;
        if (xt == 1) tx += (w - vw * sx) / 2.0;
        if (xt == 2) tx += w - vw * sx;
        if (yt == 1) ty += (h - vh * sy) / 2.0;
        if (yt == 2) ty += h - vh * sy;
    }
    matrix::mat_von_sechs(out, sx, 0, 0, sy, tx, ty);
}

}  // namespace paint
