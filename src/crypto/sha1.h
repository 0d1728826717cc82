// SHA-1 (FIPS 180-4), kept for certificate signatures and HMAC-SHA-1.
#pragma once
#include <cstdint>

struct Sha1Ctx {
    // State words stay below 2^32 despite the wider slots, as sha1_block truncates each sum before
    // storing it.
    uint64_t h[5];
    uint8_t block[64];
    // Bytes waiting in block, 0 to 63 between calls.
    uint64_t buffered;
    uint64_t total;
};

namespace sha1 {

Sha1Ctx& sha1_new(Sha1Ctx& c);
void sha1_update(Sha1Ctx& c, const uint8_t* data, uint64_t len);
void sha1_final(Sha1Ctx& c, uint8_t* out);
void sha1(const uint8_t* data, uint64_t len, uint8_t* out);
void sha1_block(Sha1Ctx& c, const uint8_t* block);
// Zero is split off because shifting a 32-bit value by 32 is undefined.
inline uint32_t rotl32(uint32_t x, uint32_t n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }

}  // namespace sha1
