// Encodes generated photo-like pictures with cjpeg in every layout the decoder takes (4:4:4, 4:2:2,
// 4:2:0, 4:1:1, grey, progressive, restart intervals, odd sizes, qualities), decodes each with
// djpeg and with ours, and compares: per file the largest channel difference and the PSNR.
// The IDCT and the chroma upsampling are not djpeg's, so the pixels agree within a tolerance:
// a file passes with PSNR >= 40 dB and a largest difference <= 12. Files that the decoder refuses
// by design are cases with an expected reason. Deviations (one name per line, '#' comments)
// list deliberate failures; a listed case that passes fails the run.
//
// Usage: jpeg_djpeg_runner WORKDIR [--deviations FILE]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/jpeg.h"
#include "image/photo_like.h"

namespace {

// One encode-and-compare run. The name serves as the file stem inside WORKDIR and as the key
// looked up among the deviations, so it has to be unique and free of quotes, spaces, tabs and
// colons.
struct Case {
    const char* name;
    uint64_t w, h;
    const char* args;  // cjpeg options
    // 0 sends the case to the pixel comparison; any other value makes the refusal itself the test,
    // and djpeg is not run.
    uint32_t reason;   // expected decode reason
};

// The odd sizes leave partly filled MCUs at the right and bottom: with 2x2 sampling an MCU is
// 16x16, so 227x149 is 14 MCUs plus 3 columns by 9 MCUs plus 5 rows.
const Case CASES[] = {
    {"444_q90", 96, 64, "-quality 90 -sample 1x1", 0},
    {"422_q90", 96, 64, "-quality 90 -sample 2x1", 0},
    {"420_q90", 96, 64, "-quality 90 -sample 2x2", 0},
    {"411_q90", 96, 64, "-quality 90 -sample 4x1", 0},
    {"440_q90", 96, 64, "-quality 90 -sample 1x2", 0},
    {"gray_q90", 96, 64, "-quality 90 -grayscale", 0},
    {"420_q50", 160, 120, "-quality 50", 0},
    {"420_q10", 160, 120, "-quality 10", 0},
    {"444_q100", 64, 64, "-quality 100 -sample 1x1", 0},
    {"420_optimize", 160, 120, "-quality 80 -optimize", 0},
    {"420_odd", 227, 149, "-quality 85 -sample 2x2", 0},
    {"422_odd", 227, 149, "-quality 85 -sample 2x1", 0},
    {"444_odd", 31, 17, "-quality 85 -sample 1x1", 0},
    {"411_odd", 53, 29, "-quality 85 -sample 4x1", 0},
    {"gray_odd", 13, 7, "-quality 85 -grayscale", 0},
    {"420_1x1", 1, 1, "-quality 85", 0},
    {"420_1x33", 1, 33, "-quality 85", 0},
    {"420_33x1", 33, 1, "-quality 85", 0},
    {"restart_1", 96, 64, "-quality 80 -restart 1B", 0},
    {"restart_3rows", 160, 120, "-quality 80 -restart 3", 0},
    {"restart_444", 96, 64, "-quality 80 -sample 1x1 -restart 5B", 0},
    {"prog_420", 160, 120, "-quality 85 -progressive", 0},
    {"prog_444", 96, 64, "-quality 85 -progressive -sample 1x1", 0},
    {"prog_422_odd", 227, 149, "-quality 85 -progressive -sample 2x1", 0},
    {"prog_411", 96, 64, "-quality 85 -progressive -sample 4x1", 0},
    {"prog_gray", 96, 64, "-quality 85 -progressive -grayscale", 0},
    {"prog_restart", 160, 120, "-quality 85 -progressive -restart 2B", 0},
    {"prog_q10", 160, 120, "-quality 10 -progressive", 0},
    {"rgb_q90", 96, 64, "-quality 90 -rgb", 0},
    {"rgb_prog_odd", 227, 149, "-quality 85 -rgb -progressive", 0},
    {"prog_1x1", 1, 1, "-quality 85 -progressive", 0},
    {"arithmetic", 64, 64, "-quality 85 -arithmetic", jpeg::JR_ARITHMETIC},
    {"prog_arithmetic", 64, 64, "-quality 85 -progressive -arithmetic", jpeg::JR_ARITHMETIC},
};

// 40 dB is a mean squared error of 255 * 255 / 10^4, about 6.5, or roughly 2.5 levels per channel.
constexpr double MIN_PSNR = 40.0;
constexpr int MAX_DIFF = 12;

bool read_file(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// A binary PGM or PPM as RGB.
bool parse_pnm(const std::string& s, uint64_t& w, uint64_t& h, std::vector<uint8_t>& rgb) {
    if (s.size() < 2 || s[0] != 'P' || (s[1] != '5' && s[1] != '6')) return false;
    int ch = s[1] == '6' ? 3 : 1;
    size_t i = 2;
    uint64_t vals[3];
    // The header holds width, height and the largest sample value, separated by any run of
    // whitespace.
    for (int k = 0; k < 3; k++) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) i++;
        uint64_t v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + uint64_t(s[i++] - '0');
        vals[k] = v;
    }
    // Exactly one whitespace byte ends the header. Skipping a run here would swallow leading
    // pixels whose value happens to be 10 or 32.
    i++;
    w = vals[0];
    h = vals[1];
    if (s.size() < i + w * h * ch) return false;
    rgb.resize(w * h * 3);
    // A grey sample is repeated into all three channels, so the comparison needs no separate path
    // for PGM.
    for (uint64_t p = 0; p < w * h; p++)
        for (int c = 0; c < 3; c++) rgb[p * 3 + c] = uint8_t(s[i + p * ch + (ch == 3 ? c : 0)]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: jpeg_djpeg_runner WORKDIR [--deviations FILE]\n");
        return 2;
    }
    std::string dir = argv[1];
    std::set<std::string> deviations;
    // The bound i + 1 < argc guarantees that the option has a file name after it; a trailing
    // --deviations is ignored.
    for (int i = 2; i + 1 < argc; i++) {
        if (std::string(argv[i]) != "--deviations") continue;
        std::ifstream f(argv[i + 1]);
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            // Keeps only the name, so a reason may follow it: "420_q10: too coarse" is stored as
            // "420_q10". Without a separator the whole line is taken.
            deviations.insert(line.substr(0, line.find_first_of(" \t:")));
        }
    }
    // Exit status 2 stands for a setup problem, 1 for failed cases.
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 2;
    if (std::system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") != 0) {
        std::fprintf(stderr, "cjpeg and djpeg are needed (libjpeg-turbo-progs)\n");
        return 2;
    }
    int passed = 0, failed = 0;
    for (const Case& c : CASES) {
        std::string base = dir + "/" + c.name;
        // The last argument depends on the size alone (96x64 gives 96 * 31 + 64 = 3040), so cases
        // of equal size ask for the same picture and differ only in their cjpeg options.
        std::vector<uint8_t> src = photo_like_rgb(c.w, c.h, uint32_t(c.w * 31 + c.h));
        {
            // The inner block destroys the stream, which flushes and closes the file before cjpeg
            // opens it.
            std::ofstream f(base + ".ppm", std::ios::binary);
            f << ppm_bytes(src, c.w, c.h);
        }
        // The options stay unquoted so that the shell splits them into words; the paths are
        // quoted.
        std::string cmd =
            std::string("cjpeg ") + c.args + " -outfile '" + base + ".jpg' '" + base + ".ppm' 2>/dev/null";
        std::string jpg;
        // An encoding failure counts as failed even for a listed deviation, because the continue
        // skips the deviation handling below.
        if (std::system(cmd.c_str()) != 0 || !read_file(base + ".jpg", jpg)) {
            std::printf("FAIL %s: cjpeg failed\n", c.name);
            failed++;
            continue;
        }
        Image img{};
        // A nonzero start value keeps a reason that was never written from reading as success.
        uint32_t reason = 99;
        bool ok = jpeg::decode_jpeg(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size(), img, reason);
        bool pass;
        char msg[256];
        if (c.reason != 0) {
            pass = !ok && reason == c.reason;
            std::snprintf(msg, sizeof msg, "%s: refused with reason %u (expected %u)", c.name, reason, c.reason);
        } else {
            std::string ref;
            uint64_t rw = 0, rh = 0;
            std::vector<uint8_t> rgb;
            std::string dcmd = "djpeg -pnm -outfile '" + base + ".ref.pnm' '" + base + ".jpg'";
            // The size check must come before the pixel loop, which indexes both buffers with the
            // reference's dimensions.
            if (!ok) {
                std::snprintf(msg, sizeof msg, "%s: decode refused, reason %u", c.name, reason);
                pass = false;
            } else if (std::system(dcmd.c_str()) != 0 || !read_file(base + ".ref.pnm", ref) ||
                       !parse_pnm(ref, rw, rh, rgb) || rw != img.width || rh != img.height) {
                std::snprintf(msg, sizeof msg, "%s: reference missing or of another size", c.name);
                pass = false;
            } else {
                int maxd = 0;
                double se = 0;
                // Our pixels take four bytes each, the reference three, hence the different
                // strides.
                for (uint64_t p = 0; p < rw * rh; p++) {
                    for (int k = 0; k < 3; k++) {
                        int d = std::abs(int(img.pixels[p * 4 + k]) - int(rgb[p * 3 + k]));
                        if (d > maxd) maxd = d;
                        se += double(d) * d;
                    }
                    // The reference has no alpha to compare with. Anything but opaque forces the
                    // difference to 255, which is beyond MAX_DIFF and fails the case.
                    if (img.pixels[p * 4 + 3] != 255) maxd = 255;
                }
                double mse = se / double(rw * rh * 3);
                // Identical pictures would divide by zero, so they report 99 dB.
                double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
                // Each limit catches what the other misses. One channel off by 100 in a 96x64
                // picture still gives about 50.8 dB, while every channel off by 3 stays under
                // MAX_DIFF but gives only 38.6 dB.
                pass = psnr >= MIN_PSNR && maxd <= MAX_DIFF;
                std::snprintf(msg, sizeof msg, "%s: %llux%llu max diff %d, PSNR %.2f dB", c.name,
                              (unsigned long long)rw, (unsigned long long)rh, maxd, psnr);
            }
        }
        png::image_free(img);
        bool listed = deviations.count(c.name) != 0;
        // Here pass is still the plain result of the comparison, so a listed case that passes
        // prints FAIL.
        if (listed) std::printf("%s %s%s\n", pass ? "FAIL" : "dev ", msg, pass ? " (listed as a deviation)" : "");
        else std::printf("%s %s\n", pass ? "ok  " : "FAIL", msg);
        // Flipped only after printing: a listed case that fails counts as passed, and one that
        // passes makes the run exit with 1.
        if (listed) pass = !pass;
        pass ? passed++ : failed++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
