// The page driver on the shipped article page: the whole build (parse, sheets, styles, boxes,
// layout, paint order) and the paint at 1280 x 800, with each phase's own time slot as counters
// (microseconds per run), the slice budget at the shell's default and the longest stretch
// between breaths against it. tools/page_time.sh times whole `tamrel` runs beside chromium.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "graphics/painter.h"
#include "page/page.h"
#include "platform/gc.h"
#include "shell/page_fonts.h"
#include "shell/ua_data.h"

namespace {

std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Bed {
    std::string html, ua;
    ParseRun run;
    Painter painter;
    FontSet* fonts = nullptr;
    Bed() {
        (void)gc::heap_init(nullptr);
        (void)node::types_init();
        html = read(std::string(TAMREL_SOURCE_DIR) + "/pages/article.html");
        Buf b;
        mem::buf_init(b);
        tamrel_app::ua_sheet(b);
        ua.assign(reinterpret_cast<const char*>(b.ptr), b.len);
        mem::buf_free(b);
        fonts = tamrel_app::page_fonts();
        driver::run_new(run);
        (void)driver::run_init(run);
        painter::painter_new(&painter);
        (void)painter::painter_init(painter, 1280, 800);
        page::page_atem_setzen(vorrang::vorrang_atem);
    }
    bool build(page::Built& out) {
        driver::run_tree_release(run);
        return page::page_build(run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), nullptr, nullptr, 0, 1280, 800,
                                fonts, nullptr, out);
    }
};

Bed& bed() {
    static Bed* b = new Bed();
    return *b;
}

void phase_counters(benchmark::State& state, double runs) {
    static const char* const names[] = {"parse_us", "sheets_us", "styles_us", "layout_us", "order_us", "paint_us"};
    for (uint32_t i = 0; i < 6; i++) state.counters[names[i]] = double(page::page_phase_us(i));
    state.counters["stretch_max_us"] = double(page::page_scheibe_max());
    state.counters["budget_us"] = double(page::scheibe_budget);
    (void)runs;
}

// Build and paint, as one page load does.
void BM_ArticleWhole(benchmark::State& state) {
    Bed& b = bed();
    page::page_scheibe_budget(uint64_t(state.range(0)));
    page::page_scheibe_null();
    uint64_t n = 0;
    for (auto _ : state) {
        page::Built out{};
        if (!b.build(out)) state.SkipWithError("the page did not build");
        n += page::page_paint(out.root, b.fonts, b.painter, 0xFFFFFFFFu, 1280, 800);
    }
    benchmark::DoNotOptimize(n);
    phase_counters(state, double(state.iterations()));
}
BENCHMARK(BM_ArticleWhole)->Arg(0)->Arg(page::SCHEIBE_SHELL_US)->Unit(benchmark::kMillisecond);

// The paint alone, sliced at the default budget.
void BM_ArticlePaint(benchmark::State& state) {
    Bed& b = bed();
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    page::Built out{};
    if (!b.build(out)) state.SkipWithError("the page did not build");
    gc::GcVec* keep = nullptr;
    (void)keep;
    uint64_t n = 0;
    for (auto _ : state) n += page::page_paint(page::page_wurzel(), b.fonts, b.painter, 0xFFFFFFFFu, 1280, 800);
    benchmark::DoNotOptimize(n);
    phase_counters(state, double(state.iterations()));
}
BENCHMARK(BM_ArticlePaint)->Unit(benchmark::kMillisecond);

}  // namespace
