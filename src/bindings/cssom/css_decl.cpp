// Inline declarations as the text of the style attribute. The text is split into declarations
// with the CSS tokenizer, so that a ";" or ":" inside a string, url(), comment or bracketed block
// stays inside its declaration; a rewrite copies every declaration it does not touch as written.
#include "bindings/cssom/cssom.h"
#include "css/cascade_decl.h"
#include "css/cascade_props.h"
#include "css/clip.h"
#include "css/cv.h"
#include "css/tok.h"
#include "html/api.h"

namespace domjs {

namespace {

constexpr uint32_t BSLASH = 0x5C;
constexpr uint32_t LONGHAND_COUNT = 128;  // property ids below it are longhands

// The scan of one text: the tokenizer's cursor over the preprocessed copy, the way back to the
// text's own offsets (a CR LF pair is one line feed there), and the blocks open at the cursor.
struct Scan {
    CssTokens& t;
    const CpBuf& text;
    const CpBuf* want;  // the name asked for, or none
    TokCursor c;
    CpBuf map;    // preprocessed offset -> text offset; empty when both are the same
    CpBuf stack;  // the closer each open block waits for
    uint8_t comment_open;
    uint8_t eof_marker;
};

void tokens_reset(CssTokens& t) {
    t.kind.len = t.value_off.len = t.value_len.len = 0;
    t.unit_off.len = t.unit_len.len = t.flags.len = 0;
    t.pool.len = 0;
}

uint64_t orig(const Scan& s, uint64_t p) {
    if (s.map.len == 0) return p < s.text.len ? p : s.text.len;
    return p < s.map.len ? s.map.ptr[p] : s.text.len;
}

// Preprocesses the text into the record's source; false when memory ran out.
bool scan_open(Scan& s) {
    mem::cp_init(s.map);
    mem::cp_init(s.stack);
    s.comment_open = s.eof_marker = 0;
    tok::tokens_clear(s.t);
    tok::preprocess(s.t, s.text.ptr, s.text.len);
    const CpBuf& src = s.t.source;
    s.c = TokCursor{src.ptr, src.len, 0};
    if (src.len == s.text.len) return true;
    mem::cp_reserve(s.map, src.len + 1);
    if (s.map.cap < src.len + 1) return false;
    uint64_t i = 0, j = 0;
    while (i < s.text.len && j < src.len) {
        s.map.ptr[j++] = uint32_t(i);
        i += (s.text.ptr[i] == 0x0D && i + 1 < s.text.len && s.text.ptr[i + 1] == 0x0A) ? 2 : 1;
    }
    if (j != src.len) return false;  // the source was cut where memory ran out
    s.map.ptr[j] = uint32_t(s.text.len);
    s.map.len = j + 1;
    return true;
}

void scan_close(Scan& s) {
    mem::cp_free(s.map);
    mem::cp_free(s.stack);
}

// Comments before the next token; notes one the text leaves open.
void skip_comments(Scan& s) {
    TokCursor& c = s.c;
    while (c.pos + 1 < c.len && c.src[c.pos] == '/' && c.src[c.pos + 1] == '*') {
        uint64_t p = c.pos + 2;
        while (p + 1 < c.len && !(c.src[p] == '*' && c.src[p + 1] == '/')) p++;
        if (p + 1 >= c.len) {
            c.pos = c.len;
            s.comment_open = 1;
            return;
        }
        c.pos = p + 2;
    }
}

bool ascii_ci_eq_pool(const CssTokens& t, uint32_t off, uint32_t len, const char* s, uint32_t n) {
    if (len != n) return false;
    for (uint32_t k = 0; k < n; k++)
        if (tok::ascii_lower(tok::tok_pool_at(t, off + k)) != uint32_t(s[k])) return false;
    return true;
}

bool pool_name_eq(const CssTokens& t, uint32_t off, uint32_t len, const CpBuf& name) {
    const CpBuf v{t.pool.ptr + off, len, len};
    return off + uint64_t(len) <= t.pool.len && decl_name_eq(v, name);
}

// The text end moved back over whitespace, keeping a space an odd run of backslashes escapes.
uint64_t trim_end(const CpBuf& text, uint64_t start, uint64_t end) {
    while (end > start && is_sp(text.ptr[end - 1])) end--;
    if (end < text.len && end > start && text.ptr[end - 1] == BSLASH && is_sp(text.ptr[end])) {
        uint64_t run = 0;
        for (uint64_t k = end; k > start && text.ptr[k - 1] == BSLASH; k--) run++;
        if (run & 1) end++;
    }
    return end;
}

uint64_t skip_sp(const CpBuf& text, uint64_t p, uint64_t end) {
    while (p < end && is_sp(text.ptr[p])) p++;
    return p;
}

// The next declaration: false at the end of the text. Tokens are read one at a time and dropped,
// so the record stays small whatever the length of the text.
bool scan_next(Scan& s, DeclSpan& d) {
    TokCursor& c = s.c;
    if (c.pos >= c.len) return false;
    d = DeclSpan{};
    const uint64_t seg_start = c.pos;
    uint64_t seg_end = c.len;
    uint32_t sig = 0;          // significant tokens seen
    uint8_t name_match = 0;
    uint64_t last_end = 0;     // preprocessed end of the last significant token of the value
    uint64_t bang_start = 0;   // start of a top-level "!" that the last significant token follows
    uint8_t bang_last = 0;     // the last significant token is that "!"
    uint8_t important = 0;
    uint64_t value_from = 0;
    s.stack.len = 0;
    s.eof_marker = 0;
    while (c.pos < c.len) {
        skip_comments(s);
        if (c.pos >= c.len) break;
        const uint64_t tok_start = c.pos;
        tokens_reset(s.t);
        tok::consume_token(c, s.t);
        if (c.pos == tok_start) c.pos++;
        const uint64_t tok_end = c.pos;
        bool end_decl = false;
        for (uint64_t i = 0; i < s.t.kind.len; i++) {
            const uint32_t k = s.t.kind.ptr[i];
            if (k == tok::WHITESPACE) continue;
            if (k == tok::EOF_IN_STRING || k == tok::EOF_IN_URL) {
                s.eof_marker = 1;
                continue;
            }
            const bool top = s.stack.len == 0;
            if (top && k == tok::SEMICOLON) {
                end_decl = true;
                break;
            }
            switch (k) {
                case tok::FUNCTION:
                case tok::LPAREN: mem::cp_push(s.stack, tok::RPAREN); break;
                case tok::LBRACKET: mem::cp_push(s.stack, tok::RBRACKET); break;
                case tok::LBRACE: mem::cp_push(s.stack, tok::RBRACE); break;
                case tok::RPAREN:
                case tok::RBRACKET:
                case tok::RBRACE:
                    if (!top && s.stack.ptr[s.stack.len - 1] == k) s.stack.len--;
                    break;
                default: break;
            }
            sig++;
            if (sig == 1) {
                if (k == tok::IDENT) {
                    d.name_start = orig(s, tok_start);
                    d.name_end = orig(s, tok_end);
                    const uint32_t off = tok::tok_value_off(s.t, i), len = tok::tok_value_len(s.t, i);
                    name_match = s.want && pool_name_eq(s.t, off, len, *s.want) ? 1 : 0;
                } else {
                    sig = 3;  // no name: nothing after it is read as one
                }
                continue;
            }
            if (sig == 2) {
                if (k == tok::COLON) {
                    d.named = 1;
                    d.match = name_match;
                    value_from = tok_end;
                    last_end = tok_end;
                } else {
                    sig = 3;
                }
                continue;
            }
            if (!d.named) continue;
            // Within the value: the priority is a top-level "!" and the word important, last.
            const bool is_bang = top && k == tok::DELIM && tok::tok_value_len(s.t, i) == 1 &&
                                 tok::tok_pool_at(s.t, tok::tok_value_off(s.t, i)) == '!';
            const bool is_imp = k == tok::IDENT && ascii_ci_eq_pool(s.t, tok::tok_value_off(s.t, i),
                                                                    tok::tok_value_len(s.t, i), "important", 9);
            if (is_imp && bang_last) {
                important = 1;
            } else {
                important = 0;
                if (is_bang) bang_start = tok_start;
            }
            bang_last = is_bang ? 1 : 0;
            last_end = tok_end;
        }
        if (end_decl) {
            seg_end = tok_start;
            break;
        }
    }
    const uint8_t open = s.stack.len || s.eof_marker || s.comment_open;
    // The declaration in the text's own offsets.
    const uint64_t a = orig(s, seg_start), b = orig(s, seg_end);
    d.start = skip_sp(s.text, a, b);
    d.end = trim_end(s.text, d.start, b);
    if (seg_end >= c.len) {
        d.open = open;
        if (d.end > d.start && s.text.ptr[d.end - 1] == BSLASH) d.open = 1;  // an escape left at the end
    }
    if (d.named) {
        d.important = important;
        const uint64_t vs = orig(s, value_from);
        const uint64_t ve = important ? orig(s, bang_start) : orig(s, last_end);
        d.value_start = skip_sp(s.text, vs, ve > vs ? ve : vs);
        d.value_end = ve > d.value_start ? trim_end(s.text, d.value_start, ve) : d.value_start;
    }
    return true;
}

void push_range(CpBuf& out, const CpBuf& text, uint64_t a, uint64_t b) {
    for (uint64_t i = a; i < b && i < text.len; i++) mem::cp_push(out, text.ptr[i]);
}

void push_ascii(CpBuf& out, const char* s, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) mem::cp_push(out, uint8_t(s[i]));
}

void emit_decl(CpBuf& out, const CpBuf& name, const CpBuf& value, uint8_t important) {
    if (out.len) push_ascii(out, "; ", 2);
    push_range(out, name, 0, name.len);
    push_ascii(out, ": ", 2);
    push_range(out, value, 0, value.len);
    if (important) push_ascii(out, " !important", 11);
}

uint64_t expected_len(const CpBuf& out) { return out.len; }

bool is_custom_at(const CpBuf& text, uint64_t a, uint64_t b) {
    return b >= a + 2 && text.ptr[a] == '-' && text.ptr[a + 1] == '-';
}

uint32_t name_hash(const CpBuf& text, uint64_t a, uint64_t b) {
    const bool custom = is_custom_at(text, a, b);
    uint32_t hv = 2166136261u;
    for (uint64_t i = a; i < b; i++) hv = (hv ^ (custom ? text.ptr[i] : tok::ascii_lower(text.ptr[i]))) * 16777619u;
    return hv;
}

bool span_eq(const CpBuf& text, uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1) {
    const CpBuf x{text.ptr + a0, a1 - a0, a1 - a0};
    const CpBuf y{text.ptr + b0, b1 - b0, b1 - b0};
    return decl_name_eq(x, y) != 0;
}

}  // namespace

