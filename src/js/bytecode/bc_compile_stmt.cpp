// Statement compilation and control transfer: blocks, if, return, break and continue through the
// jump contexts, labels, throw, try/catch/finally with route codes, and declarations.
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/front/parse.h"
#include "js/value/val.h"

namespace bc {

// Frame around every statement: it stops once compilation has been refused, limits nesting, and
// keeps cur_node at the statement being compiled. A failing status is a real error; a refusal is
// carried in cx.ok and the value.
CcRes cc_stmt(CcCtx& cx, uint32_t node, uint32_t completion) {
    if (!cx.ok) return CC_REFUSED;
    // A long compilation breathes with the parser's tick (16 per statement).
    parse::parse_tick_now();
    if (cx.depth > CC_DEPTH_MAX) {
        cx.ok = 0;
        return CC_REFUSED;
    }
    cx.depth++;
    // Saved so that code emitted after a nested statement belongs to the enclosing one again.
    const uint32_t outer = cx.cur_node;
    if (node != 0) cx.cur_node = node;
    CcRes r = cc_stmt_inner(cx, node, completion);
    cx.cur_node = outer;
    if (!r.ok()) return r;
    cx.depth--;
    // The innermost statement returns first, so it records its kind; the enclosing ones find
    // grund2 already set and leave it alone.
    if (!cx.ok && cx.grund2 == 0 && node != 0) cx.grund2 = ast::ast_kind(*cx.ast, node);
    return {STATUS_OK, r.value};
}

// Hands a statement to the tree evaluator. One that jumps out of itself cannot go there, because
// the target lies in this compiled code, so the compilation is refused instead.
uint8_t cc_stmt_flucht(CcCtx& cx, uint32_t node, uint32_t completion) {
    if (subtree_jumps_out(*cx.table, *cx.ast, node, 0)) {
        cx.ok = 0;
        return 0;
    }
    cc_escape(cx, completion, node, 1);
    return 1;
}

static CcRes flucht(CcCtx& cx, uint32_t node, uint32_t completion) {
    return {STATUS_OK, cc_stmt_flucht(cx, node, completion)};
}

uint32_t block_needs_env(const AstStore& ast, uint32_t block) {
    // The node may already carry the answer, 1 for yes and 2 for no; only other values need a look
    // through the statements.
    uint32_t g = ast::ast_g(ast, block);
    if (g == 1) return 1;
    if (g == 2) return 0;
    return block_needs_env_liste(ast, ast::ast_a(ast, block), ast::ast_b(ast, block));
}

static CcRes stmt_list(CcCtx& cx, uint32_t start, uint32_t count, uint32_t completion) {
    // cx.ok is tested on each round, so nothing more is emitted after a refusal.
    for (uint32_t i = 0; i < count && cx.ok; i++) {
        CcRes r = cc_stmt(cx, ast::ast_list_at(*cx.ast, start, i), completion);
        if (!r.ok()) return r;
    }
    return {STATUS_OK, cx.ok};
}

// Takes the cheapest way that works: no scope at all, names in registers, or an environment at run
// time. In program code the last of these is replaced by handing the block over.
static CcRes block(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    uint32_t start = ast::ast_a(s, node), count = ast::ast_b(s, node);
    if (!block_needs_env(s, node)) return stmt_list(cx, start, count, completion);
    if (cc_scope_ok(cx, start, count, 0)) {
        // Both marks are taken before cc_scope_push, which adds entries and registers. Closing
        // needs both calls, as cc_scope_pop cuts back the names but not the registers.
        uint64_t mark = cx.locals_count;
        uint32_t regs = cx.next_reg;
        CcRes r = cc_scope_push(cx, start, count);
        if (!r.ok()) return r;
        if (cx.ok) {
            r = stmt_list(cx, start, count, completion);
            if (!r.ok()) return r;
        }
        cc_scope_pop(cx, mark);
        cc_free_to(cx, regs);
        return {STATUS_OK, cx.ok};
    }
    if (cx.program) return flucht(cx, node, completion);
    uint64_t mark = cx.locals_count;
    cc_emit(cx, OP_PUSHENV, 0, 0, ENV_BLOCK, node);
    // Jumps compiled inside the block compare env_depth with the depth at their target to know how
    // many environments to pop, so it must match what has been emitted.
    cx.env_depth++;
    // Without the shadows, a name declared in this block could be taken for an outer one held in a
    // register.
    CcRes r = cc_shadow_list(cx, start, count);
    if (!r.ok()) return r;
    if (cx.ok) {
        r = stmt_list(cx, start, count, completion);
        if (!r.ok()) return r;
    }
    cc_emit(cx, OP_POPENV, 1, 0, 0, 0);
    cx.env_depth--;
    cc_scope_pop(cx, mark);
    return {STATUS_OK, cx.ok};
}

CcRes cc_ldsmi(CcCtx& cx, uint32_t reg, int64_t n) {
    Result<uint32_t> k = bc_const_add(cx.realm, val::smi_new(n));
    if (!k.ok()) return {k.status, 0};
    cc_emit(cx, OP_LDK, reg, 0, 0, k.value);
    return CC_DONE;
}

// Emits a jump to a finally block whose position is not yet known. The owner index lets cc_try
// find and patch it later; the caller must have loaded the route code before.
void cc_fin_jump(CcCtx& cx, uint32_t f) {
    if (cx.finj_count >= CC_FINJ_MAX) {
        cx.ok = 0;
        return;
    }
    uint32_t j = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
    cx.finj_pos[cx.finj_count] = j;
    cx.finj_owner[cx.finj_count] = f;
    cx.finj_count++;
}

// Without an open finally this is a plain return. Otherwise the value is parked in the innermost
// finally's register and control goes there with route code 2; that finally calls this method
// again for the next one outwards.
CcRes cc_route_return(CcCtx& cx, uint32_t reg) {
    if (cx.fin_count == 0) {
        cc_emit(cx, OP_RET, 0, reg, 0, 0);
        return CC_DONE;
    }
    uint32_t f = uint32_t(cx.fin_count - 1);
    if (reg != cx.fin_value[f]) cc_emit(cx, OP_MOV, cx.fin_value[f], reg, 0, 0);
    // Environments and handlers opened since that try are undone first, since the finally body is
    // compiled for the depths at the start of its try. The fields in cx stay unchanged, because
    // code after the jump is still inside.
    if (cx.env_depth > cx.fin_env_depth[f]) cc_emit(cx, OP_POPENV, cx.env_depth - cx.fin_env_depth[f], 0, 0, 0);
    if (cx.try_depth > cx.fin_try_depth[f]) cc_emit(cx, OP_ENDTRY, cx.fin_try_depth[f], 0, 0, 0);
    CcRes r = cc_ldsmi(cx, cx.fin_route[f], 2);
    if (!r.ok()) return r;
    // Tells cc_try that a return passes through, so that it emits the test for code 2.
    cx.fin_flags[f] |= 1;
    cc_fin_jump(cx, f);
    return {STATUS_OK, cx.ok};
}

uint32_t cc_kx_open(CcCtx& cx, uint32_t kind) {
    if (cx.kx_count >= CC_KX_MAX) {
        cx.ok = 0;
        // The last valid index, so a caller that stores something before testing cx.ok stays
        // within the arrays.
        return CC_KX_MAX - 1;
    }
    uint32_t i = uint32_t(cx.kx_count++);
    cx.kx_kind[i] = kind;
    // A loop or switch takes over the label waiting for it; clearing it keeps a nested statement
    // from claiming it too.
    cx.kx_label[i] = cx.pending_label;
    cx.pending_label = 0;
    cx.kx_try_depth[i] = cx.try_depth;
    // Compared with the count at a later jump, this shows whether a finally lies between the jump
    // and its target.
    cx.kx_fin_count[i] = uint32_t(cx.fin_count);
    cx.kx_break_depth[i] = cx.env_depth;
    cx.kx_cont_depth[i] = cx.env_depth;
    return i;
}

// Resolves the waiting jumps of one context and moves the others together. A tag is twice the
// context index plus 1 for continue: for context 1, tag 2 goes to break_target and tag 3 to
// cont_target.
void cc_kx_close(CcCtx& cx, uint32_t i, uint32_t break_target, uint32_t cont_target) {
    uint64_t keep = 0;
    for (uint64_t j = 0; j < cx.pend_count; j++) {
        uint32_t tag = cx.pend_tag[j];
        if ((tag >> 1) == i) {
            cc_patch(cx, cx.pend_pos[j], (tag & 1) ? cont_target : break_target);
        } else {
            cx.pend_pos[keep] = cx.pend_pos[j];
            cx.pend_tag[keep] = tag;
            keep++;
        }
    }
    cx.pend_count = keep;
    // Contexts close from the inside out, so cutting back to i also drops whatever was opened
    // after it.
    if (i < cx.kx_count) cx.kx_count = i;
}

// Searches from the innermost context outwards. Without a label, continue accepts loops, and break
// accepts loops and switches but passes over a merely labeled statement. A labeled continue whose
// label is not on a loop gives -1.
int64_t cc_kx_find(const CcCtx& cx, uint32_t label, uint8_t is_continue) {
    for (uint64_t j = cx.kx_count; j-- > 0;) {
        uint32_t k = cx.kx_kind[j];
        if (label == 0) {
            if (is_continue ? k == KX_LOOP : (k == KX_LOOP || k == KX_SWITCH)) return int64_t(j);
        } else if (cx.kx_label[j] == label) {
            if (!is_continue || k == KX_LOOP) return int64_t(j);
            return -1;
        }
    }
    return -1;
}

// Emits the pops but leaves cx.env_depth as it is, since the code following a jump is still
// compiled at the old depth.
void cc_popenv(CcCtx& cx, uint32_t depth) {
    if (cx.env_depth > depth) cc_emit(cx, OP_POPENV, cx.env_depth - depth, 0, 0, 0);
}

// Compiles break (c = 0) or continue (c = 1) to context i. If a finally was opened inside that
// context it must run first, so the jump goes there with a route code, and cc_try sends it on
// afterwards.
CcRes cc_jump_to(CcCtx& cx, uint32_t i, uint8_t c) {
    if (cx.fin_count > cx.kx_fin_count[i]) {
        uint32_t f = uint32_t(cx.fin_count - 1);
        if (cx.env_depth > cx.fin_env_depth[f]) cc_emit(cx, OP_POPENV, cx.env_depth - cx.fin_env_depth[f], 0, 0, 0);
        if (cx.try_depth > cx.fin_try_depth[f]) cc_emit(cx, OP_ENDTRY, cx.fin_try_depth[f], 0, 0, 0);
        // Codes 0 to 2 are taken by normal end, exception and return. Continue to context 2 gives
        // 3 + 4 + 1 = 8 and sets bit 5 of the mask.
        uint32_t code = 3 + 2 * i + c;
        CcRes r = cc_ldsmi(cx, cx.fin_route[f], code);
        if (!r.ok()) return r;
        // The mask has 64 bits, two per context, which covers context indexes up to 31.
        cx.fin_route_mask[f] |= uint64_t(1) << (2 * i + c);
        cc_fin_jump(cx, f);
        return {STATUS_OK, cx.ok};
    }
    // Break and continue have separate depths because they may land at different environment
    // levels of the same loop.
    uint32_t target = c ? cx.kx_cont_depth[i] : cx.kx_break_depth[i];
    if (cx.env_depth > target) cc_emit(cx, OP_POPENV, cx.env_depth - target, 0, 0, 0);
    if (cx.try_depth > cx.kx_try_depth[i]) cc_emit(cx, OP_ENDTRY, cx.kx_try_depth[i], 0, 0, 0);
    if (cx.pend_count >= CC_PEND_MAX) {
        cx.ok = 0;
        return CC_REFUSED;
    }
    uint32_t j = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
    cx.pend_pos[cx.pend_count] = j;
    // The target is not known yet; cc_kx_close patches the jump by this tag.
    cx.pend_tag[cx.pend_count] = 2 * i + c;
    cx.pend_count++;
    return {STATUS_OK, cx.ok};
}

static CcRes labeled(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    // Stored plus one, so that 0 can mean no label.
    cx.pending_label = ast::ast_a(s, node) + 1;
    uint32_t body = ast::ast_b(s, node);
    uint32_t bk = ast::ast_kind(s, body);
    // These statements open their own context and pick up the pending label there, so that a
    // labeled break or continue reaches the loop itself.
    if (bk == ast::FOR || bk == ast::FOR_IN || bk == ast::FOR_OF || bk == ast::WHILE || bk == ast::DO_WHILE ||
        bk == ast::SWITCH) {
        CcRes r = cc_stmt(cx, body, completion);
        if (!r.ok()) return r;
        cx.pending_label = 0;
        return {STATUS_OK, cx.ok};
    }
    uint32_t i = cc_kx_open(cx, KX_LABEL);
    if (!cx.ok) return CC_REFUSED;
    CcRes r = cc_stmt(cx, body, completion);
    if (!r.ok()) return r;
    // No jump can need the continue target: cc_kx_find does not let a continue through to a
    // context of this kind.
    cc_kx_close(cx, i, cc_here(cx), 0);
    return {STATUS_OK, cx.ok};
}

// Whether a catch parameter can be read straight from the exception register.
static uint8_t catch_in_reg(CcCtx& cx, uint32_t p) {
    const AstStore& s = *cx.ast;
    // The same conditions as for a let in a register: a plain name, in a function whose locals may
    // live in registers, and not reported by cc_ist_gefangen.
    if (!cx.fn_local || ast::ast_kind(s, p) != ast::IDENTIFIER) return 0;
    if (cx.has_inner_fn && cc_ist_gefangen(cx, ast::ast_a(s, p))) return 0;
    return 1;
}

// The finally body is compiled once, and each way into it first loads a route code: 0 normal end,
// 1 exception, 2 return, 3 and up a break or continue. After the body, tests on that code send
// control on to where it was going.
CcRes cc_try(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    uint32_t tb = ast::ast_a(s, node), cc = ast::ast_b(s, node), fb = ast::ast_c(s, node);
    uint32_t p = cc ? ast::ast_a(s, cc) : 0;
    uint32_t handlers = (cc ? 1 : 0) + (fb ? 1 : 0);
    // All limits are checked before anything is emitted, so the statement can still be handed over
    // whole.
    uint8_t can = cx.try_depth + handlers <= CC_TRY_MAX && !(fb && cx.fin_count >= CC_FIN_MAX);
    uint8_t p_reg = 0;
    if (p != 0) {
        p_reg = catch_in_reg(cx, p);
        if (p_reg && cx.locals_count >= CC_LOCALS_MAX) can = 0;
    }
    if (cx.program || !can) return flucht(cx, node, completion);
    uint32_t regs = cx.next_reg;
    uint32_t t0 = cx.try_depth;
    uint32_t hf = 0, route = 0, value = 0, f = 0;
    if (fb) {
        // Both registers stay reserved until the end of the statement, because the code behind the
        // finally body still reads them.
        route = cc_reg(cx);
        value = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        // The outer handler covers both the try body and the catch body; a caught exception lands
        // in value.
        hf = cc_emit(cx, OP_TRY, value, 0, 0, 0);
        cx.try_depth++;
        f = uint32_t(cx.fin_count++);
        cx.fin_route[f] = route;
        cx.fin_value[f] = value;
        cx.fin_try_depth[f] = t0;
        cx.fin_flags[f] = 0;
        cx.fin_env_depth[f] = cx.env_depth;
        cx.fin_route_mask[f] = 0;
    }
    if (cc) {
        uint32_t e = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        uint32_t hc = cc_emit(cx, OP_TRY, e, 0, 0, 0);
        cx.try_depth++;
        CcRes r = cc_stmt(cx, tb, completion);
        if (!r.ok()) return r;
        // The try body is finished, so its handler is closed before the jump over the catch. The
        // catch body is compiled at this lower depth too, and an exception thrown there goes to
        // the finally or further out.
        cx.try_depth--;
        cc_emit(cx, OP_ENDTRY, cx.try_depth, 0, 0, 0);
        uint32_t sk = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
        cc_patch(cx, hc, cc_here(cx));
        uint64_t mark = cx.locals_count;
        if (p != 0 && !p_reg) {
            // The parameter lives in an environment filled from e; the shadow keeps its name from
            // being found in an outer register.
            cc_emit(cx, OP_PUSHENV, e, 0, ENV_CATCH, cc);
            cx.env_depth++;
            r = cc_shadow_pat(cx, p);
            if (!r.ok()) return r;
        } else if (p != 0) {
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, p));
            if (!key.ok()) return {key.status, 0};
            uint64_t n = cx.locals_count;
            cx.locals_keys[n] = key.value;
            cx.locals_regs[n] = e;
            // No check and no hole are needed, since the register already holds the exception when
            // the catch body starts. It is not const, so the parameter can be assigned.
            cx.locals_flags[n] = LF_LEXICAL;
            cx.locals_hole[n] = CC_NO_HOLE;
            cx.locals_count = n + 1;
        }
        r = cc_stmt(cx, ast::ast_b(s, cc), completion);
        if (!r.ok()) return r;
        if (p != 0 && !p_reg) {
            cc_emit(cx, OP_POPENV, 1, 0, 0, 0);
            cx.env_depth--;
        }
        cc_scope_pop(cx, mark);
        cc_patch(cx, sk, cc_here(cx));
    } else {
        CcRes r = cc_stmt(cx, tb, completion);
        if (!r.ok()) return r;
    }
    if (fb) {
        // This finally is closed before its body is compiled. A return or break inside the body
        // thus goes outwards and not back into the same body.
        cx.fin_count = f;
        cx.try_depth = t0;
        // Copied now, because a try inside the finally body gets the same index f and overwrites
        // these fields.
        uint32_t flags = cx.fin_flags[f];
        uint64_t mask = cx.fin_route_mask[f];
        cc_emit(cx, OP_ENDTRY, t0, 0, 0, 0);
        CcRes r = cc_ldsmi(cx, route, 0);
        if (!r.ok()) return r;
        uint32_t n = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
        cc_patch(cx, hf, cc_here(cx));
        r = cc_ldsmi(cx, route, 1);
        if (!r.ok()) return r;
        // The common entry: the normal end, the exception handler and the jumps recorded by
        // cc_fin_jump meet here, each with its route already loaded.
        uint32_t l = cc_here(cx);
        cc_patch(cx, n, l);
        uint64_t keep = 0;
        for (uint64_t j = 0; j < cx.finj_count; j++) {
            // Jumps of other finally blocks stay in the list, in order, until their owner patches
            // them.
            if (cx.finj_owner[j] == f) {
                cc_patch(cx, cx.finj_pos[j], l);
            } else {
                cx.finj_pos[keep] = cx.finj_pos[j];
                cx.finj_owner[keep] = cx.finj_owner[j];
                keep++;
            }
        }
        cx.finj_count = keep;
        r = cc_stmt(cx, fb, completion);
        if (!r.ok()) return r;
        uint32_t q0 = cc_emit(cx, OP_JK, 0, route, 0, 0);
        uint32_t qr = 0;
        if (flags & 1) qr = cc_emit(cx, OP_JK, 0, route, 2, 0);
        uint32_t q[64];
        for (uint32_t k = 0; k < 64; k++)
            q[k] = (mask >> k) & 1 ? cc_emit(cx, OP_JK, 0, route, k + 3, 0) : 0;
        // With all other codes tested, what falls through is code 1, so the exception is thrown
        // again.
        cc_emit(cx, OP_THROW, 0, value, 0, 0);
        if (flags & 1) {
            cc_patch(cx, qr, cc_here(cx));
            // Runs with this finally already closed, so it either returns or goes on to the next
            // finally outwards.
            r = cc_route_return(cx, value);
            if (!r.ok()) return r;
        }
        for (uint32_t k = 0; k < 64; k++) {
            if (!((mask >> k) & 1)) continue;
            cc_patch(cx, q[k], cc_here(cx));
            r = cc_jump_to(cx, k >> 1, k & 1);
            if (!r.ok()) return r;
        }
        cc_patch(cx, q0, cc_here(cx));
    }
    cc_free_to(cx, regs);
    return {STATUS_OK, cx.ok};
}

