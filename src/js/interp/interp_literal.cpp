// Array and object literals, template literals and tagged templates.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

namespace interp {

namespace {

// Two channels report trouble: a status other than STATUS_OK, and a completion left pending in the
// context while the status stays STATUS_OK. A script's throw can arrive through the second alone,
// so a test of the status by itself would let evaluation run on past it.
bool stop(Realm* realm, const Result<uint64_t>& r) { return !r.ok() || abrupt(realm); }
Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
Result<uint64_t> ok_undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// Passed to make_function for getters and setters, because their name comes from the property key
// and is attached afterwards.
constexpr uint32_t NO_NAME = 0xFFFFFFFFu;

// Keeps length in step with the element store: length grows only after the push has succeeded.
// When the array may not grow further, a RangeError is raised and the status of raising it is
// returned, which can be STATUS_OK although nothing was appended. Callers therefore have to look
// at abrupt as well as at the status.
uint32_t array_append(Realm* realm, JsObj* a, uint64_t v) {
    if (!val::elems_dense_ok(a->length + 1)) {
        Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Too many values to spread", 25);
        return t.status;
    }
    uint32_t st = val::elems_push(realm, a, v);
    if (st == STATUS_OK) a->length++;
    return st;
}

// Null and undefined contribute nothing and raise no error, so {...null} gives an empty object.
uint32_t copy_spread(Realm* realm, JsObj* target, uint64_t source) {
    if (val::is_nullish(source)) return STATUS_OK;
    return copy_data_properties(realm, target, source, nullptr);
}

// Handles one member of an object literal in one of three ways: setting the prototype, defining
// one half of an accessor, or defining a value. The key is settled before the value is evaluated,
// as the language requires. A script's throw may come back as STATUS_OK, which eval_object catches
// with its abrupt test.
uint32_t define_property(Realm* realm, JsObj* obj, uint32_t prop, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t key_node = ast::ast_a(ast, prop), value_node = ast::ast_b(ast, prop);
    uint32_t flags = ast::ast_c(ast, prop);
    // This form creates no own property. An object or null becomes the prototype; another value is
    // evaluated for its effects and then dropped, so {__proto__: 5} leaves the prototype as it
    // was.
    if (flags & ast::MF_PROTO) {
        Result<uint64_t> v = eval_node(realm, value_node, env);
        if (stop(realm, v)) return v.status;
        if (val::is_object(v.value)) {
            val::obj_set_proto(obj, val::as_obj(v.value));
        } else if (val::is_null(v.value)) {
            val::obj_set_proto(obj, nullptr);
        }
        return STATUS_OK;
    }
    uint64_t key;
    if (flags & ast::MF_COMPUTED) {
        Result<uint64_t> kv = eval_node(realm, key_node, env);
        if (stop(realm, kv)) return kv.status;
        // The conversion to a key can run script (a toString method, for instance) and has to
        // finish before the value expression starts. In {[k]: f()} the conversion of k comes
        // first, then the call of f.
        Result<uint64_t> k = to_property_key(realm, kv.value);
        if (stop(realm, k)) return k.status;
        key = k.value;
    } else {
        Result<uint64_t> k = static_key(realm, key_node);
        if (!k.ok()) return k.status;
        key = k.value;
    }
    if (flags & (ast::MF_GETTER | ast::MF_SETTER)) {
        Result<uint64_t> f = make_function(realm, value_node, env, NO_NAME);
        if (stop(realm, f)) return f.status;
        Result<JsStr*> nm = key_fn_name(realm, key, flags, false);
        if (!nm.ok()) return nm.status;
        Result<uint8_t> named = name_anonymous_str(realm, f.value, nm.value);
        if (!named.ok()) return named.status;
        // The two halves of an accessor arrive as separate members, so the half defined earlier is
        // carried over. For {get x() {}, set x(v) {}} the second member finds the getter in old
        // and defines both together. If old is a data property, or there is none, the other half
        // stays undefined. A stored 0 stands for an absent half and is turned into undefined.
        uint64_t getter = val::realm_undefined(realm), setter = val::realm_undefined(realm);
        Prop* old = val::obj_get_own(obj, key);
        if (old != nullptr && val::prop_is_accessor(old)) {
            if (old->value != 0) getter = old->value;
            if (old->setter != 0) setter = old->setter;
        }
        if (flags & ast::MF_GETTER) {
            getter = f.value;
        } else {
            setter = f.value;
        }
        return define_accessor(realm, obj, key, getter, setter, val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
    }
    // Decided from the syntax and not from the resulting value: {f: function () {}} names the
    // function f, while {f: g} leaves the function held in g alone.
    bool anon = is_anonymous_fn_def(ast, value_node);
    JsStr* name = nullptr;
    if (anon) {
        Result<JsStr*> nm = key_fn_name(realm, key, 0, false);
        if (!nm.ok()) return nm.status;
        name = nm.value;
    }
    // A class can run static initialisers while it is being evaluated, and they can read its name,
    // so the name has to be handed in beforehand. A plain function runs nothing at that point and
    // is named afterwards.
    bool class_named = anon && ast::ast_kind(ast, value_node) == ast::CLASS;
    Result<uint64_t> v = class_named ? eval_class_named(realm, value_node, env, name) : eval_node(realm, value_node, env);
    if (stop(realm, v)) return v.status;
    if (anon && !class_named) {
        Result<uint8_t> n = name_anonymous_str(realm, v.value, name);
        if (!n.ok()) return n.status;
    }
    // Defines the property instead of assigning to it, so a setter on the prototype chain is not
    // run. With a repeated key, as in {a: 1, a: 2}, the later member wins.
    return define_value(realm, obj, key, v.value, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
}

}  // namespace

// Evaluates the items from left to right and appends each before the next is evaluated. If one
// fails or throws, the partly built array is dropped and undefined is returned with the status or
// the pending completion.
Result<uint64_t> eval_array(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok()) return undef_of(realm, a.status);
    uint32_t start = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t item = ast::ast_list_at(ast, start, i);
        uint32_t st;
        // Item 0 is an elision. It is stored as the gap value, which counts towards length without
        // being a value: [1,,3] grows to lengths 1, 2 and 3, with a hole at index 1.
        if (item == 0) {
            st = array_append(realm, a.value, val::realm_gap(realm));
        } else if (ast::ast_kind(ast, item) == ast::SPREAD) {
            Result<uint64_t> v = eval_node(realm, ast::ast_a(ast, item), env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            st = spread_into(realm, v.value, nullptr, a.value);
        } else {
            Result<uint64_t> v = eval_node(realm, item, env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            st = array_append(realm, a.value, v.value);
        }
        if (st != STATUS_OK) return undef_of(realm, st);
        // Catches what a status of STATUS_OK hides, such as the RangeError of array_append.
        if (abrupt(realm)) return ok_undef(realm);
    }
    return {STATUS_OK, val::as_value(a.value)};
}

// Members and spreads are applied strictly in source order to the same object, so later ones
// override earlier ones: {...a, x: 1} ends with x equal to 1 whatever a holds.
Result<uint64_t> eval_object(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<JsObj*> o = val::obj_new_plain(realm);
    if (!o.ok()) return undef_of(realm, o.status);
    uint32_t start = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t item = ast::ast_list_at(ast, start, i);
        uint32_t st;
        if (ast::ast_kind(ast, item) == ast::SPREAD) {
            Result<uint64_t> v = eval_node(realm, ast::ast_a(ast, item), env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            st = copy_spread(realm, o.value, v.value);
        } else {
            st = define_property(realm, o.value, item, env);
        }
        if (st != STATUS_OK) return undef_of(realm, st);
        if (abrupt(realm)) return ok_undef(realm);
    }
    return {STATUS_OK, val::as_value(o.value)};
}

// Text pieces and substitutions alternate, starting with text. In `a${x}b` there are two pieces
// and one substitution: round 0 joins "a" and then x, round 1 joins "b" and stops there because 1
// >= ns.
Result<uint64_t> eval_template(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t quasis = ast::ast_a(ast, node), nq = ast::ast_b(ast, node);
    uint32_t subs = ast::ast_c(ast, node), ns = ast::ast_d(ast, node);
    JsStr* out = val::str_empty(realm);
    for (uint32_t i = 0; i < nq; i++) {
        uint32_t q = ast::ast_list_at(ast, quasis, i);
        Result<JsStr*> cooked = val::str_from_ast(realm, ast::ast_a(ast, q), ast::ast_b(ast, q));
        if (!cooked.ok()) return undef_of(realm, cooked.status);
        Result<uint64_t> joined = concat_or_throw(realm, out, cooked.value);
        if (stop(realm, joined)) return undef_of(realm, joined.status);
        out = val::as_str(joined.value);
        if (i >= ns) continue;
        Result<uint64_t> v = eval_node(realm, ast::ast_list_at(ast, subs, i), env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        // Each substitution is converted before the next one is evaluated, so side effects keep
        // their order. The conversion asks for a string directly, unlike the + operator, so an
        // object's toString is preferred to its valueOf.
        Result<uint64_t> s = to_string(realm, v.value);
        if (stop(realm, s)) return undef_of(realm, s.status);
        joined = concat_or_throw(realm, out, val::as_str(s.value));
        if (stop(realm, joined)) return undef_of(realm, joined.status);
        out = val::as_str(joined.value);
    }
    return {STATUS_OK, val::as_value(out)};
}

namespace {

// A template object and its raw strings are frozen arrays (ECMA-262 §13.2.8.4 GetTemplateObject):
// the elements move to the property map read-only, length becomes a read-only own entry.
uint32_t freeze_template_array(Realm* realm, JsObj* a) {
    uint64_t n = val::elems_len(a);
    for (uint64_t i = 0; i < n; i++) {
        Result<uint64_t> k = val::key_for_index(realm, i);
        if (!k.ok()) return k.status;
        uint32_t st = define_value(realm, a, k.value, val::elems_get(realm, a, i), val::ATTR_ENUMERABLE);
        if (st != STATUS_OK) return st;
    }
    // Only now may the store be emptied, since the loop above reads the values from it. The length
    // field is separate and still holds the old count for the length entry below.
    gc::vec_truncate(a->elems, 0);
    Result<uint64_t> lk = val::key_for_name(realm, lex::ID_LENGTH);
    if (!lk.ok()) return lk.status;
    Result<val::Value> len = val::realm_num(realm, double(a->length));
    if (!len.ok()) return len.status;
    uint32_t st = define_value(realm, a, lk.value, len.value, 0);
    if (st != STATUS_OK) return st;
    // Extension is turned off last, after every entry has been defined. The flag is written
    // directly, so the object's version is stepped by hand for code that compares versions.
    a->flags &= ~val::OBJ_EXTENSIBLE;
    val::obj_ver_step(a);
    return STATUS_OK;
}

}  // namespace

// Builds two arrays of equal length, the cooked strings and the raw ones, with one entry in each
// for every text piece.
Result<uint64_t> template_object(Realm* realm, uint32_t tmpl) {
    const AstStore& ast = *realm->ast;
    Result<JsObj*> strings = val::array_new(realm);
    if (!strings.ok()) return undef_of(realm, strings.status);
    Result<JsObj*> raw = val::array_new(realm);
    if (!raw.ok()) return undef_of(realm, raw.status);
    uint32_t quasis = ast::ast_a(ast, tmpl), nq = ast::ast_b(ast, tmpl);
    for (uint32_t i = 0; i < nq; i++) {
        uint32_t q = ast::ast_list_at(ast, quasis, i);
        uint64_t cooked = val::realm_undefined(realm);
        // A piece without a valid cooked form, which a tagged template allows for malformed
        // escapes, gives undefined in the cooked array; its raw text is still added below, so the
        // indices of both arrays keep matching.
        if (ast::ast_e(ast, q) == 1) {
            Result<JsStr*> s = val::str_from_ast(realm, ast::ast_a(ast, q), ast::ast_b(ast, q));
            if (!s.ok()) return undef_of(realm, s.status);
            cooked = val::as_value(s.value);
        }
        Result<JsStr*> r = val::str_from_ast(realm, ast::ast_c(ast, q), ast::ast_d(ast, q));
        if (!r.ok()) return undef_of(realm, r.status);
        uint32_t st = array_append(realm, strings.value, cooked);
        if (st == STATUS_OK) st = array_append(realm, raw.value, val::as_value(r.value));
        if (st != STATUS_OK || abrupt(realm)) return undef_of(realm, st);
    }
    Result<uint64_t> raw_key = val::key_for_name(realm, lex::ID_RAW);
    if (!raw_key.ok()) return undef_of(realm, raw_key.status);
    uint32_t st = freeze_template_array(realm, raw.value);
    // The raw array has to be attached before strings itself is frozen, because a frozen object
    // takes no new property. Attributes of 0 make the entry read-only, hidden from enumeration and
    // fixed.
    if (st == STATUS_OK) st = define_value(realm, strings.value, raw_key.value, val::as_value(raw.value), 0);
    if (st == STATUS_OK) st = freeze_template_array(realm, strings.value);
    if (st != STATUS_OK) return undef_of(realm, st);
    return {STATUS_OK, val::as_value(strings.value)};
}

// Evaluates the tag, then builds the strings object, then evaluates the substitutions, and calls
// last. For tag`a${x}b` the call receives the array of "a" and "b" followed by the value of x.
Result<uint64_t> eval_tagged(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t tag = ast::ast_a(ast, node), tmpl = ast::ast_b(ast, node);
    uint32_t subs = ast::ast_c(ast, tmpl), ns = ast::ast_d(ast, tmpl);
    uint64_t this_v = val::realm_undefined(realm);
    Result<uint64_t> fn{STATUS_OK, 0};
    if (ast::ast_kind(ast, tag) == ast::MEMBER) {
        // A member tag also yields its receiver, so obj.f`...` runs with obj as this; with another
        // kind of tag this_v stays undefined.
        fn = eval_member(realm, tag, env, &this_v);
    } else {
        fn = eval_node(realm, tag, env);
    }
    if (stop(realm, fn)) return undef_of(realm, fn.status);
    Result<uint64_t> strings = template_object(realm, tmpl);
    if (stop(realm, strings)) return undef_of(realm, strings.status);
    Result<Args*> args = args_new(realm);
    if (!args.ok()) return undef_of(realm, args.status);
    uint32_t st = gc::vec_push(args.value, strings.value);
    if (st != STATUS_OK) return undef_of(realm, st);
    for (uint32_t i = 0; i < ns; i++) {
        Result<uint64_t> v = eval_node(realm, ast::ast_list_at(ast, subs, i), env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        st = gc::vec_push(args.value, v.value);
        if (st != STATUS_OK) return undef_of(realm, st);
    }
    // Checked only after the substitutions, so their side effects happen even when the tag turns
    // out not to be callable.
    if (!val::is_callable(fn.value)) {
        Result<uint64_t> t = throw_error(realm, ERR_TYPE, "tag is not a function", 21);
        return undef_of(realm, t.status);
    }
    return call_function(realm, fn.value, this_v, args.value);
}

}  // namespace interp
