// Scheduling a document's classic scripts in tree order, and parsing and running one classic
// source with its log lines (HTML's "prepare the script element", without async and defer:
// every classic script runs in tree order, an external one holding the walk until its source
// is delivered).
#include "bindings/script/script.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "js/gen/gen.h"

namespace script {

namespace {

constexpr uint64_t DESCRIBE_STEPS = 100000;  // turning a thrown value into text may run its toString
constexpr uint32_t NS_NONE = 0;

// script_is_js lowers only the attribute's letters before comparing, so entries here have to be
// lower case. "module" is listed so that module scripts get through that first filter;
// scripts_inner tells them apart afterwards with script_is_module.
const char* const JS_TYPES[] = {"text/javascript", "application/javascript", "module", "text/ecmascript",
                                "application/ecmascript"};

// A removed element's parent chain ends at null instead of at doc, which makes the answer false.
// The walk in scripts_inner asks this after running a script, because it can only step on from a
// node that is still in the tree.
bool connected(const Node* n, const Node* doc) {
    // Bounded by the tree's depth; every step goes up.
    while (n && n != doc) n = n->parent;
    return n == doc;
}

void set_current_script(ScriptMachine& m, Elem* e) {
    if (m.host_live) domjs::host_set_current_script(m.host, e);
}

}  // namespace

// Writes the thrown or completion value as text, under a small budget of its own; nothing when
// the conversion throws.
void value_text(ScriptMachine& m, Buf& log, uint64_t v) {
    val::Realm* realm = m.realm;
    // The state is set to normal before and after the conversion, so neither the throw being
    // described nor a new one from toString stays pending for the caller. A value of 0 stands for
    // no value and writes nothing.
    m.ictx.state = interp::ST_NORMAL;
    if (!v || !interp::ctx_arm_budget(realm, DESCRIBE_STEPS, 0).ok()) return;
    Result<uint64_t> s = interp::to_string(realm, v);
    if (s.ok() && !interp::abrupt(realm)) write_utf8(log, s.value);
    interp::ctx_disarm_budget(realm);
    m.ictx.state = interp::ST_NORMAL;
}

// Answers 1 for an attribute that is present but empty, with cp_scratch.len at 0, and 0 for an
// absent one. The value lands in the shared cp_scratch, which each call clears first, so a caller
// has to finish with one attribute before it asks for the next.
uint8_t attr_cp(ScriptMachine& m, const Elem* e, uint32_t name) {
    m.cp_scratch.len = 0;
    const Attr* a = node::attr_find(e, name, NS_NONE);
    if (!a) return 0;
    node::chain_after_cpbuf(a->value, m.cp_scratch);
    return 1;
}

int parse_address(const Url* base, const uint8_t* p, uint64_t n, Url& out) {
    // The address record wants an authority: a local file's empty one is written as localhost.
    static const char lh[] = "file://localhost";
    // The upper bound keeps the rewritten address inside tmp: it grows by 9 bytes and tmp has 16
    // to spare. Longer addresses are parsed as they stand.
    if (n > 8 && n < url::WORK_CAP) {
        bool file = true;
        for (uint64_t i = 0; i < 8 && file; i++) file = url::ascii_lower(p[i]) == uint8_t("file:///"[i]);
        if (file) {
            uint8_t tmp[url::WORK_CAP + 16];
            for (uint64_t i = 0; i < 16; i++) tmp[i] = uint8_t(lh[i]);
            for (uint64_t i = 7; i < n; i++) tmp[16 + i - 7] = p[i];
            return url::url_parse_rel(base, tmp, n + 9, out);
        }
    }
    return url::url_parse_rel(base, p, n, out);
}

void write_utf8(Buf& b, uint64_t str) {
    const val::JsStr* s = val::as_str(str);
    if (!s) return;
    const val::Unit* u = val::str_base(s);
    if (!u) return;
    for (uint64_t i = 0; i < s->len; i++) {
        uint32_t c = uint32_t(u[i]);
        // A surrogate pair is joined into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, and the second unit is skipped. A lone surrogate is handed on
        // unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s->len && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(u[i + 1]) - 0xDC00);
            i++;
        }
        kp_aus(b, c);
    }
}

