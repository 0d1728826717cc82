// Arbitrary bytes typed into the address field: completion either leaves them as typed or puts
// "http://" or "https://" before them unchanged; the security mark is one of its four values.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chrome/feld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Buf b;
    mem::buf_init(b);
    mem::buf_append(b, data, size);
    const uint8_t done = tamrel_app::adresse_ergaenzen(b);
    if (!done && (b.len != size || (size && std::memcmp(b.ptr, data, size) != 0))) abort();
    if (done) {
        const uint64_t pre = b.len - size;
        if ((pre != 7 && pre != 8) || std::memcmp(b.ptr + pre, data, size) != 0) abort();
        if (std::memcmp(b.ptr, pre == 7 ? "http://" : "https://", pre) != 0) abort();
    }
    if (tamrel_app::sicherheit_von(b.ptr, b.len) > tamrel_app::SICHER_INTERN) abort();
    mem::buf_free(b);
    return 0;
}
