// The Document factories and queries and the Node methods: insertion, removal, cloning,
// normalization, queries and positions.
#include "bindings/dom/dom.h"
#include "bindings/dom/dom_names.h"
#include "css/sel.h"
#include "html/api.h"

namespace domjs {

namespace {

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }
Result<uint64_t> boolean(Realm* realm, bool b) {
    return {STATUS_OK, val::as_value(b ? realm->true_val : realm->false_val)};
}
// Failures travel in two ways here: a status other than STATUS_OK, for instance when memory runs
// out, or STATUS_OK with a JavaScript throw pending in the realm. The undefined value is only a
// filler in both cases.
Result<uint64_t> pass(uint32_t st, Realm* realm) { return {st, val::realm_undefined(realm)}; }

// A selector argument: the list, or a SyntaxError thrown for an invalid text.
Result<Sel*> selector_arg(DomHost& h, Realm* realm, Args* args, bool* bad) {
    *bad = false;
    // Converting the argument may run script code, so a throw can be pending although the status
    // is ok; the abrupt test below catches that.
    const uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, nullptr};
    if (interp::abrupt(realm)) {
        *bad = true;
        // *bad tells the caller to return at once: the throw is pending and there is no list to
        // use. The null pointer alone must not be passed on to a query.
        return {STATUS_OK, nullptr};
    }
    Result<Sel*> s = parse_selector(h, h.scratch1);
    if (!s.ok()) return s;
    // An ok status with a null list means that the text does not parse as a selector; a failed
    // status was already returned above.
    if (!s.value) {
        *bad = true;
        Result<uint64_t> e = dom_throw(realm, 12, "the selector is not valid", 25);
        // Throwing allocates and can fail itself, so its status is passed on instead of a fixed
        // STATUS_OK.
        return {e.status, nullptr};
    }
    // The context is shared by all selector calls of the host and is reset here, so that nothing
    // of an earlier query reaches the next one.
    sel::ctx_init(h.sel_ctx);
    return s;
}

// Serves both forms of querySelector for documents and other nodes. A refused selector returns
// null with the throw pending; otherwise the first match is wrapped, or all matches are collected
// into a vector before the list is built from it.
Result<uint64_t> query(DomHost& h, Realm* realm, Node* root, Args* args, bool all) {
    bool bad = false;
    Result<Sel*> s = selector_arg(h, realm, args, &bad);
    if (!s.ok()) return {s.status, 0};
    if (bad) return {STATUS_OK, val::realm_null(realm)};
    if (!all) return wrap_node(h, realm, sel::dom_query(root, s.value, h.sel_ctx));
    Result<gc::GcVec*> v = sel::dom_query_all(root, s.value, h.sel_ctx);
    if (!v.ok()) return {v.status, 0};
    return static_list(h, realm, v.value);
}

Result<uint64_t> by_id(DomHost& h, Realm* realm, Node* root, Args* args) {
    const uint32_t st = arg_str(realm, args, 0, h.scratch1);
    if (st != STATUS_OK) return {st, 0};
    // An empty id finds nothing, even if an element carries an empty id attribute.
    if (h.scratch1.len == 0) return {STATUS_OK, val::realm_null(realm)};
    return wrap_node(h, realm, api::dom_by_id(root, NAME_ID, h.scratch1));
}

// The element of a node for the selector tests; none for any other node kind.
Result<uint64_t> matches_or_closest(DomHost& h, Realm* realm, Node* n, Args* args, bool closest) {
    bool bad = false;
    Result<Sel*> s = selector_arg(h, realm, args, &bad);
    if (!s.ok()) return {s.status, 0};
    if (bad) return {STATUS_OK, closest ? val::realm_null(realm) : val::as_value(realm->false_val)};
    // Only an element can match; any other node answers false, though its selector is still parsed
    // and can still throw.
    if (!closest) return boolean(realm, node::node_is_elem(n) && sel::sel_matches(s.value, n, h.sel_ctx));
    // Starts at n itself, so an element that matches is its own closest. Nodes that are not
    // elements are stepped over on the way up.
    for (Node* p = n; p; p = p->parent)
        if (node::node_is_elem(p) && sel::sel_matches(s.value, p, h.sel_ctx)) return wrap_node(h, realm, p);
    return {STATUS_OK, val::realm_null(realm)};
}

