// ArrayBuffer, the nine typed arrays and DataView.
//
// An ArrayBuffer (object class 25) keeps its store in the element-vector word and its byte length
// in the NativeId word. The store is either a vector of 64-bit words on the collected heap, eight
// bytes to a word, little-endian (an ordinary buffer), or an `ExternalMarker` whose entry in the
// process-wide external-buffer table names memory outside the heap (a WebAssembly memory). A
// detached buffer has no store and byte length 0. Every byte of every buffer is read and written
// through `buf_get_byte` and `buf_set_byte`, which never fail: a missing byte reads 0 and a write
// to it is dropped, so callers check their own lengths first.
//
// A typed array (class 26) keeps its buffer in slot_c, its byte offset in the node word, its
// element kind (0-8) in the NativeId word and its element count in the length word; slot_a holds
// the buffer's store as it was when the view was made (null for none), so that generated code
// reaches the bytes in one step fewer. A DataView (class 27) keeps its buffer in slot_c, its byte
// offset in the node word and its byte length in the length word. The fields are set once. A
// detach clears the buffer's store word and empties the ordinary store in place (no data, no
// words), so a view's slot_a then shows no data either, as an external marker always does.
//
// Natives: NativeIds 5000-5399 reach `typed_dispatch` through the second dispatcher. Failures are
// statuses (0 ok, 1 out of memory); script exceptions are pending in the realm's context.
#pragma once
#include <cstdint>

#include "foundation/gc.h"
#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace typed {

using interp::Args;
using val::JsObj;
using val::Realm;

// Element kinds of typed arrays.
constexpr uint64_t K_INT8 = 0;
constexpr uint64_t K_UINT8 = 1;
constexpr uint64_t K_UINT8_CLAMPED = 2;
constexpr uint64_t K_INT16 = 3;
constexpr uint64_t K_UINT16 = 4;
constexpr uint64_t K_INT32 = 5;
constexpr uint64_t K_UINT32 = 6;
constexpr uint64_t K_FLOAT32 = 7;
constexpr uint64_t K_FLOAT64 = 8;
constexpr uint64_t KIND_COUNT = 9;

// Prototype-table slots filled by install_typed.
constexpr uint64_t SLOT_ARRAY_BUFFER = 37;
constexpr uint64_t SLOT_TYPED_ARRAY = 38;  // the shared %TypedArray%.prototype
constexpr uint64_t SLOT_DATA_VIEW = 39;
constexpr uint64_t SLOT_KIND_FIRST = 40;  // + element kind

// NativeIds.
constexpr uint64_t ID_FIRST = 5000;
constexpr uint64_t ID_LAST = 5399;
constexpr uint64_t ID_AB_CTOR = 5000;
constexpr uint64_t ID_AB_BYTE_LENGTH = 5001;
constexpr uint64_t ID_AB_SLICE = 5002;
constexpr uint64_t ID_AB_IS_VIEW = 5003;
constexpr uint64_t ID_TA_CTOR_FIRST = 5010;  // + kind
constexpr uint64_t ID_TA_LENGTH = 5030;
constexpr uint64_t ID_TA_BYTE_LENGTH = 5031;
constexpr uint64_t ID_TA_BYTE_OFFSET = 5032;
constexpr uint64_t ID_TA_BUFFER = 5033;
constexpr uint64_t ID_TA_SET = 5034;
constexpr uint64_t ID_TA_SUBARRAY = 5035;
constexpr uint64_t ID_TA_FILL = 5036;
constexpr uint64_t ID_TA_SLICE = 5037;
constexpr uint64_t ID_TA_INDEX_OF = 5038;
constexpr uint64_t ID_TA_INCLUDES = 5039;
constexpr uint64_t ID_TA_JOIN = 5040;
constexpr uint64_t ID_TA_FOR_EACH = 5041;
constexpr uint64_t ID_TA_MAP = 5042;
constexpr uint64_t ID_TA_FILTER = 5043;
constexpr uint64_t ID_TA_REDUCE = 5044;
constexpr uint64_t ID_TA_REVERSE = 5045;
constexpr uint64_t ID_TA_SORT = 5046;
constexpr uint64_t ID_TA_TO_STRING = 5047;
constexpr uint64_t ID_TA_AT = 5048;
constexpr uint64_t ID_TA_COPY_WITHIN = 5049;
constexpr uint64_t ID_TA_LAST_INDEX_OF = 5050;
constexpr uint64_t ID_TA_EVERY = 5051;
constexpr uint64_t ID_TA_SOME = 5052;
constexpr uint64_t ID_TA_FIND = 5053;
constexpr uint64_t ID_TA_FIND_INDEX = 5054;
constexpr uint64_t ID_TA_FROM = 5058;
constexpr uint64_t ID_TA_OF = 5059;
constexpr uint64_t ID_DV_CTOR = 5100;
constexpr uint64_t ID_DV_BUFFER = 5101;
constexpr uint64_t ID_DV_BYTE_LENGTH = 5102;
constexpr uint64_t ID_DV_BYTE_OFFSET = 5103;
constexpr uint64_t ID_DV_GET_FIRST = 5110;  // + DataView kind 0-7
constexpr uint64_t ID_DV_SET_FIRST = 5130;

