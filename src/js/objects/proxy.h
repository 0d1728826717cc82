// Property descriptor records, the ordinary internal methods that Object, Reflect and the Proxy
// traps share, and Proxy exotic objects (ECMA-262 §6.2.6, §10.1, §10.5, §28.2).
//
// A Proxy is an object of class 24 with no prototype and no own properties: the target in slot_b,
// the handler in slot_c, both the zero word once revoked, and in its flag word only the callable
// (0x100) and constructor (0x8) bits fixed when it was made. Every internal method of a Proxy
// looks its trap up on the handler, falls back to the target without one, and checks the trap's
// answer against the target.
//
// Results follow the engine's two forms: value operations answer {status, value}, yes/no
// operations {status, answer}. A script exception is never a status: it sets the context's state
// word, and the operation answers undefined, false or an empty key list.
#pragma once
#include <cstdint>

#include "foundation/gc.h"
#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace proxy {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---- Property descriptor records

using interp::PD_CONFIGURABLE;
using interp::PD_ENUMERABLE;
using interp::PD_FULL_ACCESSOR;
using interp::PD_FULL_DATA;
using interp::PD_GET;
using interp::PD_SET;
using interp::PD_VALUE;
using interp::PD_WRITABLE;
using interp::PropDesc;

inline int desc_is_accessor(uint64_t has) { return (has & (PD_GET | PD_SET)) != 0 ? 1 : 0; }
inline int desc_is_data(uint64_t has) { return (has & (PD_VALUE | PD_WRITABLE)) != 0 ? 1 : 0; }
inline int desc_is_generic(uint64_t has) { return !desc_is_accessor(has) && !desc_is_data(has) ? 1 : 0; }
// has 0, attrs 0, value and setter undefined.
void desc_empty(Realm* realm, PropDesc* d);

// ToPropertyDescriptor: ok 1 when the record was filled, 0 when a throw is pending.
Result<uint8_t> read_desc(Realm* realm, uint64_t desc, uint64_t* has, uint64_t* attrs, uint64_t* value,
                          uint64_t* setter);
// FromPropertyDescriptor: a new ordinary object of the named fields.
Result<uint64_t> desc_to_obj(Realm* realm, uint64_t has, uint64_t attrs, uint64_t value, uint64_t setter);
// CompletePropertyDescriptor (absent words already hold their defaults).
void complete_desc(uint64_t* has, uint64_t* attrs);
// IsCompatiblePropertyDescriptor; the current property, when found, is complete.
int desc_compatible(Realm* realm, uint8_t extensible, uint64_t has, uint64_t attrs, uint64_t value,
                    uint64_t setter, uint8_t found, uint64_t cur_has, uint64_t cur_attrs, uint64_t cur_value,
                    uint64_t cur_setter);

// ---- Ordinary internal methods (a Proxy through its trap)

// [[GetOwnProperty]]: found 1 with the record filled (complete), 0 when absent or after a throw.
Result<uint8_t> im_get_own(Realm* realm, JsObj* obj, uint64_t key, uint64_t* has, uint64_t* attrs,
                           uint64_t* value, uint64_t* setter);
// The descriptor object of an own property, undefined when there is none.
Result<uint64_t> own_desc_obj(Realm* realm, JsObj* obj, uint64_t key);
Result<uint8_t> im_is_extensible(Realm* realm, JsObj* obj);
Result<uint8_t> im_prevent_ext(Realm* realm, JsObj* obj);
// The prototype, an object or null.
Result<uint64_t> im_get_proto(Realm* realm, JsObj* obj);
Result<uint8_t> im_set_proto(Realm* realm, JsObj* obj, uint64_t proto);
uint64_t im_ord_proto_val(Realm* realm, JsObj* obj);
// [[OwnPropertyKeys]] after the storage sync: a new vector of key words.
Result<gc::GcVec*> im_own_keys(Realm* realm, JsObj* obj);
// Integer keys ascending, then string keys, then symbols, each in insertion order.
Result<gc::GcVec*> ordinary_own_keys(Realm* realm, JsObj* obj);

// ---- Proxy records and trap calls

constexpr uint32_t TRAP_GET_PROTO = 0;
constexpr uint32_t TRAP_SET_PROTO = 1;
constexpr uint32_t TRAP_IS_EXTENSIBLE = 2;
constexpr uint32_t TRAP_PREVENT_EXT = 3;
constexpr uint32_t TRAP_GET_OWN = 4;
constexpr uint32_t TRAP_DEFINE = 5;
constexpr uint32_t TRAP_HAS = 6;
constexpr uint32_t TRAP_GET = 7;
constexpr uint32_t TRAP_SET = 8;
constexpr uint32_t TRAP_DELETE = 9;
constexpr uint32_t TRAP_OWN_KEYS = 10;
constexpr uint32_t TRAP_APPLY = 11;
constexpr uint32_t TRAP_CONSTRUCT = 12;