uint32_t style_attr_id(DomHost& h) {
    if (!h.name_table) return 0;
    return names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("style"), 5);
}

void attr_to_cp(const Elem* e, uint32_t name, CpBuf& out) {
    mem::cp_clear(out);
    const Attr* a = e && name ? node::attr_find(e, name, node::NS_NONE) : nullptr;
    if (a && a->value) node::chain_after_cpbuf(a->value, out);
}

uint32_t set_attr_cp(Elem* e, uint32_t name, const CpBuf& text) {
    return api::dom_attr_set_text(e, name, node::NS_NONE, 0, text).status;
}

uint8_t is_sp(uint32_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x0C; }

uint8_t decl_name_eq(const CpBuf& a, const CpBuf& b) {
    if (a.len != b.len) return 0;
    const bool custom = a.len >= 2 && a.ptr[0] == '-' && a.ptr[1] == '-';
    for (uint64_t i = 0; i < a.len; i++) {
        const uint32_t x = custom ? a.ptr[i] : tok::ascii_lower(a.ptr[i]);
        const uint32_t y = custom ? b.ptr[i] : tok::ascii_lower(b.ptr[i]);
        if (x != y) return 0;
    }
    return 1;
}

DeclGot decl_get(CssTokens& t, const CpBuf& text, const CpBuf& name, CpBuf& out) {
    mem::cp_clear(out);
    DeclGot g{STATUS_OK, 0, 0};
    if (text.len > STYLE_TEXT_MAX) return g;
    Scan s{t, text, &name, {}, {}, {}, 0, 0};
    if (!scan_open(s)) {
        scan_close(s);
        g.status = STATUS_NO_MEMORY;
        return g;
    }
    DeclSpan d;
    uint64_t vs = 0, ve = 0;
    while (scan_next(s, d)) {
        if (!d.named || !d.match) continue;
        g.found = 1;
        g.important = d.important;
        vs = d.value_start;
        ve = d.value_end;
    }
    scan_close(s);
    if (g.found) push_range(out, text, vs, ve);
    if (out.len != (g.found ? ve - vs : 0)) g.status = STATUS_NO_MEMORY;
    return g;
}

