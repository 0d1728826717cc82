// Map and Set: their constructors and core methods, and the entry store that every collection
// kind shares (Map, Set, WeakMap, WeakSet).
//
// Entry store: the object's element vector in insertion order, `width` slots per entry (key and
// value for the map kinds, the member for the set kinds). A removed entry turns into gap values,
// so that the positions iterators and forEach hold keep their meaning (ECMA-262 §24.1.3.1 and
// §24.1.3.3 only empty a removed entry; the walks skip empty ones). The store is compacted once
// the removed entries outnumber the live ones; the tracked cursors then move with their entries.
//
// Index: an open-addressed hash table over the store (SameValueZero), a word vector in slot_a:
// header words, then a power-of-two table whose words hold the hash's high half above entry + 2
// (0 empty, 1 deleted), filled to at most three quarters; a store of a few entries is scanned without one. It describes one element vector at one length; a store changed by anyone
// else (a structured clone fills its copy directly) makes the next lookup rebuild it, and when
// the memory for it is missing a lookup scans the store instead.
//
// Cursors: the iterators the collection methods make, and forEach's own walk, are remembered in a
// word vector in slot_c, weakly: a word counts only while it addresses a live iterator object
// over this collection. Compaction moves their positions; clear sets them back to the start, so
// a walk goes on with what is added afterwards, as ECMA-262 asks.
#include <algorithm>

#include "js/builtins/builtin.h"
#include "js/front/lex.h"

