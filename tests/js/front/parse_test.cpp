/*
 * Checks the JavaScript parser from source text to error code, error position and tree. A fixture
 * owns a name table, lexer, node store and parser; it hands a text to the lexer, parses it and
 * returns the index of the Program node, from which thin accessors read the fields of other nodes.
 * Error tests run tables of source and expected code, tree tests walk indices downward from the
 * Program, and the last tests cover the tick hook, a folder of real scripts and a store that runs
 * out of memory. One fixture serves many texts in a row, so state left behind by one parse would
 * disturb the ones after it.
 */
#include "js/front/parse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/address_space.h"
#include "js/front/ast.h"
#include "js/front/lex.h"

namespace {

// A name table, lexer, store and parser, reused for one text after another.
struct Bed {
    JsNames names{};
    Lexer lexer{};
    AstStore store{};
    Parser parser{};
    // The order follows the arguments: lex_init takes the name table, and parser_init takes the
    // lexer, the store and the names, so each part is initialised before another one receives it.
    // A new part belongs ahead of whatever is given a reference to it.
    Bed() {
        lex::names_init(names);
        lex::lex_new(lexer);
        lex::lex_init(lexer, names);
        ast::ast_new(store);
        ast::ast_init(store);
        parse::parser_new(parser);
        parse::parser_init(parser, lexer, store, names);
    }
    // Teardown runs in the reverse of the set-up order, so the parser goes before the store, lexer
    // and names it was initialised with, and the name table goes last.
    ~Bed() {
        parse::parser_free(parser);
        ast::ast_free(store);
        lex::lex_free(lexer);
        lex::names_free(names);
    }
    // Returns the Program node's index even when the parse failed, so callers that walk the tree
    // look at the error code first. The balance check also runs after failed parses, because
    // error() comes through here: an early exit from deep nesting must still unwind all scopes and
    // depths. The eight counters are unsigned, so their sum is zero when each of them is zero, and
    // one test covers them all. A non-zero module parses the text as a module, 0 as a script.
    uint32_t run(const std::string& src, uint32_t module = 0) {
        lex::lex_set_utf8(lexer, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        uint32_t prog = parse::parse_program(parser, module);
        // Every scope, label, class body and pending list is closed again.
        EXPECT_EQ(parser.decl_names.len + parser.scope_marks.len + parser.label_names.len + parser.priv_marks.len +
                      parser.priv_uses.len + store.pending.len + parser.expr_depth + parser.stmt_depth,
                  0u)
            << src;
        return prog;
    }
    uint32_t error(const std::string& src, uint32_t module = 0) {
        (void)run(src, module);
        // The code stays in the parser until the next parse, so a test can ask for the line and
        // position of the same error after this returns.
        return parse::parse_error_code(parser);
    }
    // What a field means depends on the kind of the node. For a Program, a is the start of the
    // statement list and b its length; for an expression statement, a is the expression itself.
    // Check the kind before reading a field, or a list start may be taken for a node index.
    uint32_t kind(uint32_t n) { return ast::ast_kind(store, n); }
    uint32_t a(uint32_t n) { return ast::ast_a(store, n); }
    uint32_t b(uint32_t n) { return ast::ast_b(store, n); }
    uint32_t c(uint32_t n) { return ast::ast_c(store, n); }
    uint32_t d(uint32_t n) { return ast::ast_d(store, n); }
    uint32_t e(uint32_t n) { return ast::ast_e(store, n); }
    uint32_t h(uint32_t n) { return ast::ast_h(store, n); }
    uint32_t line(uint32_t n) { return ast::ast_line(store, n); }
    // The start is a position in the store's lists as read from a node's field, not a node index.
    // Nothing here checks i against the length, which sits in another field of the owning node.
    uint32_t item(uint32_t start, uint32_t i) { return ast::ast_list_at(store, start, i); }
    // Statement i of the program.
    uint32_t stmt(uint32_t prog, uint32_t i) { return item(a(prog), i); }
    // The expression of the first statement of a one-statement program.
    uint32_t expr(const std::string& src) {
        uint32_t prog = run(src);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so can't
        // be used in a function that returns one. After a failure the walk below goes on with
        // whatever index it gets. Further statements in the text are not looked at, which some
        // callers use on purpose, as with "x\n++y".
        EXPECT_EQ(parse::parse_error_code(parser), 0u) << src;
        uint32_t st = stmt(prog, 0);
        EXPECT_EQ(kind(st), ast::EXPRESSION_STATEMENT) << src;
        return a(st);
    }
    // Names in the tree are ids from the same table, so interning the spelling again gives the id
    // to compare with. The name must be ASCII and end in a zero byte, since its length comes from
    // strlen.
    uint32_t id(const char* name) {
        return lex::names_intern_ascii(names, reinterpret_cast<const uint8_t*>(name), strlen(name));
    }
};

// One row of an error table. In these tables 1 stands for general syntax errors, 2 goes with
// breaches of strict mode and reserved names, 3 with something that can't be assigned to (1 = 2),
// 4 with clashing declarations (let x; let x;) and 5 with a misplaced break, continue or label.
struct ErrCase {
    const char* src;
    uint32_t code;  // 0 = parses
    // Rows that leave this out are parsed as scripts; a third value of 1 makes the row a module,
    // where strict rules hold from the start and import and export are accepted.
    uint32_t module = 0;
};

void expect_codes(const ErrCase* cases, size_t n) {
    // The whole table shares one fixture, so a row that parses after a failing row also shows that
    // the error and the scopes were reset. EXPECT keeps going after a mismatch, and the source
    // text in the message tells which row it was.
    Bed bed;
    for (size_t i = 0; i < n; i++) EXPECT_EQ(bed.error(cases[i].src, cases[i].module), cases[i].code) << cases[i].src;
}

// Semicolon insertion depends on a line break: "a = 1\nb = 2" parses while "a = 1 b = 2" gives 1.
// A break after return ends the statement and leaves 1 as the next one, but throw needs its
// operand on the same line, so "throw\n1;" is an error. After do-while no break is needed, which
// is why "do ; while (0) x" parses.
TEST(ParseErrors, StatementsAndAsi) {
    // Where a single statement is expected, let is no declaration: "if (a) let\nx = 1" reads as
    // the expression let followed by a separate assignment. The exception is let followed by [,
    // which is refused even across a line break, as in "while (a) let\n[x] = 1;".
    static const ErrCase cases[] = {
        {"a = 1\nb = 2", 0},
        {"a = 1 b = 2", 1},
        {"do ; while (0) x", 0},
        {"return 1;", 1},
        {"function f() { return\n1 }", 0},
        {"throw\n1;", 1},
        {"switch (x) { default: default: }", 1},
        {"switch (x) { case 1: let y; case 2: y; }", 0},
        {"if (a) function f() {}", 0},
        {"'use strict'; if (a) function f() {}", 1},
        {"if (a) let x = 1;", 1},
        {"if (a) let;", 0},
        {"if (a) let\nx = 1", 0},  // the expression let, then x = 1
        {"if (a) let\n{}", 0},
        {"if (a) let [x] = 1;", 1},
        {"while (a) let\n[x] = 1;", 1},
        {"class aw\\u0061it {}", 0},
        {"while (a) class C {}", 1},
        {"while (a) const x = 1;", 1},
        {"if (a) async function f() {}", 1},
        {"var", 1},
        {"const x;", 1},
        {"var [a];", 1},
        {"try {}", 1},
        {"try {} catch {}", 0},
        {"try {} finally {}", 0},
        {"with (a) b;", 0},
        {"'use strict'; with (a) b;", 2},
        {"debugger;", 0},
        {"a\n++b", 0},
        {"a\n++\nb", 0},
        {"for (;;) {}", 0},
        {"for (var i = 0, j; i < 1; i++) ;", 0},
        {"for (let [a] = [1]; ;) break;", 0},
        {"for (const x;;) ;", 1},
        {"for (var i = 0 in o) ;", 0},
        {"'use strict'; for (var i = 0 in o) ;", 1},
        {"for (let i = 0 in o) ;", 1},
        {"for (var [a] = 0 in o) ;", 1},
        {"for (var i = 0 of o) ;", 1},
        {"for (var a, b of o) ;", 1},
        {"for (f() of o) ;", 3},
        {"for (x.y of o) ;", 0},
        {"for ([a, b] of o) ;", 0},
        {"for (let x of [1]) x;", 0},
        {"for (let in o) ;", 0},
        {"for await (x of y) ;", 1},
        {"async function f() { for await (x of y) ; }", 0},
        {"async function f() { for await (x in y) ; }", 1},
        {"for await (x of y) ;", 0, 1},
        {"export var a;", 1},
        {"{ export var a; }", 1, 1},
        {"import('m').then(f);", 0, 1},
        {"x = import.meta;", 0},
        {"import x from 'm';", 1},
    };
    // std::size counts the rows, so a row can be added or dropped without touching this call.
    expect_codes(cases, std::size(cases));
}

// Labels and loops belong to one function. "x: while (1) { (() => { break x; }); }" gives 5
// because the arrow's body starts with no label and no loop around it, and for the same reason an
// inner function may reuse the label a. A continue must name a loop, so "a: { continue a; }" fails
// where "a: { break a; }" parses.
TEST(ParseErrors, LabelsBreakContinue) {
    static const ErrCase cases[] = {
        {"a: a: ;", 5},
        {"a: { continue a; }", 5},
        {"a: while (1) { continue a; }", 0},
        {"a: { break a; }", 0},
        {"function f() { a: function g() { break a; } }", 5},
        {"a: function f() { a: ; }", 0},
        {"break;", 5},
        {"continue;", 5},
        {"while (1) break;", 0},
        {"switch (1) { case 1: break; }", 0},
        {"switch (1) { case 1: continue; }", 5},
        {"while (1) { function f() { break; } }", 5},
        {"x: while (1) { (() => { break x; }); }", 5},
        {"b: while (1) { break\nb; }", 0},
        {"yield: ;", 0},
        {"'use strict'; yield: ;", 2},
        {"await: ;", 0},
        {"await: ;", 1, 1},
    };
    // In "b: while (1) { break\nb; }" the line break ends the break statement, so b on the next
    // line is an expression and no label is looked up.
    expect_codes(cases, std::size(cases));
}

// A var passes outward through the enclosing blocks up to its function and clashes with a let on
// the way: in "function f() { let x; { { var x; } } }" it leaves two blocks and meets x, giving 4.
// A block that has closed takes its names with it, so "function f() { { let x; } var x; }" parses,
// and so does a let in one function beside a var of that name in another.
TEST(ParseErrors, Redeclarations) {
    static const ErrCase cases[] = {
        {"{ let x; var x; }", 4},
        {"let x; { var x; }", 4},
        {"var x; let x;", 4},
        {"let x; let x;", 4},
        {"const x = 1; function x() {}", 4},
        {"{ { var x; } let x; }", 0},
        {"function f(){} function f(){}", 0},
        {"'use strict'; function f(){} function f(){}", 0},
        {"var x; var x;", 0},
        {"function f(a, a) {}", 4},
        {"'use strict'; function f(a, a) {}", 4},
        {"function f([a], {b: a}) {}", 4},
        {"(a, a) => 1", 4},
        {"function f(a) { let a; }", 4},
        {"function f(a) { var a; }", 0},
        {"try {} catch (e) { var e; }", 4},
        {"try {} catch (e) { let e; }", 0},
        {"try {} catch ([e, e]) {}", 4},
        {"for (let i;;) { var i; }", 4},
        {"class A {} class A {}", 4},
        {"let let = 1;", 1},
        {"var x; { let y; { var x; } } { let x; { var z; } var y; }", 0},
        {"{ let x; { var z; } var x; }", 4},
        {"function f() { let x; } var x; let y; function g() { var y; }", 0},
        {"function f() { { let x; } var x; }", 0},
        {"function f() { let x; { { var x; } } }", 4},
        {"function f(a, b, c, d, e, [g, h], {i, j: [k, a]}) {}", 4},
        {"x = { __proto__: 1, __proto__: 2 }", 4},
        {"x = { __proto__: 1, ['__proto__']: 2, '__proto__': 3, __proto__() {} }", 0},
        {"x = { __proto__, __proto__: 1 }", 0},
    };
    // The object rows share code 4: "__proto__: 1, __proto__: 2" sets the prototype twice. A
    // shorthand __proto__ defines an ordinary property and doesn't count, so "{ __proto__,
    // __proto__: 1 }" parses.
    expect_codes(cases, std::size(cases));
}

// A directive inside a function body reaches back to parameters that were already read: "function
// f(eval) { 'use strict'; }" gives 2 although eval was acceptable when it was parsed. Such names
// have to be judged again once the body's prologue is known. With a default value in the list the
// directive itself is refused, as in "function f(a = 1) { 'use strict'; }".
TEST(ParseErrors, StrictAndReservedNames) {
    static const ErrCase cases[] = {
        {"var eval;", 0},
        {"'use strict'; var eval;", 2},
        {"'use strict'; let arguments;", 2},
        {"'use strict'; function f(interface) {}", 2},
        {"function f(interface) {}", 0},
        {"function f(interface) { 'use strict'; }", 2},
        {"function f(eval) { 'use strict'; }", 2},
        {"function eval() { 'use strict'; }", 0},
        {"function f(a = 1) { 'use strict'; }", 2},
        {"function f(a) { 'use strict'; }", 0},
        {"((a = 1) => { 'use strict'; })", 2},
        {"'use strict'; eval = 1;", 2},
        {"'use strict'; arguments++;", 2},
        {"'use strict'; --eval;", 2},
        {"'use strict'; delete x;", 2},
        {"delete x;", 0},
        {"'use strict'; x = 017;", 2},
        {"'use strict'; x = 08;", 2},
        {"x = 017;", 0},
        {"'use strict'; x = '\\07';", 2},
        {"'use strict'; implements = 1;", 2},
        {"var yield = 1;", 0},
        {"'use strict'; var yield;", 1},
        {"'use strict'; yield = 1;", 2},
        {"function* g() { var yield; }", 1},
        {"var await;", 0},
        {"var await;", 1, 1},
        {"async function f() { var await; }", 1},
        {"'use strict'; x = {eval};", 2},
        {"'use strict'; ({yield});", 2},
        {"({yield});", 0},
        {"x = {await};", 0},
        {"x = {if};", 1},
        {"class A { m() { var x = 010; } }", 2},
        {"class implements {}", 2},
    };
    // Class code is strict without any directive, and that covers the class's own name, so both
    // "class implements {}" and the octal literal inside a method give 2. A shorthand property is
    // a use of the name, which is why "{eval}" parses in strict code while "{if}" is an error in
    // all code.
    expect_codes(cases, std::size(cases));
}

// The statement with (a) ; serves as a probe: it parses in sloppy code and gives 2 in strict code,
// so each row shows whether the string before it switched strict mode on. The doubled backslash is
// C++ escaping; the parser sees '\07'.
TEST(ParseErrors, Directives) {
    // Strict mode found late also applies to earlier directives: '\07' alone parses, but a 'use
    // strict' after it in the same prologue makes it an error. Any directive of the prologue can
    // be the one that switches, so "'a'; 'use strict'; with (a) ;" in a function fails, while a
    // leading x; ends the prologue and the string after it is plain text.
    static const ErrCase cases[] = {
        {"'\\07'; 'use strict';", 2},
        {"'use strict'; '\\07';", 2},
        {"'\\07';", 0},
        {"'use strict'\n+ 1", 0},
        // A string is a directive only as the whole statement: whatever continues the expression
        // (even past a line break, where no semicolon is inserted) ends the prologue there.
        {"'use strict'\n+ 1; with (a) ;", 0},
        {"'x'[0] = 'y'", 0},
        {"function f() { 'x'[0] = 'y'; }", 0},
        {"'use strict'[0] = 1; with (a) ;", 0},
        {"'use strict'\n[0]; with (a) ;", 0},
        {"'use strict'\n(0); with (a) ;", 0},
        {"'use strict'.x = 1; with (a) ;", 0},
        {"'use strict'.x += 1; with (a) ;", 0},
        {"'use strict', 1; with (a) ;", 0},
        {"'use strict'\n`t`; with (a) ;", 0},
        {"'use strict' ? 1 : 2; with (a) ;", 0},
        {"'use strict' in a; with (a) ;", 0},
        {"'use strict'?.x; with (a) ;", 0},
        {"'use strict' = 1", 3},
        {"'use strict' += 1", 3},
        // Where no token could continue it, a line break ends the directive; ++ after one starts
        // the next statement.
        {"'use strict'\nwith (a) ;", 2},
        {"'use strict'\n++a; with (b) ;", 2},
        {"'use strict'\n!a; with (b) ;", 2},
        {"function f() { 'use strict' } with (a) ;", 0},
        {"function f() { 'use strict' \n with (a) ; }", 2},
        {"'use\\x20strict'; with (a) ;", 2},
        {"'use strict' + 1; with (a) ;", 0},
        {"function f() { 'use strict'; with (a) ; }", 2},
        {"function f() { 'a'; 'use strict'; with (a) ; }", 2},
        {"function f() { x; 'use strict'; with (a) ; }", 0},
        {"'use strict'; function f() { '\\08'; }", 2},
    };
    expect_codes(cases, std::size(cases));
    // The octal escape's directive is where the error is reported.
    Bed bed;
    EXPECT_EQ(bed.error("'\\07';\n'use strict';"), 2u);
    EXPECT_EQ(parse::parse_error_line(bed.parser), 1u);
}

// new X without arguments is no member expression, so no optional chain may follow it.
TEST(ParseErrors, OptionalChainsAfterNew) {
    // Argument lists are taken by the innermost new first. In "new new a()?.b" the only () belongs
    // to the inner new, leaving the outer one without arguments, so the chain is refused; "new new
    // a()()?.b" gives both their list and parses. Parentheses close the expression, so "(new
    // X)?.y" is fine.
    static const ErrCase cases[] = {
        {"new X?.()", 1},      {"new a?.b()", 1},    {"new a?.b", 1},        {"new a.b?.c", 1},
        {"new new a()?.b", 1}, {"new a?.[0]", 1},    {"new X()?.y", 0},      {"new X()?.()", 0},
        {"(new X)?.y", 0},     {"new new a()()?.b", 0}, {"new a[b]()?.c", 0},
    };
    expect_codes(cases, std::size(cases));
}

// An array or object literal turns out to be a pattern only when = or => or a for head follows, so
// its parts are checked after the fact. A plain name or member may stand in parentheses, as in
// "[(a), (b.c)] = d", but a nested pattern may not: "[([a])] = b" gives 3. The difference has to
// survive parsing, so parentheses must leave a trace on the node. Compound assignment takes no
// pattern, hence 3 for "[a] += 1".
TEST(ParseErrors, ExpressionsAndTargets) {
    // An arrow function is a whole assignment expression and not an operand. Nothing can call it,
    // read a member of it or combine it with an operator unless it is in parentheses: "() => {}.x"
    // fails and "(() => {}).x" parses. It can't be the right side of an operator either, as "a ||
    // () => {}" shows. The => must stand on the line of its parameters.
    static const ErrCase cases[] = {
        {"a = b = c", 0},
        {"1 = 2", 3},
        {"a + b = c", 3},
        {"f() = 1", 3},
        {"a++ = 1", 3},
        {"(a) = 1", 0},
        {"(a.b) = 1", 0},
        {"({}) = 1", 3},
        {"([a]) = 1", 3},
        {"[(a), (b.c)] = d", 0},
        {"[([a])] = b", 3},
        {"({a: ({b})} = c)", 3},
        {"[(a = 1)] = b", 3},
        {"new import('m')", 1},
        {"new import.meta.x()", 0},
        {"[a, , ...b] = c", 0},
        {"[a, ...b, c] = d", 1},
        {"[...a,] = b", 1},
        {"[...a,]", 0},
        {"for ([...a,] of b);", 1},
        {"for ({...a,} in b);", 1},
        {"({...a,})", 0},
        {"[...a = 1] = b", 1},
        {"({a, ...b} = c)", 0},
        {"({...{a}} = c)", 1},
        {"({m() {}} = c)", 1},
        {"({get a() {}} = c)", 1},
        {"[a + 1] = b", 3},
        {"[a += 1] = b", 3},
        {"a += 1", 0},
        {"[a] += 1", 3},
        {"({a = 1} = b)", 0},
        {"({a: b.c = 1} = d)", 0},
        {"a?.b = 1", 3},
        {"++a.b; a.b--;", 0},
        {"f()++", 3},
        {"++f()", 3},
        {"-a ** 2", 1},
        {"typeof a ** 2", 1},
        {"++a ** 2", 0},  // update expressions may stand on the left of **
        {"a-- ** 2", 0},
        {"void a ** 2", 1},
        {"(-a) ** 2", 0},
        {"a ** -b", 0},
        {"async function f() { await a ** 2; }", 0},
        {"a ?? b || c", 1},
        {"a || b ?? c", 1},
        {"a && b ?? c", 1},
        {"a ?? (b || c)", 0},
        {"(a || b) ?? c", 0},
        {"a ?? b ?? c", 0},
        {"a ? b : c", 0},
        {"a ? b c", 1},
        {"x = ()", 1},
        {"x = (a, b,)", 1},
        {"x = (...a)", 1},
        {"x = (a,) => 1", 0},
        {"x = (...a) => 1", 0},
        {"x = ([a], {b}, c = 1, ...d) => 1", 0},
        {"x = (a.b) => 1", 3},
        {"() => {} (y)", 1},
        {"() => {}.x", 1},
        {"() => {} + 1", 1},
        {"() => {} ? 1 : 2", 1},
        {"a || () => {}", 1},
        {"!() => {}", 1},
        {"new () => {}", 1},
        {"() => {}++", 1},
        {"(() => {}).x; (() => {})(); x = a ? () => {} : () => {}; f(() => {}, () => 1);", 0},
        {"class A extends () => {} {}", 1},
        {"class A extends (() => {}) {}", 0},
        {"class A { #x; m() { #x in () => {}; } }", 1},
        {"x = ([a.b]) => 1", 3},
        {"x\n=> 1", 1},
        {"x = a\n=> 1", 1},
        {"async x\n=> 1", 1},
        {"x = async (a, ...b) => 1", 0},
        {"x = async (...b, a) => 1", 1},
        {"x = async (...b = []) => 1", 1},
        {"'use strict'; [arguments] = []", 2},
        {"'use strict'; ({a: eval} = {})", 2},
        {"x = async (await) => 1", 2},
        {"x = async await => 1", 2},
        {"x = async (a)", 0},
        {"new.target", 1},
        {"function f() { new.target; }", 0},
        {"function f() { () => new.target; }", 0},
        {"x = () => new.target", 0},  // arrow bodies count as functions here
        {"class A { f = new.target; }", 0},
        {"class A { static f = () => new.target; m() { new.target; } }", 0},
        {"class A { [new.target] = 1; }", 1},
        {"class A { f = 1; } new.target", 1},
        {"new.foo", 1},
        {"a.'b'", 1},
        {"a.if.class.new", 0},
        {"a?.b`c`", 1},
        {"a?.`c`", 1},
        {"a`c`?.b", 0},
        {"`a${b}c${d}e`", 0},
        {"`a${b`", 1},
        {"`\\unicode`", 1},
        {"tag`\\unicode`", 0},
        {"super.x", 1},
        {"x = { m() { super.x; } }", 0},
        {"x = { m() { super(); } }", 0},
        {"x = { m() { super; } }", 1},
        {"function f() { super.x; }", 1},
        {"import.foo", 1},
        {"import", 1},
        {"x = import('m', {with: {}},)", 0},
        {"x = {get a() {}, set a(v) {}, async *b() {}, *c() {}, async d() {}}", 0},
        {"x = {get a(v) {}}", 1},
        {"x = {set a() {}}", 1},
        {"x = {async *a}", 1},
        {"x = {'a'}", 1},
        {"x = {[a]}", 1},
        {"x = {#a: 1}", 1},
        {"x = {get, set, async, static}", 0},
        {"x = {async\nfoo() {}}", 1},
        {"x = [,,a,,]", 0},
        {"f(a, ...b,)", 0},
        {"f(a,,)", 1},
        {"x = /re/g.test(y) / 2", 0},
        {"x = /re/gg", 1},
        {"a\n/b/g", 0},
        {"x = a /= 2", 0},
        {"x = /=/.source", 0},
        {"x = 1 + /[/]/.x", 0},
        {"x = \\u0069f", 1},
        {"x = a \\u0069n b", 1},
        {"x = true\\u0020", 1},
        {"var \\u0061 = 1; \\u0061", 0},
        {"'use strict'; delete this.#x", 1},
        {"x = {a = 1}", 1},  // a shorthand default outside a pattern
        {"({a = 1});", 1},
        {"f({a = 1});", 1},
        {"x = [{a = 1}];", 1},
        {"[{a = 1}] = x; ({b: {c = 1}} = y); ({a = 1}) => a; for ({a = 1} of x) ;", 0},
        {"x = async ({a = 1}) => a; var {a = 1} = x; try {} catch ({e = 1}) {}", 0},
        {"[{a = 1}, b = function () { x; }] = y", 0},
        {"[c = function () { ({a = 1}); }, {b = 1}] = y", 1},
        {"x = (y = {a = 1}) => y", 1},
    };
    // The last rows concern a default in a shorthand, {a = 1}, which is valid only if the literal
    // becomes a pattern, so the complaint has to wait. A function inside the literal keeps its own
    // account: in "[c = function () { ({a = 1}); }, {b = 1}] = y" the outer assignment excuses b
    // but not a, while "[{a = 1}, b = function () { x; }] = y" parses because the function must
    // not settle the outer default early.
    expect_codes(cases, std::size(cases));
}

// Whether yield and await are operators or names depends on the nearest function. "function* g(x =
// yield) {}" fails, but a plain function inside g may use yield as a name again. A generator
// declaration's name belongs to the code around it, so "function* yield() {}" parses, while the
// name of a generator expression is bound inside it and "(function* yield() {})" fails.
TEST(ParseErrors, YieldAndAwaitContexts) {
    static const ErrCase cases[] = {
        {"function* g() { yield; yield 1; yield* a; x = yield; f(yield, yield a); }", 0},
        {"function* g() { yield\n1; }", 0},
        {"function* g(x = yield) {}", 1},
        {"function* g() { function f(x = yield) {} }", 0},
        {"(function* yield() {})", 1},
        {"function* yield() {}", 0},
        {"function* g() { (function yield() {}); }", 0},
        {"function* g() { var o = { yield: 1 }; o.yield; }", 0},
        {"yield = 1", 0},
        {"'use strict'; yield", 2},
        {"yield", 2, 1},
        {"function f() { yield * 2; }", 0},
        {"async function f() { await x; }", 0},
        {"async function f() { await; }", 1},
        {"async function f(x = await 1) {}", 1},
        {"function f() { await; }", 0},
        {"await x", 0, 1},
        {"function f() { await x; }", 1, 1},
        {"(async function await() {})", 1},
        {"async function await() {}", 0},
        {"x = async () => await 1", 0},
        {"x = async function() { await 1; }", 0},
        {"x = async function*() { yield await 1; }", 0},
        {"class A { static { await; } }", 1},
        {"class A { static { arguments; } }", 1},
        {"class A { static { return; } }", 1},
        {"class A { x = arguments; }", 1},
        {"class A { x = () => this; }", 0},
        {"x = async\nfunction f() {}", 0},
        {"async\nfunction f() {}", 0},
    };
    // A line break cuts both words loose: "yield\n1" yields nothing and leaves 1 as its own
    // statement, and "async\nfunction f() {}" is the expression async followed by an ordinary
    // function.
    expect_codes(cases, std::size(cases));
}

// The words get, set, static and async are modifiers only if a member name follows in the right
// way. "get\n*x() {}" is a field called get and then a generator method, whereas "get *x() {}" on
// one line is an error. The special names constructor and prototype count when written out; a
// computed ['prototype'] isn't known while parsing and is accepted.
TEST(ParseErrors, ClassBodies) {
    // A private name may be used before its declaration, so uses are held until the class body
    // ends and are then matched. What an inner class doesn't declare passes to the class around
    // it: this.#x in a nested B finds the #x of A, but fails once no class is left. The extends
    // clause lies outside the body's own scope, so "class A extends B.#x { #x; }" gives 1. A
    // getter and a setter may share a name if both or neither are static.
    static const ErrCase cases[] = {
        {"class A { constructor() {} constructor() {} }", 4},
        {"class A { constructor() {} static constructor() {} }", 0},
        {"class A { static constructor() {} }", 0},
        {"class A { *constructor() {} }", 1},
        {"class A { async constructor() {} }", 1},
        {"class A { get constructor() {} }", 0},
        {"class A { static prototype() {} }", 1},
        {"class A { static prototype = 1 }", 1},
        {"class A { prototype() {} }", 0},
        {"class A { constructor = 1 }", 1},
        {"class A { 'constructor' = 1 }", 1},
        {"class A { static 'prototype' = 1 }", 1},
        {"class A { static 'prototype'() {} }", 1},
        {"class A { 'prototype' = 1; static 'constructor' = 2 }", 1},
        {"class A { 'prototype' = 1 }", 0},
        {"class A { static ['prototype'] = 1; ['constructor'] = 2; static ['prototype']() {} }", 0},
        {"class A { get x(a) {} }", 1},
        {"class A { set x() {} }", 1},
        {"class A { set x(...v) {} }", 1},
        {"class A { set x(v = 1) {} }", 0},
        {"class A { static }", 0},
        {"class A { get; set; }", 0},
        {"class A { async }", 0},
        {"class A { async\n m() {} }", 0},
        {"class A { *x }", 1},
        {"class A { get\n*x() {} }", 0},
        {"class A { get *x() {} }", 1},
        {"class A { static { var x; } } var x;", 0},
        {"class A extends B { m() { super.x; } }", 0},
        {"class A { m() { function f() { super.x; } } }", 0},
        {"class A extends B { constructor() { super(); } }", 0},
        {"class { }", 1},
        {"x = class { }", 0},
        {"class A { m() { with (a) ; } }", 2},
        {"class A { [a] = 1; 'b' = 2; 3 = 4; static c; #d = 5; static #e() {} }", 0},
        // Private names: each class body is its own scope; uses may precede declarations.
        {"class A { #x; m() { return this.#y; } }", 1},
        {"class A { m() { return this.#x; } #x; }", 0},
        {"class A { get #x(){} set #x(v){} }", 0},
        {"class A { static get #x(){} static set #x(v){} }", 0},
        {"class A { get #x(){} static set #x(v){} }", 4},
        {"class A { #x; #x; }", 4},
        {"class A { #x; get #x(){} }", 4},
        {"class A { #constructor; }", 1},
        {"class A { #x; m() { class B { n() { this.#x; } } } }", 0},
        {"class A { m() { class B { #x; } this.#x; } }", 1},
        {"class A { #x; } class B { m() { this.#x; } }", 1},
        {"class A { #x; m() { #x in this; } }", 0},
        {"class A { #x; m() { #x; } }", 1},
        {"class A { #x; m() { #x in #x in this; } }", 1},
        {"class A { #x; m() { 1 + #x in this; } }", 1},
        {"class A extends B { #x; m() { super.#x; } }", 1},
        {"this.#x", 1},
        {"class A { #x; m() { delete this.#x; } }", 1},
        {"class A extends B.#x { #x; }", 1},
        {"class A { #x; m() { class B extends this.#x {} } }", 0},
        {"class A { [this.#x] = 1; #x; }", 0},
    };
    expect_codes(cases, std::size(cases));
}

// Imports bind like let under their local name: "import { a as b } from 'm'; let b;" clashes on b
// and gives 4. A string can't be a local name, so 'x y' needs an as part. Module code is strict
// with no directive, which the with and 017 rows show.
TEST(ParseErrors, Modules) {
    static const ErrCase cases[] = {
        {"import a, * as ns from 'm';", 0, 1},
        {"import a, { b as c, d } from 'm';", 0, 1},
        {"import 'm';", 0, 1},
        {"import {} from 'm';", 0, 1},
        {"import { a as b } from 'm'; let b;", 4, 1},
        {"import a from 'm'; import a from 'n';", 4, 1},
        {"import { a } from 'm'; function a() {}", 4, 1},
        {"import * from 'm';", 1, 1},
        {"import a 'm';", 1, 1},
        {"import { a } from x;", 1, 1},
        {"import { default } from 'm';", 0, 1},
        {"import { 'x y' as z } from 'm';", 0, 1},
        {"import { 'x y' } from 'm';", 1, 1},
        {"import { eval } from 'm';", 2, 1},
        {"export { a as default, b };", 0, 1},
        {"export { x } from 'm';", 0, 1},
        {"export * from 'm';", 0, 1},
        {"export * as ns from 'm';", 0, 1},
        {"export * as ns;", 1, 1},
        {"export default 1 + 2;", 0, 1},
        {"export default function f() {} f();", 0, 1},
        {"export default function () {}", 1, 1},
        {"export default class {}", 1, 1},
        {"export default async function () {}", 0, 1},
        {"export let x = 1, y;", 0, 1},
        {"export function* g() {}", 0, 1},
        {"export async function f() {}", 0, 1},
        {"export class C {}", 0, 1},
        {"export const x;", 1, 1},
        {"export 1;", 1, 1},
        {"export var a; let a;", 4, 1},
        // Exported names are left to the module linker: duplicates parse.
        {"export { a, a }; var a;", 0, 1},
        {"export var a; export { a };", 0, 1},
        {"'use strict'; with (a) ;", 2, 1},
        {"with (a) ;", 2, 1},
        {"x = 017", 2, 1},
        {"let", 2, 1},
    };
    expect_codes(cases, std::size(cases));
}

// The first text has two faults, b where a semicolon is needed and an unclosed string on the next
// line. The answers must describe b, so a later error may not overwrite the code, line or position
// of the first.
TEST(ParseErrors, FirstErrorIsKept) {
    Bed bed;
    EXPECT_EQ(bed.error("a b\n'unterminated"), 1u);
    EXPECT_EQ(parse::parse_error_line(bed.parser), 1u);
    // Positions count from 0: in "a b" the letter a is at 0, the blank at 1 and b at 2. Lines
    // count from 1.
    EXPECT_EQ(parse::parse_error_pos(bed.parser), 2u);
    EXPECT_EQ(bed.error("x\n\n  'unterminated"), 1u);  // a lexical error becomes syntax error 1
    EXPECT_EQ(parse::parse_error_line(bed.parser), 3u);
    EXPECT_EQ(parse::parse_error_pos(bed.parser), 5u);
    EXPECT_EQ(bed.error("x = 1;"), 0u);  // the next parse starts clean
}

// The nesting bounds: deep source is syntax error 1, never a native stack overflow.
TEST(ParseErrors, NestingLimits) {
    Bed bed;
    // Builds n copies of open, one mid and n copies of close: nest("{", "", "}", 2) gives "{{}}".
    // Prefix operators pass an empty close and so nest to the right without brackets.
    auto nest = [](const std::string& open, const std::string& mid, const std::string& close, int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += open;
        s += mid;
        for (int i = 0; i < n; i++) s += close;
        return s;
    };
    // The two calls pin the statement bound from both sides: 500 blocks inside one another parse
    // and 501 don't. Changing the parser's limit means changing both numbers.
    EXPECT_EQ(bed.error(nest("{", "", "}", 500)), 0u);
    EXPECT_EQ(bed.error(nest("{", "", "}", 501)), 1u);
    // Far beyond each bound, so a recursive path in the parser that forgets to count its depth
    // would exhaust the native stack here instead of returning an error. Each row below drives a
    // different construct into itself.
    const int deep = 100000;
    struct Deep {
        const char *open, *mid, *close;
    } cases[] = {
        {"(", "a", ")"},
        {"[", "", "]"},
        {"x = {a:", "1", "}"},
        {"!", "a", ""},
        {"-", "a", ""},
        {"++", "a", ""},
        {"a = ", "1", ""},
        {"a => ", "1", ""},
        {"a ? b : ", "c", ""},
        {"a ** ", "b", ""},
        {"new ", "a", ""},
        {"`${", "a", "}`"},
        {"a[", "0", "]"},
        {"f(", "", ")"},
        {"function f() {", "", "}"},
        {"(function () {", "", "})"},
        {"x = function () { return ", "1", "}"},
        {"class A extends ", "B", " {}"},
        {"x = {[", "a", "]: 1}"},
        {"typeof ", "a", ""},
        {"await ", "a", ""},
        {"yield ", "a", ""},
        {"async () => ", "a", ""},
        {"({a: [", "b", "]})"},
    };
    for (const Deep& c : cases) {
        std::string src = nest(c.open, c.mid, c.close, deep);
        EXPECT_EQ(bed.error(src, 0), 1u) << c.open;
        EXPECT_NE(bed.error(src, 1), 0u) << c.open;  // yield is reserved in modules (2)
    }
    // A generous depth for real code is accepted.
    EXPECT_EQ(bed.error(nest("(", "a", ")", 749)), 0u);
    // The expression bound is met from both sides as well: 749 nested parentheses, arrays or calls
    // are accepted and one more is refused. Having the same number for different brackets shows
    // that they are charged alike.
    EXPECT_EQ(bed.error(nest("(", "a", ")", 750)), 1u);
    EXPECT_EQ(bed.error(nest("[", "1", "]", 749)), 0u);
    EXPECT_EQ(bed.error(nest("[", "1", "]", 750)), 1u);
    EXPECT_EQ(bed.error(nest("f(", "a", ")", 749)), 0u);
    EXPECT_EQ(bed.error(nest("f(", "a", ")", 750)), 1u);
    EXPECT_EQ(bed.error(nest("a.b(", "c", ")", 749)), 0u);
    EXPECT_EQ(bed.error(nest("a.b(", "c", ")", 750)), 1u);
    // 1498 is twice 749, so a prefix operator costs half of what a bracket or a call costs against
    // the expression bound. The refused count is 1499, one step further.
    EXPECT_EQ(bed.error(nest("!", "a", "", 1498)), 0u);
    EXPECT_EQ(bed.error(nest("!", "a", "", 1499)), 1u);
    EXPECT_EQ(bed.error(nest("[", "", "]", 700)), 0u);
    EXPECT_EQ(bed.error(nest("a => ", "1", "", 700)), 0u);
    EXPECT_EQ(bed.error(nest("`${", "a", "}`", 700)), 0u);
    // The 499 blocks and the assignment inside them make 500 nested statements, the same total as
    // the deepest run of blocks accepted above. The three parentheses count toward the separate
    // expression depth and don't push it over.
    EXPECT_EQ(bed.error(nest("{", "x = (((a)))", "}", 499)), 0u);
    // Nested patterns turned into targets after the fact stay within the same bound.
    EXPECT_EQ(bed.error(nest("[", "a", "]", 700) + " = b"), 0u);
    // The same nesting goes through the other conversion, from a parenthesised expression to arrow
    // parameters, once => has been seen.
    EXPECT_EQ(bed.error("(" + nest("[", "a", "]", 700) + ") => 1"), 0u);
}

// A computed key is an expression: a bare private name there is an error, and declares nothing.
// It used to be taken for a private declaration without a name, whose per-name table would have
// reached the no-name mark's index (16 GiB).
TEST(ParseErrors, ABarePrivateNameAsAComputedClassKeyDeclaresNothing) {
    Bed bed;
    // The rows cover a field, a method, a static field whose class does declare #x, and a text
    // that stops inside the key, so that the end of input is reached while the key is still open.
    for (const char* src : {"class A { [#x]; }", "class A { [#x]() {} }", "class A { static [#x] = 1; #x; }", "class A{[#x"}) {
        EXPECT_EQ(bed.error(src), 1u) << src;
        // The limit is 1,048,576 entries, far more than the handful of names in these texts could
        // need, and still far below what an index equal to the no-name mark would force.
        EXPECT_LT(bed.parser.priv_last.len, uint64_t(1) << 20) << src;
    }
    // Used with in, the private name is part of a complete expression, and the class declares it,
    // so the same place in a computed key is valid.
    EXPECT_EQ(bed.error("class A { #x; [#x in this] = 1; }"), 0u);
}

// Declaration and private-name lookups go by name, not by scanning: many thousands of names in
// one scope or class body parse at once (a quadratic scan would take minutes here).
TEST(ParseErrors, ManyNamesInOneScope) {
    // The texts hold 40,000 var and 40,000 let names in one scope and 20,000 private names with
    // one use each. Building them with += keeps the test's own cost linear, so its running time
    // reflects the parser.
    Bed bed;
    std::string src, cls = "class A {", uses;
    for (int i = 0; i < 40000; i++) src += "var v" + std::to_string(i) + "; let l" + std::to_string(i) + ";\n";
    for (int i = 0; i < 20000; i++) {
        cls += "#p" + std::to_string(i) + ";";
        uses += "this.#p" + std::to_string(i) + ";";
    }
    cls += "m() {" + uses + "} }";
    EXPECT_EQ(bed.error(src + cls), 0u);
    // The added var repeats the last let of the text, so the clash is found only if the lookup
    // still works after 80,000 declarations.
    EXPECT_EQ(bed.error(src + "var l39999;"), 4u);
    // #p7 is declared in A and used in B after A has closed, so the per-name record must be undone
    // when a class body ends. The same class was parsed just before; leftovers from that run would
    // show up as a redeclaration, 4, instead of the unknown name, 1.
    EXPECT_EQ(bed.error(cls + "class B { m() { this.#p7; } }"), 1u);
    std::string params = "function f(";
    for (int i = 0; i < 30000; i++) params += "p" + std::to_string(i) + ",";
    EXPECT_EQ(bed.error(params + "[q]) {}"), 0u);
    // The repeated name sits inside an array pattern after 30,000 plain parameters, so names bound
    // by a pattern must be compared with those declared directly.
    EXPECT_EQ(bed.error(params + "[p29999]) {}"), 4u);
}

// --- Tree shapes -------------------------------------------------------------------------------

TEST(ParseTree, ProgramAndStatements) {
    Bed bed;
    uint32_t prog = bed.run("var a = 1, b;\nlet c;\nconst [d] = e;\n");
    // ASSERT stops the test here, since walking the tree of a failed parse would only add
    // misleading failures after the real one.
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.kind(prog), ast::PROGRAM);
    EXPECT_EQ(bed.b(prog), 3u);
    EXPECT_EQ(bed.d(prog), 0u);
    uint32_t v = bed.stmt(prog, 0);
    EXPECT_EQ(bed.kind(v), ast::VARIABLE_DECLARATION);
    // The declaration's first field tells the keyword: 0 for var here, 1 for let and 2 for const
    // in the two statements that follow. The list of declarators starts at b and its length is c.
    EXPECT_EQ(bed.a(v), 0u);
    EXPECT_EQ(bed.c(v), 2u);
    uint32_t d0 = bed.item(bed.b(v), 0);
    EXPECT_EQ(bed.kind(d0), ast::VARIABLE_DECLARATOR);
    EXPECT_EQ(bed.kind(bed.a(d0)), ast::IDENTIFIER);
    EXPECT_EQ(bed.kind(bed.b(d0)), ast::NUMBER_LITERAL);
    // b has no initialiser, and 0 in a field that otherwise holds a node index means that there is
    // no node.
    EXPECT_EQ(bed.b(bed.item(bed.b(v), 1)), 0u);
    EXPECT_EQ(bed.a(bed.stmt(prog, 1)), 1u);
    EXPECT_EQ(bed.line(bed.stmt(prog, 1)), 2u);
    uint32_t k = bed.stmt(prog, 2);
    EXPECT_EQ(bed.a(k), 2u);
    EXPECT_EQ(bed.kind(bed.a(bed.item(bed.b(k), 0))), ast::ARRAY_PATTERN);

