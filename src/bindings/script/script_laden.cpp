// The document's ready state with its readystatechange event and document.readyState, and the
// reported-load set that keeps every resource to one "load" or "error".
#include <cstring>

#include "bindings/script/script.h"
#include "bindings/dom/dom.h"
#include "html/api.h"

namespace script {

namespace {

constexpr uint32_t NAME_LINK = 11;
constexpr uint32_t PROTO_WALK_MAX = 64;  // prototypes looked through for an existing readyState

// Indexed by the ready state, so the order must follow the state numbers 0 to 2.
const char* const READY_NAMES[] = {"loading", "interactive", "complete"};

}  // namespace

// Fires once for each state reached and not for a step back: with ready_fired at 1, state 1 does
// nothing and state 2 fires. ready_fired is raised before fire, so a handler that leads back here
// can't repeat the event.
void ready_setzen(ScriptMachine& m, uint64_t state) {
    if (!m.host_live) return;
    domjs::host_set_ready(m.host, state);
    const uint64_t now = domjs::host_ready(m.host);
    if (now <= m.ready_fired) return;
    m.ready_fired = uint8_t(now);
    fire(m, m.document, "readystatechange", 0);
    microtasks(m);
}

// Test and set in one: the first call for an element answers 0 and records it, later ones answer
// 1. A failed allocation answers 0, so a load may be reported twice rather than not at all.
uint8_t lade_schon_gemeldet(ScriptMachine& m, Elem* e) {
    if (!m.host_live || !e) return 0;
    domjs::DomHost& h = m.host;
    if (!h.load_reported) {
        Result<gc::GcMap*> made = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!made.ok() || !made.value) return 0;
        h.load_reported = made.value;
    }
    const uint64_t key = reinterpret_cast<uint64_t>(e);
    uint64_t v = 0;
    if (gc::map_get(h.load_reported, key, &v)) return 1;
    (void)gc::map_put(h.load_reported, key, key);  // unrecorded, it may report once more
    return 0;
}

// machine_document calls this before the prelude, so the set holds the links in the document at
// that point. Running out of memory leaves it partial, and link_vom_lader then answers 0 for the
// rest.
void links_merken(ScriptMachine& m) {
    m.loader_links = nullptr;
    if (!m.document) return;
    Node* doc = m.document;
    for (Node* n = doc; n; n = api::dom_next(n, doc)) {
        if (n->kind != node::KIND_ELEM || static_cast<Elem*>(n)->name != NAME_LINK) continue;
        if (!m.loader_links) {
            Result<gc::GcMap*> made = gc::map_new(gc::MAP_KEY_REF);
            if (!made.ok() || !made.value) return;
            m.loader_links = made.value;
        }
        if (gc::map_put(m.loader_links, reinterpret_cast<uint64_t>(n), 1) != STATUS_OK) return;
    }
}

uint8_t link_vom_lader(const ScriptMachine& m, const Elem* e) {
    uint64_t v = 0;
    return m.loader_links && gc::map_get(m.loader_links, reinterpret_cast<uint64_t>(e), &v) ? 1 : 0;
}

uint32_t install_ready_state(ScriptMachine& m, val::Realm* realm) {
    if (!m.host_live || !m.document) return STATUS_OK;
    Result<uint64_t> w = domjs::wrap_node(m.host, realm, m.document);
    if (!w.ok()) return w.status;
    val::JsObj* doc = val::as_obj(w.value);
    if (!doc) return STATUS_OK;
    static const char name[] = "readyState";
    Result<uint64_t> k = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(name), sizeof name - 1);
    if (!k.ok()) return k.status;
    // A property key is the name id plus one, shifted left by one: id 7 becomes 16, and id 0 gives
    // 2 rather than 0.
    const uint64_t key = (k.value + 1) << 1;
    // The document bindings' own readyState, once they have one, stays.
    uint32_t depth = 0;
    for (val::JsObj* o = doc; o && depth < PROTO_WALK_MAX; o = val::obj_proto(o), depth++)
        if (val::obj_get_own(o, key)) return STATUS_OK;
    Result<uint64_t> f = interp::make_native(realm, NID_READY_STATE, 0, reinterpret_cast<const uint8_t*>(name),
                                             sizeof name - 1);
    if (!f.ok()) return f.status;
    // The setter is undefined, so the property is read-only to scripts.
    return interp::define_accessor(realm, doc, key, f.value, val::realm_undefined(realm), val::ATTR_CONFIGURABLE);
}

// Without a live host the answer is "loading"; the clamp keeps the index inside READY_NAMES.
Result<uint64_t> ready_state_get(ScriptMachine& m, val::Realm* realm) {
    uint64_t s = m.host_live ? domjs::host_ready(m.host) : 0;
    if (s > 2) s = 2;
    return domjs::ascii_js(realm, READY_NAMES[s], std::strlen(READY_NAMES[s]));
}

}  // namespace script
