// Expressions of suspended bodies that hold a suspension point: operators, the conditional,
// sequences, array and object literals, member access, templates, assignment, calls and new.
// Operands run left to right; what a step still needs across a suspension of an operand it keeps
// in its frame, since the value register is overwritten by every operand. An assignment or
// update whose target is no member or pattern is refused with a TypeError before anything is
// evaluated.
#include "js/gen/gen_intern.h"
#include "js/front/lex.h"

namespace gen {

namespace {

using interp::InterpCtx;

// The attribute set for a data property of an object literal. The accessor path in st_object
// spells out its own set, since a getter/setter pair has no writable attribute.
constexpr uint64_t ATTRS_DATA = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;

// Evaluates one operand in the frame's scope. True means the caller must return *out at once;
// false means the operand's value is already in st_value and the caller goes on in the same call.
// The frame may be entered again later, so callers move the phase (in st_sequence the cursor) past
// this step before calling start; otherwise the operand would be evaluated a second time.
bool start(Realm* realm, GenState* s, GenFrame* f, uint32_t node, StepResult* out) {
    StepResult r = eval_sub(realm, s, node, f->env);
    *out = {r.status, 0};
    // The signal of eval_sub is consumed by this test and does not travel on: *out carries the
    // status with a signal of 0.
    return r.status != STATUS_OK || r.signal != 0;
}

// Pops with the operation's value, or leaves the frame for the driver when it threw.
StepResult pop_result(Realm* realm, GenState* s, GenFrame* f, Result<uint64_t> r) {
    // Two kinds of failure are told apart here and throughout the steps. A bad status ends the
    // step as failed, while a JavaScript throw arrives with a good status and is seen only through
    // abrupt, so both tests must come before the value is used.
    if (!r.ok()) return step_fail(r.status);
    if (interp::abrupt(realm)) return step_go();
    return pop_with(s, f, r.value);
}

// Appends one value and keeps length in step with the element store. The limit is tested for the
// length after the append, before anything is pushed. A range error that was thrown successfully
// comes back as STATUS_OK with the realm abrupt, so a caller has to test abrupt as well as the
// status.
uint32_t array_append(Realm* realm, JsObj* a, uint64_t v) {
    if (!val::elems_dense_ok(a->length + 1)) {
        Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, "Too many values to spread", 25);
        return t.status;
    }
    uint32_t st = val::elems_push(realm, a, v);
    // The length grows only once the push has succeeded, so a failed push leaves the array as it
    // was.
    if (st == STATUS_OK) a->length++;
    return st;
}

// The key of a member or property key node that is no computed expression; a private name
// resolves in the frame's class scope.
Result<uint64_t> key_of_static(Realm* realm, GenFrame* f, uint32_t key_node) {
    // Looking up a private name can throw, so callers test abrupt after the status, although no
    // user expression is evaluated here.
    const AstStore& ast = ast_of(realm);
    if (ast::ast_kind(ast, key_node) == ast::PRIVATE_NAME)
        return interp::private_key_in(realm, f->env, ast::ast_a(ast, key_node));
    return interp::static_key(realm, key_node);
}

// Reads a member under a key that is already resolved. Callers pass 0 as key_node for a computed
// key, which sends o[k] to the ordinary property read; a private name takes private_get with the
// same obj and key.
Result<uint64_t> read_member(Realm* realm, uint32_t key_node, uint64_t obj, uint64_t key) {
    if (ast::ast_kind(ast_of(realm), key_node) == ast::PRIVATE_NAME) return interp::private_get(realm, obj, key);
    return interp::get_prop(realm, obj, key);
}

// An assignment to a member whose object or key holds a suspension point: the reference
// (object, then key) is evaluated first, then the old value for compound and logical forms, then
// the value (ECMA-262 §13.15.2). Phases 10 object value, 11 key value, 12 reference known,
// 13 the value of a plain or logical form, 14 the value of a compound form.
StepResult assign_member_target(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t op = ast::ast_a(ast, node), target = ast::ast_b(ast, node), value = ast::ast_c(ast, node);
    uint32_t key_node = ast::ast_b(ast, target);
    bool computed = (ast::ast_c(ast, target) & ast::ACCESS_COMPUTED) != 0;
    uint32_t static_node = computed ? 0 : key_node;
    StepResult out;
    // st_assign enters here with phase 10 and the object's value in the register. The blocks below
    // are ordered by phase, so a step that finishes without suspending falls into the next one,
    // and a later entry skips those already done.
    if (fr_phase(f) == 10) {
        // The object goes to slot b because slot a is needed for the old value of a compound form.
        // Both must survive the evaluation of the right side.
        fr_set_slot_b(f, st_value(s));
        if (computed) {
            fr_set_phase(f, 11);
            if (start(realm, s, f, key_node, &out)) return out;
        } else {
            Result<uint64_t> k = key_of_static(realm, f, key_node);
            if (!k.ok()) return step_fail(k.status);
            if (interp::abrupt(realm)) return step_go();
            fr_set_cursor(f, k.value);
            fr_set_phase(f, 12);
        }
    }
    if (fr_phase(f) == 11) {
        // The key is converted once, before the old value is read and before the right side runs.
        // The read and the write below both use the converted key in the cursor, so a key object
        // with its own toString is not asked twice.
        Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
        if (!k.ok()) return step_fail(k.status);
        if (interp::abrupt(realm)) return step_go();
        fr_set_cursor(f, k.value);
        fr_set_phase(f, 12);
    }
    if (fr_phase(f) == 12) {
        // A plain assignment does not read the old value, so no getter runs for it. Compound and
        // logical forms read it here, ahead of the right side.
        if (op == lex::P_ASSIGN) {
            fr_set_phase(f, 13);
        } else {
            Result<uint64_t> old = read_member(realm, static_node, fr_slot_b(f), fr_cursor(f));
            if (!old.ok()) return step_fail(old.status);
            if (interp::abrupt(realm)) return step_go();
            if (op == lex::P_AND_ASSIGN || op == lex::P_OR_ASSIGN || op == lex::P_NULLISH_ASSIGN) {
                // Decides whether the old value stands. With ||= and an old value of 5 the frame
                // pops with 5: the right side is not evaluated and nothing is stored. With an old
                // value of 0 it goes on to phase 13 and stores the right side.
                bool stands = op == lex::P_AND_ASSIGN ? !interp::to_boolean(realm, old.value)
                              : op == lex::P_OR_ASSIGN ? interp::to_boolean(realm, old.value)
                                                       : !val::is_nullish(old.value);
                if (stands) return pop_with(s, f, old.value);
                fr_set_phase(f, 13);
            } else {
                // Example: for (yield).n += 2 with an old value of 5, slot a keeps 5 and the phase
                // becomes 14. When 2 has arrived, binary_op combines the two to 7, which is both
                // stored and the result of the expression.
                fr_set_slot_a(f, old.value);
                fr_set_phase(f, 14);
            }
        }
        // Shared by the three forms. By now the phase is 13 or 14, so an entry after a suspension
        // goes straight to the value handling below and does not read the old value again.
        if (start(realm, s, f, value, &out)) return out;
    }
    uint64_t v = st_value(s);
    if (fr_phase(f) == 14) {
        Result<uint64_t> r = interp::binary_op(realm, interp::compound_base(op), fr_slot_a(f), v);
        if (!r.ok()) return step_fail(r.status);
        if (interp::abrupt(realm)) return step_go();
        v = r.value;
    }
    uint64_t obj = fr_slot_b(f);
    // A private name is written through private_set, other keys through set_prop with the
    // strictness of the frame's scope. The test for 0 comes first so that the kind is asked only
    // for a static key node.
    Result<uint8_t> w = static_node != 0 && ast::ast_kind(ast, static_node) == ast::PRIVATE_NAME
                            ? interp::private_set(realm, obj, fr_cursor(f), v)
                            : interp::set_prop(realm, obj, fr_cursor(f), v,
                                               uint8_t(interp::is_strict_env(realm, f->env) ? 1 : 0));
    if (!w.ok()) return step_fail(w.status);
    if (interp::abrupt(realm)) return step_go();
    return pop_with(s, f, v);
}

}  // namespace

