// Replaced elements and form controls: natural sizes and ratios from attributes, control text,
// the attribute number readers and the replaced content size.
#include <gtest/gtest.h>

#include "layout/flow.h"
#include "layout/layout_page.h"

namespace {

using lpage::Page;

// Builds the page's tree and finds the box of the element with id x. The result can be null when
// that element got no box, so most callers assert on it before reading fields.
Box* box_of_x(Page& p) {
    Box* root = p.build();
    return lpage::box_of(root, p.elem("x"));
}

// A 0 in w, h or ratio means that the element has no such natural value. The field extra_flags is
// compared against two flags alone, not against the whole flag word.
struct Natural {
    const char* html;
    bool replaced;
    double w, h, ratio;
    uint32_t extra_flags;
};

// A canvas falls back to 300 by 150 side by side: with width=0 and height=40 the width is 300 and
// the ratio 300 / 40 = 7.5. An img needs both attributes to be replaced. For svg, width=abc counts
// as absent and leaves bf_viewbox_only set, while width=0 is a number that was read and clears the
// flag. Without a viewBox, an svg's width and height give no ratio.
TEST(Replaced, NaturalSizes) {
    const Natural cases[] = {
        {"<canvas id=x></canvas>", true, 300, 150, 2, 0},
        {"<canvas id=x width=0 height=40></canvas>", true, 300, 40, 7.5, 0},
        {"<img id=x width=100>", false, 0, 0, 0, 0},
        {"<img id=x width=100 height=50>", true, 100, 50, 2, 0},
        {"<video id=x width=640 height=480></video>", true, 0, 0, 0, 0},
        {"<iframe id=x width=10></iframe>", true, 0, 0, 0, 0},
        {"<svg id=x viewBox='0 0 100 50'></svg>", true, 0, 0, 2, box::bf_viewbox_only},
        {"<svg id=x width=abc viewBox='0,0,100,50'></svg>", true, 0, 0, 2, box::bf_viewbox_only},
        {"<svg id=x width=0 viewBox='0 0 100 50'></svg>", true, 0, 0, 2, 0},
        {"<svg id=x width=30 height=20></svg>", true, 30, 20, 0, 0},
        {"<input id=x type=checkbox>", true, 13, 13, 1, box::bf_control},
        {"<input id=x type=RADIO>", true, 13, 13, 1, box::bf_control},
    };
    for (const Natural& c : cases) {
        Page p(std::string("<body>") + c.html);
        Box* x = box_of_x(p);
        ASSERT_NE(x, nullptr) << c.html;
        EXPECT_EQ(box::box_is_replaced(x), c.replaced) << c.html;
        EXPECT_EQ(box::rare(x).natural_w, c.w) << c.html;
        EXPECT_EQ(box::rare(x).natural_h, c.h) << c.html;
        EXPECT_EQ(box::rare(x).ratio, c.ratio) << c.html;
        // Masked, because the boxes also carry flags for their formatting context that this table
        // does not list.
        EXPECT_EQ(x->flags & (box::bf_viewbox_only | box::bf_control), c.extra_flags) << c.html;
        // A replaced box is a leaf: layout takes its size from the natural values, not from
        // children.
        if (c.replaced) {
            EXPECT_EQ(box::box_kids(x), 0u) << c.html;
        }
    }
}

// One tag for each route to an atomic box: canvas with a natural size, svg without one, and input
// as a form control.
TEST(Replaced, DisplayInlineStaysAtomic) {
    // The default sheet makes these inline-block; an author's display: inline must not turn them
    // into inline boxes that, holding no children, would take no room.
    for (const char* tag : {"canvas", "svg", "input"}) {
        Page p(std::string("<body><") + tag + " id=x>", std::string(tag) + " { display: inline }");
        Box* x = box_of_x(p);
        ASSERT_NE(x, nullptr) << tag;
        // The kind has to be atomic and the box has to start its own formatting context; a line
        // would otherwise treat it as a run of inline content.
        EXPECT_EQ(x->kind, box::KIND_ATOMIC) << tag;
        EXPECT_NE(x->flags & box::bf_bfc, 0u) << tag;
    }
}

// The root box has to hold the document, so the builder makes it a plain block even for an element
// that would be replaced elsewhere.
TEST(Replaced, RootIsNeverReplaced) {
    Page p("<svg viewBox='0 0 10 10'><rect/></svg>");
    // The parser puts the svg inside a body. A second, empty document is therefore needed to make
    // it a root element.
    Result<Document*> d = node::document_new();
    ASSERT_EQ(d.status, 0u);
    Elem* svg = p.elem("none");
    (void)svg;
    // Make the svg element the document's root element.
    Elem* s = nullptr;
    // Walks the elements in document order. There is one svg in the page, so the last match is
    // also the first.
    for (Elem* e = api::dom_first_elem(p.doc); e; e = api::dom_next_elem(e, p.doc))
        if (lpage::tag_of(p.names(), e) == "svg") s = e;
    ASSERT_NE(s, nullptr);
    // The element is unlinked from its old parent before it is appended to the new document, as a
    // node sits in one child list at a time.
    node::kind_remove(s);
    node::append_child(d.value, s);
    // The styles still come from the page. They are looked up by element, so the svg keeps its
    // style after the move.
    build::Built b = build::build_document(d.value, p.styles, p.fallback, p.names());
    ASSERT_NE(b.box, nullptr);
    EXPECT_EQ(b.box->flags & box::bf_replaced, 0u);
    // The exact value also shows that the root got no flag for depending on height or for a
    // viewBox-only size.
    EXPECT_EQ(b.box->flags, box::bf_bfc);
}

// These controls hold real content that must be laid out, so they carry bf_control without
// bf_replaced. Code that tests for one flag can't assume the other.
TEST(Replaced, ControlsWithChildrenAreNotReplaced) {
    for (const char* tag : {"textarea", "select", "button"}) {
        Page p(std::string("<body><") + tag + " id=x>t</" + tag + ">");
        Box* x = box_of_x(p);
        ASSERT_NE(x, nullptr) << tag;
        EXPECT_EQ(x->flags & (box::bf_control | box::bf_replaced), box::bf_control) << tag;
    }
}

// Here chars is a width counted in characters, not pixels. It stays in that unit in natural_w
// while bf_char_sized is set.
struct Input {
    const char* attrs;
    double chars;
    const char* text;  // null: no text
    uint32_t placeholder;
};

// A text field is 20 characters wide unless size gives a usable number; 0.5 is not one. A submit
// button is as wide as its value, so "Go" gives 2, and with a missing or empty value it is 6 wide
// with no text stored. A password shows one bullet for each character of its value but its
// placeholder in clear, and a value wins over a placeholder.
TEST(Replaced, InputControls) {
    const Input cases[] = {
        {"", 20, nullptr, 0},
        {"size=5", 5, nullptr, 0},
        {"size=0.5", 20, nullptr, 0},
        {"type=SUBMIT value=Go", 2, "Go", 0},
        {"type=submit", 6, nullptr, 0},
        {"type=reset value=''", 6, nullptr, 0},
        {"type=password value=abc", 20, "\\u{2022}\\u{2022}\\u{2022}", 0},
        {"type=password placeholder=pw", 20, "pw", 1},
        {"value=v placeholder=p", 20, "v", 0},
        {"placeholder=p", 20, "p", 1},
    };
    for (const Input& c : cases) {
        // The font size is fixed at 10px so that the height is known: 11.5 is 1.15 times the font
        // size. Unlike the width, the height is already in pixels at this point.
        Page p(std::string("<body><input id=x ") + c.attrs + ">", "input { font-size: 10px }");
        Box* x = box_of_x(p);
        ASSERT_NE(x, nullptr) << c.attrs;
        EXPECT_EQ(box::rare(x).natural_w, c.chars) << c.attrs;
        EXPECT_DOUBLE_EQ(box::rare(x).natural_h, 11.5) << c.attrs;
        EXPECT_EQ(x->flags & (box::bf_char_sized | box::bf_control | box::bf_replaced),
                  box::bf_char_sized | box::bf_control | box::bf_replaced);
        // Null and the empty string are different answers here: an input with nothing to show has
        // no text object at all.
        if (c.text) {
            ASSERT_NE(box::rare(x).control_text, nullptr) << c.attrs;
            EXPECT_EQ(lpage::text_of(box::rare(x).control_text->data), c.text) << c.attrs;
        } else {
            EXPECT_EQ(box::rare(x).control_text, nullptr) << c.attrs;
        }
        EXPECT_EQ(box::rare(x).control_is_placeholder, c.placeholder) << c.attrs;
    }
}

// A placeholder that could not be seen gets no text, so painting has nothing to skip later. Half
// opacity still counts as visible.
TEST(Replaced, PlaceholderStyle) {
    const std::pair<const char*, bool> cases[] = {
        {"opacity: 0", false}, {"color: transparent", false}, {"visibility: hidden", false},
        {"opacity: 0.5; color: #123456", true}};
    for (const auto& c : cases) {
        Page p("<body><input id=x placeholder=p>", std::string("input::placeholder { ") + c.first + " }");
        Box* x = box_of_x(p);
        EXPECT_EQ(box::rare(x).control_text != nullptr, c.second) << c.first;
        if (c.second) {
            // The colour holds alpha in its top byte, then red, green and blue. The alpha is 0xFF
            // although opacity is 0.5, so opacity is not folded into this field.
            EXPECT_EQ(box::rare(x).placeholder_color, 0xFF123456u) << c.first;
        }
    }
}

// The two readers differ on signs: chain_num refuses a leading plus or minus, while viewbox_ratio
// accepts both.
TEST(Replaced, AttributeNumbers) {
    const std::pair<const char*, double> good[] = {{"50%", 50}, {" \t\n12.5px", 12.5}, {".5", 0.5}, {"7.", 7}, {"0", 0}};
    for (const auto& c : good) {
        // Starting from -1, which no good case expects, shows a reader that reports success
        // without writing a value.
        double v = -1;
        // Leading white space is skipped and reading ends at the first character that can't belong
        // to the number. "50%" therefore gives plain 50, and the caller learns nothing of the
        // unit.
        EXPECT_TRUE(build::chain_num(ctest::chain(c.first), v)) << c.first;
        EXPECT_EQ(v, c.second) << c.first;
    }
    for (const char* bad : {"-5", "+5", "", "abc", "."}) {
        double v = -1;
        EXPECT_FALSE(build::chain_num(ctest::chain(bad), v)) << bad;
    }
    double v = -1;
    // A null chain stands for an absent attribute and reads as no number.
    EXPECT_FALSE(build::chain_num(nullptr, v));
    // The ratio is the third number over the fourth, 100 / 50 = 2. The first two must parse but
    // don't affect the result.
    EXPECT_TRUE(build::viewbox_ratio(ctest::chain("-5 +1.5 100 50"), v));
    EXPECT_EQ(v, 2);
    // Spaces and commas separate in any mix, even doubled: 30 / 10 = 3.
    EXPECT_TRUE(build::viewbox_ratio(ctest::chain(" 0,0 , 30,,10"), v));
    EXPECT_EQ(v, 3);
    // A zero or negative size has no usable ratio, so it is refused just like a missing number or
    // a letter.
    for (const char* bad : {"0 0 0 50", "0 0 100", "0 0 100 -5", "0 0 a 5", ""})
        EXPECT_FALSE(build::viewbox_ratio(ctest::chain(bad), v)) << bad;
}

// The fields nw, nh and ratio are the natural values, with 0 for none. The fields wg and hg say
// whether w and h are given by the caller; ew and eh are the expected content size.
struct Size {
    double nw, nh, ratio, style_ar;
    uint32_t ar_auto;
    bool wg, hg;
    double w, h;
    double ew, eh;
};

// A given side is kept and the other follows from the ratio: width 60 at ratio 2 gives 30. Without
// a ratio the other side takes its natural value, or else 300 or 150. With a ratio alone the box
// is fitted into 300 by 150: at 0.5 a width of 300 would need a height of 600, so the height is
// 150 and the width 75.
TEST(Replaced, ReplacedSize) {
    const Size cases[] = {
        {300, 150, 2, 0, 0, false, false, 0, 0, 300, 150},
        {300, 150, 2, 2, 0, false, false, 0, 0, 300, 150},   // aspect-ratio equal to the natural one
        {300, 150, 2, 1, 0, false, false, 0, 0, 300, 300},   // aspect-ratio 1 over natural 300 wide
        {300, 150, 2, 1, 1, false, false, 0, 0, 300, 150},   // auto 1: the natural ratio stays
        {0, 0, 0, 0, 0, false, false, 0, 0, 300, 150},       // video: the default object size
        {0, 0, 4, 0, 0, false, false, 0, 0, 300, 75},        // ratio fitted in 300 x 150
        {0, 0, 0.5, 0, 0, false, false, 0, 0, 75, 150},
        {0, 40, 2, 0, 0, false, false, 0, 0, 80, 40},
        {100, 50, 2, 0, 0, true, false, 60, 0, 60, 30},
        {0, 0, 0, 0, 0, true, false, 60, 0, 60, 150},
        {0, 50, 0, 0, 0, true, false, 60, 0, 60, 50},
        {100, 50, 2, 0, 0, false, true, 0, 10, 20, 10},
        {0, 0, 0, 0, 0, false, true, 0, 10, 300, 10},
        {100, 50, 2, 0, 0, true, true, 7, 9, 7, 9},
    };
    Result<Style*> s = cascade::style_initial();
    // One style object serves all rows and is rewritten in each round. That works because each box
    // is measured before the next round changes the style.
    for (const Size& c : cases) {
        s.value->aspect_ratio = c.style_ar;
        s.value->ar_auto = c.ar_auto;
        Result<Box*> b = box::box_new(box::KIND_BLOCK, s.value, nullptr);
        // Repeated calls to rare_make on one box have to return the same part; a fresh one would
        // lose the values set just before.
        box::rare_make(b.value)->natural_w = c.nw;
        box::rare_make(b.value)->natural_h = c.nh;
        box::rare_make(b.value)->ratio = c.ratio;
        double w = -1, h = -1;
        // The results go to w and h in the middle of the argument list; the given sizes come last
        // and count only where their flag is true.
        box::replaced_size(b.value, c.wg, c.hg, w, h, c.w, c.h);
        EXPECT_EQ(w, c.ew) << c.nw << "x" << c.nh << " r" << c.ratio << " ar" << c.style_ar;
        EXPECT_EQ(h, c.eh) << c.nw << "x" << c.nh << " r" << c.ratio << " ar" << c.style_ar;
    }
}

// Without a font set every character is one em wide, ascent 0.8 em and descent 0.2 em.
TEST(Replaced, CharSizedConvertsOnce) {
    Page p("<body><input id=x size=10>", "input { font-size: 20px; letter-spacing: 1px }");
    Box* x = box_of_x(p);
    double w, h;
    // The first call turns the character count into pixels: 10 characters of 20px plus 1px letter
    // spacing are 210. The height becomes ascent plus descent, 16 + 4 = 20.
    box::replaced_size(x, false, false, w, h, 0, 0);
    // Clearing the flag is what marks the natural size as pixels. If it stayed set, the next call
    // would multiply 210 by 21 again.
    EXPECT_EQ(x->flags & box::bf_char_sized, 0u);
    EXPECT_DOUBLE_EQ(w, 10 * 21);
    EXPECT_DOUBLE_EQ(h, 20);
    box::replaced_size(x, false, false, w, h, 0, 0);
    EXPECT_DOUBLE_EQ(w, 10 * 21) << "converted once";
}

struct Laid {
    const char* html;
    const char* css;
    double w, h;  // border box
};

// The available width is 600. An svg with just a viewBox fills it and takes its height from the
// ratio. A limit on one side carries over to the other, so max-width 100 gives 100 by 50. For
// width 50% the content is 300 by 150, and padding and border add 14 to each side. With
// border-box, 120 leaves 100 for content, so the height is 50 + 20 = 70.
TEST(Replaced, LayoutReplaced) {
    const Laid cases[] = {
        {"<svg id=x viewBox='0 0 100 50'></svg>", "", 600, 300},
        {"<video id=x></video>", "", 300, 150},
        {"<canvas id=x></canvas>", "#x { max-width: 100px }", 100, 50},
        {"<canvas id=x></canvas>", "#x { max-height: 30px }", 60, 30},
        {"<canvas id=x></canvas>", "#x { width: 50%; padding: 5px; border: 2px solid }", 314, 164},
        {"<canvas id=x></canvas>", "#x { width: 120px; box-sizing: border-box; padding: 10px }", 120, 70},
        {"<canvas id=x></canvas>", "#x { height: 50% }", 300, 150},
        {"<canvas id=x></canvas>", "#x { aspect-ratio: 1 }", 300, 300},
        {"<canvas id=x></canvas>", "#x { width: stretch; margin: 0 50px }", 500, 250},
        {"<img id=x width=40 height=20>", "#x { min-width: 80px }", 80, 40},
    };
    for (const Laid& c : cases) {
        Page p(std::string("<body>") + c.html, c.css);
        Box* x = box_of_x(p);
        ASSERT_NE(x, nullptr) << c.html << c.css;
        // Margins, padding and borders have to be resolved first, since layout_replaced adds them
        // to the content size and subtracts margins for stretch. The test calls both steps itself
        // instead of laying out the document.
        flow::resolve_edges(x, 600);
        ASSERT_EQ(flow::layout_replaced(x, false, 600, 0), 0u);
        EXPECT_DOUBLE_EQ(x->w, c.w) << c.html << c.css;
        EXPECT_DOUBLE_EQ(x->h, c.h) << c.html << c.css;
    }
}

// Unlike an ordinary absolutely positioned block, a replaced box is not stretched between its
// insets: with all four at 0 it stays 300 by 150. One given side still sets the other through the
// ratio.
TEST(Replaced, AbsolutelyPositionedTakesItsNaturalSize) {
    struct Case {
        const char* html;
        const char* css;
        double w, h;
    };
    const Case cases[] = {
        {"<canvas id=x></canvas>", "", 300, 150},
        {"<iframe id=x></iframe>", "", 300, 150},
        {"<canvas id=x></canvas>", "#x { left: 0; right: 0; top: 0; bottom: 0 }", 300, 150},
        {"<canvas id=x></canvas>", "#x { width: 60px }", 60, 30},
        {"<canvas id=x></canvas>", "#x { height: 30px }", 60, 30},
        {"<img id=x width=40 height=20>", "#x { padding: 5px }", 50, 30},
    };
    for (const Case& c : cases) {
        // The relative position on body makes it the containing block of #x.
        Page p(std::string("<body style='position:relative'>") + c.html,
               std::string("#x { position: absolute } ") + c.css);
        Box* root = p.build();
        ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
        Box* x = lpage::box_of(root, p.elem("x"));
        ASSERT_NE(x, nullptr) << c.html << c.css;
        EXPECT_DOUBLE_EQ(x->w, c.w) << c.html << c.css;
        EXPECT_DOUBLE_EQ(x->h, c.h) << c.html << c.css;
    }
}

TEST(Replaced, BlockLevelTakesItsMargins) {
    // A display: block replaced box in block flow: auto sides share the free room, and its
    // vertical margins collapse with the next sibling's. Positions count from #p's border edge.
    struct Case {
        const char* css;
        double x, y, next_y;
    };
    // First row: the side margins share 800 - 100, so x is 350; y is 1 + 10 = 11, and the next box
    // starts at 11 + 50 + max(20, 5) = 81. A negative margin is added to the largest positive one:
    // in the third row 5 - 10 = -5, so 1 + 50 - 5 = 46.
    const Case cases[] = {
        {"#x { margin: 10px auto 20px }", 350, 11, 81},
        {"#x { margin: 10px 0 20px auto }", 700, 11, 81},
        {"#x { margin: 0 0 -10px 30px }", 30, 1, 46},
        {"#x { margin: 4px 0 0 } #n { margin-top: -10px }", 0, 5, 45},
    };
    for (const Case& c : cases) {
        // The 1px padding keeps the canvas's top margin inside #p; without it the two would
        // collapse and y would not show the margin. The case's css comes last, so at equal
        // specificity it overrides the shared rules.
        Page p("<body><div id=p><canvas id=x></canvas><div id=n></div></div>",
               std::string("body { margin: 0 } #p { padding-top: 1px } #n { height: 5px; margin-top: 5px } "
                           "#x { display: block; width: 100px; height: 50px } ") +
                   c.css);
        Box* root = p.build();
        ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
        Box* x = lpage::box_of(root, p.elem("x"));
        Box* n = lpage::box_of(root, p.elem("n"));
        ASSERT_NE(x, nullptr) << c.css;
        ASSERT_NE(n, nullptr) << c.css;
        EXPECT_DOUBLE_EQ(x->x, c.x) << c.css;
        EXPECT_DOUBLE_EQ(x->y, c.y) << c.css;
        EXPECT_DOUBLE_EQ(n->y, c.next_y) << c.css;
    }
}

}  // namespace
