// Suspendable code and promises: the resumable evaluator that runs generator, async and
// async-generator bodies on a frame stack so they can stop at yield and await, the generator
// objects and async drivers, the promise core with the realm's job queue, and the Promise
// built-ins with their installation. The interpreter reaches it through `InterpCtx.gen_hook`
// (calls of suspendable functions); the host reaches its natives (NativeIds 30000 to 39999)
// through its native chain and drains the job queue with `run_jobs` after every task.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp/entries.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace gen {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---- Promise core and job queue
//
// The core makes no closures: every function it needs (resolving functions, reaction jobs,
// thenable jobs) is a native function object of the 30000 range whose data sit in its own words.
// Script exceptions are never statuses: they stay in the context's state word.

// NativeIds of the suspendable-code natives (30000 to 39999, reached through `gen_native`); the
// generator methods' first six, 30000 to 30005, are in js/interp/entries.h.
constexpr uint64_t NID_AGEN_THROW = 30006;
constexpr uint64_t NID_ASYNC_ITER_SELF = 30007;
constexpr uint64_t NID_PROMISE = 30010;
constexpr uint64_t NID_PROMISE_RESOLVE = 30011;
constexpr uint64_t NID_PROMISE_REJECT = 30012;
constexpr uint64_t NID_THEN = 30013;
constexpr uint64_t NID_CATCH = 30014;
constexpr uint64_t NID_FINALLY = 30015;
constexpr uint64_t NID_ALL = 30016;
constexpr uint64_t NID_RACE = 30017;
constexpr uint64_t NID_ALL_SETTLED = 30018;
constexpr uint64_t NID_ANY = 30019;
constexpr uint64_t NID_RESOLVE_FN = 30030;
constexpr uint64_t NID_REJECT_FN = 30031;
constexpr uint64_t NID_REACTION = 30032;
constexpr uint64_t NID_AWAIT_FULFILLED = 30033;
constexpr uint64_t NID_AWAIT_REJECTED = 30034;
constexpr uint64_t NID_ALL_ELEMENT = 30035;
constexpr uint64_t NID_THENABLE_JOB = 30036;
constexpr uint64_t NID_FINALLY_FULFILLED = 30037;
constexpr uint64_t NID_FINALLY_REJECTED = 30038;
constexpr uint64_t NID_SETTLED_FULFILLED = 30039;
constexpr uint64_t NID_SETTLED_REJECTED = 30040;
constexpr uint64_t NID_ANY_REJECTED = 30041;
constexpr uint64_t NID_HIDDEN = 30042;  // does nothing; also marks hidden record objects
constexpr uint64_t NID_VALUE_THUNK = 30043;  // finally: answers the value it holds
constexpr uint64_t NID_THROWER = 30044;      // finally: throws the reason it holds
constexpr uint64_t NID_AWAIT_REACTION = 30045;  // an await's subscription (perform_await); never called
constexpr uint64_t NID_WITH_RESOLVERS = 30020;
constexpr uint64_t NID_TRY = 30021;
constexpr uint64_t NID_BIGINT = 30050;
constexpr uint64_t NID_BIGINT_TO_STRING = 30051;
constexpr uint64_t NID_BIGINT_VALUE_OF = 30052;
constexpr uint64_t NID_BIGINT_AS_INT_N = 30053;
constexpr uint64_t NID_BIGINT_AS_UINT_N = 30054;
constexpr uint64_t NID_BIGINT_TO_LOCALE = 30055;
constexpr uint64_t NID_GEN_FIRST = 30000;
constexpr uint64_t NID_GEN_END = 40000;

constexpr uint64_t PROTO_ITERATOR = 16;
constexpr uint64_t PROTO_ASYNC_ITERATOR = 19;
constexpr uint64_t PROTO_PROMISE = 23;

constexpr uint64_t REACT_FULFIL = 1;
constexpr uint64_t REACT_REJECT = 2;
constexpr uint64_t JOBS_PER_CHECKPOINT = 2000000;

