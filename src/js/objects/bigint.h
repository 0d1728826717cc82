// Arbitrary-precision integers: the script engine's BigInt values and their arithmetic.
//
// Magnitudes are unsigned integers held in collected vectors of 64-bit words, each word one
// 32-bit limb of base 2^32 in its low half, least significant first, trimmed (no zero top limb;
// zero is the empty vector, and a missing vector reads as zero). Functions that make a magnitude
// build a new vector and never change their operands; a vector inside a BigInt is never changed.
//
// The long operations work on scratch arrays of 64-bit words: Karatsuba multiplication above a
// threshold, long division with quotient-digit estimation (Knuth, TAOCP vol. 2, 4.3.1 D) and a
// one-word path, divide-and-conquer printing and parsing. Values are bounded by MAX_BITS; the
// value functions refuse larger results with the RangeError "Maximum BigInt size exceeded", and
// their long loops take budget steps, so a run past its budget stops inside an operation. Either
// way the function answers status 0 with undefined and the exception pending in the context.
#pragma once
#include <cstdint>

#include "foundation/gc.h"
#include "foundation/result.h"
#include "js/value/val.h"

namespace bigint {

using gc::GcVec;
using val::Realm;

constexpr uint64_t MAX_BITS = uint64_t(1) << 24;  // the largest bit length of a value
constexpr uint64_t BAD_DIGIT = 99;                // digit_of for a unit that is no digit

// ---- Magnitudes ---------------------------------------------------------------------------------

Result<GcVec*> limbs_new();
uint64_t limbs_len(const GcVec* v);
uint64_t limb_at(const GcVec* v, uint64_t i);
void limbs_trim(GcVec* v);
Result<GcVec*> limbs_copy(const GcVec* v);
int64_t mag_cmp(const GcVec* a, const GcVec* b);
Result<GcVec*> mag_add(const GcVec* a, const GcVec* b);
Result<GcVec*> mag_sub(const GcVec* a, const GcVec* b);  // a >= b
Result<GcVec*> mag_mul(const GcVec* a, const GcVec* b);
Result<GcVec*> mag_shl(const GcVec* a, uint64_t n);
Result<GcVec*> mag_shr(const GcVec* a, uint64_t n);
uint64_t mag_bit_len(const GcVec* a);
uint64_t mag_bit(const GcVec* a, uint64_t i);
// Stores floor(a / b) and a mod b into the cells; b != 0.
[[nodiscard]] uint32_t mag_divmod(const GcVec* a, const GcVec* b, GcVec** quotient, GcVec** remainder);
Result<GcVec*> mag_mul_small(const GcVec* a, uint64_t m);                    // m < 2^32
Result<GcVec*> mag_add_small(const GcVec* a, uint64_t s);                    // s < 2^32
Result<GcVec*> mag_div_small(const GcVec* a, uint64_t d, uint64_t* remainder);  // 1 <= d < 2^32

// ---- Values -------------------------------------------------------------------------------------

// Trims the vector in place and makes the value (sign word 0 when it is zero).
Result<uint64_t> make(Realm* realm, GcVec* limbs, uint8_t negative);
Result<uint64_t> bi_zero(Realm* realm);
Result<uint64_t> bi_from_u64(Realm* realm, uint64_t magnitude, uint8_t negative);
Result<uint64_t> bi_from_i64(Realm* realm, int64_t value);
uint8_t bi_is_zero(uint64_t v);
uint8_t bi_is_neg(uint64_t v);
Result<uint64_t> bi_add(Realm* realm, uint64_t x, uint64_t y);
Result<uint64_t> bi_sub(Realm* realm, uint64_t x, uint64_t y);
Result<uint64_t> bi_neg(Realm* realm, uint64_t x);
Result<uint64_t> bi_mul(Realm* realm, uint64_t x, uint64_t y);
Result<uint64_t> bi_div(Realm* realm, uint64_t x, uint64_t y);  // y != 0; truncates toward zero
Result<uint64_t> bi_rem(Realm* realm, uint64_t x, uint64_t y);  // y != 0; the sign of x
Result<uint64_t> bi_pow(Realm* realm, uint64_t base, uint64_t exponent);  // |exponent|
int64_t bi_cmp(uint64_t x, uint64_t y);

// Two's complement working form: exactly n limbs, x modulo 2^(32n).
Result<GcVec*> twos(uint64_t x, uint64_t n);
Result<uint64_t> from_twos(Realm* realm, GcVec* v, uint64_t n);
uint64_t bit_width(uint64_t x, uint64_t y);
Result<uint64_t> bi_and(Realm* realm, uint64_t x, uint64_t y);
Result<uint64_t> bi_or(Realm* realm, uint64_t x, uint64_t y);
Result<uint64_t> bi_xor(Realm* realm, uint64_t x, uint64_t y);
Result<uint64_t> bi_not(Realm* realm, uint64_t x);
// x * 2^count with the flag set, floor(x / 2^count) with it clear.
Result<uint64_t> bi_shl(Realm* realm, uint64_t x, uint64_t count, uint8_t left);
Result<uint64_t> bi_shr(Realm* realm, uint64_t x, uint64_t count);
Result<uint64_t> bi_as_uint_n(Realm* realm, uint64_t bits, uint64_t x);
Result<uint64_t> bi_as_int_n(Realm* realm, uint64_t bits, uint64_t x);

// ---- Text and numbers ---------------------------------------------------------------------------

// The value of a StringIntegerLiteral; status 0 with the zero word when the text is none.
Result<uint64_t> bi_parse(Realm* realm, uint64_t text);
uint8_t is_space(uint32_t unit);
uint32_t digit_of(uint32_t unit);
uint32_t dig_char(uint32_t digit);
Result<uint64_t> bi_to_string(Realm* realm, uint64_t x, uint64_t radix);  // radix 2 to 36
double bi_to_f64(uint64_t x);                                           // correctly rounded
Result<uint64_t> bi_from_f64(Realm* realm, double d);                   // d finite
double trunc_f64(double d);
// -1 when x < d, 0 when equal, 1 when x > d, 2 when d is NaN.
Result<int32_t> bi_cmp_f64(Realm* realm, uint64_t x, double d);

// Points the realm's interpreter context at the BigInt operations.
void install_bigint(Realm* realm);

}  // namespace bigint
