// The program, directive prologues and every statement form.
#include "js/front/parse.h"

namespace parse {

namespace {

// Nodes are named by a uint32_t, and 0 in a child field reads as "nothing here": parse_for, for
// one, tells a declarator without an initializer by its b being 0.
inline uint32_t node(Parser& p, uint32_t kind, uint32_t line) { return ast::ast_node(*p.ast_store, kind, line); }

// Closes the list begun at mark into fields (start, count) of node n: a, b or b, c.
inline void close_into_ab(Parser& p, uint32_t n, uint64_t mark) {
    // The count is taken while the entries are still pending, because ast_close ends the list
    // begun at mark and only yields its start.
    AstStore& s = *p.ast_store;
    uint64_t count = ast::ast_pending_count(s, mark);
    ast::ast_set_a(s, n, ast::ast_close(s, mark));
    ast::ast_set_b(s, n, count);
}
// The b, c form serves nodes whose a is already taken: the kind of a declaration, the discriminant
// of a switch, the test of a case.
inline void close_into_bc(Parser& p, uint32_t n, uint64_t mark) {
    AstStore& s = *p.ast_store;
    uint64_t count = ast::ast_pending_count(s, mark);
    ast::ast_set_b(s, n, ast::ast_close(s, mark));
    ast::ast_set_c(s, n, count);
}

// An error counts as the end of a list. After a failure parse_statement returns 0 without
// consuming a token, so a loop that tested only for the brace and the end of input would never
// finish.
bool at_list_end(const Parser& p) {
    return is_punct(p, lex::P_RBRACE) || p.lexer->tok_kind == lex::TOK_EOF || p.err_code != 0;
}

uint32_t parse_labelled(Parser& p, uint32_t name, uint32_t line) {
    advance(p);  // the name
    advance(p);  // the colon
    // The search starts at label_base, so names stacked below it do not clash. Within that range
    // a: a: x; fails, since the outer a is still on the stack.
    for (uint64_t i = p.label_base; i < p.label_names.len; i++)
        if (p.label_names.ptr[i] == name) {
            fail(p, ERR_LABEL);
            break;
        }
    // label_names and label_loops are parallel stacks, pushed and popped together; label_known
    // uses one index for both. The name must be on the stack before the body is parsed, so that
    // jumps inside can find it.
    mem::cp_push(p.label_names, name);
    mem::cp_push(p.label_loops, starts_iteration(p) ? 1 : 0);
    uint32_t body = parse_statement(p, 0);
    // Popping after the body limits the label to its own statement, so a: x; a: y; is accepted.
    if (p.label_names.len) p.label_names.len--;
    if (p.label_loops.len) p.label_loops.len--;
    uint32_t n = node(p, ast::LABELED, line);
    ast::ast_set_a(*p.ast_store, n, name);
    ast::ast_set_b(*p.ast_store, n, body);
    return n;
}

uint32_t parse_jump(Parser& p, uint32_t kind, uint32_t line) {
    bool is_break = kind == ast::BREAK;
    advance(p);
    uint32_t n = node(p, kind, line);
    // A name counts as the label only on the same line. With a line break after break, the
    // statement ends there and the name starts the next one.
    uint32_t name = p.lexer->tok_nl_before ? lex::NAME_NONE : ident_name_here(p);
    if (name != lex::NAME_NONE) {
        // A labelled break may leave any enclosing labelled statement, as in a: { break a; }, so
        // the loop and switch depths are not consulted. A labelled continue also needs the label's
        // loop flag.
        if (!label_known(p, name, is_break ? 0 : 1)) fail(p, ERR_LABEL);
        // The name is stored plus one so that a = 0 can mean a jump without a label; a reader has
        // to subtract the one again.
        ast::ast_set_a(*p.ast_store, n, uint64_t(name) + 1);
        advance(p);
    } else if (is_break ? (p.loop_depth == 0 && p.switch_depth == 0) : p.loop_depth == 0) {
        // Without a label, break needs an enclosing loop or switch, while continue needs a loop: a
        // switch alone does not make it legal.
        fail(p, ERR_LABEL);
    }
    semicolon(p);
    return n;
}

// The parenthesised head of if, while, with and switch.
uint32_t paren_expression(Parser& p) {
    expect_punct(p, lex::P_LPAREN);
    uint32_t e = parse_expression(p);
    expect_punct(p, lex::P_RPAREN);
    return e;
}

}  // namespace

bool str_is_use_strict(const AstStore& s, uint64_t offset, uint64_t length) {
    return ast::ast_str_equal_ascii(s, offset, length, reinterpret_cast<const uint8_t*>("use strict"), 10);
}

// A string is a directive only when it is the whole statement: a token that continues the
// expression ([ . ( ?. a template, an operator, = or a comma) makes it an ordinary expression
// even after a line break, where no semicolon is inserted; ++ and -- after a line break start
// the next statement.
bool is_directive_end(const Parser& p) {
    const Lexer& lx = *p.lexer;
    if (lx.tok_kind == lex::TOK_EOF) return true;
    if (lx.tok_kind == lex::TOK_TEMPLATE) return false;
    // Any token with a binary precedence continues the expression, so "a" followed by + on the
    // next line is no directive.
    if (bin_prec(p, 0) != 0) return false;
    if (lx.tok_kind == lex::TOK_PUNCT) {
        const uint32_t code = lx.tok_code;
        if (code == lex::P_SEMICOLON || code == lex::P_RBRACE) return true;
        if (is_assign_op(code) || code == lex::P_QUESTION || code == lex::P_DOT || code == lex::P_OPTIONAL ||
            code == lex::P_LBRACKET || code == lex::P_LPAREN || code == lex::P_COMMA)
            return false;
        if ((code == lex::P_INC || code == lex::P_DEC) && !lx.tok_nl_before) return false;
    }
    // Any other token ends the directive only after a line break. With "a" b on one line the
    // answer is false, and the caller then goes on to parse an expression statement and asks for
    // its semicolon.
    return lx.tok_nl_before;
}

uint32_t parse_program(Parser& p, uint32_t module) {
    AstStore& s = *p.ast_store;
    // The per-parse state is cleared here, so that nothing from an earlier run of the same Parser
    // leaks into this one.
    p.err_code = 0;
    p.err_line = 0;
    p.err_pos = 0;
    p.strict = 0;
    p.module = module ? 1 : 0;
    p.in_function = p.loop_depth = p.switch_depth = p.class_depth = p.super_ok = p.derived_depth = 0;
    p.in_generator = p.in_async = p.in_params = p.in_field_init = p.in_static_block = 0;
    p.saw_use_strict = p.stmt_depth = 0;
    p.expr_depth = 0;
    p.bare_arrow = 0;
    p.cover_inits = 0;
    // Names left on the label stack are not removed; raising the base to the current length hides
    // them from both label searches.
    p.label_base = p.label_names.len;
    if (p.module) {
        // Module code is strict from the first token, and in_async is set so that await, including
        // for await, is accepted at the top level.
        p.strict = 1;
        p.in_async = 1;
    }
    uint32_t prog = node(p, ast::PROGRAM, 1);
    // A text the lexer could not take in must not parse as an empty program (the rewind below
    // clears the lexer's error).
    const bool unloaded = p.lexer->err_code == lex::ERR_NO_MEMORY;
    lex::lex_reset(*p.lexer);
    // Every parse function expects its first token to be current already, so one token is read
    // before anything is parsed.
    advance(p);
    scope_enter(p, 1);
    uint64_t mark = ast::ast_mark(s);
    parse_directives(p);
    // A full store stops the loop as well as an error does, since further nodes could not be kept.
    while (p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0 && !s.full) {
        ast::ast_push(s, parse_statement_top(p));
        if (p.cover_inits != 0) fail(p, ERR_SYNTAX);  // {a = 1} that never became a pattern
    }
    close_into_ab(p, prog, mark);
    scope_leave(p);
    // The flag is read after parsing because parse_directives may have turned strict on in the
    // meantime.
    ast::ast_set_d(s, prog, p.strict ? ast::PROGRAM_STRICT : 0);
    // A store that could not take every node leaves a tree with holes: that, not whatever
    // syntax error the holes caused, is the answer.
    if (s.full || unloaded) {
        p.err_code = ERR_NO_MEMORY;
        p.err_line = p.lexer->tok_line;
        p.err_pos = p.lexer->tok_start;
    }
    return prog;
}

uint32_t parse_statement_top(Parser& p) {
    if (p.module) {
        // import( and import. begin expressions, so they are left to parse_statement; one token of
        // look-ahead tells them from an import declaration.
        if (is_kw(p, lex::ID_IMPORT) && !next_is_call_or_dot(p)) return parse_import(p);
        if (is_kw(p, lex::ID_EXPORT)) return parse_export(p);
    }
    return parse_statement(p, 1);
}

// Runs through the leading string statements, pushing each onto the list the caller has opened
// with ast_mark. It stops at the first token that is no string, at an error, or after a string
// that turns out to begin a longer expression.
void parse_directives(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t octal_line = 0;
    bool octal = false;
    while (p.lexer->tok_kind == lex::TOK_STRING && p.err_code == 0) {
        uint32_t line = p.lexer->tok_line;
        // The line, flags and text belong to the current token, so all of them are taken, and the
        // text is added to the store, before advance replaces it.
        bool has_octal = p.lexer->tok_flags & lex::FLAG_OCTAL_ESCAPE;
        uint32_t str = node(p, ast::STRING_LITERAL, line);
        const CpBuf& pool = lex::lex_pool_ptr(*p.lexer);
        uint32_t off = ast::ast_str_add_from(s, pool, p.lexer->tok_text1_start, p.lexer->tok_text1_len);
        ast::ast_set_a(s, str, off);
        ast::ast_set_b(s, str, p.lexer->tok_text1_len);
        bool use_strict = str_is_use_strict(s, off, p.lexer->tok_text1_len);
        advance(p);
        if (!is_directive_end(p)) {
            // An ordinary expression statement that starts with a string ends the prologue.
            if (has_octal && p.strict) fail(p, ERR_STRICT);
            // The string has already been consumed, so it is handed over as the finished left end:
            // for "a" + b the parse resumes at the plus sign.
            uint32_t e = continue_expression(p, str);
            semicolon(p);
            uint32_t st = node(p, ast::EXPRESSION_STATEMENT, line);
            ast::ast_set_a(s, st, e);
            ast::ast_push(s, st);
            break;
        }
        semicolon(p);
        uint32_t st = node(p, ast::EXPRESSION_STATEMENT, line);
        ast::ast_set_a(s, st, str);
        // b = 1 marks the statement as a directive; the ordinary expression statement above leaves
        // b alone.
        ast::ast_set_b(s, st, 1);
        ast::ast_push(s, st);
        // Only the first octal escape is remembered. It cannot be judged yet, because a later "use
        // strict" in the same prologue makes it an error after the fact: "\01"; "use strict"; must
        // fail.
        if (has_octal && !octal) {
            octal = true;
            octal_line = line;
        }
        if (use_strict) {
            p.strict = 1;
            p.saw_use_strict = 1;
        }
    }
    if (p.strict && octal && p.err_code == 0) {
        fail(p, ERR_STRICT);
        // The line is overwritten after fail so that the error points at the directive with the
        // escape and not at the token reached by now.
        p.err_line = octal_line;
    }
}

// Wraps parse_statement_rumpf with the checks that hold for every statement. decl_ok is 1 in
// statement lists and 0 for the body of an if, loop, with or label. Returns 0 if an error is
// already set.
uint32_t parse_statement(Parser& p, uint32_t decl_ok) {
    if (p.err_code != 0) return 0;
    // Statements nest by recursion, so this bound keeps deeply nested input from exhausting the
    // native stack. STMT_DEPTH_MAX levels pass and the next one fails; the counter is taken back
    // on that path too.
    if (++p.stmt_depth > STMT_DEPTH_MAX) {
        p.stmt_depth--;
        fail(p, ERR_SYNTAX);
        return 0;
    }
    // Only the growth during this statement counts. ({a = 1}); leaves the counter higher than it
    // was and fails, while ({a = 1} = x); became a pattern and passes.
    uint32_t covers = p.cover_inits;
    uint32_t n = parse_statement_rumpf(p, decl_ok, *p.ast_store, p.lexer->tok_line);
    p.stmt_depth--;
    // A shorthand with a default made in this statement and never turned into a pattern.
    if (p.cover_inits > covers) {
        fail(p, ERR_SYNTAX);
        // The counter goes back to its starting value so that enclosing statements do not see the
        // same leftover again.
        p.cover_inits = covers;
    }
    return n;
}

uint32_t parse_statement_rumpf(Parser& p, uint32_t decl_ok, AstStore& s, uint32_t line) {
    // Stays false where no declaration may stand, so the let branch further down is then skipped
    // and let is parsed as an expression.
    bool let_declares = false;
    if (!decl_ok) {
        // Where no declaration may stand, let is an identifier: let followed by a line break and
        // a name or a brace is the expression let and a statement of its own (ECMA-262 §14.5);
        // only let [ is refused, as the start of an expression statement.
        if (is_kw(p, lex::ID_CLASS) || is_kw(p, lex::ID_CONST) ||
            (is_kw(p, lex::ID_FUNCTION) && (p.strict || star_follows(p)))) {
            fail(p, ERR_SYNTAX);
            return 0;
        }
        if (is_name(p, lex::ID_LET)) {
            Peek k = peek(p);
            if (k.kind == lex::TOK_PUNCT && k.code == lex::P_LBRACKET) {
                fail(p, ERR_SYNTAX);
                return 0;
            }
        }
    } else {
        // Decided before any token is consumed, because the look-ahead starts from let itself.
        let_declares = is_name(p, lex::ID_LET) && let_starts_declaration(p);
    }
    if (p.lexer->tok_kind == lex::TOK_PUNCT) {
        if (p.lexer->tok_code == lex::P_LBRACE) return parse_block(p);
        if (p.lexer->tok_code == lex::P_SEMICOLON) {
            advance(p);
            return node(p, ast::EMPTY, line);
        }
    } else if (p.lexer->tok_kind == lex::TOK_KEYWORD && !(p.lexer->tok_flags & lex::FLAG_ESCAPED)) {
        switch (p.lexer->tok_code) {
        case lex::ID_VAR:
        case lex::ID_CONST: {
            // The declaration kinds are 0 for var, 1 for let and 2 for const; parse_var_decl and
            // parse_for both test these numbers.
            uint32_t kind = p.lexer->tok_code == lex::ID_VAR ? 0 : 2;
            advance(p);
            uint32_t d = parse_var_decl(p, kind, 0);
            semicolon(p);
            return d;
        }
        case lex::ID_FUNCTION:
            advance(p);
            return parse_function(p, ast::FN_DECLARATION, line);
        case lex::ID_CLASS:
            advance(p);
            return parse_class(p, 1, line);
        case lex::ID_IF: return parse_if(p);
        case lex::ID_FOR: return parse_for(p);
        case lex::ID_WHILE: return parse_while(p);
        case lex::ID_DO: return parse_do(p);
        case lex::ID_TRY: return parse_try(p);
        case lex::ID_SWITCH: return parse_switch(p);
        case lex::ID_RETURN: {
            advance(p);
            if (!p.in_function) fail(p, ERR_SYNTAX);
            uint32_t n = node(p, ast::RETURN, line);
            // The argument is optional, and a line break ends the statement: return, a new line
            // and x give an empty return followed by the statement x.
            if (!is_punct(p, lex::P_SEMICOLON) && !is_punct(p, lex::P_RBRACE) && p.lexer->tok_kind != lex::TOK_EOF &&
                !p.lexer->tok_nl_before)
                ast::ast_set_a(s, n, parse_expression(p));
            semicolon(p);
            return n;
        }
        case lex::ID_THROW: {
            advance(p);
            // Unlike return, throw must have an argument, so a line break after it is an error and
            // not an early end.
            if (p.lexer->tok_nl_before) fail(p, ERR_SYNTAX);
            uint32_t n = node(p, ast::THROW, line);
            ast::ast_set_a(s, n, parse_expression(p));
            semicolon(p);
            return n;
        }
        case lex::ID_BREAK: return parse_jump(p, ast::BREAK, line);
        case lex::ID_CONTINUE: return parse_jump(p, ast::CONTINUE, line);
        case lex::ID_WITH: {
            if (p.strict) fail(p, ERR_STRICT);
            advance(p);
            uint32_t n = node(p, ast::WITH, line);
            ast::ast_set_a(s, n, paren_expression(p));
            ast::ast_set_b(s, n, parse_statement(p, 0));
            return n;
        }
        case lex::ID_DEBUGGER:
            advance(p);
            semicolon(p);
            return node(p, ast::DEBUGGER, line);
        // Keywords that start an expression, such as this or new, drop out of the switch and reach
        // the label test and the expression statement below.
        default: break;
        }
    } else if (p.lexer->tok_kind == lex::TOK_IDENT && !(p.lexer->tok_flags & lex::FLAG_ESCAPED)) {
        if (p.lexer->tok_name == lex::ID_ASYNC && async_function_follows(p)) {
            if (!decl_ok) {
                fail(p, ERR_SYNTAX);
                return 0;
            }
            // Skips async and then function, so parse_function starts at the same place as for a
            // plain function declaration.
            advance(p);
            advance(p);
            return parse_function(p, ast::FN_DECLARATION | ast::FN_ASYNC, line);
        }
        if (let_declares) {
            advance(p);
            uint32_t d = parse_var_decl(p, 1, 0);
            semicolon(p);
            return d;
        }
    }
    if (p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD) {
        // Keyword tokens are let in as well, since some of them can serve as names in certain
        // contexts; ident_name_here decides, and NAME_NONE rules the label out.
        uint32_t name = ident_name_here(p);
        if (name != lex::NAME_NONE && colon_follows(p)) return parse_labelled(p, name, line);
    }
    uint32_t e = parse_expression(p);
    semicolon(p);
    uint32_t n = node(p, ast::EXPRESSION_STATEMENT, line);
    ast::ast_set_a(s, n, e);
    return n;
}

uint32_t parse_block(Parser& p) {
    uint32_t line = p.lexer->tok_line;
    if (!is_punct(p, lex::P_LBRACE)) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    advance(p);
    scope_enter(p, 0);
    uint64_t mark = ast::ast_mark(*p.ast_store);
    while (!at_list_end(p)) ast::ast_push(*p.ast_store, parse_statement(p, 1));
    // The node is made after its statements, which is why the line of the opening brace was saved
    // first.
    uint32_t n = node(p, ast::BLOCK, line);
    close_into_ab(p, n, mark);
    scope_leave(p);
    expect_punct(p, lex::P_RBRACE);
    return n;
}

// Builds a declaration with the kind in a and its declarators as a list in b, c. Each declarator
// holds its target in a and its initializer, if there is one, in b. The caller has consumed the
// keyword and deals with the semicolon.
uint32_t parse_var_decl(Parser& p, uint32_t kind, uint32_t in_for) {
    AstStore& s = *p.ast_store;
    uint32_t decl = node(p, ast::VARIABLE_DECLARATION, p.lexer->tok_line);
    ast::ast_set_a(s, decl, kind);
    uint32_t cls = kind == 0 ? DECL_VAR : DECL_LEXICAL;
    uint64_t mark = ast::ast_mark(s);
    for (;;) {
        uint32_t line = p.lexer->tok_line;
        uint32_t target = parse_binding_target(p, cls);
        uint32_t d = node(p, ast::VARIABLE_DECLARATOR, line);
        ast::ast_set_a(s, d, target);
        if (is_punct(p, lex::P_ASSIGN)) {
            advance(p);
            // in_for is passed on so that an in after the initializer is left for parse_for to
            // find.
            ast::ast_set_b(s, d, parse_assignment(p, in_for));
        } else if (!in_for && (kind == 2 || ast::ast_kind(s, target) != ast::IDENTIFIER)) {
            // const x; and let [a]; fail here, let x; does not. Inside a for head the test is put
            // off, because for (const x of y) rightly has no initializer; parse_for repeats it
            // once it knows the form.
            fail(p, ERR_SYNTAX);
        }
        ast::ast_push(s, d);
        if (p.err_code != 0 || !is_punct(p, lex::P_COMMA)) break;
        advance(p);
    }
    close_into_bc(p, decl, mark);
    return decl;
}

uint32_t parse_binding_target(Parser& p, uint32_t cls) {
    if (is_punct(p, lex::P_LBRACKET) || is_punct(p, lex::P_LBRACE)) {
        // A pattern is first read as an array or object literal and then converted; the last
        // argument is 1 for a binding and 0 where parse_for converts an assignment target.
        uint32_t pat = to_pattern(p, parse_primary(p), 1);
        declare_pattern(p, pat, cls);
        return pat;
    }
    uint32_t id = parse_binding_ident(p);
    // 0 means no identifier was read, so there is no name to declare.
    if (id == 0) return 0;
    uint32_t name = ast::ast_a(*p.ast_store, id);
    if (cls == DECL_LEXICAL && name == lex::ID_LET) fail(p, ERR_SYNTAX);
    declare(p, name, cls);
    return id;
}

void declare_pattern(Parser& p, uint32_t n, uint32_t cls) {
    // Recursion follows the pattern's nesting, which the expression depth bound already limits.
    AstStore& s = *p.ast_store;
    switch (ast::ast_kind(s, n)) {
    case ast::IDENTIFIER: {
        uint32_t name = ast::ast_a(s, n);
        // These names came in through the expression parser and not through parse_binding_ident,
        // so they are checked here before they are declared.
        check_binding_name(p, name);
        if (cls == DECL_LEXICAL && name == lex::ID_LET) fail(p, ERR_SYNTAX);
        declare(p, name, cls);
        break;
    }
    case ast::ARRAY_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) declare_pattern(p, ast::ast_list_at(s, start, i), cls);
        break;
    }
    case ast::OBJECT_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) {
            // In a property only the value binds, never the key: {k: [b, c = 1], ...d} declares b,
            // c and d.
            uint32_t e = ast::ast_list_at(s, start, i);
            if (ast::ast_kind(s, e) == ast::PROPERTY)
                declare_pattern(p, ast::ast_b(s, e), cls);
            else if (ast::ast_kind(s, e) == ast::REST)
                declare_pattern(p, ast::ast_a(s, e), cls);
        }
        break;
    }
    case ast::ASSIGNMENT_PATTERN:
    case ast::REST: declare_pattern(p, ast::ast_a(s, n), cls); break;
    // Entries of any other kind bind no name and are passed over.
    default: break;
    }
}

