// Arbitrary bytes as a style sheet cascaded over a small fixed tree: rule collection with layers
// and media, the rule index and var() substitution must end without a crash, and the index must
// give the full scan's winners for every element.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/node.h"

namespace {

// Each input goes from bytes to tokens, to a rule list, to a rule index, and the winners of every
// element are then computed twice, once by scanning all rules and once through the index. The two
// results are compared property by property, and a difference aborts. A World built on the first
// call holds the names, the selector context and the tree, and later inputs reuse it. Parse,
// collection and index errors abort as well, because arbitrary bytes have to be accepted as a
// style sheet.
struct World {
    Names names;
    SelCtx ctx;
    CpBuf scratch;
    Document* doc;
    Node* elems[8];
};

uint32_t atom(World& w, const char* s) {
    return names::names_of_bytes(w.names, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

// Copies at most 32 characters, widening each byte to one unit, so a longer fixture value would be
// cut off.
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
        // The slot is registered as a root before the document is stored in it; the elements stay
        // reachable by hanging below the document.
        x->doc = node::document_new().value;
        const char* tags[8] = {"html", "body", "div", "p", "a", "span", "input", "li"};
        Node* parent = x->doc;
        for (int i = 0; i < 8; i++) {
            Elem* e = node::elem_new(atom(*x, tags[i]), node::NS_HTML).value;
            // The first five elements nest: html, body, div, p, a. Then span, input and li become
            // later siblings of p under the div (index 2).
            node::append_child(i < 5 ? parent : x->elems[2], e);
            set_attr(*x, e, "class", i % 2 ? "a b" : "c");
            if (i == 3) set_attr(*x, e, "id", "x");
            if (i == 6) set_attr(*x, e, "placeholder", "p");
            x->elems[i] = e;
            if (i < 5) parent = e;
        }
        return x;
    }();
    return *w;
}

bool same(const Winners& a, const Winners& b) {
    for (uint32_t i = 0; i < WIN_PROPS; i++) {
        if (a.win_set[i] != b.win_set[i] || a.win_rank[i] != b.win_rank[i] || a.win_spec[i] != b.win_spec[i] ||
            a.win_order[i] != b.win_order[i])
            return false;
        // Substituted declarations are new records; others must be the same record.
        if (a.win_decl[i] != b.win_decl[i] && (!a.win_decl[i] || !b.win_decl[i] || a.win_decl[i]->id != i))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The shift binds tighter than the comparison, so the cap is 16384 bytes.
    if (size > 1 << 14) return 0;
    World& w = world();
    static CssTokens t = tok::tokens_new();
    static Winners full, fast;
    CpBuf cps{};
    for (size_t i = 0; i < size; i++) mem::cp_push(cps, data[i]);
    tok::tokenize_ptr(t, cps.ptr, cps.len);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> sheet = cv::parse_stylesheet(p);
    if (sheet.status) abort();
    cascade::layer_reset();
    uint32_t next = 0;
    Result<Rule*> rules =
        cascade::collect_rules_media(sheet.value, cascade::ORIGIN_AUTHOR, 0, w.names, w.scratch, next,
                                     cascade::media_new(800, 600));
    if (rules.status) abort();
    Result<RIndex*> ix = cascade::rindex_build(rules.value, w.ctx);
    if (ix.status) abort();
    VarMap* parent_vars = nullptr;
    for (Node* e : w.elems) {
        VarMap* v1 = nullptr;
        VarMap* v2 = nullptr;
        if (cascade::cascade_elem_winners(rules.value, e, parent_vars, w.ctx, full, nullptr, &v1)) abort();
        if (cascade::cascade_elem_index_winners(ix.value, rules.value, e, parent_vars, w.ctx, fast, nullptr, &v2))
            abort();
        if (!same(full, fast)) abort();
        // Both cascades of the next element start from this one's variables, in elems order, so
        // the two sides cannot differ merely through their input map.
        parent_vars = v1;
    }
    mem::cp_free(cps);
    return 0;
}
