// ChaCha20, Poly1305 and their AEAD construction (RFC 8439).
#pragma once
#include <cstdint>

// Five 26-bit limbs span 130 bits, the width of the Poly1305 prime 2^130 - 5. In 64-bit storage a
// product of two 26-bit limbs takes 52 bits, so several can be summed before a carry is due.
struct Poly1305State {
    uint64_t r[5];  // clamped r, 26-bit limbs
    uint64_t h[5];  // accumulator, 26-bit limbs (a limb may exceed 26 bits between carries)
    uint64_t pad[4];
    uint8_t buf[16];
    uint64_t leftover;
};

namespace chacha {

void chacha20_block(const uint8_t* key, const uint8_t* nonce, uint32_t counter, uint8_t* out);
void chacha20(const uint8_t* key, const uint8_t* nonce, uint32_t counter, const uint8_t* in, uint64_t len,
              uint8_t* out);
// The portable forms, one block at a time and 64-bit limbs: the reference of the vector paths.
void chacha20_soft(const uint8_t* key, const uint8_t* nonce, uint32_t counter, const uint8_t* in, uint64_t len,
                   uint8_t* out);
void poly_update_soft(Poly1305State& st, const uint8_t* data, uint64_t len);
void aead_seal_soft(const uint8_t* key, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* pt,
                    uint64_t pt_len, uint8_t* out);
void poly_init(Poly1305State& st, const uint8_t* key);
void poly_block(Poly1305State& st, const uint8_t* block, uint32_t hibit);
void poly_update(Poly1305State& st, const uint8_t* data, uint64_t len);
void poly_final(Poly1305State& st, uint8_t* tag);
void poly1305(const uint8_t* key, const uint8_t* msg, uint64_t len, uint8_t* tag);
void pad16(Poly1305State& st, uint64_t len);
void mac_it(const uint8_t* otk, const uint8_t* ad, uint64_t ad_len, const uint8_t* ct, uint64_t ct_len, uint8_t* tag);
void aead_seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* pt,
               uint64_t pt_len, uint8_t* out);
// The return value carries the verdict, so [[nodiscard]] makes the compiler warn a caller that
// drops it.
[[nodiscard]] bool aead_open(const uint8_t* key, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
                             const uint8_t* in, uint64_t in_len, uint8_t* out);
bool tag_equal(const uint8_t* a, const uint8_t* b, uint64_t len);
void quarter(uint32_t* s, int a, int b, int c, int d);
// n must be below 32. Zero has its own case because x >> 32 on a 32-bit value is undefined.
inline uint32_t rotl32(uint32_t x, uint32_t n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }
// Reads byte by byte, so p + off needs no alignment. Each byte is widened before its shift: as a
// promoted int, a byte of 0x80 or more shifted by 24 would reach the sign bit. Bytes 01 02 03 04
// give 0x04030201.
inline uint32_t le32(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}
inline void put_le32(uint8_t* p, uint64_t off, uint32_t v) {
    for (int i = 0; i < 4; i++) p[off + i] = uint8_t(v >> (8 * i));
}
// The lowest byte goes first whatever the host's byte order: v = 0x0102 stores 02 01 and six
// zeros.
inline void put_le64(uint8_t* p, uint64_t off, uint64_t v) {
    for (int i = 0; i < 8; i++) p[off + i] = uint8_t(v >> (8 * i));
}

}  // namespace chacha
