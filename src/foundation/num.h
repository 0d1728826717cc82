// Numbers to text and text to numbers: integers in bases 2 to 36, correctly rounded decimal
// parsing of doubles and singles, and shortest round-trip printing in the ECMA-262 Number
// layout. Exact conversions work on small unsigned big numbers in caller-supplied scratch.
//
// Text is a byte pointer and a length (no terminator is read). Writers append to a caller's
// Buf, grown by num::bytes_reserve. Floating-point values cross this interface as raw
// IEEE 754 bits as often as float values.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace num {

// ---------------------------------------------------------------------------------------------
// Integers, parse results, bit helpers and the module's own memory routines (num.cpp)

constexpr uint64_t u64_max = 0xFFFFFFFFFFFFFFFFull;
constexpr int64_t i64_max = 0x7FFFFFFFFFFFFFFFll;
constexpr int64_t i64_min = int64_t(0x8000000000000000ull);

constexpr uint32_t BASE_MIN = 2;
constexpr uint32_t BASE_MAX = 36;
constexpr uint64_t PAGE = 4096;
constexpr uint64_t BYTES_FIRST_CAP = 32;

struct ParsedI64 {
    uint8_t ok;        // 1 when the whole text was a number in range
    uint8_t overflow;  // 1 when the digits exceeded the range
    int64_t value;
    int64_t value_or(int64_t dflt) const { return ok ? value : dflt; }
};

struct ParsedU64 {
    uint8_t ok;
    uint8_t overflow;
    uint64_t value;
    uint64_t value_or(uint64_t dflt) const { return ok ? value : dflt; }
};

struct ParsedF64 {
    uint8_t ok;
    double value;
    double value_or(double dflt) const { return ok ? value : dflt; }
};

struct ParsedF32 {
    uint8_t ok;
    float value;
    float value_or(float dflt) const { return ok ? value : dflt; }
};

// Reading. No blanks, no separators, no base prefix except in the _auto functions.
int64_t digit_value(uint8_t byte);
uint32_t digit_count(uint64_t value, uint32_t base);
uint64_t read_u64_base(const uint8_t* text, uint64_t len, uint64_t start, uint32_t base, uint64_t& value,
                       uint8_t& overflow);
uint64_t read_u64(const uint8_t* text, uint64_t len, uint64_t start, uint64_t& value, uint8_t& overflow);
uint64_t read_i64(const uint8_t* text, uint64_t len, uint64_t start, int64_t& value, uint8_t& overflow);
bool text_to_u64_base(const uint8_t* text, uint64_t len, uint32_t base, uint64_t& value);
bool text_to_u64(const uint8_t* text, uint64_t len, uint64_t& value);
bool text_to_i64(const uint8_t* text, uint64_t len, int64_t& value);
bool text_to_u64_auto(const uint8_t* text, uint64_t len, uint64_t& value);

// Writing; every writer appends to the Buf.
void write_base(Buf& b, uint64_t value, uint32_t base, uint8_t upper);
void write_u64(Buf& b, uint64_t value);
void write_i64(Buf& b, int64_t value);
void write_hex(Buf& b, uint64_t value, uint32_t min_digits);
void write_hex_big(Buf& b, uint64_t value, uint32_t min_digits);
void write_binary(Buf& b, uint64_t value, uint32_t min_digits);
void write_octal(Buf& b, uint64_t value, uint32_t min_digits);
void write_wide_u64(Buf& b, uint64_t value, uint32_t min_width, uint8_t fill);
void write_wide_i64(Buf& b, int64_t value, uint32_t min_width, uint8_t fill);

// Parse results.
ParsedI64 parsed_i64_none(ParsedI64& out);
ParsedU64 parsed_u64_none(ParsedU64& out);
ParsedF64 parsed_f64_none(ParsedF64& out);
ParsedF32 parsed_f32_none();
void parse_i64(ParsedI64& out, const uint8_t* text, uint64_t len);
void parse_u64_base(ParsedU64& out, const uint8_t* text, uint64_t len, uint32_t base);
void parse_u64(ParsedU64& out, const uint8_t* text, uint64_t len);
void parse_u64_auto(ParsedU64& out, const uint8_t* text, uint64_t len);
void parse_f64(ParsedF64& out, const uint8_t* text, uint64_t len);
ParsedF32 parse_f32(const uint8_t* text, uint64_t len);
inline int64_t i64_or(ParsedI64 p, int64_t dflt) { return p.value_or(dflt); }
inline uint64_t u64_or(ParsedU64 p, uint64_t dflt) { return p.value_or(dflt); }
inline double f64_or(ParsedF64 p, double dflt) { return p.value_or(dflt); }
inline float f32_or(ParsedF32 p, float dflt) { return p.value_or(dflt); }

