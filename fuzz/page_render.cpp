// Arbitrary bytes as a page: the first byte picks the viewport, the rest is HTML whose style
// sheets, presentational attributes and style attributes go through the whole page build and a
// small sliced paint. Every legacy colour the bytes hold must parse or fail cleanly too.
#include <cstdint>
#include <cstdlib>

#include "paint/painter.h"
#include "page/page.h"
#include "foundation/gc.h"

namespace {

ParseRun g_run;
Painter g_painter;
bool g_ready = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 15) return 0;
    if (!g_ready) {
        if (gc::heap_init(nullptr) != 0 || node::types_init() != 0) abort();
        driver::run_new(g_run);
        if (!driver::run_init(g_run)) abort();
        painter::painter_new(&g_painter);
        if (!painter::painter_init(g_painter, 96, 96)) abort();
        g_ready = true;
    }
    uint32_t cps[256];
    uint64_t n = size - 1 < 256 ? size - 1 : 256;
    for (uint64_t i = 0; i < n; i++) cps[i] = data[1 + i];
    uint32_t argb = 0;
    if (page::legacy_color(cps, n, &argb) && (argb >> 24) != 0xFF) abort();
    page::page_scheibe_budget(data[0] & 1 ? 1 : 0);
    static const uint8_t ua[] = "html,body,div,p{display:block} head,style,script{display:none} body{margin:8px}";
    page::Built out{};
    driver::run_tree_release(g_run);
    (void)page::page_build(g_run, data + 1, size - 1, ua, sizeof ua - 1, nullptr, nullptr, 0, 40 + data[0] % 200,
                           60, nullptr, nullptr, out);
    (void)page::page_paint(out.root, nullptr, g_painter, 0xFFFFFFFFu, 96, 96);
    if (out.root && out.boxes != page::count_boxes(out.root)) abort();
    return 0;
}
