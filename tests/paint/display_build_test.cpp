#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "css/cv.h"
#include "paint/display_build.h"
#include "paint/painter.h"
#include "paint/stack.h"
#include "paint_tree.h"

namespace {

using ptree::Tree;

// "kind x,y,w,h color variant" per command, from index `from`.
std::vector<std::string> dump(const DisplayList* l, uint64_t from = 0) {
    std::vector<std::string> out;
    for (uint64_t i = from; i < display::dl_count(l); i++) {
        const Cmd* c = display::dl_at(l, i);
        char buf[160];
        snprintf(buf, sizeof buf, "%d %g,%g,%g,%g %08X v%d", c->kind, c->x, c->y, c->w, c->h, c->color, c->variant);
        out.push_back(buf);
    }
    return out;
}

DisplayList* deco(Box* b) {
    Result<DisplayList*> l = display::dl_new();
    EXPECT_EQ(l.status, 0u);
    EXPECT_EQ(display::emit_box(l.value, b), 0u);
    return l.value;
}

DisplayList* texts(Box* b, double y0 = -1e9, double y1 = 1e9) {
    Result<DisplayList*> l = display::dl_new();
    EXPECT_EQ(l.status, 0u);
    EXPECT_EQ(display::emit_text(l.value, b, y0, y1), 0u);
    return l.value;
}

using Lines = std::vector<std::string>;

// ---- Box decorations

TEST(Decoration, OrderAndGeometryOfABox) {
    Tree t;
    Box* b = t.add(nullptr, "b");
    ptree::geo(b, 10, 20, 100, 50);
    Style* s = b->style;
    s->has_box_shadow = 1;
    s->box_shadow[0] = 3, s->box_shadow[1] = 4, s->box_shadow[2] = 5, s->box_shadow[3] = 1;
    s->box_shadow_color = 0x80000000;
    s->colors[cascade::COLOR_BACKGROUND] = 0xFF112233;
    b->border[0] = 2;
    s->outline_style = 4, s->outline_width = 3, s->outline_offset = 2;
    s->radii[0] = 4, s->radii[1] = 4;
    DisplayList* l = deco(b);
    EXPECT_EQ(dump(l), (Lines{"4 13,24,100,50 80000000 v0", "0 10,20,100,50 FF112233 v0", "2 10,20,100,50 00000000 v0",
                              "2 5,15,110,60 00000000 v1"}));
    const Cmd* outline = display::dl_at(l, 3);
    EXPECT_EQ(outline->radii[0], 9);  // a 4 px corner grows by offset + width
    EXPECT_EQ(outline->radii[2], 0);  // a square corner stays square
    EXPECT_EQ(display::dl_at(l, 0)->aux1, 5);
    EXPECT_EQ(display::dl_at(l, 0)->aux2, 1);

    // An inset shadow stays in place and comes above the background, below the border.
    s->box_shadow_inset = 1;
    EXPECT_EQ(dump(deco(b)), (Lines{"0 10,20,100,50 FF112233 v0", "4 10,20,100,50 80000000 v1",
                                    "2 10,20,100,50 00000000 v0", "2 5,15,110,60 00000000 v1"}));
    s->visibility = 1;
    EXPECT_EQ(display::dl_count(deco(b)), 0u);
}

struct DecoCase {
    const char* name;
    void (*setup)(Box*);
    Lines want;
};

TEST(Decoration, Cases) {
    const DecoCase cases[] = {
        {"transparent background", [](Box* b) { b->style->colors[5] = 0x00FFFFFF; }, {}},
        {"width 0 height 5 still painted",
         [](Box* b) {
             b->style->colors[5] = 0xFF000001;
             b->w = 0, b->h = 5;
         },
         {"0 0,0,0,5 FF000001 v0"}},
        {"nothing at 0 x 0",
         [](Box* b) {
             b->style->colors[5] = 0xFF000001;
             b->w = 0, b->h = 0;
         },
         {}},
        {"padding-box clip shrinks the radii away",
         [](Box* b) {
             b->style->colors[5] = 0xFF000002;
             b->style->background_clip = 1;
             for (int i = 0; i < 4; i++) b->border[i] = 10;
             for (int i = 0; i < 8; i++) b->style->radii[i] = 8;
         },
         {"0 10,10,80,30 FF000002 v0", "2 0,0,100,50 00000000 v0"}},
        {"content-box clip", [](Box* b) {
             b->style->colors[5] = 0xFF000003;
             b->style->background_clip = 2;
             b->border[3] = 1, b->padding[3] = 2, b->padding[0] = 4;
         },
         {"0 3,4,97,46 FF000003 v0", "2 0,0,100,50 00000000 v0"}},
        {"text clip paints no colour",
         [](Box* b) {
             b->style->colors[5] = 0xFF000004;
             b->style->background_clip = 3;
         },
         {}},
        {"hidden outline",
         [](Box* b) {
             b->style->outline_style = 1;
             b->style->outline_width = 5;
         },
         {}},
        {"outline none", [](Box* b) { b->style->outline_width = 5; }, {}},
    };
    for (const DecoCase& c : cases) {
        Tree t;
        Box* b = t.add(nullptr, "b");
        ptree::geo(b, 0, 0, 100, 50);
        c.setup(b);
        EXPECT_EQ(dump(deco(b)), c.want) << c.name;
    }
}

TEST(Decoration, MaskPendingHidesTheColourUntilItArrives) {
    Tree t;
    Box* b = t.add(nullptr, "b");
    ptree::geo(b, 0, 0, 10, 10);
    b->style->colors[5] = 0xFF00FF00;
    b->style->radii[0] = 3;
    Result<Cv*> url = cv::cv_new(0);
    ASSERT_EQ(url.status, 0u);
    Result<Chain*> ch = node::chain_new();
    ASSERT_EQ(node::chain_push(ch.value, 'm').status, 0u);
    gc::set(url.value, &url.value->value, ch.value);
    gc::set(b->style, &b->style->mask_url, url.value);
    EXPECT_EQ(display::dl_count(deco(b)), 0u);
    int pixels = 0;
    box::rare_make(b)->mask_image = reinterpret_cast<Image*>(&pixels);
    DisplayList* l = deco(b);
    EXPECT_EQ(dump(l), (Lines{"7 0,0,10,10 FF00FF00 v1"}));
    EXPECT_FALSE(display::radius_used(display::dl_at(l, 0)->radii));
    EXPECT_EQ(display::aux_image(display::dl_at(l, 0)->aux1), box::rare(b).mask_image);
}

// Each line's piece gets a decoration, cut open where the box continues on another line: the
// first piece lacks the right edge, the last the left, the ones between both.
TEST(Decoration, InlineBoxGetsADecorationPerLineOpenWhereItBreaks) {
    Tree t;
    Box* b = t.add(nullptr, "b", box::KIND_INLINE);
    b->style->colors[5] = 0xFF0000FF;
    b->border[0] = b->border[1] = b->border[2] = b->border[3] = 1;
    for (int i = 0; i < 8; i++) b->style->radii[i] = 4;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(v.status, 0u);
    gc::set(b, &b->frags, v.value);
    const double rects[4][4] = {{50, 0, 40, 20}, {0, 20, 0, 0}, {0, 40, 90, 20}, {0, 60, 30, 20}};
    for (const auto& r : rects) {
        Result<Frag*> f = box::frag_new(b);
        ASSERT_EQ(f.status, 0u);
        f.value->x = r[0], f.value->y = r[1], f.value->w = r[2], f.value->h = r[3];
        ASSERT_EQ(gc::vec_push_ref(v.value, f.value), 0u);
    }
    DisplayList* l = deco(b);
    EXPECT_EQ(dump(l), (Lines{"0 50,0,40,20 FF0000FF v0", "2 50,0,40,20 00000000 v0", "0 0,40,90,20 FF0000FF v0",
                              "2 0,40,90,20 00000000 v0", "0 0,60,30,20 FF0000FF v0", "2 0,60,30,20 00000000 v0"}));
    const uint32_t want_cut[3] = {display::CUT_RIGHT, display::CUT_LEFT | display::CUT_RIGHT, display::CUT_LEFT};
    // Corner radii tl-h tl-v tr-h tr-v br-h br-v bl-h bl-v: rounded only on the uncut sides.
    const double want_left[3] = {4, 0, 0}, want_right[3] = {0, 0, 4};
    for (uint64_t i = 0; i < 3; i++) {
        const Cmd* bg = display::dl_at(l, 2 * i);
        const Cmd* border = display::dl_at(l, 2 * i + 1);
        EXPECT_EQ(border->cut, want_cut[i]) << i;
        EXPECT_EQ(bg->radii[0], want_left[i]) << i;
        EXPECT_EQ(bg->radii[7], want_left[i]) << i;
        EXPECT_EQ(bg->radii[2], want_right[i]) << i;
        EXPECT_EQ(bg->radii[5], want_right[i]) << i;
    }
    // The background clipped to the padding box loses the border only on the uncut sides.
    b->style->background_clip = 1;
    l = deco(b);
    EXPECT_EQ(dump(l)[0], "0 51,1,39,18 FF0000FF v0");
    EXPECT_EQ(dump(l)[2], "0 0,41,90,18 FF0000FF v0");
    EXPECT_EQ(dump(l)[4], "0 0,61,29,18 FF0000FF v0");
}

// ---- Background and image geometry

struct GeoCase {
    const char* name;
    uint32_t mode;
    double size[2];
    uint32_t size_unit[2];
    double pos[2];
    uint32_t pos_unit[2];
    double iw, ih, aw, ah;
    double want[4];
};

TEST(Background, TileSizeAndPosition) {
    const uint32_t PX = cascade::UNIT_PX, PCT = cascade::UNIT_PCT, AUTO = cascade::UNIT_AUTO;
    const GeoCase cases[] = {
        {"cover", 1, {0, 0}, {AUTO, AUTO}, {0, 0}, {PX, PX}, 100, 50, 300, 300, {0, 0, 600, 300}},
        {"contain", 2, {0, 0}, {AUTO, AUTO}, {0, 0}, {PX, PX}, 100, 50, 300, 300, {0, 0, 300, 150}},
        {"cover without intrinsic size", 1, {0, 0}, {AUTO, AUTO}, {0, 0}, {PX, PX}, 0, 0, 300, 200, {0, 0, 300, 200}},
        {"50% auto", 0, {50, 0}, {PCT, AUTO}, {0, 0}, {PX, PX}, 200, 100, 400, 400, {0, 0, 200, 100}},
        {"auto auto is intrinsic", 0, {0, 0}, {AUTO, AUTO}, {0, 0}, {PX, PX}, 30, 20, 400, 400, {0, 0, 30, 20}},
        {"auto 40px keeps the ratio", 0, {0, 40}, {AUTO, PX}, {0, 0}, {PX, PX}, 30, 20, 400, 400, {0, 0, 60, 40}},
        {"zero width falls back", 0, {0, 10}, {PX, PX}, {0, 0}, {PX, PX}, 0, 0, 70, 80, {0, 0, 70, 10}},
        {"100% 0 position", 0, {50, 50}, {PX, PX}, {100, 0}, {PCT, PCT}, 0, 0, 200, 100, {150, 0, 50, 50}},
        {"px position", 0, {50, 50}, {PX, PX}, {7, 9}, {PX, PX}, 0, 0, 200, 100, {7, 9, 50, 50}},
    };
    for (const GeoCase& c : cases) {
        Style s = cascade::style_initial_values();
        s.bg_size_mode = c.mode;
        for (int i = 0; i < 2; i++) {
            s.bg_size[i] = c.size[i], s.bg_size_unit[i] = c.size_unit[i];
            s.bg_pos[i] = c.pos[i], s.bg_pos_unit[i] = c.pos_unit[i];
        }
        double x, y, w, h;
        display::bg_geometrie(&s, x, y, w, h, 0, 0, c.aw, c.ah, c.iw, c.ih);
        EXPECT_EQ(x, c.want[0]) << c.name;
        EXPECT_EQ(y, c.want[1]) << c.name;
        EXPECT_EQ(w, c.want[2]) << c.name;
        EXPECT_EQ(h, c.want[3]) << c.name;
    }
}

struct TileCase {
    const char* name;
    uint32_t repeat;
    double tx, ty, tw, th, aw, ah;
    double sx, sy;
    uint64_t cols, rows;
};

TEST(Background, Tiling) {
    const TileCase cases[] = {
        {"10 px over 95", 2, 0, 0, 10, 10, 95, 100, 0, 0, 10, 1},
        {"no-repeat", 1, 5, 5, 10, 10, 95, 100, 5, 5, 1, 1},
        {"tiny tile is not repeated", 0, 0, 0, 0.3, 10, 100, 10, 0, 0, 1, 2},
        {"50 px over 200, a whole number", 2, 0, 0, 50, 50, 200, 100, 0, 0, 5, 1},
        {"start moves left of the area", 0, 25, 15, 10, 10, 40, 40, -5, -5, 5, 5},
        {"repeat-y", 3, 0, 0, 10, 30, 95, 100, 0, 0, 1, 4},
        {"far position steps in closed form", 2, 1e9, 0, 1, 1, 100, 100, 0, 0, 101, 1},
    };
    for (const TileCase& c : cases) {
        double sx, sy;
        uint64_t cols, rows;
        display::bg_kacheln(c.repeat, sx, sy, cols, rows, c.tx, c.ty, c.tw, c.th, 0, 0, c.aw, c.ah);
        EXPECT_EQ(sx, c.sx) << c.name;
        EXPECT_EQ(sy, c.sy) << c.name;
        EXPECT_EQ(cols, c.cols) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    double iw, ih;
    display::image_css_size(400, 200, 2, iw, ih);
    EXPECT_EQ(iw, 200);
    EXPECT_EQ(ih, 100);
    display::image_css_size(401, 3, 1, iw, ih);
    EXPECT_EQ(iw, 401);
    EXPECT_EQ(ih, 3);
}

TEST(Background, GradientTilesAndImageFit) {
    Tree t;
    Box* b = t.add(nullptr, "b");
    ptree::geo(b, 0, 0, 200, 100);
    Style* s = b->style;
    s->gradient_kind = 1;
    s->bg_geo_set = 1;
    s->bg_size[0] = s->bg_size[1] = 50;
    s->bg_size_unit[0] = s->bg_size_unit[1] = cascade::UNIT_PX;
    s->bg_pos_unit[0] = s->bg_pos_unit[1] = cascade::UNIT_PX;
    s->bg_repeat = 2;
    DisplayList* l = deco(b);
    EXPECT_EQ(dump(l), (Lines{"1 0,0,50,50 00000000 v0", "1 50,0,50,50 00000000 v0", "1 100,0,50,50 00000000 v0",
                              "1 150,0,50,50 00000000 v0", "1 200,0,50,50 00000000 v0"}));
    EXPECT_EQ(display::dl_at(l, 4)->clip_x1, 200);  // the fifth tile is clipped away

    // object-fit on a replaced image, centred, clipped to the content box.
    Tree u;
    Box* img = u.add(nullptr, "img", box::KIND_ATOMIC);
    ptree::geo(img, 0, 0, 100, 100);
    int pixels = 0;
    box::rare_make(img)->image = reinterpret_cast<Image*>(&pixels);
    box::rare_make(img)->natural_w = 200, box::rare_make(img)->natural_h = 100;
    img->style->object_fit = 1;
    EXPECT_EQ(dump(deco(img)), (Lines{"7 0,25,100,50 00000000 v0"}));
    box::rare_make(img)->natural_w = 50, box::rare_make(img)->natural_h = 50;
    img->style->object_fit = 4;
    EXPECT_EQ(dump(deco(img)), (Lines{"7 25,25,50,50 00000000 v0"}));
    img->style->object_fit = 0;  // fill stretches over the content box
    EXPECT_EQ(dump(deco(img)), (Lines{"7 0,0,100,100 00000000 v0"}));

    // A background image tiled by its geometry: one command, its first tile, repeated across
    // (v2) by the painter as far as the clip reaches.
    img->flags |= box::bf_bg_image;
    img->style->bg_geo_set = 1;
    img->style->bg_repeat = 2;
    img->style->bg_pos_unit[0] = img->style->bg_pos_unit[1] = cascade::UNIT_PX;
    EXPECT_EQ(dump(deco(img)), (Lines{"7 0,0,50,50 00000000 v2"}));
    img->style->bg_repeat = 0;
    EXPECT_EQ(dump(deco(img)), (Lines{"7 0,0,50,50 00000000 v6"}));

    // With a border the image is placed against the padding box; its tiles still cover the
    // border box (background-clip: border-box), so one starts left of the padding box.
    img->border[0] = img->border[1] = img->border[2] = img->border[3] = 10;
    img->style->bg_repeat = 1;
    Lines placed = dump(deco(img));
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0], "7 10,10,50,50 00000000 v0");
    img->style->bg_repeat = 2;
    EXPECT_EQ(dump(deco(img)), (Lines{"7 -40,10,50,50 00000000 v2", "2 0,0,100,100 00000000 v0"}));

