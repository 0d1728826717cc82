// getComputedStyle and the computed-style declaration: a small object that holds its element and
// reads each of a fixed list of 47 properties, when asked, from the computed style the live
// document holds for the element at that moment. The call and every read bring the live document
// up to date, but only when something changed since the last refresh: a page that reads styles
// in a loop pays one map lookup per read.
#include <cstring>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/events.h"
#include "bindings/web/web.h"
#include "css/clip.h"
#include "page/live.h"
#include "page/page.h"

namespace webjs {

namespace {

// The property table, slot by slot; slot numbers are what every getter carries.
const char* const CS_NAMES[CS_SLOTS] = {
    "display",          "position",          "visibility",        "opacity",
    "z-index",          "float",             "clear",             "box-sizing",
    "overflow",         "text-align",        "white-space",       "flex-direction",
    "flex-wrap",        "font-size",         "color",             "background-color",
    "margin-top",       "margin-right",      "margin-bottom",     "margin-left",
    "padding-top",      "padding-right",     "padding-bottom",    "padding-left",
    "border-top-width", "border-right-width", "border-bottom-width", "border-left-width",
    "width",            "height",            "min-width",         "max-width",
    "min-height",       "max-height",        "top",               "right",
    "bottom",           "left",              "line-height",       "flex-basis",
    "grid-template-columns", "grid-template-rows", "grid-auto-columns", "grid-auto-rows",
    "clip-path",        "clip-rule",         "clip"};

constexpr uint64_t CS_FIRST_LENGTH = 16;
constexpr uint64_t CS_LAST_LENGTH = 39;
constexpr uint64_t CS_GRID_COLUMNS = 40;
constexpr uint64_t CS_GRID_ROWS = 41;
constexpr uint64_t CS_GRID_AUTO_COLUMNS = 42;
constexpr uint64_t CS_GRID_AUTO_ROWS = 43;
constexpr uint64_t CS_CLIP_PATH = 44;
constexpr uint64_t CS_CLIP_RULE = 45;
constexpr uint64_t CS_CLIP = 46;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> empty(Realm* realm) { return domjs::ascii_js(realm, "", 0); }

Result<uint64_t> slot_name(WebState& w, Realm* realm, uint64_t slot) {
    return domjs::ascii_js(realm, reinterpret_cast<const char*>(cs_ptr(w, slot)), cs_name_len(w, slot));
}

Result<uint64_t> lit_js(WebState& w, Realm* realm, const char* s) {
    mem::buf_clear(w.bytes);
    buf_lit(w, s, std::strlen(s));
    return bytes_js(w, realm);
}

Result<uint64_t> length_text(WebState& w, Realm* realm, const Style& s, uint64_t k) {
    switch (s.units[k]) {
        case cascade::UNIT_AUTO: return lit_js(w, realm, "auto");
        case cascade::UNIT_NONE: return lit_js(w, realm, "none");
        case cascade::UNIT_NORMAL: return lit_js(w, realm, "normal");
        case cascade::UNIT_PCT: return num_text(w, realm, UNIT_SEL_PCT, s.lengths[k]);
        case cascade::UNIT_NUMBER: return num_text(w, realm, UNIT_SEL_NONE, s.lengths[k]);
        case cascade::UNIT_PX_PCT: return calc_text(w, realm, s.lengths[k], s.pct[k]);
        default: return num_text(w, realm, UNIT_SEL_PX, s.lengths[k]);
    }
}

Result<uint64_t> shape_text(WebState& w, Realm* realm, const Form* f, const char* none) {
    if (!f) return lit_js(w, realm, none);
    mem::buf_clear(w.bytes);
    clip::form_schreiben(w.bytes, f);
    return bytes_js(w, realm);
}

LiveCtx* live_of(const WebState& w) { return w.host ? static_cast<LiveCtx*>(w.host->live_page) : nullptr; }

// Where computed styles and boxes are read: the shell's page itself when the geometry mode keeps
// that up to date and it shows this document, else the host's live copy.
struct Source {
    Document* doc;
    gc::GcMap* styles;
    Box* root;
};

Source source_of(const WebState& w) {
    if (domjs::geo_mode() == domjs::GEO_PAGE) {
        Document* d = page::page_dokument();
        if (d && d == w.host->main_document) return {d, page::page_kept_styles(), page::page_wurzel()};
    }
    const LiveCtx* live = live_of(w);
    if (!live) return {nullptr, nullptr, nullptr};
    return {live::live_document(live), live::live_styles(live), live::live_root_box(live)};
}

// The state a refresh of the live document depends on. Every scripted change advances the
// change generation or the host's change count; the rest is the page itself and its viewport.
struct Stamp {
    uint64_t gen, count;
    const void* live;
    const void* doc;
    double vw, vh;
};

Stamp stamp_now(const WebState& w) {
    const LiveCtx* live = live_of(w);
    return {domjs::change_gen(), w.host->change_count, live, live ? live::live_document(live) : nullptr,
            w.host->viewport_w, w.host->viewport_h};
}

bool stamp_same(const WebState& w, const Stamp& s) {
    return w.cs_fresh && w.cs_gen == s.gen && w.cs_count == s.count && w.cs_live == s.live && w.cs_doc == s.doc &&
           w.cs_vw == s.vw && w.cs_vh == s.vh;
}

// Brings the live document up to date for a getComputedStyle call, unless nothing it depends on
// changed since the last one. Running animations change styles with time alone: with any, every
// call refreshes.
void refresh(WebState& w) {
    domjs::DomHost& h = *w.host;
    if (domjs::geo_mode() == domjs::GEO_PAGE) {
        domjs::live_ready(h);  // flushes once per change generation by itself
        return;
    }
    LiveCtx* live = live_of(w);
    if (!live || !h.main_document) return;
    const bool animated = gc::vec_len(live::live_wanims(live)) > 0;
    if (!animated && stamp_same(w, stamp_now(w))) return;
    if (live::live_document(live) != h.main_document) (void)live::live_load(live, h.main_document);
    else (void)live::live_auffrischen(live, h.change_count);
    const Stamp s = stamp_now(w);
    w.cs_gen = s.gen;
    w.cs_count = s.count;
    w.cs_live = s.live;
    w.cs_doc = s.doc;
    w.cs_vw = s.vw;
    w.cs_vh = s.vh;
    w.cs_fresh = 1;
}

// The node of a declaration, or none; `ok` false when `this` is no declaration at all.
Node* decl_node(uint64_t this_v, bool* ok) {
    JsObj* o = val::as_obj(this_v);
    *ok = o && val::obj_is_full(o) && val::full(o)->slot_c != 0;
    if (!*ok) return nullptr;
    return domjs::node_of(val::full(o)->slot_c);
}

Result<uint64_t> not_a_decl(Realm* realm) { return type_err(realm, "not a CSSStyleDeclaration", 25); }

Result<uint64_t> make_decl(WebState& w, Realm* realm, Node* n) {
    Result<uint64_t> wrapper = domjs::wrap_node(*w.host, realm, n);
    if (!wrapper.ok()) return wrapper;
    Result<JsObj*> d = val::obj_new_proto(realm, gc::vec_get_ref<JsObj>(w.protos, WP_COMPUTED_STYLE));
    if (!d.ok() || !d.value) return {STATUS_NO_MEMORY, 0};
    gc::set(d.value, &val::full(d.value)->slot_c, wrapper.value);
    return {STATUS_OK, val::as_value(d.value)};
}

Result<uint64_t> get_computed_style(WebState& w, Realm* realm, Args* args) {
    // Only an element wrapper: another host object's payload is no node at all.
    Node* n = domjs::elem_of(arg(realm, args, 0));
    if (!n) return type_err(realm, "getComputedStyle needs an element", 33);
    refresh(w);
    if (domjs::geo_mode() != domjs::GEO_PAGE)
        if (LiveCtx* live = live_of(w))
            if (const uint32_t st = style_load_zustellen(w, realm, live)) return {st, 0};
    if (interp::abrupt(realm)) return undef(realm);
    return make_decl(w, realm, n);
}

Result<uint64_t> item(WebState& w, Realm* realm, Args* args) {
    Result<uint64_t> r = interp::to_number(realm, arg(realm, args, 0));
    if (!r.ok() || interp::abrupt(realm)) return {r.status, val::realm_undefined(realm)};
    double d = 0;
    std::memcpy(&d, &r.value, sizeof d);
    // Truncated toward zero; NaN, the infinities and negatives of -1 and below name no slot.
    if (!(d > -1 && d < double(CS_SLOTS))) return empty(realm);
    return slot_name(w, realm, uint64_t(int64_t(d)));
}

Result<uint64_t> property_value(WebState& w, Realm* realm, Node* n, Args* args) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok() || interp::abrupt(realm)) return {s.status, val::realm_undefined(realm)};
    domjs::js_to_cp(s.value, w.cp);
    const uint64_t slot = cs_lookup(w, w.cp);
    if (slot >= CS_SLOTS) return empty(realm);
    return cs_value(w, realm, n, slot);
}

