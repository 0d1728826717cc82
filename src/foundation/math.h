// Elementary functions over doubles and singles, and a few integer functions.
// The results are the exact outcome of fixed steps in double arithmetic (not correctly rounded
// in general), so every build and every platform answers the same bits.
#pragma once
#include <bit>
#include <cstdint>

// The C headers define NAN as a macro; our constant of that name must not be rewritten by it.
#pragma push_macro("NAN")
#undef NAN

namespace math {

inline constexpr double math_f64(uint64_t bits) { return std::bit_cast<double>(bits); }
inline constexpr uint64_t math_bits(double x) { return std::bit_cast<uint64_t>(x); }
inline constexpr float math_f32(uint32_t bits) { return std::bit_cast<float>(bits); }
inline constexpr uint32_t math_bits32(float x) { return std::bit_cast<uint32_t>(x); }

inline constexpr double PI() { return math_f64(0x400921FB54442D18ull); }
inline constexpr double E() { return math_f64(0x4005BF0A8B145769ull); }
inline constexpr double TAU() { return math_f64(0x401921FB54442D18ull); }
inline constexpr double SQRT2() { return math_f64(0x3FF6A09E667F3BCDull); }
inline constexpr double LN2() { return math_f64(0x3FE62E42FEFA39EFull); }
inline constexpr double LN10() { return math_f64(0x40026BB1BBB55516ull); }
inline constexpr double INF() { return math_f64(0x7FF0000000000000ull); }
inline constexpr double NAN() { return math_f64(0x7FF8000000000000ull); }
inline constexpr double EPSILON() { return math_f64(0x3CB0000000000000ull); }
inline constexpr float INF32() { return math_f32(0x7F800000u); }
inline constexpr float NAN32() { return math_f32(0x7FC00000u); }
inline constexpr float EPSILON32() { return math_f32(0x34000000u); }
inline constexpr uint64_t all_bits() { return 0xFFFFFFFFFFFFFFFFull; }

// Transcendental functions (doubles only).
double sqrt(double x);
double exp(double x);
double ln(double x);
double log2(double x);
double log10(double x);
double powf(double x, double y);
double powi(double x, int64_t n);
double sin(double x);
double cos(double x);
double tan(double x);
double sin_core(double x);
double cos_core(double x);
double atan(double x);
double atan2(double y, double x);
double hypot(double x, double y);
double fmod(double x, double y);
double ldexp(double x, int64_t n);
double frexp(double x, int64_t* e);

// Rounding, comparison and classification.
double trunc(double x);
double floor(double x);
double ceil(double x);
double round(double x);
double fabs(double x);
double fmin(double a, double b);
double fmax(double a, double b);
double fclamp(double x, double lo, double hi);
int near(double a, double b, double tol);
int is_nan(double x);
int is_infinite(double x);
int is_finite(double x);

float sqrt32(float x);
float trunc32(float x);
float floor32(float x);
float ceil32(float x);
float round32(float x);
float fabs32(float x);
float fmin32(float a, float b);
float fmax32(float a, float b);
float fclamp32(float x, float lo, float hi);
int is_nan32(float x);
int is_infinite32(float x);
int is_finite32(float x);

// Integer functions; products wrap modulo 2^64.
int64_t abs(int64_t n);
int64_t min(int64_t a, int64_t b);
int64_t max(int64_t a, int64_t b);
int64_t clamp(int64_t v, int64_t lo, int64_t hi);
int64_t sign(int64_t n);
uint64_t min_u(uint64_t a, uint64_t b);
uint64_t max_u(uint64_t a, uint64_t b);
uint64_t clamp_u(uint64_t v, uint64_t lo, uint64_t hi);
uint64_t abs_diff(int64_t a, int64_t b);
uint64_t gcd(uint64_t a, uint64_t b);
uint64_t lcm(uint64_t a, uint64_t b);
uint64_t ilog2(uint64_t n);
uint64_t ilog10(uint64_t n);
int is_pow_two(uint64_t n);
uint64_t next_pow_two(uint64_t n);
uint64_t pow_u(uint64_t b, uint64_t e);
int64_t pow(int64_t b, uint64_t e);
uint64_t isqrt(uint64_t n);

}  // namespace math

#pragma pop_macro("NAN")
