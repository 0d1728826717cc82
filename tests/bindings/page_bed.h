// A page run by the script machine with the browser's own bindings, for the bindings' tests:
// load parses the markup and runs its scripts, eval runs one more script and answers its
// completion value as text (a line starting with "!" when it threw or failed).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bindings/script/script.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace page_bed {

#if defined(__SANITIZE_ADDRESS__)
inline bool slow_build() { return true; }
#else
inline bool slow_build() { return false; }
#endif

struct Page {
    ParseRun run;
    ScriptMachine* m = nullptr;

    Page() {
        EXPECT_EQ(gc::heap_init(nullptr), STATUS_OK);
        tamrel_app::skript_bindungen_setzen();
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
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
    }
    ~Page() {
        script::machine_document_drop(*m);
        gc::range_remove(m);
    }
    bool load(const std::string& html, const char* url = "http://127.0.0.1:8000/dir/page.html?q=1#frag") {
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        Document* d = driver::run_document(run);
        if (script::machine_document(*m, d, reinterpret_cast<const uint8_t*>(url), std::strlen(url), nullptr) != 1)
            return false;
        return script::machine_scripts(*m) == script::SCHED_DONE;
    }
    std::string eval(const std::string& src) {
        script::machine_log_clear(*m);
        (void)script::machine_source(*m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        std::string l(reinterpret_cast<const char*>(m->log.ptr), m->log.len);
        script::machine_log_clear(*m);
        if (l.rfind("EVAL ", 0) == 0) return l.substr(5, l.size() - 6);
        return "!" + l;
    }
    domjs::DomHost& host() { return m->host; }
};

// What f writes to the file descriptor fd (1 standard output, 2 standard error), captured into a
// file while f runs.
template <class F>
std::string output_of(int fd, F f) {
    std::fflush(stdout);
    std::fflush(stderr);
    char path[] = "/tmp/page_bed_XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(fd);
    dup2(file, fd);
    f();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved, fd);
    close(saved);
    std::string out;
    char buf[4096];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(file);
    unlink(path);
    return out;
}

template <class F>
std::string stdout_of(F f) {
    return output_of(1, f);
}

template <class F>
std::string stderr_of(F f) {
    return output_of(2, f);
}

}  // namespace page_bed
