// Allocation rate of small records, of records that all stay alive, of garbage churning past a
// large live set, and the collection pause over a heap of a million live records, packed or
// scattered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "foundation/gc.h"

namespace {

struct Pair {
    Pair* a;
    Pair* b;
    uint64_t x;
    uint64_t y;
};

uint32_t pair_type() {
    static uint32_t t = 0;
    if (!t) {
        if (gc::heap_init(nullptr) != STATUS_OK) abort();
        t = gc::type_new({"Pair", sizeof(Pair), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1), nullptr});
    }
    return t;
}

constexpr int64_t RECORDS = 1000000;

// 10^6 short-lived 32-byte records with two references each, linked in runs of 64.
void BM_AllocSmall(benchmark::State& state) {
    uint32_t t = pair_type();
    gc::collect();
    uint64_t c0 = *gc::collections_addr();
    gc::Stats s0 = gc::stats();
    for (auto _ : state) {
        Pair* prev = nullptr;
        for (int64_t i = 0; i < RECORDS; i++) {
            Result<Pair*> r = gc::make<Pair>(t);
            if (!r.ok()) abort();
            Pair* p = r.value;
            p->x = uint64_t(i);
            gc::set(p, &p->a, (i & 63) ? prev : nullptr);
            prev = p;
        }
        benchmark::DoNotOptimize(prev);
    }
    gc::Stats s1 = gc::stats();
    state.SetItemsProcessed(state.iterations() * RECORDS);
    state.counters["collections"] = double(*gc::collections_addr() - c0) / double(state.iterations());
    state.counters["pause_us_total"] = double(s1.pause_total_us - s0.pause_total_us) / double(state.iterations());
}
BENCHMARK(BM_AllocSmall)->Unit(benchmark::kMillisecond);

struct Blob {
    uint64_t w[32];
};

// Rounds of 64 MiB of 256-byte records that die at once, with every byte written: after the first
// round the kept empty blocks serve the allocations (held_MiB stays flat, fresh pages are not
// faulted in again), and a reused cell is zeroed only as far as it was used.
void BM_AllocReuse(benchmark::State& state) {
    (void)pair_type();  // sets the heap up: before the type, or a filtered run has no heap yet
    static uint32_t blob = gc::type_new({"Blob", sizeof(Blob), gc::TRACE_NONE, 0, nullptr});
    constexpr int64_t N = (int64_t(64) << 20) / int64_t(sizeof(Blob));
    gc::collect();
    uint64_t c0 = *gc::collections_addr();
    gc::Stats s0 = gc::stats();
    for (auto _ : state) {
        for (int64_t i = 0; i < N; i++) {
            Result<void*> r = gc::alloc(blob);
            if (!r.ok()) abort();
            __builtin_memset(r.value, 0x5A, sizeof(Blob));
        }
    }
    gc::Stats s1 = gc::stats();
    state.SetBytesProcessed(state.iterations() * N * int64_t(sizeof(Blob)));
    state.counters["collections"] = double(*gc::collections_addr() - c0) / double(state.iterations());
    state.counters["pause_us"] = double(s1.pause_total_us - s0.pause_total_us) / double(state.iterations());
    state.counters["held_MiB"] = double(s1.heap_bytes + s1.pooled_bytes) / double(1 << 20);
    state.counters["fresh_MiB"] = double(s1.fresh_bytes - s0.fresh_bytes) / double(1 << 20) / double(state.iterations());
}
BENCHMARK(BM_AllocReuse)->Unit(benchmark::kMillisecond);

Pair* g_live;

// A heap that keeps what it allocates, as a parser keeps its tree: 2 x 10^6 records (61 MiB) linked
// from a root, dropped at the end of the round. gc_share is the part of the time spent in
// collections, which the heap's growth factor (gc_growth at the end) holds down.
void BM_AllocKept(benchmark::State& state) {
    uint32_t t = pair_type();
    if (gc::root_add(&g_live) != STATUS_OK) abort();
    gc::collect();
    uint64_t c0 = *gc::collections_addr();
    gc::Stats s0 = gc::stats();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        g_live = nullptr;
        for (int64_t i = 0; i < 2 * RECORDS; i++) {
            Result<Pair*> r = gc::make<Pair>(t);
            if (!r.ok()) abort();
            gc::set(r.value, &r.value->a, g_live);
            g_live = r.value;
        }
        g_live = nullptr;
    }
    double wall_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    gc::Stats s1 = gc::stats();
    state.SetItemsProcessed(state.iterations() * 2 * RECORDS);
    state.counters["collections"] = double(*gc::collections_addr() - c0) / double(state.iterations());
    state.counters["gc_share"] = double(s1.pause_total_us - s0.pause_total_us) / wall_us;
    state.counters["gc_growth"] = double(s1.growth);
    state.counters["held_MiB"] = double(s1.heap_bytes + s1.pooled_bytes) / double(1 << 20);
    state.counters["fresh_MiB"] = double(s1.fresh_bytes - s0.fresh_bytes) / double(1 << 20) / double(state.iterations());
    gc::root_remove(&g_live);
    gc::collect();
}
BENCHMARK(BM_AllocKept)->Unit(benchmark::kMillisecond);

