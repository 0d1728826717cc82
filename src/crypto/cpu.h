// Processor feature flags read with CPUID into one ten-bit word.
#pragma once
#include <cstdint>

namespace cpu {

constexpr uint32_t F_SSE2 = 1u << 0;
constexpr uint32_t F_SSE41 = 1u << 1;
constexpr uint32_t F_SSE42 = 1u << 2;
constexpr uint32_t F_AES = 1u << 3;
constexpr uint32_t F_PCLMUL = 1u << 4;
constexpr uint32_t F_SHA = 1u << 5;
constexpr uint32_t F_AVX2 = 1u << 6;
constexpr uint32_t F_BMI2 = 1u << 7;
constexpr uint32_t F_SSSE3 = 1u << 8;
constexpr uint32_t F_ADX = 1u << 9;

// The word from raw CPUID answers: the highest standard leaf, leaf 1's ECX and EDX, leaf 7's EBX.
// Registers of a leaf above the highest one are ignored.
uint32_t features_from(uint32_t max_leaf, uint32_t l1_ecx, uint32_t l1_edx, uint32_t l7_ebx);
uint32_t features();
// The word asked once per process and kept: the answers never change while the process lives,
// and under a hypervisor each CPUID traps (about 1.5 us here), which per-context asking would
// pay at every hash context and every AES key.
uint32_t features_once();

bool has_sse2();
bool has_sse41();
bool has_sse42();
bool has_aes();
bool has_pclmul();
bool has_sha();
bool has_avx2();
bool has_bmi2();
bool has_ssse3();
bool has_adx();

}  // namespace cpu
