// Live ranges, StaticRange and the selection (modules rangejs and domjs).
//
// Files: ev_range_punkt.cpp (the range record, the boundary-point algebra, the host's list of live
// ranges and the updates that follow tree changes), ev_range.cpp (Range and StaticRange: the
// natives and their installation), ev_range_inhalt.cpp (the text of a range and the operations
// that read or change the tree through one), ev_selection.cpp (the document's Selection).
//
// The host's live range list holds its ranges weakly: a word of the list counts while it
// addresses a live range record that is marked as listed, and the list drops the others after
// each collection, so ranges a page made and dropped cost later tree changes nothing.
#pragma once
#include <cstdint>

#include "bindings/dom/dom.h"

namespace rangejs {

using domjs::DomHost;

// A pair of boundary points (collected; the two containers are its references).
struct Range {
    Node* start;
    Node* end;
    uint64_t start_off;
    uint64_t end_off;
    uint8_t is_static;  // a StaticRange: the updates pass it by
    uint8_t listed;     // entered in the host's live range list
};

// Bounds of the walks. A parent walk is linear and no tree reaches this depth within a page's
// memory, so a deep tree is never mistaken for two.
constexpr uint64_t UP_STEPS = uint64_t(1) << 26;
constexpr uint64_t SIBLING_STEPS = 1000000;
constexpr uint64_t SUBTREE_NODES = 2000000;

uint32_t range_type();
// The record behind a word when it is a live Range record; none otherwise.
Range* range_at(uint64_t word);

uint64_t node_length(const Node* n);
uint8_t is_chardata(const Node* n);
uint64_t index_of(const Node* n);
Node* root_of(Node* n);
uint8_t is_ancestor(const Node* a, const Node* n);
uint8_t is_incl_ancestor(const Node* a, const Node* n);
// -1 before, 0 equal, 1 after, 2 no order (different trees, or a walk past its bound).
int32_t bp_cmp(Node* a, uint64_t oa, Node* b, uint64_t ob);
uint8_t point_in(const Range* r, Node* n, uint64_t off);
uint8_t is_collapsed(const Range* r);
Node* common_ancestor(const Range* r);
void set_start(Range* r, Node* n, uint64_t off);
void set_end(Range* r, Node* n, uint64_t off);
void set_both(Range* r, Node* s, uint64_t so, Node* e, uint64_t eo);
Result<Range*> range_new_for(Node* n);
Result<Range*> range_new_static(Node* s, uint64_t so, Node* e, uint64_t eo);

// The updates of one range.
void range_did_insert(Range* r, Node* parent, uint64_t index, uint64_t count);
void range_will_remove(Range* r, Node* n, Node* parent, uint64_t index);
void range_data_change(Range* r, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted);
void range_did_split(Range* r, Node* n, Node* fresh, uint64_t offset);
uint64_t ins_fix(Node* c, uint64_t off, Node* parent, uint64_t index, uint64_t count);
uint64_t data_fix(Node* c, uint64_t off, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted);

}  // namespace rangejs

namespace domjs {

using rangejs::Range;

constexpr uint64_t KIND_RANGE = 6;  // shared with the dataset's trap handler: the payload tells them apart
constexpr uint64_t KIND_SELECTION = 12;

constexpr uint64_t NID_CREATE_RANGE = 40800;
constexpr uint64_t NID_RANGE_CTOR = 40801;
constexpr uint64_t NID_STATIC_RANGE_CTOR = 40802;
constexpr uint64_t NID_RANGE_DELETE = 40819;
constexpr uint64_t NID_RANGE_EXTRACT = 40820;
constexpr uint64_t NID_RANGE_CLONE = 40821;
constexpr uint64_t NID_GET_SELECTION = 40943;

// ---- The host's live ranges ----
// Enters a record in the list (dropping the dead words first when a collection ran since).
[[nodiscard]] uint32_t range_list_add(DomHost& h, Range* r);
// The number of words the list holds now (live and not yet dropped).
uint64_t range_list_len(const DomHost& h);
void range_all_will_remove(DomHost& h, Node* n);
void range_all_did_insert(DomHost& h, Node* parent, uint64_t index, uint64_t count);
void range_all_data_change(DomHost& h, Node* n, uint64_t offset, uint64_t removed, uint64_t inserted);
void range_all_did_split(DomHost& h, Node* n, Node* fresh, uint64_t offset);
// Normalize's move of the points in from (and right before it) into into at base.
void range_all_merge(DomHost& h, Node* from, Node* into, uint64_t base);

// ---- Range objects ----
Range* range_of(uint64_t v);
Result<uint64_t> wrap_range(DomHost& h, Realm* realm, Range* r, uint8_t is_static);
Result<uint64_t> range_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
[[nodiscard]] uint32_t ranges_install(DomHost& h, Realm* realm);

// ---- Contents ----
[[nodiscard]] uint32_t range_text(DomHost& h, const Range* r, CpBuf& out);
Result<uint64_t> range_contents(DomHost& h, Realm* realm, Range* r, uint64_t id);
// Answers 0 with the throw pending when refused.
Result<uint8_t> range_insert(DomHost& h, Realm* realm, Range* r, Node* n);
Result<uint64_t> range_surround(DomHost& h, Realm* realm, Range* r, Node* np);
uint8_t range_touches(const Range* r, Node* n);
Result<uint64_t> get_by_name(Realm* realm, uint64_t obj, const char* name, uint64_t n);

// ---- Selection ----
Result<uint64_t> sel_fn(DomHost& h, Realm* realm, uint64_t id, uint64_t this_v, Args* args);
[[nodiscard]] uint32_t selection_install(DomHost& h, Realm* realm);

// Fills the range and selection family slots and the live hooks; once per process.
void ranges_bind();

}  // namespace domjs
