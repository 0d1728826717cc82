// WebP decoding of a 3-megapixel picture with a photograph's statistics (natural_rgb: 2048 x 1536)
// encoded by cwebp, lossy (quality 80) and lossless, beside libwebp decoding the same files to
// RGBA in this process (linked into this program only, when libwebp-dev is installed) and its dwebp
// (the whole command line writing RGBA to /dev/null: a few milliseconds of process start are in
// that figure). Needs cwebp and dwebp (Debian webp). The dwebp rows also give its own decode-only
// time (dwebp -v).
// Counters: the longest stretch between two breaths of the decoder against the shell's slice budget.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../tests/image/photo_like.h"
#include "image/image.h"
#include "image/webp.h"
#include "page/page.h"

#ifdef TAMREL_HAVE_LIBWEBP
#include <webp/decode.h>
#endif

namespace {

// CPU time (user and system) of the finished child processes so far, in milliseconds: the peer's
// own figure, which a loaded machine disturbs less than the wall clock.
double children_cpu_ms() {
    struct rusage u;
    if (getrusage(RUSAGE_CHILDREN, &u) != 0) return 0;
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

constexpr uint64_t W = 2048, H = 1536;

struct Files {
    std::string dir = "/tmp/tamrel_bench_webp";
    std::string lossy, lossless;
    bool have_tools = false;
    Files() {
        have_tools = std::system("command -v cwebp >/dev/null && command -v dwebp >/dev/null") == 0;
        if (!have_tools || std::system(("mkdir -p " + dir).c_str()) != 0) return;
        std::string ppm = dir + "/photo.ppm";
        {
            std::ofstream f(ppm, std::ios::binary);
            f << ppm_bytes(natural_rgb(W, H, 9), W, H);
        }
        if (std::system(("cwebp -quiet -q 80 " + ppm + " -o " + dir + "/lossy.webp").c_str()) != 0 ||
            std::system(("cwebp -quiet -lossless " + ppm + " -o " + dir + "/lossless.webp").c_str()) != 0) {
            have_tools = false;
            return;
        }
        lossy = read(dir + "/lossy.webp");
        lossless = read(dir + "/lossless.webp");
    }
    static std::string read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

Files& files() {
    static Files* f = new Files();
    return *f;
}

using Clock = std::chrono::steady_clock;
Clock::time_point last_breath;
double longest_us = 0;

void breath() {
    Clock::time_point now = Clock::now();
    double us = std::chrono::duration<double, std::micro>(now - last_breath).count();
    if (us > longest_us) longest_us = us;
    last_breath = now;
}

void decode_ours(benchmark::State& state, const std::string& data) {
    if (data.empty()) {
        state.SkipWithError("cwebp missing");
        return;
    }
    webp::webp_atem_setzen(breath);
    longest_us = 0;
    for (auto _ : state) {
        Image img{};
        last_breath = Clock::now();
        if (!webp::decode_webp(reinterpret_cast<const uint8_t*>(data.data()), data.size(), img))
            state.SkipWithError("decode failed");
        breath();
        png::image_free(img);
    }
    webp::webp_atem_setzen(nullptr);
    state.counters["longest_breath_gap_us"] = longest_us;
    state.counters["slice_budget_us"] = double(page::SCHEIBE_SHELL_US);
    state.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
}

void decode_dwebp(benchmark::State& state, const char* name) {
    if (!files().have_tools) {
        state.SkipWithError("dwebp missing");
        return;
    }
    std::string cmd = "dwebp -quiet -pam " + files().dir + "/" + name + " -o /dev/null";
    double cpu0 = children_cpu_ms();
    int64_t runs = 0;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("dwebp failed");
        runs++;
    }
    if (runs) state.counters["peer_cpu_ms"] = (children_cpu_ms() - cpu0) / double(runs);
    // dwebp's own figure for the decoding alone, without process start and output.
    std::string verbose = "dwebp -v -pam " + files().dir + "/" + name + " -o /dev/null 2>&1";
    if (FILE* p = popen(verbose.c_str(), "r")) {
        char line[256];
        double s = 0;
        while (fgets(line, sizeof line, p))
            if (std::sscanf(line, "Time to decode picture: %lfs", &s) == 1) state.counters["decode_only_ms"] = s * 1000;
        pclose(p);
    }
    state.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
}

void decode_libwebp(benchmark::State& state, const std::string& data) {
#ifdef TAMREL_HAVE_LIBWEBP
    if (data.empty()) {
        state.SkipWithError("cwebp missing");
        return;
    }
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* out = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &w, &h);
        if (!out) {
            state.SkipWithError("libwebp refused the file");
            break;
        }
        WebPFree(out);
    }
    state.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
#else
    (void)data;
    state.SkipWithError("libwebp not linked");
#endif
}

void BM_WebpLossy(benchmark::State& state) { decode_ours(state, files().lossy); }
void BM_WebpLossyLibwebp(benchmark::State& state) { decode_libwebp(state, files().lossy); }
void BM_WebpLosslessLibwebp(benchmark::State& state) { decode_libwebp(state, files().lossless); }
void BM_WebpLossyDwebp(benchmark::State& state) { decode_dwebp(state, "lossy.webp"); }
void BM_WebpLossless(benchmark::State& state) { decode_ours(state, files().lossless); }
void BM_WebpLosslessDwebp(benchmark::State& state) { decode_dwebp(state, "lossless.webp"); }

BENCHMARK(BM_WebpLossy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WebpLossyLibwebp)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WebpLossyDwebp)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_WebpLossless)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WebpLosslessLibwebp)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WebpLosslessDwebp)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace
