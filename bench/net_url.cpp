// Address parsing and reference resolution, per address, over the bases and references of the
// urljoin differential (tests/data/net/urljoin_cases.txt) and a few long real-world addresses.
#include <benchmark/benchmark.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "net/url.h"

namespace {

// absolute holds each base once plus the long addresses; relative keeps every base and reference
// pair in file order, repeats included.
struct Cases {
    std::vector<std::string> absolute;
    std::vector<std::pair<std::string, std::string>> relative;
};

// The function-local static is filled on the first call, so the file is read once and both
// benchmarks share the result. They call this before their timed loops, which keeps the reading
// out of the figures.
const Cases& cases() {
    static Cases c = [] {
        Cases k;
        std::ifstream in(std::string(TAMREL_SOURCE_DIR) + "/tests/data/net/urljoin_cases.txt");
        std::string line;
        std::set<std::string> bases;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            // Fields are split at tabs: the first is skipped, the second is the base, the third
            // the reference. For "n, B, R, x" with tabs as separators, a=1, b=3 and e=5 give "B"
            // and "R". Without a third tab e is npos, and the reference runs to the end of the
            // line.
            size_t a = line.find('\t'), b = line.find('\t', a + 1), e = line.find('\t', b + 1);
            std::string base = line.substr(a + 1, b - a - 1), ref = line.substr(b + 1, e - b - 1);
            bases.insert(base);
            k.relative.emplace_back(base, ref);
        }
        k.absolute.assign(bases.begin(), bases.end());
        k.absolute.push_back("https://www.example.org/search/results/page?q=tamrel+vorin&lang=de&start=20#top");
        k.absolute.push_back("http://user:pw@shop.example.co.uk:8080/a/b/../c/./d/items.html?id=123&sort=price");
        k.absolute.push_back("https://cdn.example.net/assets/v2.14.3/js/vendor/framework.min.js?v=abcdef0123456789");
        return k;
    }();
    return c;
}

void BM_UrlParse(benchmark::State& state) {
    const Cases& c = cases();
    Url u;
    url::url_new(u);
    for (auto _ : state) {
        for (const std::string& s : c.absolute) {
            int ok = url::url_parse(reinterpret_cast<const uint8_t*>(s.data()), s.size(), u);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.absolute.size()));
}
BENCHMARK(BM_UrlParse);

void BM_UrlResolve(benchmark::State& state) {
    const Cases& c = cases();
    // Bases are parsed ahead of the loop, so only resolution is timed. bases[i] belongs to
    // relative[i], and the vector gets its full size at once, so no later growth moves its
    // elements.
    std::vector<Url> bases(c.relative.size());
    for (size_t i = 0; i < c.relative.size(); i++) {
        url::url_new(bases[i]);
        (void)url::url_parse(reinterpret_cast<const uint8_t*>(c.relative[i].first.data()), c.relative[i].first.size(),
                             bases[i]);
    }
    Url out;
    url::url_new(out);
    for (auto _ : state) {
        for (size_t i = 0; i < c.relative.size(); i++) {
            const std::string& ref = c.relative[i].second;
            int ok = url::url_parse_rel(&bases[i], reinterpret_cast<const uint8_t*>(ref.data()), ref.size(), out);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.relative.size()));
}
BENCHMARK(BM_UrlResolve);

}  // namespace
