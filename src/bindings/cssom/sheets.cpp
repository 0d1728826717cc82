// Style sheets for scripts: document.styleSheets, the sheet of style and link elements, the
// CSSStyleSheet constructor and the members of StyleSheetList, CSSStyleSheet, CSSRuleList and
// CSSStyleRule.
#include "bindings/cssom/sheets.h"

#include "html/api.h"
#include "js/gen/gen.h"

namespace domjs {

namespace {

// Native ids.
constexpr uint64_t NID_SHEET_CTOR = 40070;
constexpr uint64_t NID_REPLACE_SYNC = 40071;
constexpr uint64_t NID_REPLACE = 40072;
constexpr uint64_t NID_SHEET_HREF = 40073;
constexpr uint64_t NID_SHEET_TYPE = 40074;
constexpr uint64_t NID_SHEET_MEDIA = 40075;
constexpr uint64_t NID_SHEETS_LENGTH = 40076;
constexpr uint64_t NID_SHEETS_ITEM = 40077;
constexpr uint64_t NID_RULES_LENGTH = 40078;
constexpr uint64_t NID_RULES_ITEM = 40079;
constexpr uint64_t NID_RULE_STYLE = 40080;
constexpr uint64_t NID_RULE_SHEET = 40081;
constexpr uint64_t NID_RULE_TYPE = 40082;
constexpr uint64_t NID_SELECTOR_SET = 40083;
// The two element ids take a style or link element as this. cssom_fn finds the element's sheet
// first and then handles the setter as the sheet's own disabled setter.
constexpr uint64_t NID_ELEM_DISABLED = 40084;
constexpr uint64_t NID_ELEM_DISABLED_SET = 40085;
constexpr uint64_t NID_SHEET_PARENT = 40086;
constexpr uint64_t NID_SHEET_TITLE = 40087;
constexpr uint64_t NID_STYLE_SHEETS = 40290;
constexpr uint64_t NID_ELEM_SHEET = 40291;
constexpr uint64_t NID_CSS_RULES = 40292;
constexpr uint64_t NID_INSERT_RULE = 40293;
constexpr uint64_t NID_DELETE_RULE = 40294;
constexpr uint64_t NID_OWNER_NODE = 40295;
constexpr uint64_t NID_SHEET_DISABLED = 40296;
constexpr uint64_t NID_SHEET_DISABLED_SET = 40297;
constexpr uint64_t NID_SELECTOR_TEXT = 40298;
constexpr uint64_t NID_RULE_CSS_TEXT = 40299;

// A number beyond every rule count: indices too large for a signed 64-bit integer.
constexpr uint64_t INDEX_BEYOND = ~uint64_t(0);
// A double cannot hold 2^63 - 1, so this literal rounds up to 2^63. Comparing with it catches
// exactly the positive doubles that no longer fit a signed 64-bit integer.
constexpr double I64_LIMIT = 9223372036854775807.0;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }
// Script booleans are the realm's two shared objects, so the answer picks one of them and
// allocates nothing.
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}

// to_number hands its double back as a raw 64-bit word. The copy reinterprets those bits, whereas
// a cast would convert the word as an integer.
double f64_of(uint64_t bits) {
    double d;
    __builtin_memcpy(&d, &bits, 8);
    return d;
}

// The namespace test matters because other vocabularies, SVG among them, also have an element
// named style, and such elements get no sheet here.
bool owns_sheet(const Node* n) {
    const Elem* e = node::node_as_elem(n);
    return e && e->ns == node::NS_HTML && (e->name == NAME_STYLE_EL || e->name == NAME_LINK);
}

// A rule index from ToNumber's answer: positive numbers truncated towards zero, everything else 0.
uint64_t index_of(double d) {
    // Written as a negation so that NaN, for which every comparison is false, lands here with zero
    // and the negative numbers.
    if (!(d > 0)) return 0;
    // This must come before the cast, since converting an out-of-range double to an integer is
    // undefined in C++. 2.9 passes and becomes 2, while 1e300 and Infinity become INDEX_BEYOND.
    if (d >= I64_LIMIT) return INDEX_BEYOND;
    return uint64_t(d);
}

// The name id of an ASCII name in the document's table; 0 when there is none.
uint32_t name_id(DomHost& h, const char* s, uint64_t n) {
    if (!h.name_table) return 0;
    return names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>(s), n);
}