    // A background-size of zero in either direction draws no image (only the border is left).
    img->style->bg_size[0] = 0;
    img->style->bg_size_unit[0] = cascade::UNIT_PCT;
    img->style->bg_size_unit[1] = cascade::UNIT_AUTO;
    EXPECT_EQ(dump(deco(img)), (Lines{"2 0,0,100,100 00000000 v0"}));
    img->style->bg_size_unit[0] = cascade::UNIT_AUTO;
}

// ---- Text

// A box with one text box holding "abcdefghij" at font size fs; without a font set every
// character advances one em.
struct TextPage {
    Tree t;
    Box* block;
    Box* text;
    explicit TextPage(double fs) {
        block = t.add(nullptr, "p");
        text = t.text(block, "t", U"abcdefghij");
        text->style->font_size = fs;
        block->style->font_size = fs;
    }
};

TEST(Text, DecorationsThicknessPlaceAndMerging) {
    struct Case {
        double fs;
        uint32_t deco;
        Lines want;
    };
    const Case cases[] = {
        {10, 1, {"3 0,0,0,0 FF000000 v0", "0 5,101.5,30,1 FF000000 v0"}},
        {40, 1, {"3 0,0,0,0 FF000000 v0", "0 5,103,30,2 FF000000 v0"}},
        // Without a font set the ascent is 0.8 em: line-through at -0.32 x 8, overline at -8.
        {10, 6, {"3 0,0,0,0 FF000000 v0", "0 5,97.44,30,1 FF000000 v0", "0 5,92,30,1 FF000000 v0"}},
    };
    for (const Case& c : cases) {
        TextPage p(c.fs);
        p.text->style->decoration = c.deco;
        p.t.run(p.block, p.text, 0, 3, 5, 100, 30);
        EXPECT_EQ(dump(texts(p.block)), c.want) << c.fs << " " << c.deco;
    }
    // Two runs of one box on one line: a 3 px gap at 16 px is bridged, 33 px is not.
    for (double gap : {3.0, 33.0}) {
        TextPage p(16);
        p.text->style->decoration = 1;
        p.t.run(p.block, p.text, 0, 2, 0, 50, 32);
        p.t.run(p.block, p.text, 2, 2, 32 + gap, 50, 32);
        Lines got = dump(texts(p.block));
        if (gap == 3.0) EXPECT_EQ(got, (Lines{"3 0,0,0,0 FF000000 v0", "0 0,51.5,67,1 FF000000 v0", "3 0,0,0,0 FF000000 v0"}));
        else EXPECT_EQ(got.size(), 4u);
    }
}

