// Tree queries (walks, lookups, text content, attributes) and the HTML serialiser.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "html/node.h"
#include "foundation/gc.h"


namespace api {

// Counts attribute changes made through this module, so that caches of attribute words (the
// selector matcher's class words) know when to drop what they hold.
extern uint64_t attr_epoch;

// ---- walks and sequences ----
Node* dom_next(const Node* n, const Node* root);
Elem* dom_next_elem(const Node* n, const Node* root);
Elem* dom_first_elem(const Node* root);
Elem* dom_erster_nachfahre(const Node* root);
uint64_t dom_elem_count(const Node* root);
Elem* dom_elem_at(const Node* root, uint64_t index);
uint64_t dom_child_elem_count(const Node* n);
Elem* dom_child_elem_at(const Node* n, uint64_t index);

// ---- lookups ----
Elem* dom_by_id(const Node* root, uint32_t attr_name, const CpBuf& text);
Result<gc::GcVec*> dom_by_tag(const Node* root, uint32_t name);
Result<gc::GcVec*> dom_by_class(const Node* root, uint32_t attr_name, const CpBuf& text);
bool dom_chain_equal_cp(const Chain* c, const CpBuf& text);
bool dom_class_has(const Chain* c, const CpBuf& text);
inline bool is_space(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

// ---- text content ----
Result<Chain*> dom_text_content(const Node* n);
[[nodiscard]] uint32_t chain_after(Chain* dst, const Chain* src);

// ---- attributes ----
Chain* dom_attr_get(const Elem* e, uint32_t name, uint32_t ns);
bool dom_attr_has(const Elem* e, uint32_t name, uint32_t ns);
Flag dom_attr_set_text(Elem* e, uint32_t name, uint32_t ns, uint32_t prefix, const CpBuf& text);
bool dom_attr_remove(Elem* e, uint32_t name, uint32_t ns);

// ---- serialiser ----
void node_out(Buf& b, const Names& names, const Node* n);
void dom_inner_html(const Node* n, const Names& names, Buf& b);
void dom_outer_html(const Node* n, const Names& names, Buf& b);
bool dom_is_void(uint32_t name, uint32_t ns);
bool dom_is_raw_text(uint32_t name, uint32_t ns);
void escaped_cp(Buf& b, uint32_t c, bool attribute_mode);
void cp_out(Buf& b, uint32_t c);
void lit_out(Buf& b, const void* bytes, uint64_t n);
void chain_out(Buf& b, const Chain* c, bool escape, bool attribute_mode);
void name_out(Buf& b, const Names& names, uint32_t id);
void attr_name_out(Buf& b, const Names& names, const Attr* a);

}  // namespace api

namespace sel {
// Empties the selector module's per-element class cache. Until the selector module is linked
// in, a no-op stands in for it.
void cls_cache_leeren();
}  // namespace sel
