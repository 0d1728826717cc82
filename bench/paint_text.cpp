// Text painting of a text-heavy 1280 x 800 viewport (DejaVu Sans 16 px, 50 lines of about 180
// characters): full repaints through the glyph cache with its hit rate, a first paint into an
// empty cache, the identity transform, rotated and scaled repaints, and blurred text shadows. When cairo
// is installed (benchmark only) it draws the same lines with its own text API in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/common/files.h"
#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/gcache.h"
#include "paint/painter.h"
#include "paint/painter_text.h"
#include "html/node.h"
#include "layout/box.h"
#include "foundation/gc.h"
#include "text/metrics.h"

#ifdef TAMREL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

// Times repaints of one shared page of text. page() builds the lines once and records each in five
// display lists; a benchmark takes one list, clears the canvas and runs the painter over it in its
// timed loop, or skips itself when ok is false. Painter, canvas and glyph cache belong to that
// page, so what one benchmark leaves in the cache is there when the next starts. The long-run
// benchmark borrows the painter but builds its own list, and the cairo functions share just the
// line texts, size, positions and transforms.
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int64_t W = 1280, H = 800;
constexpr int LINES = 50;
// Line i sits at y = 13 + 16 * i, so the last of the 50 is at 797, just inside the height of 800.
constexpr double SIZE = 13, LEAD = 16;

// The transforms of the rotated and scaled repaints (a b c d e f, x' = a x + c y + e): 3 degrees
// about the top left corner, and 1.25 times.
const double ROTATED[6] = {0.9986295347545738, 0.05233595624294383, -0.05233595624294383, 0.9986295347545738, 20, 0};
const double SCALED[6] = {1.25, 0, 0, 1.25, 0, 0};

// Must stay plain ASCII, since page() and glyph_count take one byte as one code point and one
// glyph. It must also stay longer than 39 bytes: line_text cuts from offsets up to 39 and needs
// something left to append.
const char* const WORDS =
    "The quick brown fox jumps over the lazy dog while painters count glyphs, kerning pairs "
    "and quarter-pixel phases; Sphinx of black quartz, judge my vow! 0123456789 (AVAWAY) ";

std::string line_text(int i) {
    std::string s;
    const std::string w = WORDS;
    while (s.size() < 190) s += w.substr((i * 7) % 40);
    // WORDS has 171 bytes, so one piece is too short and two are enough; the cut leaves exactly
    // 190 bytes.
    return s.substr(0, 190);
}

// Owns what the display commands point to. They hold raw pointers to style, boxes and runs, so the
// vectors store unique_ptrs: growing a vector then does not move a Box or TextRun.
struct Page {
    std::string font_bytes;
    std::unique_ptr<FontSet> fs{new FontSet};
    std::unique_ptr<Painter> p{new Painter};
    Style style;
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<std::unique_ptr<TextRun>> runs;
    DisplayList* list = nullptr;
    DisplayList* shadows = nullptr;
    DisplayList* general = nullptr;
    DisplayList* rotated = nullptr;
    DisplayList* scaled = nullptr;
    bool ok = false;
};

