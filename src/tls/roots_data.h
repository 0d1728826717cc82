// The built-in bundle of public root certificates (PEM text), used when no trust file adds any.
#pragma once
#include <cstdint>

namespace roots_data {
extern const uint64_t ROOT_COUNT;
extern const uint64_t ROOTS_PEM_LEN;
extern const char ROOTS_PEM[];
}  // namespace roots_data
