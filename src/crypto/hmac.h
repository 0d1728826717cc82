// HMAC (RFC 2104) with SHA-256 and SHA-1, in single calls.
#pragma once
#include <cstdint>

namespace hmac {

void hmac_sha256(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out);
void hmac_sha1(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out);
// Writes the first out_len bytes; false with nothing written unless 10 <= out_len <= 32.
[[nodiscard]] bool hmac_sha256_trunc(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len,
                                     uint8_t* out, uint64_t out_len);
// Reads every byte whatever the position of the first difference.
bool hmac_equal(const uint8_t* a, const uint8_t* b, uint64_t len);

}  // namespace hmac
