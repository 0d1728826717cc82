// UTF-8 and UTF-16 decoding, UTF-8 classification and repair, and page transcoding: the decoders
// never yield surrogates or values above U+10FFFF, the fast and byte-wise UTF-8 checks agree, and a
// transcoded page is always well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "encoding/charset.h"
#include "encoding/transcode.h"

namespace {

void check_cps(const CpBuf& b) {
    for (uint64_t i = 0; i < b.len; i++) {
        uint32_t cp = b.ptr[i];
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    const uint8_t* p = data + 1;
    uint64_t n = size - 1;

    CpBuf cps{};
    uint64_t ok8 = charset::encoding_decode(charset::ENC_UTF_8, p, n, mode & 1, cps);
    check_cps(cps);
    for (uint32_t enc : {charset::ENC_UTF_16LE, charset::ENC_UTF_16BE}) {
        CpBuf u{};
        (void)charset::encoding_decode(enc, p, n, mode & 1, u);
        check_cps(u);
        if (u.len > n / 2 + 1) abort();
        mem::cp_free(u);
    }

    bool valid = transcode::is_utf8(p, n);
    uint32_t befund = transcode::utf8_befund(p, n);
    if ((befund == 0) != valid) abort();
    if ((transcode::utf8_valid_prefix(p, n) == n) != valid) abort();
    if ((mode & 1) == 0 && valid != (ok8 == 1)) abort();

    Buf fixed{};
    transcode::utf8_sanitize(p, n, fixed);
    if (!transcode::is_utf8(fixed.ptr, fixed.len)) abort();
    if (valid && (fixed.len != n || (n > 0 && std::memcmp(fixed.ptr, p, n) != 0))) abort();
    mem::buf_free(fixed);

    // A whole page, optionally declared: whatever the encoding, the parser gets well-formed UTF-8.
    static const char* const TYPES[] = {nullptr, "utf-8", "text/html; charset=windows-1252", "utf-16le",
                                        "utf-16be", "x-user-defined", "iso-2022-kr", "gbk", "shift_jis"};
    const char* t = TYPES[(mode >> 1) % 9];
    Buf body{}, ct{};
    mem::buf_append(body, p, n);
    if (t) mem::buf_append(ct, t, std::strlen(t));
    uint32_t enc = transcode::transcode_k(body, t ? &ct : nullptr);
    if (enc == 0 || enc > 40) abort();
    if (!transcode::is_utf8(body.ptr, body.len)) abort();
    mem::buf_free(body);
    mem::buf_free(ct);
    mem::cp_free(cps);
    return 0;
}
