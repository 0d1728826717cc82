// The draws of the resolver and the UDP sockets from the random source (rng::random_source), with a
// switch that makes every draw fail, so tests can show what happens without random bytes.
#pragma once
#include <cstdint>

namespace zufall {

// Fills the area with n random bytes: 0 when it cannot be filled, else the source that served
// (1 the system's random call, 2 /dev/urandom). n = 0 succeeds at once.
[[nodiscard]] uint32_t random_source(void* p, uint64_t n);

// For tests: while on, every draw fails.
void zufall_versagen(uint32_t on);

}  // namespace zufall
