/*
 * Serves the control properties of form elements by reading and writing content attributes, with
 * helpers for element tests, attribute text and radio groups. form_fn checks the id and routes the
 * call: link and style go to the sheet flag, input, textarea, select and button to control, other
 * elements to a property on the script object. Setters end in attr_setzen, attr_leer_setzen or
 * attr_entfernen, which read the old value, change the attribute and then run after_change; a
 * textarea's value goes through its text instead. Reads decode into h.scratch1 and writes into
 * h.scratch2, so text left in either buffer is lost across calls into these helpers.
 */
#include "bindings/elements/el_form.h"

#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/elements.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_VALUE = 40215;
constexpr uint64_t NID_VALUE_SET = 40216;
constexpr uint64_t NID_DISABLED = 40217;
constexpr uint64_t NID_DISABLED_SET = 40218;
constexpr uint64_t NID_NAME = 40223;
constexpr uint64_t NID_PATTERN = 40227;
constexpr uint64_t NID_MAX_LENGTH = 40229;
constexpr uint64_t NID_MIN_LENGTH = 40231;
// A style sheet's disabled flag, served by the style bindings.
constexpr uint64_t NID_SHEET_DISABLED = 40084;
constexpr uint64_t NID_SHEET_DISABLED_SET = 40085;

// Ids run in pairs from here: an even offset is the getter, the odd one after it the setter. 40227
// has offset 12, so it is the getter of pair 6, "pattern".
constexpr uint64_t FIRST = 40215;
constexpr char EIGEN_KEY[] = "data-tamrel-eigenwert-";
// The key's length without its terminator; eigen_wert appends two digits after these bytes.
constexpr uint64_t EIGEN_KEY_N = 22;

struct Attrname {
    const char* bytes;
    uint64_t n;
};
// The attribute of each getter/setter pair, by (id - 40215) / 2.
constexpr Attrname ATTRS[10] = {{"value", 5},   {"disabled", 8},  {"required", 8},  {"readonly", 8},
                                {"name", 4},    {"checked", 7},   {"pattern", 7},   {"maxlength", 9},
                                {"minlength", 9}, {"multiple", 8}};

// The numbers are positions in ATTRS: disabled, required, readonly, checked and multiple.
// Reordering that table means changing them here, and the 5 that control tests for "checked".
bool is_bool_pair(uint64_t k) { return k == 1 || k == 2 || k == 3 || k == 5 || k == 9; }

Result<uint64_t> boolean(Realm* realm, bool b) { return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)}; }

// ToString of the first argument (undefined when none); a conversion that throws gives the empty
// string and leaves its exception pending.
Result<uint64_t> str_arg(Realm* realm, Args* args) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return s;
    if (interp::abrupt(realm) || !val::is_string(s.value)) return ascii_js(realm, "", 0);
    return s;
}

// Runs once the attribute has changed, so the caller must have read old beforehand. The change
// count and the style mark are updated even when the follow-up fails, because the tree is already
// different by then; only the mutation log is skipped.
uint32_t after_change(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    uint32_t st = live_attr_changed(h, realm, e, name);
    h.change_count++;
    mark_style(e);
    if (st == STATUS_OK) st = log_attr(h, realm, e, name, old);
    return st;
}

Result<uint64_t> text_getter(DomHost& h, Realm* realm, Elem* e, uint32_t name) {
    const Attr* a = node::attr_find(e, name, node::NS_NONE);
    return chain_to_js(realm, a ? a->value : nullptr, h.scratch1);
}

// Handles both homes of a value: the child text of a textarea and the "value" attribute of the
// other controls. Only the attribute path needs mark_text here.
Result<uint64_t> value_setter(DomHost& h, Realm* realm, Elem* e, Args* args) {
    const uint64_t undef = val::realm_undefined(realm);
    // The value of input and textarea treats null as the empty string, as HTML's bindings do.
    Result<uint64_t> s = val::is_null(arg(realm, args, 0)) ? ascii_js(realm, "", 0) : str_arg(realm, args);
    if (!s.ok()) return s;
    // A textarea's value is its text: one Text child, none for the empty string.
    if (ist_tag(h, e, "textarea", 8)) return {text_content_set(h, realm, e, s.value), undef};
    const uint32_t name = tag_id(h, "value", 5);
    if (name == 0) return {STATUS_OK, undef};
    const uint32_t st = attr_setzen(h, realm, e, name, s.value);
    if (st == STATUS_OK) mark_text(h, e);
    return {st, undef};
}

