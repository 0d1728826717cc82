// Functions in all their forms, formal parameters, function bodies, classes and member keys.
#include "js/front/parse.h"

namespace parse {

namespace {

inline uint32_t node(Parser& p, uint32_t kind, uint32_t line) { return ast::ast_node(*p.ast_store, kind, line); }

// The context words a function body, a static block or an arrow body replaces.
struct SavedContext {
    uint8_t strict;
    uint32_t in_function, loop_depth, switch_depth, in_generator, in_async, in_params, in_field_init,
        in_static_block, super_ok;
    // labels holds the length of label_names at save time, not a copy of the labels; restoring
    // cuts the stack back to it.
    uint64_t label_base, labels;
};

// The initialiser is positional, so its order must match the field order of SavedContext. A new
// context word needs an entry in the struct, here and in restore_context, or it leaks out of the
// function or block that set it.
SavedContext save_context(const Parser& p) {
    return SavedContext{p.strict,       p.in_function,   p.loop_depth,      p.switch_depth,
                        p.in_generator, p.in_async,      p.in_params,       p.in_field_init,
                        p.in_static_block, p.super_ok,   p.label_base,      p.label_names.len};
}

void restore_context(Parser& p, const SavedContext& c) {
    p.strict = c.strict;
    p.in_function = c.in_function;
    p.loop_depth = c.loop_depth;
    p.switch_depth = c.switch_depth;
    p.in_generator = c.in_generator;
    p.in_async = c.in_async;
    p.in_params = c.in_params;
    p.in_field_init = c.in_field_init;
    p.in_static_block = c.in_static_block;
    p.super_ok = c.super_ok;
    p.label_base = c.label_base;
    // label_names and label_loops run in parallel, one entry per label, so both are cut to the
    // same length. Labels left over when a body stopped on an error go here too.
    mem::cp_truncate(p.label_names, c.labels);
    mem::cp_truncate(p.label_loops, c.labels);
}

// End of input and a recorded error count as the end as well. Without them, a loop waiting for the
// closing brace could go on forever in a source that is cut short or already rejected.
bool at_list_end(const Parser& p) {
    return is_punct(p, lex::P_RBRACE) || p.lexer->tok_kind == lex::TOK_EOF || p.err_code != 0;
}

// A key written as a string literal with exactly this text ('constructor', 'prototype').
bool string_key_is(const AstStore& s, uint32_t key, const char* text, uint64_t n) {
    // The kind test comes first because the a and b words are read as a string only for a
    // STRING_LITERAL. n is the length without the terminating zero, 9 for "prototype" and 11 for
    // "constructor".
    return ast::ast_kind(s, key) == ast::STRING_LITERAL &&
           ast::ast_str_equal_ascii(s, ast::ast_a(s, key), ast::ast_b(s, key), reinterpret_cast<const uint8_t*>(text), n);
}

}  // namespace

// Takes the optional star and the name, then leaves parameters and body to parse_function_rest.
// The returned node has its name in a; the other words are filled in by that call.
uint32_t parse_function(Parser& p, uint32_t flags, uint32_t line) {
    if (is_punct(p, lex::P_STAR)) {
        advance(p);
        flags |= ast::FN_GENERATOR;
    }
    uint32_t fn = node(p, ast::FUNCTION, line);
    bool decl = flags & ast::FN_DECLARATION;
    uint32_t gen = p.in_generator, async = p.in_async;
    if (!decl) {
        // A generator expression cannot be named yield, an async function expression not await.
        p.in_generator = (flags & ast::FN_GENERATOR) ? 1 : 0;
        p.in_async = (flags & ast::FN_ASYNC) ? 1 : 0;
    }
    uint32_t name = 0;
    if ((p.lexer->tok_kind == lex::TOK_IDENT || p.lexer->tok_kind == lex::TOK_KEYWORD) && ident_name_here(p) != lex::NAME_NONE) {
        name = parse_binding_ident(p);
        // This runs before parse_function_rest enters the new scope, so a declaration's name lands
        // in the surrounding scope. The name of a function expression is not declared here.
        if (decl && name) declare(p, ast::ast_a(*p.ast_store, name), DECL_FUNCTION);
    }
    // The outer values must be back before parse_function_rest saves the context. Otherwise it
    // would save the function's own values and leave them in force for the code after the
    // function.
    p.in_generator = gen;
    p.in_async = async;
    if (decl && name == 0) fail(p, ERR_SYNTAX);
    ast::ast_set_a(*p.ast_store, fn, name);
    parse_function_rest(p, fn, flags);
    return fn;
}

// Parses from the opening parenthesis to the closing brace and fills in fn: b and c get the
// parameter list and its count, d the body block, e the final flags. parse_class_member calls it
// directly with a FUNCTION node of its own. super_ok is saved and restored but not set here, so a
// caller that wants super allowed sets it beforehand.
void parse_function_rest(Parser& p, uint32_t fn, uint32_t flags) {
    AstStore& s = *p.ast_store;
    SavedContext saved = save_context(p);
    p.in_function = 1;
    p.loop_depth = p.switch_depth = 0;
    p.in_field_init = p.in_static_block = 0;
    p.in_generator = (flags & ast::FN_GENERATOR) ? 1 : 0;
    p.in_async = (flags & ast::FN_ASYNC) ? 1 : 0;
    // Moving the base up to the current length marks off the labels of the enclosing function from
    // those of this one.
    p.label_base = p.label_names.len;
    // Parameters and body share this one scope, which stays open until the scope_leave after the
    // body.
    scope_enter(p, 1);
    uint64_t mark = ast::ast_mark(s);
    p.in_params = 1;
    expect_punct(p, lex::P_LPAREN);
    bool simple = true;
    // A trailing comma is accepted: for (a, b,) the comma after b is consumed, the loop test then
    // sees the closing parenthesis, and the count is 2.
    while (!is_punct(p, lex::P_RPAREN) && p.lexer->tok_kind != lex::TOK_EOF && p.err_code == 0) {
        if (is_punct(p, lex::P_ELLIPSIS)) {
            uint32_t line = p.lexer->tok_line;
            advance(p);
            uint32_t target = parse_binding_target(p, DECL_PARAM);
            uint32_t r = node(p, ast::REST, line);
            ast::ast_set_a(s, r, target);
            ast::ast_push(s, r);
            // A rest element must be last, so (...r, x) and even (...r,) are rejected, unlike a
            // trailing comma after an ordinary parameter.
            if (is_punct(p, lex::P_COMMA)) fail(p, ERR_SYNTAX);
            simple = false;
            break;
        }
        uint32_t target = parse_binding_target(p, DECL_PARAM);
        // The list stays simple only while each parameter is a bare identifier. A pattern, a
        // default value or a rest element makes it not simple, which matters for the strict and
        // duplicate checks below.
        if (ast::ast_kind(s, target) != ast::IDENTIFIER) simple = false;
        if (is_punct(p, lex::P_ASSIGN)) {
            advance(p);
            uint32_t ap = node(p, ast::ASSIGNMENT_PATTERN, ast::ast_line(s, target));
            ast::ast_set_a(s, ap, target);
            ast::ast_set_b(s, ap, parse_assignment(p, 0));
            ast::ast_push(s, ap);
            simple = false;
        } else {
            ast::ast_push(s, target);
        }
        if (!is_punct(p, lex::P_COMMA)) break;
        advance(p);
    }
    // One node is pushed per parameter, whatever its form: (a, b = 1, ...c) gives an IDENTIFIER,
    // an ASSIGNMENT_PATTERN and a REST, so the count is 3. It is read while the entries are still
    // pending, before ast_close.
    uint32_t count = uint32_t(ast::ast_pending_count(s, mark));
    uint32_t list = ast::ast_close(s, mark);
    ast::ast_set_b(s, fn, list);
    ast::ast_set_c(s, fn, count);
    expect_punct(p, lex::P_RPAREN);
    p.in_params = 0;
    if (!simple) flags |= ast::FN_NOT_SIMPLE;

    expect_punct(p, lex::P_LBRACE);
    uint64_t body_mark = ast::ast_mark(s);
    // Taken before the directives are read, since a "use strict" among them may turn p.strict on.
    // Comparing the two values shows whether the mode changed after the parameters were parsed.
    bool was_strict = p.strict;
    p.saw_use_strict = 0;
    parse_directives(p);
    // A function with its own "use strict" may not have a list that is not simple, even when the
    // surrounding code is strict already. That is why saw_use_strict is tested here and not
    // p.strict.
    if (p.saw_use_strict && !simple) fail(p, ERR_STRICT);
    // The parameters came before the directive and were parsed under the looser rules. For
    // function f(eval) { "use strict"; } the name is caught only by this second look.
    if (!was_strict && p.strict) recheck_params(p, list, count);
    // This has to wait for the directives as well. In loose code function f(a, a) {} skips the
    // check, while f(a, a = 1) gets it because its list is not simple.
    if (p.strict || !simple) check_duplicate_params(p, list, count);
    while (!at_list_end(p)) ast::ast_push(s, parse_statement(p, 1));
    expect_punct(p, lex::P_RBRACE);
    uint32_t body = node(p, ast::BLOCK, ast::ast_line(s, fn));
    uint64_t n = ast::ast_pending_count(s, body_mark);
    ast::ast_set_a(s, body, ast::ast_close(s, body_mark));
    ast::ast_set_b(s, body, n);
    ast::ast_set_d(s, fn, body);
    // p.strict must be read before restore_context puts the outer mode back. The flag thus covers
    // strictness taken over from outside as well as a directive in this body.
    if (p.strict) flags |= ast::FN_STRICT;
    ast::ast_set_e(s, fn, flags);
    scope_leave(p);
    restore_context(p, saved);
}

void recheck_params(Parser& p, uint32_t list, uint32_t count) {
    for (uint32_t i = 0; i < count && p.err_code == 0; i++) recheck_param_node(p, ast::ast_list_at(*p.ast_store, list, i));
}

// Walks down a parameter to the names it binds. In an object pattern only the value side of a
// PROPERTY is visited, so for {eval: x} the name x is checked and the key eval is not; other
// elements are visited as they are. Kinds that bind no name fall through to default.
void recheck_param_node(Parser& p, uint32_t n) {
    AstStore& s = *p.ast_store;
    switch (ast::ast_kind(s, n)) {
    case ast::IDENTIFIER: {
        uint32_t id = ast::ast_a(s, n);
        if (id == lex::ID_EVAL || id == lex::ID_ARGUMENTS || id == lex::ID_YIELD || is_strict_reserved(id))
            fail(p, ERR_STRICT);
        break;
    }
    case ast::ASSIGNMENT_PATTERN:
    case ast::REST: recheck_param_node(p, ast::ast_a(s, n)); break;
    case ast::ARRAY_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) recheck_param_node(p, ast::ast_list_at(s, start, i));
        break;
    }
    case ast::OBJECT_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) {
            uint32_t e = ast::ast_list_at(s, start, i);
            recheck_param_node(p, ast::ast_kind(s, e) == ast::PROPERTY ? ast::ast_b(s, e) : e);
        }
        break;
    }
    default: break;
    }
}

