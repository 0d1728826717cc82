// Loops and labels: while, do-while, for (with per-iteration copies of a let head), for-in and
// for-of, labelled statements, the consumption of pending break and continue, one budget step
// per iteration, and the for-in key list.
//
// A loop directly under several labels (a: b: while ...) answers to all of them: the labelled
// statement hands the whole run of labels down. for-of closes its iterator whenever the loop ends
// before the iterator is done (ECMA-262 §14.7.5.7).
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"

namespace interp {

namespace {

constexpr uint32_t LABELS_MAX = 8;       // labels of one loop; outer ones of a longer run only take breaks
// Beyond this many objects chain_has_enumerable gives up and answers yes, which costs time but
// loses no key.
constexpr uint64_t ENUM_CHAIN_LIMIT = 10000;
// Bounds two walks: the prototype chain in enumerate_keys, which a proxy can make endless, and the
// run of nested labels in eval_labeled.
constexpr uint64_t PROTO_WALK_LIMIT = 1u << 20;

// The labels a loop answers to, in a fixed buffer that needs no allocation. Only the first n
// entries are valid. Id 0 is not stored, since 0 in the context means a break or continue without
// a label.
struct Labels {
    uint32_t ids[LABELS_MAX];
    uint32_t n;
};

// Label 0 gives an empty set; such a loop takes only unlabelled breaks and continues.
Labels one_label(uint32_t label) {
    Labels l{};
    if (label != 0) l.ids[l.n++] = label;
    return l;
}

bool has_label(const Labels& l, uint32_t label) {
    for (uint32_t i = 0; i < l.n; i++)
        if (l.ids[i] == label) return true;
    return false;
}

Result<uint64_t> value_of(Realm* realm, uint32_t status, uint64_t v) {
    (void)realm;
    return {status, v};
}

// A body value that is not undefined becomes the loop's completion value.
void update(uint64_t* completion, uint64_t v) {
    if (!val::is_undefined(v)) *completion = v;
}

// Decides after an iteration how the loop goes on. False means return at once and leave the
// completion pending for an outer statement; true with broke set means end normally; true without
// it means go on. Example: in a: for (...) b: while (...) { continue a; } the inner loop holds
// only b, gets false and returns, and then the outer loop finds a, clears the state and continues.
bool take(Realm* realm, const Labels& labels, uint8_t* broke) {
    *broke = 0;
    InterpCtx& c = *realm->ctx;
    // Charged before the state is examined, so a loop with an empty body uses up the budget too.
    if (!step(realm, c)) return false;
    switch (c.state) {
        case ST_NORMAL: return true;
        case ST_CONTINUE:
        case ST_BREAK:
            // An unlabelled break or continue belongs to the innermost loop and passes this test.
            // A foreign label keeps both state and label untouched, because an outer loop still
            // has to match them.
            if (c.label != 0 && !has_label(labels, c.label)) return false;
            if (c.state == ST_BREAK) *broke = 1;
            c.state = ST_NORMAL;
            c.label = 0;
            return true;
        // Return and throw are not a loop's to consume; they stay pending and end it.
        default: return false;
    }
}

// eval_site for a loop's body or update: a block without declarations of its own and ++ or --
// reach their routine without the dispatch.
inline Result<uint64_t> eval_loop_part(Realm* realm, uint32_t node, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    AstStore& ast = *realm->ast;
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_KIND];
    // The shortcut is taken only for a real node, in the normal state and when stapel_knapp does
    // not object; everything else takes the ordinary route through eval_site.
    if (node != 0 && (kind == ast::UPDATE || kind == ast::BLOCK) && c.state == ST_NORMAL && !stapel_knapp(c)) {
        const uint32_t line = row[ast::AST_LINE];
        uint64_t stepped = 0;
        if (kind == ast::UPDATE && update_leaf(realm, node, env, &stepped)) return {STATUS_OK, stepped};
        if (kind == ast::UPDATE) {
            // The dispatch is bypassed here, so the node count and the current line are kept up by
            // hand. The block path below does the same.
            c.node_count++;
            c.line = line;
            return eval_update(realm, node, env);
        }
        // A block with declarations of its own needs a fresh environment and falls through to
        // eval_site.
        if (!block_needs_env(ast, node)) {
            const uint32_t start = row[ast::AST_A], count = row[ast::AST_B];
            c.node_count++;
            c.line = line;
            return eval_statements(realm, start, count, env);
        }
    }
    return eval_site(realm, node, env);
}

// Serves both while and do-while, whose nodes store test and body in opposite slots. v gathers the
// completion value and is returned on every way out, including a break.
Result<uint64_t> run_while(Realm* realm, uint32_t node, val::Env* env, uint8_t do_flag, const Labels& labels) {
    const AstStore& ast = *realm->ast;
    uint32_t test = do_flag ? ast::ast_b(ast, node) : ast::ast_a(ast, node);
    uint32_t body = do_flag ? ast::ast_a(ast, node) : ast::ast_b(ast, node);
    uint64_t v = val::realm_undefined(realm);
    bool planned_loop = !do_flag;
    for (bool first = true;; first = false) {
        if (planned_loop) {
            // A plan can finish the loop, run just one body, or decline. After a single body the
            // pending state still has to go through take. If it declines, this iteration runs the
            // general way and the plan is tried again next time, until the node is marked
            // PLAN_NONE.
            Result<uint8_t> lp = loop_plan_run(realm, node, env, &v);
            if (!lp.ok()) return value_of(realm, lp.status, v);
            if (lp.value == LOOP_PLAN_ENDED) return {STATUS_OK, v};
            if (lp.value == LOOP_PLAN_BODY_DONE) {
                uint8_t broke = 0;
                if (!take(realm, labels, &broke) || broke) return {STATUS_OK, v};
                continue;
            }
            if (ast::ast_h(ast, node) == PLAN_NONE) planned_loop = false;
        }
        // Only the first pass of a do-while skips the test. A continue in its body leads to the
        // next pass and so does reach the test.
        if (!(do_flag && first)) {
            uint8_t planned = 0;
            // The return value says whether the plan could answer at all, and planned holds the
            // answer. Otherwise eval_test evaluates the condition in full, which may throw.
            if (test_plan(realm, test, env, &planned)) {
                if (!planned) return {STATUS_OK, v};
            } else {
                Result<uint8_t> t = eval_test(realm, test, env);
                if (!t.ok() || abrupt(realm)) return value_of(realm, t.status, v);
                if (!t.value) return {STATUS_OK, v};
            }
        }
        Result<uint64_t> b = eval_loop_part(realm, body, env);
        if (!b.ok()) return value_of(realm, b.status, v);
        // Folded in before take, so an iteration that ends in a break still contributes its value.
        update(&v, b.value);
        uint8_t broke = 0;
        if (!take(realm, labels, &broke) || broke) return {STATUS_OK, v};
    }
}

// Whether a closure can capture a let head's binding of the for statement node: a function or
// class, or a name eval (which may be a direct eval that makes one), anywhere among the nodes the
// statement spans. Without one, no script can tell the per-iteration copies (ECMA-262 §14.7.4.4)
// from one environment, and the loop keeps one. Read once, then kept in the node.
constexpr uint32_t FOR_CAPTURES_YES = 1;
constexpr uint32_t FOR_CAPTURES_NO = 2;
bool for_captures(AstStore& ast, uint32_t node) {
    // Any value other than the two constants means the node has not been examined yet.
    const uint32_t known = ast::ast_g(ast, node);
    if (known == FOR_CAPTURES_YES || known == FOR_CAPTURES_NO) return known == FOR_CAPTURES_YES;
    const uint32_t lo = ast::ast_e(ast, node), hi = ast::ast_f(ast, node);
    // The recorded span must contain the statement itself and lie inside the tree; otherwise the
    // answer is yes, which costs copies but is correct. For node 40 with span 30 to 45, nodes 30
    // to 44 are searched; a span of 0 to 0 fails the check and gives yes at once.
    bool yes = !(lo <= node && node < hi && hi <= ast::ast_count(ast));
    for (uint32_t n = lo; n < hi && !yes; n++) {
        const uint32_t kind = ast::ast_kind(ast, n);
        // Deliberately coarse: a function that does not mention the loop variable counts as well.
        // A needless yes only makes the loop slower, whereas a wrong no would let closures share
        // one variable.
        yes = kind == ast::FUNCTION || kind == ast::CLASS ||
              (kind == ast::IDENTIFIER && ast::ast_a(ast, n) == lex::ID_EVAL);
    }
    ast::ast_set_g(ast, node, yes ? FOR_CAPTURES_YES : FOR_CAPTURES_NO);
    return yes;
}

// Works with up to three levels of environment: env outside, loop_env for the names of a let or
// const head, and iter_env for the current iteration. Without copies iter_env stays the same as
// loop_env, and with a var head or none both are env.
Result<uint64_t> run_for(Realm* realm, uint32_t node, val::Env* env, const Labels& labels) {
    const AstStore& ast = *realm->ast;
    uint64_t undef = val::realm_undefined(realm);
    uint32_t head = ast::ast_a(ast, node), test = ast::ast_b(ast, node), upd = ast::ast_c(ast, node);
    uint32_t body = ast::ast_d(ast, node);
    val::Env* loop_env = env;
    bool per_iteration = false;
    if (head != 0 && ast::ast_kind(ast, head) == ast::VARIABLE_DECLARATION && ast::ast_a(ast, head) != DECL_VAR) {
        Result<val::Env*> e = val::env_new(realm, env, val::ENV_DECLARATIVE);
        if (!e.ok()) return {e.status, undef};
        loop_env = e.value;
        // The names are declared before the head is evaluated, so an initialiser that refers to
        // its own variable, as in for (let i = i; ...), does not find an outer i.
        Result<uint8_t> h = hoist_one(realm, loop_env, head, 0);
        if (!h.ok() || abrupt(realm)) return {h.status, undef};
        // A const head gets no copies: its bindings cannot change, so the copies could not be told
        // apart.
        per_iteration = ast::ast_a(ast, head) == DECL_LET && for_captures(*realm->ast, node);
    }
    if (head != 0) {
        Result<uint64_t> h = eval_node(realm, head, loop_env);
        if (!h.ok() || abrupt(realm)) return {h.status, undef};
    }
    val::Env* iter_env = loop_env;
    if (per_iteration) {
        // The first copy is made after the head has run. A closure created in the head therefore
        // keeps loop_env: with for (let i = 0, f = () => i; i < 3; i++) a call of f gives 0
        // throughout.
        Result<val::Env*> e = copy_env(realm, loop_env, env);
        if (!e.ok()) return {e.status, undef};
        iter_env = e.value;
    }
    uint64_t v = undef;
    // Without per-iteration copies the environment stays, and the loop may run as a loop plan.
    bool planned_loop = !per_iteration;
    for (;;) {
        bool body_done = false;
        if (planned_loop) {
            Result<uint8_t> lp = loop_plan_run(realm, node, iter_env, &v);
            if (!lp.ok()) return value_of(realm, lp.status, v);
            if (lp.value == LOOP_PLAN_ENDED) return {STATUS_OK, v};
            // Unlike in run_while, a finished body may not jump to the next round, because take
            // and the update expression are still due. The flag skips only the test and the body.
            body_done = lp.value == LOOP_PLAN_BODY_DONE;
            if (lp.value == LOOP_PLAN_NO && ast::ast_h(ast, node) == PLAN_NONE) planned_loop = false;
        }
        // A missing test counts as true, so for (;;) runs until something in the body ends it.
        if (test != 0 && !body_done) {
            uint8_t planned = 0;
            if (test_plan(realm, test, iter_env, &planned)) {
                if (!planned) return {STATUS_OK, v};
            } else {
                Result<uint8_t> t = eval_test(realm, test, iter_env);
                if (!t.ok() || abrupt(realm)) return value_of(realm, t.status, v);
                if (!t.value) return {STATUS_OK, v};
            }
        }
        if (!body_done) {
            Result<uint64_t> b = eval_loop_part(realm, body, iter_env);
            if (!b.ok()) return value_of(realm, b.status, v);
            update(&v, b.value);
        }
        uint8_t broke = 0;
        if (!take(realm, labels, &broke) || broke) return {STATUS_OK, v};
        if (per_iteration) {
            // The copy comes before the update, so the update changes the new variable and
            // closures of the finished body keep the old one. With for (let i = 0; i < 3; i++)
            // fs.push(() => i) the first body captures i = 0, the copy is then raised to 1, and
            // the three closures give 0, 1 and 2. Updating first would give 1, 2 and 3.
            Result<val::Env*> e = copy_env(realm, iter_env, env);
            if (!e.ok()) return {e.status, v};
            iter_env = e.value;
        }
        if (upd != 0) {
            // The value of the update is dropped; only bodies contribute to the completion value.
            Result<uint64_t> u = eval_loop_part(realm, upd, iter_env);
            if (!u.ok() || abrupt(realm)) return value_of(realm, u.status, v);
        }
    }
}

// Binds one item of a for-in or for-of head; the environment the body runs in goes to *body_env.
Result<uint8_t> bind_item(Realm* realm, uint32_t head, val::Env* env, uint64_t item, val::Env** body_env) {
    const AstStore& ast = *realm->ast;
    *body_env = env;
    // Without a declaration the head is an assignment target, such as a.b or [x, y], and is
    // assigned anew for each item in the surrounding environment.
    if (ast::ast_kind(ast, head) != ast::VARIABLE_DECLARATION) return bind_pattern(realm, env, head, item, BIND_ASSIGN);
    uint32_t decl = ast::ast_a(ast, head);
    // The head has a single declarator, and its first child is the name or pattern to bind.
    uint32_t target = ast::ast_a(ast, ast::ast_list_at(ast, ast::ast_b(ast, head), 0));
    if (decl == DECL_VAR) return init_binding(realm, env, target, item, DECL_VAR);
    // A let or const head gets a fresh environment for each item, so closures from different
    // iterations hold different variables without any use of copy_env.
    Result<val::Env*> e = val::env_new(realm, env, val::ENV_DECLARATIVE);
    if (!e.ok()) return {e.status, 0};
    // All names of the pattern are declared before any is initialised, so in [a = b, b] the
    // default of a meets an uninitialised b and not an outer one.
    uint32_t st = hoist_names(realm, e.value, target, 0);
    if (st != STATUS_OK) return {st, 0};
    *body_env = e.value;
    return bind_pattern_init(realm, e.value, target, item, decl);
}

// The value a for-in or for-of loop walks. With a let or const head it is evaluated where the
// head's names already exist but are not initialised (ECMA-262 §14.7.5.6), so for (let x of x)
// meets the temporal dead zone.
Result<uint64_t> each_subject(Realm* realm, uint32_t node, val::Env* env) {
    const AstStore& ast = *realm->ast;
    uint32_t head = ast::ast_a(ast, node);
    val::Env* where = env;
    if (ast::ast_kind(ast, head) == ast::VARIABLE_DECLARATION && ast::ast_a(ast, head) != DECL_VAR) {
        // Serves only the evaluation of the subject; bind_item creates separate environments for
        // the items.
        Result<val::Env*> e = val::env_new(realm, env, val::ENV_DECLARATIVE);
        if (!e.ok()) return {e.status, val::realm_undefined(realm)};
        uint32_t target = ast::ast_a(ast, ast::ast_list_at(ast, ast::ast_b(ast, head), 0));
        uint32_t st = hoist_names(realm, e.value, target, 0);
        if (st != STATUS_OK) return {st, val::realm_undefined(realm)};
        where = e.value;
    }
    return eval_node(realm, ast::ast_b(ast, node), where);
}

// The iterator is closed when the loop gives it up early: after a throw while binding, a break, or
// a completion meant for an outer statement. It is not closed when iter_step reports the end or a
// throw from next, nor when a failing status comes back.
Result<uint64_t> run_for_of(Realm* realm, uint32_t node, val::Env* env, uint64_t subject, const Labels& labels) {
    const AstStore& ast = *realm->ast;
    uint32_t head = ast::ast_a(ast, node), body = ast::ast_c(ast, node);
    uint64_t v = val::realm_undefined(realm);
    IterRec it;
    uint32_t st = iter_open(realm, subject, &it);
    if (st != STATUS_OK || abrupt(realm)) return {st, v};
    for (;;) {
        uint64_t item = 0;
        Result<uint8_t> s = iter_step(realm, &it, &item);
        if (!s.ok()) return {s.status, v};
        if (s.value == 0) return {STATUS_OK, v};  // done, or next threw: nothing to close
        val::Env* body_env = env;
        Result<uint8_t> b = bind_item(realm, head, env, item, &body_env);
        if (!b.ok()) return {b.status, v};
        // iter_close sets the pending throw aside while the iterator's return method runs and
        // restores it afterwards, so the original error wins over one from return.
        if (abrupt(realm)) return {iter_close(realm, &it), v};
        Result<uint64_t> r = eval_node(realm, body, body_env);
        if (!r.ok()) return {r.status, v};
        update(&v, r.value);
        uint8_t broke = 0;
        // After a break that belongs to this loop, take has already cleared the state, so an error
        // from the iterator's return method becomes the loop's outcome. A pending return or outer
        // break is kept by iter_close and put back.
        if (!take(realm, labels, &broke) || broke) return {iter_close(realm, &it), v};
    }
}

Result<uint64_t> run_for_in(Realm* realm, uint32_t node, val::Env* env, uint64_t subject, const Labels& labels) {
    const AstStore& ast = *realm->ast;
    uint32_t head = ast::ast_a(ast, node), body = ast::ast_c(ast, node);
    uint64_t v = val::realm_undefined(realm);
    // Null and undefined give no iterations and no error, unlike in for-of.
    if (val::is_nullish(subject)) return {STATUS_OK, v};
    // The whole list of names is collected before the first body runs, so properties added during
    // the loop are not visited.
    Result<gc::GcVec*> keys = enumerate_keys(realm, subject);
    if (!keys.ok() || abrupt(realm)) return {keys.status, v};
    uint64_t obj_v = subject;
    // A primitive string is not wrapped: its keys are just its character positions, and the
    // presence check below is skipped for it.
    if (!val::is_string(subject)) {
        Result<uint64_t> obj = to_object(realm, subject);
        if (!obj.ok() || abrupt(realm)) return {obj.status, v};
        obj_v = obj.value;
    }
    for (uint64_t i = 0; i < gc::vec_len(keys.value); i++) {
        uint64_t name = gc::vec_get(keys.value, i);
        // A key deleted before its turn is not visited (ECMA-262 §14.7.5.9); strings never change.
        if (!val::is_string(subject)) {
            Result<uint64_t> k = val::key_for_str(realm, val::as_str(name));
            if (!k.ok()) return {k.status, v};
            Result<uint8_t> has = has_prop(realm, obj_v, k.value);
            if (!has.ok() || abrupt(realm)) return {has.status, v};
            if (!has.value) continue;
        }
        val::Env* body_env = env;
        Result<uint8_t> b = bind_item(realm, head, env, name, &body_env);
        // There is no iterator to close here, so failures and pending completions share one exit.
        if (!b.ok() || abrupt(realm)) return {b.status, v};
        Result<uint64_t> r = eval_node(realm, body, body_env);
        if (!r.ok()) return {r.status, v};
        update(&v, r.value);
        uint8_t broke = 0;
        if (!take(realm, labels, &broke) || broke) return {STATUS_OK, v};
    }
    return {STATUS_OK, v};
}

// The subject is evaluated exactly once, and a throw in it ends the statement before any head name
// is bound.
Result<uint64_t> run_for_each(Realm* realm, uint32_t node, val::Env* env, uint8_t of_flag, const Labels& labels) {
    Result<uint64_t> s = each_subject(realm, node, env);
    if (!s.ok() || abrupt(realm)) return {s.status, val::realm_undefined(realm)};
    return of_flag ? run_for_of(realm, node, env, s.value, labels) : run_for_in(realm, node, env, s.value, labels);
}

// Sorts the leading index keys of an own-key list by index (ECMA-262 §10.1.11.1 lists array
// indices in ascending order; keys of the property map come in insertion order). A heap sort:
// no extra memory, no quadratic case for a hostile object.
void sort_index_prefix(Realm* realm, gc::GcVec* keys) {
    // Counts the leading keys that are indices; the first other key ends the prefix and everything
    // from there on keeps its place. For 10, 2, 7, b, a the count is 3 and the result is 2, 7, 10,
    // b, a.
    uint64_t n = 0;
    while (n < gc::vec_len(keys) && val::index_of_key(realm, gc::vec_get(keys, n)) >= 0) n++;
    auto idx = [&](uint64_t i) { return val::index_of_key(realm, gc::vec_get(keys, i)); };
    auto swap = [&](uint64_t i, uint64_t j) {
        uint64_t t = gc::vec_get(keys, i);
        gc::vec_set(keys, i, gc::vec_get(keys, j));
        gc::vec_set(keys, j, t);
    };
    // Moves the entry at root down until neither child is larger, looking only at positions below
    // end. Both subtrees must already be heaps, which the two loops below ensure by their order.
    auto sift = [&](uint64_t root, uint64_t end) {
        for (;;) {
            uint64_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && idx(child + 1) > idx(child)) child++;
            if (idx(root) >= idx(child)) return;
            swap(root, child);
            root = child;
        }
    };
    // Positions from n / 2 on have no children, so building starts just before them and runs down
    // to 0. With n = 5 it handles 1 and then 0; with n of 0 or 1 it does nothing.
    for (uint64_t i = n / 2; i-- > 0;) sift(i, n);
    // The largest remaining entry sits at 0 and moves to the end of the shrinking range. The
    // condition end > 1 also keeps end - 1 from wrapping when n is 0.
    for (uint64_t end = n; end > 1; end--) {
        swap(0, end - 1);
        sift(0, end - 1);
    }
}

