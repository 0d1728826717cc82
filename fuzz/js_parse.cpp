// Parses arbitrary bytes as a script or, when the first byte is odd, as a module. Whatever the
// text, the parse must end with every scope, label, class body and pending list closed again,
// an error code from 0 to 5, and, for a text that parsed, a tree whose links stay inside the store
// and whose functions hold their nodes between the Function node and its body.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "js/front/ast.h"
#include "js/front/lex.h"
#include "js/front/parse.h"

namespace {

void check_tree(const AstStore& s, uint64_t first) {
    uint32_t count = ast::ast_count(s);
    for (uint64_t i = 0; i < s.list_pool.len; i++)
        if (s.list_pool.ptr[i] >= count) abort();
    for (uint32_t n = uint32_t(first); n < count; n++) {
        uint32_t k = ast::ast_kind(s, n);
        if (k == 0 || (k > 34 && k < 40) || k == 69 || k > 79) abort();
        if (k == ast::FUNCTION) {
            uint32_t body = ast::ast_d(s, n);
            if (body <= n || body >= count || ast::ast_kind(s, body) != ast::BLOCK) abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // One machine's worth of records across inputs, renewed before the name table grows large.
    static JsNames names;
    static Lexer lx;
    static AstStore store;
    static Parser p;
    static bool ready = false;
    if (ready && lex::names_count(names) > 200000) {
        parse::parser_free(p);
        ast::ast_free(store);
        lex::lex_free(lx);
        lex::names_free(names);
        ready = false;
    }
    if (!ready) {
        // The deepest nesting the parser accepts takes up to 8 MiB of stack in this unoptimised
        // sanitizer build (0.5 MiB in a release build); the interpreter raises the soft limit
        // likewise before it runs scripts.
        struct rlimit r;
        if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (16u << 20)) {
            r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max > (16u << 20) ? (16u << 20) : r.rlim_max;
            (void)setrlimit(RLIMIT_STACK, &r);
        }
        lex::names_init(names);
        lex::lex_new(lx);
        lex::lex_init(lx, names);
        ast::ast_new(store);
        parse::parser_new(p);
        parse::parser_init(p, lx, store, names);
        ready = true;
    }
    ast::ast_init(store);
    lex::lex_set_utf8(lx, data + 1, size - 1);
    uint32_t prog = parse::parse_program(p, data[0] & 1);
    if (ast::ast_kind(store, prog) != ast::PROGRAM) abort();
    if (p.err_code > parse::ERR_LABEL) abort();
    if (p.decl_names.len || p.decl_kinds.len || p.scope_marks.len || p.scope_kinds.len || p.label_names.len ||
        p.label_loops.len || p.priv_names.len || p.priv_kinds.len || p.priv_marks.len || p.priv_uses.len ||
        p.priv_use_marks.len || p.decl_prev.len || p.decl_lex_prev.len || p.priv_prev.len || store.pending.len || p.expr_depth ||
        p.stmt_depth)
        abort();
    if (p.err_code == 0) {
        if (p.cover_inits != 0) abort();
        check_tree(store, 1);
    }
    return 0;
}
