// The compiler's back end: registers, emission and patching, refusal notes, escapes to the tree
// evaluator, the expression entry with its nesting limit, and the jump analysis.
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/front/lex.h"
#include "js/value/val.h"

namespace bc {

// Registers form a stack: each call takes the next number and raises reg_count to the highest mark
// reached, while callers keep next_reg as a mark and give it to cc_free_to afterwards. At the
// limit a number still comes back but ok is cleared, so callers test cx.ok before using it. The
// highest register granted without refusal is CC_REG_MAX - 2.
uint32_t cc_reg(CcCtx& cx) {
    uint32_t r = cx.next_reg;
    cx.next_reg = r + 1;
    if (cx.next_reg > cx.reg_count) cx.reg_count = cx.next_reg;
    if (cx.next_reg >= CC_REG_MAX) cx.ok = 0;
    return r;
}

// Counts words, not instructions. An instruction takes two words, so in an empty store the third
// one starts at 4.
uint32_t cc_here(const CcCtx& cx) { return uint32_t(cx.table->code.len); }

// The first word packs op in the low byte, then a, b and c one byte each; the second word is imm.
// Op 5 with a 1, b 2, c 3 gives 0x03020105. Nothing is masked, so an operand above 255 would spill
// into its neighbour.
uint32_t cc_emit(CcCtx& cx, uint32_t op, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    CpBuf& code = cx.table->code;
    uint64_t at = code.len;
    // Most instructions fit the store as it is: both words in one step.
    if (at + 2 <= code.cap && at < 0xFFFFFFF0ull) {
        code.ptr[at] = op | a << 8 | b << 16 | c << 24;
        code.ptr[at + 1] = imm;
        code.len = at + 2;
        bc_note_node(*cx.table, uint32_t(at), cx.cur_node);
        return uint32_t(at);
    }
    // Code indices are u32 words; a store that cannot grow refuses the pass instead of writing.
    if (at >= 0xFFFFFFF0ull) {
        cx.ok = 0;
        return uint32_t(at);
    }
    mem::cp_push(code, op | a << 8 | b << 16 | c << 24);
    mem::cp_push(code, imm);
    // A failed push shows up as a wrong length. Cutting back to at removes a lone first word, so
    // the store stays a run of whole two-word instructions.
    if (code.len != at + 2) {
        mem::cp_truncate(code, at);
        cx.ok = 0;
    }
    bc_note_node(*cx.table, uint32_t(at), cx.cur_node);
    return uint32_t(at);
}

static void attach_ic(CcCtx& cx, uint32_t at) {
    if (cc_here(cx) != at + 2) return;  // the instruction was not written
    Result<uint32_t> s = ic_new_slot(*cx.table);
    if (!s.ok() || bc_set_ic(*cx.table, at, s.value) != STATUS_OK) {
        cx.ok = 0;
        return;
    }
    // Name sites carry their slot in the word as well (bc_ld_slot1, bc_st_slot1).
    uint32_t& word = cx.table->code.ptr[at];
    // The slot is stored plus one, so that 0 in the word means no slot. A load takes it in bits 16
    // and up. A store splits it: slot 299 is 300, or 0x12C, so 0x2C goes to bits 8 to 15 and 1 to
    // bit 25, leaving bit 24 alone. Slots past the maximum are reachable through bc_set_ic alone.
    const uint32_t s1 = s.value + 1;
    if (bc_op(word) == OP_LDNAME && s.value < NAME_SLOT_LD_MAX && bc_ld_slot1(word) == 0) {
        word |= s1 << 16;
    } else if (bc_op(word) == OP_STNAME && s.value < NAME_SLOT_ST_MAX && bc_st_slot1(word) == 0) {
        word |= (s1 & 0xFF) << 8 | (s1 >> 8) << 25;
    }
}

uint32_t cc_emit_ic(CcCtx& cx, uint32_t op, uint32_t a, uint32_t b, uint32_t imm) {
    return cc_emit_ic_d(cx, op, a, b, 0, imm);
}

uint32_t cc_emit_ic_d(CcCtx& cx, uint32_t op, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    uint32_t at = cc_emit(cx, op, a, b, c, imm);
    attach_ic(cx, at);
    return at;
}

// Overwrites the imm word with a word index from cc_here. An instruction that was never written
// fails the bound check and is left out. This sets one jump; results of cc_test_jump can be chains
// and need cc_patch_test.
void cc_patch(CcCtx& cx, uint32_t at, uint32_t target) {
    CpBuf& code = cx.table->code;
    if (uint64_t(at) + 1 < code.len) code.ptr[at + 1] = target;
}

// The first reason wins; 0 stands for none yet, so later calls cannot hide what came up first.
void cc_grund(CcCtx& cx, uint32_t reason) {
    if (cx.grund == 0) cx.grund = reason;
}

// Emits one instruction that carries the node's index instead of compiling the node. The node's
// kind becomes the reason unless one is already noted; an index outside the tree gives 0, which
// leaves the reason open for a later call.
uint32_t cc_escape(CcCtx& cx, uint32_t a, uint32_t node, uint8_t statement) {
    cx.escaped = 1;
    if (cx.grund == 0) cx.grund = node < ast::ast_count(*cx.ast) ? ast::ast_kind(*cx.ast, node) : 0;
    cx.table->escape_count++;
    if (statement) return cc_emit(cx, OP_ESCS, a, 0, cx.program, node);
    return cc_emit(cx, OP_ESCX, a, 0, 0, node);
}

CcRes cc_expr(CcCtx& cx, uint32_t node, uint32_t dest) {
    // Failure travels two ways: a status in the result, and a cleared cx.ok for a refused pass.
    // Once ok is cleared, no further expression is compiled.
    if (!cx.ok) return CC_REFUSED;
    if (cx.depth > CC_DEPTH_MAX) {
        cx.ok = 0;
        return CC_REFUSED;
    }
    cx.depth++;
    // cc_emit notes cur_node with each instruction, so it is put back after the child, even on a
    // failed status. In a + f(x) the add comes after the call and must be noted on the sum, not on
    // the call. Node 0 keeps the surrounding node.
    const uint32_t outer = cx.cur_node;
    if (node != 0) cx.cur_node = node;
    CcRes r = cc_expr_inner(cx, node, dest);
    cx.cur_node = outer;
    if (!r.ok()) return r;
    cx.depth--;
    // Inner expressions get here before outer ones, so the innermost one to return after ok was
    // cleared records its kind, and the test for 0 keeps the outer ones from replacing it.
    if (!cx.ok && cx.grund2 == 0 && node != 0) cx.grund2 = ast::ast_kind(*cx.ast, node);
    return {STATUS_OK, r.value};
}

// A test of the tree's shape: literals, names and this, joined by binary, logical and unary
// operators, give 1. So a + b * 2 gives 1, while a + f() gives 0 because the call lands in the
// default. Assignments, updates and member reads land there too. Nesting past 24 answers 0, which
// just sends the caller on to its other checks.
uint32_t cc_rein(CcCtx& cx, uint32_t node, uint32_t depth) {
    if (node == 0) return 1;
    if (depth > 24) return 0;
    const AstStore& s = *cx.ast;
    switch (ast::ast_kind(s, node)) {
    case ast::IDENTIFIER: case ast::NUMBER_LITERAL: case ast::STRING_LITERAL: case ast::BOOLEAN_LITERAL:
    case ast::NULL_LITERAL: case ast::REGEXP_LITERAL: case ast::THIS_EXPRESSION: case ast::BIGINT_LITERAL:
        return 1;
    case ast::BINARY: case ast::LOGICAL:
        return cc_rein(cx, ast::ast_b(s, node), depth + 1) && cc_rein(cx, ast::ast_c(s, node), depth + 1);
    case ast::UNARY:
        if (ast::ast_a(s, node) == ast::UNARY_DELETE) return 0;
        return cc_rein(cx, ast::ast_b(s, node), depth + 1);
    default:
        return 0;
    }
}

// Unpatched jumps of one test are linked through their imm words: each holds the next jump's index
// plus one, and 0 ends the chain. With jumps at 10 and 16, word 11 holds 17 and word 17 holds 0; a
// target of 40 ends up in both. A jump fresh from cc_emit with imm 0 is already a chain of one.
void cc_patch_test(CcCtx& cx, uint32_t at, uint32_t target) {
    CpBuf& code = cx.table->code;
    for (uint64_t n = 0; at != 0 && uint64_t(at) + 1 < code.len && n < code.len; n++) {
        // The link sits in the very word that receives the target, so it has to be read first.
        const uint32_t link = code.ptr[at + 1];
        code.ptr[at + 1] = target;
        at = link != 0 ? link - 1 : 0;
    }
}

// Joins the jumps of chain `more` to those of chain `to` (either 0 for none).
static uint32_t test_chain_join(CcCtx& cx, uint32_t to, uint32_t more) {
    if (more == 0) return to;
    CpBuf& code = cx.table->code;
    uint32_t at = more;
    for (uint64_t n = 0; uint64_t(at) + 1 < code.len && n < code.len; n++) {
        const uint32_t link = code.ptr[at + 1];
        if (link == 0) {
            // The last link of more is pointed at the head of to. Joining to = 10 with more = 16
            // puts 11 into word 17, and 16 becomes the head of the whole chain.
            code.ptr[at + 1] = to != 0 ? to + 1 : 0;
            break;
        }
        at = link - 1;
    }
    return more;
}

// Emits code that jumps when expr is false (OP_JF) or true (OP_JT) and falls through otherwise.
// The result is the head of a chain for cc_patch_test; 0 comes back when the pass was refused.
Result<uint32_t> cc_test_jump(CcCtx& cx, uint32_t expr, uint32_t op) {
    const AstStore& s = *cx.ast;
    // Each ! is dropped by swapping the jump's sense, so !!x ends with the original op. After
    // eight the rest is compiled as an ordinary value.
    for (uint32_t i = 0; i < 8 && expr != 0 && ast::ast_kind(s, expr) == ast::UNARY &&
                         ast::ast_a(s, expr) == ast::UNARY_NOT;
         i++) {
        op = op == OP_JF ? OP_JT : OP_JF;
        expr = ast::ast_b(s, expr);
    }
    // a && b and a || b tested as two jumps: only the truth of the whole is read. The jump of
    // a whose sense matches the whole's goes where the whole's goes (the chain), the other just
    // past the test of b.
    if (expr != 0 && ast::ast_kind(s, expr) == ast::LOGICAL &&
        (ast::ast_a(s, expr) == 34 || ast::ast_a(s, expr) == 35)) {
        // This recursion does not pass through cc_expr, so it has to keep count of the nesting
        // itself.
        if (cx.depth > CC_DEPTH_MAX) {
            cx.ok = 0;
            return {STATUS_OK, 0};
        }
        // For a && b under OP_JF, either operand being false decides the whole, so both jumps
        // share the target. Under OP_JT a false a must merely skip b: its jump is patched to the
        // point after b's test, and b's jump alone is returned.
        const bool both = (ast::ast_a(s, expr) == 34) == (op == OP_JF);
        const uint32_t left_op = ast::ast_a(s, expr) == 34 ? OP_JF : OP_JT;
        cx.depth++;
        Result<uint32_t> l = cc_test_jump(cx, ast::ast_b(s, expr), left_op);
        if (!l.ok() || !cx.ok) return {l.status, 0};
        Result<uint32_t> r = cc_test_jump(cx, ast::ast_c(s, expr), op);
        if (!r.ok() || !cx.ok) return {r.status, 0};
        cx.depth--;
        if (both) return {STATUS_OK, test_chain_join(cx, l.value, r.value)};
        cc_patch_test(cx, l.value, cc_here(cx));
        return {STATUS_OK, r.value};
    }
    // x == null and x != null (either side null) as one jump on x: the null literal has no
    // effect to keep, and == of null is true for undefined and null alone. Only a jump taken when
    // false, which is never a back edge.
    uint32_t nul_c = 0xFF;
    if (op == OP_JF && expr != 0 && ast::ast_kind(s, expr) == ast::BINARY &&
        (ast::ast_a(s, expr) == lex::P_EQ || ast::ast_a(s, expr) == lex::P_NE)) {
        const uint32_t l = ast::ast_b(s, expr), r = ast::ast_c(s, expr);
        const bool ln = l != 0 && ast::ast_kind(s, l) == ast::NULL_LITERAL;
        const bool rn = r != 0 && ast::ast_kind(s, r) == ast::NULL_LITERAL;
        // Exactly one side may be the literal; null == null goes the ordinary way. 0xFF in nul_c
        // marks no null test, because 0 is itself a valid operand of the jump.
        if (ln != rn) {
            // Jump when x == null is false: x is neither; when x != null is false: x is one.
            nul_c = ast::ast_a(s, expr) == lex::P_EQ ? JNUL_NOT : 0;
            expr = ln ? r : l;
        }
    }
    const uint32_t mark = cx.next_reg;
    const uint32_t r = cc_reg(cx);
    if (!cx.ok) return {STATUS_OK, 0};
    // The value may come back in a register other than r, such as a local's. Such a register is
    // still needed later, so the jump marks its operand dead when it is r itself and not
    // otherwise.
    Result<uint32_t> v = cc_expr_rv(cx, expr, r);
    if (!v.ok()) return {v.status, 0};
    cc_free_to(cx, mark);
    if (nul_c != 0xFF) return {STATUS_OK, cc_emit(cx, OP_JNUL, 0, v.value, nul_c, 0)};
    // The fresh temporary r is free once the jump has read it.
    return {STATUS_OK, cc_emit(cx, op, v.value == r ? JUMP_TEST_DEAD : 0, v.value, 0, 0)};
}

CcRes cc_expr_unused(CcCtx& cx, uint32_t node) {
    const AstStore& s = *cx.ast;
    if (!cx.program && node != 0 && ast::ast_kind(s, node) == ast::SEQUENCE) {
        const uint32_t st = ast::ast_a(s, node), n = ast::ast_b(s, node);
        // Each element of the sequence is discarded in turn, the last included, so none needs a
        // result register kept for it.
        for (uint32_t i = 0; i < n && cx.ok; i++) {
            CcRes e = cc_expr_unused(cx, ast::ast_list_at(s, st, i));
            if (!e.ok()) return e;
        }
        return {STATUS_OK, cx.ok};
    }
    if (!cx.program && node != 0 && ast::ast_kind(s, node) == ast::ASSIGNMENT &&
        ast::ast_kind(s, ast::ast_b(s, node)) == ast::IDENTIFIER) {
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, ast::ast_b(s, node)));
        if (!key.ok()) return {key.status, 0};
        const int64_t local = cc_local(cx, key.value);
        // Handing over the local's own register as destination spares the closing move, since the
        // assignment leaves that out when both are the same. A const local falls through, and the
        // assignment code below refuses it.
        if (local >= 0 && !cc_local_const(cx, key.value)) return cc_expr(cx, node, uint32_t(local));
    }
    const uint32_t mark = cx.next_reg;
    const uint32_t r = cc_reg(cx);
    if (!cx.ok) return CC_REFUSED;
    const bool unread = !cx.program && node != 0 && ast::ast_kind(s, node) == ast::ASSIGNMENT;
    CcRes e = unread ? cc_assign_stmt(cx, node, r) : cc_expr(cx, node, r);
    if (!e.ok()) return e;
    cc_free_to(cx, mark);
    return {STATUS_OK, cx.ok};
}