// A key whose name is not a string is left out, and that counts as success.
uint32_t push_key(Realm* realm, gc::GcVec* keys, uint64_t key) {
    uint64_t s = val::key_name_str(realm, key);
    if (!val::is_string(s)) return STATUS_OK;
    return gc::vec_push(keys, s);
}

}  // namespace

// Gives loops outside this namespace the same rules as take, for at most one label; 0 stands for
// none.
bool loop_take(Realm* realm, uint32_t label, uint8_t* broke) { return take(realm, one_label(label), broke); }

uint32_t current_label(Realm* realm) { return realm->ctx->label; }

// Collects the labels in front of a statement, hands them to a loop if one follows, and finally
// consumes a break aimed at one of them. A continue is consumed by the loops alone. The label
// argument is already in the form used by the context, where 0 means none.
Result<uint64_t> eval_labeled(Realm* realm, uint32_t body, val::Env* env, uint32_t label) {
    const AstStore& ast = *realm->ast;
    Labels labels = one_label(label);
    // A run of labels (a: b: c: loop) gives the loop all of them.
    for (uint64_t n = 0; ast::ast_kind(ast, body) == ast::LABELED && n < PROTO_WALK_LIMIT; n++) {
        // The added 1 keeps 0 free for the meaning of no label, so the first label of the tree is
        // stored as 1.
        if (labels.n < LABELS_MAX) labels.ids[labels.n++] = ast::ast_a(ast, body) + 1;
        else if (labels.n == LABELS_MAX) break;  // the inner labelled statements take their own
        body = ast::ast_b(ast, body);
    }
    Result<uint64_t> r{STATUS_OK, val::realm_undefined(realm)};
    switch (ast::ast_kind(ast, body)) {
        case ast::WHILE: r = run_while(realm, body, env, 0, labels); break;
        case ast::DO_WHILE: r = run_while(realm, body, env, 1, labels); break;
        case ast::FOR: r = run_for(realm, body, env, labels); break;
        case ast::FOR_IN: r = run_for_each(realm, body, env, 0, labels); break;
        case ast::FOR_OF: r = run_for_each(realm, body, env, 1, labels); break;
        default: r = eval_node(realm, body, env); break;
    }
    InterpCtx& c = *realm->ctx;
    // Needed mainly for statements that are not loops, as in a: { break a; }, since loops have
    // already taken their own breaks. An unlabelled break has label 0, is not in the set and goes
    // on to the enclosing loop.
    if (c.state == ST_BREAK && has_label(labels, c.label)) {
        c.state = ST_NORMAL;
        c.label = 0;
    }
    return r;
}

