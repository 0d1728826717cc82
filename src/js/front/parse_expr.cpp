// Expressions from the comma operator down to unary and update expressions: assignment and its
// targets, yield, arrow functions, the conditional operator and binary operators by precedence.
#include "js/front/parse.h"

namespace parse {

namespace {

inline uint32_t node(Parser& p, uint32_t kind, uint32_t line) { return ast::ast_node(*p.ast_store, kind, line); }

// Binary precedence by punctuator code; 0 = not a binary operator.
constexpr uint8_t PREC[64] = {
    0,  0,  0,  0, 0, 0, 0, 0, 0, 0,   // 0-9
    0,  8,  8,  8, 8, 7, 7, 7, 7, 10,  // 10-19: < > <= >= == != === !== +
    10, 11, 11, 12, 0, 0, 9, 9, 9, 6,  // 20-29: - * % ** ++ -- << >> >>> &
    4,  5,  0,  0, 3, 2, 1, 0, 0, 0,   // 30-39: | ^ ! ~ && || ??
    0,  0,  0,  0, 0, 0, 0, 0, 0, 0,   // 40-49
    0,  0,  0,  0, 0, 11, 0, 0, 0, 0,  // 50-59: /
    0,  0,  0,  0};

// Entered once per level of recursion that source nesting can drive; refuses past the bound.
inline bool deeper(Parser& p) {
    if (++p.expr_depth <= EXPR_DEPTH_MAX) return true;
    p.expr_depth--;
    fail(p, ERR_SYNTAX);
    return false;
}

// async (params) => body, whose parameters the call e read as its arguments; else e.
__attribute__((noinline)) uint32_t async_arrow_rest(Parser& p, uint32_t e, uint32_t line) {
    AstStore& s = *p.ast_store;
    if (p.lexer->tok_nl_before || ast::ast_kind(s, e) != ast::CALL || (ast::ast_d(s, e) & ast::CALL_OPTIONAL)) return e;
    uint32_t callee = ast::ast_a(s, e);
    if (ast::ast_kind(s, callee) != ast::IDENTIFIER || ast::ast_a(s, callee) != lex::ID_ASYNC || ast::ast_h(s, callee) != 0)
        return e;
    uint32_t list = ast::ast_b(s, e), count = ast::ast_c(s, e);
    uint32_t simple = 1;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t arg = ast::ast_list_at(s, list, i);
        uint32_t conv;
        if (ast::ast_kind(s, arg) == ast::SPREAD) {
            if (i + 1 != count) fail(p, ERR_SYNTAX);
            conv = node(p, ast::REST, ast::ast_line(s, arg));
            uint32_t target = to_pattern(p, ast::ast_a(s, arg), 1);
            if (ast::ast_kind(s, target) == ast::ASSIGNMENT_PATTERN) fail(p, ERR_SYNTAX);
            ast::ast_set_a(s, conv, target);
            simple = 0;
        } else {
            conv = to_pattern(p, arg, 1);
            if (ast::ast_kind(s, conv) != ast::IDENTIFIER) simple = 0;
        }
        ast::ast_list_set(s, list, i, conv);
    }
    uint32_t fn = finish_arrow(p, list, count, line, simple, ast::FN_ASYNC);
    arrow_param_start(s, fn, callee + 1);
    return fn;
}

// The assignment operator op after the target expression e, which started on line.
__attribute__((noinline)) uint32_t assign_rest(Parser& p, uint32_t e, uint32_t line, uint32_t op, uint32_t no_in) {
    AstStore& s = *p.ast_store;
    uint32_t target = op == lex::P_ASSIGN ? to_pattern(p, e, 0) : e;
    if (!is_valid_target(s, target) || (op != lex::P_ASSIGN && !is_simple_target(s, target)))
        fail(p, ERR_TARGET);
    check_assign_strict(p, target);
    advance(p);
    uint32_t n = node(p, ast::ASSIGNMENT, line);
    ast::ast_set_a(s, n, op);
    ast::ast_set_b(s, n, target);
    ast::ast_set_c(s, n, parse_assignment(p, no_in));
    return n;
}

// The assignment level above its conditional expression e, which started on line: an async arrow
// whose parameters were read as a call's arguments, or an assignment operator.
[[gnu::always_inline]] inline uint32_t assignment_rest(Parser& p, uint32_t e, uint32_t line, uint32_t no_in) {
    if (p.lexer->tok_kind != lex::TOK_PUNCT) return e;
    const uint32_t code = p.lexer->tok_code;
    if (code == lex::P_ARROW) return async_arrow_rest(p, e, line);
    if (is_assign_op(code)) return assign_rest(p, e, line, code, no_in);
    return e;
}

// Punctuators that continue a member or call expression: ( [ . ?.
constexpr uint64_t TAIL_PUNCTS = (1ull << lex::P_LPAREN) | (1ull << lex::P_LBRACKET) | (1ull << lex::P_DOT) |
                                 (1ull << lex::P_OPTIONAL);

// The member and call tail after the primary e; a primary that nothing continues needs no pass
// through the tail loop.
inline uint32_t lhs_from_primary(Parser& p, uint32_t e) {
    const uint32_t kind = p.lexer->tok_kind, code = p.lexer->tok_code;
    if (kind == lex::TOK_TEMPLATE || (kind == lex::TOK_PUNCT && code < 64 && ((TAIL_PUNCTS >> code) & 1) != 0))
        return parse_call_tail(p, e, 0);
    return e;
}

uint32_t assignment_body(Parser& p, uint32_t no_in) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    if (p.lexer->tok_kind == lex::TOK_KEYWORD && p.lexer->tok_code == lex::ID_YIELD && !(p.lexer->tok_flags & lex::FLAG_ESCAPED)) {
        if (p.in_generator) return parse_yield(p, no_in);
        if (p.strict || p.module) {
            fail(p, ERR_STRICT);
            return 0;
        }
    }
    if (p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD) {
        uint32_t id = p.lexer->tok_kind == lex::TOK_IDENT ? p.lexer->tok_name : ident_name_here(p);
        if (id != lex::NAME_NONE && arrow_follows(p)) {
            check_binding_name(p, id);
            uint32_t ident = node(p, ast::IDENTIFIER, p.lexer->tok_line);
            ast::ast_set_a(s, ident, id);
            advance(p);
            return finish_arrow_single(p, ident, line, 0);
        }
        if (is_name(p, lex::ID_ASYNC) && async_arrow_follows(p)) {
            advance(p);
            uint32_t name = ident_name_here(p);
            if (name == lex::NAME_NONE) {
                fail(p, ERR_SYNTAX);
                return 0;
            }
            if (name == lex::ID_AWAIT) fail(p, ERR_STRICT);
            check_binding_name(p, name);
            uint32_t ident = node(p, ast::IDENTIFIER, p.lexer->tok_line);
            ast::ast_set_a(s, ident, name);
            advance(p);
            return finish_arrow_single(p, ident, line, ast::FN_ASYNC);
        }
    }
    uint32_t e = parse_conditional(p, no_in);
    if (p.err_code != 0) return e;
    return assignment_rest(p, e, line, no_in);
}

