// A small page for the cascade tests: a names table, a selector context, a document built by
// hand, sheets collected into one rule chain, and the winners read back as text.
// A Page lives on the test's stack, so the collector sees its references.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cascade_test_util.h"
#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/sel.h"
#include "html/node.h"

namespace cpage {

struct Page {
    Names names;
    SelCtx ctx;
    CpBuf scratch;
    Document* doc;
    Rule* rules;
    Rule* tail;
    uint32_t order;
};

inline void page_init(Page& p) {
    EXPECT_EQ(node::types_init(), 0u);
    names::names_new(p.names);
    EXPECT_TRUE(names::names_init(p.names));
    sel::ctx_new(p.ctx, p.names);
    sel::ctx_init(p.ctx);
    p.scratch = CpBuf{nullptr, 0, 0};
    p.doc = node::document_new().value;
    p.rules = nullptr;
    p.tail = nullptr;
    p.order = 0;
    cascade::layer_reset();
}

inline void page_free(Page& p) {
    sel::ctx_free(p.ctx);
    names::names_free(p.names);
    mem::cp_free(p.scratch);
}

inline Cv* sheet(const std::string& css) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> u = ctest::units(css);
    tok::tokenize_ptr(t, u.data(), u.size());
    CvParser cp;
    cv::parser_new(cp, t);
    Result<Cv*> r = cv::parse_stylesheet(cp);
    tok::tokens_free(t);
    return r.value;
}

inline Rule* add_sheet(Page& p, const std::string& css, uint32_t origin = cascade::ORIGIN_AUTHOR,
                       double width = 800) {
    MediaState m = cascade::media_new(width, 600);
    uint32_t next = 0;
    Result<Rule*> r = cascade::collect_rules_media(sheet(css), origin, p.order, p.names, p.scratch, next, m);
    EXPECT_EQ(r.status, 0u);
    p.order = next;
    cascade::append_chain(p.tail, r.value, p.rules);
    return r.value;
}

inline uint32_t atom(Page& p, const char* s) {
    return names::names_of_bytes(p.names, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

inline Elem* add(Page& p, Node* parent, const char* name, Attrs attrs = {}, uint32_t ns = node::NS_HTML) {
    Elem* e = node::elem_new(atom(p, name), ns).value;
    for (const auto& a : attrs) (void)node::attr_set(e, atom(p, a.first), node::NS_NONE, ctest::chain(a.second));
    node::append_child(parent ? parent : p.doc, e);
    return e;
}

inline DeclVec* inline_style(const std::string& text) {
    return cascade::parse_block_declarations(ctest::parse(text)).value;
}

// The winning value of a property as text, "-" when undeclared.
inline std::string win(const Winners& w, uint32_t prop) {
    const Decl* d = w.win_decl[prop];
    if (!d) return "-";
    std::string s = ctest::item(d->value);
    if (s.size() >= 2 && s.front() == '<' && s.back() == '>') s = s.substr(1, s.size() - 2);
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Cascades the element by full scan; answers the winning colour.
inline std::string color_of(Page& p, Winners& w, Node* e, VarMap* parent_vars = nullptr, DeclVec* inl = nullptr,
                            VarMap** out_vars = nullptr) {
    VarMap* vars = nullptr;
    EXPECT_EQ(cascade::cascade_elem_winners(p.rules, e, parent_vars, p.ctx, w, inl, &vars), 0u);
    if (out_vars) *out_vars = vars;
    return win(w, cascade::prop_color);
}

// A selector of `n` id selectors ("#x#x..."), for specificity at and past its limits.
inline std::string ids(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "#x";
    return s;
}

}  // namespace cpage
