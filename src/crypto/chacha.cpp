/*
 * Encrypts with the ChaCha20 stream cipher, authenticates with Poly1305, and joins the two into
 * sealing and opening of messages. chacha20 hands long inputs to the widest block routine the
 * processor supports and finishes the tail with single blocks. The MAC runs poly_init, any number
 * of poly_update calls and one poly_final on a caller-owned Poly1305State, which buffers input
 * that does not fill a block. Sealing encrypts first and authenticates the ciphertext; opening
 * checks the tag before it decrypts.
 */
#include "crypto/chacha.h"

#include "crypto/accel.h"

namespace chacha {

// Mixes four words of s in place. Each line uses the result of the one before, so the order is
// fixed, and the four indexes must differ.
void quarter(uint32_t* s, int a, int b, int c, int d) {
    s[a] += s[b];
    s[d] = rotl32(s[d] ^ s[a], 16);
    s[c] += s[d];
    s[b] = rotl32(s[b] ^ s[c], 12);
    s[a] += s[b];
    s[d] = rotl32(s[d] ^ s[a], 8);
    s[c] += s[d];
    s[b] = rotl32(s[b] ^ s[c], 7);
}

void chacha20_block(const uint8_t* key, const uint8_t* nonce, uint32_t counter, uint8_t* out) {
    // The state is four fixed words, eight key words, the block counter and three nonce words,
    // read as little-endian.
    uint32_t in[16] = {0x61707865, 0x3320646E, 0x79622D32, 0x6B206574};
    for (int i = 0; i < 8; i++) in[4 + i] = le32(key, 4 * i);
    in[12] = counter;
    for (int i = 0; i < 3; i++) in[13 + i] = le32(nonce, 4 * i);
    uint32_t s[16];
    for (int i = 0; i < 16; i++) s[i] = in[i];
    // One pass is a round on the columns and a round on the diagonals, so ten passes make the 20
    // rounds.
    for (int i = 0; i < 10; i++) {
        quarter(s, 0, 4, 8, 12);
        quarter(s, 1, 5, 9, 13);
        quarter(s, 2, 6, 10, 14);
        quarter(s, 3, 7, 11, 15);
        quarter(s, 0, 5, 10, 15);
        quarter(s, 1, 6, 11, 12);
        quarter(s, 2, 7, 8, 13);
        quarter(s, 3, 4, 9, 14);
    }
    // Adding the starting state back is what keeps the block from being run backwards to the key.
    for (int i = 0; i < 16; i++) put_le32(out, 4 * i, s[i] + in[i]);
}

namespace {

// SSE2 without SSSE3: four blocks at a time in GCC vectors, one block in each lane, lane j
// running counter + j; the rotations are shifts.
typedef uint32_t V4 __attribute__((vector_size(16)));

void blocks_lanes4(const uint32_t* in, uint32_t counter, const uint8_t* src, uint8_t* dst) {
    V4 x[16], o[16], lane = {0, 1, 2, 3};
    // Adding a scalar to a zero vector copies it into the four lanes. Word 12 is then replaced by
    // counter to counter + 3, so in[12] has no effect here.
    for (int i = 0; i < 16; i++) x[i] = V4{} + in[i];
    x[12] = lane + counter;
    for (int i = 0; i < 16; i++) o[i] = x[i];
    auto rot = [](V4 v, int k) { return (v << k) | (v >> (32 - k)); };
    auto qr = [&](int a, int b, int c, int d) {
        x[a] += x[b];
        x[d] = rot(x[d] ^ x[a], 16);
        x[c] += x[d];
        x[b] = rot(x[b] ^ x[c], 12);
        x[a] += x[b];
        x[d] = rot(x[d] ^ x[a], 8);
        x[c] += x[d];
        x[b] = rot(x[b] ^ x[c], 7);
    };
    for (int r = 0; r < 10; r++) {
        qr(0, 4, 8, 12);
        qr(1, 5, 9, 13);
        qr(2, 6, 10, 14);
        qr(3, 7, 11, 15);
        qr(0, 5, 10, 15);
        qr(1, 6, 11, 12);
        qr(2, 7, 8, 13);
        qr(3, 4, 9, 14);
    }
    uint32_t ks[16][4];
    for (int i = 0; i < 16; i++) {
        V4 w = x[i] + o[i];
        __builtin_memcpy(ks[i], &w, sizeof w);
    }
    // Lane j's word i is byte 64 j + 4 i of the key stream (little-endian x86).
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 16; i++) {
            // The words go through memcpy because src and dst need not be aligned.
            uint32_t w;
            __builtin_memcpy(&w, src + 64 * j + 4 * i, 4);
            w ^= ks[i][j];
            __builtin_memcpy(dst + 64 * j + 4 * i, &w, 4);
        }
}

// Handles whole groups of 256 bytes and returns how many bytes that was. counter is a reference
// and moves on by 4 a group, so the caller can continue from it. For 700 bytes it does 512,
// advances counter by 8 and leaves 188.
uint64_t blocks4_sse2(const uint32_t* in, uint32_t& counter, const uint8_t* src, uint8_t* dst, uint64_t len) {
    uint64_t done = 0;
    for (; len - done >= 256; done += 256, counter += 4) blocks_lanes4(in, counter, src + done, dst + done);
    return done;
}

// The key stream one block at a time from block counter over in[off, len).
void blocks_one(const uint8_t* key, const uint8_t* nonce, uint32_t counter, const uint8_t* in, uint64_t off,
                uint64_t len, uint8_t* out) {
    uint8_t ks[64];
    for (; off < len; off += 64) {
        chacha20_block(key, nonce, counter++, ks);
        // The last block may be partial, and the rest of its key stream is dropped. A message
        // split over several calls must therefore be cut at multiples of 64 bytes.
        uint64_t n = len - off < 64 ? len - off : 64;
        for (uint64_t i = 0; i < n; i++) out[off + i] = in[off + i] ^ ks[i];
    }
}

}  // namespace