// A unary or update expression that a prefix operator starts, in *out; false when the token is no
// prefix operator.
__attribute__((noinline)) bool unary_prefix(Parser& p, uint32_t* out) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    uint32_t code = 0;
    if (p.lexer->tok_kind == lex::TOK_PUNCT) {
        switch (p.lexer->tok_code) {
        case lex::P_MINUS: code = ast::UNARY_MINUS; break;
        case lex::P_PLUS: code = ast::UNARY_PLUS; break;
        case lex::P_BANG: code = ast::UNARY_NOT; break;
        case lex::P_TILDE: code = ast::UNARY_BITNOT; break;
        case lex::P_INC:
        case lex::P_DEC: {
            uint32_t op = p.lexer->tok_code;
            advance(p);
            uint32_t operand = parse_unary(p);
            if (!is_simple_target(s, operand) || operand == p.bare_arrow) fail(p, ERR_TARGET);
            check_assign_strict(p, operand);
            uint32_t n = node(p, ast::UPDATE, line);
            ast::ast_set_a(s, n, op);
            ast::ast_set_b(s, n, operand);
            ast::ast_set_c(s, n, 1);
            *out = n;
            return true;
        }
        default: break;
        }
    } else if (p.lexer->tok_kind == lex::TOK_KEYWORD && !(p.lexer->tok_flags & lex::FLAG_ESCAPED)) {
        switch (p.lexer->tok_code) {
        case lex::ID_TYPEOF: code = ast::UNARY_TYPEOF; break;
        case lex::ID_VOID: code = ast::UNARY_VOID; break;
        case lex::ID_DELETE: code = ast::UNARY_DELETE; break;
        case lex::ID_AWAIT:
            if (p.in_async) {
                if (p.in_params || p.in_static_block) {
                    fail(p, ERR_SYNTAX);
                    *out = 0;
                    return true;
                }
                advance(p);
                uint32_t n = node(p, ast::AWAIT, line);
                uint32_t operand = parse_unary(p);
                if (operand != 0 && operand == p.bare_arrow) fail(p, ERR_SYNTAX);
                ast::ast_set_a(s, n, operand);
                *out = n;
                return true;
            }
            if (p.module) {
                fail(p, ERR_SYNTAX);
                *out = 0;
                return true;
            }
            break;
        default: break;
        }
    }
    if (code == 0) return false;
    advance(p);
    uint32_t operand = parse_unary(p);
    if (operand != 0 && operand == p.bare_arrow) fail(p, ERR_SYNTAX);
    if (code == ast::UNARY_DELETE) {
        uint32_t k = ast::ast_kind(s, operand);
        if (p.strict && k == ast::IDENTIFIER) fail(p, ERR_STRICT);
        if (k == ast::MEMBER && ast::ast_kind(s, ast::ast_b(s, operand)) == ast::PRIVATE_NAME) fail(p, ERR_SYNTAX);
    }
    uint32_t n = node(p, ast::UNARY, line);
    ast::ast_set_a(s, n, code);
    ast::ast_set_b(s, n, operand);
    *out = n;
    return true;
}

