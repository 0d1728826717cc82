// ARIA reflection: the aria* properties and role of elements read and write their attributes; the
// enumerated ones answer their keyword in its canonical spelling.
#include "bindings/cssom/sheets.h"

#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_ARIA_GET = 40947;
constexpr uint64_t NID_ARIA_SET = 40948;
constexpr uint64_t ARIA_COUNT = 41;
constexpr uint64_t TABLE_COUNT = 21;  // table 0 is free text

struct Accessor {
    const char* property;
    const char* attribute;
    uint8_t table;
};

const Accessor ACCESSORS[ARIA_COUNT] = {
    {"ariaAtomic", "aria-atomic", 1},
    {"ariaAutoComplete", "aria-autocomplete", 2},
    {"ariaBrailleLabel", "aria-braillelabel", 0},
    {"ariaBrailleRoleDescription", "aria-brailleroledescription", 0},
    {"ariaBusy", "aria-busy", 3},
    {"ariaChecked", "aria-checked", 4},
    {"ariaColCount", "aria-colcount", 0},
    {"ariaColIndex", "aria-colindex", 0},
    {"ariaColSpan", "aria-colspan", 0},
    {"ariaCurrent", "aria-current", 5},
    {"ariaDisabled", "aria-disabled", 6},
    {"ariaExpanded", "aria-expanded", 7},
    {"ariaHasPopup", "aria-haspopup", 8},
    {"ariaHidden", "aria-hidden", 9},
    {"ariaInvalid", "aria-invalid", 10},
    {"ariaKeyShortcuts", "aria-keyshortcuts", 0},
    {"ariaLabel", "aria-label", 0},
    {"ariaLevel", "aria-level", 0},
    {"ariaLive", "aria-live", 11},
    {"ariaModal", "aria-modal", 12},
    {"ariaMultiLine", "aria-multiline", 13},
    {"ariaMultiSelectable", "aria-multiselectable", 14},
    {"ariaOrientation", "aria-orientation", 15},
    {"ariaPlaceholder", "aria-placeholder", 0},
    {"ariaPosInSet", "aria-posinset", 0},
    {"ariaPressed", "aria-pressed", 16},
    {"ariaReadOnly", "aria-readonly", 17},
    {"ariaRelevant", "aria-relevant", 0},
    {"ariaRequired", "aria-required", 18},
    {"ariaRoleDescription", "aria-roledescription", 0},
    {"ariaRowCount", "aria-rowcount", 0},
    {"ariaRowIndex", "aria-rowindex", 0},
    {"ariaRowSpan", "aria-rowspan", 0},
    {"ariaSelected", "aria-selected", 19},
    {"ariaSetSize", "aria-setsize", 0},
    {"ariaSort", "aria-sort", 20},
    {"ariaValueMax", "aria-valuemax", 0},
    {"ariaValueMin", "aria-valuemin", 0},
    {"ariaValueNow", "aria-valuenow", 0},
    {"ariaValueText", "aria-valuetext", 0},
    {"role", "role", 0},
};

// A keyword table: its keywords in order and the index of the answer for an unknown value
// (NONE: null).
constexpr uint8_t NONE = 0xFF;
struct Table {
    const char* words[7];
    uint8_t count;
    uint8_t unknown;
};

const Table TABLES[TABLE_COUNT] = {
    {{}, 0, NONE},
    {{"true", "false"}, 2, 1},                                                     // atomic
    {{"inline", "list", "both", "none"}, 4, 3},                                    // autocomplete
    {{"true", "false"}, 2, 1},                                                     // busy
    {{"true", "false", "mixed"}, 3, NONE},                                         // checked
    {{"page", "step", "location", "date", "time", "true", "false"}, 7, 5},         // current
    {{"true", "false"}, 2, 1},                                                     // disabled
    {{"true", "false"}, 2, NONE},                                                  // expanded
    {{"true", "false", "menu", "dialog", "listbox", "tree", "grid"}, 7, 1},        // haspopup
    {{"true", "false"}, 2, 1},                                                     // hidden
    {{"true", "false", "spelling", "grammar"}, 4, 0},                              // invalid
    {{"polite", "assertive", "off"}, 3, 2},                                        // live
    {{"true", "false"}, 2, 1},                                                     // modal
    {{"true", "false"}, 2, 1},                                                     // multiline
    {{"true", "false"}, 2, 1},                                                     // multiselectable
    {{"horizontal", "vertical"}, 2, NONE},                                         // orientation
    {{"true", "false", "mixed"}, 3, NONE},                                         // pressed
    {{"true", "false"}, 2, 1},                                                     // readonly
    {{"true", "false"}, 2, 1},                                                     // required
    {{"true", "false"}, 2, NONE},                                                  // selected
    {{"ascending", "descending", "other", "none"}, 4, 3},                          // sort
};

