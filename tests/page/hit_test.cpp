// Hit testing: the topmost box under a point across stacking order, clips, transforms, hidden and
// inline boxes; owners of anonymous boxes; links and cursors; attribute values as UTF-8 and their
// resolution against the document's address; hostile trees and coordinates.
#include "page/hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "page_fixture.h"

namespace {

using fixture::Page;

std::string hit_id(Page& pg, double x, double y) {
    return Page::id_of(hit::hit_node_at(pg.built.root, pg.built.order, x, y));
}

const char* const kStack =
    "<!DOCTYPE html><style>body{margin:0;min-height:300px} .p{position:absolute;width:100px;height:100px}</style><body id=body>"
    "<div class=p id=a style='left:0;top:0;z-index:2'></div>"
    "<div class=p id=b style='left:50px;top:50px;z-index:1'></div>"
    "<div class=p id=c style='left:120px;top:0'></div>"
    "<div class=p id=d style='left:160px;top:20px'></div>"
    "<div class=p id=neg style='left:300px;top:0;z-index:-1'></div>"
    "<div id=flow style='height:40px;margin-left:290px;width:50px'></div>"
    "<div class=p id=hid style='left:0;top:200px;visibility:hidden'><div class=p id=vis style='left:0;top:50px;"
    "width:20px;height:20px;visibility:visible'></div></div></body>";

TEST(HitTest, StackingOrderEdgesAndVisibility) {
    Page pg;
    ASSERT_TRUE(pg.build(kStack));
    ASSERT_NE(pg.built.order, nullptr);
    struct Case {
        double x, y;
        const char* id;
    } cases[] = {
        {60, 60, "a"},      // z 2 over z 1
        {120, 60, "b"},     // z 1 over the z auto box c
        {149.5, 50, "b"},   // b's z beats c
        {170, 30, "d"},     // equal z: the later one in tree order
        {0, 0, "a"},        // left and top edges belong to the box
        {100, 10, "body"},  // the right edge does not
        {10, 100, "body"},  // nor the bottom edge
        {310, 10, "flow"},  // a negative z context lies under the in-flow blocks,
        {310, 60, "body"},  // the body's box among them
        {10, 210, "body"},  // hidden box skipped: the body under it
        {10, 255, "vis"},   // a visible child of a hidden box is hit
    };
    for (const Case& c : cases) EXPECT_EQ(hit_id(pg, c.x, c.y), c.id) << c.x << "," << c.y;
    // Left of every box.
    EXPECT_EQ(hit::hit_box_at(pg.built.order, -5, 10), nullptr);
}

TEST(HitTest, ClipsTransformsAndScrolledOffsets) {
    Page pg;
    ASSERT_TRUE(pg.build(
        "<!DOCTYPE html><style>body{margin:0}</style><body id=body>"
        "<div id=clip style='overflow:hidden;width:100px;height:50px'><div id=wide style='width:300px;"
        "height:80px'></div></div>"
        "<div id=moved style='transform:translate(200px,0);width:50px;height:50px'></div>"
        "<div id=turned style='transform:rotate(90deg);width:100px;height:20px;margin-left:100px'></div>"
        "<div id=flat style='transform:scale(0);width:50px;height:50px'></div>"
        "<div style='height:2000px'></div><div id=deep style='height:30px'></div></body>"));
    Box* moved = pg.box_of("moved");
    Box* turned = pg.box_of("turned");
    Box* deep = pg.box_of("deep");
    ASSERT_TRUE(moved && turned && deep);
    EXPECT_EQ(hit_id(pg, 50, 20), "wide");
    EXPECT_EQ(hit_id(pg, 150, 20), "body");  // inside wide's box, outside its parent's clip
    EXPECT_EQ(hit_id(pg, 50, 60), "body");   // below the clip
    // A translated box is hit where it is painted, not where layout left it.
    EXPECT_EQ(hit_id(pg, 210, moved->y + 10), "moved");
    EXPECT_EQ(hit_id(pg, 10, moved->y + 10), "body");
    // Turned a quarter around its centre: 20 wide and 100 tall.
    double cx = turned->x + 50, cy = turned->y + 10;
    EXPECT_EQ(hit_id(pg, cx, cy - 40), "turned");
    EXPECT_EQ(hit_id(pg, cx + 40, cy), "body");
    // A box scaled to nothing paints nothing and is never hit.
    Box* flat = pg.box_of("flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(hit_id(pg, flat->x + 25, flat->y + 25), "body");
    // The caller adds the scroll offset: a point 5 rows into a viewport scrolled to deep's top.
    double scroll_y = deep->y;
    EXPECT_EQ(hit_id(pg, 10, 5 + scroll_y), "deep");
}

TEST(HitTest, InlineTextClimbsToTheLink) {
    Page pg;
    ASSERT_TRUE(pg.build(
        "<!DOCTYPE html><style>body{margin:0;font:16px sans-serif;width:200px}</style><body id=body>"
        "<p id=p>Some words before <a href='#x' id=l><span id=s>the link</span> and a long tail of link "
        "text</a> after.</p><button id=btn>Press</button><input id=in></body>"));
    Box* s = pg.box_of("s");
    Box* l = pg.box_of("l");
    ASSERT_TRUE(s && l);
    ASSERT_GT(s->w, 0);
    Node* n = hit::hit_node_at(pg.built.root, pg.built.order, s->x + 2, s->y + s->h / 2);
    EXPECT_EQ(Page::id_of(n), "s");
    EXPECT_EQ(Page::id_of(hit::hit_link(n, pg.built.area_id)), "l");
    EXPECT_EQ(hit::hit_cursor(n, pg.built.area_id, tag::INPUT, tag::TEXTAREA), hit::CURSOR_HAND);
    // The link wraps: its union spans the lines, but the words before it are not the link.
    ASSERT_GT(gc::vec_len(l->frags), 1u);
    const Frag* first = gc::vec_get_ref<Frag>(l->frags, 0);
    if (first->x > l->x + 1) {
        EXPECT_EQ(hit_id(pg, l->x + 0.5, first->y + 2), "p");
    }
    Box* btn = pg.box_of("btn");
    Box* in = pg.box_of("in");
    ASSERT_TRUE(btn && in);
    EXPECT_EQ(hit::hit_cursor_at(pg.built.root, pg.built.order, pg.built.area_id, tag::INPUT, tag::TEXTAREA,
                                 btn->x + 2, btn->y + 2),
              hit::CURSOR_HAND);
    EXPECT_EQ(hit::hit_cursor_at(pg.built.root, pg.built.order, pg.built.area_id, tag::INPUT, tag::TEXTAREA,
                                 in->x + 2, in->y + 2),
              hit::CURSOR_TEXT);
    EXPECT_EQ(hit::hit_cursor_at(pg.built.root, pg.built.order, pg.built.area_id, tag::INPUT, tag::TEXTAREA, 1e6,
                                 1e6),
              hit::CURSOR_ARROW);
}

// Anonymous boxes find the node of their nearest ancestor box with one; any depth.
TEST(HitTest, OwnersOfAnonymousBoxes) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    Result<Elem*> e = node::elem_new(tag::DIV, node::NS_HTML);
    ASSERT_EQ(e.status, 0u);
    Box* root = box::box_new(box::KIND_BLOCK, nullptr, nullptr).value;
    Box* owner = box::box_new(box::KIND_BLOCK, nullptr, e.value).value;
    Box* stray = box::box_new(box::KIND_ANON, nullptr, nullptr).value;
    ASSERT_EQ(gc::root_add(&root), 0u);
    ASSERT_EQ(box::box_add(root, owner), 0u);
    Box* at = owner;
    // Far deeper than any native stack would take (shallower when every allocation collects).
    const int depth = gc::stress() ? 3000 : 100000;
    for (int i = 0; i < depth; i++) {
        Box* k = box::box_new(box::KIND_ANON, nullptr, nullptr).value;
        ASSERT_NE(k, nullptr);
        ASSERT_EQ(box::box_add(at, k), 0u);
        at = k;
    }
    EXPECT_EQ(hit::hit_owner(root, at), e.value);
    EXPECT_EQ(hit::owner_walk(root, stray, nullptr), nullptr);
    EXPECT_EQ(hit::hit_owner(root, nullptr), nullptr);
    EXPECT_EQ(hit::hit_owner(root, owner), e.value);
    gc::root_remove(&root);
}

TEST(HitTest, HostileTreesAndCoordinates) {
    Page pg;
    std::string html = "<!DOCTYPE html><body style='margin:0'>";
    for (int i = 0; i < 500; i++) html += "<div>";
    html += "<span id=bottom>x</span>";
    ASSERT_TRUE(pg.build(html));
    Box* b = pg.box_of("bottom");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(hit_id(pg, b->x + 1, b->y + 1), "bottom");
    const double bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 5e8, -5e8};
    for (double x : bad)
        for (double y : bad) {
            EXPECT_EQ(hit::hit_box_at(pg.built.order, x, y), nullptr) << x << "," << y;
            EXPECT_EQ(hit::hit_cursor_at(pg.built.root, pg.built.order, 0, 0, 0, x, y), hit::CURSOR_ARROW);
        }
    EXPECT_EQ(hit::hit_node_at(nullptr, nullptr, 1, 1), nullptr);
    EXPECT_EQ(hit::hit_box_at(nullptr, 1, 1), nullptr);
}

