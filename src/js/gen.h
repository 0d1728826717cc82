// Suspendable code and promises: the resumable evaluator that runs generator, async and
// async-generator bodies on a frame stack so they can stop at yield and await, the generator
// objects and async drivers, the promise core with the realm's job queue, and the Promise
// built-ins with their installation. The interpreter reaches it through `InterpCtx.gen_hook`
// (calls of suspendable functions); the host reaches its natives (NativeIds 30000 to 39999)
// through its native chain and drains the job queue with `run_jobs` after every task.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/interp.h"
#include "js/val.h"

namespace gen {

using interp::Args;
using val::JsObj;
using val::Realm;

// ---- Promise core and job queue

// ---- Promise built-ins, the internal natives and their dispatch

// ---- Installation

// ---- Suspension records

// ---- Resumable evaluator core

// ---- Resumable statements and loops

// ---- Resumable expressions

// ---- yield, yield* and await

// ---- Generator objects and async drivers

}  // namespace gen
