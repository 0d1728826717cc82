// The interpreter context and the value operations of the script engine: errors and throwing,
// the conversions, property access, equality and comparison, the operators.
//
// A script exception is never a status. The thrower sets `InterpCtx.state` to 1 and parks the
// value in the realm's completion slot; every caller tests the state word after anything that
// can run script and unwinds, treating the value it got back as a placeholder. Statuses only
// report exhausted memory (1) or a hook's own failure.
//
// Hooks. A hook slot holds a pointer to a hook record whose first word is the code address; the
// code is called with its own arguments followed by the record itself, so an installer can keep
// further data behind the first word. Every slot holds a default stub from `interp::ctx_new` on,
// so the core engine runs (and throws clear TypeErrors) with nothing installed.
//
// BigInt arithmetic lives in a library of its own; the operations here reach it through the
// table in `InterpCtx.bigint` (null until that library installs itself). Without it every
// operation that needs BigInt arithmetic throws the TypeError "BigInt not supported".
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"
#include "foundation/gc.h"
#include "js/value/val.h"

namespace parse {
struct TickHook;
}
namespace ast {
struct AstMark;
}

namespace interp {

using val::Realm;
using val::JsObj;
using val::Prop;
using val::JsStr;
using val::JsSym;
using Args = gc::GcVec;  // the argument vector of every call; null stands for an empty vector

struct InterpCtx;

// ---------------------------------------------------------------------------------------------
// Hook records

struct NativeHook;
struct ArityHook;
struct GenHook;
struct NamedHook;
struct ModuleFetchHook;
struct ModulePromiseHook;
struct StorageSetHook;
struct StorageSyncHook;
struct ProxyHook;
struct TaGetHook;
struct TaSetHook;
struct DefineDescHook;
struct CompileHook;
struct PauseHook;

// Call of a native function: (realm, NativeId, this, arguments, new.target or 0).
using NativeFn = Result<uint64_t> (*)(Realm* realm, uint64_t native_id, uint64_t this_v, Args* args,
                                      uint64_t new_target, const NativeHook* self);
struct NativeHook { NativeFn code; };
using ArityFn = uint64_t (*)(uint64_t native_id, const ArityHook* self);
struct ArityHook { ArityFn code; };
// Start of a generator, async or async-generator invocation: (realm, function, prepared environment).
using GenFn = Result<uint64_t> (*)(Realm* realm, uint64_t fn, val::Env* env, const GenHook* self);
struct GenHook { GenFn code; };
// Value of a name no environment binds; *found = 1 when the hook knows it.
using NamedFn = Result<uint64_t> (*)(Realm* realm, uint64_t key, uint8_t* found, const NamedHook* self);
struct NamedHook { NamedFn code; };
// Source text of a module: appends it to `out` and answers 1, or 0 on any failure.
using ModuleFetchFn = uint8_t (*)(uint64_t data, Realm* realm, const uint8_t* addr, uint64_t len, Buf* out,
                                  const ModuleFetchHook* self);
struct ModuleFetchHook { ModuleFetchFn code; };
using ModulePromiseFn = Result<uint64_t> (*)(Realm* realm, uint64_t value, uint8_t rejected,
                                             const ModulePromiseHook* self);
struct ModulePromiseHook { ModulePromiseFn code; };
// Web Storage write: *handled = 1 when the hook stored it; the flag is then the write's answer.
using StorageSetFn = Result<uint8_t> (*)(Realm* realm, JsObj* obj, uint64_t key, uint64_t value,
                                         uint8_t* handled, const StorageSetHook* self);
struct StorageSetHook { StorageSetFn code; };
// Web Storage refresh before reads, and the notice before a delete; only the status counts.
using StorageSyncFn = Result<uint8_t> (*)(Realm* realm, JsObj* obj, const StorageSyncHook* self);
struct StorageSyncHook { StorageSyncFn code; };
// A property descriptor record: which fields it names (PD_*), their attribute bits (val::ATTR_*,
// the accessor bit set exactly for an accessor descriptor), the value or getter, the setter. A bit
// of writable, enumerable or configurable is true only when the field is named.
struct PropDesc {
    uint64_t has;
    uint64_t attrs;
    uint64_t value;
    uint64_t setter;
};
// Presence bits of PropDesc.has.
constexpr uint64_t PD_VALUE = 0x1;
constexpr uint64_t PD_WRITABLE = 0x2;
constexpr uint64_t PD_GET = 0x4;
constexpr uint64_t PD_SET = 0x8;
constexpr uint64_t PD_ENUMERABLE = 0x10;
constexpr uint64_t PD_CONFIGURABLE = 0x20;
constexpr uint64_t PD_FULL_DATA = 0x33;
constexpr uint64_t PD_FULL_ACCESSOR = 0x3C;
// Proxy internal methods (operation codes below); boolean answers go to *out (non-zero = true).
// PROXY_OWN_REC and PROXY_DEFINE_REC take the address of a PropDesc in the value word.
using ProxyFn = Result<uint64_t> (*)(Realm* realm, uint32_t op, JsObj* proxy, uint64_t key, uint64_t value,
                                     uint64_t receiver, Args* args, uint64_t* out, const ProxyHook* self);
struct ProxyHook { ProxyFn code; };
// Typed-array element read: the element (undefined outside); *handled = 1 when the index was inside.
using TaGetFn = Result<uint64_t> (*)(Realm* realm, JsObj* ta, uint64_t index, uint8_t* handled,
                                     const TaGetHook* self);
struct TaGetHook { TaGetFn code; };
using TaSetFn = Result<uint8_t> (*)(Realm* realm, JsObj* ta, uint64_t index, uint64_t value,
                                    const TaSetHook* self);
struct TaSetHook { TaSetFn code; };
// Definition from a descriptor object as Object.defineProperty takes it: (realm, object, key,
// descriptor object, throw flag); with the flag 0 a refused definition answers false. rec takes
// a descriptor record instead.
using DefineDescFn = Result<uint8_t> (*)(Realm* realm, JsObj* obj, uint64_t key, uint64_t desc,
                                         uint8_t throw_flag, const DefineDescHook* self);
using DefineRecFn = Result<uint8_t> (*)(Realm* realm, JsObj* obj, uint64_t key, const PropDesc* desc,
                                        uint8_t throw_flag, const DefineDescHook* self);
struct DefineDescHook {
    DefineDescFn code;
    DefineRecFn rec;
};
// Parse source text (UTF-8) into the machine's syntax tree: the root node, COMPILE_FAILED for a
// syntax error, or COMPILE_NO_MEMORY when the store could not take the text's nodes.
// Modes: 0 eval and event-handler attributes, 1 the Function constructor.
using CompileFn = uint32_t (*)(uint64_t data, const uint8_t* src, uint64_t len, uint32_t mode,
                               const CompileHook* self);
struct CompileHook { CompileFn code; };
constexpr uint32_t COMPILE_FAILED = 0xFFFFFFFFu;
constexpr uint32_t COMPILE_NO_MEMORY = 0xFFFFFFFEu;
// The pause callback: (pause data, a one-word record holding the code address).
using PauseFn = void (*)(uint64_t data, const PauseHook* self);
struct PauseHook { PauseFn code; };

// Proxy operation codes.
constexpr uint32_t PROXY_GET = 0;
constexpr uint32_t PROXY_SET = 1;
constexpr uint32_t PROXY_HAS = 2;
constexpr uint32_t PROXY_DELETE = 3;
constexpr uint32_t PROXY_GET_OWN_DESC = 4;
constexpr uint32_t PROXY_DEFINE = 5;
constexpr uint32_t PROXY_OWN_KEYS = 6;
constexpr uint32_t PROXY_GET_PROTO = 7;
constexpr uint32_t PROXY_SET_PROTO = 8;
constexpr uint32_t PROXY_IS_EXTENSIBLE = 9;
constexpr uint32_t PROXY_PREVENT_EXT = 10;
constexpr uint32_t PROXY_APPLY = 11;
constexpr uint32_t PROXY_CONSTRUCT = 12;
// [[GetOwnProperty]] into the record (*out = 1 when found) and [[DefineOwnProperty]] from it.
constexpr uint32_t PROXY_OWN_REC = 13;
constexpr uint32_t PROXY_DEFINE_REC = 14;

// The BigInt arithmetic, installed by the BigInt library. Every maker answers a new normalised
// BigInt (no leading zero limbs; zero is never negative) or status 1.
struct BigIntOps {
    Result<uint64_t> (*bi_add)(Realm* realm, uint64_t a, uint64_t b);
    Result<uint64_t> (*bi_mul)(Realm* realm, uint64_t a, uint64_t b);
    Result<uint64_t> (*bi_neg)(Realm* realm, uint64_t a);
    Result<uint64_t> (*bi_not)(Realm* realm, uint64_t a);
    Result<uint64_t> (*bi_div)(Realm* realm, uint64_t a, uint64_t b);  // b != 0; truncates
    Result<uint64_t> (*bi_rem)(Realm* realm, uint64_t a, uint64_t b);  // b != 0; sign of a
    Result<uint64_t> (*bi_pow)(Realm* realm, uint64_t base, uint64_t exponent);  // exponent >= 0
    Result<uint64_t> (*bi_and)(Realm* realm, uint64_t a, uint64_t b);
    Result<uint64_t> (*bi_or)(Realm* realm, uint64_t a, uint64_t b);
    Result<uint64_t> (*bi_xor)(Realm* realm, uint64_t a, uint64_t b);
    // count <= 1,000,000; left = 1 shifts left, 0 arithmetically right.
    Result<uint64_t> (*bi_shl)(Realm* realm, uint64_t a, uint64_t count, uint8_t left);
    double (*bi_to_f64)(uint64_t a);
    Result<uint64_t> (*bi_from_u64)(Realm* realm, uint64_t magnitude, uint8_t negative);
    int32_t (*bi_cmp)(uint64_t a, uint64_t b);                   // -1, 0, 1
    int32_t (*mag_cmp)(const gc::GcVec* a, const gc::GcVec* b);  // magnitudes: -1, 0, 1
    // -1, 0, 1 (a below, equal to, above d), 2 when d is NaN.
    Result<int32_t> (*bi_cmp_f64)(Realm* realm, uint64_t a, double d);
    // The BigInt a text denotes, or the zero word when it is no BigInt literal.
    Result<uint64_t> (*bi_parse)(Realm* realm, uint64_t str);
    Result<uint64_t> (*bi_to_string)(Realm* realm, uint64_t a, uint32_t radix);
    // BigInt.asIntN and BigInt.asUintN: a modulo 2^bits, read as signed or as unsigned.
    Result<uint64_t> (*bi_as_int_n)(Realm* realm, uint64_t bits, uint64_t a);
    Result<uint64_t> (*bi_as_uint_n)(Realm* realm, uint64_t bits, uint64_t a);
    // The integer part of a finite double.
    Result<uint64_t> (*bi_from_f64)(Realm* realm, double d);
};

// ---------------------------------------------------------------------------------------------
// The interpreter context

// Completion state codes of InterpCtx.state.
constexpr uint32_t ST_NORMAL = 0;
constexpr uint32_t ST_THROW = 1;
constexpr uint32_t ST_RETURN = 2;
constexpr uint32_t ST_BREAK = 3;
constexpr uint32_t ST_CONTINUE = 4;
constexpr uint32_t ST_OPT_CUT = 5;  // an optional chain met null or undefined

// Budget stop reasons.
constexpr uint32_t BUDGET_NOT_STOPPED = 0;
constexpr uint32_t BUDGET_STEPS = 1;
constexpr uint32_t BUDGET_DEADLINE = 2;
constexpr uint32_t BUDGET_STOP_REQUEST = 3;

constexpr uint32_t DEPTH_LIMIT_DEFAULT = 4000;
constexpr uint64_t CLOCK_EVERY = 4096;        // budget steps between clock reads
constexpr uint64_t CLOCK_EVERY_PAUSED = 256;  // ... while a pause time is set
constexpr uint64_t COUNTDOWN_IDLE = uint64_t(1) << 62;  // the countdown while nothing is due
constexpr uint64_t STACK_RESERVE = 262144;    // native stack kept free below the deepest frame
constexpr uint64_t STACK_FALLBACK = 1048576;  // usable stack when it cannot be measured
constexpr uint64_t STACK_WANT = 67108864;     // soft stack limit asked for
// Dead native stack that a budget step clears below itself after a collection (stapel_reste_leeren):
// frames built there later (generated code's, whose temporaries are not set at entry) would
// otherwise hold its stale words, which the collector's stack scan takes as references.
constexpr uint64_t STACK_CLEAR = 65536;
constexpr uint64_t STACK_UNLIMITED_USE = 6291456;
constexpr uint32_t NATIVE_HOST_FIRST = 30000;  // NativeIds of the host's own natives start here
constexpr uint64_t COUNTERS = 17;
constexpr uint64_t COUNTER_BINS = 64;

struct InterpCtx {
    uint32_t state;
    uint32_t label;  // label name id + 1 of a pending break or continue; 0 = none
    uint32_t depth;
    uint32_t depth_limit;
    uint64_t stack_top;   // native stack address of the first check; 0 = not yet recorded
    uint64_t stack_size;  // usable native stack in bytes; 0 = not yet measured
    // For generated code's native-stack check: the complement of the lowest address a frame may
    // reach (stack_top - stack_size + STACK_RESERVE) once both are known, else 0 (every such
    // check then fails over to the executor). Kept by stapel_kante.
    uint64_t stack_edge_not;
    // The same edge as it is (all ones while unknown): a frame at or below it fails the check.
    uint64_t stack_edge;
    const NativeHook* native_hook;
    const ArityHook* arity_hook;
    const GenHook* gen_hook;
    const NativeHook* host_native_hook;
    void* susp_table;
    void* host;
    const NamedHook* named_hook;
    const ModuleFetchHook* module_fetch_hook;
    uint64_t module_fetch_data;
    const ModulePromiseHook* module_promise_hook;
    uint8_t module_promise_set;
    const StorageSetHook* storage_set_hook;
    const StorageSyncHook* storage_sync_hook;
    const StorageSyncHook* storage_dirty_hook;
    const ProxyHook* proxy_hook;
    const TaGetHook* ta_get_hook;
    const TaSetHook* ta_set_hook;
    const DefineDescHook* define_desc_hook;
    uint64_t current_native;
    const CompileHook* compile_hook;
    uint64_t compile_data;  // 0 = no compiler available
    uint32_t line;
    uint32_t throw_line;
    uint32_t first_throw_line;
    uint64_t throw_count;
    uint32_t throw_lines[8];
    // Steps until the budget's slow path is due: a stop, the end of the budget, a clock read, or
    // while nothing is armed the refill. Every step decrements it and the one reaching 0 takes
    // budget_take. steps_left and tick lag behind by countdown_set - countdown plain counts,
    // which budget_sync folds in; whatever changes the budget's mode syncs first and recounts after.
    uint64_t countdown;
    uint64_t countdown_set;  // countdown as last set
    uint64_t steps_left;
    uint8_t armed;
    uint64_t deadline_us;  // 0 = none
    uint32_t tick;
    uint8_t budget_hit;
    // (In the padding behind budget_hit, so that no field generated code reads moves.)
    // Whether the latest throw's line is still to be found (THROW_UNPLACED), and whether that
    // throw set first_throw_line (THROW_FIRST). The bytecode tier keeps no `line`: the first of
    // its frames to meet such a throw sets the line from the instruction's node (throw_place),
    // and a body the tree evaluator ran clears the mark, `line` being right there.
    uint8_t throw_unplaced;
    PauseFn pause_hook;  // the code itself; 0 = none
    uint64_t pause_data;
    uint64_t pause_at_us;  // 0 = no pauses
    uint64_t pause_count;
    uint8_t stop;
    uint32_t budget_reason;
    uint64_t budget_error;  // the prebuilt budget RangeError
    uint64_t node_count;
    uint64_t call_count;
    uint64_t proto_slot;  // table slot where [[Construct]] last found a prototype: a hint, checked by key
    void* bc;
    uint8_t bc_on;
    uint64_t iter_epoch;
    uint64_t iter_proto;
    uint64_t iter_proto_ver;
    Prop* iter_prop;
    uint64_t iter_fn;
    const BigIntOps* bigint;  // null until the BigInt library installs itself
    // Set by a suspended body for the one class evaluation it starts next, whose heritage and
    // computed keys it has evaluated already (they may hold a yield or an await): the heritage
    // value (0: evaluate it here) and the keys of the computed members in source order.
    uint64_t class_heritage_feed;
    gc::GcVec* class_key_feed;
    // Scripts the eval built-in is running, nested: their loops and functions must run longer
    // before the JIT translates them, as such text mostly runs once.
    uint32_t eval_depth;
    // The dead stack budget_take clears (stapel_reste_leeren): the collection count it was last
    // cleared after, and the highest address cleared since.
    uint64_t stack_cleared;
    uint64_t stack_cleared_hi;
    // The eval built-in's last text as UTF-8, its block kept for the next text (ctx_drop
    // releases it).
    Buf eval_text;
    // instanceof's last target: its "prototype" entry while the target keeps its shape version
    // and no collection has run (the stamp is the collection count + 1). Plain words, not roots.
    const JsObj* instance_target;
    uint64_t instance_stamp;
    const Prop* instance_prop;
    uint32_t instance_ver;
    // RangeErrors made at the depth or native-stack bound since the context was made. Each tier
    // reaches that bound at its own depth, so a run that made one is not comparable between tiers.
    uint32_t stack_trips;
};

// The context lives outside the collected heap (in its script machine's record), so ctx_new
// makes its reference words (budget_error, current_native, iter_proto, iter_prop, iter_fn)
// roots of the heap; status 1 when that fails. The context must not move afterwards;
// ctx_drop takes the roots away again before its memory is given back.
Result<InterpCtx*> ctx_new(InterpCtx* mem);
void ctx_drop(InterpCtx& c);
void ctx_init(InterpCtx& c);
InterpCtx* ctx_of(Realm* realm);
void ctx_set_max_depth(Realm* realm, uint32_t limit);
void ctx_set_stapel(Realm* realm, uint64_t size);
void ctx_stapel_setzen(Realm* realm, uint64_t top, uint64_t size);
void ctx_stapel_hole(Realm* realm, uint64_t* top, uint64_t* size);
void ctx_set_host(Realm* realm, void* host);
void* ctx_host(Realm* realm);
void ctx_set_named(Realm* realm, const NamedHook* hook);
void ctx_set_storage(Realm* realm, const StorageSetHook* set, const StorageSyncHook* sync,
                     const StorageSyncHook* dirty);
void ctx_set_pause(Realm* realm, PauseFn code, uint64_t data);
void ctx_pause_bis(Realm* realm, uint64_t time_us);
uint64_t ctx_pausen(Realm* realm);
// A stop (flag 1) ends the run at its next step; called on the script's own thread (a native, a
// pause callback), as every change of the budget is.
void ctx_abbruch(Realm* realm, uint8_t flag);
uint32_t ctx_budget_grund(Realm* realm);
uint8_t ctx_budget_hit(Realm* realm);
uint64_t ctx_budget_left(Realm* realm);
uint32_t ctx_line(Realm* realm);
uint32_t ctx_throw_line(Realm* realm);
uint32_t ctx_first_line(Realm* realm);
void ctx_first_line_clear(Realm* realm);
uint64_t ctx_throws(Realm* realm);
uint32_t ctx_throw_at(Realm* realm, uint64_t i);
void ctx_throws_clear(Realm* realm);
uint64_t ctx_nodes(Realm* realm);
uint64_t ctx_calls(Realm* realm);
uint64_t current_native(Realm* realm);
uint64_t native_arity(Realm* realm, uint64_t native_id);
Result<uint8_t> storage_sync(Realm* realm, JsObj* obj);
Result<uint64_t> proxy_hook(Realm* realm, uint32_t op, JsObj* proxy, uint64_t key, uint64_t value,
                            uint64_t receiver, Args* args, uint64_t* out);
inline int has_proxy_hook() { return 1; }
// Installs (or with null removes) the BigInt library's table.
void ctx_set_bigint(Realm* realm, const BigIntOps* ops);

// Budget and pauses.
Result<uint8_t> ctx_arm_budget(Realm* realm, uint64_t steps, uint64_t ms);
// The step whose decrement took the countdown to 0: 1 continue, 0 stop (state word then 1).
int budget_take(Realm* realm, InterpCtx& c);
void budget_sync(InterpCtx& c);
void budget_recount(InterpCtx& c);
void ctx_disarm_budget(Realm* realm);
int budget_stop(Realm* realm, InterpCtx& c);
uint64_t budget_now_us();
void interp_free_pause(uint8_t allow);
void pause_ruf(PauseFn code, uint64_t data);
void parse_tick_arm(Realm* realm);
void parse_tick_disarm();
void* parse_tick_code();
// The parser's tick closure: (data word = the context, the closure record).
void parse_tick(uint64_t ctx_word, const parse::TickHook* self);
// The per-step check of loops and calls: one decrement unless something is due.
[[gnu::always_inline]] inline int step(Realm* realm, InterpCtx& c) {
    if (--c.countdown != 0) [[likely]] return 1;
    return budget_take(realm, c);
}

// Recomputes stack_edge_not and stack_edge after stack_top or stack_size changed.
inline void stapel_kante(InterpCtx& c) {
    c.stack_edge_not = c.stack_top != 0 && c.stack_size != 0 && c.stack_top >= c.stack_size
                           ? ~(c.stack_top - c.stack_size + STACK_RESERVE)
                           : 0;
    c.stack_edge = ~c.stack_edge_not;
}

// Native-stack check: 1 when less than STACK_RESERVE is left below the caller's frame. Taken on
// every node, so the measured case is one comparison inline; the rest (first measurement, the
// stack's own size) is stapel_knapp_messen.
int stapel_knapp_messen(InterpCtx& c);
// The inline comparison alone: true when the stack is measured and more than STACK_RESERVE is
// left; false also when only the measurement could tell.
[[gnu::always_inline]] inline bool stapel_frei(const InterpCtx& c) {
    const uint64_t pos = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    return c.stack_size != 0 && pos <= c.stack_top && c.stack_top - pos + STACK_RESERVE < c.stack_size;
}
inline int stapel_knapp(InterpCtx& c) {
    if (stapel_frei(c)) return 0;
    return stapel_knapp_messen(c);
}
uint64_t stapel_platz_echt(uint64_t top);
uint64_t stapel_aus_maps();
void stapel_gross_machen();

// Counting switch and counters (nothing in the interpreter writes the counters).
void zaehl_an(uint8_t flag);
uint8_t zaehl_ist_an();
uint64_t zaehl_lesen(uint64_t i);
uint64_t zaehl_bin_lesen(uint64_t i, uint64_t which);

// Object operations of built-ins and the interpreter.
Result<gc::GcVec*> own_string_keys_v(Realm* realm, JsObj* obj);  // raw vector of key words
Result<uint8_t> own_enumerable_v(Realm* realm, JsObj* obj, uint64_t key);
int is_constructor(uint64_t v);

// Default stubs of the hook slots, and their records (ctx_new installs these).
Result<uint64_t> native_stub(Realm* realm, uint64_t native_id, uint64_t this_v, Args* args, uint64_t new_target,
                             const NativeHook* self);
uint64_t arity_stub(uint64_t native_id, const ArityHook* self);
Result<uint64_t> gen_stub(Realm* realm, uint64_t fn, val::Env* env, const GenHook* self);
Result<uint64_t> named_stub(Realm* realm, uint64_t key, uint8_t* found, const NamedHook* self);
uint8_t modul_holer_stub(uint64_t data, Realm* realm, const uint8_t* addr, uint64_t len, Buf* out,
                         const ModuleFetchHook* self);
Result<uint64_t> modul_versprechen_stub(Realm* realm, uint64_t value, uint8_t rejected,
                                        const ModulePromiseHook* self);
Result<uint8_t> storage_set_stub(Realm* realm, JsObj* obj, uint64_t key, uint64_t value, uint8_t* handled,
                                 const StorageSetHook* self);
Result<uint8_t> storage_sync_stub(Realm* realm, JsObj* obj, const StorageSyncHook* self);
Result<uint64_t> proxy_stub(Realm* realm, uint32_t op, JsObj* proxy, uint64_t key, uint64_t value,
                            uint64_t receiver, Args* args, uint64_t* out, const ProxyHook* self);
Result<uint64_t> ta_get_stub(Realm* realm, JsObj* ta, uint64_t index, uint8_t* handled, const TaGetHook* self);
Result<uint8_t> ta_set_stub(Realm* realm, JsObj* ta, uint64_t index, uint64_t value, const TaSetHook* self);
Result<uint8_t> define_desc_stub(Realm* realm, JsObj* obj, uint64_t key, uint64_t desc, uint8_t throw_flag,
                                 const DefineDescHook* self);
Result<uint8_t> define_rec_stub(Realm* realm, JsObj* obj, uint64_t key, const PropDesc* desc, uint8_t throw_flag,
                                const DefineDescHook* self);
uint32_t compile_stub(uint64_t data, const uint8_t* src, uint64_t len, uint32_t mode, const CompileHook* self);
extern const NativeHook native_stub_rec;
extern const ArityHook arity_stub_rec;
extern const GenHook gen_stub_rec;
extern const NamedHook named_stub_rec;
extern const ModuleFetchHook modul_holer_stub_rec;
extern const ModulePromiseHook modul_versprechen_stub_rec;
extern const StorageSetHook storage_set_stub_rec;
extern const StorageSyncHook storage_sync_stub_rec;
extern const ProxyHook proxy_stub_rec;
extern const TaGetHook ta_get_stub_rec;
extern const TaSetHook ta_set_stub_rec;
extern const DefineDescHook define_desc_stub_rec;
extern const CompileHook compile_stub_rec;

// ---------------------------------------------------------------------------------------------
// Errors and throwing

// Error kinds.
constexpr uint32_t ERR_TYPE = 0;
constexpr uint32_t ERR_RANGE = 1;
constexpr uint32_t ERR_SYNTAX = 2;
constexpr uint32_t ERR_REFERENCE = 3;
constexpr uint32_t ERR_EVAL = 4;
constexpr uint32_t ERR_URI = 5;
constexpr uint32_t ERR_PLAIN = 6;  // any kind above 5 makes a plain Error

uint64_t throw_value(Realm* realm, uint64_t value);
constexpr uint8_t THROW_UNPLACED = 1;
constexpr uint8_t THROW_FIRST = 2;
// Gives the latest throw, while its line is still to be found, the line given (0 leaves it as
// it is); either way the throw is placed from then on.
void throw_place(Realm* realm, uint32_t line);
// The TypeError of a call whose callee is not callable: the callee's text of the call node (an
// identifier, a member's name, else "expression") and " is not a function", at the node's line.
Result<uint64_t> throw_not_callable(Realm* realm, uint32_t call_node);
Result<uint64_t> make_error(Realm* realm, uint32_t kind, const char* msg, uint64_t count);
Result<uint64_t> make_error_str(Realm* realm, uint32_t kind, uint64_t msg_str);
Result<uint64_t> throw_error(Realm* realm, uint32_t kind, const char* msg, uint64_t count);
Result<uint64_t> throw_type_here(Realm* realm, const char* msg, uint64_t count);
Result<uint64_t> throw_type_key(Realm* realm, const char* prefix, uint64_t prefix_count, uint64_t key,
                                const char* suffix, uint64_t suffix_count);
Result<uint64_t> throw_getter_only(Realm* realm, uint64_t key);
Result<uint64_t> throw_read_only(Realm* realm, uint64_t key);
void ro_diag(Realm* realm, JsObj* holder, uint64_t receiver);
void ro_diag_keys(Realm* realm, Buf& b, JsObj* obj);
void wurf_spur_zeigen(Realm* realm, uint32_t line, uint64_t value);
void wurf_spur_setzen(uint64_t count);
int wurf_spur_an();
Result<uint64_t> error_message(Realm* realm, uint64_t value);
// 1 when the realm's context has a completion pending (a throw, mostly): callers unwind.
inline int abrupt(const Realm* realm) { return realm->ctx->state != ST_NORMAL; }

// ---------------------------------------------------------------------------------------------
// Conversions

constexpr uint32_t HINT_STRING = 1;
constexpr uint32_t HINT_NUMBER = 2;
constexpr uint32_t HINT_DEFAULT = 0;

bool to_boolean(Realm* realm, uint64_t v);
Result<uint64_t> to_primitive(Realm* realm, uint64_t v, uint32_t hint);
Result<uint64_t> ordinary_to_primitive(Realm* realm, JsObj* obj, uint32_t hint);
Result<uint64_t> to_number(Realm* realm, uint64_t v);  // the value is the f64's bits
Result<uint64_t> string_to_number(Realm* realm, uint64_t str);
uint32_t digit_value(uint32_t unit);
bool is_space_unit(uint32_t unit);
Result<uint64_t> number_to_string(Realm* realm, double x);
Result<uint64_t> to_numeric_string(Realm* realm, double x);
Result<uint64_t> to_string(Realm* realm, uint64_t v);
Result<uint64_t> to_object(Realm* realm, uint64_t v);
Result<uint64_t> to_property_key(Realm* realm, uint64_t v);
Result<uint64_t> to_integer(Realm* realm, uint64_t v);  // f64 bits
Result<uint64_t> to_length(Realm* realm, uint64_t v);
// ECMA-262 ToIndex: undefined gives 0; a negative or an integer above 2^53 - 1 throws the
// RangeError "Invalid index" (placeholder 0).
Result<uint64_t> to_index(Realm* realm, uint64_t v);
inline double max_safe_f64() { return 9007199254740991.0; }
int32_t f64_to_int32(double x);
Result<int32_t> to_int32(Realm* realm, uint64_t v);
Result<uint32_t> to_uint32(Realm* realm, uint64_t v);

// ---------------------------------------------------------------------------------------------
// Property access

// Attribute bits and the dense element limit are val's (val::ATTR_*, val::DENSE_LIMIT).

[[nodiscard]] uint32_t define_value(Realm* realm, JsObj* obj, uint64_t key, uint64_t value, uint64_t attrs);
[[nodiscard]] uint32_t define_accessor(Realm* realm, JsObj* obj, uint64_t key, uint64_t getter, uint64_t setter,
                                       uint64_t attrs);
[[nodiscard]] uint32_t define_own(Realm* realm, JsObj* obj, uint64_t key, Prop* prop);
Result<uint64_t> array_index_get(Realm* realm, JsObj* obj, uint64_t key, uint8_t* found);
Result<uint64_t> get_prop(Realm* realm, uint64_t obj, uint64_t key);
Result<uint64_t> get_prop_v(Realm* realm, uint64_t v, uint64_t key, uint64_t receiver);
Result<uint8_t> has_prop(Realm* realm, uint64_t v, uint64_t key);
Result<uint8_t> set_prop(Realm* realm, uint64_t obj, uint64_t key, uint64_t value, uint8_t throw_flag);
// An element write to a plain array that needs no keyed path (an own element, or a hole or an
// append no object of the chain can hold): 1 when done, 0 when the caller takes the keyed path.
Result<uint8_t> array_write(Realm* realm, JsObj* a, uint64_t index, uint64_t value);
// Records in Realm.index_free whether Array.prototype and Object.prototype hold no index key (and
// guards both when they do not); the answer is that finding.
bool array_chain_index_check(Realm* realm);
// True when no object on a's prototype chain can hold an index: a's prototype is Array.prototype,
// it and Object.prototype above it were found without index keys at the present index epoch, and
// neither has elements. A hole or an append of a then needs no walk of the chain.
inline bool array_chain_index_free(Realm* realm, const JsObj* a) {
    const uint64_t want = val::g_index_epoch << 1 | 1;
    if (realm->index_free != want && (realm->index_free == want - 1 || !array_chain_index_check(realm))) return false;
    const JsObj* ap = a->proto;
    return ap == val::realm_proto(realm, val::PROTO_ARRAY) && val::elems_len(ap) == 0 &&
           val::elems_len(ap->proto) == 0;
}
// array_chain_index_free while its memo is current, with no call to renew it: false when the memo
// is out of date (the caller's general path then asks again), so that a caller's fast case makes
// no call and needs no frame.
inline bool array_chain_index_free_known(const Realm* realm, const JsObj* a) {
    const JsObj* ap = a->proto;
    return realm->index_free == (val::g_index_epoch << 1 | 1) && ap == val::realm_proto(realm, val::PROTO_ARRAY) &&
           val::elems_len(ap) == 0 && val::elems_len(ap->proto) == 0;
}
// Array.prototype.splice(start, deleteCount, ...items) on a plain dense array (extensible, no
// own keys, every index below its length stored), both counts small integers, a tail shorter than
// SPLICE_QUICK_MOVES and no prototype able to hold an index: the elements move as the
// element-by-element algorithm leaves them and the answer is the removed run's new array. 0 with
// nothing changed for anything else (a hole in the removed run, no memory): the general path's.
constexpr uint64_t SPLICE_QUICK_MOVES = 4096;
uint64_t array_splice_quick(Realm* realm, uint64_t this_v, const uint64_t* args, uint64_t argc);
// Whether a read of index i of an array without an element there answers undefined with no key
// made: the index's key was never interned (so no property map holds it) and the chain is of
// ordinary objects and arrays without an element there.
bool array_hole_undefined(Realm* realm, const JsObj* a, uint64_t i);
Result<uint8_t> set_prop_v(Realm* realm, uint64_t base, uint64_t key, uint64_t value, uint64_t receiver,
                           uint8_t throw_flag);
Result<uint8_t> set_on_receiver(Realm* realm, uint64_t receiver, uint64_t key, uint64_t value, uint8_t throw_flag);
Result<uint8_t> set_own(Realm* realm, JsObj* obj, uint64_t key, uint64_t value, uint8_t throw_flag);
Result<uint64_t> value_descriptor(Realm* realm, uint64_t value, uint8_t fresh);
Result<uint8_t> delete_prop(Realm* realm, uint64_t v, uint64_t key, uint8_t throw_flag);
Result<Args*> args_new(Realm* realm);
inline uint64_t args_count(const Args* a) { return gc::vec_len(a); }
// Argument i, undefined past the end: inline, as every built-in reads its arguments through it.
inline uint64_t args_at(const Realm* realm, const Args* a, uint64_t i) {
    return i < gc::vec_len(a) ? a->data[a->head + i] : val::realm_undefined(realm);
}

// ---------------------------------------------------------------------------------------------
// Equality, comparison, addition, typeof

bool strict_equals(Realm* realm, uint64_t a, uint64_t b);
bool same_value(Realm* realm, uint64_t a, uint64_t b);
bool same_value_zero(Realm* realm, uint64_t a, uint64_t b);
Result<uint8_t> loose_equals(Realm* realm, uint64_t x, uint64_t y);
// x < y: 1 true, 0 false, -1 undefined (NaN, an unparsable BigInt text, or a throw).
Result<int32_t> compare_values(Realm* realm, uint64_t x, uint64_t y, uint8_t left_first);
Result<int32_t> compare_bigint(Realm* realm, uint64_t px, uint64_t py);
Result<uint64_t> add_values(Realm* realm, uint64_t a, uint64_t b);
// left + right (neither null) as a string value, or the RangeError "Invalid string length" thrown when the result would
// pass val::STR_MAX_LEN: a script's text past the limit is its own error, not the engine's lack of memory.
Result<uint64_t> concat_or_throw(Realm* realm, JsStr* left, JsStr* right);
Result<uint64_t> js_typeof(Realm* realm, uint64_t v);
// typeof's answer for v, as the index of the realm's shared text that spells it.
inline uint32_t typeof_text(uint64_t v) {
    switch (val::val_tag(v)) {
        case val::TAG_NULL: return val::STR_TEXT_OBJECT;
        case val::TAG_BOOL: return val::STR_TEXT_BOOLEAN;
        case val::TAG_NUMBER: return val::STR_TEXT_NUMBER;
        case val::TAG_BIGINT: return val::STR_TEXT_BIGINT;
        case val::TAG_STRING: return val::STR_TEXT_STRING;
        case val::TAG_SYMBOL: return val::STR_TEXT_SYMBOL;
        case val::TAG_OBJECT: return val::is_callable(v) ? val::STR_TEXT_FUNCTION : val::STR_TEXT_OBJECT;
        default: return val::STR_TEXT_UNDEFINED;
    }
}
bool is_array(uint64_t v);

// ---------------------------------------------------------------------------------------------
// Operators

// Operator codes (the lexer's punctuator codes, and the two keyword operators).
constexpr uint32_t OP_LT = 11;
constexpr uint32_t OP_GT = 12;
constexpr uint32_t OP_LE = 13;
constexpr uint32_t OP_GE = 14;
constexpr uint32_t OP_EQ = 15;
constexpr uint32_t OP_NE = 16;
constexpr uint32_t OP_SEQ = 17;
constexpr uint32_t OP_SNE = 18;
constexpr uint32_t OP_ADD = 19;
constexpr uint32_t OP_SUB = 20;
constexpr uint32_t OP_MUL = 21;
constexpr uint32_t OP_MOD = 22;
constexpr uint32_t OP_POW = 23;
constexpr uint32_t OP_INC = 24;
constexpr uint32_t OP_DEC = 25;
constexpr uint32_t OP_SHL = 26;
constexpr uint32_t OP_SAR = 27;
constexpr uint32_t OP_SHR = 28;
constexpr uint32_t OP_AND = 29;
constexpr uint32_t OP_OR = 30;
constexpr uint32_t OP_XOR = 31;
constexpr uint32_t OP_DIV = 55;
constexpr uint32_t OP_IN = 200;
constexpr uint32_t OP_INSTANCEOF = 201;
// Unary codes.
constexpr uint32_t UOP_NEG = 1;
constexpr uint32_t UOP_PLUS = 2;
constexpr uint32_t UOP_NOT = 3;
constexpr uint32_t UOP_BITNOT = 4;
constexpr uint32_t UOP_TYPEOF = 5;
constexpr uint32_t UOP_VOID = 6;
constexpr uint32_t UOP_DELETE = 7;

Result<uint64_t> binary_op(Realm* realm, uint32_t op, uint64_t left, uint64_t right);
// The operator nodes of the tree evaluator: Binary, Unary and Update (kept in a file of their
// own, interp_eval_ops.cpp, as they need the evaluator and name resolution declared below).
Result<uint64_t> eval_binary(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_unary(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_update(Realm* realm, uint32_t node, val::Env* env);
// The numeric step of ++ and --: ToNumeric of the old value into *before, the new value answered.
Result<uint64_t> update_step(Realm* realm, uint64_t old_value, bool inc, uint64_t* before);
// Unary operators on an evaluated operand (not typeof of a name and not delete, which need the node).
Result<uint64_t> unary_op(Realm* realm, uint32_t op, uint64_t v);
uint64_t smi_add_schnell(uint64_t l, uint64_t r);
uint64_t smi_sub_schnell(uint64_t l, uint64_t r);
uint64_t smi_mul_schnell(uint64_t l, uint64_t r);
uint64_t smi_bit_schnell(uint32_t op, uint64_t l, uint64_t r);
// A bitwise or shift operator on ToInt32 x and ToUint32 y as a small integer; 0 for any other op.
// The shift count keeps its low five bits.
inline uint64_t int32_bit_op(uint32_t op, int32_t x, uint32_t y) {
    switch (op) {
        case OP_AND: return val::smi_new(x & int32_t(y));
        case OP_OR: return val::smi_new(x | int32_t(y));
        case OP_XOR: return val::smi_new(x ^ int32_t(y));
        case OP_SHL: return val::smi_new(int32_t(uint32_t(x) << (y & 31)));
        case OP_SAR: return val::smi_new(x >> (y & 31));
        case OP_SHR: return val::smi_new(int64_t(uint32_t(x) >> (y & 31)));
        default: return 0;
    }
}

// ToNumeric (ECMA-262 §7.1.3): a BigInt stays, anything else becomes a number.
Result<uint64_t> to_numeric(Realm* realm, uint64_t v);
Result<uint64_t> bigint_binary(Realm* realm, uint32_t op, uint64_t left, uint64_t right);
Result<uint64_t> bigint_mix_error(Realm* realm);
Result<uint64_t> bigint_missing(Realm* realm);  // throws "BigInt not supported"
double js_pow(double x, double y);
Result<uint64_t> instance_of(Realm* realm, uint64_t value, uint64_t target);
// instanceof decided without a property read or a call, where none could run script: a function
// target (not bound, no own Symbol.hasInstance) right on Function.prototype with its built-in
// Symbol.hasInstance, an own data "prototype" holding an object, and no proxy on the value's
// chain. 1 or 0 the answer; -1 leaves it to instance_of.
int instance_of_quick(const Realm* realm, uint64_t value, uint64_t target);
Result<uint64_t> instance_of_ordinary(Realm* realm, uint64_t value, uint64_t ctor);
Result<uint64_t> proto_of(Realm* realm, JsObj* obj);

// ---------------------------------------------------------------------------------------------
// Calls, name resolution and the evaluator (defined with the interpreter proper)

Result<uint64_t> call_function(Realm* realm, uint64_t callee, uint64_t this_v, Args* args);
// The value of a syntax-tree node.
Result<uint64_t> eval_node(Realm* realm, uint32_t node, val::Env* env);
// The environment holding the name (null when none); *slot is its slot, or -1 when the name is a
// property of that environment's binding object, which is then stored in *obj.
Result<val::Env*> resolve_name(Realm* realm, val::Env* env, uint64_t key, int64_t* slot, JsObj** obj);
// The binding object of the with scope a name resolves to, or null when it resolves elsewhere,
// so that a read-modify-write goes through one reference (ECMA-262 §13.15.2): the write then
// lands on that object even when the read removed the property.
Result<JsObj*> with_holder(Realm* realm, val::Env* env, uint64_t key);
// Writes value to a name resolve_name found (where null: unresolvable), without resolving it again.
Result<uint8_t> assign_resolved(Realm* realm, val::Env* where, int64_t slot, JsObj* holder, uint64_t key,
                                uint64_t value, uint8_t strict);
// Whether a with scope lies on env's chain, so that resolving a name can run script.
bool in_with_scope(val::Env* env);
// Reads key of a with scope's binding object; undefined, or in strict code the ReferenceError, when
// the property went away meanwhile.
Result<uint64_t> with_holder_get(Realm* realm, JsObj* holder, uint64_t key, uint8_t strict);
// Writes value to key of a with scope's binding object; strict code throws the ReferenceError when
// the property went away meanwhile (ECMA-262 §9.1.1.2.5).
Result<uint8_t> with_holder_set(Realm* realm, JsObj* holder, uint64_t key, uint64_t value, uint8_t strict);
// The TypeError of a property read on undefined or null; key 0 leaves the key's name out.
Result<uint64_t> throw_read_error(Realm* realm, uint32_t member, uint64_t key);
Result<uint8_t> assign_name(Realm* realm, val::Env* env, uint64_t key, uint64_t value, uint8_t strict);
// The property key of a literal key node (0 for any other node).
Result<uint64_t> static_key(Realm* realm, uint32_t node);
Result<uint64_t> private_key(Realm* realm, uint32_t name_id);
int is_strict_env(Realm* realm, val::Env* env);

// ---------------------------------------------------------------------------------------------
// ---- Iteration, destructuring, loops, try and switch

// An iterator in use (ECMA-262 §7.4): every consumer takes values one at a time and closes the
// iterator on any exit before it is done. Arrays whose iteration nobody replaced and strings are
// walked directly, with the built-in iterators' observable behaviour. The record lives on the
// native stack, which the collector scans.
constexpr uint8_t ITER_PROTOCOL = 0;
constexpr uint8_t ITER_ARRAY = 1;   // an array, read by index with its length read anew each step
constexpr uint8_t ITER_STRING = 2;  // a string, by code points
constexpr uint64_t ITER_COLLECT_LIMIT = 10000000;  // values iterate_values collects at most
struct IterRec {
    uint64_t iterator;  // the iterator object, or the array or string walked directly
    uint64_t next;      // the next method, read once when opened
    uint64_t index;     // position of a direct walk
    uint8_t kind;       // ITER_*
    uint8_t done;       // 1 once exhausted or after a step threw: nothing is left to close
};
// GetIterator: status 1 = out of memory; a throw (not iterable, ...) leaves the state word 1 and
// it->done 1.
[[nodiscard]] uint32_t iter_open(Realm* realm, uint64_t value, IterRec* it);
// IteratorStepValue: answers 1 with the next value in *out, 0 when the iterator is done or a
// step threw (state word 1); either way it->done becomes 1.
Result<uint8_t> iter_step(Realm* realm, IterRec* it, uint64_t* out);
// IteratorClose for an exit before the iterator is done, with the completion pending in the
// context (state 0 for a normal one): a pending throw wins over whatever return does; otherwise
// a throw of return, or a result that is not an object, replaces the pending completion. Nothing
// happens when it->done is 1. Status 1 = out of memory.
[[nodiscard]] uint32_t iter_close(Realm* realm, IterRec* it);
// Every value of an iterable in a new value vector; a throw answers the values so far. More
// than ITER_COLLECT_LIMIT values close the iterator and throw a RangeError.
Result<gc::GcVec*> iterate_values(Realm* realm, uint64_t value);
// The same, appended to out.
Result<gc::GcVec*> iterate_protocol(Realm* realm, uint64_t value, gc::GcVec* out);
// 1 when the array's iteration is still the built-in one (cached in the context).
bool array_iter_plain(Realm* realm, JsObj* arr);

// Destructuring; answers {status, done}: done 0 when a throw stopped it.
constexpr uint8_t BIND_ASSIGN = 0;   // names assigned through the scope chain
constexpr uint8_t BIND_DECLARE = 1;  // names declared in the environment (parameters)
constexpr uint32_t DECL_VAR = 0;
constexpr uint32_t DECL_LET = 1;
constexpr uint32_t DECL_CONST = 2;
Result<uint8_t> bind_pattern(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint8_t mode);
Result<uint8_t> bind_pattern_init(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t decl);
Result<uint8_t> init_binding(Realm* realm, val::Env* env, uint32_t target, uint64_t value, uint32_t decl);

// Loops and labels. A label word is the label's name id + 1, 0 for none.
bool loop_take(Realm* realm, uint32_t label, uint8_t* broke);
uint32_t current_label(Realm* realm);
Result<uint64_t> eval_labeled(Realm* realm, uint32_t body, val::Env* env, uint32_t label);
Result<uint64_t> eval_while(Realm* realm, uint32_t node, val::Env* env, uint8_t do_flag);
Result<uint64_t> eval_while_labeled(Realm* realm, uint32_t node, val::Env* env, uint8_t do_flag, uint32_t label);
Result<uint64_t> eval_for(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_for_labeled(Realm* realm, uint32_t node, val::Env* env, uint32_t label);
Result<uint64_t> eval_for_each(Realm* realm, uint32_t node, val::Env* env, uint8_t of_flag);
Result<uint64_t> eval_for_each_labeled(Realm* realm, uint32_t node, val::Env* env, uint8_t of_flag,
                                       uint32_t label);
Result<val::Env*> copy_env(Realm* realm, val::Env* env, val::Env* parent);
// The for-in keys of a value (strings), computed before the first iteration.
Result<gc::GcVec*> enumerate_keys(Realm* realm, uint64_t value);
// seen maps the raw key words met so far to 1.
Result<uint8_t> enumerate_proxy(Realm* realm, JsObj* proxy, gc::GcVec* keys, gc::GcMap* seen);
bool chain_has_enumerable(Realm* realm, JsObj* obj);
Result<uint64_t> index_string(Realm* realm, uint64_t index);

// Try and switch.
Result<uint64_t> eval_try(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_switch(Realm* realm, uint32_t node, val::Env* env);

// ---- Classes and private names
//
// Every evaluation of a class body makes its own private names: a fresh symbol key per name,
// bound in the class scope under the realm's key for that name (`private_key`), which is only
// ever a binding name there and never a property key. Private members are own properties under
// the fresh key that no key list holds (`val::obj_put_private`), so enumeration, freezing and
// Proxy traps never see them. A class constructor keeps its class scope in slot_a, its parent in
// slot_c, the Class node + 1 in its length word, and in slot_b its class record (0 when none): an
// object never handed to script whose keys are the private instance methods and accessors, which
// every new instance receives before its fields, and whose elements are the keys of the computed
// instance fields (evaluated once, with the class), as small integers in source order.
//
// Member access with a PrivateName property resolves the key with `private_key_in` and reads,
// writes or calls through `private_get` / `private_set`, never get_prop / set_prop.
Result<uint64_t> eval_class(Realm* realm, uint32_t node, val::Env* env);
// An anonymous class named by the binding it initialises, before its static elements run.
Result<uint64_t> eval_class_named(Realm* realm, uint32_t node, val::Env* env, JsStr* name);
// Evaluates an initialiser; an anonymous class among them is named name_id from the start.
Result<uint64_t> eval_named(Realm* realm, uint32_t node, val::Env* env, uint32_t name_id);
// ok 0 when a key or initialiser threw (the throw stands).
Result<uint8_t> init_instance_fields(Realm* realm, JsObj* ctor, uint64_t obj);
// Whether a class's parent constructor makes the instance itself, from new.target, instead of
// running on the this made for it: a built-in, and a Proxy (whose [[Construct]] is its trap's or
// its target's), so that what it answers becomes the derived constructor's this.
inline bool parent_makes_instance(uint64_t parent) {
    const JsObj* p = val::as_obj(parent);
    return p != nullptr && (p->cls == val::CLS_NATIVE || p->cls == val::CLS_PROXY);
}
// A derived constructor's bound parent as its [[Construct]] reaches the chain's end: *parent
// becomes the first target that is no bound function and *args the bound arguments of every
// level joined before them, so that the target runs on the derived constructor's this as a
// parent of its own would (the bound this is not used). *args is null (the status ok) when a
// budget step or the argument cap threw.
uint32_t super_parent_unbind(Realm* realm, uint64_t* parent, Args** args);
// The fields of a base class's constructor whose plan is made, copied at once into o, a fresh
// ordinary object of its plan's size: false when that does not apply (init_instance_fields then
// does it all).
inline bool fields_copy_planned(const JsObj* ctor, JsObj* o) {
    const JsObj* rec = val::as_obj(ctor->slot_b);
    if (o == nullptr || rec == nullptr || val::is_lazy_fn(ctor) || !(ctor->flags & val::FN_CLASS_CTOR)) return false;
    const uint64_t plan = val::full(rec)->slot_a;
    return plan != 0 && !val::is_smi(plan) && val::obj_take_template(o, val::as_obj(plan));
}
// The key #name (a JsNames id) has in the innermost class scope around env; throws a TypeError
// when no class scope binds it.
Result<uint64_t> private_key_in(Realm* realm, val::Env* env, uint32_t name_id);
// obj.#name: a TypeError when obj lacks it; an accessor runs its getter (TypeError without one).
Result<uint64_t> private_get(Realm* realm, uint64_t obj, uint64_t key);
// obj.#name = value: a TypeError when obj lacks it, for a method, and for an accessor without setter.
Result<uint8_t> private_set(Realm* realm, uint64_t obj, uint64_t key, uint64_t value);
// #name in obj: presence of the own private member, nothing else consulted.
bool private_has(uint64_t obj, uint64_t key);

// ---- The tree evaluator: statements, literals, members, calls and running a program
//
// Every routine answers {status, value}; abrupt completions (throw, return, break, continue, a
// cut optional chain) leave the state word set and the value undefined.
Result<uint64_t> eval_statements(Realm* realm, uint32_t start, uint32_t count, val::Env* env);
uint64_t this_of(Realm* realm, val::Env* env);
uint64_t new_target_of(Realm* realm, val::Env* env);
Result<uint64_t> eval_var_decl(Realm* realm, uint32_t node, val::Env* env);
// Give an anonymous function object the name; the flag says whether it took it.
Result<uint8_t> name_anonymous(Realm* realm, uint64_t value, uint32_t name_id);
Result<uint8_t> name_anonymous_str(Realm* realm, uint64_t value, JsStr* name);
// The name a function takes from a property key (ECMA-262 SetFunctionName): the key's string,
// "[description]" for a symbol, "#x" for a private name, after "get " or "set " for accessors.
Result<JsStr*> key_fn_name(Realm* realm, uint64_t key, uint32_t mflags, bool is_private);
bool is_fn_obj(uint64_t v);
// Whether node is an anonymous function or class expression, the only initialisers that take a
// binding's name (ECMA-262 IsAnonymousFunctionDefinition; parentheses leave no node, a comma does).
bool is_anonymous_fn_def(const AstStore& ast, uint32_t node);
Result<uint64_t> eval_array(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_object(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_template(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> eval_tagged(Realm* realm, uint32_t node, val::Env* env);
// The frozen strings array of a template literal with its frozen raw array.
Result<uint64_t> template_object(Realm* realm, uint32_t tmpl);
Result<uint64_t> eval_assign(Realm* realm, uint32_t node, val::Env* env);
uint32_t compound_base(uint32_t token);  // compound-assignment token -> binary_op code
[[nodiscard]] uint32_t assign_member(Realm* realm, val::Env* env, uint32_t member, uint64_t value);
// The property value; *base receives the object it was read from (the this of a method call).
Result<uint64_t> eval_member(Realm* realm, uint32_t node, val::Env* env, uint64_t* base);
// super(...) with its arguments evaluated: the parent constructs this, then the fields are set.
Result<uint64_t> super_call_with(Realm* realm, Args* args, val::Env* env);
uint64_t home_of(Realm* realm, val::Env* env);
Result<Args*> eval_arguments(Realm* realm, uint32_t start, uint32_t count, val::Env* env);
// The values of an iterable one at a time, appended to out or (when array is set) to the array's
// elements; the iterator is closed when the spread ends early.
[[nodiscard]] uint32_t spread_into(Realm* realm, uint64_t value, gc::GcVec* out, JsObj* array);
// Copies value's own enumerable properties, strings then symbols, to target, leaving out the keys
// of excluded when given (ECMA-262 CopyDataProperties): object spread and an object pattern's rest.
[[nodiscard]] uint32_t copy_data_properties(Realm* realm, JsObj* target, uint64_t value, const gc::GcVec* excluded);
Result<uint64_t> eval_call(Realm* realm, uint32_t node, val::Env* env);
Result<uint64_t> callee_text(Realm* realm, uint32_t callee);  // a JsStr naming the callee
// Hoists the program into env and runs it: the completion value, or the throw state set.
Result<uint64_t> run_program(Realm* realm, uint32_t root, val::Env* env);
// Gives the syntax-tree store back to m, taken just before program root was parsed, once that
// program has run, when nothing made since can refer to its nodes: no function, class, template
// site, regular expression, module or other program among them. The caches keyed by those nodes
// and literals are cleared with them. 1 when given back, 0 when the tail stays.
uint32_t source_release(Realm* realm, const ast::AstMark& m, uint32_t root);
Result<uint64_t> bigint_of_ast(Realm* realm, uint32_t node);
uint64_t f64_to_uint16(double x);

// ---- ES modules: import map, addresses, module table, graph loading, exports and namespaces
//
// Loading is synchronous: the fetch hook hands over a whole source, so a module graph is fetched,
// linked and run within one call. A module record is an ordinary object kept in the realm's
// module table: slot_a its environment, slot_b its namespace object, slot_c its export holder,
// node bits 0-31 its Program node, bits 32-39 its state (MODUL_*), bit 40 its load-failure flag,
// bit 41 set once its namespace object was handed out while it was loading.

constexpr uint64_t MODUL_NEU = 0;
constexpr uint64_t MODUL_LAEDT = 1;
constexpr uint64_t MODUL_FERTIG = 2;
constexpr uint64_t MODUL_FEHLER = 3;
constexpr uint64_t MODUL_AUFGESCHOBEN = 4;

constexpr uint64_t MODUL_BASIS_MAX = 2048;  // bytes, the last one never used
constexpr uint64_t IMPORTKARTE_MAX = 64;
constexpr uint64_t IMPORTKARTE_SPEZ_POOL = 8192;
constexpr uint64_t IMPORTKARTE_ADR_POOL = 16384;
constexpr uint64_t MODUL_SEGMENTE_MAX = 128;  // path segments kept when resolving
constexpr uint64_t MODUL_TIEFE_MAX = 64;      // import depth at which a new module is refused
// Bounds against hostile graphs: loads in progress at once (nested dynamic imports included),
// and modules per realm.
constexpr uint64_t MODUL_VERSCHACHTELT_MAX = 256;
constexpr uint64_t MODUL_ANZAHL_MAX = 10000;

// Import map and base address (loader-wide, not per realm).
uint8_t importkarte_add(const uint8_t* spec, uint64_t spec_len, const uint8_t* addr, uint64_t addr_len);
uint8_t importkarte_suchen(const uint8_t* spec, uint64_t spec_len, Buf& out);
uint64_t importkarte_zahl();
void importkarte_leeren();
void modul_basis_setzen(const uint8_t* addr, uint64_t len);
const uint8_t* modul_basis_ptr();
uint64_t modul_basis_len();

// Addresses.
uint8_t ist_absolut(const uint8_t* s, uint64_t len);
uint8_t ist_nackt(const uint8_t* s, uint64_t len);
uint8_t modul_adresse_roh(const uint8_t* base, uint64_t base_len, const uint8_t* spec, uint64_t spec_len, Buf& out,
                          uint8_t use_map);
uint8_t modul_adresse(const uint8_t* base, uint64_t base_len, const uint8_t* spec, uint64_t spec_len, Buf& out);

// Module table and records.
Result<uint64_t> modul_schluessel(Realm* realm, const uint8_t* bytes, uint64_t len);
JsObj* modul_eintrag(Realm* realm, uint64_t key);
Result<JsObj*> modul_anlegen(Realm* realm, uint64_t key, uint32_t prog);
uint64_t modul_zustand(const JsObj* rec);
void modul_zustand_setzen(JsObj* rec, uint64_t state);
uint32_t modul_prog(const JsObj* rec);
void modul_elemfehler_merken(JsObj* rec);
uint8_t modul_ist_elemfehler(const JsObj* rec);
// Bit 41: the namespace object was handed out while the module was loading.
void modul_ns_gesehen_merken(JsObj* rec);
uint8_t modul_ns_gesehen(const JsObj* rec);
Result<uint64_t> modul_fehler_key(Realm* realm);
Result<uint8_t> modul_fehler_merken(Realm* realm, JsObj* rec);
Result<uint8_t> modul_fehler_werfen(Realm* realm, JsObj* rec);
uint64_t modul_letzter_fehler();
uint64_t modul_letzter_fehler_art();  // 0 none, 1 load failure, 2 exception
void modul_fehler_zuruecksetzen();
// The record whose body runs (0 = none); the evaluator refreshes its namespace after exports.
JsObj* modul_aktuell();

// Fetching and parsing.
void modul_holer_setzen(Realm* realm, const ModuleFetchHook* hook, uint64_t data);
uint32_t modul_zerteilen(Realm* realm, const uint8_t* src, uint64_t len);

// Byte conversions.
Result<uint8_t> modul_url_bytes(Realm* realm, JsObj* rec, Buf& out);
void modul_name_bytes(Realm* realm, uint32_t node, Buf& out);
void modul_str_bytes(Realm* realm, uint64_t str, Buf& out);

// Graph loading and running.
Result<JsObj*> modul_bereit(Realm* realm, const uint8_t* addr, uint64_t len, uint64_t depth);
Result<uint8_t> modul_einfuhren(Realm* realm, JsObj* rec, val::Env* env, uint32_t prog, const uint8_t* addr,
                                uint64_t len, uint64_t depth);
Result<uint8_t> modul_rumpf_nachholen(Realm* realm, JsObj* rec, uint64_t depth);
Result<uint8_t> modul_skript_lauf(Realm* realm, const uint8_t* src, uint64_t len, const uint8_t* doc,
                                  uint64_t doc_len);
Result<uint8_t> modul_datei_lauf(Realm* realm, const uint8_t* addr, uint64_t len);
Result<uint64_t> modul_dyn_import(Realm* realm, uint64_t spec);
// The value of import(): a settled promise through the promise hook; without the hook installed
// the namespace object itself, or undefined when the load failed.
Result<uint64_t> modul_import_versprechen(Realm* realm, uint64_t spec);
Result<uint64_t> modul_meta(Realm* realm);
void modul_versprechen_setzen(Realm* realm, const ModulePromiseHook* hook);

// Exports, namespace objects and import binding.
Result<uint8_t> modul_ausfuhr_namen(Realm* realm, JsObj* rec, val::Env* env, uint32_t prog);
Result<uint8_t> modul_ausfuhr_name(Realm* realm, JsObj* rec, val::Env* env, uint32_t exported, uint32_t local);
Result<uint8_t> modul_ausfuhr_merken(Realm* realm, JsObj* rec, val::Env* env, const uint8_t* name, uint64_t len);
Result<uint8_t> modul_ausfuhr_aus_dekl(Realm* realm, JsObj* rec, val::Env* env, uint32_t decl);
Result<uint64_t> modul_default_key(Realm* realm);
Result<uint8_t> modul_ns_auffrischen(Realm* realm, JsObj* rec);
Result<uint8_t> modul_ausfuhr_werte(Realm* realm, JsObj* rec, val::Env* env);
Result<uint8_t> modul_binden(Realm* realm, val::Env* env, uint32_t decl, JsObj* exporter);
Result<uint8_t> modul_slot_setzen(Realm* realm, val::Env* env, uint32_t name_id, uint64_t value);
Result<uint8_t> modul_stern_ausfuhr(Realm* realm, JsObj* rec, uint32_t stmt, JsObj* exporter);
Result<uint8_t> modul_weiter_ausfuhr(Realm* realm, JsObj* rec, uint32_t stmt, JsObj* exporter);
Result<uint64_t> modul_schluessel_von(Realm* realm, JsObj* rec);
Result<uint8_t> modul_ist_lokale_ausfuhr(Realm* realm, JsObj* rec, uint64_t key);
Result<gc::GcMap*> modul_stern_traeger(Realm* realm, JsObj* rec);
Result<uint64_t> modul_stern_herkunft(Realm* realm, JsObj* rec, uint64_t key);
Result<uint8_t> modul_stern_setzen(Realm* realm, JsObj* rec, uint64_t key, uint64_t origin);

// Defined with hoisting; declared here for the module loader.
[[nodiscard]] uint32_t hoist_declarations(Realm* realm, val::Env* env, uint32_t start, uint32_t count,
                                          uint8_t var_scope);

// ---- Calls and function objects, name resolution, hoisting

constexpr uint32_t NO_NAME_ID = 0xFFFFFFFFu;  // name id of an anonymous function
// A parameter of a sloppy function with simple parameters shares its value with its element of
// the arguments object (ECMA-262 §10.4.4): its slot flags gain BIND_MAPPED and the element index
// shifted by MAPPED_INDEX_SHIFT; the slot keeps a copy for when the mapping is gone. Any store of
// other flags ends the mapping.
constexpr uint64_t BIND_MAPPED = 4;
constexpr uint64_t MAPPED_INDEX_SHIFT = 8;
// Ends the sharing of element `index` of a mapped arguments object with its parameters (the
// element is being deleted, or made an accessor or read-only): they keep its current value.
void arguments_unmap(Realm* realm, JsObj* arguments, uint64_t index);

Result<uint64_t> make_function(Realm* realm, uint32_t node, val::Env* env, uint32_t name_id);
Result<uint64_t> make_function_lazy(Realm* realm, const AstStore& ast, uint32_t node, val::Env* env,
                                    uint32_t name_id, uint32_t node_flags);
Result<uint64_t> make_function_eager(Realm* realm, uint32_t node, val::Env* env, uint32_t name_id);
void lazyfn_set(uint32_t flag);  // process-wide; 1 (lazy function objects) at start
// The switch's word, which generated code making a function object inline tests.
const uint32_t* lazyfn_adr();
// The words make_function_lazy gives the function object of node (flags, the "length" word and
// the name id + 1 of a lazy object), the name id b inferred when infer is set and the node has
// none: false when make_function makes it otherwise (eagerly, or with another prototype than
// the realm's function prototype).
struct FnVorlage {
    uint64_t flags, length, name_plus1;
    uint64_t bind_key;  // jit_fn_vorlage: the key of a named expression's own name, 0 when not made yet
};
bool fn_vorlage(const AstStore& ast, uint32_t node, bool infer, uint32_t b, FnVorlage* out);
Result<uint64_t> make_native(Realm* realm, uint64_t native_id, uint64_t arity, const uint8_t* name,
                             uint64_t name_len);
Result<uint64_t> call_method(Realm* realm, uint64_t obj, uint32_t name_id, Args* args);
// [[Call]] with new_target 0, else the call a [[Construct]] makes; depth and stack checked here.
Result<uint64_t> call_internal(Realm* realm, uint64_t callee, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> call_user(Realm* realm, uint64_t callee, uint64_t this_v, Args* args, uint64_t new_target);
Result<uint64_t> construct(Realm* realm, uint64_t callee, Args* args);
// new_target 0 stands for the constructor itself.
Result<uint64_t> construct_nt(Realm* realm, uint64_t callee, Args* args, uint64_t new_target);
// The bytecode tier's offer of a body or program: ran 0 leaves it to the tree evaluator.
Result<uint8_t> bc_try_run(Realm* realm, uint32_t body, uint32_t start, uint32_t count, val::Env* env,
                           uint8_t program, uint32_t fn_node, uint64_t* slot);
// Execution-time statistics of bodies: buckets 0 tree evaluator, 1 bytecode, 2 whole programs
// (microseconds, or run counts with runs = 1), 3 the total.
void zeit_stat_an(uint32_t on);
uint32_t zeit_stat_ist();
uint64_t zeit_stat_lesen(uint32_t bucket, uint8_t runs);

// Names. Reads and writes throw ReferenceError for unresolvable and uninitialised bindings.
Result<uint64_t> lookup_value(Realm* realm, val::Env* env, uint64_t key);
// found 1 with *out when a data property on the object or its prototypes answers without code.
Result<uint8_t> name_direkt(Realm* realm, JsObj* obj, uint64_t key, uint64_t* out);
uint8_t name_setz_direkt(Realm* realm, JsObj* obj, uint64_t key, uint64_t value);
Result<uint64_t> name_error_text(Realm* realm, uint64_t name_str);
Result<uint64_t> tdz_error_text(Realm* realm, uint64_t name_str);
Result<uint64_t> to_primitive_pub(Realm* realm, uint64_t v, uint32_t hint);

// Hoisting. Statuses 0 ok, 1 out of memory; throws are left in the state word. At global scope
// (var-scope flag on the global environment) a name clashing with an earlier script's binding is
// a SyntaxError and nothing is bound.
[[nodiscard]] uint32_t hoist_declarations(Realm* realm, val::Env* env, uint32_t start, uint32_t count,
                                          uint8_t var_scope);
Result<uint8_t> hoist_one(Realm* realm, val::Env* env, uint32_t stmt, uint8_t var_scope);
Result<uint8_t> hoist_one_rumpf(Realm* realm, val::Env* env, uint32_t stmt, uint8_t var_scope);
Result<uint8_t> hoist_one_kern(Realm* realm, val::Env* env, uint32_t stmt, uint8_t var_scope);
[[nodiscard]] uint32_t hoist_var_deep(Realm* realm, val::Env* env, uint32_t stmt);
[[nodiscard]] uint32_t hoist_var_only(Realm* realm, val::Env* env, uint32_t start, uint32_t count);
[[nodiscard]] uint32_t hoist_names(Realm* realm, val::Env* env, uint32_t target, uint64_t flags);
// Answers cached in the tree (hence the store is written).
bool block_needs_env(AstStore& ast, uint32_t block);
bool fn_uses_arguments(AstStore& ast, uint32_t fn);
bool fn_hoists(AstStore& ast, uint32_t fn);
// hoist_declarations with the var-scope flag for the body (list start, count) of function node fn
// in its fresh function environment, through the body's plan, made on the first call.
[[nodiscard]] uint32_t hoist_body(Realm* realm, val::Env* env, uint32_t fn, uint32_t start, uint32_t count);
// The number of declarations in the plan of function node fn once its first call made one, else 0.
uint64_t hoist_plan_len(Realm* realm, uint32_t fn);
// A call's parameters and hoisting at once, in env (a fresh function environment) for function
// node fn with simple, distinct parameters and no arguments object: when the layout its body's
// plan noted starts with exactly the parameters, every slot is laid out in one step, the
// parameters take the n arguments at av, and the function declarations are made. 1 done, 0
// nothing done (the general binding and hoist_body decide).
Result<uint8_t> hoist_call_layout(Realm* realm, val::Env* env, uint32_t fn, const uint64_t* av, uint64_t n);
struct FnFacts;
// hoist_call_layout for a call's environment not made yet, with fn's facts as fn_facts gave them: the environment (parent, this and
// function as the call makes them) with every slot laid out and the function declarations made;
// null with nothing made where the layout does not serve.
Result<val::Env*> hoist_call_env(Realm* realm, val::Env* parent, uint64_t this_val, JsObj* func, uint64_t binds_this,
                                 uint32_t fn, const FnFacts& facts, const uint64_t* av, uint64_t n);
// Whether function node fn has a hoisting plan that only declares names (no function objects).
bool hoist_plan_names_only(Realm* realm, uint32_t fn);
// Whether function node fn has a hoisting plan (of any kind).
inline bool hoist_plan_known(Realm* realm, uint32_t fn) { return hoist_plan_len(realm, fn) != 0; }
// Makes the function objects of fn's hoisting plan in env, whose names the plan's other steps
// declared already.
[[nodiscard]] uint32_t hoist_plan_functions(Realm* realm, val::Env* env, uint32_t fn);
// What a call of function node fn asks of its body, read once: fn_uses_arguments, fn_hoists and
// hoist_plan_len together.
struct FnFacts {
    bool uses_arguments;
    bool hoists;
    uint64_t plan_len;
    uint64_t plan_off;  // where the plan starts in the realm's hoisting plans, while plan_len is not 0
};
FnFacts fn_facts(Realm* realm, uint32_t fn);
// Keeps the n keys (at most ENV_INLINE) of the simple, distinct parameters of function node fn,
// whose body is known not to use arguments, with bits their key bits, for param_keys_at; nothing
// is kept where the store is full.
void hoist_keep_param_keys(Realm* realm, uint32_t fn, const uint64_t* keys, uint64_t n, uint64_t bits);
// The second word of a kept parameter list: this mark with the number of parameters.
constexpr uint64_t PARAM_KEYS_MARK = uint64_t(0x5041524Bu) << 32;
constexpr uint64_t PARAM_KEYS_HEAD = 3;  // the node, the mark and count, the key bits
// Binds the arguments object of a call of fn (simple parameters already bound in env) with the n
// arguments at av, as the general call does after the parameters.
[[nodiscard]] uint32_t arguments_binden(Realm* realm, val::Env* env, JsObj* fn, const uint64_t* av, uint64_t n);

}  // namespace interp
