// Inline caches of the bytecode tier and the property accesses the handlers share.
//
// A slot is eight words w0..w7 (bc.h). Name sites: w7 the form (1 a global object property,
// 2 a global environment slot, 3 a slot of a local environment), w6 the global
// declaration count (forms 1, 2) or the local slot + 1 (form 3), w0/w1 the object, w2 its shape
// version, w4/w5 the Prop (form 1; form 2 keeps its slot number in w4), w3 the global-epoch stamp
// or the hit and miss record of the identity form. Property sites: w6 the own table slot + 1,
// w7 the prototype code ((table slot + 1) << 4 | depth), w0..w5 and w3 the identity form; a
// read site of a name key holds the prototype memo in w0..w5 instead: w0/w1 the receiver's
// prototype with bit 1 set, w2 the epoch's low half when it was made, w4/w5 the holder's Prop.
// Store sites keep w6 and, for a store that adds its key, the add form: w4 ((landing table slot
// + 1) << 12) | its distance from the key's home slot << 8 | log2 of the table size << 3 | chain
// depth (IC_ADD_SLOT_SHIFT, interp_bc.h), w0/w1 the receiver's prototype, w2, w3,
// w5 and w7 the low 32 bits of the shape versions of the first four objects of its chain.
// Every slot is emptied after each collection (bc.cpp), so no raw address outlives its record.
#include <bit>
#include <cstring>

#include "js/bytecode/bc_cc.h"
#include "js/front/ast.h"
#include "js/bytecode/interp_bc.h"
#include "js/front/lex.h"
#include "js/value/val.h"

