// The command line: the argument block the run function receives, switches of the form
// --name=value, positional arguments and the small value parsers.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

// The arguments as the process got them; index 0 is the program path.
struct ArgBlock {
    uint64_t count;
    const char* const* args;          // count zero-terminated UTF-8 texts
    const char* const* env = nullptr;  // NAME=value entries ended by a null pointer; null: none
};

namespace tamrel_app {

constexpr uint64_t ARGS_MAX = 500;  // entries kept, the program path included

// With the process's environment.
ArgBlock args_of(int argc, const char* const* argv);
// The value of the environment entry NAME=; null when absent or env is null.
const char* umgebung(const char* const* env, const char* name, uint64_t name_n);
// True for a text of at least two bytes starting with "--".
bool ist_schalter(const char* text);
// The n-th argument that is not a switch, counting from 1; null when there is none (and for 0).
const char* stellung(const ArgBlock& a, uint64_t n);
// The value of the first argument that starts with name (which ends in "=") and has at least one
// byte after it, appended to out (emptied first; no terminating zero). False when none.
bool schalter(const ArgBlock& a, const char* name, uint64_t name_len, Buf& out);
// Decimal value of the digits of the text; other bytes are skipped. Saturates at INT64_MAX.
int64_t zahl_von(const char* text, uint64_t len);
// "WxH": the digits before the "x" (or "X") make the width, those after it the height (each
// saturates at INT64_MAX). False, with both outputs left alone, unless the text is exactly
// digits, the separator and digits, and both numbers are above 0: "0x0", "800", "x600", "-5x-5"
// and "10x20x30" are refused.
[[nodiscard]] bool zerlege_bxh(const char* text, uint64_t len, int64_t& width, int64_t& height);

// Empties out, then appends the folder of argument 0 (up to its last "/" or backslash; nothing when it has
// neither or is missing), the file name and a zero byte.
void neben_exe(const ArgBlock& a, const char* name, uint64_t name_len, Buf& out);
// 0xRRGGBB from exactly six hexadecimal digits, "#" skipped wherever it stands; -1 otherwise.
int64_t farbe_von(const char* text, uint64_t len);
// The theme mode of a "--theme=" value by its first letter: d/D 2 (dark), l/L 1 (light), else 0.
uint32_t theme_modus(const char* text, uint64_t len);

constexpr uint64_t SEITE_MAX = uint64_t(1) << 30;  // the largest page the command line reads

// Why the page file cannot be read.
enum SeiteFehler : uint32_t {
    SEITE_OK = 0,
    SEITE_FEHLT = 1,        // no such file (or a path through a non-directory)
    SEITE_VERZEICHNIS = 2,  // a directory
    SEITE_KEIN_RECHT = 3,   // no permission
    SEITE_ZU_GROSS = 4,     // larger than the limit
    SEITE_LESEFEHLER = 5,   // anything else, or no memory
};
// Appends the file at path (zero-terminated) to `in`. A regular file larger than `max` bytes is
// refused from its size before a byte is read; other files (pipes) are read up to `max`.
[[nodiscard]] SeiteFehler seite_lesen(const char* path, Buf& in, uint64_t max);
// The failure in words, for the message after "tamrel: ".
const char* seite_fehler_text(SeiteFehler f);

}  // namespace tamrel_app
