// The prelude: built-in JavaScript (prelude*.js beside this file, joined and embedded by the build)
// that every document's realm runs once its natives are installed. It completes the page's global
// environment where the natives leave a member missing and registers the per-tag element
// interfaces. Its syntax tree is made once per process: a copy of the freshly parsed tree is put
// back into each document's new store, so a document set-up does not parse it again.
#pragma once
#include <cstdint>

struct ScriptMachine;

namespace script {

// The embedded text (tools/embed_bytes.cmake makes its definition in the build tree).
extern const uint8_t PRELUDE[];
extern const uint64_t PRELUDE_LEN;

// Runs the prelude in the machine's current realm, as a classic script with the log lines of
// lauf (completion value not logged); the answer is lauf's. The prelude slot's function.
uint32_t prelude_run(ScriptMachine& m);

// How the last run came by its tree: 1 from the kept copy, 0 parsed.
uint8_t prelude_reused();
// Forgets the kept copy; the next run parses the text again.
void prelude_forget();

}  // namespace script