// Reserves registers and as many placeholder instructions at this point of the code. cc_kpool_reg
// later turns placeholders into constant loads, which therefore run here, ahead of the code that
// uses them. Answers 0 without reserving anything when too many pools are open or the registers
// would pass the top.
uint32_t cc_kpool_open(CcCtx& cx) {
    if (cx.kpool_count >= CC_KPOOL_MAX || cx.next_reg + CC_KPOOL_SLOTS > CC_KPOOL_REG_TOP) return 0;
    const uint32_t at = cc_here(cx), reg = cx.next_reg;
    for (uint32_t i = 0; i < CC_KPOOL_SLOTS; i++) cc_reg(cx);
    // Moves of a register onto itself until filled; the close makes the first one left a jump.
    for (uint32_t i = 0; i < CC_KPOOL_SLOTS; i++) cc_emit(cx, OP_MOV, reg + i, reg + i, 0, 0);
    if (!cx.ok) return 0;
    const uint32_t p = cx.kpool_count++;
    cx.kpool_at[p] = at;
    cx.kpool_reg[p] = reg;
    cx.kpool_used[p] = 0;
    return 1;
}

// Closes the pool opened last, so closing must follow the reverse order of opening. From here on
// the pool takes no more constants, which matters because the jump would skip them.
void cc_kpool_close(CcCtx& cx, uint32_t opened) {
    if (!opened || cx.kpool_count == 0) return;
    const uint32_t p = --cx.kpool_count;
    // The slots left over are skipped by one forward jump; a single one stays a move, since a
    // jump to the next instruction would read as a backward one (a budget step, a loop head).
    const uint32_t used = cx.kpool_used[p];
    // A slot is two words. A pool at 100 with 3 slots used gets its jump at 106, aimed at 100 + 2
    // * CC_KPOOL_SLOTS, just past the last placeholder.
    const uint64_t at = uint64_t(cx.kpool_at[p]) + 2 * used;
    CpBuf& code = cx.table->code;
    if (used + 1 < CC_KPOOL_SLOTS && at + 1 < code.len) {
        code.ptr[at] = OP_JMP;
        code.ptr[at + 1] = cx.kpool_at[p] + 2 * CC_KPOOL_SLOTS;
    }
    cc_free_to(cx, cx.kpool_reg[p]);
}

