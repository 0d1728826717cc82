// The process-wide font set that canvas text is measured and drawn with, set by the shell once it
// has one; a small header of its own, so that the shell reaches it without the canvas engine.
#pragma once

struct FontSet;

namespace mediajs {

void leinwand_schrift_setzen(FontSet* fonts);
FontSet* leinwand_schrift();

}  // namespace mediajs
