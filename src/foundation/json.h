// Reading and writing JSON text (RFC 8259).
//
// The reader parses a whole text in one pass into a JsonDoc: a flat array of fixed-size nodes
// linked by 32-bit indices, with every decoded string and key in one byte store beside it.
// The writers append JSON text to a caller's Buf, either from a document node or value by
// value through a JsonWriter.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/result.h"

namespace json {

constexpr uint32_t JSON_NONE = 0xFFFFFFFFu;  // "no node"

// Node kinds.
constexpr uint8_t JSON_NULL = 0;
constexpr uint8_t JSON_FALSE = 1;
constexpr uint8_t JSON_TRUE = 2;
constexpr uint8_t JSON_NUMBER = 3;
constexpr uint8_t JSON_STRING = 4;
constexpr uint8_t JSON_ARRAY = 5;
constexpr uint8_t JSON_OBJECT = 6;

// Error codes of the reader; each has a fixed text (json_err_text).
constexpr uint64_t JSON_OK = 0;
constexpr uint64_t JSON_ERR_VALUE = 1;          // "a value was expected"
constexpr uint64_t JSON_ERR_TRAILING = 2;       // "something follows the value"
constexpr uint64_t JSON_ERR_STRING_END = 3;     // "the string does not end"
constexpr uint64_t JSON_ERR_ESCAPE = 4;         // "a bad escape"
constexpr uint64_t JSON_ERR_NUMBER = 5;         // "a bad number"
constexpr uint64_t JSON_ERR_DEPTH = 6;          // "nested too deeply"
constexpr uint64_t JSON_ERR_MEMORY = 7;         // "out of memory"
constexpr uint64_t JSON_ERR_EOF = 8;            // "the input ends too early"
constexpr uint64_t JSON_ERR_COMMA = 9;          // "a comma or a bracket"
constexpr uint64_t JSON_ERR_COLON = 10;         // "a colon"
constexpr uint64_t JSON_ERR_KEY = 11;           // "a key in double quotes"
constexpr uint64_t JSON_ERR_CONTROL = 12;       // "a control character in a string"
constexpr uint64_t JSON_ERR_LITERAL = 13;       // "true, false or null expected"

// Statuses answered by json_parse.
constexpr uint32_t JSON_STATUS_OK = 0;
constexpr uint32_t JSON_STATUS_SYNTAX = 1;
constexpr uint32_t JSON_STATUS_DEPTH = 2;
constexpr uint32_t JSON_STATUS_MEMORY = 3;

constexpr uint64_t JSON_MAX_DEPTH = 200;        // values open one inside another
constexpr uint64_t JSON_NODES_FIRST_CAP = 64;
constexpr uint64_t JSON_BLOB_FIRST_CAP = 256;
constexpr uint64_t JW_MAX_DEPTH = 64;            // levels a JsonWriter can hold open

struct JsonNode {
    uint8_t kind;
    uint8_t is_int;     // 1 for a number without fraction and exponent that fits an i64
    uint32_t key_len;   // 0 for a value that is not an object member
    uint32_t text_len;
    uint32_t count;     // children
    uint32_t first;     // JSON_NONE when there is none
    uint32_t last;
    uint32_t next;      // next sibling in the parent
    uint64_t key_off;   // into the blob
    uint64_t text_off;  // into the blob
    double num;
    int64_t ival;       // 0 unless is_int
};

struct JsonDoc {
    JsonNode* nodes;  // null before the first node
    uint64_t node_size;
    uint64_t node_count;
    uint64_t node_cap;
    Buf blob;         // decoded string and key bytes; never terminated
    uint32_t root;    // JSON_NONE for none
    const uint8_t* src;  // not owned; only read during json_parse
    uint64_t src_len;
    uint64_t pos;
    uint64_t line;  // from 1
    uint64_t col;   // from 1, counting bytes
    uint64_t err;
    uint64_t err_line;
    uint64_t err_col;
    uint64_t depth;
};

// A borrowed run of bytes.
struct JsonSpan {
    const uint8_t* ptr;
    uint64_t len;
};

struct JsonWriter {
    Buf* out;  // owned by the caller
    uint64_t depth;
    uint8_t has_elem[JW_MAX_DEPTH];
    uint8_t is_obj[JW_MAX_DEPTH];
    uint8_t esc;  // escape non-ASCII text as \u sequences
    uint8_t err;  // a level could not be opened or closed
    Buf scratch;
};

// Life cycle and parsing.
JsonDoc& json_new(JsonDoc& d);
// Status 0 with flag 1 on success; else flag 0 and status 1 (syntax), 2 (depth) or 3 (memory).
[[nodiscard]] Result<uint8_t> json_parse(JsonDoc& d, const uint8_t* text, uint64_t len);
[[nodiscard]] Result<uint8_t> json_parse_span(JsonDoc& d, JsonSpan text);
int json_valid(const JsonDoc& d);
void json_free(JsonDoc& d);
// Makes room for that many nodes and string bytes before a parse, so that a large text is parsed
// without growing (and copying) the arrays on the way; 0 when the room cannot be had.
[[nodiscard]] int json_reserve(JsonDoc& d, uint64_t nodes, uint64_t blob_bytes);
uint32_t json_root(const JsonDoc& d);
uint64_t json_err_code(const JsonDoc& d);
uint64_t json_err_line(const JsonDoc& d);
uint64_t json_err_col(const JsonDoc& d);
void json_err_text(const JsonDoc& d, Buf& out);

// Queries; an index at or beyond node_count answers a neutral value.
uint8_t json_kind(const JsonDoc& d, uint32_t i);
uint32_t json_count(const JsonDoc& d, uint32_t i);
uint32_t json_child(const JsonDoc& d, uint32_t i);
uint32_t json_next(const JsonDoc& d, uint32_t i);
uint32_t json_child_at(const JsonDoc& d, uint32_t i, uint64_t k);
uint32_t json_get(const JsonDoc& d, uint32_t i, const uint8_t* key, uint64_t key_len);
uint32_t json_get_c(const JsonDoc& d, uint32_t i, const char* key);
JsonSpan json_key(const JsonDoc& d, uint32_t i);
JsonSpan json_string(const JsonDoc& d, uint32_t i);
double json_number(const JsonDoc& d, uint32_t i);
int64_t json_int(const JsonDoc& d, uint32_t i);
uint8_t json_is_int(const JsonDoc& d, uint32_t i);
int json_bool(const JsonDoc& d, uint32_t i);
int json_is_null(const JsonDoc& d, uint32_t i);

// The reader's steps.
void empty_node(JsonNode& n);
uint64_t node_size();
JsonNode* node_at(const JsonDoc& d, uint32_t i);
[[nodiscard]] int nodes_reserve(JsonDoc& d);
[[nodiscard]] int nodes_move(JsonDoc& d, uint64_t cap);
uint32_t node_new(JsonDoc& d, uint8_t kind);
[[nodiscard]] int blob_reserve(JsonDoc& d, uint64_t n);
[[nodiscard]] int blob_push(JsonDoc& d, uint8_t byte);
[[nodiscard]] int blob_push_cp(JsonDoc& d, uint32_t cp);
int peek(const JsonDoc& d);
int advance(JsonDoc& d);
void fail(JsonDoc& d, uint64_t code);
void skip_ws(JsonDoc& d);
[[nodiscard]] int hex4(JsonDoc& d, uint32_t& out);
[[nodiscard]] int literal_is(JsonDoc& d, const uint8_t* lit, uint64_t len);
void append_child(JsonDoc& d, uint32_t parent, uint32_t child);
uint32_t parse_value(JsonDoc& d);
[[nodiscard]] int parse_string_raw(JsonDoc& d, uint64_t& off, uint32_t& len);
[[nodiscard]] int parse_number(JsonDoc& d, uint32_t node);

// Writing. A byte that finds no room in the Buf is dropped (the Buf's append rule).
void write_escaped(Buf& b, const uint8_t* s, uint64_t n, uint8_t esc);
void write_u_escape(Buf& b, uint16_t unit);
void json_write(const JsonDoc& d, uint32_t i, Buf& out, uint8_t esc);
void json_write_pretty(const JsonDoc& d, uint32_t i, Buf& out, uint64_t width, uint8_t esc);
void write_node(const JsonDoc& d, uint32_t i, Buf& out, uint64_t width, uint64_t depth, uint8_t esc,
                Buf& scratch);
void write_number(Buf& out, const JsonDoc& d, uint32_t i, Buf& scratch);
void write_indent(Buf& b, uint64_t n);

JsonWriter& jw_new(JsonWriter& w, Buf* out, uint8_t esc);
int jw_ok(const JsonWriter& w);
Buf* jw_buf(const JsonWriter& w);
void jw_sep(JsonWriter& w);
void jw_push_level(JsonWriter& w, uint8_t is_obj);
void jw_begin_object(JsonWriter& w);
void jw_begin_array(JsonWriter& w);
void jw_end(JsonWriter& w);
void jw_key(JsonWriter& w, const uint8_t* s, uint64_t n);
void jw_key_c(JsonWriter& w, const char* s);
void jw_string(JsonWriter& w, const uint8_t* s, uint64_t n);
void jw_string_c(JsonWriter& w, const char* s);
void jw_int(JsonWriter& w, int64_t v);
void jw_number(JsonWriter& w, double v);
void jw_bool(JsonWriter& w, uint8_t v);
void jw_null(JsonWriter& w);
void jw_free(JsonWriter& w);

}  // namespace json
