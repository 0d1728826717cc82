#include "css/cv.h"

#include "html/node.h"
#include "platform/sys.h"

namespace cv {

namespace {

uint32_t g_cv_type = 0;
uint32_t g_slab_type = 0;

// The parser carves its values out of slabs: collected records that hold many Cvs side by side,
// each with its value and unit chains (strands included) and its kid vectors with their storage,
// so that a token costs a bump of an offset instead of an allocation, and a block's kids are
// copied once, into storage of their exact size. Every word of a slab is traced as a possible
// reference (the collector passes over words that point nowhere), and a reference into any piece
// keeps the whole slab, as a reference into any record keeps that record. A piece is one Cv with
// everything it owns, so it never spans two slabs.
constexpr uint64_t SLAB_BYTES = 4096;       // the largest cell of the heap's small records
constexpr uint64_t TOKEN_BYTES_GUESS = 112; // a short token and its kid slot: sizes the first slab
constexpr uint64_t PARENT_BYTES_GUESS = 96; // the list or rule that takes the tokens
constexpr uint64_t PIECE_OWN = 512;         // a larger piece gets a record of its own, so that a
                                            // slab that cannot take it leaves little unused
constexpr uint64_t PIECE_MAX = uint64_t(1) << 40;

static_assert(sizeof(Cv) % 16 == 0 && sizeof(Chain) % 16 == 0 && sizeof(Strand) % 16 == 0,
              "pieces keep every Cv 16-byte aligned, as records are");
static_assert(sizeof(gc::GcVec) % 8 == 0);

// Kinds whose preserved token always carries a value, even an empty one.
inline bool always_valued(uint32_t k) {
    return k == tok::IDENT || k == tok::AT_KEYWORD || k == tok::HASH || k == tok::STRING || k == tok::URL ||
           (k >= tok::DELIM && k <= tok::DIMENSION);
}

inline Result<Cv*> fail() { return Result<Cv*>{STATUS_NO_MEMORY, nullptr}; }
inline Result<Cv*> none() { return Result<Cv*>{STATUS_OK, nullptr}; }

}  // namespace

uint32_t cv_type() {
    if (g_cv_type) return g_cv_type;
    if (!gc::heap_ready() && gc::heap_init(nullptr) != 0) return 0;
    g_cv_type = gc::type_new({"Cv", sizeof(Cv), gc::TRACE_MAP,
                              gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3), nullptr});
    return g_cv_type;
}

