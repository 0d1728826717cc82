// The pages of frames: each frame whose src names a page is fetched once, through the page's
// own HTTP client with its cookies and checks (redirects followed here so that every hop stays
// on http or https), parsed into the frame's document, and answered with the frame's "load"
// once the frames inside it loaded. A frame with a srcdoc shows that page and fetches nothing.
#include "bindings/script/rahmen_laden.h"

#include "bindings/dom/dom.h"
#include "bindings/events/kanal.h"
#include "bindings/events/rahmen.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "http/http.h"

namespace script {

namespace {

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

bool scheme_is(const Url& u, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return url::ci_equal(u.scheme, u.scheme_len, U(s), n) != 0;
}

bool http_like(const Url& u) { return scheme_is(u, "http") || scheme_is(u, "https"); }

// The client's settings that one frame fetch changes, put back when it ends.
struct ClientSaved {
    HttpClient& c;
    uint8_t follow;
    uint64_t frist;
    explicit ClientSaved(HttpClient& cl) : c(cl), follow(cl.follow), frist(cl.frist_us) {}
    ~ClientSaved() {
        c.follow = follow;
        c.frist_us = frist;
    }
};

struct Bufs {
    Buf a, b;
    Bufs() {
        mem::buf_init(a);
        mem::buf_init(b);
    }
    ~Bufs() {
        mem::buf_free(a);
        mem::buf_free(b);
    }
};

// A page answer the frame can show: HTML, XML or no type named.
bool answer_is_page(const HttpResp& r) {
    const uint8_t* v = nullptr;
    const uint64_t n = http::resp_header(r, "Content-Type", v);
    if (!v || n == 0) return true;
    for (uint64_t i = 0; i + 3 <= n; i++) {
        const uint8_t c0 = uint8_t(v[i] | 0x20), c1 = uint8_t(v[i + 1] | 0x20), c2 = uint8_t(v[i + 2] | 0x20);
        if (c0 == 'x' && c1 == 'm' && c2 == 'l') return true;
        if (i + 4 <= n && c0 == 'h' && c1 == 't' && c2 == 'm' && uint8_t(v[i + 3] | 0x20) == 'l') return true;
    }
    return false;
}

// One frame page over HTTP; 1 with the body in out and the address it came from in where.
uint8_t frame_netz(ScriptMachine& m, HttpClient& c, const Url& start, uint64_t deadline, Buf& out, Buf& where) {
    (void)m;
    ClientSaved saved(c);
    if (c.frist_us == 0 || deadline < c.frist_us) c.frist_us = deadline;
    c.follow = 0;
    HttpResp r;
    http::resp_new(r);
    Url cur = start;
    uint8_t ok = 0;
    for (uint32_t hop = 0; hop <= http::MAX_REDIRECTS; hop++) {
        if (!http_like(cur)) break;  // a redirect to file:, tamrel: or data: is no page for a frame
        where.len = 0;
        url::url_write(cur, where);
        const FetchResult f = http::http_fetch(c, U("GET"), 3, where.ptr, where.len, nullptr, 0, nullptr, 0, r);
        if (f.err != HttpOk || !f.delivered) break;
        if (http::status_is_redirect(r.status)) {
            const uint8_t* loc = nullptr;
            const uint64_t ln = http::resp_header(r, "Location", loc);
            Url next;
            url::url_new(next);
            if (!loc || !url::url_parse_rel(&cur, loc, ln, next)) break;
            cur = next;
            continue;
        }
        // An answer with an error status is still the page the frame shows, as a browser's is.
        ok = r.body.len <= FRAME_BYTES_MAX ? 1 : 0;
        if (ok && answer_is_page(r)) mem::buf_append(out, r.body.ptr, r.body.len);
        break;
    }
    http::resp_free(r);
    return ok;
}

void log_line(ScriptMachine& m, const char* what, const Buf& addr) {
    lit_z(m.log, what);
    lit(m.log, addr.ptr, addr.len);
    lit_z(m.log, "\n");
}

// The address of the document that holds the element: its frame's page, else the page's own.
Url base_of(ScriptMachine& m, Elem* e) {
    Url u;
    url::url_new(u);
    Elem* outer = domjs::frame_eltern_rahmen(m.host, e);
    const Chain* a = outer ? domjs::frame_adresse(m.host, outer) : nullptr;
    if (a && node::chain_len(a) > 0) {
        Buf b;
        mem::buf_init(b);
        for (uint64_t i = 0; i < node::chain_len(a); i++) mem::buf_push(b, uint8_t(node::chain_at(a, i)));
        const int ok = parse_address(nullptr, b.ptr, b.len, u);
        mem::buf_free(b);
        if (ok) return u;
    }
    return m.doc_url;
}

// Whether the address is that of the page or of a frame around the element: a frame that would
// load its own ancestors loads nothing.
bool ancestor_has(ScriptMachine& m, Elem* e, const Buf& addr) {
    Buf own;
    mem::buf_init(own);
    bool same = false;
    if (m.doc_url.valid) {
        url::url_write(m.doc_url, own);
        same = own.len == addr.len && mem::mem_eq(own.ptr, addr.ptr, own.len);
    }
    mem::buf_free(own);
    uint32_t up = 0;
    for (Elem* f = domjs::frame_eltern_rahmen(m.host, e); f && !same && up <= FRAME_DEPTH_MAX;
         f = domjs::frame_eltern_rahmen(m.host, f), up++) {
        const Chain* a = domjs::frame_adresse(m.host, f);
        if (!a || node::chain_len(a) != addr.len) continue;
        same = true;
        for (uint64_t i = 0; i < addr.len && same; i++) same = node::chain_at(a, i) == addr.ptr[i];
    }
    return same;
}

// The frames around the element (0 for one of the page's own).
uint32_t depth_of(ScriptMachine& m, Elem* e) {
    uint32_t d = 0;
    for (Elem* f = domjs::frame_eltern_rahmen(m.host, e); f && d <= FRAME_DEPTH_MAX; f = domjs::frame_eltern_rahmen(m.host, f))
        d++;
    return d;
}

void frames_in(ScriptMachine& m, Node* doc, uint32_t depth);

// The navigation rule over the frame's resolved address, from the address of the document
// that holds the frame.
uint32_t nav_regel(const Url& base, const Buf& to) {
    Buf from;
    mem::buf_init(from);
    if (base.valid) url::url_write(base, from);
    const uint32_t v = domjs::nav_pruefen(from.ptr, from.len, to.ptr, to.len);
    mem::buf_free(from);
    return v;
}

// Fetches and parses the page of the frame's src into its document; then loads its frames.
void quelle_laden(ScriptMachine& m, Elem* e, uint32_t depth) {
    domjs::DomHost& h = m.host;
    if (depth >= FRAME_DEPTH_MAX) {
        lit_z(m.log, "RAHMEN - zu tief\n");
        return;
    }
    Result<Document*> d = domjs::frame_doc(h, m.realm, e);
    if (!d.ok() || !d.value) return;
    Document* doc = d.value;
    static const char SRCDOC[] = "srcdoc";
    const uint32_t id_srcdoc = names::names_find_bytes(*m.names, U(SRCDOC), sizeof SRCDOC - 1);
    const bool has_srcdoc = id_srcdoc && node::attr_find(e, id_srcdoc, 0);
    if (has_srcdoc && domjs::frame_srcdoc_nachholen(h, m.realm, e) != STATUS_OK) return;
    if (!has_srcdoc && attr_cp(m, e, m.id_src) && m.cp_scratch.len > 0) {
        Bufs t;  // a: the src and then the address fetched; b: the page
        for (uint64_t i = 0; i < m.cp_scratch.len; i++) kern_utf8_push(t.a, m.cp_scratch.ptr[i]);
        Url base = base_of(m, e), u;
        url::url_new(u);
        const uint64_t now = now_us();
        uint8_t ok = 0;
        const char* why = nullptr;
        if (!parse_address(base.valid ? &base : nullptr, t.a.ptr, t.a.len, u)) {
            why = "RAHMEN - adresse ";
        } else if (scheme_is(u, "about")) {
            return;  // about:blank and its kin: the empty page the frame has
        } else {
            t.a.len = 0;
            url::url_write(u, t.a);
            if (ancestor_has(m, e, t.a)) {
                why = "RAHMEN - kreis ";
            } else if (h.frames_fetched >= FRAME_FETCHES_MAX || h.frames_us >= FRAME_TIME_US) {
                why = "RAHMEN - grenze ";
            } else if (nav_regel(base, t.a) == domjs::NAV_DATEI) {
                why = "RAHMEN - datei ";  // a page from the network never reads the disk
            } else if (nav_regel(base, t.a) != domjs::NAV_GUT) {
                why = "RAHMEN - schema ";  // tamrel:, data:, javascript: and the rest
            } else if (scheme_is(u, "file")) {
                h.frames_fetched++;
                ok = datei_holen(u, t.b, FRAME_BYTES_MAX);
            } else if (http_like(u) && machine_client()) {
                h.frames_fetched++;
                uint64_t left = FRAME_TIME_US - h.frames_us;
                if (left > FRAME_FETCH_US) left = FRAME_FETCH_US;
                Buf where;
                mem::buf_init(where);
                ok = frame_netz(m, *machine_client(), u, now + left, t.b, where);
                if (ok) {
                    t.a.len = 0;
                    mem::buf_append(t.a, where.ptr, where.len);
                }
                mem::buf_free(where);
            } else if (!http_like(u)) {
                why = "RAHMEN - schema ";  // tamrel:, data:, javascript: and the rest
            }
        }
        h.frames_us += now_us() - now;
        if (why) {
            log_line(m, why, t.a);
        } else {
            log_line(m, ok ? "RAHMEN + " : "RAHMEN - ", t.a);
        }
        if (ok) {
            if (domjs::frame_adresse_setzen(h, e, t.a.ptr, t.a.len) != STATUS_OK) return;
            if (t.b.len && !domjs::frame_parse_document(h, m.realm, t.b.ptr, t.b.len, doc).ok()) return;
        }
    }
    frames_in(m, doc, depth + 1);
}

// Loads one frame and fires its load, once.
void rahmen_laden(ScriptMachine& m, Elem* e, uint32_t depth) {
    if (lade_schon_gemeldet(m, e)) return;
    quelle_laden(m, e, depth);
    fire_guarded(m, e, "load", 0);
}

// Every frame of the document that has not loaded: a listener may move frames, so the walk
// goes on from a frame while it is still in the document, else from the start.
void frames_in(ScriptMachine& m, Node* doc, uint32_t depth) {
    uint64_t handled = 0;
    Node* n = doc;
    while (n && handled < FRAME_PASS_MAX) {
        if (!domjs::ist_rahmen(n)) {
            n = api::dom_next(n, doc);
            continue;
        }
        Elem* e = static_cast<Elem*>(n);
        handled++;
        rahmen_laden(m, e, depth);
        Node* up = e;
        uint64_t steps = 0;
        while (up && up != doc && steps < domjs::INDEX_STEPS) up = up->parent, steps++;
        n = up == doc ? api::dom_next(e, doc) : doc;
    }
}

}  // namespace

void rahmen_streifzug(ScriptMachine& m) {
    if (!m.realm || !m.document || !m.host_live) return;
    frames_in(m, m.document, 0);
}

uint8_t rahmen_aufgabe(ScriptMachine& m, interp::Args* args) {
    if (!m.realm || !m.host_live) return 0;
    Node* n = domjs::node_of(domjs::arg(m.realm, args, 0));
    if (!domjs::ist_rahmen(n)) return 0;
    Elem* e = static_cast<Elem*>(n);
    if (lade_schon_gemeldet(m, e)) return 1;
    quelle_laden(m, e, depth_of(m, e));
    return 0;
}

}  // namespace script