Result<uint64_t> eval_while(Realm* realm, uint32_t node, val::Env* env, uint8_t do_flag) {
    return run_while(realm, node, env, do_flag, one_label(0));
}

Result<uint64_t> eval_while_labeled(Realm* realm, uint32_t node, val::Env* env, uint8_t do_flag, uint32_t label) {
    return run_while(realm, node, env, do_flag, one_label(label));
}

Result<uint64_t> eval_for(Realm* realm, uint32_t node, val::Env* env) { return run_for(realm, node, env, one_label(0)); }

Result<uint64_t> eval_for_labeled(Realm* realm, uint32_t node, val::Env* env, uint32_t label) {
    return run_for(realm, node, env, one_label(label));
}

Result<uint64_t> eval_for_each(Realm* realm, uint32_t node, val::Env* env, uint8_t of_flag) {
    return run_for_each(realm, node, env, of_flag, one_label(0));
}

Result<uint64_t> eval_for_each_labeled(Realm* realm, uint32_t node, val::Env* env, uint8_t of_flag,
                                       uint32_t label) {
    return run_for_each(realm, node, env, of_flag, one_label(label));
}

// The parent is passed in separately, so successive copies in run_for are siblings under the outer
// environment. Hanging each copy below the previous one would lengthen the scope chain with every
// iteration.
Result<val::Env*> copy_env(Realm* realm, val::Env* env, val::Env* parent) {
    Result<val::Env*> e = val::env_new(realm, parent, val::ENV_DECLARATIVE);
    if (!e.ok()) return e;
    val::Env* copy = e.value;
    // Declared in slot order, so that the copy's slot numbers equal the original's.
    const uint64_t n = val::env_slots_used(env);
    for (uint64_t slot = 0; slot < n; slot++) {
        // The flags travel with the value, so each binding keeps its properties in the copy. An
        // object held in a slot is shared by both environments; only the binding itself is
        // separate.
        uint64_t flags = val::env_slot_flags(env, slot);
        Result<int64_t> s = val::env_declare(realm, copy, val::env_key_at(env, slot), flags);
        if (!s.ok()) return {s.status, nullptr};
        val::env_set_flags(copy, uint64_t(s.value), flags);
        val::env_set_slot(copy, uint64_t(s.value), val::env_get_slot(env, slot));
    }
    return {STATUS_OK, copy};
}

