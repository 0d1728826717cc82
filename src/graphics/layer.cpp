// PLACEHOLDER (paint-core): the layer code replaces this file. Until then no layer opens: every
// push is refused (it still counts, as refused pushes do) and its pop only lowers the count.
#include "graphics/painter.h"

namespace painter {

namespace {
uint64_t g_push_count = 0;
}

void layer_window(Painter&, const DisplayList*, uint64_t) {}

void painter_layer_push(Painter&, const Cmd*) { g_push_count++; }

void painter_layer_pop(Painter&, const Cmd*) {
    if (g_push_count > 0) g_push_count--;
}

uint64_t layer_push_count() { return g_push_count; }

}  // namespace painter
