// Bytecode compile speed: every function body of three Octane scripts (richards, deltablue,
// crypto) compiled into a fresh function table per round, as a first run would compile them.
// Reports the instructions emitted and the time per 1,000 instructions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "js/front/ast.h"
#include "js/bytecode/bc_cc.h"
#include "js/js_host.h"

namespace {

// An absent or empty script aborts the whole program, because figures over fewer scripts would not
// be comparable.
std::string read_octane(const char* name) {
    std::ifstream f(std::string(TAMREL_SOURCE_DIR "/../shared/testdata/octane/") + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    if (ss.str().empty()) {
        fprintf(stderr, "shared/testdata/octane/%s is missing\n", name);
        std::abort();
    }
    return ss.str();
}

void BM_CompileOctaneBodies(benchmark::State& state) {
    js_host::Host* h = js_host::host_open(1);
    if (!h || !js_host::host_new_realm(*h)) {
        state.SkipWithError("no host");
        return;
    }
    // Joined into one source text, so a single parse puts the functions of all three scripts into
    // one node store.
    std::string text = read_octane("richards.js") + read_octane("deltablue.js") + read_octane("crypto.js");
    lex::lex_set_utf8(h->lexer, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint32_t root = parse::parse_program(h->parser, 0);
    if (parse::parse_error_code(h->parser) != 0) {
        state.SkipWithError("syntax error");
        return;
    }
    std::vector<uint32_t> fns;
    // Walks the node table by index instead of descending the tree, so functions nested in other
    // functions are found too.
    for (uint32_t i = root + 1; i < ast::ast_count(h->store); i++) {
        if (ast::ast_kind(h->store, i) != ast::FUNCTION) continue;
        uint32_t e = ast::ast_e(h->store, i);
        // Generators and async functions are among those left out; the "functions" counter covers
        // only what passes this test.
        if (e & (0x2 | ast::FN_GENERATOR | ast::FN_ASYNC)) continue;
        fns.push_back(i);
    }
    uint64_t words = 0, compiled = 0;
    bc::BcState st;
    for (auto _ : state) {
        // Setting up the empty table and freeing it happen inside the loop, so both are part of
        // the measured time.
        bc::bc_new(st);
        if (bc::bc_init(st) != STATUS_OK) {
            state.SkipWithError("no memory");
            break;
        }
        // Reset each round, so the counter reports one round's bodies and not a sum over all
        // rounds.
        compiled = 0;
        for (uint32_t fn : fns) {
            uint32_t body = ast::ast_d(h->store, fn);
            Result<uint32_t> r = bc::bc_compile_body(h->realm, st, h->store, body, ast::ast_a(h->store, body),
                                                     ast::ast_b(h->store, body), 0, 0, fn);
            // A body may be refused although the call itself succeeds, so both are checked. A body
            // that fails is passed over and the round goes on; "compiled" below "functions" shows
            // how many.
            if (r.ok() && r.value != bc::ENTRY_REFUSED) compiled++;
        }
        // Must be read before bc_free gives up the table.
        words = st.code.len;
        bc::bc_free(st);
        // Constants of earlier rounds are garbage: start the pool over.
        gc::set(h->realm, &h->realm->consts, static_cast<gc::GcVec*>(nullptr));
    }
    // The code is counted at two words per instruction: 10,000 words are 5,000 instructions.
    double insns = double(words) / 2;
    state.counters["functions"] = double(fns.size());
    state.counters["compiled"] = double(compiled);
    state.counters["instructions"] = insns;
    // One round's instructions times the number of rounds, divided by the time: 5,000 over 200
    // rounds is 1,000,000 instructions.
    state.counters["insns_per_s"] = benchmark::Counter(insns * double(state.iterations()), benchmark::Counter::kIsRate);
    js_host::host_close(h);
}
BENCHMARK(BM_CompileOctaneBodies)->Unit(benchmark::kMicrosecond);

}  // namespace
