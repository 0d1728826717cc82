// The bytecode side of the JIT, its second part: the helpers generated code calls for names,
// comparisons, for-in steps, concatenation, property and element access, and the table of the
// helpers' addresses.
#include <cstddef>
#include <initializer_list>

#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/bytecode/interp_bc_jit_intern.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"
#include "js/regexp/regexp.h"
#include "js/objects/typed.h"
#include "js/value/val.h"

namespace interp {

using bc::BcState;

namespace {

template <class T>
inline uint64_t adr(T fn) {
    return reinterpret_cast<uint64_t>(reinterpret_cast<void*>(fn));
}

}  // namespace

namespace {

// The nearest declarative environment from env with a slot for key, as the first loop of
// lookup_value finds it; null when an environment with a binding object comes first or the walk
// passes NAME_DEPTH_LIMIT + 1 environments.
val::Env* kurz_suchen(val::Env* env, uint64_t key, int64_t* slot) {
    val::Env* e = env;
    for (uint32_t depth = 0; depth <= NAME_DEPTH_LIMIT && e != nullptr; depth++, e = e->parent) {
        const int64_t s = env_find(e, key);
        if (s >= 0) {
            *slot = s;
            return e;
        }
        if ((e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) && e->object != nullptr) return nullptr;
    }
    return nullptr;
}

// After a hit of the short walk: the executor's cache fill, where its forms can hold the binding.
void name_ic_nachfuellen(Realm* realm, BcFrame* f, uint32_t insn, uint64_t key, uint8_t store) {
    if (f->env == f->global_env) bc_name_ic_fuellen(realm, *f->bc, insn, f->env, key, store);
    else bc_name_ic_oertlich(realm, *f->bc, insn, f->env, key, store);
}

}  // namespace

uint64_t jh_name_lesen(Realm* realm, BcFrame* f, uint64_t insn, uint64_t key, uint64_t* out) {
    zaehle(JIT_ZAEHLER_NAME);
    jit_rahmen_fertig(realm, f);
    const uint32_t slot = bc::bc_ic_of(*f->bc, uint32_t(insn));
    if (slot != bc::NO_IC &&
        (f->env == f->global_env ? bc_global_load(realm, *f->bc, slot, out) : bc_name_load(realm, *f->bc, slot, f->env, key, out)))
        return 1;
    int64_t s = -1;
    val::Env* e = kurz_suchen(f->env, key, &s);
    if (e == nullptr) return 0;
    if ((val::env_slot_flags(e, uint64_t(s)) & (val::BIND_INITIALISED | BIND_MAPPED)) != val::BIND_INITIALISED) return 0;
    *out = val::env_get_slot(e, uint64_t(s));
    if (slot != bc::NO_IC) name_ic_nachfuellen(realm, f, uint32_t(insn), key, 0);
    return 1;
}

uint64_t jh_name_schreiben(Realm* realm, BcFrame* f, uint64_t insn, uint64_t key, uint64_t value) {
    jit_rahmen_fertig(realm, f);
    const uint32_t slot = bc::bc_ic_of(*f->bc, uint32_t(insn));
    if (slot != bc::NO_IC && (f->env == f->global_env ? bc_global_store(realm, *f->bc, slot, value)
                                                      : bc_name_store(realm, *f->bc, slot, f->env, key, value)))
        return 1;
    int64_t s = -1;
    val::Env* e = kurz_suchen(f->env, key, &s);
    if (e == nullptr) return 0;
    constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
    if ((val::env_slot_flags(e, uint64_t(s)) & (need | BIND_MAPPED)) != need) return 0;
    val::env_set_slot(e, uint64_t(s), value);
    if (slot != bc::NO_IC) name_ic_nachfuellen(realm, f, uint32_t(insn), key, 1);
    return 1;
}

// Whether the first object of o's chain that holds key k holds the built-in of native id want as
// a data property (want 0: that no object holds k). Only ordinary objects are looked through, so
// nothing runs; any other object, or a chain past the bound, answers no.
static bool eigen_nativ(val::JsObj* o, val::Key k, uint64_t want) {
    for (uint32_t tiefe = 0; o != nullptr; tiefe++, o = o->proto) {
        if (o->cls != val::CLS_ORDINARY || tiefe == 32) return false;
        const val::Prop* pr = val::obj_get_own(o, k);
        if (pr == nullptr) continue;
        if (want == 0 || (pr->attrs & val::ATTR_ACCESSOR) != 0) return false;
        const val::JsObj* f = val::as_obj(pr->value);
        return f != nullptr && f->cls == val::CLS_NATIVE && val::full(f)->native_id == want;
    }
    return want == 0;
}

// A string's, number's or boolean's value as ToNumber gives it (strings are read without a call).
static double als_zahl(Realm* realm, uint64_t v, uint64_t t) {
    if (t == val::TAG_BOOL) return val::bool_value(v) ? 1.0 : 0.0;
    if (t == val::TAG_NUMBER) return val::num_value(v);
    return math::math_f64(string_to_number(realm, v).value);
}

// a == b of values of different types (ECMA-262 §7.2.14) where nothing can run: undefined and
// null, a string, number and boolean among themselves by their numbers, and an ordinary object
// beside one of those when its conversion provably takes the built-ins (no @@toPrimitive, the
// built-in valueOf and toString, no @@toStringTag), whose primitive is "[object Object]", which
// no number equals. 1 equal, 0 unequal, 2 for the executor.
static uint64_t lose_gleich_ohne_ruf(Realm* realm, uint64_t a, uint64_t b) {
    auto art = [](uint64_t v) { return val::is_smi(v) ? val::TAG_NUMBER : val::val_tag(v); };
    const uint64_t ta = art(a), tb = art(b);
    if (ta == tb) return 2;
    if (ta <= val::TAG_NULL || tb <= val::TAG_NULL) return ta <= val::TAG_NULL && tb <= val::TAG_NULL ? 1 : 0;
    auto einfach = [](uint64_t t) { return t == val::TAG_STRING || t == val::TAG_NUMBER || t == val::TAG_BOOL; };
    if (einfach(ta) && einfach(tb)) return als_zahl(realm, a, ta) == als_zahl(realm, b, tb) ? 1 : 0;
    val::JsObj* o = val::as_obj(a);
    uint64_t p = b, t = tb;
    if (o == nullptr) {
        o = val::as_obj(b);
        p = a;
        t = ta;
    }
    if (o == nullptr || !einfach(t)) return 2;
    const val::JsSym* tp = val::realm_well_known(realm, val::WK_TO_PRIMITIVE);
    const val::JsSym* tt = val::realm_well_known(realm, val::WK_TO_STRING_TAG);
    const uint64_t kv = gc::vec_get(realm->name_keys, lex::ID_VALUE_OF);
    const uint64_t ks = gc::vec_get(realm->name_keys, lex::ID_TO_STRING);
    if (tp == nullptr || tt == nullptr || kv == 0 || ks == 0) return 2;
    if (!eigen_nativ(o, val::key_for_symbol(tp), 0) || !eigen_nativ(o, kv - 1, builtin::NATIVE_OBJECT_VALUE_OF) ||
        !eigen_nativ(o, ks - 1, builtin::NATIVE_OBJECT_TO_STRING) || !eigen_nativ(o, val::key_for_symbol(tt), 0))
        return 2;
    if (t != val::TAG_STRING) return 0;
    static constexpr char TEXT[] = "[object Object]";
    constexpr uint64_t n = sizeof(TEXT) - 1;
    const val::JsStr* s = val::as_str(p);
    if (s->len != n) return 0;
    const val::Unit* e = val::str_base(s);
    for (uint64_t i = 0; i < n; i++)
        if (e[i] != val::Unit(TEXT[i])) return 0;
    return 1;
}

// Two strings by content; any other pair (the loose-equality routine passes the realm third) as
// lose_gleich_ohne_ruf answers it.
uint64_t jh_text_gleich(uint64_t a, uint64_t b, Realm* realm) {
    if (val::tag_is(a, val::TAG_STRING) && val::tag_is(b, val::TAG_STRING)) return val::str_equal(a, b) ? 1 : 0;
    return lose_gleich_ohne_ruf(realm, a, b);
}

uint64_t jh_text_vergleich(uint64_t a, uint64_t b) { return uint64_t(val::str_compare(a, b) + 1); }

uint64_t jh_instanz(Realm* realm, uint64_t value, uint64_t target) {
    const int q = instance_of_quick(realm, value, target);
    return q < 0 ? 0 : val::realm_bool(realm, q == 1 ? 1 : 0);
}

// x % y for two numbers the inline path turned away (a number record, a zero divisor, a -0
// result): the remainder keeps the dividend's sign, also when it is zero, which fmod does not give.
uint64_t jh_rest(Realm* realm, uint64_t x, uint64_t y) {
    if (!(val::is_smi(x) || val::is_number(x)) || !(val::is_smi(y) || val::is_number(y))) return 0;
    const double l = val::num_value(x);
    const double z = math::fmod(l, val::num_value(y));
    Result<val::Value> r = val::realm_num(realm, z == 0.0 && (math::math_bits(l) >> 63) != 0 ? -0.0 : z);
    return r.ok() ? r.value : 0;
}

// Bounds a walk over a broken prototype chain.
constexpr uint64_t KETTE_MAX = uint64_t(1) << 20;

namespace {

// has_prop of a string key (interned) or a symbol over a chain it walks without running script
// or making anything: 1 or 0, -1 for a proxy, a typed array asked for an index, a function not
// made whole yet, a storage object or a text never interned, which only the full test answers.
int hat_ohne_ruf(Realm* realm, JsObj* o, uint64_t key) {
    if (!storage_plain(realm)) return -1;
    val::Key k = 0;
    if (JsStr* s = val::as_str(key)) k = val::key_of_interned(realm, s);
    else if (const JsSym* y = val::as_sym(key)) k = val::key_for_symbol(y);
    const Result<val::Key> laenge = val::key_for_name(realm, lex::ID_LENGTH);
    if (k == 0 || !laenge.ok()) return -1;
    // The index the key names, asked only of a chain with elements (-2 until then).
    int64_t idx = -2;
    for (uint64_t n = 0; o != nullptr; n++, o = o->proto) {
        const uint64_t cls = o->cls;
        if (n >= KETTE_MAX || cls == val::CLS_PROXY || val::is_lazy_fn(o)) return -1;
        bool da = false;
        if (cls == val::CLS_TYPED_ARRAY || cls == val::CLS_ARRAY || cls == val::CLS_ARGUMENTS || cls == val::CLS_STRING) {
            if (idx == -2) idx = val::key_is_symbol(k) ? -1 : val::index_of_key(realm, k);
            if (idx >= 0 && cls == val::CLS_TYPED_ARRAY) return -1;
            if (idx >= 0 && cls == val::CLS_STRING) da = uint64_t(idx) < val::str_len(o->slot_b);
            else if (idx >= 0 && cls != val::CLS_TYPED_ARRAY) da = !val::is_gap(val::elems_get(realm, o, uint64_t(idx)));
        }
        if (da || val::obj_has_own(o, k) || (cls == val::CLS_ARRAY && k == laenge.value)) return 1;
    }
    return 0;
}

// The for-in keys a step passes over in one call at most before the cold instruction goes on.
constexpr uint64_t SCHRITT_MAX = 64;

}  // namespace

// key in obj as hat_ohne_ruf answers it; 0 leaves it to the cold instruction.
uint64_t jh_in(Realm* realm, uint64_t key, uint64_t obj) {
    JsObj* o = val::as_obj(obj);
    const int h = o != nullptr ? hat_ohne_ruf(realm, o, key) : -1;
    return h < 0 ? 0 : val::realm_bool(realm, uint64_t(h));
}

// A step of a for-in's keys, of a collected vector or of a live array without a hole there, as
// the executor's step takes it: the value into register a and the state on (1), or the loop's
// end (0). An iterator, a hole and a key whose presence only the full test knows are the cold
// instruction's (2); keys passed as absent before one are kept passed.
uint64_t jh_itnext(Realm* realm, BcFrame* f, uint64_t ab) {
    jit_rahmen_fertig(realm, f);
    uint64_t* R = f->registers;
    const uint32_t a = uint32_t(ab & 255), b = uint32_t((ab >> 8) & 255);
    const uint64_t w = R[b + 1];
    if (w & BCI_ITER) return 2;
    uint64_t i = (w & (BCI_KEYS - 1)) >> 2;
    if (w & BCI_KEYS) {
        const gc::GcVec* vec = reinterpret_cast<const gc::GcVec*>(R[b]);
        const uint64_t n = vec == nullptr ? 0 : gc::vec_len(vec);
        JsObj* o = n != 0 ? val::as_obj(gc::vec_get(vec, 0)) : nullptr;
        for (uint64_t bis = i + SCHRITT_MAX; i < n; i++) {
            const int h = i < bis && o != nullptr ? hat_ohne_ruf(realm, o, gc::vec_get(vec, i)) : -1;
            if (h < 0) {
                R[b + 1] = (i << 2) | BCI_VECTOR | BCI_KEYS;
                return 2;
            }
            if (h == 0) continue;
            R[a] = gc::vec_get(vec, i);
            R[b + 1] = ((i + 1) << 2) | BCI_VECTOR | BCI_KEYS;
            return 1;
        }
        return 0;
    }
    if ((w & 3) == BCI_LIVE) {
        JsObj* arr = val::as_obj(R[b]);
        if (arr == nullptr || i >= arr->length) return 0;
        const uint64_t e = val::elems_get(realm, arr, i);
        if (val::is_gap(e)) return 2;
        R[a] = e;
        R[b + 1] = ((i + 1) << 2) | BCI_LIVE;
        return 1;
    }
    const gc::GcVec* vec = reinterpret_cast<const gc::GcVec*>(R[b]);
    if (vec == nullptr || i >= gc::vec_len(vec)) return 0;
    R[a] = gc::vec_get(vec, i);
    R[b + 1] = ((i + 1) << 2) | BCI_VECTOR;
    return 1;
}

namespace {

static_assert(val::TAG_UNDEFINED == 0 && val::TAG_NULL == 1 && val::TAG_BOOL == 2 && val::TAG_NUMBER == 3 && val::TAG_STRING == 4,
              "the primitives an addition takes as they are lie below the other tags");
// Whether v is its own primitive for an addition and converts without calling script: undefined,
// null, a boolean, a number or a string.
bool schlicht_primitiv(uint64_t v) { return val::is_smi(v) || val::val_tag(v) <= val::TAG_STRING; }

// verketten_gemischt past its label-and-integer case, out of line so that case keeps its short frame.
[[gnu::noinline, gnu::cold]] uint64_t verketten_werte(Realm* realm, uint64_t a, uint64_t b, uint64_t* out) {
    // A result near the limit goes to the cold instruction, which throws its RangeError.
    if (val::str_len(a) + val::str_len(b) > val::STR_MAX_LEN - 32) return 0;
    Result<uint64_t> r = add_values(realm, a, b);
    if (!r.ok() || interp::abrupt(realm)) return 0;
    *out = r.value;
    return 1;
}

// jh_verketten past its two-strings case: any two of undefined, null, booleans, numbers and
// strings (text building, and sums with a missing value). Objects, symbols and BigInts go to the
// cold instruction.
[[gnu::noinline]] uint64_t verketten_gemischt(Realm* realm, uint64_t a, uint64_t b, uint64_t* out) {
    if (!schlicht_primitiv(a) || !schlicht_primitiv(b)) return 0;
    if (val::is_string(a) && val::is_smi(b)) {
        // A label and a small integer (a key, a counter): the digits go straight into the result.
        Result<JsStr*> s = val::str_concat_int(realm, val::as_str(a), val::smi_int(b));
        if (!s.ok()) return 0;
        *out = val::as_value(s.value);
        return 1;
    }
    return verketten_werte(realm, a, b, out);
}

}  // namespace

uint64_t jh_verketten(Realm* realm, uint64_t a, uint64_t b, uint64_t* out) {
    // Two strings, the commonest: one test of both words' low bits before the zero checks and
    // their tags; the join itself a tail call, so that this keeps no frame.
    if (((a | b) & 1) == 0 && a != 0 && b != 0 && val::val_tag(a) == val::TAG_STRING && val::val_tag(b) == val::TAG_STRING)
        return val::str_concat_nach(realm, reinterpret_cast<JsStr*>(a), reinterpret_cast<JsStr*>(b), out);
    return verketten_gemischt(realm, a, b, out);
}

namespace {

// Objects whose own non-index, non-"length" keys are all in their property map, so that the
// ordinary [[Get]] is a map lookup; exotic objects (proxies, typed arrays, which answer numeric
// strings themselves, and the like) are left to the full read.
bool karte_genuegt(const JsObj* o) {
    if ((o->flags & val::OBJ_NO_IC) && !val::is_lazy_fn(o)) return false;
    switch (o->cls) {
    case val::CLS_ORDINARY:
    case val::CLS_ARRAY:
    case val::CLS_FUNCTION:
    case val::CLS_NATIVE:
    case val::CLS_ERROR:
    case val::CLS_BOOLEAN:
    case val::CLS_NUMBER:
    case val::CLS_STRING:
    case val::CLS_REGEXP:
    case val::CLS_DATE:
    case val::CLS_MAP:
    case val::CLS_SET:
    case val::CLS_WEAK_MAP:
    case val::CLS_WEAK_SET:
    case val::CLS_ARRAY_BUFFER:
    case val::CLS_DATA_VIEW: return true;
    default: return false;
    }
}

constexpr uint32_t EIGENSCHAFT_TIEFE = 8;

// The last prototype hit of a read site whose receiver the inline caches do not take (a string,
// number or boolean, an array, Map, Set or Date without named properties of its own, or a
// built-in function): the first object the walk searches that erste_von names (the primitive's
// prototype, the array's, or the built-in function itself) and the holder (that object or its
// prototype), each with its shape version, and the holder's Prop. It answers
// while no collection has run since (the count + 1 it was made under, so that no record can have
// been freed and its address reused) and neither object's shape moved, a shape covering its own
// keys and its prototype. A read that found the key nowhere is kept the same way, the holder then
// the chain's last object (its shape proves its prototype null) and p the entry's own `fehlt`,
// a data property holding undefined.
struct ProtoMerk {
    const bc::BcState* bc;
    uint64_t insn;
    uint64_t key;
    uint64_t gc_stempel;
    JsObj* erste;
    uint64_t erste_ver;
    JsObj* halter;
    uint64_t halter_ver;
    const Prop* p;
    Prop fehlt;
};
constexpr uint64_t MERK_ANZAHL = 512;
ProtoMerk g_merk[MERK_ANZAHL];
// The entry a site's first one gave way to: a site read with receivers of two kinds (a string
// and a number) keeps both, the second one answered here rather than by generated code.
ProtoMerk g_merk_zweit[MERK_ANZAHL];

inline uint64_t merk_index(const bc::BcState* bc, uint64_t insn) {
    return (insn ^ (reinterpret_cast<uint64_t>(bc) >> 6)) & (MERK_ANZAHL - 1);
}
inline ProtoMerk& merk_fuer(const bc::BcState* bc, uint64_t insn) { return g_merk[merk_index(bc, insn)]; }

// The first object a read of v.key searches whose map the record may stand for, and whether v
// is a receiver the record takes (for an array, a Map, a Set, a Date and the other classes of
// MERK_LEER_KLASSEN: its own map holds nothing; for a script
// function, whose methods such as apply and call live on Function.prototype, a built-in the
// inline caches do not take: it has no own key); null for a receiver it does not take. For a
// primitive, an array or a script function that is the object searched after v; a built-in
// function, whose own methods (String.fromCharCode, Object.keys) the inline caches do not take
// either, is searched itself: its map holds all its named keys.
JsObj* erste_von(Realm* realm, uint64_t v, uint64_t key) {
    if (val::is_smi(v) || val::is_number(v)) return val::realm_proto(realm, val::PROTO_NUMBER);
    if (val::is_string(v)) return val::realm_proto(realm, val::PROTO_STRING);
    if (val::is_bool(v)) return val::realm_proto(realm, val::PROTO_BOOLEAN);
    JsObj* o = val::as_obj(v);
    if (o == nullptr || (o->flags & val::OBJ_NO_IC)) return nullptr;
    if (o->cls == val::CLS_NATIVE) return o;
    if (o->cls == val::CLS_FUNCTION && !val::is_lazy_fn(o)) return val::obj_get_own(o, key) == nullptr ? o->proto : nullptr;
    if (o->cls >= 32 || ((MERK_LEER_KLASSEN >> o->cls) & 1) == 0 || (o->props != nullptr && o->props->count != 0))
        return nullptr;
    return o->proto;
}

inline bool merk_tauglich(const JsObj* o) { return karte_genuegt(o) && !val::is_lazy_fn(o); }

}  // namespace

void merk_leeren() {
    for (ProtoMerk& m : g_merk) m = ProtoMerk{};
    // No site's entry names a null state: that alone makes a second entry void.
    for (ProtoMerk& m : g_merk_zweit) m.bc = nullptr;
}

// A store the fast path missed, as the executor's store serves it before its general path: the
// add through the site's add forms, else the own data property the site's probe finds near the
// key's home slot (receivers of one kind hold two keys of one home slot in the order they came,
// so a store's fixed slot misses on some of them). 1 when it stored, 0 when the executor is to
// run the store (nothing happened).
uint64_t jh_anfuegen(Realm* realm, BcFrame* f, uint64_t insn, uint64_t obj, uint64_t key, uint64_t value) {
    jit_rahmen_fertig(realm, f);
    BcState& st = *f->bc;
    const uint32_t slot = bc::bc_ic_of(st, uint32_t(insn));
    if (slot == bc::NO_IC) return 0;
    Result<uint8_t> r = bc_add_probe(realm, st, slot, obj, key, value);
    if (!r.ok()) return 0;
    if (r.value) return 1;
    // The site's own probe, which tries the probe near the key's home behind its slot word; a
    // site without one (an add site keeps none) takes that probe alone, whose hit becomes the slot
    // word as the executor's store makes it.
    Prop* p = nullptr;
    const JsObj* o = val::as_obj(obj);
    if (bc::ic_read(st, slot, 6) != 0) {
        p = bc_own_probe(st, slot, obj, key, 1);
    } else if (bc_own_ic_tauglich(o)) {
        p = bc_own_near(st, slot, o, key);
        if (p != nullptr && (p->attrs & (val::ATTR_WRITABLE | val::ATTR_ACCESSOR)) != val::ATTR_WRITABLE) p = nullptr;
    }
    if (p == nullptr) return 0;
    val::prop_set_value(p, value);
    return 1;
}

namespace {

// A typed array's length, byteLength, byteOffset or buffer read through the built-in getter its
// prototypes hold, answered as the getter answers it; any other accessor is the cold read's (0).
uint64_t ansicht_getter(Realm* realm, uint64_t v, const Prop* p, uint64_t* out) {
    const JsObj* g = val::as_obj(p->value);
    if (!typed::is_typed_array(v) || g == nullptr || g->cls != val::CLS_NATIVE) return 0;
    const uint64_t id = val::full(g)->native_id;
    if (id != typed::ID_TA_LENGTH && id != typed::ID_TA_BYTE_LENGTH && id != typed::ID_TA_BYTE_OFFSET &&
        id != typed::ID_TA_BUFFER)
        return 0;
    Result<uint64_t> r = typed::ta_methods(realm, id, v, nullptr);
    if (!r.ok() || realm->ctx->state != ST_NORMAL) return 0;
    *out = r.value;
    zaehle(JIT_ZAEHLER_EIGENSCHAFT);
    return 1;
}

}  // namespace

uint64_t jh_eigenschaft(Realm* realm, BcFrame* f, uint64_t insn, uint64_t v, uint64_t key, uint64_t* out) {
    jit_rahmen_fertig(realm, f);
    if (!storage_plain(realm)) return 0;
    const uint64_t mi = merk_index(f->bc, insn);
    ProtoMerk& m0 = g_merk[mi];
    auto gilt = [&](const ProtoMerk& m) {
        return m.insn == insn && m.bc == f->bc && m.key == key && m.gc_stempel == gc::heap.collections + 1;
    };
    for (ProtoMerk* m : {&m0, &g_merk_zweit[mi]}) {
        if (!gilt(*m)) continue;
        JsObj* e = erste_von(realm, v, key);
        if (e != nullptr && e == m->erste && e->ver == m->erste_ver && merk_tauglich(e) &&
            (m->halter == e || (e->proto == m->halter && m->halter->ver == m->halter_ver && merk_tauglich(m->halter))) &&
            !val::prop_is_accessor(m->p)) {
            *out = m->p->value;
            zaehle(JIT_ZAEHLER_EIGENSCHAFT);
            return 1;
        }
    }
    // A new entry for the site keeps the one it replaces as the second (its missing-key Prop
    // moves with it).
    auto neu = [&](const ProtoMerk& n) {
        if (gilt(m0) && m0.erste != n.erste) {
            ProtoMerk& z = g_merk_zweit[mi];
            z = m0;
            if (m0.p == &m0.fehlt) z.p = &z.fehlt;
        }
        m0 = n;
    };
    if (key == g_jit_tafel[18] || val::index_of_key(realm, key) >= 0) return 0;
    JsObj* o = nullptr;
    if (val::is_smi(v) || val::is_number(v)) o = val::realm_proto(realm, val::PROTO_NUMBER);
    else if (val::is_string(v)) o = val::realm_proto(realm, val::PROTO_STRING);
    else if (val::is_bool(v)) o = val::realm_proto(realm, val::PROTO_BOOLEAN);
    else if (val::is_object(v)) o = val::as_obj(v);
    JsObj* const erste = erste_von(realm, v, key);
    for (uint32_t depth = 0; depth < EIGENSCHAFT_TIEFE && o != nullptr; depth++, o = o->proto) {
        // A typed array's own keys but its indices (refused above) are a plain map's.
        if (!karte_genuegt(o) && (depth != 0 || o->cls != val::CLS_TYPED_ARRAY || (o->flags & val::OBJ_NO_IC)))
            return 0;
        const Prop* p = val::obj_get_own(o, key);
        if (p == nullptr) continue;
        if (val::prop_is_accessor(p)) return ansicht_getter(realm, v, p, out);
        *out = p->value;
        zaehle(JIT_ZAEHLER_EIGENSCHAFT);
        if (val::obj_ic_tauglich(val::as_obj(v))) bc_platz_ic_fuellen(*f->bc, uint32_t(insn), v, key, 0);
        if (erste != nullptr && (o == erste || o == erste->proto) && merk_tauglich(erste) && merk_tauglich(o))
            neu(ProtoMerk{f->bc, insn, key, gc::heap.collections + 1, erste, erste->ver, o, o->ver, p, {}});
        return 1;
    }
    // The chain ended without the key. A primitive's chain is its prototype's: for a number, a
    // string (no own key but its indices and length, both refused above) or a boolean the answer
    // is undefined too; symbols and the rest are left to the full read.
    if (o != nullptr || (!val::is_object(v) && erste == nullptr)) return 0;
    *out = val::realm_undefined(realm);
    if (erste == nullptr) return 1;
    JsObj* const letzte = erste->proto != nullptr ? erste->proto : erste;
    if (letzte->proto == nullptr && (letzte == erste || letzte == erste->proto) && merk_tauglich(erste) &&
        merk_tauglich(letzte)) {
        neu(ProtoMerk{f->bc, insn, key, gc::heap.collections + 1, erste, erste->ver, letzte, letzte->ver, nullptr, {}});
        m0.fehlt = Prop{*out, 0, val::ATTR_WRITABLE};
        m0.p = &m0.fehlt;
    }
    return 1;
}

uint64_t jh_schluessel(Realm* realm, BcFrame* f, uint64_t insn, uint64_t v, uint64_t k, uint64_t* memo) {
    if (!val::is_string(k)) return 0;
    JsStr* s = val::as_str(k);
    const uint64_t key = val::key_of_interned(realm, s);
    if (key == 0) return 0;
    // Only the interned record is remembered, whether k is it or a string of its text: it lives
    // as long as the realm, and the site's test reads it back from the intern table before it
    // reads its text.
    JsStr* t = val::intern_str(realm, val::key_id(key));
    if (t != nullptr && s->len <= SCHLUESSEL_TEXT_MAX && (s->len == 0 || s->units != nullptr)) {
        const val::Unit* su = s->len != 0 ? val::str_units(s) : nullptr;
        const uint64_t fach = SCHLUESSEL_FACH0 + 2 * schluessel_fach(s->len, su ? su[0] : 0, su ? su[s->len - 1] : 0);
        memo[fach] = val::as_value(t);
        memo[fach + 1] = key;
    }
    // An own data property of a plain object or a function needs no walk (a map read with
    // changing keys meets this most).
    jit_rahmen_fertig(realm, f);
    JsObj* o = val::as_obj(v);
    if (val::obj_ic_tauglich(o) && storage_plain(realm)) {
        const Prop* p = val::obj_get_own(o, key);
        if (p != nullptr && !val::prop_is_accessor(p)) {
            memo[SCHLUESSEL_WERT] = p->value;
            zaehle(JIT_ZAEHLER_EIGENSCHAFT);
            return 1;
        }
    }
    return jh_eigenschaft(realm, f, insn, v, key, memo + SCHLUESSEL_WERT);
}

bool jit_methoden_name(uint64_t key) {
    return g_uebersetzt != nullptr && string_method_name(g_uebersetzt, key);
}

bool jit_fn_vorlage(uint32_t node, bool infer, uint32_t b, FnVorlage* out) {
    Realm* realm = g_uebersetzt;
    if (realm == nullptr || realm->ast == nullptr || !fn_vorlage(*realm->ast, node, infer, b, out)) return false;
    // The key of the name as the realm has it already (a translation makes none).
    out->bind_key = 0;
    const uint64_t own = out->name_plus1 != 0 && !infer ? out->name_plus1 - 1 : NO_NAME_ID;
    if (own != NO_NAME_ID && realm->name_keys != nullptr && own < gc::vec_len(realm->name_keys)) {
        const uint64_t e = gc::vec_get(realm->name_keys, own);
        if (e != 0) out->bind_key = e - 1;
    }
    return true;
}

JitMerkPlan jit_merk_plan(const bc::BcState* bc, uint64_t insn) {
    JitMerkPlan r{};
    r.eintrag = reinterpret_cast<uint64_t>(&merk_fuer(bc, insn));
    r.o_bc = int32_t(offsetof(ProtoMerk, bc));
    r.o_insn = int32_t(offsetof(ProtoMerk, insn));
    r.o_key = int32_t(offsetof(ProtoMerk, key));
    r.o_stempel = int32_t(offsetof(ProtoMerk, gc_stempel));
    r.o_erste = int32_t(offsetof(ProtoMerk, erste));
    r.o_erste_ver = int32_t(offsetof(ProtoMerk, erste_ver));
    r.o_halter = int32_t(offsetof(ProtoMerk, halter));
    r.o_halter_ver = int32_t(offsetof(ProtoMerk, halter_ver));
    r.o_p = int32_t(offsetof(ProtoMerk, p));
    r.o_fehlt = int32_t(offsetof(ProtoMerk, fehlt));
    r.o_realm_ctx = int32_t(offsetof(Realm, ctx));
    r.o_ctx_hook = int32_t(offsetof(InterpCtx, storage_sync_hook));
    r.hook_plain = reinterpret_cast<uint64_t>(&storage_sync_stub_rec);
    return r;
}

namespace {

using builtin::NATIVE_FUNCTION_APPLY;

// The common case of fwdapply: the method is the built-in apply, the run's argument words are
// still the arguments (no arguments object was made) and the target is a script function that
// bc_call_fast runs. 0 when it is not this case (nothing has happened then).
int fwd_schnell(Realm* realm, BcFrame& f, uint32_t word, BcRes* out) {
    uint64_t* R = f.registers;
    const uint32_t a = bc::bc_a(word), b = bc::bc_b(word);
    const uint64_t target = R[b], method = R[b + 1], this_arg = R[b + 2];
    const JsObj* m = val::is_object(method) ? val::as_obj(method) : nullptr;
    if (m == nullptr || m->cls != val::CLS_NATIVE || val::full(m)->native_id != NATIVE_FUNCTION_APPLY || f.in_args == nullptr ||
        f.args_obj != 0)
        return 0;
    const JsObj* fn = val::is_object(target) ? val::as_obj(target) : nullptr;
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || zeit_stat_ist() || bc::c060_zeit_ist()) return 0;
    InterpCtx& c = *f.ctx;
    // At the depth limit the built-in's call throws: the general path raises it.
    if (c.depth + 1 > c.depth_limit || stapel_knapp(c)) return 0;
    // The built-in's own level, then the body's, as call_internal counts them.
    c.current_native = method;
    c.depth++;
    uint64_t slot = f.undefined_value;
    Result<uint8_t> r = bc_call_fast(realm, *f.bc, target, this_arg, f.in_args, f.in_argc, &slot);
    c.depth--;
    if (!r.ok()) {
        *out = {r.status, 0};
        return 1;
    }
    if (!r.value) return 0;
    zaehle(JIT_ZAEHLER_RUF_NATIV);
    if (c.state == ST_THROW) slot = f.undefined_value;
    *out = store(f, {STATUS_OK, slot}, a);
    return 1;
}

}  // namespace