namespace builtin {

namespace {

using val::JsObj;

constexpr uint64_t ID_MAP = 260;
constexpr uint64_t ID_MAP_GET = 261;
constexpr uint64_t ID_MAP_SET = 262;
constexpr uint64_t ID_MAP_HAS = 263;
constexpr uint64_t ID_MAP_DELETE = 264;
constexpr uint64_t ID_MAP_CLEAR = 265;
constexpr uint64_t ID_MAP_FOR_EACH = 266;
constexpr uint64_t ID_SET = 270;
constexpr uint64_t ID_SET_ADD = 271;
constexpr uint64_t ID_SET_HAS = 272;
constexpr uint64_t ID_SET_DELETE = 273;
constexpr uint64_t ID_SET_CLEAR = 274;
constexpr uint64_t ID_SET_FOR_EACH = 275;
constexpr uint64_t ID_SIZE = 276;

constexpr uint64_t CLS_WEAK_MAP = 19;
constexpr uint64_t CLS_WEAK_SET = 20;

// Index header words.
constexpr uint64_t IX_ELEMS = 0;  // raw address of the element vector described
constexpr uint64_t IX_SLOTS = 1;  // its length when last brought up to date
constexpr uint64_t IX_LIVE = 2;   // live entries
constexpr uint64_t IX_DEAD = 3;   // removed entries still in the store
constexpr uint64_t IX_USED = 4;   // table words not empty (live and deleted)
constexpr uint64_t IX_MASK = 5;   // table words - 1
constexpr uint64_t IX_HEAD = 6;
constexpr uint64_t IX_EMPTY = 0;
constexpr uint64_t IX_DELETED = 1;
constexpr uint64_t IX_MIN_CAP = 8;
constexpr uint64_t COMPACT_MIN = 8;  // removed entries before a compaction pays
constexpr uint64_t LINEAR_MAX = 8;   // entries a store may have without an index

// Cursor registry: word 0 the length at which it is pruned next, then iterator addresses.
constexpr uint64_t CUR_FIRST = 1;
constexpr uint64_t CUR_PRUNE_MIN = 16;
// Iterator kinds over a Map (4-6) and a Set (7-9); the position is the array-length word.
constexpr uint64_t KIND_MAP_FIRST = 4;
constexpr uint64_t KIND_SET_FIRST = 7;

constexpr uint64_t STEP_EVERY = 4096;  // loop rounds per budget step

constexpr char MSG_NEW[] = "Constructor requires 'new'";            // 26
constexpr char MSG_RECEIVER[] = "not a Map or Set";                 // 16
constexpr char MSG_CALLBACK[] = "callback is not a function";       // 26
constexpr char MSG_ADDER[] = "the collection's adder is not callable";  // 38
constexpr char MSG_ENTRY[] = "an entry of the iterable is no object";   // 37

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

uint64_t* ix_words(gc::GcVec* ix) { return ix->data + ix->head; }

uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

uint64_t f64_bits(double d) {
    uint64_t b;
    __builtin_memcpy(&b, &d, 8);
    return b;
}

// SameValueZero classes hash alike: numbers by value (+0 and -0 together, every NaN together),
// strings by content, BigInts by value, everything else by identity.
uint64_t key_hash(uint64_t v) {
    if (val::is_smi(v)) return mix(f64_bits(val::smi_f64(v)));
    switch (val::val_tag(v)) {
        case val::TAG_NUMBER: {
            double d = val::num_value(v);
            if (d != d) return mix(val::QUIET_NAN_BITS);
            if (d == 0) d = 0;
            return mix(f64_bits(d));
        }
        case val::TAG_STRING:
            return mix(val::str_hash(v));
        case val::TAG_BIGINT: {
            uint64_t h = mix(val::bigint_sign(v) + 0x9E37);
            gc::GcVec* limbs = val::bigint_limbs(v);
            for (uint64_t i = 0, n = gc::vec_len(limbs); i < n; i++) h = mix(h ^ gc::vec_get(limbs, i));
            return h;
        }
        default:
            return mix(v);
    }
}

bool same_key(Realm* realm, uint64_t a, uint64_t b) { return a == b || interp::same_value_zero(realm, a, b); }

uint64_t norm_key(Realm* realm, uint64_t key) { return key == 0 ? val::realm_undefined(realm) : key; }

gc::GcVec* index_of(JsObj* coll) { return reinterpret_cast<gc::GcVec*>(val::full(coll)->slot_a); }

bool index_current(JsObj* coll, gc::GcVec* ix) {
    if (!ix || gc::vec_len(ix) <= IX_HEAD) return false;
    const uint64_t* w = ix_words(ix);
    return w[IX_ELEMS] == reinterpret_cast<uint64_t>(coll->elems) && w[IX_SLOTS] == val::elems_len(coll);
}

// Puts entry e in the table (the caller knows the key is absent and the table has room).
void ix_insert(uint64_t* w, uint64_t h, uint64_t e) {
    uint64_t mask = w[IX_MASK];
    uint64_t* t = w + IX_HEAD;
    uint64_t i = h & mask;
    while (t[i] > IX_DELETED) i = (i + 1) & mask;
    if (t[i] == IX_EMPTY) w[IX_USED]++;
    t[i] = ((h >> 32) << 32) | (e + 2);
}

// Fills the index from the store, in the vector given (emptied first, its table of cap words).
void ix_fill(Realm* realm, JsObj* coll, uint64_t* w, uint64_t cap, uint64_t width) {
    for (uint64_t i = 0; i < cap; i++) w[IX_HEAD + i] = IX_EMPTY;
    w[IX_MASK] = cap - 1;
    w[IX_USED] = 0;
    uint64_t slots = val::elems_len(coll), entries = slots / width, live = 0;
    for (uint64_t e = 0; e < entries; e++) {
        uint64_t k = gc::vec_get(coll->elems, e * width);
        if (val::tag_is(k, val::TAG_GAP)) continue;
        ix_insert(w, key_hash(k), e);
        live++;
    }
    (void)realm;
    w[IX_ELEMS] = reinterpret_cast<uint64_t>(coll->elems);
    w[IX_SLOTS] = slots;
    w[IX_LIVE] = live;
    w[IX_DEAD] = entries - live;
}

uint64_t live_entries(JsObj* coll, uint64_t width) {
    uint64_t n = 0, slots = val::elems_len(coll);
    for (uint64_t s = 0; s + width <= slots; s += width)
        if (!val::tag_is(gc::vec_get(coll->elems, s), val::TAG_GAP)) n++;
    return n;
}

// Builds the index anew with room for growth; null when the memory is missing.
gc::GcVec* ix_rebuild(Realm* realm, JsObj* coll, uint64_t width) {
    uint64_t live = live_entries(coll, width);
    uint64_t cap = IX_MIN_CAP;
    while (cap < 2 * live) cap <<= 1;
    gc::GcVec* ix = index_of(coll);
    if (!ix || gc::vec_len(ix) != IX_HEAD + cap) {
        Result<gc::GcVec*> r = gc::vec_new(gc::VEC_WORDS);
        if (!r.ok() || gc::vec_push_n(r.value, 0, IX_HEAD + cap) != STATUS_OK) return nullptr;
        ix = r.value;
        gc::set(coll, &val::full(coll)->slot_a, reinterpret_cast<uint64_t>(ix));
    }
    ix_fill(realm, coll, ix_words(ix), cap, width);
    return ix;
}

// The current index, or null when the store is small enough to scan (or memory is short).
gc::GcVec* ix_ready(Realm* realm, JsObj* coll, uint64_t width) {
    gc::GcVec* ix = index_of(coll);
    if (index_current(coll, ix)) return ix;
    if (val::elems_len(coll) <= LINEAR_MAX * width) return nullptr;
    return ix_rebuild(realm, coll, width);
}

// The table word index of entry slot `slot`'s key, or -1.
int64_t ix_word_of(gc::GcVec* ix, uint64_t h, uint64_t entry) {
    uint64_t* w = ix_words(ix);
    uint64_t mask = w[IX_MASK];
    uint64_t* t = w + IX_HEAD;
    for (uint64_t i = h & mask, n = 0; n <= mask; i = (i + 1) & mask, n++) {
        if (t[i] == IX_EMPTY) return -1;
        if (t[i] != IX_DELETED && (t[i] & 0xFFFFFFFFull) == entry + 2) return int64_t(i);
    }
    return -1;
}

int64_t linear_find(Realm* realm, JsObj* coll, uint64_t key, uint64_t width) {
    for (uint64_t s = 0, n = val::elems_len(coll); s + width <= n; s += width)
        if (same_key(realm, gc::vec_get(coll->elems, s), key)) return int64_t(s);
    return -1;
}

int64_t find_in(Realm* realm, JsObj* coll, gc::GcVec* ix, uint64_t key, uint64_t h, uint64_t width) {
    uint64_t* w = ix_words(ix);
    uint64_t mask = w[IX_MASK];
    uint64_t* t = w + IX_HEAD;
    uint64_t hi = h >> 32;
    for (uint64_t i = h & mask, n = 0; n <= mask; i = (i + 1) & mask, n++) {
        uint64_t x = t[i];
        if (x == IX_EMPTY) return -1;
        if (x == IX_DELETED || (x >> 32) != hi) continue;
        uint64_t s = ((x & 0xFFFFFFFFull) - 2) * width;
        if (same_key(realm, gc::vec_get(coll->elems, s), key)) return int64_t(s);
    }
    return -1;
}

// ---- Cursors

bool cursor_live(JsObj* coll, uint64_t word) {
    void* p = reinterpret_cast<void*>(word);
    if (!p || gc::record_start(p) != p || gc::record_type(p) != gc::record_type(coll)) return false;
    const JsObj* o = static_cast<const JsObj*>(p);
    uint64_t first = coll_width(coll) == 2 ? KIND_MAP_FIRST : KIND_SET_FIRST;
    return o->tag == val::TAG_OBJECT && o->cls == val::CLS_ITERATOR && o->slot_b == reinterpret_cast<uint64_t>(coll) &&
           val::full(o)->node >= first && val::full(o)->node < first + 3;
}

// Keeps the registry's live cursors, once each, ordered by position; answers their count.
uint64_t cursors_prune(JsObj* coll) {
    gc::GcVec* reg = reinterpret_cast<gc::GcVec*>(val::full(coll)->slot_c);
    uint64_t n = gc::vec_len(reg);
    if (n <= CUR_FIRST) return 0;
    uint64_t* w = reg->data + reg->head;
    uint64_t keep = CUR_FIRST;
    for (uint64_t i = CUR_FIRST; i < n; i++)
        if (cursor_live(coll, w[i])) w[keep++] = w[i];
    std::sort(w + CUR_FIRST, w + keep);
    keep = uint64_t(std::unique(w + CUR_FIRST, w + keep) - w);
    std::sort(w + CUR_FIRST, w + keep, [](uint64_t a, uint64_t b) {
        return reinterpret_cast<const JsObj*>(a)->length < reinterpret_cast<const JsObj*>(b)->length;
    });
    gc::vec_truncate(reg, keep);
    return keep - CUR_FIRST;
}

// Moves live entries down over the removed ones and every cursor with them.
void compact(Realm* realm, JsObj* coll, uint64_t width) {
    uint64_t ncur = cursors_prune(coll);
    gc::GcVec* reg = reinterpret_cast<gc::GcVec*>(val::full(coll)->slot_c);
    gc::GcVec* el = coll->elems;
    uint64_t slots = val::elems_len(coll), out = 0, c = 0;
    for (uint64_t s = 0; s + width <= slots; s += width) {
        for (; c < ncur; c++) {
            JsObj* it = reinterpret_cast<JsObj*>(gc::vec_get(reg, CUR_FIRST + c));
            if (it->length > s) break;
            it->length = out;
        }
        uint64_t k = gc::vec_get(el, s);
        if (val::tag_is(k, val::TAG_GAP)) continue;
        if (out != s)
            for (uint64_t j = 0; j < width; j++) gc::vec_set(el, out + j, gc::vec_get(el, s + j));
        out += width;
    }
    for (; c < ncur; c++) reinterpret_cast<JsObj*>(gc::vec_get(reg, CUR_FIRST + c))->length = out;
    gc::vec_truncate(el, out);
    gc::GcVec* ix = index_of(coll);
    if (ix && gc::vec_len(ix) > IX_HEAD) ix_fill(realm, coll, ix_words(ix), ix_words(ix)[IX_MASK] + 1, width);
}

}  // namespace

// ---- The entry store

uint64_t coll_width(const JsObj* coll) {
    return coll->cls == val::CLS_MAP || coll->cls == CLS_WEAK_MAP ? 2 : 1;
}

int64_t coll_find(Realm* realm, JsObj* coll, uint64_t key, uint64_t width) {
    (void)width;
    uint64_t w = coll_width(coll);
    key = norm_key(realm, key);
    gc::GcVec* ix = ix_ready(realm, coll, w);
    if (!ix) return linear_find(realm, coll, key, w);
    return find_in(realm, coll, ix, key, key_hash(key), w);
}

uint32_t coll_add(Realm* realm, JsObj* coll, uint64_t key, uint64_t value, uint8_t map_flag) {
    uint64_t w = coll_width(coll);
    (void)map_flag;
    key = norm_key(realm, key);
    if (val::is_number(key) && !val::is_smi(key) && val::num_value(key) == 0) key = val::smi_new(0);
    uint64_t h = key_hash(key);
    gc::GcVec* ix = ix_ready(realm, coll, w);
    int64_t at = ix ? find_in(realm, coll, ix, key, h, w) : linear_find(realm, coll, key, w);
    if (at >= 0) {
        if (w == 2) gc::vec_set(coll->elems, uint64_t(at) + 1, value);
        return STATUS_OK;
    }
    if (!coll->elems) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok()) return v.status;
        gc::set(coll, &coll->elems, v.value);
    }
    uint64_t slots = val::elems_len(coll);
    if (slots + w > gc::VEC_MAX_LEN) return STATUS_NO_MEMORY;
    uint32_t st = gc::vec_reserve(coll->elems, slots + w);
    if (st != STATUS_OK) return st;
    if (gc::vec_push(coll->elems, key) != STATUS_OK) return STATUS_NO_MEMORY;
    if (w == 2 && gc::vec_push(coll->elems, value) != STATUS_OK) return STATUS_NO_MEMORY;
    // The index was current before the append (or absent); bring it along, or rebuild it when
    // the table is three quarters full.
    ix = index_of(coll);
    if (ix && gc::vec_len(ix) > IX_HEAD) {
        uint64_t* x = ix_words(ix);
        if (x[IX_ELEMS] == reinterpret_cast<uint64_t>(coll->elems) && x[IX_SLOTS] == slots) {
            if (4 * (x[IX_USED] + 1) <= 3 * (x[IX_MASK] + 1)) {
                ix_insert(x, h, slots / w);
                x[IX_SLOTS] = slots + w;
                x[IX_LIVE]++;
                return STATUS_OK;
            }
        }
    }
    if (slots + w > LINEAR_MAX * w) (void)ix_rebuild(realm, coll, w);  // without memory for it, lookups scan
    return STATUS_OK;
}

