// Module scripts (HTML's module script fetching and running over the engine's module loader):
// the document's import map, the module fetch hook with the Fetch standard's rules for module
// requests, and the driver that runs one module script element and reports its outcome.
//
// A module request has mode "cors" and credentials "same-origin": once it leaves the document's
// origin it carries an Origin header and no cookies, every answer from then on (each redirect
// included) must allow that origin, and the final answer must be a 2xx with a JavaScript MIME
// type. file: modules are read only for file: pages; every other scheme is refused.
#include "bindings/script/script.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "http/cors.h"
#include "http/http.h"

namespace script {

namespace {

uint64_t g_netz_us = 0, g_kopie_us = 0, g_mod_n = 0, g_mod_b = 0;

const interp::ModuleFetchHook FETCH_REC{&kern_modul_holen};

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

bool scheme_is(const Url& u, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return url::ci_equal(u.scheme, u.scheme_len, U(s), n) != 0;
}

bool http_like(const Url& u) { return scheme_is(u, "http") || scheme_is(u, "https"); }

bool is_syntax_error(val::Realm* realm, uint64_t v) {
    const val::JsObj* o = val::as_obj(v);
    return o && val::obj_proto(o) == val::realm_proto(realm, val::PROTO_SYNTAX_ERROR);
}

// The client's own settings, put back when a module fetch ends.
struct ClientSaved {
    HttpClient& c;
    Buf headers;
    uint8_t follow, cookies, cache_on;
    uint64_t frist;
    explicit ClientSaved(HttpClient& cl) : c(cl) {
        mem::buf_init(headers);
        mem::buf_append(headers, c.headers.ptr, c.headers.len);
        follow = c.follow;
        cookies = c.cookies;
        cache_on = c.cache_on;
        frist = c.frist_us;
    }
    ~ClientSaved() {
        c.headers.len = 0;
        mem::buf_append(c.headers, headers.ptr, headers.len);
        c.follow = follow;
        c.cookies = cookies;
        c.cache_on = cache_on;
        c.frist_us = frist;
        mem::buf_free(headers);
    }
};

// The answer's Content-Type names a JavaScript MIME type.
bool answer_is_js(const HttpResp& r) {
    const uint8_t* v = nullptr;
    const uint64_t vn = http::resp_header(r, "Content-Type", v);
    return v && kern_typ_ist_js(v, vn);
}

// One module over HTTP, redirects followed here so that each hop is checked; 1 with the body
// in out.
uint8_t modul_netz(ScriptMachine& m, HttpClient& c, const Url& start, Buf& out, uint64_t cap) {
    ClientSaved saved(c);
    const uint64_t deadline = http::tap_now_us() + MODULE_FETCH_US;
    if (c.frist_us == 0 || deadline < c.frist_us) c.frist_us = deadline;
    c.follow = 0;
    Buf text, origin;
    mem::buf_init(text);
    mem::buf_init(origin);
    origin_text(m.doc_url, origin);
    HttpResp r;
    http::resp_new(r);
    Url cur = start;
    uint8_t cors = 0, tainted = 0, ok = 0;
    for (uint32_t hop = 0; hop <= http::MAX_REDIRECTS; hop++) {
        if (!http_like(cur)) break;
        if (!m.doc_url.valid || !cors::same_origin(m.doc_url, cur)) cors = 1;
        text.len = 0;
        url::url_write(cur, text);
        c.headers.len = 0;
        mem::buf_append(c.headers, saved.headers.ptr, saved.headers.len);
        if (cors) {
            mem::buf_append(c.headers, "Origin: ", 8);
            if (tainted)
                mem::buf_append(c.headers, "null", 4);
            else
                mem::buf_append(c.headers, origin.ptr, origin.len);
            mem::buf_append(c.headers, "\r\n", 2);
        }
        c.cookies = cors ? 0 : saved.cookies;
        c.cache_on = cors ? 0 : saved.cache_on;
        const FetchResult f = http::http_fetch(c, U("GET"), 3, text.ptr, text.len, nullptr, 0, nullptr, 0, r);
        if (f.err != HttpOk || !f.delivered) break;
        if (cors) {
            const uint8_t* ao = nullptr;
            const uint64_t aon = http::resp_header(r, "Access-Control-Allow-Origin", ao);
            const uint8_t* on = tainted ? U("null") : origin.ptr;
            const uint64_t onn = tainted ? 4 : origin.len;
            if (!ao || !cors::response_readable(1, ao, aon, nullptr, 0, on, onn, 0)) break;
        }
        if (http::status_is_redirect(r.status)) {
            const uint8_t* loc = nullptr;
            const uint64_t ln = http::resp_header(r, "Location", loc);
            Url next;
            url::url_new(next);
            if (!loc || !url::url_parse_rel(&cur, loc, ln, next)) break;
            // Fetch's tainted origin: a redirect between two other origins makes the origin opaque.
            if (!cors::same_origin(cur, next) && !(m.doc_url.valid && cors::same_origin(m.doc_url, cur))) tainted = 1;
            cur = next;
            continue;
        }
        ok = r.status / 100 == 2 && answer_is_js(r) && r.body.len <= cap;
        if (ok) {
            const uint64_t t0 = now_us();
            mem::buf_append(out, r.body.ptr, r.body.len);
            g_kopie_us += now_us() - t0;
        }
        break;
    }
    http::resp_free(r);
    mem::buf_free(text);
    mem::buf_free(origin);
    return ok;
}

uint8_t refuse(ScriptMachine& m) {
    m.mod_refused++;
    return 0;
}

}  // namespace

void origin_text(const Url& u, Buf& out) {
    if (!u.valid || u.host_len == 0 || !http_like(u)) {
        mem::buf_append(out, "null", 4);
        return;
    }
    mem::buf_append(out, u.scheme, u.scheme_len);
    mem::buf_append(out, "://", 3);
    mem::buf_append(out, u.host, u.host_len);
    const uint16_t def = scheme_is(u, "https") ? url::PORT_HTTPS : url::PORT_HTTP;
    if (u.port && u.port != def) {
        mem::buf_push(out, ':');
        lit_u(out, u.port);
    }
}

uint8_t kern_typ_ist_js(const uint8_t* v, uint64_t n) {
    uint64_t e = 0;
    while (e < n && v[e] != ';') e++;
    uint64_t s = 0;
    while (s < e && (v[s] == ' ' || v[s] == '\t')) s++;
    while (e > s && (v[e - 1] == ' ' || v[e - 1] == '\t')) e--;
    static const char* const types[] = {"text/javascript", "application/javascript", "text/ecmascript",
                                        "application/ecmascript"};
    for (const char* t : types) {
        uint64_t l = 0;
        while (t[l]) l++;
        if (cors::eq_ci(v + s, e - s, U(t), l)) return 1;
    }
    return 0;
}

uint8_t kern_modul_holen(uint64_t data, val::Realm* realm, const uint8_t* addr, uint64_t len, Buf* out,
                         const interp::ModuleFetchHook* self) {
    (void)realm, (void)self;
    if (!data) return 0;
    ScriptMachine& m = *reinterpret_cast<ScriptMachine*>(data);
    if (!out || !addr || len == 0 || len > MODULE_URL_MAX || m.mod_fetches >= MODULE_FETCHES_MAX) return refuse(m);
    if (m.mod_bytes >= MODULE_DOC_BYTES_MAX) return refuse(m);
    uint64_t cap = MODULE_DOC_BYTES_MAX - m.mod_bytes;
    if (cap > MODULE_BYTES_MAX) cap = MODULE_BYTES_MAX;
    Url u;
    url::url_new(u);
    if (!parse_address(nullptr, addr, len, u)) return refuse(m);
    const uint64_t start = out->len;
    uint8_t ok = 0;
    if (scheme_is(u, "file")) {
        // A local module for a local page only; a page from the network never reads the disk.
        if (!m.doc_url.valid || !scheme_is(m.doc_url, "file")) return refuse(m);
        m.mod_fetches++;
        g_mod_n++;
        ok = datei_holen(u, *out, cap);
    } else if (http_like(u)) {
        HttpClient* c = machine_client();
        if (!c) return refuse(m);
        Buf text;
        mem::buf_init(text);
        url::url_write(u, text);
        // The prefetch store holds same-origin answers only (its entries passed no origin check).
        const uint8_t* pre = nullptr;
        const uint64_t pn = m.doc_url.valid && cors::same_origin(m.doc_url, u) ? http::c071_vorrat_hole(text.ptr, text.len, pre) : 0;
        mem::buf_free(text);
        g_mod_n++;
        if (pn > 0 && pre && pn <= cap) {
            const uint64_t t0 = now_us();
            mem::buf_append(*out, pre, pn);
            g_kopie_us += now_us() - t0;
            ok = 1;
        } else {
            m.mod_fetches++;
            const uint8_t counting = http::counters.on;
            http::c071_an(1);
            const uint64_t t0 = now_us();
            ok = modul_netz(m, *c, u, *out, cap);
            g_netz_us += now_us() - t0;
            http::c071_an(counting);
        }
    } else {
        return refuse(m);  // tamrel:, data:, javascript: and the rest
    }
    if (!ok) {
        out->len = start;
        return refuse(m);
    }
    m.mod_bytes += out->len - start;
    g_mod_b += out->len - start;
    return 1;
}

uint8_t script_typ_ist_importmap(ScriptMachine& m, const Elem* e) {
    if (!attr_cp(m, e, m.id_type) || m.cp_scratch.len != 9) return 0;
    const char* t = "importmap";
    for (uint64_t i = 0; i < 9; i++) {
        uint32_t c = m.cp_scratch.ptr[i];
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c != uint32_t(uint8_t(t[i]))) return 0;
    }
    return 1;
}

