// Per-document set-up of the script machine: a fresh realm with the built-ins and every installed
// binding, over the reset syntax-tree store and bytecode state, and the prelude run in it (from
// its kept syntax tree, or parsed anew each time for comparison), or without the prelude.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bindings/script/script.h"
#include "bindings/script/script_prelude.h"
#include "bindings/script/script_slots.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace {

// Times script::machine_document on one small document, with the heap, parse run and machine set
// up once before the timed loop and reused by its iterations. The mode acts through global prelude
// state: NO_PRELUDE clears the slot's run function before the machine is made, PRELUDE_PARSED
// drops the kept tree before each iteration, and PRELUDE_KEPT leaves both alone.
enum Mode { PRELUDE_KEPT, PRELUDE_PARSED, NO_PRELUDE };

void set_up(benchmark::State& state, Mode mode) {
    if (gc::heap_init(nullptr) != STATUS_OK) return state.SkipWithError("no heap");
    tamrel_app::skript_bindungen_setzen();
    // Must follow the installation of the bindings, so that the cleared slot is what the machine
    // meets.
    if (mode == NO_PRELUDE) script::prelude_slot.run = nullptr;
    static ParseRun run;
    driver::run_new(run);
    if (!driver::run_init(run)) return state.SkipWithError("no parse run");
    static const char html[] = "<p>x</p>";
    // sizeof counts the closing NUL, so 9 - 1 = 8 bytes are fed.
    driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html), sizeof html - 1);
    if (driver::run_document_build(run) != driver::BUILD_OK) return state.SkipWithError("no document");
    const uint64_t bytes = script::machine_bytes();
    void* p = mem::heap_alloc(bytes);
    // The machine lies in memory from heap_alloc, so its range is registered with the collector
    // before anything is stored there.
    if (!p || gc::range_add(p, static_cast<uint8_t*>(p) + bytes) != STATUS_OK) return state.SkipWithError("no memory");
    ScriptMachine* m = script::machine_new(static_cast<ScriptMachine*>(p));
    if (!script::machine_init(*m, &driver::run_names(run))) return state.SkipWithError("no machine");
    static const char url[] = "http://127.0.0.1/page.html";
    for (auto _ : state) {
        // Inside the timed loop, so forgetting the tree is measured along with the new parse.
        if (mode == PRELUDE_PARSED) script::prelude_forget();
        const uint8_t ok = script::machine_document(*m, driver::run_document(run), reinterpret_cast<const uint8_t*>(url),
                                                    sizeof url - 1, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    // A set-up that logged something did not run as intended, so its time is reported as an error.
    if (m->log.len) state.SkipWithError("the set-up wrote to the machine log");
    script::machine_document_drop(*m);
    gc::range_remove(m);
    // The slot is global; installing the bindings again keeps a cleared prelude from carrying over
    // to the next benchmark.
    tamrel_app::skript_bindungen_setzen();
}

void BM_DocumentSetUp(benchmark::State& state) { set_up(state, PRELUDE_KEPT); }
void BM_DocumentSetUpParsingThePrelude(benchmark::State& state) { set_up(state, PRELUDE_PARSED); }
void BM_DocumentSetUpWithoutPrelude(benchmark::State& state) { set_up(state, NO_PRELUDE); }
BENCHMARK(BM_DocumentSetUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentSetUpParsingThePrelude)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentSetUpWithoutPrelude)->Unit(benchmark::kMicrosecond);

}  // namespace
