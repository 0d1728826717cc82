// The tree stamps and the point mappings through a box's transform.
#include <gtest/gtest.h>

#include <string>

#include "layout/layout_page.h"

namespace {

using lpage::Page;

// The tests build a page from HTML, write positions and sizes into its boxes by hand, run one
// stamp from the root and read what it left on each box. Those numbers have to be in place before
// the stamp runs, because transform origins and clip edges are worked out from them. Each stamp
// carries a value down the tree, combining it with a box's own style on the way: opacity is
// multiplied, matrices are composed and clip rectangles are intersected. Boxes are looked up by
// element id under the root that build() returned.
Box* by_id(Page& p, Box* root, const char* id) { return lpage::box_of(root, p.elem(id)); }

TEST(Stamp, OpacityMultiplies) {
    Page p("<div id=a style='opacity:0.5'><p id=b style='opacity:0.5'>x</p></div>");
    Box* root = p.build();
    // The root starts at 1, so a gets 1 * 0.5 = 0.5 and b gets 0.5 * 0.5 = 0.25.
    box::box_stamp_alpha(root, 1);
    EXPECT_EQ(by_id(p, root, "a")->opacity, 0.5);
    EXPECT_EQ(by_id(p, root, "b")->opacity, 0.25);
    EXPECT_EQ(box::box_kid(by_id(p, root, "b"), 0)->opacity, 0.25) << "text is not faded twice by its parent's style";
    // The address 0x10 belongs to no object: the stamp may store the pointer but must not read
    // through it.
    box::box_stamp_font(root, reinterpret_cast<FontSet*>(0x10));
    EXPECT_EQ(by_id(p, root, "b")->fontset, reinterpret_cast<FontSet*>(0x10));
    // A null root has to be accepted; the check is simply that the call returns.
    box::box_stamp_alpha(nullptr, 1);
}

TEST(Stamp, TransformsCompose) {
    Page p("<div id=a style='transform: translate(10px, 0)'><p id=b style='transform: translate(0, 20px)'>t</p>"
           "<p id=c></p></div><div id=r style='transform: rotate(37deg)'></div>"
           "<div id=o style='transform: rotate(37deg); transform-origin: 0 0'></div>");
    Box* root = p.build();
    Box* r = by_id(p, root, "r");
    // The default transform origin is the box's centre, here (50, 25), so the size must be known
    // before stamping.
    r->w = 100;
    r->h = 50;
    Box* o = by_id(p, root, "o");
    o->x = 0;
    o->w = 100;
    o->h = 50;
    const double id[6] = {1, 0, 0, 1, 0, 0};
    box::box_stamp_transform(root, id);
    Box* b = by_id(p, root, "b");
    // The last two entries hold the offset: a's (10, 0) and b's (0, 20) add up to (10, 20), while
    // the linear part stays the identity.
    const double want[6] = {1, 0, 0, 1, 10, 20};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(box::rare(b).matrix[i], want[i], 1e-12) << i;
    Box* bt = box::box_kid(b, 0);
    ASSERT_EQ(bt->kind, box::KIND_TEXT);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(box::rare(bt).matrix[i], want[i], 1e-12) << "text is not transformed twice";
    Box* c = by_id(p, root, "c");
    // c has no transform of its own, yet the flag is set because a's matrix applies to it; the
    // root, with nothing above or on it, keeps 0.
    EXPECT_EQ(c->has_transform, 1u) << "inside a transformed parent";
    EXPECT_EQ(box::rare(c).matrix[4], 10);
    EXPECT_EQ(root->has_transform, 0u);
    EXPECT_NEAR(box::tmap_x(r, 50, 25), 50, 1e-9) << "centre origin maps the centre to itself";
    EXPECT_NEAR(box::tmap_y(r, 50, 25), 25, 1e-9);
    EXPECT_NEAR(box::tmap_x(o, 0, 0), 0, 1e-9);
    EXPECT_NEAR(box::tmap_y(o, 0, 0), 0, 1e-9);
    double ux = 0, uy = 0;
    Box* a = by_id(p, root, "a");
    // tunmap runs the mapping backwards: (15, 25) less b's offset (10, 20) is (5, 5).
    ASSERT_TRUE(box::tunmap(b, 15, 25, ux, uy));
    EXPECT_EQ(ux, 5);
    EXPECT_EQ(uy, 5);
    // With all four linear entries at zero the matrix has no inverse, so tunmap must report false
    // and leave ux at the -1 set beforehand.
    box::rare_make(a)->matrix[0] = box::rare_make(a)->matrix[3] = 0;  // scale(0)
    ux = uy = -1;
    EXPECT_FALSE(box::tunmap(a, 1, 1, ux, uy));
    EXPECT_EQ(ux, -1);
    EXPECT_EQ(box::mrd(id, 3), 1);
}

TEST(Stamp, TransformNoneStillHasParentMatrix) {
    Page p("<div id=a style='transform: translate(10px, 20px)'><p id=b style='transform: none'></p></div>");
    Box* root = p.build();
    // A null starting matrix counts as the identity, so b ends with a's offset alone.
    box::box_stamp_transform(root, nullptr);
    Box* b = by_id(p, root, "b");
    EXPECT_EQ(b->has_transform, 1u);
    EXPECT_EQ(box::rare(b).matrix[4], 10);
    EXPECT_EQ(box::rare(b).matrix[5], 20);
}

TEST(Stamp, OverflowClips) {
    Page p("<div id=a style='overflow:hidden'><p id=b style='overflow:hidden'></p></div>");
    Box* root = p.build();
    Box* a = by_id(p, root, "a");
    a->x = a->y = 10;
    a->w = a->h = 100;
    // Overflow cuts at the inner edge of the border: a spans 10 to 110, and 5 px off each side
    // leaves 15 to 105.
    for (double& e : a->border) e = 5;
    Box* b = by_id(p, root, "b");
    b->x = 100;
    b->y = 0;
    b->w = b->h = 200;
    box::box_stamp_clip(root, -1e9, -1e9, 1e9, 1e9);
    const double ac[4] = {15, 15, 105, 105};
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(a).child_clip[i], ac[i]) << i;
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(b).clip[i], ac[i]) << i;
    // b spans 100 to 300 across and 0 to 200 down; intersected with a's 15 to 105 this leaves 100
    // to 105 and 15 to 105.
    const double bc[4] = {100, 15, 105, 105};
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(b).child_clip[i], bc[i]) << i;
    EXPECT_EQ(box::rare(root).clip[0], -1e9);

    // Stamping the subtree of a alone under its parent's clip gives the same clips: a's own
    // overflow still cuts its children (a subtree relaid out on its own).
    for (int i = 0; i < 4; i++) box::rare_make(b)->clip[i] = box::rare_make(b)->child_clip[i] = box::rare_make(a)->child_clip[i] = 0;
    // The right edge 104 is tighter than a's own 105 and must win, while the open bottom leaves
    // a's 105 in force. The outer clip becomes a's clip unchanged; only child_clip is narrowed.
    const double outer[4] = {0, 0, 104, 1e9};
    box::box_stamp_clip_in(a, outer);
    const double ac2[4] = {15, 15, 104, 105};
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(a).clip[i], outer[i]) << i;
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(a).child_clip[i], ac2[i]) << i;
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(b).clip[i], ac2[i]) << i;
}

