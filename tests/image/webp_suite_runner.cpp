// The WebP project's decoder test vectors: each file is decoded and the MD5 of its RGBA written
// as a PAM file (the suite's form) is compared with the reference decoder's. Lossless and lossy
// files alike must match exactly. Deviations (one file name a line with its reason, '#' comments)
// are expected to fail; a listed file that passes fails the run.
//
// Usage: webp_suite_runner [--deviations FILE] --md5 FILE [--md5 FILE ...] VECTOR.webp ...
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/md5.h"
#include "image/image.h"
#include "image/webp.h"

int main(int argc, char** argv) {
    std::map<std::string, std::string> expected;
    std::set<std::string> deviations;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if ((a == "--md5" || a == "--deviations") && i + 1 < argc) {
            std::ifstream f(argv[++i]);
            std::string line;
            while (std::getline(f, line)) {
                if (line.empty() || line[0] == '#') continue;
                if (a == "--deviations") {
                    deviations.insert(line.substr(0, line.find_first_of(" \t:")));
                    continue;
                }
                std::istringstream ss(line);
                std::string sum, name;
                ss >> sum >> name;
                const std::string tail = ".pam";
                if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                    expected[name.substr(0, name.size() - tail.size())] = sum;
            }
            continue;
        }
        files.push_back(a);
    }
    int passed = 0, failed = 0;
    for (const std::string& path : files) {
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string data = ss.str();
        auto it = expected.find(name);
        std::string msg;
        bool pass = false;
        Image img{};
        bool ok = webp::decode_webp(reinterpret_cast<const uint8_t*>(data.data()), data.size(), img);
        if (it == expected.end()) {
            msg = "no reference checksum";
        } else if (!ok) {
            msg = "refused, reason " + std::to_string(webp::webp_reason());
        } else {
            std::string pam = "P7\nWIDTH " + std::to_string(img.width) + "\nHEIGHT " + std::to_string(img.height) +
                              "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
            pam.append(reinterpret_cast<const char*>(img.pixels), img.width * img.height * 4);
            std::string sum = md5_hex(reinterpret_cast<const uint8_t*>(pam.data()), pam.size());
            pass = sum == it->second;
            msg = std::to_string(img.width) + "x" + std::to_string(img.height) + (pass ? " matches" : " differs: " + sum);
        }
        png::image_free(img);
        bool listed = deviations.count(name) != 0;
        if (listed) std::printf("%s %s: %s%s\n", pass ? "FAIL" : "dev ", name.c_str(), msg.c_str(),
                                pass ? " (listed as a deviation)" : "");
        else std::printf("%s %s: %s\n", pass ? "ok  " : "FAIL", name.c_str(), msg.c_str());
        if (listed) pass = !pass;
        pass ? passed++ : failed++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