// Goes through the property key, so the text is the same name that a lookup by that index uses.
Result<uint64_t> index_string(Realm* realm, uint64_t index) {
    Result<uint64_t> k = val::key_for_index(realm, index);
    if (!k.ok()) return {k.status, val::realm_undefined(realm)};
    return {STATUS_OK, val::key_name_str(realm, k.value)};
}

// Answers whether an object or anything above it may still supply a name for for-in. False has to
// be certain, because enumerate_keys then stops walking; true may be wrong and only costs a
// further step. Ordinary built-in prototypes, whose methods are not enumerable, let the walk end
// early this way.
bool chain_has_enumerable(Realm* realm, JsObj* obj) {
    (void)realm;
    uint64_t n = 0;
    for (JsObj* o = obj; o != nullptr; o = o->proto) {
        if (++n > ENUM_CHAIN_LIMIT) return true;
        // These cases are not settled from the property map, so they answer yes without a closer
        // look; elements count even if they should all be gaps.
        if (o->cls == val::CLS_PROXY || val::elems_len(o) != 0 || val::is_lazy_fn(o)) return true;
        if (o->cls == val::CLS_STRING && val::str_len(o->slot_b) != 0) return true;
        for (uint64_t i = 0, n = val::obj_key_count(o); i < n; i++) {
            uint64_t k = val::obj_key_at(o, i);
            if (val::key_is_symbol(k)) continue;
            Prop* p = val::obj_get_own(o, k);
            // A listed key without an entry counts as enumerable, the same rule that
            // enumerate_keys applies.
            if (p == nullptr || (p->attrs & val::ATTR_ENUMERABLE)) return true;
        }
    }
    return false;
}