    prog = bed.run("'use strict'; for (let i = 0; i < n; i++) { continue; } for (x of y) ; for (k in o) ;");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.d(prog), ast::PROGRAM_STRICT);
    uint32_t dir = bed.stmt(prog, 0);
    EXPECT_EQ(bed.kind(dir), ast::EXPRESSION_STATEMENT);
    // The 1 marks the statement as a directive. The string stays in the tree as an ordinary
    // expression statement, so the statements after it start at index 1.
    EXPECT_EQ(bed.b(dir), 1u);
    uint32_t f = bed.stmt(prog, 1);
    EXPECT_EQ(bed.kind(f), ast::FOR);
    EXPECT_EQ(bed.kind(bed.a(f)), ast::VARIABLE_DECLARATION);
    EXPECT_EQ(bed.a(bed.a(f)), 1u);
    EXPECT_EQ(bed.kind(bed.b(f)), ast::BINARY);
    EXPECT_EQ(bed.kind(bed.c(f)), ast::UPDATE);
    EXPECT_EQ(bed.kind(bed.d(f)), ast::BLOCK);
    EXPECT_EQ(bed.kind(bed.stmt(prog, 2)), ast::FOR_OF);
    // Without var, let or const the loop target is the bare expression or pattern and not a
    // declaration, so code that reads the head has to look at the kind of this field.
    EXPECT_EQ(bed.kind(bed.a(bed.stmt(prog, 2))), ast::IDENTIFIER);
    EXPECT_EQ(bed.kind(bed.stmt(prog, 3)), ast::FOR_IN);

