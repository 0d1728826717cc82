// Parsing speed on a large real script (Octane's pdf.js, 1.4 MB): UTF-8 decoding, lexing and
// parsing into the syntax-tree store, which is emptied before each round as a script machine
// would reuse it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "js/front/ast.h"
#include "js/front/lex.h"
#include "js/front/parse.h"

namespace {

// Reads the script on the first call and keeps it in a static, so later calls return the same
// bytes and file reading stays outside the timed loop.
const std::string& pdfjs() {
    static std::string text;
    // Empty text doubles as the mark for "not loaded yet", so an unreadable file and an empty one
    // both end in the abort below.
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

void BM_ParsePdfjs(benchmark::State& state) {
    const std::string& s = pdfjs();
    JsNames names;
    lex::names_init(names);
    Lexer lx;
    lex::lex_new(lx);
    lex::lex_init(lx, names);
    AstStore store;
    ast::ast_new(store);
    Parser p;
    parse::parser_new(p);
    // Ties the parser to the lexer, store and names set up above; parse_program is later handed
    // the parser alone.
    parse::parser_init(p, lx, store, names);
    uint32_t nodes = 0;
    for (auto _ : state) {
        ast::ast_init(store);
        // Each parse consumes the input, so the lexer is set back to the first byte every round;
        // decoding is therefore timed too.
        lex::lex_set_utf8(lx, reinterpret_cast<const uint8_t*>(s.data()), s.size());
        uint32_t prog = parse::parse_program(p, 0);
        if (parse::parse_error_code(p) != 0) {
            state.SkipWithError("syntax error");
            fprintf(stderr, "error %u at line %u\n", parse::parse_error_code(p), parse::parse_error_line(p));
            // Leaves only the loop, so the frees below still run.
            break;
        }
        benchmark::DoNotOptimize(prog);
        // Counts one round's tree, not a running sum, because the store was emptied at the top of
        // the round.
        nodes = ast::ast_count(store);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    state.counters["nodes"] = double(nodes);
    parse::parser_free(p);
    ast::ast_free(store);
    lex::lex_free(lx);
    lex::names_free(names);
}
BENCHMARK(BM_ParsePdfjs)->Unit(benchmark::kMillisecond);

}  // namespace
