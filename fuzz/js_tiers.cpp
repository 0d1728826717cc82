// Runs arbitrary bytes as a script twice, in fresh realms: once in the tree evaluator and once
// with the bytecode tier attached. Both runs must end alike: normally in both, or with a thrown
// error of the same type. Runs that hit the step budget, the deadline or the stack bound are not
// compared, as the two tiers count their steps in different places and differ in frame size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "js_bed.h"

namespace {

js_host::Outcome run(js_host::Host& h, uint8_t bc, const std::string& text, bool* ok) {
    h.bc_wanted = bc;
    h.ctx.bc_on = bc;
    return js_bed::run_fresh(h, text, ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    if (!h) {
        js_bed::stack_room();
        h = js_host::host_open(1);
        if (!h) abort();
        h->echo = false;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ok_tree = false, ok_bc = false;
    js_host::Outcome tree = run(*h, 0, text, &ok_tree);
    js_host::Outcome bc = run(*h, 1, text, &ok_bc);
    if (!ok_tree || !ok_bc || !js_bed::comparable(tree) || !js_bed::comparable(bc)) return 0;  // memory, budget or stack bound
    if (tree.end != bc.end) abort();
    if (tree.end == js_host::End::THREW && tree.name != bc.name) abort();
    return 0;
}
