// Arbitrary bytes as a Content-Type and a Content-Disposition value and as a proposed download
// name: the parsers and the name maker stay within their records and the given capacity.
#include <cstdint>
#include <cstdlib>

#include "http/mime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    MediaType m;
    mime::media_new(m);
    (void)mime::media_parse(data, size, m);
    if (m.essence_len > mime::ESSENCE_CAP || m.charset_len > mime::CHARSET_CAP) abort();
    (void)mime::media_kind(m);
    Disposition d;
    mime::dispo_new(d);
    (void)mime::dispo_parse(data, size, d);
    if (d.name_len > mime::NAME_CAP) abort();
    uint8_t out[512];
    uint32_t risky;
    uint64_t cap = size ? 1 + data[0] % 512 : 512;
    uint64_t n = mime::safe_name(data, size, m, out, cap, risky);
    if (n > cap || n == 0) abort();
    for (uint64_t i = 0; i < n; i++)
        if (out[i] == '/' || out[i] == '\\' || mime::is_bad_char(out[i])) abort();
    return 0;
}