// Whether the attribute value holds the word, ASCII case-insensitive, among its white-space
// separated words.
bool has_word(const Chain* v, const char* w, uint64_t wn) {
    // Each round skips spaces, then takes one word as the range from start to i. For "alternate
    // StyleSheet" and the word "stylesheet", the first range has length 9 and is skipped, and the
    // second has length 10 and matches after folding.
    const uint64_t n = node::chain_len(v);
    uint64_t i = 0;
    auto space = [](uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (i < n) {
        while (i < n && space(node::chain_at(v, i))) i++;
        const uint64_t start = i;
        while (i < n && !space(node::chain_at(v, i))) i++;
        // This also drops the empty range left by trailing white space, where start already equals
        // n.
        if (i - start != wn) continue;
        bool same = true;
        for (uint64_t k = 0; k < wn && same; k++) {
            uint32_t c = node::chain_at(v, start + k);
            // Only the attribute's letters are folded, so the word passed in must already be lower
            // case.
            if (c >= 'A' && c <= 'Z') c += 0x20;
            same = c == uint32_t(uint8_t(w[k]));
        }
        if (same) return true;
    }
    return false;
}

// A link fetches a sheet: a non-empty href and a rel naming "stylesheet".
bool link_holt_etwas(DomHost& h, const Elem* e) {
    const uint32_t href = name_id(h, "href", 4), rel = name_id(h, "rel", 3);
    // Id 0 means the table has no such name, so there is no attribute to look up and the link
    // counts as fetching nothing.
    if (!href || !rel) return false;
    const Chain* hv = node::attr_value(e, href, node::NS_NONE);
    return node::chain_len(hv) != 0 && has_word(node::attr_value(e, rel, node::NS_NONE), "stylesheet", 10);
}

// The wrapper holds its Sheet in extra1 and, for a rule, the rule in extra2.
DomObj* rule_wrapper(uint64_t v) {
    // The kind is tested before extra2 is trusted as a rule, because other kinds of DomObj use the
    // extra words for other things. A null answer covers both a foreign object and a wrapper
    // without a rule.
    DomObj* o = as_dom(v);
    return o && o->kind == KIND_RULE && o->extra2 ? o : nullptr;
}

// A new list object of the prototype holding the vector's words (wrappers), its length n.
Result<uint64_t> list_of(DomHost& h, Realm* realm, uint32_t proto, const uint64_t* words, gc::GcVec* v, uint64_t n) {
    // The list is a real script array whose prototype is swapped for the list interface, so
    // indexing works by the engine's own means. It is a snapshot: rules or sheets added later do
    // not appear in it. The entries come from words when that is given, otherwise from v, which
    // must then hold at least n of them.
    Result<JsObj*> a = val::array_new(realm);
    if (!a.ok() || !a.value) return {STATUS_NO_MEMORY, 0};
    val::obj_set_proto(a.value, host_proto(h, proto));
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t w = words ? words[i] : gc::vec_get(v, i);
        if (const uint32_t st = val::elems_push(realm, a.value, w)) return {st, 0};
    }
    Result<bool> l = val::array_set_length(realm, a.value, n);
    if (!l.ok()) return {l.status, 0};
    return {STATUS_OK, val::as_value(a.value)};
}

// The owner's rule list goes into the map of edited sheets, and the owner is marked so that the
// page collects its sheets again.
uint32_t edited(DomHost& h, Sheet* s) {
    // A constructed sheet has no owner element, so there is nothing to register it under and
    // nothing to mark. Callers can therefore call this after every change without asking which
    // kind of sheet they hold.
    if (!s->owner) return STATUS_OK;
    if (const uint32_t st = cssomjs::om_eintragen(s, h.css_tokens, h.scratch1)) return st;
    // The marks follow the registration, so a failed registration returns before the page is told
    // of a change.
    mark_style(h, s->owner);
    mark_text(h, s->owner);
    return STATUS_OK;
}