// A new pending promise with the realm's Promise prototype.
Result<val::JsPromise*> new_promise(Realm* realm);
// Fulfils (PROMISE_FULFILLED) or rejects (PROMISE_REJECTED) a pending promise and queues its
// reactions; a settled promise is left alone.
[[nodiscard]] uint32_t settle_promise(Realm* realm, val::JsPromise* p, uint64_t value, uint64_t state);
// Resolves with a value, adopting a thenable through a thenable job.
[[nodiscard]] uint32_t resolve_promise(Realm* realm, val::JsPromise* p, uint64_t value);
// PromiseResolve: a promise unchanged, anything else a new promise resolved with it.
Result<val::JsPromise*> promise_resolve_value(Realm* realm, uint64_t value);
// A reaction function (NativeId 30032): handler, derived promise (null for none), REACT_* kind.
Result<JsObj*> make_reaction(Realm* realm, uint64_t handler, val::JsPromise* derived, uint64_t kind);
// Gives the reaction its argument and queues it.
[[nodiscard]] uint32_t schedule(Realm* realm, JsObj* reaction, uint64_t arg);
// Subscribes the handlers; done 0 when p is no promise (the TypeError is thrown).
Result<uint8_t> perform_then(Realm* realm, uint64_t p, uint64_t on_fulfilled, uint64_t on_rejected,
                             val::JsPromise* derived);
// perform_then on a value known to be a promise.
Result<uint8_t> perform_then_on(Realm* realm, val::JsPromise* p, uint64_t on_fulfilled, uint64_t on_rejected,
                                val::JsPromise* derived);
// An await's subscription to p: one reaction record holding the suspended state, whose job
// resumes the body with the value (or throws the reason there).
Result<uint8_t> perform_await(Realm* realm, val::JsPromise* p, val::GenState* s);
// A resolve (30030) or reject (30031) function of p; pairs share `already` (null: no mark kept).
Result<uint64_t> resolving_fn(Realm* realm, val::JsPromise* p, uint64_t native_id, gc::GcVec* already);
// The handlers of the core's internal functions.
Result<uint64_t> run_reaction(Realm* realm, JsObj* reaction);
Result<uint64_t> run_thenable_job(Realm* realm, JsObj* job);
Result<uint64_t> run_resolving_fn(Realm* realm, JsObj* fn, uint64_t native_id, uint64_t arg);
// The microtask checkpoint: runs queued jobs (those they queue too) up to JOBS_PER_CHECKPOINT,
// each with the state word saved and cleared; a forced stop of the budget ends it with the budget
// error thrown.
[[nodiscard]] uint32_t run_jobs(Realm* realm);
// Keys of the promise vocabulary: 0 resolve, 1 reject, 2 promise, 4 then, 5 status,
// 6 fulfilled, 7 rejected, 8 reason, any other errors.
Result<uint64_t> key_of(Realm* realm, uint64_t index);
// A new iterator result object {value, done}.
Result<uint64_t> iter_result(Realm* realm, uint64_t value, uint8_t done);

// ---- Promise built-ins, the internal natives and their dispatch

// Every native of 30000 to 39999: generator and async-generator methods, the BigInt natives, the
// Promise built-ins and the internal functions (which find their data in the called object).
Result<uint64_t> gen_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);
// The same as a native hook, for a host chain that hands the range on through a record.
Result<uint64_t> gen_native_hook(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                                 const interp::NativeHook* self);
Result<uint64_t> promise_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                                uint64_t arg0, uint64_t callee);
// then: a new plain promise subscribed to p; a TypeError when p is no promise.
Result<uint64_t> promise_then(Realm* realm, uint64_t p, uint64_t on_fulfilled, uint64_t on_rejected);
// finally: the callback runs on either outcome; its result is not awaited.
Result<uint64_t> promise_finally(Realm* realm, uint64_t p, uint64_t on_finally);
// all, race, allSettled and any: the iterable is taken whole before anything subscribes.
Result<uint64_t> promise_combine(Realm* realm, uint64_t id, uint64_t iterable);
Result<uint64_t> slot_fn(Realm* realm, uint64_t native_id, JsObj* record, uint64_t index);
Result<uint64_t> combine_slot(Realm* realm, uint64_t id, JsObj* fn, uint64_t value);
Result<uint64_t> array_of(Realm* realm, gc::GcVec* values);
// BigInt(), asIntN, asUintN and the prototype methods (30050 to 30055).
Result<uint64_t> bigint_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target);

