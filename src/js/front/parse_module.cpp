// Import and export declarations of modules, and the string and BigInt literals other forms share.
#include "js/front/parse.h"

namespace parse {

namespace {

inline uint32_t node(Parser& p, uint32_t kind, uint32_t line) { return ast::ast_node(*p.ast_store, kind, line); }

// The name id of an identifier or keyword token, NAME_NONE for a string (the ES 'a b' form).
uint32_t module_export_name(const Parser& p) {
    // Reads the current token and consumes nothing, so every caller must advance past the name
    // itself.
    return p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD ? p.lexer->tok_name : lex::NAME_NONE;
}

}  // namespace

// The caller must have seen a string token, as the kind is not checked here. The new node keeps
// what ast_str_add_from returned in a and the text length in b; both come from token fields, so
// they are read before advance replaces the token.
uint32_t parse_string_literal(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t n = node(p, ast::STRING_LITERAL, p.lexer->tok_line);
    ast::ast_set_a(s, n, ast::ast_str_add_from(s, lex::lex_pool_ptr(*p.lexer), p.lexer->tok_text1_start, p.lexer->tok_text1_len));
    ast::ast_set_b(s, n, p.lexer->tok_text1_len);
    advance(p);
    return n;
}

// Same layout as a string literal: the digits stay text, with their length in b, and are not
// turned into a number as parse_primary does for TOK_NUMBER.
uint32_t parse_bigint_literal(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t n = node(p, ast::BIGINT_LITERAL, p.lexer->tok_line);
    ast::ast_set_a(s, n, ast::ast_str_add_from(s, lex::lex_pool_ptr(*p.lexer), p.lexer->tok_text1_start, p.lexer->tok_text1_len));
    ast::ast_set_b(s, n, p.lexer->tok_text1_len);
    advance(p);
    return n;
}

// Expects the import keyword as the current token and skips it unchecked. The declaration holds
// its specifier list in a, the count in b and the source string in c.
uint32_t parse_import(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    uint32_t decl = node(p, ast::IMPORT_DECLARATION, line);
    // Specifiers are pushed on the pending stack above this mark, and ast_close later turns them
    // into one list. Every path that returns must close the mark, or the entries would leak into
    // an enclosing list.
    uint64_t mark = ast::ast_mark(s);
    // The bare form, import 'm', binds nothing: it closes an empty list and leaves b unset.
    if (p.lexer->tok_kind == lex::TOK_STRING) {
        ast::ast_set_c(s, decl, parse_string_literal(p));
        ast::ast_set_a(s, decl, ast::ast_close(s, mark));
        semicolon(p);
        return decl;
    }
    // Goes false when a default binding has no comma after it. For import a from 'm' both later
    // branches are skipped; for import a, { b } from 'm' it stays true and the list holds two
    // specifiers.
    bool more = true;
    if (p.lexer->tok_kind == lex::TOK_IDENT) {
        uint32_t spec = node(p, ast::IMPORT_DEFAULT_SPECIFIER, p.lexer->tok_line);
        ast::ast_set_a(s, spec, parse_binding_target(p, DECL_LEXICAL));
        ast::ast_push(s, spec);
        more = is_punct(p, lex::P_COMMA);
        if (more) advance(p);
    }
    if (more && is_punct(p, lex::P_STAR)) {
        advance(p);
        if (is_name(p, lex::ID_AS))
            advance(p);
        else
            fail(p, ERR_SYNTAX);
        uint32_t spec = node(p, ast::IMPORT_NAMESPACE_SPECIFIER, p.lexer->tok_line);
        ast::ast_set_a(s, spec, parse_binding_target(p, DECL_LEXICAL));
        ast::ast_push(s, spec);
    } else if (more && is_punct(p, lex::P_LBRACE)) {
        advance(p);
        // Stopping at the end of input and at the first error keeps a malformed list from looping
        // forever.
        while (!is_punct(p, lex::P_RBRACE) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
            uint32_t sline = p.lexer->tok_line;
            uint32_t spec = node(p, ast::IMPORT_SPECIFIER, sline);
            if (p.lexer->tok_kind != lex::TOK_IDENT && p.lexer->tok_kind != lex::TOK_KEYWORD && p.lexer->tok_kind != lex::TOK_STRING) {
                fail(p, ERR_SYNTAX);
                break;
            }
            // The kind must be saved before advance, because the test for a missing as comes when
            // the token is already gone.
            bool was_string = p.lexer->tok_kind == lex::TOK_STRING;
            uint32_t imported = module_export_name(p);
            ast::ast_set_a(s, spec, imported);
            advance(p);
            if (is_name(p, lex::ID_AS)) {
                advance(p);
                // For { x as y }, a holds the name id of x and b the binding target for y.
                ast::ast_set_b(s, spec, parse_binding_target(p, DECL_LEXICAL));
            } else if (was_string) {
                fail(p, ERR_SYNTAX);  // a string name needs a local binding after as
                break;
            } else {
                // Without as, one name serves both sides. A keyword is accepted as an imported
                // name, so it must pass the binding check before it is declared as a local.
                uint32_t id = node(p, ast::IDENTIFIER, sline);
                ast::ast_set_a(s, id, imported);
                check_binding_name(p, imported);
                declare(p, imported, DECL_LEXICAL);
                ast::ast_set_b(s, spec, id);
            }
            ast::ast_push(s, spec);
            // After a comma the loop condition runs again, so a trailing comma as in { a, } ends
            // the list without an error.
            if (!is_punct(p, lex::P_COMMA)) break;
            advance(p);
        }
        expect_punct(p, lex::P_RBRACE);
    }
    // The count is taken while the entries are still pending, before ast_close makes them a list.
    uint64_t count = ast::ast_pending_count(s, mark);
    ast::ast_set_a(s, decl, ast::ast_close(s, mark));
    ast::ast_set_b(s, decl, count);
    if (is_name(p, lex::ID_FROM))
        advance(p);
    else
        fail(p, ERR_SYNTAX);
    if (p.lexer->tok_kind == lex::TOK_STRING)
        ast::ast_set_c(s, decl, parse_string_literal(p));
    else
        fail(p, ERR_SYNTAX);
    semicolon(p);
    return decl;
}

// Expects export as the current token. The default and star forms return early with node kinds of
// their own; the rest share EXPORT_DECLARATION.
uint32_t parse_export(Parser& p) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    advance(p);
    if (is_kw(p, lex::ID_DEFAULT)) {
        advance(p);
        uint32_t n = node(p, ast::EXPORT_DEFAULT, line);
        uint32_t value;
        // Functions and classes are parsed as declarations and take no semicolon; the other values
        // are assignment expressions and must end with one.
        if (is_kw(p, lex::ID_FUNCTION)) {
            advance(p);
            value = parse_function(p, ast::FN_DECLARATION, line);
        } else if (is_kw(p, lex::ID_CLASS)) {
            advance(p);
            value = parse_class(p, 1, line);
        } else {
            value = parse_assignment(p, 0);
            semicolon(p);
        }
        ast::ast_set_a(s, n, value);
        return n;
    }
    if (is_punct(p, lex::P_STAR)) {
        advance(p);
        // The source string goes in a, and the name after as in b. Without as, b stays unset.
        uint32_t n = node(p, ast::EXPORT_ALL, line);
        if (is_name(p, lex::ID_AS)) {
            advance(p);
            ast::ast_set_b(s, n, module_export_name(p));
            advance(p);
        }
        if (is_name(p, lex::ID_FROM))
            advance(p);
        else
            fail(p, ERR_SYNTAX);
        if (p.lexer->tok_kind == lex::TOK_STRING)
            ast::ast_set_a(s, n, parse_string_literal(p));
        else
            fail(p, ERR_SYNTAX);
        semicolon(p);
        return n;
    }
    // The form shows in the fields that are set: a for an exported declaration, or b and c for the
    // specifier list and its count, with d for a source string.
    uint32_t n = node(p, ast::EXPORT_DECLARATION, line);
    if (is_punct(p, lex::P_LBRACE)) {
        advance(p);
        uint64_t mark = ast::ast_mark(s);
        while (!is_punct(p, lex::P_RBRACE) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
            uint32_t spec = node(p, ast::EXPORT_SPECIFIER, p.lexer->tok_line);
            uint32_t local = module_export_name(p);
            ast::ast_set_a(s, spec, local);
            // The exported name starts as the local one and is replaced if as follows: { x } gives
            // x twice, { x as y } gives x in a and y in b. Imports differ, with the local binding
            // in b.
            ast::ast_set_b(s, spec, local);
            advance(p);
            if (is_name(p, lex::ID_AS)) {
                advance(p);
                ast::ast_set_b(s, spec, module_export_name(p));
                advance(p);
            }
            ast::ast_push(s, spec);
            if (!is_punct(p, lex::P_COMMA)) break;
            advance(p);
        }
        uint64_t count = ast::ast_pending_count(s, mark);
        ast::ast_set_b(s, n, ast::ast_close(s, mark));
        ast::ast_set_c(s, n, count);
        expect_punct(p, lex::P_RBRACE);
        // Unlike in the star form, from is optional here: without it the names are local ones and
        // d stays unset.
        if (is_name(p, lex::ID_FROM)) {
            advance(p);
            if (p.lexer->tok_kind == lex::TOK_STRING)
                ast::ast_set_d(s, n, parse_string_literal(p));
            else
                fail(p, ERR_SYNTAX);
        }
        semicolon(p);
    } else if (is_kw(p, lex::ID_VAR) || is_kw(p, lex::ID_CONST) || is_name(p, lex::ID_LET)) {
        // parse_var_decl takes 0 for var, 1 for let and 2 for const. Here let is matched by
        // is_name, the other two by is_kw.
        uint32_t kind = is_kw(p, lex::ID_VAR) ? 0 : is_kw(p, lex::ID_CONST) ? 2 : 1;
        advance(p);
        ast::ast_set_a(s, n, parse_var_decl(p, kind, 0));
        semicolon(p);
    } else if (is_kw(p, lex::ID_FUNCTION)) {
        advance(p);
        ast::ast_set_a(s, n, parse_function(p, ast::FN_DECLARATION, line));
    } else if (is_name(p, lex::ID_ASYNC) && async_function_follows(p)) {
        // The lookahead has already confirmed the pair, so these two advances skip async and
        // function.
        advance(p);
        advance(p);
        ast::ast_set_a(s, n, parse_function(p, ast::FN_DECLARATION | ast::FN_ASYNC, line));
    } else if (is_kw(p, lex::ID_CLASS)) {
        advance(p);
        ast::ast_set_a(s, n, parse_class(p, 1, line));
    } else {
        fail(p, ERR_SYNTAX);
    }
    return n;
}

}  // namespace parse