// Translates the disabled pair into the style bindings' own ids and forwards the call; the result
// is undefined while no such family is registered.
Result<uint64_t> sheet_disabled(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    const FamilyFn f = family_get(FAM_CSSOM);
    if (!f) return el_undef(realm);
    return f(h, realm, id == NID_DISABLED ? NID_SHEET_DISABLED : NID_SHEET_DISABLED_SET, this_v, args, 0);
}

Result<uint64_t> control(DomHost& h, Realm* realm, uint64_t id, Elem* e, Args* args) {
    const uint64_t undef = val::realm_undefined(realm);
    // k indexes ATTRS without a bounds check of its own; it relies on form_fn having limited id to
    // 40215 to 40234, which gives 0 to 9.
    const uint64_t k = (id - FIRST) / 2;
    const bool getter = (id - FIRST) % 2 == 0;
    // The value pair is answered before the table lookup, since a textarea's value is not an
    // attribute.
    if (id == NID_VALUE) {
        Flag f = steuer_wert(h, e, h.scratch1);
        if (f.status != STATUS_OK) return {f.status, 0};
        return cp_to_js(realm, h.scratch1);
    }
    if (id == NID_VALUE_SET) return value_setter(h, realm, e, args);
    const uint32_t name = tag_id(h, ATTRS[k].bytes, ATTRS[k].n);
    if (name == 0) return {STATUS_OK, undef};
    if (is_bool_pair(k)) {
        // Presence alone decides, so disabled="false" still reads as true.
        if (getter) return boolean(realm, node::attr_find(e, name, node::NS_NONE) != nullptr);
        if (interp::to_boolean(realm, arg(realm, args, 0))) {
            uint32_t st = attr_leer_setzen(h, realm, e, name);
            // Checking a radio button unchecks the rest of its group.
            if (st == STATUS_OK && k == 5 && ist_radio(h, e)) st = radio_andere_aus(h, realm, e);
            return {st, undef};
        }
        // Assigning false removes the attribute, as any value left in it would still read as true.
        return {attr_entfernen(h, realm, e, name), undef};
    }
    if (getter) {
        if (id == NID_NAME || id == NID_PATTERN) return text_getter(h, realm, e, name);
        if (id == NID_MAX_LENGTH || id == NID_MIN_LENGTH) {
            // A missing or unusable limit reads as -1, the value attr_zahl_von gives for no limit.
            const int64_t v = attr_zahl_von(h, e, ATTRS[k].bytes, ATTRS[k].n);
            return {STATUS_OK, val::smi_new(v)};
        }
        return {STATUS_OK, undef};
    }
    Result<uint64_t> s = str_arg(realm, args);
    if (!s.ok()) return s;
    return {attr_setzen(h, realm, e, name, s.value), undef};
}

// Compares unit by unit and case-sensitively. The lengths are compared first so that the two
// cursors, moving in step, stay within both texts.
uint8_t chain_gleich(const Chain* a, const Chain* b) {
    const uint64_t n = node::chain_len(a);
    if (n != node::chain_len(b)) return 0;
    ChainCursor ca;
    ChainCursor cb;
    node::lauf_start(ca, a);
    node::lauf_start(cb, b);
    for (uint64_t i = 0; i < n; i++)
        if (node::lauf_zeichen(ca) != node::lauf_zeichen(cb)) return 0;
    return 1;
}

// The search starts at the parent, so a form is never its own owner. The caller makes sure that
// the name "form" has an id.
const Node* form_von(DomHost& h, const Node* n) {
    const uint32_t form = tag_id(h, "form", 4);
    uint64_t steps = 0;
    for (const Node* p = n->parent; p && steps < PARENT_STEPS; p = p->parent, steps++)
        if (node::elem_is(p, form)) return p;
    return nullptr;
}

// The group's walk: the form owner's subtree, or the whole tree for a radio button without one,
// leaving out the subtrees of other forms, which own what they hold. Each node is met once.
struct Gruppe {
    Elem* self;
    Node* start;
    const Chain* name;
    uint32_t name_id;
    uint32_t form_id;
};

