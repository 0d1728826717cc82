// STAND-IN, to be replaced: weak definitions of the operations of the formatting contexts not
// built on this branch (grid), so that block and inline layout link and can be
// tested on their own. Each is weak: the real definition wins wherever it lands. None of them
// lays anything out.
#include "layout/flow.h"

namespace flow {

__attribute__((weak)) bool is_grid_box(const Box* b) {
    return b->kind == box::KIND_GRID || (b->flags & box::bf_grid) != 0;
}
__attribute__((weak)) uint32_t layout_grid(Box*, bool, double& content_height, double, double) {
    content_height = 0;
    return STATUS_OK;
}
__attribute__((weak)) double grid_gap_of(Box*, uint32_t, bool, double) { return 0; }

}  // namespace flow