uint64_t jh_fwdapply(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec) {
    jit_rahmen_fertig(realm, f);
    const uint64_t target = f->registers[bc::bc_b(word)], method = f->registers[bc::bc_b(word) + 1];
    f->pc = next;
    BcRes r = BC_GO;
    if (!fwd_schnell(realm, *f, word, &r)) r = bc_kalt(realm, *f, word, imm);
    if (r.status != STATUS_OK) return 2;
    if (r.stop) {
        bc_throw_here(realm, *f->bc, next - 2);
        return r.stop;
    }
    if (rec != nullptr) {
        jit_stelle_fuellen(realm, *f, target, rec, false, JIT_ARGC_EIGEN);
        // The entry made for the target keeps the built-in apply beside its memo, both good
        // under the entry's stamp.
        const JsObj* m = val::is_object(method) ? val::as_obj(method) : nullptr;
        if (m != nullptr && m->cls == val::CLS_NATIVE && val::full(m)->native_id == NATIVE_FUNCTION_APPLY)
            for (uint32_t i = 0; i < JIT_STELLE_WEGE; i++)
                if (rec[JIT_STELLE_WORTE * i + JIT_STELLE_MEMO] == target) rec[JIT_STELLE_WORTE * i + JIT_STELLE_NEU] = method;
    }
    return 0;
}

