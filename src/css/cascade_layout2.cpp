// Grid, gap, table and justify step of the style computation.
// Placeholder until that step lands: it changes nothing and answers 0.
#include "css/cascade_style.h"

namespace cascade {

uint32_t compute_layout2(const Winners&, Style&, const Style&, double, double) { return STATUS_OK; }

}  // namespace cascade
