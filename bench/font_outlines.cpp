// Glyph outline decoding per glyph for a TrueType font (DejaVu Sans) and a CFF collection
// (Noto Sans CJK), character lookups and loading the collection; FreeType does the same work in
// the same run when it is installed (benchmark only): glyphs loaded unscaled and unhinted and
// their outlines decomposed into the same kind of counting callbacks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/common/files.h"
#include "graphics/raster.h"
#include "text/ttf.h"

#ifdef TAMREL_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// cps and glyphs run in parallel: entry i of one belongs to entry i of the other. The file's bytes
// sit beside the font and live as long as it does.
struct Sample {
    std::string bytes;
    Font font;
    std::vector<uint32_t> cps;
    std::vector<uint32_t> glyphs;
    bool ok = false;
};

// The font and the glyphs of the code points [from, to) that it maps.
Sample& sample(const char* path, uint32_t from, uint32_t to) {
    static Sample dejavu, cjk;
    // Compares pointers, not text, so a caller has to pass the DEJAVU constant itself; any other
    // pointer selects the cjk slot.
    Sample& s = path == DEJAVU ? dejavu : cjk;
    // Also returns when the bytes were read but the font was rejected, so parsing is not tried
    // again. The range counts only on the call that loads the font; a later call with other bounds
    // gets the first list.
    if (s.ok || !s.bytes.empty()) return s;
    if (!read_file(path, s.bytes)) return s;
    ttf::font_new(s.font);
    s.ok = ttf::font_init(s.font, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
    for (uint32_t cp = from; cp < to && s.ok; cp++) {
        uint32_t g = ttf::font_glyph_for(s.font, cp);
        // Glyph 0 is the font's missing-glyph entry, so unmapped code points stay out of both
        // lists.
        if (g == 0) continue;
        s.cps.push_back(cp);
        s.glyphs.push_back(g);
    }
    return s;
}

// Up to 560 code points, from the space through Latin Extended-B.
Sample& latin() { return sample(DEJAVU, 0x20, 0x250); }
// The first 512 code points of the CJK Unified Ideographs block.
Sample& han() { return sample(NOTO_CJK, 0x4E00, 0x5000); }

// Quadratic and cubic segments share one counter, so the totals do not depend on which kind a font
// format uses.
struct Count {
    uint64_t lines = 0, curves = 0;
};

void outlines(benchmark::State& state, Sample& s) {
    if (!s.ok) {
        state.SkipWithError("font not installed");
        return;
    }
    Count n;
    // The callbacks take two, three and four points: line, quadratic and cubic. They capture
    // nothing and reach the counters through the void pointer.
    GlyphSink sink{&n, [](void* c, double, double, double, double) { static_cast<Count*>(c)->lines++; },
                   [](void* c, double, double, double, double, double, double) { static_cast<Count*>(c)->curves++; },
                   [](void* c, double, double, double, double, double, double, double, double) {
                       static_cast<Count*>(c)->curves++;
                   },
                   0};
    // Allocated once outside the loop, so the allocation is not part of the time per glyph.
    std::vector<uint8_t> scratch(ttf::SCRATCH_FULL);
    for (auto _ : state) {
        for (uint32_t g : s.glyphs) {
            bool ok = ttf::outline_to(s.font, g, sink, scratch.data(), scratch.size(), 0, 0, 0, 1, 1, 0, 0, 1, 0, 0);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.glyphs.size()));
    // n adds up over all iterations, hence the division by iterations times glyphs. The FreeType
    // run reports the same counter, which shows whether both walk comparable outlines.
    state.counters["segments/glyph"] = double(n.lines + n.curves) / double(state.iterations() * s.glyphs.size());
}

void cmap(benchmark::State& state, Sample& s) {
    if (!s.ok) {
        state.SkipWithError("font not installed");
        return;
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        // Goes over mapped code points only, so the cost of a failed lookup is not measured.
        for (uint32_t cp : s.cps) sum += ttf::font_glyph_for(s.font, cp);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.cps.size()));
}

