// Presentational attributes: bgcolor, text and color as colours, width and height of replaced
// elements as lengths. Each value is read with the HTML Standard's rules (legacy colour values,
// dimension values) and becomes a declaration built directly from the parsed number, so nothing
// of an attribute's text ever reaches the CSS parser: "red;position:fixed" is just a colour that
// reads oddly, and a quote in it cannot run into the style attribute.
#include "css/cascade_decl.h"
#include "css/cascade_values.h"
#include "page/page.h"

namespace page {
namespace {

constexpr uint64_t COLOR_INPUT_MAX = 128;
constexpr uint64_t DIGITS_MAX = 20;  // digits kept of a dimension's whole part

bool ascii_space(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }
int hex_of(uint32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}
uint32_t lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; }

Result<Cv*> item(uint32_t kind, const uint32_t* text, uint64_t n, const char* unit, uint32_t flags) {
    Result<Cv*> v = cv::cv_new(kind);
    if (v.status) return v;
    Result<Chain*> c = node::chain_out_units(text, n);
    if (c.status) return {c.status, nullptr};
    gc::set(v.value, &v.value->value, c.value);
    if (unit) {
        uint32_t u[4];
        uint64_t k = 0;
        while (unit[k] && k < 4) {
            u[k] = uint8_t(unit[k]);
            k++;
        }
        Result<Chain*> uc = node::chain_out_units(u, k);
        if (uc.status) return {uc.status, nullptr};
        gc::set(v.value, &v.value->unit, uc.value);
    }
    v.value->flags = flags;
    return v;
}

// A colour declaration from an attribute value; nothing for a value the rules refuse.
uint32_t color_decl(const Attr* a, uint32_t prop, DeclVec*& decls) {
    if (!a || !a->value) return 0;
    uint64_t n = node::chain_len(a->value);
    if (n == 0 || n > (uint64_t(1) << 20)) return 0;
    Buf raw;  // the code points, 4 bytes each
    mem::buf_init(raw);
    mem::buf_reserve(raw, n * 4);
    if (raw.cap < n * 4) return 1;
    uint32_t* cps = reinterpret_cast<uint32_t*>(raw.ptr);
    for (uint64_t i = 0; i < n; i++) cps[i] = node::chain_at(a->value, i);
    uint32_t argb = 0;
    bool ok = legacy_color(cps, n, &argb);
    mem::buf_free(raw);
    if (!ok) return 0;
    static const char digits[] = "0123456789abcdef";
    uint32_t hex[6];
    for (int i = 0; i < 6; i++) hex[i] = uint8_t(digits[(argb >> (20 - 4 * i)) & 15]);
    Result<Cv*> v = item(tok::HASH, hex, 6, nullptr, tok::FLAG_ID);
    if (v.status) return v.status;
    if (!decls) {
        Result<DeclVec*> d = cascade::decls_new();
        if (d.status) return d.status;
        decls = d.value;
    }
    return cascade::decl_push_item(prop, v.value, false, decls);
}

// A width or height declaration from an attribute value read with the dimension rules.
uint32_t dimension_decl(const Attr* a, uint32_t prop, DeclVec*& decls) {
    if (!a || !a->value) return 0;
    uint64_t n = node::chain_len(a->value);
    uint32_t text[DIGITS_MAX + 24];
    uint64_t k = 0, i = 0;
    while (i < n && ascii_space(node::chain_at(a->value, i))) i++;
    if (i >= n) return 0;
    uint32_t c = node::chain_at(a->value, i);
    if (c < '0' || c > '9') return 0;
    for (; i < n && (c = node::chain_at(a->value, i)) >= '0' && c <= '9'; i++) {
        if (k == 1 && text[0] == '0') k = 0;  // leading zeros go
        if (k >= DIGITS_MAX) return 0;        // beyond any length a page can use
        text[k++] = c;
    }
    bool integer = true, pct = false;
    if (i + 1 < n && node::chain_at(a->value, i) == '.' && (c = node::chain_at(a->value, i + 1)) >= '0' && c <= '9') {
        integer = false;
        text[k++] = '.';
        i++;
        uint64_t frac = 0;
        for (; i < n && (c = node::chain_at(a->value, i)) >= '0' && c <= '9'; i++)
            if (frac++ < 20) text[k++] = c;
    }
    if (i < n && node::chain_at(a->value, i) == '%') pct = true;
    uint32_t flags = integer ? tok::FLAG_INTEGER : 0;
    Result<Cv*> v = pct ? item(tok::PERCENTAGE, text, k, nullptr, flags) : item(tok::DIMENSION, text, k, "px", flags);
    if (v.status) return v.status;
    if (!decls) {
        Result<DeclVec*> d = cascade::decls_new();
        if (d.status) return d.status;
        decls = d.value;
    }
    return cascade::decl_push_item(prop, v.value, false, decls);
}

// An outer svg's width or height given as a percentage: a hint below every author rule that
// resolves against the containing block (a plain number is the svg's natural size instead).
uint32_t svg_size_hint(const Attr* a, uint32_t prop, DeclVec*& decls) {
    if (!a || !a->value) return 0;
    uint64_t n = node::chain_len(a->value);
    while (n > 0 && ascii_space(node::chain_at(a->value, n - 1))) n--;
    if (n == 0 || node::chain_at(a->value, n - 1) != '%') return 0;
    const uint64_t before = decls ? cascade::decls_count(decls) : 0;
    uint32_t st = dimension_decl(a, prop, decls);
    if (st || !decls || cascade::decls_count(decls) != before + 1) return st;
    if (Decl* d = cascade::decls_at(decls, before)) d->important = cascade::DECL_HINT;
    return 0;
}

}  // namespace