// The environment of an inline call of a body that needs one (its site entry says so): the
// Env, or BC_ENV_WURF / BC_ENV_FEHLER. The low word of n is the argument count, bit 32 marks a
// construction (this is its fresh object).
uint64_t jh_ruf_env(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v, const uint64_t* args, uint64_t n) {
    jit_rahmen_fertig(realm, f);
    zaehle(JIT_ZAEHLER_RUF_ENV);
    if ((n >> 33) & 1) return bc_felder_machen(realm, callee, this_v);
    return bc_env_machen(realm, *f, callee, this_v, args, n & 0xFFFFFFFF, ((n >> 32) & 1) != 0);
}

// A callee of an inline call stopped (status 1): a return that left its code through the
// executor's completion (a return inside with, say) is the call's answer, in the caller frame's
// result, and 1; a throw stays pending, 0.
uint64_t jh_ruf_stopp(Realm* realm, BcFrame* f) {
    jit_rahmen_fertig(realm, f);
    InterpCtx& c = *f->ctx;
    if (c.state != ST_RETURN) return 0;
    c.state = ST_NORMAL;
    f->result = realm->completion;
    return 1;
}

namespace {

// True when p may stand in an append proof: an ordinary object or an array whose property map
// holds no index key (its elements are checked at each append, as they change without a new
// version).
bool ohne_index_schluessel(const Realm* realm, const JsObj* p) {
    if (p->cls != val::CLS_ORDINARY && p->cls != val::CLS_ARRAY) return false;
    const val::PropTable* m = p->props;
    if (m == nullptr) return true;
    const uint64_t* slots = val::prop_slots(m);
    for (uint64_t s = 1; s < m->cap; s++) {
        const uint64_t k = slots[val::PROP_SLOT_WORDS * s];
        if (k != val::KEY_EMPTY && k != val::KEY_DELETED && val::index_of_key(realm, k) >= 0) return false;
    }
    return true;
}

// The append proof for a's chain of two (an array prototype and the last object), kept while it
// still holds: until the next collection (addresses may be reused after it) and while both keep
// their versions (every own put, delete and prototype change moves them). A refusal is kept the
// same way, so that a chain with an index key is looked through once per version, not per append.
void anhang_beweisen(const Realm* realm, const JsObj* a, uint64_t* e) {
    const JsObj* p1 = a->proto;
    const JsObj* p2 = p1 != nullptr ? p1->proto : nullptr;
    if (p2 == nullptr || p2->proto != nullptr) return;
    const uint64_t gc_stand = gc::heap.collections + 1;
    if ((e[0] == gc_stand || e[5] == gc_stand) && e[1] == reinterpret_cast<uint64_t>(p1) && e[2] == p1->ver &&
        e[3] == reinterpret_cast<uint64_t>(p2) && e[4] == p2->ver)
        return;
    const bool frei = ohne_index_schluessel(realm, p1) && ohne_index_schluessel(realm, p2);
    e[0] = frei ? gc_stand : 0;
    e[1] = reinterpret_cast<uint64_t>(p1);
    e[2] = p1->ver;
    e[3] = reinterpret_cast<uint64_t>(p2);
    e[4] = p2->ver;
    e[5] = frei ? 0 : gc_stand;
}

// A store under a string key into a plain object (a dictionary's entry): an own writable data
// property takes the value, a key no prototype holds is added. Accessors, read-only properties,
// proxies, index keys and watched or non-extensible receivers take the cold instruction (0).
// Out of line, so that the array store keeps its own short entry.
[[gnu::noinline]] uint64_t element_text(Realm* realm, JsObj* a, uint64_t index, uint64_t value) {
    JsStr* s = val::as_str(index);
    if (s == nullptr || a->cls != val::CLS_ORDINARY || !bc_add_receiver_ok(realm, a)) return 0;
    Result<val::Key> k = val::key_for_str(realm, s);
    if (!k.ok() || val::index_of_key(realm, k.value) >= 0) return 0;
    if (Prop* p = val::obj_get_own(a, k.value)) {
        if (val::prop_is_accessor(p) || !(p->attrs & val::ATTR_WRITABLE)) return 0;
        val::prop_set_value(p, value);
        zaehle(JIT_ZAEHLER_ELEMENT);
        return 1;
    }
    uint64_t n = 0;
    for (JsObj* o = a->proto; o != nullptr; o = o->proto) {
        if (++n >= KETTE_MAX || o->cls == val::CLS_PROXY || val::is_lazy_fn(o) || val::obj_get_own(o, k.value) != nullptr)
            return 0;
    }
    constexpr uint64_t ALLE = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    if (define_value(realm, a, k.value, value, ALLE) != STATUS_OK) return 0;
    zaehle(JIT_ZAEHLER_ELEMENT);
    return 1;
}

}  // namespace

