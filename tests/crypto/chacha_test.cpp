/*
 * Checks ChaCha20, Poly1305 and the AEAD built from them against published examples, and by making
 * different routes to the same bytes agree. The routes are one call against many small ones, the
 * dispatching functions against their _soft versions, and the wide routines called directly
 * against the portable code. A Poly1305State goes through poly_init, zero or more updates and
 * poly_final, and is set up again before reuse. Random inputs come from TestRng with fixed seeds,
 * so the order of the draws decides the data.
 */
#include "crypto/chacha.h"

#include "crypto/accel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crypto/hex.h"

namespace {

TEST(ChaCha, Rfc8439BlockAndPoly1305) {
    auto key = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    auto nonce = unhex("000000090000004a00000000");
    uint8_t out[64];
    chacha::chacha20_block(key.data(), nonce.data(), 1, out);
    EXPECT_EQ(hex(out, 64),
              "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4ed2826446079faa0914c2d705d98b02a2b51"
              "29cd1de164eb9cbd083e8a2503c4e");
    auto pkey = unhex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    std::string msg = "Cryptographic Forum Research Group";
    uint8_t tag[16];
    chacha::poly1305(pkey.data(), reinterpret_cast<const uint8_t*>(msg.data()), msg.size(), tag);
    EXPECT_EQ(hex(tag, 16), "a8061dc1305136c6c22b8baf0c0127a9");
}

TEST(ChaCha, AeadRfc8439Example) {
    std::string pt =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
        "would be it.";
    auto key = unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    auto nonce = unhex("070000004041424344454647");
    auto ad = unhex("50515253c0c1c2c3c4c5c6c7");
    std::vector<uint8_t> out(pt.size() + 16);
    chacha::aead_seal(key.data(), nonce.data(), ad.data(), ad.size(), reinterpret_cast<const uint8_t*>(pt.data()),
                      pt.size(), out.data());
    EXPECT_EQ(hex(out.data() + pt.size(), 16), "1ae10b594f09e26a7e902ecbd0600691");
    EXPECT_EQ(hex(out.data(), 8), "d31a8d34648e60db");
    // the record layers' three steps give the same bytes
    std::vector<uint8_t> three(pt.size() + 16);
    // Block 0 is spent on the one-time Poly1305 key and not on data, which is why the text is
    // encrypted from counter 1 below.
    uint8_t block0[64];
    chacha::chacha20_block(key.data(), nonce.data(), 0, block0);
    chacha::chacha20(key.data(), nonce.data(), 1, reinterpret_cast<const uint8_t*>(pt.data()), pt.size(), three.data());
    // The MAC reads the ciphertext already in three and puts the tag right behind it, so this step
    // must follow the encryption.
    chacha::mac_it(block0, ad.data(), ad.size(), three.data(), pt.size(), three.data() + pt.size());
    EXPECT_EQ(out, three);
    std::vector<uint8_t> back(pt.size());
    ASSERT_TRUE(chacha::aead_open(key.data(), nonce.data(), ad.data(), ad.size(), out.data(), out.size(), back.data()));
    EXPECT_EQ(std::string(back.begin(), back.end()), pt);
}

TEST(ChaCha, OpenRefusesFlipsAndShortInput) {
    TestRng rng{77};
    auto key = rng.bytes(32), nonce = rng.bytes(12);
    for (size_t adl : {0, 5, 13, 16})
        for (size_t len : {0, 1, 15, 16, 17, 200}) {
            auto ad = rng.bytes(adl), pt = rng.bytes(len);
            // back has one byte more than the plaintext, so that back[0] exists even for len 0.
            std::vector<uint8_t> sealed(len + 16), back(len + 1, 0x33);
            chacha::aead_seal(key.data(), nonce.data(), ad.data(), adl, pt.data(), len, sealed.data());
            ASSERT_TRUE(chacha::aead_open(key.data(), nonce.data(), ad.data(), adl, sealed.data(), len + 16, back.data()));
            EXPECT_TRUE(std::equal(pt.begin(), pt.end(), back.begin()));
            // Refilled after the good open, so that a refused open that wrote plaintext would show
            // in back[0] at the end.
            std::fill(back.begin(), back.end(), 0x33);
            // A step of 7 bits hits every byte, ciphertext and tag alike, at least once and moves
            // the flipped bit within the byte: 0, 7 and 14 are bit 0 of byte 0, bit 7 of byte 0
            // and bit 6 of byte 1.
            for (size_t bit = 0; bit < (len + 16) * 8; bit += 7) {
                auto bad = sealed;
                bad[bit / 8] ^= uint8_t(1 << (bit % 8));
                ASSERT_FALSE(chacha::aead_open(key.data(), nonce.data(), ad.data(), adl, bad.data(), bad.size(), back.data()));
            }
            if (adl) {
                auto bad_ad = ad;
                bad_ad[adl - 1] ^= 4;
                EXPECT_FALSE(chacha::aead_open(key.data(), nonce.data(), bad_ad.data(), adl, sealed.data(), len + 16, back.data()));
            }
            EXPECT_EQ(back[0], 0x33);
        }
    uint8_t in[16] = {}, out[16] = {};
    // 15 bytes can't hold the 16-byte tag, so there is no valid text length to compute.
    EXPECT_FALSE(chacha::aead_open(key.data(), nonce.data(), nullptr, 0, in, 15, out));
}

TEST(ChaCha, PolyPartialBlocksAndCounterWrap) {
    TestRng rng{1};
    auto key = rng.bytes(32), msg = rng.bytes(40);
    for (size_t len : {0, 15, 16, 17, 40}) {
        uint8_t one[16], parts[16];
        chacha::poly1305(key.data(), msg.data(), len, one);
        Poly1305State st;
        chacha::poly_init(st, key.data());
        // Fed a byte at a time, the state has to gather 16 bytes before each block; length 40 ends
        // with 8 still waiting for poly_final, and length 0 makes no update at all.
        for (size_t i = 0; i < len; i++) chacha::poly_update(st, msg.data() + i, 1);
        chacha::poly_final(st, parts);
        EXPECT_EQ(hex(one, 16), hex(parts, 16)) << len;
    }
    // counter 0xFFFFFFFF continues with counter 0
    auto nonce = rng.bytes(12);
    std::vector<uint8_t> zeros(128, 0), ks(128);
    // Encrypting zeros yields the bare key stream; bytes 0 to 63 use counter 0xFFFFFFFF and bytes
    // 64 to 127 the wrapped counter 0.
    chacha::chacha20(key.data(), nonce.data(), 0xFFFFFFFF, zeros.data(), 128, ks.data());
    uint8_t b0[64];
    chacha::chacha20_block(key.data(), nonce.data(), 0, b0);
    EXPECT_EQ(hex(ks.data() + 64, 64), hex(b0, 64));
}

}  // namespace

