// The script machine: its set-up, the per-document realm with its installers, the drop of a
// document, the compile hook, the text-content function, the accessors and the machine log.
#include <time.h>

#include <cstring>

#include "bindings/script/script.h"
#include "bindings/script/rahmen_laden.h"
#include "bindings/script/script_slots.h"
#include "bindings/dom/dom.h"
#include "bindings/events/rahmen.h"
#include "html/api.h"
#include "js/builtins/builtin.h"
#include "js/bytecode/bc_cc.h"
#include "js/bytecode/interp_bc.h"
#include "js/gen/gen.h"
#include "js/objects/bigint.h"
#include "js/regexp/regexp.h"

namespace script {

InstallerSlots installer_slots;
EventSlot event_slot;
PreludeSlot prelude_slot;
StyleSlot style_slot;

namespace {

FontSet* g_fonts = nullptr;     // the font set for canvas text
uint32_t g_encoding = 0;        // the encoding id of the next document
HttpClient* g_client = nullptr; // the HTTP client of the current document
uint32_t g_bc_switch = 1;       // --jsbc=

// The front end and the bytecode tier start over for every document: nothing of an earlier
// document runs again, so its syntax tree, bodies and machine code are dead weight. The name table
// is kept (ids are cheap) until it passes its bound.
[[nodiscard]] uint32_t renew_front_end(ScriptMachine& m) {
    parse::parser_free(m.parser);
    ast::ast_init(m.ast);
    if (lex::names_count(m.js_names) > RENEW_NAMES) {
        lex::lex_free(m.lexer);
        lex::names_free(m.js_names);
        lex::names_init(m.js_names);
        lex::lex_new(m.lexer);
        lex::lex_init(m.lexer, m.js_names);
    }
    parse::parser_new(m.parser);
    parse::parser_init(m.parser, m.lexer, m.ast, m.js_names);
    m.ictx.bc = nullptr;
    interp::jit_frei_fuer(m.bc);
    bc::bc_free(m.bc);
    bc::bc_new(m.bc);
    if (m.bc_on) {
        if (bc::bc_init(m.bc) != STATUS_OK) return STATUS_NO_MEMORY;
        m.ictx.bc = &m.bc;
    }
    m.ictx.susp_table = nullptr;
    gen::susp_free(&m.susp_memo);
    m.ictx.susp_table = &m.susp_memo;
    return STATUS_OK;
}

// The DOM core's installer: the slot the DOM bindings fill, empty until they exist.
uint32_t run_installer(InstallFn fn, ScriptMachine& m, val::Realm* realm) {
    return fn ? fn(m, realm) : STATUS_OK;
}

void log_bc_line(Buf& log, const char* tag, uint64_t v) {
    lit_z(log, tag);
    lit_z(log, " ");
    lit_u(log, v);
    lit_z(log, "\n");
}

}  // namespace

uint64_t machine_bytes() { return (sizeof(ScriptMachine) + 4095) & ~uint64_t(4095); }

ScriptMachine* machine_new(ScriptMachine* mp) {
    ScriptMachine& m = *mp;
    std::memset(static_cast<void*>(mp), 0, sizeof(ScriptMachine));
    driver::run_new(m.parse_run);
    domjs::host_new(m.host);
    webjs::web_new(m.web);
    lex::lex_new(m.lexer);
    ast::ast_new(m.ast);
    parse::parser_new(m.parser);
    // A context that cannot root its words leaves the machine unready (machine_init answers 0).
    m.ready = 0;
    if (!interp::ctx_new(&m.ictx).ok()) m.ictx.native_hook = nullptr;
    bc::bc_new(m.bc);
    mem::buf_init(m.host_buf);
    mem::buf_init(m.src_buf);
    mem::cp_new(m.cp_scratch);
    mem::buf_init(m.ran_list);
    mem::buf_init(m.wait_url);
    mem::buf_init(m.log);
    mem::cp_new(m.susp_memo);
    url::url_new(m.doc_url);
    netjs::netz_new(m.netz);
    m.run_steps = RUN_STEPS_DEFAULT;
    m.run_ms = RUN_MS_DEFAULT;
    fiber::fiber_new(m.fiber);
    return mp;
}

uint8_t machine_init(ScriptMachine& m, Names* names) {
    m.names = names;
    if (!names || !m.ictx.native_hook) return 0;
    if (!driver::run_init(m.parse_run)) return 0;
    driver::run_scripting_set(m.parse_run, 1);
    lex::names_init(m.js_names);
    lex::lex_init(m.lexer, m.js_names);
    ast::ast_init(m.ast);
    parse::parser_init(m.parser, m.lexer, m.ast, m.js_names);
    m.native_rec = NativeRec{&host_native, &m};
    m.compile_rec = CompileRec{&compile_src, &m};
    m.ictx.native_hook = &builtin::native_dispatch_rec;
    m.ictx.arity_hook = &builtin::native_arity_rec;
    m.ictx.gen_hook = &gen::gen_start_rec;
    m.ictx.host_native_hook = reinterpret_cast<const interp::NativeHook*>(&m.native_rec);
    m.ictx.host = &m.host;
    domjs::family_set(domjs::FAM_TIMER, &timer_family);
    m.bc_on = g_bc_switch ? 1 : 0;
    m.ictx.bc_on = m.bc_on;
    if (m.bc_on) {
        if (bc::bc_init(m.bc) != STATUS_OK) return 0;
        m.ictx.bc = &m.bc;
    }
    m.src_buf.len = m.ran_list.len = m.wait_url.len = m.log.len = 0;
    m.cp_scratch.len = 0;
    m.id_src = names::names_of_bytes(*names, reinterpret_cast<const uint8_t*>("src"), 3);
    m.id_type = names::names_of_bytes(*names, reinterpret_cast<const uint8_t*>("type"), 4);
    m.id_nomodule = names::names_of_bytes(*names, reinterpret_cast<const uint8_t*>("nomodule"), 8);
    m.id_rel = names::names_of_bytes(*names, reinterpret_cast<const uint8_t*>("rel"), 3);
    m.id_href = names::names_of_bytes(*names, reinterpret_cast<const uint8_t*>("href"), 4);
    if (!m.id_src || !m.id_type || !m.id_nomodule || !m.id_rel || !m.id_href) return 0;
    m.ready = 1;
    return 1;
}

uint8_t machine_document(ScriptMachine& m, Document* doc, const uint8_t* url, uint64_t url_n, HttpClient* client) {
    if (!m.ready || !doc) return 0;
    machine_document_drop(m);
    for (uint64_t& s : m.stats) s = 0;
    m.documents++;

    // The DOM host, new for every document.
    domjs::host_new(m.host);
    if (!domjs::host_init(m.host, m.names)) return 0;
    domjs::host_set_fragment_parser(m.host, &m.parse_run);
    // The DOM installer gives the realm its `document`: the host knows it before the installers run.
    domjs::host_set_document(m.host, doc);
    g_client = client;
    m.importmap_read = 0;
    m.host_live = 1;
    m.ictx.host = &m.host;

    // The realm, over a fresh syntax-tree store and bytecode state.
    if (renew_front_end(m) != STATUS_OK) return 0;
    Result<val::Realm*> r = val::realm_new();
    if (!r.ok()) return 0;
    val::Realm* realm = r.value;
    val::realm_set_ast(realm, &m.ast, &m.js_names);
    val::realm_set_ctx(realm, &m.ictx);
    // The stack the checks measure is the same thread's for every document: its measurement (a
    // read of the process's mappings) is kept rather than taken again.
    const uint64_t stack_top = m.ictx.stack_top, stack_size = m.ictx.stack_size;
    interp::ctx_init(m.ictx);
    if (stack_top != 0 && stack_size != 0) interp::ctx_stapel_setzen(realm, stack_top, stack_size);
    if (m.depth_limit) m.ictx.depth_limit = m.depth_limit;
    // Held by the stack scan until the machine holds it; the machine's record is a root range.
    m.realm = realm;
    if (val::realm_well_known_init(realm) != STATUS_OK || !builtin::install(realm).ok()) {
        m.realm = nullptr;
        return 0;
    }
    bool failed = false;
    if (gen::install_gen(realm) != STATUS_OK) failed = true;
    bigint::install_bigint(realm);
    domjs::host_set_realm(m.host, realm);
    if (domjs::host_make_tables(m.host) != STATUS_OK) failed = true;
    // The bindings in their fixed order; a slot whose bindings do not exist yet is empty.
    if (!domjs::install_dom(m.host, realm).ok()) failed = true;
    if (run_installer(installer_slots.dom, m, realm) != STATUS_OK) failed = true;
    if (run_installer(installer_slots.net, m, realm) != STATUS_OK) failed = true;
    if (run_installer(installer_slots.web, m, realm) != STATUS_OK) failed = true;
    if (run_installer(installer_slots.media, m, realm) != STATUS_OK) failed = true;
    if (failed) {
        m.realm = nullptr;
        return 0;
    }
    m.document = doc;
    if (m.slice_us && fiber::fiber_ready(m.fiber)) interp::ctx_set_pause(realm, &pause_hook, reinterpret_cast<uint64_t>(&m));
    m.host.doc_address.len = 0;
    if (url && url_n) mem::buf_append(m.host.doc_address, url, url_n);
    domjs::host_set_kodierung(m.host, g_encoding);
    url::url_clear(m.doc_url);
    if (!url || !parse_address(nullptr, url, url_n, m.doc_url)) url::url_clear(m.doc_url);
    (void)netjs::netz_set_document(m.netz, url, url_n);
    m.ictx.compile_hook = reinterpret_cast<const interp::CompileHook*>(&m.compile_rec);
    m.ictx.compile_data = reinterpret_cast<uint64_t>(&m);
    m.ready_fired = 0;
    m.links_fetched = 0;
    module_document(m);
    links_merken(m);
    if (install_ready_state(m, realm) != STATUS_OK) {
        m.realm = nullptr;
        return 0;
    }
    // The built-in prelude runs here once it exists; its slot is empty until then.
    if (prelude_slot.run && prelude_slot.run(m) != LAUF_OK) lit_z(m.log, "PRELUDE-ERROR\n");
    return 1;
}

void machine_document_drop(ScriptMachine& m) {
    if (fiber::fiber_running(m.fiber) && m.realm) {
        interp::ctx_abbruch(m.realm, 1);
        interp::ctx_pause_bis(m.realm, 0);
        uint64_t n = 0;
        uint8_t ended = 0;
        while (n < DROP_RESUMES_MAX) {
            n++;
            if (resume_fiber(m)) {
                ended = 1;
                break;
            }
        }
        // A job that would not end is abandoned with its stack; the fiber is made anew for the
        // next document's jobs.
        if (!ended && fiber::fiber_free(m.fiber)) {
            fiber::fiber_new(m.fiber);
            if (!fiber::fiber_init(m.fiber, FIBER_STACK)) m.slice_us = 0;
        }
        interp::ctx_abbruch(m.realm, 0);
        lit_z(m.log, "SCRIPT-ABBRUCH ");
        lit_u(m.log, n);
        lit_z(m.log, "\n");
    }
    m.job_kind = JOB_NONE;
    m.slice_end_us = 0;
    webjs::web_free(m.web);
    netjs::netz_storage_flush(m.netz);
    netjs::netz_free(m.netz);
    if (m.host_live) {
        domjs::host_free(m.host);
        m.host_live = 0;
    }
    m.realm = nullptr;
    m.document = nullptr;
    m.waiting_script = nullptr;
    m.delivered = m.loaded = m.budget_logged = 0;
    m.ran_list.len = 0;
    m.wait_url.len = 0;
    m.loader_links = nullptr;
    m.ictx.host = nullptr;
}

void machine_depth(ScriptMachine& m, uint32_t depth) {
    m.depth_limit = depth;
    regexp::set_depth_budget(int64_t(depth) * 3);
    if (m.realm) m.ictx.depth_limit = depth;
}

void machine_budget(ScriptMachine& m, uint64_t steps, uint64_t ms) {
    m.run_steps = steps;
    m.run_ms = ms;
}
void machine_budget_total(ScriptMachine& m, uint64_t us) { m.script_budget_us = us; }
uint8_t machine_budget_off(const ScriptMachine& m) { return m.budget_logged; }
uint8_t machine_ready(const ScriptMachine& m) { return m.ready; }

void machine_viewport(ScriptMachine& m, double w, double h) {
    if (!m.host_live) return;
    domjs::host_set_viewport(m.host, w, h);
    webjs::web_set_viewport(m.web, w, h);
}
void machine_dark(ScriptMachine& m, uint8_t dark) {
    if (!m.host_live) return;
    m.dark = dark ? 1 : 0;
    webjs::web_set_dark(m.web, dark);
}
void machine_fonts(FontSet* fonts) { g_fonts = fonts; }
void machine_set_kodierung(uint32_t id) { g_encoding = id; }
void bc_browser_set(uint32_t v) { g_bc_switch = v; }
uint8_t bc_im_browser() { return g_bc_switch != 0 ? 1 : 0; }
HttpClient* machine_client() { return g_client; }

void kp_aus(Buf& b, uint32_t c) {
    mem::buf_push_utf8(b, c);
}

TextOf text_of(const Node* node, Buf& out) {
    out.len = 0;
    if (!node) return {STATUS_OK, 0};
    Result<Chain*> c = api::dom_text_content(node);
    if (!c.ok()) return {c.status, 0};
    CpBuf cp;
    mem::cp_new(cp);
    node::chain_after_cpbuf(c.value, cp);
    for (uint64_t i = 0; i < cp.len; i++) kp_aus(out, cp.ptr[i]);
    mem::cp_free(cp);
    return {STATUS_OK, 1};
}

uint32_t compile_src(uint64_t data, const uint8_t* src, uint64_t n, uint32_t mode, const interp::CompileHook* self) {
    (void)mode, (void)self;
    ScriptMachine& m = *reinterpret_cast<ScriptMachine*>(data);
    // A page that keeps compiling text (eval in a timer) stops at the store's bound for a document.
    if (ast::ast_count(m.ast) >= DOC_NODES_MAX) return interp::COMPILE_NO_MEMORY;
    const uint64_t t0 = now_us();
    lex::lex_set_utf8(m.lexer, src, n);
    if (m.realm) interp::parse_tick_arm(m.realm);
    const uint32_t root = parse::parse_program(m.parser, 0);
    interp::parse_tick_disarm();
    m.stats[STAT_PARSE_US] += now_us() - t0;
    const uint32_t err = parse::parse_error_code(m.parser);
    if (err == parse::ERR_NO_MEMORY) return interp::COMPILE_NO_MEMORY;
    return err ? interp::COMPILE_FAILED : root;
}

uint64_t now_us() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

void lit(Buf& b, const void* p, uint64_t n) {
    if (n) mem::buf_append(b, p, n);
}
void lit_z(Buf& b, const char* s) { lit(b, s, std::strlen(s)); }
void lit_u(Buf& b, uint64_t v) {
    char t[24];
    int i = 24;
    do {
        t[--i] = char('0' + v % 10);
        v /= 10;
    } while (v);
    lit(b, t + i, uint64_t(24 - i));
}

Buf& machine_log(ScriptMachine& m) { return m.log; }
void machine_log_clear(ScriptMachine& m) { m.log.len = 0; }
uint64_t machine_stat(const ScriptMachine& m, uint32_t i) { return i < STATS ? m.stats[i] : 0; }

void bc_stats_log(ScriptMachine& m) {
    Buf& l = m.log;
    if (bc::c056_mess_ist()) {
        log_bc_line(l, "JSM_ESCX", bc::c056_escx());
        log_bc_line(l, "JSM_ESCS", bc::c056_escs());
        log_bc_line(l, "JSM_FNF", bc::c056_fnfail());
        log_bc_line(l, "JSM_ICHT", bc::c056_ic_hit());
        log_bc_line(l, "JSM_ICMS", bc::c056_ic_miss());
        log_bc_line(l, "JSM_ICFL", bc::c056_ic_flush());
        log_bc_line(l, "JSM_ICNP", bc::c056_ic_keinplatz());
        log_bc_line(l, "JSM_ICOR", bc::c056_ic_oertlich());
        log_bc_line(l, "JSM_ICGE", bc::c056_ic_gestalt());
        log_bc_line(l, "JSM_LOK", bc::c060_lok());
        log_bc_line(l, "JSM_TIEF", bc::c060_tief());
        log_bc_line(l, "JSM_LOKF", bc::c060_lok_frisch());
        log_bc_line(l, "JSM_GLOB", bc::c060_glob());
    }
    if (bc::c060_zeit_ist()) {
        log_bc_line(l, "JSZ_ZU", bc::c060_zeit_zu());
        log_bc_line(l, "JSZ_OHNE", bc::c060_zeit_ohne());
        log_bc_line(l, "JSZ_PROG", bc::c060_zeit_prog());
        log_bc_line(l, "JSZ_RZU", bc::c060_ruf_zu());
        log_bc_line(l, "JSZ_ROH", bc::c060_ruf_ohne());
        log_bc_line(l, "JSZ_GES", bc::c060_zeit_gesamt());
    }
}

Result<uint64_t> host_native(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args, uint64_t new_target,
                             const interp::NativeHook* self) {
    ScriptMachine& m = *reinterpret_cast<const NativeRec*>(self)->m;
    // A frame's queued load fetches the frame's page first; a load reported already ends here.
    if (id == domjs::NID_TASK_FRAMELOAD && rahmen_aufgabe(m, args)) return {STATUS_OK, val::realm_undefined(realm)};
    // The bindings above the DOM core come first in the chain once they exist.
    if (installer_slots.native && (id < domjs::NID_DOM_FIRST || id >= domjs::NID_DOM_END))
        return installer_slots.native(m, realm, id, this_v, args, new_target);
    // The DOM dispatcher hands the generator ids on, and the timer ids to the timer family.
    return domjs::dom_native(realm, id, this_v, args, new_target);
}

}  // namespace script
