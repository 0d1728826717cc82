// PLACEHOLDER (paint-core): the image code replaces this file. Until then image commands draw
// nothing.
#include "graphics/painter.h"

namespace painter {

void paint_image(Painter&, const Cmd*) {}

}  // namespace painter
