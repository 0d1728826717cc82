// Assignment, member reads, calls and argument lists of the tree evaluator: the order in which
// operands are evaluated and which access routine runs, optional chains, super property access
// and super calls, spread arguments, and readable texts for the two commonest TypeErrors.
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/entries.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

bool stop(Realm* realm, const Result<uint64_t>& r) { return !r.ok() || abrupt(realm); }
Result<uint64_t> undef_of(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }
Result<uint64_t> ok_undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

Result<uint64_t> str_ascii(Realm* realm, const char* text, uint64_t n) {
    Result<JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), n);
    return {s.status, s.ok() ? val::as_value(s.value) : 0};
}

// left + right as strings; right may be 0 (nothing appended).
Result<uint64_t> join(Realm* realm, uint64_t left, uint64_t right) {
    if (right == 0) return {STATUS_OK, left};
    return concat_or_throw(realm, val::as_str(left), val::as_str(right));
}

Result<uint64_t> join_ascii(Realm* realm, uint64_t left, const char* text, uint64_t n) {
    Result<uint64_t> r = str_ascii(realm, text, n);
    if (!r.ok()) return r;
    return join(realm, left, r.value);
}

bool is_small_index(uint64_t v) { return val::is_smi(v) && val::smi_int(v) >= 0; }

// An integral number at or above 0, as an index; -1 otherwise.
int64_t number_index(uint64_t v) {
    if (!val::is_number(v)) return -1;
    if (val::is_smi(v)) return val::smi_int(v) >= 0 ? val::smi_int(v) : -1;
    double d = val::num_value(v);
    if (!(d >= 0.0) || d >= 9007199254740992.0 || d != double(int64_t(d))) return -1;
    return int64_t(d);
}

// The key of a Member node's property: static, or the computed expression. With ta_index set,
// a small non-negative integer key on a typed array is reported there (else -1) and no key made.
struct KeyOut {
    uint32_t status;
    uint64_t key;
    int64_t ta_index;
    bool hidden;  // a private name: read and written through private_get and private_set
    int64_t array_index = -1;  // an index into a plain array; key then holds the index value
    bool raw = false;  // with ta_shortcut, an object key left unconverted: the store converts it
};

KeyOut member_key(Realm* realm, uint32_t member, val::Env* env, uint64_t object, bool ta_shortcut) {
    const AstStore& ast = *realm->ast;
    uint32_t prop = ast::ast_b(ast, member);
    if ((ast::ast_c(ast, member) & ast::ACCESS_COMPUTED) == 0) {
        if (ast::ast_kind(ast, prop) == ast::PRIVATE_NAME) {
            Result<uint64_t> k = private_key_in(realm, env, ast::ast_a(ast, prop));
            return {k.status, k.value, -1, true};
        }
        Result<uint64_t> k = static_key(realm, prop);
        return {k.status, k.value, -1, false};
    }
    Result<uint64_t> kv = eval_operand(realm, prop, env);
    if (stop(realm, kv)) return {kv.status, 0, -1, false};
    JsObj* o = val::as_obj(object);
    if (ta_shortcut && o != nullptr && o->cls == val::CLS_TYPED_ARRAY && is_small_index(kv.value)) {
        return {STATUS_OK, 0, val::smi_int(kv.value), false};
    }
    if (ta_shortcut && o != nullptr && o->cls == val::CLS_ARRAY) {
        int64_t index = number_index(kv.value);
        if (index >= 0) return {STATUS_OK, kv.value, -1, false, index};
    }
    if (ta_shortcut && val::is_object(kv.value)) return {STATUS_OK, kv.value, -1, false, -1, true};
    Result<uint64_t> k = to_property_key(realm, kv.value);
    return {k.status, k.value, -1, false};
}

}  // namespace

namespace {

bool has_index_key(const Realm* realm, JsObj* o) {
    const uint64_t n = val::obj_key_count(o);
    for (uint64_t i = 0; i < n; i++)
        if (val::index_of_key(realm, val::obj_key_at(o, i)) >= 0) return true;
    return false;
}

}  // namespace

// Finds, once per index epoch, whether Array.prototype (an array) and Object.prototype above it,
// and nothing further, hold no index key. Both are guarded either way, so that a change of their
// keys or prototypes moves the epoch and the next write asks again. Elements are not keys: the
// caller tests those each time. Before both exist nothing is recorded.
bool array_chain_index_check(Realm* realm) {
    JsObj* ap = val::realm_proto(realm, val::PROTO_ARRAY);
    JsObj* op = val::realm_proto(realm, val::PROTO_OBJECT);
    if (ap == nullptr || op == nullptr) return false;
    ap->flags |= val::OBJ_WATCHED | val::OBJ_INDEX_GUARD;
    op->flags |= val::OBJ_WATCHED | val::OBJ_INDEX_GUARD;
    const bool free = ap->proto == op && op->proto == nullptr && ap->cls == val::CLS_ARRAY &&
                      op->cls == val::CLS_ORDINARY && !has_index_key(realm, ap) && !has_index_key(realm, op);
    realm->index_free = val::g_index_epoch << 1 | (free ? 1 : 0);
    return free;
}

// Element writes to plain arrays: an own element is overwritten, and a hole or an append is
// stored directly when no object on the prototype chain can hold that index (its key string was
// never made, or the ordinary and array prototypes lack it). Anything else takes the keyed path,
// so a loop filling a large array does not intern a key per index. 1 when the write was done.
namespace {

[[gnu::noinline]] Result<uint8_t> array_write_rest(Realm* realm, JsObj* a, uint64_t index, uint64_t value) {
    const uint64_t n = val::elems_len(a);
    if (index < n && !val::is_gap(gc::vec_get(a->elems, index))) {
        gc::vec_set(a->elems, index, value);
        return {STATUS_OK, 1};
    }
    if (index >= val::DENSE_LIMIT || (a->flags & val::OBJ_EXTENSIBLE) == 0) return {STATUS_OK, 0};
    // An array without own named keys has neither a read-only "length" entry nor an accessor
    // behind a hole; otherwise both are looked for. An index above every integer name ever made
    // has no key (the lookup's own first answer).
    const bool own_keys = a->props != nullptr && a->props->count != 0;
    const bool chain_free = array_chain_index_free(realm, a);
    const uint64_t key = (chain_free && !own_keys) || index >= realm->index_key_top
                             ? 0
                             : val::key_for_index_known(realm, index);
    if (own_keys) {
        if (index >= a->length) {
            Result<val::Key> lk = val::key_for_name(realm, lex::ID_LENGTH);
            if (!lk.ok() || val::obj_get_own(a, lk.value) != nullptr) return {STATUS_OK, 0};
        }
        if (key != 0 && val::obj_get_own(a, key) != nullptr) return {STATUS_OK, 0};
    }
    if (!chain_free) {
        uint32_t depth = 0;
        for (JsObj* p = a->proto; p != nullptr; p = p->proto) {
            if (++depth > 64 || (p->cls != val::CLS_ORDINARY && p->cls != val::CLS_ARRAY) || index < val::elems_len(p))
                return {STATUS_OK, 0};
            if (key != 0 && !val::obj_ohne_key(p, key) && val::obj_get_own(p, key) != nullptr) return {STATUS_OK, 0};
        }
    }
    if (index == n) {
        // The append of a[a.length] = v: stored in place while the storage has room, as the
        // vector's own push would store it.
        gc::GcVec* el = a->elems;
        if (el != nullptr && uint64_t(el->head) + el->len < el->cap) {
            uint64_t* slot = &el->data[el->head + el->len];
            if (el->kind == gc::VEC_REFS) gc::set(el->data, slot, value);
            else *slot = value;
            el->len++;
        } else if (val::elems_push(realm, a, value) != STATUS_OK) {
            return {STATUS_NO_MEMORY, 0};
        }
    } else {
        Result<bool> ok = val::elems_set(realm, a, index, value);
        if (!ok.ok() || !ok.value) return {ok.status, 0};
    }
    if (a->length <= index) a->length = index + 1;
    return {STATUS_OK, 1};
}

// True when a hole or the end of a can take a store directly and this is known without a call:
// a extensible and without own keys (no read-only length, no accessor behind a hole), and no
// prototype holding an index.
inline bool direct_store_known(const Realm* realm, const JsObj* a) {
    return (a->flags & val::OBJ_EXTENSIBLE) != 0 && (a->props == nullptr || a->props->count == 0) &&
           array_chain_index_free_known(realm, a);
}

}  // namespace