Result<uint64_t> iterate(Realm* realm, uint64_t this_v) {
    JsObj* ap = val::realm_proto(realm, val::PROTO_ARRAY);
    val::JsSym* it = val::realm_well_known(realm, val::WK_ITERATOR);
    if (!ap || !it) return undef(realm);
    Result<uint64_t> f = interp::get_prop(realm, val::as_value(ap), val::key_for_symbol(it));
    if (!f.ok() || interp::abrupt(realm)) return {f.status, val::realm_undefined(realm)};
    if (!val::is_callable(f.value)) return type_err(realm, "no array iterator", 17);
    return interp::call_function(realm, f.value, this_v, nullptr);
}

}  // namespace

void cs_fill(WebState& w) {
    std::memset(w.cs_table, ' ', sizeof w.cs_table);
    for (uint64_t i = 0; i < CS_SLOTS; i++) {
        const uint64_t n = std::strlen(CS_NAMES[i]);
        std::memcpy(w.cs_table + i * CS_SLOT_BYTES, CS_NAMES[i], n < CS_SLOT_BYTES ? n : CS_SLOT_BYTES);
    }
}

uint8_t cs_at(const WebState& w, uint64_t i) { return i < sizeof w.cs_table ? uint8_t(w.cs_table[i]) : 0; }