// The tag an ExternalMarker carries where a vector records its element kind ("WASM").
constexpr uint32_t EXTERN_TAG = 0x5741534Du;
// Byte lengths asked for by script beyond this are refused with a RangeError before any
// allocation; smaller ones that the heap cannot hold fail as out of memory.
constexpr uint64_t MAX_BYTE_LENGTH = uint64_t(1) << 31;
// Element loops take a budget step every this many turns.
constexpr uint64_t STEP_EVERY = 4096;

// ---- Buffers

// The record standing in the store word of an external buffer: vector-shaped (no data, no
// elements), so code that reads the word as a vector sees an empty one.
struct ExternalMarker {
    uint64_t* data;  // always null
    uint32_t len;
    uint32_t cap;
    uint32_t head;
    uint32_t tag;  // EXTERN_TAG
    uint64_t one;
};

inline gc::GcVec* ab_bytes(const JsObj* ab) { return ab->elems; }
inline uint64_t ab_len(const JsObj* ab) { return val::full(ab)->native_id; }
inline int ab_detached(const JsObj* ab) { return ab->elems == nullptr; }
inline int ist_extern(const gc::GcVec* store) { return store != nullptr && store->kind == EXTERN_TAG; }
inline int ab_ist_extern(const JsObj* ab) { return ist_extern(ab->elems); }
inline int is_array_buffer(uint64_t v) {
    const JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_ARRAY_BUFFER;
}

Result<JsObj*> ab_new_bytes(Realm* realm, uint64_t n);
Result<JsObj*> ab_new_extern(Realm* realm, uint8_t* base, uint64_t n);
void ab_extern_trennen(JsObj* buffer);
// Detaches any buffer (the test host's $262.detachArrayBuffer): an external one as
// ab_extern_trennen does, an ordinary one by dropping its store.
void ab_detach(JsObj* buffer);
int ext_finden(const void* marker, uint8_t** base, uint64_t* byte_length);
// Entries in the external-buffer table (tests).
uint64_t ext_count();
uint32_t buf_get_byte(const gc::GcVec* store, uint64_t i);
void buf_set_byte(gc::GcVec* store, uint64_t i, uint64_t v);
// n (1-8) bytes from p, little-endian; the same bytes buf_get_byte would give one by one.
uint64_t buf_load(const gc::GcVec* store, uint64_t p, uint64_t n);
void buf_store(gc::GcVec* store, uint64_t p, uint64_t n, uint64_t bits);
// n bytes from sp of src to dp of dst as one move (overlap allowed): 1 when both ranges lie in
// their stores, else 0 and nothing is copied.
int buf_copy(gc::GcVec* dst, uint64_t dp, const gc::GcVec* src, uint64_t sp, uint64_t n);
// count elements of src from si to dst from di, both of one kind, as a byte move: 1 when done,
// 0 when a buffer is missing or detached or a range leaves it (the caller then goes by element).
int ta_copy_same(JsObj* dst, uint64_t di, JsObj* src, uint64_t si, uint64_t count);

// ---- Views