StepResult st_binary(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    StepResult out;
    if (ast::ast_a(ast, node) == interp::OP_IN && ast::ast_kind(ast, ast::ast_b(ast, node)) == ast::PRIVATE_NAME) {
        // #x in o: only the right side is evaluated; the private name is looked up, not read.
        if (fr_phase(f) == 0) {
            fr_set_phase(f, 1);
            if (start(realm, s, f, ast::ast_c(ast, node), &out)) return out;
        }
        uint64_t right = st_value(s);
        // The type test precedes the lookup of the private name, and both wait for the right side
        // to be evaluated.
        if (!val::is_object(right)) return throw_type(realm, "the right side is not an object", 31);
        Result<uint64_t> k = interp::private_key_in(realm, f->env, ast::ast_a(ast, ast::ast_b(ast, node)));
        if (!k.ok()) return step_fail(k.status);
        if (interp::abrupt(realm)) return step_go();
        return pop_with(s, f, val::realm_bool(realm, interp::private_has(right, k.value) ? 1 : 0));
    }
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_b(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        // The left value is saved before the right side starts, because that overwrites the
        // register. For 1 + (yield 2) resumed with 5, slot a holds 1 and the register 5, so the
        // last line adds them to 6. Entered in phase 2, both blocks are skipped and the register
        // is taken as the right value.
        fr_set_slot_a(f, st_value(s));
        fr_set_phase(f, 2);
        if (start(realm, s, f, ast::ast_c(ast, node), &out)) return out;
    }
    return pop_result(realm, s, f, interp::binary_op(realm, ast::ast_a(ast, node), fr_slot_a(f), st_value(s)));
}

StepResult st_logical(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_b(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        uint64_t left = st_value(s);
        uint32_t op = ast::ast_a(ast, node);
        bool stands = op == lex::P_AND   ? !interp::to_boolean(realm, left)
                      : op == lex::P_OR ? interp::to_boolean(realm, left)
                                        : !val::is_nullish(left);
        if (stands) return pop_with(s, f, left);
        fr_set_phase(f, 2);
        if (start(realm, s, f, ast::ast_c(ast, node), &out)) return out;
    }
    // Reached with the right side's value, which is the result as it is, without conversion to a
    // boolean.
    return pop_with(s, f, st_value(s));
}

StepResult st_cond(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        // One phase serves both branches: the condition has been used up by the time a branch
        // starts, and whichever branch ran, its value is the result. The choice need not be kept
        // in the frame.
        fr_set_phase(f, 2);
        uint32_t branch = interp::to_boolean(realm, st_value(s)) ? ast::ast_b(ast, node) : ast::ast_c(ast, node);
        if (start(realm, s, f, branch, &out)) return out;
    }
    return pop_with(s, f, st_value(s));
}

StepResult st_sequence(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t first = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    StepResult out;
    while (fr_cursor(f) < count) {
        uint32_t e = ast::ast_list_at(ast, first, fr_cursor(f));
        // The cursor is the only progress this frame keeps, so it moves on before the expression
        // starts. In (a, yield b, c) the yield suspends with the cursor at 2; the next entry
        // evaluates c and pops with its value. Earlier values are simply overwritten in the
        // register.
        fr_set_cursor(f, fr_cursor(f) + 1);
        if (start(realm, s, f, e, &out)) return out;
    }
    return pop_with(s, f, st_value(s));
}