Result<uint8_t> array_write(Realm* realm, JsObj* a, uint64_t index, uint64_t value) {
    // The common cases without a frame: a present element overwritten, and a hole filled or the
    // append into room the storage has where direct_store_known holds. Every test that would need
    // a call (the barrier while marking, the chain's memo out of date) leaves for the general
    // path first, so that none is made here.
    gc::GcVec* el = a->elems;
    if (el != nullptr && el->kind == gc::VEC_REFS && gc::heap.marking == 0) {
        if (index < el->len) {
            uint64_t* slot = &el->data[el->head + index];
            if (!val::is_gap(*slot) || direct_store_known(realm, a)) {
                gc::set(el->data, slot, value);
                return {STATUS_OK, 1};
            }
        } else if (index == el->len && uint64_t(el->head) + el->len < el->cap && index < val::DENSE_LIMIT &&
                   direct_store_known(realm, a)) {
            gc::set(el->data, &el->data[el->head + index], value);
            el->len++;
            if (a->length <= index) a->length = index + 1;
            return {STATUS_OK, 1};
        }
    }
    return array_write_rest(realm, a, index, value);
}

uint64_t array_splice_quick(Realm* realm, uint64_t this_v, const uint64_t* args, uint64_t argc) {
    if (argc < 2 || !val::is_smi(args[0]) || !val::is_smi(args[1]) || !val::is_object(this_v)) return 0;
    JsObj* a = val::as_obj(this_v);
    gc::GcVec* el = a->elems;
    if (a->cls != val::CLS_ARRAY || (a->flags & val::OBJ_EXTENSIBLE) == 0 || (a->props != nullptr && a->props->count != 0) ||
        el == nullptr || el->len != a->length || el->kind != gc::VEC_REFS)
        return 0;
    const uint64_t len = a->length;
    const int64_t x = val::smi_int(args[0]), y = val::smi_int(args[1]);
    const uint64_t s = x < 0 ? (int64_t(len) + x < 0 ? 0 : uint64_t(int64_t(len) + x)) : uint64_t(x) > len ? len : uint64_t(x);
    const uint64_t rest = len - s;
    const uint64_t dc = y <= 0 ? 0 : uint64_t(y) >= rest ? rest : uint64_t(y);
    const uint64_t items = argc - 2, new_len = len - dc + items;
    // A tail long enough to owe a budget step, and growth past the dense limit, are the general path's.
    if (rest >= SPLICE_QUICK_MOVES || new_len >= val::DENSE_LIMIT || !array_chain_index_free(realm, a)) return 0;
    // A hole in the removed run: the result lacks that index, which the general path keeps.
    const uint64_t* d = el->data + el->head + s;
    for (uint64_t k = 0; k < dc; k++)
        if (val::is_gap(d[k])) return 0;
    // (Room for two at least: the vector then comes from its size class without a call.)
    Result<JsObj*> out = dc != 0 ? val::array_new_from(realm, d, dc, dc < 2 ? 2 : dc) : val::array_new(realm);
    if (!out.ok()) return 0;
    el = a->elems;
    if (new_len > len && uint64_t(el->head) + new_len > el->cap && gc::vec_reserve(el, new_len) != STATUS_OK) return 0;
    // The tail after the removed run moves to follow the items; no read consults a prototype,
    // so the order of the moves is unobservable.
    const uint64_t from = s + dc, to = s + items, moved = len - from;
    if (moved != 0 && from != to) gc::set_move(el->data, el->data + el->head + to, el->data + el->head + from, moved);
    if (new_len > len) el->len = uint32_t(new_len);
    else if (new_len < len) gc::vec_truncate(el, new_len);
    if (items != 0) gc::set_run(el->data, el->data + el->head + s, args + 2, items);
    a->length = new_len;
    return val::as_value(out.value);
}

bool array_hole_undefined(Realm* realm, const JsObj* a, uint64_t i) {
    if (realm->ctx->storage_sync_hook != &storage_sync_stub_rec || val::key_for_index_known(realm, i) != 0)
        return false;
    uint32_t depth = 0;
    for (const JsObj* p = a; p != nullptr; p = p->proto) {
        if (++depth > 64 || (p->cls != val::CLS_ORDINARY && p->cls != val::CLS_ARRAY)) return false;
        if (i < val::elems_len(p) && !val::is_gap(gc::vec_get(p->elems, i))) return false;
    }
    return true;
}

