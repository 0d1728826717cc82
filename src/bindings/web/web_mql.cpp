// matchMedia: MediaQueryList objects that keep their query text and answer `matches` afresh on
// each read with the cascade's media matcher, against the viewport and the dark flag of the
// document. No change is ever announced: the listener methods do nothing and onchange is kept.
#include "bindings/web/web.h"
#include "css/cascade_media.h"
#include "css/cv.h"
#include "css/tok.h"

namespace webjs {

namespace {

// Zero until mql_type first succeeds, then the registered type id for the rest of the process.
uint32_t g_mql_type = 0;

// MediaQueryList objects a document makes at most.
constexpr uint64_t MQLS_MAX = 100000;

// Registers the type on first use. The ref bits mark the first three words of Mql as references,
// so a change to its layout must keep the mask in step.
uint32_t mql_type() {
    if (g_mql_type == 0)
        g_mql_type = gc::type_new(
            {"MediaQueryList", sizeof(Mql), gc::TRACE_MAP, gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2), nullptr});
    return g_mql_type;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// The slot is only an index, and observer objects keep one in the same place, so slot 0 alone
// proves nothing. The entry has to point back at this_v before it is accepted; otherwise the
// result is null.
Mql* mql_of(const WebState& w, uint64_t this_v) {
    const int64_t i = slot_of(this_v);
    if (i < 0 || uint64_t(i) >= gc::vec_len(w.mqls)) return nullptr;
    Mql* m = gc::vec_get_ref<Mql>(w.mqls, uint64_t(i));
    return m && val::as_value(m->object) == this_v ? m : nullptr;
}

}  // namespace

// Parses the text again on each call. The code point buffer and the token store are shared scratch
// space, overwritten here, so no caller may hold their contents across this call. Text that fails
// to parse gives false.
bool mql_eval(WebState& w, uint64_t media) {
    CpBuf& b = w.cp;
    mem::cp_clear(b);
    const uint64_t n = val::str_len(media);
    mem::cp_reserve(b, n);
    for (uint64_t i = 0; i < n; i++) mem::cp_push(b, val::str_at(media, i));
    CssTokens& t = w.host->css_tokens;
    tok::tokenize_ptr(t, b.ptr, b.len);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (!list.ok()) return false;
    double width = 0, height = 0;
    viewport_of(w, &width, &height);
    MediaState s = cascade::media_new(width, height);
    cascade::media_set_dark(s, w.dark != 0);
    return cascade::media_matches(list.value, s);
}

Result<uint64_t> mql_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // Handled ahead of the receiver check, because matchMedia is not called on a MediaQueryList.
    if (id == NID_MATCH_MEDIA) {
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
        if (!s.ok()) return s;
        // Converting an object can run script and end abruptly with an ok status, so this is
        // tested before anything is built.
        if (interp::abrupt(realm)) return undef(realm);
        if (gc::vec_len(w.mqls) >= MQLS_MAX) return type_err(realm, "too many MediaQueryLists", 24);
        const uint32_t t = mql_type();
        if (t == 0) return {STATUS_NO_MEMORY, 0};
        Result<JsObj*> o = val::obj_new_proto(realm, gc::vec_get_ref<JsObj>(w.protos, WP_MEDIA_QUERY_LIST));
        if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
        Result<Mql*> m = gc::make<Mql>(t);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        // The slot has to equal the index the push below will give: with 3 lists present it is 3.
        // Nothing in between may push onto w.mqls.
        val::full(o.value)->node = gc::vec_len(w.mqls);
        gc::set_fresh(m.value, &m.value->object, o.value);
        gc::set_fresh(m.value, &m.value->media, s.value);
        gc::set_fresh(m.value, &m.value->handler, uint64_t(0));
        if (gc::vec_push_ref(w.mqls, m.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
        return {STATUS_OK, val::as_value(o.value)};
    }
    Mql* m = mql_of(w, this_v);
    if (!m) return type_err(realm, "not a MediaQueryList ", 21);
    switch (id) {
        case NID_MQL_MEDIA: return {STATUS_OK, m->media};
        case NID_MQL_MATCHES: return {STATUS_OK, val::realm_bool(realm, mql_eval(w, m->media))};
        case NID_MQL_ONCHANGE: return {STATUS_OK, m->handler ? m->handler : val::realm_null(realm)};
        case NID_MQL_ONCHANGE_SET: {
            const uint64_t v = arg(realm, args, 0);
            // A value that is not an object is stored as 0, which the getter turns into null:
            // after onchange = 5 it reads null.
            gc::set(m, &m->handler, val::is_object(v) ? v : uint64_t(0));
            return undef(realm);
        }
        // The listener ids end here, yet still after the receiver check, so a wrong receiver gets
        // a type error.
        default: return undef(realm);
    }
}

// Stops at the first nonzero status and returns it. The older listener names share the ids of the
// newer ones and differ only in their argument count.
uint32_t install_mql(WebState& w, Realm* realm) {
    JsObj* p = gc::vec_get_ref<JsObj>(w.protos, WP_MEDIA_QUERY_LIST);
    uint32_t st;
    if ((st = domjs::acc(realm, p, "matches", 7, NID_MQL_MATCHES, 0, 0)) ||
        (st = domjs::acc(realm, p, "media", 5, NID_MQL_MEDIA, 0, 0)) ||
        (st = nat(realm, p, "addEventListener", 16, NID_MQL_ADD, 2)) ||
        (st = nat(realm, p, "removeEventListener", 19, NID_MQL_REMOVE, 2)) ||
        (st = nat(realm, p, "addListener", 11, NID_MQL_ADD, 1)) ||
        (st = nat(realm, p, "removeListener", 14, NID_MQL_REMOVE, 1)) ||
        (st = domjs::acc(realm, p, "onchange", 8, NID_MQL_ONCHANGE, NID_MQL_ONCHANGE_SET, 0)) ||
        (st = domjs::tostringtag_dom(realm, p, "MediaQueryList", 14)))
        return st;
    return nat(realm, realm->global, "matchMedia", 10, NID_MATCH_MEDIA, 1);
}

}  // namespace webjs
