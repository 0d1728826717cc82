// Arbitrary bytes as declarations run through the cascade into Styles: once as a rule for every
// element of a small tree (and its ::before, ::after and ::placeholder), once as an element's
// style attribute. Every f64 of every Style must be finite and within the clamp, and every count
// within its array, whatever the values say.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/cascade_style.h"
#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/node.h"

namespace {

constexpr int ELEMS = 6;

struct World {
    Names names;
    SelCtx ctx;
    CpBuf scratch;
    Document* doc;
    Node* elems[ELEMS];
};

uint32_t atom(World& w, const char* s) {
    return names::names_of_bytes(w.names, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

void set_attr(World& w, Elem* e, const char* name, const char* value) {
    uint32_t u[32];
    uint64_t n = 0;
    for (; value[n] && n < 32; n++) u[n] = uint8_t(value[n]);
    (void)node::attr_set(e, atom(w, name), node::NS_NONE, node::chain_out_units(u, n).value);
}

World& world() {
    static World* w = [] {
        World* x = new World();
        (void)node::types_init();
        names::names_new(x->names);
        (void)names::names_init(x->names);
        sel::ctx_new(x->ctx, x->names);
        sel::ctx_init(x->ctx);
        (void)gc::root_add(&x->doc);
        x->doc = node::document_new().value;
        const char* tags[ELEMS] = {"html", "body", "div", "p", "input", "span"};
        Node* parent = x->doc;
        for (int i = 0; i < ELEMS; i++) {
            Elem* e = node::elem_new(atom(*x, tags[i]), node::NS_HTML).value;
            node::append_child(parent, e);
            if (i == 4) set_attr(*x, e, "placeholder", "p");
            x->elems[i] = e;
            if (i < 3) parent = e;
        }
        return x;
    }();
    return *w;
}

void check(const Style* s) {
    if (!s) return;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(s);
    for (const cascade::StyleField& f : cascade::STYLE_FIELDS) {
        if (f.kind != cascade::FIELD_F64) continue;
        for (uint32_t i = 0; i < f.count; i++) {
            double v;
            std::memcpy(&v, base + f.offset + 8 * i, 8);
            if (!std::isfinite(v) || std::fabs(v) > cascade::STYLE_NUMBER_MAX) std::abort();
        }
    }
    if (s->gradient_count > cascade::GRADIENT_STOPS || s->filter_n > cascade::FILTER_MAX ||
        s->bfilter_n > cascade::FILTER_MAX || s->transform_count > cascade::TRANSFORM_MAX)
        std::abort();
    for (const Style* layer = s->bg_next; layer; layer = layer->bg_next)
        if (layer->gradient_count > cascade::GRADIENT_STOPS) std::abort();
}

void check_all(const Style* s) {
    check(s);
    if (!s) return;
    check(s->before);
    check(s->after);
    check(s->placeholder);
}

Cv* parse_sheet(CssTokens& t, const uint32_t* units, uint64_t n) {
    tok::tokenize_ptr(t, units, n);
    CvParser p;
    cv::parser_new(p, t);
    return cv::parse_stylesheet(p).value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 13) return 0;
    World& w = world();
    static CssTokens t = tok::tokens_new();
    static Winners win;
    // Substituted declarations may live only in the winners while a Style is allocated.
    static const bool scanned = gc::range_add(&win, &win + 1) == 0;
    if (!scanned) return 0;
    static uint32_t units[(1 << 13) + 64];
    // The bytes as the declarations of rules for every element and its generated boxes.
    static const char head[] = "*, ::before, ::after, ::placeholder { content: 'x'; ";
    uint64_t n = 0;
    for (const char* c = head; *c; c++) units[n++] = uint8_t(*c);
    for (size_t i = 0; i < size; i++) units[n++] = data[i];
    units[n++] = '}';
    cascade::layer_reset();
    MediaState m = cascade::media_new(800, 600);
    uint32_t next = 0;
    Result<Rule*> rules = cascade::collect_rules_media(parse_sheet(t, units, n), cascade::ORIGIN_AUTHOR, 0, w.names,
                                                       w.scratch, next, m);
    if (rules.status) return 0;
    Result<RIndex*> ix = cascade::rindex_build(rules.value, w.ctx);
    if (ix.status) return 0;
    const Style* parent[2] = {nullptr, nullptr};
    for (int i = 0; i < ELEMS; i++) {
        // The tree is a chain down to the div; its children share the div's Style as parent.
        const Style* up = i == 0 ? nullptr : (i <= 3 ? parent[1] : parent[0]);
        Result<Style*> full = cascade::cascade_elem_inline(rules.value, w.elems[i], up, w.ctx, win, nullptr);
        Result<Style*> fast = cascade::cascade_elem_index(ix.value, rules.value, w.elems[i], up, w.ctx, win, nullptr);
        if (full.status || fast.status) return 0;
        check_all(full.value);
        check_all(fast.value);
        if (i == 2) parent[0] = full.value;
        parent[1] = full.value;
    }
    // The bytes as a style attribute over the last Style.
    for (size_t i = 0; i < size; i++) units[i] = data[i];
    tok::tokenize_ptr(t, units, size);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (list.status) return 0;
    Result<DeclVec*> decls = cascade::parse_block_declarations(list.value);
    if (decls.status) return 0;
    Result<Style*> s = cascade::cascade_elem_inline(rules.value, w.elems[3], parent[1], w.ctx, win, decls.value);
    if (!s.status) check_all(s.value);
    return 0;
}