// Bit helpers: binary64 and binary32, reinterpreted without conversion.
inline uint64_t f64_bits(double v) { return __builtin_bit_cast(uint64_t, v); }
inline double bits_f64(uint64_t bits) { return __builtin_bit_cast(double, bits); }
inline uint32_t f32_bits(float v) { return __builtin_bit_cast(uint32_t, v); }
inline float bits_f32(uint32_t bits) { return __builtin_bit_cast(float, bits); }
bool f64_is_nan(double v);
bool f64_is_infinite(double v);
bool f64_is_null(double v);
bool f64_sign(double v);
bool f32_is_nan(float v);
bool f32_is_infinite(float v);
bool f32_is_null(float v);
bool f32_sign(float v);

// Memory and byte buffers. The module keeps Buf's layout but starts an empty buffer at 32 bytes.
// One implementation in mem serves them all; these are its names here.
using mem::heap_alloc;
using mem::heap_free;
using mem::ld16;
using mem::ld32;
using mem::ld64;
using mem::ld8;
using mem::mem_eq;
using mem::mem_zero;
using mem::page_round;
using mem::st16;
using mem::st32;
using mem::st64;
using mem::st8;
inline void mem_copy(void* dst, const void* src, uint64_t n) { mem::mem_copy_forward(dst, src, n); }
// The process's one conversion scratch: DTOA_MAP_BYTES for printing followed by
// STRTOD_WORK_BYTES for parsing, mapped on first use and kept; null when that mapping was
// refused. The process runs on one thread and no conversion calls another while it holds it.
uint8_t* process_scratch();
void write_all(int32_t fd, const void* p, uint64_t n);
void bytes_init(Buf& b);
Buf bytes_new(Buf& b);
void bytes_free(Buf& b);
void bytes_reserve(Buf& b, uint64_t needed);
void bytes_push(Buf& b, uint8_t byte);
void bytes_append(Buf& b, const void* p, uint64_t n);
uint64_t bytes_len(const Buf& b);
uint8_t bytes_at(const Buf& b, uint64_t i);
void bytes_clear(Buf& b);
bool bytes_eq(const Buf& a, const Buf& b);
void bytes_write(int32_t fd, const Buf& b);
bool utf8_is_valid(const uint8_t* p, uint64_t n);
bool bytes_is_str(const Buf& b);

// ---------------------------------------------------------------------------------------------
// Unsigned big numbers for exact decimal conversion (num_bignum.cpp). A BigNum does not own
// its limbs; users carve them out of scratch memory. Limbs that would land at or beyond the
// capacity are dropped.

constexpr uint64_t BN_LIMBS = 512;
constexpr uint64_t BN_BYTES = BN_LIMBS * 4;

struct BigNum {
    uint32_t* limbs;    // least significant first
    uint64_t length;    // limbs in use; normalised numbers have no zero top limb
    uint64_t capacity;  // limbs the array holds
};

