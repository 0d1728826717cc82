// The direct calls between compiled bodies: the plan of a call or new from its callee and
// arguments, the set-up of the callee's frame and environment, and the calls from natives and
// jobs (run inside the loop on its own frame stack when the JIT is off).
#include "js/bytecode/interp_bc_exec_intern.h"

namespace interp {

namespace {

// A forwarding entry keeps its own copy of an argument list this short: the caller's vector is
// not known to outlive the run.
constexpr uint64_t FWD_COPY = 16;

Result<uint8_t> call_fast_as(Realm* realm, BcState& st, uint64_t callee, uint64_t this_v, const uint64_t* args,
                             uint64_t argc, uint64_t* slot, bool construct);

}  // namespace

// The RangeError of a call past the depth limit or near the stack's end, as call_deeper answers it.
__attribute__((noinline, cold)) int call_too_deep(Realm* realm, InterpCtx& c, uint64_t* out) {
    c.depth--;
    Result<uint64_t> e = make_error(realm, ERR_RANGE, MSG_STACK, 28);
    if (!e.ok()) {
        *out = e.status;
        return 2;
    }
    *out = throw_value(realm, e.value);
    return 1;
}

// A compiled function body that plan_env can run: simple parameters; for a construction the
// constructor of a base class too.
bool env_entry_ok(Realm* realm, const BcState& st, const JsObj* fn, bool construct, bool derived_ok) {
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION) return false;
    if (((fn->flags & val::FN_DERIVED) && !(construct && derived_ok)) || ((fn->flags & val::FN_CLASS_CTOR) && !construct))
        return false;
    const uint32_t node = uint32_t(val::full(fn)->node);
    if (node == 0) return false;
    AstStore& ast = *realm->ast;
    const uint32_t nf = ast::ast_e(ast, node);
    if (nf & (ast::FN_GENERATOR | ast::FN_ASYNC | ast::FN_NOT_SIMPLE)) return false;
    const uint32_t entry = bc::bc_entry_of(st, ast::ast_d(ast, node));
    if (entry == bc::ENTRY_NONE || entry == bc::ENTRY_REFUSED) return false;
    const uint32_t ps = ast::ast_b(ast, node), pn = ast::ast_c(ast, node);
    for (uint32_t i = 0; i < pn; i++)
        if (ast::ast_kind(ast, ast::ast_list_at(ast, ps, i)) != ast::IDENTIFIER) return false;
    return true;
}