// Reads the proxy's key list like an array and asks for a descriptor of each name, adding those
// reported as enumerable. A value of 1 tells the caller to go on to the prototype; 0 means stop,
// with the reason in the status or the pending completion.
Result<uint8_t> enumerate_proxy(Realm* realm, JsObj* proxy, gc::GcVec* keys, gc::GcMap* seen) {
    uint64_t undef = val::realm_undefined(realm);
    uint64_t out = 0;
    Result<uint64_t> list = proxy_hook(realm, PROXY_OWN_KEYS, proxy, 0, undef, undef, nullptr, &out);
    if (!list.ok()) return {list.status, 0};
    if (abrupt(realm)) return {STATUS_OK, 0};
    // A result that is not an object contributes no names, and the walk carries on with the
    // prototype.
    if (!val::is_object(list.value)) return {STATUS_OK, 1};
    Result<uint64_t> lk = val::key_for_name(realm, lex::ID_LENGTH);
    if (!lk.ok()) return {lk.status, 0};
    Result<uint64_t> len = get_prop(realm, list.value, lk.value);
    if (!len.ok() || abrupt(realm)) return {len.status, 0};
    Result<uint64_t> n = to_length(realm, len.value);
    if (!n.ok() || abrupt(realm)) return {n.status, 0};
    uint64_t count = n.value;  // a plain integer
    Result<uint64_t> ek = val::key_for_name(realm, lex::ID_ENUMERABLE);
    if (!ek.ok()) return {ek.status, 0};
    InterpCtx& c = *realm->ctx;
    for (uint64_t i = 0; i < count && i < val::ARRAY_INDEX_LIMIT; i++) {
        // A hostile list may claim any length: the budget bounds the walk.
        if (!step(realm, c)) return {STATUS_OK, 0};
        Result<uint64_t> ik = val::key_for_index(realm, i);
        if (!ik.ok()) return {ik.status, 0};
        Result<uint64_t> name = get_prop(realm, list.value, ik.value);
        if (!name.ok() || abrupt(realm)) return {name.status, 0};
        // Symbols may appear in the list, but for-in visits only string names.
        if (!val::is_string(name.value)) continue;
        Result<uint64_t> k = val::key_for_str(realm, val::as_str(name.value));
        if (!k.ok()) return {k.status, 0};
        uint64_t dummy = 0;
        if (gc::map_get(seen, k.value, &dummy)) continue;
        // Recorded before the descriptor is known, so a name that proves not enumerable here still
        // hides the same name further up the chain.
        uint32_t st = gc::map_put(seen, k.value, 1);
        if (st != STATUS_OK) return {st, 0};
        Result<uint64_t> d = proxy_hook(realm, PROXY_GET_OWN_DESC, proxy, k.value, undef, undef, nullptr, &out);
        if (!d.ok()) return {d.status, 0};
        if (abrupt(realm)) return {STATUS_OK, 0};
        if (val::is_undefined(d.value)) continue;
        Result<uint64_t> e = get_prop(realm, d.value, ek.value);
        if (!e.ok() || abrupt(realm)) return {e.status, 0};
        if (to_boolean(realm, e.value)) {
            st = gc::vec_push(keys, name.value);
            if (st != STATUS_OK) return {st, 0};
        }
    }
    return {STATUS_OK, 1};
}

