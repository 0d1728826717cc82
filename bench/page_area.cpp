// The window's page area at 1280 x 760 (a 1280 x 800 window less the head row): one scroll frame
// on the shipped article page (shift the canvas 60 rows, paint the uncovered band, shift the
// window buffer and convert the band), the whole-area paint it replaces, and the canvas to BGRX
// conversion of the whole area by the row shuffle and pixel by pixel. The window figures (frame
// time median and 99th percentile of `--rollbank=`, idle CPU) come from tools/shell_perf.sh.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_bed.h"
#include "bench_page.h"
#include "graphics/canvas.h"
#include "paint/painter.h"
#include "html/api.h"
#include "page/page.h"
#include "foundation/gc.h"
#include "loading/page_fonts.h"
#include "loading/malen.h"
#include "loading/sicht.h"
#include "loading/ua_data.h"

namespace {

constexpr int W = 1280;
constexpr int H = 760;

struct Bed {
    std::string html, ua;
    ParseRun run;
    Painter painter;
    page::Built built{};
    tamrel_app::PaintOpSlot slot;
    Buf window;
    double limit = 0;
    Bed() {
        bbed::start(run);
        html = bpage::read_file(std::string(TAMREL_SOURCE_DIR) + "/pages/article.html");
        ua = bbed::ua_text();
        painter::painter_new(&painter);
        (void)painter::painter_init(painter, W, H);
        painter::painter_set_font(painter, tamrel_app::page_fonts());
        (void)bbed::build(run, html, ua, built, W, H);
        (void)gc::root_add(&built.root);
        tamrel_app::op_slot_new(slot);
        (void)gc::root_add(&slot.ops);
        mem::buf_init(window);
        limit = built.scroll_h - H;
        tamrel_app::mal_scheibe_setzen(0);
    }
};

Bed& bed() {
    static Bed b;
    return b;
}

void BM_ScrollFrame(benchmark::State& state) {
    Bed& b = bed();
    Canvas& c = painter::painter_canvas(b.painter);
    (void)tamrel_app::paint_band(b.painter, b.built.root, 0xFFFFFFFFu, W, H, 0, &b.slot);
    (void)tamrel_app::to_bgrx_teil(c, b.window, W, H, 0xFFFFFF);
    double pos = 0;
    int64_t dir = 60;
    for (auto _ : state) {
        if (pos + double(dir) > b.limit || pos + double(dir) < 0) dir = -dir;
        pos += double(dir);
        if (!tamrel_app::paint_roll(b.painter, b.built.root, b.slot, dir, 0xFFFFFFFFu, W, H, pos))
            state.SkipWithError("the shift was refused");
        tamrel_app::bgrx_rollen(b.window, W, H, dir);
        tamrel_app::to_bgrx_streifen(c, b.window, dir > 0 ? H - dir : 0, dir > 0 ? H : -dir, 0xFFFFFF);
        benchmark::DoNotOptimize(b.window.ptr);
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void BM_WholeAreaPaint(benchmark::State& state) {
    Bed& b = bed();
    Canvas& c = painter::painter_canvas(b.painter);
    double pos = 0;
    for (auto _ : state) {
        pos = pos + 60 > b.limit ? 0 : pos + 60;
        (void)tamrel_app::paint_band(b.painter, b.built.root, 0xFFFFFFFFu, W, H, pos, &b.slot);
        (void)tamrel_app::to_bgrx_teil(c, b.window, W, H, 0xFFFFFF);
        benchmark::DoNotOptimize(b.window.ptr);
    }
}
BENCHMARK(BM_WholeAreaPaint)->Unit(benchmark::kMillisecond);

void BM_ToBgrx(benchmark::State& state) {
    Bed& b = bed();
    tamrel_app::schalter_fastbgrx = uint32_t(state.range(0));
    for (auto _ : state) {
        (void)tamrel_app::to_bgrx_teil(painter::painter_canvas(b.painter), b.window, W, H, 0xFFFFFF);
        benchmark::DoNotOptimize(b.window.ptr);
    }
    tamrel_app::schalter_fastbgrx = 1;
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_ToBgrx)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
