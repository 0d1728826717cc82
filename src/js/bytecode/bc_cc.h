// The bytecode compiler: from the flat syntax tree to the register instructions of bc.h.
//
// One pass works on a compile context (`CcCtx`) that lives on the native stack; every compiler
// function takes it first and answers (status, ok byte): status 0 or an out-of-memory status
// passed up unchanged, ok 0 once the pass was refused (the context's ok flag cleared, after
// which every further call answers at once). A construct the compiler does not translate is
// escaped: one instruction runs that node in the tree evaluator.
//
// Registers are handed out in stack order: a caller remembers `next_reg`, takes temporaries
// above it and gives them back, so operands compiled one after another land in consecutive
// registers.
#pragma once
#include <cstdint>

#include "foundation/result.h"
#include "js/bytecode/bc.h"

struct AstStore;
namespace val {
struct Realm;
}

namespace bc {

constexpr uint32_t CC_LOCALS_MAX = 96;
constexpr uint32_t CC_REG_MAX = 120;     // reaching it refuses the pass
constexpr uint32_t CC_DEPTH_MAX = 120;   // nesting of expressions and statements
constexpr uint32_t CC_SLOTS_MAX = 48;
constexpr uint32_t CC_CAPTURED_MAX = 64;
// The captured names lie in an open-addressed set twice that size (never more than half full),
// so that the capture walk over a large body tests each identifier in a step or two.
constexpr uint32_t CC_CAPTURED_SET = 2 * CC_CAPTURED_MAX;
constexpr uint32_t CC_TRY_MAX = 8;
constexpr uint32_t CC_FIN_MAX = 8;
constexpr uint32_t CC_FINJ_MAX = 64;
constexpr uint32_t CC_KX_MAX = 32;
// Number constants a loop reads as operands are loaded once before its head, into registers kept
// for them until its end: up to CC_KPOOL_SLOTS per loop, CC_KPOOL_MAX loops deep, and only while
// they stay below CC_KPOOL_REG_TOP, far from the register limit and from the JIT's limit for
// whole bodies (JIT_RUF_REGS).
constexpr uint32_t CC_KPOOL_MAX = 4;
constexpr uint32_t CC_KPOOL_SLOTS = 6;
constexpr uint32_t CC_KPOOL_REG_TOP = 32;
constexpr uint32_t CC_PEND_MAX = 256;
constexpr uint32_t CC_ARGS_MAX = 60;
constexpr uint32_t CC_NEWARR_MAX = 16;
// Object literals of up to this many constant keys are made from a template in one step.
constexpr uint32_t CC_NEWOBJ_TEMPLATE_MAX = 16;
constexpr uint32_t CC_SWITCH_MAX = 128;
constexpr uint32_t CC_NO_REG = 0xFFFFFFFFu;
constexpr uint32_t CC_NO_HOLE = 0xFFFFFFFFu;

// Locals-table flags.
constexpr uint32_t LF_LEXICAL = 0x1;
constexpr uint32_t LF_CONST = 0x2;
constexpr uint32_t LF_CHECKED = 0x4;
constexpr uint32_t LF_CHECK_EMITTED = 0x8;
constexpr uint32_t LF_SHADOW = 0x10;
constexpr uint32_t LF_SWITCH = 0x20;

// Jump-context kinds.
constexpr uint32_t KX_LABEL = 0;
constexpr uint32_t KX_SWITCH = 1;
constexpr uint32_t KX_LOOP = 2;

// The compiler's own refusal reasons (AST kinds 35-39 do not exist).
constexpr uint32_t GRUND_DECL_PATTERN = 35;
constexpr uint32_t GRUND_LEX_NO_REG = 36;
constexpr uint32_t GRUND_NO_PROMOTE = 37;
constexpr uint32_t GRUND_COLLECT = 38;
constexpr uint32_t GRUND_REFUSED = 39;
constexpr uint32_t GRUND_LIMIT = 80;   // reasons index counters below this

// Fixed name ids of the script name table.
constexpr uint32_t NAME_ARGUMENTS = 53;
constexpr uint32_t NAME_EVAL = 54;

struct CcCtx {
    BcState* table;
    AstStore* ast;
    val::Realm* realm;
    uint32_t next_reg;
    uint32_t reg_count;
    uint8_t ok;
    uint8_t strict;
    uint8_t program;
    uint64_t locals_count;
    uint64_t locals_keys[CC_LOCALS_MAX];
    uint32_t locals_regs[CC_LOCALS_MAX];
    uint32_t locals_flags[CC_LOCALS_MAX];
    uint32_t locals_hole[CC_LOCALS_MAX];
    uint8_t promoting;
    uint8_t fn_local;
    uint8_t has_inner_fn;
    uint8_t fwd_args;  // arguments appears only as x.apply(t, arguments): fwdapply serves it
    uint32_t try_depth;
    uint64_t fin_count;
    uint32_t fin_route[CC_FIN_MAX];
    uint32_t fin_value[CC_FIN_MAX];
    uint32_t fin_try_depth[CC_FIN_MAX];
    uint32_t fin_flags[CC_FIN_MAX];
    uint64_t finj_count;
    uint32_t finj_pos[CC_FINJ_MAX];
    uint32_t finj_owner[CC_FINJ_MAX];
    uint32_t fin_env_depth[CC_FIN_MAX];
    uint64_t fin_route_mask[CC_FIN_MAX];
    uint64_t kx_count;
    uint32_t kx_kind[CC_KX_MAX];
    uint32_t kx_label[CC_KX_MAX];
    uint32_t kx_try_depth[CC_KX_MAX];
    uint32_t kx_fin_count[CC_KX_MAX];
    uint32_t kx_break_depth[CC_KX_MAX];
    uint32_t kx_cont_depth[CC_KX_MAX];
    uint64_t pend_count;
    uint32_t pend_pos[CC_PEND_MAX];
    uint32_t pend_tag[CC_PEND_MAX];
    uint32_t pending_label;
    uint32_t env_depth;
    uint32_t cur_stmt;
    uint32_t cur_node;  // the expression or statement being compiled, noted with each instruction
    uint32_t fn_node;
    uint8_t escaped;
    uint32_t grund;
    uint32_t grund2;
    uint64_t slot_count;
    uint64_t slot_keys[CC_SLOTS_MAX];
    uint64_t captured_count;
    uint32_t captured[CC_CAPTURED_SET];  // 1 + name id; 0 empty
    uint8_t all_captured;
    uint32_t depth;
    // A function body's this, loaded once at the fast entry into this_reg (this never changes in
    // a function that is no derived constructor); this_uses counts the reads compiled from it.
    uint8_t has_this_reg;
    uint32_t this_reg;
    uint32_t this_uses;
    // A plain generator's body: yield compiles to the yield instruction, and the pass is taken
    // only if it compiled every yield the body holds itself (none was left to an escape).
    uint8_t gen;
    uint32_t yields;
    // The constant pools of the loops being compiled, outermost first: the code index of the
    // pool's first slot, its first register, the slots filled and the number bits of each.
    uint32_t kpool_count;
    uint32_t kpool_at[CC_KPOOL_MAX];
    uint32_t kpool_reg[CC_KPOOL_MAX];
    uint32_t kpool_used[CC_KPOOL_MAX];
    uint64_t kpool_bits[CC_KPOOL_MAX][CC_KPOOL_SLOTS];
};

using CcRes = Result<uint8_t>;
constexpr CcRes CC_DONE = {STATUS_OK, 1};
constexpr CcRes CC_REFUSED = {STATUS_OK, 0};

inline AstStore& cc_here_of(CcCtx& cx) { return *cx.ast; }

// ---- Back end
uint32_t cc_reg(CcCtx& cx);
inline void cc_free_to(CcCtx& cx, uint32_t n) { cx.next_reg = n; }
uint32_t cc_here(const CcCtx& cx);
uint32_t cc_emit(CcCtx& cx, uint32_t op, uint32_t a, uint32_t b, uint32_t c, uint32_t imm);
uint32_t cc_emit_ic(CcCtx& cx, uint32_t op, uint32_t a, uint32_t b, uint32_t imm);
uint32_t cc_emit_ic_d(CcCtx& cx, uint32_t op, uint32_t a, uint32_t b, uint32_t c, uint32_t imm);
void cc_patch(CcCtx& cx, uint32_t at, uint32_t target);
void cc_grund(CcCtx& cx, uint32_t reason);
uint32_t cc_escape(CcCtx& cx, uint32_t a, uint32_t node, uint8_t statement);
CcRes cc_expr(CcCtx& cx, uint32_t node, uint32_t dest);
uint32_t cc_rein(CcCtx& cx, uint32_t node, uint32_t depth);
// Opens a constant pool before a loop's head: its slots (filled as constants are asked for) and
// registers. 1 when opened (the loop then closes it), 0 when the pool would not fit.
uint32_t cc_kpool_open(CcCtx& cx);
void cc_kpool_close(CcCtx& cx, uint32_t opened);
// The register of the number (by its bits) in an open pool, filling a slot of the outermost pool with
// room; CC_NO_KREG when no pool holds it or has room.
constexpr uint32_t CC_NO_KREG = 0xFFFFFFFFu;
uint32_t cc_kpool_reg(CcCtx& cx, uint64_t bits, uint32_t k);
// Whether evaluating node leaves the local or this that base names as it was, so that an element
// access may read base's register in place after it: cc_rein's expressions, and ++/-- of another
// name.
uint32_t cc_keeps_base(CcCtx& cx, uint32_t node, uint32_t base);
uint32_t cc_static_key_moeglich(const AstStore& ast, uint32_t node);
Result<uint64_t> cc_static_key(CcCtx& cx, uint32_t node);
uint32_t is_anonymous_fn(const AstStore& ast, uint32_t node);
uint32_t subtree_jumps_out(BcState& st, const AstStore& ast, uint32_t node, uint32_t depth);
uint32_t kids_jump_out(BcState& st, const AstStore& ast, uint32_t node, uint32_t kind, uint32_t depth);
inline uint32_t jmp_memo(const BcState& st, uint32_t node) { return bc_jump_memo_of(st, node); }
void jmp_memo_set(BcState& st, uint32_t node, uint32_t v);
// The key word of a name id as it travels in an immediate.
Result<uint64_t> cc_key(CcCtx& cx, uint32_t name_id);

// ---- Slots, locals and scopes
int64_t cc_local_idx(const CcCtx& cx, uint64_t key);
int64_t cc_local(CcCtx& cx, uint64_t key);
uint32_t cc_local_const(const CcCtx& cx, uint64_t key);
uint32_t cc_local_add(CcCtx& cx, uint64_t key);
Result<uint32_t> cc_expr_rv(CcCtx& cx, uint32_t node, uint32_t dest);
CcRes cc_shadow_pat(CcCtx& cx, uint32_t pattern);
// Destructuring assignment through bind when every name the pattern touches lives in an
// environment (done 1), else nothing emitted (done 0).
Result<uint8_t> cc_destr_ok(CcCtx& cx, uint32_t pattern);
CcRes cc_destr_assign(CcCtx& cx, uint32_t node, uint32_t dest, uint8_t& done);
CcRes cc_shadow_list(CcCtx& cx, uint32_t start, uint32_t count);
uint32_t cc_scope_ok(CcCtx& cx, uint32_t start, uint32_t count, uint32_t allow);
uint32_t cc_scope_ok_eins(CcCtx& cx, uint32_t decl);
inline uint32_t cc_scope_ok_stmt(CcCtx& cx, uint32_t decl) { return cc_scope_ok_eins(cx, decl); }
CcRes cc_scope_push(CcCtx& cx, uint32_t start, uint32_t count);
CcRes cc_scope_push_stmt(CcCtx& cx, uint32_t decl);
CcRes cc_scope_push_top(CcCtx& cx, uint32_t start, uint32_t count);
void cc_scope_pop(CcCtx& cx, uint64_t mark);
[[nodiscard]] uint32_t cc_collect_slots(CcCtx& cx, uint32_t fn_node, uint32_t body);
CcRes cc_slot_kern(CcCtx& cx, uint32_t stmt, uint32_t flag);
CcRes cc_slot_tief(CcCtx& cx, uint32_t stmt);
CcRes cc_slot_tief_d(CcCtx& cx, uint32_t stmt, uint32_t depth);
CcRes cc_slot_liste(CcCtx& cx, uint32_t start, uint32_t count);
CcRes cc_slot_decl(CcCtx& cx, uint32_t decl, uint32_t var_only);
uint32_t cc_slot_add(CcCtx& cx, uint64_t key);
int64_t cc_slot(const CcCtx& cx, uint64_t key);
uint32_t cc_emit_ld(CcCtx& cx, uint32_t dest, uint64_t key);
uint32_t cc_emit_st(CcCtx& cx, uint32_t value, uint64_t key);
uint32_t cc_liest_name(CcCtx& cx, uint32_t node, uint32_t name_id, uint32_t depth);
// 0 when evaluating node cannot assign the name (1 when in doubt). A local held in a register is
// seen by no other function (a captured one never is held so), so only the node's own
// assignments and updates can change it: its register may then be read in place after node.
uint32_t cc_schreibt_name(CcCtx& cx, uint32_t node, uint32_t name_id, uint32_t depth);
// Compiles a test and the jump taken when it is false (op OP_JF) or true (OP_JT): the value read
// at once, so a local's register serves in place; a ! swaps the jump instead of being computed.
// The jump's index (patched by the caller with cc_patch_test), 0 when the pass was refused.
Result<uint32_t> cc_test_jump(CcCtx& cx, uint32_t expr, uint32_t op);
// Patches the jumps of a test: the one at `at` and those chained to it through their
// immediates (another's index + 1, 0 ending the chain), all to the same target.
void cc_patch_test(CcCtx& cx, uint32_t at, uint32_t target);
// An expression whose value nobody reads (a for loop's update, a function body's expression
// statement): an assignment to a register-held local, alone or in a sequence, writes only the
// local's register.
CcRes cc_expr_unused(CcCtx& cx, uint32_t node);

// ---- Expressions, calls and assignments
CcRes cc_expr_inner(CcCtx& cx, uint32_t node, uint32_t dest);
CcRes cc_call(CcCtx& cx, uint32_t node, uint32_t dest, uint8_t is_new);
CcRes cc_assign(CcCtx& cx, uint32_t node, uint32_t dest);
// An assignment whose value nobody reads (an expression statement of a function body).
CcRes cc_assign_stmt(CcCtx& cx, uint32_t node, uint32_t dest);
CcRes cc_compound(CcCtx& cx, uint32_t node, uint32_t dest);
// o.p++ and o[k]-- (update node, decrement flag, prefix flag); escapes targets it cannot write.
CcRes cc_update_member(CcCtx& cx, uint32_t node, uint32_t dest, uint8_t decrement, uint8_t prefix);
uint32_t cc_compound_base(uint32_t op);
// fresh: the ARITH_FRESH_* bits an add, sub or mul takes (cc_fresh_number).
void cc_emit_binop(CcCtx& cx, uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t fresh = 0);
// 1 when the operand node, compiled from code index `from` into reg, ended in its own arithmetic
// instruction writing reg: the number there is one no other register or record holds, and an add,
// sub or mul consuming it may write its result into that box.
uint32_t cc_fresh_number(const CcCtx& cx, uint32_t node, uint32_t from, uint32_t reg);
uint32_t cc_logisch_sprung(CcCtx& cx, uint32_t op, uint32_t reg);
// Name ids that fit the 8-bit operand of `func` mode 2.
constexpr uint32_t FUNC_NAME_MAX = 255;

// ---- Statements and control transfer
CcRes cc_stmt(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_stmt_inner(CcCtx& cx, uint32_t node, uint32_t completion);
uint32_t cc_kx_open(CcCtx& cx, uint32_t kind);
void cc_kx_close(CcCtx& cx, uint32_t i, uint32_t break_target, uint32_t cont_target);
int64_t cc_kx_find(const CcCtx& cx, uint32_t label, uint8_t is_continue);
void cc_popenv(CcCtx& cx, uint32_t depth);
CcRes cc_jump_to(CcCtx& cx, uint32_t i, uint8_t is_continue);
CcRes cc_route_return(CcCtx& cx, uint32_t reg);
void cc_fin_jump(CcCtx& cx, uint32_t f);
CcRes cc_ldsmi(CcCtx& cx, uint32_t reg, int64_t n);
uint8_t cc_stmt_flucht(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_try(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_vardecl(CcCtx& cx, uint32_t node);
Result<uint32_t> cc_decl_ort(CcCtx& cx, uint32_t decl, uint32_t target);
Result<uint8_t> cc_pat_env(CcCtx& cx, uint32_t pattern);
uint32_t block_needs_env(const AstStore& ast, uint32_t block);

// ---- Loops, switch, for-in and for-of
CcRes cc_while(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_dowhile(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_for(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_for_env(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_switch(CcCtx& cx, uint32_t node, uint32_t completion);
CcRes cc_foreach(CcCtx& cx, uint32_t node, uint32_t completion, uint8_t of);
uint32_t block_needs_env_liste(const AstStore& ast, uint32_t start, uint32_t count);
struct CcLoop {
    uint32_t kx;
    uint32_t mark;
};
CcLoop cc_loop_enter(CcCtx& cx);
void cc_loop_leave(CcCtx& cx, uint32_t kx, uint32_t mark, uint32_t break_target, uint32_t cont_target);
inline uint32_t cc_loop_mark(CcCtx&) { return 0; }
inline void cc_loop_unmark(CcCtx&, uint32_t) {}

// ---- Driver and capture analysis
Result<uint32_t> cc_pass(val::Realm* realm, BcState& st, AstStore& ast, uint32_t body, uint32_t start,
                         uint32_t count, uint8_t strict, uint8_t program, uint32_t fn_node, uint8_t promote,
                         uint8_t global, uint8_t fwd_args);
// gen_ok: a plain generator is taken too (its suspended run keeps its registers).
uint32_t bc_can_promote(const AstStore& ast, uint32_t fn_node, uint32_t body, uint8_t fwd_args = 0,
                        uint8_t gen_ok = 0);
// The yields a plain generator's body holds itself (those of nested functions left out), or
// GEN_REFUSED when it holds one the bytecode does not run (yield*, await).
constexpr uint32_t GEN_REFUSED = 0xFFFFFFFFu;
uint32_t bc_gen_own_yields(const AstStore& ast, uint32_t fn_node, uint32_t body);
// 1 when the function reads arguments only as the second argument of x.apply(t, arguments)
// calls: no parameters, not an arrow, no inner functions.
uint32_t bc_args_forward_only(const val::Realm* realm, const AstStore& ast, uint32_t fn_node, uint32_t body);
// The call x.apply(t, arguments) that fwdapply compiles.
uint32_t bc_is_fwd_apply(const val::Realm* realm, const AstStore& ast, uint32_t call);
uint32_t bc_can_promote_global(const AstStore& ast, uint32_t body);
uint32_t bc_global_knoten_ok(const AstStore& ast, uint32_t node);
CcRes cc_collect_locals(CcCtx& cx, uint32_t fn_node, uint32_t body);
CcRes cc_collect_globals(CcCtx& cx, uint32_t body);
void cc_sammle_gefangen(CcCtx& cx, uint32_t fn_node, uint32_t body);
uint32_t cc_fang_merke(CcCtx& cx, uint32_t name_id);
uint32_t cc_ist_gefangen(const CcCtx& cx, uint32_t name_id);
uint32_t bc_hat_innere_fn(const AstStore& ast, uint32_t from, uint32_t to);
uint32_t bc_name_von_fn_genannt(const AstStore& ast, uint32_t from, uint32_t name_id);
uint32_t bc_name_in_fn_genannt(const AstStore& ast, uint32_t from, uint32_t to, uint32_t name_id);
Result<uint32_t> cc_ohne_umgebung(CcCtx& cx, uint32_t fn_node, uint32_t body, uint32_t fast_start);

// ---- Statistics and refusal reasons (process-wide counters)
void c056_mess_an(uint32_t v);
uint32_t c056_mess_ist();
void c060_zeit_an(uint32_t v);
uint32_t c060_zeit_ist();
void c056_zaehl_esc(uint32_t statement, uint32_t kind);
void c056_zaehl_fnfail();
void c064_zaehl_grund(uint32_t reason);
void c064_zeit_grund_ab(uint32_t reason, uint64_t us);
void c064_zeit_grund2_ab(uint32_t reason, uint64_t us);
void c056_zaehl_ic(uint32_t hit);
void c056_zaehl_ic_grund(uint32_t reason);
void c056_zaehl_icflush();
void c060_zaehl_wo(uint32_t local, uint32_t depth, uint32_t fresh);
uint64_t c060_kind_aus();
void c060_kind_ab(uint64_t start, uint64_t saved, uint64_t end, uint32_t bytecode, uint32_t program);
uint64_t c060_kind_stand();
uint64_t c056_escx();
uint64_t c056_escs();
uint64_t c056_fnfail();
uint64_t c056_ic_hit();
uint64_t c056_ic_miss();
uint64_t c056_ic_flush();
uint64_t c056_ic_keinplatz();
uint64_t c056_ic_oertlich();
uint64_t c056_ic_gestalt();
uint64_t c056_knoten(uint32_t kind);
uint64_t c064_grund(uint32_t reason);
uint64_t c064_zeit_grund(uint32_t reason);
uint64_t c064_zeit_grund2(uint32_t reason);
uint64_t c060_lok();
uint64_t c060_glob();
uint64_t c060_tief();
uint64_t c060_lok_frisch();
uint64_t c060_zeit_zu();
uint64_t c060_zeit_ohne();
uint64_t c060_zeit_prog();
uint64_t c060_ruf_zu();
uint64_t c060_ruf_ohne();
uint64_t c060_zeit_gesamt();

}  // namespace bc