namespace {

uint32_t slab_type() {
    if (g_slab_type) return g_slab_type;
    if (!cv_type()) return 0;
    g_slab_type = gc::type_new({"Cv slab", 0, gc::TRACE_ALL, 0, nullptr});
    return g_slab_type;
}

// The state of one parse call: where the next piece is carved, and the kids of the constructs
// still open, innermost last, on a stack that is itself a slab-typed record (so they stay alive
// until their parent takes them). Entries above the top are stale and keep their targets alive at
// most until the call ends.
struct Build {
    CvParser& p;
    uint8_t* slab;
    uint64_t used;
    uint64_t cap;
    uint64_t* stack;
    uint64_t top;
    uint64_t stack_cap;
};
constexpr uint64_t STACK_FIRST = 512;  // entries (a small record); fewer when fewer tokens are left

inline Build build_new(CvParser& p) { return Build{p, nullptr, 0, 0, nullptr, 0, 0}; }

__attribute__((noinline)) uint8_t* carve_slow(Build& b, uint64_t bytes) {
    if (!slab_type() || bytes > PIECE_MAX) return nullptr;
    if (bytes > PIECE_OWN) {
        Result<void*> r = gc::alloc_sized(g_slab_type, bytes);
        return r.status ? nullptr : static_cast<uint8_t*>(r.value);
    }
    // The first slab of a call is sized by the tokens left, so that the many short parses of
    // style attributes and script-set values do not take a whole slab each; later ones double up
    // to the full size.
    uint64_t size = SLAB_BYTES;
    if (b.slab) {
        if (b.cap < SLAB_BYTES / 2) size = b.cap * 2;
    } else {
        uint64_t left = b.p.end > b.p.pos ? b.p.end - b.p.pos : 0;
        if (left < SLAB_BYTES / TOKEN_BYTES_GUESS) size = (left * TOKEN_BYTES_GUESS + PARENT_BYTES_GUESS + 15) & ~uint64_t(15);
    }
    if (size < bytes) size = bytes;
    Result<void*> r = gc::alloc_sized(g_slab_type, size);
    if (r.status) return nullptr;
    b.slab = static_cast<uint8_t*>(r.value);
    b.cap = size;
    b.used = bytes;
    return b.slab;
}

// Zero-filled room for one piece of the given size (a multiple of 16); null when the heap is full.
inline uint8_t* carve(Build& b, uint64_t bytes) {
    if (bytes <= b.cap - b.used) {
        uint8_t* r = b.slab + b.used;
        b.used += bytes;
        return r;
    }
    return carve_slow(b, bytes);
}

inline uint64_t pending_len(const Build& b) { return b.top; }

__attribute__((noinline)) uint32_t stack_grow(Build& b) {
    if (!slab_type() || b.stack_cap > PIECE_MAX / 16) return STATUS_NO_MEMORY;
    uint64_t ncap = b.stack_cap * 2;
    if (!ncap) {
        uint64_t left = b.p.end > b.p.pos ? b.p.end - b.p.pos : 0;
        ncap = left + 2 < STACK_FIRST ? left + 2 : STACK_FIRST;
    }
    Result<void*> r = gc::alloc_sized(g_slab_type, ncap * 8);
    if (r.status) return STATUS_NO_MEMORY;
    uint64_t* d = static_cast<uint64_t*>(r.value);
    for (uint64_t i = 0; i < b.top; i++) gc::set(d, &d[i], b.stack[i]);
    b.stack = d;
    b.stack_cap = ncap;
    return STATUS_OK;
}

[[nodiscard]] inline uint32_t pend(Build& b, Cv* c) {
    if (b.top == b.stack_cap && stack_grow(b)) return STATUS_NO_MEMORY;
    gc::set(b.stack, &b.stack[b.top], reinterpret_cast<uint64_t>(c));
    b.top++;
    return STATUS_OK;
}

inline void pending_cut(Build& b, uint64_t mark) {
    if (mark < b.top) b.top = mark;
}

inline uint64_t strands_for(uint64_t len) {
    return len > node::CHAIN_INLINE ? (len - node::CHAIN_INLINE + node::STRAND_UNITS - 1) / node::STRAND_UNITS : 0;
}
inline uint64_t chain_bytes(uint64_t len) { return sizeof(Chain) + strands_for(len) * sizeof(Strand); }
inline uint64_t vec_bytes(uint64_t n) { return n ? (sizeof(gc::GcVec) + 8 * n + 15) & ~uint64_t(15) : 0; }

// Copies n pool code points from off; a code point beyond the pool reads as 0.
inline void copy_units(uint32_t* dst, const CssTokens& t, uint64_t off, uint64_t n) {
    if (off <= t.pool.len && n <= t.pool.len - off) {
        const uint32_t* src = t.pool.ptr + off;
        if (n <= node::CHAIN_INLINE) {
            for (uint64_t i = 0; i < n; i++) dst[i] = src[i];  // most values are short: no call
        } else {
            __builtin_memcpy(dst, src, n * 4);
        }
        return;
    }
    for (uint64_t i = 0; i < n; i++) dst[i] = tok::tok_pool_at(t, off + i);
}

// The strands of a chain laid out by lay_chain: units from the seventh on, right behind the Chain.
__attribute__((noinline)) void lay_strands(Chain* c, const CssTokens& t, uint64_t off, uint64_t len) {
    Strand* s = reinterpret_cast<Strand*>(c + 1);
    Strand* prev = nullptr;
    for (uint64_t i = node::CHAIN_INLINE; i < len; i += node::STRAND_UNITS, s++) {
        uint64_t k = len - i < node::STRAND_UNITS ? len - i : node::STRAND_UNITS;
        s->count = uint32_t(k);
        copy_units(s->units, t, off + i, k);
        if (prev) gc::set(prev, &prev->next, s);
        else gc::set(c, &c->first, s);
        prev = s;
    }
    if (prev) gc::set(c, &c->last, prev);
}

// Lays out at c the chain of the pool range (off, len), its strands right behind it, filled whole
// as node::chain_push_units fills them. Answers the bytes used.
inline uint64_t lay_chain(Chain* c, const CssTokens& t, uint64_t off, uint64_t len) {
    uint64_t n = len < node::CHAIN_INLINE ? len : node::CHAIN_INLINE;
    copy_units(c->inline_units, t, off, n);
    c->len = len;
    if (len > node::CHAIN_INLINE) lay_strands(c, t, off, len);
    return chain_bytes(len);
}

// Lays out at v a kid vector holding the stack entries [from, from + n). Answers the bytes used.
uint64_t lay_vec(gc::GcVec* v, const uint64_t* stack, uint64_t from, uint64_t n) {
    uint64_t* d = reinterpret_cast<uint64_t*>(v + 1);
    for (uint64_t i = 0; i < n; i++) gc::set(d, &d[i], stack[from + i]);
    gc::set(v, &v->data, d);
    v->len = uint32_t(n);  // n is at most gc::VEC_MAX_LEN (make_piece)
    v->cap = uint32_t(n);
    v->head = 0;
    v->kind = gc::VEC_REFS;
    return vec_bytes(n);
}

// What one piece holds: a Cv, its value and unit chains when asked for, and as its kids and its
// extra the pending ranges [kids_from, extra_from) and [extra_from, pending length), which are
// then taken off the pending stack. A vector with no entries stays null.
struct Shape {
    uint32_t kind;
    uint32_t flags;
    bool valued;
    bool with_unit;
    uint64_t voff, vlen, uoff, ulen;
    uint64_t kids_from, extra_from;
};

Result<Cv*> make_piece(Build& b, const Shape& s) {
    uint64_t top = pending_len(b);
    uint64_t kids_from = s.kids_from < top ? s.kids_from : top;
    uint64_t extra_from = s.extra_from < top ? s.extra_from : top;
    if (extra_from < kids_from) extra_from = kids_from;
    uint64_t nkids = extra_from - kids_from;
    uint64_t nextra = top - extra_from;
    // Value lengths are 32-bit and vector lengths are bounded by memory, so no sum can wrap; the
    // check keeps it so should either ever change.
    uint64_t bytes = sizeof(Cv);
    if ((s.valued && __builtin_add_overflow(bytes, chain_bytes(s.vlen), &bytes)) ||
        (s.with_unit && __builtin_add_overflow(bytes, chain_bytes(s.ulen), &bytes)) || nkids > gc::VEC_MAX_LEN ||
        nextra > gc::VEC_MAX_LEN || __builtin_add_overflow(bytes, vec_bytes(nkids) + vec_bytes(nextra), &bytes))
        return fail();
    uint8_t* at = carve(b, bytes);
    if (!at) return fail();
    Cv* c = reinterpret_cast<Cv*>(at);
    c->kind = s.kind;
    c->flags = s.flags;
    uint8_t* next = at + sizeof(Cv);
    if (s.valued) {
        Chain* v = reinterpret_cast<Chain*>(next);
        next += lay_chain(v, *b.p.tokens, s.voff, s.vlen);
        gc::set(c, &c->value, v);
    }
    if (s.with_unit) {
        Chain* u = reinterpret_cast<Chain*>(next);
        next += lay_chain(u, *b.p.tokens, s.uoff, s.ulen);
        gc::set(c, &c->unit, u);
    }
    if (nkids) {
        gc::GcVec* v = reinterpret_cast<gc::GcVec*>(next);
        next += lay_vec(v, b.stack, kids_from, nkids);
        gc::set(c, &c->kids, v);
    }
    if (nextra) {
        gc::GcVec* v = reinterpret_cast<gc::GcVec*>(next);
        lay_vec(v, b.stack, extra_from, nextra);
        gc::set(c, &c->extra, v);
    }
    pending_cut(b, kids_from);
    return Result<Cv*>{STATUS_OK, c};
}

// A Cv of the kind with nothing but its kids, pending[from, end).
inline Result<Cv*> make_parent(Build& b, uint32_t kind, uint64_t from) {
    Shape s{};
    s.kind = kind;
    s.kids_from = from;
    s.extra_from = ~uint64_t(0);
    return make_piece(b, s);
}

// A Cv whose value is the name of the token at index i, with the kids pending[from, end).
inline Result<Cv*> make_named(Build& b, uint32_t kind, uint64_t i, uint64_t from) {
    Shape s{};
    s.kind = kind;
    s.valued = true;
    s.voff = tok::tok_value_off(*b.p.tokens, i);
    s.vlen = tok::tok_value_len(*b.p.tokens, i);
    s.kids_from = from;
    s.extra_from = ~uint64_t(0);
    return make_piece(b, s);
}

inline Result<Cv*> make_error(Build& b, uint32_t code) {
    uint8_t* at = carve(b, sizeof(Cv));
    if (!at) return fail();
    Cv* c = reinterpret_cast<Cv*>(at);
    c->kind = ERROR;
    c->code = code;
    return Result<Cv*>{STATUS_OK, c};
}

}  // namespace

