// The user's language from the locale variables (LC_ALL over LC_MESSAGES over LANG): the content
// language tag, the "Accept-Language" value and the language list, published in the slot.
#pragma once
#include <cstdint>

namespace lang {

// Reads /proc/self/environ; true when a system tag resulted.
bool lang_detect_posix();
// The same over an environment block (name=value entries each ended by a zero byte).
bool lang_detect_block(const uint8_t* env, uint64_t n);
// Parses a locale name ("de_DE.UTF-8" gives "de-DE"; "C" and "POSIX" give none).
void lang_set_system(const uint8_t* text, uint64_t len);
void lang_ready(bool on);
// Computes tag, accept value and list from the system tag and publishes them.
void neu_rechnen();
const uint8_t* system_tag(uint64_t* len);

}  // namespace lang
