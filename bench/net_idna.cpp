// Host names to ASCII, per label: pure ASCII names (the short path) and names beyond ASCII (one
// Unicode table per conversion, then lower-casing and Punycode).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/idna.h"

namespace {

// labels must be the total number of labels in names, since it only scales the item count:
// iterations times labels gives a rate per label, not per name. One output buffer serves all
// calls.
void run(benchmark::State& state, const std::vector<std::string>& names, int labels) {
    Buf out;
    mem::buf_init(out);
    for (auto _ : state) {
        for (const std::string& n : names) {
            int ok = idna::to_ascii(reinterpret_cast<const uint8_t*>(n.data()), n.size(), out);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * labels);
    mem::buf_free(out);
}

void BM_IdnaAscii(benchmark::State& state) {
    std::vector<std::string> names = {"www.Example.COM", "cdn.static.example.net", "a.b.c.d.e.f", "localhost",
                                      "mail.google.com"};
    run(state, names, 3 + 4 + 6 + 1 + 3);
}
BENCHMARK(BM_IdnaAscii);

void BM_IdnaUnicode(benchmark::State& state) {
    // The first literal is split after \xbc because a hex escape takes in every hex digit that
    // follows, and the c of "cher" is one.
    std::vector<std::string> names = {"b\xc3\xbc" "cher.example", "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.\xd1\x80\xd1\x84",
                                      "\xe4\xbe\x8b\xe5\xad\x90.\xe6\xb5\x8b\xe8\xaf\x95", "M\xc3\xbcnchen.de"};
    // Four names of two labels each.
    run(state, names, 8);
}
BENCHMARK(BM_IdnaUnicode);

void BM_PunycodeEncode(benchmark::State& state) {
    const uint32_t cps[] = {0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587};
    Buf out;
    mem::buf_init(out);
    for (auto _ : state) {
        out.len = 0;
        // The 9 is the length of cps and must follow it.
        int ok = idna::punycode_encode(cps, 9, out);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    mem::buf_free(out);
}
BENCHMARK(BM_PunycodeEncode);

}  // namespace
