// Font metrics of a style: the font request, line metrics, advances with letter-spacing, the used
// line height and the emoji-sequence stepper.
#include "css/cascade_values.h"
#include "foundation/math.h"
#include "layout/flow_inline.h"
#include "layout/flow_length.h"

namespace box {
namespace {

// Rounds toward minus infinity. math::trunc cuts toward zero, so only a negative fraction needs
// the step down: -1.5 truncates to -1, which is greater than x, and becomes -2.
double floor_m(double x) {
    double t = math::trunc(x);
    return t > x ? t - 1 : t;
}

constexpr uint32_t REGIONAL_FIRST = 0x1F1E6;
constexpr uint32_t REGIONAL_LAST = 0x1F1FF;
constexpr uint32_t VS16 = 0xFE0F;

}  // namespace

// Returns out itself, so that callers can fill a request inside the call that uses it. The
// defaults from req_new are set first, which is all a null style gets.
FontReq& font_req(FontReq& out, const Style* st) {
    metrics::req_new(out);
    if (st == nullptr) return out;
    // Bounded by both the request's four slots and the style's FAMILY_SLOTS, so neither array is
    // overrun if one of them changes size.
    for (uint32_t i = 0; i < 4 && i < cascade::FAMILY_SLOTS; i++) out.family[i] = st->family[i];
    out.generic = st->generic;
    out.weight = st->weight;
    out.italic = st->font_style != 0 ? 1 : 0;
    return out;
}

double font_ascent_fm(const FontSet* fs, const Style* st, double size) {
    FontReq r;
    return metrics::fm_ascent(fs, font_req(r, st), size);
}

double font_descent_fm(const FontSet* fs, const Style* st, double size) {
    FontReq r;
    return metrics::fm_descent(fs, font_req(r, st), size);
}

double font_xheight_fm(const FontSet* fs, const Style* st, double size) { return font_ascent_fm(fs, st, size); }

namespace {

// An advance with the style's letter spacing added.
double spaced(const Style* st, double a, double size) {
    if (st == nullptr) return a;
    double ls = st->letter_spacing;
    // Spacing goes only on a positive advance, so a zero-width character adds none. It scales with
    // the measured size: 2 px of spacing at font size 16, measured at size 8, adds 1. A font size
    // of zero skips the division and adds the spacing unscaled.
    if (a > 0 && !(ls == 0)) {
        if (st->font_size > 0) return a + ls * size / st->font_size;
        return a + ls;
    }
    return a;
}

}  // namespace

double font_advance_fm(const FontSet* fs, const Style* st, uint32_t cp, double size) {
    FontReq r;
    return spaced(st, metrics::fm_advance(fs, font_req(r, st), cp, size), size);
}

double font_kern_fm(const FontSet* fs, const Style* st, uint32_t a, uint32_t b, double size) {
    FontReq r;
    return metrics::fm_kern(fs, font_req(r, st), a, b, size);
}

double font_vs16_fm(const FontSet* fs, const Style* st, uint32_t cp, double size) {
    FontReq r;
    return metrics::fm_vs16_delta(fs, font_req(r, st), cp, size);
}

double used_line_height_fm(const Style* st, const FontSet* fs) {
    if (st == nullptr) return 0;
    uint32_t u = length_unit(st, SLOT_LINE_H);
    double v = st->lengths[SLOT_LINE_H];
    // The normal height follows the chosen font's ascent and descent. A bare number multiplies the
    // font size, so 1.5 at 16 px gives 24, and for the remaining units the stored value is
    // returned as it is.
    if (u == UNIT_NORMAL) return font_ascent_fm(fs, st, st->font_size) + font_descent_fm(fs, st, st->font_size);
    if (u == UNIT_NUMBER) return v * st->font_size;
    return v;
}

// Adding 0.5 before the floor rounds to whole pixels: size 16 gives an ascent of 13 (from 12.8)
// and a descent of 3 (from 3.2).
double font_ascent(double size) { return floor_m(0.8 * size + 0.5); }
double font_descent(double size) { return floor_m(0.2 * size + 0.5); }
double font_xheight(double size) { return floor_m(0.8 * size + 0.5); }
double font_advance(double size) { return size; }

double used_line_height(const Style* st) {
    if (st == nullptr) return 0;
    uint32_t u = length_unit(st, SLOT_LINE_H);
    double v = st->lengths[SLOT_LINE_H];
    if (u == UNIT_NORMAL) return font_ascent(st->font_size) + font_descent(st->font_size);
    if (u == UNIT_NUMBER) return v * st->font_size;
    return v;
}

Eseq& eseq_new(Eseq& e) {
    e.len = 0;
    for (uint32_t& c : e.cps) c = 0;
    e.charged = 0;
    e.face = 0;
    e.ri_open = 0;
    return e;
}

// Clearing len is enough: eseq_step reads the other fields only while a sequence is open, and
// rewrites them when it opens one.
void eseq_reset(Eseq& e) { e.len = 0; }

// The caller sums the returned charges. If the parts of a sequence were charged 20 and 20 and the
// whole then forms a 20 px ligature, a last part without width returns -20 and the sum is 20.
double eseq_step(Eseq& e, const FontSet* fs, const Style* st, uint32_t prev, uint32_t cp, double size, double adv) {
    // The upper bound keeps the write to cps inside its twelve entries; a further code point drops
    // to the code below and is judged as a new start.
    if (e.len >= 1 && e.len < ESEQ_MAX && metrics::fm_emoji_seq_cont(prev, cp, e.ri_open != 0)) {
        e.cps[e.len] = cp;
        e.len++;
        e.ri_open = 0;
        uint32_t g = 0;
        uint64_t k = metrics::fm_emoji_lig(fs, e.face, e.cps, e.len, &g);
        // A ligature counts only if it covers the whole open sequence. Until then each part is
        // charged its plain width and summed in charged, to be taken back if a later code point
        // completes one. The null test also guards the dereference below.
        if (k != e.len || fs == nullptr) {
            e.charged += adv;
            return adv;
        }
        double lig = metrics::fm_emoji_lig_adv(*fs, e.face, g, size);
        double charge = lig - e.charged;
        e.charged = lig;
        return charge;
    }
    e.len = 0;
    // Lower code points never open a sequence, which spares ordinary letters the font pick. They
    // can enter one only as prev in the VS16 branch.
    if (cp < 0x2000) return adv;
    FontReq r;
    // The low 16 bits of the pick are the face index, checked against the set's count before it is
    // used.
    uint32_t f = metrics::fm_pick(fs, font_req(r, st), cp) & 0xFFFF;
    if (fs != nullptr && f < fs->count && f < 32 && fs->faces[f].colour != 0) {
        e.len = 1;
        e.cps[0] = cp;
        e.charged = adv;
        e.face = f;
        e.ri_open = cp >= REGIONAL_FIRST && cp <= REGIONAL_LAST ? 1 : 0;
        return adv;
    }
    if (cp == VS16 && prev != 0 && fs != nullptr) {
        // The selector turns an already measured prev into an emoji, so the sequence opens with
        // two code points at once. charged is set to prev's advance in the emoji face, the base
        // from which a later ligature's charge is worked out.
        uint32_t e2 = metrics::fm_pick_emoji(fs, prev);
        if (e2 != 0xFFFF) {
            e.len = 2;
            e.cps[0] = prev;
            e.cps[1] = VS16;
            e.face = e2;
            e.ri_open = 0;
            e.charged = metrics::fm_face_cp_adv(*fs, e2, prev, size);
        }
    }
    return adv;
}

double measure_cp(Eseq& e, const FontSet* fs, const Style* st, const FontReq& req, uint32_t prev, uint32_t cp,
                  double size, uint32_t& face) {
    double kern = 0;
    // Letter spacing is applied to the bare advance, before kerning, so kerning cannot affect the
    // test for a positive advance. The stepper comes last because it must record the full width
    // charged.
    double adv = spaced(st, metrics::fm_advance_kern(fs, req, prev, cp, size, &kern, &face), size);
    if (prev != 0) {
        adv += kern;
        // The widening is asked for prev, not cp, since the selector changes how the character
        // before it is drawn.
        if (cp == VS16) adv += metrics::fm_vs16_delta(fs, req, prev, size);
    }
    return eseq_step(e, fs, st, prev, cp, size, adv);
}

}  // namespace box