uint32_t coll_remove(Realm* realm, JsObj* coll, uint64_t slot, uint64_t width) {
    (void)width;
    uint64_t w = coll_width(coll);
    uint64_t key = gc::vec_get(coll->elems, slot);
    if (slot + w > val::elems_len(coll) || val::tag_is(key, val::TAG_GAP)) return STATUS_OK;
    gc::GcVec* ix = ix_ready(realm, coll, w);
    for (uint64_t j = 0; j < w; j++) gc::vec_set(coll->elems, slot + j, val::realm_gap(realm));
    uint64_t live, dead;
    if (ix) {
        int64_t at = ix_word_of(ix, key_hash(key), slot / w);
        uint64_t* x = ix_words(ix);
        if (at >= 0) x[IX_HEAD + uint64_t(at)] = IX_DELETED;
        live = --x[IX_LIVE];
        dead = ++x[IX_DEAD];
    } else {
        live = live_entries(coll, w);
        dead = val::elems_len(coll) / w - live;
    }
    if (dead >= COMPACT_MIN && dead > live) compact(realm, coll, w);
    return STATUS_OK;
}

uint32_t coll_clear(Realm* realm, JsObj* coll) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok()) return v.status;
    gc::set(coll, &coll->elems, v.value);
    uint64_t n = cursors_prune(coll);
    gc::GcVec* reg = reinterpret_cast<gc::GcVec*>(val::full(coll)->slot_c);
    for (uint64_t c = 0; c < n; c++) reinterpret_cast<JsObj*>(gc::vec_get(reg, CUR_FIRST + c))->length = 0;
    // A large table is dropped with the entries; a small one is kept and emptied.
    gc::GcVec* ix = index_of(coll);
    if (ix && gc::vec_len(ix) == IX_HEAD + IX_MIN_CAP) {
        ix_fill(realm, coll, ix_words(ix), IX_MIN_CAP, coll_width(coll));
    } else {
        gc::set(coll, &val::full(coll)->slot_a, uint64_t(0));
    }
    return STATUS_OK;
}