StepResult st_unary(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t op = ast::ast_a(ast, node);
    StepResult out;
    if (op == interp::UOP_DELETE) {
        // The tree evaluator's order: object, key, its conversion, then the undefined/null test.
        uint32_t operand = ast::ast_b(ast, node);
        // An operand that is no member, as in delete (yield 1), is evaluated for its effects
        // alone, and the answer is true whatever value it gave.
        if (ast::ast_kind(ast, operand) != ast::MEMBER || ast::ast_kind(ast, ast::ast_a(ast, operand)) == ast::SUPER) {
            if (fr_phase(f) == 0) {
                fr_set_phase(f, 1);
                if (start(realm, s, f, operand, &out)) return out;
            }
            return pop_with(s, f, val::realm_bool(realm, 1));  // delete of a value that is no reference
        }
        const bool computed = (ast::ast_c(ast, operand) & ast::ACCESS_COMPUTED) != 0;
        if (fr_phase(f) == 0) {
            fr_set_phase(f, 1);
            if (start(realm, s, f, ast::ast_a(ast, operand), &out)) return out;
        }
        if (fr_phase(f) == 1) {
            fr_set_slot_a(f, st_value(s));
            fr_set_phase(f, 2);
            // A static key has nothing to evaluate, so the test short-circuits and control falls
            // through to static_key. For a computed key the phase is already 2, and a later entry
            // finds the key's value in the register.
            if (computed && start(realm, s, f, ast::ast_b(ast, operand), &out)) return out;
        }
        // There is no further phase: from here on no operand is started, so the frame runs to its
        // end in this call.
        Result<uint64_t> k = computed ? interp::to_property_key(realm, st_value(s))
                                      : interp::static_key(realm, ast::ast_b(ast, operand));
        if (!k.ok()) return step_fail(k.status);
        if (interp::abrupt(realm)) return step_go();
        // The base is tested after the key conversion, so a key whose conversion throws wins over
        // the error for an undefined or null base.
        if (val::is_nullish(fr_slot_a(f))) return throw_type(realm, "Cannot delete on undefined/null", 31);
        Result<uint8_t> d = interp::delete_prop(realm, fr_slot_a(f), k.value,
                                                uint8_t(interp::is_strict_env(realm, f->env) ? 1 : 0));
        if (!d.ok()) return step_fail(d.status);
        if (interp::abrupt(realm)) return step_go();
        return pop_with(s, f, val::realm_bool(realm, d.value));
    }
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_b(ast, node), &out)) return out;
    }
    uint64_t v = st_value(s);
    // Unary plus refuses a BigInt here, before unary_op is called. Resumed with 1n, +(yield)
    // throws this TypeError, while -(yield) passes the value on.
    if (op == interp::UOP_PLUS && val::is_bigint(v))
        return throw_type(realm, "cannot convert a BigInt to a number ", 36);
    // This relies on the order of the operator constants: those from UOP_NEG to UOP_VOID pass
    // through unchanged and whatever lies outside runs as UOP_BITNOT. A new operator placed
    // outside that range would be taken for a bitwise not.
    if (op < interp::UOP_NEG || op > interp::UOP_VOID) op = interp::UOP_BITNOT;
    return pop_result(realm, s, f, interp::unary_op(realm, op, v));
}

StepResult st_array(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t first = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    if (fr_phase(f) == 0) {
        Result<JsObj*> a = val::array_new(realm);
        if (!a.ok()) return step_fail(a.status);
        // The array lives in the frame from the start, since a local would be lost when an element
        // suspends. Each later entry takes it up again below and appends to the same object.
        fr_set_iter(f, val::as_value(a.value));
        fr_set_phase(f, 1);
    }
    JsObj* arr = val::as_obj(fr_iter(f));
    StepResult out;
    for (;;) {
        if (fr_phase(f) == 2) {
            // The cursor already points past the element whose value has arrived, so the element
            // itself is one back. Its node is needed again to tell a spread, which may add several
            // values or none, from a single value.
            uint32_t item = ast::ast_list_at(ast, first, fr_cursor(f) - 1);
            uint32_t st = ast::ast_kind(ast, item) == ast::SPREAD
                              ? interp::spread_into(realm, st_value(s), nullptr, arr)
                              : array_append(realm, arr, st_value(s));
            if (st != STATUS_OK) return step_fail(st);
            if (interp::abrupt(realm)) return step_go();
            fr_set_phase(f, 1);
        }
        if (fr_cursor(f) >= count) return pop_with(s, f, val::as_value(arr));
        uint32_t item = ast::ast_list_at(ast, first, fr_cursor(f));
        fr_set_cursor(f, fr_cursor(f) + 1);
        // A list entry of 0 is a hole. It is appended as the gap marker, so it takes an index: [1,
        // , yield 2] ends with length 3. The phase stays 1, because no value is awaited for it.
        if (item == 0) {
            uint32_t st = array_append(realm, arr, val::realm_gap(realm));
            if (st != STATUS_OK) return step_fail(st);
            if (interp::abrupt(realm)) return step_go();
            continue;
        }
        fr_set_phase(f, 2);
        // The value awaited for a spread is that of its operand; phase 2 then unpacks it. For
        // other elements the node itself is evaluated.
        uint32_t e = ast::ast_kind(ast, item) == ast::SPREAD ? ast::ast_a(ast, item) : item;
        if (start(realm, s, f, e, &out)) return out;
    }
}

