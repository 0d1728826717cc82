// One element's Style: presentational attributes and the style attribute become the inline
// declarations, then the cascade runs through the rule index (or over the whole rule chain).
#include "css/cascade_decl.h"
#include "css/cv.h"
#include "page/page.h"

namespace page {
namespace {

const char* const STYLE_NAMES[14] = {"style", "bgcolor", "text",  "color", "body",   "font",   "width",
                                     "height", "img",   "canvas", "video", "embed", "object", "iframe"};

// The style attribute's declarations appended after the presentational ones, so that the
// attribute wins for the same property.
uint32_t style_attr_decls(StyleEnv& env, const Elem* e, DeclVec*& decls) {
    const Attr* a = node::attr_find(e, env.ids[N_STYLE], node::NS_NONE);
    if (!a || !a->value || node::chain_len(a->value) == 0) return 0;
    mem::cp_clear(*env.text);
    node::chain_after_cpbuf(a->value, *env.text);
    tok::tokenize_ptr(*env.tokens, env.text->ptr, env.text->len);
    CvParser p;
    cv::parser_new(p, *env.tokens);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (list.status) return 0;
    Result<DeclVec*> d = cascade::parse_block_declarations(list.value);
    if (d.status || !d.value) return 0;
    if (!decls) {
        decls = d.value;
        return 0;
    }
    for (uint64_t i = 0, n = cascade::decls_count(d.value); i < n; i++) {
        uint32_t st = cascade::decls_append(decls, cascade::decls_at(d.value, i));
        if (st) return st;
    }
    return 0;
}

}  // namespace

void style_env_new(StyleEnv& env, Names& names, CssTokens& tokens, CpBuf& text, SelCtx& selctx, Winners& winners) {
    env.tokens = &tokens;
    env.text = &text;
    env.selctx = &selctx;
    env.winners = &winners;
    env.rules = nullptr;
    env.rindex = nullptr;
    env.styles = nullptr;
    env.prev_styles = nullptr;
    env.engine = nullptr;
    env.style_elems = nullptr;
    cascade::style_share_new(env.share);
    for (uint32_t i = 0; i < 14; i++) {
        const char* s = STYLE_NAMES[i];
        uint64_t n = 0;
        while (s[n]) n++;
        env.ids[i] = names::names_of_bytes(names, reinterpret_cast<const uint8_t*>(s), n);
    }
}

Style* style_elem(StyleEnv& env, Node* n, const Style* parent) {
    Elem* e = node::node_as_elem(n);
    if (!e) return nullptr;
    DeclVec* inl = nullptr;
    // A failure to build the inline declarations styles the element without them.
    if (praes_decls(env, e, inl) != 0 || style_attr_decls(env, e, inl) != 0) inl = nullptr;
    // Elements styled by the same rules under the same parent Style share one Style. Nothing
    // writes to a Style once it is computed; a writer (the animation engine, once it exists)
    // must copy it first.
    Result<Style*> s =
        cascade::cascade_elem_shared(env.rindex, env.rules, e, parent, *env.selctx, *env.winners, inl, env.share);
    return s.status ? nullptr : s.value;
}

}  // namespace page