void importkarte_einlesen(ScriptMachine& m) {
    if (!m.document) return;
    interp::importkarte_leeren();
    Node* doc = m.document;
    for (Node* n = doc; n; n = api::dom_next(n, doc)) {
        if (n->kind != node::KIND_ELEM || static_cast<Elem*>(n)->name != tag::SCRIPT) continue;
        Elem* e = static_cast<Elem*>(n);
        if (!script_typ_ist_importmap(m, e)) continue;
        Buf text;
        mem::buf_init(text);
        const TextOf t = text_of(e, text);
        if (t.ok) importkarte_aus_json(text, m);
        lit_z(m.log, "IMPORTMAP ");
        lit_u(m.log, text.len);
        lit_z(m.log, " ");
        lit_u(m.log, interp::importkarte_zahl());
        lit_z(m.log, "\n");
        mem::buf_free(text);
        return;
    }
}

namespace {

int hex4(const uint8_t* p, uint64_t i, uint64_t n) {
    if (i + 4 > n) return -1;
    int v = 0;
    for (uint64_t k = 0; k < 4; k++) {
        const uint8_t c = p[i + k];
        const int d = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// A JSON string from the opening quote at i: its bytes (escapes decoded) into out; the index
// after the closing quote, or 0 when the string is unterminated or holds a bad escape.
uint64_t json_string(const uint8_t* p, uint64_t i, uint64_t n, Buf& out) {
    out.len = 0;
    for (uint64_t j = i + 1; j < n; j++) {
        const uint8_t c = p[j];
        if (c == '"') return j + 1;
        if (c != '\\') {
            mem::buf_push(out, c);
            continue;
        }
        if (++j >= n) return 0;
        switch (p[j]) {
        case '"': case '\\': case '/': mem::buf_push(out, p[j]); break;
        case 'b': mem::buf_push(out, 8); break;
        case 'f': mem::buf_push(out, 12); break;
        case 'n': mem::buf_push(out, 10); break;
        case 'r': mem::buf_push(out, 13); break;
        case 't': mem::buf_push(out, 9); break;
        case 'u': {
            int cp = hex4(p, j + 1, n);
            if (cp < 0) return 0;
            j += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF && j + 6 < n && p[j + 1] == '\\' && p[j + 2] == 'u') {
                const int lo = hex4(p, j + 3, n);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    j += 6;
                }
            }
            kp_aus(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : uint32_t(cp));
            break;
        }
        default: return 0;
        }
    }
    return 0;
}

// An import-map address is URL-like (absolute, or starting with /, ./ or ../) and resolves
// against the document, as HTML's import maps say; anything else is no address.
bool map_address(ScriptMachine& m, const Buf& a, Buf& out) {
    out.len = 0;
    if (a.len == 0) return false;
    const bool rel = a.ptr[0] == '/' || (a.len >= 2 && a.ptr[0] == '.' && a.ptr[1] == '/') ||
                     (a.len >= 3 && a.ptr[0] == '.' && a.ptr[1] == '.' && a.ptr[2] == '/');
    if (!rel && !interp::ist_absolut(a.ptr, a.len)) return false;
    Url u;
    url::url_new(u);
    if (!parse_address(m.doc_url.valid ? &m.doc_url : nullptr, a.ptr, a.len, u)) return false;
    url::url_write(u, out);
    return true;
}

}  // namespace

