// The pages of frames: the script host fetches the page that an iframe's or frame's src names
// through the page's own HTTP client (a file: page for a file: page only; tamrel:, data: and the
// rest never), parses it into the frame's document and fires the frame's "load" after the frames
// inside it loaded. The page's own "load" waits for its frames.
#pragma once
#include <cstdint>

#include "bindings/script/script.h"

namespace script {

// Frames inside frames, counting the page's own as the first level: deeper ones load nothing.
constexpr uint32_t FRAME_DEPTH_MAX = 8;
// The src fetches of one page, and the time they may take together and one of them.
constexpr uint64_t FRAME_FETCHES_MAX = 100;
constexpr uint64_t FRAME_TIME_US = 20000000;
constexpr uint64_t FRAME_FETCH_US = 10000000;
// The page text one frame may bring.
constexpr uint64_t FRAME_BYTES_MAX = uint64_t(16) << 20;
// Frames one pass looks at: a listener that keeps moving frames ends the pass here.
constexpr uint64_t FRAME_PASS_MAX = 4000;

// Loads every frame of the page that has not loaded yet, inner frames first, each with its
// "load" event.
void rahmen_streifzug(ScriptMachine& m);
// The queued load task of a frame that a script inserted (its element in the first argument):
// loads the frame's page. 1 when the frame's load was already reported, so the task has nothing
// left to do; 0 when the task goes on to fire it.
uint8_t rahmen_aufgabe(ScriptMachine& m, interp::Args* args);

}  // namespace script
