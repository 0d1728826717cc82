// Live node collections and Attr nodes: NodeList (childNodes, getElementsByName, and the static
// list of querySelectorAll), HTMLCollection (children and the getElementsBy* queries),
// NamedNodeMap (element.attributes) and one Attr object per attribute record.
//
// A collection is a Proxy whose target is a DomObj holding the list's state and whose handler is
// the host's one object of native traps. The traps give the object WebIDL's legacy platform
// object behaviour (indices and names as read-only own properties, expandos only where no index
// or name stands) in every tier without a word of engine code: the tiers treat the Proxy as any
// other. Reads stay cheap: childNodes walks from a remembered child, and every other list keeps
// a snapshot of its members that it makes again only after the tree (the host's
// child_count_gen) or, for the lists that depend on attributes, an attribute (api::attr_epoch)
// changed.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_names.h"
#include "foundation/names.h"
#include "foundation/tag.h"
#include "html/api.h"
#include "js/objects/proxy.h"

namespace domjs {

namespace {

// Ids of the members served here beside the ids of the installer's tables they take over.
constexpr uint64_t NID_LIST_LENGTH = 40973;
// The eight trap ids are consecutive because live_fn sends the whole range from NID_TRAP_GET to
// NID_TRAP_PREVENT to trap(). An id put between them would be taken for a trap.
constexpr uint64_t NID_TRAP_GET = 40974;
constexpr uint64_t NID_TRAP_SET = 40975;
constexpr uint64_t NID_TRAP_HAS = 40976;
constexpr uint64_t NID_TRAP_DELETE = 40977;
constexpr uint64_t NID_TRAP_GET_OWN = 40978;
constexpr uint64_t NID_TRAP_DEFINE = 40979;
constexpr uint64_t NID_TRAP_OWN_KEYS = 40980;
constexpr uint64_t NID_TRAP_PREVENT = 40981;
// Ids 40982 to 40986 are the second range live_fn tests, for the members of an attribute map.
// getNamedItem has an id far outside it and is tested by itself.
constexpr uint64_t NID_GET_NAMED_NS = 40982;
constexpr uint64_t NID_SET_NAMED = 40983;
constexpr uint64_t NID_SET_NAMED_NS = 40984;
constexpr uint64_t NID_REMOVE_NAMED = 40985;
constexpr uint64_t NID_REMOVE_NAMED_NS = 40986;
constexpr uint64_t NID_ATTR_GET = 40987;
constexpr uint64_t NID_ATTR_SET = 40988;
// Ids 40989 to 40993 are the third range, the Attr methods of an element. The last of them is also
// NID_LIVE_LAST, the upper bound live_serves uses, so a new id at the end has to move that bound
// with it.
constexpr uint64_t NID_GET_ATTR_NODE = 40989;
constexpr uint64_t NID_GET_ATTR_NODE_NS = 40990;
constexpr uint64_t NID_SET_ATTR_NODE = 40991;
constexpr uint64_t NID_SET_ATTR_NODE_NS = 40992;
constexpr uint64_t NID_REMOVE_ATTR_NODE = 40993;
constexpr uint64_t NID_LIVE_LAST = 40993;

constexpr uint64_t NID_ATTRIBUTES = 40135;
constexpr uint64_t NID_GET_NAMED = 40722;
constexpr uint64_t NID_MAP_ITEM = 40723;
constexpr uint64_t NID_ITEM = 40740;
constexpr uint64_t NID_NAMED_ITEM = 40762;
constexpr uint64_t NID_CREATE_ATTRIBUTE = 40743;
constexpr uint64_t NID_CREATE_ATTRIBUTE_NS = 40744;
constexpr uint64_t NID_DOC_BY_TAG_NS = 40745;
constexpr uint64_t NID_BY_TAG_NS = 40746;
constexpr uint64_t NID_BY_NAME = 40747;
constexpr uint64_t NID_ILLEGAL_CONSTRUCTOR = 40307;

// The kind tells what the payload and the extra words of a DomObj mean. target_list and attr_obj
// check it before those words are read, since extra4 is a vector in a list but a small integer
// stamp in an Attr.
constexpr uint64_t KIND_LIVE_LIST = 30;
constexpr uint64_t KIND_ATTR_NODE = 31;

// What a list holds.
constexpr uint64_t L_CHILD_NODES = 1;
constexpr uint64_t L_CHILDREN = 2;
constexpr uint64_t L_TAG = 3;     // name: the lower-cased name's id, name2 the name's own; 0 any
constexpr uint64_t L_TAG_NS = 4;  // name: local name id, 0 any; ns: the mark, NS_ANY any
constexpr uint64_t L_CLASS = 5;   // text: the class names
constexpr uint64_t L_NAME = 6;    // text: the name attribute's value
constexpr uint64_t L_STATIC = 7;  // items: fixed
constexpr uint64_t L_ATTRS = 8;   // root: the element; items: its Attr records

// Lies apart from 0, which means no namespace. by_tag_ns also uses the value as a name id that is
// meant to match no element.
constexpr uint64_t NS_ANY = 0xFFFFFFFFu;

// Words of a list's state vector (plain words, in extra4).
constexpr uint64_t W_KIND = 0;
constexpr uint64_t W_NAME = 1;
constexpr uint64_t W_NAME2 = 2;
constexpr uint64_t W_NS = 3;
// The generation the state was made in. Which counter it holds depends on the kind: attr_relinks
// for an attribute map, child_count_gen for the other snapshots, and for childNodes the
// child_count_gen at which the remembered child was stored.
constexpr uint64_t W_STAMP = 4;
constexpr uint64_t W_ATTR_STAMP = 5;
// The index of the child remembered in extra1; used by childNodes alone.
constexpr uint64_t W_AT = 6;
// Stays 0 until the first snapshot. The stamps of a new list are 0 too and could equal a counter
// that has not moved yet, so they cannot tell by themselves that nothing was built.
constexpr uint64_t W_VALID = 7;
constexpr uint64_t W_COUNT = 8;

// Slots of a node's entry in live_lists: its childNodes, children and attributes, then the
// remembered getElementsBy* lists, at most CACHED_QUERIES of them (the oldest goes first).
constexpr uint64_t S_CHILD_NODES = 0;
constexpr uint64_t S_CHILDREN = 1;
constexpr uint64_t S_ATTRIBUTES = 2;
// Both the index of the first remembered query and the number of fixed slots entry_of fills with
// 0. An entry thus holds at most 3 + 16 = 19 values.
constexpr uint64_t S_QUERIES = 3;
constexpr uint64_t CACHED_QUERIES = 16;

// Attr accessor data words.
constexpr uint64_t F_NAME = 1;
constexpr uint64_t F_VALUE = 2;
constexpr uint64_t F_OWNER = 3;
constexpr uint64_t F_NS = 4;
constexpr uint64_t F_PREFIX = 5;
constexpr uint64_t F_LOCAL = 6;
constexpr uint64_t F_TRUE = 7;
constexpr uint64_t F_NODE_TYPE = 8;
constexpr uint64_t F_OWNER_DOC = 9;
constexpr uint64_t F_NULL = 10;
constexpr uint64_t F_FALSE = 11;

constexpr uint32_t ATTR_NODE_TYPE = 2;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }
Result<uint64_t> yes_no(Realm* realm, bool b) { return {STATUS_OK, val::realm_bool(realm, b ? 1 : 0)}; }
Result<uint64_t> oom() { return {STATUS_NO_MEMORY, 0}; }
bool in(uint64_t id, uint64_t lo, uint64_t hi) { return id >= lo && id <= hi; }

uint64_t len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

Result<uint64_t> illegal_invocation(Realm* realm) { return type_err(realm, "Illegal invocation", 18); }

// ---- List state ----

uint64_t word(const DomObj* t, uint64_t i) { return gc::vec_get(reinterpret_cast<gc::GcVec*>(t->extra4), i); }
void word_set(DomObj* t, uint64_t i, uint64_t w) { gc::vec_set(reinterpret_cast<gc::GcVec*>(t->extra4), i, w); }
Node* root_of(const DomObj* t) { return reinterpret_cast<Node*>(t->payload); }
gc::GcVec* items_of(const DomObj* t) { return reinterpret_cast<gc::GcVec*>(t->extra2); }

// The state behind a list's target, or none.
DomObj* target_list(uint64_t v) {
    DomObj* t = as_dom(v);
    return t && t->kind == KIND_LIVE_LIST ? t : nullptr;
}

// The state behind a collection itself (the Proxy), or none.
DomObj* list_of(uint64_t v) {
    JsObj* o = val::as_obj(v);
    // Members called on a collection receive the Proxy as their this value and come through here.
    // The traps receive the target itself and use target_list; a bare target is no Proxy and gives
    // none.
    if (!proxy::is_proxy(o)) return nullptr;
    return target_list(proxy::proxy_target(o));
}

// The collection (the Proxy) of a list's state.
uint64_t proxy_value(const DomObj* t) { return t->extra5; }

// These are the kinds with an HTMLCollection or NamedNodeMap prototype. The NodeList kinds show
// indices but no names, so proto_for and this test must keep the same division.
bool named_kind(uint64_t k) { return k != L_CHILD_NODES && k != L_NAME && k != L_STATIC; }

// Adds 32 to the letters A to Z, so 'P' (80) becomes 'p' (112). Letters outside ASCII stay as they
// are, and without fold nothing changes.
uint32_t fold_ascii(uint32_t u, bool fold) { return fold && u >= 'A' && u <= 'Z' ? u + 32 : u; }

// Whether classes[from, from + n) is one of the whitespace-separated tokens of list, compared
// ASCII case-insensitively when fold is set.
bool token_in(const CpBuf& list, const CpBuf& classes, uint64_t from, uint64_t n, bool fold) {
    uint64_t i = 0;
    while (i < list.len) {
        while (i < list.len && api::is_space(list.ptr[i])) i++;
        const uint64_t start = i;
        while (i < list.len && !api::is_space(list.ptr[i])) i++;
        // The lengths are compared first, so "foo" is not found in "foobar". With fold set, list
        // "btn Primary" and the class "primary": "btn" has 3 characters against 7 and is skipped,
        // then "Primary" agrees in all 7 and the answer is true. The index already stands behind
        // the token, so skipping one cannot loop forever. An empty token is never found.
        if (i - start != n || n == 0) continue;
        uint64_t k = 0;
        while (k < n && fold_ascii(list.ptr[start + k], fold) == fold_ascii(classes.ptr[from + k], fold)) k++;
        if (k == n) return true;
    }
    return false;
}

// The scratch buffers of one refresh: the element's class text and one class of the argument.
struct MatchScratch {
    CpBuf list;
    CpBuf one;
    bool fold;  // classes compare ASCII case-insensitively (a document in quirks mode)
};

// Tests one element against the list's arguments. The text in classes serves two kinds: it holds
// the class names for L_CLASS and the sought name for L_NAME, while the tag kinds compare interned
// ids and ignore it.
bool matches(const DomObj* t, const Elem* e, uint8_t xml, const CpBuf& classes, MatchScratch& m) {
    switch (word(t, W_KIND)) {
        case L_CHILDREN: return true;
        case L_TAG: {
            const uint64_t lower = word(t, W_NAME);
            // by_tag stores 0 for "*", which takes in every element.
            if (lower == 0) return true;
            // An HTML element outside an XML document is compared with the lower-cased name, the
            // rest with the name as written. getElementsByTagName("linearGradient") thus finds an
            // SVG element of exactly that name and an HTML element called "lineargradient".
            return e->ns == node::NS_HTML && !xml ? e->name == lower : e->name == word(t, W_NAME2);
        }
        case L_TAG_NS: {
            const uint64_t name = word(t, W_NAME);
            const uint64_t ns = word(t, W_NS);
            // The two conditions are independent, and 0 means different things in them: any name
            // in the first, no namespace in the second.
            return (name == 0 || e->name == name) && (ns == NS_ANY || e->ns == ns);
        }
        case L_CLASS: {
            const Chain* c = node::attr_value(e, NAME_CLASS, node::NS_NONE);
            if (!c) return false;
            // Every whitespace-separated class of the argument must be one of the element's.
            if (m.fold) {
                // For folding, the element's class text is laid out once and searched for each
                // class of the argument. Without folding, the chain is asked directly and only the
                // argument's class is copied into m.one.
                mem::cp_clear(m.list);
                node::chain_after_cpbuf(c, m.list);
            }
            bool all = true;
            uint64_t i = 0;
            while (all && i < classes.len) {
                while (i < classes.len && api::is_space(classes.ptr[i])) i++;
                // Spaces at the end of the argument lead here. For "a " the second round skips the
                // space and has to stop, as an empty token would count as a class the element
                // lacks and turn a match into a mismatch when folding.
                if (i >= classes.len) break;
                const uint64_t start = i;
                while (i < classes.len && !api::is_space(classes.ptr[i])) i++;
                if (m.fold) {
                    all = token_in(m.list, classes, start, i - start, true);
                } else {
                    mem::cp_clear(m.one);
                    for (uint64_t k = start; k < i; k++) mem::cp_push(m.one, classes.ptr[k]);
                    all = api::dom_class_has(c, m.one);
                }
            }
            return all;
        }
        case L_NAME: {
            const Chain* c = node::attr_value(e, tag::NAME, node::NS_NONE);
            return c && api::dom_chain_equal_cp(c, classes);
        }
        default: return false;
    }
}

// matches starts from true and takes away, so an argument without a class would match every
// element that has a class attribute. refresh asks this first and leaves the list empty instead.
bool has_class_token(const CpBuf& b) {
    for (uint64_t i = 0; i < b.len; i++)
        if (!api::is_space(b.ptr[i])) return true;
    return false;
}

// Makes the snapshot anew when the tree (or an attribute a list reads) changed since it was made.
uint32_t refresh(DomHost& h, DomObj* t) {
    // Callers need this before they read the items of a list. The two kinds that return at once
    // have no snapshot to renew: a static list keeps the items it was given, and childNodes reads
    // the tree itself.
    const uint64_t k = word(t, W_KIND);
    if (k == L_STATIC || k == L_CHILD_NODES) return STATUS_OK;
    gc::GcVec* v = items_of(t);
    Node* root = root_of(t);
    if (k == L_ATTRS) {
        const Elem* e = node::node_as_elem(root);
        if (!e) return STATUS_OK;
        // Attributes only ever join a list at its end (but for the relinks counted), so the same
        // count and the same last record mean the same list: a change of values costs nothing.
        const uint64_t n = gc::vec_len(v);
        if (word(t, W_VALID) && word(t, W_STAMP) == h.attr_relinks && n == e->attr_count &&
            (n == 0 || gc::vec_get_ref<Attr>(v, n - 1) == e->last_attr))
            return STATUS_OK;
    } else if (word(t, W_VALID) && word(t, W_STAMP) == h.child_count_gen &&
               (!(k == L_CLASS || k == L_NAME) || word(t, W_ATTR_STAMP) == api::attr_epoch)) {
        return STATUS_OK;
    }
    // The vector is emptied but stays the same object, so the state's extra2 need not be set
    // again.
    gc::vec_truncate(v, 0);
    if (k == L_ATTRS) {
        const Elem* e = node::node_as_elem(root);
        uint64_t n = 0;
        // The walk is bounded by the element's count as well as by the end of the chain, as in the
        // other walks over attributes here.
        for (Attr* a = e ? e->first_attr : nullptr; a && n < e->attr_count; a = a->next, n++)
            if (gc::vec_push_ref(v, a) != STATUS_OK) return STATUS_NO_MEMORY;
    } else {
        CpBuf text{};
        mem::cp_new(text);
        js_to_cp(t->extra3, text);
        const uint8_t xml = ist_xml_doc(h, root);
        const bool none = k == L_CLASS && !has_class_token(text);
        uint32_t st = STATUS_OK;
        if (k == L_CHILDREN) {
            // children takes direct children that are elements; text and other nodes between them
            // are passed over.
            for (Node* c = root->first_child; c && st == STATUS_OK; c = c->next_sibling)
                if (c->kind == node::KIND_ELEM) st = gc::vec_push_ref(v, c);
        } else if (!none) {
            MatchScratch m{};
            mem::cp_new(m.list);
            mem::cp_new(m.one);
            const Node* doc = owner_doc(h, root);
            // Classes ignore case only for a class list in a quirks mode document, and then only
            // if that document is the main one or doc_info has nothing for it. Elsewhere "Primary"
            // and "primary" are two classes.
            m.fold = k == L_CLASS && doc && doc->kind == node::KIND_DOCUMENT &&
                     static_cast<const Document*>(doc)->mode == node::MODE_QUIRKS &&
                     (doc == h.main_document || !doc_info(h, static_cast<const Document*>(doc)));
            // Visits the descendants of root. The walk starts at the first child, so root itself
            // is not a member even when it would match.
            for (Node* n = root->first_child; n && st == STATUS_OK; n = api::dom_next(n, root))
                if (const Elem* e = node::node_as_elem(n); e && matches(t, e, xml, text, m)) st = gc::vec_push_ref(v, n);
            mem::cp_free(m.list);
            mem::cp_free(m.one);
        }
        mem::cp_free(text);
        if (st != STATUS_OK) return st;
    }
    // The stamps are written last. A build that ran out of memory has returned above with the
    // outdated ones still in place, so the next read starts over instead of trusting a partly
    // filled snapshot.
    word_set(t, W_STAMP, k == L_ATTRS ? h.attr_relinks : h.child_count_gen);
    word_set(t, W_ATTR_STAMP, api::attr_epoch);
    word_set(t, W_VALID, 1);
    return STATUS_OK;
}

// The number of members; the snapshot is made first when it is out of date.
Result<uint64_t> list_length(DomHost& h, DomObj* t) {
    // The node keeps its own count of children, so the length of childNodes needs neither a
    // snapshot nor a walk.
    if (word(t, W_KIND) == L_CHILD_NODES) return {STATUS_OK, root_of(t)->child_count};
    const uint32_t st = refresh(h, t);
    // The length goes out together with the status of the refresh and means something only when
    // that status is STATUS_OK.
    return {st, gc::vec_len(items_of(t))};
}

// Member i (a node, or an Attr record of an attribute map), none past the end.
Result<void*> list_at(DomHost& h, DomObj* t, uint64_t i) {
    if (word(t, W_KIND) != L_CHILD_NODES) {
        const uint32_t st = refresh(h, t);
        if (st != STATUS_OK) return {st, nullptr};
        return {STATUS_OK, reinterpret_cast<void*>(gc::vec_get(items_of(t), i))};
    }
    Node* root = root_of(t);
    const uint64_t n = root->child_count;
    if (i >= n) return {STATUS_OK, nullptr};
    // Walk from whichever of the first child, the last child and the remembered one is nearest.
    Node* c = root->first_child;
    uint64_t at = 0;
    Node* cur = reinterpret_cast<Node*>(t->extra1);
    // The remembered child is used only while no child list has changed since it was stored and it
    // still belongs to root. After an insertion in front of it, its stored index would be one too
    // low.
    if (cur && (word(t, W_STAMP) != h.child_count_gen || cur->parent != root)) cur = nullptr;
    const uint64_t cur_at = word(t, W_AT);
    // Starts from the end when that is nearer. With n = 10 and i = 7, the last child is 2 steps
    // away and the first 7, so the walk would begin at index 9.
    if (n - 1 - i < i) {
        c = root->last_child;
        at = n - 1;
    }
    // The remembered child wins when it is nearer still. Continuing the example, a child
    // remembered at index 6 is 1 step from 7 against 2 from the end, so the walk starts there and
    // goes one step forward. At most one of the two loops below then moves.
    if (cur && (cur_at > i ? cur_at - i : i - cur_at) < (at > i ? at - i : i - at)) {
        c = cur;
        at = cur_at;
    }
    while (c && at < i) {
        c = c->next_sibling;
        at++;
    }
    while (c && at > i) {
        c = c->prev_sibling;
        at--;
    }
    // Remembering where the walk ended is what makes a script's loop over childNodes[i] cost about
    // one step a read instead of a walk from an end.
    if (c) {
        gc::set(t, &t->extra1, reinterpret_cast<uint64_t>(c));
        word_set(t, W_AT, at);
        word_set(t, W_STAMP, h.child_count_gen);
    }
    return {STATUS_OK, c};
}

// ---- Attr objects ----

DomObj* attr_obj(uint64_t v) {
    DomObj* o = as_dom(v);
    return o && o->kind == KIND_ATTR_NODE ? o : nullptr;
}
Attr* attr_rec(const DomObj* o) { return reinterpret_cast<Attr*>(o->payload); }

// Answers from the element's own list and not from what an Attr object remembers, so it holds
// after a removal through another member.
bool attr_linked(const Elem* e, const Attr* a) {
    uint64_t n = 0;
    for (const Attr* x = e ? e->first_attr : nullptr; x && n < e->attr_count; x = x->next, n++)
        if (x == a) return true;
    return false;
}

// The element the attribute belongs to, checked again once its list changed: a removal by any
// member (removeAttribute, toggleAttribute, classList) leaves the Attr without one. The check is
// stamped with the list's count, last record and the host's relinks (extra4 to extra6), which
// together tell the same list, so changes of values never make it walk the list again.
Elem* attr_owner(const DomHost& h, DomObj* o) {
    Elem* e = reinterpret_cast<Elem*>(o->extra1);
    if (!e) return nullptr;
    // The relink counter is cut to 48 bits before it becomes a small integer. The same mask stands
    // where the stamp is written, here below and in attr_owner_set; with different masks the stamp
    // could fail to match and the list would be walked on each call.
    if (o->extra4 == val::smi_new(e->attr_count) && o->extra5 == reinterpret_cast<uint64_t>(e->last_attr) &&
        o->extra6 == val::smi_new(int64_t(h.attr_relinks & 0xFFFFFFFFFFFFull)))
        return e;
    if (!attr_linked(e, attr_rec(o))) {
        // Forgetting the element makes later calls end at the first test. Linking the attribute
        // again records an owner afresh through attr_owner_set.
        gc::set(o, &o->extra1, uint64_t(0));
        return nullptr;
    }
    o->extra4 = val::smi_new(e->attr_count);
    gc::set(o, &o->extra5, reinterpret_cast<uint64_t>(e->last_attr));
    o->extra6 = val::smi_new(int64_t(h.attr_relinks & 0xFFFFFFFFFFFFull));
    return e;
}

// Records the element an attribute is known to be linked into now (none for a detached one).
void attr_owner_set(const DomHost& h, DomObj* o, Elem* e) {
    gc::set(o, &o->extra1, reinterpret_cast<uint64_t>(e));
    // Without an element the count and last record are cleared, but attr_owner returns before it
    // looks at them. With one, the caller must already have linked the record, because the stamp
    // written here lets attr_owner skip its check.
    o->extra4 = e ? val::smi_new(e->attr_count) : 0;
    gc::set(o, &o->extra5, e ? reinterpret_cast<uint64_t>(e->last_attr) : uint64_t(0));
    o->extra6 = val::smi_new(int64_t(h.attr_relinks & 0xFFFFFFFFFFFFull));
}

// The one Attr object of an attribute record.
Result<uint64_t> wrap_attr(DomHost& h, Realm* realm, Attr* a, Elem* owner) {
    if (!a) return null_of(realm);
    uint64_t w = 0;
    // The map from record to object keeps identity: two calls of getAttributeNode("id") on an
    // unchanged element return the same object.
    if (gc::map_get(h.attr_nodes, reinterpret_cast<uint64_t>(a), &w) && w != 0) {
        // An owner given here renews the stamp. A null owner does not detach a known object: its
        // recorded element stays until attr_owner_set clears it, as remove_attr and set_attr_node
        // do after unlinking.
        if (owner) attr_owner_set(h, reinterpret_cast<DomObj*>(w), owner);
        return {STATUS_OK, w};
    }
    Result<DomObj*> o = dom_obj(h, realm, P_ATTR, reinterpret_cast<uint64_t>(a), KIND_ATTR_NODE);
    if (!o.ok() || !o.value) return oom();
    attr_owner_set(h, o.value, owner);
    if (gc::map_put(h.attr_nodes, reinterpret_cast<uint64_t>(a), val::as_value(o.value)) != STATUS_OK) return oom();
    return {STATUS_OK, val::as_value(o.value)};
}

// An attribute record of no element, made on a holder element that is dropped at once.
Result<Attr*> attr_record_new(uint32_t name, uint32_t ns, uint32_t prefix) {
    Result<Chain*> c = node::chain_new();
    Result<Elem*> holder = node::elem_new(0, node::NS_HTML);
    if (!c.ok() || !c.value || !holder.ok() || !holder.value) return {STATUS_NO_MEMORY, nullptr};
    Flag f = node::attr_append(holder.value, name, ns, prefix, c.value);
    if (f.status != STATUS_OK || !holder.value->first_attr) return {STATUS_NO_MEMORY, nullptr};
    return {STATUS_OK, holder.value->first_attr};
}

// The qualified name of an attribute into b: prefix, colon, local name.
void attr_qname(const DomHost& h, const Attr* a, CpBuf& b) {
    mem::cp_clear(b);
    // Without a name table the buffer stays empty.
    if (!h.name_table) return;
    // A prefix id of 0 means there is none. An attribute with prefix "xlink" and local name "href"
    // gives "xlink:href", one without a prefix its local name alone.
    if (a->prefix) {
        names::names_after_cpbuf(*h.name_table, a->prefix, b);
        mem::cp_push(b, ':');
    }
    names::names_after_cpbuf(*h.name_table, a->name, b);
}

bool cp_same(const CpBuf& a, const CpBuf& b) {
    if (a.len != b.len) return false;
    for (uint64_t i = 0; i < a.len; i++)
        if (a.ptr[i] != b.ptr[i]) return false;
    return true;
}

bool html_in_html(const DomHost& h, const Elem* e) { return e->ns == node::NS_HTML && !ist_xml_doc(h, e); }

// The first attribute whose qualified name is the text in scratch1 (lower-cased first for an HTML
// element of an HTML document).
Attr* attr_by_qname(DomHost& h, Elem* e) {
    // Changes the key in scratch1 in place and writes each candidate's name into scratch2, so a
    // caller must not rely on either afterwards. On an HTML element "ID" is looked up as "id"; the
    // candidates are not lowered, so an attribute stored as "fooBar" is not found there.
    if (html_in_html(h, e)) cp_lower(h.scratch1);
    uint64_t n = 0;
    for (Attr* a = e->first_attr; a && n < e->attr_count; a = a->next, n++) {
        attr_qname(h, a, h.scratch2);
        if (cp_same(h.scratch1, h.scratch2)) return a;
    }
    return nullptr;
}

// The key is the local name with the namespace; the prefix plays no part. set_attr_node uses it to
// find the attribute a new one replaces.
Attr* attr_by_ns(Elem* e, uint32_t name, uint32_t ns) {
    uint64_t n = 0;
    for (Attr* a = e->first_attr; a && n < e->attr_count; a = a->next, n++)
        if (a->name == name && a->ns == ns) return a;
    return nullptr;
}

// The namespace mark of argument i: none for null, undefined and the empty text.
Result<uint32_t> ns_arg(DomHost& h, Realm* realm, Args* args, uint64_t i) {
    const uint64_t v = arg(realm, args, i);
    // Returns without writing scratch1, so after a null or undefined argument that buffer still
    // holds older text.
    if (val::is_nullish(v)) return {STATUS_OK, 0};
    const uint32_t st = arg_str(realm, args, i, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    return {STATUS_OK, ns_marke(h.scratch1)};
}

// Takes the record out of the list and leaves everything as it was when it is not there. The
// callers look after the Attr object's owner and the follow-up steps.
void unlink_attr(Elem* e, Attr* a) {
    Attr* prev = nullptr;
    uint64_t n = 0;
    for (Attr* x = e->first_attr; x && n < e->attr_count; prev = x, x = x->next, n++) {
        if (x != a) continue;
        if (prev) gc::set(prev, &prev->next, a->next);
        else gc::set(e, &e->first_attr, a->next);
        // When the last record goes, its predecessor becomes the last one, or none if it was
        // alone.
        if (e->last_attr == a) gc::set(e, &e->last_attr, prev);
        // Must come after the neighbours were joined, as it wipes the link they need. A detached
        // record then no longer leads into the element's list.
        gc::set(a, &a->next, static_cast<Attr*>(nullptr));
        // The lower count is also what makes attribute maps and owner stamps notice the removal;
        // attr_relinks does not have to move for it.
        e->attr_count--;
        api::attr_epoch++;
        return;
    }
}

// What follows every attribute change made here: the follow-up slot, the style mark, the record.
uint32_t attr_changed(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint64_t old) {
    uint32_t st = live_attr_changed(h, realm, e, name);
    // Counted even when the follow-up reported a failure, because the attribute has already
    // changed by then. The mutation record is written only after a success.
    h.change_count++;
    if (st == STATUS_OK) st = log_attr(h, realm, e, name, old);
    return st;
}

Result<uint64_t> old_value_of(DomHost& h, Realm* realm, const Attr* a) {
    // The old text is turned into a string only while h.mut_on is set; otherwise null stands in
    // for it. It has to be fetched before the change, as the record's value is read here.
    if (!h.mut_on || !a) return null_of(realm);
    return chain_to_js(realm, a->value, h.scratch2);
}

Result<uint64_t> remove_attr(DomHost& h, Realm* realm, Elem* e, Attr* a) {
    // The Attr object and the old value are made before the list is touched. Both can fail for
    // lack of memory, and the element then still has its attribute.
    Result<uint64_t> w = wrap_attr(h, realm, a, nullptr);
    if (!w.ok()) return w;
    Result<uint64_t> old = old_value_of(h, realm, a);
    if (!old.ok()) return old;
    unlink_attr(e, a);
    // The object was wrapped with no owner given, so one that existed before still names the
    // element until this call.
    attr_owner_set(h, attr_obj(w.value), nullptr);
    const uint32_t st = attr_changed(h, realm, e, a->name, old.value);
    return {st, w.value};
}

// Puts the Attr of argument 0 on the element; the Attr it replaced, or null.
Result<uint64_t> set_attr_node(DomHost& h, Realm* realm, Elem* e, Args* args) {
    DomObj* o = attr_obj(arg(realm, args, 0));
    if (!o) return type_err(realm, "not an Attr", 11);
    Attr* a = attr_rec(o);
    // Asks for the current owner rather than the recorded one, so an Attr that was removed by
    // removeAttribute can be placed on another element.
    Elem* owner = attr_owner(h, o);
    if (owner && owner != e)
        return dom_ex(realm, "InUseAttributeError", 19, "the attribute is in use", 23, 10);
    Attr* old = attr_by_ns(e, a->name, a->ns);
    // The Attr already stands on this element: it is returned itself, with no relink and no
    // mutation record.
    if (old == a) return {STATUS_OK, val::as_value(o)};
    // As in remove_attr, what can run out of memory comes before the relinking.
    Result<uint64_t> old_w = old ? wrap_attr(h, realm, old, nullptr) : null_of(realm);
    if (!old_w.ok()) return old_w;
    Result<uint64_t> old_v = old_value_of(h, realm, old);
    if (!old_v.ok()) return old_v;
    if (old) {
        // The new record takes the old one's place in the list.
        Attr* prev = nullptr;
        uint64_t n = 0;
        // Finds the record in front of old; prev stays null when old is the first one.
        for (Attr* x = e->first_attr; x && x != old && n < e->attr_count; x = x->next, n++) prev = x;
        gc::set(a, &a->next, old->next);
        if (prev) gc::set(prev, &prev->next, a);
        else gc::set(e, &e->first_attr, a);
        if (e->last_attr == old) gc::set(e, &e->last_attr, a);
        gc::set(old, &old->next, static_cast<Attr*>(nullptr));
        attr_owner_set(h, attr_obj(old_w.value), nullptr);
    } else {
        // With nothing to replace, the record goes to the end. Its link is cleared first, since
        // last_attr must be the end of the chain.
        gc::set(a, &a->next, static_cast<Attr*>(nullptr));
        if (e->last_attr) gc::set(e->last_attr, &e->last_attr->next, a);
        else gc::set(e, &e->first_attr, a);
        gc::set(e, &e->last_attr, a);
        e->attr_count++;
    }
    api::attr_epoch++;
    // Replacing the middle of id, class, title leaves the count at 3 and the last record at title,
    // which refresh and attr_owner would take for an unchanged list; this counter gives the change
    // away. It has to advance before attr_owner_set, which stores it in the stamp.
    h.attr_relinks++;
    attr_owner_set(h, o, e);
    const uint32_t st = attr_changed(h, realm, e, a->name, old_v.value);
    return {st, old_w.value};
}

Result<uint64_t> name_js(DomHost& h, Realm* realm, uint32_t id) {
    if (!h.name_table) return ascii_js(realm, "", 0);
    return name_to_js(realm, *h.name_table, id, h.scratch2);
}

Result<uint64_t> attr_get(DomHost& h, Realm* realm, uint64_t field, uint64_t this_v) {
    DomObj* o = attr_obj(this_v);
    if (!o) return illegal_invocation(realm);
    Attr* a = attr_rec(o);
    // The record stays readable when the attribute is detached, so name, value and namespace are
    // served from it in either state; the owner and the document go through attr_owner.
    switch (field) {
        case F_NAME: attr_qname(h, a, h.scratch2); return cp_to_js(realm, h.scratch2);
        case F_VALUE: return chain_to_js(realm, a->value, h.scratch2);
        case F_OWNER: return wrap_node(h, realm, attr_owner(h, o));
        case F_NS: return ns_text(realm, a->ns);
        case F_PREFIX: return a->prefix ? name_js(h, realm, a->prefix) : null_of(realm);
        case F_LOCAL: return name_js(h, realm, a->name);
        case F_TRUE: return yes_no(realm, true);
        case F_NODE_TYPE: return {STATUS_OK, val::smi_new(ATTR_NODE_TYPE)};
        case F_OWNER_DOC: {
            Elem* e = attr_owner(h, o);
            return wrap_node(h, realm, e ? owner_doc(h, e) : o->extra3 ? reinterpret_cast<Node*>(o->extra3) : h.main_document);
        }
        case F_FALSE: return yes_no(realm, false);
        default: return null_of(realm);
    }
}

Result<uint64_t> attr_set(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    DomObj* o = attr_obj(this_v);
    if (!o) return illegal_invocation(realm);
    Attr* a = attr_rec(o);
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // The owner is asked for after the argument was converted to text: the conversion may call a
    // script's toString, and that could take the attribute off its element.
    Elem* e = attr_owner(h, o);
    // The old value is written through scratch2 while the new text waits in scratch1. A detached
    // Attr has nobody to tell, so it gets null here and skips attr_changed below.
    Result<uint64_t> old = e ? old_value_of(h, realm, a) : null_of(realm);
    if (!old.ok()) return old;
    Result<Chain*> c = chain_of_cp(h.scratch1);
    if (!c.ok() || !c.value) return oom();
    // A new chain takes the place of the old one; the old one is not edited, because a copy made
    // by attr_node_call may share it.
    gc::set(a, &a->value, c.value);
    api::attr_epoch++;
    if (e) attr_owner_set(h, o, e);
    if (e && (st = attr_changed(h, realm, e, a->name, old.value)) != STATUS_OK) return {st, 0};
    return undef(realm);
}

// ---- Making lists ----

Result<gc::GcVec*> entry_of(DomHost& h, Node* root) {
    // One vector per root node holds its lists. It is made on first use with the fixed slots at 0,
    // which node_list reads as not made yet.
    uint64_t v = 0;
    if (gc::map_get(h.live_lists, reinterpret_cast<uint64_t>(root), &v) && v != 0)
        return {STATUS_OK, reinterpret_cast<gc::GcVec*>(v)};
    Result<gc::GcVec*> e = gc::vec_new(gc::VEC_REFS);
    if (!e.ok() || !e.value || gc::vec_push_n(e.value, 0, S_QUERIES) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    if (gc::map_put(h.live_lists, reinterpret_cast<uint64_t>(root), reinterpret_cast<uint64_t>(e.value)) != STATUS_OK)
        return {STATUS_NO_MEMORY, nullptr};
    return e;
}

JsObj* proto_for(const DomHost& h, uint64_t kind) {
    if (kind == L_ATTRS) return h.attrmap_proto;
    if (kind == L_CHILD_NODES || kind == L_NAME || kind == L_STATIC) return h.nodelist_proto;
    return h.collection_proto;
}

// A new list of that kind over root (none for a static one, whose items are given).
Result<uint64_t> list_new(DomHost& h, Realm* realm, uint64_t kind, Node* root, gc::GcVec* items, uint64_t name,
                          uint64_t name2, uint64_t ns, uint64_t text) {
    // The handler is set by live_install, so that has to run before the first list is made.
    if (!h.live_handler) return oom();
    Result<DomObj*> t = dom_obj(h, realm, P_NODE, reinterpret_cast<uint64_t>(root), KIND_LIVE_LIST);
    if (!t.ok() || !t.value) return oom();
    // dom_obj gave the object the prototype of P_NODE. It is replaced because length, item and the
    // iterator are found through the target's prototype.
    gc::set(t.value, &t.value->proto, proto_for(h, kind));
    Result<gc::GcVec*> w = gc::vec_new(gc::VEC_WORDS);
    if (!w.ok() || !w.value || gc::vec_push_n(w.value, 0, W_COUNT) != STATUS_OK) return oom();
    // A live list starts with an empty vector, which refresh fills on the first read because
    // W_VALID is still 0.
    if (!items) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (!v.ok() || !v.value) return oom();
        items = v.value;
    }
    gc::set(t.value, &t.value->extra2, reinterpret_cast<uint64_t>(items));
    gc::set(t.value, &t.value->extra3, text);
    gc::set(t.value, &t.value->extra4, reinterpret_cast<uint64_t>(w.value));
    word_set(t.value, W_KIND, kind);
    word_set(t.value, W_NAME, name);
    word_set(t.value, W_NAME2, name2);
    word_set(t.value, W_NS, ns);
    Result<uint64_t> p = proxy::proxy_create(realm, val::as_value(t.value), val::as_value(h.live_handler));
    if (!p.ok()) return p;
    // The state keeps the Proxy made for it, so the set trap can tell an assignment on the
    // collection itself from one on an object that inherits from it.
    gc::set(t.value, &t.value->extra5, p.value);
    return p;
}

// The node's own list in slot s, made on first use.
Result<uint64_t> node_list(DomHost& h, Realm* realm, Node* root, uint64_t s, uint64_t kind) {
    Result<gc::GcVec*> e = entry_of(h, root);
    if (!e.ok()) return {e.status, 0};
    // Gives the same object on each access, so el.childNodes === el.childNodes holds, and the
    // position remembered for childNodes carries over from one access to the next.
    if (const uint64_t have = gc::vec_get(e.value, s)) return {STATUS_OK, have};
    Result<uint64_t> l = list_new(h, realm, kind, root, nullptr, 0, 0, 0, 0);
    if (!l.ok()) return l;
    gc::vec_set(e.value, s, l.value);
    return l;
}

// A query's list: the remembered one for the same root and arguments, else a new one.
Result<uint64_t> query_list(DomHost& h, Realm* realm, uint64_t kind, Node* root, uint64_t name, uint64_t name2,
                            uint64_t ns, uint64_t text) {
    Result<gc::GcVec*> e = entry_of(h, root);
    if (!e.ok()) return {e.status, 0};
    for (uint64_t i = S_QUERIES; i < gc::vec_len(e.value); i++) {
        const uint64_t l = gc::vec_get(e.value, i);
        DomObj* t = list_of(l);
        // A remembered list fits when its kind, both name ids and the namespace agree; the text is
        // compared after that.
        if (!t || word(t, W_KIND) != kind || word(t, W_NAME) != name || word(t, W_NAME2) != name2 ||
            word(t, W_NS) != ns)
            continue;
        // Two absent texts agree, one absent text does not, and two present ones are compared by
        // content. Calling getElementsByClassName("a") twice with separate strings therefore
        // returns one list.
        if ((text || t->extra3) && !(text && t->extra3 && val::str_equal(text, t->extra3))) continue;
        return {STATUS_OK, l};
    }
    Result<uint64_t> l = list_new(h, realm, kind, root, nullptr, name, name2, ns, text);
    if (!l.ok()) return l;
    // With 19 entries, those at 4 to 18 move down to 3 to 17, the last is dropped and the new list
    // lands at 18. A hit does not move a list, so the oldest is the one made first. A script that
    // still holds a dropped list can go on using it; the same query just makes another object.
    if (gc::vec_len(e.value) >= S_QUERIES + CACHED_QUERIES) {
        // The oldest remembered query goes.
        for (uint64_t i = S_QUERIES; i + 1 < gc::vec_len(e.value); i++) gc::vec_set(e.value, i, gc::vec_get(e.value, i + 1));
        (void)gc::vec_pop(e.value);
    }
    if (gc::vec_push(e.value, l.value) != STATUS_OK) return oom();
    return l;
}

Result<uint64_t> string_arg(Realm* realm, Args* args, uint64_t i) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
    if (!s.ok()) return s;
    // A conversion that ended in a script exception yields the empty string with STATUS_OK, so
    // callers always have a string to store. The exception is left to the realm.
    if (interp::abrupt(realm) || !val::is_string(s.value)) return {STATUS_OK, val::as_value(val::str_empty(realm))};
    return s;
}

Result<uint64_t> by_tag(DomHost& h, Realm* realm, Node* root, Args* args) {
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // The star stores 0 for both names, which matches reads as any element.
    if (h.scratch1.len == 1 && h.scratch1.ptr[0] == '*') return query_list(h, realm, L_TAG, root, 0, 0, 0, 0);
    // The exact name must be interned before cp_lower changes scratch1 in place. "DIV" gives the
    // ids of "DIV" and "div", so "DIV" and "div" are remembered as two separate lists.
    const uint32_t exact = intern_cp(h, h.scratch1);
    cp_lower(h.scratch1);
    const uint32_t lower = intern_cp(h, h.scratch1);
    return query_list(h, realm, L_TAG, root, lower, exact, 0, 0);
}

Result<uint64_t> by_tag_ns(DomHost& h, Realm* realm, Node* root, Args* args) {
    // The namespace ends up as one of three things: NS_ANY for "*", 0 for null or undefined, and
    // otherwise the mark of the text. It is settled before the second argument overwrites
    // scratch1.
    uint64_t ns = NS_ANY;
    const uint64_t nv = arg(realm, args, 0);
    if (!val::is_nullish(nv)) {
        const uint32_t st = arg_str(realm, args, 0, h.scratch1);
        if (st != STATUS_OK) return {st, 0};
        if (!(h.scratch1.len == 1 && h.scratch1.ptr[0] == '*')) ns = ns_marke(h.scratch1);
    } else {
        ns = 0;
    }
    const uint32_t st = arg_str(realm, args, 1, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    uint64_t name = 0;
    if (!(h.scratch1.len == 1 && h.scratch1.ptr[0] == '*')) {
        name = intern_cp(h, h.scratch1);
        // A name that matches no element (the empty one among them) gets an id of its own.
        if (name == 0) name = NS_ANY;
    }
    return query_list(h, realm, L_TAG_NS, root, name, 0, ns, 0);
}

// The script value of member i of a list, null past the end.
Result<uint64_t> member(DomHost& h, Realm* realm, DomObj* t, uint64_t i) {
    Result<void*> m = list_at(h, t, i);
    if (!m.ok()) return {m.status, 0};
    // Past the end the answer is null, as item() requires. The get trap tests the length itself,
    // so there the same index reads as undefined unless a property stands behind it.
    if (!m.value) return null_of(realm);
    if (word(t, W_KIND) == L_ATTRS)
        return wrap_attr(h, realm, static_cast<Attr*>(m.value), node::node_as_elem(root_of(t)));
    return wrap_node(h, realm, static_cast<Node*>(m.value));
}

// WebIDL's unsigned long of argument 0.
Result<uint64_t> index_arg(Realm* realm, Args* args) {
    // Wraps as JavaScript's ToUint32 does: item(-1) asks for index 4294967295, which lies past the
    // end and gives null.
    Result<uint32_t> u = interp::to_uint32(realm, arg(realm, args, 0));
    return {u.status, u.value};
}

// The first member whose id, or for an HTML element whose name, is key (HTMLCollection), or the
// attribute of that qualified name (NamedNodeMap); none when there is none.
Result<uint64_t> named(DomHost& h, Realm* realm, DomObj* t, const CpBuf& key, bool* found) {
    *found = false;
    // The empty name is not a supported one, so an id="" cannot be reached by it.
    if (key.len == 0) return null_of(realm);
    // Also called for its own sake by the set trap, so it brings the snapshot up to date itself.
    // The key must not lie in scratch2, which the attribute branch overwrites with each candidate.
    const uint32_t st = refresh(h, t);
    if (st != STATUS_OK) return {st, 0};
    gc::GcVec* v = items_of(t);
    const uint64_t n = gc::vec_len(v);
    if (word(t, W_KIND) == L_ATTRS) {
        Elem* e = node::node_as_elem(root_of(t));
        const bool lower_only = e && html_in_html(h, e);
        for (uint64_t i = 0; i < n; i++) {
            Attr* a = gc::vec_get_ref<Attr>(v, i);
            attr_qname(h, a, h.scratch2);
            if (lower_only) cp_lower(h.scratch2);
            if (!cp_same(key, h.scratch2)) continue;
            *found = true;
            return wrap_attr(h, realm, a, e);
        }
        return null_of(realm);
    }
    for (uint64_t i = 0; i < n; i++) {
        const Elem* e = node::node_as_elem(gc::vec_get_ref<Node>(v, i));
        if (!e) continue;
        const Chain* id = node::attr_value(e, NAME_ID, node::NS_NONE);
        const Chain* nm = e->ns == node::NS_HTML ? node::attr_value(e, tag::NAME, node::NS_NONE) : nullptr;
        // The order of the members decides, not id before name: if the first member has name="x"
        // and the second id="x", the first one is returned. Elements outside the HTML namespace
        // are found by id alone.
        if ((id && api::dom_chain_equal_cp(id, key)) || (nm && api::dom_chain_equal_cp(nm, key))) {
            *found = true;
            return wrap_node(h, realm, gc::vec_get_ref<Node>(v, i));
        }
    }
    return null_of(realm);
}

// The supported property names of a list, in order and each once, as string values.
Result<gc::GcVec*> names_of(DomHost& h, Realm* realm, DomObj* t) {
    Result<gc::GcVec*> out = gc::vec_new(gc::VEC_REFS);
    // Holds the property keys already listed. With an element id="x" name="y" followed by one with
    // id="y", the result is x, y, with the second y left out.
    Result<gc::GcMap*> seen = gc::map_new(0);
    if (!out.ok() || !out.value || !seen.ok() || !seen.value) return {STATUS_NO_MEMORY, nullptr};
    const uint32_t st = refresh(h, t);
    if (st != STATUS_OK) return {st, nullptr};
    gc::GcVec* v = items_of(t);
    const uint64_t n = gc::vec_len(v);
    const bool attrs = word(t, W_KIND) == L_ATTRS;
    const Elem* owner = attrs ? node::node_as_elem(root_of(t)) : nullptr;
    const bool lower_only = owner && html_in_html(h, owner);
    // Tests and records the property key but stores the string, since the result holds script
    // values. An empty name is passed over without an error.
    auto add = [&](const CpBuf& b) -> uint32_t {
        if (b.len == 0) return STATUS_OK;
        Result<uint64_t> s = cp_to_js(realm, b);
        if (!s.ok()) return s.status;
        Result<uint64_t> k = interp::to_property_key(realm, s.value);
        if (!k.ok()) return k.status;
        uint64_t dummy = 0;
        if (gc::map_get(seen.value, k.value, &dummy)) return STATUS_OK;
        if (gc::map_put(seen.value, k.value, 1) != STATUS_OK) return STATUS_NO_MEMORY;
        return gc::vec_push(out.value, s.value);
    };
    for (uint64_t i = 0; i < n; i++) {
        uint32_t s2 = STATUS_OK;
        if (attrs) {
            attr_qname(h, gc::vec_get_ref<Attr>(v, i), h.scratch1);
            bool upper = false;
            // On an HTML element of an HTML document, names with an upper-case ASCII letter are
            // left out. getNamedItem lowers its key there and could not find them.
            for (uint64_t j = 0; j < h.scratch1.len; j++) upper = upper || (h.scratch1.ptr[j] >= 'A' && h.scratch1.ptr[j] <= 'Z');
            if (!(lower_only && upper)) s2 = add(h.scratch1);
        } else if (const Elem* e = node::node_as_elem(gc::vec_get_ref<Node>(v, i))) {
            if (const Chain* id = node::attr_value(e, NAME_ID, node::NS_NONE)) {
                mem::cp_clear(h.scratch1);
                node::chain_after_cpbuf(id, h.scratch1);
                s2 = add(h.scratch1);
            }
            const Chain* nm = e->ns == node::NS_HTML ? node::attr_value(e, tag::NAME, node::NS_NONE) : nullptr;
            if (s2 == STATUS_OK && nm) {
                mem::cp_clear(h.scratch1);
                node::chain_after_cpbuf(nm, h.scratch1);
                s2 = add(h.scratch1);
            }
        }
        if (s2 != STATUS_OK) return {s2, nullptr};
    }
    return out;
}

// ---- The traps ----

// An index key's index, -1 for any other key.
int64_t key_index(Realm* realm, uint64_t key) { return key && !val::key_is_symbol(key) ? val::index_of_key(realm, key) : -1; }

// A named property that the object shows: a supported name that neither the object's own
// properties nor its prototypes hold.
Result<uint64_t> visible_named(DomHost& h, Realm* realm, DomObj* t, uint64_t key, uint64_t keyv, bool* found) {
    *found = false;
    // When found stays false the caller goes on with the ordinary property lookup; the undefined
    // returned with it is not an answer.
    if (!named_kind(word(t, W_KIND)) || val::key_is_symbol(key) || !val::is_string(keyv)) return undef(realm);
    // An own property of the target hides a member's name, and so does one on the prototypes,
    // tested next. An element with id="length" therefore does not replace the length of its
    // collection. Both tests come before named(), so reading length or item through here builds no
    // snapshot.
    if (val::obj_get_own(t, key)) return undef(realm);
    if (t->proto) {
        Result<uint8_t> on_chain = interp::has_prop(realm, val::as_value(t->proto), key);
        if (!on_chain.ok() || on_chain.value || interp::abrupt(realm)) return {on_chain.status, val::realm_undefined(realm)};
    }
    CpBuf k{};
    mem::cp_new(k);
    js_to_cp(keyv, k);
    Result<uint64_t> r = named(h, realm, t, k, found);
    mem::cp_free(k);
    return r;
}

// The key argument of a trap in the three forms the cases need: as a key word for the object
// model, as a value for comparing names, and as an index that is -1 for names and symbols.
struct TrapKey {
    DomObj* t;
    uint64_t key;   // the property key word
    uint64_t keyv;  // the key as a script value
    int64_t index;
};

Result<TrapKey> trap_key(Realm* realm, Args* args) {
    TrapKey k{target_list(arg(realm, args, 0)), 0, arg(realm, args, 1), -1};
    Result<uint64_t> key = interp::to_property_key(realm, k.keyv);
    if (!key.ok()) return {key.status, k};
    k.key = key.value;
    k.index = key_index(realm, k.key);
    return {STATUS_OK, k};
}

Result<uint64_t> trap(DomHost& h, Realm* realm, uint64_t id, Args* args) {
    // The members come and go with the tree, so the collection must stay extensible. On false,
    // Object.preventExtensions throws a TypeError, while Reflect.preventExtensions just returns
    // false.
    if (id == NID_TRAP_PREVENT) return yes_no(realm, false);
    DomObj* t = target_list(arg(realm, args, 0));
    if (!t) return type_err(realm, "not a collection", 16);
    const uint64_t target = val::as_value(t);
    // Handled ahead of trap_key because this trap is given no key. The order is indices, then
    // shown names, then the target's own keys.
    if (id == NID_TRAP_OWN_KEYS) {
        Result<uint64_t> n = list_length(h, t);
        if (!n.ok()) return {n.status, 0};
        Result<JsObj*> a = val::array_new(realm);
        if (!a.ok() || !a.value) return oom();
        for (uint64_t i = 0; i < n.value; i++) {
            Result<uint64_t> k = val::key_for_index(realm, i);
            if (!k.ok() || val::elems_push(realm, a.value, val::key_name_str(realm, k.value)) != STATUS_OK) return oom();
        }
        if (named_kind(word(t, W_KIND))) {
            Result<gc::GcVec*> names = names_of(h, realm, t);
            if (!names.ok()) return {names.status, 0};
            for (uint64_t i = 0; i < gc::vec_len(names.value); i++) {
                const uint64_t name = gc::vec_get(names.value, i);
                Result<uint64_t> key = interp::to_property_key(realm, name);
                if (!key.ok()) return key;
                // A name the object or its prototypes hold is not shown.
                if (val::obj_get_own(t, key.value)) continue;
                if (t->proto) {
                    Result<uint8_t> on_chain = interp::has_prop(realm, val::as_value(t->proto), key.value);
                    if (!on_chain.ok()) return {on_chain.status, 0};
                    if (on_chain.value) continue;
                }
                if (val::elems_push(realm, a.value, name) != STATUS_OK) return oom();
            }
        }
        // A supported name that is also an own key was skipped above and enters here, so it
        // appears once. The Proxy rules throw a TypeError when ownKeys returns a key twice.
        Result<gc::GcVec*> own = proxy::im_own_keys(realm, t);
        if (!own.ok()) return {own.status, 0};
        for (uint64_t i = 0; i < gc::vec_len(own.value); i++)
            if (val::elems_push(realm, a.value, val::key_name_str(realm, gc::vec_get(own.value, i))) != STATUS_OK) return oom();
        // Sets the array's length to the number of elements pushed.
        Result<bool> l = val::array_set_length(realm, a.value, val::elems_len(a.value));
        if (!l.ok()) return {l.status, 0};
        return {STATUS_OK, val::as_value(a.value)};
    }
    Result<TrapKey> k = trap_key(realm, args);
    if (!k.ok() || interp::abrupt(realm)) return {k.status, val::realm_undefined(realm)};
    const TrapKey& tk = k.value;
    Result<uint64_t> n = {STATUS_OK, 0};
    // The length can cost a rebuild of the snapshot, so it is asked for only when the key is an
    // index.
    if (tk.index >= 0) {
        n = list_length(h, t);
        if (!n.ok()) return {n.status, 0};
    }
    // In a list of 3 members the keys 0 to 2 are indexed; 3 is an index too, but the cases treat
    // it as a place where nothing stands.
    const bool indexed = tk.index >= 0 && uint64_t(tk.index) < n.value;
    switch (id) {
        case NID_TRAP_GET: {
            if (indexed) return member(h, realm, t, uint64_t(tk.index));
            const uint64_t receiver = arg(realm, args, 2);
            if (tk.index < 0 && named_kind(word(t, W_KIND))) {
                bool found = false;
                Result<uint64_t> v = visible_named(h, realm, t, tk.key, tk.keyv, &found);
                if (!v.ok() || found || interp::abrupt(realm)) return v;
            }
            // The receiver is passed on because length is a getter on the prototype: it must see
            // the Proxy as its this value, or list_of would find no list.
            return interp::get_prop_v(realm, target, tk.key, receiver);
        }
        case NID_TRAP_HAS: {
            if (indexed) return yes_no(realm, true);
            if (tk.index < 0) {
                bool found = false;
                Result<uint64_t> v = visible_named(h, realm, t, tk.key, tk.keyv, &found);
                // One return serves three outcomes: a failure, a name that was found, and a
                // pending exception, for which the boolean is of no use.
                if (!v.ok() || found || interp::abrupt(realm)) return {v.status, val::realm_bool(realm, found)};
            }
            Result<uint8_t> r = interp::has_prop(realm, target, tk.key);
            return {r.status, val::realm_bool(realm, r.value)};
        }
        case NID_TRAP_GET_OWN: {
            if (indexed) {
                Result<uint64_t> v = member(h, realm, t, uint64_t(tk.index));
                if (!v.ok()) return v;
                // Index properties are enumerable and not writable. They have to be configurable:
                // the target does not hold them itself, and the Proxy rules reject a
                // non-configurable descriptor for such a property.
                return proxy::desc_to_obj(realm, interp::PD_FULL_DATA, val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE,
                                          v.value, val::realm_undefined(realm));
            }
            if (tk.index < 0) {
                bool found = false;
                Result<uint64_t> v = visible_named(h, realm, t, tk.key, tk.keyv, &found);
                if (!v.ok() || interp::abrupt(realm)) return v;
                // Names are configurable for the same reason but not enumerable, so Object.keys
                // lists the indices and leaves the names of members out.
                if (found)
                    return proxy::desc_to_obj(realm, interp::PD_FULL_DATA, val::ATTR_CONFIGURABLE, v.value,
                                              val::realm_undefined(realm));
            }
            return proxy::own_desc_obj(realm, t, tk.key);
        }
        case NID_TRAP_DEFINE:
        case NID_TRAP_SET: {
            // No index is writable, nor a supported name the object does not hold itself.
            if (tk.index >= 0) {
                // Defining an index is refused even past the end. An assignment is refused for an
                // existing member, or when the collection itself is the receiver. An object that
                // inherits from a list of 3 members and is given index 5 passes on to the ordinary
                // set. On false, an assignment throws in strict mode and is ignored otherwise.
                if (id == NID_TRAP_DEFINE || indexed || arg(realm, args, 3) == proxy_value(t)) return yes_no(realm, false);
            } else if (named_kind(word(t, W_KIND)) && !val::key_is_symbol(tk.key) && !val::obj_get_own(t, tk.key)) {
                CpBuf kb{};
                mem::cp_new(kb);
                js_to_cp(tk.keyv, kb);
                bool found = false;
                Result<uint64_t> v = named(h, realm, t, kb, &found);
                mem::cp_free(kb);
                if (!v.ok()) return v;
                // Defining is refused for each supported name the target does not hold, even one a
                // prototype hides. An assignment is refused here only when the name is shown; for
                // a hidden one, such as an id of "item", the ordinary set on the target decides. A
                // name the target already holds as its own skipped this whole branch.
                if (found && id == NID_TRAP_DEFINE) return yes_no(realm, false);
                if (found) {
                    bool shown = false;
                    Result<uint64_t> s = visible_named(h, realm, t, tk.key, tk.keyv, &shown);
                    if (!s.ok()) return s;
                    if (shown) return yes_no(realm, false);
                }
            }
            if (id == NID_TRAP_DEFINE) {
                const interp::DefineDescHook* dh = realm->ctx->define_desc_hook;
                Result<uint8_t> r = dh->code(realm, t, tk.key, arg(realm, args, 2), 0, dh);
                return {r.status, val::realm_bool(realm, r.value)};
            }
            Result<uint8_t> r = interp::set_prop_v(realm, target, tk.key, arg(realm, args, 2), arg(realm, args, 3), 0);
            return {r.status, val::realm_bool(realm, r.value)};
        }
        case NID_TRAP_DELETE: {
            // Deleting follows the same split: false for an index with a member, true for one past
            // the end, since nothing is there to delete.
            if (tk.index >= 0) return yes_no(realm, !indexed);
            bool found = false;
            Result<uint64_t> v = visible_named(h, realm, t, tk.key, tk.keyv, &found);
            if (!v.ok() || interp::abrupt(realm)) return v;
            if (found) return yes_no(realm, false);
            Result<uint8_t> r = interp::delete_prop(realm, target, tk.key, 0);
            return {r.status, val::realm_bool(realm, r.value)};
        }
        default: return undef(realm);
    }
}

// ---- Members ----

Elem* this_elem(uint64_t this_v) { return elem_of(this_v); }

// Serves the map's methods and the element's Attr methods alike; e is the map's root in the one
// case and the this value in the other. The getters answer null for an attribute that is not
// there, while the removing members raise NotFoundError.
Result<uint64_t> map_member(DomHost& h, Realm* realm, uint64_t id, Elem* e, Args* args) {
    uint32_t st;
    switch (id) {
        case NID_GET_NAMED:
        case NID_GET_ATTR_NODE: {
            if ((st = arg_str(realm, args, 0, h.scratch1)) != STATUS_OK) return {st, 0};
            return wrap_attr(h, realm, attr_by_qname(h, e), e);
        }
        case NID_GET_NAMED_NS:
        case NID_GET_ATTR_NODE_NS:
        case NID_REMOVE_NAMED_NS: {
            Result<uint32_t> ns = ns_arg(h, realm, args, 0);
            // The namespace is already reduced to a mark in ns when the next argument overwrites
            // scratch1.
            if (!ns.ok()) return {ns.status, 0};
            if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
            Attr* a = attr_by_ns(e, intern_cp(h, h.scratch1), ns.value);
            if (id != NID_REMOVE_NAMED_NS) return wrap_attr(h, realm, a, e);
            if (!a) return dom_ex(realm, "NotFoundError", 13, "no such attribute", 17, 8);
            return remove_attr(h, realm, e, a);
        }
        case NID_REMOVE_NAMED: {
            if ((st = arg_str(realm, args, 0, h.scratch1)) != STATUS_OK) return {st, 0};
            Attr* a = attr_by_qname(h, e);
            if (!a) return dom_ex(realm, "NotFoundError", 13, "no such attribute", 17, 8);
            return remove_attr(h, realm, e, a);
        }
        case NID_REMOVE_ATTR_NODE: {
            DomObj* o = attr_obj(arg(realm, args, 0));
            if (!o) return type_err(realm, "not an Attr", 11);
            // Walks the element's list, so an Attr that belongs to another element, or to none, is
            // turned away before anything is unlinked.
            if (!attr_linked(e, attr_rec(o))) return dom_ex(realm, "NotFoundError", 13, "no such attribute", 17, 8);
            return remove_attr(h, realm, e, attr_rec(o));
        }
        // The four setting members share this path. The NS forms need nothing of their own,
        // because the Attr carries its namespace and local name with it.
        default: return set_attr_node(h, realm, e, args);
    }
}

// The document an Attr belongs to: its element's, else the one it was made or adopted in.
Document* attr_doc(DomHost& h, DomObj* o) {
    if (Elem* e = attr_owner(h, o)) return owner_doc(h, e);
    return o->extra3 ? reinterpret_cast<Document*>(o->extra3) : h.main_document;
}

// cloneNode, importNode and adoptNode of an Attr: a copy of no element (value chains are never
// changed in place, so the copy shares its chain), or the Attr itself taken off its element.
Result<uint64_t> attr_node_call(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, DomObj* o) {
    Attr* a = attr_rec(o);
    if (id == NID_ADOPT_NODE) {
        // Goes through remove_attr, so an adopted attribute leaves its element with the same
        // follow-up steps and mutation record as a plain removal. If that fails, the document is
        // not changed.
        if (Elem* e = attr_owner(h, o)) {
            Result<uint64_t> r = remove_attr(h, realm, e, a);
            if (!r.ok()) return r;
        }
        gc::set(o, &o->extra3, reinterpret_cast<uint64_t>(this_doc(h, this_v)));
        return {STATUS_OK, val::as_value(o)};
    }
    Result<Attr*> c = attr_record_new(a->name, a->ns, a->prefix);
    if (!c.ok()) return oom();
    // Replaces the empty chain attr_record_new put there.
    gc::set(c.value, &c.value->value, a->value);
    Result<uint64_t> w = wrap_attr(h, realm, c.value, nullptr);
    if (!w.ok()) return w;
    // An import belongs to the document it was called on, a clone to the document of the attribute
    // it copies.
    Document* doc = id == NID_IMPORT_NODE ? this_doc(h, this_v) : attr_doc(h, o);
    gc::set(attr_obj(w.value), &attr_obj(w.value)->extra3, reinterpret_cast<uint64_t>(doc));
    return w;
}

Result<uint64_t> create_attribute(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Document* doc = this_doc(h, this_v);
    uint32_t mark = 0;
    if (id == NID_CREATE_ATTRIBUTE_NS) {
        Result<uint32_t> ns = ns_arg(h, realm, args, 0);
        if (!ns.ok()) return {ns.status, 0};
        mark = ns.value;
    }
    // The nullish test has to come first: ns_arg leaves scratch1 untouched for null and undefined,
    // so its length says something only for an argument that was converted. It must also be taken
    // before the next line reuses the buffer for the name.
    const uint8_t ns_empty = id == NID_CREATE_ATTRIBUTE_NS && (val::is_nullish(arg(realm, args, 0)) || h.scratch1.len == 0);
    const uint32_t st = arg_str(realm, args, id == NID_CREATE_ATTRIBUTE_NS ? 1 : 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    if (interp::abrupt(realm)) return undef(realm);
    uint32_t name = 0, prefix = 0;
    if (id == NID_CREATE_ATTRIBUTE) {
        if (!ist_xml_name(h.scratch1)) return ex_invalid_char(realm);
        // Only createAttribute lowers the name, and only outside XML documents; createAttributeNS
        // keeps the case it was given.
        if (!ist_xml_doc_selbst(h, doc)) cp_lower(h.scratch1);
        name = intern_cp(h, h.scratch1);
    } else {
        uint64_t colon = 0;
        Result<uint8_t> ok = qname_ns_pruefen(realm, h.scratch1, mark, ns_empty, &colon);
        if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
        CpBuf part{};
        mem::cp_new(part);
        // A colon position inside the text marks a prefix. For "xlink:href" it is 5: the local
        // name is read from 6 on as "href" and the prefix from 0 to 4 as "xlink". Without a prefix
        // the copy starts at 0 and takes the whole text.
        for (uint64_t i = colon < h.scratch1.len ? colon + 1 : 0; i < h.scratch1.len; i++) mem::cp_push(part, h.scratch1.ptr[i]);
        name = intern_cp(h, part);
        if (colon < h.scratch1.len) {
            mem::cp_clear(part);
            for (uint64_t i = 0; i < colon; i++) mem::cp_push(part, h.scratch1.ptr[i]);
            prefix = intern_cp(h, part);
        }
        mem::cp_free(part);
    }
    Result<Attr*> a = attr_record_new(name, mark, prefix);
    if (!a.ok()) return oom();
    Result<uint64_t> w = wrap_attr(h, realm, a.value, nullptr);
    if (!w.ok()) return w;
    DomObj* o = attr_obj(w.value);
    // The new attribute has no element to lead to a document, so the one it was created in is
    // stored for ownerDocument.
    gc::set(o, &o->extra3, reinterpret_cast<uint64_t>(doc));
    return w;
}

}  // namespace

// The vector becomes the list's items without being copied, and refresh leaves a static list
// alone, so a later change to the vector by the caller would show in the list.
Result<uint64_t> static_list(DomHost& h, Realm* realm, gc::GcVec* nodes) {
    return list_new(h, realm, L_STATIC, nullptr, nodes, 0, 0, 0, 0);
}

// Names the ids that live_fn has an answer for, including those it hands on to node_fn and doc_fn
// for ordinary nodes. A new case in live_fn with an id outside the range at the end has to be
// listed here too.
uint8_t live_serves(uint64_t id) {
    switch (id) {
        case NID_DOC_BY_TAG: case NID_DOC_BY_CLASS:
        case NID_BY_TAG: case NID_BY_CLASS: case NID_CHILD_NODES: case NID_CHILDREN: case NID_ATTRIBUTES:
        case NID_GET_NAMED: case NID_MAP_ITEM: case NID_ITEM: case NID_NAMED_ITEM: case NID_CREATE_ATTRIBUTE:
        case NID_CREATE_ATTRIBUTE_NS: case NID_DOC_BY_TAG_NS: case NID_BY_TAG_NS: case NID_BY_NAME:
        case NID_CLONE_NODE: case NID_IMPORT_NODE: case NID_ADOPT_NODE: case NID_APPEND_CHILD:
        case NID_INSERT_BEFORE: case NID_REPLACE_CHILD:
            return 1;
        default: return in(id, NID_LIST_LENGTH, NID_LIVE_LAST) ? 1 : 0;
    }
}

Result<uint64_t> live_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    // The traps go first because their this value is the handler object, which none of the tests
    // below on lists, Attrs or nodes would accept.
    if (in(id, NID_TRAP_GET, NID_TRAP_PREVENT)) return trap(h, realm, id, args);
    switch (id) {
        case NID_CLONE_NODE:
            // An Attr inherits the methods of Node but has no Node behind it, so it must be caught
            // before node_fn takes the this value for a tree node.
            if (DomObj* o = attr_obj(this_v)) return attr_node_call(h, realm, id, this_v, o);
            return node_fn(h, realm, id, this_v, args);
        case NID_APPEND_CHILD:
        case NID_INSERT_BEFORE:
        case NID_REPLACE_CHILD:
            // An Attr is a node, but never a child nor a parent.
            if (attr_obj(this_v) || attr_obj(arg(realm, args, 0))) return hierarchy_err(realm);
            return node_fn(h, realm, id, this_v, args);
        case NID_IMPORT_NODE:
        case NID_ADOPT_NODE:
            if (DomObj* o = attr_obj(arg(realm, args, 0))) return attr_node_call(h, realm, id, this_v, o);
            return doc_fn(h, realm, id, this_v, args);
        case NID_CREATE_ATTRIBUTE:
        case NID_CREATE_ATTRIBUTE_NS: return create_attribute(h, realm, id, this_v, args);
        case NID_LIST_LENGTH: {
            DomObj* t = list_of(this_v);
            if (!t) return illegal_invocation(realm);
            Result<uint64_t> n = list_length(h, t);
            if (!n.ok()) return n;
            return {STATUS_OK, val::smi_new(int64_t(n.value))};
        }
        case NID_ITEM:
        case NID_MAP_ITEM: {
            DomObj* t = list_of(this_v);
            if (!t) return illegal_invocation(realm);
            Result<uint64_t> i = index_arg(realm, args);
            if (!i.ok()) return i;
            return member(h, realm, t, i.value);
        }
        case NID_NAMED_ITEM: {
            DomObj* t = list_of(this_v);
            if (!t) return illegal_invocation(realm);
            const uint32_t st = arg_str(realm, args, 0, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            // The key gets a buffer of its own, so it stays whole whatever happens to the host's
            // scratch buffers during the search.
            CpBuf key{};
            mem::cp_new(key);
            for (uint64_t i = 0; i < h.scratch1.len; i++) mem::cp_push(key, h.scratch1.ptr[i]);
            bool found = false;
            Result<uint64_t> r = named(h, realm, t, key, &found);
            mem::cp_free(key);
            return r;
        }
        case NID_ATTR_GET: {
            const uint64_t fn = interp::current_native(realm);
            // The function being called carries the field number that live_install gave its
            // accessor. The fallback 0 is none of the F_ numbers, so attr_get answers null for it.
            // The setter needs no number, since value, nodeValue and textContent all set the same
            // thing.
            return attr_get(h, realm, val::is_object(fn) ? val::full(val::as_obj(fn))->node : 0, this_v);
        }
        case NID_ATTR_SET: return attr_set(h, realm, this_v, args);
        default: break;
    }
    if (id == NID_GET_NAMED || in(id, NID_GET_NAMED_NS, NID_REMOVE_NAMED_NS)) {
        DomObj* t = list_of(this_v);
        // The lists share one object kind, so the list's own kind has to be checked too:
        // getNamedItem called on a NodeList ends here.
        if (!t || word(t, W_KIND) != L_ATTRS) return illegal_invocation(realm);
        return map_member(h, realm, id, node::node_as_elem(root_of(t)), args);
    }
    if (in(id, NID_GET_ATTR_NODE, NID_REMOVE_ATTR_NODE)) {
        Elem* e = this_elem(this_v);
        if (!e) return not_a_node(realm);
        return map_member(h, realm, id, e, args);
    }
    // The lists of a node.
    Node* n = id == NID_DOC_BY_TAG || id == NID_DOC_BY_CLASS || id == NID_DOC_BY_TAG_NS || id == NID_BY_NAME
                  ? this_doc(h, this_v)
                  : node_of(this_v);
    if (!n) return not_a_node(realm);
    switch (id) {
        case NID_CHILD_NODES: return node_list(h, realm, n, S_CHILD_NODES, L_CHILD_NODES);
        case NID_CHILDREN: return node_list(h, realm, n, S_CHILDREN, L_CHILDREN);
        case NID_ATTRIBUTES:
            // The accessor is installed on the element prototype; a node of another kind that
            // reaches it reads undefined.
            if (n->kind != node::KIND_ELEM) return undef(realm);
            return node_list(h, realm, n, S_ATTRIBUTES, L_ATTRS);
        case NID_DOC_BY_TAG:
        case NID_BY_TAG: return by_tag(h, realm, n, args);
        case NID_DOC_BY_TAG_NS:
        case NID_BY_TAG_NS: return by_tag_ns(h, realm, n, args);
        case NID_DOC_BY_CLASS:
        case NID_BY_CLASS:
        case NID_BY_NAME: {
            Result<uint64_t> s = string_arg(realm, args, 0);
            if (!s.ok()) return s;
            // The text is kept as written, without sorting or trimming the classes, so "a b" and
            // "b a" give two lists with the same members.
            return query_list(h, realm, id == NID_BY_NAME ? L_NAME : L_CLASS, n, 0, 0, 0, s.value);
        }
        default: return undef(realm);
    }
}

uint32_t live_install(DomHost& h, Realm* realm) {
    uint32_t st = STATUS_OK;
    // Both maps are made once and kept by later calls, which holds on to the identity of lists and
    // Attr objects already handed out. The handler and the prototypes below are made anew each
    // time.
    if (!h.live_lists) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return STATUS_NO_MEMORY;
        h.live_lists = m.value;
    }
    if (!h.attr_nodes) {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (!m.ok() || !m.value) return STATUS_NO_MEMORY;
        h.attr_nodes = m.value;
    }
    JsObj* object_proto = val::realm_proto(realm, val::PROTO_OBJECT);
    JsObj* array_proto = val::realm_proto(realm, val::PROTO_ARRAY);
    // The traps.
    Result<JsObj*> handler = val::obj_new_proto(realm, nullptr);
    if (!handler.ok() || !handler.value) return STATUS_NO_MEMORY;
    // The handler was made without a prototype, so a trap cannot be picked up from a changed
    // Object.prototype. Operations that are not in this table, such as getPrototypeOf, go straight
    // to the target.
    static const struct {
        const char* name;
        uint64_t id;
        uint64_t arity;
    } TRAPS[] = {{"get", NID_TRAP_GET, 3},         {"set", NID_TRAP_SET, 4},
                 {"has", NID_TRAP_HAS, 2},         {"deleteProperty", NID_TRAP_DELETE, 2},
                 {"getOwnPropertyDescriptor", NID_TRAP_GET_OWN, 2}, {"defineProperty", NID_TRAP_DEFINE, 3},
                 {"ownKeys", NID_TRAP_OWN_KEYS, 1}, {"preventExtensions", NID_TRAP_PREVENT, 1}};
    for (const auto& t : TRAPS)
        if ((st = nat(realm, handler.value, t.name, len(t.name), t.id, t.arity))) return st;
    // list_new refuses to make a list until this is set.
    h.live_handler = handler.value;

    // The three list interfaces; their iteration is the Array iterator's, as WebIDL gives it to
    // every interface with an indexed getter, and NodeList's forEach, keys, values and entries are
    // the Array functions themselves.
    Result<uint64_t> values_key = key_ascii_dom(realm, "values", 6);
    if (!values_key.ok()) return values_key.status;
    const val::Prop* values = array_proto ? val::obj_get_own(array_proto, values_key.value) : nullptr;
    val::JsSym* iter_sym = val::realm_well_known(realm, val::WK_ITERATOR);
    static const struct {
        const char* name;
        uint64_t item;
    } LISTS[] = {{"NodeList", NID_ITEM}, {"HTMLCollection", NID_ITEM}, {"NamedNodeMap", NID_MAP_ITEM}};
    // Filled in the order of LISTS: 0 is NodeList, 1 HTMLCollection and 2 NamedNodeMap. The code
    // below picks the prototypes by these numbers, so reordering the table would give the methods
    // to the wrong interface.
    JsObj* made[3] = {};
    for (uint64_t i = 0; i < 3; i++) {
        Result<JsObj*> p = val::obj_new_proto(realm, object_proto);
        if (!p.ok() || !p.value) return STATUS_NO_MEMORY;
        made[i] = p.value;
        const char* name = LISTS[i].name;
        if ((st = acc(realm, p.value, "length", 6, NID_LIST_LENGTH, 0, 0)) ||
            (st = nat(realm, p.value, "item", 4, LISTS[i].item, 1)) ||
            (st = tostringtag_dom(realm, p.value, name, len(name))))
            return st;
        // Writable and configurable but not enumerable, like the built-in iterator properties, so
        // for-in over a list does not show it.
        if (values && iter_sym &&
            (st = interp::define_value(realm, p.value, val::key_for_symbol(iter_sym), values->value,
                                       val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE)))
            return st;
        Result<uint64_t> f = interp::make_native(realm, NID_ILLEGAL_CONSTRUCTOR, 0,
                                                 reinterpret_cast<const uint8_t*>(name), len(name));
        if (!f.ok()) return f.status;
        // Marks the function as a constructor, so new NodeList() runs the native instead of
        // failing as a call on something that is no constructor. The prototype property set next
        // is what instanceof compares with.
        val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
        if ((st = put_obj(realm, val::as_obj(f.value), "prototype", 9, val::as_value(p.value))) ||
            (st = put_obj(realm, p.value, "constructor", 11, f.value)) ||
            (st = put_obj(realm, realm->global, name, len(name), f.value)))
            return st;
    }
    static const char* const ARRAY_FNS[] = {"forEach", "keys", "values", "entries"};
    for (const char* fn : ARRAY_FNS) {
        Result<uint64_t> k = key_ascii_dom(realm, fn, len(fn));
        if (!k.ok()) return k.status;
        // Copies the function values found on Array.prototype at this moment, so
        // NodeList.prototype.forEach === Array.prototype.forEach. One that is not there is left
        // out without an error.
        if (const val::Prop* p = array_proto ? val::obj_get_own(array_proto, k.value) : nullptr)
            if ((st = put_obj(realm, made[0], fn, len(fn), p->value))) return st;
    }
    if ((st = nat(realm, made[1], "namedItem", 9, NID_NAMED_ITEM, 1))) return st;
    static const struct {
        const char* name;
        uint64_t id;
        uint64_t arity;
    } MAP_METHODS[] = {{"getNamedItem", NID_GET_NAMED, 1},    {"getNamedItemNS", NID_GET_NAMED_NS, 2},
                       {"setNamedItem", NID_SET_NAMED, 1},    {"setNamedItemNS", NID_SET_NAMED_NS, 1},
                       {"removeNamedItem", NID_REMOVE_NAMED, 1}, {"removeNamedItemNS", NID_REMOVE_NAMED_NS, 2}};
    for (const auto& m : MAP_METHODS)
        if ((st = nat(realm, made[2], m.name, len(m.name), m.id, m.arity))) return st;
    // From here on proto_for can hand these out; lists get their prototype from it when they are
    // made.
    h.nodelist_proto = made[0];
    h.collection_proto = made[1];
    h.attrmap_proto = made[2];

    // Element and Attr members.
    JsObj* element = host_proto(h, P_ELEMENT);
    JsObj* attr = host_proto(h, P_ATTR);
    JsObj* node_proto = host_proto(h, P_NODE);
    // The prototypes of Element, Attr and Node must already be in the host when this function
    // runs; without one of them it ends with STATUS_NO_MEMORY.
    if (!element || !attr || !node_proto) return STATUS_NO_MEMORY;
    static const struct {
        const char* name;
        uint64_t id;
        uint64_t arity;
    } ELEMENT_METHODS[] = {{"getAttributeNode", NID_GET_ATTR_NODE, 1},
                           {"getAttributeNodeNS", NID_GET_ATTR_NODE_NS, 2},
                           {"setAttributeNode", NID_SET_ATTR_NODE, 1},
                           {"setAttributeNodeNS", NID_SET_ATTR_NODE_NS, 1},
                           {"removeAttributeNode", NID_REMOVE_ATTR_NODE, 1}};
    for (const auto& m : ELEMENT_METHODS)
        if ((st = nat(realm, element, m.name, len(m.name), m.id, m.arity))) return st;
    if ((st = acc(realm, element, "attributes", 10, NID_ATTRIBUTES, 0, 0))) return st;
    // Makes an Attr an instance of Node and gives it the Node methods. This is why live_fn also
    // serves cloneNode, appendChild and the like: they can now be called with an Attr as this.
    val::obj_set_proto(attr, node_proto);
    // The tree members in this table, parentNode to isConnected, hide the accessors of the same
    // names on the Node prototype, which the line above would otherwise let an Attr inherit.
    static const struct {
        const char* name;
        uint64_t field;
        bool settable;
    } ATTR_FIELDS[] = {
        {"name", F_NAME, false},          {"value", F_VALUE, true},        {"ownerElement", F_OWNER, false},
        {"namespaceURI", F_NS, false},    {"prefix", F_PREFIX, false},     {"localName", F_LOCAL, false},
        {"specified", F_TRUE, false},     {"nodeType", F_NODE_TYPE, false}, {"nodeName", F_NAME, false},
        {"nodeValue", F_VALUE, true},     {"textContent", F_VALUE, true},  {"ownerDocument", F_OWNER_DOC, false},
        {"parentNode", F_NULL, false},    {"parentElement", F_NULL, false}, {"firstChild", F_NULL, false},
        {"lastChild", F_NULL, false},     {"previousSibling", F_NULL, false}, {"nextSibling", F_NULL, false},
        {"isConnected", F_FALSE, false},
    };
    // The field number travels with the accessor and comes back in live_fn as the function's node
    // word. Fields that cannot be set pass 0 as the setter's id.
    for (const auto& f : ATTR_FIELDS)
        if ((st = acc(realm, attr, f.name, len(f.name), NID_ATTR_GET, f.settable ? NID_ATTR_SET : 0, f.field)))
            return st;
    return STATUS_OK;
}

}  // namespace domjs
