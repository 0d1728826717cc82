// The suggestion list's refresh on every keystroke in the address field: 256 sources from full
// history and bookmark stores (4,096 records each, all fingerprinted for changes), filtered and
// ranked for the typed text. Required: under 1 ms per refresh.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "chrome/quellen.h"
#include "profile/konto.h"
#include "chrome/vorschlaege.h"

namespace {

struct Fixture {
    RecordStore hist{}, marks{};
    std::unique_ptr<CommandBar> bar{new CommandBar};
    SuggestList list{};
    Fixture() {
        (void)store::record_new(hist);
        (void)store::record_new(marks);
        for (uint64_t i = 0; i < store::RECORD_MAX; i++) {
            const std::string url = "https://www.site" + std::to_string(i % 700) + ".example/path/" + std::to_string(i);
            const std::string title = "Page number " + std::to_string(i) + " of a site about things";
            (void)store::record_set(hist, reinterpret_cast<const uint8_t*>(url.data()), url.size(),
                                    reinterpret_cast<const uint8_t*>(title.data()), title.size(), 1000 + i);
            (void)store::record_set(marks, reinterpret_cast<const uint8_t*>(url.data()), url.size(),
                                    reinterpret_cast<const uint8_t*>(title.data()), title.size(), 1000 + i);
        }
        tamrel_app::history_store = &hist;
        tamrel_app::bookmark_store = &marks;
        chrome::bef_neu(bar.get());
        chrome::vor_neu(&list);
        chrome::vor_init(list);
    }
};

const char TYPED[] = "site12.example/pa";

// One keystroke: the typed text grows by one byte per refresh, as while typing.
void BM_RefreshPerKeystroke(benchmark::State& state) {
    static Fixture f;
    uint64_t n = 1;
    for (auto _ : state) {
        tamrel_app::vorschlag_auffrischen(f.list, *f.bar, reinterpret_cast<const uint8_t*>(TYPED), n);
        benchmark::DoNotOptimize(f.list.zahl);
        n = n % (sizeof TYPED - 1) + 1;
    }
    state.counters["sources"] = double(f.bar->quellen);
}
BENCHMARK(BM_RefreshPerKeystroke)->Unit(benchmark::kMicrosecond);

// The first refresh after a store changed: the table is filled again from both stores.
void BM_RefreshAfterStoreChange(benchmark::State& state) {
    static Fixture f;
    uint64_t t = 10'000'000;
    for (auto _ : state) {
        (void)store::record_set(f.hist, reinterpret_cast<const uint8_t*>("https://www.site3.example/"), 26,
                                reinterpret_cast<const uint8_t*>("x"), 1, t++);
        tamrel_app::vorschlag_auffrischen(f.list, *f.bar, reinterpret_cast<const uint8_t*>("site3"), 5);
        benchmark::DoNotOptimize(f.list.zahl);
    }
}
BENCHMARK(BM_RefreshAfterStoreChange)->Unit(benchmark::kMicrosecond);

}  // namespace