// Fills g and returns 1 only if e can have a group. Without a non-empty name it returns 0 before
// g.start is set, so g must not be walked then.
uint8_t gruppe_von(DomHost& h, Elem* e, Gruppe& g) {
    g.self = e;
    g.name_id = tag_id(h, "name", 4);
    g.form_id = tag_id(h, "form", 4);
    const Attr* a = g.name_id ? node::attr_find(e, g.name_id, node::NS_NONE) : nullptr;
    g.name = a ? a->value : nullptr;
    if (node::chain_len(g.name) == 0 || g.form_id == 0) return 0;
    g.start = const_cast<Node*>(form_von(h, e));
    if (!g.start) {
        // With no form owner the walk starts at the top of the tree; gruppe_weiter then steps over
        // every form it meets. A radio outside form F is therefore never grouped with one of the
        // same name inside F.
        g.start = e;
        for (uint64_t s = 0; g.start->parent && s < PARENT_STEPS; s++) g.start = g.start->parent;
    }
    return 1;
}

// The start node is exempt from the skip, because it may itself be the form that owns the group.
Node* gruppe_weiter(const Gruppe& g, Node* c) {
    if (c != g.start && node::elem_is(c, g.form_id)) {
        // Past the other form's subtree.
        while (c && c != g.start) {
            if (c->next_sibling) return c->next_sibling;
            // Climbing until a sibling turns up leaves the skipped form behind; reaching the start
            // means nothing follows it and the walk ends.
            c = c->parent;
        }
        return nullptr;
    }
    return api::dom_next(c, g.start);
}

uint8_t in_gruppe(DomHost& h, const Gruppe& g, const Node* c) {
    // ist_radio also proves that c is an element, which the cast below depends on. The group's own
    // button is left out, so callers deal with it themselves.
    if (c == g.self || !ist_radio(h, c)) return 0;
    const Attr* a = node::attr_find(static_cast<const Elem*>(c), g.name_id, node::NS_NONE);
    return a && chain_gleich(a->value, g.name);
}

}  // namespace

uint8_t ist_radio(DomHost& h, const Node* n) {
    if (!ist_tag(h, n, "input", 5)) return 0;
    // Overwrites h.scratch1, and so does each group walk through in_gruppe; a caller must not keep
    // text there. The type arrives lowered, so type="RADIO" matches too.
    input_typ(h, static_cast<const Elem*>(n), h.scratch1);
    return cp_ist(h.scratch1, "radio", 5);
}

RadioStand radio_stand(DomHost& h, Elem* e) {
    // Starts from e's own attributes, which are the whole answer when e has no group.
    RadioStand r{hat_attr(h, e, "required", 8), hat_attr(h, e, "checked", 7)};
    Gruppe g;
    if (!gruppe_von(h, e, g)) return r;
    const uint32_t req = tag_id(h, "required", 8);
    const uint32_t chk = tag_id(h, "checked", 7);
    uint64_t steps = 0;
    // Stops early once both flags are set, as further members cannot change the result.
    for (Node* c = g.start; c && steps < SUBTREE_STEPS && !(r.required && r.checked); c = gruppe_weiter(g, c), steps++) {
        if (!in_gruppe(h, g, c)) continue;
        const Elem* o = static_cast<const Elem*>(c);
        if (req && node::attr_find(o, req, node::NS_NONE)) r.required = 1;
        if (chk && node::attr_find(o, chk, node::NS_NONE)) r.checked = 1;
    }
    return r;
}