uint32_t parse_if(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint32_t test = paren_expression(p);
    uint32_t n = node(p, ast::IF, line);
    ast::ast_set_a(s, n, test);
    ast::ast_set_b(s, n, parse_statement(p, 0));
    // The innermost if looks for else first, so in if (a) if (b) x; else y; the else belongs to
    // the test of b. Without an else, c is not set.
    if (is_kw(p, lex::ID_ELSE)) {
        advance(p);
        ast::ast_set_c(s, n, parse_statement(p, 0));
    }
    return n;
}

uint32_t parse_while(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint32_t test = paren_expression(p);
    uint32_t n = node(p, ast::WHILE, line);
    ast::ast_set_a(s, n, test);
    // The depth is raised for the body alone and lowered right after it; a missed decrement would
    // make a later break outside the loop look legal.
    p.loop_depth++;
    ast::ast_set_b(s, n, parse_statement(p, 0));
    p.loop_depth--;
    return n;
}

uint32_t parse_do(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint32_t n = node(p, ast::DO_WHILE, line);
    p.loop_depth++;
    ast::ast_set_a(s, n, parse_statement(p, 0));
    p.loop_depth--;
    if (!is_kw(p, lex::ID_WHILE)) {
        fail(p, ERR_SYNTAX);
        return n;
    }
    advance(p);
    ast::ast_set_b(s, n, paren_expression(p));
    // The semicolon after the closing parenthesis is optional even without a line break, so
    // semicolon() is not used: do x; while (y) z is accepted.
    if (is_punct(p, lex::P_SEMICOLON)) advance(p);
    return n;
}