namespace {

// Keeps the layout of a call environment just declared (parameters and hoisted names, nothing run
// in it yet) for the later calls of body, when its slots fit inline: every call declares the same
// keys with the same flags in the same order, and only the values of the parameters' slots differ
// (the function objects of hoisted declarations are made anew after them, as bind_fn leaves their
// slots' flags as the plan holds them). A repeated parameter's slot takes the last one's
// argument, as the declaration loop leaves it.
__attribute__((noinline)) void note_env_plan(Realm* realm, bc::BcState& st, const val::Env* env, uint32_t node,
                                             uint32_t body, bool hoists) {
    if (env->more != nullptr || env->inline_n > val::ENV_INLINE || (hoists && !hoist_plan_known(realm, node))) {
        bc::bc_set_env_plan(st, body, nullptr, 0);
        return;
    }
    AstStore& ast = *realm->ast;
    const uint32_t ps = ast::ast_b(ast, node), pn = ast::ast_c(ast, node);
    const uint32_t n = uint32_t(env->inline_n);
    uint32_t w[bc::ENV_PLAN_HEAD + val::ENV_INLINE * bc::ENV_PLAN_SLOT];
    w[0] = n | (hoists && !hoist_plan_names_only(realm, node) ? bc::ENV_PLAN_FUNCTIONS : 0);
    w[1] = uint32_t(env->key_bits);
    w[2] = uint32_t(env->key_bits >> 32);
    for (uint32_t s = 0; s < n; s++) {
        const val::Key k = (&env->key0)[s];
        const uint64_t fl = (&env->flags0)[s];
        uint32_t src = bc::ENV_SRC_UNDEFINED;
        for (uint32_t i = 0; i < pn; i++) {
            Result<val::Key> pk = val::key_for_name(realm, ast::ast_a(ast, ast::ast_list_at(ast, ps, i)));
            if (!pk.ok()) return;  // no plan yet; a later call tries again
            if (pk.value == k) src = i;
        }
        if (fl > 0xFFFFFFFFu) {
            bc::bc_set_env_plan(st, body, nullptr, 0);
            return;
        }
        uint32_t* sw = w + bc::ENV_PLAN_HEAD + s * bc::ENV_PLAN_SLOT;
        sw[0] = uint32_t(k);
        sw[1] = uint32_t(k >> 32);
        sw[2] = uint32_t(fl);
        sw[3] = src;
    }
    bc::bc_set_env_plan(st, body, w, bc::ENV_PLAN_HEAD + n * bc::ENV_PLAN_SLOT);
}

// The call of a compiled body without a fast entry, with the JIT off: the general call's
// environment (this, parameters, hoisted declarations) made from the caller's registers, without
// its argument vector and layers. Only simple parameters and no arguments object; the answers of
// plan_fast.
// The environment of a call of fn's compiled body (env_entry_ok passed), as the general call
// makes it: this (or new.target and the fresh object of a construction, with a base class's
// instance fields and private methods), the parameters from args and the hoisted declarations.
// 0 with *env_out set; 1 when that threw (the completion pending); 2 with the status in *out.
__attribute__((always_inline)) inline int env_bauen(Realm* realm, BcState& st, JsObj* fn, uint64_t this_v,
                                                    const uint64_t* args, uint64_t argc, uint64_t undef, bool construct,
                                                    val::Env** env_out, uint64_t* out) {
    const uint32_t node = uint32_t(val::full(fn)->node);
    AstStore& ast = *realm->ast;
    const uint32_t body = ast::ast_d(ast, node);
    const uint32_t ps = ast::ast_b(ast, node), pn = ast::ast_c(ast, node);
    auto fail = [&](uint32_t status) {
        *out = status;
        return 2;
    };
    // A body reading its arguments object binds it between the parameters and the hoisted
    // names; its slots are never laid out by a plan, so a body with a plan reads none.
    uint32_t env_plan = bc::bc_env_plan_of(st, body);
    const bool mit_args =
        env_plan < bc::ENV_PLAN_AT && !(fn->flags & val::FN_ARROW) && fn_facts(realm, node).uses_arguments;
    if (mit_args) env_plan = bc::ENV_PLAN_NONE;
    if (!construct && env_plan >= bc::ENV_PLAN_AT) {
        // A call of a body with a plan: its this first, then the environment made with it and the
        // planned slots in place, each word written once.
        uint64_t this_word = undef, binds_this = 0;
        if (!(fn->flags & val::FN_ARROW)) {
            uint64_t mode = 0;
            Result<uint64_t> tw = call_this(realm, fn, this_v, mode);
            if (!tw.ok()) return fail(tw.status);
            if (abrupt(realm)) return 1;
            this_word = tw.value;
            binds_this = 1;
        }
        const uint32_t* w = bc::bc_env_plan_words(st, env_plan);
        static_assert(bc::ENV_PLAN_SLOT == 4, "env_new_call_laid reads four words a slot");
        Result<val::Env*> e =
            val::env_new_call_laid(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), this_word, fn, binds_this, w[0] & 0xFF,
                                   w + bc::ENV_PLAN_HEAD, args, argc, uint64_t(w[1]) | (uint64_t(w[2]) << 32));
        if (!e.ok()) return fail(e.status);
        if (w[0] & bc::ENV_PLAN_FUNCTIONS) {
            uint32_t hs = hoist_plan_functions(realm, e.value, node);
            if (hs != STATUS_OK) return fail(hs);
            if (abrupt(realm)) return 1;
        }
        *env_out = e.value;
        return 0;
    }
    Result<val::Env*> e = val::env_new(realm, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), val::ENV_FUNCTION);
    if (!e.ok()) return fail(e.status);
    val::Env* env = e.value;
    if (construct) {
        // new.target is the function itself; this the object made for it, which a base class's
        // constructor first gives its instance fields and private methods (a derived one's
        // super call does).
        val::env_set_this(env, this_v, fn);
        val::env_set_object(env, fn);
        if ((fn->flags & val::FN_CLASS_CTOR) && !(fn->flags & val::FN_DERIVED)) {
            Result<uint8_t> fi = init_instance_fields(realm, fn, this_v);
            if (!fi.ok()) return fail(fi.status);
            if (abrupt(realm)) return 1;
        }
    } else if (fn->flags & val::FN_ARROW) {
        val::env_set_func(env, fn);
    } else {
        uint64_t mode = 0;
        Result<uint64_t> tw = call_this(realm, fn, this_v, mode);
        if (!tw.ok()) return fail(tw.status);
        if (abrupt(realm)) return 1;
        val::env_set_this(env, tw.value, fn);
    }
    if (env_plan >= bc::ENV_PLAN_AT) {
        // The slots this body's constructions always declare, laid out by its first call.
        const uint32_t* w = bc::bc_env_plan_words(st, env_plan);
        const uint32_t n = w[0] & 0xFF;
        val::Key keys[val::ENV_INLINE];
        uint64_t flags[val::ENV_INLINE];
        uint64_t vals[val::ENV_INLINE];
        for (uint32_t s = 0; s < n; s++) {
            const uint32_t* sw = w + bc::ENV_PLAN_HEAD + s * bc::ENV_PLAN_SLOT;
            keys[s] = uint64_t(sw[0]) | (uint64_t(sw[1]) << 32);
            flags[s] = sw[2];
            vals[s] = sw[3] < argc ? args[sw[3]] : undef;
        }
        val::env_fill_inline(env, n, keys, flags, vals, uint64_t(w[1]) | (uint64_t(w[2]) << 32));
        if (w[0] & bc::ENV_PLAN_FUNCTIONS) {
            uint32_t hs = hoist_plan_functions(realm, env, node);
            if (hs != STATUS_OK) return fail(hs);
            if (abrupt(realm)) return 1;
        }
    } else {
        for (uint32_t i = 0; i < pn; i++) {
            Result<val::Key> k = val::key_for_name(realm, ast::ast_a(ast, ast::ast_list_at(ast, ps, i)));
            if (!k.ok()) return fail(k.status);
            Result<int64_t> slot = val::env_declare(realm, env, k.value, val::BIND_MUTABLE | val::BIND_INITIALISED);
            if (!slot.ok()) return fail(slot.status);
            val::env_set_flags(env, uint64_t(slot.value), val::BIND_MUTABLE | val::BIND_INITIALISED);
            val::env_set_slot(env, uint64_t(slot.value), i < argc ? args[i] : undef);
        }
        if (mit_args) {
            uint32_t as = arguments_binden(realm, env, fn, args, argc);
            if (as != STATUS_OK) return fail(as);
        }
        const bool hoists = fn_hoists(ast, node);
        if (hoists) {
            const uint32_t list = ast::ast_a(ast, body), count = ast::ast_b(ast, body);
            // The body's hoisting plan, replayed as the general call does, in place of a walk of
            // its statements on every call.
            uint32_t hs = hoist_body(realm, env, node, list, count);
            if (hs != STATUS_OK) return fail(hs);
            if (abrupt(realm)) return 1;
        }
        if (env_plan == 0) note_env_plan(realm, st, env, node, body, hoists);
    }
    *env_out = env;
    return 0;
}

}  // namespace

