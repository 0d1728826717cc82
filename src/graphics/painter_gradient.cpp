// PLACEHOLDER (paint-core): the gradient code replaces this file. Until then gradient commands
// draw nothing.
#include "graphics/painter.h"

namespace painter {

void paint_gradient(Painter&, const Cmd*) {}

void lutc_forget(const uint32_t*) {}

}  // namespace painter
