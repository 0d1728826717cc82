// The built-in input script (eingabe.js beside this file, embedded by the build): the one road of
// the shell's clicks and keys into a page. It runs once per document as the body of a function
// whose one parameter is the private reporter (bindings/events/kanal.h), so only it can write
// the report word and the caret numbers the shell reads.
#pragma once
#include <cstdint>

namespace script {

// The embedded text (tools/embed_bytes.cmake makes its definition in the build tree).
extern const uint8_t EINGABE[];
extern const uint64_t EINGABE_LEN;

// Puts the embedded text into the events module's input script slot when the slot is empty (a
// slot a caller filled on purpose is kept).
void eingabe_bereit();

}  // namespace script
