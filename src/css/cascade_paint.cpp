// Paint, outline, text, font, transform and animation steps of the style computation.
// Placeholders until those steps land: each changes nothing and answers 0.
#include "css/cascade_style.h"

namespace cascade {

uint32_t compute_paint(const Winners&, Style&, const Style&) { return STATUS_OK; }
uint32_t compute_leap_paint(const Winners&, Style&) { return STATUS_OK; }
uint32_t compute_leap_text(const Winners&, Style&, const Style&, double) { return STATUS_OK; }
uint32_t compute_css2(const Winners&, Style&, const Style&, double, double) { return STATUS_OK; }

}  // namespace cascade
