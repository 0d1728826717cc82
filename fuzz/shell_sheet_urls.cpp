// A fetched sheet's text with its relative url() values resolved against the sheet's address: the
// first byte splits off the address. Everything outside the url() values comes out unchanged.
#include <cstddef>
#include <cstdint>

#include "loading/stile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    size_t base_len = data[0] % 64;
    data++;
    size--;
    if (base_len > size) return 0;
    Buf out;
    mem::buf_init(out);
    tamrel_app::urls_absolut(data + base_len, size - base_len, data, base_len, out);
    mem::buf_free(out);
    return 0;
}
