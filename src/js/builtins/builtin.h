// The core built-ins: the native dispatcher that every call of a native function object reaches
// through `InterpCtx.native_hook`, the frame helpers every family rests on, the installation of
// a realm's prototype table, global object and core constructors, and the family handlers.
//
// Native call frame: (realm, NativeId, this, arguments, new.target). A plain call passes 0 as
// new.target; `new` passes undefined as this and the constructor as new.target. A handler answers
// {status, value}: a script error is status 0 with the context's state word set (the thrown value
// in the realm's completion slot); a nonzero status (out of memory) is passed on unchanged.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp/entries.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace builtin {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---- Dispatch
Result<uint64_t> native_dispatch(Realm* realm, uint64_t native_id, uint64_t this_v, Args* args, uint64_t new_target,
                                 const interp::NativeHook* self);
uint64_t native_arity_of(uint64_t native_id, const interp::ArityHook* self);
extern const interp::NativeHook native_dispatch_rec;
extern const interp::ArityHook native_arity_rec;

// ---- Frame helpers
// Inline: every handler reads its arguments through them, most several times per call.
inline uint64_t arg(const Realm* realm, const Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
inline uint64_t nargs(const Args* args) { return interp::args_count(args); }
inline bool thrown(const Realm* realm) { return realm->ctx->state != interp::ST_NORMAL; }
// Throws a TypeError with the message; {0, undefined}, or the failed allocation's status.
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len);
Result<uint64_t> aget(Realm* realm, uint64_t v, uint64_t index);
Result<uint8_t> ahas(Realm* realm, uint64_t v, uint64_t index);
[[nodiscard]] uint32_t aset(Realm* realm, uint64_t v, uint64_t index, uint64_t value);
Result<uint64_t> new_array_from(Realm* realm, gc::GcVec* values);
uint64_t this_prim(uint64_t this_v, uint32_t tag);  // 0 = none
Result<uint64_t> key_ascii(Realm* realm, const char* name, uint64_t len);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id,
                           uint64_t arity);
[[nodiscard]] uint32_t put(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t value,
                           uint64_t attrs);
[[nodiscard]] uint32_t put_num(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t attrs,
                               double x);
double max_safe_integer();

