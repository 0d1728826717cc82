// Network tasks: fetch() queues them, the script host's tick pumps them through the page's HTTP
// client. Redirects are followed here one hop at a time (the client is told not to follow), so
// that origin, credentials and CORS are decided again for every hop: a same-origin request that
// wandered to another site is tainted (its Origin becomes "null"), a cross-origin answer is
// CORS-checked or opaque, the user's cookies go to another origin only with credentials
// "include", and 303 (and POST on 301 and 302) become a GET without body.
#include "bindings/net/net.h"
#include "http/cors.h"
#include "http/http.h"
#include "js/gen/gen.h"
#include "net/url.h"

namespace netjs {

namespace {

// A redirect met at hop 20 fails, since 20 + 1 exceeds the limit, so a chain may follow twenty
// redirects and make twenty-one main requests. Preflights are not counted against it.
constexpr uint64_t HOPS_MAX = 20;
// One pump step runs tasks for at most this long (at least one task), so the window is never
// held up by a long queue: the rest run in the following steps.
constexpr uint64_t PUMP_SLICE_US = 8000;

// Zero is reserved for "no failure": callers test the code against 0, and fail_value turns each
// nonzero code into the error that rejects the promise.
constexpr uint64_t F_CONNECTION = 1, F_ORIGIN = 2, F_ABORTED = 3, F_URL = 4, F_REDIRECT = 5;

uint64_t now_us() { return http::tap_now_us(); }

// Gives null when the entry is not a task, so callers test the result before reading its flags.
NetObj* task_at(const Netz& n, uint64_t i) {
    const uint64_t v = gc::vec_get(n.tasks, i);
    return as_net(v, KIND_TASK);
}

const uint8_t* u8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// Other 3xx answers, such as 300 or 304, count as final answers and go to the page like a 200.
bool is_redirect(uint64_t s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// The header value of an answer (the last of that name).
uint64_t header(const HttpResp& r, const char* name, const uint8_t*& v) {
    v = nullptr;
    const uint64_t n = http::resp_header(r, name, v);
    // A missing header yields an empty text instead of a null pointer, so callers can hand v and
    // the length straight to the comparisons.
    if (n == 0) v = u8("");
    return n;
}

// The CORS check of an answer (a redirect on the way or the final one).
bool cors_ok(const HttpResp& r, const Buf& origin, bool credentialed) {
    const uint8_t* ao;
    const uint64_t aon = header(r, "Access-Control-Allow-Origin", ao);
    const uint8_t* ac;
    const uint64_t acn = header(r, "Access-Control-Allow-Credentials", ac);
    if (aon == 0) return false;
    if (cors::eq_cs(ao, aon, u8("*"), 1)) {
        // The wildcard is enough only for a request without credentials; with them the server has
        // to name the origin itself.
        if (credentialed) return false;
    } else if (!cors::eq_ci(ao, aon, origin.ptr, origin.len)) {
        return false;
    }
    // Reached once the origin is accepted. Without credentials the
    // Access-Control-Allow-Credentials header plays no part.
    return !credentialed || cors::eq_ci(ac, acn, u8("true"), 4);
}

// The request-body header lines (their body is gone after a 303) left out of a block.
void drop_body_headers(Buf& block) {
    static constexpr const char* NAMES[4] = {"content-type", "content-encoding", "content-language", "content-location"};
    // Kept lines are moved down over dropped ones in the same buffer; w is the write end and never
    // passes i. With "Accept: a", "Content-Type: b" and "X: 1", each ended by a newline, the third
    // line moves from offset 26 to 10 and the length becomes 15.
    uint64_t w = 0;
    for (uint64_t i = 0; i < block.len;) {
        uint64_t e = i;
        while (e < block.len && block.ptr[e] != '\n') e++;
        // The newline belongs to its line and moves with it; a last line without one ends at the
        // block's end.
        const uint64_t end = e < block.len ? e + 1 : e;
        uint64_t c = i;
        while (c < e && block.ptr[c] != ':') c++;
        bool drop = false;
        for (const char* nm : NAMES) {
            uint64_t k = 0;
            while (nm[k] != 0) k++;
            if (bytes_eq_ci(block.ptr + i, c - i, nm, k)) drop = true;
        }
        if (!drop) {
            // Source and target may overlap when a short line was dropped before a long one, hence
            // memmove and not memcpy.
            __builtin_memmove(block.ptr + w, block.ptr + i, end - i);
            w += end - i;
        }
        i = end;
    }
    block.len = w;
}

// The client is shared by all requests, so what one request set must not reach the next. Called
// right after each fetch, before its result is judged, and once more when run_request ends.
void restore(HttpClient& c) {
    http::client_clear_headers(c);
    http::client_set_cookies(c, 1);
    http::client_set_follow(c, 1);
}

// Working state of one request across all its hops. run_request initialises every member before
// perform starts, because run_free releases the buffers and answers whichever way perform ends.
struct Run {
    Url cur;
    Url next;
    // Only the first mn bytes count; the method is compared and sent by length, and a redirect may
    // rewrite it to GET.
    uint8_t method[32];
    uint64_t mn;
    Buf base;    // the request's own header block
    Buf names;   // its non-safelisted header names
    Buf origin;  // the page's origin text, or "null" once tainted
    Buf pre;
    Buf text;
    HttpResp pre_r;
    HttpResp main_r;
};

// Frees what the members own but not the Run itself, which run_request gives back afterwards.
void run_free(Run& r) {
    mem::buf_free(r.base);
    mem::buf_free(r.names);
    mem::buf_free(r.origin);
    mem::buf_free(r.pre);
    mem::buf_free(r.text);
    http::resp_free(r.pre_r);
    http::resp_free(r.main_r);
}

// The preflight of one hop: 0 when it lets the request through, else the failure code.
uint64_t preflight(Netz& n, Run& r, bool credentialed) {
    HttpClient& c = *n.client;
    // The caller must have filled n.req_url with this hop's address and r.origin with the origin
    // to send; both are read here as they stand.
    r.pre.len = 0;
    add_header_lit(r.pre, u8("Origin"), 6, r.origin.ptr, r.origin.len);
    add_header_lit(r.pre, u8("Access-Control-Request-Method"), 29, r.method, r.mn);
    if (r.names.len > 0) add_header_lit(r.pre, u8("Access-Control-Request-Headers"), 30, r.names.ptr, r.names.len);
    http::client_set_headers(c, r.pre.ptr, r.pre.len);
    // A preflight carries no cookies, even when the request it asks for will.
    http::client_set_cookies(c, 0);
    // A redirect answer to the preflight is not followed; its own headers are what the checks
    // below judge.
    http::client_set_follow(c, 0);
    n.requests++;
    http::resp_reset(r.pre_r);
    const FetchResult f = http::http_fetch(c, u8("OPTIONS"), 7, n.req_url.ptr, n.req_url.len, nullptr, 0, nullptr, 0, r.pre_r);
    restore(c);
    if (f.err != 0 || !f.delivered) return F_CONNECTION;
    if (!cors_ok(r.pre_r, r.origin, credentialed)) return F_ORIGIN;
    const uint8_t* am;
    const uint64_t amn = header(r.pre_r, "Access-Control-Allow-Methods", am);
    const uint8_t* ah;
    const uint64_t ahn = header(r.pre_r, "Access-Control-Allow-Headers", ah);
    // A simple method passes without being listed; any other must appear in the server's list.
    if (!cors::is_simple_method(r.method, r.mn) && !cors::in_list(am, amn, r.method, r.mn, credentialed ? 0 : 1))
        return F_ORIGIN;
    // Walks the comma-separated names and refuses at the first one not allowed. For "x-a,x-b" it
    // checks bytes 0 to 3, then 4 to 7; empty items are skipped.
    for (uint64_t i = 0; i < r.names.len;) {
        uint64_t e = i;
        while (e < r.names.len && r.names.ptr[e] != ',') e++;
        if (e > i && !cors::in_list(ah, ahn, r.names.ptr + i, e - i, credentialed ? 0 : 1)) return F_ORIGIN;
        i = e + 1;
    }
    return 0;
}

// Produces the address twice: as UTF-8 in n.req_url, which the preflight and the main request of
// the hop both send to, and as the returned script string, which becomes the response's URL.
Result<uint64_t> url_string(Netz& n, Realm* realm, const Url& u) {
    Buf b;
    mem::buf_init(b);
    url::url_write(u, b);
    mem::buf_clear(n.req_url);
    mem::buf_append(n.req_url, b.ptr, b.len);
    mem::buf_free(b);
    return utf8_js(realm, n.req_url.ptr, n.req_url.len, n.scratch_cp);
}

// Performs one request with its redirects: a Response, or null with the failure code written.
Result<uint64_t> perform(Netz& n, Realm* realm, NetObj* req, Run& r, uint64_t* code) {
    // There are three outcomes: a status other than OK for an engine failure, OK with null and a
    // code for a failed request, and OK with an object for a response.
    const uint64_t null_v = val::realm_null(realm);
    HttpClient& c = *n.client;
    // Three two-bit fields share num1. Mode 1 refuses other origins and 2 accepts opaque answers;
    // cred 2 sends cookies everywhere and 0 only while the response is basic; redirect 1 fails and
    // 2 hands the redirect back. For example 24 gives mode 0, cred 2, redirect 1.
    const uint64_t mode = req->num1 & 3, cred = (req->num1 >> 2) & 3, redirect = (req->num1 >> 4) & 3;
    const bool credentialed = cred == 2;
    mem::buf_clear(n.scratch);
    js_utf8(req->ref1, n.scratch);
    if (!url::url_parse_rel(&n.doc_url, n.scratch.ptr, n.scratch.len, r.cur)) {
        url_fail_trace(n.scratch.ptr, n.scratch.len);
        *code = F_URL;
        return {STATUS_OK, null_v};
    }
    // Refused before headers and body are built; the check inside the loop covers later hops that
    // leave the origin.
    if (mode == 1 && !cors::same_origin(n.doc_url, r.cur)) {
        *code = F_ORIGIN;
        return {STATUS_OK, null_v};
    }
    method_norm(req->ref2, r.method, &r.mn);
    uint8_t all_simple = 1;
    if (const uint32_t st = build_headers(n, realm, req, r.base, r.names, &all_simple)) return {st, 0};
    origin_of(n.doc_url, r.origin);
    mem::buf_clear(n.req_body);
    // A string body is sent as UTF-8, otherwise the byte list is copied one element per byte. With
    // neither, the buffer stays empty from the clear above, so no body of an earlier request
    // remains.
    if (val::is_string(req->ref3)) {
        js_utf8(req->ref3, n.req_body);
    } else if (const gc::GcVec* bytes = reinterpret_cast<const gc::GcVec*>(req->ref6)) {
        const uint64_t len = gc::vec_len(bytes);
        mem::buf_reserve(n.req_body, len);
        for (uint64_t i = 0; i < len; i++) mem::buf_push(n.req_body, uint8_t(gc::vec_get(bytes, i)));
    }
    // Response tainting: 0 basic, 1 cors, 2 opaque; once left, basic never comes back.
    uint64_t tainting = 0;
    bool tainted = false;
    // The loop has no end condition: each pass either returns or reaches the continue of a
    // followed redirect.
    for (uint64_t hop = 0;; hop++) {
        const bool same = cors::same_origin(n.doc_url, r.cur) != 0;
        // Tainting is decided for every hop: a hop away from the page's origin leaves "basic"
        // for good.
        if (!(same && tainting == 0)) {
            if (mode == 1) {
                *code = F_ORIGIN;
                return {STATUS_OK, null_v};
            }
            if (mode == 2) {
                if (redirect != 0 && hop == 0 && !same) {
                    // an opaque answer never shows where it would have led
                    *code = F_CONNECTION;
                    return {STATUS_OK, null_v};
                }
                tainting = 2;
            } else if (tainting == 0) {
                tainting = 1;
            }
        }
        Result<uint64_t> url_s = url_string(n, realm, r.cur);
        if (!url_s.ok()) return url_s;
        // With cred 0 a chain from the page's origin to another site and back sends cookies on the
        // first hop only, because tainting stays set after the return.
        const bool cookies = cred == 2 || (cred == 0 && tainting == 0);
        // From here on the CORS checks also compare the answer with "null", since they read the
        // same buffer as the Origin header.
        if (tainted) {
            r.origin.len = 0;
            mem::buf_append(r.origin, "null", 4);
        }
        // Rebuilt from the base block on every hop, so the Origin line of an earlier hop is not
        // carried along.
        mem::buf_clear(n.req_hdr);
        mem::buf_append(n.req_hdr, r.base.ptr, r.base.len);
        if (tainting != 0 || !cors::is_simple_method(r.method, r.mn))
            add_header_lit(n.req_hdr, u8("Origin"), 6, r.origin.ptr, r.origin.len);
        // Only CORS requests are preflighted, and again on each hop, since permission from one
        // server says nothing about the next.
        if (tainting == 1 && (!cors::is_simple_method(r.method, r.mn) || !all_simple)) {
            *code = preflight(n, r, credentialed);
            if (*code != 0) return {STATUS_OK, null_v};
        }
        // Has to come after the preflight, whose restore clears the client's headers and resets
        // its cookie and follow settings.
        http::client_set_headers(c, n.req_hdr.ptr, n.req_hdr.len);
        http::client_set_cookies(c, cookies ? 1 : 0);
        http::client_set_follow(c, 0);
        n.requests++;
        http::resp_reset(r.main_r);
        const FetchResult f = http::http_fetch(c, r.method, r.mn, n.req_url.ptr, n.req_url.len, n.req_body.ptr,
                                               n.req_body.len, nullptr, 0, r.main_r);
        restore(c);
        if (f.err != 0 || !f.delivered) {
            *code = F_CONNECTION;
            return {STATUS_OK, null_v};
        }
        const uint64_t s = http::resp_status(r.main_r);
        const uint8_t* loc;
        const uint64_t ln = header(r.main_r, "Location", loc);
        // A redirect status without a Location falls through and is delivered as the final answer.
        if (is_redirect(s) && ln > 0) {
            if (redirect == 1) {
                *code = F_REDIRECT;
                return {STATUS_OK, null_v};
            }
            // The redirect answer itself becomes the response, with this hop's address; Location
            // is neither parsed nor followed.
            if (redirect == 2) {
                Result<NetObj*> o = resp_obj(n, realm, r.main_r, RESP_OPAQUE_REDIRECT, url_s.value, 0);
                if (!o.ok()) return {o.status, 0};
                return {STATUS_OK, val::as_value(o.value)};
            }
            if (tainting == 1 && !cors_ok(r.main_r, r.origin, credentialed)) {
                *code = F_ORIGIN;
                return {STATUS_OK, null_v};
            }
            // A relative Location is resolved against the current hop, not the page. Targets with
            // a scheme other than http or https fail here.
            if (hop + 1 > HOPS_MAX || !url::url_parse_rel(&r.cur, loc, ln, r.next) ||
                !(bytes_eq_ci(r.next.scheme, r.next.scheme_len, "http", 4) ||
                  bytes_eq_ci(r.next.scheme, r.next.scheme_len, "https", 5))) {
                *code = F_CONNECTION;
                return {STATUS_OK, null_v};
            }
            // Must be decided before r.cur is overwritten. For a page on A, going from A to B does
            // not taint, but from B on to C, or from B back to A, does.
            if (!cors::same_origin(r.cur, r.next) && !cors::same_origin(n.doc_url, r.cur)) tainted = true;
            const bool post = r.mn == 4 && __builtin_memcmp(r.method, "POST", 4) == 0;
            const bool get_or_head = (r.mn == 3 && __builtin_memcmp(r.method, "GET", 3) == 0) ||
                                     (r.mn == 4 && __builtin_memcmp(r.method, "HEAD", 4) == 0);
            // A DELETE answered with 301 stays a DELETE and keeps its body, a HEAD answered with
            // 303 stays a HEAD, and 307 and 308 change nothing.
            if (((s == 301 || s == 302) && post) || (s == 303 && !get_or_head)) {
                __builtin_memcpy(r.method, "GET", 3);
                r.mn = 3;
                // The body otherwise stays in n.req_body and is sent again on the next hop. Its
                // describing headers have to go with it.
                mem::buf_clear(n.req_body);
                drop_body_headers(r.base);
            }
            r.cur = r.next;
            continue;
        }
        uint64_t type = tainting == 0 ? RESP_BASIC : tainting == 2 ? RESP_OPAQUE : RESP_CORS;
        if (type == RESP_CORS && !cors_ok(r.main_r, r.origin, credentialed)) {
            *code = F_ORIGIN;
            return {STATUS_OK, null_v};
        }
        // The last argument tells whether at least one redirect was followed; the URL is that of
        // the last hop.
        Result<NetObj*> o = resp_obj(n, realm, r.main_r, type, url_s.value, hop > 0 ? 1 : 0);
        if (!o.ok()) return {o.status, 0};
        return {STATUS_OK, val::as_value(o.value)};
    }
}

}  // namespace

uint64_t netz_pending(const Netz& n) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < gc::vec_len(n.tasks); i++) {
        const NetObj* t = task_at(n, i);
        // Counts the tasks not yet started; a task loses its place here as soon as the pump sets
        // flag0, even while it is still running.
        if (t && t->flag0 == 0) k++;
    }
    return k;
}

