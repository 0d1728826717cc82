// The test262 conformance runner (tests/data of the shared checkout: ../shared/testdata/test262).
//
//   test262_runner [--root DIR] [--tier=T[,T...]] [--parse-only] [--jobs=N] [--expect=FILE]
//                  [--features=FILE] [--timeout=SEC] [--write-expect=FILE] [--sample=K] [--verbose]
//                  [--gcinc=RECORDS] [TEST-or-DIR...]
//
// TEST-or-DIR is a test file or a folder searched for *.js tests, given as a path or relative to
// the root (test/language); none means the root's whole test folder. Files named *_FIXTURE* are
// modules that tests import, never tests of their own.
//
// --gcinc=N collects by incremental marking, N records a step, every cycle checked by a mark from
// scratch (a missed record ends the worker: the test fails); with TAMREL_GC_STRESS=1 a step runs at
// every allocation.
//
// --sample=K keeps every Kth test of the sorted list (the sanitizer build's fixed share); the
// expectations of the tests left out are not looked at.
//
// --tier= names the evaluator (tree, bc or jit); a list (--tier=tree,bc) runs every test under each
// and holds them to agreement: a test that passes under one tier and fails under another is a
// DIFF, which fails the run whatever the expectations say. A listed failure must fail under all.
//
// Each test's front matter (YAML between /*--- and ---*/) gives its includes, flags, negative
// (phase and type) and features. As the suite's INTERPRETING.md asks, a test runs twice, sloppy and
// strict ("use strict";\n put before its text), unless a flag says otherwise: onlyStrict runs it
// strict only, noStrict and raw sloppy only (raw without any harness file), module once as a
// module. A test fails when any of its runs fails. Tests are skipped when they need a feature the
// features file lists (one feature a line, then two spaces and why the engine leaves it out) or a
// host whose agents can block (CanBlockIsTrue: a browser's main thread cannot).
//
// --parse-only lexes and parses every run's text (a module with the module goal; harness files are
// not needed for that): a test whose negative phase is parse passes when the parse fails, every
// other test when it parses. Without it the runs go to the interpreter (the tier --tier names)
// with the harness prelude (assert.js, sta.js, doneprintHandle.js for async tests, then the
// includes; raw tests without them) in a fresh realm of the test host (js_host), modules with
// their imports read relative to the test: a negative test passes when its run throws the named
// error (the thrown value's constructor name) in the named phase, an async test when it prints
// Test262:AsyncTestComplete, every other test when it completes.
//
// The tests are spread over worker processes, one per core: each worker takes an equal share
// (every Nth test), runs it in order and reports each result over its pipe. Every test runs under
// an alarm of --timeout seconds (default 10); a test that hangs or crashes fails, and a new worker
// goes on with the rest of that share.
//
// The expectations file lists the tests known to fail, one per line: the path below the root's
// test folder, two spaces, the reason, which begins with its kind:
//   deliberate: the engine differs on purpose (the reason says how it behaves instead);
//   not built: a feature not built yet (the entry leaves when it lands);
//   fault: a fault of ours, not yet mended;
//   suite: a defect of the suite's own files.
// An unlisted failure and a listed test that passes or is skipped fail the run (exit status 1).
// --write-expect=FILE writes FILE anew with this run's failures, listed reasons kept and new
// ones marked "unchecked:" with the failure message; the runner refuses such an entry until
// someone has read the test and given the kind.
//
// The output: FAIL and STALE lines, the skipped tests with their reasons, passed / failed / skipped
// per folder (language with one level below it, built-ins, annexB, harness), and last the line
// "N passed, M failed, K skipped".
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/gc.h"
#include "js/front/ast.h"
#include "js/jit/jit.h"
#include "js/front/lex.h"
#include "js/front/parse.h"
#include "js/js_host.h"

#ifndef TAMREL_SOURCE_DIR
#define TAMREL_SOURCE_DIR "."
#endif

