/*
 * Compares AES-128 block, CBC and CFB8 results with published vectors, then the unsuffixed
 * functions with their _soft counterparts on random input. In the vector tests only the key setup
 * differs between the two passes; the same cipher calls run on whichever context it filled. The
 * chaining calls rewrite the IV they are given, so each direction starts from a fresh copy, and
 * the tests also check what is left in it.
 */
#include "crypto/aes.h"

#include <gtest/gtest.h>

#include "crypto/accel.h"
#include "crypto/hex.h"

namespace {

TEST(Aes, Fips197ExampleBothPaths) {
    auto key = unhex("000102030405060708090a0b0c0d0e0f");
    auto pt = unhex("00112233445566778899aabbccddeeff");
    for (int soft = 0; soft < 2; soft++) {
        AesCtx c;
        if (soft)
            aes::aes128_new_soft(c, key.data());
        else
            aes::aes128_new(c, key.data());
        uint8_t ct[16], back[16];
        aes::aes_encrypt_block(c, pt.data(), ct);
        EXPECT_EQ(hex(ct, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
        aes::aes_decrypt_block(c, ct, back);
        EXPECT_EQ(hex(back, 16), hex(pt));
    }
    // key expansion of FIPS 197 appendix A.1: the last round key
    AesCtx c;
    auto k2 = unhex("2b7e151628aed2a6abf7158809cf4f3c");
    aes::aes128_new(c, k2.data());
    // AES-128 has eleven 16-byte round keys, so the last one starts at 10 * 16 = 160.
    EXPECT_EQ(hex(c.round_keys + 160, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
    // 0x83 is 0x80 ^ 0x02 ^ 0x01, and 0x57 times those is 0x38, 0xae and 0x57 in the AES field;
    // their XOR is 0xc1.
    EXPECT_EQ(aes::gmul(0x57, 0x83), 0xc1);
}

TEST(Aes, Sp80038aCbcAndCfb8) {
    auto key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
    auto pt = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    for (int soft = 0; soft < 2; soft++) {
        AesCtx c;
        soft ? aes::aes128_new_soft(c, key.data()) : aes::aes128_new(c, key.data());
        auto iv = unhex("000102030405060708090a0b0c0d0e0f");
        uint8_t ct[32];
        ASSERT_TRUE(aes::aes_cbc_encrypt(c, iv.data(), pt.data(), 32, ct));
        EXPECT_EQ(hex(ct, 32), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
        EXPECT_EQ(hex(iv), hex(ct + 16, 16));
        // decryption in place
        auto iv2 = unhex("000102030405060708090a0b0c0d0e0f");
        // CBC decryption XORs each block with the ciphertext before it, so in place that
        // ciphertext has to be kept before the plaintext overwrites it.
        ASSERT_TRUE(aes::aes_cbc_decrypt(c, iv2.data(), ct, 32, ct));
        EXPECT_EQ(hex(ct, 32), hex(pt));
        // bad lengths: nothing written, IV unchanged; 0 leaves the IV
        uint8_t out[32] = {};
        iv2 = unhex("000102030405060708090a0b0c0d0e0f");
        for (uint64_t len : {15, 17}) {
            EXPECT_FALSE(aes::aes_cbc_encrypt(c, iv2.data(), pt.data(), len, out));
            EXPECT_FALSE(aes::aes_cbc_decrypt(c, iv2.data(), pt.data(), len, out));
        }
        EXPECT_EQ(out[0], 0);
        EXPECT_TRUE(aes::aes_cbc_encrypt(c, iv2.data(), pt.data(), 0, out));
        EXPECT_EQ(hex(iv2), "000102030405060708090a0b0c0d0e0f");
        // CFB8: the SP 800-38A example, in two calls
        auto reg = unhex("000102030405060708090a0b0c0d0e0f");
        uint8_t c8[18];
        aes::aes_cfb8_encrypt(c, reg.data(), pt.data(), 7, c8);
        // After 7 bytes reg holds IV bytes 7 to 15 followed by the 7 ciphertext bytes, so this
        // call continues the stream although no block boundary was reached.
        aes::aes_cfb8_encrypt(c, reg.data(), pt.data() + 7, 11, c8 + 7);
        EXPECT_EQ(hex(c8, 18), "3b79424c9c0dd436bace9e0ed4586a4f32b9");
        auto reg2 = unhex("000102030405060708090a0b0c0d0e0f");
        uint8_t p8[18];
        aes::aes_cfb8_decrypt(c, reg2.data(), c8, 18, p8);
        EXPECT_EQ(hex(p8, 18), hex(pt.data(), 18));
        EXPECT_EQ(hex(reg), hex(reg2));
    }
}

TEST(Aes, PathsAgreeOnRandomData) {
    TestRng rng{99};
    for (int round = 0; round < 20; round++) {
        auto key = rng.bytes(16), iv = rng.bytes(16), msg = rng.bytes(16 * (round + 1));
        AesCtx a, s;
        aes::aes128_new(a, key.data());
        aes::aes128_new_soft(s, key.data());
        std::vector<uint8_t> o1(msg.size()), o2(msg.size());
        auto iv1 = iv, iv2 = iv;
        ASSERT_TRUE(aes::aes_cbc_encrypt(a, iv1.data(), msg.data(), msg.size(), o1.data()));
        ASSERT_TRUE(aes::aes_cbc_encrypt_soft(s, iv2.data(), msg.data(), msg.size(), o2.data()));
        EXPECT_EQ(o1, o2);
        iv1 = iv2 = iv;
        ASSERT_TRUE(aes::aes_cbc_decrypt(a, iv1.data(), msg.data(), msg.size(), o1.data()));
        ASSERT_TRUE(aes::aes_cbc_decrypt_soft(s, iv2.data(), msg.data(), msg.size(), o2.data()));
        EXPECT_EQ(o1, o2);
        iv1 = iv2 = iv;
        aes::aes_cfb8_decrypt(a, iv1.data(), msg.data(), msg.size() - 3, o1.data());
        aes::aes_cfb8_decrypt_soft(s, iv2.data(), msg.data(), msg.size() - 3, o2.data());
        // The CFB8 calls cover 3 bytes fewer than the vectors; the tails still hold the CBC
        // results, already compared above, so whole vectors can be compared.
        EXPECT_EQ(o1, o2);
        EXPECT_EQ(iv1, iv2);
    }
}

}  // namespace
