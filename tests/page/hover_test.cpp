// Hover and focus: a change becomes restyle marks on exactly the elements it can affect, and the
// page update that follows gives the pixels of a full rebuild with the same hover and focus; the
// rule flags of a page's selectors.
#include "page/page_hover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/hit.h"
#include "page_fixture.h"

namespace {

using fixture::Page;
using Pixels = std::vector<uint8_t>;
constexpr int W = 320;
constexpr int H = 200;

struct HoverPage : Page {
    std::string sheet;
    bool make(const std::string& html, const std::string& css) {
        sheet = css;
        page::page_scheibe_budget(0);
        return build(html, W, H, css);
    }
    // The kept document built again from scratch (hover and focus carry over), painted.
    Pixels rebuilt() {
        page::page_dokument_vorgeben(page::page_dokument());
        EXPECT_TRUE(build("", W, H, sheet));
        return paint(W, H);
    }
    uint32_t update() {
        double height = 0;
        Box* root = nullptr;
        gc::GcVec* order = nullptr;
        uint32_t r = page::page_update(run, tamrel_app::page_fonts(), nullptr, 0, &height, &root, W, H, &order);
        if (r == page::UPD_REPAINTED || r == page::UPD_LAID_OUT) {
            built.root = root;
            built.order = order;
        }
        return r;
    }
    bool hover_at(const char* id) {
        Box* b = box_of(id);
        EXPECT_NE(b, nullptr) << id;
        return b && page::page_set_hover(run, built.root, built.order, true, b->x + 1, b->y + 1);
    }
    void clear_marks() {
        Document* doc = page::page_dokument();
        for (Node* n = doc; n; n = page::next_in_order(n, doc)) node::node_clean(n);
    }
};

// Where the damage rectangle says: the fresh pixels; elsewhere the ones shown before.
Pixels patch(const Pixels& shown, const Pixels& fresh) {
    Pixels out = shown;
    double x0 = page::page_damage(0), y0 = page::page_damage(1), x1 = page::page_damage(2), y1 = page::page_damage(3);
    int ix0 = x0 < 0 ? 0 : int(x0), iy0 = y0 < 0 ? 0 : int(y0);
    int ix1 = x1 > W ? W : int(x1 + 0.999999), iy1 = y1 > H ? H : int(y1 + 0.999999);
    for (int y = iy0; y < iy1; y++)
        for (int x = ix0; x < ix1; x++)
            for (int k = 0; k < 4; k++) out[(size_t(y) * W + x) * 4 + k] = fresh[(size_t(y) * W + x) * 4 + k];
    return out;
}

const char* const kHoverCss =
    "body{margin:0;font:14px sans-serif} .b{width:100px;height:30px;background:#ccc;margin:4px}"
    ".b:hover{background:#c00} #row:hover .b{border-left:6px solid #00c} #f:focus{background:#0a0}"
    ".b:hover span{color:#fff} #tall:hover{height:60px}";
const char* const kHoverHtml =
    "<!DOCTYPE html><body><div id=row><div class=b id=b1><span id=s1>one</span></div><div class=b id=b2>two</div>"
    "</div><div class=b id=f>focus</div><div class=b id=tall>grows</div><p id=plain>plain</p></body>";

// Each step updates the shown page in place; its pixels (and the shown pixels patched inside the
// damage rectangle) equal those of a full rebuild with the same hover and focus.
TEST(Hover, UpdatesGiveThePixelsOfAFullRebuild) {
    HoverPage pg;
    ASSERT_TRUE(pg.make(kHoverHtml, kHoverCss));
    Pixels start = pg.paint(W, H);
    Pixels shown = start;
    struct Step {
        const char* what;
        const char* hover;  // element to move the pointer onto; null: leave the page area
        const char* focus;  // element to focus; "" none; null unchanged
    } steps[] = {
        {"hover b1", "s1", nullptr}, {"hover b2", "b2", nullptr},     {"focus f", nullptr, "f"},
        {"hover f", "f", nullptr},   {"hover tall", "tall", nullptr}, {"leave", nullptr, ""},
    };
    for (const Step& s : steps) {
        bool changed = false;
        if (s.hover) {
            changed |= pg.hover_at(s.hover);
        } else if (!s.focus) {
            changed |= page::page_set_hover(pg.run, pg.built.root, pg.built.order, false, 0, 0);
        }
        if (s.focus) {
            changed |= page::page_set_focus(*s.focus ? pg.elem(s.focus) : nullptr);
            if (!*s.focus) changed |= page::page_set_hover(pg.run, pg.built.root, pg.built.order, false, 0, 0);
        }
        EXPECT_TRUE(changed) << s.what;
        uint32_t r = pg.update();
        ASSERT_TRUE(r == page::UPD_REPAINTED || r == page::UPD_LAID_OUT) << s.what << " " << r;
        Pixels inc = pg.paint(W, H);
        if (r == page::UPD_REPAINTED) {
            EXPECT_EQ(patch(shown, inc), inc) << s.what << ": damage misses pixels";
        }
        Node* hover = page::page_hover();
        Node* focus = page::page_focus();
        Pixels full = pg.rebuilt();
        EXPECT_EQ(page::page_hover(), hover);
        EXPECT_EQ(page::page_focus(), focus);
        EXPECT_EQ(inc, full) << s.what;
        if (page::page_hover() || page::page_focus()) {
            EXPECT_NE(inc, start) << s.what;
        }
        shown = full;
    }
    // The hover is back on nothing and the focus gone: the first pixels again.
    EXPECT_EQ(pg.paint(W, H), start);
}

TEST(Hover, MarksOnlyWhatTheRulesReach) {
    HoverPage pg;
    ASSERT_TRUE(pg.make("<!DOCTYPE html><body><div id=p><div id=a><span id=sa>a</span></div><div id=b>b</div>"
                        "<p id=q><span id=sq>q</span></p></div></body>",
                        "div{height:20px} div:hover{background:red}"));
    EXPECT_EQ(page::hover_pseudo, 1u);
    EXPECT_EQ(page::hover_all, 0u);
    ASSERT_TRUE(pg.hover_at("sa"));
    EXPECT_EQ(Page::id_of(page::page_hover()), "sa");
    pg.clear_marks();
    // Between two children of one parent: those two only; the parent is on both chains.
    ASSERT_TRUE(pg.hover_at("b"));
    EXPECT_EQ(pg.elem("a")->marks & 0x03, 0x03u);
    EXPECT_EQ(pg.elem("b")->marks & 0x03, 0x03u);
    EXPECT_EQ(pg.elem("sa")->marks & 0x01, 0u);  // no rule for span:hover
    EXPECT_EQ(pg.elem("p")->marks & 0x01, 0u);
    EXPECT_EQ(pg.elem("p")->marks & 0x18, 0x18u);
    pg.clear_marks();
    // From a div to a span in a p: only the div; the p and the span match no hover compound.
    ASSERT_TRUE(pg.hover_at("sq"));
    EXPECT_EQ(pg.elem("b")->marks & 0x01, 0x01u);
    EXPECT_EQ(pg.elem("q")->marks & 0x01, 0u);
    EXPECT_EQ(pg.elem("sq")->marks & 0x01, 0u);
    pg.clear_marks();
    EXPECT_FALSE(pg.hover_at("sq"));  // the same element: nothing
    // Leaving the page area un-hovers the whole chain: the div p is the only hover-relevant one.
    EXPECT_TRUE(page::page_set_hover(pg.run, pg.built.root, pg.built.order, false, 0, 0));
    EXPECT_EQ(pg.elem("p")->marks & 0x01, 0x01u);
    EXPECT_EQ(page::page_hover(), nullptr);
    Box* sa = pg.box_of("sa");
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(Page::id_of(page::page_pick(pg.built.root, pg.built.order, sa->x + 1, sa->y + 1)), "sa");
    EXPECT_EQ(page::page_pick(nullptr, pg.built.order, 1, 1), nullptr);

    // Focus: always marks, a text node counts as none, the same focus twice changes once.
    pg.clear_marks();
    EXPECT_TRUE(page::page_set_focus(pg.elem("q")));
    EXPECT_FALSE(page::page_set_focus(pg.elem("q")));
    EXPECT_EQ(pg.elem("q")->marks & 0x03, 0x03u);
    EXPECT_TRUE(page::page_set_focus(pg.elem("sq")->first_child));
    EXPECT_EQ(page::page_focus(), nullptr);
    EXPECT_FALSE(page::page_set_focus(nullptr));

    // Without a kept page nothing changes.
    Elem* q = pg.elem("q");
    page::page_forget_build();
    EXPECT_FALSE(page::page_set_hover(pg.run, pg.built.root, pg.built.order, true, sa->x + 1, sa->y + 1));
    EXPECT_FALSE(page::page_set_focus(q));
}

TEST(Hover, PageWithoutHoverRulesNeverMarks) {
    HoverPage pg;
    ASSERT_TRUE(pg.make("<!DOCTYPE html><body><div id=a style='height:20px'>a</div></body>", "div{color:red}"));
    EXPECT_EQ(page::hover_pseudo, 0u);
    EXPECT_FALSE(pg.hover_at("a"));
    EXPECT_EQ(page::page_hover(), nullptr);
}

TEST(Hover, RuleFlags) {
    struct Case {
        const char* css;
        uint32_t sib, pos, has, hover, all;
        uint64_t compounds;
    } cases[] = {
        {"a+b{} c~d{}", 1, 0, 0, 0, 0, 0},
        {"li:first-child{} li:nth-last-child(2){}", 0, 1, 0, 0, 0, 0},
        {"div:has(> p){}", 0, 0, 1, 0, 0, 0},
        {"a:hover b{} :is(p:hover) > i:hover{} em{}", 0, 0, 0, 1, 0, 3},
        {"div:not(:is(:only-child)){}", 0, 1, 0, 0, 0, 0},
        // Ten levels: assumed to involve :hover; the positional pseudo below level 8 is not seen.
        {":is(:is(:is(:is(:is(:is(:is(:is(:is(:is(:first-child)))))))))){}", 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        HoverPage pg;
        ASSERT_TRUE(pg.make("<!DOCTYPE html><p>x", c.css)) << c.css;
        EXPECT_EQ(page::sib_combinators, c.sib) << c.css;
        EXPECT_EQ(page::pos_pseudos, c.pos) << c.css;
        EXPECT_EQ(page::has_pseudo, c.has) << c.css;
        EXPECT_EQ(page::hover_pseudo, c.hover) << c.css;
        EXPECT_EQ(page::hover_all, c.all) << c.css;
        EXPECT_EQ(gc::vec_len(static_cast<gc::GcVec*>(page::kld(page::K_HOVER_COMPOUNDS))), c.compounds) << c.css;
    }
}

TEST(Hover, TooManyHoverCompoundsMakeEveryElementRelevant) {
    // Four thousand rules parsed with a collection at every allocation take minutes.
    if (gc::stress()) GTEST_SKIP() << "too slow when every allocation collects";
    std::string css = "div{height:30px}";
    for (int i = 0; i < 4100; i++) css += ".c" + std::to_string(i) + ":hover{color:red}";
    HoverPage pg;
    ASSERT_TRUE(pg.make("<!DOCTYPE html><body><div id=a><span id=sa>a</span></div><div id=b>b</div></body>", css));
    EXPECT_EQ(page::hover_all, 1u);
    ASSERT_NE(pg.elem("b"), nullptr);
    ASSERT_NE(pg.box_of("b"), nullptr);
    ASSERT_TRUE(pg.hover_at("sa"));
    pg.clear_marks();
    ASSERT_TRUE(pg.hover_at("b"));
    for (const char* id : {"a", "sa", "b"}) EXPECT_EQ(pg.elem(id)->marks & 0x01, 0x01u) << id;
}

// A hover chain thousands of elements long (built by hand) is walked without recursion and only
// up to the common ancestor.
TEST(Hover, DeepChains) {
    HoverPage pg;
    ASSERT_TRUE(pg.make("<!DOCTYPE html><body><div id=top>x</div></body>", "div:hover{color:red}"));
    Elem* top = pg.elem("top");
    ASSERT_NE(top, nullptr);
    Node* at = top;
    std::vector<Node*> chain;
    const int depth = gc::stress() ? 1000 : 20000;  // every allocation collects under stress
    for (int i = 0; i < depth; i++) {
        Elem* e = node::elem_new(tag::DIV, node::NS_HTML).value;
        ASSERT_NE(e, nullptr);
        node::append_child(at, e);
        chain.push_back(e);
        at = e;
    }
    Elem* leaf2 = node::elem_new(tag::DIV, node::NS_HTML).value;
    node::append_child(chain[chain.size() - 2], leaf2);
    SelCtx ctx;
    sel::ctx_new(ctx, driver::run_names(pg.run));
    sel::ctx_init(ctx);
    pg.clear_marks();
    EXPECT_TRUE(page::hover_flip(at, leaf2, ctx));
    EXPECT_EQ(at->marks & 0x01, 0x01u);
    EXPECT_EQ(chain[chain.size() - 2]->marks & 0x01, 0u);  // the common ancestor
    EXPECT_EQ(top->marks & 0x01, 0u);
    EXPECT_TRUE(page::hover_flip(at, nullptr, ctx));  // no stop: the whole chain
    EXPECT_EQ(top->marks & 0x01, 0x01u);
    sel::ctx_free(ctx);
}

}  // namespace
