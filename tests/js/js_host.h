// A small script host for the engine's test tools (js_run, the test262 runner's runtime phase,
// the program fuzz target): one name table, lexer, syntax-tree store, parser and interpreter
// context, and a realm made afresh on request. It gives scripts the test hooks `print` and
// `$262` (global, gc, evalScript, detachArrayBuffer), which exist only here, never in the browser.
// With `clock` set, scripts also get `performance.now()`: a monotonic clock in milliseconds to the
// microsecond, as benchmark shells give it (Octane's latency figures read their pauses from it,
// and fall back to Date.now's whole milliseconds without it).
//
// Every realm gets the engine's built-ins (`builtin::install`); the context's native and arity
// hooks are the built-ins' dispatcher and arity answer. The host's own natives carry NativeIds
// from HOST_NATIVE_FIRST on, above every range the engine and the browser's bindings use (the
// core and further built-ins below 9,000, the class constructor 9,000, the browser's script host
// 30,000 to 44,206); the dispatcher hands every id from 30,000 on to the host-native hook, which
// serves them. The host also fills the compile (eval and Function: a script parse into its
// store) and module-fetch hooks (addresses file://PATH, read from `sources` or the disk).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "js/front/ast.h"
#include "js/bytecode/bc.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"
#include "js/front/parse.h"

namespace js_host {

constexpr uint64_t HOST_NATIVE_FIRST = 45000;
constexpr uint64_t HOST_PRINT = 45000;
constexpr uint64_t HOST_GC = 45001;
constexpr uint64_t HOST_EVAL_SCRIPT = 45002;
constexpr uint64_t HOST_DETACH = 45003;
constexpr uint64_t HOST_NOW = 45004;

constexpr uint64_t DEFAULT_STEPS = 10000000000ull;  // js_run's budget: generous, yet no endless run
// A new realm empties the syntax-tree store and name table once they pass these sizes.
constexpr uint32_t RENEW_NODES = 4000000;
constexpr uint32_t RENEW_NAMES = 200000;

struct Host;

// Hook records: the code word first, the host behind it.
struct NativeRec {
    interp::NativeFn code;
    Host* host;
};
struct FetchRec {
    interp::ModuleFetchFn code;
    Host* host;
};
struct CompileRec {
    interp::CompileFn code;
    Host* host;
};

struct Host {
    JsNames names;
    Lexer lexer;
    AstStore store;
    Parser parser;
    interp::InterpCtx ctx;
    val::Realm* realm;  // a root of the heap
    NativeRec host_native_rec;
    FetchRec fetch_rec;
    CompileRec compile_rec;
    uint64_t steps;      // budget of each run
    uint64_t ms;         // deadline of each run; 0 = none
    bool echo;           // print writes to standard output as well
    std::string printed; // everything print wrote since the last realm
    // Module sources served before the file system is asked: address -> text.
    std::map<std::string, std::string> sources;
    // The may-suspend memo of the generator machinery, indexed by syntax-tree node: it starts
    // over whenever the store does (every new realm).
    CpBuf susp_memo{};
    // The bytecode tier's function table, begun afresh with every realm (its per-body tables are
    // indexed by nodes of the store, its code by the realm's constants); unused when bc_wanted is 0.
    bc::BcState bcs{};
    uint8_t bc_wanted = 0;
    bool clock = false;       // install performance.now in each new realm
    uint64_t clock_origin = 0;  // its zero: the monotonic clock at host_open, in microseconds
};

// How a run ended.
enum class End { COMPLETED, PARSE_ERROR, RESOLUTION_ERROR, THREW, NO_MEMORY, BUDGET };

struct Outcome {
    End end = End::COMPLETED;
    std::string name;     // the error's constructor name (SyntaxError for a parse error)
    std::string message;  // its message
    uint32_t line = 0;    // the parse error's line, or the throw's line
};

// Sets the heap up (once per process) and makes the host's records; null when memory fails.
// bc is the bytecode tier switch of the context.
Host* host_open(uint8_t bc);
void host_close(Host* h);

// Gives the host a fresh realm with the test hooks; the old realm is left to the collector.
// False when memory ran out.
bool host_new_realm(Host& h);

// Parses and runs a classic script in the realm's global environment under the budget.
Outcome host_run_script(Host& h, const std::string& text);
// The module address of a file path (file:// and the absolute path), and making it the base that
// dynamic import() in scripts resolves against.
std::string host_file_address(const std::string& path);
void host_set_base(Host& h, const std::string& path);
// Runs the module at a file path (its imports resolved relative to it and read from the file
// system, or from `sources`); text, when given, is served for the path itself.
Outcome host_run_module(Host& h, const std::string& path, const std::string* text);

// The name and message of a thrown value, read without letting a throw escape.
void host_describe(Host& h, uint64_t value, std::string& name, std::string& message);
// A string value as UTF-8 (lone surrogates as U+FFFD).
std::string host_utf8(uint64_t str);

const char* end_name(End e);

}  // namespace js_host