void bn_init(BigNum& a, uint32_t* limbs, uint64_t capacity);
inline uint32_t bn_limb(const BigNum& a, uint64_t i) { return i < a.length ? a.limbs[i] : 0; }
void bn_setlimb(BigNum& a, uint64_t i, uint32_t v);
void bn_norm(BigNum& a);
void bn_zero(BigNum& a);
bool bn_is_zero(const BigNum& a);
void bn_set_u64(BigNum& a, uint64_t v);
void bn_copy(BigNum& dst, const BigNum& src);
int bn_cmp(const BigNum& a, const BigNum& b);
void bn_add(BigNum& a, const BigNum& b);
void bn_sub(BigNum& a, const BigNum& b);
void bn_mul_small(BigNum& a, uint32_t m);
void bn_add_small(BigNum& a, uint32_t v);
uint64_t bn_bitlen(const BigNum& a);
void bn_shl(BigNum& a, uint64_t count);
void bn_mul_pow10(BigNum& a, uint64_t n);
void bn_pow10(BigNum& a, uint64_t n);
uint64_t bn_div_q(BigNum& a, const BigNum& b, BigNum& t);
uint32_t bn_div_digit(BigNum& a, const BigNum& b);
// a *= 5^n, thirteen factors of five per step (10^n is 5^n shifted left by n, in fewer steps).
void bn_mul_pow5(BigNum& a, uint64_t n);
// The 64 bits of a from bit position `from` up (zeros above the top).
uint64_t bn_bits_from(const BigNum& a, uint64_t from);

// ---------------------------------------------------------------------------------------------
// Correctly rounded decimal parsing (num_parse.cpp). Syntax: optional sign, digits, optional
// "." and digits, optional exponent; at least one digit before or after the point. Every
// reader reports the bytes consumed; 0 means no number.

constexpr uint32_t MODE_NEAREST = 0;  // round half to even
constexpr uint32_t MODE_ODD = 1;      // round to odd, for a later exact rounding to single
constexpr uint64_t STRTOD_WORK_BYTES = 12288;

bool strtod_short(const uint8_t* text, uint64_t len, uint64_t& consumed, uint32_t mode, uint64_t& bits);
uint64_t strtod_mode(const uint8_t* text, uint64_t len, void* scratch, uint64_t& consumed, uint32_t mode);
uint64_t strtod(const uint8_t* text, uint64_t len, void* scratch, uint64_t& consumed);
uint64_t strtod_odd(const uint8_t* text, uint64_t len, void* scratch, uint64_t& consumed);
bool strtod_scan(const uint8_t* text, uint64_t len, uint64_t& significand, int64_t& exp10, uint8_t& negative,
                 uint64_t& end);
uint64_t strtod_fast(uint64_t significand, int64_t exp10, uint32_t mode, uint8_t& ok);
uint64_t strtod_pack(uint64_t high, uint64_t low, int64_t exp2, uint8_t sticky, uint32_t mode, uint8_t& ok);
uint64_t strtod_quot(const BigNum& a, const BigNum& b, BigNum& sa, BigNum& sb, BigNum& st, int64_t shift);
bool strtod_digit(uint8_t byte);
uint64_t strtod_work_bytes();

uint32_t u64_bitlen(uint64_t v);
uint64_t mul64(uint64_t a, uint64_t b, uint64_t& high);
uint32_t bitlen128(uint64_t high, uint64_t low);
uint64_t shr128_lo(uint64_t high, uint64_t low, uint32_t n);
uint32_t bit128(uint64_t high, uint64_t low, uint32_t n);
bool low128_any(uint64_t high, uint64_t low, uint32_t n);
uint64_t div128(uint64_t high, uint64_t low, uint64_t divisor, uint64_t& remainder);
uint64_t pow5_u64(uint32_t n);

// Readers that map and unmap their own scratch (only when the fast path declines, for doubles).
uint64_t read_f64_bits(const uint8_t* text, uint64_t len, uint64_t& bits);
uint64_t read_f64(const uint8_t* text, uint64_t len, double& value);
bool text_to_f64(const uint8_t* text, uint64_t len, double& value);
bool text_to_f64_bits(const uint8_t* text, uint64_t len, uint64_t& bits);
uint64_t read_f32(const uint8_t* text, uint64_t len, float& value);
uint64_t read_f32_bits(const uint8_t* text, uint64_t len, uint32_t& bits);
bool text_to_f32(const uint8_t* text, uint64_t len, float& value);
bool text_to_f32_bits(const uint8_t* text, uint64_t len, uint32_t& bits);
// Readers on the caller's scratch of STRTOD_WORK_BYTES.
uint64_t read_f64_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint64_t& bits);
uint64_t read_f64_at(const uint8_t* text, uint64_t len, void* scratch, double& value);
bool text_to_f64_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint64_t& bits);
bool text_to_f64_at(const uint8_t* text, uint64_t len, void* scratch, double& value);
uint64_t read_f32_at(const uint8_t* text, uint64_t len, void* scratch, float& value);
uint64_t read_f32_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint32_t& bits);
bool text_to_f32_at(const uint8_t* text, uint64_t len, void* scratch, float& value);
bool text_to_f32_bits_at(const uint8_t* text, uint64_t len, void* scratch, uint32_t& bits);

