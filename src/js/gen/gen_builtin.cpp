// The dispatcher of the suspendable-code natives (NativeIds 30000 to 39999) and the Promise
// built-ins: the constructor, then, catch and finally, resolve and reject, the four combinators
// with their element functions, and the handlers of the promise core's internal functions.
//
// Word use of the internal objects made here:
//   combinator record (30042)  slot_c result promise, elems the results, length n, node the
//                              combinator's NativeId, native_id the count of reports (it is never called)
//   element function           slot_c the record, length its index, node 1 once called
//   finally function           slot_b the callback; its thunks slot_b the value or reason
#include <cstring>

#include "js/gen/gen.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using val::JsPromise;

// Calls arrive at gen_native, which routes them by id to the generator, BigInt or Promise
// handlers. The helper functions made here are native objects that carry their data in their own
// words, so a later call of one takes the same route: gen_native fetches the called object and
// promise_native hands it to combine_slot or finally_step, which read what slot_fn or holder_fn
// stored. The element functions of one combinator share a record, whose report count and length
// together decide when the result promise settles. A failed status and a script exception are
// separate outcomes: an exception leaves the status OK and sits in the context's state word, so
// code that may run script has to check both.
constexpr uint64_t PROTO_AGGREGATE_ERROR = 34;

uint64_t undef(Realm* realm) { return val::realm_undefined(realm); }

// A missing argument reads as undefined, so callers can ask for any index without looking at the
// count first.
uint64_t arg_at(Realm* realm, Args* args, uint64_t i) {
    return i < interp::args_count(args) ? interp::args_at(realm, args, i) : undef(realm);
}

// The status is OK when the error object could be made: the exception itself is in the state word,
// and the undefined returned here is only a filler. The length is passed by hand and has to fit
// the text.
Result<uint64_t> throw_type(Realm* realm, const char* msg, uint64_t len) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, len);
    return {t.status, undef(realm)};
}

// Turns a pending script exception into a plain value: the state goes back to normal and the
// thrown value is returned. It is meant for a state of ST_THROW, and callers test ctx->stop first,
// because clearing the state of a forced stop would let the script run on.
uint64_t take_throw(Realm* realm) {
    realm->ctx->state = interp::ST_NORMAL;
    return realm->completion;
}

// Adapts a typed promise result to the value result that natives answer with; the status passes
// through, so callers still check it before using the value.
Result<uint64_t> promise_value(Result<JsPromise*> p) { return {p.status, val::as_value(p.value)}; }

// Arity 1, as the element functions built on it take one value, the outcome of their element.
Result<uint64_t> empty_native(Realm* realm, uint64_t native_id) {
    return interp::make_native(realm, native_id, 1, reinterpret_cast<const uint8_t*>(""), 0);
}

// Promise(executor), honouring new.target for the prototype (ECMA-262 §27.2.3.1).
Result<uint64_t> promise_ctor(Realm* realm, uint64_t executor, uint64_t new_target) {
    uint64_t u = undef(realm);
    // Both forms of a plain call are refused: 0 for no new.target at all, and the undefined value.
    if (new_target == 0 || val::is_undefined(new_target))
        return throw_type(realm, "Promise must be called with new    ", 35);
    if (!val::is_callable(executor)) return throw_type(realm, "the executor is not a function", 30);
    JsObj* proto = val::realm_proto(realm, PROTO_PROMISE);
    // A new.target whose prototype property is an object supplies the prototype, so an instance of
    // a class extending Promise inherits from that class; any other value leaves the realm's own.
    // The property read can run a getter, hence the check for an exception before the promise is
    // made.
    if (JsObj* nt = val::as_obj(new_target)) {
        Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
        if (!k.ok()) return k;
        Result<uint64_t> pv = interp::get_prop(realm, val::as_value(nt), k.value);
        if (!pv.ok() || interp::abrupt(realm)) return {pv.status, u};
        if (JsObj* o = val::as_obj(pv.value)) proto = o;
    }
    Result<JsPromise*> pr = val::promise_new(realm, proto);
    if (!pr.ok()) return {pr.status, u};
    JsPromise* p = pr.value;
    // One vector is shared by both functions as their mark that the pair has acted. With an
    // executor that calls resolve(1) and then throws 2, the mark is set by the first call, so the
    // later rejection does nothing and the promise keeps 1.
    Result<gc::GcVec*> already = gc::vec_new(gc::VEC_REFS);
    if (!already.ok()) return {already.status, u};
    Result<uint64_t> res = resolving_fn(realm, p, NID_RESOLVE_FN, already.value);
    if (!res.ok()) return res;
    Result<uint64_t> rej = resolving_fn(realm, p, NID_REJECT_FN, already.value);
    if (!rej.ok()) return rej;
    Result<Args*> args = interp::args_new(realm);
    if (!args.ok()) return {args.status, u};
    if (gc::vec_push(args.value, res.value) != STATUS_OK || gc::vec_push(args.value, rej.value) != STATUS_OK)
        return {STATUS_NO_MEMORY, u};
    // The executor runs synchronously, before the constructor returns, and its return value is not
    // used; only an exception matters.
    Result<uint64_t> r = interp::call_function(realm, executor, u, args.value);
    if (!r.ok()) return r;
    if (realm->ctx->state == interp::ST_THROW) {
        // A forced stop is no exception of the executor: it goes on unwinding.
        if (realm->ctx->stop) return {STATUS_OK, u};
        // Through the reject function (ECMA-262 §27.2.3.1): ignored once the pair has acted.
        Result<uint64_t> rr = run_resolving_fn(realm, val::as_obj(rej.value), NID_REJECT_FN, take_throw(realm));
        if (!rr.ok()) return rr;
    }
    return {STATUS_OK, val::as_value(p)};
}