uint32_t task_add(Netz& n, Realm* realm, uint64_t promise, NetObj* request, uint64_t xhr) {
    if (!n.tasks) return STATUS_NO_MEMORY;
    Result<NetObj*> t = net_obj(n, realm, P_REQUEST, KIND_TASK);
    if (!t.ok() || !t.value) return STATUS_NO_MEMORY;
    net_set(t.value, &t.value->ref0, promise);
    net_set(t.value, &t.value->ref1, val::as_value(request));
    if (xhr) net_set(t.value, &t.value->ref2, xhr);
    // The task enters the list only once its promise and request are set, so a pump never meets a
    // half-filled one.
    return gc::vec_push(n.tasks, val::as_value(t.value));
}

uint64_t task_signal(const NetObj* task) {
    // A signal set on the task itself wins over the request's; of the request's signals only the
    // first is used, and 0 means there is none.
    if (val::is_object(task->ref3)) return task->ref3;
    const NetObj* req = as_net(task->ref1, KIND_REQUEST);
    const gc::GcVec* sigs = req ? reinterpret_cast<const gc::GcVec*>(req->ref4) : nullptr;
    return gc::vec_len(sigs) > 0 ? gc::vec_get(sigs, 0) : 0;
}

Result<uint64_t> fail_value(Realm* realm, uint64_t code) {
    static constexpr char M1[] = "Failed to fetch: die Verbindung kam nicht zustande";
    static constexpr char M2[] = "Failed to fetch: die Herkunftsregeln verbieten diese Antwort";
    static constexpr char M3[] = "Die Anfrage wurde abgebrochen";
    static constexpr char M4[] = "Failed to fetch: die Adresse ist unbrauchbar";
    static constexpr char M5[] = "Failed to fetch: eine Umlenkung, obwohl redirect: 'error'";
    switch (code) {
        case F_ORIGIN: return error_of(realm, 0, M2, sizeof M2 - 1);
        case F_ABORTED: return named_error(realm, 0, M3, sizeof M3 - 1, "AbortError", 10);
        case F_URL: return error_of(realm, 0, M4, sizeof M4 - 1);
        case F_REDIRECT: return error_of(realm, 0, M5, sizeof M5 - 1);
        // Takes F_CONNECTION and every code without a case of its own, so a rejection has an error
        // value in any case.
        default: return error_of(realm, 0, M1, sizeof M1 - 1);
    }
}

