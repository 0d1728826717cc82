// Hex helpers and a small deterministic byte source for the crypto tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Converts between hex text and bytes, and supplies a repeatable stream of test bytes; hex writes
// lower case, so expected strings compared with it must be lower case too.
inline std::vector<uint8_t> unhex(const std::string& s) {
    std::vector<uint8_t> v;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int hi = -1;
    for (char c : s) {
        int n = nib(c);
        // Anything that is not a hex digit is skipped, even between the two halves of a byte. A
        // digit left over at the end is dropped: "abc" gives the single byte ab.
        if (n < 0) continue;
        if (hi < 0) {
            hi = n;
        } else {
            v.push_back(uint8_t(hi << 4 | n));
            hi = -1;
        }
    }
    return v;
}

inline std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}
inline std::string hex(const std::vector<uint8_t>& v) { return hex(v.data(), v.size()); }

// xorshift bytes: the same sequence on every run.
struct TestRng {
    // Must start nonzero: shifts and xors of zero stay zero, so every byte would be 0.
    uint64_t s;
    uint8_t byte() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint8_t(s >> 24);
    }
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = byte();
        return v;
    }
};
