// STAND-IN, to be replaced: minimal weak definitions of the operations that block layout calls
// in the formatting contexts not built on this branch (inline content, intrinsic widths, flex,
// grid and tables), so that block layout links and can be tested on its own. Each is weak: the
// real definition wins wherever it lands. None of them lays anything out.
#include "layout/flow.h"

namespace flow {

// Inline content: no lines; floats and absolutely positioned children at the content's top.
__attribute__((weak)) uint32_t layout_inline(Box* b, FloatCtx& fc, bool, double& content_height, double width,
                                             double) {
    content_height = 0;
    for (uint64_t i = 0, n = box::box_kids(b); i < n; i++) {
        Box* k = box::box_kid(b, i);
        if (k == nullptr) continue;
        if (k->flags & box::bf_abs) {
            k->static_x = 0;
            k->static_y = 0;
        } else if (k->flags & box::bf_float) {
            uint32_t st = place_float(k, fc, width, 0);
            if (st != STATUS_OK) return st;
            k->flags |= box::bf_placed;
        }
    }
    return STATUS_OK;
}

// Without intrinsic widths a shrink-to-fit box fills what it is given.
__attribute__((weak)) double shrink_to_fit(Box*, double avail) { return avail > 0 ? avail : 0; }

__attribute__((weak)) double auto_or_keyword_width(Box* b, double avail) {
    double k = 0;
    if (keyword_size_axis(b, box::SLOT_W, false, k, avail)) return k;
    return shrink_to_fit(b, avail);
}

__attribute__((weak)) bool is_table_box(const Box* b) {
    return b->kind == box::KIND_TABLE || (b->flags & box::bf_table) != 0;
}
__attribute__((weak)) bool is_grid_box(const Box* b) {
    return b->kind == box::KIND_GRID || (b->flags & box::bf_grid) != 0;
}
__attribute__((weak)) uint32_t layout_table(Box*, bool, double& content_height, double, double) {
    content_height = 0;
    return STATUS_OK;
}
__attribute__((weak)) uint32_t layout_grid(Box*, bool, double& content_height, double, double) {
    content_height = 0;
    return STATUS_OK;
}
__attribute__((weak)) uint32_t layout_flex(Box*, bool, double& content_height, double, double) {
    content_height = 0;
    return STATUS_OK;
}

}  // namespace flow