Result<uint64_t> style_sheets(DomHost& h, Realm* realm) {
    Result<gc::GcVec*> v = doc_blaetter(h);
    // Two failures are told apart: a status from the walk is passed on, while a good status
    // without a vector is reported as memory running out.
    if (!v.ok() || !v.value) return {v.ok() ? STATUS_NO_MEMORY : v.status, 0};
    const uint64_t n = gc::vec_len(v.value);
    // The wrappers replace the sheets in the vector, which keeps them alive meanwhile.
    for (uint64_t i = 0; i < n; i++) {
        // Each read of document.styleSheets builds a new list, but sheet_obj returns the wrapper
        // kept in the sheet, so the entries stay identical from one read to the next.
        Result<uint64_t> w = sheet_obj(h, realm, gc::vec_get_ref<Sheet>(v.value, i));
        if (!w.ok()) return w;
        gc::vec_set(v.value, i, w.value);
    }
    return list_of(h, realm, P_SHEET_LIST, nullptr, v.value, n);
}

Result<uint64_t> list_item(Realm* realm, uint64_t this_v, Args* args) {
    JsObj* o = val::as_obj(this_v);
    if (!o) return null_of(realm);
    Result<uint64_t> num = interp::to_number(realm, arg(realm, args, 0));
    // A throwing valueOf leaves a good status with a throw pending in the realm, so both are
    // tested. The same pair of tests follows each conversion of a script value in these natives.
    if (!num.ok() || interp::abrupt(realm)) return num;
    const double d = f64_of(num.value);
    if (d < 0 || !(d < I64_LIMIT)) return null_of(realm);
    const uint64_t i = uint64_t(d);
    // The bounds are read after the conversion, which may run script that changes the list. The
    // list being an array, its length and its stored elements are separate limits, and an index
    // has to lie below both.
    if (i >= val::array_length(o) || i >= val::elems_len(o)) return null_of(realm);
    return {STATUS_OK, val::elems_get(realm, o, i)};
}

Result<uint64_t> css_rules(DomHost& h, Realm* realm, Sheet* s) {
    // A sheet marked fremd is refused before any of its rules is read or wrapped.
    if (s->fremd) {
        // The array's size includes the closing zero byte, hence the minus one wherever such a
        // message is passed on.
        static const char msg[] = "cssRules an einem Blatt fremden Ursprungs";
        return dom_throw_named(realm, "SecurityError", 13, msg, sizeof msg - 1);
    }
    Result<uint64_t> n = cssomjs::sheet_regel_zahl(s, h.css_tokens, h.scratch1);
    if (!n.ok()) return n;
    // The vector of references keeps the finished wrappers alive while later rounds allocate more
    // of them.
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status || !v.value) return {STATUS_NO_MEMORY, 0};
    for (uint64_t i = 0; i < n.value; i++) {
        Result<Cv*> r = cssomjs::sheet_regel(s, h.css_tokens, h.scratch1, i);
        if (r.status) return {r.status, 0};
        // Every read of cssRules makes new rule wrappers, so two reads give different objects for
        // the same rule. A missing rule becomes a null entry, which keeps the later indices in
        // place.
        Result<uint64_t> w = regel_obj(h, realm, r.value, s);
        if (!w.ok()) return w;
        if (const uint32_t st = gc::vec_push(v.value, w.value)) return {st, 0};
    }
    return list_of(h, realm, P_RULE_LIST, nullptr, v.value, n.value);
}

Result<uint64_t> insert_rule(DomHost& h, Realm* realm, Sheet* s, Args* args) {
    Result<uint64_t> text = interp::to_string(realm, arg(realm, args, 0));
    if (!text.ok() || interp::abrupt(realm)) return text;
    // With fewer than two arguments the rule goes to the front, at index 0.
    uint64_t index = 0;
    if (args && interp::args_count(args) >= 2) {
        // The text is held by the argument vector while the index converts, which may run script.
        Result<uint64_t> num = interp::to_number(realm, arg(realm, args, 1));
        if (!num.ok() || interp::abrupt(realm)) return num;
        index = index_of(f64_of(num.value));
    }
    // The text is copied into the scratch buffer only after both conversions, because script run
    // by the second one may call natives that overwrite the same buffer.
    js_to_cp(text.value, h.scratch2);
    Result<uint64_t> r = cssomjs::sheet_einfuegen(s, h.css_tokens, h.scratch1, h.scratch2, index);
    if (r.status) return {r.status, 0};
    // The result word carries either a position or one of two error codes, so both codes must be
    // ruled out before it is returned as a number.
    if (r.value == cssomjs::INSERT_INDEX_ERROR) {
        static const char msg[] = "insertRule: Index hinter der letzten Reg";
        return dom_throw_named(realm, "IndexSizeError", 14, msg, sizeof msg - 1);
    }
    if (r.value == cssomjs::INSERT_SYNTAX_ERROR) {
        static const char msg[] = "insertRule: kein gueltiger Regeltext";
        return dom_throw_named(realm, "SyntaxError", 11, msg, sizeof msg - 1);
    }
    // Reached only after a successful insertion, so a refused rule neither registers the sheet nor
    // marks its element.
    if (const uint32_t st = edited(h, s)) return {st, 0};
    Result<val::Value> num = val::realm_num(realm, double(r.value));
    return {num.status, num.value};
}

