// Hover and focus of the kept page: a change of either becomes restyle marks for the next page
// update (for hover only on elements a :hover rule can affect), and the rule flags that tell the
// restyle walk how far a change can spread. Nothing here restyles by itself.
#pragma once
#include <cstdint>

#include "page/page.h"
#include "page/page_update.h"

namespace page {

constexpr uint32_t HOVER_COMPOUNDS_MAX = 4096;
constexpr uint32_t RULE_NESTING_MAX = 8;  // nested selector lists looked into

// Rule flags besides those the restyle walk keeps (sib_combinators, pos_pseudos, has_pseudo).
extern uint32_t hover_pseudo;  // some selector uses :hover
extern uint32_t hover_all;     // the hover compound list could not be kept: every element is hover-relevant

// Recomputes the rule flags and the kept page's hover compounds from a rule chain.
void rule_flags(const Rule* first);
void rule_flags_sel(const Sel* list, uint32_t depth);
bool sel_has_hover(const Sel* list, uint32_t depth);
bool cpd_has_hover(const Cpd* cpd, uint32_t depth);

// Whether a change of hover on the element can change its style (errs towards yes).
bool hover_relevant(Node* e, SelCtx& ctx);
// Marks the hover-relevant elements from `from` up to, not including, the first one that is stop
// or an ancestor of stop; true when any was marked.
bool hover_flip(Node* from, Node* stop, SelCtx& ctx);

// Moves the hover to the element under (x, y) (page coordinates) when inside, to none otherwise;
// true when any element was marked.
bool page_set_hover(ParseRun& run, const Box* root, const gc::GcVec* order, bool inside, double x, double y);
// The element under a point, for scripts; null when none.
Node* page_pick(const Box* root, const gc::GcVec* order, double x, double y);
// Moves the focus to the node when it is an element, to none otherwise; true when it changed.
bool page_set_focus(Node* n);

Node* page_hover();
Node* page_focus();

}  // namespace page
