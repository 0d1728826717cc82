// Decodes every PngSuite file and compares its RGBA with the expected pixels (CRC-32 and length
// from expected.txt); the corrupt files must be refused. Ends with "N passed, N failed"; fails
// on any difference except the deliberate deviations named (one file name a line, # comments) in
// the file given with --deviations.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "common/files.h"
#include "compress/deflate.h"
#include "image/png.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "--deviations") {
        std::fprintf(stderr, "usage: pngsuite_check --deviations FILE DIR\n");
        return 2;
    }
    std::set<std::string> deviations;
    {
        std::ifstream f(argv[2]);
        std::string line;
        while (std::getline(f, line))
            if (!line.empty() && line[0] != '#') deviations.insert(line);
    }
    const std::string dir = argv[3];
    std::ifstream ex(dir + "/expected.txt");
    if (!ex) {
        std::fprintf(stderr, "no %s/expected.txt\n", dir.c_str());
        return 2;
    }
    int passed = 0, failed = 0, deviating = 0;
    std::string line;
    while (std::getline(ex, line)) {
        std::istringstream ls(line);
        std::string name, what, crc_hex;
        ls >> name >> what >> crc_hex;
        std::string bytes;
        if (!read_file(dir + "/" + name + ".png", bytes)) {
            std::printf("FAIL %s: cannot read\n", name.c_str());
            failed++;
            continue;
        }
        Image img{};
        const uint32_t ok = png::decode_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img);
        std::string why;
        if (what == "refused") {
            if (ok) why = "decoded, but the file is corrupt";
        } else if (!ok) {
            why = "refused";
        } else {
            const uint64_t n = img.width * img.height * 4;
            const uint32_t crc = deflate::crc32(img.pixels, n);
            if (std::to_string(n) != what) why = "size differs";
            else if (crc != std::stoul(crc_hex, nullptr, 16)) why = "pixels differ";
        }
        png::image_free(img);
        const bool listed = deviations.count(name) != 0;
        if (why.empty()) {
            passed++;
            if (listed) std::printf("  %s: listed as a deviation but agrees now\n", name.c_str());
        } else if (listed) {
            deviating++;
        } else {
            failed++;
            std::printf("FAIL %s: %s\n", name.c_str(), why.c_str());
        }
    }
    std::printf("%d passed, %d failed (%d listed deviations)\n", passed, failed, deviating);
    return failed == 0 ? 0 : 1;
}