StepResult st_object(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t first = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    if (fr_phase(f) == 0) {
        Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
        if (!o.ok()) return step_fail(o.status);
        fr_set_iter(f, val::as_value(o.value));
        fr_set_phase(f, 1);
    }
    JsObj* obj = val::as_obj(fr_iter(f));
    StepResult out;
    for (;;) {
        // The position in the property list is kept in extra because the cursor holds the current
        // key. As extra is advanced when a property is taken, the one in progress is at extra - 1.
        // It is found again on each pass, so phases 2 to 4 work after a suspension too.
        uint32_t prop = fr_extra(f) > 0 ? ast::ast_list_at(ast, first, fr_extra(f) - 1) : 0;
        switch (fr_phase(f)) {
            // Takes the next property and sends it on by its kind: a spread to phase 5, a computed
            // key to phase 2, and a static key, resolved on the spot, to phase 3. Once the list is
            // used up, the object is the result.
            case 1: {
                if (fr_extra(f) >= count) return pop_with(s, f, val::as_value(obj));
                prop = ast::ast_list_at(ast, first, fr_extra(f));
                fr_set_extra(f, fr_extra(f) + 1);
                if (ast::ast_kind(ast, prop) == ast::SPREAD) {
                    fr_set_phase(f, 5);
                    if (start(realm, s, f, ast::ast_a(ast, prop), &out)) return out;
                } else if (ast::ast_c(ast, prop) & ast::MF_COMPUTED) {
                    fr_set_phase(f, 2);
                    if (start(realm, s, f, ast::ast_a(ast, prop), &out)) return out;
                } else {
                    Result<uint64_t> k = interp::static_key(realm, ast::ast_a(ast, prop));
                    if (!k.ok()) return step_fail(k.status);
                    fr_set_cursor(f, k.value);
                    fr_set_phase(f, 3);
                }
                break;
            }
            case 2: {
                // The key is converted before the property's value starts, so effects of the
                // conversion come ahead of those of the value. The converted key stays in the
                // cursor across a suspension of the value.
                Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
                if (!k.ok()) return step_fail(k.status);
                if (interp::abrupt(realm)) return step_go();
                fr_set_cursor(f, k.value);
                fr_set_phase(f, 3);
                break;
            }
            case 3: {
                uint32_t flags = ast::ast_c(ast, prop);
                if (flags & (ast::MF_GETTER | ast::MF_SETTER)) {
                    // An accessor joins the other half of a pair already defined under the key,
                    // as the tree evaluator's object literal does.
                    uint64_t key = fr_cursor(f);
                    Result<uint64_t> fn = interp::make_function(realm, ast::ast_b(ast, prop), f->env, interp::NO_NAME_ID);
                    if (!fn.ok()) return step_fail(fn.status);
                    if (interp::abrupt(realm)) return step_go();
                    Result<val::JsStr*> nm = interp::key_fn_name(realm, key, flags, false);
                    if (!nm.ok()) return step_fail(nm.status);
                    Result<uint8_t> named = interp::name_anonymous_str(realm, fn.value, nm.value);
                    if (!named.ok()) return step_fail(named.status);
                    uint64_t getter = val::realm_undefined(realm), setter = val::realm_undefined(realm);
                    val::Prop* old = val::obj_get_own(obj, key);
                    // For get x followed by set x, the second finds the first's accessor and
                    // carries its getter over, so the pair ends up complete. An existing data
                    // property is not an accessor, and the half not given is then undefined. In a
                    // stored accessor, value holds the getter and 0 marks a missing half.
                    if (old != nullptr && val::prop_is_accessor(old)) {
                        if (old->value != 0) getter = old->value;
                        if (old->setter != 0) setter = old->setter;
                    }
                    if (flags & ast::MF_GETTER) getter = fn.value;
                    else setter = fn.value;
                    uint32_t st = interp::define_accessor(realm, obj, key, getter, setter,
                                                          val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
                    if (st != STATUS_OK) return step_fail(st);
                    if (interp::abrupt(realm)) return step_go();
                    // An accessor is finished within phase 3: its function is created directly and
                    // no operand is started, so it returns to phase 1 without passing through
                    // phase 4.
                    fr_set_phase(f, 1);
                    break;
                }
                fr_set_phase(f, 4);
                if (start(realm, s, f, ast::ast_b(ast, prop), &out)) return out;
                break;
            }
            case 4: {
                uint64_t v = st_value(s);
                uint64_t key = fr_cursor(f);
                // An entry marked MF_PROTO sets the prototype instead of defining a property. An
                // object becomes the prototype, null removes it, and another value such as 5 is
                // ignored without an error.
                if (ast::ast_c(ast, prop) & ast::MF_PROTO) {
                    if (val::is_object(v)) val::obj_set_proto(obj, val::as_obj(v));
                    else if (val::is_null(v)) val::obj_set_proto(obj, nullptr);
                } else {
                    // An anonymous function or class takes its name from the key. This has to wait
                    // until the value exists, and it precedes the definition, so the value is
                    // already named when the object receives it.
                    if (interp::is_anonymous_fn_def(ast, ast::ast_b(ast, prop))) {
                        Result<val::JsStr*> nm = interp::key_fn_name(realm, key, 0, false);
                        if (!nm.ok()) return step_fail(nm.status);
                        Result<uint8_t> n = interp::name_anonymous_str(realm, v, nm.value);
                        if (!n.ok()) return step_fail(n.status);
                    }
                    uint32_t st = interp::define_value(realm, obj, key, v, ATTRS_DATA);
                    if (st != STATUS_OK) return step_fail(st);
                    if (interp::abrupt(realm)) return step_go();
                }
                fr_set_phase(f, 1);
                break;
            }
            default: {  // 5: a spread's value
                // The phase goes back to 1 first, so that the early exit for undefined or null
                // also moves on to the next property. A spread of null therefore adds nothing and
                // raises no error.
                fr_set_phase(f, 1);
                if (val::is_nullish(st_value(s))) break;
                // The tree evaluator's copy: own enumerable string and symbol keys in order.
                uint32_t st = interp::copy_data_properties(realm, obj, st_value(s), nullptr);
                if (st != STATUS_OK) return step_fail(st);
                if (interp::abrupt(realm)) return step_go();
                break;
            }
        }
    }
}

StepResult st_member(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t key_node = ast::ast_b(ast, node), flags = ast::ast_c(ast, node);
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast, node), &out)) return out;
    }
    if (fr_phase(f) == 1) {
        uint64_t obj = st_value(s);
        // The object is saved before the key is evaluated, because a computed key overwrites the
        // register.
        fr_set_slot_a(f, obj);
        fr_set_phase(f, 2);
        // An optional access on undefined or null ends here, before the key: in a?.[yield 1] with
        // a null a, the yield does not run. The cut is signalled through the context's state, and
        // the frame is left in place, as it is for a throw.
        if ((flags & ast::ACCESS_OPTIONAL) && val::is_nullish(obj)) {
            realm->ctx->state = interp::ST_OPT_CUT;
            return step_go();
        }
        if (!(flags & ast::ACCESS_COMPUTED)) {
            Result<uint64_t> k = key_of_static(realm, f, key_node);
            if (!k.ok()) return step_fail(k.status);
            if (interp::abrupt(realm)) return step_go();
            fr_set_cursor(f, k.value);
            fr_set_phase(f, 3);
        } else if (start(realm, s, f, key_node, &out)) {
            return out;
        }
    }
    if (fr_phase(f) == 2) {
        Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
        if (!k.ok()) return step_fail(k.status);
        if (interp::abrupt(realm)) return step_go();
        fr_set_cursor(f, k.value);
        fr_set_phase(f, 3);
    }
    // A node of 0 tells read_member that the key was computed, so the kind of the key expression
    // is not mistaken for that of a static key.
    uint32_t static_node = (flags & ast::ACCESS_COMPUTED) ? 0 : key_node;
    return pop_result(realm, s, f, read_member(realm, static_node, fr_slot_a(f), fr_cursor(f)));
}

