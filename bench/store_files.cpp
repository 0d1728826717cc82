// Saving and loading a full history (4,096 records) through the alternating store files, the
// flush to the device included; and the JSON form alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "profile/storage.h"
#include "profile/sync.h"

namespace {

// Times saving and loading of a full record store, and writing and reading its JSON text without
// files. Each benchmark makes its own store, has fill() load it with the same records and frees it
// at the end. The file benchmarks also make a temporary directory whose base path is handed to
// storage_save and storage_load.
const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Addresses and titles of the lengths real histories show (30 to 160 bytes, some escapes).
void fill(RecordStore& s) {
    // A fixed seed gives the same records on each run, so results can be compared. It must not be
    // zero: the shifts and xors below would then yield zero for ever.
    uint64_t x = 88172645463325252ull;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    // i is part of the address, so no two records share one and the store fills up to RECORD_MAX.
    for (uint64_t i = 0; i < store::RECORD_MAX; i++) {
        std::string url = "https://www.beispiel" + std::to_string(rnd() % 500) + ".de/pfad/" + std::to_string(i);
        url += "/artikel?id=" + std::to_string(rnd()) + std::string(rnd() % 80, 'q');
        // The literal is split after \xBC because the b and e of "ber" are hex digits and would be
        // read as part of the escape. Quotes and the tab make the JSON writer escape.
        std::string title = "Seite " + std::to_string(i) + " \xC3\xBC" "ber \"Dinge\"\t" + std::string(rnd() % 60, 't');
        (void)store::record_set(s, B(url), url.size(), B(title), title.size(), 1'700'000'000 + i);
    }
}

struct Dir {
    std::string path, base;
    Dir() {
        // mkdtemp replaces the X's in place, so this must be a writable array, not a pointer to a
        // literal.
        char tmpl[] = "/tmp/bench_store.XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "/tmp";
        base = path + "/verlauf";
    }
    ~Dir() { (void)system(("rm -rf '" + path + "'").c_str()); }
};

void save_4096(benchmark::State& state) {
    RecordStore s{};
    if (!store::record_new(s).ok()) return state.SkipWithError("no memory");
    fill(s);
    Dir d;
    for (auto _ : state)
        if (!storage::storage_save(s, B(d.base), d.base.size())) state.SkipWithError("save failed");
    store::record_free(s);
}
BENCHMARK(save_4096)->Unit(benchmark::kMillisecond);

void load_4096(benchmark::State& state) {
    RecordStore s{};
    if (!store::record_new(s).ok()) return state.SkipWithError("no memory");
    fill(s);
    Dir d;
    // Both copies on disk, as after any second save: the load reads and checks both.
    for (int i = 0; i < 2; i++)
        if (!storage::storage_save(s, B(d.base), d.base.size())) return state.SkipWithError("save failed");
    for (auto _ : state) {
        // Loads into the store that the files were saved from, so it is already full when the loop
        // starts.
        if (!storage::storage_load(s, B(d.base), d.base.size())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(s.count);
    }
    state.counters["records"] = double(s.count);
    store::record_free(s);
}
BENCHMARK(load_4096)->Unit(benchmark::kMillisecond);

void json_write_4096(benchmark::State& state) {
    RecordStore s{};
    if (!store::record_new(s).ok()) return state.SkipWithError("no memory");
    fill(s);
    Buf out{};
    for (auto _ : state) {
        recsync::record_to_json(s, out);
        benchmark::DoNotOptimize(out.len);
    }
    // out.len is the length after the last write, counted once per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.len));
    mem::buf_free(out);
    store::record_free(s);
}
BENCHMARK(json_write_4096)->Unit(benchmark::kMillisecond);

void json_read_4096(benchmark::State& state) {
    RecordStore s{};
    if (!store::record_new(s).ok()) return state.SkipWithError("no memory");
    fill(s);
    Buf text{};
    // Written once before the loop, so that just the reading is timed.
    recsync::record_to_json(s, text);
    for (auto _ : state) {
        if (!recsync::json_to_record(s, text.ptr, text.len)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(s.count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.len));
    mem::buf_free(text);
    store::record_free(s);
}
BENCHMARK(json_read_4096)->Unit(benchmark::kMillisecond);

}  // namespace