namespace interp {

using bc::BcState;

namespace {

constexpr uint32_t W3_GAVE_UP = 0x80000000u;
constexpr uint32_t MISS_LIMIT = 8;

inline uint32_t lo32(uint64_t v) { return uint32_t(v); }
inline uint64_t pair(const BcState& st, uint32_t slot, uint32_t k) {
    return uint64_t(bc::ic_read(st, slot, k)) | (uint64_t(bc::ic_read(st, slot, k + 1)) << 32);
}
inline void put_pair(BcState& st, uint32_t slot, uint32_t k, uint64_t v) {
    bc::ic_write(st, slot, k, lo32(v));
    bc::ic_write(st, slot, k + 1, uint32_t(v >> 32));
}

// A slot flag word that may be served: initialised (and for a store mutable), not mapped to an
// arguments object element (whose value lives in the arguments object).
inline bool slot_servable(uint64_t flags, uint8_t store) {
    const uint64_t need = store ? (val::BIND_INITIALISED | val::BIND_MUTABLE) : val::BIND_INITIALISED;
    return (flags & (need | BIND_MAPPED)) == need;
}

inline bool global_class_ok(const JsObj* g) {
    uint64_t k = g->cls;
    return k != val::CLS_PROXY && k != val::CLS_ARRAY && k != val::CLS_TYPED_ARRAY && k != val::CLS_ARGUMENTS &&
           k != val::CLS_STRING;
}

// The data Prop of an own map entry (writable for a store), or null.
inline Prop* own_data(const JsObj* o, uint64_t key, uint8_t store, int64_t* table_slot) {
    int64_t s = val::obj_slot_of_key(o, key);
    if (table_slot) *table_slot = s;
    if (s < 0) return nullptr;
    Prop* p = val::obj_prop_at_slot(o, uint64_t(s), key);
    if (p == nullptr || val::prop_is_accessor(p)) return nullptr;
    if (store && !(p->attrs & val::ATTR_WRITABLE)) return nullptr;
    return p;
}

inline void count_hit(BcState& st, uint32_t slot) {
    uint32_t w3 = bc::ic_read(st, slot, 3);
    if ((w3 & 0xFFFF) < 0xFFFF) bc::ic_write(st, slot, 3, w3 + 1);
}

inline void count_miss(BcState& st, uint32_t slot) {
    uint32_t w3 = bc::ic_read(st, slot, 3);
    uint32_t misses = (w3 >> 16) & 0x7FFF;
    if (misses + 1 < MISS_LIMIT) bc::ic_write(st, slot, 3, (w3 & 0x8000FFFFu) | ((misses + 1) << 16));
    else bc::ic_write(st, slot, 3, w3 | W3_GAVE_UP);
}

// A name site's miss, counted once its global forms are emptied: their epoch stamp lies in word 3,
// where the count written over its high half could equal a later epoch's stamp, and the generated
// code's epoch paths prove a stamped slot by word 3 and the global object (word 0) or a slot of
// the global environment below its inline count (word 4) alone. No object is 0 and no such slot
// is 0xFFFFFFFF; a refill writes the form whole again.
inline void count_name_miss(BcState& st, uint32_t slot) {
    put_pair(st, slot, 0, 0);
    put_pair(st, slot, 4, ~uint64_t(0));
    count_miss(st, slot);
}

// The identity form: the object, its shape version and the Prop found on it.
inline void fill_identity(BcState& st, uint32_t slot, JsObj* o, Prop* p) {
    put_pair(st, slot, 0, val::as_value(o));
    bc::ic_write(st, slot, 2, lo32(o->ver));
    put_pair(st, slot, 4, reinterpret_cast<uint64_t>(p));
}

// The prototype memo of a read site whose key the walk has just found as the data Prop p of the
// depth-th object of o's chain: the objects from o's prototype to the holder become watched, so
// that any change of their keys, attributes or prototypes moves the epoch the memo records.
// Bit 1 of the prototype word keeps the memo apart from the identity form, whose object word is
// a plain (aligned) address.
inline void fill_proto_memo(BcState& st, uint32_t slot, JsObj* o, uint32_t depth, Prop* p) {
    bc_proto_memo_fuellen(st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS, o, depth, p);
}

inline Prop* identity_probe(const BcState& st, uint32_t slot, const JsObj* o) {
    if (pair(st, slot, 0) != val::as_value(o) || bc::ic_read(st, slot, 2) != lo32(o->ver)) return nullptr;
    Prop* p = reinterpret_cast<Prop*>(pair(st, slot, 4));
    return p != nullptr && !val::prop_is_accessor(p) ? p : nullptr;
}

}  // namespace

// ---- Global names

namespace {

// The global forms (1 the global object's Prop, 2 a slot of the global environment), once the
// site's chain has led to the global environment.
inline int global_load(Realm* realm, const BcState& st, uint32_t slot, uint32_t form, uint64_t* out) {
    if (bc::ic_read(st, slot, 6) != lo32(realm->global_decls)) return 0;
    if (form == 1) {
        JsObj* g = realm->global;
        if (g == nullptr || pair(st, slot, 0) != val::as_value(g) || bc::ic_read(st, slot, 2) != lo32(g->ver)) return 0;
        const Prop* p = reinterpret_cast<const Prop*>(pair(st, slot, 4));
        if (p == nullptr || val::prop_is_accessor(p)) return 0;
        *out = p->value;
        return 1;
    }
    if (form == 2) {
        val::Env* g = realm->global_env;
        const uint32_t s = bc::ic_read(st, slot, 4);
        if (!slot_servable(val::env_slot_flags(g, s), 0)) return 0;
        *out = val::env_get_slot(g, s);
        return 1;
    }
    return 0;
}

inline int global_store(Realm* realm, const BcState& st, uint32_t slot, uint32_t form, uint64_t value) {
    if (bc::ic_read(st, slot, 6) != lo32(realm->global_decls)) return 0;
    if (form == 1) {
        JsObj* g = realm->global;
        if (g == nullptr || pair(st, slot, 0) != val::as_value(g) || bc::ic_read(st, slot, 2) != lo32(g->ver)) return 0;
        Prop* p = reinterpret_cast<Prop*>(pair(st, slot, 4));
        if (p == nullptr || (p->attrs & (val::ATTR_WRITABLE | val::ATTR_ACCESSOR)) != val::ATTR_WRITABLE) return 0;
        val::prop_set_value(p, value);
        return 1;
    }
    if (form == 2) {
        val::Env* g = realm->global_env;
        const uint32_t s = bc::ic_read(st, slot, 4);
        if (!slot_servable(val::env_slot_flags(g, s), 1)) return 0;
        val::env_set_slot(g, s, value);
        return 1;
    }
    return 0;
}

// Caches the binding key has in the global environment env, which lies `depth` environments
// above the site's own.
void fill_global(Realm* realm, BcState& st, uint32_t slot, val::Env* env, uint64_t key, uint8_t store, uint32_t depth) {
    uint32_t form = 0;
    const int64_t s = val::env_lookup(env, key);
    if (s >= 0) {
        if (slot_servable(val::env_slot_flags(env, uint64_t(s)), store) && s < 0x7FFFFFFF) {
            form = 2;
            put_pair(st, slot, 0, 0);
            bc::ic_write(st, slot, 4, uint32_t(s));
            bc::ic_write(st, slot, 5, 0);
        }
    } else {
        JsObj* g = realm->global;
        if (g != nullptr && env->object == g && global_class_ok(g)) {
            Prop* p = own_data(g, key, store, nullptr);
            if (p != nullptr) {
                form = 1;
                fill_identity(st, slot, g, p);
            }
        }
    }
    bc::ic_write(st, slot, 6, lo32(realm->global_decls));
    bc::ic_write(st, slot, 7, form ? form | depth << 8 : 0);
    bc::ic_write(st, slot, 3, form ? lo32((val::glob_epoch() << 1) | (form == 1 ? 1 : 0)) : 0);
}

}  // namespace

// The form alone decides: a site filled from inside functions keeps its depth beside it, and the
// caller has already proved the way to the global environment.
int bc_global_load(Realm* realm, BcState& st, uint32_t slot, uint64_t* out) {
    return global_load(realm, st, slot, bc_name_form(bc::ic_read(st, slot, 7)), out);
}

int bc_global_store(Realm* realm, BcState& st, uint32_t slot, uint64_t value) {
    return global_store(realm, st, slot, bc_name_form(bc::ic_read(st, slot, 7)), value);
}

namespace {

inline uint32_t env_slot_count(const val::Env* e) {
    const uint64_t n = val::env_slots_used(e);
    return n < 0xFFFFFFFFu ? uint32_t(n) : 0xFFFFFFFFu;
}

// The rest of skip_for_site's way from e, `at` environments above the site's own and the first
// whose key bits do not clear the key: the first SKIP_MEMO_SITE such environments are proved by
// the site's memo when they have not grown since their lookup, any other by a lookup. A way
// proved to its end is remembered whole in the site's pass memo, its environments watched from
// then on.
__attribute__((noinline)) val::Env* skip_rest(Realm* realm, BcState& st, uint32_t slot, val::Env* e, uint32_t at,
                                              uint32_t depth, uint64_t key) {
    const uint64_t bit = val::env_key_bit(key);
    val::Env* const from = e;
    uint32_t big = 0;
    for (uint32_t i = at; i < depth; i++) {
        if (bc_env_bindet_objekt(e)) return nullptr;
        if ((e->key_bits & bit) != 0) {
            if (big < bc::SKIP_MEMO_SITE) {
                bc::BcSkipMemo& m = st.skip_memo[(uint64_t(slot) * bc::SKIP_MEMO_SITE + big++) % bc::SKIP_MEMO_SIZE];
                const uint32_t n = env_slot_count(e);
                if (m.env != reinterpret_cast<uint64_t>(e) || m.slot != slot + 1 || m.count != n) {
                    if (val::env_lookup(e, key) >= 0) return nullptr;
                    m = bc::BcSkipMemo{reinterpret_cast<uint64_t>(e), slot + 1, n};
                }
            } else if (val::env_lookup(e, key) >= 0) {
                return nullptr;
            }
        }
        e = e->parent;
        if (e == nullptr) return nullptr;
    }
    for (val::Env* w = from; w != e; w = w->parent) w->watched = 1;
    st.pass_memo[slot % bc::PASS_MEMO_SIZE] = bc::BcPassMemo{reinterpret_cast<uint64_t>(from), reinterpret_cast<uint64_t>(e),
                                                             slot + 1, at | depth << 16, realm->watched_decls,
                                                             gc::heap.collections};
    return e;
}

// bc_env_skip for the site of cache slot `slot`: environments whose key bits clear the key are
// passed at once; from the first that they do not clear, the site's pass memo answers while it
// holds, and skip_rest proves the way otherwise.
inline val::Env* skip_for_site(Realm* realm, BcState& st, uint32_t slot, val::Env* e, uint32_t depth, uint64_t key) {
    const uint64_t bit = val::env_key_bit(key);
    for (uint32_t i = 0; i < depth; i++) {
        if (bc_env_bindet_objekt(e)) return nullptr;
        if ((e->key_bits & bit) != 0) {
            if (val::Env* to = bc_pass_memo_hit(st, realm, slot, e, i, depth)) return to;
            return skip_rest(realm, st, slot, e, i, depth, key);
        }
        e = e->parent;
        if (e == nullptr) return nullptr;
    }
    return e;
}

}  // namespace

int bc_name_load(Realm* realm, BcState& st, uint32_t slot, val::Env* env, uint64_t key, uint64_t* out) {
    // The slot's words read in place: a slot lies wholly inside ic_words or not at all.
    if ((uint64_t(slot) + 1) * bc::IC_WORDS > st.ic_words.len || env == nullptr) return 0;
    const uint32_t* w = st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS;
    const uint32_t w7 = w[7];
    const uint32_t form = bc_name_form(w7), depth = bc_name_depth(w7);
    if (form == 0) return 0;
    val::Env* e = depth != 0 ? skip_for_site(realm, st, slot, env, depth, key) : env;
    if (e == nullptr) return 0;
    if (form == 3) {
        const int64_t s = bc_env_slot_hit(e, w[6] - 1, key, val::BIND_INITIALISED | BIND_MAPPED, val::BIND_INITIALISED);
        if (s < 0) return 0;
        *out = val::env_get_slot(e, uint64_t(s));
        return 1;
    }
    if (e != realm->global_env || w[6] != lo32(realm->global_decls)) return 0;
    if (form == 1) {
        const JsObj* g = realm->global;
        const uint64_t held = uint64_t(w[0]) | (uint64_t(w[1]) << 32);
        if (g == nullptr || held != val::as_value(g) || w[2] != lo32(g->ver)) return 0;
        const Prop* p = reinterpret_cast<const Prop*>(uint64_t(w[4]) | (uint64_t(w[5]) << 32));
        if (p == nullptr || val::prop_is_accessor(p)) return 0;
        *out = p->value;
        return 1;
    }
    return global_load(realm, st, slot, form, out);
}

int bc_name_store(Realm* realm, BcState& st, uint32_t slot, val::Env* env, uint64_t key, uint64_t value) {
    const uint32_t w7 = bc::ic_read(st, slot, 7);
    const uint32_t form = bc_name_form(w7), depth = bc_name_depth(w7);
    if (form == 0 || env == nullptr) return 0;
    val::Env* e = depth != 0 ? skip_for_site(realm, st, slot, env, depth, key) : env;
    if (e == nullptr) return 0;
    if (form == 3) {
        constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
        const int64_t s = bc_env_slot_hit(e, bc::ic_read(st, slot, 6) - 1, key, need | BIND_MAPPED, need);
        if (s < 0) return 0;
        val::env_set_slot(e, uint64_t(s), value);
        return 1;
    }
    if (e != realm->global_env) return 0;
    return global_store(realm, st, slot, form, value);
}

void bc_name_ic_fuellen(Realm* realm, BcState& st, uint32_t insn, val::Env* env, uint64_t key, uint8_t store) {
    const uint32_t slot = bc::bc_ic_of(st, insn);
    if (slot == bc::NO_IC || env == nullptr) return;
    fill_global(realm, st, slot, env, key, store, 0);
}

namespace {

// A name site whose name was found in the site's own environment becomes that slot's ldslot or
// stslot: the slot's key is proved on every run and a miss takes the full lookup, so the form
// answers as the name's would, without the cache's words. A var initialiser's store (flag set)
// keeps its own form, whose strictness differs. Inline slots only: a slot past them is read
// faster through the cache's translated form than through the slot's.
void to_slot_op(BcState& st, uint32_t insn, uint32_t s) {
    if (s >= val::ENV_INLINE || uint64_t(insn) + 1 >= st.code.len) return;
    uint32_t& word = st.code.ptr[insn];
    const uint32_t op = bc::bc_op(word);
    if (op == bc::OP_LDNAME) {
        word = bc::bc_insn_word(bc::OP_LDSLOT, (word >> 8) & 0xFF, s, 0);
    } else if (op == bc::OP_STNAME && bc::bc_st_flag(word >> 24) == 0) {
        word = bc::bc_insn_word(bc::OP_STSLOT, s, (word >> 16) & 0xFF, 0);
    }
}

}  // namespace

// Caches where a name of a site outside the global environment resolved: a slot of its own
// environment or of one up to NAME_DEPTH_LIMIT above it, or the global environment reached
// through plain declarative environments only.
void bc_name_ic_oertlich(Realm* realm, BcState& st, uint32_t insn, val::Env* env, uint64_t key, uint8_t store) {
    const uint32_t slot = bc::bc_ic_of(st, insn);
    if (slot == bc::NO_IC) return;
    val::Env* e = env;
    for (uint32_t depth = 0; depth <= NAME_DEPTH_LIMIT && e != nullptr; depth++, e = e->parent) {
        if (e == realm->global_env) {
            if (depth != 0) fill_global(realm, st, slot, e, key, store, depth);
            return;
        }
        if (bc_env_bindet_objekt(e)) return;
        const int64_t s = val::env_lookup(e, key);
        if (s < 0) continue;
        if (s >= 0x7FFFFFFF || val::env_key_at(e, uint64_t(s)) != key) return;
        if (!slot_servable(val::env_slot_flags(e, uint64_t(s)), store)) return;
        bc::ic_write(st, slot, 6, uint32_t(s) + 1);
        bc::ic_write(st, slot, 7, 3 | depth << 8);
        if (depth == 0) to_slot_op(st, insn, uint32_t(s));
        return;
    }
}

namespace {

// Where a name read resolved, for the bytecode statistics: at most 64 environments up.
void count_where(val::Env* env, uint64_t key) {
    uint32_t depth = 0;
    for (val::Env* e = env; e != nullptr && depth < 64; e = e->parent, depth++) {
        if (val::env_lookup(e, key) >= 0) {
            bc::c060_zaehl_wo(e->kind == val::ENV_GLOBAL ? 0 : 1, depth, 0);
            return;
        }
        if (e->object != nullptr) {
            bc::c060_zaehl_wo(0, depth, 0);
            return;
        }
    }
}

}  // namespace

Result<uint64_t> bc_ldname_ic(Realm* realm, BcState& st, uint32_t insn, val::Env* env, uint64_t key) {
    const uint32_t slot = bc::bc_ic_of(st, insn);
    const bool mess = bc::c056_mess_ist() != 0;
    // The binding-object form serves only the global object: a with object's names depend on
    // its @@unscopables as well, which no shape version covers.
    const bool binding_obj = env != nullptr && env->object != nullptr && env->kind == val::ENV_GLOBAL &&
                             val::env_lookup(env, key) < 0;
    uint32_t reason = slot == bc::NO_IC ? 0 : binding_obj ? 2 : 1;
    if (slot != bc::NO_IC && binding_obj) {
        Result<uint8_t> s = storage_sync(realm, env->object);
        if (!s.ok()) return {s.status, val::realm_undefined(realm)};
        Prop* p = identity_probe(st, slot, env->object);
        if (p != nullptr) {
            // The realm's own global environment refills the site, so that a declaration made
            // since (which moved the count the executor's probe checks) costs one miss only.
            if (env == realm->global_env) bc_name_ic_fuellen(realm, st, insn, env, key, 0);
            else count_hit(st, slot);
            if (mess) bc::c056_zaehl_ic(1);
            return {STATUS_OK, p->value};
        }
    }
    if (mess) {
        bc::c056_zaehl_ic(0);
        bc::c056_zaehl_ic_grund(reason);
        count_where(env, key);
    }
    Result<uint64_t> v = lookup_value(realm, env, key);
    if (!v.ok() || abrupt(realm) || slot == bc::NO_IC) return v;
    if (env == realm->global_env) {
        bc_name_ic_fuellen(realm, st, insn, env, key, 0);
        return v;
    }
    if (bc::ic_read(st, slot, 3) & W3_GAVE_UP) return v;
    if (binding_obj && env->object->cls != val::CLS_PROXY) {
        Prop* p = own_data(env->object, key, 0, nullptr);
        if (p != nullptr) {
            fill_identity(st, slot, env->object, p);
            return v;
        }
    }
    count_name_miss(st, slot);
    return v;
}

// ---- Properties

namespace {

// How many slots of a key's probe run the second chance looks at.
constexpr uint64_t NEAR_SLOTS = 4;

// The table slot of a Prop in o's table.
inline uint64_t slot_of_prop(const JsObj* o, const Prop* p) {
    return uint64_t(reinterpret_cast<const uint64_t*>(p) - 1 - val::prop_slots(o->props)) / val::PROP_SLOT_WORDS;
}

// The holder's data Prop near the key's home slot, whose table slot becomes the site's prototype
// code (code_word given). Out of line, so that the walk keeps its few registers.
__attribute__((noinline)) Prop* proto_near(const JsObj* o, uint64_t key, uint32_t depth, uint32_t* code_word) {
    Prop* p = bc_prop_near_home(o, key);
    if (p == nullptr || val::prop_is_accessor(p)) return nullptr;
    const uint64_t at = slot_of_prop(o, p);
    if (code_word != nullptr && at < 0x7FFFFF0) *code_word = (uint32_t(at + 1) << 4) | depth;
    return p;
}

// The holder's data property for the key at the slot the code names, or near its home slot.
inline Prop* holder_prop(JsObj* o, uint32_t code, uint64_t key, uint32_t* code_word) {
    Prop* p = val::obj_prop_at_slot(o, (code >> 4) - 1, key);
    if (p == nullptr) return proto_near(o, key, code & 15, code_word);
    return !val::prop_is_accessor(p) ? p : nullptr;
}

// The walk of a prototype hit: each object up to the holder without the key, each prototype fit
// for the cache (`weit`: by the wide test of name read sites), the holder's slot still the key's
// or one near its home slot (proto_near).
template <bool weit>
__attribute__((noinline)) Prop* proto_walk(JsObj* obj, uint32_t code, uint64_t key, uint32_t* code_word) {
    JsObj* o = obj;
    for (uint32_t left = code & 15; left != 0; left--) {
        if (!val::obj_ohne_key(o, key)) return nullptr;
        JsObj* p = o->proto;
        if (weit ? !bc_name_map_complete(p) : !val::obj_ic_tauglich(p)) return nullptr;
        o = p;
    }
    return holder_prop(o, code, key, code_word);
}

// proto_walk while every object passed has the key's bit clear, which proves its absence without
// the map's probe: the walk then calls nothing and keeps no registers. A set bit starts the full
// walk over.
template <bool weit>
inline Prop* proto_treffer(JsObj* obj, uint32_t code, uint64_t key, uint32_t* code_word) {
    if (code < 16) return nullptr;
    const uint32_t bit = val::prop_key_bit(key), eigen = val::prop_own_bit(key);
    JsObj* o = obj;
    for (uint32_t left = code & 15; left != 0; left--) {
        if (val::is_lazy_fn(o)) return nullptr;
        const val::PropTable* m = o->props;
        if ((o->own_seen & eigen) != 0 && m != nullptr && (m->keys_seen & bit) != 0)
            return proto_walk<weit>(obj, code, key, code_word);
        JsObj* p = o->proto;
        if (weit ? !bc_name_map_complete(p) : !val::obj_ic_tauglich(p)) return nullptr;
        o = p;
    }
    return holder_prop(o, code, key, code_word);
}

}  // namespace

Prop* bc_prop_near_home(const JsObj* o, uint64_t key) {
    if (val::is_lazy_fn(o)) return nullptr;
    const val::PropTable* m = o->props;
    if (m == nullptr || !(m->keys_seen & val::prop_key_bit(key))) return nullptr;
    const uint64_t mask = uint64_t(m->cap) - 1;
    uint64_t* t = const_cast<uint64_t*>(val::prop_slots(m));
    uint64_t i = val::prop_map_home(key, m->cap);
    const uint64_t n = m->cap < NEAR_SLOTS ? m->cap : NEAR_SLOTS;
    for (uint64_t j = 0; j < n; j++, i = (i + 1) & mask) {
        uint64_t* e = t + val::PROP_SLOT_WORDS * i;
        if (e[0] == key) return val::prop_of_slot(e);
        if (e[0] == val::KEY_EMPTY) return nullptr;
    }
    return nullptr;
}

Prop* bc_prop_beside_slot(const JsObj* o, uint64_t slot, uint64_t key, uint32_t* w6) {
    if (val::is_lazy_fn(o)) return nullptr;
    const val::PropTable* m = o->props;
    if (!m) return nullptr;
    uint64_t* t = const_cast<uint64_t*>(val::prop_slots(m));
    if (m->cap == val::PROP_MAP_FIRST || m->cap == val::PROP_FULL_CAP) {
        // A table this small may hold a key in every slot, so a colliding key can sit several
        // slots from where another object of its kind keeps it: its few key words answer outright.
        static_assert(val::PROP_MAP_FIRST == 4 && val::PROP_FULL_CAP == 8, "tables of 4 and 8 slots");
        // The hit's slot becomes the site's, so that a run of receivers of that layout hits at once.
        const uint64_t n = m->cap;
        uint64_t at = 0;
        if (t[val::PROP_SLOT_WORDS] == key) at = 1;
        else if (t[2 * val::PROP_SLOT_WORDS] == key) at = 2;
        else if (t[3 * val::PROP_SLOT_WORDS] == key) at = 3;
        else if (n == val::PROP_MAP_FIRST) return nullptr;
        else if (t[4 * val::PROP_SLOT_WORDS] == key) at = 4;
        else if (t[5 * val::PROP_SLOT_WORDS] == key) at = 5;
        else if (t[6 * val::PROP_SLOT_WORDS] == key) at = 6;
        else if (t[7 * val::PROP_SLOT_WORDS] == key) at = 7;
        else return nullptr;
        *w6 = uint32_t(at) + 1;
        return val::prop_of_slot(t + val::PROP_SLOT_WORDS * at);
    }
    if ((slot >> 32) != 0 || uint32_t(slot) >= m->cap) return nullptr;
    uint64_t* e = t + val::PROP_SLOT_WORDS * slot;
    if (uint32_t(slot) + 1 < m->cap && e[val::PROP_SLOT_WORDS] == key) return val::prop_of_slot(e + val::PROP_SLOT_WORDS);
    if (slot != 0 && *(e - val::PROP_SLOT_WORDS) == key) return val::prop_of_slot(e - val::PROP_SLOT_WORDS);
    return nullptr;
}

Prop* bc_own_near(BcState& st, uint32_t slot, const JsObj* o, uint64_t key) {
    Prop* p = bc_prop_near_home(o, key);
    if (p != nullptr) {
        const uint64_t at = slot_of_prop(o, p);
        if (at < 0x7FFFFFF0) bc::ic_write(st, slot, 6, uint32_t(at) + 1);
    }
    return p;
}

namespace {

// Out of line and answering p, so that the walk's hit path keeps no registers across a call.
__attribute__((noinline)) Prop* memo_renew(uint32_t* w, JsObj* obj, uint32_t depth, Prop* p) {
    bc_proto_memo_fuellen(w, obj, depth, p);
    return p;
}

}  // namespace

namespace {

// Watches the depth objects from o's prototype up, as a prototype memo over them needs.
inline void watch_chain(JsObj* o, uint32_t depth) {
    for (uint32_t i = 0; i < depth; i++) {
        o = o->proto;
        o->flags |= val::OBJ_WATCHED;
    }
}

__attribute__((noinline)) void proto_memo_fill(bc::BcProtoMemo& e, JsObj* obj, uint64_t key, uint32_t depth, Prop* p) {
    watch_chain(obj, depth);
    e = bc::BcProtoMemo{reinterpret_cast<uint64_t>(obj->proto), key, reinterpret_cast<uint64_t>(p), val::glob_epoch(),
                        gc::heap.collections};
}

// The walk past the state's memo (held: the memo holds obj's prototype and the key, only obj's
// own lack left to prove), filling it on a hit. Out of line, so that a memo hit saves no registers.
__attribute__((noinline)) Prop* walk_memo_slow(bc::BcProtoMemo& e, bool held, JsObj* obj, uint32_t code, uint64_t key,
                                               uint32_t* w) {
    if (held && val::prop_map_lacks(obj->props, key)) return reinterpret_cast<Prop*>(e.prop);
    Prop* p = proto_treffer<true>(obj, code, key, w + 7);
    if (p == nullptr) return p;
    if ((code & 15) != 0) proto_memo_fill(e, obj, key, code & 15, p);
    if (w[2] == lo32(val::glob_epoch())) return p;
    return memo_renew(w, obj, code & 15, p);
}

}  // namespace

Prop* bc_proto_walk_memo(BcState& st, JsObj* obj, uint32_t code, uint64_t key, uint32_t* w) {
    const uint64_t proto = reinterpret_cast<uint64_t>(obj->proto);
    bc::BcProtoMemo& e = st.proto_memo[bc::proto_memo_index(proto, key)];
    const bool held = e.proto == proto && e.key == key && e.epoch == val::glob_epoch() &&
                      e.gcs == gc::heap.collections && proto != 0;
    const val::PropTable* m = obj->props;
    if (held && ((obj->own_seen & val::prop_own_bit(key)) == 0 || m == nullptr ||
                 (m->keys_seen & val::prop_key_bit(key)) == 0))
        return reinterpret_cast<Prop*>(e.prop);
    return walk_memo_slow(e, held && m != nullptr, obj, code, key, w);
}

void bc_proto_memo_fuellen(uint32_t* w, JsObj* o, uint32_t depth, Prop* p) {
    if (depth == 0) return;
    JsObj* c = o;
    for (uint32_t i = 0; i < depth; i++) {
        c = c->proto;
        c->flags |= val::OBJ_WATCHED;
    }
    const uint64_t held = reinterpret_cast<uint64_t>(o->proto) | 2, prop = reinterpret_cast<uint64_t>(p);
    std::memcpy(w, &held, 8);
    w[2] = lo32(val::glob_epoch());
    std::memcpy(w + 4, &prop, 8);
}

Prop* bc_proto_treffer(JsObj* obj, uint32_t code, uint64_t key) { return proto_treffer<false>(obj, code, key, nullptr); }

Prop* bc_proto_treffer_weit(JsObj* obj, uint32_t code, uint64_t key, uint32_t* code_word) {
    return proto_treffer<true>(obj, code, key, code_word);
}

void bc_platz_ic_fuellen(BcState& st, uint32_t insn, uint64_t obj, uint64_t key, uint8_t store, uint8_t wide) {
    JsObj* o = val::as_obj(obj);
    const uint32_t slot = bc::bc_ic_of(st, insn);
    wide = wide && !store;
    if (slot == bc::NO_IC ||
        !(wide ? bc_name_map_complete(o) : store ? bc_own_ic_tauglich(o) : val::obj_ic_tauglich(o)))
        return;
    int64_t s = -1;
    Prop* p = own_data(o, key, store, &s);
    if (s >= 0) {
        // The own probe takes only plain receivers and RegExps, and for a read of a name but
        // "length" built-in functions too (their methods, String.fromCharCode).
        if (p != nullptr && s < 0x7FFFFFF0 && (bc_own_ic_tauglich(o) || (wide && o->cls == val::CLS_NATIVE)))
            bc::ic_write(st, slot, 6, uint32_t(s) + 1);
        return;
    }
    if (store) return;
    JsObj* cur = o;
    for (uint32_t depth = 1; depth <= 4; depth++) {
        cur = cur->proto;
        if (!(wide ? bc_name_map_complete(cur) : val::obj_ic_tauglich(cur))) return;
        int64_t ps = -1;
        Prop* pp = own_data(cur, key, 0, &ps);
        if (ps >= 0) {
            if (pp != nullptr && ps < 0x7FFFFF0) {
                bc::ic_write(st, slot, 7, (uint32_t(ps + 1) << 4) | depth);
                if (wide) fill_proto_memo(st, slot, o, depth, pp);
            }
            return;
        }
    }
}

// ---- Stores that add a property
//
// The add form proves what ECMA-262 OrdinarySet would find: the receiver lacks the key, and its
// chain holds no setter and no read-only property for it. The chain is proved by the shape
// versions of its objects up to its end or to the first that has the key as a writable data
// property (every put, delete, redefinition, freeze and prototype change advances a version);
// the receiver's absence by the probe path from the key's home slot to the landing slot, which
// is where the map's own put would place it.

namespace {

constexpr uint32_t ADD_DEPTH = IC_ADD_DEPTH;
constexpr const uint32_t* ADD_VER_WORD = IC_ADD_VER_WORD;
constexpr uint64_t ADD_CAP_LIMIT = uint64_t(1) << (31 - IC_ADD_SLOT_SHIFT);  // the landing slot + 1 fits its bits

inline bool add_receiver_ok(const Realm* realm, const JsObj* o) { return bc_add_receiver_ok(realm, o); }

inline bool add_path_ok(const val::PropTable* m, uint64_t home, uint64_t s, uint64_t key) {
    return bc_add_path_ok(m, home, s, key);
}

}  // namespace

namespace {

// The add of one form (words w): 1 when it proved and made it, else nothing changed.
[[gnu::always_inline]] inline Result<uint8_t> add_by_form(Realm* realm, const uint32_t* w, JsObj* o, uint64_t key,
                                                        uint64_t value) {
    const uint32_t w4 = w[4];
    if (w4 < 256) return {STATUS_OK, 0};
    if (o != nullptr && !val::is_lazy_fn(o) && o->props != nullptr)
        return {STATUS_OK, uint8_t(bc_add_in_table(realm, w, o, key, value) ? 1 : 0)};
    // An empty map (add_receiver_ok excludes lazy function objects: they carry OBJ_NO_IC).
    if (!add_receiver_ok(realm, o) || val::as_value(o->proto) != (uint64_t(w[0]) | (uint64_t(w[1]) << 32)))
        return {STATUS_OK, 0};
    const JsObj* c = o->proto;
    for (uint32_t i = 0, depth = w4 & 7; i < depth; i++, c = c->proto)
        if (c == nullptr || lo32(c->ver) != w[ADD_VER_WORD[i]]) return {STATUS_OK, 0};
    const uint64_t s = (w4 >> IC_ADD_SLOT_SHIFT) - 1, cap = uint64_t(1) << ((w4 >> 3) & 31);
    const uint64_t home = val::prop_map_home(key, cap);
    // The first key of an empty map lands at its home slot of the first table, past the header
    // in slot 0.
    if (cap != val::PROP_MAP_FIRST || s != (home == 0 ? 1 : home)) return {STATUS_OK, 0};
    Result<bool> r = val::obj_add_at(o, key, s, value);
    return {r.status, uint8_t(r.ok() && r.value ? 1 : 0)};
}

// The slot of slot's site whose add form is to hold the one for receivers of prototype proto:
// the site's own while it holds none or one for proto, else a further slot holding one for
// proto, else an empty one, else the last.
uint32_t add_way_for(BcState& st, uint32_t slot, uint64_t proto) {
    auto proto_of = [&](uint32_t sl) { return uint64_t(bc::ic_read(st, sl, 0)) | uint64_t(bc::ic_read(st, sl, 1)) << 32; };
    if (bc::ic_read(st, slot, 4) < 256 || proto_of(slot) == proto) return slot;
    const uint32_t more = bc::ic_add_ways(st, slot);
    if (more == bc::NO_IC) return slot;
    for (uint32_t i = 0; i + 1 < bc::ADD_WAYS; i++)
        if (bc::ic_read(st, more + i, 4) >= 256 && proto_of(more + i) == proto) return more + i;
    for (uint32_t i = 0; i + 1 < bc::ADD_WAYS; i++)
        if (bc::ic_read(st, more + i, 4) < 256) return more + i;
    return more + bc::ADD_WAYS - 2;
}

}  // namespace

Result<uint8_t> bc_add_probe(Realm* realm, BcState& st, uint32_t slot, uint64_t obj, uint64_t key, uint64_t value) {
    // The slot's words read in place, checked once: the probe runs on every add.
    const uint64_t base = uint64_t(slot) * bc::IC_WORDS;
    if (base + bc::IC_WORDS > st.ic_words.len) return {STATUS_OK, 0};
    JsObj* o = val::as_obj(obj);
    Result<uint8_t> r = add_by_form(realm, st.ic_words.ptr + base, o, key, value);
    if (!r.ok() || r.value) return r;
    const uint32_t more = bc::ic_add_ways_of(st, slot);
    if (more == bc::NO_IC || (uint64_t(more) + bc::ADD_WAYS - 1) * bc::IC_WORDS > st.ic_words.len) return r;
    for (uint32_t i = 0; i + 1 < bc::ADD_WAYS; i++) {
        r = add_by_form(realm, st.ic_words.ptr + uint64_t(more + i) * bc::IC_WORDS, o, key, value);
        if (!r.ok() || r.value) return r;
    }
    return r;
}

void bc_add_ic_fuellen(Realm* realm, BcState& st, uint32_t insn, uint64_t obj, uint64_t key) {
    const uint32_t slot = bc::bc_ic_of(st, insn);
    JsObj* o = val::as_obj(obj);
    if (slot == bc::NO_IC || !add_receiver_ok(realm, o)) return;
    const val::PropTable* m = o->props;
    if (m == nullptr || m->cap == 0 || m->cap > ADD_CAP_LIMIT) return;
    const uint64_t mask = m->cap - 1, home = val::prop_map_home(key, m->cap);
    const uint64_t* t = val::prop_slots(m);
    uint64_t s = home;
    for (uint64_t n = 0; t[val::PROP_SLOT_WORDS * s] != key; n++, s = (s + 1) & mask)
        if (n >= m->cap || t[val::PROP_SLOT_WORDS * s] == val::KEY_EMPTY) return;
    const Prop* p = val::prop_of_slot(const_cast<uint64_t*>(t) + val::PROP_SLOT_WORDS * s);
    constexpr uint64_t plain = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    const uint64_t dist = (s - home) & mask;
    if (p == nullptr || p->attrs != plain || dist > IC_ADD_DIST_MAX || !add_path_ok(m, home, s, key)) return;
    uint32_t vers[ADD_DEPTH] = {0, 0, 0, 0};
    uint32_t depth = 0;
    for (JsObj* c = o->proto; c != nullptr; c = c->proto) {
        if (depth == ADD_DEPTH || !val::obj_ic_tauglich(c)) return;
        vers[depth++] = lo32(c->ver);
        if (val::obj_ohne_key(c, key)) continue;
        const Prop* cp = val::obj_get_own(c, key);
        if (cp == nullptr || (cp->attrs & (val::ATTR_WRITABLE | val::ATTR_ACCESSOR)) != val::ATTR_WRITABLE) return;
        break;  // a writable data property up the chain: the store adds to the receiver all the same
    }
    const uint32_t way = add_way_for(st, slot, val::as_value(o->proto));
    put_pair(st, way, 0, val::as_value(o->proto));
    for (uint32_t i = 0; i < ADD_DEPTH; i++) bc::ic_write(st, way, ADD_VER_WORD[i], vers[i]);
    bc::ic_write(st, way, 4,
                 (uint32_t(s + 1) << IC_ADD_SLOT_SHIFT) | uint32_t(dist) << 8 | uint32_t(std::countr_zero(m->cap)) << 3 | depth);
}

Result<uint64_t> bc_getp_ic(Realm* realm, BcState& st, uint32_t insn, uint64_t obj, uint64_t key) {
    const uint32_t slot = bc::bc_ic_of(st, insn);
    JsObj* o = val::as_obj(obj);
    if (slot != bc::NO_IC && o != nullptr) {
        Prop* p = identity_probe(st, slot, o);
        if (p != nullptr) {
            count_hit(st, slot);
            return {STATUS_OK, p->value};
        }
    }
    Result<uint64_t> v = bc_member_get(realm, obj, key, bc::bc_node_at(st, insn));
    if (!v.ok() || abrupt(realm)) return v;
    // The key of a read site is a name; "length" is an array's own without an entry.
    bc_platz_ic_fuellen(st, insn, obj, key, 0, key != gc::vec_get(realm->name_keys, lex::ID_LENGTH) - 1);
    if (slot != bc::NO_IC && !(bc::ic_read(st, slot, 3) & W3_GAVE_UP)) {
        Prop* p = o != nullptr && o->cls != val::CLS_PROXY && !val::is_lazy_fn(o) ? own_data(o, key, 0, nullptr) : nullptr;
        if (p != nullptr) fill_identity(st, slot, o, p);
        else count_miss(st, slot);
    }
    return v;
}

Result<uint64_t> bc_member_get(Realm* realm, uint64_t v, uint64_t key, uint32_t member) {
    if (!val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL) return bc_nullish_read(realm, key, member);
    return get_prop(realm, v, key);
}

Result<uint64_t> bc_nullish_read(Realm* realm, uint64_t key, uint32_t member) {
    const uint64_t undef = val::realm_undefined(realm);
    // With the read's Member node, the tree evaluator's message, which names the base.
    const AstStore& ast = *realm->ast;
    if (member != 0 && member < ast::ast_count(ast) && ast::ast_kind(ast, member) == ast::MEMBER)
        return throw_read_error(realm, member, key);
    Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("Cannot read a property '"), 24);
    if (!s.ok()) return {s.status, undef};
    uint64_t name = val::key_name_str(realm, key);
    if (val::is_string(name) && val::str_append(s.value, name) != STATUS_OK) return {STATUS_NO_MEMORY, undef};
    const char* tail = "' of undefined or null";
    for (uint32_t i = 0; tail[i]; i++)
        if (val::str_push(s.value, uint8_t(tail[i])) != STATUS_OK) return {STATUS_NO_MEMORY, undef};
    Result<uint64_t> e = make_error_str(realm, ERR_TYPE, val::as_value(s.value));
    if (!e.ok()) return {e.status, undef};
    throw_value(realm, e.value);
    return {STATUS_OK, undef};
}

