// The bytecode executor proper: the tree evaluator's entry, the set-up of a run, the main loop
// with the inline paths of the hot opcodes, unwinding to try levels, the direct call between
// compiled bodies (run inside the loop on its own frame stack when the JIT is off) and the unary
// operators of `un`.
#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/gen/gen.h"
#include "js/bytecode/interp_bc.h"
#include "js/front/lex.h"
#include "js/objects/typed.h"
#include "js/value/val.h"
#include "js/value/val_heap.h"

namespace interp {

using bc::BcState;

namespace {

constexpr const char MSG_STACK[] = "Maximum call stack size exce";  // 28 bytes
constexpr uint64_t REGS_CARRIED = 32;  // registers a continuation from generated code copies

inline uint64_t undef_word(const Realm* realm) { return val::realm_undefined(realm); }

// The small integer n + m when it stays in range, else 0. Computed on the words themselves:
// (2n + 1) + (2m + 1) - 1 is the word of n + m, which is in range when it lies in [-2^53, 2^53)
// (an odd word there is one of the range's).
static_assert(val::SMI_MIN == -(int64_t(1) << 52) && val::SMI_MAX == (int64_t(1) << 52) - 1, "the range below");
inline uint64_t smi_sum(uint64_t x, uint64_t y) {
    const uint64_t t = x + y - 1;
    return (t + (uint64_t(1) << 53)) >> 54 == 0 ? t : 0;
}
inline uint64_t smi_diff(uint64_t x, uint64_t y) {
    const uint64_t t = x - y + 1;
    return (t + (uint64_t(1) << 53)) >> 54 == 0 ? t : 0;
}

// The small integer n * m when both are small integers and the product stays in range and is
// not -0, else 0.
inline uint64_t smi_product(uint64_t x, uint64_t y) {
    if (!val::is_smi(x & y)) return 0;
    int64_t p;
    if (__builtin_mul_overflow(val::smi_int(x), val::smi_int(y), &p)) return 0;
    if (p == 0 && (int64_t(x) < 0 || int64_t(y) < 0)) return 0;
    return val::smi_passt_int(p) ? val::smi_new(p) : 0;
}

// Both words are numbers (small integers or boxes).
inline bool two_numbers(uint64_t x, uint64_t y) { return val::is_number(x) && val::is_number(y); }

// Both words as doubles when both are numbers (small integers or boxes), each tag read once.
[[gnu::always_inline]] inline bool num_word(uint64_t v, double* d) {
    if (v & 1) {
        *d = val::smi_f64(v);
        return true;
    }
    if (v == 0 || *reinterpret_cast<const uint64_t*>(v) != val::TAG_NUMBER) return false;
    *d = reinterpret_cast<const val::JsNum*>(v)->num;
    return true;
}
[[gnu::always_inline]] inline bool two_doubles(uint64_t x, uint64_t y, double* p, double* q) {
    return num_word(x, p) && num_word(y, q);
}

// The small-integer word of d (val::smi_passt's rule), else 0. The truncation comes first: a
// fraction, the commonest case here, fails at the first test.
[[gnu::always_inline]] inline uint64_t smi_word_of(double d) {
#if defined(__x86_64__)
    const int64_t t = _mm_cvttsd_si64(_mm_set_sd(d));  // NaN and out of range give INT64_MIN
#else
    if (!(d >= -4503599627370496.0 && d <= 4503599627370495.0)) return 0;
    const int64_t t = int64_t(d);
#endif
    if (double(t) != d) return 0;
    if (uint64_t(t) - uint64_t(val::SMI_MIN) > uint64_t(val::SMI_MAX - val::SMI_MIN)) return 0;
    if (t == 0 && __builtin_signbit(d)) return 0;
    return val::smi_new(t);
}

// A box of d (not a small integer) from the allocator's inline path, the general one when that
// has no cell ready; 0 when the heap is exhausted.
inline uint64_t box_word(Realm* realm, double d) {
    // Type 0 (the types not set up yet) never has a class; a registered type is below MAX_TYPES.
    static_assert((gc::MAX_TYPES & (gc::MAX_TYPES - 1)) == 0, "the mask keeps the index in the table");
#if GC_INLINE_ALLOC
    // gc::alloc_fast spelled out: its cell address is never null, so no test follows it here.
    if (gc::AllocFast* cl = gc::heap.fixed[val::g_types.num & (gc::MAX_TYPES - 1)]) {
        const uint64_t f = cl->free_bits;
        if (f != 0) [[likely]] {
            cl->free_bits = f & (f - 1);
            val::JsNum* n = reinterpret_cast<val::JsNum*>(cl->word_base + uint64_t(uint32_t(__builtin_ctzll(f))) * cl->cell);
            n->tag = val::TAG_NUMBER;
            n->num = d;
            return val::as_value(n);
        }
    }
#endif
    Result<val::Value> r = val::make_num(realm, d);
    return r.ok() ? r.value : 0;
}

// The word of a number result: a small integer, or a box; 0 when the heap is exhausted.
inline uint64_t number_word(Realm* realm, double d) {
    const uint64_t sw = smi_word_of(d);
    return sw != 0 ? sw : box_word(realm, d);
}

// ToInt32 of a number word (ECMA-262 §7.1.6): a double within range truncates as the machine
// does, others take the modular rule.
inline int32_t int32_of_number(uint64_t v) {
    if (val::is_smi(v)) return int32_t(val::smi_int32(val::smi_int(v)));
    const double d = val::num_value(v);
    if (d > -2147483649.0 && d < 2147483648.0) return int32_t(d);
    return f64_to_int32(d);
}

// A bitwise or shift operator on two numbers; the right operand of a shift keeps its low five
// bits, and ToUint32 and ToInt32 share their low 32 bits.
inline uint64_t number_bits(uint32_t op, uint64_t l, uint64_t r) {
    return int32_bit_op(op, int32_of_number(l), uint32_t(int32_of_number(r)));
}

// x % y for numbers: the remainder keeps the dividend's sign, also when it is zero (-4 % 2 is
// -0), which math::fmod does not give.
inline double number_rem(double x, double y) {
    const double z = math::fmod(x, y);
    return z == 0.0 && (math::math_bits(x) >> 63) != 0 ? -0.0 : z;
}

// The bytes of element i (size bytes) of a typed array whose buffer is the heap's own and not
// detached, when they lie wholly in its store; null sends the access to the general path
// (external or detached buffers, an index out of range, a negative one seen as a huge one).
inline uint8_t* ta_elem_at(const JsObj* ta, uint64_t i, uint64_t size) {
    if (i >= typed::ta_len(ta)) return nullptr;
    const JsObj* buf = typed::ta_buffer(ta);
    if (buf == nullptr) return nullptr;
    const gc::GcVec* s = typed::ab_bytes(buf);
    if (s == nullptr || typed::ist_extern(s)) return nullptr;
    const uint64_t count = uint64_t(s->len) * 8, p = typed::ta_offset(ta) + i * size;
    if (p >= count || size > count - p) return nullptr;
    return reinterpret_cast<uint8_t*>(s->data + s->head) + p;
}

// Whether the typed array ta's "length" read reaches the built-in getter, which answers its
// length word: ta has no own properties and its kind's proof record (as generated code checks
// it) still holds, or is made afresh.
static_assert(bc::TA_PROOF_KINDS == typed::KIND_COUNT, "a proof record per kind");
inline bool ta_length_proved(BcState& st, const JsObj* ta, uint64_t key) {
    if (ta->props != nullptr && ta->props->count != 0) return false;
    const uint64_t kind = typed::ta_kind(ta);
    if (kind >= typed::KIND_COUNT) return false;
    uint64_t* e = st.ta_proof + kind * bc::TA_PROOF_WORDS;
    const JsObj* kp = ta->proto;
    if (e[0] == gc::heap.collections + 1 && e[1] == reinterpret_cast<uint64_t>(kp) && kp->ver == e[2] &&
        e[3] == reinterpret_cast<uint64_t>(kp->proto) && kp->proto->ver == e[4]) {
        const Prop* p = reinterpret_cast<const Prop*>(e[5]);
        if ((p->attrs & val::ATTR_ACCESSOR) && p->value == e[6]) return true;
    }
    return bc_ta_length_prove(ta, key, e) != 0;
}

// The bits a typed store of a number writes for the kind, as the typed store converts them:
// an integer keeps its low bits (ToInt8 .. ToUint32), the clamped kind saturates.
inline uint64_t ta_bits_of(uint64_t kind, uint64_t v) {
    if (val::is_smi(v)) {
        const int64_t n = val::smi_int(v);
        if (kind == typed::K_FLOAT64) return std::bit_cast<uint64_t>(double(n));
        if (kind == typed::K_FLOAT32) return typed::f32_bits(double(n));
        if (kind == typed::K_UINT8_CLAMPED) return n < 0 ? 0 : n > 255 ? 255 : uint64_t(n);
        return uint64_t(n);
    }
    const double d = val::num_value(v);
    switch (kind) {
        case typed::K_FLOAT64: return std::bit_cast<uint64_t>(d);
        case typed::K_FLOAT32: return typed::f32_bits(d);
        case typed::K_UINT8_CLAMPED: return typed::clamp_u8(d);
        default: return uint64_t(int64_t(f64_to_int32(d)));
    }
}

// The budget step of a backward jump or call taken in the loop itself: only while the step is a
// plain count, so that the general path, taking the step itself, meets whatever is due.
[[gnu::always_inline]] inline bool step_inline(InterpCtx& c) {
    if (--c.countdown != 0) [[likely]] return true;
    c.countdown = 1;  // given back
    return false;
}

// The mode of a compiled callee's inline frame, with its this word as a sloppy callee takes it
// (nullish becomes the global object); *this_ok false where the general path must make a wrapper.
[[gnu::always_inline]] inline uint64_t inline_call_mode(const Realm* realm, const JsObj* fn, uint64_t* this_word,
                                                        bool* this_ok) {
    uint64_t mode = BCM_FIXED;
    if (fn->flags & val::FN_STRICT) mode |= BCM_STRICT;
    if (fn->flags & val::FN_ARROW) mode |= BCM_LEXICAL;
    if (!(mode & (BCM_STRICT | BCM_LEXICAL))) {
        if (val::is_nullish(*this_word)) *this_word = val::as_value(realm->global);
        else *this_ok = val::is_object(*this_word);
    }
    return mode;
}

// A built-in function's own data property (String.fromCharCode) at the site's cached slot: its
// table holds every own property under a name but "length", so a hit there is the read's answer.
inline Prop* native_own_at(const uint32_t* sw, const JsObj* fn, uint64_t key, uint64_t length_key) {
    const uint32_t w6 = sw[6];
    if (w6 == 0 || key == length_key || (fn->flags & val::OBJ_NO_IC)) return nullptr;
    Prop* p = val::obj_prop_at_slot(fn, w6 - 1, key);
    return p != nullptr && !val::prop_is_accessor(p) ? p : nullptr;
}

// A string's method (charCodeAt, indexOf): String.prototype's data property at the site's cached
// slot, which string_method_get fills. A name that may be an array index is left to the handler:
// an element of the string itself would answer it first.
inline const Prop* string_method_at(const Realm* realm, const uint32_t* sw, uint64_t key) {
    const uint32_t w6 = sw[6];
    if (w6 == 0) return nullptr;
    const JsObj* sp = val::realm_proto(realm, val::PROTO_STRING);
    if (sp == nullptr || (sp->flags & val::OBJ_NO_IC)) return nullptr;
    const Prop* p = val::obj_prop_at_slot(sp, w6 - 1, key);
    return p != nullptr && !val::prop_is_accessor(p) && string_method_name(realm, key) ? p : nullptr;
}

// bc_own_probe on the words of a site's slot, read once for the probe and the prototype form
// after it. The cached slot and its two neighbours only: the handler's probe from the key's home
// slot would cost a receiver without the key on every access.
inline Prop* own_probe_at(uint32_t* sw, uint64_t obj, uint64_t key, bool store) {
    const JsObj* o = val::as_obj(obj);
    if (!bc_own_ic_tauglich(o)) return nullptr;
    const uint32_t w6 = sw[6];
    // bc_own_ic_tauglich has excluded lazy function objects (they carry OBJ_NO_IC). An unfilled
    // slot (w6 0) reads as slot 2^32 - 1, past every table.
    Prop* p = val::obj_prop_at_slot32(o, w6 - 1, key);
    if (p == nullptr) {
        if (w6 == 0) return nullptr;
        // An add site's slot never holds the key it adds: the key bits prove it absent without a call.
        const val::PropTable* m = o->props;
        if (m == nullptr || !(m->keys_seen & val::prop_key_bit(key))) return nullptr;
        p = bc_prop_beside_slot(o, w6 - 1, key, sw + 6);
        if (p == nullptr) return nullptr;
    }
    if (store ? (p->attrs & (val::ATTR_WRITABLE | val::ATTR_ACCESSOR)) != val::ATTR_WRITABLE : val::prop_is_accessor(p))
        return nullptr;
    return p;
}

// val::prop_map_lacks, with a table of eight slots (where most instances' keys live) read in
// place: a receiver whose key bits collide with a method's name then costs no call.
inline bool map_lacks(const val::PropTable* m, uint64_t key) {
    if (m->cap != val::PROP_ORDER_INLINE) return val::prop_map_lacks(m, key);
    static_assert(val::PROP_ORDER_INLINE == 8, "a table of eight slots, slot 0 its header");
    const uint64_t* e = val::prop_slots(m);
    constexpr uint64_t W = val::PROP_SLOT_WORDS;
    return ((e[W] ^ key) != 0) & ((e[2 * W] ^ key) != 0) & ((e[3 * W] ^ key) != 0) & ((e[4 * W] ^ key) != 0) &
           ((e[5 * W] ^ key) != 0) & ((e[6 * W] ^ key) != 0) & ((e[7 * W] ^ key) != 0);
}

// The prototype memo of a read site (w0/w1 the receiver's prototype marked by bit 1, w2 the
// epoch's low half, w4/w5 the holder's Prop; see interp_bc_ic.cpp): every object from that
// prototype up to the holder is watched, so while the epoch stands none of them has changed its
// keys, attributes or prototype, and only the receiver's own lack of the key is left to prove.
// Tried on every receiver whose own probe missed, its tests ordered for a site that reads a
// method: the memo's prototype first, which fails at once elsewhere. A memo is made only against
// a receiver of a class whose table holds all its names but "length", and with the holder's Prop,
// never null.
[[gnu::always_inline]] inline Prop* proto_memo_first(const uint32_t* sw, const JsObj* o, uint64_t key,
                                                     uint64_t length_key) {
    uint64_t held;
    std::memcpy(&held, sw, 8);
    if (held != (reinterpret_cast<uint64_t>(o->proto) | 2) || sw[2] != uint32_t(val::glob_epoch())) return nullptr;
    if (key == length_key || !bc_name_map_complete(o)) return nullptr;
    // The own key bits first; an object that never held a key needs no bit worked out.
    const uint32_t eigen = o->own_seen;
    if (eigen != 0 && (eigen & val::prop_own_bit(key)) != 0) {
        const val::PropTable* m = o->props;
        if (m != nullptr && (m->keys_seen & val::prop_key_bit(key)) != 0 && !map_lacks(m, key)) return nullptr;
    }
    Prop* p;
    std::memcpy(&p, sw + 4, 8);
    return p;
}

// The state's prototype memo for o's prototype and key while it holds and o lacks the key by its
// key bits: bc_proto_walk_memo's first answer, inline for a site that meets several prototypes.
[[gnu::always_inline]] inline Prop* state_memo_hit(const BcState& st, const JsObj* o, uint64_t key) {
    const uint64_t proto = reinterpret_cast<uint64_t>(o->proto);
    const bc::BcProtoMemo& e = st.proto_memo[bc::proto_memo_index(proto, key)];
    if (e.proto != proto || e.key != key || e.epoch != val::glob_epoch() || e.gcs != gc::heap.collections ||
        proto == 0)
        return nullptr;
    const uint32_t eigen = o->own_seen;
    if (eigen != 0 && (eigen & val::prop_own_bit(key)) != 0) {
        const val::PropTable* m = o->props;
        if (m != nullptr && (m->keys_seen & val::prop_key_bit(key)) != 0) return nullptr;
    }
    return reinterpret_cast<Prop*>(e.prop);
}

// The Prop of a global-object site (form 1) whose object and shape still match the realm's global
// object. A filled slot never holds 0 as its object, so a match proves the global object there.
inline Prop* global_object_hit(const Realm* realm, const uint32_t* w) {
    uint64_t held;
    std::memcpy(&held, w, 8);
    const JsObj* g = realm->global;
    if (held != val::as_value(g) || w[2] != uint32_t(g->ver)) return nullptr;
    Prop* p;
    std::memcpy(&p, w + 4, 8);
    // A filled form-1 slot always holds its Prop (fill_identity writes the object and the Prop
    // together; an emptied slot holds no object): the callers' null tests then fold into the
    // object and version tests. The Prop was a data property at the fill, and a property only
    // becomes an accessor through a put, which moves the version: a match proves it data still.
    if (p == nullptr) __builtin_unreachable();
    return p;
}

// The Prop of a global-object name site whose cache still holds (form 1 at depth 0, see
// interp_bc_ic.cpp), else null; the other forms and every miss take the probes of the handlers.
inline Prop* global_prop_hit(const Realm* realm, const uint32_t* w) {
    if ((w[7] & 0xFF) != 1 || w[6] != uint32_t(realm->global_decls)) return nullptr;
    return global_object_hit(realm, w);
}

// The global environment's slot of a form-2 name site (a top-level lexical binding), else -1.
// Bindings never leave an environment, so the slot holding the site's key is the binding for good;
// its flags answer a dead zone (not initialised) and, with `need` holding BIND_MUTABLE, a const.
// Proving the key as well keeps a slot filled against another realm's global environment out.
inline int64_t global_lex_hit(const val::Env* g, const uint32_t* w, uint64_t key, uint64_t need) {
    return bc_env_slot_hit(g, w[4], key, need | BIND_MAPPED, need);
}

// The Prop of a global-object name site (form 1), for code running in the global environment
// itself: the commonest name access of a script's top level, tried before the handler's general
// probes. A declaration in the global environment advances the global object's shape version
// (val_env.cpp), so a matching version also proves no lexical binding has come to shadow the
// property since the fill; a filled form-1 slot always holds its Prop, a data property still.
// The form needs no test: an object word matching the global object was written by a form-1
// fill for the site's key (the other forms either clear it or leave it with the older version
// beside it), and at the global environment itself that Prop is what the name resolves to while
// the version holds, whatever form the site was filled with since.
inline Prop* top_global_prop(const val::Env* global_env, const uint32_t* w) {
    // The global environment's own object: the one the slot was filled against when it matches
    // (fill_global takes the realm's global object only as the environment's object), read
    // through the environment the caller has just compared.
    uint64_t held;
    std::memcpy(&held, w, 8);
    const JsObj* g = global_env->object;
    if (held != val::as_value(g) || w[2] != uint32_t(g->ver)) return nullptr;
    Prop* p;
    std::memcpy(&p, w + 4, 8);
    if (p == nullptr) __builtin_unreachable();
    return p;
}

// The environment `depth` levels above e when every one passed lacks key by its key bits and has
// no binding object, else null: a global form's site reached from inside functions and blocks
// proves its way to the global environment without a lookup per level.
inline val::Env* global_past(val::Env* e, uint32_t depth, uint64_t key) {
    const uint64_t bit = val::env_key_bit(key);
    for (; depth != 0; depth--) {
        if ((e->key_bits & bit) != 0 || bc_env_bindet_objekt(e)) return nullptr;
        e = e->parent;
        if (e == nullptr) return nullptr;
    }
    return e;
}

// A form-2 site's read from inside a function or block, the way out to the global environment g
// proved by key bits alone: true with the binding's value in *out, else false (the probes decide).
__attribute__((noinline)) bool global_lex_past(val::Env* e, const val::Env* g, const uint32_t* w, uint64_t key,
                                               uint64_t* out) {
    if (global_past(e, bc_name_depth(w[7]), key) != g) return false;
    const int64_t s = global_lex_hit(g, w, key, val::BIND_INITIALISED);
    if (s < 0) return false;
    *out = val::env_get_slot(g, uint64_t(s));
    return true;
}

// A global write from inside a function or block (forms 1 and 2), the way out proved as for
// global_lex_past: true when done, else false. A store site's form-1 Prop is a writable data
// property while the version holds, a form-2 slot needs a binding both initialised and mutable.
__attribute__((noinline)) bool global_store_past(Realm* realm, val::Env* e, val::Env* g, const uint32_t* w, uint64_t key,
                                                 uint64_t v) {
    if (global_past(e, bc_name_depth(w[7]), key) != g) return false;
    if ((w[7] & 0xFF) == 1) {
        Prop* gp = global_prop_hit(realm, w);
        if (gp == nullptr) return false;
        val::prop_set_value(gp, v);
        return true;
    }
    const int64_t s = global_lex_hit(g, w, key, val::BIND_INITIALISED | val::BIND_MUTABLE);
    if (s < 0) return false;
    val::env_set_slot(g, uint64_t(s), v);
    return true;
}

// The environment `depth` (at least 1) levels above e when every one passed lacks the key's bit
// and is of an even kind (declarative or function: a with object's and the global environment's
// kinds are odd), else null. One test per level: a name site's hit walks its way with it.
inline val::Env* bc_outer_way(val::Env* e, uint32_t depth, uint64_t bit) {
    static_assert((val::ENV_OBJECT & 1) != 0 && (val::ENV_GLOBAL & 1) != 0 && (val::ENV_DECLARATIVE & 1) == 0 &&
                  (val::ENV_FUNCTION & 1) == 0);
    do {
        if (((e->key_bits & bit) | (e->kind & 1)) != 0) return nullptr;
        e = e->parent;
        if (e == nullptr) return nullptr;
    } while (--depth != 0);
    return e;
}

// Slot s of e into *out when it holds key with flags (AND mask) as wanted, else false: the
// slot's words found once for the proof and the read after it.
inline bool bc_env_slot_read(const val::Env* e, uint32_t s, uint64_t key, uint64_t mask, uint64_t want, uint64_t* out) {
    if (s >= val::ENV_INLINE) {
        if (s - val::ENV_INLINE >= e->more_n) return false;
        const uint64_t* q = val::env_more_at(e, s);
        if (q[val::ENV_MORE_KEY] != key || (q[val::ENV_MORE_FLAGS] & mask) != want) return false;
        *out = q[val::ENV_MORE_VAL];
        return true;
    }
    if (s >= e->inline_n || (&e->key0)[s] != key || ((&e->flags0)[s] & mask) != want) return false;
    *out = (&e->val0)[s];
    return true;
}

// global_past with the site's pass memo (which bc_name_load's way fills) taken in place where the
// key bits stop the proof: the environment `depth` levels above e, or null when neither proves it.
inline val::Env* past_or_memo(const BcState& st, const Realm* realm, uint32_t slot, val::Env* e, uint32_t depth,
                              uint64_t key) {
    const uint64_t bit = val::env_key_bit(key);
    for (uint32_t i = 0; i < depth; i++) {
        if (bc_env_bindet_objekt(e)) return nullptr;
        if ((e->key_bits & bit) != 0) return bc_pass_memo_hit(st, realm, slot, e, i, depth);
        e = e->parent;
        if (e == nullptr) return nullptr;
    }
    return e;
}

// ToBoolean with the common kinds decided here: objects are true (no object emulates
// undefined), undefined and null false, a boxed number true unless NaN or a zero.
inline bool truthy(Realm* realm, uint64_t v) {
    if (!val::is_smi(v)) {
        const uint64_t t = val::val_tag(v);
        if (t == val::TAG_OBJECT) return true;
        if (t <= val::TAG_NULL) return false;
        if (t == val::TAG_NUMBER) {
            const double d = reinterpret_cast<const val::JsNum*>(v)->num;
            return d == d && d != 0.0;
        }
    }
    return to_boolean(realm, v);
}

// === in full but for two BigInts (-1, the cold path): values of different types differ,
// numbers compare by value, strings by contents.
inline int strict_equal_words(uint64_t x, uint64_t y) {
    const uint64_t tx = val::val_tag(x), ty = val::val_tag(y);
    if (tx != ty) return 0;
    switch (tx) {
        case val::TAG_UNDEFINED:
        case val::TAG_NULL: return 1;
        case val::TAG_NUMBER: return val::num_value(x) == val::num_value(y) ? 1 : 0;
        case val::TAG_STRING: {
            // Lengths that differ decide without the call (a switch over many texts), and short
            // texts (tokens, single units) compare their units here.
            if (x == y) return 1;
            const val::JsStr* xs = reinterpret_cast<const val::JsStr*>(x);
            const val::JsStr* ys = reinterpret_cast<const val::JsStr*>(y);
            const uint64_t n = xs->len;
            if (n != ys->len) return 0;
            if (n == 0) return 1;
            if (n <= 4) {
                const val::Unit* p = val::units_slots(xs->units);
                const val::Unit* q = val::units_slots(ys->units);
                for (uint64_t i = 0; i < n; i++)
                    if (p[i] != q[i]) return 0;
                return 1;
            }
            return val::str_equal(x, y) ? 1 : 0;
        }
        case val::TAG_BOOL: return val::bool_value(x) == val::bool_value(y) ? 1 : 0;
        case val::TAG_BIGINT: return -1;
        default: return x == y ? 1 : 0;
    }
}

// The same for == and !=: null and undefined equal each other and nothing else (ECMA-262
// §7.2.14 steps 2-3), and two values of one type compare as === does (step 1); a mixed pair
// converts, so the cold path takes it.
inline int loose_equal(uint64_t x, uint64_t y) {
    const bool nx = !val::is_smi(x) && val::is_nullish(x), ny = !val::is_smi(y) && val::is_nullish(y);
    if (nx || ny) return nx && ny ? 1 : 0;
    if (val::val_tag(x) == val::val_tag(y)) return strict_equal_words(x, y);
    return -1;
}

inline BcRes with_callee(Realm* realm, BcFrame& f, uint32_t w, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    return (w & 0xFF) == bc::OP_CALLT ? bck_callt(realm, f, a, b, c, imm) : bck_call(realm, f, a, b, c, imm);
}

// The call mode of a function's frame and the this it runs with: a sloppy, non-arrow function
// takes the global object for null and undefined and a wrapper for other primitives; a
// construction's fresh object is this as it stands.
inline Result<uint64_t> call_this(Realm* realm, const JsObj* fn, uint64_t this_v, uint64_t& mode,
                                  bool construct = false) {
    mode = BCM_FIXED;
    if (fn->flags & val::FN_STRICT) mode |= BCM_STRICT;
    if (fn->flags & val::FN_ARROW) mode |= BCM_LEXICAL;
    if (construct || (mode & (BCM_STRICT | BCM_LEXICAL))) return {STATUS_OK, this_v};
    if (val::is_nullish(this_v)) return {STATUS_OK, val::as_value(realm->global)};
    if (!val::is_object(this_v)) return to_object(realm, this_v);
    return {STATUS_OK, this_v};
}

// Decides what a stopped frame does next: 1 when a try level caught the throw (go on at f.pc),
// 0 when the run ends. Open iterators that the exit leaves are closed first.
Result<uint8_t> unwind(Realm* realm, BcFrame& f) {
    InterpCtx& c = *f.ctx;
    for (;;) {
        bool catchable = c.state == ST_THROW && f.try_depth > 0 && !c.stop;
        if (f.iter_depth != 0) {
            uint32_t st = bc_iter_close_above(realm, f, catchable ? f.try_depth : 0);
            if (st != STATUS_OK) return {st, 0};
            // Closing may turn a return into a throw that a level of this frame catches.
            if (!catchable && c.state == ST_THROW && f.try_depth > 0 && !c.stop) continue;
        }
        if (catchable) return {STATUS_OK, bc_fang(realm, f)};
        return {STATUS_OK, 0};
    }
}

// direct: the JIT and the timing statistics are off (they are switched between runs, never by a
// script), so backward jumps take their budget step inline and calls of fast-entry bodies may run
// from the loop itself (the timing statistics charge each call in call_user).
Result<uint64_t> run_loop(Realm* realm, BcFrame& f, bool direct);

// A forwarding entry keeps its own copy of an argument list this short: the caller's vector is
// not known to outlive the run.
constexpr uint64_t FWD_COPY = 16;

Result<uint8_t> call_fast_as(Realm* realm, BcState& st, uint64_t callee, uint64_t this_v, const uint64_t* args,
                             uint64_t argc, uint64_t* slot, bool construct);

// The answer of a body's run: 2 with the status in *out, else 1 with the result in *out (for a
// construction the fresh object unless the body returned one), the context's state telling a throw.
int run_answer(Realm* realm, InterpCtx& c, const Result<uint64_t>& r, bool construct, uint64_t this_word,
               uint64_t undef, uint64_t* out) {
    if (!r.ok()) {
        *out = r.status;
        return 2;
    }
    if (c.state == ST_RETURN) {
        c.state = ST_NORMAL;
        *out = construct && !val::is_object(realm->completion) ? this_word : realm->completion;
    } else {
        *out = construct && c.state == ST_NORMAL ? this_word : undef;
    }
    return 1;
}

// The RangeError of a call past the depth limit or near the stack's end, as call_deeper answers it.
__attribute__((noinline, cold)) int call_too_deep(Realm* realm, InterpCtx& c, uint64_t* out) {
    c.depth--;
    Result<uint64_t> e = make_error(realm, ERR_RANGE, MSG_STACK, 28);
    if (!e.ok()) {
        *out = e.status;
        return 2;
    }
    *out = throw_value(realm, e.value);
    return 1;
}

// One call level deeper; past the depth limit or near the stack's end 1 with the RangeError in *out
// (2 with the status when it cannot be made), else 0. The test stays inline: every call takes it.
inline int call_deeper(Realm* realm, InterpCtx& c, uint64_t* out) {
    c.depth++;
    if (__builtin_expect(c.depth <= c.depth_limit && !stapel_knapp(c), 1)) return 0;
    return call_too_deep(realm, c, out);
}

// What a call of a compiled body from the loop runs with, once its checks have passed (the
// depth already raised): the loop either pushes a frame of its own for it or, past the loop,
// runs it on the native stack.
struct CallPlan {
    const JsObj* fn;
    val::Env* env;
    const uint64_t* args;  // copied into the first registers
    uint64_t n;
    const uint64_t* fwd_args;  // the whole list for a forwarding body, else null
    uint64_t fwd_argc;
    uint64_t this_word;  // the this of the frame (a construction's fresh object)
    uint64_t mode;
    uint32_t start;
    uint32_t nregs;
    uint8_t env_entry;  // the body runs in an environment of its own made for the call
};

// Sets the first nregs registers, rounded up to a group of four words, to undefined by vector
// stores (the register files of calls have room for the whole groups).
typedef uint64_t RegQuad __attribute__((vector_size(32), aligned(16)));

inline void fill_undef(uint64_t* regs, uint64_t nregs, uint64_t undef) {
    const RegQuad u = {undef, undef, undef, undef};
    RegQuad* q = reinterpret_cast<RegQuad*>(regs);
    for (uint64_t i = 0; i < (nregs + 3) / 4; i++) q[i] = u;
}

// The frame and registers of a planned call.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
inline void frame_init(Realm* realm, BcFrame& f, uint64_t* regs, const CallPlan& p, const BcFrame& caller) {
    const uint64_t undef = caller.undefined_value;
    // Words past the register count are never read, and the collector's stack scan takes any
    // word: only the registers in use are set.
    fill_undef(regs, p.nregs < bc::REG_FILE ? p.nregs : bc::REG_FILE, undef);
    // Plain moves: a string instruction's start-up costs more than a few arguments.
    for (uint64_t i = 0; i < p.n; i++) {
        regs[i] = p.args[i];
        __asm__("" ::: "memory");
    }
    f.registers = regs;
    f.bc = caller.bc;
    f.ctx = caller.ctx;
    f.env = p.env;
    f.pc = p.start;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = caller.true_value;
    f.false_value = caller.false_value;
    f.global_env = realm->global_env;
    f.try_depth = 0;
    f.iter_depth = 0;
    if (p.env_entry) {
        f.this_value = 0;
        f.mode = 0;
        bc_frame_strict(f, uint8_t(is_strict_env(realm, p.env)));
        f.in_args = nullptr;
        return;
    }
    f.this_value = p.this_word;
    f.mode = p.mode;
    bc_frame_strict(f, (p.mode & BCM_STRICT) ? 1 : 0);
    // Only a forwarding body reads these (it alone holds fwdapply); the words lie past the
    // iteration levels, a cache line a short call need not touch.
    if (p.fwd_args != nullptr) {
        f.in_args = p.fwd_args;
        f.in_argc = p.fwd_argc;
        f.callee = const_cast<JsObj*>(p.fn);
        f.args_obj = 0;
    }
}

// The checks of a call of a compiled body with a fast entry, with the JIT off: those of
// bc_call_fast and bc_exec_n without their layers (a short call's set-up cost more than its
// body). 0 when the call is left to others, 1 done without running the body (the thrown
// completion in *out, the context's state telling), 2 a status in *out, 3 planned in *p (the
// depth raised).
bool env_entry_ok(Realm* realm, const BcState& st, const JsObj* fn, bool construct = false, bool derived_ok = false);

inline int plan_fast(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v, const uint64_t* args,
                     uint64_t argc, uint64_t* out, bool construct, CallPlan* p) {
    const JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION) return 0;
    // A base class's constructor only by new (its call throws), a derived one's never.
    if ((fn->flags & val::FN_DERIVED) || ((fn->flags & val::FN_CLASS_CTOR) && !construct)) return 0;
    const uint32_t node = uint32_t(val::full(fn)->node);
    if (node == 0) return 0;
    BcState& st = *caller.bc;
    const bc::BcCallMemo* found = bc::call_memo_find(st.call_memo, node);
    bc::BcCallMemo memo = found != nullptr ? *found : bc::CALL_MEMO_EMPTY;
    if (found == nullptr) {
        const uint32_t body = ast::ast_d(*realm->ast, node);
        const uint32_t entry = bc::bc_fast_of(st, body);
        if (entry != 0) {
            memo = bc::call_memo_make(node, entry, bc::bc_fastn_of(st, body), bc::bc_nregs_of(st, body), body,
                                      bc::bc_facts_of(st, body));
        } else if (const uint32_t fwd = bc::bc_fwd_of(st, body); fwd != 0) {
            memo = bc::call_memo_make(node, fwd, bc::MEMO_FWD, bc::bc_nregs_of(st, body), body, bc::bc_facts_of(st, body));
        } else {
            // A body that needs its environment is remembered too, so that its later calls skip
            // these tables and plan_env's checks.
            if (!env_entry_ok(realm, st, fn)) return 0;
            bc::call_memo_put(st.call_memo, bc::call_memo_make(node, bc::bc_entry_of(st, body), bc::MEMO_ENV,
                                                               bc::bc_nregs_of(st, body), body, 0));
            return 0;
        }
        bc::call_memo_put(st.call_memo, memo);
    }
    if (memo.nparams & bc::MEMO_ENV) return 0;
    InterpCtx& c = *caller.ctx;
    const uint64_t undef = caller.undefined_value;
    if (int r = call_deeper(realm, c, out)) return r;
    if (!frame_step(realm, caller)) {
        c.depth--;
        *out = undef;
        return 1;
    }
    c.call_count++;
    uint64_t mode = 0;
    Result<uint64_t> tw = call_this(realm, fn, this_v, mode, construct);
    if (!tw.ok() || abrupt(realm)) {
        c.depth--;
        *out = tw.ok() ? undef : tw.status;
        return tw.ok() ? 1 : 2;
    }
    if ((fn->flags & val::FN_CLASS_CTOR) && !fields_copy_planned(fn, val::as_obj(tw.value))) {
        // The fresh object's instance fields and private methods before the body runs.
        Result<uint8_t> fi = init_instance_fields(realm, const_cast<JsObj*>(fn), tw.value);
        if (!fi.ok() || abrupt(realm)) {
            c.depth--;
            *out = fi.ok() ? undef : fi.status;
            return fi.ok() ? 1 : 2;
        }
    }
    const bool fwd = (memo.nparams & bc::MEMO_FWD) != 0;
    const uint32_t nparams = memo.nparams & ~bc::MEMO_FWD;
    p->fn = fn;
    p->env = reinterpret_cast<val::Env*>(val::full(fn)->slot_a);
    p->args = args;
    p->n = argc < nparams ? argc : nparams;
    p->fwd_args = fwd ? args : nullptr;
    p->fwd_argc = argc;
    p->this_word = tw.value;
    p->mode = mode;
    p->start = memo.fast;
    p->nregs = memo.nregs;
    p->env_entry = 0;
    return 3;
}

// A compiled function body that plan_env can run: simple parameters; for a construction the
// constructor of a base class too.
bool env_entry_ok(Realm* realm, const BcState& st, const JsObj* fn, bool construct, bool derived_ok) {
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION) return false;
    if (((fn->flags & val::FN_DERIVED) && !(construct && derived_ok)) || ((fn->flags & val::FN_CLASS_CTOR) && !construct))
        return false;
    const uint32_t node = uint32_t(val::full(fn)->node);
    if (node == 0) return false;
    AstStore& ast = *realm->ast;
    const uint32_t nf = ast::ast_e(ast, node);
    if (nf & (ast::FN_GENERATOR | ast::FN_ASYNC | ast::FN_NOT_SIMPLE)) return false;
    const uint32_t entry = bc::bc_entry_of(st, ast::ast_d(ast, node));
    if (entry == bc::ENTRY_NONE || entry == bc::ENTRY_REFUSED) return false;
    const uint32_t ps = ast::ast_b(ast, node), pn = ast::ast_c(ast, node);
    for (uint32_t i = 0; i < pn; i++)
        if (ast::ast_kind(ast, ast::ast_list_at(ast, ps, i)) != ast::IDENTIFIER) return false;
    return true;
}