void chacha20(const uint8_t* key, const uint8_t* nonce, uint32_t counter, const uint8_t* in, uint64_t len,
              uint8_t* out) {
    uint64_t off = 0;
#if defined(__x86_64__)
    // Tries the wider routines first, each taking over at off. This relies on their returning the
    // number of bytes done and leaving counter at the next unused block, because st[12] is not
    // updated in between. With neither AVX2 nor SSSE3, 700 bytes go 512 to blocks4_sse2 and 188 to
    // blocks_one.
    if (len >= 256) {
        uint32_t st[16] = {0x61707865, 0x3320646E, 0x79622D32, 0x6B206574};
        for (int i = 0; i < 8; i++) st[4 + i] = le32(key, 4 * i);
        st[12] = counter;
        for (int i = 0; i < 3; i++) st[13 + i] = le32(nonce, 4 * i);
        if (len >= 1024 && accel::accel_avx512f()) off = accel::chacha_blocks16(st, counter, in, out, len);
        if (len - off >= 512 && accel::accel_avx512vl())
            off += accel::chacha_blocks8_vl(st, counter, in + off, out + off, len - off);
        else if (len - off >= 512 && accel::accel_avx2())
            off += accel::chacha_blocks8(st, counter, in + off, out + off, len - off);
        if (accel::accel_ssse3())
            off += accel::chacha_blocks4(st, counter, in + off, out + off, len - off);
        else
            off += blocks4_sse2(st, counter, in + off, out + off, len - off);
    }
#endif
    // Does what is left over, or the whole input when it is short or the platform has no vector
    // path.
    blocks_one(key, nonce, counter, in, off, len, out);
}

void chacha20_soft(const uint8_t* key, const uint8_t* nonce, uint32_t counter, const uint8_t* in, uint64_t len,
                   uint8_t* out) {
    blocks_one(key, nonce, counter, in, 0, len, out);
}

