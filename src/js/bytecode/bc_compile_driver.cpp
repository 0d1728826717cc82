// The compile driver: decides on a body's first run whether and how it becomes bytecode, runs
// the promoted and plain passes, the capture analysis, and records entries, reasons and fast
// entries in the function table.
#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/front/lex.h"
#include "js/value/val.h"

namespace bc {

// ---- Analyses over ranges of node indices (the store's creation order makes them linear)

uint32_t bc_can_promote(const AstStore& ast, uint32_t fn_node, uint32_t body, uint8_t fwd_args, uint8_t gen_ok) {
    if (fn_node == 0 || body == 0 || body <= fn_node) return 0;
    uint32_t e = ast::ast_e(ast, fn_node);
    if (e & ast::FN_ASYNC) return 0;
    if ((e & ast::FN_GENERATOR) && !gen_ok) return 0;
    if (e & ast::FN_NOT_SIMPLE) return 0;
    // The columns read in place, up to the node count (all columns hold that many; a node past it
    // reads as kind 0 and refuses nothing).
    const uint32_t hi = body < ast::ast_count(ast) ? body : ast::ast_count(ast);
    const uint32_t* kinds = ast.kind.ptr;
    const uint32_t* as = ast.a.ptr;
    for (uint32_t i = fn_node + 1; i < hi; i++) {
        const uint32_t k = kinds[i];
        if (k == ast::WITH) return 0;
        if (k == ast::IDENTIFIER) {
            uint32_t n = as[i];
            if ((n == NAME_ARGUMENTS && !fwd_args) || n == NAME_EVAL) return 0;
        }
        if (k == ast::UNARY && as[i] == ast::UNARY_DELETE) return 0;
    }
    return 1;
}

uint32_t bc_gen_own_yields(const AstStore& ast, uint32_t fn_node, uint32_t body) {
    if (fn_node == 0 || body <= fn_node || body > ast::ast_count(ast)) return GEN_REFUSED;
    uint32_t n = 0;
    for (uint32_t i = fn_node + 1; i < body; i++) {
        const uint32_t k = ast::ast_kind(ast, i);
        if (k == ast::FUNCTION) {
            // A nested function's nodes run from its own to its body's.
            const uint32_t d = ast::ast_d(ast, i);
            if (d > i && d < body) i = d;
        } else if (k == ast::YIELD) {
            if (ast::ast_b(ast, i) != 0) return GEN_REFUSED;
            n++;
        } else if (k == ast::AWAIT || (k == ast::FOR_OF && (ast::ast_d(ast, i) & 1))) {
            return GEN_REFUSED;
        }
    }
    return n;
}

uint32_t bc_is_fwd_apply(const val::Realm* realm, const AstStore& ast, uint32_t call) {
    if (ast::ast_kind(ast, call) != ast::CALL || (ast::ast_d(ast, call) & ast::CALL_OPTIONAL)) return 0;
    if (ast::ast_c(ast, call) != 2) return 0;
    const uint32_t callee = ast::ast_a(ast, call);
    if (ast::ast_kind(ast, callee) != ast::MEMBER) return 0;
    if (ast::ast_c(ast, callee) & (ast::ACCESS_COMPUTED | ast::ACCESS_OPTIONAL)) return 0;
    if (ast::ast_kind(ast, ast::ast_a(ast, callee)) == ast::SUPER) return 0;
    const uint32_t prop = ast::ast_b(ast, callee);
    if (ast::ast_kind(ast, prop) != ast::IDENTIFIER) return 0;
    const JsNames* names = val::realm_names(realm);
    if (names == nullptr || !lex::names_equal_ascii(*names, ast::ast_a(ast, prop), reinterpret_cast<const uint8_t*>("apply"), 5))
        return 0;
    const uint32_t args = ast::ast_b(ast, call);
    const uint32_t second = ast::ast_list_at(ast, args, 1);
    if (ast::ast_kind(ast, ast::ast_list_at(ast, args, 0)) == ast::SPREAD) return 0;
    return ast::ast_kind(ast, second) == ast::IDENTIFIER && ast::ast_a(ast, second) == NAME_ARGUMENTS;
}

uint32_t bc_args_forward_only(const val::Realm* realm, const AstStore& ast, uint32_t fn_node, uint32_t body) {
    if (fn_node == 0 || body <= fn_node) return 0;
    const uint32_t e = ast::ast_e(ast, fn_node);
    if (e & (ast::FN_ARROW | ast::FN_GENERATOR | ast::FN_ASYNC | ast::FN_NOT_SIMPLE)) return 0;
    if (ast::ast_c(ast, fn_node) != 0 || bc_hat_innere_fn(ast, fn_node, body)) return 0;
    // The identifiers those calls pass; every other read of arguments needs the object.
    constexpr uint32_t MAX_SITES = 8;
    uint32_t allowed[MAX_SITES];
    uint32_t n_allowed = 0, n_seen = 0;
    for (uint32_t i = fn_node + 1; i < body; i++) {
        if (!bc_is_fwd_apply(realm, ast, i)) continue;
        if (n_allowed == MAX_SITES) return 0;
        allowed[n_allowed++] = ast::ast_list_at(ast, ast::ast_b(ast, i), 1);
    }
    for (uint32_t i = fn_node + 1; i < body; i++) {
        if (ast::ast_kind(ast, i) != ast::IDENTIFIER || ast::ast_a(ast, i) != NAME_ARGUMENTS) continue;
        bool ok = false;
        for (uint32_t j = 0; j < n_allowed && !ok; j++) ok = allowed[j] == i;
        if (!ok) return 0;
        n_seen++;
    }
    return n_seen != 0;
}

uint32_t bc_global_knoten_ok(const AstStore& ast, uint32_t node) {
    uint32_t k = ast::ast_kind(ast, node);
    switch (k) {
    case 1: case 2: case 4: case 5: case 6: case 7: case 19: case 24: case 25: case 26: case 28: case 29:
    case 30: case 31: case 40: case 41: case 42: case 44: case 45: case 46: case 47: case 50: case 51:
    case 53: case 54: case 65:
        return 1;
    case ast::ASSIGNMENT:
        return ast::ast_kind(ast, ast::ast_b(ast, node)) == ast::IDENTIFIER;
    case ast::UNARY:
        return ast::ast_a(ast, node) != ast::UNARY_DELETE;
    default:
        return 0;
    }
}

uint32_t bc_can_promote_global(const AstStore& ast, uint32_t body) {
    uint32_t n = ast::ast_count(ast);
    if (body == 0 || body + 1 >= n) return 0;
    for (uint32_t i = body + 1; i < n; i++) {
        if (!bc_global_knoten_ok(ast, i)) return 0;
        if (ast::ast_kind(ast, i) == ast::IDENTIFIER) {
            uint32_t nm = ast::ast_a(ast, i);
            if (nm == NAME_ARGUMENTS || nm == NAME_EVAL) return 0;
        }
    }
    return 1;
}

static uint32_t fn_like(uint32_t k) {
    return k == ast::FUNCTION || k == ast::CLASS || k == ast::CLASS_METHOD || k == ast::STATIC_BLOCK;
}

// The end of a node range cut to the node count, for walks that read the columns in place: every
// column holds that many entries, and a node past them reads as kind 0, which no walk looks for.
static uint32_t range_end(const AstStore& ast, uint32_t to) {
    return to < ast::ast_count(ast) ? to : ast::ast_count(ast);
}

uint32_t bc_hat_innere_fn(const AstStore& ast, uint32_t from, uint32_t to) {
    const uint32_t* kinds = ast.kind.ptr;
    to = range_end(ast, to);
    for (uint32_t i = from + 1; i < to; i++)
        if (fn_like(kinds[i])) return 1;
    return 0;
}

uint32_t bc_name_in_fn_genannt(const AstStore& ast, uint32_t from, uint32_t to, uint32_t name_id) {
    const uint32_t* kinds = ast.kind.ptr;
    const uint32_t* as = ast.a.ptr;
    to = range_end(ast, to);
    uint32_t i = from + 1;
    while (i < to && !fn_like(kinds[i])) i++;
    for (i++; i < to; i++)
        if (kinds[i] == ast::IDENTIFIER && as[i] == name_id) return 1;
    return 0;
}

uint32_t bc_name_von_fn_genannt(const AstStore& ast, uint32_t from, uint32_t name_id) {
    return bc_name_in_fn_genannt(ast, from, ast::ast_count(ast), name_id);
}

namespace {

static_assert((CC_CAPTURED_SET & (CC_CAPTURED_SET - 1)) == 0 && CC_CAPTURED_SET > CC_CAPTURED_MAX);

// The set's slot of name_id: where it lies, or the empty slot where it would go. The set always
// has an empty slot (at most CC_CAPTURED_MAX of its slots are used), so the probe ends.
uint32_t captured_slot(const CcCtx& cx, uint32_t name_id) {
    uint32_t i = (name_id * 0x9E3779B1u) >> 25 & (CC_CAPTURED_SET - 1);
    while (cx.captured[i] != 0 && cx.captured[i] != name_id + 1) i = (i + 1) & (CC_CAPTURED_SET - 1);
    return i;
}

}  // namespace

uint32_t cc_fang_merke(CcCtx& cx, uint32_t name_id) {
    // An id the set cannot hold (no names table reaches it) counts every name as captured.
    if (name_id == 0xFFFFFFFFu) {
        cx.all_captured = 1;
        return 0;
    }
    const uint32_t i = captured_slot(cx, name_id);
    if (cx.captured[i] != 0) return 1;
    if (cx.captured_count >= CC_CAPTURED_MAX) {
        cx.all_captured = 1;
        return 0;
    }
    cx.captured[i] = name_id + 1;
    cx.captured_count++;
    return 1;
}

uint32_t cc_ist_gefangen(const CcCtx& cx, uint32_t name_id) {
    if (cx.all_captured) return 1;
    if (name_id == 0xFFFFFFFFu) return 0;
    return cx.captured[captured_slot(cx, name_id)] != 0;
}

void cc_sammle_gefangen(CcCtx& cx, uint32_t fn_node, uint32_t body) {
    const AstStore& s = *cx.ast;
    cx.captured_count = 0;
    cx.all_captured = 0;
    for (uint32_t& w : cx.captured) w = 0;
    uint8_t after = 0;
    const uint32_t* kinds = s.kind.ptr;
    const uint32_t* as = s.a.ptr;
    body = range_end(s, body);
    for (uint32_t i = fn_node + 1; i < body; i++) {
        uint32_t k = kinds[i];
        if (!after && k == ast::FUNCTION) {
            uint32_t inner_body = ast::ast_d(s, i);
            uint32_t e = ast::ast_e(s, i);
            if (inner_body > i && inner_body < body) {
                uint32_t from = i;
                uint8_t whole = 1;
                if ((e & ast::FN_ARROW) && (e & ast::FN_NOT_SIMPLE)) {
                    uint32_t h = ast::ast_h(s, i);
                    if (h >= 2 && h - 1 > fn_node && h - 1 <= i) from = h - 1;
                    else whole = 0;
                }
                if (whole) {
                    for (uint32_t j = from; j <= inner_body; j++) {
                        if (kinds[j] == ast::IDENTIFIER && !cc_fang_merke(cx, as[j])) return;
                    }
                    i = inner_body;
                    continue;
                }
            }
        }
        if (fn_like(k)) {
            after = 1;
            continue;
        }
        if (after && k == ast::IDENTIFIER && !cc_fang_merke(cx, as[i])) return;
    }
}

CcRes cc_collect_locals(CcCtx& cx, uint32_t fn_node, uint32_t body) {
    const AstStore& s = *cx.ast;
    cx.has_inner_fn = uint8_t(bc_hat_innere_fn(s, fn_node, body));
    if (cx.has_inner_fn) cc_sammle_gefangen(cx, fn_node, body);
    uint32_t ps = ast::ast_b(s, fn_node), pn = ast::ast_c(s, fn_node);
    for (uint32_t i = 0; i < pn; i++) {
        uint32_t p = ast::ast_list_at(s, ps, i);
        if (ast::ast_kind(s, p) != ast::IDENTIFIER) return CC_REFUSED;
        uint32_t name = ast::ast_a(s, p);
        if (cx.has_inner_fn && cc_ist_gefangen(cx, name)) continue;
        Result<uint64_t> key = cc_key(cx, name);
        if (!key.ok()) return {key.status, 0};
        if (!cc_local_add(cx, key.value)) return CC_REFUSED;
    }
    for (uint32_t i = fn_node + 1; i < body; i++) {
        if (ast::ast_kind(s, i) != ast::VARIABLE_DECLARATION || ast::ast_a(s, i) != 0) continue;
        uint32_t ds = ast::ast_b(s, i), dn = ast::ast_c(s, i);
        for (uint32_t j = 0; j < dn; j++) {
            uint32_t t = ast::ast_a(s, ast::ast_list_at(s, ds, j));
            if (ast::ast_kind(s, t) != ast::IDENTIFIER) return CC_REFUSED;
            uint32_t name = ast::ast_a(s, t);
            if (cx.has_inner_fn && cc_ist_gefangen(cx, name)) continue;
            Result<uint64_t> key = cc_key(cx, name);
            if (!key.ok()) return {key.status, 0};
            if (!cc_local_add(cx, key.value)) return CC_REFUSED;
        }
    }
    return CC_DONE;
}

CcRes cc_collect_globals(CcCtx& cx, uint32_t body) {
    const AstStore& s = *cx.ast;
    uint32_t n = ast::ast_count(s);
    for (uint32_t i = body + 1; i < n; i++) {
        if (ast::ast_kind(s, i) != ast::VARIABLE_DECLARATION || ast::ast_a(s, i) != 0) continue;
        uint32_t ds = ast::ast_b(s, i), dn = ast::ast_c(s, i);
        for (uint32_t j = 0; j < dn; j++) {
            uint32_t t = ast::ast_a(s, ast::ast_list_at(s, ds, j));
            if (ast::ast_kind(s, t) != ast::IDENTIFIER) return CC_REFUSED;
            uint32_t name = ast::ast_a(s, t);
            if (bc_name_von_fn_genannt(s, body, name)) continue;
            Result<uint64_t> key = cc_key(cx, name);
            if (!key.ok()) return {key.status, 0};
            if (!cc_local_add(cx, key.value)) return CC_REFUSED;
        }
    }
    return CC_DONE;
}

Result<uint32_t> cc_ohne_umgebung(CcCtx& cx, uint32_t fn_node, uint32_t body, uint32_t fast_start) {
    (void)body;
    const AstStore& s = *cx.ast;
    uint32_t e = ast::ast_e(s, fn_node);
    if (e & (0x2 | ast::FN_GENERATOR | ast::FN_ASYNC)) return {STATUS_OK, ENTRY_REFUSED};
    if (e & ast::FN_NOT_SIMPLE) return {STATUS_OK, ENTRY_REFUSED};
    if (cx.has_inner_fn) return {STATUS_OK, ENTRY_REFUSED};
    uint32_t ps = ast::ast_b(s, fn_node), pn = ast::ast_c(s, fn_node);
    if (pn >= 64) return {STATUS_OK, ENTRY_REFUSED};
    for (uint32_t i = 0; i < pn; i++) {
        uint32_t p = ast::ast_list_at(s, ps, i);
        if (ast::ast_kind(s, p) != ast::IDENTIFIER) return {STATUS_OK, ENTRY_REFUSED};
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, p));
        if (!key.ok()) return {key.status, 0};
        int64_t at = cc_local_idx(cx, key.value);
        if (at < 0 || (cx.locals_flags[at] & LF_SHADOW) || cx.locals_regs[at] != i) return {STATUS_OK, ENTRY_REFUSED};
    }
    const CpBuf& code = cx.table->code;
    for (uint64_t i = fast_start; i + 1 < code.len; i += 2) {
        switch (bc_op(code.ptr[i])) {
        case OP_ESCX: case OP_ESCS: case OP_LDSLOT: case OP_STSLOT: case OP_FUNC: case OP_INITB: case OP_PUSHENV:
        case OP_POPENV: case OP_ITERENV: case OP_BIND:
            return {STATUS_OK, ENTRY_REFUSED};
        default:
            break;
        }
    }
    return {STATUS_OK, pn};
}