uint32_t parse_for(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    bool is_await = false;
    if (is_kw(p, lex::ID_AWAIT)) {
        // Module top level passes this test, since parse_program sets in_async there; a static
        // block is refused even when the code around it is async.
        if (!p.in_async || p.in_static_block) {
            fail(p, ERR_SYNTAX);
            return 0;
        }
        advance(p);
        is_await = true;
    }
    expect_punct(p, lex::P_LPAREN);
    // The scope is opened before the head so that names declared there cover the head and the
    // body. Every return from here on has to leave it.
    scope_enter(p, 0);
    // Every node of the head, test, update and body is made from here to the end of the statement.
    const uint32_t first = ast::ast_count(s);
    uint32_t init = 0;
    bool head_decl = false;
    uint32_t kind = 0;
    if (is_punct(p, lex::P_SEMICOLON)) {
        // no init
    } else if (is_kw(p, lex::ID_VAR) || is_kw(p, lex::ID_CONST) ||
               (is_name(p, lex::ID_LET) && let_starts_declaration(p))) {
        kind = is_kw(p, lex::ID_VAR) ? 0 : is_kw(p, lex::ID_CONST) ? 2 : 1;
        advance(p);
        init = parse_var_decl(p, kind, 1);
        head_decl = true;
    } else {
        init = parse_expression_no_in(p);
    }
    if (p.err_code != 0) {
        scope_leave(p);
        return 0;
    }
    // The head is parsed before the form is known: only the token after it tells for-in and for-of
    // from the three-part loop. of is tested as a name because it is no reserved word.
    bool is_in = is_kw(p, lex::ID_IN), is_of = is_name(p, lex::ID_OF);
    if (is_await && !is_of) {
        fail(p, ERR_SYNTAX);
        scope_leave(p);
        return 0;
    }
    if (is_in || is_of) {
        uint32_t target = init;
        if (head_decl) {
            // Only one declarator may stand here, so for (var a, b of c) fails.
            if (ast::ast_c(s, init) != 1) fail(p, ERR_SYNTAX);
            uint32_t d = ast::ast_list_at(s, ast::ast_b(s, init), 0);
            // An initializer is tolerated in one case only: for-in outside strict mode with var
            // and a plain name, as in for (var i = 0 in o).
            if (ast::ast_b(s, d) != 0 &&
                !(is_in && !p.strict && kind == 0 && ast::ast_kind(s, ast::ast_a(s, d)) == ast::IDENTIFIER))
                fail(p, ERR_SYNTAX);
        } else {
            // Without a declaration the head was read as an expression, so [a, b] in for ([a, b]
            // of c) has to become an assignment pattern now.
            target = to_pattern(p, init, 0);
            if (!is_valid_target(s, target)) fail(p, ERR_TARGET);
        }
        advance(p);
        // for-in takes a full expression with commas, for-of a single assignment expression: for
        // (x of a, b) fails at the closing parenthesis.
        uint32_t right = is_in ? parse_expression(p) : parse_assignment(p, 0);
        expect_punct(p, lex::P_RPAREN);
        uint32_t n = node(p, is_in ? ast::FOR_IN : ast::FOR_OF, line);
        // With a declaration in the head, a holds the declaration node; otherwise it holds the
        // converted target.
        ast::ast_set_a(s, n, target);
        ast::ast_set_b(s, n, right);
        if (is_await) ast::ast_set_d(s, n, 1);
        p.loop_depth++;
        ast::ast_set_c(s, n, parse_statement(p, 0));
        p.loop_depth--;
        scope_leave(p);
        return n;
    }
    if (head_decl) {
        uint32_t list = ast::ast_b(s, init), count = ast::ast_c(s, init);
        // This is the check parse_var_decl put off: in the three-part form const and patterns need
        // an initializer, so for (const x;;) fails.
        for (uint32_t i = 0; i < count; i++) {
            uint32_t d = ast::ast_list_at(s, list, i);
            if (ast::ast_b(s, d) == 0 && (kind == 2 || ast::ast_kind(s, ast::ast_a(s, d)) != ast::IDENTIFIER))
                fail(p, ERR_SYNTAX);
        }
    }
    expect_punct(p, lex::P_SEMICOLON);
    uint32_t n = node(p, ast::FOR, line);
    ast::ast_set_a(s, n, init);
    if (!is_punct(p, lex::P_SEMICOLON)) ast::ast_set_b(s, n, parse_expression(p));
    expect_punct(p, lex::P_SEMICOLON);
    if (!is_punct(p, lex::P_RPAREN)) ast::ast_set_c(s, n, parse_expression(p));
    expect_punct(p, lex::P_RPAREN);
    p.loop_depth++;
    ast::ast_set_d(s, n, parse_statement(p, 0));
    p.loop_depth--;
    // e and f enclose the node numbers from first up to, but not including, f. f must be read
    // after the body, or the body's nodes would fall outside; for-in and for-of do not set the
    // pair.
    ast::ast_set_e(s, n, first);
    ast::ast_set_f(s, n, ast::ast_count(s));
    scope_leave(p);
    return n;
}

