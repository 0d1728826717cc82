// Reads a fuzzer's input as numbers for the drawing targets: bytes, words, and coordinates that
// are mostly on a grid of 1/16 px around a small surface, now and then any bit pattern (NaN,
// infinities, huge values). Past the end of the input every read answers 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzReader {
    const uint8_t* p;
    size_t n;
    uint8_t u8() {
        if (n == 0) return 0;
        n--;
        return *p++;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v = v << 8 | u8();
        return v;
    }
    int64_t i64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) v = v << 8 | u8();
        return int64_t(v);
    }
    // Any bit pattern when the first byte is below raw_below (of 256), else a grid value.
    double num(uint8_t raw_below = 12) {
        if (u8() < raw_below) {
            uint64_t bits = uint64_t(i64());
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        int16_t v = int16_t(uint16_t(u8()) << 8 | u8());
        return double(v) / 16.0;
    }
};