// Keeps the layout of a call environment just declared (parameters and hoisted names, nothing run
// in it yet) for the later calls of body, when its slots fit inline: every call declares the same
// keys with the same flags in the same order, and only the values of the parameters' slots differ
// (the function objects of hoisted declarations are made anew after them, as bind_fn leaves their
// slots' flags as the plan holds them). A repeated parameter's slot takes the last one's
// argument, as the declaration loop leaves it.
__attribute__((noinline)) void note_env_plan(Realm* realm, bc::BcState& st, const val::Env* env, uint32_t node,
                                             uint32_t body, bool hoists) {
    if (env->more != nullptr || env->inline_n > val::ENV_INLINE || (hoists && !hoist_plan_known(realm, node))) {
        bc::bc_set_env_plan(st, body, nullptr, 0);
        return;
    }
    AstStore& ast = *realm->ast;
    const uint32_t ps = ast::ast_b(ast, node), pn = ast::ast_c(ast, node);
    const uint32_t n = uint32_t(env->inline_n);
    uint32_t w[bc::ENV_PLAN_HEAD + val::ENV_INLINE * bc::ENV_PLAN_SLOT];
    w[0] = n | (hoists && !hoist_plan_names_only(realm, node) ? bc::ENV_PLAN_FUNCTIONS : 0);
    w[1] = uint32_t(env->key_bits);
    w[2] = uint32_t(env->key_bits >> 32);
    for (uint32_t s = 0; s < n; s++) {
        const val::Key k = (&env->key0)[s];
        const uint64_t fl = (&env->flags0)[s];
        uint32_t src = bc::ENV_SRC_UNDEFINED;
        for (uint32_t i = 0; i < pn; i++) {
            Result<val::Key> pk = val::key_for_name(realm, ast::ast_a(ast, ast::ast_list_at(ast, ps, i)));
            if (!pk.ok()) return;  // no plan yet; a later call tries again
            if (pk.value == k) src = i;
        }
        if (fl > 0xFFFFFFFFu) {
            bc::bc_set_env_plan(st, body, nullptr, 0);
            return;
        }
        uint32_t* sw = w + bc::ENV_PLAN_HEAD + s * bc::ENV_PLAN_SLOT;
        sw[0] = uint32_t(k);
        sw[1] = uint32_t(k >> 32);
        sw[2] = uint32_t(fl);
        sw[3] = src;
    }
    bc::bc_set_env_plan(st, body, w, bc::ENV_PLAN_HEAD + n * bc::ENV_PLAN_SLOT);
}

// The call of a compiled body without a fast entry, with the JIT off: the general call's
// environment (this, parameters, hoisted declarations) made from the caller's registers, without
// its argument vector and layers. Only simple parameters and no arguments object; the answers of
// plan_fast.
// The environment of a call of fn's compiled body (env_entry_ok passed), as the general call
// makes it: this (or new.target and the fresh object of a construction, with a base class's
// instance fields and private methods), the parameters from args and the hoisted declarations.
// 0 with *env_out set; 1 when that threw (the completion pending); 2 with the status in *out.
__attribute__((always_inline)) inline int env_bauen(Realm* realm, BcState& st, JsObj* fn, uint64_t this_v,
                                                    const uint64_t* args, uint64_t argc, uint64_t undef, bool construct,
                                                    val::Env** env_out, uint64_t* out) {
    const uint32_t node = uint32_t(val::full(fn)->node);
    AstStore& ast = *realm->ast;
    const uint32_t body = ast::ast_d(ast, node);
    const uint32_t ps = ast::ast_b(ast, node), pn = ast::ast_c(ast, node);
    auto fail = [&](uint32_t status) {
        *out = status;
        return 2;
    };
    // A body reading its arguments object binds it between the parameters and the hoisted
    // names; its slots are never laid out by a plan, so a body with a plan reads none.
    uint32_t env_plan = bc::bc_env_plan_of(st, body);
    const bool mit_args =
        env_plan < bc::ENV_PLAN_AT && !(fn->flags & val::FN_ARROW) && fn_facts(realm, node).uses_arguments;
    if (mit_args) env_plan = bc::ENV_PLAN_NONE;
    if (!construct && env_plan >= bc::ENV_PLAN_AT) {
        // A call of a body with a plan: its this first, then the environment made with it and the
        // planned slots in place, each word written once.
        uint64_t this_word = undef, binds_this = 0;
        if (!(fn->flags & val::FN_ARROW)) {
            uint64_t mode = 0;
            Result<uint64_t> tw = call_this(realm, fn, this_v, mode);
            if (!tw.ok()) return fail(tw.status);
            if (abrupt(realm)) return 1;
            this_word = tw.value;
            binds_this = 1;
        }
        const uint32_t* w = bc::bc_env_plan_words(st, env_plan);
        static_assert(bc::ENV_PLAN_SLOT == 4, "env_new_call_laid reads four words a slot");
        Result<val::Env*> e =
            val::env_new_call_laid(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), this_word, fn, binds_this, w[0] & 0xFF,
                                   w + bc::ENV_PLAN_HEAD, args, argc, uint64_t(w[1]) | (uint64_t(w[2]) << 32));
        if (!e.ok()) return fail(e.status);
        if (w[0] & bc::ENV_PLAN_FUNCTIONS) {
            uint32_t hs = hoist_plan_functions(realm, e.value, node);
            if (hs != STATUS_OK) return fail(hs);
            if (abrupt(realm)) return 1;
        }
        *env_out = e.value;
        return 0;
    }
    Result<val::Env*> e = val::env_new(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), val::ENV_FUNCTION);
    if (!e.ok()) return fail(e.status);
    val::Env* env = e.value;
    if (construct) {
        // new.target is the function itself; this the object made for it, which a base class's
        // constructor first gives its instance fields and private methods (a derived one's
        // super call does).
        val::env_set_this(env, this_v, fn);
        val::env_set_object(env, fn);
        if ((fn->flags & val::FN_CLASS_CTOR) && !(fn->flags & val::FN_DERIVED)) {
            Result<uint8_t> fi = init_instance_fields(realm, fn, this_v);
            if (!fi.ok()) return fail(fi.status);
            if (abrupt(realm)) return 1;
        }
    } else if (fn->flags & val::FN_ARROW) {
        val::env_set_func(env, fn);
    } else {
        uint64_t mode = 0;
        Result<uint64_t> tw = call_this(realm, fn, this_v, mode);
        if (!tw.ok()) return fail(tw.status);
        if (abrupt(realm)) return 1;
        val::env_set_this(env, tw.value, fn);
    }
    if (env_plan >= bc::ENV_PLAN_AT) {
        // The slots this body's constructions always declare, laid out by its first call.
        const uint32_t* w = bc::bc_env_plan_words(st, env_plan);
        const uint32_t n = w[0] & 0xFF;
        val::Key keys[val::ENV_INLINE];
        uint64_t flags[val::ENV_INLINE];
        uint64_t vals[val::ENV_INLINE];
        for (uint32_t s = 0; s < n; s++) {
            const uint32_t* sw = w + bc::ENV_PLAN_HEAD + s * bc::ENV_PLAN_SLOT;
            keys[s] = uint64_t(sw[0]) | (uint64_t(sw[1]) << 32);
            flags[s] = sw[2];
            vals[s] = sw[3] < argc ? args[sw[3]] : undef;
        }
        val::env_fill_inline(env, n, keys, flags, vals, uint64_t(w[1]) | (uint64_t(w[2]) << 32));
        if (w[0] & bc::ENV_PLAN_FUNCTIONS) {
            uint32_t hs = hoist_plan_functions(realm, env, node);
            if (hs != STATUS_OK) return fail(hs);
            if (abrupt(realm)) return 1;
        }
    } else {
        for (uint32_t i = 0; i < pn; i++) {
            Result<val::Key> k = val::key_for_name(realm, ast::ast_a(ast, ast::ast_list_at(ast, ps, i)));
            if (!k.ok()) return fail(k.status);
            Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
            if (!slot.ok()) return fail(slot.status);
            val::env_set_flags(env, uint64_t(slot.value), val::BIND_MUTABLE | val::BIND_INITIALISED);
            val::env_set_slot(env, uint64_t(slot.value), i < argc ? args[i] : undef);
        }
        if (mit_args) {
            uint32_t as = arguments_binden(realm, env, fn, args, argc);
            if (as != STATUS_OK) return fail(as);
        }
        const bool hoists = fn_hoists(ast, node);
        if (hoists) {
            const uint32_t list = ast::ast_a(ast, body), count = ast::ast_b(ast, body);
            // The body's hoisting plan, replayed as the general call does, in place of a walk of
            // its statements on every call.
            uint32_t hs = hoist_body(realm, env, node, list, count);
            if (hs != STATUS_OK) return fail(hs);
            if (abrupt(realm)) return 1;
        }
        if (env_plan == 0) note_env_plan(realm, st, env, node, body, hoists);
    }
    *env_out = env;
    return 0;
}

