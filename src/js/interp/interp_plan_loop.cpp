// Loop plans: a for statement of arithmetic on local number variables run as one register program
// (loop_plan_run), and the register form of arithmetic plans, which names its values as loop
// programs do (plan_fast_make, plan_fast_run). See interp_plan.cpp.
#include "foundation/math.h"
#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/interp/interp_plan_intern.h"

// Loop plans: a for statement whose test, body and update are all arithmetic on local number
// variables (stores of plans, ++ and --, ifs with planned tests, blocks of those) runs as one
// program over doubles held in registers. Nothing else can run while it does (no calls, no
// getters, no conversions of other values), so the variables are read from their bindings once
// when the loop enters the program and written back when it leaves: when the test fails, or
// before a budget step that needs more than the count, whose side the caller then takes.
namespace interp {

namespace {

// Layout in AstStore.plans: the root node, the length in words, the registers, the constants,
// the failed entries since the last good one, the nodes the loop's test counts and its last
// line, the body's statements in registers less those run the full way (call statements that
// gave up on their calls count as the latter); then one word per register (its name's JsNames id, with LR_STORED set when the loop
// stores into it), two per constant (the double's low and high word), and the code.
constexpr uint32_t LH_ROOT = 0;
constexpr uint32_t LH_LEN = 1;
constexpr uint32_t LH_REGS = 2;
constexpr uint32_t LH_CONSTS = 3;
constexpr uint32_t LH_FAILS = 4;
constexpr uint32_t LH_TEST_NODES = 5;
constexpr uint32_t LH_TEST_LINE = 6;
constexpr uint32_t LH_MARGIN = 7;
constexpr uint32_t LOOP_HEAD = 8;
// Values the code names by index: the registers, then the constants, then the temporaries of
// an expression (one per depth of its evaluation stack).
constexpr uint32_t LOOP_REGS_MAX = 16;
constexpr uint32_t LOOP_CONSTS_MAX = 64;
constexpr uint32_t LV_CONST = LOOP_REGS_MAX;
constexpr uint32_t LV_TEMP = LV_CONST + LOOP_CONSTS_MAX;
constexpr uint32_t LV_COUNT = LV_TEMP + PLAN_STACK_MAX;
constexpr uint32_t LV_NONE = 0xFFFFFFFFu;

// The register form of a plan: the names (each once: the offset of its first step, whose key
// plan_keys keeps), the literals, then the instructions on values named as in a loop program
// (names first, then literals, then temporaries); the comparison at the top, if any, is done
// last on its two operands. A store instruction writes its value to the name's register and
// binding, so later reads of the name take the register; a name stored before it is read has
// FN_UNLOADED on its offset and is not read at the start. Head: names, literals, instructions,
// the answer's index (FV_NONE for a store plan), the comparison (0 none) and its two operands.
constexpr uint32_t FN_UNLOADED = 0x80000000u;
// V[d] = V[a] into the name of register d, whose store step is at offset b of the plan.
constexpr uint32_t FX_STORE = 0x100;
constexpr uint32_t STORE_REREADS_MIN = 1;

}  // namespace

uint32_t plan_fast_make(PlanBuild& b) {
    const uint32_t f = b.n;
    uint32_t names[PLAN_LEAVES_MAX], nnames = 0;
    uint64_t lits[PLAN_LEAVES_MAX];
    uint32_t nlits = 0;
    uint32_t ops[4 * FAST_OPS_MAX], nops = 0;
    uint32_t stack[PLAN_STACK_MAX], sp = 0;
    uint32_t cmp = 0, cmp_a = 0, cmp_b = 0, answer = 0;
    bool stores = false;
    uint32_t reads = 0, loaded = 0;  // load steps, and names read at the start
    for (uint32_t i = PLAN_HEAD; i < b.n;) {
        const uint32_t code = b.w[i];
        if (code >= PS_OP) {
            const uint32_t op = code - PS_OP;
            if (sp < 2) return 0;
            const uint32_t y = stack[--sp], x = stack[--sp];
            const uint32_t ai = loop_index(LOOP_ARITH, 11, op);
            if (ai == 11) {
                if (i + 1 != b.n || !plan_compare(op) || stores) return 0;
                cmp = op;
                cmp_a = x;
                cmp_b = y;
                i += 1;
                continue;
            }
            if (nops >= FAST_OPS_MAX) return 0;
            const uint32_t t = FV_TEMP + sp;
            ops[4 * nops] = LX_ADD + ai;
            ops[4 * nops + 1] = t;
            ops[4 * nops + 2] = x;
            ops[4 * nops + 3] = y;
            nops++;
            stack[sp++] = t;
            i += 1;
        } else if (code == PS_LOAD || code == PS_STORE) {
            uint32_t v = 0;
            while (v < nnames && b.w[(names[v] & ~FN_UNLOADED) + 1] != b.w[i + 1]) v++;
            if (v == nnames) {
                if (nnames >= PLAN_LEAVES_MAX) return 0;
                names[nnames++] = code == PS_STORE ? i | FN_UNLOADED : i;
                if (code == PS_LOAD) loaded++;
            }
            if (code == PS_LOAD) {
                reads++;
                if (sp >= PLAN_STACK_MAX) return 0;
                stack[sp++] = v;
                i += 5;
                continue;
            }
            if (sp != 1 || nops >= FAST_OPS_MAX) return 0;
            stores = true;
            ops[4 * nops] = FX_STORE;
            ops[4 * nops + 1] = v;
            ops[4 * nops + 2] = stack[--sp];
            ops[4 * nops + 3] = i;
            nops++;
            i += 8;
        } else if (code == PS_CONST) {
            const uint64_t bits = uint64_t(b.w[i + 1]) | (uint64_t(b.w[i + 2]) << 32);
            uint32_t v = 0;
            while (v < nlits && lits[v] != bits) v++;
            if (v == nlits) {
                if (nlits >= PLAN_LEAVES_MAX) return 0;
                lits[nlits++] = bits;
            }
            if (sp >= PLAN_STACK_MAX) return 0;
            stack[sp++] = FV_CONST + v;
            i += 3;
        } else {
            return 0;
        }
    }
    if (stores) {
        // Stores go one by one either way: the registers pay only where a name is read again
        // (a later part reading what an earlier one stored, or a name read twice).
        if (sp != 0 || reads < loaded + STORE_REREADS_MIN) return 0;
        answer = FV_NONE;
    } else if (cmp == 0) {
        if (sp != 1) return 0;
        answer = stack[0];
    } else if (sp != 0) {
        return 0;
    }
    if (f + FAST_HEAD + nnames + 2 * nlits + 4 * nops > PLAN_WORDS_MAX) return 0;
    // The names read at the start go first, so that the run reads them without passing the others.
    uint32_t order[PLAN_LEAVES_MAX], renum[PLAN_LEAVES_MAX], nread = 0;
    for (uint32_t pass = 0; pass < 2; pass++)
        for (uint32_t i = 0; i < nnames; i++)
            if (((names[i] & FN_UNLOADED) != 0) == (pass == 1)) {
                renum[i] = nread;
                order[nread++] = names[i];
            }
    if (nread != nnames) return 0;
    auto re = [&](uint32_t v) { return v < nnames ? renum[v] : v; };
    for (uint32_t i = 0; i < nops; i++) {
        uint32_t* op = ops + 4 * i;
        op[1] = re(op[1]);
        op[2] = re(op[2]);
        if (op[0] != FX_STORE) op[3] = re(op[3]);
    }
    uint32_t* w = b.w + f;
    w[0] = nnames;
    w[1] = nlits;
    w[2] = nops;
    w[3] = answer == FV_NONE ? FV_NONE : re(answer);
    w[4] = cmp;
    w[5] = re(cmp_a);
    w[6] = re(cmp_b);
    w[7] = loaded;
    uint32_t k = FAST_HEAD;
    for (uint32_t i = 0; i < nnames; i++) w[k++] = order[i];
    for (uint32_t i = 0; i < nlits; i++) {
        w[k++] = uint32_t(lits[i]);
        w[k++] = uint32_t(lits[i] >> 32);
    }
    for (uint32_t i = 0; i < 4 * nops; i++) w[k++] = ops[i];
    return f;
}

namespace {

// The counts of the parts a register form's stores ended, as each store step would leave them.
inline void plan_fast_counts(Realm* realm, uint64_t counted, uint32_t line, uint32_t part, uint64_t last,
                             uint64_t* stored, uint32_t* done) {
    InterpCtx& c = *realm->ctx;
    c.node_count += counted;
    c.line = line;
    *stored = last;
    if (done != nullptr) *done = part;
}

}  // namespace

__attribute__((noinline)) int plan_fast_run(Realm* realm, val::Env* env, const uint32_t* p, const uint32_t* hints,
                                             double* out, uint64_t* stored, uint32_t* done) {
    const uint32_t* f = p + p[PH_FAST];
    const uint32_t nnames = f[0], nlits = f[1], nops = f[2], loaded = f[7];
    if (nnames > PLAN_LEAVES_MAX || nlits > PLAN_LEAVES_MAX || loaded > nnames) return 0;
    // A value plan (run without *stored) never stores: such a plan fails as its steps would, at its
    // first store, and nothing before that has any effect.
    if (f[3] == FV_NONE && stored == nullptr) return 0;
    double V[FV_COUNT];
    const uint32_t* k = f + FAST_HEAD;
    const uint32_t len = p[PH_LEN];
    for (uint32_t i = 0; i < loaded; i++) {
        uint64_t v = 0;
        if (k[i] + 5 > len || !plan_name_get(realm, env, p + k[i], hints, &v)) return 0;
        if (val::is_smi(v)) V[i] = val::smi_f64(v);
        else if (val::tag_is(v, val::TAG_NUMBER)) V[i] = reinterpret_cast<const val::JsNum*>(v)->num;
        else return 0;
    }
    k += nnames;
    // Each literal's two words are its double's bits, low word first: one 8-byte move each.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "literal words are read as doubles");
#pragma GCC unroll 1
    for (uint32_t i = 0; i < nlits; i++) __builtin_memcpy(&V[FV_CONST + i], k + 2 * i, 8);
    const uint32_t* q = k + 2 * nlits;
    // The stores' counts go to the context once, when the run ends either way; the last store
    // step done gives the line and part.
    uint64_t counted = 0, last = 0;
    const uint32_t* last_st = nullptr;
    for (uint32_t i = 0; i < nops; i++, q += 4) {
        const uint32_t d = q[1], a = q[2], b = q[3];
        switch (q[0]) {
            case LX_ADD: V[d] = V[a] + V[b]; break;
            case LX_SUB: V[d] = V[a] - V[b]; break;
            case LX_MUL: V[d] = V[a] * V[b]; break;
            case LX_DIV: V[d] = V[a] / V[b]; break;
            case LX_MOD: V[d] = plan_apply(OP_MOD, V[a], V[b]); break;
            case LX_AND: V[d] = plan_apply(OP_AND, V[a], V[b]); break;
            case LX_OR: V[d] = plan_apply(OP_OR, V[a], V[b]); break;
            case LX_XOR: V[d] = plan_apply(OP_XOR, V[a], V[b]); break;
            case LX_SHL: V[d] = plan_apply(OP_SHL, V[a], V[b]); break;
            case LX_SAR: V[d] = plan_apply(OP_SAR, V[a], V[b]); break;
            case LX_SHR: V[d] = plan_apply(OP_SHR, V[a], V[b]); break;
            case FX_STORE: {
                // The value boxed as the full path stores it, written as plan_exec's store step
                // writes it; where that step would fail, the run stops here.
                const uint32_t* st = p + b;
                if (b + 8 > len) goto stop;
                const double x = V[a];
                uint64_t w = 0;
                if (val::smi_passt(x)) {
                    w = val::smi_new(int64_t(x));
                } else {
                    // The box first: the slot is looked up after anything that may collect.
                    Result<uint64_t> bx = val::realm_num_boxed(realm, x);
                    if (!bx.ok()) goto stop;
                    w = bx.value;
                }
                const uint64_t key = uint64_t(st[3]) | (uint64_t(st[4]) << 32);
                const uint64_t hint = hints[st[2]];
                // A slot past the inline ones of env itself (a function's many locals) at once.
                if (hint > val::ENV_INLINE && hint - 1 - val::ENV_INLINE < env->more_n) {
                    uint64_t* m = val::env_more_at(env, hint - 1);
                    if (m[val::ENV_MORE_KEY] == key && (m[val::ENV_MORE_FLAGS] & (PLAIN_VAR | BIND_MAPPED)) == PLAIN_VAR) {
                        gc::set(env->more, &m[val::ENV_MORE_VAL], w);
                        goto stored;
                    }
                }
                if (val::Env* e = hint != 0 ? plan_env(env, hint - 1, key) : nullptr) {
                    const int64_t slot = int64_t(hint - 1);
                    if ((slot_flags_of(e, slot) & (PLAIN_VAR | BIND_MAPPED)) != PLAIN_VAR) goto stop;
                    slot_store(e, slot, w);
                } else if (!plan_global_set(realm, env, key, w)) {
                    goto stop;
                }
            stored:
                counted += st[5];
                last_st = st;
                last = w;
                V[d] = x;
                break;
            }
            default: goto stop;
        }
    }
    if (last_st != nullptr) plan_fast_counts(realm, counted, last_st[6], last_st[7], last, stored, done);
    if (f[3] == FV_NONE) *out = 0;
    else *out = f[4] != 0 ? plan_apply(f[4], V[f[5]], V[f[6]]) : V[f[3]];
    return 1;
stop:
    if (last_st != nullptr) plan_fast_counts(realm, counted, last_st[6], last_st[7], last, stored, done);
    return 0;
}

namespace {

constexpr uint32_t LOOP_WORDS_MAX = 1024;
constexpr uint32_t LOOP_NEST_MAX = 8;    // ifs and blocks within each other
constexpr uint32_t LOOP_STMTS_MAX = 64;  // statements of the whole loop
constexpr uint32_t LOOP_FAILS_MAX = 32;

struct LoopBuild {
    uint32_t w[LOOP_WORDS_MAX];
    uint32_t n;
    uint32_t regs[LOOP_REGS_MAX];
    uint32_t nregs;
    uint64_t consts[LOOP_CONSTS_MAX];
    uint32_t nconsts;
    uint32_t stmts;
    uint32_t planned;  // statements of the body block in registers
    uint32_t general;  // ... and run the full way
    uint32_t call_at;  // the LX_CALL_STMT of the statement being built, LV_NONE outside one
    uint32_t call_end; // lb.n after an LX_CALL, that no operator after it may take its answer for its own
    uint32_t callees[LOOP_STMTS_MAX];  // the offsets of the LX_CALL instructions
    uint32_t ncallees;
};

bool loop_emit(LoopBuild& lb, uint32_t code, uint32_t d, uint32_t a, uint32_t b) {
    if (lb.n + 4 > LOOP_WORDS_MAX) return false;
    lb.w[lb.n++] = code;
    lb.w[lb.n++] = d;
    lb.w[lb.n++] = a;
    lb.w[lb.n++] = b;
    return true;
}

// The register of name id `name` (made on first use); LV_NONE when there is none left.
uint32_t loop_reg(LoopBuild& lb, uint32_t name, bool stored) {
    for (uint32_t i = 0; i < lb.nregs; i++) {
        if ((lb.regs[i] & ~LR_STORED) == name) {
            if (stored) lb.regs[i] |= LR_STORED;
            return i;
        }
    }
    if (lb.nregs >= LOOP_REGS_MAX || (name & LR_STORED) != 0) return LV_NONE;
    lb.regs[lb.nregs] = name | (stored ? LR_STORED : 0);
    return lb.nregs++;
}

uint32_t loop_const(LoopBuild& lb, uint64_t bits) {
    for (uint32_t i = 0; i < lb.nconsts; i++)
        if (lb.consts[i] == bits) return LV_CONST + i;
    if (lb.nconsts >= LOOP_CONSTS_MAX) return LV_NONE;
    lb.consts[lb.nconsts] = bits;
    return LV_CONST + lb.nconsts++;
}

// The steps of an expression plan b as instructions on values: its answer's index in *out
// (a temporary when the last instruction computed it); false for a step that reads anything
// but names and literals. A comparison at the top is left undone: its operands go to *cmp_a and
// *cmp_b and its operator to *cmp (0 when the top is arithmetic).
bool loop_expr(LoopBuild& lb, const PlanBuild& b, uint32_t* out, uint32_t* cmp, uint32_t* cmp_a, uint32_t* cmp_b) {
    uint32_t stack[PLAN_STACK_MAX];
    uint32_t sp = 0;
    *cmp = 0;
    for (uint32_t i = PLAN_HEAD; i < b.n;) {
        const uint32_t code = b.w[i];
        if (code >= PS_OP) {
            const uint32_t op = code - PS_OP;
            if (sp < 2) return false;
            const uint32_t y = stack[--sp], x = stack[--sp];
            const uint32_t ai = loop_index(LOOP_ARITH, 11, op);
            if (ai == 11) {
                // Only the root compares: it is the last step.
                if (i + 1 != b.n || !plan_compare(op)) return false;
                *cmp = op;
                *cmp_a = x;
                *cmp_b = y;
                *out = LV_NONE;
                return true;
            }
            const uint32_t t = LV_TEMP + sp;
            if (!loop_emit(lb, LX_ADD + ai, t, x, y)) return false;
            stack[sp++] = t;
            i += 1;
        } else if (code == PS_CALL) {
            const uint32_t argc = b.w[i + 3];
            const uint32_t len = loop_call_len(argc);
            if (lb.call_at == LV_NONE || argc > sp || argc > PLAN_CALL_ARGS_MAX || lb.n + len > LOOP_WORDS_MAX ||
                lb.ncallees >= LOOP_STMTS_MAX)
                return false;
            sp -= argc;
            uint32_t* w = lb.w + lb.n;
            for (uint32_t k = 0; k < len; k++) w[k] = 0;
            w[0] = LX_CALL;
            w[1] = LV_TEMP + sp;
            w[2] = b.w[i + 2];
            w[3] = argc;
            w[4] = lb.call_at;
            for (uint32_t k = 0; k < argc; k++) w[8 + k] = stack[sp + k];
            lb.callees[lb.ncallees++] = lb.n;
            lb.n += len;
            lb.call_end = lb.n;
            stack[sp] = LV_TEMP + sp;
            sp++;
            i += 4;
        } else if (code == PS_LOAD || code == PS_CONST) {
            const uint32_t v = code == PS_LOAD ? loop_reg(lb, b.w[i + 1], false)
                                               : loop_const(lb, uint64_t(b.w[i + 1]) | (uint64_t(b.w[i + 2]) << 32));
            if (v == LV_NONE || sp >= PLAN_STACK_MAX) return false;
            stack[sp++] = v;
            i += code == PS_LOAD ? 5 : 3;
        } else {
            return false;
        }
    }
    if (sp != 1) return false;
    *out = stack[0];
    return true;
}

}  // namespace

void plan_build_init(PlanBuild& b, uint32_t line) {
    b.n = PLAN_HEAD;
    b.leaves = 0;
    b.unary = 0;
    b.depth = 0;
    b.nodes = 0;
    b.line = line;
    b.calls = 0;
}

namespace {

// A test (of the loop, exit set, or of an if): a Binary node's plan ending in a conditional
// jump or exit, whose target word (an if's) is left for the caller at *fix. The nodes the test
// counts (the Binary and all below it) and its last line go to *nodes and *line.
bool loop_test(const AstStore& ast, uint32_t test, bool exit, LoopBuild& lb, uint32_t* fix, uint32_t* nodes,
               uint32_t* line) {
    const ast::AstRow row = ast::ast_row(ast, test);
    const uint32_t op = row[ast::AST_A];
    if (test == 0 || row[ast::AST_KIND] != ast::BINARY || !(plan_arith(op) || plan_compare(op))) return false;
    PlanBuild b;
    plan_build_init(b, row[ast::AST_LINE]);
    if (!plan_add(ast, row[ast::AST_B], b) || !plan_add(ast, row[ast::AST_C], b)) return false;
    b.w[b.n++] = PS_OP + op;
    uint32_t v = 0, cmp = 0, x = 0, y = 0;
    if (!loop_expr(lb, b, &v, &cmp, &x, &y)) return false;
    *nodes = b.nodes + 1;
    *line = b.line;
    *fix = lb.n + 1;
    if (cmp == 0) return loop_emit(lb, exit ? LX_EXIT_TRUTH : LX_JF_TRUTH, 0, v, 0);
    // == and != of two numbers are === and !==.
    const uint32_t ci = loop_index(LOOP_CMP, 6, cmp == OP_EQ ? OP_SEQ : cmp == OP_NE ? OP_SNE : cmp);
    if (ci == 6) return false;
    return loop_emit(lb, (exit ? LX_EXIT_LT : LX_JF_LT) + ci, 0, x, y);
}

// An assignment (= or an arithmetic compound operator) of a plannable value to a name, as its
// store plan counts it, plus `extra` nodes (its statement).
bool loop_assign(const AstStore& ast, uint32_t expr, uint32_t extra, LoopBuild& lb) {
    const ast::AstRow row = ast::ast_row(ast, expr);
    const uint32_t op = row[ast::AST_A], target = row[ast::AST_B];
    if (row[ast::AST_KIND] != ast::ASSIGNMENT || target == 0 || ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER)
        return false;
    PlanBuild b;
    plan_build_init(b, row[ast::AST_LINE]);
    b.nodes = 1;
    b.calls = lb.call_at != LV_NONE ? 1 : 0;
    if (op == 39) {
        if (!plan_add(ast, row[ast::AST_C], b)) return false;
    } else {
        const uint32_t base = (op >= 40 && op <= 50 && op != 44) || op == 56 ? compound_base(op) : 0;
        if (base == 0 || !plan_add(ast, target, b) || !plan_add(ast, row[ast::AST_C], b)) return false;
        b.w[b.n++] = PS_OP + base;
    }
    // A call statement makes its call (the rest of the loop has none).
    if (lb.call_at != LV_NONE && b.calls != 0) return false;
    const uint32_t r = loop_reg(lb, ast::ast_row(ast, target)[ast::AST_A], true);
    uint32_t v = 0, cmp = 0, x = 0, y = 0;
    const uint32_t at = lb.n;
    if (r == LV_NONE || !loop_expr(lb, b, &v, &cmp, &x, &y) || cmp != 0) return false;
    if (v >= LV_TEMP && lb.n > at && lb.n != lb.call_end && lb.w[lb.n - 3] == v) {
        lb.w[lb.n - 3] = r;  // the last operator stores its answer straight into the register
    } else if (!loop_emit(lb, LX_MOV, r, v, 0)) {
        return false;
    }
    if (b.line == PLAN_LINE_CALL) return loop_emit(lb, LX_STMT_CALL, b.nodes + extra, 0, r);
    return loop_emit(lb, LX_STMT, b.nodes + extra, b.line, r);
}

// An expression statement assigning a value that calls a function (stmt, as LX_GENERAL's d
// names it with in_list set, else the node itself; rest statements after it), as its head and
// its instructions.
bool loop_call_stmt(AstStore& ast, uint32_t node, uint32_t stmt, bool in_list, uint32_t rest, LoopBuild& lb) {
    const ast::AstRow row = ast::ast_row(ast, node);
    if (node == 0 || row[ast::AST_KIND] != ast::EXPRESSION_STATEMENT || ++lb.stmts > LOOP_STMTS_MAX ||
        !loop_emit(lb, LX_CALL_STMT, stmt, rest, in_list ? 1 : 0))
        return false;
    const uint32_t at = lb.n - 4;
    if (!loop_emit(lb, 0, 0, 0, 0)) return false;
    lb.call_at = at;
    const bool ok = loop_assign(ast, row[ast::AST_A], 1, lb);
    lb.call_at = LV_NONE;
    lb.w[at + 4] = lb.n;
    return ok;
}

// ++ or -- of a name (node, an Update): its register, the step's sign and whether it is prefix.
bool loop_step_of(const AstStore& ast, uint32_t node, LoopBuild& lb, uint32_t* r, uint32_t* code, uint32_t* prefix) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t target = row[ast::AST_B];
    if (node == 0 || row[ast::AST_KIND] != ast::UPDATE || target == 0 ||
        ast::ast_row(ast, target)[ast::AST_KIND] != ast::IDENTIFIER)
        return false;
    *r = loop_reg(lb, ast::ast_row(ast, target)[ast::AST_A], true);
    *code = row[ast::AST_A] == OP_INC ? LX_INC : LX_DEC;
    *prefix = row[ast::AST_C] == 1 ? 1 : 0;
    return *r != LV_NONE;
}

bool loop_stmt(AstStore& ast, uint32_t node, bool in_list, uint32_t depth, LoopBuild& lb);

// Takes back what the build made since lb.n was at, with nregs registers (their words in regs)
// and nconsts constants.
void loop_undo(LoopBuild& lb, uint32_t at, uint32_t nregs, uint32_t nconsts, const uint32_t* regs) {
    lb.n = at;
    lb.nregs = nregs;
    lb.nconsts = nconsts;
    for (uint32_t r = 0; r < nregs; r++) lb.regs[r] = regs[r];
    while (lb.ncallees != 0 && lb.callees[lb.ncallees - 1] >= at) lb.ncallees--;
}

// The statements of a block as the statement list runner counts them. In the block that is the
// loop's body (depth 1), an expression statement or variable declaration the program cannot
// take runs the full way; the statements after it are the block's rest, which the full path
// can run from there on should the registers no longer hold numbers.
bool loop_list(AstStore& ast, uint32_t start, uint32_t count, uint32_t depth, LoopBuild& lb) {
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t stmt = ast::ast_list_at(ast, start, i);
        const uint32_t at = lb.n, nregs = lb.nregs, nconsts = lb.nconsts;
        uint32_t regs[LOOP_REGS_MAX];
        for (uint32_t r = 0; r < nregs; r++) regs[r] = lb.regs[r];
        if (loop_stmt(ast, stmt, true, depth, lb)) {
            if (depth == 1) lb.planned++;
            continue;
        }
        const uint32_t kind = ast::ast_row(ast, stmt)[ast::AST_KIND];
        if (depth != 1 || stmt == 0 || (kind != ast::EXPRESSION_STATEMENT && kind != ast::VARIABLE_DECLARATION))
            return false;
        // What the statement made of its own goes: its names need not hold numbers.
        loop_undo(lb, at, nregs, nconsts, regs);
        if (loop_call_stmt(ast, stmt, uint32_t(start) + i, true, count - i - 1, lb)) {
            lb.planned++;
            continue;
        }
        loop_undo(lb, at, nregs, nconsts, regs);
        if (!loop_emit(lb, LX_GENERAL, uint32_t(start) + i, count - i - 1, 0)) return false;
        lb.general++;
    }
    return true;
}