Result<Cv*> cv_new(uint32_t kind) {
    uint32_t t = cv_type();
    if (!t) return fail();
    Result<Cv*> r = gc::make<Cv>(t);
    if (r.status) return fail();
    r.value->kind = kind;
    return r;
}

Result<Cv*> cv_error(uint32_t code) {
    Result<Cv*> r = cv_new(ERROR);
    if (r.status == 0) r.value->code = code;
    return r;
}

Result<Cv*> list_new() { return cv_new(LIST); }

namespace {

uint32_t vec_append(Cv* c, gc::GcVec** slot, Cv* child) {
    if (!*slot) {
        Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
        if (v.status) return STATUS_NO_MEMORY;
        gc::set(c, slot, v.value);
    }
    return gc::vec_push_ref(*slot, child);
}

}  // namespace

uint32_t kids_append(Cv* c, Cv* child) { return vec_append(c, &c->kids, child); }
uint32_t extra_append(Cv* c, Cv* child) { return vec_append(c, &c->extra, child); }

void cv_truncate(Cv* c, uint64_t count) {
    if (c && c->kids) gc::vec_truncate(c->kids, count);
}

Result<Cv*> cv_extra_as_list(Cv* rule) {
    Result<Cv*> r = list_new();
    if (r.status) return r;
    if (rule) gc::set(r.value, &r.value->kids, rule->extra);
    return r;
}