// Invoke(target, "then", args) (ECMA-262 §7.3.21): catch and finally work on any thenable.
Result<uint64_t> invoke_then(Realm* realm, uint64_t target, uint64_t a, uint64_t b, uint64_t argc) {
    uint64_t u = undef(realm);
    Result<uint64_t> k = key_of(realm, 4);
    if (!k.ok()) return k;
    // The property is read from the target itself, so a subclass or a foreign thenable with its
    // own then method is honoured. A getter may throw, which ends the call with the exception
    // still pending.
    Result<uint64_t> then = interp::get_prop(realm, target, k.value);
    if (!then.ok() || interp::abrupt(realm)) return {then.status, u};
    if (!val::is_callable(then.value)) return throw_type(realm, "then is not a function", 22);
    Result<Args*> args = interp::args_new(realm);
    if (!args.ok()) return {args.status, u};
    // With argc 1 the second argument is left out altogether, so the callee sees one argument and
    // not an explicit undefined; finally_step calls it that way.
    if (gc::vec_push(args.value, a) != STATUS_OK || (argc > 1 && gc::vec_push(args.value, b) != STATUS_OK))
        return {STATUS_NO_MEMORY, u};
    return interp::call_function(realm, then.value, target, args.value);
}

// A native holding one value in slot_b: the finally thunks.
Result<uint64_t> holder_fn(Realm* realm, uint64_t native_id, uint64_t value, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, reinterpret_cast<const uint8_t*>(""), 0);
    if (!f.ok()) return f;
    JsObj* o = val::as_obj(f.value);
    // Stored through gc::set, as are the other references these helpers put into an object's
    // words, so that the collector learns of the store.
    gc::set(o, &o->slot_b, value);
    return f;
}