// The postfix ++ or -- after e, the current token.
__attribute__((noinline)) uint32_t unary_postfix(Parser& p, uint32_t e) {
    AstStore& s = *p.ast_store;
    if (!is_simple_target(s, e)) fail(p, ERR_TARGET);
    check_assign_strict(p, e);
    uint32_t op = p.lexer->tok_code;
    advance(p);
    uint32_t n = node(p, ast::UPDATE, ast::ast_line(s, e));
    ast::ast_set_a(s, n, op);
    ast::ast_set_b(s, n, e);
    return n;
}

// The tokens unary_prefix may take: - + ! ~ ++ -- and typeof void delete await.
constexpr uint64_t PREFIX_PUNCTS = (1ull << lex::P_MINUS) | (1ull << lex::P_PLUS) | (1ull << lex::P_BANG) |
                                   (1ull << lex::P_TILDE) | (1ull << lex::P_INC) | (1ull << lex::P_DEC);
constexpr uint64_t PREFIX_WORDS = (1ull << lex::ID_TYPEOF) | (1ull << lex::ID_VOID) | (1ull << lex::ID_DELETE) |
                                  (1ull << lex::ID_AWAIT);

uint32_t unary_body(Parser& p) {
    const uint32_t kind = p.lexer->tok_kind, code = p.lexer->tok_code;
    if (code < 64 && ((kind == lex::TOK_PUNCT && ((PREFIX_PUNCTS >> code) & 1) != 0) ||
                      (kind == lex::TOK_KEYWORD && ((PREFIX_WORDS >> code) & 1) != 0))) {
        uint32_t n;
        if (unary_prefix(p, &n)) return n;
    }
    uint32_t e = parse_lhs(p);
    if (p.lexer->tok_kind == lex::TOK_PUNCT && (p.lexer->tok_code == lex::P_INC || p.lexer->tok_code == lex::P_DEC) && !p.lexer->tok_nl_before &&
        p.err_code == 0 && !(e != 0 && e == p.bare_arrow))
        return unary_postfix(p, e);
    return e;
}

