// The script world of the run: the one script machine, made before the first page, with its
// slices and budgets from the switches, and the loader's script slots filled with it.
#pragma once
#include <cstdint>

#include "foundation/args.h"
#include "shell/schalter.h"

struct ParseRun;
struct ScriptMachine;

namespace tamrel_app {

constexpr int EXIT_SCRIPT_MAP = 96;   // the machine's memory cannot be mapped
constexpr int EXIT_SCRIPT_ROOT = 97;  // nor registered with the collector
constexpr int EXIT_SCRIPT_INIT = 98;  // nor initialised

constexpr uint64_t SCRIPT_SLICE_US = 8000;
constexpr uint32_t SCRIPT_DEPTH_FIBER = 10000;
constexpr uint64_t SCRIPT_STEPS_FIBER = 400000000;
constexpr uint64_t SCRIPT_MS_FIBER = 10000;

// Makes the machine over the pages' parse run's names table and fills the slots; 0, or the exit
// status of the run. *out is the machine (null with --js=0).
int skriptwelt_anlegen(const ArgBlock& a, const SchalterWerte& w, ParseRun& run, ScriptMachine** out);

// Plugs the page bindings into the script machine's slots and the DOM dispatcher's families:
// the event and window installer, the dispatch of the load events, the prelude. Idempotent.
void skript_bindungen_setzen();

}  // namespace tamrel_app