bool legacy_color(const uint32_t* cps, uint64_t n, uint32_t* argb) {
    while (n && ascii_space(cps[0])) cps++, n--;
    while (n && ascii_space(cps[n - 1])) n--;
    if (n == 0) return false;
    static const char tr[] = "transparent";
    if (n == 11) {
        bool same = true;
        for (uint64_t i = 0; i < 11 && same; i++) same = lower(cps[i]) == uint32_t(tr[i]);
        if (same) return false;
    }
    // A named colour: the CSS keywords.
    if (n <= 32) {
        Result<Cv*> v = cv::cv_new(tok::IDENT);
        uint32_t low[32];
        for (uint64_t i = 0; i < n; i++) low[i] = lower(cps[i]);
        Result<Chain*> c = node::chain_out_units(low, n);
        if (!v.status && !c.status) {
            gc::set(v.value, &v.value->value, c.value);
            uint32_t named = 0;
            if (cascade::named_color(v.value, &named)) {
                *argb = named | 0xFF000000u;
                return true;
            }
        }
    }
    if (n == 4 && cps[0] == '#' && hex_of(cps[1]) >= 0 && hex_of(cps[2]) >= 0 && hex_of(cps[3]) >= 0) {
        *argb = 0xFF000000u | uint32_t(hex_of(cps[1]) * 17) << 16 | uint32_t(hex_of(cps[2]) * 17) << 8 |
                uint32_t(hex_of(cps[3]) * 17);
        return true;
    }
    // Code points above U+FFFF become "00", the input is cut to 128, a leading "#" goes, every
    // other non-hex code point becomes "0", and "0" is appended up to a multiple of three.
    uint8_t d[COLOR_INPUT_MAX + 4];
    uint64_t len = 0;
    bool hash = cps[0] == '#';
    for (uint64_t i = 0; i < n && len < COLOR_INPUT_MAX; i++) {
        if (cps[i] > 0xFFFF) {
            d[len++] = 0;
            if (len < COLOR_INPUT_MAX) d[len++] = 0;
            continue;
        }
        int h = hex_of(cps[i]);
        d[len++] = uint8_t(h < 0 ? 0 : h);
    }
    uint8_t* digits = d;
    if (hash) digits++, len--;
    while (len == 0 || len % 3) digits[len++] = 0;
    uint64_t part = len / 3;
    const uint8_t* comp[3] = {digits, digits + part, digits + 2 * part};
    if (part > 8) {
        for (auto& p : comp) p += part - 8;
        part = 8;
    }
    while (part > 2 && comp[0][0] == 0 && comp[1][0] == 0 && comp[2][0] == 0) {
        for (auto& p : comp) p++;
        part--;
    }
    uint32_t rgb[3];
    for (int k = 0; k < 3; k++) {
        rgb[k] = comp[k][0];
        if (part >= 2) rgb[k] = rgb[k] * 16 + comp[k][1];
    }
    *argb = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    return true;
}

bool legacy_dimension(const uint32_t* cps, uint64_t n, double* value, bool* pct) {
    uint64_t i = 0;
    while (i < n && ascii_space(cps[i])) i++;
    if (i >= n || cps[i] < '0' || cps[i] > '9') return false;
    double v = 0;
    for (; i < n && cps[i] >= '0' && cps[i] <= '9'; i++) v = v * 10 + double(cps[i] - '0');
    if (i + 1 < n && cps[i] == '.' && cps[i + 1] >= '0' && cps[i + 1] <= '9') {
        double scale = 0.1;
        for (i++; i < n && cps[i] >= '0' && cps[i] <= '9'; i++, scale /= 10) v += scale * double(cps[i] - '0');
    }
    *pct = i < n && cps[i] == '%';
    *value = v;
    return true;
}

uint32_t praes_decls(const StyleEnv& env, const Elem* e, DeclVec*& decls) {
    uint32_t name = e->name;
    bool html = e->ns == node::NS_HTML;
    bool replaced = false;
    for (uint32_t k = N_IMG; k < 14 && html; k++) replaced |= env.ids[k] != 0 && name == env.ids[k];
    uint32_t st = 0;
    if (replaced) {
        st = dimension_decl(node::attr_find(e, env.ids[N_WIDTH], node::NS_NONE), cascade::prop_width, decls);
        if (!st)
            st = dimension_decl(node::attr_find(e, env.ids[N_HEIGHT], node::NS_NONE), cascade::prop_height, decls);
    }
    if (!st && e->ns == node::NS_SVG && !(e->parent && node::node_as_elem(e->parent) &&
                                          node::node_as_elem(e->parent)->ns == node::NS_SVG)) {
        st = svg_size_hint(node::attr_find(e, env.ids[N_WIDTH], node::NS_NONE), cascade::prop_width, decls);
        if (!st) st = svg_size_hint(node::attr_find(e, env.ids[N_HEIGHT], node::NS_NONE), cascade::prop_height, decls);
    }
    if (!st && env.ids[N_BGCOLOR])
        st = color_decl(node::attr_find(e, env.ids[N_BGCOLOR], node::NS_NONE), cascade::prop_background_color, decls);
    if (!st && name == env.ids[N_BODY] && env.ids[N_TEXT])
        st = color_decl(node::attr_find(e, env.ids[N_TEXT], node::NS_NONE), cascade::prop_color, decls);
    if (!st && name == env.ids[N_FONT] && env.ids[N_COLOR])
        st = color_decl(node::attr_find(e, env.ids[N_COLOR], node::NS_NONE), cascade::prop_color, decls);
    return st;
}

}  // namespace page
