// What the parts of the bytecode executor share (interp_bc_exec.cpp with the main loop,
// interp_bc_exec_call.cpp with the direct calls between compiled bodies, interp_bc_exec_frame.cpp
// with the loop's frames, the entry points and the generator bodies): the inline helpers of the
// hot paths, the records of a planned call and of the loop's frame arena, and the functions one
// part defines for the others.
#pragma once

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

// Declared in interp_bc.h too; repeated for its attributes, so that the paths to it stay cold in
// every part (interp_bc_exec_frame.cpp defines it).
__attribute__((noinline, cold)) void frames_clear_dead(BcFrame& f);

// The inline helpers and constants stand in unnamed namespaces: each part keeps copies of its own,
// so the compiler weighs their inlining as it did when the executor was one file (shared copies
// were inlined less into the loop and cost it instructions on every call).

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

}  // namespace

// Defined in interp_bc_exec_frame.cpp.
__attribute__((noinline)) bool global_lex_past(val::Env* e, const val::Env* g, const uint32_t* w, uint64_t key,
                                               uint64_t* out);
__attribute__((noinline)) bool global_store_past(Realm* realm, val::Env* e, val::Env* g, const uint32_t* w, uint64_t key,
                                                 uint64_t v);

namespace {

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
                const val::Unit* p = val::str_units(xs);
                const val::Unit* q = val::str_units(ys);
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

}  // namespace

// Defined in interp_bc_exec_frame.cpp.
Result<uint8_t> unwind(Realm* realm, BcFrame& f);

// direct: the JIT and the timing statistics are off (they are switched between runs, never by a
// script), so backward jumps take their budget step inline and calls of fast-entry bodies may run
// from the loop itself (the timing statistics charge each call in call_user).
Result<uint64_t> run_loop(Realm* realm, BcFrame& f, bool direct);

namespace {

// The answer of a body's run: 2 with the status in *out, else 1 with the result in *out (for a
// construction the fresh object unless the body returned one), the context's state telling a throw.
inline int run_answer(Realm* realm, InterpCtx& c, const Result<uint64_t>& r, bool construct, uint64_t this_word,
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

}  // namespace

// Defined in interp_bc_exec_call.cpp.
__attribute__((noinline, cold)) int call_too_deep(Realm* realm, InterpCtx& c, uint64_t* out);

namespace {

// One call level deeper; past the depth limit or near the stack's end 1 with the RangeError in *out
// (2 with the status when it cannot be made), else 0. The test stays inline: every call takes it.
inline int call_deeper(Realm* realm, InterpCtx& c, uint64_t* out) {
    c.depth++;
    if (__builtin_expect(c.depth <= c.depth_limit && !stapel_knapp(c), 1)) return 0;
    return call_too_deep(realm, c, out);
}

}  // namespace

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

namespace {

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

}  // namespace

// The checks of a call of a compiled body with a fast entry, with the JIT off: those of
// bc_call_fast and bc_exec_n without their layers (a short call's set-up cost more than its
// body). 0 when the call is left to others, 1 done without running the body (the thrown
// completion in *out, the context's state telling), 2 a status in *out, 3 planned in *p (the
// depth raised).
bool env_entry_ok(Realm* realm, const BcState& st, const JsObj* fn, bool construct = false, bool derived_ok = false);

namespace {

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

}  // namespace

// Defined in interp_bc_exec_call.cpp.
__attribute__((noinline)) int plan_env(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v,
                                       const uint64_t* args, uint64_t argc, uint64_t* out, bool construct,
                                       CallPlan* p);

namespace {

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

}  // namespace

// Defined in interp_bc_exec_call.cpp.
int plan_new(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, BcRes* res, CallPlan* p,
             uint32_t* body_out, bool direct);

// Defined in interp_bc_exec_frame.cpp.
__attribute__((noinline, cold)) int fields_given(Realm* realm, const JsObj* fn, JsObj* o, uint64_t undef, uint64_t* out);

namespace {

// Frames of calls that the loop runs itself live in chunks taken from the native stack of the
// loop's own call (so the collector's stack scan sees their registers and every fiber keeps its
// own), one after another and given back in the order taken; a chunk once taken stays for the
// next frames until the loop returns.
// A loop's first chunk is small (a loop entered again through a native, a getter or a callback
// should not cost much stack before it calls anything); every later one holds many frames. Each
// holds the largest frame at least twice.
constexpr uint64_t ARENA_FIRST = 4096;  // bytes
constexpr uint64_t ARENA_CHUNK = 32768;

}  // namespace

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

namespace {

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

}  // namespace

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

// Defined in interp_bc_exec_frame.cpp.
__attribute__((noinline, cold)) void loops_watch(BcState& st);
__attribute__((noinline)) bool arena_room(InterpCtx& c, const char* low, uint64_t bytes);
__attribute__((noinline)) uint64_t closure_quick(Realm* realm, BcState& st, uint32_t node, val::Env* env,
                                                 uint32_t infer);
__attribute__((noinline)) int env_frame(Realm* realm, Arena& ar, BcState& st, BcFrame* F, const JsObj* fn,
                                        const bc::BcCallMemo& memo, uint64_t this_word, const uint64_t* args,
                                        uint32_t argn, LoopFrame** out, uint32_t* status);
void gen_restore(const gc::GcVec* sv, BcFrame& f, uint64_t n);
__attribute__((noinline)) uint64_t gen_next_regs(uint64_t this_word, val::GenState** gs, gc::GcVec** save);

namespace {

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

}  // namespace

// Defined in interp_bc_exec_frame.cpp.
__attribute__((noinline)) uint32_t gen_frame_end(Realm* realm, const LoopFrame* lf, uint64_t value, uint8_t done);

namespace {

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

}  // namespace

// Defined in interp_bc_exec_frame.cpp.
__attribute__((noinline)) LoopFrame* gen_step_frame(Realm* realm, BcState& st, Arena& ar, BcFrame* F, uint32_t w,
                                                    uint64_t pc);
__attribute__((noinline)) bool gen_steps_here();

namespace {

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

}  // namespace

// Defined in interp_bc_exec_frame.cpp.
Result<uint64_t> exec_run(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                          uint32_t nregs, uint64_t this_v, uint64_t mode, uint32_t end, const uint64_t* fwd_args,
                          uint64_t fwd_argc, JsObj* fwd_callee, const BcFrame* tries = nullptr);

}  // namespace interp
