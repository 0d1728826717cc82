// The first input byte picks one of the five CJK decoders; the rest is decoded. Checks that
// every decoder stays inside its input, emits only scalar values, and answers 1 exactly when
// it emitted no U+FFFD for an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "encoding/charset_cjk.h"
#include "foundation/mem.h"

namespace {

using Decoder = uint64_t (*)(const uint8_t*, uint64_t, CpBuf&);
constexpr Decoder DECODERS[] = {charset::decode_big5, charset::decode_eucjp, charset::decode_euckr,
                                charset::decode_sjis, charset::decode_iso2022jp};
constexpr size_t DECODER_COUNT = sizeof(DECODERS) / sizeof(DECODERS[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Decoder d = DECODERS[data[0] % DECODER_COUNT];
    CpBuf out;
    mem::cp_init(out);
    uint64_t answer = d(data + 1, size - 1, out);
    bool replaced = false;
    for (uint64_t i = 0; i < out.len; i++) {
        uint32_t c = out.ptr[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) abort();
        replaced |= c == 0xFFFD;
    }
    // No index maps a pointer to U+FFFD, so every U+FFFD is an error and the reverse.
    if (answer != (replaced ? 0u : 1u)) abort();
    // A decoder never emits more code points than twice the bytes it was given.
    if (out.len > 2 * (size - 1)) abort();
    mem::cp_free(out);
    return 0;
}
