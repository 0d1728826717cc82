// One realm for a benchmark program, made on first use and kept as a root of the heap.
#pragma once
#include "foundation/gc.h"
#include "js/value/val.h"

namespace bench_realm {

inline val::Realm* realm() {
    static val::Realm* r = nullptr;
    if (!r) {
        Result<val::Realm*> made = val::realm_new();
        if (!made.ok()) return nullptr;
        r = made.value;
        if (gc::root_add(&r) != STATUS_OK) return nullptr;
    }
    return r;
}

}  // namespace bench_realm
