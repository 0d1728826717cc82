// The loop's frames and the executor's entry points: the frame arena's collector hooks, the
// helpers that make a frame of a call or of a generator's step, the tree evaluator's entry and
// the set-up of a run, unwinding to try levels, the generator bodies and the unary operators of
// `un`.
#include "js/bytecode/interp_bc_exec_intern.h"

namespace interp {

// A form-2 site's read from inside a function or block, the way out to the global environment g
// proved by key bits alone: true with the binding's value in *out, else false (the probes decide).
__attribute__((noinline)) bool global_lex_past(val::Env* e, const val::Env* g, const uint32_t* w, uint64_t key,
                                               uint64_t* out) {
    if (global_past(e, bc_name_depth(w[7]), key) != g) return false;
    const int64_t s = global_lex_hit(g, w, key, val::BIND_INITIALISED);
    if (s < 0) return false;
    *out = val::env_get_slot(g, uint64_t(s));
    return true;
}

// A global write from inside a function or block (forms 1 and 2), the way out proved as for
// global_lex_past: true when done, else false. A store site's form-1 Prop is a writable data
// property while the version holds, a form-2 slot needs a binding both initialised and mutable.
__attribute__((noinline)) bool global_store_past(Realm* realm, val::Env* e, val::Env* g, const uint32_t* w, uint64_t key,
                                                 uint64_t v) {
    if (global_past(e, bc_name_depth(w[7]), key) != g) return false;
    if ((w[7] & 0xFF) == 1) {
        Prop* gp = global_prop_hit(realm, w);
        if (gp == nullptr) return false;
        val::prop_set_value(gp, v);
        return true;
    }
    const int64_t s = global_lex_hit(g, w, key, val::BIND_INITIALISED | val::BIND_MUTABLE);
    if (s < 0) return false;
    val::env_set_slot(g, uint64_t(s), v);
    return true;
}

// Decides what a stopped frame does next: 1 when a try level caught the throw (go on at f.pc),
// 0 when the run ends. Open iterators that the exit leaves are closed first.
Result<uint8_t> unwind(Realm* realm, BcFrame& f) {
    InterpCtx& c = *f.ctx;
    for (;;) {
        bool catchable = c.state == ST_THROW && f.try_depth > 0 && !c.stop;
        if (f.iter_depth != 0) {
            uint32_t st = bc_iter_close_above(realm, f, catchable ? f.try_depth : 0);
            if (st != STATUS_OK) return {st, 0};
            // Closing may turn a return into a throw that a level of this frame catches.
            if (!catchable && c.state == ST_THROW && f.try_depth > 0 && !c.stop) continue;
        }
        if (catchable) return {STATUS_OK, bc_fang(realm, f)};
        return {STATUS_OK, 0};
    }
}

// The instance fields and private methods of a base class's constructor given to its fresh
// instance o one by one: 0 done, 1 when that threw (*out undefined, the throw pending), 2 with
// the status in *out.
__attribute__((noinline, cold)) int fields_given(Realm* realm, const JsObj* fn, JsObj* o, uint64_t undef, uint64_t* out) {
    Result<uint8_t> fi = init_instance_fields(realm, const_cast<JsObj*>(fn), val::as_value(o));
    if (!fi.ok()) {
        *out = fi.status;
        return 2;
    }
    if (!abrupt(realm)) return 0;
    *out = undef;
    return 1;
}

namespace {

// Zeroes an arena's words past its frames in use. Frames left behind keep their registers there
// until a deeper call writes over them, and the stack scan would take those words as live: an
// outer loop's arena (a benchmark's driver) would keep what its earlier calls dropped for the
// whole run. The frame left last keeps the words its return reads once it is gone: the record's
// own behind its BcFrame, and a generator's frame all of it (a yield saves its registers from
// there, and the save may collect).
void arena_clear_dead(const Arena& ar) {
    ArenaChunk* ch = ar.cur != nullptr ? ar.cur : ar.first;
    if (ch == nullptr) return;
    char* from = reinterpret_cast<char*>(ch) + sizeof(ArenaChunk);
    if (ar.cur != nullptr) {
        from = ar.top + LOOP_FRAME_BYTES;
        auto* left = reinterpret_cast<LoopFrame*>(ar.top);
        if (ar.top + LOOP_FRAME_BYTES > ch->end) {
            from = ch->end;
        } else if (left->construct == FRAME_GEN) {
            from = ch->end;
        } else {
            std::memset(static_cast<void*>(&left->f), 0, sizeof left->f);
        }
    }
    while (ch != nullptr) {
        if (from < ch->end) std::memset(from, 0, static_cast<size_t>(ch->end - from));
        ch = ch->next;
        if (ch != nullptr) from = reinterpret_cast<char*>(ch) + sizeof(ArenaChunk);
    }
}

// Clears the running loops' arenas, and the realm's completion slot while nothing is pending: a
// return leaves its value there after the caller has taken it, and a general return is rare
// enough in a run that the slot can hold one value (a removed node, with all it still points at)
// for the rest of it. The arenas lie on the stack the collection runs on, between this frame and
// the stack's bottom, each outer one further up: a loop of a BcState ends before the loop it runs
// in (a BcState serves one stack at a time). Anything else ends the walk rather than have it
// write there.
void loops_clear_dead(void* p) {
    const BcState& st = *static_cast<const BcState*>(p);
    const uint64_t bottom = reinterpret_cast<uint64_t>(gc::stack_bottom());
    uint64_t below = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    for (const Arena* l = static_cast<const Arena*>(st.loops); l != nullptr; l = l->outer) {
        const uint64_t at = reinterpret_cast<uint64_t>(l);
        if (at <= below || at >= bottom) return;
        below = at;
        arena_clear_dead(*l);
        Realm* realm = l->realm;
        if (realm->ctx->state == ST_NORMAL) gc::set(realm, &realm->completion, val::realm_undefined(realm));
    }
}

}  // namespace

__attribute__((noinline, cold)) void loops_watch(BcState& st) {
    if (gc::before_mark(&loops_clear_dead, &st) == STATUS_OK) st.loops_clear = &loops_clear_dead;
}

// Zeroes the unused levels of f and of the frames of its loop's arena it was called from, once
// after each collection. A frame sets only the words it uses; the rest hold whatever was there
// when it was taken, often the registers of a frame that has returned, and the stack scan takes
// those words as references for as long as the frame lives (an outer driver's frame: the whole
// run). Zeroing the dead part of the arena before each collection cannot reach them.
__attribute__((noinline, cold)) void frames_clear_dead(BcFrame& f) {
    Arena* ar = static_cast<Arena*>(f.bc->loops);
    if (ar == nullptr || ar->frames_cleared == gc::heap.collections) return;
    ar->frames_cleared = gc::heap.collections;
    // The frames of the arena, innermost first: a frame is one of them when it lies in a chunk
    // in use (the walk so has the arena's frames as its bound).
    for (BcFrame* g = &f;; g = reinterpret_cast<LoopFrame*>(g)->caller) {
        const char* at = reinterpret_cast<const char*>(g);
        bool in_arena = false;
        for (const ArenaChunk* ch = ar->first; ch != nullptr && !in_arena; ch = ch->next) {
            in_arena = at >= reinterpret_cast<const char*>(ch) + sizeof(ArenaChunk) && at + LOOP_FRAME_BYTES <= ch->end;
            if (ch == ar->cur) break;
        }
        if (!in_arena) return;
        for (uint64_t i = g->try_depth; i < BC_TRY_LEVELS; i++) {
            g->try_insn[i] = 0;
            g->try_env[i] = nullptr;
        }
        for (uint64_t i = g->iter_depth; i < BC_ITER_LEVELS; i++) g->iters[i] = BcIterLevel{};
    }
}

// Whether one more chunk of `bytes` below low still leaves the native stack's reserve free.
__attribute__((noinline)) bool arena_room(InterpCtx& c, const char* low, uint64_t bytes) {
    if (c.stack_size == 0 && stapel_knapp_messen(c)) return false;
    const uint64_t pos = reinterpret_cast<uint64_t>(low) - bytes - 4096;
    if (c.stack_size == 0 || pos > c.stack_top) return true;
    return c.stack_top - pos + STACK_RESERVE < c.stack_size;
}

// The lazy function object a func instruction makes of node in env, as make_function makes it
// (infer: the name id an anonymous one takes + 1, or 0), from a free cell and the words its node's
// memo keeps: 0 when make_function must make it.
__attribute__((noinline)) uint64_t closure_quick(Realm* realm, BcState& st, uint32_t node, val::Env* env,
                                                 uint32_t infer) {
    if (node == 0 || *lazyfn_adr() == 0) return 0;
    bc::BcFnMemo& m = st.fn_memo[node % bc::FN_MEMO_SIZE];
    if (m.node != node || m.infer != infer) {
        FnVorlage v;
        if (!fn_vorlage(*realm->ast, node, infer != 0, infer - 1, &v) || v.flags > 0xFFFFFFFFu ||
            v.length > 0xFFFFFFFFu || v.name_plus1 > 0xFFFFFFFFu)
            return 0;
        m = bc::BcFnMemo{node, infer, uint32_t(v.flags), uint32_t(v.length), uint32_t(v.name_plus1)};
    }
    return val::as_value(val::lazy_fn_quick(realm, m.length, m.name_plus1, m.flags, node, env));
}

// The frame of a call from the loop of fn, whose memo says its body needs an environment of its
// own, when an earlier call laid that environment out without hoisted functions: the environment
// made straight from the arguments, the frame pushed as for a plain body (its this and mode the
// environment's). 1 with *out (its dst the caller's to set), 2 with a failure in *status, 0 when
// the planned path takes the call (nothing has changed then).
__attribute__((noinline)) int env_frame(Realm* realm, Arena& ar, BcState& st, BcFrame* F, const JsObj* fn,
                                        const bc::BcCallMemo& memo, uint64_t this_word, const uint64_t* args,
                                        uint32_t argn, LoopFrame** out, uint32_t* status) {
    InterpCtx& c = *F->ctx;
    if (c.depth >= c.depth_limit) return 0;
    const uint32_t ep = bc::bc_env_plan_of(st, memo.body);
    if (ep < bc::ENV_PLAN_AT) return 0;
    const uint32_t* pw = bc::bc_env_plan_words(st, ep);
    if (pw[0] & bc::ENV_PLAN_FUNCTIONS) return 0;
    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
    ArenaChunk* const cur0 = ar.cur;
    char* const top0 = ar.top;
    char* mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(nregs));
    if (mem == nullptr) return 0;
    if (!step_inline(c)) {
        // The budget's slow step is the planned path's.
        ar.cur = cur0;
        ar.top = top0;
        return 0;
    }
    // The memo's words before the allocation, which may collect and so clear it.
    const uint32_t start = memo.fast;
    const uint64_t undef = F->undefined_value;
    const bool arrow = (fn->flags & val::FN_ARROW) != 0;
    static_assert(bc::ENV_PLAN_SLOT == 4, "env_new_call_laid reads four words a slot");
    val::Env* const parent = reinterpret_cast<val::Env*>(val::full(fn)->slot_a);
    const uint64_t bits = uint64_t(pw[1]) | (uint64_t(pw[2]) << 32);
    val::Env* env = val::env_new_call_quick(realm, parent, arrow ? undef : this_word, const_cast<JsObj*>(fn), arrow ? 0 : 1,
                                            pw[0] & 0xFF, pw + bc::ENV_PLAN_HEAD, args, argn, bits);
    if (env == nullptr) {
        Result<val::Env*> e = val::env_new_call_laid(realm, parent, arrow ? undef : this_word, const_cast<JsObj*>(fn),
                                                     arrow ? 0 : 1, pw[0] & 0xFF, pw + bc::ENV_PLAN_HEAD, args, argn, bits);
        if (!e.ok()) {
            *status = e.status;
            return 2;
        }
        env = e.value;
    }
    c.depth++;
    c.call_count++;
    LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
    lf->chunk = ar.cur;
    uint64_t* regs = loop_regs(lf);
    fill_undef(regs, nregs, undef);
    BcFrame& nf = lf->f;
    nf.registers = regs;
    nf.bc = F->bc;
    nf.ctx = F->ctx;
    nf.env = env;
    nf.this_value = 0;
    nf.mode = 0;
    nf.strict = (fn->flags & val::FN_STRICT) ? 1 : 0;
    nf.pc = start;
    nf.result = undef;
    nf.constants = realm->consts;
    nf.undefined_value = undef;
    nf.true_value = F->true_value;
    nf.false_value = F->false_value;
    nf.global_env = F->global_env;
    nf.try_depth = 0;
    nf.iter_depth = 0;
    nf.in_args = nullptr;
    lf->caller = F;
    lf->this_word = this_word;
    lf->construct = 0;
    if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
    *out = lf;
    return 1;
}

