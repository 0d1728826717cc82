// Arbitrary bytes as a page for the style-sheet collection and its media filter: links found in the
// text are resolved against a file: page and read from a missing directory, so nothing leaves the
// process; every media value stays inside its tag and the collection's counts add up.
#include <cstdint>
#include <cstdlib>

#include "html/linkscan.h"
#include "loading/stile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    uint64_t offs[48], lens[48];
    uint64_t n = linkscan::link_scan(data, size, offs, lens, 48);
    for (uint64_t i = 0; i < n; i++) {
        uint64_t s = 0, e = 0;
        if (tamrel_app::link_medien(data, size, offs[i], &s, &e) && (s >= e || e > size)) abort();
        (void)tamrel_app::sheet_for_screen(data, size, offs[i]);
    }
    (void)tamrel_app::fremder_medientyp(data, 0, size);
    static const uint8_t page[] = "file:///nonexistent-fuzz-dir/page.html";
    Buf css;
    mem::buf_init(css);
    tamrel_app::hole_stile(nullptr, page, sizeof page - 1, data, size, css);
    const tamrel_app::StilZaehler& z = tamrel_app::stil_zaehler;
    if (css.len || z.links != n || z.taken + z.failed > z.links || z.piped) abort();
    mem::buf_free(css);
    Buf seen;
    mem::buf_init(seen);
    tamrel_app::merken(seen, data, size);
    if (size <= 0xFFFF && !tamrel_app::schon_geholt(seen, data, size)) abort();
    const uint8_t* body = nullptr;
    if (tamrel_app::strip_suche(seen, data, size > 8 ? 8 : size, &body) > seen.len) abort();
    mem::buf_free(seen);
    return 0;
}
