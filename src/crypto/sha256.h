// SHA-256 (FIPS 180-4), incremental over a caller-owned context; the SHA extensions when present.
#pragma once
#include <cstdint>

struct Sha256Ctx {
    uint64_t h[8];   // H0..H7, each below 2^32
    uint64_t k[64];  // round constants, copied into every context
    uint8_t block[64];
    uint64_t buffered;
    uint64_t total;
    uint8_t use_ni;
};

namespace sha256 {

constexpr uint64_t DIGEST = 32;
constexpr uint64_t BLOCK = 64;

Sha256Ctx& sha256_new(Sha256Ctx& c);
Sha256Ctx& sha256_new_soft(Sha256Ctx& c);
void sha256_update(Sha256Ctx& c, const uint8_t* data, uint64_t len);
void sha256_final(Sha256Ctx& c, uint8_t* out);
void sha256(const uint8_t* data, uint64_t len, uint8_t* out);
void sha256_soft(const uint8_t* data, uint64_t len, uint8_t* out);
void sha256_blocks(Sha256Ctx& c, const uint8_t* data, uint64_t count);
void sha256_block(Sha256Ctx& c, const uint8_t* block);
void k_table(uint64_t* dst);
inline uint32_t rotr32(uint32_t x, uint32_t n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }

}  // namespace sha256