// Follows the same walk as recheck_param_node, but pushes name ids on the pending stack, not
// nodes. The caller must take a mark first and cut the stack back to it, or the ids would end up
// in the next list that is closed.
void collect_param_names(Parser& p, uint32_t n) {
    AstStore& s = *p.ast_store;
    switch (ast::ast_kind(s, n)) {
    case ast::IDENTIFIER: ast::ast_push(s, ast::ast_a(s, n)); break;
    case ast::ASSIGNMENT_PATTERN:
    case ast::REST: collect_param_names(p, ast::ast_a(s, n)); break;
    case ast::ARRAY_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) collect_param_names(p, ast::ast_list_at(s, start, i));
        break;
    }
    case ast::OBJECT_PATTERN: {
        uint32_t start = ast::ast_a(s, n), count = ast::ast_b(s, n);
        for (uint32_t i = 0; i < count; i++) {
            uint32_t e = ast::ast_list_at(s, start, i);
            collect_param_names(p, ast::ast_kind(s, e) == ast::PROPERTY ? ast::ast_b(s, e) : e);
        }
        break;
    }
    default: break;
    }
}

namespace {

// In-place heap sort, so that a long parameter list is checked in n log n.
void sift_down(uint32_t* a, uint64_t root, uint64_t n) {
    for (;;) {
        uint64_t child = 2 * root + 1;
        if (child >= n) return;
        // The larger child has to move up, since it becomes the parent of the other one. The bound
        // is tested first because the last parent may have a single child.
        if (child + 1 < n && a[child + 1] > a[child]) child++;
        if (a[root] >= a[child]) return;
        uint32_t t = a[root];
        a[root] = a[child];
        a[child] = t;
        root = child;
    }
}

// The first loop builds the heap from the last parent back to entry 0, the second moves the
// largest entry behind the shrinking heap. For 3, 1, 2 the swaps give 2, 1, 3 and then 1, 2, 3.
// With n of 0 or 1 neither loop runs.
void sort_names(uint32_t* a, uint64_t n) {
    for (uint64_t i = n / 2; i-- > 0;) sift_down(a, i, n);
    for (uint64_t end = n; end > 1; end--) {
        uint32_t t = a[0];
        a[0] = a[end - 1];
        a[end - 1] = t;
        sift_down(a, 0, end - 1);
    }
}

}  // namespace