Result<uint64_t> bc_index_get(Realm* realm, uint64_t v, uint64_t key_v, uint32_t member) {
    JsObj* arr = val::as_obj(v);
    if (arr != nullptr && arr->cls == val::CLS_ARRAY) {
        int64_t i = -1;
        if (val::is_smi(key_v)) {
            i = val::smi_int(key_v);
        } else if (val::is_number(key_v)) {
            double d = val::num_value(key_v);
            if (d >= 0 && d < 4294967295.0 && double(int64_t(d)) == d) i = int64_t(d);
        }
        if (i >= 0 && uint64_t(i) < arr->length) {
            uint64_t e = val::elems_get(realm, arr, uint64_t(i));
            if (!val::is_gap(e)) return {STATUS_OK, e};
        }
        if (i >= 0 && array_hole_undefined(realm, arr, uint64_t(i))) return {STATUS_OK, val::realm_undefined(realm)};
    } else if (arr != nullptr && arr->cls == val::CLS_TYPED_ARRAY && val::is_smi(key_v) && val::smi_int(key_v) >= 0 &&
               uint64_t(val::smi_int(key_v)) < arr->length) {
        // As the tree executor does: an element in range reads through the typed-array hook.
        const TaGetHook* h = realm->ctx->ta_get_hook;
        uint8_t handled = 0;
        return h->code(realm, arr, uint64_t(val::smi_int(key_v)), &handled, h);
    } else if (arr == nullptr && val::is_smi(key_v) && val::is_string(v) && val::smi_int(key_v) >= 0 &&
               uint64_t(val::smi_int(key_v)) < val::str_len(v)) {
        // A code unit of a string: the realm's shared one-unit string, as the loop's own path gives.
        const Result<val::JsStr*> u = val::str_of_unit(realm, val::str_at(v, uint64_t(val::smi_int(key_v))));
        return {u.status, u.ok() ? val::as_value(u.value) : val::realm_undefined(realm)};
    }
    // A nullish base fails before an object key is converted (ECMA-262 GetValue: ToObject of
    // the base comes first); a primitive key converts without running code and names the read.
    const bool nullish = !val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL;
    if (nullish && val::is_object(key_v)) return bc_nullish_read(realm, 0, member);
    Result<uint64_t> k = to_property_key(realm, key_v);
    if (!k.ok() || abrupt(realm)) return {k.status, val::realm_undefined(realm)};
    if (nullish) return bc_nullish_read(realm, k.value, member);
    return get_prop(realm, v, k.value);
}