// ---- Installation

// Equips a realm (after the core built-ins) with the iterator, generator, async and Promise
// prototypes, Promise, BigInt, Symbol.asyncIterator and the promise hook of dynamic import.
[[nodiscard]] uint32_t install_gen(Realm* realm);
// A native method defined under its own name, writable and configurable.
[[nodiscard]] uint32_t nat_on(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id,
                              uint64_t arity);
// The object's Symbol.toStringTag, configurable only; nothing without the well-known symbol.
[[nodiscard]] uint32_t tostringtag(Realm* realm, JsObj* obj, const char* text, uint64_t len);
Result<uint64_t> key_ascii(Realm* realm, const uint8_t* bytes, uint64_t count);
// The code of `InterpCtx.module_promise_hook`: a promise rejected with the value, or resolved with it.
Result<uint64_t> modul_versprechen(Realm* realm, uint64_t value, uint8_t rejected,
                                   const interp::ModulePromiseHook* self);

// ---- Suspension records
//
// A suspended body is one `val::GenState` whose top-frame word heads a stack of `val::GenFrame`
// records, one per node whose evaluation is under way and may still suspend. Which nodes may
// suspend is a property of the syntax alone, memoised per node index in the script machine's
// memo (a CpBuf the context's `susp_table` word points at; none means nothing may suspend).

// The answer of a step: status 0 or the heap's failure status, and a signal whose meaning
// depends on the answerer (suspend for steps, stop for eval_sub, handled for unwind).
struct StepResult {
    uint32_t status;
    uint8_t signal;
};

constexpr uint64_t RUN_NOT_STARTED = 0;
constexpr uint64_t RUN_SUSPENDED = 1;
constexpr uint64_t RUN_RUNNING = 2;
constexpr uint64_t RUN_DONE = 3;
constexpr uint64_t MODE_GENERATOR = 0;
constexpr uint64_t MODE_ASYNC = 1;
constexpr uint64_t MODE_ASYNC_GEN = 2;
constexpr uint64_t SUSPEND_YIELD = 1;
constexpr uint64_t SUSPEND_AWAIT = 2;
constexpr uint64_t FRAME_NODE = 0;
constexpr uint64_t FRAME_AWAIT = 1;
constexpr uint64_t FRAME_STMTS = 2;
// Awaits slot_a, then returns it: a return request to a finished async generator (ECMA-262
// AsyncGeneratorAwaitReturn).
constexpr uint64_t FRAME_RETURN_AWAIT = 3;
// A yield* of a synchronous generator hands the delegate's result object on as it is
// (ECMA-262 §15.5.5): the run's answer is then 3, and the value register holds that object.
constexpr uint64_t SUSPEND_YIELD_RESULT = 3;
// Binds slot_a to a pattern that holds a suspension point (gen_pattern.cpp); its extra word says
// how names are bound: BIND_HOW_ASSIGN, BIND_HOW_DECLARE, or BIND_HOW_INIT + declaration kind.
constexpr uint64_t FRAME_BIND = 4;
constexpr uint64_t BIND_HOW_ASSIGN = 0;
constexpr uint64_t BIND_HOW_DECLARE = 1;
constexpr uint64_t BIND_HOW_INIT = 16;
// Marks a return of an async generator whose value has been awaited already: the body's end
// awaits any other returned value once (ECMA-262 §15.6: return in an async generator awaits).
constexpr uint64_t SUSPEND_RETURN_AWAITED = 4;
constexpr uint32_t SUSP_UNKNOWN = 0;
constexpr uint32_t SUSP_NO = 1;
constexpr uint32_t SUSP_MAY = 2;
constexpr uint32_t SUSP_RETURN = 3;  // cannot suspend, but holds a return with a value
// Nesting the analysis follows on the native stack; deeper syntax (which the parser's own
// bounds keep out) is answered "cannot suspend" without a memo entry.
constexpr uint32_t SUSP_DEPTH_MAX = 4096;

