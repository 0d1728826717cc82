// A style sheet's bytes to code points (CSS Syntax, "the input byte stream"): the fallback encoding
// from the protocol's label, an "@charset" rule written exactly in ASCII, or the environment's
// encoding, then a byte order mark overriding all of them.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace sheet_bytes {

// How many bytes an "@charset" rule may take at the start of a sheet.
constexpr uint64_t CHARSET_SCAN_LIMIT = 1024;

// The encoding number (charset::ENC_*) the sheet falls back to; a label that names no encoding
// (null, empty or unknown) is passed over. Never 0: UTF-8 when nothing else applies.
uint32_t fallback_encoding(const uint8_t* bytes, uint64_t len, const uint8_t* protocol, uint64_t protocol_len,
                           const uint8_t* environment, uint64_t environment_len);

// Decodes the sheet into out (emptied first) and answers the encoding actually used: the one a
// byte order mark names, or else the fallback.
uint32_t decode(const uint8_t* bytes, uint64_t len, const uint8_t* protocol, uint64_t protocol_len,
                const uint8_t* environment, uint64_t environment_len, CpBuf& out);

}  // namespace sheet_bytes