// Whole glyphs at 16 px: outline into a coverage raster and finish it (unhinted).
void render16(benchmark::State& state, Sample& s) {
    if (!s.ok) {
        state.SkipWithError("font not installed");
        return;
    }
    constexpr int64_t side = 24;
    // 26 x 24 = 624 doubles; raster_attach below is given the size in bytes, 4992.
    std::vector<double> cells(size_t((side + 2) * side));
    std::vector<uint8_t> scratch(ttf::SCRATCH_FULL), mask(size_t(side * side));
    // Pixels per font unit: with 2048 units per em, one unit is 1/128 pixel.
    double scale = 16.0 / ttf::font_upem(s.font);
    // One Raster over one buffer for every glyph, finished into an 8-bit mask, as the glyph cache
    // does (FreeType's render below makes the same kind of bitmap).
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, cells.data(), cells.size() * sizeof(double));
    for (auto _ : state) {
        for (uint32_t g : s.glyphs) {
            // Each glyph runs through begin, outline and finish in that order; if begin fails, the
            // other two are skipped. Raster and mask are reused, so a glyph overwrites the one
            // before it.
            if (!raster::raster_begin(r, side, side, 0, 0)) continue;
            bool ok = ttf::font_outline(s.font, g, r, scratch.data(), scratch.size(), 0, 2, 18, scale);
            raster::raster_finish_mask(r, mask.data(), side);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(mask.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.glyphs.size()));
}

// The sample is fetched as an argument, before the timed loop starts, so reading the file and
// collecting the glyphs are not measured.
void BM_Outline_TrueType_Tamrel(benchmark::State& st) { outlines(st, latin()); }
void BM_Render16_TrueType_Tamrel(benchmark::State& st) { render16(st, latin()); }
void BM_Render16_CFF_Tamrel(benchmark::State& st) { render16(st, han()); }
void BM_Outline_CFF_Tamrel(benchmark::State& st) { outlines(st, han()); }
void BM_Cmap_Latin_Tamrel(benchmark::State& st) { cmap(st, latin()); }
void BM_Cmap_Han_Tamrel(benchmark::State& st) { cmap(st, han()); }

void BM_FontInit_CJKCollection_Tamrel(benchmark::State& state) {
    Sample& s = han();
    if (!s.ok) {
        state.SkipWithError("font not installed");
        return;
    }
    for (auto _ : state) {
        // A new Font each round, parsed from bytes already in memory, so no disk access is timed.
        Font f;
        ttf::font_new(f);
        bool ok = ttf::font_init(f, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(f);
    }
}

BENCHMARK(BM_Outline_TrueType_Tamrel);
BENCHMARK(BM_Outline_CFF_Tamrel);
BENCHMARK(BM_Cmap_Latin_Tamrel);
BENCHMARK(BM_Cmap_Han_Tamrel);
BENCHMARK(BM_FontInit_CJKCollection_Tamrel);
BENCHMARK(BM_Render16_TrueType_Tamrel);
BENCHMARK(BM_Render16_CFF_Tamrel);

#ifdef TAMREL_HAVE_FREETYPE

// Created on first use, shared by the FreeType benchmarks and kept until the process ends.
FT_Library ft_lib() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// Opens one face per sample and keeps it for later benchmarks. FreeType does not copy the buffer
// given to FT_New_Memory_Face, so s.bytes must stay unchanged while the face is open; the static
// samples see to that. The result is null if the sample did not load or FreeType rejected it.
FT_Face ft_face(Sample& s) {
    static FT_Face latin_face = nullptr, han_face = nullptr;
    // The slot is chosen by the sample's address. Calling latin() here loads the Latin sample even
    // when only Han benchmarks run.
    FT_Face& f = &s == &latin() ? latin_face : han_face;
    if (!f && s.ok)
        FT_New_Memory_Face(ft_lib(), reinterpret_cast<const FT_Byte*>(s.bytes.data()), FT_Long(s.bytes.size()), 0, &f);
    return f;
}

// Starting a contour adds no segment, so nothing is counted. The callbacks return 0 because any
// other value would end the decomposition.
int ft_move(const FT_Vector*, void*) { return 0; }
int ft_line(const FT_Vector*, void* c) {
    static_cast<Count*>(c)->lines++;
    return 0;
}
int ft_conic(const FT_Vector*, const FT_Vector*, void* c) {
    static_cast<Count*>(c)->curves++;
    return 0;
}
int ft_cubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* c) {
    static_cast<Count*>(c)->curves++;
    return 0;
}