StepResult st_template(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t elems = ast::ast_a(ast, node), ne = ast::ast_b(ast, node);
    uint32_t subs = ast::ast_c(ast, node), ns = ast::ast_d(ast, node);
    if (fr_phase(f) == 0) {
        // Slot a accumulates the text built so far. It starts as the empty string, so that the
        // first piece can be joined like the later ones.
        fr_set_slot_a(f, val::as_value(val::str_empty(realm)));
        fr_set_phase(f, 1);
    }
    StepResult out;
    for (;;) {
        if (fr_phase(f) == 2) {
            // Each substitution is converted to a string and joined as soon as it arrives, before
            // the next one is evaluated. A conversion that throws thus keeps later substitutions
            // from running.
            Result<uint64_t> str = interp::to_string(realm, st_value(s));
            if (!str.ok()) return step_fail(str.status);
            if (interp::abrupt(realm)) return step_go();
            Result<uint64_t> c = interp::concat_or_throw(realm, val::as_str(fr_slot_a(f)), val::as_str(str.value));
            if (!c.ok()) return step_fail(c.status);
            if (interp::abrupt(realm)) return step_go();
            fr_set_slot_a(f, c.value);
            fr_set_phase(f, 1);
        }
        if (fr_cursor(f) >= ne) return pop_with(s, f, fr_slot_a(f));
        uint32_t j = uint32_t(fr_cursor(f));
        uint32_t el = ast::ast_list_at(ast, elems, j);
        Result<val::JsStr*> cooked = val::str_from_ast(realm, ast::ast_a(ast, el), ast::ast_b(ast, el));
        if (!cooked.ok()) return step_fail(cooked.status);
        Result<uint64_t> c = interp::concat_or_throw(realm, val::as_str(fr_slot_a(f)), cooked.value);
        if (!c.ok()) return step_fail(c.status);
        if (interp::abrupt(realm)) return step_go();
        fr_set_slot_a(f, c.value);
        fr_set_cursor(f, j + 1);
        // There is no substitution after the last piece. With pieces a and b around one
        // substitution resumed with 7, j = 0 appends a and starts the substitution, phase 2 makes
        // it a7, j = 1 appends b and starts nothing, and the next pass pops with a7b.
        if (j < ns) {
            fr_set_phase(f, 2);
            if (start(realm, s, f, ast::ast_list_at(ast, subs, j), &out)) return out;
        }
    }
}

