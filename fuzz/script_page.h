// What the page-script fuzz targets share: one script machine with the browser's own bindings,
// kept across inputs, and for each input a fresh document from fixed markup, its scripts run,
// then one more script under a small step budget and a short deadline.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bindings/script/script.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace script_page {

constexpr uint64_t STEPS = 200000;
constexpr uint64_t DEADLINE_MS = 1000;

// Room on the stack for the deepest nesting an unoptimised sanitizer build takes.
inline void stack_room() {
    struct rlimit r;
    if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (16u << 20)) {
        r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max > (16u << 20) ? (16u << 20) : r.rlim_max;
        (void)setrlimit(RLIMIT_STACK, &r);
    }
}

struct Bed {
    ParseRun run;
    ScriptMachine* m = nullptr;
    bool loaded = false;
};

inline Bed& bed() {
    static Bed* b = nullptr;
    if (!b) {
        stack_room();
        if (gc::heap_init(nullptr) != 0) abort();
        tamrel_app::skript_bindungen_setzen();
        b = new Bed();
        driver::run_new(b->run);
        if (!driver::run_init(b->run)) abort();
        const uint64_t bytes = script::machine_bytes();
        void* p = mem::heap_alloc(bytes);
        if (!p || gc::range_add(p, static_cast<uint8_t*>(p) + bytes) != 0) abort();
        b->m = script::machine_new(static_cast<ScriptMachine*>(p));
        if (script::machine_init(*b->m, &driver::run_names(b->run)) != 1) abort();
    }
    return *b;
}

// Loads html as a new document (dropping the last one) and runs its scripts; false when the
// document could not be set up, which tells nothing of the input.
inline bool load(Bed& b, const std::string& html) {
    if (b.loaded) script::machine_document_drop(*b.m);
    b.loaded = false;
    driver::run_tree_release(b.run);
    driver::run_text_out_bytes(b.run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
    if (driver::run_document_build(b.run) != driver::BUILD_OK) abort();
    static const char url[] = "http://127.0.0.1:8000/fuzz/page.html";
    script::machine_budget(*b.m, STEPS, DEADLINE_MS);
    if (script::machine_document(*b.m, driver::run_document(b.run), reinterpret_cast<const uint8_t*>(url),
                                 sizeof url - 1, nullptr) != 1)
        return false;
    b.loaded = true;
    (void)script::machine_scripts(*b.m);
    return true;
}

// Runs src and answers the machine's log of the run ("EVAL value" when it completed).
inline std::string run(Bed& b, const std::string& src) {
    script::machine_budget(*b.m, STEPS, DEADLINE_MS);
    script::machine_log_clear(*b.m);
    (void)script::machine_source(*b.m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
    std::string l(reinterpret_cast<const char*>(b.m->log.ptr), b.m->log.len);
    script::machine_log_clear(*b.m);
    return l;
}

// The bytes as a script string literal: every byte outside plain letters and digits escaped.
inline std::string literal(const uint8_t* data, size_t size) {
    std::string s = "'";
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < size; i++) {
        const uint8_t c = data[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
            s += char(c);
        } else {
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        }
    }
    return s + "'";
}

}  // namespace script_page