// The many-block paths (four and eight blocks at a time) give the key stream of the one-block
// function, at every length around their block counts and from any counter.
TEST(ChaCha20, WideBlocksMatchOneBlockAtATime) {
    uint8_t key[32], nonce[12];
    for (int i = 0; i < 32; i++) key[i] = uint8_t(i * 7 + 1);
    for (int i = 0; i < 12; i++) nonce[i] = uint8_t(0xA0 + i);
    std::vector<uint8_t> in(5000), out(5000), want(5000);
    for (size_t i = 0; i < in.size(); i++) in[i] = uint8_t(i * 31 + (i >> 8));
    // From 0xFFFFFFFA six blocks remain before the wrap, so the seventh, at byte 384, uses counter
    // 0 in the middle of an eight-block group.
    for (uint32_t counter : {0u, 1u, 0xFFFFFFFAu}) {
        // Several lengths sit on and next to 4 blocks (256) and 8 blocks (512); 768 is 8 + 4
        // blocks, and 5000 is 78 blocks plus 8 bytes.
        for (uint64_t len : {0, 1, 64, 255, 256, 257, 511, 512, 513, 767, 768, 1024, 1536, 4099, 5000}) {
            uint8_t ks[64];
            uint32_t c = counter;
            for (uint64_t off = 0; off < len; off += 64) {
                chacha::chacha20_block(key, nonce, c++, ks);
                for (uint64_t i = off; i < len && i < off + 64; i++) want[i] = in[i] ^ ks[i - off];
            }
            chacha::chacha20(key, nonce, counter, in.data(), len, out.data());
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(len), want.begin())) << len << " from " << counter;
        }
    }
}

