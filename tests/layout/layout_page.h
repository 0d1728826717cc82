// Test helper of the layout tests: parses HTML, styles every element through the cascade (a
// small user-agent sheet, then the given author CSS and style attributes) and builds the box tree.
//
//   lpage::Page p("<div>a<span>b</span></div>", "span { display: block }");
//   Box* root = p.build();              // build::build_document over the styled document
//   Elem* e = p.elem("x");              // the element with id="x"
//   std::string s = lpage::dump(root);  // the tree as text: html.0[body.0[div.0[...]]]
//
// A Page registers its references as roots, so it may live anywhere; copies are not allowed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "css/cascade.h"
#include "css/cascade_media.h"
#include "css/cascade_page.h"
#include "css/cascade_style.h"
#include "css/sel.h"
#include "html/api.h"
#include "html/driver.h"
#include "layout/build.h"

namespace lpage {

// Enough of the HTML user-agent sheet for box-tree shapes and block layout.
inline const char* ua_sheet() {
    return "html, body, div, p, section, article, header, footer, nav, main, aside, h1, h2, h3, h4, h5, h6,"
           " ul, ol, dl, dd, dt, blockquote, pre, form, fieldset, figure, figcaption, address, hr, center,"
           " details, summary, legend, menu { display: block }"
           " head, script, style, title, meta, link, template, noscript, base { display: none }"
           " li { display: list-item } table { display: table } tr { display: table-row }"
           " td, th { display: table-cell } thead { display: table-header-group }"
           " tbody { display: table-row-group } tfoot { display: table-footer-group }"
           " caption { display: table-caption } col { display: table-column }"
           " colgroup { display: table-column-group }"
           " input, button, select, textarea { display: inline-block }"
           " body { margin: 8px }";
}

struct Page {
    // Roots (registered with the collector).
    Document* doc = nullptr;
    gc::GcMap* styles = nullptr;
    Style* fallback = nullptr;
    Box* root = nullptr;
    Rule* rules = nullptr;
    Rule* tail = nullptr;

    ParseRun* run = nullptr;
    SelCtx ctx;
    CpBuf scratch{nullptr, 0, 0};
    Winners* w = nullptr;
    uint32_t order = 0;
    uint32_t style_status = 0;

    // `ua`, when given, is the user-agent sheet in place of the small one above.
    Page(const std::string& html, const std::string& css = "", bool with_ua = true, double width = 800,
         const std::string* ua = nullptr) {
        EXPECT_EQ(node::types_init(), 0u);
        for (void* slot : roots()) EXPECT_EQ(gc::root_add(slot), 0u);
        run = new ParseRun;
        driver::run_new(*run);
        EXPECT_TRUE(driver::run_init(*run));
        driver::run_text_out_bytes(*run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(*run), driver::BUILD_OK);
        doc = driver::run_document(*run);
        sel::ctx_new(ctx, names());
        sel::ctx_init(ctx);
        cascade::layer_reset();
        if (with_ua) add_sheet(ua ? *ua : std::string(ua_sheet()), cascade::ORIGIN_UA, width);
        if (!css.empty()) add_sheet(css, cascade::ORIGIN_AUTHOR, width);
        w = new Winners();
        style_all();
    }
    ~Page() {
        delete w;
        sel::ctx_free(ctx);
        mem::cp_free(scratch);
        driver::run_tree_release(*run);
        driver::run_free(*run);
        delete run;
        for (void* slot : roots()) gc::root_remove(slot);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    struct Slots {
        void* at[6];
        void* const* begin() const { return at; }
        void* const* end() const { return at + 6; }
    };
    Slots roots() { return {{&doc, &styles, &fallback, &root, &rules, &tail}}; }
    Names& names() { return driver::run_names(*run); }

    void add_sheet(const std::string& css, uint32_t origin, double width) {
        MediaState m = cascade::media_new(width, 600);
        uint32_t next = 0;
        Result<Rule*> r = cascade::collect_rules_media(cpage::sheet(css), origin, order, names(), scratch, next, m);
        EXPECT_EQ(r.status, 0u);
        order = next;
        cascade::append_chain(tail, r.value, rules);
    }

    // Every element in document order, each over its parent's Style; the map goes to `styles`.
    void style_all() {
        Result<gc::GcMap*> m = gc::map_new(gc::MAP_KEY_REF | gc::MAP_VAL_REF);
        ASSERT_EQ(m.status, 0u);
        styles = m.value;
        Result<Style*> f = cascade::style_root();
        ASSERT_EQ(f.status, 0u);
        fallback = f.value;
        uint32_t style_attr = names::names_find_bytes(names(), reinterpret_cast<const uint8_t*>("style"), 5);
        for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
            Style* parent = node::node_is_elem(e->parent) ? build::style_of(styles, e->parent, nullptr) : nullptr;
            DeclVec* inl = nullptr;
            if (Chain* c = build::attr_chain(e, style_attr, node::NS_NONE)) inl = cpage::inline_style(ctest::text(c));
            Result<Style*> s = cascade::cascade_elem_inline(rules, e, parent, ctx, *w, inl);
            if (s.status) {
                style_status = s.status;
                return;
            }
            ASSERT_EQ(gc::map_put(styles, reinterpret_cast<uint64_t>(e), reinterpret_cast<uint64_t>(s.value)), 0u);
        }
    }