std::u32string run_text(const TextRun* r) {
    std::u32string s;
    const Text* tx = static_cast<const Text*>(r->text->node);
    for (uint32_t k = 0; k < r->count; k++) s += char32_t(node::chain_at(tx->data, r->start + k));
    return s;
}

TEST(Text, EllipsisCutsAtTheClip) {
    struct Case {
        double limit;
        double run_x;
        std::u32string shown;
        double w;
    };
    const Case cases[] = {
        {30, 0, U"ab\u2026", 30},      // two characters and the ellipsis fit in 30 px
        {49.6, 0, U"abcde", 50},       // ends within 0.5 px past the clip: unshortened
        {15, 0, U"\u2026", 10},        // not even one character fits
        {0, 0, U"abcde", 50},          // starts at the clip edge: unshortened, the clip hides it
    };
    for (const Case& c : cases) {
        TextPage p(10);
        p.block->style->text_overflow = 1;
        box::rare_make(p.block)->child_clip[2] = c.limit;
        p.text->style->has_text_shadow = 1;
        p.text->style->text_shadow[0] = 1;
        p.t.run(p.block, p.text, 0, 5, c.run_x, 20, 50);
        DisplayList* l = texts(p.block);
        ASSERT_EQ(display::dl_count(l), 2u);
        const Cmd* shadow = display::dl_at(l, 0);
        const Cmd* text = display::dl_at(l, 1);
        EXPECT_EQ(shadow->variant, 1);
        EXPECT_EQ(run_text(shadow->run), U"abcde");  // the shadow shows the run as laid out
        EXPECT_EQ(run_text(text->run), c.shown) << c.limit;
        EXPECT_EQ(text->run->w, c.w) << c.limit;
        EXPECT_EQ(text->box, text->run->text);
    }
}