const uint8_t* cs_ptr(const WebState& w, uint64_t slot) {
    return reinterpret_cast<const uint8_t*>(w.cs_table) + (slot < CS_SLOTS ? slot : 0) * CS_SLOT_BYTES;
}

uint64_t cs_name_len(const WebState& w, uint64_t slot) {
    const uint8_t* p = cs_ptr(w, slot);
    uint64_t n = 0;
    while (n < CS_SLOT_BYTES && p[n] != ' ') n++;
    return n;
}

uint64_t cs_lookup(const WebState& w, const CpBuf& text) {
    for (uint64_t s = 0; s < CS_SLOTS; s++) {
        const uint64_t n = cs_name_len(w, s);
        if (n != text.len) continue;
        const uint8_t* p = cs_ptr(w, s);
        uint64_t i = 0;
        while (i < n && text.ptr[i] == p[i]) i++;
        if (i == n) return s;
    }
    return CS_NO_SLOT;
}

Result<uint64_t> cs_value(WebState& w, Realm* realm, Node* n, uint64_t slot) {
    const Source src = source_of(w);
    // A detached element keeps a stale entry in the style map until the next full restyle: only an
    // element of the document has a computed style.
    if (!src.doc || !src.styles || !n || n->kind != node::KIND_ELEM || domjs::host_including_root(*w.host, n) != src.doc)
        return empty(realm);
    uint64_t v = 0;
    if (!gc::map_get(src.styles, reinterpret_cast<uint64_t>(n), &v) || !v) return empty(realm);
    const Style* s = reinterpret_cast<const Style*>(v);
    if (slot <= CS_VISIBILITY) return cs_keyword(realm, slot, *s);
    if (slot >= CS_FIRST_LENGTH && slot <= CS_LAST_LENGTH) return length_text(w, realm, *s, slot - CS_FIRST_LENGTH);
    switch (slot) {
        case 3: return num_text(w, realm, UNIT_SEL_NONE, s->opacity);
        case 4: return s->z_auto == 1 ? lit_js(w, realm, "auto") : num_text(w, realm, UNIT_SEL_NONE, s->z_index);
        case 13: return num_text(w, realm, UNIT_SEL_PX, s->font_size);
        case 14: return color_text(w, realm, s->colors[cascade::COLOR_TEXT]);
        case 15: return color_text(w, realm, s->colors[cascade::COLOR_BACKGROUND]);
        case CS_GRID_COLUMNS: return grid_template_text(w, realm, src.root, n, s->grid_columns, true);
        case CS_GRID_ROWS: return grid_template_text(w, realm, src.root, n, s->grid_rows, false);
        case CS_GRID_AUTO_COLUMNS: return tracklist_text(w, realm, s->grid_auto_columns);
        case CS_GRID_AUTO_ROWS: return tracklist_text(w, realm, s->grid_auto_rows);
        case CS_CLIP_PATH: return shape_text(w, realm, s->clip_path, "none");
        case CS_CLIP_RULE: return lit_js(w, realm, s->clip_rule == 1 ? "evenodd" : "nonzero");
        case CS_CLIP: return shape_text(w, realm, s->clip_alt, "auto");
        default: return empty(realm);  // slots 5 to 12: not given
    }
}

