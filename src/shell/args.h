// The command line: the argument block the run function receives, switches of the form
// --name=value, positional arguments and the small value parsers.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// The arguments as the process got them; index 0 is the program path.
struct ArgBlock {
    uint64_t count;
    const char* const* args;  // count zero-terminated UTF-8 texts
};

namespace tamrel_app {

constexpr uint64_t ARGS_MAX = 500;  // entries kept, the program path included

ArgBlock args_of(int argc, const char* const* argv);
// True for a text of at least two bytes starting with "--".
bool ist_schalter(const char* text);
// The n-th argument that is not a switch, counting from 1; null when there is none (and for 0).
const char* stellung(const ArgBlock& a, uint64_t n);
// The value of the first argument that starts with name (which ends in "=") and has at least one
// byte after it, appended to out (emptied first; no terminating zero). False when none.
bool schalter(const ArgBlock& a, const char* name, uint64_t name_len, Buf& out);
// Decimal value of the digits of the text; other bytes are skipped. Saturates at INT64_MAX.
int64_t zahl_von(const char* text, uint64_t len);
// "WxH": digits before the first non-digit make the width, later digits the height; an output is
// written only when its number is above 0 (each saturates at INT64_MAX).
void zerlege_bxh(const char* text, uint64_t len, int64_t& width, int64_t& height);

}  // namespace tamrel_app
