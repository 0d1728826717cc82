// The WebState's life cycle, the helpers every handler of the window Web APIs shares, and the
// dispatcher of the native ids 42000 to 43999.
#include <cstring>

#include "bindings/net/net.h"
#include "bindings/web/web.h"

namespace webjs {

namespace {

// The next link of the host chain: the network bindings' dispatcher, which goes on to the DOM one.
constexpr NextFn g_next = &netjs::net_native;

// Frees both scratch buffers and constructs them again at once, so the state still holds valid
// empty buffers after web_free and can be initialised or freed again.
void release_scratch(WebState& w) {
    mem::cp_free(w.cp);
    mem::buf_free(w.bytes);
    mem::cp_new(w.cp);
    mem::buf_init(w.bytes);
}

}  // namespace

// The memset overwrites whatever pointers w held without releasing them, so this belongs on raw
// storage or a state that web_free has emptied. It has to come first, because the buffers, the
// token store and the viewport defaults are laid over the zeros.
WebState* web_new(WebState& w) {
    std::memset(static_cast<void*>(&w), 0, sizeof(WebState));
    mem::cp_new(w.cp);
    mem::buf_init(w.bytes);
    w.css_tokens = tok::tokens_new();
    w.viewport_w = VIEWPORT_W;
    w.viewport_h = VIEWPORT_H;
    return &w;
}

// Expects a state that web_new has set up: the scratch lengths drop to 0 while their storage stays
// for reuse.
uint32_t web_init(WebState& w, domjs::DomHost* host, void* netz) {
    w.cp.len = 0;
    w.bytes.len = 0;
    w.host = host;
    w.netz = netz;
    tok::tokens_init(w.css_tokens);
    cs_fill(w);
    w.cs_fresh = 0;
    w.initialised = 1;
    return 1;
}

void web_free(WebState& w) {
    release_scratch(w);
    tok::tokens_free(w.css_tokens);
    // A new token store takes the place of the freed one, so a later web_init or a second web_free
    // does not work on released storage.
    w.css_tokens = tok::tokens_new();
    w.cs_fresh = 0;
    // The pointers are only dropped here; nothing is released through them.
    w.protos = w.history = w.observers = w.sehers = w.ports = w.mqls = nullptr;
    w.global = w.history_obj = nullptr;
    w.notify = 0;
    w.mo_regs = nullptr;
}

void web_set_viewport(WebState& w, double width, double height) {
    w.viewport_w = width;
    w.viewport_h = height;
}

void web_set_dark(WebState& w, uint8_t flag) { w.dark = flag ? 1 : 0; }

// Null when the realm is null or has no host. Callers test the result before use, as web_native
// does.
WebState* web_of(Realm* realm) {
    domjs::DomHost* h = realm ? domjs::host_of(realm) : nullptr;
    return h ? static_cast<WebState*>(domjs::host_web(*h)) : nullptr;
}

// In this and the helpers below, n is the length of the text before it without the terminator,
// counted by the caller.
Result<uint64_t> type_err(Realm* realm, const char* text, uint64_t n) { return domjs::type_err(realm, text, n); }

Result<uint64_t> cp_to_js(Realm* realm, const CpBuf& b) { return domjs::cp_to_js(realm, b); }

// Answers -1 for a value that is not an object or an object without the full layout, since only
// the full layout has the node field read here.
int64_t slot_of(uint64_t v) {
    JsObj* o = val::as_obj(v);
    if (!o || !val::obj_is_full(o)) return -1;
    return int64_t(val::full(o)->node);
}

uint32_t nat(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t id, uint64_t arity) {
    return domjs::nat(realm, obj, name, n, id, arity);
}

uint32_t put_obj(Realm* realm, JsObj* obj, const char* name, uint64_t n, uint64_t value) {
    return domjs::put_obj(realm, obj, name, n, value);
}

uint32_t put_num(Realm* realm, JsObj* obj, const char* name, uint64_t n, double d) {
    return domjs::put_num(realm, obj, name, n, d);
}

void viewport_of(const WebState& w, double* width, double* height) {
    *width = w.viewport_w;
    *height = w.viewport_h;
    // A host viewport set without the machine (the bindings' own tests) counts as well.
    if (w.host && w.host->viewport_w > 0 && w.host->viewport_h > 0) {
        *width = w.host->viewport_w;
        *height = w.host->viewport_h;
    }
}

// Ids outside this range go down the host chain before the WebState is looked up, so a realm
// without one can still use the other bindings.
Result<uint64_t> web_native(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t new_target) {
    if (id < NID_WEB_FIRST || id >= NID_WEB_END) return g_next(realm, id, this_v, args, new_target);
    WebState* w = web_of(realm);
    if (!w) return type_err(realm, "in diesem Realm gibt es keine Web-Wirte", 39);
    // The range stops short of NID_HIST_POP, which has a handler of its own on the next line.
    if (id >= NID_HIST_PUSH && id < NID_HIST_POP) return hist_fn(*w, realm, id, this_v, args);
    if (id == NID_HIST_POP) return hist_pop(*w, realm);
    if (id >= NID_MATCH_MEDIA && id <= NID_MQL_ONCHANGE_SET) return mql_fn(*w, realm, id, this_v, args);
    if (id >= NID_MO_CTOR && id <= NID_MO_LAST) return mo_fn(*w, realm, id, this_v, args, new_target);
    if (id >= NID_IO_CTOR && id <= NID_RO_DELIVER) return seher_fn(*w, realm, id, this_v, args, new_target);
    // The index and iterator ids lie apart from the computed style range, so they are tested one
    // by one.
    if ((id >= NID_GET_COMPUTED_STYLE && id <= NID_CS_ITEM) || id == NID_CS_INDEX || id == NID_CS_ITERATOR)
        return cs_fn(*w, realm, id, this_v, args);
    if (id == NID_CSS_ESCAPE || id == NID_CSS_SUPPORTS) return css_fn(*w, realm, id, this_v, args);
    if (id == NID_GET_RANDOM_VALUES) return m3_random_values(*w, realm, args);
    if (id == NID_RANDOM_UUID) return m3_uuid(*w, realm);
    // Whatever id in the range no test above has claimed ends here, so a new group needs its test
    // before this line.
    return misc_fn(*w, realm, id, this_v, args, new_target);
}

}  // namespace webjs
