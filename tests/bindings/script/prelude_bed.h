// A script machine over one parsed page, as the prelude tests use it: each test's extra natives
// (script that a media-slot installer runs in the new realm before the prelude), the document
// set-up, and script evaluated in it with its value or its log as the answer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/script/script.h"
#include "bindings/script/script_slots.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace prelude_bed {

// The script that natives_installer runs; one machine at a time sets it.
inline std::string g_natives;

inline uint32_t natives_installer(ScriptMachine& m, val::Realm* realm) {
    (void)realm;
    if (!g_natives.empty())
        (void)script::lauf(m, reinterpret_cast<const uint8_t*>(g_natives.data()), g_natives.size(), m.log, 0);
    return STATUS_OK;
}

#if defined(__SANITIZE_ADDRESS__)
inline bool slow_build() { return true; }
#else
inline bool slow_build() { return false; }
#endif

struct Machine {
    ParseRun run;
    ScriptMachine* m = nullptr;

    explicit Machine(uint32_t bc, const std::string& natives = "") {
        EXPECT_EQ(gc::heap_init(nullptr), STATUS_OK);
        tamrel_app::skript_bindungen_setzen();
        g_natives = natives;
        script::installer_slots.media = natives.empty() ? nullptr : &natives_installer;
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        script::bc_browser_set(bc);
        const uint64_t bytes = script::machine_bytes();
        void* p = mem::heap_alloc(bytes);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(gc::range_add(p, static_cast<uint8_t*>(p) + bytes), STATUS_OK);
        m = script::machine_new(static_cast<ScriptMachine*>(p));
        EXPECT_EQ(script::machine_init(*m, &driver::run_names(run)), 1);
        // Sanitizer builds and a collection at every allocation run scripts several times slower: the
        // wall-clock budget grows with them, so that bounded work still ends at its own bound.
        if (slow_build() || gc::stress())
            script::machine_budget(*m, script::RUN_STEPS_DEFAULT, script::RUN_MS_DEFAULT * 4);
        script::bc_browser_set(1);
    }
    ~Machine() {
        script::machine_document_drop(*m);
        gc::range_remove(m);
        script::installer_slots.media = nullptr;
        g_natives.clear();
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Parses html and sets the machine up for it at url; false when the set-up fails.
    bool open(const std::string& html, const char* url) {
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        return script::machine_document(*m, driver::run_document(run), reinterpret_cast<const uint8_t*>(url),
                                        std::strlen(url), nullptr) == 1;
    }
    std::string log() const { return std::string(reinterpret_cast<const char*>(m->log.ptr), m->log.len); }
    // The value of src as the machine prints it, or "!" and the log when it printed none.
    std::string eval(const std::string& src) {
        script::machine_log_clear(*m);
        (void)script::machine_source(*m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        std::string l = log();
        script::machine_log_clear(*m);
        if (l.rfind("EVAL ", 0) == 0) return l.substr(5, l.size() - 6);
        return "!" + l;
    }
};

// One expression and the answer it must give.
struct Case {
    const char* expr;
    const char* want;
};

// Evaluates the cases in order in one page, so a case may read what an earlier one left.
template <class M>
void check_all(M& t, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(t.eval(cases[i].expr), cases[i].want) << cases[i].expr;
}

}  // namespace prelude_bed