uint32_t parse_try(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint32_t n = node(p, ast::TRY, line);
    if (!is_punct(p, lex::P_LBRACE)) {
        fail(p, ERR_SYNTAX);
        return n;
    }
    ast::ast_set_a(s, n, parse_block(p));
    bool clause = false;
    if (is_kw(p, lex::ID_CATCH)) {
        clause = true;
        uint32_t cline = p.lexer->tok_line;
        advance(p);
        uint32_t c = node(p, ast::CATCH, cline);
        // This scope holds the parameter, and parse_block opens another one inside it for the
        // body.
        scope_enter(p, 0);
        // The parameter may be left out, as in catch { }; a of the clause is then not set.
        if (is_punct(p, lex::P_LPAREN)) {
            advance(p);
            ast::ast_set_a(s, c, parse_binding_target(p, DECL_LEXICAL));
            expect_punct(p, lex::P_RPAREN);
        }
        if (is_punct(p, lex::P_LBRACE))
            ast::ast_set_b(s, c, parse_block(p));
        else
            fail(p, ERR_SYNTAX);
        scope_leave(p);
        ast::ast_set_b(s, n, c);
    }
    if (is_kw(p, lex::ID_FINALLY)) {
        clause = true;
        advance(p);
        if (is_punct(p, lex::P_LBRACE))
            ast::ast_set_c(s, n, parse_block(p));
        else
            fail(p, ERR_SYNTAX);
    }
    // At least one of catch and finally must follow the block.
    if (!clause) fail(p, ERR_SYNTAX);
    return n;
}

