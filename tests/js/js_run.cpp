// The engine's test driver: runs script files in order in one realm.
//
//   js_run [--jsbc=0|1] [--jit=0|1] [--jitschwelle=N] [--jsmess=0|1] [--budget=STEPS] [--ms=MILLISECONDS]
//          [--gcinc=RECORDS] [--gcpaced=MIB] [--gcstw=1] FILE...
//
// A file whose name ends in .mjs runs as a module. Scripts get `print` and `$262` (test hooks
// of this host only) and `performance.now()` (microseconds, as in benchmark shells). An
// uncaught error is printed with its name and message and ends the run
// with status 1; a syntax error likewise; 2 is a usage or file error, 3 an exhausted budget,
// 4 exhausted memory. --jsbc= attaches the bytecode tier (default 1) or leaves every body to the
// tree evaluator; --jit=1 installs the JIT (a statistics line on standard error at the end),
// --jit=0 keeps it off, --jitschwelle=N sets both of its thresholds. Every file's run is bounded by the budget
// (default 10^10 steps, no deadline). --jsmess=1 turns the bytecode statistics on and prints them
// (with --jit=1 also the helpers generated code called and its cold instructions by opcode),
// with the function table's counters and the refusal reasons of its bodies, on standard error.
// --gcinc=N marks incrementally, N records a step, with every cycle checked by a mark from
// scratch: a record it missed ends the run with status 70. --gcpaced=MIB checks the same way
// the paced cycles of the default mode, which then start from MIB of live records; --gcstw=1
// leaves stop-the-world collections only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/gc.h"
#include "js/bytecode/bc_cc.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit.h"
#include "js_host.h"

namespace {

bool flag_value(const char* a, const char* name, std::string& out) {
    size_t n = std::strlen(name);
    if (std::strncmp(a, name, n) != 0) return false;
    out = a + n;
    return true;
}

bool ends_with(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int usage() {
    std::fprintf(stderr, "usage: js_run [--jsbc=0|1] [--jit=0|1] [--jitschwelle=N] [--jsmess=0|1] [--budget=STEPS] [--ms=MILLISECONDS] [--gcinc=RECORDS] [--gcpaced=MIB] [--gcstw=1] FILE...\n");
    return 2;
}

void report_bc(const bc::BcState& st) {
    std::fprintf(stderr, "BC compiled %llu refused %llu promoted %llu global %llu fast %llu escapes-emitted %llu code-words %llu\n",
                 (unsigned long long)st.compiled_count, (unsigned long long)st.failed_count,
                 (unsigned long long)st.promoted_count, (unsigned long long)st.global_count,
                 (unsigned long long)st.fast_count, (unsigned long long)st.escape_count,
                 (unsigned long long)st.code.len);
    std::fprintf(stderr, "JSM_ESCX %llu JSM_ESCS %llu JSM_FNF  %llu\n", (unsigned long long)bc::c056_escx(),
                 (unsigned long long)bc::c056_escs(), (unsigned long long)bc::c056_fnfail());
    uint64_t first[256] = {}, second[256] = {};
    for (uint64_t i = 0; i + bc::BODY_WORDS <= st.bodies.len; i += bc::BODY_WORDS) {
        uint32_t w = st.bodies.ptr[i + bc::BODY_REASONS];
        if (w & 0xFF) first[w & 0xFF]++;
        if ((w >> 8) & 0xFF) second[(w >> 8) & 0xFF]++;
    }
    for (int r = 1; r < 256; r++)
        if (first[r] || second[r] || bc::c056_knoten(r) || bc::c064_grund(r))
            std::fprintf(stderr, "reason %3d: first %llu second %llu JSG %llu JSK %llu\n", r,
                         (unsigned long long)first[r], (unsigned long long)second[r],
                         (unsigned long long)bc::c064_grund(r), (unsigned long long)bc::c056_knoten(r));
}

// One statistics line of the JIT on standard error; a JIT the readiness check refused says why.
void report_jit(const bc::BcState& st) {
    const jit::JitState* js = reinterpret_cast<const jit::JitState*>(st.jit);
    const jit::Ablehnung a = jit::jit_ablehnung();
    std::fprintf(stderr,
                 "JIT bereit %u grund %u schleifen %llu rumpfe %llu abgelehnt %llu eintritte %llu oktette %llu "
                 "stellen %llu befehle %llu us %llu letzte-ablehnung %u opcode %u\n",
                 interp::jit_bereitschaft(), interp::jit_bereit_grund(),
                 (unsigned long long)(js ? jit::jit_n_schleifen(js) : 0), (unsigned long long)(js ? jit::jit_n_rumpfe(js) : 0),
                 (unsigned long long)(js ? jit::jit_n_abgelehnt(js) : 0),
                 (unsigned long long)(js ? jit::jit_n_eintritte(js) : 0), (unsigned long long)(js ? jit::jit_n_oktette(js) : 0),
                 (unsigned long long)interp::jit_zahl(const_cast<bc::BcState&>(st), 5), (unsigned long long)jit::jit_n_befehle(), (unsigned long long)jit::jit_n_mikros(), a.grund, a.opcode);
}

// With --jsmess=1: the helpers generated code called, and its cold instructions by opcode (the
// twelve most frequent).
void report_jit_zaehler() {
    std::fprintf(stderr, "JIT rufe nativ %llu (mit argumenten %llu) allgemein %llu wieder %llu neu %llu element %llu eigenschaft %llu name %llu wahr %llu\n",
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_NATIV),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_NATIV_ARGS),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ALLGEMEIN),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_WIEDER),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_NEU),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_ELEMENT),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_EIGENSCHAFT),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_NAME),
                 (unsigned long long)interp::jit_zaehler(interp::JIT_ZAEHLER_WAHR));
    std::vector<std::pair<uint64_t, uint32_t>> kalt;
    for (uint32_t op = 0; op < 256; op++)
        if (interp::jit_kalt_zahl(op) != 0) kalt.push_back({interp::jit_kalt_zahl(op), op});
    std::sort(kalt.rbegin(), kalt.rend());
    std::fprintf(stderr, "JIT kalt");
    for (size_t i = 0; i < kalt.size() && i < 12; i++)
        std::fprintf(stderr, " op%u=%llu", kalt[i].second, (unsigned long long)kalt[i].first);
    std::fprintf(stderr, "\n");
    // How often the global cache epoch moved: every move empties the prototype memos.
    std::fprintf(stderr, "JIT epoche %llu\n", (unsigned long long)val::glob_epoch());
}

