// Environments: numbered binding slots, four inside the record and the rest in one EnvSlots
// record beside it, each slot with its key so that a remembered slot number can be checked in one
// compare; a short run of keys is scanned, a long one has a name map beside it.
#include "js/value/val.h"
#include "js/value/val_heap.h"

namespace val {

namespace {

inline Key* inline_key(Env* e, uint64_t s) { return &e->key0 + s; }
inline uint64_t* inline_flags(Env* e, uint64_t s) { return &e->flags0 + s; }
inline Value* inline_val(Env* e, uint64_t s) { return &e->val0 + s; }

// Room for cap slots from 4 in one EnvSlots record: a new record (its words zero) with the slots in use
// copied over. Nothing else allocates until the record is the environment's.
uint32_t more_room(Env* e, uint64_t cap) {
    if (cap > UINT32_MAX / ENV_MORE_WORDS) return STATUS_NO_MEMORY;
    Result<uint64_t*> r = env_slots_new(cap);
    if (!r.ok()) return r.status;
    uint64_t* w = r.value;
    const uint64_t* old = e->more;
    for (uint64_t i = 0; i < e->more_n; i++) {
        const uint64_t* o = old + ENV_MORE_WORDS * i;
        uint64_t* d = w + ENV_MORE_WORDS * i;
        d[ENV_MORE_KEY] = o[ENV_MORE_KEY];
        d[ENV_MORE_FLAGS] = o[ENV_MORE_FLAGS];
        gc::set(w, &d[ENV_MORE_VAL], o[ENV_MORE_VAL]);
    }
    gc::set(e, &e->more, w);
    e->more_cap = uint32_t(cap);
    return STATUS_OK;
}

// The words of a fresh record that its makers do not write themselves: an environment's cell is
// handed out unzeroed (a filled type), and every word is written before anything allocates
// again. The zeros are no references, so they need no barrier.
static_assert(sizeof(Env) == 24 * 8, "every word of the record is written by the makers");
// The name map, the slots from 4 and the object: no makers fill them at birth.
inline __attribute__((always_inline)) void env_clear_maps(Env* e) {
    e->name_map = nullptr;
    e->more = nullptr;
    e->more_n = 0;
    e->more_cap = 0;
    e->spare = 0;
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
    gc::set_fresh(e, &e->parent, parent);
    Value u = realm_undefined(realm);
    gc::set_fresh(e, &e->this_val, u);
    e->kind = uint32_t(kind);
    gc::set_fill(e, inline_val(e, 0), u, ENV_INLINE);
    return r;
}

Result<Env*> env_new_one(Realm* realm, Env* parent, Key k, uint64_t flags) {
    Result<Env*> r = env_new(realm, parent, ENV_DECLARATIVE);
    if (!r.ok()) return r;
    Env* e = r.value;
    e->key_bits = env_key_bit(k);
    *inline_key(e, 0) = k;
    *inline_flags(e, 0) = flags;
    e->inline_n = 1;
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
    gc::set_fresh(e, &e->parent, parent);
    gc::set_fresh(e, &e->this_val, binds_this ? this_val : realm_undefined(realm));
    gc::set_fresh(e, &e->func, func);
    e->has_this = binds_this ? 1 : 0;
    e->kind = ENV_FUNCTION;
    return r;
}

// The key and flag words of the inline slots from n on, which a call's maker leaves unused.
inline void env_clear_from(Env* e, uint64_t n) {
    static_assert(ENV_INLINE == 4, "the slots cleared below");
    // Straight stores rather than a loop: each word from n on, in key and flag order.
    switch (n) {
        case 0: e->key0 = 0; e->flags0 = 0; [[fallthrough]];
        case 1: e->key1 = 0; e->flags1 = 0; [[fallthrough]];
        case 2: e->key2 = 0; e->flags2 = 0; [[fallthrough]];
        case 3: e->key3 = 0; e->flags3 = 0; break;
        default: break;
    }
}

}  // namespace

Result<Env*> env_new_call(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                          const Key* keys, const uint64_t* flags, const Value* vals, uint64_t bits) {
    Result<Env*> r = call_env_head(realm, parent, this_val, func, binds_this);
    if (!r.ok()) return r;
    Env* e = r.value;
    const Value u = realm_undefined(realm);
    if (n == 1) {
        // One parameter, the commonest call: every word at a known place.
        e->key0 = keys[0];
        e->flags0 = flags[0];
        gc::set_fresh(e, inline_val(e, 0), vals[0]);
        gc::set_fill(e, inline_val(e, 1), u, ENV_INLINE - 1);
        env_clear_from(e, 1);
        e->inline_n = 1;
        e->key_bits = bits;
        return r;
    }
    if (n > ENV_INLINE) n = ENV_INLINE;
    for (uint64_t s = 0; s < n; s++) {
        *inline_key(e, s) = keys[s];
        *inline_flags(e, s) = flags[s];
        gc::set_fresh(e, inline_val(e, s), vals[s]);
    }
    gc::set_fill(e, inline_val(e, n), u, ENV_INLINE - n);
    env_clear_from(e, n);
    e->inline_n = n;
    e->key_bits = bits;
    return r;
}

Env* env_new_call_quick(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                        const uint32_t* slots, const Value* args, uint64_t argc, uint64_t bits) {
#if GC_INLINE_ALLOC
    Env* e = take_fixed<Env>(&Types::env);
    if (e == nullptr) return nullptr;
    if (n > ENV_INLINE) n = ENV_INLINE;
    const Value u = realm_undefined(realm);
    e->parent = parent;
    env_clear_maps(e);
    e->this_val = binds_this ? this_val : u;
    e->func = func;
    e->kind = ENV_FUNCTION;
    e->has_this = binds_this ? 1 : 0;
    // As env_new_call_laid lays the slots out: every word of the four, then the slots in use.
    for (uint64_t s = 0; s < ENV_INLINE; s++) {
        *inline_key(e, s) = 0;
        *inline_flags(e, s) = 0;
        *inline_val(e, s) = u;
    }
    for (uint64_t s = 0; s < n; s++) {
        const uint32_t* sw = slots + s * 4;
        *inline_key(e, s) = uint64_t(sw[0]) | (uint64_t(sw[1]) << 32);
        *inline_flags(e, s) = sw[2];
        if (sw[3] < argc) *inline_val(e, s) = args[sw[3]];
    }
    e->inline_n = n;
    e->key_bits = bits;
    // The value fill's stores, as env_new_call_laid counts them.
    gc::heap.barrier_count += ENV_INLINE;
    return e;
#else
    (void)realm, (void)parent, (void)this_val, (void)func, (void)binds_this, (void)n, (void)slots, (void)args,
        (void)argc, (void)bits;
    return nullptr;
#endif
}

Result<Env*> env_new_call_laid(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                               const uint32_t* slots, const Value* args, uint64_t argc, uint64_t bits) {
    Result<Env*> r = call_env_head(realm, parent, this_val, func, binds_this);
    if (!r.ok()) return r;
    Env* e = r.value;
    const Value u = realm_undefined(realm);
    if (n > ENV_INLINE) n = ENV_INLINE;
    // All four slots' words as runs of constant length first (a few straight stores, where a
    // loop over the unused tail cost more), then the slots in use over them.
    for (uint64_t s = 0; s < ENV_INLINE; s++) {
        *inline_key(e, s) = 0;
        *inline_flags(e, s) = 0;
    }
    gc::set_fill(e, inline_val(e, 0), u, ENV_INLINE);
    for (uint64_t s = 0; s < n; s++) {
        const uint32_t* sw = slots + s * 4;
        *inline_key(e, s) = uint64_t(sw[0]) | (uint64_t(sw[1]) << 32);
        *inline_flags(e, s) = sw[2];
        if (sw[3] < argc) gc::set_fresh(e, inline_val(e, s), args[sw[3]]);
    }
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
    // A call's environment reserves its known width first: the record is made that wide.
    return n <= e->more_cap ? STATUS_OK : more_room(e, n);
}

Result<int64_t> env_declare(Realm* realm, Env* e, Key k, uint64_t flags) {
    int64_t found = env_lookup(e, k);
    if (found >= 0) return {STATUS_OK, found};
    return env_declare_absent(realm, e, k, flags);
}

Result<int64_t> env_declare_absent(Realm* realm, Env* e, Key k, uint64_t flags) {
    if (e->kind == ENV_GLOBAL) {
        realm->global_decls++;
        // The name caches' top-level global form proves "no lexical binding shadows this
        // property" by the global object's version alone: the realm's, and the environment's
        // own object, which the top-level hit reads.
        if (realm->global != nullptr) obj_ver_step(realm->global);
        if (e->object != nullptr && e->object != realm->global) obj_ver_step(e->object);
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
    const uint64_t i = e->more_n;
    if (!e->name_map && i >= ENV_SCAN_MAX) {
        // Past a short scan of the keys, lookups go through a map of them.
        Result<gc::GcMap*> m = gc::map_new(0);
        if (!m.ok()) return {m.status, -1};
        for (uint64_t j = 0; j < i; j++) {
            const Key kj = e->more[ENV_MORE_WORDS * j + ENV_MORE_KEY];
            if (kj == 0) continue;
            uint32_t st = gc::map_put(m.value, kj, ENV_INLINE + j);
            if (st != STATUS_OK) return {st, -1};
        }
        gc::set(e, &e->name_map, m.value);
    }
    if (i == e->more_cap) {
        // Doubling: a global environment may take thousands of bindings one by one.
        uint32_t st = more_room(e, i < 4 ? 4 : 2 * i);
        if (st != STATUS_OK) return {st, -1};
    }
    const uint64_t slot = ENV_INLINE + i;
    e->key_bits |= env_key_bit(k);
    uint64_t* w = env_more_at(e, slot);
    w[ENV_MORE_KEY] = k;
    w[ENV_MORE_FLAGS] = flags;
    gc::set(e->more, &w[ENV_MORE_VAL], u);
    e->more_n = uint32_t(i + 1);
    if (e->name_map) {
        uint32_t st = gc::map_put(e->name_map, k, slot);
        if (st != STATUS_OK) {
            // No lookup finds the slot; its key must not prove a cached slot number either.
            w[ENV_MORE_KEY] = 0;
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
        // env_reserve made room: the words go in place, the count once.
        uint64_t* w = e->more + ENV_MORE_WORDS * e->more_n;
        e->more_n = uint32_t(e->more_n + (n - j));
        gc::set_fill_strided(e->more, w + ENV_MORE_VAL, ENV_MORE_WORDS, u, n - j);
        for (; j < n; j++, w += ENV_MORE_WORDS) {
            w[ENV_MORE_KEY] = keys[j];
            w[ENV_MORE_FLAGS] = flags[j];
        }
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
        // env_reserve made room: the words go in place, the count once.
        uint64_t* w = e->more + ENV_MORE_WORDS * e->more_n;
        e->more_n = uint32_t(e->more_n + (n - in));
        for (uint64_t j = in; j < n; j++) {
            w[ENV_MORE_WORDS * (j - in) + ENV_MORE_KEY] = keys[j];
            w[ENV_MORE_WORDS * (j - in) + ENV_MORE_FLAGS] = j < pn ? PARAM : flags[j - pn];
        }
        // The values: the arguments of the parameters that have one, undefined for the rest.
        const uint64_t a = in < given ? given - in : 0;
        gc::set_run_strided(e->more, w + ENV_MORE_VAL, ENV_MORE_WORDS, args + in, a);
        gc::set_fill_strided(e->more, w + ENV_MORE_WORDS * a + ENV_MORE_VAL, ENV_MORE_WORDS, u, n - in - a);
    }
    e->key_bits |= bits;
}

Result<Env*> env_new_call_wide(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                               uint64_t pn, const Key* keys, const uint64_t* flags, const uint64_t* more_words,
                               const Value* args, uint64_t argc, uint64_t bits) {
    constexpr uint64_t PARAM = BIND_MUTABLE | BIND_INITIALISED;
    const Value u = realm_undefined(realm);
    const uint64_t given = pn < argc ? pn : argc;
    const uint64_t in = n < ENV_INLINE ? n : ENV_INLINE;
    // The slots from 4 first, whole before the environment's record is made (only the stack
    // holds them meanwhile, which the collector scans): the laid-out words, whose value words are
    // zeros and so no references, then the values.
    uint64_t* w = nullptr;
    const uint64_t more = n - in;
    if (more != 0) {
        if (more > UINT32_MAX / ENV_MORE_WORDS) return {STATUS_NO_MEMORY, nullptr};
        Result<uint64_t*> m = env_slots_new_unfilled(more);
        if (!m.ok()) return {m.status, nullptr};
        w = m.value;
        __builtin_memcpy(w + 1, more_words, ENV_MORE_WORDS * more * 8);
        const uint64_t a = in < given ? given - in : 0;
        gc::set_run_strided(w, w + ENV_MORE_VAL, ENV_MORE_WORDS, args + in, a);
        gc::set_fill_strided(w, w + ENV_MORE_WORDS * a + ENV_MORE_VAL, ENV_MORE_WORDS, u, more - a);
    }
    Result<Env*> r = call_env_head(realm, parent, this_val, func, binds_this);
    if (!r.ok()) return r;
    Env* e = r.value;
    for (uint64_t j = 0; j < in; j++) {
        *inline_key(e, j) = keys[j];
        *inline_flags(e, j) = j < pn ? PARAM : flags[j - pn];
    }
    env_clear_from(e, in);
    call_values(e, inline_val(e, 0), 0, in, given, args, u);
    gc::set_fill(e, inline_val(e, in), u, ENV_INLINE - in);
    e->inline_n = in;
    e->key_bits = bits;
    if (w != nullptr) {
        gc::set_fresh(e, &e->more, w);
        e->more_n = uint32_t(more);
        e->more_cap = uint32_t(more);
    }
    return r;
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
    if (slot - ENV_INLINE < e->more_n) env_more_at(e, slot)[ENV_MORE_FLAGS] = flags;
}

Key env_key_at(const Env* e, uint64_t slot) {
    if (slot < ENV_INLINE) return slot < e->inline_n ? (&e->key0)[slot] : 0;
    return slot - ENV_INLINE < e->more_n ? env_more_at(e, slot)[ENV_MORE_KEY] : 0;
}

}  // namespace val