// Long runs of whole blocks take the wide-limb path, a byte at a time takes the 26-bit one: both
// give the same tag for every length and key, also with a partial block in between.
TEST(Poly1305, WideLimbPathMatchesBlockAtATime) {
    std::vector<uint8_t> msg(3000);
    for (size_t i = 0; i < msg.size(); i++) msg[i] = uint8_t(i * 131 + 7);
    for (int k = 0; k < 4; k++) {
        uint8_t key[32];
        // The last key is all ones, which makes r as large as clamping allows; the others step by
        // 3, 4 and 5 per byte.
        for (int i = 0; i < 32; i++) key[i] = uint8_t(k == 3 ? 0xFF : i * (k + 3) + k);
        for (uint64_t len : {64, 65, 100, 1024, 1040, 2999, 3000}) {
            uint8_t a[16], b[16], c[16];
            Poly1305State st;
            chacha::poly_init(st, key);
            chacha::poly_update(st, msg.data(), len);
            chacha::poly_final(st, a);
            chacha::poly_init(st, key);
            for (uint64_t i = 0; i < len; i++) chacha::poly_update(st, msg.data() + i, 1);
            chacha::poly_final(st, b);
            chacha::poly_init(st, key);
            chacha::poly_update(st, msg.data(), 5);
            // 5 + 11 bytes complete the waiting block, so the remaining len - 16 bytes start on a
            // block boundary; len is at least 64, so the subtraction can't wrap.
            chacha::poly_update(st, msg.data() + 5, 11);
            chacha::poly_update(st, msg.data() + 16, len - 16);
            chacha::poly_final(st, c);
            EXPECT_TRUE(std::equal(a, a + 16, b)) << len << " key " << k;
            EXPECT_TRUE(std::equal(a, a + 16, c)) << len << " key " << k;
        }
    }
}

// The vector paths (SSSE3 and AVX2 ChaCha20, AVX2 Poly1305) against the portable ones over random
// lengths up to 2 KiB, from unaligned buffers, from random counters (some about to wrap), with the
// message split at a random point so the vector path starts with a partial block waiting.
TEST(ChaCha20Poly1305, VectorPathsMatchPortable) {
    TestRng rng{0x5eed};
    std::vector<uint8_t> buf(2048 + 64), out(2048 + 64), want(2048 + 64);
    for (int round = 0; round < 600; round++) {
        auto key = rng.bytes(32), nonce = rng.bytes(12), cb = rng.bytes(4);
        uint64_t len = (uint64_t(rng.byte()) << 8 | rng.byte()) % 2049;
        // Offsets of 0 to 31 bytes reach every alignment within a 32-byte vector; buf has 64 spare
        // bytes for them.
        uint64_t skew = rng.byte() % 32;
        uint32_t counter = uint32_t(cb[0]) | uint32_t(cb[1]) << 8 | uint32_t(cb[2]) << 16 | uint32_t(cb[3]) << 24;
        // Every seventh round starts at most 39 below the top value; a start at 0xFFFFFFF0 wraps
        // after 16 blocks, that is at byte 1024.
        if (round % 7 == 0) counter = 0xFFFFFFFFu - rng.byte() % 40;
        for (uint64_t i = 0; i < len; i++) buf[skew + i] = rng.byte();
        chacha::chacha20(key.data(), nonce.data(), counter, buf.data() + skew, len, out.data() + 1);
        chacha::chacha20_soft(key.data(), nonce.data(), counter, buf.data() + skew, len, want.data() + 3);
        ASSERT_TRUE(std::equal(out.begin() + 1, out.begin() + 1 + long(len), want.begin() + 3))
            << "length " << len << " counter " << counter;

        // The split is at most 255, the range of one random byte, and may equal len, which makes
        // the second update empty.
        uint64_t split = len ? rng.byte() % (len + 1) : 0;
        if (round % 3 == 0) split = 0;
        uint8_t tv[16], ts[16];
        Poly1305State a, b;
        chacha::poly_init(a, key.data());
        chacha::poly_init(b, key.data());
        chacha::poly_update(a, buf.data() + skew, split);
        chacha::poly_update(a, buf.data() + skew + split, len - split);
        chacha::poly_update_soft(b, buf.data() + skew, len);
        chacha::poly_final(a, tv);
        chacha::poly_final(b, ts);
        ASSERT_EQ(hex(tv, 16), hex(ts, 16)) << "length " << len << " split " << split;

        uint64_t adl = rng.byte() % 40;
        std::vector<uint8_t> sv(len + 16), ss(len + 16);
        chacha::aead_seal(key.data(), nonce.data(), buf.data(), adl, buf.data() + skew, len, sv.data());
        chacha::aead_seal_soft(key.data(), nonce.data(), buf.data(), adl, buf.data() + skew, len, ss.data());
        ASSERT_EQ(sv, ss) << "length " << len;
    }
}