Result<uint64_t> run_request(Netz& n, Realm* realm, NetObj* request, uint64_t* code) {
    *code = 0;
    if (!n.client) {
        *code = F_CONNECTION;
        return {STATUS_OK, val::realm_null(realm)};
    }
    Run* r = static_cast<Run*>(mem::heap_alloc(sizeof(Run)));
    if (!r) return {STATUS_NO_MEMORY, 0};
    // All members are set up before perform is called, as it can return before using some of them
    // and run_free touches them all.
    url::url_new(r->cur);
    url::url_new(r->next);
    mem::buf_init(r->base);
    mem::buf_init(r->names);
    mem::buf_init(r->origin);
    mem::buf_init(r->pre);
    mem::buf_init(r->text);
    http::resp_new(r->pre_r);
    http::resp_new(r->main_r);
    Result<uint64_t> out = perform(n, realm, request, *r, code);
    restore(*n.client);
    run_free(*r);
    mem::heap_free(r, sizeof(Run));
    // A null result without a code would leave settle_task without a reason; it is reported as a
    // connection failure.
    if (out.ok() && !val::is_object(out.value) && *code == 0) *code = F_CONNECTION;
    return out;
}

uint32_t settle_task(Netz& n, Realm* realm, NetObj* task, uint64_t response, uint64_t code) {
    (void)n;
    val::JsPromise* p = val::as_promise(task->ref0);
    // A task without a promise has nothing to settle and counts as done.
    if (!p) return STATUS_OK;
    // Fulfilment needs both a response object and code 0; everything else rejects.
    if (val::is_object(response) && code == 0) return gen::settle_promise(realm, p, response, val::PROMISE_FULFILLED);
    Result<uint64_t> e = fail_value(realm, code);
    if (!e.ok()) return e.status;
    return gen::settle_promise(realm, p, e.value, val::PROMISE_REJECTED);
}

