// The bytecode compiler: emitted instructions for small programs (through a listing of the code a
// body compiles to), the register discipline, refusals and escapes with their reasons, and the
// bytecode tier against the tree evaluator on whole scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

const char* const OP_NAMES[] = {
    "halt", "ldname", "stname", "ldk", "mov", "add", "lt", "jf", "jmp", "toprim", "getp", "call", "callt",
    "sub", "mul", "le", "gt", "ge", "bin", "setp", "geti", "seti", "jt", "ret", "retu", "escx", "escs",
    "ldundef", "un", "new", "ldthis", "typeofn", "getpr", "ldslot", "stslot", "setpr", "resv", "func",
    "incr", "decr", "newobj", "defp", "defpr", "initb", "hole", "tdz", "try", "endtry", "throw", "jnul",
    "jk", "newarr", "apush", "pushenv", "popenv", "iterenv", "items", "itnext", "bind", "fwdapply", "newre", "yield"};

// Opcodes whose immediate is a key, a constant index or a node, which a listing leaves out.
bool imm_is_target(uint32_t op) {
    return op == bc::OP_JF || op == bc::OP_JMP || op == bc::OP_JT || op == bc::OP_JNUL || op == bc::OP_JK ||
           op == bc::OP_TRY || op == bc::OP_ITNEXT;
}

