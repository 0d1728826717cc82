// The Element attribute methods (getAttribute, setAttribute, removeAttribute, hasAttribute,
// toggleAttribute, getAttributeNames) and insertAdjacentElement, insertAdjacentText and
// insertAdjacentHTML. Attributes are found by qualified name, as the DOM Standard does: the name
// alone for an attribute without a prefix, prefix and local name for one with a prefix.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_names.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_GET_ATTRIBUTE = 40040;
constexpr uint64_t NID_SET_ATTRIBUTE = 40041;
constexpr uint64_t NID_REMOVE_ATTRIBUTE = 40042;
constexpr uint64_t NID_HAS_ATTRIBUTE = 40043;
constexpr uint64_t NID_GET_ATTRIBUTE_NAMES = 40044;
constexpr uint64_t NID_INSERT_ADJACENT_TEXT = 40045;
constexpr uint64_t NID_INSERT_ADJACENT_HTML = 40046;
constexpr uint64_t NID_INSERT_ADJACENT_ELEMENT = 40047;
constexpr uint64_t NID_TOGGLE_ATTRIBUTE = 40048;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// ToString of argument i as a script string; the empty string when the conversion threw.
Result<uint64_t> arg_string(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
    if (!s.ok()) return s;
    if (interp::abrupt(realm) || !val::is_string(s.value)) return ascii_js(realm, "", 0);
    return s;
}

// The id of units [from, to) of b in the name table, 0 when the table does not hold it: a lookup
// adds nothing to the table.
uint32_t find_name(DomHost& h, const CpBuf& b, uint64_t from, uint64_t to) {
    if (!h.name_table || from >= to) return 0;
    const CpBuf view{b.ptr + from, to - from, to - from};
    Names& t = *h.name_table;
    names::cp_after_wtf8(view, t.scratch);
    return names::names_find_bytes(t, t.scratch.ptr, t.scratch.len);
}

// HTML elements of HTML documents match attribute names lower-cased.
void lower_for(const DomHost& h, const Elem* e, CpBuf& b) {
    if (e->ns == node::NS_HTML && !ist_xml_doc(h, e)) cp_lower(b);
}

// The first attribute whose qualified name is b.
Attr* find_qualified(DomHost& h, Elem* e, const CpBuf& b) {
    const uint32_t whole = find_name(h, b, 0, b.len);
    const uint64_t c = qname_teilen(b);
    uint32_t prefix = 0, local = 0;
    if (c < b.len) {
        prefix = find_name(h, b, 0, c);
        local = find_name(h, b, c + 1, b.len);
    }
    if (!whole && !(prefix && local)) return nullptr;
    for (Attr* a = e->first_attr; a; a = a->next) {
        if (a->prefix == 0 && whole && a->name == whole) return a;
        if (a->prefix != 0 && prefix && a->prefix == prefix && a->name == local) return a;
    }
    return nullptr;
}

// The old value for a record or a custom element's reaction: null unless records are on or the
// page defined custom elements.
Result<uint64_t> old_value(DomHost& h, Realm* realm, const Attr* a) {
    if ((!h.mut_on && h.ce_count == 0) || !a || !a->value) return {STATUS_OK, val::realm_null(realm)};
    return chain_to_js(realm, a->value, h.scratch2);
}

// What follows every attribute change: the follow-up slot, the style mark, the record.
uint32_t after_change(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    uint32_t st = live_attr_changed(h, realm, e, name);
    h.change_count++;
    if (st == STATUS_OK) st = log_attr(h, realm, e, name, old);
    if (st == STATUS_OK) st = live_ce_attr(h, realm, e, name, old);
    return st;
}

// Sets the attribute a (or a new one named name at the end of the list) to the units of b.
uint32_t set_value(Elem* e, Attr* a, uint32_t name, const CpBuf& b) {
    Result<Chain*> c = chain_of_cp(b);
    if (!c.ok()) return c.status;
    api::attr_epoch++;
    if (a) {
        gc::set(a, &a->value, c.value);
        return STATUS_OK;
    }
    Flag f = node::attr_append(e, name, node::NS_NONE, 0, c.value);
    return f.status;
}

