#include "css/cv.h"

#include <cstddef>

#include "html/node.h"
#include "platform/sys.h"

namespace cv {

namespace {

uint32_t g_cv_type = 0;

// A Cv made by the parser with its value Chain (and a dimension's unit Chain) in the same record:
// one allocation and one traced record per token instead of two or three. The chains are ordinary
// Chains that happen to lie inside the Cv's record; a reference to one keeps the whole record.
struct CvValued {
    Cv cv;
    Chain value;
};
struct CvDim {
    Cv cv;
    Chain value;
    Chain unit;
};
constexpr uint64_t W = 8;
constexpr uint64_t CV_REFS = gc::ref_bit(0) | gc::ref_bit(1) | gc::ref_bit(2) | gc::ref_bit(3);
static_assert(sizeof(Cv) == 6 * W && sizeof(Chain) == 6 * W);
static_assert(offsetof(CvValued, value) == 6 * W && offsetof(CvDim, unit) == 12 * W);
static_assert(offsetof(Chain, first) == 0 && offsetof(Chain, last) == W);
constexpr uint64_t CHAIN_REFS_AT_6 = gc::ref_bit(6) | gc::ref_bit(7);
constexpr uint64_t CHAIN_REFS_AT_12 = gc::ref_bit(12) | gc::ref_bit(13);
uint32_t g_valued_type = 0;
uint32_t g_dim_type = 0;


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

uint32_t valued_types() {
    if (g_dim_type) return STATUS_OK;
    if (!cv_type()) return STATUS_NO_MEMORY;
    if (!g_valued_type)
        g_valued_type = gc::type_new({"Cv+Chain", sizeof(CvValued), gc::TRACE_MAP, CV_REFS | CHAIN_REFS_AT_6, nullptr});
    if (!g_valued_type) return STATUS_NO_MEMORY;
    g_dim_type = gc::type_new(
        {"Cv+Chains", sizeof(CvDim), gc::TRACE_MAP, CV_REFS | CHAIN_REFS_AT_6 | CHAIN_REFS_AT_12, nullptr});
    return g_dim_type ? STATUS_OK : STATUS_NO_MEMORY;
}

// Copies the pool's code points from off into an empty chain; a code point beyond the pool reads as 0.
uint32_t chain_fill(Chain* c, const CssTokens& t, uint64_t off, uint64_t len) {
    if (off <= t.pool.len && len <= t.pool.len - off) return node::chain_push_units(c, t.pool.ptr + off, len).status;
    for (uint64_t i = 0; i < len; i++) {
        Flag f = node::chain_push(c, tok::tok_pool_at(t, off + i));
        if (f.status) return f.status;
    }
    return STATUS_OK;
}

// A Cv of the kind whose value is a fresh Chain of the pool range (off, len), and with_unit a
// second one for the unit, both inside the Cv's own record.
Result<Cv*> cv_new_valued(uint32_t kind, const CssTokens& t, uint64_t off, uint64_t len, bool with_unit,
                          uint64_t unit_off, uint64_t unit_len) {
    if (valued_types() != STATUS_OK) return Result<Cv*>{STATUS_NO_MEMORY, nullptr};
    Result<void*> r = gc::alloc(with_unit ? g_dim_type : g_valued_type);
    if (r.status) return Result<Cv*>{STATUS_NO_MEMORY, nullptr};
    CvValued* v = static_cast<CvValued*>(r.value);
    Cv* c = &v->cv;
    c->kind = kind;
    gc::set(c, &c->value, &v->value);
    if (chain_fill(&v->value, t, off, len) != STATUS_OK) return Result<Cv*>{STATUS_NO_MEMORY, nullptr};
    if (with_unit) {
        CvDim* d = static_cast<CvDim*>(r.value);
        gc::set(c, &c->unit, &d->unit);
        if (chain_fill(&d->unit, t, unit_off, unit_len) != STATUS_OK) return Result<Cv*>{STATUS_NO_MEMORY, nullptr};
    }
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

Result<Cv*> preserved_token(CvParser& p) {
    uint32_t k = kind_at(p);
    uint64_t i = p.pos;
    p.pos++;
    switch (k) {
    case tok::BAD_STRING: return cv_error(ERR_BAD_STRING);
    case tok::EOF_IN_STRING: return cv_error(ERR_EOF_IN_STRING);
    case tok::BAD_URL: return cv_error(ERR_BAD_URL);
    case tok::EOF_IN_URL: return cv_error(ERR_EOF_IN_URL);
    case tok::RBRACE: return cv_error(ERR_STRAY_BRACE);
    case tok::RBRACKET: return cv_error(ERR_STRAY_BRACKET);
    case tok::RPAREN: return cv_error(ERR_STRAY_PAREN);
    default: break;
    }
    const CssTokens& t = *p.tokens;
    uint32_t vlen = k == tok::UNICODE_RANGE ? 0 : tok::tok_value_len(t, i);
    Result<Cv*> r = k != tok::UNICODE_RANGE && (always_valued(k) || vlen > 0)
                        ? cv_new_valued(k, t, tok::tok_value_off(t, i), vlen, k == tok::DIMENSION,
                                        k == tok::DIMENSION ? tok::tok_unit_off(t, i) : 0,
                                        k == tok::DIMENSION ? tok::tok_unit_len(t, i) : 0)
                        : cv_new(k);
    if (r.status) return fail();
    Cv* c = r.value;
    c->flags = tok::tok_flags(t, i);
    if (k == tok::UNICODE_RANGE) {
        c->code = tok::tok_range_start(t, i);
        c->code_end = tok::tok_range_end(t, i);
    }
    return r;
}

Result<Cv*> consume_simple_block(CvParser& p, uint32_t opening) {
    Result<Cv*> r = cv_new(block_kind_of(opening));
    if (r.status) return r;
    uint32_t closing = closing_of(opening);
    while (!at_end(p)) {
        if (kind_at(p) == closing) {
            p.pos++;
            break;
        }
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(r.value, v.value)) return fail();
    }
    return r;
}

Result<Cv*> consume_function(CvParser& p, uint64_t fn_index) {
    const CssTokens& t = *p.tokens;
    Result<Cv*> r =
        cv_new_valued(FUNCTION, t, tok::tok_value_off(t, fn_index), tok::tok_value_len(t, fn_index), false, 0, 0);
    if (r.status) return fail();
    while (!at_end(p)) {
        if (kind_at(p) == tok::RPAREN) {
            p.pos++;
            break;
        }
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(r.value, v.value)) return fail();
    }
    return r;
}

// Recursion is bounded by MAX_DEPTH: each open block or function costs two frames.
Result<Cv*> consume_component_value(CvParser& p) {
    uint32_t k = kind_at(p);
    if (k == tok::LBRACE || k == tok::LBRACKET || k == tok::LPAREN || k == tok::FUNCTION) {
        uint64_t idx = p.pos;
        p.pos++;
        if (p.depth >= MAX_DEPTH) return cv_error(ERR_INVALID);
        p.depth++;
        Result<Cv*> r = k == tok::FUNCTION ? consume_function(p, idx) : consume_simple_block(p, k);
        p.depth--;
        return r;
    }
    return preserved_token(p);
}

namespace {

// Consumes a {} block whose opener is at pos into the rule's extra and sets its block flag.
uint32_t rule_block(CvParser& p, Cv* rule) {
    p.pos++;
    p.depth++;
    Result<Cv*> b = consume_simple_block(p, tok::LBRACE);
    p.depth--;
    if (b.status) return STATUS_NO_MEMORY;
    gc::set(rule, &rule->extra, b.value->kids);
    rule->flags |= FLAG_BLOCK;
    return STATUS_OK;
}

Result<Cv*> name_of_token(CvParser& p, uint32_t kind) {
    const CssTokens& t = *p.tokens;
    Result<Cv*> r = cv_new_valued(kind, t, tok::tok_value_off(t, p.pos), tok::tok_value_len(t, p.pos), false, 0, 0);
    if (r.status) return fail();
    p.pos++;
    return r;
}

}  // namespace

Result<Cv*> consume_at_rule(CvParser& p, bool nested) {
    Result<Cv*> r = name_of_token(p, AT_RULE);
    if (r.status) return r;
    for (;;) {
        uint32_t k = kind_at(p);
        if (at_end(p)) return r;
        if (k == tok::SEMICOLON) {
            p.pos++;
            return r;
        }
        if (k == tok::LBRACE) {
            if (rule_block(p, r.value)) return fail();
            return r;
        }
        if (nested && k == tok::RBRACE) return r;
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(r.value, v.value)) return fail();
    }
}

