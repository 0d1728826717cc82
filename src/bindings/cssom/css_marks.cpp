// The change marks every scripted change ends in: the host's counters, then the dirty bits of the
// nodes, either through the attached live page (which adds what its own rules need) or, in page
// mode and whenever no live page is attached, straight into the bits the page driver's restyle
// reads. The page driver restyles a marked element with its subtree, and with a sibling
// combinator in its rules the following siblings of a marked element too; what the selectors make
// reach further is marked here: with a sibling combinator or a positional pseudo-class the subtree
// of a node whose child list changed (a child inserted or removed moves what "+", "~" and
// :nth-child select), and with :has() the whole document, since a change anywhere may change what
// an ancestor, or an ancestor's sibling, matches.
#include "bindings/cssom/css_anim.h"
#include "bindings/cssom/cssom.h"
#include "bindings/dom/dom_kanal.h"
#include "page/live.h"
#include "page/page_update.h"

namespace domjs {

namespace {

constexpr uint32_t RESTYLE = page::MARK_RESTYLE | page::MARK_LIVE;
constexpr uint32_t BELOW = page::MARK_BELOW | page::MARK_LIVE_BELOW;

void up(Node* n) { node::node_mark_up(n, BELOW); }

// The :has() rules reach anything: the document of the node is restyled whole.
void restyle_document(DomHost& h, Node* n) {
    Document* d = owner_doc(h, n);
    if (d) d->marks |= RESTYLE;
}

LiveCtx* live_of(const DomHost& h) {
    return geo_mode() == GEO_PAGE ? nullptr : static_cast<LiveCtx*>(h.live_page);
}

// The live page marks its whole document for a :has() rule; once it has, a further mark need not
// walk it again (the document itself carries the restyle bit only then).
bool live_all_marked(const LiveCtx* c) {
    return c->has_relational && c->document && (c->document->marks & live::M_STYLE);
}

}  // namespace

void page_mark_style(DomHost& h, Node* e) {
    if (!e) return;
    e->marks |= RESTYLE;
    up(e->parent);
    if (page::has_pseudo) restyle_document(h, e);
}

void page_mark_text(DomHost& h, Node* n) {
    (void)h;
    if (!n) return;
    n->marks |= page::MARK_CHANGED;
    if (Node* p = n->parent) {
        p->marks |= page::MARK_LIVE | page::MARK_CHANGED;
        up(p);
    }
}

void page_mark_children(DomHost& h, Node* n) {
    if (!n) return;
    n->marks |= page::MARK_LIVE | page::MARK_CHANGED;
    up(n);
    if (page::has_pseudo) restyle_document(h, n);
    else if (page::sib_combinators || page::pos_pseudos) n->marks |= RESTYLE;
}

void css_mark_style(DomHost& h, Node* e) {
    h.change_count++;
    change_gen_bump();
    if (LiveCtx* c = live_of(h)) {
        Elem* el = node::node_as_elem(e);
        if (el && !live_all_marked(c)) live::live_mark_style(c, el);
        return;
    }
    page_mark_style(h, e);
}

void css_mark_text(DomHost& h, Node* n) {
    h.change_count++;
    change_gen_bump();
    if (LiveCtx* c = live_of(h)) {
        if (!live_all_marked(c)) {
            live::live_mark_text(c, n);
            return;
        }
    }
    page_mark_text(h, n);
}

void css_mark_children(DomHost& h, Node* n) {
    h.change_count++;
    h.struct_count++;
    h.child_count_gen++;
    change_gen_bump();
    if (LiveCtx* c = live_of(h)) {
        // The live page marks elements; a document's or fragment's child list goes the page way.
        Elem* el = node::node_as_elem(n);
        if (el && !live_all_marked(c)) {
            live::live_mark_children(c, el);
            return;
        }
    }
    page_mark_children(h, n);
}

void cssom_bind() {
    family_set(FAM_STYLE, &style_fn);
    style_slots_set(StyleSlots{&css_props_install, &css_mark_style, &css_mark_text, &css_mark_children, nullptr});
    wanim_bind();
}

}  // namespace domjs