namespace {

// ---- Options

enum class Tier { Tree, Bc, Jit };

struct Options {
    std::string root = std::string(TAMREL_SOURCE_DIR) + "/../shared/testdata/test262";
    std::string features = std::string(TAMREL_SOURCE_DIR) + "/tests/js/test262_features.txt";
    std::string expect, write_expect;
    std::vector<Tier> tiers{Tier::Tree};
    bool parse_only = false, verbose = false;
    int jobs = 0;
    int timeout = 10;
    int sample = 1;
    uint64_t gcinc = 0;
    std::vector<std::string> paths;
};

Options g_opt;

// ---- Tests and their front matter

struct Test {
    std::string path;   // the file
    std::string key;    // below the root's test folder: language/expressions/x.js
    std::string folder; // language/expressions, built-ins, annexB, harness, ...
    std::vector<std::string> includes, flags, features;
    std::string neg_phase, neg_type;  // empty when not negative
    std::string skip;                 // why the test does not run; empty when it runs
    bool has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

std::vector<Test> g_tests;

bool read_file(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string unquote(std::string s) {
    s = trim(s);
    if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) s = s.substr(1, s.size() - 2);
    return s;
}

// "[a, b, c]" (possibly over several lines, joined before) into its items.
void inline_list(const std::string& v, std::vector<std::string>& out) {
    size_t a = v.find('['), b = v.rfind(']');
    if (a == std::string::npos) return;
    std::string body = v.substr(a + 1, (b == std::string::npos ? v.size() : b) - a - 1);
    size_t i = 0;
    while (i <= body.size()) {
        size_t j = std::min(body.find(',', i), body.size());
        std::string item = unquote(body.substr(i, j - i));
        if (!item.empty()) out.push_back(item);
        i = j + 1;
    }
}

// Reads the front matter: the YAML subset test262 uses (top-level keys; lists inline or as "- x"
// lines; the negative mapping; block texts, which are skipped).
void read_meta(const std::string& src, Test& t) {
    size_t a = src.find("/*---");
    if (a == std::string::npos) return;
    size_t b = src.find("---*/", a);
    if (b == std::string::npos) return;
    // A few tests are written with CR or CRLF line ends (they test line-terminator handling).
    std::string meta;
    for (size_t i = a + 5; i < b; i++) {
        if (src[i] != '\r') meta += src[i];
        else if (i + 1 >= b || src[i + 1] != '\n') meta += '\n';
    }
    std::istringstream in(meta);
    std::string line, key;
    auto list_of = [&](const std::string& k) -> std::vector<std::string>* {
        if (k == "includes") return &t.includes;
        if (k == "flags") return &t.flags;
        if (k == "features") return &t.features;
        return nullptr;
    };
    while (std::getline(in, line)) {
        if (trim(line).empty()) continue;
        bool top = line[0] != ' ' && line[0] != '\t';
        if (top) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            key = trim(line.substr(0, colon));
            std::string v = trim(line.substr(colon + 1));
            if (std::vector<std::string>* l = list_of(key); l && !v.empty() && v[0] == '[') {
                // An inline list may wrap onto further lines.
                while (v.find(']') == std::string::npos && std::getline(in, line)) v += " " + trim(line);
                inline_list(v, *l);
            }
            continue;
        }
        std::string s = trim(line);
        if (std::vector<std::string>* l = list_of(key); l && s.size() > 1 && s[0] == '-') {
            l->push_back(unquote(s.substr(1)));
        } else if (key == "negative") {
            size_t colon = s.find(':');
            if (colon == std::string::npos) continue;
            std::string k = trim(s.substr(0, colon)), v = unquote(s.substr(colon + 1));
            if (k == "phase") t.neg_phase = v;
            if (k == "type") t.neg_type = v;
        }
    }
}

// The features the engine leaves out, with the reason of each.
std::map<std::string, std::string> g_left_out;

bool read_features(const std::string& path) {
    std::ifstream f(path);
    if (!f) {
        std::fprintf(stderr, "test262_runner: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        if (trim(line).empty() || line[0] == '#') continue;
        size_t sep = line.find("  ");
        std::string name = trim(line.substr(0, sep));
        std::string why = sep == std::string::npos ? "" : trim(line.substr(sep));
        g_left_out[name] = why.empty() ? "left out" : why;
    }
    return true;
}

bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void walk(const std::string& p, std::vector<std::string>& out) {
    if (!is_dir(p)) {
        out.push_back(p);
        return;
    }
    DIR* d = opendir(p.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        names.push_back(n);
    }
    closedir(d);
    for (const std::string& n : names) {
        std::string c = p + "/" + n;
        if (is_dir(c)) walk(c, out);
        else if (n.size() > 3 && n.compare(n.size() - 3, 3, ".js") == 0 && n.find("_FIXTURE") == std::string::npos)
            out.push_back(c);
    }
}

std::string real(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

std::string g_test_dir;  // the root's test folder, resolved, with a slash after it

// The key below the root's test folder, and the folder the tables count it in: language and
// built-ins by their second level too (language/expressions, built-ins/RegExp).
void place(Test& t) {
    std::string r = real(t.path);
    t.key = r.compare(0, g_test_dir.size(), g_test_dir) == 0 ? r.substr(g_test_dir.size()) : t.path;
    size_t s1 = t.key.find('/');
    t.folder = t.key.substr(0, s1);
    if ((t.folder == "language" || t.folder == "built-ins") && s1 != std::string::npos) {
        size_t s2 = t.key.find('/', s1 + 1);
        if (s2 != std::string::npos) t.folder = t.key.substr(0, s2);
    }
}

// ---- Runs

enum Variant { SLOPPY, STRICT, MODULE };
const char* const VARIANT_NAMES[] = {"sloppy", "strict", "module"};
const char STRICT_PREFIX[] = "\"use strict\";\n";

std::vector<Variant> variants_of(const Test& t) {
    if (t.has("module")) return {MODULE};
    if (t.has("raw") || t.has("noStrict")) return {SLOPPY};
    if (t.has("onlyStrict")) return {STRICT};
    return {SLOPPY, STRICT};
}

// One parse bed per worker, reused for every parse.
struct ParseBed {
    JsNames names;
    Lexer lexer;
    AstStore store;
    Parser parser;
    uint32_t uses = 0;
};

void bed_open(ParseBed& b) {
    lex::names_init(b.names);
    lex::lex_new(b.lexer);
    lex::lex_init(b.lexer, b.names);
    ast::ast_new(b.store);
    ast::ast_init(b.store);
    parse::parser_new(b.parser);
    parse::parser_init(b.parser, b.lexer, b.store, b.names);
    b.uses = 0;
}

void bed_close(ParseBed& b) {
    parse::parser_free(b.parser);
    ast::ast_free(b.store);
    lex::lex_free(b.lexer);
    lex::names_free(b.names);
}

// Parses a text; answers the syntax error code (0 when it parsed), with the error's line.
uint32_t parse_text(ParseBed& b, const std::string& text, bool module, uint32_t& line) {
    // The name table only grows: start afresh now and then so a long share stays small.
    if (++b.uses > 2000) {
        bed_close(b);
        bed_open(b);
    }
    ast::ast_init(b.store);
    lex::lex_set_utf8(b.lexer, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    (void)parse::parse_program(b.parser, module ? 1 : 0);
    line = parse::parse_error_line(b.parser);
    return parse::parse_error_code(b.parser);
}

// What one run of a test's text through the interpreter answered.
struct Outcome {
    enum Phase { COMPLETED, PARSE, RESOLUTION, RUNTIME } phase = COMPLETED;  // where it threw
    std::string error;    // the thrown error's constructor name
    std::string message;  // its message, for the failure line
    std::string printed;  // what the test printed (async tests)
};

// The interpreter's entry, one host per worker: runs the prelude and then the test's text (as a
// module for the module variant, its imports read relative to the test's file) in a fresh realm
// with the tier word asked for. The budget's deadline comes before the worker's alarm, so a test
// that runs too long ends with the budget's RangeError and the worker goes on.
bool engine_ready() { return true; }

js_host::Host* g_host = nullptr;

// A test that allocates without end (an endless iterator feeding a combinator, say) meets the
// heap's limit long before the machine's; the suite's largest tests need about 200 MiB.
constexpr uint64_t HEAP_LIMIT = 256ull << 20;
// Steps of one run: every test that passes needs fewer than three million, so an endless one ends
// on the budget in a second or two instead of on the alarm.
constexpr uint64_t STEP_BUDGET = 10000000;
constexpr uint64_t WORKER_RESIDENT_MAX = 3ull << 29;
constexpr int EXIT_RESTART = 3;

void outcome_of(const js_host::Outcome& r, Outcome& out) {
    using js_host::End;
    switch (r.end) {
        case End::COMPLETED: out.phase = Outcome::COMPLETED; break;
        case End::PARSE_ERROR: out.phase = Outcome::PARSE; break;
        case End::RESOLUTION_ERROR: out.phase = Outcome::RESOLUTION; break;
        default: out.phase = Outcome::RUNTIME; break;
    }
    // A thrown value that is no error object has no constructor name to give.
    out.error = r.end == End::NO_MEMORY ? "out of memory" : r.name.empty() ? "value" : r.name;
    out.message = r.message;
    if (r.end == End::BUDGET) out.message += " (budget)";
}

bool engine_run(const std::string& prelude, const std::string& text, bool module, const std::string& path,
                Tier tier, Outcome& out) {
    if (!g_host) {
        g_host = js_host::host_open(tier == Tier::Tree ? 0 : 1);
        if (!g_host) return false;
        gc::set_limit(HEAP_LIMIT);
        if (g_opt.gcinc != 0) gc::set_incremental(gc::INC_ON | gc::INC_CHECK | gc::INC_ABORT, g_opt.gcinc);
    }
    // The JIT tier translates every loop and body at its first question; the bytecode tier keeps
    // the same executor paths but never reaches a threshold, so the two differ only in the code.
    static bool jit_da = false;
    if (tier == Tier::Jit && !jit_da) {
        jit::jit_installieren();
        jit_da = true;
    }
    jit::jit_schwelle(tier == Tier::Jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(tier == Tier::Jit ? 1 : 0xFFFFFFFFu);
    // The host attaches a fresh function table to each new realm when the bytecode tier is wanted.
    g_host->bc_wanted = tier == Tier::Tree ? 0 : 1;
    g_host->ctx.bc_on = g_host->bc_wanted;
    if (!js_host::host_new_realm(*g_host)) return false;
    js_host::Host& h = *g_host;
    h.steps = STEP_BUDGET;
    h.ms = uint64_t(g_opt.timeout) * 800;
    if (!prelude.empty()) {
        js_host::Outcome p = js_host::host_run_script(h, prelude);
        if (p.end != js_host::End::COMPLETED) {
            outcome_of(p, out);
            out.error = "(harness) " + out.error;  // never the error a negative test names
            if (out.phase == Outcome::PARSE) out.phase = Outcome::RUNTIME;  // not the test's own parse
            return true;
        }
    }
    js_host::host_set_base(h, real(path));  // import() in a script resolves against the test's file
    js_host::Outcome r = module ? js_host::host_run_module(h, real(path), &text) : js_host::host_run_script(h, text);
    outcome_of(r, out);
    // Promise jobs run once the promise machinery brings its job runner; until then an async
    // test completes only when it calls $DONE within its own run.
    out.printed = h.printed;
    return true;
}

std::map<std::string, std::string> g_harness;  // harness file name to its text, read in the parent

std::string prelude_of(const Test& t) {
    if (t.has("raw")) return "";
    std::string p = g_harness["assert.js"] + "\n" + g_harness["sta.js"] + "\n";
    if (t.has("async")) p += g_harness["doneprintHandle.js"] + "\n";
    for (const std::string& inc : t.includes) p += g_harness[inc] + "\n";
    return p;
}

// Runs one test, all its variants, under one tier; answers "P" or "F message".
std::string run_test_tier(const Test& t, ParseBed& bed, Tier tier) {
    std::string src;
    if (!read_file(t.path, src)) return "F cannot read the file";
    bool want_parse_error = t.neg_phase == "parse";
    std::string prelude = g_opt.parse_only ? "" : prelude_of(t);
    for (Variant v : variants_of(t)) {
        std::string text = v == STRICT ? STRICT_PREFIX + src : src;
        std::string at = std::string(VARIANT_NAMES[v]) + ": ";
        if (g_opt.parse_only) {
            uint32_t line = 0;
            uint32_t err = parse_text(bed, text, v == MODULE, line);
            if (want_parse_error && err == 0) return "F " + at + "parsed, but a " + t.neg_type + " was expected";
            if (!want_parse_error && err != 0)
                return "F " + at + "syntax error " + std::to_string(err) + " at line " + std::to_string(line);
            continue;
        }
        Outcome o;
        if (!engine_run(prelude, text, v == MODULE, t.path, tier, o))
            return "F " + at + "the interpreter did not run";
        static const char* const PHASES[] = {"completed", "parse", "resolution", "runtime"};
        std::string got = o.phase == Outcome::COMPLETED ? "completed"
                                                         : std::string(PHASES[o.phase]) + " " + o.error +
                                                               (o.message.empty() ? "" : ": " + o.message);
        if (!t.neg_phase.empty()) {
            if (PHASES[o.phase] != t.neg_phase || o.error != t.neg_type)
                return "F " + at + got + ", but " + t.neg_phase + " " + t.neg_type + " was expected";
            continue;
        }
        if (o.phase != Outcome::COMPLETED) return "F " + at + got;
        if (t.has("async")) {
            if (o.printed.find("Test262:AsyncTestFailure") != std::string::npos)
                return "F " + at + "async failure: " + o.printed;
            if (o.printed.find("Test262:AsyncTestComplete") == std::string::npos)
                return "F " + at + "async test never printed its completion";
        }
    }
    return "P";
}

const char* const TIER_NAMES[] = {"tree", "bc", "jit"};

// Runs one test under every tier asked for: "P" when all pass, the first tier's "F message" when
// all fail, else "D" with each tier's answer.
std::string run_test(const Test& t, ParseBed& bed) {
    if (g_opt.parse_only || g_opt.tiers.size() == 1) return run_test_tier(t, bed, g_opt.tiers[0]);
    std::vector<std::string> got;
    size_t passes = 0;
    for (Tier tier : g_opt.tiers) {
        got.push_back(run_test_tier(t, bed, tier));
        passes += got.back() == "P";
    }
    if (passes == got.size()) return "P";
    if (passes == 0) return got[0];
    std::string d = "D tiers differ:";
    for (size_t i = 0; i < got.size(); i++)
        d += std::string(i ? ";" : "") + " " + TIER_NAMES[int(g_opt.tiers[i])] + " " +
             (got[i] == "P" ? "passed" : got[i].substr(2));
    return d;
}

// ---- Workers

bool write_all(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t w = write(fd, s.data() + off, s.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        off += size_t(w);
    }
    return true;
}

// Bytes of resident memory; 0 when unknown.
uint64_t resident_bytes() {
    unsigned long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Runs share[from], share[from + 1], ... each under the alarm, one result line each:
// "index P" or "index F message". A worker that has grown past WORKER_RESIDENT_MAX ends with
// EXIT_RESTART after a result, so that the memory of one greedy test does not stay with the
// worker for the rest of its share.
[[noreturn]] void worker(const std::vector<size_t>& share, size_t from, int out) {
    ParseBed bed;
    if (g_opt.parse_only) bed_open(bed);
    for (size_t k = from; k < share.size(); k++) {
        // SIGALRM ends the worker: the test timed out (the time is per tier).
        alarm(unsigned(g_opt.timeout) * unsigned(g_opt.parse_only ? 1 : g_opt.tiers.size()));
        std::string res = run_test(g_tests[share[k]], bed);
        alarm(0);
        for (char& c : res)
            if (c == '\n' || c == '\r') c = ' ';
        if (!write_all(out, std::to_string(share[k]) + " " + res + "\n")) _exit(1);
        if (k + 1 < share.size() && resident_bytes() > WORKER_RESIDENT_MAX) _exit(EXIT_RESTART);
    }
    _exit(0);
}

struct TestResult {
    bool done = false, pass = false, differ = false;
    std::string msg;
};

struct Worker {
    pid_t pid = -1;
    int from = -1;
    std::vector<size_t> share;
    size_t next = 0;  // the share's first test without a result
    std::string buf;
};

bool spawn(Worker& w, std::vector<Worker>& all) {
    int p[2];
    if (pipe(p) != 0) return false;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(p[0]);
        close(p[1]);
        return false;
    }
    if (pid == 0) {
        close(p[0]);
        for (Worker& o : all)
            if (o.from >= 0) close(o.from);
        signal(SIGALRM, SIG_DFL);
        worker(w.share, w.next, p[1]);
    }
    close(p[1]);
    w.pid = pid;
    w.from = p[0];
    w.buf.clear();
    return true;
}

void take_line(const std::string& line, std::vector<TestResult>& res) {
    char* end = nullptr;
    unsigned long idx = std::strtoul(line.c_str(), &end, 10);
    if (idx >= res.size() || !end || *end != ' ') return;
    std::string rest = end + 1;
    res[idx].done = true;
    res[idx].pass = rest == "P";
    res[idx].differ = rest.compare(0, 2, "D ") == 0;
    res[idx].msg = rest.size() > 2 ? rest.substr(2) : "";
}

void run_all(const std::vector<size_t>& todo, std::vector<TestResult>& res) {
    int jobs = g_opt.jobs > 0 ? g_opt.jobs : int(sysconf(_SC_NPROCESSORS_ONLN));
    jobs = std::max(1, std::min<int>(jobs, int(todo.size())));
    if (todo.empty()) return;
    std::vector<Worker> ws(static_cast<size_t>(jobs));
    for (size_t i = 0; i < todo.size(); i++) ws[i % ws.size()].share.push_back(todo[i]);
    for (Worker& w : ws)
        if (!spawn(w, ws)) std::fprintf(stderr, "test262_runner: cannot start a worker; its share is not run\n");
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Worker*> who;
        for (Worker& w : ws)
            if (w.pid > 0) {
                fds.push_back({w.from, POLLIN, 0});
                who.push_back(&w);
            }
        if (fds.empty()) break;
        int n = poll(fds.data(), fds.size(), 1000);
        if (n < 0 && errno != EINTR) break;
        for (size_t i = 0; i < fds.size(); i++) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *who[i];
            char buf[8192];
            ssize_t r = read(w.from, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) {
                w.buf.append(buf, size_t(r));
                size_t nl;
                while ((nl = w.buf.find('\n')) != std::string::npos) {
                    take_line(w.buf.substr(0, nl), res);
                    w.buf.erase(0, nl + 1);
                    w.next++;
                }
                continue;
            }
            // The worker ended: at the end of its share, or on the test it was running.
            int st = 0;
            close(w.from);
            w.from = -1;
            waitpid(w.pid, &st, 0);
            w.pid = -1;
            if (w.next >= w.share.size()) continue;
            if (WIFEXITED(st) && WEXITSTATUS(st) == EXIT_RESTART) {
                if (!spawn(w, ws)) {
                    std::fprintf(stderr, "test262_runner: cannot restart a worker\n");
                    w.pid = -1;
                }
                continue;
            }
            TestResult& out = res[w.share[w.next]];
            out.done = true;
            if (WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM)
                out.msg = "timed out after " + std::to_string(g_opt.timeout) + " s";
            else if (WIFSIGNALED(st))
                out.msg = "crashed (signal " + std::to_string(WTERMSIG(st)) + ")";
            else
                out.msg = "the worker ended with status " + std::to_string(WEXITSTATUS(st)) +
                          " (a sanitizer report goes to standard error)";
            w.next++;
            if (w.next < w.share.size() && !spawn(w, ws)) {
                std::fprintf(stderr, "test262_runner: cannot restart a worker\n");
                w.pid = -1;
            }
        }
    }
}

// ---- Expectations

const char* const KINDS[] = {"deliberate", "not built", "fault", "suite"};
constexpr size_t KIND_COUNT = sizeof KINDS / sizeof KINDS[0];

// The kind an entry's reason begins with; KIND_COUNT when none.
size_t kind_of(const std::string& reason) {
    for (size_t k = 0; k < KIND_COUNT; k++) {
        size_t n = std::strlen(KINDS[k]);
        if (reason.size() > n + 1 && reason.compare(0, n, KINDS[k]) == 0 && reason[n] == ':' && reason[n + 1] == ' ')
            return k;
    }
    return KIND_COUNT;
}

// Reads the expectations file into out; false when it cannot be read, lists a test twice or has
// an entry without a kind.
bool read_expect(const std::string& path, std::map<std::string, std::string>& out) {
    std::ifstream f(path);
    if (!f) {
        std::fprintf(stderr, "test262_runner: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    bool ok = true;
    for (int n = 1; std::getline(f, line); n++) {
        if (trim(line).empty() || line[0] == '#') continue;
        size_t sep = line.find("  ");
        std::string k = line.substr(0, sep), r = sep == std::string::npos ? "" : trim(line.substr(sep));
        if (out.count(k)) {
            std::fprintf(stderr, "%s:%d: %s is listed twice\n", path.c_str(), n, k.c_str());
            ok = false;
        }
        if (kind_of(r) == KIND_COUNT) {
            std::fprintf(stderr, "%s:%d: the reason must begin with deliberate:, not built:, fault: or suite:\n",
                         path.c_str(), n);
            ok = false;
        }
        out[k] = r;
    }
    return ok;
}

// Writes the file anew: this run's failures with their listed reasons (new ones "unchecked:"),
// and the entries of tests this run did not reach.
void write_expect(const std::string& path, const std::map<std::string, std::string>& old,
                  const std::vector<size_t>& failed, const std::vector<TestResult>& res,
                  const std::set<std::string>& ran) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : old)
        if (!ran.count(k)) out[k] = v;
    for (size_t i : failed) {
        auto it = old.find(g_tests[i].key);
        out[g_tests[i].key] = it != old.end() ? it->second : "unchecked: " + res[i].msg;
    }
    std::string head, line;
    {
        std::ifstream in(path);
        while (std::getline(in, line) && (line.empty() || line[0] == '#')) head += line + "\n";
    }
    std::ofstream f(path);
    f << head;
    for (const auto& [k, v] : out) f << k << "  " << v << "\n";
}

bool arg_value(const char* a, const char* name, std::string& out) {
    size_t n = std::strlen(name);
    if (std::strncmp(a, name, n) != 0) return false;
    out = a + n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string v;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--root") == 0 && i + 1 < argc) g_opt.root = argv[++i];
        else if (arg_value(a, "--root=", v)) g_opt.root = v;
        else if (arg_value(a, "--expect=", g_opt.expect) || arg_value(a, "--features=", g_opt.features) ||
                 arg_value(a, "--write-expect=", g_opt.write_expect))
            continue;
        else if (arg_value(a, "--jobs=", v)) g_opt.jobs = std::atoi(v.c_str());
        else if (arg_value(a, "--sample=", v)) g_opt.sample = std::max(1, std::atoi(v.c_str()));
        else if (arg_value(a, "--timeout=", v)) g_opt.timeout = std::max(1, std::atoi(v.c_str()));
        else if (std::strcmp(a, "--parse-only") == 0) g_opt.parse_only = true;
        else if (std::strcmp(a, "--verbose") == 0) g_opt.verbose = true;
        else if (arg_value(a, "--gcinc=", v)) g_opt.gcinc = std::strtoull(v.c_str(), nullptr, 10);
        else if (arg_value(a, "--tier=", v)) {
            g_opt.tiers.clear();
            std::stringstream list(v);
            for (std::string one; std::getline(list, one, ',');) {
                if (one == "tree") g_opt.tiers.push_back(Tier::Tree);
                else if (one == "bc") g_opt.tiers.push_back(Tier::Bc);
                else if (one == "jit") g_opt.tiers.push_back(Tier::Jit);
                else {
                    std::fprintf(stderr, "test262_runner: --tier= takes tree, bc or jit, or a list of them\n");
                    return 2;
                }
            }
            if (g_opt.tiers.empty()) g_opt.tiers.push_back(Tier::Tree);
        } else if (a[0] == '-') {
            std::fprintf(stderr,
                         "usage: test262_runner [--root DIR] [--tier=T[,T...]] [--parse-only] [--jobs=N]\n"
                         "                      [--expect=FILE] [--features=FILE] [--timeout=SEC]\n"
                         "                      [--write-expect=FILE] [--sample=K] [--verbose] [--gcinc=N] [TEST-or-DIR...]\n");
            return 2;
        } else {
            g_opt.paths.push_back(a);
        }
    }
    auto t_start = std::chrono::steady_clock::now();
    if (!is_dir(g_opt.root + "/test")) {
        std::fprintf(stderr, "test262_runner: %s holds no test folder\n", g_opt.root.c_str());
        return 2;
    }
    g_test_dir = real(g_opt.root + "/test") + "/";
    if (!read_features(g_opt.features)) return 2;
    std::map<std::string, std::string> expect;
    if (!g_opt.expect.empty() && !read_expect(g_opt.expect, expect)) return 2;
    if (g_opt.paths.empty()) g_opt.paths.push_back(g_opt.root + "/test");

    std::vector<std::string> files;
    for (const std::string& p : g_opt.paths) {
        std::string q = is_dir(p) || is_file(p) ? p : g_opt.root + "/" + p;
        if (!is_dir(q) && !is_file(q)) {
            std::fprintf(stderr, "test262_runner: no test or folder %s\n", p.c_str());
            return 2;
        }
        walk(q, files);
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    if (g_opt.sample > 1) {
        std::vector<std::string> kept;
        for (size_t i = 0; i < files.size(); i += size_t(g_opt.sample)) kept.push_back(files[i]);
        files.swap(kept);
    }

    bool engine = g_opt.parse_only || engine_ready();
    std::vector<size_t> todo;
    for (const std::string& f : files) {
        Test t;
        t.path = f;
        place(t);
        std::string src;
        if (read_file(f, src)) read_meta(src, t);
        for (const std::string& feat : t.features) {
            auto it = g_left_out.find(feat);
            if (it != g_left_out.end()) {
                t.skip = "feature " + feat + ": " + it->second;
                break;
            }
        }
        if (t.skip.empty() && t.has("CanBlockIsTrue")) t.skip = "CanBlockIsTrue: a browser's main thread cannot block";
        if (t.skip.empty() && !engine) t.skip = "no interpreter is built yet";
        if (t.skip.empty()) todo.push_back(g_tests.size());
        if (!g_opt.parse_only)
            for (const std::string& inc : t.includes) g_harness[inc];
        g_tests.push_back(std::move(t));
    }
    if (!g_opt.parse_only) {
        g_harness["assert.js"];
        g_harness["sta.js"];
        g_harness["doneprintHandle.js"];
        for (auto& [name, text] : g_harness)
            if (!read_file(g_opt.root + "/harness/" + name, text))
                std::fprintf(stderr, "test262_runner: no harness file %s\n", name.c_str());
    }

    std::vector<TestResult> res(g_tests.size());
    run_all(todo, res);

    struct Count {
        int pass = 0, fail = 0, skip = 0;
    };
    std::map<std::string, Count> folders;
    int passed = 0, failed = 0, skipped = 0, listed = 0, unexpected = 0, stale = 0, differ = 0;
    size_t kinds[KIND_COUNT] = {};
    std::vector<size_t> failed_now;
    std::set<std::string> ran;
    std::vector<std::string> skip_lines;
    for (size_t i = 0; i < g_tests.size(); i++) {
        const Test& t = g_tests[i];
        ran.insert(t.key);
        Count& top = folders[t.key.substr(0, t.key.find('/'))];
        Count* sub = t.folder.find('/') != std::string::npos ? &folders[t.folder] : nullptr;
        auto ex = expect.find(t.key);
        if (!t.skip.empty()) {
            skipped++;
            top.skip++;
            if (sub) sub->skip++;
            skip_lines.push_back("  " + t.key + "  " + t.skip);
            if (ex != expect.end()) {
                std::printf("STALE %s: listed, but skipped (%s)\n", t.key.c_str(), t.skip.c_str());
                stale++;
            }
            continue;
        }
        const TestResult& r = res[i];
        if (r.done && r.pass) {
            passed++;
            top.pass++;
            if (sub) sub->pass++;
            if (ex != expect.end()) {
                std::printf("STALE %s: passes, but is listed (%s)\n", t.key.c_str(), ex->second.c_str());
                stale++;
            }
            continue;
        }
        failed++;
        top.fail++;
        if (sub) sub->fail++;
        failed_now.push_back(i);
        std::string msg = r.done ? r.msg : "not run";
        if (r.differ) {
            differ++;
            std::printf("DIFF %s: %s\n", t.key.c_str(), msg.c_str());
            continue;
        }
        if (ex != expect.end()) {
            listed++;
            kinds[kind_of(ex->second)]++;
            if (g_opt.verbose) std::printf("known %s: %s [%s]\n", t.key.c_str(), msg.c_str(), ex->second.c_str());
        } else {
            unexpected++;
            std::printf("FAIL %s: %s\n", t.key.c_str(), msg.c_str());
        }
    }
    std::printf("skipped:\n");
    for (const std::string& s : skip_lines) std::printf("%s\n", s.c_str());
    std::string tier_list;
    for (Tier tier : g_opt.tiers) tier_list += (tier_list.empty() ? "" : ",") + std::string(TIER_NAMES[int(tier)]);
    std::printf("by folder (%s; passed / run, failed, skipped):\n", g_opt.parse_only ? "parse only" : tier_list.c_str());
    for (const auto& [k, c] : folders) {
        int run = c.pass + c.fail;
        std::printf("  %-40s %6d / %6d  %5.1f%%  %6d failed  %6d skipped\n", k.c_str(), c.pass, run,
                    run ? 100.0 * c.pass / run : 0.0, c.fail, c.skip);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_start).count();
    std::printf("run time %.1f s\n", wall);
    if (!g_opt.write_expect.empty()) {
        write_expect(g_opt.write_expect, expect, failed_now, res, ran);
        std::printf("wrote %s (%zu failures)\n", g_opt.write_expect.c_str(), failed_now.size());
    }
    if (!g_opt.expect.empty()) {
        std::string by_kind;
        for (size_t k = 0; k < KIND_COUNT; k++) by_kind += (k ? ", " : "") + std::to_string(kinds[k]) + " " + KINDS[k];
        std::printf("(%s; %d unexpected failures, %d stale entries: %d listed deviations)\n", by_kind.c_str(),
                    unexpected, stale, listed);
    }
    if (g_opt.tiers.size() > 1 && !g_opt.parse_only)
        std::printf("(%d tests whose result differs between the tiers)\n", differ);
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    if (differ) return 1;
    if (!g_opt.write_expect.empty()) return 0;
    return unexpected || stale ? 1 : 0;
}