// A line of several runs is cut once, where the text and the ellipsis together end by the clip:
// inside a later word when part of it fits, else after the word before; the runs after the cut
// show no text.
TEST(Text, EllipsisCutsALineOfRunsSoTheEllipsisFits) {
    struct Case {
        double limit;
        std::vector<std::u32string> shown;
    };
    const Case cases[] = {
        {75, {U"abc", U"de\u2026"}},       // "f" and the ellipsis would end at 80
        {45, {U"abc\u2026"}},              // not even the ellipsis fits before "def" at 40
        {55, {U"abc", U"\u2026"}},         // the ellipsis fits at the start of "def", "d" does not
        {120, {U"abc", U"def", U"ghij"}},  // the line fits
    };
    for (const Case& c : cases) {
        TextPage p(10);
        p.block->style->text_overflow = 1;
        box::rare_make(p.block)->child_clip[2] = c.limit;
        p.t.run(p.block, p.text, 0, 3, 0, 20, 30);
        p.t.run(p.block, p.text, 3, 3, 40, 20, 30);
        p.t.run(p.block, p.text, 6, 4, 80, 20, 40);
        p.t.run(p.block, p.text, 0, 3, 0, 40, 30);  // the next line fits and is not cut
        DisplayList* l = texts(p.block);
        std::vector<std::u32string> got;
        for (uint64_t i = 0; i < display::dl_count(l); i++) got.push_back(run_text(display::dl_at(l, i)->run));
        std::vector<std::u32string> want = c.shown;
        want.push_back(U"abc");
        EXPECT_EQ(got, want) << c.limit;
    }
}

// The runs of an inline box that paints its own text are left to its own text op; every run is
// drawn at the opacity of its text box (the inline boxes around it), not the block's.
TEST(Text, InlineThatPaintsItsOwnTextTakesItsRunsAndOpacityIsTheTextBoxes) {
    Tree t;
    Box* p = t.add(nullptr, "p");
    p->opacity = 1;
    Box* t0 = t.text(p, "t0", U"a");
    Box* rel = t.add(p, "rel", box::KIND_INLINE);
    ptree::pos(rel, 1);
    Box* t1 = t.text(rel, "t1", U"b");
    Box* faded = t.add(p, "faded", box::KIND_INLINE);
    Box* t2 = t.text(faded, "t2", U"c");
    t0->opacity = t1->opacity = 1;
    t2->opacity = 0.3;
    t.run(p, t0, 0, 1, 0, 20, 10);
    t.run(p, t1, 0, 1, 10, 20, 10);
    t.run(p, t2, 0, 1, 20, 20, 10);
    auto shown = [&](const Box* only) {
        Result<DisplayList*> l = display::dl_new();
        EXPECT_EQ(display::emit_text(l.value, p, -1e9, 1e9, only), 0u);
        std::string s;
        for (uint64_t i = 0; i < display::dl_count(l.value); i++) {
            const Cmd* c = display::dl_at(l.value, i);
            s += t.name(c->run->text) + "@" + std::to_string(c->opacity).substr(0, 3) + " ";
        }
        return s;
    };
    EXPECT_EQ(shown(nullptr), "t0@1.0 t2@0.3 ");
    EXPECT_EQ(shown(rel), "t1@1.0 ");
    EXPECT_EQ(shown(faded), "");
}

TEST(Text, LineClampPaintsKeptLinesAndEndsTheLastInAnEllipsis) {
    TextPage p(10);
    for (int i = 0; i < 5; i++) p.t.run(p.block, p.text, uint32_t(i * 2), 2, 0, 20 + 20 * i, 20);
    box::rare_make(p.block)->clamp_runs = 2;
    box::rare_make(p.block)->clamp_ellipsis_x = 100;  // the run fits, and still gets its ellipsis
    DisplayList* l = texts(p.block);
    ASSERT_EQ(display::dl_count(l), 2u);
    EXPECT_EQ(run_text(display::dl_at(l, 0)->run), U"ab");
    EXPECT_EQ(run_text(display::dl_at(l, 1)->run), U"cd\u2026");
    // Runs of count 0 and runs outside the rows give nothing.
    TextPage q(10);
    q.t.run(q.block, q.text, 0, 0, 0, 20, 0);
    q.t.run(q.block, q.text, 0, 1, 0, 500, 10);
    EXPECT_EQ(display::dl_count(texts(q.block, 0, 100)), 0u);
}