// One statement of the loop's body: in a statement list (in_list) or as a body or branch of its
// own, whose ++ and -- statements take another path and are left out.
bool loop_stmt(AstStore& ast, uint32_t node, bool in_list, uint32_t depth, LoopBuild& lb) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const uint32_t kind = row[ast::AST_KIND];
    if (node == 0 || depth >= LOOP_NEST_MAX || ++lb.stmts > LOOP_STMTS_MAX) return false;
    if (kind == ast::EXPRESSION_STATEMENT) {
        const uint32_t expr = row[ast::AST_A];
        const uint32_t ekind = ast::ast_row(ast, expr)[ast::AST_KIND];
        if (ekind == ast::ASSIGNMENT) return loop_assign(ast, expr, 1, lb);
        uint32_t r = 0, code = 0, prefix = 0;
        if (!in_list || ekind != ast::UPDATE || !loop_step_of(ast, expr, lb, &r, &code, &prefix)) return false;
        // The statement's value: the number after the step, or (postfix) the one before it.
        if (!prefix && !loop_emit(lb, LX_MOV, LV_TEMP, r, 0)) return false;
        return loop_emit(lb, code, r, 0, 0) &&
               loop_emit(lb, LX_STMT, 2, ast::ast_row(ast, expr)[ast::AST_LINE], prefix ? r : LV_TEMP);
    }
    if (kind == ast::BLOCK) {
        if (block_needs_env(ast, node) || !loop_emit(lb, LX_STMT, 1, row[ast::AST_LINE], LV_NONE)) return false;
        return loop_list(ast, row[ast::AST_A], row[ast::AST_B], depth + 1, lb);
    }
    if (kind == ast::IF) {
        uint32_t to_else = 0, nodes = 0, line = 0;
        // The test's count comes before its jump: both ways have counted it.
        const uint32_t count_at = lb.n;
        if (!loop_emit(lb, LX_STMT, 0, 0, LV_NONE) || !loop_test(ast, row[ast::AST_A], false, lb, &to_else, &nodes, &line))
            return false;
        lb.w[count_at + 1] = 1 + nodes;
        lb.w[count_at + 2] = line;
        if (row[ast::AST_B] != 0 && !loop_stmt(ast, row[ast::AST_B], false, depth + 1, lb)) return false;
        if (row[ast::AST_C] == 0) {
            lb.w[to_else] = lb.n;
            return true;
        }
        const uint32_t jmp_at = lb.n;
        if (!loop_emit(lb, LX_JMP, 0, 0, 0)) return false;
        lb.w[to_else] = lb.n;
        if (!loop_stmt(ast, row[ast::AST_C], false, depth + 1, lb)) return false;
        lb.w[jmp_at + 1] = lb.n;
        return true;
    }
    return false;
}