uint32_t parse_switch(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint32_t disc = paren_expression(p);
    uint32_t n = node(p, ast::SWITCH, line);
    ast::ast_set_a(s, n, disc);
    expect_punct(p, lex::P_LBRACE);
    // All cases share one scope, opened after the discriminant, which therefore does not see names
    // declared in the cases.
    scope_enter(p, 0);
    p.switch_depth++;
    // Two lists are open at once. The statements of a case are closed into its node before that
    // node is pushed, so they never mix with the pending cases.
    uint64_t cases = ast::ast_mark(s);
    bool seen_default = false;
    while (!at_list_end(p)) {
        uint32_t c = node(p, ast::SWITCH_CASE, p.lexer->tok_line);
        if (is_kw(p, lex::ID_CASE)) {
            advance(p);
            ast::ast_set_a(s, c, parse_expression(p));
        } else if (is_kw(p, lex::ID_DEFAULT)) {
            if (seen_default) fail(p, ERR_SYNTAX);
            seen_default = true;
            // A default clause has no test, so its a is not set; that is what sets it apart from a
            // case.
            advance(p);
        } else {
            fail(p, ERR_SYNTAX);
            break;
        }
        expect_punct(p, lex::P_COLON);
        uint64_t mark = ast::ast_mark(s);
        while (!at_list_end(p) && !is_kw(p, lex::ID_CASE) && !is_kw(p, lex::ID_DEFAULT))
            ast::ast_push(s, parse_statement(p, 1));
        close_into_bc(p, c, mark);
        ast::ast_push(s, c);
    }
    close_into_bc(p, n, cases);
    p.switch_depth--;
    scope_leave(p);
    expect_punct(p, lex::P_RBRACE);
    return n;
}