void check_duplicate_params(Parser& p, uint32_t list, uint32_t count) {
    // The names gather on the store's pending stack, which is cut back afterwards; sorted, two
    // equal names stand side by side.
    AstStore& s = *p.ast_store;
    uint64_t mark = ast::ast_mark(s);
    for (uint32_t i = 0; i < count; i++) collect_param_names(p, ast::ast_list_at(s, list, i));
    uint64_t n = ast::ast_pending_count(s, mark);
    // The pointer is taken after the last push, because pushing may move the stack's storage when
    // it grows.
    uint32_t* names = s.pending.ptr + mark;
    sort_names(names, n);
    for (uint64_t i = 1; i < n; i++)
        if (names[i] == names[i - 1]) {
            fail(p, ERR_REDECLARE);
            break;
        }
    // Reached after a duplicate too, since the break leaves only the loop. Entries below the mark
    // belong to lists still being gathered and stay untouched.
    mem::cp_truncate(s.pending, mark);
}

// The class node gets the name in a, the heritage in b, the member list and its count in c and d,
// and 1 in e for a declaration. Strict mode covers the whole class, its name and heritage
// included, and the outer mode returns at the end.
uint32_t parse_class(Parser& p, uint32_t declaration, uint32_t line) {
    AstStore& s = *p.ast_store;
    uint8_t strict = p.strict;
    p.strict = 1;
    uint32_t cls = node(p, ast::CLASS, line);
    if (declaration) ast::ast_set_e(s, cls, 1);
    uint32_t name = 0;
    // Other keywords are not taken as a name, so in class extends B {} the class is anonymous and
    // extends is left for the heritage test. Whether yield or await may really be the name is left
    // to parse_binding_ident.
    if (p.lexer->tok_kind == lex::TOK_IDENT ||
        (p.lexer->tok_kind == lex::TOK_KEYWORD && (p.lexer->tok_code == lex::ID_YIELD || p.lexer->tok_code == lex::ID_AWAIT))) {
        name = parse_binding_ident(p);
        if (declaration && name) declare(p, ast::ast_a(s, name), DECL_LEXICAL);
    }
    if (declaration && name == 0) fail(p, ERR_SYNTAX);
    ast::ast_set_a(s, cls, name);
    bool heritage = false;
    if (is_kw(p, lex::ID_EXTENDS)) {
        advance(p);
        // class extends class extends ... nests below the expression levels: count it here.
        if (++p.expr_depth > EXPR_DEPTH_MAX)
            fail(p, ERR_SYNTAX);
        else
            ast::ast_set_b(s, cls, parse_unary_postfix_chain(p));
        // The test against 0 keeps a missing heritage node from matching a bare_arrow that is
        // itself 0.
        if (ast::ast_b(s, cls) != 0 && ast::ast_b(s, cls) == p.bare_arrow) fail(p, ERR_SYNTAX);
        p.expr_depth--;
        heritage = true;
        // Raised only after the heritage expression is parsed, so that expression is not counted
        // as inside the derived class. The same goes for class_depth and priv_enter below.
        p.derived_depth++;
    }
    expect_punct(p, lex::P_LBRACE);
    uint64_t mark = ast::ast_mark(s);
    p.class_depth++;
    priv_enter(p);
    bool constructor = false;
    while (!at_list_end(p)) {
        if (is_punct(p, lex::P_SEMICOLON)) {
            advance(p);
            continue;
        }
        uint32_t m = parse_class_member(p, heritage ? 1 : 0);
        // 0 means that the member was rejected and the error recorded; at_list_end then ends the
        // loop.
        if (m == 0) continue;
        ast::ast_push(s, m);
        if (ast::ast_kind(s, m) == ast::CLASS_METHOD && (ast::ast_d(s, m) & ast::FN_CONSTRUCTOR)) {
            if (constructor) fail(p, ERR_REDECLARE);
            constructor = true;
        }
    }
    p.class_depth--;
    priv_leave(p);
    if (heritage) p.derived_depth--;
    uint64_t count = ast::ast_pending_count(s, mark);
    ast::ast_set_c(s, cls, ast::ast_close(s, mark));
    ast::ast_set_d(s, cls, count);
    expect_punct(p, lex::P_RBRACE);
    p.strict = strict;
    return cls;
}