namespace {

// The saved run of a generator body (with the generator bodies below): its register count when
// it stopped at a yield and can resume in the loop, else 0; and its save and restore.
uint64_t gen_loop_regs(const gc::GcVec* save);
// The same of a run not started yet, with its entry.
uint64_t gen_fresh_regs(const gc::GcVec* save, uint64_t* entry);
[[gnu::always_inline]] inline uint32_t gen_save(gc::GcVec* sv, const BcFrame& f, uint64_t n);

}  // namespace

// For a generator's next called in the loop: the register count of the saved run when the
// receiver is suspended at a yield of a bytecode body and can resume as a frame of the loop (its
// state and save then in *gs and *save), else 0. Out of line, so that the loop's code stays as it is.
__attribute__((noinline)) uint64_t gen_next_regs(uint64_t this_word, val::GenState** gs, gc::GcVec** save) {
    val::GenState* s = gen::gen_bc_ready(this_word);
    if (s == nullptr) return 0;
    *gs = s;
    *save = gen::gen_bc_save(s);
    return gen_loop_regs(*save);
}

// The end of a generator's frame lf in the loop, already popped (its words stay as they were
// until the next frame is taken): at a yield of value (saved and suspended, done 0) or by a
// return of value (completed, done 1); the caller's register takes the result object. A status
// when the save or the result cannot be had.
__attribute__((noinline)) uint32_t gen_frame_end(Realm* realm, const LoopFrame* lf, uint64_t value, uint8_t done) {
    val::GenState* gs = gen_of(lf);
    if (done) {
        gen::gen_bc_done(gs);
    } else {
        gc::GcVec* save = gen::gen_bc_save(gs);
        const uint32_t ss = gen_save(save, lf->f, gc::vec_len(save) - GS_REGS_WORDS);
        if (ss != STATUS_OK) {
            gen::gen_bc_done(gs);
            return ss;
        }
        gen::gen_bc_yielded(gs, value);
    }
    if (lf->body != 0) {
        // A for-of's step (see gen_step_exit for its end): the value itself, with no result.
        if (!done) lf->caller->registers[lf->dst] = value;
        return STATUS_OK;
    }
    Result<uint64_t> res = gen::iter_result(realm, value, done);
    if (!res.ok()) return res.status;
    lf->caller->registers[lf->dst] = res.value;
    return STATUS_OK;
}

