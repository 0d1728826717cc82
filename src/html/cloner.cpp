/*
 * Copies nodes and subtrees, and refills selectedcontent elements from the chosen option of their
 * select. A single node is copied with fresh chains; whole subtrees are then built from a queue of
 * (source, copy) pairs, so neither deep trees nor nested templates cause recursion. The refresh
 * nests two bounded walks: the outer one finds select elements, the inner ones pick an option and
 * replace the children of selectedcontent with copies of the option's children. Results carry a
 * status, and a copy that answers STATUS_OK can still hold a null node.
 */
#include "html/cloner.h"

#include "foundation/tag.h"

namespace cloner {

// A null chain gives a new empty chain, not null, so callers can hand the result straight to a
// node constructor.
Result<Chain*> chain_copy(const Chain* c) {
    Result<Chain*> r = node::chain_new();
    if (r.status != STATUS_OK || !c) return r;
    // len counts the units of the whole chain, inline ones and strands together, so it is capped
    // here. For a shorter chain only len inline units are text; the strand loop below adds the
    // rest.
    uint64_t n = c->len < node::CHAIN_INLINE ? c->len : node::CHAIN_INLINE;
    Flag f = node::chain_push_units(r.value, c->inline_units, n);
    for (const Strand* s = c->first; s && f.status == STATUS_OK; s = s->next)
        f = node::chain_push_units(r.value, s->units, s->count);
    if (f.status != STATUS_OK) return {f.status, nullptr};
    return r;
}

// Copies neither children nor template contents; the job queue below does that. A null node or an
// unhandled kind answers STATUS_OK with a null value, so callers must test the value as well as
// the status.
Result<Node*> node_clone_shallow(const Node* n) {
    if (!n) return {STATUS_OK, nullptr};
    switch (n->kind) {
        case node::KIND_ELEM: {
            const Elem* e = static_cast<const Elem*>(n);
            Result<Elem*> r = node::elem_new(e->name, e->ns);
            if (r.status != STATUS_OK) return {r.status, nullptr};
            for (const Attr* a = e->first_attr; a; a = a->next) {
                Result<Chain*> v = chain_copy(a->value);
                if (v.status != STATUS_OK) return {v.status, nullptr};
                // Name, namespace and prefix are copied as ids, so the copy has to be read with
                // the same names table as the source.
                Flag f = node::attr_set_full(r.value, a->name, a->ns, a->prefix, v.value);
                if (f.status != STATUS_OK) return {f.status, nullptr};
            }
            return {STATUS_OK, r.value};
        }
        case node::KIND_TEXT:
        case node::KIND_CDATA:
        case node::KIND_COMMENT: {
            // CDATA is read through Text, so this relies on Cdata keeping its data where Text has
            // it.
            const Chain* d = n->kind == node::KIND_COMMENT ? static_cast<const Comment*>(n)->data
                                                           : static_cast<const Text*>(n)->data;
            Result<Chain*> c = chain_copy(d);
            if (c.status != STATUS_OK) return {c.status, nullptr};
            if (n->kind == node::KIND_TEXT) {
                Result<Text*> r = node::text_new(c.value);
                return {r.status, r.value};
            }
            if (n->kind == node::KIND_CDATA) {
                Result<Cdata*> r = node::cdata_new(c.value);
                return {r.status, r.value};
            }
            Result<Comment*> r = node::comment_new(c.value);
            return {r.status, r.value};
        }
        case node::KIND_PI: {
            const Pi* p = static_cast<const Pi*>(n);
            Result<Chain*> t = chain_copy(p->target);
            if (t.status != STATUS_OK) return {t.status, nullptr};
            Result<Chain*> d = chain_copy(p->data);
            if (d.status != STATUS_OK) return {d.status, nullptr};
            Result<Pi*> r = node::pi_new(t.value, d.value);
            return {r.status, r.value};
        }
        case node::KIND_DOCTYPE: {
            const Doctype* d = static_cast<const Doctype*>(n);
            Result<Chain*> a = chain_copy(d->name);
            if (a.status != STATUS_OK) return {a.status, nullptr};
            Result<Chain*> b = chain_copy(d->public_id);
            if (b.status != STATUS_OK) return {b.status, nullptr};
            Result<Chain*> c = chain_copy(d->system_id);
            if (c.status != STATUS_OK) return {c.status, nullptr};
            // chain_copy turns a missing id into an empty chain, so these two flags are what still
            // tells a missing id from an empty one.
            Result<Doctype*> r = node::doctype_new(a.value, b.value, c.value, d->has_public_id, d->has_system_id);
            return {r.status, r.value};
        }
        case node::KIND_FRAGMENT: {
            Result<Fragment*> r = node::fragment_new(static_cast<const Fragment*>(n)->host_name);
            return {r.status, r.value};
        }
        default:
            return {STATUS_OK, nullptr};
    }
}

namespace {

// Pending (source contents, copy contents) pairs of template elements met during a copy. The
// pointers live in page memory, which the collector does not scan; both ends stay reachable
// through the source tree and the copy under construction.
struct Jobs {
    // Raw pairs of pointers laid end to end; run_jobs reads them from the front while new ones are
    // appended at the back.
    Buf b;
};

void job_push(Jobs& j, const Node* from, Node* to) {
    const void* pair[2] = {from, to};
    mem::buf_append(j.b, pair, sizeof pair);
}

// Copies the template contents of e (if any) onto its copy c and records the children to copy.
uint32_t contents_job(Jobs& j, const Node* e, Node* c) {
    const Elem* se = node::node_as_elem(e);
    if (!se || !se->content) return STATUS_OK;
    // The cast holds because c was made from e by node_clone_shallow, which gives an element for
    // an element.
    Result<Fragment*> f = node::elem_content(static_cast<Elem*>(c));
    if (f.status != STATUS_OK) return f.status;
    // An empty source fragment needs no job, but by now the copy has its own content fragment all
    // the same.
    if (se->content->first_child) job_push(j, se->content, f.value);
    return STATUS_OK;
}

// Appends copies of from's children to to, walking in tree order without recursion.
uint32_t copy_children(Jobs& j, const Node* from, Node* to) {
    const Node* s = from->first_child;
    Node* mirror = to;  // copy of s's parent
    while (s) {
        Result<Node*> c = node_clone_shallow(s);
        if (c.status != STATUS_OK) return c.status;
        if (c.value) {
            // Appending before the descent matters: the climb below finds its way back through the
            // parent links of the copies.
            node::append_child(mirror, c.value);
            uint32_t st = contents_job(j, s, c.value);
            if (st != STATUS_OK) return st;
        }
        // A node whose kind yields no copy is passed over with its whole subtree, since there is
        // no parent to hang the children on.
        if (s->first_child && c.value) {
            mirror = c.value;
            s = s->first_child;
            continue;
        }
        // Source and copy climb in step. With children A(A1) and B, after A1 the walk goes back to
        // A and mirror to the target, then on to B. After B it reaches from and stops before
        // looking at from's own siblings; mirror is then one level above the target and is not
        // used again.
        while (s != from && !s->next_sibling) {
            s = s->parent;
            mirror = mirror->parent;
        }
        if (s == from) break;
        s = s->next_sibling;
    }
    return STATUS_OK;
}

// The length is read anew each round because copy_children may append jobs for templates it meets.
// A template inside a template is thus handled by a later round, not by a nested call.
uint32_t run_jobs(Jobs& j) {
    uint64_t done = 0;
    while (done < j.b.len) {
        const void* pair[2];
        // The pair is copied out, and the position kept as an offset, because an append during the
        // copy may move the buffer.
        __builtin_memcpy(pair, j.b.ptr + done, sizeof pair);
        done += sizeof pair;
        uint32_t st = copy_children(j, static_cast<const Node*>(pair[0]), static_cast<Node*>(const_cast<void*>(pair[1])));
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

}  // namespace

Result<Node*> node_clone_deep(const Node* n) {
    Result<Node*> root = node_clone_shallow(n);
    // A null n also leaves here, which is what lets the lines below read n->first_child unchecked.
    if (root.status != STATUS_OK || !root.value) return root;
    Jobs j;
    mem::buf_init(j.b);
    // If n is itself a template, its contents are queued before its ordinary children; both go
    // through the same loop.
    uint32_t st = contents_job(j, n, root.value);
    if (st == STATUS_OK && n->first_child) job_push(j, n, root.value);
    if (st == STATUS_OK) st = run_jobs(j);
    mem::buf_free(j.b);
    if (st != STATUS_OK) return {st, nullptr};
    return root;
}

// Takes the first child again each round, so the loop ends only because kind_remove unlinks the
// node it is given.
void children_clear(Node* n) {
    if (!n) return;
    while (n->first_child) node::kind_remove(n->first_child);
}

// The flag's value is 1 after a full copy and 0 when either node is null, which still counts as
// STATUS_OK. On failure, to keeps the children appended so far. Template contents of from itself
// are not copied, unlike in node_clone_deep.
Flag children_clone_into(const Node* from, Node* to) {
    if (!from || !to) return {STATUS_OK, 0};
    Jobs j;
    mem::buf_init(j.b);
    job_push(j, from, to);
    uint32_t st = run_jobs(j);
    mem::buf_free(j.b);
    return {st, uint8_t(st == STATUS_OK)};
}

bool is_html(const Node* n, uint32_t name) { return node::elem_is(n, name); }

// Id 0 stands for a name the table does not hold, so it matches nothing. The attribute's namespace
// is not compared.
bool has_attr(const Node* n, uint32_t name) {
    const Elem* e = node::node_as_elem(n);
    if (!e || name == 0) return false;
    for (const Attr* a = e->first_attr; a; a = a->next)
        if (a->name == name) return true;
    return false;
}

namespace {

// Tree-order walk under root with at most `limit` pending next siblings; skip(n) keeps the walk
// out of n's subtree. visit answers a status; a non-zero one stops the walk.
template <class Skip, class Visit>
uint32_t walk(const Node* root, uint64_t limit, Skip skip, Visit visit) {
    // The array has a fixed size, so limit must not exceed TREE_PENDING_MAX.
    const Node* pending[TREE_PENDING_MAX];
    uint64_t np = 0;
    const Node* n = root->first_child;
    while (n) {
        uint32_t st = visit(n);
        if (st != STATUS_OK) return st;
        // Links are read after the visit, so visit may replace n's children; the test below then
        // sees the new ones.
        const Node* next = n->next_sibling;
        if (n->first_child && !skip(n) && np < limit) {
            // A missing sibling takes a slot as well, so limit in effect bounds the depth. With a
            // limit of 64, nodes 65 levels below root are still visited, but their children are
            // not.
            if (next) pending[np++] = next;
            else pending[np++] = nullptr;
            n = n->first_child;
            continue;
        }
        while (!next && np > 0) next = pending[--np];
        n = next;
    }
    return STATUS_OK;
}

}  // namespace

// The last option with the selected attribute wins, otherwise the first option in tree order. For
// A, B selected, C selected the answer is C; with none selected it is A; without options it is
// null. Options inside selectedcontent are not considered, as they may be copies left by an
// earlier refresh.
Elem* selected_option(const Elem* select, uint32_t selectedcontent, uint32_t selected) {
    Elem* first = nullptr;
    Elem* chosen = nullptr;
    auto skip = [&](const Node* n) { return is_html(n, selectedcontent); };
    (void)walk(select, SELECT_PENDING_MAX, skip, [&](const Node* n) {
        if (is_html(n, tag::OPTION)) {
            Elem* o = const_cast<Elem*>(static_cast<const Elem*>(n));
            if (!first) first = o;
            if (selected != 0 && has_attr(n, selected)) chosen = o;
        }
        return STATUS_OK;
    });
    return chosen ? chosen : first;
}

// A null option just empties the selectedcontent elements. The skip test runs after the visit, so
// the freshly copied children are not walked.
Flag fill_under(Elem* select, uint32_t selectedcontent, const Elem* option) {
    auto skip = [&](const Node* n) { return is_html(n, selectedcontent); };
    uint32_t st = walk(select, SELECT_PENDING_MAX, skip, [&](const Node* n) {
        if (!is_html(n, selectedcontent)) return STATUS_OK;
        Node* sc = const_cast<Node*>(n);
        children_clear(sc);
        if (!option) return STATUS_OK;
        Flag f = children_clone_into(option, sc);
        return f.status;
    });
    // The value is 1 whatever happened; success has to be read from the status.
    return {st, 1};
}

Flag selectedcontent_refresh(const Names& names, Node* root) {
    if (!root) return {STATUS_OK, 0};
    static const char SC[] = "selectedcontent";
    static const char SEL[] = "selected";
    uint32_t sc = names::names_find_bytes(names, reinterpret_cast<const uint8_t*>(SC), sizeof SC - 1);
    // Without an id for the name, no element named through this table can be a selectedcontent, so
    // the walk is saved.
    if (sc == 0) return {STATUS_OK, 1};
    // This id may be 0; selected_option then falls back to the first option.
    uint32_t sel = names::names_find_bytes(names, reinterpret_cast<const uint8_t*>(SEL), sizeof SEL - 1);
    // A select inside another select is not refreshed on its own, because the outer walk stays out
    // of the subtree.
    auto skip = [&](const Node* n) { return is_html(n, tag::SELECT); };
    uint32_t st = walk(root, TREE_PENDING_MAX, skip, [&](const Node* n) {
        if (!is_html(n, tag::SELECT)) return STATUS_OK;
        Elem* s = const_cast<Elem*>(static_cast<const Elem*>(n));
        Elem* opt = selected_option(s, sc, sel);
        Flag f = fill_under(s, sc, opt);
        return f.status;
    });
    return {st, 1};
}

}  // namespace cloner
