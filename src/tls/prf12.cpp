/*
 * Computes the TLS 1.2 PRF and the HMACs and hashes under it, with kind picking the hash: 0 for
 * SHA-256, otherwise SHA-384. prf stretches a secret block by block through hmac_of; the handshake
 * uses it for the master secret, the key block and the Finished values, and hash_msgs for the
 * transcript. No state is kept between calls.
 */
#include "tls/prf12.h"

#include "crypto/hmac.h"
#include "crypto/sha256.h"
#include "crypto/sha512.h"

namespace prf12 {

void hmac_sha384(const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out) {
    // SHA-384 works on 128-byte blocks, so the key is padded with zeros to that size, or first
    // hashed when longer.
    uint8_t k[128] = {}, pad[128], inner[48];
    if (key_len > 128)
        sha512::sha384(key, key_len, k);
    else if (key_len)
        __builtin_memcpy(k, key, key_len);
    Sha512Ctx c;
    for (int i = 0; i < 128; i++) pad[i] = k[i] ^ 0x36;
    sha512::sha384_new(c);
    sha512::sha512_update(c, pad, 128);
    sha512::sha512_update(c, msg, msg_len);
    uint8_t full[64];
    sha512::sha512_final(c, full);
    __builtin_memcpy(inner, full, 48);
    for (int i = 0; i < 128; i++) pad[i] = k[i] ^ 0x5C;
    sha512::sha384_new(c);
    sha512::sha512_update(c, pad, 128);
    sha512::sha512_update(c, inner, 48);
    sha512::sha512_final(c, full);
    __builtin_memcpy(out, full, 48);
}

void hmac_of(uint32_t kind, const uint8_t* key, uint64_t key_len, const uint8_t* msg, uint64_t msg_len, uint8_t* out) {
    if (kind == 0)
        hmac::hmac_sha256(key, key_len, msg, msg_len, out);
    else
        hmac_sha384(key, key_len, msg, msg_len, out);
}

void hash_msgs(uint32_t kind, const uint8_t* data, uint64_t len, uint8_t* out) {
    if (kind == 0)
        sha256::sha256(data, len, out);
    else
        sha512::sha384(data, len, out);
}

bool prf(uint32_t kind, const uint8_t* secret, uint64_t secret_len, const char* label, uint64_t label_len,
         const uint8_t* seed, uint64_t seed_len, uint8_t* out, uint64_t out_len) {
    uint64_t h = prf_hash_len(kind);
    // A(i) + label + seed in one frame buffer: labels and seeds of the handshake are short.
    uint8_t buf[48 + 64 + 128];
    if (label_len + seed_len > 64 + 128) return false;
    // Label and seed sit behind a gap of h bytes, so that each A(i) can be put in front without
    // moving them.
    uint8_t* s = buf + h;
    __builtin_memcpy(s, label, label_len);
    if (seed_len) __builtin_memcpy(s + label_len, seed, seed_len);
    uint64_t s_len = label_len + seed_len;
    uint8_t a[48], p[48];
    hmac_of(kind, secret, secret_len, s, s_len, a);
    uint64_t produced = 0, blocks = 0;
    // With SHA-256, 88 bytes take three rounds: 32, 32 and 24. Beyond 64 rounds prf returns false
    // with out partly filled.
    while (produced < out_len && blocks < 64) {
        __builtin_memcpy(buf, a, h);
        hmac_of(kind, secret, secret_len, buf, h + s_len, p);
        uint64_t n = out_len - produced < h ? out_len - produced : h;
        __builtin_memcpy(out + produced, p, n);
        produced += n;
        hmac_of(kind, secret, secret_len, a, h, a);
        blocks++;
    }
    return produced == out_len;
}

}  // namespace prf12