void parser_new(CvParser& p, const CssTokens& t) {
    p.tokens = &t;
    p.pos = 0;
    p.end = tok::tok_count(t);
    p.depth = 0;
}

void parser_leer(CvParser& p) {
    p.tokens = nullptr;
    p.pos = 0;
    p.end = 0;
    p.depth = 0;
}

Result<Chain*> chain_from_pool(const CssTokens& t, uint64_t off, uint64_t len) {
    if (off <= t.pool.len && len <= t.pool.len - off) {
        Result<Chain*> r = node::chain_out_units(t.pool.ptr + off, len);
        return Result<Chain*>{r.status ? STATUS_NO_MEMORY : STATUS_OK, r.value};
    }
    Result<Chain*> r = node::chain_new();
    if (r.status) return Result<Chain*>{STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < len; i++) {
        Flag f = node::chain_push(r.value, tok::tok_pool_at(t, off + i));  // beyond the pool: 0
        if (f.status) return Result<Chain*>{STATUS_NO_MEMORY, nullptr};
    }
    return r;
}

Result<Chain*> chain_from_ascii(const uint8_t* p, uint64_t n) {
    Result<Chain*> r = node::chain_new();
    if (r.status) return Result<Chain*>{STATUS_NO_MEMORY, nullptr};
    for (uint64_t i = 0; i < n; i++) {
        Flag f = node::chain_push(r.value, p[i]);
        if (f.status) return Result<Chain*>{STATUS_NO_MEMORY, nullptr};
    }
    return r;
}

bool is_bang(const Cv* c) {
    return c && c->kind == tok::DELIM && node::chain_len(c->value) == 1 && node::chain_at(c->value, 0) == 0x21;
}

bool is_important_ident(const Cv* c) {
    static const uint8_t word[] = {'i', 'm', 'p', 'o', 'r', 't', 'a', 'n', 't'};
    if (!c || c->kind != tok::IDENT || node::chain_len(c->value) != 9) return false;
    for (uint64_t i = 0; i < 9; i++)
        if (tok::ascii_lower(node::chain_at(c->value, i)) != word[i]) return false;
    return true;
}