uint32_t decl_set(CssTokens& t, const CpBuf& text, const CpBuf& name, const CpBuf& value, uint8_t important,
                  CpBuf& out) {
    mem::cp_clear(out);
    if (text.len > STYLE_TEXT_MAX) {
        // A text this long is not read, and not lost either: it stays as it is.
        mem::cp_copy_from(out, text);
        return out.len == text.len ? STATUS_OK : STATUS_NO_MEMORY;
    }
    Scan s{t, text, &name, {}, {}, {}, 0, 0};
    if (!scan_open(s)) {
        scan_close(s);
        return STATUS_NO_MEMORY;
    }
    uint64_t want = 0;  // the length out must reach: a shorter one means memory ran out
    bool done = false;
    DeclSpan d, last_open{};
    bool held = false;
    while (scan_next(s, d)) {
        if (d.named && d.match) {
            if (!done && value.len) {
                want += (out.len ? 2 : 0) + name.len + 2 + value.len + (important ? 11 : 0);
                emit_decl(out, name, value, important);
            }
            done = true;
            continue;
        }
        if (d.end <= d.start) continue;
        if (d.open) {
            // A declaration the text leaves open would swallow whatever followed it: it stays last.
            last_open = d;
            held = true;
            continue;
        }
        want += (out.len ? 2 : 0) + (d.end - d.start);
        if (out.len) push_ascii(out, "; ", 2);
        push_range(out, text, d.start, d.end);
    }
    scan_close(s);
    if (!done && value.len) {
        want += (out.len ? 2 : 0) + name.len + 2 + value.len + (important ? 11 : 0);
        emit_decl(out, name, value, important);
    }
    if (held) {
        want += (out.len ? 2 : 0) + (last_open.end - last_open.start);
        if (out.len) push_ascii(out, "; ", 2);
        push_range(out, text, last_open.start, last_open.end);
    }
    return expected_len(out) == want ? STATUS_OK : STATUS_NO_MEMORY;
}

