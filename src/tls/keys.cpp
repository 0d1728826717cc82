/*
 * Derives the TLS 1.3 secrets, keys and MACs with SHA-256; each secret is 32 bytes in a buffer the
 * caller owns. The stages run early, handshake, master: each output is the input of the next, and
 * the shared secret joins at the handshake stage. Traffic secrets branch off through
 * derive_secret, and record keys, IVs and Finished keys are expanded from them. No state is kept
 * between calls.
 */
#include "tls/keys.h"

#include "crypto/hkdf.h"
#include "crypto/hmac.h"
#include "crypto/sha256.h"

namespace keys {

bool expand_label(const uint8_t* secret, const char* label, uint64_t label_len, const uint8_t* ctx, uint64_t ctx_len,
                  uint8_t* out, uint64_t out_len) {
    // Label (with its six-byte prefix) and context each get a one-byte length and the output
    // length gets two, so larger values could not be encoded. The same bounds keep n within info.
    if (label_len + 6 > 255 || ctx_len > 255 || out_len > 0xFFFF) return false;
    uint8_t info[2 + 1 + 255 + 1 + 255];
    uint64_t n = 0;
    // For the label "key" and 16 bytes of output, info is 00 10, 09, "tls13 key", 00: 13 bytes.
    info[n++] = uint8_t(out_len >> 8);
    info[n++] = uint8_t(out_len);
    info[n++] = uint8_t(6 + label_len);
    __builtin_memcpy(info + n, "tls13 ", 6);
    n += 6;
    if (label_len) __builtin_memcpy(info + n, label, label_len);
    n += label_len;
    info[n++] = uint8_t(ctx_len);
    if (ctx_len) __builtin_memcpy(info + n, ctx, ctx_len);
    n += ctx_len;
    return hkdf::hkdf_expand(secret, 32, info, n, out, out_len);
}

bool derive_secret(const uint8_t* secret, const char* label, uint64_t label_len, const uint8_t* msgs,
                   uint64_t msgs_len, uint8_t* out) {
    uint8_t h[32];
    transcript(msgs, msgs_len, h);
    return expand_label(secret, label, label_len, h, 32, out, 32);
}

void transcript(const uint8_t* data, uint64_t len, uint8_t* out) { sha256::sha256(data, len, out); }

void key_schedule_early(uint8_t* out) {
    const uint8_t zero[32] = {};
    hmac::hmac_sha256(zero, 32, zero, 32, out);
}

bool key_schedule_handshake(const uint8_t* early, const uint8_t* shared, uint64_t shared_len, uint8_t* out) {
    uint8_t empty[32], derived[32];
    transcript(nullptr, 0, empty);
    // The context here is the hash of zero bytes, not an empty context.
    if (!expand_label(early, "derived", 7, empty, 32, derived, 32)) return false;
    hmac::hmac_sha256(derived, 32, shared, shared_len, out);
    return true;
}

bool key_schedule_master(const uint8_t* hs_secret, uint8_t* out) {
    uint8_t empty[32], derived[32];
    const uint8_t zero[32] = {};
    transcript(nullptr, 0, empty);
    if (!expand_label(hs_secret, "derived", 7, empty, 32, derived, 32)) return false;
    hmac::hmac_sha256(derived, 32, zero, 32, out);
    return true;
}

bool traffic_keys(const uint8_t* secret, uint64_t key_len, uint8_t* key, uint8_t* iv) {
    if (!expand_label(secret, "key", 3, nullptr, 0, key, key_len)) return false;
    return expand_label(secret, "iv", 2, nullptr, 0, iv, 12);
}

bool finished_key(const uint8_t* secret, uint8_t* out) { return expand_label(secret, "finished", 8, nullptr, 0, out, 32); }

void finished_mac(const uint8_t* fkey, const uint8_t* msgs, uint64_t msgs_len, uint8_t* out) {
    uint8_t h[32];
    transcript(msgs, msgs_len, h);
    hmac::hmac_sha256(fkey, 32, h, 32, out);
}

bool next_secret(const uint8_t* secret, uint8_t* out) {
    // Expanding into a local lets out be the same buffer as secret, which is how the KeyUpdate
    // code calls it.
    uint8_t next[32];
    if (!expand_label(secret, "traffic upd", 11, nullptr, 0, next, 32)) return false;
    __builtin_memcpy(out, next, 32);
    return true;
}

}  // namespace keys
