#include "js/jit.h"

namespace jit {

// No range is translated yet: every hot key is marked refused and the executor keeps
// interpreting it.
uint64_t uebersetzen(JitState*, bc::BcState*, uint64_t, uint64_t, uint64_t, uint8_t) { return 0; }

}  // namespace jit
