// Inline layout: font metrics of a style, inline items, line boxes and intrinsic widths, on pages
// set in Ahem (16 px: glyphs 16 wide, ascent 13, descent 3) so every position is exact.
#include "inline_fixture.h"
#include "text/metrics_fixture.h"

namespace {

using itest::Laid;

// --- Font metrics of a style ----------------------------------------------------------------------

TEST(FontMetrics, RequestAdvanceAndLineHeight) {
    FontReq r;
    box::font_req(r, nullptr);
    EXPECT_EQ(r.family[0], 0u);
    EXPECT_EQ(r.generic, 9u);
    EXPECT_EQ(r.weight, 400u);
    EXPECT_EQ(r.italic, 0u);
    Style* s = itest::new_style();
    s->font_style = 2;
    EXPECT_EQ(box::font_req(r, s).italic, 1u);

    FontSet* fs = itest::ahem();
    s->font_style = 0;
    s->family[0] = cascade::fam_hash_bytes(reinterpret_cast<const uint8_t*>("ahem"), 4);
    s->font_size = 16;
    EXPECT_EQ(box::font_advance_fm(fs, s, 'x', 16), 16);
    s->letter_spacing = 2;
    EXPECT_EQ(box::font_advance_fm(fs, s, 'x', 8), 9);     // 2 px at 16 scaled to size 8
    EXPECT_EQ(box::font_advance_fm(fs, s, 0x200D, 16), 0);  // no spacing after a joiner
    EXPECT_EQ(box::font_advance_fm(fs, nullptr, 'x', 16), 16);
    EXPECT_EQ(box::font_ascent_fm(fs, s, 16), 13);
    EXPECT_EQ(box::font_descent_fm(fs, s, 16), 3);
    EXPECT_EQ(box::font_xheight_fm(fs, s, 16), 13);

    struct Case {
        uint32_t unit;
        double value;
        double expect;
    } cases[] = {{box::UNIT_NORMAL, 0, 16}, {box::UNIT_NUMBER, 1.5, 24}, {box::UNIT_PX, 20, 20}};
    for (const Case& c : cases) {
        s->units[box::SLOT_LINE_H] = c.unit;
        s->lengths[box::SLOT_LINE_H] = c.value;
        EXPECT_EQ(box::used_line_height_fm(s, fs), c.expect) << c.unit;
    }
    // Without faces: the font service's proportions.
    EXPECT_EQ(box::font_ascent(16), 13);
    EXPECT_EQ(box::font_descent(16), 3);
    EXPECT_EQ(box::font_xheight(16), 13);
    EXPECT_EQ(box::font_advance(16), 16);
    s->units[box::SLOT_LINE_H] = box::UNIT_NORMAL;
    EXPECT_EQ(box::used_line_height(s), 16);
}

TEST(FontMetrics, StepperWithoutColourFaceChargesPlainWidths) {
    Eseq e;
    box::eseq_new(e);
    FontSet* fs = itest::ahem();
    // Ahem has no colour face: regional indicators and joiners are charged what they measure.
    EXPECT_EQ(box::eseq_step(e, fs, nullptr, 0, 0x1F1E9, 16, 16), 16);
    EXPECT_EQ(e.len, 0u);
    EXPECT_EQ(box::eseq_step(e, fs, nullptr, 0x1F1E9, 0x1F1EA, 16, 16), 16);
    EXPECT_EQ(box::eseq_step(e, fs, nullptr, 0, '#', 16, 7), 7);  // below U+2000 never opens
    EXPECT_EQ(e.len, 0u);
    // An open sequence grows to twelve code points; the thirteenth starts afresh.
    e.len = 1;
    e.cps[0] = 0x1F468;
    e.face = 0;
    e.charged = 16;
    for (int i = 0; i < 11; i++) (void)box::eseq_step(e, fs, nullptr, i % 2 ? 0x1F469 : 0x200D, i % 2 ? 0x200D : 0x1F469, 16, 1);
    EXPECT_EQ(e.len, 12u);
    EXPECT_EQ(e.charged, 27);  // no ligature over the whole: the sum of the parts
    (void)box::eseq_step(e, fs, nullptr, 0x200D, 0x1F469, 16, 1);
    EXPECT_EQ(e.len, 0u);
}

TEST(FontMetrics, StepperChargesALigatureOnce) {
    // Two regional indicators (glyphs 1, 2, 1100 units each) that a ccmp ligature draws as one
    // flag (glyph 3, 1500 units) in a colour face of 1000 units to the em.
    std::map<std::string, sfnt::Bytes> extra;
    extra["GSUB"] = sfnt::layout_table("ccmp", {{4, {sfnt::ligature_subst(1, {{3, {2}}})}}});
    fx::Set set;
    ASSERT_TRUE(set.load(fx::colour_font({{0x1F1E6, 1}, {0x1F1E9, 2}, {0x41, 4}}, {500, 1100, 1100, 1500, 600}, extra)));
    FontSet* fs = &*set;
    Eseq e;
    box::eseq_new(e);
    FontReq req;
    box::font_req(req, nullptr);
    uint32_t face = metrics::FACE_UNKNOWN;  // carried from step to step, as the item builder does
    double first = box::measure_cp(e, fs, nullptr, req, 0, 0x1F1E6, 16, face);
    EXPECT_DOUBLE_EQ(first, 17.6);
    EXPECT_EQ(e.len, 1u);
    EXPECT_EQ(e.ri_open, 1u);
    double second = box::measure_cp(e, fs, nullptr, req, 0x1F1E6, 0x1F1E9, 16, face);
    EXPECT_DOUBLE_EQ(first + second, 24);  // the flag's advance in total
    // A third indicator does not join a finished pair: it opens a sequence of its own.
    double third = box::measure_cp(e, fs, nullptr, req, 0x1F1E9, 0x1F1E6, 16, face);
    EXPECT_DOUBLE_EQ(third, 17.6);
    EXPECT_EQ(e.len, 1u);
    // Below U+2000 nothing opens, even in a colour face.
    box::eseq_reset(e);
    face = metrics::FACE_UNKNOWN;
    EXPECT_DOUBLE_EQ(box::measure_cp(e, fs, nullptr, req, 0, 0x41, 16, face), 9.6);
    EXPECT_EQ(e.len, 0u);
}

// --- Inline items ---------------------------------------------------------------------------------

struct ItemCase {
    const char* body;
    const char* css;
    const char* kinds;
};

TEST(InlineItems, KindsByWhiteSpaceMode) {
    const ItemCase cases[] = {
        {"a  b", "", "wsw"},
        {"a<span> b</span>", "", "w(sw)"},
        {"a <span> b</span>", "", "ws(w)"},
        {" a", "", "w"},
        {"a\nb", "", "wsw"},
        {"a\tb", "#x { white-space: pre }", "wsw"},
        {"a\nb", "#x { white-space: pre }", "wbw"},
        {"a  \n  b", "#x { white-space: pre-line }", "wsbsw"},
        {"a  b", "#x { white-space: pre-wrap }", "wssw"},
        {"a <span style='float:left'>f</span>b", "", "wspw"},
        {"a <span style='position:absolute'>f</span>b", "", "wspw"},
        {"<span></span>", "", "()"},
        {"a<br>b", "", "wbw"},
        {"   ", "", ""},
        {"a <span>  </span> b", "", "ws()w"},
    };
    for (const ItemCase& c : cases) {
        lpage::Page p(std::string("<body><div id=x>") + c.body + "</div>", std::string(itest::base_css()) + c.css);
        Box* root = p.build();
        box::box_stamp_font(root, itest::ahem());
        Box* x = lpage::box_of(root, p.elem("x"));
        ASSERT_NE(x, nullptr);
        flow::ItemList items;
        flow::items_init(items);
        bool last_space = false, has_content = false;
        ASSERT_EQ(flow::build_items(x, items, last_space, has_content, false, 800, 0), 0u);
        EXPECT_EQ(itest::kinds(items), c.kinds) << c.body << " / " << c.css;
        flow::items_free(items);
    }
}

TEST(InlineItems, WidthsBoxesAndPositions) {
    lpage::Page p("<body><div id=x>ab\tc<span id=ib style='display:inline-block;width:100px;margin:0 7px 0 5px;"
                  "padding:0 3px;box-sizing:border-box'></span> d<span id=s style='padding-left:4px;"
                  "border-left:2px solid;margin:0 1px 0 3px'>e</span></div>",
                  std::string(itest::base_css()) + "#x { white-space: pre }");
    Box* root = p.build();
    box::box_stamp_font(root, itest::ahem());
    Box* x = lpage::box_of(root, p.elem("x"));
    flow::ItemList items;
    flow::items_init(items);
    bool ls = false, hc = false;
    ASSERT_EQ(flow::build_items(x, items, ls, hc, false, 800, 0), 0u);
    ASSERT_EQ(itest::kinds(items), "wswasw(w)");
    Item* w = itest::item(items, 0);
    EXPECT_EQ(w->width, 32);
    EXPECT_EQ(w->count, 2u);
    EXPECT_EQ(w->first, 0u);
    EXPECT_EQ(itest::item(items, 1)->box, nullptr);
    EXPECT_EQ(itest::item(items, 1)->width, box::font_advance_fm(itest::ahem(), x->style, 9, 16));  // the tab's glyph
    EXPECT_EQ(itest::item(items, 2)->first, 3u);
    EXPECT_EQ(itest::item(items, 3)->width, 112);  // margins 5 + 7 and a border box of 100
    EXPECT_EQ(itest::item(items, 6)->width, 3 + 2 + 4);
    EXPECT_EQ(itest::item(items, 6)->box, lpage::box_of(root, p.elem("s")));
    flow::items_free(items);
}

// --- Line boxes -----------------------------------------------------------------------------------

TEST(LineBoxes, WrapsWordsIntoLines) {
    Laid l("<body><p id=p>xxx xx xxxx xxxxx x xx xxx xxxxxx xxx x xx</p>", "p { width: 200px; margin: 0 }");
    Box* p = l.by_id("p");
    EXPECT_EQ(p->h, 64);  // four lines of 16
    ASSERT_EQ(gc::vec_len(p->lines), 4u);
    ASSERT_EQ(gc::vec_len(p->runs), 11u);
    TextRun* r = itest::run(p, 3);  // xxxxx opens line 2
    EXPECT_EQ(r->x, 8);
    EXPECT_EQ(r->y, 8 + 16 + 13);
    EXPECT_EQ(r->w, 80);
    EXPECT_EQ(r->start, 12u);
    EXPECT_EQ(r->count, 5u);
    EXPECT_EQ(itest::run(p, 4)->x, 8 + 96);
    Frag* line = itest::frag(p->lines, 1);
    EXPECT_EQ(line->x, 8);
    EXPECT_EQ(line->y, 24);
    EXPECT_EQ(line->w, 200);
    EXPECT_EQ(line->h, 16);
    EXPECT_EQ(p->baseline, 3 * 16 + 13);
}

TEST(LineBoxes, TextAlignIgnoresTrailingSpaces) {
    struct Case {
        const char* align;
        double x1, x2;
    } cases[] = {{"left", 8, 8}, {"right", 28, 76}, {"center", 18, 42}, {"justify", 8, 8}};
    for (const Case& c : cases) {
        Laid l("<body><p id=p>xx xx xx</p>", std::string("p { width: 100px; margin: 0; text-align: ") + c.align + "}");
        Box* p = l.by_id("p");
        ASSERT_EQ(gc::vec_len(p->runs), 3u);
        EXPECT_EQ(itest::run(p, 0)->x, c.x1) << c.align;
        EXPECT_EQ(itest::run(p, 2)->x, c.x2) << c.align;
    }
}

TEST(LineBoxes, NoWrapAndPreKeepOneLine) {
    for (const char* ws : {"nowrap", "pre"}) {
        Laid l("<body><p id=p>xx xx xx xx</p>", std::string("p { width: 50px; margin: 0; white-space: ") + ws + "}");
        EXPECT_EQ(gc::vec_len(l.by_id("p")->lines), 1u) << ws;
    }
}

// pre-wrap keeps its spaces, but those where a line breaks hang at the end of that line: the next
// line starts with the next word.
// Inside a wrapping block, the spaces of a nowrap or pre inline box are no break opportunities:
// its text stays on one line (overflowing it), while the spaces around the box still break.
TEST(LineBoxes, NoWrapInlineBoxKeepsItsTextTogether) {
    for (const char* ws : {"nowrap", "pre"}) {
        Laid l("<body><p id=p>aa <span style='white-space:" + std::string(ws) + "'>bb cc dd</span> ee</p>",
               "p { width: 80px; margin: 0 }");
        Box* p = l.by_id("p");
        EXPECT_EQ(gc::vec_len(p->lines), 3u) << ws;
        ASSERT_EQ(gc::vec_len(p->runs), 5u) << ws;
        const double want_x[5] = {8, 8, 8 + 48, 8 + 96, 8};
        const double want_line[5] = {0, 1, 1, 1, 2};
        for (uint64_t i = 0; i < 5; i++) {
            EXPECT_EQ(itest::run(p, i)->x, want_x[i]) << ws << " " << i;
            EXPECT_EQ(itest::run(p, i)->y, 8 + 16 * want_line[i] + 13) << ws << " " << i;
        }
    }
}

TEST(LineBoxes, PreWrapSpacesHangAtTheBreak) {
    Laid l("<body><p id=p>aa  bb    cc <span id=d>d</span></p>", "p { width: 70px; margin: 0; white-space: pre-wrap }");
    Box* p = l.by_id("p");
    EXPECT_EQ(gc::vec_len(p->lines), 3u);
    Box* d = l.by_id("d");
    ASSERT_GT(gc::vec_len(d->frags), 0u);
    EXPECT_EQ(itest::frag(d->frags, 0)->x, 8 + 48);  // "cc " before it on the third line
    EXPECT_EQ(itest::frag(d->frags, 0)->y, 8 + 32);
}

TEST(LineBoxes, InlineBoxFragmentsAcrossLines) {
    Laid l("<body><p id=p>aa <span id=s>bb cc dd ee ff</span></p>", "p { width: 80px; margin: 0 }");
    Box* s = l.by_id("s");
    ASSERT_EQ(gc::vec_len(s->frags), 3u);
    struct F {
        double x, y, w;
    } want[] = {{56, 8, 32}, {8, 24, 80}, {8, 40, 80}};
    for (uint64_t i = 0; i < 3; i++) {
        Frag* f = itest::frag(s->frags, i);
        EXPECT_EQ(f->x, want[i].x) << i;
        EXPECT_EQ(f->y, want[i].y) << i;
        EXPECT_EQ(f->w, want[i].w) << i;
        EXPECT_EQ(f->h, 16) << i;
    }
}

// The text of a relatively positioned inline box moves with it, nested offsets adding up; the
// text around it and the line stay where they are.
TEST(LineBoxes, RelativeInlineBoxesMoveTheirText) {
    Laid l("<body><p id=p>aa<span id=s>bb<span id=t>cc</span>dd</span>ee</p>",
           "p { margin: 0 } #s { position: relative; top: 5px; left: 3px } #t { position: relative; top: 20px }");
    Box* p = l.by_id("p");
    ASSERT_EQ(gc::vec_len(p->runs), 5u);
    struct R {
        double x, y;
    } want[] = {{8, 8 + 13}, {8 + 32 + 3, 8 + 13 + 5}, {8 + 64 + 3, 8 + 13 + 25}, {8 + 96 + 3, 8 + 13 + 5},
                {8 + 128, 8 + 13}};
    for (uint64_t i = 0; i < 5; i++) {
        EXPECT_EQ(itest::run(p, i)->x, want[i].x) << i;
        EXPECT_EQ(itest::run(p, i)->y, want[i].y) << i;
    }
    EXPECT_EQ(itest::frag(l.by_id("t")->frags, 0)->y, 8 + 25);
    EXPECT_EQ(p->h, 16);
}

// Collapsible white space that ends a line, also before the closing edges of inline boxes, takes
// no room: the boxes around it end before it. Preserved white space stays in them.
TEST(LineBoxes, InlineBoxesEndBeforeTheLinesTrailingSpace) {
    struct Case {
        const char* ws;
        double outer_w, inner_w;
    } cases[] = {
        {"normal", 16 * 5 + 2, 16 * 2},
        {"nowrap", 16 * 5 + 2, 16 * 2},
        {"pre-line", 16 * 5 + 2, 16 * 2},
        {"pre", 16 * 7 + 2, 16 * 3},
    };
    for (const Case& c : cases) {
        Laid l("<body><p id=p><span id=o>aa <span id=i>bb </span> </span><br>cc</p>",
               std::string("p { margin: 0; white-space: ") + c.ws + "} #o { padding-right: 2px }");
        ASSERT_EQ(gc::vec_len(l.by_id("o")->frags), 1u) << c.ws;
        EXPECT_EQ(itest::frag(l.by_id("o")->frags, 0)->w, c.outer_w) << c.ws;
        EXPECT_EQ(itest::frag(l.by_id("i")->frags, 0)->w, c.inner_w) << c.ws;
    }
    // Spaces kept by pre end the line as content: the collapsible space before them stays too.
    Laid l("<body><p id=p><span id=o>aa <span style='white-space: pre'>  </span></span><br>cc</p>",
           "p { margin: 0 } #o { padding-right: 2px }");
    EXPECT_EQ(itest::frag(l.by_id("o")->frags, 0)->w, 16 * 5 + 2);
}

TEST(LineBoxes, AtomicInlinesByVerticalAlign) {
    struct Case {
        const char* va;
        double line_h;
        double box_y;
    } cases[] = {
        {"baseline", 43, 8},      // its bottom margin edge on the baseline: 40 above, the strut's 3 below
        {"top", 40, 8},           // extends the line below
        {"bottom", 40, 8},        // extends it above
        {"text-top", 40, 8},      // 13 above the baseline, 27 below
        {"text-bottom", 40, 8},   // 37 above, 3 below
        {"middle", 40, 8 + 0.5},  // 6.5 + 20 above the baseline
    };
    for (const Case& c : cases) {
        Laid l("<body><p id=p>x<span id=ib style='display:inline-block;width:10px;height:40px'></span>x</p>",
               std::string("p { margin: 0 } #ib { vertical-align: ") + c.va + "}");
        Box* p = l.by_id("p");
        Box* ib = l.by_id("ib");
        EXPECT_EQ(p->h, c.line_h) << c.va;
        EXPECT_EQ(ib->x, 8 + 16) << c.va;
        if (std::string(c.va) != "middle") {
            EXPECT_EQ(ib->y, c.box_y) << c.va;
        }
    }
}

// An inline-block holding blocks sits on the baseline of its last line of text, found through
// trailing blocks without lines; with no line inside, on its bottom margin edge.
TEST(LineBoxes, InlineBlockOfBlocksSitsOnItsLastLine) {
    struct Case {
        const char* inside;
        double line_h, ib_y;
    } cases[] = {
        {"<div style='height:10px'></div><div>tt</div><div></div>", 10 + 16, 8},
        {"<div style='padding-top:4px'><div>a</div><div>b</div></div>", 4 + 16 + 16, 8},
        {"<div style='height:10px'></div>", 13 + 3, 8 + 3},
    };
    for (const Case& c : cases) {
        Laid l(std::string("<body><div id=p>x<span id=ib>") + c.inside + "</span>x</div>",
               "#ib { display: inline-block; width: 20px }");
        EXPECT_EQ(l.by_id("p")->h, c.line_h) << c.inside;
        EXPECT_EQ(l.by_id("ib")->y, c.ib_y) << c.inside;
    }
}

TEST(LineBoxes, BreaksFloatsAndAbsolutes) {
    Laid l("<body><p id=p>a<br id=b1><br>b</p><p id=q>xx <span id=f style='float:left;width:10px;height:10px'>"
           "</span>yy<span id=a style='position:absolute'></span></p>",
           "p { margin: 0 }");
    Box* p = l.by_id("p");
    EXPECT_EQ(p->h, 48);  // a / empty line of strut height / b
    Box* br = l.by_id("b1");
    ASSERT_EQ(gc::vec_len(br->frags), 1u);
    EXPECT_EQ(itest::frag(br->frags, 0)->x, 8 + 16);
    EXPECT_EQ(itest::frag(br->frags, 0)->w, 0);
    Box* f = l.by_id("f");
    EXPECT_EQ(f->y, 8 + 48);  // on the line it was met in, which has room for it
    EXPECT_EQ(f->x, 8);
    EXPECT_TRUE(f->flags & box::bf_placed);
    Box* a = l.by_id("a");
    EXPECT_EQ(a->y, 8 + 48);
}

// The end of an inline box right after a forced break closes the break's line: its right edge
// sits there, and no line is made for it alone.
TEST(LineBoxes, EdgesAfterAForcedBreakStayOnItsLine) {
    struct Case {
        const char* body;
        double height;  // of the paragraph, in 16 px lines
        uint64_t frags;  // of the span
        double last_w;   // width of its last fragment
    } cases[] = {
        {"<span id=s style='padding-right:5px'>ab<br></span>c", 32, 1, 32 + 5},
        {"<span id=s style='padding-right:5px'>ab<br></span>", 16, 1, 32 + 5},
        {"<span id=s style='padding-right:5px'>ab<br><br></span>c", 48, 2, 5},
        {"<span id=s style='padding-right:5px'><b>ab<br></b></span>c", 32, 1, 32 + 5},
    };
    for (const Case& c : cases) {
        Laid l(std::string("<body><p id=p>") + c.body + "</p>", "p { margin: 0 }");
        EXPECT_EQ(l.by_id("p")->h, c.height) << c.body;
        Box* s = l.by_id("s");
        ASSERT_EQ(gc::vec_len(s->frags), c.frags) << c.body;
        EXPECT_EQ(itest::frag(s->frags, c.frags - 1)->w, c.last_w) << c.body;
    }
}

// A float met inside a line goes beside that line when it fits next to the line's content, which
// then starts after a left float; otherwise it goes below the line.
TEST(LineBoxes, FloatMetInALineGoesBesideItWhenItFits) {
    struct Case {
        const char* side;
        double width;
        double float_x, float_y, text_x;
    } cases[] = {
        {"left", 10, 8, 8, 8 + 10},
        {"right", 10, 8 + 100 - 10, 8, 8},
        {"left", 20, 8, 8, 8 + 20},  // 80 of text and 20 fill the line exactly
        {"right", 60, 8 + 100 - 60, 8 + 16, 8},
    };
    for (const Case& c : cases) {
        Laid l(std::string("<body><p id=p>xx <span id=f style='float:") + c.side + ";width:" +
                   std::to_string(int(c.width)) + "px;height:10px'></span>yy</p>",
               "p { margin: 0; width: 100px }");
        Box* p = l.by_id("p");
        Box* f = l.by_id("f");
        SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.width));
        EXPECT_EQ(f->x, c.float_x);
        EXPECT_EQ(f->y, c.float_y);
        ASSERT_EQ(gc::vec_len(p->runs), 2u);
        EXPECT_EQ(itest::run(p, 0)->x, c.text_x);
        EXPECT_EQ(itest::run(p, 1)->x, c.text_x + 48);
        EXPECT_EQ(p->h, 16);
    }
}

