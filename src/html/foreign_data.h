// The HTML Standard's name tables for foreign content, as space-separated word lists.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace foreign_data {

constexpr uint64_t SVG_TAG_PAIRS = 37;
constexpr uint64_t SVG_ATTR_PAIRS = 58;
constexpr uint64_t MATH_ATTR_PAIRS = 1;
constexpr uint64_t FOREIGN_ATTR_ROWS = 11;
constexpr uint64_t EXTRA_WORDS = 12;

// Each appends its text to b.
void svg_tag_bytes(Buf& b);
void svg_attr_bytes(Buf& b);
void math_attr_bytes(Buf& b);
void foreign_attr_bytes(Buf& b);  // rows: qualified name, prefix ("-" for none), local name, namespace
void extra_bytes(Buf& b);

}  // namespace foreign_data
