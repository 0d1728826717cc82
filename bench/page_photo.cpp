// What a photo costs a page: a 12-megapixel JPEG with a photograph's statistics (natural_rgb,
// 4000 x 3000, cjpeg quality 85, 4:2:0, baseline) shown in an <img width=400 height=300>. In one
// run, round by round: djpeg decoding the whole file (output to /dev/null; reference only), and
// the browser program's batch run (the same code a batch render uses: load, images, relayout,
// picture) on a local page with the photo and on the same page without it. Figures are the
// minima over the rounds, which a loaded machine disturbs least: the load's own "ZEIT gesamt"
// and "ZEIT bilder" lines, and the CPU time of the whole process (the final paint included).
// The photo's cost is the difference between the two pages; the goal is at most 1.2 x djpeg's
// time for the whole file. Runs only inside the loopback-only namespace
// (../shared/tools/loopback-only build/rel/bench/bench_page_photo); needs cjpeg and djpeg
// (libjpeg-turbo-progs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/common/loopback.h"
#include "../tests/image/photo_like.h"

namespace {

constexpr uint64_t W = 4000, H = 3000;
constexpr int ROUNDS = 9;

struct Run {
    bool ok;
    double wall_ms, cpu_ms;
    std::string out;
};

// argv to its end, its standard output collected, its own wall and CPU time.
Run run(const std::vector<std::string>& argv) {
    Run r{false, 0, 0, {}};
    int fd = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = loopback::spawn(argv, &fd);
    if (pid < 0) return r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    close(fd);
    int st = 0;
    struct rusage u {};
    if (wait4(pid, &st, 0, &u) != pid) return r;
    r.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.cpu_ms = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    r.ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    return r;
}

// The number after a "ZEIT name" line, in milliseconds; -1 when the line is missing.
double zeit_ms(const std::string& out, const std::string& name) {
    const std::string tag = "ZEIT " + name;
    const size_t at = out.find(tag);
    if (at == std::string::npos) return -1;
    return std::atof(out.c_str() + at + tag.size()) / 1e3;
}

struct Bed {
    std::string dir, photo, with_page, without_page;
    bool ok = false;
    Bed() {
        char t[] = "/tmp/bench_page_photo_XXXXXX";
        if (!mkdtemp(t)) return;
        dir = t;
        photo = dir + "/photo.jpg";
        {
            std::ofstream f(dir + "/photo.ppm", std::ios::binary);
            f << ppm_bytes(natural_rgb(W, H, 5), W, H);
        }
        if (std::system(("cjpeg -quality 85 -outfile " + photo + " " + dir + "/photo.ppm").c_str()) != 0) return;
        const std::string head = "<!doctype html><html><head><title>Foto</title></head><body><h1>Ein Foto</h1>"
                                 "<p>Text vor dem Bild, in einem Absatz.</p>";
        const std::string tail = "<p>Text nach dem Bild.</p></body></html>\n";
        with_page = dir + "/with.html";
        without_page = dir + "/without.html";
        std::ofstream(with_page) << head << "<img src=\"photo.jpg\" width=400 height=300 alt=\"Foto\">" << tail;
        std::ofstream(without_page) << head << tail;
        ok = true;
    }
};

void BM_PhotoInPageAgainstDjpeg(benchmark::State& state) {
    if (!loopback::only_loopback()) {
        state.SkipWithError("run inside ../shared/tools/loopback-only");
        return;
    }
    if (std::system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") != 0) {
        state.SkipWithError("cjpeg or djpeg missing (libjpeg-turbo-progs)");
        return;
    }
    static Bed bed;
    if (!bed.ok) {
        state.SkipWithError("the photo could not be made");
        return;
    }
    const std::string picture = bed.dir + "/out.ppm";
    auto tamrel = [&](const std::string& page) {
        return run({TAMREL_BIN, page, "-", "0", picture, "--update=a", "--zeit=1"});
    };
    double dj_wall = 1e300, dj_cpu = 1e300, with_total = 1e300, without_total = 1e300, with_images = 1e300,
           with_cpu = 1e300, without_cpu = 1e300;
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; round++) {
            const Run dj = run({"djpeg", "-outfile", "/dev/null", bed.photo});
            const Run a = tamrel(bed.with_page);
            const Run b = tamrel(bed.without_page);
            if (!dj.ok || !a.ok || !b.ok) {
                state.SkipWithError("djpeg or tamrel failed");
                return;
            }
            dj_wall = std::min(dj_wall, dj.wall_ms);
            dj_cpu = std::min(dj_cpu, dj.cpu_ms);
            with_total = std::min(with_total, zeit_ms(a.out, "gesamt"));
            without_total = std::min(without_total, zeit_ms(b.out, "gesamt"));
            with_images = std::min(with_images, zeit_ms(a.out, "bilder"));
            with_cpu = std::min(with_cpu, a.cpu_ms);
            without_cpu = std::min(without_cpu, b.cpu_ms);
        }
    }
    const double load_cost = with_total - without_total, process_cost = with_cpu - without_cpu;
    state.counters["djpeg_ms"] = dj_wall;
    state.counters["djpeg_cpu_ms"] = dj_cpu;
    state.counters["photo_load_ms"] = load_cost;
    state.counters["photo_process_cpu_ms"] = process_cost;
    state.counters["zeit_bilder_ms"] = with_images;
    state.counters["load_vs_djpeg"] = load_cost / dj_wall;
    std::printf(
        "djpeg, whole 12 MP file: %.1f ms (CPU %.1f ms)\n"
        "page with the photo at 400x300 beyond the page without it: load %.1f ms (ZEIT gesamt %.1f - %.1f; "
        "ZEIT bilder %.1f), process CPU %.1f ms (%.1f - %.1f)\n"
        "photo's cost against djpeg: load %.2fx, process CPU %.2fx its CPU (goal: at most 1.2x)\n",
        dj_wall, dj_cpu, load_cost, with_total, without_total, with_images, process_cost, with_cpu, without_cpu,
        load_cost / dj_wall, process_cost / dj_cpu);
}
BENCHMARK(BM_PhotoInPageAgainstDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
