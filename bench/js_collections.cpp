// The collections' entry store called directly: set, get, has and delete on a Map and a Set of
// 10^3 to 10^6 keys (small integers and strings), through the hash index.
#include <benchmark/benchmark.h>

#include "bench_realm.h"

#include <cstdio>

#include "js/builtins/builtin.h"
#include "js/value/val.h"

namespace {


using bench_realm::realm;

// Makes an empty collection of the class cls, or returns null when the allocation fails.
val::JsObj* new_coll(uint64_t cls) {
    val::Realm* rm = realm();
    Result<val::JsObj*> o = builtin::coll_new(rm, 0, cls, val::realm_proto(rm, val::PROTO_OBJECT));
    return o.ok() ? o.value : nullptr;
}

// Spreads the keys out while keeping them distinct: 0, 7919, 15838 and so on. At i = 999,999 the
// key is 7,918,992,081, which needs more than 32 bits, hence the int64_t.
uint64_t key_int(int64_t i) { return val::smi_new(i * 7919); }

// Strings "k<i>" for the keys of the string benchmarks, kept in a rooted vector.
gc::GcVec* g_strings = nullptr;
// Returns a vector with at least n strings, where index i holds "k<i>". It only grows: after a
// call for 2,000, a call for 20,000 appends from index 2,000 on. After a failure it returns null
// but keeps what was already added, and the next call resumes there.
gc::GcVec* strings(uint64_t n) {
    if (!g_strings) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        // Registers the address of the variable, not the vector, so the assignment below is enough
        // to make the vector reachable before strings are allocated. If this fails, g_strings
        // stays null and the next call tries again.
        if (!v.ok() || gc::root_add(&g_strings) != STATUS_OK) return nullptr;
        g_strings = v.value;
    }
    char buf[32];
    for (uint64_t i = gc::vec_len(g_strings); i < n; i++) {
        int len = std::snprintf(buf, sizeof buf, "k%llu", static_cast<unsigned long long>(i));
        Result<val::JsStr*> s = val::str_from_ascii(realm(), reinterpret_cast<const uint8_t*>(buf), uint64_t(len));
        if (!s.ok() || gc::vec_push(g_strings, val::as_value(s.value)) != STATUS_OK) return nullptr;
    }
    return g_strings;
}

// Starts from an empty Map each round, so the time includes growing the store from nothing to n
// entries.
void map_set(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        val::JsObj* m = new_coll(val::CLS_MAP);
        for (int64_t i = 0; i < n; i++)
            if (builtin::coll_add(realm(), m, key_int(i), val::smi_new(i), 1) != STATUS_OK) state.SkipWithError("oom");
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void map_get(benchmark::State& state) {
    const int64_t n = state.range(0);
    // Filled once before the timed loop, so only lookups are measured.
    val::JsObj* m = new_coll(val::CLS_MAP);
    for (int64_t i = 0; i < n; i++)
        if (builtin::coll_add(realm(), m, key_int(i), val::smi_new(i), 1) != STATUS_OK) state.SkipWithError("oom");
    int64_t found = 0;
    for (auto _ : state) {
        // coll_find returns a position, negative when the key is absent. Position 0 is a hit,
        // hence >= 0.
        for (int64_t i = 0; i < n; i++) found += builtin::coll_find(realm(), m, key_int(i), 2) >= 0;
    }
    // Uses the total, so the compiler cannot drop the lookups as dead work.
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(m);
    state.SetItemsProcessed(state.iterations() * n);
}

void set_has_string(benchmark::State& state) {
    const int64_t n = state.range(0);
    // Twice as many strings as entries: the first n go into the Set, the rest exist only to be
    // missed.
    gc::GcVec* keys = strings(uint64_t(2 * n));
    if (!keys) {
        state.SkipWithError("oom");
        return;
    }
    val::JsObj* st = new_coll(val::CLS_SET);
    for (int64_t i = 0; i < n; i++) {
        uint64_t k = gc::vec_get(keys, uint64_t(i));
        if (builtin::coll_add(realm(), st, k, k, 0) != STATUS_OK) state.SkipWithError("oom");
    }
    // With n = 1000 the probes are k0, k2 up to k1998. Those below k1000 are found, so each round
    // adds 500.
    int64_t found = 0;
    for (auto _ : state) {
        // Half of the probes hit, half miss.
        for (int64_t i = 0; i < n; i++) found += builtin::coll_find(realm(), st, gc::vec_get(keys, uint64_t(2 * i)), 1) >= 0;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(st);
    state.SetItemsProcessed(state.iterations() * n);
}

// Fills a Map and empties it again by delete, oldest key first: the store compacts as it goes.
void map_set_delete(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        val::JsObj* m = new_coll(val::CLS_MAP);
        for (int64_t i = 0; i < n; i++)
            if (builtin::coll_add(realm(), m, key_int(i), val::smi_new(i), 1) != STATUS_OK) state.SkipWithError("oom");
        for (int64_t i = 0; i < n; i++) {
            // Looked up afresh just before each removal: compaction can move entries, so a
            // position found earlier may no longer fit.
            int64_t s = builtin::coll_find(realm(), m, key_int(i), 2);
            // The sign is tested first, so a negative result never reaches the cast to uint64_t.
            if (s < 0 || builtin::coll_remove(realm(), m, uint64_t(s), 2) != STATUS_OK) state.SkipWithError("lost");
        }
        benchmark::DoNotOptimize(m);
    }
    // Counts n insertions and n deletions; the lookup before each deletion is timed as part of it.
    state.SetItemsProcessed(state.iterations() * n * 2);
}

}  // namespace

// Runs with 1,000, 10,000, 100,000 and 1,000,000 keys.
BENCHMARK(map_set)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(map_get)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
// At the largest size this one needs two million strings, which stay in memory for the rest of the
// run.
BENCHMARK(set_has_string)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(map_set_delete)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
