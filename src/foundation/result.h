// The one shape for "status and record" that every constructor answers.
#pragma once
#include <cstdint>

constexpr uint32_t STATUS_OK = 0;
constexpr uint32_t STATUS_NO_MEMORY = 1;

template <class T>
struct [[nodiscard]] Result {
    uint32_t status;  // 0 success, 1 out of memory, else a module's own code
    T value;
    bool ok() const { return status == STATUS_OK; }
};