// Promise.withResolvers: a new promise with its resolving functions.
Result<uint64_t> with_resolvers(Realm* realm) {
    uint64_t u = undef(realm);
    Result<JsPromise*> p = new_promise(realm);
    if (!p.ok()) return {p.status, u};
    Result<gc::GcVec*> already = gc::vec_new(gc::VEC_REFS);
    if (!already.ok()) return {already.status, u};
    Result<uint64_t> res = resolving_fn(realm, p.value, NID_RESOLVE_FN, already.value);
    if (!res.ok()) return res;
    Result<uint64_t> rej = resolving_fn(realm, p.value, NID_REJECT_FN, already.value);
    if (!rej.ok()) return rej;
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok()) return {o.status, u};
    const uint64_t all = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
    // Indices for key_of, in step with the values below: 2 is promise, 0 is resolve, 1 is reject.
    // The order is also the order in which the properties are defined.
    const uint64_t keys[3] = {2, 0, 1};
    const uint64_t values[3] = {val::as_value(p.value), res.value, rej.value};
    for (int i = 0; i < 3; i++) {
        Result<uint64_t> k = key_of(realm, keys[i]);
        if (!k.ok()) return k;
        if (interp::define_value(realm, o.value, k.value, values[i], all) != STATUS_OK) return {STATUS_NO_MEMORY, u};
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// Promise.try(f, ...args): f's result or exception as a promise.
Result<uint64_t> promise_try(Realm* realm, uint64_t this_v, Args* args) {
    uint64_t u = undef(realm);
    // The receiver is only checked for being a constructor; the promise itself comes from
    // new_promise and has the realm's Promise prototype.
    if (!interp::is_constructor(this_v)) return throw_type(realm, "Promise.try needs a constructor", 31);
    Result<JsPromise*> p = new_promise(realm);
    if (!p.ok()) return {p.status, u};
    Result<Args*> rest = interp::args_new(realm);
    if (!rest.ok()) return {rest.status, u};
    // Starts at 1 because argument 0 is the function to call: try(f, 3, 4) calls f(3, 4).
    for (uint64_t i = 1; i < interp::args_count(args); i++)
        if (gc::vec_push(rest.value, interp::args_at(realm, args, i)) != STATUS_OK) return {STATUS_NO_MEMORY, u};
    Result<uint64_t> r = interp::call_function(realm, arg_at(realm, args, 0), u, rest.value);
    if (!r.ok()) return r;
    uint32_t st;
    if (realm->ctx->state == interp::ST_THROW) {
        // A forced stop also shows as ST_THROW. Returning with the state untouched keeps it
        // unwinding, where take_throw would turn it into an ordinary rejection.
        if (realm->ctx->stop) return {STATUS_OK, u};
        st = settle_promise(realm, p.value, take_throw(realm), val::PROMISE_REJECTED);
    } else {
        // Resolving, not settling: when the function returns a thenable the promise adopts it and
        // follows its outcome. A thrown value above is taken as the reason as it is, even if it is
        // a promise.
        st = resolve_promise(realm, p.value, r.value);
    }
    return {st, val::as_value(p.value)};
}

// The finally functions (ECMA-262 §27.2.5.3.1, .2): run the callback, wait for its result, then
// pass the value on or throw the reason again.
Result<uint64_t> finally_step(Realm* realm, JsObj* fn, uint64_t native_id, uint64_t value) {
    uint64_t u = undef(realm);
    // The callback gets no arguments, so it cannot tell the value or reason from its call. If it
    // throws, that exception stays pending and takes the place of the original outcome.
    Result<uint64_t> r = interp::call_function(realm, fn->slot_b, u, nullptr);
    if (!r.ok() || interp::abrupt(realm)) return {r.status, u};
    Result<JsPromise*> p = promise_resolve_value(realm, r.value);
    if (!p.ok()) return {p.status, u};
    // The thunk is subscribed as the fulfilment handler in both cases, since it must run once the
    // callback's own result is fulfilled. For a promise rejected with 1 whose callback returns 2,
    // the 2 is dropped and the thrower throws 1 again. If the callback's promise rejects instead,
    // the thunk does not run and that new reason passes on.
    Result<uint64_t> thunk =
        holder_fn(realm, native_id == NID_FINALLY_REJECTED ? NID_THROWER : NID_VALUE_THUNK, value, 0);
    if (!thunk.ok()) return thunk;
    return invoke_then(realm, val::as_value(p.value), thunk.value, u, 1);
}

// The rejection of Promise.any once every element rejected: an AggregateError when the realm has
// one, else a TypeError; with the reasons as "errors" in their order (none, for no elements),
// as ECMA-262 gives it an own data property, writable, configurable and not enumerable.
Result<uint64_t> any_error(Realm* realm, gc::GcVec* reasons) {
    // Made as a TypeError first, so that a complete error object exists whether or not the realm
    // has the other prototype; the prototype is then swapped in place.
    Result<uint64_t> e = interp::make_error(realm, interp::ERR_TYPE, "all promises were rejec", 23);
    if (!e.ok()) return e;
    JsObj* err = val::as_obj(e.value);
    if (JsObj* agg = val::realm_proto(realm, PROTO_AGGREGATE_ERROR)) val::obj_set_proto(err, agg);
    Result<uint64_t> arr = array_of(realm, reasons);  // an empty array for a null vector
    if (!arr.ok()) return arr;
    // Index 9 falls under key_of's rule that any index without a name of its own stands for
    // errors.
    Result<uint64_t> k = key_of(realm, 9);
    if (!k.ok()) return k;
    if (interp::define_value(realm, err, k.value, arr.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE) != STATUS_OK)
        return {STATUS_NO_MEMORY, 0};
    return e;
}

// Takes its length from strlen, so the text must end in a zero byte, and it must be ASCII.
Result<uint64_t> ascii_str(Realm* realm, const char* s) {
    Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
    return {r.status, val::as_value(r.value)};
}

}  // namespace

