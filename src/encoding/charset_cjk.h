// CJK branches of the charset module: the Big5, EUC-JP, EUC-KR, Shift_JIS and ISO-2022-JP
// decoders, their per-character operations, and the Big5, EUC-JP, EUC-KR and Shift_JIS encoders.
//
// What charset.cpp calls:
//   decoders  charset::decode_big5 / decode_eucjp / decode_euckr / decode_sjis / decode_iso2022jp
//             (bytes, length, out) -> 1 no error, 0 at least one U+FFFD for an error. They only
//             append to out: encoding_decode empties it and handles the byte order mark first.
//   encoders  charset::encode_big5 / encode_eucjp / encode_euckr / encode_sjis
//             (code point, out with room for 4 bytes) -> bytes written, 0 when unmappable.
//             Each also writes a code point below 0x80 as itself.
//   search    charset::rueck_zeiger (encoding number, code point) -> pointer or 0xFFFFFFFF.
// This header declares no constants, so it never collides with charset.h's.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace charset {

// Per-character operations.
uint32_t eucjp_zeichen(uint32_t lead, uint32_t second, uint32_t third, uint8_t jis0212);
uint32_t euckr_zeichen(uint32_t lead, uint32_t trail);
uint64_t big5_zeiger(uint32_t lead, uint32_t trail);
uint32_t big5_zeichen(uint32_t lead, uint32_t trail);
uint32_t sjis_zeichen(uint32_t lead, uint32_t trail);

// Whole-input decoders (encoding numbers 31 to 35).
[[nodiscard]] uint64_t decode_big5(const uint8_t* bytes, uint64_t length, CpBuf& out);
[[nodiscard]] uint64_t decode_eucjp(const uint8_t* bytes, uint64_t length, CpBuf& out);
[[nodiscard]] uint64_t decode_euckr(const uint8_t* bytes, uint64_t length, CpBuf& out);
[[nodiscard]] uint64_t decode_sjis(const uint8_t* bytes, uint64_t length, CpBuf& out);
[[nodiscard]] uint64_t decode_iso2022jp(const uint8_t* bytes, uint64_t length, CpBuf& out);

// Pointer of a code point in the reverse table of encoding 31, 32, 33 or 34.
uint32_t rueck_zeiger(uint32_t encoding, uint32_t cp);

// One-code-point encoders; out must admit 4 bytes.
[[nodiscard]] uint64_t encode_big5(uint32_t cp, uint8_t* out);
[[nodiscard]] uint64_t encode_eucjp(uint32_t cp, uint8_t* out);
[[nodiscard]] uint64_t encode_euckr(uint32_t cp, uint8_t* out);
[[nodiscard]] uint64_t encode_sjis(uint32_t cp, uint8_t* out);

}  // namespace charset
