// Value words, the record types of the collected heap and the records other subsystems fill.
#include <cstddef>

#include "js/value/val.h"
#include "js/value/val_heap.h"

// The reference maps below describe these layouts.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace val {

GlobEpoch g_glob_epoch = {1, 2, 3};
uint64_t g_index_epoch = 1;
Types g_types{};

namespace {

constexpr uint64_t W = 8;

static_assert(sizeof(JsObj) == 8 * W && offsetof(JsObj, ver) == 7 * W && offsetof(JsObj, flags) == 3 * W + 4);
// The class is a byte and the flags 32 bits (see JsObj).
static_assert(CLS_WASM < 256 && OBJ_HINT_SIZED < (uint64_t(1) << 31) && OBJ_PRESIZE_MAX < 256);
static_assert(sizeof(JsObjFull) == 12 * W && offsetof(JsObjFull, slot_a) == 8 * W && offsetof(JsObjFull, native_id) == 11 * W);
static_assert(offsetof(JsRegExp, re_prog) == 12 * W && sizeof(JsRegExp) == 19 * W);
static_assert(offsetof(JsGenObj, gen_state) == 12 * W);
static_assert(offsetof(JsPromise, p_result) == 12 * W && offsetof(JsPromise, p_react_arg) == 17 * W &&
              sizeof(JsPromise) == 18 * W);
static_assert(sizeof(GenFrame) == 13 * W && offsetof(GenFrame, node) == 7 * W);
static_assert(sizeof(GenState) == 14 * W && offsetof(GenState, run_state) == 7 * W && offsetof(GenState, spare) == 13 * W);
static_assert(sizeof(Env) == 24 * W && offsetof(Env, more) == 2 * W && offsetof(Env, spare) == 4 * W &&
              offsetof(Env, val0) == 18 * W);
static_assert(sizeof(Realm) == 39 * W && offsetof(Realm, array_ctor) == 38 * W && offsetof(Realm, modules) == 28 * W &&
              offsetof(Realm, ctx) == 21 * W);
static_assert(sizeof(JsStr) == 4 * W && sizeof(Units) == 2 * W && offsetof(JsStr, len) == STR_LEN_WORD &&
              offsetof(JsStr, off) == STR_LEN_WORD + 4);

constexpr uint64_t bits(uint32_t from, uint32_t to) {
    uint64_t m = 0;
    for (uint32_t i = from; i <= to; i++) m |= gc::ref_bit(i);
    return m;
}
// Word 3 (class, hint, flags), 6 (length) and 7 (ver) are plain; 8-11 are a JsObjFull's.
constexpr uint64_t OBJ_SHORT_REFS = bits(1, 2) | bits(4, 5);
constexpr uint64_t OBJ_REFS = OBJ_SHORT_REFS | bits(8, 9);

// Only the value and setter words of live slots are references; keys and attributes are plain words.
void trace_prop_table(void* rec, uint64_t bytes) {
    const auto* t = static_cast<const PropTable*>(rec);
    const uint64_t* w = prop_slots(t);
    uint64_t n = t->cap;
    const uint64_t room = bytes / (PROP_SLOT_WORDS * 8);
    if (n > room) n = room;
    for (uint64_t i = 0; i < n; i++, w += PROP_SLOT_WORDS) {
        if (w[0] <= KEY_DELETED) continue;
        // Most setter words are 0 and many values small integers: neither is a reference, and
        // skipping them here saves the call.
        if (w[1] && !(w[1] & 1)) gc::trace_word(w[1]);
        if (w[2] && !(w[2] & 1)) gc::trace_word(w[2]);
    }
}

// The value word of every slot of an environment's EnvSlots record. Its cell is handed out
// unzeroed (a filled type): only the room its maker wrote, as word 0 tells, is read.
void trace_env_slots(void* rec, uint64_t bytes) {
    const auto* w = static_cast<const uint64_t*>(rec);
    const uint64_t fits = bytes / 8 > 1 ? (bytes / 8 - 1) / ENV_MORE_WORDS : 0;
    const uint64_t n = w[0] < fits ? w[0] : fits;
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t v = w[ENV_MORE_WORDS * i + ENV_MORE_VAL];
        if (v && !(v & 1)) gc::trace_word(v);
    }
}

