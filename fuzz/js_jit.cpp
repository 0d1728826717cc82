// Runs arbitrary bytes as a script twice, in fresh realms of the bytecode tier: once with the JIT
// never reaching a threshold and once with it translating every loop and body at its first
// question. Both runs must end alike (normally, or with a thrown error of the same type) and
// print the same. Runs that hit the step budget or the deadline are not compared: the deadline
// is wall-clock time, which machine code spends differently.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "js/jit.h"
#include "js/js_host.h"

namespace {

constexpr uint64_t STEPS = 20000;
constexpr uint64_t DEADLINE_MS = 200;

js_host::Outcome run(js_host::Host& h, bool mit_jit, const std::string& text, bool* ok, std::string* printed) {
    jit::jit_schwelle(mit_jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(mit_jit ? 1 : 0xFFFFFFFFu);
    *ok = js_host::host_new_realm(h);
    js_host::Outcome o;
    if (!*ok) return o;
    h.steps = STEPS;
    h.ms = DEADLINE_MS;
    o = js_host::host_run_script(h, text);
    if (h.ctx.state != 0 || h.ctx.depth != 0 || h.ctx.armed) abort();
    *printed = h.printed;
    return o;
}

bool comparable(const js_host::Outcome& o) {
    return o.end == js_host::End::COMPLETED || o.end == js_host::End::THREW || o.end == js_host::End::PARSE_ERROR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    if (!h) {
        struct rlimit r;
        if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (16u << 20)) {
            r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max > (16u << 20) ? (16u << 20) : r.rlim_max;
            (void)setrlimit(RLIMIT_STACK, &r);
        }
        jit::jit_installieren();
        h = js_host::host_open(1);
        if (!h) abort();
        h->echo = false;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ok_bc = false, ok_jit = false;
    std::string p_bc, p_jit;
    js_host::Outcome bc = run(*h, false, text, &ok_bc, &p_bc);
    js_host::Outcome jt = run(*h, true, text, &ok_jit, &p_jit);
    if (!ok_bc || !ok_jit || !comparable(bc) || !comparable(jt)) return 0;  // memory or budget
    if (bc.end != jt.end) abort();
    if (bc.end == js_host::End::THREW && bc.name != jt.name) abort();
    if (p_bc != p_jit) abort();
    return 0;
}