void importkarte_aus_json(const Buf& text, ScriptMachine& m) {
    const uint8_t* p = text.ptr;
    const uint64_t n = text.len;
    static const char key[] = "\"imports\"";
    uint64_t i = 0;
    bool found = false;
    for (; i + 9 <= n && !found; i++) {
        uint64_t k = 0;
        while (k < 9 && p[i + k] == uint8_t(key[k])) k++;
        if (k == 9) found = true;
    }
    if (!found) return;
    i += 8;
    while (i < n && p[i] != '{') i++;
    if (i >= n) return;
    i++;
    Buf spec, addr, resolved;
    mem::buf_init(spec);
    mem::buf_init(addr);
    mem::buf_init(resolved);
    bool have_spec = false;
    // Every step moves i forward, so the scan is linear in the text.
    while (i < n && p[i] != '}') {
        if (p[i] != '"') {
            i++;
            continue;
        }
        Buf& into = have_spec ? addr : spec;
        const uint64_t next = json_string(p, i, n, into);
        if (next == 0) break;
        i = next;
        if (!have_spec) {
            have_spec = true;
            continue;
        }
        have_spec = false;
        // A full table drops the pair; an address that is not one drops it too.
        if (spec.len && map_address(m, addr, resolved))
            (void)interp::importkarte_add(spec.ptr, spec.len, resolved.ptr, resolved.len);
    }
    mem::buf_free(spec);
    mem::buf_free(addr);
    mem::buf_free(resolved);
}

