// Decoding an 800 x 500 picture with a photograph's statistics (natural_rgb) (the size of a documentation page's figure) again and
// again, as a page of such images does: time and page faults per decode, beside libjpeg-turbo,
// libwebp and libpng decoding the same files in this process (each into a fresh malloc'd block per
// decode, freed afterwards, as our decoders get and free theirs). The files are written by cjpeg
// (quality 85, 4:2:0), cwebp (quality 80, and lossless) and our own PNG writer. Peers are linked
// into this program only, when installed (Debian: libjpeg62-turbo-dev, libwebp-dev, libpng-dev,
// webp, libjpeg-turbo-progs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/image/photo_like.h"
#include "foundation/mem.h"
#include "graphics/canvas.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/webp.h"

#ifdef TAMREL_HAVE_LIBJPEG
#include <jpeglib.h>
#endif
#ifdef TAMREL_HAVE_LIBWEBP
#include <webp/decode.h>
#endif

// Declared at global scope, ahead of the unnamed namespace: inside it the name would mean a
// separate internal function and the call in BM_Peer would not link. Called only when
// TAMREL_HAVE_LIBPNG is defined.
bool peer_png_decode(const uint8_t* f, uint64_t n, std::vector<uint8_t>& px);

namespace {

constexpr uint64_t W = 800, H = 500;

// Faults of the whole process since it started, all threads together, so callers take the
// difference of two readings. A failed getrusage reads as 0.
int64_t minor_faults() {
    struct rusage u;
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
    return u.ru_minflt;
}

// A file that cannot be opened gives an empty string, which the benchmarks take as the sign of a
// missing input.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The encoded inputs, all made from one picture by the constructor. A string whose step fails
// stays empty and the others are still tried, so a missing encoder costs only its own rows.
struct Files {
    std::string dir = "/tmp/tamrel_bench_faults";
    std::string jpg, lossy, lossless, png;
    Files() {
        if (std::system(("mkdir -p " + dir).c_str()) != 0) return;
        std::vector<uint8_t> rgb = natural_rgb(W, H, 3);
        std::string ppm = dir + "/photo.ppm";
        {
            // The inner scope closes the stream, and so flushes the picture to disk, before the
            // encoders below open it.
            std::ofstream f(ppm, std::ios::binary);
            f << ppm_bytes(rgb, W, H);
        }
        // `command -v` turns an absent encoder into a quiet non-zero status, and jpg is then left
        // empty.
        if (std::system(("command -v cjpeg >/dev/null && cjpeg -quality 85 -outfile " + dir + "/p.jpg " + ppm).c_str()) == 0)
            jpg = slurp(dir + "/p.jpg");
        // One && chain for both WebP files: if either encoding fails, neither is loaded.
        if (std::system(("command -v cwebp >/dev/null && cwebp -quiet -q 80 " + ppm + " -o " + dir + "/lossy.webp && cwebp -quiet -lossless " +
                         ppm + " -o " + dir + "/lossless.webp")
                            .c_str()) == 0) {
            lossy = slurp(dir + "/lossy.webp");
            lossless = slurp(dir + "/lossless.webp");
        }
        Canvas c;
        canvas::canvas_new(c);
        if (!canvas::canvas_init(c, int64_t(W), int64_t(H))) return;
        // Widens three bytes per pixel to the canvas's four with opaque alpha: pixel 1 takes
        // rgb[3..5] into pixels[4..6] and sets pixels[7] to 255.
        for (uint64_t i = 0; i < W * H; i++) {
            c.pixels[i * 4] = rgb[i * 3];
            c.pixels[i * 4 + 1] = rgb[i * 3 + 1];
            c.pixels[i * 4 + 2] = rgb[i * 3 + 2];
            c.pixels[i * 4 + 3] = 255;
        }
        Buf out{};
        // assign copies the bytes into the string, so the buffer can be freed right after.
        if (png::write_png(c, out)) png.assign(reinterpret_cast<const char*>(out.ptr), out.len);
        mem::buf_free(out);
        canvas::canvas_free(c);
    }
};

// Built on the first call and never deleted, so references into it hold until the process ends.
Files& files() {
    static Files* f = new Files();
    return *f;
}

enum Codec { JPEG, WEBP_LOSSY, WEBP_LOSSLESS, PNG };

const std::string& input(Codec c) {
    Files& f = files();
    return c == JPEG ? f.jpg : c == WEBP_LOSSY ? f.lossy : c == WEBP_LOSSLESS ? f.lossless : f.png;
}

// Brings the three decoders' different signatures down to one success flag. The JPEG decoder's
// reason code is dropped here.
bool decode_ours(Codec c, const std::string& s, Image& img) {
    auto* p = reinterpret_cast<const uint8_t*>(s.data());
    if (c == JPEG) {
        uint32_t reason = 0;
        return jpeg::decode_jpeg(p, s.size(), img, reason);
    }
    if (c == PNG) return png::decode_png(p, s.size(), img) != 0;
    return webp::decode_webp(p, s.size(), img);
}

// Turns a fault total into a figure per decode. output_pages is the size of one RGBA result in
// 4096-byte pages, rounded up in integers: 800 * 500 * 4 = 1,600,000 bytes give 391. It is the
// yardstick for the fault count: faults well above it come from memory other than the result.
void report(benchmark::State& st, int64_t faults) {
    st.counters["faults_per_decode"] = double(faults) / double(st.iterations());
    st.counters["output_pages"] = double((W * H * 4 + 4095) / 4096);
    // 400,000 pixels for each iteration; the library multiplies by the iteration count and divides
    // by the time.
    st.counters["MPix/s"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Ours(benchmark::State& st, Codec c) {
    const std::string& s = input(c);
    if (s.empty()) {
        st.SkipWithError("input missing (encoder not installed)");
        return;
    }
    // Read only after input() has returned, since its first call runs the encoders and loads the
    // files, whose faults must not count.
    int64_t f0 = minor_faults();
    for (auto _ : st) {
        Image img{};
        if (!decode_ours(c, s, img)) st.SkipWithError("decode failed");
        // Freed inside the iteration, so that every decode has to get its block anew and the cost
        // of doing so shows in the fault count.
        png::image_free(img);
    }
    report(st, minor_faults() - f0);
}

// The same measurement as BM_Ours for the peer libraries. When a library is not built in, its
// branch is empty, ok stays false, and the row ends with an error instead of a figure.
void BM_Peer(benchmark::State& st, Codec c) {
    const std::string& s = input(c);
    if (s.empty()) {
        st.SkipWithError("input missing (encoder not installed)");
        return;
    }
    auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int64_t f0 = minor_faults();
    for (auto _ : st) {
        bool ok = false;
        if (c == JPEG) {
#ifdef TAMREL_HAVE_LIBJPEG
            jpeg_decompress_struct d;
            jpeg_error_mgr e;
            // The error manager has to be in place before jpeg_create_decompress, which reports
            // its own failures through it.
            d.err = jpeg_std_error(&e);
            jpeg_create_decompress(&d);
            jpeg_mem_src(&d, p, s.size());
            if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK) {
                // jpeg_read_header sets a default output colour space, so the override must follow
                // it, and must precede jpeg_start_decompress, which acts on it. RGBA makes the
                // output four bytes per pixel, like ours.
                d.out_color_space = JCS_EXT_RGBA;
                jpeg_start_decompress(&d);
                auto* out = static_cast<uint8_t*>(std::malloc(size_t(d.output_width) * d.output_height * 4));
                // The library advances output_scanline itself. Row 2 of an 800-pixel-wide picture
                // starts at byte 2 * 800 * 4 = 6400.
                while (d.output_scanline < d.output_height) {
                    JSAMPROW row = out + size_t(d.output_scanline) * d.output_width * 4;
                    jpeg_read_scanlines(&d, &row, 1);
                }
                jpeg_finish_decompress(&d);
                benchmark::DoNotOptimize(out[0]);
                std::free(out);
                ok = true;
            }
            jpeg_destroy_decompress(&d);
#endif
        } else if (c == PNG) {
#ifdef TAMREL_HAVE_LIBPNG
            // Declared inside the loop, so its memory is released and taken again for each decode.
            std::vector<uint8_t> px;
            ok = peer_png_decode(p, s.size(), px);
#endif
        } else {
#ifdef TAMREL_HAVE_LIBWEBP
            int w = 0, h = 0;
            uint8_t* out = WebPDecodeRGBA(p, s.size(), &w, &h);
            ok = out != nullptr;
            WebPFree(out);
#endif
        }
        if (!ok) {
            st.SkipWithError("peer library missing or decode failed");
            break;
        }
    }
    report(st, minor_faults() - f0);
}

// The second argument becomes the row's suffix, as in BM_Ours/jpeg, and the third is passed as the
// codec. Each of our rows is followed by its peer on the same input.
BENCHMARK_CAPTURE(BM_Ours, jpeg, JPEG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, jpeg_libjpeg_turbo, JPEG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, webp_lossy, WEBP_LOSSY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, webp_lossy_libwebp, WEBP_LOSSY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, webp_lossless, WEBP_LOSSLESS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, webp_lossless_libwebp, WEBP_LOSSLESS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, png, PNG)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, png_libpng, PNG)->Unit(benchmark::kMillisecond);

}  // namespace