Result<Cv*> consume_qualified_rule(CvParser& p, bool nested) {
    Result<Cv*> r = cv_new(QUALIFIED_RULE);
    if (r.status) return r;
    for (;;) {
        if (at_end(p)) return cv_error(ERR_INVALID);
        uint32_t k = kind_at(p);
        if (nested && k == tok::SEMICOLON) {
            p.pos++;
            return cv_error(ERR_INVALID);
        }
        if (nested && k == tok::RBRACE) return cv_error(ERR_INVALID);
        if (k == tok::LBRACE) {
            if (rule_block(p, r.value)) return fail();
            return r;
        }
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(r.value, v.value)) return fail();
    }
}

Result<Cv*> consume_declaration(CvParser& p, bool nested, bool block_value_check) {
    if (kind_at(p) != tok::IDENT) return none();
    uint64_t name_at = p.pos;
    p.pos++;
    skip_whitespace(p);
    if (kind_at(p) != tok::COLON) return none();
    p.pos++;
    uint64_t after_colon = p.pos;
    p.pos = name_at;
    Result<Cv*> r = name_of_token(p, DECLARATION);
    if (r.status) return r;
    p.pos = after_colon;
    Cv* d = r.value;
    uint32_t state = 0;
    uint64_t mark = 0;
    uint64_t blocks = 0;
    uint64_t others = 0;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (nested && (k == tok::SEMICOLON || k == tok::RBRACE)) break;
        Result<Cv*> v = consume_component_value(p);
        if (v.status) return fail();
        Cv* x = v.value;
        if (x->kind == tok::WHITESPACE) {
            // importance state unchanged
        } else if (state == 0 && is_bang(x)) {
            state = 1;
            mark = cv_kids_count(d);
        } else if (state == 1 && is_important_ident(x)) {
            state = 2;
        } else {
            state = 0;
        }
        if (x->kind == BLOCK_BRACE) blocks++;
        else if (x->kind != tok::WHITESPACE) others++;
        if (kids_append(d, x)) return fail();
    }
    if (state == 2) {
        d->flags |= FLAG_IMPORTANT;
        cv_truncate(d, mark);
        others = others >= 2 ? others - 2 : 0;
    }
    if (block_value_check && blocks >= 1 && (others >= 1 || blocks >= 2)) return none();
    return r;
}