// Whether the next token is => on the same line. Most calls come from an identifier at the start
// of an expression, so the source right after the token is looked at first: a plain next
// character other than = settles it without scanning.
bool arrow_next(Parser& p) {
    const Lexer& lx = *p.lexer;
    uint64_t i = lx.position;
    uint32_t c = lex::lex_at(lx, i);
    while (c == ' ' || c == '\t') c = lex::lex_at(lx, ++i);
    if (c == '=') return lex::lex_at(lx, i + 1) == '>';
    if (c < 0x80 && c != '/' && c != '\n' && c != '\r' && c != 0x0B && c != 0x0C) return false;
    Peek k = peek(p);
    return k.kind == lex::TOK_PUNCT && k.code == lex::P_ARROW && !k.nl_before;
}

}  // namespace

uint32_t parse_expression(Parser& p) { return parse_expression_in(p, 0); }
uint32_t parse_expression_no_in(Parser& p) { return parse_expression_in(p, 1); }

uint32_t parse_expression_in(Parser& p, uint32_t no_in) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    uint32_t first = parse_assignment(p, no_in);
    if (!is_punct(p, lex::P_COMMA)) return first;
    uint64_t mark = ast::ast_mark(s);
    ast::ast_push(s, first);
    while (is_punct(p, lex::P_COMMA)) {
        advance(p);
        ast::ast_push(s, parse_assignment(p, no_in));
        if (p.err_code != 0) break;
    }
    uint64_t count = ast::ast_pending_count(s, mark);
    uint32_t n = node(p, ast::SEQUENCE, line);
    ast::ast_set_a(s, n, ast::ast_close(s, mark));
    ast::ast_set_b(s, n, count);
    return n;
}

uint32_t continue_expression(Parser& p, uint32_t primary) {
    AstStore& s = *p.ast_store;
    const uint32_t line = ast::ast_line(s, primary);
    uint32_t e = parse_call_tail(p, primary, 0);
    e = parse_binary_from(p, e, 0, 0);
    e = parse_conditional_from(p, e, 0);
    if (p.err_code == 0) e = assignment_rest(p, e, line, 0);
    if (!is_punct(p, lex::P_COMMA)) return e;
    uint64_t mark = ast::ast_mark(s);
    ast::ast_push(s, e);
    while (is_punct(p, lex::P_COMMA) && p.err_code == 0) {
        advance(p);
        ast::ast_push(s, parse_assignment(p, 0));
    }
    uint64_t count = ast::ast_pending_count(s, mark);
    uint32_t n = node(p, ast::SEQUENCE, ast::ast_line(s, e));
    ast::ast_set_a(s, n, ast::ast_close(s, mark));
    ast::ast_set_b(s, n, count);
    return n;
}

