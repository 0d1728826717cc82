// STAND-IN, to be replaced: weak definitions of the operations of the formatting contexts not
// built on this branch (tables), so that block and inline layout link and can be
// tested on their own. Each is weak: the real definition wins wherever it lands. None of them
// lays anything out.
#include "layout/flow.h"

namespace flow {

__attribute__((weak)) bool is_table_box(const Box* b) {
    return b->kind == box::KIND_TABLE || (b->flags & box::bf_table) != 0;
}
__attribute__((weak)) uint32_t layout_table(Box*, bool, double& content_height, double, double) {
    content_height = 0;
    return STATUS_OK;
}
__attribute__((weak)) double table_hspacing(Box*) { return 0; }
__attribute__((weak)) bool table_inner(Box*) { return false; }

}  // namespace flow
