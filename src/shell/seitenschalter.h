// The words of the page driver and the page area, read once at start-up before any page is
// built: --grund1=, --inc=, --anim=, --selprobe=, --cssatem=, --fastbgrx=, --laut= and --zoom=.
// The words themselves are the switch table's; this reads just these and hands the page driver
// and the cascade theirs.
#pragma once

#include "foundation/args.h"

namespace tamrel_app {

void seitenwoerter_lesen(const ArgBlock& args);

}  // namespace tamrel_app
