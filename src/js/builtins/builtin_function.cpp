// The Function constructor and Function.prototype's call, apply, bind and toString.
#include <cstring>

#include "foundation/mem.h"
#include "js/front/ast.h"
#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/front/lex.h"
#include "js/front/ucd.h"

namespace builtin {

namespace {

struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

void append(Buf& b, const char* s) { mem::buf_append(b, s, std::strlen(s)); }

double f64_of(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

Result<uint64_t> call(Realm* realm, uint64_t fn, Args* args) {
    if (!val::is_callable(fn)) return type_err(realm, "Function.prototype.call on a non", 32);
    Result<Args*> rest = interp::args_new(realm);
    if (!rest.ok()) return {rest.status, 0};
    for (uint64_t i = 1; i < nargs(args); i++)
        if (gc::vec_push(rest.value, gc::vec_get(args, i)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return interp::call_function(realm, fn, arg(realm, args, 0), rest.value);
}

Result<uint64_t> apply(Realm* realm, uint64_t fn, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_callable(fn)) return type_err(realm, "Function.prototype.apply on a non", 33);
    uint64_t arr = arg(realm, args, 1);
    if (val::is_nullish(arr)) {
        Result<Args*> none = interp::args_new(realm);
        if (!none.ok()) return {none.status, undef};
        return interp::call_function(realm, fn, arg(realm, args, 0), none.value);
    }
    // ECMA-262 §7.3.19 CreateListFromArrayLike: only objects give argument lists.
    if (!val::is_object(arr)) return type_err(realm, "Function.prototype.apply: the argument list is not an object", 60);
    // The same list, cap and budget steps as Reflect.apply's: a hostile length throws before any read.
    Result<Args*> list = builtin2::list_from(realm, arr);
    if (!list.ok() || list.value == nullptr) return {list.status, undef};
    return interp::call_function(realm, fn, arg(realm, args, 0), list.value);
}

Result<uint64_t> bind(Realm* realm, uint64_t fn, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_callable(fn)) return type_err(realm, "Function.prototype.bind on a non", 32);
    JsObj* target = val::as_obj(fn);
    // ECMA-262 §10.4.1.3: the bound function inherits from the target's [[GetPrototypeOf]].
    Result<uint64_t> proto = builtin2::get_proto(realm, target);
    if (!proto.ok() || thrown(realm)) return {proto.status, undef};
    uint64_t extra = nargs(args) > 0 ? nargs(args) - 1 : 0;
    // ECMA-262 §20.2.3.2: the length of an own numeric "length", as an integer, less the bound
    // arguments; 0 otherwise. A lazy target's own "length" is its length word: nothing to observe
    // in reading it there, and the target stays lazy.
    double len = 0;
    bool numeric = false;
    if (val::is_lazy_fn(target)) {
        len = val::lazy_fn_length(target);
        numeric = true;
    } else {
        Result<uint64_t> kl = val::key_for_name(realm, lex::ID_LENGTH);
        if (!kl.ok()) return kl;
        if (target->cls == val::CLS_PROXY || val::obj_get_own(target, kl.value) != nullptr) {
            Result<uint64_t> l = interp::get_prop(realm, fn, kl.value);
            if (!l.ok() || thrown(realm)) return {l.status, undef};
            numeric = val::is_number(l.value);
            if (numeric) len = val::num_value(l.value);
        }
    }
    if (numeric) {
        if (len != len) len = 0;
        if (len > -f64_of(0x7FF0000000000000ull) && len < f64_of(0x7FF0000000000000ull)) len = __builtin_trunc(len);
        len -= double(extra);
        if (!(len > 0)) len = 0;
    }
    // The name stays a base and a count of "bound " prefixes until script reads it; a lazy bound
    // target passes its own on with one prefix more (its "name" is an own data property: the read
    // would observe nothing).
    uint64_t base = 0;
    uint64_t prefixes = 1;
    if (target->cls == val::CLS_BOUND && val::is_lazy_fn(target)) {
        base = val::full(target)->slot_a;
        prefixes = val::full(target)->native_id + 1;
    } else {
        Result<uint64_t> kn = val::key_for_name(realm, lex::ID_NAME);
        if (!kn.ok()) return kn;
        Result<uint64_t> name = interp::get_prop(realm, fn, kn.value);
        if (!name.ok() || thrown(realm)) return {name.status, undef};
        if (val::is_string(name.value) && val::str_len(name.value) > 0) base = name.value;
    }
    if (prefixes > val::STR_MAX_LEN / 6 || prefixes * 6 + val::str_len(base) > val::STR_MAX_LEN)
        return builtin2::range_err(realm, "Invalid string length", 21);
    Result<JsObj*> o = val::lazy_bound_new(realm, val::as_obj(proto.value), len, base, prefixes);
    if (!o.ok()) return {o.status, undef};
    JsObj* b = o.value;
    gc::set(b, &b->slot_b, fn);
    if (nargs(args) > 0 && !val::is_undefined(arg(realm, args, 0))) gc::set(b, &val::full(b)->slot_c, arg(realm, args, 0));
    if (extra > 0) {
        Result<gc::GcVec*> bound = gc::vec_new_cap(gc::VEC_REFS, extra);
        if (!bound.ok()) return {bound.status, undef};
        gc::set(b, &b->elems, bound.value);
        for (uint64_t i = 1; i < nargs(args); i++)
            if (gc::vec_push(bound.value, gc::vec_get(args, i)) != STATUS_OK) return {STATUS_NO_MEMORY, undef};
    }
    return {STATUS_OK, val::as_value(b)};
}

// Whether units [from, to) of the string s are an IdentifierName written with its own characters.
bool identifier_name(uint64_t s, uint64_t from, uint64_t to) {
    const uint8_t* table = ucd::shared_table();  // null: only ASCII names are recognised
    if (from >= to) return false;
    for (uint64_t i = from; i < to;) {
        const bool first = i == from;
        uint32_t c = val::str_at(s, i++);
        if (c >= 0xD800 && c < 0xDC00 && i < to) {
            const uint32_t d = val::str_at(s, i);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i++;
            }
        }
        bool ok;
        if (c < 0x80) ok = ((c | 0x20) - 'a' < 26) || c == '$' || c == '_' || (!first && c - '0' < 10);
        else if (first) ok = table != nullptr && ucd::ucd_is_id_start(table, c);
        else ok = c == 0x200C || c == 0x200D || (table != nullptr && ucd::ucd_is_id_continue(table, c));
        if (!ok) return false;
    }
    return true;
}

// Whether a function's name can stand in a NativeFunction text (ECMA-262 §20.2.3.5) as the
// accessor word and property name: an identifier name, or a well-known symbol's bracketed
// description such as "[Symbol.iterator]" (identifier names joined by dots), each optionally
// after "get " or "set ". Anything else (a bound function's "bound f", a computed key's text)
// is left out of the text.
bool native_name(uint64_t s) {
    const uint64_t n = val::str_len(s);
    uint64_t from = 0;
    if (n > 4 && val::str_at(s, 3) == ' ' && val::str_at(s, 1) == 'e' && val::str_at(s, 2) == 't' &&
        (val::str_at(s, 0) == 'g' || val::str_at(s, 0) == 's'))
        from = 4;
    if (from >= n || val::str_at(s, from) != '[') return identifier_name(s, from, n);
    if (n - from < 3 || val::str_at(s, n - 1) != ']') return false;
    uint64_t seg = from + 1;
    for (uint64_t i = seg; i < n - 1; i++) {
        if (val::str_at(s, i) != '.') continue;
        if (!identifier_name(s, seg, i)) return false;
        seg = i + 1;
    }
    return identifier_name(s, seg, n - 1);
}

// No source text is kept: every function answers a NativeFunction text, with its own "name" when
// that is a data property holding a name the text can carry (read without running script). A
// bound function has no name of its own to give (ECMA-262 gives it no initial name), and a
// Proxy's would be read through its traps: both answer the text without one.
Result<uint64_t> to_string(Realm* realm, uint64_t fn) {
    uint64_t undef = val::realm_undefined(realm);
    if (!val::is_callable(fn)) return type_err(realm, "Function.prototype.toString on a non", 36);
    JsObj* f = val::as_obj(fn);
    uint64_t n = val::as_value(val::str_empty(realm));
    if (f->cls != val::CLS_BOUND && f->cls != val::CLS_PROXY) {
        Result<uint64_t> kn = val::key_for_name(realm, lex::ID_NAME);
        if (!kn.ok()) return kn;
        const val::Prop* p = val::obj_get_own(f, kn.value);
        if (p != nullptr && !val::prop_is_accessor(p) && val::is_string(p->value) && native_name(p->value)) n = p->value;
    }
    static const char HEAD[] = "function ";
    static const char TAIL[] = "() { [native code] }";
    Result<val::JsStr*> a = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(HEAD), sizeof HEAD - 1);
    if (!a.ok()) return {a.status, undef};
    Result<val::JsStr*> t = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(TAIL), sizeof TAIL - 1);
    if (!t.ok()) return {t.status, undef};
    a = val::str_concat(realm, a.value, val::as_str(n));
    if (!a.ok()) return {a.status, undef};
    a = val::str_concat(realm, a.value, t.value);
    return {a.status, val::as_value(a.value)};
}