// Whether this appears in a function's nodes, which the parser makes after the function's own and
// before its body block (nested functions' too: a load for them only costs its register). A miss
// only costs the load of this where it is read.
static bool mentions_this(const AstStore& ast, uint32_t fn_node, uint32_t body) {
    if (body <= fn_node || body > ast::ast_count(ast)) return false;
    const uint32_t* kinds = ast.kind.ptr;
    for (uint32_t i = fn_node + 1; i < body; i++)
        if (kinds[i] == ast::THIS_EXPRESSION) return true;
    return false;
}

// The facts word of a fast entry whose code runs from `from` to `to`, its first `locals` registers
// the parameters and var locals (see FACTS_LEAF for what a leaf is).
// entry is where the fast entry starts: its head (the load of this, the clearing of the completion
// register) is noted for the inline call to do in its place.
// The registers from the first that a fast entry must find undefined: the parameters, and the var
// locals up to the last one the body may read before it writes it. The straight run of code from
// the entry (no jump, no try, nothing that reads or writes registers beyond its operand fields)
// runs whole before anything else in the body, or the frame ends with a throw; a local whose first
// mention there is the destination of an instruction not reading it is written before any read.
static uint32_t fast_fill(const BcState& st, uint32_t entry, uint32_t to, uint32_t nparams, uint64_t locals) {
    uint64_t seen = 0, written = 0;  // locals below 64 only; the rest count as read first
    const uint64_t lim = locals < 64 ? locals : 64;
    auto bit = [&](uint32_t r) { return r < lim ? uint64_t(1) << r : 0; };
    for (uint64_t i = entry; i + 1 < to && i + 1 < st.code.len; i += 2) {
        const uint32_t w = st.code.ptr[i];
        switch (bc_op(w)) {
        case OP_MOV: case OP_LDK: case OP_ADD: case OP_SUB: case OP_MUL: case OP_LT: case OP_LE: case OP_GT:
        case OP_GE: case OP_BIN: case OP_GETP: case OP_GETI: case OP_LDTHIS: case OP_LDUNDEF: case OP_UN:
        case OP_TOPRIM: case OP_LDNAME:
            break;
        default:
            i = to;  // the straight run ends
            continue;
        }
        // Every field counts as read, the destination's only after its operands.
        seen |= bit(bc_b(w)) | bit(bc_c(w));
        const uint64_t d = bit(bc_a(w));
        if (!(seen & d)) written |= d;
        seen |= d;
    }
    uint32_t fill = nparams;
    for (uint32_t r = nparams; r < locals; r++)
        if (!(written & bit(r))) fill = r + 1;
    return fill;
}