Result<uint64_t> qualified_js(DomHost& h, Realm* realm, const Attr* a) {
    mem::cp_clear(h.scratch2);
    if (h.name_table) {
        if (a->prefix) {
            names::names_after_cpbuf(*h.name_table, a->prefix, h.scratch2);
            mem::cp_push(h.scratch2, ':');
        }
        names::names_after_cpbuf(*h.name_table, a->name, h.scratch2);
    }
    return cp_to_js(realm, h.scratch2);
}

Result<uint64_t> attribute_names(DomHost& h, Realm* realm, Elem* e) {
    Result<JsObj*> arr = val::array_new(realm);
    if (!arr.ok() || !arr.value) return {STATUS_NO_MEMORY, 0};
    uint64_t n = 0;
    for (const Attr* a = e->first_attr; a; a = a->next, n++) {
        Result<uint64_t> s = qualified_js(h, realm, a);
        if (!s.ok()) return s;
        if (val::elems_push(realm, arr.value, s.value) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    Result<bool> l = val::array_set_length(realm, arr.value, n);
    if (!l.ok()) return {l.status, 0};
    return {STATUS_OK, val::as_value(arr.value)};
}

// insertAdjacent*: the position word, validation of the whole insertion before anything changes,
// then one insertion as the Node methods make it.
Result<uint64_t> insert_adjacent(DomHost& h, Realm* realm, uint64_t id, Elem* e, Args* args) {
    static const char* const WORDS[4] = {"beforebegin", "afterbegin", "beforeend", "afterend"};
    static const uint64_t LENS[4] = {11, 10, 9, 8};
    int pos = -1;
    for (int i = 0; i < 4 && pos < 0; i++)
        if (cp_eq_lower(h.scratch1, WORDS[i], LENS[i])) pos = i;
    if (pos < 0) return dom_throw(realm, 12, "an unknown position", 19);
    const bool outside = pos == 0 || pos == 3;
    const uint64_t none = id == NID_INSERT_ADJACENT_ELEMENT ? val::realm_null(realm) : val::realm_undefined(realm);
    Node* n = nullptr;
    if (id == NID_INSERT_ADJACENT_ELEMENT) {
        n = node_of(arg(realm, args, 1));
        if (!n) return not_a_node(realm);
    } else if (id == NID_INSERT_ADJACENT_TEXT) {
        const uint32_t st = arg_str(realm, args, 1, h.scratch2);
        if (st != STATUS_OK) return {st, 0};
        Result<Chain*> c = chain_of_cp(h.scratch2);
        if (!c.ok()) return {c.status, 0};
        Result<Text*> t = node::text_new(c.value);
        if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, 0};
        const uint32_t s2 = born_in(h, t.value, owner_doc(h, e));
        if (s2 != STATUS_OK) return {s2, 0};
        n = t.value;
    } else {
        Elem* context = outside ? node::node_as_elem(e->parent) : e;
        if (!context) return undef(realm);
        Result<Fragment*> f = parse_fragment(h, realm, context, arg(realm, args, 1));
        if (!f.ok()) return {f.status, 0};
        if (!f.value || !f.value->first_child) return undef(realm);
        n = f.value;
    }
    // The places are taken after the conversions: a toString of the argument may have moved the
    // element.
    Node* parent = outside ? e->parent : e;
    Node* ref = pos == 0 ? e : pos == 1 ? e->first_child : pos == 2 ? nullptr : e->next_sibling;
    if (!parent) return {STATUS_OK, none};
    Result<uint8_t> ok = pre_insert_check(h, realm, parent, n, ref, 0);
    if (!ok.ok()) return {ok.status, 0};
    if (!ok.value) return {STATUS_OK, none};
    const bool frag = n->kind == node::KIND_FRAGMENT;
    Node* first = ins_first(n);
    const uint64_t count = frag ? n->child_count : 1;
    // The insertion tells the live ranges of the move and of each inserted node.
    Result<uint8_t> r = insert_checked(h, realm, parent, n, ref);
    if (!r.ok()) return {r.status, 0};
    if (!r.value) return {STATUS_OK, none};
    if (id == NID_INSERT_ADJACENT_HTML && live_hooks().after_parse) {
        Node* last = first;
        for (uint64_t i = 1; i < count && last->next_sibling; i++) last = last->next_sibling;
        const uint32_t st = live_hooks().after_parse(h, realm, parent, first, last->next_sibling);
        if (st != STATUS_OK) return {st, 0};
    }
    return {STATUS_OK, id == NID_INSERT_ADJACENT_ELEMENT ? arg(realm, args, 1) : val::realm_undefined(realm)};
}

}  // namespace

