// The promise job queue: a script subscribing n `then` reactions to one settled promise and the
// checkpoint that runs them (n = 10^5 and 10^6), and a chain of n derived promises each resolved
// from the one before.
// Linear in n: taking a job off the queue's front costs the same at any length.
#include <benchmark/benchmark.h>

#include <string>

#include "js/js_host.h"

namespace {

void run_checkpoint(benchmark::State& state, const char* setup) {
    js_host::Host* h = js_host::host_open(0);
    if (!h || !js_host::host_new_realm(*h)) {
        state.SkipWithError("no host");
        return;
    }
    const std::string script = "var n = " + std::to_string(state.range(0)) + "; " + setup;
    for (auto _ : state) {
        js_host::Outcome o = js_host::host_run_script(*h, script);
        if (o.end != js_host::End::COMPLETED) {
            state.SkipWithError(o.message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    js_host::host_close(h);
}

void BM_FanOutReactions(benchmark::State& state) {
    run_checkpoint(state, "var p = Promise.resolve(0), c = 0; for (var i = 0; i < n; i++) p.then(function () { c++; });");
}
BENCHMARK(BM_FanOutReactions)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ChainedThen(benchmark::State& state) {
    run_checkpoint(state, "var q = Promise.resolve(0); for (var i = 0; i < n; i++) q = q.then(function (v) { return v + 1; });");
}
BENCHMARK(BM_ChainedThen)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
