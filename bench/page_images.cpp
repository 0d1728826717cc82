// The page loaders' own work with the network out of the way: 192 data: images through the image
// loader into a fresh store (decoding included; no request, no breath), and a linked sheet's
// relative url() values resolved against the sheet.
#include <benchmark/benchmark.h>

#include <string>

#include "loading/images.h"
#include "loading/stile.h"
#include "loading/bilder.h"

namespace {

const char PNG_B64[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

void BM_DataImages(benchmark::State& state) {
    static ImageStore s;
    images::img_store_new(s);
    std::string keys[IMG_STORE_MAX];
    for (uint64_t i = 0; i < IMG_STORE_MAX; i++)
        keys[i] = "data:image/png;x=" + std::to_string(i) + ";base64," + PNG_B64;
    const std::string page = "file:///page.html";
    for (auto _ : state) {
        images::img_store_reset(s);
        for (uint64_t i = 0; i < IMG_STORE_MAX; i++) {
            s.pend_off[i] = s.pend_bytes.len;
            s.pend_len[i] = keys[i].size();
            mem::buf_append(s.pend_bytes, keys[i].data(), keys[i].size());
        }
        s.pend_count = IMG_STORE_MAX;
        benchmark::DoNotOptimize(
            tamrel_app::hole_bilder(nullptr, reinterpret_cast<const uint8_t*>(page.data()), page.size(), s));
    }
    state.SetItemsProcessed(int64_t(state.iterations() * IMG_STORE_MAX));
    images::img_store_free(s);
}
BENCHMARK(BM_DataImages);

void BM_SheetUrls(benchmark::State& state) {
    std::string css;
    while (css.size() < 100000)
        css += ".c" + std::to_string(css.size()) + "{background:url(img/a.png) no-repeat;color:red}/* url(x) */\n";
    const std::string base = "https://example.test/styles/site.css";
    Buf out;
    mem::buf_init(out);
    for (auto _ : state) {
        out.len = 0;
        tamrel_app::urls_absolut(reinterpret_cast<const uint8_t*>(css.data()), css.size(),
                                 reinterpret_cast<const uint8_t*>(base.data()), base.size(), out);
        benchmark::DoNotOptimize(out.ptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * css.size()));
    mem::buf_free(out);
}
BENCHMARK(BM_SheetUrls);

}  // namespace