__attribute__((noinline)) LoopFrame* gen_step_frame(Realm* realm, BcState& st, Arena& ar, BcFrame* F, uint32_t w,
                                                    uint64_t pc) {
    const uint32_t sreg = bc::bc_b(w);
    const uint64_t sw = F->registers[sreg + 1];
    const uint64_t level = (sw & 0xFFFF) >> 2;
    InterpCtx& c = *F->ctx;
    if ((sw & (BCI_ITER | BCI_ITER_DONE)) != BCI_ITER || level >= F->iter_depth || F->iters[level].reg != sreg ||
        c.depth >= c.depth_limit)
        return nullptr;
    BcIterLevel& lv = F->iters[level];
    const JsObj* nf = val::as_obj(lv.rec.next);
    if (lv.rec.kind != ITER_PROTOCOL || lv.rec.done || nf == nullptr || nf->cls != val::CLS_NATIVE ||
        val::full(nf)->native_id != NATIVE_GEN_NEXT)
        return nullptr;
    val::GenState* gs = gen::gen_bc_ready(lv.rec.iterator);
    const bool fresh = gs == nullptr;
    if (fresh && (gs = gen::gen_bc_fresh(lv.rec.iterator)) == nullptr) return nullptr;
    gc::GcVec* save = gen::gen_bc_save(gs);
    uint64_t entry = 0;
    const uint64_t n = fresh ? gen_fresh_regs(save, &entry) : gen_loop_regs(save);
    if (n == 0) return nullptr;
    char* mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(n));
    if (mem == nullptr) return GEN_STEP_ROOM;
    const uint32_t* code = st.code.ptr;
    if (lv.hi == 0) {
        lv.lo = uint32_t(pc);
        lv.hi = code[pc + 1];
    }
    F->pc = pc + 2;
    LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
    if (fresh) {
        // The first step: the body from its entry in the state's environment, as bc_gen_run
        // starts it.
        gen_frame_fill(realm, st, lf, F, gs, save, 0, nf, F->undefined_value, bc::bc_a(w), ar.cur);
        BcFrame& g = lf->f;
        fill_undef(g.registers, n, F->undefined_value);
        g.env = gs->env;
        g.strict = uint8_t(is_strict_env(realm, gs->env));
        g.pc = entry;
        g.try_depth = 0;
        g.iter_depth = 0;
    } else {
        gen_frame_fill(realm, st, lf, F, gs, save, n, nf, F->undefined_value, bc::bc_a(w), ar.cur);
    }
    lf->body = uint32_t(pc);
    return lf;
}