uint32_t run_task(Netz& n, Realm* realm, NetObj* task) {
    uint64_t code = 0;
    uint64_t response = val::realm_null(realm);
    NetObj* req = as_net(task->ref1, KIND_REQUEST);
    // Checked before any network work, so a task aborted while still queued sends no request.
    if (signal_aborted(task_signal(task))) {
        code = F_ABORTED;
    } else {
        uint8_t handled = 0;
        Result<uint64_t> d = dataurl_resp(n, realm, req, &code, &handled);
        if (!d.ok()) return d.status;
        // An answer made by dataurl_resp bypasses the HTTP client; any failure code it wrote
        // travels on to settle_task.
        if (handled) {
            response = d.value;
        } else if (!req) {
            code = F_CONNECTION;
        } else {
            Result<uint64_t> r = run_request(n, realm, req, &code);
            if (!r.ok()) {
                // Out of memory on the way: the promise is still rejected rather than left pending.
                (void)settle_task(n, realm, task, 0, F_CONNECTION);
                return r.status;
            }
            response = r.value;
        }
    }
    return settle_task(n, realm, task, response, code);
}

Result<uint64_t> netz_pump(Netz& n, Realm* realm) {
    if (!n.tasks || n.bote) return {STATUS_OK, 0};
    // The count is taken once: tasks queued by script during this pump wait for the next one.
    const uint64_t count = gc::vec_len(n.tasks);
    const uint64_t start = now_us();
    uint64_t ran = 0;
    uint32_t st = STATUS_OK;
    for (uint64_t i = 0; i < count && st == STATUS_OK; i++) {
        NetObj* t = task_at(n, i);
        if (!t || t->flag0 != 0 || t->flag1 != 0) continue;
        // The slice is checked only between tasks, so a running one is not cut short. If the first
        // takes 30 ms, the second waits for the next step.
        if (ran > 0 && now_us() - start >= PUMP_SLICE_US) break;
        // Set before the run, so the task is not picked again and leaves the list below even if it
        // fails.
        t->flag0 = 1;
        ran++;
        st = run_task(n, realm, t);
        // The reactions to the settled promise run before the next task starts.
        if (st == STATUS_OK) st = gen::run_jobs(realm);
        realm->ctx->state = interp::ST_NORMAL;
    }
    // The tasks that ran leave the list; the others keep their order.
    uint64_t w = 0;
    // The length is read anew because running tasks may have queued others, which must be kept. If
    // A and C of A, B, C, D ran, B and D move to places 0 and 1 and the list is cut to 2.
    const uint64_t len = gc::vec_len(n.tasks);
    for (uint64_t i = 0; i < len; i++) {
        NetObj* t = task_at(n, i);
        if (t && t->flag0 != 0) continue;
        gc::vec_set(n.tasks, w++, gc::vec_get(n.tasks, i));
    }
    gc::vec_truncate(n.tasks, w);
    // A failure is returned only after the list is tidied, together with the number of tasks
    // started.
    return {st, ran};
}

}  // namespace netjs