Result<uint8_t> bc_index_set(Realm* realm, uint64_t obj, uint64_t key_v, uint64_t value, uint8_t throw_flag) {
    // An integer index of a typed array writes through its hook, which ignores one out of range.
    JsObj* o = val::as_obj(obj);
    if (o != nullptr && o->cls == val::CLS_TYPED_ARRAY && val::is_smi(key_v) && val::smi_int(key_v) >= 0) {
        const TaSetHook* h = realm->ctx->ta_set_hook;
        return h->code(realm, o, uint64_t(val::smi_int(key_v)), value, h);
    }
    if (o != nullptr && o->cls == val::CLS_ARRAY && val::is_smi(key_v) && val::smi_int(key_v) >= 0) {
        // Appends and writes into holes without making the index's key.
        Result<uint8_t> w = array_write(realm, o, uint64_t(val::smi_int(key_v)), value);
        if (!w.ok() || w.value) return w;
    }
    // A nullish base throws before the key is converted (ECMA-262 PutValue).
    if (!val::is_smi(obj) && val::val_tag(obj) <= val::TAG_NULL) return set_prop(realm, obj, 0, value, throw_flag);
    Result<uint64_t> k = to_property_key(realm, key_v);
    if (!k.ok()) return {k.status, 0};
    if (abrupt(realm)) return {STATUS_OK, 0};
    return set_prop(realm, obj, k.value, value, throw_flag);
}