// Whether generator steps may run as frames of a loop that is not direct (the JIT is on): not
// while the timing statistics count time by body.
__attribute__((noinline)) bool gen_steps_here() { return !zeit_stat_ist() && !bc::c060_zeit_ist(); }

// Plain vector stores: a string instruction's start-up costs more than the 1,024 bytes themselves,
// and a run starts at every call.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
__attribute__((noinline)) void regs_leer(uint64_t* regs) {
    typedef uint64_t Quad __attribute__((vector_size(32), aligned(8)));
    Quad* q = reinterpret_cast<Quad*>(regs);
    const Quad zero = {0, 0, 0, 0};
    for (uint32_t i = 0; i < bc::REG_FILE / 4; i++) q[i] = zero;
}

void ctx_set_bc(Realm* realm, BcState* st) { realm->ctx->bc = st; }
uint8_t ctx_bc_on(Realm* realm) { return realm->ctx->bc_on; }
void ctx_set_bc_on(Realm* realm, uint8_t on) { realm->ctx->bc_on = on; }

// A run of a body from start; a forwarding entry's run has its whole argument list (fwd_args),
// every other run null.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
Result<uint64_t> exec_run(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                          uint32_t nregs, uint64_t this_v, uint64_t mode, uint32_t end, const uint64_t* fwd_args,
                          uint64_t fwd_argc, JsObj* fwd_callee, const BcFrame* tries) {
    InterpCtx& c = *realm->ctx;
    alignas(32) uint64_t regs[bc::REG_FILE];
    const uint64_t undef = undef_word(realm);
    const uint64_t n = nregs < bc::REG_FILE ? nregs : bc::REG_FILE;
    for (uint64_t i = 0; i < n; i++) regs[i] = undef;  // n is small: a few stores
    // Compiled code never reads past its register count, and the stack scan takes any word, so
    // only the window that a continuation from generated code carries over is cleared: clearing
    // all 128 cost more than a short call's whole run.
    for (uint64_t i = n; i < REGS_CARRIED; i++) regs[i] = 0;
    if (args != nullptr) {
        const uint64_t m = argc < bc::REG_FILE ? argc : bc::REG_FILE;
        for (uint64_t i = 0; i < m; i++) regs[i] = args[i];
    }
    BcFrame f;
    f.registers = regs;
    f.bc = static_cast<BcState*>(c.bc);
    f.ctx = &c;
    f.env = env;
    f.this_value = this_v;
    f.mode = mode;
    bc_frame_strict(f, (mode & BCM_FIXED) ? ((mode & BCM_STRICT) ? 1 : 0) : uint8_t(is_strict_env(realm, env)));
    f.pc = start;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = val::realm_bool(realm, 1);
    f.false_value = val::realm_bool(realm, 0);
    f.global_env = realm->global_env;
    f.try_depth = 0;
    for (uint32_t i = 0; i < BC_TRY_LEVELS; i++) {
        f.try_insn[i] = 0;
        f.try_env[i] = nullptr;
    }
    if (tries != nullptr && tries->try_depth <= BC_TRY_LEVELS) {
        f.try_depth = tries->try_depth;
        for (uint64_t i = 0; i < tries->try_depth; i++) {
            f.try_insn[i] = tries->try_insn[i];
            f.try_env[i] = tries->try_env[i];
        }
    }
    f.iter_depth = 0;
    f.in_args = fwd_args;
    if (fwd_args != nullptr) {
        f.in_argc = fwd_argc;
        f.callee = fwd_callee;
        f.args_obj = 0;
    }
    bc::ic_maybe_flush(*f.bc, gc::heap.collections);
    if (end != 0 && jit_an()) {
        Result<uint8_t> j = bc_jit_rumpf(realm, f, start, end);
        if (!j.ok()) return {j.status, undef};
        if (j.value) return {STATUS_OK, f.result};
    }
    // The constant vector may have been made by the compilation that preceded this run.
    f.constants = realm->consts;
    return run_loop(realm, f, !jit_an() && !zeit_stat_ist() && !bc::c060_zeit_ist());
}

