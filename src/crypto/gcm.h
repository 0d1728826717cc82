// AES-128-GCM (SP 800-38D) with 96-bit nonces and 128-bit tags.
#pragma once
#include <cstdint>

#include "crypto/aes.h"

struct GcmCtx {
    AesCtx aes_ctx;
    uint64_t h_hi;  // hash subkey H, bytes 0..7 big-endian
    uint64_t h_lo;  // bytes 8..15
    uint8_t ready;
    uint64_t hh[16];  // Shoup's 4-bit table of multiples of H
    uint64_t hl[16];
    uint64_t r4[16];  // reduction of the 4-bit shift
    // The carry-less path: H^1..H^8 byte-reversed, used when use_clmul is set.
    uint8_t use_clmul;
    uint8_t hpow[128];
};

namespace gcm {

constexpr uint64_t TAG = 16;
constexpr uint64_t NONCE = 12;

// Seal writes the ciphertext and its tag (len + 16 bytes); open writes len - 16 plaintext bytes
// only when the tag is right. Both set up the key in their own frame.
[[nodiscard]] bool gcm_seal(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad,
                            uint64_t ad_len, const uint8_t* pt, uint64_t pt_len, uint8_t* out);
[[nodiscard]] bool gcm_open(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad,
                            uint64_t ad_len, const uint8_t* in, uint64_t in_len, uint8_t* out);
// The same on the portable rounds and tables only.
[[nodiscard]] bool gcm_seal_soft(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad,
                                 uint64_t ad_len, const uint8_t* pt, uint64_t pt_len, uint8_t* out);
[[nodiscard]] bool gcm_open_soft(const uint8_t* key, uint64_t key_len, const uint8_t* nonce, const uint8_t* ad,
                                 uint64_t ad_len, const uint8_t* in, uint64_t in_len, uint8_t* out);
// With a context set up once per key (a record layer keeps one per traffic key).
[[nodiscard]] bool gcm_seal_ctx(const GcmCtx& c, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
                                const uint8_t* pt, uint64_t pt_len, uint8_t* out);
[[nodiscard]] bool gcm_open_ctx(const GcmCtx& c, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len,
                                const uint8_t* in, uint64_t in_len, uint8_t* out);

GcmCtx& gcm_new(GcmCtx& c, const uint8_t* key, uint64_t key_len);
GcmCtx& gcm_new_soft(GcmCtx& c, const uint8_t* key, uint64_t key_len);
void gcm_table(GcmCtx& c);
uint64_t gcm_rem4(uint64_t k);
void gf_mul4(const GcmCtx& c, uint64_t x_hi, uint64_t x_lo, uint64_t& r_hi, uint64_t& r_lo);
void gf_mul(uint64_t x_hi, uint64_t x_lo, uint64_t y_hi, uint64_t y_lo, uint64_t& r_hi, uint64_t& r_lo);
void ghash(const GcmCtx& c, const uint8_t* data, uint64_t len, uint64_t& y_hi, uint64_t& y_lo);
void ghash_pad(const GcmCtx& c, const uint8_t* data, uint64_t len, uint64_t& y_hi, uint64_t& y_lo);
void gctr(const GcmCtx& c, const uint8_t* icb, const uint8_t* in, uint64_t len, uint8_t* out);
void tag_of(const GcmCtx& c, const uint8_t* j0, const uint8_t* ad, uint64_t ad_len, const uint8_t* ct,
            uint64_t ct_len, uint8_t* tag);
void make_j0(const uint8_t* nonce, uint8_t* out);
inline uint64_t be64(const uint8_t* p, uint64_t off) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | p[off + i];
    return v;
}
inline void put_be64(uint8_t* p, uint64_t off, uint64_t v) {
    for (int i = 0; i < 8; i++) p[off + i] = uint8_t(v >> (56 - 8 * i));
}

}  // namespace gcm