// ---- Bands and slices

TEST(Band, CanvasColour) {
    Tree t;
    Box* root = t.add(nullptr, "html");
    t.add(root, "anon", box::KIND_ANON, false)->style->colors[5] = 0xFF0000FF;
    Box* body = t.add(root, "body");
    Box* later = t.add(root, "later");
    later->style->colors[5] = 0xFF00FF00;
    EXPECT_EQ(display::canvas_farbe(nullptr, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(display::canvas_farbe(root, 0xFFFFFFFF), 0xFFFFFFFFu);  // later children are not looked at
    EXPECT_EQ(display::canvas_traeger(root), nullptr);
    // A translucent page background is seen once, over the default colour.
    body->style->colors[5] = 0x80102030;
    EXPECT_EQ(display::canvas_farbe(root, 0xFFFFFFFF), 0xFF878F97u);
    EXPECT_EQ(display::canvas_farbe(root, 0), 0x80102030u);
    EXPECT_EQ(display::canvas_traeger(root), body);
    root->style->colors[5] = 0xFF405060;
    EXPECT_EQ(display::canvas_farbe(root, 0xFFFFFFFF), 0xFF405060u);
    EXPECT_EQ(display::canvas_traeger(root), root);
}

// The background image the canvas shows is placed against the root's padding box and tiled
// over the whole canvas; the box it belongs to paints it no more. The body's is taken while the
// root has no background.
TEST(Band, CanvasImageIsPlacedFromTheRootAndCoversTheCanvas) {
    Tree t;
    Box* root = t.add(nullptr, "html");
    Box* body = t.add(root, "body");
    ptree::geo(root, 0, 0, 800, 200);
    root->border[0] = root->border[1] = root->border[2] = root->border[3] = 10;
    ptree::geo(body, 30, 40, 740, 100);
    int pixels = 0;
    auto give_image = [&](Box* b) {
        b->flags |= box::bf_bg_image;
        box::rare_make(b)->image = reinterpret_cast<Image*>(&pixels);
        box::rare_make(b)->natural_w = 16, box::rare_make(b)->natural_h = 16;
        b->style->bg_pos_unit[0] = b->style->bg_pos_unit[1] = cascade::UNIT_PCT;
        b->style->bg_pos[0] = b->style->bg_pos[1] = 100;
        b->style->bg_repeat = 2;
    };
    give_image(body);
    EXPECT_EQ(display::canvas_traeger(root), body);
    auto images = [&](double y0, double y1) {
        Result<DisplayList*> l = display::build_display_list_band(root, 0xFFFFFFFF, 800, 600, y0, y1);
        EXPECT_EQ(l.status, 0u);
        Lines out;
        for (uint64_t i = 0; i < display::dl_count(l.value); i++) {
            const Cmd* c = display::dl_at(l.value, i);
            if (c->kind != display::CMD_IMAGE) continue;
            char buf[200];
            snprintf(buf, sizeof buf, "%g,%g,%g,%g v%d clip %g,%g,%g,%g", c->x, c->y, c->w, c->h, c->variant,
                     c->clip_x0, c->clip_y0, c->clip_x1, c->clip_y1);
            out.push_back(buf);
        }
        return out;
    };
    // Bottom right of the root's padding box (10..790 x 10..190), repeated across the canvas.
    EXPECT_EQ(images(-1e9, 1e9), (Lines{"-10,174,16,16 v2 clip 0,0,800,600"}));
    // A band keeps the same tiles, moved into its own rows.
    EXPECT_EQ(images(100, 400), (Lines{"-10,74,16,16 v2 clip 0,0,800,300"}));
    // With an image of its own the root is the one the canvas shows; the body paints its own.
    give_image(root);
    root->style->bg_repeat = 1;
    EXPECT_EQ(display::canvas_traeger(root), root);
    Lines both = images(-1e9, 1e9);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], "774,174,16,16 v0 clip 0,0,800,600");
    EXPECT_EQ(both[1], "18,124,16,16 v2 clip 30,40,770,140");
}

TEST(Band, MarginsAndRowTests) {
    Tree t;
    Box* b = t.add(nullptr, "b");
    ptree::geo(b, 0, 0, 100, 90);  // ends 10 px above a slice starting at 100
    EXPECT_FALSE(display::in_band(b, 100, 200));
    EXPECT_TRUE(display::in_band(b, 90, 200));  // ending exactly at the slice top is still in
    b->style->has_box_shadow = 1;
    b->style->box_shadow[2] = 8, b->style->box_shadow[3] = 4;
    EXPECT_GE(display::paint_margin(b), 12.0);
    EXPECT_TRUE(display::in_band(b, 100, 200));
    b->style->has_box_shadow = 0;
    b->style->outline_style = 4, b->style->outline_width = 3, b->style->outline_offset = 8;
    EXPECT_EQ(display::paint_margin(b), 11.0);  // the outline counts
    EXPECT_TRUE(display::in_band(b, 100, 200));
    b->style->outline_style = 0;
    b->has_transform = 1;
    EXPECT_TRUE(display::in_band(b, 5000, 6000));
    EXPECT_FALSE(display::in_band(nullptr, 0, 1));

    TextPage p(10);
    TextRun* r = p.t.run(p.block, p.text, 0, 1, 0, 100, 10);
    EXPECT_TRUE(display::zeile_im_band(r, 0, 80));    // exactly 2 em below the rows: kept
    EXPECT_FALSE(display::zeile_im_band(r, 0, 79.9));
    EXPECT_TRUE(display::zeile_im_band(r, 110, 200));  // exactly 1 em above: kept
    EXPECT_FALSE(display::zeile_im_band(r, 110.1, 200));
    p.text->style->has_text_shadow = 1;
    p.text->style->text_shadow[1] = -2, p.text->style->text_shadow[2] = 3;
    EXPECT_TRUE(display::zeile_im_band(r, 115, 200));
}

