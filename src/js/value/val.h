// The script engine's values: value words, the records of the collected heap that carry them,
// strings, symbols and property keys, objects with their properties and elements, environments
// and the realm.
//
// A value word is 64 bits. Bit 0 set: a small integer, the payload being the word shifted right
// by one (arithmetic); small integers cover exactly -2^52 .. 2^52 - 1 and are never -0. Bit 0
// clear: a reference to a value record whose first word is its type tag; the zero word reads as
// undefined for `val_tag`, `is_undefined` and `is_nullish` and as nothing for every other test.
//
// Makers answer Result<T> (status 0 ok, 1 out of memory). Readers and casts never fail: a value
// of the wrong kind answers 0, NaN, false, undefined or the gap value. Every store of a reference
// into a record goes through the heap's write barrier (gc::set).
//
// Property keys are words too: an interned string with intern id i is (i + 1) << 1 (even, >= 2),
// a symbol with id s is ((s + 1) << 1) | 1 (odd, >= 5); 0 and 1 are never keys.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"
#include "foundation/gc.h"

struct JsNames;
struct AstStore;
namespace interp {
struct InterpCtx;
}

namespace val {

using Value = uint64_t;  // a value word
using Key = uint64_t;    // a property key word

// ---------------------------------------------------------------------------------------------
// Value words and records

// Type tags: the first word of every value record.
constexpr uint64_t TAG_UNDEFINED = 0;
constexpr uint64_t TAG_NULL = 1;
constexpr uint64_t TAG_BOOL = 2;
constexpr uint64_t TAG_NUMBER = 3;  // a boxed number; small integers read as this tag too
constexpr uint64_t TAG_STRING = 4;
constexpr uint64_t TAG_SYMBOL = 5;
constexpr uint64_t TAG_OBJECT = 6;
constexpr uint64_t TAG_GAP = 7;  // array hole, or a binding still in its temporal dead zone
constexpr uint64_t TAG_BIGINT = 8;

constexpr int64_t SMI_MIN = -(int64_t(1) << 52);
constexpr int64_t SMI_MAX = (int64_t(1) << 52) - 1;
constexpr uint64_t QUIET_NAN_BITS = 0x7FF8000000000000ull;

// undefined, null and the gap value: one record each per realm, compared by identity.
struct JsVal {
    uint64_t tag;
};
struct JsNum {
    uint64_t tag;  // 3
    double num;
};
// Two per realm and never more, so booleans compare by identity.
struct JsBool {
    uint64_t tag;    // 2
    uint64_t truth;  // 1 true, 0 false
};
struct JsBigInt {
    uint64_t tag;        // 8
    gc::GcVec* limbs;    // the BigInt library's limb vector
    uint64_t sign;       // 1 negative, 0 otherwise
};

// One UTF-16 code unit as strings store it.
using Unit = uint16_t;

// A run of UTF-16 code units, two bytes each, shared by strings whose contents are runs of it.
// The units follow the two header words; len is the end of what has been written. Units are only
// ever added past len, or, in a block made with room in front (see UNITS_FRONT_MARK), below the
// lowest unit written there, and never changed once written.
struct Units {
    uint64_t len;
    uint64_t cap;
};
inline Unit* units_slots(Units* u) { return reinterpret_cast<Unit*>(u + 1); }
inline const Unit* units_slots(const Units* u) { return reinterpret_cast<const Unit*>(u + 1); }
// n units from s to d (blocks that do not overlap). Up to 32 units by two overlapping moves of the
// first and last words, so a short field (a number's digits, a key) costs no call and no loop;
// longer ones by the library copy.
[[gnu::always_inline]] inline void units_copy(Unit* d, const Unit* s, uint64_t n) {
    if (n >= 4) {
        if (n <= 8) {
            uint64_t a, b;
            __builtin_memcpy(&a, s, 8);
            __builtin_memcpy(&b, s + n - 4, 8);
            __builtin_memcpy(d, &a, 8);
            __builtin_memcpy(d + n - 4, &b, 8);
        } else if (n <= 16) {
            uint64_t a[2], b[2];
            __builtin_memcpy(a, s, 16);
            __builtin_memcpy(b, s + n - 8, 16);
            __builtin_memcpy(d, a, 16);
            __builtin_memcpy(d + n - 8, b, 16);
        } else if (n <= 32) {
            // The blocks do not overlap, so the second move may rewrite units the first wrote.
            __builtin_memcpy(d, s, 32);
            __builtin_memcpy(d + n - 16, s + n - 16, 32);
        } else {
            __builtin_memcpy(d, s, n * sizeof(Unit));
        }
    } else if (n != 0) {
        d[0] = s[0];
        d[n - 1] = s[n - 1];
        d[n >> 1] = s[n >> 1];
    }
}

// len and off share a word, so that a string stays a cell of four words (no string or block passes
// 2^30 units).
struct JsStr {
    uint64_t tag;    // 4
    Units* units;    // 0 while the string has never held a unit
    uint32_t len;    // code units of this string (units off .. off + len - 1 of the block)
    uint32_t off;    // the block's units before this string's first: 0 but for a string made by
                     // joining a short text in front of a long one (and the prefixes that share
                     // its block)
    uint64_t hash;   // FNV-1a 64 over the units; 0 = not computed yet (a computed hash is never 0)
};
// Where the word of len and off lies in the record (the generated code reads it whole too).
constexpr int32_t STR_LEN_WORD = 16;

struct JsSym {
    uint64_t tag;   // 5
    Value desc;     // a string or undefined
    uint64_t id;    // unique within the realm, from 1
};

struct PropTable;

// The words every object has: eight, a 64-byte cell, which is all an ordinary object or array
// made by a literal, a construction or an iterator step takes (obj_new_sized, obj_new_pair,
// obj_new_from_template, array_new*). Every other object is a JsObjFull.
struct JsObj {
    uint64_t tag;        // 6
    JsObj* proto;        // 0 for none
    PropTable* props;    // own properties, 0 before the first put; a lazy function object keeps
                         // its Realm here instead
    // Class, prototype hint and flags share a word.
    uint8_t cls;         // CLS_*
    uint8_t hint_keys;   // in a prototype: the size hint for its instances' tables and the
    uint8_t hint_made;   // tallies that raise it (see proto_keys_hint)
    uint8_t hint_grew;
    uint32_t flags;      // OBJ_* and FN_*
    gc::GcVec* elems;    // dense elements (values), 0 for none; holes are the gap value
    uint64_t slot_b;     // a per-class reference (see slot_a)
    uint64_t length;     // array length; in a lazy function object its "length" value
    uint32_t ver;        // shape version: advanced on every proto change and own put or delete
    uint32_t own_seen;   // prop_own_bit of every key its tables have held: a clear bit proves the
                         // key absent without the table
};

// The class-specific words after them, 96 bytes in all: what obj_new_proto and the makers of
// functions, wrappers, collections, iterators and the rest give. An object's class is set once,
// by its maker, so an ordinary object or array of the short kind never reaches code that reads
// these; full() says that the caller knows it holds one of these.
struct JsObjFull : JsObj {
    uint64_t slot_a;     // per-class references (closure environment, bound target, wrapped value ...)
    uint64_t slot_c;
    uint64_t node;       // AST node of a script function
    uint64_t native_id;  // NativeId; in a lazy function object its name id + 1 (0 = anonymous)
};

// Whether o's record has the JsObjFull words (only an ordinary object or array may lack them).
bool obj_is_full(const JsObj* o);
#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds stop at once on a short object taken for a full one.
void full_check(const JsObj* o);
#else
inline void full_check(const JsObj*) {}
#endif
inline JsObjFull* full(JsObj* o) {
    full_check(o);
    return static_cast<JsObjFull*>(o);
}
inline const JsObjFull* full(const JsObj* o) {
    full_check(o);
    return static_cast<const JsObjFull*>(o);
}

struct JsRegExp : JsObjFull {
    gc::GcVec* re_prog;  // raw words of the compiled pattern
    gc::GcVec* re_aux;
    JsStr* re_source;
    JsStr* re_flags;
    gc::GcVec* re_names;  // values, filled when the pattern is parsed
    uint64_t re_groups;
    uint64_t re_bits;
};

struct GenState;

struct JsGenObj : JsObjFull {
    GenState* gen_state;  // 0 until the generator machinery sets it
};

struct JsPromise : JsObjFull {
    Value p_result;
    gc::GcVec* p_fulfil;  // subscriptions while pending (values); null until the first
    // A promise made by `then` carries the one reaction that settles it, so that a subscription
    // costs no record of its own: the handler, its kind (REACT_*; 0 when there is no reaction
    // waiting) and the argument (while the subscribed promise is pending, the reject handler).
    Value p_react;
    uint64_t p_state;     // PROMISE_*; settled only while pending
    uint64_t p_react_kind;
    Value p_react_arg;
};

constexpr uint64_t PROMISE_PENDING = 0;
constexpr uint64_t PROMISE_FULFILLED = 1;
constexpr uint64_t PROMISE_REJECTED = 2;

struct Env;

// One step of the resumable evaluator (no tag: not a value).
struct GenFrame {
    GenFrame* below;  // next frame down, 0 at the bottom
    Env* env;
    Value val1, val2, val3;
    uint64_t ref1, ref2;  // references
    uint64_t node;        // AST node (u32)
    uint64_t word1, word2, word3, word4, word5;
};

// The suspended state of a generator or async body (no tag: not a value).
struct GenState {
    GenFrame* frames;  // top of the frame stack
    Env* env;          // the prepared function environment
    Value val1, val2;
    JsObj* func;
    uint64_t ref1, ref2;  // references
    uint64_t run_state;   // the generator's run state (0-3): a plain word, never traced
    uint64_t is_async;
    uint64_t body;        // the body's AST node (u32)
    uint64_t word1, word2, word3;
    GenFrame* spare;  // a frame off the stack that nothing else holds, for the next push
};

// Tests that every caller copies in.
inline bool is_smi(Value v) { return (v & 1) != 0; }
inline int64_t smi_int(Value v) { return int64_t(v) >> 1; }
inline double smi_f64(Value v) { return double(smi_int(v)); }
inline Value smi_new(int64_t n) { return (uint64_t(n) << 1) | 1; }  // the caller keeps n in range
inline Value wort_val(uint64_t w) { return w; }
inline int64_t smi_int32(int64_t n) { return int64_t(int32_t(uint32_t(uint64_t(n)))); }
// d is an integer in the small range and not -0.
inline bool smi_passt(double d) {
    if (!(d >= -4503599627370496.0 && d <= 4503599627370495.0)) return false;  // NaN fails too
    const auto t = int64_t(d);
    if (double(t) != d) return false;
    if (t == 0) return !__builtin_signbit(d);
    return true;
}
inline bool smi_passt_int(int64_t n) { return n >= SMI_MIN && n <= SMI_MAX; }

template <class T>
inline Value as_value(const T* p) { return reinterpret_cast<uint64_t>(p); }

inline uint64_t val_tag(Value v) {
    if (v & 1) return TAG_NUMBER;
    if (v == 0) return TAG_UNDEFINED;
    return *reinterpret_cast<const uint64_t*>(v);
}
// A record's own tag: false for small integers and for the zero word.
inline bool tag_is(Value v, uint64_t tag) {
    return (v & 1) == 0 && v != 0 && *reinterpret_cast<const uint64_t*>(v) == tag;
}
inline bool is_undefined(Value v) { return val_tag(v) == TAG_UNDEFINED; }
inline bool is_null(Value v) { return val_tag(v) == TAG_NULL; }
inline bool is_nullish(Value v) { return val_tag(v) <= TAG_NULL; }
inline bool is_bool(Value v) { return val_tag(v) == TAG_BOOL; }
inline bool is_number(Value v) { return val_tag(v) == TAG_NUMBER; }
inline bool is_string(Value v) { return val_tag(v) == TAG_STRING; }
inline bool is_symbol(Value v) { return val_tag(v) == TAG_SYMBOL; }
inline bool is_object(Value v) { return val_tag(v) == TAG_OBJECT; }
inline bool is_gap(Value v) { return val_tag(v) == TAG_GAP; }
inline bool is_bigint(Value v) { return val_tag(v) == TAG_BIGINT; }

inline JsNum* as_num(Value v) { return tag_is(v, TAG_NUMBER) ? reinterpret_cast<JsNum*>(v) : nullptr; }
inline JsStr* as_str(Value v) { return tag_is(v, TAG_STRING) ? reinterpret_cast<JsStr*>(v) : nullptr; }
inline JsObj* as_obj(Value v) { return tag_is(v, TAG_OBJECT) ? reinterpret_cast<JsObj*>(v) : nullptr; }
inline JsSym* as_sym(Value v) { return tag_is(v, TAG_SYMBOL) ? reinterpret_cast<JsSym*>(v) : nullptr; }
inline JsBool* as_bool(Value v) { return tag_is(v, TAG_BOOL) ? reinterpret_cast<JsBool*>(v) : nullptr; }
inline JsBigInt* as_bigint(Value v) { return tag_is(v, TAG_BIGINT) ? reinterpret_cast<JsBigInt*>(v) : nullptr; }
// By record type, not by object class (promises and generator objects are class 0).
JsRegExp* as_regexp(Value v);
JsGenObj* as_genobj(Value v);
JsPromise* as_promise(Value v);

inline double num_value(Value v) {
    if (v & 1) return smi_f64(v);
    if (tag_is(v, TAG_NUMBER)) return reinterpret_cast<const JsNum*>(v)->num;
    double d;
    __builtin_memcpy(&d, &QUIET_NAN_BITS, 8);
    return d;
}
// No conversion: true only for the true record.
inline bool bool_value(Value v) { return tag_is(v, TAG_BOOL) && reinterpret_cast<const JsBool*>(v)->truth == 1; }
bool is_callable(Value v);

// Records other subsystems fill. The realm argument of the first three is not read.
struct Realm;
Result<JsBigInt*> bigint_new(Realm* realm, gc::GcVec* limbs, uint64_t sign);
gc::GcVec* bigint_limbs(Value v);
uint64_t bigint_sign(Value v);
Result<JsRegExp*> regexp_new(Realm* realm, JsObj* proto);
// Without its vectors: a compiled pattern shared from a memo brings its own, set before any read.
Result<JsRegExp*> regexp_new_shell(Realm* realm, JsObj* proto);
// Gives re the compiled pattern of t (source, flags, program and its parts), with the barriers.
void regexp_copy_pattern(JsRegExp* re, const JsRegExp* t);
Result<JsGenObj*> genobj_new(Realm* realm, JsObj* proto);
Result<JsPromise*> promise_new(Realm* realm, JsObj* proto);
Result<GenFrame*> frame_new(Realm* realm, uint32_t node, Env* env, GenFrame* below);
Result<GenState*> genstate_new(Realm* realm, JsObj* func, Env* env, uint32_t body, uint64_t is_async);

// The global inline-cache epoch: one process-wide word, 1 at start, only growing, its low half
// never 0. Caches over global bindings and watched objects record it and miss once it moves.
// Name caches stamp epoch x 2 modulo 2^32, where 0 means "nothing recorded": the low 31 bits
// are never 0 either.
// Beside the word the two stamps of the present epoch, so that generated code compares or writes
// a stamp without computing it: `even` = epoch x 2, `odd` = epoch x 2 + 1 (both modulo 2^32), at
// 8 and 12 bytes past the word.
struct GlobEpoch {
    uint64_t value;
    uint32_t even;
    uint32_t odd;
};
extern GlobEpoch g_glob_epoch;
constexpr uint64_t GLOB_EPOCH_EVEN = 8;
constexpr uint64_t GLOB_EPOCH_ODD = 12;
inline uint64_t glob_epoch() { return g_glob_epoch.value; }
inline uint64_t* glob_epoch_adr() { return &g_glob_epoch.value; }
inline void glob_epoch_set(uint64_t e) {
    g_glob_epoch.value = e;
    g_glob_epoch.even = uint32_t(e << 1);
    g_glob_epoch.odd = uint32_t(e << 1) | 1;
}
inline void glob_epoch_bump() {
    uint64_t e = g_glob_epoch.value + 1;
    if ((e & 0x7FFFFFFFu) == 0) e++;
    glob_epoch_set(e);
}

// The index epoch: one process-wide word, 1 at start, only growing. It moves with every change of
// the keys, attributes or prototype of an object carrying OBJ_INDEX_GUARD (Array.prototype and
// Object.prototype once an element write relied on their lack of index keys).
extern uint64_t g_index_epoch;
inline uint64_t* index_epoch_adr() { return &g_index_epoch; }

// Registers the record types with the heap (setting the heap up when needed); every maker
// does it on first use. Status 1 when the heap cannot be had.
[[nodiscard]] uint32_t types_init();

// ---------------------------------------------------------------------------------------------
// Realm

constexpr uint64_t PROTO_SLOTS = 58;
constexpr uint64_t PROTO_OBJECT = 0;
constexpr uint64_t PROTO_FUNCTION = 1;
constexpr uint64_t PROTO_ARRAY = 2;
constexpr uint64_t PROTO_STRING = 3;
constexpr uint64_t PROTO_NUMBER = 4;
constexpr uint64_t PROTO_BOOLEAN = 5;
constexpr uint64_t PROTO_ERROR = 6;
constexpr uint64_t PROTO_SYMBOL = 7;
constexpr uint64_t PROTO_MAP = 8;
constexpr uint64_t PROTO_SET = 9;
constexpr uint64_t PROTO_TYPE_ERROR = 10;
constexpr uint64_t PROTO_RANGE_ERROR = 11;
constexpr uint64_t PROTO_SYNTAX_ERROR = 12;
constexpr uint64_t PROTO_REFERENCE_ERROR = 13;
constexpr uint64_t PROTO_EVAL_ERROR = 14;
constexpr uint64_t PROTO_URI_ERROR = 15;
constexpr uint64_t PROTO_GENERATOR = 17;
constexpr uint64_t PROTO_GENERATOR_FUNCTION = 18;
constexpr uint64_t PROTO_ASYNC_GENERATOR = 20;
constexpr uint64_t PROTO_ASYNC_GENERATOR_FUNCTION = 21;
constexpr uint64_t PROTO_ASYNC_FUNCTION = 22;  // slot 1 stands in while unset
constexpr uint64_t PROTO_BIGINT = 24;
constexpr uint64_t PROTO_DATE = 36;
constexpr uint64_t PROTO_ARRAY_BUFFER = 37;
constexpr uint64_t PROTO_DATA_VIEW = 39;
constexpr uint64_t PROTO_TYPED_ARRAY = 40;  // + element kind 0-8

constexpr uint64_t WELL_KNOWN_SLOTS = 13;
constexpr uint64_t WK_ITERATOR = 0;
constexpr uint64_t WK_TO_PRIMITIVE = 1;
constexpr uint64_t WK_TO_STRING_TAG = 2;
constexpr uint64_t WK_HAS_INSTANCE = 3;
constexpr uint64_t WK_ASYNC_ITERATOR = 4;
constexpr uint64_t WK_SPECIES = 5;
constexpr uint64_t WK_MATCH = 6;
constexpr uint64_t WK_MATCH_ALL = 7;
constexpr uint64_t WK_REPLACE = 8;
constexpr uint64_t WK_SEARCH = 9;
constexpr uint64_t WK_SPLIT = 10;
constexpr uint64_t WK_IS_CONCAT_SPREADABLE = 11;
constexpr uint64_t WK_UNSCOPABLES = 12;

constexpr uint64_t RAND_START = 0x9E3779B97F4A7C15ull;
constexpr uint64_t UCD_BYTES = 23888;

struct Realm {
    JsObj* global;
    Env* global_env;
    gc::GcVec* protos;        // PROTO_SLOTS values, 0 while unset
    gc::GcVec* well_known;    // WELL_KNOWN_SLOTS symbols, 0 while unset
    gc::GcVec* interned;      // intern id -> JsStr
    gc::GcMap* intern_index;  // string hash + 2 -> raw vector of intern ids
    gc::GcMap* ast_strings;   // (length << 32) | pool offset -> JsStr, for one AstStore
    gc::GcVec* name_keys;     // JsNames id -> key + 1 (raw; 0 = not made yet)
    gc::GcVec* index_keys;    // array index below INDEX_KEY_CACHE -> key + 1 (raw)
    JsVal* undef;
    JsVal* null_val;
    JsBool* true_val;
    JsBool* false_val;
    JsVal* gap;
    JsStr* empty_str;
    Value completion;         // the value being thrown or returned
    gc::GcVec* jobs;          // pending jobs, oldest first
    gc::GcMap* private_keys;  // private name id + 1 -> key of its symbol (plain words)
    gc::GcVec* symbols;       // symbol id -> JsSym; entry 0 and gaps are undefined
    gc::GcVec* consts;        // the bytecode tier's constant pool
    JsObj* registry;          // the symbol registry object, set by the built-ins
    interp::InterpCtx* ctx;   // not traced
    JsNames* names;           // not traced
    AstStore* ast;            // not traced
    uint64_t sym_counter;     // id of the next symbol
    uint64_t strict_top;      // 1 while the running script's top level is strict
    uint64_t rand;            // Math.random state
    const uint8_t* ucd;       // the process's shared Unicode table (read-only); 0 when it failed
    gc::GcMap* modules;       // the module loader's table (values are references)
    uint64_t global_decls;    // declarations made in the global environment, from 1
    gc::GcVec* num_lits;      // number-literal slot of the AstStore -> its box (0 = none), for one store
    gc::GcVec* hoist_plans;   // the tree evaluator's hoisting plans of function bodies (plain words), for one store
    uint64_t index_key_top;   // one past the largest array index whose key string is interned
    gc::GcVec* small_strs;    // STR_CACHE_SLOTS strings made once and shared (0 while not made yet)
    uint64_t watched_decls;   // bindings declared in watched environments (Env.watched)
    gc::GcVec* index_names;   // bit i % 64 of word i / 64: the name of array index i (below
                              // INDEX_KEY_CACHE) is interned (raw; grown on demand)
    gc::GcVec* global_absent;  // Identifier node -> global_decls when the global environment's own
                               // bindings were last found without its name (raw, 0 = not known;
                               // for one AstStore)
    uint64_t index_free;       // (g_index_epoch << 1) | 1 when Array.prototype and Object.prototype were
                               // last found without index keys at that epoch, | 0 when they had some
    JsObj* array_ctor;         // this realm's own Array constructor, set by the built-ins: new of it
                               // is made in line when the callee is this very object
};

// Makes a realm with every field at its start value; rand is seeded from the system's random
// source when it answers (RAND_START otherwise).
Result<Realm*> realm_new();
// Records the syntax-tree store and name table; another store than the recorded one first
// empties the string-literal cache, whose keys are offsets into one store.
void realm_set_ast(Realm* realm, AstStore* ast, JsNames* names);
void realm_set_global(Realm* realm, JsObj* global, Env* global_env);
void realm_set_ctx(Realm* realm, interp::InterpCtx* ctx);
void realm_set_rand(Realm* realm, uint64_t state);
void realm_set_registry(Realm* realm, JsObj* registry);
void realm_set_array_ctor(Realm* realm, JsObj* ctor);
inline interp::InterpCtx* realm_ctx(const Realm* realm) { return realm->ctx; }
inline uint64_t realm_rand(const Realm* realm) { return realm->rand; }
inline JsObj* realm_registry(const Realm* realm) { return realm->registry; }
inline JsNames* realm_names(const Realm* realm) { return realm->names; }
inline AstStore* realm_ast(const Realm* realm) { return realm->ast; }
inline gc::GcMap* realm_modules(const Realm* realm) { return realm->modules; }
inline gc::GcVec* realm_consts(const Realm* realm) { return realm->consts; }
inline gc::GcVec* realm_jobs(const Realm* realm) { return realm->jobs; }
inline JsObj* realm_global(const Realm* realm) { return realm->global; }

inline Value realm_undefined(const Realm* realm) { return as_value(realm->undef); }
inline Value realm_null(const Realm* realm) { return as_value(realm->null_val); }
inline Value realm_gap(const Realm* realm) { return as_value(realm->gap); }
inline Value realm_bool(const Realm* realm, uint64_t flag) {
    return flag ? as_value(realm->true_val) : as_value(realm->false_val);
}
inline Value make_bool_val(const Realm* realm, uint64_t flag) { return realm_bool(realm, flag); }

// Slot i, or 0 when i is out of range or the slot unset; stores out of range are ignored. Inline:
// every literal and construction asks for its prototype.
inline JsObj* realm_proto(const Realm* realm, uint64_t i) {
    return i < PROTO_SLOTS ? gc::vec_get_ref<JsObj>(realm->protos, i) : nullptr;
}
void realm_set_proto(Realm* realm, uint64_t i, JsObj* proto);
// Inline, as realm_proto: every call of a String method with a pattern asks for its symbol.
inline JsSym* realm_well_known(const Realm* realm, uint64_t i) {
    return i < WELL_KNOWN_SLOTS ? gc::vec_get_ref<JsSym>(realm->well_known, i) : nullptr;
}
void realm_set_well_known(Realm* realm, uint64_t i, JsSym* sym);
// Makes the thirteen well-known symbols ("Symbol.iterator" ...) for the slots still unset.
[[nodiscard]] uint32_t realm_well_known_init(Realm* realm);

// The value word of d: a small integer when smi_passt(d), else a fresh box.
Result<Value> realm_num(Realm* realm, double d);
// realm_num for a d that smi_passt has just turned away: its box, counted as realm_num counts it.
Result<Value> realm_num_boxed(Realm* realm, double d);
// Always a fresh box: only where a box is required.
Result<Value> make_num(Realm* realm, double d);
Result<Value> make_num_bits(Realm* realm, uint64_t bits);
// Where the collector keeps the allocation class of number records (the word holds the class
// once one is made, else null), for generated code that allocates them inline; 0 when cells
// must go through the collector's own call (sanitized builds) or the types are not set up.
uint64_t num_class_slot();
// The same for string records (0 none).
uint64_t str_class_slot();
// For unit blocks of cap units, the address of the class index + 1 the collector keeps for their
// size, as table_class_slot's (0 none).
uint64_t units_class_slot(uint64_t cap);
// The same for the short objects' class, and for property tables of cap slots (up to
// PROP_CAP_MAPPED) the address of the class index + 1 the collector keeps for their size (0 until
// the class is made): what a construction's inline allocation reads.
uint64_t obj_short_class_slot();
// The same for the full objects' class (functions and the other classes with JsObjFull words).
uint64_t obj_full_class_slot();
// The same for environment records.
uint64_t env_class_slot();
uint64_t table_class_slot(uint64_t cap);

// The key of the private name with that JsNames id: one symbol per realm and name.
Result<Key> realm_private_key(Realm* realm, uint32_t name_id, Value desc);

[[nodiscard]] uint32_t realm_job_push(Realm* realm, Value job);
// The oldest job, or undefined when none is queued.
Value realm_job_shift(Realm* realm);

// Number statistics ("--jszahl="), process-wide.
void c064_zahl_an(uint32_t on);
uint64_t c064_zahl_smi();
uint64_t c064_zahl_cache();  // reported, never counted
uint64_t c064_zahl_haufen();
uint64_t c064_zahl_nonint();
uint64_t c064_zahl_gross();

// ---------------------------------------------------------------------------------------------
// Strings

constexpr uint64_t STR_HASH_BASIS = 0xCBF29CE484222325ull;
constexpr uint64_t STR_HASH_PRIME = 0x100000001B3ull;
constexpr uint64_t STR_MAX_LEN = uint64_t(1) << 30;  // longer strings answer status 1

Result<JsStr*> str_new(Realm* realm);
inline JsStr* str_empty(const Realm* realm) { return realm->empty_str; }
inline uint64_t str_len(Value v) { return tag_is(v, TAG_STRING) ? reinterpret_cast<const JsStr*>(v)->len : 0; }
inline uint32_t str_at(Value v, uint64_t i) {
    if (!tag_is(v, TAG_STRING)) return 0;
    const JsStr* s = reinterpret_cast<const JsStr*>(v);
    return i < s->len ? uint32_t(units_slots(s->units)[s->off + i]) : 0;
}
// Address of unit 0, 0 without a block; valid until the next allocation.
inline const Unit* str_base(const JsStr* s) { return s && s->units ? units_slots(s->units) + s->off : nullptr; }
// The same for a string that has units (len > 0, so a block).
inline const Unit* str_units(const JsStr* s) { return units_slots(s->units) + s->off; }
// Whether s ends its block (no block counts as length 0): only then may units go in past it.
inline bool str_am_ende(const JsStr* s) { return (s->units ? s->units->len : 0) == s->off + s->len; }
[[nodiscard]] uint32_t str_vereinzeln(JsStr* s);
// In-place appends, only on strings still being built (never on one handed out or interned).
[[nodiscard]] uint32_t str_push(JsStr* s, uint32_t unit);
[[nodiscard]] uint32_t str_append(JsStr* dst, Value src);
// Appends count copies of src; 1 when the result would pass STR_MAX_LEN or memory is short.
[[nodiscard]] uint32_t str_append_times(JsStr* dst, Value src, uint64_t count);
// Units start .. end - 1 of src (clamped to its length) appended to dst.
[[nodiscard]] uint32_t str_append_range(JsStr* dst, Value src, uint64_t start, uint64_t end);
uint64_t str_hash(Value v);
bool str_equal(Value a, Value b);
int32_t str_compare(Value a, Value b);
// The result may be left or right itself when the other is empty: never append to it in place.
Result<JsStr*> str_concat(Realm* realm, JsStr* left, JsStr* right);
// str_concat of two strings (neither null) with the result's word stored at *out: 1 when made,
// 0 (out untouched) when memory is short or the result too long.
uint64_t str_concat_nach(Realm* realm, JsStr* left, JsStr* right, uint64_t* out);
Result<JsStr*> str_slice(Realm* realm, Value s, uint64_t start, uint64_t end);
// The first n units of s (clamped to its length) as a string sharing s's block, which it keeps
// alive: for callers that keep s itself reachable beside it.
Result<JsStr*> str_prefix(Realm* realm, Value s, uint64_t n);
int64_t str_index_of(Value haystack, Value needle, uint64_t from);
Result<JsStr*> str_from_ascii(Realm* realm, const uint8_t* bytes, uint64_t count);
Result<JsStr*> str_from_units(Realm* realm, const CpBuf& units, uint64_t start, uint64_t count);
Result<JsStr*> str_from_utf16(Realm* realm, const Unit* units, uint64_t count);
// A string literal of the realm's AstStore, the same record for the same offset and length.
Result<JsStr*> str_from_ast(Realm* realm, uint32_t offset, uint64_t length);
Result<JsStr*> str_of_name(Realm* realm, uint32_t name_id);

// Strings the realm makes once and hands out again: the one-unit strings below STR_UNIT_CACHE, the
// fixed texts STR_TEXT_*, and the decimal texts of the integers 0 .. STR_INT_CACHE - 1. Their blocks
// hold one unit past their end, so that no concatenation extends them in place (a shared string's
// block would otherwise grow and stay reachable from the realm for good).
constexpr uint64_t STR_UNIT_CACHE = 256;
constexpr uint32_t STR_TEXT_UNDEFINED = 0, STR_TEXT_NULL = 1, STR_TEXT_TRUE = 2, STR_TEXT_FALSE = 3,
                   STR_TEXT_OBJECT = 4, STR_TEXT_BOOLEAN = 5, STR_TEXT_NUMBER = 6, STR_TEXT_BIGINT = 7,
                   STR_TEXT_STRING = 8, STR_TEXT_SYMBOL = 9, STR_TEXT_FUNCTION = 10, STR_TEXT_COUNT = 11;
constexpr uint64_t STR_INT_CACHE = 1024;
constexpr uint64_t STR_CACHE_SLOTS = STR_UNIT_CACHE + STR_TEXT_COUNT + STR_INT_CACHE;
Result<JsStr*> str_of_unit(Realm* realm, uint32_t unit);
Result<JsStr*> str_of_text(Realm* realm, uint32_t which);
// The decimal text of i (|i| < 2^63).
Result<JsStr*> str_of_int(Realm* realm, int64_t i);
// str_concat(left, str_of_int(i)), with the digits written straight into the result (text built
// from a label and a number makes no string of the number alone).
Result<JsStr*> str_concat_int(Realm* realm, JsStr* left, int64_t i);

// A block made with room in front of its units (by a join of a short text onto the front of a
// long string) keeps in its first UNITS_FRONT_MARK slots the index of the lowest unit written
// there: the string that starts at it owns the room below and may join a text in front in place.
// Every string of such a block starts at UNITS_FRONT_MARK or past it; strings of any other block
// start at 0, so the mark is read only for an off of UNITS_FRONT_MARK or more.
constexpr uint64_t UNITS_FRONT_MARK = 4;
inline uint64_t units_front(const Units* u) {
    uint64_t f;
    __builtin_memcpy(&f, units_slots(u), sizeof f);
    return f;
}
inline void units_set_front(Units* u, uint64_t f) { __builtin_memcpy(units_slots(u), &f, sizeof f); }
static_assert(UNITS_FRONT_MARK * sizeof(Unit) == sizeof(uint64_t), "the mark is one word of slots");

inline uint64_t units_len(const Units* u) { return u ? u->len : 0; }
inline uint64_t units_cap(const Units* u) { return u ? u->cap : 0; }
inline uint64_t units_get(const Units* u, uint64_t i) { return u && i < u->cap ? units_slots(u)[i] : 0; }
// A block with room for n units holding u's units: u itself when it has the room.
Result<Units*> units_room(Units* u, uint64_t n);
// An empty block of room for exactly n units, for a text whose final length is known.
Result<Units*> units_exact(uint64_t n);
// Room for exactly `extra` more units at the end of s (its block moved when it lacks them).
[[nodiscard]] uint32_t str_reserve(JsStr* s, uint64_t extra);

// ---------------------------------------------------------------------------------------------
// Symbols, interning and property keys

constexpr uint64_t INDEX_KEY_CACHE = 0x100000;
constexpr uint64_t ARRAY_INDEX_LIMIT = 0xFFFFFFFFull;  // indices run below this

Result<JsSym*> sym_new(Realm* realm, Value desc);
inline Value sym_desc(Value v) { return tag_is(v, TAG_SYMBOL) ? reinterpret_cast<const JsSym*>(v)->desc : 0; }
inline uint64_t sym_id(Value v) { return tag_is(v, TAG_SYMBOL) ? reinterpret_cast<const JsSym*>(v)->id : 0; }

Result<uint64_t> intern_units(Realm* realm, JsStr* s);
// The key of s's text when it has been interned, else 0; nothing is made.
Key key_of_interned(Realm* realm, JsStr* s);
Result<uint64_t> intern_ascii(Realm* realm, const uint8_t* bytes, uint64_t count);
inline uint64_t intern_count(const Realm* realm) { return gc::vec_len(realm->interned); }
inline JsStr* intern_str(const Realm* realm, uint64_t id) { return gc::vec_get_ref<JsStr>(realm->interned, id); }

Result<Key> key_for_str(Realm* realm, JsStr* s);
inline Key key_for_symbol(const JsSym* s) { return ((s->id + 1) << 1) | 1; }
inline bool key_is_symbol(Key k) { return (k & 1) != 0; }
inline uint64_t key_id(Key k) { return (k >> 1) - 1; }
// The interned string of a string key (0 when unknown), the symbol of a symbol key (undefined
// when unknown).
Value key_name_str(const Realm* realm, Key k);
Result<Key> key_for_name_erst(Realm* realm, uint32_t name_id);  // the first time: makes and caches
// Every identifier of the tree evaluator comes here: the cached key inline.
inline Result<Key> key_for_name(Realm* realm, uint32_t name_id) {
    const uint64_t e = gc::vec_get(realm->name_keys, name_id);
    if (e != 0) return {STATUS_OK, e - 1};
    return key_for_name_erst(realm, name_id);
}
Result<Key> key_for_index(Realm* realm, uint64_t index);
Result<Key> key_for_index_roh(Realm* realm, uint64_t index);
// ---- Index keys without interning
// The key of an array index when its text is interned already, else 0: a lookup that finds 0 knows
// that no property map holds the index, and interns nothing (loops over huge array-likes).
Key key_for_index_known(const Realm* realm, uint64_t index);
// The canonical array index (0 .. 2^32 - 2) a key names, or -1.
int64_t index_of_key(const Realm* realm, Key k);

// ---------------------------------------------------------------------------------------------
// Objects, properties and elements

// Object classes.
constexpr uint64_t CLS_ORDINARY = 0;
constexpr uint64_t CLS_ARRAY = 1;
constexpr uint64_t CLS_FUNCTION = 2;
constexpr uint64_t CLS_NATIVE = 3;
constexpr uint64_t CLS_BOUND = 4;
constexpr uint64_t CLS_ARGUMENTS = 5;
constexpr uint64_t CLS_ERROR = 6;
constexpr uint64_t CLS_BOOLEAN = 7;
constexpr uint64_t CLS_NUMBER = 8;
constexpr uint64_t CLS_STRING = 9;
constexpr uint64_t CLS_MAP = 12;
constexpr uint64_t CLS_SET = 13;
constexpr uint64_t CLS_SYMBOL = 14;
constexpr uint64_t CLS_REGEXP = 15;
constexpr uint64_t CLS_CLASS = 17;
constexpr uint64_t CLS_ITERATOR = 18;
constexpr uint64_t CLS_WEAK_MAP = 19;
constexpr uint64_t CLS_WEAK_SET = 20;
constexpr uint64_t CLS_DATE = 23;
constexpr uint64_t CLS_PROXY = 24;
constexpr uint64_t CLS_ARRAY_BUFFER = 25;
constexpr uint64_t CLS_TYPED_ARRAY = 26;
constexpr uint64_t CLS_DATA_VIEW = 27;
constexpr uint64_t CLS_WASM = 28;

// Object flag bits.
constexpr uint64_t OBJ_EXTENSIBLE = 0x1;
constexpr uint64_t FN_STRICT = 0x2;
constexpr uint64_t FN_ARROW = 0x4;
constexpr uint64_t FN_CONSTRUCTOR = 0x8;
constexpr uint64_t FN_CLASS_CTOR = 0x10;
constexpr uint64_t FN_DERIVED = 0x20;
constexpr uint64_t FN_METHOD = 0x40;
constexpr uint64_t OBJ_CALLABLE = 0x100;  // read for Proxy objects only
constexpr uint64_t OBJ_NO_IC = 0x100000;
// The global object, and every prototype a read site's prototype memo passes: each change of its
// keys, attributes or prototype moves the global epoch.
constexpr uint64_t OBJ_WATCHED = 0x200000;
constexpr uint64_t FN_LAZY = 0x400000;
constexpr uint64_t FN_LAZY_PROTO = 0x800000;
// An ordinary object whose table was sized from its prototype's hint and has not yet outgrown it:
// its first growth past the hint counts once toward raising it.
constexpr uint64_t OBJ_HINT_SIZED = 0x1000000;
// A lazy function read once without being made whole (its length, or a key it lacks): the next
// such read makes it whole, so that a function read again and again gets inline caches.
constexpr uint64_t FN_LAZY_READ = 0x2000000;
// Array.prototype or Object.prototype whose lack of index keys element writes rely on (see
// Realm.index_free): always with OBJ_WATCHED, so that no cached add passes the epoch.
constexpr uint64_t OBJ_INDEX_GUARD = 0x4000000;
// An ordinary object made from a literal's template of the smallest table size, the template in
// slot_b: its first growth (up to PROP_ORDER_INLINE slots) gives the template that size, so that
// the site's later objects are made with room for the keys added after the literal.
constexpr uint64_t OBJ_TEMPLATE_LINKED = 0x8000000;
// A template links only its first objects (counted in its hint_made byte): a site whose first
// objects do not grow keeps its size.
constexpr uint64_t TEMPLATE_LINKS_MAX = 64;
// A change of a watched object's keys, attributes, extensibility or prototype.
inline void watched_changed(const JsObj* o) {
    glob_epoch_bump();
    if (o->flags & OBJ_INDEX_GUARD) g_index_epoch++;
}

// Prop attribute bits.
constexpr uint64_t ATTR_WRITABLE = 1;
constexpr uint64_t ATTR_ENUMERABLE = 2;
constexpr uint64_t ATTR_CONFIGURABLE = 4;
constexpr uint64_t ATTR_ACCESSOR = 8;

constexpr uint64_t DENSE_LIMIT = 0x400000;

// A property's value, setter and attributes: the last three words of its entry in the owner's
// table (see PropTable), or a record of its own made by prop_new to carry a definition.
struct Prop {
    Value value;   // the data value, or the getter of an accessor (0 for none)
    Value setter;  // the setter of an accessor (0 for none and for data properties)
    uint64_t attrs;
};

// The own-property map: open addressing over a power-of-two table of four-word slots (key, value,
// setter, attrs), one record; key 0 marks an empty slot and key 1 a deleted one. A key's home slot
// is prop_map_home; a probe goes on slot by slot, wrapping. Slot 0 holds the table's header under
// the deleted mark, so probes pass over it and no put lands there. Tables of up to PROP_FULL_CAP
// slots may fill every slot (a probe walks at most the slot count, and keys_seen settles most
// misses first), so that 4 and 8 slots hold three and seven keys in 128 and 256 bytes; larger
// ones keep a quarter empty. The inline-cache probes (and
// the JIT's) read the table directly: one load from the object reaches the slots, and a slot's
// last three words are its Prop.
//
// The table also keeps the insertion order of its keys: a list of slot numbers, its length first,
// in bytes for tables up to 256 slots (held in the header itself up to 8 slots) and in 32-bit
// words past the slots beyond. A delete in a table of up to 8 slots takes its slot out of the
// list; in a larger one it leaves the entry in place, dead (see prop_order_dead). Private members
// never enter the list, so no key list, freeze or enumeration meets them.
//
// A Prop* into a table stays good until the owner's next put of a new key (which may move the
// entries to a new table) or delete: whoever holds one across a call that can run script, or
// across an allocation that adds keys, finds it again afterwards. A deleted slot is not reused
// until the table is rebuilt, so a stale Prop* never aliases another key's entry.
constexpr uint64_t KEY_EMPTY = 0;
constexpr uint64_t KEY_DELETED = 1;
struct PropTable {
    uint64_t mark;       // KEY_DELETED: slot 0's key word
    uint32_t count;      // live keys, private ones included
    uint32_t used;       // live and deleted slots, slot 0 included
    uint32_t cap;        // slots: 4, doubled whenever used would pass prop_map_room (at most PROP_CAP_MAX)
    uint32_t keys_seen;  // prop_key_bit of every key ever put here: a clear bit proves a key absent
    uint8_t order[8];    // the key order of a table of at most PROP_ORDER_INLINE slots
};
inline uint64_t* prop_slots(PropTable* t) { return reinterpret_cast<uint64_t*>(t); }
inline const uint64_t* prop_slots(const PropTable* t) { return reinterpret_cast<const uint64_t*>(t); }
constexpr uint64_t PROP_SLOT_WORDS = 4;
static_assert(sizeof(PropTable) == PROP_SLOT_WORDS * 8, "the header fills slot 0");
inline Prop* prop_of_slot(uint64_t* e) { return reinterpret_cast<Prop*>(e + 1); }
constexpr uint64_t PROP_ORDER_INLINE = 8;
constexpr uint64_t PROP_ORDER_BYTES = 256;  // tables up to this many slots list them in bytes
constexpr uint64_t PROP_CAP_MAX = uint64_t(1) << 28;
inline uint64_t prop_table_bytes(uint64_t cap) {
    const uint64_t order = cap <= PROP_ORDER_INLINE ? 0 : cap <= PROP_ORDER_BYTES ? cap : cap * 4;
    return cap * PROP_SLOT_WORDS * 8 + order;
}
// A list in 32-bit words starts its entries past the word 0 and a gap, whose length the header's
// unused order bytes hold: deleting the oldest key widens the gap instead of moving every entry
// after it (a page that deletes its keys in the order it made them would else take quadratic
// time). Pushes go after the last entry; the gap plus the entries never pass the slots used, so
// the list keeps within its cap words until the table is rebuilt, which closes the gap.
inline uint64_t prop_order_gap(const PropTable* t) {
    uint32_t g;
    __builtin_memcpy(&g, t->order, 4);
    return g;
}
inline void prop_order_gap_set(PropTable* t, uint64_t g) {
    const uint32_t w = uint32_t(g);
    __builtin_memcpy(t->order, &w, 4);
}
// Entry j of the order list: 0 its length, 1.. the slots in insertion order.
inline uint64_t prop_order_get(const PropTable* t, uint64_t j) {
    if (t->cap <= PROP_ORDER_INLINE) return t->order[j];
    const auto* after = reinterpret_cast<const uint8_t*>(prop_slots(t) + PROP_SLOT_WORDS * t->cap);
    if (t->cap <= PROP_ORDER_BYTES) return after[j];
    return reinterpret_cast<const uint32_t*>(after)[j == 0 ? 0 : j + prop_order_gap(t)];
}
inline void prop_order_set(PropTable* t, uint64_t j, uint64_t v) {
    if (t->cap <= PROP_ORDER_INLINE) {
        t->order[j] = uint8_t(v);
        return;
    }
    auto* after = reinterpret_cast<uint8_t*>(prop_slots(t) + PROP_SLOT_WORDS * t->cap);
    if (t->cap <= PROP_ORDER_BYTES) after[j] = uint8_t(v);
    else reinterpret_cast<uint32_t*>(after)[j == 0 ? 0 : j + prop_order_gap(t)] = uint32_t(v);
}
// The list's entries, dead ones included: what a walk over it visits.
inline uint64_t prop_order_len(const PropTable* t) { return t ? prop_order_get(t, 0) : 0; }
// A delete in a table of more than PROP_ORDER_INLINE slots leaves its entry in the list: the slot
// it names holds the deleted mark, and keeps it until the table is rebuilt (a deleted slot is
// never filled again), so the entry cannot come to name another key. Finding the entry would take
// a walk of the list, and closing it up a move of every entry after it: a page deleting the keys of
// a large object in any order but the newest first would take quadratic time. The header's last
// four order bytes count the dead entries; the list is closed up when they outnumber the live
// ones, and by whoever reads keys by their place (obj_key_at). A walk over the list passes the
// entries whose slot holds no key.
inline uint64_t prop_order_dead(const PropTable* t) {
    if (t->cap <= PROP_ORDER_INLINE) return 0;
    uint32_t d;
    __builtin_memcpy(&d, t->order + 4, 4);
    return d;
}
inline void prop_order_dead_set(PropTable* t, uint64_t d) {
    const uint32_t w = uint32_t(d);
    __builtin_memcpy(t->order + 4, &w, 4);
}
// The keys the list names, dead entries left out.
inline uint64_t prop_order_live(const PropTable* t) { return t ? prop_order_get(t, 0) - prop_order_dead(t) : 0; }
// Whether entry j of the list names a key (it is not dead).
inline bool prop_order_names_key(const PropTable* t, uint64_t j) {
    return prop_slots(t)[PROP_SLOT_WORDS * prop_order_get(t, j)] > KEY_DELETED;
}
constexpr uint64_t PROP_MAP_FIRST = 4;  // slot 0 and room for three keys
constexpr uint64_t PROP_FULL_CAP = 8;
// The slots a table of cap slots may have in use (the header's included) before it grows.
constexpr uint64_t prop_map_room(uint64_t cap) { return cap <= PROP_FULL_CAP ? cap : cap / 4 * 3; }
inline uint64_t prop_map_home(Key k, uint64_t cap) {
    uint64_t x = k ^ (k >> 33);
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 29;
    x *= 0xAAAAAAAAAAAAAAABull;
    x ^= x >> 32;
    return x & (cap - 1);
}
// A key's bit in a table's keys_seen: the top five bits of the key's number times 2^32 / phi.
// Keys are numbered as they are made, so a kind's fields and its methods, named side by side, lie
// close together; the multiplier spreads any run of numbers over the bits, where the number
// modulo 32 gave a class's methods the bits of its fields.
constexpr uint32_t PROP_KEY_MIX = 0x9E3779B1u;
inline uint32_t prop_key_bit(Key k) { return uint32_t(1) << (((uint32_t(k) >> 1) * PROP_KEY_MIX) >> 27); }
// A key's bit in an object's own_seen: five other bits of the same product, so that two keys of
// one bit in the table's keys_seen seldom share this one too, and the table's test behind a set
// bit mostly settles what this one did not.
inline uint32_t prop_own_bit(Key k) { return uint32_t(1) << ((((uint32_t(k) >> 1) * PROP_KEY_MIX) >> 22) & 31); }

Result<Prop*> prop_new(Value value, Value setter, uint64_t attrs);
inline Value prop_value(const Prop* p) { return p->value; }
inline Value prop_setter(const Prop* p) { return p->setter; }
inline uint64_t prop_attrs(const Prop* p) { return p->attrs; }
inline void prop_set_value(Prop* p, Value v) { gc::set(p, &p->value, v); }
inline void prop_set_setter(Prop* p, Value v) { gc::set(p, &p->setter, v); }
inline void prop_set_attrs(Prop* p, uint64_t attrs) { p->attrs = attrs; }
inline bool prop_is_accessor(const Prop* p) { return (p->attrs & ATTR_ACCESSOR) != 0; }

Result<JsObj*> obj_new(Realm* realm);
Result<JsObj*> obj_new_proto(Realm* realm, JsObj* proto);
// A fresh ordinary object with Object.prototype in the short record (see JsObj), for makers
// that only put properties on it: literals, JSON.parse, rest objects, descriptors.
Result<JsObj*> obj_new_plain(Realm* realm);
Result<JsObj*> array_new(Realm* realm);
// An array whose elements are elems (a vector of references made for it alone, handed over).
Result<JsObj*> array_new_of(Realm* realm, gc::GcVec* elems);
// An empty array whose element vector has storage for cap elements made with it (a literal's count).
Result<JsObj*> array_new_cap(Realm* realm, uint64_t cap);
// An array of values[0..n) with storage for cap elements (at least n): a literal's leading elements.
Result<JsObj*> array_new_from(Realm* realm, const Value* values, uint64_t n, uint64_t cap);
// An ordinary object whose map already holds room for n keys (at most
// OBJ_PRESIZE_MAX), for literals and constructions that know how many they will add; room for
// more when proto remembers that its instances grew past n (prototypes that have a prototype).
constexpr uint64_t OBJ_PRESIZE_MAX = 64;
// A prototype's hint bytes: hint_keys the key count its instances' tables are sized for (at most
// OBJ_PRESIZE_MAX); hint_made how many instances were sized from a hint of PROTO_KEYS_FREE or more
// since it last rose, hint_grew how many of those outgrew it. Growth notes raise the hint freely
// up to PROTO_KEYS_FREE keys (a table of 8 slots, filled); past that only when at least half the instances
// sized from it outgrew it, each instance counting once, so that a few instances used as
// dictionaries cannot make every instance large.
constexpr uint64_t PROTO_KEYS_FREE = 7;
inline uint64_t proto_keys_hint(const JsObj* p) { return p->hint_keys; }
inline void proto_set_keys_hint(JsObj* p, uint64_t n) { p->hint_keys = uint8_t(n); }
Result<JsObj*> obj_new_sized(Realm* realm, JsObj* proto, uint64_t n);
// A fresh ordinary object of proto sized as obj_new_sized makes it, given a copy of tmpl's data
// properties in their order at once when its table comes out at the size of tmpl's (*taken true);
// otherwise with an empty table, as obj_new_sized.
Result<JsObj*> obj_new_fields(Realm* realm, JsObj* proto, uint64_t n, const JsObj* tmpl, bool* taken);
// An object literal's shape made once per site: tmpl (never seen by script) holds the literal's
// keys in their order, each with the small integer i of the value that supplies it (the last of a
// repeated key). A new ordinary object gets a copy of tmpl's table with values[i] stored into it,
// as the literal's puts would leave it; n is how many values there are.
Result<JsObj*> obj_new_from_template(Realm* realm, JsObj* proto, const JsObj* tmpl, const Value* values, uint64_t n);
// An ordinary object with an empty table that holds n keys without growing.
Result<JsObj*> obj_new_cap(Realm* realm, JsObj* proto, uint64_t n);
// Gives o, a fresh ordinary extensible object whose table has nothing put in it yet and the size
// of tmpl's, a copy of tmpl's data properties in their order: true when done, false (nothing
// changed) when o is not such an object.
bool obj_take_template(JsObj* o, const JsObj* tmpl);
// Flags gain FN_LAZY and OBJ_NO_IC; the caller then stores node and slot_a.
Result<JsObj*> lazy_fn_new(Realm* realm, JsObj* proto, uint64_t length, uint64_t name_plus1, uint64_t flags);
// A bound function (class 4) made lazy the same way: its "length" is the double whose bits its
// length word holds, its "name" `prefixes` copies of "bound " before base (a string, or 0 for
// the empty one), kept in slot_a with the count in native_id. A chain of binds so keeps one base
// and a count instead of a longer copy of the name at every level. The caller then stores the
// target, the bound this and the bound arguments.
Result<JsObj*> lazy_bound_new(Realm* realm, JsObj* proto, double length, Value base, uint64_t prefixes);
// lazy_fn_new's object with its node and closure environment, from the next free cell of its class
// while no collection phase runs (plain stores, counted as the barrier counts them): null, with
// nothing taken, when that cannot be done.
JsObj* lazy_fn_quick(Realm* realm, uint64_t length, uint64_t name_plus1, uint64_t flags, uint64_t node, Env* env);

inline JsObj* obj_proto(const JsObj* o) { return o->proto; }
inline uint64_t obj_class(const JsObj* o) { return o->cls; }
inline uint64_t obj_flags(const JsObj* o) { return o->flags; }
inline uint64_t obj_ver(const JsObj* o) { return o->ver; }
// Caches trust an object's version while it is unchanged, so a version never comes back while
// one may still hold it: a step that takes it to VER_LIMIT or past starts it over from 0 once
// every cache has forgotten (obj_ver_restart). Generated code adds to it unchecked, but only while
// the table has room, at most PROP_ORDER_BYTES keys before a step here sees the object again, and
// a step adds at most the keys of a table that size (a template's copied whole): the version stays
// far below 2^32, and the limit is its top bit.
constexpr uint32_t VER_LIMIT = uint32_t(1) << 31;
static_assert(uint64_t(VER_LIMIT) + 2 * PROP_ORDER_BYTES < (uint64_t(1) << 32), "no step reaches the wrap");
void obj_ver_restart(JsObj* o);
inline void obj_ver_step(JsObj* o, uint32_t n = 1) {
    const uint32_t v = o->ver + n;
    o->ver = v;
    if (int32_t(v) < 0) [[unlikely]] obj_ver_restart(o);
}
inline uint64_t array_length(const JsObj* o) { return o->length; }
inline void obj_set_class(JsObj* o, uint64_t cls) { o->cls = uint8_t(cls); }
inline void obj_set_flags(JsObj* o, uint64_t flags) { o->flags = uint32_t(flags); }
// Advances ver (and the epoch when watched); no extensibility or cycle check.
void obj_set_proto(JsObj* o, JsObj* proto);

// Raw own properties: no attribute checks. Each materialises a lazy function object first.
Prop* obj_get_own(JsObj* o, Key k);
bool obj_has_own(JsObj* o, Key k);
// Stored is true once the entry is in the map, new or replaced.
// The Prop's three words are copied into o's entry; p itself is not kept.
Result<bool> obj_put_own(JsObj* o, Key k, const Prop* p);
// obj_put_own with the words given directly.
Result<bool> obj_put_fields(JsObj* o, Key k, Value value, Value setter, uint64_t attrs);
// Data properties keys[i] = values[i] (none present yet) with the attributes, in that order, as
// that many puts would make them (a repeated key keeps its first place and takes the later value):
// the map is sized for all of them at once when o has no own property yet.
[[nodiscard]] uint32_t obj_put_new(JsObj* o, const Key* keys, const Value* values, uint64_t n, uint64_t attrs);
// A new ordinary object with two distinct keys k0 and k1 (in that order) as writable, enumerable,
// configurable data properties: an iterator result {value, done} in one step.
Result<JsObj*> obj_new_pair(Realm* realm, JsObj* proto, Key k0, Value v0, Key k1, Value v1);
bool obj_delete_own(JsObj* o, Key k);
// The table obj_put_new makes for a fixed list of keys, kept in plain memory (keys, attributes
// and order; value words zero) so that objects which always take those keys in that order (match
// arrays) get theirs by one copy instead of a probe and an order entry per key.
constexpr uint64_t LAYOUT_KEYS_MAX = 7;  // what a table of PROP_ORDER_INLINE slots holds
struct PropLayout {
    uint64_t n;  // keys; 0 while nothing is noted
    Key keys[LAYOUT_KEYS_MAX];
    uint64_t slots[LAYOUT_KEYS_MAX];
    uint64_t words[PROP_ORDER_INLINE * PROP_SLOT_WORDS];
    uint64_t own_bits;  // prop_own_bit of the keys, for the objects given the layout
};
// Notes o's table as the layout for keys[0..n) when o holds exactly those keys, in that order,
// in a table of at most PROP_ORDER_INLINE slots; else leaves l empty (n 0).
void layout_note(PropLayout& l, const JsObj* o, const Key* keys, uint64_t n);
// Whether l was noted for exactly keys[0..n).
inline bool layout_fits(const PropLayout& l, const Key* keys, uint64_t n) {
    if (l.n != n || n == 0) return false;
    for (uint64_t i = 0; i < n; i++)
        if (l.keys[i] != keys[i]) return false;
    return true;
}
// o (no own property yet, no lazy function) gets the layout's keys with values[i] for keys[i].
[[nodiscard]] uint32_t obj_put_layout(JsObj* o, const PropLayout& l, const Value* values);
// array_new_from(realm, elems, n, cap) given l's keys with values[i] by obj_put_layout, in one step
// when the three cells are at hand (a match array).
// That one step alone: null (nothing taken, nothing allocated) when the cells are not at hand, so
// elems and values may lie where a collection would not keep them.
JsObj* array_laid_fast(Realm* realm, const Value* elems, uint64_t n, uint64_t cap, const PropLayout& l,
                       const Value* values);
Result<JsObj*> array_new_laid(Realm* realm, const Value* elems, uint64_t n, uint64_t cap, const PropLayout& l,
                              const Value* values);
// regexp_new_shell given l's keys with values[i] the same way (a literal's lastIndex), holding the
// pattern of t (its source, flags, program, names and counts).
Result<JsRegExp*> regexp_new_laid(Realm* realm, JsObj* proto, const PropLayout& l, const Value* values,
                                  const JsRegExp* t);
// A private member: in the map only, never in the key order, so no key list, freeze or
// enumeration meets it; obj_get_own finds it like any own property.
Result<bool> obj_put_private(JsObj* o, Key k, Value value, Value setter, uint64_t attrs);
uint64_t obj_key_count(JsObj* o);
// Own key i in insertion order (0 past the end). A list with dead entries is closed up first, so
// that a walk by place costs one pass however many keys were deleted.
Key obj_key_at(JsObj* o, uint64_t i);
// String keys in enumeration order: element indices, index keys of the map in insertion order,
// then the other string keys in insertion order; symbols left out. A new raw vector.
Result<gc::GcVec*> obj_own_string_keys(Realm* realm, JsObj* o);

inline bool is_lazy_fn(const JsObj* o) { return (o->flags & FN_LAZY) != 0; }
// The "length" a lazy function object has once made whole.
inline double lazy_fn_length(const JsObj* o) {
    if (o->cls != CLS_BOUND) return double(o->length);
    double d;
    __builtin_memcpy(&d, &o->length, 8);
    return d;
}
// The own keys in the order list without materialising: 0 for a lazy function object.
inline uint64_t obj_key_count_raw(const JsObj* o) { return is_lazy_fn(o) ? 0 : prop_order_live(o->props); }

// Inline-cache probes: they never materialise, and a lazy function object always misses. Every
// cached property access runs them, hence inline.
inline bool obj_ic_tauglich(const JsObj* o) {
    return o && !(o->flags & OBJ_NO_IC) && (o->cls == CLS_ORDINARY || o->cls == CLS_FUNCTION);
}
// The range check is one 32-bit compare with the cap (a cap fits 32 bits, so no slot number of
// 2^32 or more is any table's).
// obj_prop_at_slot for an object known to be no lazy function object (one the cache tests passed,
// OBJ_NO_IC clear) and a 32-bit slot number.
inline Prop* obj_prop_at_slot32(const JsObj* o, uint32_t slot, Key k) {
    const PropTable* m = o->props;
    if (!m || slot >= m->cap) return nullptr;
    uint64_t* e = const_cast<uint64_t*>(prop_slots(m)) + PROP_SLOT_WORDS * uint64_t(slot);
    if (e[0] != k) return nullptr;
    return prop_of_slot(e);
}
inline Prop* obj_prop_at_slot(const JsObj* o, uint64_t slot, Key k) {
    if (is_lazy_fn(o)) return nullptr;
    const PropTable* m = o->props;
    if (!m || (slot >> 32) != 0 || uint32_t(slot) >= m->cap) return nullptr;
    uint64_t* e = const_cast<uint64_t*>(prop_slots(m)) + PROP_SLOT_WORDS * slot;
    if (e[0] != k) return nullptr;
    return prop_of_slot(e);
}
int64_t obj_slot_of_key(const JsObj* o, Key k);
// The probe of m for k when its keys_seen bit does not settle it: true when k has no entry.
bool prop_map_lacks(const PropTable* m, Key k);
inline bool obj_ohne_key(const JsObj* o, Key k) {
    if (is_lazy_fn(o)) return false;
    if (!(o->own_seen & prop_own_bit(k))) return true;
    const PropTable* m = o->props;
    if (!m || !(m->keys_seen & prop_key_bit(k))) return true;
    return prop_map_lacks(m, k);
}
// True when table slot `slot` is empty and a key put there needs no growth of the table.
inline bool prop_map_fits_at(const PropTable* m, uint64_t slot) {
    return m && slot < m->cap && prop_slots(m)[PROP_SLOT_WORDS * slot] == KEY_EMPTY &&
           m->used + 1 <= prop_map_room(m->cap);
}
// The add of a store cache hit: k, which the caller has proved absent from o and to land at the
// empty table slot `slot`, as a writable, enumerable, configurable data property holding v, as
// obj_put_own would place it. ok false (nothing changed) when the slot is taken or the table
// would have to grow.
Result<bool> obj_add_at(JsObj* o, Key k, uint64_t slot, Value v);
// obj_add_at once its checks are made: o is no lazy function object, m is its table, `slot` is
// empty and prop_map_fits_at(m, slot) holds. An empty slot's other words are 0 (tables start
// zeroed, and a slot once taken stays taken until the table is rebuilt).
// obj_add_proved for a receiver known to carry no OBJ_WATCHED: its add moves no epoch.
inline void obj_add_proved_unwatched(JsObj* o, PropTable* m, Key k, uint64_t slot, Value v) {
    obj_ver_step(o);
    uint64_t* e = prop_slots(m) + PROP_SLOT_WORDS * slot;
    e[0] = k;
    m->keys_seen |= prop_key_bit(k);
    o->own_seen |= prop_own_bit(k);
    gc::set(m, &e[1], v);
    e[3] = ATTR_WRITABLE | ATTR_ENUMERABLE | ATTR_CONFIGURABLE;
    m->used++;
    m->count++;
    const uint64_t n = prop_order_get(m, 0);
    prop_order_set(m, n + 1, slot);
    prop_order_set(m, 0, n + 1);
}
inline void obj_add_proved(JsObj* o, PropTable* m, Key k, uint64_t slot, Value v) {
    if (o->flags & OBJ_WATCHED) watched_changed(o);
    obj_add_proved_unwatched(o, m, k, slot, v);
}
// A new key k of o as a writable, enumerable, configurable data property holding v, at the first
// empty slot of its probe, where a put would place it: true when done, false (nothing changed)
// when o is a lazy function object, has no table, k is there already or the table would have to
// grow. The caller has checked that o may take the key (its class and extensibility).
bool obj_add_new_fast(JsObj* o, Key k, Value v);
bool lazy_fn_name(JsObj* o, uint32_t name_id);
// Which own property key k names on the lazy function object o, as its fixed form would hold
// them: LAZY_KEY_LENGTH, LAZY_KEY_OTHER for name and prototype (the key of a property the fix
// makes), LAZY_KEY_NONE for a key it lacks. A key of these names not cached yet answers OTHER.
constexpr int LAZY_KEY_NONE = 0;
constexpr int LAZY_KEY_LENGTH = 1;
constexpr int LAZY_KEY_OTHER = 2;
int lazy_fn_own_key(const JsObj* o, Key k);
[[nodiscard]] uint32_t lazy_fn_fix_do(JsObj* o);
[[nodiscard]] inline uint32_t lazy_fn_fix(JsObj* o) { return is_lazy_fn(o) ? lazy_fn_fix_do(o) : STATUS_OK; }

inline uint64_t elems_len(const JsObj* o) { return gc::vec_len(o->elems); }
inline Value elems_get(const Realm* realm, const JsObj* o, uint64_t i) {
    return i < gc::vec_len(o->elems) ? gc::vec_get(o->elems, i) : as_value(realm->gap);
}
inline bool elems_dense_ok(uint64_t n) { return n < DENSE_LIMIT; }
// ok false (nothing changed) beyond the dense limit.
Result<bool> elems_ensure(Realm* realm, JsObj* o, uint64_t n);
Result<bool> elems_set(Realm* realm, JsObj* o, uint64_t i, Value v);
[[nodiscard]] uint32_t elems_push(Realm* realm, JsObj* o, Value v);
// Also deletes the index keys of the map at or above a smaller length; stops (ok false, length
// left one above it) at a key that is not configurable.
Result<bool> array_set_length(Realm* realm, JsObj* a, uint64_t n);

// ---------------------------------------------------------------------------------------------
// Environments

constexpr uint64_t ENV_DECLARATIVE = 0;
constexpr uint64_t ENV_OBJECT = 1;
constexpr uint64_t ENV_FUNCTION = 2;
constexpr uint64_t ENV_GLOBAL = 3;
constexpr uint64_t ENV_INLINE = 4;  // slots held in the record itself
// Slots past the inline ones that a lookup scans in `more`; name_map is made with the next one.
constexpr uint64_t ENV_SCAN_MAX = 24;

// Binding flags (stored, not read here).
constexpr uint64_t BIND_MUTABLE = 1;
constexpr uint64_t BIND_INITIALISED = 2;

// Slots from 4 live in one EnvSlots record: word 0 its room in slots (for the collector), then
// three words a slot: key, flags (both plain words) and value, slot s at word 3 * (s - 4) +
// ENV_MORE_KEY / _FLAGS / _VAL.
constexpr uint64_t ENV_MORE_WORDS = 3;
constexpr uint64_t ENV_MORE_KEY = 1;
constexpr uint64_t ENV_MORE_FLAGS = 2;
constexpr uint64_t ENV_MORE_VAL = 3;

struct Env {
    Env* parent;
    gc::GcMap* name_map;     // key -> slot number for slots from 4 (plain words), made once more
                             // than ENV_SCAN_MAX of them exist
    uint64_t* more;          // the EnvSlots record of slots 4.., null while it is not needed; a
                             // cached slot number is proved by the key it holds, as for the inline slots
    uint32_t more_n;         // slots in use there
    uint32_t more_cap;       // slots it has room for
    uint64_t spare;          // plain word, 0
    JsObj* object;           // binding object of an object or global environment
    Value this_val;
    JsObj* func;
    uint32_t kind;           // ENV_*
    uint32_t watched;        // 1 once a name site's pass memo runs through it: a new binding here
                             // then advances the realm's watched_decls, which each such memo compares
    uint64_t has_this;
    Key key0, key1, key2, key3;
    uint64_t flags0, flags1, flags2, flags3;
    Value val0, val1, val2, val3;
    uint64_t inline_n;       // inline slots in use, 0-4
    uint64_t key_bits;       // env_key_bit of every key declared: a clear bit proves a key absent
};
// The words of slot s (from 4, below 4 + more_n) in the EnvSlots record.
inline uint64_t* env_more_at(const Env* e, uint64_t s) { return e->more + ENV_MORE_WORDS * (s - ENV_INLINE); }

Result<Env*> env_new(Realm* realm, Env* parent, uint64_t kind);
// A declarative environment holding one binding of k with flags (its value undefined), as
// env_new and env_declare would leave it: the scope of a named function expression's name.
Result<Env*> env_new_one(Realm* realm, Env* parent, Key k, uint64_t flags);
// A function environment made with what a call puts in it first: the this binding and function
// (binds_this 0 keeps this undefined and only records the function, as for an arrow) and the
// first n inline slots with their keys, flags, values and key bits; each word is written once.
Result<Env*> env_new_call(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                          const Key* keys, const uint64_t* flags, const Value* vals, uint64_t bits);
// The same with the slots' words laid out four to a slot (key low and high half, flags, and the
// index in args of the value, past argc for undefined), read straight into the record.
Result<Env*> env_new_call_laid(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                               const uint32_t* slots, const Value* args, uint64_t argc, uint64_t bits);
// env_new_call_laid's record from the next free cell of its class while no collection phase runs
// (plain stores, counted as the barrier counts them): null, with nothing taken, otherwise.
Env* env_new_call_quick(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                        const uint32_t* slots, const Value* args, uint64_t argc, uint64_t bits);
// A function environment made with a call's whole layout, as env_new_call then env_reserve and
// env_append_call make it: n slots with keys in order, the first pn of them parameters (mutable,
// initialised, holding args[i] while i < argc), the rest with flags[i - pn] and the value
// undefined; bits the key bits of them all. The slots from 4 get a record exactly as wide, whose
// words `more` holds as the record lays them out (key, flags, 0 a slot). The words are read
// while the records are made: they must not live in a collected record that moves.
Result<Env*> env_new_call_wide(Realm* realm, Env* parent, Value this_val, JsObj* func, uint64_t binds_this, uint64_t n,
                               uint64_t pn, const Key* keys, const uint64_t* flags, const uint64_t* more,
                               const Value* args, uint64_t argc, uint64_t bits);
inline Env* env_parent(const Env* e) { return e->parent; }
inline uint64_t env_kind(const Env* e) { return e->kind; }
inline JsObj* env_object(const Env* e) { return e->object; }
inline Value env_this(const Env* e) { return e->this_val; }
inline JsObj* env_func(const Env* e) { return e->func; }
inline uint64_t env_inline_n(const Env* e) { return e->inline_n; }
inline gc::GcMap* env_karte(const Env* e) { return e->name_map; }
inline bool env_has_this(const Env* e) { return e->has_this == 1; }
void env_set_this(Env* e, Value this_val, JsObj* func);
void env_set_func(Env* e, JsObj* func);
void env_set_object(Env* e, JsObj* object);
// One of 64 bits for a key (its high product bits: interned names are numbered densely).
inline uint64_t env_key_bit(Key k) { return uint64_t(1) << ((k * 0x9E3779B97F4A7C15ull) >> 58); }
// The slot of k in e, -1 when e has none. Inline: every name walk asks each environment it passes,
// and most of them lack the name, which key_bits mostly shows at once.
inline int64_t env_lookup(const Env* e, Key k) {
    if ((e->key_bits & env_key_bit(k)) == 0) return -1;
    const uint64_t n = e->inline_n < ENV_INLINE ? e->inline_n : ENV_INLINE;
    for (uint64_t i = 0; i < n; i++)
        if ((&e->key0)[i] == k) return int64_t(i);
    const uint64_t m = e->more_n;
    if (m == 0) return -1;
    if (e->name_map != nullptr) {
        uint64_t slot = 0;
        return gc::map_get(e->name_map, k, &slot) ? int64_t(slot) : -1;
    }
    const uint64_t* w = e->more + ENV_MORE_KEY;
    for (uint64_t i = 0; i < m; i++)
        if (w[ENV_MORE_WORDS * i] == k) return int64_t(ENV_INLINE + i);
    return -1;
}
inline int64_t env_slot_of(const Env* e, Key k) { return env_lookup(e, k); }
// Room for `slots` slots in all (inline ones included) without further growth; 0 ok, 1 out of memory.
[[nodiscard]] uint32_t env_reserve(Env* e, uint64_t slots);
// The key's existing slot, or a new one with the flags and the value undefined.
Result<int64_t> env_declare(Realm* realm, Env* e, Key k, uint64_t flags);
// env_declare for a key the caller has just looked up in e and not found.
Result<int64_t> env_declare_absent(Realm* realm, Env* e, Key k, uint64_t flags);
// Inline: every cached name access reads through these.
inline Value env_get_slot(const Env* e, uint64_t slot) {
    if (slot < ENV_INLINE) return (&e->val0)[slot];
    return slot - ENV_INLINE < e->more_n ? env_more_at(e, slot)[ENV_MORE_VAL] : 0;
}
inline void env_set_slot(Env* e, uint64_t slot, Value v) {
    if (slot < ENV_INLINE) {
        gc::set(e, &e->val0 + slot, v);
        return;
    }
    if (slot - ENV_INLINE < e->more_n) gc::set(e->more, &env_more_at(e, slot)[ENV_MORE_VAL], v);
}
inline uint64_t env_slot_flags(const Env* e, uint64_t slot) {
    if (slot < ENV_INLINE) return (&e->flags0)[slot];
    return slot - ENV_INLINE < e->more_n ? env_more_at(e, slot)[ENV_MORE_FLAGS] : 0;
}
void env_set_flags(Env* e, uint64_t slot, uint64_t flags);
// Declares n (at most ENV_INLINE) slots of a fresh environment at once: keys, flags and values
// in slot order, bits the key bits of them all. The keys are distinct.
void env_fill_inline(Env* e, uint64_t n, const Key* keys, const uint64_t* flags, const Value* vals, uint64_t bits);
// Appends n slots (value undefined) to an environment that is neither global nor mapped by name,
// keys distinct and absent from it, bits their key bits: what n calls of env_declare_absent
// would make there, with room made once. 0 ok, 1 out of memory.
[[nodiscard]] uint32_t env_append(Realm* realm, Env* e, const Key* keys, const uint64_t* flags, uint64_t n,
                                  uint64_t bits);
// env_append where env_reserve has made room for all the slots already (nothing is allocated).
void env_append_reserved(Realm* realm, Env* e, const Key* keys, const uint64_t* flags, uint64_t n, uint64_t bits);
// env_append_reserved for a call's layout: n slots with keys in order, the first pn of them
// parameters (mutable, initialised, holding args[i] while i < argc), the rest with flags[i - pn]
// and the value undefined.
void env_append_call(Realm* realm, Env* e, const Key* keys, uint64_t n, uint64_t pn, const uint64_t* flags,
                     const Value* args, uint64_t argc, uint64_t bits);
// Slots in use, inline ones included.
inline uint64_t env_slots_used(const Env* e) {
    return e->inline_n + e->more_n;
}
// The key of any slot in use, 0 for a slot number no binding has.
Key env_key_at(const Env* e, uint64_t slot);
// Whether slot s of e is in use and holds key: how a cache proves a remembered slot number.
inline bool env_holds(const Env* e, uint64_t s, Key key) {
    if (s < ENV_INLINE) return s < e->inline_n && (&e->key0)[s] == key;
    return s - ENV_INLINE < e->more_n && env_more_at(e, s)[ENV_MORE_KEY] == key;
}
// Inline slot 0, 1 or 2, else 3, unchecked: callers pass a slot below inline_n.
inline Key env_inline_key(const Env* e, uint64_t slot) {
    return slot == 0 ? e->key0 : slot == 1 ? e->key1 : slot == 2 ? e->key2 : e->key3;
}

}  // namespace val