CpBuf* susp_new(CpBuf* memo);
void susp_init(CpBuf* memo);
void susp_free(CpBuf* memo);
CpBuf* susp_of(Realm* realm);
uint32_t susp_get(const CpBuf* memo, uint32_t node);
void susp_set(CpBuf* memo, uint32_t node, uint32_t value);
uint64_t susp_calls();
uint64_t susp_fresh();
void susp_fix(uint8_t flag);
uint32_t susp_fix_word();
// 1 when the node may reach a yield, an await or a for-await loop of its own function.
uint8_t susp_has(Realm* realm, uint32_t node);
// The same for a body of that mode (MODE_*): in an async generator a return with a value
// suspends too.
uint8_t susp_has_in(Realm* realm, uint32_t node, uint64_t mode);
uint8_t susp_child(Realm* realm, uint32_t operand, uint32_t parent_kind, uint32_t slot);
uint8_t susp_list(Realm* realm, uint32_t first, uint32_t count);
StepResult push_node(Realm* realm, val::GenState* s, uint32_t node, val::Env* env);
StepResult push_stmts(Realm* realm, val::GenState* s, uint32_t first, uint32_t count, val::Env* env);
StepResult push_await(Realm* realm, val::GenState* s, uint64_t value, val::Env* env);
void finish(val::GenState* s, uint64_t value);

// ---- Resumable evaluator core
//
// Abrupt completions travel in the context's state word as everywhere in the engine; the driver
// unwinds them frame by frame. A run ends (answer 0), suspends at a yield (1) or at an await (2).