    prog = bed.run("a: while (1) { break a; } try { } catch ({e}) { } finally { } switch (x) { case 1: f(); default: }");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    uint32_t lab = bed.stmt(prog, 0);
    EXPECT_EQ(bed.kind(lab), ast::LABELED);
    EXPECT_EQ(bed.a(lab), bed.id("a"));
    // From the inside out: b of the label is the while, b of the while is its block, a of the
    // block is the start of its list, and entry 0 of that list is the break.
    uint32_t brk = bed.item(bed.a(bed.b(bed.b(lab))), 0);
    EXPECT_EQ(bed.kind(brk), ast::BREAK);
    // The label is stored as the name's id plus 1, which keeps 0 free for a break without a label.
    // Subtract 1 before comparing it with a name; the Labeled node above stores the id as it is.
    EXPECT_EQ(bed.a(brk), bed.id("a") + 1);
    uint32_t t = bed.stmt(prog, 1);
    EXPECT_EQ(bed.kind(t), ast::TRY);
    EXPECT_EQ(bed.kind(bed.b(t)), ast::CATCH);
    EXPECT_EQ(bed.kind(bed.a(bed.b(t))), ast::OBJECT_PATTERN);
    EXPECT_EQ(bed.kind(bed.c(t)), ast::BLOCK);
    uint32_t sw = bed.stmt(prog, 2);
    EXPECT_EQ(bed.c(sw), 2u);
    uint32_t c1 = bed.item(bed.b(sw), 1);
    EXPECT_EQ(bed.kind(c1), ast::SWITCH_CASE);
    // The default clause has no test, which is stored as 0. It is a case node like the others and
    // keeps its place in the list, here the second.
    EXPECT_EQ(bed.a(c1), 0u);
    EXPECT_EQ(bed.c(bed.item(bed.b(sw), 0)), 1u);