uint32_t style_load_zustellen(WebState& w, Realm* realm, LiveCtx* live) {
    gc::GcVec* fresh = live::live_frisch_nehmen(live);
    const uint64_t n = gc::vec_len(fresh);
    domjs::DomHost& h = *w.host;
    for (uint64_t i = 0; i < n; i++) {
        Node* e = gc::vec_get_ref<Node>(fresh, i);
        if (!e) continue;
        if (!h.load_reported) {
            Result<gc::GcMap*> made = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
            if (!made.ok() || !made.value) return STATUS_NO_MEMORY;
            h.load_reported = made.value;
        }
        const uint64_t key = reinterpret_cast<uint64_t>(e);
        uint64_t v = 0;
        if (gc::map_get(h.load_reported, key, &v)) continue;
        if (const uint32_t st = gc::map_put(h.load_reported, key, key)) return st;
        Result<uint8_t> r = domjs::host_dispatch_named(h, realm, e, "load", 4, 0, 0);
        if (!r.ok()) return r.status;
    }
    return STATUS_OK;
}

// The declaration prototype: getPropertyValue, item and length; a getter per property under its
// dashed and its camel-case name; the index keys "0" to "46"; iteration over the names. Then the
// global getComputedStyle.
uint32_t install_computed(WebState& w, Realm* realm) {
    JsObj* p = gc::vec_get_ref<JsObj>(w.protos, WP_COMPUTED_STYLE);
    cs_fill(w);
    uint32_t st = nat(realm, p, "getPropertyValue", 16, NID_CS_GET_PROPERTY_VALUE, 1);
    if (st == STATUS_OK) st = nat(realm, p, "item", 4, NID_CS_ITEM, 1);
    if (st == STATUS_OK) st = domjs::acc(realm, p, "length", 6, NID_CS_LENGTH, 0, 0);
    if (st != STATUS_OK) return st;
    char camel[CS_SLOT_BYTES];
    for (uint64_t i = 0; i < CS_SLOTS; i++) {
        const char* name = reinterpret_cast<const char*>(cs_ptr(w, i));
        const uint64_t n = cs_name_len(w, i);
        if ((st = domjs::acc(realm, p, name, n, NID_CS_PROPERTY, 0, i))) return st;
        uint64_t k = 0;
        for (uint64_t j = 0; j < n; j++) {
            if (name[j] == '-' && j + 1 < n) {
                const char c = name[++j];
                camel[k++] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
            } else if (name[j] != '-') {
                camel[k++] = name[j];
            }
        }
        if (k == n) continue;  // no dash: the dashed name is the camel-case one
        Result<uint64_t> g = interp::make_native(realm, NID_CS_PROPERTY, 0, reinterpret_cast<const uint8_t*>(name), n);
        if (!g.ok()) return g.status;
        val::full(val::as_obj(g.value))->node = i;
        Result<uint64_t> key = domjs::key_ascii_dom(realm, camel, k);
        if (!key.ok()) return key.status;
        if ((st = interp::define_accessor(realm, p, key.value, g.value, val::realm_undefined(realm),
                                          val::ATTR_CONFIGURABLE)))
            return st;
    }
    for (uint64_t i = 0; i < CS_SLOTS; i++) {
        Result<uint64_t> g = interp::make_native(realm, NID_CS_INDEX, 0, cs_ptr(w, i), cs_name_len(w, i));
        if (!g.ok()) return g.status;
        val::full(val::as_obj(g.value))->node = i;
        Result<uint64_t> num = val::realm_num(realm, double(i));
        if (!num.ok()) return num.status;
        Result<uint64_t> key = interp::to_property_key(realm, num.value);
        if (!key.ok()) return key.status;
        if ((st = interp::define_accessor(realm, p, key.value, g.value, val::realm_undefined(realm),
                                          val::ATTR_CONFIGURABLE)))
            return st;
    }
    if (val::JsSym* it = val::realm_well_known(realm, val::WK_ITERATOR)) {
        Result<uint64_t> f = interp::make_native(realm, NID_CS_ITERATOR, 0, reinterpret_cast<const uint8_t*>("values"), 6);
        if (!f.ok()) return f.status;
        if ((st = interp::define_value(realm, p, val::key_for_symbol(it), f.value,
                                       val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE)))
            return st;
    }
    return nat(realm, realm->global, "getComputedStyle", 16, NID_GET_COMPUTED_STYLE, 2);
}