bool star_follows(Parser& p) {
    Peek k = peek(p);
    return k.kind == lex::TOK_PUNCT && k.code == lex::P_STAR;
}

bool colon_follows(Parser& p) {
    // Most names that start a statement are followed at once, or after one blank, by a unit that
    // starts a token other than the colon: the look-ahead is only for the rest. The unit after
    // the text is the lexer's CP_END.
    const uint32_t* cp = p.lexer->code_points.ptr;
    uint64_t i = p.lexer->tok_end;
    uint32_t c = cp[i];
    if (c == ' ') c = cp[++i];
    // The subtraction is unsigned, so the test holds for 0x21 to 0x7F only: '=' gives 0x1C and
    // returns false at once, while a line feed wraps to a huge value and goes on to the
    // look-ahead. '/' goes on too, as a comment may stand before the colon.
    if (c != ':' && c - 0x21 < 0x5F && c != '/') return false;
    Peek k = peek(p);
    return k.kind == lex::TOK_PUNCT && k.code == lex::P_COLON;
}

bool let_starts_declaration(Parser& p) {
    Peek k = peek(p);
    // let = 1 and let.x are expressions, let x, let [ and let { are declarations. Line breaks play
    // no part, so let and x on separate lines still declare x.
    if (k.kind == lex::TOK_IDENT) return true;
    if (k.kind == lex::TOK_PUNCT) return k.code == lex::P_LBRACKET || k.code == lex::P_LBRACE;
    return k.kind == lex::TOK_KEYWORD && (k.code == lex::ID_YIELD || k.code == lex::ID_AWAIT);
}

bool next_is_call_or_dot(Parser& p) {
    Peek k = peek(p);
    return k.kind == lex::TOK_PUNCT && (k.code == lex::P_LPAREN || k.code == lex::P_DOT);
}

bool starts_iteration(const Parser& p) {
    return is_kw(p, lex::ID_FOR) || is_kw(p, lex::ID_WHILE) || is_kw(p, lex::ID_DO);
}

bool label_known(const Parser& p, uint32_t name, uint32_t for_continue) {
    // A name occurs at most once in this range unless an error is already set, so the first match
    // decides. For continue, the entry must also carry the loop flag.
    for (uint64_t i = p.label_base; i < p.label_names.len; i++)
        if (p.label_names.ptr[i] == name) return !for_continue || p.label_loops.ptr[i] == 1;
    return false;
}

}  // namespace parse
