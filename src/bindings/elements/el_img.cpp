// Image and script element properties. An image's state is what the page loader reported of it:
// each report is kept for the source the element had then, so an element whose src changed is
// incomplete again until its new image is reported. decode() settles at once for a reported
// image and waits for the report otherwise. The script flags are the async, defer and nomodule
// attributes; text is the element's text.
#include "bindings/elements/el_medien.h"
#include "bindings/elements/elements.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "js/gen/gen.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ASYNC = 40207;
constexpr uint64_t NID_DEFER = 40208;
constexpr uint64_t NID_NO_MODULE = 40209;
constexpr uint64_t NID_ASYNC_SET = 40210;
constexpr uint64_t NID_NO_MODULE_SET = 40212;
constexpr uint64_t NID_TEXT = 40213;
constexpr uint64_t NID_TEXT_SET = 40214;
constexpr uint64_t NID_COMPLETE = 40280;
constexpr uint64_t NID_NATURAL_WIDTH = 40281;
constexpr uint64_t NID_NATURAL_HEIGHT = 40282;
constexpr uint64_t NID_DECODE = 40284;

// The record of an image element: a vector of script values, its source mark, its state and its
// size as small integers, then the decode promises that wait for the report.
constexpr uint64_t R_MARK = 0;
constexpr uint64_t R_STATE = 1;
constexpr uint64_t R_W = 2;
constexpr uint64_t R_H = 3;
constexpr uint64_t R_WAITING = 4;
constexpr int64_t BILD_WARTET = 0;
constexpr int64_t BILD_DA = 1;
constexpr int64_t BILD_KAPUTT = 2;
// Decode promises one image may keep waiting: a page that calls decode() in a loop gets settled
// promises past it (rejected, as for an image that cannot be decoded).
constexpr uint64_t WAITING_MAX = 1024;
constexpr uint64_t SIZE_MAX_PX = uint64_t(1) << 31;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

int64_t word(const gc::GcVec* r, uint64_t i) {
    const uint64_t v = gc::vec_get(r, i);
    return (v & 1) ? int64_t(v) >> 1 : 0;
}

gc::GcVec* record_of(const DomHost& h, const Elem* e) {
    uint64_t v = 0;
    if (!h.img_loads || !gc::map_get(h.img_loads, reinterpret_cast<uint64_t>(e), &v)) return nullptr;
    return reinterpret_cast<gc::GcVec*>(v);
}

Result<gc::GcVec*> record_make(DomHost& h, Elem* e) {
    if (gc::GcVec* r = record_of(h, e)) return {STATUS_OK, r};
    if (!h.img_loads) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, nullptr};
        h.img_loads = m.value;
    }
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, nullptr};
    if (gc::vec_push_n(v.value, val::smi_new(0), R_WAITING) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    if (gc::map_put(h.img_loads, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(v.value)) != STATUS_OK)
        return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// The report that holds for the element's present source: its record, or none.
const gc::GcVec* report_of(const DomHost& h, const Elem* e) {
    const gc::GcVec* r = record_of(h, e);
    if (!r || word(r, R_STATE) == BILD_WARTET || word(r, R_MARK) != int64_t(bild_quelle_marke(h, e))) return nullptr;
    return r;
}

uint32_t flag_name(DomHost& h, uint64_t id) {
    switch (id) {
        case NID_ASYNC:
        case NID_ASYNC_SET: return el_name(h, "async", 5);
        case NID_DEFER:
        case NID_DEFER + 3: return el_name(h, "defer", 5);
        default: return el_name(h, "nomodule", 8);
    }
}

Result<uint64_t> script_fn(DomHost& h, Realm* realm, uint64_t id, Elem* e, Args* args) {
    if (id == NID_TEXT) {
        Result<Chain*> c = api::dom_text_content(e);
        if (!c.ok()) return {c.status, 0};
        return chain_to_js(realm, c.value, h.scratch1);
    }
    if (id == NID_TEXT_SET) return {text_content_set(h, realm, e, arg(realm, args, 0)), val::realm_undefined(realm)};
    const uint32_t name = flag_name(h, id);
    if (!name) return undef(realm);
    if (id <= NID_NO_MODULE) return boolean(realm, node::attr_find(e, name, 0) != nullptr);
    if (id > NID_NO_MODULE_SET) return undef(realm);
    uint32_t st;
    if (interp::to_boolean(realm, arg(realm, args, 0))) {
        mem::cp_clear(h.scratch2);
        st = el_attr_setzen(h, realm, e, name, h.scratch2);
    } else {
        st = el_attr_weg(h, realm, e, name);
    }
    return {st, val::realm_undefined(realm)};
}

Result<uint64_t> decode(DomHost& h, Realm* realm, Elem* e) {
    if (!bild_hat_quelle(h, e)) return bild_versprechen_roh(realm, 0);
    if (const gc::GcVec* r = report_of(h, e)) return bild_versprechen_roh(realm, word(r, R_STATE) == BILD_DA);
    // Not reported yet: the promise waits in the record for the loader's report.
    Result<gc::GcVec*> r = record_make(h, e);
    if (!r.ok()) return {r.status, 0};
    if (gc::vec_len(r.value) >= R_WAITING + WAITING_MAX) return bild_versprechen_roh(realm, 0);
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok()) return {p.status, 0};
    if (!p.value) return undef(realm);
    if (gc::vec_push(r.value, val::as_value(p.value)) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

uint32_t settle_waiting(Realm* realm, gc::GcVec* r, uint8_t ok) {
    uint64_t reason = val::realm_undefined(realm);
    if (!ok) {
        static const char msg[] = "could not decode image";
        Result<uint64_t> x = dom_exc_named(realm, "EncodingError", 13, msg, sizeof msg - 1);
        if (!x.ok()) return x.status;
        reason = x.value;
    }
    const uint64_t n = gc::vec_len(r);
    for (uint64_t i = R_WAITING; i < n; i++) {
        val::JsPromise* p = reinterpret_cast<val::JsPromise*>(gc::vec_get(r, i));
        if (!p) continue;
        const uint32_t st = gen::settle_promise(realm, p, reason, ok ? val::PROMISE_FULFILLED : val::PROMISE_REJECTED);
        if (st != STATUS_OK) return st;
    }
    gc::vec_truncate(r, R_WAITING);
    return STATUS_OK;
}

}  // namespace

uint8_t ist_bild(const Node* n) { return node::elem_is(n, tag::IMG) ? 1 : 0; }

uint8_t bild_hat_quelle(const DomHost& h, const Elem* e) {
    if (!h.name_table) return 0;
    const uint32_t src = names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("src"), 3);
    const uint32_t srcset = names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("srcset"), 6);
    const Chain* a = src ? node::attr_value(e, src, 0) : nullptr;
    const Chain* b = srcset ? node::attr_value(e, srcset, 0) : nullptr;
    return (a && a->len > 0) || (b && b->len > 0);
}