    prog = bed.run("while (1) break");
    EXPECT_EQ(bed.a(bed.b(bed.stmt(prog, 0))), 0u);  // a break without label stores 0
}

TEST(ParseTree, DirectivePrologue) {
    Bed bed;
    // No semicolon is inserted before the +: one expression statement, no directive.
    uint32_t prog = bed.run("'use strict'\n+ 1");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.b(prog), 1u);
    EXPECT_EQ(bed.b(bed.stmt(prog, 0)), 0u);
    EXPECT_EQ(bed.kind(bed.a(bed.stmt(prog, 0))), ast::BINARY);
    EXPECT_EQ(bed.d(prog), 0u);
    prog = bed.run("'use strict'\n++a");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    // ++ can't continue an expression after a line break, so two statements result and the string
    // is a directive. With + in the same place, as above, the break changes nothing and one binary
    // expression takes in both lines.
    EXPECT_EQ(bed.b(prog), 2u);
    EXPECT_EQ(bed.b(bed.stmt(prog, 0)), 1u);
    EXPECT_EQ(bed.kind(bed.a(bed.stmt(prog, 1))), ast::UPDATE);
    EXPECT_NE(bed.d(prog), 0u);
    prog = bed.run("'x'[0] = 'y'; 'use strict';");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    uint32_t first = bed.stmt(prog, 0);
    EXPECT_EQ(bed.b(first), 0u);
    ASSERT_EQ(bed.kind(bed.a(first)), ast::ASSIGNMENT);
    EXPECT_EQ(bed.kind(bed.b(bed.a(first))), ast::MEMBER);
    // The first statement began with a string but went on as an assignment, which ended the
    // prologue. The 'use strict' after it is therefore an ordinary string statement without the
    // directive mark, and the program stays sloppy.
    EXPECT_EQ(bed.b(bed.stmt(prog, 1)), 0u);
    EXPECT_EQ(bed.d(prog), 0u);
    // The with statement can be parsed only in sloppy code, so the missing error already shows
    // that 'use strict' came too late here.
    prog = bed.run("'a'.length; 'use strict'; with (x) ;");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    uint32_t s0 = bed.stmt(prog, 0);
    EXPECT_EQ(bed.b(s0), 0u);
    EXPECT_EQ(bed.kind(bed.a(s0)), ast::MEMBER);
    EXPECT_EQ(bed.d(prog), 0u);
}