// Takes a 32-byte key: the first half becomes the multiplier r in 26-bit limbs, the second half is
// kept in pad and added at the end. The masks cut the limbs and also clear the bits that Poly1305
// requires to be zero in r. A key must serve one message only.
void poly_init(Poly1305State& st, const uint8_t* key) {
    uint64_t t0 = le32(key, 0), t1 = le32(key, 4), t2 = le32(key, 8), t3 = le32(key, 12);
    st.r[0] = t0 & 0x3FFFFFF;
    st.r[1] = ((t0 >> 26) | (t1 << 6)) & 0x3FFFF03;
    st.r[2] = ((t1 >> 20) | (t2 << 12)) & 0x3FFC0FF;
    st.r[3] = ((t2 >> 14) | (t3 << 18)) & 0x3F03FFF;
    st.r[4] = (t3 >> 8) & 0x00FFFFF;
    for (int i = 0; i < 5; i++) st.h[i] = 0;
    for (int i = 0; i < 4; i++) st.pad[i] = le32(key, 16 + 4 * i);
    for (int i = 0; i < 16; i++) st.buf[i] = 0;
    st.leftover = 0;
}

// Computes h = (h + block)·r modulo 2^130 - 5. hibit is 1 for a full block and adds 2^128: limb 4
// starts at bit 104, and 104 + 24 = 128. A padded last block passes 0, as it carries its own end
// marker.
void poly_block(Poly1305State& st, const uint8_t* m, uint32_t hibit) {
    uint64_t t0 = le32(m, 0), t1 = le32(m, 4), t2 = le32(m, 8), t3 = le32(m, 12);
    uint64_t h0 = st.h[0] + (t0 & 0x3FFFFFF);
    uint64_t h1 = st.h[1] + (((t0 >> 26) | (t1 << 6)) & 0x3FFFFFF);
    uint64_t h2 = st.h[2] + (((t1 >> 20) | (t2 << 12)) & 0x3FFFFFF);
    uint64_t h3 = st.h[3] + (((t2 >> 14) | (t3 << 18)) & 0x3FFFFFF);
    uint64_t h4 = st.h[4] + ((t3 >> 8) | (uint64_t(hibit) << 24));
    uint64_t r0 = st.r[0], r1 = st.r[1], r2 = st.r[2], r3 = st.r[3], r4 = st.r[4];
    // 2^130 is 5 modulo the prime, so products that reach limb 5 or higher wrap round with a
    // factor of 5. h1·r4, for example, weighs 2^(26 + 104) and lands in d0 as h1·s4.
    uint64_t s1 = r1 * 5, s2 = r2 * 5, s3 = r3 * 5, s4 = r4 * 5;
    uint64_t d0 = h0 * r0 + h1 * s4 + h2 * s3 + h3 * s2 + h4 * s1;
    uint64_t d1 = h0 * r1 + h1 * r0 + h2 * s4 + h3 * s3 + h4 * s2;
    uint64_t d2 = h0 * r2 + h1 * r1 + h2 * r0 + h3 * s4 + h4 * s3;
    uint64_t d3 = h0 * r3 + h1 * r2 + h2 * r1 + h3 * r0 + h4 * s4;
    uint64_t d4 = h0 * r4 + h1 * r3 + h2 * r2 + h3 * r1 + h4 * r0;
    uint64_t c = d0 >> 26;
    h0 = d0 & 0x3FFFFFF;
    d1 += c;
    c = d1 >> 26;
    h1 = d1 & 0x3FFFFFF;
    d2 += c;
    c = d2 >> 26;
    h2 = d2 & 0x3FFFFFF;
    d3 += c;
    c = d3 >> 26;
    h3 = d3 & 0x3FFFFFF;
    d4 += c;
    c = d4 >> 26;
    h4 = d4 & 0x3FFFFFF;
    // The carry out of the top limb returns to the bottom times 5. The chain stops at h1, which
    // may stay slightly above 26 bits; the next block has room for that and poly_final settles it.
    h0 += c * 5;
    c = h0 >> 26;
    h0 &= 0x3FFFFFF;
    h1 += c;
    st.h[0] = h0;
    st.h[1] = h1;
    st.h[2] = h2;
    st.h[3] = h3;
    st.h[4] = h4;
}