uint32_t cc_kpool_reg(CcCtx& cx, uint64_t bits, uint32_t k) {
    // Open pools are searched first, so a constant with the same bits is loaded once and shared.
    for (uint32_t p = 0; p < cx.kpool_count; p++)
        for (uint32_t i = 0; i < cx.kpool_used[p]; i++)
            if (cx.kpool_bits[p][i] == bits) return cx.kpool_reg[p] + i;
    // Pools are tried from the outermost inward, so a constant is loaded at the earliest point
    // that still has room. CC_NO_KREG tells the caller that no slot was free.
    for (uint32_t p = 0; p < cx.kpool_count; p++) {
        const uint32_t i = cx.kpool_used[p];
        if (i == CC_KPOOL_SLOTS) continue;
        CpBuf& code = cx.table->code;
        const uint64_t at = uint64_t(cx.kpool_at[p]) + 2 * i;
        if (at + 1 >= code.len) return CC_NO_KREG;
        const uint32_t reg = cx.kpool_reg[p] + i;
        code.ptr[at] = OP_LDK | reg << 8;
        code.ptr[at + 1] = k;
        cx.kpool_bits[p][i] = bits;
        cx.kpool_used[p] = i + 1;
        return reg;
    }
    return CC_NO_KREG;
}

// Tells whether evaluating node leaves the register of base as it was, so that assign_to may use
// it without a copy. A 0 is the cautious answer and costs a copy.
uint32_t cc_keeps_base(CcCtx& cx, uint32_t node, uint32_t base) {
    if (cc_rein(cx, node, 0)) return 1;
    const AstStore& s = *cx.ast;
    if (cx.fn_local && ast::ast_kind(s, base) == ast::IDENTIFIER && !cc_schreibt_name(cx, node, ast::ast_a(s, base), 0))
        return 1;
    if (ast::ast_kind(s, node) != ast::UPDATE) return 0;
    const uint32_t arg = ast::ast_b(s, node);
    if (ast::ast_kind(s, arg) != ast::IDENTIFIER) return 0;
    if (ast::ast_kind(s, base) == ast::THIS_EXPRESSION) return 1;
    // With the update i++ as node, a base o keeps its value, but the base i does not.
    return ast::ast_kind(s, base) == ast::IDENTIFIER && ast::ast_a(s, base) != ast::ast_a(s, arg);
}

