// The cascade of a generated 10,000-element page against 5,000 rules, by full scan and through
// the rule index: time per full cascade of every element up to the winners table.
#include <benchmark/benchmark.h>

#include "bench_page.h"

namespace {

using bpage::BenchPage;

BenchPage& page() {
    static BenchPage* b = bpage::synthetic_page();
    return *b;
}

// The custom properties in force at the root, the parent map of every element.
VarMap* root_vars() {
    static VarMap* vars = [] {
        BenchPage& p = page();
        static VarMap* v = nullptr;
        (void)gc::root_add(&v);
        Winners* w = new Winners();
        (void)cascade::cascade_elem_winners(p.rules, p.order[0], nullptr, p.ctx, *w, nullptr, &v);
        delete w;
        return v;
    }();
    return vars;
}

void cascade_all(benchmark::State& state, bool indexed) {
    BenchPage& b = page();
    VarMap* vars = root_vars();
    Winners* w = new Winners();
    uint64_t declared = 0;
    cascade::kask_zaehler_null();
    for (auto _ : state) {
        for (Node* n : b.order) {
            uint32_t st = indexed ? cascade::cascade_elem_index_winners(b.index, b.rules, n, vars, b.ctx, *w,
                                                                        nullptr, nullptr)
                                  : cascade::cascade_elem_winners(b.rules, n, vars, b.ctx, *w, nullptr, nullptr);
            if (st) state.SkipWithError("out of memory");
            declared += w->win_set[cascade::prop_color];
        }
    }
    benchmark::DoNotOptimize(declared);
    state.counters["elements"] = double(b.order.size());
    double runs = double(state.iterations()) * double(b.order.size());
    state.counters["tested/elem"] = double(cascade::kask_zaehler(1)) / runs;
    state.counters["matched/elem"] = double(cascade::kask_zaehler(2)) / runs;
    delete w;
}

void BM_CascadeFullScan(benchmark::State& state) { cascade_all(state, false); }
void BM_CascadeIndex(benchmark::State& state) { cascade_all(state, true); }

BENCHMARK(BM_CascadeFullScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CascadeIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
