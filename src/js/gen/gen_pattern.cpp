// Destructuring in suspended bodies, for patterns that hold a suspension point: in a default
// value, a computed key, or the object or key of a member target. A pattern gets a bind frame
// that takes its value from slot_a, walks its elements one at a time (ECMA-262 §13.15.5, §8.6.2)
// and hands every element target without a suspension point whole to the tree evaluator's
// binder. An array pattern's iterator sits in the iterator word while the pattern may still be
// left early, so that the driver's unwinding closes it; while the frame talks to the iterator
// itself (next, done, value) that word is clear, as for-of frames do.
//
// Words of a bind frame: slot_a the value bound; slot_b the next method (array pattern);
// slot_c the iterator, or the array or string walked directly; items a scratch vector (below);
// cursor the element index; extra how names are bound (BIND_HOW_*); label the iterator's walk
// kind, done flag and direct-walk position (packed, below).
#include "js/gen/gen_intern.h"

namespace gen {

namespace {

// Scratch vector slots.
constexpr uint64_t V_PRE_OBJ = 0;  // the object of a member target, evaluated before the value
constexpr uint64_t V_PRE_KEY = 1;  // its key
constexpr uint64_t V_KEY = 2;      // the current property key of an object pattern
constexpr uint64_t V_VALUE = 3;    // the element's value while its member target is evaluated
constexpr uint64_t V_TAKEN = 4;    // object pattern: the keys taken so far, from here on

// The label word: bits 0-7 the walk kind, bit 8 done, bit 9 a member target is evaluated,
// bits 16 up the position of a direct walk.
constexpr uint64_t L_DONE = 0x100;
constexpr uint64_t L_PRE = 0x200;

// Phases.
constexpr uint64_t P_OPEN = 0;
constexpr uint64_t P_NEXT = 1;     // the next element
constexpr uint64_t P_KEY = 2;      // an object pattern's computed key has arrived
constexpr uint64_t P_PRE_OBJ = 3;  // a member target's object has arrived
constexpr uint64_t P_PRE_KEY = 4;  // its computed key has arrived
constexpr uint64_t P_VALUE = 5;    // take the element's value
constexpr uint64_t P_DEFAULT = 6;  // the default value has arrived
constexpr uint64_t P_NESTED = 7;   // a nested pattern finished

void get_rec(const GenFrame* f, interp::IterRec* it) {
    it->iterator = fr_slot_c(f);
    it->next = fr_slot_b(f);
    it->kind = uint8_t(fr_label(f) & 0xff);
    it->done = (fr_label(f) & L_DONE) ? 1 : 0;
    it->index = fr_label(f) >> 16;
}

void put_rec(GenFrame* f, const interp::IterRec& it) {
    fr_set_slot_c(f, it.iterator);
    fr_set_slot_b(f, it.next);
    fr_set_label(f, uint64_t(it.kind) | (it.done ? L_DONE : 0) | (fr_label(f) & L_PRE) | (it.index << 16));
    // Only an iterator of the protocol is closed, and only while it is not done.
    fr_set_iter(f, it.kind == interp::ITER_PROTOCOL && !it.done ? it.iterator : 0);
}

uint64_t scratch(const GenFrame* f, uint64_t i) { return gc::vec_get(fr_items(f), i); }
void set_scratch(GenFrame* f, uint64_t i, uint64_t v) { gc::vec_set(fr_items(f), i, v); }

bool is_pattern(uint32_t kind) { return kind == ast::ARRAY_PATTERN || kind == ast::OBJECT_PATTERN; }

// The target inside an element: the pattern or reference a default value or rest wraps.
uint32_t target_of(const AstStore& ast, uint32_t elem) {
    if (elem != 0 && ast::ast_kind(ast, elem) == ast::REST) elem = ast::ast_a(ast, elem);
    if (elem != 0 && ast::ast_kind(ast, elem) == ast::ASSIGNMENT_PATTERN) elem = ast::ast_a(ast, elem);
    return elem;
}

// The tree evaluator's binder for a target without a suspension point.
Result<uint8_t> bind_plain(Realm* realm, val::Env* env, uint32_t target, uint64_t v, uint64_t how) {
    if (how == BIND_HOW_ASSIGN) return interp::bind_pattern(realm, env, target, v, interp::BIND_ASSIGN);
    if (how == BIND_HOW_DECLARE) return interp::bind_pattern(realm, env, target, v, interp::BIND_DECLARE);
    return interp::init_binding(realm, env, target, v, uint32_t(how - BIND_HOW_INIT));
}

// The element the cursor last took.
uint32_t element_at(const AstStore& ast, GenFrame* f, uint32_t node) {
    return fr_cursor(f) > 0 ? ast::ast_list_at(ast, ast::ast_a(ast, node), fr_cursor(f) - 1) : 0;
}

// Stores v into the element's target and moves to the next element.
StepResult bind_element(Realm* realm, GenState* s, GenFrame* f, uint32_t elem, uint64_t v) {
    const AstStore& ast = ast_of(realm);
    uint32_t target = target_of(ast, elem);
    if (fr_label(f) & L_PRE) {
        fr_set_label(f, fr_label(f) & ~L_PRE);
        uint8_t strict = interp::is_strict_env(realm, f->env) ? 1 : 0;
        Result<uint8_t> w = interp::set_prop(realm, scratch(f, V_PRE_OBJ), scratch(f, V_PRE_KEY), v, strict);
        if (!w.ok()) return step_fail(w.status);
        fr_set_phase(f, P_NEXT);
        return step_go();
    }
    if (target != 0 && is_pattern(ast::ast_kind(ast, target)) && susp_has(realm, target)) {
        fr_set_phase(f, P_NESTED);
        return push_bind(realm, s, target, v, f->env, fr_extra(f));
    }
    Result<uint8_t> b = bind_plain(realm, f->env, target, v, fr_extra(f));
    if (!b.ok()) return step_fail(b.status);
    fr_set_phase(f, P_NEXT);
    return step_go();
}

// With the element's value v: its default when v is undefined, then the store.
StepResult with_value(Realm* realm, GenState* s, GenFrame* f, uint32_t elem, uint64_t v) {
    const AstStore& ast = ast_of(realm);
    if (elem != 0 && ast::ast_kind(ast, elem) == ast::ASSIGNMENT_PATTERN && (val::is_undefined(v) || val::is_gap(v))) {
        uint32_t dflt = ast::ast_b(ast, elem);
        fr_set_phase(f, P_DEFAULT);
        StepResult r = eval_sub(realm, s, dflt, f->env);
        if (r.status != STATUS_OK || r.signal) return {r.status, 0};
        v = st_value(s);
        uint32_t inner = ast::ast_a(ast, elem);
        if (ast::ast_kind(ast, inner) == ast::IDENTIFIER && interp::is_anonymous_fn_def(ast, dflt)) {
            Result<uint8_t> n = interp::name_anonymous(realm, v, ast::ast_a(ast, inner));
            if (!n.ok()) return step_fail(n.status);
        }
    }
    return bind_element(realm, s, f, elem, v);
}

// Starts the element: a member target with a suspension point is evaluated first (its object,
// then its key), then the value is taken (phase P_VALUE).
StepResult start_element(Realm* realm, GenState* s, GenFrame* f, uint32_t elem) {
    const AstStore& ast = ast_of(realm);
    uint32_t target = target_of(ast, elem);
    fr_set_phase(f, P_VALUE);
    if (fr_extra(f) != BIND_HOW_ASSIGN || target == 0 || ast::ast_kind(ast, target) != ast::MEMBER ||
        !susp_has(realm, target))
        return step_go();
    uint32_t object = ast::ast_a(ast, target);
    if (ast::ast_kind(ast, object) == ast::SUPER)
        return throw_type(realm, "yield in a super member target is not supported", 47);
    fr_set_label(f, fr_label(f) | L_PRE);
    fr_set_phase(f, P_PRE_OBJ);
    StepResult r = eval_sub(realm, s, object, f->env);
    return {r.status, 0};
}

// After the member target's object (phase P_PRE_OBJ) or key (P_PRE_KEY).
StepResult pre_ref_step(Realm* realm, GenState* s, GenFrame* f, uint32_t elem) {
    const AstStore& ast = ast_of(realm);
    uint32_t target = target_of(ast, elem);
    uint32_t prop = ast::ast_b(ast, target);
    bool computed = (ast::ast_c(ast, target) & ast::ACCESS_COMPUTED) != 0;
    if (fr_phase(f) == P_PRE_OBJ) {
        set_scratch(f, V_PRE_OBJ, st_value(s));
        if (computed) {
            fr_set_phase(f, P_PRE_KEY);
            StepResult r = eval_sub(realm, s, prop, f->env);
            if (r.status != STATUS_OK || r.signal) return {r.status, 0};
        } else {
            Result<uint64_t> k = ast::ast_kind(ast, prop) == ast::PRIVATE_NAME
                                     ? interp::private_key_in(realm, f->env, ast::ast_a(ast, prop))
                                     : interp::static_key(realm, prop);
            if (!k.ok()) return step_fail(k.status);
            if (interp::abrupt(realm)) return step_go();
            set_scratch(f, V_PRE_KEY, k.value);
            fr_set_phase(f, P_VALUE);
            return step_go();
        }
    }
    Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
    if (!k.ok()) return step_fail(k.status);
    if (interp::abrupt(realm)) return step_go();
    set_scratch(f, V_PRE_KEY, k.value);
    fr_set_phase(f, P_VALUE);
    return step_go();
}

// Array pattern: the value of the current element (a rest element takes all that is left).
StepResult array_value(Realm* realm, GenState* s, GenFrame* f, uint32_t elem) {
    interp::IterRec it;
    get_rec(f, &it);
    uint64_t v = val::realm_undefined(realm);
    fr_set_iter(f, 0);
    if (elem != 0 && ast::ast_kind(ast_of(realm), elem) == ast::REST) {
        Result<JsObj*> rest = val::array_new(realm);
        if (!rest.ok()) return step_fail(rest.status);
        for (uint64_t n = 0;; n++) {
            Result<uint8_t> st = interp::iter_step(realm, &it, &v);
            if (!st.ok()) return step_fail(st.status);
            if (interp::abrupt(realm) || st.value == 0) break;
            if (n >= val::DENSE_LIMIT) {
                put_rec(f, it);
                Result<uint64_t> t = interp::throw_error(realm, interp::ERR_RANGE, "Invalid array length", 20);
                return {t.status, 0};
            }
            uint32_t pst = val::elems_push(realm, rest.value, v);
            if (pst != STATUS_OK) return step_fail(pst);
            rest.value->length++;
        }
        put_rec(f, it);
        if (interp::abrupt(realm)) return step_go();
        v = val::as_value(rest.value);
    } else {
        Result<uint8_t> st = interp::iter_step(realm, &it, &v);
        if (!st.ok()) return step_fail(st.status);
        put_rec(f, it);
        if (interp::abrupt(realm)) return step_go();
    }
    return with_value(realm, s, f, elem, v);
}

// Object pattern: the value of the current property, or the rest object.
StepResult object_value(Realm* realm, GenState* s, GenFrame* f, uint32_t elem) {
    const AstStore& ast = ast_of(realm);
    uint64_t src = fr_slot_a(f);
    uint64_t v;
    if (ast::ast_kind(ast, elem) == ast::REST) {
        Result<gc::GcVec*> taken = gc::vec_new(gc::VEC_WORDS);
        if (!taken.ok()) return step_fail(taken.status);
        for (uint64_t i = V_TAKEN; i < gc::vec_len(fr_items(f)); i++)
            if (gc::vec_push(taken.value, scratch(f, i)) != STATUS_OK) return step_fail(STATUS_NO_MEMORY);
        Result<JsObj*> out = val::obj_new_plain(realm);
        if (!out.ok()) return step_fail(out.status);
        uint32_t st = interp::copy_data_properties(realm, out.value, src, taken.value);
        if (st != STATUS_OK) return step_fail(st);
        if (interp::abrupt(realm)) return step_go();
        v = val::as_value(out.value);
    } else {
        Result<uint64_t> g = interp::get_prop_v(realm, src, scratch(f, V_KEY), src);
        if (!g.ok()) return step_fail(g.status);
        if (interp::abrupt(realm)) return step_go();
        v = g.value;
    }
    return with_value(realm, s, f, elem, v);
}

}  // namespace

StepResult push_bind(Realm* realm, GenState* s, uint32_t pattern, uint64_t value, val::Env* env, uint64_t how) {
    Result<GenFrame*> f = val::frame_new(realm, pattern, env, st_top(s));
    if (!f.ok()) return step_fail(f.status);
    fr_set_kind(f.value, FRAME_BIND);
    fr_set_slot_a(f.value, value);
    fr_set_extra(f.value, how);
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok()) return step_fail(v.status);
    uint64_t undef = val::realm_undefined(realm);
    for (uint64_t i = 0; i < V_TAKEN; i++)
        if (gc::vec_push(v.value, undef) != STATUS_OK) return step_fail(STATUS_NO_MEMORY);
    fr_set_items(f.value, v.value);
    st_set_top(s, f.value);
    return step_go();
}

