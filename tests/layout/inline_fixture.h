// Inline layout tests: pages laid out with the Ahem font under the family "ahem" (every glyph one
// em wide; ascent 0.8 em, descent 0.2 em), so text geometry is exact.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "css/cascade_values.h"
#include "layout/flow.h"
#include "layout_page.h"
#include "text/metrics.h"

namespace itest {

// The font set with Ahem as its only face; loaded once for the test program.
inline FontSet* ahem() {
    static std::vector<uint8_t> bytes;
    static FontSet* set = nullptr;
    if (set) return set;
    std::ifstream f("tests/data/fonts/ahem/ahem.ttf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty());
    set = new FontSet;
    metrics::fontset_new(*set);
    uint32_t fam = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    EXPECT_TRUE(metrics::fontset_add(*set, bytes.data(), bytes.size(), fam, metrics::GENERIC_NONE, 400, 0));
    return set;
}

// A fresh initial Style (the heap is made on first use).
inline Style* new_style() {
    EXPECT_EQ(gc::heap_init(nullptr), 0u);
    Result<Style*> s = cascade::style_initial();
    EXPECT_EQ(s.status, 0u);
    return s.value;
}

inline const char* base_css() { return "html { font: 16px/1 ahem } "; }

// A page laid out in an 800 x 600 viewport with Ahem.
struct Laid {
    lpage::Page page;
    Box* root = nullptr;
    Laid(const std::string& html, const std::string& css, double vw = 800)
        : page(html, std::string(base_css()) + css, true, vw) {
        root = page.build();
        box::box_stamp_font(root, ahem());
        EXPECT_EQ(flow::layout_document(root, vw, 600), 0u);
    }
    Box* by_id(const char* id) { return lpage::box_of(root, page.elem(id)); }
};

inline Item* item(const flow::ItemList& v, uint64_t i) { return flow::item_at(v, i); }
inline TextRun* run(const Box* b, uint64_t i) { return gc::vec_get_ref<TextRun>(b->runs, i); }
inline Frag* frag(const gc::GcVec* v, uint64_t i) { return gc::vec_get_ref<Frag>(v, i); }

// Items as letters: w word, s space, a atomic, p placeholder, ( open, ) close, b break.
inline std::string kinds(const flow::ItemList& items) {
    std::string s;
    for (uint64_t i = 0; i < flow::items_len(items); i++) {
        const Item* it = item(items, i);
        switch (it->kind) {
            case flow::ik_word: s += 'w'; break;
            case flow::ik_space: s += 's'; break;
            case flow::ik_atomic: s += it->count ? 'p' : 'a'; break;
            case flow::ik_open: s += '('; break;
            case flow::ik_close: s += ')'; break;
            case flow::ik_break: s += 'b'; break;
            default: s += '?';
        }
    }
    return s;
}

}  // namespace itest
