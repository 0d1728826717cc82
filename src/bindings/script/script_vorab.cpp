// Two fetch passes of the scheduling job beside the scripts: the prefetch of a page's module
// addresses (modulepreload links and module scripts) in pipelined batches into the HTTP
// client's prefetch store, and the style-sheet links that scripts inserted, each fetched once,
// handed to the page's style and answered with "load" or "error".
#include "bindings/script/script.h"
#include "bindings/script/script_slots.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "http/cors.h"
#include "http/http.h"
#include "platform/sys.h"

namespace script {

namespace {

constexpr uint32_t NAME_LINK = 11;
constexpr uint64_t VORAB_LISTE_MAX = uint64_t(4) << 20;  // bytes of addresses in one prefetch list

uint8_t g_vorab = 1;  // --vorab=

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

bool scheme_is(const Url& u, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return url::ci_equal(u.scheme, u.scheme_len, U(s), n) != 0;
}

bool is_elem(const Node* n, uint32_t name) {
    return n->kind == node::KIND_ELEM && static_cast<const Elem*>(n)->name == name;
}

int hexval(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 turns upper-case letters into lower case, so 'F' (0x46) becomes 'f' (0x66)
    // and gives 15. Digits have been answered before this step.
    c = uint8_t(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

void c071_vorab_setzen(uint8_t on) { g_vorab = on ? 1 : 0; }
uint8_t vorab_an() { return g_vorab; }

// Writes the lowest byte first whatever the machine's byte order: 300 becomes 2C 01 00 00.
// vorab_u32_at reads the same form back and needs four readable bytes at off.
void vorab_u32_put(Buf& b, uint32_t v) {
    for (int k = 0; k < 4; k++) mem::buf_push(b, uint8_t(v >> (8 * k)));
}

uint32_t vorab_u32_at(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}

// The input is whatever the last attr_cp call left in cp_scratch. The result in out is an absolute
// address, resolved against the document's when that is valid; on failure out is empty.
uint8_t resolve_scratch(ScriptMachine& m, Buf& out) {
    out.len = 0;
    Buf u8;
    mem::buf_init(u8);
    for (uint64_t i = 0; i < m.cp_scratch.len; i++) kp_aus(u8, m.cp_scratch.ptr[i]);
    Url u;
    url::url_new(u);
    const int ok = u8.len && parse_address(m.doc_url.valid ? &m.doc_url : nullptr, u8.ptr, u8.len, u);
    mem::buf_free(u8);
    if (!ok) return 0;
    url::url_write(u, out);
    return out.len ? 1 : 0;
}

uint8_t datei_holen(const Url& u, Buf& out, uint64_t cap) {
    if (u.host_len && !url::ci_equal(u.host, u.host_len, U("localhost"), 9)) return 0;
    char path[url::PATH_CAP + 1];
    uint64_t w = 0;
    for (uint64_t i = 0; i < u.path_len && u.path[i] != '?'; i++) {
        uint8_t c = u.path[i];
        // "%20" becomes a space, while a "%" without two hex digits after it is kept as it stands.
        // The loop tests the raw byte for "?", so an encoded "%3F" becomes part of the file name
        // instead of ending the path.
        if (c == '%' && i + 2 < u.path_len && hexval(u.path[i + 1]) >= 0 && hexval(u.path[i + 2]) >= 0) {
            c = uint8_t(hexval(u.path[i + 1]) << 4 | hexval(u.path[i + 2]));
            i += 2;
        }
        // A zero byte, also one written as "%00", would cut the C string short and open another
        // file. The length test keeps one place for the terminator.
        if (c == 0 || w + 1 >= sizeof path) return 0;
        path[w++] = char(c);
    }
    if (w == 0) return 0;
    path[w] = 0;
    return mem::buf_read_file(out, path, cap);
}

// The whole rel value has to be this one word in any letter case; unlike link_ist_stil, it does
// not search a list of words.
uint8_t rel_ist_modulepreload(ScriptMachine& m, const Elem* e) {
    static const char w[] = "modulepreload";
    if (!attr_cp(m, e, m.id_rel) || m.cp_scratch.len != sizeof w - 1) return 0;
    for (uint64_t i = 0; i < sizeof w - 1; i++) {
        uint32_t c = m.cp_scratch.ptr[i];
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c != uint32_t(uint8_t(w[i]))) return 0;
    }
    return 1;
}

// Gathers the addresses in tree order as records of a four-byte length and the address bytes, then
// passes the list to the HTTP client piece by piece. Nothing is returned: each module is still
// loaded by its own run, and this only fills the store ahead of it.
void vorabholen(ScriptMachine& m) {
    HttpClient* c = machine_client();
    if (!m.document || !c) return;
    Buf list, addr;
    mem::buf_init(list);
    mem::buf_init(addr);
    uint64_t count = 0;
    Node* doc = m.document;
    for (Node* n = doc; n; n = api::dom_next(n, doc)) {
        if (n->kind != node::KIND_ELEM) continue;
        const Elem* e = static_cast<const Elem*>(n);
        // The rel and type tests overwrite cp_scratch, so the address attribute is read last,
        // right before resolve_scratch uses it.
        bool take = false;
        if (e->name == NAME_LINK && rel_ist_modulepreload(m, e))
            take = attr_cp(m, e, m.id_href) && m.cp_scratch.len;
        else if (e->name == tag::SCRIPT && script_is_module(m, e))
            take = attr_cp(m, e, m.id_src) && m.cp_scratch.len;
        if (!take || !resolve_scratch(m, addr) || addr.len > MODULE_URL_MAX) continue;
        // Only the document's own origin: the store's answers pass no origin check later.
        Url u;
        url::url_new(u);
        if (!parse_address(nullptr, addr.ptr, addr.len, u) || !m.doc_url.valid || !cors::same_origin(m.doc_url, u))
            continue;
        // At the size bound the walk ends, but the addresses gathered so far are still fetched.
        if (list.len + 4 + addr.len > VORAB_LISTE_MAX) break;
        vorab_u32_put(list, uint32_t(addr.len));
        mem::buf_append(list, addr.ptr, addr.len);
        count++;
    }
    lit_z(m.log, "VORAB-LOS ");
    lit_u(m.log, count);
    lit_z(m.log, "\n");
    if (count) {
        uint64_t off = 0;
        for (uint64_t batch = 0; off < list.len && batch < VORAB_RUNDEN_MAX; batch++) {
            lit_z(m.log, "VORAB-RND  ");
            lit_u(m.log, batch);
            lit_z(m.log, " ");
            lit_u(m.log, off);
            lit_z(m.log, "\n");
            const uint64_t got = http::schwung_into(*c, list.ptr + off, list.len - off, 1, nullptr);
            lit_z(m.log, "VORAB-GOT  ");
            lit_u(m.log, got);
            lit_z(m.log, "\n");
            // A batch that takes no record would leave off where it is, so the rounds end here.
            if (got == 0) break;
            for (uint64_t k = 0; k < got && list.len - off >= 4; k++) {
                const uint64_t step = 4 + uint64_t(vorab_u32_at(list.ptr, off));
                // Steps over one taken record, stopping at the list's end. With addresses of 20
                // and 30 bytes the list has 58; after one record off is 24, after the second 24 +
                // 34 = 58, and the outer loop ends.
                off = step > list.len - off ? list.len : off + step;
            }
        }
        lit_z(m.log, "VORABHOL ");
        lit_u(m.log, count);
        lit_z(m.log, " ");
        lit_u(m.log, http::c071_vorrat_n());
        lit_z(m.log, "\n");
    }
    mem::buf_free(list);
    mem::buf_free(addr);
}

// Looks for "css" in any letter case anywhere in the header value, so "text/css; charset=utf-8"
// passes. A value under three bytes never enters the loop.
uint8_t typ_hat_css(const uint8_t* v, uint64_t n) {
    for (uint64_t i = 0; i + 3 <= n; i++)
        if ((v[i] | 0x20) == 'c' && (v[i + 1] | 0x20) == 's' && (v[i + 2] | 0x20) == 's') return 1;
    return 0;
}

// Needs a non-empty href and the word "stylesheet" among the space-separated words of rel. In
// "alternate stylesheet" the second word spans 10 to 20, which is the wanted length of 10, and is
// then compared letter by letter.
uint8_t link_ist_stil(ScriptMachine& m, const Elem* e) {
    if (e->name != NAME_LINK || !attr_cp(m, e, m.id_href) || m.cp_scratch.len == 0) return 0;
    if (!attr_cp(m, e, m.id_rel)) return 0;
    static const char w[] = "stylesheet";
    const uint64_t wn = sizeof w - 1;
    uint64_t i = 0;
    const uint64_t n = m.cp_scratch.len;
    while (i < n) {
        while (i < n && m.cp_scratch.ptr[i] == ' ') i++;
        uint64_t j = i;
        while (j < n && m.cp_scratch.ptr[j] != ' ') j++;
        if (j - i == wn) {
            uint64_t k = 0;
            for (; k < wn; k++) {
                uint32_t c = m.cp_scratch.ptr[i + k];
                if (c >= 'A' && c <= 'Z') c += 32;
                if (c != uint32_t(uint8_t(w[k]))) break;
            }
            if (k == wn) return 1;
        }
        i = j;
    }
    return 0;
}

uint8_t link_holen(ScriptMachine& m, Elem* link) {
    if (!attr_cp(m, link, m.id_href) || m.cp_scratch.len == 0) return 0;
    Buf addr, body;
    mem::buf_init(addr);
    mem::buf_init(body);
    uint8_t ok = 0;
    Url u;
    url::url_new(u);
    HttpClient* c = machine_client();
    if (!resolve_scratch(m, addr) || !parse_address(nullptr, addr.ptr, addr.len, u)) {
        ok = 0;
    } else if (scheme_is(u, "file")) {
        // A local sheet is read only for a document that is itself a local file, so a page from
        // the network cannot pull in local files this way.
        ok = m.doc_url.valid && scheme_is(m.doc_url, "file") && datei_holen(u, body, SHEET_BYTES_MAX);
    } else if (!scheme_is(u, "http") && !scheme_is(u, "https")) {
        ok = 0;  // tamrel:, data: and the rest are never fetched for a page
    } else if (!c) {
        ok = 1;  // no network: nothing to wait for
    } else {
        HttpResp r;
        http::resp_new(r);
        const FetchResult f = http::http_fetch(*c, U("GET"), 3, addr.ptr, addr.len, nullptr, 0, nullptr, 0, r);
        // The sheet counts only if it was delivered with a 2xx status and within the size bound. A
        // response without a Content-Type is accepted; one that names a type has to contain "css".
        ok = f.err == HttpOk && f.delivered && r.status / 100 == 2 && r.body.len <= SHEET_BYTES_MAX;
        const uint8_t* v = nullptr;
        const uint64_t vn = http::resp_header(r, "Content-Type", v);
        if (ok && v) ok = typ_hat_css(v, vn);
        // Copied out because the response is freed before the style slot gets the text.
        if (ok) mem::buf_append(body, r.body.ptr, r.body.len);
        http::resp_free(r);
    }
    if (addr.len) {
        lit_z(m.log, ok ? "LINK-STIL + " : "LINK-STIL - ");
        lit(m.log, addr.ptr, addr.len);
        lit_z(m.log, "\n");
    }
    // An empty sheet still answers 1 and so earns "load", but there is nothing to hand over.
    if (ok && body.len && style_slot.sheet) style_slot.sheet(m, addr.ptr, addr.len, body.ptr, body.len);
    mem::buf_free(addr);
    mem::buf_free(body);
    return ok;
}

void link_streifzug(ScriptMachine& m) {
    if (!m.realm || !m.document) return;
    Node* doc = m.document;
    uint64_t fetched = 0;
    Node* n = doc;
    // The bound counts fetches over the whole pass, including those after a restart from the root,
    // so listeners that keep inserting or moving links cannot hold the pass forever.
    while (n && fetched < LINKS_PASS_MAX) {
        if (!is_elem(n, NAME_LINK) || !link_ist_stil(m, static_cast<Elem*>(n))) {
            n = api::dom_next(n, doc);
            continue;
        }
        Elem* e = static_cast<Elem*>(n);
        // Links that the loader took care of, or whose event was already reported, are passed
        // over. This is what lets the walk restart at the root without fetching a link twice.
        if (link_vom_lader(m, e) || lade_schon_gemeldet(m, e)) {
            n = api::dom_next(n, doc);
            continue;
        }
        fetched++;
        m.links_fetched++;
        const uint8_t ok = link_holen(m, e);
        fire_guarded(m, e, ok ? "load" : "error", 0);
        // A listener may have moved the link: go on from it while it is in the document, else
        // from the start (what was reported is skipped).
        Node* up = e;
        while (up && up != doc) up = up->parent;
        n = up == doc ? api::dom_next(e, doc) : doc;
    }
}

}  // namespace script