namespace {

// Whole blocks in limbs of 44, 44 and 42 bits with 128-bit products: three multiplications a
// term instead of five. The state keeps its 26-bit limbs; they are converted on the way in and out.
uint64_t poly_blocks44(Poly1305State& st, const uint8_t* m, uint64_t len) {
    typedef unsigned __int128 u128;
    const uint64_t M44 = 0xFFFFFFFFFFF, M42 = 0x3FFFFFFFFFF;
    u128 a = u128(st.r[0]) + (u128(st.r[1]) << 26) + (u128(st.r[2]) << 52) + (u128(st.r[3]) << 78) + (u128(st.r[4]) << 104);
    const uint64_t r0 = uint64_t(a) & M44, r1 = uint64_t(a >> 44) & M44, r2 = uint64_t(a >> 88);
    // The third limb up starts at 2^132, which is 4·2^130 and so 20 modulo the prime; hence 20
    // here where poly_block uses 5.
    const uint64_t s1 = r1 * 20, s2 = r2 * 20;
    a = u128(st.h[0]) + (u128(st.h[1]) << 26) + (u128(st.h[2]) << 52) + (u128(st.h[3]) << 78);
    uint64_t h0 = uint64_t(a) & M44;
    // h[4] starts at bit 104 and would run past 128 bits, so the lowest 44 bits are taken off
    // first and it is added at 104 - 44 = 60.
    a = (a >> 44) + (u128(st.h[4]) << 60);
    uint64_t h1 = uint64_t(a) & M44;
    uint64_t h2 = uint64_t(a >> 44);
    uint64_t done = 0;
    for (; len - done >= 16; done += 16) {
        uint64_t t0, t1;
        __builtin_memcpy(&t0, m + done, 8);
        __builtin_memcpy(&t1, m + done + 8, 8);
        h0 += t0 & M44;
        h1 += ((t0 >> 44) | (t1 << 20)) & M44;
        // Bit 40 of this limb is bit 88 + 40 = 128, the marker of a full block.
        h2 += ((t1 >> 24) & M42) | (uint64_t(1) << 40);
        u128 d0 = u128(h0) * r0 + u128(h1) * s2 + u128(h2) * s1;
        u128 d1 = u128(h0) * r1 + u128(h1) * r0 + u128(h2) * s2;
        u128 d2 = u128(h0) * r2 + u128(h1) * r1 + u128(h2) * r0;
        uint64_t c = uint64_t(d0 >> 44);
        h0 = uint64_t(d0) & M44;
        d1 += c;
        c = uint64_t(d1 >> 44);
        h1 = uint64_t(d1) & M44;
        d2 += c;
        // The top limb has 42 bits, because 44 + 44 + 42 = 130; what lies above goes back into h0
        // times 5.
        c = uint64_t(d2 >> 42);
        h2 = uint64_t(d2) & M42;
        h0 += c * 5;
        c = h0 >> 44;
        h0 &= M44;
        h1 += c;
    }
    // Settles the carry left in h1 by the last block, since the 26-bit limbs cut below expect it
    // to fit 44 bits.
    uint64_t c = h1 >> 44;
    h1 &= M44;
    h2 += c;
    st.h[0] = h0 & 0x3FFFFFF;
    st.h[1] = ((h0 >> 26) | (h1 << 18)) & 0x3FFFFFF;
    st.h[2] = (h1 >> 8) & 0x3FFFFFF;
    st.h[3] = ((h1 >> 34) | (h2 << 10)) & 0x3FFFFFF;
    st.h[4] = h2 >> 16;
    return done;
}

}  // namespace

