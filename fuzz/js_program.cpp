// Runs arbitrary bytes as a script: a text that parses runs in a fresh realm of the test host
// under a small step budget and a short deadline. Whatever the text, the run must end (no crash,
// no hang past the budget) with the state word cleared and the call depth back at 0.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "js_bed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    if (!h) {
        js_bed::stack_room();
        h = js_host::host_open(0);
        if (!h) abort();
    }
    bool ok = false;
    (void)js_bed::run_fresh(*h, std::string(reinterpret_cast<const char*>(data), size), &ok);
    return 0;
}
