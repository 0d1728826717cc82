// Where compiled code finds a name: a register (promoted variables and lexical bindings held in
// registers), a predicted slot of the function's environment, or a lookup by name with an inline
// cache. Also the shadow entries and the register scopes of blocks.
#include <cstring>

#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/value/val.h"

namespace bc {

// The scan runs from the newest entry back to the oldest, so an inner declaration hides an outer
// one with the same key: with keys 7, 9, 7 a search for 7 gives index 2, not 0. An unknown key or
// an empty table gives -1.
int64_t cc_local_idx(const CcCtx& cx, uint64_t key) {
    for (uint64_t i = cx.locals_count; i-- > 0;)
        if (cx.locals_keys[i] == key) return int64_t(i);
    return -1;
}

// Gives the register that holds a name, or -1 when the caller has to reach it through an
// environment. A shadow entry ends the search on purpose: the nearest binding then lives in an
// environment, and an outer register of the same name would be the wrong variable. This is no pure
// query, since it may emit an instruction.
int64_t cc_local(CcCtx& cx, uint64_t key) {
    int64_t i = cc_local_idx(cx, key);
    if (i < 0 || (cx.locals_flags[i] & LF_SHADOW)) return -1;
    uint32_t r = cx.locals_regs[i];
    // The binding may still be in its hole here, so the read is preceded by a run-time check. The
    // second flag tells cc_scope_pop that a check exists and that the hole store it depends on
    // must stay.
    if (cx.locals_flags[i] & LF_CHECKED) {
        cc_emit(cx, OP_TDZ, r, 0, 0, uint32_t(key));
        cx.locals_flags[i] |= LF_CHECK_EMITTED;
    }
    return r;
}

// A 0 does not mean the name is writable; it also stands for a name that is unknown or lives in an
// environment.
uint32_t cc_local_const(const CcCtx& cx, uint64_t key) {
    int64_t i = cc_local_idx(cx, key);
    if (i < 0 || (cx.locals_flags[i] & LF_SHADOW)) return 0;
    return (cx.locals_flags[i] & LF_CONST) ? 1 : 0;
}

// The four arrays are parallel and share one index. Nothing is tested here: callers compare
// locals_count with CC_LOCALS_MAX first, or the writes would run past the arrays.
static void local_push(CcCtx& cx, uint64_t key, uint32_t reg, uint32_t flags, uint32_t hole) {
    uint64_t n = cx.locals_count;
    cx.locals_keys[n] = key;
    cx.locals_regs[n] = reg;
    cx.locals_flags[n] = flags;
    cx.locals_hole[n] = hole;
    cx.locals_count = n + 1;
}

// Adds a binding without check or hole, so reads of it emit no OP_TDZ. A key that already has an
// entry of whatever kind counts as success and takes no second register; 0 means the table is
// full, and that is tested before a register is spent.
uint32_t cc_local_add(CcCtx& cx, uint64_t key) {
    if (cc_local_idx(cx, key) >= 0) return 1;
    if (cx.locals_count >= CC_LOCALS_MAX) return 0;
    uint32_t r = cc_reg(cx);
    local_push(cx, key, r, 0, CC_NO_HOLE);
    return 1;
}

// The value may end up in a register other than dest, so a caller must go on with the returned
// one. It can be the home register of a variable or of "this"; writing to it would change that
// variable, so it is for reading only.
Result<uint32_t> cc_expr_rv(CcCtx& cx, uint32_t node, uint32_t dest) {
    const AstStore& s = *cx.ast;
    if (cx.has_this_reg && ast::ast_kind(s, node) == ast::THIS_EXPRESSION) {
        cx.this_uses++;
        return {STATUS_OK, cx.this_reg};
    }
    if (cx.kpool_count != 0 && ast::ast_kind(s, node) == ast::NUMBER_LITERAL) {
        // A number operand inside a loop: the register its loop's pool loads it into.
        const uint64_t bits = ast::ast_num_at(s, ast::ast_a(s, node));
        // The literal is stored as raw bits; memcpy turns them into a double without breaking the
        // aliasing rules. The bits themselves are still needed below as the pool's key.
        double d;
        std::memcpy(&d, &bits, sizeof d);
        Result<val::Value> v = val::realm_num(cx.realm, d);
        if (!v.ok()) return {v.status, 0};
        Result<uint32_t> k = bc_const_add(cx.realm, v.value);
        if (!k.ok()) return {k.status, 0};
        const uint32_t r = cc_kpool_reg(cx, bits, k.value);
        // Without a pool register the constant is loaded into dest, as it would be outside a loop.
        if (r != CC_NO_KREG) return {STATUS_OK, r};
        cc_emit(cx, OP_LDK, dest, 0, 0, k.value);
        return {STATUS_OK, dest};
    }
    // A negative result from cc_local has emitted nothing, so falling through to the general path,
    // which loads the name into dest, leaves no stray code behind.
    if (cx.promoting && ast::ast_kind(s, node) == ast::IDENTIFIER) {
        Result<uint64_t> k = cc_key(cx, ast::ast_a(s, node));
        if (!k.ok()) return {k.status, 0};
        int64_t r = cc_local(cx, k.value);
        if (r >= 0) return {STATUS_OK, uint32_t(r)};
    }
    CcRes e = cc_expr(cx, node, dest);
    if (!e.ok()) return {e.status, 0};
    return {STATUS_OK, dest};
}

// ---- Shadowing

CcRes cc_shadow_pat(CcCtx& cx, uint32_t pattern) {
    // Patterns nest as deep as the parser allows; walk them with an explicit stack.
    uint32_t stack[64];
    // The stack holds nodes still to be visited. With [x, [y, z]] the inner pattern is pushed
    // first and x last, so x is popped and entered first, then y, then z: entries follow source
    // order.
    uint32_t sp = 0;
    stack[sp++] = pattern;
    const AstStore& s = *cx.ast;
    while (sp > 0) {
        uint32_t n = stack[--sp];
        // Node 0 stands for an absent part and binds nothing.
        if (n == 0) continue;
        uint32_t k = ast::ast_kind(s, n);
        if (k == ast::IDENTIFIER) {
            // A name that cannot be entered must stop the compilation. If it were skipped, a later
            // lookup could find an outer register of the same name and use the wrong variable.
            if (cx.locals_count >= CC_LOCALS_MAX) {
                cx.ok = 0;
                return CC_REFUSED;
            }
            Result<uint64_t> key = cc_key(cx, ast::ast_a(s, n));
            if (!key.ok()) return {key.status, 0};
            // The entry has no register and no hole; its purpose is to be found before outer
            // entries of the same key. cc_scope_pop removes it with the rest of the scope.
            local_push(cx, key.value, CC_NO_REG, LF_SHADOW, CC_NO_HOLE);
        } else if (k == ast::REST || k == ast::ASSIGNMENT_PATTERN) {
            // Only the target part binds names; a default value is an expression and is not
            // visited.
            stack[sp++] = ast::ast_a(s, n);
        } else if (k == ast::ARRAY_PATTERN || k == ast::OBJECT_PATTERN) {
            uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
            // Pushed from last to first because the stack hands them out in reverse.
            for (uint32_t i = count; i-- > 0;) {
                uint32_t el = ast::ast_list_at(s, start, i);
                if (el == 0) continue;
                if (sp >= 64) {
                    cx.ok = 0;
                    return CC_REFUSED;
                }
                // For a property only its b part is followed, as that is where the bound target
                // is.
                stack[sp++] = ast::ast_kind(s, el) == ast::PROPERTY ? ast::ast_b(s, el) : el;
            }
        }
    }
    return CC_DONE;
}

// Enters shadows for the names a block declares in its own environment: let, const, named
// functions and named classes. A var is left out because it belongs to the function and must stay
// reachable in its register. Callers note locals_count beforehand and give it to cc_scope_pop
// afterwards.
CcRes cc_shadow_list(CcCtx& cx, uint32_t start, uint32_t count) {
    const AstStore& s = *cx.ast;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t st = ast::ast_list_at(s, start, i);
        if (st == 0) continue;
        uint32_t k = ast::ast_kind(s, st);
        // Kind 0 is var, other values are lexical declarations.
        if (k == ast::VARIABLE_DECLARATION && ast::ast_a(s, st) != 0) {
            uint32_t ds = ast::ast_b(s, st), dn = ast::ast_c(s, st);
            for (uint32_t j = 0; j < dn; j++) {
                CcRes r = cc_shadow_pat(cx, ast::ast_a(s, ast::ast_list_at(s, ds, j)));
                if (!r.ok() || !r.value) return r;
            }
        } else if ((k == ast::FUNCTION || k == ast::CLASS) && ast::ast_a(s, st) != 0) {
            CcRes r = cc_shadow_pat(cx, ast::ast_a(s, st));
            if (!r.ok() || !r.value) return r;
        }
    }
    return CC_DONE;
}

