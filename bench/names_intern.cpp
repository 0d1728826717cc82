// Name interning and buffer append throughput.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "foundation/tag.h"

namespace {

// Measures two things: turning byte strings into name ids in a Names table, and appending bytes to
// a Buf. The table runs differ in what the table holds beforehand: a new table per iteration, one
// already filled with the same names, or one fresh from names_init. The buffer runs differ in
// whether growth is paid for or the room is reserved ahead. Input strings are made before the
// timed loops, and results are summed or passed to DoNotOptimize so that the work cannot be
// dropped.
constexpr size_t MIX_COUNT = 1000000;

std::string label(const char* head, uint64_t n, const char* tail) {
    std::string s = head;
    s += std::to_string(n);
    s += tail;
    return s;
}

// A page-like stream of names: mostly built-in tags and attributes, a tail of common
// non-built-in attributes, and class-like names of which a few recur often and many are rare.
const std::vector<std::string>& name_mix() {
    // The lambda runs on the first call and later calls return the same vector, so all runs in a
    // process see identical names. Callers fetch it before their loop to keep this work untimed.
    static std::vector<std::string> mix = [] {
        std::vector<std::string> builtin;
        std::string cur;
        for (const char* p = tag::TAB_TEXT; *p; p++) {
            if (*p == ' ') {
                builtin.push_back(cur);
                cur.clear();
            } else {
                cur += *p;
            }
        }
        // The last name has no space behind it, so the loop leaves it in cur and it is added here.
        builtin.push_back(cur);
        const char* attrs[] = {"span", "style", "title", "alt", "rel", "width", "height", "role",
                               "aria-label", "aria-hidden", "data-id", "data-testid", "tabindex",
                               "target", "value", "placeholder", "srcset", "sizes", "loading", "lang"};
        // A fixed seed and plain modulo instead of a library distribution give the same stream on
        // each run and with each standard library.
        std::mt19937_64 rng(12345);
        std::vector<std::string> out;
        out.reserve(MIX_COUNT);
        for (size_t i = 0; i < MIX_COUNT; i++) {
            // Shares out of 100: 0 to 54 built-in, 55 to 74 common attributes, 75 to 94 recurring
            // classes, 95 to 99 rare names.
            uint64_t r = rng() % 100;
            if (r < 55) {
                // One draw in twenty takes any built-in name; the others take one of six, at
                // indexes 0, 11, 22, 33, 44 and 55, wrapped to the list size. Those six make up
                // about 52% of the stream.
                out.push_back(builtin[rng() % 20 == 0 ? rng() % builtin.size() : (rng() % 6) * 11 % builtin.size()]);
            } else if (r < 75) {
                out.push_back(attrs[rng() % (sizeof attrs / sizeof attrs[0])]);
            } else if (r < 95) {
                // About 200,000 draws over 500 names, so each recurs some 400 times.
                out.push_back(label("c-", rng() % 500, "__item"));  // recurring classes
            } else {
                // About 50,000 draws over 200,000 numbers, so most names that turn up do so once.
                out.push_back(label("u", rng() % 200000, "-x"));  // rare names
            }
        }
        return out;
    }();
    return mix;
}

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void BM_InternMix(benchmark::State& state) {
    const auto& mix = name_mix();
    for (auto _ : state) {
        Names t;
        names::names_new(t);
        if (!names::names_init(t)) state.SkipWithError("names_init failed");
        uint64_t sum = 0;
        for (const auto& s : mix) sum += names::names_of_bytes(t, u8(s), s.size());
        benchmark::DoNotOptimize(sum);
        // Has to be read before names_free. The mix is fixed, so each iteration stores the same
        // count.
        state.counters["distinct"] = double(names::names_count(t));
        names::names_free(t);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * mix.size()));
}
BENCHMARK(BM_InternMix)->Unit(benchmark::kMillisecond);

void BM_InternKnown(benchmark::State& state) {
    const auto& mix = name_mix();
    Names t;
    names::names_new(t);
    if (!names::names_init(t)) state.SkipWithError("names_init failed");
    // An untimed pass puts the whole mix in the table, so the timed loop meets known names and
    // adds none.
    for (const auto& s : mix) names::names_of_bytes(t, u8(s), s.size());
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& s : mix) sum += names::names_of_bytes(t, u8(s), s.size());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * mix.size()));
    names::names_free(t);
}
BENCHMARK(BM_InternKnown)->Unit(benchmark::kMillisecond);

