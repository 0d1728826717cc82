// The paint readers over arbitrary value text: transform lists and origins, the transform matrix,
// gradients and background layers, background geometry, filters, shadows and the mask gradient.
// Every number they store, and every matrix entry, must be finite and within the style's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "css/cascade_decl.h"
#include "css/cascade_paint.h"
#include "css/cv.h"
#include "css/tok.h"
#include "foundation/gc.h"

namespace {

// Feeds one parsed value list to the paint readers directly, then to compute_style as the value of
// many properties at once. The shared number test rejects NaN through x == x, and infinities and
// oversized values through the two comparisons. check_style applies it to a Style and is run on
// each further background layer linked behind it. A broken bound aborts, while an error status
// from parsing, allocation or the style computation merely ends the run.
bool bounded(double x) { return x == x && x <= cascade::STYLE_NUMBER_MAX && x >= -cascade::STYLE_NUMBER_MAX; }

// Finds the numbers through STYLE_FIELDS, reading count doubles at each field's offset, so a
// double field is covered only if that table lists it as FIELD_F64.
void check_style(const Style* s) {
    for (const cascade::StyleField& f : cascade::STYLE_FIELDS) {
        if (f.kind != cascade::FIELD_F64) continue;
        const double* v = reinterpret_cast<const double*>(reinterpret_cast<const char*>(s) + f.offset);
        for (uint32_t i = 0; i < f.count; i++)
            if (!bounded(v[i])) abort();
    }
    if (s->transform_count > cascade::TRANSFORM_MAX || s->gradient_count > cascade::GRADIENT_STOPS ||
        s->filter_n > cascade::FILTER_MAX || s->bfilter_n > cascade::FILTER_MAX)
        abort();
    // The large arguments (1e9) push the matrix entries up, so transform values that are bounded
    // one by one are not enough to pass.
    double m[6];
    cascade::transform_matrix(m, s, 1e9, 1e9);
    for (double e : m)
        if (!bounded(e)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // The heap outlives a call, so it is set up only when an input finds it not ready.
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
    uint32_t cps[4096];
    for (size_t i = 0; i < size; i++) cps[i] = data[i];
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps, size);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    tok::tokens_free(t);
    if (r.status != 0) return 0;
    const Cv* list = r.value;

    Result<Style*> made = cascade::style_initial();
    if (made.status != 0) return 0;
    Style& s = *made.value;
    (void)cascade::value_transform(list, s, 16, 16);
    // The readers share one Style with no reset in between, so each also meets the fields that
    // earlier ones left behind.
    cascade::value_transform_origin(list, s, 16, 16);
    cascade::parse_bg_size(list, s, 16, 16);
    cascade::parse_bg_position(list, s, 16, 16);
    cascade::parse_bg_repeat(list, s);
    cascade::parse_filter_list(list, s, false, 16, 16);
    cascade::parse_filter_list(list, s, true, 16, 16);
    cascade::parse_shadow(list, s, true, 16, 16);
    cascade::parse_shadow(list, s, false, 16, 16);
    if (cascade::parse_bg_more_layers(list, s, 16, 16).status != 0) return 0;
    uint64_t n = cv::cv_kids_count(list);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* item = cv::cv_kid(list, i);
        cascade::parse_gradient(item, s, 16, 16);
        (void)cascade::value_blend_mode(item);
        double dir[2], pos[cascade::MASK_STOPS], alpha[cascade::MASK_STOPS];
        uint32_t stops = cascade::mask_grad_read(item, dir, pos, alpha, 300, 150);
        // The count is checked before the loop below uses it to index pos and alpha, which have
        // MASK_STOPS entries.
        if (stops > cascade::MASK_STOPS) abort();
        if (stops > 0 && (!bounded(dir[0]) || !bounded(dir[1]))) abort();
        // The negated range test also catches a NaN alpha, for which both comparisons are false.
        for (uint32_t k = 0; k < stops; k++)
            if (!bounded(pos[k]) || !(alpha[k] >= 0 && alpha[k] <= 1)) abort();
    }
    for (const Style* layer = &s; layer; layer = cascade::style_bg_next(layer)) check_style(layer);

    // The same value for every property of the paint, text, font and transform steps, through the
    // whole style computation.
    static constexpr uint32_t IDS[] = {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73,
                                       74, 98, 107, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
                                       122, 123, 124, 125, 127};
    Winners w;  // on the stack, which the collector scans
    cascade::winner_clear(w);
    for (uint32_t id : IDS) {
        // All declarations share the one list, and the id doubles as the order, so each winner
        // gets a distinct one.
        Result<Decl*> d = cascade::decl_new(id, const_cast<Cv*>(list), false);
        if (d.status != 0) return 0;
        w.win_decl[id] = d.value;
        w.win_set[id] = 1;
        w.win_order[id] = id;
    }
    Result<Style*> parent = cascade::compute_style(w, nullptr);
    if (parent.status != 0) return 0;
    // The same winners are computed again with the first result as parent, so the paths that read
    // a parent style run too.
    Result<Style*> child = cascade::compute_style(w, parent.value);
    if (child.status != 0) return 0;
    for (const Style* layer = child.value; layer; layer = cascade::style_bg_next(layer)) check_style(layer);
    return 0;
}
