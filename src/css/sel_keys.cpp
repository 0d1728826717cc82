// Rule-index keys: the key a selector is filed under and the keys an element is looked up by.
#include "css/sel.h"
#include "html/node.h"
#include "foundation/gc.h"

namespace sel {

namespace {

// Gives 0 when the context has no name table. The text is flattened into c.scratch2, so whatever a
// caller kept there is lost.
uint32_t intern_chain(SelCtx& c, const Chain* text) {
    if (!c.names) return 0;
    mem::cp_clear(c.scratch2);
    node::chain_after_cpbuf(text, c.scratch2);
    return names::names_of_cp(*c.names, c.scratch2);
}

const Sim* first_sim(const Sel* s) { return s && s->compound ? s->compound->first : nullptr; }

void cur_clear(SelCtx& c) {
    c.cur_elem = nullptr;
    c.cur_has_id = 0;
    c.cur_count = 0;
}

}  // namespace

// An id wins at once, then the first class, then the type, then the first named attribute:
// `a.x.y[href]` is filed as KEY_CLASS under x, `a[href]` as KEY_TYPE under a. Compounds further
// left play no part.
uint32_t sel_schluessel(const Sel* s, SelCtx& c, uint32_t& out) {
    out = 0;
    if (!s || !s->compound) return KEY_UNIVERSAL;
    uint32_t pending_kind = 0;
    uint32_t pending = 0;
    uint32_t attr = 0;
    for (const Sim* m = s->compound->first; m; m = m->next) {
        switch (m->kind) {
            case SIM_ID: out = intern_chain(c, m->text); return KEY_ID;
            case SIM_CLASS:
                // A class replaces a type seen earlier, while a second class leaves the first in
                // place.
                if (pending_kind != KEY_CLASS) {
                    pending = intern_chain(c, m->text);
                    pending_kind = KEY_CLASS;
                }
                break;
            case SIM_TYPE:
                if (pending_kind == 0) {
                    pending = m->atom_lower;
                    pending_kind = KEY_TYPE;
                }
                break;
            case SIM_ATTR:
                if (attr == 0 && m->atom_lower != 0) attr = m->atom_lower;
                break;
            default: break;
        }
    }
    if (pending_kind != 0) {
        out = pending;
        return pending_kind;
    }
    if (attr != 0) {
        out = attr;
        return KEY_ATTR;
    }
    return KEY_UNIVERSAL;
}

// Non-zero only when :is or :where stands alone in the compound: `:is(.a, #b)` gives 2, `p:is(.a,
// #b)` gives 0.
uint32_t sel_is_n(const Sel* s) {
    const Sim* m = first_sim(s);
    if (!m || m->next || (m->kind != SIM_IS && m->kind != SIM_WHERE)) return 0;
    uint32_t n = 0;
    for (const Sel* l = m->list; l; l = l->next) n++;
    return n;
}

// i counts from 0, so for `:is(.a, #b)` i = 1 gives KEY_ID. An index past the end of the list
// gives KEY_UNIVERSAL with out = 0.
uint32_t sel_is_schluessel(const Sel* s, uint32_t i, SelCtx& c, uint32_t& out) {
    out = 0;
    const Sim* m = first_sim(s);
    if (!m) return KEY_UNIVERSAL;
    const Sel* l = m->list;
    for (uint32_t k = 0; l && k < i; k++) l = l->next;
    if (!l) return KEY_UNIVERSAL;
    return sel_schluessel(l, c, out);
}

// The first type, class or id met decides. The result is m->atom, not the atom_lower that
// sel_schluessel files a type under.
uint32_t sel_typ_xatom(const Sel* s) {
    for (const Sim* m = first_sim(s); m; m = m->next) {
        if (m->kind == SIM_CLASS || m->kind == SIM_ID) return 0;
        if (m->kind == SIM_TYPE) return m->atom;
    }
    return 0;
}

// Looks at the first simple selector alone: `a:hover` gives 5 because of the type, a bare `:hover`
// gives 4.
uint32_t sel_restart(const Sel* s) {
    const Sim* m = first_sim(s);
    if (!m) return 0;
    switch (m->kind) {
        case SIM_UNIVERSAL: return 1;
        case SIM_IS:
        case SIM_WHERE: return 2;
        case SIM_NOT: return 3;
        case SIM_TYPE:
        case SIM_CLASS:
        case SIM_ID:
        case SIM_ATTR: return 5;
        default: return 4;
    }
}

// A :root inside an :is list or in a compound further left is not seen.
bool sel_hat_root(const Sel* s) {
    for (const Sim* m = first_sim(s); m; m = m->next)
        if (m->kind == SIM_ROOT) return true;
    return false;
}

int64_t elem_merkmale_alle(const Node* n, CpBuf& out) {
    mem::cp_clear(out);
    const Elem* e = node::node_as_elem(n);
    if (!e) return 0;
    for (const Attr* a = e->first_attr; a; a = a->next) {
        uint64_t before = out.len;
        mem::cp_push(out, a->name);
        // A push that leaves the length unchanged is taken as a failed one, and -1 keeps a partial
        // list from passing as complete.
        if (out.len == before) return -1;
    }
    return int64_t(out.len);
}

int64_t elem_merkmale(const Node* n, uint32_t* out, uint64_t cap) {
    const Elem* e = node::node_as_elem(n);
    if (!e) return 0;
    uint64_t count = 0;
    for (const Attr* a = e->first_attr; a; a = a->next) {
        // More than cap attributes give -1, with the first cap names already written to out.
        if (count >= cap) return -1;
        out[count++] = a->name;
    }
    return int64_t(count);
}

namespace {

// The id atom, then the class atoms, each handed to put(atom), which answers false when it has
// no room: the walk stops there and answers -1 with the cache cleared. The current-element cache
// is filled when every class fits into it, or when the keys go to c.key_buf (spill), which then
// holds the classes past the cache's own SEL_CUR_MAX.
template <class Put>
int64_t gather_keys(Node* n, SelCtx& c, bool spill, Put put) {
    cur_clear(c);
    const Elem* e = node::node_as_elem(n);
    if (!e) return 0;
    uint64_t count = 0;
    bool cache_whole = true;
    if (attribute_value(c, e, c.atom_id, c.scratch) && c.scratch.len > 0) {
        uint32_t atom = c.names ? names::names_of_cp(*c.names, c.scratch) : 0;
        if (!put(atom)) return -1;
        count++;
        c.cur_id = atom;
        c.cur_has_id = 1;
    }
    if (attribute_value(c, e, c.atom_class, c.scratch)) {
        const CpBuf& v = c.scratch;
        uint64_t i = 0, start = 0;
        while (cp_next_word(v, i, start)) {
            // intern_range overwrites c.scratch2, which is why the class text being walked sits in
            // c.scratch.
            uint32_t atom = intern_range(c, v, start, i);
            if (!put(atom)) {
                cur_clear(c);
                return -1;
            }
            count++;
            if (c.cur_count < SEL_CUR_MAX) c.cur_classes[c.cur_count] = atom;
            else cache_whole = spill;
            // When spilling, the count runs on past SEL_CUR_MAX, which is how cur_hat_klasse knows
            // to search key_buf instead of cur_classes.
            if (cache_whole) c.cur_count++;
        }
    }
    if (!cache_whole) {
        cur_clear(c);
        return int64_t(count);
    }
    // Set last, so the cache becomes valid only once its id and classes are complete.
    c.cur_elem = n;
    c.cur_gc = gc::heap.collections;
    return int64_t(count);
}

}  // namespace

// out needs room for SEL_CUR_MAX atoms, the id included; one atom more gives -1.
int64_t elem_schluessel(Node* n, SelCtx& c, uint32_t* out) {
    uint64_t count = 0;
    return gather_keys(n, c, false, [&](uint32_t atom) {
        if (count >= SEL_CUR_MAX) return false;
        out[count++] = atom;
        return true;
    });
}

// The atoms stay in c.key_buf, which must not be altered while the current-element cache refers to
// it.
int64_t elem_schluessel_alle(Node* n, SelCtx& c) {
    CpBuf& out = c.key_buf;
    mem::cp_clear(out);
    return gather_keys(n, c, true, [&](uint32_t atom) {
        uint64_t before = out.len;
        mem::cp_push(out, atom);
        return out.len != before;
    });
}

}  // namespace sel