// The call of a compiled body without a fast entry, with the JIT off: the general call's
// environment (this, parameters, arguments object, hoisted declarations) made from the caller's
// registers, without its argument vector and layers. Only simple parameters; the answers of
// plan_fast.
__attribute__((noinline)) int plan_env(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v,
                                       const uint64_t* args, uint64_t argc, uint64_t* out, bool construct,
                                       CallPlan* p) {
    JsObj* fn = val::as_obj(callee);
    BcState& st = *caller.bc;
    // The memo holds only bodies that passed env_entry_ok; the function's own flags still count.
    const bc::BcCallMemo* memo = fn != nullptr && fn->cls == val::CLS_FUNCTION && val::full(fn)->node != 0
                                     ? bc::call_memo_find(st.call_memo, uint32_t(val::full(fn)->node))
                                     : nullptr;
    const bool known = memo != nullptr && (memo->nparams & bc::MEMO_ENV) && !(fn->flags & val::FN_DERIVED) &&
                       (construct || !(fn->flags & val::FN_CLASS_CTOR));
    if (!known && !env_entry_ok(realm, st, fn, construct)) return 0;
    const uint32_t node = uint32_t(val::full(fn)->node);
    const uint32_t body = ast::ast_d(*realm->ast, node);
    const uint32_t entry = known ? memo->fast : bc::bc_entry_of(st, body);
    const uint32_t nregs = known ? memo->nregs : bc::bc_nregs_of(st, body);
    InterpCtx& c = *caller.ctx;
    const uint64_t undef = caller.undefined_value;
    if (int r = call_deeper(realm, c, out)) return r;
    if (!frame_step(realm, caller)) {
        c.depth--;
        *out = undef;
        return 1;
    }
    c.call_count++;
    val::Env* env = nullptr;
    // From here on the call is this one: every failure is its answer.
    if (const int k = env_bauen(realm, st, fn, this_v, args, argc, undef, construct, &env, out)) {
        c.depth--;
        if (k == 1) *out = undef;
        return k;
    }
    p->fn = fn;
    p->env = env;
    p->args = nullptr;
    p->n = 0;
    p->fwd_args = nullptr;
    p->fwd_argc = 0;
    p->this_word = this_v;
    p->mode = 0;
    p->start = entry;
    p->nregs = nregs;
    p->env_entry = 1;
    return 3;
}

// A planned call run on the native stack, for the callers outside the loop: the answers of
// plan_fast but 3.
int run_planned(Realm* realm, BcFrame& caller, const CallPlan& p, bool construct, uint64_t* out) {
    InterpCtx& c = *caller.ctx;
    Result<uint64_t> r{STATUS_OK, 0};
    if (p.env_entry) {
        r = bc_exec_n(realm, p.start, nullptr, 0, p.env, p.nregs, 0, 0, 0);
    } else {
        alignas(32) uint64_t regs[bc::REG_FILE];
        BcFrame f;
        frame_init(realm, f, regs, p, caller);
        BcState& st = *caller.bc;
        if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
        r = run_loop(realm, f, true);
    }
    c.depth--;
    return run_answer(realm, c, r, construct, p.this_word, caller.undefined_value, out);
}

int invoke_fast(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v, const uint64_t* args,
                uint64_t argc, uint64_t* out) {
    CallPlan p;
    const int k = plan_fast(realm, caller, callee, this_v, args, argc, out, false, &p);
    return k == 3 ? run_planned(realm, caller, p, false, out) : k;
}

using builtin::NATIVE_FUNCTION_APPLY;
using builtin::NATIVE_FUNCTION_CALL;

// call or callt (op) from the loop with the JIT off: a compiled callee planned (3), or g.call(t,
// x...) with the built-in call on a compiled target g planned as the target's own call with this
// t, without the two argument vectors and the native's layers. The answers of plan_fast; 0 leaves
// the call to the general path.
inline int plan_call(Realm* realm, BcFrame& f, uint32_t op, uint32_t b, uint32_t c, uint64_t* out, CallPlan* p) {
    uint64_t* R = f.registers;
    // callt: b the receiver, b + 1 the callee; call: b the callee, this undefined.
    const bool with_this = op == bc::OP_CALLT;
    const uint32_t fr = with_this ? b + 1 : b;
    const uint64_t this_v = with_this ? R[b] : f.undefined_value;
    const JsObj* callee = val::as_obj(R[fr]);
    if (callee == nullptr || (callee->cls != val::CLS_FUNCTION && !with_this)) return 0;
    // A built-in callee (the call built-in) skips the attempts at a compiled body.
    if (callee->cls == val::CLS_FUNCTION) {
        // A body the memo knows to need its environment goes to plan_env at once (plan_fast
        // would only find the same).
        const bc::BcCallMemo* m = val::full(callee)->node != 0 ? bc::call_memo_find(f.bc->call_memo, uint32_t(val::full(callee)->node)) : nullptr;
        if (m == nullptr || !(m->nparams & bc::MEMO_ENV)) {
            const int done = plan_fast(realm, f, R[fr], this_v, &R[fr + 1], c, out, false, p);
            if (done != 0) return done;
        }
        return plan_env(realm, f, R[fr], this_v, &R[fr + 1], c, out, false, p);
    }
    if (callee->cls != val::CLS_NATIVE || val::full(callee)->native_id != NATIVE_FUNCTION_CALL) return 0;
    const uint64_t* args = &R[fr + 1];
    const uint64_t this_arg = c != 0 ? args[0] : f.undefined_value;
    const uint64_t* rest = c != 0 ? args + 1 : args;
    const uint64_t n = c != 0 ? c - 1 : 0;
    const int done = plan_fast(realm, f, this_v, this_arg, rest, n, out, false, p);
    return done != 0 ? done : plan_env(realm, f, this_v, this_arg, rest, n, out, false, p);
}

// new F(...) with the JIT off, for a plain function whose body the loop can run: the object made
// from F.prototype and the body planned on it (3, *body the callee's body), as construct does,
// without the general call's environment, argument vector and hoisting. With the JIT on the
// direct call that offers the body to the JIT runs it (1, the handler's answer in *res); 0 when
// the case is not this one (nothing has happened then).
int plan_new(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, BcRes* res, CallPlan* p,
             uint32_t* body_out, bool direct) {
    uint64_t* R = f.registers;
    const uint64_t callee = R[b];
    const JsObj* fn = val::is_object(callee) ? val::as_obj(callee) : nullptr;
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || val::full(fn)->node == 0 ||
        (fn->flags & (val::FN_DERIVED | val::FN_ARROW)) || !(fn->flags & val::FN_CONSTRUCTOR))
        return 0;
    // The loop's direct mode already proves the JIT and the timing statistics off.
    if (!direct && (zeit_stat_ist() || bc::c060_zeit_ist())) return 0;
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    const bool jit = !direct && jit_an();
    // A class's constructor runs in an environment of its own (new.target, fields, super).
    // The call memo, once made for the node, tells the kind of entry without the body tables.
    const bc::BcCallMemo* memo = bc::call_memo_find(f.bc->call_memo, uint32_t(val::full(fn)->node));
    const bool memo_env = memo != nullptr && (memo->nparams & bc::MEMO_ENV);
    // With the JIT on a class's constructor is left to the JIT's own call path.
    const bool fast = (!(fn->flags & val::FN_CLASS_CTOR) || !jit) && !memo_env &&
                      (memo != nullptr
                           ? (!(memo->nparams & bc::MEMO_FWD) || !jit || c <= FWD_COPY)
                           : bc::bc_fast_of(*f.bc, body) != 0 ||
                                 (bc::bc_fwd_of(*f.bc, body) != 0 && (!jit || c <= FWD_COPY)));
    if (!fast) {
        if (jit) return 0;
        // A class's constructor is remembered as a body that needs its environment once it
        // passed the checks (plan_fast never serves it).
        if (!memo_env) {
            if (!env_entry_ok(realm, *f.bc, fn, true)) return 0;
            if (fn->flags & val::FN_CLASS_CTOR)
                bc::call_memo_put(f.bc->call_memo, bc::call_memo_make(uint32_t(val::full(fn)->node), bc::bc_entry_of(*f.bc, body),
                                                                      bc::MEMO_ENV, bc::bc_nregs_of(*f.bc, body), body, 0));
        }
    }
    // prototype is an own data property of every ordinary function that the script cannot
    // make an accessor (it is not configurable): its read runs nothing. Functions of one body lay
    // their first keys out alike, so the slot where the last one held it is tried first.
    Result<val::Key> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) {
        *res = {kp.status, 0};
        return 1;
    }
    const uint32_t hint = bc::bc_proto_slot_of(*f.bc, body);
    const Prop* pp = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, kp.value) : nullptr;
    if (pp == nullptr) {
        pp = val::obj_get_own(const_cast<JsObj*>(fn), kp.value);
        const int64_t at = val::obj_slot_of_key(fn, kp.value);
        if (at >= 0 && at < 0xFFFF) bc::bc_note_proto_slot(*f.bc, body, uint32_t(at) + 1);
    }
    if (pp == nullptr || val::prop_is_accessor(pp)) return 0;
    JsObj* proto = val::is_object(pp->value) ? val::as_obj(pp->value) : val::realm_proto(realm, val::PROTO_OBJECT);
    Result<JsObj*> o = val::obj_new_sized(realm, proto, bc_inst_keys_hint(*f.bc, body, proto));
    if (!o.ok()) {
        *res = {o.status, 0};
        return 1;
    }
    const uint64_t this_v = val::as_value(o.value);
    if (jit) {
        uint64_t slot = f.undefined_value;
        Result<uint8_t> r = call_fast_as(realm, *f.bc, callee, this_v, &R[b + 1], c, &slot, true);
        if (!r.ok()) {
            *res = {r.status, 0};
            return 1;
        }
        if (!r.value) return 0;  // not reached: the entry was checked
        bc_note_inst(*f.bc, body, o.value);
        R[a] = slot;
        *res = f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
        return 1;
    }
    uint64_t out = 0;
    const int done = fast ? plan_fast(realm, f, callee, this_v, &R[b + 1], c, &out, true, p)
                          : plan_env(realm, f, callee, this_v, &R[b + 1], c, &out, true, p);
    if (done == 0) return 0;  // not reached: the entry was checked
    if (done == 2) {
        *res = {uint32_t(out), 0};
        return 1;
    }
    if (done == 3) {
        *body_out = body;
        return 3;
    }
    bc_note_inst(*f.bc, body, o.value);
    R[a] = out;
    *res = f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
    return 1;
}

}  // namespace

int bc_new_direct(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, BcRes* res) {
    CallPlan p;
    uint32_t body = 0;
    const int k = plan_new(realm, f, a, b, c, res, &p, &body, false);
    if (k != 3) return k;
    uint64_t out = 0;
    if (run_planned(realm, f, p, true, &out) == 2) {
        *res = {uint32_t(out), 0};
        return 1;
    }
    bc_note_inst(*f.bc, body, val::as_obj(p.this_word));
    f.registers[a] = out;
    *res = f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
    return 1;
}

namespace {
// The instance fields and private methods of a base class's constructor given to its fresh
// instance o one by one: 0 done, 1 when that threw (*out undefined, the throw pending), 2 with
// the status in *out.
__attribute__((noinline, cold)) int fields_given(Realm* realm, const JsObj* fn, JsObj* o, uint64_t undef, uint64_t* out) {
    Result<uint8_t> fi = init_instance_fields(realm, const_cast<JsObj*>(fn), val::as_value(o));
    if (!fi.ok()) {
        *out = fi.status;
        return 2;
    }
    if (!abrupt(realm)) return 0;
    *out = undef;
    return 1;
}

// Frames of calls that the loop runs itself live in chunks taken from the native stack of the
// loop's own call (so the collector's stack scan sees their registers and every fiber keeps its
// own), one after another and given back in the order taken; a chunk once taken stays for the
// next frames until the loop returns.
// A loop's first chunk is small (a loop entered again through a native, a getter or a callback
// should not cost much stack before it calls anything); every later one holds many frames. Each
// holds the largest frame at least twice.
constexpr uint64_t ARENA_FIRST = 4096;  // bytes
constexpr uint64_t ARENA_CHUNK = 32768;

struct ArenaChunk {
    ArenaChunk* next;
    char* end;
};

struct Arena {
    ArenaChunk* first = nullptr;
    ArenaChunk* cur = nullptr;
    char* top = nullptr;
    char* low = nullptr;  // the lowest chunk's address
    // While the loop runs, the arena is linked from its BcState (see LoopLink).
    Arena* outer;
    Realm* realm;
    // The collection count its frames' unused words were last cleared after (frames_clear_dead).
    uint64_t frames_cleared = 0;
};

// A frame run in the loop: the callee's BcFrame (first, so that the handlers' frame is this
// record) with what its return needs; its registers follow it.
struct LoopFrame {
    BcFrame f;
    BcFrame* caller;
    ArenaChunk* chunk;  // the chunk holding the frame, which starts where it was taken
    uint64_t this_word;  // a construction's fresh object
    uint32_t dst;        // the caller's register for the result
    uint32_t body;       // a construction's body, whose instance key count is noted
    uint8_t construct;
};
constexpr uint64_t LOOP_FRAME_BYTES = (sizeof(LoopFrame) + 15) & ~uint64_t(15);
// construct of a generator's run resumed by next in the loop; its this_word is the generator's state.
constexpr uint8_t FRAME_GEN = 2;
inline val::GenState* gen_of(const LoopFrame* lf) { return reinterpret_cast<val::GenState*>(lf->this_word); }
constexpr uint64_t GS_REGS_WORDS = 5;  // the words of a saved run before its registers (GS_REGS)
static_assert(2 * (LOOP_FRAME_BYTES + bc::REG_FILE * 8) + sizeof(ArenaChunk) <= ARENA_FIRST,
              "a chunk holds the largest frame twice");

// The registers of a frame in the loop take whole groups of four words, so that they are set by
// vector stores.
constexpr uint64_t loop_reg_bytes(uint64_t nregs) { return (nregs + 3) / 4 * 32; }
static_assert(bc::call_memo_make(1, 1, 0, 5, 1, 0).reg_bytes == loop_reg_bytes(5) &&
                  bc::call_memo_make(1, 1, 0, 500, 1, 0).reg_bytes == loop_reg_bytes(bc::REG_FILE),
              "the call memo's register bytes are the loop's");

// A loop frame's registers are never where a frame generated code built has its own, so that
// the strict byte alone is written there and regs_frei is not read (jit_rahmen_reste_leeren).
static_assert(LOOP_FRAME_BYTES != JIT_RUF_KOPF, "a loop frame is told from a built one by its registers");
inline uint64_t* loop_regs(LoopFrame* lf) {
    return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(lf) + LOOP_FRAME_BYTES);
}

static_assert(offsetof(BcFrame, ctx) == offsetof(BcFrame, bc) + 8 &&
                  offsetof(BcFrame, true_value) == offsetof(BcFrame, undefined_value) + 8 &&
                  offsetof(BcFrame, false_value) == offsetof(BcFrame, undefined_value) + 16 &&
                  offsetof(BcFrame, global_env) == offsetof(BcFrame, undefined_value) + 24,
              "fast_frame copies these words in runs");

// The frame of a call from the loop whose checks have all passed, at lf on the loop's own frame
// stack: the first nregs registers undefined but for the arguments, the rest as the caller's. A
// forwarding body reads the caller's argument words, alive until it returns. lf's own words
// past the frame are the caller's to set.
[[gnu::always_inline]] inline void fast_frame(Realm* realm, LoopFrame* lf, BcFrame* caller, const JsObj* fn,
                                              const bc::BcCallMemo& memo, uint32_t nregs, uint64_t this_word,
                                              uint64_t mode, const uint64_t* args, uint64_t argn) {
    uint64_t* regs = loop_regs(lf);
    const uint64_t undef = caller->undefined_value;
    const uint32_t nparams = memo.nparams & ~bc::MEMO_FWD;
    const uint64_t n = argn < nparams ? argn : nparams;
    // Only the registers the body may read before it writes them: its parameters and var locals.
    // The rest keep the words of earlier frames, which the stack scan takes as any word.
    (void)nregs;
    if (n < memo.fill) fill_undef(regs, memo.fill, undef);
    // Plain moves, the first three each behind its own test: the vectorised copy's overlap tests
    // and a counted loop cost more than the few arguments most calls pass.
    if (n != 0) {
        regs[0] = args[0];
        if (n > 1) {
            regs[1] = args[1];
            if (n > 2) {
                regs[2] = args[2];
                for (uint64_t i = 3; i < n; i++) {
                    regs[i] = args[i];
                    __asm__("" ::: "memory");
                }
            }
        }
    }
    // The body's head done here: a body loading this is no arrow's, and its this is the frame's.
    if (memo.flags & (bc::MEMO_HEAD_THIS | bc::MEMO_HEAD_UNDEF)) {
        regs[memo.undef_reg] = undef;
        if (memo.flags & bc::MEMO_HEAD_THIS) regs[memo.this_reg] = this_word;
    }
    const uint32_t start = memo.inline_start;
    BcFrame& nf = lf->f;
    nf.registers = regs;
    // The words every frame of the loop shares, each run of two copied as one.
    std::memcpy(&nf.bc, &caller->bc, 2 * sizeof(uint64_t));
    nf.env = reinterpret_cast<val::Env*>(val::full(fn)->slot_a);
    nf.this_value = this_word;
    nf.mode = mode;
    nf.strict = (mode & BCM_STRICT) ? 1 : 0;
    nf.pc = start;
    nf.result = undef;
    nf.constants = realm->consts;
    std::memcpy(&nf.undefined_value, &caller->undefined_value, 4 * sizeof(uint64_t));
    nf.try_depth = 0;
    nf.iter_depth = 0;
    if (memo.nparams & bc::MEMO_FWD) {
        nf.in_args = args;
        nf.in_argc = argn;
        nf.callee = const_cast<JsObj*>(fn);
        nf.args_obj = 0;
    }
    lf->caller = caller;
    lf->this_word = this_word;
}

inline char* arena_take(Arena& ar, uint64_t bytes) {
    if (ar.cur != nullptr && ar.top + bytes <= ar.cur->end) {
        char* m = ar.top;
        ar.top += bytes;
        return m;
    }
    ArenaChunk* n = ar.cur != nullptr ? ar.cur->next : ar.first;
    if (n == nullptr) return nullptr;
    ar.cur = n;
    char* m = reinterpret_cast<char*>(n) + sizeof(ArenaChunk);
    ar.top = m + bytes;
    return m;
}

inline uint64_t arena_next_size(const Arena& ar) { return ar.first == nullptr ? ARENA_FIRST : ARENA_CHUNK; }

// Links a chunk of `bytes` after the last one (arena_take found none free).
inline void arena_add(Arena& ar, void* mem, uint64_t bytes) {
    ArenaChunk* ch = static_cast<ArenaChunk*>(mem);
    ch->next = nullptr;
    ch->end = static_cast<char*>(mem) + bytes;
    if (ar.cur != nullptr) ar.cur->next = ch;
    else ar.first = ch;
    ar.low = static_cast<char*>(mem);
}

// Links a loop's arena from its BcState from the loop's start to its end (the arena lies on the
// loop's frame), so that a collection finds it.
struct LoopLink {
    BcState& st;
    Arena& ar;
    LoopLink(BcState& s, Arena& a, Realm* realm) : st(s), ar(a) {
        a.outer = static_cast<Arena*>(s.loops);
        a.realm = realm;
        s.loops = &a;
    }
    ~LoopLink() { st.loops = ar.outer; }
    LoopLink(const LoopLink&) = delete;
    LoopLink& operator=(const LoopLink&) = delete;
};

// Zeroes an arena's words past its frames in use. Frames left behind keep their registers there
// until a deeper call writes over them, and the stack scan would take those words as live: an
// outer loop's arena (a benchmark's driver) would keep what its earlier calls dropped for the
// whole run. The frame left last keeps the words its return reads once it is gone: the record's
// own behind its BcFrame, and a generator's frame all of it (a yield saves its registers from
// there, and the save may collect).
void arena_clear_dead(const Arena& ar) {
    ArenaChunk* ch = ar.cur != nullptr ? ar.cur : ar.first;
    if (ch == nullptr) return;
    char* from = reinterpret_cast<char*>(ch) + sizeof(ArenaChunk);
    if (ar.cur != nullptr) {
        from = ar.top + LOOP_FRAME_BYTES;
        auto* left = reinterpret_cast<LoopFrame*>(ar.top);
        if (ar.top + LOOP_FRAME_BYTES > ch->end) {
            from = ch->end;
        } else if (left->construct == FRAME_GEN) {
            from = ch->end;
        } else {
            std::memset(static_cast<void*>(&left->f), 0, sizeof left->f);
        }
    }
    while (ch != nullptr) {
        if (from < ch->end) std::memset(from, 0, static_cast<size_t>(ch->end - from));
        ch = ch->next;
        if (ch != nullptr) from = reinterpret_cast<char*>(ch) + sizeof(ArenaChunk);
    }
}

// Clears the running loops' arenas, and the realm's completion slot while nothing is pending: a
// return leaves its value there after the caller has taken it, and a general return is rare
// enough in a run that the slot can hold one value (a removed node, with all it still points at)
// for the rest of it. The arenas lie on the stack the collection runs on, between this frame and
// the stack's bottom, each outer one further up: a loop of a BcState ends before the loop it runs
// in (a BcState serves one stack at a time). Anything else ends the walk rather than have it
// write there.
void loops_clear_dead(void* p) {
    const BcState& st = *static_cast<const BcState*>(p);
    const uint64_t bottom = reinterpret_cast<uint64_t>(gc::stack_bottom());
    uint64_t below = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    for (const Arena* l = static_cast<const Arena*>(st.loops); l != nullptr; l = l->outer) {
        const uint64_t at = reinterpret_cast<uint64_t>(l);
        if (at <= below || at >= bottom) return;
        below = at;
        arena_clear_dead(*l);
        Realm* realm = l->realm;
        if (realm->ctx->state == ST_NORMAL) gc::set(realm, &realm->completion, val::realm_undefined(realm));
    }
}

