// The script parser: a single-pass recursive-descent parser from the tokens of one Lexer into the
// nodes of one AstStore. It never throws and never stops early: the first syntax error is kept
// (code, line, position) and every loop winds down once it is recorded; the caller reads the error
// after parse_program. One token of look-ahead is re-scanned rather than buffered.
//
// Nesting is bounded: statements by STMT_DEPTH_MAX, expressions (parentheses, literals, unary
// operators, templates, arrow bodies, new) by EXPR_DEPTH_MAX; deeper source is syntax error 1, so
// a hostile page cannot exhaust the native stack.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "js/front/ast.h"
#include "js/front/lex.h"

struct Parser {
    Lexer* lexer;
    AstStore* ast_store;
    JsNames* name_table;
    // The current token is the lexer's (lexer->tok_kind ... tok_flags), read in place; a
    // look-ahead puts it back.
    uint8_t strict;
    uint8_t module;
    // Context words, cleared together at the start of a parse (in_function to stmt_depth).
    uint32_t in_function;
    uint32_t loop_depth;
    uint32_t switch_depth;
    uint32_t class_depth;
    uint32_t super_ok;
    uint32_t derived_depth;
    uint32_t in_generator;
    uint32_t in_async;
    uint32_t in_params;
    uint32_t in_field_init;
    uint32_t in_static_block;
    uint32_t saw_use_strict;
    uint32_t stmt_depth;
    uint32_t err_code;  // ERR_*; 0 = none
    uint32_t err_line;
    uint64_t err_pos;
    uint64_t label_base;  // where the current function's labels begin in label_names
    CpBuf decl_names;     // names declared in the open scopes, innermost last
    CpBuf decl_kinds;     // DECL_* of each entry
    CpBuf scope_marks;    // per open scope: length of decl_names when it opened
    CpBuf scope_kinds;    // per open scope: 1 function scope, 0 block scope
    CpBuf label_names;
    CpBuf label_loops;    // per label: 1 when it labels an iteration statement
    CpBuf priv_names;     // private names declared in the open class bodies
    CpBuf priv_kinds;     // PRIV_* bits of each entry
    CpBuf priv_marks;     // per open class body: length of priv_names at its start
    CpBuf priv_uses;      // private names used and not yet resolved
    CpBuf priv_use_marks; // per open class body: length of priv_uses at its start
    uint32_t expr_depth;  // current expression nesting, bounded by EXPR_DEPTH_MAX
    // Declaration lookups by name instead of by scan, so that a script with many thousands of
    // declarations parses in linear time: per name id the latest entry of decl_names (index + 1,
    // 0 = none) and the latest lexical one; per entry the previous entry of the same name and the
    // previous lexical one. scope_leave restores them as it drops entries.
    CpBuf decl_last;
    CpBuf decl_lex_last;
    CpBuf decl_prev;
    CpBuf decl_lex_prev;
    // The same for private names: per name id the latest entry of priv_names (index + 1), per
    // entry the previous one of the same name.
    CpBuf priv_last;
    CpBuf priv_prev;
    // The arrow function parse_paren_or_arrow made last, unparenthesized (0 = none). An arrow is
    // a whole assignment expression: nothing continues it (no call, member, operator or
    // conditional), so after one with a block body a line break ends the statement.
    uint32_t bare_arrow;
    // Shorthand properties with a default ({a = 1}) not yet turned into a pattern. Such a property
    // is valid only in a literal that becomes a pattern, which happens within its statement: one
    // still open when the statement ends is a syntax error.
    uint32_t cover_inits;
};

