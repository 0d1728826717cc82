// The further built-ins: the second native dispatcher (NativeIds 1000 to 8999, reached only
// through `builtin::native_dispatch`), its frame helpers, the installation of the further
// built-ins and of the context hooks, and the family handlers: Object, Symbol, Math, Number,
// String and Array extras, iterators, property descriptors, weak collections and the Set
// methods, AggregateError, Reflect and the URI functions. RegExp, Date, Proxy, typed arrays and
// WebAssembly have dispatchers of their own (Date's is `date::date_dispatch`); until the others
// exist their ranges throw.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/objects/proxy.h"
#include "js/value/val.h"

namespace builtin2 {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---- Dispatch
Result<uint64_t> dispatch2(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);

// ---- Frame helpers (twins of builtin's, and a few more)
inline uint64_t arg(const Realm* realm, const Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
inline uint64_t nargs(const Args* args) { return gc::vec_len(args); }
inline bool thrown(const Realm* realm) { return realm->ctx->state != interp::ST_NORMAL; }
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len);
Result<uint64_t> range_err(Realm* realm, const char* msg, uint64_t len);
Result<uint64_t> key_ascii(Realm* realm, const char* name, uint64_t len);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id,
                           uint64_t arity);
[[nodiscard]] uint32_t put(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t value,
                           uint64_t attrs);
[[nodiscard]] uint32_t put_num(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t attrs,
                               double x);
[[nodiscard]] uint32_t getter(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id);
double negf(double x);
double nan();
double inf();
Result<double> num_arg(Realm* realm, Args* args, uint64_t i);
Result<uint64_t> new_array_from(Realm* realm, gc::GcVec* values);
Result<uint64_t> pair_array(Realm* realm, uint64_t a, uint64_t b);
Result<uint64_t> alen(Realm* realm, uint64_t v);
Result<uint64_t> aget(Realm* realm, uint64_t v, uint64_t index);
Result<uint8_t> ahas(Realm* realm, uint64_t v, uint64_t index);
[[nodiscard]] uint32_t aset(Realm* realm, uint64_t v, uint64_t index, uint64_t value);
Result<uint64_t> rel_index(Realm* realm, uint64_t v, uint64_t length, uint64_t dflt);
// CreateListFromArrayLike (ECMA-262 §7.3.18) into a new argument vector, for apply and construct: a
// RangeError before anything is read when the length passes the argument cap; null after a throw.
Result<Args*> list_from(Realm* realm, uint64_t v);