// The call of a compiled body without a fast entry, with the JIT off: the general call's
// environment (this, parameters, arguments object, hoisted declarations) made from the caller's
// registers, without its argument vector and layers. Only simple parameters; the answers of
// plan_fast.
__attribute__((noinline)) int plan_env(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v,
                                       const uint64_t* args, uint64_t argc, uint64_t* out, bool construct,
                                       CallPlan* p) {
    JsObj* fn = val::as_obj(callee);
    BcState& st = *caller.bc;
    // The memo holds only bodies that passed env_entry_ok; the function's own flags still count.
    const bc::BcCallMemo* memo = fn != nullptr && fn->cls == val::CLS_FUNCTION && val::full(fn)->node != 0
                                     ? bc::call_memo_find(st.call_memo, uint32_t(val::full(fn)->node))
                                     : nullptr;
    const bool known = memo != nullptr && (memo->nparams & bc::MEMO_ENV) && !(fn->flags & val::FN_DERIVED) &&
                       (construct || !(fn->flags & val::FN_CLASS_CTOR));
    if (!known && !env_entry_ok(realm, st, fn, construct)) return 0;
    const uint32_t node = uint32_t(val::full(fn)->node);
    const uint32_t body = ast::ast_d(*realm->ast, node);
    const uint32_t entry = known ? memo->fast : bc::bc_entry_of(st, body);
    const uint32_t nregs = known ? memo->nregs : bc::bc_nregs_of(st, body);
    InterpCtx& c = *caller.ctx;
    const uint64_t undef = caller.undefined_value;
    if (int r = call_deeper(realm, c, out)) return r;
    if (!frame_step(realm, caller)) {
        c.depth--;
        *out = undef;
        return 1;
    }
    c.call_count++;
    val::Env* env = nullptr;
    // From here on the call is this one: every failure is its answer.
    if (const int k = env_bauen(realm, st, fn, this_v, args, argc, undef, construct, &env, out)) {
        c.depth--;
        if (k == 1) *out = undef;
        return k;
    }
    p->fn = fn;
    p->env = env;
    p->args = nullptr;
    p->n = 0;
    p->fwd_args = nullptr;
    p->fwd_argc = 0;
    p->this_word = this_v;
    p->mode = 0;
    p->start = entry;
    p->nregs = nregs;
    p->env_entry = 1;
    return 3;
}

