// The Encoding Standard's 40 encodings by number, name and label, their decoders and encoders.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace charset {

// Encoding numbers: the 1-based position in the encoding name table; 0 is none.
constexpr uint32_t ENC_NONE = 0;
constexpr uint32_t ENC_UTF_8 = 1;
constexpr uint32_t ENC_UTF_16LE = 2;
constexpr uint32_t ENC_UTF_16BE = 3;
constexpr uint32_t ENC_IBM866 = 4;
constexpr uint32_t ENC_KOI8_R = 17;
constexpr uint32_t ENC_WINDOWS_1251 = 21;
constexpr uint32_t ENC_WINDOWS_1252 = 22;
constexpr uint32_t ENC_X_MAC_CYRILLIC = 30;
constexpr uint32_t ENC_BIG5 = 31;
constexpr uint32_t ENC_EUC_JP = 32;
constexpr uint32_t ENC_EUC_KR = 33;
constexpr uint32_t ENC_SHIFT_JIS = 34;
constexpr uint32_t ENC_ISO_2022_JP = 35;
constexpr uint32_t ENC_GBK = 36;
constexpr uint32_t ENC_GB18030 = 37;
constexpr uint32_t ENC_X_USER_DEFINED = 38;
constexpr uint32_t ENC_REPLACEMENT = 39;
constexpr uint32_t ENC_ISO_8859_8_I = 40;
constexpr uint32_t ENC_LAST = 40;

constexpr uint32_t REPLACEMENT_CHAR = 0xFFFD;
constexpr uint32_t NO_BYTE = 0xFFFFFFFF;

// Registry.
uint32_t encoding_from_label(const uint8_t* bytes, uint64_t start, uint64_t end);
int64_t label_compare(const uint8_t* bytes, uint64_t start, uint64_t end, uint64_t n);
bool ist_ws(uint32_t c);
uint32_t kleiner(uint32_t c);
uint64_t encoding_name_len(uint32_t number);
uint32_t encoding_name_at(uint32_t number, uint64_t k);
bool encoding_is_single_byte(uint32_t number);
bool encoding_supported(uint32_t number);

// Decoders: the whole input into `out` (emptied first). Answers 1 without error, 0 when at least one
// U+FFFD stands for an error. A non-zero bom flag skips a byte order mark of the encoding asked for.
[[nodiscard]] uint64_t encoding_decode(uint32_t number, const uint8_t* bytes, uint64_t len, uint8_t bom, CpBuf& out);
uint32_t einbyte_zeichen(uint32_t number, uint32_t byte);

// Encoders: writes the bytes of one code point to `out` (room for 4) and answers their count, 0 when
// the code point has no byte form in the encoding.
[[nodiscard]] uint64_t encoding_encode_char(uint32_t number, uint32_t cp, uint8_t* out);
uint32_t einbyte_rueck(uint32_t number, uint32_t cp);

}  // namespace charset
