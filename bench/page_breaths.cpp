// The HTML Standard page (tests/data/pages/html-standard-2010.html, 4 MB) parsed, built and
// painted at 1280 x 800 in one process, as a load does once its bytes are in: whole (budget 0)
// and at the shell's slice budget, with the longest stretch between two breaths against the
// budget ("breath_max_us", from the breath module's timed sections; "first_max_us" of the first
// load alone) and the count of stretches over it; and the paint's op bands alone. The same load over HTTP beside headless Chromium,
// with time to first frame: tools/load_time.sh (--stretches for the stretch figures alone).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_bed.h"
#include "bench_page.h"
#include "paint/display_build.h"
#include "paint/painter.h"
#include "paint/stack.h"
#include "html/api.h"
#include "page/page.h"
#include "foundation/gc.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

namespace {

using Bed = bbed::PaintBed;

Bed& bed() {
    static Bed* b = new Bed(std::string(TAMREL_SOURCE_DIR) + "/tests/data/pages/html-standard-2010.html");
    return *b;
}

void BM_StandardLoad(benchmark::State& state) {
    Bed& b = bed();
    if (b.html.empty()) {
        state.SkipWithError("tests/data/pages/html-standard-2010.html is missing");
        return;
    }
    const uint64_t budget = uint64_t(state.range(0));
    page::page_scheibe_budget(budget);
    vorrang::blockade_null();
    uint64_t n = 0, first = 0;
    for (auto _ : state) {
        page::Built out{};
        vorrang::vorrang_atem();
        if (!b.build(out)) state.SkipWithError("the page did not build");
        n += page::page_paint(out.root, b.fonts, b.painter, 0xFFFFFFFFu, 1280, 800);
        vorrang::vorrang_atem();
        if (first == 0) first = vorrang::blockade_max_us() | 1;
    }
    vorrang::blockade_ende();
    // The first load met a heap holding no page yet, as a fresh browser's first load does; the
    // later ones also trace the page before them when the heap collects on its own.
    state.counters["first_max_us"] = double(first);
    benchmark::DoNotOptimize(n);
    const double runs = double(state.iterations() ? state.iterations() : 1);
    state.counters["breath_max_us"] = double(vorrang::blockade_max_us());
    state.counters["over_budget"] = double(budget ? vorrang::blockade_ueber(budget) : 0) / runs;
    state.counters["budget_us"] = double(budget);
    page::page_scheibe_budget(0);
}
BENCHMARK(BM_StandardLoad)->Arg(0)->Arg(page::SCHEIBE_SHELL_US)->Unit(benchmark::kMillisecond)->Iterations(3);

// The op bands of the laid-out page: one pass of op_rows over the ops, then the counts and
// entries.
void BM_StandardOpBands(benchmark::State& state) {
    Bed& b = bed();
    if (b.html.empty()) {
        state.SkipWithError("tests/data/pages/html-standard-2010.html is missing");
        return;
    }
    page::page_scheibe_budget(0);
    page::Built out{};
    if (!b.build(out)) {
        state.SkipWithError("the page did not build");
        return;
    }
    Result<gc::GcVec*> ops = display::paint_ops_build(page::page_wurzel());
    if (ops.status) {
        state.SkipWithError("no paint ops");
        return;
    }
    gc::GcVec* held = ops.value;  // on the scanned stack for the whole run
    for (auto _ : state) {
        OpBands bands;
        display::op_bands_new(bands);
        if (display::op_bands_build(bands, held) != 0) state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(bands.n_entries);
        display::op_bands_free(bands);
    }
    state.counters["ops"] = double(gc::vec_len(held));
}
BENCHMARK(BM_StandardOpBands)->Unit(benchmark::kMillisecond);

}  // namespace
