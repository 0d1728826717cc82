// The hand-off of the page's requests to an embedding application: while the switch is on, the
// pump leaves tasks waiting; the application takes one request at a time (method, URL, header
// block, body, cookie and redirect flags), performs it by its own means and answers with a
// success flag, a status, a raw header block and the body. The origin rules, the redirect modes,
// the abort check and the Response stay here.
#include "bindings/net/net.h"
#include "http/cors.h"
#include "js/gen/gen.h"
#include "net/url.h"

namespace netjs {

namespace {

// Codes for fail_value; 0 is kept for success. F_CONNECTION equals the 1 that dataurl_resp reports
// for a malformed data URL, so the two must stay equal.
constexpr uint64_t F_CONNECTION = 1, F_ORIGIN = 2, F_ABORTED = 3, F_URL = 4, F_REDIRECT = 5;

const uint8_t* u8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

NetObj* task_at(const Netz& n, uint64_t i) { return as_net(gc::vec_get(n.tasks, i), KIND_TASK); }

// Keeps the order of the remaining tasks. Afterwards index i names the following entry, which is
// why loops that remove do not advance. i must be a valid index: beyond the end nothing shifts,
// yet the last entry would still be dropped.
void remove_at(Netz& n, uint64_t i) {
    const uint64_t len = gc::vec_len(n.tasks);
    for (uint64_t k = i; k + 1 < len; k++) gc::vec_set(n.tasks, k, gc::vec_get(n.tasks, k + 1));
    if (len > 0) gc::vec_truncate(n.tasks, len - 1);
}

// Fulfils only with code 0 and a real response object. Code 0 without an object is turned into a
// connection failure, so the promise never resolves with an empty value.
uint32_t settle(Realm* realm, NetObj* task, uint64_t response, uint64_t code) {
    val::JsPromise* p = val::as_promise(task->ref0);
    if (!p) return STATUS_OK;
    if (code == 0 && val::is_object(response)) return gen::settle_promise(realm, p, response, val::PROMISE_FULFILLED);
    Result<uint64_t> e = fail_value(realm, code == 0 ? F_CONNECTION : code);
    if (!e.ok()) return e.status;
    return gen::settle_promise(realm, p, e.value, val::PROMISE_REJECTED);
}

}  // namespace

void netz_set_bote(Netz& n, uint8_t on) { n.bote = on; }
uint8_t netz_bote_offen(const Netz& n) { return n.bote_offen; }
const uint8_t* netz_bote_method(const Netz& n) { return n.bote_method; }
uint64_t netz_bote_method_n(const Netz& n) { return n.bote_method_n; }
// The URL, header and body accessors return the shared request buffers themselves. The next
// prepared request overwrites them, so the application has to use or copy them before asking for
// another.
const Buf& netz_bote_url(const Netz& n) { return n.req_url; }
const Buf& netz_bote_hdr(const Netz& n) { return n.req_hdr; }
const Buf& netz_bote_body(const Netz& n) { return n.req_body; }
uint8_t netz_bote_cookies(const Netz& n) { return n.bote_cookies; }
// Only redirect mode 0 lets the application follow by itself. In modes 1 and 2 it has to hand the
// 3xx answer back, because netz_bote_antwort decides what becomes of it.
uint8_t netz_bote_follow(const Netz& n) { return n.bote_redirect == 0 ? 1 : 0; }

bool ci_eq_roh(const uint8_t* a, const uint8_t* b, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (low8(a[i]) != low8(b[i])) return false;
    return true;
}

// Returns the length of the first matching header's value, without leading blanks and the trailing
// CR. A missing header and an empty one both give 0, and *value is written only on a match, so
// callers set it beforehand.
uint64_t roh_header(const uint8_t* block, uint64_t len, const uint8_t* name, uint64_t nn, const uint8_t** value) {
    for (uint64_t i = 0; i < len;) {
        uint64_t e = i;
        while (e < len && block[e] != '\n') e++;
        uint64_t c = i;
        while (c < e && block[c] != ':') c++;
        if (c < e && c - i == nn && nn > 0 && ci_eq_roh(block + i, name, nn)) {
            uint64_t v = c + 1;
            while (v < e && (block[v] == ' ' || block[v] == '\t')) v++;
            uint64_t end = e;
            while (end > v && block[end - 1] == '\r') end--;
            *value = block + v;
            return end - v;
        }
        i = e + 1;
    }
    return 0;
}

// Value 1 means the request buffers and the bote_ fields are ready to hand out. Value 0 with a
// good status is a refusal explained by *code; a bad status is an engine failure.
Result<uint8_t> anfrage_vorbereiten(Netz& n, Realm* realm, NetObj* req, uint64_t* code) {
    *code = 0;
    Url target;
    url::url_new(target);
    mem::buf_clear(n.scratch);
    js_utf8(req->ref1, n.scratch);
    if (!url::url_parse_rel(&n.doc_url, n.scratch.ptr, n.scratch.len, target)) {
        url_fail_trace(n.scratch.ptr, n.scratch.len);
        *code = F_URL;
        return {STATUS_OK, 0};
    }
    Buf text;
    mem::buf_init(text);
    url::url_write(target, text);
    mem::buf_clear(n.req_url);
    mem::buf_append(n.req_url, text.ptr, text.len);
    mem::buf_free(text);
    // The resolved address is kept as a string for the Response, which is built only when the
    // answer arrives.
    Result<uint64_t> us = utf8_js(realm, n.req_url.ptr, n.req_url.len, n.scratch_cp);
    if (!us.ok()) return {us.status, 0};
    n.bote_url = us.value;
    const bool same = cors::same_origin(n.doc_url, target) != 0;
    // Three options of two bits each. For num1 = 24 the mode is 0, the credentials are (24 >> 2) &
    // 3 = 2 and the redirect mode is (24 >> 4) & 3 = 1.
    const uint64_t mode = req->num1 & 3, cred = (req->num1 >> 2) & 3, redirect = (req->num1 >> 4) & 3;
    if (!same && mode == 1) {
        *code = F_ORIGIN;
        return {STATUS_OK, 0};
    }
    n.bote_cross = same ? 0 : 1;
    n.bote_mode = mode;
    n.bote_cred = cred;
    n.bote_redirect = redirect;
    // Credentials 2 send cookies everywhere and 1 nowhere; the default sends them only to the
    // page's own origin.
    n.bote_cookies = cred == 2 ? 1 : cred == 1 ? 0 : (same ? 1 : 0);
    __builtin_memset(n.bote_method, 0, sizeof n.bote_method);
    method_norm(req->ref2, n.bote_method, &n.bote_method_n);
    Buf names, origin;
    mem::buf_init(names);
    mem::buf_init(origin);
    uint8_t all_simple = 1;
    const uint32_t st = build_headers(n, realm, req, n.req_hdr, names, &all_simple);
    mem::buf_free(names);
    if (st != STATUS_OK) {
        mem::buf_free(origin);
        return {st, 0};
    }
    const bool simple_method = cors::is_simple_method(n.bote_method, n.bote_method_n) != 0;
    origin_of(n.doc_url, origin);
    // Origin also goes out on same-origin requests whose method is not a simple one, such as PUT.
    if (!same || !simple_method) add_header_lit(n.req_hdr, u8("Origin"), 6, origin.ptr, origin.len);
    mem::buf_free(origin);
    // In mode 0, a cross-origin GET with simple headers goes on, whereas a cross-origin PUT ends
    // here.
    if (mode == 0 && !same && (!simple_method || !all_simple)) {
        *code = F_ORIGIN;  // the hand-off sends no preflight
        return {STATUS_OK, 0};
    }
    mem::buf_clear(n.req_body);
    // A text body in ref3 takes precedence over bytes in ref6; with neither, the body stays empty.
    if (val::is_string(req->ref3)) {
        js_utf8(req->ref3, n.req_body);
    } else if (const gc::GcVec* bytes = reinterpret_cast<const gc::GcVec*>(req->ref6)) {
        for (uint64_t i = 0; i < gc::vec_len(bytes); i++) mem::buf_push(n.req_body, uint8_t(gc::vec_get(bytes, i)));
    }
    return {STATUS_OK, 1};
}

uint32_t bote_fehl(Netz& n, Realm* realm, NetObj* task, uint64_t code) {
    (void)n;
    return settle(realm, task, 0, code);
}

// Hands out one request at a time: while an answer is outstanding it reports 0. Tasks that fail,
// and data URLs, are settled on the way, so a single call may finish several before it finds one
// to send.
Result<uint8_t> netz_bote_naechste(Netz& n, Realm* realm) {
    if (n.bote_offen || !n.tasks) return {STATUS_OK, 0};
    // Every turn either hands a task out (and ends) or removes one: the walk ends.
    for (uint64_t i = 0; i < gc::vec_len(n.tasks);) {
        NetObj* t = task_at(n, i);
        // flag0 marks a finished task and flag1 one that has been handed out; neither may be
        // started again.
        if (!t || t->flag0 || t->flag1) {
            i++;
            continue;
        }
        NetObj* req = as_net(t->ref1, KIND_REQUEST);
        uint64_t code = 0;
        if (signal_aborted(task_signal(t)) || !req) {
            code = req ? F_ABORTED : F_CONNECTION;
        } else {
            uint8_t handled = 0;
            Result<uint64_t> d = dataurl_resp(n, realm, req, &code, &handled);
            if (!d.ok()) return {d.status, 0};
            if (handled) {
                t->flag0 = 1;
                // The task leaves the list before promise jobs run, since those jobs can call
                // fetch and change the list. The loop reads the length anew on each turn for the
                // same reason.
                remove_at(n, i);
                if (const uint32_t st = settle(realm, t, d.value, code)) return {st, 0};
                if (const uint32_t st = gen::run_jobs(realm)) return {st, 0};
                continue;
            }
            Result<uint8_t> ok = anfrage_vorbereiten(n, realm, req, &code);
            if (!ok.ok()) return ok;
            if (ok.value) {
                // The task stays in the list while it is out; netz_bote_antwort finds it again by
                // this flag.
                t->flag1 = 1;
                n.bote_offen = 1;
                n.requests++;
                return {STATUS_OK, 1};
            }
        }
        t->flag0 = 1;
        const uint32_t st = bote_fehl(n, realm, t, code);
        remove_at(n, i);
        if (st != STATUS_OK) return {st, 0};
        if (const uint32_t st2 = gen::run_jobs(realm)) return {st2, 0};
    }
    return {STATUS_OK, 0};
}

uint32_t netz_bote_antwort(Netz& n, Realm* realm, uint8_t success, uint64_t status, const uint8_t* hdr, uint64_t hn,
                           const uint8_t* body, uint64_t bn) {
    if (!n.bote_offen || !n.tasks) return STATUS_OK;
    // Cleared before the search, so the next request can be handed out even if the task is no
    // longer in the list.
    n.bote_offen = 0;
    NetObj* t = nullptr;
    uint64_t at = 0;
    for (; at < gc::vec_len(n.tasks); at++) {
        t = task_at(n, at);
        if (t && t->flag1 && !t->flag0) break;
        // Resetting t here makes a null after the loop mean that no task was waiting for this
        // answer.
        t = nullptr;
    }
    if (!t) return STATUS_OK;
    t->flag0 = 1;
    uint64_t code = 0;
    uint64_t type = RESP_BASIC;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // The order of these tests sets the priority: an abort outranks the application's result, and
    // redirect handling comes before the cross-origin check. A 302 in redirect mode 2 therefore
    // becomes an opaque redirect without its CORS headers being looked at.
    if (signal_aborted(task_signal(t))) {
        code = F_ABORTED;
    } else if (!success) {
        code = F_CONNECTION;
    } else if (redirect && n.bote_redirect == 1) {
        code = F_REDIRECT;
    } else if (redirect && n.bote_redirect == 2) {
        type = RESP_OPAQUE_REDIRECT;
    } else if (n.bote_cross && n.bote_mode == 2) {
        type = RESP_OPAQUE;
    } else if (n.bote_cross) {
        const uint8_t* ao = u8("");
        const uint64_t aon = roh_header(hdr, hn, u8("Access-Control-Allow-Origin"), 27, &ao);
        const uint8_t* ac = u8("");
        const uint64_t acn = roh_header(hdr, hn, u8("Access-Control-Allow-Credentials"), 32, &ac);
        Buf origin;
        mem::buf_init(origin);
        origin_of(n.doc_url, origin);
        const bool cred = n.bote_cred == 2;
        bool ok = aon > 0;
        // "*" is enough only without credentials. Otherwise the header must name the page's
        // origin, and with credentials the second header must also say "true".
        if (ok && cors::eq_cs(ao, aon, u8("*"), 1)) ok = !cred;
        else if (ok) ok = cors::eq_ci(ao, aon, origin.ptr, origin.len) != 0;
        if (ok && cred) ok = cors::eq_ci(ac, acn, u8("true"), 4) != 0;
        mem::buf_free(origin);
        if (ok) type = RESP_CORS;
        else code = F_ORIGIN;
    }
    uint64_t response = 0;
    if (code == 0) {
        Result<NetObj*> r = resp_obj_roh(n, realm, status, hdr, hn, body, bn, type, n.bote_url, 0);
        if (!r.ok()) return r.status;
        response = val::as_value(r.value);
    }
    // Every entry of the task leaves the list.
    for (uint64_t i = 0; i < gc::vec_len(n.tasks);) {
        // The index moves on only when nothing was removed, since the next entry has slid into
        // place i.
        if (gc::vec_get(n.tasks, i) == val::as_value(t)) remove_at(n, i);
        else i++;
    }
    // Cleared only now, because building the Response above still needed the address.
    n.bote_url = 0;
    return settle(realm, t, response, code);
}

}  // namespace netjs
