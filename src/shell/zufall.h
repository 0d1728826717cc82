// The random source the resolver and TLS draw from: the operating system's generator, then
// /dev/urandom when that falls short. (Named zufall, since the C library owns the name random.)
#pragma once
#include <cstdint>

namespace zufall {

// Fills the area with n random bytes: 0 when it cannot be filled, else 1 (the system's random
// call) or 2 (/dev/urandom). n = 0 succeeds at once.
[[nodiscard]] uint32_t random_source(void* p, uint64_t n);

// For tests: while on, every draw fails.
void zufall_versagen(uint32_t on);

}  // namespace zufall
