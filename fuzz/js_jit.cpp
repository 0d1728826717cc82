// Runs arbitrary bytes as a script twice, in fresh realms of the bytecode tier: once with the JIT
// never reaching a threshold and once with it translating every loop and body at its first
// question. Both runs must end alike (normally, or with a thrown error of the same type) and
// print the same. Runs that hit the step budget, the deadline or the stack bound are not compared:
// the deadline is wall-clock time, which machine code spends differently, and machine code's
// frames are smaller, so it recurses deeper before the native stack runs out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "js/jit/jit.h"
#include "js_bed.h"

namespace {

js_host::Outcome run(js_host::Host& h, bool mit_jit, const std::string& text, bool* ok, std::string* printed) {
    jit::jit_schwelle(mit_jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(mit_jit ? 1 : 0xFFFFFFFFu);
    js_host::Outcome o = js_bed::run_fresh(h, text, ok);
    if (*ok) *printed = h.printed;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    if (!h) {
        js_bed::stack_room();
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
    if (!ok_bc || !ok_jit || !js_bed::comparable(bc) || !js_bed::comparable(jt)) return 0;  // memory, budget or stack bound
    if (bc.end != jt.end) abort();
    if (bc.end == js_host::End::THREW && bc.name != jt.name) abort();
    if (p_bc != p_jit) abort();
    return 0;
}