// ---- Register scopes

// The per-declarator tests of a register scope; adds the declarators to *n.
static uint32_t decl_regs_ok(CcCtx& cx, uint32_t decl, uint64_t* n) {
    const AstStore& s = *cx.ast;
    uint32_t ds = ast::ast_b(s, decl), dn = ast::ast_c(s, decl);
    for (uint32_t j = 0; j < dn; j++) {
        uint32_t t = ast::ast_a(s, ast::ast_list_at(s, ds, j));
        // A pattern has no single register to go to, so one of them rules out the whole
        // declaration.
        if (ast::ast_kind(s, t) != ast::IDENTIFIER) return 0;
        // The question is asked only when there are inner functions. A name that cc_ist_gefangen
        // reports must stay in an environment, since a register of this function is not visible to
        // another one.
        if (cx.has_inner_fn && cc_ist_gefangen(cx, ast::ast_a(s, t))) return 0;
        (*n)++;
    }
    return 1;
}

// Decides before anything is emitted whether a statement list can keep its lexical names in
// registers. The answer is all or nothing: with 2 entries in use, "let a, b; const c" gives n = 3,
// and all 5 must fit. cc_scope_push relies on a yes from here and does not test targets again.
uint32_t cc_scope_ok(CcCtx& cx, uint32_t start, uint32_t count, uint32_t allow) {
    if (!cx.fn_local) return 0;
    const AstStore& s = *cx.ast;
    uint64_t n = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t st = ast::ast_list_at(s, start, i);
        if (st == 0) continue;
        uint32_t k = ast::ast_kind(s, st);
        // A function declaration rules registers out unless the caller allows it; a class does so
        // in either case.
        if (k == ast::FUNCTION && (ast::ast_e(s, st) & ast::FN_DECLARATION) && !allow) return 0;
        if (k == ast::CLASS) return 0;
        if (k == ast::VARIABLE_DECLARATION && ast::ast_a(s, st) != 0 && !decl_regs_ok(cx, st, &n)) return 0;
    }
    return cx.locals_count + n <= CC_LOCALS_MAX;
}

