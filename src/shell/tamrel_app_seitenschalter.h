// The switches of the page driver and the page area, read once at start-up before any page is
// built: --grund1=, --inc=, --anim=, --selprobe=, --cssatem=, --fastbgrx= and --laut=.
#pragma once

#include "shell/args.h"

namespace tamrel_app {

void seiten_schalter_lesen(const ArgBlock& args);

}  // namespace tamrel_app
