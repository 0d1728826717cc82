// Runs arbitrary bytes as a script: a text that parses runs in a fresh realm of the test host
// under a small step budget and a short deadline. Whatever the text, the run must end (no crash,
// no hang past the budget) with the state word cleared and the call depth back at 0.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "js/js_host.h"

namespace {

constexpr uint64_t STEPS = 20000;
constexpr uint64_t DEADLINE_MS = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    if (!h) {
        // As the parser's target: room for the deepest nesting an unoptimised sanitizer build takes.
        struct rlimit r;
        if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (16u << 20)) {
            r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max > (16u << 20) ? (16u << 20) : r.rlim_max;
            (void)setrlimit(RLIMIT_STACK, &r);
        }
        h = js_host::host_open(0);
        if (!h) abort();
    }
    if (!js_host::host_new_realm(*h)) return 0;  // out of memory is no fault of the input
    h->steps = STEPS;
    h->ms = DEADLINE_MS;
    std::string text(reinterpret_cast<const char*>(data), size);
    js_host::Outcome o = js_host::host_run_script(*h, text);
    (void)o;
    if (h->ctx.state != 0 || h->ctx.depth != 0 || h->ctx.armed) abort();
    return 0;
}