uint64_t text_len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

}  // namespace

uint64_t aria_enum_idx(uint64_t i) { return i < ARIA_COUNT ? ACCESSORS[i].table : 0; }

Result<uint64_t> aria_enum_get(Realm* realm, uint64_t table, uint8_t present, const CpBuf& value) {
    if (!present || table == 0 || table >= TABLE_COUNT) return {STATUS_OK, val::realm_null(realm)};
    const Table& t = TABLES[table];
    for (uint8_t k = 0; k < t.count; k++) {
        const uint64_t n = text_len(t.words[k]);
        if (value.len == n && cp_eq_lower(value, t.words[k], n)) return ascii_js(realm, t.words[k], n);
    }
    if (t.unknown == NONE) return {STATUS_OK, val::realm_null(realm)};
    return ascii_js(realm, t.words[t.unknown], text_len(t.words[t.unknown]));
}

uint32_t aria_install(DomHost& h, Realm* realm, JsObj* proto) {
    if (!h.name_table || !proto) return STATUS_OK;
    for (uint64_t i = 0; i < ARIA_COUNT; i++) {
        const Accessor& a = ACCESSORS[i];
        const uint32_t name = names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(a.attribute),
                                                    text_len(a.attribute));
        if (name == 0) return STATUS_NO_MEMORY;
        const uint64_t data = (aria_enum_idx(i) << 32) | name;
        if (const uint32_t st = acc(realm, proto, a.property, text_len(a.property), NID_ARIA_GET, NID_ARIA_SET, data))
            return st;
    }
    return STATUS_OK;
}

Result<uint64_t> aria_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    DomObj* o = as_dom(this_v);
    Elem* e = o && o->kind == KIND_NODE ? elem_of(this_v) : nullptr;
    JsObj* callee = val::as_obj(interp::current_native(realm));
    if (!e || !callee) return undef(realm);
    const uint64_t data = val::full(callee)->node;
    const uint32_t name = uint32_t(data);
    const uint64_t table = data >> 32;
    if (id == NID_ARIA_GET) {
        const Attr* a = node::attr_find(e, name, node::NS_NONE);
        mem::cp_clear(h.scratch1);
        if (a) node::chain_after_cpbuf(a->value, h.scratch1);
        if (table == 0) return a ? cp_to_js(realm, h.scratch1) : Result<uint64_t>{STATUS_OK, val::realm_null(realm)};
        return aria_enum_get(realm, table, a ? 1 : 0, h.scratch1);
    }
    Result<uint64_t> old = attr_old_value(h, realm, e, name);
    if (!old.ok()) return old;
    const uint64_t v = arg(realm, args, 0);
    if (val::is_null(v) || val::is_undefined(v)) {
        if (!api::dom_attr_remove(e, name, node::NS_NONE)) return undef(realm);
    } else {
        Result<uint64_t> text = interp::to_string(realm, v);
        if (!text.ok() || interp::abrupt(realm)) return text;
        js_to_cp(text.value, h.scratch2);
        Flag f = api::dom_attr_set_text(e, name, node::NS_NONE, 0, h.scratch2);
        if (f.status) return {f.status, 0};
    }
    if (const uint32_t st = live_attr_changed(h, realm, e, name)) return {st, 0};
    mark_style(h, e);
    if (const uint32_t st = log_attr(h, realm, e, name, old.value)) return {st, 0};
    return undef(realm);
}

}  // namespace domjs
