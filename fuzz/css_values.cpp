// Every CSS value reader over arbitrary value text: tokenized and parsed as a component-value
// list, then each reader is given the whole list and every top-level item.
#include <cstddef>
#include <cstdint>

#include "css/cascade_values.h"
#include "css/clip.h"
#include "css/cv.h"
#include "css/tok.h"

namespace {

void read_one(const Cv* v) {
    uint32_t code = 0, argb = 0;
    double px = 0, pct = 0, value = 0;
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
    uint32_t code = 0;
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
