// The User-Agent string of the run: that of a common desktop browser on Linux, or on request an
// own form naming the browser and its engine. Built once, on first use, into a fixed buffer.
#pragma once
#include <cstdint>

namespace fpz {

constexpr uint64_t UA_CAP = 192;
constexpr uint64_t UA_GEMEIN_N = 101;
constexpr uint64_t UA_EIGEN_N = 38;

extern uint8_t ua_text[UA_CAP];  // no terminator; ua_len is authoritative
extern uint64_t ua_len;          // 0: not built yet
extern uint64_t ua_mode;         // 0: common form; any other value: own form

void ua_bauen();
// out holds at least UA_CAP bytes; the length copied.
uint64_t fp_user_agent(uint8_t* out);
uint64_t fp_user_agent_len();
uint64_t fp_ua_mode();
void fp_ua_mode_set(uint64_t mode);

}  // namespace fpz