// The clip property cuts an absolutely positioned box and its descendants to a rectangle
// measured from its border box's top-left corner; auto edges lie on the border box, and boxes
// that are not absolutely positioned ignore it.
TEST(Stamp, ClipRectangleOfAbsoluteBoxes) {
    struct Case {
        const char* style;
        // CSS gives the edges as top, right, bottom, left. With the box at (100, 200), rect(10px,
        // 50px, 40px, 5px) becomes x 100+5 to 100+50 and y 200+10 to 200+40. An auto right edge is
        // 100+80 = 180, and negative offsets reach outside the box.
        double clip[4];  // expected x0 y0 x1 y1 of the box and of its child
    } cases[] = {
        {"position:absolute; clip: rect(10px, 50px, 40px, 5px)", {105, 210, 150, 240}},
        {"position:fixed; clip: rect(0, 80px, 1px, 79px)", {179, 200, 180, 201}},
        {"position:fixed; clip: rect(auto, auto, auto, auto)", {100, 200, 180, 260}},
        {"position:absolute; clip: rect(10px, auto, auto, 5px)", {105, 210, 180, 260}},
        {"position:absolute; clip: rect(-10px, 90px, 70px, -5px)", {95, 190, 190, 270}},
        {"position:absolute; clip: auto", {-1e9, -1e9, 1e9, 1e9}},
        {"position:relative; clip: rect(10px, 50px, 40px, 5px)", {-1e9, -1e9, 1e9, 1e9}},
        {"clip: rect(10px, 50px, 40px, 5px)", {-1e9, -1e9, 1e9, 1e9}},
    };
    for (const Case& c : cases) {
        std::string html = std::string("<div id=a style='") + c.style + "'><p id=b></p></div>";
        Page p(html.c_str());
        Box* root = p.build();
        Box* a = by_id(p, root, "a");
        a->x = 100;
        a->y = 200;
        a->w = 80;
        a->h = 60;
        box::box_stamp_clip(root, -1e9, -1e9, 1e9, 1e9);
        Box* b = by_id(p, root, "b");
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(box::rare(a).clip[i], c.clip[i]) << c.style << " #" << i;
            // Unlike overflow, the clip property cuts the box itself, so its clip and child_clip
            // are equal.
            EXPECT_EQ(box::rare(a).child_clip[i], c.clip[i]) << c.style << " #" << i;
            EXPECT_EQ(box::rare(b).clip[i], c.clip[i]) << c.style << " #" << i;
        }
    }
}

