// What the script fuzz targets share: room on the stack for the deepest nesting an unoptimised
// sanitizer build takes, and one run of a text in a fresh realm of the test host under a small
// step budget and a short deadline, after which the context must be back at rest.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "js/js_host.h"

namespace js_bed {

constexpr uint64_t STEPS = 20000;
constexpr uint64_t DEADLINE_MS = 200;

inline void stack_room() {
    struct rlimit r;
    if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (16u << 20)) {
        r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max > (16u << 20) ? (16u << 20) : r.rlim_max;
        (void)setrlimit(RLIMIT_STACK, &r);
    }
}

// *ok is false when the run tells nothing of the input to compare: no realm could be made (out of
// memory is no fault of the input), or the run met the depth or native-stack bound, which each
// tier reaches at its own depth.
inline js_host::Outcome run_fresh(js_host::Host& h, const std::string& text, bool* ok) {
    *ok = js_host::host_new_realm(h);
    js_host::Outcome o;
    if (!*ok) return o;
    h.steps = STEPS;
    h.ms = DEADLINE_MS;
    const uint32_t trips = h.ctx.stack_trips;
    o = js_host::host_run_script(h, text);
    if (h.ctx.state != 0 || h.ctx.depth != 0 || h.ctx.armed) abort();
    *ok = h.ctx.stack_trips == trips;
    return o;
}

// Runs that hit the step budget or the deadline are not compared between tiers: the deadline is
// wall-clock time, which each tier spends differently.
inline bool comparable(const js_host::Outcome& o) {
    return o.end == js_host::End::COMPLETED || o.end == js_host::End::THREW || o.end == js_host::End::PARSE_ERROR;
}

}  // namespace js_bed