uint64_t coll_size(JsObj* coll) {
    uint64_t w = coll_width(coll);
    gc::GcVec* ix = index_of(coll);
    if (index_current(coll, ix)) return ix_words(ix)[IX_LIVE];
    return live_entries(coll, w);
}

uint32_t coll_track(Realm* realm, JsObj* coll, JsObj* cursor) {
    (void)realm;
    gc::GcVec* reg = reinterpret_cast<gc::GcVec*>(val::full(coll)->slot_c);
    if (!reg) {
        Result<gc::GcVec*> r = gc::vec_new(gc::VEC_WORDS);
        if (!r.ok()) return r.status;
        if (gc::vec_push(r.value, CUR_PRUNE_MIN) != STATUS_OK) return STATUS_NO_MEMORY;
        reg = r.value;
        gc::set(coll, &val::full(coll)->slot_c, reinterpret_cast<uint64_t>(reg));
    }
    if (gc::vec_len(reg) - CUR_FIRST >= gc::vec_get(reg, 0)) {
        uint64_t n = cursors_prune(coll);
        gc::vec_set(reg, 0, std::max(CUR_PRUNE_MIN, 2 * n));
    }
    return gc::vec_push(reg, reinterpret_cast<uint64_t>(cursor));
}

bool coll_holdable(Realm* realm, uint64_t v) {
    if (val::is_object(v)) return true;
    if (!val::is_symbol(v)) return false;
    // ECMA-262 CanBeHeldWeakly: a symbol of the global registry can be made again by name.
    JsObj* reg = val::realm_registry(realm);
    uint64_t desc = val::sym_desc(v);
    if (!reg || !val::is_string(desc)) return true;
    Result<val::Key> k = val::key_for_str(realm, val::as_str(desc));
    if (!k.ok()) return true;
    const val::Prop* p = val::obj_get_own(reg, k.value);
    return p == nullptr || val::prop_value(p) != v;
}