inline uint64_t ta_kind(const JsObj* ta) { return val::full(ta)->native_id; }
inline uint64_t ta_len(const JsObj* ta) { return ta->length; }
inline uint64_t ta_offset(const JsObj* ta) { return val::full(ta)->node; }
inline JsObj* ta_buffer(const JsObj* ta) { return val::as_obj(val::full(ta)->slot_c); }
inline int is_typed_array(uint64_t v) {
    const JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_TYPED_ARRAY;
}
// Whether a typed array has an element at all: one with a length, on a buffer not detached.
inline int ta_has_elements(const JsObj* ta) {
    const JsObj* b = ta_buffer(ta);
    return ta_len(ta) > 0 && b != nullptr && !ab_detached(b);
}
inline int is_data_view(uint64_t v) {
    const JsObj* o = val::as_obj(v);
    return o != nullptr && o->cls == val::CLS_DATA_VIEW;
}
inline uint64_t ta_elem_size(uint64_t kind) {
    static constexpr uint8_t SIZES[8] = {1, 1, 1, 2, 2, 4, 4, 4};
    return kind < 8 ? SIZES[kind] : 8;
}
inline uint64_t dv_size(uint64_t k) {
    static constexpr uint8_t SIZES[7] = {1, 1, 2, 2, 4, 4, 4};
    return k < 7 ? SIZES[k] : 8;
}

Result<JsObj*> ta_new_on(Realm* realm, uint64_t kind, JsObj* buffer, uint64_t byte_offset, uint64_t length);
Result<JsObj*> dv_new_on(Realm* realm, JsObj* buffer, uint64_t byte_offset, uint64_t byte_length);
Result<uint64_t> ta_get_index(Realm* realm, JsObj* ta, uint64_t i);
Result<uint8_t> ta_set_index(Realm* realm, JsObj* ta, uint64_t i, uint64_t value);
// ta_set_index with the number already converted.
void ta_store_num(JsObj* ta, uint64_t i, double n);
uint8_t clamp_u8(double x);
uint32_t f32_bits(double x);  // rounded to single precision, ties to even
double f32_value(uint32_t bits);

// The interpreter's hooks.
Result<uint64_t> ta_get_hook(Realm* realm, JsObj* ta, uint64_t index, uint8_t* in_range, const interp::TaGetHook* self);
Result<uint8_t> ta_set_hook(Realm* realm, JsObj* ta, uint64_t index, uint64_t value, const interp::TaSetHook* self);
extern const interp::TaGetHook ta_get_rec;
extern const interp::TaSetHook ta_set_rec;

// ---- Frame helpers

inline uint64_t arg(const Realm* realm, const Args* args, uint64_t i) { return interp::args_at(realm, args, i); }
inline int thrown(const Realm* realm) { return realm->ctx->state != interp::ST_NORMAL; }
Result<uint64_t> type_err(Realm* realm, const char* text, uint64_t len);
Result<uint64_t> range_err(Realm* realm, const char* text, uint64_t len);
Result<JsObj*> this_ta(Realm* realm, uint64_t v);
Result<uint64_t> rel_index(Realm* realm, uint64_t v, uint64_t length, uint64_t dflt);
Result<uint64_t> num(Realm* realm, double d);
// A budget step every STEP_EVERY turns: 0 when the budget stopped the run (state word set).
int loop_step(Realm* realm, uint64_t turn);
// A new ordinary buffer and a view of the kind over all of it, for n elements; a byte count past
// MAX_BYTE_LENGTH throws the RangeError (status 0, no object).
Result<JsObj*> ta_make(Realm* realm, uint64_t kind, uint64_t n);
Result<JsObj*> ab_make(Realm* realm, uint64_t n);  // ab_new_bytes behind the same check

// ---- Natives

Result<uint64_t> typed_dispatch(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> ta_construct(Realm* realm, uint64_t kind, Args* args, uint64_t new_target);
Result<uint64_t> ab_methods(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> dv_methods(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> dv_access(Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> ta_methods(Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> ta_from(Realm* realm, uint64_t this_v, Args* args);
Result<uint64_t> ta_of(Realm* realm, uint64_t this_v, Args* args);
uint64_t dv_load(const gc::GcVec* store, uint64_t p, uint64_t n, int little);
void dv_store(gc::GcVec* store, uint64_t p, uint64_t n, uint64_t bits, int little);

// ---- Installation

[[nodiscard]] uint32_t install_typed(Realm* realm, JsObj* global);
Result<JsObj*> proto_anlegen(Realm* realm, uint64_t slot, JsObj* parent);
Result<JsObj*> ctor_bauen(Realm* realm, JsObj* global, const char* name, uint64_t len, uint64_t native_id,
                          uint64_t arity, uint64_t slot);
[[nodiscard]] uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id,
                           uint64_t arity);
[[nodiscard]] uint32_t getter(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id);
[[nodiscard]] uint32_t tostringtag(Realm* realm, JsObj* obj, const char* text, uint64_t len);
Result<uint64_t> key_ascii(Realm* realm, const char* bytes, uint64_t count);

}  // namespace typed
