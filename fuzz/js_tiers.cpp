// Runs arbitrary bytes as a script twice, in fresh realms: once in the tree evaluator and once
// with the bytecode tier attached. Both runs must end alike: normally in both, or with a thrown
// error of the same type. Runs that hit the step budget or the deadline are not compared, as
// the two tiers count their steps in different places.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "js/js_host.h"

namespace {

constexpr uint64_t STEPS = 20000;
constexpr uint64_t DEADLINE_MS = 200;

js_host::Outcome run(js_host::Host& h, uint8_t bc, const std::string& text, bool* ok) {
    h.bc_wanted = bc;
    h.ctx.bc_on = bc;
    *ok = js_host::host_new_realm(h);
    js_host::Outcome o;
    if (!*ok) return o;
    h.steps = STEPS;
    h.ms = DEADLINE_MS;
    o = js_host::host_run_script(h, text);
    if (h.ctx.state != 0 || h.ctx.depth != 0 || h.ctx.armed) abort();
    return o;
}

bool comparable(const js_host::Outcome& o) {
    return o.end == js_host::End::COMPLETED || o.end == js_host::End::THREW || o.end == js_host::End::PARSE_ERROR;
}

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
        h = js_host::host_open(1);
        if (!h) abort();
        h->echo = false;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ok_tree = false, ok_bc = false;
    js_host::Outcome tree = run(*h, 0, text, &ok_tree);
    js_host::Outcome bc = run(*h, 1, text, &ok_bc);
    if (!ok_tree || !ok_bc || !comparable(tree) || !comparable(bc)) return 0;  // memory or budget
    if (tree.end != bc.end) abort();
    if (tree.end == js_host::End::THREW && tree.name != bc.name) abort();
    return 0;
}
