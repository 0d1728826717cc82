// The loader's own readers of outside text: data: addresses (media type and bytes), file name
// types and the unhide pass. Each stays in bounds; the unhide changes only the digit of an exact
// "opacity:0" and keeps the length.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "loading/laden.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Buf ct, body;
    mem::buf_init(ct);
    mem::buf_init(body);
    Buf url;
    mem::buf_init(url);
    mem::buf_append(url, "data:", 5);
    mem::buf_append(url, data, size);
    (void)tamrel_app::data_holen(url.ptr, url.len, ct, body);
    (void)tamrel_app::data_holen(data, size, ct, body);
    tamrel_app::datei_typ(data, size, ct);

    Buf b;
    mem::buf_init(b);
    mem::buf_append(b, data, size);
    const uint64_t n = tamrel_app::entblenden(b);
    if (b.len != size) abort();
    uint64_t changed = 0;
    for (uint64_t i = 0; i < size; i++)
        if (b.ptr[i] != data[i]) {
            if (data[i] != '0' || b.ptr[i] != '1' || i < 8 || memcmp(data + i - 8, "opacity:", 8) != 0) abort();
            changed++;
        }
    if (changed != n) abort();
    mem::buf_free(b);
    mem::buf_free(ct);
    mem::buf_free(body);
    mem::buf_free(url);
    return 0;
}
