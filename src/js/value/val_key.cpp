// Symbols, the interning of strings and the property keys made from both, with the per-realm
// caches of keys for fixed script names and small array indices; an object's own string keys in
// enumeration order.
#include "js/front/lex.h"
#include "js/value/val.h"
#include "js/value/val_heap.h"

namespace val {

namespace {

Key str_key(uint64_t intern_id) { return (intern_id + 1) << 1; }

// Grows a raw cache vector with zero entries until it holds index i.
uint32_t cache_reach(gc::GcVec* v, uint64_t i) {
    if (gc::vec_len(v) > i) return STATUS_OK;
    uint32_t st = gc::vec_reserve(v, i + 1);
    if (st != STATUS_OK) return st;
    while (gc::vec_len(v) <= i) {
        st = gc::vec_push(v, 0);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// The intern id of the string with one unit per byte when it is interned already, else -1.
int64_t intern_find_ascii(const Realm* realm, const uint8_t* bytes, uint64_t count, uint64_t h) {
    uint64_t bucket = 0;
    if (!gc::map_get(realm->intern_index, h + 2, &bucket)) return -1;
    auto* b = reinterpret_cast<gc::GcVec*>(bucket);
    for (uint64_t i = 0, n = gc::vec_len(b); i < n; i++) {
        uint64_t id = gc::vec_get(b, i);
        const JsStr* s = intern_str(realm, id);
        if (!s || s->len != count) continue;
        const Unit* u = count ? str_units(s) : nullptr;
        uint64_t j = 0;
        while (j < count && u[j] == bytes[j]) j++;
        if (j == count) return int64_t(id);
    }
    return -1;
}

}  // namespace

Result<JsSym*> sym_new(Realm* realm, Value desc) {
    uint64_t id = realm->sym_counter++;
    Result<JsSym*> r = make_rec<JsSym>(&Types::sym);
    if (!r.ok()) return r;
    r.value->tag = TAG_SYMBOL;
    gc::set(r.value, &r.value->desc, desc);
    r.value->id = id;
    gc::GcVec* v = realm->symbols;
    if (id >= gc::VEC_MAX_LEN) return {STATUS_NO_MEMORY, nullptr};
    if (gc::vec_len(v) <= id) {
        uint32_t st = gc::vec_reserve(v, id + 1);
        if (st != STATUS_OK) return {st, nullptr};
        while (gc::vec_len(v) <= id) {
            st = gc::vec_push(v, realm_undefined(realm));
            if (st != STATUS_OK) return {st, nullptr};
        }
    }
    gc::vec_set(v, id, as_value(r.value));
    return r;
}

namespace {

// 0 with *v the value of a canonical integer name ("0", "17", not "017"; UINT64_MAX past 64
// bits), -1 for any other text.
int64_t integer_name_value(const JsStr* s, uint64_t* v) {
    *v = 0;
    if (s->len == 0 || s->len > 20) return -1;
    const Unit* u = str_units(s);
    if (u[0] < '0' || u[0] > '9' || (u[0] == '0' && s->len > 1)) return -1;
    uint64_t x = 0;
    for (uint64_t i = 0; i < s->len; i++) {
        if (u[i] < '0' || u[i] > '9') return -1;
        if (__builtin_mul_overflow(x, 10, &x) || __builtin_add_overflow(x, uint64_t(u[i] - '0'), &x) || x == UINT64_MAX) {
            *v = UINT64_MAX;
            return 0;
        }
    }
    *v = x;
    return 0;
}

// Whether the name of index i (below INDEX_KEY_CACHE) has been interned.
bool index_name_known(const Realm* realm, uint64_t i) {
    gc::GcVec* b = realm->index_names;
    if (b == nullptr) return true;  // no record kept: the table must answer
    if ((i >> 6) >= gc::vec_len(b)) return false;
    return ((gc::vec_get(b, i >> 6) >> (i & 63)) & 1) != 0;
}

}  // namespace

Key key_of_interned(Realm* realm, JsStr* s) {
    uint64_t bw = 0;
    if (!gc::map_get(realm->intern_index, str_hash(as_value(s)) + 2, &bw)) return 0;
    const gc::GcVec* bucket = reinterpret_cast<gc::GcVec*>(bw);
    for (uint64_t i = 0, n = gc::vec_len(bucket); i < n; i++) {
        const uint64_t id = gc::vec_get(bucket, i);
        JsStr* t = intern_str(realm, id);
        if (t == s || str_equal(as_value(t), as_value(s))) return str_key(id);
    }
    return 0;
}

Result<uint64_t> intern_units(Realm* realm, JsStr* s) {
    uint64_t h = str_hash(as_value(s));
    uint64_t bw = 0;
    gc::GcVec* bucket = nullptr;
    if (gc::map_get(realm->intern_index, h + 2, &bw)) {
        bucket = reinterpret_cast<gc::GcVec*>(bw);
        for (uint64_t i = 0, n = gc::vec_len(bucket); i < n; i++) {
            uint64_t id = gc::vec_get(bucket, i);
            if (str_equal(as_value(intern_str(realm, id)), as_value(s))) return {STATUS_OK, id};
        }
    } else {
        Result<gc::GcVec*> b = gc::vec_new(gc::VEC_WORDS);
        if (!b.ok()) return {b.status, 0};
        bucket = b.value;
        uint32_t st = gc::map_put(realm->intern_index, h + 2, as_value(bucket));
        if (st != STATUS_OK) return {st, 0};
    }
    // An integer name's bit is made room for first: once interned, the name must never read
    // as unknown to key_for_index_known.
    uint64_t iv = 0;
    bool integer = integer_name_value(s, &iv) == 0;
    if (integer && iv < INDEX_KEY_CACHE && realm->index_names) {
        uint32_t rst = cache_reach(realm->index_names, iv >> 6);
        if (rst != STATUS_OK) return {rst, 0};
    }
    uint64_t id = gc::vec_len(realm->interned);
    uint32_t st = gc::vec_push(realm->interned, as_value(s));
    if (st != STATUS_OK) return {st, 0};
    st = gc::vec_push(bucket, id);
    if (st != STATUS_OK) return {st, 0};
    if (integer) {
        // index_key_top: lookups of integer keys above every such name answer at once.
        if (iv == UINT64_MAX) realm->index_key_top = UINT64_MAX;
        else if (iv >= realm->index_key_top) realm->index_key_top = iv + 1;
        if (iv < INDEX_KEY_CACHE && realm->index_names)
            gc::vec_set(realm->index_names, iv >> 6, gc::vec_get(realm->index_names, iv >> 6) | (uint64_t(1) << (iv & 63)));
    }
    return {STATUS_OK, id};
}

Result<uint64_t> intern_ascii(Realm* realm, const uint8_t* bytes, uint64_t count) {
    uint64_t h = STR_HASH_BASIS;
    for (uint64_t i = 0; i < count; i++) h = (h ^ bytes[i]) * STR_HASH_PRIME;
    if (h == 0) h = 1;
    int64_t found = intern_find_ascii(realm, bytes, count, h);
    if (found >= 0) return {STATUS_OK, uint64_t(found)};
    Result<JsStr*> s = str_from_ascii(realm, bytes, count);
    if (!s.ok()) return {s.status, 0};
    s.value->hash = h;
    return intern_units(realm, s.value);
}

Result<Key> key_for_str(Realm* realm, JsStr* s) {
    Result<uint64_t> r = intern_units(realm, s);
    if (!r.ok()) return r;
    return {STATUS_OK, str_key(r.value)};
}

Value key_name_str(const Realm* realm, Key k) {
    uint64_t id = key_id(k);
    if (key_is_symbol(k))
        return id < gc::vec_len(realm->symbols) ? gc::vec_get(realm->symbols, id) : realm_undefined(realm);
    return as_value(intern_str(realm, id));
}

Result<Key> key_for_name_erst(Realm* realm, uint32_t name_id) {
    // Only ids the table has are cached: the cache is indexed by id, and a stray id must not
    // grow it without bound.
    bool cached = realm->names && name_id < lex::names_count(*realm->names);
    if (cached) {
        uint32_t st = cache_reach(realm->name_keys, name_id);
        if (st != STATUS_OK) return {st, 0};
        uint64_t e = gc::vec_get(realm->name_keys, name_id);
        if (e) return {STATUS_OK, e - 1};
    }
    Result<JsStr*> s = str_of_name(realm, name_id);
    if (!s.ok()) return {s.status, 0};
    Result<Key> k = key_for_str(realm, s.value);
    if (!k.ok()) return k;
    if (cached) gc::vec_set(realm->name_keys, name_id, k.value + 1);
    return k;
}

Result<Key> key_for_index(Realm* realm, uint64_t index) {
    if (index >= INDEX_KEY_CACHE) return key_for_index_roh(realm, index);
    uint32_t st = cache_reach(realm->index_keys, index);
    if (st != STATUS_OK) return {st, 0};
    uint64_t e = gc::vec_get(realm->index_keys, index);
    if (e) return {STATUS_OK, e - 1};
    Result<Key> k = key_for_index_roh(realm, index);
    if (!k.ok()) return k;
    gc::vec_set(realm->index_keys, index, k.value + 1);
    return k;
}

Result<Key> key_for_index_roh(Realm* realm, uint64_t index) {
    uint8_t digits[20];
    uint64_t n = 0;
    do {
        digits[19 - n] = uint8_t('0' + index % 10);
        index /= 10;
        n++;
    } while (index);
    Result<uint64_t> r = intern_ascii(realm, digits + 20 - n, n);
    if (!r.ok()) return r;
    return {STATUS_OK, str_key(r.value)};
}

Key key_for_index_known(const Realm* realm, uint64_t index) {
    // An append to a growing array asks for indexes never spelled out anywhere.
    if (index >= realm->index_key_top) return 0;
    if (index < INDEX_KEY_CACHE) {
        if (index < gc::vec_len(realm->index_keys)) {
            uint64_t e = gc::vec_get(realm->index_keys, index);
            if (e) return e - 1;
        }
        // The table probe behind would miss: no name of this index was ever interned.
        if (!index_name_known(realm, index)) return 0;
    }
    uint8_t digits[20];
    uint64_t n = 0;
    do {
        digits[19 - n] = uint8_t('0' + index % 10);
        index /= 10;
        n++;
    } while (index);
    uint64_t h = STR_HASH_BASIS;
    for (uint64_t i = 20 - n; i < 20; i++) h = (h ^ digits[i]) * STR_HASH_PRIME;
    if (h == 0) h = 1;
    int64_t id = intern_find_ascii(realm, digits + 20 - n, n, h);
    return id < 0 ? 0 : str_key(uint64_t(id));
}

int64_t index_of_key(const Realm* realm, Key k) {
    if (key_is_symbol(k)) return -1;
    const JsStr* s = intern_str(realm, key_id(k));
    if (!s || s->len == 0 || s->len > 10) return -1;
    const Unit* u = str_units(s);
    if (u[0] == '0') return s->len == 1 ? 0 : -1;
    uint64_t v = 0;
    for (uint64_t i = 0; i < s->len; i++) {
        if (u[i] < '0' || u[i] > '9') return -1;
        v = v * 10 + (u[i] - '0');
    }
    return v >= ARRAY_INDEX_LIMIT ? -1 : int64_t(v);
}

namespace {

// Sorts a vector of plain words ascending, in place (heap sort: no recursion, n log n).
void words_sort(gc::GcVec* v) {
    const uint64_t n = gc::vec_len(v);
    uint64_t* w = v->data + v->head;
    auto sift = [w](uint64_t root, uint64_t end) {
        for (;;) {
            uint64_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && w[child + 1] > w[child]) child++;
            if (w[root] >= w[child]) return;
            const uint64_t t = w[root];
            w[root] = w[child];
            w[child] = t;
            root = child;
        }
    };
    for (uint64_t i = n / 2; i-- > 0;) sift(i, n);
    for (uint64_t end = n; end-- > 1;) {
        const uint64_t t = w[0];
        w[0] = w[end];
        w[end] = t;
        sift(0, end);
    }
}

}  // namespace

Result<gc::GcVec*> obj_own_string_keys(Realm* realm, JsObj* o) {
    uint32_t st = lazy_fn_fix(o);
    if (st != STATUS_OK) return {st, nullptr};
    Result<gc::GcVec*> r = gc::vec_new(gc::VEC_WORDS);
    if (!r.ok()) return r;
    gc::GcVec* out = r.value;
    Value gap = realm_gap(realm);
    if (o->props != nullptr && prop_order_dead(o->props) != 0) prop_order_compact(o->props);
    const PropTable* m = o->props;
    const uint64_t nkeys = prop_order_len(m);
    bool map_indices = false;
    for (uint64_t j = 1; j <= nkeys && !map_indices; j++) {
        const Key k = prop_slots(m)[PROP_SLOT_WORDS * prop_order_get(m, j)];
        map_indices = !key_is_symbol(k) && index_of_key(realm, k) >= 0;
    }
    // An ArrayBuffer keeps its byte store in the element word: bytes, not elements.
    const uint64_t n_elems = o->cls == CLS_ARRAY_BUFFER ? 0 : elems_len(o);
    if (!map_indices) {
        for (uint64_t i = 0; i < n_elems; i++) {
            if (gc::vec_get(o->elems, i) == gap) continue;
            Result<Key> k = key_for_index(realm, i);
            if (!k.ok()) return {k.status, nullptr};
            st = gc::vec_push(out, k.value);
            if (st != STATUS_OK) return {st, nullptr};
        }
    } else {
        // Integer keys ascending (ECMA-262 OrdinaryOwnPropertyKeys), elements and map keys merged.
        for (uint64_t i = 0; i < n_elems; i++) {
            if (gc::vec_get(o->elems, i) == gap) continue;
            st = gc::vec_push(out, i);
            if (st != STATUS_OK) return {st, nullptr};
        }
        for (uint64_t j = 1; j <= nkeys; j++) {
            const Key k = prop_slots(o->props)[PROP_SLOT_WORDS * prop_order_get(o->props, j)];
            if (key_is_symbol(k)) continue;
            const int64_t idx = index_of_key(realm, k);
            if (idx < 0) continue;
            st = gc::vec_push(out, uint64_t(idx));
            if (st != STATUS_OK) return {st, nullptr};
        }
        words_sort(out);
        for (uint64_t i = 0, n = gc::vec_len(out); i < n; i++) {
            Result<Key> k = key_for_index(realm, gc::vec_get(out, i));
            if (!k.ok()) return {k.status, nullptr};
            gc::vec_set(out, i, k.value);
        }
    }
    m = o->props;  // interning index keys allocates, never adds own keys
    for (uint64_t j = 1; j <= nkeys; j++) {
        const Key k = prop_slots(m)[PROP_SLOT_WORDS * prop_order_get(m, j)];
        if (key_is_symbol(k) || index_of_key(realm, k) >= 0) continue;
        st = gc::vec_push(out, k);
        if (st != STATUS_OK) return {st, nullptr};
    }
    return r;
}

}  // namespace val