Result<uint64_t> delete_rule(DomHost& h, Realm* realm, Sheet* s, Args* args) {
    Result<uint64_t> num = interp::to_number(realm, arg(realm, args, 0));
    if (!num.ok() || interp::abrupt(realm)) return num;
    const uint64_t index = index_of(f64_of(num.value));
    Result<uint8_t> r = cssomjs::sheet_loeschen(s, h.css_tokens, h.scratch1, index);
    if (r.status) return {r.status, 0};
    // A zero answer means that no rule stood at the index. The sheet is then not registered as
    // edited and the owner gets no marks.
    if (!r.value) {
        static const char msg[] = "deleteRule: Index hinter der letzten Reg";
        return dom_throw_named(realm, "IndexSizeError", 14, msg, sizeof msg - 1);
    }
    if (const uint32_t st = edited(h, s)) return {st, 0};
    return undef(realm);
}

// Serves both replaceSync and replace, which share the checks and the work and differ in how they
// report: the first throws or returns undefined, the second answers with a promise.
Result<uint64_t> replace(DomHost& h, Realm* realm, Sheet* s, uint64_t id, uint64_t this_v, Args* args) {
    if (!s->konstruiert) {
        static const char msg[] = "replace nur an konstruierbaren Blaettern";
        // The exception object is made once without being thrown, so that it can become either a
        // pending throw or the reason of a rejected promise.
        Result<uint64_t> x = dom_exc_named(realm, "NotAllowedError", 15, msg, sizeof msg - 1);
        if (!x.ok()) return x;
        if (id == NID_REPLACE_SYNC) return {STATUS_OK, interp::throw_value(realm, x.value)};
        Result<val::JsPromise*> p = gen::new_promise(realm);
        if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
        if (const uint32_t st = gen::settle_promise(realm, p.value, x.value, val::PROMISE_REJECTED)) return {st, 0};
        return {STATUS_OK, val::as_value(p.value)};
    }
    Result<uint64_t> text = interp::to_string(realm, arg(realm, args, 0));
    if (!text.ok() || interp::abrupt(realm)) return text;
    js_to_cp(text.value, h.scratch2);
    // The scratch buffer is reused by other natives, so the sheet is given a chain of its own
    // holding the text.
    Result<Chain*> c = chain_of_cp(h.scratch2);
    if (c.status || !c.value) return {STATUS_NO_MEMORY, 0};
    cssomjs::sheet_text_setzen(s, c.value);
    if (id == NID_REPLACE_SYNC) return undef(realm);
    // The new text is already in place here, so the promise is resolved at once, with the sheet
    // object itself as its value.
    Result<val::JsPromise*> p = gen::promise_resolve_value(realm, this_v);
    if (!p.ok()) return {p.status, 0};
    return {STATUS_OK, val::as_value(p.value)};
}

// A new ordinary object with the given data properties (media, a rule's style).
Result<uint64_t> plain_with(Realm* realm, const char* name, uint64_t nn, uint64_t value, bool with_length) {
    Result<JsObj*> o = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_OBJECT));
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    // The length property goes in first and is 0, which makes the media object look like an empty
    // list. A rule's style object is made without it.
    if (with_length)
        if (const uint32_t st = put_num(realm, o.value, "length", 6, 0)) return {st, 0};
    if (const uint32_t st = put_obj(realm, o.value, name, nn, value)) return {st, 0};
    return {STATUS_OK, val::as_value(o.value)};
}