// The same test for one declaration standing alone; it belongs before cc_scope_push_stmt as
// cc_scope_ok belongs before cc_scope_push.
uint32_t cc_scope_ok_eins(CcCtx& cx, uint32_t decl) {
    if (!cx.fn_local) return 0;
    uint64_t n = 0;
    if (!decl_regs_ok(cx, decl, &n)) return 0;
    return cx.locals_count + n <= CC_LOCALS_MAX;
}

// Gives the declarators of one let/const declaration registers; top = skip what cannot.
static CcRes push_decl(CcCtx& cx, uint32_t decl, uint8_t top) {
    const AstStore& s = *cx.ast;
    // Other statements and var declarations need nothing here and count as done, so callers can
    // pass a whole statement list.
    if (ast::ast_kind(s, decl) != ast::VARIABLE_DECLARATION || ast::ast_a(s, decl) == 0) return CC_DONE;
    // Kind 2 is const. Both kinds start out checked; cc_vardecl clears that flag once the
    // initializer has been compiled.
    uint32_t flags = ast::ast_a(s, decl) == 2 ? (LF_LEXICAL | LF_CONST | LF_CHECKED) : (LF_LEXICAL | LF_CHECKED);
    uint32_t ds = ast::ast_b(s, decl), dn = ast::ast_c(s, decl);
    for (uint32_t j = 0; j < dn; j++) {
        uint32_t t = ast::ast_a(s, ast::ast_list_at(s, ds, j));
        // In this mode a name that does not qualify is passed over without an entry and is later
        // found by slot or by name. In the other mode the declaration must already have passed the
        // scope test.
        if (top) {
            if (ast::ast_kind(s, t) != ast::IDENTIFIER || cx.locals_count >= CC_LOCALS_MAX) continue;
            if (cx.has_inner_fn && cc_ist_gefangen(cx, ast::ast_a(s, t))) continue;
        }
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, t));
        if (!key.ok()) return {key.status, 0};
        if (cx.locals_count >= CC_LOCALS_MAX) {
            cx.ok = 0;
            return CC_REFUSED;
        }
        uint32_t r = cc_reg(cx);
        // cc_reg reports exhaustion through cx.ok, so its number may be used only after this test.
        if (!cx.ok) return CC_REFUSED;
        // The hole is written at the start of the scope, so a block entered again in a loop starts
        // with an uninitialized binding each time. The position is kept because cc_scope_pop may
        // rewrite this instruction.
        uint32_t hole = cc_emit(cx, OP_HOLE, r, 0, 0, 0);
        local_push(cx, key.value, r, flags, hole);
    }
    return CC_DONE;
}