StepResult st_assign(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t op = ast::ast_a(ast, node), target = ast::ast_b(ast, node), value = ast::ast_c(ast, node);
    bool logical = op == lex::P_AND_ASSIGN || op == lex::P_OR_ASSIGN || op == lex::P_NULLISH_ASSIGN;
    StepResult out;
    // Handles a target that itself holds a suspension point, on the first entry only. A member is
    // evaluated before the value and finishes in assign_member_target; a pattern waits until the
    // value is known, so its value starts first and phase 1 leads to the binding below.
    if (fr_phase(f) == 0 && susp_has(realm, target)) {
        uint32_t tk = ast::ast_kind(ast, target);
        if (tk == ast::MEMBER && ast::ast_kind(ast, ast::ast_a(ast, target)) != ast::SUPER) {
            fr_set_phase(f, 10);
            if (start(realm, s, f, ast::ast_a(ast, target), &out)) return out;
        } else if ((tk == ast::ARRAY_PATTERN || tk == ast::OBJECT_PATTERN) && op == lex::P_ASSIGN) {
            fr_set_phase(f, 1);
            if (start(realm, s, f, value, &out)) return out;
        } else {
            return throw_type(realm, "yield in an assignment target is not supported", 46);
        }
    }
    // This also catches the first entry when the object's value came without suspending: the phase
    // is then already 10 and the register holds the object.
    if (fr_phase(f) >= 10) return assign_member_target(realm, s, f);
    // Phase 3 is entered after the pushed pattern binding is done. What the register then holds
    // becomes the value of the assignment.
    if (fr_phase(f) == 3) return pop_with(s, f, st_value(s));
    if (fr_phase(f) == 0) {
        if (op == lex::P_ASSIGN) {
            fr_set_phase(f, 1);
        } else {
            // The old value is read before the right side starts. For x += yield with x at 1, a
            // resume with 5 stores 6, even if x was set to 100 during the suspension, because slot
            // a still holds the 1.
            Result<uint64_t> old = interp::eval_node(realm, target, f->env);
            if (!old.ok()) return step_fail(old.status);
            if (interp::abrupt(realm)) return step_go();
            if (logical) {
                bool stands = op == lex::P_AND_ASSIGN ? !interp::to_boolean(realm, old.value)
                              : op == lex::P_OR_ASSIGN ? interp::to_boolean(realm, old.value)
                                                       : !val::is_nullish(old.value);
                // A logical form whose old value stands pops here, without evaluating the right
                // side and without storing.
                if (stands) return pop_with(s, f, old.value);
                // A logical form that goes on needs the old value no longer, so it shares phase 1
                // with plain assignment: the new value is named and bound exactly as for =.
                fr_set_phase(f, 1);
            } else {
                fr_set_slot_a(f, old.value);
                fr_set_phase(f, 2);
            }
        }
        if (start(realm, s, f, value, &out)) return out;
    }
    uint64_t v = st_value(s);
    if (fr_phase(f) == 2) {
        Result<uint64_t> r = interp::binary_op(realm, interp::compound_base(op), fr_slot_a(f), v);
        if (!r.ok()) return step_fail(r.status);
        if (interp::abrupt(realm)) return step_go();
        v = r.value;
        if (ast::ast_kind(ast, target) == ast::IDENTIFIER) {
            Result<uint64_t> k = name_key(realm, ast::ast_a(ast, target));
            if (!k.ok()) return step_fail(k.status);
            uint8_t strict = interp::is_strict_env(realm, f->env) ? 1 : 0;
            Result<uint8_t> a = interp::assign_name(realm, f->env, k.value, v, strict);
            if (!a.ok()) return step_fail(a.status);
        } else {
            uint32_t st = interp::assign_member(realm, f->env, target, v);
            if (st != STATUS_OK) return step_fail(st);
        }
        if (interp::abrupt(realm)) return step_go();
        return pop_with(s, f, v);
    }
    // Phase 1 arrives here. An anonymous function or class assigned to a plain identifier takes
    // the identifier's name before it is stored; a member target gives no name.
    if (ast::ast_kind(ast, target) == ast::IDENTIFIER && interp::is_anonymous_fn_def(ast, value)) {
        Result<uint8_t> n = interp::name_anonymous(realm, v, ast::ast_a(ast, target));
        if (!n.ok()) return step_fail(n.status);
    }
    uint32_t tk = ast::ast_kind(ast, target);
    if ((tk == ast::ARRAY_PATTERN || tk == ast::OBJECT_PATTERN) && susp_has(realm, target)) {
        // A pattern with a suspension point of its own, such as a default that yields, cannot be
        // bound in one call, so a binding frame is pushed. The phase is set to 3 beforehand so
        // that the next entry finishes instead of binding again. Targets without one are bound at
        // once below.
        fr_set_phase(f, 3);
        return push_bind(realm, s, target, v, f->env, BIND_HOW_ASSIGN);
    }
    Result<uint8_t> b = interp::bind_pattern(realm, f->env, target, v, interp::BIND_ASSIGN);
    if (!b.ok()) return step_fail(b.status);
    if (interp::abrupt(realm)) return step_go();
    return pop_with(s, f, v);
}

StepResult st_import(Realm* realm, GenState* s, GenFrame* f) {
    StepResult out;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 1);
        if (start(realm, s, f, ast::ast_a(ast_of(realm), fr_node(f)), &out)) return out;
    }
    // The specifier's value is passed on as it arrived, without a conversion here. The returned
    // value becomes the result of the import expression.
    return pop_result(realm, s, f, interp::modul_import_versprechen(realm, st_value(s)));
}

