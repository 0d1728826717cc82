// UTF-8 to and from code points for test fixtures and conformance runners. Malformed input is not
// diagnosed: a truncated sequence ends at the end of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline void put_utf8(std::string& s, uint32_t c) {
    if (c < 0x80) s += char(c);
    else if (c < 0x800) { s += char(0xC0 | (c >> 6)); s += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { s += char(0xE0 | (c >> 12)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
    else { s += char(0xF0 | (c >> 18)); s += char(0x80 | ((c >> 12) & 0x3F)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
}

// Calls `put(code point)` for each sequence of `s`.
template <class Put>
void each_utf8(const std::string& s, Put put) {
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        uint32_t c;
        int n;
        if (b < 0x80) { c = b; n = 1; }
        else if (b < 0xE0) { c = b & 0x1F; n = 2; }
        else if (b < 0xF0) { c = b & 0x0F; n = 3; }
        else { c = b & 0x07; n = 4; }
        for (int k = 1; k < n && i + k < s.size(); k++) c = (c << 6) | (uint8_t(s[i + k]) & 0x3F);
        put(c);
        i += n;
    }
}

inline std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    each_utf8(s, [&](uint32_t c) { out += char32_t(c); });
    return out;
}

inline std::vector<uint32_t> cps_of(const std::string& s) {
    std::vector<uint32_t> out;
    each_utf8(s, [&](uint32_t c) { out.push_back(c); });
    return out;
}
