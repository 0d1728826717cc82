// The test tools' script host: records, realms with the test hooks, and runs of scripts and
// modules under the budget.
#include "js_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/gc.h"
#include "js/objects/bigint.h"
#include "js/builtins/builtin.h"
#include "js/gen/gen.h"
#include "js/bytecode/interp_bc.h"
#include "js/objects/typed.h"
#include "platform/sys.h"

namespace js_host {

namespace {

using interp::Args;
using val::JsObj;
using val::Realm;

constexpr uint64_t DESCRIBE_STEPS = 100000;  // reading an error's name may run getters

// For paths where a throw helper has already recorded the error: its status is passed on, but the
// value is replaced by undefined.
Result<uint64_t> undef_with(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// The length comes from strlen, so msg has to be NUL-terminated.
Result<uint64_t> throw_type(Realm* realm, const char* msg) {
    return interp::throw_error(realm, interp::ERR_TYPE, msg, std::strlen(msg));
}

// ---- Parsing

const char* const PARSE_ERRORS[] = {"", "syntax error", "strict mode or reserved word", "invalid assignment target",
                                    "redeclaration", "break or continue target", "out of memory"};

// Parses a text into the host's store; the Program node, or COMPILE_FAILED with the error in o.
uint32_t parse_text(Host& h, const uint8_t* src, uint64_t len, uint32_t module, Outcome* o) {
    // The parser was bound to h.lexer by parser_init, so the text has to be set in the lexer
    // before parse_program pulls tokens from it.
    lex::lex_set_utf8(h.lexer, src, len);
    uint32_t root = parse::parse_program(h.parser, module);
    uint32_t err = parse::parse_error_code(h.parser);
    if (err == 0) return root;
    // host_compile passes a null o and asks the parser for the error code itself.
    if (o) {
        o->end = End::PARSE_ERROR;
        o->name = "SyntaxError";
        o->line = parse::parse_error_line(h.parser);
        o->message = std::string(err < 7 ? PARSE_ERRORS[err] : "syntax error") + " at line " + std::to_string(o->line);
    }
    return interp::COMPILE_FAILED;
}

// Runs a parsed program at global scope; the state word tells how it ended.
Result<uint64_t> run_root(Host& h, uint32_t root) {
    // Saves and restores strict_top because runs nest: $262.evalScript comes through here while an
    // outer script is still running, and a strict inner script must not leave its mode behind for
    // the outer one.
    Realm* realm = h.realm;
    uint64_t strict_before = realm->strict_top;
    realm->strict_top = (ast::ast_d(h.store, root) & ast::PROGRAM_STRICT) ? 1 : 0;
    Result<uint64_t> r = interp::run_program(realm, root, realm->global_env);
    realm->strict_top = strict_before;
    return r;
}

// ---- Hooks

std::string to_utf8_value(Realm* realm, uint64_t v, bool* threw) {
    *threw = false;
    // The conversion can run script code such as a toString method. Failure shows either as a bad
    // status or as an abrupt state in the context. Both set *threw, and the pending state is left
    // alone so the caller can let it propagate.
    Result<uint64_t> s = interp::to_string(realm, v);
    if (!s.ok() || interp::abrupt(realm)) {
        *threw = true;
        return "";
    }
    return host_utf8(s.value);
}

// The host's own natives, reached through the built-ins' dispatcher for NativeIds from 30,000 on.
Result<uint64_t> host_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target,
                             const interp::NativeHook* self) {
    // Generators, async functions, promises and BigInt.
    if (id >= gen::NID_GEN_FIRST && id < gen::NID_GEN_END) return gen::gen_native(realm, id, this_v, args, new_target);
    // self points at the record that host_open filled with {&host_native, h}; that is how a native
    // called by script finds its host.
    Host& h = *reinterpret_cast<const NativeRec*>(self)->host;
    uint64_t undef = val::realm_undefined(realm);
    switch (id) {
        case HOST_PRINT: {
            // The line is assembled in full before any of it is output, so an argument whose
            // conversion throws suppresses the whole line, including the arguments already
            // converted.
            std::string line;
            for (uint64_t i = 0; i < interp::args_count(args); i++) {
                bool threw = false;
                std::string s = to_utf8_value(realm, interp::args_at(realm, args, i), &threw);
                // The status is OK although the script threw: the exception travels in the
                // context's state, not in the status.
                if (threw) return {STATUS_OK, undef};
                if (i) line += ' ';
                line += s;
            }
            line += '\n';
            // Collected whether or not echo is on; print('a', 1) appends "a 1" and a newline.
            h.printed += line;
            if (h.echo) {
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
            }
            return {STATUS_OK, undef};
        }
        case HOST_GC:
            // The bytes the full collection left live: for tests of what stays reachable. No
            // name of its own, as every name the host adds renumbers the script's keys.
            gc::collect();
            return val::make_num(realm, double(gc::stats().live_bytes));
        case HOST_EVAL_SCRIPT: {
            bool threw = false;
            std::string src = to_utf8_value(realm, interp::args_at(realm, args, 0), &threw);
            if (threw) return {STATUS_OK, undef};
            Outcome o;
            uint32_t root = parse_text(h, reinterpret_cast<const uint8_t*>(src.data()), src.size(), 0, &o);
            if (root == interp::COMPILE_FAILED) {
                // A parse failure becomes a SyntaxError that the calling script can catch, with
                // the line number inside the message.
                Result<uint64_t> t = interp::throw_error(realm, interp::ERR_SYNTAX, o.message.data(), o.message.size());
                return undef_with(realm, t.status);
            }
            // Runs through run_root and not run_budgeted: the nested script spends the budget
            // already armed for the outer one, and the outer run drains the job queue.
            return run_root(h, root);
        }
        case HOST_DETACH: {
            uint64_t b = interp::args_at(realm, args, 0);
            // The check has to come first, since as_obj and ab_detach below take for granted that
            // the value is an ArrayBuffer.
            if (!typed::is_array_buffer(b)) {
                Result<uint64_t> t = throw_type(realm, "$262.detachArrayBuffer needs an ArrayBuffer");
                return undef_with(realm, t.status);
            }
            typed::ab_detach(val::as_obj(b));
            return {STATUS_OK, val::realm_null(realm)};
        }
        // Microseconds to milliseconds with the fraction kept: 2500 us gives 2.5. The origin is
        // set once in host_open, so the clock runs on across new realms of the same host.
        case HOST_NOW: return val::make_num(realm, double(sys::now_us() - h.clock_origin) / 1000.0);
        default: break;
    }
    return interp::native_stub(realm, id, this_v, args, new_target, &interp::native_stub_rec);
}

// Returns 1 with the module's text appended to out, or 0 when it can't be found. Registered
// sources are looked up before the disk, so a text given in memory hides a file at the same
// address.
uint8_t host_fetch(uint64_t data, Realm* realm, const uint8_t* addr, uint64_t len, Buf* out,
                   const interp::ModuleFetchHook* self) {
    (void)realm, (void)self;
    Host& h = *reinterpret_cast<Host*>(data);
    std::string a(reinterpret_cast<const char*>(addr), len);
    auto it = h.sources.find(a);
    if (it != h.sources.end()) {
        mem::buf_append(*out, it->second.data(), it->second.size());
        return 1;
    }
    // Addresses of any other form, and those shorter than the prefix, can only be served from
    // h.sources.
    if (a.compare(0, 7, "file://") != 0) return 0;
    std::ifstream f(a.substr(7), std::ios::binary);
    if (!f) return 0;
    std::ostringstream s;
    s << f.rdbuf();
    std::string text = s.str();
    mem::buf_append(*out, text.data(), text.size());
    return 1;
}

// eval and the Function constructor: both parse their text as a script.
uint32_t host_compile(uint64_t data, const uint8_t* src, uint64_t len, uint32_t mode, const interp::CompileHook* self) {
    (void)mode, (void)self;
    Host& h = *reinterpret_cast<Host*>(data);
    const uint32_t root = parse_text(h, src, len, 0, nullptr);
    // There is no Outcome here, so the parser's own code is what separates running out of memory
    // from a plain syntax error.
    if (root == interp::COMPILE_FAILED && parse::parse_error_code(h.parser) == parse::ERR_NO_MEMORY)
        return interp::COMPILE_NO_MEMORY;
    return root;
}

// ---- Realm set-up

Result<uint64_t> key_of(Realm* realm, const char* s) {
    Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
    if (!id.ok()) return id;
    // Turns an interned id into a property key: id 0 becomes 2 and id 4 becomes 10. The low bit
    // stays clear, and the added one keeps id 0 from producing key 0.
    return {STATUS_OK, (id.value + 1) << 1};
}

bool define(Realm* realm, JsObj* obj, const char* name, uint64_t value, uint64_t attrs) {
    Result<uint64_t> k = key_of(realm, name);
    return k.ok() && interp::define_value(realm, obj, k.value, value, attrs) == STATUS_OK;
}

// The one name serves twice, as the function's own name and as the property key it is stored
// under.
bool define_native(Realm* realm, JsObj* obj, const char* name, uint64_t id, uint64_t arity) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    return f.ok() && define(realm, obj, name, f.value, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
}

// Stops at the first step that fails, which leaves the hooks partly installed; host_new_realm then
// fails as a whole. The performance object exists only when clock is set.
bool install_test_hooks(Realm* realm, bool clock) {
    JsObj* global = realm->global;
    if (!define_native(realm, global, "print", HOST_PRINT, 1)) return false;
    if (clock) {
        Result<JsObj*> p = val::obj_new(realm);
        const uint64_t attrs = val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE;
        if (!p.ok() || !define(realm, global, "performance", val::as_value(p.value), attrs) ||
            !define_native(realm, p.value, "now", HOST_NOW, 0))
            return false;
    }
    Result<JsObj*> o = val::obj_new(realm);
    if (!o.ok()) return false;
    JsObj* t = o.value;
    return define(realm, global, "$262", val::as_value(t), val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE) &&
           define(realm, t, "global", val::as_value(global), val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE) &&
           define_native(realm, t, "gc", HOST_GC, 0) && define_native(realm, t, "evalScript", HOST_EVAL_SCRIPT, 1) &&
           define_native(realm, t, "detachArrayBuffer", HOST_DETACH, 1);
}

// Starts the store and the name table afresh: nothing of an earlier realm runs again.
void renew_front_end(Host& h) {
    // The parser goes first because it was initialised with the lexer, store and names that are
    // reset below; it is built again on them at the end.
    parse::parser_free(h.parser);
    ast::ast_init(h.store);
    // The name table is kept from realm to realm until it grows past the limit. The lexer is bound
    // to the table by lex_init, so the two are replaced together, lexer freed first and names
    // created first.
    if (lex::names_count(h.names) > RENEW_NAMES) {
        lex::lex_free(h.lexer);
        lex::names_free(h.names);
        lex::names_init(h.names);
        lex::lex_new(h.lexer);
        lex::lex_init(h.lexer, h.names);
    }
    parse::parser_new(h.parser);
    parse::parser_init(h.parser, h.lexer, h.store, h.names);
}

// Reads a property, swallowing a throw; 0 when it threw or memory failed.
uint64_t quiet_get(Realm* realm, uint64_t obj, const char* name) {
    // The 0 returned on failure is a marker for the caller: quiet_string turns it into an empty
    // string.
    Result<uint64_t> k = key_of(realm, name);
    if (!k.ok()) return 0;
    Result<uint64_t> v = interp::get_prop_v(realm, obj, k.value, obj);
    if (!v.ok() || interp::abrupt(realm)) {
        // Without this reset the pending throw of one getter would make the next read look abrupt
        // too.
        realm->ctx->state = interp::ST_NORMAL;
        return 0;
    }
    return v.value;
}

std::string quiet_string(Realm* realm, uint64_t v) {
    // Symbols are left out because converting one to a string throws a TypeError.
    if (v == 0 || val::is_undefined(v) || val::is_symbol(v)) return "";
    bool threw = false;
    std::string s = to_utf8_value(realm, v, &threw);
    if (threw) realm->ctx->state = interp::ST_NORMAL;
    return s;
}

}  // namespace

// Converts UTF-16 units to UTF-8. A null string gives an empty result.
std::string host_utf8(uint64_t str) {
    const val::JsStr* s = val::as_str(str);
    std::string out;
    if (!s) return out;
    const val::Unit* u = val::str_base(s);
    for (uint64_t i = 0; i < s->len; i++) {
        uint32_t c = uint32_t(u[i]);
        // A high surrogate followed by a low one is joined into one code point: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. The length test comes before
        // either read of u[i + 1], so a high surrogate in last place reads nothing past the end.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s->len && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(u[i + 1]) - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // U+FFFD stands in for it.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes, for example U+00E9 as C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Fills name and message for a thrown value by reading its properties as a script would. It arms
// and disarms a budget and resets the state, so callers must already have read what they need of
// the finished run. A thrown primitive leaves name empty: for throw 'x' the message is "x".
void host_describe(Host& h, uint64_t value, std::string& name, std::string& message) {
    Realm* realm = h.realm;
    name.clear();
    message.clear();
    // Getters may run: give them a small budget of their own.
    realm->ctx->state = interp::ST_NORMAL;
    if (!interp::ctx_arm_budget(realm, DESCRIBE_STEPS, 0).ok()) return;
    if (val::is_object(value)) {
        uint64_t ctor = quiet_get(realm, value, "constructor");
        // The constructor's name is asked first: an instance of class MyErr extends Error inherits
        // the name "Error", yet its constructor says "MyErr".
        if (val::is_object(ctor)) name = quiet_string(realm, quiet_get(realm, ctor, "name"));
        if (name.empty()) name = quiet_string(realm, quiet_get(realm, value, "name"));
        message = quiet_string(realm, quiet_get(realm, value, "message"));
    } else if (val::is_symbol(value)) {
        message = "a symbol";
    } else {
        message = quiet_string(realm, value);
    }
    interp::ctx_disarm_budget(realm);
    realm->ctx->state = interp::ST_NORMAL;
}

// Returns a host that the caller owns and gives back through host_close, or null on failure. It
// has no realm yet: host_new_realm must succeed before anything is run.
Host* host_open(uint8_t bc) {
    if (gc::heap_init(nullptr) != STATUS_OK) return nullptr;
    Host* h = new Host();
    h->clock_origin = sys::now_us();
    lex::names_init(h->names);
    lex::lex_new(h->lexer);
    lex::lex_init(h->lexer, h->names);
    ast::ast_new(h->store);
    ast::ast_init(h->store);
    parse::parser_new(h->parser);
    parse::parser_init(h->parser, h->lexer, h->store, h->names);
    // The root is the address of the field, not the realm in it, so the collector follows
    // whichever realm host_new_realm stores there later.
    if (!interp::ctx_new(&h->ctx).ok() || gc::root_add(&h->realm) != STATUS_OK) {
        delete h;
        return nullptr;
    }
    h->ctx.bc_on = bc;
    h->bc_wanted = bc;
    bc::bc_new(h->bcs);
    // These records and the data words below hold h's own address, so the Host has to stay where
    // it is until host_close.
    h->host_native_rec = {&host_native, h};
    h->fetch_rec = {&host_fetch, h};
    h->compile_rec = {&host_compile, h};
    h->ctx.native_hook = &builtin::native_dispatch_rec;
    h->ctx.host_native_hook = reinterpret_cast<const interp::NativeHook*>(&h->host_native_rec);
    h->ctx.arity_hook = &builtin::native_arity_rec;
    h->ctx.module_fetch_hook = reinterpret_cast<const interp::ModuleFetchHook*>(&h->fetch_rec);
    h->ctx.module_fetch_data = reinterpret_cast<uint64_t>(h);
    h->ctx.compile_hook = reinterpret_cast<const interp::CompileHook*>(&h->compile_rec);
    h->ctx.compile_data = reinterpret_cast<uint64_t>(h);
    h->ctx.host = h;
    h->steps = DEFAULT_STEPS;
    h->ms = 0;
    h->echo = false;
    h->realm = nullptr;
    return h;
}

// Frees everything, so printed output and tier counters have to be copied out beforehand. The
// realm's root is removed while the field still exists, translated code goes before the bytecode
// state it hangs on, and the lexer before its names.
void host_close(Host* h) {
    if (!h) return;
    gc::root_remove(&h->realm);
    // The context's pointer is cleared before the table behind it is freed.
    h->ctx.susp_table = nullptr;
    gen::susp_free(&h->susp_memo);
    interp::ctx_drop(h->ctx);
    interp::jit_frei_fuer(h->bcs);
    bc::bc_free(h->bcs);
    parse::parser_free(h->parser);
    ast::ast_free(h->store);
    lex::lex_free(h->lexer);
    lex::names_free(h->names);
    delete h;
}

bool host_new_realm(Host& h) {
    // Unroots the old realm first, so that its objects no longer count as reachable while the new
    // one is built.
    h.realm = nullptr;
    renew_front_end(h);
    Result<Realm*> r = val::realm_new();
    if (!r.ok()) return false;
    h.realm = r.value;
    Realm* realm = h.realm;
    // The realm gets its store, names and context before the installers run, since those intern
    // names and create objects through it.
    val::realm_set_ast(realm, &h.store, &h.names);
    val::realm_set_ctx(realm, &h.ctx);
    interp::ctx_init(h.ctx);
    if (val::realm_well_known_init(realm) != STATUS_OK || !builtin::install(realm).ok() ||
        gen::install_gen(realm) != STATUS_OK || !install_test_hooks(realm, h.clock))
        return false;
    bigint::install_bigint(realm);
    h.ctx.gen_hook = &gen::gen_start_rec;
    // Translated code and bytecode belong to the previous realm's scripts and are dropped
    // together, translated code first. The context gets its pointer back only once bc_init has
    // succeeded, and keeps null if the host was opened without bytecode.
    interp::jit_frei_fuer(h.bcs);
    bc::bc_free(h.bcs);
    bc::bc_new(h.bcs);
    h.ctx.bc = nullptr;
    if (h.bc_wanted) {
        if (bc::bc_init(h.bcs) != STATUS_OK) return false;
        h.ctx.bc = &h.bcs;
    }
    gen::susp_free(&h.susp_memo);
    h.ctx.susp_table = &h.susp_memo;
    // The loader keeps its import map and last error outside the Host, so they have to be emptied
    // here or the new realm would see those of an earlier one.
    interp::importkarte_leeren();
    interp::modul_fehler_zuruecksetzen();
    h.printed.clear();
    // Sources for modules must therefore be registered after this call, not before it.
    h.sources.clear();
    return true;
}

namespace {

// Arms the budget, runs, disarms, and reads how the run ended.
template <class Run>
Outcome run_budgeted(Host& h, Run run) {
    Outcome o;
    Realm* realm = h.realm;
    h.ctx.state = interp::ST_NORMAL;
    if (!interp::ctx_arm_budget(realm, h.steps, h.ms).ok()) {
        o.end = End::NO_MEMORY;
        return o;
    }
    // The status reports only failures of the engine, treated below as lack of memory. A script's
    // exception comes back with STATUS_OK and is found in ctx.state.
    uint32_t status = run();
    // The microtask checkpoint ends every task, under the same budget. One call of run_jobs stops
    // at its cap with jobs still queued: the host calls it again until the queue is empty, so only
    // the budget ends a script that never settles.
    while (status == STATUS_OK && !h.ctx.stop && interp::ctx_budget_hit(realm) == 0 &&
           gc::vec_len(val::realm_jobs(realm)) != 0)
        status = gen::run_jobs(realm);
    // Sampled before the budget is disarmed, and before host_describe arms another.
    bool hit = interp::ctx_budget_hit(realm) != 0;
    interp::ctx_disarm_budget(realm);
    if (status != STATUS_OK) {
        o.end = End::NO_MEMORY;
        o.name = "out of memory";
        h.ctx.state = interp::ST_NORMAL;
        return o;
    }
    if (h.ctx.state == interp::ST_THROW) {
        // An exhausted budget ends the script as a throw too, so hit decides which of the two it
        // was.
        o.end = hit ? End::BUDGET : End::THREW;
        // Taken before host_describe, whose getters may throw and move the recorded line.
        o.line = h.ctx.throw_line;
        host_describe(h, realm->completion, o.name, o.message);
    }
    h.ctx.state = interp::ST_NORMAL;
    return o;
}

}  // namespace

// A text that doesn't parse returns at once, with no budget armed and nothing run. The script's
// completion value is dropped; only the status goes on.
Outcome host_run_script(Host& h, const std::string& text) {
    Outcome o;
    uint32_t root = parse_text(h, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, &o);
    if (root == interp::COMPILE_FAILED) return o;
    return run_budgeted(h, [&]() { return run_root(h, root).status; });
}

std::string host_file_address(const std::string& path) {
    char buf[4096];
    bool rel = path.empty() || path[0] != '/';
    return "file://" + (rel && getcwd(buf, sizeof buf) ? std::string(buf) + "/" + path : path);
}

void host_set_base(Host& h, const std::string& path) {
    (void)h;
    // The base is handed to the loader and not stored in h, so it applies to whichever host loads
    // modules next.
    std::string addr = host_file_address(path);
    interp::modul_basis_setzen(reinterpret_cast<const uint8_t*>(addr.data()), addr.size());
}

Outcome host_run_module(Host& h, const std::string& path, const std::string* text) {
    Outcome o;
    std::string addr = host_file_address(path);
    std::string src;
    if (text) {
        src = *text;
        // The loader is given only an address, so the text has to be registered under it for
        // host_fetch to find.
        h.sources[addr] = src;
    } else {
        // A file that can't be opened leaves src empty here; the missing file shows up when the
        // loader fetches the address and host_fetch returns 0.
        std::ifstream f(addr.substr(7), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        src = s.str();
    }
    // The module's own syntax errors are its parse phase; the loader would only say it failed.
    if (parse_text(h, reinterpret_cast<const uint8_t*>(src.data()), src.size(), 1, &o) == interp::COMPILE_FAILED)
        return o;
    // Clears the error of an earlier run, so that the one read after the loader returns belongs to
    // this module.
    interp::modul_fehler_zuruecksetzen();
    interp::modul_basis_setzen(reinterpret_cast<const uint8_t*>(addr.data()), addr.size());
    uint8_t ran = 0;
    o = run_budgeted(h, [&]() {
        Result<uint8_t> r = interp::modul_datei_lauf(h.realm, reinterpret_cast<const uint8_t*>(addr.data()), addr.size());
        ran = r.value;
        return r.status;
    });
    // A run can count as completed while the loader reports that the module did not run; only that
    // case needs the loader's stored error below.
    if (o.end != End::COMPLETED || ran) return o;
    // The loader cleared the throw and kept the value: a failed fetch or parse in the graph is
    // the resolution phase, anything else an exception of some module's body.
    bool load = interp::modul_letzter_fehler_art() == 1;
    bool budget = interp::ctx_budget_hit(h.realm) != 0;
    host_describe(h, interp::modul_letzter_fehler(), o.name, o.message);
    // The loader's link errors (an import the exporter lacks, an ambiguous star export) come
    // before any body runs: they belong to the resolution phase too.
    bool link = o.name == "SyntaxError" && (o.message.compare(0, 24, "a module does not export") == 0 ||
                                            o.message.compare(0, 21, "ambiguous star export") == 0);
    // The budget outranks the other causes. A module body that throws a SyntaxError with some
    // other message still counts as a throw.
    o.end = budget ? End::BUDGET : load || link ? End::RESOLUTION_ERROR : End::THREW;
    return o;
}

const char* end_name(End e) {
    switch (e) {
        case End::COMPLETED: return "completed";
        case End::PARSE_ERROR: return "parse";
        case End::RESOLUTION_ERROR: return "resolution";
        case End::THREW: return "runtime";
        case End::NO_MEMORY: return "out of memory";
        case End::BUDGET: return "budget";
    }
    // Reached only by a value that is none of the enumerators; without a default case the compiler
    // can warn when a new one is left out.
    return "?";
}

}  // namespace js_host
