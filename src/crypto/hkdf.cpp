/*
 * Derives keys in two steps on HMAC-SHA-256: extract condenses the input into a 32-byte key, and
 * expand chains 32-byte blocks from it until the output is full.
 */
#include "crypto/hkdf.h"

#include "crypto/hmac.h"
#include "foundation/mem.h"

namespace hkdf {

// The salt is the HMAC key; an empty one acts as 64 zero bytes.
void hkdf_extract(const uint8_t* salt, uint64_t salt_len, const uint8_t* ikm, uint64_t ikm_len, uint8_t* out) {
    hmac::hmac_sha256(salt, salt_len, ikm, ikm_len, out);
}

bool hkdf_expand(const uint8_t* prk, uint64_t prk_len, const uint8_t* info, uint64_t info_len, uint8_t* out,
                 uint64_t out_len) {
    if (out_len > MAX_OUT) return false;
    if (out_len == 0) return true;
    Buf b;
    mem::buf_init(b);
    // The largest message is T(i-1), the info and the counter: room for it first, so that a
    // refused growth stops before any output byte is written.
    uint64_t need = 0;
    // 33 is the 32-byte previous block plus the counter byte; a wrapped sum would pass the
    // capacity test below.
    if (__builtin_add_overflow(info_len, uint64_t(33), &need)) return false;
    mem::buf_reserve(b, need);
    if (b.cap < need) {
        mem::buf_free(b);
        return false;
    }
    uint8_t t[32] = {};
    uint64_t written = 0;
    for (uint64_t i = 1; written < out_len; i++) {
        mem::buf_clear(b);
        // The first block has no predecessor. For out_len 42 the loop runs twice and copies 32,
        // then 10 bytes.
        if (i > 1) mem::buf_append(b, t, 32);
        mem::buf_append(b, info, info_len);
        mem::buf_push(b, uint8_t(i));
        // t can be overwritten here because b already holds the previous block.
        hmac::hmac_sha256(prk, prk_len, b.ptr, b.len, t);
        uint64_t n = out_len - written < 32 ? out_len - written : 32;
        for (uint64_t j = 0; j < n; j++) out[written + j] = t[j];
        written += n;
    }
    mem::buf_free(b);
    return true;
}

bool hkdf(const uint8_t* salt, uint64_t salt_len, const uint8_t* ikm, uint64_t ikm_len, const uint8_t* info,
          uint64_t info_len, uint8_t* out, uint64_t out_len) {
    uint8_t prk[32];
    hkdf_extract(salt, salt_len, ikm, ikm_len, prk);
    return hkdf_expand(prk, 32, info, info_len, out, out_len);
}

}  // namespace hkdf