    Box* build() {
        build::Built b = build::build_document(doc, styles, fallback, names());
        EXPECT_EQ(b.status, 0u);
        root = b.box;
        return root;
    }

    Elem* elem(const char* id) {
        uint32_t attr = names::names_find_bytes(names(), reinterpret_cast<const uint8_t*>("id"), 2);
        for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
            Chain* c = build::attr_chain(e, attr, node::NS_NONE);
            if (c && ctest::text(c) == id) return e;
        }
        return nullptr;
    }
    Style* style(const char* id) { return build::style_of(styles, elem(id), nullptr); }
};

inline std::string tag_of(const Names& names, const Node* n) {
    uint32_t id = node::elem_name(n);
    if (id == 0 || id > names.count) return "?";
    return std::string(reinterpret_cast<const char*>(names.pool.ptr + names.starts[id]), names.lengths[id]);
}

// A text as it reads in a dump: code points above 0x7E as \u{hex}.
inline std::string text_of(const Chain* c) {
    std::string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) {
        uint32_t u = node::chain_at(c, i);
        if (u >= 0x20 && u < 0x7F) {
            s += char(u);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", u);
            s += buf;
        }
    }
    return s;
}

// One box and its subtree: `name.kind[kids]`, names being the element's tag, "anon" for boxes
// without a node, "::before"/"::after" for generated boxes, and "text" boxes written as "..."
// (recursive: for the small trees of tests only).
inline std::string dump(const Names& names, const Box* b) {
    if (!b) return "null";
    if (b->kind == box::KIND_TEXT) {
        const Text* t = node::node_is_text(b->node) ? static_cast<const Text*>(b->node) : nullptr;
        return "\"" + text_of(t ? t->data : nullptr) + "\"";
    }
    std::string s;
    if (b->flags & box::bf_before) s = "::before";
    else if (b->flags & box::bf_after) s = "::after";
    else if (!b->node) s = "anon";
    else s = tag_of(names, b->node);
    s += "." + std::to_string(b->kind);
    uint64_t n = box::box_kids(b);
    if (n) {
        s += "[";
        for (uint64_t i = 0; i < n; i++) s += (i ? " " : "") + dump(names, box::box_kid(b, i));
        s += "]";
    }
    return s;
}

// The box made for an element (first in tree order), or null.
inline Box* box_of(Box* root, const Node* e) {
    box::BoxStack st;
    box::stack_init(st);
    Box* found = nullptr;
    if (root && box::stack_push(st, root) == 0) {
        while (box::stack_len(st) && !found) {
            Box* b = static_cast<Box*>(box::stack_pop(st));
            if (b->node == e) found = b;
            for (uint64_t i = box::box_kids(b); i-- > 0;) (void)box::stack_push(st, box::box_kid(b, i));
        }
    }
    box::stack_free(st);
    return found;
}

}  // namespace lpage