Result<uint64_t> bc_tonum(Realm* realm, uint64_t v) {
    if (val::is_bigint(v) || val::is_smi(v) || val::is_number(v)) return {STATUS_OK, v};
    // ToNumeric: an object whose valueOf answers a BigInt steps as a BigInt.
    Result<uint64_t> n = to_numeric(realm, v);
    if (!n.ok()) return {n.status, val::realm_undefined(realm)};
    if (abrupt(realm)) return {STATUS_OK, val::realm_undefined(realm)};
    return n;
}

Result<uint64_t> bc_step(Realm* realm, uint64_t v, uint8_t inc) {
    const uint64_t undef = val::realm_undefined(realm);
    if (val::is_bigint(v)) {
        const BigIntOps* bi = realm->ctx->bigint;
        if (bi == nullptr) return bigint_missing(realm);
        Result<uint64_t> one = bi->bi_from_u64(realm, 1, inc ? 0 : 1);
        if (!one.ok()) return {one.status, undef};
        return bi->bi_add(realm, v, one.value);
    }
    Result<uint64_t> n = to_number(realm, v);
    if (!n.ok()) return {n.status, undef};
    if (abrupt(realm)) return {STATUS_OK, undef};
    double d = std::bit_cast<double>(n.value);
    return val::realm_num(realm, inc ? d + 1.0 : d - 1.0);
}

