/*
 * Paints a parsed SVG tree onto a canvas. male_baum resets the run's counters in Maler, gathers
 * styles and ids and hands the root to zeichne_ansicht, which sets up a viewport. From there
 * zeichne_kinder passes children to zeichne, which decides on visibility and opacity, and
 * zeichne_kern picks the drawing by element name, recursing for containers. Inherited style and
 * transform travel down as Zustand, copied by value on the way, so one element's changes don't
 * reach its siblings. Maler goes by reference and holds the canvas, the path scratch, the stack of
 * use targets and the abort flag.
 */
#include "svg/paint.h"
#include "platform/sys.h"

namespace paint {

namespace {

// A symbol in this list can still be shown through a use, because use_zeichnen takes it straight
// to zeichne_ansicht, past the test in zeichne.
bool nie_gezeichnet(uint32_t n) {
    return n == N_DEFS || n == N_SYMBOL || n == N_TITLE || n == N_DESC || n == N_STYLE || n == N_METADATA ||
           n == N_SCRIPT || n == N_LINEAR || n == N_RADIAL || n == N_CLIPPATH || n == N_MASK || n == N_FILTER ||
           n == N_PATTERN || n == N_MARKER;
}

bool ist_form(uint32_t n) {
    return n == N_PATH || n == N_RECT || n == N_CIRCLE || n == N_ELLIPSE || n == N_LINE || n == N_POLYLINE ||
           n == N_POLYGON;
}

bool viewbox_von(const Baum& b, uint32_t node, double* vb) {
    uint64_t a, n;
    if (!xml::attr_wert(b, node, "viewBox", 7, a, n)) return false;
    return lies_viewbox(xml::baum_pool(b), a, n, vb);
}

void verschiebe(Matrix& t, double x, double y) {
    Matrix v;
    matrix::mat_von_sechs(v, 1, 0, 0, 1, x, y);
    matrix::mat_mal(t, t, v);
}

// z is zeichne_kern's own copy, so the shift made here ends with this use element.
void use_zeichnen(Maler& m, const Baum& b, uint32_t node, Zustand& z, uint32_t tiefe) {
    const uint8_t* pool = xml::baum_pool(b);
    uint64_t a, n;
    // Only references within the document are followed: "#" plus at least one byte. The reader
    // drops prefixes, so xlink:href is found here as well.
    if (!xml::attr_wert(b, node, "href", 4, a, n) || n < 2 || pool[a] != '#') return;
    int64_t t = finde_id_m(&m, b, pool, a + 1, n - 1);
    if (t < 0 || uint32_t(t) == node) return;
    auto ziel = uint32_t(t);
    // Keeps the recursion finite. A use inside the group it names is caught as a descendant; a
    // longer loop, where a holds a use of b and b a use of a, is caught once a is already on the
    // stack.
    if (ist_vorfahre(b, ziel, node) || schon_benutzt(m, ziel) || m.use_tiefe >= USE_STAPEL) return;
    double x = attr_laenge(b, node, "x", 1, z, z.ansicht_b, 0.0);
    double y = attr_laenge(b, node, "y", 1, z, z.ansicht_h, 0.0);
    verschiebe(z.transform, x, y);
    // Push and pop enclose the drawing with no return between them. Two uses side by side may
    // therefore share a target, as the first has left the stack when the second starts.
    m.use_stapel[m.use_tiefe++] = ziel;
    uint32_t name = name_streu(b, ziel);
    if (name == N_SYMBOL || name == N_SVG) {
        double w = attr_laenge(b, node, "width", 5, z, z.ansicht_b, z.ansicht_b);
        double h = attr_laenge(b, node, "height", 6, z, z.ansicht_h, z.ansicht_h);
        // This branch bypasses zeichne_kern, so the target's own styles are applied here, on a
        // copy.
        Zustand k = z;
        zustand_anwenden(b, ziel, k);
        if (name == N_SVG) {
            w = attr_laenge(b, ziel, "width", 5, k, k.ansicht_b, w);
            h = attr_laenge(b, ziel, "height", 6, k, k.ansicht_h, h);
        }
        zeichne_ansicht(m, b, ziel, k, tiefe + 1, 0.0, 0.0, w, h, 0.0, 0.0);
    } else {
        zeichne(m, b, ziel, z, tiefe + 1);
    }
    m.use_tiefe--;
}

}  // namespace

// True for node itself too. The reader keeps at most 256 elements open, so a parsed tree's parent
// chain ends long before the step limit.
bool ist_vorfahre(const Baum& b, uint32_t a, uint32_t node) {
    uint32_t k = node;
    for (int i = 0; i <= 4096 && k != xml::KEIN; i++) {
        if (k == a) return true;
        k = xml::knoten_eltern(b, k);
    }
    return false;
}

bool schon_benutzt(const Maler& m, uint32_t node) {
    for (uint64_t i = 0; i < m.use_tiefe && i < USE_STAPEL; i++)
        if (m.use_stapel[i] == node) return true;
    return false;
}

// Each axis is settled on its own: a positive length attribute, else the viewBox side, else 300 by
// 150. With width="50%", no height and viewBox "0 0 40 20" the result is 40 by 20. False, with the
// outputs untouched, only when there is no root.
bool svg_groesse(const Baum& b, double& breite, double& hoehe) {
    int32_t w = xml::knoten_wurzel(b);
    if (w < 0) return false;
    auto root = uint32_t(w);
    const uint8_t* pool = xml::baum_pool(b);
    double vb[4];
    bool hat_vb = viewbox_von(b, root, vb);
    double groesse[2] = {-1.0, -1.0};
    const char* namen[2] = {"width", "height"};
    for (int i = 0; i < 2; i++) {
        uint64_t a, n;
        if (!xml::attr_wert(b, root, namen[i], i == 0 ? 5 : 6, a, n)) continue;
        // A percentage has nothing to refer to at this point, so it counts as missing.
        if (n > 0 && pool[a + n - 1] == '%') continue;
        bool ok = false;
        double v = laenge_von(pool, a, n, ok, 0.0, 16.0);
        if (ok && v > 0.0) groesse[i] = v;
    }
    if (groesse[0] < 0.0 && hat_vb && vb[2] > 0.0) groesse[0] = vb[2];
    if (groesse[1] < 0.0 && hat_vb && vb[3] > 0.0) groesse[1] = vb[3];
    breite = groesse[0] < 0.0 ? 300.0 : groesse[0];
    hoehe = groesse[1] < 0.0 ? 150.0 : groesse[1];
    return true;
}

void male_baum(Maler& m, const Baum& b, double x, double y, double w, double h) {
    int32_t wz = xml::knoten_wurzel(b);
    if (wz < 0 || m.ziel == nullptr) return;
    auto root = uint32_t(wz);
    if (name_streu(b, root) != N_SVG) return;
    // A leftover abgebrochen from an earlier run would stop zeichne_kinder before its first child.
    m.use_tiefe = 0;
    m.zeichnungen = 0;
    m.abgebrochen = 0;
    m.beginn_us = sys::now_us();
    m.atem_us = m.beginn_us;
    sheet_collect(b);
    ids_bauen(m, b);
    Zustand z;
    zustand_neu(z, w, h);
    zustand_anwenden(b, root, z);
    double iw = 0.0, ih = 0.0;
    if (!svg_groesse(b, iw, ih)) iw = ih = 0.0;
    zeichne_ansicht(m, b, root, z, 0, x, y, w, h, iw, ih);
}

void zeichne_ansicht(Maler& m, const Baum& b, uint32_t node, Zustand z, uint32_t tiefe, double x, double y,
                     double w, double h, double iw, double ih) {
    // Written as a negation so that NaN is turned away along with zero and negative sizes.
    if (!(w > 0.0) || !(h > 0.0)) return;
    double vb[4];
    bool hat_vb = viewbox_von(b, node, vb);
    bool erfunden = false;
    // Only male_baum passes a size in iw and ih; nested viewports pass 0 and go without an
    // invented box. For an invented one the alignment is forced to 0 below, whatever
    // preserveAspectRatio says.
    if (!hat_vb && iw > 0.0 && ih > 0.0) {
        vb[0] = vb[1] = 0.0;
        vb[2] = iw;
        vb[3] = ih;
        hat_vb = erfunden = true;
    }
    int32_t ausrichtung = 5, modus = 1;
    uint64_t a, n;
    if (xml::attr_wert(b, node, "preserveAspectRatio", 19, a, n)) lies_par(xml::baum_pool(b), a, n, ausrichtung, modus);
    if (erfunden) ausrichtung = 0;
    // t refers to z.transform itself, so the corners must be taken before the transform changes
    // below. Sorting them copes with mirroring: x from 0 to 10 under a scale of -1 gives a clip
    // from -10 to 0.
    const Matrix& t = z.transform;
    double ax = matrix::mat_x(t, x, y), ay = matrix::mat_y(t, x, y);
    double bx = matrix::mat_x(t, x + w, y + h), by = matrix::mat_y(t, x + w, y + h);
    bool geklippt = canvas::clip_push_rect(*m.ziel, ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx : ax,
                                           ay < by ? by : ay);
    // The pop must reach the canvas that took the push, whatever m.ziel points to by then, and
    // only if the push succeeded.
    Canvas* geklippt_auf = m.ziel;
    if (!hat_vb) {
        verschiebe(z.transform, x, y);
        z.ansicht_b = w;
        z.ansicht_h = h;
    } else {
        Matrix v;
        ansicht_matrix(v, ausrichtung, modus, vb[0], vb[1], vb[2], vb[3], x, y, w, h);
        matrix::mat_mal(z.transform, z.transform, v);
        // Lengths below are now measured in viewBox units: with a viewBox 40 wide shown at 400, a
        // nested svg without a width becomes 40 units wide.
        z.ansicht_b = vb[2];
        z.ansicht_h = vb[3];
    }
    zeichne_kinder(m, b, node, z, tiefe);
    if (geklippt) canvas::clip_pop(*geklippt_auf);
}

void zeichne_kinder(Maler& m, const Baum& b, uint32_t node, const Zustand& z, uint32_t tiefe) {
    for (uint32_t k = xml::knoten_kind(b, node); k != xml::KEIN && !m.abgebrochen; k = xml::knoten_naechst(b, k))
        zeichne(m, b, k, z, tiefe + 1);
}

void zeichne(Maler& m, const Baum& b, uint32_t node, Zustand z, uint32_t tiefe) {
    if (tiefe > TIEFE_MAX || xml::knoten_art(b, node) != int32_t(xml::ELEMENT)) return;
    uint32_t name = name_streu(b, node);
    if (nie_gezeichnet(name)) return;
    // Text nodes and never-drawn elements have returned by now and don't reach arbeit.
    if (!arbeit(m)) return;
    uint64_t a, n;
    if (hole_wert(b, node, "display", 7, a, n) && wort_ist(xml::baum_pool(b), a, n, "none", 4)) return;
    double op = element_deckung(b, node);
    // Overlapping children must fade as one picture, so the container is drawn at full opacity
    // into a layer, which is then laid down once at op * f.
    if ((name == N_G || name == N_A || name == N_SVG || name == N_USE || name == N_SWITCH) && op < 1.0) {
        double f = z.deckung;
        z.deckung = 1.0;
        if (schicht_auf(m)) {
            zeichne_kern(m, b, node, z, tiefe);
            schicht_ab(m, op * f);
            return;
        }
        // Without a layer the opacity is multiplied into each child instead: at 0.5, overlapping
        // children show through one another.
        z.deckung = f;
    }
    z.deckung *= op;
    zeichne_kern(m, b, node, z, tiefe);
}

void zeichne_kern(Maler& m, const Baum& b, uint32_t node, Zustand z, uint32_t tiefe) {
    uint32_t name = name_streu(b, node);
    zustand_anwenden(b, node, z);
    if (name == N_SVG) {
        double x = attr_laenge(b, node, "x", 1, z, z.ansicht_b, 0.0);
        double y = attr_laenge(b, node, "y", 1, z, z.ansicht_h, 0.0);
        double w = attr_laenge(b, node, "width", 5, z, z.ansicht_b, z.ansicht_b);
        double h = attr_laenge(b, node, "height", 6, z, z.ansicht_h, z.ansicht_h);
        zeichne_ansicht(m, b, node, z, tiefe, x, y, w, h, 0.0, 0.0);
    } else if (name == N_USE) {
        use_zeichnen(m, b, node, z, tiefe);
    } else if (name == N_SWITCH) {
        // Draws the first element child and stops; text nodes, such as white space between tags,
        // are passed over.
        for (uint32_t k = xml::knoten_kind(b, node); k != xml::KEIN; k = xml::knoten_naechst(b, k)) {
            if (xml::knoten_art(b, k) != int32_t(xml::ELEMENT)) continue;
            zeichne(m, b, k, z, tiefe + 1);
            break;
        }
    } else if (name == N_TEXT) {
        male_text(m, b, node, z);
    } else if (ist_form(name)) {
        // m.form is shared by all shapes, so the previous outline has to go first. A shape that
        // leaves it without verbs is not painted.
        path::pfad_leere(m.form);
        if (name == N_PATH)
            form_path(m, b, node);
        else if (name == N_RECT)
            form_rect(m, b, node, z);
        else if (name == N_CIRCLE)
            form_circle(m, b, node, z);
        else if (name == N_ELLIPSE)
            form_ellipse(m, b, node, z);
        else if (name == N_LINE)
            form_line(m, b, node, z);
        else
            form_poly(m, b, node, name == N_POLYGON ? 1 : 0);
        if (path::pfad_verben(m.form) > 0) male_form(m, b, z);
    } else {
        // Groups, links and unknown elements are plain containers here.
        zeichne_kinder(m, b, node, z, tiefe);
    }
}

}  // namespace paint
