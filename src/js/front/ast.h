// The syntax-tree store: every node of everything a script machine parses, as flat columns of
// 32-bit words. A node is an index into the columns; node 0 stands for "no node". Lists of nodes
// live contiguously in one list pool as (start, count) pairs; literal numbers and texts live in
// a number pool and a string pool. The store grows between two ast_init calls, so function
// objects may keep node indices for as long as they live; only the tail one source appended may be
// given back (ast_cut), once its caller has made sure that nothing refers into it any more.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct AstStore {
    CpBuf kind;
    CpBuf a;
    CpBuf b;
    CpBuf c;
    // Operands d, e, f and h are 0 for all but a few nodes in a hundred: they lie in records of
    // their own (ext), and x holds by node 1 + the number of its record, 0 while it has none.
    CpBuf x;
    CpBuf g;
    CpBuf line;
    CpBuf ext;  // EXT_WORDS words per record: the node it was made for, then d, e, f, h
    CpBuf list_pool;  // node indices of every list, each list contiguous
    CpBuf pending;    // scratch stack on which list items gather before their list closes
    Buf num_pool;     // 8 bytes per numeric literal, the double's bits least significant first
    CpBuf str_pool;   // literal texts: UTF-16 units, or one element per directly written astral character
    CpBuf plans;      // the tree evaluator's arithmetic plans of Binary nodes (their g operand points here)
    // Set once a column could not grow or the store reached its limits; stays set until
    // ast_init. The parser then reports out of memory instead of a tree with missing parts.
    uint8_t full;
    // The node count is kind.len: the fast path of ast_node moves it alone, and the other
    // columns' own lengths are brought up to it only by the slow path, which grows them. The
    // accessors bound every column by kind.len. Every x entry of a node below kind.len names a
    // record within ext.
    // Nodes below this index can be added by the fast path of ast_node: every column holds
    // kind.len entries and has room up to here (and it stays within NODES_MAX), and the columns
    // a, b, c, x and g are zero from kind.len up to here. 0 until the slow path, which alone grows
    // the columns, has measured and cleared them.
    uint64_t room;
    // The columns were never written from this index on (the highest room handed out): there
    // they still read as the zero of fresh memory and need no clearing.
    uint64_t written;
};