uint32_t radio_andere_aus(DomHost& h, Realm* realm, Elem* e) {
    Gruppe g;
    if (!gruppe_von(h, e, g)) return STATUS_OK;
    const uint32_t chk = tag_id(h, "checked", 7);
    if (chk == 0) return STATUS_OK;
    uint64_t steps = 0;
    for (Node* c = g.start; c && steps < SUBTREE_STEPS; c = gruppe_weiter(g, c), steps++) {
        // Members without "checked" are passed over, so they produce no mutation record.
        if (!in_gruppe(h, g, c) || !node::attr_find(static_cast<Elem*>(c), chk, node::NS_NONE)) continue;
        const uint32_t st = attr_entfernen(h, realm, static_cast<Elem*>(c), chk);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

uint32_t tag_id(DomHost& h, const char* name, uint64_t n) {
    if (!h.name_table) return 0;
    return names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(name), n);
}

// The namespace is tested before the name is looked up, so an SVG element called "script" does not
// match. An id of 0 means the lookup failed and must not match anything.
uint8_t ist_tag(DomHost& h, const Node* n, const char* name, uint64_t len) {
    const Elem* e = node::node_as_elem(n);
    if (!e || e->ns != node::NS_HTML) return 0;
    const uint32_t id = tag_id(h, name, len);
    return id != 0 && e->name == id;
}

uint8_t ist_script(DomHost& h, const Node* n) { return ist_tag(h, n, "script", 6); }

uint8_t ist_steuerelement(DomHost& h, const Node* n) {
    return ist_tag(h, n, "input", 5) || ist_tag(h, n, "textarea", 8) || ist_tag(h, n, "select", 6) ||
           ist_tag(h, n, "button", 6);
}

uint8_t in_datalist(DomHost& h, const Node* n) {
    const uint32_t id = tag_id(h, "datalist", 8);
    if (id == 0 || !n) return 0;
    uint64_t steps = 0;
    for (const Node* p = n->parent; p && steps < PARENT_STEPS; p = p->parent, steps++)
        if (node::elem_is(p, id)) return 1;
    return 0;
}

// The search continues past a fieldset that is not disabled, so a disabled one further out still
// counts.
uint8_t erbt_disabled(DomHost& h, const Node* n) {
    const uint32_t fs = tag_id(h, "fieldset", 8);
    const uint32_t dis = tag_id(h, "disabled", 8);
    if (fs == 0 || dis == 0 || !n) return 0;
    uint64_t steps = 0;
    for (const Node* p = n->parent; p && steps < PARENT_STEPS; p = p->parent, steps++)
        if (node::elem_is(p, fs) && node::attr_find(static_cast<const Elem*>(p), dis, node::NS_NONE)) return 1;
    return 0;
}

uint8_t hat_attr(DomHost& h, const Elem* e, const char* name, uint64_t n) {
    const uint32_t id = tag_id(h, name, n);
    return id != 0 && e && node::attr_find(e, id, node::NS_NONE) != nullptr;
}

// The return value separates an attribute that is present but empty (1, b empty) from an absent
// one (0, b empty).
uint8_t attr_text(DomHost& h, const Elem* e, const char* name, uint64_t n, CpBuf& b) {
    mem::cp_clear(b);
    const uint32_t id = tag_id(h, name, n);
    const Attr* a = id != 0 && e ? node::attr_find(e, id, node::NS_NONE) : nullptr;
    if (!a) return 0;
    node::chain_after_cpbuf(a->value, b);
    return 1;
}

// Unknown types are kept as written apart from case: type="Foo" gives "foo", not "text".
void input_typ(DomHost& h, const Elem* e, CpBuf& b) {
    (void)attr_text(h, e, "type", 4, b);
    if (b.len == 0) {
        // The loop also visits the literal's terminating zero, which the test keeps out of b.
        for (const char c : "text") if (c) mem::cp_push(b, uint32_t(c));
        return;
    }
    for (uint64_t i = 0; i < b.len; i++)
        if (b.ptr[i] >= 'A' && b.ptr[i] <= 'Z') b.ptr[i] += 32;
}

uint8_t cp_ist(const CpBuf& b, const char* bytes, uint64_t n) {
    if (b.len != n) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (b.ptr[i] != uint8_t(bytes[i])) return 0;
    return 1;
}

// Expects the lowered text that input_typ produces; "Hidden" would not match.
uint8_t typ_ausgenommen(const CpBuf& b) {
    return cp_ist(b, "hidden", 6) || cp_ist(b, "reset", 5) || cp_ist(b, "button", 6);
}

// A missing value is not an error: b stays empty and the status is OK. Only reading a textarea's
// text can report a failure.
Flag steuer_wert(DomHost& h, Node* n, CpBuf& b) {
    mem::cp_clear(b);
    if (ist_tag(h, n, "textarea", 8)) {
        Result<Chain*> c = api::dom_text_content(n);
        if (!c.ok()) return {c.status, 0};
        node::chain_after_cpbuf(c.value, b);
        return {STATUS_OK, 1};
    }
    (void)attr_text(h, node::node_as_elem(n), "value", 5, b);
    return {STATUS_OK, 1};
}

// "007" gives 7 and "2147483647" gives itself, while "2147483648", "12a" and "-5" all give -1.
int64_t attr_zahl_von(DomHost& h, const Elem* e, const char* name, uint64_t n) {
    const uint32_t id = tag_id(h, name, n);
    const Attr* a = id != 0 && e ? node::attr_find(e, id, node::NS_NONE) : nullptr;
    const Chain* c = a ? a->value : nullptr;
    const uint64_t len = node::chain_len(c);
    if (len == 0) return -1;
    // Digits only; a value past the long's range gives no limit (and no overflow on a text of a
    // million digits).
    int64_t v = 0;
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint64_t i = 0; i < len; i++) {
        const uint32_t u = node::lauf_zeichen(cur);
        if (u < '0' || u > '9') return -1;
        // Once v exceeds LIMIT_MAX it stops growing, so it never passes 21474836479. The loop
        // still runs on to check that the remaining units are digits.
        if (v <= LIMIT_MAX) v = v * 10 + int64_t(u - '0');
    }
    return v > LIMIT_MAX ? -1 : v;
}