namespace {

// The consumers over a Build; the public ones below run them with a Build of their own.

Result<Cv*> b_component(Build& b);
Result<Cv*> b_nested(Build& b, uint32_t k);

inline bool is_opener(uint32_t k) {
    return k == tok::LBRACE || k == tok::LBRACKET || k == tok::LPAREN || k == tok::FUNCTION;
}

inline Result<Cv*> plain(Build& b, uint32_t kind, uint32_t flags) {
    uint8_t* at = carve(b, sizeof(Cv));
    if (!at) return fail();
    Cv* c = reinterpret_cast<Cv*>(at);
    c->kind = kind;
    c->flags = flags;
    return Result<Cv*>{STATUS_OK, c};
}

// The general case of a preserved token, reading the token arrays through their bounded accessors.
Result<Cv*> token_general(Build& b, uint32_t k, uint64_t i) {
    switch (k) {
    case tok::BAD_STRING: return make_error(b, ERR_BAD_STRING);
    case tok::EOF_IN_STRING: return make_error(b, ERR_EOF_IN_STRING);
    case tok::BAD_URL: return make_error(b, ERR_BAD_URL);
    case tok::EOF_IN_URL: return make_error(b, ERR_EOF_IN_URL);
    case tok::RBRACE: return make_error(b, ERR_STRAY_BRACE);
    case tok::RBRACKET: return make_error(b, ERR_STRAY_BRACKET);
    case tok::RPAREN: return make_error(b, ERR_STRAY_PAREN);
    default: break;
    }
    if (!b.p.tokens) return plain(b, k, 0);
    const CssTokens& t = *b.p.tokens;
    uint32_t flags = tok::tok_flags(t, i);
    if (k == tok::UNICODE_RANGE) {
        Result<Cv*> r = plain(b, k, flags);
        if (r.status == STATUS_OK) {
            r.value->code = tok::tok_range_start(t, i);
            r.value->code_end = tok::tok_range_end(t, i);
        }
        return r;
    }
    uint32_t vlen = tok::tok_value_len(t, i);
    if (!always_valued(k) && vlen == 0) return plain(b, k, flags);
    Shape s{};
    s.kind = k;
    s.flags = flags;
    s.valued = true;
    s.voff = tok::tok_value_off(t, i);
    s.vlen = vlen;
    if (k == tok::DIMENSION) {
        s.with_unit = true;
        s.uoff = tok::tok_unit_off(t, i);
        s.ulen = tok::tok_unit_len(t, i);
    }
    s.kids_from = s.extra_from = ~uint64_t(0);
    return make_piece(b, s);
}

__attribute__((always_inline)) inline Result<Cv*> b_token(Build& b) {
    CvParser& p = b.p;
    uint64_t i = p.pos;
    p.pos++;
    const CssTokens* t = p.tokens;
    if (i >= p.end || !t) return token_general(b, 0, i);
    if (i >= t->kind.len) return plain(b, 0, 0);
    // The token arrays share one length, so the index is good for all of them.
    uint32_t k = t->kind.ptr[i];
    uint32_t vlen = t->value_len.ptr[i];
    if (k >= tok::INCLUDE_MATCH && k <= tok::COMMA && vlen == 0) return plain(b, k, t->flags.ptr[i]);
    if (always_valued(k)) {
        // A token with its value, and a dimension with its unit, in one piece. Lengths are 32-bit,
        // so the sum cannot wrap.
        bool dim = k == tok::DIMENSION;
        uint32_t ulen = dim ? t->unit_len.ptr[i] : 0;
        uint8_t* at = carve(b, sizeof(Cv) + chain_bytes(vlen) + (dim ? chain_bytes(ulen) : 0));
        if (!at) return fail();
        Cv* c = reinterpret_cast<Cv*>(at);
        Chain* v = reinterpret_cast<Chain*>(at + sizeof(Cv));
        c->kind = k;
        c->flags = t->flags.ptr[i];
        uint64_t used = lay_chain(v, *t, t->value_off.ptr[i], vlen);
        gc::set(c, &c->value, v);
        if (dim) {
            Chain* u = reinterpret_cast<Chain*>(reinterpret_cast<uint8_t*>(v) + used);
            lay_chain(u, *t, t->unit_off.ptr[i], ulen);
            gc::set(c, &c->unit, u);
        }
        return Result<Cv*>{STATUS_OK, c};
    }
    return token_general(b, k, i);
}

// Consumes component values onto the pending stack up to the closing kind (consumed) or the end.
uint32_t b_contents(Build& b, uint32_t closing) {
    CvParser& p = b.p;
    while (!at_end(p)) {
        if (kind_at(p) == closing) {
            p.pos++;
            break;
        }
        // The token path stays in this loop; only blocks and functions take a frame of their own.
        uint32_t k = kind_at(p);
        Result<Cv*> v = is_opener(k) ? b_nested(b, k) : b_token(b);
        if (v.status || pend(b, v.value)) return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
}

Result<Cv*> b_block(Build& b, uint32_t opening) {
    uint64_t mark = pending_len(b);
    if (b_contents(b, closing_of(opening))) return fail();
    return make_parent(b, block_kind_of(opening), mark);
}

Result<Cv*> b_function(Build& b, uint64_t fn_index) {
    uint64_t mark = pending_len(b);
    if (b_contents(b, tok::RPAREN)) return fail();
    return make_named(b, FUNCTION, fn_index, mark);  // the function token's flags are not copied
}

// A block or function whose opener of kind k is at pos. Recursion is bounded by MAX_DEPTH: each
// open block or function costs three frames (this one, the block's and its contents loop).
__attribute__((noinline)) Result<Cv*> b_nested(Build& b, uint32_t k) {
    CvParser& p = b.p;
    uint64_t idx = p.pos;
    p.pos++;
    if (p.depth >= MAX_DEPTH) return make_error(b, ERR_INVALID);
    p.depth++;
    Result<Cv*> r = k == tok::FUNCTION ? b_function(b, idx) : b_block(b, k);
    p.depth--;
    return r;
}

Result<Cv*> b_component(Build& b) {
    uint32_t k = kind_at(b.p);
    return is_opener(k) ? b_nested(b, k) : b_token(b);
}

// Consumes a rule's {} block, its opener at pos, onto the pending stack.
uint32_t b_rule_block(Build& b) {
    CvParser& p = b.p;
    p.pos++;
    p.depth++;
    uint32_t st = b_contents(b, tok::RBRACE);
    p.depth--;
    return st;
}

// An at-rule whose prelude is pending[from, prelude_end) and whose block contents (with flag 8)
// are what follows.
Result<Cv*> make_rule(Build& b, uint32_t kind, uint64_t name_at, uint64_t from, uint64_t prelude_end, bool block) {
    Shape s{};
    s.kind = kind;
    s.flags = block ? FLAG_BLOCK : 0;
    if (kind == AT_RULE) {
        s.valued = true;
        s.voff = tok::tok_value_off(*b.p.tokens, name_at);
        s.vlen = tok::tok_value_len(*b.p.tokens, name_at);
    }
    s.kids_from = from;
    s.extra_from = prelude_end;
    return make_piece(b, s);
}

Result<Cv*> b_at_rule(Build& b, bool nested) {
    CvParser& p = b.p;
    uint64_t name_at = p.pos;
    p.pos++;
    uint64_t mark = pending_len(b);
    for (;;) {
        uint32_t k = kind_at(p);
        if (at_end(p)) break;
        if (k == tok::SEMICOLON) {
            p.pos++;
            break;
        }
        if (k == tok::LBRACE) {
            uint64_t prelude_end = pending_len(b);
            if (b_rule_block(b)) return fail();
            return make_rule(b, AT_RULE, name_at, mark, prelude_end, true);
        }
        if (nested && k == tok::RBRACE) break;
        Result<Cv*> v = b_component(b);
        if (v.status || pend(b, v.value)) return fail();
    }
    return make_rule(b, AT_RULE, name_at, mark, ~uint64_t(0), false);
}

Result<Cv*> b_qualified_rule(Build& b, bool nested) {
    CvParser& p = b.p;
    uint64_t mark = pending_len(b);
    for (;;) {
        uint32_t k = kind_at(p);
        bool invalid = at_end(p) || (nested && k == tok::RBRACE);
        if (nested && k == tok::SEMICOLON) {
            p.pos++;
            invalid = true;
        }
        if (invalid) {
            pending_cut(b, mark);  // the rule built so far is dropped
            return make_error(b, ERR_INVALID);
        }
        if (k == tok::LBRACE) {
            uint64_t prelude_end = pending_len(b);
            if (b_rule_block(b)) return fail();
            return make_rule(b, QUALIFIED_RULE, 0, mark, prelude_end, true);
        }
        Result<Cv*> v = b_component(b);
        if (v.status || pend(b, v.value)) return fail();
    }
}

Result<Cv*> b_declaration(Build& b, bool nested, bool block_value_check) {
    CvParser& p = b.p;
    if (kind_at(p) != tok::IDENT) return none();
    uint64_t name_at = p.pos;
    p.pos++;
    skip_whitespace(p);
    if (kind_at(p) != tok::COLON) return none();
    p.pos++;
    uint64_t from = pending_len(b);
    uint32_t state = 0;
    uint64_t mark = 0;
    uint64_t blocks = 0;
    uint64_t others = 0;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (nested && (k == tok::SEMICOLON || k == tok::RBRACE)) break;
        Result<Cv*> v = b_component(b);
        if (v.status) return fail();
        Cv* x = v.value;
        // A url() or string the end of the sheet closed stands as it is: the marker after it is
        // a parse error, not part of the value.
        if (x->kind == ERROR && (x->code == ERR_EOF_IN_URL || x->code == ERR_EOF_IN_STRING)) continue;
        if (x->kind == tok::WHITESPACE) {
            // importance state unchanged
        } else if (state == 0 && is_bang(x)) {
            state = 1;
            mark = pending_len(b) - from;
        } else if (state == 1 && is_important_ident(x)) {
            state = 2;
        } else {
            state = 0;
        }
        if (x->kind == BLOCK_BRACE) blocks++;
        else if (x->kind != tok::WHITESPACE) others++;
        if (pend(b, x)) return fail();
    }
    uint32_t flags = 0;
    if (state == 2) {
        flags = FLAG_IMPORTANT;
        pending_cut(b, from + mark);
        others = others >= 2 ? others - 2 : 0;
    }
    if (block_value_check && blocks >= 1 && (others >= 1 || blocks >= 2)) {
        pending_cut(b, from);
        return none();
    }
    Result<Cv*> d = make_named(b, DECLARATION, name_at, from);
    if (d.status == STATUS_OK) d.value->flags = flags;
    return d;
}

uint32_t b_skip_bad_declaration(Build& b, bool nested) {
    CvParser& p = b.p;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::SEMICOLON) {
            p.pos++;
            return STATUS_OK;
        }
        if (nested && k == tok::RBRACE) return STATUS_OK;
        Result<Cv*> v = b_component(b);
        if (v.status) return STATUS_NO_MEMORY;
        if (!v.value) return STATUS_OK;
    }
    return STATUS_OK;
}

}  // namespace

