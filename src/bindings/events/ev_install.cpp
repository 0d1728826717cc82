// The per-document installation of the event interfaces and the window's members, and the family
// handlers through which the DOM native dispatcher reaches this module.
#include "bindings/events/events.h"
#include "bindings/events/kanal.h"
#include "bindings/events/rahmen.h"
#include "profile/fpz.h"

namespace domjs {

namespace {

struct Member {
    const char* name;
    uint64_t id;
    uint64_t arity;
};

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

uint32_t methods(Realm* realm, JsObj* o, const Member* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = nat(realm, o, m[i].name, len(m[i].name), m[i].id, m[i].arity)) return st;
    return STATUS_OK;
}

uint32_t getters(Realm* realm, JsObj* o, const Member* m, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (const uint32_t st = acc(realm, o, m[i].name, len(m[i].name), m[i].id, 0, 0)) return st;
    return STATUS_OK;
}

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

const Member TARGET_METHODS[] = {
    {"addEventListener", NID_ADD_EVENT_LISTENER, 2},
    {"removeEventListener", NID_REMOVE_EVENT_LISTENER, 2},
    {"dispatchEvent", NID_DISPATCH_EVENT, 1},
};
const Member EVENT_METHODS[] = {
    {"preventDefault", NID_PREVENT_DEFAULT, 0},
    {"stopPropagation", NID_STOP_PROPAGATION, 0},
    {"stopImmediatePropagation", NID_STOP_IMMEDIATE, 0},
    {"initEvent", NID_INIT_EVENT, 3},
    {"composedPath", NID_COMPOSED_PATH, 0},
};
const Member EVENT_GETTERS[] = {
    {"type", NID_EV_TYPE, 0},
    {"target", NID_EV_TARGET, 0},
    {"srcElement", NID_EV_TARGET, 0},
    {"currentTarget", NID_EV_CURRENT_TARGET, 0},
    {"eventPhase", NID_EV_PHASE, 0},
    {"bubbles", NID_EV_BUBBLES, 0},
    {"cancelable", NID_EV_CANCELABLE, 0},
    {"defaultPrevented", NID_EV_DEFAULT_PREVENTED, 0},
    {"composed", NID_EV_COMPOSED, 0},
    {"isTrusted", NID_EV_IS_TRUSTED, 0},
};
// The event interfaces that share the Event constructor.
const char* const EVENT_IFACES[] = {
    "UIEvent",          "MouseEvent",         "WheelEvent",          "KeyboardEvent",
    "PointerEvent",     "FocusEvent",         "InputEvent",          "TouchEvent",
    "DragEvent",        "ClipboardEvent",     "CompositionEvent",    "AnimationEvent",
    "TransitionEvent",  "ProgressEvent",      "MessageEvent",        "StorageEvent",
    "PopStateEvent",    "HashChangeEvent",    "SubmitEvent",         "ErrorEvent",
    "PageTransitionEvent", "MediaQueryListEvent", "PromiseRejectionEvent", "SecurityPolicyViolationEvent",
    "BeforeUnloadEvent", "GamepadEvent",
};
const Member CONSOLE_METHODS[] = {
    {"log", NID_CONSOLE_LOG, 1},  {"warn", NID_CONSOLE_LOG, 1},  {"error", NID_CONSOLE_LOG, 1},
    {"info", NID_CONSOLE_LOG, 1}, {"debug", NID_CONSOLE_LOG, 1}, {"trace", NID_CONSOLE_LOG, 1},
};
const Member PERF_METHODS[] = {
    {"now", NID_PERF_NOW, 0},
    {"mark", NID_PERFORMANCE_MARK, 1},
    {"measure", NID_PERF_MEASURE, 1},
    {"getEntriesByType", NID_PERF_BY_TYPE, 1},
    {"getEntriesByName", NID_PERF_BY_NAME, 1},
    {"getEntries", NID_PERF_ENTRIES, 0},
    {"clearMarks", NID_PERF_CLEAR_MARKS, 0},
    {"clearMeasures", NID_PERF_CLEAR_MEASURES, 0},
};
const char* const LOCATION_PARTS[] = {"href", "protocol", "host", "hostname", "port", "pathname", "search", "hash"};

uint32_t event_constants(Realm* realm, JsObj* o) {
    static const char* const NAMES[] = {"NONE", "CAPTURING_PHASE", "AT_TARGET", "BUBBLING_PHASE"};
    for (int64_t i = 0; i < 4; i++) {
        Result<uint64_t> k = key_ascii_dom(realm, NAMES[i], len(NAMES[i]));
        if (!k.ok()) return k.status;
        if (const uint32_t st = interp::define_value(realm, o, k.value, val::smi_new(i), 0)) return st;
    }
    return STATUS_OK;
}

Result<JsObj*> plain(Realm* realm, JsObj* proto) {
    Result<JsObj*> o = val::obj_new_proto(realm, proto ? proto : val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, nullptr};
    return o;
}

// An interface object on the global with the native id and the prototype.
uint32_t iface(Realm* realm, const char* name, uint64_t id, uint64_t arity, JsObj* proto, JsObj** out) {
    Result<uint64_t> f = interp::make_native(realm, id, arity, reinterpret_cast<const uint8_t*>(name), len(name));
    if (!f.ok()) return f.status;
    JsObj* fo = val::as_obj(f.value);
    fo->flags |= val::FN_CONSTRUCTOR;
    Result<uint64_t> pk = key_ascii_dom(realm, "prototype", 9);
    if (!pk.ok()) return pk.status;
    uint32_t st = interp::define_value(realm, fo, pk.value, val::as_value(proto), 0);
    if (st == STATUS_OK) st = put_obj(realm, proto, "constructor", 11, f.value);
    if (st == STATUS_OK) st = put_obj(realm, realm->global, name, len(name), f.value);
    if (st == STATUS_OK) st = tostringtag_dom(realm, proto, name, len(name));
    if (out) *out = fo;
    return st;
}

uint32_t install_events(DomHost& h, Realm* realm) {
    JsObj* target = host_proto(h, P_EVENT_TARGET);
    JsObj* event = host_proto(h, P_EVENT);
    if (!target || !event) return STATUS_NO_MEMORY;
    uint32_t st;
    if ((st = methods(realm, target, TARGET_METHODS, COUNT(TARGET_METHODS))) ||
        (st = methods(realm, realm->global, TARGET_METHODS, COUNT(TARGET_METHODS))) ||
        (st = methods(realm, event, EVENT_METHODS, COUNT(EVENT_METHODS))) ||
        (st = getters(realm, event, EVENT_GETTERS, COUNT(EVENT_GETTERS))) || (st = event_constants(realm, event)))
        return st;
    JsObj* ctor = nullptr;
    if ((st = iface(realm, "Event", NID_EVENT_CTOR, 1, event, &ctor)) || (st = event_constants(realm, ctor))) return st;
    for (const char* name : EVENT_IFACES) {
        Result<JsObj*> p = plain(realm, event);
        if (!p.ok()) return p.status;
        if ((st = iface(realm, name, NID_EVENT_CTOR, 1, p.value, &ctor)) || (st = event_constants(realm, ctor))) return st;
    }
    Result<JsObj*> cp = plain(realm, event);
    if (!cp.ok()) return cp.status;
    if ((st = iface(realm, "CustomEvent", NID_CUSTOM_EVENT_CTOR, 1, cp.value, &ctor)) ||
        (st = acc(realm, cp.value, "detail", 6, NID_CUSTOM_DETAIL, 0, 0)) ||
        (st = nat(realm, cp.value, "initCustomEvent", 15, NID_INIT_CUSTOM_EVENT, 4)))
        return st;
    return STATUS_OK;
}

uint32_t install_location(DomHost& h, Realm* realm) {
    JsObj* proto = host_proto(h, P_LOCATION);
    if (!proto) return STATUS_NO_MEMORY;
    uint32_t st = STATUS_OK;
    for (uint64_t i = 0; i < COUNT(LOCATION_PARTS) && st == STATUS_OK; i++)
        st = acc(realm, proto, LOCATION_PARTS[i], len(LOCATION_PARTS[i]), NID_LOCATION_PART,
                 i == 0 ? NID_LOCATION_HREF_SET : 0, i);
    // toString and origin read the same native: part 0 (held word 0) and part 8.
    if (st == STATUS_OK) st = nat(realm, proto, "toString", 8, NID_LOCATION_PART, 0);
    if (st == STATUS_OK) st = acc(realm, proto, "origin", 6, NID_LOCATION_PART, 0, 8);
    if (st == STATUS_OK) st = tostringtag_dom(realm, proto, "Location", 8);
    if (st != STATUS_OK) return st;
    Result<DomObj*> loc = dom_obj(h, realm, P_LOCATION, 0, KIND_LOCATION);
    if (!loc.ok() || !loc.value) return STATUS_NO_MEMORY;
    return put_obj(realm, realm->global, "location", 8, val::as_value(loc.value));
}

uint32_t install_navigator(Realm* realm) {
    Result<JsObj*> nav = plain(realm, nullptr);
    if (!nav.ok()) return nav.status;
    uint8_t ua[fpz::UA_CAP];
    const uint64_t ua_n = fpz::fp_user_agent(ua);
    Result<uint64_t> uas = ascii_js(realm, reinterpret_cast<const char*>(ua), ua_n);
    Result<uint64_t> plat = ascii_js(realm, "Linux", 5);
    Result<uint64_t> lang = ascii_js(realm, "en", 2);
    if (!uas.ok() || !plat.ok() || !lang.ok()) return STATUS_NO_MEMORY;
    Result<JsObj*> langs = val::array_new(realm);
    Result<JsObj*> plugins = val::array_new(realm);
    Result<JsObj*> mimes = val::array_new(realm);
    if (!langs.ok() || !plugins.ok() || !mimes.ok() || !langs.value || !plugins.value || !mimes.value)
        return STATUS_NO_MEMORY;
    if (val::elems_push(realm, langs.value, lang.value) != STATUS_OK) return STATUS_NO_MEMORY;
    Result<bool> sl = val::array_set_length(realm, langs.value, 1);
    if (!sl.ok()) return sl.status;
    const uint64_t t = val::as_value(realm->true_val);
    uint32_t st;
    if ((st = put_obj(realm, nav.value, "userAgent", 9, uas.value)) ||
        (st = put_obj(realm, nav.value, "platform", 8, plat.value)) ||
        (st = put_obj(realm, nav.value, "language", 8, lang.value)) ||
        (st = put_obj(realm, nav.value, "languages", 9, val::as_value(langs.value))) ||
        (st = put_num(realm, nav.value, "hardwareConcurrency", 19, 4)) ||
        (st = put_obj(realm, nav.value, "onLine", 6, t)) || (st = put_obj(realm, nav.value, "cookieEnabled", 13, t)) ||
        (st = put_obj(realm, nav.value, "plugins", 7, val::as_value(plugins.value))) ||
        (st = put_obj(realm, nav.value, "mimeTypes", 9, val::as_value(mimes.value))))
        return st;
    return put_obj(realm, realm->global, "navigator", 9, val::as_value(nav.value));
}

uint32_t install_window(DomHost& h, Realm* realm) {
    JsObj* g = realm->global;
    const uint64_t gv = val::as_value(g);
    uint32_t st;
    if ((st = put_obj(realm, g, "self", 4, gv)) || (st = put_obj(realm, g, "parent", 6, gv)) ||
        (st = put_obj(realm, g, "top", 3, gv)) ||
        (st = put_obj(realm, g, "opener", 6, val::realm_null(realm))) ||
        (st = put_obj(realm, g, "closed", 6, val::as_value(realm->false_val))) ||
        (st = put_obj(realm, g, "name", 4, val::as_value(realm->empty_str))) ||
        (st = acc(realm, g, "innerWidth", 10, NID_INNER_WIDTH, 0, 0)) ||
        (st = acc(realm, g, "innerHeight", 11, NID_INNER_HEIGHT, 0, 0)))
        return st;
    // "document" is the DOM installer's data property; a realm without one gets the getter.
    Result<uint64_t> dk = key_ascii_dom(realm, "document", 8);
    if (!dk.ok()) return dk.status;
    if (!val::obj_get_own(g, dk.value) && (st = acc(realm, g, "document", 8, NID_WIN_DOCUMENT, 0, 0))) return st;
    if ((st = install_location(h, realm)) || (st = install_navigator(realm))) return st;

    Result<JsObj*> screen = plain(realm, nullptr);
    if (!screen.ok()) return screen.status;
    if ((st = acc(realm, screen.value, "width", 5, 40144, 0, 0)) ||
        (st = acc(realm, screen.value, "availWidth", 10, 40144, 0, 0)) ||
        (st = acc(realm, screen.value, "height", 6, 40145, 0, 0)) ||
        (st = acc(realm, screen.value, "availHeight", 11, 40145, 0, 0)) ||
        (st = put_num(realm, screen.value, "colorDepth", 10, 24)) ||
        (st = put_num(realm, screen.value, "pixelDepth", 10, 24)) ||
        (st = put_obj(realm, g, "screen", 6, val::as_value(screen.value))))
        return st;

    Result<JsObj*> console = plain(realm, nullptr);
    if (!console.ok()) return console.status;
    if ((st = methods(realm, console.value, CONSOLE_METHODS, COUNT(CONSOLE_METHODS))) ||
        (st = put_obj(realm, g, "console", 7, val::as_value(console.value))))
        return st;
    Result<JsObj*> perf = plain(realm, nullptr);
    if (!perf.ok()) return perf.status;
    if ((st = methods(realm, perf.value, PERF_METHODS, COUNT(PERF_METHODS))) ||
        (st = put_num(realm, perf.value, "timeOrigin", 10, 0)) ||
        (st = put_obj(realm, g, "performance", 11, val::as_value(perf.value))))
        return st;
    return STATUS_OK;
}

Result<uint64_t> event_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    return event_fn(h, realm, id, this_v, args, nt);
}

Result<uint64_t> window_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    return window_fn(h, realm, id, this_v, args, nt);
}

}  // namespace

uint32_t events_install(DomHost& h, Realm* realm) {
    if (!realm || !realm->global) return STATUS_NO_MEMORY;
    uint32_t st = install_events(h, realm);
    if (st == STATUS_OK) st = install_window(h, realm);
    if (st == STATUS_OK) st = kanal_install(h, realm);
    if (st == STATUS_OK) st = frames_install(h, realm);
    return st;
}

void events_bind() {
    family_set(FAM_EVENT, &event_family);
    family_set(FAM_WINDOW, &window_family);
    kanal_bind();
    frames_bind();
}

}  // namespace domjs
