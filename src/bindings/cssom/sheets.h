// Style sheets for scripts and ARIA reflection (module domjs): the sheets of style and link
// elements and constructed sheets with their lists and rules (sheets.cpp), and the aria* and role
// properties of elements (aria.cpp).
//
// A sheet is the CSS module's Sheet record; its one wrapper is kept in the record. An edit made
// through a sheet of an element is registered in the map of edited sheets under the element, which
// the page reads in place of the element's text, and marks the element, so that the page's next
// update collects its sheets again.
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"
#include "css/cssomjs.h"

namespace domjs {

constexpr uint64_t KIND_SHEET = KIND_SHEET_HOLDER;  // a sheet wrapper: extra1 its Sheet
constexpr uint64_t KIND_RULE = 11;                  // a rule wrapper: extra1 its Sheet, extra2 its rule
constexpr uint32_t NAME_STYLE_EL = 13;  // fixed name id of "style"

// Fills the DOM dispatcher's style-sheet and ARIA family slots, once per process.
void sheets_bind();

// The natives of 40070-40089 and 40290-40299.
Result<uint64_t> cssom_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
// The node's sheet, found or made; none for a node that owns none.
Result<Sheet*> sheet_for(DomHost& h, Node* n);
// Whether two chains (either may be none) hold the same code points; the buffers are scratch.
uint8_t chain_gleich(const Chain* a, const Chain* b, CpBuf& x, CpBuf& y);
// The sheet's one wrapper (null for none), the sheet behind a wrapper (none for anything else),
// a new rule wrapper (null for no rule).
Result<uint64_t> sheet_obj(DomHost& h, Realm* realm, Sheet* s);
Sheet* sheet_aus_obj(uint64_t v);
Result<uint64_t> regel_obj(DomHost& h, Realm* realm, Cv* rule, Sheet* s);
// The current document's sheets in tree order.
Result<gc::GcVec*> doc_blaetter(DomHost& h);

// ARIA reflection: the keyword table of accessor i (0 free text), the natives 40947 (getter) and
// 40948 (setter), and the getter's answer for an enumerated attribute.
uint64_t aria_enum_idx(uint64_t i);
Result<uint64_t> aria_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
Result<uint64_t> aria_enum_get(Realm* realm, uint64_t table, uint8_t present, const CpBuf& value);

}  // namespace domjs
