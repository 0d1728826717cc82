// HKDF (RFC 5869) on HMAC-SHA-256.
#pragma once
#include <cstdint>

namespace hkdf {

constexpr uint64_t MAX_OUT = 255 * 32;

void hkdf_extract(const uint8_t* salt, uint64_t salt_len, const uint8_t* ikm, uint64_t ikm_len, uint8_t* out);
// False, with nothing written, for out_len above 8,160 or when the block buffer cannot grow.
[[nodiscard]] bool hkdf_expand(const uint8_t* prk, uint64_t prk_len, const uint8_t* info, uint64_t info_len,
                               uint8_t* out, uint64_t out_len);
[[nodiscard]] bool hkdf(const uint8_t* salt, uint64_t salt_len, const uint8_t* ikm, uint64_t ikm_len,
                        const uint8_t* info, uint64_t info_len, uint8_t* out, uint64_t out_len);

}  // namespace hkdf