// ---------------------------------------------------------------------------------------------
// Shortest round-trip printing in the ECMA-262 Number::toString layout (num_print.cpp).
// The appending writers map and unmap fresh scratch pages on every call, which costs far more
// than the conversion; a loop over many numbers holds one scratch and calls num::dtoa (and,
// for reading, num::strtod or the _at readers) instead.

constexpr uint64_t DTOA_WORK_BYTES = 0x3800;
constexpr uint64_t DTOA_MAP_BYTES = 16384;
constexpr uint32_t DTOA_DIGITS_CAP = 32;
constexpr uint32_t DTOA_MAX_DIGITS = 20;

[[nodiscard]] int write_f64_bits(Buf& b, uint64_t bits);
[[nodiscard]] int write_f64(Buf& b, double v);
// The text write_f64_bits appends, left in the process scratch instead: its *len bytes, valid
// until the next conversion; null when there is no scratch. No buffer of the caller's to grow.
const uint8_t* f64_text(uint64_t bits, uint64_t* len);
[[nodiscard]] int write_f32_bits(Buf& b, uint32_t bits);
[[nodiscard]] int write_f32(Buf& b, float v);
void dtoa(uint64_t bits, Buf& b, void* scratch);
void ftoa32(uint32_t bits, Buf& b, void* scratch, void* parse_scratch);
uint32_t dtoa_digits(uint64_t bits, uint8_t* digits, int64_t& k, void* scratch);
void dtoa_write(Buf& b, const uint8_t* digits, uint32_t n, int64_t k);
void dtoa_push_digits(Buf& b, const uint8_t* digits, uint32_t from, uint32_t to);
void dtoa_push_zeros(Buf& b, int64_t count);
void dtoa_push_int(Buf& b, int64_t v);
int64_t dtoa_est_k(int64_t exp2, uint32_t bitlen);
uint64_t dtoa_work_bytes();

inline bool dtoa_sign(uint64_t bits) { return (bits >> 63) != 0; }
inline uint32_t dtoa_biased_exp(uint64_t bits) { return uint32_t((bits >> 52) & 0x7FF); }
inline uint64_t dtoa_frac(uint64_t bits) { return bits & 0xFFFFFFFFFFFFFull; }
inline bool dtoa_is_nan(uint64_t bits) { return dtoa_biased_exp(bits) == 0x7FF && dtoa_frac(bits) != 0; }
inline bool dtoa_is_inf(uint64_t bits) { return dtoa_biased_exp(bits) == 0x7FF && dtoa_frac(bits) == 0; }
inline bool dtoa_is_zero(uint64_t bits) { return (bits << 1) == 0; }
inline bool f32_bits_sign(uint32_t bits) { return (bits >> 31) != 0; }
inline uint32_t f32_bits_exp(uint32_t bits) { return (bits >> 23) & 0xFF; }
inline uint32_t f32_bits_frac(uint32_t bits) { return bits & 0x7FFFFF; }
inline bool f32_bits_is_nan(uint32_t bits) { return f32_bits_exp(bits) == 0xFF && f32_bits_frac(bits) != 0; }
inline bool f32_bits_is_inf(uint32_t bits) { return f32_bits_exp(bits) == 0xFF && f32_bits_frac(bits) == 0; }
inline bool f32_bits_is_zero(uint32_t bits) { return (bits << 1) == 0; }

// The steps of the single-precision path: whether cutting the digits to i rounds up, the cut
// candidate (answers its digit count, k adjusted on a carry), and whether it reads back.
bool f32a_up(const uint8_t* digits, uint32_t n, uint32_t i);
uint32_t f32a_cut(const uint8_t* digits, uint32_t n, uint32_t i, bool up, uint8_t* candidate, int64_t& k);
bool f32a_holds(uint32_t magnitude_bits, const uint8_t* candidate, uint32_t count, int64_t k, void* parse_scratch);

}  // namespace num