namespace {

// How parse_assignment starts at the current token.
enum : uint32_t {
    START_CLIMB = 0,    // every level from assignment down to the primary
    START_LEAF = 1,     // a primary alone
    START_OPERAND = 2,  // the operand at once, then the levels above it
};

// What the source unit right after an operand's token (blanks skipped) says of it.
enum : uint8_t {
    AFTER_OTHER = 0,
    AFTER_END = 1,   // , ) ] } ; end a leaf
    AFTER_EQ = 2,    // = may start =>
    AFTER_RARE = 3,  // a line break, a comment, or a unit beyond ASCII
};

constexpr struct AfterTable {
    uint8_t t[128];
    constexpr AfterTable() : t{} {
        for (char k : ",)]};")
            if (k != 0) t[uint8_t(k)] = AFTER_END;
        t[uint8_t('=')] = AFTER_EQ;
        for (char k : "/\n\r\v\f")
            if (k != 0) t[uint8_t(k)] = AFTER_RARE;
    }
    constexpr uint8_t operator[](uint32_t c) const { return t[c]; }
} AFTER_OPERAND{};

// A leaf is one name, literal, this, true, false or null that a comma or a closing ) ] } ; ends:
// read from the source right behind the token (blanks skipped), as for an arrow. Argument lists,
// elements and initialisers are mostly such leaves; their primary then skips the eight levels
// between assignment and primary, each of which would only hand it up.
// An operand start is a name that no => follows (async aside), a number, a string, this, true,
// false, null or function: no yield, arrow or prefix operator can start there, so the levels
// down to the primary would only pass the token on.
uint32_t assignment_start(const Parser& p) {
    const Lexer& lx = *p.lexer;
    const uint32_t kind = lx.tok_kind;
    uint32_t leaf = 1;
    if (kind == lex::TOK_KEYWORD) {
        if (lx.tok_flags & lex::FLAG_ESCAPED) return START_CLIMB;
        const uint32_t code = lx.tok_code;
        if (code == lex::ID_FUNCTION) leaf = 0;
        else if (code != lex::ID_THIS && code != lex::ID_TRUE && code != lex::ID_FALSE && code != lex::ID_NULL)
            return START_CLIMB;
    } else if (kind != lex::TOK_IDENT && kind != lex::TOK_NUMBER && kind != lex::TOK_STRING) {
        return START_CLIMB;
    }
    // Both ways skip the assignment and unary levels, which would have counted toward the bound.
    if (p.expr_depth + 1 >= EXPR_DEPTH_MAX) return START_CLIMB;
    uint64_t i = lx.position;
    uint32_t c = lex::lex_at(lx, i);
    while (c == ' ' || c == '\t') c = lex::lex_at(lx, ++i);
    const uint8_t after = c < 0x80 ? AFTER_OPERAND[c] : uint8_t(AFTER_RARE);
    if (leaf && after == AFTER_END) return START_LEAF;
    if (kind == lex::TOK_IDENT) {
        if (lx.tok_name == lex::ID_ASYNC) return START_CLIMB;
        // As arrow_next: = starts an arrow only with > after it; a line break, comment or
        // character beyond ASCII is left to the full climb.
        if (after == AFTER_EQ) return lex::lex_at(lx, i + 1) == '>' ? START_CLIMB : START_OPERAND;
        if (after == AFTER_RARE) return START_CLIMB;
    }
    return START_OPERAND;
}

// parse_assignment past its leaves. Out of line, so that a leaf is handed on without a frame.
__attribute__((noinline)) uint32_t assignment_counted(Parser& p, uint32_t no_in) {
    if (!deeper(p)) return 0;
    uint32_t n = assignment_body(p, no_in);
    p.expr_depth--;
    return n;
}

// An assignment expression at an operand start: the operand and its member and call tail first,
// then the postfix, binary, conditional and assignment levels above it, each as the climb would
// take it. The assignment and unary levels are counted as the climb counts them.
__attribute__((noinline)) uint32_t assignment_from_operand(Parser& p, uint32_t no_in) {
    const uint32_t line = p.lexer->tok_line;
    p.expr_depth += 2;
    uint32_t e = lhs_from_primary(p, parse_primary(p));
    if (p.lexer->tok_kind == lex::TOK_PUNCT && (p.lexer->tok_code == lex::P_INC || p.lexer->tok_code == lex::P_DEC) &&
        !p.lexer->tok_nl_before && p.err_code == 0 && !(e != 0 && e == p.bare_arrow))
        e = unary_postfix(p, e);
    p.expr_depth--;
    if (bin_prec(p, no_in) != 0) e = parse_binary_from(p, e, 0, no_in);
    if (p.lexer->tok_kind == lex::TOK_PUNCT && p.lexer->tok_code == lex::P_QUESTION) e = parse_conditional_from(p, e, no_in);
    if (p.err_code == 0) e = assignment_rest(p, e, line, no_in);
    p.expr_depth--;
    return e;
}

}  // namespace

uint32_t parse_assignment(Parser& p, uint32_t no_in) {
    if (p.err_code != 0) return 0;
    const uint32_t start = assignment_start(p);
    if (start == START_LEAF) return parse_primary(p);
    if (start == START_OPERAND) return assignment_from_operand(p, no_in);
    return assignment_counted(p, no_in);
}

