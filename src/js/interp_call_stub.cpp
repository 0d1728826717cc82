// A stand-in for [[Call]] until function objects and script-function invocation exist: native,
// bound and Proxy callees are called; a script function throws a TypeError. Replaced by the
// full dispatch (call_internal) when script functions can run.
#include "js/interp.h"

namespace interp {

// Rejects values that are not callable, counts the call against the depth limit, then dispatches
// on the class of the callee object. A bound callee re-enters this function with its target, so
// each layer of binding uses one more level of depth. Error paths return undefined beside the
// status.
Result<uint64_t> call_function(Realm* realm, uint64_t callee, uint64_t this_v, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_callable(callee)) {
        Result<uint64_t> t = throw_type_here(realm, "is not a function", 17);
        return {t.status, undef};
    }
    InterpCtx& c = *realm->ctx;
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        // This return skips the decrement at the end, so the count is undone here.
        c.depth--;
        Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Maximum call stack size exceeded", 28);
        return {t.status, undef};
    }
    JsObj* f = val::as_obj(callee);
    Result<uint64_t> r{STATUS_OK, undef};
    switch (f->cls) {
        case val::CLS_NATIVE: {
            c.current_native = callee;
            const NativeHook* h = c.native_hook;
            r = h->code(realm, f->native_id, this_v, args, 0, h);
            break;
        }
        case val::CLS_BOUND: {
            Result<Args*> joined = args_new(realm);
            if (!joined.ok()) {
                r = {joined.status, undef};
                // Leaves the switch instead of returning, so the depth is still given back.
                break;
            }
            uint32_t st = STATUS_OK;
            // Bound arguments come first: elems 1, 2 called with 3 passes 1, 2, 3. Both loops stop
            // at the first failed push.
            for (uint64_t i = 0; i < gc::vec_len(f->elems) && st == STATUS_OK; i++)
                st = gc::vec_push(joined.value, gc::vec_get(f->elems, i));
            for (uint64_t i = 0; i < args_count(args) && st == STATUS_OK; i++)
                st = gc::vec_push(joined.value, gc::vec_get(args, i));
            // slot_c is passed as this, so the this_v of the caller has no effect on a bound
            // function.
            r = st != STATUS_OK ? Result<uint64_t>{st, undef} : call_function(realm, f->slot_b, f->slot_c, joined.value);
            break;
        }
        case val::CLS_PROXY: {
            uint64_t out = 0;
            r = proxy_hook(realm, PROXY_APPLY, f, 0, this_v, undef, args, &out);
            break;
        }
        default: {
            Result<uint64_t> t = throw_type_here(realm, "not callable yet", 16);
            r = {t.status, undef};
            break;
        }
    }
    c.depth--;
    return r;
}

}  // namespace interp