namespace {

void update_with(Poly1305State& st, const uint8_t* data, uint64_t len, bool vector) {
    uint64_t i = 0;
#if defined(__x86_64__)
    // The bulk routines read whole blocks straight from data, so they may run only when nothing
    // waits in the buffer.
    if (vector && st.leftover == 0 && len >= 256) {
        if (accel::accel_avx512vl())
            i = accel::poly_blocks4_vl(st.h, st.r, data, len);
        else if (accel::accel_avx2())
            i = accel::poly_blocks4(st.h, st.r, data, len);
    }
#else
    (void)vector;
#endif
    if (st.leftover == 0 && len - i >= 64) i += poly_blocks44(st, data + i, len - i);
    while (i < len) {
        if (st.leftover == 0 && len - i >= 16) {
            poly_block(st, data + i, 1);
            i += 16;
            continue;
        }
        // Collects bytes until a block is full. After an update of 5 bytes, one of 40 uses 11 to
        // fill the buffer, processes 16 directly and keeps 13 for later.
        st.buf[st.leftover++] = data[i++];
        if (st.leftover == 16) {
            poly_block(st, st.buf, 1);
            st.leftover = 0;
        }
    }
}

}  // namespace

void poly_update(Poly1305State& st, const uint8_t* data, uint64_t len) { update_with(st, data, len, true); }

// Turns off the accel routines only; poly_blocks44 still takes runs of 64 bytes or more.
void poly_update_soft(Poly1305State& st, const uint8_t* data, uint64_t len) { update_with(st, data, len, false); }

void poly_final(Poly1305State& st, uint8_t* tag) {
    if (st.leftover > 0) {
        uint8_t b[16] = {};
        for (uint64_t i = 0; i < st.leftover; i++) b[i] = st.buf[i];
        // The end marker is a 1 byte right after the data, followed by zeros. With 3 bytes left it
        // sits in b[3], so messages that differ only in trailing zeros get different blocks.
        b[st.leftover] = 1;
        poly_block(st, b, 0);
        st.leftover = 0;
    }
    uint64_t h0 = st.h[0], h1 = st.h[1], h2 = st.h[2], h3 = st.h[3], h4 = st.h[4];
    // Starts at h1, the limb that poly_block may leave too large, and carries once round through
    // h0 back into h1.
    uint64_t c = h1 >> 26;
    h1 &= 0x3FFFFFF;
    h2 += c;
    c = h2 >> 26;
    h2 &= 0x3FFFFFF;
    h3 += c;
    c = h3 >> 26;
    h3 &= 0x3FFFFFF;
    h4 += c;
    c = h4 >> 26;
    h4 &= 0x3FFFFFF;
    h0 += c * 5;
    c = h0 >> 26;
    h0 &= 0x3FFFFFF;
    h1 += c;
    // g = h + 5; when g reaches 2^130, h - p = g - 2^130 is the reduced value.
    uint64_t g0 = h0 + 5;
    c = g0 >> 26;
    g0 &= 0x3FFFFFF;
    uint64_t g1 = h1 + c;
    c = g1 >> 26;
    g1 &= 0x3FFFFFF;
    uint64_t g2 = h2 + c;
    c = g2 >> 26;
    g2 &= 0x3FFFFFF;
    uint64_t g3 = h3 + c;
    c = g3 >> 26;
    g3 &= 0x3FFFFFF;
    uint64_t g4 = h4 + c;
    uint64_t use_g = 0 - (g4 >> 26);  // all ones when g >= 2^130
    g4 &= 0x3FFFFFF;
    // Picks h or g by mask, without a branch on the secret value.
    h0 = (h0 & ~use_g) | (g0 & use_g);
    h1 = (h1 & ~use_g) | (g1 & use_g);
    h2 = (h2 & ~use_g) | (g2 & use_g);
    h3 = (h3 & ~use_g) | (g3 & use_g);
    h4 = (h4 & ~use_g) | (g4 & use_g);
    // Repacks five 26-bit limbs into four 32-bit words. Bits from 128 upwards fall away, as the
    // tag is taken modulo 2^128; the last carry of the pad addition is dropped for the same
    // reason.
    uint64_t w0 = (h0 | (h1 << 26)) & 0xFFFFFFFF;
    uint64_t w1 = ((h1 >> 6) | (h2 << 20)) & 0xFFFFFFFF;
    uint64_t w2 = ((h2 >> 12) | (h3 << 14)) & 0xFFFFFFFF;
    uint64_t w3 = ((h3 >> 18) | (h4 << 8)) & 0xFFFFFFFF;
    uint64_t f = w0 + st.pad[0];
    put_le32(tag, 0, uint32_t(f));
    f = w1 + st.pad[1] + (f >> 32);
    put_le32(tag, 4, uint32_t(f));
    f = w2 + st.pad[2] + (f >> 32);
    put_le32(tag, 8, uint32_t(f));
    f = w3 + st.pad[3] + (f >> 32);
    put_le32(tag, 12, uint32_t(f));
}

