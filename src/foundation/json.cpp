/*
 * Reads JSON text into a flat array of nodes linked by 32-bit indices, answers queries on that
 * tree, and writes JSON from a tree or from a stream of calls. json_parse drives parse_value,
 * which recurses over containers and appends decoded keys and strings to one byte blob; nodes hold
 * offsets into it. Reader steps share the position, line, column and first error kept in the
 * document, and a set error ends the parse. Call json_new before the first parse and json_free at
 * the end. The streaming writer keeps no tree, just a stack of open levels that decides commas and
 * closing brackets.
 */
#include "foundation/json.h"

#include "foundation/num.h"

namespace json {

namespace {

constexpr uint32_t MAX_U32 = 0xFFFFFFFFu;
// The exponent bits of an IEEE 754 double. When all of them are set the value is an infinity or a
// NaN, which JSON cannot spell, so both writers put null instead.
constexpr uint64_t EXP_FIELD = 0x7FF0000000000000ull;
// U+FFFD, put in place of a lone surrogate when reading and of an undecodable byte when writing
// with escaping on.
constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint8_t HEX_DIGITS[] = "0123456789abcdef";

struct ErrText {
    const char* text;
    uint64_t len;
};

template <uint64_t N>
constexpr ErrText et(const char (&s)[N]) {
    // N counts the terminating zero of the literal, so the length is N - 1.
    return ErrText{s, N - 1};
}

// Indexed directly by the error code in json_err_text, so the order here has to follow the
// numbering of the JSON_ERR_ codes, with 0 for no error.
constexpr ErrText ERR_TEXTS[] = {
    et("no error"),
    et("a value was expected"),
    et("something follows the value"),
    et("the string does not end"),
    et("a bad escape"),
    et("a bad number"),
    et("nested too deeply"),
    et("out of memory"),
    et("the input ends too early"),
    et("a comma or a bracket"),
    et("a colon"),
    et("a key in double quotes"),
    et("a control character in a string"),
    et("true, false or null expected"),
};
constexpr uint64_t ERR_TEXT_COUNT = sizeof(ERR_TEXTS) / sizeof(ERR_TEXTS[0]);

// Spelled as byte arrays rather than strings so that sizeof gives the exact length, with no
// terminating zero to subtract.
constexpr uint8_t LIT_TRUE[] = {'t', 'r', 'u', 'e'};
constexpr uint8_t LIT_FALSE[] = {'f', 'a', 'l', 's', 'e'};
constexpr uint8_t LIT_NULL[] = {'n', 'u', 'l', 'l'};

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

inline uint64_t c_len(const char* s) {
    // A null pointer counts as the empty string, so the _c variants of the calls accept one.
    if (s == nullptr) return 0;
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// The first position from p on that holds a double quote, a backslash or a byte below 0x20,
// or n. Eight bytes are tested at a time: a word without such a byte is skipped whole.
uint64_t string_run_end(const uint8_t* s, uint64_t p, uint64_t n) {
    constexpr uint64_t ONES = 0x0101010101010101ull;
    constexpr uint64_t HIGHS = 0x8080808080808080ull;
    // Needs p <= n, since the difference is unsigned. The last n - p < 8 bytes are left to the
    // byte loop, so nothing is read past n.
    while (n - p >= 8) {
        uint64_t w;
        __builtin_memcpy(&w, s + p, 8);
        // The XOR turns each byte equal to the wanted character into zero, which reduces the
        // search for that character to a search for a zero byte.
        uint64_t q = w ^ (ONES * '"');
        uint64_t b = w ^ (ONES * '\\');
        // Subtracting 1 from a zero byte borrows and sets its high bit: a quote gives 0x22 ^ 0x22
        // = 0x00, then 0xFF. The & ~q drops bytes whose high bit was set beforehand, so UTF-8
        // bytes from 0x80 on do not count. The first term does the same for bytes below 0x20. A
        // borrow can also mark a byte above a real hit, so the mask only says that the word holds
        // one, not where.
        uint64_t hit = ((w - ONES * 0x20) & ~w) | ((q - ONES) & ~q) | ((b - ONES) & ~b);
        if ((hit & HIGHS) != 0) break;
        p += 8;
    }
    // Finds the exact place within the word that stopped the loop above, or walks the short tail.
    while (p < n) {
        uint8_t c = s[p];
        if (c == '"' || c == '\\' || c < 0x20) break;
        p++;
    }
    return p;
}

// Guards the queries. node_new never hands out the index JSON_NONE, so in a tree made by the
// reader this also turns away JSON_NONE, and link results can be passed on without a check of
// their own.
inline bool in_range(const JsonDoc& d, uint32_t i) { return uint64_t(i) < d.node_count; }

// Appends n bytes; when the room cannot be made the bytes go one at a time, so only those
// that find no room are lost, as with single appends.
void put(Buf& b, const void* p, uint64_t n) {
    if (n == 0) return;
    // The comparison is written as a subtraction because b.len + n could wrap; it relies on len <=
    // cap.
    if (b.cap - b.len < n) mem::buf_reserve(b, b.len + n);
    // The room is measured again instead of trusting the reservation, which may have failed.
    if (b.cap - b.len >= n) {
        mem::mem_copy(b.ptr + b.len, p, n);
        b.len += n;
        return;
    }
    auto* s = static_cast<const uint8_t*>(p);
    for (uint64_t i = 0; i < n; i++) mem::buf_push(b, s[i]);
}

template <uint64_t N>
void put_lit(Buf& b, const char (&s)[N]) {
    put(b, s, N - 1);
}

void put_i64(Buf& b, int64_t v) {
    if (v < 0) {
        mem::buf_push(b, '-');
        // Negating the smallest int64_t would overflow. For v = -2^63, v + 1 negates to 2^63 - 1,
        // and the final + 1 is done unsigned, giving 2^63.
        mem::buf_push_dec(b, uint64_t(-(v + 1)) + 1);
    } else {
        mem::buf_push_dec(b, uint64_t(v));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document life cycle

JsonDoc& json_new(JsonDoc& d) {
    // Overwrites the pointers without freeing them, so it is meant for a document that owns no
    // blocks. One that has been parsed into goes through json_free first.
    d.nodes = nullptr;
    // Every byte size for the node block is computed from this field, so it has to be set before
    // anything is allocated.
    d.node_size = node_size();
    d.node_count = 0;
    d.node_cap = 0;
    d.blob = Buf{nullptr, 0, 0};
    d.root = JSON_NONE;
    d.src = nullptr;
    d.src_len = 0;
    d.pos = 0;
    d.line = 1;
    d.col = 1;
    d.err = 0;
    d.err_line = 0;
    d.err_col = 0;
    d.depth = 0;
    return d;
}

Result<uint8_t> json_parse(JsonDoc& d, const uint8_t* text, uint64_t len) {
    d.src = text;
    // A null text is read as empty input, which ends in JSON_ERR_EOF rather than in a read through
    // the pointer.
    d.src_len = text == nullptr ? 0 : len;
    d.pos = 0;
    d.line = 1;
    d.col = 1;
    d.err = 0;
    d.depth = 0;
    d.root = JSON_NONE;
    // Only the counts go back to zero; both blocks keep their capacity, so parsing again into the
    // same document reuses them. Node indices and spans taken from the earlier parse no longer
    // hold.
    d.node_count = 0;
    d.blob.len = 0;
    uint32_t r = parse_value(d);
    if (d.err == 0) {
        // One value has been read; only whitespace may follow. "1 2" stops here with
        // JSON_ERR_TRAILING at the 2.
        skip_ws(d);
        if (d.pos < d.src_len) fail(d, JSON_ERR_TRAILING);
    }
    if (d.err == 0) {
        // The root is set only after the whole text was accepted, so a failed parse leaves
        // JSON_NONE here even though some nodes were already made.
        d.root = r;
        return Result<uint8_t>{JSON_STATUS_OK, 1};
    }
    // Memory and depth get their own status so that callers can tell a limit from malformed text;
    // all other codes count as syntax errors.
    if (d.err == JSON_ERR_MEMORY) return Result<uint8_t>{JSON_STATUS_MEMORY, 0};
    if (d.err == JSON_ERR_DEPTH) return Result<uint8_t>{JSON_STATUS_DEPTH, 0};
    return Result<uint8_t>{JSON_STATUS_SYNTAX, 0};
}

Result<uint8_t> json_parse_span(JsonDoc& d, JsonSpan text) { return json_parse(d, text.ptr, text.len); }

// The error code alone is not enough: a document that was never parsed, or was freed, can have err
// 0 but has no root.
int json_valid(const JsonDoc& d) { return d.err == 0 && d.root != JSON_NONE ? 1 : 0; }

void json_free(JsonDoc& d) {
    // The block size is rebuilt from node_cap and node_size, so these two must still describe the
    // allocation when this runs.
    if (d.node_cap != 0 && d.nodes != nullptr) mem::heap_free(d.nodes, d.node_cap * d.node_size);
    d.nodes = nullptr;
    d.node_count = 0;
    d.node_cap = 0;
    if (d.blob.cap != 0 && d.blob.ptr != nullptr) mem::heap_free(d.blob.ptr, d.blob.cap);
    // With empty fields a second call does nothing, and a later json_parse allocates anew.
    d.blob = Buf{nullptr, 0, 0};
    d.root = JSON_NONE;
}

uint32_t json_root(const JsonDoc& d) { return d.root; }
uint64_t json_err_code(const JsonDoc& d) { return d.err; }
uint64_t json_err_line(const JsonDoc& d) { return d.err_line; }
uint64_t json_err_col(const JsonDoc& d) { return d.err_col; }

void json_err_text(const JsonDoc& d, Buf& out) {
    // A code outside the table falls back to the first entry, so the index stays in bounds.
    const ErrText& t = ERR_TEXTS[d.err < ERR_TEXT_COUNT ? d.err : 0];
    put(out, t.text, t.len);
}

// ---------------------------------------------------------------------------------------------
// Queries

uint8_t json_kind(const JsonDoc& d, uint32_t i) { return in_range(d, i) ? d.nodes[i].kind : JSON_NULL; }
uint32_t json_count(const JsonDoc& d, uint32_t i) { return in_range(d, i) ? d.nodes[i].count : 0; }
uint32_t json_child(const JsonDoc& d, uint32_t i) { return in_range(d, i) ? d.nodes[i].first : JSON_NONE; }
uint32_t json_next(const JsonDoc& d, uint32_t i) { return in_range(d, i) ? d.nodes[i].next : JSON_NONE; }

// Sibling walks stop after node_count steps, so links that loop cannot hold a caller forever.
uint32_t json_child_at(const JsonDoc& d, uint32_t i, uint64_t k) {
    // Counts from k = 0 for the first child and follows the next links, so each call costs k
    // steps; to visit all children, json_child and json_next are cheaper.
    if (!in_range(d, i)) return JSON_NONE;
    uint32_t c = d.nodes[i].first;
    for (uint64_t n = 0; n < k; n++) {
        if (!in_range(d, c) || n >= d.node_count) return JSON_NONE;
        c = d.nodes[c].next;
    }
    return in_range(d, c) ? c : JSON_NONE;
}

uint32_t json_get(const JsonDoc& d, uint32_t i, const uint8_t* key, uint64_t key_len) {
    if (!in_range(d, i)) return JSON_NONE;
    uint32_t c = d.nodes[i].first;
    // Children are searched in document order, so with duplicate keys the first one wins: in
    // {"a":1,"a":2} the key "a" finds the 1.
    for (uint64_t steps = 0; in_range(d, c) && steps < d.node_count; steps++) {
        const JsonNode& n = d.nodes[c];
        // Comparing lengths first keeps the byte loop within the stored key and makes "ab" differ
        // from "abc". The match is on decoded bytes, so a key written with escapes is found by its
        // plain form.
        if (n.key_len == key_len) {
            const uint8_t* k = d.blob.ptr + n.key_off;
            uint64_t j = 0;
            while (j < key_len && k[j] == key[j]) j++;
            if (j == key_len) return c;
        }
        c = n.next;
    }
    return JSON_NONE;
}

uint32_t json_get_c(const JsonDoc& d, uint32_t i, const char* key) {
    return json_get(d, i, reinterpret_cast<const uint8_t*>(key), c_len(key));
}

JsonSpan json_key(const JsonDoc& d, uint32_t i) {
    if (!in_range(d, i)) return JsonSpan{nullptr, 0};
    const JsonNode& n = d.nodes[i];
    // The span points into the blob and is not zero-terminated. It holds until the blob is moved,
    // refilled by another parse or freed.
    return JsonSpan{d.blob.ptr == nullptr ? nullptr : d.blob.ptr + n.key_off, n.key_len};
}

JsonSpan json_string(const JsonDoc& d, uint32_t i) {
    // The kind check separates "not a string" (null pointer) from an empty string, which has
    // length 0 as well.
    if (!in_range(d, i) || d.nodes[i].kind != JSON_STRING) return JsonSpan{nullptr, 0};
    const JsonNode& n = d.nodes[i];
    return JsonSpan{d.blob.ptr == nullptr ? nullptr : d.blob.ptr + n.text_off, n.text_len};
}

double json_number(const JsonDoc& d, uint32_t i) { return in_range(d, i) ? d.nodes[i].num : 0.0; }

int64_t json_int(const JsonDoc& d, uint32_t i) {
    if (!in_range(d, i)) return 0;
    const JsonNode& n = d.nodes[i];
    // The stored integer is exact, while num is a double and rounds beyond 2^53, so it is used
    // whenever there is one.
    if (n.is_int == 1) return n.ival;
    // Outside [-2^63, 2^63) (NaN and the infinities too) there is no integer to give.
    if (n.num >= -9223372036854775808.0 && n.num < 9223372036854775808.0) return int64_t(n.num);
    return num::i64_min;
}

uint8_t json_is_int(const JsonDoc& d, uint32_t i) { return in_range(d, i) ? d.nodes[i].is_int : 0; }
int json_bool(const JsonDoc& d, uint32_t i) { return in_range(d, i) && d.nodes[i].kind == JSON_TRUE ? 1 : 0; }
// An index outside the document counts as null too, in line with json_kind. A caller that has to
// tell a missing key from a null value compares the index with JSON_NONE.
int json_is_null(const JsonDoc& d, uint32_t i) { return !in_range(d, i) || d.nodes[i].kind == JSON_NULL ? 1 : 0; }

// ---------------------------------------------------------------------------------------------
// Reader steps

void empty_node(JsonNode& n) {
    // Sets the fields one by one because node slots are reused between parses and fresh blocks are
    // not cleared, so the old contents could be anything.
    n.kind = JSON_NULL;
    n.is_int = 0;
    n.key_len = 0;
    n.text_len = 0;
    n.count = 0;
    n.first = JSON_NONE;
    n.last = JSON_NONE;
    n.next = JSON_NONE;
    n.key_off = 0;
    n.text_off = 0;
    n.num = 0.0;
    n.ival = 0;
}

uint64_t node_size() { return sizeof(JsonNode); }

JsonNode* node_at(const JsonDoc& d, uint32_t i) { return d.nodes + i; }

// Moves the nodes into a new block of cap nodes.
int nodes_move(JsonDoc& d, uint64_t cap) {
    uint64_t bytes = 0;
    // Without this check a huge cap could wrap to a small byte count, and later nodes would be
    // written past the block.
    if (__builtin_mul_overflow(cap, d.node_size, &bytes)) return 0;
    auto* blk = static_cast<JsonNode*>(mem::heap_alloc(bytes));
    // Failure leaves the old block in place, so the document still holds its nodes.
    if (blk == nullptr) return 0;
    // cap has to be at least node_count. After the move every JsonNode pointer or reference taken
    // earlier dangles; indices stay valid, which is why nodes link by index.
    if (d.node_count != 0) mem::mem_copy(blk, d.nodes, d.node_count * d.node_size);
    if (d.nodes != nullptr && d.node_cap != 0) mem::heap_free(d.nodes, d.node_cap * d.node_size);
    d.nodes = blk;
    d.node_cap = cap;
    return 1;
}

int json_reserve(JsonDoc& d, uint64_t nodes, uint64_t blob_bytes) {
    if (nodes > JSON_NONE) return 0;  // more than 32-bit indices can name
    // The two sizes are counted differently: nodes is the total capacity wanted, blob_bytes is the
    // room wanted beyond what the blob already holds.
    if (nodes > d.node_cap && !nodes_move(d, nodes)) return 0;
    return blob_bytes <= d.blob.cap - d.blob.len || blob_reserve(d, blob_bytes);
}

int nodes_reserve(JsonDoc& d) {
    if (d.node_count < d.node_cap) return 1;
    // Indices are 32-bit with the largest value meaning "none".
    if (d.node_count >= JSON_NONE) return 0;
    // Doubling keeps the copying cost per added node constant on average.
    return nodes_move(d, d.node_cap == 0 ? JSON_NODES_FIRST_CAP : d.node_cap * 2);
}

uint32_t node_new(JsonDoc& d, uint8_t kind) {
    if (!nodes_reserve(d)) {
        // An error set earlier is kept, as in fail.
        if (d.err == 0) d.err = JSON_ERR_MEMORY;
        return JSON_NONE;
    }
    // Nodes are numbered in order of creation, and a container is created before its children, so
    // a parent has the smaller index.
    uint32_t i = uint32_t(d.node_count++);
    JsonNode& n = d.nodes[i];
    empty_node(n);
    n.kind = kind;
    return i;
}

int blob_reserve(JsonDoc& d, uint64_t n) {
    Buf& b = d.blob;
    if (n <= b.cap - b.len) return 1;
    uint64_t need = 0;
    // From here on need is exact; the capacity doubles until it covers it. With cap 64, len 60 and
    // n 10, need is 70 and the new capacity 128.
    if (__builtin_add_overflow(b.len, n, &need)) return 0;
    uint64_t cap = b.cap == 0 ? JSON_BLOB_FIRST_CAP : b.cap;
    while (cap < need) {
        // Stops before the doubling could wrap to zero and loop forever.
        if (cap > (uint64_t(1) << 61)) return 0;
        cap *= 2;
    }
    auto* blk = static_cast<uint8_t*>(mem::heap_alloc(cap));
    if (blk == nullptr) return 0;
    if (b.len != 0) mem::mem_copy(blk, b.ptr, b.len);
    if (b.ptr != nullptr && b.cap != 0) mem::heap_free(b.ptr, b.cap);
    // Only ptr and cap change, so offsets kept in nodes stay right, while pointers into the old
    // block do not.
    b.ptr = blk;
    b.cap = cap;
    return 1;
}

int blob_push(JsonDoc& d, uint8_t byte) {
    if (d.blob.len >= d.blob.cap && !blob_reserve(d, 1)) return 0;
    d.blob.ptr[d.blob.len++] = byte;
    return 1;
}

int blob_push_cp(JsonDoc& d, uint32_t cp) {
    // UTF-8 has no form for surrogates. Those left unpaired by parse_string_raw come through here
    // and are stored as U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = REPLACEMENT;
    if (cp < 0x80) return blob_push(d, uint8_t(cp));
    if (cp < 0x800) return blob_push(d, uint8_t(0xC0 | cp >> 6)) && blob_push(d, uint8_t(0x80 | (cp & 0x3F)));
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    if (cp < 0x10000)
        return blob_push(d, uint8_t(0xE0 | cp >> 12)) && blob_push(d, uint8_t(0x80 | ((cp >> 6) & 0x3F))) &&
               blob_push(d, uint8_t(0x80 | (cp & 0x3F)));
    return blob_push(d, uint8_t(0xF0 | cp >> 18)) && blob_push(d, uint8_t(0x80 | ((cp >> 12) & 0x3F))) &&
           blob_push(d, uint8_t(0x80 | ((cp >> 6) & 0x3F))) && blob_push(d, uint8_t(0x80 | (cp & 0x3F)));
}

// Answers -1 at the end, which no byte value equals, so callers can compare with a character
// without testing for the end first.
int peek(const JsonDoc& d) { return d.pos < d.src_len ? d.src[d.pos] : -1; }

int advance(JsonDoc& d) {
    if (d.pos >= d.src_len) return -1;
    uint8_t b = d.src[d.pos++];
    // Only LF starts a new line. Columns count bytes, not characters, so a two-byte UTF-8
    // character moves the column by two.
    if (b == '\n') {
        d.line++;
        d.col = 1;
    } else {
        d.col++;
    }
    return b;
}

void fail(JsonDoc& d, uint64_t code) {
    // The first error wins. Callers further up may report again while the recursion unwinds, and
    // the cause nearest to the problem is the one kept.
    if (d.err != 0) return;
    d.err = code;
    // This is the place the reader has got to, so after an advance it lies just past the byte that
    // was refused.
    d.err_line = d.line;
    d.err_col = d.col;
}

void skip_ws(JsonDoc& d) {
    const uint8_t* s = d.src;
    // Works on local copies and stores them back once at the end, instead of going through the
    // document for each byte.
    uint64_t p = d.pos, n = d.src_len, line = d.line, col = d.col;
    while (p < n) {
        uint8_t b = s[p];
        if (b == ' ' || b == '\t' || b == '\r') {
            col++;
        } else if (b == '\n') {
            line++;
            col = 1;
        } else {
            break;
        }
        p++;
    }
    d.pos = p;
    d.line = line;
    d.col = col;
}

int hex4(JsonDoc& d, uint32_t& out) {
    uint32_t v = 0;
    out = 0;
    for (int i = 0; i < 4; i++) {
        // At the end of the input c is -1, fits none of the ranges and ends in failure, so a
        // cut-off escape needs no check of its own.
        int c = advance(d);
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = uint32_t(c - 'A' + 10);
        } else {
            return 0;
        }
        // The first digit ends up highest: "20AC" runs through 0x2, 0x20, 0x20A to 0x20AC.
        v = v << 4 | digit;
    }
    out = v;
    return 1;
}

int literal_is(JsonDoc& d, const uint8_t* lit, uint64_t len) {
    // Nothing is consumed until the whole word has matched, so an error points at its first
    // letter. What follows the word is not looked at; for "truex" the x is refused by whoever
    // reads next.
    if (d.src_len - d.pos < len) return 0;
    for (uint64_t i = 0; i < len; i++)
        if (d.src[d.pos + i] != lit[i]) return 0;
    for (uint64_t i = 0; i < len; i++) (void)advance(d);  // the literals hold no LF
    return 1;
}

void append_child(JsonDoc& d, uint32_t parent, uint32_t child) {
    JsonNode& p = d.nodes[parent];
    // The last link makes appending cost the same however many children there are. The child must
    // be fresh from node_new, with next still JSON_NONE, or the list would not end there.
    if (p.first == JSON_NONE) {
        p.first = child;
    } else {
        d.nodes[p.last].next = child;
    }
    p.last = child;
    p.count++;
}

// Nesting is bounded by JSON_MAX_DEPTH, so the recursion is too: no input can run the stack out.
uint32_t parse_value(JsonDoc& d) {
    if (d.err != 0) return JSON_NONE;
    // Every value counts as a level, scalars too: in [[1]] the number is at depth 3. Each way out
    // below has to take this back, or later siblings would appear deeper than they are.
    d.depth++;
    if (d.depth > JSON_MAX_DEPTH) {
        fail(d, JSON_ERR_DEPTH);
        d.depth--;
        return JSON_NONE;
    }
    skip_ws(d);
    int c = peek(d);
    uint32_t r = JSON_NONE;
    if (c < 0) {
        fail(d, JSON_ERR_EOF);
    } else if (c == '{') {
        (void)advance(d);
        // Held as an index, not a reference, because the children parsed below may move the node
        // block.
        uint32_t obj = node_new(d, JSON_OBJECT);
        if (obj == JSON_NONE) {
            d.depth--;
            return JSON_NONE;
        }
        skip_ws(d);
        if (peek(d) == '}') {
            (void)advance(d);
            r = obj;
        } else {
            // Every round consumes at least the key's quote, so the input bounds the loop.
            for (;;) {
                skip_ws(d);
                // After a comma the loop comes back here, so {"a":1,} is refused with JSON_ERR_KEY
                // at the closing brace.
                if (peek(d) != '"') {
                    fail(d, JSON_ERR_KEY);
                    break;
                }
                (void)advance(d);
                // The key waits in locals because its place is in the value's node, which exists
                // only after the value has been parsed.
                uint64_t key_off = 0;
                uint32_t key_len = 0;
                if (!parse_string_raw(d, key_off, key_len)) break;
                skip_ws(d);
                if (peek(d) != ':') {
                    fail(d, JSON_ERR_COLON);
                    break;
                }
                (void)advance(d);
                uint32_t v = parse_value(d);
                // JSON_NONE means that the error is already set by the inner call, so nothing is
                // reported here.
                if (v == JSON_NONE) break;
                d.nodes[v].key_off = key_off;
                d.nodes[v].key_len = key_len;
                append_child(d, obj, v);
                skip_ws(d);
                int t = peek(d);
                if (t == ',') {
                    (void)advance(d);
                } else if (t == '}') {
                    (void)advance(d);
                    r = obj;
                    break;
                } else {
                    fail(d, JSON_ERR_COMMA);
                    break;
                }
            }
        }
    } else if (c == '[') {
        (void)advance(d);
        uint32_t arr = node_new(d, JSON_ARRAY);
        if (arr == JSON_NONE) {
            d.depth--;
            return JSON_NONE;
        }
        skip_ws(d);
        if (peek(d) == ']') {
            (void)advance(d);
            r = arr;
        } else {
            for (;;) {
                // An empty array was dealt with above, so a value is required on each round. In
                // [1,] the bracket reaches parse_value and gives JSON_ERR_VALUE.
                uint32_t v = parse_value(d);
                if (v == JSON_NONE) break;
                append_child(d, arr, v);
                skip_ws(d);
                int t = peek(d);
                if (t == ',') {
                    (void)advance(d);
                } else if (t == ']') {
                    (void)advance(d);
                    r = arr;
                    break;
                } else {
                    fail(d, JSON_ERR_COMMA);
                    break;
                }
            }
        }
    } else if (c == '"') {
        (void)advance(d);
        uint32_t s = node_new(d, JSON_STRING);
        uint64_t off = 0;
        uint32_t len = 0;
        // If the node could not be made, the string is not read at all; node_new has already set
        // the error.
        if (s != JSON_NONE && parse_string_raw(d, off, len)) {
            d.nodes[s].text_off = off;
            d.nodes[s].text_len = len;
            r = s;
        }
    } else if (c == 't' || c == 'f' || c == 'n') {
        uint8_t kind = JSON_NULL;
        bool ok = false;
        if (c == 't') {
            ok = literal_is(d, LIT_TRUE, sizeof(LIT_TRUE));
            kind = JSON_TRUE;
        } else if (c == 'f') {
            ok = literal_is(d, LIT_FALSE, sizeof(LIT_FALSE));
            kind = JSON_FALSE;
        } else {
            ok = literal_is(d, LIT_NULL, sizeof(LIT_NULL));
        }
        if (ok) {
            // The node is made only once the word has matched. A failed node_new gives JSON_NONE
            // and sets the error, so r needs no further test.
            r = node_new(d, kind);
        } else {
            fail(d, JSON_ERR_LITERAL);
        }
    } else if (c == '-' || is_digit(c)) {
        uint32_t n = node_new(d, JSON_NUMBER);
        if (n != JSON_NONE && parse_number(d, n)) r = n;
    } else {
        fail(d, JSON_ERR_VALUE);
    }
    d.depth--;
    // Containers broken off in the middle leave r at JSON_NONE; the test on err makes sure that no
    // index gets out after any failure.
    return d.err != 0 ? JSON_NONE : r;
}

int parse_string_raw(JsonDoc& d, uint64_t& off, uint32_t& len) {
    // The caller has consumed the opening quote. Decoded bytes go to the end of the blob, and the
    // result is an offset because the blob may move while it grows. Nothing is rolled back on
    // failure, since an error ends the parse.
    uint64_t start = d.blob.len;
    off = start;
    len = 0;
    const uint8_t* s = d.src;
    for (;;) {
        // A run of plain bytes is copied at once; it holds no LF, so only the column moves.
        uint64_t p = d.pos;
        uint64_t q = string_run_end(s, p, d.src_len);
        if (q > p) {
            if (blob_reserve(d, q - p)) {
                mem::mem_copy(d.blob.ptr + d.blob.len, s + p, q - p);
                d.blob.len += q - p;
                d.col += q - p;
                d.pos = q;
            } else {
                // Short of memory: byte by byte, so the error names the byte that found no room.
                while (d.pos < q) {
                    if (!blob_push(d, s[d.pos])) {
                        fail(d, JSON_ERR_MEMORY);
                        return 0;
                    }
                    (void)advance(d);
                }
            }
        }
        // The run has ended, so this is a quote, a backslash, a control byte or the end of the
        // input.
        int c = advance(d);
        if (c < 0) {
            fail(d, JSON_ERR_STRING_END);
            return 0;
        }
        if (c == '"') break;
        if (c < 0x20) {
            fail(d, JSON_ERR_CONTROL);
            return 0;
        }
        // c is a backslash.
        int e = advance(d);
        uint8_t byte = 0;
        switch (e) {
            case '"': byte = 0x22; break;
            case '\\': byte = 0x5C; break;
            case '/': byte = 0x2F; break;
            case 'b': byte = 0x08; break;
            case 'f': byte = 0x0C; break;
            case 'n': byte = 0x0A; break;
            case 'r': byte = 0x0D; break;
            case 't': byte = 0x09; break;
            case 'u': {
                uint32_t v = 0;
                if (!hex4(d, v)) {
                    fail(d, JSON_ERR_ESCAPE);
                    return 0;
                }
                uint32_t cp = v;
                // A high surrogate may be half of a pair. Two bytes are tested for before looking
                // at them, so a string that ends right after the escape is not read past the
                // input.
                if (v >= 0xD800 && v <= 0xDBFF && d.src_len - d.pos >= 2 && s[d.pos] == '\\' &&
                    s[d.pos + 1] == 'u') {
                    // Remembered because the next four digits have to be read before it is known
                    // whether they belong to this character.
                    uint64_t pos = d.pos, line = d.line, col = d.col;
                    (void)advance(d);
                    (void)advance(d);
                    uint32_t w = 0;
                    if (!hex4(d, w)) {
                        fail(d, JSON_ERR_ESCAPE);
                        return 0;
                    }
                    if (w >= 0xDC00 && w <= 0xDFFF) {
                        // Each half carries ten bits above 0x10000: D83D and DE00 give 0x10000 +
                        // (0x3D << 10) + 0x200 = 0x1F600.
                        cp = 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00);
                    } else {
                        // Not a pair: the second escape is read again on its own.
                        d.pos = pos;
                        d.line = line;
                        d.col = col;
                    }
                }
                if (!blob_push_cp(d, cp)) {
                    fail(d, JSON_ERR_MEMORY);
                    return 0;
                }
                // Goes on with the outer loop, past the single-byte push below, because the
                // character has already been stored.
                continue;
            }
            default:
                fail(d, JSON_ERR_ESCAPE);
                return 0;
        }
        if (!blob_push(d, byte)) {
            fail(d, JSON_ERR_MEMORY);
            return 0;
        }
    }
    uint64_t n = d.blob.len - start;
    // Lengths are 32-bit in the node; a longer string cannot be represented.
    if (n > MAX_U32) {
        fail(d, JSON_ERR_MEMORY);
        return 0;
    }
    len = uint32_t(n);
    return 1;
}

namespace {

// Moves over a run of digits; answers how many there were. Digits hold no LF.
uint64_t skip_digits(JsonDoc& d) {
    uint64_t p = d.pos;
    while (p < d.src_len && is_digit(d.src[p])) p++;
    uint64_t n = p - d.pos;
    d.pos = p;
    d.col += n;
    return n;
}

}  // namespace

int parse_number(JsonDoc& d, uint32_t node) {
    uint64_t start = d.pos;
    if (peek(d) == '-') (void)advance(d);
    int c = peek(d);
    if (c == '0') {
        (void)advance(d);
        // JSON allows no leading zeros, so 0 and 0.5 pass and 01 is refused here.
        if (is_digit(peek(d))) {
            fail(d, JSON_ERR_NUMBER);
            return 0;
        }
    } else if (c >= '1' && c <= '9') {
        (void)skip_digits(d);
    } else {
        fail(d, JSON_ERR_NUMBER);
        return 0;
    }
    // Stays true for a number without fraction or exponent; only such a number is tried as an
    // integer, so 1.0 and 1e3 are kept as doubles.
    bool plain = true;
    if (peek(d) == '.') {
        (void)advance(d);
        plain = false;
        if (skip_digits(d) == 0) {
            fail(d, JSON_ERR_NUMBER);
            return 0;
        }
    }
    c = peek(d);
    if (c == 'e' || c == 'E') {
        (void)advance(d);
        plain = false;
        c = peek(d);
        if (c == '+' || c == '-') (void)advance(d);
        if (skip_digits(d) == 0) {
            fail(d, JSON_ERR_NUMBER);
            return 0;
        }
    }
    // The scan above has settled where the number ends and that its form is valid JSON; the
    // converters below only work out the value.
    const uint8_t* text = d.src + start;
    uint64_t len = d.pos - start;
    JsonNode& n = d.nodes[node];
    if (plain) {
        int64_t v = 0;
        uint8_t overflow = 0;
        uint64_t used = num::read_i64(text, len, 0, v, overflow);
        // An integer beyond 64 bits is no error: it falls through and is read as a double, so
        // 9223372036854775808 is kept with is_int 0.
        if (used == len && used > 0 && overflow == 0) {
            n.is_int = 1;
            n.ival = v;
            n.num = double(v);
            return 1;
        }
    }
    uint64_t bits = 0;
    uint64_t used = num::read_f64_bits(text, len, bits);
    if (used != len || used == 0) {
        fail(d, JSON_ERR_NUMBER);
        return 0;
    }
    n.is_int = 0;
    n.num = __builtin_bit_cast(double, bits);
    n.ival = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Writers

void write_u_escape(Buf& b, uint16_t unit) {
    uint8_t t[6] = {'\\', 'u', HEX_DIGITS[unit >> 12], HEX_DIGITS[(unit >> 8) & 15], HEX_DIGITS[(unit >> 4) & 15],
                    HEX_DIGITS[unit & 15]};
    put(b, t, sizeof(t));
}

void write_escaped(Buf& b, const uint8_t* s, uint64_t n, uint8_t esc) {
    uint64_t i = 0;
    while (i < n) {
        // Bytes that go out unchanged are appended as one run.
        uint64_t j = i;
        while (j < n) {
            uint8_t c = s[j];
            // With esc 0, bytes from 0x7F up belong to the run and go out as they are. With esc
            // set they stop it, so the output is pure ASCII.
            if (c == '"' || c == '\\' || c < 0x20 || (esc != 0 && c >= 0x7F)) break;
            j++;
        }
        if (j > i) {
            put(b, s + i, j - i);
            i = j;
            if (i >= n) break;
        }
        uint8_t c = s[i];
        switch (c) {
            case '"': put_lit(b, "\\\""); i++; continue;
            case '\\': put_lit(b, "\\\\"); i++; continue;
            case 0x08: put_lit(b, "\\b"); i++; continue;
            case 0x0C: put_lit(b, "\\f"); i++; continue;
            case 0x0A: put_lit(b, "\\n"); i++; continue;
            case 0x0D: put_lit(b, "\\r"); i++; continue;
            case 0x09: put_lit(b, "\\t"); i++; continue;
            default: break;
        }
        // Control bytes without a short form end here. 0x7F gets this far only with escaping on,
        // as the run takes it otherwise.
        if (c < 0x20 || c == 0x7F) {
            write_u_escape(b, c);
            i++;
            continue;
        }
        // A byte from 0x80 with escaping on: decoded from its lead byte alone.
        uint32_t cp = REPLACEMENT;
        uint64_t used = 1;
        uint64_t rest = n - i - 1;
        if ((c & 0xE0) == 0xC0 && rest >= 1) {
            cp = uint32_t(c & 0x1F) << 6 | (s[i + 1] & 0x3F);
            used = 2;
        } else if ((c & 0xF0) == 0xE0 && rest >= 2) {
            cp = uint32_t(c & 0x0F) << 12 | uint32_t(s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
            used = 3;
        } else if ((c & 0xF8) == 0xF0 && rest >= 3) {
            cp = uint32_t(c & 0x07) << 18 | uint32_t(s[i + 1] & 0x3F) << 12 | uint32_t(s[i + 2] & 0x3F) << 6 |
                 (s[i + 3] & 0x3F);
            used = 4;
        }
        // Beyond 16 bits an escape needs a surrogate pair. For U+1F600 the remainder is 0xF600:
        // its upper bits 0x3D give d83d, its lower ten bits 0x200 give de00.
        if (cp >= 0x10000) {
            write_u_escape(b, uint16_t(0xD800 + ((cp - 0x10000) >> 10)));
            write_u_escape(b, uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            write_u_escape(b, uint16_t(cp));
        }
        i += used;
    }
}

void write_indent(Buf& b, uint64_t n) {
    if (n == 0) return;
    if (b.cap - b.len < n) mem::buf_reserve(b, b.len + n);
    if (b.cap - b.len >= n) {
        for (uint64_t i = 0; i < n; i++) b.ptr[b.len + i] = ' ';
        b.len += n;
        return;
    }
    // No room for all of them: every blank after the first lost one would be lost as well.
    for (uint64_t i = 0; i < n; i++) {
        uint64_t before = b.len;
        mem::buf_push(b, ' ');
        // An unchanged length shows that the push found no room. Leaving at once matters because n
        // can be as large as the saturated product from mul_sat.
        if (b.len == before) return;
    }
}

void write_number(Buf& out, const JsonDoc& d, uint32_t i, Buf& scratch) {
    if (!in_range(d, i)) {
        put_lit(out, "0.0");  // a neutral node: the number +0.0
        return;
    }
    const JsonNode& n = d.nodes[i];
    if (n.is_int == 1) {
        put_i64(out, n.ival);
        return;
    }
    uint64_t bits = __builtin_bit_cast(uint64_t, n.num);
    if ((bits & EXP_FIELD) == EXP_FIELD) {
        put_lit(out, "null");
        return;
    }
    // The scratch buffer is emptied but keeps its memory, so writing many numbers does not
    // allocate for each of them.
    scratch.len = 0;
    if (num::write_f64_bits(scratch, bits) == 0) return;
    put(out, scratch.ptr, scratch.len);
    for (uint64_t k = 0; k < scratch.len; k++) {
        uint8_t c = scratch.ptr[k];
        if (c == '.' || c == 'e' || c == 'E') return;
    }
    // A double that printed like an integer gets a fraction, so that 3 goes out as 3.0 and is read
    // back as a double rather than as an integer.
    put_lit(out, ".0");
}

namespace {

// Deeper than any document the reader makes (JSON_MAX_DEPTH); a hand-linked document that
// nests further has its too deep containers written as null.
constexpr uint64_t WRITE_MAX_NEST = 256;

struct WriteFrame {
    uint32_t node;
    uint32_t child;  // next child to write
    uint8_t started;  // a child has been written: the next one needs a comma
};

uint64_t mul_sat(uint64_t a, uint64_t b) {
    uint64_t r = 0;
    // Saturates instead of wrapping, so an enormous width cannot turn into a small, wrong indent.
    return __builtin_mul_overflow(a, b, &r) ? ~uint64_t(0) : r;
}

void write_scalar(const JsonDoc& d, uint32_t i, Buf& out, uint8_t esc, Buf& scratch) {
    // An index outside the document has kind JSON_NULL and is written as null.
    switch (json_kind(d, i)) {
        case JSON_NULL: put_lit(out, "null"); return;
        case JSON_FALSE: put_lit(out, "false"); return;
        case JSON_TRUE: put_lit(out, "true"); return;
        case JSON_NUMBER: write_number(out, d, i, scratch); return;
        case JSON_STRING: {
            JsonSpan s = json_string(d, i);
            mem::buf_push(out, '"');
            write_escaped(out, s.ptr, s.len, esc);
            mem::buf_push(out, '"');
            return;
        }
        // write_node sends a container here only when it has no children, so the bare pair of
        // brackets is the whole value, in pretty output too.
        case JSON_ARRAY: put_lit(out, "[]"); return;
        default: put_lit(out, "{}"); return;
    }
}

}  // namespace

// Iterative, with the open containers on a fixed stack. At most node_count + 1 nodes are
// written, so even links that loop back end the walk.
void write_node(const JsonDoc& d, uint32_t i, Buf& out, uint64_t width, uint64_t depth, uint8_t esc,
                Buf& scratch) {
    WriteFrame stack[WRITE_MAX_NEST];
    uint64_t top = 0;
    uint64_t budget = d.node_count;
    // The kind test relies on JSON_ARRAY and JSON_OBJECT being numbered above the scalar kinds.
    if (json_kind(d, i) >= JSON_ARRAY && json_child(d, i) != JSON_NONE) {
        mem::buf_push(out, json_kind(d, i) == JSON_ARRAY ? '[' : '{');
        stack[top++] = WriteFrame{i, json_child(d, i), 0};
    } else {
        write_scalar(d, i, out, esc, scratch);
    }
    while (top > 0) {
        WriteFrame& f = stack[top - 1];
        // The indent level of the innermost open container: its closing bracket stands at this
        // level and its children one further in. With width 2 and one container open at depth 0,
        // that is columns 0 and 2.
        uint64_t level = depth + top - 1;
        bool is_obj = json_kind(d, f.node) != JSON_ARRAY;
        // Once the budget is used up every open container takes this branch in turn, so the
        // brackets still balance.
        if (f.child == JSON_NONE || budget == 0) {
            if (width > 0) {
                mem::buf_push(out, '\n');
                write_indent(out, mul_sat(level, width));
            }
            mem::buf_push(out, is_obj ? '}' : ']');
            top--;
            continue;
        }
        uint32_t c = f.child;
        // Moved on before the child is written, because the loop returns to this frame only after
        // the child's own frame, if it gets one, has been popped.
        f.child = json_next(d, c);
        budget--;
        if (f.started) mem::buf_push(out, ',');
        f.started = 1;
        if (width > 0) {
            mem::buf_push(out, '\n');
            write_indent(out, mul_sat(level + 1, width));
        }
        if (is_obj) {
            JsonSpan k = json_key(d, c);
            mem::buf_push(out, '"');
            write_escaped(out, k.ptr, k.len, esc);
            put_lit(out, "\":");
            if (width > 0) mem::buf_push(out, ' ');
        }
        uint8_t kind = json_kind(d, c);
        if (kind >= JSON_ARRAY && json_child(d, c) != JSON_NONE) {
            if (top == WRITE_MAX_NEST) {
                // The comma and the key are already out, so some value has to follow to keep the
                // text valid.
                put_lit(out, "null");
                continue;
            }
            mem::buf_push(out, kind == JSON_ARRAY ? '[' : '{');
            stack[top++] = WriteFrame{c, json_child(d, c), 0};
        } else {
            write_scalar(d, c, out, esc, scratch);
        }
    }
}

// Width 0 turns off line breaks, indents and the blank after the colon, which makes the compact
// form.
void json_write(const JsonDoc& d, uint32_t i, Buf& out, uint8_t esc) { json_write_pretty(d, i, out, 0, esc); }

void json_write_pretty(const JsonDoc& d, uint32_t i, Buf& out, uint64_t width, uint8_t esc) {
    // One scratch buffer serves all numbers of the document and is released here; out stays with
    // the caller.
    Buf scratch{nullptr, 0, 0};
    write_node(d, i, out, width, 0, esc, scratch);
    mem::buf_free(scratch);
}

// ---------------------------------------------------------------------------------------------
// Streaming writer

JsonWriter& jw_new(JsonWriter& w, Buf* out, uint8_t esc) {
    // The buffer is borrowed: it must outlive the writer's use of it, and jw_free leaves it alone.
    w.out = out;
    w.depth = 0;
    for (uint64_t i = 0; i < JW_MAX_DEPTH; i++) {
        w.has_elem[i] = 0;
        w.is_obj[i] = 0;
    }
    w.esc = esc;
    w.err = 0;
    w.scratch = Buf{nullptr, 0, 0};
    return w;
}

int jw_ok(const JsonWriter& w) { return w.err == 0 ? 1 : 0; }
Buf* jw_buf(const JsonWriter& w) { return w.out; }

void jw_sep(JsonWriter& w) {
    // At the top level nothing is separated; the caller decides what stands between values there.
    if (w.depth == 0) return;
    // Each value or key calls this before its own text. In [1,2] the 1 finds has_elem 0 and only
    // sets it, the 2 finds 1 and puts the comma.
    if (w.has_elem[w.depth - 1] == 1) mem::buf_push(*w.out, ',');
    w.has_elem[w.depth - 1] = 1;
}

void jw_push_level(JsonWriter& w, uint8_t is_obj) {
    if (w.depth >= JW_MAX_DEPTH) {
        // The flag stays set until jw_new or jw_free, so jw_ok can be asked once at the end
        // instead of after each call.
        w.err = 1;
        return;
    }
    w.has_elem[w.depth] = 0;
    w.is_obj[w.depth] = is_obj != 0 ? 1 : 0;
    w.depth++;
}

void jw_begin_object(JsonWriter& w) {
    // The separator belongs to the enclosing level, so it has to be settled before jw_push_level
    // makes the new one current.
    jw_sep(w);
    mem::buf_push(*w.out, '{');
    jw_push_level(w, 1);
}

void jw_begin_array(JsonWriter& w) {
    jw_sep(w);
    mem::buf_push(*w.out, '[');
    jw_push_level(w, 0);
}

void jw_end(JsonWriter& w) {
    if (w.depth == 0) {
        w.err = 1;
        return;
    }
    // Reduced first, so that it indexes the level being closed. The parent was already marked by
    // jw_sep at the opening, so the next sibling gets its comma.
    w.depth--;
    mem::buf_push(*w.out, w.is_obj[w.depth] ? '}' : ']');
}

void jw_key(JsonWriter& w, const uint8_t* s, uint64_t n) {
    jw_sep(w);
    mem::buf_push(*w.out, '"');
    write_escaped(*w.out, s, n, w.esc);
    put_lit(*w.out, "\":");
    // For {"a":1,"b":2}: the value 1 then puts no comma but sets the mark again through jw_sep,
    // and the key "b" finds it and puts one.
    if (w.depth > 0) w.has_elem[w.depth - 1] = 0;  // the value after a key takes no comma
}

void jw_key_c(JsonWriter& w, const char* s) { jw_key(w, reinterpret_cast<const uint8_t*>(s), c_len(s)); }

void jw_string(JsonWriter& w, const uint8_t* s, uint64_t n) {
    jw_sep(w);
    mem::buf_push(*w.out, '"');
    write_escaped(*w.out, s, n, w.esc);
    mem::buf_push(*w.out, '"');
}

void jw_string_c(JsonWriter& w, const char* s) { jw_string(w, reinterpret_cast<const uint8_t*>(s), c_len(s)); }

void jw_int(JsonWriter& w, int64_t v) {
    jw_sep(w);
    put_i64(*w.out, v);
}

void jw_number(JsonWriter& w, double v) {
    jw_sep(w);
    uint64_t bits = __builtin_bit_cast(uint64_t, v);
    // Tested after jw_sep, so the null takes its place in the list like any other value.
    if ((bits & EXP_FIELD) == EXP_FIELD) {
        put_lit(*w.out, "null");
        return;
    }
    w.scratch.len = 0;
    if (num::write_f64_bits(w.scratch, bits) == 0) return;
    // The digits go out just as num::write_f64_bits made them, without the ".0" that write_number
    // may add.
    put(*w.out, w.scratch.ptr, w.scratch.len);
}

void jw_bool(JsonWriter& w, uint8_t v) {
    jw_sep(w);
    if (v != 0) {
        put_lit(*w.out, "true");
    } else {
        put_lit(*w.out, "false");
    }
}

void jw_null(JsonWriter& w) {
    jw_sep(w);
    put_lit(*w.out, "null");
}

void jw_free(JsonWriter& w) {
    if (w.scratch.ptr != nullptr) mem::heap_free(w.scratch.ptr, w.scratch.cap);
    w.scratch = Buf{nullptr, 0, 0};
    // Clears the error as well, so jw_ok has to be asked before this call.
    w.err = 0;
}

}  // namespace json
