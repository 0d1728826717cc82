// Rule collection: order numbers, dropped rules and their counters, grouping at-rules, cascade
// layers and their ranks, breathing, value-tree statistics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cascade_page.h"

namespace {

using cpage::add_sheet;
using cpage::Page;

// "order:layer-rank" of every collected rule, space-separated.
std::string chain_text(const Rule* r) {
    std::string s;
    for (; r; r = r->next) {
        if (!s.empty()) s += " ";
        s += std::to_string(r->order) + ":" + std::to_string(cascade::schicht_rang(r->layer));
    }
    return s;
}

TEST(CascadeRules, Table) {
    struct Case {
        const char* name;
        const char* css;
        const char* want;
        uint64_t sel, atfremd, media;  // counter increments
    };
    const Case cases[] = {
        {"dropped rule takes no number", "a{} b:nonsense{} c{} d[x{} e{}", "0:255 1:255", 1, 0, 0},
        {"unknown pseudo-class drops the rule", "a:nonsense{} b{} c::nonsense{}", "0:255", 2, 0, 0},
        {"print media drops its block", "@media print { a{} } b{}", "0:255", 0, 0, 1},
        {"supports always collected", "@supports (display: nonsense) { a { color: red } }", "0:255", 0, 0, 0},
        {"unknown at-rules with blocks are counted", "@font-face { x: y } @keyframes k { from {} } a{}", "0:255", 0, 2,
         0},
        {"statement at-rules yield nothing", "@import url(x.css); @charset 'x'; a{}", "0:255", 0, 0, 0},
        {"bare declaration in a grouping block is dropped", "@media screen { color: red; a { color: blue } }",
         "0:255", 0, 0, 0},
        {"layer statement fixes the order", "@layer a, b; @layer b { x{} } @layer a { y{} } z{}", "0:2 1:1 2:255", 0,
         0, 0},
        {"nested layer ranks right after its parent", "@layer a { @layer b { x{} } y{} } @layer c { z{} }",
         "0:2 1:1 2:3", 0, 0, 0},
        {"dotted layer before its parent goes to the end", "@layer a.b { x{} } @layer a { y{} }", "0:1 1:2", 0, 0, 0},
        {"anonymous layers are distinct", "@layer { x{} } @layer { y{} }", "0:1 1:2", 0, 0, 0},
        {"layer statement inside media is ignored", "@media screen { @layer b; } @layer a { x{} } @layer b { y{} }",
         "0:1 1:2", 0, 0, 0},
        {"nested media inside layer", "@layer a { @media screen { x{} } @media print { y{} } }", "0:1", 0, 0, 1},
        {"named layer inside an anonymous one", "@layer { @layer n { x{} } } @layer n { y{} }", "0:2 1:2", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Page p;
        cpage::page_init(p);
        uint64_t s0 = cascade::verworfen_sel, a0 = cascade::verworfen_atfremd, m0 = cascade::verworfen_media;
        add_sheet(p, c.css);
        EXPECT_EQ(chain_text(p.rules), c.want) << c.name;
        EXPECT_EQ(cascade::verworfen_sel - s0, c.sel) << c.name;
        EXPECT_EQ(cascade::verworfen_atfremd - a0, c.atfremd) << c.name;
        EXPECT_EQ(cascade::verworfen_media - m0, c.media) << c.name;
        cpage::page_free(p);
    }
}

TEST(CascadeRules, OrderRunsAcrossSheetsAndSetsContent) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "a{} b{}", cascade::ORIGIN_UA);
    add_sheet(p, "c{content:'x'} d{color:red} e{ content: var(--c) }");
    EXPECT_EQ(p.order, 5u);
    std::string s;
    for (const Rule* r = p.rules; r; r = r->next)
        s += std::to_string(r->origin) + std::to_string(r->order) + std::to_string(r->sets_content) + " ";
    EXPECT_EQ(s, "000 010 221 230 241 ");
    EXPECT_EQ(cascade::rules_count(p.rules), 5u);
    cpage::page_free(p);
}

TEST(CascadeRules, LayerLimits) {
    Page p;
    cpage::page_init(p);
    std::string css;
    for (int i = 0; i < 66; i++) css += "@layer l" + std::to_string(i) + " { x{} } ";
    add_sheet(p, css);
    EXPECT_EQ(cascade::layers.count, LAYER_MAX);
    const Rule* r = p.rules;
    for (int i = 0; i < 63; i++) r = r->next;
    EXPECT_EQ(r->layer, 64u);
    EXPECT_EQ(r->next->layer, 64u) << "the 65th layer joins the 64th";
    EXPECT_EQ(r->next->next->layer, 64u);
    std::string long_name(400, 'n');
    cascade::layer_reset();
    add_sheet(p, "@layer " + long_name + " { x{} }");
    EXPECT_EQ(cascade::layers.name_len[0], LAYER_PATH_MAX);
    cpage::page_free(p);
}

TEST(CascadeRules, Ranks) {
    cascade::layer_reset();
    uint32_t a = cascade::layer_name_intern(reinterpret_cast<const uint8_t*>("a"), 1);
    EXPECT_EQ(cascade::schicht_rang(0), 255u);
    EXPECT_EQ(cascade::schicht_rang(a), 1u);
    EXPECT_EQ(cascade::origin_level(cascade::ORIGIN_AUTHOR, true), 3u);
    EXPECT_EQ(cascade::origin_level_layer(cascade::ORIGIN_AUTHOR, true, a), 1022u);
    EXPECT_EQ(cascade::origin_level_layer(cascade::ORIGIN_AUTHOR, true, 0), 768u);
    EXPECT_EQ(cascade::origin_level_layer(cascade::ORIGIN_UA, false, 0), 255u);
    CascadeKey k = cascade::cascade_rank(767, 64u << 20, 1u << 27);
    EXPECT_EQ(k.spec, 64u << 20) << "specificity is kept whole";
    EXPECT_EQ(k.order, 1u << 27);
    EXPECT_TRUE(cascade::key_less(cascade::cascade_rank(767, 63u << 20, 9), k));
}

int g_breaths = 0;
void breathe() { g_breaths++; }

TEST(CascadeRules, Breathing) {
    g_breaths = 0;
    cascade::cascade_atem_setzen(breathe);
    for (int i = 0; i < 5; i++) cascade::catem_maybe();
    EXPECT_LE(g_breaths, 1) << "at most once per 30 ms";
    cascade::cascade_atem_off();
    cascade::cascade_atem_setzen(breathe);
    int before = g_breaths;
    for (int i = 0; i < 5; i++) cascade::catem_maybe();
    EXPECT_EQ(g_breaths, before) << "switched off: installing a hook leaves the slot empty";
}

TEST(CascadeRules, ValueTreeStats) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "a { color: red; width: calc(1px + (2px)) } b {}");
    ValueTreeStats s;
    cascade::wertbaum_messen(p.rules, s);
    EXPECT_EQ(s.rules, 2u);
    EXPECT_EQ(s.decls, 2u);
    EXPECT_GE(s.max_depth, 2u);
    EXPECT_GE(s.idents, 1u);
    cpage::page_free(p);
}

}  // namespace