StepResult st_call(Realm* realm, GenState* s, GenFrame* f, uint8_t new_flag) {
    const AstStore& ast = ast_of(realm);
    InterpCtx& c = *realm->ctx;
    uint32_t node = fr_node(f);
    uint32_t callee = ast::ast_a(ast, node), first = ast::ast_b(ast, node), count = ast::ast_c(ast, node);
    // A tagged template is a call whose arguments are the template object and the substitutions.
    bool tagged = ast::ast_kind(ast, node) == ast::TAGGED_TEMPLATE;
    uint32_t tmpl = tagged ? first : 0;
    // Turns the argument range onto the template's substitutions, so that phases 6 and 7 treat
    // them like ordinary arguments. The template object itself is put in front in phase 4.
    if (tagged) {
        first = ast::ast_c(ast, tmpl);
        count = ast::ast_d(ast, tmpl);
    }
    // A member callee supplies the receiver, so its object must be kept. Under new there is no
    // receiver to pass, and a member callee is evaluated like another expression.
    bool member = !new_flag && ast::ast_kind(ast, callee) == ast::MEMBER;
    bool super_call = !tagged && ast::ast_kind(ast, callee) == ast::SUPER;
    StepResult out;
    for (;;) {
        switch (fr_phase(f)) {
            case 0:
                // Slot a is the receiver and slot b the function. The receiver starts as undefined
                // and stays so for a callee that is no member; a super call starts no callee at
                // all.
                fr_set_slot_a(f, val::realm_undefined(realm));
                if (super_call) {
                    fr_set_phase(f, 4);
                } else if (member && susp_has(realm, callee)) {
                    fr_set_phase(f, 1);
                    if (start(realm, s, f, ast::ast_a(ast, callee), &out)) return out;
                } else if (member) {
                    uint64_t base = val::realm_undefined(realm);
                    Result<uint64_t> fn = interp::eval_member(realm, callee, f->env, &base);
                    if (!fn.ok()) return step_fail(fn.status);
                    if (interp::abrupt(realm)) return step_go();
                    fr_set_slot_b(f, fn.value);
                    fr_set_slot_a(f, base);
                    fr_set_phase(f, 4);
                } else {
                    fr_set_phase(f, 5);
                    if (start(realm, s, f, callee, &out)) return out;
                }
                break;
            case 5:
                fr_set_slot_b(f, st_value(s));
                fr_set_phase(f, 4);
                break;
            case 1: {
                uint64_t obj = st_value(s);
                fr_set_slot_a(f, obj);
                uint32_t mflags = ast::ast_c(ast, callee);
                // The cut comes before the key, the arguments and the call, so in a?.[k](yield 1)
                // with a null a none of them is evaluated.
                if ((mflags & ast::ACCESS_OPTIONAL) && val::is_nullish(obj)) {
                    c.state = interp::ST_OPT_CUT;
                    return step_go();
                }
                // Phase 3 stands for a static key, which is ready at once. The computed branch
                // sets it back to 2, because its value has yet to be converted.
                fr_set_phase(f, 3);
                if (!(mflags & ast::ACCESS_COMPUTED)) {
                    Result<uint64_t> k = key_of_static(realm, f, ast::ast_b(ast, callee));
                    if (!k.ok()) return step_fail(k.status);
                    if (interp::abrupt(realm)) return step_go();
                    fr_set_cursor(f, k.value);
                } else {
                    fr_set_phase(f, 2);
                    if (start(realm, s, f, ast::ast_b(ast, callee), &out)) return out;
                }
                break;
            }
            case 2: {
                Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
                if (!k.ok()) return step_fail(k.status);
                if (interp::abrupt(realm)) return step_go();
                fr_set_cursor(f, k.value);
                fr_set_phase(f, 3);
                break;
            }
            case 3: {
                uint32_t key_node = (ast::ast_c(ast, callee) & ast::ACCESS_COMPUTED) ? 0 : ast::ast_b(ast, callee);
                // The function is read before the arguments run. In (yield).f(yield 1), replacing
                // f on the object during the second suspension does not change which function is
                // called.
                Result<uint64_t> fn = read_member(realm, key_node, fr_slot_a(f), fr_cursor(f));
                if (!fn.ok()) return step_fail(fn.status);
                if (interp::abrupt(realm)) return step_go();
                fr_set_slot_b(f, fn.value);
                fr_set_phase(f, 4);
                break;
            }
            case 4: {
                // For f?.(yield 1) with a null f the arguments are not evaluated. The other forms
                // are excluded before the node's fourth field is read, so the flag is looked for
                // on a plain call only.
                if (!new_flag && !tagged && !super_call && (ast::ast_d(ast, node) & ast::CALL_OPTIONAL) &&
                    val::is_nullish(fr_slot_b(f))) {
                    c.state = interp::ST_OPT_CUT;
                    return step_go();
                }
                Result<Args*> args = interp::args_new(realm);
                if (!args.ok()) return step_fail(args.status);
                if (tagged) {
                    Result<uint64_t> strings = interp::template_object(realm, tmpl);
                    if (!strings.ok()) return step_fail(strings.status);
                    if (interp::abrupt(realm)) return step_go();
                    // The template object is pushed before the substitutions, which makes it the
                    // tag function's first argument.
                    if (gc::vec_push(args.value, strings.value) != STATUS_OK) return step_fail(STATUS_NO_MEMORY);
                }
                fr_set_items(f, args.value);
                // Until now the cursor may have held the member key; from here on it counts
                // arguments. The reset must follow the read in phase 3, which needs the key, and
                // without it phase 6 would take the key for an index.
                fr_set_cursor(f, 0);
                fr_set_phase(f, 6);
                break;
            }
            case 7: {
                // The argument just evaluated lies one before the cursor. A spread puts its values
                // into the list one by one, so the list may end up longer or shorter than count.
                uint32_t arg = ast::ast_list_at(ast, first, fr_cursor(f) - 1);
                uint32_t st = ast::ast_kind(ast, arg) == ast::SPREAD
                                  ? interp::spread_into(realm, st_value(s), fr_items(f), nullptr)
                                  : gc::vec_push(fr_items(f), st_value(s));
                if (st != STATUS_OK) return step_fail(st);
                if (interp::abrupt(realm)) return step_go();
                fr_set_phase(f, 6);
                break;
            }
            default: {  // 6: the next argument, or the call once all are in
                if (fr_cursor(f) < count) {
                    uint32_t arg = ast::ast_list_at(ast, first, fr_cursor(f));
                    fr_set_cursor(f, fr_cursor(f) + 1);
                    fr_set_phase(f, 7);
                    uint32_t e = ast::ast_kind(ast, arg) == ast::SPREAD ? ast::ast_a(ast, arg) : arg;
                    if (start(realm, s, f, e, &out)) return out;
                    break;
                }
                // A super call passes the frame's scope in place of a function and a receiver, as
                // slot b was not set for it.
                if (super_call) return pop_result(realm, s, f, interp::super_call_with(realm, fr_items(f), f->env));
                uint64_t fn = fr_slot_b(f);
                // The callable test below does not apply to new; the callee goes to construct as
                // it is.
                if (new_flag) return pop_result(realm, s, f, interp::construct(realm, fn, fr_items(f)));
                // The test waits until the arguments are in: for an undefined f, f(yield 1)
                // suspends first and throws only once it is resumed.
                if (!val::is_callable(fn)) {
                    if (tagged) return throw_type(realm, "tag is not a function", 21);
                    return throw_type(realm, "is not a function", 17);
                }
                return pop_result(realm, s, f, interp::call_function(realm, fn, fr_slot_a(f), fr_items(f)));
            }
        }
    }
}

}  // namespace gen

