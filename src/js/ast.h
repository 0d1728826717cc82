// The syntax-tree store: every node of everything a script machine parses, as rows of ten
// 32-bit words (kind, operands a-h, line) in one buffer, so that the fields an evaluator reads of
// one node share a cache line or two. A node is an index into the rows; node 0 stands for "no
// node". Lists of nodes live contiguously in one list pool as (start, count) pairs; literal
// numbers and texts live in a number pool and a string pool. The store only grows between two
// ast_init calls, so function objects may keep node indices for as long as they live.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct AstStore {
    CpBuf nodes;      // AST_ROW words per node, in the order of the AST_* field numbers
    CpBuf list_pool;  // node indices of every list, each list contiguous
    CpBuf pending;    // scratch stack on which list items gather before their list closes
    Buf num_pool;     // 8 bytes per numeric literal, the double's bits least significant first
    CpBuf str_pool;   // literal texts: UTF-16 units, or one element per directly written astral character
};

namespace ast {

// Node kinds. 35-39 and 69 are never made.
constexpr uint32_t PROGRAM = 1;
constexpr uint32_t IDENTIFIER = 2;
constexpr uint32_t PRIVATE_NAME = 3;
constexpr uint32_t NUMBER_LITERAL = 4;
constexpr uint32_t STRING_LITERAL = 5;
constexpr uint32_t BOOLEAN_LITERAL = 6;
constexpr uint32_t NULL_LITERAL = 7;
constexpr uint32_t REGEXP_LITERAL = 8;
constexpr uint32_t THIS_EXPRESSION = 9;
constexpr uint32_t SUPER = 10;
constexpr uint32_t ARRAY_LITERAL = 11;
constexpr uint32_t OBJECT_LITERAL = 12;
constexpr uint32_t PROPERTY = 13;
constexpr uint32_t SPREAD = 14;
constexpr uint32_t REST = 15;
constexpr uint32_t TEMPLATE_LITERAL = 16;
constexpr uint32_t TEMPLATE_ELEMENT = 17;
constexpr uint32_t TAGGED_TEMPLATE = 18;
constexpr uint32_t FUNCTION = 19;
constexpr uint32_t CALL = 20;
constexpr uint32_t NEW = 21;
constexpr uint32_t MEMBER = 22;
constexpr uint32_t UNARY = 23;
constexpr uint32_t UPDATE = 24;
constexpr uint32_t BINARY = 25;
constexpr uint32_t LOGICAL = 26;
constexpr uint32_t ASSIGNMENT = 27;
constexpr uint32_t CONDITIONAL = 28;
constexpr uint32_t SEQUENCE = 29;
constexpr uint32_t CLASS = 30;
constexpr uint32_t CLASS_METHOD = 31;
constexpr uint32_t CLASS_FIELD = 32;
constexpr uint32_t OPTIONAL_CHAIN = 33;
constexpr uint32_t NEW_TARGET = 34;
constexpr uint32_t EXPRESSION_STATEMENT = 40;
constexpr uint32_t BLOCK = 41;
constexpr uint32_t EMPTY = 42;
constexpr uint32_t DEBUGGER = 43;
constexpr uint32_t VARIABLE_DECLARATION = 44;
constexpr uint32_t VARIABLE_DECLARATOR = 45;
constexpr uint32_t IF = 46;
constexpr uint32_t FOR = 47;
constexpr uint32_t FOR_IN = 48;
constexpr uint32_t FOR_OF = 49;
constexpr uint32_t WHILE = 50;
constexpr uint32_t DO_WHILE = 51;
constexpr uint32_t RETURN = 52;
constexpr uint32_t BREAK = 53;
constexpr uint32_t CONTINUE = 54;
constexpr uint32_t LABELED = 55;
constexpr uint32_t SWITCH = 56;
constexpr uint32_t SWITCH_CASE = 57;
constexpr uint32_t THROW = 58;
constexpr uint32_t TRY = 59;
constexpr uint32_t CATCH = 60;
constexpr uint32_t WITH = 61;
constexpr uint32_t ARRAY_PATTERN = 62;
constexpr uint32_t OBJECT_PATTERN = 63;
constexpr uint32_t ASSIGNMENT_PATTERN = 64;
constexpr uint32_t STATIC_BLOCK = 65;
constexpr uint32_t YIELD = 66;
constexpr uint32_t AWAIT = 67;
constexpr uint32_t BIGINT_LITERAL = 68;
constexpr uint32_t IMPORT_DECLARATION = 70;
constexpr uint32_t EXPORT_DECLARATION = 71;
constexpr uint32_t EXPORT_DEFAULT = 72;
constexpr uint32_t EXPORT_ALL = 73;
constexpr uint32_t IMPORT_SPECIFIER = 74;
constexpr uint32_t IMPORT_DEFAULT_SPECIFIER = 75;
constexpr uint32_t IMPORT_NAMESPACE_SPECIFIER = 76;
constexpr uint32_t EXPORT_SPECIFIER = 77;
constexpr uint32_t IMPORT_CALL = 78;
constexpr uint32_t IMPORT_META = 79;

// Field d of a Program.
constexpr uint32_t PROGRAM_STRICT = 0x40;

// Function flags (field e of a Function, field d of a ClassMethod).
constexpr uint32_t FN_ARROW = 0x1;
constexpr uint32_t FN_DECLARATION = 0x4;
constexpr uint32_t FN_METHOD = 0x8;
constexpr uint32_t FN_GETTER = 0x10;
constexpr uint32_t FN_SETTER = 0x20;
constexpr uint32_t FN_STRICT = 0x40;
constexpr uint32_t FN_GENERATOR = 0x80;
constexpr uint32_t FN_ASYNC = 0x100;
constexpr uint32_t FN_CONSTRUCTOR = 0x200;
constexpr uint32_t FN_NOT_SIMPLE = 0x400;
constexpr uint32_t FN_CLASS_CONSTRUCTOR = 0x2000;
constexpr uint32_t FN_DERIVED = 0x4000;

// Member flags (field c of Property, ClassMethod and ClassField).
constexpr uint32_t MF_COMPUTED = 0x1;
constexpr uint32_t MF_SHORTHAND = 0x2;
constexpr uint32_t MF_METHOD = 0x4;
constexpr uint32_t MF_GETTER = 0x8;
constexpr uint32_t MF_SETTER = 0x10;
constexpr uint32_t MF_STATIC = 0x20;
constexpr uint32_t MF_PROTO = 0x40;

// Member-access flags (field c of Member); field d of an optional Call.
constexpr uint32_t ACCESS_COMPUTED = 0x1;
constexpr uint32_t ACCESS_OPTIONAL = 0x2;
constexpr uint32_t CALL_OPTIONAL = 2;

// Operator codes beyond the punctuator codes, and the unary codes.
constexpr uint32_t OP_IN = 200;
constexpr uint32_t OP_INSTANCEOF = 201;
constexpr uint32_t UNARY_MINUS = 1;
constexpr uint32_t UNARY_PLUS = 2;
constexpr uint32_t UNARY_NOT = 3;
constexpr uint32_t UNARY_BITNOT = 4;
constexpr uint32_t UNARY_TYPEOF = 5;
constexpr uint32_t UNARY_VOID = 6;
constexpr uint32_t UNARY_DELETE = 7;

// Field e of a TemplateElement without a valid cooked text; "no name" in specifiers.
constexpr uint32_t NO_NAME = 0xFFFFFFFFu;

AstStore ast_new(AstStore& s);
void ast_init(AstStore& s);
void ast_free(AstStore& s);

// The words of a node's row.
constexpr uint32_t AST_KIND = 0;
constexpr uint32_t AST_A = 1;
constexpr uint32_t AST_B = 2;
constexpr uint32_t AST_C = 3;
constexpr uint32_t AST_D = 4;
constexpr uint32_t AST_E = 5;
constexpr uint32_t AST_F = 6;
constexpr uint32_t AST_G = 7;
constexpr uint32_t AST_H = 8;
constexpr uint32_t AST_LINE = 9;
constexpr uint32_t AST_ROW = 10;

uint32_t ast_node_slow(AstStore& s, uint32_t kind, uint32_t line);
// Appends a node with all operand fields 0 and answers its index.
inline uint32_t ast_node(AstStore& s, uint32_t kind, uint32_t line) {
    const uint64_t at = s.nodes.len;
    if (at + AST_ROW <= s.nodes.cap && at / AST_ROW < 0xFFFFFFFFu) {
        uint32_t* r = s.nodes.ptr + at;
        r[AST_KIND] = kind;
        for (uint32_t i = AST_A; i <= AST_H; i++) r[i] = 0;
        r[AST_LINE] = line;
        s.nodes.len = at + AST_ROW;
        return uint32_t(at / AST_ROW);
    }
    return ast_node_slow(s, kind, line);
}
inline uint32_t ast_count(const AstStore& s) { return uint32_t(s.nodes.len / AST_ROW); }

// A node's row; for an index that is no node of the store, a row of zeros. The rows always fill
// nodes.len exactly, so one comparison bounds the node; a caller that reads several fields of a
// node takes its row once. The pointer holds until the store next grows (any parse: eval and the
// Function constructor parse while a script runs), so read the fields before evaluating anything.
extern const uint32_t AST_NO_ROW[AST_ROW];
inline const uint32_t* ast_row(const AstStore& s, uint32_t n) {
    const uint64_t i = uint64_t(n) * AST_ROW;
    return i < s.nodes.len ? s.nodes.ptr + i : AST_NO_ROW;
}
inline uint32_t ast_field(const AstStore& s, uint32_t n, uint32_t f) { return ast_row(s, n)[f]; }
inline void ast_set_field(AstStore& s, uint32_t n, uint32_t f, uint64_t v) {
    const uint64_t i = uint64_t(n) * AST_ROW;
    if (i < s.nodes.len) s.nodes.ptr[i + f] = uint32_t(v);
}

inline uint32_t ast_kind(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_KIND); }
inline uint32_t ast_a(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_A); }
inline uint32_t ast_b(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_B); }
inline uint32_t ast_c(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_C); }
inline uint32_t ast_d(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_D); }
inline uint32_t ast_e(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_E); }
inline uint32_t ast_f(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_F); }
inline uint32_t ast_g(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_G); }
inline uint32_t ast_h(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_H); }
inline uint32_t ast_line(const AstStore& s, uint32_t n) { return ast_field(s, n, AST_LINE); }

