// Component values and the CSS parser (CSS Syntax Level 3, the edition with the nested flag).
//
// Tokens of a `CssTokens` record become trees of `Cv` records on the collected heap: preserved
// tokens (kinds 1 to 33, the token numbering), blocks, functions, at-rules, qualified rules,
// declarations, lists, and error values where the input is bad. A rule's `{}` block stays raw
// component values (the cascade reads declarations out of it). Blocks and functions nest at most
// `cv::MAX_DEPTH` deep, so the recursive consumers keep a small stack on hostile input.
//
// The parser lays each value's Cv, its chains and its kid vectors side by side in records shared
// by many values, instead of one record per Cv, chain and vector; readers see ordinary Cvs, and a
// tree may be edited after the parse (chains and kid lists grown) as any other. `cv::cv_new` and
// the append functions make and grow records of their own.
//
// Every constructor and parser answers {status, value}: status 0, or 1 when the heap is exhausted.
#pragma once
#include <cstdint>

#include "css/tok.h"
#include "foundation/result.h"
#include "foundation/gc.h"

struct Chain;
struct Node;

struct Cv {
    gc::GcVec* kids;   // children; null until the first append
    gc::GcVec* extra;  // a rule's {} block contents; null until set
    Chain* value;      // token value, or the name of a function, at-rule or declaration
    Chain* unit;       // dimension unit
    uint32_t kind;
    uint32_t flags;     // token flags; cv::FLAG_IMPORTANT on declarations; cv::FLAG_BLOCK on rules
    uint32_t code;      // error code; unicode-range first code point
    uint32_t code_end;  // unicode-range last code point
};

struct CvParser {
    const CssTokens* tokens;
    uint64_t pos;
    uint64_t end;
    uint32_t depth;
};

// A time-sliced parse's at-rule whose block is not finished yet.
struct CvHalf {
    Cv* block;
    Cv* rule;
};

struct CvStep {
    uint32_t status;
    uint8_t finished;
};

using OmMap = gc::GcMap;

