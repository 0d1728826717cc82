// innerText, outerHTML (getter and setter) and the registration of per-tag prototypes. innerText
// decides by tag name alone which elements are never rendered, which end lines and which keep
// their whitespace; the bindings have no layout to ask. Every walk follows the node links, so a
// tree of any depth ends.
#include <cstdlib>

#include "bindings/dom/dom.h"
#include "foundation/names.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "html/driver.h"

namespace domjs {

namespace {

// Turns element content into text and markup, and markup back into nodes. Calls arrive at
// tagproto_fn(), which picks the handler by native id. innerText is one walk in tree order in
// which a single state value holds the space or line breaks still owed, so whitespace collapses
// across element borders. The outerHTML setter parses into a separate fragment first, changes the
// live tree only after that, and then reports the change and runs the follow-up steps.
Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// ---- innerText ----

// Break state: 0 nothing written yet, 1 text last, 2 a collapsed space pending, 10 + n n line
// breaks pending.
constexpr uint64_t BR_NOTHING = 0;
constexpr uint64_t BR_TEXT = 1;
constexpr uint64_t BR_SPACE = 2;
// An offset beyond the other states lets one number hold both kind and count: 12 means two line
// breaks are owed. They are written only when text follows, so breaks at the end vanish.
constexpr uint64_t BR_LINES = 10;

uint8_t it_nie_gerendert(uint32_t name) {
    switch (name) {
        case tag::SCRIPT: case tag::STYLE: case tag::HEAD: case tag::TITLE: case tag::NOSCRIPT: case tag::TEMPLATE:
        case tag::META: case tag::LINK: case tag::BASE: case tag::NOFRAMES: case tag::PARAM: case tag::SOURCE:
        case tag::TRACK: case tag::COL: case tag::COLGROUP: case tag::OPTION: case tag::OPTGROUP: return 1;
        default: return 0;
    }
}

uint8_t it_ist_block(uint32_t name) {
    switch (name) {
        case tag::DIV: case tag::P: case tag::ADDRESS: case tag::ARTICLE: case tag::ASIDE: case tag::BLOCKQUOTE:
        case tag::CENTER: case tag::DETAILS: case tag::DIALOG: case tag::DIR: case tag::DL: case tag::DT: case tag::DD:
        case tag::FIELDSET: case tag::FIGCAPTION: case tag::FIGURE: case tag::FOOTER: case tag::HEADER:
        case tag::HGROUP: case tag::MAIN: case tag::MENU: case tag::NAV: case tag::OL: case tag::UL: case tag::LI:
        case tag::SEARCH: case tag::SECTION: case tag::SUMMARY: case tag::H1: case tag::H2: case tag::H3: case tag::H4:
        case tag::H5: case tag::H6: case tag::PRE: case tag::LISTING: case tag::FORM: case tag::HR: case tag::TABLE:
        case tag::CAPTION: case tag::TR: case tag::TD: case tag::TH: case tag::TBODY: case tag::THEAD: case tag::TFOOT:
        case tag::BODY: case tag::HTML: case tag::XMP: case tag::PLAINTEXT: case tag::MARQUEE: return 1;
        default: return 0;
    }
}

uint8_t it_pre(uint32_t name) {
    return name == tag::PRE || name == tag::TEXTAREA || name == tag::LISTING || name == tag::XMP ||
           name == tag::PLAINTEXT;
}

bool html_elem(const Node* n) { return node::node_is_elem(n) && static_cast<const Elem*>(n)->ns == node::NS_HTML; }

// Takes the larger of the breaks owed and the breaks asked for, not the sum: between two
// paragraphs the end asks for 2, the next start for 2, and the state stays 12. A pending space
// gives way to the break. Before the first text nothing is owed, so block starts leave no leading
// line breaks.
void it_fordere(uint64_t& state, uint64_t count) {
    if (count == 0 || state == BR_NOTHING) return;
    const uint64_t pending = state >= BR_LINES ? state - BR_LINES : 0;
    state = BR_LINES + (pending > count ? pending : count);
}

// Leaves state as it is; the caller must set BR_TEXT afterwards, or the same breaks would be
// written again.
void lines_out(CpBuf& out, uint64_t& state) {
    if (state >= BR_LINES)
        for (uint64_t i = BR_LINES; i < state; i++) mem::cp_push(out, 0x0A);
}

// Appends one text node. state lives on between calls, so a space ending one node and a space
// starting the next yield a single one. tmp is scratch, overwritten here.
void it_text(CpBuf& out, CpBuf& tmp, const Chain* c, bool keep, uint64_t& state) {
    mem::cp_clear(tmp);
    node::chain_after_cpbuf(c, tmp);
    for (uint64_t i = 0; i < tmp.len; i++) {
        const uint32_t u = tmp.ptr[i];
        if (keep) {
            if (u == 0x0A) {
                mem::cp_push(out, 0x0A);
                state = BR_TEXT;
                continue;
            }
            lines_out(out, state);
            mem::cp_push(out, u);
            state = BR_TEXT;
            continue;
        }
        if (u == 0x20 || u == 0x09 || u == 0x0A || u == 0x0D || u == 0x0C) {
            // Only a space right after text is owed; otherwise it is dropped. For a, two spaces
            // and b the state goes 1, 2, 2, 1, and one space is written before b.
            if (state == BR_TEXT) state = BR_SPACE;
            continue;
        }
        if (state == BR_SPACE) mem::cp_push(out, 0x20);
        lines_out(out, state);
        mem::cp_push(out, u);
        state = BR_TEXT;
    }
}

uint64_t break_count(const Node* n) {
    if (!html_elem(n)) return 0;
    const uint32_t name = static_cast<const Elem*>(n)->name;
    return name == tag::P ? 2 : it_ist_block(name) ? 1 : 0;
}

// ---- UTF-8 to UTF-16 for the serialiser's bytes ----

void utf8_to_units(const Buf& b, CpBuf& out) {
    mem::cp_clear(out);
    // One unit per byte is enough room: four bytes give at most two units, shorter sequences one.
    mem::cp_reserve(out, b.len);
    for (uint64_t i = 0; i < b.len;) {
        const uint8_t c = b.ptr[i];
        uint32_t cp = 0xFFFD;
        uint64_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < b.len) {
            cp = uint32_t(c & 0x1F) << 6 | (b.ptr[i + 1] & 0x3F);
            n = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < b.len) {
            cp = uint32_t(c & 0x0F) << 12 | uint32_t(b.ptr[i + 1] & 0x3F) << 6 | (b.ptr[i + 2] & 0x3F);
            n = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < b.len) {
            cp = uint32_t(c & 0x07) << 18 | uint32_t(b.ptr[i + 1] & 0x3F) << 12 | uint32_t(b.ptr[i + 2] & 0x3F) << 6 |
                 (b.ptr[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        // A code point beyond 16 bits becomes two surrogates: 1F600 less 10000 is F600, which
        // gives D83D and DE00.
        if (cp >= 0x10000) {
            mem::cp_push(out, 0xD800 + ((cp - 0x10000) >> 10));
            mem::cp_push(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            mem::cp_push(out, cp);
        }
    }
}

Result<uint64_t> outer_html_get(DomHost& h, Realm* realm, uint64_t this_v) {
    Elem* e = elem_of(this_v);
    if (!e) return not_a_node(realm);
    if (!h.name_table) return ascii_js(realm, "", 0);
    Buf b{};
    mem::buf_new(b);
    api::dom_outer_html(e, *h.name_table, b);
    CpBuf u{};
    mem::cp_new(u);
    utf8_to_units(b, u);
    mem::buf_free(b);
    Result<uint64_t> s = cp_to_js(realm, u);
    mem::cp_free(u);
    return s;
}

// ---- outerHTML setter ----

// The markup parsed as the children of an element named context (of namespace ns) would be:
// a new fragment holding the nodes, or none when the parse failed. Script elements in it are
// marked started, so they never run.
Result<Fragment*> parse_in_context(DomHost& h, uint32_t context, uint32_t ns, const CpBuf& markup) {
    // A missing name table is reported as STATUS_OK with a null fragment, so a caller has to check
    // both.
    if (!h.name_table) return {STATUS_OK, nullptr};
    Result<Fragment*> frag = node::fragment_new(0);
    if (!frag.ok() || !frag.value) return {STATUS_NO_MEMORY, nullptr};
    ParseRun* r = static_cast<ParseRun*>(std::calloc(1, sizeof(ParseRun)));
    if (!r) return {STATUS_NO_MEMORY, nullptr};
    driver::run_new(*r);
    uint32_t st = STATUS_OK;
    if (!driver::run_init(*r)) {
        st = STATUS_NO_MEMORY;
    } else {
        driver::run_set_names(*r, h.name_table);
        Buf b{};
        mem::buf_new(b);
        // The context name carries its namespace in front: path in SVG is handed over as svg path,
        // while an HTML name stands alone.
        if (ns == node::NS_SVG) mem::buf_append(b, reinterpret_cast<const uint8_t*>("svg "), 4);
        if (ns == node::NS_MATHML) mem::buf_append(b, reinterpret_cast<const uint8_t*>("math "), 5);
        CpBuf name{};
        mem::cp_new(name);
        names::names_after_cpbuf(*h.name_table, context, name);
        Buf nb{};
        mem::buf_new(nb);
        names::cp_after_wtf8(name, nb);
        mem::buf_append(b, nb.ptr, nb.len);
        driver::run_context_out_bytes(*r, b.ptr, b.len);
        driver::run_scripting_set(*r, 1);
        // The name has been appended to b, so nb can be used again for the markup. Both buffers
        // are freed only after the build and the reset of the context below.
        mem::buf_clear(nb);
        names::cp_after_wtf8(markup, nb);
        driver::run_text_out_bytes(*r, nb.ptr, nb.len);
        const uint32_t built = driver::run_document_build(*r);
        if (built == driver::BUILD_OK || built == driver::BUILD_TREE_LIMIT) {
            Node* root = driver::run_root(*r);
            while (Node* c = root ? root->first_child : nullptr) {
                // A node leaves the parse tree before it joins the fragment, so taking the first
                // child until none is left keeps the order. This has to come before
                // run_tree_release(), which gives up the rest.
                node::kind_remove(c);
                node::append_child(frag.value, c);
            }
        }
        driver::run_context_out_bytes(*r, nullptr, 0);
        driver::run_tree_release(*r);
        mem::buf_free(b);
        mem::buf_free(nb);
        mem::cp_free(name);
    }
    driver::run_free(*r);
    std::free(r);
    if (st != STATUS_OK) return {st, nullptr};
    for (Node* n = frag.value->first_child; n; n = api::dom_next(n, frag.value)) {
        if (!node::elem_is(n, tag::SCRIPT)) continue;
        if (!h.started_scripts) {
            Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF);
            if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, nullptr};
            h.started_scripts = m.value;
        }
        if (gc::map_put(h.started_scripts, reinterpret_cast<uint64_t>(n), 1) != STATUS_OK)
            return {STATUS_NO_MEMORY, nullptr};
    }
    return frag;
}

Result<uint64_t> outer_html_set(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Elem* e = elem_of(this_v);
    if (!e || !e->parent) return undef(realm);
    Node* parent = e->parent;
    // Tested before the argument is converted, so in this case no script runs for the conversion.
    if (parent->kind == node::KIND_DOCUMENT)
        return dom_throw(realm, 7, "outerHTML of the document element", 33);
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // A fragment parent parses as the children of a body would.
    const Elem* pe = node::node_as_elem(parent);
    // The parent is the context because the new nodes become its children: for a cell in a tr,
    // markup with td keeps its cells, which a div context would drop.
    const uint32_t context = pe ? pe->name : tag::BODY;
    const uint32_t ns = pe ? pe->ns : node::NS_HTML;
    CpBuf markup{};
    mem::cp_new(markup);
    mem::cp_copy_from(markup, h.scratch1);
    Result<Fragment*> f = parse_in_context(h, context, ns, markup);
    mem::cp_free(markup);
    if (!f.ok()) return {f.status, 0};
    // The script may have moved the element while converting the markup.
    if (e->parent != parent || !f.value) return undef(realm);
    if ((st = adopt_into(h, f.value, owner_doc(h, parent))) != STATUS_OK) return {st, 0};
    // These are read now, since e is about to lose its place and the nodes their fragment.
    Node* prev = e->prev_sibling;
    Node* next = e->next_sibling;
    Node* first = f.value->first_child;
    Node* last = f.value->last_child;
    // Allocated before the tree changes, so running out of memory here leaves e where it was.
    Result<gc::GcVec*> gone = one_vec(h, e);
    if (!gone.ok()) return {gone.status, 0};
    live_will_remove(h, e);
    ni_all_will_remove(h, e);
    node::kind_remove(e);
    insert_all(h, parent, f.value, next);
    mark_children(h, parent);
    // With no new node to mark the place, the record is given the saved neighbours instead.
    if (first) {
        if ((st = log_tree(h, realm, parent, first, last, gone.value, nullptr, nullptr)) != STATUS_OK) return {st, 0};
    } else if ((st = log_tree(h, realm, parent, nullptr, nullptr, gone.value, prev, next)) != STATUS_OK) {
        return {st, 0};
    }
    // The tree has already changed at this point, and a failure from here on does not undo that.
    // The removal is followed up before the insertion.
    if ((st = live_removed(h, realm, e)) != STATUS_OK) return {st, 0};
    if ((st = nach_einfuegen(h, realm, parent, first, last)) != STATUS_OK) return {st, 0};
    if (first && (st = live_parsed(h, realm, parent, first, next)) != STATUS_OK) return {st, 0};
    return undef(realm);
}

// ---- per-tag prototypes ----

Result<uint64_t> tag_proto_register(DomHost& h, Realm* realm, Args* args) {
    const uint64_t name = arg(realm, args, 0);
    const uint64_t proto = arg(realm, args, 1);
    const uint64_t no = val::as_value(realm->false_val);
    if (!val::is_string(name) || !val::is_object(proto) || !h.name_table) return {STATUS_OK, no};
    const uint64_t n = val::str_len(name);
    if (n < 1 || n > 32) return {STATUS_OK, no};
    uint8_t bytes[32];
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = val::str_at(name, i);
        if (u > 127) return {STATUS_OK, no};
        if (u >= 'A' && u <= 'Z') u += 0x20;
        bytes[i] = uint8_t(u);
    }
    const uint32_t id = names::names_of_bytes(*h.name_table, bytes, n);
    if (id == 0) return {STATUS_NO_MEMORY, 0};
    if (!h.tag_protos) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return {STATUS_NO_MEMORY, 0};
        h.tag_protos = m.value;
    }
    if (gc::map_put(h.tag_protos, id, proto) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    JsObj* generic = host_proto(h, P_HTML_ELEMENT);
    uint64_t pos = 0, key = 0, w = 0;
    while (gc::map_next(h.wrappers, &pos, &key, &w)) {
        DomObj* o = as_dom(w);
        const Elem* e = o && o->kind == KIND_NODE ? node::node_as_elem(reinterpret_cast<Node*>(o->payload)) : nullptr;
        // Only wrappers that still have the generic prototype change. One that was given another
        // keeps it, even if that came from an earlier registration of the same tag.
        if (e && e->ns == node::NS_HTML && e->name == id && o->proto == generic) val::obj_set_proto(o, val::as_obj(proto));
    }
    return {STATUS_OK, val::as_value(realm->true_val)};
}

}  // namespace

// Walks the tree below root without recursion. For a div with a, followed by a p with b: the end
// of the div asks for 1 break, state 11, the start of the p raises it to 12, and b is written
// after two line feeds. The root's own name is not tested for being unrendered and asks for no
// breaks.
Result<uint64_t> inner_text_of(DomHost& h, Realm* realm, Elem* root) {
    (void)h;
    CpBuf out{};
    CpBuf tmp{};
    mem::cp_new(out);
    mem::cp_new(tmp);
    uint64_t state = BR_NOTHING;
    const bool root_keep = html_elem(root) && it_pre(root->name);
    uint64_t pre_depth = 0;  // whitespace-keeping elements open around the walk's position
    Node* n = root->first_child;
    while (n) {
        bool descend = false;
        if (n->kind == node::KIND_TEXT) {
            it_text(out, tmp, static_cast<Text*>(n)->data, root_keep || pre_depth > 0, state);
        } else if (node::node_is_elem(n)) {
            const bool html = html_elem(n);
            const uint32_t name = static_cast<Elem*>(n)->name;
            if (html && it_nie_gerendert(name)) {
                // skipped with its subtree
            } else if (html && name == tag::BR) {
                if (out.len != 0 || state != BR_NOTHING) {
                    mem::cp_push(out, 0x0A);
                    state = BR_TEXT;
                }
            } else {
                it_fordere(state, break_count(n));
                if (n->first_child) {
                    if (html && it_pre(name)) pre_depth++;
                    descend = true;
                } else {
                    // An element without children is opened and closed at once. Since requests do
                    // not add up, an hr between two texts gives one line break.
                    it_fordere(state, break_count(n));
                }
            }
        }
        if (descend) {
            n = n->first_child;
            continue;
        }
        // Up through the elements whose children are done, closing each.
        while (n != root && !n->next_sibling) {
            n = n->parent;
            if (n == root || !n) break;
            // Matches the increment above: that was made only for an element with children, and
            // only such an element is reached from below.
            if (html_elem(n) && it_pre(static_cast<Elem*>(n)->name)) pre_depth--;
            it_fordere(state, break_count(n));
        }
        if (!n || n == root) break;
        n = n->next_sibling;
    }
    while (out.len != 0 && (out.ptr[out.len - 1] == 0x20 || out.ptr[out.len - 1] == 0x0A)) out.len--;
    // Breaks still owed in state are dropped here, as no text follows them.
    Result<uint64_t> s = cp_to_js(realm, out);
    mem::cp_free(out);
    mem::cp_free(tmp);
    return s;
}

// An id not listed gives undefined. inner_text_of() needs an element, so that check is made here;
// the outerHTML handlers do their own.
Result<uint64_t> tagproto_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    switch (id) {
        case NID_TAG_PROTO: return tag_proto_register(h, realm, args);
        case NID_OUTER_HTML_SET: return outer_html_set(h, realm, this_v, args);
        case NID_OUTER_HTML: return outer_html_get(h, realm, this_v);
        case NID_INNER_TEXT: {
            Elem* e = elem_of(this_v);
            if (!e) return not_a_node(realm);
            return inner_text_of(h, realm, e);
        }
        default: return undef(realm);
    }
}

}  // namespace domjs