inline void ast_set_kind(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_KIND, v); }
inline void ast_set_a(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_A, v); }
inline void ast_set_b(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_B, v); }
inline void ast_set_c(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_C, v); }
inline void ast_set_d(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_D, v); }
inline void ast_set_e(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_E, v); }
inline void ast_set_f(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_F, v); }
inline void ast_set_g(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_G, v); }
inline void ast_set_h(AstStore& s, uint32_t n, uint64_t v) { ast_set_field(s, n, AST_H, v); }

// Lists: take a mark, push the items, close at the mark.
inline uint64_t ast_mark(const AstStore& s) { return s.pending.len; }
inline void ast_push(AstStore& s, uint32_t node) { mem::cp_push(s.pending, node); }
inline uint64_t ast_pending_count(const AstStore& s, uint64_t mark) {
    return s.pending.len > mark ? s.pending.len - mark : 0;
}
inline uint32_t ast_pending_at(const AstStore& s, uint64_t i) { return mem::cp_at(s.pending, i); }
uint32_t ast_close(AstStore& s, uint64_t mark);
inline uint32_t ast_list_at(const AstStore& s, uint64_t start, uint64_t i) {
    return mem::cp_at(s.list_pool, uint64_t(uint32_t(start)) + i);
}
inline void ast_list_set(AstStore& s, uint64_t start, uint64_t i, uint32_t node) {
    mem::cp_set(s.list_pool, uint64_t(uint32_t(start)) + i, node);
}
inline uint64_t ast_list_len(const AstStore& s) { return s.list_pool.len; }

// Number and string pools.
uint32_t ast_num_add(AstStore& s, uint64_t bits);
uint64_t ast_num_at(const AstStore& s, uint64_t slot);
uint32_t ast_str_add_from(AstStore& s, const CpBuf& src, uint64_t start, uint64_t length);
inline uint32_t ast_str_at(const AstStore& s, uint64_t offset, uint64_t i) {
    return mem::cp_at(s.str_pool, uint64_t(uint32_t(offset)) + i);
}
inline uint64_t ast_str_len(const AstStore& s) { return s.str_pool.len; }
inline const CpBuf& ast_str_pool(const AstStore& s) { return s.str_pool; }
bool ast_str_equal_ascii(const AstStore& s, uint64_t offset, uint64_t length, const uint8_t* bytes, uint64_t n);

}  // namespace ast