uint32_t skip_bad_declaration(CvParser& p, bool nested) {
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::SEMICOLON) {
            p.pos++;
            return STATUS_OK;
        }
        if (nested && k == tok::RBRACE) return STATUS_OK;
        Result<Cv*> v = consume_component_value(p);
        if (v.status) return STATUS_NO_MEMORY;
        if (!v.value) return STATUS_OK;
    }
    return STATUS_OK;
}

Result<Cv*> parse_component_value_list(CvParser& p) {
    Result<Cv*> l = list_new();
    if (l.status) return l;
    while (!at_end(p)) {
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(l.value, v.value)) return fail();
    }
    return l;
}

Result<Cv*> parse_one_component_value(CvParser& p) {
    skip_whitespace(p);
    if (at_end(p)) return cv_error(ERR_EMPTY);
    Result<Cv*> v = consume_component_value(p);
    if (v.status) return v;
    skip_whitespace(p);
    if (!at_end(p)) return cv_error(ERR_EXTRA_INPUT);
    return v;
}

namespace {

// The items of a declaration list, or with `nested` of a block's contents (which end at "}"):
// at-rules and declarations. What does not read as a declaration is skipped as a bad one in a
// list, and read again as a nested qualified rule in a block.
Result<Cv*> declaration_items(CvParser& p, bool nested) {
    Result<Cv*> l = list_new();
    if (l.status) return l;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::WHITESPACE || k == tok::SEMICOLON) {
            p.pos++;
            continue;
        }
        if (nested && k == tok::RBRACE) break;
        Result<Cv*> item;
        if (k == tok::AT_KEYWORD) {
            item = consume_at_rule(p, nested);
        } else {
            uint64_t saved = p.pos;
            item = consume_declaration(p, true, nested);
            if (item.status) return fail();
            if (!item.value) {
                p.pos = saved;
                if (nested) {
                    item = consume_qualified_rule(p, true);
                } else {
                    if (skip_bad_declaration(p, false)) return fail();
                    item = cv_error(ERR_INVALID);
                }
            }
        }
        if (item.status || kids_append(l.value, item.value)) return fail();
    }
    return l;
}

}  // namespace

Result<Cv*> parse_declaration_list(CvParser& p) { return declaration_items(p, false); }

Result<Cv*> parse_block_contents(CvParser& p) { return declaration_items(p, true); }

