/*
 * Verifies RSA signatures by raising them to the public exponent and testing the block that comes
 * out. Both schemes go through rsa_public_op, which checks the key and signature ranges and yields
 * a block as wide as the modulus. The PKCS #1 v1.5 path builds the one acceptable block and
 * compares it whole; the PSS path unmasks the block with mgf1 and recomputes its hash. The caller
 * supplies the message digest, which must hold hash_size(hash) bytes.
 */
#include "crypto/rsa.h"

#include "crypto/big.h"
#include "crypto/sha256.h"
#include "crypto/sha512.h"
#include "foundation/mem.h"

namespace rsa {

// 0 marks an unknown hash number, and callers here treat it as a refusal.
uint64_t hash_size(uint32_t hash) {
    switch (hash) {
        case HASH_SHA1: return 20;
        case HASH_SHA256: return 32;
        case HASH_SHA384: return 48;
        case HASH_SHA512: return 64;
        default: return 0;
    }
}

// Since mgf1 hashes through this function, rsa_verify_pss returns false for SHA-1 although
// hash_size knows it.
bool hash_of(uint32_t hash, const uint8_t* data, uint64_t len, uint8_t* out) {
    if (hash == HASH_SHA256) {
        Sha256Ctx c;
        sha256::sha256_new(c);
        sha256::sha256_update(c, data, len);
        sha256::sha256_final(c, out);
        return true;
    }
    if (hash == HASH_SHA384 || hash == HASH_SHA512) {
        Sha512Ctx c;
        if (hash == HASH_SHA384)
            sha512::sha384_new(c);
        else
            sha512::sha512_new(c);
        sha512::sha512_update(c, data, len);
        sha512::sha512_final(c, out);
        return true;
    }
    return false;
}

// out must have room for mod_len bytes.
bool rsa_public_op(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len, const uint8_t* sig,
                   uint64_t sig_len, uint8_t* out) {
    if (sig_len != mod_len || mod_len > MAX_MODULUS) return false;
    BigNum n, e, s;
    if (!big::big_from_be(n, mod, mod_len)) return false;
    // Montgomery arithmetic needs an odd modulus.
    if (n.len == 0 || !big::big_odd(n)) return false;
    if (!big::big_from_be(e, exp, exp_len)) return false;
    // With exponent 1 the result would be the signature itself, and with 0 a constant, so neither
    // would prove use of a private key.
    if (big::big_equal_u32(e, 0) || big::big_equal_u32(e, 1)) return false;
    if (!big::big_from_be(s, sig, sig_len)) return false;
    // A value of n or more would give the same result as its remainder, letting one signature have
    // several encodings.
    if (big::big_cmp(s, n) >= 0) return false;
    MontCtx ctx;
    big::mont_new(ctx);
    if (!big::mont_init(ctx, n)) return false;
    BigNum r;
    big::mont_pow_plain(ctx, r, s, e);
    return big::big_to_be(r, out, mod_len);
}

// DER prefixes of DigestInfo with explicit NULL parameters (RFC 8017 section 9.2, note 1).
static const uint8_t DI_SHA1[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                  0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
static const uint8_t DI_SHA256[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                    0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
static const uint8_t DI_SHA384[] = {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                    0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30};
static const uint8_t DI_SHA512[] = {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                    0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};

// Writes only the prefix, 19 bytes at most; the caller appends the digest.
bool digest_info(uint32_t hash, uint8_t* out, uint64_t& out_len) {
    const uint8_t* p;
    uint64_t n;
    switch (hash) {
        case HASH_SHA1: p = DI_SHA1, n = sizeof DI_SHA1; break;
        case HASH_SHA256: p = DI_SHA256, n = sizeof DI_SHA256; break;
        case HASH_SHA384: p = DI_SHA384, n = sizeof DI_SHA384; break;
        case HASH_SHA512: p = DI_SHA512, n = sizeof DI_SHA512; break;
        default: return false;
    }
    for (uint64_t i = 0; i < n; i++) out[i] = p[i];
    out_len = n;
    return true;
}

bool rsa_verify_pkcs1(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len, const uint8_t* sig,
                      uint64_t sig_len, const uint8_t* digest, uint32_t hash) {
    uint64_t hlen = hash_size(hash);
    if (hlen == 0 || mod_len > MAX_MODULUS) return false;
    uint8_t em[MAX_MODULUS], want[MAX_MODULUS];
    if (!rsa_public_op(mod, mod_len, exp, exp_len, sig, sig_len, em)) return false;
    // Room for the longest prefix and the longest digest.
    uint8_t t[19 + 64];
    uint64_t tlen = 0;
    if (!digest_info(hash, t, tlen)) return false;
    for (uint64_t i = 0; i < hlen; i++) t[tlen + i] = digest[i];
    tlen += hlen;
    uint64_t k = mod_len;
    // The 11 bytes are 00 01, at least eight FF and the 00 separator. SHA-256 has tlen 19 + 32 =
    // 51, so the modulus needs at least 62 bytes.
    if (k < tlen + 11) return false;
    want[0] = 0x00;
    want[1] = 0x01;
    // With k = 256 and tlen = 51, FF fills indexes 2 to 203, the separator is at 204 and t starts
    // at 205.
    for (uint64_t i = 2; i < k - tlen - 1; i++) want[i] = 0xFF;
    want[k - tlen - 1] = 0x00;
    for (uint64_t i = 0; i < tlen; i++) want[k - tlen + i] = t[i];
    uint8_t diff = 0;
    // Comparing the whole block avoids parsing the padding: short padding or extra bytes after the
    // digest cannot match.
    for (uint64_t i = 0; i < k; i++) diff |= uint8_t(em[i] ^ want[i]);
    return diff == 0;
}

bool rsa_verify_pkcs1_sha256(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len,
                             const uint8_t* sig, uint64_t sig_len, const uint8_t* digest) {
    return rsa_verify_pkcs1(mod, mod_len, exp, exp_len, sig, sig_len, digest, HASH_SHA256);
}

// Fills the mask with hashes of the seed followed by a 4-byte big-endian counter from 0. For 223
// bytes with SHA-256 that takes seven hashes, the last giving 31 bytes.
bool mgf1(uint32_t hash, const uint8_t* seed, uint64_t seed_len, uint8_t* mask, uint64_t mask_len) {
    uint64_t hlen = hash_size(hash);
    if (hlen == 0) return false;
    Buf b;
    mem::buf_init(b);
    bool ok = true;
    uint64_t done = 0;
    for (uint32_t counter = 0; done < mask_len; counter++) {
        mem::buf_clear(b);
        mem::buf_append(b, seed, seed_len);
        for (int i = 3; i >= 0; i--) mem::buf_push(b, uint8_t(counter >> (8 * i)));
        // A buffer that could not grow ends the mask with a failure.
        if (b.len != seed_len + 4) {
            ok = false;
            break;
        }
        uint8_t d[64];
        if (!hash_of(hash, b.ptr, b.len, d)) {
            ok = false;
            break;
        }
        uint64_t n = mask_len - done < hlen ? mask_len - done : hlen;
        for (uint64_t i = 0; i < n; i++) mask[done + i] = d[i];
        done += n;
    }
    mem::buf_free(b);
    return ok;
}

// Accepts only a salt as long as the hash, and uses the same hash for the mask and the final
// check.
bool rsa_verify_pss(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len, const uint8_t* sig,
                    uint64_t sig_len, const uint8_t* digest, uint32_t hash) {
    uint64_t hlen = hash_size(hash);
    if (hlen == 0 || mod_len > MAX_MODULUS) return false;
    BigNum n;
    if (!big::big_from_be(n, mod, mod_len)) return false;
    uint64_t mod_bits = big::big_bitlen(n);
    if (mod_bits == 0) return false;
    // The encoded block has one bit less than the modulus. A 2048-bit modulus gives 2047 bits in
    // 256 bytes; a 2049-bit one also gives 256 bytes, one fewer than the modulus, and that extra
    // leading byte must be zero.
    uint64_t em_bits = mod_bits - 1;
    uint64_t em_len = (em_bits + 7) / 8;
    // Hash, salt, the 01 marker and the final BC must fit; this also keeps ps below from wrapping.
    if (em_len < 2 * hlen + 2) return false;
    uint8_t res[MAX_MODULUS];
    if (!rsa_public_op(mod, mod_len, exp, exp_len, sig, sig_len, res)) return false;
    if (em_len > mod_len) return false;
    for (uint64_t i = 0; i < mod_len - em_len; i++)
        if (res[i] != 0) return false;
    const uint8_t* em = res + (mod_len - em_len);
    if (em[em_len - 1] != 0xBC) return false;
    // The block is the masked data, then the hash h, then BC.
    uint64_t db_len = em_len - hlen - 1;
    const uint8_t* h = em + db_len;
    uint8_t db[MAX_MODULUS];
    if (!mgf1(hash, h, hlen, db, db_len)) return false;
    for (uint64_t i = 0; i < db_len; i++) db[i] ^= em[i];
    // Unused top bits: 1 for a 2048-bit modulus, making top 0x80.
    uint64_t zbits = 8 * em_len - em_bits;
    if (zbits > 0) {
        uint8_t top = uint8_t(0xFF << (8 - zbits));
        if (em[0] & top) return false;
        // The mask covered these bits too, so they are cleared before the zero padding is tested.
        db[0] &= uint8_t(~top);
    }
    // For 2048 bits and SHA-256, db_len is 223: 190 zeros, 01 at index 190, and the salt from 191.
    uint64_t ps = db_len - hlen - 1;
    for (uint64_t i = 0; i < ps; i++)
        if (db[i] != 0) return false;
    if (db[ps] != 0x01) return false;
    const uint8_t* salt = db + db_len - hlen;
    Buf m;
    mem::buf_init(m);
    static const uint8_t zeros[8] = {};
    // The signed hash covers eight zero bytes, the message digest and the recovered salt, in this
    // order.
    mem::buf_append(m, zeros, 8);
    mem::buf_append(m, digest, hlen);
    mem::buf_append(m, salt, hlen);
    uint8_t h2[64];
    // The length test catches a buffer that could not grow, before anything is hashed.
    bool ok = m.len == 8 + 2 * hlen && hash_of(hash, m.ptr, m.len, h2);
    mem::buf_free(m);
    if (!ok) return false;
    uint8_t diff = 0;
    for (uint64_t i = 0; i < hlen; i++) diff |= uint8_t(h2[i] ^ h[i]);
    return diff == 0;
}

bool rsa_verify_pss_sha256(const uint8_t* mod, uint64_t mod_len, const uint8_t* exp, uint64_t exp_len,
                           const uint8_t* sig, uint64_t sig_len, const uint8_t* digest) {
    return rsa_verify_pss(mod, mod_len, exp, exp_len, sig, sig_len, digest, HASH_SHA256);
}

}  // namespace rsa