DeclNames decl_names(CssTokens& t, const CpBuf& text, uint64_t index, CpBuf& out) {
    mem::cp_clear(out);
    DeclNames r{STATUS_OK, 0};
    if (text.len > STYLE_TEXT_MAX) return r;
    Scan s{t, text, nullptr, {}, {}, {}, 0, 0};
    CpBuf spans, table;
    mem::cp_init(spans);
    mem::cp_init(table);
    bool ok = scan_open(s);
    DeclSpan d;
    while (ok && scan_next(s, d)) {
        if (!d.named || d.name_end <= d.name_start) continue;
        mem::cp_push(spans, uint32_t(d.name_start));
        mem::cp_push(spans, uint32_t(d.name_end));
        ok = spans.len % 2 == 0 && spans.len >= 2 && spans.ptr[spans.len - 1] == uint32_t(d.name_end);
    }
    scan_close(s);
    const uint64_t n = spans.len / 2;
    // One slot a name, at most half full: each holds the ordinal (plus one) of the last declaration
    // of its name.
    uint64_t size = 16;
    while (size < 2 * n) size *= 2;
    if (ok && n) {
        mem::cp_reserve(table, size);
        ok = table.cap >= size;
    }
    if (ok && n) {
        table.len = size;
        for (uint64_t i = 0; i < size; i++) table.ptr[i] = 0;
        for (uint64_t k = 0; k < n; k++) {
            const uint64_t a = spans.ptr[2 * k], b = spans.ptr[2 * k + 1];
            for (uint64_t slot = name_hash(text, a, b) & (size - 1);; slot = (slot + 1) & (size - 1)) {
                const uint32_t e = table.ptr[slot];
                if (e == 0 || span_eq(text, spans.ptr[2 * (e - 1)], spans.ptr[2 * (e - 1) + 1], a, b)) {
                    table.ptr[slot] = uint32_t(k + 1);
                    break;
                }
            }
        }
        for (uint64_t k = 0; k < n; k++) {
            const uint64_t a = spans.ptr[2 * k], b = spans.ptr[2 * k + 1];
            uint32_t last = 0;
            for (uint64_t slot = name_hash(text, a, b) & (size - 1);; slot = (slot + 1) & (size - 1)) {
                const uint32_t e = table.ptr[slot];
                if (e == 0) break;
                if (span_eq(text, spans.ptr[2 * (e - 1)], spans.ptr[2 * (e - 1) + 1], a, b)) {
                    last = e;
                    break;
                }
            }
            if (last != k + 1) continue;
            if (r.count == index) {
                const bool custom = is_custom_at(text, a, b);
                for (uint64_t i = a; i < b; i++) mem::cp_push(out, custom ? text.ptr[i] : tok::ascii_lower(text.ptr[i]));
                if (out.len != b - a) ok = false;
            }
            r.count++;
        }
    }
    mem::cp_free(spans);
    mem::cp_free(table);
    if (!ok) {
        mem::cp_clear(out);
        r = DeclNames{STATUS_NO_MEMORY, 0};
    }
    return r;
}