static uint32_t fast_facts(const BcState& st, uint32_t from, uint32_t to, uint64_t locals, uint32_t entry,
                           bool this_reg, uint32_t nparams) {
    if (locals > FACTS_FILL_MASK || nparams > locals) return 0;
    uint32_t facts = FACTS_KNOWN | FACTS_LEAF | fast_fill(st, entry, to, nparams, locals);
    if (uint64_t(entry) + 3 < st.code.len && entry + 3 < to) {
        const uint32_t w0 = st.code.ptr[entry], w1 = st.code.ptr[entry + 2];
        if (bc_op(w0) == OP_LDUNDEF) facts |= FACTS_HEAD_UNDEF | bc_a(w0) << FACTS_UNDEF_SHIFT;
        else if (this_reg && bc_op(w0) == OP_LDTHIS && bc_op(w1) == OP_LDUNDEF)
            facts |= FACTS_HEAD_THIS | bc_a(w0) << FACTS_THIS_SHIFT | bc_a(w1) << FACTS_UNDEF_SHIFT;
    }
    for (uint64_t i = from; i + 1 < to && i + 1 < st.code.len; i += 2) {
        const uint32_t op = bc_op(st.code.ptr[i]);
        if (op == OP_CALL || op == OP_CALLT || op == OP_NEW || op == OP_FWDAPPLY || op == OP_ESCX || op == OP_ESCS) {
            facts &= ~FACTS_LEAF;
            break;
        }
    }
    return facts;
}

