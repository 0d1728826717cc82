// Whole-parse throughput (decode, tokenize, build the tree) on generated pages: a large page
// shaped like real-world markup (nested tables, scripts, entities, inline SVG) and a page heavy
// in pause tags (thousands of inline SVG icons with title elements), and on a real 4 MB page
// (tests/data/pages/html-standard-2010.html), warm and as a one-shot parse in a fresh process.
// With TAMREL_HAVE_GUMBO the same bytes are parsed by gumbo in the same run for comparison
// (benchmark only: install Debian's libgumbo-dev; bench/CMakeLists.extra.cmake links it when found).
//
// Counters: gc_share is the part of a warm parse spent in collections, gc_per_parse how many
// there were per parse, held_MiB the heap's memory at the end of the loop (records and kept empty
// blocks) and gc_growth the heap's growth factor then. A one-shot run's time is
// the processor time (user and kernel, getrusage) of the parse, heap set-up included, as the
// machine may be shared; wall_ms is its wall-clock time. It reports the process's peak resident
// bytes per input byte, rss_B_per_byte, and the same less what the process held before the parse
// (the page itself, the libraries), parse_rss_B_per_byte. The peak is the kernel's high-water mark
// of the process's memory (VmHWM, which ru_maxrss reports for a process started fresh: Linux
// carries ru_maxrss over exec from the parent, here the benchmark with its warm parses).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html/driver.h"
#include "foundation/gc.h"

#ifdef TAMREL_HAVE_GUMBO
#include <gumbo.h>
#endif

extern char** environ;