// Emits the holes for all declarations before the first statement is compiled, so that a use ahead
// of its declaration finds the entry and gets a check.
CcRes cc_scope_push(CcCtx& cx, uint32_t start, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        CcRes r = push_decl(cx, ast::ast_list_at(*cx.ast, start, i), 0);
        if (!r.ok() || !r.value) return r;
    }
    return CC_DONE;
}

CcRes cc_scope_push_stmt(CcCtx& cx, uint32_t decl) { return push_decl(cx, decl, 0); }

// Works like cc_scope_push but needs no test beforehand, because unsuitable names are skipped one
// by one instead of refused.
CcRes cc_scope_push_top(CcCtx& cx, uint32_t start, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        CcRes r = push_decl(cx, ast::ast_list_at(*cx.ast, start, i), 1);
        if (!r.ok() || !r.value) return r;
    }
    return CC_DONE;
}

// Closes a scope by cutting the table back to mark, the count noted before the scope was opened.
// Registers are not freed here; a caller that took some does that with cc_free_to.
void cc_scope_pop(CcCtx& cx, uint64_t mark) {
    CpBuf& code = cx.table->code;
    for (uint64_t i = mark; i < cx.locals_count; i++) {
        uint32_t h = cx.locals_hole[i];
        // Once a check has been emitted it may read the hole at run time, so that store must stay
        // as it is.
        if (h == CC_NO_HOLE || (cx.locals_flags[i] & LF_CHECK_EMITTED)) continue;
        // Position h and the word after it must lie inside the code buffer before the word is
        // changed.
        if (uint64_t(h) + 1 >= code.len) continue;
        // No check looks for the hole, so plain undefined will do. Only the low byte, the opcode,
        // changes; the operand with the register stays. Replacing in place instead of removing
        // keeps the positions of later instructions, and with them patched jumps, valid.
        code.ptr[h] = (code.ptr[h] & ~0xFFu) | OP_LDUNDEF;
    }
    if (mark < cx.locals_count) cx.locals_count = mark;
}

