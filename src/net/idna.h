// Host names to their ASCII form for DNS: every label folded to lower case and tested, a label
// beyond ASCII written as "xn--" and its Punycode (RFC 3492). A reduced IDNA ToASCII: Unicode
// lower-case mapping and an ID_Continue test, no normalization, no bidi, joiner or hyphen rules.
// Also UTF-8 reading and writing, Punycode decoding, and a check whether a name's Punycode labels
// may be shown in Unicode, with the conversion back.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace idna {

constexpr uint64_t LABEL_CPS = 128;   // code points of a label under conversion
constexpr uint64_t LABEL_MAX = 63;    // bytes of an ASCII label
constexpr uint64_t NAME_BYTES = 253;    // bytes of a whole name
constexpr uint64_t PUNY_MAX = 59;     // Punycode bytes after "xn--"
constexpr uint32_t PUNY_PASSES = 512;
constexpr uint32_t MAXINT = 2147483647u;
constexpr uint32_t BASE = 36, TMIN = 1, TMAX = 26, SKEW = 38, DAMP = 700, INITIAL_BIAS = 72, INITIAL_N = 128;
constexpr uint32_t SCRIPTS_MAX = 8;   // distinct scripts a label may collect

[[nodiscard]] int to_ascii(const uint8_t* p, uint64_t n, Buf& out);
// The pure-ASCII conversion into a caller's area of at least NAME_BYTES + 1 bytes, without
// memory: 1 with the length, 0 for a refusal, -1 when the name holds bytes beyond ASCII (then
// to_ascii is the way).
[[nodiscard]] int ascii_kurz(const uint8_t* p, uint64_t n, uint8_t* out, uint64_t& len);
[[nodiscard]] int to_ascii_uni(const uint8_t* p, uint64_t n, Buf& out);
[[nodiscard]] int ascii_label(Buf& out, uint64_t end, uint64_t start, const uint8_t* p);
[[nodiscard]] int ein_label(const uint8_t* ucd, uint32_t* cps, uint64_t count, Buf& out);
[[nodiscard]] int punycode_encode(const uint32_t* cps, uint64_t count, Buf& out);
[[nodiscard]] int punycode_decode(const uint8_t* p, uint64_t n, uint64_t cap, uint32_t* out, uint64_t& count);
uint64_t utf8_next(const uint8_t* p, uint64_t n, uint64_t pos, uint32_t& cp, uint8_t& valid);
void utf8_push(Buf& b, uint32_t cp);
uint32_t adapt(uint32_t delta, uint32_t numpoints, bool first);
uint32_t schwelle(uint32_t k, uint32_t bias);
uint8_t digit_char(uint32_t d);
int32_t char_digit(uint8_t c);  // -1 for no digit
int hat_vorsilbe(const uint8_t* p, uint64_t start, uint64_t end);
inline int ist_punkt(uint32_t cp) { return cp == 0x2E || cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61 ? 1 : 0; }
inline int is_ascii_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0; }
inline int is_ascii_digit(uint8_t c) { return c >= '0' && c <= '9' ? 1 : 0; }
inline uint8_t lower_ascii(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// The script table in new memory (null when none is granted), and its release.
uint64_t* skripte_map();
void skripte_free(uint64_t* t);
uint32_t script_of(const uint64_t* t, uint32_t cp);
int label_display_ok(const uint64_t* skripte, const uint8_t* ucd, const uint8_t* p, uint64_t start, uint64_t end);
int display_ok(const uint8_t* p, uint64_t n);
int to_unicode(const uint8_t* p, uint64_t n, Buf& out);

}  // namespace idna
