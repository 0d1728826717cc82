// Hit testing: what lies under a point of the shown page (the topmost box, its element, the link
// around it, the cursor it calls for, the address the link points to), and the two attribute
// readers the page driver shares (an attribute's value Chain, a Chain written out as UTF-8).
//
// Coordinates are CSS pixels in page coordinates, the space of the Box geometry: the caller adds
// the scroll offset and removes the page zoom. The module keeps no state beyond its resolver slot.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "html/node.h"
#include "layout/box.h"
#include "foundation/gc.h"

namespace hit {

// Cursor kinds.
constexpr uint32_t CURSOR_ARROW = 0;
constexpr uint32_t CURSOR_HAND = 1;  // link or button
constexpr uint32_t CURSOR_TEXT = 2;

// Clip edges of this magnitude or beyond are absent (the open clip is written as +-1e9).
constexpr double CLIP_ABSENT = 1e8;

// Where the URL parser resolves an href against the document's address: base and href as bytes,
// the absolute address written into out (emptied first); false when either does not parse. Empty
// until the URL parser is installed; then only what needs no parser is resolved (see hit_resolve).
extern bool (*url_aufloesen)(const uint8_t* base, uint64_t base_n, const uint8_t* href, uint64_t href_n, Buf& out);

// The point lies in the box's border box (through the inverse of its transform; fragments for an
// inline box on several lines) and in the clip it inherits. Left and top edges belong to the box.
bool box_covers(const Box* b, double x, double y);
// No Style, or visibility visible.
bool box_hittable(const Box* b);
// The topmost hittable box of a paint-ordered list that covers the point; null when none.
Box* hit_box_at(const gc::GcVec* order, double x, double y);
// The node of target, or of its nearest ancestor box that has one, searching down from box with
// owner as the node carried in; null when target is not below box. Iterative: any depth.
Node* owner_walk(const Box* box, const Box* target, Node* owner);
// The box's node, else owner_walk(root, b, none); null for no box.
Node* hit_owner(const Box* root, const Box* b);
// The element under the point, or null.
Node* hit_node_at(const Box* root, const gc::GcVec* order, double x, double y);

// The value of the element's attribute with this name id and no namespace; null for a non-element,
// no node or a missing attribute.
Chain* elem_attr_chain(const Node* n, uint32_t name);
// An element named "a" or with the given "area" id that has an "href" attribute.
bool node_is_link(const Node* n, uint32_t area);
// The node or its nearest ancestor that is a link; null when none.
Node* hit_link(Node* n, uint32_t area);
// The element's "href" value, or null.
Chain* hit_href(const Node* e);
// Cursor kind for a node: hand over links and buttons, text over elements named t1 or t2.
uint32_t hit_cursor(Node* n, uint32_t area, uint32_t t1, uint32_t t2);
uint32_t hit_cursor_at(const Box* root, const gc::GcVec* order, uint32_t area, uint32_t t1, uint32_t t2, double x,
                       double y);

// Code points out of a Chain: surrogate pairs joined, lone surrogates and units beyond U+10FFFF
// as U+FFFD (the unit after a lone high surrogate is read on its own).
struct CpLeser {
    ChainCursor cur;
    uint64_t left;     // units not yet read
    uint32_t pending;  // a unit read ahead
    uint32_t have;     // 1 while pending holds one
};
void leser_start(CpLeser& r, const Chain* c);
int64_t leser_cp(CpLeser& r);  // -1 at the end
// The UTF-8 form of a code point (at most U+10FFFF): its byte count.
uint32_t utf8_form(uint32_t cp, uint8_t out[4]);

// Replaces the buffer's contents with the chain as UTF-8: surrogate pairs joined, lone surrogates
// and units beyond U+10FFFF as U+FFFD. Without memory the buffer holds what fitted.
void chain_bytes(const Chain* c, Buf& buf);

// Resolves an href against the document's address (bytes) into out: true when it resolved.
// buf is scratch for the href's bytes. With the resolver slot empty, an empty href or a fragment
// against a base with a scheme, and an href with a scheme of its own (taken as written), resolve;
// relative paths wait for the URL parser and answer false.
bool hit_resolve(const uint8_t* base, uint64_t base_n, const Chain* href, Buf& buf, Buf& out);
// hit_node_at, the nearest link, then hit_resolve with its href; false without element or link.
bool hit_resolve_node(const Box* root, const gc::GcVec* order, uint32_t area, const uint8_t* base, uint64_t base_n,
                      Buf& buf, Buf& out, double x, double y);

// The length of the address without its fragment.
uint64_t without_fragment(const uint8_t* p, uint64_t n);

}  // namespace hit
