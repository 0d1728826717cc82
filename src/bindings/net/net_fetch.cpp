// fetch() and the Request and Response interfaces: fetch queues a network task and answers a
// pending promise; Request exposes its record; Response has its constructor, its accessors, the
// body readers (each body is read once) and clone.
#include "bindings/net/net.h"
#include "js/gen/gen.h"
#include "js/objects/typed.h"

namespace netjs {

namespace {

constexpr char USED[] = "der K\xC3\xB6rper dieser Antwort wurde schon gelesen";
constexpr char NOT_REQUEST[] = "dies ist kein Request-Objekt";
constexpr char NOT_RESPONSE[] = "dies ist kein Response-Objekt";
constexpr char BAD_STATUS[] = "Failed to construct 'Response': bad status ";

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
// Expects a zero-terminated ASCII literal, since the bytes go to ascii() without any decoding.
Result<uint64_t> lit(Realm* realm, const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return ascii(realm, reinterpret_cast<const uint8_t*>(s), n);
}
// ref6 holds a raw vector pointer, not a script value, and the vector stores one body byte in each
// word.
gc::GcVec* body_of(const NetObj* o) { return reinterpret_cast<gc::GcVec*>(o->ref6); }

// Makes a promise that is already settled on return. The body readers work synchronously and use
// it, through resolved and rejected, only to give their result the shape scripts expect.
Result<uint64_t> settled(Realm* realm, uint64_t value, uint64_t state) {
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
    if (const uint32_t st = gen::settle_promise(realm, p.value, value, state)) return {st, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

// The promise is created only after the request record is complete, so a failure or a script
// exception in make_request queues no task.
Result<uint64_t> fetch_call(Netz& n, Realm* realm, Args* args) {
    Result<NetObj*> r = make_request(n, realm, arg(realm, args, 0), arg(realm, args, 1));
    if (!r.ok()) return {r.status, 0};
    if (threw(realm)) return undef(realm);
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
    if (const uint32_t st = task_add(n, realm, val::as_value(p.value), r.value, 0)) return {st, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

// The constructor is dispatched before this_v is checked, because no Request record exists at that
// point; the accessors do need one.
Result<uint64_t> request_get(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_REQUEST_CTOR) {
        Result<NetObj*> r = make_request(n, realm, arg(realm, args, 0), arg(realm, args, 1));
        if (!r.ok()) return {r.status, 0};
        return {STATUS_OK, val::as_value(r.value)};
    }
    const NetObj* r = as_net(this_v, KIND_REQUEST);
    if (!r) return type_err(realm, NOT_REQUEST, sizeof NOT_REQUEST - 1);
    switch (id) {
        case NID_REQUEST_METHOD: return {STATUS_OK, r->ref2};
        case NID_REQUEST_URL: return val::is_string(r->ref1) ? Result<uint64_t>{STATUS_OK, r->ref1} : empty_str(realm);
        case NID_REQUEST_HEADERS: return {STATUS_OK, r->ref7};
        case NID_REQUEST_CREDENTIALS: {
            // num1 packs the options in pairs of bits: mode in bits 0 and 1, credentials in bits 2
            // and 3. For num1 = 9 the mode is 9 & 3 = 1, "same-origin", and the credentials are (9
            // >> 2) & 3 = 2, "include". Values without a name of their own read as the default.
            const uint64_t c = (r->num1 >> 2) & 3;
            return lit(realm, c == 1 ? "omit" : c == 2 ? "include" : "same-origin");
        }
        case NID_REQUEST_MODE: {
            const uint64_t m = r->num1 & 3;
            return lit(realm, m == 1 ? "same-origin" : m == 2 ? "no-cors" : "cors");
        }
        default: return undef(realm);
    }
}

// Builds the record with its defaults first, then applies the body, the status and the headers in
// that order. Two kinds of failure must be kept apart throughout: a bad status is an engine
// failure and is returned, while a script exception stays pending in the realm and the function
// leaves with undefined.
Result<uint64_t> response_new(Netz& n, Realm* realm, Args* args) {
    Result<NetObj*> o = net_obj(n, realm, P_RESPONSE, KIND_RESPONSE);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    NetObj* r = o.value;
    r->num0 = 200;
    // The record gets an empty vector at once, so a Response without a body still has one to read.
    // The string branch below fills this same vector; the byte branches replace it.
    Result<gc::GcVec*> body = gc::vec_new(gc::VEC_WORDS);
    if (!body.ok() || !body.value) return {STATUS_NO_MEMORY, 0};
    net_set(r, &r->ref6, reinterpret_cast<uint64_t>(body.value));
    Result<NetObj*> h = headers_new(n, realm);
    if (!h.ok() || !h.value) return {STATUS_NO_MEMORY, 0};
    net_set(r, &r->ref7, val::as_value(h.value));
    const uint64_t b = arg(realm, args, 0);
    // Stays 0 unless blob_bytes supplies a media type, which is what the string test near the end
    // relies on.
    uint64_t type = 0;
    if (!val::is_nullish(b)) {
        // The body's form is tried in turn: first as bytes, then as a blob, and finally as text. A
        // null vector with a good status means "not this form" and moves on to the next attempt.
        Result<gc::GcVec*> bytes = bs_bytes(realm, b);
        if (!bytes.ok()) return {bytes.status, 0};
        if (!bytes.value) {
            bytes = blob_bytes(realm, b, &type);
            if (!bytes.ok()) return {bytes.status, 0};
        }
        if (bytes.value) {
            net_set(r, &r->ref6, reinterpret_cast<uint64_t>(bytes.value));
        } else {
            // The conversion can run script for an object, so a pending exception has to be
            // checked before the result is used.
            Result<uint64_t> s = interp::to_string(realm, b);
            if (!s.ok()) return s;
            if (threw(realm)) return undef(realm);
            Buf u;
            mem::buf_init(u);
            js_utf8(s.value, u);
            // The length is tested against the vector's limit before space is reserved. The status
            // is carried through the loop instead of returned from it, so that the temporary
            // buffer is freed on failure as well.
            uint32_t st = u.len < gc::VEC_MAX_LEN ? gc::vec_reserve(body.value, u.len) : STATUS_NO_MEMORY;
            for (uint64_t i = 0; st == STATUS_OK && i < u.len; i++) st = gc::vec_push(body.value, u.ptr[i]);
            mem::buf_free(u);
            if (st != STATUS_OK) return {st, 0};
        }
    }
    const uint64_t init = arg(realm, args, 1);
    if (val::is_object(init)) {
        Result<uint64_t> k = key_a(realm, "status", 6);
        if (!k.ok()) return k;
        // Reading a property may call a getter, hence the exception check after each lookup.
        Result<uint64_t> sv = interp::get_prop(realm, init, k.value);
        if (!sv.ok()) return sv;
        if (threw(realm)) return undef(realm);
        if (!val::is_undefined(sv.value)) {
            Result<uint64_t> num = interp::to_number(realm, sv.value);
            if (!num.ok()) return num;
            if (threw(realm)) return undef(realm);
            double d;
            __builtin_memcpy(&d, &num.value, 8);
            // The condition is written as a negated range so that NaN, for which every comparison
            // is false, is refused too. The test comes before truncation: 199.9 and 599.5 are
            // refused, while 204.7 is accepted and stored as 204.
            if (!(d >= 200 && d <= 599)) {
                Result<uint64_t> e = error_of(realm, 1, BAD_STATUS, sizeof BAD_STATUS - 1);
                if (!e.ok()) return e;
                interp::throw_value(realm, e.value);
                return undef(realm);
            }
            r->num0 = uint64_t(d);
        }
        Result<uint64_t> hk = key_a(realm, "headers", 7);
        if (!hk.ok()) return hk;
        Result<uint64_t> hv = interp::get_prop(realm, init, hk.value);
        if (!hv.ok()) return hv;
        if (threw(realm)) return undef(realm);
        if (val::is_object(hv.value)) {
            if (const uint32_t st = hdr_fill(n, realm, h.value, hv.value)) return {st, 0};
            if (threw(realm)) return undef(realm);
        }
    }
    // This comes after the headers of init were filled in, so a content type given there wins and
    // the blob's own type is only a fallback.
    if (val::is_string(type)) {
        Result<uint64_t> name = ascii(realm, reinterpret_cast<const uint8_t*>("content-type"), 12);
        if (!name.ok()) return name;
        // hdr_find reports a missing name with an index at or beyond the length of the list in
        // ref4.
        if (hdr_find(h.value, name.value) >= gc::vec_len(reinterpret_cast<const gc::GcVec*>(h.value->ref4)))
            if (const uint32_t st = hdr_set(n, realm, h.value, name.value, type, 0)) return {st, 0};
    }
    return {STATUS_OK, val::as_value(r)};
}

Result<uint64_t> array_buffer(Netz& n, Realm* realm, NetObj* r) {
    const gc::GcVec* body = body_of(r);
    // In this mode the result object points at the body vector itself; the path below instead
    // copies the bytes into a new ArrayBuffer.
    if (realab() == 0) {
        Result<NetObj*> b = net_obj(n, realm, P_BYTES, KIND_BYTES);
        if (!b.ok() || !b.value) return {STATUS_NO_MEMORY, 0};
        net_set(b.value, &b.value->ref6, r->ref6);
        return resolved(realm, val::as_value(b.value));
    }
    const uint64_t len = gc::vec_len(body);
    Result<JsObj*> ab = typed::ab_new_bytes(realm, len);
    if (!ab.ok() || !ab.value) return {STATUS_NO_MEMORY, 0};
    gc::GcVec* store = typed::ab_bytes(ab.value);
    for (uint64_t i = 0; i < len; i++) typed::buf_set_byte(store, i, gc::vec_get(body, i) & 0xFF);
    return resolved(realm, val::as_value(ab.value));
}

// Looks up JSON.parse on the global object at the moment of the call, so a replacement installed
// by the page is the one that runs. An exception from the lookups or from the parser ends as a
// rejected promise, while engine failures are returned as a status.
Result<uint64_t> json(Netz& n, Realm* realm, NetObj* r) {
    Result<uint64_t> text = body_text(n, realm, r);
    if (!text.ok()) return text;
    Result<uint64_t> jk = key_a(realm, "JSON", 4);
    if (!jk.ok()) return jk;
    Result<uint64_t> j = interp::get_prop(realm, val::as_value(val::realm_global(realm)), jk.value);
    if (!j.ok()) return j;
    Result<uint64_t> pk = key_a(realm, "parse", 5);
    if (!pk.ok()) return pk;
    // If reading JSON has already thrown, the second lookup is skipped and j only stands in as a
    // value with a good status; the exception is picked up below.
    Result<uint64_t> parse = threw(realm) ? j : interp::get_prop(realm, j.value, pk.value);
    if (!parse.ok()) return parse;
    Result<uint64_t> out = parse;
    if (!threw(realm)) {
        Result<Args*> a = interp::args_new(realm);
        if (!a.ok() || !a.value || gc::vec_push(a.value, text.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        out = interp::call_function(realm, parse.value, j.value, a.value);
        if (!out.ok()) return out;
    }
    if (threw(realm)) {
        // The realm must be back in its normal state before the promise is made, otherwise the
        // exception would still count as pending for the caller. The thrown value is passed on
        // from completion.
        realm->ctx->state = interp::ST_NORMAL;
        return rejected(realm, realm->completion);
    }
    return resolved(realm, out.value);
}

Result<uint64_t> response_member(Netz& n, Realm* realm, uint64_t id, uint64_t this_v) {
    NetObj* r = as_net(this_v, KIND_RESPONSE);
    if (!r) return type_err(realm, NOT_RESPONSE, sizeof NOT_RESPONSE - 1);
    switch (id) {
        case NID_RESPONSE_STATUS: return val::realm_num(realm, double(r->num0));
        case NID_RESPONSE_OK: return {STATUS_OK, val::realm_bool(realm, r->num0 >= 200 && r->num0 <= 299 ? 1 : 0)};
        case NID_RESPONSE_URL: return val::is_string(r->ref1) ? Result<uint64_t>{STATUS_OK, r->ref1} : empty_str(realm);
        case NID_RESPONSE_TYPE: {
            static constexpr const char* TYPES[4] = {"basic", "cors", "opaque", "opaqueredirect"};
            // num1 is the index into the table, so the order of the names is bound to the numbers
            // stored there; anything from 4 upwards reads as "basic".
            return lit(realm, TYPES[r->num1 < 4 ? r->num1 : 0]);
        }
        case NID_RESPONSE_HEADERS: {
            // A record without a headers object gets one on first access. It is stored, so later
            // reads return the same object and changes made through it last.
            if (!val::is_object(r->ref7)) {
                Result<NetObj*> h = headers_new(n, realm);
                if (!h.ok() || !h.value) return {STATUS_NO_MEMORY, 0};
                net_set(r, &r->ref7, val::as_value(h.value));
            }
            return {STATUS_OK, r->ref7};
        }
        case NID_RESPONSE_REDIRECTED: return {STATUS_OK, val::realm_bool(realm, r->flag0 ? 1 : 0)};
        case NID_RESPONSE_STATUS_TEXT: return empty_str(realm);
        case NID_RESPONSE_BODY_USED: return {STATUS_OK, val::realm_bool(realm, r->flag1 ? 1 : 0)};
        case NID_RESPONSE_CLONE: {
            // clone throws directly when the body is used, whereas the readers below, which return
            // promises, reject instead.
            if (r->flag1) return type_err(realm, USED, sizeof USED - 1);
            Result<NetObj*> c = net_obj(n, realm, P_RESPONSE, KIND_RESPONSE);
            if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, 0};
            // The copy refers to the same body vector. flag1 is deliberately left out of the
            // copied fields: each object tracks its own reading, so one can still be read after
            // the other.
            net_set(c.value, &c.value->ref6, r->ref6);
            net_set(c.value, &c.value->ref7, r->ref7);
            net_set(c.value, &c.value->ref1, r->ref1);
            c.value->num0 = r->num0;
            c.value->num1 = r->num1;
            c.value->flag0 = r->flag0;
            return {STATUS_OK, val::as_value(c.value)};
        }
        case NID_RESPONSE_TEXT:
        case NID_RESPONSE_JSON:
        case NID_RESPONSE_ARRAY_BUFFER: {
            if (r->flag1) {
                Result<uint64_t> e = error_of(realm, 0, USED, sizeof USED - 1);
                if (!e.ok()) return e;
                return rejected(realm, e.value);
            }
            // The mark is set before the reading starts, so a body counts as used even if JSON
            // parsing then fails, and a second attempt is rejected.
            r->flag1 = 1;
            if (id == NID_RESPONSE_ARRAY_BUFFER) return array_buffer(n, realm, r);
            if (id == NID_RESPONSE_JSON) return json(n, realm, r);
            Result<uint64_t> t = body_text(n, realm, r);
            if (!t.ok()) return t;
            return resolved(realm, t.value);
        }
        default: return undef(realm);
    }
}

}  // namespace

Result<uint64_t> resolved(Realm* realm, uint64_t value) { return settled(realm, value, val::PROMISE_FULFILLED); }
Result<uint64_t> rejected(Realm* realm, uint64_t value) { return settled(realm, value, val::PROMISE_REJECTED); }

// Uses n.scratch as working space and leaves it empty, so a caller must not keep anything there
// across this call.
Result<uint64_t> body_text(Netz& n, Realm* realm, const NetObj* o) {
    const gc::GcVec* body = body_of(o);
    const uint64_t len = gc::vec_len(body);
    mem::buf_clear(n.scratch);
    mem::buf_reserve(n.scratch, len);
    // buf_reserve gives no result that is checked here; a capacity still below len is how a failed
    // reservation is noticed.
    if (n.scratch.cap < len) return {STATUS_NO_MEMORY, 0};
    // The words are read straight from storage, starting at head, which spares a call for each
    // byte of a large body.
    const uint64_t* words = body ? body->data + body->head : nullptr;
    uint64_t high = 0;
    for (uint64_t i = 0; i < len; i++) {
        const uint8_t b = uint8_t(words[i]);
        n.scratch.ptr[i] = b;
        // Collects the top bit of every byte; a result of 0 proves that the whole text is ASCII.
        high |= b & 0x80;
    }
    n.scratch.len = len;
    // UTF-8 decode: a leading byte order mark is dropped from the text. ASCII text (the common
    // case of large JSON bodies) becomes its string at once.
    uint64_t skip = 0;
    // A byte order mark has its top bits set, so it always takes the decoding branch, the only one
    // that applies skip. A body of just these three bytes becomes an empty string.
    if (len >= 3 && n.scratch.ptr[0] == 0xEF && n.scratch.ptr[1] == 0xBB && n.scratch.ptr[2] == 0xBF) skip = 3;
    Result<uint64_t> s = high == 0 ? ascii(realm, n.scratch.ptr, len)
                                   : utf8_js(realm, n.scratch.ptr + skip, len - skip, n.scratch_cp);
    // A large body's scratch is not kept for the page's life.
    if (n.scratch.cap > (uint64_t(1) << 20)) {
        // The string has been made by now, so its source can go. The buffer is initialised again
        // because the next user of n.scratch expects a valid one.
        mem::buf_free(n.scratch);
        mem::buf_init(n.scratch);
    }
    mem::buf_clear(n.scratch);
    return s;
}

Result<uint64_t> fetch_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)id;
    (void)this_v;
    return fetch_call(n, realm, args);
}

Result<uint64_t> request_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    return request_get(n, realm, id, this_v, args);
}

Result<uint64_t> response_fn(Netz& n, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // As with Request, the constructor has to branch off before response_member insists on an
    // existing Response.
    if (id == NID_RESPONSE_CTOR) return response_new(n, realm, args);
    return response_member(n, realm, id, this_v);
}

}  // namespace netjs