uint32_t parse_yield(Parser& p, uint32_t no_in) {
    if (p.in_params) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    AstStore& s = *p.ast_store;
    uint32_t n = node(p, ast::YIELD, p.lexer->tok_line);
    advance(p);
    if (is_punct(p, lex::P_STAR) && !p.lexer->tok_nl_before) {
        advance(p);
        ast::ast_set_b(s, n, 1);
        ast::ast_set_a(s, n, parse_assignment(p, no_in));
    } else if (!p.lexer->tok_nl_before && yield_argument_follows(p)) {
        ast::ast_set_a(s, n, parse_assignment(p, no_in));
    }
    return n;
}

bool yield_argument_follows(const Parser& p) {
    if (p.lexer->tok_kind == lex::TOK_EOF) return false;
    if (p.lexer->tok_kind == lex::TOK_PUNCT) {
        switch (p.lexer->tok_code) {
        case lex::P_RPAREN:
        case lex::P_RBRACKET:
        case lex::P_RBRACE:
        case lex::P_COMMA:
        case lex::P_SEMICOLON:
        case lex::P_COLON: return false;
        default: return true;
        }
    }
    return !is_kw(p, lex::ID_IN);
}

uint32_t parse_conditional(Parser& p, uint32_t no_in) {
    uint32_t test = parse_binary(p, no_in);
    if (p.lexer->tok_kind != lex::TOK_PUNCT || p.lexer->tok_code != lex::P_QUESTION) return test;
    return parse_conditional_from(p, test, no_in);
}

uint32_t parse_conditional_from(Parser& p, uint32_t test, uint32_t no_in) {
    if (!is_punct(p, lex::P_QUESTION) || (test != 0 && test == p.bare_arrow)) return test;
    AstStore& s = *p.ast_store;
    uint32_t n = node(p, ast::CONDITIONAL, p.lexer->tok_line);
    advance(p);
    ast::ast_set_a(s, n, test);
    ast::ast_set_b(s, n, parse_assignment(p, 0));
    expect_punct(p, lex::P_COLON);
    ast::ast_set_c(s, n, parse_assignment(p, no_in));
    return n;
}

uint32_t bin_prec(const Parser& p, uint32_t no_in) {
    if (p.lexer->tok_kind == lex::TOK_PUNCT) return p.lexer->tok_code < 64 ? PREC[p.lexer->tok_code] : 0;
    if (p.lexer->tok_kind == lex::TOK_KEYWORD && !(p.lexer->tok_flags & lex::FLAG_ESCAPED)) {
        if (p.lexer->tok_code == lex::ID_INSTANCEOF) return 8;
        if (p.lexer->tok_code == lex::ID_IN) return no_in ? 0 : 8;
    }
    return 0;
}

// Most operands are followed by no binary operator: the climb is entered only when one follows.
uint32_t parse_binary(Parser& p, uint32_t no_in) {
    uint32_t left = parse_unary(p);
    if (bin_prec(p, no_in) == 0) return left;
    return parse_binary_from(p, left, 0, no_in);
}