void module_document(ScriptMachine& m) {
    m.mod_fetches = m.mod_bytes = m.mod_refused = 0;
    interp::importkarte_leeren();
    if (!m.realm) return;
    interp::modul_holer_setzen(m.realm, &FETCH_REC, reinterpret_cast<uint64_t>(&m));
    Buf doc;
    mem::buf_init(doc);
    if (m.doc_url.valid) url::url_write(m.doc_url, doc);
    interp::modul_basis_setzen(doc.ptr, doc.len);
    mem::buf_free(doc);
}

uint32_t modul_lauf(ScriptMachine& m, Elem* e) {
    val::Realm* realm = m.realm;
    if (!realm) return MODUL_FEHL;
    const uint64_t t0 = now_us(), wait0 = m.slice_wait_us;
    interp::modul_holer_setzen(realm, &FETCH_REC, reinterpret_cast<uint64_t>(&m));
    interp::modul_fehler_zuruecksetzen();
    // HTML's document.currentScript stays null while a module script runs.
    if (m.host_live) domjs::host_set_current_script(m.host, nullptr);
    Buf doc, addr, line;
    mem::buf_init(doc);
    mem::buf_init(addr);
    mem::buf_init(line);
    if (m.doc_url.valid) url::url_write(m.doc_url, doc);
    uint8_t ok = 0, ran = 0, bad_src = 0;
    uint64_t kind = 0, value = 0;
    const uint64_t refused0 = m.mod_refused;
    const bool has_src = attr_cp(m, e, m.id_src) && m.cp_scratch.len > 0;
    if (has_src) {
        if (!resolve_scratch(m, addr)) {
            bad_src = 1;
        } else {
            ran = 1;
            interp::modul_basis_setzen(addr.ptr, addr.len);
            m.ictx.state = interp::ST_NORMAL;
            if (interp::ctx_arm_budget(realm, m.run_steps, m.run_ms).ok()) {
                Result<uint8_t> r = interp::modul_datei_lauf(realm, addr.ptr, addr.len);
                ok = r.ok() && r.value;
                kind = interp::modul_letzter_fehler_art();
                value = interp::modul_letzter_fehler();
                if (!ok && kind == 0) kind = 2;
                m.ictx.state = interp::ST_NORMAL;
                if (!interp::ctx_budget_hit(realm)) microtasks(m);
            }
            interp::ctx_disarm_budget(realm);
            m.ictx.state = interp::ST_NORMAL;
            lit_z(line, "MODUL-DATEI ");
            lit(line, addr.ptr, addr.len);
            lit_z(line, ok ? " ok" : " fehl");
            if (!ok) value_text(m, line, value);
            lit_z(line, "\n");
        }
    } else {
        m.src_buf.len = 0;
        const TextOf t = text_of(e, m.src_buf);
        if (t.ok && m.src_buf.len) {
            ran = 1;
            realm->completion = 0;
            m.ictx.state = interp::ST_NORMAL;
            if (interp::ctx_arm_budget(realm, m.run_steps, m.run_ms).ok()) {
                Result<uint8_t> r = interp::modul_skript_lauf(realm, m.src_buf.ptr, m.src_buf.len, doc.ptr, doc.len);
                ok = r.ok() && r.value;
                if (!ok) {
                    // The loader keeps no outcome words for an inline module: a body that threw
                    // leaves the throw state set; a failed graph (fetch, parse, link) does not.
                    value = realm->completion;
                    if (m.ictx.state == interp::ST_THROW)
                        kind = 2;
                    else
                        kind = m.mod_refused != refused0 || value == 0 || is_syntax_error(realm, value) ? 1 : 2;
                }
                m.ictx.state = interp::ST_NORMAL;
                if (!interp::ctx_budget_hit(realm)) microtasks(m);
            }
            interp::ctx_disarm_budget(realm);
            m.ictx.state = interp::ST_NORMAL;
            lit_z(line, "MODUL-INLINE ");
            lit_u(line, m.src_buf.len);
            lit_z(line, ok ? " ok\n" : " fehl\n");
        }
    }
    // import() and import.meta of later classic code resolve against the document again.
    interp::modul_basis_setzen(doc.ptr, doc.len);
    lit(m.log, line.ptr, line.len);
    m.stats[STAT_RUN]++;
    const uint64_t elapsed = now_us() - t0, waited = m.slice_wait_us - wait0;
    m.stats[STAT_RUN_US] += elapsed > waited ? elapsed - waited : 0;
    if (!ok) {
        lit_z(m.log, "MODUL-FEHLER ");
        lit_u(m.log, bad_src ? 1 : kind);
        lit_z(m.log, " ");
        if (value) value_text(m, m.log, value);
        lit_z(m.log, "\n");
    }
    mem::buf_free(doc);
    mem::buf_free(addr);
    mem::buf_free(line);
    // An address that does not resolve is a failed fetch, as HTML has it.
    const bool failed = bad_src || (!ok && ran && kind == 1);
    if (failed) m.stats[STAT_LOADFAIL]++;
    if (!lade_schon_gemeldet(m, e)) fire_guarded(m, e, failed ? "error" : "load", 0);
    return ok ? MODUL_LIEF : MODUL_FEHL;
}

uint64_t c065_netz_us() { return g_netz_us; }
uint64_t c065_kopie_us() { return g_kopie_us; }
uint64_t c065_mod_n() { return g_mod_n; }
uint64_t c065_mod_b() { return g_mod_b; }

}  // namespace script