namespace {

// A planned call run on the native stack, for the callers outside the loop: the answers of
// plan_fast but 3.
int run_planned(Realm* realm, BcFrame& caller, const CallPlan& p, bool construct, uint64_t* out) {
    InterpCtx& c = *caller.ctx;
    Result<uint64_t> r{STATUS_OK, 0};
    if (p.env_entry) {
        r = bc_exec_n(realm, p.start, nullptr, 0, p.env, p.nregs, 0, 0, 0);
    } else {
        alignas(32) uint64_t regs[bc::REG_FILE];
        BcFrame f;
        frame_init(realm, f, regs, p, caller);
        BcState& st = *caller.bc;
        if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
        r = run_loop(realm, f, true);
    }
    c.depth--;
    return run_answer(realm, c, r, construct, p.this_word, caller.undefined_value, out);
}

int invoke_fast(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v, const uint64_t* args,
                uint64_t argc, uint64_t* out) {
    CallPlan p;
    const int k = plan_fast(realm, caller, callee, this_v, args, argc, out, false, &p);
    return k == 3 ? run_planned(realm, caller, p, false, out) : k;
}

}  // namespace

// new F(...) with the JIT off, for a plain function whose body the loop can run: the object made
// from F.prototype and the body planned on it (3, *body the callee's body), as construct does,
// without the general call's environment, argument vector and hoisting. With the JIT on the
// direct call that offers the body to the JIT runs it (1, the handler's answer in *res); 0 when
// the case is not this one (nothing has happened then).
int plan_new(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, BcRes* res, CallPlan* p,
             uint32_t* body_out, bool direct) {
    uint64_t* R = f.registers;
    const uint64_t callee = R[b];
    const JsObj* fn = val::is_object(callee) ? val::as_obj(callee) : nullptr;
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || val::full(fn)->node == 0 ||
        (fn->flags & (val::FN_DERIVED | val::FN_ARROW)) || !(fn->flags & val::FN_CONSTRUCTOR))
        return 0;
    // The loop's direct mode already proves the JIT and the timing statistics off.
    if (!direct && (zeit_stat_ist() || bc::c060_zeit_ist())) return 0;
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    const bool jit = !direct && jit_an();
    // A class's constructor runs in an environment of its own (new.target, fields, super).
    // The call memo, once made for the node, tells the kind of entry without the body tables.
    const bc::BcCallMemo* memo = bc::call_memo_find(f.bc->call_memo, uint32_t(val::full(fn)->node));
    const bool memo_env = memo != nullptr && (memo->nparams & bc::MEMO_ENV);
    // With the JIT on a class's constructor is left to the JIT's own call path.
    const bool fast = (!(fn->flags & val::FN_CLASS_CTOR) || !jit) && !memo_env &&
                      (memo != nullptr
                           ? (!(memo->nparams & bc::MEMO_FWD) || !jit || c <= FWD_COPY)
                           : bc::bc_fast_of(*f.bc, body) != 0 ||
                                 (bc::bc_fwd_of(*f.bc, body) != 0 && (!jit || c <= FWD_COPY)));
    if (!fast) {
        if (jit) return 0;
        // A class's constructor is remembered as a body that needs its environment once it
        // passed the checks (plan_fast never serves it).
        if (!memo_env) {
            if (!env_entry_ok(realm, *f.bc, fn, true)) return 0;
            if (fn->flags & val::FN_CLASS_CTOR)
                bc::call_memo_put(f.bc->call_memo, bc::call_memo_make(uint32_t(val::full(fn)->node), bc::bc_entry_of(*f.bc, body),
                                                                      bc::MEMO_ENV, bc::bc_nregs_of(*f.bc, body), body, 0));
        }
    }
    // prototype is an own data property of every ordinary function that the script cannot
    // make an accessor (it is not configurable): its read runs nothing. Functions of one body lay
    // their first keys out alike, so the slot where the last one held it is tried first.
    Result<val::Key> kp = val::key_for_name(realm, lex::ID_PROTOTYPE);
    if (!kp.ok()) {
        *res = {kp.status, 0};
        return 1;
    }
    const uint32_t hint = bc::bc_proto_slot_of(*f.bc, body);
    const Prop* pp = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, kp.value) : nullptr;
    if (pp == nullptr) {
        pp = val::obj_get_own(const_cast<JsObj*>(fn), kp.value);
        const int64_t at = val::obj_slot_of_key(fn, kp.value);
        if (at >= 0 && at < 0xFFFF) bc::bc_note_proto_slot(*f.bc, body, uint32_t(at) + 1);
    }
    if (pp == nullptr || val::prop_is_accessor(pp)) return 0;
    JsObj* proto = val::is_object(pp->value) ? val::as_obj(pp->value) : val::realm_proto(realm, val::PROTO_OBJECT);
    Result<JsObj*> o = val::obj_new_sized(realm, proto, bc_inst_keys_hint(*f.bc, body, proto));
    if (!o.ok()) {
        *res = {o.status, 0};
        return 1;
    }
    const uint64_t this_v = val::as_value(o.value);
    if (jit) {
        uint64_t slot = f.undefined_value;
        Result<uint8_t> r = call_fast_as(realm, *f.bc, callee, this_v, &R[b + 1], c, &slot, true);
        if (!r.ok()) {
            *res = {r.status, 0};
            return 1;
        }
        if (!r.value) return 0;  // not reached: the entry was checked
        bc_note_inst(*f.bc, body, o.value);
        R[a] = slot;
        *res = f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
        return 1;
    }
    uint64_t out = 0;
    const int done = fast ? plan_fast(realm, f, callee, this_v, &R[b + 1], c, &out, true, p)
                          : plan_env(realm, f, callee, this_v, &R[b + 1], c, &out, true, p);
    if (done == 0) return 0;  // not reached: the entry was checked
    if (done == 2) {
        *res = {uint32_t(out), 0};
        return 1;
    }
    if (done == 3) {
        *body_out = body;
        return 3;
    }
    bc_note_inst(*f.bc, body, o.value);
    R[a] = out;
    *res = f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
    return 1;
}