StepResult st_bind(Realm* realm, GenState* s, GenFrame* f) {
    const AstStore& ast = ast_of(realm);
    uint32_t node = fr_node(f);
    bool array = ast::ast_kind(ast, node) == ast::ARRAY_PATTERN;
    uint32_t first = ast::ast_a(ast, node), count = ast::ast_b(ast, node);
    if (fr_phase(f) == P_OPEN) {
        uint64_t v = fr_slot_a(f);
        if (array) {
            interp::IterRec it;
            uint32_t st = interp::iter_open(realm, v, &it);
            if (st != STATUS_OK) return step_fail(st);
            if (interp::abrupt(realm)) return step_go();
            put_rec(f, it);
        } else if (val::is_nullish(v)) {
            return throw_type(realm, "Cannot destructure undefined or null", 36);
        }
        fr_set_phase(f, P_NEXT);
    }
    for (;;) {
        // A part that pushed a frame, or yielded in place, hands the run back to the driver.
        if (st_top(s) != f || s->run_state == RUN_SUSPENDED || interp::abrupt(realm)) return step_go();
        uint32_t elem = element_at(ast, f, node);
        StepResult r = step_go();
        switch (fr_phase(f)) {
            case P_NEXT: {
                if (fr_cursor(f) >= count) {
                    if (array) {
                        // The pattern ended before the iterator did.
                        interp::IterRec it;
                        get_rec(f, &it);
                        fr_set_iter(f, 0);
                        uint32_t st = interp::iter_close(realm, &it);
                        if (st != STATUS_OK) return step_fail(st);
                        if (interp::abrupt(realm)) return step_go();
                    }
                    return pop_with(s, f, fr_slot_a(f));
                }
                elem = ast::ast_list_at(ast, first, fr_cursor(f));
                fr_set_cursor(f, fr_cursor(f) + 1);
                if (array) {
                    if (elem == 0) {
                        // A hole steps the iterator and binds nothing.
                        interp::IterRec it;
                        get_rec(f, &it);
                        fr_set_iter(f, 0);
                        uint64_t v;
                        Result<uint8_t> st = interp::iter_step(realm, &it, &v);
                        if (!st.ok()) return step_fail(st.status);
                        put_rec(f, it);
                        break;
                    }
                    r = start_element(realm, s, f, elem);
                    break;
                }
                if (ast::ast_kind(ast, elem) == ast::REST) {
                    r = start_element(realm, s, f, elem);
                    break;
                }
                uint32_t key_node = ast::ast_a(ast, elem);
                if (ast::ast_c(ast, elem) & ast::MF_COMPUTED) {
                    fr_set_phase(f, P_KEY);
                    StepResult e = eval_sub(realm, s, key_node, f->env);
                    if (e.status != STATUS_OK || e.signal) return {e.status, 0};
                    break;
                }
                Result<uint64_t> k = interp::static_key(realm, key_node);
                if (!k.ok()) return step_fail(k.status);
                set_scratch(f, V_KEY, k.value);
                if (gc::vec_push(fr_items(f), k.value) != STATUS_OK) return step_fail(STATUS_NO_MEMORY);
                r = start_element(realm, s, f, ast::ast_b(ast, elem));
                break;
            }
            case P_KEY: {
                Result<uint64_t> k = interp::to_property_key(realm, st_value(s));
                if (!k.ok()) return step_fail(k.status);
                if (interp::abrupt(realm)) return step_go();
                set_scratch(f, V_KEY, k.value);
                if (gc::vec_push(fr_items(f), k.value) != STATUS_OK) return step_fail(STATUS_NO_MEMORY);
                r = start_element(realm, s, f, ast::ast_b(ast, elem));
                break;
            }
            case P_PRE_OBJ:
            case P_PRE_KEY: {
                uint32_t e = array || ast::ast_kind(ast, elem) == ast::REST ? elem : ast::ast_b(ast, elem);
                r = pre_ref_step(realm, s, f, e);
                break;
            }
            case P_VALUE:
                if (array) r = array_value(realm, s, f, elem);
                else if (ast::ast_kind(ast, elem) == ast::REST) r = object_value(realm, s, f, elem);
                else {
                    Result<uint64_t> g = interp::get_prop_v(realm, fr_slot_a(f), scratch(f, V_KEY), fr_slot_a(f));
                    if (!g.ok()) return step_fail(g.status);
                    if (interp::abrupt(realm)) return step_go();
                    r = with_value(realm, s, f, ast::ast_b(ast, elem), g.value);
                }
                break;
            case P_DEFAULT: {
                uint32_t e = array || ast::ast_kind(ast, elem) == ast::REST ? elem : ast::ast_b(ast, elem);
                uint64_t v = st_value(s);
                uint32_t inner = ast::ast_a(ast, e);
                uint32_t dflt = ast::ast_b(ast, e);
                if (ast::ast_kind(ast, inner) == ast::IDENTIFIER && interp::is_anonymous_fn_def(ast, dflt)) {
                    Result<uint8_t> n = interp::name_anonymous(realm, v, ast::ast_a(ast, inner));
                    if (!n.ok()) return step_fail(n.status);
                }
                r = bind_element(realm, s, f, e, v);
                break;
            }
            default:  // P_NESTED
                fr_set_phase(f, P_NEXT);
                break;
        }
        if (r.status != STATUS_OK) return r;
    }
}

}  // namespace gen