uint64_t jh_element(Realm* realm, uint64_t o, uint64_t index, uint64_t value, uint64_t* beweis) {
    JsObj* a = val::as_obj(o);
    if (a == nullptr) return 0;
    if (a->cls != val::CLS_ARRAY || !val::is_smi(index) || val::smi_int(index) < 0) return element_text(realm, a, index, value);
    if (beweis != nullptr && uint64_t(val::smi_int(index)) == a->length) anhang_beweisen(realm, a, beweis);
    // An element the array holds (the inline store refused it during a collection phase) is
    // stored through the vector's full barrier.
    Result<uint8_t> r = array_write(realm, a, uint64_t(val::smi_int(index)), value);
    if (!r.ok() || !r.value) return 0;
    zaehle(JIT_ZAEHLER_ELEMENT);
    return 1;
}

// The second chance of an indexed read of an array past its length or at a hole whose append
// proof the generated code found stale: renews the proof, and 1 when the read answers undefined.
uint64_t jh_element_lesen(Realm* realm, uint64_t o, uint64_t index, uint64_t* beweis) {
    JsObj* a = val::as_obj(o);
    if (a == nullptr || a->cls != val::CLS_ARRAY || !val::is_smi(index) || val::smi_int(index) < 0) return 0;
    anhang_beweisen(realm, a, beweis);
    return array_hole_undefined(realm, a, uint64_t(val::smi_int(index))) ? 1 : 0;
}

