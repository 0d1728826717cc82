// Comparing and interpolating computed Forms for transitions and animations: two shapes of the
// same kind, box, units and keywords interpolate field by field; any other pair switches at the
// halfway point.
#include "css/clip.h"
#include "html/node.h"

namespace clip {

namespace {

// The value at t, bounded: an extrapolating t (it is not clamped) must not carry a Form's
// numbers past the bound every reader keeps.
inline double mischen(double a, double b, double t) { return zahl_begrenzt(zahlen_mischen(a, b, t)); }

// Checks the four edges and the corner radii. An auto edge pairs only with an auto edge at the
// same index, and its unit is then ignored, since there is no length to mix.
bool vier_mischbar(const Form* a, const Form* b) {
    for (int i = 0; i < 4; i++) {
        if (a->auto_[i] != b->auto_[i]) return false;
        if (!a->auto_[i] && !laenge_mischbar(a->einheiten[i], b->einheiten[i])) return false;
    }
    // Rounding on one side only cannot be mixed. With rounding on neither side the radius units
    // are not compared, so leftover values there cannot block the interpolation.
    if (a->rund != b->rund) return false;
    if (!a->rund) return true;
    for (int i = 0; i < 4; i++) {
        if (!laenge_mischbar(a->radien_h_einheiten[i], b->radien_h_einheiten[i])) return false;
        if (!laenge_mischbar(a->radien_v_einheiten[i], b->radien_v_einheiten[i])) return false;
    }
    return true;
}

// Stricter than laenge_mischbar: the units of each pair of points must be identical, because
// form_mischen gives the mixed point the units of a alone. Lists of different length are refused
// at once, so the loop can use one index for both.
bool punkte_mischbar(const Form* a, const Form* b) {
    uint64_t n = form_punkte(a);
    if (n != form_punkte(b)) return false;
    for (uint64_t i = 0; i < n; i++) {
        const FormPunkt* p = gc::vec_get_ref<FormPunkt>(a->punkte, i);
        const FormPunkt* q = gc::vec_get_ref<FormPunkt>(b->punkte, i);
        if (p->x_einheit != q->x_einheit || p->y_einheit != q->y_einheit) return false;
    }
    return true;
}

// Exact comparison for form_gleich. Writing !(x == y) makes a NaN coordinate unequal even to
// itself.
bool punkte_gleich(const Form* a, const Form* b) {
    uint64_t n = form_punkte(a);
    if (n != form_punkte(b)) return false;
    for (uint64_t i = 0; i < n; i++) {
        const FormPunkt* p = gc::vec_get_ref<FormPunkt>(a->punkte, i);
        const FormPunkt* q = gc::vec_get_ref<FormPunkt>(b->punkte, i);
        if (!(p->x == q->x) || p->x_einheit != q->x_einheit || !(p->y == q->y) || p->y_einheit != q->y_einheit)
            return false;
    }
    return true;
}

}  // namespace

// Only the units of the position are tested; position keywords such as left are not compared here.
bool stelle_mischbar(const Form* a, const Form* b) {
    return laenge_mischbar(a->stelle_x_einheit, b->stelle_x_einheit) &&
           laenge_mischbar(a->stelle_y_einheit, b->stelle_y_einheit);
}

// Gate for form_mischen, which reads both Forms field by field once this answers true. A null on
// either side answers false, and so do two Forms that differ in kind or box.
bool form_gleiche_gestalt(const Form* a, const Form* b) {
    if (!a || !b || a->art != b->art || a->box != b->box) return false;
    switch (a->art) {
        case ART_NONE:
        case ART_PATH:
        case ART_URL:
        case ART_BOX:
        case ART_AUTO:
            // These kinds have no numbers to mix field by field, so even two equal paths take the
            // halfway switch.
            return false;
        case ART_POLYGON:
            return a->regel == b->regel && punkte_mischbar(a, b) && a->rund == b->rund;
        case ART_CIRCLE:
            // A radius keyword mixes only with the same keyword. The radius unit counts only when
            // the word says that the radius is a length.
            if (a->radius1_wort != b->radius1_wort) return false;
            if (a->radius1_wort == RADIUS_LAENGE && !laenge_mischbar(a->radius1_einheit, b->radius1_einheit))
                return false;
            return stelle_mischbar(a, b);
        case ART_ELLIPSE:
            if (a->radius1_wort != b->radius1_wort || a->radius2_wort != b->radius2_wort) return false;
            if (a->radius1_wort == RADIUS_LAENGE && !laenge_mischbar(a->radius1_einheit, b->radius1_einheit))
                return false;
            if (a->radius2_wort == RADIUS_LAENGE && !laenge_mischbar(a->radius2_einheit, b->radius2_einheit))
                return false;
            return stelle_mischbar(a, b);
        // The kinds not named above are compared as edge shapes: four edges plus optional
        // rounding.
        default:
            return vier_mischbar(a, b);
    }
}

// For a pair that does not match, the answer is one of the inputs itself and not a copy, with its
// const cast away, so callers must not write to it. At t = 0.5 that is already b, and the value is
// null if the chosen input is null.
Result<Form*> form_mischen(const Form* a, const Form* b, double t) {
    if (!form_gleiche_gestalt(a, b)) return {0, const_cast<Form*>(t < 0.5 ? a : b)};
    Result<Form*> r = form_neu();
    if (r.status != 0) return r;
    Form* f = r.value;
    f->art = a->art;
    f->box = a->box;
    f->regel = a->regel;
    f->rund = a->rund;
    // Words and units come from a, as the gate above has accepted the pair. Tokens and position
    // keywords are not carried over: the writer prefers them to the numbers and would show the
    // value of a instead of the mixed one.
    f->radius1_wort = a->radius1_wort;
    f->radius2_wort = a->radius2_wort;
    f->radius1_einheit = a->radius1_einheit;
    f->radius2_einheit = a->radius2_einheit;
    f->stelle_x_einheit = a->stelle_x_einheit;
    f->stelle_y_einheit = a->stelle_y_einheit;
    // One side with an explicit position is enough, because the writer leaves the position out
    // when this is 0.
    f->stelle_da = (a->stelle_da || b->stelle_da) ? 1 : 0;
    f->stelle_x = mischen(a->stelle_x, b->stelle_x, t);
    f->stelle_y = mischen(a->stelle_y, b->stelle_y, t);
    f->radius1 = mischen(a->radius1, b->radius1, t);
    f->radius2 = mischen(a->radius2, b->radius2, t);
    for (int i = 0; i < 4; i++) {
        f->einheiten[i] = a->einheiten[i];
        f->auto_[i] = a->auto_[i];
        f->radien_h_einheiten[i] = a->radien_h_einheiten[i];
        f->radien_v_einheiten[i] = a->radien_v_einheiten[i];
        f->werte[i] = mischen(a->werte[i], b->werte[i], t);
        f->radien_h[i] = mischen(a->radien_h[i], b->radien_h[i], t);
        f->radien_v[i] = mischen(a->radien_v[i], b->radien_v[i], t);
    }
    // For polygons the gate has proved both lists equally long, so index i is valid in b too.
    uint64_t n = form_punkte(a);
    for (uint64_t i = 0; i < n; i++) {
        const FormPunkt* p = gc::vec_get_ref<FormPunkt>(a->punkte, i);
        const FormPunkt* q = gc::vec_get_ref<FormPunkt>(b->punkte, i);
        Result<FormPunkt*> m = punkt_neu();
        // A failure part way through gives up the half-filled Form and passes on the status alone.
        if (m.status != 0) return {m.status, nullptr};
        m.value->x = mischen(p->x, q->x, t);
        m.value->x_einheit = p->x_einheit;
        m.value->y = mischen(p->y, q->y, t);
        m.value->y_einheit = p->y_einheit;
        uint32_t st = gc::vec_push_ref(f->punkte, m.value);
        if (st != 0) return {st, nullptr};
    }
    return r;
}

// Two nulls are equal, one null is not. Tokens are left out of the comparison, but position
// keywords count: Forms with the same numbers and different keywords are unequal.
bool form_gleich(const Form* a, const Form* b) {
    if (!a || !b) return a == b;
    if (a->art != b->art || a->box != b->box || a->regel != b->regel || a->rund != b->rund ||
        a->stelle_da != b->stelle_da || a->radius1_wort != b->radius1_wort || a->radius2_wort != b->radius2_wort)
        return false;
    // As with the points, a NaN in a number field makes the Forms unequal.
    if (!(a->radius1 == b->radius1) || a->radius1_einheit != b->radius1_einheit || !(a->radius2 == b->radius2) ||
        a->radius2_einheit != b->radius2_einheit)
        return false;
    if (!(a->stelle_x == b->stelle_x) || a->stelle_x_einheit != b->stelle_x_einheit ||
        a->stelle_x_wort != b->stelle_x_wort || !(a->stelle_y == b->stelle_y) ||
        a->stelle_y_einheit != b->stelle_y_einheit || a->stelle_y_wort != b->stelle_y_wort)
        return false;
    for (int i = 0; i < 4; i++) {
        if (!(a->werte[i] == b->werte[i]) || a->einheiten[i] != b->einheiten[i] || a->auto_[i] != b->auto_[i])
            return false;
        if (!(a->radien_h[i] == b->radien_h[i]) || a->radien_h_einheiten[i] != b->radien_h_einheiten[i])
            return false;
        if (!(a->radien_v[i] == b->radien_v[i]) || a->radien_v_einheiten[i] != b->radien_v_einheiten[i])
            return false;
    }
    if (!punkte_gleich(a, b)) return false;
    return node::chain_equal(a->text, b->text);
}

}  // namespace clip