// Copies the vector's values in order into a new script array, so later changes to the vector do
// not show in the array. The length word is set once all elements are in; on failure the value is
// 0 and the partly filled array is dropped.
Result<uint64_t> array_of(Realm* realm, gc::GcVec* values) {
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return {a.status, 0};
    const uint64_t n = gc::vec_len(values);
    for (uint64_t i = 0; i < n; i++)
        if (val::elems_push(realm, a.value, gc::vec_get(values, i)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    a.value->length = n;
    return {STATUS_OK, val::as_value(a.value)};
}

// Checks the receiver before anything is allocated, then subscribes a fresh derived promise and
// returns it. The derived promise comes from new_promise, so no constructor property of p is read.
Result<uint64_t> promise_then(Realm* realm, uint64_t p, uint64_t on_fulfilled, uint64_t on_rejected) {
    uint64_t u = undef(realm);
    JsPromise* pp = val::as_promise(p);
    if (!pp) return throw_type(realm, "not a promise", 13);
    Result<JsPromise*> d = new_promise(realm);
    if (!d.ok()) return {d.status, u};
    Result<uint8_t> done = perform_then_on(realm, pp, on_fulfilled, on_rejected, d.value);
    if (!done.ok()) return {done.status, u};
    return {STATUS_OK, val::as_value(d.value)};
}

// Works through the target's own then method, so any object is accepted here and a missing then is
// reported by invoke_then.
Result<uint64_t> promise_finally(Realm* realm, uint64_t p, uint64_t on_finally) {
    if (!val::is_object(p)) return throw_type(realm, "not a promise", 13);
    // Something that is not callable is handed to then twice as it stands, which leaves the
    // treatment of such handlers to then.
    if (!val::is_callable(on_finally)) return invoke_then(realm, p, on_finally, on_finally, 2);
    // Two functions are needed because the outcome is known only from which one gets called:
    // finally_step picks the value thunk or the thrower by the native id. Each holds the same
    // callback in slot_b.
    Result<uint64_t> ff = holder_fn(realm, NID_FINALLY_FULFILLED, on_finally, 1);
    if (!ff.ok()) return ff;
    Result<uint64_t> fr = holder_fn(realm, NID_FINALLY_REJECTED, on_finally, 1);
    if (!fr.ok()) return fr;
    return invoke_then(realm, p, ff.value, fr.value, 2);
}

// Builds one element function of a combinator. Ordinary words of the function object are reused:
// length holds the element's index and node the mark that it was called, which must start at 0 for
// combine_slot to accept the first call.
Result<uint64_t> slot_fn(Realm* realm, uint64_t native_id, JsObj* record, uint64_t index) {
    Result<uint64_t> f = empty_native(realm, native_id);
    if (!f.ok()) return f;
    JsObj* o = val::as_obj(f.value);
    gc::set(o, &val::full(o)->slot_c, val::as_value(record));
    o->length = index;
    val::full(o)->node = 0;
    return f;
}

// The combinators take the iterable's values one at a time with a budget step each, so an endless
// iterator ends under the budget instead of being collected first, and subscribe to each element
// through the internal then (no "then" or "resolve" property is read; a thenable that is no promise
// is adopted by a job). An abrupt step closes the iterator and rejects the result. The record counts
// its elements in length, which stays past every count while the iteration runs, so nothing can
// finish the result before the iteration ends.
Result<uint64_t> promise_combine(Realm* realm, uint64_t id, uint64_t iterable) {
    uint64_t u = undef(realm);
    Result<JsPromise*> pr = new_promise(realm);
    if (!pr.ok()) return {pr.status, u};
    JsPromise* p = pr.value;
    Result<JsObj*> rec = val::obj_new_proto(realm, nullptr);
    if (!rec.ok()) return {rec.status, u};
    JsObj* r = rec.value;
    // From here on the object is a bare record: native_id counts reports from 0 and node keeps the
    // combinator's id. The length starts at the largest value so that the test in combine_slot,
    // count below length, holds until the loop is over.
    r->cls = val::CLS_NATIVE;
    val::full(r)->native_id = 0;
    r->length = UINT64_MAX;
    val::full(r)->node = id;
    gc::set(r, &val::full(r)->slot_c, val::as_value(p));
    Result<gc::GcVec*> results = gc::vec_new(gc::VEC_REFS);
    if (!results.ok()) return {results.status, u};
    gc::set(r, &r->elems, results.value);
    // The resolving functions of the result promise keep no mark: settling once is enough.
    uint64_t resolve_p = 0, reject_p = 0;
    // Only outcomes that decide the result alone get a resolving function: any fulfilment for race
    // and any, any rejection for race and all. The remaining outcomes go through element
    // functions.
    if (id == NID_RACE || id == NID_ANY) {
        Result<uint64_t> f = resolving_fn(realm, p, NID_RESOLVE_FN, nullptr);
        if (!f.ok()) return f;
        resolve_p = f.value;
    }
    if (id == NID_RACE || id == NID_ALL) {
        Result<uint64_t> f = resolving_fn(realm, p, NID_REJECT_FN, nullptr);
        if (!f.ok()) return f;
        reject_p = f.value;
    }
    interp::IterRec it{};
    if (interp::iter_open(realm, iterable, &it) != STATUS_OK) return {STATUS_NO_MEMORY, u};
    uint64_t n = 0;
    while (!interp::abrupt(realm)) {
        uint64_t value = u;
        Result<uint8_t> more = interp::iter_step(realm, &it, &value);
        if (!more.ok()) return {more.status, u};
        if (!more.value) break;
        // The step is charged after a value was obtained and before anything is allocated for it,
        // so an endless iterator pays for each round.
        if (!interp::step(realm, *realm->ctx)) break;
        // Reserves the element's place with undefined before its function exists, so index n is
        // valid whenever that function reports, in whatever order the elements settle. Race
        // collects nothing and needs no place.
        if (id != NID_RACE && gc::vec_push(results.value, u) != STATUS_OK) return {STATUS_NO_MEMORY, u};
        Result<JsPromise*> ep = promise_resolve_value(realm, value);
        if (!ep.ok()) return {ep.status, u};
        if (interp::abrupt(realm)) break;
        uint64_t on_f = resolve_p, on_r = reject_p;
        Result<uint64_t> f{STATUS_OK, 0};
        switch (id) {
            case NID_ALL:
                f = slot_fn(realm, NID_ALL_ELEMENT, r, n);
                on_f = f.value;
                break;
            case NID_ALL_SETTLED:
                f = slot_fn(realm, NID_SETTLED_FULFILLED, r, n);
                // Checked at once because the next call overwrites f; the other cases are covered
                // by the test after the switch.
                if (!f.ok()) return f;
                on_f = f.value;
                f = slot_fn(realm, NID_SETTLED_REJECTED, r, n);
                on_r = f.value;
                break;
            case NID_ANY:
                f = slot_fn(realm, NID_ANY_REJECTED, r, n);
                on_r = f.value;
                break;
            default: break;
        }
        if (!f.ok()) return f;
        // Counted before subscribing, so n covers each element whose functions were made.
        n++;
        // No derived promise is passed, since nobody could see it: the handlers alone carry the
        // outcome to the result.
        Result<uint8_t> done = perform_then(realm, val::as_value(ep.value), on_f, on_r, nullptr);
        if (!done.ok()) return {done.status, u};
    }
    if (interp::abrupt(realm)) {
        if (realm->ctx->stop) return {STATUS_OK, u};
        if (interp::iter_close(realm, &it) != STATUS_OK) return {STATUS_NO_MEMORY, u};
        // Asked a second time because closing the iterator can run its return method, and the
        // budget may run out there.
        if (realm->ctx->stop) return {STATUS_OK, u};
        uint32_t st = settle_promise(realm, p, take_throw(realm), val::PROMISE_REJECTED);
        return {st, val::as_value(p)};
    }
    // The true count replaces the placeholder, so from now on the last report can finish the
    // result. Reports that came in before this moment could not, which is why the count is
    // compared here once more.
    r->length = n;
    // An empty race ends here and stays pending for good. For the others an empty iterable gives 0
    // < 0, which is false, so the code below settles at once: all and allSettled with an empty
    // array, any with an error that holds no reasons.
    if (id == NID_RACE || val::full(r)->native_id < n) return {STATUS_OK, val::as_value(p)};
    // Every element settled already (none, or thenables that settled inside their then).
    if (id == NID_ANY) {
        Result<uint64_t> e = any_error(realm, n ? r->elems : nullptr);
        if (!e.ok()) return e;
        return {settle_promise(realm, p, e.value, val::PROMISE_REJECTED), val::as_value(p)};
    }
    Result<uint64_t> arr = array_of(realm, r->elems);
    if (!arr.ok()) return arr;
    return {resolve_promise(realm, p, arr.value), val::as_value(p)};
}

// Takes the report of one element: stores its result at the element's index and, when it is the
// last one outstanding, settles the combinator's promise. Calls after the first do nothing, so a
// repeated report cannot raise the count twice.
Result<uint64_t> combine_slot(Realm* realm, uint64_t id, JsObj* fn, uint64_t value) {
    uint64_t u = undef(realm);
    if (val::full(fn)->node == 1) return {STATUS_OK, u};
    val::full(fn)->node = 1;
    JsObj* rec = val::as_obj(val::full(fn)->slot_c);
    if (!rec) return {STATUS_OK, u};
    JsPromise* p = val::as_promise(val::full(rec)->slot_c);
    const uint64_t index = fn->length;
    uint64_t result = value;
    // The allSettled functions wrap the outcome in an object with status and either value or
    // reason; for all and any the bare value or reason is stored.
    if (id == NID_SETTLED_FULFILLED || id == NID_SETTLED_REJECTED) {
        const bool ok = id == NID_SETTLED_FULFILLED;
        Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        if (!o.ok()) return {o.status, u};
        Result<uint64_t> ks = key_of(realm, 5);
        if (!ks.ok()) return ks;
        Result<uint64_t> text = ascii_str(realm, ok ? "fulfilled" : "rejected");
        if (!text.ok()) return text;
        Result<uint64_t> kv = ok ? val::key_for_name(realm, lex::ID_VALUE) : key_of(realm, 8);
        if (!kv.ok()) return kv;
        const uint64_t all = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
        if (interp::define_value(realm, o.value, ks.value, text.value, all) != STATUS_OK ||
            interp::define_value(realm, o.value, kv.value, value, all) != STATUS_OK)
            return {STATUS_NO_MEMORY, u};
        result = val::as_value(o.value);
    }
    // Written by index and not appended, so the result follows the order of the iterable even when
    // elements settle out of order.
    gc::vec_set(rec->elems, index, result);
    val::full(rec)->native_id++;
    // With three elements and the iteration over, the counts 1 and 2 return here and 3 goes on.
    // For all, a rejected element never reports, so the count stays below the length and the array
    // is not built.
    if (val::full(rec)->native_id < rec->length || !p) return {STATUS_OK, u};
    if (id == NID_ANY_REJECTED) {
        Result<uint64_t> e = any_error(realm, rec->elems);
        if (!e.ok()) return e;
        return {settle_promise(realm, p, e.value, val::PROMISE_REJECTED), u};
    }
    Result<uint64_t> arr = array_of(realm, rec->elems);
    if (!arr.ok()) return arr;
    return {resolve_promise(realm, p, arr.value), u};
}

// ---- BigInt (the arithmetic is the BigInt library's; without it every conversion that needs
// arithmetic throws "BigInt not supported")

namespace {

// Powers of two are exact as doubles, so comparing against these bounds involves no rounding. They
// guard the casts to 64-bit integers, which C++ leaves undefined for a double out of range.
constexpr double TWO_63 = 9223372036854775808.0;
constexpr double TWO_64 = 18446744073709551616.0;

// Like throw_type, with the kind of error chosen by the caller.
Result<uint64_t> throw_kind(Realm* realm, uint32_t kind, const char* msg, uint64_t len) {
    Result<uint64_t> t = interp::throw_error(realm, kind, msg, len);
    return {t.status, undef(realm)};
}

// The BigInt of an integral, finite double: its 53-bit significand shifted into place.
Result<uint64_t> bigint_of_f64(Realm* realm, const interp::BigIntOps* ops, double d) {
    // The library's own conversion is preferred when the table has one; the rest is the fallback
    // built from bi_from_u64 and bi_shl.
    if (ops->bi_from_f64 != nullptr) return ops->bi_from_f64(realm, d);
    // Negative zero is not below 0, so it takes the positive path and gives a plain zero.
    const uint8_t neg = d < 0 ? 1 : 0;
    double m = neg ? -d : d;
    if (m < TWO_64) return ops->bi_from_u64(realm, uint64_t(m), neg);
    uint64_t shift = 0;
    // For 2^64 the loop halves to 2^63 and then to 2^62 with shift 2, and shifting 2^62 left by 2
    // gives the value back. No bit is lost, because a double of at least 2^63 is a multiple of
    // 2^11. A finite double needs at most 961 halvings, so the bound of 2000 only ends the loop
    // for an infinity, which the caller has already refused.
    while (m >= TWO_63 && shift < 2000) {
        m /= 2.0;  // exact: m is an integer far above 2^53
        shift++;
    }
    Result<uint64_t> b = ops->bi_from_u64(realm, uint64_t(m), neg);
    if (!b.ok()) return b;
    return ops->bi_shl(realm, b.value, shift, 1);
}

// Accepts a BigInt itself or an object that holds one in slot_b, and answers 0 for anything else,
// which the caller turns into a TypeError.
uint64_t this_bigint(uint64_t this_v) {
    if (val::is_bigint(this_v)) return this_v;
    const JsObj* o = val::as_obj(this_v);
    return o && val::is_bigint(o->slot_b) ? o->slot_b : 0;
}

// x modulo 2^bits, read as unsigned, or as signed when `signed_flag` is set.
Result<uint64_t> bigint_wrap(Realm* realm, const interp::BigIntOps* ops, uint64_t bits, uint64_t x,
                             uint8_t signed_flag) {
    if (signed_flag && ops->bi_as_int_n != nullptr) return ops->bi_as_int_n(realm, bits, x);
    if (!signed_flag && ops->bi_as_uint_n != nullptr) return ops->bi_as_uint_n(realm, bits, x);
    // Nothing is left of a value modulo 1, and returning here also keeps bits - 1 below from
    // wrapping around.
    if (bits == 0) return ops->bi_from_u64(realm, 0, 0);
    const bool neg = val::bigint_sign(x) != 0;
    // Wider than any BigInt the library makes: only a negative value changes (unsigned).
    if (bits > 1000000) {
        // A value narrower than the width is its own remainder. A negative one read as unsigned
        // would become 2^bits + x, a number about as wide as bits itself, so a RangeError is
        // thrown instead of building it.
        if (signed_flag || !neg) return {STATUS_OK, x};
        return throw_kind(realm, interp::ERR_RANGE, "Maximum BigInt size exceeded", 28);
    }
    Result<uint64_t> one = ops->bi_from_u64(realm, 1, 0);
    if (!one.ok()) return one;
    Result<uint64_t> modulus = ops->bi_shl(realm, one.value, bits, 1);
    if (!modulus.ok()) return modulus;
    // The second argument is the sign, so this is -1; adding it to 2^bits gives the mask of that
    // many ones, 255 for 8 bits.
    Result<uint64_t> minus_one = ops->bi_from_u64(realm, 1, 1);
    if (!minus_one.ok()) return minus_one;
    Result<uint64_t> mask = ops->bi_add(realm, modulus.value, minus_one.value);
    if (!mask.ok()) return mask;
    Result<uint64_t> low = ops->bi_and(realm, x, mask.value);  // two's complement: x mod 2^bits
    if (!low.ok() || !signed_flag) return low;
    Result<uint64_t> half = ops->bi_shl(realm, one.value, bits - 1, 1);
    if (!half.ok()) return half;
    // The upper half of the range stands for negative numbers. With 8 bits, 127 is below 128 and
    // stays, 128 becomes 128 - 256 = -128, and 255 becomes -1.
    if (ops->bi_cmp(low.value, half.value) < 0) return low;
    Result<uint64_t> neg_mod = ops->bi_neg(realm, modulus.value);
    if (!neg_mod.ok()) return neg_mod;
    return ops->bi_add(realm, low.value, neg_mod.value);
}

}  // namespace

Result<uint64_t> bigint_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    uint64_t u = undef(realm);
    // May be null when no BigInt library is attached. Each branch tests it only where arithmetic
    // is about to start, so argument errors and answers that need no arithmetic do not depend on
    // it.
    const interp::BigIntOps* ops = realm->ctx->bigint;
    const uint64_t a0 = arg_at(realm, args, 0);
    switch (id) {
        case NID_BIGINT: {
            if (new_target != 0 && !val::is_undefined(new_target))
                return throw_type(realm, "BigInt is not a constructo", 26);
            // Objects are reduced to a primitive first, which can run script; the cases below then
            // look only at the primitive.
            Result<uint64_t> prim = interp::to_primitive(realm, a0, interp::HINT_NUMBER);
            if (!prim.ok() || interp::abrupt(realm)) return {prim.status, u};
            const uint64_t v = prim.value;
            if (val::is_bigint(v)) return {STATUS_OK, v};
            if (val::is_number(v)) {
                const double d = val::num_value(v);
                // Three tests in one: NaN differs from itself, an infinity minus itself is NaN and
                // so not 0, and a fraction such as 1.5 differs from its truncation.
                if (!(d == d) || d - d != 0.0 || __builtin_trunc(d) != d)
                    return throw_kind(realm, interp::ERR_RANGE, "the number is not an integer   ", 31);
                if (!ops) return interp::bigint_missing(realm);
                return bigint_of_f64(realm, ops, d);
            }
            if (val::is_bool(v)) {
                if (!ops) return interp::bigint_missing(realm);
                return ops->bi_from_u64(realm, val::bool_value(v) ? 1 : 0, 0);
            }
            if (val::is_string(v)) {
                if (!ops) return interp::bigint_missing(realm);
                Result<uint64_t> b = ops->bi_parse(realm, v);
                if (!b.ok()) return b;
                // A value of 0 with an OK status is the parser's sign that the text is no BigInt;
                // it is not the number zero.
                if (b.value == 0) return throw_kind(realm, interp::ERR_SYNTAX, "cannot convert the text to a Big", 32);
                return b;
            }
            return throw_type(realm, "cannot convert this to a BigInt", 31);
        }
        case NID_BIGINT_AS_INT_N:
        case NID_BIGINT_AS_UINT_N: {
            // The width is converted before the second argument is looked at, so an exception from
            // that conversion comes first.
            Result<uint64_t> bits = interp::to_index(realm, a0);
            if (!bits.ok() || interp::abrupt(realm)) return {bits.status, u};
            const uint64_t big = arg_at(realm, args, 1);
            if (!val::is_bigint(big)) return throw_type(realm, "not a BigInt", 12);
            if (!ops) return interp::bigint_missing(realm);
            return bigint_wrap(realm, ops, bits.value, big, id == NID_BIGINT_AS_INT_N ? 1 : 0);
        }
        default: break;
    }
    // Reached by the prototype methods, the ids that the switch does not handle; they take their
    // BigInt from the receiver.
    const uint64_t b = this_bigint(this_v);
    if (b == 0) return throw_type(realm, "not a BigInt", 12);
    if (id == NID_BIGINT_VALUE_OF) return {STATUS_OK, b};
    uint64_t radix = 10;
    if (interp::args_count(args) > 0 && !val::is_undefined(a0)) {
        Result<uint64_t> r = interp::to_number(realm, a0);
        if (!r.ok() || interp::abrupt(realm)) return {r.status, u};
        double d;
        // The result word of to_number holds the bits of a double, so they are copied out and not
        // converted as an integer.
        std::memcpy(&d, &r.value, 8);
        // Truncates toward zero, so a radix of 16.9 counts as 16. NaN and values outside the
        // int64_t range become INT64_MIN, since casting them would be undefined.
        const int64_t t = (d == d && d > -TWO_63 && d < TWO_63) ? int64_t(d) : INT64_MIN;
        // Comparing as unsigned makes negative numbers huge, so -1 and the INT64_MIN marker both
        // fail the upper bound.
        if (uint64_t(t) < 2 || uint64_t(t) > 36) return throw_kind(realm, interp::ERR_RANGE, "the radix is out of ran", 23);
        radix = uint64_t(t);
    }
    if (!ops) return interp::bigint_missing(realm);
    return ops->bi_to_string(realm, b, uint32_t(radix));
}

// Works in two stages: the first switch holds the functions scripts call by name, which need only
// the receiver and arguments, and the second the internal functions, whose data sit in the callee.
Result<uint64_t> promise_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                                uint64_t arg0, uint64_t callee) {
    uint64_t u = undef(realm);
    JsObj* self = val::as_obj(callee);
    switch (id) {
        case NID_PROMISE: return promise_ctor(realm, arg0, new_target);
        case NID_PROMISE_RESOLVE: return promise_value(promise_resolve_value(realm, arg0));
        case NID_PROMISE_REJECT: {
            Result<JsPromise*> p = new_promise(realm);
            if (!p.ok()) return {p.status, u};
            // Settles directly, so a promise given as the reason is not adopted but becomes the
            // reason itself.
            return {settle_promise(realm, p.value, arg0, val::PROMISE_REJECTED), val::as_value(p.value)};
        }
        case NID_THEN: return promise_then(realm, this_v, arg0, arg_at(realm, args, 1));
        // catch is then with undefined in the fulfilment place, looked up on the receiver, so an
        // overridden then takes effect here too.
        case NID_CATCH: return invoke_then(realm, this_v, u, arg0, 2);
        case NID_WITH_RESOLVERS:
            if (!interp::is_constructor(this_v)) return throw_type(realm, "Promise.withResolvers needs a constructor", 41);
            return with_resolvers(realm);
        case NID_TRY: return promise_try(realm, this_v, args);
        case NID_FINALLY: return promise_finally(realm, this_v, arg0);
        case NID_ALL:
        case NID_RACE:
        case NID_ALL_SETTLED:
        case NID_ANY: return promise_combine(realm, id, arg0);
        default: break;
    }
    // Without a called object there are no words to read, so the internal functions answer
    // undefined.
    if (!self) return {STATUS_OK, u};
    switch (id) {
        case NID_RESOLVE_FN:
        case NID_REJECT_FN: return run_resolving_fn(realm, self, id, arg0);
        case NID_REACTION: return run_reaction(realm, self);
        case NID_THENABLE_JOB: return run_thenable_job(realm, self);
        case NID_AWAIT_FULFILLED: return await_resume(realm, self, arg0, RESUME_NEXT);
        case NID_AWAIT_REJECTED: return await_resume(realm, self, arg0, RESUME_THROW);
        case NID_ALL_ELEMENT:
        case NID_SETTLED_FULFILLED:
        case NID_SETTLED_REJECTED:
        case NID_ANY_REJECTED: return combine_slot(realm, id, self, arg0);
        case NID_FINALLY_FULFILLED:
        case NID_FINALLY_REJECTED: return finally_step(realm, self, id, arg0);
        case NID_VALUE_THUNK: return {STATUS_OK, self->slot_b};
        // Throwing sets the state word and the status stays OK; the caller finds the exception in
        // the state.
        case NID_THROWER: return {STATUS_OK, interp::throw_value(realm, self->slot_b)};
        default: return {STATUS_OK, u};
    }
}