uint64_t bild_quelle_marke(const DomHost& h, const Elem* e) {
    // FNV-1a over the units of src, a separator, then those of srcset; 31 bits, so that it is
    // kept as a small integer.
    uint64_t x = 1469598103934665603ull;
    const char* names_[2] = {"src", "srcset"};
    const uint64_t lens[2] = {3, 6};
    for (int k = 0; k < 2; k++) {
        const uint32_t id =
            h.name_table ? names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(names_[k]), lens[k])
                         : 0;
        const Chain* c = id ? node::attr_value(e, id, 0) : nullptr;
        const uint64_t n = c ? c->len : 0;
        for (uint64_t i = 0; i < n; i++) {
            x ^= node::chain_at(c, i);
            x *= 1099511628211ull;
        }
        x ^= 0x100000;
        x *= 1099511628211ull;
    }
    return (x ^ (x >> 31)) & 0x7FFFFFFF;
}

uint8_t bild_berichtet(const DomHost& h, const Elem* e) { return report_of(h, e) ? 1 : 0; }

Result<uint8_t> bild_gemeldet(DomHost& h, Realm* realm, Elem* e, uint8_t ok, uint64_t w, uint64_t hh) {
    if (!ist_bild(e) || !bild_hat_quelle(h, e) || report_of(h, e)) return {STATUS_OK, 0};
    Result<gc::GcVec*> r = record_make(h, e);
    if (!r.ok()) return {r.status, 0};
    if (w >= SIZE_MAX_PX || hh >= SIZE_MAX_PX) ok = 0;
    gc::vec_set(r.value, R_MARK, val::smi_new(int64_t(bild_quelle_marke(h, e))));
    gc::vec_set(r.value, R_STATE, val::smi_new(ok ? BILD_DA : BILD_KAPUTT));
    gc::vec_set(r.value, R_W, val::smi_new(ok ? int64_t(w) : 0));
    gc::vec_set(r.value, R_H, val::smi_new(ok ? int64_t(hh) : 0));
    if (const uint32_t st = settle_waiting(realm, r.value, ok)) return {st, 0};
    const uint32_t st = ok ? med_ereignis(h, realm, e, "load", 4) : med_ereignis(h, realm, e, "error", 5);
    return {st, uint8_t(st == STATUS_OK)};
}

Result<uint64_t> bild_versprechen_roh(Realm* realm, uint8_t ok) {
    Result<val::JsPromise*> p = gen::new_promise(realm);
    if (!p.ok()) return {p.status, 0};
    if (!p.value) return undef(realm);
    uint64_t v = val::realm_undefined(realm);
    if (!ok) {
        static const char msg[] = "could not decode image";
        Result<uint64_t> x = dom_exc_named(realm, "EncodingError", 13, msg, sizeof msg - 1);
        if (!x.ok()) return x;
        v = x.value;
    }
    const uint32_t st = gen::settle_promise(realm, p.value, v, ok ? val::PROMISE_FULFILLED : val::PROMISE_REJECTED);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

Result<uint64_t> img_script_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    (void)this_v;
    if (id >= NID_ASYNC && id <= NID_TEXT_SET) {
        if (!node::elem_is(n, tag::SCRIPT)) {
            // text belongs to a few more elements than the script element.
            const bool text_owner = node::elem_is(n, tag::A) || node::elem_is(n, tag::OPTION) ||
                                    node::elem_is(n, tag::TITLE);
            if (!text_owner || (id != NID_TEXT && id != NID_TEXT_SET)) return undef(realm);
        }
        return script_fn(h, realm, id, static_cast<Elem*>(n), args);
    }
    if (!ist_bild(n)) return undef(realm);
    Elem* e = static_cast<Elem*>(n);
    const bool source = bild_hat_quelle(h, e);
    const gc::GcVec* r = source ? report_of(h, e) : nullptr;
    const bool decoded = r && word(r, R_STATE) == BILD_DA;
    switch (id) {
        case NID_COMPLETE: return boolean(realm, !source || r);
        case NID_NATURAL_WIDTH: return {STATUS_OK, val::smi_new(decoded ? word(r, R_W) : 0)};
        case NID_NATURAL_HEIGHT: return {STATUS_OK, val::smi_new(decoded ? word(r, R_H) : 0)};
        case NID_DECODE: return decode(h, realm, e);
        default: return undef(realm);
    }
}

}  // namespace domjs