TEST(Band, LayerSpreadAndBackdropRows) {
    Style s = cascade::style_initial_values();
    EXPECT_EQ(display::layer_spread(nullptr), 0);
    s.filter_n = 3;
    s.filter_kind[0] = 1, s.filter_v[0] = 5;                                   // 16
    s.filter_kind[1] = 10, s.filter_x[1] = -2, s.filter_y[1] = 3, s.filter_v[1] = 2;  // 9
    s.filter_kind[2] = 2, s.filter_v[2] = 9;                                   // 0
    EXPECT_EQ(display::layer_spread(&s), 25);

    Tree t;
    Box* root = t.add(nullptr, "root");
    for (int i = 0; i < 17; i++) {
        Box* b = t.add(root, "bd");
        ptree::geo(b, 0, 100 * i, 10, 50);
        b->style->bfilter_n = 1;
        b->style->bfilter_kind[0] = 1;
        b->style->bfilter_v[0] = 1;
    }
    Result<gc::GcVec*> ops = stack::paint_order_ops(root);
    ASSERT_EQ(ops.status, 0u);
    EXPECT_TRUE(display::has_spread_layer(ops.value));
    double tops[16], bottoms[16];
    EXPECT_EQ(display::backdrop_rows(ops.value, tops, bottoms, 10), 16u);
    EXPECT_EQ(tops[1], 100 - 10 - 4);
    EXPECT_EQ(bottoms[1], 150 - 10 + 4);
}

TEST(Band, SliceInsideALayerIsWidenedAndClamped) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    ptree::geo(root, 0, 0, 100, 1000);
    Box* layer = t.add(root, "layer");
    ptree::geo(layer, 0, 0, 100, 1000);
    layer->style->filter_n = 1;
    layer->style->filter_kind[0] = 1;
    layer->style->filter_v[0] = 5;  // spread 16
    Box* near = t.add(layer, "near");
    ptree::geo(near, 0, 185, 10, 10);  // ends 5 px above the slice: inside the widening
    near->style->colors[5] = 0xFF010101;
    Box* far = t.add(layer, "far");
    ptree::geo(far, 0, 170, 10, 10);  // ends 20 px above: outside
    far->style->colors[5] = 0xFF020202;
    Result<gc::GcVec*> ops = stack::paint_order_ops(root);
    ASSERT_EQ(ops.status, 0u);
    Result<DisplayList*> l = display::build_display_list_slice(root, ops.value, 0xFFFFFFFF, true, 100, 50, 200, 250, 200, 0);
    ASSERT_EQ(l.status, 0u);
    EXPECT_EQ(dump(l.value), (Lines{"0 0,0,100,50 FFFFFFFF v0", "8 0,-200,100,1000 00000000 v0",
                                    "0 0,-15,10,10 FF010101 v0", "9 0,-200,100,1000 00000000 v0"}));
    EXPECT_EQ(display::dl_at(l.value, 1)->clip_y0, 0);  // the layer itself: the slice
    EXPECT_EQ(display::dl_at(l.value, 1)->clip_y1, 50);
    EXPECT_EQ(display::dl_at(l.value, 2)->clip_y0, -16);  // inside: widened by the spread
    EXPECT_EQ(display::dl_at(l.value, 2)->clip_y1, 66);
    EXPECT_EQ(display::dl_at(l.value, 3)->clip_y0, 0);
    EXPECT_EQ(display::dl_at(l.value, 0)->clip_y1, 1e9);  // the background is never clamped
}

TEST(Band, ThirtyThreeNestedLayersWidenOnlyThirtyTwoTimes) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    Box* at = root;
    for (int i = 0; i < 33; i++) {
        at = t.add(at, "f");
        ptree::geo(at, 0, 0, 10, 10);
        at->style->filter_n = 1;
        at->style->filter_kind[0] = 1;
        at->style->filter_v[0] = 0;  // spread 1 each
    }
    Box* leaf = t.add(at, "leaf");
    ptree::geo(leaf, 0, 1000, 10, 10);
    leaf->style->colors[5] = 0xFF000000;
    Result<gc::GcVec*> ops = stack::paint_order_ops(root);
    ASSERT_EQ(ops.status, 0u);
    Result<DisplayList*> l = display::build_display_list_slice(root, ops.value, 0, false, 10, 10, 1043, 1100, 0, 0);
    ASSERT_EQ(l.status, 0u);
    EXPECT_EQ(display::dl_count(l.value), 66u);  // 32 px of widening cannot reach 1010 from 1043
    l = display::build_display_list_slice(root, ops.value, 0, false, 10, 10, 1042, 1100, 0, 0);
    ASSERT_EQ(l.status, 0u);
    ASSERT_EQ(display::dl_count(l.value), 67u);
    EXPECT_EQ(display::dl_at(l.value, 33)->clip_y0, 1042 - 32);
}

TEST(Band, BandBuilderShiftsAndKeepsWholePagesInPlace) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    ptree::geo(root, 0, 0, 100, 400);
    root->style->colors[5] = 0xFFEEEEEE;
    Box* a = t.add(root, "a");
    ptree::geo(a, 0, 150, 10, 10);
    a->style->colors[5] = 0xFF111111;
    a->has_transform = 1;
    box::rare_make(a)->matrix[5] = 7;
    Box* b = t.add(root, "b");
    ptree::geo(b, 0, 300, 10, 10);
    b->style->colors[5] = 0xFF222222;
    Result<DisplayList*> band = display::build_display_list_band(root, 0xFFFFFFFF, 100, 100, 100, 200);
    ASSERT_EQ(band.status, 0u);
    // The root's background colours the canvas, and the root's decoration leaves it out.
    EXPECT_EQ(dump(band.value), (Lines{"0 0,0,100,100 FFEEEEEE v0", "0 0,50,10,10 FF111111 v0"}));
    // The translation 7 of the matrix stays: the command's y moved up by 100, and the transform
    // applied to the moved y lands 100 higher already (lowering f as well would move it twice).
    EXPECT_EQ(display::dl_at(band.value, 1)->transform[5], 7);
    Result<DisplayList*> whole = display::build_display_list(root, 0xFFFFFFFF, 100, 400);
    ASSERT_EQ(whole.status, 0u);
    EXPECT_EQ(dump(whole.value, 1), (Lines{"0 0,150,10,10 FF111111 v0", "0 0,300,10,10 FF222222 v0"}));
    Result<DisplayList*> none = display::build_display_list_slice(nullptr, nullptr, 0xFF000000, true, 5, 5, 0, 5, 0, 9);
    ASSERT_EQ(none.status, 0u);
    EXPECT_EQ(dump(none.value), (Lines{"0 0,0,5,9 FF000000 v0"}));
}