// ---- Slot prediction

uint32_t cc_slot_add(CcCtx& cx, uint64_t key) {
    // A repeated name keeps its first index, so "var x; var x;" uses one slot. Slots are numbered
    // in the order names are added, which makes the order of the collecting walk part of the
    // prediction.
    if (cc_slot(cx, key) >= 0) return 1;
    if (cx.slot_count >= CC_SLOTS_MAX) return 0;
    cx.slot_keys[cx.slot_count++] = key;
    return 1;
}

// Keys are unique in this table, so the direction of the search does not matter, unlike in
// cc_local_idx.
int64_t cc_slot(const CcCtx& cx, uint64_t key) {
    for (uint64_t i = 0; i < cx.slot_count; i++)
        if (cx.slot_keys[i] == key) return int64_t(i);
    return -1;
}

// Adds the names of one declaration. With var_only set, let and const are passed over because in a
// nested statement they belong to that statement's scope. A pattern or a full table stops the
// walk; names added before that keep their slots.
CcRes cc_slot_decl(CcCtx& cx, uint32_t decl, uint32_t var_only) {
    const AstStore& s = *cx.ast;
    if (var_only && ast::ast_a(s, decl) != 0) return CC_DONE;
    uint32_t ds = ast::ast_b(s, decl), dn = ast::ast_c(s, decl);
    for (uint32_t j = 0; j < dn; j++) {
        uint32_t t = ast::ast_a(s, ast::ast_list_at(s, ds, j));
        if (ast::ast_kind(s, t) != ast::IDENTIFIER) return CC_REFUSED;
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, t));
        if (!key.ok()) return {key.status, 0};
        if (!cc_slot_add(cx, key.value)) return CC_REFUSED;
    }
    return CC_DONE;
}

// A full table comes back as an ok status with value 0, which the walk treats as a reason to stop,
// not as an error.
static CcRes slot_name(CcCtx& cx, uint32_t name_node) {
    Result<uint64_t> key = cc_key(cx, ast::ast_a(*cx.ast, name_node));
    if (!key.ok()) return {key.status, 0};
    return {STATUS_OK, uint8_t(cc_slot_add(cx, key.value))};
}