void BM_InternAllNew(benchmark::State& state) {
    std::vector<std::string> fresh;
    fresh.reserve(MIX_COUNT);
    for (size_t i = 0; i < MIX_COUNT; i++) fresh.push_back(label("data-n", i, ""));
    for (auto _ : state) {
        // A table kept across iterations would already know the names from the second one on, so
        // each iteration starts anew and its set-up and release are timed too.
        Names t;
        names::names_new(t);
        if (!names::names_init(t)) state.SkipWithError("names_init failed");
        uint64_t sum = 0;
        for (const auto& s : fresh) sum += names::names_of_bytes(t, u8(s), s.size());
        benchmark::DoNotOptimize(sum);
        names::names_free(t);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * fresh.size()));
}
BENCHMARK(BM_InternAllNew)->Unit(benchmark::kMillisecond);

void BM_FindBytes(benchmark::State& state) {
    const auto& mix = name_mix();
    Names t;
    names::names_new(t);
    if (!names::names_init(t)) state.SkipWithError("names_init failed");
    // The mix is not interned first: the table holds what names_init put there.
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& s : mix) sum += names::names_find_bytes(t, u8(s), s.size());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * mix.size()));
    names::names_free(t);
}
BENCHMARK(BM_FindBytes)->Unit(benchmark::kMillisecond);

// A power of two, so the block sizes 8, 64 and 4096 divide it exactly. The appended total then
// matches the reported bytes and fits the reserved room.
constexpr uint64_t APPEND_BYTES = 1 << 24;  // 16 MiB per iteration

// One byte at a time into a fresh buffer, so the doubling growth is part of the figure.
void BM_BufPushFresh(benchmark::State& state) {
    for (auto _ : state) {
        Buf b{};
        for (uint64_t i = 0; i < APPEND_BYTES; i++) mem::buf_push(b, uint8_t(i));
        benchmark::DoNotOptimize(b.ptr);
        mem::buf_free(b);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * APPEND_BYTES));
}
BENCHMARK(BM_BufPushFresh)->Unit(benchmark::kMillisecond);

// One byte at a time into a buffer that already has the room (the steady state of a reused buffer).
void BM_BufPushReused(benchmark::State& state) {
    Buf b{};
    mem::buf_reserve(b, APPEND_BYTES);
    for (auto _ : state) {
        mem::buf_clear(b);
        for (uint64_t i = 0; i < APPEND_BYTES; i++) mem::buf_push(b, uint8_t(i));
        benchmark::DoNotOptimize(b.ptr);
        // Makes the compiler treat the written bytes as seen; otherwise stores that the next
        // iteration overwrites could be left out.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * APPEND_BYTES));
    mem::buf_free(b);
}
BENCHMARK(BM_BufPushReused)->Unit(benchmark::kMillisecond);

// Blocks of the given size into a fresh buffer.
void BM_BufAppend(benchmark::State& state) {
    const auto block = uint64_t(state.range(0));
    std::vector<uint8_t> src(block, 'a');
    for (auto _ : state) {
        Buf b{};
        // A block of 8 takes 2,097,152 calls to reach the total, one of 4096 takes 4096, so small
        // blocks show the cost per call and large ones the copy.
        for (uint64_t done = 0; done < APPEND_BYTES; done += block) mem::buf_append(b, src.data(), block);
        benchmark::DoNotOptimize(b.ptr);
        mem::buf_free(b);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * APPEND_BYTES));
}
BENCHMARK(BM_BufAppend)->Arg(8)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

// Blocks into a buffer that already has the room: the copy alone, without mapping fresh pages.
void BM_BufAppendReused(benchmark::State& state) {
    const auto block = uint64_t(state.range(0));
    std::vector<uint8_t> src(block, 'a');
    Buf b{};
    mem::buf_reserve(b, APPEND_BYTES);
    for (auto _ : state) {
        mem::buf_clear(b);
        for (uint64_t done = 0; done < APPEND_BYTES; done += block) mem::buf_append(b, src.data(), block);
        benchmark::DoNotOptimize(b.ptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * APPEND_BYTES));
    mem::buf_free(b);
}
BENCHMARK(BM_BufAppendReused)->Arg(8)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