// Walks from the object up its prototype chain and lists each name once, nearest object first. The
// map seen also records names that are not enumerable, because they hide those of the same name
// higher up. On failure the vector returned may be partly filled, so callers test the status and
// abrupt before using it.
Result<gc::GcVec*> enumerate_keys(Realm* realm, uint64_t value) {
    Result<gc::GcVec*> keys = gc::vec_new(gc::VEC_REFS);
    if (!keys.ok()) return keys;
    // A primitive string gives only its positions: "ab" yields "0" and "1", without a walk through
    // String.prototype.
    if (val::is_string(value)) {
        for (uint64_t i = 0; i < val::str_len(value); i++) {
            Result<uint64_t> s = index_string(realm, i);
            if (!s.ok()) return {s.status, keys.value};
            uint32_t st = gc::vec_push(keys.value, s.value);
            if (st != STATUS_OK) return {st, keys.value};
        }
        return keys;
    }
    Result<uint64_t> ov = to_object(realm, value);
    if (!ov.ok() || abrupt(realm)) return {ov.status, keys.value};
    Result<gc::GcMap*> seen = gc::map_new(0);
    if (!seen.ok()) return {seen.status, keys.value};
    uint64_t undef = val::realm_undefined(realm);
    JsObj* o = val::as_obj(ov.value);
    // A chain that reaches the limit is not an error; the names found so far are returned.
    for (uint64_t n = 0; o != nullptr && n < PROTO_WALK_LIMIT; n++) {
        if (o->cls == val::CLS_PROXY) {
            Result<uint8_t> r = enumerate_proxy(realm, o, keys.value, seen.value);
            if (!r.ok() || r.value == 0 || abrupt(realm)) return {r.status, keys.value};
            uint64_t out = 0;
            // The prototype of a proxy has to be asked for through its hook, which may run script
            // and throw, and is not read from the proto field.
            Result<uint64_t> p = proxy_hook(realm, PROXY_GET_PROTO, o, 0, undef, undef, nullptr, &out);
            if (!p.ok() || abrupt(realm)) return {p.status, keys.value};
            o = val::as_obj(p.value);
            continue;
        }
        // The object itself has nothing nearer that could hide its keys, so the lookup in seen is
        // skipped for it; its keys are still recorded for the prototypes to come.
        bool first = n == 0;
        // The test covers the entire rest of the chain, so a no ends the walk and does not merely
        // skip this one object.
        if (!first && !chain_has_enumerable(realm, o)) break;
        if (o->cls == val::CLS_STRING) {
            // A String wrapper's characters are enumerable own properties kept outside its map;
            // they come first, as integer keys do.
            for (uint64_t i = 0; i < val::str_len(o->slot_b); i++) {
                Result<val::Key> k = val::key_for_index(realm, i);
                if (!k.ok()) return {k.status, keys.value};
                uint64_t dummy = 0;
                if (!first && gc::map_get(seen.value, k.value, &dummy)) continue;
                uint32_t st = gc::map_put(seen.value, k.value, 1);
                if (st == STATUS_OK) st = push_key(realm, keys.value, k.value);
                if (st != STATUS_OK) return {st, keys.value};
            }
        }
        // This list also holds names that are not enumerable; they have to pass through the loop
        // in order to be recorded.
        Result<gc::GcVec*> own = val::obj_own_string_keys(realm, o);
        if (!own.ok()) return {own.status, keys.value};
        sort_index_prefix(realm, own.value);
        for (uint64_t i = 0; i < gc::vec_len(own.value); i++) {
            uint64_t k = gc::vec_get(own.value, i);
            uint64_t dummy = 0;
            if (!first && gc::map_get(seen.value, k, &dummy)) continue;
            // Recording comes before the check for enumerability. If an object has its own
            // non-enumerable x and its prototype an enumerable one, x is recorded here, not
            // listed, and then skipped at the prototype.
            uint32_t st = gc::map_put(seen.value, k, 1);
            if (st != STATUS_OK) return {st, keys.value};
            Prop* p = val::obj_get_own(o, k);
            if (p == nullptr || (p->attrs & val::ATTR_ENUMERABLE)) {
                st = push_key(realm, keys.value, k);
                if (st != STATUS_OK) return {st, keys.value};
            }
        }
        o = o->proto;
    }
    return keys;
}

}  // namespace interp
