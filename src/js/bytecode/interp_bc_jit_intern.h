// What the two parts of the bytecode side of the JIT (interp_bc_jit.cpp, interp_bc_jit_prop.cpp)
// share: the helpers' counters, the realm being translated and the reset of the read memo.
#pragma once

#include <cstdint>

#include "js/bytecode/interp_bc.h"

namespace interp {

extern uint32_t g_zaehlen;
extern uint64_t g_zaehler[JIT_ZAEHLER_ANZAHL];
inline void zaehle(uint32_t i) {
    if (g_zaehlen) g_zaehler[i]++;
}
// The realm whose code is being translated (null outside a translation): what the translation
// asks of its syntax tree.
extern Realm* g_uebersetzt;

void merk_leeren();

}  // namespace interp
