// Random bytes from the operating system's generator. The namespace is rng: the C library already
// declares a global function random().
#pragma once
#include <cstdint>

namespace rng {

constexpr uint64_t SOURCE_NONE = 0;
constexpr uint64_t SOURCE_GETRANDOM = 1;
constexpr uint64_t SOURCE_URANDOM = 2;

// Fills the buffer: getrandom first (at most 64 calls); when that falls short, the whole buffer
// again from /dev/urandom (at most 1,024 reads). Answers the source that served, 0 on failure.
uint64_t random_source(uint8_t* buf, uint64_t len);

}  // namespace rng