void parse_report(ScriptMachine& m, Buf& log, uint32_t code, uint32_t line, uint64_t n) {
    lit_z(log, "SCRIPT-PARSE ");
    lit_u(log, code);
    lit_z(log, " ");
    lit_u(log, line);
    lit_z(log, " ");
    lit_u(log, n);
    lit_z(log, "\n");
    m.stats[STAT_PARSE]++;
}

// Parses the n bytes at src into the document's shared store and hands the root to run_prog. A
// source with a parse error runs nothing, not even the statements before the error. log_value asks
// for the completion value in the log.
uint32_t lauf(ScriptMachine& m, const uint8_t* src, uint64_t n, Buf& log, uint8_t log_value) {
    if (!m.realm) return LAUF_NO_REALM;
    // A document's store has a bound; past it a script fails as a text too large to parse.
    if (ast::ast_count(m.ast) >= DOC_NODES_MAX) {
        parse_report(m, log, parse::ERR_NO_MEMORY, 0, n);
        return LAUF_PARSE;
    }
    const uint64_t t0 = now_us();
    lex::lex_set_utf8(m.lexer, src, n);
    interp::parse_tick_arm(m.realm);
    const uint32_t root = parse::parse_program(m.parser, 0);
    // Disarming comes before the error check, so the tick is ended on both outcomes. The parse
    // time is likewise counted for sources that fail.
    interp::parse_tick_disarm();
    m.stats[STAT_PARSE_US] += now_us() - t0;
    const uint32_t err = parse::parse_error_code(m.parser);
    if (err) {
        parse_report(m, log, err, parse::parse_error_line(m.parser), n);
        return LAUF_PARSE;
    }
    return run_prog(m, root, log, log_value);
}

uint32_t run_prog(ScriptMachine& m, uint32_t root, Buf& log, uint8_t log_value) {
    val::Realm* realm = m.realm;
    // Set anew from each program's own root, so the strictness of the script before does not carry
    // over to this one.
    realm->strict_top = (ast::ast_d(m.ast, root) & ast::PROGRAM_STRICT) ? 1 : 0;
    m.ictx.state = interp::ST_NORMAL;
    const bool armed = interp::ctx_arm_budget(realm, m.run_steps, m.run_ms).ok();
    uint64_t value = 0;
    uint8_t threw = 0, hit = 0;
    uint32_t reason = 0, line = 0;
    if (armed) {
        Result<uint64_t> r = interp::run_program(realm, root, realm->global_env);
        if (r.ok()) value = r.value;
        if (m.ictx.state == interp::ST_THROW) {
            threw = 1;
            value = realm->completion;  // held by this frame through the stack scan
            // The line and the budget facts are read right at the throw, before the microtasks run
            // and the budget is disarmed, since both act on the same context.
            line = interp::ctx_throw_line(realm);
            hit = interp::ctx_budget_hit(realm);
            reason = interp::ctx_budget_grund(realm);
        }
        // The throw is already saved in the locals, so the state can be cleared for the microtasks
        // to start clean. A script that merely threw still gets its checkpoint; one that spent its
        // budget does not.
        m.ictx.state = interp::ST_NORMAL;
        // The checkpoint under the script's budget: microtasks that queue themselves end there.
        if (!hit) microtasks(m);
    }
    // The script's budget has to end here because value_text below arms another one on the same
    // realm.
    interp::ctx_disarm_budget(realm);
    m.ictx.state = interp::ST_NORMAL;
    if (!armed) return LAUF_OK;
    if (threw) {
        lit_z(log, "SCRIPT-THROW #");
        // nodes_run raises STAT_RUN only after lauf returns, so the 1 is added here: the first
        // script of a document is logged as #1.
        lit_u(log, m.stats[STAT_RUN] + 1);
        lit_z(log, "@");
        lit_u(log, line);
        lit_z(log, " ");
        if (hit || reason) {
            lit_z(log, "[Budget ");
            lit_z(log, reason == 1 ? "S" : reason == 2 ? "U" : "A");
            lit_z(log, "] ");
        }
        value_text(m, log, value);
        lit_z(log, "\n");
        m.stats[STAT_THROW]++;
        return LAUF_THROW;
    }
    if (log_value && value) {
        lit_z(log, "EVAL ");
        value_text(m, log, value);
        lit_z(log, "\n");
    }
    return LAUF_OK;
}

