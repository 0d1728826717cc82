// Constraint validation: willValidate, validity, validationMessage, checkValidity,
// reportValidity and setCustomValidity, and the flags of the validity object. Four constraints
// are checked: a custom error (the attribute "data-tamrel-custom-err"), a missing required
// value, a value longer than "maxlength" and one shorter than "minlength". Everything is read
// afresh from the element at each call.
#include "bindings/elements/el_form.h"
#include "bindings/elements/elements.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_WILL_VALIDATE = 40235;
constexpr uint64_t NID_VALIDITY = 40236;
constexpr uint64_t NID_VALIDATION_MESSAGE = 40237;
constexpr uint64_t NID_CHECK_VALIDITY = 40238;
constexpr uint64_t NID_REPORT_VALIDITY = 40239;
constexpr uint64_t NID_SET_CUSTOM_VALIDITY = 40240;
constexpr uint64_t NID_VALUE_MISSING = 40241;
constexpr uint64_t NID_BAD_INPUT = 40249;
constexpr uint64_t NID_TOO_LONG = 40244;
constexpr uint64_t NID_TOO_SHORT = 40245;
constexpr uint64_t NID_CUSTOM_ERROR = 40250;
constexpr uint64_t NID_VALID = 40251;

constexpr uint64_t KIND_VALIDITY = 9;
constexpr char CUSTOM_ERR[] = "data-tamrel-custom-err";
constexpr uint64_t CUSTOM_ERR_N = 22;
constexpr char MESSAGE[] = "Constraints not satisfied";
constexpr uint64_t MESSAGE_N = 25;

Result<uint64_t> boolean(Realm* realm, bool b) { return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)}; }

uint8_t has_custom(DomHost& h, const Elem* e) { return hat_attr(h, e, CUSTOM_ERR, CUSTOM_ERR_N); }

// The input types whose value "required" does not apply to.
uint8_t ohne_required(const CpBuf& typ) {
    return typ_ausgenommen(typ) || cp_ist(typ, "submit", 6) || cp_ist(typ, "image", 5) || cp_ist(typ, "range", 5) ||
           cp_ist(typ, "color", 5);
}

// The option a select shows as chosen: the last with "selected", else the first (none for a
// multiple select without a selected one). Options inside an optgroup count.
Elem* gewaehlte_option(DomHost& h, Elem* sel) {
    const uint32_t opt = tag_id(h, "option", 6);
    const uint32_t selected = tag_id(h, "selected", 8);
    if (opt == 0 || selected == 0) return nullptr;
    Elem* first = nullptr;
    Elem* chosen = nullptr;
    uint64_t steps = 0;
    for (Node* c = api::dom_next(sel, sel); c && steps < SUBTREE_STEPS; c = api::dom_next(c, sel), steps++) {
        if (!node::elem_is(c, opt)) continue;
        Elem* o = static_cast<Elem*>(c);
        if (!first) first = o;
        if (node::attr_find(o, selected, node::NS_NONE)) chosen = o;
    }
    if (chosen || hat_attr(h, sel, "multiple", 8)) return chosen;
    return first;
}

}  // namespace

uint8_t has_validity_idl(DomHost& h, const Node* n) {
    return ist_steuerelement(h, n) || ist_tag(h, n, "fieldset", 8) || ist_tag(h, n, "output", 6) ||
           ist_tag(h, n, "object", 6) || ist_tag(h, n, "form", 4);
}

uint8_t will_validate(DomHost& h, Node* n) {
    if (!ist_steuerelement(h, n)) return 0;
    const Elem* e = static_cast<const Elem*>(n);
    if (hat_attr(h, e, "disabled", 8) || erbt_disabled(h, n) || in_datalist(h, n)) return 0;
    if (ist_tag(h, n, "input", 5)) {
        input_typ(h, e, h.scratch1);
        return !typ_ausgenommen(h.scratch1) && !hat_attr(h, e, "readonly", 8);
    }
    if (ist_tag(h, n, "button", 6)) {
        (void)attr_text(h, e, "type", 4, h.scratch1);
        for (uint64_t i = 0; i < h.scratch1.len; i++)
            if (h.scratch1.ptr[i] >= 'A' && h.scratch1.ptr[i] <= 'Z') h.scratch1.ptr[i] += 32;
        return !cp_ist(h.scratch1, "reset", 5) && !cp_ist(h.scratch1, "button", 6);
    }
    return !hat_attr(h, e, "readonly", 8);
}

