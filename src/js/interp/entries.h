// The entry points of the engine's higher floors that the evaluator and the floors between it and
// them call back into: the bytecode tier's calls, generator runs and prototype probe (defined in
// js/bytecode), the generator machine's resume step (js/gen) and the core built-ins' helpers that
// the RegExp built-in installs with and calls through (js/builtins). Each is declared here once
// and defined by the floor that owns it, whose own header includes this one; a lower floor calls
// up through these alone.
#pragma once

#include <cstdint>

#include "foundation/result.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace bc {
struct BcState;
}

namespace interp {

// ---- The bytecode tier (js/bytecode)
// The direct call of a compiled body with a fast entry: handled 0 leaves the call to call_internal.
Result<uint8_t> bc_call_fast(Realm* realm, bc::BcState& st, uint64_t callee, uint64_t this_v,
                             const uint64_t* args, uint64_t argc, uint64_t* slot);
// bc_call_fast for a promise job's handler: this undefined, one argument.
Result<uint8_t> bc_call_job(Realm* realm, bc::BcState& st, uint64_t callee, uint64_t arg, uint64_t* slot);
// The unmapped arguments object of a call of fn (the general call's own).
Result<uint64_t> arguments_object(Realm* realm, JsObj* fn, Args* args);
// The body of the generator function fn_node, compiled on its first call: (status, the vector
// of a new run in env) when it runs as bytecode, (status, null) when it stays in the tree path.
Result<gc::GcVec*> bc_gen_prepare(Realm* realm, uint32_t fn_node, uint32_t body, val::Env* env);
// The own property key (prototype) of fn, a function of the compiled body: tried first at the
// slot where the last function of the body held it, which is noted again on a miss; null when fn
// has none.
const val::Prop* bc_own_proto_prop(Realm* realm, const JsObj* fn, uint32_t body, val::Key key);
// Runs a generator body from its entry in env, or resumes the run saved in save with the value
// sent in and the resume mode (0 next, 1 throw, 2 return). Answers (status, 1) when the body
// stopped at a yield, with the yielded value in *yielded and the run saved; (status, 0) when it
// ended, the context's state word telling how (normal end, return with the completion, throw).
Result<uint8_t> bc_gen_run(Realm* realm, gc::GcVec* save, val::Env* env, uint64_t sent, uint64_t resume_mode,
                           uint64_t* yielded);
// The inline caches' prototype probe: the property of key that a read site's prototype code
// (the depth in its low four bits) finds on obj's chain, proving the objects passed have no own
// key; null when the chain no longer fits the code.
Prop* bc_proto_treffer(JsObj* obj, uint32_t code, uint64_t key);

}  // namespace interp

namespace gen {

using val::Realm;

// ---- The generator machine (js/gen)
// NativeIds of the generator and async-generator methods (the suspendable-code natives run from
// 30000 to 39999, reached through `gen_native`).
constexpr uint64_t NID_GEN_NEXT = 30000;
constexpr uint64_t NID_GEN_RETURN = 30001;
constexpr uint64_t NID_GEN_THROW = 30002;
constexpr uint64_t NID_ITER_SELF = 30003;
constexpr uint64_t NID_AGEN_NEXT = 30004;
constexpr uint64_t NID_AGEN_RETURN = 30005;
constexpr uint64_t RESUME_NEXT = 0;
constexpr uint64_t RESUME_THROW = 1;
constexpr uint64_t RESUME_RETURN = 2;
// gen_resume without its result object, for a caller that reads only what the step gave: STEP_VALUE
// with the yielded value in *out, STEP_DONE (the return value in *out; a throw is left in the
// state word), or STEP_RESULT with the result object a yield* delegate answered, to be read as
// any iterator result.
constexpr uint8_t STEP_DONE = 0;
constexpr uint8_t STEP_VALUE = 1;
constexpr uint8_t STEP_RESULT = 2;
Result<uint8_t> gen_resume_step(Realm* realm, uint64_t this_v, uint64_t value, uint64_t mode, uint64_t* out);

}  // namespace gen

namespace builtin {

using val::JsObj;
using val::Realm;

// ---- The core built-ins (js/builtins)
Result<uint64_t> alen(Realm* realm, uint64_t v);
Result<JsObj*> ctor(Realm* realm, JsObj* holder, const char* name, uint64_t len, uint64_t native_id,
                    uint64_t arity, uint64_t proto_slot);
// [[Call]] of callee with argv[0 .. argc-1], for natives that call back into script repeatedly
// (comparators, forEach): a function with compiled code is entered without an argument vector
// or an environment record; anything else goes through call_function.
Result<uint64_t> call_fast(Realm* realm, uint64_t callee, uint64_t this_v, const uint64_t* argv, uint64_t argc);

}  // namespace builtin