// Words 1 and 2 (value and setter) of every four-word slot but the header slot 0.
constexpr uint64_t PROP_TABLE_REFS = 0x6666666666666660ull;

uint32_t reg(const char* name, uint64_t size, uint64_t map) {
    return gc::type_new({name, size, map ? uint8_t(gc::TRACE_MAP) : uint8_t(gc::TRACE_NONE), map, nullptr});
}

bool is_type(Value v, uint32_t type) {
    return tag_is(v, TAG_OBJECT) && gc::start_type(reinterpret_cast<const void*>(v)) == type;
}

}  // namespace

uint32_t types_init() {
    if (g_types.ready) return STATUS_OK;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != STATUS_OK) return STATUS_NO_MEMORY;
    Types t{};
    t.jsval = reg("JsVal", sizeof(JsVal), 0);
    t.num = reg("JsNum", sizeof(JsNum), 0);
    t.boolean = reg("JsBool", sizeof(JsBool), 0);
    t.bigint = reg("JsBigInt", sizeof(JsBigInt), gc::ref_bit(1));
    t.str = reg("JsStr", sizeof(JsStr), gc::ref_bit(1));
    t.units = reg("Units", 0, 0);
    t.sym = reg("JsSym", sizeof(JsSym), gc::ref_bit(1));
    t.obj = reg("JsObj", sizeof(JsObjFull), OBJ_REFS);
    t.obj_short = reg("JsObjShort", sizeof(JsObj), OBJ_SHORT_REFS);
    t.regexp = reg("JsRegExp", sizeof(JsRegExp), OBJ_REFS | bits(12, 16));
    t.genobj = reg("JsGenObj", sizeof(JsGenObj), OBJ_REFS | gc::ref_bit(12));
    t.promise = reg("JsPromise", sizeof(JsPromise), OBJ_REFS | bits(12, 14) | gc::ref_bit(17));
    t.frame = reg("GenFrame", sizeof(GenFrame), bits(0, 6));
    t.genstate = reg("GenState", sizeof(GenState), bits(0, 6) | gc::ref_bit(13));  // word 7 is the run state
    t.prop = reg("Prop", sizeof(Prop), gc::ref_bit(0) | gc::ref_bit(1));
    t.prop_table = gc::type_new({"PropTable", 0, gc::TRACE_FN, 0, trace_prop_table});
    static_assert(PROP_CAP_MAPPED * PROP_SLOT_WORDS <= 64, "a reference map covers 64 words");
    t.prop_table_filled = gc::type_new({"PropTableFilled", 0, gc::TRACE_MAP, PROP_TABLE_REFS, nullptr});
    // Words 3 and 4 (the slot counts and a spare) are plain.
    t.env = reg("Env", sizeof(Env), bits(0, 2) | bits(5, 7) | bits(18, 21));
    t.env_slots = gc::type_new({"EnvSlots", 0, gc::TRACE_FN, 0, trace_env_slots});
    t.realm = reg("Realm", sizeof(Realm), bits(0, 20) | gc::ref_bit(28) | gc::ref_bit(30) | gc::ref_bit(31) |
                                               gc::ref_bit(33) | gc::ref_bit(35) | gc::ref_bit(36) | gc::ref_bit(38));
    if (t.jsval == 0 || t.num == 0 || t.boolean == 0 || t.bigint == 0 || t.str == 0 || t.units == 0 ||
        t.sym == 0 || t.obj == 0 || t.regexp == 0 || t.genobj == 0 || t.promise == 0 || t.frame == 0 ||
        t.genstate == 0 || t.prop == 0 || t.prop_table == 0 || t.prop_table_filled == 0 ||
        t.env == 0 || t.realm == 0 || t.obj_short == 0 || t.env_slots == 0)
        return STATUS_NO_MEMORY;
    // Their makers write every word (box, obj_init, str_with_units): made by the million, they
    // skip the zeroing of their cells.
    gc::type_filled(t.num);
    gc::type_filled(t.obj);
    gc::type_filled(t.obj_short);
    gc::type_filled(t.str);
    // A block of units is read only up to its len, which its maker sets once it has written
    // the units below it (units_alloc starts it at 0): the room past it needs no zeros.
    gc::type_filled(t.units);
    gc::type_filled(t.prop_table_filled);  // table_new, obj_new_pair and the template copies
    gc::type_filled(t.env);                // env_new and the call makers of val_env.cpp
    gc::type_filled(t.env_slots);          // env_slots_new
    gc::type_filled(t.genobj);             // genobj_new
    gc::type_filled(t.genstate);           // genstate_new
    gc::type_filled(t.promise);            // promise_new
    gc::type_filled(t.regexp);             // regexp_new_shell
    t.ready = 1;
    g_types = t;
    return STATUS_OK;
}

