// The encoding of a style sheet's bytes and their decoding.
#include "css/sheet_bytes.h"

#include "encoding/charset.h"

namespace sheet_bytes {

namespace {

uint32_t label_encoding(const uint8_t* label, uint64_t len) {
    return label && len ? charset::encoding_from_label(label, 0, len) : charset::ENC_NONE;
}

// The label of a leading `@charset "...";`, matched byte for byte: one space, double quotes, the
// semicolon right after the closing quote.
bool charset_label(const uint8_t* bytes, uint64_t len, uint64_t* start, uint64_t* end) {
    static constexpr uint8_t head[] = {'@', 'c', 'h', 'a', 'r', 's', 'e', 't', ' ', '"'};
    constexpr uint64_t n = sizeof(head);
    if (len < n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (bytes[i] != head[i]) return false;
    uint64_t limit = len < CHARSET_SCAN_LIMIT ? len : CHARSET_SCAN_LIMIT;
    for (uint64_t i = n; i + 1 < limit; i++) {
        if (bytes[i] == '"' && bytes[i + 1] == ';') {
            *start = n;
            *end = i;
            return true;
        }
        if (bytes[i] == '"') return false;
    }
    return false;
}

}  // namespace

uint32_t fallback_encoding(const uint8_t* bytes, uint64_t len, const uint8_t* protocol, uint64_t protocol_len,
                           const uint8_t* environment, uint64_t environment_len) {
    uint32_t enc = label_encoding(protocol, protocol_len);
    if (enc != charset::ENC_NONE) return enc;
    uint64_t start = 0, end = 0;
    if (bytes && charset_label(bytes, len, &start, &end)) {
        enc = charset::encoding_from_label(bytes, start, end);
        // A sheet that can say "@charset" in ASCII is not UTF-16.
        if (enc == charset::ENC_UTF_16BE || enc == charset::ENC_UTF_16LE) return charset::ENC_UTF_8;
        if (enc != charset::ENC_NONE) return enc;
    }
    enc = label_encoding(environment, environment_len);
    return enc != charset::ENC_NONE ? enc : charset::ENC_UTF_8;
}

uint32_t decode(const uint8_t* bytes, uint64_t len, const uint8_t* protocol, uint64_t protocol_len,
                const uint8_t* environment, uint64_t environment_len, CpBuf& out) {
    uint32_t enc = fallback_encoding(bytes, len, protocol, protocol_len, environment, environment_len);
    uint64_t skip = 0;
    if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        enc = charset::ENC_UTF_8;
        skip = 3;
    } else if (len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        enc = charset::ENC_UTF_16BE;
        skip = 2;
    } else if (len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        enc = charset::ENC_UTF_16LE;
        skip = 2;
    }
    // Errors are already U+FFFD in the output; the sheet is read either way.
    (void)charset::encoding_decode(enc, bytes ? bytes + skip : bytes, len - skip, 0, out);
    return enc;
}

}  // namespace sheet_bytes