TEST(ParseTree, Operators) {
    Bed bed;
    uint32_t e = bed.expr("a = b = c");
    EXPECT_EQ(bed.kind(e), ast::ASSIGNMENT);
    EXPECT_EQ(bed.kind(bed.c(e)), ast::ASSIGNMENT);
    e = bed.expr("a + b * c");
    EXPECT_EQ(bed.a(e), uint32_t(lex::P_PLUS));
    EXPECT_EQ(bed.a(bed.c(e)), uint32_t(lex::P_STAR));
    // Equal levels group to the left: the left operand of the outer minus is a - b. The power
    // operator below groups the other way, so there the right operand is the nested one.
    e = bed.expr("a - b - c");
    EXPECT_EQ(bed.kind(bed.b(e)), ast::BINARY);
    EXPECT_EQ(bed.kind(bed.c(e)), ast::IDENTIFIER);
    e = bed.expr("a ** b ** c");
    EXPECT_EQ(bed.kind(bed.b(e)), ast::IDENTIFIER);
    EXPECT_EQ(bed.kind(bed.c(e)), ast::BINARY);
    e = bed.expr("a ?? b ?? c");
    EXPECT_EQ(bed.kind(e), ast::LOGICAL);
    EXPECT_EQ(bed.a(e), uint32_t(lex::P_NULLISH));
    EXPECT_EQ(bed.kind(bed.b(e)), ast::LOGICAL);
    // in and instanceof share a level and group to the left, so the outer operator is the later
    // one in the text. Both are words to the lexer, which is why their codes come from the tree's
    // own constants and not from the punctuators.
    e = bed.expr("a in b instanceof c");
    EXPECT_EQ(bed.a(e), ast::OP_INSTANCEOF);
    EXPECT_EQ(bed.a(bed.b(e)), ast::OP_IN);
    e = bed.expr("-1");
    EXPECT_EQ(bed.kind(e), ast::UNARY);
    EXPECT_EQ(bed.a(e), ast::UNARY_MINUS);
    EXPECT_EQ(bed.kind(bed.b(e)), ast::NUMBER_LITERAL);
    // The minus stays a separate node and the literal holds 1. As an IEEE 754 double that is sign
    // 0, exponent field 0x3FF for two to the power of 0 and an empty fraction, hence
    // 0x3FF0000000000000. Comparing the bits avoids any rounding question.
    EXPECT_EQ(ast::ast_num_at(bed.store, bed.a(bed.b(e))), 0x3FF0000000000000ull);
    e = bed.expr("x\n++y");
    EXPECT_EQ(bed.kind(e), ast::IDENTIFIER);
    e = bed.expr("a.b++");
    EXPECT_EQ(bed.kind(e), ast::UPDATE);
    // 0 marks the postfix form; a prefix update stores a non-zero value here.
    EXPECT_EQ(bed.c(e), 0u);
    e = bed.expr("a ? b : c, d");
    EXPECT_EQ(bed.kind(e), ast::SEQUENCE);
    EXPECT_EQ(bed.kind(bed.item(bed.a(e), 0)), ast::CONDITIONAL);
    e = bed.expr("a += 1");
    EXPECT_EQ(bed.a(e), uint32_t(lex::P_PLUS_ASSIGN));
    e = bed.expr("a /= 1");
    EXPECT_EQ(bed.a(e), uint32_t(lex::P_SLASH_ASSIGN));
    e = bed.expr("(a, b)");
    EXPECT_EQ(bed.kind(e), ast::SEQUENCE);
    EXPECT_EQ(bed.h(e), 1u);
    e = bed.expr("(a)");
    EXPECT_EQ(bed.kind(e), ast::IDENTIFIER);
    EXPECT_EQ(bed.h(e), 1u);
    e = bed.expr("(function () {})");
    EXPECT_EQ(bed.kind(e), ast::FUNCTION);
    // A function doesn't carry the parenthesis mark: the same field has another use on Function
    // nodes, as the arrow tests show, and a 1 written there would be misread.
    EXPECT_EQ(bed.h(e), 0u);
}

TEST(ParseTree, RegexpOrDivision) {
    Bed bed;
    uint32_t e = bed.expr("a / b / c");
    EXPECT_EQ(bed.kind(e), ast::BINARY);
    EXPECT_EQ(bed.a(e), uint32_t(lex::P_SLASH));
    e = bed.expr("x = /a/g");
    EXPECT_EQ(bed.kind(bed.c(e)), ast::REGEXP_LITERAL);
    EXPECT_EQ(bed.b(bed.c(e)), 1u);
    // The pattern a and the flags g are each one character long. In the next case the pattern is
    // =x, two characters, so a text that begins like the operator /= must be scanned again as a
    // regular expression.
    EXPECT_EQ(bed.d(bed.c(e)), 1u);
    e = bed.expr("/=x/.y");
    EXPECT_EQ(bed.kind(bed.a(e)), ast::REGEXP_LITERAL);
    EXPECT_EQ(bed.b(bed.a(e)), 2u);
    // The first three slashes follow an operand and divide; the fourth follows an operator, where
    // an operand has to start, and so opens a regular expression.
    e = bed.expr("a[0] / 2 / f(x) / /re/");
    EXPECT_EQ(bed.kind(bed.c(e)), ast::REGEXP_LITERAL);
    uint32_t prog = bed.run("x = a\n/b/g");  // no semicolon: a division
    EXPECT_EQ(bed.b(prog), 1u);
    // Nothing continues an arrow function: after a block body a line break ends the statement,
    // while an expression body takes in what follows.
    prog = bed.run("f = () => {}\n(g)()");
    EXPECT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.b(prog), 2u);
    // The expression body goes on across the break and becomes x(g)(), which leaves one statement
    // instead of two.
    prog = bed.run("f = () => x\n(g)()");
    EXPECT_EQ(bed.b(prog), 1u);
}

TEST(ParseTree, ArrowsAndParentheses) {
    Bed bed;
    uint32_t e = bed.expr("x => x * 2");
    EXPECT_EQ(bed.kind(e), ast::FUNCTION);
    EXPECT_EQ(bed.e(e) & ast::FN_ARROW, ast::FN_ARROW);
    EXPECT_EQ(bed.c(e), 1u);
    EXPECT_EQ(bed.h(e), 0u);
    // An expression body is stored as if it had been written { return x * 2; }: a block with one
    // Return. Later stages then see one form of function body.
    uint32_t body = bed.d(e);
    EXPECT_EQ(bed.kind(body), ast::BLOCK);
    EXPECT_EQ(bed.b(body), 1u);
    uint32_t ret = bed.item(bed.a(body), 0);
    EXPECT_EQ(bed.kind(ret), ast::RETURN);
    EXPECT_EQ(bed.kind(bed.a(ret)), ast::BINARY);
    EXPECT_EQ(body, ast::ast_count(bed.store) - 2);  // the body Block is the arrow's last node

    e = bed.expr("(a, b) => { return a; }");
    EXPECT_EQ(bed.c(e), 2u);
    // The field holds a node index plus 1, so that 0 can mean none. The names were parsed as
    // expressions before => was seen, and their nodes therefore lie before the function's own,
    // which the two checks below confirm. With patterns, defaults or a rest parameter it stays 0.
    EXPECT_NE(bed.h(e), 0u);
    EXPECT_EQ(bed.kind(bed.h(e) - 1), ast::IDENTIFIER);
    EXPECT_LT(bed.h(e) - 1, e);
    EXPECT_EQ(bed.e(e) & ast::FN_NOT_SIMPLE, 0u);

    e = bed.expr("([a], b = 1, ...c) => a");
    EXPECT_EQ(bed.c(e), 3u);
    EXPECT_EQ(bed.e(e) & ast::FN_NOT_SIMPLE, ast::FN_NOT_SIMPLE);
    EXPECT_EQ(bed.h(e), 0u);
    EXPECT_EQ(bed.kind(bed.item(bed.b(e), 0)), ast::ARRAY_PATTERN);
    EXPECT_EQ(bed.kind(bed.item(bed.b(e), 1)), ast::ASSIGNMENT_PATTERN);
    EXPECT_EQ(bed.kind(bed.item(bed.b(e), 2)), ast::REST);

    e = bed.expr("() => {}");
    EXPECT_EQ(bed.c(e), 0u);
    e = bed.expr("async x => x");
    EXPECT_EQ(bed.e(e) & (ast::FN_ASYNC | ast::FN_ARROW), ast::FN_ASYNC | ast::FN_ARROW);
    e = bed.expr("async (a, ...b) => a");
    EXPECT_EQ(bed.kind(e), ast::FUNCTION);
    EXPECT_EQ(bed.kind(bed.item(bed.b(e), 1)), ast::REST);
    // Until => appears, async (a, b) is a call of a function named async, and without an arrow it
    // stays one. The same opening with an arrow gives a Function, so the decision can't be made at
    // the word async.
    e = bed.expr("async (a, b)");
    EXPECT_EQ(bed.kind(e), ast::CALL);
    e = bed.expr("async (a, b) => a");
    EXPECT_NE(bed.h(e), 0u);
    e = bed.expr("(a) + (b)");
    EXPECT_EQ(bed.kind(e), ast::BINARY);
    // After the ? the text (a) : could be the start of something longer, but no arrow follows the
    // parenthesis, so it stays the middle operand and the arrow belongs to the third.
    e = bed.expr("x ? (a) : b => c");
    EXPECT_EQ(bed.kind(bed.c(e)), ast::FUNCTION);
    e = bed.expr("a => b => c");
    EXPECT_EQ(bed.kind(bed.a(bed.item(bed.a(bed.d(e)), 0))), ast::FUNCTION);
    // The arrow body accepts in even inside a for head.
    EXPECT_EQ(bed.error("for (x = (a) => b in c;;) ;"), 0u);
    // A for head bars in at its top level, since it would start a for-in loop. Between ? and : no
    // such confusion is possible, so in is allowed again there.
    EXPECT_EQ(bed.error("for (x = a ? b in c : d;;) ;"), 0u);
    EXPECT_EQ(bed.error("for (x = a in b;;) ;"), 3u);  // for-in whose target is an assignment
}

TEST(ParseTree, LetAsIdentifier) {
    Bed bed;
    uint32_t prog = bed.run("let = 1; let\n= 2; let.x; let[a] = 1;");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.kind(bed.stmt(prog, 0)), ast::EXPRESSION_STATEMENT);
    EXPECT_EQ(bed.kind(bed.stmt(prog, 2)), ast::EXPRESSION_STATEMENT);
    EXPECT_EQ(bed.kind(bed.stmt(prog, 3)), ast::VARIABLE_DECLARATION);  // let [ starts a declaration
    // Here a declaration is permitted, so the line break after let doesn't matter and x = 1 is its
    // declarator. Under an if, where only a statement may stand, the same text falls apart into
    // two.
    prog = bed.run("let\nx = 1");
    EXPECT_EQ(bed.kind(bed.stmt(prog, 0)), ast::VARIABLE_DECLARATION);
    EXPECT_EQ(bed.error("'use strict'; let = 1;"), 2u);
    EXPECT_EQ(bed.error("var let = 1;"), 0u);
    EXPECT_EQ(bed.error("const let = 1;"), 1u);
    EXPECT_EQ(bed.error("let [let] = [];"), 1u);
    // let [ opens a declaration whatever comes next, so 0 is then looked at as a binding target
    // and refused, although let[0] would make sense as an element access.
    EXPECT_EQ(bed.error("let[0] = 1;"), 3u);
}

