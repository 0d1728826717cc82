// The TLS 1.2 pseudo-random function (RFC 5246 section 5) with P_SHA256 and P_SHA384.
#pragma once
#include <cstdint>

namespace prf12 {
// Label and seed may take at most 192 bytes together and the output at most 64 hash blocks; beyond
// either limit the result is false.
[[nodiscard]] bool prf(uint32_t kind, const uint8_t* secret, uint64_t secret_len, const char* label, uint64_t label_len,
                       const uint8_t* seed, uint64_t seed_len, uint8_t* out, uint64_t out_len);
void hmac_sha384(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out);
void hmac_of(uint32_t kind, const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out);
void hash_msgs(uint32_t kind, const uint8_t* data, uint64_t len, uint8_t* out);
// The output size of hmac_of and hash_msgs for kinds 0 and 1.
inline uint64_t prf_hash_len(uint32_t kind) { return kind == 1 ? 48 : 32; }
}  // namespace prf12