// Gives 1 only if every name in the pattern is found as a shadow entry, which means all its
// bindings live in an environment. One other name, a target that is no name, or too deep nesting
// gives 0; unlike cc_shadow_pat it refuses nothing. An empty pattern gives 1.
Result<uint8_t> cc_pat_env(CcCtx& cx, uint32_t pattern) {
    const AstStore& s = *cx.ast;
    uint32_t stack[64];
    uint32_t sp = 0;
    stack[sp++] = pattern;
    while (sp > 0) {
        uint32_t n = stack[--sp];
        if (n == 0) continue;
        uint32_t k = ast::ast_kind(s, n);
        if (k == ast::IDENTIFIER) {
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, n));
            if (!key.ok()) return {key.status, 0};
            int64_t i = cc_local_idx(cx, key.value);
            if (i < 0 || !(cx.locals_flags[i] & LF_SHADOW)) return {STATUS_OK, 0};
        } else if (k == ast::REST || k == ast::ASSIGNMENT_PATTERN) {
            stack[sp++] = ast::ast_a(s, n);
        } else if (k == ast::ARRAY_PATTERN || k == ast::OBJECT_PATTERN) {
            uint32_t st = ast::ast_a(s, n), cnt = ast::ast_b(s, n);
            for (uint32_t i = 0; i < cnt; i++) {
                uint32_t el = ast::ast_list_at(s, st, i);
                if (el == 0) continue;
                if (sp >= 64) return {STATUS_OK, 0};
                stack[sp++] = ast::ast_kind(s, el) == ast::PROPERTY ? ast::ast_b(s, el) : el;
            }
        } else {
            return {STATUS_OK, 0};
        }
    }
    return {STATUS_OK, 1};
}

