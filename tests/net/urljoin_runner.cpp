// Reference resolution against RFC 3986 section 5.4 and Python's urljoin: each case's base is
// parsed, the reference resolved against it and the result written back; it passes when the text
// equals the expected answer, or when both refuse ("-").
//
//   urljoin_runner --deviations FILE CASES
//
// A deviation (a line "id reason") must fail: a listed case that passes is stale. Ends with
// "N passed, N failed".
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/url.h"

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

std::string resolve(const std::string& base, const std::string& ref) {
    Url b, r;
    url::url_new(b);
    url::url_new(r);
    auto B = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    if (!url::url_parse(B(base), base.size(), b)) return "- (base refused)";
    if (!url::url_parse_rel(&b, B(ref), ref.size(), r)) return "-";
    Buf out;
    mem::buf_init(out);
    url::url_write(r, out);
    std::string s(reinterpret_cast<char*>(out.ptr), out.len);
    mem::buf_free(out);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dev_path, cases_path;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--deviations" && i + 1 < argc)
            dev_path = argv[++i];
        else
            cases_path = a;
    }
    std::map<std::string, std::string> dev;
    if (!dev_path.empty()) {
        std::ifstream d(dev_path);
        std::string line;
        while (std::getline(d, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            std::string id;
            ls >> id;
            dev[id] = line;
        }
    }
    std::ifstream in(cases_path);
    if (!in) {
        std::printf("cannot read %s\n", cases_path.c_str());
        return 2;
    }
    int passed = 0, failed = 0, unlisted = 0, stale = 0, listed = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto f = split_tabs(line);
        if (f.size() != 4) continue;
        std::string got = resolve(f[1], f[2]);
        bool ok = got == f[3];
        bool is_dev = dev.count(f[0]) != 0;
        if (ok) {
            passed++;
            if (is_dev) {
                stale++;
                std::printf("STALE %s: %s + %s passes now\n", f[0].c_str(), f[1].c_str(), f[2].c_str());
            }
        } else {
            failed++;
            if (is_dev) {
                listed++;
            } else {
                unlisted++;
                std::printf("FAIL %s: %s + \"%s\" gives \"%s\", expected \"%s\"\n", f[0].c_str(), f[1].c_str(),
                            f[2].c_str(), got.c_str(), f[3].c_str());
            }
        }
    }
    std::printf("(%d failures are listed deviations)\n", listed);
    std::printf("%d passed, %d failed\n", passed, failed);
    return unlisted == 0 && stale == 0 ? 0 : 1;
}
