// Installation of the suspendable-code built-ins into a realm: the iterator and async-iterator
// prototypes' self-returning methods, the generator and async-generator prototypes, the
// prototypes of generator, async-generator and async functions, Promise, BigInt,
// Symbol.asyncIterator, and the promise hook of dynamic import. Runs after the core built-ins.
#include <cstring>

#include "js/gen/gen.h"
#include "js/front/lex.h"

namespace gen {

namespace {

// Enumerable is left out, so the methods, constructors and globals defined with this mask can be
// replaced or deleted by script but don't show up in for-in loops or Object.keys.
constexpr uint64_t ATTRS_METHOD = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;

// Prototype slot i, made (an ordinary object over Object.prototype) when the core left it empty.
Result<JsObj*> proto_slot(Realm* realm, uint64_t i) {
    // A slot already filled is returned untouched, so properties the core put on that object stay.
    // The slot is written only after a successful allocation; on failure it stays empty and the
    // status goes back to the caller.
    if (JsObj* p = val::realm_proto(realm, i)) return {STATUS_OK, p};
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (o.ok()) val::realm_set_proto(realm, i, o.value);
    return o;
}

// Named after the symbol (ECMA-262 §27.1.2.1, §27.1.3.1): "[Symbol.iterator]", "[Symbol.asyncIterator]".
[[nodiscard]] uint32_t define_sym_fn(Realm* realm, JsObj* obj, uint64_t wk, uint64_t native_id, const char* name) {
    const val::JsSym* s = val::realm_well_known(realm, wk);
    // A realm without this well-known symbol counts as success and the method is skipped without a
    // sign. That is why install_gen puts WK_ASYNC_ITERATOR in place before it calls this for the
    // async iterator prototype.
    if (!s) return STATUS_OK;
    Result<uint64_t> f =
        interp::make_native(realm, native_id, 0, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    if (!f.ok()) return f.status;
    // The property key is the symbol itself; the bracketed text only serves as the function's
    // name.
    return interp::define_value(realm, obj, val::key_for_symbol(s), f.value, ATTRS_METHOD);
}

// Makes a constructor over its prototype slot and binds it globally.
Result<JsObj*> make_ctor(Realm* realm, JsObj* global, JsObj* proto, const char* name, uint64_t native_id) {
    const uint64_t len = std::strlen(name);
    Result<uint64_t> f = interp::make_native(realm, native_id, 1, reinterpret_cast<const uint8_t*>(name), len);
    if (!f.ok()) return {f.status, nullptr};
    JsObj* c = val::as_obj(f.value);
    // The function starts as a plain native with length 1; this flag is what marks it as a
    // constructor.
    c->flags |= val::FN_CONSTRUCTOR;
    // All three keys are obtained before the first property is defined, so a failed key lookup
    // leaves neither the prototype nor the global object half linked.
    Result<uint64_t> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) return {kp.status, nullptr};
    Result<uint64_t> kc = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!kc.ok()) return {kc.status, nullptr};
    Result<uint64_t> kn = key_ascii(realm, reinterpret_cast<const uint8_t*>(name), len);
    if (!kn.ok()) return {kn.status, nullptr};
    // The constructor's "prototype" gets attribute 0, so script can't rewrite, delete or enumerate
    // it, while the back link "constructor" and the global binding stay writable and configurable.
    // Whatever status a failed define gives, the caller sees STATUS_NO_MEMORY.
    if (interp::define_value(realm, c, kp.value, val::as_value(proto), 0) != STATUS_OK ||
        interp::define_value(realm, proto, kc.value, f.value, ATTRS_METHOD) != STATUS_OK ||
        interp::define_value(realm, global, kn.value, f.value, ATTRS_METHOD) != STATUS_OK)
        return {STATUS_NO_MEMORY, nullptr};
    // The constructor object is handed back so that the caller can hang the static methods on it.
    return {STATUS_OK, c};
}

struct Method {
    const char* name;
    uint64_t native_id;
    uint64_t arity;
};

// Defines the first n table entries in order and stops at the first failure, leaving the earlier
// ones defined. The count n must not exceed the table's length, because nothing here checks it.
[[nodiscard]] uint32_t nat_all(Realm* realm, JsObj* obj, const Method* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        uint32_t st = nat_on(realm, obj, m[i].name, std::strlen(m[i].name), m[i].native_id, m[i].arity);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// Has static storage because install_gen hands its address to the interpreter; a local record
// would leave a dangling pointer once installation returned.
const interp::ModulePromiseHook modul_versprechen_rec{&modul_versprechen};

}  // namespace

// Turns a name into a property key by interning it and mapping the id to (id + 1) * 2: id 0 gives
// key 2 and id 4 gives key 10. The low bit is therefore clear, and adding one keeps id 0 from
// becoming key 0. A failed intern is passed on with its own status.
Result<uint64_t> key_ascii(Realm* realm, const uint8_t* bytes, uint64_t count) {
    Result<uint64_t> id = val::intern_ascii(realm, bytes, count);
    if (!id.ok()) return id;
    return {STATUS_OK, (id.value + 1) << 1};
}

// The same bytes give both the function's name and its property key, so the two can't drift apart.
// The length is passed explicitly and must leave out the terminator.
uint32_t nat_on(Realm* realm, JsObj* obj, const char* name, uint64_t len, uint64_t native_id, uint64_t arity) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name);
    Result<uint64_t> f = interp::make_native(realm, native_id, arity, bytes, len);
    if (!f.ok()) return f.status;
    Result<uint64_t> k = key_ascii(realm, bytes, len);
    if (!k.ok()) return k.status;
    return interp::define_value(realm, obj, k.value, f.value, ATTRS_METHOD);
}