int bc_new_direct(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, BcRes* res) {
    CallPlan p;
    uint32_t body = 0;
    const int k = plan_new(realm, f, a, b, c, res, &p, &body, false);
    if (k != 3) return k;
    uint64_t out = 0;
    if (run_planned(realm, f, p, true, &out) == 2) {
        *res = {uint32_t(out), 0};
        return 1;
    }
    bc_note_inst(*f.bc, body, val::as_obj(p.this_word));
    f.registers[a] = out;
    *res = f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
    return 1;
}

namespace {

// construct: this_v is the fresh object of new, and the answer is the object the body returns
// or else this_v, as invoke_fast answers it.
Result<uint8_t> call_fast_as(Realm* realm, BcState& st, uint64_t callee, uint64_t this_v, const uint64_t* args,
                             uint64_t argc, uint64_t* slot, bool construct) {
    JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION) return {STATUS_OK, 0};
    if (fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) return {STATUS_OK, 0};
    const uint32_t node = uint32_t(val::full(fn)->node);
    if (node == 0) return {STATUS_OK, 0};
    const uint32_t body = ast::ast_d(*realm->ast, node);
    uint32_t fast = bc::bc_fast_of(st, body);
    // A forwarding entry keeps its own copy of a short argument list: the caller's vector is
    // not known to outlive the run.
    uint64_t copy[FWD_COPY];
    const uint64_t* fwd_args = nullptr;
    if (fast == 0 && argc <= FWD_COPY) {
        fast = bc::bc_fwd_of(st, body);
        for (uint64_t i = 0; i < argc; i++) copy[i] = args[i];
        fwd_args = copy;
    }
    if (fast == 0 || zeit_stat_ist() || bc::c060_zeit_ist()) return {STATUS_OK, 0};
    InterpCtx& c = *realm->ctx;
    const uint64_t undef = undef_word(realm);
    c.depth++;
    if (c.depth > c.depth_limit || stapel_knapp(c)) {
        c.depth--;
        Result<uint64_t> e = make_error(realm, ERR_RANGE, MSG_STACK, 28);
        if (!e.ok()) return {e.status, 1};
        *slot = throw_value(realm, e.value);
        return {STATUS_OK, 1};
    }
    if (!step(realm, c)) {
        c.depth--;
        *slot = undef;
        return {STATUS_OK, 1};
    }
    c.call_count++;
    uint64_t mode = 0;
    Result<uint64_t> tw = call_this(realm, fn, this_v, mode, construct);
    if (!tw.ok() || abrupt(realm)) {
        c.depth--;
        *slot = undef;
        return {tw.status, 1};
    }
    const uint64_t this_word = tw.value;
    const uint32_t nparams = fwd_args != nullptr ? 0 : bc::bc_fastn_of(st, body);
    const uint64_t n = argc < nparams ? argc : nparams;
    const uint32_t end = jit_an() ? bc::bc_ende_of(st, body) : 0;
    Result<uint64_t> r = exec_run(realm, fast, args, n, reinterpret_cast<val::Env*>(val::full(fn)->slot_a), bc::bc_nregs_of(st, body),
                                  this_word, mode, end, fwd_args, argc, fn);
    c.depth--;
    if (!r.ok()) return {r.status, 1};
    if (c.state == ST_RETURN) {
        c.state = ST_NORMAL;
        *slot = construct && !val::is_object(realm->completion) ? this_word : realm->completion;
    } else {
        *slot = construct && c.state == ST_NORMAL ? this_word : undef;
    }
    return {STATUS_OK, 1};
}

}  // namespace