// Accumulator limbs near their bounds: all-ones keys and messages over many groups, where a
// carry dropped by the lazy reduction of the four-lane path would show.
TEST(Poly1305, VectorPathExtremeLimbs) {
    std::vector<uint8_t> ones(4096, 0xFF), zeros(4096, 0);
    for (const auto* msg : {&ones, &zeros})
        for (uint8_t kb : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x80)}) {
            uint8_t key[32];
            for (int i = 0; i < 32; i++) key[i] = kb;
            // These are whole groups of 64 bytes, from 4 to 64 of them, so large limbs can build
            // up over many steps with no partial block at the end.
            for (uint64_t len : {256, 320, 1024, 4096}) {
                uint8_t tv[16], ts[16];
                Poly1305State a, b;
                chacha::poly_init(a, key);
                chacha::poly_init(b, key);
                chacha::poly_update(a, msg->data(), len);
                chacha::poly_update_soft(b, msg->data(), len);
                chacha::poly_final(a, tv);
                chacha::poly_final(b, ts);
                EXPECT_EQ(hex(tv, 16), hex(ts, 16)) << len << " key byte " << int(kb);
            }
        }
}

// Each wide routine this processor has, called directly (the dispatcher takes only the widest),
// against the one-block key stream: whole groups of up to 4 KiB from unaligned buffers, counters
// about to wrap.
TEST(ChaCha20, EveryWideRoutineMatchesPortable) {
    using Fn = uint64_t (*)(const uint32_t*, uint32_t&, const uint8_t*, uint8_t*, uint64_t);
    struct Path {
        const char* name;
        bool present;
        Fn fn;
    } paths[] = {{"ssse3", accel::accel_ssse3(), accel::chacha_blocks4},
                 {"avx2", accel::accel_avx2(), accel::chacha_blocks8},
                 {"avx512vl", accel::accel_avx512vl(), accel::chacha_blocks8_vl},
                 {"avx512f", accel::accel_avx512f(), accel::chacha_blocks16}};
    TestRng rng{99};
    std::vector<uint8_t> in(4096 + 16), out(4096 + 16), want(4096 + 16);
    for (const Path& p : paths) {
        // Running a routine whose instructions the processor lacks would fault, so absent ones are
        // skipped.
        if (!p.present) continue;
        for (int round = 0; round < 100; round++) {
            auto key = rng.bytes(32), nonce = rng.bytes(12);
            uint64_t len = (uint64_t(rng.byte()) << 8 | rng.byte()) % 4097, skew = rng.byte() % 16;
            // Odd rounds start within 20 blocks of the wrap, even ones at a multiple of 65536 far
            // from it.
            uint32_t counter = round % 2 ? 0xFFFFFFFFu - rng.byte() % 20 : uint32_t(rng.byte()) << 16;
            for (uint64_t i = 0; i < len; i++) in[skew + i] = rng.byte();
            // Words 0 to 3 are the ChaCha constants, 4 to 11 take the key and 13 to 15 the nonce;
            // word 12 stays 0 because the counter is passed separately as c.
            uint32_t st[16] = {0x61707865, 0x3320646E, 0x79622D32, 0x6B206574};
            for (int i = 0; i < 8; i++) st[4 + i] = chacha::le32(key.data(), 4 * i);
            for (int i = 0; i < 3; i++) st[13 + i] = chacha::le32(nonce.data(), 4 * i);
            uint32_t c = counter;
            uint64_t done = p.fn(st, c, in.data() + skew, out.data() + 1, len);
            // The routine may stop short of len, so the portable stream is made for done bytes and
            // the rest isn't compared.
            chacha::chacha20_soft(key.data(), nonce.data(), counter, in.data() + skew, done, want.data());
            // The counter moves by one per 64 bytes, modulo 2^32: from 0xFFFFFFFE, 16 blocks end
            // at 14.
            EXPECT_EQ(c, uint32_t(counter + done / 64)) << p.name;
            ASSERT_TRUE(std::equal(out.begin() + 1, out.begin() + 1 + long(done), want.begin()))
                << p.name << " length " << len << " counter " << counter;
        }
    }
}