// The order of tests decides: nomodule rules an element out whatever its type, then an absent or
// empty type counts as JavaScript. Otherwise the part before ";" is trimmed of spaces and compared
// without regard to case, so " Text/JavaScript ; charset=utf-8" matches "text/javascript".
uint8_t script_is_js(ScriptMachine& m, const Elem* e) {
    if (node::attr_find(e, m.id_nomodule, NS_NONE)) return 0;
    if (!attr_cp(m, e, m.id_type) || m.cp_scratch.len == 0) return 1;
    uint64_t end = 0;
    while (end < m.cp_scratch.len && m.cp_scratch.ptr[end] != ';') end++;
    uint64_t a = 0, b = end;
    while (a < b && m.cp_scratch.ptr[a] == ' ') a++;
    while (b > a && m.cp_scratch.ptr[b - 1] == ' ') b--;
    // Nothing but spaces before the end or the first ";" is treated like an empty type.
    if (a == b) return 1;
    for (const char* t : JS_TYPES) {
        uint64_t i = 0;
        for (; t[i] && a + i < b; i++) {
            uint32_t c = m.cp_scratch.ptr[a + i];
            if (c >= 'A' && c <= 'Z') c += 32;
            if (c != uint32_t(uint8_t(t[i]))) break;
        }
        // Both strings have to end together: "text/java" stops with letters left in the table
        // entry, and "text/javascriptx" with one left in the attribute.
        if (!t[i] && a + i == b) return 1;
    }
    return 0;
}

// Compares the whole value, in any letter case, without trimming or cutting at ";", so the length
// has to be exactly 6.
uint8_t script_is_module(ScriptMachine& m, const Elem* e) {
    if (!attr_cp(m, e, m.id_type) || m.cp_scratch.len != 6) return 0;
    const char* t = "module";
    for (uint64_t i = 0; i < 6; i++) {
        uint32_t c = m.cp_scratch.ptr[i];
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c != uint32_t(uint8_t(t[i]))) return 0;
    }
    return 1;
}

// Looks in both places mark_ran may have written: the host's map, and the byte list used when the
// host is not live or the map could not take the entry. The key is the element's address.
uint8_t already_ran(ScriptMachine& m, const Elem* e) {
    const uint64_t key = reinterpret_cast<uint64_t>(e);
    uint64_t v = 0;
    if (m.host_live && m.host.ran_scripts && gc::map_get(m.host.ran_scripts, key, &v)) return 1;
    for (uint64_t i = 0; i + 8 <= m.ran_list.len; i += 8) {
        uint64_t w = 0;
        // Rebuilds the key from 8 bytes, lowest first, the order in which mark_ran pushes them:
        // 0x1234 is stored as 34 12 followed by six zero bytes.
        for (uint32_t k = 0; k < 8; k++) w |= uint64_t(m.ran_list.ptr[i + k]) << (8 * k);
        if (w == key) return 1;
    }
    return 0;
}

void mark_ran(ScriptMachine& m, Elem* e) {
    const uint64_t key = reinterpret_cast<uint64_t>(e);
    if (m.host_live) {
        if (!m.host.ran_scripts) {
            Result<gc::GcMap*> made = gc::map_new(gc::MAP_KEY_REF);
            if (made.ok() && made.value) m.host.ran_scripts = made.value;
        }
        // Only a successful put ends here. After any failure the key falls through to ran_list, so
        // that the element is still found as run and the walk does not start it again.
        if (m.host.ran_scripts && gc::map_put(m.host.ran_scripts, key, 1) == STATUS_OK) return;
    }
    for (uint32_t k = 0; k < 8; k++) mem::buf_push(m.ran_list, uint8_t(key >> (8 * k)));
}