std::string utf8(std::initializer_list<uint32_t> units) {
    Result<Chain*> c = node::chain_new();
    for (uint32_t u : units) EXPECT_EQ(node::chain_push(c.value, u).status, 0u);
    Buf b;
    mem::buf_init(b);
    hit::chain_bytes(c.value, b);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

TEST(HitTest, ChainBytes) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    EXPECT_EQ(utf8({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8({0xDC00}), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8({0xD800, 'A'}), "\xEF\xBF\xBD" "A");
    EXPECT_EQ(utf8({'x', 0xD800}), "x\xEF\xBF\xBD");
    EXPECT_EQ(utf8({0xD800, 0xD800, 0xDC00}), "\xEF\xBF\xBD\xF0\x90\x80\x80");
    EXPECT_EQ(utf8({'a', 0xE9, 0x20AC, 0x1F600}), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8({0x110000, 0xFFFFFFFF}), "\xEF\xBF\xBD\xEF\xBF\xBD");  // no UTF-8 form
    std::string long_units(100, 'q');
    Result<Chain*> c = node::chain_new();
    for (char ch : long_units) ASSERT_EQ(node::chain_push(c.value, uint8_t(ch)).status, 0u);
    Buf b;
    mem::buf_init(b);
    mem::buf_append(b, "old", 3);
    hit::chain_bytes(c.value, b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), long_units);
    hit::chain_bytes(nullptr, b);
    EXPECT_EQ(b.len, 0u);
    mem::buf_free(b);
}

}  // namespace
