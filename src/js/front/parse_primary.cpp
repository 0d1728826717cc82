// Member, call and primary expressions: new, member access and optional chains, arguments,
// templates, literals, parentheses and arrow heads, and turning literals into patterns.
#include "js/front/parse.h"

namespace parse {

namespace {

inline uint32_t node(Parser& p, uint32_t kind, uint32_t line) { return ast::ast_node(*p.ast_store, kind, line); }

// Runs with the opening bracket already consumed. The property is a full expression, so a[b, c] is
// accepted. The node takes the line of its object, which gives a long chain the line it starts on.
uint32_t computed_member(Parser& p, uint32_t object, uint32_t flags) {
    AstStore& s = *p.ast_store;
    uint32_t prop = parse_expression(p);
    expect_punct(p, lex::P_RBRACKET);
    return ast::ast_node_abc(s, ast::MEMBER, ast::ast_line(s, object), object, prop, flags);
}

// The call keeps the callee in a, the argument list in b and the count in c. parse_arguments
// resets flags, so the optional bit has to be added after it: f?.(...x) ends with both CALL_SPREAD
// and CALL_OPTIONAL in d.
uint32_t make_call(Parser& p, uint32_t callee, uint32_t optional) {
    AstStore& s = *p.ast_store;
    uint32_t count = 0, flags = 0;
    uint32_t list = parse_arguments(p, count, flags);
    uint32_t n = ast::ast_node_abc(s, ast::CALL, ast::ast_line(s, callee), callee, list, count);
    if (optional) flags |= ast::CALL_OPTIONAL;
    if (flags != 0) ast::ast_set_d(s, n, flags);
    return n;
}

// Stores the token's first text in a and b and its second in c and d, as position and length. It
// does not advance, so parse_template can still read the token's flags afterwards.
uint32_t make_text_node(Parser& p, uint32_t kind) {
    AstStore& s = *p.ast_store;
    const CpBuf& pool = lex::lex_pool_ptr(*p.lexer);
    uint32_t n = node(p, kind, p.lexer->tok_line);
    ast::ast_set_a(s, n, ast::ast_str_add_from(s, pool, p.lexer->tok_text1_start, p.lexer->tok_text1_len));
    ast::ast_set_b(s, n, p.lexer->tok_text1_len);
    ast::ast_set_c(s, n, ast::ast_str_add_from(s, pool, p.lexer->tok_text2_start, p.lexer->tok_text2_len));
    ast::ast_set_d(s, n, p.lexer->tok_text2_len);
    return n;
}

// Binding patterns must hold names only: a pattern made earlier (the target of a default inside
// a literal) is checked again when the literal turns out to be a binding.
void check_binding_pattern(Parser& p, uint32_t n);

// Handles import where an expression is expected: import.meta, or a call with one or two
// arguments. A failure to match either form returns node 0.
uint32_t import_expression(Parser& p, uint32_t line) {
    AstStore& s = *p.ast_store;
    advance(p);  // import
    if (is_punct(p, lex::P_DOT)) {
        advance(p);
        if ((p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD) &&
            lex::names_equal_ascii(*p.name_table, p.lexer->tok_name, reinterpret_cast<const uint8_t*>("meta"), 4)) {
            advance(p);
            return node(p, ast::IMPORT_META, line);
        }
        fail(p, ERR_SYNTAX);
        return 0;
    }
    if (!is_punct(p, lex::P_LPAREN)) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    advance(p);
    uint32_t n = node(p, ast::IMPORT_CALL, line);
    ast::ast_set_a(s, n, parse_assignment(p, 0));
    if (is_punct(p, lex::P_COMMA)) {
        advance(p);
        // A comma may be trailing. In import(x,) it is followed by the parenthesis and b stays
        // unset; in import(x, y,) the second argument is in b and the last comma is skipped.
        if (!is_punct(p, lex::P_RPAREN)) {
            ast::ast_set_b(s, n, parse_assignment(p, 0));
            if (is_punct(p, lex::P_COMMA)) advance(p);
        }
    }
    expect_punct(p, lex::P_RPAREN);
    return n;
}

// Allows super while the parameters and body of a method are parsed, then puts the old value back.
// Restoring it rather than clearing it matters for a method nested in another: the rest of the
// outer one may still use super.
uint32_t method_value(Parser& p, uint32_t line, uint32_t fflags) {
    uint32_t fn = node(p, ast::FUNCTION, line);
    uint32_t super_ok = p.super_ok;
    p.super_ok = 1;
    parse_function_rest(p, fn, fflags);
    p.super_ok = super_ok;
    return fn;
}

}  // namespace

// Expects new as the current token and returns either a NEW_TARGET node or a NEW node with the
// callee in a, the arguments in b and their count in c.
uint32_t parse_new(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    if (is_punct(p, lex::P_DOT)) {
        advance(p);
        if (is_name(p, lex::ID_TARGET))
            advance(p);
        else
            fail(p, ERR_SYNTAX);
        // A field initialiser runs as a method of the class wherever the class stands.
        if (!p.in_function && !p.in_field_init) fail(p, ERR_SYNTAX);
        uint32_t n = node(p, ast::NEW_TARGET, line);
        ast::ast_set_a(s, n, lex::ID_NEW);
        ast::ast_set_b(s, n, lex::ID_TARGET);
        return n;
    }
    // new new new ... nests without passing through the expression levels: count it here.
    if (++p.expr_depth > EXPR_DEPTH_MAX) {
        p.expr_depth--;
        fail(p, ERR_SYNTAX);
        return 0;
    }
    // The recursion gives the inner new the first argument list: in new new X(a)(b), the inner one
    // takes (a) and the outer one (b).
    uint32_t callee = is_kw(p, lex::ID_NEW) ? parse_new(p) : parse_primary(p);
    // A direct import call or arrow function cannot be a callee. In parentheses both are accepted,
    // because parse_paren_or_arrow sets h on the import call and clears bare_arrow for the arrow.
    // The test against 0 matters because bare_arrow is 0 when there is no such arrow.
    if ((ast::ast_kind(s, callee) == ast::IMPORT_CALL && ast::ast_h(s, callee) == 0) ||
        (callee != 0 && callee == p.bare_arrow))
        fail(p, ERR_SYNTAX);
    // Uses the member tail, not the call tail, so that the first parenthesis is left for new: new
    // a.b(c) has the callee a.b and the argument c.
    callee = parse_member_tail(p, callee);
    uint32_t n;
    if (is_punct(p, lex::P_LPAREN)) {
        uint32_t count = 0, flags = 0;
        uint32_t list = parse_arguments(p, count, flags);
        n = node(p, ast::NEW, line);
        ast::ast_set_b(s, n, list);
        ast::ast_set_c(s, n, count);
        if (flags != 0) ast::ast_set_d(s, n, flags);
    } else {
        // new X without arguments is no member expression, and only one may start an optional
        // chain: new X?.() and new a?.b() are refused, as new X()?.y is not.
        if (is_punct(p, lex::P_OPTIONAL)) fail(p, ERR_SYNTAX);
        n = node(p, ast::NEW, line);
    }
    ast::ast_set_a(s, n, callee);
    p.expr_depth--;
    return n;
}

// Extends the object with dots, brackets and tagged templates, each step wrapping the previous
// result. It stops before a parenthesis or an optional access, which parse_new has to see itself.
uint32_t parse_member_tail(Parser& p, uint32_t object) {
    while (p.err_code == 0) {
        if (is_punct(p, lex::P_DOT)) {
            advance(p);
            object = make_member(p, object, 0);
        } else if (is_punct(p, lex::P_LBRACKET)) {
            advance(p);
            object = computed_member(p, object, ast::ACCESS_COMPUTED);
        } else if (p.lexer->tok_kind == lex::TOK_TEMPLATE) {
            object = parse_tagged(p, object);
        } else {
            break;
        }
    }
    return object;
}

// Runs with the dot or the optional sign already consumed. Keywords are accepted as property
// names, so a.default is valid. If no name follows, the object comes back unchanged and the token
// is not consumed.
uint32_t make_member(Parser& p, uint32_t object, uint32_t optional) {
    AstStore& s = *p.ast_store;
    uint32_t prop;
    if (p.lexer->tok_kind == lex::TOK_PRIVATE) {
        // Outside every class body the use is refused at once; recording it would leave it to
        // the next parse. super has no private names.
        if (p.class_depth == 0 || ast::ast_kind(s, object) == ast::SUPER)
            fail(p, ERR_SYNTAX);
        else
            priv_use(p, p.lexer->tok_name);
        prop = node(p, ast::PRIVATE_NAME, p.lexer->tok_line);
        ast::ast_set_a(s, prop, p.lexer->tok_name);
    } else if (p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD) {
        prop = ast::ast_node_abc(s, ast::IDENTIFIER, p.lexer->tok_line, p.lexer->tok_name, 0, 0);
    } else {
        fail(p, ERR_SYNTAX);
        return object;
    }
    advance(p);
    return ast::ast_node_abc(s, ast::MEMBER, ast::ast_line(s, object), object, prop, optional ? ast::ACCESS_OPTIONAL : 0);
}

// A nonzero in_chain means that e already belongs to an optional chain: templates are then refused
// from the start, and no wrapper is made here.
uint32_t parse_call_tail(Parser& p, uint32_t e, uint32_t in_chain) {
    AstStore& s = *p.ast_store;
    // An arrow function without parentheses takes no tail, so in () => {} (1) the parenthesis is
    // not read as a call.
    if (e != 0 && e == p.bare_arrow) return e;
    bool chain = in_chain != 0;
    bool here = false;
    while (p.err_code == 0) {
        if (p.lexer->tok_kind == lex::TOK_TEMPLATE) {
            // The language forbids a tagged template anywhere in an optional chain, as in a?.b`t`,
            // not just directly after the optional sign.
            if (chain) {
                fail(p, ERR_SYNTAX);
                return e;
            }
            e = parse_tagged(p, e);
            continue;
        }
        if (p.lexer->tok_kind != lex::TOK_PUNCT) break;
        uint32_t code = p.lexer->tok_code;
        if (code == lex::P_OPTIONAL) {
            advance(p);
            // The two flags differ: chain says that a chain is open, wherever it began, while here
            // says that this call has seen an optional sign and may have to wrap the result.
            chain = here = true;
            if (is_punct(p, lex::P_LPAREN)) {
                e = make_call(p, e, 1);
            } else if (is_punct(p, lex::P_LBRACKET)) {
                advance(p);
                e = computed_member(p, e, ast::ACCESS_COMPUTED | ast::ACCESS_OPTIONAL);
            } else if (p.lexer->tok_kind == lex::TOK_TEMPLATE) {
                fail(p, ERR_SYNTAX);
                return e;
            } else {
                e = make_member(p, e, 1);
            }
        } else if (code == lex::P_DOT) {
            advance(p);
            e = make_member(p, e, 0);
        } else if (code == lex::P_LBRACKET) {
            advance(p);
            e = computed_member(p, e, ast::ACCESS_COMPUTED);
        } else if (code == lex::P_LPAREN) {
            e = make_call(p, e, 0);
        } else {
            break;
        }
    }
    // One wrapper goes around the whole chain, not around each optional step. For a?.b.c, the
    // optional member a?.b becomes the object of .c, and OPTIONAL_CHAIN encloses both, marking how
    // far a null or undefined a cuts the evaluation short.
    if (here && !in_chain) {
        uint32_t n = node(p, ast::OPTIONAL_CHAIN, ast::ast_line(s, e));
        ast::ast_set_a(s, n, e);
        e = n;
    }
    return e;
}

// Returns the list and writes count and flags, both zeroed first so that they are defined even
// when no parenthesis is found.
uint32_t parse_arguments(Parser& p, uint32_t& count, uint32_t& flags) {
    AstStore& s = *p.ast_store;
    count = 0;
    flags = 0;
    if (!is_punct(p, lex::P_LPAREN)) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    advance(p);
    uint64_t mark = ast::ast_mark(s);
    while (!is_punct(p, lex::P_RPAREN) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
        uint32_t arg;
        if (is_punct(p, lex::P_ELLIPSIS)) {
            arg = node(p, ast::SPREAD, p.lexer->tok_line);
            advance(p);
            ast::ast_set_a(s, arg, parse_assignment(p, 0));
            // One spread in any position marks the whole call, since its real argument count is
            // then unknown until run time; count still holds the number of argument nodes.
            flags = ast::CALL_SPREAD;
        } else {
            arg = parse_assignment(p, 0);
        }
        ast::ast_push(s, arg);
        // f(a,) leaves the loop through its condition after the comma and counts one argument.
        if (!is_punct(p, lex::P_COMMA)) break;
        advance(p);
    }
    count = uint32_t(ast::ast_pending_count(s, mark));
    uint32_t list = ast::ast_close(s, mark);
    expect_punct(p, lex::P_RPAREN);
    return list;
}

// Reads pieces of text and the expressions between them until a piece is marked as the tail. A
// nonzero tagged allows bad escapes, which a plain template refuses.
uint32_t parse_template(Parser& p, uint32_t tagged) {
    AstStore& s = *p.ast_store;
    uint32_t t = node(p, ast::TEMPLATE_LITERAL, p.lexer->tok_line);
    // Pieces and substitutions alternate on the pending stack and are sorted apart at the end.
    uint64_t mark = ast::ast_mark(s);
    for (;;) {
        if (p.lexer->tok_kind != lex::TOK_TEMPLATE) {
            fail(p, ERR_SYNTAX);
            break;
        }
        uint32_t el;
        if (p.lexer->tok_flags & lex::FLAG_BAD_ESCAPE) {
            if (!tagged) {
                fail(p, ERR_SYNTAX);
                break;
            }
            // With a bad escape just the second text is kept. The fields a, b and e stay unset,
            // and e is what tells this case from a piece whose first text is merely empty.
            el = node(p, ast::TEMPLATE_ELEMENT, p.lexer->tok_line);
            const CpBuf& pool = lex::lex_pool_ptr(*p.lexer);
            ast::ast_set_c(s, el, ast::ast_str_add_from(s, pool, p.lexer->tok_text2_start, p.lexer->tok_text2_len));
            ast::ast_set_d(s, el, p.lexer->tok_text2_len);
        } else {
            el = make_text_node(p, ast::TEMPLATE_ELEMENT);
            ast::ast_set_e(s, el, 1);
        }
        ast::ast_push(s, el);
        // The tail flag belongs to the current token, so it must be tested before advance.
        if (p.lexer->tok_flags & lex::FLAG_TEMPLATE_TAIL) {
            advance(p);
            break;
        }
        advance(p);
        ast::ast_push(s, parse_expression(p));
        if (!is_punct(p, lex::P_RBRACE)) {
            fail(p, ERR_SYNTAX);
            break;
        }
        // The closing brace must still be the current token here. A plain advance would read the
        // following template text as ordinary tokens.
        template_continue(p);
        if (p.err_code != 0) break;
    }
    uint64_t n = ast::ast_pending_count(s, mark);
    // A complete template has one more piece than substitutions: five entries give (5 + 1) / 2 = 3
    // pieces and 5 / 2 = 2 substitutions.
    uint64_t pieces = (n + 1) / 2, subs = n / 2;
    // Pieces stand at even offsets, substitutions at odd ones: copy the substitutions above the
    // top, close the pieces down, and put the substitutions after them.
    mem::cp_reserve(s.pending, mark + n + subs);
    // The shuffle writes past the n entries, so it runs only if the buffer really has room for the
    // extra copies.
    if (s.pending.cap >= mark + n + subs) {
        uint32_t* q = s.pending.ptr + mark;
        // With p0 x p1 y p2, this puts x and y at offsets 5 and 6, out of the way of the next
        // loop.
        for (uint64_t i = 0; i < subs; i++) q[n + i] = q[2 * i + 1];
        // Going upwards is required: each read at 2 * i is at or above the write at i, so no piece
        // is overwritten before it has moved. The entries now start p0 p1 p2.
        for (uint64_t i = 0; i < pieces; i++) q[i] = q[2 * i];
        // Brings the copies back behind the pieces, giving p0 p1 p2 x y.
        for (uint64_t i = 0; i < subs; i++) q[pieces + i] = q[n + i];
        // Cuts the length back to n entries, so that ast_close does not take the scratch copies
        // into the list.
        s.pending.len = mark + n;
    }
    uint32_t start = ast::ast_close(s, mark);
    // Both groups share one list. If it starts at 10 with 3 pieces and 2 substitutions, a is 10, b
    // is 3, c is 13 and d is 2.
    ast::ast_set_a(s, t, start);
    ast::ast_set_b(s, t, pieces);
    ast::ast_set_c(s, t, start + pieces);
    ast::ast_set_d(s, t, subs);
    return t;
}

// Expects a template token. The template is parsed as tagged, so bad escapes pass, and the node
// takes the line of the tag.
uint32_t parse_tagged(Parser& p, uint32_t tag) {
    AstStore& s = *p.ast_store;
    uint32_t tpl = parse_template(p, 1);
    uint32_t n = node(p, ast::TAGGED_TEMPLATE, ast::ast_line(s, tag));
    ast::ast_set_a(s, n, tag);
    ast::ast_set_b(s, n, tpl);
    return n;
}

namespace {

// The identifier node of the name id at the current token, which it consumes.
inline uint32_t identifier_here(Parser& p, uint32_t id, uint32_t line) {
    if (p.strict && is_strict_reserved(id)) fail(p, ERR_STRICT);
    // This refusal does not depend on strict mode: field initialisers and static blocks may not
    // refer to arguments.
    if (id == lex::ID_ARGUMENTS && (p.in_field_init || p.in_static_block)) fail(p, ERR_SYNTAX);
    uint32_t n = ast::ast_node_abc(*p.ast_store, ast::IDENTIFIER, line, id, 0, 0);
    advance(p);
    return n;
}

}  // namespace

// Returns 0 after an error. Cases that break out of the switch are not failures yet: the token
// gets a last chance as an identifier name at the end.
uint32_t parse_primary(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    if (p.err_code != 0) return 0;
    switch (p.lexer->tok_kind) {
    case lex::TOK_IDENT:
        // The keyword meaning of async needs the unescaped spelling and a function after it;
        // otherwise async is an ordinary identifier.
        if (p.lexer->tok_name == lex::ID_ASYNC && !(p.lexer->tok_flags & lex::FLAG_ESCAPED) && async_function_follows(p)) {
            advance(p);
            advance(p);
            return parse_function(p, ast::FN_ASYNC, line);
        }
        if (p.err_code == 0) return identifier_here(p, p.lexer->tok_name, line);
        break;
    case lex::TOK_NUMBER: {
        uint32_t n = node(p, ast::NUMBER_LITERAL, line);
        ast::ast_set_a(s, n, ast::ast_num_add(s, p.lexer->tok_number));
        // The strict check has no node argument, so it must come while the number is still the
        // current token.
        check_number_strict(p);
        advance(p);
        return n;
    }
    case lex::TOK_BIGINT: return parse_bigint_literal(p);
    case lex::TOK_STRING:
        if (p.strict && (p.lexer->tok_flags & lex::FLAG_OCTAL_ESCAPE)) fail(p, ERR_STRICT);
        return parse_string_literal(p);
    case lex::TOK_TEMPLATE: return parse_template(p, 0);
    case lex::TOK_PRIVATE: {
        // A bare private name stands only on the left of in (#x in o).
        Peek next = peek(p);
        if (p.class_depth == 0 || next.kind != lex::TOK_KEYWORD || next.code != lex::ID_IN ||
            (next.flags & lex::FLAG_ESCAPED))
            fail(p, ERR_SYNTAX);
        else
            priv_use(p, p.lexer->tok_name);
        uint32_t n = node(p, ast::PRIVATE_NAME, line);
        ast::ast_set_a(s, n, p.lexer->tok_name);
        advance(p);
        return n;
    }
    case lex::TOK_PUNCT:
        switch (p.lexer->tok_code) {
        case lex::P_LBRACKET: return parse_array_literal(p);
        case lex::P_LBRACE: return parse_object_literal(p);
        case lex::P_LPAREN: return parse_paren_or_arrow(p);
        case lex::P_SLASH:
        case lex::P_SLASH_ASSIGN: {
            // Where an operand is expected a slash starts a regular expression, so the lexer has
            // to read the token again. The same goes for /=, which may open a pattern such as
            // /=x/.
            regexp_here(p);
            if (p.lexer->tok_kind != lex::TOK_REGEXP) break;
            uint32_t n = make_text_node(p, ast::REGEXP_LITERAL);
            advance(p);
            return n;
        }
        default: break;
        }
        break;
    case lex::TOK_KEYWORD:
        // A keyword written with an escape must not act as one, so it skips the cases below and
        // can pass only as an identifier name.
        if (p.lexer->tok_flags & lex::FLAG_ESCAPED) break;
        switch (p.lexer->tok_code) {
        case lex::ID_TRUE:
        case lex::ID_FALSE: {
            uint32_t n = node(p, ast::BOOLEAN_LITERAL, line);
            ast::ast_set_a(s, n, p.lexer->tok_code == lex::ID_TRUE ? 1 : 0);
            advance(p);
            return n;
        }
        case lex::ID_NULL: advance(p); return node(p, ast::NULL_LITERAL, line);
        case lex::ID_THIS: advance(p); return node(p, ast::THIS_EXPRESSION, line);
        case lex::ID_SUPER:
            advance(p);
            if (!p.super_ok) fail(p, ERR_SYNTAX);
            // super is no value by itself: a dot, a bracket or a parenthesis must follow. That
            // also refuses super?.x.
            if (!is_punct(p, lex::P_DOT) && !is_punct(p, lex::P_LBRACKET) && !is_punct(p, lex::P_LPAREN))
                fail(p, ERR_SYNTAX);
            return node(p, ast::SUPER, line);
        case lex::ID_FUNCTION: advance(p); return parse_function(p, 0, line);
        case lex::ID_CLASS: advance(p); return parse_class(p, 0, line);
        case lex::ID_IMPORT: return import_expression(p, line);
        case lex::ID_NEW: return parse_new(p);
        default: break;
        }
        break;
    default: break;
    }
    if (p.err_code != 0) return 0;
    // Some keyword tokens may still serve as names; ident_name_here decides, and NAME_NONE means
    // this one may not.
    uint32_t id = ident_name_here(p);
    if (id != lex::NAME_NONE) return identifier_here(p, id, line);
    fail(p, ERR_SYNTAX);
    // Skips the offending token, so a caller that tries again does not meet it a second time.
    advance(p);
    return 0;
}

// Marks a spread element that a comma followed: fine in a literal, a syntax error once the
// literal becomes a pattern, where the rest element must close it.
constexpr uint32_t SPREAD_COMMA = 2;

// Builds a list of elements in source order, with start in a and count in b. Later, to_pattern may
// turn the same node into an ARRAY_PATTERN.
uint32_t parse_array_literal(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint64_t mark = ast::ast_mark(s);
    while (!is_punct(p, lex::P_RBRACKET) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
        if (is_punct(p, lex::P_COMMA)) {
            // Node 0 stands for a hole. In [a,,b] the first comma is consumed with a and the
            // second pushes a hole, for a count of 3; in [a,] the comma adds nothing.
            ast::ast_push(s, 0);
            advance(p);
            continue;
        }
        uint32_t el;
        if (is_punct(p, lex::P_ELLIPSIS)) {
            el = node(p, ast::SPREAD, p.lexer->tok_line);
            advance(p);
            ast::ast_set_a(s, el, parse_assignment(p, 0));
        } else {
            el = parse_assignment(p, 0);
        }
        ast::ast_push(s, el);
        if (is_punct(p, lex::P_RBRACKET)) break;
        if (is_punct(p, lex::P_COMMA)) {
            // The comma leaves no other trace in the tree, yet to_pattern needs it to refuse
            // [...a,] as a pattern. The mark shares h with the value 1 used for parentheses, so it
            // must stay distinct from it.
            if (ast::ast_kind(s, el) == ast::SPREAD) ast::ast_set_h(s, el, SPREAD_COMMA);
            advance(p);
        } else {
            fail(p, ERR_SYNTAX);
        }
    }
    uint64_t count = ast::ast_pending_count(s, mark);
    uint32_t n = node(p, ast::ARRAY_LITERAL, line);
    ast::ast_set_a(s, n, ast::ast_close(s, mark));
    ast::ast_set_b(s, n, count);
    expect_punct(p, lex::P_RBRACKET);
    return n;
}

// Each property holds its key in a, its value in b and its flags in c. The literal stays neutral
// between value and pattern: forms valid in just one of them are recorded here and sorted out by
// to_pattern.
uint32_t parse_object_literal(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint64_t mark = ast::ast_mark(s);
    uint32_t protos = 0;
    while (!is_punct(p, lex::P_RBRACE) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
        if (is_punct(p, lex::P_ELLIPSIS)) {
            uint32_t sp = node(p, ast::SPREAD, p.lexer->tok_line);
            advance(p);
            ast::ast_set_a(s, sp, parse_assignment(p, 0));
            ast::ast_push(s, sp);
            if (!is_punct(p, lex::P_COMMA)) break;
            ast::ast_set_h(s, sp, SPREAD_COMMA);
            advance(p);
            continue;
        }
        uint32_t pline = p.lexer->tok_line;
        uint32_t fflags = ast::FN_METHOD, pflags = 0;
        // get, set and async are also ordinary names. In { get: 1 } the word is the key itself, so
        // it counts as a prefix only if the next token does not end the member.
        if (is_name(p, lex::ID_GET) && !next_ends_member(p)) {
            advance(p);
            fflags = ast::FN_METHOD | ast::FN_GETTER;
            pflags = ast::MF_GETTER;
        } else if (is_name(p, lex::ID_SET) && !next_ends_member(p)) {
            advance(p);
            fflags = ast::FN_METHOD | ast::FN_SETTER;
            pflags = ast::MF_SETTER;
        } else if (is_punct(p, lex::P_STAR)) {
            advance(p);
            fflags = ast::FN_METHOD | ast::FN_GENERATOR;
        } else if (is_name(p, lex::ID_ASYNC) && !next_ends_member(p) && !async_nl_follows(p)) {
            advance(p);
            fflags = ast::FN_METHOD | ast::FN_ASYNC;
            if (is_punct(p, lex::P_STAR)) {
                advance(p);
                fflags |= ast::FN_GENERATOR;
            }
        }
        uint32_t computed = 0, name = lex::NAME_NONE;
        uint32_t key = parse_property_key(p, computed, name);
        if (computed) pflags |= ast::MF_COMPUTED;
        uint32_t key_kind = ast::ast_kind(s, key);
        if (key_kind == ast::PRIVATE_NAME) {  // private names belong to class bodies only
            fail(p, ERR_SYNTAX);
            break;
        }
        uint32_t prop = node(p, ast::PROPERTY, pline);
        ast::ast_set_a(s, prop, key);
        if (pflags & (ast::MF_GETTER | ast::MF_SETTER)) {
            uint32_t fn = method_value(p, pline, fflags);
            // The arity can be checked only once the parameters of the function have been parsed.
            check_accessor_arity(p, fn, fflags);
            ast::ast_set_b(s, prop, fn);
            ast::ast_set_c(s, prop, pflags);
        } else if (is_punct(p, lex::P_LPAREN)) {
            ast::ast_set_b(s, prop, method_value(p, pline, fflags));
            ast::ast_set_c(s, prop, pflags | ast::MF_METHOD);
        } else if (fflags & (ast::FN_GENERATOR | ast::FN_ASYNC)) {
            fail(p, ERR_SYNTAX);
            break;
        } else if (is_punct(p, lex::P_COLON)) {
            advance(p);
            ast::ast_set_b(s, prop, parse_assignment(p, 0));
            // Only the colon form with a plain key counts; a computed key, a method or a shorthand
            // of the same name is an ordinary property.
            if (!computed && key_kind == ast::IDENTIFIER && name == lex::ID_PROTO) {
                pflags |= ast::MF_PROTO;
                protos++;
            }
            ast::ast_set_c(s, prop, pflags);
        } else {
            // Shorthand: a plain identifier name, optionally with a default for a later pattern.
            if (computed || key_kind != ast::IDENTIFIER) {
                fail(p, ERR_SYNTAX);
                break;
            }
            // Ids below KEYWORD_COUNT are keywords and cannot be shorthand names. yield and await
            // are let through because they depend on the context, which is tested below.
            if (name < lex::KEYWORD_COUNT && name != lex::ID_YIELD && name != lex::ID_AWAIT) {
                fail(p, ERR_SYNTAX);
                break;
            }
            if (p.strict && (is_strict_reserved(name) || name == lex::ID_EVAL || name == lex::ID_ARGUMENTS))
                fail(p, ERR_STRICT);
            if ((name == lex::ID_YIELD && (p.strict || p.module || p.in_generator)) ||
                (name == lex::ID_AWAIT && (p.module || p.in_async)))
                fail(p, ERR_STRICT);
            uint32_t ident = node(p, ast::IDENTIFIER, pline);
            ast::ast_set_a(s, ident, name);
            if (is_punct(p, lex::P_ASSIGN)) {
                advance(p);
                // { a = 1 } is valid only as a pattern. The default is stored as an
                // ASSIGNMENT_PATTERN, h marks the property, and cover_inits counts it until
                // to_pattern takes it off again: in ({ a = 1 } = o) the counter goes up by one and
                // back down.
                uint32_t ap = node(p, ast::ASSIGNMENT_PATTERN, pline);
                ast::ast_set_a(s, ap, ident);
                ast::ast_set_b(s, ap, parse_assignment(p, 0));
                ast::ast_set_b(s, prop, ap);
                ast::ast_set_h(s, prop, 1);
                p.cover_inits++;
            } else {
                ast::ast_set_b(s, prop, ident);
            }
            ast::ast_set_c(s, prop, pflags | ast::MF_SHORTHAND);
        }
        ast::ast_push(s, prop);
        if (!is_punct(p, lex::P_COMMA)) break;
        advance(p);
    }
    uint64_t count = ast::ast_pending_count(s, mark);
    uint32_t n = node(p, ast::OBJECT_LITERAL, line);
    ast::ast_set_a(s, n, ast::ast_close(s, mark));
    ast::ast_set_b(s, n, count);
    ast::ast_set_c(s, n, protos);
    if (protos > 1) fail(p, ERR_REDECLARE);
    expect_punct(p, lex::P_RBRACE);
    return n;
}

// The contents are parsed as expressions first, because nothing before the closing parenthesis
// tells a group from an arrow head. If an arrow follows, the results are converted into binding
// patterns.
uint32_t parse_paren_or_arrow(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    // Remembers the node count before any parameter exists; arrow_param_start gets it once the
    // function has been built.
    uint32_t first = ast::ast_count(s);
    uint64_t mark = ast::ast_mark(s);
    // Set for forms that make no sense as a group: (), a trailing comma as in (a,), and a rest
    // element.
    bool must_arrow = is_punct(p, lex::P_RPAREN);
    bool rest = false;
    while (!is_punct(p, lex::P_RPAREN) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
        if (is_punct(p, lex::P_ELLIPSIS)) {
            uint32_t rline = p.lexer->tok_line;
            advance(p);
            // A rest element can belong only to an arrow head, so its target becomes a binding
            // pattern at once.
            uint32_t target = is_punct(p, lex::P_LBRACKET) || is_punct(p, lex::P_LBRACE)
                                  ? to_pattern(p, parse_primary(p), 1)
                                  : parse_binding_ident_no_declare(p);
            uint32_t r = node(p, ast::REST, rline);
            ast::ast_set_a(s, r, target);
            ast::ast_push(s, r);
            must_arrow = rest = true;
            // Nothing may follow a rest element: after this break, any token but the closing
            // parenthesis is an error.
            break;
        }
        ast::ast_push(s, parse_assignment(p, 0));
        if (!is_punct(p, lex::P_COMMA)) break;
        advance(p);
        if (is_punct(p, lex::P_RPAREN)) {
            must_arrow = true;
            break;
        }
    }
    uint32_t count = uint32_t(ast::ast_pending_count(s, mark));
    bool arrow = false;
    if (!is_punct(p, lex::P_RPAREN))
        fail(p, ERR_SYNTAX);
    else
        arrow = arrow_follows_rparen(p);
    // The arrow test above needs the closing parenthesis as the current token. The list is closed
    // before the error return below, so the pending stack is back at its mark on failure too.
    uint32_t list = ast::ast_close(s, mark);
    expect_punct(p, lex::P_RPAREN);
    if (p.err_code != 0) return 0;
    if (arrow) {
        // A parameter list is simple when it holds plain identifiers alone: (a, b) stays 1, while
        // (a = 1), ({ a }) and (...r) give 0.
        uint32_t simple = rest ? 0 : 1;
        for (uint32_t i = 0; i < count; i++) {
            uint32_t conv = to_pattern(p, ast::ast_list_at(s, list, i), 1);
            ast::ast_list_set(s, list, i, conv);
            if (ast::ast_kind(s, conv) != ast::IDENTIFIER) simple = 0;
        }
        uint32_t fn = finish_arrow(p, list, count, line, simple, 0);
        arrow_param_start(s, fn, first);
        // Lets parse_new and parse_call_tail recognise an arrow that stands without parentheses.
        p.bare_arrow = fn;
        return fn;
    }
    if (must_arrow || count == 0) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    if (count == 1) {
        uint32_t e = ast::ast_list_at(s, list, 0);
        // h set to 1 records the parentheses, which have no node of their own. to_pattern relies
        // on it to refuse ([a]) = b. FUNCTION nodes are left unmarked.
        if (ast::ast_kind(s, e) != ast::FUNCTION) ast::ast_set_h(s, e, 1);
        if (e == p.bare_arrow) p.bare_arrow = 0;  // parenthesized now
        return e;
    }
    // Two or more expressions make a sequence, which is by its nature parenthesized here and so
    // gets the same mark.
    uint32_t n = node(p, ast::SEQUENCE, line);
    ast::ast_set_a(s, n, list);
    ast::ast_set_b(s, n, count);
    ast::ast_set_h(s, n, 1);
    return n;
}

// Neither declares the name nor runs the binding check. For (...r) => r the check comes later,
// when to_pattern meets the REST node.
uint32_t parse_binding_ident_no_declare(Parser& p) {
    uint32_t id = ident_name_here(p);
    if (id == lex::NAME_NONE) {
        fail(p, ERR_SYNTAX);
        advance(p);
        return 0;
    }
    uint32_t n = node(p, ast::IDENTIFIER, p.lexer->tok_line);
    ast::ast_set_a(*p.ast_store, n, id);
    advance(p);
    return n;
}

namespace {

void check_binding_pattern(Parser& p, uint32_t n) {
    AstStore& s = *p.ast_store;
    switch (ast::ast_kind(s, n)) {
    case ast::IDENTIFIER: check_binding_name(p, ast::ast_a(s, n)); break;
    case ast::MEMBER: fail(p, ERR_TARGET); break;
    case ast::ASSIGNMENT_PATTERN:
    // Both kinds keep their target in a. The default value in b is an ordinary expression and is
    // not checked.
    case ast::REST: check_binding_pattern(p, ast::ast_a(s, n)); break;
    case ast::ARRAY_PATTERN:
    case ast::OBJECT_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        bool object = ast::ast_kind(s, n) == ast::OBJECT_PATTERN;
        for (uint32_t i = 0; i < count && p.err_code == 0; i++) {
            uint32_t e = ast::ast_list_at(s, start, i);
            // In an object pattern the target is the property's value in b, not its key; a rest
            // element is passed on as it is. A hole has kind 0 and falls to the default case.
            check_binding_pattern(p, object && ast::ast_kind(s, e) == ast::PROPERTY ? ast::ast_b(s, e) : e);
        }
        break;
    }
    default: break;
    }
}

}  // namespace

