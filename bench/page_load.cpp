// Start-up to first frame of a local page: whole runs of the browser program rendering
// pages/article.html to a picture (its own "ZT erstbild" line, microseconds from process start to
// the painted frame, as a counter), beside headless Chromium taking a screenshot of the same file
// in the same run (reference only). Both run only inside the loopback-only namespace
// (../shared/tools/loopback-only build/rel/bench/bench_page_load).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/common/loopback.h"

namespace {

const std::string PAGE = std::string(TAMREL_SOURCE_DIR) + "/pages/article.html";

// Runs argv to its end with its standard output collected; false when it failed.
bool run(const std::vector<std::string>& argv, std::string& out) {
    int fd = -1;
    const pid_t pid = loopback::spawn(argv, &fd);
    if (pid < 0) return false;
    out.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

std::string tmp_dir() {
    static std::string d;
    if (d.empty()) {
        char t[] = "/tmp/bench_page_load_XXXXXX";
        d = mkdtemp(t);
    }
    return d;
}

void BM_TamrelFirstFrame(benchmark::State& state) {
    if (!loopback::only_loopback()) {
        state.SkipWithError("run inside ../shared/tools/loopback-only");
        return;
    }
    const std::string out = tmp_dir() + "/t.ppm";
    std::string text;
    double first = 0;
    uint64_t runs = 0;
    for (auto _ : state) {
        if (!run({TAMREL_BIN, PAGE, "-", "0", out, "--update=a", "--zeit=1"}, text)) {
            state.SkipWithError("tamrel failed");
            return;
        }
        const size_t at = text.find("ZT erstbild ");
        if (at != std::string::npos) first += std::atof(text.c_str() + at + 12);
        runs++;
    }
    state.counters["erstbild_us"] = runs ? first / double(runs) : 0;
}
BENCHMARK(BM_TamrelFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

void BM_ChromiumScreenshot(benchmark::State& state) {
    if (!loopback::only_loopback()) {
        state.SkipWithError("run inside ../shared/tools/loopback-only");
        return;
    }
    if (access("/usr/bin/chromium", X_OK) != 0) {
        state.SkipWithError("no chromium");
        return;
    }
    const std::string d = tmp_dir();
    std::string text;
    for (auto _ : state) {
        if (!run({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                  "--window-size=1280,800", "--user-data-dir=" + d + "/profile", "--screenshot=" + d + "/c.png",
                  "file://" + PAGE},
                 text)) {
            state.SkipWithError("chromium failed");
            return;
        }
    }
}
BENCHMARK(BM_ChromiumScreenshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

}  // namespace