// Each four-lane Poly1305 routine this processor has, called directly, against the portable
// loop: the same tag from the accumulator it leaves, for random keys, lengths and offsets.
TEST(Poly1305, EveryVectorRoutineMatchesPortable) {
    using Fn = uint64_t (*)(uint64_t*, const uint64_t*, const uint8_t*, uint64_t);
    struct Path {
        const char* name;
        bool present;
        Fn fn;
    } paths[] = {{"avx2", accel::accel_avx2(), accel::poly_blocks4},
                 {"avx512vl", accel::accel_avx512vl(), accel::poly_blocks4_vl}};
    TestRng rng{31337};
    std::vector<uint8_t> msg(4096 + 16);
    for (const Path& p : paths) {
        if (!p.present) continue;
        for (int round = 0; round < 200; round++) {
            auto key = rng.bytes(32);
            // The first 16 key bytes become r, so every tenth key gives the largest r left after
            // clamping; the round after it uses an all-ones message.
            if (round % 10 == 0) std::fill(key.begin(), key.begin() + 16, uint8_t(0xFF));
            uint64_t len = (uint64_t(rng.byte()) << 8 | rng.byte()) % 4097, skew = rng.byte() % 16;
            for (uint64_t i = 0; i < len; i++) msg[skew + i] = round % 10 == 1 ? 0xFF : rng.byte();
            Poly1305State a, b;
            chacha::poly_init(a, key.data());
            chacha::poly_init(b, key.data());
            // A first block through the portable loop, so the vector routine starts from h != 0.
            chacha::poly_update_soft(a, msg.data() + skew, 16);
            // Both states take 16 bytes even when len is shorter; the bytes past len are then
            // whatever msg held before, still inside the buffer and the same for both.
            chacha::poly_update_soft(b, msg.data() + skew, 16);
            uint64_t rest = len > 16 ? len - 16 : 0;
            // This bypasses poly_update, so a must hold no partial block here; the 16 bytes above
            // were exactly one block.
            uint64_t done = p.fn(a.h, a.r, msg.data() + skew + 16, rest);
            // rest is rounded down to groups of four blocks: 200 gives 192.
            ASSERT_EQ(done, rest / 64 * 64) << p.name;
            chacha::poly_update_soft(b, msg.data() + skew + 16, done);
            uint8_t ta[16], tb[16];
            chacha::poly_final(a, ta);
            chacha::poly_final(b, tb);
            ASSERT_EQ(hex(ta, 16), hex(tb, 16)) << p.name << " length " << len;
        }
    }
}
