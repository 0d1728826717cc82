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

// Web Storage kept above the documents: the profile's file of local storage (a window run gives
// it; without one the local items last for the run), the tab whose document runs (its session
// items), a closed tab's session items dropped, and the last changes written at the end.
void skriptwelt_speicher(const char* profile_folder);
void skriptwelt_reiter_quelle(uint64_t (*active_tab)());
void skriptwelt_reiter_zu(uint64_t tab);
void skriptwelt_speicher_sichern();

}  // namespace tamrel_app
