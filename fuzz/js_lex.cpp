// Lexes arbitrary bytes to the end or the first error, the way the parser drives the lexer: a
// slash is sometimes rescanned as a regular expression and a closing brace sometimes as the
// continuation of a template. Every token must move forward and keep its texts inside the pool.
#include <cstdint>
#include <cstdlib>

#include "js/front/lex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t choice = data[0];
    // One table across inputs, as a script machine keeps one, renewed before it grows large.
    static JsNames names;
    static bool ready = false;
    if (ready && lex::names_count(names) > 200000) {
        lex::names_free(names);
        ready = false;
    }
    if (!ready) {
        lex::names_init(names);
        ready = true;
    }
    Lexer lx;
    lex::lex_new(lx);
    lex::lex_init(lx, names);
    if (choice & 1) lex::lex_set_ascii(lx, data + 1, size - 1);
    else lex::lex_set_utf8(lx, data + 1, size - 1);
    uint64_t last_end = 0;
    for (uint64_t n = 0; n <= lx.end + 2; n++) {
        if (n > lx.end + 1) abort();  // every token takes at least one code point
        lex::lex_next(lx, (choice >> 1) & 1);
        if (lx.tok_kind == lex::TOK_PUNCT && (choice & 4) && (lx.tok_code == lex::P_SLASH || lx.tok_code == lex::P_SLASH_ASSIGN))
            lex::lex_regexp_from(lx, lx.tok_start, lx.tok_line);
        else if (lx.tok_kind == lex::TOK_PUNCT && (choice & 8) && lx.tok_code == lex::P_RBRACE)
            lex::lex_template_continue(lx, lx.tok_start);
        if (lx.tok_kind == lex::TOK_EOF || lx.tok_kind == lex::TOK_ERROR) break;
        if (lx.tok_end <= lx.tok_start || lx.tok_start < last_end || lx.tok_end > lx.end) abort();
        if (lx.tok_text1_start + lx.tok_text1_len > lx.pool.len || lx.tok_text2_start + lx.tok_text2_len > lx.pool.len)
            abort();
        if ((lx.tok_kind == lex::TOK_IDENT || lx.tok_kind == lex::TOK_KEYWORD || lx.tok_kind == lex::TOK_PRIVATE) &&
            lx.tok_name >= lex::names_count(names))
            abort();
        last_end = lx.tok_end;
    }
    if (lx.tok_kind == lex::TOK_ERROR && lx.err_code == 0) abort();
    lex::lex_free(lx);
    return 0;
}