// Converts a parsed expression in place by changing node kinds, and returns the node to store.
// With binding set the targets must be plain names; without it member expressions such as a.b are
// targets too.
uint32_t to_pattern(Parser& p, uint32_t n, uint32_t binding) {
    // Recursion follows the literal's nesting, which the expression depth bound already limits.
    AstStore& s = *p.ast_store;
    switch (ast::ast_kind(s, n)) {
    // Node 0 is a missing expression and stays missing.
    case 0: return 0;
    case ast::IDENTIFIER:
        if (binding)
            check_binding_name(p, ast::ast_a(s, n));
        else
            check_assign_strict(p, n);
        return n;
    case ast::MEMBER:
        if (binding) fail(p, ERR_TARGET);
        return n;
    case ast::ARRAY_LITERAL: {
        if (ast::ast_h(s, n) == 1) {  // a parenthesized literal is an expression, not a pattern
            fail(p, ERR_TARGET);
            return n;
        }
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) {
            uint32_t el = ast::ast_list_at(s, start, i);
            if (el == 0) continue;
            if (ast::ast_kind(s, el) == ast::SPREAD) {
                // A rest element must be the last one with no comma after it, so [...a, b] fails
                // by position and [...a,] by the mark.
                if (i + 1 != count || ast::ast_h(s, el) == SPREAD_COMMA) fail(p, ERR_SYNTAX);
                uint32_t t = to_pattern(p, ast::ast_a(s, el), binding);
                // A rest element takes no default: [...a = 1] is refused.
                if (ast::ast_kind(s, t) == ast::ASSIGNMENT_PATTERN) fail(p, ERR_SYNTAX);
                ast::ast_set_kind(s, el, ast::REST);
                ast::ast_set_a(s, el, t);
            } else {
                ast::ast_list_set(s, start, i, to_pattern(p, el, binding));
            }
        }
        ast::ast_set_kind(s, n, ast::ARRAY_PATTERN);
        return n;
    }
    case ast::OBJECT_LITERAL: {
        if (ast::ast_h(s, n) == 1) {
            fail(p, ERR_TARGET);
            return n;
        }
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) {
            uint32_t el = ast::ast_list_at(s, start, i);
            if (ast::ast_kind(s, el) == ast::SPREAD) {
                if (i + 1 != count || ast::ast_h(s, el) == SPREAD_COMMA) fail(p, ERR_SYNTAX);
                ast::ast_set_kind(s, el, ast::REST);
                uint32_t t = to_pattern(p, ast::ast_a(s, el), binding);
                uint32_t k = ast::ast_kind(s, t);
                // The rest of an object pattern cannot be a nested pattern, although that of an
                // array pattern can: [...[a]] passes and { ...{ a } } does not.
                if (k != ast::IDENTIFIER && k != ast::MEMBER) fail(p, ERR_SYNTAX);
                ast::ast_set_a(s, el, t);
            } else {
                if (ast::ast_c(s, el) & (ast::MF_METHOD | ast::MF_GETTER | ast::MF_SETTER)) fail(p, ERR_SYNTAX);
                // The default is legitimate now, so it no longer counts as an open error. The test
                // for zero keeps the unsigned counter from wrapping.
                if (ast::ast_h(s, el) == 1 && p.cover_inits > 0) p.cover_inits--;
                ast::ast_set_b(s, el, to_pattern(p, ast::ast_b(s, el), binding));
            }
        }
        ast::ast_set_kind(s, n, ast::OBJECT_PATTERN);
        return n;
    }
    case ast::ASSIGNMENT:
        // Only a plain = can become a default. [a += 1] has another operator and [(a = 1)] is
        // parenthesized, so neither is a pattern.
        if (ast::ast_a(s, n) != lex::P_ASSIGN || ast::ast_h(s, n) == 1) {
            fail(p, ERR_TARGET);
            return n;
        }
        {
            // The fields move down by one: an assignment holds operator, target and value in a, b
            // and c, a pattern holds target and default in a and b. Both old values must be read
            // before b is overwritten.
            uint32_t target = to_pattern(p, ast::ast_b(s, n), binding);
            uint32_t value = ast::ast_c(s, n);
            ast::ast_set_kind(s, n, ast::ASSIGNMENT_PATTERN);
            ast::ast_set_a(s, n, target);
            ast::ast_set_b(s, n, value);
            ast::ast_set_c(s, n, 0);
        }
        return n;
    case ast::ASSIGNMENT_PATTERN:
    case ast::ARRAY_PATTERN:
    case ast::OBJECT_PATTERN:
    case ast::REST:
        // These were converted earlier, perhaps as assignment targets where members are allowed,
        // so a binding has to check the names again.
        if (binding) check_binding_pattern(p, n);
        return n;
    default: fail(p, ERR_TARGET); return n;
    }
}

// Array and object literals do not pass: to_pattern must have turned them into patterns first.
bool is_valid_target(const AstStore& s, uint32_t n) {
    uint32_t k = ast::ast_kind(s, n);
    return k == ast::IDENTIFIER || k == ast::MEMBER || k == ast::ARRAY_PATTERN || k == ast::OBJECT_PATTERN;
}

// Leaves out the patterns, which a plain = can take but operators such as += and ++ cannot.
bool is_simple_target(const AstStore& s, uint32_t n) {
    uint32_t k = ast::ast_kind(s, n);
    return k == ast::IDENTIFIER || k == ast::MEMBER;
}

}  // namespace parse
