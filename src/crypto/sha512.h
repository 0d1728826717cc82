// SHA-512 and SHA-384 (FIPS 180-4) through one caller-owned context type.
#pragma once
#include <cstdint>

struct Sha512Ctx {
    uint64_t h[8];
    uint64_t k[80];
    uint8_t block[128];
    uint64_t buffered;
    uint64_t total;
    uint64_t out_len;  // 64 for SHA-512, 48 for SHA-384
};

namespace sha512 {

Sha512Ctx& sha512_new(Sha512Ctx& c);
Sha512Ctx& sha384_new(Sha512Ctx& c);
void sha512_update(Sha512Ctx& c, const uint8_t* data, uint64_t len);
void sha512_final(Sha512Ctx& c, uint8_t* out);
void sha512(const uint8_t* data, uint64_t len, uint8_t* out);
void sha384(const uint8_t* data, uint64_t len, uint8_t* out);
void sha512_block(Sha512Ctx& c, const uint8_t* block);
void k_table(uint64_t* dst);
inline uint64_t rotr64(uint64_t x, uint32_t n) { return n == 0 ? x : (x >> n) | (x << (64 - n)); }

}  // namespace sha512