// ---- Installation
[[nodiscard]] uint32_t install2(Realm* realm);
[[nodiscard]] uint32_t install2_symbols(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_iterators(Realm* realm);
[[nodiscard]] uint32_t install2_object(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_math(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_number(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_string(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_array(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_collections(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_error(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_reflect(Realm* realm, JsObj* global);
[[nodiscard]] uint32_t install2_global(Realm* realm, JsObj* global);
// A well-known symbol in its slot (kept when the slot is filled already), defined on the holder.
[[nodiscard]] uint32_t well_known(Realm* realm, uint64_t slot, JsObj* holder, const char* name, uint64_t name_len,
                                  const char* desc, uint64_t desc_len);
// Symbol.toStringTag = text, configurable only; nothing while the symbol is missing.
[[nodiscard]] uint32_t tostringtag(Realm* realm, JsObj* obj, const char* text, uint64_t len);
// A constructor on the global object with "prototype" from the prototype-table slot.
Result<JsObj*> ctor2(Realm* realm, JsObj* global, const char* name, uint64_t len, uint64_t native_id,
                     uint64_t arity, uint64_t slot);

// ---- Family handlers (NativeId ranges of dispatch2)
Result<uint64_t> object2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 1000-1010, 1022-1199
Result<uint64_t> uri_fn(Realm* realm, uint64_t id, Args* args);                                    // 1011-1016
Result<uint64_t> symbol2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args);               // 1200-1203
Result<uint64_t> iter_next(Realm* realm, uint64_t this_v);                                         // 1300
Result<uint64_t> iter_result(Realm* realm, uint64_t value, uint8_t done);                          // 1301
Result<uint64_t> math2_fn(Realm* realm, uint64_t index, Args* args);                               // 2000-2015
Result<uint64_t> number2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args);               // 2300-2302
Result<uint64_t> string2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 2400-2699
Result<uint64_t> array2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);   // 2700-2713
Result<uint64_t> collection2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt);  // 2900-3101
Result<uint64_t> map2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args);                  // 2913-2915
Result<uint64_t> reflect_fn(Realm* realm, uint64_t index, Args* args);                             // 3110-3122

// ---- Family helpers (each family adds its own below its heading)

// iterators
//
// The built-in iterators of arrays, strings, Map and Set: objects of class 18 with the walked
// value in slot_b (0 once exhausted), the kind in the node field and the position in length.
constexpr uint64_t ITER_ARRAY_KEYS = 0;
constexpr uint64_t ITER_ARRAY_VALUES = 1;
constexpr uint64_t ITER_ARRAY_ENTRIES = 2;
constexpr uint64_t ITER_STRING = 3;
constexpr uint64_t ITER_MAP_KEYS = 4;
constexpr uint64_t ITER_MAP_VALUES = 5;
constexpr uint64_t ITER_MAP_ENTRIES = 6;
constexpr uint64_t ITER_SET_KEYS = 7;
constexpr uint64_t ITER_SET_VALUES = 8;
constexpr uint64_t ITER_SET_ENTRIES = 9;
// Prototype-table slots: the shared iterator prototype and the four iterator prototypes.
constexpr uint64_t PROTO_ITERATOR = 16;
constexpr uint64_t PROTO_ARRAY_ITERATOR = 25;
constexpr uint64_t PROTO_STRING_ITERATOR = 26;
constexpr uint64_t PROTO_MAP_ITERATOR = 27;
constexpr uint64_t PROTO_SET_ITERATOR = 28;
Result<uint64_t> iter_new(Realm* realm, uint64_t target, uint64_t kind, uint64_t proto_slot);
Result<uint64_t> iter_done(Realm* realm, JsObj* it);

// property descriptors
//
// The one road for defining a property from a descriptor (ECMA-262 ToPropertyDescriptor and
// [[DefineOwnProperty]] with ValidateAndApplyPropertyDescriptor, ArraySetLength and the array
// index rule) and back (FromPropertyDescriptor). Truth answers: 1 defined, 0 refused or thrown
// (the state word tells). An array element held in the element vector is a data property with
// all three attributes; any other index property lives in the property map, its element a gap.
// A read-only array "length" is an own map entry "length" without the writable bit.
using proxy::PD_VALUE;
using proxy::PD_WRITABLE;
using proxy::PD_GET;
using proxy::PD_SET;
using proxy::PD_ENUMERABLE;
using proxy::PD_CONFIGURABLE;
using proxy::PropDesc;  // has: the PD_* bits of the named fields; attrs val::ATTR_*; value or getter; setter
Result<uint8_t> apply_descriptor(Realm* realm, JsObj* obj, uint64_t key, uint64_t desc, uint8_t throw_flag);
Result<uint64_t> descriptor_of(Realm* realm, JsObj* obj, uint64_t key);  // undefined when absent
// ToPropertyDescriptor: 1 read, 0 thrown.
Result<uint8_t> read_desc(Realm* realm, uint64_t desc, PropDesc* out);
// FromPropertyDescriptor: a new object of the present fields.
Result<uint64_t> desc_to_obj(Realm* realm, const PropDesc& d);
// [[GetOwnProperty]] of an object that is not a Proxy: 1 when it has the key, the record filled.
Result<uint8_t> own_desc(Realm* realm, JsObj* obj, uint64_t key, PropDesc* out);
// [[DefineOwnProperty]] from a record (Proxies through their trap).
Result<uint8_t> define_desc(Realm* realm, JsObj* obj, uint64_t key, const PropDesc& d, uint8_t throw_flag);
Result<uint8_t> array_length_desc(Realm* realm, JsObj* arr, const PropDesc& d, uint8_t throw_flag);
Result<uint8_t> fixed_fail(Realm* realm, uint8_t throw_flag);
uint8_t index_present(Realm* realm, JsObj* obj, uint64_t index);
Result<uint8_t> has_key(Realm* realm, uint64_t obj, const char* name, uint64_t len);
Result<uint64_t> get_key(Realm* realm, uint64_t obj, const char* name, uint64_t len);
// The define-descriptor hook's code: apply_descriptor, and apply_record for a record.
Result<uint8_t> define_desc_here(Realm* realm, JsObj* obj, uint64_t key, uint64_t desc, uint8_t throw_flag,
                                 const interp::DefineDescHook* self);
Result<uint8_t> define_rec_here(Realm* realm, JsObj* obj, uint64_t key, const PropDesc* desc, uint8_t throw_flag,
                                const interp::DefineDescHook* self);
// apply_descriptor after ToPropertyDescriptor.
Result<uint8_t> apply_record(Realm* realm, JsObj* obj, uint64_t key, const PropDesc& d, uint8_t throw_flag);

// object extras
// [[OwnPropertyKeys]] after the storage sync: a new raw vector of key words, integer keys
// ascending, then strings and symbols in insertion order (a Proxy through its trap).
Result<gc::GcVec*> own_keys_all(Realm* realm, JsObj* obj);
// [[GetPrototypeOf]] and [[SetPrototypeOf]] (ECMA-262 §10.1.1, §10.1.2; Proxies through their
// traps): the prototype or null; 1 set, 0 refused (or thrown).
Result<uint64_t> get_proto(Realm* realm, JsObj* obj);
Result<uint8_t> set_proto(Realm* realm, JsObj* obj, uint64_t proto);

// symbol extras

// math extras
double m_asin(double x);
double m_acos(double x);
double m_sinh(double x);
double m_cosh(double x);
double m_tanh(double x);
double m_asinh(double x);
double m_acosh(double x);
double m_atanh(double x);
double m_log1p(double x);
double m_expm1(double x);
double narrow(double x, uint32_t fraction_bits, int32_t max_exponent);
Result<uint64_t> sum_precise(Realm* realm, uint64_t items);

// number extras
// The shortest round-trip digits of a double: d0.d1d2... x 10^exponent (digit values).
constexpr uint64_t DEC_DIGITS = 40;
struct DecDigits {
    uint8_t digits[DEC_DIGITS];
    uint64_t count;
    int64_t exponent;
    uint8_t negative;    // the sign bit (negative zero included)
    uint8_t not_finite;  // NaN or an infinity: the record is empty
};
void dec_new(DecDigits& d);
[[nodiscard]] uint32_t dec_of(Realm* realm, double x, DecDigits& d);
void dec_round(DecDigits& d, uint64_t n);

// string extras
// Appending to a string being built: past val::STR_MAX_LEN units the RangeError "Invalid string
// length" is thrown and the flag answers 0; a nonzero status is only ever out of memory.
Result<uint8_t> str_put(Realm* realm, val::JsStr* s, uint32_t unit);
Result<uint8_t> str_put_str(Realm* realm, val::JsStr* s, uint64_t str);
Result<uint8_t> str_put_ascii(Realm* realm, val::JsStr* s, const char* text, uint64_t len);
// One budget step every LOOP_STEP_EVERY turns of a loop over script-controlled sizes: false when
// the budget stopped the run (the state word is then set). Few turns a step, as tick's, so that the
// deadline, read every CLOCK_EVERY steps, ends a loop over 2^32 elements within about its time.
constexpr uint64_t LOOP_STEP_EVERY = 16;
bool loop_step(Realm* realm, uint64_t turn);
uint32_t case_unit(const uint8_t* table, uint32_t cp, uint8_t upper);
Result<uint64_t> case_convert(Realm* realm, uint64_t str, uint8_t upper);
bool is_space_unit2(const uint8_t* table, uint32_t unit);
Result<uint64_t> html_wrap(Realm* realm, uint64_t str, uint64_t index, Args* args);
// Unicode normalization (UAX #15) of a string: form 0 NFC, 1 NFD, 2 NFKC, 3 NFKD.
Result<uint64_t> normalize_str(Realm* realm, uint64_t str, uint32_t form);

// array extras
// Flattening of flat and flatMap into target; the flag is 0 when a throw stopped it.
Result<uint8_t> flatten(Realm* realm, gc::GcVec* target, uint64_t source, uint64_t mapper, uint64_t this_arg,
                        double depth);
Result<uint8_t> sort_vec(Realm* realm, gc::GcVec* values, uint64_t comparator);
Result<int32_t> sort_cmp(Realm* realm, uint64_t a, uint64_t b, uint64_t comparator);

// weak collections, Set methods, Map extras
// Twins of builtin's entry store (builtin::coll_*), and the test for a key a weak kind takes.
int64_t coll2_find(Realm* realm, JsObj* coll, uint64_t key, uint64_t width);
[[nodiscard]] uint32_t coll2_add(Realm* realm, JsObj* coll, uint64_t key, uint64_t value, uint8_t map_flag);
[[nodiscard]] uint32_t coll2_remove(Realm* realm, JsObj* coll, uint64_t slot, uint64_t width);
bool can_be_weak(uint64_t v);

// AggregateError and error causes
// The AggregateError constructor (NativeId 3101, reached through collection2_fn).
Result<uint64_t> aggregate_error(Realm* realm, uint64_t this_v, Args* args, uint64_t nt);
// InstallErrorCause: an own "cause" from the options when they have one (a throw stays pending).
[[nodiscard]] uint32_t install_cause(Realm* realm, JsObj* error, uint64_t options);

// Reflect

// URI functions
uint32_t hex_digit(uint32_t v);       // "0"-"9", "A"-"F"
int32_t hex_value(uint32_t unit);     // -1 for a unit that is no hexadecimal digit
bool uri_unescaped(uint32_t unit, uint8_t component);
Result<uint64_t> uri_error(Realm* realm);
Result<uint64_t> escape_fn(Realm* realm, uint64_t id, uint64_t str);

}  // namespace builtin2
