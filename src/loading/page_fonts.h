// The page's font set: the system's primary sans-serif face, its family members and the named
// system families, then the fallback fonts (emoji, symbols; the others once text needs them).
#pragma once
#include "text/metrics.h"

namespace tamrel_app {

// The process's font set, made on first use; null when no primary face could be read. The first
// call decides: emoji_path is a colour emoji font tried first (null: the built-in list), sysfonts
// false leaves the system faces out.
FontSet* page_fonts(const char* emoji_path = nullptr, bool sysfonts = true);

}  // namespace tamrel_app