// Keeps the value as an own property of the script object and leaves the element's attributes
// alone. Getter and setter ids of a pair share one key, so a call with at least one argument
// stores and one without reads.
Result<uint64_t> eigen_wert(DomHost& h, Realm* realm, uint64_t this_v, uint64_t id, Args* args) {
    (void)h;
    if (!val::is_object(this_v)) return el_undef(realm);
    const uint64_t k = (id - FIRST) / 2;
    char key[EIGEN_KEY_N + 2];
    for (uint64_t i = 0; i < EIGEN_KEY_N; i++) key[i] = EIGEN_KEY[i];
    // The units digit comes first: 40227 gives k = 6 and a key ending in "60".
    key[EIGEN_KEY_N] = char('0' + k % 10);
    key[EIGEN_KEY_N + 1] = char('0' + (k / 10) % 10);
    Result<uint64_t> kk = key_ascii_dom(realm, key, EIGEN_KEY_N + 2);
    if (!kk.ok()) return kk;
    JsObj* o = val::as_obj(this_v);
    if (args && interp::args_count(args) > 0) {
        // The property is not enumerable, so it stays out of for-in loops and Object.keys.
        const uint32_t st = interp::define_value(realm, o, kk.value, arg(realm, args, 0),
                                                 val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
        return {st, val::realm_undefined(realm)};
    }
    const val::Prop* p = val::obj_get_own(o, kk.value);
    if (!p) return el_undef(realm);
    // The property is configurable, so script can turn it into an accessor; its getter then has to
    // run through get_prop, as there is no plain value to return.
    if (val::prop_is_accessor(p)) return interp::get_prop(realm, this_v, kk.value);
    return {STATUS_OK, p->value};
}

uint32_t attr_setzen(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t s) {
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return old.status;
    js_to_cp(s, h.scratch2);
    Flag f = api::dom_attr_set_text(e, name, node::NS_NONE, 0, h.scratch2);
    if (f.status != STATUS_OK) return f.status;
    return after_change(h, realm, e, name, old.value);
}

// There is no shortcut for an attribute that is already present: assigning true twice goes through
// after_change twice and replaces any earlier text with the empty string.
uint32_t attr_leer_setzen(DomHost& h, Realm* realm, Elem* e, uint32_t name) {
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return old.status;
    mem::cp_clear(h.scratch2);
    Flag f = api::dom_attr_set_text(e, name, node::NS_NONE, 0, h.scratch2);
    if (f.status != STATUS_OK) return f.status;
    return after_change(h, realm, e, name, old.value);
}

uint32_t attr_entfernen(DomHost& h, Realm* realm, Elem* e, uint32_t name) {
    // Removing an absent attribute changes nothing, so it returns before the log, the change count
    // and the style mark.
    if (!node::attr_find(e, name, node::NS_NONE)) return STATUS_OK;
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return old.status;
    if (!api::dom_attr_remove(e, name, node::NS_NONE)) return STATUS_OK;
    return after_change(h, realm, e, name, old.value);
}

Result<uint64_t> form_fn(DomHost& h, Realm* realm, uint64_t id, Node* n, uint64_t this_v, Args* args) {
    Elem* e = node::node_as_elem(n);
    if (!e || id < FIRST || id > 40234) return el_undef(realm);
    // This test must come before the control test: link and style are not controls, and their
    // disabled flag would otherwise end up as a property on the script object.
    if ((id == NID_DISABLED || id == NID_DISABLED_SET) && e->ns == node::NS_HTML &&
        (e->name == NAME_LINK || e->name == NAME_STYLE))
        return sheet_disabled(h, realm, id, this_v, args);
    if (!ist_steuerelement(h, e)) return eigen_wert(h, realm, this_v, id, args);
    return control(h, realm, id, e, args);
}

}  // namespace domjs