Result<uint8_t> decl_name_ok(CssTokens& t, const CpBuf& name) {
    if (name.len == 0 || name.len > STYLE_TEXT_MAX) return {STATUS_OK, 0};
    tok::tokenize_ptr(t, name.ptr, name.len);
    if (t.kind.len != 1 || t.kind.ptr[0] != tok::IDENT || t.source.len != name.len) return {STATUS_OK, 0};
    // No escapes: the name is written as it is and must read back as itself.
    const uint32_t off = tok::tok_value_off(t, 0), len = tok::tok_value_len(t, 0);
    if (len != name.len) return {STATUS_OK, 0};
    for (uint32_t i = 0; i < len; i++)
        if (tok::tok_pool_at(t, off + i) != name.ptr[i]) return {STATUS_OK, 0};
    return {STATUS_OK, 1};
}

Result<uint8_t> setzer_wert_ok(DomHost& h, const CpBuf& name, const CpBuf& value) {
    if (value.len == 0) return {STATUS_OK, 1};
    if (value.len > STYLE_TEXT_MAX) return {STATUS_OK, 0};
    // The value must stay one declaration's value once it is written into the text.
    {
        Scan s{h.css_tokens, value, nullptr, {}, {}, {}, 0, 0};
        if (!scan_open(s)) {
            scan_close(s);
            return {STATUS_NO_MEMORY, 0};
        }
        bool bad = false;
        TokCursor& c = s.c;
        while (c.pos < c.len && !bad) {
            skip_comments(s);
            if (c.pos >= c.len) break;
            const uint64_t p = c.pos;
            tokens_reset(s.t);
            tok::consume_token(c, s.t);
            if (c.pos == p) c.pos++;
            for (uint64_t i = 0; i < s.t.kind.len && !bad; i++) {
                const uint32_t k = s.t.kind.ptr[i];
                const bool top = s.stack.len == 0;
                switch (k) {
                    case tok::FUNCTION:
                    case tok::LPAREN: mem::cp_push(s.stack, tok::RPAREN); break;
                    case tok::LBRACKET: mem::cp_push(s.stack, tok::RBRACKET); break;
                    case tok::LBRACE: mem::cp_push(s.stack, tok::RBRACE); break;
                    case tok::RPAREN:
                    case tok::RBRACKET:
                    case tok::RBRACE:
                        if (top || s.stack.ptr[s.stack.len - 1] != k) bad = true;
                        else s.stack.len--;
                        break;
                    case tok::SEMICOLON: bad = top; break;
                    case tok::DELIM:
                        bad = top && tok::tok_pool_at(s.t, tok::tok_value_off(s.t, i)) == '!';
                        break;
                    case tok::EOF_IN_STRING:
                    case tok::EOF_IN_URL:
                    case tok::BAD_STRING:
                    case tok::BAD_URL: bad = true; break;
                    default: break;
                }
            }
        }
        if (s.stack.len || s.comment_open) bad = true;
        uint64_t end = trim_end(value, 0, value.len);
        if (end > 0 && value.ptr[end - 1] == BSLASH) bad = true;
        scan_close(s);
        if (bad) return {STATUS_OK, 0};
    }
    Result<Chain*> nc = chain_of_cp(name);
    if (!nc.ok() || !nc.value) return {STATUS_NO_MEMORY, 0};
    Result<bool> ok = cascade::wert_gueltig_text(h.css_tokens, nc.value, value.ptr, value.len);
    if (!ok.ok()) return {ok.status, 0};
    if (!ok.value) return {STATUS_OK, 0};
    // A longhand's value must also be one the cascade files (colours and the size keywords are
    // checked only there), or a page would keep a declaration its style then drops.
    const uint32_t id = cascade::property_id(nc.value);
    if (id >= LONGHAND_COUNT || cascade::decl_custom_name(nc.value)) return {STATUS_OK, 1};
    tok::tokenize_ptr(h.css_tokens, value.ptr, value.len);
    CvParser p;
    cv::parser_new(p, h.css_tokens);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (!list.ok() || !list.value) return {STATUS_OK, 0};
    if (cascade::decl_has_var(list.value)) return {STATUS_OK, 1};
    Result<bool> filed = cascade::decl_gueltig(id, list.value);
    if (!filed.ok()) return {filed.status, 0};
    return {STATUS_OK, filed.value ? uint8_t(1) : uint8_t(0)};
}