void ft_outlines(benchmark::State& state, Sample& s) {
    FT_Face face = ft_face(s);
    if (!face) {
        state.SkipWithError("font not installed");
        return;
    }
    // The closing zeros are shift and delta, which leave the coordinates unchanged.
    FT_Outline_Funcs funcs{ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
    Count n;
    for (auto _ : state) {
        for (uint32_t g : s.glyphs) {
            // Unscaled loading yields font units, so no pixel size has to be set. The outline sits
            // in the face's glyph slot, which the next load overwrites, so it is decomposed at
            // once and only after a successful load.
            if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &n);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.glyphs.size()));
    state.counters["segments/glyph"] = double(n.lines + n.curves) / double(state.iterations() * s.glyphs.size());
}

void ft_cmap(benchmark::State& state, Sample& s) {
    FT_Face face = ft_face(s);
    if (!face) {
        state.SkipWithError("font not installed");
        return;
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t cp : s.cps) sum += FT_Get_Char_Index(face, cp);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.cps.size()));
}

void ft_render16(benchmark::State& state, Sample& s) {
    FT_Face face = ft_face(s);
    if (!face) {
        state.SkipWithError("font not installed");
        return;
    }
    // A width of 0 means the same as the height. The size stays with the face, so setting it once
    // before the loop is enough; the unscaled loads in ft_outlines ignore it.
    FT_Set_Pixel_Sizes(face, 0, 16);
    for (auto _ : state) {
        for (uint32_t g : s.glyphs) {
            // FT_LOAD_RENDER turns the outline into a bitmap within the same call, so one call
            // covers what render16 does in three steps.
            FT_Error e = FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
            benchmark::DoNotOptimize(e);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * s.glyphs.size()));
}

void BM_Outline_TrueType_FreeType(benchmark::State& st) { ft_outlines(st, latin()); }
void BM_Render16_TrueType_FreeType(benchmark::State& st) { ft_render16(st, latin()); }
void BM_Render16_CFF_FreeType(benchmark::State& st) { ft_render16(st, han()); }
void BM_Outline_CFF_FreeType(benchmark::State& st) { ft_outlines(st, han()); }
void BM_Cmap_Latin_FreeType(benchmark::State& st) { ft_cmap(st, latin()); }
void BM_Cmap_Han_FreeType(benchmark::State& st) { ft_cmap(st, han()); }

void BM_FontInit_CJKCollection_FreeType(benchmark::State& state) {
    Sample& s = han();
    if (!s.ok) {
        state.SkipWithError("font not installed");
        return;
    }
    for (auto _ : state) {
        // Opens a face of its own instead of the one cached by ft_face, which would be opened just
        // once.
        FT_Face f = nullptr;
        FT_New_Memory_Face(ft_lib(), reinterpret_cast<const FT_Byte*>(s.bytes.data()), FT_Long(s.bytes.size()), 0, &f);
        benchmark::DoNotOptimize(f);
        // Closed in each round so that faces do not pile up in memory; the closing is part of the
        // measured time.
        if (f) FT_Done_Face(f);
    }
}

BENCHMARK(BM_Outline_TrueType_FreeType);
BENCHMARK(BM_Outline_CFF_FreeType);
BENCHMARK(BM_Cmap_Latin_FreeType);
BENCHMARK(BM_Cmap_Han_FreeType);
BENCHMARK(BM_FontInit_CJKCollection_FreeType);
BENCHMARK(BM_Render16_TrueType_FreeType);
BENCHMARK(BM_Render16_CFF_FreeType);

#endif

}  // namespace