namespace parse {

// Syntax error codes.
constexpr uint32_t ERR_SYNTAX = 1;
constexpr uint32_t ERR_STRICT = 2;    // strict-mode or reserved-word error
constexpr uint32_t ERR_TARGET = 3;    // invalid assignment target
constexpr uint32_t ERR_REDECLARE = 4;
constexpr uint32_t ERR_LABEL = 5;     // break or continue target
constexpr uint32_t ERR_NO_MEMORY = 6; // the syntax-tree store could not grow or is at its limits

// Declaration classes.
constexpr uint32_t DECL_VAR = 1;
constexpr uint32_t DECL_LEXICAL = 2;  // let, const, class, catch parameter, import binding
constexpr uint32_t DECL_PARAM = 3;
constexpr uint32_t DECL_FUNCTION = 4;

// Private-name kind bits.
constexpr uint32_t PRIV_PLAIN = 1;  // field or method
constexpr uint32_t PRIV_GETTER = 2;
constexpr uint32_t PRIV_SETTER = 4;
constexpr uint32_t PRIV_STATIC = 8;

constexpr uint32_t STMT_DEPTH_MAX = 500;
// Counted once per parse_assignment, parse_unary, new, class heritage and right operand of **,
// and once more per arrow body, so one level of parentheses, brackets, braces, templates or
// arrows costs two: 749 nested parentheses are accepted, 1,498 unary operators. The deepest
// accepted source takes about 0.5 MiB of native stack in a release build, 1 MiB with the
// sanitizers and 6 MiB with the sanitizers and no optimisation.
constexpr uint32_t EXPR_DEPTH_MAX = 1500;

// Parse-tick hook: a record whose first word is the code; the record goes to the code as its
// last argument.
struct TickHook;
using TickFn = void (*)(uint64_t data, const TickHook* self);
struct TickHook {
    TickFn code;
};
constexpr uint32_t TICK_EVERY = 2048;  // tokens between two tick calls

// Construction and results.
Parser parser_new(Parser& p);
void parser_init(Parser& p, Lexer& lexer, AstStore& store, JsNames& names);
void parser_free(Parser& p);
inline uint32_t parse_error(const Parser& p) { return p.err_code; }
inline uint32_t parse_error_code(const Parser& p) { return p.err_code; }
inline uint32_t parse_error_line(const Parser& p) { return p.err_line; }
inline uint64_t parse_error_pos(const Parser& p) { return p.err_pos; }
// Parses the source loaded in the parser's lexer as a script (module 0) or a module (1) and
// answers the Program node; the error record tells whether it succeeded.
uint32_t parse_program(Parser& p, uint32_t module);

// Token access.
// The parse-tick hook, null while no host has armed it (parse_tick_set).
extern const TickHook* tick_closure;
// What advance leaves out of line: a lexical error becomes the syntax error, and the parse tick.
void advance_rest(Parser& p);
// Inlined: most tokens need nothing beyond the lexer's scan.
inline void advance(Parser& p) {
    lex::lex_next(*p.lexer, 0);
    if (p.lexer->tok_kind == lex::TOK_ERROR || tick_closure != nullptr) advance_rest(p);
}
void take(Parser& p);
inline bool is_punct(const Parser& p, uint32_t code) { return p.lexer->tok_kind == lex::TOK_PUNCT && p.lexer->tok_code == code; }
inline bool is_kw(const Parser& p, uint32_t id) {
    return p.lexer->tok_kind == lex::TOK_KEYWORD && p.lexer->tok_code == id && !(p.lexer->tok_flags & lex::FLAG_ESCAPED);
}
inline bool is_name(const Parser& p, uint32_t id) {
    return p.lexer->tok_kind == lex::TOK_IDENT && p.lexer->tok_name == id && !(p.lexer->tok_flags & lex::FLAG_ESCAPED);
}
bool eat_punct(Parser& p, uint32_t code);
bool eat_kw(Parser& p, uint32_t id);
void expect_punct(Parser& p, uint32_t code);
void fail(Parser& p, uint32_t code);
void regexp_here(Parser& p);
void template_continue(Parser& p);

// One-token look-ahead: the next token's kind, code and line-break flag; the parser's current
// token is untouched.
struct Peek {
    uint32_t kind;
    uint32_t code;
    uint32_t flags;
    uint8_t nl_before;
};
Peek peek(Parser& p);
// Look-ahead of several tokens: the lexer's position, line and current token, put back by
// look_ahead_end.
struct LookAhead {
    uint64_t position;
    uint32_t line;
    lex::TokSave tok;
};
LookAhead look_ahead_begin(const Lexer& lx);
void look_ahead_end(Lexer& lx, const LookAhead& s);

// Names and bindings.
uint32_t ident_name_here(const Parser& p);
uint32_t property_name_id(const Parser& p);
inline bool is_strict_reserved(uint32_t id) { return id >= lex::ID_LET && id <= lex::ID_PUBLIC; }
void check_binding_name(Parser& p, uint32_t id);
uint32_t parse_binding_ident(Parser& p);

// Scopes.
void scope_enter(Parser& p, uint32_t function_scope);
void scope_leave(Parser& p);
uint64_t scope_top_mark(const Parser& p);
void declare(Parser& p, uint32_t name, uint32_t cls);

// Private names of class bodies.
void priv_enter(Parser& p);
void priv_declare(Parser& p, uint32_t name, uint32_t kind);
void priv_use(Parser& p, uint32_t name);
void priv_leave(Parser& p);

// Automatic semicolon insertion.
void semicolon(Parser& p);

// Parse tick (process-wide slot).
void parse_tick_set(const TickHook* closure, uint64_t data);
void parse_tick_now();
void ptick_call(const TickHook* closure, uint64_t data);

// Program, directives and statements.
void parse_directives(Parser& p);
bool str_is_use_strict(const AstStore& s, uint64_t offset, uint64_t length);
bool is_directive_end(const Parser& p);
uint32_t parse_statement(Parser& p, uint32_t decl_ok);
uint32_t parse_statement_rumpf(Parser& p, uint32_t decl_ok, AstStore& s, uint32_t line);
uint32_t parse_statement_top(Parser& p);
uint32_t parse_block(Parser& p);
uint32_t parse_var_decl(Parser& p, uint32_t kind, uint32_t in_for);
uint32_t parse_binding_target(Parser& p, uint32_t cls);
void declare_pattern(Parser& p, uint32_t node, uint32_t cls);
uint32_t parse_if(Parser& p);
uint32_t parse_while(Parser& p);
uint32_t parse_do(Parser& p);
uint32_t parse_for(Parser& p);
uint32_t parse_try(Parser& p);
uint32_t parse_switch(Parser& p);
bool star_follows(Parser& p);
bool colon_follows(Parser& p);
bool let_starts_declaration(Parser& p);
bool next_is_call_or_dot(Parser& p);
bool starts_iteration(const Parser& p);
bool label_known(const Parser& p, uint32_t name, uint32_t for_continue);

// Functions, parameters and classes.
uint32_t parse_function(Parser& p, uint32_t flags, uint32_t line);
void parse_function_rest(Parser& p, uint32_t fn, uint32_t flags);
void recheck_params(Parser& p, uint32_t list, uint32_t count);
void recheck_param_node(Parser& p, uint32_t node);
void check_duplicate_params(Parser& p, uint32_t list, uint32_t count);
void collect_param_names(Parser& p, uint32_t node);  // onto the store's pending stack
uint32_t parse_class(Parser& p, uint32_t declaration, uint32_t line);
uint32_t parse_class_member(Parser& p, uint32_t has_heritage);
uint32_t parse_static_block(Parser& p, uint32_t line);
void check_accessor_arity(Parser& p, uint32_t fn, uint32_t flags);
uint32_t parse_property_key(Parser& p, uint32_t& computed, uint32_t& name);
inline void check_number_strict(Parser& p) {
    if (p.strict && (p.lexer->tok_flags & (lex::FLAG_LEGACY_OCTAL | lex::FLAG_LEADING_ZERO))) fail(p, ERR_STRICT);
}
bool next_ends_member(Parser& p);
bool async_nl_follows(Parser& p);

// Module declarations and shared literals.
uint32_t parse_import(Parser& p);
uint32_t parse_export(Parser& p);
uint32_t parse_string_literal(Parser& p);
uint32_t parse_bigint_literal(Parser& p);

// Expressions.
uint32_t parse_expression(Parser& p);
uint32_t parse_expression_no_in(Parser& p);
uint32_t parse_expression_in(Parser& p, uint32_t no_in);
uint32_t continue_expression(Parser& p, uint32_t primary);
uint32_t parse_assignment(Parser& p, uint32_t no_in);
uint32_t parse_yield(Parser& p, uint32_t no_in);
uint32_t parse_conditional(Parser& p, uint32_t no_in);
uint32_t parse_conditional_from(Parser& p, uint32_t test, uint32_t no_in);
uint32_t parse_binary(Parser& p, uint32_t no_in);
uint32_t parse_binary_from(Parser& p, uint32_t left, uint32_t min_prec, uint32_t no_in);
uint32_t bin_prec(const Parser& p, uint32_t no_in);
uint32_t parse_unary(Parser& p);
uint32_t parse_lhs(Parser& p);
uint32_t parse_unary_postfix_chain(Parser& p);
bool arrow_follows(Parser& p);
bool async_arrow_follows(Parser& p);
bool async_function_follows(Parser& p);
bool yield_argument_follows(const Parser& p);
inline bool is_assign_op(uint32_t code) {
    return (code >= lex::P_ASSIGN && code <= lex::P_NULLISH_ASSIGN) || code == lex::P_SLASH_ASSIGN;
}
void check_assign_strict(Parser& p, uint32_t target);
bool is_unparenthesized_logical(const AstStore& s, uint32_t node);
// An unparenthesized unary operator, refused on the left of **; update expressions are
// allowed there (ECMA-262 §13.6: UpdateExpression ** ExponentiationExpression).
bool is_unary_node(const AstStore& s, uint32_t node);
uint32_t finish_arrow(Parser& p, uint32_t list, uint32_t count, uint32_t line, uint32_t simple, uint32_t flags);
uint32_t finish_arrow_single(Parser& p, uint32_t ident, uint32_t line, uint32_t flags);
void arrow_param_start(AstStore& s, uint32_t fn, uint32_t first);

// Member, call and primary expressions, literals and patterns.
uint32_t parse_new(Parser& p);
uint32_t parse_member_tail(Parser& p, uint32_t object);
uint32_t make_member(Parser& p, uint32_t object, uint32_t optional);
uint32_t parse_call_tail(Parser& p, uint32_t expr, uint32_t in_chain);
uint32_t parse_arguments(Parser& p, uint32_t& count, uint32_t& flags);
uint32_t parse_template(Parser& p, uint32_t tagged);
uint32_t parse_tagged(Parser& p, uint32_t tag);
uint32_t parse_primary(Parser& p);
uint32_t parse_array_literal(Parser& p);
uint32_t parse_object_literal(Parser& p);
uint32_t parse_paren_or_arrow(Parser& p);
uint32_t parse_binding_ident_no_declare(Parser& p);
bool arrow_follows_rparen(Parser& p);
uint32_t to_pattern(Parser& p, uint32_t node, uint32_t binding);
bool is_valid_target(const AstStore& s, uint32_t node);
bool is_simple_target(const AstStore& s, uint32_t node);

}  // namespace parse