// The ids of the generator and async-generator methods differ only in the mode they pass on, so
// next, return and throw share one handler per kind of object.
Result<uint64_t> gen_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    const uint64_t a0 = arg_at(realm, args, 0);
    switch (id) {
        case NID_GEN_NEXT: return gen_resume(realm, this_v, a0, RESUME_NEXT);
        case NID_GEN_RETURN: return gen_resume(realm, this_v, a0, RESUME_RETURN);
        case NID_GEN_THROW: return gen_resume(realm, this_v, a0, RESUME_THROW);
        case NID_AGEN_NEXT: return async_gen_request(realm, this_v, a0, RESUME_NEXT);
        case NID_AGEN_RETURN: return async_gen_request(realm, this_v, a0, RESUME_RETURN);
        case NID_AGEN_THROW: return async_gen_request(realm, this_v, a0, RESUME_THROW);
        case NID_ITER_SELF:
        case NID_ASYNC_ITER_SELF: return {STATUS_OK, this_v};
        case NID_HIDDEN: return {STATUS_OK, undef(realm)};
        default: break;
    }
    // The BigInt ids form one closed range, tested before the Promise natives get whatever
    // remains.
    if (id >= NID_BIGINT && id <= NID_BIGINT_TO_LOCALE) return bigint_native(realm, id, this_v, args, new_target);
    // The signature carries an id but not the function object, so the called object is fetched
    // from the interpreter here for the internal functions that keep data in it.
    return promise_native(realm, id, this_v, args, new_target, a0, interp::current_native(realm));
}

// Gives gen_native the signature that a hook record expects; the record itself holds nothing this
// call needs.
Result<uint64_t> gen_native_hook(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                                 const interp::NativeHook* self) {
    (void)self;
    return gen_native(realm, id, this_v, args, new_target);
}

}  // namespace gen