namespace {

uint32_t ta_write(Realm* realm, uint64_t object, int64_t index, uint64_t value) {
    const TaSetHook* h = realm->ctx->ta_set_hook;
    Result<uint8_t> w = h->code(realm, val::as_obj(object), uint64_t(index), value, h);
    return w.status;
}

// The name a read error shows for the base: an identifier, or the property name of a member.
uint32_t base_name_id(const AstStore& ast, uint32_t object_node, bool* found) {
    *found = false;
    uint32_t kind = ast::ast_kind(ast, object_node);
    if (kind == ast::IDENTIFIER) {
        *found = true;
        return ast::ast_a(ast, object_node);
    }
    if (kind == ast::MEMBER) {
        uint32_t prop = ast::ast_b(ast, object_node);
        if (ast::ast_kind(ast, prop) == ast::IDENTIFIER) {
            *found = true;
            return ast::ast_a(ast, prop);
        }
    }
    return 0;
}


// The function of the nearest environment that belongs to a non-arrow function, or null.
JsObj* nearest_method(val::Env* env) {
    for (val::Env* e = env; e != nullptr; e = e->parent) {
        JsObj* f = e->func;
        if (f != nullptr && (f->flags & val::FN_ARROW) == 0) return f;
    }
    return nullptr;
}

Result<uint64_t> super_call_args(Realm* realm, Args* args, val::Env* env);

Result<uint64_t> eval_super_call(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<Args*> args = eval_arguments(realm, ast::ast_b(ast, node), ast::ast_c(ast, node), env);
    if (!args.ok() || abrupt(realm)) return undef_of(realm, args.status);
    return super_call_args(realm, args.value, env);
}

Result<uint64_t> super_call_args(Realm* realm, Args* args, val::Env* env) {
    JsObj* f = nearest_method(env);
    if (f == nullptr || val::full(f)->slot_c == 0) {
        Result<uint64_t> t = throw_error(realm, ERR_TYPE, "'super' call outside a construct", 32);
        return undef_of(realm, t.status);
    }
    uint64_t this_v = this_of(realm, env);
    uint64_t parent = val::full(f)->slot_c;
    const bool bound = val::is_object(parent) && val::as_obj(parent)->cls == val::CLS_BOUND;
    if (bound) {
        const uint32_t st = super_parent_unbind(realm, &parent, &args);
        if (st != STATUS_OK || args == nullptr) return undef_of(realm, st);
    }
    // A built-in parent makes its own object (a promise, an array, a map ...) from new.target, as
    // a Proxy parent does by its [[Construct]]; a bound parent's target sees that new.target too;
    // and a parent constructor may return an object of its own: that object becomes the this of
    // the derived constructor (ECMA-262 §13.3.7.1).
    const JsObj* pf = val::as_obj(parent);
    const bool makes_own = parent_makes_instance(parent);
    uint64_t nt = makes_own || bound ? new_target_of(realm, env) : parent;
    if (!val::is_object(nt)) nt = val::is_object(parent) ? parent : 0;
    Result<uint64_t> r = call_internal(realm, parent, this_v, args, nt);
    if (stop(realm, r)) return undef_of(realm, r.status);
    const bool own_answer = pf != nullptr && (makes_own || pf->cls == val::CLS_FUNCTION || pf->cls == val::CLS_CLASS);
    if (own_answer && val::is_object(r.value) && r.value != this_v) {
        for (val::Env* e = env; e != nullptr; e = e->parent) {
            if (!val::env_has_this(e)) continue;
            val::env_set_this(e, r.value, e->func);
            break;
        }
        this_v = r.value;
    }
    Result<uint8_t> init = init_instance_fields(realm, f, this_v);
    return undef_of(realm, init.status);
}

// super[k] = v and super.k op= v: the key is evaluated once, the write goes to the home object's
// prototype with this as the receiver (ECMA-262 §13.3.7).
struct SuperRef {
    uint32_t status;
    uint64_t base;  // the home object's prototype, or null
    uint64_t key;
    uint64_t this_v;
};

SuperRef super_ref(Realm* realm, uint32_t member, val::Env* env) {
    uint64_t this_v = this_of(realm, env);
    JsObj* home = val::as_obj(home_of(realm, env));
    if (home == nullptr) {
        Result<uint64_t> t = throw_error(realm, ERR_TYPE, "'super' outside of a method", 27);
        return {t.status, 0, 0, 0};
    }
    uint64_t base = home->proto != nullptr ? val::as_value(home->proto) : val::realm_null(realm);
    KeyOut k = member_key(realm, member, env, 0, false);
    return {k.status, base, k.key, this_v};
}

Result<uint64_t> super_write(Realm* realm, const SuperRef& r, uint64_t value, uint8_t strict) {
    // A null home prototype throws in set_prop_v, as every write through null does.
    Result<uint8_t> w = set_prop_v(realm, r.base, r.key, value, r.this_v, strict);
    if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
    return {STATUS_OK, value};
}

Result<uint64_t> assign_super(Realm* realm, val::Env* env, uint32_t op, uint32_t target, uint32_t value_node,
                              uint8_t strict) {
    SuperRef r = super_ref(realm, target, env);
    if (r.status != STATUS_OK || abrupt(realm)) return undef_of(realm, r.status);
    uint64_t result;
    if (op == 39) {
        Result<uint64_t> v = eval_node(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        result = v.value;
    } else {
        Result<uint64_t> old{STATUS_OK, val::realm_undefined(realm)};
        if (!val::is_null(r.base)) old = get_prop_v(realm, r.base, r.key, r.this_v);
        if (stop(realm, old)) return undef_of(realm, old.status);
        if (op == 51 || op == 52 || op == 53) {
            bool assign = op == 51 ? to_boolean(realm, old.value)
                          : op == 52 ? !to_boolean(realm, old.value)
                                     : val::is_nullish(old.value);
            if (!assign) return old;
            Result<uint64_t> v = eval_node(realm, value_node, env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            result = v.value;
        } else {
            Result<uint64_t> v = eval_node(realm, value_node, env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            Result<uint64_t> n = binary_op(realm, compound_base(op), old.value, v.value);
            if (stop(realm, n)) return undef_of(realm, n.status);
            result = n.value;
        }
    }
    return super_write(realm, r, result, strict);
}

// Compound and logical assignment to a member: object and key evaluated once.
Result<uint64_t> assign_member_op(Realm* realm, uint32_t node, val::Env* env, uint32_t op, uint32_t target,
                                  uint32_t value_node, uint8_t strict) {
    const AstStore& ast = *realm->ast;
    Result<uint64_t> o = eval_node(realm, ast::ast_a(ast, target), env);
    if (stop(realm, o)) return undef_of(realm, o.status);
    if (val::is_nullish(o.value) && (ast::ast_c(ast, target) & ast::ACCESS_COMPUTED)) {
        // The read of the old value fails on the base before the key is converted (ECMA-262
        // GetValue): the key is evaluated, an object key's toString never runs.
        Result<uint64_t> kv = eval_operand(realm, ast::ast_b(ast, target), env);
        if (stop(realm, kv)) return undef_of(realm, kv.status);
        if (val::is_object(kv.value)) return throw_read_error(realm, target, 0);
        Result<uint64_t> key = to_property_key(realm, kv.value);
        if (stop(realm, key)) return undef_of(realm, key.status);
        return throw_read_error(realm, target, key.value);
    }
    KeyOut k = member_key(realm, target, env, o.value, false);
    if (k.status != STATUS_OK || abrupt(realm)) return undef_of(realm, k.status);
    Result<uint64_t> old = k.hidden ? private_get(realm, o.value, k.key) : get_prop(realm, o.value, k.key);
    if (stop(realm, old)) return undef_of(realm, old.status);
    uint64_t result;
    if (op == 51 || op == 52 || op == 53) {
        bool assign = op == 51 ? to_boolean(realm, old.value)
                      : op == 52 ? !to_boolean(realm, old.value)
                                 : val::is_nullish(old.value);
        if (!assign) return old;
        Result<uint64_t> v = eval_node(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        result = v.value;
    } else {
        Result<uint64_t> v = eval_node(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        Result<uint64_t> n = binary_op(realm, compound_base(op), old.value, v.value);
        if (stop(realm, n)) return undef_of(realm, n.status);
        result = n.value;
    }
    Result<uint8_t> w = k.hidden ? private_set(realm, o.value, k.key, result)
                                 : set_prop(realm, o.value, k.key, result, strict);
    if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
    (void)node;
    return {STATUS_OK, result};
}

}  // namespace

Result<uint64_t> throw_read_error(Realm* realm, uint32_t member, uint64_t key) {
    const AstStore& ast = *realm->ast;
    Result<uint64_t> msg = str_ascii(realm, "Cannot read a property '", 24);
    if (!msg.ok()) return undef_of(realm, msg.status);
    if (key != 0 && !val::key_is_symbol(key)) {
        msg = join(realm, msg.value, val::key_name_str(realm, key));
        if (!msg.ok()) return undef_of(realm, msg.status);
    }
    msg = join_ascii(realm, msg.value, "' of undefined or null", 22);
    if (!msg.ok()) return undef_of(realm, msg.status);
    bool found = false;
    uint32_t name_id = base_name_id(ast, ast::ast_a(ast, member), &found);
    if (found) {
        msg = join_ascii(realm, msg.value, "  (Basis ", 9);
        if (!msg.ok()) return undef_of(realm, msg.status);
        Result<JsStr*> name = val::str_of_name(realm, name_id);
        if (!name.ok()) return undef_of(realm, name.status);
        msg = join(realm, msg.value, val::as_value(name.value));
        if (!msg.ok()) return undef_of(realm, msg.status);
        msg = join_ascii(realm, msg.value, ")", 1);
        if (!msg.ok()) return undef_of(realm, msg.status);
    }
    Result<uint64_t> e = make_error_str(realm, ERR_TYPE, msg.value);
    if (!e.ok()) return undef_of(realm, e.status);
    throw_value(realm, e.value);
    return ok_undef(realm);
}

uint32_t compound_base(uint32_t token) {
    switch (token) {
        case 40: return OP_ADD;
        case 41: return OP_SUB;
        case 42: return OP_MUL;
        case 56: return OP_DIV;
        case 43: return OP_MOD;
        case 44: return OP_POW;
        case 45: return OP_SHL;
        case 46: return OP_SAR;
        case 47: return OP_SHR;
        case 48: return OP_AND;
        case 49: return OP_OR;
        case 50: return OP_XOR;
        default: return OP_ADD;
    }
}

namespace {

// A static member write (o.name = v) into an own writable data property through the site's
// hint; true when stored (below, beside the read hint).
bool member_store_hint(Realm* realm, uint32_t node, JsObj* obj, uint64_t key, uint64_t value);

// Not a status: assign_local's answer when the full assignment must run.
constexpr uint32_t NOT_LOCAL = 0xFFFFFFFFu;

// Simple and arithmetic compound assignment to a name: the value goes straight into a plain
// local variable's slot. The name is resolved after the value, as the full path does.
Result<uint64_t> assign_local(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    const uint32_t op = ast::ast_a(ast, node);
    const uint32_t target = ast::ast_b(ast, node), value_node = ast::ast_c(ast, node);
    Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, target));
    if (!k.ok()) return undef_of(realm, k.status);
    if (op == 39) {
        if (anonymous_fn_at(ast, value_node)) return {NOT_LOCAL, 0};
        Result<uint64_t> v = eval_stored(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        val::Env* e = nullptr;
        int64_t s = -1;
        if (find_local_at(*realm->ast, target, env, k.value, &e, &s)) {
            if ((slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) == PLAIN_VAR) {
                slot_store(e, s, v.value);
                return v;
            }
        } else if (e != nullptr && e->kind == val::ENV_GLOBAL) {
            // No environment before the global one knows the name: the assignment starts there.
            if (store_global_at(realm, e, target, k.value, v.value)) return v;
            Result<uint8_t> w = assign_name(realm, e, k.value, v.value, uint8_t(is_strict_env(realm, env)));
            if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
            if (ast::ast_row(ast, target)[ast::AST_G] < GLOBAL_HINT && e->object != nullptr)
                note_global_slot(realm, target, e->object, k.value);
            return v;
        }
        Result<uint8_t> b = bind_pattern(realm, env, target, v.value, BIND_ASSIGN);
        if (!b.ok() || abrupt(realm)) return undef_of(realm, b.status);
        return v;
    }
    // Arithmetic and bitwise compound operators (not **, which combine leaves to binary_op).
    const uint32_t base = (op >= 40 && op <= 50 && op != 44) || op == 56 ? compound_base(op) : 0;
    if (base == 0) return {NOT_LOCAL, 0};
    val::Env* e = nullptr;
    int64_t s = -1;
    const bool local = find_local_at(*realm->ast, target, env, k.value, &e, &s);
    if (local ? (slot_flags_of(e, s) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR
              : e == nullptr || e->kind != val::ENV_GLOBAL)
        return {NOT_LOCAL, 0};
    InterpCtx& c = *realm->ctx;
    c.node_count++;
    c.line = ast::ast_line(ast, target);
    NumRes old{};
    if (local) {
        old = num_value_res(slot_value_of(e, s));
    } else {
        // No environment before the global one knows the name: read and write start there.
        Result<uint64_t> g = lookup_value(realm, e, k.value);
        if (stop(realm, g)) return undef_of(realm, g.status);
        old = num_value_res(g.value);
    }
    NumRes r = eval_num(realm, value_node, env);
    if (r.status != STATUS_OK || abrupt(realm)) return undef_of(realm, r.status);
    NumRes z = combine(realm, base, old, r);
    if (z.status != STATUS_OK || abrupt(realm)) return undef_of(realm, z.status);
    Result<uint64_t> n = num_res_value(realm, z);
    if (!n.ok()) return undef_of(realm, n.status);
    if (local) {
        // The operand may have changed the chain (a direct eval declaring the name nearer): look again.
        val::Env* e2 = nullptr;
        int64_t s2 = -1;
        if (find_local_at(*realm->ast, target, env, k.value, &e2, &s2) &&
            (slot_flags_of(e2, s2) & (PLAIN_VAR | BIND_MAPPED)) == PLAIN_VAR) {
            slot_store(e2, s2, n.value);
            return n;
        }
    }
    Result<uint8_t> w = assign_name(realm, local ? env : e, k.value, n.value, uint8_t(is_strict_env(realm, env)));
    if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
    return n;
}

}  // namespace

Result<uint64_t> eval_assign(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t op = ast::ast_a(ast, node);
    uint32_t target = ast::ast_b(ast, node), value_node = ast::ast_c(ast, node);
    uint32_t tkind = ast::ast_kind(ast, target);
    if (tkind == ast::IDENTIFIER) {
        Result<uint64_t> fast = assign_local(realm, node, env);
        if (fast.status != NOT_LOCAL) return fast;
    }
    if (op == 39 && tkind == ast::MEMBER && ast::ast_c(ast, target) == ast::ACCESS_COMPUTED) {
        // o[k] = v on a plain array, o and k leaves: both read inline, then the steps below.
        uint64_t o = 0, kv = 0;
        if (element_target(realm, target, env, &o, &kv)) {
            Result<uint64_t> v = eval_stored(realm, value_node, env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            Result<uint8_t> done = array_write(realm, val::as_obj(o), uint64_t(val::smi_int(kv)), v.value);
            if (!done.ok()) return undef_of(realm, done.status);
            if (done.value) return v;
            Result<uint64_t> key = to_property_key(realm, kv);
            if (!key.ok()) return undef_of(realm, key.status);
            Result<uint8_t> w = set_prop(realm, o, key.value, v.value, uint8_t(is_strict_env(realm, env)));
            if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
            return v;
        }
    }
    uint8_t strict = uint8_t(is_strict_env(realm, env));
    if (tkind == ast::MEMBER && ast::ast_kind(ast, ast::ast_a(ast, target)) == ast::SUPER)
        return assign_super(realm, env, op, target, value_node, strict);
    if (op == 39) {
        if (tkind == ast::MEMBER) {
            Result<uint64_t> o = eval_operand(realm, ast::ast_a(ast, target), env);
            if (stop(realm, o)) return undef_of(realm, o.status);
            KeyOut k = member_key(realm, target, env, o.value, true);
            if (k.status != STATUS_OK || abrupt(realm)) return undef_of(realm, k.status);
            Result<uint64_t> v = eval_stored(realm, value_node, env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            if (k.raw) {
                // PutValue (ECMA-262): the base is made an object, then the key converted, both
                // after the right side ran; a nullish base throws without converting the key.
                if (val::is_nullish(o.value)) {
                    Result<uint8_t> w = set_prop(realm, o.value, 0, v.value, strict);
                    return undef_of(realm, w.status);
                }
                Result<uint64_t> key = to_property_key(realm, k.key);
                if (stop(realm, key)) return undef_of(realm, key.status);
                k.key = key.value;
            }
            if (k.ta_index >= 0) {
                uint32_t st = ta_write(realm, o.value, k.ta_index, v.value);
                if (st != STATUS_OK || abrupt(realm)) return undef_of(realm, st);
                return v;
            }
            if (k.array_index >= 0) {
                Result<uint8_t> done = array_write(realm, val::as_obj(o.value), uint64_t(k.array_index), v.value);
                if (!done.ok()) return undef_of(realm, done.status);
                if (done.value) return v;
                Result<uint64_t> key = to_property_key(realm, k.key);
                if (!key.ok()) return undef_of(realm, key.status);
                k.key = key.value;
            }
            if (!k.hidden && !(ast::ast_c(ast, target) & ast::ACCESS_COMPUTED)) {
                JsObj* obj = val::as_obj(o.value);
                if (obj != nullptr && member_store_hint(realm, target, obj, k.key, v.value)) return v;
            }
            Result<uint8_t> w = k.hidden ? private_set(realm, o.value, k.key, v.value)
                                         : set_prop(realm, o.value, k.key, v.value, strict);
            if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
            return v;
        }
        Result<uint64_t> v = tkind == ast::IDENTIFIER ? eval_named(realm, value_node, env, ast::ast_a(ast, target))
                                                      : eval_node(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        if (tkind == ast::IDENTIFIER && is_anonymous_fn_def(ast, value_node)) {
            Result<uint8_t> n = name_anonymous(realm, v.value, ast::ast_a(ast, target));
            if (!n.ok()) return undef_of(realm, n.status);
        }
        Result<uint8_t> b = bind_pattern(realm, env, target, v.value, BIND_ASSIGN);
        if (!b.ok() || abrupt(realm)) return undef_of(realm, b.status);
        return v;
    }
    if (tkind == ast::MEMBER) return assign_member_op(realm, node, env, op, target, value_node, strict);
    if (op == 51 || op == 52 || op == 53) {
        Result<uint64_t> old = eval_node(realm, target, env);
        if (stop(realm, old)) return undef_of(realm, old.status);
        bool assign = op == 51 ? to_boolean(realm, old.value)
                      : op == 52 ? !to_boolean(realm, old.value)
                                 : val::is_nullish(old.value);
        if (!assign) return old;
        Result<uint64_t> v = eval_node(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        Result<uint8_t> b = bind_pattern(realm, env, target, v.value, BIND_ASSIGN);
        if (!b.ok() || abrupt(realm)) return undef_of(realm, b.status);
        return v;
    }
    JsObj* holder = nullptr;
    if (tkind == ast::IDENTIFIER) {
        Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, target));
        if (!k.ok()) return undef_of(realm, k.status);
        Result<JsObj*> h = with_holder(realm, env, k.value);
        if (!h.ok() || abrupt(realm)) return undef_of(realm, h.status);
        holder = h.value;
    }
    if (holder != nullptr) {
        Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, target));
        if (!k.ok()) return undef_of(realm, k.status);
        Result<uint64_t> old = with_holder_get(realm, holder, k.value, strict);
        if (stop(realm, old)) return undef_of(realm, old.status);
        Result<uint64_t> v = eval_node(realm, value_node, env);
        if (stop(realm, v)) return undef_of(realm, v.status);
        Result<uint64_t> n = binary_op(realm, compound_base(op), old.value, v.value);
        if (stop(realm, n)) return undef_of(realm, n.status);
        Result<uint8_t> w = with_holder_set(realm, holder, k.value, n.value, strict);
        if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
        return n;
    }
    Result<uint64_t> old = eval_node(realm, target, env);
    if (stop(realm, old)) return undef_of(realm, old.status);
    Result<uint64_t> v = eval_node(realm, value_node, env);
    if (stop(realm, v)) return undef_of(realm, v.status);
    Result<uint64_t> n = binary_op(realm, compound_base(op), old.value, v.value);
    if (stop(realm, n)) return undef_of(realm, n.status);
    if (tkind == ast::IDENTIFIER) {
        Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, target));
        if (!k.ok()) return undef_of(realm, k.status);
        Result<uint8_t> w = assign_name(realm, env, k.value, n.value, strict);
        if (!w.ok() || abrupt(realm)) return undef_of(realm, w.status);
        return n;
    }
    uint32_t st = assign_member(realm, env, target, n.value);
    if (st != STATUS_OK || abrupt(realm)) return undef_of(realm, st);
    return n;
}

uint32_t assign_member(Realm* realm, val::Env* env, uint32_t member, uint64_t value) {
    const AstStore& ast = *realm->ast;
    if (ast::ast_kind(ast, ast::ast_a(ast, member)) == ast::SUPER) {
        SuperRef r = super_ref(realm, member, env);
        if (r.status != STATUS_OK || abrupt(realm)) return r.status;
        return super_write(realm, r, value, uint8_t(is_strict_env(realm, env))).status;
    }
    Result<uint64_t> o = eval_node(realm, ast::ast_a(ast, member), env);
    if (stop(realm, o)) return o.status;
    KeyOut k = member_key(realm, member, env, o.value, true);
    if (k.status != STATUS_OK || abrupt(realm)) return k.status;
    if (k.raw) {
        Result<uint64_t> key = to_property_key(realm, k.key);
        if (!key.ok() || abrupt(realm)) return key.status;
        k.key = key.value;
    }
    if (k.ta_index >= 0) return ta_write(realm, o.value, k.ta_index, value);
    if (k.hidden) return private_set(realm, o.value, k.key, value).status;
    if (k.array_index >= 0) {
        Result<uint8_t> done = array_write(realm, val::as_obj(o.value), uint64_t(k.array_index), value);
        if (!done.ok() || done.value) return done.status;
        Result<uint64_t> key = to_property_key(realm, k.key);
        if (!key.ok()) return key.status;
        k.key = key.value;
    }
    Result<uint8_t> w = set_prop(realm, o.value, k.key, value, uint8_t(is_strict_env(realm, env)));
    return w.status;
}

uint64_t home_of(Realm* realm, val::Env* env) {
    JsObj* f = nearest_method(env);
    if (f == nullptr) return 0;
    // A class constructor keeps its parent in slot_c for super calls; its home object, which
    // its body and its instance field initialisers use, is its prototype (ECMA-262 §15.7.14).
    if (f->flags & val::FN_CLASS_CTOR) {
        Result<uint64_t> k = val::key_for_name(realm, lex::ID_PROTOTYPE);
        val::Prop* p = k.ok() ? val::obj_get_own(f, k.value) : nullptr;
        return p != nullptr && !val::prop_is_accessor(p) ? p->value : 0;
    }
    return val::full(f)->slot_c;
}

namespace {

// A static member read (o.name) keeps in operand g of its Member node where it last found its
// property: the bytecode tier's prototype code ((table slot + 1) << 4 | depth, depth 0-4, every
// object on the way ordinary or a function without lazy parts), misses in bits 27-30 and a
// give-up bit. Only a hint: a hit is the key itself in that table slot of the holder and none
// on the objects before it, so it answers as get_prop does.
constexpr uint32_t HINT_CODE = (1u << 27) - 1;
constexpr uint32_t HINT_MISS_SHIFT = 27;
constexpr uint32_t HINT_MISS_LIMIT = 8;
constexpr uint32_t HINT_GAVE_UP = 0x80000000u;
constexpr uint32_t HINT_DEPTH_MAX = 4;

// The table slot of an own key, by the map's own probe sequence; -1 when absent.
int64_t own_slot(const JsObj* o, uint64_t key) {
    if (val::is_lazy_fn(o)) return -1;
    const val::PropTable* m = o->props;
    if (m == nullptr || m->cap == 0) return -1;
    const uint64_t mask = m->cap - 1;
    const uint64_t* t = val::prop_slots(m);
    uint64_t i = val::prop_map_home(key, m->cap);
    for (uint64_t n = 0; n < m->cap; n++, i = (i + 1) & mask) {
        const uint64_t w = t[val::PROP_SLOT_WORDS * i];
        if (w == key) return int64_t(i);
        if (w == val::KEY_EMPTY) return -1;
    }
    return -1;
}

// The prototype code of key's data property seen from obj; 0 when there is none to keep.
uint32_t hint_code(JsObj* obj, uint64_t key) {
    JsObj* cur = obj;
    for (uint32_t depth = 0; depth <= HINT_DEPTH_MAX; depth++) {
        if (depth > 0) cur = cur->proto;
        if (!val::obj_ic_tauglich(cur)) return 0;
        const int64_t slot = own_slot(cur, key);
        if (slot >= 0) {
            Prop* p = val::obj_prop_at_slot(cur, uint64_t(slot), key);
            if (p == nullptr || val::prop_is_accessor(p) || slot >= (1 << 22)) return 0;
            return (uint32_t(slot + 1) << 4) | depth;
        }
    }
    return 0;
}

// The data property a static member read finds through its site's hint, or null when the full
// read must run.
Prop* member_hint(Realm* realm, uint32_t node, JsObj* obj, uint64_t key) {
    if (!val::obj_ic_tauglich(obj) || !storage_plain(realm)) return nullptr;
    AstStore& ast = *realm->ast;
    const uint32_t word = ast::ast_g(ast, node);
    // A site that kept missing (many shapes) goes the full way at once.
    if (word & HINT_GAVE_UP) return nullptr;
    const uint32_t code = word & HINT_CODE;
    if (code != 0) {
        Prop* p = bc_proto_treffer(obj, code, key);
        if (p != nullptr) return p;
    }
    // Every read the hint did not serve counts, so a site whose property is absent, an accessor or
    // far up the chain stops searching too.
    const uint32_t misses = ((word >> HINT_MISS_SHIFT) & 0xF) + 1;
    if (misses >= HINT_MISS_LIMIT) {
        ast::ast_set_g(ast, node, word | HINT_GAVE_UP);
        return nullptr;
    }
    const uint32_t fresh = hint_code(obj, key);
    ast::ast_set_g(ast, node, fresh | (misses << HINT_MISS_SHIFT));
    return fresh != 0 ? bc_proto_treffer(obj, fresh, key) : nullptr;
}

}  // namespace

Prop* member_hint_peek(Realm* realm, uint32_t node, JsObj* obj, uint64_t key) {
    if (!val::obj_ic_tauglich(obj) || !storage_plain(realm)) return nullptr;
    const uint32_t word = ast::ast_g(*realm->ast, node);
    const uint32_t code = word & HINT_CODE;
    if ((word & HINT_GAVE_UP) != 0 || code == 0) return nullptr;
    return bc_proto_treffer(obj, code, key);
}

namespace {

bool member_store_hint(Realm* realm, uint32_t node, JsObj* obj, uint64_t key, uint64_t value) {
    if (!val::obj_ic_tauglich(obj) || realm->ctx->storage_set_hook != &storage_set_stub_rec) return false;
    AstStore& ast = *realm->ast;
    const uint32_t word = ast::ast_g(ast, node);
    if (word & HINT_GAVE_UP) return false;
    const uint32_t code = word & HINT_CODE;
    Prop* p = nullptr;
    if (code >= 16 && (code & 15) == 0) p = val::obj_prop_at_slot(obj, (code >> 4) - 1, key);
    if (p == nullptr) {
        const uint32_t misses = ((word >> HINT_MISS_SHIFT) & 0xF) + 1;
        if (misses >= HINT_MISS_LIMIT) {
            ast::ast_set_g(ast, node, word | HINT_GAVE_UP);
            return false;
        }
        // Only an own property is written in place; a new one, or one found further up, takes set_prop.
        const int64_t slot = own_slot(obj, key);
        uint32_t fresh = 0;
        if (slot >= 0 && slot < (1 << 22)) {
            fresh = uint32_t(slot + 1) << 4;
            p = val::obj_prop_at_slot(obj, uint64_t(slot), key);
        }
        ast::ast_set_g(ast, node, fresh | (misses << HINT_MISS_SHIFT));
        if (p == nullptr) return false;
    }
    if (val::prop_is_accessor(p) || !(p->attrs & val::ATTR_WRITABLE)) return false;
    val::prop_set_value(p, value);
    return true;
}

}  // namespace

Result<uint64_t> eval_member(Realm* realm, uint32_t node, val::Env* env, uint64_t* base) {
    const AstStore& ast = *realm->ast;
    uint32_t object_node = ast::ast_a(ast, node);
    uint32_t flags = ast::ast_c(ast, node);
    if (ast::ast_kind(ast, object_node) == ast::SUPER) {
        uint64_t this_v = this_of(realm, env);
        *base = this_v;
        JsObj* home = val::as_obj(home_of(realm, env));
        if (home == nullptr) {
            Result<uint64_t> t = throw_error(realm, ERR_TYPE, "'super' outside of a method", 27);
            return undef_of(realm, t.status);
        }
        KeyOut k = member_key(realm, node, env, 0, false);
        if (k.status != STATUS_OK || abrupt(realm)) return undef_of(realm, k.status);
        if (home->proto == nullptr) return ok_undef(realm);
        return get_prop_v(realm, val::as_value(home->proto), k.key, this_v);
    }
    Result<uint64_t> o = eval_operand(realm, object_node, env);
    if (stop(realm, o)) return undef_of(realm, o.status);
    *base = o.value;
    if ((flags & ast::ACCESS_OPTIONAL) && val::is_nullish(o.value)) {
        realm->ctx->state = ST_OPT_CUT;
        return ok_undef(realm);
    }
    uint64_t key;
    bool hidden = false;
    uint32_t prop = ast::ast_b(ast, node);
    if (flags & ast::ACCESS_COMPUTED) {
        Result<uint64_t> kv = eval_operand(realm, prop, env);
        if (stop(realm, kv)) return undef_of(realm, kv.status);
        JsObj* obj = val::as_obj(o.value);
        int64_t index = obj != nullptr ? number_index(kv.value) : -1;
        if (index >= 0 && obj->cls == val::CLS_ARRAY) {
            if (uint64_t(index) < obj->length) {
                uint64_t v = val::elems_get(realm, obj, uint64_t(index));
                if (!val::is_gap(v)) return {STATUS_OK, v};
            }
            if (array_hole_undefined(realm, obj, uint64_t(index))) return ok_undef(realm);
        } else if (index >= 0 && obj->cls == val::CLS_TYPED_ARRAY && uint64_t(index) < obj->length) {
            const TaGetHook* h = realm->ctx->ta_get_hook;
            uint8_t handled = 0;
            return h->code(realm, obj, uint64_t(index), &handled, h);
        }
        // The read fails on a nullish base before an object key is converted (ECMA-262 GetValue).
        if (val::is_nullish(o.value) && val::is_object(kv.value)) return throw_read_error(realm, node, 0);
        Result<uint64_t> k = to_property_key(realm, kv.value);
        if (stop(realm, k)) return undef_of(realm, k.status);
        key = k.value;
    } else if (ast::ast_kind(ast, prop) == ast::PRIVATE_NAME) {
        Result<uint64_t> k = private_key_in(realm, env, ast::ast_a(ast, prop));
        if (stop(realm, k)) return undef_of(realm, k.status);
        key = k.value;
        hidden = true;
    } else if (ast::ast_kind(ast, prop) == ast::IDENTIFIER) {
        Result<uint64_t> k = val::key_for_name(realm, ast::ast_a(ast, prop));
        if (!k.ok()) return undef_of(realm, k.status);
        key = k.value;
        JsObj* obj = val::as_obj(o.value);
        if (obj != nullptr) {
            if (Prop* p = member_hint(realm, node, obj, key)) return {STATUS_OK, p->value};
        }
    } else {
        Result<uint64_t> k = static_key(realm, prop);
        if (!k.ok()) return undef_of(realm, k.status);
        key = k.value;
    }
    if (val::is_nullish(o.value)) return throw_read_error(realm, node, key);
    if (hidden) return private_get(realm, o.value, key);
    return get_prop(realm, o.value, key);
}

Result<Args*> eval_arguments(Realm* realm, uint32_t start, uint32_t count, val::Env* env) {
    const AstStore& ast = *realm->ast;
    Result<Args*> args = args_new(realm);
    if (!args.ok()) return args;
    // Storage for every argument at once rather than grown from the vector's inline word.
    if (count > 1) {
        uint32_t st = gc::vec_reserve(args.value, count);
        if (st != STATUS_OK) return {st, args.value};
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t item = ast::ast_list_at(ast, start, i);
        if (ast::ast_kind(ast, item) == ast::SPREAD) {
            Result<uint64_t> v = eval_node(realm, ast::ast_a(ast, item), env);
            if (!v.ok()) return {v.status, args.value};
            if (abrupt(realm)) return args;
            uint32_t st = spread_into(realm, v.value, args.value, nullptr);
            if (st != STATUS_OK || abrupt(realm)) return {st, args.value};
            continue;
        }
        Result<uint64_t> v = eval_operand(realm, item, env);
        if (!v.ok()) return {v.status, args.value};
        if (abrupt(realm)) return args;
        uint32_t st = gc::vec_push(args.value, v.value);
        if (st != STATUS_OK) return {st, args.value};
    }
    return args;
}

uint32_t spread_into(Realm* realm, uint64_t value, gc::GcVec* out, JsObj* array) {
    IterRec it{};
    uint32_t st = iter_open(realm, value, &it);
    if (st != STATUS_OK || abrupt(realm)) return st;
    // Bounded by the collection limit: an endless iterator ends in a RangeError, not a hang.
    for (uint64_t n = 0;; n++) {
        if (n >= ITER_COLLECT_LIMIT || (array != nullptr && !val::elems_dense_ok(array->length + 1))) {
            Result<uint64_t> t = throw_error(realm, ERR_RANGE, "Too many values to spread", 25);
            if (!t.ok()) return t.status;
            return iter_close(realm, &it);
        }
        uint64_t v = 0;
        Result<uint8_t> got = iter_step(realm, &it, &v);
        if (!got.ok()) return got.status;
        if (got.value == 0 || abrupt(realm)) return STATUS_OK;
        if (array != nullptr) {
            st = val::elems_push(realm, array, v);
            if (st == STATUS_OK) array->length++;
        } else {
            st = gc::vec_push(out, v);
        }
        if (st != STATUS_OK) {
            // Out of memory: the iterator is left as it is; nothing more runs.
            return st;
        }
    }
}

Result<uint8_t> eval_argv(Realm* realm, uint32_t node, val::Env* env, uint64_t* argv) {
    const AstStore& ast = *realm->ast;
    const ast::AstRow crow = ast::ast_row(ast, node);
    const uint32_t start = crow[ast::AST_B], count = crow[ast::AST_C];
    if (count > CALL_ARGV_MAX || (crow[ast::AST_D] & ast::CALL_SPREAD)) return {STATUS_OK, 0};
    InterpCtx& c = *realm->ctx;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t item = ast::ast_list_at(ast, start, i);
        // A kept number literal or a name whose slot hint holds, counted as eval_operand counts it.
        const ast::AstRow row = ast::ast_row(ast, item);
        if (item != 0 && c.state == ST_NORMAL && leaf_word(realm, row, env, &argv[i])) {
            c.node_count++;
            c.line = row[ast::AST_LINE];
            continue;
        }
        // + - * with a plan (n - 1): eval_num's steps for it, the plan run from here. A plan that
        // does not serve has done nothing; eval_stored then sets the same line and counts.
        const uint32_t op = row[ast::AST_A];
        if (item != 0 && c.state == ST_NORMAL && row[ast::AST_KIND] == ast::BINARY && row[ast::AST_G] >= PLAN_AT &&
            (op == OP_ADD || op == OP_SUB || op == OP_MUL) && !stapel_knapp(c)) {
            c.line = row[ast::AST_LINE];
            double d = 0;
            if (plan_run(realm, item, row[ast::AST_G], env, &d)) {
                c.node_count++;
                Result<uint64_t> w = num_res_value(realm, plan_res(d));
                if (!w.ok()) return {w.status, 0};
                argv[i] = w.value;
                continue;
            }
        }
        Result<uint64_t> v = eval_stored(realm, item, env);
        if (stop(realm, v)) return {v.status, 0};
        argv[i] = v.value;
    }
    return {STATUS_OK, 1};
}

Result<uint64_t> eval_call(Realm* realm, uint32_t node, val::Env* env) { return eval_call_num(realm, node, env, nullptr); }

namespace {

// eval_call_num's call of script function fn, whose body plan is ready, with this_v: the
// arguments evaluated as eval_argv evaluates them, numbers kept unboxed, so that a call of numbers
// reaches the plan without a box for any; any other argument takes them to call_script_num.
__attribute__((noinline)) Result<uint64_t> call_planned_num(Realm* realm, uint32_t node, uint64_t fn, uint64_t this_v,
                                                            val::Env* env, NumRes* num) {
    const AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    const ast::AstRow crow = ast::ast_row(ast, node);
    const uint32_t start = crow[ast::AST_B], count = crow[ast::AST_C];
    // Each argument's value word, or its bare double (bit i of bare set).
    uint64_t argv[CALL_ARGV_MAX];
    double ad[CALL_ARGV_MAX];
    uint32_t bare = 0;
    bool numbers = true;
    for (uint32_t i = 0; i < count && i < CALL_ARGV_MAX; i++) {
        const uint32_t item = ast::ast_list_at(ast, start, i);
        const ast::AstRow row = ast::ast_row(ast, item);
        uint64_t w = 0;
        if (item != 0 && c.state == ST_NORMAL && leaf_word(realm, row, env, &w)) {
            c.node_count++;
            c.line = row[ast::AST_LINE];
        } else if (row[ast::AST_KIND] == ast::BINARY) {
            const NumRes z = eval_num(realm, item, env);
            if (z.status != STATUS_OK || abrupt(realm)) return undef_of(realm, z.status);
            if (z.form == NUM_BARE) {
                ad[i] = __builtin_bit_cast(double, z.word);
                bare |= 1u << i;
                continue;
            }
            w = z.word;
        } else {
            Result<uint64_t> v = eval_operand(realm, item, env);
            if (stop(realm, v)) return undef_of(realm, v.status);
            w = v.value;
        }
        argv[i] = w;
        if (val::is_smi(w)) ad[i] = val::smi_f64(w);
        else if (val::tag_is(w, val::TAG_NUMBER)) ad[i] = reinterpret_cast<const val::JsNum*>(w)->num;
        else numbers = false;
    }
    if (numbers) return call_script_doubles(realm, fn, this_v, ad, count, num);
    for (uint32_t i = 0; i < count && i < CALL_ARGV_MAX; i++) {
        if ((bare >> i & 1) == 0) continue;
        Result<uint64_t> v = num_res_value(realm, num_bare(ad[i]));
        if (!v.ok()) return undef_of(realm, v.status);
        argv[i] = v.value;
    }
    return call_script_num(realm, fn, this_v, argv, count, 0, num);
}

}  // namespace

namespace {
Result<uint64_t> call_planned_num(Realm* realm, uint32_t node, uint64_t fn, uint64_t this_v, val::Env* env, NumRes* num);
}  // namespace

Result<uint64_t> eval_call_num(Realm* realm, uint32_t node, val::Env* env, NumRes* num) {
    const AstStore& ast = *realm->ast;
    uint32_t callee = ast::ast_a(ast, node);
    uint32_t ckind = ast::ast_kind(ast, callee);
    if (ckind == ast::SUPER) return eval_super_call(realm, node, env);
    uint64_t this_v = val::realm_undefined(realm);
    Result<uint64_t> fn{STATUS_OK, 0};
    if (ckind == ast::MEMBER) {
        fn = eval_member(realm, callee, env, &this_v);
    } else if (ckind == ast::OPTIONAL_CHAIN && ast::ast_kind(ast, ast::ast_a(ast, callee)) == ast::MEMBER) {
        // (a?.b)() calls with a as this: a parenthesised chain is still a reference.
        fn = eval_member(realm, ast::ast_a(ast, callee), env, &this_v);
        if (fn.ok() && realm->ctx->state == ST_OPT_CUT) {
            realm->ctx->state = ST_NORMAL;
            fn.value = this_v = val::realm_undefined(realm);
        }
    } else {
        fn = eval_operand(realm, callee, env);
    }
    if (stop(realm, fn)) return undef_of(realm, fn.status);
    if ((ast::ast_d(ast, node) & ast::CALL_OPTIONAL) && val::is_nullish(fn.value)) {
        realm->ctx->state = ST_OPT_CUT;
        return ok_undef(realm);
    }
    const uint32_t start = ast::ast_b(ast, node), argc = ast::ast_c(ast, node);
    const JsObj* fo = val::as_obj(fn.value);
    if (fo != nullptr && fo->cls == val::CLS_FUNCTION && argc <= CALL_ARGV_MAX) {
        // A script function takes its arguments from the native stack: no vector to allocate.
        uint64_t argv[CALL_ARGV_MAX];
        const InterpCtx& c = *realm->ctx;
        // An arrow's h word is the parser's: arrows have no body plans.
        const uint32_t fnode = uint32_t(val::full(fo)->node);
        if (argc != 0 && !(fo->flags & val::FN_ARROW) && ast::ast_h(ast, fnode) >= PLAN_AT &&
            !(c.bc_on && c.bc != nullptr) && !(ast::ast_d(ast, node) & ast::CALL_SPREAD) && body_plan_ready(realm, fnode))
            return call_planned_num(realm, node, fn.value, this_v, env, num);
        Result<uint8_t> got = eval_argv(realm, node, env, argv);
        if (!got.ok() || abrupt(realm)) return undef_of(realm, got.status);
        if (got.value) return call_script_num(realm, fn.value, this_v, argv, argc, 0, num);
    }
    Result<Args*> args = eval_arguments(realm, start, argc, env);
    if (!args.ok() || abrupt(realm)) return undef_of(realm, args.status);
    if (!val::is_callable(fn.value)) return throw_not_callable(realm, node);
    return call_function(realm, fn.value, this_v, args.value);
}

Result<uint64_t> callee_text(Realm* realm, uint32_t callee) {
    const AstStore& ast = *realm->ast;
    uint32_t kind = ast::ast_kind(ast, callee);
    uint32_t name = 0;
    if (kind == ast::IDENTIFIER) {
        name = callee;
    } else if (kind == ast::MEMBER && (ast::ast_c(ast, callee) & ast::ACCESS_COMPUTED) == 0 &&
               ast::ast_kind(ast, ast::ast_b(ast, callee)) == ast::IDENTIFIER) {
        name = ast::ast_b(ast, callee);
    }
    if (name == 0) return str_ascii(realm, "expression", 10);
    Result<JsStr*> s = val::str_of_name(realm, ast::ast_a(ast, name));
    return {s.status, s.ok() ? val::as_value(s.value) : 0};
}

Result<uint64_t> super_call_with(Realm* realm, Args* args, val::Env* env) { return super_call_args(realm, args, env); }

}  // namespace interp