// Answers a member of a sheet object. served tells the caller whether the id belonged to a sheet
// at all, since undefined is also a proper answer of some members, such as deleteRule.
Result<uint64_t> sheet_member(DomHost& h, Realm* realm, Sheet* s, uint64_t id, uint64_t this_v, Args* args,
                              bool* served) {
    *served = true;
    switch (id) {
        case NID_CSS_RULES: return css_rules(h, realm, s);
        case NID_INSERT_RULE: return insert_rule(h, realm, s, args);
        case NID_DELETE_RULE: return delete_rule(h, realm, s, args);
        case NID_REPLACE_SYNC:
        case NID_REPLACE: return replace(h, realm, s, id, this_v, args);
        case NID_OWNER_NODE: return s->owner ? wrap_node(h, realm, s->owner) : null_of(realm);
        case NID_SHEET_DISABLED: return boolean(realm, s->aus != 0);
        // Also reached from the disabled setter of style and link elements. The flag is set before
        // edited runs, so the page is marked when the new state is already in the sheet.
        case NID_SHEET_DISABLED_SET: {
            cssomjs::sheet_setz_aus(s, interp::to_boolean(realm, arg(realm, args, 0)) ? 1 : 0);
            if (const uint32_t st = edited(h, s)) return {st, 0};
            return undef(realm);
        }
        case NID_SHEET_HREF:
            // A sheet without an address, such as that of a style element, answers null and not an
            // empty string.
            if (!cssomjs::sheet_href_len(s)) return null_of(realm);
            return chain_to_js(realm, s->href, h.scratch1);
        case NID_SHEET_TYPE: return ascii_js(realm, "text/css", 8);
        case NID_SHEET_MEDIA: {
            Result<uint64_t> empty = ascii_js(realm, "", 0);
            if (!empty.ok()) return empty;
            return plain_with(realm, "mediaText", 9, empty.value, true);
        }
        case NID_SHEET_PARENT:
        case NID_SHEET_TITLE: return null_of(realm);
        default: *served = false; return undef(realm);
    }
}

// The texts are built from the rule anew on each read, in the scratch buffers, and copied into
// script strings before returning. A this that is no rule wrapper gets undefined, which makes this
// the final stop for ids nobody else served.
Result<uint64_t> rule_member(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v) {
    DomObj* o = rule_wrapper(this_v);
    if (!o) return undef(realm);
    const Cv* rule = reinterpret_cast<const Cv*>(o->extra2);
    Sheet* s = reinterpret_cast<Sheet*>(o->extra1);
    switch (id) {
        case NID_SELECTOR_TEXT:
            cssomjs::regel_wahlspruch(rule, h.scratch1);
            return cp_to_js(realm, h.scratch1);
        case NID_RULE_CSS_TEXT:
            cssomjs::regel_text(rule, h.scratch1, h.scratch2);
            return cp_to_js(realm, h.scratch1);
        // The declarations are handed out as text in a new plain object, so its cssText shows the
        // rule as it was at the moment of the read.
        case NID_RULE_STYLE: {
            cssomjs::regel_rumpf(rule, h.scratch1);
            Result<uint64_t> text = cp_to_js(realm, h.scratch1);
            if (!text.ok()) return text;
            return plain_with(realm, "cssText", 7, text.value, false);
        }
        // The sheet's wrapper is kept in its record, so this gives the same object as the sheet
        // property of the owner element.
        case NID_RULE_SHEET: return s ? sheet_obj(h, realm, s) : null_of(realm);
        case NID_RULE_TYPE: return {STATUS_OK, val::smi_new(1)};
        default: return undef(realm);  // the selectorText setter leaves the rule as it is
    }
}

// Adapts cssom_fn to the handler type of the family table, whose last parameter, the construction
// target, is not used here.
Result<uint64_t> family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return cssom_fn(h, realm, id, this_v, args);
}

Result<uint64_t> aria_family(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t nt) {
    (void)nt;
    return aria_fn(h, realm, id, this_v, args);
}

}  // namespace

// The cheap tests come first: the same chain, then unequal lengths, then both empty. Only chains
// of equal, non-zero length are copied out and compared, so x and y must be two different buffers,
// and what they held before is lost.
uint8_t chain_gleich(const Chain* a, const Chain* b, CpBuf& x, CpBuf& y) {
    if (a == b) return 1;
    if (node::chain_len(a) != node::chain_len(b)) return 0;
    if (node::chain_len(a) == 0) return 1;
    mem::cp_clear(x);
    mem::cp_clear(y);
    node::chain_after_cpbuf(a, x);
    node::chain_after_cpbuf(b, y);
    return mem::cp_eq_cp(x, y) ? 1 : 0;
}

