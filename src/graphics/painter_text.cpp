// PLACEHOLDER (paint-core): the text code replaces this file. Until then text commands draw
// nothing.
#include "graphics/painter.h"

namespace painter {

void paint_text(Painter&, const Cmd*) {}

}  // namespace painter