namespace ast {

// Whatever scripts a page parses stays in one store, so its size is bounded: nodes, list entries
// and literal units each stay far below the 2^32 their 32-bit offsets reach.
// An eval-heavy page adds a whole library's tree with every eval of it: Octane's code-load makes
// 30 M nodes in its two seconds on a fast machine.
constexpr uint64_t NODES_MAX = uint64_t(1) << 26;  // 1.8 GiB of columns; a 10 MB script has ~1.5 M
constexpr uint64_t POOL_MAX = uint64_t(1) << 27;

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
// Field d of a Call or New whose argument list holds a spread element.
constexpr uint32_t CALL_SPREAD = 4;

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

// The lengths of the store at one moment: what a source parsed later appends lies above them.
struct AstMark {
    uint64_t nodes;
    uint64_t lists;
    uint64_t pending;
    uint64_t num_bytes;
    uint64_t strs;
    uint64_t exts;
};
AstMark ast_tail_mark(const AstStore& s);
// Takes the store back to the mark: the nodes, list entries and literals appended since are gone
// and their indices are handed out again; lists a failed parse left open are dropped. The
// evaluator's plans stay (each names its root node, which its reader checks, and their column
// has a limit of its own). 0 when the store is below the mark in some part, else 1.
uint32_t ast_cut(AstStore& s, const AstMark& m);

constexpr uint64_t EXT_WORDS = 5;
constexpr uint32_t EXT_D = 1;
constexpr uint32_t EXT_E = 2;
constexpr uint32_t EXT_F = 3;
constexpr uint32_t EXT_H = 4;

uint32_t ast_node_slow(AstStore& s, uint32_t kind, uint32_t line);
// Gives node n (below the node count, without a record) a record of zeros: 1 + its number, or
// 0 when it cannot be made (the store is then marked full).
uint32_t ast_ext_new(AstStore& s, uint32_t n);
// Appends a node with all operand fields 0 and answers its index.
inline uint32_t ast_node(AstStore& s, uint32_t kind, uint32_t line) {
    uint64_t n = s.kind.len;
    if (n < s.room) {
        // The operand columns read as zero up to room already (see ast_node_slow).
        s.kind.ptr[n] = kind;
        s.line.ptr[n] = line;
        n++;
        s.kind.len = n;
        return uint32_t(n - 1);
    }
    return ast_node_slow(s, kind, line);
}
// ast_node with operands a, b and c given (the others 0); a node that cannot be added is 0, as
// there, and gets no operands.
inline uint32_t ast_node_abc(AstStore& s, uint32_t kind, uint32_t line, uint32_t a, uint32_t b, uint32_t c) {
    uint64_t n = s.kind.len;
    if (n < s.room) {
        s.kind.ptr[n] = kind;
        s.a.ptr[n] = a;
        s.b.ptr[n] = b;
        s.c.ptr[n] = c;
        s.line.ptr[n] = line;
        n++;
        s.kind.len = n;
        return uint32_t(n - 1);
    }
    const uint32_t m = ast_node_slow(s, kind, line);
    if (m != 0) {
        s.a.ptr[m] = a;
        s.b.ptr[m] = b;
        s.c.ptr[m] = c;
    }
    return m;
}
inline uint32_t ast_count(const AstStore& s) { return uint32_t(s.kind.len); }

inline uint32_t ast_kind(const AstStore& s, uint32_t n) { return mem::cp_at(s.kind, n); }
// The operand and line columns are bounded by the node count (kind.len), not by their own lengths.
inline uint32_t ast_col(const AstStore& s, const CpBuf& col, uint32_t n) {
    return n < s.kind.len ? col.ptr[n] : 0;
}
inline void ast_col_set(AstStore& s, CpBuf& col, uint32_t n, uint64_t v) {
    if (n < s.kind.len) col.ptr[n] = uint32_t(v);
}
inline uint32_t ast_a(const AstStore& s, uint32_t n) { return ast_col(s, s.a, n); }
inline uint32_t ast_b(const AstStore& s, uint32_t n) { return ast_col(s, s.b, n); }
inline uint32_t ast_c(const AstStore& s, uint32_t n) { return ast_col(s, s.c, n); }
// Word w of node n's record, 0 when it has none; n below the node count.
inline uint32_t ast_ext_at(const AstStore& s, uint32_t n, uint32_t w) {
    const uint32_t r = s.x.ptr[n];
    return r != 0 ? s.ext.ptr[uint64_t(r - 1) * EXT_WORDS + w] : 0;
}
inline uint32_t ast_ext(const AstStore& s, uint32_t n, uint32_t w) {
    return n < s.kind.len ? ast_ext_at(s, n, w) : 0;
}
inline void ast_ext_set(AstStore& s, uint32_t n, uint32_t w, uint64_t v) {
    if (n >= s.kind.len) return;
    uint32_t r = s.x.ptr[n];
    if (r == 0) {
        if (uint32_t(v) == 0) return;
        r = ast_ext_new(s, n);
        if (r == 0) return;
    }
    s.ext.ptr[uint64_t(r - 1) * EXT_WORDS + w] = uint32_t(v);
}
inline uint32_t ast_d(const AstStore& s, uint32_t n) { return ast_ext(s, n, EXT_D); }
inline uint32_t ast_e(const AstStore& s, uint32_t n) { return ast_ext(s, n, EXT_E); }
inline uint32_t ast_f(const AstStore& s, uint32_t n) { return ast_ext(s, n, EXT_F); }
inline uint32_t ast_g(const AstStore& s, uint32_t n) { return ast_col(s, s.g, n); }
inline uint32_t ast_h(const AstStore& s, uint32_t n) { return ast_ext(s, n, EXT_H); }
inline uint32_t ast_line(const AstStore& s, uint32_t n) { return ast_col(s, s.line, n); }

inline void ast_set_kind(AstStore& s, uint32_t n, uint64_t v) { mem::cp_set(s.kind, n, uint32_t(v)); }
inline void ast_set_a(AstStore& s, uint32_t n, uint64_t v) { ast_col_set(s, s.a, n, v); }
inline void ast_set_b(AstStore& s, uint32_t n, uint64_t v) { ast_col_set(s, s.b, n, v); }
inline void ast_set_c(AstStore& s, uint32_t n, uint64_t v) { ast_col_set(s, s.c, n, v); }
inline void ast_set_d(AstStore& s, uint32_t n, uint64_t v) { ast_ext_set(s, n, EXT_D, v); }
inline void ast_set_e(AstStore& s, uint32_t n, uint64_t v) { ast_ext_set(s, n, EXT_E, v); }
inline void ast_set_f(AstStore& s, uint32_t n, uint64_t v) { ast_ext_set(s, n, EXT_F, v); }
inline void ast_set_g(AstStore& s, uint32_t n, uint64_t v) { ast_col_set(s, s.g, n, v); }
inline void ast_set_h(AstStore& s, uint32_t n, uint64_t v) { ast_ext_set(s, n, EXT_H, v); }

// A node's fields by number (kind, operands a-h, line), read from their columns when asked: the
// evaluator's fast paths name a node once and read what they need of it. The index is checked
// once, when the row is made: every column has an entry for each node the kind column counts
// (ast_node grows them together and undoes a growth that fails halfway), so a node within the store reads
// each column without a further check. An index past the end reads node 0, whose fields are all 0
// (every store the evaluator reads holds node 0: ast_init makes it first, and run_program refuses
// a store without it).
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
struct AstRow {
    const AstStore* s;
    uint32_t n;  // below the store's node count
    uint32_t operator[](uint32_t f) const {
        switch (f) {
            case AST_KIND: return s->kind.ptr[n];
            case AST_A: return s->a.ptr[n];
            case AST_B: return s->b.ptr[n];
            case AST_C: return s->c.ptr[n];
            case AST_D: return ast_ext_at(*s, n, EXT_D);
            case AST_E: return ast_ext_at(*s, n, EXT_E);
            case AST_F: return ast_ext_at(*s, n, EXT_F);
            case AST_G: return s->g.ptr[n];
            case AST_H: return ast_ext_at(*s, n, EXT_H);
            default: return s->line.ptr[n];
        }
    }
};
inline AstRow ast_row(const AstStore& s, uint32_t n) { return {&s, n < s.kind.len ? n : 0}; }

// Lists: take a mark, push the items, close at the mark.
inline uint64_t ast_mark(const AstStore& s) { return s.pending.len; }
inline void ast_push(AstStore& s, uint32_t node) {
    const uint64_t n = s.pending.len;
    mem::cp_push(s.pending, node);
    if (s.pending.len == n) s.full = 1;
}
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
uint32_t ast_num_add_slow(AstStore& s, uint64_t bits);
// Appends a literal's bits to the number pool and answers its slot.
inline uint32_t ast_num_add(AstStore& s, uint64_t bits) {
    const uint64_t len = s.num_pool.len;
    if (len + 8 <= s.num_pool.cap && len / 8 < POOL_MAX) {
        mem::st64(s.num_pool.ptr + len, 0, bits);
        s.num_pool.len = len + 8;
        return uint32_t(len / 8);
    }
    return ast_num_add_slow(s, bits);
}
uint64_t ast_num_at(const AstStore& s, uint64_t slot);
uint32_t ast_str_add_from(AstStore& s, const CpBuf& src, uint64_t start, uint64_t length);
inline uint32_t ast_str_at(const AstStore& s, uint64_t offset, uint64_t i) {
    return mem::cp_at(s.str_pool, uint64_t(uint32_t(offset)) + i);
}
inline uint64_t ast_str_len(const AstStore& s) { return s.str_pool.len; }
inline const CpBuf& ast_str_pool(const AstStore& s) { return s.str_pool; }
bool ast_str_equal_ascii(const AstStore& s, uint64_t offset, uint64_t length, const uint8_t* bytes, uint64_t n);

}  // namespace ast