Result<uint8_t> bc_call_fast(Realm* realm, BcState& st, uint64_t callee, uint64_t this_v, const uint64_t* args,
                             uint64_t argc, uint64_t* slot) {
    return call_fast_as(realm, st, callee, this_v, args, argc, slot, false);
}

namespace {

// The run of a job's handler once bc_call_job has found its call record: kept out of line so
// that the cases it leaves to bc_call_fast (forwarding and environment bodies) do not pay for this frame.
// Plain vector stores: the carried window's clearing compiled to a string instruction otherwise,
// which cost more to start than the job's whole body.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
__attribute__((noinline)) Result<uint8_t> enter_job(Realm* realm, BcState& st, const JsObj* fn,
                                                    bc::BcCallMemo memo, uint64_t arg, uint64_t* slot) {
    InterpCtx& c = *realm->ctx;
    const uint64_t undef = undef_word(realm);
    uint64_t out = 0;
    if (int d = call_deeper(realm, c, &out)) {
        if (d == 2) return {uint32_t(out), 1};
        *slot = out;
        return {STATUS_OK, 1};
    }
    if (!step(realm, c)) {
        c.depth--;
        *slot = undef;
        return {STATUS_OK, 1};
    }
    c.call_count++;
    uint64_t mode = 0;
    Result<uint64_t> tw = call_this(realm, fn, undef, mode);
    if (!tw.ok() || abrupt(realm)) {
        c.depth--;
        *slot = undef;
        return {tw.status, 1};
    }
    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
    alignas(32) uint64_t regs[bc::REG_FILE];
    // The stack scan takes any word: stale words of earlier frames past the registers in use
    // would keep dead records (a whole chain of promises) alive, so the carried window is
    // cleared as exec_run clears it (a fixed count of stores), then the registers in use filled.
    {
        const RegQuad zero = {0, 0, 0, 0};
        RegQuad* q = reinterpret_cast<RegQuad*>(regs);
        for (uint64_t i = 0; i < REGS_CARRIED / 4; i++) q[i] = zero;
    }
    fill_undef(regs, nregs, undef);
    if (memo.nparams != 0) regs[0] = arg;
    BcFrame f;
    f.registers = regs;
    f.bc = &st;
    f.ctx = &c;
    f.env = reinterpret_cast<val::Env*>(val::full(fn)->slot_a);
    f.this_value = tw.value;
    f.mode = mode;
    bc_frame_strict(f, (mode & BCM_STRICT) ? 1 : 0);
    f.pc = memo.fast;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = val::realm_bool(realm, 1);
    f.false_value = val::realm_bool(realm, 0);
    f.global_env = realm->global_env;
    f.try_depth = 0;
    f.iter_depth = 0;
    f.in_args = nullptr;
    bc::ic_maybe_flush(st, gc::heap.collections);
    Result<uint64_t> r{STATUS_OK, undef};
    if (!jit_an()) {
        r = run_loop(realm, f, true);
    } else {
        // The body is offered to the JIT as exec_run offers it, with the try levels cleared as
        // generated code expects them; what it leaves goes on in the loop.
        for (uint32_t i = 0; i < BC_TRY_LEVELS; i++) {
            f.try_insn[i] = 0;
            f.try_env[i] = nullptr;
        }
        const uint32_t end = bc::bc_ende_of(st, memo.body);
        Result<uint8_t> j{STATUS_OK, 0};
        if (end != 0) j = bc_jit_rumpf(realm, f, memo.fast, end);
        if (!j.ok()) {
            r = {j.status, undef};
        } else if (j.value) {
            r = {STATUS_OK, f.result};
        } else {
            f.constants = realm->consts;  // a compilation may have made the vector anew
            r = run_loop(realm, f, false);
        }
    }
    c.depth--;
    int done = run_answer(realm, c, r, false, tw.value, undef, &out);
    if (done == 2) return {uint32_t(out), 1};
    *slot = out;
    return {STATUS_OK, 1};
}

}  // namespace