// The tag is configurable only, so assignment can't change it but a redefinition can. A realm
// without the symbol is treated as success. The length must match the text exactly, as with
// "Generator" and 9.
uint32_t tostringtag(Realm* realm, JsObj* obj, const char* text, uint64_t len) {
    const val::JsSym* tag = val::realm_well_known(realm, val::WK_TO_STRING_TAG);
    if (!tag) return STATUS_OK;
    Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), len);
    if (!s.ok()) return s.status;
    return interp::define_value(realm, obj, val::key_for_symbol(tag), val::as_value(s.value), val::ATTR_CONFIGURABLE);
}

// Wraps the outcome of a module load in a new promise. A rejection settles it at once with the
// value as its reason, while a success goes through resolve_promise instead of being settled
// directly. The promise is returned even when that step fails, so a caller must check the status
// before using the value.
Result<uint64_t> modul_versprechen(Realm* realm, uint64_t value, uint8_t rejected,
                                   const interp::ModulePromiseHook* self) {
    (void)self;
    Result<val::JsPromise*> p = new_promise(realm);
    if (!p.ok()) return {p.status, 0};
    uint32_t st = rejected ? settle_promise(realm, p.value, value, val::PROMISE_REJECTED)
                           : resolve_promise(realm, p.value, value);
    return {st, val::as_value(p.value)};
}

