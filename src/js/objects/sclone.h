// Structured clone: a deep copy of a script value graph for the Web APIs that hand data across an
// isolation boundary (structuredClone, the IndexedDB stores). The copy keeps the graph's shape:
// an object reached twice is copied once and cycles stay cycles. Primitives are shared; symbols
// and functions are refused with a TypeError.
//
// The memo maps each source object to its clone. It is a collected map that keeps both sides
// alive: getters and Proxy traps run script in the middle of a clone and may drop the last other
// reference to an object already visited, and a collection there must not free it (its address
// would then be reused by a new object and match the memo by mistake).
//
// Errors are TypeErrors thrown through the context's state word (the answer then undefined);
// a status of 1 means out of memory.
#pragma once
#include <cstdint>

#include "foundation/gc.h"
#include "foundation/result.h"
#include "js/value/val.h"

namespace sclone {

constexpr uint64_t DEPTH_LIMIT = 512;        // a value at depth 513 is refused
constexpr uint64_t NATIVE_REGEXP_CTOR = 3400;  // the RegExp constructor, reached through the native hook

// A new empty memo.
Result<gc::GcMap*> merk_neu();
// The clone of value with a new memo, from depth 0.
Result<uint64_t> sclone(val::Realm* realm, uint64_t value);
// The clone of value at the given depth, recording into and reusing the caller's memo.
Result<uint64_t> sclone_neu(val::Realm* realm, uint64_t value, gc::GcMap* memo, uint64_t depth);
// The recorded clone of source, 0 when absent.
uint64_t merk_suchen(const gc::GcMap* memo, uint64_t source);
// Records source -> clone; answers {status, 1}.
Result<uint8_t> merk_legen(gc::GcMap* memo, uint64_t source, uint64_t clone);
// Makes a TypeError with the message and throws it; answers undefined.
Result<uint64_t> clone_err(val::Realm* realm, const char* msg, uint64_t len);
// 1 when the state word is not 0.
int thrown(const val::Realm* realm);

}  // namespace sclone
