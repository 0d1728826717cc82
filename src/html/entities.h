// Character references: named ones through the entity table, numeric ones with the HTML
// Standard's range checks and its replacement table for C1 controls.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "html/entities_data.h"
#include "html/tokens.h"

namespace entities {

constexpr uint32_t END = 0xFFFFFFFF;  // read beyond the input
constexpr uint64_t FAILED = ~uint64_t(0);
constexpr uint64_t MAX_CANDIDATES = 32;  // the longest name

// Resolves the reference whose ampersand lies just before start; writes its code points into
// the pending characters (into_attribute 0) or the current attribute's value (1). Answers the
// position to go on at, or FAILED when the entity table cannot be had.
uint64_t reference(const CpBuf& input, uint64_t start, uint8_t attribute_rule, TokenSink& sink,
                   uint8_t into_attribute);
uint64_t char_ref(const CpBuf& input, uint64_t start, uint8_t in_attribute, TokenSink& sink);
uint64_t char_ref_out(const CpBuf& input, uint64_t start, uint8_t attribute_rule, TokenSink& sink,
                      uint64_t into_attribute);
uint64_t numeric_reference(const CpBuf& input, uint64_t hash_position, TokenSink& sink, uint8_t into_attribute);

const EntityTable* table(TokenSink& sink);
const EntityTable* table_build();
uint32_t lookup(const EntityTable* t, const uint32_t* key, uint64_t n);
int compare(const EntityTable* t, uint32_t i, const uint32_t* key, uint64_t n);

uint8_t name_length(const EntityTable* t, uint32_t i);
uint32_t name_pos(const EntityTable* t, uint32_t i);
uint8_t name_byte(const EntityTable* t, uint32_t i, uint32_t j);
uint64_t value(const EntityTable* t, uint32_t i);

uint32_t char_at(const CpBuf& input, uint64_t i);
bool is_alnum(uint32_t c);
uint32_t hex_value(uint32_t c);
bool is_non_char(uint32_t c);
bool is_control_char_ref(uint32_t c);
uint32_t numeric_map(uint32_t c);
void out(TokenSink& sink, uint32_t c, uint8_t into_attribute);

}  // namespace entities
