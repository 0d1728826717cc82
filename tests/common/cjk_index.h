// The Encoding Standard's CJK index files (tools/data/encoding, read from the source root) as
// pointer -> code point tables, for the tests that check the decoders and generated tables.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cjk_index {

// A pointer the index file leaves out.
inline constexpr uint32_t NONE = 0xFFFFFFFF;

inline std::vector<uint32_t> read_index(const std::string& file, size_t count) {
    std::vector<uint32_t> v(count, NONE);
    std::ifstream in("tools/data/encoding/" + file);
    EXPECT_TRUE(in.good()) << file << " not found; tests run from the source root";
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        size_t p;
        std::string hex;
        if (!(ls >> p >> hex)) continue;
        if (p < count) v[p] = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    }
    return v;
}

inline const std::vector<uint32_t>& jis0208() {
    static auto v = read_index("index-jis0208.txt", 11280);
    return v;
}
inline const std::vector<uint32_t>& jis0212() {
    static auto v = read_index("index-jis0212.txt", 8836);
    return v;
}
inline const std::vector<uint32_t>& euckr() {
    static auto v = read_index("index-euc-kr.txt", 23940);
    return v;
}
inline const std::vector<uint32_t>& big5() {
    static auto v = read_index("index-big5.txt", 19782);
    return v;
}

}  // namespace cjk_index