// Sheets are made on demand and kept in the host's map under the element's address. A style
// element's text is compared again on each call, which uses both scratch buffers, so callers must
// not keep anything in them across it.
Result<Sheet*> sheet_for(DomHost& h, Node* n) {
    if (!owns_sheet(n) || !h.sheets) return {STATUS_OK, nullptr};
    Elem* e = static_cast<Elem*>(n);
    const uint64_t key = reinterpret_cast<uint64_t>(e);
    uint64_t v = 0;
    if (gc::map_get(h.sheets, key, &v)) {
        Sheet* s = reinterpret_cast<Sheet*>(v);
        // A link's sheet has no element text to compare with, so the entry found is returned as it
        // is.
        if (e->name == NAME_LINK) return {STATUS_OK, s};
        Result<Chain*> t = api::dom_text_content(e);
        if (t.status) return {t.status, nullptr};
        // While the element's text equals the sheet's source, the sheet is left alone and edits
        // made by insertRule or deleteRule survive this call.
        if (!chain_gleich(t.value, s->quelle, h.scratch1, h.scratch2)) {
            // A new text is a new sheet to the page: the earlier edits give way, and so does a
            // disabled flag, as a style element's fresh sheet starts enabled.
            cssomjs::sheet_text_setzen(s, t.value);
            cssomjs::sheet_setz_aus(s, 0);
        }
        return {STATUS_OK, s};
    }
    Chain* text = nullptr;
    Chain* href = nullptr;
    if (e->name == NAME_STYLE_EL) {
        Result<Chain*> t = api::dom_text_content(e);
        if (t.status) return {t.status, nullptr};
        text = t.value;
    } else {
        if (!link_holt_etwas(h, e)) return {STATUS_OK, nullptr};
        // The hook is asked only while the link has no entry in the map. When it answers 0, no
        // sheet is made and nothing is stored, so the next call asks again.
        if (h.hook_ctx && h.style_hook && !h.style_hook->code(h.hook_ctx, e, h.style_hook)) return {STATUS_OK, nullptr};
        if (const uint32_t href_id = name_id(h, "href", 4)) href = node::attr_value(e, href_id, node::NS_NONE);
    }
    Result<Sheet*> s = cssomjs::sheet_neu(text, e, href, 0, 0);
    if (s.status || !s.value) return {STATUS_NO_MEMORY, nullptr};
    // The map of edited sheets outlives documents: what an earlier document left there goes when
    // this one makes its first sheet, so that it does not keep the old tree alive.
    if (gc::map_count(h.sheets) == 0) cv::om_clear();
    // The entry makes later calls find this same sheet, and with it the same wrapper. It must
    // follow the count test above, which recognises the document's first sheet by the map being
    // empty.
    if (const uint32_t st = gc::map_put(h.sheets, key, reinterpret_cast<uint64_t>(s.value))) return {st, nullptr};
    return s;
}

Result<uint64_t> sheet_obj(DomHost& h, Realm* realm, Sheet* s) {
    if (!s) return null_of(realm);
    // Returning the stored wrapper keeps object identity, so that comparing an element's sheet
    // with itself in script holds true.
    if (void* w = cssomjs::sheet_js(s)) return {STATUS_OK, val::as_value(static_cast<JsObj*>(w))};
    Result<DomObj*> o = dom_obj(h, realm, P_STYLE_SHEET, reinterpret_cast<uint64_t>(s->owner), KIND_SHEET);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    gc::set(o.value, &o.value->extra1, reinterpret_cast<uint64_t>(s));
    // The sheet learns of its wrapper only once extra1 is set, so a wrapper found through the
    // sheet leads back to it.
    cssomjs::sheet_setz_js(s, static_cast<JsObj*>(o.value));
    return {STATUS_OK, val::as_value(static_cast<JsObj*>(o.value))};
}

Sheet* sheet_aus_obj(uint64_t v) {
    // Plain numbers and other non-objects are turned away before as_dom looks at the value.
    DomObj* o = val::is_object(v) ? as_dom(v) : nullptr;
    return o && o->kind == KIND_SHEET ? reinterpret_cast<Sheet*>(o->extra1) : nullptr;
}

