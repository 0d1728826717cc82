// Insertion at the appropriate place, elements for tokens, the list of active formatting
// elements, the adoption agency, the shared closing steps and the character rules.
#include "foundation/tag.h"
#include "html/tree.h"
#include "html/tree_token.h"
#include "foundation/gc.h"

namespace tree {

using namespace tag;

namespace {
// Foster parenting acts only when the target is one of these five. A cell or caption isn't among
// them, so content inside those stays where it is even while the flag is set.
bool is_table_part(const Node* n) {
    const Elem* e = node::node_as_elem(n);
    return e && e->ns == node::NS_HTML &&
           (e->name == TABLE || e->name == TBODY || e->name == TFOOT || e->name == THEAD || e->name == TR);
}
}  // namespace

// ---- where a node goes ----

void matching_site(const TreeBuilder& t, Node* override_target, Node*& parent, Node*& ref) {
    // A null ref on return means append at the end. parent can come back null as well, so callers
    // must test it before inserting.
    Node* target = override_target ? override_target : current(t);
    parent = target;
    ref = nullptr;
    if (t.foster_parenting && is_table_part(target)) {
        // The scan runs from the top of the stack down and keeps the first hit of each kind, so
        // both indexes name the innermost one; -1 means none is open.
        int64_t last_template = -1, last_table = -1;
        for (uint64_t i = t.open_count; i-- > 0;) {
            if (last_template < 0 && node::elem_is(t.open_elements[i], TEMPLATE)) last_template = int64_t(i);
            if (last_table < 0 && node::elem_is(t.open_elements[i], TABLE)) last_table = int64_t(i);
        }
        // A template opened inside the table takes the content itself. With table at 2 and
        // template at 4, 4 > 2 picks the template, and the last step below then turns it into its
        // content.
        if (last_template >= 0 && (last_table < 0 || last_template > last_table)) {
            parent = t.open_elements[last_template];
        } else if (last_table < 0) {
            parent = t.open_elements[0];
        } else {
            Node* table = t.open_elements[last_table];
            // Fostered content goes right before the table, in the table's real parent. Returning
            // here keeps ref, which site_through_template may clear.
            if (table->parent) {
                parent = table->parent;
                ref = table;
                return;
            }
            // A table without a parent gives no place to insert before, so the element opened just
            // under it is used; a table at the very bottom leaves no place at all.
            parent = last_table > 0 ? t.open_elements[last_table - 1] : nullptr;
        }
    }
    site_through_template(parent, ref);
}

void site_through_template(Node*& parent, Node*& ref) {
    Elem* e = node::node_as_elem(parent);
    // A template's children live in its content fragment. ref is cleared with the change of
    // parent, since it would name a node of a different parent.
    if (e && e->ns == node::NS_HTML && e->name == TEMPLATE && e->content) {
        parent = e->content;
        ref = nullptr;
    }
}

void node_insert(TreeBuilder& t, Node* n) {
    Node *parent, *ref;
    matching_site(t, nullptr, parent, ref);
    // Without a parent the node stays unattached, and no error is raised.
    if (parent) node::kind_insert_before(parent, n, ref);
}

// ---- elements for tokens ----

Flag attribute_take(TreeBuilder& t, Elem* e, uint32_t kind) {
    // Attributes lie in the stream as a name chain followed directly by its value chain, so the
    // end of one is the offset of the next. The result value is 0 with STATUS_OK when a name gets
    // no id.
    const TokenStream& s = *t.stream;
    uint64_t off = token_stream::stream_attr_first(s);
    for (uint32_t k = 0; k < s.nattr; k++) {
        uint64_t voff = token_stream::chain_end(s, off);
        uint32_t id = tok::intern_chain(t, off);
        Result<Chain*> v = tok::chain_of(s, voff);
        if (v.status != STATUS_OK) return {v.status, 0};
        if (id == 0) return {STATUS_OK, 0};
        uint32_t ns = 0, prefix = 0;
        if (kind != ADJUST_NONE) {
            // The spelling fix comes first because the foreign attribute lookup is done with the
            // corrected id.
            id = kind == ADJUST_SVG ? foreign::svg_attr_fix(t.adjust, id) : foreign::math_attr_fix(t.adjust, id);
            int64_t row = foreign::foreign_attr_find(t.adjust, id);
            if (row >= 0) {
                ns = foreign::foreign_attr_ns(t.adjust, row);
                prefix = foreign::foreign_attr_prefix(t.adjust, row);
                id = foreign::foreign_attr_local(t.adjust, row);
            }
        }
        Flag f = node::attr_set_full(e, id, ns, prefix, v.value);
        if (f.status != STATUS_OK) return f;
        // A zero value here is a parse error in the markup, not a failure, so the remaining
        // attributes are still read.
        if (!f.value) parse_error(t);
        off = token_stream::chain_end(s, voff);
    }
    return {STATUS_OK, 1};
}

// Callers have three results to tell apart: an error status, STATUS_OK with null when an attribute
// name got no id, and the finished element. Tokens other than start tags give an element without
// attributes.
Result<Elem*> elem_named_for_token(TreeBuilder& t, uint32_t ns, uint32_t name, uint32_t kind) {
    Result<Elem*> r = node::elem_new(name, ns);
    if (r.status != STATUS_OK) return r;
    if (t.stream->kind == tokens::KIND_START_TAG) {
        Flag f = attribute_take(t, r.value, kind);
        if (f.status != STATUS_OK) return {f.status, nullptr};
        if (!f.value) return {STATUS_OK, nullptr};
    }
    return r;
}

Result<Elem*> elem_for_token(TreeBuilder& t, uint32_t ns) { return elem_named_for_token(t, ns, t.token_name, ADJUST_NONE); }

// Copies name, namespace and attributes but not children or place in the tree; the caller inserts
// the clone and puts it on the stack.
Result<Elem*> elem_clone(const Elem* e) {
    Result<Elem*> r = node::elem_new(e->name, e->ns);
    if (r.status != STATUS_OK) return r;
    for (const Attr* a = e->first_attr; a; a = a->next) {
        Flag f = node::attr_set_full(r.value, a->name, a->ns, 0, a->value);
        if (f.status != STATUS_OK) return {f.status, nullptr};
    }
    return r;
}

Result<Elem*> elem_insert_named(TreeBuilder& t, uint32_t ns, uint32_t name, uint32_t kind) {
    Result<Elem*> r = elem_named_for_token(t, ns, name, kind);
    if (r.status != STATUS_OK || !r.value) return r;
    // Insertion must come before the push: the place is derived from the current element, which
    // after the push would be the new element itself.
    node_insert(t, r.value);
    stack_push(t, r.value);
    return r;
}

Result<Elem*> elem_insert_for_token(TreeBuilder& t, uint32_t ns) {
    return elem_insert_named(t, ns, t.token_name, ADJUST_NONE);
}

// For elements the markup only implies. The current token's attributes are left alone, as they
// belong to the element that token will make when it is handled.
Result<Elem*> elem_insert_name(TreeBuilder& t, uint32_t name) {
    Result<Elem*> r = node::elem_new(name, node::NS_HTML);
    if (r.status != STATUS_OK) return r;
    node_insert(t, r.value);
    stack_push(t, r.value);
    return r;
}

// Pops the new element only when it was pushed: with a full stack the current node is some
// older element, which must stay open.
Flag empty_elem(TreeBuilder& t) {
    Result<Elem*> r = elem_insert_for_token(t, node::NS_HTML);
    if (r.status != STATUS_OK) return {r.status, 0};
    if (!r.value) return {STATUS_OK, 0};
    if (current(t) == r.value) (void)stack_pop(t);
    return {STATUS_OK, 1};
}

// Adds only what is missing: an element with lang=a, amended by a tag with lang=b dir=c, keeps
// lang=a and gains dir=c. A null element is accepted and changes nothing. Unlike attribute_take, a
// name without an id is skipped rather than ending the walk.
Flag attribute_amend(TreeBuilder& t, Elem* e) {
    if (!e) return {STATUS_OK, 1};
    const TokenStream& s = *t.stream;
    uint64_t off = token_stream::stream_attr_first(s);
    for (uint32_t k = 0; k < s.nattr; k++) {
        uint64_t voff = token_stream::chain_end(s, off);
        uint32_t id = tok::intern_chain(t, off);
        if (id != 0 && !node::attr_find(e, id, 0)) {
            Result<Chain*> v = tok::chain_of(s, voff);
            if (v.status != STATUS_OK) return {v.status, 0};
            Flag f = node::attr_set_full(e, id, 0, 0, v.value);
            if (f.status != STATUS_OK) return f;
        }
        off = token_stream::chain_end(s, voff);
    }
    return {STATUS_OK, 1};
}

// ---- characters, comments, processing instructions ----

Flag chars_insert(TreeBuilder& t, const uint32_t* p, uint64_t n) {
    Node *parent, *ref;
    matching_site(t, nullptr, parent, ref);
    // The 0 tells char_in_body that there was no place, which it turns into OUT_FAILED. Text aimed
    // at the document itself is dropped below and counts as success.
    if (!parent) return {STATUS_OK, 0};
    if (parent->kind == node::KIND_DOCUMENT || n == 0) return {STATUS_OK, 1};
    // Looks at the node that would precede the new text, so characters added one by one share a
    // single text node. With fostering, "a" makes a node before the table and "b" then finds it as
    // the table's previous sibling, giving "ab".
    Node* before = ref ? ref->prev_sibling : parent->last_child;
    if (before && before->kind == node::KIND_TEXT) return node::chain_push_units(static_cast<Text*>(before)->data, p, n);
    Result<Chain*> c = node::chain_out_units(p, n);
    if (c.status != STATUS_OK) return {c.status, 0};
    Result<Text*> tx = node::text_new(c.value);
    if (tx.status != STATUS_OK) return {tx.status, 0};
    node::kind_insert_before(parent, tx.value, ref);
    return {STATUS_OK, 1};
}

Flag char_insert(TreeBuilder& t, uint32_t c) { return chars_insert(t, &c, 1); }

namespace {
// A given parent gets the node at its end whatever is open; null means the normal insertion place.
void place(TreeBuilder& t, Node* parent, Node* n) {
    if (parent) node::append_child(parent, n);
    else node_insert(t, n);
}
}  // namespace

Flag comment_insert(TreeBuilder& t, Node* parent) {
    Result<Chain*> c = tok::chain_of(*t.stream, token_stream::stream_data(*t.stream));
    if (c.status != STATUS_OK) return {c.status, 0};
    Result<Comment*> cm = node::comment_new(c.value);
    if (cm.status != STATUS_OK) return {cm.status, 0};
    place(t, parent, cm.value);
    return {STATUS_OK, 1};
}

// Target and data come as one chain with a zero unit between them. It is cut at the first zero,
// and without one the whole chain is the target and the data is empty.
Flag pi_insert(TreeBuilder& t, Node* parent) {
    const TokenStream& s = *t.stream;
    uint64_t off = token_stream::stream_data(s);
    uint64_t n = token_stream::chain_length(s, off);
    // Limits the length to the units that lie in the stream after the 4-byte chain head. With len
    // 40 and off 16 there is room for (40 - 16 - 4) / 4 = 5 units. The comparison in front keeps
    // the unsigned subtraction from wrapping.
    uint64_t avail = s.len > off + 4 ? (s.len - off - 4) / 4 : 0;
    if (n > avail) n = avail;
    uint64_t sep = n;
    for (uint64_t i = 0; i < n; i++)
        if (token_stream::chain_cp(s, off, i) == 0) {
            sep = i;
            break;
        }
    const uint32_t* units = tok::units_at(s, off + 4);
    Result<Chain*> target = node::chain_out_units(units, sep);
    if (target.status != STATUS_OK) return {target.status, 0};
    // With n = 7 and sep = 3 the data starts at unit 4 and has 3 units. The case sep == n is kept
    // apart because n - sep - 1 would wrap to a huge length.
    Result<Chain*> data = node::chain_out_units(units + (sep < n ? sep + 1 : n), sep < n ? n - sep - 1 : 0);
    if (data.status != STATUS_OK) return {data.status, 0};
    Result<Pi*> pi = node::pi_new(target.value, data.value);
    if (pi.status != STATUS_OK) return {pi.status, 0};
    place(t, parent, pi.value);
    return {STATUS_OK, 1};
}

Flag comment_or_pi_insert(TreeBuilder& t, Node* parent) {
    // Processing instructions arrive under the comment token kind, and only this flag tells them
    // apart.
    if (t.stream->flags & tokens::FLAG_PI) return pi_insert(t, parent);
    return comment_insert(t, parent);
}

// ---- active formatting elements ----

void active_push_mark(TreeBuilder& t) {
    // A null entry is the mark. Searches by name and the restoring of elements stop at it, which
    // shuts off formatting opened outside a template, for example.
    if (t.active_count >= ACTIVE_MAX) {
        note_limit(t, BROKEN_ACTIVE_FULL);
        return;
    }
    t.active_formatting[t.active_count++] = nullptr;
}

bool attribute_equal(const Elem* a, const Elem* b) {
    // With equal counts, finding each attribute of a in b is enough and order doesn't matter.
    // Without this test, extra attributes on b would go unnoticed.
    if (a->attr_count != b->attr_count) return false;
    for (const Attr* x = a->first_attr; x; x = x->next) {
        const Attr* y = node::attr_find(b, x->name, x->ns);
        if (!y || !node::chain_equal(x->value, y->value)) return false;
    }
    return true;
}

// Keeps at most three equal elements since the last mark, so repeated unclosed tags don't make
// active_restore clone an ever longer run.
void active_push(TreeBuilder& t, Node* n) {
    const Elem* e = node::node_as_elem(n);
    if (e) {
        uint32_t count = 0;
        int64_t earliest = -1;
        for (uint64_t i = t.active_count; i-- > 0;) {
            const Elem* x = node::node_as_elem(t.active_formatting[i]);
            if (!t.active_formatting[i]) break;
            if (x && x->name == e->name && x->ns == e->ns && attribute_equal(x, e)) {
                count++;
                // Going downwards, the last match written is the oldest. Matches at 5, 4 and 2
                // leave count = 3 and earliest = 2, and entry 2 is dropped to make room for the
                // new one.
                earliest = int64_t(i);
            }
        }
        if (count >= 3) active_remove_at(t, uint64_t(earliest));
    }
    if (t.active_count >= ACTIVE_MAX) {
        note_limit(t, BROKEN_ACTIVE_FULL);
        return;
    }
    t.active_formatting[t.active_count++] = n;
}

// Closes the gap so that the order is kept. Indexes above i held by a caller shift down by one,
// which adoption_agency makes up for in its bookmark.
void active_remove_at(TreeBuilder& t, uint64_t i) {
    if (i >= t.active_count) return;
    for (uint64_t k = i; k + 1 < t.active_count; k++) t.active_formatting[k] = t.active_formatting[k + 1];
    t.active_formatting[--t.active_count] = nullptr;
}

int64_t active_index(const TreeBuilder& t, const Node* n) {
    // Null entries are marks, so a search for null would otherwise return a mark's index.
    if (!n) return -1;
    for (uint64_t i = t.active_count; i-- > 0;)
        if (t.active_formatting[i] == n) return int64_t(i);
    return -1;
}

void active_remove(TreeBuilder& t, const Node* n) {
    int64_t i = active_index(t, n);
    if (i >= 0) active_remove_at(t, uint64_t(i));
}

// Removes the mark along with the entries above it. With no mark in the list, the whole list is
// emptied.
void active_to_mark_clear(TreeBuilder& t) {
    while (t.active_count > 0) {
        Node* n = t.active_formatting[--t.active_count];
        t.active_formatting[t.active_count] = nullptr;
        if (!n) return;
    }
}

int64_t active_last_with_names(const TreeBuilder& t, uint32_t name) {
    for (uint64_t i = t.active_count; i-- > 0;) {
        Node* n = t.active_formatting[i];
        // A mark ends the search, so an end tag can't reach formatting from before it.
        if (!n) return -1;
        if (node::elem_is(n, name)) return int64_t(i);
    }
    return -1;
}

void active_insert_at(TreeBuilder& t, uint64_t i, Node* n) {
    if (t.active_count >= ACTIVE_MAX) {
        note_limit(t, BROKEN_ACTIVE_FULL);
        return;
    }
    if (i > t.active_count) i = t.active_count;
    // Shifts from the top down so that no entry is overwritten before it has been moved.
    for (uint64_t k = t.active_count; k > i; k--) t.active_formatting[k] = t.active_formatting[k - 1];
    t.active_formatting[i] = n;
    t.active_count++;
}

Flag active_restore(TreeBuilder& t) {
    if (t.active_count == 0) return {STATUS_OK, 1};
    // With the stack full a clone could not be pushed, so it would be made again for every later
    // token: the work and the node count would grow with the square of the input.
    if (t.open_count >= OPEN_MAX) return {STATUS_OK, 1};
    Node* last = t.active_formatting[t.active_count - 1];
    // If the newest entry is a mark or still open, nothing has to be reopened. This is the usual
    // quick exit, as the function runs for each body character.
    if (!last || stack_contains(t, last)) return {STATUS_OK, 1};
    uint64_t i = t.active_count - 1;
    // Steps back to the oldest entry of the closed run at the end of the list. For b open, i and u
    // closed, the index goes from 2 to 1 and stops because b is open; then i and u are cloned in
    // that order, u inside i.
    while (i > 0) {
        Node* prev = t.active_formatting[i - 1];
        if (!prev || stack_contains(t, prev)) break;
        i--;
    }
    for (; i < t.active_count; i++) {
        Elem* e = node::node_as_elem(t.active_formatting[i]);
        if (!e) continue;
        Result<Elem*> c = elem_clone(e);
        if (c.status != STATUS_OK) return {c.status, 0};
        node_insert(t, c.value);
        stack_push(t, c.value);
        // The clone replaces the old entry, so the next call finds it on the stack and doesn't
        // clone again.
        t.active_formatting[i] = c.value;
    }
    return {STATUS_OK, 1};
}

// Untangles a formatting end tag from blocks opened inside it. <b>1<p>2</b>3 becomes
// <b>1</b><p><b>2</b>3</p>: the first round moves p out of b and puts a clone of b inside it, and
// the second round closes that clone. A value of 0 means that no listed element has this name and
// the caller must deal with the tag.
Flag adoption_agency(TreeBuilder& t, uint32_t subject) {
    Node* cur = current(t);
    // An element that is current but not in the formatting list has nothing to untangle and is
    // simply popped.
    if (node::elem_is(cur, subject) && active_index(t, cur) < 0) {
        (void)stack_pop(t);
        return {STATUS_OK, 1};
    }
    for (int outer = 0; outer < 8; outer++) {
        int64_t fi = active_last_with_names(t, subject);
        if (fi < 0) return {STATUS_OK, 0};
        Node* fmt = t.active_formatting[fi];
        int64_t fs = stack_index(t, fmt);
        // Listed but no longer open: the stale entry is removed, so that active_restore doesn't
        // bring the element back.
        if (fs < 0) {
            parse_error(t);
            active_remove_at(t, uint64_t(fi));
            return {STATUS_OK, 1};
        }
        if (!node_in_scope(t, fmt, SCOPE_DEFAULT)) {
            parse_error(t);
            return {STATUS_OK, 1};
        }
        if (fmt != current(t)) parse_error(t);
        Node* furthest = nullptr;
        int64_t fb_index = -1;
        // Searches upwards from the formatting element, so the hit is the special element nearest
        // to it, the outermost one inside it. If there is none, nothing was misnested across a
        // block and the element can just be closed.
        for (uint64_t i = uint64_t(fs) + 1; i < t.open_count; i++) {
            const Elem* e = node::node_as_elem(t.open_elements[i]);
            if (e && is_special(e->name, e->ns)) {
                furthest = t.open_elements[i];
                fb_index = int64_t(i);
                break;
            }
        }
        if (!furthest) {
            stack_pop_to(t, fmt);
            active_remove(t, fmt);
            return {STATUS_OK, 1};
        }
        Node* common = fs > 0 ? t.open_elements[fs - 1] : nullptr;
        // The list index where the clone of fmt will go. Each removal from the list below it must
        // lower it by one.
        int64_t bookmark = fi;
        int64_t pos = fb_index;
        Node* last_node = furthest;
        // Walks down the stack from the block to fmt. Elements not in the formatting list leave
        // the stack, and so do listed ones after the third step. Removing the entry at pos shifts
        // only higher entries, so the next pos-- is still right.
        for (int inner = 1;; inner++) {
            pos--;
            if (pos < 0) break;
            Node* n = t.open_elements[pos];
            if (n == fmt) break;
            int64_t ai = active_index(t, n);
            if (inner > 3 && ai >= 0) {
                active_remove_at(t, uint64_t(ai));
                if (ai < bookmark) bookmark--;
                ai = -1;
            }
            if (ai < 0) {
                stack_remove(t, n);
                continue;
            }
            Result<Elem*> c = elem_clone(static_cast<Elem*>(n));
            if (c.status != STATUS_OK) return {c.status, 0};
            // The clone takes over the same slots in both arrays, while the original stays in the
            // tree with the content it had before the block.
            t.active_formatting[ai] = c.value;
            t.open_elements[pos] = c.value;
            n = c.value;
            // Only the first clone moves the bookmark, to just behind itself, so that the clone of
            // fmt ends up as the newer, inner entry.
            if (last_node == furthest) bookmark = ai + 1;
            node::append_child(n, last_node);
            last_node = n;
        }
        Node *parent, *ref;
        // The place is worked out from the element below fmt and not from the current one;
        // fostering still applies if that is a table part.
        matching_site(t, common, parent, ref);
        if (parent) node::kind_insert_before(parent, last_node, ref);
        Result<Elem*> ne = elem_clone(static_cast<Elem*>(fmt));
        if (ne.status != STATUS_OK) return {ne.status, 0};
        // The children must move before the clone is appended, or the clone would be among the
        // children moved into itself.
        node::relink_children(furthest, ne.value);
        node::append_child(furthest, ne.value);
        int64_t fa = active_index(t, fmt);
        if (fa >= 0) {
            active_remove_at(t, uint64_t(fa));
            // For a list of b, i with a bookmark of 2, removing b at 0 makes it 1, and the new b
            // goes in after the clone of i.
            if (fa < bookmark) bookmark--;
        }
        active_insert_at(t, uint64_t(bookmark), ne.value);
        stack_remove(t, fmt);
        stack_insert_over(t, furthest, ne.value);
    }
    return {STATUS_OK, 1};
}

// ---- closing steps ----

namespace {
bool implied(uint32_t name) {
    return name == DD || name == DT || name == LI || name == OPTGROUP || name == OPTION || name == P || name == RB ||
           name == RP || name == RT || name == RTC;
}
bool implied_thorough(uint32_t name) {
    return implied(name) || name == CAPTION || name == COLGROUP || name == TBODY || name == TD || name == TFOOT ||
           name == TH || name == THEAD || name == TR;
}
// Stops at html as well, so the root is not popped when none of the wanted names is open. Callers
// needing fewer than four names repeat TEMPLATE to fill the rest.
void pop_until_not(TreeBuilder& t, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    while (t.open_count > 0) {
        const Elem* e = node::node_as_elem(current(t));
        if (e && e->ns == node::NS_HTML &&
            (e->name == a || e->name == b || e->name == c || e->name == d || e->name == HTML))
            return;
        (void)stack_pop(t);
    }
}
}  // namespace

// except names an element that must stay open though its end could be implied; cell_close passes 0
// because it exempts none. The first element outside the set stops the popping.
void implicit_close(TreeBuilder& t, uint32_t except) {
    while (t.open_count > 0) {
        const Elem* e = node::node_as_elem(current(t));
        if (!e || e->ns != node::NS_HTML || !implied(e->name) || e->name == except) return;
        (void)stack_pop(t);
    }
}

void implicit_close_thorough(TreeBuilder& t) {
    while (t.open_count > 0) {
        const Elem* e = node::node_as_elem(current(t));
        if (!e || e->ns != node::NS_HTML || !implied_thorough(e->name)) return;
        (void)stack_pop(t);
    }
}

void p_close(TreeBuilder& t) {
    // P is exempted so that the paragraph itself is still there for the test below. If another
    // element is current after this, it was left open inside the paragraph, which is an error.
    implicit_close(t, P);
    if (!node::elem_is(current(t), P)) parse_error(t);
    stack_pop_to_name(t, P);
}

void cell_close(TreeBuilder& t) {
    implicit_close(t, 0);
    if (!node::elem_is(current(t), TD) && !node::elem_is(current(t), TH)) parse_error(t);
    // Pops up to and including the nearest cell of either kind, so the caller needn't know which
    // one is open.
    while (t.open_count > 0) {
        Node* n = stack_pop(t);
        if (node::elem_is(n, TD) || node::elem_is(n, TH)) break;
    }
    // Drops the formatting entries back to the last mark, so they aren't reopened in the next
    // cell.
    active_to_mark_clear(t);
    t.mode = M_IN_ROW;
}

void stack_to_table_context(TreeBuilder& t) { pop_until_not(t, TABLE, TEMPLATE, TEMPLATE, TEMPLATE); }
void stack_to_body_context(TreeBuilder& t) { pop_until_not(t, TBODY, TFOOT, THEAD, TEMPLATE); }
void stack_to_line_context(TreeBuilder& t) { pop_until_not(t, TR, TEMPLATE, TEMPLATE, TEMPLATE); }

// ---- the current token ----

bool tok_is_start(const TreeBuilder& t) { return t.stream->kind == tokens::KIND_START_TAG; }
bool tok_is_end(const TreeBuilder& t) { return t.stream->kind == tokens::KIND_END_TAG; }
bool tok_self_closing(const TreeBuilder& t) { return (t.stream->flags & tokens::FLAG_SELF_CLOSING) != 0; }

namespace {
// Offset of the value chain of the token's first attribute named "type", or 0 when none.
uint64_t type_value(const TreeBuilder& t) {
    const TokenStream& s = *t.stream;
    if (s.kind != tokens::KIND_START_TAG) return 0;
    uint64_t off = token_stream::stream_attr_first(s);
    for (uint32_t k = 0; k < s.nattr; k++) {
        uint64_t voff = token_stream::chain_end(s, off);
        if (token_stream::chain_length(s, off) == 4 && token_stream::chain_cp(s, off, 0) == 't' &&
            token_stream::chain_cp(s, off, 1) == 'y' && token_stream::chain_cp(s, off, 2) == 'p' &&
            token_stream::chain_cp(s, off, 3) == 'e')
            return voff;
        off = token_stream::chain_end(s, voff);
    }
    return 0;
}
}  // namespace

bool has_type_attr(TreeBuilder& t) { return type_value(t) != 0; }

// The token's value is folded to small letters but bytes is not, so bytes must be passed in small
// letters: "HIDDEN" in the markup matches "hidden". A token without the attribute doesn't match,
// even for n = 0.
bool tok_type_is(TreeBuilder& t, const char* bytes, uint64_t n) {
    uint64_t v = type_value(t);
    if (v == 0) return false;
    const TokenStream& s = *t.stream;
    if (token_stream::chain_length(s, v) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (node::ascii_small(token_stream::chain_cp(s, v, i)) != uint8_t(bytes[i])) return false;
    return true;
}

Result<Chain*> chain_out_stream(const TreeBuilder& t, uint64_t offset) { return tok::chain_of(*t.stream, offset); }

// ---- character rules ----

ModeResult char_in_body(TreeBuilder& t, uint32_t c) {
    // Dropped before active_restore runs, so a null character can't reopen formatting elements.
    if (c == 0) {
        parse_error(t);
        return {STATUS_OK, OUT_DONE};
    }
    // Closed formatting elements are reopened first, so that the character lands inside them.
    Flag r = active_restore(t);
    if (r.status != STATUS_OK) return {r.status, OUT_FAILED};
    Flag f = char_insert(t, c);
    if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
    if (!f.value) return {STATUS_OK, OUT_FAILED};
    if (!is_whitespace(c)) t.frameset_ok = 0;
    return {STATUS_OK, OUT_DONE};
}

namespace {
// Inserts without reopening formatting or touching frameset_ok, as suits whitespace outside the
// body. Only the status is passed on; a missing insertion place isn't reported.
ModeResult insert_only(TreeBuilder& t, uint32_t c) {
    Flag f = char_insert(t, c);
    return {f.status, OUT_DONE};
}

ModeResult table_rule(TreeBuilder& t, uint32_t c) {
    const Elem* e = node::node_as_elem(current(t));
    if (e && e->ns == node::NS_HTML &&
        (e->name == TABLE || e->name == TBODY || e->name == TEMPLATE || e->name == TFOOT || e->name == THEAD ||
         e->name == TR)) {
        // The character isn't stored yet. It comes back under M_IN_TABLE_TEXT and becomes the
        // first of the run collected there, which tt_flush places once the run is complete.
        Result<Chain*> ch = node::chain_new();
        if (ch.status != STATUS_OK) return {ch.status, OUT_FAILED};
        t.pending_table_chars = ch.value;
        t.pending_table_space = 1;
        t.original_mode = t.mode;
        t.mode = M_IN_TABLE_TEXT;
        return {STATUS_OK, OUT_REPROCESS};
    }
    parse_error(t);
    // The flag is raised for this one call only and lowered whatever the result, or later nodes
    // would be fostered too.
    t.foster_parenting = 1;
    ModeResult r = char_in_body(t, c);
    t.foster_parenting = 0;
    return r;
}
}  // namespace

// The character counterpart of the m_ handlers, with the same mode changes and implied elements,
// so the two must be kept in step. Whitespace is dropped up to the start of the head and kept as
// text from there on.
ModeResult char_html(TreeBuilder& t, uint32_t c) {
    bool ws = is_whitespace(c);
    switch (t.mode) {
        case M_INITIAL:
            if (ws) return {STATUS_OK, OUT_DONE};
            parse_error(t);
            node::doc_mode_set(t.document, node::MODE_QUIRKS);
            t.mode = M_BEFORE_HTML;
            return {STATUS_OK, OUT_REPROCESS};
        case M_BEFORE_HTML: {
            if (ws) return {STATUS_OK, OUT_DONE};
            Result<Elem*> h = node::elem_new(HTML, node::NS_HTML);
            if (h.status != STATUS_OK) return {h.status, OUT_FAILED};
            node::append_child(t.document, h.value);
            stack_push(t, h.value);
            t.mode = M_BEFORE_HEAD;
            return {STATUS_OK, OUT_REPROCESS};
        }
        case M_BEFORE_HEAD: {
            if (ws) return {STATUS_OK, OUT_DONE};
            Result<Elem*> h = elem_insert_name(t, HEAD);
            if (h.status != STATUS_OK) return {h.status, OUT_FAILED};
            t.head_element = h.value;
            t.mode = M_IN_HEAD;
            return {STATUS_OK, OUT_REPROCESS};
        }
        case M_IN_HEAD:
            if (ws) return insert_only(t, c);
            (void)stack_pop(t);
            t.mode = M_AFTER_HEAD;
            return {STATUS_OK, OUT_REPROCESS};
        case M_IN_HEAD_NOSCRIPT:
            if (ws) return insert_only(t, c);
            parse_error(t);
            (void)stack_pop(t);
            t.mode = M_IN_HEAD;
            return {STATUS_OK, OUT_REPROCESS};
        case M_AFTER_HEAD: {
            if (ws) return insert_only(t, c);
            Result<Elem*> b = elem_insert_name(t, BODY);
            if (b.status != STATUS_OK) return {b.status, OUT_FAILED};
            t.mode = M_IN_BODY;
            return {STATUS_OK, OUT_REPROCESS};
        }
        case M_IN_BODY:
        case M_IN_CAPTION:
        case M_IN_CELL:
        case M_IN_TEMPLATE:
            return char_in_body(t, c);
        case M_TEXT: {
            Flag f = char_insert(t, c);
            if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
            return {STATUS_OK, f.value ? OUT_DONE : OUT_FAILED};
        }
        case M_IN_TABLE:
        case M_IN_TABLE_BODY:
        case M_IN_ROW:
            return table_rule(t, c);
        case M_IN_TABLE_TEXT: {
            if (c == 0) {
                parse_error(t);
                return {STATUS_OK, OUT_DONE};
            }
            // One other character anywhere in the run settles how tt_flush treats all of it.
            if (!ws) t.pending_table_space = 0;
            if (!t.pending_table_chars) return {STATUS_OK, OUT_FAILED};
            Flag f = node::chain_push(t.pending_table_chars, c);
            if (f.status != STATUS_OK) return {f.status, OUT_FAILED};
            return {STATUS_OK, OUT_DONE};
        }
        case M_IN_COLGROUP:
            if (ws) return insert_only(t, c);
            if (node::elem_is(current(t), COLGROUP)) {
                (void)stack_pop(t);
                t.mode = M_IN_TABLE;
                return {STATUS_OK, OUT_REPROCESS};
            }
            parse_error(t);
            return {STATUS_OK, OUT_DONE};
        case M_AFTER_BODY:
        case M_AFTER_AFTER_BODY:
            // Whitespace is inserted by the body rules without leaving this mode; anything else
            // reopens the body mode and is handled there.
            if (ws) return char_in_body(t, c);
            parse_error(t);
            t.mode = M_IN_BODY;
            return {STATUS_OK, OUT_REPROCESS};
        case M_IN_FRAMESET:
        case M_AFTER_FRAMESET:
        case M_AFTER_AFTER_FRAMESET:
            if (ws) return insert_only(t, c);
            parse_error(t);
            return {STATUS_OK, OUT_DONE};
        default:
            return {STATUS_OK, OUT_DONE};
    }
}

Flag tt_flush(TreeBuilder& t) {
    Chain* chars = t.pending_table_chars;
    // Cleared before any insertion, so a second call can't insert the same run again and merely
    // restores the mode.
    t.pending_table_chars = nullptr;
    if (!chars) {
        t.mode = t.original_mode;
        return {STATUS_OK, 1};
    }
    if (t.pending_table_space) {
        // In chunks through a small array: runs of table whitespace are common in indented
        // markup, and page memory per run would cost a mapping each.
        uint32_t chunk[64];
        ChainCursor cur;
        node::lauf_start(cur, chars);
        // A run of 150 goes out as 64, 64 and 22; chars_insert joins the pieces into one text
        // node.
        for (uint64_t left = chars->len; left > 0;) {
            uint64_t k = left < 64 ? left : 64;
            for (uint64_t i = 0; i < k; i++) chunk[i] = node::lauf_zeichen(cur);
            Flag f = chars_insert(t, chunk, k);
            if (f.status != STATUS_OK || !f.value) return f;
            left -= k;
        }
    } else {
        // The whole run is fostered, spaces included: " a " ends up before the table with both
        // spaces. Each character takes the body rules, so formatting is reopened and frameset_ok
        // is cleared where needed.
        parse_error(t);
        t.foster_parenting = 1;
        ChainCursor cur;
        node::lauf_start(cur, chars);
        for (uint64_t i = chars->len; i > 0; i--) {
            ModeResult r = char_in_body(t, node::lauf_zeichen(cur));
            if (r.status != STATUS_OK) {
                t.foster_parenting = 0;
                return {r.status, 0};
            }
        }
        t.foster_parenting = 0;
    }
    t.mode = t.original_mode;
    return {STATUS_OK, 1};
}

}  // namespace tree
