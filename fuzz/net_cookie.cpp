// Arbitrary bytes as Set-Cookie values from one host, then the Cookie header for that host:
// the jar stays within its slots and capacities.
#include <cstdint>
#include <cstdlib>

#include "http/httpstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static CookieJar j;
    static bool init = false;
    if (!init) {
        httpstate::jar_new(j);
        if (!httpstate::jar_init(j)) abort();
        init = true;
    }
    httpstate::jar_clear(j);
    const uint8_t* host = reinterpret_cast<const uint8_t*>("a.b.example");
    const uint8_t* path = reinterpret_cast<const uint8_t*>("/x/y?z");
    size_t p = 0;
    while (p < size) {  // one Set-Cookie value per line
        size_t e = p;
        while (e < size && data[e] != '\n') e++;
        (void)httpstate::jar_set_cookie_ex(j, data + p, e - p, host, 11, path, 6, 1000, data[p] & 1, data[p] & 2);
        p = e + 1;
    }
    Buf out;
    mem::buf_new(out);
    for (uint8_t site = 0; site < 3; site++) (void)httpstate::jar_header_ex(j, host, 11, path, 6, 1, 1000, out, 1, site);
    for (uint64_t i = 0; i < httpstate::JAR_SLOTS; i++) {
        const CookieSlot& s = httpstate::jar_slot(j, i);
        if (s.name_len > 256 || s.value_len > 4096 || s.domain_len > 256 || s.path_len > 512) abort();
    }
    (void)httpstate::jar_save(j, 1000, out);
    mem::buf_free(out);
    return 0;
}