// The parser reads its current token in the lexer; a look-ahead past it (let, async, an arrow)
// scans further tokens, texts and all, and must leave the current token as it was.
TEST(ParseTree, LookAheadLeavesTheCurrentToken) {
    Bed bed;
    struct Case {
        const char* src;
        uint32_t first_kind;  // expression of statement 0 (0: statement 0 is no expression)
        uint32_t last_kind;   // expression of statement 1 (0: one statement only)
    };
    const Case cases[] = {
        {"x = async\n'ab'", ast::ASSIGNMENT, ast::STRING_LITERAL},
        {"let\n'ab'", ast::IDENTIFIER, ast::STRING_LITERAL},
        {"async\n'ab'", ast::IDENTIFIER, ast::STRING_LITERAL},
        {"async\n`ab`", ast::TAGGED_TEMPLATE, 0},
        {"x = async\n/ab/g", ast::ASSIGNMENT, 0},
        {"async (a) => 'ab'", ast::FUNCTION, 0},
        {"x = async\n=> 'ab'", 0, 0},
    };
    for (const Case& k : cases) {
        uint32_t prog = bed.run(k.src);
        // A row with both kinds 0 is expected to fail with syntax error 1, since "async\n=> 'ab'"
        // breaks the line before the arrow. For all other rows the parse must succeed, and the
        // loop skips the tree checks for the failing one.
        ASSERT_EQ(parse::parse_error_code(bed.parser), k.first_kind == 0 && k.last_kind == 0 ? 1u : 0u) << k.src;
        if (k.first_kind == 0) continue;
        uint32_t s0 = bed.stmt(prog, 0);
        EXPECT_EQ(bed.kind(bed.a(s0)), k.first_kind) << k.src;
        EXPECT_EQ(bed.line(bed.a(s0)), 1u) << k.src;
        EXPECT_EQ(bed.b(prog), k.last_kind == 0 ? 1u : 2u) << k.src;
        if (k.last_kind == 0) continue;
        uint32_t e = bed.a(bed.stmt(prog, 1));
        EXPECT_EQ(bed.kind(e), k.last_kind) << k.src;
        EXPECT_EQ(bed.line(e), 2u) << k.src;
        // The look-ahead may already have scanned this string once before the parser reaches it.
        // Comparing the text and its length of 2 shows that scanning it again neither repeats nor
        // loses characters.
        EXPECT_TRUE(ast::ast_str_equal_ascii(bed.store, bed.a(e), bed.b(e), reinterpret_cast<const uint8_t*>("ab"), 2))
            << k.src;
    }
    // The assignment's value is the identifier async, not the token looked at after it.
    uint32_t e = bed.expr("x = async\n/ab/g");
    // A slash after an identifier divides, also on the next line, so the text reads as async / ab
    // / g and the assignment's value is a Binary.
    EXPECT_EQ(bed.kind(bed.c(e)), ast::BINARY);
    e = bed.expr("x = async\n'ab'");
    EXPECT_EQ(bed.kind(bed.c(e)), ast::IDENTIFIER);
    EXPECT_EQ(bed.a(bed.c(e)), bed.id("async"));
}

TEST(ParseTree, MembersCallsAndChains) {
    Bed bed;
    uint32_t e = bed.expr("new a.b(1)(2)");
    EXPECT_EQ(bed.kind(e), ast::CALL);
    // The new takes the first argument list, and (2) calls what it created. That makes the Call
    // the outer node and the New its callee, with one argument of its own.
    uint32_t n = bed.a(e);
    EXPECT_EQ(bed.kind(n), ast::NEW);
    EXPECT_EQ(bed.c(n), 1u);
    EXPECT_EQ(bed.kind(bed.a(n)), ast::MEMBER);
    e = bed.expr("new a");
    EXPECT_EQ(bed.b(e) | bed.c(e), 0u);
    e = bed.expr("new new a()()");
    EXPECT_EQ(bed.kind(bed.a(e)), ast::NEW);
    e = bed.expr("a?.b.c");
    // The whole chain sits in one wrapper, which marks how far a short circuit reaches: if a is
    // null or undefined, .c is skipped too. Only the link written with ?. carries the optional
    // flag, so the outer member has 0 and the inner one the mark.
    EXPECT_EQ(bed.kind(e), ast::OPTIONAL_CHAIN);
    uint32_t outer = bed.a(e);
    EXPECT_EQ(bed.kind(outer), ast::MEMBER);
    EXPECT_EQ(bed.c(outer), 0u);
    EXPECT_EQ(bed.c(bed.a(outer)), ast::ACCESS_OPTIONAL);
    e = bed.expr("a?.[0]?.(1)");
    EXPECT_EQ(bed.kind(e), ast::OPTIONAL_CHAIN);
    EXPECT_EQ(bed.d(bed.a(e)), ast::CALL_OPTIONAL);
    EXPECT_EQ(bed.c(bed.a(bed.a(e))), ast::ACCESS_COMPUTED | ast::ACCESS_OPTIONAL);
    e = bed.expr("a?.b\n.c");
    EXPECT_EQ(bed.kind(e), ast::OPTIONAL_CHAIN);
    // ?. followed by a digit is no optional chain, so the text is a conditional whose middle
    // operand is the number .5.
    e = bed.expr("x ?.5 : 1");
    EXPECT_EQ(bed.kind(e), ast::CONDITIONAL);
    e = bed.expr("f(a, ...b,)");
    EXPECT_EQ(bed.c(e), 2u);
    EXPECT_EQ(bed.kind(bed.item(bed.b(e), 1)), ast::SPREAD);
    // The evaluator takes a list without CALL_SPREAD as plain operands: the mark must be there
    // for every spread, on calls, optional calls and new, and absent otherwise.
    EXPECT_EQ(bed.d(e), ast::CALL_SPREAD);
    EXPECT_EQ(bed.d(bed.expr("f(a, b)")), 0u);
    // Both facts live in one field as separate bits, so an optional call with a spread must show
    // the two together, and neither may overwrite the other.
    EXPECT_EQ(bed.d(bed.a(bed.expr("a?.(...b)"))), ast::CALL_OPTIONAL | ast::CALL_SPREAD);
    EXPECT_EQ(bed.d(bed.expr("new F(...b, c)")), ast::CALL_SPREAD);
    EXPECT_EQ(bed.d(bed.expr("new F(b)")), 0u);
    EXPECT_EQ(bed.kind(bed.expr("async (a, ...b) => a")), ast::FUNCTION);
    e = bed.expr("tag`a${b}c`");
    EXPECT_EQ(bed.kind(e), ast::TAGGED_TEMPLATE);
    e = bed.expr("import.meta.url");
    EXPECT_EQ(bed.kind(bed.a(e)), ast::IMPORT_META);
    e = bed.expr("import('m', o)");
    EXPECT_EQ(bed.kind(e), ast::IMPORT_CALL);
    EXPECT_NE(bed.b(e), 0u);
    uint32_t prog = bed.run("function f() { return new.target; }");
    uint32_t ret = bed.item(bed.a(bed.d(bed.stmt(prog, 0))), 0);
    EXPECT_EQ(bed.kind(bed.a(ret)), ast::NEW_TARGET);
}

// Single-token operands that a comma or a closing bracket ends take a short way to their node:
// the same kinds and fields as through every precedence level, the same name checks, and a
// token that could start more (yield, an operator after a blank, a newline) takes the long way.
TEST(ParseTree, LeafOperandsKeepTheirNodesAndChecks) {
    Bed bed;
    // The tabs around x check that blanks other than a space still let an operand end at the
    // closing bracket, and the accented letter puts a character beyond ASCII into a short operand.
    uint32_t e = bed.expr("f(a, 1, 'é', this, null, true, async,\tx\t)");
    ASSERT_EQ(bed.kind(e), ast::CALL);
    ASSERT_EQ(bed.c(e), 8u);
    const uint32_t kinds[] = {ast::IDENTIFIER, ast::NUMBER_LITERAL, ast::STRING_LITERAL, ast::THIS_EXPRESSION,
                              ast::NULL_LITERAL, ast::BOOLEAN_LITERAL, ast::IDENTIFIER, ast::IDENTIFIER};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(bed.kind(bed.item(bed.b(e), i)), kinds[i]) << i;
    EXPECT_EQ(bed.a(bed.item(bed.b(e), 0)), bed.id("a"));
    EXPECT_EQ(bed.a(bed.item(bed.b(e), 5)), 1u);
    EXPECT_EQ(bed.a(bed.item(bed.b(e), 6)), bed.id("async"));
    e = bed.expr("[a + b, c\n, d = 1]");
    EXPECT_EQ(bed.kind(bed.item(bed.a(e), 0)), ast::BINARY);
    EXPECT_EQ(bed.kind(bed.item(bed.a(e), 1)), ast::IDENTIFIER);
    EXPECT_EQ(bed.kind(bed.item(bed.a(e), 2)), ast::ASSIGNMENT);
    // The short way has to repeat the name and literal checks: reserved words and octal forms in
    // strict code, arguments in a field initialiser, and await in an async function. yield and let
    // as plain names must still pass in a sloppy script.
    const ErrCase cases[] = {
        {"'use strict'; f(implements, 1)", 2},
        {"'use strict'; f(1, 07)", 2},
        {"'use strict'; f('\\07')", 2},
        {"class C { x = f(arguments); }", 1},
        {"function* g() { f(yield, 1); }", 0},
        {"f(yield, 1)", 0},
        {"'use strict'; f(yield)", 2},
        {"async function h() { f(await, 1); }", 1},
        {"f(let, 1)", 0},
    };
    expect_codes(cases, sizeof cases / sizeof cases[0]);
    uint32_t prog = bed.run("function* g() { f(yield, 1); }");
    uint32_t call = bed.a(bed.item(bed.a(bed.d(bed.stmt(prog, 0))), 0));
    // Inside a generator the same argument is an operator without operand, not a name, so the node
    // must be a Yield even though a comma follows at once.
    EXPECT_EQ(bed.kind(bed.item(bed.b(call), 0)), ast::YIELD);
}

// The tree's shape for operators and tails: operands that no operator, ? or tail follows leave
// their level early, and every such exit must give the same tree as the full climb.
std::string shape(Bed& bed, uint32_t n) {
    // The table is indexed by the lexer's punctuator codes, with empty strings holding the places
    // of codes that are no operators here. Reordering those codes means reordering this table.
    // Slash, in and instanceof are tested after the range check and so must have codes past its
    // end. An unknown code prints as op and its number, which makes the comparison fail visibly.
    auto op = [](uint32_t code) -> std::string {
        const char* texts[] = {"", "", "", "", "", "", "", "", "", "", "", "<", ">", "<=", ">=", "==", "!=", "===", "!==",
                               "+", "-", "*", "%", "**", "++", "--", "<<", ">>", ">>>", "&", "|", "^", "!", "~", "&&", "||",
                               "??"};
        if (code < sizeof texts / sizeof texts[0]) return texts[code];
        if (code == lex::P_SLASH) return "/";
        if (code == ast::OP_IN) return "in";
        if (code == ast::OP_INSTANCEOF) return "instanceof";
        return "op" + std::to_string(code);
    };
    // The text shows grouping and leaves details out. Names all print as i, a member shows its
    // object but not its key, a call shows its callee and the number of arguments, and an
    // assignment doesn't name its operator. So "f(a, b.c, d + e, 1)" gives "(call i 4)", and the
    // arguments need other tests.
    switch (bed.kind(n)) {
    case ast::IDENTIFIER: return "i";
    case ast::NUMBER_LITERAL: return "n";
    case ast::BINARY:
    case ast::LOGICAL: return "(" + op(bed.a(n)) + " " + shape(bed, bed.b(n)) + " " + shape(bed, bed.c(n)) + ")";
    case ast::CONDITIONAL:
        return "(? " + shape(bed, bed.a(n)) + " " + shape(bed, bed.b(n)) + " " + shape(bed, bed.c(n)) + ")";
    case ast::UNARY: return "(u" + std::to_string(bed.a(n)) + " " + shape(bed, bed.b(n)) + ")";
    case ast::UPDATE: return std::string(bed.c(n) ? "(pre" : "(post") + op(bed.a(n)) + " " + shape(bed, bed.b(n)) + ")";
    case ast::MEMBER: return "(. " + shape(bed, bed.a(n)) + ")";
    case ast::CALL: return "(call " + shape(bed, bed.a(n)) + " " + std::to_string(bed.c(n)) + ")";
    case ast::TAGGED_TEMPLATE: return "(tag " + shape(bed, bed.a(n)) + ")";
    case ast::OPTIONAL_CHAIN: return "(?. " + shape(bed, bed.a(n)) + ")";
    case ast::ASSIGNMENT: return "(= " + shape(bed, bed.b(n)) + " " + shape(bed, bed.c(n)) + ")";
    // Kinds without a text of their own print as k and the kind number, so an unexpected node ends
    // up in the failure message instead of stopping the test.
    default: return "k" + std::to_string(bed.kind(n));
    }
}

