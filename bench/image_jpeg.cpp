// JPEG decoding of a 12-megapixel picture with a photograph's statistics (natural_rgb: 4000 x 3000,
// encoded by cjpeg at quality 85, 4:2:0, baseline and progressive) beside libjpeg-turbo decoding the
// same file to RGBA in this process (linked into this program only, when libjpeg62-turbo-dev is
// installed) and its djpeg (the whole command line, output to /dev/null: a few milliseconds of
// process start are in that figure). Counters: the longest stretch between two breaths of the
// decoder against the shell's slice budget. Needs cjpeg and djpeg (libjpeg-turbo-progs); without
// them only ours runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../tests/image/photo_like.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "page/page.h"

#ifdef TAMREL_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

namespace {

// CPU time (user and system) of the finished child processes so far, in milliseconds: the peer's
// own figure, which a loaded machine disturbs less than the wall clock.
double children_cpu_ms() {
    struct rusage u;
    if (getrusage(RUSAGE_CHILDREN, &u) != 0) return 0;
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

constexpr uint64_t W = 4000, H = 3000;

struct Files {
    std::string dir = "/tmp/tamrel_bench_jpeg";
    std::string base, prog;
    bool have_tools = false;
    Files() {
        have_tools = std::system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") == 0;
        if (std::system(("mkdir -p " + dir).c_str()) != 0) return;
        std::string ppm = dir + "/photo.ppm";
        {
            std::ofstream f(ppm, std::ios::binary);
            f << ppm_bytes(natural_rgb(W, H, 5), W, H);
        }
        if (!have_tools) return;
        if (std::system(("cjpeg -quality 85 -outfile " + dir + "/base.jpg " + ppm).c_str()) != 0) have_tools = false;
        if (std::system(("cjpeg -quality 85 -progressive -outfile " + dir + "/prog.jpg " + ppm).c_str()) != 0)
            have_tools = false;
        base = read(dir + "/base.jpg");
        prog = read(dir + "/prog.jpg");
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
double longest_us = 0, last_cpu_us = 0, longest_cpu_us = 0;

// This thread's CPU time: the stretch a loaded machine does not lengthen.
double cpu_us() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void breath() {
    Clock::time_point now = Clock::now();
    double us = std::chrono::duration<double, std::micro>(now - last_breath).count();
    if (us > longest_us) longest_us = us;
    last_breath = now;
    double c = cpu_us();
    if (c - last_cpu_us > longest_cpu_us) longest_cpu_us = c - last_cpu_us;
    last_cpu_us = c;
}

void decode_ours(benchmark::State& state, const std::string& data) {
    if (data.empty()) {
        state.SkipWithError("cjpeg missing");
        return;
    }
    jpeg::jpeg_atem_setzen(breath);
    longest_us = longest_cpu_us = 0;
    for (auto _ : state) {
        Image img{};
        uint32_t reason = 0;
        last_breath = Clock::now();
        last_cpu_us = cpu_us();
        bool ok = jpeg::decode_jpeg(reinterpret_cast<const uint8_t*>(data.data()), data.size(), img, reason);
        breath();
        if (!ok) state.SkipWithError("decode failed");
        png::image_free(img);
    }
    jpeg::jpeg_atem_setzen(nullptr);
    state.counters["longest_breath_gap_us"] = longest_us;
    state.counters["stretch_max_cpu_us"] = longest_cpu_us;
    state.counters["slice_budget_us"] = double(page::SCHEIBE_SHELL_US);
    state.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
}

void decode_djpeg(benchmark::State& state, const char* name) {
    if (!files().have_tools) {
        state.SkipWithError("djpeg missing");
        return;
    }
    std::string cmd = "djpeg -outfile /dev/null " + files().dir + "/" + name;
    double cpu0 = children_cpu_ms();
    int64_t runs = 0;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
        runs++;
    }
    if (runs) state.counters["peer_cpu_ms"] = (children_cpu_ms() - cpu0) / double(runs);
    state.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
}

// libjpeg-turbo into a fresh block per decode, as ours gets one.
void decode_libjpeg(benchmark::State& state, const std::string& data) {
#ifdef TAMREL_HAVE_LIBJPEG
    if (data.empty()) {
        state.SkipWithError("cjpeg missing");
        return;
    }
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr e;
        d.err = jpeg_std_error(&e);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
            state.SkipWithError("libjpeg refused the file");
            jpeg_destroy_decompress(&d);
            break;
        }
        d.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&d);
        auto* out = static_cast<uint8_t*>(std::malloc(size_t(d.output_width) * d.output_height * 4));
        while (d.output_scanline < d.output_height) {
            JSAMPROW rows[16];
            JDIMENSION n = 0;
            for (; n < 16 && d.output_scanline + n < d.output_height; n++)
                rows[n] = out + size_t(d.output_scanline + n) * d.output_width * 4;
            jpeg_read_scanlines(&d, rows, n);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(out[0]);
        std::free(out);
    }
    state.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
#else
    (void)data;
    state.SkipWithError("libjpeg-turbo not linked");
#endif
}

void BM_JpegBaseline(benchmark::State& state) { decode_ours(state, files().base); }
void BM_JpegBaselineLibjpeg(benchmark::State& state) { decode_libjpeg(state, files().base); }
void BM_JpegProgressiveLibjpeg(benchmark::State& state) { decode_libjpeg(state, files().prog); }
void BM_JpegBaselineDjpeg(benchmark::State& state) { decode_djpeg(state, "base.jpg"); }
void BM_JpegProgressive(benchmark::State& state) { decode_ours(state, files().prog); }
void BM_JpegProgressiveDjpeg(benchmark::State& state) { decode_djpeg(state, "prog.jpg"); }

BENCHMARK(BM_JpegBaseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JpegBaselineLibjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JpegBaselineDjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_JpegProgressive)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JpegProgressiveLibjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JpegProgressiveDjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace
