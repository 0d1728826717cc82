// Class evaluation: the constructor, prototype, methods, accessors, static blocks and fields of
// a Class node, the instance fields every construction installs, and private members.
//
// Private names are lexical and per evaluation (ECMA-262 §15.7.14): evaluating the same class
// body twice gives two sets of keys, so one class never reads another's #x. The class scope binds
// each name under the realm's key for it, holding a fresh symbol; members under those symbols
// are kept out of every key list (val::obj_put_private) and are reached only through the
// private_* operations below, which never consult prototypes or Proxy traps.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

using val::Env;

constexpr uint64_t NATIVE_DEFAULT_CTOR = 9000;
constexpr uint64_t ATTR_METHOD = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;  // 5
constexpr uint64_t ATTR_FIELD = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;  // 7

constexpr char MSG_EXTENDS[] = "Class extends value is not a ctor";  // 33

Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
bool stop(Realm* realm, const Result<uint64_t>& r) { return !r.ok() || abrupt(realm); }

Result<uint64_t> ascii(Realm* realm, const char* s, uint64_t n) {
    Result<JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s), n);
    return {r.status, val::as_value(r.value)};
}

// "#name" for a JsNames id.
Result<JsStr*> private_text(Realm* realm, uint32_t name_id) {
    Result<JsStr*> hash = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("#"), 1);
    if (!hash.ok()) return hash;
    Result<JsStr*> name = val::str_of_name(realm, name_id);
    if (!name.ok()) return name;
    return val::str_concat(realm, hash.value, name.value);
}

// The realm's key for #name: the name of the binding a class scope makes, never a property key.
Result<uint64_t> binding_key(Realm* realm, uint32_t name_id) {
    uint64_t key = 0;
    if (gc::map_get(realm->private_keys, uint64_t(name_id) + 1, &key)) return {STATUS_OK, key};
    Result<JsStr*> desc = private_text(realm, name_id);
    if (!desc.ok()) return {desc.status, 0};
    return val::realm_private_key(realm, name_id, val::as_value(desc.value));
}

// Throws the TypeError pre + "#name" + post, the name being the private key's description.
Result<uint64_t> throw_private(Realm* realm, const char* pre, uint64_t pre_n, uint64_t key, const char* post,
                               uint64_t post_n) {
    Result<uint64_t> msg = ascii(realm, pre, pre_n);
    if (!msg.ok()) return undef_of(realm, msg.status);
    JsStr* text = val::as_str(msg.value);
    if (JsStr* name = val::as_str(val::sym_desc(val::key_name_str(realm, key)))) {
        Result<JsStr*> joined = val::str_concat(realm, text, name);
        if (!joined.ok()) return undef_of(realm, joined.status);
        text = joined.value;
    }
    if (post_n != 0) {
        Result<uint64_t> tail = ascii(realm, post, post_n);
        if (!tail.ok()) return undef_of(realm, tail.status);
        Result<JsStr*> joined = val::str_concat(realm, text, val::as_str(tail.value));
        if (!joined.ok()) return undef_of(realm, joined.status);
        text = joined.value;
    }
    Result<uint64_t> e = make_error_str(realm, ERR_TYPE, val::as_value(text));
    if (!e.ok()) return undef_of(realm, e.status);
    throw_value(realm, e.value);
    return undef_of(realm, STATUS_OK);
}

// Adds a private member to obj; a second add of the same key is the TypeError of ECMA-262
// PrivateFieldAdd (a constructor that returned an object already initialised).
Result<uint8_t> private_add(Realm* realm, JsObj* obj, uint64_t key, uint64_t value, uint64_t setter, uint64_t attrs) {
    if (val::obj_get_own(obj, key) != nullptr) {
        Result<uint64_t> t = throw_private(realm, "Cannot initialize ", 18, key, " twice on the same object", 25);
        return {t.status, 0};
    }
    Result<bool> put = val::obj_put_private(obj, key, value, setter, attrs);
    return {put.status, uint8_t(put.ok() ? 1 : 0)};
}

// The property key of a member's key node, evaluated in the class scope.
Result<uint64_t> member_key(Realm* realm, uint32_t key_node, uint32_t mflags, Env* scope, const gc::GcVec* feed,
                            uint64_t* feed_next) {
    const AstStore& ast = *realm->ast;
    if ((mflags & ast::MF_COMPUTED) && feed != nullptr) return {STATUS_OK, gc::vec_get(feed, (*feed_next)++)};
    if (mflags & ast::MF_COMPUTED) {
        Result<uint64_t> v = eval_node(realm, key_node, scope);
        if (stop(realm, v)) return undef_of(realm, v.status);
        return to_property_key(realm, v.value);
    }
    if (ast::ast_kind(ast, key_node) == ast::PRIVATE_NAME) return private_key_in(realm, scope, ast::ast_a(ast, key_node));
    return static_key(realm, key_node);
}

bool is_private_node(const AstStore& ast, uint32_t key_node, uint32_t mflags) {
    return !(mflags & ast::MF_COMPUTED) && ast::ast_kind(ast, key_node) == ast::PRIVATE_NAME;
}

// Binds a fresh key for every private name the class body declares, in a scope of its own
// below the class environment (the heritage, evaluated before, must not see them).
Result<Env*> private_scope(Realm* realm, Env* cenv, uint32_t start, uint32_t count) {
    const AstStore& ast = *realm->ast;
    Env* scope = cenv;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t m = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, m);
        if (kind != ast::CLASS_METHOD && kind != ast::CLASS_FIELD) continue;
        uint32_t key_node = ast::ast_a(ast, m);
        if (!is_private_node(ast, key_node, ast::ast_c(ast, m))) continue;
        if (scope == cenv) {
            Result<Env*> e = val::env_new(realm, cenv, val::ENV_DECLARATIVE);
            if (!e.ok()) return e;
            scope = e.value;
        }
        uint32_t name_id = ast::ast_a(ast, key_node);
        Result<uint64_t> bind = binding_key(realm, name_id);
        if (!bind.ok()) return {bind.status, nullptr};
        if (val::env_lookup(scope, bind.value) >= 0) continue;  // the other half of an accessor
        Result<JsStr*> desc = private_text(realm, name_id);
        if (!desc.ok()) return {desc.status, nullptr};
        Result<JsSym*> sym = val::sym_new(realm, val::as_value(desc.value));
        if (!sym.ok()) return {sym.status, nullptr};
        Result<int64_t> slot = val::env_declare(realm, scope, bind.value, val::BIND_INITIALISED);
        if (!slot.ok()) return {slot.status, nullptr};
        val::env_set_slot(scope, uint64_t(slot.value), val::as_value(sym.value));
    }
    return {STATUS_OK, scope};
}

// The class record in slot_b of a constructor: an unreachable object whose keys are the private
// instance methods and accessors, and whose elements are, for each instance field in source
// order, its key and its member node, as small integers.
Result<JsObj*> class_record(Realm* realm, JsObj* ctor) {
    if (JsObj* r = val::as_obj(ctor->slot_b)) return {STATUS_OK, r};
    Result<JsObj*> r = val::obj_new_proto(realm, nullptr);
    if (!r.ok()) return r;
    gc::set(ctor, &ctor->slot_b, val::as_value(r.value));
    return r;
}

// The function word of the environments of static blocks and static initialisers: strict, a
// method, and with F as its home object, so that super.x there reads F's parent (the
// constructor's own home object is its prototype). Never reachable from script.
Result<JsObj*> static_home(Realm* realm, JsObj* ctor) {
    Result<JsObj*> r = val::obj_new_proto(realm, nullptr);
    if (!r.ok()) return r;
    r.value->flags = val::FN_STRICT | val::FN_METHOD;
    gc::set(r.value, &val::full(r.value)->slot_c, val::as_value(ctor));
    return r;
}

// A field's value: its initialiser run with this = receiver and the function word fn, named
// after an identifier key.
Result<uint64_t> field_value(Realm* realm, uint32_t field, uint64_t key, JsObj* fn, Env* scope,
                             uint64_t receiver) {
    const AstStore& ast = *realm->ast;
    uint32_t init = ast::ast_b(ast, field);
    if (init == 0) return undef_of(realm, STATUS_OK);
    // A literal reads neither this nor any binding: the initialiser's own environment, made for
    // every field of every instance, would go unseen.
    const uint32_t kind = ast::ast_kind(ast, init);
    // A number, the most common initialiser, skips the dispatch.
    if (kind == ast::NUMBER_LITERAL) return eval_operand(realm, init, scope);
    if (kind == ast::STRING_LITERAL || kind == ast::BOOLEAN_LITERAL ||
        kind == ast::NULL_LITERAL)
        return eval_node(realm, init, scope);
    Result<Env*> fenv = val::env_new(realm, scope, val::ENV_FUNCTION);
    if (!fenv.ok()) return undef_of(realm, fenv.status);
    val::env_set_this(fenv.value, receiver, fn);
    uint32_t key_node = ast::ast_a(ast, field);
    uint32_t mflags = ast::ast_c(ast, field);
    const bool by_ident = !(mflags & ast::MF_COMPUTED) && ast::ast_kind(ast, key_node) == ast::IDENTIFIER;
    Result<uint64_t> v = by_ident ? eval_named(realm, init, fenv.value, ast::ast_a(ast, key_node))
                                  : eval_node(realm, init, fenv.value);
    if (stop(realm, v)) return undef_of(realm, v.status);
    if (!is_anonymous_fn_def(ast, init)) return v;
    if (!(mflags & ast::MF_COMPUTED) && ast::ast_kind(ast, key_node) == ast::IDENTIFIER) {
        Result<uint8_t> n = name_anonymous(realm, v.value, ast::ast_a(ast, key_node));
        if (!n.ok()) return undef_of(realm, n.status);
    } else {
        Result<JsStr*> nm = key_fn_name(realm, key, mflags, is_private_node(ast, key_node, mflags));
        if (!nm.ok()) return undef_of(realm, nm.status);
        Result<uint8_t> n = name_anonymous_str(realm, v.value, nm.value);
        if (!n.ok()) return undef_of(realm, n.status);
    }
    return v;
}

// Defines a method, getter or setter on target (the prototype, F, or for private instance
// members the class record). A private method is read-only (ECMA-262 PrivateSet).
uint32_t define_method(Realm* realm, JsObj* target, uint64_t key, uint64_t fn, uint32_t mflags, bool hidden,
                       bool is_private) {
    if (mflags & (ast::MF_GETTER | ast::MF_SETTER)) {
        uint64_t getter = 0, setter = 0;
        Prop* old = val::obj_get_own(target, key);
        if (old != nullptr && val::prop_is_accessor(old)) {
            getter = old->value;
            setter = old->setter;
        }
        if (mflags & ast::MF_GETTER) getter = fn;
        else setter = fn;
        if (!hidden) return define_accessor(realm, target, key, getter, setter, val::ATTR_CONFIGURABLE);
        return val::obj_put_private(target, key, getter, setter, val::ATTR_CONFIGURABLE | val::ATTR_ACCESSOR).status;
    }
    uint64_t attrs = is_private ? val::ATTR_CONFIGURABLE : ATTR_METHOD;
    if (!hidden) return define_value(realm, target, key, fn, attrs);
    return val::obj_put_private(target, key, fn, 0, attrs).status;
}

}  // namespace

// The name a method or accessor gets from its key (ECMA-262 SetFunctionName): the key's string,
// "[description]" for a symbol, "#x" for a private name, after "get " or "set " for accessors.
Result<JsStr*> key_fn_name(Realm* realm, uint64_t key, uint32_t mflags, bool is_private) {
    Result<JsStr*> name{STATUS_OK, val::str_empty(realm)};
    uint64_t k = val::key_name_str(realm, key);
    if (!val::key_is_symbol(key)) {
        if (JsStr* s = val::as_str(k)) name.value = s;
    } else if (JsStr* desc = val::as_str(val::sym_desc(k))) {
        if (is_private) {
            name.value = desc;
        } else {
            Result<JsStr*> open = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("["), 1);
            Result<JsStr*> close = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("]"), 1);
            if (!open.ok() || !close.ok()) return {STATUS_NO_MEMORY, nullptr};
            name = val::str_concat(realm, open.value, desc);
            if (!name.ok()) return name;
            name = val::str_concat(realm, name.value, close.value);
            if (!name.ok()) return name;
        }
    }
    if (mflags & (ast::MF_GETTER | ast::MF_SETTER)) {
        const char* prefix = (mflags & ast::MF_GETTER) ? "get " : "set ";
        Result<JsStr*> p = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(prefix), 4);
        if (!p.ok()) return p;
        name = val::str_concat(realm, p.value, name.value);
    }
    return name;
}


// ---- Private members -------------------------------------------------------------------------

Result<uint64_t> private_key_in(Realm* realm, Env* env, uint32_t name_id) {
    Result<uint64_t> bind = binding_key(realm, name_id);
    if (!bind.ok()) return bind;
    for (Env* e = env; e != nullptr; e = e->parent) {
        int64_t slot = val::env_lookup(e, bind.value);
        if (slot < 0) continue;
        if (JsSym* s = val::as_sym(val::env_get_slot(e, uint64_t(slot)))) return {STATUS_OK, val::key_for_symbol(s)};
    }
    // The parser refuses undeclared private names; only a body run outside its class gets here.
    return throw_private(realm, "", 0, bind.value, " is not declared by an enclosing class", 38);
}

Result<uint64_t> private_get(Realm* realm, uint64_t obj, uint64_t key) {
    JsObj* o = val::as_obj(obj);
    Prop* p = o != nullptr ? val::obj_get_own(o, key) : nullptr;
    if (p == nullptr) return throw_private(realm, "Cannot read private member ", 27, key, " of an object without it", 24);
    if (!val::prop_is_accessor(p)) return {STATUS_OK, p->value};
    uint64_t getter = p->value;
    if (!val::is_callable(getter)) return throw_private(realm, "Private accessor ", 17, key, " has no getter", 14);
    return call_function(realm, getter, obj, nullptr);
}

Result<uint8_t> private_set(Realm* realm, uint64_t obj, uint64_t key, uint64_t value) {
    JsObj* o = val::as_obj(obj);
    Prop* p = o != nullptr ? val::obj_get_own(o, key) : nullptr;
    if (p == nullptr) {
        Result<uint64_t> t = throw_private(realm, "Cannot write private member ", 28, key, " of an object without it", 24);
        return {t.status, 0};
    }
    if (val::prop_is_accessor(p)) {
        uint64_t setter = p->setter;
        if (!val::is_callable(setter)) {
            Result<uint64_t> t = throw_private(realm, "Private accessor ", 17, key, " has no setter", 14);
            return {t.status, 0};
        }
        Result<Args*> args = args_new(realm);
        if (!args.ok()) return {args.status, 0};
        if (gc::vec_push(args.value, value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        Result<uint64_t> r = call_function(realm, setter, obj, args.value);
        return {r.status, uint8_t(r.ok() && !abrupt(realm) ? 1 : 0)};
    }
    if (!(p->attrs & val::ATTR_WRITABLE)) {
        Result<uint64_t> t = throw_private(realm, "Cannot assign to private method ", 32, key, "", 0);
        return {t.status, 0};
    }
    val::prop_set_value(p, value);
    return {STATUS_OK, 1};
}

bool private_has(uint64_t obj, uint64_t key) {
    JsObj* o = val::as_obj(obj);
    return o != nullptr && val::obj_get_own(o, key) != nullptr;
}

// ---- Class evaluation ------------------------------------------------------------------------

namespace {

// A class's "prototype" is neither writable nor configurable: a static member of that name
// cannot be defined over it (ECMA-262 DefinePropertyOrThrow).
Result<uint64_t> throw_prototype_redefined(Realm* realm) {
    return throw_type_here(realm, "Cannot redefine property: prototype", 35);
}

}  // namespace

Result<uint64_t> eval_class(Realm* realm, uint32_t node, Env* env) { return eval_class_named(realm, node, env, nullptr); }

Result<uint64_t> eval_class_named(Realm* realm, uint32_t node, Env* env, JsStr* given_name) {
    const AstStore& ast = *realm->ast;
    uint32_t name_node = ast::ast_a(ast, node);
    uint32_t name_id = name_node != 0 ? ast::ast_a(ast, name_node) : lex::NAME_NONE;
    uint32_t heritage = ast::ast_b(ast, node);
    uint32_t start = ast::ast_c(ast, node), count = ast::ast_d(ast, node);
    // What a suspended body evaluated ahead is for this class alone, not for classes inside it.
    uint64_t heritage_fed = realm->ctx->class_heritage_feed;
    const gc::GcVec* feed = realm->ctx->class_key_feed;
    uint64_t feed_next = 0;
    realm->ctx->class_heritage_feed = 0;
    realm->ctx->class_key_feed = nullptr;

    Result<Env*> ce = val::env_new(realm, env, val::ENV_DECLARATIVE);
    if (!ce.ok()) return undef_of(realm, ce.status);
    Env* cenv = ce.value;
    // The inner name exists from the start, uninitialised, so that the heritage meets the
    // temporal dead zone rather than an outer binding of the same name (ECMA-262 §15.7.14).
    int64_t name_slot = -1;
    if (name_node != 0) {
        Result<uint64_t> k = val::key_for_name(realm, name_id);
        if (!k.ok()) return undef_of(realm, k.status);
        Result<int64_t> s = val::env_declare(realm, cenv, k.value, 0);
        if (!s.ok()) return undef_of(realm, s.status);
        name_slot = s.value;
    }

    JsObj* proto_parent = val::realm_proto(realm, val::PROTO_OBJECT);
    uint64_t ctor_parent = val::as_value(val::realm_proto(realm, val::PROTO_FUNCTION));
    bool derived = false;
    if (heritage != 0) {
        Result<uint64_t> h = heritage_fed != 0 ? Result<uint64_t>{STATUS_OK, heritage_fed}
                                               : eval_node(realm, heritage, cenv);
        if (stop(realm, h)) return undef_of(realm, h.status);
        derived = true;
        if (val::is_null(h.value)) {
            proto_parent = nullptr;
        } else if (!is_constructor(h.value)) {
            // Arrows, methods, generators and async functions are callable but make no instances.
            return throw_type_here(realm, MSG_EXTENDS, sizeof(MSG_EXTENDS) - 1);
        } else {
            Result<uint64_t> pk = val::key_for_name(realm, lex::ID_PROTOTYPE);
            if (!pk.ok()) return undef_of(realm, pk.status);
            Result<uint64_t> pp = get_prop(realm, h.value, pk.value);
            if (stop(realm, pp)) return undef_of(realm, pp.status);
            proto_parent = val::as_obj(pp.value);
            ctor_parent = h.value;
        }
    }
    Result<JsObj*> po = val::obj_new_proto(realm, proto_parent);
    if (!po.ok()) return undef_of(realm, po.status);
    JsObj* proto = po.value;

    uint32_t ctor_member = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t m = ast::ast_list_at(ast, start, i);
        if (ast::ast_kind(ast, m) == ast::CLASS_METHOD && (ast::ast_d(ast, m) & ast::FN_CONSTRUCTOR)) ctor_member = m;
    }
    Result<Env*> sc = private_scope(realm, cenv, start, count);
    if (!sc.ok()) return undef_of(realm, sc.status);
    Env* scope = sc.value;

    JsObj* f = nullptr;
    if (ctor_member != 0) {
        Result<uint64_t> made = make_function(realm, ast::ast_b(ast, ctor_member), scope, name_id);
        if (!made.ok()) return undef_of(realm, made.status);
        f = val::as_obj(made.value);
    } else {
        Result<uint64_t> made =
            make_native(realm, NATIVE_DEFAULT_CTOR, 0, reinterpret_cast<const uint8_t*>("constructor"), 11);
        if (!made.ok()) return undef_of(realm, made.status);
        f = val::as_obj(made.value);
        if (f != nullptr) {
            f->cls = val::CLS_CLASS;
            val::full(f)->native_id = NATIVE_DEFAULT_CTOR;
            JsStr* name = val::str_empty(realm);
            if (name_node != 0) {
                Result<JsStr*> s = val::str_of_name(realm, name_id);
                if (!s.ok()) return undef_of(realm, s.status);
                name = s.value;
            }
            Result<uint64_t> nk = val::key_for_name(realm, lex::ID_NAME);
            if (!nk.ok()) return undef_of(realm, nk.status);
            uint32_t st = define_value(realm, f, nk.value, val::as_value(name), val::ATTR_CONFIGURABLE);
            if (st != STATUS_OK) return undef_of(realm, st);
        }
    }
    if (f == nullptr) return undef_of(realm, STATUS_NO_MEMORY);
    uint32_t st = val::lazy_fn_fix(f);
    if (st != STATUS_OK) return undef_of(realm, st);
    if (name_node == 0 && given_name != nullptr) {
        // Named before its static elements run, which may read this.name (ECMA-262 NamedEvaluation).
        Result<uint8_t> named = name_anonymous_str(realm, val::as_value(f), given_name);
        if (!named.ok()) return undef_of(realm, named.status);
    }
    f->flags |= val::FN_STRICT | val::FN_CONSTRUCTOR | val::FN_CLASS_CTOR | (derived ? val::FN_DERIVED : 0);
    f->length = uint64_t(node) + 1;
    gc::set(f, &val::full(f)->slot_a, val::as_value(scope));
    gc::set(f, &val::full(f)->slot_c, ctor_parent);
    if (JsObj* cp = val::as_obj(ctor_parent)) val::obj_set_proto(f, cp);

    Result<uint64_t> pk = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!pk.ok()) return undef_of(realm, pk.status);
    st = define_value(realm, f, pk.value, val::as_value(proto), 0);
    if (st != STATUS_OK) return undef_of(realm, st);
    Result<uint64_t> ck = val::key_for_name(realm, lex::ID_CONSTRUCTOR);
    if (!ck.ok()) return undef_of(realm, ck.status);
    st = define_value(realm, proto, ck.value, val::as_value(f), ATTR_METHOD);
    if (st != STATUS_OK) return undef_of(realm, st);

    if (name_slot >= 0) {
        val::env_set_slot(cenv, uint64_t(name_slot), val::as_value(f));
        val::env_set_flags(cenv, uint64_t(name_slot), val::BIND_INITIALISED);
    }

    // Methods and accessors; the keys of computed fields, evaluated once here with the method
    // keys in source order (ECMA-262 ClassFieldDefinitionEvaluation). Key words are kept alive
    // by the realm's intern and symbol tables.
    Result<gc::GcVec*> static_keys = gc::vec_new(gc::VEC_WORDS);
    if (!static_keys.ok()) return undef_of(realm, static_keys.status);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t m = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, m);
        uint32_t mflags = ast::ast_c(ast, m);
        uint32_t key_node = ast::ast_a(ast, m);
        if (kind == ast::CLASS_FIELD && (mflags & (ast::MF_COMPUTED | ast::MF_STATIC)) != ast::MF_STATIC) {
            // Every instance field's key is kept, so that constructions do not look them up
            // again; a key that is not computed runs nothing.
            Result<uint64_t> k = member_key(realm, key_node, mflags, scope, feed, &feed_next);
            if (stop(realm, k)) return undef_of(realm, k.status);
            if (mflags & ast::MF_STATIC) {
                st = gc::vec_push(static_keys.value, k.value);
            } else {
                Result<JsObj*> rec = class_record(realm, f);
                if (!rec.ok()) return undef_of(realm, rec.status);
                st = val::elems_push(realm, rec.value, val::smi_new(int64_t(k.value)));
                if (st == STATUS_OK) st = val::elems_push(realm, rec.value, val::smi_new(int64_t(m)));
            }
            if (st != STATUS_OK) return undef_of(realm, st);
            continue;
        }
        if (kind != ast::CLASS_METHOD || m == ctor_member) continue;
        bool is_static = (mflags & ast::MF_STATIC) != 0;
        bool is_private = is_private_node(ast, key_node, mflags);
        bool hidden = is_private;
        Result<uint64_t> k = member_key(realm, key_node, mflags, scope, feed, &feed_next);
        if (stop(realm, k)) return undef_of(realm, k.status);
        bool plain_name = !(mflags & ast::MF_COMPUTED) && ast::ast_kind(ast, key_node) == ast::IDENTIFIER &&
                          !(mflags & (ast::MF_GETTER | ast::MF_SETTER));
        uint32_t fn_name = plain_name ? ast::ast_a(ast, key_node) : lex::NAME_NONE;
        Result<uint64_t> fn = make_function(realm, ast::ast_b(ast, m), scope, fn_name);
        if (!fn.ok()) return undef_of(realm, fn.status);
        if (!plain_name) {
            Result<JsStr*> nm = key_fn_name(realm, k.value, mflags, is_private);
            if (!nm.ok()) return undef_of(realm, nm.status);
            Result<uint8_t> named = name_anonymous_str(realm, fn.value, nm.value);
            if (!named.ok()) return undef_of(realm, named.status);
        }
        JsObj* fo = val::as_obj(fn.value);
        if (fo == nullptr) return undef_of(realm, STATUS_NO_MEMORY);
        JsObj* home = is_static ? f : proto;
        gc::set(fo, &val::full(fo)->slot_c, val::as_value(home));
        JsObj* target = home;
        if (hidden && !is_static) {
            // Private instance methods go to every instance; the record holds them till then.
            Result<JsObj*> rec = class_record(realm, f);
            if (!rec.ok()) return undef_of(realm, rec.status);
            target = rec.value;
            hidden = false;
        }
        if (target == f && !hidden && k.value == pk.value) return throw_prototype_redefined(realm);
        st = define_method(realm, target, k.value, fn.value, mflags, hidden, is_private);
        if (st != STATUS_OK) return undef_of(realm, st);
    }

    // Static blocks and static fields, in source order.
    JsObj* home = nullptr;
    uint64_t static_next = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t m = ast::ast_list_at(ast, start, i);
        uint32_t kind = ast::ast_kind(ast, m);
        bool is_static_field = kind == ast::CLASS_FIELD && (ast::ast_c(ast, m) & ast::MF_STATIC);
        if ((kind == ast::STATIC_BLOCK || is_static_field) && home == nullptr) {
            Result<JsObj*> h = static_home(realm, f);
            if (!h.ok()) return undef_of(realm, h.status);
            home = h.value;
        }
        if (kind == ast::STATIC_BLOCK) {
            Result<Env*> benv = val::env_new(realm, scope, val::ENV_FUNCTION);
            if (!benv.ok()) return undef_of(realm, benv.status);
            val::env_set_this(benv.value, val::as_value(f), home);
            uint32_t list = ast::ast_a(ast, m), n = ast::ast_b(ast, m);
            st = hoist_declarations(realm, benv.value, list, n, 1);
            if (st != STATUS_OK) return undef_of(realm, st);
            if (abrupt(realm)) return undef_of(realm, STATUS_OK);
            Result<uint64_t> r = eval_statements(realm, list, n, benv.value);
            if (!r.ok()) return undef_of(realm, r.status);
            if (realm->ctx->state == ST_RETURN) realm->ctx->state = ST_NORMAL;
            if (abrupt(realm)) return undef_of(realm, STATUS_OK);
            continue;
        }
        uint32_t mflags = ast::ast_c(ast, m);
        if (kind != ast::CLASS_FIELD || !(mflags & ast::MF_STATIC)) continue;
        uint32_t key_node = ast::ast_a(ast, m);
        Result<uint64_t> k{STATUS_OK, 0};
        if (mflags & ast::MF_COMPUTED) k.value = gc::vec_get(static_keys.value, static_next++);
        else k = member_key(realm, key_node, mflags, scope, feed, &feed_next);
        if (stop(realm, k)) return undef_of(realm, k.status);
        Result<uint64_t> v = field_value(realm, m, k.value, home, scope, val::as_value(f));
        if (stop(realm, v)) return undef_of(realm, v.status);
        if (is_private_node(ast, key_node, mflags)) {
            Result<uint8_t> a = private_add(realm, f, k.value, v.value, 0, ATTR_FIELD);
            if (!a.ok() || abrupt(realm)) return undef_of(realm, a.status);
        } else {
            if (k.value == pk.value) return throw_prototype_redefined(realm);
            st = define_value(realm, f, k.value, v.value, ATTR_FIELD);
            if (st != STATUS_OK) return undef_of(realm, st);
        }
    }
    return {STATUS_OK, val::as_value(f)};
}

namespace {

// Defines the public field k = v on the instance o as CreateDataPropertyOrThrow does: a frozen,
// sealed or non-extensible instance refuses it, and a Proxy's defineProperty trap sees it.
Result<uint8_t> field_put(Realm* realm, JsObj* o, uint64_t k, uint64_t v) {
    if (o->cls == val::CLS_PROXY) {
        Result<uint64_t> desc = value_descriptor(realm, v, 1);
        if (!desc.ok()) return {desc.status, 0};
        uint64_t out = 0;
        const uint64_t undef = val::realm_undefined(realm);
        Result<uint64_t> def = proxy_hook(realm, PROXY_DEFINE, o, k, desc.value, undef, nullptr, &out);
        if (!def.ok() || abrupt(realm)) return {def.status, 0};
        if (out == 0) {
            Result<uint64_t> t = throw_type_here(realm, "Cannot define a field on this object", 36);
            return {t.status, 0};
        }
        return {STATUS_OK, 1};
    }
    // An ordinary object taking a new key, the common case, without the general put.
    if (o->cls == val::CLS_ORDINARY && (o->flags & val::OBJ_EXTENSIBLE) && val::obj_add_new_fast(o, k, v))
        return {STATUS_OK, 1};
    Prop* old = val::obj_get_own(o, k);
    if (old != nullptr ? !(old->attrs & val::ATTR_CONFIGURABLE) : !(o->flags & val::OBJ_EXTENSIBLE)) {
        Result<uint64_t> t = throw_type_here(realm, "Cannot define a field on this object", 36);
        return {t.status, 0};
    }
    uint32_t st = define_value(realm, o, k, v, ATTR_FIELD);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, 1};
}