// Reads the modifiers, then the key, and lets the next token decide: an opening parenthesis makes
// a method, anything else a field. mflags describes the member, fflags the function inside it.
// Returns 0 for a field with an accessor, generator or async marker.
uint32_t parse_class_member(Parser& p, uint32_t has_heritage) {
    AstStore& s = *p.ast_store;
    uint32_t line = p.lexer->tok_line;
    uint32_t mflags = 0, fflags = ast::FN_METHOD;
    // static is a modifier only if a member name can still follow. In static() {} or static = 1 it
    // is the member's own name and stays the current token for parse_property_key.
    if (is_name(p, lex::ID_STATIC) && !next_ends_member(p)) {
        advance(p);
        if (is_punct(p, lex::P_LBRACE)) return parse_static_block(p, line);
        mflags |= ast::MF_STATIC;
    }
    // get or set before * is a field of that name (a generator method follows on the next line).
    if (is_name(p, lex::ID_GET) && !next_ends_member(p) && !star_follows(p)) {
        advance(p);
        mflags |= ast::MF_GETTER;
        fflags = ast::FN_METHOD | ast::FN_GETTER;
    } else if (is_name(p, lex::ID_SET) && !next_ends_member(p) && !star_follows(p)) {
        advance(p);
        mflags |= ast::MF_SETTER;
        fflags = ast::FN_METHOD | ast::FN_SETTER;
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
    if (computed) mflags |= ast::MF_COMPUTED;
    bool is_static = mflags & ast::MF_STATIC;
    bool accessor = mflags & (ast::MF_GETTER | ast::MF_SETTER);
    // A computed key is an expression, even a bare private name (an error the primary reported).
    bool private_key = !computed && ast::ast_kind(s, key) == ast::PRIVATE_NAME;
    // Private names also come back with a name id, so they are ruled out here. String and number
    // keys leave name at NAME_NONE, which is why string spellings are compared separately with
    // string_key_is.
    bool plain_name = !computed && !private_key && name != lex::NAME_NONE;
    if (is_punct(p, lex::P_LPAREN)) {
        if (plain_name && !is_static && !accessor && name == lex::ID_CONSTRUCTOR) {
            if (fflags & (ast::FN_GENERATOR | ast::FN_ASYNC)) fail(p, ERR_SYNTAX);
            fflags |= ast::FN_CONSTRUCTOR | ast::FN_CLASS_CONSTRUCTOR;
            if (has_heritage) fflags |= ast::FN_DERIVED;
        }
        if (is_static && ((plain_name && name == lex::ID_PROTOTYPE) || (!computed && string_key_is(s, key, "prototype", 9))))
            fail(p, ERR_SYNTAX);
        if (private_key) {
            uint32_t kind = (mflags & ast::MF_GETTER) ? PRIV_GETTER : (mflags & ast::MF_SETTER) ? PRIV_SETTER : PRIV_PLAIN;
            // Declared before the body is parsed. Methods and fields both use PRIV_PLAIN; only
            // getters and setters have kinds of their own.
            priv_declare(p, name, kind | (is_static ? PRIV_STATIC : 0));
        }
        uint32_t fn = node(p, ast::FUNCTION, line);
        uint32_t super_ok = p.super_ok;
        p.super_ok = 1;
        parse_function_rest(p, fn, fflags | ast::FN_STRICT);
        // parse_function_rest restores the value it found, which is the 1 set above, so the outer
        // value has to be put back here.
        p.super_ok = super_ok;
        // Needs the list and count that parse_function_rest has just stored in fn.
        check_accessor_arity(p, fn, fflags);
        uint32_t m = node(p, ast::CLASS_METHOD, line);
        ast::ast_set_a(s, m, key);
        ast::ast_set_b(s, m, fn);
        ast::ast_set_c(s, m, mflags);
        // The final flags are copied onto the member so that parse_class can spot a second
        // constructor without opening the function node.
        ast::ast_set_d(s, m, ast::ast_e(s, fn));
        return m;
    }
    // A field. A generator or async marker needs a method after it.
    if (accessor || (fflags & (ast::FN_GENERATOR | ast::FN_ASYNC))) {
        fail(p, ERR_SYNTAX);
        return 0;
    }
    // A field may not be named constructor, nor a static one prototype, in either spelling.
    if ((plain_name && name == lex::ID_CONSTRUCTOR) || (!computed && string_key_is(s, key, "constructor", 11))) fail(p, ERR_SYNTAX);
    if (is_static && ((plain_name && name == lex::ID_PROTOTYPE) || (!computed && string_key_is(s, key, "prototype", 9))))
        fail(p, ERR_SYNTAX);
    if (private_key) priv_declare(p, name, PRIV_PLAIN | (is_static ? PRIV_STATIC : 0));
    uint32_t f = node(p, ast::CLASS_FIELD, line);
    ast::ast_set_a(s, f, key);
    if (is_punct(p, lex::P_ASSIGN)) {
        advance(p);
        // An initialiser does not take on the yield, await or parameter context of the code around
        // the class, so those words are cleared for this one expression and then put back. A field
        // without an initialiser leaves b unset.
        uint32_t super_ok = p.super_ok, field_init = p.in_field_init, gen = p.in_generator, async = p.in_async,
                 params = p.in_params;
        p.super_ok = 1;
        p.in_field_init = 1;
        p.in_generator = p.in_async = p.in_params = 0;
        ast::ast_set_b(s, f, parse_assignment(p, 0));
        p.super_ok = super_ok;
        p.in_field_init = field_init;
        p.in_generator = gen;
        p.in_async = async;
        p.in_params = params;
    }
    ast::ast_set_c(s, f, mflags);
    semicolon(p);
    return f;
}

// Entered with the opening brace as the current token. Labels, loops and switches of the outer
// code are shut out as in a function body, but in_function is 0, and in_async and in_static_block
// are 1.
uint32_t parse_static_block(Parser& p, uint32_t line) {
    AstStore& s = *p.ast_store;
    SavedContext saved = save_context(p);
    p.strict = 1;
    p.in_function = 0;
    p.loop_depth = p.switch_depth = 0;
    p.in_generator = 0;
    p.in_async = 1;
    p.in_params = p.in_field_init = 0;
    p.in_static_block = 1;
    p.super_ok = 1;
    p.label_base = p.label_names.len;
    scope_enter(p, 1);
    advance(p);  // {
    uint64_t mark = ast::ast_mark(s);
    while (!at_list_end(p)) ast::ast_push(s, parse_statement(p, 1));
    expect_punct(p, lex::P_RBRACE);
    scope_leave(p);
    uint32_t n = node(p, ast::STATIC_BLOCK, line);
    uint64_t count = ast::ast_pending_count(s, mark);
    ast::ast_set_a(s, n, ast::ast_close(s, mark));
    ast::ast_set_b(s, n, count);
    restore_context(p, saved);
    return n;
}

// A getter takes no parameters and a setter exactly one that is not a rest element. A default is
// accepted, so set x(v = 1) passes. The list is read only once the count is known to be 1.
// Functions with neither flag pass unchanged.
void check_accessor_arity(Parser& p, uint32_t fn, uint32_t flags) {
    AstStore& s = *p.ast_store;
    uint32_t count = ast::ast_c(s, fn);
    if ((flags & ast::FN_GETTER) && count != 0) fail(p, ERR_SYNTAX);
    if ((flags & ast::FN_SETTER) &&
        (count != 1 || ast::ast_kind(s, ast::ast_list_at(s, ast::ast_b(s, fn), 0)) == ast::REST))
        fail(p, ERR_SYNTAX);
}

// Returns the key node and reports two more facts. computed is 1 only for a key in brackets; name
// gets an id only for private and identifier-like keys. So x gives its id, while 'x', 1 and [x]
// give NAME_NONE. A return of 0 goes with a recorded error.
uint32_t parse_property_key(Parser& p, uint32_t& computed, uint32_t& name) {
    AstStore& s = *p.ast_store;
    computed = 0;
    name = lex::NAME_NONE;
    uint32_t line = p.lexer->tok_line;
    switch (p.lexer->tok_kind) {
    case lex::TOK_PUNCT:
        if (p.lexer->tok_code == lex::P_LBRACKET) {
            advance(p);
            uint32_t key = parse_assignment(p, 0);
            expect_punct(p, lex::P_RBRACKET);
            computed = 1;
            return key;
        }
        break;
    case lex::TOK_PRIVATE: {
        uint32_t key = node(p, ast::PRIVATE_NAME, line);
        // The token's values are read before advance, which moves the lexer on to the next token.
        ast::ast_set_a(s, key, p.lexer->tok_name);
        name = p.lexer->tok_name;
        advance(p);
        return key;
    }
    case lex::TOK_STRING:
        if (p.strict && (p.lexer->tok_flags & lex::FLAG_OCTAL_ESCAPE)) fail(p, ERR_STRICT);
        return parse_string_literal(p);
    case lex::TOK_NUMBER: {
        uint32_t key = node(p, ast::NUMBER_LITERAL, line);
        ast::ast_set_a(s, key, ast::ast_num_add(s, p.lexer->tok_number));
        check_number_strict(p);
        advance(p);
        return key;
    }
    case lex::TOK_BIGINT: return parse_bigint_literal(p);
    default: break;
    }
    // Punctuation other than an opening bracket also arrives here, and is rejected unless
    // property_name_id finds a name in it.
    uint32_t id = property_name_id(p);
    if (id == lex::NAME_NONE) {
        fail(p, ERR_SYNTAX);
        advance(p);
        return 0;
    }
    uint32_t key = node(p, ast::IDENTIFIER, line);
    ast::ast_set_a(s, key, id);
    name = id;
    advance(p);
    return key;
}

// Tells whether the current word is itself the member's name, by looking one token ahead without
// consuming it. get() {}, get = 1 and a get before the closing brace give true; get x and get [x]
// give false. Line breaks do not count, so get with x() {} on the next line is still a getter.
bool next_ends_member(Parser& p) {
    Peek k = peek(p);
    if (k.kind == lex::TOK_EOF) return true;
    if (k.kind != lex::TOK_PUNCT) return false;
    switch (k.code) {
    case lex::P_LPAREN:
    case lex::P_ASSIGN:
    case lex::P_SEMICOLON:
    case lex::P_RBRACE:
    case lex::P_COLON:
    case lex::P_COMMA: return true;
    default: return false;
    }
}

// async must stand on the same line as what it modifies. With a line break after it, async is read
// as a field name and the next line starts another member.
bool async_nl_follows(Parser& p) { return peek(p).nl_before != 0; }

}  // namespace parse
