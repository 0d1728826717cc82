// Pages of the cascade and style benchmarks: a names table, a selector context, a document built
// by hand, a rule chain with its index, and the elements in document order. The synthetic page
// (5,000 generated rules over 10,000 elements) is shared by the cascade and style benchmarks.
#pragma once
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/node.h"
#include "foundation/gc.h"

namespace bpage {

// Page state lives outside the scanned stack: its references are registered roots.
struct BenchPage {
    Names names;
    SelCtx ctx;
    CpBuf scratch;
    Document* doc;
    Rule* rules;
    Rule* tail;
    RIndex* index;
    uint32_t next_order;
    std::vector<Node*> order;  // document order; reachable through doc
};

inline Cv* parse_sheet(const std::string& text) {
    CssTokens t = tok::tokens_new();
    std::vector<uint32_t> u(text.begin(), text.end());
    tok::tokenize_ptr(t, u.data(), u.size());
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_stylesheet(p);
    tok::tokens_free(t);
    return r.value;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline uint32_t atom(BenchPage& b, const std::string& s) {
    return names::names_of_bytes(b.names, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

inline Chain* chain(const std::string& s) {
    std::vector<uint32_t> u(s.begin(), s.end());
    return node::chain_out_units(u.data(), u.size()).value;
}

inline BenchPage* page_new() {
    BenchPage* p = new BenchPage();
    (void)node::types_init();
    names::names_new(p->names);
    (void)names::names_init(p->names);
    sel::ctx_new(p->ctx, p->names);
    sel::ctx_init(p->ctx);
    (void)gc::root_add(&p->doc);
    (void)gc::root_add(&p->rules);
    (void)gc::root_add(&p->index);
    p->doc = node::document_new().value;
    cascade::layer_reset();
    return p;
}

inline void add_sheet(BenchPage& p, const std::string& css) {
    MediaState m = cascade::media_new(1280, 800);
    uint32_t next = 0;
    Rule* r = cascade::collect_rules_media(parse_sheet(css), cascade::ORIGIN_AUTHOR, p.next_order, p.names, p.scratch,
                                           next, m)
                  .value;
    p.next_order = next;
    cascade::append_chain(p.tail, r, p.rules);
}

inline Elem* add(BenchPage& p, Node* parent, const char* name, const std::string& cls = "") {
    Elem* e = node::elem_new(atom(p, name), node::NS_HTML).value;
    if (!cls.empty()) (void)node::attr_set(e, atom(p, "class"), node::NS_NONE, chain(cls));
    node::append_child(parent ? parent : p.doc, e);
    return e;
}

// Document order and the rule index, once the tree and the sheets are complete.
inline void finish(BenchPage& p) {
    p.order.clear();
    for (Node* n = p.doc->first_child; n;) {
        p.order.push_back(n);
        if (n->first_child) n = n->first_child;
        else {
            while (n && !n->next_sibling) n = n->parent;
            if (n) n = n->next_sibling;
        }
    }
    p.index = cascade::rindex_build(p.rules, p.ctx).value;
}

constexpr int SYNTH_ELEMENTS = 10000;
constexpr int SYNTH_RULES = 5000;

inline const char* const kTags[] = {"div", "p",       "span", "a",  "li", "ul",
                                    "section", "article", "h2", "em", "img", "button"};
constexpr int TAGS = sizeof(kTags) / sizeof(kTags[0]);

inline std::string synthetic_sheet(std::mt19937& rng) {
    auto num = [&](int n) { return std::to_string(rng() % n); };
    std::string s = ":root { --accent: #c33; --gap: 4px }\n";
    for (int i = 1; i < SYNTH_RULES; i++) {
        std::string sel;
        switch (rng() % 10) {
            case 0: sel = std::string(kTags[rng() % TAGS]); break;
            case 1: sel = ".c" + num(400); break;
            case 2: sel = std::string(kTags[rng() % TAGS]) + ".c" + num(400); break;
            case 3: sel = "#i" + num(2000); break;
            case 4: sel = ".c" + num(400) + " > " + kTags[rng() % TAGS]; break;
            case 5: sel = "section .c" + num(400) + " a"; break;
            case 6: sel = "ul li:nth-child(2n+1)"; break;
            case 7: sel = "[data-k=\"" + num(50) + "\"]"; break;
            case 8: sel = ".c" + num(400) + ":hover, .c" + num(400) + ":not(.c" + num(400) + ")"; break;
            default: sel = ":is(h2, em) .c" + num(400); break;
        }
        s += sel + " { color: " + (rng() % 8 == 0 ? "var(--accent)" : "#" + num(999)) + "; margin: " + num(20) +
             "px " + num(9) + "px; display: " + (rng() % 2 ? "block" : "flex") + " }\n";
    }
    return s;
}

// The synthetic page: 5,000 generated rules over a random recursive tree of 10,000 elements (about
// 25 levels deep, as real pages are) with two classes each, some ids and data attributes.
inline BenchPage* synthetic_page() {
    BenchPage* p = page_new();
    std::mt19937 rng(11);
    add_sheet(*p, synthetic_sheet(rng));
    std::vector<Node*> parents;
    Elem* root = add(*p, nullptr, "html");
    parents.push_back(root);
    for (int i = 1; i < SYNTH_ELEMENTS; i++) {
        Node* parent = parents[rng() % parents.size()];
        const char* tag = kTags[rng() % TAGS];
        std::string cls = "c" + std::to_string(rng() % 400);
        cls += " c" + std::to_string(rng() % 400);
        Elem* e = add(*p, parent, tag, cls);
        if (rng() % 5 == 0) (void)node::attr_set(e, atom(*p, "id"), node::NS_NONE, chain("i" + std::to_string(i)));
        if (rng() % 7 == 0)
            (void)node::attr_set(e, atom(*p, "data-k"), node::NS_NONE, chain(std::to_string(rng() % 50)));
        parents.push_back(e);
    }
    finish(*p);
    return p;
}

}  // namespace bpage