// A compare whose boolean only a forward jf or jt right after it reads (a dead temporary) carries
// the jump in its immediate, twice the target plus 1 for jt, so that the executor takes the jump
// without decoding it. The jump stays: other jumps may land on it, and the JIT translates it.
static void pair_compares(BcState& st, uint32_t from, uint32_t to) {
    for (uint64_t i = from; i + 3 < to && i + 3 < st.code.len; i += 2) {
        const uint32_t w = st.code.ptr[i], op = bc_op(w);
        if (op != OP_LT && op != OP_LE && op != OP_GT && op != OP_GE) continue;
        const uint32_t j = st.code.ptr[i + 2], jop = bc_op(j), target = st.code.ptr[i + 3];
        if ((jop != OP_JF && jop != OP_JT) || bc_a(j) != JUMP_TEST_DEAD || bc_b(j) != bc_a(w)) continue;
        if (target <= i + 2 || target >= 0x80000000u) continue;
        st.code.ptr[i + 1] = target << 1 | (jop == OP_JT ? 1u : 0u);
    }
}

// Code of a pass that is given up goes, and so do the cache slots attached to it: the indices are
// handed out again, and a stale slot must not meet an instruction of another key.
static void cut_back(BcState& st, uint32_t start) {
    mem::cp_truncate(st.code, start);
    // The index ends at its last slot again, so that the next pass given up clears only its own.
    for (uint64_t i = start; i < st.ic_index.len; i++) st.ic_index.ptr[i] = 0;
    if (st.ic_index.len > start) st.ic_index.len = start;
}