// A job's handler takes the loop's own call record (entry, parameter count, frame size) instead
// of the body tables, and its frame is set up as the loop sets up a callee's: with the JIT and the
// timing statistics off nothing past the register count is read, so the carried window is all
// that needs clearing and the try levels none (with the JIT on they are cleared, and the body is
// offered to it first). Any other case (forwarding or environment bodies) goes through
// bc_call_fast.
Result<uint8_t> bc_call_job(Realm* realm, BcState& st, uint64_t callee, uint64_t arg, uint64_t* slot) {
    const JsObj* fn = val::as_obj(callee);
    if (fn == nullptr || fn->cls != val::CLS_FUNCTION || (fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) ||
        val::full(fn)->node == 0 || zeit_stat_ist() || bc::c060_zeit_ist())
        return bc_call_fast(realm, st, callee, undef_word(realm), &arg, 1, slot);
    const uint32_t node = uint32_t(val::full(fn)->node);
    const bc::BcCallMemo* memo = bc::call_memo_find(st.call_memo, node);
    if (memo == nullptr) {
        const uint32_t body = ast::ast_d(*realm->ast, node);
        const uint32_t entry = bc::bc_fast_of(st, body);
        if (entry == 0) return bc_call_fast(realm, st, callee, undef_word(realm), &arg, 1, slot);
        bc::call_memo_put(st.call_memo,
                          bc::call_memo_make(node, entry, bc::bc_fastn_of(st, body), bc::bc_nregs_of(st, body), body,
                                             bc::bc_facts_of(st, body)));
        memo = bc::call_memo_find(st.call_memo, node);
    }
    if (memo->nparams & (bc::MEMO_ENV | bc::MEMO_FWD))
        return bc_call_fast(realm, st, callee, undef_word(realm), &arg, 1, slot);
    return enter_job(realm, st, fn, *memo, arg, slot);
}

