// The DER reader over arbitrary bytes: every element is entered or skipped, to a bounded depth.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tls/der.h"

// Walks the elements depth first without recursion: stack[depth] is the reader in use, entering a
// constructed element pushes a reader for its contents, and one that is done or has failed is
// popped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buf(data, data + size);
    DerReader stack[16];
    int depth = 0;
    der::der_open(stack[0], buf.data(), 0, buf.size());
    uint64_t steps = 0;
    while (depth >= 0 && steps++ < 100000) {
        DerReader& r = stack[depth];
        if (der::der_done(r) || !r.ok) {
            depth--;
            continue;
        }
        uint8_t peek = der::der_peek(r);
        // Bit 0x20 marks a constructed element; in the last stack slot it is skipped whole.
        if ((peek & 0x20) && depth < 15) {
            if (!der::der_enter(r, peek, stack[depth + 1])) continue;
            depth++;
        } else if (peek == 0x02) {
            uint64_t v;
            (void)der::der_uint(r, v);
        } else {
            (void)der::der_skip(r);
        }
    }
    return 0;
}