// The text must compile to exactly one function expression: parameters or a body that close
// the function early and go on with statements of their own are a syntax error.
bool lone_function(Realm* realm, uint32_t root) {
    const AstStore& s = *realm->ast;
    if (ast::ast_kind(s, root) != ast::PROGRAM || ast::ast_b(s, root) != 1) return false;
    uint32_t stmt = ast::ast_list_at(s, ast::ast_a(s, root), 0);
    if (ast::ast_kind(s, stmt) != ast::EXPRESSION_STATEMENT) return false;
    return ast::ast_kind(s, ast::ast_a(s, stmt)) == ast::FUNCTION;
}

Result<uint64_t> construct(Realm* realm, Args* args, uint64_t nt) {
    uint64_t undef = val::realm_undefined(realm);
    interp::InterpCtx* c = realm->ctx;
    if (c->compile_data == 0) return type_err(realm, "the Function constructor needs eval", 35);
    uint32_t root;
    {
        BufGuard g;
        append(g.b, "(function anonymous(");
        uint64_t n = nargs(args);
        for (uint64_t i = 0; i + 1 < n; i++) {
            if (i) mem::buf_push(g.b, ',');
            Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
            if (!s.ok()) return s;
            if (thrown(realm)) return {STATUS_OK, undef};
            (void)utf8_out(g.b, s.value);
        }
        append(g.b, "\n) {\n");
        if (n > 0) {
            Result<uint64_t> s = interp::to_string(realm, arg(realm, args, n - 1));
            if (!s.ok()) return s;
            if (thrown(realm)) return {STATUS_OK, undef};
            (void)utf8_out(g.b, s.value);
        }
        append(g.b, "\n})");
        root = c->compile_hook->code(c->compile_data, g.b.ptr, g.b.len, 1, c->compile_hook);
    }
    if (root == interp::COMPILE_NO_MEMORY) return {STATUS_NO_MEMORY, undef};
    if (root == interp::COMPILE_FAILED || !lone_function(realm, root))
        return interp::throw_error(realm, interp::ERR_SYNTAX, "Function: syntax error in source", 32);
    Result<uint64_t> fn = interp::run_program(realm, root, realm->global_env);
    if (!fn.ok() || thrown(realm)) return fn;
    // ECMA-262 §20.2.1.1.1: a subclass reached through new.target gives the prototype.
    if (nt != 0 && !val::is_undefined(nt) && nt != interp::current_native(realm) && val::is_object(fn.value)) {
        Result<JsObj*> proto = proto_from_ctor(realm, nt, val::PROTO_FUNCTION);
        if (!proto.ok() || thrown(realm)) return {proto.status, undef};
        val::obj_set_proto(val::as_obj(fn.value), proto.value);
    }
    return fn;
}

}  // namespace

Result<uint64_t> function_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    switch (id) {
        case 50: return call(realm, this_v, args);
        case 51: return apply(realm, this_v, args);
        case 52: return bind(realm, this_v, args);
        case 53: return to_string(realm, this_v);
        case 54: return construct(realm, args, nt);
        case 55: {
            // %ThrowTypeError%. Plain sloppy script functions answer undefined instead: no caller
            // or arguments are kept, and undefined is what scripts test for an engine without them.
            // Generators, async functions, methods and arrows stay restricted (ECMA-262 §17.1).
            JsObj* f = val::as_obj(this_v);
            constexpr uint64_t NOT_PLAIN = val::FN_STRICT | val::FN_ARROW | val::FN_METHOD | val::FN_CLASS_CTOR;
            if (f && f->cls == val::CLS_FUNCTION && (f->flags & val::FN_CONSTRUCTOR) && !(f->flags & NOT_PLAIN))
                return {STATUS_OK, val::realm_undefined(realm)};
            return type_err(realm, "the caller and arguments of strict and built-in functions are hidden", 68);
        }
        default: return {STATUS_OK, val::realm_undefined(realm)};
    }
}

}  // namespace builtin