// ---- Slices of any height paint exactly the pixels of one whole pass

struct PainterHolder {
    std::unique_ptr<Painter> p{new Painter};
    PainterHolder(int64_t w, int64_t h) {
        painter::painter_new(p.get());
        EXPECT_TRUE(painter::painter_init(*p, w, h));
    }
    ~PainterHolder() { painter::painter_free(*p); }
    const uint8_t* row(int64_t y) const { return p->canvas.pixels + y * p->canvas.width * 4; }
};

// The body's translucent background is painted once, by the canvas: not again by the slice's
// background command over the cleared surface, nor by the body's own decoration.
TEST(Slices, TranslucentPageBackgroundPaintsOnce) {
    Tree t;
    Box* root = t.add(nullptr, "html");
    root->w = 100, root->h = 100;
    Box* body = t.add(root, "body");
    body->x = body->y = 10, body->w = body->h = 50;
    body->style->colors[5] = 0x80FF0000;
    Result<gc::GcVec*> ops = stack::paint_order_ops(t.root);
    ASSERT_EQ(ops.status, 0u);
    for (bool sliced : {false, true}) {
        PainterHolder h(100, 100);
        canvas::canvas_clear(h.p->canvas, display::canvas_farbe(root, 0xFFFFFFFF));
        Result<DisplayList*> l = sliced ? display::build_display_list_slice(root, ops.value, 0xFFFFFFFF, true, 100, 100, 0, 100, 0, 100)
                                        : display::build_display_list_band(root, 0xFFFFFFFF, 100, 100, 0, 100);
        ASSERT_EQ(l.status, 0u);
        painter::painter_run(*h.p, l.value);
        EXPECT_EQ(canvas::canvas_get(h.p->canvas, 30, 30), 0xFFFF7F7Fu) << sliced;
        EXPECT_EQ(canvas::canvas_get(h.p->canvas, 80, 80), 0xFFFF7F7Fu) << sliced;
    }
}

// A page of boxes with shadows, outlines, rounded borders and inline pieces near every slice
// edge the tested heights make.
void build_page(Tree& t, double width, double height) {
    Box* root = t.add(nullptr, "root");
    ptree::geo(root, 0, 0, width, height);
    root->style->colors[5] = 0xFFF0F0F0;
    uint32_t seed = 12345;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 40; i++) {
        Box* b = t.add(root, "b");
        ptree::geo(b, rnd(uint32_t(width) - 40), rnd(uint32_t(height) - 20), 10 + rnd(40), 3 + rnd(30));
        Style* s = b->style;
        s->colors[5] = 0xFF000000 | (rnd(0xFFFFFF));
        if (i % 3 == 0) {
            s->outline_style = 4;
            s->outline_width = 1 + rnd(4);
            s->outline_offset = rnd(6);
            s->outline_color = 0xFF000000 | rnd(0xFFFFFF);
        }
        if (i % 4 == 1) {
            s->has_box_shadow = 1;
            s->box_shadow[0] = double(rnd(7)) - 3;
            s->box_shadow[1] = double(rnd(9)) - 4;
            s->box_shadow[2] = rnd(6);
            s->box_shadow[3] = rnd(3);
            s->box_shadow_color = 0xA0000000 | rnd(0xFFFFFF);
        }
        if (i % 5 == 2) {
            for (int k = 0; k < 4; k++) {
                b->border[k] = 1 + rnd(3);
                s->colors[1 + k] = 0xFF000000 | rnd(0xFFFFFF);
            }
            for (int k = 0; k < 8; k++) s->radii[k] = rnd(8);
        }
        if (i % 7 == 3) {
            ptree::pos(b, 1, double(rnd(3)) - 1, false);
            b->opacity = 0.6;
        }
    }
    // Rotated boxes (by 17 and -61 degrees about their centres) across slice edges, one with
    // rounded corners and an outline.
    for (double deg : {17.0, -61.0}) {
        Box* r = t.add(root, "r");
        ptree::geo(r, 60, deg > 0 ? 50 : 120, 70, 30);
        r->style->colors[5] = deg > 0 ? 0xFF3060C0 : 0xC0C06030;
        for (int k = 0; k < 8; k++) r->style->radii[k] = deg > 0 ? 6 : 0;
        r->style->outline_style = 4, r->style->outline_width = 2, r->style->outline_color = 0xFF202020;
        const double a = deg * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
        const double cx = r->x + r->w / 2, cy = r->y + r->h / 2;
        const double m[6] = {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
        for (int k = 0; k < 6; k++) box::rare_make(r)->matrix[k] = m[k];
        r->has_transform = 1;
    }
    // An outline straddling a slice edge from above: its box ends just before row 64.
    Box* o = t.add(root, "o");
    ptree::geo(o, 20, 40, 50, 22);
    o->style->outline_style = 4;
    o->style->outline_width = 4;
    o->style->outline_offset = 3;
    o->style->outline_color = 0xFF0000FF;
}

TEST(Slices, AnyHeightPaintsTheWholePassPixels) {
    const int64_t W = 160, H = 200;
    Tree t;
    build_page(t, W, H);
    Result<gc::GcVec*> ops = stack::paint_order_ops(t.root);
    ASSERT_EQ(ops.status, 0u);
    PainterHolder whole(W, H);
    Result<DisplayList*> wl = display::build_display_list_slice(t.root, ops.value, 0xFFFFFFFF, true, W, H, 0, H, 0, H);
    ASSERT_EQ(wl.status, 0u);
    painter::painter_run(*whole.p, wl.value);

    int passed = 0, failed = 0, banded_passed = 0, banded_failed = 0;
    for (int64_t slice : {1, 3, 7, 17, 64, 100, 199}) {
        // The page driver's way: one surface, no shift, the background once.
        PainterHolder sliced(W, H);
        // The page area's way: a band surface per slice, shifted to its top.
        bool same = true, same_banded = true;
        for (int64_t y0 = 0; y0 < H; y0 += slice) {
            const int64_t y1 = y0 + slice < H ? y0 + slice : H;
            Result<DisplayList*> l = display::build_display_list_slice(t.root, ops.value, 0xFFFFFFFF, y0 == 0, W, double(y1 - y0),
                                                                       double(y0), double(y1), 0, double(H));
            ASSERT_EQ(l.status, 0u);
            painter::painter_run(*sliced.p, l.value);
            PainterHolder band(W, y1 - y0);
            Result<DisplayList*> bl = display::build_display_list_slice(t.root, ops.value, 0xFFFFFFFF, true, W, double(y1 - y0),
                                                                        double(y0), double(y1), double(y0), 0);
            ASSERT_EQ(bl.status, 0u);
            painter::painter_run(*band.p, bl.value);
            for (int64_t y = y0; y < y1; y++)
                if (memcmp(band.row(y - y0), whole.row(y), size_t(W) * 4) != 0) {
                    same_banded = false;
                }
        }
        for (int64_t y = 0; y < H; y++)
            if (memcmp(sliced.row(y), whole.row(y), size_t(W) * 4) != 0) {
                same = false;
                ADD_FAILURE() << "slice height " << slice << ": row " << y << " differs";
                break;
            }
        (same ? passed : failed)++;
        (same_banded ? banded_passed : banded_failed)++;
    }
    printf("%d passed, %d failed\n", passed, failed);
    printf("shifted band surfaces: %d passed, %d failed\n", banded_passed, banded_failed);
    EXPECT_EQ(banded_failed, 0);
}

