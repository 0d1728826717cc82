// Arbitrary bytes as a page's raw HTML for the title and viewport scanners, and as an address for
// the fragment anchor and the resolution helpers: every answer stays inside its buffers and limits.
#include <cstdint>
#include <cstdlib>

#include "net/url.h"
#include "page/anker.h"
#include "page/hit.h"
#include "page/page_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    uint8_t title[64];
    uint64_t cap = size ? data[0] % 65 : 0;
    uint64_t n = page::page_titel(data, size, title, cap);
    if (n > cap || (n && (title[0] == ' ' || title[n - 1] == ' '))) abort();
    uint32_t flag = 9;
    double w = page::page_meta_viewport(data, size, &flag, 1280, 2);
    if (flag > 1 || !(w >= 0)) abort();
    bool active = anker::anker_aus_adresse(data, size);
    if (anker::anker_len > anker::ANKER_MAX || active != (anker::anker_len > 0)) abort();
    uint64_t s = url::scheme_len(data, size);
    if (s > size || (s && data[s - 1] != ':')) abort();
    if (hit::without_fragment(data, size) > size) abort();
    return 0;
}
