// Inflate, deflate and PNG decoding against zlib and libpng in the same run (when they are
// installed; they are never linked into tamrel).
//
// Inputs: the HTML standard page of the test data (4 MB of text), inflated from zlib level 6;
// a 2048 x 1536 picture with a photograph's statistics (natural_rgb) as a PNG written by our own
// writer. The PNG benchmark also reports the longest stretch between two breaths of the decoder.
// The PNG writer is timed alone on a 1280 x 800 screenshot, as a batch render writes it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "../tests/image/photo_like.h"
#include "compress/deflate.h"
#include "image/png.h"
#include "platform/sys.h"

#include <algorithm>

bool peer_inflate(const uint8_t* in, uint64_t n, uint8_t* out, uint64_t cap);
uint64_t peer_deflate6(const uint8_t* in, uint64_t n, std::vector<uint8_t>& out);
bool peer_png_decode(const uint8_t* f, uint64_t n, std::vector<uint8_t>& px);

namespace {

const std::string& text() {
    static std::string s = [] {
        std::ifstream f(TAMREL_SOURCE_DIR "/tests/data/pages/html-standard-2010.html", std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }();
    return s;
}

// The text compressed by our own compressor at level 6 (zlib framing); zlib reads the same bytes.
const std::vector<uint8_t>& compressed() {
    static std::vector<uint8_t> v = [] {
        Buf z{};
        (void)deflate::zlib_compress(reinterpret_cast<const uint8_t*>(text().data()), text().size(), 6, z);
        std::vector<uint8_t> out(z.ptr, z.ptr + z.len);
        mem::buf_free(z);
        return out;
    }();
    return v;
}

const std::vector<uint8_t>& photo_png() {
    static std::vector<uint8_t> v = [] {
        Canvas c;
        canvas::canvas_new(c);
        if (!canvas::canvas_init(c, 2048, 1536)) return std::vector<uint8_t>();
        const std::vector<uint8_t> rgb = natural_rgb(2048, 1536, 1);
        for (uint64_t i = 0; i < 2048 * 1536; i++) {
            c.pixels[i * 4] = rgb[i * 3];
            c.pixels[i * 4 + 1] = rgb[i * 3 + 1];
            c.pixels[i * 4 + 2] = rgb[i * 3 + 2];
            c.pixels[i * 4 + 3] = 255;
        }
        Buf out{};
        (void)png::write_png(c, out);
        std::vector<uint8_t> r(out.ptr, out.ptr + out.len);
        mem::buf_free(out);
        canvas::canvas_free(c);
        return r;
    }();
    return v;
}

void BM_Inflate_Tamrel(benchmark::State& st) {
    const auto& z = compressed();
    Buf out{};
    for (auto _ : st) {
        out.len = 0;
        deflate::InflateResult r = deflate::zlib_decompress(z.data(), z.size(), out, deflate::NO_LIMIT);
        if (r.status != 0) st.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.ptr);
    }
    mem::buf_free(out);
    st.SetBytesProcessed(int64_t(st.iterations() * text().size()));
}
BENCHMARK(BM_Inflate_Tamrel)->Unit(benchmark::kMillisecond);

void BM_Deflate6_Tamrel(benchmark::State& st) {
    const std::string& t = text();
    Buf out{};
    for (auto _ : st) {
        out.len = 0;
        (void)deflate::zlib_compress(reinterpret_cast<const uint8_t*>(t.data()), t.size(), 6, out);
    }
    st.counters["ratio"] = double(out.len) / double(t.size());
    st.counters["bytes"] = double(out.len);
    mem::buf_free(out);
    st.SetBytesProcessed(int64_t(st.iterations() * t.size()));
}
BENCHMARK(BM_Deflate6_Tamrel)->Unit(benchmark::kMillisecond);

uint64_t g_last = 0, g_longest = 0;
void breath() {
    uint64_t now = sys::now_us();
    if (g_last && now - g_last > g_longest) g_longest = now - g_last;
    g_last = now;
}

// A screenshot of a small page written as PNG, as the batch render writes it: a white
// 1280 x 800 canvas with a band of text-like rows (dark strokes on every other line of 16)
// and a coloured bar; the deflate level is the writer's own.
void BM_PngWriteScreenshot_Tamrel(benchmark::State& st) {
    Canvas c;
    canvas::canvas_new(c);
    if (!canvas::canvas_init(c, 1280, 800)) {
        st.SkipWithError("no canvas");
        return;
    }
    canvas::canvas_clear(c, 0xFFFFFFFF);
    std::mt19937 rng(42);
    for (int64_t y = 40; y < 40 + 16 * 24; y++) {
        if ((y / 16) % 2) continue;
        for (int64_t x = 20; x < 1200; x++)
            if (rng() % 3 == 0) canvas::store_px(c.pixels + (y * 1280 + x) * 4, 0xFF000000u | (rng() & 0x3F3F3F));
    }
    for (int64_t y = 500; y < 560; y++)
        for (int64_t x = 0; x < 1280; x++) canvas::store_px(c.pixels + (y * 1280 + x) * 4, 0xFF2050A0u);
    uint64_t bytes = 0;
    for (auto _ : st) {
        Buf out{};
        if (!png::write_png(c, out)) st.SkipWithError("write failed");
        bytes = out.len;
        mem::buf_free(out);
    }
    st.counters["file_bytes"] = double(bytes);
    canvas::canvas_free(c);
}
BENCHMARK(BM_PngWriteScreenshot_Tamrel)->Unit(benchmark::kMillisecond);

void BM_PngDecode_Tamrel(benchmark::State& st) {
    const auto& f = photo_png();
    png::png_atem_setzen(breath);
    g_longest = 0;
    for (auto _ : st) {
        Image img{};
        g_last = sys::now_us();
        if (!png::decode_png(f.data(), f.size(), img)) st.SkipWithError("decode failed");
        breath();
        png::image_free(img);
    }
    png::png_atem_setzen(nullptr);
    st.counters["longest_breath_gap_us"] = double(g_longest);
    st.SetBytesProcessed(int64_t(st.iterations()) * 2048 * 1536 * 4);
}
BENCHMARK(BM_PngDecode_Tamrel)->Unit(benchmark::kMillisecond);

// The same file decoded for a box a quarter of its width: the rows pass from the inflater through
// the box filter, so neither the inflated data nor the full raster is held.
void BM_PngDecodeShrunk_Tamrel(benchmark::State& st) {
    const auto& f = photo_png();
    for (auto _ : st) {
        Image img{};
        if (!png::decode_png_klein(f.data(), f.size(), img, 512, 384)) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(img.pixels);
        png::image_free(img);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 2048 * 1536 * 4);
}
BENCHMARK(BM_PngDecodeShrunk_Tamrel)->Unit(benchmark::kMillisecond);

#ifdef TAMREL_HAVE_ZLIB
void BM_Inflate_Zlib(benchmark::State& st) {
    const auto& z = compressed();
    std::vector<uint8_t> out(text().size());
    for (auto _ : st) {
        if (!peer_inflate(z.data(), z.size(), out.data(), out.size())) st.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations() * text().size()));
}
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);

void BM_Deflate6_Zlib(benchmark::State& st) {
    const std::string& t = text();
    std::vector<uint8_t> out;
    uint64_t n = 0;
    for (auto _ : st) n = peer_deflate6(reinterpret_cast<const uint8_t*>(t.data()), t.size(), out);
    st.counters["ratio"] = double(n) / double(t.size());
    st.counters["bytes"] = double(n);
    st.SetBytesProcessed(int64_t(st.iterations() * t.size()));
}
BENCHMARK(BM_Deflate6_Zlib)->Unit(benchmark::kMillisecond);
#endif

#ifdef TAMREL_HAVE_LIBPNG
void BM_PngDecode_Libpng(benchmark::State& st) {
    const auto& f = photo_png();
    for (auto _ : st) {
        std::vector<uint8_t> px;
        if (!peer_png_decode(f.data(), f.size(), px)) st.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(px.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 2048 * 1536 * 4);
}
BENCHMARK(BM_PngDecode_Libpng)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
