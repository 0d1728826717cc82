// Single-byte and x-user-defined decoding: one code point per byte, nothing out of range, and every
// code point that has a byte form encodes back to the byte it came from.
#include <cstdint>
#include <cstdlib>

#include "encoding/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t enc = data[0] % 42;  // 0 and 41 included: they must decode as UTF-8 without harm
    const uint8_t* p = data + 1;
    uint64_t n = size - 1;
    CpBuf out{};
    uint64_t ok = charset::encoding_decode(enc, p, n, 1, out);
    if (ok > 1) abort();
    bool single = charset::encoding_is_single_byte(enc) || enc == charset::ENC_X_USER_DEFINED;
    if (single && out.len != n) abort();
    for (uint64_t i = 0; i < out.len; i++) {
        uint32_t cp = out.ptr[i];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) abort();
        if (!single) continue;
        if (cp != p[i] && cp < 0x80) abort();
        if (cp == 0xFFFD) {
            if (ok) abort();
            continue;
        }
        if (charset::einbyte_zeichen(enc, p[i]) != cp && enc != charset::ENC_X_USER_DEFINED) abort();
        uint8_t b[4];
        if (charset::encoding_encode_char(enc, cp, b) != 1 || b[0] != p[i]) abort();
    }
    mem::cp_free(out);
    return 0;
}
