// X25519 (RFC 7748): scalar times u-coordinate on Curve25519, 32-byte little-endian strings.
#pragma once
#include <cstdint>

#include "crypto/big.h"

namespace x25519 {

// False when the result is all zero (out then holds 32 zero bytes). out may alias either input.
[[nodiscard]] bool x25519(const uint8_t* scalar, const uint8_t* u, uint8_t* out);
[[nodiscard]] bool x25519_base(const uint8_t* scalar, uint8_t* out);
[[nodiscard]] bool x25519_keypair(const uint8_t* scalar, uint8_t* out);
// The same function on the Montgomery arithmetic of the big-number layer (the reference path).
[[nodiscard]] bool x25519_mont(const uint8_t* scalar, const uint8_t* u, uint8_t* out);

void field_p(BigNum& r);
void field_p_minus_2(BigNum& r);
void from_le(BigNum& r, const uint8_t* bytes);
void to_le(const BigNum& a, uint8_t* out);
void cswap(uint32_t swap, BigNum& a, BigNum& b);

}  // namespace x25519
