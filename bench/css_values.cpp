// The value readers run for every element and property while styles are computed: keyword
// tests one after another, colours, lengths and math functions.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "css/cascade_values.h"
#include "css/cv.h"
#include "css/tok.h"
#include "../tests/css/value_text.h"

namespace {

const Cv* first(const std::string& text) { return cascade::non_ws_at(testing_css::value_list(text), 0); }

void BM_KeywordMiss(benchmark::State& state) {
    // A display value found late in its table: every earlier keyword is tried and refused.
    const Cv* v = first("table-caption");
    uint32_t code = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cascade::value_display(v, &code));
        benchmark::DoNotOptimize(cascade::keyword_kind(v));
    }
}
BENCHMARK(BM_KeywordMiss);

void BM_Colors(benchmark::State& state) {
    std::vector<const Cv*> vs = {first("#336699"), first("rgba(10, 20, 30, 0.5)"), first("hsl(120deg 50% 50%)"),
                                 first("transparent"), first("fuchsia")};
    uint32_t argb = 0;
    for (auto _ : state)
        for (const Cv* v : vs) benchmark::DoNotOptimize(cascade::parse_color_value(v, &argb));
    state.SetItemsProcessed(state.iterations() * int64_t(vs.size()));
}
BENCHMARK(BM_Colors);

void BM_Lengths(benchmark::State& state) {
    std::vector<const Cv*> vs = {first("12px"), first("1.5em"), first("50%"), first("0"), first("2.54cm")};
    double px = 0;
    uint32_t unit = 0;
    for (auto _ : state)
        for (const Cv* v : vs) benchmark::DoNotOptimize(cascade::parse_length(v, &px, &unit, 16, 16));
    state.SetItemsProcessed(state.iterations() * int64_t(vs.size()));
}
BENCHMARK(BM_Lengths);

void BM_Calc(benchmark::State& state) {
    const Cv* v = first("calc(100% - 2 * (1em + 3px) + min(10px, 2vw, 1rem))");
    for (auto _ : state) benchmark::DoNotOptimize(cascade::calc_of(v, 0, 16, 16));
}
BENCHMARK(BM_Calc);

}  // namespace