// The loop program of for or while statement node (PLAN_NONE where some part cannot be
// planned).
__attribute__((noinline)) uint32_t loop_plan_make(AstStore& ast, uint32_t node) {
    const ast::AstRow row = ast::ast_row(ast, node);
    const bool is_for = row[ast::AST_KIND] == ast::FOR;
    if (!is_for && row[ast::AST_KIND] != ast::WHILE) return PLAN_NONE;
    const uint32_t test = is_for ? row[ast::AST_B] : row[ast::AST_A], upd = is_for ? row[ast::AST_C] : 0;
    const uint32_t body = is_for ? row[ast::AST_D] : row[ast::AST_B];
    LoopBuild lb;
    lb.n = 0;
    lb.nregs = 0;
    lb.nconsts = 0;
    lb.stmts = 0;
    lb.planned = 0;
    lb.general = 0;
    lb.call_at = LV_NONE;
    lb.call_end = LV_NONE;
    lb.ncallees = 0;
    uint32_t unused = 0, test_nodes = 0, test_line = 0;
    if (!loop_test(ast, test, true, lb, &unused, &test_nodes, &test_line) || body == 0) return PLAN_NONE;
    const uint32_t at = lb.n, nregs = lb.nregs, nconsts = lb.nconsts;
    uint32_t regs[LOOP_REGS_MAX];
    for (uint32_t r = 0; r < nregs; r++) regs[r] = lb.regs[r];
    if (!loop_stmt(ast, body, false, 0, lb)) {
        // A body that is one call statement.
        loop_undo(lb, at, nregs, nconsts, regs);
        if (!loop_call_stmt(ast, body, body, false, 0, lb)) return PLAN_NONE;
        lb.planned++;
    }
    if (!loop_emit(lb, LX_BUDGET, 0, 0, 0)) return PLAN_NONE;
    // Each statement run the full way costs a write-back and a read of the registers: a body
    // mostly of those runs faster statement by statement.
    if (lb.general > lb.planned) return PLAN_NONE;
    // A callee is read from its binding, which must not be one the registers stand for.
    for (uint32_t i = 0; i < lb.ncallees; i++) {
        const uint32_t name = ast::ast_row(ast, lb.w[lb.callees[i] + 2])[ast::AST_A];
        for (uint32_t r = 0; r < lb.nregs; r++)
            if ((lb.regs[r] & ~LR_STORED) == name) return PLAN_NONE;
    }
    uint32_t back = test_nodes;
    if (upd != 0) {
        // The update clause's ++ or --: its value is nobody's.
        uint32_t r = 0, code = 0, prefix = 0;
        if (!loop_step_of(ast, upd, lb, &r, &code, &prefix) || !loop_emit(lb, code, r, 0, 0)) return PLAN_NONE;
        back += 1;
    }
    if (!loop_emit(lb, LX_LOOP, back, 0, 0)) return PLAN_NONE;
    const uint32_t len = LOOP_HEAD + lb.nregs + 2 * lb.nconsts + lb.n;
    const uint64_t off = ast.plans.len;
    if (off + len > PLAN_STORE_MAX) return PLAN_NONE;
    mem::cp_reserve(ast.plans, off + len);
    if (ast.plans.cap < off + len) return PLAN_NONE;
    uint32_t* p = ast.plans.ptr + off;
    p[LH_ROOT] = node;
    p[LH_LEN] = len;
    p[LH_REGS] = lb.nregs;
    p[LH_CONSTS] = lb.nconsts;
    p[LH_FAILS] = 0;
    p[LH_TEST_NODES] = test_nodes;
    p[LH_TEST_LINE] = test_line;
    p[LH_MARGIN] = lb.planned - lb.general;
    uint32_t* q = p + LOOP_HEAD;
    for (uint32_t i = 0; i < lb.nregs; i++) *q++ = lb.regs[i];
    for (uint32_t i = 0; i < lb.nconsts; i++) {
        *q++ = uint32_t(lb.consts[i]);
        *q++ = uint32_t(lb.consts[i] >> 32);
    }
    // Jump targets are offsets within the code.
    for (uint32_t i = 0; i < lb.n; i++) *q++ = lb.w[i];
    ast.plans.len = off + len;
    return uint32_t(off) + PLAN_AT;
}