// The static position of an absolutely positioned box met in a line: where it stands when it was
// inline-level, at the start of the next line when it was block-level.
TEST(LineBoxes, AbsoluteBoxesInALineTakeTheirStaticPlace) {
    Laid l("<body><p id=p>xx <span id=a style='position:absolute'>a</span>yy <span id=b style='position:absolute;"
           "display:block'></span>z</p><p id=q>xxxx yyyy<span id=c style='position:absolute;display:inline-block'>"
           "</span></p><p><span style='float:left;width:20px;height:10px'></span><span id=d style='position:absolute'>"
           "</span><span id=e style='position:absolute;display:block'></span>xx</p>",
           "p { margin: 0; width: 128px } #p { text-align: right }");
    struct Case {
        const char* id;
        double x, y;
    } cases[] = {
        {"a", 8 + 128 - 16 * 7 + 48, 8},  // "xx yy z" is 7 wide, right-aligned
        {"b", 8, 8 + 16},
        {"c", 8 + 64, 8 + 16 + 16},
        {"d", 8 + 20, 8 + 48},  // at the start of a line: after the float beside it
        {"e", 8, 8 + 48},
    };
    for (const Case& c : cases) {
        Box* b = l.by_id(c.id);
        EXPECT_EQ(b->x, c.x) << c.id;
        EXPECT_EQ(b->y, c.y) << c.id;
    }
}