__attribute__((noinline, cold)) void loops_watch(BcState& st) {
    if (gc::before_mark(&loops_clear_dead, &st) == STATUS_OK) st.loops_clear = &loops_clear_dead;
}
}  // namespace

// Zeroes the unused levels of f and of the frames of its loop's arena it was called from, once
// after each collection. A frame sets only the words it uses; the rest hold whatever was there
// when it was taken, often the registers of a frame that has returned, and the stack scan takes
// those words as references for as long as the frame lives (an outer driver's frame: the whole
// run). Zeroing the dead part of the arena before each collection cannot reach them.
__attribute__((noinline, cold)) void frames_clear_dead(BcFrame& f) {
    Arena* ar = static_cast<Arena*>(f.bc->loops);
    if (ar == nullptr || ar->frames_cleared == gc::heap.collections) return;
    ar->frames_cleared = gc::heap.collections;
    // The frames of the arena, innermost first: a frame is one of them when it lies in a chunk
    // in use (the walk so has the arena's frames as its bound).
    for (BcFrame* g = &f;; g = reinterpret_cast<LoopFrame*>(g)->caller) {
        const char* at = reinterpret_cast<const char*>(g);
        bool in_arena = false;
        for (const ArenaChunk* ch = ar->first; ch != nullptr && !in_arena; ch = ch->next) {
            in_arena = at >= reinterpret_cast<const char*>(ch) + sizeof(ArenaChunk) && at + LOOP_FRAME_BYTES <= ch->end;
            if (ch == ar->cur) break;
        }
        if (!in_arena) return;
        for (uint64_t i = g->try_depth; i < BC_TRY_LEVELS; i++) {
            g->try_insn[i] = 0;
            g->try_env[i] = nullptr;
        }
        for (uint64_t i = g->iter_depth; i < BC_ITER_LEVELS; i++) g->iters[i] = BcIterLevel{};
    }
}

namespace {

// Whether one more chunk of `bytes` below low still leaves the native stack's reserve free.
__attribute__((noinline)) bool arena_room(InterpCtx& c, const char* low, uint64_t bytes) {
    if (c.stack_size == 0 && stapel_knapp_messen(c)) return false;
    const uint64_t pos = reinterpret_cast<uint64_t>(low) - bytes - 4096;
    if (c.stack_size == 0 || pos > c.stack_top) return true;
    return c.stack_top - pos + STACK_RESERVE < c.stack_size;
}

// The lazy function object a func instruction makes of node in env, as make_function makes it
// (infer: the name id an anonymous one takes + 1, or 0), from a free cell and the words its node's
// memo keeps: 0 when make_function must make it.
__attribute__((noinline)) uint64_t closure_quick(Realm* realm, BcState& st, uint32_t node, val::Env* env,
                                                 uint32_t infer) {
    if (node == 0 || *lazyfn_adr() == 0) return 0;
    bc::BcFnMemo& m = st.fn_memo[node % bc::FN_MEMO_SIZE];
    if (m.node != node || m.infer != infer) {
        FnVorlage v;
        if (!fn_vorlage(*realm->ast, node, infer != 0, infer - 1, &v) || v.flags > 0xFFFFFFFFu ||
            v.length > 0xFFFFFFFFu || v.name_plus1 > 0xFFFFFFFFu)
            return 0;
        m = bc::BcFnMemo{node, infer, uint32_t(v.flags), uint32_t(v.length), uint32_t(v.name_plus1)};
    }
    return val::as_value(val::lazy_fn_quick(realm, m.length, m.name_plus1, m.flags, node, env));
}

// The frame of a call from the loop of fn, whose memo says its body needs an environment of its
// own, when an earlier call laid that environment out without hoisted functions: the environment
// made straight from the arguments, the frame pushed as for a plain body (its this and mode the
// environment's). 1 with *out (its dst the caller's to set), 2 with a failure in *status, 0 when
// the planned path takes the call (nothing has changed then).
__attribute__((noinline)) int env_frame(Realm* realm, Arena& ar, BcState& st, BcFrame* F, const JsObj* fn,
                                        const bc::BcCallMemo& memo, uint64_t this_word, const uint64_t* args,
                                        uint32_t argn, LoopFrame** out, uint32_t* status) {
    InterpCtx& c = *F->ctx;
    if (c.depth >= c.depth_limit) return 0;
    const uint32_t ep = bc::bc_env_plan_of(st, memo.body);
    if (ep < bc::ENV_PLAN_AT) return 0;
    const uint32_t* pw = bc::bc_env_plan_words(st, ep);
    if (pw[0] & bc::ENV_PLAN_FUNCTIONS) return 0;
    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
    ArenaChunk* const cur0 = ar.cur;
    char* const top0 = ar.top;
    char* mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(nregs));
    if (mem == nullptr) return 0;
    if (!step_inline(c)) {
        // The budget's slow step is the planned path's.
        ar.cur = cur0;
        ar.top = top0;
        return 0;
    }
    // The memo's words before the allocation, which may collect and so clear it.
    const uint32_t start = memo.fast;
    const uint64_t undef = F->undefined_value;
    const bool arrow = (fn->flags & val::FN_ARROW) != 0;
    static_assert(bc::ENV_PLAN_SLOT == 4, "env_new_call_laid reads four words a slot");
    val::Env* const parent = reinterpret_cast<val::Env*>(val::full(fn)->slot_a);
    const uint64_t bits = uint64_t(pw[1]) | (uint64_t(pw[2]) << 32);
    val::Env* env = val::env_new_call_quick(realm, parent, arrow ? undef : this_word, const_cast<JsObj*>(fn), arrow ? 0 : 1,
                                            pw[0] & 0xFF, pw + bc::ENV_PLAN_HEAD, args, argn, bits);
    if (env == nullptr) {
        Result<val::Env*> e = val::env_new_call_laid(realm, parent, arrow ? undef : this_word, const_cast<JsObj*>(fn),
                                                     arrow ? 0 : 1, pw[0] & 0xFF, pw + bc::ENV_PLAN_HEAD, args, argn, bits);
        if (!e.ok()) {
            *status = e.status;
            return 2;
        }
        env = e.value;
    }
    c.depth++;
    c.call_count++;
    LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
    lf->chunk = ar.cur;
    uint64_t* regs = loop_regs(lf);
    fill_undef(regs, nregs, undef);
    BcFrame& nf = lf->f;
    nf.registers = regs;
    nf.bc = F->bc;
    nf.ctx = F->ctx;
    nf.env = env;
    nf.this_value = 0;
    nf.mode = 0;
    nf.strict = (fn->flags & val::FN_STRICT) ? 1 : 0;
    nf.pc = start;
    nf.result = undef;
    nf.constants = realm->consts;
    nf.undefined_value = undef;
    nf.true_value = F->true_value;
    nf.false_value = F->false_value;
    nf.global_env = F->global_env;
    nf.try_depth = 0;
    nf.iter_depth = 0;
    nf.in_args = nullptr;
    lf->caller = F;
    lf->this_word = this_word;
    lf->construct = 0;
    if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
    *out = lf;
    return 1;
}

// The saved run of a generator body (with the generator bodies below): its register count when
// it stopped at a yield and can resume in the loop, else 0; and its save and restore.
uint64_t gen_loop_regs(const gc::GcVec* save);
// The same of a run not started yet, with its entry.
uint64_t gen_fresh_regs(const gc::GcVec* save, uint64_t* entry);
[[gnu::always_inline]] inline uint32_t gen_save(gc::GcVec* sv, const BcFrame& f, uint64_t n);
void gen_restore(const gc::GcVec* sv, BcFrame& f, uint64_t n);

// For a generator's next called in the loop: the register count of the saved run when the
// receiver is suspended at a yield of a bytecode body and can resume as a frame of the loop (its
// state and save then in *gs and *save), else 0. Out of line, so that the loop's code stays as it is.
__attribute__((noinline)) uint64_t gen_next_regs(uint64_t this_word, val::GenState** gs, gc::GcVec** save) {
    val::GenState* s = gen::gen_bc_ready(this_word);
    if (s == nullptr) return 0;
    *gs = s;
    *save = gen::gen_bc_save(s);
    return gen_loop_regs(*save);
}

// The frame at lf of a generator's next called from F whose checks have all passed (gs
// suspended at a yield of a bytecode body, its save of n registers), the result for register dst:
// the registers restored from the save, the sent value put in as the yield's answer and the pc
// at the yield's target; the generator is marked running.
[[gnu::always_inline]] inline void gen_frame_fill(Realm* realm, BcState& st, LoopFrame* lf, BcFrame* F,
                                                  val::GenState* gs, const gc::GcVec* save, uint64_t n,
                                                  const JsObj* fn, uint64_t sent, uint32_t dst, ArenaChunk* chunk) {
    InterpCtx& c = *F->ctx;
    c.depth++;
    c.current_native = val::as_value(fn);
    gen::gen_bc_take(gs);
    BcFrame& nf = lf->f;
    nf.registers = loop_regs(lf);
    nf.bc = F->bc;
    nf.ctx = F->ctx;
    nf.this_value = 0;
    nf.mode = BCM_GEN;
    nf.result = F->undefined_value;
    nf.constants = realm->consts;
    nf.undefined_value = F->undefined_value;
    nf.true_value = F->true_value;
    nf.false_value = F->false_value;
    nf.global_env = F->global_env;
    nf.in_args = nullptr;
    gen_restore(save, nf, n);
    lf->caller = F;
    lf->chunk = chunk;
    lf->this_word = reinterpret_cast<uint64_t>(gs);
    lf->dst = dst;
    lf->body = 0;
    lf->construct = FRAME_GEN;
    if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
    const uint32_t* code = st.code.ptr;
    const uint64_t at = nf.pc;
    nf.registers[bc::bc_a(code[at])] = sent;
    nf.pc = code[at + 1];
}

// The end of a generator's frame lf in the loop, already popped (its words stay as they were
// until the next frame is taken): at a yield of value (saved and suspended, done 0) or by a
// return of value (completed, done 1); the caller's register takes the result object. A status
// when the save or the result cannot be had.
__attribute__((noinline)) uint32_t gen_frame_end(Realm* realm, const LoopFrame* lf, uint64_t value, uint8_t done) {
    val::GenState* gs = gen_of(lf);
    if (done) {
        gen::gen_bc_done(gs);
    } else {
        gc::GcVec* save = gen::gen_bc_save(gs);
        const uint32_t ss = gen_save(save, lf->f, gc::vec_len(save) - GS_REGS_WORDS);
        if (ss != STATUS_OK) {
            gen::gen_bc_done(gs);
            return ss;
        }
        gen::gen_bc_yielded(gs, value);
    }
    if (lf->body != 0) {
        // A for-of's step (see gen_step_exit for its end): the value itself, with no result.
        if (!done) lf->caller->registers[lf->dst] = value;
        return STATUS_OK;
    }
    Result<uint64_t> res = gen::iter_result(realm, value, done);
    if (!res.ok()) return res.status;
    lf->caller->registers[lf->dst] = res.value;
    return STATUS_OK;
}

// The end of a generator's run resumed for a for-of step by the itnext at `at` of F: the
// loop's level goes (nothing is left to close, as when a step of next ends the iterator) and
// the answer is the loop's exit.
inline uint64_t gen_step_exit(BcFrame* F, const uint32_t* code, uint64_t at) {
    const uint32_t sreg = bc::bc_b(code[at]);
    const uint64_t sw = F->registers[sreg + 1];
    const uint64_t level = (sw & 0xFFFF) >> 2;
    while (F->iter_depth > level) F->iter_depth--;
    F->registers[sreg + 1] = sw | BCI_ITER_DONE;
    return code[at + 1];
}

// The frame of a for-of step at the itnext at pc of F (word w) when its iterator is a generator
// suspended at a yield of a bytecode body and its next (the one read when the loop opened) is
// the generator's own: the run goes on in the loop, its yield putting the value straight into
// the itnext's register a without the result object nobody else could see (gen_frame_end), its
// end leaving the loop (gen_step_exit). GEN_STEP_ROOM when only the arena lacks room (the loop
// adds a chunk and asks again), null for anything else: the handler then steps as ever.
LoopFrame* const GEN_STEP_ROOM = reinterpret_cast<LoopFrame*>(uintptr_t(16));
__attribute__((noinline)) LoopFrame* gen_step_frame(Realm* realm, BcState& st, Arena& ar, BcFrame* F, uint32_t w,
                                                    uint64_t pc) {
    const uint32_t sreg = bc::bc_b(w);
    const uint64_t sw = F->registers[sreg + 1];
    const uint64_t level = (sw & 0xFFFF) >> 2;
    InterpCtx& c = *F->ctx;
    if ((sw & (BCI_ITER | BCI_ITER_DONE)) != BCI_ITER || level >= F->iter_depth || F->iters[level].reg != sreg ||
        c.depth >= c.depth_limit)
        return nullptr;
    BcIterLevel& lv = F->iters[level];
    const JsObj* nf = val::as_obj(lv.rec.next);
    if (lv.rec.kind != ITER_PROTOCOL || lv.rec.done || nf == nullptr || nf->cls != val::CLS_NATIVE ||
        val::full(nf)->native_id != NATIVE_GEN_NEXT)
        return nullptr;
    val::GenState* gs = gen::gen_bc_ready(lv.rec.iterator);
    const bool fresh = gs == nullptr;
    if (fresh && (gs = gen::gen_bc_fresh(lv.rec.iterator)) == nullptr) return nullptr;
    gc::GcVec* save = gen::gen_bc_save(gs);
    uint64_t entry = 0;
    const uint64_t n = fresh ? gen_fresh_regs(save, &entry) : gen_loop_regs(save);
    if (n == 0) return nullptr;
    char* mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(n));
    if (mem == nullptr) return GEN_STEP_ROOM;
    const uint32_t* code = st.code.ptr;
    if (lv.hi == 0) {
        lv.lo = uint32_t(pc);
        lv.hi = code[pc + 1];
    }
    F->pc = pc + 2;
    LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
    if (fresh) {
        // The first step: the body from its entry in the state's environment, as bc_gen_run
        // starts it.
        gen_frame_fill(realm, st, lf, F, gs, save, 0, nf, F->undefined_value, bc::bc_a(w), ar.cur);
        BcFrame& g = lf->f;
        fill_undef(g.registers, n, F->undefined_value);
        g.env = gs->env;
        g.strict = uint8_t(is_strict_env(realm, gs->env));
        g.pc = entry;
        g.try_depth = 0;
        g.iter_depth = 0;
    } else {
        gen_frame_fill(realm, st, lf, F, gs, save, n, nf, F->undefined_value, bc::bc_a(w), ar.cur);
    }
    lf->body = uint32_t(pc);
    return lf;
}

// Whether generator steps may run as frames of a loop that is not direct (the JIT is on): not
// while the timing statistics count time by body.
__attribute__((noinline)) bool gen_steps_here() { return !zeit_stat_ist() && !bc::c060_zeit_ist(); }

// The longest for-of loop over a generator that stays in the executor when the JIT is on: the
// JIT's code would resume the generator through a run of the executor of its own at every step,
// which costs more than a short body's translation saves.
constexpr uint64_t GEN_LOOP_KEPT = 24;  // instructions
// A loop's word for that head before a step has asked whether steps may run as frames there (the
// JIT on), when they may not, and when they may but none has.
constexpr uint64_t GEN_HEAD_UNASKED = 1, GEN_HEAD_OFF = 3, GEN_HEAD_NONE = 5;

// Whether a jump of F to target leaves no iteration level: none is open, or target lies within
// the innermost loop (bc_iter_jump would close nothing).
inline bool jump_stays(const BcFrame* F, uint64_t target) {
    if (F->iter_depth == 0) return true;
    const BcIterLevel& lv = F->iters[F->iter_depth - 1];
    return lv.hi != 0 && target >= lv.lo && target < lv.hi;
}