Result<uint64_t> bc_exec_n(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                           uint32_t nregs, uint64_t this_v, uint64_t mode, uint32_t end, const BcFrame* tries) {
    return exec_run(realm, start, args, argc, env, nregs, this_v, mode, end, nullptr, 0, nullptr, tries);
}

Result<uint64_t> bc_exec_fwd(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                             uint32_t nregs, uint64_t this_v, uint64_t mode, const uint64_t* fwd_args,
                             uint64_t fwd_argc, JsObj* fwd_callee, const BcFrame* tries) {
    return exec_run(realm, start, args, argc, env, nregs, this_v, mode, 0, fwd_args, fwd_argc, fwd_callee, tries);
}

Result<uint8_t> bc_unwind(Realm* realm, BcFrame& f) { return unwind(realm, f); }

Result<uint64_t> bc_run(Realm* realm, uint32_t entry, uint32_t nregs, val::Env* env) {
    return bc_exec_n(realm, entry, nullptr, 0, env, nregs, 0, 0, 0);
}

Result<uint64_t> bc_exec(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env) {
    return bc_exec_n(realm, start, args, argc, env, bc::REG_FILE, 0, 0, 0);
}

Result<uint8_t> bc_try_run(Realm* realm, uint32_t body, uint32_t start, uint32_t count, val::Env* env,
                           uint8_t program, uint32_t fn_node, uint64_t* slot) {
    InterpCtx& c = *realm->ctx;
    if (!c.bc_on || c.bc == nullptr) return {STATUS_OK, 0};
    BcState& st = *static_cast<BcState*>(c.bc);
    uint32_t entry = bc::bc_entry_of(st, body);
    if (entry == bc::ENTRY_REFUSED) return {STATUS_OK, 0};
    if (entry == bc::ENTRY_NONE) {
        parse_tick_arm(realm);
        uint8_t strict = uint8_t(is_strict_env(realm, env));
        Result<uint32_t> e = bc::bc_compile_body(realm, st, *realm->ast, body, start, count, strict, program, fn_node);
        parse_tick_disarm();
        if (!e.ok()) return {e.status, 0};
        entry = e.value;
        if (entry == bc::ENTRY_REFUSED || entry == bc::ENTRY_NONE) return {STATUS_OK, 0};
    }
    // A function body entered through the general call is offered to the JIT too.
    const uint32_t end = (fn_node != 0 && !program && jit_an()) ? bc::bc_ende_of(st, body) : 0;
    Result<uint64_t> r = bc_exec_n(realm, entry, nullptr, 0, env, bc::bc_nregs_of(st, body), 0, 0, end);
    if (!r.ok()) return {r.status, 0};
    *slot = r.value;  // the caller's slot lives on its native stack, which the collector scans
    return {STATUS_OK, 1};
}

// ---- Generator bodies

