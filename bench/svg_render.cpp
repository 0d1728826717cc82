// SVG rendering: typical interface icons (24-unit paths, circles, strokes) rendered at 48 x 48,
// and a 2,048 x 2,048 drawing full of linear and radial gradients and stroked shapes, each from
// the bytes to finished pixels. rsvg-convert renders the same files in the same run, as a
// program: its figures include process start, measured separately on a 1 x 1 document
// (BM_Rsvg_Start) to be subtracted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "svg/image_svg.h"

namespace {

const char* ICONS[] = {
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 24 24'><path d='M4.9 12L18 12M11.9 5.9L18 "
    "12L11.9 18.1' fill='none' stroke='#333' stroke-width='2.5' stroke-linecap='round' stroke-linejoin='round'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 24 24'><path d='M12 3.1L14.263 8.885L20.464 "
    "9.25L15.662 13.19L17.231 19.2L12 15.85L6.769 19.2L8.338 13.19L3.536 9.25L9.737 8.885Z' fill='#fc0' stroke='#a80' "
    "stroke-width='1.5' stroke-linejoin='round'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 24 24'><circle cx='12' cy='12' r='8.9' "
    "fill='none' stroke='#06c' stroke-width='2.1'/><circle cx='12' cy='7' r='1.3' fill='#06c'/><path d='M12 10.7V17.4' "
    "stroke='#06c' stroke-width='2.1' stroke-linecap='round'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 24 24'><path d='M20.4 12A8.4 8.4 0 1 1 "
    "17.399 5.565' fill='none' stroke='#333' stroke-width='2.3'/><path d='M20.923 8.522L19.521 3.037L15.278 8.093Z'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 24 24'><defs><linearGradient id='g' "
    "x2='0' y2='1'><stop stop-color='#8cf'/><stop offset='1' stop-color='#036'/></linearGradient></defs><rect x='4' "
    "y='4' width='16' height='16' rx='4' fill='url(#g)' stroke='#024' stroke-width='1'/></svg>",
    "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 24 24'><path d='M12 3.2L21.8 20.4L2.2 "
    "20.4Z' fill='#fd4' stroke='#c60' stroke-width='2.3' stroke-linejoin='round'/><path d='M12 9.4V14.8' stroke='#000' "
    "stroke-width='2.2' stroke-linecap='round'/><circle cx='12' cy='17.5' r='1.15'/></svg>",
};

// A 2,048 x 2,048 drawing: a gradient background, 120 gradient-filled shapes with strokes, dashed
// rings and a grid of stroked lines.
std::string zeichnung() {
    std::string s =
        "<svg xmlns='http://www.w3.org/2000/svg' width='2048' height='2048'><defs>"
        "<linearGradient id='bg' x2='1' y2='1'><stop stop-color='#123'/><stop offset='0.5' stop-color='#357'/>"
        "<stop offset='1' stop-color='#9bd'/></linearGradient>"
        "<linearGradient id='l' spreadMethod='reflect' x2='0.3'><stop stop-color='#f80'/><stop offset='1' "
        "stop-color='#fe4'/></linearGradient>"
        "<radialGradient id='r' fx='0.3' fy='0.3'><stop stop-color='#fff'/><stop offset='0.6' stop-color='#c33'/><stop "
        "offset='1' stop-color='#300' stop-opacity='0.8'/></radialGradient></defs>"
        "<rect width='2048' height='2048' fill='url(#bg)'/>";
    unsigned seed = 7;
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    for (int i = 0; i < 120; i++) {
        int x = rnd(1900), y = rnd(1900), w = 60 + rnd(260), h = 60 + rnd(260);
        const char* fill = i % 2 ? "url(#l)" : "url(#r)";
        if (i % 3 == 0)
            s += "<circle cx='" + std::to_string(x + w / 2) + "' cy='" + std::to_string(y + h / 2) + "' r='" +
                 std::to_string(w / 2) + "' fill='" + fill + "' stroke='#222' stroke-width='6'/>";
        else
            s += "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + std::to_string(w) +
                 "' height='" + std::to_string(h) + "' rx='20' fill='" + fill +
                 "' stroke='#eee' stroke-width='4' stroke-linejoin='round' opacity='0.9'/>";
    }
    for (int i = 0; i < 20; i++)
        s += "<circle cx='1024' cy='1024' r='" + std::to_string(100 + 45 * i) +
             "' fill='none' stroke='#fff' stroke-width='3' stroke-dasharray='30 15' stroke-opacity='0.6'/>";
    for (int i = 0; i < 32; i++)
        s += "<path d='M" + std::to_string(64 * i) + " 0 C 300 700 1700 1300 " + std::to_string(2048 - 64 * i) +
             " 2048' fill='none' stroke='#0cf' stroke-width='2' stroke-linecap='round'/>";
    return s + "</svg>";
}

std::string datei(const std::string& name, const std::string& inhalt) {
    std::string path = "/tmp/tamrel_bench_svg_" + name + ".svg";
    std::ofstream(path) << inhalt;
    return path;
}

double kinder_cpu_s() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The peer's wall time is the benchmark's time; its processor time (user and system, from the
// finished child processes) is the counter cpu_ms per iteration, comparable with our CPU column
// when other work shares the machine.
void rsvg(benchmark::State& st, const std::vector<std::string>& files) {
    if (system("command -v rsvg-convert >/dev/null 2>&1") != 0) {
        st.SkipWithError("rsvg-convert is not installed");
        return;
    }
    double cpu0 = kinder_cpu_s();
    for (auto _ : st)
        for (const std::string& f : files) {
            std::string cmd = "rsvg-convert '" + f + "' > /dev/null";
            if (system(cmd.c_str()) != 0) st.SkipWithError("rsvg-convert failed");
        }
    st.counters["cpu_ms"] = benchmark::Counter((kinder_cpu_s() - cpu0) * 1000.0 / double(st.iterations()));
}

void ours(benchmark::State& st, const std::vector<std::string>& docs, uint64_t w = 0, uint64_t h = 0) {
    for (auto _ : st)
        for (const std::string& d : docs) {
            Image img{};
            uint64_t ok = image::svg_zu_bild_gross(reinterpret_cast<const uint8_t*>(d.data()), d.size(), img, nullptr, w, h);
            benchmark::DoNotOptimize(ok);
            png::image_free(img);
        }
}

void BM_Icons(benchmark::State& st) {
    std::vector<std::string> docs(std::begin(ICONS), std::end(ICONS));
    ours(st, docs);
}

// The same icons at rsvg-convert's output size (the store renders small images at three times).
void BM_Icons48(benchmark::State& st) {
    std::vector<std::string> docs(std::begin(ICONS), std::end(ICONS));
    ours(st, docs, 48, 48);
}

void BM_Rsvg_Icons(benchmark::State& st) {
    std::vector<std::string> files;
    for (size_t i = 0; i < std::size(ICONS); i++) files.push_back(datei("icon" + std::to_string(i), ICONS[i]));
    rsvg(st, files);
}

void BM_Drawing2048(benchmark::State& st) { ours(st, {zeichnung()}); }

void BM_Rsvg_Drawing2048(benchmark::State& st) { rsvg(st, {datei("drawing", zeichnung())}); }

// Process start and PNG writing of a 1 x 1 document, to subtract from the rsvg-convert figures
// (once per icon file for BM_Rsvg_Icons).
void BM_Rsvg_Start(benchmark::State& st) {
    rsvg(st, {datei("start", "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>")});
}

// A hostile document: ten uses on each of 24 levels, each level also drawing a rectangle. The
// work limit ends the render after its element draws.
void BM_UseFanOut(benchmark::State& st) {
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><defs>";
    for (int level = 0; level < 24; level++) {
        s += "<g id='l" + std::to_string(level) + "'><rect width='1' height='1'/>";
        for (int k = 0; k < 10; k++) s += "<use href='#l" + std::to_string(level + 1) + "'/>";
        s += "</g>";
    }
    s += "</defs><use href='#l0'/></svg>";
    ours(st, {s}, 100, 100);
}

}  // namespace

BENCHMARK(BM_UseFanOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Icons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Icons48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rsvg_Icons)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Drawing2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rsvg_Drawing2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rsvg_Start)->Unit(benchmark::kMicrosecond)->UseRealTime();