Flag fehlt_wert(DomHost& h, Node* n) {
    Elem* e = node::node_as_elem(n);
    if (!e) return {STATUS_OK, 0};
    // A radio button is missing its value when some member of its group is required and none is
    // checked.
    if (ist_radio(h, e)) {
        const RadioStand r = radio_stand(h, e);
        return {STATUS_OK, uint8_t(r.required && !r.checked)};
    }
    if (!hat_attr(h, e, "required", 8)) return {STATUS_OK, 0};
    if (ist_tag(h, n, "input", 5)) {
        input_typ(h, e, h.scratch1);
        // A check box is missing its value when it is not checked, whatever its "value" says.
        if (cp_ist(h.scratch1, "checkbox", 8)) return {STATUS_OK, uint8_t(!hat_attr(h, e, "checked", 7))};
        if (ohne_required(h.scratch1)) return {STATUS_OK, 0};
    }
    if (ist_tag(h, n, "select", 6)) {
        // A select is missing its value when the option it shows has an empty value.
        Elem* o = gewaehlte_option(h, e);
        if (!o) return {STATUS_OK, 1};
        if (attr_text(h, o, "value", 5, h.scratch1)) return {STATUS_OK, uint8_t(h.scratch1.len == 0)};
        Result<Chain*> c = api::dom_text_content(o);
        if (!c.ok()) return {c.status, 0};
        uint64_t i = 0;
        const uint64_t len = node::chain_len(c.value);
        ChainCursor cur;
        node::lauf_start(cur, c.value);
        while (i < len && api::is_space(node::lauf_zeichen(cur))) i++;
        return {STATUS_OK, uint8_t(i == len)};
    }
    Flag f = steuer_wert(h, n, h.scratch1);
    if (f.status != STATUS_OK) return {f.status, 0};
    return {STATUS_OK, uint8_t(h.scratch1.len == 0)};
}

Result<int64_t> wert_laenge(DomHost& h, Node* n) {
    Flag f = steuer_wert(h, n, h.scratch1);
    if (f.status != STATUS_OK) return {f.status, 0};
    return {STATUS_OK, int64_t(h.scratch1.len)};
}

int64_t attr_zahl(DomHost& h, const Elem* e, uint8_t max) {
    return max ? attr_zahl_von(h, e, "maxlength", 9) : attr_zahl_von(h, e, "minlength", 9);
}

namespace {

// tooLong (max 1) or tooShort (max 0) of a candidate.
Flag laenge_falsch(DomHost& h, Node* n, uint8_t max) {
    const int64_t limit = attr_zahl(h, static_cast<Elem*>(n), max);
    if (limit < 0) return {STATUS_OK, 0};
    Result<int64_t> len = wert_laenge(h, n);
    if (!len.ok()) return {len.status, 0};
    if (max) return {STATUS_OK, uint8_t(len.value > limit)};
    return {STATUS_OK, uint8_t(len.value > 0 && len.value < limit)};
}

}  // namespace

Flag ist_gueltig(DomHost& h, Node* n) {
    if (!will_validate(h, n)) return {STATUS_OK, 1};
    if (has_custom(h, static_cast<Elem*>(n))) return {STATUS_OK, 0};
    Flag f = fehlt_wert(h, n);
    if (f.status != STATUS_OK || f.value) return {f.status, 0};
    f = laenge_falsch(h, n, 1);
    if (f.status != STATUS_OK || f.value) return {f.status, 0};
    f = laenge_falsch(h, n, 0);
    if (f.status != STATUS_OK || f.value) return {f.status, 0};
    return {STATUS_OK, 1};
}