namespace {

// Words of a saved generator run (bc_gen_save_new); plain words are kept as small integers.
constexpr uint64_t GS_PC = 0;       // the yield's instruction; 0 before the first run
constexpr uint64_t GS_ENTRY = 1;    // the body's entry
constexpr uint64_t GS_ENV = 2;
constexpr uint64_t GS_DEPTHS = 3;   // try depth | iteration depth << 8 | strict << 16
constexpr uint64_t GS_LEVELS = 4;   // a vector of the try and iteration levels, made at the first
                                    // yield inside a try or a for-of; null until then
constexpr uint64_t GS_REGS = 5;
// The levels vector: BC_TRY_LEVELS instruction indices, their environments, then the iteration
// levels of LV_ITER_WORDS words each.
constexpr uint64_t LV_TRY_ENV = BC_TRY_LEVELS;
constexpr uint64_t LV_ITERS = 2 * BC_TRY_LEVELS;
constexpr uint64_t LV_ITER_WORDS = 8;
constexpr uint64_t LV_WORDS = LV_ITERS + BC_ITER_LEVELS * LV_ITER_WORDS;

inline uint64_t gs_int(uint64_t w) { return uint64_t(val::smi_int(w)); }

// The run's levels and registers into the vector, through the write barrier. Only the levels in
// use are stored: those past the depths are never read back.
[[gnu::always_inline]] inline uint32_t gen_save(gc::GcVec* sv, const BcFrame& f, uint64_t n) {
    if (f.try_depth != 0 || f.iter_depth != 0) {
        gc::GcVec* lv = reinterpret_cast<gc::GcVec*>(gc::vec_get(sv, GS_LEVELS));
        if (lv == nullptr) {
            Result<gc::GcVec*> m = gc::vec_new(gc::VEC_REFS);
            if (!m.ok()) return m.status;
            if (gc::vec_push_n(m.value, 0, LV_WORDS) != STATUS_OK) return STATUS_NO_MEMORY;
            lv = m.value;
            gc::vec_set(sv, GS_LEVELS, reinterpret_cast<uint64_t>(lv));
        }
        uint64_t w[LV_WORDS];
        for (uint64_t i = 0; i < f.try_depth; i++) {
            w[i] = val::smi_new(f.try_insn[i]);
            w[LV_TRY_ENV + i] = reinterpret_cast<uint64_t>(f.try_env[i]);
        }
        for (uint64_t i = 0; i < f.iter_depth; i++) {
            const BcIterLevel& l = f.iters[i];
            uint64_t* x = w + LV_ITERS + i * LV_ITER_WORDS;
            x[0] = l.rec.iterator;
            x[1] = l.rec.next;
            x[2] = val::smi_new(int64_t(l.rec.index));
            x[3] = val::smi_new(int64_t(l.rec.kind | uint64_t(l.rec.done) << 8));
            x[4] = val::smi_new(l.reg);
            x[5] = val::smi_new(l.lo);
            x[6] = val::smi_new(l.hi);
            x[7] = val::smi_new(l.try_at);
        }
        uint64_t* d = lv->data + lv->head;
        gc::set_run(lv->data, d, w, f.try_depth);
        gc::set_run(lv->data, d + LV_TRY_ENV, w + LV_TRY_ENV, f.try_depth);
        gc::set_run(lv->data, d + LV_ITERS, w + LV_ITERS, f.iter_depth * LV_ITER_WORDS);
    }
    uint64_t* d = sv->data + sv->head;
    const uint64_t head[3] = {val::smi_new(int64_t(f.pc)), reinterpret_cast<uint64_t>(f.env),
                              val::smi_new(int64_t(f.try_depth | f.iter_depth << 8 | uint64_t(f.strict) << 16))};
    gc::set(sv->data, &d[GS_PC], head[0]);
    gc::set_run(sv->data, d + GS_ENV, head + 1, 2);
    if (gc::heap.marking != 0) {
        gc::set_run(sv->data, d + GS_REGS, f.registers, n);
        return STATUS_OK;
    }
    // No collection under way: the registers go over as set_run would copy them, four at a time,
    // a remainder as the last four again (the two buffers are apart, so the overlap rewrites
    // words with themselves).
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        RegQuad q;
        __builtin_memcpy(&q, f.registers + i, sizeof q);
        __builtin_memcpy(d + GS_REGS + i, &q, sizeof q);
    }
    if (i < n && n >= 4) {
        RegQuad q;
        __builtin_memcpy(&q, f.registers + n - 4, sizeof q);
        __builtin_memcpy(d + GS_REGS + n - 4, &q, sizeof q);
    } else {
        for (; i < n; i++) d[GS_REGS + i] = f.registers[i];
    }
    gc::heap.barrier_count += n;
    return STATUS_OK;
}

}  // namespace

// Heap words into the native stack need no barrier: copied four at a time, then the rest. A
// string move (what a block copy of this size compiles to) costs more to start than the copy.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void gen_restore(const gc::GcVec* sv, BcFrame& f, uint64_t n) {
    const uint64_t* d = sv->data + sv->head;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        RegQuad q;
        __builtin_memcpy(&q, d + GS_REGS + i, sizeof q);
        __builtin_memcpy(f.registers + i, &q, sizeof q);
    }
    // A remainder as the last four again, as gen_save writes it.
    if (i < n && n >= 4) {
        RegQuad q;
        __builtin_memcpy(&q, d + GS_REGS + n - 4, sizeof q);
        __builtin_memcpy(f.registers + n - 4, &q, sizeof q);
    } else {
        for (; i < n; i++) f.registers[i] = d[GS_REGS + i];
    }
    f.pc = gs_int(d[GS_PC]);
    f.env = reinterpret_cast<val::Env*>(d[GS_ENV]);
    const uint64_t depths = gs_int(d[GS_DEPTHS]);
    f.try_depth = depths & 0xFF;
    f.iter_depth = (depths >> 8) & 0xFF;
    bc_frame_strict(f, uint8_t((depths >> 16) & 1));
    const gc::GcVec* lv = reinterpret_cast<const gc::GcVec*>(d[GS_LEVELS]);
    if (lv == nullptr || gc::vec_len(lv) < LV_WORDS) {
        f.try_depth = 0;
        f.iter_depth = 0;
        return;
    }
    const uint64_t* v = lv->data + lv->head;
    for (uint64_t i = 0; i < f.try_depth; i++) {
        f.try_insn[i] = uint32_t(gs_int(v[i]));
        f.try_env[i] = reinterpret_cast<val::Env*>(v[LV_TRY_ENV + i]);
    }
    for (uint64_t i = 0; i < f.iter_depth; i++) {
        BcIterLevel& l = f.iters[i];
        const uint64_t* x = v + LV_ITERS + i * LV_ITER_WORDS;
        l.rec.iterator = x[0];
        l.rec.next = x[1];
        l.rec.index = gs_int(x[2]);
        const uint64_t kd = gs_int(x[3]);
        l.rec.kind = uint8_t(kd & 0xFF);
        l.rec.done = uint8_t(kd >> 8);
        l.reg = uint32_t(gs_int(x[4]));
        l.lo = uint32_t(gs_int(x[5]));
        l.hi = uint32_t(gs_int(x[6]));
        l.try_at = uint32_t(gs_int(x[7]));
    }
}