uint32_t cc_static_key_moeglich(const AstStore& ast, uint32_t node) {
    if (node == 0) return 0;
    uint32_t k = ast::ast_kind(ast, node);
    return k == ast::IDENTIFIER || k == ast::STRING_LITERAL;
}

Result<uint64_t> cc_key(CcCtx& cx, uint32_t name_id) {
    Result<val::Key> k = val::key_for_name(cx.realm, name_id);
    return {k.status, k.value};
}

// Callers ask cc_static_key_moeglich first, as whatever is not an identifier is read here as a
// string literal. String keys come out even: id 0 gives 2 and id 6 gives 14.
Result<uint64_t> cc_static_key(CcCtx& cx, uint32_t node) {
    const AstStore& s = *cx.ast;
    if (ast::ast_kind(s, node) == ast::IDENTIFIER) return cc_key(cx, ast::ast_a(s, node));
    Result<val::JsStr*> str = val::str_from_ast(cx.realm, ast::ast_a(s, node), ast::ast_b(s, node));
    if (!str.ok()) return {str.status, 0};
    Result<uint64_t> id = val::intern_units(cx.realm, str.value);
    if (!id.ok()) return {id.status, 0};
    return {STATUS_OK, (id.value + 1) * 2};
}

uint32_t is_anonymous_fn(const AstStore& ast, uint32_t node) {
    if (node == 0) return 0;
    uint32_t k = ast::ast_kind(ast, node);
    return (k == ast::FUNCTION || k == ast::CLASS) && ast::ast_a(ast, node) == 0;
}