Result<uint64_t*> env_slots_new(uint64_t cap) {
    if (!g_types.ready && types_init() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    if (cap == 0 || cap > (uint64_t(1) << 32)) return {STATUS_NO_MEMORY, nullptr};
    const uint64_t words = 1 + cap * ENV_MORE_WORDS;
    Result<void*> r = gc::alloc_sized(g_types.env_slots, words * 8);
    if (!r.ok() || r.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    // Every word before anything allocates again: the zeros are no references.
    uint64_t* w = static_cast<uint64_t*>(r.value);
    w[0] = cap;
    for (uint64_t i = 1; i < words; i++) w[i] = 0;
    return {STATUS_OK, w};
}

Result<uint64_t*> env_slots_new_unfilled(uint64_t cap) {
    if (!g_types.ready && types_init() != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    if (cap == 0 || cap > (uint64_t(1) << 32)) return {STATUS_NO_MEMORY, nullptr};
    Result<void*> r = gc::alloc_sized(g_types.env_slots, (1 + cap * ENV_MORE_WORDS) * 8);
    if (!r.ok() || r.value == nullptr) return {STATUS_NO_MEMORY, nullptr};
    uint64_t* w = static_cast<uint64_t*>(r.value);
    w[0] = cap;
    return {STATUS_OK, w};
}

JsRegExp* as_regexp(Value v) { return is_type(v, g_types.regexp) ? reinterpret_cast<JsRegExp*>(v) : nullptr; }
JsGenObj* as_genobj(Value v) { return is_type(v, g_types.genobj) ? reinterpret_cast<JsGenObj*>(v) : nullptr; }
JsPromise* as_promise(Value v) { return is_type(v, g_types.promise) ? reinterpret_cast<JsPromise*>(v) : nullptr; }

bool is_callable(Value v) {
    const JsObj* o = as_obj(v);
    if (!o) return false;
    switch (o->cls) {
        case CLS_FUNCTION:
        case CLS_NATIVE:
        case CLS_BOUND:
        case CLS_CLASS:
            return true;
        case CLS_PROXY:
            return (o->flags & OBJ_CALLABLE) != 0;
        default:
            return false;
    }
}

Result<JsBigInt*> bigint_new(Realm* realm, gc::GcVec* limbs, uint64_t sign) {
    (void)realm;
    Result<JsBigInt*> r = make_rec<JsBigInt>(&Types::bigint);
    if (!r.ok()) return r;
    r.value->tag = TAG_BIGINT;
    gc::set(r.value, &r.value->limbs, limbs);
    r.value->sign = sign;
    return r;
}

gc::GcVec* bigint_limbs(Value v) {
    const JsBigInt* b = as_bigint(v);
    return b ? b->limbs : nullptr;
}

uint64_t bigint_sign(Value v) {
    const JsBigInt* b = as_bigint(v);
    return b ? b->sign : 0;
}

Result<JsRegExp*> regexp_new_shell(Realm* realm, JsObj* proto) {
    (void)realm;
    Result<JsRegExp*> r = make_rec<JsRegExp>(&Types::regexp);
    if (!r.ok()) return r;
    if (obj_init(r.value, proto) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    // A filled type: every word past the object's is written here (the zeros need no barrier).
    static_assert(sizeof(JsRegExp) == sizeof(JsObjFull) + 7 * 8, "every word of the record is written");
    JsRegExp* re = r.value;
    re->re_prog = nullptr;
    re->re_aux = nullptr;
    re->re_source = nullptr;
    re->re_flags = nullptr;
    re->re_names = nullptr;
    re->re_groups = 0;
    re->re_bits = 0;
    re->cls = CLS_REGEXP;
    return r;
}

Result<JsRegExp*> regexp_new(Realm* realm, JsObj* proto) {
    Result<JsRegExp*> r = regexp_new_shell(realm, proto);
    if (!r.ok()) return r;
    JsRegExp* re = r.value;
    Result<gc::GcVec*> prog = gc::vec_new(gc::VEC_WORDS);
    if (!prog.ok()) return {prog.status, nullptr};
    gc::set(re, &re->re_prog, prog.value);
    Result<gc::GcVec*> aux = gc::vec_new(gc::VEC_WORDS);
    if (!aux.ok()) return {aux.status, nullptr};
    gc::set(re, &re->re_aux, aux.value);
    Result<gc::GcVec*> names = gc::vec_new(gc::VEC_REFS);
    if (!names.ok()) return {names.status, nullptr};
    gc::set(re, &re->re_names, names.value);
    return r;
}

Result<JsGenObj*> genobj_new(Realm* realm, JsObj* proto) {
    (void)realm;
    Result<JsGenObj*> r = make_rec<JsGenObj>(&Types::genobj);
    if (!r.ok()) return r;
    if (obj_init(r.value, proto) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    static_assert(sizeof(JsGenObj) == sizeof(JsObjFull) + 8, "obj_init and the state word are every word");
    r.value->gen_state = nullptr;  // a filled type: the cell was not zeroed
    return r;
}

Result<JsPromise*> promise_new(Realm* realm, JsObj* proto) {
    Result<JsPromise*> r = make_rec<JsPromise>(&Types::promise);
    if (!r.ok()) return r;
    JsPromise* p = r.value;
    if (obj_init(p, proto) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    // A filled type: every word past the object's is written here (the zeros need no barrier).
    static_assert(sizeof(JsPromise) == sizeof(JsObjFull) + 6 * 8, "every word of the record is written");
    p->p_fulfil = nullptr;
    p->p_react = 0;
    p->p_state = 0;
    p->p_react_kind = 0;
    p->p_react_arg = 0;
    gc::set(p, &p->p_result, realm_undefined(realm));
    // The reaction lists are made by the first subscription while pending: most promises are
    // subscribed to once settled, or never.
    return r;
}

Result<GenFrame*> frame_new(Realm* realm, uint32_t node, Env* env, GenFrame* below) {
    Result<GenFrame*> r = make_rec<GenFrame>(&Types::frame);
    if (!r.ok()) return r;
    GenFrame* f = r.value;
    gc::set(f, &f->below, below);
    gc::set(f, &f->env, env);
    Value u = realm_undefined(realm);
    gc::set(f, &f->val1, u);
    gc::set(f, &f->val2, u);
    gc::set(f, &f->val3, u);
    f->node = node;
    return r;
}

Result<GenState*> genstate_new(Realm* realm, JsObj* func, Env* env, uint32_t body, uint64_t is_async) {
    Result<GenState*> r = make_rec<GenState>(&Types::genstate);
    if (!r.ok()) return r;
    GenState* g = r.value;
    // A filled type: the words not set below are cleared here (zeros need no barrier).
    static_assert(sizeof(GenState) == 14 * 8, "every word of the record is written");
    g->frames = nullptr;
    g->ref1 = 0;
    g->ref2 = 0;
    g->run_state = 0;
    g->word1 = 0;
    g->word2 = 0;
    g->word3 = 0;
    g->spare = nullptr;
    gc::set(g, &g->env, env);
    gc::set(g, &g->func, func);
    Value u = realm_undefined(realm);
    gc::set(g, &g->val1, u);
    gc::set(g, &g->val2, u);
    g->body = body;
    g->is_async = is_async;
    return r;
}

}  // namespace val