Result<uint32_t> cc_pass(val::Realm* realm, BcState& st, AstStore& ast, uint32_t body, uint32_t start,
                         uint32_t count, uint8_t strict, uint8_t program, uint32_t fn_node, uint8_t promote,
                         uint8_t global, uint8_t fwd_args) {
    CcCtx cx{};
    cx.fwd_args = fwd_args;
    cx.table = &st;
    cx.ast = &ast;
    cx.realm = realm;
    cx.ok = 1;
    cx.strict = strict;
    cx.program = program;
    cx.fn_node = fn_node;
    cx.promoting = promote;
    cx.fn_local = promote && !global && fn_node != 0;
    uint32_t gen_yields = 0;
    if (fn_node != 0 && (ast::ast_e(ast, fn_node) & (ast::FN_GENERATOR | ast::FN_ASYNC)) == ast::FN_GENERATOR) {
        gen_yields = bc_gen_own_yields(ast, fn_node, body);
        if (gen_yields == GEN_REFUSED) cx.ok = 0;
        cx.gen = 1;
    }
    uint32_t begin = cc_here(cx);
    if (fn_node != 0) {
        uint32_t s = cc_collect_slots(cx, fn_node, body);
        if (s != STATUS_OK) return {s, 0};
    }
    if (promote) {
        CcRes c = global ? cc_collect_globals(cx, body) : cc_collect_locals(cx, fn_node, body);
        if (!c.ok()) return {c.status, 0};
        if (!c.value || !cx.ok) {
            if (!global && bc_set_grund(st, body, GRUND_COLLECT) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            cut_back(st, begin);
            return {STATUS_OK, ENTRY_REFUSED};
        }
        for (uint64_t i = 0; i < cx.locals_count; i++) cc_emit_ld(cx, cx.locals_regs[i], cx.locals_keys[i]);
    }
    uint32_t fast_start = cc_here(cx);
    // this first, so that a body that never reads it enters past the load.
    if (cx.fn_local && !(ast::ast_e(ast, fn_node) & (ast::FN_ARROW | ast::FN_DERIVED | ast::FN_GENERATOR | ast::FN_ASYNC)) &&
        mentions_this(ast, fn_node, body)) {
        cx.this_reg = cc_reg(cx);
        cx.has_this_reg = cx.ok;
        cc_emit(cx, OP_LDTHIS, cx.this_reg, 0, 0, 0);
    }
    const uint32_t this_load = cc_here(cx);
    uint32_t result = cc_reg(cx);
    cc_emit(cx, OP_LDUNDEF, result, 0, 0, 0);
    uint64_t promoted = cx.locals_count;
    if (cx.fn_local) {
        CcRes r = cc_scope_push_top(cx, start, count);
        if (!r.ok()) return {r.status, 0};
    }
    for (uint32_t i = 0; i < count && cx.ok; i++) {
        uint32_t stmt = ast::ast_list_at(ast, start, i);
        cx.cur_stmt = stmt;
        CcRes r = cc_stmt(cx, stmt, result);
        if (!r.ok()) return {r.status, 0};
    }
    cc_scope_pop(cx, promoted);
    if (cx.gen && cx.yields != gen_yields) cx.ok = 0;
    if (!cx.ok || (promote && cx.escaped)) {
        if (promote && cx.escaped) {
            c056_zaehl_fnfail();
            c064_zaehl_grund(cx.grund);
            if (bc_set_grund(st, body, cx.grund) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        }
        cut_back(st, begin);
        if (promote) return {STATUS_OK, ENTRY_REFUSED};
        uint32_t g2 = (cx.grund2 == 0 || cx.grund2 >= GRUND_LIMIT) ? GRUND_REFUSED : cx.grund2;
        if (bc_set_grund2(st, body, g2) != STATUS_OK || bc_mark_bad(st, body) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
        return {STATUS_OK, ENTRY_REFUSED};
    }
    if (global) {
        for (uint64_t i = 0; i < cx.locals_count; i++)
            cc_emit(cx, OP_STNAME, 0, cx.locals_regs[i], 1, uint32_t(cx.locals_keys[i]));
    }
    cc_emit(cx, OP_HALT, result, 0, 0, 0);
    if (!cx.ok) {
        // The code store could not grow: settle the body in the tree evaluator.
        cut_back(st, begin);
        if (promote) return {STATUS_OK, ENTRY_REFUSED};
        if (bc_set_grund2(st, body, GRUND_REFUSED) != STATUS_OK || bc_mark_bad(st, body) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
        return {STATUS_OK, ENTRY_REFUSED};
    }
    pair_compares(st, begin, cc_here(cx));
    if (bc_set_entry(st, body, begin, cx.reg_count) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    // The end lets the JIT take a function body whichever entry runs it.
    if (fn_node != 0 && bc_set_ende(st, body, cc_here(cx)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    if (cx.fn_local) {
        Result<uint32_t> n = cc_ohne_umgebung(cx, fn_node, body, fast_start);
        if (!n.ok()) return {n.status, 0};
        if (n.value != ENTRY_REFUSED) {
            const uint32_t entry = cx.has_this_reg && cx.this_uses == 0 ? this_load : fast_start;
            const uint32_t set = fwd_args ? bc_set_fwd(st, body, entry) : bc_set_fast(st, body, entry, n.value);
            if (set != STATUS_OK) return {STATUS_NO_MEMORY, 0};
            const uint32_t facts = fast_facts(st, fast_start, cc_here(cx), promoted, entry, cx.has_this_reg != 0,
                                             fwd_args ? 0 : n.value);
            if (bc_set_facts(st, body, facts) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        }
    }
    st.compiled_count++;
    if (promote) st.promoted_count++;
    if (global) st.global_count++;
    return {STATUS_OK, begin};
}

Result<uint32_t> bc_compile_body(val::Realm* realm, BcState& st, AstStore& ast, uint32_t body, uint32_t start,
                                 uint32_t count, uint8_t strict, uint8_t program, uint32_t fn_node) {
    if (!st.enabled) return {STATUS_OK, ENTRY_REFUSED};
    uint32_t e = bc_entry_of(st, body);
    if (e != ENTRY_NONE) return {STATUS_OK, e};
    Result<uint32_t> r{STATUS_OK, ENTRY_REFUSED};
    if (fn_node != 0) {
        const uint8_t fwd = uint8_t(bc_args_forward_only(realm, ast, fn_node, body));
        if (!bc_can_promote(ast, fn_node, body, fwd, 1)) {
            if (bc_set_grund(st, body, GRUND_NO_PROMOTE) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        } else {
            r = cc_pass(realm, st, ast, body, start, count, strict, program, fn_node, 1, 0, fwd);
            if (!r.ok()) return {r.status, 0};
            if (r.value != ENTRY_REFUSED) return r;
        }
    } else if (bc_can_promote_global(ast, body)) {
        r = cc_pass(realm, st, ast, body, start, count, strict, program, fn_node, 1, 1, 0);
        if (!r.ok()) return {r.status, 0};
        if (r.value != ENTRY_REFUSED) return r;
    }
    r = cc_pass(realm, st, ast, body, start, count, strict, program, fn_node, 0, 0, 0);
    if (!r.ok()) return {r.status, 0};
    return r;
}

}  // namespace bc
