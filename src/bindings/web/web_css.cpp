// CSS.escape and CSS.supports. escape serialises any string as a CSS identifier. supports asks the
// style engine's own parser and the cascade's validity checks, the ones element.style uses:
// with two arguments about a property and a value, with one about a condition as @supports
// writes it ("(display: flex) and (not (color: bogus))"), or a bare declaration, which counts as
// if it stood in parentheses.
#include "bindings/web/web.h"
#include "css/cascade.h"
#include "css/cascade_decl.h"
#include "css/cascade_props.h"
#include "css/cascade_values.h"
#include "css/cv.h"
#include "html/node.h"

namespace webjs {

namespace {

constexpr uint32_t BSLASH = '\\';

// A condition's answer: whether it parsed, and whether it holds.
struct Cond {
    uint32_t status;
    bool parsed;
    bool holds;
};

Cond bad() { return {STATUS_OK, false, false}; }
Cond fails(uint32_t st) { return {st, false, false}; }

bool is_ws(const Cv* c) { return c && c->kind == tok::WHITESPACE; }

// The next item at or after i that is not whitespace; n when there is none.
uint64_t skip_ws(const Cv* list, uint64_t i, uint64_t n) {
    while (i < n && is_ws(cv::cv_kid(list, i))) i++;
    return i;
}

// Whether an identifier is the keyword, ASCII case-insensitively.
bool ident_is(const Cv* c, const char* word) {
    if (!c || c->kind != tok::IDENT || !c->value) return false;
    uint64_t n = 0;
    while (word[n]) n++;
    if (c->value->len != n) return false;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t u = node::chain_at(c->value, i);
        if (u >= 'A' && u <= 'Z') u += 32;
        if (u != uint32_t(word[i])) return false;
    }
    return true;
}

// Whether a value list holds anything besides whitespace.
bool has_content(const Cv* list) {
    const uint64_t n = cv::cv_kids_count(list);
    return skip_ws(list, 0, n) < n;
}

// The check of one declaration: a custom property takes any value; a longhand the cascade's
// grammar and the check the block splitter makes before it files the value; a shorthand the
// element.style setters' check, which takes what the splitter can split.
Result<bool> decl_supported(const Chain* name, Cv* value) {
    if (!name || name->len == 0 || !has_content(value)) return {STATUS_OK, false};
    if (cascade::decl_custom_name(name)) return {STATUS_OK, true};
    const uint32_t id = cascade::property_id(name);
    if (id == cascade::prop_unknown) {
        const uint32_t kind = cascade::name_info(name).kind;
        if (kind == cascade::name_none) return {STATUS_OK, false};
        if (kind < cascade::name_grid_column) return {STATUS_OK, true};
        // The grid shorthands have a strict grammar of their own; a CSS-wide keyword alone and a
        // value with var() pass it.
        if (cascade::non_ws_count(value) == 1 && cascade::keyword_kind(cascade::non_ws_at(value, 0)) != cascade::KW_NONE)
            return {STATUS_OK, true};
        if (cascade::decl_has_var(value)) return {STATUS_OK, true};
        Result<bool> ok{STATUS_OK, false};
        switch (kind) {
            case cascade::name_grid: ok = cascade::wert_gueltig_grid_kurz(value, true); break;
            case cascade::name_grid_template: ok = cascade::wert_gueltig_grid_kurz(value, false); break;
            case cascade::name_grid_area: ok = cascade::wert_gueltig_grid_linien(value, 4); break;
            default: ok = cascade::wert_gueltig_grid_linien(value, 2); break;
        }
        if (!ok.ok()) return {STATUS_OK, true};
        return ok;
    }
    Result<bool> ok = cascade::wert_gueltig(id, value);
    if (!ok.ok()) return {STATUS_OK, true};  // the check itself could not run
    if (!ok.value || cascade::decl_has_var(value)) return ok;
    Result<bool> filed = cascade::decl_gueltig(id, value);
    if (!filed.ok()) return {STATUS_OK, true};
    return filed;
}

// The items from..n of a list as a declaration "name: value" (with an optional !important), or
// not parsed when they are no declaration.
Cond declaration(const Cv* list, uint64_t from, uint64_t n) {
    uint64_t i = skip_ws(list, from, n);
    const Cv* name = cv::cv_kid(list, i);
    if (!name || name->kind != tok::IDENT) return bad();
    i = skip_ws(list, i + 1, n);
    const Cv* colon = cv::cv_kid(list, i);
    if (i >= n || !colon || colon->kind != tok::COLON) return bad();
    // The value ends before a trailing "! important".
    uint64_t end = n;
    uint64_t last = end;
    while (last > i + 1 && is_ws(cv::cv_kid(list, last - 1))) last--;
    if (last > i + 1 && ident_is(cv::cv_kid(list, last - 1), "important")) {
        uint64_t bang = last - 1;
        while (bang > i + 1 && is_ws(cv::cv_kid(list, bang - 1))) bang--;
        const Cv* d = cv::cv_kid(list, bang - 1);
        if (bang > i + 1 && d && d->kind == tok::DELIM && d->value && d->value->len == 1 &&
            node::chain_at(d->value, 0) == '!')
            end = bang - 1;
    }
    Result<Cv*> value = cv::list_new();
    if (!value.ok() || !value.value) return fails(STATUS_NO_MEMORY);
    for (uint64_t k = i + 1; k < end; k++)
        if (const uint32_t st = cv::kids_append(value.value, cv::cv_kid(list, k))) return fails(st);
    Result<bool> ok = decl_supported(name->value, value.value);
    if (!ok.ok()) return fails(ok.status);
    return {STATUS_OK, true, ok.value};
}

Cond condition(const Cv* list, uint64_t from, uint64_t n, uint32_t depth);

// One <supports-in-parens>: a parenthesised condition or declaration; any other parenthesised
// text or function is a condition of its own that does not hold.
Cond in_parens(const Cv* item, uint32_t depth) {
    if (!item) return bad();
    if (item->kind == cv::FUNCTION) return {STATUS_OK, true, false};
    if (item->kind != cv::BLOCK_PAREN) return bad();
    const uint64_t n = cv::cv_kids_count(item);
    Cond c = condition(item, 0, n, depth + 1);
    if (c.status || c.parsed) return c;
    c = declaration(item, 0, n);
    if (c.status || c.parsed) return c;
    return {STATUS_OK, true, false};
}

// A <supports-condition> made of all the items from..n: "not" and one term, or terms joined by
// one kind of "and" or "or".
Cond condition(const Cv* list, uint64_t from, uint64_t n, uint32_t depth) {
    if (depth > SUPPORTS_DEPTH_MAX) return bad();
    uint64_t i = skip_ws(list, from, n);
    if (i >= n) return bad();
    if (ident_is(cv::cv_kid(list, i), "not")) {
        const uint64_t j = skip_ws(list, i + 1, n);
        if (j == i + 1 || j >= n) return bad();  // "not" needs a blank before its term
        Cond t = in_parens(cv::cv_kid(list, j), depth);
        if (t.status || !t.parsed || skip_ws(list, j + 1, n) < n) return t.status ? t : bad();
        return {STATUS_OK, true, !t.holds};
    }
    Cond first = in_parens(cv::cv_kid(list, i), depth);
    if (first.status || !first.parsed) return first.status ? first : bad();
    bool holds = first.holds;
    uint32_t joiner = 0;  // 1 and, 2 or
    i = skip_ws(list, i + 1, n);
    // Each round takes a joiner and a term: i grows by at least two items.
    while (i < n) {
        const Cv* word = cv::cv_kid(list, i);
        const uint32_t j = ident_is(word, "and") ? 1 : ident_is(word, "or") ? 2 : 0;
        if (j == 0 || (joiner != 0 && j != joiner)) return bad();
        joiner = j;
        const uint64_t t = skip_ws(list, i + 1, n);
        if (t == i + 1 || t >= n) return bad();
        Cond c = in_parens(cv::cv_kid(list, t), depth);
        if (c.status || !c.parsed) return c.status ? c : bad();
        holds = joiner == 1 ? holds && c.holds : holds || c.holds;
        i = skip_ws(list, t + 1, n);
    }
    return {STATUS_OK, true, holds};
}

Result<Cv*> parse_list(WebState& w, const uint32_t* text, uint64_t n) {
    tok::tokenize_ptr(w.css_tokens, text, n);
    CvParser p;
    cv::parser_new(p, w.css_tokens);
    return cv::parse_component_value_list(p);
}

// Two arguments: the property text, exactly as given, and the value.
Result<bool> supports_pair(WebState& w, const CpBuf& property, const CpBuf& value) {
    if (value.len == 0 || property.len == 0) return {STATUS_OK, false};
    Result<Chain*> name = domjs::chain_of_cp(property);
    if (!name.ok() || !name.value) return {STATUS_NO_MEMORY, false};
    Result<Cv*> list = parse_list(w, value.ptr, value.len);
    if (!list.ok()) return {list.status, false};
    if (!list.value || list.value->kind == cv::ERROR) return {STATUS_OK, false};
    // A top-level "!" (an importance marker) belongs to no value.
    const uint64_t n = cv::cv_kids_count(list.value);
    for (uint64_t i = 0; i < n; i++) {
        const Cv* c = cv::cv_kid(list.value, i);
        if (c && c->kind == tok::DELIM && c->value && c->value->len == 1 && node::chain_at(c->value, 0) == '!')
            return {STATUS_OK, false};
    }
    return decl_supported(name.value, list.value);
}

}  // namespace

