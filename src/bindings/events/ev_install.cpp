// What the event bindings install after the DOM installer's run (CustomEvent, srcElement, the
// class names of events, Location's toString and origin, NodeFilter, the channel's state), and
// the family handlers through which the DOM native dispatcher reaches this module.
#include "bindings/events/events.h"
#include "bindings/events/kanal.h"
#include "bindings/events/rahmen.h"
#include "bindings/events/ranges.h"

namespace domjs {

namespace {

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

Result<JsObj*> plain(Realm* realm, JsObj* proto) {
    Result<JsObj*> o = val::obj_new_proto(realm, proto ? proto : val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, nullptr};
    return o;
}

// An interface object on the global with the native id and the prototype.
uint32_t event_iface(Realm* realm, const char* name, uint64_t id, uint64_t arity, JsObj* proto, JsObj** out) {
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

// The global's own property under a name, as an object; none when it is not one.
JsObj* global_obj(Realm* realm, const char* name) {
    Result<uint64_t> k = key_ascii_dom(realm, name, len(name));
    if (!k.ok()) return nullptr;
    const val::Prop* p = val::obj_get_own(realm->global, k.value);
    return p && !(p->attrs & val::ATTR_ACCESSOR) && val::is_object(p->value) ? val::as_obj(p->value) : nullptr;
}

JsObj* proto_of_iface(Realm* realm, JsObj* fn) {
    Result<uint64_t> k = key_ascii_dom(realm, "prototype", 9);
    if (!k.ok() || !fn) return nullptr;
    const val::Prop* p = val::obj_get_own(fn, k.value);
    return p && val::is_object(p->value) ? val::as_obj(p->value) : nullptr;
}

// What events have beyond the DOM installer's run: srcElement, cancelBubble and returnValue as views
// of the stop and canceled bits, timeStamp, the class names of Event and its
// subclasses, Event.prototype.constructor, and CustomEvent.
uint32_t install_events(DomHost& h, Realm* realm) {
    JsObj* event = host_proto(h, P_EVENT);
    if (!event) return STATUS_NO_MEMORY;
    uint32_t st;
    if ((st = acc(realm, event, "srcElement", 10, NID_EV_TARGET, 0, 0)) ||
        (st = acc(realm, event, "cancelBubble", 12, NID_EV_CANCEL_BUBBLE, NID_EV_CANCEL_BUBBLE_SET, 0)) ||
        (st = acc(realm, event, "returnValue", 11, NID_EV_RETURN_VALUE, NID_EV_RETURN_VALUE_SET, 0)) ||
        (st = acc(realm, event, "timeStamp", 9, NID_EV_TIME_STAMP, 0, 0)) ||
        (st = tostringtag_dom(realm, event, "Event", 5)))
        return st;
    if (JsObj* ctor = global_obj(realm, "Event"))
        if ((st = put_obj(realm, event, "constructor", 11, val::as_value(ctor)))) return st;
    for (uint64_t i = 0; const char* name = event_subclass(i); i++)
        if (JsObj* p = proto_of_iface(realm, global_obj(realm, name)))
            if ((st = tostringtag_dom(realm, p, name, len(name)))) return st;
    Result<JsObj*> cp = plain(realm, event);
    if (!cp.ok()) return cp.status;
    JsObj* ctor = nullptr;
    if ((st = event_iface(realm, "CustomEvent", NID_CUSTOM_EVENT_CTOR, 1, cp.value, &ctor)) ||
        (st = event_constants(realm, ctor)) || (st = acc(realm, cp.value, "detail", 6, NID_CUSTOM_DETAIL, 0, 0)) ||
        (st = nat(realm, cp.value, "initCustomEvent", 15, NID_INIT_CUSTOM_EVENT, 4)))
        return st;
    return STATUS_OK;
}

// Location's toString and origin read the same native: part 0 (held word 0) and part 8.
uint32_t install_location(DomHost& h, Realm* realm) {
    JsObj* proto = host_proto(h, P_LOCATION);
    if (!proto) return STATUS_NO_MEMORY;
    uint32_t st;
    if ((st = nat(realm, proto, "toString", 8, NID_LOCATION_PART, 0)) ||
        (st = acc(realm, proto, "origin", 6, NID_LOCATION_PART, 0, 8)) ||
        (st = tostringtag_dom(realm, proto, "Location", 8)))
        return st;
    return STATUS_OK;
}

// NodeFilter's constants (DOM's traversal).
uint32_t install_node_filter(Realm* realm) {
    static const struct {
        const char* name;
        double value;
    } C[] = {
        {"FILTER_ACCEPT", 1},        {"FILTER_REJECT", 2},         {"FILTER_SKIP", 3},
        {"SHOW_ALL", 4294967295.0},  {"SHOW_ELEMENT", 0x1},        {"SHOW_ATTRIBUTE", 0x2},
        {"SHOW_TEXT", 0x4},          {"SHOW_CDATA_SECTION", 0x8},  {"SHOW_PROCESSING_INSTRUCTION", 0x40},
        {"SHOW_COMMENT", 0x80},      {"SHOW_DOCUMENT", 0x100},     {"SHOW_DOCUMENT_TYPE", 0x200},
        {"SHOW_DOCUMENT_FRAGMENT", 0x400},
    };
    Result<JsObj*> nf = plain(realm, nullptr);
    if (!nf.ok()) return nf.status;
    // The same constants on NodeFilter and on the NodeIterator interface object.
    JsObj* targets[2] = {nf.value, global_obj(realm, "NodeIterator")};
    for (JsObj* o : targets) {
        if (!o) continue;
        for (const auto& c : C) {
            Result<uint64_t> v = val::realm_num(realm, c.value);
            if (!v.ok()) return v.status;
            Result<uint64_t> k = key_ascii_dom(realm, c.name, len(c.name));
            if (!k.ok()) return k.status;
            if (const uint32_t st = interp::define_value(realm, o, k.value, v.value, 0)) return st;
        }
    }
    return put_obj(realm, realm->global, "NodeFilter", 10, val::as_value(nf.value));
}

Result<uint64_t> event_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    return event_fn(h, realm, id, this_v, args, nt);
}

Result<uint64_t> window_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    return window_fn(h, realm, id, this_v, args, nt);
}

Result<uint64_t> shadow_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return shadow_fn(h, realm, id, this_v, args);
}