bool bc_env_entry_ok(Realm* realm, const BcState& st, const JsObj* fn, bool construct) {
    return env_entry_ok(realm, st, fn, construct, true);
}

uint64_t bc_env_machen(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v, const uint64_t* args,
                       uint64_t argc, bool construct) {
    JsObj* fn = val::as_obj(callee);
    val::Env* env = nullptr;
    uint64_t out = 0;
    const int k = env_bauen(realm, *caller.bc, fn, this_v, args, argc, caller.undefined_value, construct, &env, &out);
    if (k == 0) return reinterpret_cast<uint64_t>(env);
    return k == 1 ? BC_ENV_WURF : BC_ENV_FEHLER;
}

uint64_t bc_felder_machen(Realm* realm, uint64_t callee, uint64_t this_v) {
    JsObj* fn = val::as_obj(callee);
    if (fields_copy_planned(fn, val::as_obj(this_v))) return val::full(fn)->slot_a;
    Result<uint8_t> fi = init_instance_fields(realm, fn, this_v);
    if (!fi.ok()) return BC_ENV_FEHLER;
    if (abrupt(realm)) return BC_ENV_WURF;
    return val::full(fn)->slot_a;
}

namespace {

Result<Args*> args_from(Realm* realm, const uint64_t* words, uint64_t n) {
    Result<Args*> v = args_new(realm);
    if (!v.ok()) return v;
    if (n > 1 && gc::vec_reserve(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < n; i++)
        if (gc::vec_push(v.value, words[i]) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// The arguments object of the run: made from the argument list once, or the general call's own
// binding when the run came through the environment entry.
Result<uint64_t> frame_arguments(Realm* realm, BcFrame& f) {
    if (f.in_args != nullptr) {
        if (f.args_obj != 0) return {STATUS_OK, f.args_obj};
        Result<Args*> list = args_from(realm, f.in_args, f.in_argc);
        if (!list.ok()) return {list.status, 0};
        Result<uint64_t> o = arguments_object(realm, f.callee, list.value);
        if (!o.ok()) return o;
        f.args_obj = o.value;
        return o;
    }
    Result<val::Key> k = val::key_for_name(realm, lex::ID_ARGUMENTS);
    if (!k.ok()) return {k.status, 0};
    for (val::Env* e = f.env; e != nullptr; e = e->parent) {
        const int64_t slot = val::env_lookup(e, k.value);
        if (slot >= 0) return {STATUS_OK, val::env_get_slot(e, uint64_t(slot))};
    }
    return {STATUS_OK, f.undefined_value};
}

}  // namespace

// x.apply(t, arguments): b holds x, b + 1 the apply read from it, b + 2 t. With the built-in
// apply and an arguments object nobody has seen, the run's own arguments go straight on.
BcRes bck_fwdapply(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t) {
    uint64_t* R = f.registers;
    const uint64_t target = R[b], method = R[b + 1], this_arg = R[b + 2];
    const JsObj* m = val::is_object(method) ? val::as_obj(method) : nullptr;
    if (m != nullptr && m->cls == val::CLS_NATIVE && val::full(m)->native_id == NATIVE_FUNCTION_APPLY &&
        f.in_args != nullptr && f.args_obj == 0 && val::is_callable(target)) {
        if (!jit_an() && !zeit_stat_ist() && !bc::c060_zeit_ist()) {
            uint64_t out = 0;
            const int done = invoke_fast(realm, f, target, this_arg, f.in_args, f.in_argc, &out);
            if (done == 2) return {uint32_t(out), 0};
            if (done == 1) {
                R[a] = out;
                return f.ctx->state != ST_NORMAL ? stop(f) : BC_GO;
            }
        }
        Result<Args*> list = args_from(realm, f.in_args, f.in_argc);
        if (!list.ok()) return {list.status, 0};
        return store(f, call_internal(realm, target, this_arg, list.value, 0), a);
    }
    Result<uint64_t> args_v = frame_arguments(realm, f);
    if (!args_v.ok()) return {args_v.status, 0};
    const uint64_t pair[2] = {this_arg, args_v.value};
    Result<Args*> list = args_from(realm, pair, 2);
    if (!list.ok()) return {list.status, 0};
    return store(f, call_internal(realm, method, target, list.value, 0), a);
}

}  // namespace interp
