// Collected containers: growable vectors and hash maps whose storage is itself a heap record.
#include "foundation/gc.h"

namespace gc {

namespace {

// Internal type ids, registered first by heap_init.
constexpr uint32_t T_VEC = 1;
constexpr uint32_t T_MAP = 2;
constexpr uint32_t T_REFS = 3;
constexpr uint32_t T_WORDS = 4;
constexpr uint32_t T_MAPTAB = 5;

constexpr uint64_t VEC_FIRST_CAP = 4;
constexpr uint64_t MAX_WORDS = VEC_MAX_LEN;  // vector storage beyond 16 GiB is refused
constexpr uint64_t MAP_FIRST_CAP = 8;
constexpr uint64_t ENTRY_WORDS = 3;  // state, key, value
constexpr uint64_t E_EMPTY = 0;
constexpr uint64_t E_FULL = 1;
constexpr uint64_t E_DELETED = 2;

inline void vstore(GcVec* v, uint64_t idx, uint64_t w) {
    if (v->kind == VEC_REFS) set(v->data, &v->data[idx], w);
    else v->data[idx] = w;
}

// Makes room for `need` elements from storage index 0: moves the elements down when half of the
// storage lies before the head, else moves them into new storage of twice the size. Out of line,
// so that vec_push stays a few instructions.
__attribute__((noinline)) uint32_t vec_room(GcVec* v, uint64_t need) {
    if (need <= v->cap && (v->head >= v->cap / 2 || v->head + need <= v->cap)) {
        if (v->head == 0) return STATUS_OK;
        // One barrier test for the run (as many counted stores as one per element).
        if (v->kind == VEC_REFS) {
            set_move(v->data, v->data, v->data + v->head, v->len);
            set_fill(v->data, v->data + v->len, 0, v->head);
        } else {
            __builtin_memmove(v->data, v->data + v->head, uint64_t(v->len) * 8);
            for (uint64_t i = v->len; i < v->head + v->len; i++) v->data[i] = 0;
        }
        v->head = 0;
        return STATUS_OK;
    }
    if (need > MAX_WORDS) return STATUS_NO_MEMORY;
    // A first element goes into the vector itself: a box's child, line and run vectors mostly
    // hold one, and a storage record of its own would double what each costs.
    if (v->cap == 0 && need == 1) {
        set(v, &v->data, &v->one);
        v->cap = 1;
        v->head = 0;
        return STATUS_OK;
    }
    uint64_t ncap = uint64_t(v->cap) * 2;
    if (ncap < VEC_FIRST_CAP) ncap = VEC_FIRST_CAP;
    if (ncap < need) ncap = need;
    if (ncap > MAX_WORDS) ncap = MAX_WORDS;
    // Large storage grows where it lies or moves into a kept mapping, handing its own back: a copy
    // would leave the old one as garbage until the next collection, as much again as the vector
    // for every doubling.
    if (v->head == 0 && v->data != &v->one && uint64_t(v->cap) * 8 > SMALL_MAX) {
        Result<void*> g = grow_storage(v->data, ncap * 8);
        if (g.ok()) {
            set(v, &v->data, static_cast<uint64_t*>(g.value));
            v->cap = uint32_t(ncap);
            return STATUS_OK;
        }
    }
    Result<void*> r = alloc_sized(v->kind == VEC_REFS ? T_REFS : T_WORDS, ncap * 8);
    if (!r.ok()) return r.status;
    uint64_t* nd = static_cast<uint64_t*>(r.value);
    if (v->kind == VEC_REFS) set_run(nd, nd, v->data + v->head, v->len);
    else if (v->len != 0) __builtin_memcpy(nd, v->data + v->head, uint64_t(v->len) * 8);
    set(v, &v->data, nd);
    set(v, &v->one, uint64_t(0));  // no longer the storage: must not keep its old element alive
    v->cap = uint32_t(ncap);
    v->head = 0;
    return STATUS_OK;
}

inline uint64_t mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

inline uint64_t* entry(uint64_t* table, uint64_t i) { return table + 1 + i * ENTRY_WORDS; }

// The entry holding key, or null.
uint64_t* map_find(const GcMap* m, uint64_t key) {
    if (!m || m->cap == 0) return nullptr;
    uint64_t mask = m->cap - 1;
    uint64_t i = mix(key) & mask;
    for (uint64_t n = 0; n < m->cap; n++, i = (i + 1) & mask) {
        uint64_t* e = entry(m->table, i);
        if (e[0] == E_EMPTY) return nullptr;
        if (e[0] == E_FULL && e[1] == key) return e;
    }
    return nullptr;
}

uint32_t map_rehash(GcMap* m, uint64_t ncap) {
    if (ncap > MAX_WORDS / ENTRY_WORDS) return STATUS_NO_MEMORY;
    Result<void*> r = alloc_sized(T_MAPTAB, 8 * (1 + ncap * ENTRY_WORDS));
    if (!r.ok()) return r.status;
    uint64_t* nt = static_cast<uint64_t*>(r.value);
    nt[0] = m->flags;
    uint64_t mask = ncap - 1;
    for (uint64_t j = 0; j < m->cap; j++) {
        const uint64_t* e = entry(m->table, j);
        if (e[0] != E_FULL) continue;
        uint64_t i = mix(e[1]) & mask;
        while (entry(nt, i)[0] != E_EMPTY) i = (i + 1) & mask;
        uint64_t* d = entry(nt, i);
        d[0] = E_FULL;
        set(nt, &d[1], e[1]);
        set(nt, &d[2], e[2]);
    }
    set(m, &m->table, nt);
    m->cap = ncap;
    m->used = m->count;
    return STATUS_OK;
}

// Room for n more words past the vector's end.
uint32_t room_after(GcVec* v, uint64_t n) {
    if (!v || n > MAX_WORDS - v->len) return STATUS_NO_MEMORY;
    return v->head + v->len + n > v->cap ? vec_room(v, v->len + n) : STATUS_OK;
}

}  // namespace

Result<GcVec*> vec_new(uint64_t kind) {
    Result<GcVec*> r = make<GcVec>(T_VEC);
    // Every word is written: a vector's cell is handed out unzeroed (a filled type).
    if (r.ok()) *r.value = GcVec{nullptr, 0, 0, 0, kind == VEC_WORDS ? uint32_t(VEC_WORDS) : uint32_t(VEC_REFS), 0};
    return r;
}

Result<GcVec*> vec_new_cap(uint64_t kind, uint64_t cap) {
    if (cap >= 2 && cap <= VEC_INLINE_MAX) {
        // The storage follows the fields in one cell, which comes unzeroed (a filled type): the
        // storage words are traced up to cap, so they are written here with the rest.
        Result<void*> c = alloc_sized(T_VEC, sizeof(GcVec) + cap * 8);
        if (!c.ok() || c.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
        GcVec* v = static_cast<GcVec*>(c.value);
        *v = GcVec{nullptr, 0, uint32_t(cap), 0, kind == VEC_WORDS ? uint32_t(VEC_WORDS) : uint32_t(VEC_REFS), 0};
        uint64_t* words = reinterpret_cast<uint64_t*>(v + 1);
        for (uint64_t i = 0; i < cap; i++) words[i] = 0;
        set(v, &v->data, words);
        return {STATUS_OK, v};
    }
    Result<GcVec*> r = vec_new(kind);
    if (!r.ok() || cap < 2) return r;
    if (cap > MAX_WORDS) return {STATUS_NO_MEMORY, nullptr};
    // The vector is held by this frame, which the collector scans, while its storage is made.
    Result<void*> d = alloc_sized(kind == VEC_WORDS ? T_WORDS : T_REFS, cap * 8);
    if (!d.ok()) return {d.status, nullptr};
    set(r.value, &r.value->data, static_cast<uint64_t*>(d.value));
    r.value->cap = uint32_t(cap);
    return r;
}

namespace {

// vec_new_from past its common case: a cell that needs the allocator's slow path, a collection
// under way, or storage of its own.
__attribute__((noinline)) Result<GcVec*> vec_new_from_slow(uint64_t kind, const uint64_t* words, uint64_t n,
                                                           uint64_t cap) {
    if (cap >= 2 && cap <= VEC_INLINE_MAX) {
        // As vec_new_cap, with the elements written in place of the zeros before them.
        Result<void*> c = alloc_sized(T_VEC, sizeof(GcVec) + cap * 8);
        if (!c.ok() || c.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
        GcVec* v = static_cast<GcVec*>(c.value);
        *v = GcVec{nullptr, uint32_t(n), uint32_t(cap), 0, kind == VEC_WORDS ? uint32_t(VEC_WORDS) : uint32_t(VEC_REFS), 0};
        uint64_t* slots = reinterpret_cast<uint64_t*>(v + 1);
        if (kind == VEC_WORDS) {
            for (uint64_t i = 0; i < n; i++) slots[i] = words[i];
        } else {
            set_run(v, slots, words, n);
        }
        for (uint64_t i = n; i < cap; i++) slots[i] = 0;
        set(v, &v->data, slots);
        return {STATUS_OK, v};
    }
    Result<GcVec*> r = vec_new_cap(kind, cap);
    if (!r.ok()) return r;
    const uint32_t st = vec_append(r.value, words, n);
    if (st != STATUS_OK) return {st, nullptr};
    return r;
}

}  // namespace

Result<GcVec*> vec_new_from(uint64_t kind, const uint64_t* words, uint64_t n, uint64_t cap) {
    if (cap < n) cap = n;
    // The common case (a literal's few elements) without a call, so without a frame to save:
    // a cell of the class's taken word, and no collection marking, so that the stores into the
    // fresh record need no barrier beyond the count set_run and set keep.
    if (cap - 2 <= VEC_INLINE_MAX - 2 && heap.marking == 0) {
        const uint64_t bytes = sizeof(GcVec) + cap * 8;
        if (const uint16_t k = heap.sized[T_VEC][size_classes.of[(bytes + 15) / 16]]) {
            AllocFast* c = reinterpret_cast<AllocFast*>(heap.classes + (k - 1u) * ALLOC_CLASS_BYTES);
            if (void* p = alloc_fast(c)) {
                GcVec* v = static_cast<GcVec*>(p);
                uint64_t* slots = reinterpret_cast<uint64_t*>(v + 1);
                const uint32_t kd = kind == VEC_WORDS ? uint32_t(VEC_WORDS) : uint32_t(VEC_REFS);
                *v = GcVec{slots, uint32_t(n), uint32_t(cap), 0, kd, 0};
                for (uint64_t i = 0; i < n; i++) slots[i] = words[i];
                // The cell comes unzeroed (a filled type) and is traced up to cap.
                for (uint64_t i = n; i < cap; i++) {
                    slots[i] = 0;
                    __asm__("" ::"r"(slots) : "memory");  // stores, not a call of memset for a few words
                }
                heap.barrier_count += (kd == VEC_REFS ? n : 0) + 1;
                return {STATUS_OK, v};
            }
        }
    }
    return vec_new_from_slow(kind, words, n, cap);
}

uint32_t vec_new_three(uint64_t cap, GcVec* out[3]) {
    // One small storage record for the three: no part outgrows SMALL_MAX, so none ever takes
    // the in-place growth of a large record, which assumes the storage is the vector's alone.
    if (cap < 2 || cap * 24 > SMALL_MAX) {
        for (uint32_t i = 0; i < 3; i++) {
            Result<GcVec*> v = vec_new_cap(i == 0 ? VEC_REFS : VEC_WORDS, cap);
            if (!v.ok()) return v.status;
            out[i] = v.value;
        }
        return STATUS_OK;
    }
    for (uint32_t i = 0; i < 3; i++) {
        Result<GcVec*> v = vec_new(i == 0 ? VEC_REFS : VEC_WORDS);
        if (!v.ok()) return v.status;
        out[i] = v.value;
    }
    // Traced as references throughout: the plain words of the other two are only ever numbers
    // that no record lies at, or references already held elsewhere.
    Result<void*> d = alloc_sized(T_REFS, cap * 24);
    if (!d.ok()) return d.status;
    uint64_t* words = static_cast<uint64_t*>(d.value);
    for (uint32_t i = 0; i < 3; i++) {
        set(out[i], &out[i]->data, words + i * cap);
        out[i]->cap = uint32_t(cap);
    }
    return STATUS_OK;
}

uint32_t vec_reserve(GcVec* v, uint64_t n) {
    if (!v) return STATUS_NO_MEMORY;
    if (v->head + n <= v->cap) return STATUS_OK;
    return vec_room(v, n);
}

uint32_t vec_push(GcVec* v, uint64_t w) {
    if (!v) return STATUS_NO_MEMORY;
    if (v->head + v->len == v->cap) {
        uint32_t st = vec_room(v, v->len + 1);
        if (st != STATUS_OK) return st;
    }
    vstore(v, v->head + v->len, w);
    v->len++;
    return STATUS_OK;
}

uint32_t vec_push_n(GcVec* v, uint64_t w, uint64_t n) {
    const uint32_t st = room_after(v, n);
    if (st != STATUS_OK || n == 0) return st;
    const uint64_t at = v->head + v->len;
    if (v->kind == VEC_REFS) set_fill(v->data, v->data + at, w, n);
    else
        for (uint64_t i = 0; i < n; i++) v->data[at + i] = w;
    v->len = uint32_t(v->len + n);
    return STATUS_OK;
}

uint32_t vec_append(GcVec* v, const uint64_t* words, uint64_t n) {
    const uint32_t st = room_after(v, n);
    if (st != STATUS_OK || n == 0) return st;
    const uint64_t at = v->head + v->len;
    if (v->kind == VEC_REFS) {
        set_run(v->data, &v->data[at], words, n);
    } else {
        for (uint64_t i = 0; i < n; i++) v->data[at + i] = words[i];
    }
    v->len = uint32_t(v->len + n);
    return STATUS_OK;
}

void vec_set(GcVec* v, uint64_t i, uint64_t w) {
    if (v && i < v->len) vstore(v, v->head + i, w);
}

uint64_t vec_shift(GcVec* v) {
    if (!v || v->len == 0) return 0;
    uint64_t w = v->data[v->head];
    vstore(v, v->head, 0);  // the storage must not keep the element alive
    v->len--;
    v->head = v->len ? v->head + 1 : 0;
    return w;
}

uint64_t vec_pop(GcVec* v) {
    if (!v || v->len == 0) return 0;
    uint64_t w = v->data[v->head + v->len - 1];
    vstore(v, v->head + v->len - 1, 0);
    v->len--;
    if (v->len == 0) v->head = 0;
    return w;
}

void vec_truncate(GcVec* v, uint64_t n) {
    if (!v || n >= v->len) return;
    if (v->kind == VEC_REFS) set_fill(v->data, v->data + v->head + n, 0, v->len - n);
    else
        for (uint64_t i = n; i < v->len; i++) v->data[v->head + i] = 0;
    v->len = uint32_t(n);
    if (n == 0) v->head = 0;
}

void vec_empty(GcVec* v) {
    if (!v) return;
    set(v, &v->data, static_cast<uint64_t*>(nullptr));
    set(v, &v->one, uint64_t(0));
    v->len = 0;
    v->cap = 0;
    v->head = 0;
}

void vec_release(GcVec* v) {
    if (!v) return;
    if (v->data != &v->one) (void)drop_storage(v->data);  // small storage waits for a collection
    vec_empty(v);
}

Result<GcMap*> map_new(uint64_t flags) {
    Result<GcMap*> r = make<GcMap>(T_MAP);
    if (r.ok()) r.value->flags = flags & (MAP_KEY_REF | MAP_VAL_REF);
    return r;
}

uint32_t map_put(GcMap* m, uint64_t key, uint64_t value) {
    if (!m) return STATUS_NO_MEMORY;
    if (uint64_t* e = map_find(m, key)) {
        set(m->table, &e[2], value);
        return STATUS_OK;
    }
    // Keep at least a quarter of the entries empty so that probes end; deleted entries count as used.
    if ((m->used + 1) * 4 > m->cap * 3) {
        uint64_t ncap = m->cap ? m->cap : MAP_FIRST_CAP;
        while ((m->count + 1) * 2 > ncap) ncap *= 2;
        uint32_t st = map_rehash(m, ncap);
        if (st != STATUS_OK) return st;
    }
    uint64_t mask = m->cap - 1;
    uint64_t i = mix(key) & mask;
    while (entry(m->table, i)[0] == E_FULL) i = (i + 1) & mask;
    uint64_t* e = entry(m->table, i);
    if (e[0] == E_EMPTY) m->used++;
    e[0] = E_FULL;
    set(m->table, &e[1], key);
    set(m->table, &e[2], value);
    m->count++;
    return STATUS_OK;
}

int map_get(const GcMap* m, uint64_t key, uint64_t* value) {
    const uint64_t* e = map_find(m, key);
    if (!e) return 0;
    if (value) *value = e[2];
    return 1;
}

int map_remove(GcMap* m, uint64_t key) {
    uint64_t* e = map_find(m, key);
    if (!e) return 0;
    e[0] = E_DELETED;
    set(m->table, &e[1], uint64_t(0));
    set(m->table, &e[2], uint64_t(0));
    m->count--;
    return 1;
}

int map_next(const GcMap* m, uint64_t* pos, uint64_t* key, uint64_t* value) {
    if (!m || !pos) return 0;
    for (uint64_t i = *pos; i < m->cap; i++) {
        const uint64_t* e = entry(m->table, i);
        if (e[0] != E_FULL) continue;
        if (key) *key = e[1];
        if (value) *value = e[2];
        *pos = i + 1;
        return 1;
    }
    *pos = m->cap;
    return 0;
}

}  // namespace gc