Result<uint64_t> attr_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Elem* e = elem_of(this_v);
    if (!e) return not_a_node(realm);
    if (id < NID_GET_ATTRIBUTE || id > NID_TOGGLE_ATTRIBUTE) return undef(realm);
    if (id == NID_GET_ATTRIBUTE_NAMES) return attribute_names(h, realm, e);
    // Both strings first, as the bindings convert arguments before a method runs: a conversion
    // that runs script cannot overwrite the other's units in the scratch buffers.
    Result<uint64_t> name_s = arg_string(realm, args, 0);
    if (!name_s.ok()) return name_s;
    if (id >= NID_INSERT_ADJACENT_TEXT && id <= NID_INSERT_ADJACENT_ELEMENT) {
        js_to_cp(name_s.value, h.scratch1);
        return insert_adjacent(h, realm, id, e, args);
    }
    uint64_t value_s = 0;
    if (id == NID_SET_ATTRIBUTE) {
        Result<uint64_t> v = arg_string(realm, args, 1);
        if (!v.ok()) return v;
        value_s = v.value;
    }
    js_to_cp(name_s.value, h.scratch1);
    if ((id == NID_SET_ATTRIBUTE || id == NID_TOGGLE_ATTRIBUTE) && !ist_xml_name(h.scratch1))
        return dom_throw(realm, 5, "the attribute name is not valid", 31);
    lower_for(h, e, h.scratch1);
    Attr* a = find_qualified(h, e, h.scratch1);
    switch (id) {
        case NID_GET_ATTRIBUTE:
            if (!a) return {STATUS_OK, val::realm_null(realm)};
            return chain_to_js(realm, a->value, h.scratch2);
        case NID_HAS_ATTRIBUTE: return boolean(realm, a != nullptr);
        case NID_SET_ATTRIBUTE: {
            const uint32_t name = a ? a->name : intern_cp(h, h.scratch1);
            if (name == 0) return {STATUS_NO_MEMORY, 0};
            Result<uint64_t> old = old_value(h, realm, a);
            if (!old.ok()) return old;
            js_to_cp(value_s, h.scratch2);
            uint32_t st = set_value(e, a, name, h.scratch2);
            if (st == STATUS_OK) st = after_change(h, realm, e, name, old.value);
            return {st, val::realm_undefined(realm)};
        }
        case NID_REMOVE_ATTRIBUTE: {
            if (!a) return undef(realm);
            const uint32_t name = a->name;
            Result<uint64_t> old = old_value(h, realm, a);
            if (!old.ok()) return old;
            if (!api::dom_attr_remove(e, name, a->ns)) return undef(realm);
            return {after_change(h, realm, e, name, old.value), val::realm_undefined(realm)};
        }
        case NID_TOGGLE_ATTRIBUTE: {
            const bool present = a != nullptr;
            const bool want = interp::args_count(args) > 1 ? interp::to_boolean(realm, arg(realm, args, 1)) : !present;
            if (want == present) return boolean(realm, want);
            uint32_t st = STATUS_OK;
            if (want) {
                const uint32_t name = intern_cp(h, h.scratch1);
                if (name == 0) return {STATUS_NO_MEMORY, 0};
                mem::cp_clear(h.scratch2);
                st = set_value(e, nullptr, name, h.scratch2);
                if (st == STATUS_OK) st = after_change(h, realm, e, name, val::realm_null(realm));
            } else {
                const uint32_t name = a->name;
                Result<uint64_t> old = old_value(h, realm, a);
                if (!old.ok()) return old;
                if (api::dom_attr_remove(e, name, a->ns)) st = after_change(h, realm, e, name, old.value);
            }
            return {st, val::as_value(want ? realm->true_val : realm->false_val)};
        }
        default: return undef(realm);
    }
}

}  // namespace domjs