// Builds the page on the first call and returns the same object later. A failed step returns early
// with ok still false, so callers must test ok before they use the painter or a list.
Page& page() {
    static Page pg;
    // Non-empty font bytes mark a set-up that got past reading the file; if a later step failed,
    // it is not tried again.
    if (pg.ok || !pg.font_bytes.empty()) return pg;
    if (!read_file(DEJAVU, pg.font_bytes)) return pg;
    metrics::fontset_new(*pg.fs);
    if (!metrics::fontset_load(*pg.fs, reinterpret_cast<const uint8_t*>(pg.font_bytes.data()), pg.font_bytes.size()))
        return pg;
    painter::painter_new(pg.p.get());
    if (!painter::painter_init(*pg.p, W, H)) return pg;
    painter::painter_set_font(*pg.p, pg.fs.get());
    pg.style.font_size = SIZE;
    // The lists and text nodes live outside the scanned stack: they are made roots (once the
    // first allocation has set the heap up).
    DisplayList* lists[5] = {display::dl_new().value, display::dl_new().value, display::dl_new().value,
                             display::dl_new().value, display::dl_new().value};
    if (gc::root_add(&pg.list) || gc::root_add(&pg.shadows) || gc::root_add(&pg.general) ||
        gc::root_add(&pg.rotated) || gc::root_add(&pg.scaled))
        return pg;
    // The members are registered as roots while still null and filled afterwards; until then the
    // local array on the scanned stack holds the lists.
    pg.list = lists[0];
    pg.shadows = lists[1];
    pg.general = lists[2];
    pg.rotated = lists[3];
    pg.scaled = lists[4];
    for (int i = 0; i < LINES; i++) {
        std::string t = line_text(i);
        std::vector<uint32_t> units(t.begin(), t.end());
        Text* node = node::text_new(node::chain_out_units(units.data(), units.size()).value).value;
        auto box = std::make_unique<Box>();
        box->node = node;
        // The root is the address of a field inside the heap-allocated Box. Moving the unique_ptr
        // into pg.boxes later leaves the Box in place, so that address stays valid.
        if (gc::root_add(&box->node)) return pg;
        box->style = &pg.style;
        auto run = std::make_unique<TextRun>(
            TextRun{box.get(), &pg.style, 4.0, 13.0 + LEAD * i, double(W), 0, uint32_t(units.size())});
        // The five commands of a line share box, run and style: 0 plain, 1 shadow, 2 identity, 3
        // rotated, 4 scaled. Time differences between the lists thus do not come from the text.
        for (int kind = 0; kind < 5; kind++) {
            Cmd* c = display::cmd_new(display::CMD_TEXT).value;
            c->style = &pg.style;
            c->box = box.get();
            c->run = run.get();
            c->color = 0xFF202020;
            DisplayList* l = pg.list;
            if (kind == 1) {
                c->variant = display::VARIANT_TEXT_SHADOW;
                c->aux1 = 4;
                c->x = 1;
                c->y = 1;
                c->color = 0x80000000;
                l = pg.shadows;
            } else if (kind == 2) {
                // The identity moves nothing; has_transform = 1 is what sets this list apart from
                // the plain one.
                const double id[6] = {1, 0, 0, 1, 0, 0};
                for (int j = 0; j < 6; j++) c->transform[j] = id[j];
                c->has_transform = 1;
                l = pg.general;
            } else if (kind >= 3) {
                const double* m = kind == 3 ? ROTATED : SCALED;
                for (int j = 0; j < 6; j++) c->transform[j] = m[j];
                c->has_transform = 1;
                l = kind == 3 ? pg.rotated : pg.scaled;
            }
            if (display::dl_push(l, c) != 0) return pg;
        }
        pg.boxes.push_back(std::move(box));
        pg.runs.push_back(std::move(run));
    }
    pg.ok = true;
    return pg;
}

// Counts spaces and glyphs out of view too: 50 * 190 = 9500.
uint64_t glyph_count() {
    uint64_t n = 0;
    for (int i = 0; i < LINES; i++) n += line_text(i).size();
    return n;
}