// ---- Installation
Result<JsObj*> install(Realm* realm);
[[nodiscard]] uint32_t install_object(Realm* realm, JsObj* global, JsObj* object_proto);
[[nodiscard]] uint32_t install_function(Realm* realm, JsObj* global, JsObj* function_proto);
[[nodiscard]] uint32_t install_array(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install_string(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install_number(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install_misc(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install_errors(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install_collections(Realm* realm, JsObj* global);

// ---- Family handlers (NativeId ranges of the dispatcher)
Result<uint64_t> global_fn(Realm* realm, uint64_t id, Args* args);                           // 0-19
Result<uint64_t> object_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 20-49
Result<uint64_t> function_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 50-59
Result<uint64_t> array_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);   // 60-99
Result<uint64_t> string_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 100-139
Result<uint64_t> number_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 140-159
Result<uint64_t> boolean_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt); // 160-179
Result<uint64_t> math_fn(Realm* realm, uint64_t index, Args* args);                          // 180-200, index 0-20
Result<uint64_t> json_fn(Realm* realm, uint64_t id, Args* args);                             // 220-221
Result<uint64_t> error_ctor(Realm* realm, uint64_t index, uint64_t this_v, Args* args, uint64_t nt);  // 230-236
Result<uint64_t> error_to_string(Realm* realm, uint64_t this_v);                             // 240
Result<uint64_t> symbol_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 250-259
Result<uint64_t> collection_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 260-999

// ---- Family helpers (each family adds its own below its heading)

// global (parsing, whitespace, print)
Result<uint64_t> parse_int(Realm* realm, Args* args);
Result<uint64_t> parse_float(Realm* realm, Args* args);
// Whitespace and line terminators of the built-ins, one code unit at a time (table: realm->ucd).
bool is_ws(const uint8_t* table, uint32_t unit);
uint32_t dig(uint32_t unit);  // 0-35, or 99 for a unit that is no digit
// The string's UTF-8 bytes (lone surrogates as their three-byte forms) appended to b.
uint32_t utf8_out(Buf& b, uint64_t str);

// function

// error and symbol

// object and Object.prototype.toString
// Frozen and sealed arrays and arguments objects keep their elements in the property map (with
// the level's attributes) and a frozen array its "length" as a read-only own entry; a
// non-extensible array takes no new elements.
Result<gc::GcVec*> proxy_string_keys(Realm* realm, JsObj* proxy);
Result<uint8_t> proxy_enumerable(Realm* realm, JsObj* proxy, uint64_t key);
Result<uint8_t> freeze_proxy(Realm* realm, JsObj* proxy, uint64_t freeze);  // 1 freeze, 0 seal
Result<uint64_t> proxy_frozen(Realm* realm, JsObj* proxy, uint64_t frozen);  // 1 isFrozen, 0 isSealed
Result<uint8_t> define_many(Realm* realm, JsObj* target, uint64_t props);
Result<uint64_t> object_to_string(Realm* realm, uint64_t this_v);
Result<uint64_t> wrap_tag(Realm* realm, const char* tag, uint64_t len);

// array and sort
// ECMA-262 relative index: undefined gives dflt, negatives count from len; the answer is in 0 .. len.
Result<uint64_t> rel_index(Realm* realm, uint64_t v, uint64_t len, uint64_t dflt);
// Stable merge sort of the receiver's first len indexes; answers the receiver (undefined after a throw).
Result<uint64_t> array_sort(Realm* realm, uint64_t recv, uint64_t len, uint64_t cmp);
// -1, 0 or 1 for a against b: the comparator's sign, or the order of the two strings.
Result<int32_t> sort_compare(Realm* realm, uint64_t a, uint64_t b, uint64_t cmp);

// string

// number and boolean
// The exact decimal expansion of a double: |x| = 0.d1 d2 ... d(count) x 10^point (digit values,
// not characters; trailing zeros of the arithmetic stay).
constexpr uint64_t EXACT_DIGITS = 1100;
struct ExactDecimal {
    uint8_t digits[EXACT_DIGITS];
    uint64_t count;
    int64_t point;
    uint8_t negative;  // the sign bit (negative zero included)
};
uint32_t exakt_von(double x, ExactDecimal& d);  // the record cleared by the caller; answers 1
// The leading digits of the same expansion without the bignum, for |x| = m x 2^e with e in
// -124 .. 11 (the integer part fits 64 bits, the fraction 124): digits stop once `sig`
// significant or `frac` fraction digits are out, or where the expansion ends. Digits past the
// count are then unknown, not zeros. Answers 0 (the record untouched) outside that range.
uint32_t exakt_anfang(double x, ExactDecimal& d, uint64_t sig, uint64_t frac);
Result<uint64_t> radix_string(Realm* realm, double x, uint32_t radix);
Result<uint64_t> to_fixed(Realm* realm, double x, uint32_t fraction_digits);
uint32_t dig_char(uint32_t digit);

// math

// json

// collections
// The entry store of Map, Set, WeakMap and WeakSet (the element vector in insertion order, 2 or
// 1 slots per entry by the object's class; removed entries are gap values until compaction),
// with its hash index in slot_a and its cursor registry in slot_c.
uint64_t coll_width(const JsObj* coll);
int64_t coll_find(Realm* realm, JsObj* coll, uint64_t key, uint64_t width);  // the key's slot, or -1
[[nodiscard]] uint32_t coll_add(Realm* realm, JsObj* coll, uint64_t key, uint64_t value, uint8_t map_flag);
[[nodiscard]] uint32_t coll_remove(Realm* realm, JsObj* coll, uint64_t slot, uint64_t width);
[[nodiscard]] uint32_t coll_clear(Realm* realm, JsObj* coll);
uint64_t coll_size(JsObj* coll);
// Remembers an iterator (class 18, target in slot_b, position in its length word) over the
// collection, so that compaction and clear move its position with the entries.
[[nodiscard]] uint32_t coll_track(Realm* realm, JsObj* coll, JsObj* cursor);
// A walk over the live entries that removals, compaction and clear keep right: the cursor is
// an iterator object never handed out; next answers false at the end (and forgets the cursor).
Result<JsObj*> coll_cursor(Realm* realm, JsObj* coll);
bool coll_cursor_next(JsObj* cursor, uint64_t* key, uint64_t* value);
void coll_cursor_end(JsObj* cursor);
// ECMA-262 CanBeHeldWeakly: objects, and symbols other than those of the global registry.
bool coll_holdable(Realm* realm, uint64_t v);
// A new empty collection of the class; proto null takes the prototype-table slot's.
Result<JsObj*> coll_new(Realm* realm, uint64_t proto_slot, uint64_t cls, JsObj* proto);
// The prototype for an object made by `new` (ECMA-262 GetPrototypeFromConstructor); null when
// reading new.target's "prototype" threw.
Result<JsObj*> proto_from_ctor(Realm* realm, uint64_t new_target, uint64_t proto_slot);
// Adds an iterable's values (pairs for the map kinds) through the adder the new collection has
// under adder_name; own_adder_id is applied directly, with weak_msg (when not null) thrown for a
// key that cannot be held weakly. Answers the collection, or undefined after a throw.
Result<uint64_t> coll_fill(Realm* realm, JsObj* coll, uint64_t iterable, uint64_t adder_name,
                           uint64_t own_adder_id, const char* weak_msg, uint64_t weak_len);

}  // namespace builtin
