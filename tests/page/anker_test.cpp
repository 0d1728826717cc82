// Fragment anchors: the fragment taken from an address and percent-decoded, its target found in
// the box tree, and the follow period while the target moves.
#include "page/anker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "page_fixture.h"

namespace {

using fixture::Page;

std::string stored() { return std::string(reinterpret_cast<const char*>(anker::anker_text), anker::anker_len); }

bool from_address(const std::string& a) {
    return anker::anker_aus_adresse(reinterpret_cast<const uint8_t*>(a.data()), a.size());
}

TEST(Anker, FragmentOfAnAddress) {
    struct Case {
        const char* addr;
        bool active;
        const char* text;
    } cases[] = {
        {"file:///p.html#sec%202", true, "sec 2"},
        {"file:///p.html#a%2", true, "a%2"},
        {"file:///p.html#%zz", true, "%zz"},
        {"file:///p.html#%4", true, "%4"},
        {"file:///p.html#x%41%4a", true, "xAJ"},
        {"file:///p.html#x%4", true, "x%4"},  // "%" among the last two bytes
        {"a#b#c", true, "c"},  // only the text after the last "#"
        {"file:///p.html#", false, ""},
        {"file:///p.html", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from_address(c.addr), c.active) << c.addr;
        EXPECT_EQ(stored(), c.text) << c.addr;
    }
    // An address without "#" clears a previous anchor.
    EXPECT_TRUE(from_address("p#keep"));
    EXPECT_TRUE(anker::anker_offen());
    EXPECT_FALSE(from_address("p"));
    EXPECT_EQ(anker::anker_text_n(), 0u);
    EXPECT_FALSE(anker::anker_offen());
    // Over-long fragments keep their first 256 decoded bytes.
    std::string longf(300, 'q');
    for (int i = 0; i < 10; i++) longf[i * 3] = '%', longf[i * 3 + 1] = '4', longf[i * 3 + 2] = '1';
    EXPECT_TRUE(from_address("p#" + longf));
    EXPECT_EQ(anker::anker_text_n(), 256u);
    EXPECT_EQ(stored(), std::string(10, 'A') + std::string(246, 'q'));
    uint64_t count = anker::anker_zahl();
    anker::anker_setzen(nullptr, 0);
    EXPECT_EQ(anker::anker_zahl(), count);  // empty anchors are not counted
    EXPECT_EQ(anker::hexwert('f'), 15);
    EXPECT_EQ(anker::hexwert('G'), -1);
}

TEST(Anker, TargetsInTheBoxTree) {
    Page pg;
    ASSERT_TRUE(pg.build(
        "<!DOCTYPE html><style>body{margin:0} div{height:100px}</style><body>"
        "<div id=gone style='display:none'></div><div>top</div>"
        "<div id='sec 2'>section</div><a name=both>named first</a><div id=both>id later</div>"
        "<span name=spanname>not an anchor</span><div id='\xC3\xBC' style='margin-top:-500px'>above</div>"
        "<div id='Case'></div></body>"));
    Box* sec = pg.box_of("sec 2");
    ASSERT_NE(sec, nullptr);
    struct Case {
        const char* fragment;
        double y;
    } cases[] = {
        {"sec%202", sec->y},
        {"both", sec->y + 100},  // the a comes first in the box tree
        {"gone", -1},            // no box: never a target
        {"spanname", -1},        // name counts only on a
        {"%C3%BC", 0},           // above the page origin
        {"case", -1},            // no case folding
        {"nowhere", -1},
    };
    for (const Case& c : cases) {
        anker::anker_setzen(reinterpret_cast<const uint8_t*>(c.fragment), strlen(c.fragment));
        EXPECT_EQ(anker::anker_y(pg.built.root), c.y) << c.fragment;
    }
    EXPECT_EQ(anker::anker_y(nullptr), -1);
    anker::anker_quittieren();
    EXPECT_EQ(anker::anker_y(pg.built.root), -1);
}

TEST(Anker, FollowedWhileTheTargetMoves) {
    Page pg;
    ASSERT_TRUE(pg.build("<!DOCTYPE html><body><div id=t>target</div></body>"));
    Box* t = pg.box_of("t");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(from_address("p#t"));
    EXPECT_EQ(anker::anker_ruhe_us, 0u);
    EXPECT_TRUE(anker::anker_offen());
    double y0 = anker::anker_y(pg.built.root);
    uint64_t seen = anker::anker_ruhe_us;
    EXPECT_NE(seen, 0u);
    // Long unmoved: the period is over.
    anker::anker_ruhe_us = anker::jetzt_us() - anker::anker_frist_us() - 1;
    EXPECT_FALSE(anker::anker_offen());
    EXPECT_EQ(anker::anker_y(pg.built.root), y0);  // an unchanged y does not restart the period
    EXPECT_FALSE(anker::anker_offen());
    // The layout moves the target: followed again.
    t->y += 40;
    EXPECT_EQ(anker::anker_y(pg.built.root), y0 + 40);
    EXPECT_TRUE(anker::anker_offen());
    EXPECT_EQ(anker::anker_last_y, y0 + 40);
    anker::anker_ruhe_us = anker::jetzt_us() - anker::anker_frist_us() - 1;
    anker::anker_nachhaken();
    EXPECT_TRUE(anker::anker_offen());
    // A position that is no number is reported as no target.
    t->y = NAN;
    EXPECT_EQ(anker::anker_y(pg.built.root), -1);
    anker::anker_quittieren();
    EXPECT_FALSE(anker::anker_offen());
    EXPECT_EQ(anker::anker_last_y, -1.0);
}

// A box tree far deeper than any native stack: the search walks it without recursion.
TEST(Anker, DeepTree) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    Elem* e = node::elem_new(tag::DIV, node::NS_HTML).value;
    Result<Chain*> v = node::chain_new();
    ASSERT_TRUE(e && !v.status);
    ASSERT_EQ(node::chain_push(v.value, 'z').status, 0u);
    ASSERT_EQ(node::attr_set(e, tag::ID, node::NS_NONE, v.value).status, 0u);
    Box* root = box::box_new(box::KIND_BLOCK, nullptr, nullptr).value;
    ASSERT_EQ(gc::root_add(&root), 0u);
    Box* at = root;
    const int depth = gc::stress() ? 3000 : 100000;  // every allocation collects under stress
    for (int i = 0; i < depth; i++) {
        Box* k = box::box_new(box::KIND_ANON, nullptr, nullptr).value;
        ASSERT_NE(k, nullptr);
        k->y = i;
        ASSERT_EQ(box::box_add(at, k), 0u);
        at = k;
    }
    Box* target = box::box_new(box::KIND_BLOCK, nullptr, e).value;
    ASSERT_NE(target, nullptr);
    target->y = 123456;
    ASSERT_EQ(box::box_add(at, target), 0u);
    ASSERT_TRUE(from_address("#z"));
    EXPECT_EQ(anker::anker_y(root), 123456);
    gc::root_remove(&root);
    anker::anker_quittieren();
}

}  // namespace
