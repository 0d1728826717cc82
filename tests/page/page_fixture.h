// A page built the way the command line builds it, for the page driver's tests: the user-agent
// sheet, the shipped fonts, the kept page; with lookups of elements by id and of their boxes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tag.h"
#include "paint/painter.h"
#include "html/api.h"
#include "layout/build.h"
#include "page/page.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

namespace fixture {

inline std::string ua_text() {
    Buf b;
    mem::buf_init(b);
    tamrel_app::ua_sheet(b);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

struct Page {
    ParseRun run;
    page::Built built{};
    bool rooted = false;
    Page() {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
        EXPECT_EQ(node::types_init(), 0u);
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        // The paint order is not part of the kept page: held here across collections.
        rooted = gc::root_add(&built.order) == 0;
    }
    ~Page() {
        if (rooted) gc::root_remove(&built.order);
        driver::run_tree_release(run);
        driver::run_free(run);
    }
    bool build(const std::string& html, double w = 400, double h = 300, const std::string& css = "") {
        static const std::string ua = ua_text();
        const uint8_t* sheets[1] = {reinterpret_cast<const uint8_t*>(css.data())};
        uint64_t lens[1] = {css.size()};
        return page::page_build(run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), sheets, lens,
                                css.empty() ? 0 : 1, w, h, tamrel_app::page_fonts(), nullptr, built);
    }
    std::vector<uint8_t> paint(int w = 400, int h = 300) {
        Painter p;
        painter::painter_new(&p);
        EXPECT_TRUE(painter::painter_init(p, w, h));
        (void)page::page_paint(built.root, tamrel_app::page_fonts(), p, 0xFFFFFFFFu, w, h);
        const Canvas& c = painter::painter_canvas(p);
        std::vector<uint8_t> px(c.pixels, c.pixels + c.byte_size);
        painter::painter_free(p);
        return px;
    }
    uint32_t name(const char* s) {
        return names::names_of_bytes(driver::run_names(run), reinterpret_cast<const uint8_t*>(s), strlen(s));
    }
    static std::string text(const Chain* c) {
        std::string s;
        for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
        return s;
    }
    // The element with this id, or null.
    Elem* elem(const char* id) {
        Document* doc = page::page_dokument();
        for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
            Chain* c = build::attr_chain(e, tag::ID, node::NS_NONE);
            if (c && text(c) == id) return e;
        }
        return nullptr;
    }
    // The id of an element (empty for none or null).
    static std::string id_of(const Node* n) {
        const Elem* e = node::node_as_elem(n);
        return e ? text(build::attr_chain(e, tag::ID, node::NS_NONE)) : std::string();
    }
    // The first box of a node.
    Box* box_of(const Node* n) {
        std::vector<Box*> st{built.root};
        while (!st.empty()) {
            Box* b = st.back();
            st.pop_back();
            if (!b) continue;
            if (b->node == n) return b;
            for (uint64_t i = box::box_kids(b); i-- > 0;) st.push_back(box::box_kid(b, i));
        }
        return nullptr;
    }
    Box* box_of(const char* id) { return box_of(elem(id)); }
};

}  // namespace fixture