// Runs the source that the caller has already put in m.src_buf. The outcome of lauf is dropped on
// purpose: "load" is fired even after a parse error or a throw, because the source itself did
// arrive.
void nodes_run(ScriptMachine& m, Elem* e) {
    const uint64_t t0 = now_us(), wait0 = m.slice_wait_us;
    set_current_script(m, e);
    (void)lauf(m, m.src_buf.ptr, m.src_buf.len, m.log, 0);
    // Cleared before "load" is fired, so listeners of that event do not see this element as the
    // current script.
    set_current_script(m, nullptr);
    m.stats[STAT_RUN]++;
    const uint64_t elapsed = now_us() - t0, waited = m.slice_wait_us - wait0;
    // Time spent waiting during the run is not charged to the script: 900 µs elapsed with 200
    // waited adds 700. The comparison keeps the unsigned difference from wrapping. scripts_inner
    // measures its script budget against this sum.
    m.stats[STAT_RUN_US] += elapsed > waited ? elapsed - waited : 0;
    if (!lade_schon_gemeldet(m, e)) fire_guarded(m, e, "load", 0);
}

// Each call walks from the document's root again and skips what already ran, so no position is
// kept between calls. SCHED_WAITING means that an external script holds the walk; the caller
// delivers its source through machine_deliver and calls again.
uint64_t scripts_inner(ScriptMachine& m) {
    if (!m.realm || !m.document) return SCHED_NO_REALM;
    if (m.host_live) {
        // The counter is noted before the walk, not after it, so a script inserted while the walk
        // runs makes machine_scripts_new ask for another pass.
        m.seen_scripts = m.host.new_scripts;
        // Style-sheet links that scripts inserted after the load events are fetched here.
        if (m.loaded && m.host.new_links != m.seen_links) {
            m.seen_links = m.host.new_links;
            link_streifzug(m);
        }
    }
    Node* doc = m.document;
    Node* n = doc;
    while (n) {
        if (n->kind != node::KIND_ELEM || static_cast<Elem*>(n)->name != tag::SCRIPT) {
            n = api::dom_next(n, doc);
            continue;
        }
        Elem* e = static_cast<Elem*>(n);
        if (!script_is_js(m, e) || already_ran(m, e)) {
            n = api::dom_next(n, doc);
            continue;
        }
        // Scripts that a fragment parse inserted never run, but those document.write inserted do.
        uint64_t v = 0;
        if (m.host_live && m.host.started_scripts && gc::map_get(m.host.started_scripts, reinterpret_cast<uint64_t>(e), &v) &&
            !(m.host.dw_scripts && gc::map_get(m.host.dw_scripts, reinterpret_cast<uint64_t>(e), &v))) {
            n = api::dom_next(n, doc);
            continue;
        }
        // Tested before a script starts, so the one that crosses the limit has already finished
        // and the next is not begun. A limit of 0 means none. The log line is written once, though
        // later calls stop here too.
        if (m.script_budget_us && m.stats[STAT_RUN_US] > m.script_budget_us) {
            if (m.budget_logged) return SCHED_DONE;
            m.budget_logged = 1;
            lit_z(m.log, "SCRIPT-BUDGET ");
            lit_u(m.log, m.stats[STAT_RUN_US]);
            lit_z(m.log, "\n");
            return SCHED_DONE;
        }
        if (script_is_module(m, e)) {
            // Elements are marked before they run. Otherwise a script that removes itself would
            // send the walk back to the start, and if it were inserted again it could run a second
            // time.
            mark_ran(m, e);
            // The first module script reads the document's import map and prefetches its modules.
            if (!m.importmap_read) {
                m.importmap_read = 1;
                importkarte_einlesen(m);
                if (vorab_an()) vorabholen(m);
            }
            (void)modul_lauf(m, e);  // its outcome is logged and reported at the element
            n = connected(e, doc) ? api::dom_next(e, doc) : doc;
            continue;
        }
        // An empty src is treated like none, so the element's own text runs. The address stays in
        // cp_scratch and is read from there below, so no other attr_cp call may come between.
        const bool has_src = attr_cp(m, e, m.id_src) && m.cp_scratch.len > 0;
        if (has_src) {
            if (e == m.waiting_script) {
                // Later scripts stay untouched until this source arrives, which is what keeps tree
                // order.
                if (!m.delivered) return SCHED_WAITING;
                m.waiting_script = nullptr;
                m.delivered = 0;
                mark_ran(m, e);
                nodes_run(m, e);
            } else {
                Buf u8;
                mem::buf_init(u8);
                for (uint64_t i = 0; i < m.cp_scratch.len; i++) kp_aus(u8, m.cp_scratch.ptr[i]);
                Url u;
                url::url_new(u);
                const int ok = u8.len && parse_address(m.doc_url.valid ? &m.doc_url : nullptr, u8.ptr, u8.len, u);
                mem::buf_free(u8);
                if (!ok) {
                    mark_ran(m, e);
                    m.stats[STAT_LOADFAIL]++;
                    if (!lade_schon_gemeldet(m, e)) fire_guarded(m, e, "error", 0);
                } else {
                    // The element is not marked as run yet: the next walk has to stop at it again,
                    // find it equal to waiting_script and run the delivered source.
                    m.wait_url.len = 0;
                    url::url_write(u, m.wait_url);
                    m.waiting_script = e;
                    m.delivered = 0;
                    m.stats[STAT_FETCH]++;
                    return SCHED_WAITING;
                }
            }
        } else {
            // Marked even when its text turns out empty, so text added later does not make it run.
            mark_ran(m, e);
            m.src_buf.len = 0;
            const TextOf t = text_of(e, m.src_buf);
            if (t.ok && m.src_buf.len) nodes_run(m, e);
        }
        // The script may have changed the tree: go on from it while it is still in the document,
        // else from the start (what ran is skipped).
        n = connected(e, doc) ? api::dom_next(e, doc) : doc;
    }
    return SCHED_DONE;
}