// The sheet goes into extra1 beside the rule because parentStyleSheet is answered from there.
Result<uint64_t> regel_obj(DomHost& h, Realm* realm, Cv* rule, Sheet* s) {
    if (!rule) return null_of(realm);
    Result<DomObj*> o = dom_obj(h, realm, P_CSS_RULE, 0, KIND_RULE);
    if (!o.ok() || !o.value) return {STATUS_NO_MEMORY, 0};
    gc::set(o.value, &o.value->extra1, reinterpret_cast<uint64_t>(s));
    gc::set(o.value, &o.value->extra2, reinterpret_cast<uint64_t>(rule));
    return {STATUS_OK, val::as_value(static_cast<JsObj*>(o.value))};
}

Result<gc::GcVec*> doc_blaetter(DomHost& h) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (v.status || !v.value) return {STATUS_NO_MEMORY, nullptr};
    Node* doc = h.main_document;
    // The walk visits every node below the document in tree order, which gives the list its order.
    // Calling sheet_for on the way makes missing sheets and refreshes those of style elements
    // whose text has changed.
    for (Node* n = doc; n; n = api::dom_next(n, doc)) {
        if (!owns_sheet(n)) continue;
        Result<Sheet*> s = sheet_for(h, n);
        if (s.status) return {s.status, nullptr};
        // Elements that own no sheet at present, such as a link with another rel, are left out, so
        // the indices have no gaps.
        if (s.value)
            if (const uint32_t st = gc::vec_push_ref(v.value, s.value)) return {st, nullptr};
    }
    return v;
}

// Ids whose this is a list, an element or nothing in particular are settled in the switch. The
// rest depend on the kind of object: a sheet wrapper is tried first, then a rule wrapper.
Result<uint64_t> cssom_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    switch (id) {
        case NID_STYLE_SHEETS: return style_sheets(h, realm);
        case NID_SHEETS_ITEM:
        case NID_RULES_ITEM: return list_item(realm, this_v, args);
        case NID_SHEETS_LENGTH:
        case NID_RULES_LENGTH: {
            JsObj* o = val::as_obj(this_v);
            Result<val::Value> n = val::realm_num(realm, o ? double(val::array_length(o)) : 0.0);
            return {n.status, n.value};
        }
        case NID_ELEM_SHEET: {
            Result<Sheet*> s = sheet_for(h, as_dom(this_v) ? node_of(this_v) : nullptr);
            if (s.status) return {s.status, 0};
            return sheet_obj(h, realm, s.value);
        }
        case NID_ELEM_DISABLED:
        case NID_ELEM_DISABLED_SET: {
            Result<Sheet*> s = sheet_for(h, as_dom(this_v) ? node_of(this_v) : nullptr);
            if (s.status) return {s.status, 0};
            // An element without a sheet reads as not disabled, and setting the property on it has
            // no effect.
            if (id == NID_ELEM_DISABLED) return boolean(realm, s.value && s.value->aus);
            if (!s.value) return undef(realm);
            // The sheet is certain here and the id is one sheet_member serves, so the flag is not
            // looked at afterwards.
            bool served = false;
            return sheet_member(h, realm, s.value, NID_SHEET_DISABLED_SET, this_v, args, &served);
        }
        case NID_SHEET_CTOR: {
            // A constructed sheet starts with no text, owner or address. Having no owner, it
            // passes through edited without registration or marks.
            Result<Sheet*> s = cssomjs::sheet_neu(nullptr, nullptr, nullptr, 1, 0);
            if (s.status || !s.value) return {STATUS_NO_MEMORY, 0};
            return sheet_obj(h, realm, s.value);
        }
        default: break;
    }
    if (Sheet* s = sheet_aus_obj(this_v)) {
        bool served = false;
        Result<uint64_t> r = sheet_member(h, realm, s, id, this_v, args, &served);
        if (served) return r;
    }
    return rule_member(h, realm, id, this_v);
}

// Until these slots are filled, the dispatcher answers the ids of both families with undefined.
void sheets_bind() {
    family_set(FAM_CSSOM, &family);
    family_set(FAM_ARIA, &aria_family);
}

}  // namespace domjs