// A failure to store is ignored, since the answer is then simply worked out again. In the memo 0
// is unknown, 1 is no and 2 is yes.
void jmp_memo_set(BcState& st, uint32_t node, uint32_t v) { (void)bc_set_jump_memo(st, node, v); }

// Answers 1 for a break or continue anywhere below node, even one whose loop lies inside the
// subtree: while (x) { break; } gives 1. Past 200 levels it also answers 1, the cautious side.
uint32_t subtree_jumps_out(BcState& st, const AstStore& ast, uint32_t node, uint32_t depth) {
    if (node == 0) return 0;
    if (depth > 200) {
        st.depth_cut = 1;
        return 1;
    }
    uint32_t memo = jmp_memo(st, node);
    if (memo != 0) return memo == 2;
    uint32_t kind = ast::ast_kind(ast, node);
    if (kind == ast::BREAK || kind == ast::CONTINUE) {
        jmp_memo_set(st, node, 2);
        return 1;
    }
    // A break or continue cannot leave a function, so bodies of functions and classes are not
    // entered.
    if (kind == ast::FUNCTION || kind == ast::CLASS || kind == ast::CLASS_METHOD) {
        jmp_memo_set(st, node, 1);
        return 0;
    }
    // The flag is cleared to learn whether this very subtree was cut short. A cut answer depends
    // on the depth the walk began at, so it is not memoized: a node met at depth 150 may be cut
    // where the same node met at depth 10 is not. An earlier cut is put back afterwards, so the
    // nodes above stay unmemoized too.
    uint64_t saved = st.depth_cut;
    st.depth_cut = 0;
    uint32_t r = kids_jump_out(st, ast, node, kind, depth);
    if (st.depth_cut == 0) jmp_memo_set(st, node, r ? 2 : 1);
    if (saved) st.depth_cut = 1;
    return r;
}

