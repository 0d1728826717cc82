// The HTML Standard's DOCTYPE identifier lists that decide the document mode, in lower case,
// entries separated by "|".
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace quirks_data {

constexpr uint64_t QUIRKS_EXACT_ENTRIES = 3;
constexpr uint64_t QUIRKS_SYSTEM_ENTRIES = 1;
constexpr uint64_t QUIRKS_PREFIX_ENTRIES = 55;
constexpr uint64_t BOTH_PREFIX_ENTRIES = 2;
constexpr uint64_t LIMITED_PREFIX_ENTRIES = 2;

void quirks_exact_bytes(Buf& b);
void quirks_system_bytes(Buf& b);
void quirks_prefix_bytes(Buf& b);
void both_prefix_bytes(Buf& b);
void limited_prefix_bytes(Buf& b);

}  // namespace quirks_data