Result<uint32_t> machine_run(Realm* realm, val::GenState* s);
StepResult eval_sub(Realm* realm, val::GenState* s, uint32_t node, val::Env* env);
StepResult st_node(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_stmts(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_await_frame(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_one_child(Realm* realm, val::GenState* s, val::GenFrame* f, uint32_t child, uint8_t to_undefined);
StepResult unwind(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult unwind_try(Realm* realm, val::GenState* s, val::GenFrame* f);
// IteratorClose of the frame's iterator word (ECMA-262 §7.4.11): a pending throw stays and
// whatever return does is dropped; any other pending completion is replaced by a throw of the
// return method or by the TypeError for a result that is no object.
StepResult close_iter(Realm* realm, val::GenState* s, val::GenFrame* f);
uint64_t loop_continue_state(uint32_t loop_kind);

// ---- Resumable statements and loops
StepResult st_block(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_if(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_return(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_throw(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_try(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_switch(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_labeled(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_var_decl(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_with(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_while(Realm* realm, val::GenState* s, val::GenFrame* f, uint8_t do_flag);
StepResult st_for(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_for_each(Realm* realm, val::GenState* s, val::GenFrame* f, uint8_t of_flag);

// ---- Resumable expressions
StepResult st_assign(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_binary(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_logical(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_cond(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_sequence(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_unary(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_array(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_object(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_member(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_template(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_call(Realm* realm, val::GenState* s, val::GenFrame* f, uint8_t new_flag);
StepResult st_import(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_class(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_update(Realm* realm, val::GenState* s, val::GenFrame* f);
// Pushes a bind frame for the pattern; it pops with the value bound in the value register.
StepResult push_bind(Realm* realm, val::GenState* s, uint32_t pattern, uint64_t value, val::Env* env, uint64_t how);
StepResult st_bind(Realm* realm, val::GenState* s, val::GenFrame* f);

// ---- yield, yield* and await
StepResult st_yield(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_yield_star(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_await(Realm* realm, val::GenState* s, val::GenFrame* f);
StepResult st_return_await(Realm* realm, val::GenState* s, val::GenFrame* f);

// ---- Generator objects and async drivers
//
// `gen_start` is the code of `InterpCtx.gen_hook` (record `gen_start_rec`): a generator call
// answers a generator object, an async call runs to its first await and answers its promise, an
// async-generator call answers an object whose requests are queued and served one at a time.

Result<uint64_t> gen_start(Realm* realm, uint64_t fn, val::Env* env, const interp::GenHook* self);
extern const interp::GenHook gen_start_rec;
// Resumes a body with the sent value and mode (RESUME_*): the outcome of machine_run.
Result<uint32_t> resume_machine(Realm* realm, val::GenState* s, uint64_t sent, uint64_t mode);
[[nodiscard]] uint32_t start_frames(Realm* realm, val::GenState* s);
// next (RESUME_NEXT), throw and return of a generator object (NativeIds 30000, 30002, 30001).
Result<uint64_t> gen_resume(Realm* realm, uint64_t this_v, uint64_t value, uint64_t mode);
// A generator's next resumed in the bytecode executor's own loop, as a frame of it: the state of
// a synchronous generator suspended at a yield of a bytecode body (null for anything else, which
// the general path takes), and its saved run. gen_bc_take marks it running; the loop ends that
// run with gen_bc_yielded (suspended again with the value) or gen_bc_done (completed).
// Inline: the loop asks them at every step. A plain generator whose body runs as bytecode has body
// kind BODY_BYTECODE (word1), and its promise word (ref1), which only an async function uses,
// holds the saved run (interp::bc_gen_prepare).
constexpr uint64_t BODY_BYTECODE = 3;
inline val::GenState* gen_bc_in(uint64_t this_v, uint64_t run_state) {
    val::JsGenObj* g = val::as_genobj(this_v);
    val::GenState* s = g != nullptr ? g->gen_state : nullptr;
    if (s == nullptr || s->is_async != MODE_GENERATOR || s->run_state != run_state || s->word1 != BODY_BYTECODE ||
        s->ref1 == 0)
        return nullptr;
    return s;
}
inline val::GenState* gen_bc_ready(uint64_t this_v) { return gen_bc_in(this_v, RUN_SUSPENDED); }
// Either: suspended at a yield or not started yet.
inline val::GenState* gen_bc_resumable(uint64_t this_v) {
    val::JsGenObj* g = val::as_genobj(this_v);
    val::GenState* s = g != nullptr ? g->gen_state : nullptr;
    if (s == nullptr || s->is_async != MODE_GENERATOR || s->run_state > RUN_SUSPENDED || s->word1 != BODY_BYTECODE ||
        s->ref1 == 0)
        return nullptr;
    return s;
}
// Likewise a synchronous generator of a bytecode body not started yet, whose first next may start
// its run in the loop (its environment is the state's env).
inline val::GenState* gen_bc_fresh(uint64_t this_v) { return gen_bc_in(this_v, RUN_NOT_STARTED); }
inline gc::GcVec* gen_bc_save(const val::GenState* s) { return reinterpret_cast<gc::GcVec*>(s->ref1); }
inline void gen_bc_take(val::GenState* s) { s->run_state = RUN_RUNNING; }
inline void gen_bc_yielded(val::GenState* s, uint64_t value) {
    gc::set(s, &s->val1, value);
    s->run_state = RUN_SUSPENDED;
}
void gen_bc_done(val::GenState* s);
[[nodiscard]] uint32_t after_async(Realm* realm, val::GenState* s, uint32_t outcome);
// The handler of the await resumption functions (30033 with RESUME_NEXT, 30034 with RESUME_THROW).
Result<uint64_t> await_resume(Realm* realm, JsObj* fn, uint64_t value, uint64_t mode);
// The same for the state itself (the job of an await's reaction record).
Result<uint64_t> await_resume_state(Realm* realm, val::GenState* s, uint64_t value, uint64_t mode);
[[nodiscard]] uint32_t async_after(Realm* realm, val::GenState* s, uint32_t outcome);
// next, throw and return of an async-generator object (NativeIds 30004, 30006, 30005).
Result<uint64_t> async_gen_request(Realm* realm, uint64_t this_v, uint64_t value, uint64_t mode);
[[nodiscard]] uint32_t async_gen_drain(Realm* realm, val::GenState* s);
[[nodiscard]] uint32_t settle_front(Realm* realm, val::GenState* s, uint32_t outcome);
constexpr uint64_t AGEN_DRAIN_MAX = 1000000;

}  // namespace gen
