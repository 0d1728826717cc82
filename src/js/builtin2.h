// The further built-ins: the second native dispatcher (NativeIds 1000 to 8999, reached only
// through `builtin::native_dispatch`), its frame helpers, the installation of the further
// built-ins and of the context hooks, and the family handlers: Object, Symbol, Math, Number,
// String and Array extras, iterators, property descriptors, weak collections and the Set
// methods, AggregateError, Reflect and the URI functions. RegExp, Date, Proxy, typed arrays and
// WebAssembly have dispatchers of their own; until they exist their ranges throw.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp.h"
#include "js/val.h"

namespace builtin2 {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---- Dispatch
Result<uint64_t> dispatch2(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> host_fn(Realm* realm, uint64_t id, Args* args);  // the $262 functions, 1018-1021

// ---- Frame helpers (twins of builtin's, and a few more)
uint64_t arg(Realm* realm, Args* args, uint64_t i);
uint64_t nargs(Args* args);
bool thrown(Realm* realm);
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

// ---- Installation
[[nodiscard]] uint32_t install2(Realm* realm);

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

// property descriptors

// object extras

// symbol extras

// math extras

// number extras

// string extras

// array extras

// weak collections, Set methods, Map extras

// AggregateError and error causes

// Reflect

// URI functions

}  // namespace builtin2