TEST(ParseTree, OperandsLeaveTheClimbWhereNothingFollows) {
    // In "a * b + c" the plus binds less tightly than the star, so after b the climb must leave
    // the multiplication level and take a * b as the left operand. In "a + b * c" it must instead
    // go deeper for the right one. The rows with comments, a no-break space or a line separator
    // check that an early exit isn't taken just because no plain operator character is next.
    Bed bed;
    struct Case {
        const char* src;
        const char* tree;
    } cases[] = {
        {"a + b * c", "(+ i (* i i))"},
        {"a * b + c", "(+ (* i i) i)"},
        {"a * b + c * d - e", "(- (+ (* i i) (* i i)) i)"},
        {"a < b == c", "(== (< i i) i)"},
        {"a == b < c", "(== i (< i i))"},
        {"a || b && c | d", "(|| i (&& i (| i i)))"},
        {"a & b || c", "(|| (& i i) i)"},
        {"a ** b * c", "(* (** i i) i)"},
        {"a * b ** c ** d", "(* i (** i (** i i)))"},
        {"a in b < c", "(< (in i i) i)"},
        {"a < b in c + d", "(in (< i i) (+ i i))"},
        {"a / b instanceof c", "(instanceof (/ i i) i)"},
        {"a ? b : c ? d : e", "(? i i (? i i i))"},
        {"a + b ? c + d : e", "(? (+ i i) (+ i i) i)"},
        {"a = b ? c : d", "(= i (? i i i))"},
        {"a.b + c(d)[e]", "(+ (. i) (. (call i 1)))"},
        {"f`x` + g`y${1}`.z", "(+ (tag i) (. (tag i)))"},
        {"a?.b + c", "(+ (?. (. i)) i)"},
        {"typeof a + -b", "(+ (u5 i) (u1 i))"},
        {"a++ + ++b", "(+ (post++ i) (pre++ i))"},
        {"a-- - --b", "(- (post-- i) (pre-- i))"},
        {"!a.b()", "(u3 (call (. i) 0))"},
        {"x.if.new.class + y.let.of", "(+ (. (. (. i))) (. (. i)))"},
        {"async + of + let + get + set + yield + await", "(+ (+ (+ (+ (+ (+ i i) i) i) i) i) i)"},
        {"f(a, b.c, d + e, 1)", "(call i 4)"},
        {"a\t+\t1", "(+ i n)"},
        {"a = b.c = d", "(= i (= (. i) i))"},
        {"a.b++ * 2 ? c : d", "(? (* (post++ (. i)) n) i i)"},
        {"1 + 2 * a", "(+ n (* n i))"},
        {"a[b](c) && d", "(&& (call (. i) 1) i)"},
        {"a\t-=\tb", "(= i i)"},
        {"let = of + get", "(= i (+ i i))"},
        {"\\u0061 + b", "(+ i i)"},
        {"x = a // c", "(= i i)"},
        {"x = a /* c */ + b", "(= i (+ i i))"},
        {"x = a\u00a0+ b", "(= i (+ i i))"},
        {"x = a\u2028+ b", "(= i (+ i i))"},
        {"x = \u00e9t\u00e9 + 1", "(= i (+ i n))"},
        {"x = a/b/c", "(= i (/ (/ i i) i))"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(bed, bed.expr(c.src)), c.tree) << c.src;
    // A long run of blanks after an operand.
    EXPECT_EQ(shape(bed, bed.expr("x = a" + std::string(5000, ' ') + "+\t\t\tb")), "(= i (+ i i))");
    // A line break before ++ ends the statement; one before a binary operator does not.
    uint32_t prog = bed.run("a\n++b");
    EXPECT_EQ(bed.b(prog), 2u);
    EXPECT_EQ(shape(bed, bed.a(bed.stmt(prog, 1))), "(pre++ i)");
    // None of +, ? and : can start a statement, so each line break before them is passed over and
    // the four names form one conditional.
    EXPECT_EQ(shape(bed, bed.expr("a\n+\nb\n?\nc\n:\nd")), "(? (+ i i) i i)");
    const ErrCase errors[] = {
        {"-a ** 2", 1},        {"(-a) ** 2", 0},     {"a ?? b || c", 1},   {"a || b ?? c", 1},
        {"(a || b) ?? c", 0},  {"a++ ++", 1},        {"f() = 1", 3},       {"a + b = c", 3},
        {"for (a in b);", 0},  {"a ? b", 1},
        {"x = a.", 1},         {"x.1", 1},           {"'use strict'; delete a", 2},
        {"'use strict'; a.let + b.static", 0},   {"'use strict'; let + 1", 2},
        // Names that an arrow may follow, and the other operand starts, each checked as the climb checks them.
        {"x = a => a", 0},     {"x = a\n=> a", 1},  {"x = a /* c */ => a", 0},
        {"x = a\t=>\ta", 0},  {"x = a == b", 0},    {"x = async => 1", 0},
        {"x = async (a) => a", 0},                 {"x = async\n=> 1", 1},
        {"'use strict'; eval = 1", 2},             {"'use strict'; arguments++", 2},
        {"this = 1", 3},       {"1 = 2", 3},         {"'a'++", 1},         {"x = function () {} = 1", 3},
        {"x = function () {}.call(this) + 1", 0}, {"x = a\n++b", 0},    {"x = a++\nb", 0},
        {"x = true ? null : this", 0},            {"x = 'a' in b", 0},  {"for (x = a in b;;);", 3},
    };
    // "x = a == b" is the counterpart to the arrow rows: both == and => begin with an equals sign,
    // so a parser that looks at one character to spot a possible arrow must check the second as
    // well. The row "'use strict'; a.let + b.static" shows that words after a dot are exempt from
    // the strict name checks.
    expect_codes(errors, sizeof errors / sizeof errors[0]);
}

TEST(ParseTree, Templates) {
    Bed bed;
    uint32_t e = bed.expr("`a${b}c${d}e`");
    EXPECT_EQ(bed.kind(e), ast::TEMPLATE_LITERAL);
    // Text pieces and expressions alternate, beginning and ending with text, so a template has one
    // piece more than it has expressions: 3 and 2 here. Pieces may be empty, and `` is one empty
    // piece with no expression.
    EXPECT_EQ(bed.b(e), 3u);
    EXPECT_EQ(bed.d(e), 2u);
    uint32_t p0 = bed.item(bed.a(e), 0), p2 = bed.item(bed.a(e), 2);
    EXPECT_EQ(bed.kind(p0), ast::TEMPLATE_ELEMENT);
    EXPECT_EQ(bed.e(p0), 1u);
    EXPECT_EQ(ast::ast_str_at(bed.store, bed.a(p2), 0), uint32_t('e'));
    EXPECT_EQ(bed.kind(bed.item(bed.c(e), 1)), ast::IDENTIFIER);
    e = bed.expr("`${`${a}`}`");
    EXPECT_EQ(bed.kind(bed.item(bed.c(e), 0)), ast::TEMPLATE_LITERAL);
    e = bed.expr("t`\\unicode and \\u{55}`");
    uint32_t el = bed.item(bed.a(bed.b(e)), 0);
    EXPECT_EQ(bed.e(el), 0u);
    EXPECT_EQ(bed.b(el), 0u);
    EXPECT_EQ(bed.d(el), 19u);
    e = bed.expr("``");
    EXPECT_EQ(bed.b(e), 1u);
    EXPECT_EQ(bed.d(e), 0u);
}

TEST(ParseTree, LiteralsAndPatterns) {
    Bed bed;
    uint32_t e = bed.expr("[a, , ...b] = c");
    uint32_t pat = bed.b(e);
    EXPECT_EQ(bed.kind(pat), ast::ARRAY_PATTERN);
    EXPECT_EQ(bed.b(pat), 3u);
    EXPECT_EQ(bed.kind(bed.item(bed.a(pat), 0)), ast::IDENTIFIER);
    // A hole is stored as 0 in the list and counts toward its length. Code that walks a pattern or
    // array literal must test an entry before it reads a kind from it.
    EXPECT_EQ(bed.item(bed.a(pat), 1), 0u);
    EXPECT_EQ(bed.kind(bed.item(bed.a(pat), 2)), ast::REST);
    e = bed.expr("({a, b: [c] = d, ...e} = f)");
    pat = bed.b(e);
    EXPECT_EQ(bed.kind(pat), ast::OBJECT_PATTERN);
    // A default wraps its target: the property's value is an AssignmentPattern, and the array
    // pattern [c] is its first field.
    EXPECT_EQ(bed.kind(bed.b(bed.item(bed.a(pat), 1))), ast::ASSIGNMENT_PATTERN);
    EXPECT_EQ(bed.kind(bed.a(bed.b(bed.item(bed.a(pat), 1)))), ast::ARRAY_PATTERN);
    EXPECT_EQ(bed.kind(bed.item(bed.a(pat), 2)), ast::REST);
    e = bed.expr("({a = 1} = b)");
    uint32_t prop = bed.item(bed.a(bed.b(e)), 0);
    EXPECT_EQ(bed.h(prop), 1u);
    EXPECT_EQ(bed.kind(bed.b(prop)), ast::ASSIGNMENT_PATTERN);
    e = bed.expr("x = [,]");
    EXPECT_EQ(bed.b(bed.c(e)), 1u);
    e = bed.expr("x = [a,,]");
    // A comma after the last element adds nothing, but each further one makes a hole: [a,,] holds
    // a and one hole, and [,] above a single hole.
    EXPECT_EQ(bed.b(bed.c(e)), 2u);
    e = bed.expr("x = {a, b: 1, [c]: 2, d() {}, get e() {}, set e(v) {}, __proto__: null, 'f': 3, 4: 5, 6n: 7, ...g}");
    uint32_t obj = bed.c(e);
    EXPECT_EQ(bed.kind(obj), ast::OBJECT_LITERAL);
    EXPECT_EQ(bed.b(obj), 11u);
    EXPECT_EQ(bed.c(obj), 1u);
    uint32_t flags[] = {ast::MF_SHORTHAND, 0, ast::MF_COMPUTED, ast::MF_METHOD, ast::MF_GETTER, ast::MF_SETTER,
                        ast::MF_PROTO};
    // The seven flags follow the first seven properties in source order, so a property added to
    // the front of the text would shift them and the indices checked below.
    for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(bed.c(bed.item(bed.a(obj), i)), flags[i]) << i;
    EXPECT_EQ(bed.kind(bed.a(bed.item(bed.a(obj), 7))), ast::STRING_LITERAL);
    EXPECT_EQ(bed.kind(bed.a(bed.item(bed.a(obj), 9))), ast::BIGINT_LITERAL);
    EXPECT_EQ(bed.kind(bed.item(bed.a(obj), 10)), ast::SPREAD);
    uint32_t getter = bed.b(bed.item(bed.a(obj), 4));
    // An accessor's function is marked as a method as well as a getter, in addition to the flag on
    // the property that holds it.
    EXPECT_EQ(bed.e(getter) & (ast::FN_METHOD | ast::FN_GETTER), ast::FN_METHOD | ast::FN_GETTER);
    e = bed.expr("x = 0x1F_FFn");
    EXPECT_EQ(bed.kind(bed.c(e)), ast::BIGINT_LITERAL);
    // The separator and the final n are dropped from the stored digits, which leaves 0x1FFF, six
    // characters.
    EXPECT_EQ(bed.b(bed.c(e)), 6u);
    e = bed.expr("x = [true, false, null, this, 'a\\u{1F600}']");
    uint32_t arr = bed.c(e);
    EXPECT_EQ(bed.kind(bed.item(bed.a(arr), 0)), ast::BOOLEAN_LITERAL);
    EXPECT_EQ(bed.a(bed.item(bed.a(arr), 0)), 1u);
    EXPECT_EQ(bed.kind(bed.item(bed.a(arr), 2)), ast::NULL_LITERAL);
    EXPECT_EQ(bed.kind(bed.item(bed.a(arr), 3)), ast::THIS_EXPRESSION);
    EXPECT_EQ(bed.b(bed.item(bed.a(arr), 4)), 3u);  // a, then the surrogate pair
}

TEST(ParseTree, FunctionsAndClasses) {
    Bed bed;
    uint32_t prog = bed.run("function* g(a, {b}, c = 1, ...d) { 'use strict'; }");
    EXPECT_EQ(parse::parse_error_code(bed.parser), 2u);  // "use strict" with non-simple parameters
    prog = bed.run("async function f(a, [b]) { return a; }");
    uint32_t f = bed.stmt(prog, 0);
    EXPECT_EQ(bed.kind(f), ast::FUNCTION);
    // The flags are compared as a whole, so an extra one would fail too. The pattern [b] alone
    // makes the parameter list count as not simple.
    EXPECT_EQ(bed.e(f), ast::FN_DECLARATION | ast::FN_ASYNC | ast::FN_NOT_SIMPLE);
    EXPECT_EQ(bed.c(f), 2u);
    uint32_t body = bed.d(f);
    EXPECT_EQ(bed.kind(body), ast::BLOCK);
    EXPECT_EQ(bed.line(body), bed.line(f));
    // The function's node is made before its parts and its body block after them, so the function
    // occupies an unbroken range of indices, and a Program node inside the range would break that.
    for (uint32_t i = f + 1; i < body; i++) EXPECT_NE(bed.kind(i), ast::PROGRAM);
    EXPECT_EQ(bed.kind(bed.item(bed.a(body), 0)), ast::RETURN);  // the nodes of f lie between f and its body

    prog = bed.run("class A extends B { constructor(x) { super(x); } static m() {} get [k]() {} #p = 1; static { } x; }");
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    uint32_t c = bed.stmt(prog, 0);
    EXPECT_EQ(bed.kind(c), ast::CLASS);
    EXPECT_EQ(bed.e(c), 1u);
    EXPECT_EQ(bed.kind(bed.b(c)), ast::IDENTIFIER);
    EXPECT_EQ(bed.d(c), 6u);
    uint32_t ctor = bed.item(bed.c(c), 0);
    EXPECT_EQ(bed.kind(ctor), ast::CLASS_METHOD);
    // The constructor knows from the extends clause that it is derived, which decides whether
    // super() makes sense in it. It is marked strict although the text has no directive, since
    // class bodies are strict.
    EXPECT_EQ(bed.d(ctor) & (ast::FN_CONSTRUCTOR | ast::FN_CLASS_CONSTRUCTOR | ast::FN_DERIVED | ast::FN_STRICT),
              ast::FN_CONSTRUCTOR | ast::FN_CLASS_CONSTRUCTOR | ast::FN_DERIVED | ast::FN_STRICT);
    EXPECT_EQ(bed.c(bed.item(bed.c(c), 1)), ast::MF_STATIC);
    EXPECT_EQ(bed.c(bed.item(bed.c(c), 2)), ast::MF_GETTER | ast::MF_COMPUTED);
    uint32_t field = bed.item(bed.c(c), 3);
    EXPECT_EQ(bed.kind(field), ast::CLASS_FIELD);
    EXPECT_EQ(bed.kind(bed.a(field)), ast::PRIVATE_NAME);
    EXPECT_EQ(bed.kind(bed.item(bed.c(c), 4)), ast::STATIC_BLOCK);
    EXPECT_EQ(bed.b(bed.item(bed.c(c), 5)), 0u);

    prog = bed.run("class A { 'constructor'() {} }");
    EXPECT_EQ(bed.d(bed.item(bed.c(bed.stmt(prog, 0)), 0)) & ast::FN_CONSTRUCTOR, 0u);
    prog = bed.run("class A { static async *[x]() {} }");
    uint32_t m = bed.item(bed.c(bed.stmt(prog, 0)), 0);
    // The flags are split between two fields: what concerns the member, such as static and
    // computed, is in c, and what concerns its function, such as async and generator, is in d.
    EXPECT_EQ(bed.c(m), ast::MF_STATIC | ast::MF_COMPUTED);
    EXPECT_EQ(bed.d(m) & (ast::FN_ASYNC | ast::FN_GENERATOR), ast::FN_ASYNC | ast::FN_GENERATOR);
}

TEST(ParseTree, ModuleDeclarations) {
    Bed bed;
    uint32_t prog = bed.run("import a, { b as c, d, 'e f' as g } from 'm'; export { a as default, d };"
                            "export * as ns from 'n'; export * from 'o'; export default 1 + 2;",
                            1);
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.d(prog), ast::PROGRAM_STRICT);
    uint32_t imp = bed.stmt(prog, 0);
    EXPECT_EQ(bed.kind(imp), ast::IMPORT_DECLARATION);
    EXPECT_EQ(bed.b(imp), 4u);
    EXPECT_EQ(bed.kind(bed.c(imp)), ast::STRING_LITERAL);
    EXPECT_EQ(bed.kind(bed.item(bed.a(imp), 0)), ast::IMPORT_DEFAULT_SPECIFIER);
    uint32_t s1 = bed.item(bed.a(imp), 1);
    // The imported name is stored as an id because it refers to the other module, while the local
    // name is a node of its own, since it declares a binding here.
    EXPECT_EQ(bed.a(s1), bed.id("b"));
    EXPECT_EQ(bed.a(bed.b(s1)), bed.id("c"));
    // The string 'e f' isn't an identifier, so the field that would hold the imported name's id
    // holds NO_NAME instead; test for that before looking the id up.
    EXPECT_EQ(bed.a(bed.item(bed.a(imp), 3)), ast::NO_NAME);
    uint32_t ex = bed.stmt(prog, 1);
    EXPECT_EQ(bed.kind(ex), ast::EXPORT_DECLARATION);
    EXPECT_EQ(bed.c(ex), 2u);
    EXPECT_EQ(bed.b(bed.item(bed.b(ex), 0)), uint32_t(lex::ID_DEFAULT));
    EXPECT_EQ(bed.d(ex), 0u);
    uint32_t all = bed.stmt(prog, 2);
    EXPECT_EQ(bed.kind(all), ast::EXPORT_ALL);
    // The name in export * as ns is stored as its plain id, without the 1 that break adds, and 0
    // in the next statement means that no name was given.
    EXPECT_EQ(bed.b(all), bed.id("ns"));
    EXPECT_EQ(bed.b(bed.stmt(prog, 3)), 0u);
    uint32_t def = bed.stmt(prog, 4);
    EXPECT_EQ(bed.kind(def), ast::EXPORT_DEFAULT);
    EXPECT_EQ(bed.kind(bed.a(def)), ast::BINARY);

    prog = bed.run("import * as ns from 'm'; export function f() {}", 1);
    ASSERT_EQ(parse::parse_error_code(bed.parser), 0u);
    EXPECT_EQ(bed.kind(bed.item(bed.a(bed.stmt(prog, 0)), 0)), ast::IMPORT_NAMESPACE_SPECIFIER);
    EXPECT_EQ(bed.kind(bed.a(bed.stmt(prog, 1))), ast::FUNCTION);
}