// With cold set, the cache is emptied inside the timed loop, so the emptying is part of the
// measured time, and hits come from glyphs that recur within the page.
void repaint(benchmark::State& state, bool cold) {
    Page& pg = page();
    if (!pg.ok) {
        state.SkipWithError("DejaVu Sans not installed or set-up failed");
        return;
    }
    Painter& p = *pg.p;
    canvas::canvas_clear(p.canvas, 0xFFFFFFFF);
    painter::painter_run(p, pg.list);  // warm: the cache holds the page's glyphs
    // Taken after the warm paint, so that its misses stay out of the hit rate.
    const uint64_t h0 = p.gcache.hits, m0 = p.gcache.misses;
    for (auto _ : state) {
        if (cold) gcache::gcache_leeren(p.gcache);
        canvas::canvas_clear(p.canvas, 0xFFFFFFFF);
        painter::painter_run(p, pg.list);
        benchmark::DoNotOptimize(p.canvas.pixels);
    }
    const double hits = double(p.gcache.hits - h0), misses = double(p.gcache.misses - m0);
    state.counters["hit_rate"] = hits + misses > 0 ? hits / (hits + misses) : 0;
    // Read after the last paint. As the cache is shared, a warm run can include entries that other
    // benchmarks put there.
    state.counters["entries"] = double(p.gcache.slots_used);
    state.counters["glyphs/s"] =
        benchmark::Counter(double(glyph_count()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TextRepaintCached(benchmark::State& state) { repaint(state, false); }
void BM_TextPaintEmptyCache(benchmark::State& state) { repaint(state, true); }

void BM_TextGeneralPath(benchmark::State& state) {
    Page& pg = page();
    if (!pg.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        canvas::canvas_clear(pg.p->canvas, 0xFFFFFFFF);
        painter::painter_run(*pg.p, pg.general);
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(double(glyph_count()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Repaints of the page under a transform with a linear part: the glyphs are cached under it.
void transformed(benchmark::State& state, DisplayList* Page::*which) {
    Page& pg = page();
    if (!pg.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    canvas::canvas_clear(pg.p->canvas, 0xFFFFFFFF);
    // The list is read through the member pointer here, after page() has built it; where the
    // benchmark names it, it may still be null. This untimed paint keeps the filling of the cache
    // out of the loop.
    painter::painter_run(*pg.p, pg.*which);
    for (auto _ : state) {
        canvas::canvas_clear(pg.p->canvas, 0xFFFFFFFF);
        painter::painter_run(*pg.p, pg.*which);
        benchmark::DoNotOptimize(pg.p->canvas.pixels);
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(double(glyph_count()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TextRotated(benchmark::State& state) { transformed(state, &Page::rotated); }
void BM_TextScaled(benchmark::State& state) { transformed(state, &Page::scaled); }

void BM_TextShadowBlur4(benchmark::State& state) {
    Page& pg = page();
    if (!pg.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        canvas::canvas_clear(pg.p->canvas, 0xFFFFFFFF);
        painter::painter_run(*pg.p, pg.shadows);
    }
    // Counts canvas area, not glyphs: 1280 * 800 / 1e6 = 1.024 megapixels per iteration.
    state.counters["MP/s"] =
        benchmark::Counter(double(W * H) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// One run of n code points without a break (some ten pixels each, far past the viewport),
// through the cache path and with a blurred shadow: the time must not grow with the part that
// does not show, nor with the square of n.
void BM_TextLongRun(benchmark::State& state) {
    Page& pg = page();
    if (!pg.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    const uint64_t n = uint64_t(state.range(0));
    std::vector<uint32_t> units(n, 'x');
    Text* node = node::text_new(node::chain_out_units(units.data(), n).value).value;
    Box box{};
    box.node = node;
    box.style = &pg.style;
    if (gc::root_add(&box.node)) state.SkipWithError("no root");
    // For n = 1 << 19 the width is 5,242,880 pixels, 4096 times the viewport.
    TextRun run{&box, &pg.style, 4.0, 13.0, 10.0 * double(n), 0, uint32_t(n)};
    DisplayList* l = display::dl_new().value;
    if (gc::root_add(&l)) state.SkipWithError("no root");
    // Text and shadow go into the same list, so an iteration's time is the sum of both.
    for (int kind = 0; kind < 2; kind++) {
        Cmd* c = display::cmd_new(display::CMD_TEXT).value;
        c->style = &pg.style;
        c->box = &box;
        c->run = &run;
        c->color = 0xFF202020;
        if (kind == 1) {
            c->variant = display::VARIANT_TEXT_SHADOW;
            c->aux1 = 4;
            c->y = 20;
        }
        if (display::dl_push(l, c) != 0) state.SkipWithError("no list");
    }
    for (auto _ : state) {
        canvas::canvas_clear(pg.p->canvas, 0xFFFFFFFF);
        painter::painter_run(*pg.p, l);
        benchmark::DoNotOptimize(pg.p->canvas.pixels);
    }
    // Both roots are addresses of locals and must be removed before the function returns, or the
    // collector would keep reading a dead stack frame.
    gc::root_remove(&l);
    gc::root_remove(&box.node);
}

// n doubles between the two runs: equal times mean that the hidden part costs nothing, twice the
// time means linear growth, four times quadratic.
BENCHMARK(BM_TextLongRun)->Arg(1 << 19)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRepaintCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPaintEmptyCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextGeneralPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextShadowBlur4)->Unit(benchmark::kMillisecond);

#ifdef TAMREL_HAVE_CAIRO
// The same lines through cairo's text API, optionally under one of the transforms above.
void cairo_text(benchmark::State& state, const double* m) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H));
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, SIZE);
    std::vector<std::string> lines;
    for (int i = 0; i < LINES; i++) lines.push_back(line_text(i));
    for (auto _ : state) {
        // Matrix and source colour persist in cr, so each iteration sets both anew before it
        // clears to white.
        cairo_identity_matrix(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        if (m) {
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, m[0], m[1], m[2], m[3], m[4], m[5]);
            cairo_set_matrix(cr, &cm);
        }
        // The same grey as 0x20 in the display commands: 0.125 * 255 = 31.9, about 32.
        cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
        for (int i = 0; i < LINES; i++) {
            // cairo_show_text advances the current point, so each line needs its own start.
            cairo_move_to(cr, 4.0, 13.0 + LEAD * i);
            cairo_show_text(cr, lines[size_t(i)].c_str());
        }
        cairo_surface_flush(s);
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(double(glyph_count()) * double(state.iterations()), benchmark::Counter::kIsRate);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
void BM_CairoShowText(benchmark::State& state) { cairo_text(state, nullptr); }
void BM_CairoShowTextRotated(benchmark::State& state) { cairo_text(state, ROTATED); }
void BM_CairoShowTextScaled(benchmark::State& state) { cairo_text(state, SCALED); }
BENCHMARK(BM_CairoShowText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoShowTextRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoShowTextScaled)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