uint32_t install_gen(Realm* realm) {
    // Comes before the check for a global object, so the hook is registered even in a realm where
    // the rest of the installation is skipped.
    interp::modul_versprechen_setzen(realm, &modul_versprechen_rec);
    JsObj* object_proto = val::realm_proto(realm, val::PROTO_OBJECT);
    JsObj* function_proto = val::realm_proto(realm, val::PROTO_FUNCTION);
    JsObj* global = val::realm_global(realm);
    if (!global) return STATUS_OK;

    // Symbol.asyncIterator: the realm's well-known symbol, made here when the realm has none yet.
    if (!val::realm_well_known(realm, val::WK_ASYNC_ITERATOR)) {
        const char d[] = "Symbol.asyncIterator";
        // The count 20 covers the text without the terminator that the array also holds.
        Result<val::JsStr*> desc = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(d), 20);
        if (!desc.ok()) return desc.status;
        Result<val::JsSym*> sym = val::sym_new(realm, val::as_value(desc.value));
        if (!sym.ok()) return sym.status;
        val::realm_set_well_known(realm, val::WK_ASYNC_ITERATOR, sym.value);
    }
    // Read back from the realm so that an existing symbol and one just made take the same path
    // from here on.
    const val::JsSym* async_iter = val::realm_well_known(realm, val::WK_ASYNC_ITERATOR);
    {
        Result<uint64_t> k = key_ascii(realm, reinterpret_cast<const uint8_t*>("Symbol"), 6);
        if (!k.ok()) return k.status;
        Result<uint64_t> sym_ctor = interp::get_prop(realm, val::as_value(global), k.value);
        if (!sym_ctor.ok()) return sym_ctor.status;
        // Reading the global "Symbol" can end abruptly inside the interpreter although the
        // returned status is fine. The state is set back to normal so that installation goes on
        // without the asyncIterator property and no pending completion leaks into later steps.
        if (interp::abrupt(realm)) realm->ctx->state = interp::ST_NORMAL;
        else if (JsObj* s = val::as_obj(sym_ctor.value)) {
            Result<uint64_t> ka = key_ascii(realm, reinterpret_cast<const uint8_t*>("asyncIterator"), 13);
            if (!ka.ok()) return ka.status;
            // Attribute 0 makes the property fixed: script can't assign, delete or enumerate it.
            if (interp::define_value(realm, s, ka.value, val::as_value(async_iter), 0) != STATUS_OK)
                return STATUS_NO_MEMORY;
        }
    }

    // Covers the nine consecutive prototype slots starting at PROTO_ITERATOR. The lookups below
    // subtract that base, so each constant they use must lie within this range; renumbering the
    // slots means checking both the array size and the loop.
    JsObj* slots[9];
    for (uint64_t i = 0; i < 9; i++) {
        Result<JsObj*> p = proto_slot(realm, PROTO_ITERATOR + i);
        if (!p.ok()) return p.status;
        slots[i] = p.value;
    }
    JsObj* iter = slots[0];
    JsObj* generator = slots[val::PROTO_GENERATOR - PROTO_ITERATOR];
    JsObj* generator_fn = slots[val::PROTO_GENERATOR_FUNCTION - PROTO_ITERATOR];
    JsObj* async_iter_proto = slots[PROTO_ASYNC_ITERATOR - PROTO_ITERATOR];
    JsObj* async_gen = slots[val::PROTO_ASYNC_GENERATOR - PROTO_ITERATOR];
    JsObj* async_gen_fn = slots[val::PROTO_ASYNC_GENERATOR_FUNCTION - PROTO_ITERATOR];
    JsObj* async_fn = slots[val::PROTO_ASYNC_FUNCTION - PROTO_ITERATOR];
    JsObj* promise = slots[PROTO_PROMISE - PROTO_ITERATOR];
    JsObj* bigint = slots[val::PROTO_BIGINT - PROTO_ITERATOR];

    uint32_t st = STATUS_OK;
    // The parent is set explicitly here and for the other prototypes below, because a slot filled
    // by the core may arrive with a different parent than the one proto_slot gives a new object.
    val::obj_set_proto(iter, object_proto);
    if ((st = define_sym_fn(realm, iter, val::WK_ITERATOR, NID_ITER_SELF, "[Symbol.iterator]")) != STATUS_OK) return st;
    val::obj_set_proto(async_iter_proto, object_proto);
    if ((st = define_sym_fn(realm, async_iter_proto, val::WK_ASYNC_ITERATOR, NID_ASYNC_ITER_SELF,
                            "[Symbol.asyncIterator]")) != STATUS_OK)
        return st;

    static const Method GEN_METHODS[] = {{"next", NID_GEN_NEXT, 1}, {"return", NID_GEN_RETURN, 1},
                                         {"throw", NID_GEN_THROW, 1}};
    // Generators reach Object.prototype through the iterator prototype, which is how they inherit
    // the self-returning [Symbol.iterator] method and work in for-of loops.
    val::obj_set_proto(generator, iter);
    if ((st = nat_all(realm, generator, GEN_METHODS, 3)) != STATUS_OK) return st;
    if ((st = tostringtag(realm, generator, "Generator", 9)) != STATUS_OK) return st;

    static const Method AGEN_METHODS[] = {{"next", NID_AGEN_NEXT, 1}, {"return", NID_AGEN_RETURN, 1},
                                          {"throw", NID_AGEN_THROW, 1}};
    // Mirrors the chain of the sync generators: the inherited [Symbol.asyncIterator] method is
    // what lets for-await accept an async generator.
    val::obj_set_proto(async_gen, async_iter_proto);
    if ((st = nat_all(realm, async_gen, AGEN_METHODS, 3)) != STATUS_OK) return st;
    if ((st = tostringtag(realm, async_gen, "AsyncGenerator", 14)) != STATUS_OK) return st;

    // This key is used for both the generator and the async generator function prototypes.
    Result<uint64_t> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) return kp.status;
    val::obj_set_proto(generator_fn, function_proto);
    // Unlike the "prototype" of Promise and BigInt, this link is configurable, though still not
    // writable.
    if (interp::define_value(realm, generator_fn, kp.value, val::as_value(generator), val::ATTR_CONFIGURABLE) !=
        STATUS_OK)
        return STATUS_NO_MEMORY;
    if ((st = tostringtag(realm, generator_fn, "GeneratorFunction", 17)) != STATUS_OK) return st;
    // The generator prototypes point back at the function prototypes (ECMA-262 §27.5.1.1, §27.6.1.1).
    Result<uint64_t> kc = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!kc.ok()) return kc.status;
    // These "constructor" links are not writable, in contrast to those make_ctor defines, and they
    // point at a prototype object, not at a callable constructor.
    if (interp::define_value(realm, generator, kc.value, val::as_value(generator_fn), val::ATTR_CONFIGURABLE) !=
            STATUS_OK ||
        interp::define_value(realm, async_gen, kc.value, val::as_value(async_gen_fn), val::ATTR_CONFIGURABLE) !=
            STATUS_OK)
        return STATUS_NO_MEMORY;
    val::obj_set_proto(async_gen_fn, function_proto);
    if (interp::define_value(realm, async_gen_fn, kp.value, val::as_value(async_gen), val::ATTR_CONFIGURABLE) !=
        STATUS_OK)
        return STATUS_NO_MEMORY;
    if ((st = tostringtag(realm, async_gen_fn, "AsyncGeneratorFunction", 22)) != STATUS_OK) return st;
    // Async functions get only a parent and a tag. Calling one gives a promise and no generator
    // object, so there is no instance prototype to link.
    val::obj_set_proto(async_fn, function_proto);
    if ((st = tostringtag(realm, async_fn, "AsyncFunction", 13)) != STATUS_OK) return st;

    val::obj_set_proto(promise, object_proto);
    Result<JsObj*> pc = make_ctor(realm, global, promise, "Promise", NID_PROMISE);
    if (!pc.ok()) return pc.status;
    static const Method PROMISE_METHODS[] = {{"then", NID_THEN, 2}, {"catch", NID_CATCH, 1},
                                             {"finally", NID_FINALLY, 1}};
    // The numbers are the functions' visible length values; withResolvers takes no arguments and
    // so has 0. The literal count passed to nat_all has to be changed along with the table: a
    // count too small drops methods silently, one too large reads past the end.
    static const Method PROMISE_STATICS[] = {{"resolve", NID_PROMISE_RESOLVE, 1}, {"reject", NID_PROMISE_REJECT, 1},
                                             {"all", NID_ALL, 1},
                                             {"race", NID_RACE, 1},
                                             {"allSettled", NID_ALL_SETTLED, 1},
                                             {"any", NID_ANY, 1},
                                             {"try", NID_TRY, 1},
                                             {"withResolvers", NID_WITH_RESOLVERS, 0}};
    if ((st = nat_all(realm, promise, PROMISE_METHODS, 3)) != STATUS_OK) return st;
    if ((st = nat_all(realm, pc.value, PROMISE_STATICS, 8)) != STATUS_OK) return st;
    if ((st = tostringtag(realm, promise, "Promise", 7)) != STATUS_OK) return st;

    val::obj_set_proto(bigint, object_proto);
    Result<JsObj*> bc = make_ctor(realm, global, bigint, "BigInt", NID_BIGINT);
    if (!bc.ok()) return bc.status;
    // toString has length 0 because its radix argument is optional.
    static const Method BIGINT_METHODS[] = {{"toString", NID_BIGINT_TO_STRING, 0},
                                            {"valueOf", NID_BIGINT_VALUE_OF, 0},
                                            {"toLocaleString", NID_BIGINT_TO_LOCALE, 0}};
    static const Method BIGINT_STATICS[] = {{"asIntN", NID_BIGINT_AS_INT_N, 2}, {"asUintN", NID_BIGINT_AS_UINT_N, 2}};
    if ((st = nat_all(realm, bigint, BIGINT_METHODS, 3)) != STATUS_OK) return st;
    // The statics go on the constructor returned by make_ctor, while the methods above go on the
    // prototype that BigInt values look them up on.
    if ((st = nat_all(realm, bc.value, BIGINT_STATICS, 2)) != STATUS_OK) return st;
    return tostringtag(realm, bigint, "BigInt", 6);
}

}  // namespace gen