namespace {

const std::string& standard_page() {
    static std::string page;
    if (page.empty()) {
        std::ifstream f(TAMREL_SOURCE_DIR "/tests/data/pages/html-standard-2010.html", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        page = ss.str();
        if (page.empty()) {
            fprintf(stderr, "tests/data/pages/html-standard-2010.html is missing\n");
            std::abort();
        }
    }
    return page;
}

std::string real_page() {
    std::string s =
        "<!DOCTYPE html>\n<html lang=de><head><meta charset=utf-8><title>Nachrichten &amp; Wetter</title>\n"
        "<link rel=stylesheet href=/s.css><style>body{margin:0} .a > b{color:red}</style>\n"
        "<script>var cfg = {a: 1, b: '<div>'}; if (cfg.a < 2) { document.title += '!'; }</script></head>\n"
        "<body class=\"page home\"><header><nav><ul>";
    for (int i = 0; i < 12; i++)
        s += "<li><a href=\"/rubrik/" + std::to_string(i) + "?x=1&amp;y=2\" class=nav>Rubrik " + std::to_string(i) +
             "</a></li>";
    s += "</ul></nav></header>\n<main>";
    for (int art = 0; art < 400; art++) {
        s += "<article id=a" + std::to_string(art) +
             "><h2>Überschrift Nummer " + std::to_string(art) +
             " &ndash; &quot;Zitat&quot;</h2>\n<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, "
             "sed do <i>eiusmod</i> tempor incididunt ut labore &amp; dolore magna aliqua. Ut enim ad minim "
             "veniam, quis nostrud exercitation &lt;ullamco&gt; laboris nisi ut aliquip ex ea commodo.</p>\n"
             "<table class=data><thead><tr><th>Name<th>Wert<th>Änderung</thead><tbody>";
        for (int r = 0; r < 6; r++)
            s += "<tr><td><span class=n>Posten " + std::to_string(r) +
                 "</span></td><td>12,5&nbsp;%</td><td><table><tr><td>+1</td><td>&#x2191;</td></tr></table></td></tr>";
        s += "</tbody></table>\n<svg width=16 height=16 viewBox=\"0 0 16 16\"><path d=\"M0 0L16 16\" "
             "fill=none stroke=currentColor /><circle cx=8 cy=8 r=3 /></svg>\n"
             "<form action=/suche><input type=text name=q value=\"\"><button type=submit>Suchen</button></form>\n"
             "<script>window.dataLayer && window.dataLayer.push({id: " +
             std::to_string(art) + "});</script>\n<!-- Anzeige -->\n<div class=ad><img src=/ad.png alt=\"\"></div>"
             "</article>\n";
    }
    s += "</main><footer><p>&copy; 2026 Tamrel</p></footer></body></html>\n";
    return s;
}

std::string icon_page() {
    std::string s = "<!DOCTYPE html><html><head><title>Icons</title></head><body><div class=grid>";
    for (int i = 0; i < 5000; i++)
        s += "<span class=icon><svg viewBox=\"0 0 24 24\" width=24 height=24><title>Icon " + std::to_string(i) +
             "</title><path d=\"M12 2l3 7h7l-5.5 4 2 7L12 16l-6.5 4 2-7L2 9h7z\"/></svg>Label " +
             std::to_string(i) + "</span>\n";
    s += "</div></body></html>\n";
    return s;
}

ParseRun* the_run() {
    static ParseRun* run = nullptr;
    if (!run) {
        (void)gc::heap_init(nullptr);
        run = new ParseRun;
        driver::run_new(*run);
        if (!driver::run_init(*run)) std::abort();
    }
    return run;
}

void parse_ours(benchmark::State& state, const std::string& page) {
    ParseRun* run = the_run();
    // One parse first, so that the timed ones are warm: the run's buffers are grown and mapped.
    driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(page.data()), page.size());
    if (driver::run_document_build(*run) != driver::BUILD_OK) std::abort();
    driver::run_tree_release(*run);
    uint64_t pause0 = gc::stats().pause_total_us;
    uint64_t collections0 = gc::stats().collections;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(page.data()), page.size());
        uint32_t r = driver::run_document_build(*run);
        benchmark::DoNotOptimize(r);
        driver::run_tree_release(*run);
    }
    double wall_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    gc::Stats after = gc::stats();
    state.counters["gc_share"] = double(after.pause_total_us - pause0) / wall_us;
    state.counters["gc_per_parse"] = double(after.collections - collections0) / double(state.iterations());
    // What the heap holds between collections of the loop: records, empty blocks kept for reuse.
    state.counters["held_MiB"] = double(after.heap_bytes + after.pooled_bytes) / double(1 << 20);
    state.counters["gc_growth"] = double(after.growth);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
    // Memory of one parse: the tree on the heap and the run's buffers, per input byte.
    uint64_t allocated = gc::stats().allocated_bytes;
    driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(page.data()), page.size());
    (void)driver::run_document_build(*run);
    // The records the build allocated (the tree, and the few it dropped) plus the run's buffers
    // at their largest: the input code points and the token buffer of the longest pass.
    uint64_t tree = gc::stats().allocated_bytes - allocated;
    uint64_t buffers = run->input.cap * 4 + run->sink.out.cap;
    state.counters["tree_B_per_byte"] = double(tree) / double(page.size());
    state.counters["peak_B_per_byte"] = double(tree + buffers) / double(page.size());
    driver::run_tree_release(*run);
}

void BM_ParseRealPage(benchmark::State& state) { parse_ours(state, real_page()); }
void BM_ParseIconPage(benchmark::State& state) { parse_ours(state, icon_page()); }
void BM_ParseStandardPage(benchmark::State& state) { parse_ours(state, standard_page()); }
BENCHMARK(BM_ParseRealPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIconPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStandardPage)->Unit(benchmark::kMillisecond);

// ---- One-shot parses -----------------------------------------------------------------------
// Each iteration runs this program again with ONE_SHOT_ENV set: before main, the new process
// reads the page, parses it once (heap set-up included) and writes its figures to stdout.

constexpr const char* ONE_SHOT_ENV = "TAMREL_BENCH_ONE_SHOT";

struct OneShot {
    double seconds;      // wall-clock time of the parse alone
    double user_s;       // user and kernel time of the parse
    double sys_s;
    double peak_kib;     // VmHWM at the end
    double before_kib;   // VmHWM before the parse
};

double tv_s(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

long peak_rss_kib() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    fclose(f);
    return kib;
}