// The plan of a class's instance fields, kept in its record's slot_a: 0 before the first
// construction, the small integer 0 when every instance takes the walk of its fields, or an
// object whose table holds every field with its value in order. The latter is made when the
// class has no private instance methods and every field is public, of a distinct key, with no
// initialiser or one that is a small integer, string, boolean or null literal: such fields
// run nothing, and every instance takes the same keys and values. The table is made at the size
// of the instance at hand, which the instances of one constructor share.
JsObj* field_plan(Realm* realm, JsObj* rec, const JsObj* o, Env* scope) {
    const uint64_t made = val::full(rec)->slot_a;
    if (made != 0) return val::is_smi(made) ? nullptr : val::as_obj(made);
    const uint64_t walk = val::smi_new(0);
    const AstStore& ast = *realm->ast;
    const uint64_t words = rec->elems != nullptr ? gc::vec_len(rec->elems) : 0;
    if (val::obj_key_count(rec) != 0 || words == 0 || words > 2 * 64) {
        val::full(rec)->slot_a = walk;
        return nullptr;
    }
    uint64_t cap_keys = words / 2;
    if (o->props != nullptr && !val::is_lazy_fn(o)) {
        // The instance's table size, which holds at most three quarters of its slots as keys.
        const uint64_t room = (uint64_t(o->props->cap) - 1) * 3 / 4;
        if (room > cap_keys) cap_keys = room;
    }
    Result<JsObj*> t = val::obj_new_cap(realm, nullptr, cap_keys);
    if (!t.ok()) return nullptr;  // the walk this time; a later construction tries again
    JsObj* tmpl = t.value;
    for (uint64_t j = 0; j + 1 < words; j += 2) {
        const uint64_t w = gc::vec_get(rec->elems, j), mw = gc::vec_get(rec->elems, j + 1);
        bool ok = val::is_smi(w) && val::is_smi(mw);
        const uint32_t m = ok ? uint32_t(val::smi_int(mw)) : 0;
        if (ok) ok = !is_private_node(ast, ast::ast_a(ast, m), ast::ast_c(ast, m));
        const uint32_t init = ok ? ast::ast_b(ast, m) : 0;
        const uint32_t kind = init != 0 ? ast::ast_kind(ast, init) : 0;
        if (ok && init != 0)
            ok = kind == ast::NUMBER_LITERAL || kind == ast::STRING_LITERAL || kind == ast::BOOLEAN_LITERAL ||
                 kind == ast::NULL_LITERAL;
        uint64_t v = val::realm_undefined(realm);
        if (ok && init != 0) {
            Result<uint64_t> r = kind == ast::NUMBER_LITERAL ? eval_operand(realm, init, scope) : eval_node(realm, init, scope);
            ok = r.ok() && !abrupt(realm) && (kind != ast::NUMBER_LITERAL || val::is_smi(r.value));
            v = r.value;
        }
        const uint64_t k = uint64_t(val::smi_int(w));
        if (!ok || val::obj_get_own(tmpl, k) != nullptr || !val::obj_add_new_fast(tmpl, k, v)) {
            val::full(rec)->slot_a = walk;
            return nullptr;
        }
    }
    gc::set(rec, &val::full(rec)->slot_a, val::as_value(tmpl));
    return tmpl;
}