// Keys an ownKeys trap may answer at most; more throw a RangeError.
constexpr uint64_t OWN_KEYS_LIMIT = 10000000;

inline bool is_proxy(const JsObj* o) { return o != nullptr && o->cls == val::CLS_PROXY; }
inline uint64_t proxy_target(const JsObj* p) { return p->slot_b; }
inline uint64_t handler_val(Realm*, const JsObj* p) { return val::full(p)->slot_c; }
inline bool thrown(const Realm* realm) { return interp::abrupt(realm) != 0; }
// Throws a TypeError with the message; answers undefined.
Result<uint64_t> type_err(Realm* realm, const char* msg, uint64_t len);
// The string key of an ASCII text.
Result<uint64_t> key_ascii(Realm* realm, const char* bytes, uint64_t len);
Result<uint64_t> trap_key(Realm* realm, uint32_t trap);
// ECMA-262 GetMethod on the handler: the trap, or undefined when the handler has none.
Result<uint64_t> trap_of(Realm* realm, JsObj* proxy, uint32_t trap);
Result<uint64_t> call1(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a);
Result<uint64_t> call2(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a, uint64_t b);
Result<uint64_t> call3(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a, uint64_t b, uint64_t c);
Result<uint64_t> call4(Realm* realm, uint64_t trap, JsObj* proxy, uint64_t a, uint64_t b, uint64_t c, uint64_t d);

// ---- The thirteen internal methods of a Proxy

Result<uint64_t> px_get_proto(Realm* realm, JsObj* proxy);
Result<uint8_t> px_set_proto(Realm* realm, JsObj* proxy, uint64_t proto);
Result<uint8_t> px_is_extensible(Realm* realm, JsObj* proxy);
Result<uint8_t> px_prevent_ext(Realm* realm, JsObj* proxy);
// A new descriptor object, or undefined when there is no such own property.
Result<uint64_t> px_get_own(Realm* realm, JsObj* proxy, uint64_t key);
// The same into a record: found 1 with it complete, 0 when absent or after a throw.
Result<uint8_t> px_get_own_rec(Realm* realm, JsObj* proxy, uint64_t key, PropDesc* out);
// desc is a script object as Object.defineProperty receives it.
Result<uint8_t> px_define_own(Realm* realm, JsObj* proxy, uint64_t key, uint64_t desc);
// The same from a record: only a defineProperty trap sees it, as a new descriptor object.
Result<uint8_t> px_define_rec(Realm* realm, JsObj* proxy, uint64_t key, const PropDesc& d);
Result<uint8_t> px_has(Realm* realm, JsObj* proxy, uint64_t key);
Result<uint64_t> px_get(Realm* realm, JsObj* proxy, uint64_t key, uint64_t receiver);
Result<uint8_t> px_set(Realm* realm, JsObj* proxy, uint64_t key, uint64_t value, uint64_t receiver);
Result<uint8_t> px_delete(Realm* realm, JsObj* proxy, uint64_t key);
Result<gc::GcVec*> proxy_own_keys(Realm* realm, JsObj* proxy);
Result<uint64_t> px_call(Realm* realm, JsObj* proxy, uint64_t this_v, Args* args);
// new_target 0 stands for none.
Result<uint64_t> px_construct(Realm* realm, JsObj* proxy, Args* args, uint64_t new_target);

// A new array of the vector's words.
Result<uint64_t> list_to_array(Realm* realm, gc::GcVec* vec);
// Empties the first entry equal to key (zero word); false when there is none.
bool take_key(gc::GcVec* keys, uint64_t key);
uint64_t count_keys(const gc::GcVec* keys);

// ---- The interpreter's hook, creation, the natives and installation

constexpr uint64_t NATIVE_PROXY = 4400;
constexpr uint64_t NATIVE_REVOCABLE = 4401;
constexpr uint64_t NATIVE_REVOKE = 4402;

Result<uint64_t> proxy_op(Realm* realm, uint32_t op, JsObj* proxy, uint64_t a, uint64_t b, uint64_t c, Args* d,
                          uint64_t* answer, const interp::ProxyHook* self);
extern const interp::ProxyHook proxy_op_rec;
// ProxyCreate: a TypeError (undefined) unless target and handler are objects.
Result<uint64_t> proxy_create(Realm* realm, uint64_t target, uint64_t handler);
Result<uint64_t> proxy_dispatch(Realm* realm, uint64_t native_id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint8_t> install_proxy(Realm* realm, JsObj* global);

}  // namespace proxy