[[noreturn]] void one_shot_child(const char* what) {
    const std::string& page = standard_page();
    rusage r0, r1;
    long before = peak_rss_kib();
    getrusage(RUSAGE_SELF, &r0);
    auto t0 = std::chrono::steady_clock::now();
    if (what[0] == 'o') {
        if (gc::heap_init(nullptr) != STATUS_OK) std::abort();
        ParseRun* run = new ParseRun;
        driver::run_new(*run);
        if (!driver::run_init(*run)) std::abort();
        driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(page.data()), page.size());
        uint32_t st = driver::run_document_build(*run);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(driver::run_root(*run));
    } else {
#ifdef TAMREL_HAVE_GUMBO
        // Not destroyed: a one-shot process leaves that to its exit, as ours leaves its heap.
        GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
        benchmark::DoNotOptimize(out);
#else
        std::abort();
#endif
    }
    auto t1 = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &r1);
    long peak = peak_rss_kib();
    printf("%.9f %.6f %.6f %ld %ld\n", std::chrono::duration<double>(t1 - t0).count(),
           tv_s(r1.ru_utime) - tv_s(r0.ru_utime), tv_s(r1.ru_stime) - tv_s(r0.ru_stime), peak, before);
    fflush(stdout);
    _exit(0);
}

// Before main (and before any heap set-up): the child's work.
const int one_shot_hook = [] {
    if (const char* what = getenv(ONE_SHOT_ENV)) one_shot_child(what);
    return 0;
}();

bool one_shot_run(const char* what, OneShot* o) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string env_kv = std::string(ONE_SHOT_ENV) + "=" + what;
    std::vector<char*> env;
    for (char** e = environ; *e; e++) env.push_back(*e);
    env.push_back(env_kv.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, self, &fa, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long peak = 0, before = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        sscanf(out.c_str(), "%lf %lf %lf %ld %ld", &o->seconds, &o->user_s, &o->sys_s, &peak, &before) != 5)
        return false;
    o->peak_kib = double(peak);
    o->before_kib = double(before);
    return true;
}

void one_shot(benchmark::State& state, const char* what) {
    double bytes = double(standard_page().size());
    OneShot sum = {};
    int64_t n = 0;
    for (auto _ : state) {
        OneShot o;
        if (!one_shot_run(what, &o)) {
            state.SkipWithError("the one-shot child failed");
            return;
        }
        state.SetIterationTime(o.user_s + o.sys_s);
        sum.seconds += o.seconds;
        sum.user_s += o.user_s;
        sum.sys_s += o.sys_s;
        sum.peak_kib += o.peak_kib;
        sum.before_kib += o.before_kib;
        n++;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    if (n == 0) return;
    state.counters["wall_ms"] = sum.seconds * 1e3 / double(n);
    state.counters["user_ms"] = sum.user_s * 1e3 / double(n);
    state.counters["sys_ms"] = sum.sys_s * 1e3 / double(n);
    state.counters["rss_B_per_byte"] = sum.peak_kib * 1024 / double(n) / bytes;
    state.counters["parse_rss_B_per_byte"] = (sum.peak_kib - sum.before_kib) * 1024 / double(n) / bytes;
}

void BM_OneShotStandardPage(benchmark::State& state) { one_shot(state, "ours"); }
BENCHMARK(BM_OneShotStandardPage)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

#ifdef TAMREL_HAVE_GUMBO
void parse_gumbo(benchmark::State& state, const std::string& page) {
    for (auto _ : state) {
        GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
        benchmark::DoNotOptimize(out);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
void BM_GumboRealPage(benchmark::State& state) { parse_gumbo(state, real_page()); }
void BM_GumboIconPage(benchmark::State& state) { parse_gumbo(state, icon_page()); }
void BM_GumboStandardPage(benchmark::State& state) { parse_gumbo(state, standard_page()); }
void BM_GumboOneShotStandardPage(benchmark::State& state) { one_shot(state, "gumbo"); }
BENCHMARK(BM_GumboRealPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumboIconPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumboStandardPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumboOneShotStandardPage)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