// Slices built through the ops' bands hold exactly the commands of slices built by walking every
// op: boxes and text far apart on a tall page, one taller than the bands' span limit, one far
// beyond the band range, a transformed one and positioned layers.
TEST(Slices, BandsGiveTheCommandsOfTheFullWalk) {
    Tree t;
    Box* root = t.add(nullptr, "root");
    ptree::geo(root, 0, 0, 800, 40000);
    uint32_t seed = 99;
    auto rnd = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 300; i++) {
        Box* b = t.add(root, "b");
        ptree::geo(b, rnd(700), rnd(40000), 10 + rnd(90), 3 + rnd(600));
        b->style->colors[5] = 0xFF000000 | rnd(0xFFFFFF);
        if (i % 4 == 1) {
            b->style->has_box_shadow = 1;
            b->style->box_shadow[1] = double(rnd(40)) - 20, b->style->box_shadow[2] = rnd(30);
            b->style->box_shadow_color = 0xFF000000;
        }
        if (i % 9 == 4) {
            ptree::pos(b, 1, double(rnd(3)) - 1, false);
            b->opacity = 0.5;
        }
        if (i % 5 == 0) {
            Box* tx = t.text(b, "t", U"text");
            for (int k = 0; k < 3; k++) t.run(b, tx, 0, 4, b->x, b->y + 20 * k + 600 * (i % 2), 30);
        }
    }
    Box* tall = t.add(root, "tall");
    ptree::geo(tall, 5, 100, 20, 30000);
    tall->style->colors[5] = 0xFF00FF00;
    Box* far = t.add(root, "far");
    ptree::geo(far, 5, 1e9, 20, 20);
    far->style->colors[5] = 0xFF0000FF;
    Box* turned = t.add(root, "turned");
    ptree::geo(turned, 50, 20000, 30, 30);
    turned->style->colors[5] = 0xFFFF0000;
    turned->has_transform = 1;
    for (int k = 0; k < 6; k++) box::rare_make(turned)->matrix[k] = k == 0 || k == 3 ? 1 : 0;
    Result<gc::GcVec*> ops = stack::paint_order_ops(root);
    ASSERT_EQ(ops.status, 0u);
    OpBands bands;
    display::op_bands_new(bands);
    ASSERT_EQ(display::op_bands_build(bands, ops.value), 0u);
    ASSERT_TRUE(bands.ok);
    EXPECT_GT(bands.n_always, 2u);
    int64_t commands = 0;
    for (double slice : {16.0, 100.0, 800.0, 9000.0}) {
        for (double y0 = -50; y0 < 41000; y0 += slice * 3.7) {
            Result<DisplayList*> all = display::build_display_list_slice(root, ops.value, 0, false, 800, slice, y0,
                                                                         y0 + slice, y0, 0);
            Result<DisplayList*> banded = display::build_display_list_slice_bands(
                root, ops.value, &bands, 0, false, 800, slice, y0, y0 + slice, y0, 0);
            ASSERT_EQ(all.status, 0u);
            ASSERT_EQ(banded.status, 0u);
            ASSERT_EQ(dump(banded.value), dump(all.value)) << "slice " << y0 << " + " << slice;
            commands += int64_t(display::dl_count(all.value));
        }
    }
    EXPECT_GT(commands, 1000);
    Result<DisplayList*> at_far = display::build_display_list_slice_bands(root, ops.value, &bands, 0, false, 800, 10,
                                                                          1e9, 1e9 + 10, 1e9, 0);
    ASSERT_EQ(at_far.status, 0u);
    EXPECT_GE(display::dl_count(at_far.value), 1u);
    display::op_bands_free(bands);
    EXPECT_FALSE(bands.ok);
}

// The outline ring of the page above, alone: its top-right corner (radii 10 and 58/7) makes the
// corner curve's control polygon 128/7 long, so 3.5 x length is exactly 64 and rounding noise
// from the absolute y decided the curve's piece count. Moved up by 64 rows it must paint the
// same pixels.
TEST(Slices, MovedRingPaintsTheSamePixels) {
    Style st;
    st.outline_style = painter::BS_SOLID;
    st.outline_width = 2;
    st.outline_offset = 2;
    st.outline_color = 0xFF23DC16;
    const double radii[8] = {0, 0, 10, 58.0 / 7, 34.0 / 7, 40.0 / 7, 10, 46.0 / 7};
    std::vector<uint32_t> rows[2];
    for (int moved = 0; moved < 2; moved++) {
        const double shift = moved ? 64 : 0;
        PainterHolder h(160, moved ? 64 : 200);
        canvas::canvas_clear(h.p->canvas, 0xFFF0F0F0);
        Cmd* c = display::cmd_new(display::CMD_BORDER).value;
        c->style = &st;
        c->variant = display::VARIANT_OUTLINE;
        c->x = 103, c->y = 85 - shift, c->w = 27, c->h = 14;
        for (int k = 0; k < 8; k++) c->radii[k] = radii[k];
        painter::paint_border(*h.p, c);
        for (int64_t y = 85; y < 100; y++)
            for (int64_t x = 100; x < 135; x++) rows[moved].push_back(canvas::canvas_get(h.p->canvas, x, int64_t(y - shift)));
    }
    EXPECT_EQ(rows[0], rows[1]);
}

}  // namespace