uint64_t jit_adr_kalt() { return adr(&jh_kalt); }
uint64_t jit_adr_element_lesen() { return adr(&jh_element_lesen); }

// An inline allocation that found a class's taken word empty: the next word taken for each of the
// classes a and b (b may be null) that has none, as the runtime's allocation takes it (while a
// paced cycle marks, black, between its steps). 1 when one was taken and both have cells now, so
// the code tries again; else 0, the cold instruction (which collects or takes a marking step
// when one is due). Answering 0 when nothing was taken bounds the retries.
uint64_t jh_zellen(gc::AllocFast* a, gc::AllocFast* b) {
    uint64_t genommen = 0;
    for (gc::AllocFast* c : {a, b}) {
        if (c == nullptr || c->free_bits != 0) continue;
        if (!gc::refill_fast(c)) return 0;
        genommen = 1;
    }
    return genommen;
}
uint64_t jit_adr_zellen() { return adr(&jh_zellen); }

// A regular expression literal whose constant holds the RegExp its first evaluation made: the new
// object on that compiled pattern, as the executor's step makes it. 0 (nothing made) before the
// first evaluation and on a failure, which the cold instruction then takes.
uint64_t jh_regexp(Realm* realm, BcFrame* f, uint64_t imm) {
    if (imm >= gc::vec_len(realm->consts)) return 0;
    const uint64_t held = gc::vec_get(realm->consts, imm);
    if (!regexp::is_regexp(held)) return 0;
    jit_rahmen_fertig(realm, f);
    Result<uint64_t> r = regexp::literal_copy(realm, regexp::regexp_rec(held));
    return r.ok() ? r.value : 0;
}
uint64_t jit_adr_regexp() { return adr(&jh_regexp); }

