// The relayout of one block: after a change that stays inside one block of plain block flow, the
// update lays out that block alone when its outer height, margins and baselines stay, and the
// page then holds exactly the geometry a layout of the whole tree gives; every other change (or a
// block that grows) lays out the whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/flow_driver.h"
#include "page/page_update.h"

#include "page_fixture.h"

namespace {

constexpr double W = 400;
constexpr double H = 300;

// Every box's geometry, its lines and its text runs, in tree order.
std::vector<double> geometry(Box* root) {
    std::vector<double> out;
    std::vector<Box*> st{root};
    while (!st.empty()) {
        Box* b = st.back();
        st.pop_back();
        if (!b) continue;
        out.insert(out.end(), {b->x, b->y, b->w, b->h});
        if (!box::is_text(b)) out.insert(out.end(), {b->margin[0], b->margin[1], b->margin[2], b->margin[3], b->baseline});
        for (uint64_t i = 0, n = gc::vec_len(b->lines); i < n; i++) {
            const Frag* f = gc::vec_get_ref<Frag>(b->lines, i);
            out.insert(out.end(), {f->x, f->y, f->w, f->h});
        }
        for (uint64_t i = 0, n = gc::vec_len(b->runs); i < n; i++) {
            const TextRun* r = gc::vec_get_ref<TextRun>(b->runs, i);
            out.insert(out.end(), {r->x, r->y, r->w, double(r->start), double(r->count)});
        }
        for (uint64_t i = box::box_kids(b); i-- > 0;) st.push_back(box::box_kid(b, i));
    }
    return out;
}

struct Case {
    const char* name;
    const char* css;
    const char* body;
    const char* id;     // the element whose style attribute changes
    const char* style;  // its new style attribute
    bool alone;         // laid out alone
    const char* id2 = nullptr;  // a second element changed, with its style attribute
    const char* style2 = nullptr;
};

const char* const PARAS = "<p>One paragraph of words above it.</p><p>Another paragraph, a little longer than the first one.</p>";

const Case CASES[] = {
    {"width_of_a_sized_block", "#x{height:20px;background:#8ac}", "<div id=x></div>", "x", "width:150px", true},
    {"width_of_an_empty_block", "", "<div id=x></div>", "x", "width:150px", true},
    {"text_block_same_lines", "#x{width:300px}", "<div id=x>short words</div>", "x", "width:280px", true},
    {"text_block_more_lines", "#x{width:300px}", "<div id=x>words that wrap onto more lines once narrow</div>", "x",
     "width:60px", false},
    {"inline_padding_in_a_line", "", "<p id=p>a <span id=x>padded</span> word</p>", "x", "padding-left:9px", true},
    {"block_grows", "#x{height:20px}", "<div id=x></div>", "x", "height:30px", false},
    {"margin_changes", "#x{height:20px}", "<div id=x></div>", "x", "margin-top:5px", false},
    // A block that cannot be laid out alone is laid out with the nearest enclosing one that can.
    {"relative_block_with_its_parent", "#x{height:20px;position:relative}", "<div id=x></div>", "x", "width:150px;top:3px",
     true},
    {"percent_height", "html,body{height:100%} #x{height:10%}", "<div id=x></div>", "x", "width:150px", false},
    {"inside_a_float", "#f{float:left} #x{height:20px}", "<div id=f><div id=x></div></div>", "x", "width:150px", false},
    {"inside_a_flex_item_with_the_container", "#c{display:flex} #x{height:20px}",
     "<div id=c><div><div id=x></div></div></div>", "x", "width:150px", true},
    {"beside_a_float", "#f{float:left;width:50px;height:80px} #x{height:20px}", "<div id=f></div><div id=x>t</div>", "x",
     "width:150px", false},
    {"holds_an_absolute_box", "#x{height:20px;position:static} #a{position:absolute;right:0;width:10px;height:10px}",
     "<div id=x><div id=a></div></div>", "x", "width:150px", false},
    {"inside_an_inline_block_with_its_block", "#i{display:inline-block} #x{height:20px}",
     "<div id=i><div id=x></div></div>", "x", "width:150px", true},
    {"inline_block_grows", "#i{display:inline-block} #x{height:20px}", "<div id=i><div id=x></div></div>", "x",
     "height:40px", false},
    {"two_changes_far_apart", "#x{height:20px} #y{height:20px}", "<div id=x></div><p>between</p><div><div id=y></div></div>",
     "x", "width:150px", true, "y", "width:120px"},
};

class PageSubtree : public ::testing::TestWithParam<Case> {};

TEST_P(PageSubtree, GeometryIsThatOfAFullLayout) {
    const Case& c = GetParam();
    fixture::Page pg;
    ASSERT_TRUE(pg.build(std::string("<!DOCTYPE html><body>") + PARAS + c.body + PARAS + "</body>", W, H, c.css));
    for (int k = 0; k < 2; k++) {
        const char* id = k ? c.id2 : c.id;
        const char* style = k ? c.style2 : c.style;
        if (!id) continue;
        Elem* e = pg.elem(id);
        ASSERT_NE(e, nullptr);
        CpBuf text;
        mem::cp_init(text);
        for (const char* p = style; *p; p++) mem::cp_push(text, uint32_t(uint8_t(*p)));
        (void)api::dom_attr_set_text(e, pg.name("style"), node::NS_NONE, 0, text);
        mem::cp_free(text);
        page::mark_restyle(e);
    }
    const uint64_t alone_before = page::page_upd_stat(10);
    double height = 0;
    Box* root = nullptr;
    gc::GcVec* order = nullptr;
    ASSERT_EQ(page::page_update(pg.run, tamrel_app::page_fonts(), nullptr, 0, &height, &root, W, H, &order),
              page::UPD_LAID_OUT);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(page::page_upd_stat(10) - alone_before, c.alone ? 1u : 0u);
    const std::vector<double> updated = geometry(root);
    box::reset_box_geometry(root);
    ASSERT_EQ(flow::layout_document(root, W, H), 0u);
    EXPECT_EQ(updated, geometry(root));
}

INSTANTIATE_TEST_SUITE_P(Changes, PageSubtree, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
