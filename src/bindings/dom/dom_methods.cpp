// The mixed member group of 40740-40763 that no larger family holds: HTMLCollection item and
// namedItem, createProcessingInstruction, createAttribute and createAttributeNS,
// getElementsByTagNameNS and getElementsByName, the namespaced attribute methods on the element's
// own attribute list, splitText and ProcessingInstruction.target. The NodeIterator members are
// dom_iter.cpp's.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_names.h"
#include "foundation/tag.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint64_t NID_CREATE_PI = 40742;
constexpr uint64_t NID_SET_ATTRIBUTE_NS = 40748;
constexpr uint64_t NID_GET_ATTRIBUTE_NS = 40749;
constexpr uint64_t NID_HAS_ATTRIBUTE_NS = 40750;
constexpr uint64_t NID_REMOVE_ATTRIBUTE_NS = 40751;
constexpr uint64_t NID_SPLIT_TEXT = 40752;
constexpr uint64_t NID_PI_TARGET = 40761;

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> null_of(Realm* realm) { return {STATUS_OK, val::realm_null(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}
// The last argument is the length of the message and must be recounted when the text changes. 5
// and 14 are the DOM codes of InvalidCharacterError and NamespaceError, the same as in
// ex_invalid_char and ex_namespace.
Result<uint64_t> invalid_name(Realm* realm) { return dom_throw(realm, 5, "the name is not a valid name", 28); }
Result<uint64_t> namespace_err(Realm* realm) { return dom_throw(realm, 14, "namespace and prefix do not match", 33); }

// A local copy of a scratch buffer, so that a later conversion (which may run script that calls
// DOM members) cannot change it.
struct Own {
    CpBuf b{};
    // Starts empty, for a caller that fills b itself, as split_text does with the node's data.
    Own() { mem::cp_new(b); }
    explicit Own(const CpBuf& src) {
        mem::cp_new(b);
        mem::cp_copy_from(b, src);
    }
    ~Own() { mem::cp_free(b); }
    // Copying is ruled out because the destructor frees b: two Owns sharing one buffer would free
    // it twice.
    Own(const Own&) = delete;
    Own& operator=(const Own&) = delete;
};

// Tests the half-open range from..to as a name without a colon. The colon needs its own test
// because xml_name_start accepts it. An empty range fails before b.ptr[from] is read, and that is
// what refuses ":a" and "a:" in qname_check.
bool ncname(const CpBuf& b, uint64_t from, uint64_t to) {
    if (from >= to || b.ptr[from] == ':' || !xml_name_start(b.ptr[from])) return false;
    for (uint64_t i = from + 1; i < to; i++)
        if (b.ptr[i] == ':' || !xml_name_char(b.ptr[i])) return false;
    return true;
}

// The qualified-name check: the colon's position (the length without one), or -1 when invalid.
int64_t qname_check(const CpBuf& b) {
    // Starting at the length lets a name without a colon be tested whole. Only the first colon is
    // looked for; a second one falls into the local part, where ncname refuses it. "svg:rect"
    // gives 3, "rect" gives 4, "a:b:c" gives -1.
    uint64_t c = b.len;
    for (uint64_t i = 0; i < b.len; i++)
        if (b.ptr[i] == ':') {
            c = i;
            break;
        }
    if (!ncname(b, 0, c)) return -1;
    if (c < b.len && !ncname(b, c + 1, b.len)) return -1;
    return int64_t(c);
}

bool part_is(const CpBuf& b, uint64_t from, uint64_t to, const char* text) {
    uint64_t n = 0;
    while (text[n]) n++;
    // The lengths must agree first, so that "xmlns" does not match "xml" and the loop stays inside
    // the range.
    if (to - from != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (b.ptr[from + i] != uint8_t(text[i])) return false;
    return true;
}

// DOM's namespace rules for a checked qualified name: a prefix needs a namespace, "xml" only
// with the XML namespace, "xmlns" only with (and always with) the XMLNS namespace.
bool ns_prefix_ok(const CpBuf& q, int64_t colon, uint32_t mark, bool ns_empty) {
    // The cast relies on the caller having turned away -1 from qname_check.
    const uint64_t c = uint64_t(colon);
    const bool prefixed = c < q.len;
    if (prefixed && ns_empty) return false;
    if (prefixed && part_is(q, 0, c, "xml") && mark != node::NS_XML) return false;
    const bool xmlns = prefixed ? part_is(q, 0, c, "xmlns") : part_is(q, 0, q.len, "xmlns");
    // One comparison covers both directions: "xmlns:a" outside the XMLNS namespace fails, and so
    // does "a:b" inside it. A plain "xmlns" counts as well, since the whole name is compared when
    // there is no prefix.
    if (xmlns != (mark == node::NS_XMLNS)) return false;
    return true;
}

uint32_t intern_part(DomHost& h, const CpBuf& b, uint64_t from, uint64_t to) {
    // The view borrows b's memory and is not freed here, so b must outlive the call.
    CpBuf view{b.ptr + from, to - from, to - from};
    return intern_cp(h, view);
}

// Both arguments are converted before either is checked, so a conversion of the data that throws
// comes before the complaint about a bad target.
Result<uint64_t> create_pi(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // A conversion that throws in script still returns STATUS_OK and leaves the exception pending
    // in the realm, so the status and abrupt both have to be tested.
    if (interp::abrupt(realm)) return undef(realm);
    // The next arg_str writes into scratch1 again, so the target has to be copied out first.
    Own target(h.scratch1);
    if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
    if (interp::abrupt(realm)) return undef(realm);
    if (!ist_xml_name(target.b)) return invalid_name(realm);
    // "?>" inside the data would end the instruction early in markup. The bound is written as i +
    // 1 < len because len - 1 would wrap on empty data.
    for (uint64_t i = 0; i + 1 < h.scratch1.len; i++)
        if (h.scratch1.ptr[i] == '?' && h.scratch1.ptr[i + 1] == '>') return invalid_name(realm);
    Result<Chain*> t = chain_of_cp(target.b);
    Result<Chain*> d = chain_of_cp(h.scratch1);
    if (!t.ok() || !d.ok()) return {STATUS_NO_MEMORY, 0};
    Result<Pi*> p = node::pi_new(t.value, d.value);
    if (!p.ok() || !p.value) return {STATUS_NO_MEMORY, 0};
    if ((st = born_in(h, p.value, this_doc(h, this_v))) != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, p.value);
}

// Elements below root in tree order, kept by test; the root itself never.
template <typename Test>
Result<uint64_t> gather(DomHost& h, Realm* realm, Node* root, Test test) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    if (!v.ok() || !v.value) return {STATUS_NO_MEMORY, 0};
    for (Node* n = root->first_child; n; n = api::dom_next(n, root))
        if (Elem* e = node::node_as_elem(n); e && test(e) && gc::vec_push_ref(v.value, e) != STATUS_OK)
            return {STATUS_NO_MEMORY, 0};
    return nodes_to_list(h, realm, v.value, 0);
}

// The old value of a namespaced attribute for the mutation record (null without one).
Result<uint64_t> old_value_ns(DomHost& h, Realm* realm, Elem* e, uint32_t name, uint32_t mark) {
    // The string is built only while h.mut_on is set. Callers must come here before they change
    // the attribute, because the value is read from the element as it stands.
    if (!h.mut_on) return null_of(realm);
    const Attr* a = node::attr_find(e, name, mark);
    if (!a || !a->value) return null_of(realm);
    CpBuf tmp{};
    mem::cp_new(tmp);
    Result<uint64_t> s = chain_to_js(realm, a->value, tmp);
    // Freed before the result is looked at, so a failed conversion does not leak the buffer.
    mem::cp_free(tmp);
    return s;
}

// Serves four members. Namespace and name are read alike for all of them; then has, get and remove
// finish inside the first block, and only setAttributeNS goes on to the name checks. The other
// three take argument 1 as a plain local name, and one that no attribute carries is simply not
// found.
Result<uint64_t> attr_ns(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Elem* e = elem_of(this_v);
    if (!e) return not_a_node(realm);
    uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // The mark has to be taken now, since the next arg_str overwrites scratch1.
    const uint32_t mark = ns_marke(h.scratch1);
    // Kept apart from mark, which is 0 for an unlisted namespace URI too: only an empty namespace
    // forbids a prefix. Null and undefined count as empty whatever text they convert to.
    const bool ns_empty = h.scratch1.len == 0 || val::is_nullish(arg(realm, args, 0));
    if ((st = arg_str(realm, args, 1, h.scratch1)) != STATUS_OK) return {st, 0};
    Own qname(h.scratch1);
    if (id != NID_SET_ATTRIBUTE_NS) {
        const uint32_t name = intern_cp(h, qname.b);
        const Attr* a = name ? node::attr_find(e, name, mark) : nullptr;
        switch (id) {
            case NID_HAS_ATTRIBUTE_NS: return boolean(realm, a != nullptr);
            case NID_GET_ATTRIBUTE_NS: return a ? chain_to_js(realm, a->value, h.scratch1) : null_of(realm);
            default: {
                if (!a) return undef(realm);
                // Read before the removal, after which the attribute can no longer be asked for
                // its value.
                Result<uint64_t> old = old_value_ns(h, realm, e, name, mark);
                if (!old.ok()) return old;
                if (!api::dom_attr_remove(e, name, mark)) return undef(realm);
                mark_text(h, e);
                return {log_attr(h, realm, e, name, old.value), val::realm_undefined(realm)};
            }
        }
    }
    const int64_t colon = qname_check(qname.b);
    if (colon < 0) return invalid_name(realm);
    const bool prefixed = uint64_t(colon) < qname.b.len;
    if (!ns_prefix_ok(qname.b, colon, mark, ns_empty)) return namespace_err(realm);
    // The value is converted only after the name has passed, so a refused name throws before any
    // script in the value's conversion runs.
    if ((st = arg_str(realm, args, 2, h.scratch1)) != STATUS_OK) return {st, 0};
    Own value(h.scratch1);
    // The attribute is stored under its local part, with the prefix beside it. For "xlink:href"
    // the colon is at 5, so the name is units 6 to 9 and the prefix units 0 to 4. A name without a
    // prefix gets prefix 0, which is why 0 is an error below only when prefixed is set.
    const uint32_t name = prefixed ? intern_part(h, qname.b, uint64_t(colon) + 1, qname.b.len) : intern_cp(h, qname.b);
    const uint32_t prefix = prefixed ? intern_part(h, qname.b, 0, uint64_t(colon)) : 0;
    if (name == 0 || (prefixed && prefix == 0)) return {STATUS_NO_MEMORY, 0};
    Result<uint64_t> old = old_value_ns(h, realm, e, name, mark);
    if (!old.ok()) return old;
    Flag f = api::dom_attr_set_text(e, name, mark, prefix, value.b);
    if (f.status != STATUS_OK) return {f.status, 0};
    mark_text(h, e);
    return {log_attr(h, realm, e, name, old.value), val::realm_undefined(realm)};
}

Result<uint64_t> split_text(DomHost& h, Realm* realm, uint64_t this_v, Args* args) {
    Node* n = node_of(this_v);
    if (!n || n->kind != node::KIND_TEXT) return not_a_node(realm);
    Text* t = static_cast<Text*>(n);
    // The offset is an unsigned long: NaN reads as 0, -1 as 4294967295.
    Result<uint32_t> off = interp::to_uint32(realm, arg(realm, args, 0));
    if (!off.ok()) return {off.status, 0};
    if (interp::abrupt(realm)) return undef(realm);
    // The data is read only after the offset's conversion, which may run script that changes this
    // very text.
    Own data;
    node::chain_after_cpbuf(t->data, data.b);
    const uint64_t count = data.b.len;
    // An offset equal to the length is allowed and gives an empty new node.
    if (off.value > count) return dom_throw(realm, 1, "the offset is past the end", 26);
    const uint64_t at = off.value;
    // Tail and head are views into data's buffer, which lives until the method returns. "hello"
    // split at 2 gives the head "he" and the tail "llo".
    CpBuf tail{data.b.ptr + at, count - at, count - at};
    CpBuf head{data.b.ptr, at, at};
    Result<Chain*> tc = chain_of_cp(tail);
    Result<Chain*> hc = chain_of_cp(head);
    // Both chains and the new node are made before the old text is touched, so running out of
    // memory up to here leaves it whole.
    if (!tc.ok() || !hc.ok()) return {STATUS_NO_MEMORY, 0};
    Result<Text*> nt = node::text_new(tc.value);
    if (!nt.ok() || !nt.value) return {STATUS_NO_MEMORY, 0};
    uint32_t st = born_in(h, nt.value, owner_doc(h, t));
    if (st != STATUS_OK) return {st, 0};
    // The old chain is kept for log_chardata at the end, when t already holds the head.
    Chain* old = t->data;
    gc::set(t, &t->data, hc.value);
    // A text node without a parent is still cut; the new node is then returned unattached.
    if (Node* parent = t->parent) {
        node::kind_insert_before(parent, nt.value, t->next_sibling);
        live_did_insert(h, parent, nt.value, 1);
        // Must come before live_data_change_at: in a DOM split, range ends behind the offset move
        // to the new node, while a plain deletion would pull them back to the offset.
        live_did_split(h, t, nt.value, at);
        mark_children(h, parent);
        if ((st = log_tree(h, realm, parent, nt.value, nt.value, nullptr, nullptr, nullptr)) != STATUS_OK) return {st, 0};
    }
    // The cut is reported as a deletion at the end with nothing put in: for "hello" split at 2
    // that is offset 2, 3 units out, 0 in.
    live_data_change_at(h, t, at, count - at, 0);
    mark_text(h, t);
    if ((st = log_chardata(h, realm, t, old)) != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, nt.value);
}

}  // namespace

// Chooses by member id and makes no common check of this: attr_ns, split_text and the target
// getter each test for the node kind they need.
Result<uint64_t> methoden_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    switch (id) {
        case NID_CREATE_PI: return create_pi(h, realm, this_v, args);
        case NID_SET_ATTRIBUTE_NS:
        case NID_GET_ATTRIBUTE_NS:
        case NID_HAS_ATTRIBUTE_NS:
        case NID_REMOVE_ATTRIBUTE_NS: return attr_ns(h, realm, id, this_v, args);
        case NID_SPLIT_TEXT: return split_text(h, realm, this_v, args);
        case NID_PI_TARGET: {
            Node* n = node_of(this_v);
            // The kind must be tested before the cast, since this can be a node of another kind.
            if (!n || n->kind != node::KIND_PI) return not_a_node(realm);
            return chain_to_js(realm, static_cast<Pi*>(n)->target, h.scratch1);
        }
        default: return undef(realm);
    }
}

}  // namespace domjs