// The binding name `key` has seen from env: its environment and slot, found through the
// declarative environments out from env; null at a with scope, the global environment or past
// GLOBAL_WALK_MAX environments.
val::Env* loop_binding(val::Env* env, uint64_t key, int64_t* slot) {
    val::Env* e = env;
    for (uint32_t i = 0; e != nullptr && i < GLOBAL_WALK_MAX; i++, e = e->parent) {
        if (e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL) return nullptr;
        const int64_t s = val::env_lookup(e, key);
        if (s >= 0) {
            *slot = s;
            return e;
        }
    }
    return nullptr;
}

}  // namespace

Result<uint64_t> loop_word(Realm* realm, double d) {
    if (val::smi_passt(d)) return {STATUS_OK, val::smi_new(int64_t(d))};
    return val::realm_num_boxed(realm, d);
}

namespace {

// Register `word` (of a plan's register table) from its binding as seen from env, the binding's
// value word in *held: false unless that is a plain binding holding a number, mutable too when
// the loop stores into it. Read again (again set), a binding found in env itself is still the
// one: nothing lies between.
bool loop_read(Realm* realm, val::Env* env, uint32_t word, double* v, val::Env** env_out, int64_t* slot_out,
               uint64_t* held, bool again) {
    const uint64_t cached = gc::vec_get(realm->name_keys, word & ~LR_STORED);
    int64_t s = again ? *slot_out : -1;
    val::Env* e = nullptr;
    if (cached != 0 && again && *env_out == env && val::env_holds(env, uint64_t(s), cached - 1)) e = env;
    else if (cached != 0) e = loop_binding(env, cached - 1, &s);
    const uint64_t need = (word & LR_STORED) != 0 ? PLAIN_VAR : val::BIND_INITIALISED;
    if (e == nullptr || (slot_flags_of(e, s) & (need | BIND_MAPPED)) != need) return false;
    const uint64_t w = slot_value_of(e, s);
    if (val::is_smi(w)) *v = val::smi_f64(w);
    else if (val::tag_is(w, val::TAG_NUMBER)) *v = reinterpret_cast<const val::JsNum*>(w)->num;
    else return false;
    *env_out = e;
    *slot_out = s;
    *held = w;
    return true;
}

// The registers the loop stores into, back into their bindings (the words in held). The box
// first: the slot is stored after anything that may collect.
uint32_t loop_write_back(Realm* realm, const uint32_t* p, uint32_t nregs, const double* v, val::Env* const* envs,
                         const int64_t* slots, uint64_t* held) {
    for (uint32_t i = 0; i < nregs; i++) {
        if ((p[LOOP_HEAD + i] & LR_STORED) == 0) continue;
        Result<uint64_t> w = loop_word(realm, v[i]);
        if (!w.ok()) return w.status;
        slot_store(envs[i], slots[i], w.value);
        held[i] = w.value;
    }
    return STATUS_OK;
}

// loop_read again after a statement run the full way, for a register whose binding lies in env
// itself and still holds the word the loop left there: the register keeps its number (a box is
// never changed), the flags being checked as loop_read checks them.
inline bool loop_reread(Realm* realm, val::Env* env, uint32_t word, double* v, val::Env** env_out, int64_t* slot_out,
                        uint64_t* held) {
    if (*env_out == env) {
        const uint64_t need = (word & LR_STORED) != 0 ? PLAIN_VAR : val::BIND_INITIALISED;
        const int64_t s = *slot_out;
        if (s >= 0 && uint64_t(s) < val::env_slots_used(env) && slot_value_of(env, s) == *held &&
            (slot_flags_of(env, s) & (need | BIND_MAPPED)) == need)
            return true;
    }
    return loop_read(realm, env, word, v, env_out, slot_out, held, true);
}

}  // namespace

