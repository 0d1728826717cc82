// UTF-8 output for the DOM bindings and the indented tree dump (the html5lib test format).
// (Named writer, not write: a namespace write cannot live beside POSIX write() in one unit.)
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "html/node.h"

namespace writer {

constexpr uint64_t DUMP_ATTRS_MAX = 128;

void cp_after_buf(Buf& b, uint32_t c);
void chain_after_buf(const Chain* c, Buf& b);
void name_after_buf(const Names& names, uint32_t id, Buf& b);
void lit_after_buf(Buf& b, const void* bytes, uint64_t n);

void indent(Buf& b, uint64_t depth);
// 1 when name a sorts before name b (byte order, a prefix first).
int name_less(const Names& names, uint32_t a, uint32_t b);
void attribute_write(const Names& names, const Elem* e, Buf& b, uint64_t depth);
// Writes the lines of n alone (not its children).
void node_write(const Names& names, const Node* n, Buf& b, uint64_t depth);
// Every child of n, its subtree and template contents; iterative, so any depth is fine.
void subtree_write(const Names& names, const Node* n, Buf& b);
void tree_write(const Names& names, const Document* d, Buf& b);

}  // namespace writer
