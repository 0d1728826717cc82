// Lexing speed on a large real script (Octane's pdf.js, 1.4 MB): UTF-8 decoding plus every token
// to the end. A slash is read as a regular expression where an operand is due, judged from the
// previous token as a parser would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "js/front/lex.h"

namespace {

const std::string& pdfjs() {
    static std::string text;
    if (text.empty()) {
        std::ifstream f(TAMREL_SOURCE_DIR "/../shared/testdata/octane/pdfjs.js", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        text = ss.str();
        if (text.empty()) {
            fprintf(stderr, "shared/testdata/octane/pdfjs.js is missing\n");
            std::abort();
        }
    }
    return text;
}

// Whether a slash after this token starts a regular expression.
bool operand_due(const Lexer& lx) {
    if (lx.tok_kind == lex::TOK_PUNCT)
        return lx.tok_code != lex::P_RPAREN && lx.tok_code != lex::P_RBRACKET && lx.tok_code != lex::P_RBRACE;
    if (lx.tok_kind == lex::TOK_KEYWORD)
        return lx.tok_code != lex::ID_THIS && lx.tok_code != lex::ID_SUPER && lx.tok_code != lex::ID_NULL &&
               lx.tok_code != lex::ID_TRUE && lx.tok_code != lex::ID_FALSE;
    return false;
}

// Answers the token count, or 0 after a lexical error.
uint64_t lex_all(Lexer& lx, const std::string& s) {
    lex::lex_set_utf8(lx, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    uint64_t n = 0;
    uint32_t mode = 1;
    for (;;) {
        lex::lex_next(lx, mode);
        if (lx.tok_kind == lex::TOK_EOF) return n;
        if (lx.tok_kind == lex::TOK_ERROR) return 0;
        n++;
        mode = operand_due(lx) ? 1 : 0;
    }
}

void BM_LexPdfjs(benchmark::State& state) {
    const std::string& s = pdfjs();
    JsNames names;
    lex::names_init(names);
    Lexer lx;
    lex::lex_new(lx);
    lex::lex_init(lx, names);
    uint64_t tokens = 0;
    for (auto _ : state) {
        tokens = lex_all(lx, s);
        if (tokens == 0) {
            state.SkipWithError("lexical error");
            fprintf(stderr, "error %u at line %u position %llu\n", lx.err_code, lx.err_line,
                    (unsigned long long)lx.err_pos);
            break;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    state.counters["tokens"] = double(tokens);
    lex::lex_free(lx);
    lex::names_free(names);
}
BENCHMARK(BM_LexPdfjs)->Unit(benchmark::kMillisecond);

}  // namespace
