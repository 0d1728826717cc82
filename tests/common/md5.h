// MD5 (RFC 1321) of a byte string as 32 lowercase hex digits, for comparing decoded images with
// published checksums.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Hashes the full 64-byte blocks straight from `data`, then copies the remainder into a padded
// tail of one or two blocks.
inline std::string md5_hex(const uint8_t* data, uint64_t len) {
    static const uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const uint32_t R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Folds one 64-byte block into `h`. The words are put together byte by byte, lowest first, so
    // neither the alignment of `p` nor the host's byte order matters.
    auto block = [&](const uint8_t* p) {
        uint32_t m[16];
        for (int i = 0; i < 16; i++)
            m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
                   uint32_t(p[i * 4 + 3]) << 24;
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; i++) {
            uint32_t f;
            int g;
            // `f` mixes the state and `g` picks the message word; each group of 16 steps visits
            // the words in its own order. Step 16 takes word (5 * 16 + 1) % 16 = 1, step 17 word
            // 6.
            if (i < 16) f = (b & c) | (~b & d), g = i;
            else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
            else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
            else f = c ^ (b | ~d), g = (7 * i) % 16;
            uint32_t t = d;
            d = c;
            c = b;
            uint32_t x = a + f + K[i] + m[g];
            // A left rotation. The amounts in R lie between 4 and 23, so neither shift reaches 32,
            // which would be undefined.
            b = b + ((x << R[i]) | (x >> (32 - R[i])));
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    };
    uint64_t i = 0;
    for (; i + 64 <= len; i += 64) block(data + i);
    // Room for two blocks, since up to 63 remaining bytes, the 0x80 marker and the length may not
    // fit in one. The zeros serve as padding.
    uint8_t tail[128] = {};
    uint64_t rest = len - i;
    std::memcpy(tail, data + i, rest);
    tail[rest] = 0x80;
    // A remainder of 55 gives 55 + 1 + 8 = 64 and one block; 56 needs a second.
    uint64_t tl = rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = len * 8;
    // The length in bits fills the last eight bytes, lowest byte first.
    for (int k = 0; k < 8; k++) tail[tl - 8 + k] = uint8_t(bits >> (8 * k));
    block(tail);
    if (tl == 128) block(tail + 64);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int k = 0; k < 4; k++)
        for (int b = 0; b < 4; b++) {
            // Bytes come out lowest first, but each byte's high digit first: a word 0x67452301
            // prints as 01234567.
            uint8_t v = uint8_t(h[k] >> (8 * b));
            out += hex[v >> 4];
            out += hex[v & 15];
        }
    return out;
}