uint32_t parse_binary_from(Parser& p, uint32_t left, uint32_t min_prec, uint32_t no_in) {
    AstStore& s = *p.ast_store;
    if (left != 0 && left == p.bare_arrow) return left;
    for (;;) {
        if (p.err_code != 0) return left;
        uint32_t prec = bin_prec(p, no_in);
        if (prec == 0 || prec < min_prec) return left;
        uint32_t code = p.lexer->tok_kind == lex::TOK_KEYWORD ? (p.lexer->tok_code == lex::ID_IN ? ast::OP_IN : ast::OP_INSTANCEOF)
                                                       : p.lexer->tok_code;
        uint32_t line = p.lexer->tok_line;
        if (code == lex::P_NULLISH && is_unparenthesized_logical(s, left)) fail(p, ERR_SYNTAX);
        if (code == lex::P_STAR_STAR && is_unary_node(s, left)) fail(p, ERR_SYNTAX);
        advance(p);
        uint32_t right = parse_unary(p);
        if (code != lex::P_STAR_STAR) {
            // The climb would hand right back unless a tighter operator follows it.
            if (bin_prec(p, no_in) > prec) right = parse_binary_from(p, right, prec + 1, no_in);
        } else if (deeper(p)) {  // ** nests to the right without bound: count it
            right = parse_binary_from(p, right, prec, no_in);
            p.expr_depth--;
        }
        if (code == lex::P_NULLISH && is_unparenthesized_logical(s, right)) fail(p, ERR_SYNTAX);
        // #x is an operand only as the left side of in; an arrow function is none at all.
        if ((right != 0 && right == p.bare_arrow) || ast::ast_kind(s, right) == ast::PRIVATE_NAME ||
            (code != ast::OP_IN && ast::ast_kind(s, left) == ast::PRIVATE_NAME))
            fail(p, ERR_SYNTAX);
        bool logical = code == lex::P_AND || code == lex::P_OR || code == lex::P_NULLISH;
        left = ast::ast_node_abc(s, logical ? ast::LOGICAL : ast::BINARY, line, code, left, right);
    }
}

uint32_t parse_unary(Parser& p) {
    if (p.err_code != 0 || !deeper(p)) return 0;
    uint32_t n = unary_body(p);
    p.expr_depth--;
    return n;
}

uint32_t parse_lhs(Parser& p) { return lhs_from_primary(p, is_kw(p, lex::ID_NEW) ? parse_new(p) : parse_primary(p)); }

uint32_t parse_unary_postfix_chain(Parser& p) { return parse_lhs(p); }

bool arrow_follows(Parser& p) { return arrow_next(p); }

bool arrow_follows_rparen(Parser& p) { return arrow_next(p); }

bool async_arrow_follows(Parser& p) {
    Lexer& lx = *p.lexer;
    const LookAhead saved = look_ahead_begin(lx);
    bool yes = false;
    lex::lex_next(lx, 0);
    // await and yield come as keywords; they reach the parameter's own checks (error 2 there).
    if (!lx.tok_nl_before && (lx.tok_kind == lex::TOK_IDENT ||
                              (lx.tok_kind == lex::TOK_KEYWORD && (lx.tok_code == lex::ID_AWAIT ||
                                                                   lx.tok_code == lex::ID_YIELD)))) {
        lex::lex_next(lx, 0);
        yes = lx.tok_kind == lex::TOK_PUNCT && lx.tok_code == lex::P_ARROW && !lx.tok_nl_before;
    }
    look_ahead_end(lx, saved);
    return yes;
}

bool async_function_follows(Parser& p) {
    Peek k = peek(p);
    return k.kind == lex::TOK_KEYWORD && k.code == lex::ID_FUNCTION && !(k.flags & lex::FLAG_ESCAPED) && !k.nl_before;
}

void check_assign_strict(Parser& p, uint32_t target) {
    const AstStore& s = *p.ast_store;
    if (!p.strict || ast::ast_kind(s, target) != ast::IDENTIFIER) return;
    uint32_t id = ast::ast_a(s, target);
    if (id == lex::ID_EVAL || id == lex::ID_ARGUMENTS) fail(p, ERR_STRICT);
}

bool is_unparenthesized_logical(const AstStore& s, uint32_t n) {
    if (ast::ast_kind(s, n) != ast::LOGICAL || ast::ast_h(s, n) == 1) return false;
    uint32_t op = ast::ast_a(s, n);
    return op == lex::P_AND || op == lex::P_OR;
}

bool is_unary_node(const AstStore& s, uint32_t n) {
    return ast::ast_kind(s, n) == ast::UNARY && ast::ast_h(s, n) != 1;
}

