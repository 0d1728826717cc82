#include "crypto/cpu.h"

#include <gtest/gtest.h>

#include "crypto/accel.h"

namespace {

TEST(Cpu, FeatureWordFromLeaves) {
    uint32_t ecx = 1u << 19 | 1u << 20 | 1u << 25 | 1u << 1 | 1u << 9, edx = 1u << 26, ebx7 = 1u << 29 | 1u << 5 | 1u << 8;
    EXPECT_EQ(cpu::features_from(7, ecx, edx, ebx7), 0x1FFu);
    // highest leaf below 7: no SHA, AVX2 or BMI2, whatever leaf 7 would say
    EXPECT_EQ(cpu::features_from(6, ecx, edx, ebx7), 0x11Fu);
    EXPECT_EQ(cpu::features_from(0, ecx, edx, ebx7), 0u);
    EXPECT_EQ(cpu::features_from(7, 0, 0, 0), 0u);
    // ADX is leaf 7's EBX bit 19, the top bit of the word
    EXPECT_EQ(cpu::features_from(7, 0, 0, 1u << 19), cpu::F_ADX);
    EXPECT_EQ(cpu::features_from(6, 0, 0, 1u << 19), 0u);
}

TEST(Cpu, GatesNeedSsse3) {
    uint32_t sha_only = cpu::F_SHA, sha_ssse3 = cpu::F_SHA | cpu::F_SSSE3;
    EXPECT_FALSE(accel::gate_from(sha_only, sha_only, cpu::F_SHA));
    EXPECT_TRUE(accel::gate_from(sha_ssse3, sha_ssse3, cpu::F_SHA));
    EXPECT_FALSE(accel::gate_from(cpu::F_SSSE3, cpu::F_SSSE3, cpu::F_AES));
    EXPECT_FALSE(accel::gate_from(cpu::F_AES, cpu::F_AES, cpu::F_AES));
    // the live answers agree with the word
    uint32_t w = cpu::features();
    EXPECT_EQ(w, cpu::features_once());
    EXPECT_EQ(accel::accel_sha(), (w & cpu::F_SHA) && (w & cpu::F_SSSE3));
    EXPECT_EQ(accel::accel_aes(), (w & cpu::F_AES) && (w & cpu::F_SSSE3));
    EXPECT_EQ(cpu::has_sse2(), (w & cpu::F_SSE2) != 0);
}

}  // namespace
