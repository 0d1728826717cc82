#include "shell/atem.h"

#include <poll.h>

namespace atem {
namespace {

void (*atem_netz_hook)(uint32_t) = nullptr;
uint64_t atem_calls = 0;
uint64_t atem_slices = 0;

}  // namespace

void atem_setzen(void (*hook)(uint32_t)) { atem_netz_hook = hook; }
bool atem_gesetzt() { return atem_netz_hook != nullptr; }
uint64_t atem_n() { return atem_calls; }
uint64_t atem_warte_n() { return atem_slices; }

void atem(uint32_t code) {
    if (!atem_netz_hook) return;
    atem_calls++;
    atem_netz_hook(code);
}

void lesbar_warten(int64_t fd, uint64_t ms) {
    if (!atem_netz_hook || int32_t(fd) < 0) return;
    const uint64_t budget = ms ? ms : DEFAULT_MS;
    // The budget counts slices: time spent in the hook is not charged to the wait.
    for (uint64_t waited = 0; waited < budget;) {
        pollfd p{int(int32_t(fd)), POLLIN, 0};
        if (poll(&p, 1, SLICE_MS) != 0) return;
        waited += SLICE_MS;
        atem_slices++;
        atem(REASON_SOCKET);
    }
}

}  // namespace atem
