// Parser state: tokens, look-ahead, the first-error record, binding names, declaration scopes,
// private names of class bodies, automatic semicolon insertion and the parse tick.
#include "js/front/parse.h"

namespace parse {

// The parse-tick slot is process-wide: the host arms it right before a parse and clears it after.
const TickHook* tick_closure = nullptr;

namespace {

// Handed to the hook unchanged on each call; parse_tick_set replaces it together with the hook.
uint64_t tick_data = 0;
uint32_t tick_count = 0;

// The count is zeroed before the hook runs, and any excess over TICK_EVERY is dropped rather than
// carried over. With no hook armed the count does not move.
inline void tick(uint32_t n) {
    if (tick_closure == nullptr) return;
    tick_count += n;
    if (tick_count >= TICK_EVERY) {
        tick_count = 0;
        tick_closure->code(tick_data, tick_closure);
    }
}

}  // namespace

// Zeroes the caller's storage in place and also returns a copy of it.
Parser parser_new(Parser& p) {
    mem::mem_zero(&p, sizeof p);
    return p;
}

// Keeps plain pointers to the lexer, store and names, so all three must outlive the parser. The
// error record and the mode flags are not touched here and must already hold their starting
// values.
void parser_init(Parser& p, Lexer& lexer, AstStore& store, JsNames& names) {
    p.lexer = &lexer;
    p.ast_store = &store;
    p.name_table = &names;
    p.stmt_depth = 0;
    p.expr_depth = 0;
    // The same set of buffers appears in parser_free; a buffer added to one list belongs in the
    // other too. Emptying the tables indexed by name makes cover_name fill them with zeros again,
    // so no entry of an earlier parse survives.
    CpBuf* lists[] = {&p.decl_names, &p.decl_kinds, &p.scope_marks, &p.scope_kinds, &p.label_names,
                      &p.label_loops, &p.priv_names, &p.priv_kinds, &p.priv_marks, &p.priv_uses,
                      &p.priv_use_marks, &p.decl_last, &p.decl_lex_last, &p.decl_prev, &p.decl_lex_prev,
                      &p.priv_last, &p.priv_prev};
    for (CpBuf* l : lists) mem::cp_clear(*l);
}

void parser_free(Parser& p) {
    CpBuf* lists[] = {&p.decl_names, &p.decl_kinds, &p.scope_marks, &p.scope_kinds, &p.label_names,
                      &p.label_loops, &p.priv_names, &p.priv_kinds, &p.priv_marks, &p.priv_uses,
                      &p.priv_use_marks, &p.decl_last, &p.decl_lex_last, &p.decl_prev, &p.decl_lex_prev,
                      &p.priv_last, &p.priv_prev};
    for (CpBuf* l : lists) mem::cp_free(*l);
}

// The first error wins, and later calls change nothing. The position is that of the current token,
// so a caller must report before it advances past the offending one.
void fail(Parser& p, uint32_t code) {
    if (p.err_code != 0) return;
    p.err_code = code;
    p.err_line = p.lexer->tok_line;
    p.err_pos = p.lexer->tok_start;
}

// The current token is the lexer's own token record, read in place: taking a token copies
// nothing. A lexical error becomes the parser's syntax error when its token is taken.
[[gnu::always_inline]] inline void take_token(Parser& p) {
    const Lexer& lx = *p.lexer;
    if (lx.tok_kind == lex::TOK_ERROR && p.err_code == 0) {
        p.err_code = ERR_SYNTAX;
        p.err_line = lx.err_line;
        p.err_pos = lx.tok_start;
    }
}

void take(Parser& p) { take_token(p); }

// Scans nothing itself: it takes the token the lexer already holds and counts it as one unit.
void advance_rest(Parser& p) {
    take_token(p);
    tick(1);
}

bool eat_punct(Parser& p, uint32_t code) {
    if (!is_punct(p, code)) return false;
    advance(p);
    return true;
}

bool eat_kw(Parser& p, uint32_t id) {
    if (!is_kw(p, id)) return false;
    advance(p);
    return true;
}

// On a mismatch the token stays current, so a loop around this call has to stop on err_code or it
// would not move on.
void expect_punct(Parser& p, uint32_t code) {
    if (is_punct(p, code))
        advance(p);
    else
        fail(p, ERR_SYNTAX);
}

// Reads the current token again from its first character, this time as a regular expression. Only
// the grammar can tell a division from a pattern, so this must run while the slash token is still
// current.
void regexp_here(Parser& p) {
    lex::lex_regexp_from(*p.lexer, p.lexer->tok_start, p.lexer->tok_line);
    take(p);
    tick(1);
}

void template_continue(Parser& p) {
    lex::lex_template_continue(*p.lexer, p.lexer->tok_start);
    take(p);
    tick(1);
}

// Between this and look_ahead_end the lexer is driven directly, not through advance. Trial tokens
// then neither tick nor put a lexical error into the parser's record.
LookAhead look_ahead_begin(const Lexer& lx) {
    LookAhead s;
    s.position = lx.position;
    s.line = lx.line;
    s.tok = lex::tok_save(lx);
    return s;
}

void look_ahead_end(Lexer& lx, const LookAhead& s) {
    lx.position = s.position;
    lx.line = s.line;
    lex::tok_restore(lx, s.tok);
}

Peek peek(Parser& p) {
    Lexer& lx = *p.lexer;
    const LookAhead saved = look_ahead_begin(lx);
    lex::lex_next(lx, 0);
    // For identifiers and keywords the second field is the name id, otherwise the token code. The
    // two number ranges overlap, so test the kind first.
    Peek k{lx.tok_kind, lx.tok_kind == lex::TOK_IDENT || lx.tok_kind == lex::TOK_KEYWORD ? lx.tok_name : lx.tok_code,
           lx.tok_flags, lx.tok_nl_before};
    look_ahead_end(lx, saved);
    return k;
}

uint32_t ident_name_here(const Parser& p) {
    if (p.lexer->tok_kind == lex::TOK_IDENT) return p.lexer->tok_name;
    if (p.lexer->tok_kind != lex::TOK_KEYWORD) return lex::NAME_NONE;
    // yield and await arrive as keyword tokens but are ordinary names where the mode allows it;
    // every other keyword yields NAME_NONE.
    if (p.lexer->tok_name == lex::ID_YIELD)
        return p.strict || p.module || p.in_generator ? lex::NAME_NONE : p.lexer->tok_name;
    if (p.lexer->tok_name == lex::ID_AWAIT) return p.module || p.in_async ? lex::NAME_NONE : p.lexer->tok_name;
    return lex::NAME_NONE;
}

// Any keyword may name a property, so no mode is checked here.
uint32_t property_name_id(const Parser& p) {
    if (p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD) return p.lexer->tok_name;
    return lex::NAME_NONE;
}

void check_binding_name(Parser& p, uint32_t id) {
    if (p.strict && (id == lex::ID_EVAL || id == lex::ID_ARGUMENTS || is_strict_reserved(id))) {
        fail(p, ERR_STRICT);
    } else if (id == lex::ID_YIELD && (p.strict || p.module || p.in_generator)) {
        fail(p, ERR_STRICT);
    } else if (id == lex::ID_AWAIT && (p.module || p.in_async)) {
        fail(p, ERR_STRICT);
    }
}

uint32_t parse_binding_ident(Parser& p) {
    uint32_t id = ident_name_here(p);
    // The bad token is skipped after the error is recorded, and 0 stands for no node.
    if (id == lex::NAME_NONE) {
        fail(p, ERR_SYNTAX);
        advance(p);
        return 0;
    }
    check_binding_name(p, id);
    uint32_t n = ast::ast_node(*p.ast_store, ast::IDENTIFIER, p.lexer->tok_line);
    ast::ast_set_a(*p.ast_store, n, id);
    advance(p);
    return n;
}

// The mark is the number of declarations made so far, so entries from that index on belong to the
// new scope. Kind 1 is where the search for a var conflict stops.
void scope_enter(Parser& p, uint32_t function_scope) {
    mem::cp_push(p.scope_marks, uint32_t(p.decl_names.len));
    mem::cp_push(p.scope_kinds, function_scope ? 1 : 0);
}

void scope_leave(Parser& p) {
    if (p.scope_marks.len == 0) return;
    uint32_t mark = p.scope_marks.ptr[p.scope_marks.len - 1];
    // Undoes entries newest first, so a name declared twice here ends at its value from outside.
    // With x at indexes 0, 3 and 5 and a mark of 2, decl_last goes from 6 to 4 and then to 1.
    for (uint64_t i = p.decl_names.len; i-- > mark;) {
        uint32_t name = p.decl_names.ptr[i];
        p.decl_last.ptr[name] = p.decl_prev.ptr[i];
        // Other kinds never moved decl_lex_last, and their decl_lex_prev is only a filler 0.
        if (p.decl_kinds.ptr[i] == DECL_LEXICAL) p.decl_lex_last.ptr[name] = p.decl_lex_prev.ptr[i];
    }
    mem::cp_truncate(p.decl_names, mark);
    mem::cp_truncate(p.decl_kinds, mark);
    mem::cp_truncate(p.decl_prev, mark);
    mem::cp_truncate(p.decl_lex_prev, mark);
    p.scope_marks.len--;
    p.scope_kinds.len--;
}

uint64_t scope_top_mark(const Parser& p) {
    return p.scope_marks.len ? p.scope_marks.ptr[p.scope_marks.len - 1] : 0;
}

namespace {

// Makes the per-name arrays cover the name id; false when they cannot grow.
bool cover_name(CpBuf& b, uint32_t name) {
    if (name < b.len) return true;
    if (name == lex::NAME_NONE) return false;  // no name: a table to its index would take 16 GiB
    mem::cp_reserve(b, uint64_t(name) + 1);
    // The capacity shows whether the reserve succeeded. New slots are then zeroed because 0 means
    // the name has no entry.
    if (b.cap <= name) return false;
    for (uint64_t i = b.len; i <= name; i++) b.ptr[i] = 0;
    b.len = uint64_t(name) + 1;
    return true;
}

}  // namespace

void declare(Parser& p, uint32_t name, uint32_t cls) {
    if (name == lex::NAME_NONE) return;
    if (!cover_name(p.decl_last, name) || !cover_name(p.decl_lex_last, name)) return;
    uint32_t last = p.decl_last.ptr[name];          // latest entry + 1
    uint32_t lex_last = p.decl_lex_last.ptr[name];  // latest lexical entry + 1
    // Entries are stored as index + 1, so "greater than top" means inside the innermost scope.
    // With top 3, index 3 is stored as 4 and clashes, while index 2 is stored as 3 and is merely
    // shadowed.
    uint64_t top = scope_top_mark(p);
    if (cls == DECL_LEXICAL || cls == DECL_PARAM) {
        // Anything of that name in the innermost scope.
        if (last > top) {
            fail(p, ERR_REDECLARE);
            return;
        }
    } else if (cls == DECL_FUNCTION) {
        if (lex_last > top) {
            fail(p, ERR_REDECLARE);
            return;
        }
    } else if (p.scope_marks.len != 0) {
        // A var meets every lexical declaration between here and the nearest function scope:
        // the entries of those open scopes are exactly those from that scope's mark on.
        uint64_t s = p.scope_marks.len;
        while (s > 1 && p.scope_kinds.ptr[s - 1] != 1) s--;
        // With marks 0, 4, 6 and kinds 1, 0, 0, s drops from 3 to 1 and a let at index 4 (stored
        // as 5) exceeds mark 0: refused. With kinds 1, 1, 0 it stops at mark 4, so a let at index
        // 2 is no conflict.
        if (lex_last > p.scope_marks.ptr[s - 1]) {
            fail(p, ERR_REDECLARE);
            return;
        }
    }
    uint64_t at = p.decl_names.len;
    mem::cp_push(p.decl_names, name);
    mem::cp_push(p.decl_kinds, cls);
    mem::cp_push(p.decl_prev, last);
    mem::cp_push(p.decl_lex_prev, cls == DECL_LEXICAL ? lex_last : 0);
    if (p.decl_names.len != at + 1 || p.decl_kinds.len != at + 1 || p.decl_prev.len != at + 1 ||
        p.decl_lex_prev.len != at + 1) {
        // No memory: drop the entry again so the lists stay in step.
        mem::cp_truncate(p.decl_names, at);
        mem::cp_truncate(p.decl_kinds, at);
        mem::cp_truncate(p.decl_prev, at);
        mem::cp_truncate(p.decl_lex_prev, at);
        return;
    }
    // The heads move only after all four pushes held, so they never point at a dropped entry.
    p.decl_last.ptr[name] = uint32_t(at + 1);
    if (cls == DECL_LEXICAL) p.decl_lex_last.ptr[name] = uint32_t(at + 1);
}

void priv_enter(Parser& p) {
    mem::cp_push(p.priv_marks, uint32_t(p.priv_names.len));
    mem::cp_push(p.priv_use_marks, uint32_t(p.priv_uses.len));
}

void priv_declare(Parser& p, uint32_t name, uint32_t kind) {
    if (p.priv_marks.len == 0) return;
    if (name == lex::ID_CONSTRUCTOR) {
        fail(p, ERR_SYNTAX);
        return;
    }
    if (!cover_name(p.priv_last, name)) return;
    uint64_t mark = p.priv_marks.ptr[p.priv_marks.len - 1];
    // The entries of this name in the innermost class body; a third one is always refused, so
    // the walk is short.
    for (uint32_t e = p.priv_last.ptr[name]; e > mark; e = p.priv_prev.ptr[e - 1]) {
        uint32_t old = p.priv_kinds.ptr[e - 1];
        uint32_t both = old | kind;
        // Only a getter with a setter may share a name, and both must be static or both not. Two
        // getters combine to PRIV_GETTER alone and fail; a static getter with an instance setter
        // passes the first test but fails the second.
        if ((both != (PRIV_GETTER | PRIV_SETTER) && both != (PRIV_GETTER | PRIV_SETTER | PRIV_STATIC)) ||
            ((old ^ kind) & PRIV_STATIC)) {
            fail(p, ERR_REDECLARE);
            return;
        }
    }
    uint64_t at = p.priv_names.len;
    mem::cp_push(p.priv_names, name);
    mem::cp_push(p.priv_kinds, kind);
    mem::cp_push(p.priv_prev, p.priv_last.ptr[name]);
    if (p.priv_names.len != at + 1 || p.priv_kinds.len != at + 1 || p.priv_prev.len != at + 1) {
        mem::cp_truncate(p.priv_names, at);
        mem::cp_truncate(p.priv_kinds, at);
        mem::cp_truncate(p.priv_prev, at);
        return;
    }
    p.priv_last.ptr[name] = uint32_t(at + 1);
}

// Only recorded here, because a class body may use a private name before declaring it; priv_leave
// resolves it.
void priv_use(Parser& p, uint32_t name) { mem::cp_push(p.priv_uses, name); }

void priv_leave(Parser& p) {
    if (p.priv_marks.len == 0) return;
    uint64_t decl_mark = p.priv_marks.ptr[p.priv_marks.len - 1];
    uint64_t use_mark = p.priv_use_marks.ptr[p.priv_use_marks.len - 1];
    uint64_t kept = use_mark;
    for (uint64_t i = use_mark; i < p.priv_uses.len; i++) {
        uint32_t name = p.priv_uses.ptr[i];
        // Uses do not grow priv_last, hence the length check. This must run before the heads are
        // restored below, while they still show this body's declarations.
        bool declared = name < p.priv_last.len && p.priv_last.ptr[name] > decl_mark;
        if (!declared) p.priv_uses.ptr[kept++] = name;
    }
    // Names left unresolved stay above the outer class's mark and so become its uses once the
    // marks are popped.
    mem::cp_truncate(p.priv_uses, kept);
    for (uint64_t i = p.priv_names.len; i-- > decl_mark;) p.priv_last.ptr[p.priv_names.ptr[i]] = p.priv_prev.ptr[i];
    mem::cp_truncate(p.priv_names, decl_mark);
    mem::cp_truncate(p.priv_kinds, decl_mark);
    mem::cp_truncate(p.priv_prev, decl_mark);
    p.priv_marks.len--;
    p.priv_use_marks.len--;
    // No enclosing class is left that could declare the remaining names.
    if (p.priv_marks.len == 0 && p.priv_uses.len != 0) {
        fail(p, ERR_SYNTAX);
        mem::cp_clear(p.priv_uses);
    }
}

void semicolon(Parser& p) {
    if (is_punct(p, lex::P_SEMICOLON)) {
        advance(p);
        return;
    }
    // Nothing is consumed: the closing brace or the token on the next line stays for the caller.
    // Two expressions on one line fail at the second.
    if (is_punct(p, lex::P_RBRACE) || p.lexer->tok_kind == lex::TOK_EOF || p.lexer->tok_nl_before) return;
    fail(p, ERR_SYNTAX);
}

// Resetting the count keeps a remainder of the previous parse from bringing the first call
// forward.
void parse_tick_set(const TickHook* closure, uint64_t data) {
    tick_closure = closure;
    tick_data = data;
    tick_count = 0;
}

// Adds the weight of sixteen tokens; the hook runs only if that reaches TICK_EVERY.
void parse_tick_now() { tick(16); }

// Calls the given hook directly, bypassing the armed slot and its count.
void ptick_call(const TickHook* closure, uint64_t data) {
    if (closure != nullptr) closure->code(data, closure);
}

}  // namespace parse