void poly1305(const uint8_t* key, const uint8_t* msg, uint64_t len, uint8_t* tag) {
    Poly1305State st;
    poly_init(st, key);
    poly_update(st, msg, len);
    poly_final(st, tag);
}

// len is the length of the part just fed, which must have started on a block boundary. A length of
// 20 adds 12 zeros; 0 or 32 adds none.
void pad16(Poly1305State& st, uint64_t len) {
    static const uint8_t zeros[16] = {};
    if (len % 16) poly_update(st, zeros, 16 - len % 16);
}

namespace {

void mac_with(const uint8_t* otk, const uint8_t* ad, uint64_t ad_len, const uint8_t* ct, uint64_t ct_len,
              uint8_t* tag, bool vector) {
    Poly1305State st;
    poly_init(st, otk);
    update_with(st, ad, ad_len, vector);
    pad16(st, ad_len);
    update_with(st, ct, ct_len, vector);
    pad16(st, ct_len);
    uint8_t lens[16];
    // Both lengths are authenticated, so bytes cannot be shifted between the associated data and
    // the ciphertext under the same tag.
    put_le64(lens, 0, ad_len);
    put_le64(lens, 8, ct_len);
    poly_update(st, lens, 16);
    poly_final(st, tag);
}

}  // namespace

void mac_it(const uint8_t* otk, const uint8_t* ad, uint64_t ad_len, const uint8_t* ct, uint64_t ct_len,
            uint8_t* tag) {
    mac_with(otk, ad, ad_len, ct, ct_len, tag, true);
}

// Block 0 supplies the one-time MAC key from its first 32 bytes, so encryption starts at counter
// 1. out needs pt_len + 16 bytes, with the tag last. A nonce must not repeat under one key, as
// that would reuse both the key stream and the MAC key.
void aead_seal(const uint8_t* key, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* pt,
               uint64_t pt_len, uint8_t* out) {
    uint8_t block0[64];
    chacha20_block(key, nonce, 0, block0);
    chacha20(key, nonce, 1, pt, pt_len, out);
    mac_it(block0, ad, ad_len, out, pt_len, out + pt_len);
}

void aead_seal_soft(const uint8_t* key, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* pt,
                    uint64_t pt_len, uint8_t* out) {
    uint8_t block0[64];
    chacha20_block(key, nonce, 0, block0);
    chacha20_soft(key, nonce, 1, pt, pt_len, out);
    mac_with(block0, ad, ad_len, out, pt_len, out + pt_len, false);
}

// Gathers the differences of all bytes before deciding, so the time does not show where the first
// mismatch is.
bool tag_equal(const uint8_t* a, const uint8_t* b, uint64_t len) {
    uint8_t acc = 0;
    for (uint64_t i = 0; i < len; i++) acc |= uint8_t(a[i] ^ b[i]);
    return acc == 0;
}

bool aead_open(const uint8_t* key, const uint8_t* nonce, const uint8_t* ad, uint64_t ad_len, const uint8_t* in,
               uint64_t in_len, uint8_t* out) {
    // Too short to hold a tag; without this test the subtraction below would wrap to a huge
    // length.
    if (in_len < 16) return false;
    uint64_t ct_len = in_len - 16;
    uint8_t block0[64], tag[16];
    chacha20_block(key, nonce, 0, block0);
    mac_it(block0, ad, ad_len, in, ct_len, tag);
    // Returns before chacha20 runs, so a message with a wrong tag leaves out unwritten.
    if (!tag_equal(tag, in + ct_len, 16)) return false;
    chacha20(key, nonce, 1, in, ct_len, out);
    return true;
}

}  // namespace chacha
