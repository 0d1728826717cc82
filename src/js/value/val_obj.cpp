// Objects: the own-property map with its insertion order, the inline-cache probes into it, dense
// elements, arrays and their length, and lazy function objects.
#include "js/front/lex.h"
#include "js/value/val.h"
#include "js/value/val_heap.h"

#include <utility>

namespace val {

namespace {

inline uint64_t* slot_pair(PropTable* t, uint64_t i) { return prop_slots(t) + PROP_SLOT_WORDS * i; }
inline const uint64_t* slot_pair(const PropTable* t, uint64_t i) { return prop_slots(t) + PROP_SLOT_WORDS * i; }

// Zeroes a table of a size fixed at compile time by 16-byte stores, which at these sizes cost less
// than the string store a constant-size memset becomes. Tables of up to PROP_ORDER_INLINE slots
// keep their order in the header: their bytes are the slots' alone.
template <uint64_t BYTES>
[[gnu::always_inline]] inline void zero_fixed(void* p) {
    static_assert(BYTES % 16 == 0 && BYTES <= 512, "whole 16-byte units, few of them");
    typedef uint64_t Pair __attribute__((vector_size(16), aligned(8)));
    auto* q = static_cast<Pair*>(p);
    const Pair z = {0, 0};
    [&]<uint64_t... I>(std::integer_sequence<uint64_t, I...>) { ((q[I] = z), ...); }(std::make_integer_sequence<uint64_t, BYTES / 16>{});
}

// A new empty table of ncap slots. A mapped table's cell comes unzeroed (the filled type) and is
// cleared here, before anything allocates: the two common sizes by constant-size stores, without
// the call, and only the table's own bytes rather than the whole bitmap word's run of cells.
[[gnu::always_inline]] inline Result<PropTable*> table_make(uint64_t ncap) {
    // Every size asked for is PROP_MAP_FIRST or more (cap_for, cap_to_add, a table's own size):
    // the JIT's fixed-slot reads of slots 1-3 rely on it.
    if (ncap > PROP_CAP_MAX) return {STATUS_NO_MEMORY, nullptr};
    const uint64_t bytes = prop_table_bytes(ncap);
    Result<void*> r = gc::alloc_sized(prop_table_type(ncap), bytes);
    if (!r.ok() || r.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    auto* nt = static_cast<PropTable*>(r.value);
    if (ncap == PROP_MAP_FIRST) zero_fixed<PROP_MAP_FIRST * PROP_SLOT_WORDS * 8>(nt);
    else if (ncap == PROP_ORDER_INLINE) zero_fixed<PROP_ORDER_INLINE * PROP_SLOT_WORDS * 8>(nt);
    else if (ncap <= PROP_CAP_MAPPED) __builtin_memset(static_cast<void*>(nt), 0, bytes);
    nt->mark = KEY_DELETED;
    nt->used = 1;
    nt->cap = uint32_t(ncap);
    if (ncap > PROP_ORDER_INLINE) {
        // The header's order bytes hold the gap and the dead entries' count (a mapped block may
        // hold old bytes).
        prop_order_gap_set(nt, 0);
        prop_order_dead_set(nt, 0);
    }
    return {STATUS_OK, nt};
}
Result<PropTable*> table_new(uint64_t ncap) { return table_make(ncap); }

// The slot a new key k takes: the first empty one of its probe sequence. A deleted one is left as
// it is until the table is rebuilt, so that a Prop* somebody still holds for the deleted key
// cannot reach the new one.
inline uint64_t free_slot(const PropTable* t, Key k) {
    const uint64_t mask = t->cap - 1;
    uint64_t i = prop_map_home(k, t->cap);
    while (slot_pair(t, i)[0] != KEY_EMPTY) i = (i + 1) & mask;
    return i;
}

inline void order_push(PropTable* t, uint64_t slot) {
    const uint64_t n = prop_order_get(t, 0);
    prop_order_set(t, n + 1, slot);
    prop_order_set(t, 0, n + 1);
}

inline bool slot_holds_key(const PropTable* t, uint64_t slot) { return slot_pair(t, slot)[0] > KEY_DELETED; }

}  // namespace

// The dead entries go, the others keep their order, and a list in words starts again without a gap.
void prop_order_compact(PropTable* m) {
    const uint64_t n = prop_order_get(m, 0);
    uint64_t kept = 0;
    if (m->cap > PROP_ORDER_BYTES) {
        // Entry j is word j + gap; the word written is never one still to be read.
        auto* w = reinterpret_cast<uint32_t*>(prop_slots(m) + PROP_SLOT_WORDS * m->cap);
        const uint64_t g = prop_order_gap(m);
        for (uint64_t j = 1; j <= n; j++) {
            const uint32_t slot = w[j + g];
            if (slot_holds_key(m, slot)) w[++kept] = slot;
        }
        w[0] = uint32_t(kept);
        prop_order_gap_set(m, 0);
    } else {
        for (uint64_t j = 1; j <= n; j++) {
            const uint64_t slot = prop_order_get(m, j);
            if (slot_holds_key(m, slot)) prop_order_set(m, ++kept, slot);
        }
        prop_order_set(m, 0, kept);
    }
    prop_order_dead_set(m, 0);
}

namespace {

// Copies entry e into the free slot of nt for its key; answers that slot.
uint64_t entry_copy(PropTable* nt, const uint64_t* e) {
    const uint64_t i = free_slot(nt, e[0]);
    uint64_t* d = slot_pair(nt, i);
    d[0] = e[0];
    nt->keys_seen |= prop_key_bit(e[0]);
    gc::set(nt, &d[1], e[1]);
    gc::set(nt, &d[2], e[2]);
    d[3] = e[3];
    return i;
}

int64_t prop_map_find(const PropTable* m, Key k);

// Moves o's live keys to a new table of ncap slots, in their order; the old table is left to the
// collector.
uint32_t prop_map_rehash(JsObj* o, uint64_t ncap) {
    Result<PropTable*> r = table_new(ncap);
    if (!r.ok()) return r.status;
    PropTable* nt = r.value;
    const PropTable* m = o->props;
    if (m) {
        const uint64_t n = prop_order_len(m);
        for (uint64_t j = 1; j <= n; j++) {
            const uint64_t* e = slot_pair(m, prop_order_get(m, j));
            if (e[0] > KEY_DELETED) order_push(nt, entry_copy(nt, e));
        }
        if (m->count > n - prop_order_dead(m)) {
            // Private members: live slots the order list does not name.
            for (uint64_t j = 1; j < m->cap; j++) {
                const uint64_t* e = slot_pair(m, j);
                if (e[0] > KEY_DELETED && prop_map_find(nt, e[0]) < 0) entry_copy(nt, e);
            }
        }
        nt->count = m->count;
        nt->used = m->count + 1;
    }
    gc::set(o, &o->props, nt);  // o's own key bits hold its keys already
    return STATUS_OK;
}

// The table slot holding k, or -1.
int64_t prop_map_find(const PropTable* m, Key k) {
    if (!m || m->cap == 0 || !(m->keys_seen & prop_key_bit(k))) return -1;
    uint64_t mask = m->cap - 1;
    uint64_t i = prop_map_home(k, m->cap);
    for (uint64_t n = 0; n < m->cap; n++, i = (i + 1) & mask) {
        uint64_t w = slot_pair(m, i)[0];
        if (w == k) return int64_t(i);
        if (w == KEY_EMPTY) return -1;
    }
    return -1;
}

// Records a change of o's shape: every put and delete, whether or not it changes anything.
inline void shape_changed(JsObj* o) {
    obj_ver_step(o);
    if (o->flags & OBJ_WATCHED) watched_changed(o);
}

// Deletes the index keys of an array's map from n up: indices past the dense limit live there,
// and a shorter length must take them too. A key that is not configurable stops the deletion there, as
// ECMA-262 ArraySetLength does; the answer is then that key's index + 1, else n.
uint64_t drop_index_keys(const Realm* realm, JsObj* a, uint64_t n) {
    PropTable* m = a->props;
    const uint64_t count = prop_order_len(m);
    if (count == 0) return n;
    uint64_t floor = n;
    for (uint64_t j = 1; j <= count; j++) {
        const uint64_t* e = slot_pair(m, prop_order_get(m, j));
        if (e[0] <= KEY_DELETED) continue;
        int64_t idx = index_of_key(realm, e[0]);
        if (idx < 0 || uint64_t(idx) < floor) continue;
        if (!(e[3] & ATTR_CONFIGURABLE)) floor = uint64_t(idx) + 1;
    }
    // One pass that leaves the order list compact, its dead entries gone with the keys taken out;
    // a slot taken out is marked deleted in place.
    const uint64_t dead = prop_order_dead(m);
    uint64_t kept = 0;
    for (uint64_t j = 1; j <= count; j++) {
        const uint64_t slot = prop_order_get(m, j);
        uint64_t* e = slot_pair(m, slot);
        if (e[0] <= KEY_DELETED) continue;
        int64_t idx = index_of_key(realm, e[0]);
        if (idx >= 0 && uint64_t(idx) >= floor) {
            e[0] = KEY_DELETED;
            gc::set(m, &e[1], Value(0));
            gc::set(m, &e[2], Value(0));
            e[3] = 0;
            m->count--;
            continue;
        }
        prop_order_set(m, ++kept, slot);
    }
    if (kept != count) {
        prop_order_set(m, 0, kept);
        if (dead != 0) prop_order_dead_set(m, 0);
        if (kept + dead != count) shape_changed(a);
    }
    return floor;
}

// Notes that o, an ordinary instance of proto, grows its table to hold n keys (see
// PROTO_KEYS_FREE): constructions then size the table for that many at once instead of growing it
// after the constructor returned (a node given its links later). Only prototypes with a prototype
// of their own keep it, so Object.prototype (literals, and objects used as dictionaries) never does.
inline void proto_note_keys(JsObj* o, JsObj* proto, uint64_t n) {
    const uint64_t h = proto_keys_hint(proto);
    if (n <= h) return;
    if (n <= PROTO_KEYS_FREE || !(o->flags & OBJ_HINT_SIZED)) {
        if (h < PROTO_KEYS_FREE) proto_set_keys_hint(proto, n < PROTO_KEYS_FREE ? n : PROTO_KEYS_FREE);
        return;
    }
    o->flags &= ~OBJ_HINT_SIZED;
    const uint64_t made = proto->hint_made, grew = uint64_t(proto->hint_grew) + 1;
    if (grew * 2 < made) {
        proto->hint_grew = uint8_t(grew);  // below 128: it only rises while under half of made
        return;
    }
    // Most instances outgrew it: the tallies start over at the new size.
    proto->hint_keys = uint8_t(n < OBJ_PRESIZE_MAX ? n : OBJ_PRESIZE_MAX);
    proto->hint_made = 0;
    proto->hint_grew = 0;
}

// The table size that holds n keys without growing, as the puts reach it: they double once used
// (the header slot included) would pass prop_map_room.
uint64_t cap_for(uint64_t n) {
    uint64_t cap = PROP_MAP_FIRST;
    while (n + 1 > prop_map_room(cap)) cap *= 2;
    return cap;
}

// o, made from a template of ocap slots, grew to ncap: the template takes that size (once, and
// never past PROP_ORDER_INLINE slots), and o lets go of it.
uint32_t template_note_growth(JsObj* o, uint64_t ocap, uint64_t ncap) {
    JsObj* t = as_obj(o->slot_b);
    o->flags &= ~uint32_t(OBJ_TEMPLATE_LINKED);
    gc::set(o, &o->slot_b, Value(0));
    if (t == nullptr || t->props == nullptr || t->props->cap != ocap || ncap > PROP_ORDER_INLINE) return STATUS_OK;
    return prop_map_rehash(t, ncap);
}

// The size a table holding count live keys takes to add one more: never below its present size
// (ncap), room for the keys and the header, and past twice the small sizes live keys in at most
// half, so that a large table rebuilt at its size for its deleted slots takes many adds before
// the next rebuild (a small one costs a few slots' copy each time).
uint64_t cap_to_add(uint64_t ncap, uint64_t count) {
    while (count + 2 > prop_map_room(ncap) || (ncap > 2 * PROP_FULL_CAP && (count + 2) * 2 > ncap)) ncap *= 2;
    return ncap;
}

}  // namespace

bool prop_map_lacks(const PropTable* m, Key k) {
    if (m->cap == 0) return true;
    // Tables of up to eight slots (which may be full, a miss then walking every slot) are read
    // whole: fewer loads than the probe's hashing costs. Slot 0 is the header.
    if (m->cap <= PROP_ORDER_INLINE) {
        const uint64_t* e = slot_pair(m, 0);
        bool hit = e[1 * PROP_SLOT_WORDS] == k || e[2 * PROP_SLOT_WORDS] == k || e[3 * PROP_SLOT_WORDS] == k;
        if (m->cap == PROP_ORDER_INLINE) {
#pragma GCC unroll 4
            for (uint64_t i = 4; i < PROP_ORDER_INLINE; i++) hit |= e[i * PROP_SLOT_WORDS] == k;
        }
        return !hit;
    }
    const uint64_t mask = m->cap - 1;
    uint64_t i = prop_map_home(k, m->cap);
    for (uint64_t n = 0; n < m->cap; n++, i = (i + 1) & mask) {
        const uint64_t w = slot_pair(m, i)[0];
        if (w == k) return false;
        if (w == KEY_EMPTY) return true;
    }
    return true;  // a full small table, every slot passed
}

Prop* prop_map_get(const PropTable* m, Key k) {
    int64_t i = prop_map_find(m, k);
    return i < 0 ? nullptr : prop_of_slot(slot_pair(const_cast<PropTable*>(m), uint64_t(i)));
}

namespace {

// obj_put_new writes at most this many keys into a fresh table directly.
constexpr uint64_t PUT_NEW_DIRECT = 8;

inline void entry_fill(PropTable* m, uint64_t* e, Value value, Value setter, uint64_t attrs) {
    gc::set(m, &e[1], value);
    gc::set(m, &e[2], setter);
    e[3] = attrs;
}

}  // namespace

namespace {

// Inlined into the puts themselves: every definition and add goes through here.
[[gnu::always_inline]] inline uint32_t map_put(JsObj* o, Key k, Value value, Value setter, uint64_t attrs,
                                               bool ordered) {
    PropTable* m = o->props;
    uint64_t i = 0;
    if (m) {
        // One probe: it ends at the key or at the first empty slot, which is where a new key goes
        // while the table needs no growth (deleted slots are passed, never filled).
        const uint64_t mask = m->cap - 1;
        i = prop_map_home(k, m->cap);
        for (uint64_t n = 0;; n++, i = (i + 1) & mask) {
            const uint64_t w = slot_pair(m, i)[0];
            if (w == k) {
                entry_fill(m, slot_pair(m, i), value, setter, attrs);
                return STATUS_OK;
            }
            if (w == KEY_EMPTY) break;
            if (n + 1 >= m->cap) break;  // a full small table: k is absent, and the table grows
        }
    }
    if (!m || uint64_t(m->used) + 1 > prop_map_room(m->cap)) {
        // A table mostly of deleted slots is rebuilt at its size instead of doubling, so that
        // adding and deleting keys in turn stays bounded.
        const uint64_t count = m ? m->count : 0;
        const uint64_t ncap = cap_to_add(m ? m->cap : PROP_MAP_FIRST, count);
        const uint64_t ocap = m ? m->cap : 0;
        uint32_t st = prop_map_rehash(o, ncap);
        if (st != STATUS_OK) return st;
        m = o->props;
        i = free_slot(m, k);
        if (ordered && o->cls == CLS_ORDINARY && o->proto && o->proto->proto) proto_note_keys(o, o->proto, count + 1);
        if (o->flags & OBJ_TEMPLATE_LINKED) {
            st = template_note_growth(o, ocap, ncap);
            if (st != STATUS_OK) return st;
        }
    }
    uint64_t* e = slot_pair(m, i);
    m->used++;
    e[0] = k;
    m->keys_seen |= prop_key_bit(k);
    o->own_seen |= prop_own_bit(k);
    entry_fill(m, e, value, setter, attrs);
    m->count++;
    if (ordered) order_push(m, i);
    return STATUS_OK;
}

}  // namespace

uint32_t prop_map_put(JsObj* o, Key k, Value value, Value setter, uint64_t attrs, bool ordered) {
    return map_put(o, k, value, setter, attrs, ordered);
}

bool prop_map_remove(JsObj* o, Key k) {
    PropTable* m = o->props;
    int64_t i = prop_map_find(m, k);
    if (i < 0) return false;
    uint64_t* e = slot_pair(m, uint64_t(i));
    e[0] = KEY_DELETED;
    entry_fill(m, e, 0, 0, 0);
    m->count--;
    uint64_t n = prop_order_get(m, 0);
    if (m->cap <= PROP_ORDER_INLINE) {
        // At most seven entries: the list closes up at once, searched from the back (the newest
        // keys are the likeliest to go).
        for (uint64_t j = n; j >= 1; j--) {
            if (prop_order_get(m, j) != uint64_t(i)) continue;
            for (uint64_t l = j; l < n; l++) prop_order_set(m, l, prop_order_get(m, l + 1));
            prop_order_set(m, 0, n - 1);
            break;
        }
        return true;
    }
    // A longer list keeps the entry, dead (see prop_order_dead), unless it is at either end: the
    // newest goes off the end and the oldest of a list in words widens the gap before the
    // entries, each taking the dead entries it then meets at that end along. Private members,
    // which the list never names, are never deleted.
    uint64_t dead = prop_order_dead(m);
    if (n != 0 && prop_order_get(m, n) == uint64_t(i)) {
        n--;
        while (dead != 0 && n != 0 && !slot_holds_key(m, prop_order_get(m, n))) n--, dead--;
        prop_order_set(m, 0, n);
        prop_order_dead_set(m, dead);
        return true;
    }
    if (m->cap > PROP_ORDER_BYTES && n != 0 && prop_order_get(m, 1) == uint64_t(i)) {
        uint64_t g = prop_order_gap(m) + 1;
        n--;
        prop_order_gap_set(m, g);
        while (dead != 0 && n != 0 && !slot_holds_key(m, prop_order_get(m, 1))) {
            n--, dead--;
            prop_order_gap_set(m, ++g);
        }
        prop_order_set(m, 0, n);
        prop_order_dead_set(m, dead);
        return true;
    }
    if (dead >= n) return true;  // no live entry left to name the key
    dead++;
    prop_order_dead_set(m, dead);
    // Closed up once the dead outnumber the live: a pass over at most twice the live entries,
    // paid for by the deletes that made the dead ones.
    if (dead * 2 > n) prop_order_compact(m);
    return true;
}

Result<Prop*> prop_new(Value value, Value setter, uint64_t attrs) {
    Result<Prop*> r = make_rec<Prop>(&Types::prop);
    if (!r.ok()) return r;
    gc::set(r.value, &r.value->value, value);
    gc::set(r.value, &r.value->setter, setter);
    r.value->attrs = attrs;
    return r;
}

namespace {

// Every word of the short record is written: an object's cell is handed out unzeroed (a filled
// type). The zeros are no references, so they need no barrier.
// Every word of a short record, as plain stores: the caller passes the barrier for the
// references (or takes cells while no collection phase runs, where the plain store is its path).
[[gnu::always_inline]] inline void short_words(JsObj* o, JsObj* proto, PropTable* props, uint8_t cls, gc::GcVec* elems,
                                               uint64_t length, uint64_t ver, uint32_t own = 0) {
    static_assert(sizeof(JsObj) == 8 * 8, "every word of the record is written below");
    o->tag = TAG_OBJECT;
    o->proto = proto;
    o->props = props;
    o->cls = cls;
    o->hint_keys = 0;
    o->hint_made = 0;
    o->hint_grew = 0;
    o->flags = OBJ_EXTENSIBLE;
    o->elems = elems;
    o->slot_b = 0;
    o->length = length;
    o->ver = uint32_t(ver);
    o->own_seen = own;
}

[[gnu::always_inline]] inline void init_words(JsObj* o, JsObj* proto) {
    short_words(o, nullptr, nullptr, 0, nullptr, 0, 0);
    gc::set(o, &o->proto, proto);
}

// An ordinary object of the short kind (see JsObj): its class stays ordinary, or becomes an
// array's in the array makers below and nothing else.
[[gnu::always_inline]] inline Result<JsObj*> obj_new_short(JsObj* proto) {
    Result<JsObj*> r = make_rec<JsObj>(&Types::obj_short);
    if (!r.ok()) return r;
    init_words(r.value, proto);
    return r;
}

}  // namespace

bool obj_is_full(const JsObj* o) { return gc::start_type(o) != g_types.obj_short; }

#if defined(__SANITIZE_ADDRESS__)
void full_check(const JsObj* o) {
    if (o != nullptr && !obj_is_full(o)) __builtin_trap();
}
#endif

uint32_t obj_init(JsObjFull* o, JsObj* proto) {
    static_assert(sizeof(JsObjFull) == 12 * 8, "every word of the record is written below");
    init_words(o, proto);
    o->slot_a = 0;
    o->slot_c = 0;
    o->node = 0;
    o->native_id = 0;
    return STATUS_OK;
}

Result<JsObj*> obj_new(Realm* realm) { return obj_new_proto(realm, realm_proto(realm, PROTO_OBJECT)); }

Result<JsObj*> obj_new_plain(Realm* realm) { return obj_new_short(realm_proto(realm, PROTO_OBJECT)); }

Result<JsObj*> obj_new_proto(Realm* realm, JsObj* proto) {
    (void)realm;
    Result<JsObjFull*> r = make_rec<JsObjFull>(&Types::obj);
    if (!r.ok()) return {r.status, nullptr};
    uint32_t st = obj_init(r.value, proto);
    if (st != STATUS_OK) return {st, nullptr};
    return {STATUS_OK, r.value};
}

namespace {

// The keys an instance of proto is sized for when n are asked for: the prototype's hint when
// larger, the instance tallied for the vote on raising it.
[[gnu::always_inline]] inline uint64_t sized_keys(JsObj* o, JsObj* proto, uint64_t n) {
    if (proto) {
        const uint64_t h = proto_keys_hint(proto);
        if (h > n) n = h;
        if (h >= PROTO_KEYS_FREE && h < OBJ_PRESIZE_MAX) {
            // Tallied for the vote on raising the hint; the tallies halve before they overflow,
            // so that they follow what the latest instances do.
            o->flags |= OBJ_HINT_SIZED;
            uint64_t made = uint64_t(proto->hint_made) + 1, grew = proto->hint_grew;
            if (made == 0x100) made = 0x80, grew >>= 1;
            proto->hint_made = uint8_t(made);
            proto->hint_grew = uint8_t(grew);
        }
    }
    return n > OBJ_PRESIZE_MAX ? OBJ_PRESIZE_MAX : n;
}

// The barrier of a template's values copied into m while a collection marks.
__attribute__((noinline)) void template_marked(PropTable* m, uint64_t count) {
    for (uint64_t j = 1; j <= count; j++) {
        uint64_t* e = slot_pair(m, prop_order_get(m, j));
        gc::barrier_slow(m, &e[1], e[1]);
    }
}

// The values of a template's count properties, just copied into m: the barrier sees them as
// stored one by one.
[[gnu::always_inline]] inline void template_values_stored(PropTable* m, uint64_t count) {
    if (gc::heap.marking != 0) template_marked(m, count);
    else gc::heap.barrier_count += count;
}

}  // namespace

Result<JsObj*> obj_new_sized(Realm* realm, JsObj* proto, uint64_t n) {
    (void)realm;
    Result<JsObj*> r = obj_new_short(proto);
    if (!r.ok()) return r;
    n = sized_keys(r.value, proto, n);
    if (n == 0) return r;
    // A fresh object has no keys to move: the empty table goes in as it is. The two smallest
    // sizes, which most constructions take, are made in line with their size known.
    const uint64_t cap = cap_for(n);
    Result<PropTable*> t = cap == PROP_MAP_FIRST      ? table_make(PROP_MAP_FIRST)
                           : cap == PROP_ORDER_INLINE ? table_make(PROP_ORDER_INLINE)
                                                      : table_new(cap);
    if (!t.ok()) return {t.status, nullptr};
    gc::set(r.value, &r.value->props, t.value);
    return r;
}

Result<JsObj*> obj_new_fields(Realm* realm, JsObj* proto, uint64_t n, const JsObj* tmpl, bool* taken) {
    *taken = false;
    Result<JsObj*> r = obj_new_short(proto);
    if (!r.ok()) return r;
    n = sized_keys(r.value, proto, n);
    if (n == 0) return r;
    const uint64_t cap = cap_for(n);
    const PropTable* tm = tmpl != nullptr && !is_lazy_fn(tmpl) ? tmpl->props : nullptr;
    JsObj* o = r.value;
    if (tm == nullptr || tm->cap != cap || cap > PROP_ORDER_BYTES) {
        Result<PropTable*> t = table_new(cap);
        if (!t.ok()) return {t.status, nullptr};
        gc::set(o, &o->props, t.value);
        return r;
    }
    // Every word of the table comes from the template, so the cell needs no clearing first.
    const uint64_t bytes = prop_table_bytes(cap);
    Result<void*> t = gc::alloc_sized(prop_table_type(cap), bytes);
    if (!t.ok() || t.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    auto* nt = static_cast<PropTable*>(t.value);
    if (cap == PROP_MAP_FIRST) __builtin_memcpy(static_cast<void*>(nt), tm, prop_table_bytes(PROP_MAP_FIRST));
    else if (cap == PROP_ORDER_INLINE) __builtin_memcpy(static_cast<void*>(nt), tm, prop_table_bytes(PROP_ORDER_INLINE));
    else __builtin_memcpy(static_cast<void*>(nt), tm, bytes);
    gc::set(o, &o->props, nt);
    o->own_seen |= tmpl->own_seen;
    const uint64_t count = tm->count;
    template_values_stored(nt, count);
    obj_ver_step(o, uint32_t(count));
    *taken = true;
    return r;
}

namespace {

// A template slot's value word is the index of the literal's value that goes there (a small
// integer); anything else reads as no value.
[[gnu::always_inline]] inline void template_value(PropTable* nt, uint64_t* e, const Value* values, uint64_t n) {
    const uint64_t i = is_smi(e[1]) ? uint64_t(smi_int(e[1])) : n;
    gc::set(nt, &e[1], i < n ? values[i] : Value(0));
}

// Empty slots hold zeros in their value words, which stay zeros: every slot can be visited, and
// the stores pass the barrier as one run.
template <uint64_t CAP>
[[gnu::always_inline]] inline void template_fill(PropTable* nt, const PropTable* tm, const Value* values, uint64_t n) {
    __builtin_memcpy(static_cast<void*>(nt), tm, CAP * PROP_SLOT_WORDS * 8);
    uint64_t words[CAP - 1];
#pragma GCC unroll 8
    for (uint64_t j = 1; j < CAP; j++) {
        const uint64_t e = slot_pair(nt, j)[1];
        const uint64_t i = is_smi(e) ? uint64_t(smi_int(e)) : n;
        words[j - 1] = i < n ? values[i] : Value(0);
    }
    gc::set_run_strided(nt, slot_pair(nt, 1) + 1, PROP_SLOT_WORDS, words, CAP - 1);
}

// A template whose every value has a key of its own (no key repeated) lists the slots in the
// order of the values: value i lands in the slot of order entry i + 1, each one overwritten.
// A table of at most PROP_ORDER_BYTES slots lists them in bytes.
[[gnu::always_inline]] inline void template_scatter(PropTable* nt, const Value* values, uint64_t n) {
    const uint8_t* order = nt->cap <= PROP_ORDER_INLINE
                               ? nt->order
                               : reinterpret_cast<const uint8_t*>(prop_slots(nt) + PROP_SLOT_WORDS * nt->cap);
    gc::set_scatter(nt, prop_slots(nt) + 1, order + 1, PROP_SLOT_WORDS, values, n);
}

// The two commonest literals (a template of PROP_MAP_FIRST slots, or of PROP_ORDER_INLINE slots
// with a key for each value) from the next free cells of the two classes while no collection phase
// runs: every store is then a plain one, counted as the barrier counts it, and nothing can fail
// past the tests. Null, with nothing taken, for anything else.
[[gnu::always_inline]] inline JsObj* template_klein(JsObj* proto, const JsObj* tmpl, const Value* values, uint64_t n) {
#if GC_INLINE_ALLOC
    static_assert(PROP_ORDER_INLINE <= PROP_CAP_MAPPED, "both sizes are of the filled type");
    const uint32_t ot = g_types.obj_short, tt = g_types.prop_table_filled;
    if (gc::heap.marking != 0 || !g_types.ready || ot >= gc::MAX_TYPES || tt >= gc::MAX_TYPES || is_lazy_fn(tmpl))
        return nullptr;
    const PropTable* tm = tmpl->props;
    if (tm == nullptr) return nullptr;
    const uint64_t cap = tm->cap;
    if (cap != PROP_MAP_FIRST && (cap != PROP_ORDER_INLINE || tm->count != n)) return nullptr;
    const uint64_t bytes = prop_table_bytes(cap);
    gc::AllocFast* oc = gc::heap.fixed[ot];
    const uint16_t k = gc::heap.sized[tt][gc::size_classes.of[(bytes + 15) / 16]];
    if (oc == nullptr || k == 0) return nullptr;
    auto* tc = reinterpret_cast<gc::AllocFast*>(gc::heap.classes + (k - 1u) * gc::ALLOC_CLASS_BYTES);
    if (oc->free_bits == 0 || tc->free_bits == 0 || oc == tc) return nullptr;
    JsObj* o = static_cast<JsObj*>(gc::alloc_fast(oc));
    auto* nt = static_cast<PropTable*>(gc::alloc_fast(tc));
    // The prototype and the table, and the value words: as obj_new_from_template stores them.
    uint64_t stores = 2;
    if (cap == PROP_MAP_FIRST) {
        __builtin_memcpy(static_cast<void*>(nt), tm, prop_table_bytes(PROP_MAP_FIRST));
#pragma GCC unroll 4
        for (uint64_t j = 1; j < PROP_MAP_FIRST; j++) {
            uint64_t* e = slot_pair(nt, j) + 1;
            const uint64_t i = is_smi(*e) ? uint64_t(smi_int(*e)) : n;
            *e = i < n ? values[i] : Value(0);
        }
        stores += PROP_MAP_FIRST - 1;
    } else {
        // Value i into the slot of order entry i + 1.
        __builtin_memcpy(static_cast<void*>(nt), tm, prop_table_bytes(PROP_ORDER_INLINE));
        for (uint64_t i = 0; i < n; i++) prop_slots(nt)[PROP_SLOT_WORDS * nt->order[i + 1] + 1] = values[i];
        stores += n;
    }
    short_words(o, proto, nt, 0, nullptr, 0, n, tmpl->own_seen);
    if (cap == PROP_MAP_FIRST && tmpl->hint_made < TEMPLATE_LINKS_MAX) {
        const_cast<JsObj*>(tmpl)->hint_made++;
        o->flags |= OBJ_TEMPLATE_LINKED;
        o->slot_b = as_value(const_cast<JsObj*>(tmpl));
        stores++;
    }
    gc::heap.barrier_count += stores;
    return o;
#else
    (void)proto, (void)tmpl, (void)values, (void)n;
    return nullptr;
#endif
}

[[gnu::noinline]] Result<JsObj*> template_rest(JsObj* proto, const JsObj* tmpl, const Value* values, uint64_t n);

}  // namespace

Result<JsObj*> obj_new_from_template(Realm* realm, JsObj* proto, const JsObj* tmpl, const Value* values, uint64_t n) {
    (void)realm;
    if (JsObj* o = template_klein(proto, tmpl, values, n)) return {STATUS_OK, o};
    return template_rest(proto, tmpl, values, n);
}

namespace {

Result<JsObj*> template_rest(JsObj* proto, const JsObj* tmpl, const Value* values, uint64_t n) {
    Result<JsObj*> r = obj_new_short(proto);
    if (!r.ok()) return r;
    const PropTable* tm = is_lazy_fn(tmpl) ? nullptr : tmpl->props;
    if (tm == nullptr) return r;
    JsObj* o = r.value;
    if (tm->cap == PROP_MAP_FIRST) {
        // The commonest size on its own, so that its cell's class is found without working out
        // the size.
        Result<void*> t = gc::alloc_sized(g_types.prop_table_filled, prop_table_bytes(PROP_MAP_FIRST));
        if (!t.ok() || t.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
        auto* nt = static_cast<PropTable*>(t.value);
        template_fill<PROP_MAP_FIRST>(nt, tm, values, n);
        o->ver = n;
        gc::set(o, &o->props, nt);
        o->own_seen = tmpl->own_seen;
        if (tmpl->hint_made < TEMPLATE_LINKS_MAX) {
            const_cast<JsObj*>(tmpl)->hint_made++;
            o->flags |= OBJ_TEMPLATE_LINKED;
            gc::set(o, &o->slot_b, as_value(const_cast<JsObj*>(tmpl)));
        }
        return r;
    }
    const uint64_t bytes = prop_table_bytes(tm->cap);
    // The copy below writes every word of a mapped table before anything allocates, so its cell
    // comes unzeroed (the filled type, traced by the same map); larger tables keep their own type.
    const uint32_t type = tm->cap <= PROP_CAP_MAPPED ? g_types.prop_table_filled : g_types.prop_table;
    Result<void*> t = gc::alloc_sized(type, bytes);
    if (!t.ok() || t.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    // The template's words are keys, small integers and attributes: no reference to pass the barrier.
    auto* nt = static_cast<PropTable*>(t.value);
    // The next size most literals take is copied by a constant-size move, without a call (the
    // smallest, above, has its three slots' values placed by a walk of every slot, without a loop).
    if (tm->cap == PROP_ORDER_INLINE && tm->count == n) {
        __builtin_memcpy(static_cast<void*>(nt), tm, prop_table_bytes(PROP_ORDER_INLINE));
        template_scatter(nt, values, n);
    } else if (tm->count == n && tm->cap <= PROP_ORDER_BYTES) {
        __builtin_memcpy(static_cast<void*>(nt), tm, bytes);
        template_scatter(nt, values, n);
    } else {
        __builtin_memcpy(static_cast<void*>(nt), tm, bytes);
        const uint64_t count = prop_order_len(nt);
        for (uint64_t j = 1; j <= count; j++) template_value(nt, slot_pair(nt, prop_order_get(nt, j)), values, n);
    }
    o->ver = n;  // as many puts as values
    gc::set(o, &o->props, nt);
    o->own_seen = tmpl->own_seen;
    return r;
}

}  // namespace

Result<JsObj*> obj_new_cap(Realm* realm, JsObj* proto, uint64_t n) {
    Result<JsObj*> r = obj_new_short(proto);
    if (!r.ok()) return r;
    (void)realm;
    Result<PropTable*> t = table_new(cap_for(n));
    if (!t.ok()) return {t.status, nullptr};
    gc::set(r.value, &r.value->props, t.value);
    return r;
}

bool obj_take_template(JsObj* o, const JsObj* tmpl) {
    if (o->cls != CLS_ORDINARY || (o->flags & (OBJ_EXTENSIBLE | OBJ_WATCHED)) != OBJ_EXTENSIBLE) return false;
    PropTable* m = o->props;
    const PropTable* tm = tmpl->props;
    if (m == nullptr || tm == nullptr || m->used != 1 || m->cap != tm->cap || m->cap > PROP_ORDER_BYTES) return false;
    const uint64_t count = tm->count;
    if (m->cap == PROP_MAP_FIRST) __builtin_memcpy(static_cast<void*>(m), tm, prop_table_bytes(PROP_MAP_FIRST));
    else if (m->cap == PROP_ORDER_INLINE) __builtin_memcpy(static_cast<void*>(m), tm, prop_table_bytes(PROP_ORDER_INLINE));
    else __builtin_memcpy(static_cast<void*>(m), tm, prop_table_bytes(m->cap));
    // The values came over by the copy.
    template_values_stored(m, count);
    obj_ver_step(o, uint32_t(count));
    o->own_seen |= tmpl->own_seen;
    return true;
}

Result<bool> obj_add_at(JsObj* o, Key k, uint64_t slot, Value v) {
    if (is_lazy_fn(o)) return {STATUS_OK, false};
    PropTable* m = o->props;
    if (!m) {
        if (slot >= PROP_MAP_FIRST) return {STATUS_OK, false};
        Result<PropTable*> t = table_new(PROP_MAP_FIRST);
        if (!t.ok()) return {t.status, false};
        m = t.value;
        gc::set(o, &o->props, m);
    }
    if (!prop_map_fits_at(m, slot)) return {STATUS_OK, false};
    obj_add_proved(o, m, k, slot, v);
    return {STATUS_OK, true};
}

bool obj_add_new_fast(JsObj* o, Key k, Value v) {
    if (is_lazy_fn(o)) return false;
    PropTable* m = o->props;
    if (m == nullptr || m->used + 1 > prop_map_room(m->cap)) return false;
    const uint64_t mask = m->cap - 1;
    uint64_t slot = prop_map_home(k, m->cap);
    // A table with room has an empty slot; deleted ones are passed over, as a put does.
    for (uint64_t i = 0; i < m->cap; i++, slot = (slot + 1) & mask) {
        const uint64_t at = slot_pair(m, slot)[0];
        if (at == k) return false;
        if (at == KEY_EMPTY) {
            obj_add_proved(o, m, k, slot, v);
            return true;
        }
    }
    return false;
}

Result<JsObj*> array_new(Realm* realm) {
    Result<JsObj*> r = obj_new_short(realm_proto(realm, PROTO_ARRAY));
    if (!r.ok()) return r;
    r.value->cls = CLS_ARRAY;
    Result<gc::GcVec*> e = gc::vec_new(gc::VEC_REFS);
    if (!e.ok()) return {e.status, nullptr};
    gc::set(r.value, &r.value->elems, e.value);
    return r;
}

Result<JsObj*> array_new_of(Realm* realm, gc::GcVec* elems) {
    Result<JsObj*> r = obj_new_short(realm_proto(realm, PROTO_ARRAY));
    if (!r.ok()) return r;
    r.value->cls = CLS_ARRAY;
    gc::set(r.value, &r.value->elems, elems);
    r.value->length = gc::vec_len(elems);
    return r;
}

Result<JsObj*> array_new_cap(Realm* realm, uint64_t cap) {
    Result<JsObj*> r = obj_new_short(realm_proto(realm, PROTO_ARRAY));
    if (!r.ok()) return r;
    r.value->cls = CLS_ARRAY;
    Result<gc::GcVec*> e = gc::vec_new_cap(gc::VEC_REFS, cap);
    if (!e.ok()) return {e.status, nullptr};
    gc::set(r.value, &r.value->elems, e.value);
    return r;
}

namespace {

// An array of n values with storage for cap (n and up) words in its vector's own record, from the
// next free cells of the two classes while no collection phase runs: plain stores, counted as the
// barrier counts them. Null, with nothing taken, for anything else.
[[gnu::always_inline]] inline JsObj* array_klein(JsObj* proto, const Value* values, uint64_t n, uint64_t cap) {
#if GC_INLINE_ALLOC
    gc::AllocFast* oc = fixed_class(&Types::obj_short);
    gc::AllocFast* vc = gc::vec_inline_ready(cap);
    if (oc == nullptr || vc == nullptr || oc->free_bits == 0 || oc == vc) return nullptr;
    JsObj* o = static_cast<JsObj*>(gc::alloc_fast(oc));
    auto* v = static_cast<gc::GcVec*>(gc::alloc_fast(vc));
    uint64_t* slots = reinterpret_cast<uint64_t*>(v + 1);
    *v = gc::GcVec{slots, uint32_t(n), uint32_t(cap), 0, uint32_t(gc::VEC_REFS), 0};
    for (uint64_t i = 0; i < n; i++) slots[i] = values[i];
    // The cell comes unzeroed (a filled type) and is traced up to cap.
    for (uint64_t i = n; i < cap; i++) {
        slots[i] = 0;
        __asm__("" ::"r"(slots) : "memory");  // stores, not a call of memset for a few words
    }
    short_words(o, proto, nullptr, CLS_ARRAY, v, n, 0);
    // The prototype, the elements and the vector's storage, and the vector: as the makers count.
    gc::heap.barrier_count += n + 3;
    return o;
#else
    (void)proto, (void)values, (void)n, (void)cap;
    return nullptr;
#endif
}

}  // namespace

Result<JsObj*> array_new_from(Realm* realm, const Value* values, uint64_t n, uint64_t cap) {
    JsObj* proto = realm_proto(realm, PROTO_ARRAY);
    if (JsObj* o = array_klein(proto, values, n, cap < n ? n : cap)) return {STATUS_OK, o};
    Result<JsObj*> r = obj_new_short(proto);
    if (!r.ok()) return r;
    r.value->cls = CLS_ARRAY;
    Result<gc::GcVec*> e = gc::vec_new_from(gc::VEC_REFS, values, n, cap);
    if (!e.ok()) return {e.status, nullptr};
    gc::set(r.value, &r.value->elems, e.value);
    r.value->length = n;
    return r;
}

Result<JsObj*> lazy_fn_new(Realm* realm, JsObj* proto, uint64_t length, uint64_t name_plus1, uint64_t flags) {
    Result<JsObjFull*> r = make_rec<JsObjFull>(&Types::obj);
    if (!r.ok()) return {r.status, nullptr};
    JsObjFull* f = r.value;
    if (obj_init(f, proto) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    gc::set(f, &f->props, reinterpret_cast<PropTable*>(realm));
    f->cls = CLS_FUNCTION;
    f->flags = flags | FN_LAZY | OBJ_NO_IC;
    f->length = length;
    f->native_id = name_plus1;
    return {STATUS_OK, f};
}

Result<JsObj*> lazy_bound_new(Realm* realm, JsObj* proto, double length, Value base, uint64_t prefixes) {
    Result<JsObj*> r = lazy_fn_new(realm, proto, 0, prefixes, OBJ_EXTENSIBLE | FN_STRICT | FN_CONSTRUCTOR);
    if (!r.ok()) return r;
    JsObj* b = r.value;
    b->cls = CLS_BOUND;
    __builtin_memcpy(&b->length, &length, 8);
    if (base != 0) gc::set(b, &val::full(b)->slot_a, base);
    return r;
}

JsObj* lazy_fn_quick(Realm* realm, uint64_t length, uint64_t name_plus1, uint64_t flags, uint64_t node, Env* env) {
#if GC_INLINE_ALLOC
    auto* f = take_fixed<JsObjFull>(&Types::obj);
    if (f == nullptr) return nullptr;
    static_assert(sizeof(JsObjFull) == 12 * 8, "every word of the record is written below");
    short_words(f, realm_proto(realm, PROTO_FUNCTION), reinterpret_cast<PropTable*>(realm), CLS_FUNCTION, nullptr,
                length, 0);
    f->flags = uint32_t(flags | FN_LAZY | OBJ_NO_IC);
    f->slot_a = as_value(env);
    f->slot_c = 0;
    f->node = node;
    f->native_id = name_plus1;
    // The prototype, the realm and the environment: as lazy_fn_new and its caller count them.
    gc::heap.barrier_count += 3;
    return f;
#else
    (void)realm, (void)length, (void)name_plus1, (void)flags, (void)node, (void)env;
    return nullptr;
#endif
}

// Every cache forgets, those stamped with the epoch too, so that none holds a version o takes again.
void obj_ver_restart(JsObj* o) {
    o->ver = 0;
    glob_epoch_bump();
    gc::forget();
}

void obj_set_proto(JsObj* o, JsObj* proto) {
    shape_changed(o);
    gc::set(o, &o->proto, proto);
}

Prop* obj_get_own(JsObj* o, Key k) {
    if (lazy_fn_fix(o) != STATUS_OK) return nullptr;
    return prop_map_get(o->props, k);
}

bool obj_has_own(JsObj* o, Key k) { return obj_get_own(o, k) != nullptr; }

Result<bool> obj_put_own(JsObj* o, Key k, const Prop* p) {
    // Read first: p may lie in o's own table, which the put can replace.
    return obj_put_fields(o, k, p->value, p->setter, p->attrs);
}

Result<bool> obj_put_fields(JsObj* o, Key k, Value value, Value setter, uint64_t attrs) {
    uint32_t st = lazy_fn_fix(o);
    if (st != STATUS_OK) return {st, false};
    shape_changed(o);
    st = map_put(o, k, value, setter, attrs, true);
    if (st != STATUS_OK) return {st, false};
    return {STATUS_OK, true};
}

uint32_t obj_put_new(JsObj* o, const Key* keys, const Value* values, uint64_t n, uint64_t attrs) {
    uint32_t st = lazy_fn_fix(o);
    if (st != STATUS_OK) return st;
    const PropTable* m = o->props;
    if ((!m || (m->used == 1 && m->count == 0)) && n > 0 && n <= PUT_NEW_DIRECT) {
        // A fresh object (a match array, a new RegExp, a parsed JSON object): the keys go
        // straight into a table made for all of them, each in the first free slot of its probe,
        // as n puts would leave them. A repeated key (JSON allows them) keeps its first place
        // and takes the later value.
        uint64_t cap = cap_for(n);
        if (m && cap < m->cap) cap = m->cap;
        Result<PropTable*> r = table_new(cap);
        if (!r.ok()) return r.status;
        PropTable* nt = r.value;
        const uint64_t mask = nt->cap - 1;
        uint64_t distinct = 0;
        for (uint64_t i = 0; i < n; i++) {
            uint64_t slot = prop_map_home(keys[i], nt->cap);
            while (slot_pair(nt, slot)[0] != KEY_EMPTY && slot_pair(nt, slot)[0] != keys[i]) slot = (slot + 1) & mask;
            uint64_t* e = slot_pair(nt, slot);
            const bool fresh = e[0] == KEY_EMPTY;
            e[0] = keys[i];
            nt->keys_seen |= prop_key_bit(keys[i]);
            o->own_seen |= prop_own_bit(keys[i]);
            entry_fill(nt, e, values[i], 0, attrs);
            if (fresh) {
                order_push(nt, slot);
                distinct++;
            }
            shape_changed(o);
        }
        nt->used = uint32_t(distinct + 1);
        nt->count = uint32_t(distinct);
        gc::set(o, &o->props, nt);
        return STATUS_OK;
    }
    if ((!m || m->used == 1) && n > 0) {
        // The table prop_map_put would reach after n puts, made once.
        uint64_t cap = cap_for(n);
        if (m && cap < m->cap) cap = m->cap;
        if (!m || cap != m->cap) {
            st = prop_map_rehash(o, cap);
            if (st != STATUS_OK) return st;
        }
    }
    for (uint64_t i = 0; i < n; i++) {
        Result<bool> put = obj_put_fields(o, keys[i], values[i], 0, attrs);
        if (!put.ok()) return put.status;
    }
    return STATUS_OK;
}

void layout_note(PropLayout& l, const JsObj* o, const Key* keys, uint64_t n) {
    l.n = 0;
    const PropTable* m = o->props;
    if (is_lazy_fn(o) || !m || n == 0 || n > LAYOUT_KEYS_MAX || m->cap > PROP_ORDER_INLINE || m->count != n ||
        m->used != n + 1 || prop_order_len(m) != n)
        return;
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t slot = prop_order_get(m, i + 1);
        if (slot >= m->cap || slot_pair(m, slot)[0] != keys[i]) return;
        l.keys[i] = keys[i];
        l.slots[i] = slot;
    }
    l.own_bits = 0;
    for (uint64_t i = 0; i < n; i++) l.own_bits |= prop_own_bit(keys[i]);
    const uint64_t words = m->cap * PROP_SLOT_WORDS;
    const uint64_t* from = prop_slots(m);
    for (uint64_t i = 0; i < words; i++) l.words[i] = from[i];
    // Only keys and attributes are kept: the values are the first object's.
    for (uint64_t s = 1; s < m->cap; s++) {
        l.words[s * PROP_SLOT_WORDS + 1] = 0;
        l.words[s * PROP_SLOT_WORDS + 2] = 0;
    }
    l.n = n;
}

uint32_t obj_put_layout(JsObj* o, const PropLayout& l, const Value* values) {
    static_assert(PROP_ORDER_INLINE <= PROP_CAP_MAPPED, "a noted table is traced by its map");
    const auto* head = reinterpret_cast<const PropTable*>(l.words);
    const uint64_t cap = head->cap;
    if (cap > PROP_ORDER_INLINE) return STATUS_NO_MEMORY;  // never noted so
    // The copy below writes every word of the table before anything allocates, so its cell
    // comes unzeroed (the filled type). The layout's words are keys, attributes and the header,
    // with zeros for the values: no reference to pass the barrier; the values go in through it.
    // The smallest size (a match array's, a new RegExp's) is made and copied with its size known.
    const bool first = cap == PROP_MAP_FIRST;
    Result<void*> t = gc::alloc_sized(g_types.prop_table_filled,
                                      first ? prop_table_bytes(PROP_MAP_FIRST) : prop_table_bytes(cap));
    if (!t.ok() || t.value == nullptr) return STATUS_NO_MEMORY;
    auto* nt = static_cast<PropTable*>(t.value);
    if (first) __builtin_memcpy(static_cast<void*>(nt), l.words, PROP_MAP_FIRST * PROP_SLOT_WORDS * 8);
    else __builtin_memcpy(static_cast<void*>(nt), l.words, cap * PROP_SLOT_WORDS * 8);
    // Stores into the fresh table: the barrier only while a collection marks.
    for (uint64_t i = 0; i < l.n; i++) gc::set_fresh(nt, &slot_pair(nt, l.slots[i])[1], values[i]);
    shape_changed(o);
    o->own_seen |= uint32_t(l.own_bits);
    gc::set(o, &o->props, nt);
    return STATUS_OK;
}

#if GC_INLINE_ALLOC
namespace {

// The classes of a record made in line whose taken words ran out, each given its next word as the
// slow path's first step takes it (never a collection): true when all have cells then. Once a
// word of every class in 64 records, which the general path would pay for the whole record.
[[gnu::noinline]] bool cells_refilled(gc::AllocFast* a, gc::AllocFast* b, gc::AllocFast* c) {
    for (gc::AllocFast* k : {a, b, c})
        if (k != nullptr && k->free_bits == 0 && !gc::refill_fast(k)) return false;
    return true;
}

}  // namespace
#endif

#if GC_INLINE_ALLOC
namespace {

// array_laid_fast past its tests: the three classes distinct, each with a cell in its taken word.
[[gnu::always_inline]] inline JsObj* laid_take(Realm* realm, const Value* elems, uint64_t n, uint64_t cap,
                                               const PropLayout& l, const Value* values, gc::AllocFast* oc,
                                               gc::AllocFast* vc, gc::AllocFast* tc) {
    JsObj* o = static_cast<JsObj*>(gc::alloc_taken(oc));
    auto* v = static_cast<gc::GcVec*>(gc::alloc_taken(vc));
    auto* nt = static_cast<PropTable*>(gc::alloc_taken(tc));
    uint64_t* slots = reinterpret_cast<uint64_t*>(v + 1);
    *v = gc::GcVec{slots, uint32_t(n), uint32_t(cap), 0, uint32_t(gc::VEC_REFS), 0};
    // Two words a round: a match's groups are mostly a handful.
    uint64_t i = 0;
    for (; i + 1 < n; i += 2) {
        slots[i] = elems[i];
        slots[i + 1] = elems[i + 1];
        __asm__("" : "+r"(i));  // plain moves: a vector loop's set-up costs more than a few groups
    }
    if (i < n) slots[i] = elems[i];
    for (i = n; i < cap; i++) {
        slots[i] = 0;
        __asm__("" ::"r"(slots) : "memory");  // stores, not a call of memset for a few words
    }
    __builtin_memcpy(static_cast<void*>(nt), l.words, prop_table_bytes(PROP_MAP_FIRST));
    if (l.n == 3) {
        // A match array's index, input and groups, without the loop.
        slot_pair(nt, l.slots[0])[1] = values[0];
        slot_pair(nt, l.slots[1])[1] = values[1];
        slot_pair(nt, l.slots[2])[1] = values[2];
    } else {
        for (i = 0; i < l.n; i++) slot_pair(nt, l.slots[i])[1] = values[i];
    }
    // The version one put past a fresh array's, as obj_put_layout leaves it.
    short_words(o, realm_proto(realm, PROTO_ARRAY), nt, CLS_ARRAY, v, n, 1, uint32_t(l.own_bits));
    // The prototype, the elements and the vector's storage, the vector, and the table.
    gc::heap.barrier_count += n + 4;
    return o;
}

// array_laid_fast when a class's taken word ran out: apart, so that the common case calls nothing
// and saves no registers.
[[gnu::noinline]] JsObj* laid_refilled(Realm* realm, const Value* elems, uint64_t n, uint64_t cap,
                                       const PropLayout& l, const Value* values, gc::AllocFast* oc,
                                       gc::AllocFast* vc, gc::AllocFast* tc) {
    if (!cells_refilled(oc, vc, tc)) return nullptr;
    return laid_take(realm, elems, n, cap, l, values, oc, vc, tc);
}

}  // namespace
#endif

JsObj* array_laid_fast(Realm* realm, const Value* elems, uint64_t n, uint64_t cap, const PropLayout& l,
                       const Value* values) {
#if GC_INLINE_ALLOC
    if (cap < n) cap = n;
    // The array's two cells and its table's, each from its class's taken word: every word written
    // here, the stores plain while no collection phase runs, and counted as the two steps count them.
    const auto* head = reinterpret_cast<const PropTable*>(l.words);
    const uint32_t tt = g_types.prop_table_filled;
    gc::AllocFast* oc = fixed_class(&Types::obj_short);
    gc::AllocFast* vc = gc::vec_inline_class(cap);
    if (head->cap != PROP_MAP_FIRST || oc == nullptr || vc == nullptr || tt >= gc::MAX_TYPES) return nullptr;
    const uint16_t k = gc::heap.sized[tt][gc::size_classes.of[(prop_table_bytes(PROP_MAP_FIRST) + 15) / 16]];
    auto* tc = k != 0 ? reinterpret_cast<gc::AllocFast*>(gc::heap.classes + (k - 1u) * gc::ALLOC_CLASS_BYTES) : nullptr;
    if (tc == nullptr || oc == vc || tc == oc || tc == vc) return nullptr;
    if (oc->free_bits == 0 || tc->free_bits == 0 || vc->free_bits == 0) [[unlikely]]
        return laid_refilled(realm, elems, n, cap, l, values, oc, vc, tc);
    return laid_take(realm, elems, n, cap, l, values, oc, vc, tc);
#else
    (void)realm, (void)elems, (void)n, (void)cap, (void)l, (void)values;
    return nullptr;
#endif
}

Result<JsObj*> array_new_laid(Realm* realm, const Value* elems, uint64_t n, uint64_t cap, const PropLayout& l,
                              const Value* values) {
    if (JsObj* o = array_laid_fast(realm, elems, n, cap, l, values)) return {STATUS_OK, o};
    Result<JsObj*> a = array_new_from(realm, elems, n, cap < n ? n : cap);
    if (!a.ok()) return a;
    const uint32_t st = obj_put_layout(a.value, l, values);
    if (st != STATUS_OK) return {st, nullptr};
    return a;
}

void regexp_copy_pattern(JsRegExp* re, const JsRegExp* t) {
    gc::set(re, &re->re_source, t->re_source);
    gc::set(re, &re->re_flags, t->re_flags);
    gc::set(re, &re->re_prog, t->re_prog);
    gc::set(re, &re->re_aux, t->re_aux);
    gc::set(re, &re->re_names, t->re_names);
    re->re_bits = t->re_bits;
    re->re_groups = t->re_groups;
    re->node = t->node;
}

Result<JsRegExp*> regexp_new_laid(Realm* realm, JsObj* proto, const PropLayout& l, const Value* values,
                                  const JsRegExp* t) {
#if GC_INLINE_ALLOC
    // The record's cell and its table's, as array_new_laid takes them.
    const auto* head = reinterpret_cast<const PropTable*>(l.words);
    const uint32_t tt = g_types.prop_table_filled;
    gc::AllocFast* rc = fixed_class(&Types::regexp);
    if (head->cap == PROP_MAP_FIRST && rc != nullptr && tt < gc::MAX_TYPES) {
        const uint16_t k = gc::heap.sized[tt][gc::size_classes.of[(prop_table_bytes(PROP_MAP_FIRST) + 15) / 16]];
        auto* tc = k != 0 ? reinterpret_cast<gc::AllocFast*>(gc::heap.classes + (k - 1u) * gc::ALLOC_CLASS_BYTES)
                          : nullptr;
        if (tc != nullptr && tc != rc && ((rc->free_bits != 0 && tc->free_bits != 0) || cells_refilled(rc, tc, nullptr))) {
            auto* re = static_cast<JsRegExp*>(gc::alloc_fast(rc));
            auto* nt = static_cast<PropTable*>(gc::alloc_fast(tc));
            __builtin_memcpy(static_cast<void*>(nt), l.words, prop_table_bytes(PROP_MAP_FIRST));
            for (uint64_t i = 0; i < l.n; i++) slot_pair(nt, l.slots[i])[1] = values[i];
            static_assert(sizeof(JsRegExp) == sizeof(JsObjFull) + 7 * 8, "every word of the record is written");
            short_words(re, proto, nt, CLS_REGEXP, nullptr, 0, 1, uint32_t(l.own_bits));
            re->slot_a = 0;
            re->slot_c = 0;
            re->native_id = 0;
            re->re_prog = t->re_prog;
            re->re_aux = t->re_aux;
            re->re_source = t->re_source;
            re->re_flags = t->re_flags;
            re->re_names = t->re_names;
            re->re_groups = t->re_groups;
            re->re_bits = t->re_bits;
            re->node = t->node;
            // The prototype, the table and the pattern's five.
            gc::heap.barrier_count += 7;
            return {STATUS_OK, re};
        }
    }
#endif
    Result<JsRegExp*> r = regexp_new_shell(realm, proto);
    if (!r.ok()) return r;
    JsRegExp* re = r.value;
    regexp_copy_pattern(re, t);
    const uint32_t st = obj_put_layout(re, l, values);
    if (st != STATUS_OK) return {st, nullptr};
    return r;
}

namespace {

// The table words of the last key pair obj_new_pair was asked for (an iterator step's value and
// done, nearly always): keys, attributes and order, zeros for the values. Plain words, never a
// reference; a pair of other keys notes itself over them.
struct PairShape {
    Key k0, k1;
    uint64_t i0, i1;  // the keys' slots
    uint64_t words[PROP_MAP_FIRST * PROP_SLOT_WORDS];
};
PairShape g_pair_shape{};

void pair_shape_note(PairShape& ps, Key k0, Key k1) {
    constexpr uint64_t cap = PROP_MAP_FIRST, mask = PROP_MAP_FIRST - 1;
    constexpr uint64_t attrs = ATTR_WRITABLE | ATTR_ENUMERABLE | ATTR_CONFIGURABLE;
    // Each key in the first free slot of its probe sequence as a put would find it (slot 0 is
    // the header).
    uint64_t i0 = prop_map_home(k0, cap);
    while (i0 == 0) i0 = (i0 + 1) & mask;
    uint64_t i1 = prop_map_home(k1, cap);
    while (i1 == 0 || i1 == i0) i1 = (i1 + 1) & mask;
    for (uint64_t& w : ps.words) w = 0;
    PropTable* m = reinterpret_cast<PropTable*>(ps.words);
    m->mark = KEY_DELETED;
    m->count = 2;
    m->used = 3;
    m->cap = uint32_t(cap);
    m->keys_seen = prop_key_bit(k0) | prop_key_bit(k1);
    m->order[0] = 2;
    m->order[1] = uint8_t(i0);
    m->order[2] = uint8_t(i1);
    slot_pair(m, i0)[0] = k0;
    slot_pair(m, i0)[3] = attrs;
    slot_pair(m, i1)[0] = k1;
    slot_pair(m, i1)[3] = attrs;
    ps.k0 = k0;
    ps.k1 = k1;
    ps.i0 = i0;
    ps.i1 = i1;
}

}  // namespace

Result<JsObj*> obj_new_pair(Realm* realm, JsObj* proto, Key k0, Value v0, Key k1, Value v1) {
    static_assert(PROP_MAP_FIRST <= PROP_ORDER_INLINE && PROP_MAP_FIRST <= PROP_CAP_MAPPED,
                  "the smallest table keeps its order inline and is traced by its map");
    // The cell comes unzeroed (a filled type): every word is written by the copy before the
    // object's allocation can collect; the two values go in through the barrier.
    PairShape& ps = g_pair_shape;
    if (ps.k0 != k0 || ps.k1 != k1 || k0 == KEY_EMPTY) pair_shape_note(ps, k0, k1);
    Result<void*> t = gc::alloc_sized(g_types.prop_table_filled, sizeof ps.words);
    if (!t.ok() || t.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    PropTable* m = static_cast<PropTable*>(t.value);
    __builtin_memcpy(static_cast<void*>(m), ps.words, sizeof ps.words);
    gc::set(m, &slot_pair(m, ps.i0)[1], v0);
    gc::set(m, &slot_pair(m, ps.i1)[1], v1);
    (void)realm;
    Result<JsObj*> o = obj_new_short(proto);
    if (!o.ok()) return o;
    o.value->ver = 2;  // two puts
    o.value->own_seen = prop_own_bit(k0) | prop_own_bit(k1);
    gc::set(o.value, &o.value->props, m);
    return o;
}

Result<bool> obj_put_private(JsObj* o, Key k, Value value, Value setter, uint64_t attrs) {
    uint32_t st = lazy_fn_fix(o);
    if (st != STATUS_OK) return {st, false};
    shape_changed(o);
    st = prop_map_put(o, k, value, setter, attrs, false);
    return {st, st == STATUS_OK};
}

bool obj_delete_own(JsObj* o, Key k) {
    if (lazy_fn_fix(o) != STATUS_OK) return true;
    shape_changed(o);
    prop_map_remove(o, k);
    return true;
}

uint64_t obj_key_count(JsObj* o) {
    if (lazy_fn_fix(o) != STATUS_OK) return 0;
    return prop_order_live(o->props);
}

Key obj_key_at(JsObj* o, uint64_t i) {
    if (lazy_fn_fix(o) != STATUS_OK) return 0;
    PropTable* m = o->props;
    if (m != nullptr && prop_order_dead(m) != 0) prop_order_compact(m);
    if (i >= prop_order_len(m)) return 0;
    return slot_pair(m, prop_order_get(m, i + 1))[0];
}

int64_t obj_slot_of_key(const JsObj* o, Key k) {
    if (is_lazy_fn(o)) return -1;
    return prop_map_find(o->props, k);
}

bool lazy_fn_name(JsObj* o, uint32_t name_id) {
    if (!is_lazy_fn(o)) return false;
    if (val::full(o)->native_id == 0) val::full(o)->native_id = uint64_t(name_id) + 1;
    return true;
}

namespace {

// A put of a key that o's table m lacks and has room for (made for the keys put here, none of
// them repeated), as obj_put_fields puts it: the first free slot of its probe, the end of the
// order, one shape change.
void fresh_add(JsObj* o, PropTable* m, Key k, Value v, uint64_t attrs) {
    shape_changed(o);
    const uint64_t i = free_slot(m, k);
    uint64_t* e = slot_pair(m, i);
    m->used++;
    e[0] = k;
    m->keys_seen |= prop_key_bit(k);
    o->own_seen |= prop_own_bit(k);
    entry_fill(m, e, v, 0, attrs);
    m->count++;
    order_push(m, i);
}

}  // namespace

int lazy_fn_own_key(const JsObj* o, Key k) {
    const Realm* realm = reinterpret_cast<const Realm*>(o->props);
    // The cache holds key + 1; 0 (not made yet) cannot prove a key absent.
    const uint64_t kl = gc::vec_get(realm->name_keys, lex::ID_LENGTH);
    const uint64_t kn = gc::vec_get(realm->name_keys, lex::ID_NAME);
    const uint64_t kp = gc::vec_get(realm->name_keys, lex::ID_PROTOTYPE);
    if (kl == 0 || kn == 0 || kp == 0) return LAZY_KEY_OTHER;
    if (k == kl - 1) return LAZY_KEY_LENGTH;
    if (k == kn - 1 || (k == kp - 1 && (o->flags & FN_LAZY_PROTO))) return LAZY_KEY_OTHER;
    return LAZY_KEY_NONE;
}

uint32_t lazy_fn_fix_do(JsObj* f) {
    if (!is_lazy_fn(f)) return STATUS_OK;
    Realm* realm = reinterpret_cast<Realm*>(f->props);
    Result<PropTable*> map = table_new(cap_for((f->flags & FN_LAZY_PROTO) ? 3 : 2));
    if (!map.ok()) return map.status;
    Result<Key> k_length = key_for_name(realm, lex::ID_LENGTH);
    if (!k_length.ok()) return k_length.status;
    Result<Key> k_name = key_for_name(realm, lex::ID_NAME);
    if (!k_name.ok()) return k_name.status;
    Result<Value> len = realm_num(realm, lazy_fn_length(f));
    if (!len.ok()) return len.status;
    Value name = as_value(str_empty(realm));
    if (f->cls == CLS_BOUND) {
        // The prefixes in one block, then the base: one string however long the chain.
        const uint64_t prefixes = val::full(f)->native_id;
        const Value base = val::full(f)->slot_a;
        if (prefixes > STR_MAX_LEN / 6 || prefixes * 6 + str_len(base) > STR_MAX_LEN) return STATUS_NO_MEMORY;
        Result<JsStr*> word = str_from_ascii(realm, reinterpret_cast<const uint8_t*>("bound "), 6);
        if (!word.ok()) return word.status;
        Result<JsStr*> s = str_new(realm);
        if (!s.ok()) return s.status;
        uint32_t st = str_append_times(s.value, as_value(word.value), prefixes);
        if (st == STATUS_OK && base != 0) st = str_append(s.value, base);
        if (st != STATUS_OK) return st;
        name = as_value(s.value);
    } else if (val::full(f)->native_id) {
        Result<JsStr*> s = str_of_name(realm, uint32_t(val::full(f)->native_id - 1));
        if (!s.ok()) return s.status;
        name = as_value(s.value);
    }
    JsObj* proto_obj = nullptr;
    Key k_ctor = 0, k_proto = 0;
    if (f->flags & FN_LAZY_PROTO) {
        Result<JsObj*> p = obj_new(realm);
        if (!p.ok()) return p.status;
        proto_obj = p.value;
        Result<Key> kc = key_for_name(realm, lex::ID_CONSTRUCTOR);
        if (!kc.ok()) return kc.status;
        Result<Key> kp = key_for_name(realm, lex::ID_PROTOTYPE);
        if (!kp.ok()) return kp.status;
        k_ctor = kc.value;
        k_proto = kp.value;
        // The prototype's table now, so that the puts below cannot fail half-way for want of it.
        uint32_t st = prop_map_rehash(proto_obj, PROP_MAP_FIRST);
        if (st != STATUS_OK) return st;
    }
    gc::set(f, &f->props, map.value);
    f->length = 0;
    val::full(f)->native_id = 0;
    if (f->cls == CLS_BOUND) gc::set(f, &val::full(f)->slot_a, uint64_t(0));
    f->flags &= ~(OBJ_NO_IC | FN_LAZY | FN_LAZY_PROTO | FN_LAZY_READ);
    fresh_add(f, map.value, k_length.value, len.value, ATTR_CONFIGURABLE);
    fresh_add(f, map.value, k_name.value, name, ATTR_CONFIGURABLE);
    if (proto_obj) {
        fresh_add(proto_obj, proto_obj->props, k_ctor, as_value(f), ATTR_WRITABLE | ATTR_CONFIGURABLE);
        fresh_add(f, map.value, k_proto, as_value(proto_obj), ATTR_WRITABLE);
    }
    return STATUS_OK;
}

Result<bool> elems_ensure(Realm* realm, JsObj* o, uint64_t n) {
    if (n > DENSE_LIMIT) return {STATUS_OK, false};
    if (!o->elems) {
        Result<gc::GcVec*> e = gc::vec_new(gc::VEC_REFS);
        if (!e.ok()) return {e.status, false};
        gc::set(o, &o->elems, e.value);
    }
    uint64_t have = gc::vec_len(o->elems);
    if (have >= n) return {STATUS_OK, true};
    uint32_t st = gc::vec_push_n(o->elems, realm_gap(realm), n - have);
    if (st != STATUS_OK) return {st, false};
    return {STATUS_OK, true};
}

Result<bool> elems_set(Realm* realm, JsObj* o, uint64_t i, Value v) {
    if (i >= DENSE_LIMIT) return {STATUS_OK, false};
    Result<bool> r = elems_ensure(realm, o, i + 1);
    if (!r.ok() || !r.value) return r;
    gc::vec_set(o->elems, i, v);
    return {STATUS_OK, true};
}

uint32_t elems_push(Realm* realm, JsObj* o, Value v) {
    (void)realm;
    if (!o->elems) {
        Result<gc::GcVec*> e = gc::vec_new(gc::VEC_REFS);
        if (!e.ok()) return e.status;
        gc::set(o, &o->elems, e.value);
    }
    return gc::vec_push(o->elems, v);
}

Result<bool> array_set_length(Realm* realm, JsObj* a, uint64_t n) {
    bool ok = true;
    if (n < a->length) {
        uint64_t floor = drop_index_keys(realm, a, n);
        if (floor != n) {
            ok = false;
            n = floor;
        }
    }
    if (n > DENSE_LIMIT) {
        a->length = n;
        return {STATUS_OK, ok};
    }
    if (n < a->length) {
        gc::vec_truncate(a->elems, n);
    } else {
        Result<bool> e = elems_ensure(realm, a, n);
        if (!e.ok()) return e;
    }
    a->length = n;
    return {STATUS_OK, ok};
}

}  // namespace val