namespace {

Result<uint64_t> validity_obj(DomHost& h, Realm* realm, Elem* e) {
    // One object an element, kept in the wrapper map beside the element's own key (node keys
    // are multiples of 8).
    const uint64_t key = reinterpret_cast<uint64_t>(e) + KIND_VALIDITY;
    uint64_t v = 0;
    if (h.wrappers && gc::map_get(h.wrappers, key, &v) && v) return {STATUS_OK, v};
    if (!h.wrappers) return {STATUS_NO_MEMORY, 0};
    Result<DomObj*> o = dom_obj(h, realm, P_VALIDITY, reinterpret_cast<uint64_t>(e), KIND_VALIDITY);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t st = gc::map_put(h.wrappers, key, val::as_value(o.value));
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

Result<uint64_t> set_custom(DomHost& h, Realm* realm, Elem* e, Args* args) {
    const uint64_t undef = val::realm_undefined(realm);
    const uint32_t name = tag_id(h, CUSTOM_ERR, CUSTOM_ERR_N);
    if (name == 0) return {STATUS_OK, undef};
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return s;
    // A conversion that threw clears the error; its exception stays pending.
    if (interp::abrupt(realm) || !val::is_string(s.value) || val::str_len(s.value) == 0)
        return {attr_entfernen(h, realm, e, name), undef};
    return {attr_setzen(h, realm, e, name, s.value), undef};
}

Result<uint64_t> message(DomHost& h, Realm* realm, Elem* e) {
    if (!will_validate(h, e)) return ascii_js(realm, "", 0);
    if (attr_text(h, e, CUSTOM_ERR, CUSTOM_ERR_N, h.scratch2) && h.scratch2.len > 0) return cp_to_js(realm, h.scratch2);
    Flag f = ist_gueltig(h, e);
    if (f.status != STATUS_OK) return {f.status, 0};
    // Every unsatisfied constraint has a message, not only a missing value.
    if (!f.value) return ascii_js(realm, MESSAGE, MESSAGE_N);
    return ascii_js(realm, "", 0);
}

Result<uint64_t> check(DomHost& h, Realm* realm, Elem* e) {
    if (!will_validate(h, e)) return boolean(realm, true);
    Flag f = ist_gueltig(h, e);
    if (f.status != STATUS_OK) return {f.status, 0};
    if (!f.value && h.event_hook) {
        Result<uint8_t> r = h.event_hook->code(h, realm, e, "invalid", 7, 0, 1, h.event_hook);
        if (!r.ok()) return {r.status, 0};
    }
    return boolean(realm, f.value != 0);
}

Result<uint64_t> flag(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v) {
    DomObj* o = as_dom(this_v);
    Node* n = o && (o->kind == KIND_VALIDITY || o->kind == KIND_NODE) &&
                      node::is_node_record(reinterpret_cast<const void*>(o->payload))
                  ? reinterpret_cast<Node*>(o->payload)
                  : nullptr;
    if (!node::node_is_elem(n)) return boolean(realm, false);
    if (id > NID_TOO_SHORT && id <= NID_BAD_INPUT) return boolean(realm, false);
    if (id == NID_VALUE_MISSING + 1 || id == NID_VALUE_MISSING + 2) return boolean(realm, false);
    if (!will_validate(h, n)) return boolean(realm, id == NID_VALID);
    Flag f{STATUS_OK, 0};
    switch (id) {
        case NID_CUSTOM_ERROR: f.value = has_custom(h, static_cast<Elem*>(n)); break;
        case NID_VALUE_MISSING: f = fehlt_wert(h, n); break;
        case NID_TOO_LONG: f = laenge_falsch(h, n, 1); break;
        case NID_TOO_SHORT: f = laenge_falsch(h, n, 0); break;
        case NID_VALID: f = ist_gueltig(h, n); break;
        default: break;
    }
    if (f.status != STATUS_OK) return {f.status, 0};
    return boolean(realm, f.value != 0);
}

}  // namespace

Result<uint64_t> valid_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    if (id >= NID_VALUE_MISSING && id <= NID_VALID) return flag(h, realm, id, this_v);
    Elem* e = node::node_as_elem(n);
    if (!e || !has_validity_idl(h, e)) return el_undef(realm);
    switch (id) {
        case NID_WILL_VALIDATE: return boolean(realm, will_validate(h, e) != 0);
        case NID_VALIDITY: return validity_obj(h, realm, e);
        case NID_VALIDATION_MESSAGE: return message(h, realm, e);
        case NID_CHECK_VALIDITY:
        case NID_REPORT_VALIDITY: return check(h, realm, e);
        case NID_SET_CUSTOM_VALIDITY: return set_custom(h, realm, e, args);
        default: return el_undef(realm);
    }
}

}  // namespace domjs
