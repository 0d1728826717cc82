// Class and case lookups in the Unicode character table: the lexer's and the string built-ins'
// per-character cost, and the cost of building a copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/ucd.h"

namespace {

// A mix of ASCII, Latin, Greek, Cyrillic, CJK and astral code points.
std::vector<uint32_t> sample() {
    std::vector<uint32_t> cps;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; i++) {
        x = x * 1103515245u + 12345u;
        static const uint32_t bases[] = {0x20, 0xC0, 0x370, 0x400, 0x4E00, 0x1F600, 0x10400, 0x1E900};
        cps.push_back(bases[(x >> 16) & 7] + ((x >> 8) & 63));
    }
    return cps;
}

void BM_UcdClass(benchmark::State& state) {
    uint8_t* t = ucd::ucd_map();
    std::vector<uint32_t> cps = sample();
    for (auto _ : state) {
        uint32_t acc = 0;
        for (uint32_t cp : cps) acc += ucd::ucd_class(t, cp);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cps.size()));
    ucd::ucd_free(t);
}
BENCHMARK(BM_UcdClass);

void BM_UcdToUpper(benchmark::State& state) {
    uint8_t* t = ucd::ucd_map();
    std::vector<uint32_t> cps = sample();
    for (auto _ : state) {
        uint32_t acc = 0;
        for (uint32_t cp : cps) acc += ucd::ucd_to_upper(t, cp);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cps.size()));
    ucd::ucd_free(t);
}
BENCHMARK(BM_UcdToUpper);

void BM_UcdMapFree(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t* t = ucd::ucd_map();
        benchmark::DoNotOptimize(t);
        ucd::ucd_free(t);
    }
}
BENCHMARK(BM_UcdMapFree);

}  // namespace