// Tells where a let or const is stored: 1 a register, 2 an environment through OP_BIND, 0 neither,
// in which case cc_vardecl hands the declaration over.
Result<uint32_t> cc_decl_ort(CcCtx& cx, uint32_t decl, uint32_t target) {
    const AstStore& s = *cx.ast;
    if (ast::ast_kind(s, target) == ast::IDENTIFIER) {
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, target));
        if (!key.ok()) return {key.status, 0};
        int64_t i = cc_local_idx(cx, key.value);
        if (i >= 0) {
            if (cx.locals_flags[i] & LF_SHADOW) return {STATUS_OK, 2};
            if (cx.locals_flags[i] & LF_LEXICAL) return {STATUS_OK, 1};
        }
    } else {
        Result<uint8_t> e = cc_pat_env(cx, target);
        if (!e.ok()) return {e.status, 0};
        if (e.value) return {STATUS_OK, 2};
    }
    // With no environment pushed, a declaration that is itself the current statement of a function
    // goes to the function's own environment.
    if (decl == cx.cur_stmt && cx.fn_node != 0 && cx.env_depth == 0) return {STATUS_OK, 2};
    return {STATUS_OK, 0};
}

// The whole declaration goes to the tree evaluator.
static CcRes escape_decl(CcCtx& cx, uint32_t node, uint32_t reason) {
    // The first recorded reason is kept; later ones do not replace it.
    if (reason != 0 && cx.grund == 0) cx.grund = reason;
    cc_escape(cx, 0, node, 1);
    return CC_DONE;
}