namespace gen {

// A class whose heritage or computed keys hold a suspension point: they are evaluated here, in
// source order, each key converted as it arrives, and the tree evaluator then builds the class
// from them (the context's class feed). Phases 1 heritage value, 2 next key, 3 key value.
StepResult st_class(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t heritage = ast::ast_b(ast, node);
    uint32_t first = ast::ast_c(ast, node), count = ast::ast_d(ast, node);
    StepResult out;
    if (fr_phase(f) == 0) {
        Result<gc::GcVec*> keys = gc::vec_new(gc::VEC_WORDS);
        if (!keys.ok()) return step_fail(keys.status);
        fr_set_items(f, keys.value);
        // Slot a is the heritage value and 0 stands for none. The key list is held in the frame,
        // so keys gathered before a suspension are still there after it.
        fr_set_slot_a(f, 0);
        // Phase 2 is the start for a class without heritage; the branch below replaces it with 1,
        // so that the heritage is evaluated ahead of the first key.
        fr_set_phase(f, 2);
        if (heritage != 0) {
            fr_set_phase(f, 1);
            if (start(realm, s, f, heritage, &out)) return out;
        }
    }
    if (fr_phase(f) == 1) {
        fr_set_slot_a(f, st_value(s));
        fr_set_phase(f, 2);
    }
    for (;;) {
        if (fr_phase(f) == 3) {
            Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
            if (!k.ok()) return step_fail(k.status);
            if (interp::abrupt(realm)) return step_go();
            // The list holds converted keys in source order, one for each computed member, with no
            // place for the others. A class with the members a, [yield 1] and [k] feeds two keys,
            // so the order of the pushes is what ties a key to its member.
            if (gc::vec_push(fr_items(f), k.value) != STATUS_OK) return step_fail(STATUS_NO_MEMORY);
            fr_set_phase(f, 2);
        }
        if (fr_cursor(f) >= count) break;
        uint32_t m = ast::ast_list_at(ast, first, fr_cursor(f));
        fr_set_cursor(f, fr_cursor(f) + 1);
        uint32_t mk = ast::ast_kind(ast, m);
        // Only methods and fields with a computed key are evaluated here. Other members are passed
        // over with the phase still at 2, and field values and method bodies are left to the
        // building of the class.
        if ((mk != ast::CLASS_METHOD && mk != ast::CLASS_FIELD) || !(ast::ast_c(ast, m) & ast::MF_COMPUTED)) continue;
        // The constructor is never computed; every other computed member takes a key in turn.
        fr_set_phase(f, 3);
        if (start(realm, s, f, ast::ast_a(ast, m), &out)) return out;
    }
    interp::InterpCtx& c = *realm->ctx;
    // The feed is filled right before the class is built, after the last possible suspension. Were
    // it set earlier, other code running during a suspension would find it in the shared context.
    c.class_heritage_feed = heritage != 0 ? fr_slot_a(f) : 0;
    c.class_key_feed = fr_items(f);
    Result<uint64_t> r = interp::eval_node(realm, node, f->env);
    // The feed is cleared before the result is looked at, so it is also gone when the building
    // failed or threw. Otherwise a class evaluated later could pick up these keys.
    c.class_heritage_feed = 0;
    c.class_key_feed = nullptr;
    return pop_result(realm, s, f, r);
}

}  // namespace gen

namespace gen {

// ++ and -- of a member whose object or key holds a suspension point: the reference first, then
// the old value, its numeric step and the store (ECMA-262 §13.4). Phases 10 object value, 11 key
// value, 12 reference known.
StepResult st_update(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    uint32_t target = ast::ast_b(ast, node);
    StepResult out;
    if (ast::ast_kind(ast, target) != ast::MEMBER || ast::ast_kind(ast, ast::ast_a(ast, target)) == ast::SUPER)
        return throw_type(realm, "yield or await in this position is not supporte", 47);
    uint32_t key_node = ast::ast_b(ast, target);
    bool computed = (ast::ast_c(ast, target) & ast::ACCESS_COMPUTED) != 0;
    uint32_t static_node = computed ? 0 : key_node;
    if (fr_phase(f) == 0) {
        fr_set_phase(f, 10);
        if (start(realm, s, f, ast::ast_a(ast, target), &out)) return out;
    }
    if (fr_phase(f) == 10) {
        // The object is kept in slot b while the key is evaluated; the read and the store below
        // both take it from there.
        fr_set_slot_b(f, st_value(s));
        if (computed) {
            fr_set_phase(f, 11);
            if (start(realm, s, f, key_node, &out)) return out;
        } else {
            Result<uint64_t> k = key_of_static(realm, f, key_node);
            if (!k.ok()) return step_fail(k.status);
            if (interp::abrupt(realm)) return step_go();
            fr_set_cursor(f, k.value);
            fr_set_phase(f, 12);
        }
    }
    // The phase is not advanced after the conversion, because nothing below starts an operand and
    // the frame is not entered again for this step.
    if (fr_phase(f) == 11) {
        Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
        if (!k.ok()) return step_fail(k.status);
        if (interp::abrupt(realm)) return step_go();
        fr_set_cursor(f, k.value);
    }
    uint64_t obj = fr_slot_b(f);
    Result<uint64_t> old = read_member(realm, static_node, obj, fr_cursor(f));
    if (!old.ok()) return step_fail(old.status);
    if (interp::abrupt(realm)) return step_go();
    uint64_t before = 0;
    // One call yields both numbers: the new value as its result and the old one through before.
    // The increment flag is true for ++ and false for --.
    Result<uint64_t> after = interp::update_step(realm, old.value, ast::ast_a(ast, node) == interp::OP_INC, &before);
    if (!after.ok()) return step_fail(after.status);
    if (interp::abrupt(realm)) return step_go();
    Result<uint8_t> w = static_node != 0 && ast::ast_kind(ast, static_node) == ast::PRIVATE_NAME
                            ? interp::private_set(realm, obj, fr_cursor(f), after.value)
                            : interp::set_prop(realm, obj, fr_cursor(f), after.value,
                                               uint8_t(interp::is_strict_env(realm, f->env) ? 1 : 0));
    if (!w.ok()) return step_fail(w.status);
    if (interp::abrupt(realm)) return step_go();
    // The node's third field chooses the result: with 1 it is the new value, otherwise the old
    // one. For a property holding 5 that is incremented, 6 is stored either way, and the
    // expression gives 6 in the first case and 5 in the second.
    return pop_with(s, f, ast::ast_c(ast, node) == 1 ? after.value : before);
}

}  // namespace gen
