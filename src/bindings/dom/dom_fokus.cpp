// focus() and blur() of elements: the document's focused element (its activeElement) moves, and
// the element that loses the focus sees "blur" and "focusout", the one that gains it "focus" and
// "focusin" (through the events module's hook, once it is installed). Only an element of this
// page's document that can take the focus takes it: a form control that is not disabled (a
// hidden input never), a link with an href, an element with a tabindex or one that is editable.
#include <cstring>

#include "bindings/dom/dom.h"

namespace domjs {

namespace {

constexpr uint64_t NID_BLUR = 40036;

uint32_t name_id(const DomHost& h, const char* s) {
    return names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

const Chain* attr_of(const DomHost& h, const Elem* e, const char* s) {
    const uint32_t id = name_id(h, s);
    return id ? node::attr_value(e, id, 0) : nullptr;
}

bool tag_is(const DomHost& h, const Elem* e, const char* s) {
    const uint32_t id = name_id(h, s);
    return id && node::elem_is(e, id);
}

bool focusable(const DomHost& h, const Elem* e) {
    if (tag_is(h, e, "input") || tag_is(h, e, "select") || tag_is(h, e, "textarea") || tag_is(h, e, "button")) {
        if (attr_of(h, e, "disabled")) return false;
        const Chain* t = attr_of(h, e, "type");
        return !(t && node::chain_equal_ascii(t, reinterpret_cast<const uint8_t*>("hidden"), 6));
    }
    if ((tag_is(h, e, "a") || tag_is(h, e, "area")) && attr_of(h, e, "href")) return true;
    if (attr_of(h, e, "tabindex")) return true;
    const Chain* ce = attr_of(h, e, "contenteditable");
    return ce && !node::chain_equal_ascii(ce, reinterpret_cast<const uint8_t*>("false"), 5);
}

// False when a listener's exception is pending: the native then ends with it.
bool fire(DomHost& h, Realm* realm, Elem* e, const char* type, uint8_t bubbles) {
    if (!h.event_hook || !h.event_hook->code) return true;
    Result<uint8_t> r = h.event_hook->code(h, realm, e, type, std::strlen(type), bubbles, 0, h.event_hook);
    return r.ok() && !interp::abrupt(realm);
}

bool lose(DomHost& h, Realm* realm, Elem* e) {
    host_set_focus_node(h, nullptr);
    return fire(h, realm, e, "blur", 0) && fire(h, realm, e, "focusout", 1);
}

}  // namespace

Result<uint64_t> fokus_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v) {
    const uint64_t undef = val::realm_undefined(realm);
    Elem* e = elem_of(this_v);
    if (!e) return {STATUS_OK, undef};
    Elem* now = host_focus_node(h);
    if (id == NID_BLUR) {
        if (now == e) (void)lose(h, realm, e);
        return {STATUS_OK, undef};
    }
    if (now == e || owner_doc(h, e) != h.main_document || !node_is_connected(h, e) || !focusable(h, e))
        return {STATUS_OK, undef};
    if (now && !lose(h, realm, now)) return {STATUS_OK, undef};
    host_set_focus_node(h, e);
    if (fire(h, realm, e, "focus", 0)) (void)fire(h, realm, e, "focusin", 1);
    return {STATUS_OK, undef};
}

}  // namespace domjs
