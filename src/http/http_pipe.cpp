// Pipelined prefetch: up to twelve GET requests for one server in one send, the responses read
// back in order into a caller's strip or the page load's prefetch store.
#include "http/http.h"

#include "http/https.h"

namespace http {

// Shared by the whole program. The entries are records of address length, address, body length and
// body, with both lengths as four bytes. The locked field stops appending and is not a mutex.
PrefetchStore vorrat{};

static const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

void c071_u32_put(Buf& b, uint32_t v) { u32_put(b, v); }
// Lowest byte first: 2C 01 00 00 reads as 300. The caller must have checked that four bytes are
// there.
uint32_t c071_u32_at(const uint8_t* p, uint64_t off) {
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}

// Walks the records from the front, so the first of two equal addresses wins. A record takes 8
// bytes plus both lengths: a 20-byte address with a 100-byte body takes 128. The result 0 means
// not found, cut off or empty, and body is set only on a match.
static uint64_t find_in(const Buf& b, const uint8_t* addr, uint64_t n, const uint8_t*& body) {
    uint64_t p = 0;
    while (b.len - p >= 8 && p <= b.len) {
        uint64_t an = c071_u32_at(b.ptr, p);
        // Both length checks subtract from what is left instead of adding to p, so a huge stored
        // length cannot wrap around and pass. The second relies on the first having held.
        if (an > b.len - p - 8) return 0;
        uint64_t m = c071_u32_at(b.ptr, p + 4 + an);
        if (m > b.len - p - 8 - an) return 0;
        if (an == n && mem::mem_eq(b.ptr + p + 4, addr, n)) {
            body = b.ptr + p + 8 + an;
            return m;
        }
        p += 8 + an + m;
    }
    return 0;
}

uint64_t strip_find(const PrefetchStrip& s, const uint8_t* addr, uint64_t n, const uint8_t*& body) {
    return find_in(s.entries, addr, n, body);
}

void c071_vorrat_add(const uint8_t* addr, uint64_t an, const uint8_t* body, uint64_t bn) {
    // Once a body has been handed out, additions are dropped without a word: growing the buffer
    // could move it and leave that pointer dangling.
    if (vorrat.locked) return;
    c071_u32_put(vorrat.entries, uint32_t(an));
    mem::buf_append(vorrat.entries, addr, an);
    c071_u32_put(vorrat.entries, uint32_t(bn));
    mem::buf_append(vorrat.entries, body, bn);
    vorrat.added++;
}

// A hit returns a pointer into the store itself and locks it, so the bytes stay put until
// vorrat_neue_seite. A miss changes nothing.
uint64_t c071_vorrat_hole(const uint8_t* addr, uint64_t n, const uint8_t*& body) {
    uint64_t m = find_in(vorrat.entries, addr, n, body);
    if (m) {
        vorrat.hits++;
        vorrat.locked = 1;
    }
    return m;
}

// Ends the life of the pointers c071_vorrat_hole gave out, so they must no longer be in use.
// Afterwards the store accepts entries again.
void vorrat_neue_seite() {
    mem::buf_free(vorrat.entries);
    vorrat.locked = 0;
}

// A style sheet's type: text/css with any parameters.
bool typ_ist_css(const uint8_t* v, uint64_t n) {
    // The type is cut at the semicolon and trimmed: "text/css ; charset=utf-8" is cut to nine
    // bytes, then loses its blank and matches.
    uint64_t e = 0;
    while (e < n && v[e] != ';') e++;
    uint64_t s = 0;
    while (s < e && is_ws(v[s])) s++;
    while (e > s && is_ws(v[e - 1])) e--;
    return ci_eq(v + s, e - s, U("text/css"), 8);
}

// Parameters are cut off and blanks trimmed before comparing, so "text/javascript; charset=utf-8"
// counts as a script.
int c071_typ_ist_js(const uint8_t* v, uint64_t n) {
    uint64_t e = 0;
    while (e < n && v[e] != ';') e++;
    uint64_t s = 0;
    while (s < e && is_ws(v[s])) s++;
    while (e > s && is_ws(v[e - 1])) e--;
    static const char* const types[] = {"text/javascript", "application/javascript", "text/ecmascript",
                                        "application/ecmascript"};
    for (const char* t : types) {
        uint64_t l = 0;
        while (t[l]) l++;
        if (ci_eq(v + s, e - s, U(t), l)) return 1;
    }
    return 0;
}

// The request is built in a buffer of its own and then appended, so the requests already in out
// stay as they are.
void pipe_anfrage(HttpClient& c, const Url& u, Buf& out) {
    Buf one;
    mem::buf_new(one);
    build_request(c, u, U("GET"), 3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, one);
    mem::buf_append(out, one.ptr, one.len);
    mem::buf_free(one);
}

// Reads the next response in the order the requests were sent. A failed read_head drops the
// connection here; after the other errors the caller has to drop it, since unread bytes are left
// on it.
uint32_t pipe_eine_antwort(HttpClient& c, HttpResp& r) {
    // Moves what is left of the buffer to the front: with 5000 bytes and rpos at 3200, the last
    // 1800 move to offset 0. The two ranges can overlap, and copying forwards is right because the
    // target lies below the source.
    if (c.rpos > 0) {
        uint64_t keep = c.rbuf.len - c.rpos;
        if (keep) mem::mem_copy_forward(c.rbuf.ptr, c.rbuf.ptr + c.rpos, keep);
        c.rbuf.len = keep;
        c.rpos = 0;
    }
    uint64_t t0 = tap_now_us();
    HeadRead h = read_head(c, r);
    if (counters.on) counters.wart_us += tap_now_us() - t0;
    if (h.err) {
        drop_conn(c);
        return h.err == Recv ? Recv : h.err == Header ? Header : Closed;
    }
    uint32_t e = parse_head(r);
    if (e) return e;
    const uint8_t* v;
    uint64_t vn = resp_header(r, "Transfer-Encoding", v);
    bool chunked = false;
    if (vn) {
        // The whole value must be chunked here; a list of codings is refused.
        if (!ci_eq(v, vn, U("chunked"), 7)) return Header;
        chunked = true;
    }
    uint64_t clen = 0;
    bool has_len = false;
    vn = resp_header(r, "Content-Length", v);
    if (vn) {
        if (parse_content_length(v, vn, clen)) return Header;
        has_len = true;
    }
    // HEAD needs no case of its own, because pipe_anfrage builds only GET requests.
    bool no_body = r.status < 200 || r.status == 204 || r.status == 304;
    r.reusable = 1;
    vn = resp_header(r, "Connection", v);
    if (vn && ci_eq(v, vn, U("close"), 5)) r.reusable = 0;
    uint64_t t1 = tap_now_us();
    if (no_body) {
        r.wire_len = 0;
    } else if (chunked) {
        // No decoder is passed along, so a coded body is gathered whole and decoded in one go
        // below.
        e = read_chunked(c, r);
        if (e) return e;
    } else if (has_len) {
        e = read_exact_body(c, clen, r.body);
        if (e) return e;
        r.wire_len = clen;
    } else {
        // A body that ends only at close would swallow the answers behind it, so it is refused.
        r.reusable = 0;
        return Body;
    }
    vn = resp_header(r, "Content-Encoding", v);
    if (vn && r.body.len) {
        e = undo_encoding(r, v, vn);
        if (e) return e;
    }
    if (counters.on) counters.uebe_us += tap_now_us() - t1;
    split_content_type(r);
    return HttpOk;
}

// The address a request of this client may go to: HSTS upgrade, mixed content and the shield,
// the same rules the fetch applies. Answers 0 or the fetch's error.
uint32_t policy_url(HttpClient& c, Url& u, Buf& text) {
    // to_https stands last in the condition, so u is rewritten only when HSTS applies to its host.
    // Only a failed rewrite leads to the error.
    if (c.hsts && url::ci_equal(u.scheme, u.scheme_len, U("http"), 4) &&
        hsts::hsts_applies(*c.hsts, u.host, u.host_len, client_now(c)) && !https::to_https(u))
        return UrlErr;
    if (c.initiator_len && c.initiator_https) {
        uint32_t verdict = https::mixed_verdict(1, u, c.kind);
        // An upgrade rewrites u in place; if that fails the request is blocked like a forbidden
        // one.
        if (verdict == https::BLOCK || (verdict == https::UPGRADE && !https::mixed_upgrade_url(u, u))) {
            c.mixed_blocked++;
            return Blocked;
        }
    }
    // Written after both rewrites, so the shield judges the address that will be used. http_fetch
    // takes the same text as its cache key and for its loop check.
    text.len = 0;
    url::url_write(u, text);
    if (client_fragt_schild(c, text.ptr, text.len) == 1) return Blocked;
    return HttpOk;
}

// The list holds records of a four-byte length and an address. The result is how many addresses
// from the front were answered, including those whose body was not kept, so the caller knows where
// to go on.
uint64_t schwung_into(HttpClient& c, const uint8_t* list, uint64_t len, uint8_t js_only, PrefetchStrip* strip) {
    // With a tap installed every request must pass it one by one: leave them to the fetch.
    if (len == 0 || c.tap) return 0;
    Url first, u;
    Buf text, req;
    mem::buf_new(text);
    mem::buf_new(req);
    uint64_t p = 0, count = 0;
    // ends[i] is the offset just behind record i in the list, from which the reading loop finds
    // the address again.
    uint64_t ends[PIPE_MAX];
    while (count < PIPE_MAX && len - p >= 4) {
        uint64_t n = c071_u32_at(list, p);
        if (n > len - p - 4) break;
        Url& t = count == 0 ? first : u;
        // policy_url comes last because it rewrites the address, and the server comparison below
        // has to see the upgraded form. An address that fails ends the batch, but those before it
        // are still sent.
        if (!url::url_parse_rel(nullptr, list + p + 4, n, t) || scheme_ok(t) != HttpOk || policy_url(c, t, text))
            break;
        if (count == 0) {
            // The connection is opened once, for the first accepted address; the others must match
            // its scheme, host and port.
            if (want_conn(c, first) != HttpOk) break;
        } else {
            uint8_t a = url::ci_equal(first.scheme, first.scheme_len, U("https"), 5);
            uint8_t b = url::ci_equal(u.scheme, u.scheme_len, U("https"), 5);
            if (u.port != first.port || a != b || !ci_eq(u.host, u.host_len, first.host, first.host_len)) break;
        }
        pipe_anfrage(c, t, req);
        p += 4 + n;
        ends[count++] = p;
    }
    mem::buf_free(text);
    if (count == 0) {
        mem::buf_free(req);
        return 0;
    }
    if (counters.on) counters.req_n += count;
    int sent = send_all(c, req.ptr, req.len);
    mem::buf_free(req);
    if (!sent) {
        // Nothing is resent here: the result 0 leaves all the addresses to the caller.
        drop_conn(c);
        return 0;
    }
    c.requests += count;
    uint64_t start = 0;
    for (uint64_t i = 0; i < count; i++) {
        HttpResp r;
        resp_new(r);
        uint32_t e = pipe_eine_antwort(c, r);
        if (e) {
            resp_free(r);
            drop_conn(c);
            // The answers before this one are already stored and count. Those after it are lost
            // with the connection.
            return i;
        }
        const uint8_t* v;
        uint64_t vn = resp_header(r, "Content-Type", v);
        bool ok = r.status >= 200 && r.status <= 299 &&
                  (js_only == 0 || (js_only == 1 ? v && c071_typ_ist_js(v, vn) : !v || typ_ist_css(v, vn)));
        // An empty body is not stored, as a lookup could not tell it from a missing one.
        if (ok && r.body.len) {
            // The key is the address as listed, before any upgrade, so lookups must use that text.
            // With addresses of 20 and 30 bytes, ends is 24 and 58; the second starts at 24 + 4
            // and is 58 - 24 - 4 = 30 long.
            const uint8_t* addr = list + start + 4;
            uint64_t an = ends[i] - start - 4;
            if (strip) {
                c071_u32_put(strip->entries, uint32_t(an));
                mem::buf_append(strip->entries, addr, an);
                c071_u32_put(strip->entries, uint32_t(r.body.len));
                mem::buf_append(strip->entries, r.body.ptr, r.body.len);
            } else {
                c071_vorrat_add(addr, an, r.body.ptr, r.body.len);
            }
        }
        uint8_t reuse = r.reusable;
        resp_free(r);
        start = ends[i];
        // The server closes after this answer, so the remaining requests will get none.
        if (!reuse) {
            drop_conn(c);
            return i + 1;
        }
    }
    return count;
}

}  // namespace http