Result<uint64_t> ce_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return ce_fn(h, realm, id, this_v, args);
}

Result<uint8_t> named_event(DomHost& h, Realm* realm, Node* target, const char* type, uint64_t type_n, uint8_t bubbles,
                            uint8_t cancelable, const EventHook* self) {
    (void)self;
    return host_dispatch_named(h, realm, target, type, type_n, bubbles, cancelable);
}

const EventHook named_event_rec{&named_event};

}  // namespace

uint32_t events_install(DomHost& h, Realm* realm) {
    if (!realm || !realm->global) return STATUS_NO_MEMORY;
    // The element properties below this module fire their events ("invalid") through the host.
    h.event_hook = &named_event_rec;
    // The performance clock counts from the document's set-up, as the prelude's now() does, so a
    // mark made while the page loads has a time past 0 and marks and now() agree.
    if (h.perf_origin == 0) h.perf_origin = echte_uhr_us();
    uint32_t st = install_events(h, realm);
    if (st == STATUS_OK) st = install_location(h, realm);
    if (st == STATUS_OK) st = install_node_filter(realm);
    if (st == STATUS_OK) st = kanal_install(h, realm);
    if (st == STATUS_OK) st = ranges_install(h, realm);
    if (st == STATUS_OK) st = selection_install(h, realm);
    return st;
}

void events_bind() {
    family_set(FAM_EVENT, &event_family);
    family_set(FAM_WINDOW, &window_family);
    family_set(FAM_SHADOW, &shadow_family);
    family_set(FAM_CUSTOM_ELEMENTS, &ce_family);
    ce_bind();
    kanal_bind();
    frames_bind();
    docwrite_bind();
    ranges_bind();
    // Handler attributes drop their compiled handler when they change; a style element whose text
    // a script set reports its load.
    LiveHooks hk = live_hooks();
    if (!hk.attr_changed) hk.attr_changed = &on_attr_invalidate;
    if (!hk.style_text_set) hk.style_text_set = &queue_style_load;
    live_hooks_set(hk);
}

}  // namespace domjs
