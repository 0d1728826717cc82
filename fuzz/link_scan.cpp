// Arbitrary bytes as a page's raw text for the link and icon scanners and as an href for the
// reference decoding: every answer points inside the text and stays within its limits.
#include <cstdint>
#include <cstdlib>

#include "html/linkscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    uint64_t offs[48], lens[48];
    uint64_t max = size ? data[0] % 49 : 0;
    uint64_t n = linkscan::link_scan(data, size, offs, lens, max);
    if (n > max) abort();
    for (uint64_t i = 0; i < n; i++)
        if (lens[i] == 0 || offs[i] + lens[i] > size) abort();
    uint64_t o = 0, l = 0;
    if (linkscan::icon_scan(data, size, &o, &l) && (l == 0 || o + l > size || o + l > linkscan::ICON_SCAN_MAX))
        abort();
    uint8_t out[2048];
    uint64_t cap = size ? data[size - 1] * 8u : 0, refs = 0;
    uint64_t w = linkscan::ent_entschaerfen(data, size, out, cap, &refs);
    if (w > cap || w > size || (refs && w + 2 * refs > size)) abort();
    return 0;
}