// A value into the register of a binding: straight when safe, else through a temporary.
// A call, an operator and a property or element read write their register only with their last
// instruction, after reading every operand: var x = f(x) takes x's register as the call's.
static CcRes value_into(CcCtx& cx, uint32_t init, uint32_t name_id, uint32_t v) {
    const uint32_t ik = ast::ast_kind(*cx.ast, init);
    // Inside a try the temporary is used in every case: if the initializer throws halfway, a
    // handler must still see the old value. Outside, "var x = c ? x : 1" needs it too, because x
    // is read while the result is being built.
    if (cx.try_depth == 0 && (ik == ast::CALL || ik == ast::NEW || ik == ast::BINARY || ik == ast::MEMBER ||
                              !cc_liest_name(cx, init, name_id, 0)))
        return cc_expr(cx, init, v);
    uint32_t mark = cx.next_reg;
    uint32_t t = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    CcRes e = cc_expr(cx, init, t);
    if (!e.ok()) return e;
    cc_emit(cx, OP_MOV, v, t, 0, 0);
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// Handles the declarators one by one, in order, as a later initializer may use an earlier name.
// Each goes to OP_BIND, to a register, or to a store by slot or name; some cases hand over the
// whole declaration.
CcRes cc_vardecl(CcCtx& cx, uint32_t node) {
    const AstStore& s = *cx.ast;
    uint32_t kind = ast::ast_a(s, node);
    uint32_t ds = ast::ast_b(s, node), dn = ast::ast_c(s, node);
    for (uint32_t j = 0; j < dn && cx.ok; j++) {
        uint32_t d = ast::ast_list_at(s, ds, j);
        uint32_t x = ast::ast_a(s, d), init = ast::ast_b(s, d);
        uint8_t ident = ast::ast_kind(s, x) == ast::IDENTIFIER;
        uint32_t place;
        if (kind != 0) {
            Result<uint32_t> pl = cc_decl_ort(cx, node, x);
            if (!pl.ok()) return {pl.status, 0};
            place = pl.value;
        } else {
            // A var pattern goes through OP_BIND unless variables are being promoted: some of its
            // names might then live in registers, so place 0 leads to the hand-over below.
            place = (ident || cx.promoting) ? 0 : 2;
        }
        if (place == 2) {
            if (kind == 0 && init == 0) continue;
            uint32_t mark = cx.next_reg;
            uint32_t r = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            if (init == 0) {
                cc_emit(cx, OP_LDUNDEF, r, 0, 0, 0);
            } else {
                CcRes e = cc_expr(cx, init, r);
                if (!e.ok()) return e;
            }
            // Only a plain name passes its name to an anonymous function; a pattern does not.
            uint32_t flags = (kind & 3) | ((init != 0 && ident) ? BIND_NAME_FN : 0);
            cc_emit(cx, OP_BIND, 0, r, flags, x);
            cc_free_to(cx, mark);
            continue;
        }
        if (!ident) return escape_decl(cx, node, GRUND_DECL_PATTERN);
        uint32_t name = ast::ast_a(s, x);
        Result<uint64_t> key = cc_key(cx, name);
        if (!key.ok()) return {key.status, 0};
        if (kind != 0) {
            int64_t i = cc_local_idx(cx, key.value);
            if (place != 1 || i < 0) return escape_decl(cx, node, GRUND_LEX_NO_REG);
            uint32_t v = cx.locals_regs[i];
            if (init == 0) {
                // "let x;" stores undefined, which also ends the hole.
                cc_emit(cx, OP_LDUNDEF, v, 0, 0, 0);
            } else if (is_anonymous_fn(s, init)) {
                if (ast::ast_kind(s, init) != ast::FUNCTION || name > FUNC_NAME_MAX) return escape_decl(cx, node, 0);
                cc_emit(cx, OP_FUNC, v, name, FUNC_INFER_NAME, init);
            } else {
                CcRes e = value_into(cx, init, name, v);
                if (!e.ok()) return e;
            }
            // Cleared only after the initializer, so that "let x = x" still gets its check; later
            // reads need none. In a switch another case can jump past the declaration, so there
            // the check stays.
            if (!(cx.locals_flags[i] & LF_SWITCH)) cx.locals_flags[i] &= ~LF_CHECKED;
            continue;
        }
        // "var x;" without an initializer keeps the value x already has, unlike let.
        if (init == 0) continue;
        int64_t l = cc_local(cx, key.value);
        if (is_anonymous_fn(s, init)) {
            if (ast::ast_kind(s, init) != ast::FUNCTION) return escape_decl(cx, node, 0);
            if (name > FUNC_NAME_MAX) {
                // The name does not fit func's operand: a declared var is named and assigned by
                // bind instead; one held in a register goes to the tree evaluator.
                if (l >= 0) return escape_decl(cx, node, 0);
                uint32_t mark = cx.next_reg;
                uint32_t t = cc_reg(cx);
                if (!cx.ok) return CC_REFUSED;
                cc_emit(cx, OP_FUNC, t, 0, FUNC_PLAIN, init);
                cc_emit(cx, OP_BIND, 0, t, BIND_NAME_FN, x);
                cc_free_to(cx, mark);
                continue;
            }
            if (l >= 0) {
                // The function is created directly in the variable's register; creating it reads
                // no operand that this could overwrite.
                cc_emit(cx, OP_FUNC, uint32_t(l), name, FUNC_INFER_NAME, init);
            } else {
                uint32_t mark = cx.next_reg;
                uint32_t t = cc_reg(cx);
                if (!cx.ok) return CC_REFUSED;
                cc_emit(cx, OP_FUNC, t, name, FUNC_INFER_NAME, init);
                cc_emit_ic_d(cx, OP_STNAME, 0, t, 1, uint32_t(key.value));
                cc_free_to(cx, mark);
            }
            continue;
        }
        if (l >= 0) {
            CcRes e = value_into(cx, init, name, uint32_t(l));
            if (!e.ok()) return e;
        } else {
            uint32_t mark = cx.next_reg;
            uint32_t t = cc_reg(cx);
            if (!cx.ok) return CC_REFUSED;
            CcRes e = cc_expr(cx, init, t);
            if (!e.ok()) return e;
            // A var of the body's own environment: its slot, as an assignment stores it (the
            // binding always exists, so the store's strictness cannot matter).
            if (cc_slot(cx, key.value) >= 0) cc_emit_st(cx, t, key.value);
            else cc_emit_ic_d(cx, OP_STNAME, 0, t, 1, uint32_t(key.value));
            cc_free_to(cx, mark);
        }
    }
    return {STATUS_OK, cx.ok};
}

CcRes cc_stmt_inner(CcCtx& cx, uint32_t node, uint32_t completion) {
    const AstStore& s = *cx.ast;
    if (node == 0) return CC_DONE;
    uint32_t kind = ast::ast_kind(s, node);
    // A label is meant only for the statement right after it. Clearing it for other kinds keeps a
    // loop nested deeper from picking it up.
    if (kind != ast::FOR && kind != ast::FOR_IN && kind != ast::FOR_OF && kind != ast::WHILE &&
        kind != ast::DO_WHILE && kind != ast::LABELED && kind != ast::SWITCH)
        cx.pending_label = 0;
    switch (kind) {
    case ast::EXPRESSION_STATEMENT: {
        // A function body keeps no completion value.
        const uint32_t ex = ast::ast_a(s, node);
        if (!cx.program) return cc_expr_unused(cx, ex);
        // Program code has a result, so the value of the expression is stored in the completion
        // register.
        uint32_t mark = cx.next_reg;
        uint32_t r = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        CcRes e = cc_expr(cx, ex, r);
        if (!e.ok()) return e;
        cc_emit(cx, OP_RESV, completion, r, 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    case ast::EMPTY: case ast::DEBUGGER: return CC_DONE;
    case ast::BLOCK: return block(cx, node, completion);
    case ast::IF: {
        // The jump is taken when the condition is false; its target is filled in once the first
        // branch has been compiled.
        Result<uint32_t> jt = cc_test_jump(cx, ast::ast_a(s, node), OP_JF);
        if (!jt.ok()) return {jt.status, 0};
        if (!cx.ok) return CC_REFUSED;
        uint32_t j = jt.value;
        CcRes e = cc_stmt(cx, ast::ast_b(s, node), completion);
        if (!e.ok()) return e;
        uint32_t alt = ast::ast_c(s, node);
        if (alt == 0) {
            cc_patch_test(cx, j, cc_here(cx));
        } else {
            uint32_t k = cc_emit(cx, OP_JMP, 0, 0, 0, 0);
            cc_patch_test(cx, j, cc_here(cx));
            e = cc_stmt(cx, alt, completion);
            if (!e.ok()) return e;
            cc_patch(cx, k, cc_here(cx));
        }
        return {STATUS_OK, cx.ok};
    }
    case ast::WHILE: return cc_while(cx, node, completion);
    case ast::DO_WHILE: return cc_dowhile(cx, node, completion);
    case ast::FOR: return cc_for(cx, node, completion);
    case ast::RETURN: {
        uint32_t arg = ast::ast_a(s, node);
        // The short form works only without an open finally. Otherwise undefined must be in a real
        // register, so that it can be parked while the finally runs.
        if (arg == 0 && cx.fin_count == 0) {
            cc_emit(cx, OP_RETU, 0, 0, 0, 0);
            return CC_DONE;
        }
        uint32_t mark = cx.next_reg;
        uint32_t r = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        if (arg == 0) {
            cc_emit(cx, OP_LDUNDEF, r, 0, 0, 0);
        } else {
            CcRes e = cc_expr(cx, arg, r);
            if (!e.ok()) return e;
        }
        CcRes e = cc_route_return(cx, r);
        if (!e.ok()) return e;
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    case ast::BREAK: case ast::CONTINUE: {
        uint8_t c = kind == ast::CONTINUE;
        int64_t i = cc_kx_find(cx, ast::ast_a(s, node), c);
        // The target is not among the contexts compiled here, so the whole compilation is refused.
        if (i < 0) {
            cx.ok = 0;
            return CC_REFUSED;
        }
        return cc_jump_to(cx, uint32_t(i), c);
    }
    case ast::LABELED: return labeled(cx, node, completion);
    case ast::SWITCH:
        if (cx.program) return flucht(cx, node, completion);
        return cc_switch(cx, node, completion);
    case ast::FOR_IN: case ast::FOR_OF:
        return cc_foreach(cx, node, completion, kind == ast::FOR_OF);
    case ast::THROW: {
        uint32_t mark = cx.next_reg;
        uint32_t r = cc_reg(cx);
        if (!cx.ok) return CC_REFUSED;
        CcRes e = cc_expr(cx, ast::ast_a(s, node), r);
        if (!e.ok()) return e;
        cc_emit(cx, OP_THROW, 0, r, 0, 0);
        cc_free_to(cx, mark);
        return {STATUS_OK, cx.ok};
    }
    case ast::TRY: return cc_try(cx, node, completion);
    case ast::VARIABLE_DECLARATION: return cc_vardecl(cx, node);
    case ast::FUNCTION: {
        // A declaration emits nothing at the place where it stands; only other function nodes are
        // evaluated here as expressions.
        if (ast::ast_e(s, node) & ast::FN_DECLARATION) return CC_DONE;
        uint32_t mark = cx.next_reg;
        CcRes e = cc_expr(cx, node, completion);
        if (!e.ok()) return e;
        cc_free_to(cx, mark);
        return CC_DONE;
    }
    // A kind without a case above is left to the tree evaluator, or refused if it jumps out of
    // itself.
    default: return flucht(cx, node, completion);
    }
}

}  // namespace bc