Result<Cv*> preserved_token(CvParser& p) {
    Build b = build_new(p);
    return b_token(b);
}

Result<Cv*> consume_simple_block(CvParser& p, uint32_t opening) {
    Build b = build_new(p);
    return b_block(b, opening);
}

Result<Cv*> consume_function(CvParser& p, uint64_t fn_index) {
    Build b = build_new(p);
    return b_function(b, fn_index);
}

Result<Cv*> consume_component_value(CvParser& p) {
    Build b = build_new(p);
    return b_component(b);
}

Result<Cv*> consume_at_rule(CvParser& p, bool nested) {
    Build b = build_new(p);
    return b_at_rule(b, nested);
}

Result<Cv*> consume_qualified_rule(CvParser& p, bool nested) {
    Build b = build_new(p);
    return b_qualified_rule(b, nested);
}

Result<Cv*> consume_declaration(CvParser& p, bool nested, bool block_value_check) {
    Build b = build_new(p);
    return b_declaration(b, nested, block_value_check);
}

uint32_t skip_bad_declaration(CvParser& p, bool nested) {
    Build b = build_new(p);
    return b_skip_bad_declaration(b, nested);
}

Result<Cv*> parse_component_value_list(CvParser& p) {
    Build b = build_new(p);
    while (!at_end(p)) {
        Result<Cv*> v = b_component(b);
        if (v.status || pend(b, v.value)) return fail();
    }
    return make_parent(b, LIST, 0);
}