Result<JsObj*> coll_new(Realm* realm, uint64_t proto_slot, uint64_t cls, JsObj* proto) {
    if (!proto) proto = val::realm_proto(realm, proto_slot);
    Result<JsObj*> o = val::obj_new_proto(realm, proto);
    if (!o.ok()) return o;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok()) return {v.status, nullptr};
    o.value->cls = cls;
    o.value->length = 0;
    gc::set(o.value, &o.value->elems, v.value);
    return o;
}

Result<JsObj*> proto_from_ctor(Realm* realm, uint64_t new_target, uint64_t proto_slot) {
    JsObj* dflt = val::realm_proto(realm, proto_slot);
    if (!val::is_object(new_target)) return {STATUS_OK, dflt};
    Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!k.ok()) return {k.status, nullptr};
    Result<uint64_t> p = interp::get_prop(realm, new_target, k.value);
    if (!p.ok()) return {p.status, nullptr};
    if (thrown(realm)) return {STATUS_OK, nullptr};
    JsObj* o = val::as_obj(p.value);
    return {STATUS_OK, o ? o : dflt};
}

// ECMA-262 §24.1.1.2 AddEntriesFromIterable and its Set twin: the adder is looked up on the new
// object and called for each value; the engine's own adder is applied directly.
Result<uint64_t> coll_fill(Realm* realm, JsObj* coll, uint64_t iterable, uint64_t adder_name,
                           uint64_t own_adder_id, const char* weak_msg, uint64_t weak_len) {
    uint64_t undefined = val::realm_undefined(realm);
    uint64_t w = coll_width(coll);
    Result<uint64_t> adder = interp::get_prop(realm, val::as_value(coll), adder_name);
    if (!adder.ok()) return undef(realm, adder.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    if (!val::is_callable(adder.value)) return type_err(realm, MSG_ADDER, sizeof(MSG_ADDER) - 1);
    const JsObj* af = val::as_obj(adder.value);
    bool direct = af->cls == val::CLS_NATIVE && val::full(af)->native_id == own_adder_id;
    interp::IterRec it{};
    uint32_t st = interp::iter_open(realm, iterable, &it);
    if (st != STATUS_OK) return undef(realm, st);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    Result<uint64_t> k0{STATUS_OK, 0}, k1{STATUS_OK, 0};
    if (w == 2) {
        k0 = val::key_for_index(realm, 0);
        k1 = val::key_for_index(realm, 1);
        if (!k0.ok() || !k1.ok()) return undef(realm, STATUS_NO_MEMORY);
    }
    interp::InterpCtx& c = *realm->ctx;
    for (uint64_t round = 1;; round++) {
        if (round % STEP_EVERY == 0 && !interp::step(realm, c)) {
            uint32_t cs = interp::iter_close(realm, &it);
            return undef(realm, cs);
        }
        uint64_t v = 0;
        Result<uint8_t> s = interp::iter_step(realm, &it, &v);
        if (!s.ok()) return undef(realm, s.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        if (s.value == 0) break;
        uint64_t key = v, value = v;
        if (w == 2) {
            if (!val::is_object(v)) {
                Result<uint64_t> e = interp::throw_error(realm, interp::ERR_TYPE, MSG_ENTRY, sizeof(MSG_ENTRY) - 1);
                if (!e.ok()) return e;
                return undef(realm, interp::iter_close(realm, &it));
            }
            Result<uint64_t> a = interp::get_prop(realm, v, k0.value);
            if (!a.ok()) return undef(realm, a.status);
            if (thrown(realm)) return undef(realm, interp::iter_close(realm, &it));
            Result<uint64_t> b = interp::get_prop(realm, v, k1.value);
            if (!b.ok()) return undef(realm, b.status);
            if (thrown(realm)) return undef(realm, interp::iter_close(realm, &it));
            key = a.value;
            value = b.value;
        }
        if (direct) {
            if (weak_msg && !coll_holdable(realm, key)) {
                Result<uint64_t> e = type_err(realm, weak_msg, weak_len);
                if (!e.ok()) return e;
                return undef(realm, interp::iter_close(realm, &it));
            }
            st = coll_add(realm, coll, key, value, uint8_t(w == 2));
            if (st != STATUS_OK) return undef(realm, st);
            continue;
        }
        Result<Args*> args = interp::args_new(realm);
        if (!args.ok()) return undef(realm, args.status);
        if (gc::vec_push(args.value, key) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
        if (w == 2 && gc::vec_push(args.value, value) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
        Result<uint64_t> r = interp::call_function(realm, adder.value, val::as_value(coll), args.value);
        if (!r.ok()) return undef(realm, r.status);
        if (thrown(realm)) return undef(realm, interp::iter_close(realm, &it));
    }
    (void)undefined;
    return {STATUS_OK, val::as_value(coll)};
}

Result<JsObj*> coll_cursor(Realm* realm, JsObj* coll) {
    Result<JsObj*> cur = val::obj_new_proto(realm, nullptr);
    if (!cur.ok()) return cur;
    JsObj* cursor = cur.value;
    cursor->cls = val::CLS_ITERATOR;
    val::full(cursor)->node = coll_width(coll) == 2 ? KIND_MAP_FIRST : KIND_SET_FIRST;
    cursor->length = 0;
    gc::set(cursor, &cursor->slot_b, val::as_value(coll));
    uint32_t st = coll_track(realm, coll, cursor);
    if (st != STATUS_OK) return {st, nullptr};
    return cur;
}

bool coll_cursor_next(JsObj* cursor, uint64_t* key, uint64_t* value) {
    JsObj* coll = val::as_obj(cursor->slot_b);
    if (!coll) return false;
    uint64_t w = coll_width(coll);
    for (;;) {
        uint64_t p = cursor->length;
        if (p + w > val::elems_len(coll)) {
            gc::set(cursor, &cursor->slot_b, uint64_t(0));  // done: the registry forgets it
            return false;
        }
        uint64_t k = gc::vec_get(coll->elems, p);
        cursor->length = p + w;
        if (val::tag_is(k, val::TAG_GAP)) continue;
        *key = k;
        *value = w == 2 ? gc::vec_get(coll->elems, p + 1) : k;
        return true;
    }
}

void coll_cursor_end(JsObj* cursor) { gc::set(cursor, &cursor->slot_b, uint64_t(0)); }

namespace {

// forEach over a Map or Set: a cursor moved past each entry before its callback runs, so that
// removals, compaction and clear inside the callback keep the walk right. Out of line, so that
// the other methods' path keeps a small frame.
[[gnu::noinline]] Result<uint64_t> for_each(Realm* realm, JsObj* coll, Args* args) {
    uint64_t undefined = val::realm_undefined(realm);
    uint64_t cb = arg(realm, args, 0);
    if (!val::is_callable(cb)) return type_err(realm, MSG_CALLBACK, sizeof(MSG_CALLBACK) - 1);
    uint64_t this_arg = arg(realm, args, 1);
    Result<JsObj*> cur = coll_cursor(realm, coll);
    if (!cur.ok()) return undef(realm, cur.status);
    JsObj* cursor = cur.value;
    interp::InterpCtx& c = *realm->ctx;
    Result<uint64_t> out{STATUS_OK, undefined};
    uint64_t key = 0, value = 0;
    for (uint64_t round = 1; coll_cursor_next(cursor, &key, &value); round++) {
        if (round % STEP_EVERY == 0 && !interp::step(realm, c)) break;
        const uint64_t argv[3] = {value, key, val::as_value(coll)};
        Result<uint64_t> r = call_fast(realm, cb, this_arg, argv, 3);
        if (!r.ok()) {
            out.status = r.status;
            break;
        }
        if (thrown(realm)) break;
    }
    coll_cursor_end(cursor);
    return out;
}

}  // namespace

namespace {

// new Map(iterable) and new Set(iterable): apart, so that the methods' path keeps a small frame.
[[gnu::noinline]] Result<uint64_t> coll_construct(Realm* realm, uint64_t id, Args* args, uint64_t nt) {
    if (nt == 0) return type_err(realm, MSG_NEW, sizeof(MSG_NEW) - 1);
    bool map = id == ID_MAP;
    uint64_t slot = map ? val::PROTO_MAP : val::PROTO_SET;
    Result<JsObj*> proto = proto_from_ctor(realm, nt, slot);
    if (!proto.ok()) return undef(realm, proto.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    Result<JsObj*> o = coll_new(realm, slot, map ? val::CLS_MAP : val::CLS_SET, proto.value);
    if (!o.ok()) return undef(realm, o.status);
    uint64_t iterable = arg(realm, args, 0);
    if (val::is_nullish(iterable)) return {STATUS_OK, val::as_value(o.value)};
    Result<uint64_t> name = map ? val::key_for_name(realm, lex::ID_SET) : key_ascii(realm, "add", 3);
    if (!name.ok()) return undef(realm, name.status);
    return coll_fill(realm, o.value, iterable, name.value, map ? ID_MAP_SET : ID_SET_ADD, nullptr, 0);
}

}  // namespace

Result<uint64_t> collection_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    if (id == ID_MAP || id == ID_SET) return coll_construct(realm, id, args, nt);
    uint64_t undefined = val::realm_undefined(realm);
    JsObj* coll = val::as_obj(this_v);
    bool is_map_member = id >= ID_MAP_GET && id <= ID_MAP_FOR_EACH;
    bool is_set_member = id >= ID_SET_ADD && id <= ID_SET_FOR_EACH;
    bool ok = coll && (is_map_member   ? coll->cls == val::CLS_MAP
                       : is_set_member ? coll->cls == val::CLS_SET
                                       : coll->cls == val::CLS_MAP || coll->cls == val::CLS_SET);
    if (!ok) return type_err(realm, MSG_RECEIVER, sizeof(MSG_RECEIVER) - 1);
    uint64_t w = coll_width(coll);
    uint64_t key = arg(realm, args, 0);
    switch (id) {
        case ID_MAP_GET: {
            int64_t s = coll_find(realm, coll, key, w);
            return {STATUS_OK, s < 0 ? undefined : gc::vec_get(coll->elems, uint64_t(s) + 1)};
        }
        case ID_MAP_SET:
        case ID_SET_ADD: {
            uint32_t st = coll_add(realm, coll, key, arg(realm, args, 1), uint8_t(w == 2));
            if (st != STATUS_OK) return undef(realm, st);
            return {STATUS_OK, this_v};
        }
        case ID_MAP_HAS:
        case ID_SET_HAS:
            return {STATUS_OK, val::realm_bool(realm, coll_find(realm, coll, key, w) >= 0)};
        case ID_MAP_DELETE:
        case ID_SET_DELETE: {
            int64_t s = coll_find(realm, coll, key, w);
            if (s < 0) return {STATUS_OK, val::realm_bool(realm, 0)};
            uint32_t st = coll_remove(realm, coll, uint64_t(s), w);
            if (st != STATUS_OK) return undef(realm, st);
            return {STATUS_OK, val::realm_bool(realm, 1)};
        }
        case ID_MAP_CLEAR:
        case ID_SET_CLEAR: {
            uint32_t st = coll_clear(realm, coll);
            return undef(realm, st);
        }
        case ID_MAP_FOR_EACH:
        case ID_SET_FOR_EACH:
            return for_each(realm, coll, args);
        case ID_SIZE: {
            Result<uint64_t> n = val::realm_num(realm, double(coll_size(coll)));
            return n.ok() ? n : undef(realm, n.status);
        }
        default:
            return {STATUS_OK, undefined};
    }
}

}  // namespace builtin