// A large live set and garbage churning past it, as a long script's data structure whose nodes
// are replaced: 2 x 10^6 records (61 MiB) stay linked from a root while 8 x 10^6 (244 MiB) come
// and go each round. fresh_MiB is the memory taken from the system per round (what the system
// zeroes on first touch), held_MiB what the heap holds at the end.
void BM_ChurnOverLiveSet(benchmark::State& state) {
    uint32_t t = pair_type();
    if (gc::root_add(&g_live) != STATUS_OK) abort();
    gc::collect();
    g_live = nullptr;
    for (int64_t i = 0; i < 2 * RECORDS; i++) {
        Result<Pair*> r = gc::make<Pair>(t);
        if (!r.ok()) abort();
        gc::set(r.value, &r.value->a, g_live);
        g_live = r.value;
    }
    uint64_t c0 = *gc::collections_addr();
    gc::Stats s0 = gc::stats();
    for (auto _ : state) {
        Pair* prev = nullptr;
        for (int64_t i = 0; i < 8 * RECORDS; i++) {
            Result<Pair*> r = gc::make<Pair>(t);
            if (!r.ok()) abort();
            gc::set(r.value, &r.value->a, (i & 63) ? prev : nullptr);
            prev = r.value;
        }
        benchmark::DoNotOptimize(prev);
    }
    gc::Stats s1 = gc::stats();
    state.SetItemsProcessed(state.iterations() * 8 * RECORDS);
    state.counters["collections"] = double(*gc::collections_addr() - c0) / double(state.iterations());
    state.counters["pause_us"] = double(s1.pause_total_us - s0.pause_total_us) / double(state.iterations());
    state.counters["fresh_MiB"] = double(s1.fresh_bytes - s0.fresh_bytes) / double(1 << 20) / double(state.iterations());
    state.counters["held_MiB"] = double(s1.heap_bytes + s1.pooled_bytes) / double(1 << 20);
    g_live = nullptr;
    gc::root_remove(&g_live);
    gc::collect();
}
BENCHMARK(BM_ChurnOverLiveSet)->Unit(benchmark::kMillisecond);

// A full collection with 10^6 live 32-byte records: a list whose b fields point back at random.
// Collections of the live graph as the benchmark's iterations, with their counters.
gc::Stats time_collections(benchmark::State& state) {
    gc::collect();
    gc::Stats s0 = gc::stats();
    gc::reset_pause_max();
    for (auto _ : state) gc::collect();
    gc::Stats s1 = gc::stats();
    state.counters["live_records"] = double(s1.live_records);
    state.counters["live_MiB"] = double(s1.live_bytes) / double(1 << 20);
    state.counters["pause_us"] = double(s1.pause_total_us - s0.pause_total_us) / double(state.iterations());
    return s1;
}

void BM_CollectPause(benchmark::State& state) {
    uint32_t t = pair_type();
    if (gc::root_add(&g_live) != STATUS_OK) abort();
    g_live = nullptr;
    Pair** all = static_cast<Pair**>(malloc(sizeof(Pair*) * RECORDS));
    uint64_t seed = 12345;
    for (int64_t i = 0; i < RECORDS; i++) {
        Result<Pair*> r = gc::make<Pair>(t);
        if (!r.ok()) abort();
        Pair* p = r.value;
        all[i] = p;
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        gc::set(p, &p->a, g_live);
        gc::set(p, &p->b, all[(seed >> 33) % uint64_t(i + 1)]);
        g_live = p;
    }
    free(all);
    const gc::Stats s1 = time_collections(state);
    state.counters["pause_max_us"] = double(s1.pause_max_us);
    gc::root_remove(&g_live);
    g_live = nullptr;
    gc::collect();
}
BENCHMARK(BM_CollectPause)->Unit(benchmark::kMillisecond);

// An object graph as a script's heap holds it: 10^6 objects of 112 bytes (so that most straddle
// two cache lines) with their references in words 1 to 7, each holding a leaf record of plain
// words (a string's units), allocated among as much garbage and linked in random order, so that
// marking meets them scattered over the heap.
struct Obj {
    uint64_t tag;
    Obj* next;
    Obj* other;
    uint64_t* leaf;
    uint64_t pad[10];
};
static_assert(sizeof(Obj) == 112);
Obj* g_objs;

void BM_CollectPauseScattered(benchmark::State& state) {
    (void)pair_type();  // sets the heap up
    static uint32_t ot = gc::type_new(
        {"Obj", sizeof(Obj), gc::TRACE_MAP, gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3) | gc::ref_bit(7), nullptr});
    static uint32_t lt = gc::type_new({"Leaf", 320, gc::TRACE_NONE, 0, nullptr});
    if (gc::root_add(&g_objs) != STATUS_OK) abort();
    g_objs = nullptr;
    Obj** all = static_cast<Obj**>(malloc(sizeof(Obj*) * RECORDS));
    for (int64_t i = 0; i < RECORDS; i++) {
        Result<Obj*> r = gc::make<Obj>(ot);
        Result<void*> l = gc::alloc(lt);
        Result<void*> junk = gc::alloc(lt);
        if (!r.ok() || !l.ok() || !junk.ok()) abort();
        all[i] = r.value;
        gc::set(r.value, &r.value->leaf, static_cast<uint64_t*>(l.value));
        gc::set(r.value, &r.value->next, g_objs);  // kept in allocation order until relinked
        g_objs = r.value;
    }
    uint64_t seed = 987654321;
    for (int64_t i = RECORDS - 1; i > 0; i--) {  // a random order of the list
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        int64_t j = int64_t((seed >> 33) % uint64_t(i + 1));
        Obj* t = all[i];
        all[i] = all[j];
        all[j] = t;
    }
    g_objs = nullptr;  // nothing allocates from here to the end of the relinking
    for (int64_t i = 0; i < RECORDS; i++) {
        gc::set(all[i], &all[i]->next, g_objs);
        gc::set(all[i], &all[i]->other, all[(i * 7919) % RECORDS]);
        g_objs = all[i];
    }
    free(all);
    time_collections(state);
    gc::root_remove(&g_objs);
    g_objs = nullptr;
    gc::collect();
}
BENCHMARK(BM_CollectPauseScattered)->Unit(benchmark::kMillisecond);

}  // namespace