namespace {

static_assert(GS_REGS_WORDS == GS_REGS, "the loop's count of a saved run's head words");

uint64_t gen_loop_regs(const gc::GcVec* save) {
    const uint64_t len = gc::vec_len(save);
    if (len <= GS_REGS || len - GS_REGS > bc::REG_FILE) return 0;
    const uint64_t pcw = save->data[save->head + GS_PC];
    if (pcw == 0 || gs_int(pcw) == 0) return 0;
    return len - GS_REGS;
}

uint64_t gen_fresh_regs(const gc::GcVec* save, uint64_t* entry) {
    const uint64_t len = gc::vec_len(save);
    if (len <= GS_REGS || len - GS_REGS > bc::REG_FILE) return 0;
    const uint64_t* d = save->data + save->head;
    if (d[GS_PC] != 0 && gs_int(d[GS_PC]) != 0) return 0;
    *entry = gs_int(d[GS_ENTRY]);
    return *entry != 0 ? len - GS_REGS : 0;
}

}  // namespace

Result<gc::GcVec*> bc_gen_save_new(Realm*, uint32_t entry, uint32_t nregs) {
    const uint64_t n = nregs < bc::REG_FILE ? nregs : bc::REG_FILE;
    Result<gc::GcVec*> v = gc::vec_new_cap(gc::VEC_REFS, GS_REGS + n);
    if (!v.ok()) return v;
    // The words straight into the fresh storage (room for all of them, held by nothing else):
    // a generator is made at every call, and most run only a few steps. Zeros and small
    // integers are no references, so no store needs the barrier.
    gc::GcVec* sv = v.value;
    if (sv->data == nullptr || sv->head + GS_REGS + n > sv->cap) return {STATUS_NO_MEMORY, nullptr};
    uint64_t* d = sv->data + sv->head;
    for (uint64_t i = 0; i < GS_REGS + n; i++) d[i] = 0;
    d[GS_ENTRY] = val::smi_new(entry);
    sv->len = uint32_t(GS_REGS + n);
    return v;
}

const val::Prop* bc_own_proto_prop(Realm* realm, const JsObj* fn, uint32_t body, val::Key key) {
    BcState* st = static_cast<BcState*>(realm->ctx->bc);
    if (st == nullptr) return val::obj_get_own(const_cast<JsObj*>(fn), key);
    const uint32_t hint = bc::bc_proto_slot_of(*st, body);
    const Prop* p = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, key) : nullptr;
    if (p != nullptr) return p;
    p = val::obj_get_own(const_cast<JsObj*>(fn), key);
    const int64_t at = val::obj_slot_of_key(fn, key);
    if (at >= 0 && at < 0xFFFF) bc::bc_note_proto_slot(*st, body, uint32_t(at) + 1);
    return p;
}

Result<gc::GcVec*> bc_gen_prepare(Realm* realm, uint32_t fn_node, uint32_t body, val::Env* env) {
    InterpCtx& c = *realm->ctx;
    if (!c.bc_on || c.bc == nullptr) return {STATUS_OK, nullptr};
    BcState& st = *static_cast<BcState*>(c.bc);
    uint32_t entry = bc::bc_entry_of(st, body);
    if (entry == bc::ENTRY_REFUSED) return {STATUS_OK, nullptr};
    if (entry == bc::ENTRY_NONE) {
        const AstStore& ast = *realm->ast;
        parse_tick_arm(realm);
        const uint8_t strict = uint8_t(is_strict_env(realm, env));
        Result<uint32_t> e = bc::bc_compile_body(realm, st, *realm->ast, body, ast::ast_a(ast, body),
                                                 ast::ast_b(ast, body), strict, 0, fn_node);
        parse_tick_disarm();
        if (!e.ok()) return {e.status, nullptr};
        entry = e.value;
        if (entry == bc::ENTRY_REFUSED || entry == bc::ENTRY_NONE) return {STATUS_OK, nullptr};
    }
    return bc_gen_save_new(realm, entry, bc::bc_nregs_of(st, body));
}

