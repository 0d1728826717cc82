#include "encoding/charset_cjk.h"

namespace charset {
namespace {
constexpr uint32_t NO_POINTER = 0xFFFFFFFF;
constexpr uint32_t REPLACEMENT = 0xFFFD;
}  // namespace

uint32_t eucjp_zeichen(uint32_t, uint32_t, uint32_t, uint8_t) { return REPLACEMENT; }
uint32_t euckr_zeichen(uint32_t, uint32_t) { return REPLACEMENT; }
uint64_t big5_zeiger(uint32_t, uint32_t) { return NO_POINTER; }
uint32_t big5_zeichen(uint32_t, uint32_t) { return REPLACEMENT; }
uint32_t sjis_zeichen(uint32_t, uint32_t) { return REPLACEMENT; }

static uint64_t decode_stub(const uint8_t* bytes, uint64_t length, CpBuf& out) {
    uint64_t answer = 1;
    for (uint64_t i = 0; i < length; i++) {
        if (bytes[i] < 0x80) {
            mem::cp_push(out, bytes[i]);
        } else {
            mem::cp_push(out, REPLACEMENT);
            answer = 0;
        }
    }
    return answer;
}

uint64_t decode_big5(const uint8_t* b, uint64_t n, CpBuf& out) { return decode_stub(b, n, out); }
uint64_t decode_eucjp(const uint8_t* b, uint64_t n, CpBuf& out) { return decode_stub(b, n, out); }
uint64_t decode_euckr(const uint8_t* b, uint64_t n, CpBuf& out) { return decode_stub(b, n, out); }
uint64_t decode_sjis(const uint8_t* b, uint64_t n, CpBuf& out) { return decode_stub(b, n, out); }
uint64_t decode_iso2022jp(const uint8_t* b, uint64_t n, CpBuf& out) { return decode_stub(b, n, out); }

uint32_t rueck_zeiger(uint32_t, uint32_t) { return NO_POINTER; }

static uint64_t encode_stub(uint32_t cp, uint8_t* out) {
    if (cp >= 0x80) return 0;
    out[0] = static_cast<uint8_t>(cp);
    return 1;
}

uint64_t encode_big5(uint32_t cp, uint8_t* out) { return encode_stub(cp, out); }
uint64_t encode_eucjp(uint32_t cp, uint8_t* out) { return encode_stub(cp, out); }
uint64_t encode_euckr(uint32_t cp, uint8_t* out) { return encode_stub(cp, out); }
uint64_t encode_sjis(uint32_t cp, uint8_t* out) { return encode_stub(cp, out); }

}  // namespace charset
