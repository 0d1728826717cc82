// Inside the bigint module: scratch word arrays, the word kernels and the budget of long loops.
// Scratch numbers hold 64-bit words (two limbs each), least significant first, in page memory
// that the operation owns; they are converted to and from limb vectors at the edges.
#pragma once
#include <cstdint>

#include "js/objects/bigint.h"

namespace bigint {

using u64 = uint64_t;
using u128 = unsigned __int128;

constexpr u64 MAX_WORDS = MAX_BITS / 64;  // words of the largest value
constexpr u64 WORK_STEP = u64(1) << 12;  // word operations (a few microseconds) per budget step
constexpr u64 KARATSUBA_MIN = 32;        // shorter operand (words) from which Karatsuba pays

// The budget of one value operation: a step every WORK_STEP units of work. Once a step is
// refused `stopped` is set and the kernels skip their remaining work; the caller discards
// whatever they produced. A null Work (or one without a realm) never stops.
struct Work {
    Realm* realm;
    u64 units;
    uint8_t stopped;
};
void work(Work* w, u64 units);
inline bool halted(const Work* w) { return w != nullptr && w->stopped != 0; }

// A scratch number: `n` significant words in a block of `cap` words (`n` may be 0).
struct Nat {
    u64* w;
    u64 n;
    u64 cap;
};
[[nodiscard]] bool nat_alloc(Nat& x, u64 cap);  // zero-filled; false when out of memory
void nat_free(Nat& x);
void nat_trim(Nat& x);
inline u64 trimmed(const u64* w, u64 n) {
    while (n > 0 && w[n - 1] == 0) n--;
    return n;
}
[[nodiscard]] bool nat_load(const GcVec* v, Nat& x);       // the magnitude as words
Result<GcVec*> nat_store(const u64* w, u64 n);              // a trimmed limb vector
u64 nat_bit_len(const u64* w, u64 n);

// Kernels over word arrays. r may equal a (the same array) in add/sub; never partly overlap.
int cmp_w(const u64* a, u64 an, const u64* b, u64 bn);  // trimmed operands
u64 add_w(u64* r, const u64* a, u64 an, const u64* b, u64 bn);  // an >= bn; r has an words; carry
u64 sub_w(u64* r, const u64* a, u64 an, const u64* b, u64 bn);  // an >= bn; borrow
u64 mul1_w(u64* r, const u64* a, u64 n, u64 m);                 // r = a * m; carry word
u64 div1_w(u64* q, const u64* a, u64 n, u64 d);                 // q = a / d; remainder

// Division of a two-word number by a normalised word (top bit set) through its reciprocal
// (Moller and Granlund, "Improved division by invariant integers", 2011): u1 < d.
inline u64 reciprocal(u64 d) { return u64(~u128(0) / d - (u128(1) << 64)); }
inline u64 div_2by1(u64 u1, u64 u0, u64 d, u64 v, u64* rem) {
    u128 q = u128(v) * u1;
    q += (u128(u1 + 1) << 64) | u0;
    u64 q1 = u64(q >> 64);
    const u64 q0 = u64(q);
    u64 r = u0 - q1 * d;
    if (r > q0) {
        q1--;
        r += d;
    }
    if (r >= d) {
        q1++;
        r -= d;
    }
    *rem = r;
    return q1;
}
// r (an + bn words) = a * b. Scratch words needed for operands up to n words: mul_scratch(n).
u64 mul_scratch(u64 n);
void mul_w(Work* w, u64* r, const u64* a, u64 an, const u64* b, u64 bn, u64* scratch);
// a * b into a fresh Nat (trimmed); false when out of memory.
[[nodiscard]] bool mul_nat(Work* w, const u64* a, u64 an, const u64* b, u64 bn, Nat& r);
// Division of trimmed a by trimmed b != 0 into fresh Nats (trimmed); false when out of memory.
[[nodiscard]] bool divmod_nat(Work* w, const u64* a, u64 an, const u64* b, u64 bn, Nat* q, Nat* r);

}  // namespace bigint