// flag: the depth of the walk (statements nest as deep as the parser allows).
CcRes cc_slot_kern(CcCtx& cx, uint32_t stmt, uint32_t flag) {
    const AstStore& s = *cx.ast;
    if (stmt == 0) return CC_DONE;
    // Bounds the recursion shared with cc_slot_tief_d.
    if (flag > CC_DEPTH_MAX) return CC_REFUSED;
    uint32_t k = ast::ast_kind(s, stmt);
    // An exported declaration is treated like the declaration inside it; an export of something
    // else declares no slot.
    if (k == ast::EXPORT_DECLARATION || k == ast::EXPORT_DEFAULT) {
        uint32_t d = ast::ast_a(s, stmt);
        uint32_t dk = ast::ast_kind(s, d);
        if (dk != ast::VARIABLE_DECLARATION && dk != ast::FUNCTION && dk != ast::CLASS) return CC_DONE;
        stmt = d;
        k = dk;
    }
    // Reached only for a statement directly in the walked list, since nested ones pass through
    // cc_slot_tief_d. For that reason let and const count here too: "let a; if (c) { var b; let d;
    // }" gives a slot 0, b slot 1 and d none.
    if (k == ast::VARIABLE_DECLARATION) return cc_slot_decl(cx, stmt, 0);
    if (k == ast::FUNCTION) {
        // A function expression or a nameless declaration binds nothing in the surrounding scope.
        if ((ast::ast_e(s, stmt) & ast::FN_DECLARATION) && ast::ast_a(s, stmt) != 0) return slot_name(cx, ast::ast_a(s, stmt));
        return CC_DONE;
    }
    if (k == ast::CLASS) {
        if (ast::ast_a(s, stmt) != 0) return slot_name(cx, ast::ast_a(s, stmt));
        return CC_DONE;
    }
    // At most three child statements; conditions and other expressions are left out because they
    // cannot hold a var declaration of this function.
    uint32_t kids[3] = {0, 0, 0};
    switch (k) {
    case ast::BLOCK: {
        uint32_t st = ast::ast_a(s, stmt), n = ast::ast_b(s, stmt);
        for (uint32_t i = 0; i < n; i++) {
            CcRes r = cc_slot_tief_d(cx, ast::ast_list_at(s, st, i), flag + 1);
            if (!r.ok() || !r.value) return r;
        }
        return CC_DONE;
    }
    case ast::IF: kids[0] = ast::ast_b(s, stmt); kids[1] = ast::ast_c(s, stmt); break;
    case ast::WHILE: case ast::LABELED: case ast::WITH: kids[0] = ast::ast_b(s, stmt); break;
    case ast::DO_WHILE: kids[0] = ast::ast_a(s, stmt); break;
    case ast::FOR: kids[0] = ast::ast_a(s, stmt); kids[1] = ast::ast_d(s, stmt); break;
    case ast::FOR_IN: case ast::FOR_OF: kids[0] = ast::ast_a(s, stmt); kids[1] = ast::ast_c(s, stmt); break;
    case ast::TRY: kids[0] = ast::ast_a(s, stmt); kids[1] = ast::ast_b(s, stmt); kids[2] = ast::ast_c(s, stmt); break;
    case ast::SWITCH: {
        // Case bodies are statement lists, walked in source order like a block.
        uint32_t cs = ast::ast_b(s, stmt), cn = ast::ast_c(s, stmt);
        for (uint32_t i = 0; i < cn; i++) {
            uint32_t cl = ast::ast_list_at(s, cs, i);
            uint32_t st = ast::ast_b(s, cl), n = ast::ast_c(s, cl);
            for (uint32_t j = 0; j < n; j++) {
                CcRes r = cc_slot_tief_d(cx, ast::ast_list_at(s, st, j), flag + 1);
                if (!r.ok() || !r.value) return r;
            }
        }
        return CC_DONE;
    }
    default: return CC_DONE;
    }
    for (uint32_t kid : kids) {
        if (kid == 0) continue;
        CcRes r = cc_slot_tief_d(cx, kid, flag + 1);
        if (!r.ok() || !r.value) return r;
    }
    return CC_DONE;
}

// The entry for nested statements: var still belongs to the function and is collected, while let,
// const, functions and classes are left to the inner scope. It and cc_slot_kern call each other;
// the depth grows in the latter.
CcRes cc_slot_tief_d(CcCtx& cx, uint32_t stmt, uint32_t depth) {
    const AstStore& s = *cx.ast;
    if (stmt == 0) return CC_DONE;
    uint32_t k = ast::ast_kind(s, stmt);
    if (k == ast::VARIABLE_DECLARATION) return cc_slot_decl(cx, stmt, 1);
    if (k == ast::FUNCTION || k == ast::CLASS) return CC_DONE;
    return cc_slot_kern(cx, stmt, depth);
}

CcRes cc_slot_tief(CcCtx& cx, uint32_t stmt) { return cc_slot_tief_d(cx, stmt, 0); }

CcRes cc_slot_liste(CcCtx& cx, uint32_t start, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        CcRes r = cc_slot_kern(cx, ast::ast_list_at(*cx.ast, start, i), 0);
        if (!r.ok() || !r.value) return r;
    }
    return CC_DONE;
}

