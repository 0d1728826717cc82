// Every CSS value reader over arbitrary value text: tokenized and parsed as a component-value
// list, then each reader is given the whole list and every top-level item.
#include <cstddef>
#include <cstdint>

#include "css/cascade_values.h"
#include "css/clip.h"
#include "css/cv.h"
#include "css/tok.h"

namespace {

// What the number, length and angle readers hand out must be finite, whatever the text.
void finite(double x) {
    // For an infinity or a NaN, x - x is NaN, and NaN != 0 is true, so one test catches both.
    if (x - x != 0) __builtin_trap();
}

// The keyword tables, the font readers and the numeric readers; every numeric answer is checked.
void read_values(const Cv* v) {
    uint32_t code = 0, family[cascade::FAMILY_SLOTS] = {}, generic = 0;
    double px = 0, pct = 0, value = 0;
    bool (*const tables[])(const Cv*, uint32_t*) = {
        cascade::value_position,       cascade::value_float,          cascade::value_clear,
        cascade::value_box_sizing,     cascade::value_overflow,       cascade::value_text_align,
        cascade::value_vertical_align, cascade::value_white_space,    cascade::value_flex_direction,
        cascade::value_flex_wrap,      cascade::value_justify_content, cascade::value_align_items,
        cascade::value_align_self,     cascade::value_font_style,     cascade::value_list_style,
        cascade::keyword_size_unit};
    for (auto table : tables) (void)table(v, &code);
    if (cascade::value_font_family(v, family, &generic) > cascade::GENERIC_NONE) __builtin_trap();
    (void)cascade::value_decoration(v, &code);
    (void)cascade::generic_family(v);
    finite(cascade::number_of(v));
    // The one call in this function kept from a null item; the other readers are handed v as it
    // is.
    if (v) {
        uint8_t known = 0;
        finite(cascade::unit_factor(v, &known, 16, 16));
    }
    if (cascade::font_size_keyword(v, &px)) finite(px);
    if (cascade::parse_length(v, &px, &code, 16, 16)) finite(px);
    // At 1e300 a factor of 1e10 already gives 1e310, past the largest double of about 1.8e308, so
    // a reader that answers true must have dealt with the overflow.
    if (cascade::parse_length(v, &px, &code, 1e300, 1e300)) finite(px);
    if (cascade::parse_length_full(v, &px, &pct, &code, 16, 16)) {
        finite(px);
        finite(pct);
    }
    if (cascade::parse_border_width(v, &px, &code)) finite(px);
    if (cascade::value_angle(v, &value)) finite(value);
    finite(cascade::scale_em(v, 0, 1e300, 16));
    value = cascade::trunc_to_integer(cascade::number_of(v));
    // Written as a negated range because a NaN fails both comparisons and so traps too; value <
    // -1e9 || value > 1e9 would let it through.
    if (!(value >= -1e9 && value <= 1e9)) __builtin_trap();
    // Checked only when the reader accepts the value: 700 passes, 450 traps on its remainder of
    // 50.
    if (cascade::value_font_weight(v, 400, &code) && (code < 100 || code > 900 || code % 100)) __builtin_trap();
}

// Runs on each top-level item. After read_values the calls below discard their answers, so for
// them only a crash or trap inside counts.
void read_one(const Cv* v) {
    uint32_t code = 0, argb = 0;
    double px = 0, pct = 0, value = 0;
    read_values(v);
    (void)cascade::keyword_kind(v);
    (void)cascade::value_display(v, &code);
    (void)cascade::value_align_content(v, &code);
    (void)cascade::value_font_weight(v, 400, &code);
    (void)cascade::value_border_style(v);
    (void)cascade::parse_color_value(v, &argb);
    (void)cascade::parse_length(v, &px, &code, 16, 16);
    (void)cascade::parse_length_full(v, &px, &pct, &code, 16, 16);
    (void)cascade::parse_border_width(v, &px, &code);
    (void)cascade::value_angle(v, &value);
    (void)cascade::breadth_of_pct(v, &code, &value, &pct, 16, 16);
    (void)cascade::fn_arg_count(v);
    (void)cascade::fn_arg(v, 1);
    if (cascade::is_calc_function(v)) (void)cascade::calc_of(v, 0, 16, 16);
    (void)cascade::track_size_of(v, 16, 16);
    (void)clip::laenge_lesen(v, 16, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    uint32_t cps[4096];
    // One code point per byte, with no UTF-8 decoding: C3 A9 becomes U+00C3 and U+00A9. The size
    // limit above keeps the index inside cps.
    for (size_t i = 0; i < size; i++) cps[i] = data[i];
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, cps, size);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_component_value_list(p);
    // Freed before the status test so that both paths release the tokens. The tree is read only
    // after this, so nothing in it may point into t.
    tok::tokens_free(t);
    if (r.status != 0) return 0;
    const Cv* list = r.value;
    uint32_t code = 0;
    // The viewport units read the viewport size of the moment: any size, the broken ones included.
    const double sizes[] = {0, 800, 1e308, -1};
    // Taken from the input's length, so the same input meets the same viewport: 9 bytes give 800
    // and, from 9 / 4 = 2, 1e308. It must be set before the first reader runs.
    cascade::set_viewport(sizes[size % 4], sizes[(size / 4) % 4]);
    read_values(list);
    (void)cascade::value_grid_flow(list, &code);
    (void)cascade::value_align_pair(list, &code);
    (void)cascade::parse_track_list(list, 16, 16);
    (void)cascade::parse_grid_areas(list);
    (void)clip::form_lesen(list, 16, 16);
    (void)clip::form_lesen_clip(list, 16, 16);
    (void)clip::regel_lesen(list);
    uint64_t n = cv::cv_kids_count(list);
    for (uint64_t i = 0; i < n; i++) read_one(cv::cv_kid(list, i));
    return 0;
}