Result<uint8_t> loop_plan_run(Realm* realm, uint32_t node, val::Env* env, uint64_t* value) {
    AstStore& ast = *realm->ast;
    InterpCtx& c = *realm->ctx;
    uint32_t h = ast::ast_h(ast, node);
    if (h == PLAN_NONE || c.state != ST_NORMAL || env == nullptr) return {STATUS_OK, LOOP_PLAN_NO};
    if (h == 0) {
        h = loop_plan_make(ast, node);
        ast::ast_set_h(ast, node, h);
        if (h == PLAN_NONE) return {STATUS_OK, LOOP_PLAN_NO};
    }
    const uint64_t off = uint64_t(h) - PLAN_AT;
    if (h < PLAN_AT || off + LOOP_HEAD > ast.plans.len) return {STATUS_OK, LOOP_PLAN_NO};
    uint32_t* p = ast.plans.ptr + off;
    const uint32_t nregs = p[LH_REGS], nconsts = p[LH_CONSTS];
    if (p[LH_ROOT] != node || off + p[LH_LEN] > ast.plans.len || nregs > LOOP_REGS_MAX || nconsts > LOOP_CONSTS_MAX ||
        LOOP_HEAD + nregs + 2 * nconsts > p[LH_LEN])
        return {STATUS_OK, LOOP_PLAN_NO};
    val::Env* envs[LOOP_REGS_MAX];
    int64_t slots[LOOP_REGS_MAX];
    uint64_t held[LOOP_REGS_MAX];
    double V[LV_COUNT];
    for (uint32_t i = 0; i < nregs; i++)
        if (!loop_read(realm, env, p[LOOP_HEAD + i], &V[i], &envs[i], &slots[i], &held[i], false)) goto fail;
    if (p[LH_FAILS] != 0) p[LH_FAILS] = 0;
    {
        const uint32_t* k = p + LOOP_HEAD + nregs;
        for (uint32_t i = 0; i < nconsts; i++)
            V[LV_CONST + i] = __builtin_bit_cast(double, uint64_t(k[2 * i]) | (uint64_t(k[2 * i + 1]) << 32));
        const uint32_t* code = k + 2 * nconsts;  // found again after a statement run the full way
        // The loop's test is counted as the loop enters and as each iteration goes back to it.
        uint64_t nodes = p[LH_TEST_NODES];
        const uint32_t test_line = p[LH_TEST_LINE];
        uint32_t line = test_line, call_line = 0;
        double cv = 0;
        bool cv_set = false;
        uint8_t answer = LOOP_PLAN_ENDED;
        // The statement a general step runs: list-pool index or node, whether it is an index, the
        // statements after it, the code offset to go on at.
        uint32_t gen_stmt = 0, gen_rest = 0, gen_resume = 0;
        bool gen_listed = true, gen_leave = false;
        const uint32_t* q = code;
        for (;;) {
            const uint32_t d = q[1], a = q[2], b = q[3];
            switch (q[0]) {
                case LX_ADD: V[d] = V[a] + V[b]; break;
                case LX_SUB: V[d] = V[a] - V[b]; break;
                case LX_MUL: V[d] = V[a] * V[b]; break;
                case LX_DIV: V[d] = V[a] / V[b]; break;
                case LX_MOD: V[d] = plan_mod(V[a], V[b]); break;
                case LX_AND: V[d] = plan_apply(OP_AND, V[a], V[b]); break;
                case LX_OR: V[d] = plan_apply(OP_OR, V[a], V[b]); break;
                case LX_XOR: V[d] = plan_apply(OP_XOR, V[a], V[b]); break;
                case LX_SHL: V[d] = plan_apply(OP_SHL, V[a], V[b]); break;
                case LX_SAR: V[d] = plan_apply(OP_SAR, V[a], V[b]); break;
                case LX_SHR: V[d] = plan_apply(OP_SHR, V[a], V[b]); break;
                case LX_JF_LT: if (!(V[a] < V[b])) { q = code + d; continue; } break;
                case LX_JF_GT: if (!(V[a] > V[b])) { q = code + d; continue; } break;
                case LX_JF_LE: if (!(V[a] <= V[b])) { q = code + d; continue; } break;
                case LX_JF_GE: if (!(V[a] >= V[b])) { q = code + d; continue; } break;
                case LX_JF_EQ: if (!(V[a] == V[b])) { q = code + d; continue; } break;
                case LX_JF_NE: if (!(V[a] != V[b])) { q = code + d; continue; } break;
                case LX_JF_TRUTH:
                    // ToBoolean of a number: NaN and zeros are false.
                    if (!(V[a] == V[a] && V[a] != 0)) { q = code + d; continue; }
                    break;
                case LX_EXIT_LT: if (!(V[a] < V[b])) goto ended; break;
                case LX_EXIT_GT: if (!(V[a] > V[b])) goto ended; break;
                case LX_EXIT_LE: if (!(V[a] <= V[b])) goto ended; break;
                case LX_EXIT_GE: if (!(V[a] >= V[b])) goto ended; break;
                case LX_EXIT_EQ: if (!(V[a] == V[b])) goto ended; break;
                case LX_EXIT_NE: if (!(V[a] != V[b])) goto ended; break;
                case LX_EXIT_TRUTH: if (!(V[a] == V[a] && V[a] != 0)) goto ended; break;
                case LX_MOV: V[d] = V[a]; break;
                case LX_INC: V[d] = V[d] + 1; break;
                case LX_DEC: V[d] = V[d] - 1; break;
                case LX_STMT:
                    nodes += d;
                    line = a;
                    if (b != LV_NONE) {
                        cv = V[b];
                        cv_set = true;
                    }
                    break;
                case LX_JMP: q = code + d; continue;
                case LX_BUDGET:
                    // step()'s decrement inline; the step that is due is the caller's, after the
                    // write-back.
                    if (--c.countdown != 0) [[likely]] break;
                    c.countdown = 1;  // given back
                    answer = LOOP_PLAN_BODY_DONE;
                    goto ended;
                case LX_LOOP:
                    nodes += d;
                    line = test_line;
                    q = code;
                    continue;
                case LX_CALL_STMT:
                    if (q[5] < LOOP_CALL_FAILS_MAX) [[likely]] {
                        q += 8;
                        continue;
                    }
                    gen_stmt = d;
                    gen_rest = a;
                    gen_listed = b != 0;
                    gen_resume = q[4];
                    goto general;
                case LX_CALL: {
                    // The values first: V[d] may be one of them.
                    double args[PLAN_CALL_ARGS_MAX];
                    for (uint32_t i = 0; i < b && i < PLAN_CALL_ARGS_MAX; i++) args[i] = V[q[8 + i]];
                    double r = 0;
                    const uint32_t at = uint32_t(q - code);
                    const uint8_t got =
                        b <= PLAN_CALL_ARGS_MAX
                            ? loop_body_call(realm, env, a, args, b, p + LOOP_HEAD, nregs, const_cast<uint32_t*>(q + 5), &r, &call_line)
                            : BODY_PLAN_NO;
                    if (got == BODY_PLAN_FAILED) return {STATUS_NO_MEMORY, 0};
                    // The call may have made plans (keys), moving the store.
                    p = ast.plans.ptr + off;
                    code = p + LOOP_HEAD + nregs + 2 * nconsts;
                    q = code + at;
                    uint32_t* head = p + LOOP_HEAD + nregs + 2 * nconsts + q[4];
                    if (got == BODY_PLAN_RAN) [[likely]] {
                        V[d] = r;
                        if (head[5] != 0) head[5] = 0;
                        q += loop_call_len(b);
                        continue;
                    }
                    // The whole statement the full way; the values computed for it go.
                    if (++head[5] == LOOP_CALL_FAILS_MAX) {
                        // From now on the statement is one run the full way: should those be more
                        // than the statements in registers, the loop leaves the program after it.
                        if (p[LH_MARGIN] < 2) {
                            ast::ast_set_h(ast, node, PLAN_NONE);
                            gen_leave = true;
                        } else {
                            p[LH_MARGIN] -= 2;
                        }
                    }
                    gen_stmt = head[1];
                    gen_rest = head[2];
                    gen_listed = head[3] != 0;
                    gen_resume = head[4];
                    goto general;
                }
                case LX_STMT_CALL:
                    nodes += d;
                    line = call_line;
                    cv = V[b];
                    cv_set = true;
                    break;
                case LX_GENERAL:
                    gen_stmt = d;
                    gen_rest = a;
                    gen_listed = true;
                    gen_resume = uint32_t(q - code) + 4;
                general: {
                    c.node_count += nodes;
                    c.line = line;
                    nodes = 0;
                    uint32_t st = loop_write_back(realm, p, nregs, V, envs, slots, held);
                    if (st != STATUS_OK) return {st, 0};
                    const uint32_t at = gen_resume;
                    Result<uint64_t> r = gen_listed ? eval_statements(realm, gen_stmt, 1, env) : eval_site(realm, gen_stmt, env);
                    if (!r.ok()) return {r.status, 0};
                    // The statement may have made plans, moving the store this program lies in.
                    p = ast.plans.ptr + off;
                    code = p + LOOP_HEAD + nregs + 2 * nconsts;
                    q = code + at;
                    const bool kept = off + LOOP_HEAD <= ast.plans.len && p[LH_ROOT] == node &&
                                      off + p[LH_LEN] <= ast.plans.len && at < p[LH_LEN];
                    if (!val::is_undefined(r.value) && !val::is_gap(r.value)) {
                        // A value word now, no number to box.
                        cv_set = false;
                        *value = r.value;
                    }
                    line = c.line;
                    bool same = kept && !abrupt(realm) && !gen_leave;
                    for (uint32_t i = 0; i < nregs && same; i++)
                        same = loop_reread(realm, env, p[LOOP_HEAD + i], &V[i], &envs[i], &slots[i], &held[i]);
                    if (same) continue;
                    // A break, continue or throw ends the body here; a register that holds no
                    // number any more (or a program given up) leaves the body's rest to the full path.
                    if (!abrupt(realm) && gen_rest != 0 && gen_listed) {
                        Result<uint64_t> rest = eval_statements(realm, gen_stmt + 1, gen_rest, env);
                        if (!rest.ok()) return {rest.status, 0};
                        if (!val::is_undefined(rest.value) && !val::is_gap(rest.value)) *value = rest.value;
                    }
                    return {STATUS_OK, LOOP_PLAN_BODY_DONE};
                }
                default:
                    // loop_plan_make writes no other code; should one appear, the loop stops
                    // planning and the values so far go back.
                    ast::ast_set_h(ast, node, PLAN_NONE);
                    answer = LOOP_PLAN_BODY_DONE;
                    goto ended;
            }
            q += 4;
        }
    ended:
        c.node_count += nodes;
        c.line = line;
        const uint32_t st = loop_write_back(realm, p, nregs, V, envs, slots, held);
        if (st != STATUS_OK) return {st, 0};
        if (cv_set) {
            Result<uint64_t> w = loop_word(realm, cv);
            if (!w.ok()) return {w.status, 0};
            *value = w.value;
        }
        return {STATUS_OK, answer};
    }
fail:
    if (++p[LH_FAILS] >= LOOP_FAILS_MAX) ast::ast_set_h(ast, node, PLAN_NONE);
    return {STATUS_OK, LOOP_PLAN_NO};
}

}  // namespace interp
