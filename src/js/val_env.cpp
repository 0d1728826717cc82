// Environments: numbered binding slots, four inside the record and the rest in vectors, each slot
// with its key so that a remembered slot number can be checked in one compare; a short key vector
// is scanned, a long one has a name map beside it.
#include "js/val.h"
#include "js/val_heap.h"

namespace val {

namespace {

inline Key* inline_key(Env* e, uint64_t s) { return &e->key0 + s; }
inline uint64_t* inline_flags(Env* e, uint64_t s) { return &e->flags0 + s; }
inline Value* inline_val(Env* e, uint64_t s) { return &e->val0 + s; }

// The value, flag and key vectors of the slots from 4, made together with room for cap each.
uint32_t make_vectors(Env* e, uint64_t cap) {
    gc::GcVec* v[3] = {nullptr, nullptr, nullptr};  // held by this frame while the next is made
    uint32_t st = gc::vec_new_three(cap, v);
    if (st != STATUS_OK) return st;
    gc::set(e, &e->slot_values, v[0]);
    gc::set(e, &e->slot_flags, v[1]);
    gc::set(e, &e->slot_keys, v[2]);
    return STATUS_OK;
}

// The words of a fresh record that its makers do not write themselves: an environment's cell is
// handed out unzeroed (a filled type), and every word is written before anything allocates
// again. The zeros are no references, so they need no barrier.
static_assert(sizeof(Env) == 24 * 8, "every word of the record is written by the makers");
// The name map, the slot vectors and the object: no makers fill them at birth.
inline __attribute__((always_inline)) void env_clear_maps(Env* e) {
    e->name_map = nullptr;
    e->slot_values = nullptr;
    e->slot_flags = nullptr;
    e->slot_keys = nullptr;
    e->object = nullptr;
    e->watched = 0;
}
inline void env_clear(Env* e) {
    env_clear_maps(e);
    e->func = nullptr;
    e->has_this = 0;
    for (uint64_t s = 0; s < ENV_INLINE; s++) {
        *inline_key(e, s) = 0;
        *inline_flags(e, s) = 0;
    }
    e->inline_n = 0;
    e->key_bits = 0;
}

}  // namespace

Result<Env*> env_new(Realm* realm, Env* parent, uint64_t kind) {
    Result<Env*> r = make_rec<Env>(&Types::env);
    if (!r.ok()) return r;
    Env* e = r.value;
    env_clear(e);
    gc::set(e, &e->parent, parent);
    Value u = realm_undefined(realm);
    gc::set(e, &e->this_val, u);
    e->kind = uint32_t(kind);
    gc::set_fill(e, inline_val(e, 0), u, ENV_INLINE);
    return r;
}

namespace {

// A call's environment record before its slots: parent, this, function and kind. The caller
// writes the inline slots, inline_n and key_bits.
inline __attribute__((always_inline)) Result<Env*> call_env_head(Realm* realm, Env* parent, Value this_val,
                                                                  JsObj* func, uint64_t binds_this) {
    Result<Env*> r = make_rec<Env>(&Types::env);
    if (!r.ok()) return r;
    Env* e = r.value;
    env_clear_maps(e);
    gc::set(e, &e->parent, parent);
    gc::set(e, &e->this_val, binds_this ? this_val : realm_undefined(realm));
    gc::set(e, &e->func, func);
    e->has_this = binds_this ? 1 : 0;
    e->kind = ENV_FUNCTION;
    return r;
}

// The key and flag words of the inline slots from n on, which a call's maker leaves unused.
inline void env_clear_from(Env* e, uint64_t n) {
    for (uint64_t s = n; s < ENV_INLINE; s++) {
        *inline_key(e, s) = 0;
        *inline_flags(e, s) = 0;
    }
}

}  // namespace

Result<Env*> env_new_call(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                          const Key* keys, const uint64_t* flags, const Value* vals, uint64_t bits) {
    Result<Env*> r = call_env_head(realm, parent, this_val, func, binds_this);
    if (!r.ok()) return r;
    Env* e = r.value;
    const Value u = realm_undefined(realm);
    if (n > ENV_INLINE) n = ENV_INLINE;
    for (uint64_t s = 0; s < n; s++) {
        *inline_key(e, s) = keys[s];
        *inline_flags(e, s) = flags[s];
        gc::set(e, inline_val(e, s), vals[s]);
    }
    gc::set_fill(e, inline_val(e, n), u, ENV_INLINE - n);
    env_clear_from(e, n);
    e->inline_n = n;
    e->key_bits = bits;
    return r;
}

Result<Env*> env_new_call_laid(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                               const uint32_t* slots, const Value* args, uint64_t argc, uint64_t bits) {
    Result<Env*> r = call_env_head(realm, parent, this_val, func, binds_this);
    if (!r.ok()) return r;
    Env* e = r.value;
    const Value u = realm_undefined(realm);
    if (n > ENV_INLINE) n = ENV_INLINE;
    for (uint64_t s = 0; s < n; s++) {
        const uint32_t* sw = slots + s * 4;
        *inline_key(e, s) = uint64_t(sw[0]) | (uint64_t(sw[1]) << 32);
        *inline_flags(e, s) = sw[2];
        gc::set(e, inline_val(e, s), sw[3] < argc ? args[sw[3]] : u);
    }
    gc::set_fill(e, inline_val(e, n), u, ENV_INLINE - n);
    env_clear_from(e, n);
    e->inline_n = n;
    e->key_bits = bits;
    return r;
}

void env_set_this(Env* e, Value this_val, JsObj* func) {
    gc::set(e, &e->this_val, this_val);
    gc::set(e, &e->func, func);
    e->has_this = 1;
}

void env_set_func(Env* e, JsObj* func) { gc::set(e, &e->func, func); }

void env_set_object(Env* e, JsObj* object) { gc::set(e, &e->object, object); }

uint32_t env_reserve(Env* e, uint64_t slots) {
    if (slots <= ENV_INLINE) return STATUS_OK;
    const uint64_t n = slots - ENV_INLINE;
    if (!e->slot_keys) {
        // A call's environment reserves its known width first: the vectors are made that wide.
        uint32_t st = make_vectors(e, n);
        // Made with room for n each (below two a vector has no storage yet).
        if (st != STATUS_OK || n >= 2) return st;
    }
    uint32_t st = gc::vec_reserve(e->slot_values, n);
    if (st == STATUS_OK) st = gc::vec_reserve(e->slot_flags, n);
    if (st == STATUS_OK) st = gc::vec_reserve(e->slot_keys, n);
    return st;
}

// Whether v takes one more element without moving or growing its storage.
inline bool vec_has_room(const gc::GcVec* v) { return uint64_t(v->head) + v->len < v->cap; }

Result<int64_t> env_declare(Realm* realm, Env* e, Key k, uint64_t flags) {
    int64_t found = env_lookup(e, k);
    if (found >= 0) return {STATUS_OK, found};
    return env_declare_absent(realm, e, k, flags);
}

Result<int64_t> env_declare_absent(Realm* realm, Env* e, Key k, uint64_t flags) {
    if (e->kind == ENV_GLOBAL) {
        realm->global_decls++;
        // The name caches' top-level global form proves "no lexical binding shadows this
        // property" by the global object's version alone.
        if (realm->global != nullptr) realm->global->ver++;
        glob_epoch_bump();
    }
    if (e->watched) realm->watched_decls++;
    Value u = realm_undefined(realm);
    if (e->inline_n < ENV_INLINE) {
        uint64_t n = e->inline_n;
        e->key_bits |= env_key_bit(k);
        *inline_key(e, n) = k;
        *inline_flags(e, n) = flags;
        gc::set(e, inline_val(e, n), u);
        e->inline_n = n + 1;
        return {STATUS_OK, int64_t(n)};
    }
    if (!e->slot_keys) {
        uint32_t st = make_vectors(e, 0);
        if (st != STATUS_OK) return {st, -1};
    }
    const uint64_t i = gc::vec_len(e->slot_values);
    if (!e->name_map && i >= ENV_SCAN_MAX) {
        // Past a short scan of slot_keys, lookups go through a map of them.
        Result<gc::GcMap*> m = gc::map_new(0);
        if (!m.ok()) return {m.status, -1};
        for (uint64_t j = 0; j < i; j++) {
            const Key kj = gc::vec_get(e->slot_keys, j);
            if (kj == 0) continue;
            uint32_t st = gc::map_put(m.value, kj, ENV_INLINE + j);
            if (st != STATUS_OK) return {st, -1};
        }
        gc::set(e, &e->name_map, m.value);
    }
    // Room in all three vectors first, so that they never fall out of step: a slot's index is
    // the same in each. A call's environment has its room reserved already.
    uint32_t st = STATUS_OK;
    if (!vec_has_room(e->slot_values) || !vec_has_room(e->slot_flags) || !vec_has_room(e->slot_keys)) {
        st = gc::vec_reserve(e->slot_values, i + 1);
        if (st == STATUS_OK) st = gc::vec_reserve(e->slot_flags, i + 1);
        if (st == STATUS_OK) st = gc::vec_reserve(e->slot_keys, i + 1);
        if (st != STATUS_OK) return {st, -1};
    }
    const uint64_t slot = ENV_INLINE + i;
    e->key_bits |= env_key_bit(k);
    // All three have room now: the new slot's words go in place, as vec_push would put them.
    gc::GcVec* vals = e->slot_values;
    gc::GcVec* fl = e->slot_flags;
    gc::GcVec* keys = e->slot_keys;
    gc::set(vals->data, &vals->data[vals->head + vals->len], u);
    vals->len++;
    fl->data[fl->head + fl->len] = flags;
    fl->len++;
    keys->data[keys->head + keys->len] = k;
    keys->len++;
    if (e->name_map) {
        st = gc::map_put(e->name_map, k, slot);
        if (st != STATUS_OK) {
            // No lookup finds the slot; its key must not prove a cached slot number either.
            gc::vec_set(e->slot_keys, i, 0);
            return {st, -1};
        }
    }
    return {STATUS_OK, int64_t(slot)};
}

uint32_t env_append(Realm* realm, Env* e, const Key* keys, const uint64_t* flags, uint64_t n, uint64_t bits) {
    const uint64_t total = env_slots_used(e) + n;
    if (e->kind == ENV_GLOBAL || e->name_map != nullptr || total > ENV_INLINE + ENV_SCAN_MAX) {
        // Past the scanned slots a name map keeps them: the general declaration makes it.
        for (uint64_t j = 0; j < n; j++) {
            Result<int64_t> d = env_declare_absent(realm, e, keys[j], flags[j]);
            if (!d.ok()) return d.status;
        }
        return STATUS_OK;
    }
    uint32_t st = env_reserve(e, total);
    if (st != STATUS_OK) return st;
    env_append_reserved(realm, e, keys, flags, n, bits);
    return STATUS_OK;
}

void env_append_reserved(Realm* realm, Env* e, const Key* keys, const uint64_t* flags, uint64_t n, uint64_t bits) {
    const Value u = realm_undefined(realm);
    // Code run by parameter initialisers may have proved a way through e: new bindings end it.
    if (e->watched && n != 0) realm->watched_decls++;
    uint64_t j = 0;
    for (; j < n && e->inline_n < ENV_INLINE; j++) {
        const uint64_t s = e->inline_n;
        *inline_key(e, s) = keys[j];
        *inline_flags(e, s) = flags[j];
        gc::set(e, inline_val(e, s), u);
        e->inline_n = s + 1;
    }
    if (j < n) {
        // env_reserve made room in all three vectors: the words go in place, the lengths once.
        gc::GcVec* vals = e->slot_values;
        gc::GcVec* fl = e->slot_flags;
        gc::GcVec* kv = e->slot_keys;
        const uint64_t len = vals->len, k = n - j;
        uint64_t* vd = vals->data;
        Value* vp = vd + vals->head + len;
        uint64_t* fp = fl->data + fl->head + len;
        uint64_t* kp = kv->data + kv->head + len;
        gc::set_fill(vd, vp, u, k);
        for (uint64_t i = 0; i < k; i++) {
            fp[i] = flags[j + i];
            kp[i] = keys[j + i];
        }
        vals->len = uint32_t(len + k);
        fl->len = uint32_t(len + k);
        kv->len = uint32_t(len + k);
    }
    e->key_bits |= bits;
}

namespace {

// Values of the call layout's slots j0.. (count of them) into dst, a run of words of obj: the
// arguments of the parameters that have one, undefined for the rest.
inline void call_values(void* obj, Value* dst, uint64_t j0, uint64_t count, uint64_t given, const Value* args,
                        Value u) {
    const uint64_t a = j0 < given ? (given - j0 < count ? given - j0 : count) : 0;
    if (a != 0) gc::set_run(obj, dst, args + j0, a);
    gc::set_fill(obj, dst + a, u, count - a);
}

}  // namespace

void env_append_call(Realm* realm, Env* e, const Key* keys, uint64_t n, uint64_t pn, const uint64_t* flags,
                     const Value* args, uint64_t argc, uint64_t bits) {
    const Value u = realm_undefined(realm);
    if (e->watched && n != 0) realm->watched_decls++;
    constexpr uint64_t PARAM = BIND_MUTABLE | BIND_INITIALISED;
    const uint64_t given = pn < argc ? pn : argc;
    const uint64_t s0 = e->inline_n < ENV_INLINE ? e->inline_n : ENV_INLINE;
    const uint64_t in = ENV_INLINE - s0 < n ? ENV_INLINE - s0 : n;
    for (uint64_t j = 0; j < in; j++) {
        *inline_key(e, s0 + j) = keys[j];
        *inline_flags(e, s0 + j) = j < pn ? PARAM : flags[j - pn];
    }
    call_values(e, inline_val(e, s0), 0, in, given, args, u);
    e->inline_n = s0 + in;
    if (in < n) {
        // env_reserve made room in all three vectors: the words go in place, the lengths once.
        gc::GcVec* vals = e->slot_values;
        gc::GcVec* fl = e->slot_flags;
        gc::GcVec* kv = e->slot_keys;
        const uint64_t len = vals->len, k = n - in;
        uint64_t* fp = fl->data + fl->head + len;
        uint64_t* kp = kv->data + kv->head + len;
        for (uint64_t i = 0; i < k; i++) {
            const uint64_t j = in + i;
            fp[i] = j < pn ? PARAM : flags[j - pn];
            kp[i] = keys[j];
        }
        call_values(vals->data, vals->data + vals->head + len, in, k, given, args, u);
        vals->len = uint32_t(len + k);
        fl->len = uint32_t(len + k);
        kv->len = uint32_t(len + k);
    }
    e->key_bits |= bits;
}

// Only for an environment just made, which no name site's memo can pass through yet.
void env_fill_inline(Env* e, uint64_t n, const Key* keys, const uint64_t* flags, const Value* vals, uint64_t bits) {
    for (uint64_t s = 0; s < n; s++) {
        *inline_key(e, s) = keys[s];
        *inline_flags(e, s) = flags[s];
        gc::set(e, inline_val(e, s), vals[s]);
    }
    e->inline_n = n;
    e->key_bits |= bits;
}

void env_set_flags(Env* e, uint64_t slot, uint64_t flags) {
    if (slot < ENV_INLINE) {
        *inline_flags(e, slot) = flags;
        return;
    }
    gc::vec_set(e->slot_flags, slot - ENV_INLINE, flags);
}

Key env_key_at(const Env* e, uint64_t slot) {
    if (slot < ENV_INLINE) return slot < e->inline_n ? (&e->key0)[slot] : 0;
    return gc::vec_get(e->slot_keys, slot - ENV_INLINE);
}

}  // namespace val