// Works in a fixed order: check, note the old positions, allocate the vectors for the change log,
// and only then touch the tree. A refusal or a failed allocation in the first part therefore
// leaves the tree as it was.
Result<uint64_t> replace_child(DomHost& h, Realm* realm, Node* parent, Args* args) {
    Node* n = node_of(arg(realm, args, 0));
    if (!n) return not_a_node(realm);
    Node* child = node_of(arg(realm, args, 1));
    if (!child) return type_err(realm, "replaceChild needs a child node", 31);
    Result<uint8_t> ok = pre_insert_check(h, realm, parent, n, child, 1);
    // A refused insertion has an ok status and the value 0, with the throw pending.
    if (!ok.ok() || !ok.value) return pass(ok.status, realm);
    // The insertion point is fixed while child is still linked. If n itself follows child, it
    // cannot serve as its own reference: with children A, B, C and replaceChild(B, A), ref moves
    // from B to C and the result is B, C.
    Node* ref = child->next_sibling;
    if (ref == n) ref = n->next_sibling;
    // Noted now because inserting n elsewhere overwrites its parent and sibling links, and the log
    // entry for the old parent needs them.
    Node* old_parent = n->parent;
    Node* old_prev = n->prev_sibling;
    Node* old_next = n->next_sibling;
    const bool frag = n->kind == node::KIND_FRAGMENT;
    // Taken while a fragment still holds its children; the log and nach_einfuegen() need both ends
    // of the inserted run afterwards.
    Node* first = ins_first(n);
    Node* last = ins_last(n);
    Result<gc::GcVec*> kids = frag ? kids_vec(h, n, 0) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    if (!kids.ok()) return {kids.status, 0};
    // Only a single node with a parent is reported as moved away. For a fragment its children are
    // reported instead, through kids.
    Result<gc::GcVec*> moved = old_parent && !frag ? one_vec(h, n) : Result<gc::GcVec*>{STATUS_OK, nullptr};
    if (!moved.ok()) return {moved.status, 0};
    Result<gc::GcVec*> gone = one_vec(h, child);
    if (!gone.ok()) return {gone.status, 0};
    Document* pd = owner_doc(h, parent);
    // The nodes change document before they are linked under the new parent, so the parent never
    // holds nodes of a foreign document.
    if (owner_doc(h, n) != pd) {
        const uint32_t st = adopt_into(h, n, pd);
        if (st != STATUS_OK) return {st, 0};
    }
    // Replacing a node with itself skips the removal; insert_all() then puts it back in front of
    // its old next sibling.
    if (child != n) {
        // Ranges and iterators are told before the unlinking, while the child's parent and
        // siblings can still be read from it.
        live_will_remove(h, child);    // live ranges
        ni_all_will_remove(h, child);  // NodeIterator
        node::kind_remove(child);
    }
    insert_all(h, parent, n, ref);
    // When n moves within one parent, the mark below covers both changes.
    if (old_parent && old_parent != parent) mark_children(h, old_parent);
    mark_children(h, parent);
    uint32_t st = STATUS_OK;
    // Up to three log entries, in this order: the old parent loses n, the fragment loses its
    // children, the parent gains first to last and loses child. Each step from here on runs only
    // while st is still ok.
    if (old_parent && !frag) st = log_tree(h, realm, old_parent, nullptr, nullptr, moved.value, old_prev, old_next);
    if (st == STATUS_OK && frag && kids.value) st = log_tree(h, realm, n, nullptr, nullptr, kids.value, nullptr, nullptr);
    if (st == STATUS_OK) st = log_tree(h, realm, parent, first, last, gone.value, nullptr, nullptr);
    // The follow-up work for removed and inserted nodes waits until the log is written and the
    // tree has its final shape. A child replaced by itself is not reported as a removed child.
    if (st == STATUS_OK && child != n) st = live_removed(h, realm, child);
    if (st == STATUS_OK && old_parent && !frag) st = live_removed(h, realm, n);
    if (st == STATUS_OK) st = nach_einfuegen(h, realm, parent, first, last);
    // replaceChild answers the replaced node, not the new one.
    return {st, arg(realm, args, 1)};
}