// The instance fields and private methods of ctor's class given to obj one by one, each
// initialiser run in source order.
__attribute__((noinline)) Result<uint8_t> fields_walk(Realm* realm, JsObj* ctor, JsObj* rec, JsObj* o, uint64_t obj,
                                                      Env* scope) {
    const AstStore& ast = *realm->ast;
    uint64_t node = ctor->length - 1;
    if (node >= ast::ast_count(ast) || ast::ast_kind(ast, uint32_t(node)) != ast::CLASS) return {STATUS_OK, 1};

    // Private methods and accessors first: field initialisers may call them.
    for (uint64_t i = 0, n = val::obj_key_count(rec); i < n; i++) {
        uint64_t key = val::obj_key_at(rec, i);
        Prop* p = val::obj_get_own(rec, key);
        if (p == nullptr) continue;
        Result<uint8_t> a = private_add(realm, o, key, p->value, p->setter, p->attrs);
        if (!a.ok() || abrupt(realm)) return {a.status, 0};
    }
    const uint32_t count = ast::ast_d(ast, uint32_t(node));
    // The keys were made with the class (class_record): none is looked up here, and the class's
    // other members are not walked.
    const uint64_t words = rec->elems != nullptr ? gc::vec_len(rec->elems) : 0;
    for (uint64_t j = 0; j + 1 < words && j / 2 < count; j += 2) {
        const uint64_t w = gc::vec_get(rec->elems, j), mw = gc::vec_get(rec->elems, j + 1);
        if (!val::is_smi(w) || !val::is_smi(mw)) return {STATUS_OK, 1};  // a record that does not match its class
        const uint32_t m = uint32_t(val::smi_int(mw));
        const uint32_t mflags = ast::ast_c(ast, m);
        const uint32_t key_node = ast::ast_a(ast, m);
        Result<uint64_t> k{STATUS_OK, uint64_t(val::smi_int(w))};
        Result<uint64_t> v = field_value(realm, m, k.value, ctor, scope, obj);
        if (stop(realm, v)) return {v.status, 0};
        if (is_private_node(ast, key_node, mflags)) {
            Result<uint8_t> a = private_add(realm, o, k.value, v.value, 0, ATTR_FIELD);
            if (!a.ok() || abrupt(realm)) return {a.status, 0};
        } else {
            Result<uint8_t> a = field_put(realm, o, k.value, v.value);
            if (!a.ok() || abrupt(realm)) return {a.status, 0};
        }
    }
    return {STATUS_OK, 1};
}

