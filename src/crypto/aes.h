// AES-128 (FIPS 197) with CBC and CFB8 (SP 800-38A): portable table rounds and the AES-NI path.
#pragma once
#include <cstdint>

struct AesCtx {
    uint8_t round_keys[176];
    uint8_t sbox[256];
    uint8_t inv_sbox[256];
    uint8_t mul2[256];
    uint8_t mul3[256];
    uint8_t mul9[256];
    uint8_t mul11[256];
    uint8_t mul13[256];
    uint8_t mul14[256];
    uint8_t use_ni;
};

namespace aes {

AesCtx& aes128_new(AesCtx& c, const uint8_t* key);
AesCtx& aes128_new_soft(AesCtx& c, const uint8_t* key);
void sbox_table(uint8_t* dst);
uint8_t gmul(uint8_t a, uint8_t b);
void add_round_key(uint8_t* state, const uint8_t* round_keys, uint32_t n);

void aes_encrypt_block_soft(const AesCtx& c, const uint8_t* in, uint8_t* out);
void aes_decrypt_block(const AesCtx& c, const uint8_t* in, uint8_t* out);
void aes_encrypt_block(const AesCtx& c, const uint8_t* in, uint8_t* out);

// CBC: false, with nothing written and the IV unchanged, for a length that is not a multiple of 16.
[[nodiscard]] bool aes_cbc_encrypt(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out);
[[nodiscard]] bool aes_cbc_decrypt(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out);
[[nodiscard]] bool aes_cbc_encrypt_soft(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out);
[[nodiscard]] bool aes_cbc_decrypt_soft(const AesCtx& c, uint8_t* iv, const uint8_t* in, uint64_t len, uint8_t* out);
void aes_cfb8_encrypt(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out);
void aes_cfb8_decrypt(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out);
void aes_cfb8_encrypt_soft(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out);
void aes_cfb8_decrypt_soft(const AesCtx& c, uint8_t* reg, const uint8_t* in, uint64_t len, uint8_t* out);

}  // namespace aes