void css_hex(CpBuf& out, uint32_t c) {
    static const char H[] = "0123456789abcdef";
    mem::cp_push(out, BSLASH);
    uint32_t digits[8];
    uint32_t k = 0;
    do {
        digits[k++] = uint32_t(H[c & 0xF]);
        c >>= 4;
    } while (c && k < 8);
    while (k) mem::cp_push(out, digits[--k]);
    mem::cp_push(out, ' ');
}

void css_escape(const CpBuf& src, CpBuf& out) {
    out.len = 0;
    const uint64_t n = src.len;
    for (uint64_t i = 0; i < n; i++) {
        const uint32_t c = src.ptr[i];
        const bool digit = c >= '0' && c <= '9';
        if (c == 0) mem::cp_push(out, 0xFFFD);
        else if ((c >= 0x01 && c <= 0x1F) || c == 0x7F) css_hex(out, c);
        else if (digit && (i == 0 || (i == 1 && src.ptr[0] == '-'))) css_hex(out, c);
        else if (c == '-' && i == 0 && n == 1) {
            mem::cp_push(out, BSLASH);
            mem::cp_push(out, c);
        } else if (c >= 0x80 || c == '-' || c == '_' || digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            mem::cp_push(out, c);
        else {
            mem::cp_push(out, BSLASH);
            mem::cp_push(out, c);
        }
    }
}

Result<bool> css_supports_cp(WebState& w, const CpBuf& text) {
    Result<Cv*> list = parse_list(w, text.ptr, text.len);
    if (!list.ok()) return {list.status, false};
    if (!list.value || list.value->kind == cv::ERROR) return {STATUS_OK, false};
    const uint64_t n = cv::cv_kids_count(list.value);
    Cond c = condition(list.value, 0, n, 0);
    // Text that is no condition is read as if it stood in parentheses: a bare declaration.
    if (c.status == STATUS_OK && !c.parsed) c = declaration(list.value, 0, n);
    if (c.status) return {c.status, false};
    return {STATUS_OK, c.parsed && c.holds};
}

Result<uint64_t> css_fn(WebState& w, Realm* realm, uint64_t id, uint64_t this_v, Args* args) {
    (void)this_v;
    Result<uint64_t> a = interp::to_string(realm, arg(realm, args, 0));
    if (!a.ok() || interp::abrupt(realm)) return {a.status, val::realm_undefined(realm)};
    if (id == NID_CSS_ESCAPE) {
        domjs::js_to_cp(a.value, w.cp);
        CpBuf out;
        mem::cp_init(out);
        css_escape(w.cp, out);
        Result<uint64_t> s = cp_to_js(realm, out);
        mem::cp_free(out);
        return s;
    }
    Result<bool> r{STATUS_OK, false};
    if (gc::vec_len(args) >= 2) {
        Result<uint64_t> v = interp::to_string(realm, arg(realm, args, 1));
        if (!v.ok() || interp::abrupt(realm)) return {v.status, val::realm_undefined(realm)};
        CpBuf property;
        mem::cp_init(property);
        domjs::js_to_cp(a.value, property);
        domjs::js_to_cp(v.value, w.cp);
        r = supports_pair(w, property, w.cp);
        mem::cp_free(property);
    } else {
        domjs::js_to_cp(a.value, w.cp);
        r = css_supports_cp(w, w.cp);
    }
    if (!r.ok()) return {r.status, val::realm_undefined(realm)};
    return {STATUS_OK, val::realm_bool(realm, r.value ? 1 : 0)};
}

}  // namespace webjs