Result<uint8_t> normalform(DomHost& h, const CpBuf& name, const CpBuf& value, CpBuf& out) {
    Result<Chain*> nc = chain_of_cp(name);
    if (!nc.ok() || !nc.value) return {STATUS_NO_MEMORY, 0};
    const uint32_t id = cascade::property_id(nc.value);
    const uint32_t mode = id == cascade::prop_clip_path ? 1 : id == cascade::prop_clip ? 2 : 0;
    if (!mode) return {STATUS_OK, 0};
    tok::tokenize_ptr(h.css_tokens, value.ptr, value.len);
    CvParser p;
    cv::parser_new(p, h.css_tokens);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (!list.ok() || !list.value) return {STATUS_OK, 0};
    Buf b;
    mem::buf_init(b);
    Result<bool> r = clip::form_kanonisch(list.value, mode, b, 16, 16);
    if (!r.ok()) {
        mem::buf_free(b);
        return {r.status, 0};
    }
    uint8_t changed = 0;
    if (r.value && b.len) {
        mem::cp_clear(out);
        for (uint64_t i = 0; i < b.len; i++) mem::cp_push(out, b.ptr[i]);
        changed = out.len == b.len ? 1 : 0;
    }
    mem::buf_free(b);
    return {STATUS_OK, changed};
}

}  // namespace domjs
