// A style sheet's bytes through the encoding choice and decoding, then the tokenizer and the sheet
// parser. The first byte splits off a protocol label and the second an environment label.
#include <cstddef>
#include <cstdint>

#include "css/cv.h"
#include "css/sheet_bytes.h"
#include "css/tok.h"
#include "encoding/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    size_t protocol_len = data[0] % 24, environment_len = data[1] % 24;
    data += 2;
    size -= 2;
    if (protocol_len + environment_len > size) return 0;
    const uint8_t* protocol = data;
    const uint8_t* environment = data + protocol_len;
    const uint8_t* css = environment + environment_len;
    size_t css_len = size - protocol_len - environment_len;
    CpBuf out{nullptr, 0, 0};
    uint32_t enc = sheet_bytes::decode(css, css_len, protocol, protocol_len, environment, environment_len, out);
    if (enc == charset::ENC_NONE || enc > charset::ENC_LAST) __builtin_trap();
    CssTokens t;
    tok::tokens_init(t);
    tok::tokenize_ptr(t, out.ptr, out.len);
    CvParser p;
    cv::parser_new(p, t);
    (void)cv::parse_stylesheet(p);
    tok::tokens_free(t);
    mem::cp_free(out);
    return 0;
}