class Compile : public ::testing::Test {
public:
    void SetUp() override {
        h = js_host::host_open(1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        st = static_cast<bc::BcState*>(h->ctx.bc);
        ASSERT_NE(st, nullptr);
    }
    void TearDown() override { js_host::host_close(h); }

    // Parses a script; answers its program node (0 on a syntax error).
    uint32_t parse(const std::string& text) {
        lex::lex_set_utf8(h->lexer, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        uint32_t root = parse::parse_program(h->parser, 0);
        return parse::parse_error_code(h->parser) == 0 ? root : 0;
    }
    // The n-th function node after root.
    uint32_t function(uint32_t root, uint32_t n = 0) {
        for (uint32_t i = root + 1; i < ast::ast_count(h->store); i++)
            if (ast::ast_kind(h->store, i) == ast::FUNCTION && n-- == 0) return i;
        return 0;
    }
    // Compiles the first function of the script; answers its body node.
    uint32_t compile_fn(const std::string& text, uint32_t n = 0) {
        uint32_t root = parse(text);
        EXPECT_NE(root, 0u) << text;
        uint32_t fn = function(root, n);
        EXPECT_NE(fn, 0u) << text;
        uint32_t body = ast::ast_d(h->store, fn);
        uint8_t strict = (ast::ast_e(h->store, fn) & ast::FN_STRICT) ? 1 : 0;
        Result<uint32_t> r = bc::bc_compile_body(h->realm, *st, h->store, body, ast::ast_a(h->store, body),
                                                 ast::ast_b(h->store, body), strict, 0, fn);
        EXPECT_EQ(r.status, STATUS_OK);
        return body;
    }
    uint32_t compile_program(const std::string& text) {
        uint32_t root = parse(text);
        EXPECT_NE(root, 0u) << text;
        Result<uint32_t> r = bc::bc_compile_body(h->realm, *st, h->store, root, ast::ast_a(h->store, root),
                                                 ast::ast_b(h->store, root), 0, 1, 0);
        EXPECT_EQ(r.status, STATUS_OK);
        return root;
    }
    // The body's code, one instruction per line: "op a b c" plus the target of jumps.
    std::string listing(uint32_t body) {
        uint32_t e = bc::bc_entry_of(*st, body);
        if (e == 0 || e == bc::ENTRY_REFUSED) return "refused";
        std::string out;
        for (uint64_t i = e; i + 1 < st->code.len; i += 2) {
            uint32_t w = st->code.ptr[i], imm = st->code.ptr[i + 1];
            uint32_t op = bc::bc_op(w);
            out += std::string(op <= bc::OP_LAST ? OP_NAMES[op] : "?") + " " + std::to_string(bc::bc_a(w)) + " " +
                   std::to_string(bc::bc_b(w)) + " " + std::to_string(bc::bc_c(w));
            if (imm_is_target(op)) out += " ->" + std::to_string((imm - e) / 2);
            out += "\n";
            if (op == bc::OP_HALT) break;
        }
        return out;
    }
    // Only the opcode names of the listing, blank separated.
    std::string ops(uint32_t body) {
        std::string l = listing(body), out;
        size_t at = 0;
        while (at < l.size()) {
            size_t end = l.find('\n', at);
            std::string line = l.substr(at, end - at);
            out += (out.empty() ? "" : " ") + line.substr(0, line.find(' '));
            at = end + 1;
        }
        return out;
    }
    uint32_t has_op(uint32_t body, const char* name) { return (" " + ops(body) + " ").find(std::string(" ") + name + " ") != std::string::npos; }

    js_host::Host* h = nullptr;
    bc::BcState* st = nullptr;
};

// ---- Back end

TEST_F(Compile, RegistersStopAt119AndCountTheHighWaterMark) {
    bc::CcCtx cx{};
    cx.table = st;
    cx.ast = &h->store;
    cx.realm = h->realm;
    cx.ok = 1;
    for (uint32_t i = 0; i < 119; i++) EXPECT_EQ(bc::cc_reg(cx), i);
    EXPECT_EQ(cx.ok, 1);
    EXPECT_EQ(bc::cc_reg(cx), 119u);
    EXPECT_EQ(cx.ok, 0);
    EXPECT_EQ(cx.reg_count, 120u);
    bc::cc_free_to(cx, 5);
    EXPECT_EQ(bc::cc_reg(cx), 5u);
    EXPECT_EQ(cx.reg_count, 120u);
}

TEST_F(Compile, EscapesKeepTheFirstReasonAndMarkProgramStatements) {
    uint32_t root = parse("with (o) x; /re/;");
    ASSERT_NE(root, 0u);
    uint32_t with_stmt = ast::ast_list_at(h->store, ast::ast_a(h->store, root), 0);
    uint32_t regex_stmt = ast::ast_list_at(h->store, ast::ast_a(h->store, root), 1);
    bc::CcCtx cx{};
    cx.table = st;
    cx.ast = &h->store;
    cx.realm = h->realm;
    cx.ok = 1;
    cx.program = 1;
    uint32_t at = bc::cc_escape(cx, 3, with_stmt, 1);
    EXPECT_EQ(bc::bc_op(st->code.ptr[at]), bc::OP_ESCS);
    EXPECT_EQ(bc::bc_c(st->code.ptr[at]), 1u);
    bc::cc_escape(cx, 0, ast::ast_a(h->store, regex_stmt), 0);
    EXPECT_EQ(cx.grund, uint32_t(ast::WITH));
    cx.program = 0;
    cx.grund = 0;
    bc::cc_grund(cx, bc::GRUND_LEX_NO_REG);
    at = bc::cc_escape(cx, 0, with_stmt, 1);
    EXPECT_EQ(bc::bc_c(st->code.ptr[at]), 0u);
    EXPECT_EQ(cx.grund, bc::GRUND_LEX_NO_REG);
    EXPECT_EQ(cx.escaped, 1);
}

TEST_F(Compile, JumpAnalysisAndSideEffectTests) {
    struct Case {
        const char* script;
        uint32_t jumps;
    } cases[] = {
        {"while (x) { break; }", 1},
        {"(function () { while (x) break; });", 0},
        {"if (x) { continue; }", 1},
        {"x = 1;", 0},
    };
    for (const Case& c : cases) {
        uint32_t root = parse(std::string("for (;;) {") + c.script + "}");
        ASSERT_NE(root, 0u) << c.script;
        uint32_t loop = ast::ast_list_at(h->store, ast::ast_a(h->store, root), 0);
        uint32_t block = ast::ast_d(h->store, loop);
        uint32_t stmt = ast::ast_list_at(h->store, ast::ast_a(h->store, block), 0);
        EXPECT_EQ(bc::subtree_jumps_out(*st, h->store, stmt, 0), c.jumps) << c.script;
    }
    bc::CcCtx cx{};
    cx.ast = &h->store;
    struct Pure {
        const char* expr;
        uint32_t pure;
    } pures[] = {{"a + 1", 1}, {"delete a.b", 0}, {"f()", 0}, {"!a && 'x'", 1}};
    for (const Pure& p : pures) {
        uint32_t root = parse(std::string("(") + p.expr + ");");
        uint32_t e = ast::ast_a(h->store, ast::ast_list_at(h->store, ast::ast_a(h->store, root), 0));
        EXPECT_EQ(bc::cc_rein(cx, e, 0), p.pure) << p.expr;
    }
}

TEST_F(Compile, JumpAnalysisGivesUpDeepTreesWithoutMemo) {
    std::string s = "for (;;) {";
    for (int i = 0; i < 220; i++) s += "{";
    s += "x;";
    for (int i = 0; i < 220; i++) s += "}";
    s += "}";
    uint32_t root = parse(s);
    ASSERT_NE(root, 0u);
    uint32_t loop = ast::ast_list_at(h->store, ast::ast_a(h->store, root), 0);
    uint32_t body = ast::ast_d(h->store, loop);
    EXPECT_EQ(bc::subtree_jumps_out(*st, h->store, body, 0), 1u);
    EXPECT_EQ(bc::jmp_memo(*st, body), 0u);
}

TEST_F(Compile, AnonymousFunctionsAndStaticKeys) {
    uint32_t root = parse("(function f() {}); (function () {}); f(); ({'k': 1, k: 2});");
    ASSERT_NE(root, 0u);
    uint32_t list = ast::ast_a(h->store, root);
    auto expr = [&](uint32_t i) { return ast::ast_a(h->store, ast::ast_list_at(h->store, list, i)); };
    EXPECT_EQ(bc::is_anonymous_fn(h->store, expr(0)), 0u);
    EXPECT_EQ(bc::is_anonymous_fn(h->store, expr(1)), 1u);
    EXPECT_EQ(bc::is_anonymous_fn(h->store, expr(2)), 0u);
    uint32_t obj = expr(3);
    uint32_t p0 = ast::ast_list_at(h->store, ast::ast_a(h->store, obj), 0);
    uint32_t p1 = ast::ast_list_at(h->store, ast::ast_a(h->store, obj), 1);
    bc::CcCtx cx{};
    cx.ast = &h->store;
    cx.realm = h->realm;
    Result<uint64_t> k0 = bc::cc_static_key(cx, ast::ast_a(h->store, p0));
    Result<uint64_t> k1 = bc::cc_static_key(cx, ast::ast_a(h->store, p1));
    ASSERT_EQ(k0.status, STATUS_OK);
    EXPECT_EQ(k0.value, k1.value);
}

// ---- Slots and scopes

TEST_F(Compile, SlotPredictionFollowsParametersVarsAndTopLevelNames) {
    uint32_t root = parse("function t(a, b) { var c; let d; function e() {} { let f; var g; } }");
    uint32_t fn = function(root);
    bc::CcCtx cx{};
    cx.table = st;
    cx.ast = &h->store;
    cx.realm = h->realm;
    cx.ok = 1;
    ASSERT_EQ(bc::cc_collect_slots(cx, fn, ast::ast_d(h->store, fn)), STATUS_OK);
    const char* names[] = {"a", "b", "c", "d", "e", "g"};
    ASSERT_EQ(cx.slot_count, 6u);
    for (uint32_t i = 0; i < 6; i++) {
        Result<uint64_t> k = val::intern_ascii(h->realm, reinterpret_cast<const uint8_t*>(names[i]), 1);
        ASSERT_EQ(k.status, STATUS_OK);
        EXPECT_EQ(cx.slot_keys[i], (k.value + 1) * 2) << names[i];
    }
    root = parse("function t([a], b) { var c; }");
    fn = function(root);
    bc::CcCtx cy{};
    cy.table = st;
    cy.ast = &h->store;
    cy.realm = h->realm;
    cy.ok = 1;
    ASSERT_EQ(bc::cc_collect_slots(cy, fn, ast::ast_d(h->store, fn)), STATUS_OK);
    EXPECT_EQ(cy.slot_count, 0u);
}

TEST_F(Compile, LetReadOnlyAfterItsDeclarationStartsUndefined) {
    uint32_t body = compile_fn("function t() { let x = 1; return x; }");
    EXPECT_EQ(ops(body), "ldundef ldundef ldk mov ret halt");
    body = compile_fn("function t() { var y = x; let x = 1; return x; }");
    EXPECT_TRUE(has_op(body, "hole"));
    EXPECT_TRUE(has_op(body, "tdz"));
}

TEST_F(Compile, LocalsTableHoldsNinetySixEntries) {
    bc::CcCtx cx{};
    cx.table = st;
    cx.ast = &h->store;
    cx.realm = h->realm;
    cx.ok = 1;
    for (uint64_t i = 0; i < 96; i++) EXPECT_EQ(bc::cc_local_add(cx, 2 * (i + 1000)), 1u);
    EXPECT_EQ(bc::cc_local_add(cx, 2 * 5000), 0u);
    EXPECT_EQ(bc::cc_local_add(cx, 2 * 1000), 1u);
    EXPECT_EQ(cx.next_reg, 96u);
}

// ---- Expressions and calls

TEST_F(Compile, ParametersArePromotedAndReadInPlace) {
    uint32_t body = compile_fn("function add(a, b) { return a + b; }");
    EXPECT_EQ(listing(body),
              "ldslot 0 0 0\n"
              "ldslot 1 1 0\n"
              "ldundef 2 0 0\n"
              "add 3 0 1\n"
              "ret 0 3 0\n"
              "halt 2 0 0\n");
    EXPECT_EQ(bc::bc_grund_of(*st, body), 0u);
    EXPECT_EQ(bc::bc_fastn_of(*st, body), 2u);
    EXPECT_NE(bc::bc_fast_of(*st, body), 0u);
}

TEST_F(Compile, ElementAccessReadsLocalsInPlace) {
    // A local base and key: one geti on their registers, no copies and no separate conversion.
    uint32_t body = compile_fn("function t(a, i) { return a[i]; }");
    EXPECT_NE(listing(body).find("geti 3 0 1\n"), std::string::npos) << listing(body);
    EXPECT_FALSE(has_op(body, "mov") || has_op(body, "toprim")) << listing(body);
    // A key that changes the base's local reads the base into a register of its own first.
    body = compile_fn("function t(a, b) { return a[(a = b, 0)]; }");
    EXPECT_TRUE(has_op(body, "mov")) << listing(body);
    // A store converts its key itself, after the value ran: a local key the value leaves alone
    // and a local value are stored from their own registers; a key the value changes is copied
    // into a register of its own first.
    body = compile_fn("function t(a, i, v) { a[i] = v; }");
    EXPECT_EQ(ops(body), "ldslot ldslot ldslot ldundef seti halt") << listing(body);
    EXPECT_NE(listing(body).find("seti 0 1 2\n"), std::string::npos) << listing(body);
    body = compile_fn("function t(a, i) { a[i] = i++; }");
    EXPECT_TRUE(has_op(body, "mov")) << listing(body);
    EXPECT_FALSE(has_op(body, "toprim")) << listing(body);
}

TEST_F(Compile, LoopConstantsLoadOnceBeforeTheHead) {
    uint32_t body = compile_fn("function t(a, n) { var s = 0; for (var i = 0; i < n; i++) s += (a[i] & 255) >> 2; return s; }");
    const std::string l = listing(body);
    // The back edge is the last jmp; between its target and it no constant is loaded.
    const size_t back = l.rfind("jmp 0 0 0 ->");
    ASSERT_NE(back, std::string::npos) << l;
    const uint32_t head = uint32_t(std::stoul(l.substr(back + 12)));
    std::vector<std::string> lines;
    for (size_t at = 0; at < l.size();) {
        const size_t end = l.find('\n', at);
        lines.push_back(l.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_LT(head, lines.size()) << l;
    uint32_t before = 0;
    for (uint32_t i = 0; i < lines.size(); i++) {
        const bool ldk = lines[i].rfind("ldk ", 0) == 0;
        if (i < head) before += ldk;
        else if (lines[i].rfind("jmp 0 0 0 ->" + std::to_string(head), 0) == 0) break;
        else EXPECT_FALSE(ldk) << i << "\n" << l;
    }
    EXPECT_EQ(before, 4u) << l;  // the 0s of s and i, then the pool's 255 and 2
    // However many slots a pool fills, no jump of it lands on the next instruction, which the
    // executor would take as a backward one (a budget step, a loop head for the JIT).
    for (const char* script : {"function t(n) { for (var i = 0; i < n; i++) ; }",
                               "function t(n) { var s = 0; for (var i = 0; i < n; i++) s += (i & 5) + (i | 6) + 7 + 8; return s; }",
                               "function t(n) { var s = 0; for (var i = 0; i < n; i++) s += (i & 5) + (i | 6) + 7 + 8 + 9; return s; }",
                               "function t(n) { var s = 0; for (var i = 0; i < n; i++) s += (i & 5) + (i | 6) + 7 + 8 + 9 + 10 + 11; return s; }"}) {
        const std::string m = listing(compile_fn(script));
        uint32_t line = 0;
        for (size_t at = 0; at < m.size(); line++) {
            const size_t end = m.find('\n', at);
            const std::string one = m.substr(at, end - at);
            if (one.rfind("jmp ", 0) == 0) {
                EXPECT_NE(std::stoul(one.substr(one.find("->") + 2)), line + 1u) << script << "\n" << m;
            }
            at = end + 1;
        }
    }
}

TEST_F(Compile, TestsAgainstNullJumpOnTheOperandAlone) {
    // Jumps taken when the test is false: == null leaves when the operand is neither undefined nor
    // null (c 1), != null when it is one (c 0); the null literal is never loaded.
    const std::string eq = listing(compile_fn("function t(x) { if (x == null) return 1; return 2; }"));
    EXPECT_NE(eq.find("ldundef 1 0 0\njnul 0 0 1 ->5\n"), std::string::npos) << eq;
    const std::string ne = listing(compile_fn("function t(x) { if (null != x) return 1; return 2; }"));
    EXPECT_NE(ne.find("ldundef 1 0 0\njnul 0 0 0 ->5\n"), std::string::npos) << ne;
    EXPECT_TRUE(has_op(compile_fn("function t(x) { while (x.p != null) x = x.p; return x; }"), "jnul"));
    // Not for both sides null, for === or a jump taken when true (a loop's back edge).
    for (const char* script : {"function t(x) { if (null == null) return 1; }", "function t(x) { if (x === null) return 1; }",
                               "function t(x) { do x = x.p; while (x != null); return x; }"})
        EXPECT_FALSE(has_op(compile_fn(script), "jnul")) << script;
}

TEST_F(Compile, EveryPropertySiteHasACacheSlot) {
    // The executor reads a getp's or setp's slot without a bounds test: each is emitted with one.
    js_host::Outcome o = js_host::host_run_script(
        *h, "function P(x) { this.x = x; this.y = { z: x }; } P.prototype.m = function (k) { return this.x + k.length; };"
            "function t(n) { var s = 0; for (var i = 0; i < n; i++) { var p = new P(i); p.y.z += p.m('ab'); s += p.y.z; "
            "  var q = { a: 1 }; q.b = q.a; s += q.b; } return s; }"
            "var g = { f: 1 }; g.f = t(5); print(g.f, Math.max(1, 2), 'ab'.length);");
    EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
    uint32_t sites = 0;
    for (uint64_t i = 2; i + 1 < st->code.len; i += 2) {
        const uint32_t op = bc::bc_op(st->code.ptr[i]);
        if (op != bc::OP_GETP && op != bc::OP_SETP) continue;
        sites++;
        EXPECT_NE(bc::bc_ic_of(*st, uint32_t(i)), bc::NO_IC) << i;
    }
    EXPECT_GT(sites, 8u);
}

TEST_F(Compile, ArrayLiteralsUseOneNewarrForTheFirstSixteen) {
    uint32_t body = compile_fn("function t() { return [1, , 3]; }");
    EXPECT_EQ(ops(body), "ldundef ldk hole ldk newarr ret halt");
    EXPECT_NE(listing(body).find("newarr 1 3 3"), std::string::npos) << listing(body);
    std::string twenty = "function t() { return [";
    for (int i = 0; i < 20; i++) twenty += std::string(i ? "," : "") + "0";
    body = compile_fn(twenty + "]; }");
    std::string l = listing(body);
    EXPECT_NE(l.find("newarr 2 3 16"), std::string::npos);
    size_t pushes = 0;
    for (size_t at = l.find("apush"); at != std::string::npos; at = l.find("apush", at + 1)) pushes++;
    EXPECT_EQ(pushes, 4u);
    body = compile_fn("function t(a, b, c) { return [a, ...b, c]; }");
    EXPECT_NE(listing(body).find("apush 5 6 1"), std::string::npos);
}

TEST_F(Compile, ArrayLiteralsOfLiteralsAloneLoadNoRegister) {
    // Numbers, strings, booleans and null: one newarr from the constants, its registers kept.
    uint32_t body = compile_fn("function t() { return [0, 1.5, 'x', true, null]; }");
    EXPECT_EQ(ops(body), "ldundef newarr ret halt");
    EXPECT_NE(listing(body).find("newarr 1 3 5"), std::string::npos) << listing(body);
    // A name, a hole, a negated number or a spread among them: each element loaded as ever.
    for (const char* script : {"function t(a) { return [1, a]; }", "function t() { return [1, , 2]; }",
                               "function t() { return [1, -2]; }", "function t(a) { return [1, ...a]; }"}) {
        body = compile_fn(script);
        EXPECT_TRUE(has_op(body, "ldk")) << script;
    }
}

TEST_F(Compile, MemberUpdatesWithAnyKeyCompileWithoutEscaping) {
    for (const char* script : {"function t(o) { return o.p++; }", "function t(o) { return --o.p; }",
                               "function t(o) { return o[0]++; }", "function t(o) { return o['q']--; }",
                               "function t(o, k) { return o[k]++; }", "function t(o, b, i) { return --o[b[i]]; }"}) {
        uint32_t body = compile_fn(script);
        EXPECT_FALSE(has_op(body, "escx") || has_op(body, "escs")) << script;
        EXPECT_TRUE(has_op(body, "incr") || has_op(body, "decr")) << script;
    }
}

TEST_F(Compile, EscapedConstructsRetryPlainlyWithTheFirstEscapedKind) {
    struct Case {
        const char* script;
        uint32_t first;
    } cases[] = {
        {"function t(o) { return 1n; }", ast::BIGINT_LITERAL},
        {"function t(o) { return `a`; }", ast::TEMPLATE_LITERAL},
        {"function t(o) { return o?.p; }", ast::OPTIONAL_CHAIN},
        {"function t(o) { return f(...o); }", ast::CALL},
        {"function t(o) { return {m() {}}; }", ast::OBJECT_LITERAL},
        {"function t(o) { var C = class {}; return C; }", ast::VARIABLE_DECLARATION},
    };
    for (const Case& c : cases) {
        uint32_t body = compile_fn(c.script);
        EXPECT_NE(listing(body), "refused") << c.script;
        EXPECT_EQ(bc::bc_grund_of(*st, body), c.first) << c.script;
        EXPECT_TRUE(has_op(body, "escx") || has_op(body, "escs")) << c.script;
    }
}

TEST_F(Compile, RegExpLiteralsCompileToNewreWithoutEscaping) {
    for (const char* script : {"function t(o) { return /x/g; }", "function t(s) { return /^\\s+$/.test(s); }",
                               "function t(s) { var n = 0; while (/a/y.exec(s)) n++; return n; }"}) {
        uint32_t body = compile_fn(script);
        EXPECT_NE(listing(body), "refused") << script;
        EXPECT_TRUE(has_op(body, "newre")) << script;
        EXPECT_FALSE(has_op(body, "escx") || has_op(body, "escs")) << script;
    }
}

TEST_F(Compile, RefusalReasons) {
    struct Case {
        const char* script;
        uint32_t first, second;
        bool refused;
    } cases[] = {
        {"function t() { return arguments.length; }", bc::GRUND_NO_PROMOTE, 0, false},
        {"function t(a = 1) { return a; }", bc::GRUND_NO_PROMOTE, 0, false},
        {"function t(o) { var [a, b] = o; return a; }", bc::GRUND_COLLECT, 0, false},
        {"function t(x) { while (x) { with (x) { break; } } }", bc::GRUND_NO_PROMOTE, ast::WITH, true},
        {"function t() { const c = 1; c++; }", 0, 0, false},
    };
    for (const Case& c : cases) {
        uint32_t body = compile_fn(c.script);
        EXPECT_EQ(listing(body) == "refused", c.refused) << c.script;
        EXPECT_EQ(bc::bc_grund_of(*st, body), c.first) << c.script;
        EXPECT_EQ(bc::bc_grund2_of(*st, body), c.second) << c.script;
    }
    uint32_t body = compile_fn("function t(x) { a: while (x) { break a; } }");
    EXPECT_NE(listing(body), "refused");
    // A statement that must be escaped but holds a break refuses the body.
    std::string big = "function t(x) { while (x) { switch (x) {";
    for (int i = 0; i < 129; i++) big += " case " + std::to_string(i) + ":";
    big += " break; } } }";
    body = compile_fn(big);
    EXPECT_EQ(listing(body), "refused");
    EXPECT_EQ(bc::bc_grund2_of(*st, body), uint32_t(ast::SWITCH));
    EXPECT_EQ(st->failed_count, 2u);
}

TEST_F(Compile, NinetySevenNamesAbandonPromotion) {
    std::string s = "function t(";
    for (int i = 0; i < 50; i++) s += std::string(i ? "," : "") + "p" + std::to_string(i);
    s += ") { var ";
    for (int i = 0; i < 47; i++) s += std::string(i ? "," : "") + "v" + std::to_string(i);
    s += "; return p0; }";
    uint32_t body = compile_fn(s);
    EXPECT_EQ(bc::bc_grund_of(*st, body), bc::GRUND_COLLECT);
    EXPECT_NE(listing(body), "refused");
}

TEST_F(Compile, CallsKeepArgumentsConsecutive) {
    uint32_t body = compile_fn("function t(o, x) { return o.m(x, 1); }");
    EXPECT_EQ(listing(body),
              "ldslot 0 0 0\n"
              "ldslot 1 1 0\n"
              "ldundef 2 0 0\n"
              "mov 4 0 0\n"
              "getp 5 4 0\n"
              "mov 6 1 0\n"
              "ldk 7 0 0\n"
              "callt 3 4 2\n"
              "ret 0 3 0\n"
              "halt 2 0 0\n");
    std::string many = "function t(f) { return f(";
    for (int i = 0; i < 61; i++) many += std::string(i ? "," : "") + "1";
    body = compile_fn(many + "); }");
    EXPECT_EQ(bc::bc_grund_of(*st, body), uint32_t(ast::CALL));
    many = "function t(f) { return f(";
    for (int i = 0; i < 60; i++) many += std::string(i ? "," : "") + "1";
    body = compile_fn(many + "); }");
    EXPECT_FALSE(has_op(body, "escx"));
}

TEST_F(Compile, TypeofOfAnUnboundNameAndAssignmentsToRegisters) {
    uint32_t body = compile_fn("function t(a) { return typeof nirgends; }");
    EXPECT_TRUE(has_op(body, "typeofn"));
    body = compile_fn("function t(a) { return typeof a; }");
    EXPECT_TRUE(has_op(body, "un"));
    body = compile_fn("function t(x) { x = x + 1; return x; }");
    // The assignment's own value is not kept: only the local's register is written.
    // An operator writes x's register itself, with its last instruction.
    EXPECT_EQ(ops(body), "ldslot ldundef ldk add mov ret halt");
    EXPECT_NE(listing(body).find("add 0 0 "), std::string::npos) << listing(body);
    body = compile_fn("function t(x) { x = 5; return x; }");
    EXPECT_EQ(ops(body), "ldslot ldundef ldk mov ret halt");
    body = compile_fn("function t(x) { x **= 2; return x; }");
    EXPECT_NE(listing(body).find("bin 0 0"), std::string::npos);
}

TEST_F(Compile, NamesBeyondTheFuncOperandAreNamedByBind) {
    std::string many = "var ";
    for (int i = 0; i < 300; i++) many += std::string(i ? "," : "") + "n" + std::to_string(i);
    many += "; function t() { var aFunctionValue = function () {}; return (() => aFunctionValue)(); }";
    uint32_t body = compile_fn(many);
    std::string l = listing(body);
    EXPECT_NE(l.find("func 1 0 0\nbind 0 1 4"), std::string::npos) << l;
    EXPECT_FALSE(has_op(body, "escs")) << l;
}

// ---- Statements

TEST_F(Compile, TryFinallyRoutesBreakAndReturn) {
    uint32_t body = compile_fn("function t(x) { while (x) { try { break; } finally { x = 0; } } }");
    std::string l = listing(body);
    EXPECT_NE(l.find("jk 0 8 3"), std::string::npos) << l;  // past the loop's six constant registers
    body = compile_fn("function t(x) { try { return x; } finally { x = 0; } }");
    l = listing(body);
    EXPECT_NE(l.find("jk 0 2 2"), std::string::npos) << l;
    EXPECT_NE(l.find("throw 0 3 0"), std::string::npos) << l;
}

TEST_F(Compile, ProgramsKeepCompletionValuesAndRunLoopsOverKeysInPlace) {
    // A program's for-in over a name runs as items and itnext; one whose binding needs an
    // environment per iteration is left to the tree evaluator, as a program's for-of is.
    uint32_t root = compile_program("var s = 0; for (var k in o) s++; s;");
    EXPECT_FALSE(has_op(root, "escs")) << ops(root);
    EXPECT_TRUE(has_op(root, "items")) << ops(root);
    EXPECT_TRUE(has_op(root, "itnext")) << ops(root);
    EXPECT_TRUE(has_op(root, "resv"));
    root = compile_program("var fs = []; for (let k in o) fs.push(function () { return k; });");
    EXPECT_TRUE(has_op(root, "escs")) << ops(root);
}

TEST_F(Compile, GlobalPromotionWritesBackBeforeHalt) {
    uint32_t root = compile_program("var i = 0, n = 0; while (i < 10) { n = n + i; i = i + 1; }");
    EXPECT_EQ(st->global_count, 1u);
    std::string o = ops(root);
    ASSERT_GE(o.size(), 18u);
    EXPECT_EQ(o.substr(o.size() - 18), "stname stname halt") << o;
}

TEST_F(Compile, DisabledTableRecordsNothing) {
    uint32_t root = parse("function t() { return 1; }");
    uint32_t fn = function(root);
    uint32_t body = ast::ast_d(h->store, fn);
    st->enabled = 0;
    Result<uint32_t> r = bc::bc_compile_body(h->realm, *st, h->store, body, ast::ast_a(h->store, body),
                                             ast::ast_b(h->store, body), 0, 0, fn);
    st->enabled = 1;
    EXPECT_EQ(r.value, bc::ENTRY_REFUSED);
    EXPECT_EQ(bc::bc_entry_of(*st, body), 0u);
}

TEST_F(Compile, OnlySimpleLeafFunctionsGetAFastEntry) {
    uint32_t body = compile_fn("function t(a = 1) { return a; }");
    EXPECT_EQ(bc::bc_fast_of(*st, body), 0u);
    body = compile_fn("function t(a) { return function () {}; }");
    EXPECT_EQ(bc::bc_fast_of(*st, body), 0u);
    body = compile_fn("function t(a) { return a; }");
    EXPECT_NE(bc::bc_fast_of(*st, body), 0u);
}

TEST_F(Compile, CapturedNamesStayInTheEnvironment) {
    uint32_t body = compile_fn("function t() { var x = 1; var y = 2; var g = function () { return x; }; return g() + y; }");
    std::string l = listing(body);
    EXPECT_TRUE(has_op(body, "stslot") || has_op(body, "stname")) << l;
    // y is promoted: read from its register.
    body = compile_fn("function t() { var x = 1; var g = (a = x) => a; return g(); }");
    EXPECT_NE(listing(body), "refused");
}

// ---- The two tiers on whole scripts

struct TierCase {
    const char* what;
    const char* script;
};

const TierCase TIER_CASES[] = {
    {"arithmetic", "function f(a, b) { return a * b - a / b + a % b; } print(f(7, 2), f(2 ** 53, 3));"},
    {"closures per iteration", "function t() { var fs = []; for (let i = 0; i < 3; i++) fs.push(() => i); return fs.map(f => f()).join(); } print(t());"},
    {"const loop", "function t() { var fs = []; for (const x of [1, 2]) fs.push(() => x); return fs.map(f => f()).join(); } print(t());"},
    {"switch", "function t(x) { switch (x) { case 1: return 'a'; default: case 2: return 'b'; case 3: return 'c'; } } print(t(1), t(2), t(3), t(9));"},
    {"switch tdz", "function t(x) { switch (x) { case 1: let y = 1; break; case 2: try { y; } catch (e) { return e.name; } } } print(t(2));"},
    {"for in undefined", "function t() { var n = 0; for (var k in undefined) n++; return n; } print(t());"},
    {"for of growing", "function t() { var a = [1, 2], n = 0; for (var x of a) { n++; if (a.length < 4) a.push(x); } return n; } print(t());"},
    {"destructuring", "function t(o) { let [a, b] = o; var {c} = {c: 3}; return a + b + c; } print(t([1, 2]));"},
    {"try catch finally", "function t() { var log = []; for (var i = 0; i < 3; i++) { try { if (i == 1) continue; if (i == 2) throw i; log.push(i); } catch (e) { log.push('c' + e); } finally { log.push('f'); } } return log.join(); } print(t());"},
    {"nested finally", "function t() { var s = ''; out: for (;;) { try { try { break out; } finally { s += 'a'; } } finally { s += 'b'; } } return s; } print(t());"},
    {"return through finally", "function t() { try { return 'r'; } finally { print('f'); } } print(t());"},
    {"finally return wins", "function t() { try { throw 1; } finally { return 2; } } print(t());"},
    {"labels", "function t() { var n = 0; a: for (var i = 0; i < 3; i++) { b: for (var j = 0; j < 3; j++) { if (j == 1) continue a; n++; } } return n; } print(t());"},
    {"catch captured", "function t() { try { throw 5; } catch (e) { return (() => e)(); } } print(t());"},
    {"named function expression", "var f = function g() { return typeof g; }; print(f(), f.name);"},
    {"inferred names", "function t() { var a = function () {}; let b = () => 1; const c = function () {}; return a.name + b.name + c.name; } print(t());"},
    {"compound members", "function t() { var o = {p: 1}; o.p += 2; o['p'] *= 3; o.q ?" "?= 7; o.p ||= 0; return o.p + ',' + o.q; } print(t());"},
    {"logical assign register", "function t(a) { a &&= 3; var b = null; b ?" "?= 4; return a + b; } print(t(1), t(0));"},
    {"update globals", "var g = 1; function t() { g++; ++g; return g--; } print(t(), g);"},
    {"typeof", "function t() { return typeof nope + typeof t; } print(t());"},
    {"this and new", "function P(x) { this.x = x; } P.prototype.get = function () { return this.x; }; function t() { return new P(4).get(); } print(t());"},
    {"tdz", "function t() { try { x; } catch (e) { return e.constructor.name; } let x = 1; } print(t());"},
    {"const assignment", "function t() { const c = 1; try { c = 2; } catch (e) { return e.constructor.name; } } print(t());"},
    {"const update", "function t() { const c = 1; try { c++; } catch (e) { return e.constructor.name; } } print(t());"},
    {"arguments", "function t() { return arguments.length; } print(t(1, 2, 3));"},
    {"program completion", "var r = eval('var q = 1; q + 1;'); print(r);"},
    {"block with function", "function t() { { function inner() { return 3; } return inner(); } } print(t());"},
    {"do while continue", "function t() { var i = 0, n = 0; do { i++; if (i % 2) continue; n++; } while (i < 6); return n; } print(t());"},
    {"while break value", "function t() { var i = 0; while (true) { if (++i > 4) break; } return i; } print(t());"},
    {"global promotion", "var i = 0, n = 0; while (i < 5) { n = n + i; i = i + 1; } print(n, i);"},
    {"for in keys", "function t(o) { var ks = ''; for (var k in o) ks += k; return ks; } print(t({a: 1, b: 2}));"},
    {"for of pattern", "function t() { var s = 0; for (let [a, b] of [[1, 2], [3, 4]]) s += a * b; return s; } print(t());"},
    {"spread call", "function t(...a) { return Math.max(...a); } print(t(1, 5, 2));"},
    {"getter escapes", "function t() { var o = {get x() { return 9; }}; return o.x; } print(t());"},
    {"class escapes", "function t() { class A { m() { return 2; } } return new A().m(); } print(t());"},
    {"deep nesting", "function t(x) { return ((((((((((x + 1) + 1) + 1) + 1) + 1) + 1) + 1) + 1) + 1) + 1); } print(t(0));"},
    {"in and instanceof", "function t(o) { return ('a' in o) + ',' + (o instanceof Object); } print(t({a: 1}));"},
    {"string concat", "function t() { var s = ''; for (var i = 0; i < 5; i++) s += i; return s; } print(t());"},
    {"throw uncaught inner", "function t() { throw new TypeError('m'); } try { t(); } catch (e) { print(e.name, e.message); }"},
    {"computed keys", "function t(k) { var o = {[k]: 1, 'b': 2, c: 3}; return Object.keys(o).join(); } print(t('a'));"},
    {"names of function values", "var q0, q1, q2, q3, q4, q5, q6, q7, q8, q9, r0, r1, r2, r3, r4, r5, r6, r7, r8, r9; function t() { var fnWithAName = function () {}; let other = function () {}; return fnWithAName.name + other.name; } print(t());"},
    {"holes", "function t() { var a = [1, , 3]; return (1 in a) + ',' + a.length; } print(t());"},
    {"names only for a function written there",
     "function t() { var a = (0, function () {}), b = (function () {}), c = [function () {}][0]; var d; "
     "d = (0, () => 1); var [e = (0, function () {}), g = function () {}] = []; "
     "return [a.name, b.name, c.name, d.name, e.name, g.name].join('/'); } print(t());"},
    {"minus and not of a BigInt wrapper",
     "function t() { var w = Object(5n); return String(-w) + ',' + String(~w); } print(t());"},
};

// Loops whose number operands come from their constant pools: more constants than a pool holds,
// nested loops sharing the outer pool, labels, finally, generators, per-iteration lets, loops five
// deep (the fifth has no pool) and a loop of the program itself.
const tier_cases::Case LOOP_CONSTANT_CASES[] = {
    {"number operands of loops in every tier",
     "function many(n) { var s = 0; for (var i = 0; i < n; i++) { s += (i & 3) + (i | 8) + (i ^ 5) + (i >> 1) + (i << 2) + (i % 7) + i * 0.5 + (i >>> 30) + 11 + 13; } return s; }"
     "function nested(n) { var s = 0; for (var i = 0; i < n; i++) { var j = 0; while (j < 3) { s += j * 100 + 7; j += 1; } do { s -= 2; } while (s % 5 != 0 && s > 9); } return s; }"
     "function ctl(n) { var s = 0; outer: for (var i = 0; i < n; i++) { for (var j = 0; j < 10; j++) { if (j == 4) continue outer; if (i == 6) break outer; s += j + 3; } } return s; }"
     "function fin(n) { var s = 0; for (var i = 0; i < n; i++) { try { if (i == 2) continue; if (i == 5) throw 42; s += i * 3; } catch (e) { s += e + 1; } finally { s += 1000; } } return s; }"
     "function* gen(n) { for (var i = 0; i < n; i++) yield i * 2 + 1; } function gsum(n) { var s = 0; for (var v of gen(n)) s += v & 6; return s; }"
     "function lets(n) { var fs = []; for (let i = 0; i < n; i++) fs.push(() => i * 3 + 1); return fs.map(f => f()).join(); }"
     "function deep(n) { var s = 0; for (var a = 0; a < n; a++) for (var b = 0; b < 2; b++) for (var c = 0; c < 2; c++) for (var d = 0; d < 2; d++) for (var e = 0; e < 2; e++) s += a * 16 + b * 8 + c * 4 + d * 2 + e + 0.25; return s; }"
     "var top = 0; for (var k = 0; k < 50; k++) top += k * 1.5 + 2; var out = [];"
     "for (var r = 0; r < 2; r++) out.push(many(40), nested(9), ctl(10), fin(7), gsum(9), lets(4), deep(3), top);"
     "print(out.join(' '));",
     "6777 2835 108 7085 24 1,4,7,10 1140 1937.5 6777 2835 108 7085 24 1,4,7,10 1140 1937.5\n"},
};

TEST(CompileTiers, LoopConstantsAgreeInEveryTier) { tier_cases::check_all(LOOP_CONSTANT_CASES, true); }

TEST(CompileTiers, LoopConstantsAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(LOOP_CONSTANT_CASES);
}

// Loops run by the eval built-in, which count longer before their translation: nested evals, an
// eval left by a throw (the loops after it count as usual again) and a function made by an eval
// and called after it returned.
const tier_cases::Case EVAL_LOOP_CASES[] = {
    {"loops in eval code in every tier",
     "var e1 = eval(\"var s = 0; for (var i = 0; i < 700; i++) s += i & 7; s\");"
     "var e2 = eval(\"var t = 0; for (var i = 0; i < 30; i++) t += eval('var u = 0; for (var j = 0; j < 40; j++) u += j; u'); t\");"
     "var e3; try { eval(\"for (var i = 0; i < 90; i++) if (i == 80) throw i;\"); } catch (x) { e3 = x; }"
     "var f = eval(\"(function (n) { var s = 0; for (var i = 0; i < n; i++) s += i * 2; return s; })\");"
     "var after = 0; for (var k = 0; k < 300; k++) after += k % 5;"
     "print([e1, e2, e3, f(500), f(3), after].join(' '));",
     "2442 23400 80 249500 6 600\n"},
};

TEST(CompileTiers, LoopsInEvalCodeAgreeInEveryTier) { tier_cases::check_all(EVAL_LOOP_CASES, true); }

// Object literals of constant keys, made from their site's key template: every table size (one
// to three keys, four to seven, up to sixteen), repeated keys (the last value wins, the first
// place stays), values that are references, objects changed after they were made, and each site
// run many times; array literals with and without room in the vector's own record, holes and
// spreads.
const tier_cases::Case LITERAL_CASES[] = {
    {"object literals of every size in every tier",
     "function show(o) { return Object.keys(o).map(function (k) { var v = o[k]; return k + '=' + (typeof v == 'object' && v ? '{' + show(v) + '}' : v); }).join(','); }"
     "function make(i) { var r = [];"
     "  r.push({a: i});"
     "  r.push({z: i, y: 'y', x: null});"
     "  r.push({p: i, q: {n: i + 1}, r: [i], s: undefined});"
     "  r.push({k1: 1, k2: 2, k3: 3, k4: 4, k5: 5, k6: 6, k7: i});"
     "  r.push({b1: 1, b2: 2, b3: 3, b4: 4, b5: 5, b6: 6, b7: 7, b8: 8, b9: i});"
     "  r.push({c0: 0, c1: 1, c2: 2, c3: 3, c4: 4, c5: 5, c6: 6, c7: 7, c8: 8, c9: 9, ca: 10, cb: 11, cc: 12, cd: 13, ce: 14, cf: i});"
     "  r.push({d: 1, e: 2, d: i});"
     "  r.push({f1: 1, f2: 2, f3: 3, f1: 4, f4: 5, f5: i, f2: 7, f6: 8, f7: 9});"
     "  r.push({'0x': i, 'a b': 2, 'constructor': 3, 'length': 4});"
     "  return r; }"
     "var last, sum = 0;"
     "for (var i = 0; i < 300; i++) { last = make(i); sum += last[5].cf + last[6].d + last[7].f5 + last[2].q.n; }"
     "var g = make(7)[3]; g.k8 = 8; delete g.k1; g.k2 = 'two';"
     "print(last.map(show).join(' | ')); print(show(g), sum, Object.getOwnPropertyNames(make(1)[4]).length,"
     "  JSON.stringify(Object.getOwnPropertyDescriptor(make(2)[1], 'y')));",
     "a=299 | z=299,y=y,x=null | p=299,q={n=300},r={0=299},s=undefined | k1=1,k2=2,k3=3,k4=4,k5=5,k6=6,k7=299 | "
     "b1=1,b2=2,b3=3,b4=4,b5=5,b6=6,b7=7,b8=8,b9=299 | c0=0,c1=1,c2=2,c3=3,c4=4,c5=5,c6=6,c7=7,c8=8,c9=9,ca=10,cb=11,cc=12,cd=13,ce=14,cf=299 | "
     "d=299,e=2 | f1=4,f2=7,f3=3,f4=5,f5=299,f6=8,f7=9 | 0x=299,a b=2,constructor=3,length=4\n"
     "k2=two,k3=3,k4=4,k5=5,k6=6,k7=7,k8=8 179700 9 {\"value\":\"y\",\"writable\":true,\"enumerable\":true,\"configurable\":true}\n"},
    {"array literals of every size in every tier",
     "function mk(i) { return [[], [i], [1, 2, 3, i], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, i], [1, , i], [...[1, 2], i, ...'ab'], [{k: i}, [i]]]; }"
     "var last, sum = 0;"
     "for (var i = 0; i < 300; i++) { last = mk(i); sum += last[3][16] + last[2].length + last[6][0].k; }"
     "var g = mk(5); g[0].push(1); g[2][9] = 9; g[4].length = 1;"
     "print(last.map(function (a) { return a.length + ':' + JSON.stringify(a); }).join(' '), sum, (1 in last[4]), g[0], g[2].length, g[4]);",
     "0:[] 1:[299] 4:[1,2,3,299] 17:[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,299] 3:[1,null,299] 5:[1,2,299,\"a\",\"b\"] "
     "2:[{\"k\":299},[299]] 90900 false 1 10 1\n"},
    {"array literals of literals alone, each run a fresh array",
     "function mk() { return [[0, 1.5, 'x', true, null, -0], ['only'], [2.25, 2.25], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]]; }"
     "var prev = mk(), same = 0, sum = 0;"
     "for (var i = 0; i < 300; i++) { var m = mk(); if (m[0] === prev[0] || m[3] === prev[3]) same++;"
     "  m[0][0] = i; m[1].push(i); m[2][1] += i; m[3].length = 2; sum += m[0][0] + m[2][1] + m[1].length + m[3].length; prev = m; }"
     "var f = mk(); print(same, sum, JSON.stringify(f), 1 / f[0][5], f[3].length);",
     "0 91575 [[0,1.5,\"x\",true,null,0],[\"only\"],[2.25,2.25],[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]] -Infinity 16\n"},
    {"small literals by the thousand, kept across many cell words and blocks, values made just before, some grown after",
     "function mk(i) { return {a: i, b: [i, 'x' + i], c: {d: i * 2}}; } function two(i) { return {l: i & 1 ? null : {v: i}, r: 'n' + i}; }"
     "var keep = [], pairs = [], grew = [];"
     "for (var i = 0; i < 1200; i++) { keep.push(mk(i)); pairs.push(two(i)); var g = {p: i, q: i + 1}; if (i % 500 == 0) g['k' + i] = i; grew.push(g); }"
     "var junk = 0; for (var j = 0; j < 5000; j++) junk += [j, j + 1, 'y' + j].length; var s = 0, bad = 0;"
     "for (var i = 0; i < keep.length; i++) { var o = keep[i], p = pairs[i];"
     "  if (o.a !== i || o.b[0] !== i || o.b[1] !== 'x' + i || o.c.d !== i * 2 || p.r !== 'n' + i || (i & 1 ? p.l !== null : p.l.v !== i)) bad++;"
     "  s += o.a + o.c.d + grew[i].q; }"
     "print(bad, s, junk, Object.keys(keep[1199]).join(), Object.keys(grew[1000]).join(), Object.keys(grew[1001]).join(), JSON.stringify(pairs[4]));",
     "0 2878800 15000 a,b,c p,q,k1000 p,q {\"l\":{\"v\":4},\"r\":\"n4\"}\n"},
    {"literals of eight to eleven keys by the hundred, kept, values made just before, some grown or cut after",
     "function wide(i) { return {w0: i, w1: 'a' + i, w2: [i], w3: {v: i}, w4: null, w5: i * 2, w6: undefined, w7: 'b' + i, w8: i & 1 ? {u: i} : i, w9: -0}; } "
     "function eight(i) { return {e1: i, e2: i + 1, e3: 'x' + i, e4: [i, i], e5: 5, e6: 6, e7: {k: i}, e8: i}; } "
     "var keep = [], bad = 0, s = 0; "
     "for (var i = 0; i < 400; i++) { var o = wide(i), e = eight(i); if (i % 100 == 0) { o.extra = i; e.more = i; delete o.w4; } keep.push(o, e); } "
     "for (var j = 0; j < 600; j++) s += eight(j).e2 - wide(j).w0; "
     "for (var i = 0; i < 400; i++) { var o = keep[2 * i], e = keep[2 * i + 1]; "
     "  if (o.w0 !== i || o.w1 !== 'a' + i || o.w2[0] !== i || o.w3.v !== i || o.w5 !== i * 2 || o.w7 !== 'b' + i || (i & 1 ? o.w8.u !== i : o.w8 !== i) || e.e4[1] !== i || e.e7.k !== i || e.e3 !== 'x' + i) bad++; } "
     "print(bad, s, Object.keys(keep[0]).join(), Object.keys(keep[1]).join(), Object.keys(keep[3]).join(), 1 / keep[4].w9, JSON.stringify(Object.getOwnPropertyDescriptor(keep[7], 'e8')));",
     "0 600 w0,w1,w2,w3,w5,w6,w7,w8,w9,extra e1,e2,e3,e4,e5,e6,e7,e8,more e1,e2,e3,e4,e5,e6,e7,e8 -Infinity {\"value\":3,\"writable\":true,\"enumerable\":true,\"configurable\":true}\n"},
};

TEST(CompileTiers, ObjectLiteralsAgreeInEveryTier) { tier_cases::check_all(LITERAL_CASES, true); }

TEST(CompileTiers, ObjectLiteralsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(LITERAL_CASES); }

// The Array constructor in every form (none, a length, one element of another kind, several;
// lengths that throw), new of the realm's own Array while the global is replaced and restored,
// an Array of a closure's own, a subclass and another new.target: the made-in-line array differs
// in nothing.
const tier_cases::Case ARRAY_CTOR_CASES[] = {
    {"each form of the Array constructor, its errors and new of the realm's own Array made hot",
     "function forms(i) { var r = []; "
     "  var e = new Array(); e.push(i); r.push(e.length + ':' + e[0]); "
     "  var h = new Array(3); r.push(h.length + ':' + (1 in h) + ':' + JSON.stringify(h)); "
     "  r.push(new Array(0).length, new Array('3').length + new Array('3')[0], JSON.stringify(new Array(1, 'b', i))); "
     "  r.push(Array().length, Array(2).length, JSON.stringify(Array('x', i)), new Array(4294967295).length); "
     "  [2.5, -1, 4294967296, NaN].forEach(function (n) { try { new Array(n); r.push('no'); } catch (x) { r.push(x instanceof RangeError); } }); "
     "  r.push(Object.getPrototypeOf(new Array()) === Array.prototype, Array.isArray(new Array()), Object.isExtensible(new Array())); "
     "  return r.join(); } "
     "var last, n = 0; "
     "for (var i = 0; i < 300; i++) { last = forms(i); var a = new Array(); a[2] = i; n += a.length; } "
     "print(last, n);",
     "1:299,3:false:[null,null,null],0,13,[1,\"b\",299],0,2,[\"x\",299],4294967295,true,true,true,true,true,true,true 900\n"},
    {"new Array() under a reassigned global, a closure's own Array, a subclass and another new.target",
     "function mk() { return new Array(); } "
     "var mkl = (function () { var Array = function () { this.own = 1; }; return function () { return new Array(); }; })(); "
     "var Orig = Array, seen = []; "
     "for (var i = 0; i < 300; i++) { "
     "  if (i == 100) Array = function () { this.k = 'replaced'; }; "
     "  if (i == 150) Array = Orig; "
     "  if (i == 200) Array = Object; "
     "  if (i == 250) Array = Orig; "
     "  var a = mk(), b = mkl(); "
     "  if (i % 50 == 0 || i % 50 == 1) seen.push(i + ':' + Orig.isArray(a) + ':' + a.k + ':' + a.length + ':' + b.own); "
     "} "
     "class Stack extends Array { top() { return this[this.length - 1]; } } "
     "function F() {} "
     "F.prototype = Object.create(Array.prototype); "
     "var st, rc; "
     "for (var i = 0; i < 300; i++) { st = new Stack(); st.push(i); rc = Reflect.construct(Array, [], F); } "
     "print(seen.join(' '), st.top(), st instanceof Stack, Array.isArray(st), Object.getPrototypeOf(rc) === F.prototype, Array.isArray(rc));",
     "0:true:undefined:0:1 1:true:undefined:0:1 50:true:undefined:0:1 51:true:undefined:0:1 100:false:replaced:undefined:1 101:false:replaced:undefined:1 150:true:undefined:0:1 151:true:undefined:0:1 200:false:undefined:undefined:1 201:false:undefined:undefined:1 250:true:undefined:0:1 251:true:undefined:0:1 299 true true true true\n"},
};

TEST(CompileTiers, ArrayConstructorAgreesInEveryTier) { tier_cases::check_all(ARRAY_CTOR_CASES, true); }

TEST(CompileTiers, ArrayConstructorAgreesUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(ARRAY_CTOR_CASES); }

// Integers joined to strings and parts of every short copy length (the in-line copies of up to
// 32 units and the digits made two at a time), in every tier.
const tier_cases::Case STRING_PART_CASES[] = {
    {"integers of every digit count and both signs joined to strings, parts of 14 to 34 units",
     "var xs = [0, 7, 10, 42, 99, 100, 101, 999, 1000, 65536, 123456, 999999, 1000000, 2147483647, 4503599627370495, -1, -10, -99, -100, -123456, -2147483648, -4503599627370496];"
     "var out = [], keep = [];"
     "for (var i = 0; i < xs.length; i++) { var x = xs[i]; out.push('k' + x, x + '', String(x)); }"
     "var label = 'seventeen units: ';"
     "for (var r = 0; r < 200; r++) { keep.push(label + r, 'leaf ' + (r * 7919 - 500000), label + (r * 104729)); }"
     "var parts = [];"
     "for (var n = 14; n <= 34; n++) { var t = 'abcdefghijklmnopqrstuvwxyz0123456789'.slice(0, n); parts.push((t + '|').length, ('<' + t + t.slice(0, n - 13) + '>').slice(n - 3)); }"
     "print(out.join(' ')); print(keep[3], keep[301], keep[599], keep.length, keep.join('').length); print(parts.join(','));",
     "k0 0 0 k7 7 7 k10 10 10 k42 42 42 k99 99 99 k100 100 100 k101 101 101 k999 999 999 k1000 1000 1000 k65536 6553"
     "6 65536 k123456 123456 123456 k999999 999999 999999 k1000000 1000000 1000000 k2147483647 2147483647 2147483647"
     " k4503599627370495 4503599627370495 4503599627370495 k-1 -1 -1 k-10 -10 -10 k-99 -99 -99 k-100 -100 -100 k-123"
     "456 -123456 -123456 k-2147483648 -2147483648 -2147483648 k-4503599627370496 -4503599627370496 -450359962737049"
     "6\n"
     "seventeen units: 1 leaf 291900 seventeen units: 20841071 600 11025\n"
     "15,klmna>,16,lmnoab>,17,mnopabc>,18,nopqabcd>,19,opqrabcde>,20,pqrsabcdef>,21,qrstabcdefg>,22,rstuabcdefgh>,23"
     ",stuvabcdefghi>,24,tuvwabcdefghij>,25,uvwxabcdefghijk>,26,vwxyabcdefghijkl>,27,wxyzabcdefghijklm>,28,xyz0abcde"
     "fghijklmn>,29,yz01abcdefghijklmno>,30,z012abcdefghijklmnop>,31,0123abcdefghijklmnopq>,32,1234abcdefghijklmnopq"
     "r>,33,2345abcdefghijklmnopqrs>,34,3456abcdefghijklmnopqrst>,35,4567abcdefghijklmnopqrstu>\n"},
};

TEST(CompileTiers, StringPartsAgreeInEveryTier) { tier_cases::check_all(STRING_PART_CASES, true); }

TEST(CompileTiers, StringPartsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(STRING_PART_CASES); }

// Operands read in place from a local's register and results written straight into it: every
// case where the rest of the expression assigns the local (which must then be read first), tests
// of !, compound assignments whose value nobody reads, declarations taking a call's result,
// element stores whose base the value reassigns, and bodies that end without a return.
const tier_cases::Case IN_PLACE_CASES[] = {
    {"locals read in place and written straight in every tier",
     "function opw(i) { return i + (i = 10); }"
     "function post(i) { return i + i++; }"
     "function pre(i) { return i * ++i; }"
     "function cmpw(i) { return i < (i = 10, 5) ? \"lt\" : \"ge\"; }"
     "function callr(i) { var o = { m: function (k) { return k * 2; } }; return i * o.m(i) + i; }"
     "function nots(x) { var r = \"\"; if (!x) r += \"a\"; else r += \"b\"; if (!!x) r += \"c\"; r += !x ? \"d\" : \"e\"; var n = 0; while (!(n > 2)) n++; return r + n; }"
     "function base(a, i) { var keep = a; a[i] = (a = [9, 8])[1]; return keep.join() + \"/\" + a.join(); }"
     "function base2(a, i) { var k = function () { return 1; }; a[k()] = a.length; a[i] = a[k()] + a[0]; return a.join(); }"
     "function upd(n) { var s = 0, i, t = 1; for (i = 0; i < n; i += 2, s += i) t *= 2; return s + \":\" + t + \":\" + i; }"
     "function stmts() { var x = 1, y = 0, z = 5, w = null; x += 3; y ||= 5; z &&= 0; w ??= 7; x -= x - 1; return [x, y, z, w].join(); }"
     "function decl(o) { var c = o.m(c); var d = d + 1; var e = o.m(e + 2); return [c, d, e].join(); }"
     "function cond(x, k) { return (x ? x : k) + (x ? k : x); }"
     "function thrower() { throw 3; }"
     "function tryd() { var v = 1; try { var v = thrower(); } catch (e) { } return v; }"
     "function trya() { var v = 1; try { v = thrower(); } catch (e) { } return v; }"
     "function noRet() { this.x = 1; }"
     "function fin(h) { var c = 0; function g() { try { h(); } finally { c++; } } g(); g(); return c; }"
     "function ofl(a) { var s = 0; for (var v of a) s += v; }"
     "function Pt(x) { this.x = x; }"
     "Pt.prototype.get = function () { return this.x; };"
     "function sloppyThis() { return typeof this; }"
     "function mem(o) { var keep = o; o.k = (o = {}, 5); return keep.k + \":\" + o.k; }"
     "function comp(x) { x += (x = 3); var y = 2; y *= y + 1; return x + \":\" + y; }"
     "var out = [];"
     "for (var r = 0; r < 3; r++) { "
     "  out.push(opw(1), post(1), pre(2), cmpw(3), callr(3), nots(0), nots(\"\"), nots(NaN), nots({}), nots(\"a\"), "
     "           base([1, 2], 0), base2([1, 2, 3], 2), upd(7), stmts(), decl({ m: function (q) { return String(q); } }), "
     "           cond(0, 4), cond(2, 4), tryd(), trya(), noRet(), typeof new noRet(), new noRet().x, fin(function () {}), "
     "           ofl([1, 2]), new Pt(7).get(), sloppyThis(), mem({}), comp(1));"
     "}"
     "print(out.join(\" \"));",
     "11 2 6 lt 21 ad3 ad3 ad3 bce3 bce3 8,2/9,8 1,3,4 20:16:8 1,5,0,7 undefined,NaN,NaN 4 6 1 1  object 1 2  7 object 5:undefined 4:6 11 2 6 lt 21 ad3 ad3 ad3 bce3 bce3 8,2/9,8 1,3,4 20:16:8 1,5,0,7 undefined,NaN,NaN 4 6 1 1  object 1 2  7 object 5:undefined 4:6 11 2 6 lt 21 ad3 ad3 ad3 bce3 bce3 8,2/9,8 1,3,4 20:16:8 1,5,0,7 undefined,NaN,NaN 4 6 1 1  object 1 2  7 object 5:undefined 4:6\n"},
};

TEST(CompileTiers, LocalsReadInPlaceAgreeInEveryTier) { tier_cases::check_all(IN_PLACE_CASES, true); }

TEST(CompileTiers, LocalsReadInPlaceAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(IN_PLACE_CASES);
}

// Method reads on Maps and Sets served by cached sites: an own method added later, a patched and a
// replaced prototype, a subclass, and Map/Set methods called on their argument words (forEach's
// callback among them) must all see what an uncached read sees.
const tier_cases::Case MAP_SITE_CASES[] = {
    {"map_methods_follow_own_and_prototype_changes",
     "var m = new Map([[1, 'a']]); var s = new Set([2]);"
     "function g(x) { return x.get(1); } function h(x) { return x.has(2); }"
     "var out = [];"
     "for (var i = 0; i < 3; i++) { out.push(g(m)); out.push(h(s)); }"
     "m.get = function () { return 'own'; }; s.has = function () { return 'oh'; };"
     "out.push(g(m), h(s)); delete m.get; Map.prototype.get = function () { return 'p' + this.size; };"
     "out.push(g(m));"
     "class M2 extends Map { get(k) { return 'sub' + super.get(k); } }"
     "out.push(g(new M2([[1, 'z']])));"
     "Object.setPrototypeOf(m, { get: function () { return 'np'; } }); out.push(g(m));"
     "var t = new Map(); t.set('k', 1).set(2, 'v'); var seen = [];"
     "t.forEach(function (v, k, c) { seen.push(k + '=' + v + (c === t)); if (k === 'k') t.delete(2); });"
     "out.push(seen.join('/'), typeof m[0], m.length);"
     "print(out.join(' '));",
     "a true a true a true own oh p1 subp1 np k=1true undefined \n"},
};

TEST(CompileTiers, MapAndSetMethodSitesAgreeInEveryTier) { tier_cases::check_all(MAP_SITE_CASES, true); }

TEST(CompileTiers, MapAndSetMethodSitesAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(MAP_SITE_CASES);
}

// Closures made in a loop: named expressions and their own immutable name binding (ignored in
// sloppy code, a TypeError in strict code, shadowed by a parameter or var), and reads of lazy
// function objects (length, call, apply, bind, keys they lack) next to ones that make them whole.
const tier_cases::Case FUNCTION_CASES[] = {
    {"named function expressions and lazy function reads in every tier",
     "var out = [];"
     "for (var i = 0; i < 2; i++) {"
     "  var fact = function fact(k) { return k <= 1 ? 1 : k * fact(k - 1); };"
     "  var self = function me() { me = 5; return typeof me; };"
     "  var strict = function me2() { 'use strict'; try { me2 = 1; } catch (e) { return e instanceof TypeError; } return false; };"
     "  var shadow = function sh(sh) { return sh; };"
     "  var shadow2 = function sv() { var sv = 3; return sv; };"
     "  out.push(fact(5), self(), strict(), shadow(7), shadow2(), fact.name, fact.length);"
     "  var f = function (a, b) { return this.k + a + b; };"
     "  var g = (x) => x;"
     "  out.push(f.length, f.call({k: 1}, 2, 3), f.apply({k: 2}, [3, 4]), f.bind({k: 3}, 4)(5), f.x, g.prototype, 'prototype' in g);"
     "  var h = function (a) {};"
     "  Object.defineProperty(h, 'length', {value: 9});"
     "  var d = function (a, b) {}; delete d.length;"
     "  out.push(h.length, d.length, Object.getOwnPropertyNames(function (q) {}).join('/'));"
     "}"
     "var saved = Function.prototype.call;"
     "Function.prototype.call = function () { return 'mine'; };"
     "var m = function () {};"
     "out.push(m.call(), m.length);"
     "Function.prototype.call = saved;"
     "print(out.join(' '));",
     "120 function true 7 3 fact 1 2 6 9 12   false 9 0 length/name/prototype 120 function true 7 3 fact 1 2 6 9 12   false 9 0 length/name/prototype mine 0\n"},
};

// Closures made in a loop from the kept words of their node: names (own, inferred, none),
// lengths of simple and other parameter lists, methods, arrows, generators and async functions
// (made the general way), a closure over a loop's let, and more function nodes made in turn than
// the memo has entries (code made by eval). Calls whose environment is made from the arguments
// (fewer and more of them than parameters). And sums and differences of small integers at the
// ends of their range.
const tier_cases::Case CLOSURE_MAKING_CASES[] = {
    {"closures made from their node's kept words in every tier",
     "var out = [];"
     "var src = 'var fs = [];';"
     "for (var k = 0; k < 70; k++) src += 'fs.push(function (a' + k + ', b) { return a' + k + ' + ' + k + '; });';"
     "for (var i = 0; i < 3; i++) {"
     "  var plain = function (a, b, c) { return a; };"
     "  var named = function nm(x) { return x; };"
     "  var arrow = (p, q) => p + q;"
     "  var defs = function (a, b = 2, ...r) { return b; };"
     "  var rest = function (...r) { return r.length; };"
     "  var o = { m(x, y) { return x; }, f: function (z) {} };"
     "  var gen = function* (a) { yield a; };"
     "  var asy = async function (a, b) {};"
     "  let cap = i * 3;"
     "  var get = function () { return cap + i; };"
     "  out.push(plain.name, plain.length, named.name, arrow.name, arrow.length, defs.length, defs(1), rest.length, rest(1, 2, 3),"
     "           o.m.name, o.m.length, 'prototype' in o.m, o.f.name, gen.name, gen.length, asy.name, asy.length, get(),"
     "           typeof plain.prototype, plain.prototype.constructor === plain, Object.keys(plain).length, (function () {}).name === '');"
     "  eval(src);"
     "  var s = 0;"
     "  for (var j = 0; j < fs.length; j++) s += fs[j](j) + fs[j].length;"
     "  out.push(s, fs[69].name);"
     "}"
     "print(out.join(' '));",
     "plain 3 nm arrow 2 1 2 0 3 m 2 false f gen 1 asy 2 0 object true 0 true 4970  plain 3 nm arrow 2 1 2 0 3 m 2 false f gen 1 asy 2 4 object true 0 true 4970  plain 3 nm arrow 2 1 2 0 3 m 2 false f gen 1 asy 2 8 object true 0 true 4970 \n"},
    {"calls of bodies whose environment is made straight from the arguments in every tier",
     "function counter(start) { var n = start; return function (step) { n = n + step; return n; }; }"
     "function pair(a, b, c) { var t = a; return () => [t, b, c, a = a + 1].join(); }"
     "function none() { var z = typeof this; return function () { return z; }; }"
     "var out = [];"
     "for (var i = 0; i < 4; i++) {"
     "  var c = counter(i * 10), p = pair(i), q = pair(i, 'b', 'c', 'extra');"
     "  c(1); c(2);"
     "  out.push(c(3), p(), p(), q(), none()());"
     "}"
     "print(out.join(' '));",
     "6 0,,,1 0,,,2 0,b,c,1 object 16 1,,,2 1,,,3 1,b,c,2 object 26 2,,,3 2,,,4 2,b,c,3 object 36 3,,,4 3,,,5 3,b,c,4 object\n"},
    {"small-integer sums and differences at the ends of the range in every tier",
     "var big = 4503599627370495, small = -4503599627370496, r = [];"
     "for (var i = 0; i < 3; i++) {"
     "  r.push(big + i, small - i, big - (-i), small + (-i), (big + i) - 1, i - big, (small + i) - 1, -1 - small, big + big, small + small, small - big);"
     "}"
     "print(r.join(' '));",
     "4503599627370495 -4503599627370496 4503599627370495 -4503599627370496 4503599627370494 -4503599627370495 -4503599627370497 4503599627370495 9007199254740990 -9007199254740992 -9007199254740991 4503599627370496 -4503599627370497 4503599627370496 -4503599627370497 4503599627370495 -4503599627370494 -4503599627370496 4503599627370495 9007199254740990 -9007199254740992 -9007199254740991 4503599627370497 -4503599627370498 4503599627370497 -4503599627370498 4503599627370496 -4503599627370493 -4503599627370495 4503599627370495 9007199254740990 -9007199254740992 -9007199254740991\n"},
};

// Call set-up, repeated so that later calls take the kept layouts: fewer and more arguments than
// parameters, a body with ten locals, this of sloppy, strict and arrow functions, an inner
// function declaration, and closures that keep each call's own environment.
const tier_cases::Case CALL_SETUP_CASES[] = {
    {"call environments laid out in every tier",
     "var out = [];"
     "function wide(a, b, c) { var d = a + 1, e = b + 2, f = c + 3, g = d + e, h = f + g; return [a, b, c, h, typeof c].join(','); }"
     "function two(a, b) { return typeof this + ':' + a + ':' + b; }"
     "function st(a) { 'use strict'; return typeof this + ':' + a; }"
     "var arrow = (x) => typeof this + x;"
     "function keeps(a) { var k = a * 2; function get() { return k + a; } return get; }"
     "function inner(a, b) { var t = a; function twice(q) { return q * 2; } return twice(t) + b; }"
     "for (var i = 0; i < 4; i++) {"
     "  out.push(wide(i), wide(i, 1, 2, 3), two.call(5, i), two.call(null), st.call(7, i), arrow(i), inner(i, 1));"
     "  var f = keeps(i), g = keeps(i + 10);"
     "  out.push(f(), g(), f());"
     "}"
     "print(out.join(' '));",
     "0,,,NaN,undefined 0,1,2,9,number object:0:undefined object:undefined:undefined number:0 object0 1 0 30 0 "
     "1,,,NaN,undefined 1,1,2,10,number object:1:undefined object:undefined:undefined number:1 object1 3 3 33 3 "
     "2,,,NaN,undefined 2,1,2,11,number object:2:undefined object:undefined:undefined number:2 object2 5 6 36 6 "
     "3,,,NaN,undefined 3,1,2,12,number object:3:undefined object:undefined:undefined number:3 object3 7 9 39 9\n"},
};

// Calls whose body is one return, answered to arithmetic around the call: doubles, -0, NaN,
// integers, strings and objects back, a throw inside the returned expression caught outside,
// the operands' order of evaluation, and recursion; and answered to other callers: this, a
// getter, void, a nested call, a throw.
const tier_cases::Case RETURN_NUMBER_CASES[] = {
    {"one-return bodies answered as values in every tier",
     "var o = {k: 3, get g() { return this.k + 1; }, me: function () { return this; }, v: function () { return void 0; }};"
     "function pick(a, b) { return a ? b : o; }"
     "function wrap(x) { return pick(x, [x, o.g]); }"
     "function boom(x) { return x.y.z; }"
     "var out = [];"
     "for (var i = 0; i < 3; i++) {"
     "  var r = wrap(i);"
     "  out.push(o.me() === o, typeof o.v(), r === o ? 'o' : r.join('/'), o.g);"
     "  try { boom(null); out.push('no'); } catch (e) { out.push(e instanceof TypeError); }"
     "  try { var q = boom({}); out.push('no'); } catch (e) { out.push(e.constructor.name); }"
     "}"
     "print(out.join(' '));",
     "true undefined o 4 true TypeError true undefined 1/4 4 true TypeError true undefined 2/4 4 true TypeError\n"},
    {"one-return bodies answered to arithmetic in every tier",
     "var log = [];"
     "function half(x) { return x * 0.5; }"
     "function negz(x) { return -x * 0; }"
     "function nan(x) { return x / 0 - x / 0; }"
     "function cat(a, b) { return a + b; }"
     "function obj(x) { return {valueOf: function () { log.push('v' + x); return x; }}; }"
     "function bad(o) { return o.p.q * 2; }"
     "function side(t) { log.push(t); return t * 1.5; }"
     "function fr(n) { return n < 2 ? n * 0.5 : fr(n - 1) + fr(n - 2); }"
     "var o = {k: 2.5, m: function (y) { return this.k * y; }};"
     "var out = [];"
     "for (var i = 0; i < 3; i++) {"
     "  out.push(half(3) + 1, 1 / (negz(1) * 1), nan(1) + 1, cat(1, 2) * 2, cat('a', 'b') + 1);"
     "  out.push(obj(4) * 2, side(1) - side(2), fr(6) * 2, o.m(2) + 0.25, half(half(9)) * 4);"
     "  try { out.push(bad({}) + 1); } catch (e) { out.push(e instanceof TypeError); }"
     "}"
     "print(out.join(' ') + ' ' + log.join(','));",
     "2.5 -Infinity NaN 6 ab1 8 -1.5 8 5.25 9 true 2.5 -Infinity NaN 6 ab1 8 -1.5 8 5.25 9 true "
     "2.5 -Infinity NaN 6 ab1 8 -1.5 8 5.25 9 true v4,1,2,v4,1,2,v4,1,2\n"},
};

// Tests against null compiled to one jump on the operand: every kind of value (objects whose
// conversions throw, -0, NaN, strings, symbols, BigInts, holes), null on either side, under !,
// in loop tests and beside operands with effects.
const tier_cases::Case NULL_TEST_CASES[] = {
    {"tests against null in every tier",
     "function t(x) { var r = 0; if (x == null) r += 1; if (x != null) r += 2; if (null == x) r += 4; if (null != x) r += 8;"
     " if (!(x == null)) r += 16; if (!(x != null)) r += 32; var k = 0; while (x != null && k < 3) k++;"
     " for (var j = 0; x == null && j < 2; j++) r += 1000; return r + k * 64; }"
     "var o = {valueOf: function () { throw 1; }, toString: function () { throw 2; }};"
     "var vals = [undefined, null, 0, -0, NaN, '', 'null', false, o, [], Symbol(), 1n, 3.5, [1, , 3][1]];"
     "var out = []; for (var n = 0; n < 3; n++) for (var i = 0; i < vals.length; i++) { var v = t(vals[i]); if (n == 2) out.push(v); }"
     "var c = 0; function side() { c += 100; return null; } if (side() == null) c += 1000; if (null != side()) c += 5000;"
     "print(out.join(), c);",
     "2037,2037,218,218,218,218,218,218,218,218,218,218,218,2037 1200\n"},
    {"loops leaving on a test against null in every tier",
     "function mk(n) { var h = null; for (var i = 0; i < n; i++) h = {v: i, next: i % 7 == 3 ? undefined : h}; return h; }"
     "var total = 0; for (var r = 0; r < 40; r++) { var p = mk(50), c = 0; while (p != null) { c += p.v; p = p.next; }"
     " var q = mk(30); for (;;) { if (q == null) break; c += 1; q = q.next; }"
     " var z = mk(20), d = 0; while (true) { d++; if (null != z) { z = z.next; continue; } break; } total += c + d; }"
     "print(total);",
     "9800\n"},
};

TEST(CompileTiers, NullTestsAgreeInEveryTier) { tier_cases::check_all(NULL_TEST_CASES, true); }

// Compares whose boolean only the jump behind them reads: every operand kind (objects converted
// once per compare, -0, NaN, strings, BigInt mixes, null and undefined), under !, inside && and
// ||, kept in a variable, in do-while back edges and in jumps out of for-of levels.
const tier_cases::Case COMPARE_JUMP_CASES[] = {
    {"compares taking their jumps in every tier",
     "var log = [];"
     "function obj(n) { return {valueOf: function () { log.push('v' + n); return n; }, toString: function () { log.push('s' + n); return 'x'; }}; }"
     "function t(x, y) { var r = 0;"
     " if (x < y) r += 1; if (x <= y) r += 2; if (x > y) r += 4; if (x >= y) r += 8;"
     " if (x === y) r += 16; if (x !== y) r += 32; if (x == y) r += 64; if (x != y) r += 128;"
     " if (!(x < y)) r += 256; if (x < y && y > 0) r += 512; if (x >= y || y !== y) r += 1024;"
     " var b = x < y; if (b) r += 2048; r += (x > y ? 4096 : 0); return r; }"
     "var vals = [0, -0, 1, NaN, 2.5, '1', 'a', 'b', null, undefined, true, 1n, -1n, obj(1), obj(2)];"
     "var acc = 0;"
     "for (var n = 0; n < 3; n++) for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) {"
     " var s = t(vals[i], vals[j]); if (n == 2) acc = (acc * 31 + s) % 1000003; }"
     "function tail() { var k = 0, m = 0; do { k++; } while (k < 5 && k !== 3);"
     " var it = 0; for (var v of [1, 2, 3, 4]) { if (v >= 3) break; it += v; }"
     " for (var w of [5, 6]) { while (w < 7) { w++; m++; } } return [k, it, m].join(' '); }"
     "print(acc, tail(), tail(), log.length, log.slice(0, 4).join());",
     "865102 3 3 3 3 3 3 1923 v1,v1,v1,v1\n"},
    {"paired compares: both senses, jumps landing on the paired jump, loops and iteration levels",
     "var log = [];"
     "function obj(n) { return {valueOf: function () { log.push(n); return n; }}; }"
     "function t(c, x, y) { var r = 0;"
     " if (c ? x < y : x > y) r += 1; if (!(c ? x <= y : x >= y)) r += 2;"
     " while (x < y) { r += 4; break; } for (var i = 0; i <= 2 && x >= y; i++) r += 8;"
     " do { r += 16; } while (x > y && !(r >= 100));"
     " for (var v of [x, y]) { if (v < 2) continue; if (v > 2) r += 256; else break; } return r; }"
     "var vals = [0, -0, 1, 2, 3, NaN, 1.5, '2', 'b', 2n, -3n, obj(2), obj(3)];"
     "var out = [];"
     "for (var n = 0; n < 2; n++) for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) {"
     " var s = t((i + j) & 1, vals[i], vals[j]); if (n == 1) out.push(s); }"
     "var h = 0; for (var k = 0; k < out.length; k++) h = (h * 33 + out[k]) % 1000003;"
     "print(h, out.length, log.length);",
     "792711 169 920\n"},
    {"&& and || tested as jumps: senses, nesting, !, null tests, ?? and loop conditions",
     "var log = [];"
     "function f(n, v) { log.push(n); return v; }"
     "function t(a, b, c) { var r = 0;"
     " if (f(1, a) && f(2, b)) r += 1;"
     " if (f(3, a) || f(4, b)) r += 2;"
     " if (!(f(5, a) && f(6, b))) r += 4;"
     " if (!(f(7, a) || f(8, b))) r += 8;"
     " if ((a && b) || c) r += 16;"
     " if (a && (b || c)) r += 32;"
     " if (!(a || (b && !c))) r += 64;"
     " if (a != null && b == null) r += 128;"
     " if (a == null || b != null && c) r += 256;"
     " if ((a ?? b) && c) r += 512;"
     " r += (a && b ? 1024 : 0) + (a || c ? 2048 : 0);"
     " var k = 0; while (k < 3 && (a || k < 1)) k++;"
     " for (var i = 0; i < 2 || (b && i < 4); i++) k += 10;"
     " if (a < b && b < c || a === c) r += 4096;"
     " return r + ' ' + k; }"
     "var vals = [0, 1, null, undefined, '', 'x', NaN, 2];"
     "var out = [];"
     "for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) for (var m = 0; m < 3; m++) out.push(t(vals[i], vals[j], vals[m]));"
     "var h = 0; var s = out.join(','); for (var q = 0; q < s.length; q++) h = (h * 31 + s.charCodeAt(q)) % 1000003;"
     "var lh = 0; for (var q = 0; q < log.length; q++) lh = (lh * 7 + log[q]) % 1000003;"
     "print(h, out.length, log.length, lh);",
     "647921 192 1152 21333\n"},
};

TEST(CompileTiers, CompareJumpsAgreeInEveryTier) { tier_cases::check_all(COMPARE_JUMP_CASES, true); }

// Inline calls passing fewer, as many and more arguments than the callee has parameters, around
// the counts the frame set-up copies one by one.
const tier_cases::Case CALL_ARG_CASES[] = {
    {"argument counts of inline calls in every tier",
     "function p0() { return 'z'; }"
     "function p1(a) { return [a].join(); }"
     "function p2(a, b) { return [a, b].join(); }"
     "function p3(a, b, c) { return [a, b, c].join(); }"
     "function p5(a, b, c, d, e) { var x; return [a, b, c, d, e, x].join(); }"
     "var out = [];"
     "for (var r = 0; r < 3; r++) { out = [];"
     " out.push(p0(), p0(1, 2), p1(), p1(1), p1(1, 2), p2(), p2(1), p2(1, 2), p2(1, 2, 3));"
     " out.push(p3(), p3(1), p3(1, 2), p3(1, 2, 3), p3(1, 2, 3, 4), p5(1), p5(1, 2, 3), p5(1, 2, 3, 4), p5(1, 2, 3, 4, 5, 6)); }"
     "print(out.join('|'));",
     "z|z||1|1|,|1,|1,2|1,2|,,|1,,|1,2,|1,2,3|1,2,3|1,,,,,|1,2,3,,,|1,2,3,4,,|1,2,3,4,5,\n"},
};

TEST(CompileTiers, CallArgumentCountsAgreeInEveryTier) { tier_cases::check_all(CALL_ARG_CASES, true); }

// Built-ins that read their arguments from a view on the caller's registers: conversions and
// callbacks that run script (calls with many arguments, built-ins called inside) in the middle,
// and a conversion that throws.
const tier_cases::Case NATIVE_VIEW_CASES[] = {
    {"array methods and parseInt on register views in every tier",
     "function many(p, q, r, s, t, u) { return [p, q, r, s, t, u].join(''); }"
     "var out = [];"
     "for (var k = 0; k < 3; k++) { out = [];"
     " var a = [1, 2, 3, 4];"
     " var st = { valueOf: function () { many(9, 8, 7, 6, 5, 4); [0].splice(0, 0, 7, 7, 7); return 1; } };"
     " var r = a.splice(st, 1, 'x', 'y'); out.push(a.join() + '/' + r.join());"
     " var from = { valueOf: function () { [1, 2].indexOf(many(1, 2, 3, 4, 5, 6), 0); return 2; } };"
     " out.push([5, 6, 7, 6].indexOf(6, from), [5, 6, 7, 6].lastIndexOf(6, from), [NaN].includes(NaN), [1].includes(1, from));"
     " var sep = { toString: function () { return many('-', '', '', '', '', ''); } };"
     " out.push([1, 2, 3].join(sep), [1, 2, 3, 4, 5].slice(-3, { valueOf: function () { return [9, 9].push(1, 2) ; } }).join());"
     " var u = [3]; u.unshift(1, 2); out.push(u.join(), [0, 0, 0, 0].fill(7, 1, 3).join(), [1].concat([2], 3, [4, 5]).join());"
     " var t = []; [1, 2, 3].forEach(function (v, i, arr) { t.push(many(v, i, arr.length, '', '', ''), this.z); }, { z: 'z' });"
     " out.push(t.join(), [1, 2, 3].map(function (v) { return [v, v].indexOf(v) + v; }).join(),"
     "   [1, 2, 3].reduce(function (x, y) { return x + [y].slice(0)[0]; }, 10),"
     "   [3, 1, 2].sort(function (x, y) { return [x, y].indexOf(x) + x - y; }).join(),"
     "   [1, 2, 3].some(function (v) { return v === 2; }), [4, 5].findIndex(function (v) { return v === 5; }));"
     " out.push(parseInt('ff', { valueOf: function () { many(1, 2, 3, 4, 5, 6); return 16; } }), parseFloat('3.5x'),"
     "   isNaN({ valueOf: function () { return NaN; } }), isFinite('12'), Number.parseInt('12', 8));"
     " try { [1].splice({ valueOf: function () { throw 'thrown'; } }); } catch (e) { out.push(e); }"
     " try { parseInt({ toString: function () { throw 'p'; } }); } catch (e) { out.push(e); }"
     "}"
     "print(out.join('|'));",
     "1,x,y,3,4/2|3|1|true|false|1-2-3|3,4|1,2,3|0,7,7,0|1,2,3,4,5|103,z,213,z,323,z|1,2,3|16|1,2,3|true|1|255|3.5|true|true|10|thrown|p\n"},
};

TEST(CompileTiers, BuiltinsReadingArgumentViewsAgreeInEveryTier) { tier_cases::check_all(NATIVE_VIEW_CASES, true); }

TEST(CompileTiers, BuiltinsReadingArgumentViewsAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(NATIVE_VIEW_CASES);
}

// instanceof past its quick answer's checks, Array methods that take an array as it is and an
// array-like through ToObject and its length, slices copied in one piece, parseFloat of texts on
// either side of its stack copy, and conversions to primitives that pass the built-in valueOf.
const tier_cases::Case BUILTIN_RECEIVER_CASES[] = {
    {"instanceof with Function.prototype's hasInstance fixed, own and inherited ones, bound and odd prototypes",
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "function F() {} "
     "var f = new F(); "
     "var G = function () {}; "
     "Object.defineProperty(G, Symbol.hasInstance, { value: function (v) { return v === 7; } }); "
     "var H = function () {}; "
     "Object.setPrototypeOf(H, { [Symbol.hasInstance]: function () { return true; } }); "
     "Function.prototype[Symbol.hasInstance] = function () { return true; }; "
     "var redef = 'kept'; "
     "try { Object.defineProperty(Function.prototype, Symbol.hasInstance, { value: function () { return true; } }); } catch (e) { redef = e instanceof TypeError; } "
     "var P = function () {}; "
     "P.prototype = 3; "
     "var pe = 'none'; "
     "try { ({}) instanceof P; } catch (e) { pe = e instanceof TypeError; } "
     "out.push([f instanceof F, 1 instanceof F, {} instanceof F, f instanceof Object, 7 instanceof G, f instanceof G, "
     "1 instanceof H, f instanceof F.bind(null), redef, pe, Object.create(f) instanceof F].join()); "
     "} "
     "print(out.join('|'));",
     "true,false,false,true,true,false,true,true,true,true,true|true,false,false,true,true,false,true,true,true,true,true|true,false,false,true,true,false,true,true,true,true,true\n"},
    {"instanceof asked again of one constructor while its prototype is replaced, it takes a hasInstance and another one's prototype turns primitive",
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "var A = function () {}, B = function () {}; "
     "var a = new A(), b = new B(), r = []; "
     "function t(v, C) { return v instanceof C; } "
     "for (var i = 0; i < 60; i++) { "
     "if (i == 20) A.prototype = B.prototype; "
     "if (i == 30) A.prototype = {}; "
     "if (i == 40) Object.defineProperty(A, Symbol.hasInstance, { value: function (v) { return v === 1; } }); "
     "if (i == 50) B.prototype = 2; "
     "var e = 'n'; "
     "try { e = +t(b, B); } catch (x) { e = x instanceof TypeError ? 'T' : 'x'; } "
     "if (i % 10 == 5) r.push(+t(a, A) + '' + +t(b, A) + e + +t(1, A) + +t(a, Object)); "
     "} "
     "out.push(r.join()); "
     "} "
     "print(out.join('|'));",
     "10101,10101,01101,00101,00111,00T11|10101,10101,01101,00101,00111,00T11|10101,10101,01101,00101,00111,00T11\n"},
    {"array methods on arrays and array-likes, slices with holes and long runs",
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "var al = { length: 3, 0: 'a', 1: 'b', 2: 'c' }; "
     "var sl = Array.prototype.slice.call(al, 1).join(); "
     "var sp = Array.prototype.splice.call(al, 0, 1, 'x', 'y').join() + al.length + al[0] + al[3]; "
     "var so = Array.prototype.indexOf.call('abc', 'b'); "
     "var te = 'none'; "
     "try { Array.prototype.slice.call(null); } catch (e) { te = e instanceof TypeError; } "
     "var ce = 'none'; "
     "try { Array.prototype.sort.call(null, 1); } catch (e) { ce = e.message.length > 0 && e instanceof TypeError; } "
     "var h = [1, , 3]; "
     "Array.prototype[1] = 'p'; "
     "var hs = h.slice(0).join(); "
     "delete Array.prototype[1]; "
     "var big = []; "
     "for (var i = 0; i < 300; i++) big.push(i * 2); "
     "var s = big.slice(10, 290); "
     "s.push('end'); "
     "s[0] = 'x'; "
     "var one = big.slice(-1), none = big.slice(5, 5); "
     "var lenobj = { length: '2', 0: 1, 1: 2, 2: 3 }; "
     "var lp = Array.prototype.push.call(lenobj, 9) + ':' + lenobj.length + ':' + lenobj[2]; "
     "var arr = [4, 5]; arr.length = 5; "
     "out.push([sl, sp, so, te, ce, hs, s.length, s[0], s[1], s[279], s[280], big[10], one.join(), one.length, none.length, lp, "
     "arr.slice(1).length, 3 in arr.slice(0), arr.splice(1, 2).length, arr.length].join()); "
     "} "
     "print(out.join('|'));",
     "b,c,a4xc,1,true,true,1,p,3,281,x,22,578,end,20,598,1,0,3:3:9,4,false,2,3|b,c,a4xc,1,true,true,1,p,3,281,x,22,578,end,20,598,1,0,3:3:9,4,false,2,3|b,c,a4xc,1,true,true,1,p,3,281,x,22,578,end,20,598,1,0,3:3:9,4,false,2,3\n"},
    {"parseFloat of texts about the stack copy's size",
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "var z45 = '', o47 = '', t49 = '', o60 = ''; "
     "for (var i = 0; i < 45; i++) z45 += '0'; "
     "for (var i = 0; i < 47; i++) o47 += '1'; "
     "for (var i = 0; i < 49; i++) t49 += '3'; "
     "for (var i = 0; i < 60; i++) o60 += '1'; "
     "out.push([parseFloat('1.5' + z45), parseFloat('  ' + o47), parseFloat(' ' + o47 + '2'), parseFloat(t49), parseFloat('0.' + o60 + 'e2'), "
     "parseFloat('12\\u00e934'), parseFloat('-Infinityx'), parseFloat('.5'), parseFloat(''), parseFloat('1e1000'), "
     "parseFloat('\\u00a0 -0'), 1 / parseFloat('-0'), parseFloat('0x10'), parseFloat('1' + z45 + 'e-45'), parseFloat({ toString: function () { return '7.25e1'; } })].join()); "
     "} "
     "print(out.join('|'));",
     "1.5,1.111111111111111e+46,1.1111111111111111e+47,3.3333333333333334e+48,11.11111111111111,12,-Infinity,0.5,NaN,Infinity,0,-Infinity,0,1,72.5|1.5,1.111111111111111e+46,1.1111111111111111e+47,3.3333333333333334e+48,11.11111111111111,12,-Infinity,0.5,NaN,Infinity,0,-Infinity,0,1,72.5|1.5,1.111111111111111e+46,1.1111111111111111e+47,3.3333333333333334e+48,11.11111111111111,12,-Infinity,0.5,NaN,Infinity,0,-Infinity,0,1,72.5\n"},
    {"conversions to primitives past the built-in valueOf, own, inherited, bound and read by a getter",
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "var o = { toString: function () { return 'ts'; } }; "
     "var p = { valueOf: Object.prototype.valueOf, toString: function () { return 7; } }; "
     "var b = { valueOf: Object.prototype.valueOf.bind({}), toString: function () { return 'bt'; } }; "
     "var n = { valueOf: function () { return 5; } }; "
     "var bad = { valueOf: Object.prototype.valueOf, toString: Object.prototype.valueOf }; "
     "var e = 'none'; "
     "try { bad + 1; } catch (x) { e = x instanceof TypeError; } "
     "var cnt = 0; "
     "var g = Object.create({ get valueOf() { cnt++; return Object.prototype.valueOf; } }); "
     "g.toString = function () { return 'g'; }; "
     "var gs = g + '|' + cnt; "
     "out.push([o + 1, p + 1, b + 1, n + 1, e, o == 'ts', {} == '[object Object]', String(p), `${o}`, +p, gs, [1, 2] == '1,2'].join()); "
     "} "
     "print(out.join('|'));",
     "ts1,8,bt1,6,true,true,true,7,ts,7,g|1,true|ts1,8,bt1,6,true,true,true,7,ts,7,g|1,true|ts1,8,bt1,6,true,true,true,7,ts,7,g|1,true\n"},
};

TEST(CompileTiers, BuiltinReceiversAndInstanceofAgreeInEveryTier) { tier_cases::check_all(BUILTIN_RECEIVER_CASES, true); }

TEST(CompileTiers, BuiltinReceiversAndInstanceofAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(BUILTIN_RECEIVER_CASES);
}

// Constructions of base classes with fields: literal fields copied with the fresh table, fields
// given one by one (an array, private members, an initialiser that throws), computed keys,
// instances growing past their field plan's size, a constructor returning an object, new.target,
// a prototype changed after the class was made; and derived classes, extends null and built-in
// parents beside them.
const tier_cases::Case CLASS_NEW_CASES[] = {
    {"constructions of classes with fields in every tier",
     "var out = [];"
     "class P { y = 1; s = 'a'; constructor(x) { this.x = x; } }"
     "class Q { a = [0]; n = null; constructor(x) { this.a.push(x); } }"
     "var k = 0;"
     "class T { u = 'u'; v = (k++ > 6 ? (function () { throw 'f' + k; })() : k); constructor() { this.w = 1; } }"
     "var kn = 'c';"
     "class K { [kn + 1] = 3; [kn + 2]; constructor(z) { this.z = z; } }"
     "class R { r = 2; constructor(o) { if (o) return o; } }"
     "class N { constructor() { this.t = new.target === N; } }"
     "class V { #p = 4; q = 1; constructor() { this.z = this.#p; } get p() { return this.#p; } }"
     "class Wd { a = 1; constructor(i) { for (var j = 0; j < i % 12; j++) this['k' + j] = j; } }"
     "var sum = 0, thrown = [];"
     "for (var i = 0; i < 70; i++) {"
     "  var p = new P(i); sum += p.x + p.y;"
     "  var q = new Q(i); if (q.a.length !== 2 || q.a[1] !== i) out.push('bad q');"
     "  if (i < 12) { try { var t = new T(); sum += t.v; } catch (e) { thrown.push(e); } }"
     "  var kk = new K(i); sum += kk.c1 + (kk.c2 === undefined ? 1 : 0);"
     "  var ro = new R(i % 3 === 0 ? { own: i } : 0); sum += ro.own !== undefined ? 1 : ro.r;"
     "  var nn = new N(); if (!nn.t) out.push('bad nt');"
     "  var vv = new V(); sum += vv.z + vv.p + vv.q;"
     "  var w = new Wd(i); sum += w.a + (w['k' + (i % 12 - 1)] || 0);"
     "  if (i === 40) P.prototype.m = function () { return 'm' + this.x; };"
     "}"
     "out.push(sum, thrown.join(), new P(5).m(), Object.keys(new P(3)).join(), Object.keys(new K(1)).join(), Object.keys(new Wd(3)).join());"
     "class D extends P { e = 9; constructor(x, twice) { super(x); if (twice) super(x); } }"
     "class D0 extends P { constructor() { } }"
     "class DN extends null { constructor() { return Object.create(DN.prototype); } }"
     "class A2 extends Array { f = 1; }"
     "class E2 extends Error { g = 2; }"
     "class X2 extends RegExp { h = 3; }"
     "var ds = 0;"
     "for (var i = 0; i < 30; i++) {"
     "  var d = new D(i); ds += d.x + d.y + d.e;"
     "  if (i % 20 === 0) { try { new D(i, true); } catch (e) { out.push(e.constructor.name); } try { new D0(); } catch (e) { out.push(e.constructor.name); } }"
     "  var a2 = new A2(3); ds += a2.length + a2.f + (Array.isArray(a2) ? 1 : 0);"
     "  var e2 = new E2('m'); ds += e2.g + (e2 instanceof Error ? 1 : 0);"
     "  var x2 = new X2('a+'); ds += x2.h + (x2.test('aa') ? 1 : 0);"
     "}"
     "out.push(ds, new DN() instanceof DN);"
     "print(out.join('|'));",
     "3920|f8,f9,f10,f11,f12|m5|y,s,x|c1,c2,z|a,k0,k1,k2|1095|true\n"},
    // Long enough for the machine code's constructions: plans of both table sizes, two classes of
    // one node with plans of their own, a class made anew at each construction, a constructor
    // needing an environment of its own, the prototype changed and replaced meanwhile.
    {"constructions taking their class's field plan in machine code",
     "var out = [];"
     "function mk(v) { return class { a = v; b = 'b'; c = null; d = 4; e = 5; constructor(x) { this.x = x; } }; }"
     "var C1 = mk(1), C2 = mk({ k: 2 });"
     "class W { p = 1; q = [1]; constructor(x) { this.x = x; this.y = x + 1; this.z = 0; } }"
     "class G { f = 1; constructor(x) { var self = this; this.g = function () { return self.f + x; }; } }"
     "class S { s = 1; constructor(x) { this.x = x; } }"
     "function run() {"
     "var sum = 0;"
     "for (var i = 0; i < 400; i++) {"
     "  var c1 = new C1(i), c2 = new C2(i);"
     "  sum += c1.a + c1.d + c1.e + c1.x + c2.a.k + c2.x;"
     "  var c3 = new (mk(i))(1); sum += c3.a + c3.x;"
     "  var w = new W(i); w.q.push(i); sum += w.p + w.q.length + w.y;"
     "  var g = new G(i); sum += g.g() + Object.keys(g).length;"
     "  var s = new S(i); sum += s.s + s.x;"
     "  if (i === 200) S.prototype.extra = 1;"
     "  if (i === 260) Object.defineProperty(S.prototype, 's', { set: function (v) { out.push('set'); }, configurable: true });"
     "  if (i === 300) C1 = mk(7);"
     "  if (i === 350) W.prototype = null;"
     "}"
     "return sum;"
     "}"
     "var sum = run();"
     "out.push(sum, Object.keys(new C1(0)).join(), Object.keys(new W(1)).join(), JSON.stringify(new C2(3)), new S(2).extra);"
     "print(out.join('|'));",
     "487794|a,b,c,d,e,x|p,q,x,y,z|{\"a\":{\"k\":2},\"b\":\"b\",\"c\":null,\"d\":4,\"e\":5,\"x\":3}|1\n"},
};

TEST(CompileTiers, ClassConstructionsAgreeInEveryTier) { tier_cases::check_all(CLASS_NEW_CASES, true); }
TEST(CompileTiers, ClassConstructionsAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(CLASS_NEW_CASES);
}

TEST(CompileTiers, FunctionsMadeInLoopsAgreeInEveryTier) { tier_cases::check_all(FUNCTION_CASES, true); }
TEST(CompileTiers, ClosuresMadeFromKeptWordsAgreeInEveryTier) { tier_cases::check_all(CLOSURE_MAKING_CASES, true); }
TEST(CompileTiers, ClosuresMadeFromKeptWordsAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(CLOSURE_MAKING_CASES);
}
TEST(CompileTiers, OneReturnBodiesAnswerArithmeticInEveryTier) { tier_cases::check_all(RETURN_NUMBER_CASES, true); }
TEST(CompileTiers, CallSetUpAgreesInEveryTier) { tier_cases::check_all(CALL_SETUP_CASES, true); }
TEST(CompileTiers, CallSetUpAgreesUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(CALL_SETUP_CASES);
}

TEST(CompileTiers, ScriptsPrintTheSameInBothTiers) {
    for (const TierCase& c : TIER_CASES) {
        std::string out[2];
        for (int bc = 0; bc < 2; bc++) {
            js_host::Host* h = js_host::host_open(uint8_t(bc));
            ASSERT_NE(h, nullptr);
            ASSERT_TRUE(js_host::host_new_realm(*h));
            js_host::Outcome o = js_host::host_run_script(*h, c.script);
            out[bc] = h->printed + "|" + js_host::end_name(o.end) + " " + o.name + " " + o.message;
            js_host::host_close(h);
        }
        EXPECT_EQ(out[0], out[1]) << c.what;
    }
}

// A computed key of an object literal is converted before its value is evaluated, in every tier.
const tier_cases::Case LITERAL_KEY_ORDER_CASES[] = {
    {"computed keys convert before their values, first, last and among constant keys",
     "var log = []; var k = { toString: function () { log.push('key'); return 'kk'; } };"
     "function v(n) { log.push('value' + n); return n; }"
     "var o = { [k]: v(1), b: 2 }, o2 = { a: 1, [k]: v(2) }, o3 = { [k]: v(3), [{ toString() { log.push('k2'); return 'z'; } }]: v(4) };"
     "var t = []; for (var i = 0; i < 60; i++) { var q = { [k]: v(i), m: i }; if (i % 30 == 0) t.push(Object.keys(q).join()); }"
     "var thrown = 0; try { ({ [{ toString() { throw 1; } }]: v(99) }); } catch (e) { thrown = e; }"
     "print(log.slice(0, 10).join(), log.length, log.indexOf('value99'), thrown, Object.keys(o), Object.keys(o2), Object.keys(o3), t.join(' '));",
     "key,value1,key,value2,key,value3,k2,value4,key,value0 128 -1 1 kk,b a,kk kk,z kk,m kk,m\n"},
};

TEST(CompileTiers, ComputedLiteralKeysConvertBeforeTheirValuesInEveryTier) {
    tier_cases::check_all(LITERAL_KEY_ORDER_CASES, true);
}

}  // namespace

// Arithmetic whose operand is a number another add, sub or mul just made (a box the result may
// take over): -0, NaN, infinities, integers past the small range, operands that convert (valueOf
// in order, strings, BigInt throwing) and results kept apart from the boxes they came from.
const tier_cases::Case FRESH_ARITH_CASES[] = {
    {"arithmetic on fresh numbers agrees in every tier",
     "function f1(a, b, c) { return a * b + c; }"
     "function f2(a, b, c) { return c - a * b; }"
     "function f3(a, b, c, d) { return (a - b) * (c - d) / 3.5 + (a * 0.25 + b * 0.5 + c * 0.125) * d; }"
     "function f4(a, b, c) { return (a + b) * c - (a - b); }"
     "function f5(a, b) { var t = a * b; return t + a + (t = 2.5, t * b); }"
     "var log = [];"
     "var o = { valueOf: function () { log.push(\"o\"); return 1.5; } };"
     "var p = { valueOf: function () { log.push(\"p\"); return -2; } };"
     "var vals = [0.5, -0.5, 0, -0, 3, 2.25, 1e308, -1e308, 4503599627370495, 4503599627370496, 94906267, NaN, Infinity, -Infinity];"
     "var out = [];"
     "for (var r = 0; r < 3; r++) {"
     "  var s = [];"
     "  for (var i = 0; i < vals.length; i++)"
     "    for (var j = 0; j < vals.length; j += 3) {"
     "      var x = vals[i], y = vals[j];"
     "      var v1 = f1(x, y, 0.25), v2 = f2(x, y, -0), v3 = f3(x, y, 1.5 - x, 0.75), v4 = f4(x, y, 2.5), v5 = f5(x, y);"
     "      s.push([v1, v2, v3, v4, v5].map(function (z) { return Object.is(z, -0) ? \"-0\" : String(z); }).join(\",\"));"
     "    }"
     "  var h = 0, t = s.join(\";\");"
     "  for (var q = 0; q < t.length; q++) h = (h * 31 + t.charCodeAt(q)) | 0;"
     "  out.push(t.length, h, s[7], s[20], s[33]);"
     "  out.push(f1(0.5, 4, 1), f1(2.5, 2, \"s\"), f2(1.5, 3, \"t\"), f1(1.5, 2.5, o), f2(1.5, 2.5, o), f1(o, p, 0.5), f4(o, p, 0.5), f1(0.5, 0.5, true), f1(0.5, 0.5, null), f1(0.5, 0.5, undefined));"
     "  try { f1(1.5, 2, 1n); } catch (e) { out.push(e.constructor.name); }"
     "  try { f2(1.5, 2, 1n); } catch (e) { out.push(e.constructor.name); }"
     "  var keep = [];"
     "  for (var k = 0; k < 5; k++) keep.push(f1(k, 0.5, 0.125), f2(k, 0.5, 0.125));"
     "  out.push(keep.join(\"|\"), log.join(\"\"));"
     "  log = [];"
     "}"
     "print(out.join(\" \"));",
     "3286 -190673160 -5e+307,5e+307,1.7857142857142836e+306,Infinity,Infinity 1.75,-1.5,-0.9977678571428572,6.25,5.75 Infinity,-Infinity,-Infinity,Infinity,Infinity 3 5s NaN 5.25 -2.25 -2.5 -3.75 1.25 0.25 NaN TypeError TypeError 0.125|0.125|0.625|-0.375|1.125|-0.875|1.625|-1.375|2.125|-1.875 ooopopop 3286 -190673160 -5e+307,5e+307,1.7857142857142836e+306,Infinity,Infinity 1.75,-1.5,-0.9977678571428572,6.25,5.75 Infinity,-Infinity,-Infinity,Infinity,Infinity 3 5s NaN 5.25 -2.25 -2.5 -3.75 1.25 0.25 NaN TypeError TypeError 0.125|0.125|0.625|-0.375|1.125|-0.875|1.625|-1.375|2.125|-1.875 ooopopop 3286 -190673160 -5e+307,5e+307,1.7857142857142836e+306,Infinity,Infinity 1.75,-1.5,-0.9977678571428572,6.25,5.75 Infinity,-Infinity,-Infinity,Infinity,Infinity 3 5s NaN 5.25 -2.25 -2.5 -3.75 1.25 0.25 NaN TypeError TypeError 0.125|0.125|0.625|-0.375|1.125|-0.875|1.625|-1.375|2.125|-1.875 ooopopop\n"},
};

TEST(CompileTiers, ArithmeticOnFreshNumbersAgreesInEveryTier) { tier_cases::check_all(FRESH_ARITH_CASES, true); }

TEST(CompileTiers, ArithmeticOnFreshNumbersAgreesUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(FRESH_ARITH_CASES);
}

// Sums and products whose generated code takes the operand the instruction before left in a
// register first (either way round), results handed on that way past double paths, and sums
// whose double path lies out of line.
const tier_cases::Case HELD_OPERAND_CASES[] = {
    {"a sum or product that takes the operand just computed first puts a number into that operand's box only, never into a variable's",
     "function g(a, b) { var keep = a * 1.5; var s = keep + b * 3; var m = keep * (b * 3); var t = (a * 0.5 + 0.25) + (b * 0.75 - 0.125); return [keep, s, m, t, keep].join(\",\"); }"
     "var out = [], vs = [3, 0.5, -0.5, 2, -0, 4503599627370495, 1e300, NaN];"
     "for (var r = 0; r < 40; r++) for (var i = 0; i < vs.length; i++) for (var j = 0; j < vs.length; j += 3) { var z = g(vs[i], vs[j]); if (r == 39) out.push(z); }"
     "print(out.join(\" \"));"
     ,
     "4.5,13.5,40.5,3.875,4.5 4.5,10.5,27,3.125,4.5 4.5,3e+300,1.3500000000000002e+301,7.5e+299,4.5 0.75,9.75,6.75,2.625,0.75 0.75,6.75,4.5,1.875,0.75 0.75,3e+300,2.2500000000000003e+300,7.5e+299,0.75 -0.75,8.25,-6.75,2.125,-0.75 -0.75,5.25,-4.5,1.375,-0.75 -0.75,3e+300,-2.2500000000000003e+300,7.5e+299,-0.75 3,12,27,3.375,3 3,9,18,2.625,3 3,3e+300,9.000000000000001e+300,7.5e+299,3 0,9,0,2.375,0 0,6,0,1.625,0 0,3e+300,0,7.5e+299,0 6755399441055742,6755399441055751,60798594969501680,2251799813685250,6755399441055742 6755399441055742,6755399441055748,40532396646334450,2251799813685249,6755399441055742 6755399441055742,3e+300,Infinity,7.5e+299,6755399441055742 1.5e+300,1.5e+300,1.3500000000000002e+301,5e+299,1.5e+300 1.5e+300,1.5e+300,9.000000000000001e+300,5e+299,1.5e+300 1.5e+300,4.5000000000000005e+300,Infinity,1.25e+300,1.5e+300 NaN,NaN,NaN,NaN,NaN NaN,NaN,NaN,NaN,NaN NaN,NaN,NaN,NaN,NaN\n"},
    {"sums and differences handed on to the next instruction while the operands turn into big integers, fractions and a string",
     "function h(arr, k) { var s = 0, u = 0, q = 0; for (var i = 0; i < arr.length; i++) { var v = arr[i] + k; var w = v + i; s = s + w; u = (u + (w >> 1)) | 0; var d = (i * 3) - v; q = d + w; } return [s, u, q].join(\",\"); }"
     "var a = [], out = []; for (var i = 0; i < 300; i++) a.push(i < 150 ? i * 7 : i < 200 ? 4503599627370000 + i : i < 250 ? i + 0.5 : i == 260 ? \"s\" : i - 1000);"
     "for (var r = 0; r < 3; r++) out.push(h(a, 5), h(a, 2.5), h(a.slice(0, 140), 1));"
     "print(out.join(\" \"));"
     ,
     "225179981368625760s5260-473-471-469-467-465-463-461-459-457-455-453-451-449-447-445-443-441-439-437-435-433-431-429-427-425-423-421-419-417-415-413-411-409-407-405-403-401-399-397,41813,1196 225179981368625150s2.5260-475.5-473.5-471.5-469.5-467.5-465.5-463.5-461.5-459.5-457.5-455.5-453.5-451.5-449.5-447.5-445.5-443.5-441.5-439.5-437.5-435.5-433.5-431.5-429.5-427.5-425.5-423.5-421.5-419.5-417.5-415.5-413.5-411.5-409.5-407.5-405.5-403.5-401.5-399.5,41514,1196 77980,38920,556 225179981368625760s5260-473-471-469-467-465-463-461-459-457-455-453-451-449-447-445-443-441-439-437-435-433-431-429-427-425-423-421-419-417-415-413-411-409-407-405-403-401-399-397,41813,1196 225179981368625150s2.5260-475.5-473.5-471.5-469.5-467.5-465.5-463.5-461.5-459.5-457.5-455.5-453.5-451.5-449.5-447.5-445.5-443.5-441.5-439.5-437.5-435.5-433.5-431.5-429.5-427.5-425.5-423.5-421.5-419.5-417.5-415.5-413.5-411.5-409.5-407.5-405.5-403.5-401.5-399.5,41514,1196 77980,38920,556 225179981368625760s5260-473-471-469-467-465-463-461-459-457-455-453-451-449-447-445-443-441-439-437-435-433-431-429-427-425-423-421-419-417-415-413-411-409-407-405-403-401-399-397,41813,1196 225179981368625150s2.5260-475.5-473.5-471.5-469.5-467.5-465.5-463.5-461.5-459.5-457.5-455.5-453.5-451.5-449.5-447.5-445.5-443.5-441.5-439.5-437.5-435.5-433.5-431.5-429.5-427.5-425.5-423.5-421.5-419.5-417.5-415.5-413.5-411.5-409.5-407.5-405.5-403.5-401.5-399.5,41514,1196 77980,38920,556\n"},
    {"sums of small products, -0 among them, whose double path lies out of the straight line",
     "function p(x, y) { var s = 0, t = []; for (var i = 0; i < 200; i++) { var a = (x + i) & 0x3fff, b = (y - i) >> 3, c = (i & 7) - 4, d = y >> 20; var m = a * c + b * d; var e = a - 9; var z = e * c + b * (d & 0); var n = (a & 0) * c + (e & 0) * d; s = (s + m + z) | 0; if (i % 40 < 6) t.push(m, z, Object.is(n, -0) ? \"-0\" : n); } return s + \":\" + t.join(\",\"); }"
     "var out = []; for (var r = 0; r < 3; r++) out.push(p(5, -300000000), p(16380, 123456789), p(9, -7));"
     "print(out.join(\" \"));"
     ,
     "722105829:10762499980,16,-0,10762500269,9,-0,10762500273,4,-0,10762500279,1,-0,10762500287,0,0,10762500297,1,0,10762501255,-144,-0,10762501584,-111,-0,10762501628,-76,-0,10762501674,-39,-0,10762501722,0,0,10762501772,41,0,10762502530,-304,-0,10762502899,-231,-0,10762502983,-156,-0,10762503069,-79,-0,10762503157,0,0,10762503247,81,0,10762503805,-464,-0,10762504214,-351,-0,10762504338,-236,-0,10762504464,-119,-0,10762504592,0,0,10762504722,121,0,10762505080,-624,-0,10762505529,-471,-0,10762505693,-316,-0,10762505859,-159,-0,10762506027,0,0,10762506197,161,0 333209906:1805489946,-65484,0,1805506323,-49116,0,1805522702,-32746,0,1805539083,-16374,0,1805555466,0,0,1805555467,-8,0,1805554737,-108,0,1805554770,-84,0,1805554805,-58,0,1805554842,-30,0,1805554881,0,0,1805554922,32,0,1805553992,-268,0,1805554065,-204,0,1805554140,-138,0,1805554217,-70,0,1805554296,0,0,1805554377,72,0,1805553247,-428,0,1805553360,-324,0,1805553475,-218,0,1805553592,-110,0,1805553711,0,0,1805553832,112,0,1805552502,-588,0,1805552655,-444,0,1805552810,-298,0,1805552967,-150,0,1805553126,0,0,1805553287,152,0 -15950:-35,0,-0,-29,-3,-0,-20,-4,-0,-10,-3,-0,2,0,0,16,5,0,-190,-160,-0,-144,-123,-0,-95,-84,-0,-45,-43,-0,7,0,0,61,45,0,-345,-320,-0,-259,-243,-0,-170,-164,-0,-80,-83,-0,12,0,0,106,85,0,-500,-480,-0,-374,-363,-0,-245,-244,-0,-115,-123,-0,17,0,0,151,125,0,-655,-640,-0,-489,-483,-0,-320,-324,-0,-150,-163,-0,22,0,0,196,165,0 722105829:10762499980,16,-0,10762500269,9,-0,10762500273,4,-0,10762500279,1,-0,10762500287,0,0,10762500297,1,0,10762501255,-144,-0,10762501584,-111,-0,10762501628,-76,-0,10762501674,-39,-0,10762501722,0,0,10762501772,41,0,10762502530,-304,-0,10762502899,-231,-0,10762502983,-156,-0,10762503069,-79,-0,10762503157,0,0,10762503247,81,0,10762503805,-464,-0,10762504214,-351,-0,10762504338,-236,-0,10762504464,-119,-0,10762504592,0,0,10762504722,121,0,10762505080,-624,-0,10762505529,-471,-0,10762505693,-316,-0,10762505859,-159,-0,10762506027,0,0,10762506197,161,0 333209906:1805489946,-65484,0,1805506323,-49116,0,1805522702,-32746,0,1805539083,-16374,0,1805555466,0,0,1805555467,-8,0,1805554737,-108,0,1805554770,-84,0,1805554805,-58,0,1805554842,-30,0,1805554881,0,0,1805554922,32,0,1805553992,-268,0,1805554065,-204,0,1805554140,-138,0,1805554217,-70,0,1805554296,0,0,1805554377,72,0,1805553247,-428,0,1805553360,-324,0,1805553475,-218,0,1805553592,-110,0,1805553711,0,0,1805553832,112,0,1805552502,-588,0,1805552655,-444,0,1805552810,-298,0,1805552967,-150,0,1805553126,0,0,1805553287,152,0 -15950:-35,0,-0,-29,-3,-0,-20,-4,-0,-10,-3,-0,2,0,0,16,5,0,-190,-160,-0,-144,-123,-0,-95,-84,-0,-45,-43,-0,7,0,0,61,45,0,-345,-320,-0,-259,-243,-0,-170,-164,-0,-80,-83,-0,12,0,0,106,85,0,-500,-480,-0,-374,-363,-0,-245,-244,-0,-115,-123,-0,17,0,0,151,125,0,-655,-640,-0,-489,-483,-0,-320,-324,-0,-150,-163,-0,22,0,0,196,165,0 722105829:10762499980,16,-0,10762500269,9,-0,10762500273,4,-0,10762500279,1,-0,10762500287,0,0,10762500297,1,0,10762501255,-144,-0,10762501584,-111,-0,10762501628,-76,-0,10762501674,-39,-0,10762501722,0,0,10762501772,41,0,10762502530,-304,-0,10762502899,-231,-0,10762502983,-156,-0,10762503069,-79,-0,10762503157,0,0,10762503247,81,0,10762503805,-464,-0,10762504214,-351,-0,10762504338,-236,-0,10762504464,-119,-0,10762504592,0,0,10762504722,121,0,10762505080,-624,-0,10762505529,-471,-0,10762505693,-316,-0,10762505859,-159,-0,10762506027,0,0,10762506197,161,0 333209906:1805489946,-65484,0,1805506323,-49116,0,1805522702,-32746,0,1805539083,-16374,0,1805555466,0,0,1805555467,-8,0,1805554737,-108,0,1805554770,-84,0,1805554805,-58,0,1805554842,-30,0,1805554881,0,0,1805554922,32,0,1805553992,-268,0,1805554065,-204,0,1805554140,-138,0,1805554217,-70,0,1805554296,0,0,1805554377,72,0,1805553247,-428,0,1805553360,-324,0,1805553475,-218,0,1805553592,-110,0,1805553711,0,0,1805553832,112,0,1805552502,-588,0,1805552655,-444,0,1805552810,-298,0,1805552967,-150,0,1805553126,0,0,1805553287,152,0 -15950:-35,0,-0,-29,-3,-0,-20,-4,-0,-10,-3,-0,2,0,0,16,5,0,-190,-160,-0,-144,-123,-0,-95,-84,-0,-45,-43,-0,7,0,0,61,45,0,-345,-320,-0,-259,-243,-0,-170,-164,-0,-80,-83,-0,12,0,0,106,85,0,-500,-480,-0,-374,-363,-0,-245,-244,-0,-115,-123,-0,17,0,0,151,125,0,-655,-640,-0,-489,-483,-0,-320,-324,-0,-150,-163,-0,22,0,0,196,165,0\n"},
};

TEST(CompileTiers, HeldOperandsAgreeInEveryTier) { tier_cases::check_all(HELD_OPERAND_CASES, true); }

// Relational compares over every kind of operand pair (small integers, boxes, -0, NaN,
// infinities, integers near 2^53, strings, booleans, nullish, an object converting through
// valueOf, a BigInt), each as a boolean value and as a branch, and double loop conditions.
const tier_cases::Case NUMBER_COMPARE_CASES[] = {
    {"relational compares agree in every tier",
     "function lt(a, b) { return a < b; }"
     "function le(a, b) { return a <= b; }"
     "function gt(a, b) { return a > b; }"
     "function ge(a, b) { return a >= b; }"
     "function br(a, b) { var n = 0; if (a < b) n += 1; if (a <= b) n += 2; if (a > b) n += 4; if (a >= b) n += 8; return n; }"
     "var log = [];"
     "var o = { valueOf: function () { log.push(\"o\"); return 1.5; } };"
     "var vals = [0, -0, 1, -1, 0.5, -0.5, 2.5, 1073741823, 1073741824, 4503599627370495, 4503599627370496, 9007199254740993, 1e308, NaN, Infinity, -Infinity, \"2\", \"x\", true, null, undefined, o];"
     "var s = [];"
     "for (var r = 0; r < 3; r++) {"
     "  var t = [];"
     "  for (var i = 0; i < vals.length; i++)"
     "    for (var j = 0; j < vals.length; j++) {"
     "      var x = vals[i], y = vals[j];"
     "      t.push(br(x, y) + (lt(x, y) ? 16 : 0) + (le(x, y) ? 32 : 0) + (gt(x, y) ? 64 : 0) + (ge(x, y) ? 128 : 0));"
     "    }"
     "  var h = 0, u = t.join(\",\");"
     "  for (var q = 0; q < u.length; q++) h = (h * 31 + u.charCodeAt(q)) | 0;"
     "  var c = 0;"
     "  for (var k = 0.5; k < 10; k += 0.75) if (k > 4.25) c++;"
     "  for (var k2 = 10; k2 >= -0; k2 -= 2.5) c += 10;"
     "  try { lt(1.5, 1n); gt(2.5, 1n); le(0.5, 1n); s.push(\"big ok\"); } catch (e) { s.push(e.constructor.name); }"
     "  s.push(u.length, h, t[30], t[200], t[400], c, log.length);"
     "  log = [];"
     "}"
     "print(s.join(\" \"));",
     "big ok 1527 -519122432 51 204 204 57 352 big ok 1527 -519122432 51 204 204 57 352 big ok 1527 -519122432 51 204 204 57 352\n"},
};

TEST(CompileTiers, RelationalComparesAgreeInEveryTier) { tier_cases::check_all(NUMBER_COMPARE_CASES, true); }

// %, /, the equalities and the bitwise operators over number pairs of every kind: small integers,
// boxes, -0 (also as a remainder of a negative dividend), a divisor of 0, NaN, infinities,
// integers past the small and int32 ranges, and operands that convert.
const tier_cases::Case NUMBER_BINARY_CASES[] = {
    {"number operators of bin agree in every tier",
     "function md(a, b) { return a % b; }"
     "function dv(a, b) { return a / b; }"
     "function eq(a, b) { return (a == b ? 1 : 0) + (a != b ? 2 : 0) + (a === b ? 4 : 0) + (a !== b ? 8 : 0); }"
     "function bits(a, b) { return [a & b, a | b, a ^ b, a << b, a >> b, a >>> b].join(\"/\"); }"
     "function sh(z) { return Object.is(z, -0) ? \"-0\" : String(z); }"
     "var vals = [0, -0, 1, -1, 2, -4, 7, 0.5, -5.5, 1073741824, -2147483649, 4294967296, 4503599627370495, 9007199254740992, 1e21, NaN, Infinity, -Infinity];"
     "var s = [];"
     "for (var r = 0; r < 3; r++) {"
     "  var t = [];"
     "  for (var i = 0; i < vals.length; i++)"
     "    for (var j = 0; j < vals.length; j++) {"
     "      var x = vals[i], y = vals[j];"
     "      t.push(sh(md(x, y)) + \":\" + sh(dv(x, y)) + \":\" + eq(x, y) + \":\" + bits(x, y));"
     "    }"
     "  var h = 0, u = t.join(\",\");"
     "  for (var q = 0; q < u.length; q++) h = (h * 31 + u.charCodeAt(q)) | 0;"
     "  var acc = 0;"
     "  for (var k = -20; k < 20; k++) acc += md(k * 7, 6) + md(k, -3) + (Object.is(md(k * 2, 2), -0) ? 1000 : 0);"
     "  s.push(u.length, h, t[5], t[40], t[100], t[200], t[300], acc, sh(md(\"7\", 4)), sh(md(-8, \"2\")), sh(dv(1, -0)), eq(\"1\", 1), eq(null, 0), eq(undefined, null));"
     "}"
     "print(s.join(\" \"));",
     "13451 -1156645963 0:-0:10:0/-4/-4/0/0/0 1:0.5:10:0/3/3/4/0/0 -4:1.8626451483635953e-9:10:2147483644/-1/-2147483645/0/-1/1 0:4294967296:10:0/1/1/0/0/0 NaN:Infinity:10:0/-1/-1/0/0/0 19996 3 -0 -Infinity 9 10 9 13451 -1156645963 0:-0:10:0/-4/-4/0/0/0 1:0.5:10:0/3/3/4/0/0 -4:1.8626451483635953e-9:10:2147483644/-1/-2147483645/0/-1/1 0:4294967296:10:0/1/1/0/0/0 NaN:Infinity:10:0/-1/-1/0/0/0 19996 3 -0 -Infinity 9 10 9 13451 -1156645963 0:-0:10:0/-4/-4/0/0/0 1:0.5:10:0/3/3/4/0/0 -4:1.8626451483635953e-9:10:2147483644/-1/-2147483645/0/-1/1 0:4294967296:10:0/1/1/0/0/0 NaN:Infinity:10:0/-1/-1/0/0/0 19996 3 -0 -Infinity 9 10 9\n"},
};

TEST(CompileTiers, NumberOperatorsOfBinAgreeInEveryTier) { tier_cases::check_all(NUMBER_BINARY_CASES, true); }

// Arithmetic and compares with a constant operand (constants loaded ahead of a loop and tested at
// its head, constants loaded on a straight line, small factors and divisors taken as immediates)
// and on a variable the instruction before just computed, against every kind of other operand
// (-0, NaN, infinities, integers near 2^53, strings, objects converting in order, BigInt throwing).
const tier_cases::Case CONST_OPERAND_CASES[] = {
    {"arithmetic and compares with a constant operand or on a variable just computed agree in every tier",
     "function show(z) { return Object.is(z, -0) ? \"-0\" : String(z); }"
     "var log = [];"
     "var o = { valueOf: function () { log.push(\"o\"); return 1.5; } };"
     "var p = { valueOf: function () { log.push(\"p\"); return -2; } };"
     "var vals = [0.5, -0.5, 0, -0, 3, -3, 2.25, 1e308, -1e308, 4503599627370495, 4503599627370496, NaN, Infinity, -Infinity, \"2\", \"x\", true, null, undefined, o, p];"
     "function loopk(xs) {"
     "  var s = [];"
     "  for (var i = 0; i < xs.length; i++) {"
     "    var x = xs[i];"
     "    s.push(show(x * 1.5), show(x + 0.25), show(x - 0.75), show(0.75 - x), show(x / 2.5), show(2.5 / x), show(x * -0), show(-0 + x), show(x - -0));"
     "    s.push(x < 0.5, x <= 0.5, x > 0.5, x >= 0.5, 0.5 < x, 0.5 >= x, x < NaN, NaN >= x, x > 1000, x <= 1000, 1000 < x, x < 3000000000, x + 3000000000, x * 3, x % 1000003);"
     "  }"
     "  return s.join(\",\");"
     "}"
     "function loopchain(n) {"
     "  var acc = 0.5, x = 0.1, q = 0;"
     "  for (var i = 0; i < n; i++) {"
     "    x = x + 0.001;"
     "    if (x > 1) x = x - 0.9;"
     "    acc = (acc * 0.999 + x * 0.5 - 0.125) * 0.75;"
     "    q = (q + i * 3) % 1000003;"
     "  }"
     "  return show(acc) + \":\" + q + \":\" + show(x);"
     "}"
     "function body(a, b) {"
     "  var t = a * 0.5;"
     "  var u = 1.25 - b;"
     "  var w = t / 0.25 + u * -0;"
     "  if (a > 2.5) w = w + 0.125;"
     "  return show(w) + \"/\" + show(t < 0.75) + \"/\" + show(u >= -0.5);"
     "}"
     "function shadow(n) {"
     "  var c = 0.5, s = 0;"
     "  for (var i = 0; i < n; i++) { s = s + c; if (i == 3) c = \"s\"; }"
     "  return String(s);"
     "}"
     "function live(a, b, s) {"
     "  var y = a * b;"
     "  var z = y + s;"
     "  var c = y < s;"
     "  var y2 = a - b;"
     "  var w = y2 * s;"
     "  return show(y) + \"|\" + show(z) + \"|\" + c + \"|\" + show(y2) + \"|\" + show(w) + \"|\" + show(y - 1) + \"|\" + show(y2 + 1);"
     "}"
     "function intk(xs) {"
     "  var t = [];"
     "  for (var i = 0; i < xs.length; i++) {"
     "    var x = xs[i];"
     "    t.push(show(x * 3), show(x % 1000003), show(x * 2047), show(x % 1), show(5 * x), show(x * 2048));"
     "  }"
     "  return t.join(\",\");"
     "}"
     "var ints = [7, -7, 0, -0, 1000003, -1000003, 5000015, 4503599627370495, -4503599627370496, 1501199875790165, 2200001101101, -2200001101101, 2.5, NaN, \"9\", o, null];"
     "var out = [];"
     "for (var r = 0; r < 3; r++) {"
     "  out.push(intk(ints), intk(vals), log.join(\"\"));"
     "  log = [];"
     "  var ls = [];"
     "  for (var i = 0; i < vals.length; i += 2) ls.push(live(vals[i], 1.5, vals[(i * 7 + 3) % vals.length]), live(2.5, vals[i], \"s\"), live(-0, vals[i], 0.5));"
     "  out.push(ls.join(\";\"), log.join(\"\"));"
     "  log = [];"
     "  try { live(1.5, 2, 1n); } catch (e) { out.push(e.constructor.name); }"
     "  out.push(loopk(vals), log.join(\"\"));"
     "  log = [];"
     "  out.push(loopchain(50 + r * 1000));"
     "  var bs = [];"
     "  for (var i = 0; i < vals.length; i++) bs.push(body(vals[i], vals[(i + 5) % vals.length]));"
     "  out.push(bs.join(\";\"), log.join(\"\"));"
     "  log = [];"
     "  out.push(shadow(8));"
     "  try { loopk([1n]); } catch (e) { out.push(e.constructor.name); }"
     "  try { body(2n, 1); } catch (e) { out.push(e.constructor.name); }"
     "}"
     "var t = out.join(\" \"), h = 0;"
     "for (var q = 0; q < t.length; q++) h = (h * 31 + t.charCodeAt(q)) | 0;"
     "print(t.length + \" \" + h + \" \" + out[0] + \" \" + out[2] + \" \" + out[3].slice(0, 240) + \" \" + out[4] + \" \" + out[5] + \" \" + out[7] + \" \" + out[8] + \" \" + out[9].slice(0, 120) + \" \" + out[11] + \" \" + out[12] + \" \" + out[13] + \" \" + out[6].slice(900, 1000));",
     "18938 163021230 21,7,14329,0,35,14336,-21,-7,-14329,-0,-35,-14336,0,0,0,0,0,0,-0,-0,-0,-0,-0,-0,3000009,0,2047006141,0,5000015,2048006144,-3000009,-0,-2047006141,-0,-5000015,-2048006144,15000045,0,10235030705,0,25000075,10240030720,13510798882111484,612147,9218868437227403000,0,22517998136852476,9223372036854774000,-13510798882111488,-612148,-9218868437227405000,-0,-22517998136852480,-9223372036854776000,4503599627370495,204049,3072956145742467600,0,7505999378950825,3074457345618258000,6600003303303,501119,4503402253953747,0,11000005505505,4505602255054848,-6600003303303,-501119,-4503402253953747,-0,-11000005505505,-4505602255054848,7.5,2.5,5117.5,0.5,12.5,5120,NaN,NaN,NaN,NaN,NaN,NaN,27,9,18423,0,45,18432,4.5,1.5,3070.5,0.5,7.5,3072,0,0,0,0,0,0 oooooooooooopppppp 0.75|0.75|false|-1|0|-0.25|0;1.25|1.25s|false|2|NaN|0.25|3;-0|0.5|true|-0.5|-0.25|-1|0.5;0|0|false|-1.5|-0|-1|-0.5;0|0s|false|2.5|NaN|-1|3.5;-0|0.5|true|-0|-0|-1|1;4.5|4503599627370500|true|1.5|6755399441055744|3.5|2.5;7.5|7.5s|false|-0.5|N pppppp TypeError oooooooooooooooooooooooopppppppppppppppppppppppp -0.15401960126318068:3675:0.15000000000000005 1/true/true;-1/true/false;0/true/false;-0/true/true;6.125/false/false;-6/true/false;NaN/false/false;NaN/false/false;NaN/ 2ssss TypeError TypeError 2.25,6.75,2.25,1.5e+308,1e+308,1e+308,-1e+308,4e+307,2.5e-308,-0,1e+308,1e+308,false,false,true,true\n"},
};

TEST(CompileTiers, ConstantOperandsAgreeInEveryTier) { tier_cases::check_all(CONST_OPERAND_CASES, true); }

TEST(CompileTiers, ConstantOperandsAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(CONST_OPERAND_CASES);
}

