// What the Array family's two files share: its bounds, the small helpers every method uses, and the
// readers builtin_array_read.cpp holds for the family's handler in builtin_array.cpp.
#pragma once

#include <cstring>

#include "foundation/math.h"
#include "js/builtins/builtin.h"

namespace builtin {

using val::JsStr;
using val::JsSym;
using val::Prop;
using val::Value;

constexpr uint64_t TICK_MASK = 15;
constexpr double MAX_ARRAY_LEN = 4294967295.0;
constexpr uint64_t MAX_SAFE = 9007199254740991ull;

inline double f64(uint64_t bits) { return math::math_f64(bits); }
inline Value undef(Realm* realm) { return val::realm_undefined(realm); }
inline Result<uint64_t> quit(Realm* realm, uint32_t st) { return {st, undef(realm)}; }
// A nonzero status or a pending throw: the caller answers quit(st).
inline bool bad(Realm* realm, uint32_t st) { return st != STATUS_OK || interp::abrupt(realm); }
// False once the budget has run out; the state word then holds its throw.
inline bool tick(Realm* realm, uint64_t k) { return (k & TICK_MASK) != 0 || interp::step(realm, *realm->ctx) != 0; }

Result<uint64_t> fail(Realm* realm, uint32_t kind, const char* msg);

inline Result<uint64_t> answer_num(Realm* realm, double d) { return val::realm_num(realm, d); }

// True when index k cannot exist on o or its prototypes: every object of the chain keeps indexes
// only in its property map or its stored elements, and the index's text was never interned. A walk
// over a huge array-like then neither interns a key per index nor looks one up.
bool index_absent(Realm* realm, Value v, uint64_t k);

inline Result<uint64_t> el_get(Realm* realm, Value o, uint64_t k) {
    if (index_absent(realm, o, k)) return {STATUS_OK, undef(realm)};
    return aget(realm, o, k);
}

inline Result<uint8_t> el_has(Realm* realm, Value o, uint64_t k) {
    if (index_absent(realm, o, k)) return {STATUS_OK, 0};
    return ahas(realm, o, k);
}

// Stores v at index n of a result array this family made itself (fresh, extensible, appended to in
// rising order): straight into the element vector below the dense limit.
uint32_t out_put(Realm* realm, JsObj* a, uint64_t n, Value v);
// Gives a result array its final length (holes beyond what was stored); a RangeError past 2^32 - 1.
Result<uint64_t> out_done(Realm* realm, JsObj* a, uint64_t n);
Result<uint64_t> too_long(Realm* realm);

// True when nothing at or past the stored elements of the array can answer a read: no index key
// on the array or its prototypes, and no prototype with elements or exotic indexing. Reading past
// a huge sparse length then costs nothing (and interns no index keys).
bool tail_empty(Realm* realm, Value v);

// For a loop that skips absent indexes: true when every index from k on is absent, so the loop
// may stop. Checked once, when k first passes the stored elements.
inline bool rest_absent(Realm* realm, Value o, uint64_t k, bool* checked) {
    JsObj* a = val::as_obj(o);
    if (*checked || a == nullptr || a->cls != val::CLS_ARRAY || k < val::elems_len(a)) return false;
    *checked = true;
    return tail_empty(realm, o);
}

// The readers (builtin_array_read.cpp).
Result<uint64_t> array_slice(Realm* realm, Value o, uint64_t len, Args* args);
Result<uint64_t> array_concat(Realm* realm, Value o, Args* args);
Result<uint64_t> array_join(Realm* realm, Value o, uint64_t len, Value sep_arg);
// indexOf (strict, absent indexes skipped) and includes (SameValueZero, absent ones read).
Result<uint64_t> array_search(Realm* realm, Value o, uint64_t len, Args* args, bool includes);
Result<uint64_t> array_last_index_of(Realm* realm, Value o, uint64_t len, Args* args);

}  // namespace builtin