Result<uint64_t> cs_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    if (id == NID_GET_COMPUTED_STYLE) return get_computed_style(w, realm, args);
    bool ok = false;
    Node* n = decl_node(this_v, &ok);
    if (!ok) return not_a_decl(realm);
    switch (id) {
        case NID_CS_LENGTH: return val::realm_num(realm, double(CS_SLOTS));
        case NID_CS_ITEM: return item(w, realm, args);
        case NID_CS_INDEX: {
            const int64_t slot = slot_of(interp::current_native(realm));
            if (slot < 0 || uint64_t(slot) >= CS_SLOTS) return undef(realm);
            return slot_name(w, realm, uint64_t(slot));
        }
        // A declaration is live: each read sees the styles as they are now (the refresh costs a
        // few comparisons when nothing changed).
        case NID_CS_PROPERTY: {
            const int64_t slot = slot_of(interp::current_native(realm));
            if (slot < 0 || uint64_t(slot) >= CS_SLOTS) return empty(realm);
            refresh(w);
            return cs_value(w, realm, n, uint64_t(slot));
        }
        case NID_CS_GET_PROPERTY_VALUE: refresh(w); return property_value(w, realm, n, args);
        case NID_CS_ITERATOR: return iterate(realm, this_v);
        default: return undef(realm);
    }
}

}  // namespace webjs