Result<uint64_t> bc_incdec(Realm* realm, uint64_t* reg, uint8_t inc, uint8_t prefix) {
    const uint64_t undef = val::realm_undefined(realm);
    const uint64_t old = *reg;
    if (val::is_smi(old)) {
        int64_t n = val::smi_int(old) + (inc ? 1 : -1);
        uint64_t nv;
        if (val::smi_passt_int(n)) {
            nv = val::smi_new(n);
        } else {
            Result<uint64_t> b = val::realm_num(realm, double(n));
            if (!b.ok()) return {b.status, undef};
            nv = b.value;
        }
        *reg = nv;
        return {STATUS_OK, prefix ? nv : old};
    }
    if (val::is_number(old)) {
        double d = val::num_value(old);
        Result<uint64_t> b = val::realm_num(realm, inc ? d + 1.0 : d - 1.0);
        if (!b.ok()) return {b.status, undef};
        *reg = b.value;
        return {STATUS_OK, prefix ? b.value : old};
    }
    // One conversion only (a valueOf or toString runs once), then the step on its numeric value.
    Result<uint64_t> num = bc_tonum(realm, old);
    if (!num.ok()) return {num.status, undef};
    if (abrupt(realm)) return {STATUS_OK, undef};
    Result<uint64_t> nv = bc_step(realm, num.value, inc);
    if (!nv.ok()) return {nv.status, undef};
    if (abrupt(realm)) return {STATUS_OK, undef};
    *reg = nv.value;
    return {STATUS_OK, prefix ? nv.value : num.value};
}

}  // namespace interp