// The node after n in tree order within root's subtree (none past its end), without recursion.
Node* next_within(Node* n, const Node* root) {
    if (n->first_child) return n->first_child;
    // Climbs until an ancestor has a next sibling. The stop at root keeps the walk inside the
    // subtree: with root holding A and B, and x the last node in A, x leads to A and from there to
    // B, while B leads to null.
    while (n && n != root) {
        if (n->next_sibling) return n->next_sibling;
        n = n->parent;
    }
    return nullptr;
}

// Every Text node of the subtree: an empty one leaves, the rest take in the Text nodes that follow
// them directly.
Result<uint64_t> normalize(DomHost& h, Realm* realm, Node* root) {
    Node* c = root->first_child;
    while (c) {
        // CDATA sections have a kind of their own, so they are not merged and they end a run of
        // text nodes.
        if (c->kind != node::KIND_TEXT) {
            c = next_within(c, root);
            continue;
        }
        Text* t = static_cast<Text*>(c);
        Node* parent = c->parent;
        if (node::chain_len(t->data) == 0) {
            // The successor is found before the unlinking, since a removed node no longer leads
            // back into the tree.
            Node* after = next_within(c, root);
            live_will_remove(h, c);    // live ranges
            ni_all_will_remove(h, c);  // NodeIterator
            node::kind_remove(c);
            mark_children(h, parent);
            c = after;
            continue;
        }
        Node* n = c->next_sibling;
        if (n && n->kind == node::KIND_TEXT) {
            mem::cp_clear(h.scratch1);
            node::chain_after_cpbuf(t->data, h.scratch1);
            // The length of t's own text, which is also the offset where the appended text starts.
            // For "ab", "cd", "e" own is 2, the merged text has 5 code points, and the change
            // reported below is an insertion of 3 at offset 2.
            const uint64_t own = h.scratch1.len;
            for (Node* k = n; k && k->kind == node::KIND_TEXT; k = k->next_sibling)
                node::chain_after_cpbuf(static_cast<Text*>(k)->data, h.scratch1);
            // The merged text is allocated before any node of the run is removed, so a failure
            // here leaves this run as it was.
            Result<Chain*> merged = chain_of_cp(h.scratch1);
            if (!merged.ok()) return {merged.status, 0};
            gc::set(t, &t->data, merged.value);
            live_data_change_at(h, t, own, 0, merged.value->len - own);
            // The points in each merged node, and right before it, move into t; then it goes.
            uint64_t base = own;
            // base is the offset in t at which the text of n now starts: 2 for "cd" and 4 for "e"
            // in the run "ab", "cd", "e". An empty node in the run adds 0 and is removed like the
            // others.
            while (n && n->kind == node::KIND_TEXT) {
                // Read first, because n loses its sibling link when it is removed.
                Node* next = n->next_sibling;
                live_text_merge(h, n, t, base);
                base += node::chain_len(static_cast<Text*>(n)->data);
                live_will_remove(h, n);    // live ranges
                ni_all_will_remove(h, n);  // NodeIterator
                node::kind_remove(n);
                n = next;
            }
            mark_children(h, parent);
        }
        // The whole run is gone by now, so the walk goes on behind it.
        c = next_within(c, root);
    }
    return undef(realm);
}

}  // namespace

