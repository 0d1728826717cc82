// Random HTML and CSS laid out with grid containers and items all over the page: parsing,
// styling every element, box-tree building and layout. The input is the page's HTML, a zero
// byte, then a style sheet (no zero byte: the whole input is HTML with the fixed sheet only).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/cascade_style.h"
#include "css/cv.h"
#include "css/sel.h"
#include "css/tok.h"
#include "html/api.h"
#include "html/driver.h"
#include "layout/box.h"
#include "layout/build.h"
#include "layout/flow.h"
#include "foundation/gc.h"

namespace {

// Takes a page from bytes to finished layout: it builds the document, collects the rules of this
// fixed sheet and then of the input's own, computes a style for each element and lays the boxes
// out in 800 by 600. World holds what is set up once and reused by every input, while the
// document, rules and style map belong to one call. Results are not checked beyond setup failures,
// so the test is that nothing crashes. Once a build was tried, both ways out release the tree.
const char UA[] =
    "html, body, div, p, section, ul, ol, pre, form, h1 { display: block } head, script, style, title { display: "
    "none } li { display: list-item } table { display: table } tr { display: table-row } td, th { display: "
    "table-cell } tbody { display: table-row-group } caption { display: table-caption } input, button, select, "
    "textarea { display: inline-block }"
    // Grid containers and items everywhere, so random markup reaches grid layout.
    " div, section { display: grid; grid-template-columns: repeat(auto-fill, minmax(30px, 1fr)) 2fr auto;"
    " grid-auto-rows: minmax(5px, auto) 10px; gap: 3px 2%; justify-items: center }"
    " ul, ol { display: grid; grid-template-areas: 'a a b' 'c d d'; grid-template-columns: fit-content(40px) 1fr;"
    " grid-auto-flow: column dense; align-content: space-between; height: 200px }"
    " span { display: inline-grid; grid-template-columns: [x] 10px [y] auto [x] }"
    " p { grid-column: span 2 } li { grid-area: d } b { grid-row: -2 / x 2 } i { grid-column: 1000000000 }"
    " em { grid-row: span 1000000000; order: -1 } pre { grid-column: y / -1; align-self: end }";

struct World {
    ParseRun run;
    SelCtx ctx;
    CpBuf scratch;
    CssTokens tokens;
    Winners w;
};

// The lambda runs on the first call only, and its World is never freed. The heap and node types
// come up before the run, and the run before the selector context, which takes its names from it.
World* world() {
    static World* w = [] {
        if (gc::heap_init(nullptr) != 0 || node::types_init() != 0) __builtin_trap();
        World* x = new World();
        driver::run_new(x->run);
        if (!driver::run_init(x->run)) __builtin_trap();
        sel::ctx_new(x->ctx, driver::run_names(x->run));
        sel::ctx_init(x->ctx);
        x->scratch = CpBuf{nullptr, 0, 0};
        x->tokens = tok::tokens_new();
        return x;
    }();
    return w;
}

// Turns one sheet into a chain of rules, or null when parsing or collecting fails. order is read
// as the number to start from and written back for the next sheet.
Rule* rules_of(World& w, const uint8_t* p, size_t n, uint32_t origin, uint32_t& order) {
    CpBuf cps{nullptr, 0, 0};
    // Each byte becomes one code point with no UTF-8 decoding, so 0xC3 0xA9 arrives as two
    // characters.
    for (size_t i = 0; i < n; i++) mem::cp_push(cps, p[i]);
    tok::tokenize_ptr(w.tokens, cps.ptr, cps.len);
    mem::cp_free(cps);
    CvParser cp;
    cv::parser_new(cp, w.tokens);
    Result<Cv*> sheet = cv::parse_stylesheet(cp);
    if (sheet.status) return nullptr;
    uint32_t next = 0;
    // Media queries are answered for the same 800 by 600 that layout_document gets below; change
    // both together.
    Result<Rule*> r = cascade::collect_rules_media(sheet.value, origin, order, driver::run_names(w.run), w.scratch,
                                                   next, cascade::media_new(800, 600));
    order = next;
    return r.status ? nullptr : r.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    World& w = *world();
    // Only the first zero byte splits the input. With 10 bytes and the zero at 6, the HTML is 6
    // bytes and the sheet the last 3; a zero at the very end gives an empty sheet.
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t html_len = zero ? size_t(zero - data) : size;
    const uint8_t* css = zero ? zero + 1 : nullptr;
    size_t css_len = zero ? size - html_len - 1 : 0;

    driver::run_text_out_bytes(w.run, data, html_len);
    uint32_t built = driver::run_document_build(w.run);
    Document* doc = driver::run_document(w.run);
    // Any other build result goes on, as long as there is a document.
    if (built == driver::BUILD_SETUP_FAILED || !doc) {
        driver::run_tree_release(w.run);
        return 0;
    }
    cascade::layer_reset();
    uint32_t order = 0;
    // The size leaves out the literal's closing zero.
    Rule* rules = rules_of(w, reinterpret_cast<const uint8_t*>(UA), sizeof UA - 1, cascade::ORIGIN_UA, order);
    Rule* tail = nullptr;
    // Finds the last rule so that the author's chain can be hung behind it; tail stays null if the
    // fixed sheet gave no rules.
    for (Rule* t = rules; t; t = t->next) tail = t;
    if (css) {
        Rule* more = rules_of(w, css, css_len, cascade::ORIGIN_AUTHOR, order);
        cascade::append_chain(tail, more, rules);
    }
    Result<gc::GcMap*> styles = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
    Result<Style*> fallback = cascade::style_root();
    if (styles.status || fallback.status) abort();
    // A style is computed from the parent's, which is looked up in the map, so parents must be
    // styled before their children. An element whose parent is not an element gets a null parent
    // style.
    for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
        Style* parent = node::node_is_elem(e->parent) ? build::style_of(styles.value, e->parent, nullptr) : nullptr;
        Result<Style*> s = cascade::cascade_elem(rules, e, parent, w.ctx, w.w);
        // The elements after a failure stay without an entry, and boxes are still built from the
        // partly filled map and the fallback style.
        if (s.status) break;
        if (gc::map_put(styles.value, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(s.value))) abort();
    }
    build::Built b = build::build_document(doc, styles.value, fallback.value, driver::run_names(w.run));
    if (b.status == 0 && b.box) {
        box::box_stamp_font(b.box, nullptr);
        box::box_stamp_alpha(b.box, 1);
        // Out of memory is the only failure; the tree stays as far as it got.
        (void)flow::layout_document(b.box, 800, 600);
    }
    // The map is keyed by the document's elements, so the tree goes only after the last use of
    // styles and boxes.
    driver::run_tree_release(w.run);
    return 0;
}
