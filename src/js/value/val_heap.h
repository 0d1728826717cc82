// The value layer's record types on the collected heap, shared by the val_*.cpp files.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/value/val.h"
#include "foundation/gc.h"

namespace val {

struct Types {
    uint32_t jsval, num, boolean, bigint, str, units, sym, obj, regexp, genobj, promise;
    uint32_t frame, genstate, prop, prop_table, env, realm;
    uint32_t prop_table_filled;  // tables of up to PROP_CAP_MAPPED slots; every maker writes each word
    uint32_t obj_short;          // objects of JsObj alone (obj is a JsObjFull)
    uint32_t env_slots;          // an environment's slots from 4 (env_slots_new)
    uint8_t ready;
};
extern Types g_types;

// Property tables of up to PROP_CAP_MAPPED slots have their own type, traced by a reference map
// (the value and setter words of slots 1..15; empty and deleted slots hold zeros there), so that
// marking reads them inline instead of calling out for each one.
constexpr uint64_t PROP_CAP_MAPPED = 16;
inline uint32_t prop_table_type(uint64_t cap) {
    return cap <= PROP_CAP_MAPPED ? g_types.prop_table_filled : g_types.prop_table;
}

// A zero-filled record of the type the field names (the types registered on first use).
template <class T>
inline Result<T*> make_rec(uint32_t Types::*type) {
    if (!g_types.ready && types_init() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    Result<T*> r = gc::make<T>(g_types.*type);
    if (!r.ok() || r.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    return r;
}

// The fixed class of the type the field names while no collection phase runs and the types are
// made; null otherwise. Cells taken from it are plain stores the caller counts as the barrier does.
inline gc::AllocFast* fixed_class(uint32_t Types::*type) {
    const uint32_t t = g_types.*type;
    if (gc::heap.marking != 0 || !g_types.ready || t >= gc::MAX_TYPES) return nullptr;
    return gc::heap.fixed[t];
}

// The next free cell of that class, unzeroed, or null with nothing taken.
template <class T>
inline T* take_fixed(uint32_t Types::*type) {
    gc::AllocFast* c = fixed_class(type);
    return c == nullptr ? nullptr : static_cast<T*>(gc::alloc_fast(c));
}

// An environment's EnvSlots record with room for cap (1 and up) slots from 4, every slot's words
// zero; only the value words are references.
Result<uint64_t*> env_slots_new(uint64_t cap);
// The same record with only its head word written: the caller writes every slot's three words
// before anything allocates again.
Result<uint64_t*> env_slots_new_unfilled(uint64_t cap);

// A unit block with room for cap units and length 0; status 1 beyond STR_MAX_LEN.
Result<Units*> units_alloc(uint64_t cap);

// Fills the object part of a fresh record as an ordinary object (class 0, extensible); the
// property table is made by the first put.
[[nodiscard]] uint32_t obj_init(JsObjFull* o, JsObj* proto);

// The property map's own operations; a put may replace o's table. A new key put `ordered` joins
// the key order.
Prop* prop_map_get(const PropTable* m, Key k);
[[nodiscard]] uint32_t prop_map_put(JsObj* o, Key k, Value value, Value setter, uint64_t attrs, bool ordered);
bool prop_map_remove(JsObj* o, Key k);
// Closes up the order list of m, a table of more than PROP_ORDER_INLINE slots (see prop_order_dead).
void prop_order_compact(PropTable* m);

}  // namespace val
