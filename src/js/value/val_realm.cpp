// The realm: singletons, the prototype and well-known symbol tables, the intern tables and key
// caches, the job queue, number values and their statistics.
#include "js/front/ucd.h"
#include "js/value/val.h"
#include "js/value/val_heap.h"
#include "platform/random.h"

namespace val {

namespace {

// Number statistics: the switch and the counters are process-wide.
struct NumStats {
    // Starts at zero, so nothing is counted until c064_zahl_an sets it; the places that count test
    // it first.
    uint32_t on;
    // Each counted pass through realm_num_boxed adds one to haufen and one to either gross or
    // nonint, so haufen equals their sum. smi counts the numbers realm_num returned without a
    // record.
    uint64_t smi, cache, haufen, nonint, gross;
};
NumStats g_num_stats{};

Result<JsVal*> singleton(uint64_t tag) {
    Result<JsVal*> r = make_rec<JsVal>(&Types::jsval);
    if (r.ok()) r.value->tag = tag;
    return r;
}

Result<JsBool*> boolean(uint64_t truth) {
    Result<JsBool*> r = make_rec<JsBool>(&Types::boolean);
    if (r.ok()) {
        r.value->tag = TAG_BOOL;
        r.value->truth = truth;
    }
    return r;
}

// The slots are pushed as 0 here because the realm later writes them by index with gc::vec_set. A
// 0 also means "not set yet", which realm_well_known_init relies on.
Result<gc::GcVec*> zero_vec(uint64_t n) {
    Result<gc::GcVec*> r = gc::vec_new(gc::VEC_REFS);
    if (!r.ok()) return r;
    uint32_t st = gc::vec_reserve(r.value, n);
    // st is part of the loop condition: a failed reserve skips the loop, and a failed push ends it
    // with that status kept for the return.
    for (uint64_t i = 0; i < n && st == STATUS_OK; i++) st = gc::vec_push(r.value, 0);
    if (st != STATUS_OK) return {st, nullptr};
    return r;
}

// Stores a fresh vector or map into a realm field; false when the heap is out of memory.
template <class F>
bool fresh_vec(Realm* realm, F field, uint64_t kind) {
    Result<gc::GcVec*> v = gc::vec_new(kind);
    if (!v.ok()) return false;
    gc::set(realm, &(realm->*field), v.value);
    return true;
}
// F is a pointer to a Realm member, so one body serves fields of this kind. The store goes through
// gc::set with the realm as owner, and the field keeps its old content when the allocation fails.
template <class F>
bool fresh_map(Realm* realm, F field, uint64_t flags) {
    Result<gc::GcMap*> m = gc::map_new(flags);
    if (!m.ok()) return false;
    gc::set(realm, &(realm->*field), m.value);
    return true;
}

// Asks for a new record on every call, so two boxes of 1.5 are distinct Values; equality has to
// compare num, not the Value.
Result<Value> box(double d) {
    Result<JsNum*> r = make_rec<JsNum>(&Types::num);
    if (!r.ok()) return {r.status, 0};
    r.value->tag = TAG_NUMBER;
    r.value->num = d;
    return {STATUS_OK, as_value(r.value)};
}

// The position is the slot number: "iterator" belongs to slot 0 and "unscopables" to slot 12.
// Reordering the names would give symbols the wrong descriptions, and a slot without a name here
// would be a null pointer in realm_well_known_init.
const char* const WELL_KNOWN_NAMES[WELL_KNOWN_SLOTS] = {
    "iterator", "toPrimitive", "toStringTag", "hasInstance", "asyncIterator", "species", "match",
    "matchAll", "replace", "search", "split", "isConcatSpreadable", "unscopables",
};

}  // namespace

// On failure the result carries the status and a null realm, never a half-built one. The
// well-known slots are still 0 on return; realm_well_known_init fills them.
Result<Realm*> realm_new() {
    Result<JsVal*> undef = singleton(TAG_UNDEFINED);
    if (!undef.ok()) return {undef.status, nullptr};
    Result<JsVal*> null_val = singleton(TAG_NULL);
    if (!null_val.ok()) return {null_val.status, nullptr};
    Result<JsVal*> gap = singleton(TAG_GAP);
    if (!gap.ok()) return {gap.status, nullptr};
    Result<JsBool*> t = boolean(1);
    if (!t.ok()) return {t.status, nullptr};
    Result<JsBool*> f = boolean(0);
    if (!f.ok()) return {f.status, nullptr};
    Result<gc::GcVec*> protos = zero_vec(PROTO_SLOTS);
    if (!protos.ok()) return {protos.status, nullptr};
    Result<gc::GcVec*> well_known = zero_vec(WELL_KNOWN_SLOTS);
    if (!well_known.ok()) return {well_known.status, nullptr};

    Result<Realm*> r = make_rec<Realm>(&Types::realm);
    if (!r.ok()) return r;
    Realm* realm = r.value;
    gc::set(realm, &realm->protos, protos.value);
    gc::set(realm, &realm->well_known, well_known.value);
    gc::set(realm, &realm->undef, undef.value);
    gc::set(realm, &realm->null_val, null_val.value);
    gc::set(realm, &realm->gap, gap.value);
    gc::set(realm, &realm->true_val, t.value);
    gc::set(realm, &realm->false_val, f.value);
    // Starts out as the undefined singleton, so this has to come after undef was created.
    gc::set(realm, &realm->completion, as_value(undef.value));
    realm->sym_counter = 1;
    realm->global_decls = 1;
    realm->rand = RAND_START;
    // The chain stops at the first failed allocation. The kind passed for each field matters:
    // VEC_REFS and MAP_VAL_REF are for entries that are references, while VEC_WORDS and flags 0
    // are for plain words such as the keys in private_keys.
    if (!fresh_vec(realm, &Realm::interned, gc::VEC_REFS) ||
        !fresh_map(realm, &Realm::intern_index, gc::MAP_VAL_REF) ||
        !fresh_map(realm, &Realm::ast_strings, gc::MAP_VAL_REF) ||
        !fresh_vec(realm, &Realm::name_keys, gc::VEC_WORDS) || !fresh_vec(realm, &Realm::index_keys, gc::VEC_WORDS) ||
        !fresh_vec(realm, &Realm::jobs, gc::VEC_REFS) || !fresh_map(realm, &Realm::private_keys, 0) ||
        !fresh_vec(realm, &Realm::symbols, gc::VEC_REFS) || !fresh_vec(realm, &Realm::consts, gc::VEC_REFS) ||
        !fresh_vec(realm, &Realm::num_lits, gc::VEC_REFS) || !fresh_vec(realm, &Realm::hoist_plans, gc::VEC_WORDS))
        return {STATUS_NO_MEMORY, nullptr};

    // Every realm draws its own Math.random sequence; the start value stays when the system
    // gives nothing (a zero state would stall the generator).
    uint64_t seed = 0;
    if (rng::random_source(reinterpret_cast<uint8_t*>(&seed), sizeof seed) != rng::SOURCE_NONE && seed != 0)
        realm_set_rand(realm, seed);

    // One read-only table serves the whole process: realms do not map their own.
    realm->ucd = ucd::shared_table();

    if (!fresh_map(realm, &Realm::modules, gc::MAP_VAL_REF)) return {STATUS_NO_MEMORY, nullptr};
    Result<gc::GcVec*> small = zero_vec(STR_CACHE_SLOTS);
    if (!small.ok()) return {small.status, nullptr};
    gc::set(realm, &realm->small_strs, small.value);
    if (!fresh_vec(realm, &Realm::index_names, gc::VEC_WORDS) || !fresh_vec(realm, &Realm::global_absent, gc::VEC_WORDS))
        return {STATUS_NO_MEMORY, nullptr};
    // str_new takes the realm, so the empty string is made last, when the tables and caches above
    // are in place.
    Result<JsStr*> empty = str_new(realm);
    if (!empty.ok()) return {empty.status, nullptr};
    gc::set(realm, &realm->empty_str, empty.value);
    return r;
}

// The strings, number literals, hoist plans and absent names gathered for one AST do not apply to
// another, so a changed AST pointer empties them. Passing the same AST again keeps them, even when
// names differs.
void realm_set_ast(Realm* realm, AstStore* ast, JsNames* names) {
    if (ast != realm->ast) {
        gc::GcMap* m = realm->ast_strings;
        // Removes each entry while walking the map, so this depends on map_next being able to
        // carry on from pos after the current key is gone.
        uint64_t pos = 0, key = 0;
        while (gc::map_next(m, &pos, &key, nullptr)) gc::map_remove(m, key);
        gc::vec_truncate(realm->num_lits, 0);
        gc::vec_truncate(realm->hoist_plans, 0);
        gc::vec_truncate(realm->global_absent, 0);
    }
    realm->ast = ast;
    realm->names = names;
}

// Both pointers may change at any time after realm_new, and global may be null. The epoch is
// bumped even when the same global is set again, and a replaced global keeps its OBJ_WATCHED flag.
void realm_set_global(Realm* realm, JsObj* global, Env* global_env) {
    if (global) global->flags |= OBJ_WATCHED;
    glob_epoch_bump();
    // Whatever was known absent from the old global environment's bindings says nothing of the new one.
    gc::vec_truncate(realm->global_absent, 0);
    gc::set(realm, &realm->global, global);
    gc::set(realm, &realm->global_env, global_env);
}

void realm_set_ctx(Realm* realm, interp::InterpCtx* ctx) { realm->ctx = ctx; }
void realm_set_rand(Realm* realm, uint64_t state) { realm->rand = state; }
void realm_set_registry(Realm* realm, JsObj* registry) { gc::set(realm, &realm->registry, registry); }
void realm_set_array_ctor(Realm* realm, JsObj* ctor) { gc::set(realm, &realm->array_ctor, ctor); }

// An index outside the table is ignored without any report to the caller.
void realm_set_proto(Realm* realm, uint64_t i, JsObj* proto) {
    if (i < PROTO_SLOTS) gc::vec_set(realm->protos, i, as_value(proto));
}

void realm_set_well_known(Realm* realm, uint64_t i, JsSym* sym) {
    if (i < WELL_KNOWN_SLOTS) gc::vec_set(realm->well_known, i, as_value(sym));
}

// Slots that already hold a symbol are skipped, so a call after a failure resumes with the empty
// ones and existing symbols keep their identity.
uint32_t realm_well_known_init(Realm* realm) {
    for (uint64_t i = 0; i < WELL_KNOWN_SLOTS; i++) {
        if (realm_well_known(realm, i)) continue;
        // Holds "Symbol." plus the name, without a terminator since n carries the length. The
        // longest name, "isConcatSpreadable", gives 7 + 18 = 25 bytes of the 32.
        uint8_t text[32] = {'S', 'y', 'm', 'b', 'o', 'l', '.'};
        uint64_t n = 7;
        for (const char* c = WELL_KNOWN_NAMES[i]; *c && n < sizeof text; c++) text[n++] = uint8_t(*c);
        Result<JsStr*> desc = str_from_ascii(realm, text, n);
        if (!desc.ok()) return desc.status;
        Result<JsSym*> s = sym_new(realm, as_value(desc.value));
        if (!s.ok()) return s.status;
        realm_set_well_known(realm, i, s.value);
    }
    return STATUS_OK;
}

Result<Value> realm_num(Realm* realm, double d) {
    // The conversion to int64_t below is only reached for values smi_passt accepted; everything
    // else gets a record.
    if (smi_passt(d)) {
        if (g_num_stats.on) g_num_stats.smi++;
        return {STATUS_OK, smi_new(int64_t(d))};
    }
    return realm_num_boxed(realm, d);
}

Result<Value> realm_num_boxed(Realm* realm, double d) {
    (void)realm;
    if (g_num_stats.on) {
        // The bounds are -2^52 and 2^52 - 1. Infinity counts as gross, 0.5 as nonint, and NaN also
        // as nonint because both comparisons are false for it.
        if (d < -4503599627370496.0 || d > 4503599627370495.0) g_num_stats.gross++;
        else g_num_stats.nonint++;
        g_num_stats.haufen++;
    }
    return box(d);
}

// Skips both the small-integer test and the statistics: even 1.0 comes back as a record.
Result<Value> make_num(Realm* realm, double d) {
    (void)realm;
    return box(d);
}

// Takes the raw IEEE 754 pattern: 0x3FF0000000000000 gives 1.0. Copying the bytes reinterprets
// them, where a cast would convert the integer's value.
Result<Value> make_num_bits(Realm* realm, uint64_t bits) {
    (void)realm;
    double d;
    __builtin_memcpy(&d, &bits, 8);
    return box(d);
}

// Returns the address of the heap's entry for this type as an integer, or 0 when there is none to
// use. The types are initialised on demand, since their ids index the heap table; id 0 and ids
// past the table are refused.
uint64_t num_class_slot() {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    if (g_types.num == 0 || g_types.num >= gc::MAX_TYPES) return 0;
    return reinterpret_cast<uint64_t>(&gc::heap.fixed[g_types.num]);
#else
    return 0;
#endif
}

uint64_t str_class_slot() {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    if (g_types.str == 0 || g_types.str >= gc::MAX_TYPES) return 0;
    return reinterpret_cast<uint64_t>(&gc::heap.fixed[g_types.str]);
#else
    return 0;
#endif
}

uint64_t units_class_slot(uint64_t cap) {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    // The payload is rounded up to a multiple of 8, so 10 bytes of units take 16. An oversized cap
    // may wrap here, but the cap test below rejects it before the size is used as an index.
    const uint64_t bytes = sizeof(Units) + ((cap * sizeof(Unit) + 7) & ~uint64_t(7));
    if (g_types.units == 0 || g_types.units >= gc::MAX_TYPES || cap > STR_MAX_LEN || bytes - 1 >= gc::SMALL_MAX) return 0;
    // The size class is looked up by 16-byte steps, rounded up: 40 bytes give (40 + 15) / 16 = 3.
    return reinterpret_cast<uint64_t>(&gc::heap.sized[g_types.units][gc::size_classes.of[(bytes + 15) / 16]]);
#else
    (void)cap;
    return 0;
#endif
}

uint64_t obj_short_class_slot() {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    if (g_types.obj_short == 0 || g_types.obj_short >= gc::MAX_TYPES) return 0;
    return reinterpret_cast<uint64_t>(&gc::heap.fixed[g_types.obj_short]);
#else
    return 0;
#endif
}

uint64_t obj_full_class_slot() {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    if (g_types.obj == 0 || g_types.obj >= gc::MAX_TYPES) return 0;
    return reinterpret_cast<uint64_t>(&gc::heap.fixed[g_types.obj]);
#else
    return 0;
#endif
}

uint64_t env_class_slot() {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    if (g_types.env == 0 || g_types.env >= gc::MAX_TYPES) return 0;
    return reinterpret_cast<uint64_t>(&gc::heap.fixed[g_types.env]);
#else
    return 0;
#endif
}

uint64_t table_class_slot(uint64_t cap) {
#if GC_INLINE_ALLOC
    if (!g_types.ready && types_init() != STATUS_OK) return 0;
    const uint32_t t = prop_table_type(cap);
    const uint64_t bytes = prop_table_bytes(cap);
    // Subtracting 1 makes a size of 0 wrap to a huge number, so this one comparison accepts just 1
    // to SMALL_MAX bytes.
    if (cap > PROP_CAP_MAPPED || t == 0 || t >= gc::MAX_TYPES || bytes - 1 >= gc::SMALL_MAX) return 0;
    return reinterpret_cast<uint64_t>(&gc::heap.sized[t][gc::size_classes.of[(bytes + 15) / 16]]);
#else
    (void)cap;
    return 0;
#endif
}

// The first call for a name_id creates the symbol; later calls return the same key and ignore
// desc.
Result<Key> realm_private_key(Realm* realm, uint32_t name_id, Value desc) {
    uint64_t key = 0;
    // The id is widened before adding 1, so id 0 maps to 1 and 0xFFFFFFFF to 0x100000000: map key
    // 0 is never used and nothing wraps.
    if (gc::map_get(realm->private_keys, uint64_t(name_id) + 1, &key)) return {STATUS_OK, key};
    Result<JsSym*> s = sym_new(realm, desc);
    if (!s.ok()) return {s.status, 0};
    key = key_for_symbol(s.value);
    uint32_t st = gc::map_put(realm->private_keys, uint64_t(name_id) + 1, key);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, key};
}

uint32_t realm_job_push(Realm* realm, Value job) { return gc::vec_push(realm->jobs, job); }

// Takes jobs from the front, in the order they were pushed. An empty queue yields undefined rather
// than an error, so a caller that must tell the two apart has to check the length.
Value realm_job_shift(Realm* realm) {
    if (gc::vec_len(realm->jobs) == 0) return realm_undefined(realm);
    return gc::vec_shift(realm->jobs);
}

// Switching only gates further counting; the totals are kept, so a measurement is the difference
// between two readings.
void c064_zahl_an(uint32_t on) { g_num_stats.on = on; }
uint64_t c064_zahl_smi() { return g_num_stats.smi; }
uint64_t c064_zahl_cache() { return g_num_stats.cache; }
uint64_t c064_zahl_haufen() { return g_num_stats.haufen; }
uint64_t c064_zahl_nonint() { return g_num_stats.nonint; }
uint64_t c064_zahl_gross() { return g_num_stats.gross; }

}  // namespace val
