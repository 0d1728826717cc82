// Node cloning and the refresh of selectedcontent elements after a parse.
// (Named cloner, not clone: a namespace clone cannot live beside Linux clone() in one unit.)
#pragma once
#include <cstdint>

#include "foundation/names.h"
#include "html/node.h"

namespace cloner {

constexpr uint64_t TREE_PENDING_MAX = 256;   // pending next siblings of the walk over a tree
constexpr uint64_t SELECT_PENDING_MAX = 64;  // the same inside one select element

Result<Chain*> chain_copy(const Chain* c);
Result<Node*> node_clone_shallow(const Node* n);
// Copies the subtree and template contents; iterative, so any depth is fine.
Result<Node*> node_clone_deep(const Node* n);
void children_clear(Node* n);
Flag children_clone_into(const Node* from, Node* to);
bool is_html(const Node* n, uint32_t name);
bool has_attr(const Node* n, uint32_t name);
Elem* selected_option(const Elem* select, uint32_t selectedcontent, uint32_t selected);
Flag fill_under(Elem* select, uint32_t selectedcontent, const Elem* option);
Flag selectedcontent_refresh(const Names& names, Node* root);

}  // namespace cloner
