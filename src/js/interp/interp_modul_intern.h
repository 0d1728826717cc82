// The module loader's loader-wide words, shared by its three files (not by the rest of interp).
#pragma once
#include <cstdint>

#include "js/interp/interp.h"

namespace interp {

// One per program, not per realm. The two value words are roots of the heap once the first
// record is made (modul_wurzeln).
struct ModulLader {
    uint8_t basis[MODUL_BASIS_MAX];  // the module base address
    uint64_t basis_len;
    uint64_t vorlauf;             // 1 during pass one of a graph started at depth 0
    uint64_t ladefehler;          // a fetch or parse failed during the current top-level run
    uint64_t aktuell;             // the record whose body runs, 0 = none
    uint64_t letzter_fehler;      // the value thrown by the last failed run by address
    uint64_t letzter_fehler_art;  // 0 none, 1 load failure, 2 exception
    uint64_t verschachtelt;       // loads in progress, nested graphs included
    uint64_t wurzeln;             // 1 once the value words are roots
};

extern ModulLader g_modul;

[[nodiscard]] uint32_t modul_wurzeln();

}  // namespace interp
