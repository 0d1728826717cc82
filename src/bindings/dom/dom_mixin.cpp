// ChildNode (before, after, replaceWith), ParentNode (append, prepend, replaceChildren) and
// CharacterData. The node arguments are checked as one insertion before anything moves: every
// node against the parent's host-including ancestors and the node-kind rules, so that a refused
// call leaves the tree as it was.
#include "bindings/dom/dom.h"

namespace domjs {

namespace {

Result<uint64_t> undef(Realm* realm) { return {STATUS_OK, val::realm_undefined(realm)}; }

// An argument that is no node gives null from node_of and so matches no sibling; n itself must not
// be null.
bool in_args(Realm* realm, Args* args, const Node* n) {
    for (uint64_t i = 0; i < interp::args_count(args); i++)
        if (node_of(arg(realm, args, i)) == n) return true;
    return false;
}

// The check of the whole argument list as one insertion into parent before child (replacing
// child when replace is set).
Result<uint8_t> check_args(DomHost& h, Realm* realm, Node* parent, Args* args, Node* child, uint8_t replace) {
    const uint64_t argc = interp::args_count(args);
    // A refusal throws the hierarchy error and returns the value 0 with that throw's status.
    // Callers therefore test ok() and the value, and stop on either.
    auto fail = [&]() -> Result<uint8_t> {
        Result<uint64_t> e = hierarchy_err(realm);
        return {e.status, 0};
    };
    if (!kann_kinder_haben(parent)) return fail();
    // A lone node is not wrapped in a fragment, so it goes through the same validation as a plain
    // insertion. A lone string falls through to the counting below.
    if (argc == 1 && node_of(arg(realm, args, 0))) {
        Node* n = node_of(arg(realm, args, 0));
        if (host_including_ancestor(h, n, parent)) return fail();
        return pre_insert_validate(realm, parent, n, child, replace);
    }
    // Several arguments (or strings) become one fragment: count what it would hold.
    uint64_t elems = 0, texts = 0;
    for (uint64_t i = 0; i < argc; i++) {
        Node* n = node_of(arg(realm, args, i));
        if (!n) {
            texts++;
            continue;
        }
        // Inserting a node into its own descendant would close a cycle. Documents and doctypes
        // cannot be held by a fragment, so they are refused here; a lone doctype has been left to
        // pre_insert_validate above.
        if (host_including_ancestor(h, n, parent) || n->kind == node::KIND_DOCUMENT || n->kind == node::KIND_DOCTYPE)
            return fail();
        // A fragment counts by its children, since they are what ends up in the parent: one
        // holding two elements is refused under a document.
        if (n->kind == node::KIND_FRAGMENT) {
            for (Node* c = n->first_child; c; c = c->next_sibling) {
                if (c->kind == node::KIND_ELEM) elems++;
                if (node::node_is_text(c)) texts++;
            }
        } else if (n->kind == node::KIND_ELEM) {
            elems++;
        } else if (node::node_is_text(n)) {
            texts++;
        }
    }
    // Only a document limits what it holds, so for other parents the counts do not matter.
    if (parent->kind != node::KIND_DOCUMENT) return {STATUS_OK, 1};
    // A document has at most one element child and no text: append("a", el) on it counts one text
    // and is refused.
    if (elems >= 2 || texts) return fail();
    if (elems == 1) {
        const Node* excluded = replace ? child : nullptr;
        // An element already in the document is no obstacle when it is the one being replaced, or
        // when it is an argument itself and so leaves its place before the insertion.
        for (Node* c = parent->first_child; c; c = c->next_sibling)
            if (c != excluded && c->kind == node::KIND_ELEM && !in_args(realm, args, c)) return fail();
        if (!replace && child && child->kind == node::KIND_DOCTYPE) return fail();
        // No doctype may follow the new element. When replacing, the scan starts behind child, so
        // a replaced doctype does not count; without a child the insertion is at the end and
        // nothing follows.
        for (Node* c = child ? (replace ? child->next_sibling : child) : nullptr; c; c = c->next_sibling)
            if (c->kind == node::KIND_DOCTYPE) return fail();
    }
    return {STATUS_OK, 1};
}

// The arguments as one node: the node itself for a single node argument, else a new fragment
// holding them in order (strings as Text nodes). Called only after check_args passed.
Result<Node*> args_to_node(DomHost& h, Realm* realm, Node* parent, Args* args) {
    // This already changes the tree: when a fragment is built, the node arguments leave their old
    // parents here. A sibling found before the call may have moved afterwards.
    const uint64_t argc = interp::args_count(args);
    // Returned as it stands, still under its old parent if it has one.
    if (argc == 1 && node_of(arg(realm, args, 0))) return {STATUS_OK, node_of(arg(realm, args, 0))};
    Result<Fragment*> f = node::fragment_new(0);
    if (!f.ok() || !f.value) return {STATUS_NO_MEMORY, nullptr};
    const uint32_t st = born_in(h, f.value, owner_doc(h, parent));
    if (st != STATUS_OK) return {st, nullptr};
    for (uint64_t i = 0; i < argc; i++) {
        Node* n = node_of(arg(realm, args, i));
        if (!n) {
            const uint32_t s2 = arg_str(realm, args, i, h.scratch1);
            if (s2 != STATUS_OK) return {s2, nullptr};
            Result<Chain*> c = chain_of_cp(h.scratch1);
            if (!c.ok()) return {c.status, nullptr};
            Result<Text*> t = node::text_new(c.value);
            if (!t.ok() || !t.value) return {STATUS_NO_MEMORY, nullptr};
            n = t.value;
        } else if (n->parent) {
            const uint32_t s2 = remove_logged(h, realm, n->parent, n);
            if (s2 != STATUS_OK) return {s2, nullptr};
        }
        // A null reference appends. A node named twice is already in the fragment on its second
        // turn, so it was taken out above and goes to the end: append(a, b, a) yields b, a.
        insert_all(h, f.value, n, nullptr);
    }
    return {STATUS_OK, f.value};
}

// The common path of after, append and prepend; a null ref means the end of parent. The check must
// come first, because args_to_node starts moving nodes.
Result<uint64_t> insert_args(DomHost& h, Realm* realm, Node* parent, Args* args, Node* ref) {
    Result<uint8_t> ok = check_args(h, realm, parent, args, ref, 0);
    if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
    Result<Node*> n = args_to_node(h, realm, parent, args);
    if (!n.ok()) return {n.status, 0};
    if (interp::abrupt(realm)) return undef(realm);  // a string argument's conversion threw
    // The checks ran on the arguments as given; the fragment keeps them valid.
    Result<uint8_t> r = insert_checked(h, realm, parent, n.value, ref && ref->parent == parent ? ref : nullptr);
    return {r.status, val::realm_undefined(realm)};
}

// ---- CharacterData ----

Chain** data_slot(Node* n) {
    // Text and comment nodes are both reached through Text, so one cast serves them. The address
    // of the field is returned so that replace_data can both read the old chain and store the new
    // one.
    if (node::node_is_text(n) || n->kind == node::KIND_COMMENT) return &static_cast<Text*>(n)->data;
    if (n->kind == node::KIND_PI) return &static_cast<Pi*>(n)->data;
    return nullptr;
}

// Replaces count units at offset by the text in scratch2 (offset and count already checked).
uint32_t replace_data(DomHost& h, Realm* realm, Node* n, uint64_t offset, uint64_t count) {
    Chain** slot = data_slot(n);
    Chain* old = *slot;
    mem::cp_clear(h.scratch1);
    node::chain_after_cpbuf(old, h.scratch1);
    const uint64_t len = h.scratch1.len;
    // Clamped by subtraction, since offset + count could run past the end. This needs offset <=
    // len, or the difference would wrap.
    if (count > len - offset) count = len - offset;
    CpBuf& b = h.scratch1;
    const uint64_t ins = h.scratch2.len;
    const uint64_t new_len = len - count + ins;
    // The units are shifted in place, so there must be room for the longer of the old and the new
    // text before anything moves.
    mem::cp_reserve(b, new_len > len ? new_len : len);
    if (ins != count) {
        // Shifts the units behind the replaced part, from the back when the text grows and from
        // the front when it shrinks, so that none is overwritten before it is read. With "abcdef",
        // offset 1, count 2 and three units going in, "f" moves from 5 to 6 first, then "e" and
        // "d".
        for (uint64_t i = 0; i < len - offset - count; i++) {
            const uint64_t from = ins > count ? len - 1 - i : offset + count + i;
            const uint64_t to = ins > count ? from + (ins - count) : from - (count - ins);
            if (to >= b.len) b.len = to + 1;
            b.ptr[to] = b.ptr[from];
        }
    }
    for (uint64_t i = 0; i < ins; i++) {
        if (offset + i >= b.len) b.len = offset + i + 1;
        b.ptr[offset + i] = h.scratch2.ptr[i];
    }
    // After shrinking, the buffer still has its old length and stale units at the end: "abcdef"
    // less two units must end at 4.
    b.len = new_len;
    Result<Chain*> c = chain_of_cp(b);
    // Until here only the scratch buffer has changed, so a failure leaves the node's data as it
    // was.
    if (!c.ok()) return c.status;
    gc::set(n, slot, c.value);
    live_data_change_at(h, n, offset, count, ins);
    mark_text(h, n);
    return log_chardata(h, realm, n, old);
}

// Reads an argument as an unsigned 32-bit number, so -1 becomes 4294967295. As a count that simply
// means everything up to the end, because the users of count clamp it.
Result<uint64_t> offset_arg(Realm* realm, Args* args, uint64_t i, uint64_t* out) {
    Result<uint32_t> v = interp::to_uint32(realm, arg(realm, args, i));
    if (!v.ok()) return {v.status, 0};
    *out = v.value;
    return {STATUS_OK, 0};
}

Result<uint64_t> chardata(DomHost& h, Realm* realm, uint64_t id, Node* n, Args* args) {
    // Must come first, because the code below dereferences the slot without asking again. Elements
    // and other nodes without character data are turned away here.
    if (!data_slot(n)) return not_a_node(realm);
    const uint64_t len = node::chain_len(*data_slot(n));
    switch (id) {
        case NID_DATA_GET: return chain_to_js(realm, *data_slot(n), h.scratch1);
        case NID_DATA_LENGTH: return {STATUS_OK, val::smi_new(int64_t(len))};
        case NID_DATA_SET: {
            // data takes null as the empty string (as textContent does) but undefined as "undefined".
            uint64_t v = arg(realm, args, 0);
            if (val::is_undefined(v)) {
                Result<uint64_t> u = ascii_js(realm, "undefined", 9);
                if (!u.ok()) return u;
                v = u.value;
            }
            return {text_content_set(h, realm, n, v), val::realm_undefined(realm)};
        }
        default: break;
    }
    uint64_t offset = 0, count = 0;
    // appendData has no offset: its argument 0 is the text and must not be read as a number.
    if (id != NID_APPEND_DATA) {
        Result<uint64_t> r = offset_arg(realm, args, 0, &offset);
        if (!r.ok()) return r;
        if (offset > len) return throw_index_size(realm);
    }
    // insertData is left out because its argument 1 is the text, not a count.
    if (id == NID_SUBSTRING_DATA || id == NID_DELETE_DATA || id == NID_REPLACE_DATA) {
        Result<uint64_t> r = offset_arg(realm, args, 1, &count);
        if (!r.ok()) return r;
    }
    if (interp::abrupt(realm)) return undef(realm);
    // replace_data inserts whatever scratch2 holds, so deleteData depends on its being empty.
    mem::cp_clear(h.scratch2);
    switch (id) {
        case NID_SUBSTRING_DATA: {
            mem::cp_clear(h.scratch1);
            node::chain_after_cpbuf(*data_slot(n), h.scratch1);
            // A count past the end is cut, not refused: "hello" with offset 3 and count 10 gives
            // "lo".
            if (count > len - offset) count = len - offset;
            Result<val::JsStr*> s = val::str_from_units(realm, h.scratch1, offset, count);
            if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
            return {STATUS_OK, val::as_value(s.value)};
        }
        case NID_APPEND_DATA:
        case NID_INSERT_DATA:
        case NID_REPLACE_DATA: {
            // The text is argument 0 for append, 1 for insert and 2 for replace. It goes into
            // scratch2 because replace_data needs scratch1 for the old data.
            const uint32_t st = arg_str(realm, args, id == NID_APPEND_DATA ? 0 : id == NID_INSERT_DATA ? 1 : 2, h.scratch2);
            if (st != STATUS_OK) return {st, 0};
            if (id == NID_APPEND_DATA) offset = len;
            // Appending and inserting are replacements of zero units.
            return {replace_data(h, realm, n, offset, id == NID_REPLACE_DATA ? count : 0), val::realm_undefined(realm)};
        }
        case NID_DELETE_DATA: return {replace_data(h, realm, n, offset, count), val::realm_undefined(realm)};
        default: return undef(realm);
    }
}

}  // namespace

Result<uint64_t> mixin_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    Node* self = node_of(this_v);
    if (!self) return not_a_node(realm);
    switch (id) {
        case NID_BEFORE:
        case NID_AFTER: {
            Node* parent = self->parent;
            // Without a parent there is no place beside the node, so before does nothing and after
            // likewise; replaceWith makes the same test.
            if (!parent) return undef(realm);
            // The first sibling on the far side that is not itself an argument stays in place.
            if (id == NID_BEFORE) {
                // The anchor is a sibling that args_to_node will not move. With children a, b, c
                // and c.before(b, "x"), prev passes over b to a; once b is in the fragment, the
                // node after a is c, and the result is a, b, x, c. A null prev means the front of
                // parent.
                Node* prev = self->prev_sibling;
                while (prev && in_args(realm, args, prev)) prev = prev->prev_sibling;
                Result<uint8_t> ok = check_args(h, realm, parent, args, prev ? prev->next_sibling : parent->first_child, 0);
                if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
                Result<Node*> n = args_to_node(h, realm, parent, args);
                if (!n.ok()) return {n.status, 0};
                if (interp::abrupt(realm)) return undef(realm);
                // Found again once the arguments have moved out: the node after the viable sibling.
                Node* ref = prev ? prev->next_sibling : parent->first_child;
                Result<uint8_t> r = insert_checked(h, realm, parent, n.value, ref);
                return {r.status, val::realm_undefined(realm)};
            }
            // With children a, b, c and a.after(b), next passes over b to c, which stays put and
            // serves as the reference.
            Node* next = self->next_sibling;
            while (next && in_args(realm, args, next)) next = next->next_sibling;
            return insert_args(h, realm, parent, args, next);
        }
        case NID_REPLACE_WITH: {
            Node* parent = self->parent;
            if (!parent) return undef(realm);
            // Looked up before anything moves, since self loses its siblings once it is taken out.
            Node* next = self->next_sibling;
            while (next && in_args(realm, args, next)) next = next->next_sibling;
            // When self is among its own arguments it is moved with them, so the check treats the
            // call as an insertion before next; otherwise self is the child being replaced.
            const bool self_in = in_args(realm, args, self);
            Result<uint8_t> ok = check_args(h, realm, parent, args, self_in ? next : self, self_in ? 0 : 1);
            if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
            Result<Node*> n = args_to_node(h, realm, parent, args);
            if (!n.ok()) return {n.status, 0};
            // As one of several arguments self is in the fragment by now and must not be removed
            // again. As the only argument it is still in place, and is taken out here and put back
            // below.
            if (self->parent == parent) {
                const uint32_t st = remove_logged(h, realm, parent, self);
                if (st != STATUS_OK) return {st, 0};
            }
            Result<uint8_t> r = insert_checked(h, realm, parent, n.value, next);
            return {r.status, val::realm_undefined(realm)};
        }
        case NID_APPEND: return insert_args(h, realm, self, args, nullptr);
        case NID_PREPEND: return insert_args(h, realm, self, args, self->first_child);
        case NID_REPLACE_CHILDREN: {
            Result<uint8_t> ok = check_args(h, realm, self, args, nullptr, 0);
            if (!ok.ok() || !ok.value) return {ok.status, val::realm_undefined(realm)};
            // With the document's own children about to go, only the arguments count for its rules.
            Result<Node*> n = args_to_node(h, realm, self, args);
            if (!n.ok()) return {n.status, 0};
            if (interp::abrupt(realm)) return undef(realm);
            // Runs after the arguments are gathered, so children that went into the fragment are
            // spared. It takes the first child each time and ends only because remove_logged
            // unlinks it.
            while (Node* c = self->first_child) {
                const uint32_t st = remove_logged(h, realm, self, c);
                if (st != STATUS_OK) return {st, 0};
            }
            Result<uint8_t> r = insert_checked(h, realm, self, n.value, nullptr);
            return {r.status, val::realm_undefined(realm)};
        }
        default: return chardata(h, realm, id, self, args);
    }
}

}  // namespace domjs
