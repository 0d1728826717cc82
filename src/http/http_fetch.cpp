// One request and response on the live connection, and the fetch around it: HSTS and
// mixed-content rules, shield and tap, cache, one retry, redirects and the error names.
#include "http/http.h"

#include "http/https.h"

namespace http {

static const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

static int is_https(const Url& u) { return url::ci_equal(u.scheme, u.scheme_len, U("https"), 5); }

// GET and HEAD only read from the server, so these two may be sent a second time after a failure;
// a POST may already have been processed.
static int idempotent_read(const uint8_t* m, uint64_t mn) {
    return ci_eq(m, mn, U("GET"), 3) || ci_eq(m, mn, U("HEAD"), 4);
}

// Any failure once a head was read leaves unknown bytes on the connection: it is not reused.
static uint32_t fail_closed(HttpClient& c, uint32_t e) {
    drop_conn(c);
    return e;
}

// Runs one request from connection to decoded body. The order is fixed: check the inputs, get a
// connection, send, read and parse the head, settle how the body ends, read it, undo its coding,
// then take cookies and HSTS. Each failure after want_conn has succeeded leaves the connection
// dropped, so the next call starts on a fresh one.
uint32_t exchange(HttpClient& c, const Url& u, const uint8_t* method, uint64_t mn, const uint8_t* body, uint64_t bn,
                  const uint8_t* ctype, uint64_t cn, const uint8_t* etag, uint64_t en, const uint8_t* lastmod,
                  uint64_t ln, HttpResp& r) {
    if (scheme_ok(u) != HttpOk) return Scheme;
    // The client sends nothing that could split or smuggle a request, whatever its caller checked.
    if (!request_ok(c, method, mn, ctype, cn, etag, en) || !value_ok(lastmod, ln)) return Header;
    // want_conn does not say whether it handed back a live connection; the change in this counter
    // does. The retries below depend on that answer.
    uint64_t reused0 = c.reused;
    uint64_t t0 = tap_now_us();
    uint32_t e = want_conn(c, u);
    if (e) return e;
    if (counters.on) {
        counters.verb_us += tap_now_us() - t0;
        counters.req_n++;
    }
    bool reused = c.reused != reused0;
    Buf req;
    mem::buf_new(req);
    build_request(c, u, method, mn, body, bn, ctype, cn, etag, en, lastmod, ln, req);
    if (!send_all(c, req.ptr, req.len)) {
        // The condition below runs left to right: a connection that was not reused gets no second
        // try, a failed want_conn leaves its code in e, and a failed second send leaves e at zero,
        // which is then reported as Send.
        drop_conn(c);
        // Nothing of a request that could not be sent was processed: resend on a fresh connection.
        if (!reused || (e = want_conn(c, u)) != HttpOk || !send_all(c, req.ptr, req.len)) {
            drop_conn(c);
            mem::buf_free(req);
            return e ? e : Send;
        }
        // The request now sits on a new connection, so the reread below must not treat a failure
        // as a stale reused one and send it a third time.
        reused = false;
    }
    c.requests++;
    uint64_t t1 = tap_now_us();
    HeadRead h = read_head(c, r);
    // A server may close an idle connection just as a request is sent on it. The request is
    // repeated once if the connection was reused, no head arrived and the method only reads; req
    // is kept until here for that purpose.
    if (h.err && reused && r.head.len == 0 && idempotent_read(method, mn)) {
        drop_conn(c);
        resp_reset(r);
        e = want_conn(c, u);
        if (e) {
            mem::buf_free(req);
            return e;
        }
        if (!send_all(c, req.ptr, req.len)) {
            drop_conn(c);
            mem::buf_free(req);
            return Send;
        }
        c.requests++;
        h = read_head(c, r);
    }
    if (counters.on) counters.wart_us += tap_now_us() - t1;
    mem::buf_free(req);
    if (h.err) {
        drop_conn(c);
        return h.err == Recv ? Recv : h.err == Header ? Header : Closed;
    }
    e = parse_head(r);
    if (e) return fail_closed(c, e);

    const uint8_t* v;
    uint64_t vn = resp_header(r, "Transfer-Encoding", v);
    bool chunked = false;
    if (vn) {
        // Only the last seven bytes are compared, so a list is accepted if chunked comes last:
        // "gzip, chunked" has 13 bytes and the comparison starts at offset 6.
        if (vn < 7 || !ci_eq(v + vn - 7, 7, U("chunked"), 7)) return fail_closed(c, Body);
        chunked = true;
    }
    uint64_t clen = 0;
    bool has_len = false;
    vn = resp_header(r, "Content-Length", v);
    if (vn) {
        // The length is checked even when the body is chunked, so a malformed one fails the
        // response. A valid one then has no effect, because the chunked branch is tested first.
        e = parse_content_length(v, vn, clen);
        if (e) return fail_closed(c, e);
        has_len = true;
    }
    // These answers end with their head whatever their headers say. A HEAD answer may carry
    // Content-Length: 500, and waiting for those 500 bytes would hang or eat the next response.
    bool no_body = r.status < 200 || r.status == 204 || r.status == 304 || ci_eq(method, mn, U("HEAD"), 4);
    // Starts at 1 and is only lowered from here on: by Connection: close, by HTTP/1.0 without
    // keep-alive, by a body that ends at close, or by a client with keepalive off.
    r.reusable = 1;
    vn = resp_header(r, "Connection", v);
    if (vn && ci_eq(v, vn, U("close"), 5)) r.reusable = 0;
    // An HTTP/1.0 connection persists only when the server says keep-alive (RFC 9112 9.3).
    if (r.head.ptr[7] == '0' && !(vn && ci_eq(v, vn, U("keep-alive"), 10))) r.reusable = 0;
    uint64_t t2 = tap_now_us();
    BodyDecode dec;
    // v and vn hold the Content-Encoding from here until undo_encoding below; the steps between
    // must not reuse them.
    vn = resp_header(r, "Content-Encoding", v);
    body_decode_new(dec, v, vn);
    c.sink.on = 0;
    // The sink takes a body only if it is a 2xx answer without a content coding, since sunk bytes
    // are passed on as they arrive and cannot be decoded afterwards. The head callback stands
    // last, so it is asked only when the other conditions hold, and it can still decline.
    if (!no_body && vn == 0 && r.status >= 200 && r.status <= 299 && c.sink.head && c.sink.write &&
        c.sink.head(c.sink.ctx, r)) {
        c.sink.on = 1;
        r.sunk = 1;
    }
    if (no_body) {
        r.wire_len = 0;
    } else if (chunked) {
        e = read_chunked(c, r, &dec);
    } else if (has_len) {
        e = read_exact_body(c, clen, r.body, &dec);
        r.wire_len = clen;
    } else {
        e = read_until_close(c, r.body, &dec);
        r.wire_len = r.body.len;
        // The end of this body is the end of the connection, so there is nothing left to reuse.
        r.reusable = 0;
    }
    // The body readers look at this flag on the shared client. Left on, it would send the body of
    // a later response to this sink.
    c.sink.on = 0;
    if (!e && !c.keepalive) r.reusable = 0;
    if (!e && vn && r.body.len) e = undo_encoding(r, v, vn, &dec);
    // This must follow undo_encoding, which moves the streamed output into r.body and leaves an
    // empty buffer in dec, so the free does not touch the body.
    body_decode_free(dec);
    if (e) return fail_closed(c, e);
    if (counters.on) counters.uebe_us += tap_now_us() - t2;
    split_content_type(r);
    (void)harvest_cookies(c, r, u);
    // Strict-Transport-Security counts only over a secure connection (RFC 6797 8.1).
    if (c.hsts && is_https(u) && c.tls_on) {
        vn = resp_header(r, "Strict-Transport-Security", v);
        if (v) (void)hsts::hsts_set_header(*c.hsts, v, vn, u.host, u.host_len, 1, client_now(c));
    }
    if (r.reusable) {
        // With the buffer used up, both marks go back to the start. Otherwise the unread bytes
        // stay behind rpos for the next read_head.
        if (c.rpos == c.rbuf.len) {
            c.rbuf.len = 0;
            c.rpos = 0;
        }
    } else {
        drop_conn(c);
    }
    return HttpOk;
}

// A response from the cache looks like the stored one: status, body and Content-Type.
static void restore_from_cache(HttpResp& r, const CacheEntry& e) {
    // The head is written as text and run through parse_head, so header lookups work as on a
    // received response. Status 200 with text/html and utf-8 gives "HTTP/1.1 200 OK", then
    // "Content-Type: text/html; charset=utf-8", then the blank line. The lengths are zeroed first
    // because after a 304 r still holds that answer.
    r.head.len = 0;
    r.index.len = 0;
    r.header_count = 0;
    mem::buf_append(r.head, "HTTP/1.1 ", 9);
    mem::buf_push_dec(r.head, e.status);
    mem::buf_append(r.head, " OK\r\n", 5);
    if (e.media_len) {
        mem::buf_append(r.head, "Content-Type: ", 14);
        mem::buf_append(r.head, e.media, e.media_len);
        if (e.charset_len) {
            mem::buf_append(r.head, "; charset=", 10);
            mem::buf_append(r.head, e.charset, e.charset_len);
        }
        mem::buf_append(r.head, "\r\n", 2);
    }
    mem::buf_append(r.head, "\r\n", 2);
    (void)parse_head(r);  // built above, always well-formed
    r.body.len = 0;
    mem::buf_append(r.body, e.body, e.body_len);
    r.status = uint32_t(e.status);
    mem::mem_copy(r.media, e.media, e.media_len);
    r.media_len = e.media_len;
    mem::mem_copy(r.charset, e.charset, e.charset_len);
    r.charset_len = e.charset_len;
    r.from_cache = 1;
    // No body bytes came over the connection for this response.
    r.wire_len = 0;
}

// Walks records of a four-byte header, whose first two bytes are the length with the low byte
// first, and then the address. An 18-byte address takes 22 bytes, so the next record starts at 22.
// http_fetch writes this layout and both sides must change together.
static bool in_list(const Buf& list, const Buf& t) {
    uint64_t p = 0;
    while (p + 4 <= list.len) {
        uint64_t n = uint64_t(list.ptr[p]) | uint64_t(list.ptr[p + 1]) << 8;
        if (n == t.len && mem::mem_eq(list.ptr + p + 4, t.ptr, n)) return true;
        p += 4 + n;
    }
    return false;
}

// Each pass of the loop is one hop: policy, loop check, cache, tap, exchange, then redirect or
// delivery. The loop is left by break, with either delivered set or err filled, so the buffers are
// freed in one place below.
FetchResult http_fetch(HttpClient& c, const uint8_t* method, uint64_t mn, const uint8_t* url_text, uint64_t un,
                       const uint8_t* body, uint64_t bn, const uint8_t* ctype, uint64_t cn, HttpResp& r) {
    resp_reset(r);
    Url cur;
    // This return comes before the buffers are made, so there is nothing to free yet.
    if (!url::url_parse_rel(nullptr, url_text, un, cur)) return {UrlErr, 0};
    Buf meth, hop, list;
    mem::buf_new(meth);
    mem::buf_new(hop);
    mem::buf_new(list);
    mem::buf_append(meth, method, mn);
    uint32_t hops = 0, err = HttpOk;
    uint8_t delivered = 0;
    // Cleared only when fulfil fails, in which case r.hops is left as it is.
    bool set_hops = true;
    for (;;) {
        // HSTS upgrade, mixed content and the shield, before anything is sent on this hop.
        err = policy_url(c, cur, hop);
        if (err) break;
        // hop holds the address as policy_url rewrote it, so the comparison is between addresses
        // really used. With A to B and back to A, the third pass finds A in the list and stops
        // before sending.
        if (in_list(list, hop)) {
            err = RedirectLoop;
            break;
        }
        uint8_t lenb[4] = {uint8_t(hop.len), uint8_t(hop.len >> 8), 0, 0};
        mem::buf_append(list, lenb, 4);
        mem::buf_append(list, hop.ptr, hop.len);
        // Worked out on each hop, since a redirect can have turned a POST into a GET.
        bool is_get = ci_eq(meth.ptr, meth.len, U("GET"), 3);
        int64_t slot = -1;
        uint8_t fresh = 0;
        if (is_get && c.cache_on && c.cache.entries.len)
            slot = httpstate::cache_lookup(c.cache, hop.ptr, hop.len, client_now(c), fresh);
        // A fresh entry ends the fetch here without connection or tap. When moving through history
        // a stale entry is good enough too.
        if (slot >= 0 && (fresh || c.history_nav)) {
            restore_from_cache(r, httpstate::cache_slot(c.cache, uint64_t(slot)));
            delivered = 1;
            break;
        }
        // A stale entry still lends its ETag, so the server can answer 304 instead of sending the
        // body again. The pointer borrows the entry's bytes, so the cache must stay unchanged
        // until the exchange is done.
        const uint8_t* etag = nullptr;
        uint64_t etag_len = 0;
        if (slot >= 0) {
            const CacheEntry& ce = httpstate::cache_slot(c.cache, uint64_t(slot));
            etag = ce.etag;
            etag_len = ce.etag_len;
        }
        resp_reset(r);
        // Counted even without a tap. The number lets the tap match its response call to its
        // request call; answers taken from the cache use none.
        uint64_t seq = ++c.tap_seen;
        uint64_t tap_t = 0;
        if (c.tap) {
            tap_t = tap_now_us();
            TapVerdict v;
            verdict_new(v);
            c.tap_req_hook(c.tap, seq, meth.ptr, meth.len, hop.ptr, hop.len, body, bn, v);
            // Verdict 3 blocks, 2 supplies the response itself and 1 changes the request; with
            // other values it goes out as it is. A block still reports to the response hook, with
            // 0 as the last argument.
            if (v.action == 3) {
                c.tap_resp_hook(c.tap, seq, r, tap_now_us() - tap_t, 0);
                err = Blocked;
                break;
            }
            if (v.action == 2) {
                err = fulfil(r, v);
                if (err) {
                    set_hops = false;
                    break;
                }
                r.hops = hops;
                c.tap_resp_hook(c.tap, seq, r, tap_now_us() - tap_t, 1);
                delivered = 1;
                break;
            }
            if (v.action == 1) {
                // A length of zero means that part is kept.
                if (v.method_len) {
                    meth.len = 0;
                    mem::buf_append(meth, v.method, v.method_len);
                }
                if (v.body_len) {
                    body = v.body;
                    bn = v.body_len;
                }
                if (v.url_len && !url::url_parse_rel(nullptr, v.url, v.url_len, cur)) {
                    err = UrlErr;
                    break;
                }
            }
        }
        // Cleared before the exchange, so the retry test below sees only a timeout of this hop.
        c.timed_out = 0;
        uint32_t e = exchange(c, cur, meth.ptr, meth.len, body, bn, ctype, cn, etag, etag_len, nullptr, 0, r);
        // A connection that failed is tried once more for a safe request, unless the server ran
        // out the time: a second wait would only double it.
        if ((e == Send || e == Recv || e == Closed) && !c.timed_out && !r.sunk && idempotent_read(meth.ptr, meth.len)) {
            // A sunk response is excluded above because its sink was already told of the body and
            // cannot take back what it was given.
            drop_conn(c);
            resp_reset(r);
            e = exchange(c, cur, meth.ptr, meth.len, body, bn, ctype, cn, etag, etag_len, nullptr, 0, r);
        }
        if (c.tap) {
            r.hops = hops;
            c.tap_resp_hook(c.tap, seq, r, tap_now_us() - tap_t, e == HttpOk ? 1 : 0);
        }
        if (e) {
            err = e;
            break;
        }
        // The stored body still holds. Its freshness is renewed first, then r is rebuilt from the
        // entry, so the caller sees the stored status and not 304. Cache-Control has to be read
        // before that, as the rebuild overwrites the head.
        if (r.status == 304 && slot >= 0) {
            const uint8_t* v;
            uint64_t vn = resp_header(r, "Cache-Control", v);
            uint8_t st = 1, rv = 0;
            int64_t fr = v ? cache_control(v, vn, st, rv) : -1;
            httpstate::cache_touch_304(c.cache, uint64_t(slot), fr, client_now(c));
            restore_from_cache(r, httpstate::cache_slot(c.cache, uint64_t(slot)));
            delivered = 1;
            break;
        }
        if (status_is_redirect(r.status)) {
            const uint8_t* loc;
            uint64_t ln = resp_header(r, "Location", loc);
            // A redirect without a Location, or with following turned off, is handed to the caller
            // as an ordinary response with its 3xx status.
            if (ln == 0 || !c.follow) {
                delivered = 1;
                break;
            }
            // Tested before counting: with max_redirects at 5, the fifth redirect arrives with
            // hops at 4 and is followed, the sixth finds 5 and fails.
            if (hops >= c.max_redirects) {
                err = TooManyRedirects;
                break;
            }
            // Parsed into a second Url because cur is the base for a relative Location: "/login"
            // keeps the scheme and host of cur.
            Url next;
            if (!url::url_parse_rel(&cur, loc, ln, next)) {
                err = UrlErr;
                break;
            }
            // A POST becomes a GET without a body, as browsers do; 307 and 308 keep method and
            // body.
            if ((r.status == 301 || r.status == 302 || r.status == 303) && ci_eq(meth.ptr, meth.len, U("POST"), 4)) {
                meth.len = 0;
                mem::buf_append(meth, "GET", 3);
                body = nullptr;
                bn = 0;
            }
            cur = next;
            hops++;
            c.redirects++;
            // The new address goes through policy, loop check, cache and tap like the first one.
            continue;
        }
        if (is_get && c.cache_on && c.cache.entries.len && r.status == 200 && !r.sunk) {
            const uint8_t* v;
            uint64_t vn = resp_header(r, "Cache-Control", v);
            uint8_t st = 1, rv = 0;
            int64_t max_age = v ? cache_control(v, vn, st, rv) : -1;
            // no-cache allows storing but not use without asking, so it beats max-age: "no-cache,
            // max-age=600" stores 0, "max-age=600" stores 600, and no header at all stores -1.
            int64_t fr = rv ? 0 : max_age;
            if (st) {
                const uint8_t *et, *lm;
                uint64_t etn = resp_header(r, "ETag", et), lmn = resp_header(r, "Last-Modified", lm);
                (void)httpstate::cache_store(c.cache, hop.ptr, hop.len, r.status, r.body.ptr, r.body.len, et, etn,
                                             r.media, r.media_len, lm, lmn, fr, client_now(c), r.charset,
                                             r.charset_len);
            }
        }
        delivered = 1;
        break;
    }
    if (set_hops) r.hops = hops;
    if (delivered) {
        // An address longer than the array is cut, and final_url_len gives the cut length.
        uint64_t n = hop.len < sizeof r.final_url ? hop.len : sizeof r.final_url;
        mem::mem_copy(r.final_url, hop.ptr, n);
        r.final_url_len = n;
    }
    mem::buf_free(meth);
    mem::buf_free(hop);
    mem::buf_free(list);
    // HttpOk here means a response was delivered, not that the server was content: a 404 also
    // comes back as HttpOk with delivered at 1.
    return {delivered ? uint32_t(HttpOk) : err, delivered};
}

FetchResult http_get(HttpClient& c, const uint8_t* url_text, uint64_t un, HttpResp& r) {
    return http_fetch(c, U("GET"), 3, url_text, un, nullptr, 0, nullptr, 0, r);
}

FetchResult http_post(HttpClient& c, const uint8_t* url_text, uint64_t un, const uint8_t* body, uint64_t bn,
                      const uint8_t* ctype, uint64_t cn, HttpResp& r) {
    return http_fetch(c, U("POST"), 4, url_text, un, body, bn, ctype, cn, r);
}

// Indexed by err_num, so a new name has to be added in step with the ranges in err_num and err_of.
static const char* const NAMES[] = {"",       "Url",    "Scheme",  "Tls",    "Resolve",  "Connect",
                                    "Send",   "Recv",   "Closed",  "Status", "Header",   "Body",
                                    "Encoding", "TooManyRedirects", "RedirectLoop", "TooLarge", "OutOfMemory",
                                    "Blocked"};

// Codes 2 to 16 map to 1 to 15 and Blocked to 17; the rest become 16, OutOfMemory. Code 2 gives 1,
// which is named Url. Even 0 gives 16, so success must be sorted out before the call.
uint32_t err_num(uint32_t e) {
    if (e == Blocked) return 17;
    if (e >= 2 && e <= 16) return e - 1;
    return 16;
}

// The inverse of err_num: 1 goes back to 2, 15 to 16 and 17 to Blocked. Numbers outside the table
// become OutOfMemory.
uint32_t err_of(uint32_t i) {
    if (i == 17) return Blocked;
    if (i >= 1 && i <= 15) return i + 1;
    return OutOfMemory;
}

void err_name_of(uint32_t e, Buf& out) {
    uint32_t i = err_num(e);
    // err_num gives at most 17, the last index of NAMES; this keeps the read inside the table if
    // that mapping grows.
    if (i >= 18) i = 17;
    const char* s = NAMES[i];
    uint64_t n = 0;
    while (s[n]) n++;
    mem::buf_append(out, s, n);
}

// Writes one line such as "ERR Blocked" and returns 0 whatever the error, so the caller finds the
// reason only in out.
uint32_t fail_into(Buf& out, uint32_t e) {
    mem::buf_append(out, "ERR ", 4);
    err_name_of(e, out);
    mem::buf_push(out, '\n');
    return 0;
}

}  // namespace http
