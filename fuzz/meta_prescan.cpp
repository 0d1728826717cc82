// Encoding sniffing: the prescan reads nothing past 1,024 bytes and answers ranges inside what it
// read, both Content-Type searches agree, and the small layer's sniffing and decoding stay in bounds.
#include <cstdint>
#include <cstdlib>

#include "encoding/charset.h"
#include "encoding/encoding.h"
#include "encoding/transcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t a = 0, b = 0;
    bool found = encoding::prescan_meta_label_range(data, size, &a, &b);
    uint64_t limit = size < 1024 ? size : 1024;
    if (found && (a >= b || b > limit)) abort();
    if (!found && (a != 0 || b != 0)) abort();
    if (found) (void)charset::encoding_from_label(data, a, b);

    uint64_t c = 0, d = 0, e = 0, f = 0;
    bool h1 = encoding::header_label_range(data, size, &c, &d);
    bool h2 = transcode::header_charset_range(data, size, &e, &f);
    if (h1 != h2 || c != e || d != f) abort();
    if (h1 && (c >= d || d > size)) abort();

    uint32_t small = encoding::prescan_meta(data, size);
    if (small > 8 || small == 2 || small == 3) abort();
    uint32_t sniffed = encoding::encoding_sniff(data, size, data, size < 16 ? size : 16);
    if (sniffed == 0 || sniffed > 8) abort();
    CpBuf out{};
    encoding::decode_into(sniffed, data, size, out);
    for (uint64_t i = 0; i < out.len; i++) {
        if (out.ptr[i] == 0x0D || out.ptr[i] > 0x10FFFF || (out.ptr[i] >= 0xD800 && out.ptr[i] <= 0xDFFF)) abort();
    }
    mem::cp_free(out);
    return 0;
}