uint64_t jh_newarr(Realm* realm, BcFrame* f, uint64_t bc, uint64_t cap) {
    const uint64_t b = bc & 0xFF, c = bc >> 8;
    if (b + c > bc::REG_FILE || cap < c) return 0;
    jit_rahmen_fertig(realm, f);
    Result<JsObj*> arr = val::array_new_from(realm, &f->registers[b], c, cap);
    return arr.ok() ? val::as_value(arr.value) : 0;
}
uint64_t jit_adr_newarr() { return adr(&jh_newarr); }
uint64_t jit_adr_weiter_neu() { return adr(&jh_weiter_neu); }
uint64_t jit_adr_wahr() { return adr(&jh_wahr); }
uint64_t jit_adr_kante() { return adr(&jh_kante); }
uint64_t jit_adr_prop() { return adr(&jh_prop_setzen); }
uint64_t jit_adr_ruf() { return adr(&jh_ruf); }
uint64_t jit_adr_budget() { return adr(&jh_ruf_budget); }
uint64_t jit_adr_weiter() { return adr(&jh_rumpf_weiter); }
uint64_t jit_adr_fang() { return adr(&jh_fang); }
uint64_t jit_adr_env() { return adr(&jh_env_setzen); }
uint64_t jit_adr_proto() { return adr(&jh_proto); }
uint64_t jit_adr_zahl_box() { return adr(&jh_zahl_box); }
uint64_t jit_adr_feld() { return adr(&jh_feld); }
uint64_t jit_adr_nativ() { return adr(&jh_nativ); }
uint64_t jit_adr_re_ruf() { return adr(&jh_re_ruf); }
uint64_t jit_adr_neu() { return adr(&jh_neu); }
uint64_t jit_adr_neu_objekt() { return adr(&jh_neu_objekt); }
uint64_t jit_adr_ta_laenge() { return adr(&jh_ta_laenge); }
uint64_t jit_adr_name_lesen() { return adr(&jh_name_lesen); }
uint64_t jit_adr_text_gleich() { return adr(&jh_text_gleich); }
uint64_t jit_adr_text_vergleich() { return adr(&jh_text_vergleich); }
uint64_t jit_adr_instanz() { return adr(&jh_instanz); }
uint64_t jit_adr_in() { return adr(&jh_in); }
uint64_t jit_adr_rest() { return adr(&jh_rest); }
uint64_t jit_adr_itnext() { return adr(&jh_itnext); }
uint64_t jit_adr_verketten() { return adr(&jh_verketten); }
uint64_t jit_adr_eigenschaft() { return adr(&jh_eigenschaft); }
uint64_t jit_adr_name_schreiben() { return adr(&jh_name_schreiben); }
uint64_t jit_adr_element() { return adr(&jh_element); }
uint64_t jit_adr_schluessel() { return adr(&jh_schluessel); }
uint64_t jit_adr_anfuegen() { return adr(&jh_anfuegen); }
uint64_t jit_adr_fwdapply() { return adr(&jh_fwdapply); }
uint64_t jit_adr_ruf_env() { return adr(&jh_ruf_env); }
uint64_t jit_adr_ruf_stopp() { return adr(&jh_ruf_stopp); }

uint64_t jit_springen(uint64_t code, uint64_t a, uint64_t b, uint64_t c) {
    using Fn = uint64_t (*)(uint64_t, uint64_t, uint64_t, const uint64_t*);
    const uint64_t cell[1] = {code};
    return reinterpret_cast<Fn>(code)(a, b, c, cell);
}

}  // namespace interp
