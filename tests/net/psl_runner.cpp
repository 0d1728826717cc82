// The public suffix list's own test cases (test_psl.txt: checkPublicSuffix(host, registrable
// domain) lines, null for none) against a list file. A host's registrable domain is the host from
// psl_registrable_start on when psl_suffix_start is above 0, compared with A-Z folded.
//
//   psl_runner --deviations FILE LIST TESTS      (ends with "N passed, N failed")
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "net/psl.h"

namespace {

// The next argument of a checkPublicSuffix call: a quoted text, or null (absent).
bool argument(const std::string& line, size_t& pos, bool& is_null, std::string& out) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '(')) pos++;
    if (line.compare(pos, 4, "null") == 0) {
        is_null = true;
        pos += 4;
        return true;
    }
    if (pos >= line.size() || line[pos] != '\'') return false;
    size_t end = line.find('\'', pos + 1);
    if (end == std::string::npos) return false;
    is_null = false;
    out = line.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    return true;
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dev_path, list, tests;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--deviations" && i + 1 < argc)
            dev_path = argv[++i];
        else if (list.empty())
            list = a;
        else
            tests = a;
    }
    std::set<std::string> dev;
    std::ifstream d(dev_path);
    std::string line;
    while (std::getline(d, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        dev.insert(line.substr(0, tab));
    }
    Psl p;
    psl::psl_new(p);
    if (!psl::psl_init(p, list.c_str())) {
        std::printf("cannot load %s\n", list.c_str());
        return 2;
    }
    std::ifstream in(tests);
    int passed = 0, failed = 0, bad = 0, listed = 0;
    while (std::getline(in, line)) {
        size_t pos = line.find("checkPublicSuffix(");
        if (pos != 0) continue;  // commented out or no case
        pos += 17;
        bool host_null = false, want_null = false;
        std::string host, want;
        if (!argument(line, pos, host_null, host) || !argument(line, pos, want_null, want)) continue;
        std::string got = "null";
        if (!host_null) {
            auto h = reinterpret_cast<const uint8_t*>(host.data());
            if (psl::psl_suffix_start(p, h, host.size()) > 0)
                got = lowered(host.substr(psl::psl_registrable_start(p, h, host.size())));
        }
        std::string expect = want_null ? "null" : lowered(want);
        std::string key = host_null ? "null" : host;
        bool is_dev = dev.count(key) != 0;
        if (got == expect) {
            passed++;
            if (is_dev) {
                bad++;
                std::printf("STALE %s passes now\n", key.c_str());
            }
        } else {
            failed++;
            if (is_dev) {
                listed++;
            } else {
                bad++;
                std::printf("FAIL %s gives %s, expected %s\n", key.c_str(), got.c_str(), expect.c_str());
            }
        }
    }
    psl::psl_free(p);
    std::printf("(%d failures are listed deviations)\n", listed);
    std::printf("%d passed, %d failed\n", passed, failed);
    return bad == 0 ? 0 : 1;
}
