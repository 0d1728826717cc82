// RSA signature verification (RFC 8017): RSASSA-PKCS1-v1_5 and RSASSA-PSS with a public key.
// Keys and signatures are big-endian byte strings; hashes are named by number
// (1 SHA-1, 2 SHA-256, 3 SHA-384, 4 SHA-512).
#pragma once
#include <cstdint>

namespace rsa {

constexpr uint32_t HASH_SHA1 = 1;
constexpr uint32_t HASH_SHA256 = 2;
constexpr uint32_t HASH_SHA384 = 3;
constexpr uint32_t HASH_SHA512 = 4;
constexpr uint64_t MAX_MODULUS = 544;

uint64_t hash_size(uint32_t hash);
// SHA-256, SHA-384 and SHA-512 only; false, with nothing written, for SHA-1 and unknown numbers.
[[nodiscard]] bool hash_of(uint32_t hash, const uint8_t* data, uint64_t len, uint8_t* out);
[[nodiscard]] bool rsa_public_op(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len,
                                 const uint8_t* sig, uint64_t sig_len, uint8_t* out);
[[nodiscard]] bool digest_info(uint32_t hash, uint8_t* out, uint64_t& out_len);
bool rsa_verify_pkcs1(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len, const uint8_t* sig,
                      uint64_t sig_len, const uint8_t* digest, uint32_t hash);
bool rsa_verify_pkcs1_sha256(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len,
                             const uint8_t* sig, uint64_t sig_len, const uint8_t* digest);
[[nodiscard]] bool mgf1(uint32_t hash, const uint8_t* seed, uint64_t seed_len, uint8_t* mask, uint64_t mask_len);
bool rsa_verify_pss(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len, const uint8_t* sig,
                    uint64_t sig_len, const uint8_t* digest, uint32_t hash);
bool rsa_verify_pss_sha256(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len,
                           const uint8_t* sig, uint64_t sig_len, const uint8_t* digest);

}  // namespace rsa
