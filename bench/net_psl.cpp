// Public suffix look-ups per host against the published list, and the list's loading.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/psl.h"

namespace {

const std::string kList = std::string(TAMREL_SOURCE_DIR) + "/tests/data/net/psl/public_suffix_list.dat";

// Builds the same 1000 hosts on every run from a fixed seed; the unsigned multiplication wraps
// modulo 2^32. Names may repeat.
std::vector<std::string> hosts() {
    static const char* const tails[] = {"com", "co.uk", "kawasaki.jp", "city.kawasaki.jp", "github.io", "de",
                                        "s3.amazonaws.com", "example", "org", "blogspot.com", "gov.br", "xn--p1ai"};
    std::vector<std::string> h;
    uint32_t x = 7;
    for (int i = 0; i < 1000; i++) {
        x = x * 1103515245u + 12345u;
        // One state feeds three choices: bit 20 the prefix, the top eight bits the number (0 to
        // 255), the bits from 8 up the tail. The first state, 3429651764, gives site204.co.uk
        // without a prefix. The 12 must equal the length of tails.
        std::string host = (x >> 20 & 1) ? "www." : "";
        host += "site" + std::to_string(x >> 24) + "." + tails[(x >> 8) % 12];
        h.push_back(host);
    }
    return h;
}

void BM_PslLookup(benchmark::State& state) {
    Psl p;
    psl::psl_new(p);
    if (!psl::psl_init(p, kList.c_str())) {
        // SkipWithError does not leave the function, hence the return.
        state.SkipWithError("no list");
        return;
    }
    std::vector<std::string> h = hosts();
    for (auto _ : state) {
        for (const std::string& s : h) {
            uint64_t r = psl::psl_registrable_start(p, reinterpret_cast<const uint8_t*>(s.data()), s.size());
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(h.size()));
    psl::psl_free(p);
}
BENCHMARK(BM_PslLookup);

// Here the list is loaded and freed inside the timed loop, whereas the look-ups load it once
// beforehand.
void BM_PslLoad(benchmark::State& state) {
    for (auto _ : state) {
        Psl p;
        psl::psl_new(p);
        int ok = psl::psl_init(p, kList.c_str());
        benchmark::DoNotOptimize(ok);
        psl::psl_free(p);
    }
}
BENCHMARK(BM_PslLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