void machine_deliver(ScriptMachine& m, const uint8_t* src, uint64_t n, uint8_t ok) {
    if (!m.waiting_script) return;
    // Success only stores the source and sets delivered; the script runs in the next scripts_inner
    // call. An empty source takes the failure path below.
    if (ok && n && src) {
        m.src_buf.len = 0;
        mem::buf_append(m.src_buf, src, n);
        lit_z(m.log, "SCRIPT-QUELLE ");
        lit(m.log, m.wait_url.ptr, m.wait_url.len);
        lit_z(m.log, " ");
        lit_u(m.log, n);
        lit_z(m.log, "\n");
        m.delivered = 1;
        return;
    }
    Elem* e = m.waiting_script;
    // With the element marked and the wait cleared, the next walk passes it and goes on to later
    // scripts.
    mark_ran(m, e);
    m.waiting_script = nullptr;
    m.delivered = 0;
    m.stats[STAT_LOADFAIL]++;
    lit_z(m.log, "SCRIPT-HOLFEHLER ");
    lit(m.log, m.wait_url.ptr, m.wait_url.len);
    lit_z(m.log, "\n");
    if (!lade_schon_gemeldet(m, e)) fire_guarded(m, e, "error", 0);
}

uint8_t machine_scripts_new(ScriptMachine& m) {
    if (!m.host_live || !m.realm) return 0;
    if (m.host.new_scripts != m.seen_scripts) return 1;
    return m.loaded && m.host.new_links != m.seen_links ? 1 : 0;
}

// Stays 1 after a successful delivery too, until the walk has taken up the source.
uint8_t machine_waiting(const ScriptMachine& m) { return m.waiting_script ? 1 : 0; }
const uint8_t* machine_wait_url(const ScriptMachine& m) { return m.wait_url.ptr; }
uint64_t machine_wait_url_n(const ScriptMachine& m) { return m.wait_url.len; }

}  // namespace script
