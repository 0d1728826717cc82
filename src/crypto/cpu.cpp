/*
 * Asks the processor for its feature bits with CPUID and packs them into one word. Gathering the
 * registers is kept apart from decoding them, so the decoding can run on made-up register values.
 * The single-feature tests at the end gather the word anew on each call, while features_once()
 * keeps it.
 */
#include "crypto/cpu.h"

#include <cpuid.h>

namespace cpu {

uint32_t features_from(uint32_t max_leaf, uint32_t l1_ecx, uint32_t l1_edx, uint32_t l7_ebx) {
    uint32_t w = 0;
    if (max_leaf >= 1) {
        if (l1_edx >> 26 & 1) w |= F_SSE2;
        if (l1_ecx >> 19 & 1) w |= F_SSE41;
        if (l1_ecx >> 20 & 1) w |= F_SSE42;
        if (l1_ecx >> 25 & 1) w |= F_AES;
        if (l1_ecx >> 1 & 1) w |= F_PCLMUL;
        if (l1_ecx >> 9 & 1) w |= F_SSSE3;
    }
    if (max_leaf >= 7) {
        if (l7_ebx >> 29 & 1) w |= F_SHA;
        if (l7_ebx >> 5 & 1) w |= F_AVX2;
        if (l7_ebx >> 8 & 1) w |= F_BMI2;
        if (l7_ebx >> 19 & 1) w |= F_ADX;
    }
    return w;
}

uint32_t features() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    uint32_t max_leaf = a;
    // These stay zero when their leaf is not asked.
    uint32_t l1c = 0, l1d = 0, l7b = 0;
    if (max_leaf >= 1) {
        __cpuid_count(1, 0, a, b, c, d);
        l1c = c;
        l1d = d;
    }
    if (max_leaf >= 7) {
        // Leaf 7 is divided into subleaves chosen by ECX, so the count form must set it to 0.
        __cpuid_count(7, 0, a, b, c, d);
        l7b = b;
    }
    return features_from(max_leaf, l1c, l1d, l7b);
}

uint32_t features_once() {
    // C++ runs this initialiser once even when several threads arrive together.
    static const uint32_t word = features();
    return word;
}

bool has_sse2() { return features() & F_SSE2; }
bool has_sse41() { return features() & F_SSE41; }
bool has_sse42() { return features() & F_SSE42; }
bool has_aes() { return features() & F_AES; }
bool has_pclmul() { return features() & F_PCLMUL; }
bool has_sha() { return features() & F_SHA; }
bool has_avx2() { return features() & F_AVX2; }
bool has_bmi2() { return features() & F_BMI2; }
bool has_ssse3() { return features() & F_SSSE3; }
bool has_adx() { return features() & F_ADX; }

}  // namespace cpu
