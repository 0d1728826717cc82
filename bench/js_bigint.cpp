// BigInt arithmetic called directly: multiplication (n x n digits), division (n by n/2 digits)
// and decimal printing at 10^3 and 10^5 decimal digits. tools/bigint_bench.py runs this beside
// the same operations on python3 integers.
#include <benchmark/benchmark.h>

#include "bench_realm.h"

#include <string>

#include "foundation/gc.h"
#include "js/objects/bigint.h"
#include "js/value/val.h"

namespace {

gc::GcVec* g_values = nullptr;  // the operands, kept reachable: a, b, h for each size

using bench_realm::realm;

// A number of `digits` decimal digits from a fixed pseudo-random sequence.
uint64_t operand(uint64_t digits, uint64_t seed) {
    std::string s;
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint64_t i = 0; i < digits; i++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        s.push_back(char('0' + (i == 0 ? 1 + (x >> 60) % 9 : (x >> 59) % 10)));
    }
    Result<val::JsStr*> t = val::str_from_ascii(realm(), reinterpret_cast<const uint8_t*>(s.data()), s.size());
    if (!t.ok()) return 0;
    Result<uint64_t> b = bigint::bi_parse(realm(), val::as_value(t.value));
    return b.ok() ? b.value : 0;
}

// Operands i*3 .. i*3+2 for the size index i (0: 10^3, 1: 10^5 digits).
uint64_t value(uint64_t size_index, uint64_t which) {
    if (!g_values) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || gc::root_add(&g_values) != STATUS_OK) return 0;
        g_values = v.value;
        for (uint64_t digits : {uint64_t(1000), uint64_t(100000)}) {
            for (uint64_t k = 0; k < 3; k++)
                if (gc::vec_push(g_values, operand(k == 2 ? digits / 2 : digits, digits + k)) != STATUS_OK) return 0;
        }
    }
    return gc::vec_get(g_values, size_index * 3 + which);
}

uint64_t size_index(benchmark::State& state) { return state.range(0) == 1000 ? 0 : 1; }

void bigint_mul(benchmark::State& state) {
    const uint64_t i = size_index(state);
    const uint64_t a = value(i, 0), b = value(i, 1);
    for (auto _ : state) benchmark::DoNotOptimize(bigint::bi_mul(realm(), a, b).value);
}

void bigint_div(benchmark::State& state) {
    const uint64_t i = size_index(state);
    const uint64_t a = value(i, 0), h = value(i, 2);
    for (auto _ : state) benchmark::DoNotOptimize(bigint::bi_div(realm(), a, h).value);
}

void bigint_to_string(benchmark::State& state) {
    const uint64_t a = value(size_index(state), 0);
    for (auto _ : state) benchmark::DoNotOptimize(bigint::bi_to_string(realm(), a, 10).value);
}

void bigint_parse(benchmark::State& state) {
    const uint64_t a = value(size_index(state), 0);
    const uint64_t text = bigint::bi_to_string(realm(), a, 10).value;
    Result<gc::GcVec*> keep = gc::vec_new(gc::VEC_REFS);
    if (!keep.ok() || gc::vec_push(keep.value, text) != STATUS_OK || gc::vec_push(g_values, text) != STATUS_OK)
        state.SkipWithError("oom");
    for (auto _ : state) benchmark::DoNotOptimize(bigint::bi_parse(realm(), text).value);
}

}  // namespace

BENCHMARK(bigint_mul)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(bigint_div)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(bigint_to_string)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(bigint_parse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
