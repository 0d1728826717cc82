// Host names through the ASCII conversion (its output must be ASCII, at most 253 bytes, and convert
// to itself), both Punycode decoders, the display check and the address field's display policy.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/idn.h"
#include "net/idna.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
    Buf out, again;
    mem::buf_init(out);
    mem::buf_init(again);
    if (idna::to_ascii(p, n, out)) {
        if (out.len == 0 || out.len > idna::NAME_BYTES) abort();
        for (uint64_t i = 0; i < out.len; i++)
            if (out.ptr[i] >= 0x80 || (out.ptr[i] >= 'A' && out.ptr[i] <= 'Z')) abort();
        if (!idna::to_ascii(out.ptr, out.len, again) || again.len != out.len || memcmp(again.ptr, out.ptr, out.len) != 0)
            abort();
    }
    uint32_t cps[128];
    uint64_t count = 0;
    if (idna::punycode_decode(p, n, 128, cps, count)) {
        if (count > 128) abort();
        out.len = 0;
        if (!idna::punycode_encode(cps, count, out)) abort();
    }
    if (idn::punycode_decode(p, n, cps) > 128) abort();
    out.len = 0;
    (void)idn::host_display(p, n, out);
    if (n < 512) {
        out.len = 0;
        (void)idna::to_unicode(p, n, out);
    }
    mem::buf_free(out);
    mem::buf_free(again);
    return 0;
}