Result<uint8_t> bc_gen_run(Realm* realm, gc::GcVec* save, val::Env* env, uint64_t sent, uint64_t resume_mode,
                           uint64_t* yielded) {
    InterpCtx& c = *realm->ctx;
    const uint64_t undef = undef_word(realm);
    *yielded = undef;
    const uint64_t len = gc::vec_len(save);
    if (len < GS_REGS || len - GS_REGS > bc::REG_FILE || c.bc == nullptr) return {STATUS_NO_MEMORY, 0};
    const uint64_t n = len - GS_REGS;
    const uint64_t* d = save->data + save->head;
    // The window a continuation from generated code carries over starts cleared, as in exec_run;
    // a fixed count of vector stores.
    alignas(32) uint64_t regs[bc::REG_FILE];
    RegQuad* q = reinterpret_cast<RegQuad*>(regs);
    const RegQuad zero = {0, 0, 0, 0};
    for (uint64_t i = 0; i < REGS_CARRIED / 4; i++) q[i] = zero;
    BcFrame f;
    f.registers = regs;
    f.bc = static_cast<BcState*>(c.bc);
    f.ctx = &c;
    f.this_value = 0;
    f.mode = BCM_GEN;
    f.result = undef;
    f.constants = realm->consts;
    f.undefined_value = undef;
    f.true_value = val::realm_bool(realm, 1);
    f.false_value = val::realm_bool(realm, 0);
    f.global_env = realm->global_env;
    f.in_args = nullptr;
    const bool started = d[GS_PC] != 0 && gs_int(d[GS_PC]) != 0;
    if (!started) {
        for (uint64_t i = 0; i < n; i++) regs[i] = undef;
        f.env = env;
        bc_frame_strict(f, uint8_t(is_strict_env(realm, env)));
        f.pc = gs_int(d[GS_ENTRY]);
        f.try_depth = 0;
        f.iter_depth = 0;
    } else {
        gen_restore(save, f, n);
    }
    if (f.bc->ic_epoch != gc::heap.collections) bc::ic_maybe_flush(*f.bc, gc::heap.collections);
    const bool direct = !jit_an() && !zeit_stat_ist() && !bc::c060_zeit_ist();
    if (started) {
        const uint32_t* code = f.bc->code.ptr;
        const uint64_t at = f.pc;
        if (resume_mode == 1) {
            // The throw is raised at the yield: a try level of the body may catch it.
            throw_value(realm, sent);
            Result<uint8_t> u = unwind(realm, f);
            if (!u.ok()) return {u.status, 0};
            if (!u.value) return {STATUS_OK, 0};
        } else {
            f.registers[bc::bc_a(code[at])] = sent;
            f.pc = resume_mode == 2 ? at + 2 : code[at + 1];
        }
    }
    Result<uint64_t> r = run_loop(realm, f, direct);
    if (!r.ok()) return {r.status, 0};
    if (!(f.mode & BCM_YIELDED)) return {STATUS_OK, 0};
    *yielded = f.result;
    const uint32_t st = gen_save(save, f, n);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, 1};
}

Result<uint64_t> bc_unary(Realm* realm, uint32_t op, uint64_t v) {
    const uint64_t undef = undef_word(realm);
    const BigIntOps* bi = realm->ctx->bigint;
    // - and ~ take ToNumeric of an object first, so a BigInt wrapper negates as a BigInt.
    if ((op == bc::UN_MINUS || op == bc::UN_BITNOT) && val::is_object(v)) {
        Result<uint64_t> n = to_numeric(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        v = n.value;
    }
    switch (op) {
    case bc::UN_MINUS: {
        if (val::is_bigint(v)) {
            if (bi == nullptr) return bigint_missing(realm);
            return bi->bi_neg(realm, v);
        }
        if (val::is_smi(v) && v != 1 && val::smi_int(v) != val::SMI_MIN) return {STATUS_OK, val::smi_new(-val::smi_int(v))};
        Result<uint64_t> n = to_number(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        return val::realm_num(realm, -std::bit_cast<double>(n.value));
    }
    case bc::UN_PLUS: {
        if (val::is_bigint(v)) return bigint_mix_error(realm);
        if (val::is_smi(v)) return {STATUS_OK, v};
        Result<uint64_t> n = to_number(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        return val::realm_num(realm, std::bit_cast<double>(n.value));
    }
    case bc::UN_NOT:
        return {STATUS_OK, val::realm_bool(realm, to_boolean(realm, v) ? 0 : 1)};
    case bc::UN_BITNOT: {
        if (val::is_bigint(v)) {
            if (bi == nullptr) return bigint_missing(realm);
            return bi->bi_not(realm, v);
        }
        Result<int32_t> n = to_int32(realm, v);
        if (!n.ok()) return {n.status, undef};
        if (abrupt(realm)) return {STATUS_OK, undef};
        return {STATUS_OK, val::smi_new(int64_t(~n.value))};
    }
    case bc::UN_TYPEOF:
        return js_typeof(realm, v);
    default:
        return {STATUS_OK, undef};
    }
}

}  // namespace interp