TEST(ParseTree, StoreOnlyGrows) {
    // A second parse appends to the same store; the first tree stays readable.
    Bed bed;
    uint32_t p1 = bed.run("x = 1;");
    uint32_t count = ast::ast_count(bed.store);
    uint32_t p2 = bed.run("y = 2;");
    EXPECT_GT(p2, p1);
    // Program nodes of later parses lie past all nodes counted before, so an index kept from the
    // first parse can't be reused for something else while the store isn't reset.
    EXPECT_GE(p2, count);
    EXPECT_EQ(bed.kind(bed.stmt(p1, 0)), ast::EXPRESSION_STATEMENT);
    EXPECT_EQ(bed.a(bed.b(bed.expr("x"))), 0u);
}

// The parse tick runs once per 2,048 tokens with the host's data word.
struct TickCount : parse::TickHook {
    // Puts the counters behind the hook it derives from. The parser passes the hook's own address
    // back to the callback, which is how the callback reaches them without a global variable.
    uint64_t calls = 0, data = 0;
};
void count_tick(uint64_t data, const parse::TickHook* self) {
    // The downcast holds because this function is installed only in a TickCount. Casting const
    // away is allowed since the object the test registers isn't const itself.
    auto* t = const_cast<TickCount*>(static_cast<const TickCount*>(self));
    t->calls++;
    t->data = data;
}

TEST(ParseTick, OncePer2048Tokens) {
    Bed bed;
    TickCount t;
    t.code = count_tick;
    std::string src;
    // Each round adds a name and a semicolon, so 1,024 rounds make 2,048 tokens. That is exactly
    // one period, and the end of the text must not bring a second tick.
    for (int i = 0; i < 1024; i++) src += "a;";  // 2,048 tokens, then the end
    parse::parse_tick_set(&t, 77);
    (void)bed.run(src);
    // The hook lives on this test's stack, so it has to be removed before the test returns, or
    // later parses would call into a dead object.
    parse::parse_tick_set(nullptr, 0);
    EXPECT_EQ(t.calls, 1u);
    EXPECT_EQ(t.data, 77u);
    (void)bed.run(src);
    // The same text again with no hook set: the count stays at 1, which shows that the removal
    // took effect.
    EXPECT_EQ(t.calls, 1u);
}

// Every Octane source parses as a script without error.
TEST(ParseOctane, EveryFileParses) {
    namespace fs = std::filesystem;
    fs::path dir = "../shared/testdata/octane";
    ASSERT_TRUE(fs::is_directory(dir)) << "tests run from the source folder";
    Bed bed;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".js") continue;
        // Binary mode passes the bytes on unchanged, so line ends reach the parser as they are in
        // the file on each platform.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        uint32_t prog = bed.run(ss.str());
        EXPECT_EQ(parse::parse_error_code(bed.parser), 0u) << entry.path() << " line "
                                                            << parse::parse_error_line(bed.parser);
        // A parse that stopped early without an error would otherwise pass unnoticed, so a file
        // with content must give at least one statement.
        if (!ss.str().empty()) {
            EXPECT_GT(bed.b(prog), 0u) << entry.path();
        }
        files++;
    }
    // Guards against a loop that found few or no scripts and so checked next to nothing.
    EXPECT_GE(files, 15);
}

// A store that cannot grow mid-parse (an address-space limit in a child process) gives the
// out-of-memory error, its columns in step and no index handed out twice; later parses into the
// full store fail the same way until it is emptied.
[[noreturn]] void parse_until_full() {
    // Runs in a child process and reports through its exit status. Each check leaves with its own
    // number from 2 to 8, so the status tells which one failed, and 0 means that all held. _exit
    // ends the process at once, without running the destructors of the two fixtures.
    Bed a, b;
    std::string src;
    // A line is 22 bytes long, which makes about 8.8 MB of text. It gives 11 nodes: six names, the
    // array, the call, the product, the sum and the statement; times 400,000 that is the 4.4
    // million.
    for (int i = 0; i < 400000; i++) src += "a + b * c(d, [e, f]);\n";  // ~4.4 M nodes
    (void)a.run("x;");
    (void)b.run("x;");
    // The lexer receives the text before the limit is set, so that it is the store that runs short
    // during the parse and not the text. That is also why parse_program is called directly here
    // instead of run().
    lex::lex_set_utf8(a.lexer, reinterpret_cast<const uint8_t*>(src.data()), src.size());
    limit_address_space(48 << 20);
    (void)parse::parse_program(a.parser, 0);
    if (parse::parse_error_code(a.parser) != parse::ERR_NO_MEMORY) _exit(2);
    if (!a.store.full) _exit(3);
    // The node count is taken from the kind column, and the others must have the same length. A
    // node whose growth failed halfway would leave some columns longer, and all later nodes would
    // then read fields that belong to a neighbour.
    const uint64_t n = a.store.kind.len;
    const CpBuf* cols[] = {&a.store.a, &a.store.b, &a.store.c, &a.store.x, &a.store.g, &a.store.line};
    for (const CpBuf* c : cols)
        if (c->len != n) _exit(4);
    // A node past a failed growth is "no node" or a new index, never an old one.
    const uint32_t more = ast::ast_node(a.store, ast::IDENTIFIER, 1);
    // 0 means that no node was made, and n is the next free index, valid if this one small
    // addition still found room. Any other value would name an existing node and let two parts of
    // a tree overwrite each other.
    if (more != 0 && more != n) _exit(5);
    (void)a.run("y;");
    // Even a tiny program must fail now: the store remembers that it was full, because a tree
    // built after a lost node couldn't be relied on.
    if (parse::parse_error_code(a.parser) != parse::ERR_NO_MEMORY) _exit(6);
    // A text the lexer cannot take in is no empty program either; its store stays usable.
    (void)b.run(src);
    if (parse::parse_error_code(b.parser) != parse::ERR_NO_MEMORY || b.store.full) _exit(7);
    // Initialising the store again empties it and clears the full mark. The limit is still in
    // force, so the small parse after this shows that the parser recovers without more memory
    // being granted.
    ast::ast_init(a.store);
    (void)a.run("z;");
    if (parse::parse_error_code(a.parser) != 0 || a.store.full) _exit(8);
    _exit(0);
}

TEST(ParseDeathTest, AStoreThatCannotGrowAnswersOutOfMemory) {
    // In this style the test binary is started anew for the child, so the address-space limit
    // lands in a fresh process and the other tests keep their memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(parse_until_full(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