Result<Cv*> parse_one_component_value(CvParser& p) {
    Build b = build_new(p);
    skip_whitespace(p);
    if (at_end(p)) return make_error(b, ERR_EMPTY);
    Result<Cv*> v = b_component(b);
    if (v.status) return v;
    skip_whitespace(p);
    if (!at_end(p)) return make_error(b, ERR_EXTRA_INPUT);
    return v;
}

namespace {

// The items of a declaration list, or with `nested` of a block's contents (which end at "}"):
// at-rules and declarations. What does not read as a declaration is skipped as a bad one in a
// list, and read again as a nested qualified rule in a block.
Result<Cv*> declaration_items(CvParser& p, bool nested) {
    Build b = build_new(p);
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::WHITESPACE || k == tok::SEMICOLON) {
            p.pos++;
            continue;
        }
        if (nested && k == tok::RBRACE) break;
        Result<Cv*> item;
        if (k == tok::AT_KEYWORD) {
            item = b_at_rule(b, nested);
        } else {
            uint64_t saved = p.pos;
            item = b_declaration(b, true, nested);
            if (item.status) return fail();
            if (!item.value) {
                p.pos = saved;
                if (nested) {
                    item = b_qualified_rule(b, true);
                } else {
                    if (b_skip_bad_declaration(b, false)) return fail();
                    item = make_error(b, ERR_INVALID);
                }
            }
        }
        if (item.status || pend(b, item.value)) return fail();
    }
    return make_parent(b, LIST, 0);
}

}  // namespace

Result<Cv*> parse_declaration_list(CvParser& p) { return declaration_items(p, false); }

Result<Cv*> parse_block_contents(CvParser& p) { return declaration_items(p, true); }

Result<Cv*> parse_one_declaration(CvParser& p) {
    Build b = build_new(p);
    skip_whitespace(p);
    if (at_end(p)) return make_error(b, ERR_EMPTY);
    if (kind_at(p) != tok::IDENT) return make_error(b, ERR_INVALID);
    Result<Cv*> d = b_declaration(b, false, false);
    if (d.status) return d;
    if (!d.value) return make_error(b, ERR_INVALID);
    return d;
}

Result<Cv*> parse_one_rule(CvParser& p) {
    Build b = build_new(p);
    skip_whitespace(p);
    if (at_end(p)) return make_error(b, ERR_EMPTY);
    Result<Cv*> r = kind_at(p) == tok::AT_KEYWORD ? b_at_rule(b, false) : b_qualified_rule(b, false);
    if (r.status) return r;
    if (r.value->kind == ERROR) return make_error(b, ERR_INVALID);
    skip_whitespace(p);
    if (!at_end(p)) return make_error(b, ERR_EXTRA_INPUT);
    return r;
}

Result<Cv*> parse_rules(CvParser& p, bool top_level) {
    Build b = build_new(p);
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::WHITESPACE || (top_level && (k == tok::CDO || k == tok::CDC))) {
            p.pos++;
            continue;
        }
        Result<Cv*> r = k == tok::AT_KEYWORD ? b_at_rule(b, false) : b_qualified_rule(b, false);
        if (r.status || pend(b, r.value)) return fail();
    }
    return make_parent(b, LIST, 0);
}

uint64_t now_us_cv() { return sys::now_us(); }

namespace {

Result<Cv*> b_at_regel_kopf(Build& b) {
    CvParser& p = b.p;
    uint64_t name_at = p.pos;
    p.pos++;
    uint64_t mark = pending_len(b);
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::SEMICOLON) {
            p.pos++;
            break;
        }
        if (k == tok::LBRACE) break;
        Result<Cv*> v = b_component(b);
        if (v.status || pend(b, v.value)) return fail();
    }
    return make_rule(b, AT_RULE, name_at, mark, ~uint64_t(0), false);
}

CvStep b_block_weiter(Build& b, Cv* block, uint64_t deadline) {
    CvParser& p = b.p;
    uint64_t count = 0;
    for (;;) {
        if (at_end(p)) return CvStep{STATUS_OK, 1};
        if (kind_at(p) == tok::RBRACE) {
            p.pos++;
            return CvStep{STATUS_OK, 1};
        }
        Result<Cv*> v = b_component(b);
        if (v.status || kids_append(block, v.value)) return CvStep{STATUS_NO_MEMORY, 0};
        count++;
        if (count % STEP_CLOCK_EVERY == 0 && now_us_cv() >= deadline) return CvStep{STATUS_OK, 0};
    }
}