namespace cv {

constexpr uint32_t BLOCK_BRACE = 40;
constexpr uint32_t BLOCK_BRACKET = 41;
constexpr uint32_t BLOCK_PAREN = 42;
constexpr uint32_t FUNCTION = 43;
constexpr uint32_t AT_RULE = 44;
constexpr uint32_t QUALIFIED_RULE = 45;
constexpr uint32_t DECLARATION = 46;
constexpr uint32_t ERROR = 47;
constexpr uint32_t LIST = 48;

constexpr uint32_t FLAG_IMPORTANT = 4;  // declaration
constexpr uint32_t FLAG_BLOCK = 8;      // at-rule or qualified rule with a {} block

// Error codes of kind 47.
constexpr uint32_t ERR_INVALID = 1;
constexpr uint32_t ERR_EMPTY = 2;
constexpr uint32_t ERR_EXTRA_INPUT = 3;
constexpr uint32_t ERR_BAD_STRING = 4;
constexpr uint32_t ERR_EOF_IN_STRING = 5;
constexpr uint32_t ERR_BAD_URL = 6;
constexpr uint32_t ERR_EOF_IN_URL = 7;
constexpr uint32_t ERR_STRAY_BRACE = 8;
constexpr uint32_t ERR_STRAY_BRACKET = 9;
constexpr uint32_t ERR_STRAY_PAREN = 10;

constexpr uint32_t MAX_DEPTH = 400;
constexpr uint32_t STEP_CLOCK_EVERY = 16;  // items between clock reads of a sliced parse

// The heap type of Cv records (registered on first use; 0 when the heap cannot be set up).
uint32_t cv_type();

// Records and lists.
Result<Cv*> cv_new(uint32_t kind);
Result<Cv*> cv_error(uint32_t code);
Result<Cv*> list_new();
[[nodiscard]] uint32_t kids_append(Cv* c, Cv* child);
[[nodiscard]] uint32_t extra_append(Cv* c, Cv* child);
[[nodiscard]] inline uint32_t cv_append(Cv* list, Cv* child) { return kids_append(list, child); }
inline uint64_t cv_kids_count(const Cv* c) { return c ? gc::vec_len(c->kids) : 0; }
inline Cv* cv_kid(const Cv* c, uint64_t i) { return c ? gc::vec_get_ref<Cv>(c->kids, i) : nullptr; }
inline uint64_t cv_extra_count(const Cv* c) { return c ? gc::vec_len(c->extra) : 0; }
inline Cv* cv_extra(const Cv* c, uint64_t i) { return c ? gc::vec_get_ref<Cv>(c->extra, i) : nullptr; }
inline uint64_t wertliste_count(const Cv* c) { return !c ? 0 : c->kind == LIST ? cv_kids_count(c) : 1; }
inline Cv* wertliste_at(Cv* c, uint64_t i) {
    if (!c) return nullptr;
    if (c->kind == LIST) return cv_kid(c, i);
    return i == 0 ? c : nullptr;
}
void cv_truncate(Cv* c, uint64_t count);
Result<Cv*> cv_extra_as_list(Cv* rule);

// Parser position.
void parser_new(CvParser& p, const CssTokens& t);
void parser_leer(CvParser& p);
inline uint32_t kind_at(const CvParser& p) {
    return (p.pos < p.end && p.tokens) ? tok::tok_kind(*p.tokens, p.pos) : 0;
}
inline bool at_end(const CvParser& p) { return p.pos >= p.end; }
inline bool parser_fertig(const CvParser& p) { return p.pos >= p.end; }
inline void step(CvParser& p) { p.pos++; }
inline uint64_t parser_stelle(const CvParser& p) { return p.pos; }
inline void skip_whitespace(CvParser& p) {
    while (kind_at(p) == tok::WHITESPACE) p.pos++;
}
Result<Chain*> chain_from_pool(const CssTokens& t, uint64_t off, uint64_t len);
Result<Chain*> chain_from_ascii(const uint8_t* p, uint64_t n);
inline uint32_t closing_of(uint32_t opening) {
    return opening == tok::LBRACE ? tok::RBRACE : opening == tok::LBRACKET ? tok::RBRACKET : tok::RPAREN;
}
inline uint32_t block_kind_of(uint32_t opening) {
    return opening == tok::LBRACE ? BLOCK_BRACE : opening == tok::LBRACKET ? BLOCK_BRACKET : BLOCK_PAREN;
}
bool is_bang(const Cv* c);
bool is_important_ident(const Cv* c);

// Consumers: each leaves pos after what it consumed.
Result<Cv*> preserved_token(CvParser& p);
Result<Cv*> consume_simple_block(CvParser& p, uint32_t opening);
Result<Cv*> consume_function(CvParser& p, uint64_t fn_index);
Result<Cv*> consume_component_value(CvParser& p);
Result<Cv*> consume_at_rule(CvParser& p, bool nested);
Result<Cv*> consume_qualified_rule(CvParser& p, bool nested);
Result<Cv*> consume_declaration(CvParser& p, bool nested, bool block_value_check);
[[nodiscard]] uint32_t skip_bad_declaration(CvParser& p, bool nested);

// Entry points.
Result<Cv*> parse_component_value_list(CvParser& p);
Result<Cv*> parse_one_component_value(CvParser& p);
Result<Cv*> parse_declaration_list(CvParser& p);
Result<Cv*> parse_block_contents(CvParser& p);
Result<Cv*> parse_one_declaration(CvParser& p);
Result<Cv*> parse_one_rule(CvParser& p);
Result<Cv*> parse_rules(CvParser& p, bool top_level);
inline Result<Cv*> parse_rule_list(CvParser& p) { return parse_rules(p, false); }
inline Result<Cv*> parse_stylesheet(CvParser& p) { return parse_rules(p, true); }
inline Result<Cv*> parse_stylesheet_start() { return list_new(); }

// Time-sliced style sheet parsing: the same rule list as parse_stylesheet, built in steps that
// stop at a deadline (monotonic microseconds) so the page driver can breathe between them.
CvStep parse_stylesheet_step(CvParser& p, Cv* list, CvHalf& half, uint64_t deadline);
Result<Cv*> at_regel_kopf(CvParser& p);
CvStep block_weiter(CvParser& p, Cv* block, uint64_t deadline);
uint64_t now_us_cv();
inline void halb_neu(CvHalf& h) {
    h.block = nullptr;
    h.rule = nullptr;
}

// The process-wide map of sheets that scripts edited: owner element to rule list.
OmMap* om_map(bool create);
void om_set(Node* owner, Cv* list);
Cv* om_get(Node* owner);
void om_drop(Node* owner);
void om_clear();
uint64_t om_count();

}  // namespace cv
