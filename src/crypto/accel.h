// The x86 instruction paths: SHA-256 on the SHA extensions, AES-128 on AES-NI, GHASH on PCLMULQDQ,
// ChaCha20 and Poly1305 on SSSE3 and AVX2.
// Each routine carries its own target attribute; callers reach them only after the gates below.
#pragma once
#include <cstdint>

namespace accel {

// The gate rule: the first feature bit must be set, then a fresh word must have SSSE3.
bool gate_from(uint32_t first_word, uint32_t second_word, uint32_t bit);
bool accel_sha();
bool accel_aes();
// AES-NI with SSSE3 and PCLMULQDQ: the carry-less GHASH of the GCM fast path.
bool accel_clmul();

// SSSE3 alone, and AVX2 with the system saving its registers: the ChaCha20-Poly1305 paths.
bool accel_ssse3();
bool accel_avx2();
// AVX-512F besides: sixteen-block ChaCha20; with VL the eight-block one takes the rotate
// instruction and Poly1305 thirty-two registers.
bool accel_avx512f();
bool accel_avx512vl();

void sha256_ni_blocks(uint32_t state[8], const uint8_t* data, uint64_t count);

void aes128_ni_encrypt_block(const uint8_t* round_keys, const uint8_t* in, uint8_t* out);
void inv_schedule(const uint8_t* round_keys, uint8_t* out);
void aes128_ni_cbc_encrypt(const uint8_t* round_keys, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out);
void aes128_ni_cbc_decrypt(const uint8_t* round_keys, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out);
void aes128_ni_cfb8_encrypt(const uint8_t* round_keys, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out);
void aes128_ni_cfb8_decrypt(const uint8_t* round_keys, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out);

// Register helpers of the CFB8 routines.
struct Reg16 {
    uint8_t b[16];
};
Reg16 shift_reg(const uint8_t* reg, uint8_t byte);
inline uint8_t ld8(const uint8_t* p, uint64_t i) { return p[i]; }
inline void st8(uint8_t* p, uint64_t i, uint8_t v) { p[i] = v; }

// GCM fast path. Blocks and H values are kept byte-reversed (bit 0 of the field element lowest).
// hpow receives H^1 .. H^8, 16 bytes each.
void ghash_clmul_powers(const uint8_t h[16], uint8_t hpow[128]);
// Folds the whole 16-byte blocks of data into y (16 bytes, GCM byte order).
void ghash_clmul(const uint8_t hpow[128], uint8_t y[16], const uint8_t* data, uint64_t len);
// GCTR with AES-NI from the counter block ctr (left unchanged), eight blocks at a time.
void aes128_ni_ctr(const uint8_t* round_keys, const uint8_t ctr[16], const uint8_t* in, uint64_t len, uint8_t* out);

// ChaCha20 from the sixteen state words st (word 12 ignored) and counter, over whole groups of
// four (SSSE3) or eight (AVX2) blocks of in; counter is advanced past them. Answers the bytes done.
uint64_t chacha_blocks4(const uint32_t st[16], uint32_t& counter, const uint8_t* in, uint8_t* out, uint64_t len);
uint64_t chacha_blocks8(const uint32_t st[16], uint32_t& counter, const uint8_t* in, uint8_t* out, uint64_t len);
uint64_t chacha_blocks16(const uint32_t st[16], uint32_t& counter, const uint8_t* in, uint8_t* out, uint64_t len);
uint64_t chacha_blocks8_vl(const uint32_t st[16], uint32_t& counter, const uint8_t* in, uint8_t* out, uint64_t len);
// Poly1305 over the whole 64-byte groups of m (every block with the 2^128 bit) into the
// accumulator h with key r, both in 26-bit limbs; answers the bytes done.
uint64_t poly_blocks4(uint64_t h[5], const uint64_t r[5], const uint8_t* m, uint64_t len);
uint64_t poly_blocks4_vl(uint64_t h[5], const uint64_t r[5], const uint8_t* m, uint64_t len);

}  // namespace accel
