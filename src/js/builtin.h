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
#include "js/interp.h"
#include "js/val.h"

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
uint64_t arg(Realm* realm, Args* args, uint64_t i);
uint64_t nargs(Args* args);
bool thrown(Realm* realm);
// Throws a TypeError with the message; {0, undefined}, or the failed allocation's status.
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len);
Result<uint64_t> alen(Realm* realm, uint64_t v);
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
Result<JsObj*> ctor(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id,
                    uint64_t arity, uint64_t proto_slot);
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
Result<uint64_t> function_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args);        // 50-59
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

// function

// error and symbol

// object and Object.prototype.toString

// array and sort

// string

// number and boolean

// math

// json

// collections

}  // namespace builtin