// Parameters take the first slots, then come the names of the body. With (a, b) and "var c" the
// result is a 0, b 1, c 2.
uint32_t cc_collect_slots(CcCtx& cx, uint32_t fn_node, uint32_t body) {
    const AstStore& s = *cx.ast;
    uint32_t ps = ast::ast_b(s, fn_node), pn = ast::ast_c(s, fn_node);
    for (uint32_t i = 0; i < pn; i++) {
        uint32_t p = ast::ast_list_at(s, ps, i);
        // Behind a pattern parameter the order is no longer predicted, so collecting ends. That is
        // no error: names without a slot are looked up by name.
        if (ast::ast_kind(s, p) != ast::IDENTIFIER) return STATUS_OK;
        Result<uint64_t> key = cc_key(cx, ast::ast_a(s, p));
        if (!key.ok()) return key.status;
        if (!cc_slot_add(cx, key.value)) return STATUS_OK;
    }
    CcRes r = cc_slot_liste(cx, ast::ast_a(s, body), ast::ast_b(s, body));
    // Only the status is passed on. A walk that stopped early merely leaves fewer predicted names.
    return r.status;
}

// The slot number must fit a byte-sized operand: slot 255 still uses OP_LDSLOT, slot 256 falls
// back to the lookup with an inline cache.
uint32_t cc_emit_ld(CcCtx& cx, uint32_t dest, uint64_t key) {
    int64_t s = cc_slot(cx, key);
    if (s >= 0 && s <= 255) return cc_emit(cx, OP_LDSLOT, dest, uint32_t(s), 0, uint32_t(key));
    return cc_emit_ic_d(cx, OP_LDNAME, dest, 0, 0, uint32_t(key));
}

// Note the operand order: the slot comes first and the value second, the reverse of the load.
uint32_t cc_emit_st(CcCtx& cx, uint32_t value, uint64_t key) {
    int64_t s = cc_slot(cx, key);
    if (s >= 0 && s <= 255) return cc_emit(cx, OP_STSLOT, uint32_t(s), value, 0, uint32_t(key));
    return cc_emit_ic_d(cx, OP_STNAME, 0, value, 0, uint32_t(key));
}

// Asks whether an expression may read a name, given as the tree's name id, not as a key. Only 0 is
// a firm answer; whatever is too deep or of an unlisted kind, such as a call or a function, gives
// 1. For x, "a + x * 2" gives 1 through its right side and "a + 2" gives 0.
uint32_t cc_liest_name(CcCtx& cx, uint32_t node, uint32_t name_id, uint32_t depth) {
    if (node == 0) return 0;
    if (depth > 24) return 1;
    const AstStore& s = *cx.ast;
    switch (ast::ast_kind(s, node)) {
    case ast::IDENTIFIER: return ast::ast_a(s, node) == name_id;
    case ast::NUMBER_LITERAL: case ast::STRING_LITERAL: case ast::BOOLEAN_LITERAL: case ast::NULL_LITERAL:
    case ast::REGEXP_LITERAL: case ast::THIS_EXPRESSION: case ast::BIGINT_LITERAL:
        return 0;
    // An assignment's target is asked as well, so "x = 1" also counts as a read; this errs towards
    // 1.
    case ast::BINARY: case ast::LOGICAL: case ast::ASSIGNMENT:
        return cc_liest_name(cx, ast::ast_b(s, node), name_id, depth + 1) ||
               cc_liest_name(cx, ast::ast_c(s, node), name_id, depth + 1);
    case ast::UNARY: case ast::UPDATE:
        return cc_liest_name(cx, ast::ast_b(s, node), name_id, depth + 1);
    case ast::MEMBER:
        return cc_liest_name(cx, ast::ast_a(s, node), name_id, depth + 1) ||
               cc_liest_name(cx, ast::ast_b(s, node), name_id, depth + 1);
    case ast::CONDITIONAL:
        return cc_liest_name(cx, ast::ast_a(s, node), name_id, depth + 1) ||
               cc_liest_name(cx, ast::ast_b(s, node), name_id, depth + 1) ||
               cc_liest_name(cx, ast::ast_c(s, node), name_id, depth + 1);
    case ast::SEQUENCE: {
        uint32_t st = ast::ast_a(s, node), n = ast::ast_b(s, node);
        for (uint32_t i = 0; i < n; i++)
            if (cc_liest_name(cx, ast::ast_list_at(s, st, i), name_id, depth + 1)) return 1;
        return 0;
    }
    default:
        return 1;
    }
}