// ---- Document ----

Result<uint64_t> document_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Document* d = this_doc(h, this_v);
    // Unlike node_fn(), which throws for a wrong receiver, the document natives answer undefined
    // when no document can be found for it.
    if (!d) return undef(realm);
    switch (id) {
        case NID_GET_ELEMENT_BY_ID: return by_id(h, realm, d, args);
        case NID_DOC_QUERY_SELECTOR: return query(h, realm, d, args, false);
        case NID_DOC_QUERY_SELECTOR_ALL: return query(h, realm, d, args, true);
        case NID_WRITE: {
            // Looked up on each call, so the handler may be registered later; without one, write
            // does nothing.
            const FamilyFn write = family_get(FAM_DOC_WRITE);
            return write ? write(h, realm, id, this_v, args, 0) : undef(realm);
        }
        case NID_CREATE_ELEMENT: {
            const uint32_t st = arg_str(realm, args, 0, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            if (!ist_xml_name(h.scratch1)) return dom_throw(realm, 5, "the tag name is not valid", 25);
            // The name is checked as given and lowered afterwards: "DIV" becomes "div" in an HTML
            // document and keeps its case in an XML one.
            if (!ist_xml_doc_selbst(h, d)) cp_lower(h.scratch1);
            const uint32_t name = intern_cp(h, h.scratch1);
            // Name number 0 stands for a failed interning and must not reach elem_new().
            if (name == 0) return {STATUS_NO_MEMORY, 0};
            Result<Elem*> e = node::elem_new(name, node::NS_HTML);
            if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, 0};
            // The element gets its document first; live_created() runs only if that worked, and
            // the wrapper for the script is made last.
            uint32_t s2 = born_in(h, e.value, d);
            if (s2 == STATUS_OK) s2 = live_created(h, realm, e.value);
            if (s2 != STATUS_OK) return {s2, 0};
            return wrap_node(h, realm, e.value);
        }
        case NID_CREATE_ELEMENT_NS: {
            uint32_t st = arg_str(realm, args, 0, h.scratch2);
            if (st == STATUS_OK) st = arg_str(realm, args, 1, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            // A null namespace would otherwise stay in the buffer as converted text and count as a
            // URI. The clearing has to come before ns_marke() reads the buffer.
            if (val::is_nullish(arg(realm, args, 0))) mem::cp_clear(h.scratch2);
            // The qualified name keeps its case and is checked against the namespace first; a
            // null or empty namespace is no namespace, not HTML's.
            const uint32_t mark = ns_marke(h.scratch2);
            uint64_t colon = 0;
            // Emptiness is passed separately because mark 0 stands for an unknown URI as well as
            // for none, and only a missing namespace forbids a prefix.
            Result<uint8_t> ok = qname_ns_pruefen(realm, h.scratch1, mark, h.scratch2.len == 0 ? 1 : 0, &colon);
            if (!ok.ok() || !ok.value) return {ok.status, 0};
            uint32_t ns = mark;
            // Mark 0 with a non-empty URI, such as "urn:x", becomes NS_OTHER, while an empty one
            // stays NS_NONE. XLink, XML and XMLNS (4 to 6) are folded into NS_OTHER by the next
            // line, which must wait until the name check has used the exact mark.
            if (ns == node::NS_NONE && h.scratch2.len != 0) ns = NS_OTHER;
            if (ns > node::NS_MATHML) ns = NS_OTHER;
            // The whole qualified name is interned, prefix and colon included.
            const uint32_t name = intern_cp(h, h.scratch1);
            if (name == 0) return {STATUS_NO_MEMORY, 0};
            Result<Elem*> e = node::elem_new(name, ns);
            if (!e.ok() || !e.value) return {STATUS_NO_MEMORY, 0};
            uint32_t s2 = born_in(h, e.value, d);
            if (s2 == STATUS_OK) s2 = live_created(h, realm, e.value);
            if (s2 != STATUS_OK) return {s2, 0};
            return wrap_node(h, realm, e.value);
        }
        case NID_CREATE_TEXT_NODE:
        case NID_CREATE_COMMENT: {
            const uint32_t st = arg_str(realm, args, 0, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            Result<Chain*> c = chain_of_cp(h.scratch1);
            if (!c.ok()) return {c.status, 0};
            // The flag picks the kind: a text node when true, a comment when false. An empty
            // string is allowed for both.
            Node* n = char_node_new(id == NID_CREATE_TEXT_NODE, c.value);
            if (!n) return {STATUS_NO_MEMORY, 0};
            const uint32_t s2 = born_in(h, n, d);
            if (s2 != STATUS_OK) return {s2, 0};
            return wrap_node(h, realm, n);
        }
        default: return undef(realm);
    }
}

// dom_native() declares this function inside a block instead of through a header, so a change of
// the parameters has to be made there too.
Result<uint64_t> create_fragment(DomHost& h, Realm* realm, uint64_t this_v) {
    Result<Fragment*> f = node::fragment_new(0);
    if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t st = born_in(h, f.value, this_doc(h, this_v));
    if (st != STATUS_OK) return {st, 0};
    return wrap_node(h, realm, f.value);
}

// ---- Node ----

Result<uint64_t> node_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Node* self = node_of(this_v);
    if (!self) return not_a_node(realm);
    switch (id) {
        case NID_APPEND_CHILD:
        case NID_INSERT_BEFORE: {
            Node* n = node_of(arg(realm, args, 0));
            if (!n) return not_a_node(realm);
            // Stays null for appendChild, and for insertBefore with null or undefined, which then
            // inserts at the end.
            Node* ref = id == NID_INSERT_BEFORE ? node_of(arg(realm, args, 1)) : nullptr;
            // The reference child is a Node or null (undefined converts to null), nothing else.
            if (id == NID_INSERT_BEFORE && !ref && !val::is_nullish(arg(realm, args, 1)))
                return type_err(realm, "the reference child is not a node", 33);
            // r.value is not looked at: a refused insertion leaves its throw pending, and the
            // returned argument then has no meaning.
            Result<uint8_t> r = insert_checked(h, realm, self, n, ref);
            return {r.status, arg(realm, args, 0)};
        }
        case NID_REPLACE_CHILD: return replace_child(h, realm, self, args);
        case NID_REMOVE_CHILD: {
            Node* c = node_of(arg(realm, args, 0));
            if (!c) return not_a_node(realm);
            // Only a direct child can be removed; a deeper descendant is refused as well.
            if (c->parent != self) return dom_throw(realm, 8, "the node to remove is not a child", 33);
            const uint32_t st = remove_logged(h, realm, self, c);
            return {st, arg(realm, args, 0)};
        }
        case NID_REMOVE: {
            // A node without a parent stays as it is, and no error is thrown.
            if (!self->parent) return undef(realm);
            return pass(remove_logged(h, realm, self->parent, self), realm);
        }
        case NID_CLONE_NODE: {
            uint64_t host = 0;
            // A shadow root has the same kind as an ordinary fragment; only its entry in
            // shadow_roots tells them apart.
            if (self->kind == node::KIND_FRAGMENT && gc::map_get(h.shadow_roots, reinterpret_cast<uint64_t>(self), &host))
                return dom_throw(realm, 9, "a shadow root cannot be cloned", 30);
            const bool deep = interp::args_count(args) >= 1 && interp::to_boolean(realm, arg(realm, args, 0));
            Result<Node*> c = clone_node(h, self, deep ? 1 : 0);
            if (!c.ok() || !c.value) return {STATUS_NO_MEMORY, 0};
            Document* od = owner_doc(h, self);
            // Copies of nodes from another document are moved to that document here. A copied
            // document is left out, since it becomes the owner of its own nodes below.
            if (self->kind != node::KIND_DOCUMENT && od != h.main_document) {
                const uint32_t st = adopt_into(h, c.value, od);
                if (st != STATUS_OK) return {st, 0};
            }
            if (self->kind == node::KIND_DOCUMENT) {
                // A document's copy keeps its type and content type, and owns its copied nodes.
                Document* copy = static_cast<Document*>(c.value);
                // A copied document points to the same DocInfo record as its source. The main
                // document is not looked up there, so its copy, like that of a document without a
                // record, is registered anew.
                DocInfo* info = self != h.main_document ? doc_info(h, static_cast<Document*>(self)) : nullptr;
                uint32_t st = info ? gc::map_put(h.doc_infos, reinterpret_cast<uint64_t>(copy),
                                                 reinterpret_cast<uint64_t>(info))
                                   : doc_register(h, realm, copy, 0);
                if (st == STATUS_OK) st = adopt_into(h, copy, copy);
                if (st != STATUS_OK) return {st, 0};
            } else if (od == h.main_document) {
                // Runs only for copies that stay in the main document; those of other documents
                // skip it.
                if (const uint32_t st = live_copied(h, realm, c.value)) return {st, 0};
            }
            return wrap_node(h, realm, c.value);
        }
        case NID_CONTAINS: {
            // Climbs from the argument instead of searching the subtree, so the cost is the depth
            // of the argument. A node contains itself, and null or a value that is no node gives
            // false.
            Node* o = node_of(arg(realm, args, 0));
            for (Node* p = o; p; p = p->parent)
                if (p == self) return boolean(realm, true);
            return boolean(realm, false);
        }
        case NID_HAS_CHILD_NODES: return boolean(realm, self->first_child != nullptr);
        case NID_QUERY_SELECTOR: return query(h, realm, self, args, false);
        case NID_QUERY_SELECTOR_ALL: return query(h, realm, self, args, true);
        case NID_MATCHES: return matches_or_closest(h, realm, self, args, false);
        case NID_CLOSEST: return matches_or_closest(h, realm, self, args, true);
        case NID_GET_ELEMENT_BY_ID_FRAG: {
            const uint32_t st = arg_str(realm, args, 0, h.scratch1);
            if (st != STATUS_OK) return {st, 0};
            // The same rule as in by_id(): an empty id matches nothing.
            if (h.scratch1.len == 0) return {STATUS_OK, val::realm_null(realm)};
            // Descendants only: the fragment itself carries no id.
            for (Node* n = self->first_child; n; n = api::dom_next(n, self))
                if (Elem* e = node::node_as_elem(n); e && api::dom_chain_equal_cp(node::attr_value(e, NAME_ID, 0), h.scratch1))
                    return wrap_node(h, realm, e);
            return {STATUS_OK, val::realm_null(realm)};
        }
        case NID_HAS_ATTRIBUTES: return boolean(realm, node::attr_number(node::node_as_elem(self)) != 0);
        // self is never null here, so null or a value that is no node compares as false.
        case NID_IS_SAME_NODE: return boolean(realm, node_of(arg(realm, args, 0)) == self);
        case NID_NORMALIZE: return normalize(h, realm, self);
        case NID_IS_EQUAL_NODE: return boolean(realm, knoten_gleich(self, node_of(arg(realm, args, 0))));
        case NID_BOUNDING_RECT: return bounding_rect(h, realm, self);
        case NID_COMPARE_POSITION: {
            Node* o = node_of(arg(realm, args, 0));
            // contains answers false for an argument that is no node; here it is an error, because
            // there is no position to compute.
            if (!o) return not_a_node(realm);
            return {STATUS_OK, val::smi_new(compare_position(h, self, o))};
        }
        default: return undef(realm);
    }
}

}  // namespace domjs
