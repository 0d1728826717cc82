/*
 * Computes keyed digests by hashing the message behind one padded key block and that digest behind
 * another, and offers truncation and a comparison for the results.
 */
#include "crypto/hmac.h"

#include "crypto/sha1.h"
#include "crypto/sha256.h"

namespace hmac {

void hmac_sha256(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out) {
    uint8_t k[64] = {};
    // Keys over 64 bytes are replaced by their 32-byte hash; the rest of k stays zero. A key of
    // exactly 64 bytes is used as it is.
    if (key_len > 64) {
        sha256::sha256(key, key_len, k);
    } else {
        for (uint64_t i = 0; i < key_len; i++) k[i] = key[i];
    }
    uint8_t pad[64];
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x36;
    uint8_t inner[32];
    Sha256Ctx c;
    sha256::sha256_new(c);
    sha256::sha256_update(c, pad, 64);
    sha256::sha256_update(c, msg, msg_len);
    sha256::sha256_final(c, inner);
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x5C;
    // The context is started afresh for the outer hash, which takes the second pad and the inner
    // digest.
    sha256::sha256_new(c);
    sha256::sha256_update(c, pad, 64);
    sha256::sha256_update(c, inner, 32);
    sha256::sha256_final(c, out);
}

// The same construction as hmac_sha256, with the same 64-byte block but a 20-byte inner digest and
// output.
void hmac_sha1(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out) {
    uint8_t k[64] = {};
    if (key_len > 64) {
        sha1::sha1(key, key_len, k);
    } else {
        for (uint64_t i = 0; i < key_len; i++) k[i] = key[i];
    }
    uint8_t pad[64];
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x36;
    uint8_t inner[20];
    Sha1Ctx c;
    sha1::sha1_new(c);
    sha1::sha1_update(c, pad, 64);
    sha1::sha1_update(c, msg, msg_len);
    sha1::sha1_final(c, inner);
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x5C;
    sha1::sha1_new(c);
    sha1::sha1_update(c, pad, 64);
    sha1::sha1_update(c, inner, 20);
    sha1::sha1_final(c, out);
}

bool hmac_sha256_trunc(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out,
                       uint64_t out_len) {
    if (out_len < 10 || out_len > 32) return false;
    uint8_t full[32];
    hmac_sha256(key, key_len, msg, msg_len, full);
    for (uint64_t i = 0; i < out_len; i++) out[i] = full[i];
    return true;
}

// Differences are collected without an early exit; a len of 0 counts as equal.
bool hmac_equal(const uint8_t* a, const uint8_t* b, uint64_t len) {
    uint8_t acc = 0;
    for (uint64_t i = 0; i < len; i++) acc |= uint8_t(a[i] ^ b[i]);
    return acc == 0;
}

}  // namespace hmac