// Each handler keeps its own indirect jump: merging the dispatch tails (cross-jumping) or
// hoisting their loads (global common subexpressions) would leave a few shared jumps that
// predict no better than a switch.
// Whether the loop from head to its backward jump at edge holds a yield: the JIT refuses such a
// loop for good, so a generator body's backward jump need not offer it (the offer cost more than
// the loop's own step).
// The last such jump is kept in st.kept_edge: a generator resumed by a run of its own per step
// would scan its loop at every step (a stale word only offers a loop less).
__attribute__((noinline)) bool loop_yields(BcState& st, uint64_t head, uint64_t edge) {
    const uint32_t* code = st.code.ptr;
    for (uint64_t i = head; i < edge; i += 2)
        if ((code[i] & 0xFF) == bc::OP_YIELD) {
            st.kept_edge = edge;
            return true;
        }
    return false;
}

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
Result<uint64_t> run_loop(Realm* realm, BcFrame& base, bool direct) {
    BcFrame* F = &base;
    uint64_t* R = F->registers;
    InterpCtx& c = *F->ctx;
    Arena ar;
    if (F->bc->loops_clear == nullptr) [[unlikely]]
        loops_watch(*F->bc);
    const LoopLink link(*F->bc, ar, realm);
    // The call the loop is entering (set before the jump to push_frame).
    CallPlan plan;
    uint32_t call_dst = 0, call_body = 0;
    // The callee, this and arguments of the call or callt being decided (set before call_common).
    const JsObj* call_fn = nullptr;
    uint64_t call_this = 0;
    const uint64_t* call_args = nullptr;
    uint32_t call_argn = 0;
    uint8_t call_ctor = 0;
    uint64_t call_out = 0, ret_value = 0;
    // The head of the for-of loop that stepped a generator as a frame of the loop last (or one of
    // the odd words below, which no instruction's position matches): when the JIT is on, its
    // backward jump steps here rather than offer the loop (a stale head only offers less).
    uint64_t gen_head = GEN_HEAD_UNASKED;
    BcState& st = *F->bc;
    const uint32_t* code = st.code.ptr;
    uint64_t pc = F->pc;
    // The key of "length" once the realm has made it (else no key word matches).
    const uint64_t length_key = gc::vec_get(realm->name_keys, lex::ID_LENGTH) - 1;
    // The constants as the loop reads them; a handler may grow the vector (a nested compilation)
    // and so reloads them.
    const uint64_t* kdata = nullptr;
    uint64_t klen = 0;
#define LOAD_CONSTANTS()                                                                   \
    do {                                                                                  \
        klen = gc::vec_len(F->constants);                                                  \
        kdata = klen != 0 ? F->constants->data + F->constants->head : nullptr;              \
    } while (0)
    LOAD_CONSTANTS();
    // The slot of the site at pc (NO_IC when none) and its words (null when none), read from the
    // tables each time: keeping them in locals cost every handler call a reload.
#define SITE_SLOT() ((pc < st.ic_index.len ? st.ic_index.ptr[pc] : 0u) - 1u)
#define SITE_WORDS(slot)                                                                          \
    ((slot) != bc::NO_IC && (uint64_t(slot) + 1) * bc::IC_WORDS <= st.ic_words.len                 \
         ? st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS                                         \
         : nullptr)
    // The words of a property site's slot (not NO_IC), unchecked: a slot attached to an
    // instruction was made by ic_new_slot, which covered its words, and ic_words never shrinks.
#define PROP_SITE_WORDS(slot) (st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS)
    // The slot of the getp or setp at pc, unchecked: the compiler emits every one with a slot
    // (a pass whose slot could not be attached is refused and its code cut back), so the index
    // table covers pc and holds slot + 1 there.
#define PROP_SITE_SLOT() (st.ic_index.ptr[pc] - 1u)
    // The operand fields are read from the instruction word where used: kept in variables of
    // their own they were stored on every dispatch, the loop having no registers to spare.
    uint32_t w = 0, dst = 0;
#define next (pc + 2)
#define imm (code[pc + 1])
#define a ((w >> 8) & 0xFF)
#define b ((w >> 16) & 0xFF)
#define cc (w >> 24)
    BcRes r{};
    // The frame of a for-of step of a generator at the itnext at pc, when gen_step_frame gives one
    // (a chunk added when only the arena lacked room): then `then` and the run goes on in it.
#define GEN_STEP(...)                                                                                     \
    do {                                                                                                  \
        LoopFrame* lf_ = gen_step_frame(realm, st, ar, F, w, pc);                                         \
        if (lf_ == GEN_STEP_ROOM) {                                                                       \
            lf_ = nullptr;                                                                                \
            const uint64_t chunk_bytes = arena_next_size(ar);                                            \
            if (arena_room(c, ar.low != nullptr ? ar.low : static_cast<char*>(__builtin_frame_address(0)), \
                           chunk_bytes)) {                                                                \
                arena_add(ar, __builtin_alloca(chunk_bytes), chunk_bytes);                                \
                lf_ = gen_step_frame(realm, st, ar, F, w, pc);                                            \
                if (lf_ == GEN_STEP_ROOM) lf_ = nullptr;                                                  \
            }                                                                                             \
        }                                                                                                 \
        if (lf_ != nullptr) {                                                                             \
            __VA_ARGS__;                                                                                  \
            F = &lf_->f;                                                                                  \
            R = F->registers;                                                                             \
            pc = F->pc;                                                                                   \
            DISPATCH();                                                                                   \
        }                                                                                                 \
    } while (0)
    // Threaded dispatch: every inline path ends in its own indirect jump, which predicts far
    // better than one shared switch. The table is filled once; opcodes without an inline path
    // (and every number above 58) go to the cold path.
    static void* labels[256];
    if (labels[0] == nullptr) {
        for (void*& l : labels) l = &&L_cold;
        labels[bc::OP_LDSLOT] = &&L_OP_LDSLOT;
        labels[bc::OP_MOV] = &&L_OP_MOV;
        labels[bc::OP_LDK] = &&L_OP_LDK;
        labels[bc::OP_JF] = &&L_OP_JF;
        labels[bc::OP_BIN] = &&L_OP_BIN;
        labels[bc::OP_GETP] = &&L_OP_GETP;
        labels[bc::OP_LDNAME] = &&L_OP_LDNAME;
        labels[bc::OP_JMP] = &&L_OP_JMP;
        labels[bc::OP_ADD] = &&L_OP_ADD;
        labels[bc::OP_LT] = &&L_OP_LT;
        labels[bc::OP_LDUNDEF] = &&L_OP_LDUNDEF;
        labels[bc::OP_STSLOT] = &&L_OP_STSLOT;
        labels[bc::OP_TOPRIM] = &&L_OP_TOPRIM;
        labels[bc::OP_RET] = &&L_OP_RET;
        labels[bc::OP_CALL] = &&L_OP_CALL;
        labels[bc::OP_CALLT] = &&L_OP_CALLT;
        labels[bc::OP_NEW] = &&L_OP_NEW;
        labels[bc::OP_RETU] = &&L_OP_RETU;
        labels[bc::OP_FWDAPPLY] = &&L_OP_FWDAPPLY;
        labels[bc::OP_UN] = &&L_OP_UN;
        labels[bc::OP_GETI] = &&L_OP_GETI;
        labels[bc::OP_STNAME] = &&L_OP_STNAME;
        labels[bc::OP_SUB] = &&L_OP_SUB;
        labels[bc::OP_ESCX] = &&L_OP_ESCX;
        labels[bc::OP_INCR] = &&L_OP_INCR;
        labels[bc::OP_DECR] = &&L_OP_DECR;
        labels[bc::OP_SETP] = &&L_OP_SETP;
        labels[bc::OP_MUL] = &&L_OP_MUL;
        labels[bc::OP_JT] = &&L_OP_JT;
        labels[bc::OP_LDTHIS] = &&L_OP_LDTHIS;
        labels[bc::OP_SETI] = &&L_OP_SETI;
        labels[bc::OP_LE] = &&L_OP_LE;
        labels[bc::OP_GT] = &&L_OP_GT;
        labels[bc::OP_GE] = &&L_OP_GE;
        labels[bc::OP_HALT] = &&L_OP_HALT;
        labels[bc::OP_RESV] = &&L_OP_RESV;
        labels[bc::OP_YIELD] = &&L_OP_YIELD;
        labels[bc::OP_ITNEXT] = &&L_OP_ITNEXT;
        labels[bc::OP_FUNC] = &&L_OP_FUNC;
        labels[bc::OP_JNUL] = &&L_OP_JNUL;
        labels[bc::OP_NEWOBJ] = &&L_OP_NEWOBJ;
        labels[bc::OP_NEWARR] = &&L_OP_NEWARR;
    }
    // A number result: a fresh box unless it is a small integer.
#define NUM_RESULT(d)                                                  \
    do {                                                               \
        const uint64_t nv_ = number_word(realm, (d));                  \
        if (nv_ == 0) FAIL(STATUS_NO_MEMORY);                          \
        R[a] = nv_;                                                    \
        pc = next;                                                     \
        DISPATCH();                                                    \
    } while (0)
    // The number result of add, sub or mul on the number words x_ and y_: into the box of an
    // operand its immediate marks as made for this instruction alone, when the result needs one.
#define NUM_RESULT_IN(d, x_, y_)                                       \
    do {                                                               \
        const double d_ = (d);                                         \
        uint64_t nv_ = smi_word_of(d_);                                \
        if (nv_ == 0) {                                                \
            const uint32_t fr_ = imm;                                  \
            if ((fr_ & bc::ARITH_FRESH_B) && !val::is_smi(x_)) nv_ = x_; \
            else if ((fr_ & bc::ARITH_FRESH_C) && !val::is_smi(y_)) nv_ = y_; \
            if (nv_ != 0) reinterpret_cast<val::JsNum*>(nv_)->num = d_; \
            else if ((nv_ = box_word(realm, d_)) == 0) FAIL(STATUS_NO_MEMORY); \
        }                                                              \
        R[a] = nv_;                                                    \
        pc = next;                                                     \
        DISPATCH();                                                    \
    } while (0)
    // A small-integer result the operands already bound to the int32 range or to uint32.
#define SMI32_RESULT(n_)                                               \
    do {                                                               \
        R[a] = val::smi_new(int64_t(n_));                              \
        pc = next;                                                     \
        DISPATCH();                                                    \
    } while (0)
// A status ends every frame of the loop: the calls it runs give back their depth, and a
// generator's frame completes its generator.
#define FAIL(status_)                                             \
    do {                                                          \
        const uint32_t fs_ = (status_);                           \
        while (F != &base) {                                      \
            LoopFrame* lf_ = reinterpret_cast<LoopFrame*>(F);     \
            if (lf_->construct == FRAME_GEN)                      \
                gen::gen_bc_done(gen_of(lf_));                    \
            c.depth--;                                            \
            F = lf_->caller;                                      \
        }                                                         \
        return {fs_, undef_word(realm)};                          \
    } while (0)
// The empty asm differs at every use (its operand is the use's own number), so the compiler
// cannot merge the dispatch tails of handlers into one shared jump, which would predict badly.
#define DISPATCH()                                   \
    do {                                             \
        w = code[pc];                                \
        __asm__ volatile("" ::"i"(__COUNTER__));     \
        goto* labels[w & 0xFF];                      \
    } while (0)
    // A comparison's boolean; when the next instruction is a jf or jt testing it, that jump is
    // taken here as it would take it, saving the dispatch between the two. The register is still
    // written unless the jump marks it a temporary no one reads after it (JUMP_TEST_DEAD); a jump
    // left to its own handler reads it.
    // Only a jump taken needs no iteration level open (jf's own rule); falling through never does.
    // A jt taken backwards owes a budget step: its own handler takes it.
#define BOOL_RESULT(t_)                                                                         \
    do {                                                                                        \
        const bool t__ = (t_);                                                                  \
        const uint32_t nw_ = code[pc + 2];                                                      \
        const bool dead_ = (nw_ >> 8 & 0xFF) == bc::JUMP_TEST_DEAD;                              \
        /* the next opcode, and 0 in bits 16-23 when it tests register a (c is no jump's) */    \
        const uint32_t nx_ = (nw_ ^ (w << 8)) & 0x00FF00FFu;                                    \
        if (nx_ == bc::OP_JF) {                                                                 \
            if (t__) {                                                                          \
                if (!dead_) R[a] = F->true_value;                                               \
                pc += 4;                                                                        \
                DISPATCH();                                                                     \
            }                                                                                   \
            if (jump_stays(F, code[pc + 3])) {                                                  \
                if (!dead_) R[a] = F->false_value;                                              \
                pc = code[pc + 3];                                                              \
                DISPATCH();                                                                     \
            }                                                                                   \
        } else if (nx_ == bc::OP_JT) {                                                          \
            if (!t__) {                                                                         \
                if (!dead_) R[a] = F->false_value;                                              \
                pc += 4;                                                                        \
                DISPATCH();                                                                     \
            }                                                                                   \
            if (code[pc + 3] > pc + 4 && jump_stays(F, code[pc + 3])) {                         \
                if (!dead_) R[a] = F->true_value;                                               \
                pc = code[pc + 3];                                                              \
                DISPATCH();                                                                     \
            }                                                                                   \
        }                                                                                       \
        R[a] = t__ ? F->true_value : F->false_value;                                            \
        pc = next;                                                                              \
        DISPATCH();                                                                             \
    } while (0)
    // The boolean of lt, le, gt or ge. A nonzero immediate pairs the compare with the forward jf
    // or jt after it on a dead temporary (bc_pair_compares): twice the target, plus 1 for jt. The
    // jump is taken here without decoding it; one that would leave an iteration level is left to
    // the jump's own handler, which reads the register.
#define CMP_RESULT(t_)                                                                          \
    do {                                                                                        \
        const bool k__ = (t_);                                                                  \
        const uint32_t h_ = imm;                                                                \
        if (h_ != 0) {                                                                          \
            if (k__ != bool(h_ & 1)) {                                                          \
                pc += 4;                                                                        \
                DISPATCH();                                                                     \
            }                                                                                   \
            if (jump_stays(F, h_ >> 1)) {                                                       \
                pc = h_ >> 1;                                                                   \
                DISPATCH();                                                                     \
            }                                                                                   \
            R[a] = k__ ? F->true_value : F->false_value;                                        \
            pc = next;                                                                          \
            DISPATCH();                                                                         \
        }                                                                                       \
        BOOL_RESULT(k__);                                                                       \
    } while (0)
    DISPATCH();
    {
        {
        L_OP_LDSLOT: {
            val::Env* e = F->env;
            if (val::env_holds(e, b, imm) &&
                (val::env_slot_flags(e, b) & (val::BIND_INITIALISED | BIND_MAPPED)) == val::BIND_INITIALISED) {
                R[a] = val::env_get_slot(e, b);
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_MOV:
            R[a] = R[b];
            pc = next;
            DISPATCH();
        L_OP_LDK:
            if (imm < klen) {
                R[a] = kdata[imm];
                pc = next;
                DISPATCH();
            }
            goto cold;
        L_OP_NEWOBJ:
            // An object literal of constant keys, made from its site's template in one step.
            if (cc != 0 && imm < klen && b + cc <= bc::REG_FILE) {
                if (const JsObj* t = val::as_obj(kdata[imm])) {
                    Result<JsObj*> o = val::obj_new_from_template(
                        realm, val::realm_proto(realm, val::PROTO_OBJECT), t, &R[b], cc);
                    if (!o.ok()) FAIL(o.status);
                    R[a] = val::as_value(o.value);
                    pc = next;
                    DISPATCH();
                }
            }
            goto cold;
        L_OP_NEWARR:
            // An array literal, made with its leading elements from consecutive registers, or
            // from consecutive constants when they are all literals.
            if (imm & bc::NEWARR_CONSTS) {
                const uint32_t k0_ = imm & ~bc::NEWARR_CONSTS;
                if (uint64_t(k0_) + cc <= klen) {
                    Result<JsObj*> arr = val::array_new_from(realm, kdata + k0_, cc, cc);
                    if (!arr.ok()) FAIL(arr.status);
                    R[a] = val::as_value(arr.value);
                    pc = next;
                    DISPATCH();
                }
            } else if (b + cc <= bc::REG_FILE) {
                Result<JsObj*> arr = val::array_new_from(realm, &R[b], cc, bc_array_room(cc, imm));
                if (!arr.ok()) FAIL(arr.status);
                R[a] = val::as_value(arr.value);
                pc = next;
                DISPATCH();
            }
            goto cold;
        L_OP_JF: {
            uint64_t v = R[b];
            bool jump;
            if (v == F->false_value) jump = true;
            else if (v == F->true_value) jump = false;
            else if (val::is_smi(v)) jump = v == 1;
            else jump = !truthy(realm, v);
            if (!jump) {
                pc = next;
                DISPATCH();
            }
            if (!jump_stays(F, imm)) goto cold;
            pc = imm;
            DISPATCH();
        }
        L_OP_JNUL: {
            // A taken jump needs no iteration level open (jf's own rule).
            const uint64_t v = R[b];
            const bool nullish = !val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL;
            if (nullish == (cc == bc::JNUL_NOT)) {
                pc = next;
                DISPATCH();
            }
            if (F->iter_depth != 0) goto cold;
            pc = imm;
            DISPATCH();
        }
        L_OP_BIN: {
            uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) {
                // Two small integers: ToInt32 keeps their low 32 bits, and each operator has its
                // own case, so that one jump picks it.
                const uint32_t p = uint32_t(val::smi_int(x)), q = uint32_t(val::smi_int(y));
                switch (imm) {
                    case OP_AND: SMI32_RESULT(int32_t(p & q));
                    case OP_OR: SMI32_RESULT(int32_t(p | q));
                    case OP_XOR: SMI32_RESULT(int32_t(p ^ q));
                    case OP_SHL: SMI32_RESULT(int32_t(p << (q & 31)));
                    case OP_SAR: SMI32_RESULT(int32_t(p) >> (q & 31));
                    case OP_SHR: SMI32_RESULT(int64_t(p >> (q & 31)));
                    case OP_SEQ:
                    case OP_EQ: BOOL_RESULT(x == y);
                    case OP_SNE:
                    case OP_NE: BOOL_RESULT(x != y);
                    case OP_MOD:
                        // A divisor but 0 (the word 1); a zero remainder of a negative dividend
                        // is -0, a box.
                        if (y != 1) {
                            const int64_t n = val::smi_int(x), m = val::smi_int(y), q2 = n % m;
                            if (q2 != 0 || n >= 0) {
                                R[a] = val::smi_new(q2);
                                pc = next;
                                DISPATCH();
                            }
                        }
                        break;
                    default: break;
                }
            }
            if (two_numbers(x, y)) {
                // Numbers convert without script, so every operator on two of them but ** is
                // decided here.
                switch (imm) {
                    case OP_AND:
                    case OP_OR:
                    case OP_XOR:
                    case OP_SHL:
                    case OP_SAR:
                    case OP_SHR:
                        R[a] = number_bits(imm, x, y);
                        pc = next;
                        DISPATCH();
                    case OP_DIV: NUM_RESULT(val::num_value(x) / val::num_value(y));
                    case OP_MOD:
                        // Two small integers came here only for a divisor of 0 or a result of -0.
                        NUM_RESULT(number_rem(val::num_value(x), val::num_value(y)));
                    case OP_SEQ:
                    case OP_EQ: BOOL_RESULT(val::num_value(x) == val::num_value(y));
                    case OP_SNE:
                    case OP_NE: BOOL_RESULT(val::num_value(x) != val::num_value(y));
                    default: break;
                }
            }
            // == before ===: the test against null (x == null) is the commonest case of either.
            if (imm == OP_EQ || imm == OP_NE) {
                int eq = loose_equal(x, y);
                if (eq >= 0) BOOL_RESULT((eq == 1) == (imm == OP_EQ));
            }
            if (imm == OP_SEQ || imm == OP_SNE) {
                int eq = strict_equal_words(x, y);
                if (eq >= 0) BOOL_RESULT((eq == 1) == (imm == OP_SEQ));
            }
            if (imm == OP_INSTANCEOF) {
                const int io = instance_of_quick(realm, x, y);
                if (io >= 0) BOOL_RESULT(io == 1);
            }
            goto cold;
        }
        L_OP_GETP: {
            uint64_t o = R[b];
            if (val::is_object(o)) {
                {
                    uint32_t* sw = PROP_SITE_WORDS(PROP_SITE_SLOT());
                    Prop* p = own_probe_at(sw, o, imm, false);
                    if (p == nullptr) p = proto_memo_first(sw, val::as_obj(o), imm, length_key);
                    if (p == nullptr) {
                        const uint32_t code7 = sw[7];
                        const JsObj* ro = val::as_obj(o);
                        // The prototype forms prove the receiver's own lack of the key, so a built-in
                        // function's own property is looked for after them.
                        if (code7 != 0 && imm != length_key && bc_name_map_complete(ro)) {
                            p = state_memo_hit(st, ro, imm);
                            if (p == nullptr) p = bc_proto_walk_memo(st, val::as_obj(o), code7, imm, const_cast<uint32_t*>(sw));
                        }
                        if (p == nullptr && ro->cls == val::CLS_NATIVE) p = native_own_at(sw, ro, imm, length_key);
                    }
                    if (p != nullptr) {
                        R[a] = p->value;
                        pc = next;
                        DISPATCH();
                    }
                }
                // An array's length is no table entry.
                const JsObj* arr = val::as_obj(o);
                if (imm == length_key && arr->cls == val::CLS_ARRAY) {
                    R[a] = val::smi_new(int64_t(val::array_length(arr)));
                    pc = next;
                    DISPATCH();
                }
                // Nor is a typed array's: its built-in getter answers the length word.
                if (imm == length_key && arr->cls == val::CLS_TYPED_ARRAY && ta_length_proved(st, arr, length_key)) {
                    R[a] = val::smi_new(int64_t(typed::ta_len(arr)));
                    pc = next;
                    DISPATCH();
                }
            } else if (val::is_string(o)) {
                if (imm == length_key) {
                    R[a] = val::smi_new(int64_t(val::str_len(o)));
                    pc = next;
                    DISPATCH();
                }
                const uint32_t slot = SITE_SLOT();
                if (slot != bc::NO_IC) {
                    const Prop* p = string_method_at(realm, PROP_SITE_WORDS(slot), imm);
                    if (p != nullptr) {
                        R[a] = p->value;
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            F->pc = next;
            r = bck_getp(realm, *F, a, b, cc, imm);
            goto after_handler;
        }
        L_OP_LDNAME: {
            // A global of the script's top level, its slot in the word: nothing else is computed
            // before this hit, which the commonest name access of top-level loops takes.
            if (bc::bc_ld_slot1(w) != 0 && F->env == F->global_env) {
                const Prop* gp = top_global_prop(F->global_env, PROP_SITE_WORDS(bc::bc_ld_slot1(w) - 1));
                if (gp != nullptr) {
                    R[a] = gp->value;
                    pc = next;
                    DISPATCH();
                }
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_ld_slot1(w) - 1);
                if ((sw[7] & 0xFF) == 2) {
                    const int64_t s = global_lex_hit(F->global_env, sw, imm, val::BIND_INITIALISED);
                    if (s >= 0) {
                        R[a] = val::env_get_slot(F->global_env, uint64_t(s));
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            // Likewise a binding of the site's own environment, a closure body's commonest name
            // (its words computed apart from the global hit's, which they would slow).
            __asm__ volatile("" : "+r"(w)::"memory");
            if (bc::bc_ld_slot1(w) != 0) {
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_ld_slot1(w) - 1);
                val::Env* e = F->env;
                if (sw[7] == 3 && e != nullptr && e != F->global_env) {
                    if (bc_env_slot_read(e, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED, val::BIND_INITIALISED,
                                         &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) == 1 && e != nullptr && e != F->global_env &&
                           global_past(e, bc_name_depth(sw[7]), imm) == F->global_env) {
                    // A global object's property read inside a function (a called function, a
                    // constant), the way out proved by key bits alone; a doubt takes the memo below.
                    const Prop* gp = global_prop_hit(realm, sw);
                    if (gp != nullptr) {
                        R[a] = gp->value;
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) == 2 && e != nullptr && e != F->global_env) {
                    // Likewise a top-level let, const or class (out of line: inlined, its words
                    // cost the loop's registers elsewhere).
                    if (global_lex_past(e, F->global_env, sw, imm, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) == 3 && e != nullptr) {
                    // A slot of an enclosing function or block: each environment passed lacks the key
                    // by its key bits and is neither a with nor the global environment (odd kinds),
                    // so the binding filled lies there still. A doubt takes the memo below.
                    const uint64_t bit = val::env_key_bit(imm);
                    val::Env* t = bc_outer_way(e, bc_name_depth(sw[7]), bit);
                    if (t != nullptr && bc_env_slot_read(t, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED,
                                                         val::BIND_INITIALISED, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            // The rest computes its words afresh: kept from the hit's path they were saved to the
            // stack on the way to every hit.
            __asm__ volatile("" : "+r"(w)::"memory");
            uint32_t s1 = bc::bc_ld_slot1(w);
            if (s1 == 0) s1 = pc < st.ic_index.len ? st.ic_index.ptr[pc] : 0u;
            if (s1 != 0) {
                const uint32_t slot = s1 - 1;
                const uint32_t* sw = PROP_SITE_WORDS(slot);
                val::Env* e = F->env;
                const uint32_t w7 = sw[7];
                bool global = e == F->global_env;
                if (!global && e != nullptr) {
                    if (w7 == 3) {
                        const int64_t s = bc_env_slot_hit(e, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED,
                                                          val::BIND_INITIALISED);
                        if (s >= 0) {
                            R[a] = val::env_get_slot(e, uint64_t(s));
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) == 3) {
                        // A slot of an outer environment: the way there proved by key bits alone
                        // is read here; any doubt on the way goes to the site's memo.
                        val::Env* t = past_or_memo(st, realm, slot, e, bc_name_depth(w7), imm);
                        if (t != nullptr) {
                            const int64_t s = bc_env_slot_hit(t, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED,
                                                              val::BIND_INITIALISED);
                            if (s >= 0) {
                                R[a] = val::env_get_slot(t, uint64_t(s));
                                pc = next;
                                DISPATCH();
                            }
                        } else if (bc_name_load(realm, st, slot, e, imm, &R[a])) {
                            pc = next;
                            DISPATCH();
                        }
                    } else if (past_or_memo(st, realm, slot, e, bc_name_depth(w7), imm) == F->global_env) {
                        global = true;
                    } else if (bc_name_load(realm, st, slot, e, imm, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                }
                if (global) {
                    if ((w7 & 0xFF) == 1) {
                        // The global object's form, decided here: the handler takes a miss.
                        const Prop* gp = global_prop_hit(realm, sw);
                        if (gp != nullptr) {
                            R[a] = gp->value;
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) == 2) {
                        // A top-level let, const or class: its slot in the global environment.
                        const int64_t s = global_lex_hit(F->global_env, sw, imm, val::BIND_INITIALISED);
                        if (s >= 0) {
                            R[a] = val::env_get_slot(F->global_env, uint64_t(s));
                            pc = next;
                            DISPATCH();
                        }
                    } else if (bc_global_load(realm, st, slot, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
        }
            F->pc = next;
            r = bck_ldname(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_JMP:
            if (jump_stays(F, imm) &&
                (imm > next || ((direct || pc == st.kept_edge || ((F->mode & BCM_GEN) && loop_yields(st, imm, pc)) ||
                                 (imm == gen_head && pc - imm <= 2 * GEN_LOOP_KEPT)) &&
                                step_inline(c)))) {
                pc = imm;
                DISPATCH();
            }
            goto cold;
        L_OP_ADD: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) {
                uint64_t s = smi_sum(x, y);
                if (s != 0) {
                    R[a] = s;
                    pc = next;
                    DISPATCH();
                }
            }
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) NUM_RESULT_IN(p_ + q_, x, y);
            if (val::is_string(x) && val::is_string(y)) {
                // Two strings are their own primitives: the concatenation, with nothing to convert.
                Result<val::JsStr*> sc = val::str_concat(realm, val::as_str(x), val::as_str(y));
                if (!sc.ok()) FAIL(sc.status);
                R[a] = val::as_value(sc.value);
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_LT: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) < int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ < q_);
            goto cold;
        }
        L_OP_FUNC:
            // A closure without a name binding of its own (a named expression's scope is the
            // handler's), its name inferred from b where the site says so: no script runs in its
            // making.
            if (cc == bc::FUNC_PLAIN || cc == bc::FUNC_INFER_NAME) {
                if (const uint64_t q = closure_quick(realm, st, imm, F->env, cc == bc::FUNC_INFER_NAME ? b + 1 : 0)) {
                    R[a] = q;
                    pc = next;
                    DISPATCH();
                }
                const uint32_t name_node = ast::ast_a(*realm->ast, imm);
                Result<uint64_t> fo =
                    make_function(realm, imm, F->env, name_node != 0 ? ast::ast_a(*realm->ast, name_node) : NO_NAME_ID);
                if (!fo.ok()) FAIL(fo.status);
                if (cc == bc::FUNC_INFER_NAME) {
                    JsObj* o = val::as_obj(fo.value);
                    if (o != nullptr && val::is_lazy_fn(o)) {
                        val::lazy_fn_name(o, b);
                    } else {
                        Result<val::JsStr*> name = val::str_of_name(realm, b);
                        if (!name.ok()) FAIL(name.status);
                        Result<uint8_t> nm = name_anonymous_str(realm, fo.value, name.value);
                        if (!nm.ok()) FAIL(nm.status);
                    }
                }
                R[a] = fo.value;
                if (c.state != ST_NORMAL) {
                    F->pc = next;
                    r = stop(*F);
                    goto after_handler;
                }
                pc = next;
                DISPATCH();
            }
            // A named expression's scope and binding: the handler at once.
            F->pc = next;
            r = bck_func(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_LDUNDEF:
            R[a] = F->undefined_value;
            pc = next;
            DISPATCH();
        L_OP_STSLOT: {
            val::Env* e = F->env;
            if (val::env_holds(e, a, imm) &&
                (val::env_slot_flags(e, a) & (val::BIND_INITIALISED | val::BIND_MUTABLE | BIND_MAPPED)) ==
                    (val::BIND_INITIALISED | val::BIND_MUTABLE)) {
                val::env_set_slot(e, a, R[b]);
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_TOPRIM:
            if (!val::is_object(R[b])) {
                R[a] = R[b];
                pc = next;
                DISPATCH();
            }
            F->pc = next;
            r = bck_toprim(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_RETU:
            if (F != &base && F->iter_depth == 0) {
                ret_value = F->undefined_value;
                goto frame_return;
            }
            goto cold;
        L_OP_RET:
            if (F != &base && F->iter_depth == 0) {
                ret_value = R[b];
                goto frame_return;
            }
            c.state = ST_RETURN;
            gc::set(realm, &realm->completion, R[b]);
            F->result = R[b];
            F->pc = next;
            if (F->iter_depth == 0) {
                // Nothing to close: unwind has no work.
                if (F == &base) return {STATUS_OK, F->result};
                goto frame_done;
            }
            goto stopped;
        L_OP_CALL:
            F->pc = next;
            if (!direct) {
                r = with_callee(realm, *F, w, a, b, cc, imm);
                goto after_handler;
            }
            call_fn = val::as_obj(R[b]);
            call_this = F->undefined_value;
            call_args = &R[b + 1];
            call_argn = cc;
            goto call_common;
        L_OP_CALLT:
            F->pc = next;
            if (!direct) {
                r = with_callee(realm, *F, w, a, b, cc, imm);
                goto after_handler;
            }
            call_fn = val::as_obj(R[b + 1]);
            call_this = R[b];
            call_args = &R[b + 2];
            call_argn = cc;
            if (call_fn != nullptr && call_fn->cls == val::CLS_NATIVE && val::full(call_fn)->native_id == NATIVE_FUNCTION_CALL) {
                // g.call(t, x...) of a script function g: g's own call with this t, as plan_call
                // plans it.
                const JsObj* g = val::as_obj(R[b]);
                if (g != nullptr && g->cls == val::CLS_FUNCTION) {
                    call_fn = g;
                    call_this = cc != 0 ? call_args[0] : F->undefined_value;
                    call_args = cc != 0 ? call_args + 1 : call_args;
                    call_argn = cc != 0 ? cc - 1 : 0;
                }
            }
        call_common:
            {
                // The common case inline: a compiled callee with a plain fast entry whose frame
                // fits the current chunk. Everything that can send it elsewhere is decided
                // before anything changes.
                const JsObj* fn = call_fn;
                uint64_t this_word = call_this;
                const uint64_t* args = call_args;
                const uint32_t argn = call_argn;
                if (fn != nullptr && fn->cls == val::CLS_FUNCTION && !(fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) &&
                    val::full(fn)->node != 0) {
                    const uint32_t node = uint32_t(val::full(fn)->node);
                    const bc::BcCallMemo& memo = bc::call_memo_of(st.call_memo, node);
                    bool this_ok = true;
                    const uint64_t mode = inline_call_mode(realm, fn, &this_word, &this_ok);
                    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
                    const uint64_t bytes = LOOP_FRAME_BYTES + memo.reg_bytes;
                    ArenaChunk* const cur0 = ar.cur;
                    char* const top0 = ar.top;
                    char* mem = nullptr;
                    if (memo.node == node && !(memo.nparams & bc::MEMO_ENV) && this_ok &&
                        c.depth < c.depth_limit && (mem = arena_take(ar, bytes)) != nullptr) {
                        if (!(memo.flags & bc::MEMO_LEAF) && !step_inline(c)) {
                            // The budget's slow step is the planned path's.
                            ar.cur = cur0;
                            ar.top = top0;
                            goto call_planned;
                        }
                        c.depth++;
                        c.call_count++;
                        LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                        lf->chunk = ar.cur;
                        fast_frame(realm, lf, F, fn, memo, nregs, this_word, mode, args, argn);
                        lf->dst = a;
                        lf->construct = 0;
                        if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
                        F = &lf->f;
                        R = F->registers;
                        pc = F->pc;
                        DISPATCH();
                    }
                    // A body that needs its own environment, laid out by an earlier call: out of
                    // line, so that the loop's registers stay as the other handlers want them.
                    if (memo.node == node && (memo.nparams & bc::MEMO_ENV) && this_ok) {
                        LoopFrame* lf = nullptr;
                        uint32_t fs = STATUS_OK;
                        const int k = env_frame(realm, ar, st, F, fn, memo, this_word, args, argn, &lf, &fs);
                        if (k == 1) {
                            lf->dst = a;
                            F = &lf->f;
                            R = F->registers;
                            pc = F->pc;
                            DISPATCH();
                        }
                        if (k == 2) FAIL(fs);
                    }
                }
                // A built-in (but the call built-in, whose compiled targets the plan runs in the loop).
                if (fn != nullptr && fn->cls == val::CLS_NATIVE) {
                    // A generator's next on a body suspended at a yield: its run goes on as a
                    // frame of this loop (a first frame of the loop's stack is made here).
                    if (__builtin_expect(direct && val::full(fn)->native_id == NATIVE_GEN_NEXT, 0)) {
                        val::GenState* gs = nullptr;
                        gc::GcVec* gsave = nullptr;
                        uint64_t gn = 0;
                        char* mem = nullptr;
                        if (c.depth < c.depth_limit && (gn = gen_next_regs(this_word, &gs, &gsave)) != 0) {
                            mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(gn));
                            if (mem == nullptr) {
                                const uint64_t chunk_bytes = arena_next_size(ar);
                                if (arena_room(c, ar.low != nullptr ? ar.low : static_cast<char*>(__builtin_frame_address(0)),
                                               chunk_bytes)) {
                                    arena_add(ar, __builtin_alloca(chunk_bytes), chunk_bytes);
                                    mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(gn));
                                }
                            }
                        }
                        if (mem != nullptr) {
                            LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                            gen_frame_fill(realm, st, lf, F, gs, gsave, gn, fn, argn >= 1 ? args[0] : F->undefined_value, a, ar.cur);
                            F = &lf->f;
                            R = F->registers;
                            pc = F->pc;
                            DISPATCH();
                        }
                    }
                    if ((val::full(fn)->native_id == NATIVE_GEN_NEXT || val::full(fn)->native_id == NATIVE_THEN) &&
                        bc_gen_next_call(realm, *F, w, &r))
                        goto after_handler;
                    if (const uint32_t fall = native_art(val::full(fn)->native_id) & ART_FALL;
                        fall != ART_KEIN && bc_native_leaf(realm, *F, w, fall)) {
                        pc = next;
                        DISPATCH();
                    }
                    if (val::full(fn)->native_id != NATIVE_FUNCTION_CALL && bc_call_native(realm, *F, w & 0xFF, a, b, cc, &r))
                        goto after_handler;
                }
            call_planned:
                const int k = plan_call(realm, *F, w & 0xFF, b, cc, &call_out, &plan);
                if (k == 3) {
                    call_dst = a;
                    call_ctor = 0;
                    goto push_frame;
                }
                if (k == 1) goto call_answered;
                if (k == 2) FAIL(uint32_t(call_out));
            }
            r = bc_call_general(realm, *F, w & 0xFF, a, b, cc);
            goto after_handler;
        L_OP_FWDAPPLY:
            // x.apply(t, arguments) of a forwarding body: with the built-in apply and a compiled
            // x, x runs in the loop on this run's own argument list.
            if (!direct) goto cold;
            {
                const JsObj* m = val::as_obj(R[b + 1]);
                // A script function is callable without the general test.
                const JsObj* fn = val::as_obj(R[b]);
                if (m == nullptr || m->cls != val::CLS_NATIVE || val::full(m)->native_id != NATIVE_FUNCTION_APPLY ||
                    F->in_args == nullptr || F->args_obj != 0 ||
                    !((fn != nullptr && fn->cls == val::CLS_FUNCTION) || val::is_callable(R[b])))
                    goto cold;
                // A compiled x with a fast or forwarding entry whose frame fits the current chunk,
                // as the call's inline path takes it; else plan_fast.
                if (fn->cls == val::CLS_FUNCTION && !(fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) &&
                    val::full(fn)->node != 0) {
                    const uint32_t node = uint32_t(val::full(fn)->node);
                    const bc::BcCallMemo& memo = bc::call_memo_of(st.call_memo, node);
                    uint64_t this_word = R[b + 2];
                    bool this_ok = true;
                    const uint64_t mode = inline_call_mode(realm, fn, &this_word, &this_ok);
                    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
                    const uint64_t bytes = LOOP_FRAME_BYTES + memo.reg_bytes;
                    ArenaChunk* const cur0 = ar.cur;
                    char* const top0 = ar.top;
                    char* mem = nullptr;
                    if (memo.node == node && !(memo.nparams & bc::MEMO_ENV) && this_ok && c.depth < c.depth_limit &&
                        (mem = arena_take(ar, bytes)) != nullptr) {
                        if (step_inline(c)) {
                            c.depth++;
                            c.call_count++;
                            F->pc = next;
                            LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                            lf->chunk = ar.cur;
                            fast_frame(realm, lf, F, fn, memo, nregs, this_word, mode, F->in_args, F->in_argc);
                            lf->dst = a;
                            lf->construct = 0;
                            if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
                            F = &lf->f;
                            R = F->registers;
                            pc = F->pc;
                            DISPATCH();
                        }
                        // The budget's slow step is plan_fast's.
                        ar.cur = cur0;
                        ar.top = top0;
                    }
                }
                const int k = plan_fast(realm, *F, R[b], R[b + 2], F->in_args, F->in_argc, &call_out, false, &plan);
                if (k == 0) goto cold;
                F->pc = next;
                if (k == 3) {
                    call_dst = a;
                    call_ctor = 0;
                    goto push_frame;
                }
                if (k == 1) goto call_answered;
                FAIL(uint32_t(call_out));
            }
        L_OP_NEW:
            if (!direct) goto cold;
            F->pc = next;
            {
                // The common case inline: a plain function or a base class's constructor whose
                // body has a fast or forwarding entry, its prototype at the slot its body's
                // functions keep it in, the frame fitting the current chunk. Everything that can
                // send it to plan_new is decided before anything changes.
                const JsObj* fn = val::as_obj(R[b]);
                if (fn != nullptr && fn->cls == val::CLS_FUNCTION && val::full(fn)->node != 0 &&
                    (fn->flags & (val::FN_DERIVED | val::FN_ARROW | val::FN_CONSTRUCTOR)) == val::FN_CONSTRUCTOR) {
                    const uint32_t node = uint32_t(val::full(fn)->node);
                    // A copy: the allocation below may collect, and the words must stay as checked.
                    const bc::BcCallMemo memo = bc::call_memo_of(st.call_memo, node);
                    const uint32_t hint = memo.node == node ? bc::bc_proto_slot_of(st, memo.body) : 0;
                    const uint64_t proto_key = gc::vec_get(realm->name_keys, lex::ID_PROTOTYPE) - 1;
                    const Prop* pp = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, proto_key) : nullptr;
                    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
                    const uint64_t bytes = LOOP_FRAME_BYTES + memo.reg_bytes;
                    ArenaChunk* const cur0 = ar.cur;
                    char* const top0 = ar.top;
                    char* mem = nullptr;
                    if (pp != nullptr && !(memo.nparams & bc::MEMO_ENV) && !val::prop_is_accessor(pp) &&
                        c.depth < c.depth_limit && (mem = arena_take(ar, bytes)) != nullptr) {
                        if (!(memo.flags & bc::MEMO_LEAF) && !step_inline(c)) {
                            ar.cur = cur0;
                            ar.top = top0;
                            goto new_planned;
                        }
                        JsObj* proto = val::is_object(pp->value) ? val::as_obj(pp->value)
                                                                 : val::realm_proto(realm, val::PROTO_OBJECT);
                        const uint64_t keys = bc_inst_keys_hint(st, memo.body, proto);
                        uint64_t this_word;
                        if (!(fn->flags & val::FN_CLASS_CTOR)) [[likely]] {
                            Result<JsObj*> o = val::obj_new_sized(realm, proto, keys);
                            if (!o.ok()) FAIL(o.status);
                            c.depth++;
                            c.call_count++;
                            this_word = val::as_value(o.value);
                        } else {
                            // A class's instance takes its fields before the body runs: the keys
                            // and values of its plan copied with the fresh table when they fit it.
                            const JsObj* rec = val::as_obj(fn->slot_b);
                            const uint64_t plan = rec != nullptr ? val::full(rec)->slot_a : 0;
                            bool fields_done = rec == nullptr;
                            Result<JsObj*> o =
                                plan != 0 && !val::is_smi(plan)
                                    ? val::obj_new_fields(realm, proto, keys, val::as_obj(plan), &fields_done)
                                    : val::obj_new_sized(realm, proto, keys);
                            if (!o.ok()) FAIL(o.status);
                            c.depth++;
                            c.call_count++;
                            if (!fields_done) {
                                const int k = fields_given(realm, fn, o.value, F->undefined_value, &call_out);
                                if (k != 0) {
                                    c.depth--;
                                    ar.cur = cur0;
                                    ar.top = top0;
                                    if (k == 2) FAIL(uint32_t(call_out));
                                    goto call_answered;
                                }
                            }
                            this_word = val::as_value(o.value);
                        }
                        const uint64_t mode = (fn->flags & val::FN_STRICT) ? BCM_FIXED | BCM_STRICT : BCM_FIXED;
                        LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                        lf->chunk = ar.cur;
                        fast_frame(realm, lf, F, fn, memo, nregs, this_word, mode, &R[b + 1], cc);
                        lf->dst = a;
                        lf->body = memo.body;
                        lf->construct = 1;
                        if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
                        F = &lf->f;
                        R = F->registers;
                        pc = F->pc;
                        DISPATCH();
                    }
                }
            }
        new_planned:
            {
                const int k = plan_new(realm, *F, a, b, cc, &r, &plan, &call_body, true);
                if (k == 0) goto cold;
                if (k == 1) goto after_handler;
                call_dst = a;
                call_ctor = 1;
                goto push_frame;
            }
        push_frame: {
            // The callee's frame on the loop's own frame stack; the caller's pc is in F->pc.
            const uint64_t used = plan.nregs < bc::REG_FILE ? plan.nregs : bc::REG_FILE;
            const uint64_t bytes = LOOP_FRAME_BYTES + loop_reg_bytes(used);
            char* mem = arena_take(ar, bytes);
            if (mem == nullptr) {
                const uint64_t chunk_bytes = arena_next_size(ar);
                if (!arena_room(c, ar.low != nullptr ? ar.low : static_cast<char*>(__builtin_frame_address(0)),
                                chunk_bytes)) {
                    // The native stack is nearly used up: the RangeError of a call too deep.
                    if (call_too_deep(realm, c, &call_out) == 2) FAIL(uint32_t(call_out));
                    goto call_answered;
                }
                arena_add(ar, __builtin_alloca(chunk_bytes), chunk_bytes);
                mem = arena_take(ar, bytes);
            }
            LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
            uint64_t* regs = loop_regs(lf);
            frame_init(realm, lf->f, regs, plan, *F);
            lf->caller = F;
            lf->chunk = ar.cur;
            lf->this_word = plan.this_word;
            lf->dst = call_dst;
            lf->body = call_body;
            lf->construct = call_ctor;
            if (plan.env_entry) bc::ic_maybe_flush(st, gc::heap.collections);
            else if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
            F = &lf->f;
            R = regs;
            // The planning ran script-free set-up only, but reloads cost little here.
            code = st.code.ptr;
            LOAD_CONSTANTS();
            pc = F->pc;
            DISPATCH();
        }
        frame_return: {
            // A return from a frame run in the loop with nothing to close: the value goes
            // straight to the caller's register, the completion state never leaving normal.
            LoopFrame* lf = reinterpret_cast<LoopFrame*>(F);
            c.depth--;
            ar.cur = lf->chunk;
            ar.top = reinterpret_cast<char*>(lf);
            F = lf->caller;
            R = F->registers;
            if (lf->construct) {
                if (lf->construct == FRAME_GEN) {
                    // A generator's body returned: done, with the value.
                    const uint32_t gs_ = gen_frame_end(realm, lf, ret_value, 1);
                    if (gs_ != STATUS_OK) FAIL(gs_);
                    pc = lf->body != 0 ? gen_step_exit(F, code, lf->body) : F->pc;
                    DISPATCH();
                }
                if (!val::is_object(ret_value)) ret_value = lf->this_word;
                bc_note_inst(st, lf->body, val::as_obj(lf->this_word));
            }
            R[lf->dst] = ret_value;
            pc = F->pc;
            DISPATCH();
        }
        frame_done: {
            // The frame F of a call run in the loop has ended (returned, thrown or stopped) and
            // nothing in it caught: its caller takes the answer.
            LoopFrame* lf = reinterpret_cast<LoopFrame*>(F);
            if (lf->construct == FRAME_GEN) {
                // A generator's body ended: done. A return gives its value, a run that ran
                // out (or was stopped) undefined; a throw goes on in the caller.
                c.depth--;
                ar.cur = lf->chunk;
                ar.top = reinterpret_cast<char*>(lf);
                F = lf->caller;
                R = F->registers;
                if (c.state == ST_RETURN || c.state == ST_NORMAL) {
                    uint64_t v = F->undefined_value;
                    if (c.state == ST_RETURN) {
                        c.state = ST_NORMAL;
                        v = realm->completion;
                    }
                    const uint32_t gs_ = gen_frame_end(realm, lf, v, 1);
                    if (gs_ != STATUS_OK) FAIL(gs_);
                    pc = lf->body != 0 ? gen_step_exit(F, code, lf->body) : F->pc;
                    DISPATCH();
                }
                gen::gen_bc_done(gen_of(lf));
                if (lf->body != 0) {
                    // A for-of step that threw: the loop's level goes unclosed, its register
                    // untouched, and the throw goes on here.
                    (void)gen_step_exit(F, code, lf->body);
                    F->result = F->undefined_value;
                    goto stopped;
                }
                dst = lf->dst;
                call_out = F->undefined_value;
                goto answered_to;
            }
            run_answer(realm, c, {STATUS_OK, F->result}, lf->construct != 0, lf->this_word, F->undefined_value,
                       &call_out);
            c.depth--;
            ar.cur = lf->chunk;
            ar.top = reinterpret_cast<char*>(lf);
            F = lf->caller;
            R = F->registers;
            if (lf->construct) bc_note_inst(st, lf->body, val::as_obj(lf->this_word));
            dst = lf->dst;
            goto answered_to;
        }
        call_answered:
            // A call's answer in call_out for register a (dst after a frame's end); F->pc is
            // past the call.
            dst = a;
        answered_to:
            R[dst] = call_out;
            if (c.state != ST_NORMAL) {
                F->result = F->undefined_value;
                goto stopped;
            }
            pc = F->pc;
            DISPATCH();
        L_OP_UN: {
            // ! of anything ToBoolean decides without a call, - of a number.
            const uint64_t v = R[b];
            if (imm == bc::UN_NOT) {
                const bool t = v == F->true_value ? true : v == F->false_value ? false : truthy(realm, v);
                R[a] = t ? F->false_value : F->true_value;
                pc = next;
                DISPATCH();
            }
            if (imm == bc::UN_MINUS) {
                // -0 and -SMI_MIN are no small integers.
                if (val::is_smi(v) && v != 1 && val::smi_int(v) != val::SMI_MIN) {
                    R[a] = val::smi_new(-val::smi_int(v));
                    pc = next;
                    DISPATCH();
                }
                if (val::is_number(v)) NUM_RESULT(-val::num_value(v));
            }
            if (imm == bc::UN_TYPEOF) {
                // The realm's shared text, as js_typeof answers it, once it has been made.
                const uint64_t text = gc::vec_get(realm->small_strs, val::STR_UNIT_CACHE + typeof_text(v));
                if (text != 0) {
                    R[a] = text;
                    pc = next;
                    DISPATCH();
                }
            }
            F->pc = next;
            r = bck_un(realm, *F, a, b, cc, imm);
            goto after_handler;
        }
        L_OP_GETI: {
            const JsObj* t = val::as_obj(R[b]);
            const uint64_t k = R[cc];
            if (t != nullptr && t->cls == val::CLS_ARRAY && val::is_smi(k)) {
                // A present element of an array: holes and indices past the stored ones read
                // through the prototype chain on the general path.
                const gc::GcVec* el = t->elems;
                const uint64_t i = uint64_t(val::smi_int(k));
                if (el != nullptr && i < el->len && i < t->length) {
                    const uint64_t x = el->data[el->head + i];
                    if (!val::is_gap(x)) {
                        R[a] = x;
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            // A code unit of a string, as its own index property gives it.
            else if (t == nullptr && val::is_smi(k) && val::is_string(R[b])) {
                const uint64_t i = uint64_t(val::smi_int(k));
                if (i < val::str_len(R[b])) {
                    const Result<val::JsStr*> u = val::str_of_unit(realm, val::str_at(R[b], i));
                    if (!u.ok()) FAIL(u.status);
                    R[a] = val::as_value(u.value);
                    pc = next;
                    DISPATCH();
                }
            }
            // An element in range of a typed array over a live buffer of the heap's own.
            else if (t != nullptr && t->cls == val::CLS_TYPED_ARRAY && val::is_smi(k)) {
                const uint64_t kind = typed::ta_kind(t);
                bc::ta_seen_note(const_cast<uint32_t*>(code)[pc + 1], kind);
                if (const uint8_t* e = ta_elem_at(t, uint64_t(val::smi_int(k)), typed::ta_elem_size(kind))) {
                    uint64_t x;
                    switch (kind) {
                        case typed::K_INT8: x = val::smi_new(int8_t(e[0])); break;
                        case typed::K_UINT8:
                        case typed::K_UINT8_CLAMPED: x = val::smi_new(e[0]); break;
                        case typed::K_INT16: { int16_t y; std::memcpy(&y, e, 2); x = val::smi_new(y); break; }
                        case typed::K_UINT16: { uint16_t y; std::memcpy(&y, e, 2); x = val::smi_new(y); break; }
                        case typed::K_INT32: { int32_t y; std::memcpy(&y, e, 4); x = val::smi_new(y); break; }
                        case typed::K_UINT32: { uint32_t y; std::memcpy(&y, e, 4); x = val::smi_new(int64_t(y)); break; }
                        case typed::K_FLOAT32: { uint32_t y; std::memcpy(&y, e, 4); NUM_RESULT(typed::f32_value(y)); }
                        default: { double y; std::memcpy(&y, e, 8); NUM_RESULT(y); }
                    }
                    R[a] = x;
                    pc = next;
                    DISPATCH();
                }
            }
        }
            F->pc = next;
            r = bck_geti(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_STNAME: {
            if (bc::bc_st_slot1(w) != 0 && F->env == F->global_env) {
                // A store site is filled only with a writable data property, which a matching
                // version proves still so (making it read-only or an accessor is a put).
                Prop* gp = top_global_prop(F->global_env, PROP_SITE_WORDS(bc::bc_st_slot1(w) - 1));
                if (gp != nullptr) {
                    val::prop_set_value(gp, R[b]);
                    pc = next;
                    DISPATCH();
                }
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_st_slot1(w) - 1);
                if ((sw[7] & 0xFF) == 2) {
                    const int64_t s = global_lex_hit(F->global_env, sw, imm, val::BIND_INITIALISED | val::BIND_MUTABLE);
                    if (s >= 0) {
                        val::env_set_slot(F->global_env, uint64_t(s), R[b]);
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            __asm__ volatile("" : "+r"(w)::"memory");
            if (bc::bc_st_slot1(w) != 0) {
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_st_slot1(w) - 1);
                val::Env* e = F->env;
                if (sw[7] == 3 && e != nullptr && e != F->global_env) {
                    constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
                    const int64_t s = bc_env_slot_hit(e, sw[6] - 1, imm, need | BIND_MAPPED, need);
                    if (s >= 0) {
                        val::env_set_slot(e, uint64_t(s), R[b]);
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) - 1u < 2u && e != nullptr && e != F->global_env) {
                    if (global_store_past(realm, e, F->global_env, sw, imm, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            __asm__ volatile("" : "+r"(w)::"memory");  // as in ldname
            uint32_t s1 = bc::bc_st_slot1(w);
            if (s1 == 0) s1 = pc < st.ic_index.len ? st.ic_index.ptr[pc] : 0u;
            if (s1 != 0) {
                const uint32_t slot = s1 - 1;
                const uint32_t* sw = PROP_SITE_WORDS(slot);
                val::Env* e = F->env;
                const uint32_t w7 = sw[7];
                bool global = e == F->global_env;
                if (!global && e != nullptr) {
                    if (w7 == 3) {
                        constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
                        const int64_t s = bc_env_slot_hit(e, sw[6] - 1, imm, need | BIND_MAPPED, need);
                        if (s >= 0) {
                            val::env_set_slot(e, uint64_t(s), R[b]);
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) != 3 && global_past(e, bc_name_depth(w7), imm) == F->global_env) {
                        global = true;
                    } else if (bc_name_store(realm, st, slot, e, imm, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
                if (global) {
                    if ((w7 & 0xFF) == 1) {
                        Prop* gp = global_prop_hit(realm, sw);
                        if (gp != nullptr) {
                            val::prop_set_value(gp, R[b]);
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) == 2) {
                        const int64_t s = global_lex_hit(F->global_env, sw, imm,
                                                         val::BIND_INITIALISED | val::BIND_MUTABLE);
                        if (s >= 0) {
                            val::env_set_slot(F->global_env, uint64_t(s), R[b]);
                            pc = next;
                            DISPATCH();
                        }
                    } else if (bc_global_store(realm, st, slot, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
        }
            F->pc = next;
            r = bck_stname(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_SUB: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) {
                uint64_t s = smi_diff(x, y);
                if (s != 0) {
                    R[a] = s;
                    pc = next;
                    DISPATCH();
                }
            }
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) NUM_RESULT_IN(p_ - q_, x, y);
            goto cold;
        }
        L_OP_ESCX:
            F->pc = next;
            r = bck_escx(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_INCR: {
            // A small integer below the largest is the word below that one's: n + 1 is word + 2.
            uint64_t v = R[b];
            if (val::is_smi(v) && int64_t(v) < int64_t(val::smi_new(val::SMI_MAX))) {
                uint64_t n = v + 2;
                R[b] = n;
                R[a] = cc == 1 ? n : v;
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_DECR: {
            uint64_t v = R[b];
            if (val::is_smi(v) && int64_t(v) > int64_t(val::smi_new(val::SMI_MIN))) {
                uint64_t n = v - 2;
                R[b] = n;
                R[a] = cc == 1 ? n : v;
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_SETP: {
            {
                uint32_t* sw = PROP_SITE_WORDS(PROP_SITE_SLOT());
                // A site whose stores have only added its key (a constructor's this.x = ...) has
                // no own form (bck_setp fills it from a store that found the key): the add form
                // at once.
                Prop* p = sw[6] != 0 ? own_probe_at(sw, R[a], imm, true) : nullptr;
                if (p != nullptr) {
                    val::prop_set_value(p, R[b]);
                    pc = next;
                    DISPATCH();
                }
                // The add form here, not after the handler's call; it runs no script. A receiver
                // without a table yet takes the handler's probe.
                if (sw[4] >= 256) {
                    JsObj* o = val::as_obj(R[a]);
                    if (o != nullptr && !val::is_lazy_fn(o) && o->props != nullptr &&
                        bc_add_in_table(realm, sw, o, imm, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
        }
            F->pc = next;
            r = bck_setp(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_MUL: {
            const uint64_t x = R[b], y = R[cc];
            uint64_t q = smi_product(x, y);
            if (q != 0) {
                R[a] = q;
                pc = next;
                DISPATCH();
            }
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) NUM_RESULT_IN(p_ * q_, x, y);
            goto cold;
        }
        L_OP_JT: {
            uint64_t v = R[b];
            bool jump;
            if (v == F->true_value) jump = true;
            else if (v == F->false_value) jump = false;
            else if (val::is_smi(v)) jump = v != 1;
            else jump = truthy(realm, v);
            if (!jump) {
                pc = next;
                DISPATCH();
            }
            if (jump_stays(F, imm) && (imm > next || step_inline(c))) {
                pc = imm;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_LDTHIS:
            R[a] = (F->mode & 5) == 1 ? F->this_value : this_of(realm, F->env);
            // A body's head loads this and then clears its completion register: both here.
            if ((code[pc + 2] & 0xFFu) == bc::OP_LDUNDEF) {
                R[(code[pc + 2] >> 8) & 0xFF] = F->undefined_value;
                pc += 4;
                DISPATCH();
            }
            pc = next;
            DISPATCH();
        L_OP_SETI: {
            // A number into an element in range of a typed array over a live buffer of the heap's
            // own; other values convert (and may run script) on the general path.
            JsObj* t = val::as_obj(R[a]);
            const uint64_t k = R[b], v = R[cc];
            if (t != nullptr && t->cls == val::CLS_ARRAY && val::is_smi(k)) {
                // Over a present element of an array, which is always a writable data element:
                // appends, holes and everything else go to the general path.
                gc::GcVec* el = t->elems;
                const uint64_t i = uint64_t(val::smi_int(k));
                if (el != nullptr && i < el->len) {
                    uint64_t* slot = &el->data[el->head + i];
                    if (!val::is_gap(*slot)) {
                        if (el->kind == gc::VEC_REFS) gc::set(el->data, slot, v);
                        else *slot = v;
                        pc = next;
                        DISPATCH();
                    }
                }
                // An append or a hole: the array's own write, which runs no script; what it
                // declines (a setter or read-only index on the chain, a sparse index) converts the
                // key on the general path.
                if (int64_t(i) >= 0) {
                    const Result<uint8_t> aw = array_write(realm, t, i, v);
                    if (!aw.ok()) FAIL(aw.status);
                    if (aw.value) {
                        pc = next;
                        DISPATCH();
                    }
                }
            } else if (t != nullptr && t->cls == val::CLS_TYPED_ARRAY && val::is_smi(k) &&
                (val::is_smi(v) || val::is_number(v))) {
                const uint64_t kind = typed::ta_kind(t), size = typed::ta_elem_size(kind);
                bc::ta_seen_note(const_cast<uint32_t*>(code)[pc + 1], kind);
                if (uint8_t* e = ta_elem_at(t, uint64_t(val::smi_int(k)), size)) {
                    const uint64_t bits = ta_bits_of(kind, v);
                    // The host is little-endian; a store of each width, not a copy of a
                    // variable length through the stack.
                    if (size == 8) std::memcpy(e, &bits, 8);
                    else if (size == 1) e[0] = uint8_t(bits);
                    else if (size == 4) { const uint32_t y = uint32_t(bits); std::memcpy(e, &y, 4); }
                    else { const uint16_t y = uint16_t(bits); std::memcpy(e, &y, 2); }
                    pc = next;
                    DISPATCH();
                }
            }
        }
            F->pc = next;
            r = bck_seti(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_LE: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) <= int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ <= q_);
            goto cold;
        }
        L_OP_GT: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) > int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ > q_);
            goto cold;
        }
        L_OP_GE: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) >= int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ >= q_);
            goto cold;
        }
        L_OP_HALT:
            // The end of a called body run in the loop with nothing to close: a call's answer is
            // undefined (or the object made), as a return without a value gives it.
            if (F != &base && F->iter_depth == 0) {
                ret_value = F->undefined_value;
                goto frame_return;
            }
            F->result = R[a];
            F->pc = next;
            goto stopped;
        L_OP_ITNEXT:
            // A for-of step of a generator suspended at a yield: its run goes on as a frame of
            // this loop (see gen_step_frame); anything else steps in the handler. With the JIT on,
            // the loop keeps its head for the backward jump.
            if (direct) {
                GEN_STEP();
            } else {
                if (gen_head == GEN_HEAD_UNASKED) gen_head = gen_steps_here() ? GEN_HEAD_NONE : GEN_HEAD_OFF;
                if (gen_head != GEN_HEAD_OFF) {
                    const uint64_t head = pc;
                    GEN_STEP(gen_head = head);
                }
            }
            goto cold;
        L_OP_YIELD:
            // A generator body's run stops here; bc_gen_run saves it, pc at this instruction.
            if (F == &base && (F->mode & BCM_GEN)) {
                F->result = R[a];
                F->pc = pc;
                F->mode |= BCM_YIELDED;
                return {STATUS_OK, F->result};
            }
            if (F != &base && reinterpret_cast<LoopFrame*>(F)->construct == FRAME_GEN) {
                // A run resumed in the loop: saved at this instruction, suspended with the
                // value, and the caller's register takes the result { value, done: false }.
                LoopFrame* lf = reinterpret_cast<LoopFrame*>(F);
                F->pc = pc;
                c.depth--;
                ar.cur = lf->chunk;
                ar.top = reinterpret_cast<char*>(lf);
                F = lf->caller;
                R = F->registers;
                const uint32_t gs_ = gen_frame_end(realm, lf, lf->f.registers[a], 0);
                if (gs_ != STATUS_OK) FAIL(gs_);
                pc = F->pc;
                DISPATCH();
            }
            goto cold;
        L_OP_RESV: {
            uint64_t v = R[b];
            if (v != 0 && !val::is_undefined(v) && !val::is_gap(v)) R[a] = v;
            pc = next;
            DISPATCH();
        }
        }
    L_cold:
    cold:
        F->pc = next;
        r = bc_kalt(realm, *F, w, imm);
    after_handler:
        code = st.code.ptr;  // a nested compilation may have moved the store
        LOAD_CONSTANTS();
        if (r.status != STATUS_OK) FAIL(r.status);
        if (r.stop == 0) {
            pc = F->pc;
            DISPATCH();
        }
    stopped : {
        bc_throw_here(realm, st, pc);
        Result<uint8_t> u = unwind(realm, *F);
        if (!u.ok()) FAIL(u.status);
        if (!u.value) {
            if (F == &base) return {STATUS_OK, F->result};
            goto frame_done;
        }
        code = st.code.ptr;
        LOAD_CONSTANTS();
        pc = F->pc;
        DISPATCH();
    }
    }
#undef next
#undef imm
#undef a
#undef b
#undef cc
#undef DISPATCH
#undef GEN_STEP
#undef FAIL
#undef NUM_RESULT
#undef NUM_RESULT_IN
#undef SMI32_RESULT
#undef BOOL_RESULT
#undef CMP_RESULT
#undef LOAD_CONSTANTS
#undef SITE_SLOT
#undef SITE_WORDS
#undef PROP_SITE_WORDS
#undef PROP_SITE_SLOT
}

}  // namespace

// Plain vector stores: a string instruction's start-up costs more than the 1,024 bytes themselves,
// and a run starts at every call.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
__attribute__((noinline)) void regs_leer(uint64_t* regs) {
    typedef uint64_t Quad __attribute__((vector_size(32), aligned(8)));
    Quad* q = reinterpret_cast<Quad*>(regs);
    const Quad zero = {0, 0, 0, 0};
    for (uint32_t i = 0; i < bc::REG_FILE / 4; i++) q[i] = zero;
}

void ctx_set_bc(Realm* realm, BcState* st) { realm->ctx->bc = st; }
uint8_t ctx_bc_on(Realm* realm) { return realm->ctx->bc_on; }
void ctx_set_bc_on(Realm* realm, uint8_t on) { realm->ctx->bc_on = on; }

namespace {

// A run of a body from start; a forwarding entry's run has its whole argument list (fwd_args),
// every other run null.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
Result<uint64_t> exec_run(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                          uint32_t nregs, uint64_t this_v, uint64_t mode, uint32_t end, const uint64_t* fwd_args,
                          uint64_t fwd_argc, JsObj* fwd_callee, const BcFrame* tries = nullptr) {
    InterpCtx& c = *realm->ctx;
    alignas(32) uint64_t regs[bc::REG_FILE];
    const uint64_t undef = undef_word(realm);
    const uint64_t n = nregs < bc::REG_FILE ? nregs : bc::REG_FILE;
    for (uint64_t i = 0; i < n; i++) regs[i] = undef;  // n is small: a few stores
    // Compiled code never reads past its register count, and the stack scan takes any word, so
    // only the window that a continuation from generated code carries over is cleared: clearing
    // all 128 cost more than a short call's whole run.
    for (uint64_t i = n; i < REGS_CARRIED; i++) regs[i] = 0;
    if (args != nullptr) {
        const uint64_t m = argc < bc::REG_FILE ? argc : bc::REG_FILE;
        for (uint64_t i = 0; i < m; i++) regs[i] = args[i];
    }
    BcFrame f;
    f.registers = regs;
    f.bc = static_cast<BcState*>(c.bc);
    f.ctx = &c;
    f.env = env;
    f.this_value = this_v;
    f.mode = mode;
    bc_frame_strict(f, (mode & BCM_FIXED) ? ((mode & BCM_STRICT) ? 1 : 0) : uint8_t(is_strict_env(realm, env)));
    f.pc = start;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = val::realm_bool(realm, 1);
    f.false_value = val::realm_bool(realm, 0);
    f.global_env = realm->global_env;
    f.try_depth = 0;
    for (uint32_t i = 0; i < BC_TRY_LEVELS; i++) {
        f.try_insn[i] = 0;
        f.try_env[i] = nullptr;
    }
    if (tries != nullptr && tries->try_depth <= BC_TRY_LEVELS) {
        f.try_depth = tries->try_depth;
        for (uint64_t i = 0; i < tries->try_depth; i++) {
            f.try_insn[i] = tries->try_insn[i];
            f.try_env[i] = tries->try_env[i];
        }
    }
    f.iter_depth = 0;
    f.in_args = fwd_args;
    if (fwd_args != nullptr) {
        f.in_argc = fwd_argc;
        f.callee = fwd_callee;
        f.args_obj = 0;
    }
    bc::ic_maybe_flush(*f.bc, gc::heap.collections);
    if (end != 0 && jit_an()) {
        Result<uint8_t> j = bc_jit_rumpf(realm, f, start, end);
        if (!j.ok()) return {j.status, undef};
        if (j.value) return {STATUS_OK, f.result};
    }
    // The constant vector may have been made by the compilation that preceded this run.
    f.constants = realm->consts;
    return run_loop(realm, f, !jit_an() && !zeit_stat_ist() && !bc::c060_zeit_ist());
}

}  // namespace

Result<uint64_t> bc_exec_n(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                           uint32_t nregs, uint64_t this_v, uint64_t mode, uint32_t end, const BcFrame* tries) {
    return exec_run(realm, start, args, argc, env, nregs, this_v, mode, end, nullptr, 0, nullptr, tries);
}

Result<uint64_t> bc_exec_fwd(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                             uint32_t nregs, uint64_t this_v, uint64_t mode, const uint64_t* fwd_args,
                             uint64_t fwd_argc, JsObj* fwd_callee, const BcFrame* tries) {
    return exec_run(realm, start, args, argc, env, nregs, this_v, mode, 0, fwd_args, fwd_argc, fwd_callee, tries);
}

Result<uint8_t> bc_unwind(Realm* realm, BcFrame& f) { return unwind(realm, f); }

Result<uint64_t> bc_run(Realm* realm, uint32_t entry, uint32_t nregs, val::Env* env) {
    return bc_exec_n(realm, entry, nullptr, 0, env, nregs, 0, 0, 0);
}

Result<uint64_t> bc_exec(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env) {
    return bc_exec_n(realm, start, args, argc, env, bc::REG_FILE, 0, 0, 0);
}

Result<uint8_t> bc_try_run(Realm* realm, uint32_t body, uint32_t start, uint32_t count, val::Env* env,
                           uint8_t program, uint32_t fn_node, uint64_t* slot) {
    InterpCtx& c = *realm->ctx;
    if (!c.bc_on || c.bc == nullptr) return {STATUS_OK, 0};
    BcState& st = *static_cast<BcState*>(c.bc);
    uint32_t entry = bc::bc_entry_of(st, body);
    if (entry == bc::ENTRY_REFUSED) return {STATUS_OK, 0};
    if (entry == bc::ENTRY_NONE) {
        parse_tick_arm(realm);
        uint8_t strict = uint8_t(is_strict_env(realm, env));
        Result<uint32_t> e = bc::bc_compile_body(realm, st, *realm->ast, body, start, count, strict, program, fn_node);
        parse_tick_disarm();
        if (!e.ok()) return {e.status, 0};
        entry = e.value;
        if (entry == bc::ENTRY_REFUSED || entry == bc::ENTRY_NONE) return {STATUS_OK, 0};
    }
    // A function body entered through the general call is offered to the JIT too.
    const uint32_t end = (fn_node != 0 && !program && jit_an()) ? bc::bc_ende_of(st, body) : 0;
    Result<uint64_t> r = bc_exec_n(realm, entry, nullptr, 0, env, bc::bc_nregs_of(st, body), 0, 0, end);
    if (!r.ok()) return {r.status, 0};
    *slot = r.value;  // the caller's slot lives on its native stack, which the collector scans
    return {STATUS_OK, 1};
}

// ---- Generator bodies

namespace {

// Words of a saved generator run (bc_gen_save_new); plain words are kept as small integers.
constexpr uint64_t GS_PC = 0;       // the yield's instruction; 0 before the first run
constexpr uint64_t GS_ENTRY = 1;    // the body's entry
constexpr uint64_t GS_ENV = 2;
constexpr uint64_t GS_DEPTHS = 3;   // try depth | iteration depth << 8 | strict << 16
constexpr uint64_t GS_LEVELS = 4;   // a vector of the try and iteration levels, made at the first
                                    // yield inside a try or a for-of; null until then
constexpr uint64_t GS_REGS = 5;
// The levels vector: BC_TRY_LEVELS instruction indices, their environments, then the iteration
// levels of LV_ITER_WORDS words each.
constexpr uint64_t LV_TRY_ENV = BC_TRY_LEVELS;
constexpr uint64_t LV_ITERS = 2 * BC_TRY_LEVELS;
constexpr uint64_t LV_ITER_WORDS = 8;
constexpr uint64_t LV_WORDS = LV_ITERS + BC_ITER_LEVELS * LV_ITER_WORDS;

inline uint64_t gs_int(uint64_t w) { return uint64_t(val::smi_int(w)); }

// The run's levels and registers into the vector, through the write barrier. Only the levels in
// use are stored: those past the depths are never read back.
[[gnu::always_inline]] inline uint32_t gen_save(gc::GcVec* sv, const BcFrame& f, uint64_t n) {
    if (f.try_depth != 0 || f.iter_depth != 0) {
        gc::GcVec* lv = reinterpret_cast<gc::GcVec*>(gc::vec_get(sv, GS_LEVELS));
        if (lv == nullptr) {
            Result<gc::GcVec*> m = gc::vec_new(gc::VEC_REFS);
            if (!m.ok()) return m.status;
            if (gc::vec_push_n(m.value, 0, LV_WORDS) != STATUS_OK) return STATUS_NO_MEMORY;
            lv = m.value;
            gc::vec_set(sv, GS_LEVELS, reinterpret_cast<uint64_t>(lv));
        }
        uint64_t w[LV_WORDS];
        for (uint64_t i = 0; i < f.try_depth; i++) {
            w[i] = val::smi_new(f.try_insn[i]);
            w[LV_TRY_ENV + i] = reinterpret_cast<uint64_t>(f.try_env[i]);
        }
        for (uint64_t i = 0; i < f.iter_depth; i++) {
            const BcIterLevel& l = f.iters[i];
            uint64_t* x = w + LV_ITERS + i * LV_ITER_WORDS;
            x[0] = l.rec.iterator;
            x[1] = l.rec.next;
            x[2] = val::smi_new(int64_t(l.rec.index));
            x[3] = val::smi_new(int64_t(l.rec.kind | uint64_t(l.rec.done) << 8));
            x[4] = val::smi_new(l.reg);
            x[5] = val::smi_new(l.lo);
            x[6] = val::smi_new(l.hi);
            x[7] = val::smi_new(l.try_at);
        }
        uint64_t* d = lv->data + lv->head;
        gc::set_run(lv->data, d, w, f.try_depth);
        gc::set_run(lv->data, d + LV_TRY_ENV, w + LV_TRY_ENV, f.try_depth);
        gc::set_run(lv->data, d + LV_ITERS, w + LV_ITERS, f.iter_depth * LV_ITER_WORDS);
    }
    uint64_t* d = sv->data + sv->head;
    const uint64_t head[3] = {val::smi_new(int64_t(f.pc)), reinterpret_cast<uint64_t>(f.env),
                              val::smi_new(int64_t(f.try_depth | f.iter_depth << 8 | uint64_t(f.strict) << 16))};
    gc::set(sv->data, &d[GS_PC], head[0]);
    gc::set_run(sv->data, d + GS_ENV, head + 1, 2);
    if (gc::heap.marking != 0) {
        gc::set_run(sv->data, d + GS_REGS, f.registers, n);
        return STATUS_OK;
    }
    // No collection under way: the registers go over as set_run would copy them, four at a time,
    // a remainder as the last four again (the two buffers are apart, so the overlap rewrites
    // words with themselves).
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        RegQuad q;
        __builtin_memcpy(&q, f.registers + i, sizeof q);
        __builtin_memcpy(d + GS_REGS + i, &q, sizeof q);
    }
    if (i < n && n >= 4) {
        RegQuad q;
        __builtin_memcpy(&q, f.registers + n - 4, sizeof q);
        __builtin_memcpy(d + GS_REGS + n - 4, &q, sizeof q);
    } else {
        for (; i < n; i++) d[GS_REGS + i] = f.registers[i];
    }
    gc::heap.barrier_count += n;
    return STATUS_OK;
}

// Heap words into the native stack need no barrier: copied four at a time, then the rest. A
// string move (what a block copy of this size compiles to) costs more to start than the copy.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void gen_restore(const gc::GcVec* sv, BcFrame& f, uint64_t n) {
    const uint64_t* d = sv->data + sv->head;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        RegQuad q;
        __builtin_memcpy(&q, d + GS_REGS + i, sizeof q);
        __builtin_memcpy(f.registers + i, &q, sizeof q);
    }
    // A remainder as the last four again, as gen_save writes it.
    if (i < n && n >= 4) {
        RegQuad q;
        __builtin_memcpy(&q, d + GS_REGS + n - 4, sizeof q);
        __builtin_memcpy(f.registers + n - 4, &q, sizeof q);
    } else {
        for (; i < n; i++) f.registers[i] = d[GS_REGS + i];
    }
    f.pc = gs_int(d[GS_PC]);
    f.env = reinterpret_cast<val::Env*>(d[GS_ENV]);
    const uint64_t depths = gs_int(d[GS_DEPTHS]);
    f.try_depth = depths & 0xFF;
    f.iter_depth = (depths >> 8) & 0xFF;
    bc_frame_strict(f, uint8_t((depths >> 16) & 1));
    const gc::GcVec* lv = reinterpret_cast<const gc::GcVec*>(d[GS_LEVELS]);
    if (lv == nullptr || gc::vec_len(lv) < LV_WORDS) {
        f.try_depth = 0;
        f.iter_depth = 0;
        return;
    }
    const uint64_t* v = lv->data + lv->head;
    for (uint64_t i = 0; i < f.try_depth; i++) {
        f.try_insn[i] = uint32_t(gs_int(v[i]));
        f.try_env[i] = reinterpret_cast<val::Env*>(v[LV_TRY_ENV + i]);
    }
    for (uint64_t i = 0; i < f.iter_depth; i++) {
        BcIterLevel& l = f.iters[i];
        const uint64_t* x = v + LV_ITERS + i * LV_ITER_WORDS;
        l.rec.iterator = x[0];
        l.rec.next = x[1];
        l.rec.index = gs_int(x[2]);
        const uint64_t kd = gs_int(x[3]);
        l.rec.kind = uint8_t(kd & 0xFF);
        l.rec.done = uint8_t(kd >> 8);
        l.reg = uint32_t(gs_int(x[4]));
        l.lo = uint32_t(gs_int(x[5]));
        l.hi = uint32_t(gs_int(x[6]));
        l.try_at = uint32_t(gs_int(x[7]));
    }
}

static_assert(GS_REGS_WORDS == GS_REGS, "the loop's count of a saved run's head words");

uint64_t gen_loop_regs(const gc::GcVec* save) {
    const uint64_t len = gc::vec_len(save);
    if (len <= GS_REGS || len - GS_REGS > bc::REG_FILE) return 0;
    const uint64_t pcw = save->data[save->head + GS_PC];
    if (pcw == 0 || gs_int(pcw) == 0) return 0;
    return len - GS_REGS;
}

uint64_t gen_fresh_regs(const gc::GcVec* save, uint64_t* entry) {
    const uint64_t len = gc::vec_len(save);
    if (len <= GS_REGS || len - GS_REGS > bc::REG_FILE) return 0;
    const uint64_t* d = save->data + save->head;
    if (d[GS_PC] != 0 && gs_int(d[GS_PC]) != 0) return 0;
    *entry = gs_int(d[GS_ENTRY]);
    return *entry != 0 ? len - GS_REGS : 0;
}

}  // namespace

Result<gc::GcVec*> bc_gen_save_new(Realm*, uint32_t entry, uint32_t nregs) {
    const uint64_t n = nregs < bc::REG_FILE ? nregs : bc::REG_FILE;
    Result<gc::GcVec*> v = gc::vec_new_cap(gc::VEC_REFS, GS_REGS + n);
    if (!v.ok()) return v;
    // The words straight into the fresh storage (room for all of them, held by nothing else):
    // a generator is made at every call, and most run only a few steps. Zeros and small
    // integers are no references, so no store needs the barrier.
    gc::GcVec* sv = v.value;
    if (sv->data == nullptr || sv->head + GS_REGS + n > sv->cap) return {STATUS_NO_MEMORY, nullptr};
    uint64_t* d = sv->data + sv->head;
    for (uint64_t i = 0; i < GS_REGS + n; i++) d[i] = 0;
    d[GS_ENTRY] = val::smi_new(entry);
    sv->len = uint32_t(GS_REGS + n);
    return v;
}

const val::Prop* bc_own_proto_prop(Realm* realm, const JsObj* fn, uint32_t body, val::Key key) {
    BcState* st = static_cast<BcState*>(realm->ctx->bc);
    if (st == nullptr) return val::obj_get_own(const_cast<JsObj*>(fn), key);
    const uint32_t hint = bc::bc_proto_slot_of(*st, body);
    const Prop* p = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, key) : nullptr;
    if (p != nullptr) return p;
    p = val::obj_get_own(const_cast<JsObj*>(fn), key);
    const int64_t at = val::obj_slot_of_key(fn, key);
    if (at >= 0 && at < 0xFFFF) bc::bc_note_proto_slot(*st, body, uint32_t(at) + 1);
    return p;
}

Result<gc::GcVec*> bc_gen_prepare(Realm* realm, uint32_t fn_node, uint32_t body, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    if (!c.bc_on || c.bc == nullptr) return {STATUS_OK, nullptr};
    BcState& st = *static_cast<BcState*>(c.bc);
    uint32_t entry = bc::bc_entry_of(st, body);
    if (entry == bc::ENTRY_REFUSED) return {STATUS_OK, nullptr};
    if (entry == bc::ENTRY_NONE) {
        const AstStore& ast = *realm->ast;
        parse_tick_arm(realm);
        const uint8_t strict = uint8_t(is_strict_env(realm, env));
        Result<uint32_t> e = bc::bc_compile_body(realm, st, *realm->ast, body, ast::ast_a(ast, body),
                                                 ast::ast_b(ast, body), strict, 0, fn_node);
        parse_tick_disarm();
        if (!e.ok()) return {e.status, nullptr};
        entry = e.value;
        if (entry == bc::ENTRY_REFUSED || entry == bc::ENTRY_NONE) return {STATUS_OK, nullptr};
    }
    return bc_gen_save_new(realm, entry, bc::bc_nregs_of(st, body));
}

Result<uint8_t> bc_gen_run(Realm* realm, gc::GcVec* save, val::Env* env, uint64_t sent, uint64_t resume_mode,
                           uint64_t* yielded) {
    InterpCtx& c = *realm->ctx;
    const uint64_t undef = undef_word(realm);
    *yielded = undef;
    const uint64_t len = gc::vec_len(save);
    if (len < GS_REGS || len - GS_REGS > bc::REG_FILE || c.bc == nullptr) return {STATUS_NO_MEMORY, 0};
    const uint64_t n = len - GS_REGS;
    const uint64_t* d = save->data + save->head;
    // The window a continuation from generated code carries over starts cleared, as in exec_run;
    // a fixed count of vector stores.
    alignas(32) uint64_t regs[bc::REG_FILE];
    RegQuad* q = reinterpret_cast<RegQuad*>(regs);
    const RegQuad zero = {0, 0, 0, 0};
    for (uint64_t i = 0; i < REGS_CARRIED / 4; i++) q[i] = zero;
    BcFrame f;
    f.registers = regs;
    f.bc = static_cast<BcState*>(c.bc);
    f.ctx = &c;
    f.this_value = 0;
    f.mode = BCM_GEN;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = val::realm_bool(realm, 1);
    f.false_value = val::realm_bool(realm, 0);
    f.global_env = realm->global_env;
    f.in_args = nullptr;
    const bool started = d[GS_PC] != 0 && gs_int(d[GS_PC]) != 0;
    if (!started) {
        for (uint64_t i = 0; i < n; i++) regs[i] = undef;
        f.env = env;
        bc_frame_strict(f, uint8_t(is_strict_env(realm, env)));
        f.pc = gs_int(d[GS_ENTRY]);
        f.try_depth = 0;
        f.iter_depth = 0;
    } else {
        gen_restore(save, f, n);
    }
    if (f.bc->ic_epoch != gc::heap.collections) bc::ic_maybe_flush(*f.bc, gc::heap.collections);
    const bool direct = !jit_an() && !zeit_stat_ist() && !bc::c060_zeit_ist();
    if (started) {
        const uint32_t* code = f.bc->code.ptr;
        const uint64_t at = f.pc;
        if (resume_mode == 1) {
            // The throw is raised at the yield: a try level of the body may catch it.
            throw_value(realm, sent);
            Result<uint8_t> u = unwind(realm, f);
            if (!u.ok()) return {u.status, 0};
            if (!u.value) return {STATUS_OK, 0};
        } else {
            f.registers[bc::bc_a(code[at])] = sent;
            f.pc = resume_mode == 2 ? at + 2 : code[at + 1];
        }
    }
    Result<uint64_t> r = run_loop(realm, f, direct);
    if (!r.ok()) return {r.status, 0};
    if (!(f.mode & BCM_YIELDED)) return {STATUS_OK, 0};
    *yielded = f.result;
    const uint32_t st = gen_save(save, f, n);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, 1};
}

namespace {

// construct: this_v is the fresh object of new, and the answer is the object the body returns
// or else this_v, as invoke_fast answers it.
Result<uint8_t> call_fast_as(Realm* realm, BcState& st, uint64_t callee, uint64_t this_v, const uint64_t* args,
                             uint64_t argc, uint64_t* slot, bool construct) {
    JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION) return {STATUS_OK, 0};
    if (fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) return {STATUS_OK, 0};
    const uint32_t node = uint32_t(val::full(fn)->node);
    if (node == 0) return {STATUS_OK, 0};
    const uint32_t body = ast::ast_d(*realm->ast, node);
    uint32_t fast = bc::bc_fast_of(st, body);
    // A forwarding entry keeps its own copy of a short argument list: the caller's vector is
    // not known to outlive the run.
    uint64_t copy[FWD_COPY];
    const uint64_t* fwd_args = nullptr;
    if (fast == 0 && argc <= FWD_COPY) {
        fast = bc::bc_fwd_of(st, body);
        for (uint64_t i = 0; i < argc; i++) copy[i] = args[i];
        fwd_args = copy;
    }
    if (fast == 0 || zeit_stat_ist() || bc::c060_zeit_ist()) return {STATUS_OK, 0};
    InterpCtx& c = *realm->ctx;
    const uint64_t undef = undef_word(realm);
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        c.depth--;
        Result<uint64_t> e = make_error(realm, ERR_RANGE, MSG_STACK, 28);
        if (!e.ok()) return {e.status, 1};
        *slot = throw_value(realm, e.value);
        return {STATUS_OK, 1};
    }
    if (!step(realm, c)) {
        c.depth--;
        *slot = undef;
        return {STATUS_OK, 1};
    }
    c.call_count++;
    uint64_t mode = 0;
    Result<uint64_t> tw = call_this(realm, fn, this_v, mode, construct);
    if (!tw.ok() || abrupt(realm)) {
        c.depth--;
        *slot = undef;
        return {tw.status, 1};
    }
    const uint64_t this_word = tw.value;
    const uint32_t nparams = fwd_args != nullptr ? 0 : bc::bc_fastn_of(st, body);
    const uint64_t n = argc < nparams ? argc : nparams;
    const uint32_t end = jit_an() ? bc::bc_ende_of(st, body) : 0;
    Result<uint64_t> r = exec_run(realm, fast, args, n, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), bc::bc_nregs_of(st, body),
                                  this_word, mode, end, fwd_args, argc, fn);
    c.depth--;
    if (!r.ok()) return {r.status, 1};
    if (c.state == ST_RETURN) {
        c.state = ST_NORMAL;
        *slot = construct && !val::is_object(realm->completion) ? this_word : realm->completion;
    } else {
        *slot = construct && c.state == ST_NORMAL ? this_word : undef;
    }
    return {STATUS_OK, 1};
}

}  // namespace

Result<uint8_t> bc_call_fast(Realm* realm, BcState& st, uint64_t callee, uint64_t this_v, const uint64_t* args,
                             uint64_t argc, uint64_t* slot) {
    return call_fast_as(realm, st, callee, this_v, args, argc, slot, false);
}

namespace {

// The run of a job's handler once bc_call_job has found its call record: kept out of line so
// that the cases it leaves to bc_call_fast (forwarding and environment bodies) do not pay for this frame.
// Plain vector stores: the carried window's clearing compiled to a string instruction otherwise,
// which cost more to start than the job's whole body.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
__attribute__((noinline)) Result<uint8_t> enter_job(Realm* realm, BcState& st, const JsObj* fn,
                                                    bc::BcCallMemo memo, uint64_t arg, uint64_t* slot) {
    InterpCtx& c = *realm->ctx;
    const uint64_t undef = undef_word(realm);
    uint64_t out = 0;
    if (int d = call_deeper(realm, c, &out)) {
        if (d == 2) return {uint32_t(out), 1};
        *slot = out;
        return {STATUS_OK, 1};
    }
    if (!step(realm, c)) {
        c.depth--;
        *slot = undef;
        return {STATUS_OK, 1};
    }
    c.call_count++;
    uint64_t mode = 0;
    Result<uint64_t> tw = call_this(realm, fn, undef, mode);
    if (!tw.ok() || abrupt(realm)) {
        c.depth--;
        *slot = undef;
        return {tw.status, 1};
    }
    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
    alignas(32) uint64_t regs[bc::REG_FILE];
    // The stack scan takes any word: stale words of earlier frames past the registers in use
    // would keep dead records (a whole chain of promises) alive, so the carried window is
    // cleared as exec_run clears it (a fixed count of stores), then the registers in use filled.
    {
        const RegQuad zero = {0, 0, 0, 0};
        RegQuad* q = reinterpret_cast<RegQuad*>(regs);
        for (uint64_t i = 0; i < REGS_CARRIED / 4; i++) q[i] = zero;
    }
    fill_undef(regs, nregs, undef);
    if (memo.nparams != 0) regs[0] = arg;
    BcFrame f;
    f.registers = regs;
    f.bc = &st;
    f.ctx = &c;
    f.env = reinterpret_cast<val::Env*>(val::full(fn)->slot_a);
    f.this_value = tw.value;
    f.mode = mode;
    bc_frame_strict(f, (mode & BCM_STRICT) ? 1 : 0);
    f.pc = memo.fast;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = val::realm_bool(realm, 1);
    f.false_value = val::realm_bool(realm, 0);
    f.global_env = realm->global_env;
    f.try_depth = 0;
    f.iter_depth = 0;
    f.in_args = nullptr;
    bc::ic_maybe_flush(st, gc::heap.collections);
    Result<uint64_t> r{STATUS_OK, undef};
    if (!jit_an()) {
        r = run_loop(realm, f, true);
    } else {
        // The body is offered to the JIT as exec_run offers it, with the try levels cleared as
        // generated code expects them; what it leaves goes on in the loop.
        for (uint32_t i = 0; i < BC_TRY_LEVELS; i++) {
            f.try_insn[i] = 0;
            f.try_env[i] = nullptr;
        }
        const uint32_t end = bc::bc_ende_of(st, memo.body);
        Result<uint8_t> j{STATUS_OK, 0};
        if (end != 0) j = bc_jit_rumpf(realm, f, memo.fast, end);
        if (!j.ok()) {
            r = {j.status, undef};
        } else if (j.value) {
            r = {STATUS_OK, f.result};
        } else {
            f.constants = realm->consts;  // a compilation may have made the vector anew
            r = run_loop(realm, f, false);
        }
    }
    c.depth--;
    int done = run_answer(realm, c, r, false, tw.value, undef, &out);
    if (done == 2) return {uint32_t(out), 1};
    *slot = out;
    return {STATUS_OK, 1};
}

}  // namespace

// A job's handler takes the loop's own call record (entry, parameter count, frame size) instead
// of the body tables, and its frame is set up as the loop sets up a callee's: with the JIT and the
// timing statistics off nothing past the register count is read, so the carried window is all
// that needs clearing and the try levels none (with the JIT on they are cleared, and the body is
// offered to it first). Any other case (forwarding or environment bodies) goes through
// bc_call_fast.
Result<uint8_t> bc_call_job(Realm* realm, BcState& st, uint64_t callee, uint64_t arg, uint64_t* slot) {
    const JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || (fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) ||
        val::full(fn)->node == 0 || zeit_stat_ist() || bc::c060_zeit_ist())
        return bc_call_fast(realm, st, callee, undef_word(realm), &arg, 1, slot);
    const uint32_t node = uint32_t(val::full(fn)->node);
    const bc::BcCallMemo* memo = bc::call_memo_find(st.call_memo, node);
    if (memo == nullptr) {
        const uint32_t body = ast::ast_d(*realm->ast, node);
        const uint32_t entry = bc::bc_fast_of(st, body);
        if (entry == 0) return bc_call_fast(realm, st, callee, undef_word(realm), &arg, 1, slot);
        bc::call_memo_put(st.call_memo,
                          bc::call_memo_make(node, entry, bc::bc_fastn_of(st, body), bc::bc_nregs_of(st, body), body,
                                             bc::bc_facts_of(st, body)));
        memo = bc::call_memo_find(st.call_memo, node);
    }
    if (memo->nparams & (bc::MEMO_ENV | bc::MEMO_FWD))
        return bc_call_fast(realm, st, callee, undef_word(realm), &arg, 1, slot);
    return enter_job(realm, st, fn, *memo, arg, slot);
}

bool bc_env_entry_ok(Realm* realm, const BcState& st, const JsObj* fn, bool construct) {
    return env_entry_ok(realm, st, fn, construct, true);
}

uint64_t bc_env_machen(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v, const uint64_t* args,
                       uint64_t argc, bool construct) {
    JsObj* fn = val::as_obj(callee);
    val::Env* env = nullptr;
    uint64_t out = 0;
    const int k = env_bauen(realm, *caller.bc, fn, this_v, args, argc, caller.undefined_value, construct, &env, &out);
    if (k == 0) return reinterpret_cast<uint64_t>(env);
    return k == 1 ? BC_ENV_WURF : BC_ENV_FEHLER;
}

uint64_t bc_felder_machen(Realm* realm, uint64_t callee, uint64_t this_v) {
    JsObj* fn = val::as_obj(callee);
    if (fields_copy_planned(fn, val::as_obj(this_v))) return val::full(fn)->slot_a;
    Result<uint8_t> fi = init_instance_fields(realm, fn, this_v);
    if (!fi.ok()) return BC_ENV_FEHLER;
    if (abrupt(realm)) return BC_ENV_WURF;
    return val::full(fn)->slot_a;
}

namespace {


Result<Args*> args_from(Realm* realm, const uint64_t* words, uint64_t n) {
    Result<Args*> v = args_new(realm);
    if (!v.ok()) return v;
    if (n > 1 && gc::vec_reserve(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(v.value, words[i]) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// The arguments object of the run: made from the argument list once, or the general call's own
// binding when the run came through the environment entry.
Result<uint64_t> frame_arguments(Realm* realm, BcFrame& f) {
    if (f.in_args != nullptr) {
        if (f.args_obj != 0) return {STATUS_OK, f.args_obj};
        Result<Args*> list = args_from(realm, f.in_args, f.in_argc);
        if (!list.ok()) return {list.status, 0};
        Result<uint64_t> o = arguments_object(realm, f.callee, list.value);
        if (!o.ok()) return o;
        f.args_obj = o.value;
        return o;
    }
    Result<val::Key> k = val::key_for_name(realm, lex::ID_ARGUMENTS);
    if (!k.ok()) return {k.status, 0};
    for (val::Env* e = f.env; e != nullptr; e = e->parent) {
        const int64_t slot = val::env_lookup(e, k.value);
        if (slot >= 0) return {STATUS_OK, val::env_get_slot(e, uint64_t(slot))};
    }
    return {STATUS_OK, f.undefined_value};
}

}  // namespace

// x.apply(t, arguments): b holds x, b + 1 the apply read from it, b + 2 t. With the built-in
// apply and an arguments object nobody has seen, the run's own arguments go straight on.
BcRes bck_fwdapply(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t) {
    uint64_t* R = f.registers;
    const uint64_t target = R[b], method = R[b + 1], this_arg = R[b + 2];
    const JsObj* m = val::is_object(method) ? val::as_obj(method) : nullptr;
    if (m != nullptr && m->cls == val::CLS_NATIVE && val::full(m)->native_id == NATIVE_FUNCTION_APPLY &&
        f.in_args != nullptr && f.args_obj == 0 && val::is_callable(target)) {
        if (!jit_an() && !zeit_stat_ist() && !bc::c060_zeit_ist()) {
            uint64_t out = 0;
            const int done = invoke_fast(realm, f, target, this_arg, f.in_args, f.in_argc, &out);
            if (done == 2) return {uint32_t(out), 0};
            if (done == 1) {
                R[a] = out;
                return f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
            }
        }
        Result<Args*> list = args_from(realm, f.in_args, f.in_argc);
        if (!list.ok()) return {list.status, 0};
        return store(f, call_internal(realm, target, this_arg, list.value, 0), a);
    }
    Result<uint64_t> args_v = frame_arguments(realm, f);
    if (!args_v.ok()) return {args_v.status, 0};
    const uint64_t pair[2] = {this_arg, args_v.value};
    Result<Args*> list = args_from(realm, pair, 2);
    if (!list.ok()) return {list.status, 0};
    return store(f, call_internal(realm, method, target, list.value, 0), a);
}

Result<uint64_t> bc_unary(Realm* realm, uint32_t op, uint64_t v) {
    const uint64_t undef = undef_word(realm);
    const BigIntOps* bi = realm->ctx->bigint;
    // - and ~ take ToNumeric of an object first, so a BigInt wrapper negates as a BigInt.
    if ((op == bc::UN_MINUS || op == bc::UN_BITNOT) && val::is_object(v)) {
        Result<uint64_t> n = to_numeric(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        v = n.value;
    }
    switch (op) {
    case bc::UN_MINUS: {
        if (val::is_bigint(v)) {
            if (bi == nullptr) return bigint_missing(realm);
            return bi->bi_neg(realm, v);
        }
        if (val::is_smi(v) && v != 1 && val::smi_int(v) != val::SMI_MIN) return {STATUS_OK, val::smi_new(-val::smi_int(v))};
        Result<uint64_t> n = to_number(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        return val::realm_num(realm, -std::bit_cast<double>(n.value));
    }
    case bc::UN_PLUS: {
        if (val::is_bigint(v)) return bigint_mix_error(realm);
        if (val::is_smi(v)) return {STATUS_OK, v};
        Result<uint64_t> n = to_number(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        return val::realm_num(realm, std::bit_cast<double>(n.value));
    }
    case bc::UN_NOT:
        return {STATUS_OK, val::realm_bool(realm, to_boolean(realm, v) ? 0 : 1)};
    case bc::UN_BITNOT: {
        if (val::is_bigint(v)) {
            if (bi == nullptr) return bigint_missing(realm);
            return bi->bi_not(realm, v);
        }
        Result<int32_t> n = to_int32(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        return {STATUS_OK, val::smi_new(int64_t(~n.value))};
    }
    case bc::UN_TYPEOF:
        return js_typeof(realm, v);
    default:
        return {STATUS_OK, undef};
    }
}

}  // namespace interp