// An instance that could not copy the plan's table: one of another size, a non-extensible or
// exotic one made by a base constructor's return. A fresh one of another size remakes the plan.
__attribute__((noinline)) Result<uint8_t> fields_planned(Realm* realm, JsObj* rec, JsObj* tmpl, JsObj* o, Env* scope) {
    const val::PropTable* om = val::is_lazy_fn(o) ? nullptr : o->props;
    if (om != nullptr && o->cls == val::CLS_ORDINARY && om->used == 1 && om->cap != tmpl->props->cap &&
        om->cap <= val::PROP_ORDER_BYTES) {
        // The constructor's instances have taken another size: the plan follows them.
        gc::set(rec, &val::full(rec)->slot_a, uint64_t(0));
        JsObj* next = field_plan(realm, rec, o, scope);
        if (next != nullptr) tmpl = next;
        else gc::set(rec, &val::full(rec)->slot_a, val::as_value(tmpl));
        if (val::obj_take_template(o, tmpl)) return {STATUS_OK, 1};
    }
    const val::PropTable* tm = tmpl->props;
    for (uint64_t j = 1, n = val::prop_order_len(tm); j <= n; j++) {
        const uint64_t* e = val::prop_slots(tm) + val::PROP_SLOT_WORDS * val::prop_order_get(tm, j);
        Result<uint8_t> a = field_put(realm, o, e[0], e[1]);
        if (!a.ok() || abrupt(realm)) return {a.status, 0};
    }
    return {STATUS_OK, 1};
}

}  // namespace

Result<uint8_t> init_instance_fields(Realm* realm, JsObj* ctor, uint64_t obj) {
    if (ctor == nullptr || val::is_lazy_fn(ctor) || !(ctor->flags & val::FN_CLASS_CTOR) || ctor->length == 0)
        return {STATUS_OK, 1};
    JsObj* rec = val::as_obj(ctor->slot_b);
    if (rec == nullptr) return {STATUS_OK, 1};  // neither fields nor private methods
    JsObj* o = val::as_obj(obj);
    if (o == nullptr) return {STATUS_OK, 1};
    Env* scope = reinterpret_cast<Env*>(val::full(ctor)->slot_a);
    const uint64_t made = val::full(rec)->slot_a;
    JsObj* tmpl = made == 0 ? field_plan(realm, rec, o, scope) : val::is_smi(made) ? nullptr : val::as_obj(made);
    if (tmpl == nullptr) return fields_walk(realm, ctor, rec, o, obj, scope);
    // Every instance takes the same keys and values: a fresh one copies them at once.
    if (val::obj_take_template(o, tmpl)) return {STATUS_OK, 1};
    return fields_planned(realm, rec, tmpl, o, scope);
}

}  // namespace interp