uint32_t finish_arrow(Parser& p, uint32_t list, uint32_t count, uint32_t line, uint32_t simple, uint32_t flags) {
    AstStore& s = *p.ast_store;
    if (!is_punct(p, lex::P_ARROW) || p.lexer->tok_nl_before) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    advance(p);
    uint32_t fn = node(p, ast::FUNCTION, line);
    ast::ast_set_b(s, fn, list);
    ast::ast_set_c(s, fn, count);
    uint32_t fflags = flags | ast::FN_ARROW | (simple ? 0 : ast::FN_NOT_SIMPLE);

    uint8_t strict = p.strict;
    uint32_t in_function = p.in_function, loop_depth = p.loop_depth, switch_depth = p.switch_depth,
             in_generator = p.in_generator, in_async = p.in_async, in_params = p.in_params,
             in_field_init = p.in_field_init, in_static_block = p.in_static_block;
    uint64_t label_base = p.label_base, labels = p.label_names.len;
    p.in_function = 1;
    p.loop_depth = p.switch_depth = 0;
    p.in_generator = p.in_params = p.in_field_init = p.in_static_block = 0;
    p.in_async = (flags & ast::FN_ASYNC) ? 1 : 0;
    p.label_base = labels;

    scope_enter(p, 1);
    for (uint32_t i = 0; i < count; i++) declare_pattern(p, ast::ast_list_at(s, list, i), DECL_PARAM);
    // An arrow body nests deeper than its one counted level: count it once more.
    bool counted = deeper(p);
    uint32_t body;
    if (!counted) {
        body = 0;
    } else if (is_punct(p, lex::P_LBRACE)) {
        advance(p);
        uint64_t mark = ast::ast_mark(s);
        bool was_strict = p.strict;
        p.saw_use_strict = 0;
        parse_directives(p);
        if (p.saw_use_strict && !simple) fail(p, ERR_STRICT);
        if (!was_strict && p.strict) recheck_params(p, list, count);
        check_duplicate_params(p, list, count);
        while (!is_punct(p, lex::P_RBRACE) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0)
            ast::ast_push(s, parse_statement(p, 1));
        uint64_t n = ast::ast_pending_count(s, mark);
        uint32_t start = ast::ast_close(s, mark);
        expect_punct(p, lex::P_RBRACE);
        body = node(p, ast::BLOCK, line);
        ast::ast_set_a(s, body, start);
        ast::ast_set_b(s, body, n);
    } else {
        check_duplicate_params(p, list, count);
        uint32_t e = parse_assignment(p, 0);
        uint32_t ret = node(p, ast::RETURN, line);
        ast::ast_set_a(s, ret, e);
        uint64_t mark = ast::ast_mark(s);
        ast::ast_push(s, ret);
        uint32_t start = ast::ast_close(s, mark);
        body = node(p, ast::BLOCK, line);
        ast::ast_set_a(s, body, start);
        ast::ast_set_b(s, body, 1);
    }
    if (counted) p.expr_depth--;
    if (p.strict) fflags |= ast::FN_STRICT;
    ast::ast_set_d(s, fn, body);
    ast::ast_set_e(s, fn, fflags);
    scope_leave(p);
    p.strict = strict;
    p.in_function = in_function;
    p.loop_depth = loop_depth;
    p.switch_depth = switch_depth;
    p.in_generator = in_generator;
    p.in_async = in_async;
    p.in_params = in_params;
    p.in_field_init = in_field_init;
    p.in_static_block = in_static_block;
    p.label_base = label_base;
    mem::cp_truncate(p.label_names, labels);
    mem::cp_truncate(p.label_loops, labels);
    return fn;
}

uint32_t finish_arrow_single(Parser& p, uint32_t ident, uint32_t line, uint32_t flags) {
    AstStore& s = *p.ast_store;
    uint64_t mark = ast::ast_mark(s);
    ast::ast_push(s, ident);
    uint32_t list = ast::ast_close(s, mark);
    return finish_arrow(p, list, 1, line, 1, flags);
}

void arrow_param_start(AstStore& s, uint32_t fn, uint32_t first) {
    if (ast::ast_kind(s, fn) == ast::FUNCTION && !(ast::ast_e(s, fn) & ast::FN_NOT_SIMPLE))
        ast::ast_set_h(s, fn, uint64_t(first) + 1);
}

}  // namespace parse