// The counterpart for writes, with the same cautious default. A plain identifier is a read and
// gives 0. For a call, only writes spelled out in the callee and the arguments are covered, not
// what the called function does itself.
uint32_t cc_schreibt_name(CcCtx& cx, uint32_t node, uint32_t name_id, uint32_t depth) {
    if (node == 0) return 0;
    if (depth > 24) return 1;
    const AstStore& s = *cx.ast;
    switch (ast::ast_kind(s, node)) {
    case ast::IDENTIFIER: case ast::NUMBER_LITERAL: case ast::STRING_LITERAL: case ast::BOOLEAN_LITERAL:
    case ast::NULL_LITERAL: case ast::REGEXP_LITERAL: case ast::THIS_EXPRESSION: case ast::BIGINT_LITERAL:
        return 0;
    case ast::BINARY: case ast::LOGICAL:
        return cc_schreibt_name(cx, ast::ast_b(s, node), name_id, depth + 1) ||
               cc_schreibt_name(cx, ast::ast_c(s, node), name_id, depth + 1);
    case ast::UNARY:
        return cc_schreibt_name(cx, ast::ast_b(s, node), name_id, depth + 1);
    case ast::UPDATE: case ast::ASSIGNMENT: {
        const uint32_t t = ast::ast_b(s, node);
        const uint32_t tk = ast::ast_kind(s, t);
        // For x, "x++" is found here, while "y = x = 1" passes this test and is found in the right
        // side below. A member target is no write to a name, but its parts may contain one, as in
        // "a[x = 1] = 2".
        if (tk == ast::IDENTIFIER) {
            if (ast::ast_a(s, t) == name_id) return 1;
        } else if (tk != ast::MEMBER || cc_schreibt_name(cx, t, name_id, depth + 1)) {
            return 1;  // a pattern may bind anything
        }
        return ast::ast_kind(s, node) == ast::ASSIGNMENT && cc_schreibt_name(cx, ast::ast_c(s, node), name_id, depth + 1);
    }
    case ast::MEMBER:
        return cc_schreibt_name(cx, ast::ast_a(s, node), name_id, depth + 1) ||
               cc_schreibt_name(cx, ast::ast_b(s, node), name_id, depth + 1);
    case ast::CONDITIONAL:
        return cc_schreibt_name(cx, ast::ast_a(s, node), name_id, depth + 1) ||
               cc_schreibt_name(cx, ast::ast_b(s, node), name_id, depth + 1) ||
               cc_schreibt_name(cx, ast::ast_c(s, node), name_id, depth + 1);
    case ast::CALL: case ast::NEW: {
        if (cc_schreibt_name(cx, ast::ast_a(s, node), name_id, depth + 1)) return 1;
        const uint32_t st = ast::ast_b(s, node), n = ast::ast_c(s, node);
        for (uint32_t i = 0; i < n; i++)
            if (cc_schreibt_name(cx, ast::ast_list_at(s, st, i), name_id, depth + 1)) return 1;
        return 0;
    }
    case ast::SEQUENCE: {
        uint32_t st = ast::ast_a(s, node), n = ast::ast_b(s, node);
        for (uint32_t i = 0; i < n; i++)
            if (cc_schreibt_name(cx, ast::ast_list_at(s, st, i), name_id, depth + 1)) return 1;
        return 0;
    }
    default:
        return 1;
    }
}

}  // namespace bc