struct CensusRow {
    std::string type;
    uint64_t cell, records, bytes;
};

// JS_RUN_GCSTATS=2: what survives a last collection, by record type and cell size, the largest
// first (for a script that keeps its data reachable to its end).
void report_census() {
    gc::collect();
    std::vector<CensusRow> rows;
    gc::census(
        [](void* ctx, const char* type, uint64_t cell, uint64_t n) {
            auto* r = static_cast<std::vector<CensusRow>*>(ctx);
            r->push_back({type ? type : "?", cell, cell ? n : 0, cell ? n * cell : n});  // large: n is bytes
        },
        &rows);
    std::sort(rows.begin(), rows.end(), [](const CensusRow& a, const CensusRow& b) { return a.bytes > b.bytes; });
    uint64_t total = 0;
    for (const CensusRow& r : rows) total += r.bytes;
    std::fprintf(stderr, "census: %.1f MiB live\n", double(total) / (1 << 20));
    for (size_t i = 0; i < rows.size() && i < 24 && rows[i].bytes > 0; i++) {
        const CensusRow& r = rows[i];
        std::string cell = r.cell ? std::to_string(r.cell) : "large";
        std::fprintf(stderr, "census: %-12s cell %5s  %9llu records  %8.1f MiB  %4.1f%%\n", r.type.c_str(),
                     cell.c_str(), (unsigned long long)r.records, double(r.bytes) / (1 << 20),
                     total ? 100.0 * double(r.bytes) / double(total) : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int bc = -1, jit = -1, mess = 0;
    uint32_t schwelle = 0;
    uint64_t steps = js_host::DEFAULT_STEPS, ms = 0, gcinc = 0, gcpaced = ~uint64_t(0);
    int gcstw = 0;
    std::vector<std::string> files;
    std::string v;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (flag_value(a, "--jsbc=", v) && (v == "0" || v == "1")) bc = v == "1";
        else if (flag_value(a, "--jit=", v) && (v == "0" || v == "1")) jit = v == "1";
        else if (flag_value(a, "--jitschwelle=", v) && !v.empty()) schwelle = uint32_t(std::strtoul(v.c_str(), nullptr, 10));
        else if (flag_value(a, "--jsmess=", v) && (v == "0" || v == "1")) mess = v == "1";
        else if (flag_value(a, "--budget=", v) && !v.empty()) steps = std::strtoull(v.c_str(), nullptr, 10);
        else if (flag_value(a, "--ms=", v) && !v.empty()) ms = std::strtoull(v.c_str(), nullptr, 10);
        else if (flag_value(a, "--gcinc=", v) && !v.empty()) gcinc = std::strtoull(v.c_str(), nullptr, 10);
        else if (flag_value(a, "--gcpaced=", v) && !v.empty()) gcpaced = std::strtoull(v.c_str(), nullptr, 10);
        else if (flag_value(a, "--gcstw=", v) && v == "1") gcstw = 1;
        else if (a[0] == '-' && a[1] != 0) return usage();
        else files.push_back(a);
    }
    if (files.empty()) return usage();
    if (jit == 1) jit::jit_installieren();
    // JS_RUN_JITDUMP=PREFIX writes each translation's code and position map beside PREFIX.
    if (const char* d = std::getenv("JS_RUN_JITDUMP"); d && d[0] != 0) jit::jit_ablage_setzen(d);
    if (jit == 0) interp::jit_an_setzen(0);
    if (schwelle != 0) {
        jit::jit_schwelle(schwelle);
        jit::jit_schwelle_fn(schwelle);
    }

    bc::c056_mess_an(mess);
    if (mess && jit == 1) interp::jit_zaehlen_setzen(1);
    js_host::Host* h = js_host::host_open(bc == 0 ? 0 : 1);
    if (h) h->clock = true;
    if (!h || !js_host::host_new_realm(*h)) {
        std::fprintf(stderr, "js_run: out of memory\n");
        return 4;
    }
    if (gcinc != 0) gc::set_incremental(gc::INC_ON | gc::INC_CHECK | gc::INC_ABORT, gcinc);
    if (gcpaced != ~uint64_t(0)) {
        gc::set_incremental(gc::INC_PACED | gc::INC_CHECK | gc::INC_ABORT, 0);
        gc::set_incremental_min(gcpaced << 20);
    }
    if (gcstw) gc::set_incremental(0, 0);
    h->echo = true;
    h->steps = steps;
    h->ms = ms;
    int status = 0;
    for (const std::string& f : files) {
        js_host::Outcome o;
        if (ends_with(f, ".mjs")) {
            o = js_host::host_run_module(*h, f, nullptr);
        } else {
            std::ifstream in(f, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "js_run: cannot read %s\n", f.c_str());
                status = 2;
                break;
            }
            std::ostringstream s;
            s << in.rdbuf();
            js_host::host_set_base(*h, f);
            o = js_host::host_run_script(*h, s.str());
        }
        if (o.end == js_host::End::COMPLETED) continue;
        bool thrown = o.end == js_host::End::THREW || o.end == js_host::End::BUDGET;
        const char* what = thrown ? "uncaught " : "";
        std::string name = o.name.empty() ? "(thrown value)" : o.name;
        std::fprintf(stderr, "%s:%u: %s%s%s%s\n", f.c_str(), o.line, what, name.c_str(), o.message.empty() ? "" : ": ",
                     o.message.c_str());
        status = o.end == js_host::End::BUDGET ? 3 : o.end == js_host::End::NO_MEMORY ? 4 : 1;
        break;
    }
    std::fflush(stdout);
    if (mess) report_bc(h->bcs);
    if (jit == 1) report_jit(h->bcs);
    if (jit == 1 && mess) report_jit_zaehler();
    // The heap's figures for benchmark runs: JS_RUN_GCSTATS=1 (2 adds the census).
    const char* gcstats = std::getenv("JS_RUN_GCSTATS");
    if (gcstats && gcstats[0] == '2') report_census();
    if (gcstats && (gcstats[0] == '1' || gcstats[0] == '2')) {
        const gc::IncStats is = gc::incremental_stats();
        if (is.cycles != 0 || gcinc != 0 || gcpaced != ~uint64_t(0))
            std::fprintf(stderr, "gc: %llu incremental cycles%s, %llu steps, longest step %llu us\n",
                         (unsigned long long)is.cycles, gcinc != 0 || gcpaced != ~uint64_t(0) ? " checked" : "",
                         (unsigned long long)is.steps, (unsigned long long)is.step_max_us);
    }
    if (gcstats && (gcstats[0] == '1' || gcstats[0] == '2')) {
        gc::Stats gs = gc::stats();
        std::fprintf(stderr,
                     "gc: %llu collections, %llu us in all, longest %llu us, %llu MiB allocated, %llu MiB held, "
                     "%llu MiB in %llu records live\n",
                     (unsigned long long)gs.collections, (unsigned long long)gs.pause_total_us,
                     (unsigned long long)gs.pause_max_us, (unsigned long long)(gs.allocated_bytes >> 20),
                     (unsigned long long)((gs.heap_bytes + gs.pooled_bytes) >> 20),
                     (unsigned long long)(gs.live_bytes >> 20), (unsigned long long)gs.live_records);
        // Fresh memory costs page faults the collection figures do not show; the syntax-tree
        // store only grows while a realm lives (eval-heavy scripts).
        std::fprintf(stderr,
                     "gc: %llu MiB fresh (%llu on small pages), %llu MiB given back, growth %llu, next threshold %llu MiB\n",
                     (unsigned long long)(gs.fresh_bytes >> 20), (unsigned long long)(gs.fresh_small_bytes >> 20),
                     (unsigned long long)(gs.returned_bytes >> 20),
                     (unsigned long long)gs.growth, (unsigned long long)(gs.trigger_bytes >> 20));
        const AstStore& st = h->store;
        std::fprintf(stderr, "ast: %llu nodes, %llu list entries, %llu string units, %llu KiB in use\n",
                     (unsigned long long)st.kind.len, (unsigned long long)st.list_pool.len,
                     (unsigned long long)st.str_pool.len,
                     (unsigned long long)((st.kind.len * 28 + st.ext.len * 4 + st.list_pool.len * 4 +
                                           st.str_pool.len * 4 + st.num_pool.len) >> 10));
    }
    js_host::host_close(h);
    return status;
}
