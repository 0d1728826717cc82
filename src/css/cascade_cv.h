// The few component-value reads that the value readers of `cascade` and `clip` make, in one
// place: kinds by name, kids by index, the value and unit texts.
#pragma once
#include <cstdint>

#include "css/cv.h"
#include "css/tok.h"
#include "html/node.h"

namespace cvk {

constexpr uint32_t IDENT = tok::IDENT;
constexpr uint32_t HASH = tok::HASH;
constexpr uint32_t STRING = tok::STRING;
constexpr uint32_t URL = tok::URL;
constexpr uint32_t DELIM = tok::DELIM;
constexpr uint32_t NUMBER = tok::NUMBER;
constexpr uint32_t PERCENTAGE = tok::PERCENTAGE;
constexpr uint32_t DIMENSION = tok::DIMENSION;
constexpr uint32_t WHITESPACE = tok::WHITESPACE;
constexpr uint32_t COMMA = tok::COMMA;
constexpr uint32_t SQUARE_BLOCK = cv::BLOCK_BRACKET;
constexpr uint32_t PAREN_BLOCK = cv::BLOCK_PAREN;
constexpr uint32_t FUNCTION = cv::FUNCTION;
constexpr uint32_t LIST = cv::LIST;

inline uint32_t kind(const Cv* v) { return v ? v->kind : 0; }
inline bool is(const Cv* v, uint32_t k) { return v != nullptr && v->kind == k; }
inline uint64_t count(const Cv* v) { return cv::cv_kids_count(v); }
inline const Cv* kid(const Cv* v, uint64_t i) { return cv::cv_kid(v, i); }
inline const Chain* text(const Cv* v) { return v ? v->value : nullptr; }
inline const Chain* unit(const Cv* v) { return v ? v->unit : nullptr; }
inline bool is_ws(const Cv* v) { return is(v, WHITESPACE); }
// A delimiter whose first character is c.
inline bool is_delim(const Cv* v, uint32_t c) { return is(v, DELIM) && node::chain_at(v->value, 0) == c; }

}  // namespace cvk