uint32_t finish_half(Cv* list, CvHalf& half) {
    Cv* rule = half.rule;
    gc::set(rule, &rule->extra, half.block->kids);
    rule->flags |= FLAG_BLOCK;
    half.block = nullptr;
    half.rule = nullptr;
    return kids_append(list, rule);
}

}  // namespace

Result<Cv*> at_regel_kopf(CvParser& p) {
    Build b = build_new(p);
    return b_at_regel_kopf(b);
}

CvStep block_weiter(CvParser& p, Cv* block, uint64_t deadline) {
    Build b = build_new(p);
    return b_block_weiter(b, block, deadline);
}

CvStep parse_stylesheet_step(CvParser& p, Cv* list, CvHalf& half, uint64_t deadline) {
    Build b = build_new(p);
    if (half.block) {
        CvStep s = b_block_weiter(b, half.block, deadline);
        if (s.status || !s.finished) return CvStep{s.status, 0};
        if (finish_half(list, half)) return CvStep{STATUS_NO_MEMORY, 0};
    }
    uint64_t count = 0;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::WHITESPACE || k == tok::CDO || k == tok::CDC) {
            p.pos++;
        } else if (k == tok::AT_KEYWORD) {
            Result<Cv*> r = b_at_regel_kopf(b);
            if (r.status) return CvStep{STATUS_NO_MEMORY, 0};
            // A prelude ended by ";" has no block, even when a "{" follows: that "{" starts the
            // next (qualified) rule, as in the whole-sheet parse.
            bool ended_by_semicolon = tok::tok_kind(*p.tokens, p.pos - 1) == tok::SEMICOLON;
            if (!ended_by_semicolon && kind_at(p) == tok::LBRACE) {
                p.pos++;
                Result<Cv*> blk = cv_new(BLOCK_BRACE);
                if (blk.status) return CvStep{STATUS_NO_MEMORY, 0};
                half.block = blk.value;
                half.rule = r.value;
                CvStep s = b_block_weiter(b, half.block, deadline);
                if (s.status || !s.finished) return CvStep{s.status, 0};
                if (finish_half(list, half)) return CvStep{STATUS_NO_MEMORY, 0};
            } else if (kids_append(list, r.value)) {
                return CvStep{STATUS_NO_MEMORY, 0};
            }
        } else {
            Result<Cv*> q = b_qualified_rule(b, false);
            if (q.status || kids_append(list, q.value)) return CvStep{STATUS_NO_MEMORY, 0};
        }
        count++;
        if (count % STEP_CLOCK_EVERY == 0 && now_us_cv() >= deadline) return CvStep{STATUS_OK, 0};
    }
    return CvStep{STATUS_OK, 1};
}

// The map of edited sheets. Its cell is the first word of one page registered as a heap root,
// so the recorded lists and their owners stay alive until their entries go.
namespace {
uint64_t* g_om_cell = nullptr;
}

OmMap* om_map(bool create) {
    if (!g_om_cell) {
        if (!create || !cv_type()) return nullptr;
        int64_t a = sys::mmap(nullptr, mem::PAGE, sys::PROT_READ | sys::PROT_WRITE,
                              sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
        if (a < 0) return nullptr;
        uint64_t* cell = reinterpret_cast<uint64_t*>(a);
        if (gc::root_add(cell) != 0) {
            (void)sys::munmap(cell, mem::PAGE);  // nothing else to do with a page we cannot use
            return nullptr;
        }
        g_om_cell = cell;
    }
    if (!*g_om_cell) {
        if (!create) return nullptr;
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        if (m.status) return nullptr;
        *g_om_cell = reinterpret_cast<uint64_t>(m.value);  // a root slot, not a heap record
    }
    return reinterpret_cast<OmMap*>(*g_om_cell);
}

void om_set(Node* owner, Cv* list) {
    OmMap* m = om_map(true);
    if (!m) return;
    (void)gc::map_put(m, reinterpret_cast<uint64_t>(owner), reinterpret_cast<uint64_t>(list));  // unrecorded on failure
}

Cv* om_get(Node* owner) {
    OmMap* m = om_map(false);
    uint64_t v = 0;
    if (!m || !gc::map_get(m, reinterpret_cast<uint64_t>(owner), &v)) return nullptr;
    return reinterpret_cast<Cv*>(v);
}

void om_drop(Node* owner) {
    OmMap* m = om_map(false);
    if (m) (void)gc::map_remove(m, reinterpret_cast<uint64_t>(owner));
}

void om_clear() {
    if (g_om_cell) *g_om_cell = 0;
}

uint64_t om_count() { return gc::map_count(om_map(false)); }

}  // namespace cv