static uint32_t list_jumps(BcState& st, const AstStore& ast, uint32_t start, uint32_t count, uint32_t depth) {
    for (uint32_t i = 0; i < count; i++)
        if (subtree_jumps_out(st, ast, ast::ast_list_at(ast, start, i), depth + 1)) return 1;
    return 0;
}

// Which fields are children depends on the kind, and the others hold operators, names, flags or
// counts that must not be walked as nodes. Lists are a start and a count.
uint32_t kids_jump_out(BcState& st, const AstStore& ast, uint32_t node, uint32_t kind, uint32_t depth) {
    uint32_t a = ast::ast_a(ast, node), b = ast::ast_b(ast, node), c = ast::ast_c(ast, node);
    auto sub = [&](uint32_t n) { return subtree_jumps_out(st, ast, n, depth + 1); };
    switch (kind) {
    case ast::PROGRAM: case ast::ARRAY_LITERAL: case ast::OBJECT_LITERAL: case ast::TEMPLATE_LITERAL:
    case ast::SEQUENCE: case ast::BLOCK: case ast::ARRAY_PATTERN: case ast::OBJECT_PATTERN:
        return list_jumps(st, ast, a, b, depth);
    case ast::VARIABLE_DECLARATION:
        return list_jumps(st, ast, b, c, depth);
    case ast::CALL: case ast::NEW: case ast::SWITCH: case ast::SWITCH_CASE:
        return sub(a) || list_jumps(st, ast, b, c, depth);
    case ast::EXPRESSION_STATEMENT: case ast::RETURN: case ast::THROW: case ast::SPREAD: case ast::OPTIONAL_CHAIN:
    case ast::YIELD: case ast::AWAIT:
        return sub(a);
    case ast::LABELED: case ast::UNARY: case ast::UPDATE: case ast::CATCH:
        return sub(b);
    case ast::BINARY: case ast::LOGICAL: case ast::ASSIGNMENT:
        return sub(b) || sub(c);
    case ast::MEMBER: case ast::PROPERTY: case ast::VARIABLE_DECLARATOR: case ast::ASSIGNMENT_PATTERN:
    case ast::WITH:
        return sub(a) || sub(b);
    case ast::CONDITIONAL: case ast::IF: case ast::FOR_IN: case ast::FOR_OF: case ast::WHILE: case ast::DO_WHILE:
    case ast::TRY:
        return sub(a) || sub(b) || sub(c);
    case ast::FOR:
        return sub(a) || sub(b) || sub(c) || sub(ast::ast_d(ast, node));
    default:
        // A kind not listed counts as having no jumps below it, so a new kind with child nodes
        // needs a case above, or a break beneath it goes unnoticed.
        return 0;
    }
}

}  // namespace bc
