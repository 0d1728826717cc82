// Renders every SVG file of tests/svg/files with the renderer and with rsvg-convert (the reference,
// run as a program) and compares the pixels within each file's tolerance. Files whose features the
// renderer leaves out on purpose are listed in svg/deviations.txt and not compared. Prints one line
// per file and "N passed, N failed".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "svg/image_svg.h"
#include "image/png.h"
#include "text/metrics.h"

namespace {

const char* DIR = "tests/svg/files";
const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int SCHWELLE = 48;  // a channel off by more than this makes the pixel differ

struct Grenze {
    double schlecht_prozent;
    double mittel;
};

// Splits each line at its first space only, so "a.svg 0.5 2" gives the key "a.svg" with the value
// "0.5 2". A line without a space gets an empty value, a repeated key keeps its last line, and a
// file that can't be opened yields an empty map, not an error.
std::map<std::string, std::string> lies_liste(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find(' ');
        out[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return out;
}

// rsvg-convert's rendering as straight RGBA; false when it could not be run.
bool referenz(const std::string& file, int zoom, int& w, int& h, std::vector<uint8_t>& px) {
    std::string cmd = "rsvg-convert --format=png --zoom=" + std::to_string(zoom) + " '" + file +
                      "' | python3 tests/image/png_rgba.py";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return false;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) data.append(buf, n);
    // The status of a shell pipe is that of its last command, here the Python script.
    if (pclose(p) != 0) return false;
    // The data is a text line "width height", then the raw pixels from the byte after the newline.
    // The size check below catches cut-off output: a 2 x 3 image must bring exactly 24 bytes.
    size_t nl = data.find('\n');
    if (nl == std::string::npos || sscanf(data.c_str(), "%d %d", &w, &h) != 2) return false;
    px.assign(data.begin() + long(nl) + 1, data.end());
    return px.size() == size_t(w) * size_t(h) * 4;
}

// Multiplies the colours by alpha, rounding to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
// A fully transparent pixel becomes 0 0 0 0, so a colour nobody can see doesn't count as a
// difference.
void premul(std::vector<uint8_t>& px) {
    for (size_t i = 0; i < px.size(); i += 4)
        for (int c = 0; c < 3; c++) px[i + c] = uint8_t((px[i + c] * px[i + 3] + 127) / 255);
}

}  // namespace

TEST(SvgRsvg, RendersLikeTheReference) {
    if (system("command -v rsvg-convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
    std::string font_bytes;
    ASSERT_TRUE(read_file(FONT, font_bytes));
    static FontSet fonts;
    metrics::fontset_new(fonts);
    ASSERT_TRUE(metrics::fontset_load(fonts, reinterpret_cast<const uint8_t*>(font_bytes.data()), font_bytes.size()));

    auto abweichungen = lies_liste(std::string(DIR) + "/deviations.txt");
    auto grenzen_text = lies_liste(std::string(DIR) + "/tolerances.txt");
    std::map<std::string, Grenze> grenzen;
    for (auto& [k, v] : grenzen_text) {
        Grenze g{};
        // Numbers missing from a line stay 0, which demands an exact match for that limit.
        std::istringstream(v) >> g.schlecht_prozent >> g.mittel;
        grenzen[k] = g;
    }
    // Without this entry, the lookup of "default" below would quietly insert limits of 0.
    ASSERT_TRUE(grenzen.count("default"));
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(DIR))
        if (e.path().extension() == ".svg") files.push_back(e.path().filename().string());
    // The directory order is unspecified; sorting keeps the printed report the same between runs.
    std::sort(files.begin(), files.end());
    // Files also compared enlarged, as the image store renders small images: "name@3x".
    for (auto& [k, v] : lies_liste(std::string(DIR) + "/zoom.txt")) files.push_back(k + "@" + v + "x");
    const char* dump = getenv("TAMREL_SVG_DUMP");
    int passed = 0, failed = 0;
    for (const std::string& name : files) {
        // Looked up by the full name, so listing "a.svg" doesn't exempt "a.svg@3x"; that needs its
        // own line.
        if (abweichungen.count(name)) {
            printf("LISTED %s: %s\n", name.c_str(), abweichungen[name].c_str());
            continue;
        }
        size_t at = name.find('@');
        std::string path = std::string(DIR) + "/" + name.substr(0, at);
        // For "a.svg@3x", atoi reads 3 and stops at the x. Text that is no number gives 0, which
        // the check on zoom below turns into a failure.
        int zoom = at == std::string::npos ? 1 : std::atoi(name.c_str() + at + 1);
        int w = 0, h = 0;
        std::vector<uint8_t> ref;
        std::string bytes;
        // The reference runs first because its width and height are the size the renderer is then
        // asked for.
        bool ok = zoom >= 1 && referenz(path, zoom, w, h, ref) && read_file(path, bytes);
        // Zeroed because the failure branch frees it even when the chain stopped before rendering.
        Image img{};
        ok = ok && image::svg_zu_bild_gross(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img, &fonts,
                                            uint64_t(w), uint64_t(h)) == 1 &&
             img.width == uint64_t(w) && img.height == uint64_t(h);
        if (!ok) {
            printf("FAIL %s: not rendered\n", name.c_str());
            failed++;
            png::image_free(img);
            continue;
        }
        std::vector<uint8_t> ours(img.pixels, img.pixels + size_t(w) * size_t(h) * 4);
        png::image_free(img);
        premul(ours);
        premul(ref);
        if (dump != nullptr) {
            std::string base = std::string(dump) + "/" + name;
            (void)png::write_ppm((base + ".ours.ppm").c_str(), ours.data(), w, h, int64_t(w) * 4);
            (void)png::write_ppm((base + ".rsvg.ppm").c_str(), ref.data(), w, h, int64_t(w) * 4);
        }
        uint64_t bad = 0;
        double sum = 0;
        // A pixel counts once, by its worst channel: an error of 48 still passes, 49 makes it bad.
        // The sum collects small errors everywhere, which the pixel count alone would miss.
        for (size_t i = 0; i < ours.size(); i += 4) {
            int worst = 0;
            for (int c = 0; c < 4; c++) {
                int d = std::abs(int(ours[i + c]) - int(ref[i + c]));
                sum += d;
                worst = std::max(worst, d);
            }
            if (worst > SCHWELLE) bad++;
        }
        double pct = 100.0 * double(bad) / (double(w) * h);
        double mean = sum / double(ours.size());
        std::string datei = name.substr(0, at);
        // Enlarged renderings share the limits of their plain file, as the key has no "@3x".
        Grenze g = grenzen.count(datei) ? grenzen[datei] : grenzen["default"];
        bool pass = pct <= g.schlecht_prozent && mean <= g.mittel;
        printf("%s %s: %.3f%% pixels differ (at most %.2f%%), mean difference %.3f (at most %.2f)\n",
               pass ? "PASS" : "FAIL", name.c_str(), pct, g.schlecht_prozent, mean, g.mittel);
        (pass ? passed : failed)++;
    }
    printf("%d passed, %d failed\n", passed, failed);
    EXPECT_EQ(failed, 0);
}
