// The bytecode executor's main loop: the inline paths of the hot opcodes, the frames of the calls
// it runs itself and the for-of steps of generators. The direct calls between compiled bodies are
// in interp_bc_exec_call.cpp; the loop's frames, the entry points, unwinding to try levels, the
// generator bodies and the unary operators of `un` in interp_bc_exec_frame.cpp.
#include "js/bytecode/interp_bc_exec_intern.h"

namespace interp {

namespace {

// Whether the loop from head to its backward jump at edge holds a yield: the JIT refuses such a
// loop for good, so a generator body's backward jump need not offer it (the offer cost more than
// the loop's own step).
// The last such jump is kept in st.kept_edge: a generator resumed by a run of its own per step
// would scan its loop at every step (a stale word only offers a loop less).
__attribute__((noinline)) bool loop_yields(BcState& st, uint64_t head, uint64_t edge) {
    const uint32_t* code = st.code.ptr;
    for (uint64_t i = head; i < edge; i += 2)
        if ((code[i] & 0xFF) == bc::OP_YIELD) {
            st.kept_edge = edge;
            return true;
        }
    return false;
}

}  // namespace

// The handlers' macros, read by run_loop alone and undefined at its end.
#include "js/bytecode/interp_bc_exec_loop.h"

// Each handler keeps its own indirect jump: merging the dispatch tails (cross-jumping) or
// hoisting their loads (global common subexpressions) would leave a few shared jumps that
// predict no better than a switch.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
Result<uint64_t> run_loop(Realm* realm, BcFrame& base, bool direct) {
    BcFrame* F = &base;
    uint64_t* R = F->registers;
    InterpCtx& c = *F->ctx;
    Arena ar;
    if (F->bc->loops_clear == nullptr) [[unlikely]]
        loops_watch(*F->bc);
    const LoopLink link(*F->bc, ar, realm);
    // The call the loop is entering (set before the jump to push_frame).
    CallPlan plan;
    uint32_t call_dst = 0, call_body = 0;
    // The callee, this and arguments of the call or callt being decided (set before call_common).
    const JsObj* call_fn = nullptr;
    uint64_t call_this = 0;
    const uint64_t* call_args = nullptr;
    uint32_t call_argn = 0;
    uint8_t call_ctor = 0;
    uint64_t call_out = 0, ret_value = 0;
    // The head of the for-of loop that stepped a generator as a frame of the loop last (or one of
    // the odd words below, which no instruction's position matches): when the JIT is on, its
    // backward jump steps here rather than offer the loop (a stale head only offers less).
    uint64_t gen_head = GEN_HEAD_UNASKED;
    BcState& st = *F->bc;
    const uint32_t* code = st.code.ptr;
    uint64_t pc = F->pc;
    // The key of "length" once the realm has made it (else no key word matches).
    const uint64_t length_key = gc::vec_get(realm->name_keys, lex::ID_LENGTH) - 1;
    // The constants as the loop reads them; a handler may grow the vector (a nested compilation)
    // and so reloads them.
    const uint64_t* kdata = nullptr;
    uint64_t klen = 0;
    LOAD_CONSTANTS();
    // The operand fields are read from the instruction word where used: kept in variables of
    // their own they were stored on every dispatch, the loop having no registers to spare.
    uint32_t w = 0, dst = 0;
    BcRes r{};
    // Threaded dispatch: every inline path ends in its own indirect jump, which predicts far
    // better than one shared switch. The table is filled once; opcodes without an inline path
    // (and every number above 58) go to the cold path.
    static void* labels[256];
    if (labels[0] == nullptr) {
        for (void*& l : labels) l = &&L_cold;
        labels[bc::OP_LDSLOT] = &&L_OP_LDSLOT;
        labels[bc::OP_MOV] = &&L_OP_MOV;
        labels[bc::OP_LDK] = &&L_OP_LDK;
        labels[bc::OP_JF] = &&L_OP_JF;
        labels[bc::OP_BIN] = &&L_OP_BIN;
        labels[bc::OP_GETP] = &&L_OP_GETP;
        labels[bc::OP_LDNAME] = &&L_OP_LDNAME;
        labels[bc::OP_JMP] = &&L_OP_JMP;
        labels[bc::OP_ADD] = &&L_OP_ADD;
        labels[bc::OP_LT] = &&L_OP_LT;
        labels[bc::OP_LDUNDEF] = &&L_OP_LDUNDEF;
        labels[bc::OP_STSLOT] = &&L_OP_STSLOT;
        labels[bc::OP_TOPRIM] = &&L_OP_TOPRIM;
        labels[bc::OP_RET] = &&L_OP_RET;
        labels[bc::OP_CALL] = &&L_OP_CALL;
        labels[bc::OP_CALLT] = &&L_OP_CALLT;
        labels[bc::OP_NEW] = &&L_OP_NEW;
        labels[bc::OP_RETU] = &&L_OP_RETU;
        labels[bc::OP_FWDAPPLY] = &&L_OP_FWDAPPLY;
        labels[bc::OP_UN] = &&L_OP_UN;
        labels[bc::OP_GETI] = &&L_OP_GETI;
        labels[bc::OP_STNAME] = &&L_OP_STNAME;
        labels[bc::OP_SUB] = &&L_OP_SUB;
        labels[bc::OP_ESCX] = &&L_OP_ESCX;
        labels[bc::OP_INCR] = &&L_OP_INCR;
        labels[bc::OP_DECR] = &&L_OP_DECR;
        labels[bc::OP_SETP] = &&L_OP_SETP;
        labels[bc::OP_MUL] = &&L_OP_MUL;
        labels[bc::OP_JT] = &&L_OP_JT;
        labels[bc::OP_LDTHIS] = &&L_OP_LDTHIS;
        labels[bc::OP_SETI] = &&L_OP_SETI;
        labels[bc::OP_LE] = &&L_OP_LE;
        labels[bc::OP_GT] = &&L_OP_GT;
        labels[bc::OP_GE] = &&L_OP_GE;
        labels[bc::OP_HALT] = &&L_OP_HALT;
        labels[bc::OP_RESV] = &&L_OP_RESV;
        labels[bc::OP_YIELD] = &&L_OP_YIELD;
        labels[bc::OP_ITNEXT] = &&L_OP_ITNEXT;
        labels[bc::OP_FUNC] = &&L_OP_FUNC;
        labels[bc::OP_JNUL] = &&L_OP_JNUL;
        labels[bc::OP_NEWOBJ] = &&L_OP_NEWOBJ;
        labels[bc::OP_NEWARR] = &&L_OP_NEWARR;
    }
    DISPATCH();
    {
        {
        L_OP_LDSLOT: {
            val::Env* e = F->env;
            if (val::env_holds(e, b, imm) &&
                (val::env_slot_flags(e, b) & (val::BIND_INITIALISED | BIND_MAPPED)) == val::BIND_INITIALISED) {
                R[a] = val::env_get_slot(e, b);
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_MOV:
            R[a] = R[b];
            pc = next;
            DISPATCH();
        L_OP_LDK:
            if (imm < klen) {
                R[a] = kdata[imm];
                pc = next;
                DISPATCH();
            }
            goto cold;
        L_OP_NEWOBJ:
            // An object literal of constant keys, made from its site's template in one step.
            if (cc != 0 && imm < klen && b + cc <= bc::REG_FILE) {
                if (const JsObj* t = val::as_obj(kdata[imm])) {
                    Result<JsObj*> o = val::obj_new_from_template(
                        realm, val::realm_proto(realm, val::PROTO_OBJECT), t, &R[b], cc);
                    if (!o.ok()) FAIL(o.status);
                    R[a] = val::as_value(o.value);
                    pc = next;
                    DISPATCH();
                }
            }
            goto cold;
        L_OP_NEWARR:
            // An array literal, made with its leading elements from consecutive registers, or
            // from consecutive constants when they are all literals.
            if (imm & bc::NEWARR_CONSTS) {
                const uint32_t k0_ = imm & ~bc::NEWARR_CONSTS;
                if (uint64_t(k0_) + cc <= klen) {
                    Result<JsObj*> arr = val::array_new_from(realm, kdata + k0_, cc, cc);
                    if (!arr.ok()) FAIL(arr.status);
                    R[a] = val::as_value(arr.value);
                    pc = next;
                    DISPATCH();
                }
            } else if (b + cc <= bc::REG_FILE) {
                Result<JsObj*> arr = val::array_new_from(realm, &R[b], cc, bc_array_room(cc, imm));
                if (!arr.ok()) FAIL(arr.status);
                R[a] = val::as_value(arr.value);
                pc = next;
                DISPATCH();
            }
            goto cold;
        L_OP_JF: {
            uint64_t v = R[b];
            bool jump;
            if (v == F->false_value) jump = true;
            else if (v == F->true_value) jump = false;
            else if (val::is_smi(v)) jump = v == 1;
            else jump = !truthy(realm, v);
            if (!jump) {
                pc = next;
                DISPATCH();
            }
            if (!jump_stays(F, imm)) goto cold;
            pc = imm;
            DISPATCH();
        }
        L_OP_JNUL: {
            // A taken jump needs no iteration level open (jf's own rule).
            const uint64_t v = R[b];
            const bool nullish = !val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL;
            if (nullish == (cc == bc::JNUL_NOT)) {
                pc = next;
                DISPATCH();
            }
            if (F->iter_depth != 0) goto cold;
            pc = imm;
            DISPATCH();
        }
        L_OP_BIN: {
            uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) {
                // Two small integers: ToInt32 keeps their low 32 bits, and each operator has its
                // own case, so that one jump picks it.
                const uint32_t p = uint32_t(val::smi_int(x)), q = uint32_t(val::smi_int(y));
                switch (imm) {
                    case OP_AND: SMI32_RESULT(int32_t(p & q));
                    case OP_OR: SMI32_RESULT(int32_t(p | q));
                    case OP_XOR: SMI32_RESULT(int32_t(p ^ q));
                    case OP_SHL: SMI32_RESULT(int32_t(p << (q & 31)));
                    case OP_SAR: SMI32_RESULT(int32_t(p) >> (q & 31));
                    case OP_SHR: SMI32_RESULT(int64_t(p >> (q & 31)));
                    case OP_SEQ:
                    case OP_EQ: BOOL_RESULT(x == y);
                    case OP_SNE:
                    case OP_NE: BOOL_RESULT(x != y);
                    case OP_MOD:
                        // A divisor but 0 (the word 1); a zero remainder of a negative dividend
                        // is -0, a box.
                        if (y != 1) {
                            const int64_t n = val::smi_int(x), m = val::smi_int(y), q2 = n % m;
                            if (q2 != 0 || n >= 0) {
                                R[a] = val::smi_new(q2);
                                pc = next;
                                DISPATCH();
                            }
                        }
                        break;
                    default: break;
                }
            }
            if (two_numbers(x, y)) {
                // Numbers convert without script, so every operator on two of them but ** is
                // decided here.
                switch (imm) {
                    case OP_AND:
                    case OP_OR:
                    case OP_XOR:
                    case OP_SHL:
                    case OP_SAR:
                    case OP_SHR:
                        R[a] = number_bits(imm, x, y);
                        pc = next;
                        DISPATCH();
                    case OP_DIV: NUM_RESULT(val::num_value(x) / val::num_value(y));
                    case OP_MOD:
                        // Two small integers came here only for a divisor of 0 or a result of -0.
                        NUM_RESULT(number_rem(val::num_value(x), val::num_value(y)));
                    case OP_SEQ:
                    case OP_EQ: BOOL_RESULT(val::num_value(x) == val::num_value(y));
                    case OP_SNE:
                    case OP_NE: BOOL_RESULT(val::num_value(x) != val::num_value(y));
                    default: break;
                }
            }
            // == before ===: the test against null (x == null) is the commonest case of either.
            if (imm == OP_EQ || imm == OP_NE) {
                int eq = loose_equal(x, y);
                if (eq >= 0) BOOL_RESULT((eq == 1) == (imm == OP_EQ));
            }
            if (imm == OP_SEQ || imm == OP_SNE) {
                int eq = strict_equal_words(x, y);
                if (eq >= 0) BOOL_RESULT((eq == 1) == (imm == OP_SEQ));
            }
            if (imm == OP_INSTANCEOF) {
                const int io = instance_of_quick(realm, x, y);
                if (io >= 0) BOOL_RESULT(io == 1);
            }
            goto cold;
        }
        L_OP_GETP: {
            uint64_t o = R[b];
            if (val::is_object(o)) {
                {
                    uint32_t* sw = PROP_SITE_WORDS(PROP_SITE_SLOT());
                    Prop* p = own_probe_at(sw, o, imm, false);
                    if (p == nullptr) p = proto_memo_first(sw, val::as_obj(o), imm, length_key);
                    if (p == nullptr) {
                        const uint32_t code7 = sw[7];
                        const JsObj* ro = val::as_obj(o);
                        // The prototype forms prove the receiver's own lack of the key, so a built-in
                        // function's own property is looked for after them.
                        if (code7 != 0 && imm != length_key && bc_name_map_complete(ro)) {
                            p = state_memo_hit(st, ro, imm);
                            if (p == nullptr) p = bc_proto_walk_memo(st, val::as_obj(o), code7, imm, const_cast<uint32_t*>(sw));
                        }
                        if (p == nullptr && ro->cls == val::CLS_NATIVE) p = native_own_at(sw, ro, imm, length_key);
                    }
                    if (p != nullptr) {
                        R[a] = p->value;
                        pc = next;
                        DISPATCH();
                    }
                }
                // An array's length is no table entry.
                const JsObj* arr = val::as_obj(o);
                if (imm == length_key && arr->cls == val::CLS_ARRAY) {
                    R[a] = val::smi_new(int64_t(val::array_length(arr)));
                    pc = next;
                    DISPATCH();
                }
                // Nor is a typed array's: its built-in getter answers the length word.
                if (imm == length_key && arr->cls == val::CLS_TYPED_ARRAY && ta_length_proved(st, arr, length_key)) {
                    R[a] = val::smi_new(int64_t(typed::ta_len(arr)));
                    pc = next;
                    DISPATCH();
                }
            } else if (val::is_string(o)) {
                if (imm == length_key) {
                    R[a] = val::smi_new(int64_t(val::str_len(o)));
                    pc = next;
                    DISPATCH();
                }
                const uint32_t slot = SITE_SLOT();
                if (slot != bc::NO_IC) {
                    const Prop* p = string_method_at(realm, PROP_SITE_WORDS(slot), imm);
                    if (p != nullptr) {
                        R[a] = p->value;
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            F->pc = next;
            r = bck_getp(realm, *F, a, b, cc, imm);
            goto after_handler;
        }
        L_OP_LDNAME: {
            // A global of the script's top level, its slot in the word: nothing else is computed
            // before this hit, which the commonest name access of top-level loops takes.
            if (bc::bc_ld_slot1(w) != 0 && F->env == F->global_env) {
                const Prop* gp = top_global_prop(F->global_env, PROP_SITE_WORDS(bc::bc_ld_slot1(w) - 1));
                if (gp != nullptr) {
                    R[a] = gp->value;
                    pc = next;
                    DISPATCH();
                }
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_ld_slot1(w) - 1);
                if ((sw[7] & 0xFF) == 2) {
                    const int64_t s = global_lex_hit(F->global_env, sw, imm, val::BIND_INITIALISED);
                    if (s >= 0) {
                        R[a] = val::env_get_slot(F->global_env, uint64_t(s));
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            // Likewise a binding of the site's own environment, a closure body's commonest name
            // (its words computed apart from the global hit's, which they would slow).
            __asm__ volatile("" : "+r"(w)::"memory");
            if (bc::bc_ld_slot1(w) != 0) {
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_ld_slot1(w) - 1);
                val::Env* e = F->env;
                if (sw[7] == 3 && e != nullptr && e != F->global_env) {
                    if (bc_env_slot_read(e, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED, val::BIND_INITIALISED,
                                         &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) == 1 && e != nullptr && e != F->global_env &&
                           global_past(e, bc_name_depth(sw[7]), imm) == F->global_env) {
                    // A global object's property read inside a function (a called function, a
                    // constant), the way out proved by key bits alone; a doubt takes the memo below.
                    const Prop* gp = global_prop_hit(realm, sw);
                    if (gp != nullptr) {
                        R[a] = gp->value;
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) == 2 && e != nullptr && e != F->global_env) {
                    // Likewise a top-level let, const or class (out of line: inlined, its words
                    // cost the loop's registers elsewhere).
                    if (global_lex_past(e, F->global_env, sw, imm, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) == 3 && e != nullptr) {
                    // A slot of an enclosing function or block: each environment passed lacks the key
                    // by its key bits and is neither a with nor the global environment (odd kinds),
                    // so the binding filled lies there still. A doubt takes the memo below.
                    const uint64_t bit = val::env_key_bit(imm);
                    val::Env* t = bc_outer_way(e, bc_name_depth(sw[7]), bit);
                    if (t != nullptr && bc_env_slot_read(t, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED,
                                                         val::BIND_INITIALISED, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            // The rest computes its words afresh: kept from the hit's path they were saved to the
            // stack on the way to every hit.
            __asm__ volatile("" : "+r"(w)::"memory");
            uint32_t s1 = bc::bc_ld_slot1(w);
            if (s1 == 0) s1 = pc < st.ic_index.len ? st.ic_index.ptr[pc] : 0u;
            if (s1 != 0) {
                const uint32_t slot = s1 - 1;
                const uint32_t* sw = PROP_SITE_WORDS(slot);
                val::Env* e = F->env;
                const uint32_t w7 = sw[7];
                bool global = e == F->global_env;
                if (!global && e != nullptr) {
                    if (w7 == 3) {
                        const int64_t s = bc_env_slot_hit(e, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED,
                                                          val::BIND_INITIALISED);
                        if (s >= 0) {
                            R[a] = val::env_get_slot(e, uint64_t(s));
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) == 3) {
                        // A slot of an outer environment: the way there proved by key bits alone
                        // is read here; any doubt on the way goes to the site's memo.
                        val::Env* t = past_or_memo(st, realm, slot, e, bc_name_depth(w7), imm);
                        if (t != nullptr) {
                            const int64_t s = bc_env_slot_hit(t, sw[6] - 1, imm, val::BIND_INITIALISED | BIND_MAPPED,
                                                              val::BIND_INITIALISED);
                            if (s >= 0) {
                                R[a] = val::env_get_slot(t, uint64_t(s));
                                pc = next;
                                DISPATCH();
                            }
                        } else if (bc_name_load(realm, st, slot, e, imm, &R[a])) {
                            pc = next;
                            DISPATCH();
                        }
                    } else if (past_or_memo(st, realm, slot, e, bc_name_depth(w7), imm) == F->global_env) {
                        global = true;
                    } else if (bc_name_load(realm, st, slot, e, imm, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                }
                if (global) {
                    if ((w7 & 0xFF) == 1) {
                        // The global object's form, decided here: the handler takes a miss.
                        const Prop* gp = global_prop_hit(realm, sw);
                        if (gp != nullptr) {
                            R[a] = gp->value;
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) == 2) {
                        // A top-level let, const or class: its slot in the global environment.
                        const int64_t s = global_lex_hit(F->global_env, sw, imm, val::BIND_INITIALISED);
                        if (s >= 0) {
                            R[a] = val::env_get_slot(F->global_env, uint64_t(s));
                            pc = next;
                            DISPATCH();
                        }
                    } else if (bc_global_load(realm, st, slot, &R[a])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
        }
            F->pc = next;
            r = bck_ldname(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_JMP:
            if (jump_stays(F, imm) &&
                (imm > next || ((direct || pc == st.kept_edge || ((F->mode & BCM_GEN) && loop_yields(st, imm, pc)) ||
                                 (imm == gen_head && pc - imm <= 2 * GEN_LOOP_KEPT)) &&
                                step_inline(c)))) {
                pc = imm;
                DISPATCH();
            }
            goto cold;
        L_OP_ADD: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) {
                uint64_t s = smi_sum(x, y);
                if (s != 0) {
                    R[a] = s;
                    pc = next;
                    DISPATCH();
                }
            }
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) NUM_RESULT_IN(p_ + q_, x, y);
            if (val::is_string(x) && val::is_string(y)) {
                // Two strings are their own primitives: the concatenation, with nothing to convert.
                Result<val::JsStr*> sc = val::str_concat(realm, val::as_str(x), val::as_str(y));
                if (!sc.ok()) goto cold;  // which throws the RangeError for a result past the limit
                R[a] = val::as_value(sc.value);
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_LT: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) < int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ < q_);
            goto cold;
        }
        L_OP_FUNC:
            // A closure without a name binding of its own (a named expression's scope is the
            // handler's), its name inferred from b where the site says so: no script runs in its
            // making.
            if (cc == bc::FUNC_PLAIN || cc == bc::FUNC_INFER_NAME) {
                if (const uint64_t q = closure_quick(realm, st, imm, F->env, cc == bc::FUNC_INFER_NAME ? b + 1 : 0)) {
                    R[a] = q;
                    pc = next;
                    DISPATCH();
                }
                const uint32_t name_node = ast::ast_a(*realm->ast, imm);
                Result<uint64_t> fo =
                    make_function(realm, imm, F->env, name_node != 0 ? ast::ast_a(*realm->ast, name_node) : NO_NAME_ID);
                if (!fo.ok()) FAIL(fo.status);
                if (cc == bc::FUNC_INFER_NAME) {
                    JsObj* o = val::as_obj(fo.value);
                    if (o != nullptr && val::is_lazy_fn(o)) {
                        val::lazy_fn_name(o, b);
                    } else {
                        Result<val::JsStr*> name = val::str_of_name(realm, b);
                        if (!name.ok()) FAIL(name.status);
                        Result<uint8_t> nm = name_anonymous_str(realm, fo.value, name.value);
                        if (!nm.ok()) FAIL(nm.status);
                    }
                }
                R[a] = fo.value;
                if (c.state != ST_NORMAL) {
                    F->pc = next;
                    r = stop(*F);
                    goto after_handler;
                }
                pc = next;
                DISPATCH();
            }
            // A named expression's scope and binding: the handler at once.
            F->pc = next;
            r = bck_func(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_LDUNDEF:
            R[a] = F->undefined_value;
            pc = next;
            DISPATCH();
        L_OP_STSLOT: {
            val::Env* e = F->env;
            if (val::env_holds(e, a, imm) &&
                (val::env_slot_flags(e, a) & (val::BIND_INITIALISED | val::BIND_MUTABLE | BIND_MAPPED)) ==
                    (val::BIND_INITIALISED | val::BIND_MUTABLE)) {
                val::env_set_slot(e, a, R[b]);
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_TOPRIM:
            if (!val::is_object(R[b])) {
                R[a] = R[b];
                pc = next;
                DISPATCH();
            }
            F->pc = next;
            r = bck_toprim(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_RETU:
            if (F != &base && F->iter_depth == 0) {
                ret_value = F->undefined_value;
                goto frame_return;
            }
            goto cold;
        L_OP_RET:
            if (F != &base && F->iter_depth == 0) {
                ret_value = R[b];
                goto frame_return;
            }
            c.state = ST_RETURN;
            gc::set(realm, &realm->completion, R[b]);
            F->result = R[b];
            F->pc = next;
            if (F->iter_depth == 0) {
                // Nothing to close: unwind has no work.
                if (F == &base) return {STATUS_OK, F->result};
                goto frame_done;
            }
            goto stopped;
        L_OP_CALL:
            F->pc = next;
            if (!direct) {
                r = with_callee(realm, *F, w, a, b, cc, imm);
                goto after_handler;
            }
            call_fn = val::as_obj(R[b]);
            call_this = F->undefined_value;
            call_args = &R[b + 1];
            call_argn = cc;
            goto call_common;
        L_OP_CALLT:
            F->pc = next;
            if (!direct) {
                r = with_callee(realm, *F, w, a, b, cc, imm);
                goto after_handler;
            }
            call_fn = val::as_obj(R[b + 1]);
            call_this = R[b];
            call_args = &R[b + 2];
            call_argn = cc;
            if (call_fn != nullptr && call_fn->cls == val::CLS_NATIVE && val::full(call_fn)->native_id == NATIVE_FUNCTION_CALL) {
                // g.call(t, x...) of a script function g: g's own call with this t, as plan_call
                // plans it.
                const JsObj* g = val::as_obj(R[b]);
                if (g != nullptr && g->cls == val::CLS_FUNCTION) {
                    call_fn = g;
                    call_this = cc != 0 ? call_args[0] : F->undefined_value;
                    call_args = cc != 0 ? call_args + 1 : call_args;
                    call_argn = cc != 0 ? cc - 1 : 0;
                }
            }
        call_common:
            {
                // The common case inline: a compiled callee with a plain fast entry whose frame
                // fits the current chunk. Everything that can send it elsewhere is decided
                // before anything changes.
                const JsObj* fn = call_fn;
                uint64_t this_word = call_this;
                const uint64_t* args = call_args;
                const uint32_t argn = call_argn;
                if (fn != nullptr && fn->cls == val::CLS_FUNCTION && !(fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) &&
                    val::full(fn)->node != 0) {
                    const uint32_t node = uint32_t(val::full(fn)->node);
                    const bc::BcCallMemo& memo = bc::call_memo_of(st.call_memo, node);
                    bool this_ok = true;
                    const uint64_t mode = inline_call_mode(realm, fn, &this_word, &this_ok);
                    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
                    const uint64_t bytes = LOOP_FRAME_BYTES + memo.reg_bytes;
                    ArenaChunk* const cur0 = ar.cur;
                    char* const top0 = ar.top;
                    char* mem = nullptr;
                    if (memo.node == node && !(memo.nparams & bc::MEMO_ENV) && this_ok &&
                        c.depth < c.depth_limit && (mem = arena_take(ar, bytes)) != nullptr) {
                        if (!(memo.flags & bc::MEMO_LEAF) && !step_inline(c)) {
                            // The budget's slow step is the planned path's.
                            ar.cur = cur0;
                            ar.top = top0;
                            goto call_planned;
                        }
                        c.depth++;
                        c.call_count++;
                        LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                        lf->chunk = ar.cur;
                        fast_frame(realm, lf, F, fn, memo, nregs, this_word, mode, args, argn);
                        lf->dst = a;
                        lf->construct = 0;
                        if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
                        F = &lf->f;
                        R = F->registers;
                        pc = F->pc;
                        DISPATCH();
                    }
                    // A body that needs its own environment, laid out by an earlier call: out of
                    // line, so that the loop's registers stay as the other handlers want them.
                    if (memo.node == node && (memo.nparams & bc::MEMO_ENV) && this_ok) {
                        LoopFrame* lf = nullptr;
                        uint32_t fs = STATUS_OK;
                        const int k = env_frame(realm, ar, st, F, fn, memo, this_word, args, argn, &lf, &fs);
                        if (k == 1) {
                            lf->dst = a;
                            F = &lf->f;
                            R = F->registers;
                            pc = F->pc;
                            DISPATCH();
                        }
                        if (k == 2) FAIL(fs);
                    }
                }
                // A built-in (but the call built-in, whose compiled targets the plan runs in the loop).
                if (fn != nullptr && fn->cls == val::CLS_NATIVE) {
                    // A generator's next on a body suspended at a yield: its run goes on as a
                    // frame of this loop (a first frame of the loop's stack is made here).
                    if (__builtin_expect(direct && val::full(fn)->native_id == NATIVE_GEN_NEXT, 0)) {
                        val::GenState* gs = nullptr;
                        gc::GcVec* gsave = nullptr;
                        uint64_t gn = 0;
                        char* mem = nullptr;
                        if (c.depth < c.depth_limit && (gn = gen_next_regs(this_word, &gs, &gsave)) != 0) {
                            mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(gn));
                            if (mem == nullptr) {
                                const uint64_t chunk_bytes = arena_next_size(ar);
                                if (arena_room(c, ar.low != nullptr ? ar.low : static_cast<char*>(__builtin_frame_address(0)),
                                               chunk_bytes)) {
                                    arena_add(ar, __builtin_alloca(chunk_bytes), chunk_bytes);
                                    mem = arena_take(ar, LOOP_FRAME_BYTES + loop_reg_bytes(gn));
                                }
                            }
                        }
                        if (mem != nullptr) {
                            LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                            gen_frame_fill(realm, st, lf, F, gs, gsave, gn, fn, argn >= 1 ? args[0] : F->undefined_value, a, ar.cur);
                            F = &lf->f;
                            R = F->registers;
                            pc = F->pc;
                            DISPATCH();
                        }
                    }
                    if ((val::full(fn)->native_id == NATIVE_GEN_NEXT || val::full(fn)->native_id == NATIVE_THEN) &&
                        bc_gen_next_call(realm, *F, w, &r))
                        goto after_handler;
                    if (const uint32_t fall = native_art(val::full(fn)->native_id) & ART_FALL;
                        fall != ART_KEIN && bc_native_leaf(realm, *F, w, fall)) {
                        pc = next;
                        DISPATCH();
                    }
                    if (val::full(fn)->native_id != NATIVE_FUNCTION_CALL && bc_call_native(realm, *F, w & 0xFF, a, b, cc, &r))
                        goto after_handler;
                }
            call_planned:
                const int k = plan_call(realm, *F, w & 0xFF, b, cc, &call_out, &plan);
                if (k == 3) {
                    call_dst = a;
                    call_ctor = 0;
                    goto push_frame;
                }
                if (k == 1) goto call_answered;
                if (k == 2) FAIL(uint32_t(call_out));
            }
            r = bc_call_general(realm, *F, w & 0xFF, a, b, cc);
            goto after_handler;
        L_OP_FWDAPPLY:
            // x.apply(t, arguments) of a forwarding body: with the built-in apply and a compiled
            // x, x runs in the loop on this run's own argument list.
            if (!direct) goto cold;
            {
                const JsObj* m = val::as_obj(R[b + 1]);
                // A script function is callable without the general test.
                const JsObj* fn = val::as_obj(R[b]);
                if (m == nullptr || m->cls != val::CLS_NATIVE || val::full(m)->native_id != NATIVE_FUNCTION_APPLY ||
                    F->in_args == nullptr || F->args_obj != 0 ||
                    !((fn != nullptr && fn->cls == val::CLS_FUNCTION) || val::is_callable(R[b])))
                    goto cold;
                // A compiled x with a fast or forwarding entry whose frame fits the current chunk,
                // as the call's inline path takes it; else plan_fast.
                if (fn->cls == val::CLS_FUNCTION && !(fn->flags & (val::FN_CLASS_CTOR | val::FN_DERIVED)) &&
                    val::full(fn)->node != 0) {
                    const uint32_t node = uint32_t(val::full(fn)->node);
                    const bc::BcCallMemo& memo = bc::call_memo_of(st.call_memo, node);
                    uint64_t this_word = R[b + 2];
                    bool this_ok = true;
                    const uint64_t mode = inline_call_mode(realm, fn, &this_word, &this_ok);
                    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
                    const uint64_t bytes = LOOP_FRAME_BYTES + memo.reg_bytes;
                    ArenaChunk* const cur0 = ar.cur;
                    char* const top0 = ar.top;
                    char* mem = nullptr;
                    if (memo.node == node && !(memo.nparams & bc::MEMO_ENV) && this_ok && c.depth < c.depth_limit &&
                        (mem = arena_take(ar, bytes)) != nullptr) {
                        if (step_inline(c)) {
                            c.depth++;
                            c.call_count++;
                            F->pc = next;
                            LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                            lf->chunk = ar.cur;
                            fast_frame(realm, lf, F, fn, memo, nregs, this_word, mode, F->in_args, F->in_argc);
                            lf->dst = a;
                            lf->construct = 0;
                            if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
                            F = &lf->f;
                            R = F->registers;
                            pc = F->pc;
                            DISPATCH();
                        }
                        // The budget's slow step is plan_fast's.
                        ar.cur = cur0;
                        ar.top = top0;
                    }
                }
                const int k = plan_fast(realm, *F, R[b], R[b + 2], F->in_args, F->in_argc, &call_out, false, &plan);
                if (k == 0) goto cold;
                F->pc = next;
                if (k == 3) {
                    call_dst = a;
                    call_ctor = 0;
                    goto push_frame;
                }
                if (k == 1) goto call_answered;
                FAIL(uint32_t(call_out));
            }
        L_OP_NEW:
            if (!direct) goto cold;
            F->pc = next;
            {
                // The common case inline: a plain function or a base class's constructor whose
                // body has a fast or forwarding entry, its prototype at the slot its body's
                // functions keep it in, the frame fitting the current chunk. Everything that can
                // send it to plan_new is decided before anything changes.
                const JsObj* fn = val::as_obj(R[b]);
                if (fn != nullptr && fn->cls == val::CLS_FUNCTION && val::full(fn)->node != 0 &&
                    (fn->flags & (val::FN_DERIVED | val::FN_ARROW | val::FN_CONSTRUCTOR)) == val::FN_CONSTRUCTOR) {
                    const uint32_t node = uint32_t(val::full(fn)->node);
                    // A copy: the allocation below may collect, and the words must stay as checked.
                    const bc::BcCallMemo memo = bc::call_memo_of(st.call_memo, node);
                    const uint32_t hint = memo.node == node ? bc::bc_proto_slot_of(st, memo.body) : 0;
                    const uint64_t proto_key = gc::vec_get(realm->name_keys, lex::ID_PROTOTYPE) - 1;
                    const Prop* pp = hint != 0 ? val::obj_prop_at_slot(fn, hint - 1, proto_key) : nullptr;
                    const uint32_t nregs = memo.nregs < bc::REG_FILE ? memo.nregs : bc::REG_FILE;
                    const uint64_t bytes = LOOP_FRAME_BYTES + memo.reg_bytes;
                    ArenaChunk* const cur0 = ar.cur;
                    char* const top0 = ar.top;
                    char* mem = nullptr;
                    if (pp != nullptr && !(memo.nparams & bc::MEMO_ENV) && !val::prop_is_accessor(pp) &&
                        c.depth < c.depth_limit && (mem = arena_take(ar, bytes)) != nullptr) {
                        if (!(memo.flags & bc::MEMO_LEAF) && !step_inline(c)) {
                            ar.cur = cur0;
                            ar.top = top0;
                            goto new_planned;
                        }
                        JsObj* proto = val::is_object(pp->value) ? val::as_obj(pp->value)
                                                                 : val::realm_proto(realm, val::PROTO_OBJECT);
                        const uint64_t keys = bc_inst_keys_hint(st, memo.body, proto);
                        uint64_t this_word;
                        if (!(fn->flags & val::FN_CLASS_CTOR)) [[likely]] {
                            Result<JsObj*> o = val::obj_new_sized(realm, proto, keys);
                            if (!o.ok()) FAIL(o.status);
                            c.depth++;
                            c.call_count++;
                            this_word = val::as_value(o.value);
                        } else {
                            // A class's instance takes its fields before the body runs: the keys
                            // and values of its plan copied with the fresh table when they fit it.
                            const JsObj* rec = val::as_obj(fn->slot_b);
                            const uint64_t plan = rec != nullptr ? val::full(rec)->slot_a : 0;
                            bool fields_done = rec == nullptr;
                            Result<JsObj*> o =
                                plan != 0 && !val::is_smi(plan)
                                    ? val::obj_new_fields(realm, proto, keys, val::as_obj(plan), &fields_done)
                                    : val::obj_new_sized(realm, proto, keys);
                            if (!o.ok()) FAIL(o.status);
                            c.depth++;
                            c.call_count++;
                            if (!fields_done) {
                                const int k = fields_given(realm, fn, o.value, F->undefined_value, &call_out);
                                if (k != 0) {
                                    c.depth--;
                                    ar.cur = cur0;
                                    ar.top = top0;
                                    if (k == 2) FAIL(uint32_t(call_out));
                                    goto call_answered;
                                }
                            }
                            this_word = val::as_value(o.value);
                        }
                        const uint64_t mode = (fn->flags & val::FN_STRICT) ? BCM_FIXED | BCM_STRICT : BCM_FIXED;
                        LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
                        lf->chunk = ar.cur;
                        fast_frame(realm, lf, F, fn, memo, nregs, this_word, mode, &R[b + 1], cc);
                        lf->dst = a;
                        lf->body = memo.body;
                        lf->construct = 1;
                        if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
                        F = &lf->f;
                        R = F->registers;
                        pc = F->pc;
                        DISPATCH();
                    }
                }
            }
        new_planned:
            {
                const int k = plan_new(realm, *F, a, b, cc, &r, &plan, &call_body, true);
                if (k == 0) goto cold;
                if (k == 1) goto after_handler;
                call_dst = a;
                call_ctor = 1;
                goto push_frame;
            }
        push_frame: {
            // The callee's frame on the loop's own frame stack; the caller's pc is in F->pc.
            const uint64_t used = plan.nregs < bc::REG_FILE ? plan.nregs : bc::REG_FILE;
            const uint64_t bytes = LOOP_FRAME_BYTES + loop_reg_bytes(used);
            char* mem = arena_take(ar, bytes);
            if (mem == nullptr) {
                const uint64_t chunk_bytes = arena_next_size(ar);
                if (!arena_room(c, ar.low != nullptr ? ar.low : static_cast<char*>(__builtin_frame_address(0)),
                                chunk_bytes)) {
                    // The native stack is nearly used up: the RangeError of a call too deep.
                    if (call_too_deep(realm, c, &call_out) == 2) FAIL(uint32_t(call_out));
                    goto call_answered;
                }
                arena_add(ar, __builtin_alloca(chunk_bytes), chunk_bytes);
                mem = arena_take(ar, bytes);
            }
            LoopFrame* lf = reinterpret_cast<LoopFrame*>(mem);
            uint64_t* regs = loop_regs(lf);
            frame_init(realm, lf->f, regs, plan, *F);
            lf->caller = F;
            lf->chunk = ar.cur;
            lf->this_word = plan.this_word;
            lf->dst = call_dst;
            lf->body = call_body;
            lf->construct = call_ctor;
            if (plan.env_entry) bc::ic_maybe_flush(st, gc::heap.collections);
            else if (st.ic_epoch != gc::heap.collections) bc::ic_maybe_flush(st, gc::heap.collections);
            F = &lf->f;
            R = regs;
            // The planning ran script-free set-up only, but reloads cost little here.
            code = st.code.ptr;
            LOAD_CONSTANTS();
            pc = F->pc;
            DISPATCH();
        }
        frame_return: {
            // A return from a frame run in the loop with nothing to close: the value goes
            // straight to the caller's register, the completion state never leaving normal.
            LoopFrame* lf = reinterpret_cast<LoopFrame*>(F);
            c.depth--;
            ar.cur = lf->chunk;
            ar.top = reinterpret_cast<char*>(lf);
            F = lf->caller;
            R = F->registers;
            if (lf->construct) {
                if (lf->construct == FRAME_GEN) {
                    // A generator's body returned: done, with the value.
                    const uint32_t gs_ = gen_frame_end(realm, lf, ret_value, 1);
                    if (gs_ != STATUS_OK) FAIL(gs_);
                    pc = lf->body != 0 ? gen_step_exit(F, code, lf->body) : F->pc;
                    DISPATCH();
                }
                if (!val::is_object(ret_value)) ret_value = lf->this_word;
                bc_note_inst(st, lf->body, val::as_obj(lf->this_word));
            }
            R[lf->dst] = ret_value;
            pc = F->pc;
            DISPATCH();
        }
        frame_done: {
            // The frame F of a call run in the loop has ended (returned, thrown or stopped) and
            // nothing in it caught: its caller takes the answer.
            LoopFrame* lf = reinterpret_cast<LoopFrame*>(F);
            if (lf->construct == FRAME_GEN) {
                // A generator's body ended: done. A return gives its value, a run that ran
                // out (or was stopped) undefined; a throw goes on in the caller.
                c.depth--;
                ar.cur = lf->chunk;
                ar.top = reinterpret_cast<char*>(lf);
                F = lf->caller;
                R = F->registers;
                if (c.state == ST_RETURN || c.state == ST_NORMAL) {
                    uint64_t v = F->undefined_value;
                    if (c.state == ST_RETURN) {
                        c.state = ST_NORMAL;
                        v = realm->completion;
                    }
                    const uint32_t gs_ = gen_frame_end(realm, lf, v, 1);
                    if (gs_ != STATUS_OK) FAIL(gs_);
                    pc = lf->body != 0 ? gen_step_exit(F, code, lf->body) : F->pc;
                    DISPATCH();
                }
                gen::gen_bc_done(gen_of(lf));
                if (lf->body != 0) {
                    // A for-of step that threw: the loop's level goes unclosed, its register
                    // untouched, and the throw goes on here.
                    (void)gen_step_exit(F, code, lf->body);
                    F->result = F->undefined_value;
                    goto stopped;
                }
                dst = lf->dst;
                call_out = F->undefined_value;
                goto answered_to;
            }
            run_answer(realm, c, {STATUS_OK, F->result}, lf->construct != 0, lf->this_word, F->undefined_value,
                       &call_out);
            c.depth--;
            ar.cur = lf->chunk;
            ar.top = reinterpret_cast<char*>(lf);
            F = lf->caller;
            R = F->registers;
            if (lf->construct) bc_note_inst(st, lf->body, val::as_obj(lf->this_word));
            dst = lf->dst;
            goto answered_to;
        }
        call_answered:
            // A call's answer in call_out for register a (dst after a frame's end); F->pc is
            // past the call.
            dst = a;
        answered_to:
            R[dst] = call_out;
            if (c.state != ST_NORMAL) {
                F->result = F->undefined_value;
                goto stopped;
            }
            pc = F->pc;
            DISPATCH();
        L_OP_UN: {
            // ! of anything ToBoolean decides without a call, - of a number.
            const uint64_t v = R[b];
            if (imm == bc::UN_NOT) {
                const bool t = v == F->true_value ? true : v == F->false_value ? false : truthy(realm, v);
                R[a] = t ? F->false_value : F->true_value;
                pc = next;
                DISPATCH();
            }
            if (imm == bc::UN_MINUS) {
                // -0 and -SMI_MIN are no small integers.
                if (val::is_smi(v) && v != 1 && val::smi_int(v) != val::SMI_MIN) {
                    R[a] = val::smi_new(-val::smi_int(v));
                    pc = next;
                    DISPATCH();
                }
                if (val::is_number(v)) NUM_RESULT(-val::num_value(v));
            }
            if (imm == bc::UN_TYPEOF) {
                // The realm's shared text, as js_typeof answers it, once it has been made.
                const uint64_t text = gc::vec_get(realm->small_strs, val::STR_UNIT_CACHE + typeof_text(v));
                if (text != 0) {
                    R[a] = text;
                    pc = next;
                    DISPATCH();
                }
            }
            F->pc = next;
            r = bck_un(realm, *F, a, b, cc, imm);
            goto after_handler;
        }
        L_OP_GETI: {
            const JsObj* t = val::as_obj(R[b]);
            const uint64_t k = R[cc];
            if (t != nullptr && t->cls == val::CLS_ARRAY && val::is_smi(k)) {
                // A present element of an array: holes and indices past the stored ones read
                // through the prototype chain on the general path.
                const gc::GcVec* el = t->elems;
                const uint64_t i = uint64_t(val::smi_int(k));
                if (el != nullptr && i < el->len && i < t->length) {
                    const uint64_t x = el->data[el->head + i];
                    if (!val::is_gap(x)) {
                        R[a] = x;
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            // A code unit of a string, as its own index property gives it.
            else if (t == nullptr && val::is_smi(k) && val::is_string(R[b])) {
                const uint64_t i = uint64_t(val::smi_int(k));
                if (i < val::str_len(R[b])) {
                    const Result<val::JsStr*> u = val::str_of_unit(realm, val::str_at(R[b], i));
                    if (!u.ok()) FAIL(u.status);
                    R[a] = val::as_value(u.value);
                    pc = next;
                    DISPATCH();
                }
            }
            // An element in range of a typed array over a live buffer of the heap's own.
            else if (t != nullptr && t->cls == val::CLS_TYPED_ARRAY && val::is_smi(k)) {
                const uint64_t kind = typed::ta_kind(t);
                bc::ta_seen_note(const_cast<uint32_t*>(code)[pc + 1], kind);
                if (const uint8_t* e = ta_elem_at(t, uint64_t(val::smi_int(k)), typed::ta_elem_size(kind))) {
                    uint64_t x;
                    switch (kind) {
                        case typed::K_INT8: x = val::smi_new(int8_t(e[0])); break;
                        case typed::K_UINT8:
                        case typed::K_UINT8_CLAMPED: x = val::smi_new(e[0]); break;
                        case typed::K_INT16: { int16_t y; std::memcpy(&y, e, 2); x = val::smi_new(y); break; }
                        case typed::K_UINT16: { uint16_t y; std::memcpy(&y, e, 2); x = val::smi_new(y); break; }
                        case typed::K_INT32: { int32_t y; std::memcpy(&y, e, 4); x = val::smi_new(y); break; }
                        case typed::K_UINT32: { uint32_t y; std::memcpy(&y, e, 4); x = val::smi_new(int64_t(y)); break; }
                        case typed::K_FLOAT32: { uint32_t y; std::memcpy(&y, e, 4); NUM_RESULT(typed::f32_value(y)); }
                        default: { double y; std::memcpy(&y, e, 8); NUM_RESULT(y); }
                    }
                    R[a] = x;
                    pc = next;
                    DISPATCH();
                }
            }
        }
            F->pc = next;
            r = bck_geti(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_STNAME: {
            if (bc::bc_st_slot1(w) != 0 && F->env == F->global_env) {
                // A store site is filled only with a writable data property, which a matching
                // version proves still so (making it read-only or an accessor is a put).
                Prop* gp = top_global_prop(F->global_env, PROP_SITE_WORDS(bc::bc_st_slot1(w) - 1));
                if (gp != nullptr) {
                    val::prop_set_value(gp, R[b]);
                    pc = next;
                    DISPATCH();
                }
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_st_slot1(w) - 1);
                if ((sw[7] & 0xFF) == 2) {
                    const int64_t s = global_lex_hit(F->global_env, sw, imm, val::BIND_INITIALISED | val::BIND_MUTABLE);
                    if (s >= 0) {
                        val::env_set_slot(F->global_env, uint64_t(s), R[b]);
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            __asm__ volatile("" : "+r"(w)::"memory");
            if (bc::bc_st_slot1(w) != 0) {
                const uint32_t* sw = PROP_SITE_WORDS(bc::bc_st_slot1(w) - 1);
                val::Env* e = F->env;
                if (sw[7] == 3 && e != nullptr && e != F->global_env) {
                    constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
                    const int64_t s = bc_env_slot_hit(e, sw[6] - 1, imm, need | BIND_MAPPED, need);
                    if (s >= 0) {
                        val::env_set_slot(e, uint64_t(s), R[b]);
                        pc = next;
                        DISPATCH();
                    }
                } else if ((sw[7] & 0xFF) - 1u < 2u && e != nullptr && e != F->global_env) {
                    if (global_store_past(realm, e, F->global_env, sw, imm, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
            __asm__ volatile("" : "+r"(w)::"memory");  // as in ldname
            uint32_t s1 = bc::bc_st_slot1(w);
            if (s1 == 0) s1 = pc < st.ic_index.len ? st.ic_index.ptr[pc] : 0u;
            if (s1 != 0) {
                const uint32_t slot = s1 - 1;
                const uint32_t* sw = PROP_SITE_WORDS(slot);
                val::Env* e = F->env;
                const uint32_t w7 = sw[7];
                bool global = e == F->global_env;
                if (!global && e != nullptr) {
                    if (w7 == 3) {
                        constexpr uint64_t need = val::BIND_INITIALISED | val::BIND_MUTABLE;
                        const int64_t s = bc_env_slot_hit(e, sw[6] - 1, imm, need | BIND_MAPPED, need);
                        if (s >= 0) {
                            val::env_set_slot(e, uint64_t(s), R[b]);
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) != 3 && global_past(e, bc_name_depth(w7), imm) == F->global_env) {
                        global = true;
                    } else if (bc_name_store(realm, st, slot, e, imm, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
                if (global) {
                    if ((w7 & 0xFF) == 1) {
                        Prop* gp = global_prop_hit(realm, sw);
                        if (gp != nullptr) {
                            val::prop_set_value(gp, R[b]);
                            pc = next;
                            DISPATCH();
                        }
                    } else if ((w7 & 0xFF) == 2) {
                        const int64_t s = global_lex_hit(F->global_env, sw, imm,
                                                         val::BIND_INITIALISED | val::BIND_MUTABLE);
                        if (s >= 0) {
                            val::env_set_slot(F->global_env, uint64_t(s), R[b]);
                            pc = next;
                            DISPATCH();
                        }
                    } else if (bc_global_store(realm, st, slot, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
        }
            F->pc = next;
            r = bck_stname(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_SUB: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) {
                uint64_t s = smi_diff(x, y);
                if (s != 0) {
                    R[a] = s;
                    pc = next;
                    DISPATCH();
                }
            }
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) NUM_RESULT_IN(p_ - q_, x, y);
            goto cold;
        }
        L_OP_ESCX:
            F->pc = next;
            r = bck_escx(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_INCR: {
            // A small integer below the largest is the word below that one's: n + 1 is word + 2.
            uint64_t v = R[b];
            if (val::is_smi(v) && int64_t(v) < int64_t(val::smi_new(val::SMI_MAX))) {
                uint64_t n = v + 2;
                R[b] = n;
                R[a] = cc == 1 ? n : v;
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_DECR: {
            uint64_t v = R[b];
            if (val::is_smi(v) && int64_t(v) > int64_t(val::smi_new(val::SMI_MIN))) {
                uint64_t n = v - 2;
                R[b] = n;
                R[a] = cc == 1 ? n : v;
                pc = next;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_SETP: {
            {
                uint32_t* sw = PROP_SITE_WORDS(PROP_SITE_SLOT());
                // A site whose stores have only added its key (a constructor's this.x = ...) has
                // no own form (bck_setp fills it from a store that found the key): the add form
                // at once.
                Prop* p = sw[6] != 0 ? own_probe_at(sw, R[a], imm, true) : nullptr;
                if (p != nullptr) {
                    val::prop_set_value(p, R[b]);
                    pc = next;
                    DISPATCH();
                }
                // The add form here, not after the handler's call; it runs no script. A receiver
                // without a table yet takes the handler's probe.
                if (sw[4] >= 256) {
                    JsObj* o = val::as_obj(R[a]);
                    if (o != nullptr && !val::is_lazy_fn(o) && o->props != nullptr &&
                        bc_add_in_table(realm, sw, o, imm, R[b])) {
                        pc = next;
                        DISPATCH();
                    }
                }
            }
        }
            F->pc = next;
            r = bck_setp(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_MUL: {
            const uint64_t x = R[b], y = R[cc];
            uint64_t q = smi_product(x, y);
            if (q != 0) {
                R[a] = q;
                pc = next;
                DISPATCH();
            }
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) NUM_RESULT_IN(p_ * q_, x, y);
            goto cold;
        }
        L_OP_JT: {
            uint64_t v = R[b];
            bool jump;
            if (v == F->true_value) jump = true;
            else if (v == F->false_value) jump = false;
            else if (val::is_smi(v)) jump = v != 1;
            else jump = truthy(realm, v);
            if (!jump) {
                pc = next;
                DISPATCH();
            }
            if (jump_stays(F, imm) && (imm > next || step_inline(c))) {
                pc = imm;
                DISPATCH();
            }
            goto cold;
        }
        L_OP_LDTHIS:
            R[a] = (F->mode & 5) == 1 ? F->this_value : this_of(realm, F->env);
            // A body's head loads this and then clears its completion register: both here.
            if ((code[pc + 2] & 0xFFu) == bc::OP_LDUNDEF) {
                R[(code[pc + 2] >> 8) & 0xFF] = F->undefined_value;
                pc += 4;
                DISPATCH();
            }
            pc = next;
            DISPATCH();
        L_OP_SETI: {
            // A number into an element in range of a typed array over a live buffer of the heap's
            // own; other values convert (and may run script) on the general path.
            JsObj* t = val::as_obj(R[a]);
            const uint64_t k = R[b], v = R[cc];
            if (t != nullptr && t->cls == val::CLS_ARRAY && val::is_smi(k)) {
                // Over a present element of an array, which is always a writable data element:
                // appends, holes and everything else go to the general path.
                gc::GcVec* el = t->elems;
                const uint64_t i = uint64_t(val::smi_int(k));
                if (el != nullptr && i < el->len) {
                    uint64_t* slot = &el->data[el->head + i];
                    if (!val::is_gap(*slot)) {
                        if (el->kind == gc::VEC_REFS) gc::set(el->data, slot, v);
                        else *slot = v;
                        pc = next;
                        DISPATCH();
                    }
                }
                // An append or a hole: the array's own write, which runs no script; what it
                // declines (a setter or read-only index on the chain, a sparse index) converts the
                // key on the general path.
                if (int64_t(i) >= 0) {
                    const Result<uint8_t> aw = array_write(realm, t, i, v);
                    if (!aw.ok()) FAIL(aw.status);
                    if (aw.value) {
                        pc = next;
                        DISPATCH();
                    }
                }
            } else if (t != nullptr && t->cls == val::CLS_TYPED_ARRAY && val::is_smi(k) &&
                (val::is_smi(v) || val::is_number(v))) {
                const uint64_t kind = typed::ta_kind(t), size = typed::ta_elem_size(kind);
                bc::ta_seen_note(const_cast<uint32_t*>(code)[pc + 1], kind);
                if (uint8_t* e = ta_elem_at(t, uint64_t(val::smi_int(k)), size)) {
                    const uint64_t bits = ta_bits_of(kind, v);
                    // The host is little-endian; a store of each width, not a copy of a
                    // variable length through the stack.
                    if (size == 8) std::memcpy(e, &bits, 8);
                    else if (size == 1) e[0] = uint8_t(bits);
                    else if (size == 4) { const uint32_t y = uint32_t(bits); std::memcpy(e, &y, 4); }
                    else { const uint16_t y = uint16_t(bits); std::memcpy(e, &y, 2); }
                    pc = next;
                    DISPATCH();
                }
            }
        }
            F->pc = next;
            r = bck_seti(realm, *F, a, b, cc, imm);
            goto after_handler;
        L_OP_LE: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) <= int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ <= q_);
            goto cold;
        }
        L_OP_GT: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) > int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ > q_);
            goto cold;
        }
        L_OP_GE: {
            const uint64_t x = R[b], y = R[cc];
            if (val::is_smi(x & y)) CMP_RESULT(int64_t(x) >= int64_t(y));
            double p_, q_;
            if (two_doubles(x, y, &p_, &q_)) CMP_RESULT(p_ >= q_);
            goto cold;
        }
        L_OP_HALT:
            // The end of a called body run in the loop with nothing to close: a call's answer is
            // undefined (or the object made), as a return without a value gives it.
            if (F != &base && F->iter_depth == 0) {
                ret_value = F->undefined_value;
                goto frame_return;
            }
            F->result = R[a];
            F->pc = next;
            goto stopped;
        L_OP_ITNEXT:
            // A for-of step of a generator suspended at a yield: its run goes on as a frame of
            // this loop (see gen_step_frame); anything else steps in the handler. With the JIT on,
            // the loop keeps its head for the backward jump.
            if (direct) {
                GEN_STEP();
            } else {
                if (gen_head == GEN_HEAD_UNASKED) gen_head = gen_steps_here() ? GEN_HEAD_NONE : GEN_HEAD_OFF;
                if (gen_head != GEN_HEAD_OFF) {
                    const uint64_t head = pc;
                    GEN_STEP(gen_head = head);
                }
            }
            goto cold;
        L_OP_YIELD:
            // A generator body's run stops here; bc_gen_run saves it, pc at this instruction.
            if (F == &base && (F->mode & BCM_GEN)) {
                F->result = R[a];
                F->pc = pc;
                F->mode |= BCM_YIELDED;
                return {STATUS_OK, F->result};
            }
            if (F != &base && reinterpret_cast<LoopFrame*>(F)->construct == FRAME_GEN) {
                // A run resumed in the loop: saved at this instruction, suspended with the
                // value, and the caller's register takes the result { value, done: false }.
                LoopFrame* lf = reinterpret_cast<LoopFrame*>(F);
                F->pc = pc;
                c.depth--;
                ar.cur = lf->chunk;
                ar.top = reinterpret_cast<char*>(lf);
                F = lf->caller;
                R = F->registers;
                const uint32_t gs_ = gen_frame_end(realm, lf, lf->f.registers[a], 0);
                if (gs_ != STATUS_OK) FAIL(gs_);
                pc = F->pc;
                DISPATCH();
            }
            goto cold;
        L_OP_RESV: {
            uint64_t v = R[b];
            if (v != 0 && !val::is_undefined(v) && !val::is_gap(v)) R[a] = v;
            pc = next;
            DISPATCH();
        }
        }
    L_cold:
    cold:
        F->pc = next;
        r = bc_kalt(realm, *F, w, imm);
    after_handler:
        code = st.code.ptr;  // a nested compilation may have moved the store
        LOAD_CONSTANTS();
        if (r.status != STATUS_OK) FAIL(r.status);
        if (r.stop == 0) {
            pc = F->pc;
            DISPATCH();
        }
    stopped : {
        bc_throw_here(realm, st, pc);
        Result<uint8_t> u = unwind(realm, *F);
        if (!u.ok()) FAIL(u.status);
        if (!u.value) {
            if (F == &base) return {STATUS_OK, F->result};
            goto frame_done;
        }
        code = st.code.ptr;
        LOAD_CONSTANTS();
        pc = F->pc;
        DISPATCH();
    }
    }
#undef next
#undef imm
#undef a
#undef b
#undef cc
#undef DISPATCH
#undef GEN_STEP
#undef FAIL
#undef NUM_RESULT
#undef NUM_RESULT_IN
#undef SMI32_RESULT
#undef BOOL_RESULT
#undef CMP_RESULT
#undef LOAD_CONSTANTS
#undef SITE_SLOT
#undef SITE_WORDS
#undef PROP_SITE_WORDS
#undef PROP_SITE_SLOT
}

}  // namespace interp