Result<Cv*> parse_one_declaration(CvParser& p) {
    skip_whitespace(p);
    if (at_end(p)) return cv_error(ERR_EMPTY);
    if (kind_at(p) != tok::IDENT) return cv_error(ERR_INVALID);
    Result<Cv*> d = consume_declaration(p, false, false);
    if (d.status) return d;
    if (!d.value) return cv_error(ERR_INVALID);
    return d;
}

Result<Cv*> parse_one_rule(CvParser& p) {
    skip_whitespace(p);
    if (at_end(p)) return cv_error(ERR_EMPTY);
    Result<Cv*> r = kind_at(p) == tok::AT_KEYWORD ? consume_at_rule(p, false) : consume_qualified_rule(p, false);
    if (r.status) return r;
    if (r.value->kind == ERROR) return cv_error(ERR_INVALID);
    skip_whitespace(p);
    if (!at_end(p)) return cv_error(ERR_EXTRA_INPUT);
    return r;
}

Result<Cv*> parse_rules(CvParser& p, bool top_level) {
    Result<Cv*> l = list_new();
    if (l.status) return l;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::WHITESPACE || (top_level && (k == tok::CDO || k == tok::CDC))) {
            p.pos++;
            continue;
        }
        Result<Cv*> r = k == tok::AT_KEYWORD ? consume_at_rule(p, false) : consume_qualified_rule(p, false);
        if (r.status || kids_append(l.value, r.value)) return fail();
    }
    return l;
}

uint64_t now_us_cv() { return sys::now_us(); }

Result<Cv*> at_regel_kopf(CvParser& p) {
    Result<Cv*> r = name_of_token(p, AT_RULE);
    if (r.status) return r;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::SEMICOLON) {
            p.pos++;
            break;
        }
        if (k == tok::LBRACE) break;
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(r.value, v.value)) return fail();
    }
    return r;
}

CvStep block_weiter(CvParser& p, Cv* block, uint64_t deadline) {
    uint64_t count = 0;
    for (;;) {
        if (at_end(p)) return CvStep{STATUS_OK, 1};
        if (kind_at(p) == tok::RBRACE) {
            p.pos++;
            return CvStep{STATUS_OK, 1};
        }
        Result<Cv*> v = consume_component_value(p);
        if (v.status || kids_append(block, v.value)) return CvStep{STATUS_NO_MEMORY, 0};
        count++;
        if (count % STEP_CLOCK_EVERY == 0 && now_us_cv() >= deadline) return CvStep{STATUS_OK, 0};
    }
}

namespace {

uint32_t finish_half(Cv* list, CvHalf& half) {
    Cv* rule = half.rule;
    gc::set(rule, &rule->extra, half.block->kids);
    rule->flags |= FLAG_BLOCK;
    half.block = nullptr;
    half.rule = nullptr;
    return kids_append(list, rule);
}

}  // namespace

CvStep parse_stylesheet_step(CvParser& p, Cv* list, CvHalf& half, uint64_t deadline) {
    if (half.block) {
        CvStep s = block_weiter(p, half.block, deadline);
        if (s.status || !s.finished) return CvStep{s.status, 0};
        if (finish_half(list, half)) return CvStep{STATUS_NO_MEMORY, 0};
    }
    uint64_t count = 0;
    while (!at_end(p)) {
        uint32_t k = kind_at(p);
        if (k == tok::WHITESPACE || k == tok::CDO || k == tok::CDC) {
            p.pos++;
        } else if (k == tok::AT_KEYWORD) {
            Result<Cv*> r = at_regel_kopf(p);
            if (r.status) return CvStep{STATUS_NO_MEMORY, 0};
            // A prelude ended by ";" has no block, even when a "{" follows: that "{" starts the
            // next (qualified) rule, as in the whole-sheet parse.
            bool ended_by_semicolon = tok::tok_kind(*p.tokens, p.pos - 1) == tok::SEMICOLON;
            if (!ended_by_semicolon && kind_at(p) == tok::LBRACE) {
                p.pos++;
                Result<Cv*> b = cv_new(BLOCK_BRACE);
                if (b.status) return CvStep{STATUS_NO_MEMORY, 0};
                half.block = b.value;
                half.rule = r.value;
                CvStep s = block_weiter(p, half.block, deadline);
                if (s.status || !s.finished) return CvStep{s.status, 0};
                if (finish_half(list, half)) return CvStep{STATUS_NO_MEMORY, 0};
            } else if (kids_append(list, r.value)) {
                return CvStep{STATUS_NO_MEMORY, 0};
            }
        } else {
            Result<Cv*> q = consume_qualified_rule(p, false);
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