// A float met within a line goes on that line when the room left before it holds it (the text
// before it then moves beside it), else below the line.
TEST(LineBoxes, FloatsMetWithinALine) {
    struct Case {
        const char* html;
        double float_x, float_y;  // page coordinates
        double first_run_x;
    } cases[] = {
        {"xx <span id=f style='float:left;width:50px;height:10px'></span>yy", 8, 8, 8 + 50},
        {"xx <span id=f style='float:right;width:50px;height:10px'></span>yy", 8 + 50, 8, 8},
        {"xx <span id=f style='float:left;width:60px;height:10px'></span>yy", 8, 8 + 16, 8},
        {"xxxx yy<span id=f style='float:left;width:40px;height:10px'></span>", 8, 8 + 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        Laid l(std::string("<body><p id=p>") + c.html + "</p>", "p { margin: 0; width: 100px }");
        Box* f = l.by_id("f");
        Box* p = l.by_id("p");
        ASSERT_TRUE(f && p);
        EXPECT_EQ(f->x, c.float_x);
        EXPECT_EQ(f->y, c.float_y);
        ASSERT_GE(gc::vec_len(p->runs), 1u);
        EXPECT_EQ(itest::run(p, 0)->x, c.first_run_x);
    }
}

TEST(LineBoxes, WideWordMovesBelowFloat) {
    Laid l("<body><div style='width:100px'><div style='float:left;width:50px;height:20px'></div>"
           "<p id=p>xxxxx</p></div>",
           "p { margin: 0 }");
    Box* p = l.by_id("p");
    ASSERT_EQ(gc::vec_len(p->runs), 1u);
    EXPECT_EQ(itest::run(p, 0)->x, 8);
    EXPECT_EQ(itest::run(p, 0)->y, 8 + 20 + 13);
    // Too wide for a line no float narrows: it stays at the top, overflowing.
    Laid m("<body><div style='width:200px'><div style='float:right;width:50px;height:20px'></div>"
           "<p id=p style='width:100px'>xxxxxxxxx</p></div>",
           "p { margin: 0 }");
    Box* q = m.by_id("p");
    ASSERT_EQ(gc::vec_len(q->runs), 1u);
    EXPECT_EQ(itest::run(q, 0)->y, 8 + 13);
}

TEST(LineBoxes, LineClamp) {
    const char* css = "p { width: 32px; margin: 0; display: -webkit-box; -webkit-box-orient: vertical;"
                      " -webkit-line-clamp: 2 }";
    Laid l("<body><p id=p>xx xx xx xx</p><p id=q>xx xx</p>", css);
    Box* p = l.by_id("p");
    EXPECT_EQ(p->h, 32);
    EXPECT_EQ(box::rare(p).clamp_runs, 2u);
    EXPECT_EQ(box::rare(p).clamp_ellipsis_x, 32);
    EXPECT_EQ(gc::vec_len(p->runs), 4u);
    Box* q = l.by_id("q");
    EXPECT_EQ(q->h, 32);
    EXPECT_EQ(box::rare(q).clamp_runs, 0u);
}

TEST(LineBoxes, SecondLayoutKeepsOneSetOfRunsAndFragments) {
    Laid l("<body><p id=p>aa <span id=s>bb <br id=b>cc</span> dd</p>", "p { margin: 0 }");
    Box* p = l.by_id("p");
    Box* s = l.by_id("s");
    Box* br = l.by_id("b");
    uint64_t runs = gc::vec_len(p->runs), frags = gc::vec_len(s->frags);
    ASSERT_EQ(runs, 4u);
    ASSERT_EQ(frags, 2u);
    for (int i = 0; i < 2; i++) {
        FloatCtx fc;
        box::floatctx_new(fc);
        ASSERT_EQ(box::floatctx_init(fc), 0u);
        double h = 0;
        ASSERT_EQ(flow::layout_inline(p, fc, false, h, 784, 0), 0u);
        EXPECT_EQ(h, 32);
    }
    EXPECT_EQ(gc::vec_len(p->runs), runs);
    EXPECT_EQ(gc::vec_len(s->frags), frags);
    EXPECT_EQ(gc::vec_len(br->frags), 1u);
    EXPECT_EQ(gc::vec_len(p->lines), 2u);
}

// --- Intrinsic widths -----------------------------------------------------------------------------

struct Built {
    lpage::Page page;
    Box* root;
    Built(const std::string& body, const std::string& css)
        : page("<body>" + body, std::string(itest::base_css()) + css) {
        root = page.build();
        box::box_stamp_font(root, itest::ahem());
    }
    Box* by_id(const char* id) { return lpage::box_of(root, page.elem(id)); }
};

// A floated replaced element is as large as its content says (natural size, ratio, specified
// sizes), whether the float sits among inline content or among blocks.
TEST(FloatedReplaced, TakeTheirOwnSize) {
    struct Case {
        const char* html;
        double w, h;
    } cases[] = {
        {"<div><canvas id=x style='float:left'></canvas></div>", 300, 150},
        {"<div>a<canvas id=x style='float:right;width:60px'></canvas>b</div>", 60, 30},
        {"<div><div>a</div><canvas id=x style='float:left'></canvas><p>b</p></div>", 300, 150},
        {"<div><div>a</div><canvas id=x style='float:left;height:20px;padding:2px'></canvas></div>", 44, 24},
        {"<div><input id=x type=radio style='float:left'></div>", 13, 13},
    };
    for (const Case& c : cases) {
        itest::Laid l(c.html, "");
        EXPECT_EQ(l.by_id("x")->w, c.w) << c.html;
        EXPECT_EQ(l.by_id("x")->h, c.h) << c.html;
    }
}

TEST(IntrinsicWidths, TextByWhiteSpaceMode) {
    struct Case {
        const char* text;
        const char* ws;
        double min, max;
    } cases[] = {
        {"hello world", "normal", 80, 176}, {"hello world", "nowrap", 176, 176}, {"hello world", "pre", 176, 176},
        {"hello world", "pre-wrap", 80, 176},
        // A run of collapsible white space counts once, and not at all at either end.
        {"hello  world", "normal", 80, 176}, {"\n  hello \n world  ", "nowrap", 176, 176},
        {"hello  world", "pre", 192, 192}, {" hello ", "pre-wrap", 80, 112},
        {"hello  world", "pre-wrap", 80, 192},
        {"hello \n\t world", "nowrap", 176, 176},
    };
    for (const Case& c : cases) {
        Built b(std::string("<div id=x>") + c.text + "</div>", std::string("#x { white-space: ") + c.ws + "}");
        Box* t = box::box_kid(b.by_id("x"), 0);
        double mn = 0, mx = 0;
        flow::text_widths(t, mn, mx);
        EXPECT_EQ(mn, c.min) << c.text << " " << c.ws;
        EXPECT_EQ(mx, c.max) << c.text << " " << c.ws;
    }
}

// White space between texts and inline boxes collapses to one space as the line lays it out:
// none at the start or end of the content, one wherever runs meet across box edges.
TEST(IntrinsicWidths, WhiteSpaceCollapsesAcrossBoxes) {
    struct Case {
        const char* html;
        double max;
    } cases[] = {
        {"\n  em\n", 32},
        {"a <span> b </span> c", 16 * 5},
        {"a<span>b</span>c", 48},
        {"<span>\n <span>it</span>em\n</span>", 64},
        {"it <span></span> em", 16 * 5},
        {"a<span style='padding:0 2px'> </span>b", 16 * 3 + 4},
        {"a <span> </span> <span>\n</span>b", 16 * 3},
        {"<b>a</b>\n<b>b</b>", 48},
        {"x<span style='white-space:pre'>  </span>y", 64},
        {"a<span style='padding-left:4px'> b</span>", 16 * 3 + 4},
        {"<span style='display:inline-block;width:10px'></span> <span style='display:inline-block;width:10px'></span>",
         36},
    };
    for (const Case& c : cases) {
        Built b(std::string("<div id=x>") + c.html + "</div>", "");
        EXPECT_EQ(flow::max_content_width(b.by_id("x")), c.max) << c.html;
    }
}

TEST(IntrinsicWidths, BlocksFloatsAndClamps) {
    Built b("<div id=fixed style='width:200px;max-width:150px'>xxxxxxxxxxxx</div>"
            "<div id=fl><div style='float:left'>xxxxx</div><div style='float:left'>xxxxxx</div></div>"
            "<div id=fb><div style='float:left'>xxxxx</div><div>xx</div><div style='float:left'>xxxxxx</div></div>"
            "<div id=ab>xx<span style='position:absolute'>xxxxxxxxxx</span></div>"
            "<div id=sp><div style='float:left'>x</div> <div style='float:left'>x</div></div>"
            "<div id=in>x<span style='padding:0 3px;margin-left:5px'>xx yy</span></div>"
            "<div id=cl><div style='float:left'>xxxxx</div><div style='float:left;clear:left'>xxxxxx</div></div>"
            "<div id=cb><div style='float:left'>xxxxx</div><div style='float:left;clear:left'>xx</div><div>x</div>"
            "<div style='float:left'>xxxx</div></div>",
            "");
    double mn = 0, mx = 0;
    flow::intrinsic_widths_in(b.by_id("fixed"), mn, mx, true);
    EXPECT_EQ(mn, 150);
    EXPECT_EQ(mx, 150);
    flow::intrinsic_widths_in(b.by_id("fixed"), mn, mx, false);
    EXPECT_EQ(mn, 150);  // 192 of content, clamped
    EXPECT_EQ(mx, 150);
    EXPECT_EQ(flow::max_content_width(b.by_id("fl")), 176);
    EXPECT_EQ(flow::min_content_width(b.by_id("fl")), 96);
    EXPECT_EQ(flow::max_content_width(b.by_id("fb")), 96);
    EXPECT_EQ(flow::max_content_width(b.by_id("ab")), 32);
    EXPECT_EQ(flow::max_content_width(b.by_id("sp")), 32);
    // A clearing float goes below the floats before it: its own row, not their sum.
    EXPECT_EQ(flow::max_content_width(b.by_id("cl")), 96);
    EXPECT_EQ(flow::max_content_width(b.by_id("cb")), 80);
    Box* in = b.by_id("in");
    EXPECT_EQ(flow::max_content_width(in), 16 + 5 + 6 + 80);
    EXPECT_EQ(flow::min_content_width(in), 5 + 6 + 32);
    EXPECT_EQ(in->intrinsic_valid, 1u);
}

// White space is measured as line layout collapses it: one space per run, none where a block's
// line starts or ends, one kept at the edges of an inline box.
TEST(IntrinsicWidths, WhiteSpaceCountsAsTheLineCollapsesIt) {
    struct Case {
        const char* html;
        double min, max;
    } cases[] = {
        {"\n   xx\n   ", 32, 32},
        {"\n <!-- --> \n", 0, 0},
        {" xx <span>yy</span> ", 32, 16 * 5},
        {"xx<span> yy </span>zz", 32, 16 * 8},
        {"xx \n <b>yy</b>", 32, 16 * 5},
        {"<span style='white-space:pre'> xx </span>", 64, 64},
        {"<span style='white-space:nowrap'>xx  yy</span>", 16 * 5, 16 * 5},
        {"xx <span style='display:inline-block;width:10px'></span> ", 32, 16 * 3 + 10},
    };
    for (const Case& c : cases) {
        Built b(std::string("<div id=x style='float:left'>") + c.html + "</div>", "");
        Box* x = b.by_id("x");
        EXPECT_EQ(flow::min_content_width(x), c.min) << c.html;
        EXPECT_EQ(flow::max_content_width(x), c.max) << c.html;
    }
}

// White space at the start and end of a block's inline content stays off its lines, and so out
// of its widths; between words it counts once.
TEST(IntrinsicWidths, WhiteSpaceAtTheEdgesOfTheContent) {
    Built b("<div id=a>\n  <span>xx  yy</span>\n  </div><div id=b> xx <span>yy</span> </div>"
            "<div id=c style='white-space:pre'> xx </div><div id=d> <i style='position:absolute'>x</i>xx</div>",
            "");
    struct Case {
        const char* id;
        double max;
    } cases[] = {{"a", 80}, {"b", 80}, {"c", 64}, {"d", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(flow::max_content_width(b.by_id(c.id)), c.max);
    }
}

TEST(IntrinsicWidths, ShrinkToFitAndKeywords) {
    Built b("<div id=x>xx xxxx</div>", "");
    Box* x = b.by_id("x");
    EXPECT_EQ(flow::shrink_to_fit(x, 100), 100);
    EXPECT_EQ(flow::shrink_to_fit(x, 20), 64);
    EXPECT_EQ(flow::shrink_to_fit(x, 300), 112);
    EXPECT_TRUE(x->flags & box::bf_measuring);
    double k = 0;
    x->style->units[box::SLOT_W] = box::UNIT_MIN_CONTENT;
    EXPECT_TRUE(flow::keyword_size_axis(x, box::SLOT_W, false, k, 500));
    EXPECT_EQ(k, 64);
    x->style->units[box::SLOT_W] = box::UNIT_MAX_CONTENT;
    EXPECT_TRUE(flow::keyword_size_axis(x, box::SLOT_W, false, k, 500));
    EXPECT_EQ(k, 112);
    x->style->units[box::SLOT_W] = box::UNIT_FIT_CONTENT;
    EXPECT_TRUE(flow::keyword_size_axis(x, box::SLOT_W, false, k, 80));
    EXPECT_EQ(k, 80);
    x->style->units[box::SLOT_H] = box::UNIT_MIN_CONTENT;
    EXPECT_FALSE(flow::keyword_size_axis(x, box::SLOT_H, true, k, 80));
    x->style->units[box::SLOT_H] = box::UNIT_STRETCH;
    EXPECT_TRUE(flow::keyword_size_axis(x, box::SLOT_H, true, k, -5));
    EXPECT_EQ(k, 0);
    x->style->units[box::SLOT_W] = box::UNIT_PX;
    EXPECT_EQ(flow::auto_or_keyword_width(x, 90), 90);
}

TEST(IntrinsicWidths, InlineBlockShrinksToItsText) {
    Laid l("<body><p id=p><span id=ib style='display:inline-block'>xx xx</span> y</p>", "p { margin: 0 }");
    Box* ib = l.by_id("ib");
    EXPECT_EQ(ib->w, 80);
    EXPECT_EQ(ib->h, 16);
    EXPECT_EQ(l.by_id("p")->h, 16);
}

// --- Depth ----------------------------------------------------------------------------------------

TEST(InlineDepth, HundredThousandNestedBoxes) {
    constexpr int N = 100000;
    Style* blk = itest::new_style();
    blk->display = 1;
    Style* inl = itest::new_style();
    inl->lengths[box::SLOT_PADDING + box::SIDE_LEFT] = 1;
    Box* root = box::box_new(box::KIND_BLOCK, blk, nullptr).value;
    root->flags = box::bf_bfc;
    Box* b = root;
    for (int i = 0; i < N; i++) {
        Box* k = box::box_new(box::KIND_INLINE, inl, nullptr).value;
        ASSERT_EQ(box::box_add(b, k), 0u);
        b = k;
    }
    double mn = 0, mx = 0;
    flow::intrinsic_widths_in(root, mn, mx, false);
    EXPECT_EQ(mx, N);
    EXPECT_EQ(mn, N);
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    EXPECT_EQ(gc::vec_len(root->lines), 1u);
    EXPECT_EQ(gc::vec_len(b->frags), 1u);

    // Nested blocks measure on the explicit stack too.
    Box* top = box::box_new(box::KIND_BLOCK, blk, nullptr).value;
    top->flags = box::bf_block_kids;
    Box* c = top;
    for (int i = 0; i < N; i++) {
        Box* k = box::box_new(box::KIND_BLOCK, blk, nullptr).value;
        k->flags = box::bf_block_kids;
        ASSERT_EQ(box::box_add(c, k), 0u);
        c = k;
    }
    c->flags = 0;
    Box* leaf = box::box_new(box::KIND_INLINE, inl, nullptr).value;
    ASSERT_EQ(box::box_add(c, leaf), 0u);
    EXPECT_EQ(flow::max_content_width(top), 1);
}

}  // namespace