// The rectangle meets the clip the box inherits; one whose bottom lies above its top shows nothing.
TEST(Stamp, ClipRectangleMeetsOuterClipAndMayBeEmpty) {
    Page p("<div id=o style='overflow:hidden'><div id=a style='position:absolute; clip: rect(0, 500px, 500px, 0)'>"
           "</div><div id=e style='position:absolute; clip: rect(40px, 10px, 10px, 30px)'></div></div>");
    Box* root = p.build();
    Box* o = by_id(p, root, "o");
    o->x = o->y = 0;
    o->w = o->h = 120;
    for (const char* id : {"a", "e"}) {
        Box* k = by_id(p, root, id);
        k->x = k->y = 20;
        k->w = k->h = 300;
    }
    box::box_stamp_clip(root, -1e9, -1e9, 1e9, 1e9);
    Box* a = by_id(p, root, "a");
    // a's rectangle runs from 20 to 520 on both axes, and the outer box stops it at 120.
    const double want[4] = {20, 20, 120, 120};
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(a).clip[i], want[i]) << i;
    Box* e = by_id(p, root, "e");
    // e's left edge is 20+30 = 50 and its right edge 20+10 = 30, so the rectangle is inverted. The
    // test accepts any result whose far edge does not pass the near one.
    EXPECT_LE(box::rare(e).clip[2], box::rare(e).clip[0]);
    EXPECT_LE(box::rare(e).clip[3], box::rare(e).clip[1]);
}

// The root's overflow is the viewport's: its box, here 20 px tall, does not cut what lies below it.
TEST(Stamp, RootOverflowDoesNotClip) {
    Page p("<html style='overflow:hidden'><div id=a></div></html>");
    Box* root = p.build();
    root->x = root->y = 0;
    root->w = 800;
    root->h = 20;
    box::box_stamp_clip(root, 0, 0, 800, 600);
    // The root is as wide as the viewport, so only the bottom edge tells the cases apart: 600 if
    // its overflow is ignored, 20 if it were applied.
    const double vp[4] = {0, 0, 800, 600};
    Box* a = by_id(p, root, "a");
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(root).child_clip[i], vp[i]) << i;
    for (int i = 0; i < 4; i++) EXPECT_EQ(box::rare(a).clip[i], vp[i]) << i;
}

// The stamps walk with a stack of their own: 100,000 nested boxes.
TEST(Stamp, DeepTree) {
    Page p("<p>");
    Box* root = p.build();
    Box* at = root;
    const int depth = gc::stress() ? 1000 : 100000;  // stress mode collects at every allocation
    // Each box is hung under the one before it, so at ends as the deepest box and its values show
    // that a stamp reached the bottom.
    for (int i = 0; i < depth; i++) {
        Result<Box*> k = box::box_new(box::KIND_BLOCK, root->style, nullptr);
        ASSERT_EQ(k.status, 0u);
        ASSERT_EQ(box::box_add(at, k.value), 0u);
        at = k.value;
    }
    box::box_stamp_alpha(root, 0.5);
    box::box_stamp_transform(root, nullptr);
    box::box_stamp_clip(root, 0, 0, 10, 10);
    box::box_stamp_font(root, nullptr);
    EXPECT_EQ(at->opacity, 0.5);
    EXPECT_EQ(box::rare(at).clip[2], 10);
}

}  // namespace
