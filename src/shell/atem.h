// The network breath: socket waits in 50 ms slices that hand control to the user interface between
// slices through one hook.
#pragma once
#include <cstdint>

namespace atem {

constexpr uint32_t REASON_SOCKET = 5;
constexpr int SLICE_MS = 50;
constexpr uint64_t DEFAULT_MS = 60000;

void atem_setzen(void (*hook)(uint32_t));
bool atem_gesetzt();
uint64_t atem_n();
uint64_t atem_warte_n();
void atem(uint32_t code);
// Waits until fd is readable, at most ms milliseconds of 50 ms slices (0: 60,000), breathing
// between slices. Without a hook, or for a negative fd, returns at once.
void lesbar_warten(int64_t fd, uint64_t ms);

}  // namespace atem
