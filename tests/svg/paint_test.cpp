/*
 * Exercises the SVG painter from its helpers up to whole rendered documents. Most tests parse a
 * string into a tree, then either call one stage directly (style lookup, gradient, state, shape)
 * or let male_baum draw the tree onto a canvas and probe single pixels. Expected pixels are
 * premultiplied 0xAARRGGBB. The collected style rules and the breath callback live outside the
 * painter object, so tests that read styles directly collect first, and tests that set the
 * callback clear it again.
 */
#include "svg/paint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "common/files.h"
#include "svg/color.h"
#include "text/metrics.h"

namespace {

// Owns a parsed tree for one scope. The parser's result is dropped on purpose, because some tests
// feed text without any element and check how the painter copes with the resulting tree.
struct Doc {
    Baum b;
    explicit Doc(const std::string& s) {
        xml::baum_neu(b);
        (void)xml::zerteile_xml(b, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    ~Doc() { xml::baum_frei(b); }
    const uint8_t* pool() const { return xml::baum_pool(b); }
    // The first element with the given id.
    uint32_t id(const char* s) const {
        return uint32_t(paint::finde_id(b, reinterpret_cast<const uint8_t*>(s), 0, strlen(s)));
    }
};

// A document rendered onto a w x h canvas.
struct Bild {
    // The document is a member too, so it is parsed before the constructor body draws, and it is
    // released after the destructor body has freed the painter and the canvas.
    Canvas c;
    Maler m;
    Doc d;
    // Replaces the first SIZE with the canvas size, so that one user unit is one pixel. Documents
    // without the word keep their own size, which the viewport tests rely on.
    static std::string sized(std::string s, int64_t w, int64_t h) {
        size_t at = s.find("SIZE");
        if (at != std::string::npos)
            s.replace(at, 4, "width='" + std::to_string(w) + "' height='" + std::to_string(h) + "'");
        return s;
    }
    Bild(const std::string& svg, int64_t w, int64_t h, const FontSet* font = nullptr) : d(sized(svg, w, h)) {
        canvas::canvas_new(c);
        EXPECT_TRUE(canvas::canvas_init(c, w, h));
        paint::maler_neu(m);
        EXPECT_TRUE(paint::maler_init(m, c));
        // The font has to be in place before male_baum walks the tree. With the default null, text
        // draws nothing.
        m.schrift = font;
        paint::male_baum(m, d.b, 0, 0, double(w), double(h));
    }
    ~Bild() {
        paint::maler_frei(m);
        canvas::canvas_free(c);
    }
    // The stored premultiplied pixel as 0xAARRGGBB.
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(c, x, y); }
};

// SIZE becomes the canvas size when the document is rendered.
std::string svg(const std::string& body, const char* size = "SIZE") {
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + size + ">" + body + "</svg>";
}

// Shift 24 selects alpha, 16 red, 8 green and 0 blue.
int kanal(uint32_t p, int shift) { return int((p >> shift) & 255); }

// ---- Record, layers, names

TEST(PaintRecord, NamesAndRounding) {
    // The fixed hash pins the name function, and the second line shows that it distinguishes case.
    // That is why the SVG root in capitals below paints nothing, although the drawing inside it is
    // valid.
    EXPECT_EQ(paint::streu(reinterpret_cast<const uint8_t*>("svg"), 0, 3), 0xE7478EA1u);
    EXPECT_NE(paint::streu(reinterpret_cast<const uint8_t*>("SVG"), 0, 3), 0xE7478EA1u);
    EXPECT_EQ(paint::klemme255(-3), 0u);
    EXPECT_EQ(paint::klemme255(0.0 / 0.0), 0u);
    EXPECT_EQ(paint::klemme255(300), 255u);
    EXPECT_EQ(paint::klemme255(127.5), 128u);
    EXPECT_EQ(paint::klemme255(127.4), 127u);
    Bild upper("<SVG width='10' height='10'><rect width='10' height='10'/></SVG>", 10, 10);
    EXPECT_EQ(upper.px(5, 5), 0u);
}

// The group is drawn opaque into a layer and faded once as a whole. Fading each rect by itself
// would leave the overlap at 1 - 0.5 * 0.5 = 0.75, an alpha of about 191 instead of 128.
TEST(PaintRecord, GroupOpacityCompositesOnce) {
    Bild b(svg("<g opacity='0.5'><rect width='60' height='60' fill='red'/><rect x='30' y='30' width='60' height='60' fill='red'/></g>"),
           100, 100);
    uint32_t alone = b.px(10, 10), overlap = b.px(45, 45);
    EXPECT_EQ(alone, overlap);
    EXPECT_NEAR(kanal(alone, 24), 128, 1);
}

// There are fewer layers than nested groups here, yet the fifth factor must not get lost: 0.5 to
// the fifth power is 1/32. Afterwards the depth is back at 0 while the schicht_belegt flags remain
// set.
TEST(PaintRecord, FiveNestedTranslucentGroupsUseFourLayers) {
    std::string s;
    for (int i = 0; i < 5; i++) s += "<g opacity='0.5'>";
    s += "<rect width='10' height='10' fill='#ff0000'/>";
    for (int i = 0; i < 5; i++) s += "</g>";
    Bild b(svg(s), 20, 20);
    EXPECT_EQ(b.m.schicht_tiefe, 0u);
    for (uint64_t i = 0; i < paint::SCHICHTEN; i++) EXPECT_EQ(b.m.schicht_belegt[i], 1u);
    EXPECT_NEAR(kanal(b.px(5, 5), 24), 8, 1);  // 255 / 32
}

TEST(PaintRecord, LayerCompositeKeepsToTheClip) {
    Canvas c;
    canvas::canvas_new(c);
    ASSERT_TRUE(canvas::canvas_init(c, 20, 20));
    Maler m;
    paint::maler_neu(m);
    ASSERT_TRUE(paint::maler_init(m, c));
    ASSERT_TRUE(canvas::clip_push_rect(c, 5, 5, 10, 10));
    // From here m.ziel points at the layer instead of the canvas. The fill below covers the whole
    // layer, so the clip of 10 x 10 pixels at (5, 5) has to take effect when the layer is
    // composited.
    ASSERT_TRUE(paint::schicht_auf(m));
    canvas::canvas_fill_rect(*m.ziel, 0, 0, 20, 20, 0xFFFF0000u);
    // Composites the layer with half its alpha and points m.ziel back at the canvas. Every
    // schicht_auf that succeeds needs this counterpart, or later drawing would stay in the layer.
    paint::schicht_ab(m, 0.5);
    EXPECT_EQ(m.ziel, &c);
    EXPECT_EQ(canvas::canvas_get(c, 2, 2), 0u);
    EXPECT_NEAR(kanal(canvas::canvas_get(c, 7, 7), 24), 128, 1);
    // A half-transparent layer pixel composites as pure red at its own alpha.
    canvas::clip_pop(c);
    // The clip had to go first: pixel (1, 1) used below lies outside its square, which spans 5 to
    // 14, and would stay empty.
    canvas::canvas_clear(c, 0);
    ASSERT_TRUE(paint::schicht_auf(m));
    canvas::canvas_set_raw(*m.ziel, 1, 1, 0x80800000u);  // premultiplied red 128, alpha 128
    paint::schicht_ab(m, 1.0);
    // Taking the stored 128 for straight red would weight it by alpha a second time and leave
    // about 64 here.
    uint32_t p = canvas::canvas_get(c, 1, 1);
    EXPECT_EQ(kanal(p, 24), 128);
    EXPECT_EQ(kanal(p, 16), 128);
    EXPECT_EQ(kanal(p, 8), 0);
    paint::maler_frei(m);
    canvas::canvas_free(c);
}

// ---- Style sheets and lengths

std::string fill_of(const std::string& doc, const char* id) {
    // Returns the fill text that wins the cascade for one element, or a marker when nothing sets
    // it. The value is a range in the document's pool, so it is copied into a string before d is
    // destroyed.
    Doc d(doc);
    paint::sheet_collect(d.b);
    uint64_t a, n;
    if (!paint::hole_wert(d.b, d.id(id), "fill", 4, a, n)) return "<none>";
    return std::string(reinterpret_cast<const char*>(d.pool()) + a, n);
}

// An id selector beats a class, a class beats a tag, a tag beats the star, and the later of two
// equal rules wins. A style attribute beats the sheet, which in turn beats the plain fill
// attribute. Within one block the first fill is taken. At-rules are skipped together with their
// blocks, and the rules after them are still read.
TEST(PaintStyle, CascadeOrder) {
    EXPECT_EQ(fill_of(svg("<style>rect {fill:red} .a {fill:blue}</style><rect id='r' class='a'/>"), "r"), "blue");
    EXPECT_EQ(fill_of(svg("<style>.a {fill:blue} .a {fill:green}</style><rect id='r' class='a'/>"), "r"), "green");
    EXPECT_EQ(fill_of(svg("<style>#i {fill:red} .a {fill:blue}</style><rect id='i' class='a'/>"), "i"), "red");
    EXPECT_EQ(fill_of(svg("<style>* {fill:red} rect{fill:blue}</style><rect id='r'/>"), "r"), "blue");
    EXPECT_EQ(fill_of(svg("<style>rect {fill:red}</style><rect id='r' fill='blue' style='fill: green ;'/>"), "r"), "green");
    EXPECT_EQ(fill_of(svg("<style>rect {fill:red}</style><rect id='r' fill='blue'/>"), "r"), "red");
    EXPECT_EQ(fill_of(svg("<style>rect {fill:red;fill:blue}</style><rect id='r'/>"), "r"), "red");
    EXPECT_EQ(fill_of(svg("<style>rect {fill:red !important}</style><rect id='r'/>"), "r"), "red !important");
    EXPECT_EQ(fill_of(svg("<style>rect {/* c */ fill:red}</style><rect id='r' fill='blue'/>"), "r"), "blue");
    EXPECT_EQ(fill_of(svg("<style>@media print { rect {fill:red} } @import 'x'; rect {stroke:red}</style><rect id='r'/>"), "r"),
              "<none>");
    // Class names are separated by any run of blanks. Blanks around a property value are trimmed,
    // those inside it are kept.
    EXPECT_EQ(fill_of(svg("<style>.x { fill : a b ; }</style><rect id='r' class='y  x'/>"), "r"), "a b");
}

TEST(PaintStyle, OnlySimpleSelectorsMakeRules) {
    // Combined, pseudo-class, attribute and empty selectors make no rule, and each name in a comma
    // list makes its own. So the first block adds nothing and the second adds two, one for rect
    // and one for circle.
    Doc d(svg("<style>g rect, rect.a, a:hover, [x], g>rect, .a.b, #, . {fill:red} rect, circle {fill:blue}</style>"));
    paint::sheet_collect(d.b);
    // An exact 2 also needs sheet_collect to start from an empty list, since the rules of other
    // tests went through the same storage.
    EXPECT_EQ(paint::sheet_count(), 2u);
    std::string many = "<style>";
    // Class c128 belongs to the 129th rule, which no longer fits in the table. Rules beyond
    // REGELN_MAX are dropped without disturbing the stored ones.
    for (int i = 0; i < 130; i++) many += ".c" + std::to_string(i) + "{fill:red}";
    many += "</style><rect id='r' class='c128'/>";
    EXPECT_EQ(fill_of(svg(many), "r"), "<none>");
    Doc e(svg(many));
    paint::sheet_collect(e.b);
    EXPECT_EQ(paint::sheet_count(), paint::REGELN_MAX);
}

// Percentages refer to the 200 passed in, em to the font size 16 and ex to half of that. Absolute
// units use 96 pixels per inch, so 12pt is 12 * 96 / 72 = 16. After an unknown unit such as xy the
// bare number counts as pixels.
TEST(PaintStyle, Lengths) {
    struct Case {
        const char* in;
        double want;
    } cases[] = {{"10", 10},    {"10 px", 10},      {"1in", 96},   {"2.54cm", 96}, {"25.4mm", 96},
                 {"12pt", 16},  {"1pc", 16},        {"50%", 100},  {"2em", 32},    {"1ex", 8},
                 {"10q", 10},   {"  -3.5e1px", -35}, {"7xy", 7}};
    for (const Case& c : cases) {
        bool ok = false;
        double v = paint::laenge_von(reinterpret_cast<const uint8_t*>(c.in), 0, strlen(c.in), ok, 200, 16);
        EXPECT_TRUE(ok) << c.in;
        EXPECT_NEAR(v, c.want, 1e-9) << c.in;
    }
    // ok starts out true, so the check shows that a text without a number clears it.
    bool ok = true;
    EXPECT_EQ(paint::laenge_von(reinterpret_cast<const uint8_t*>("px"), 0, 2, ok, 1, 16), 0.0);
    EXPECT_FALSE(ok);
    // The reference length for percentages that belong to neither axis is sqrt((w * w + h * h) /
    // 2). For 300 by 400 that is sqrt(125000), about 353.55.
    EXPECT_NEAR(paint::diagonale(300, 400), 353.5533905932738, 1e-9);
    // NaN takes the lower bound, and values in range are truncated, not rounded, so 3.9 gives 3.
    EXPECT_EQ(paint::klemmi(0, 10, 0.0 / 0.0), 0);
    EXPECT_EQ(paint::klemmi(0, 10, 12.5), 10);
    EXPECT_EQ(paint::klemmi(0, 10, 3.9), 3);
}

// ---- Gradients

Farbverlauf grad(const std::string& doc, const char* id, double vw = 100, double vh = 100) {
    // Reads one gradient without painting. The state supplies the viewport vw by vh against which
    // percentages in user space are resolved; the sheet is collected first, as male_baum is not
    // involved here.
    Doc d(doc);
    paint::sheet_collect(d.b);
    Farbverlauf f;
    paint::verlauf_neu(f);
    Zustand z;
    paint::zustand_neu(z, vw, vh);
    paint::verlauf_lesen(f, d.b, paint::finde_id(d.b, reinterpret_cast<const uint8_t*>(id), 0, strlen(id)), z, 0);
    return f;
}

// Offsets may not run backwards, so the second stop's 0.2 is raised to 0.8. The alpha of a stop
// colour and its stop-opacity multiply: 128 * 0.5 = 64. The 33rd stop is dropped.
TEST(PaintGradient, Stops) {
    Farbverlauf f = grad(svg("<linearGradient id='g'><stop offset='0.8'/><stop offset='0.2' stop-color='red'/>"
                             "<stop offset='50%' stop-color='#ff000080' stop-opacity='0.5'/></linearGradient>"),
                         "g");
    ASSERT_EQ(f.stopp_anzahl, 3u);
    EXPECT_EQ(f.stopp_ort[1], 0.8);
    EXPECT_EQ(f.stopp_farbe[1], 0xFFFF0000u);
    EXPECT_EQ(f.stopp_farbe[2] >> 24, 64u);
    EXPECT_EQ(f.stopp_farbe[0], 0xFF000000u);
    std::string many = "<linearGradient id='g'>";
    for (int i = 0; i < 33; i++) many += "<stop offset='" + std::to_string(i / 40.0) + "'/>";
    EXPECT_EQ(grad(svg(many + "</linearGradient>"), "g").stopp_anzahl, 32u);
}

// With end colours 0 and 200, the channel equals 200 times the wrapped parameter. Spread 0 holds
// the end colour, 2 repeats (1.25 becomes 0.25, hence 50) and 1 reflects (1.25 becomes 0.75, hence
// 150).
TEST(PaintGradient, SpreadAndInterpolation) {
    Farbverlauf f;
    paint::verlauf_neu(f);
    f.stopp_anzahl = 2;
    f.stopp_ort[0] = 0;
    f.stopp_ort[1] = 1;
    f.stopp_farbe[0] = 0xFF000000u;
    f.stopp_farbe[1] = 0xFFC8C8C8u;  // 200
    auto at = [&](double t) { return int(paint::verlauf_farbe(t, f) & 255); };
    EXPECT_EQ(at(1.25), 200);
    f.spread = 2;
    EXPECT_EQ(at(1.25), 50);
    f.spread = 1;
    EXPECT_EQ(at(1.25), 150);
    EXPECT_EQ(at(-0.25), 50);
    EXPECT_EQ(at(1e300), at(1e300));  // no hang on huge parameters
    // With no stops there is no colour to interpolate, and the answer is fully transparent.
    f.stopp_anzahl = 0;
    EXPECT_EQ(paint::verlauf_farbe(0.5, f), 0u);
}

// A fresh gradient has centre and focus at (0.5, 0.5) and radius 0.5, so t is twice the distance
// from the centre. With radius 0 every point would divide by zero; t is 1 instead, which selects
// the last stop.
TEST(PaintGradient, RadialParameter) {
    Farbverlauf f;
    paint::verlauf_neu(f);
    EXPECT_DOUBLE_EQ(paint::radial_t(0.5, 0.5, f), 0.0);
    EXPECT_NEAR(paint::radial_t(1.0, 0.5, f), 1.0, 1e-12);
    EXPECT_NEAR(paint::radial_t(0.75, 0.5, f), 0.5, 1e-12);
    f.r = 0;
    EXPECT_DOUBLE_EQ(paint::radial_t(0.6, 0.5, f), 1.0);
    f.r = 0.5;
    f.fx = 2.0;  // outside: pulled to 0.999 r
    double t = paint::radial_t(0.999, 0.5, f);
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, 1.0);
}

TEST(PaintGradient, AttributesAndHrefChains) {
    // In user space percentages become lengths of the viewport: 50% of 300 is 150 and 10% of 200
    // is 20. Relative to the object's box they stay fractions, so 50% is 0.5.
    Farbverlauf f = grad(svg("<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='50%' y2='10%'/>"), "g", 300, 200);
    EXPECT_EQ(f.objekt_einheiten, 0);
    EXPECT_DOUBLE_EQ(f.x1, 150);
    EXPECT_DOUBLE_EQ(f.y2, 20);
    EXPECT_DOUBLE_EQ(grad(svg("<linearGradient id='g' x1='50%'/>"), "g").x1, 0.5);
    // A gradient that refers to itself must end and still apply its own attributes.
    Farbverlauf s = grad(svg("<linearGradient id='g' href='#g' x1='0.25'/>"), "g");
    EXPECT_EQ(s.gefunden, 1);
    EXPECT_DOUBLE_EQ(s.x1, 0.25);
    // The reference crosses gradient types: b stays radial but takes over the stop of a. Without
    // an fx of its own the focus follows cx, here 0.2.
    Farbverlauf r = grad(svg("<linearGradient id='a' spreadMethod='reflect'><stop/></linearGradient>"
                             "<radialGradient id='b' href='#a' spreadMethod='pad' cx='0.2'/>"),
                         "b");
    EXPECT_EQ(r.spread, 1);
    EXPECT_EQ(r.radial, 1);
    EXPECT_EQ(r.stopp_anzahl, 1u);
    EXPECT_DOUBLE_EQ(r.fx, 0.2);
    // A chain of ten: the tenth (the root of the chain) is not read.
    std::string chain;
    // Of all links g9 alone sets x1, the others set x2. If x1 keeps its default 0, g9 was not
    // read.
    for (int i = 0; i < 10; i++)
        chain += "<linearGradient id='g" + std::to_string(i) + "' href='#g" + std::to_string(i + 1) + "' x" +
                 std::to_string(i == 9 ? 1 : 2) + "='0.3'/>";
    EXPECT_DOUBLE_EQ(grad(svg(chain), "g0").x1, 0.0);
}

TEST(PaintGradient, PixelWindow) {
    Canvas c;
    canvas::canvas_new(c);
    ASSERT_TRUE(canvas::canvas_init(c, 100, 100));
    Maler m;
    paint::maler_neu(m);
    ASSERT_TRUE(paint::maler_init(m, c));
    int64_t x, y, w, h;
    // The box is rounded outwards and widened by one pixel per side. In x, floor(10.2) - 1 = 9 and
    // ceil(20.7) + 1 = 22, which makes a width of 13.
    ASSERT_TRUE(paint::fenster(m, x, y, w, h, 10.2, 5.5, 20.7, 9.0));
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 6);
    // False means that there is nothing to paint, for a box off the canvas as well as for NaN
    // corners, so the window values must not be used then.
    EXPECT_FALSE(paint::fenster(m, x, y, w, h, 200, 200, 300, 300));
    EXPECT_FALSE(paint::fenster(m, x, y, w, h, 0.0 / 0.0, 0, 0.0 / 0.0, 5));
    paint::maler_frei(m);
    canvas::canvas_free(c);
}

// The fallback colour applies when the referenced id does not exist. A gradient that exists but
// has no stops counts as found, so its red fallback stays unused. A horizontal line has a box
// without height, to which box-relative coordinates cannot be scaled.
TEST(PaintGradient, FillsThroughGradients) {
    Bild b(svg("<linearGradient id='g'><stop stop-color='#000'/><stop offset='1' stop-color='#fff'/></linearGradient>"
               "<rect width='100' height='10' fill='url(#g)'/>"
               "<rect y='20' width='100' height='10' fill='url(#nothing) #00ff00'/>"
               "<linearGradient id='e'/><rect y='40' width='100' height='10' fill='url(#e) red'/>"
               "<line x1='0' y1='60' x2='100' y2='60' stroke='url(#g)' stroke-width='4'/>"),
           100, 100);
    EXPECT_LT(kanal(b.px(5, 5), 16), 20);
    EXPECT_GT(kanal(b.px(95, 5), 16), 235);
    EXPECT_EQ(b.px(50, 25), 0xFF00FF00u);
    EXPECT_EQ(b.px(50, 45), 0u);  // a gradient without stops paints nothing
    EXPECT_EQ(b.px(50, 60), 0u);  // zero-height bounding box
}

// ---- Walk and entry

TEST(PaintWalk, IntrinsicSize) {
    // Each axis is settled separately: a positive length first, then the viewBox side, then 300 or
    // 150. A percentage has no base here and counts as missing. No aspect ratio is kept, so width
    // 100 with a 10 by 20 viewBox gives 100 by 20.
    struct Case {
        const char* attrs;
        double w, h;
    } cases[] = {{"", 300, 150},
                 {"width='50%' viewBox='0 0 40 30'", 40, 30},
                 {"width='2em'", 32, 150},
                 {"width='100' viewBox='0 0 10 20'", 100, 20},
                 {"width='-5' height='0'", 300, 150},
                 {"viewBox='0,0,-1,7'", 300, 7}};
    for (const Case& c : cases) {
        Doc d(std::string("<svg ") + c.attrs + "/>");
        double w = 0, h = 0;
        ASSERT_TRUE(paint::svg_groesse(d.b, w, h));
        EXPECT_DOUBLE_EQ(w, c.w) << c.attrs;
        EXPECT_DOUBLE_EQ(h, c.h) << c.attrs;
    }
    // The size is read from any root element, whatever its name. A document without an element has
    // no size at all.
    Doc html("<html width='20'/>");
    double w = 0, h = 0;
    EXPECT_TRUE(paint::svg_groesse(html.b, w, h));
    EXPECT_DOUBLE_EQ(w, 20);
    Doc none("text");
    EXPECT_FALSE(paint::svg_groesse(none.b, w, h));
}

TEST(PaintWalk, ViewportsStretchOrFit) {
    // No viewBox: stretched to the target; with one: fitted, centred.
    Bild a("<svg width='10' height='10'><rect width='10' height='10'/></svg>", 40, 20);
    EXPECT_EQ(a.px(39, 19), 0xFF000000u);
    // Fitting 10 x 10 into 40 x 20 gives scale 2 and a square from x 10 to 30, so column 5 stays
    // empty.
    Bild b("<svg viewBox='0 0 10 10'><rect width='10' height='10'/></svg>", 40, 20);
    EXPECT_EQ(b.px(5, 10), 0u);
    EXPECT_EQ(b.px(20, 10), 0xFF000000u);
    // The root of another name paints nothing.
    Bild c("<html><rect width='10' height='10'/></html>", 10, 10);
    EXPECT_EQ(c.px(5, 5), 0u);
}

// The symbol's 10 x 10 viewBox is fitted into 100 x 100, a scale of 10. Its unit rect therefore
// covers 5 to 15 after the shift by (5, 5).
TEST(PaintWalk, UseReferences) {
    Bild a(svg("<symbol id='s' viewBox='0 0 10 10'><rect width='1' height='1'/></symbol>"
               "<use href='#s' x='5' y='5' width='100' height='100'/>"),
           100, 100);
    EXPECT_EQ(a.px(10, 10), 0xFF000000u);
    EXPECT_EQ(a.px(16, 16), 0u);
    EXPECT_EQ(a.px(4, 4), 0u);
    // A use inside its own target, and a cycle through two targets, end.
    Bild b(svg("<g id='a'><rect width='5' height='5'/><use href='#a' x='10'/></g>"
               "<g id='p'><use href='#q'/></g><g id='q'><use href='#p'/></g><use href='#p'/>"),
           100, 100);
    EXPECT_EQ(b.px(2, 2), 0xFF000000u);
    // The use inside its own target is left out entirely; one extra round would have painted here.
    EXPECT_EQ(b.px(12, 2), 0u);
}

TEST(PaintWalk, DepthDisplayAndUnknownElements) {
    // Puts the rect n levels below the root, inside n - 1 groups. Level 24 is still drawn, level
    // 25 is cut off.
    auto nested = [](int n) {
        std::string s;
        for (int i = 1; i < n; i++) s += "<g>";
        s += "<rect width='10' height='10'/>";
        for (int i = 1; i < n; i++) s += "</g>";
        return svg(s);
    };
    Bild in(nested(24), 10, 10);
    EXPECT_EQ(in.px(5, 5), 0xFF000000u);
    Bild out(nested(25), 10, 10);
    EXPECT_EQ(out.px(5, 5), 0u);
    // The display value has to match exactly, so a leading blank leaves the group visible. Unknown
    // elements are walked like groups, defs content is skipped, and switch draws just its first
    // child, which makes the last probe red instead of blue.
    Bild d(svg("<g display='none'><rect width='10' height='10'/></g><g display=' none'><rect y='20' width='10' height='10'/></g>"
               "<foo><rect y='40' width='10' height='10'/></foo><g>text<defs><rect y='60' width='10' height='10'/></defs></g>"
               "<switch><rect y='80' width='10' height='10' fill='red'/><rect y='80' width='10' height='10' fill='blue'/></switch>"),
           100, 100);
    EXPECT_EQ(d.px(5, 5), 0u);
    EXPECT_EQ(d.px(5, 25), 0xFF000000u);
    EXPECT_EQ(d.px(5, 45), 0xFF000000u);
    EXPECT_EQ(d.px(5, 65), 0u);
    EXPECT_EQ(d.px(5, 85), 0xFFFF0000u);
}

// k uses on each of 24 levels would be k^24 draws; the work limit ends the render.
TEST(PaintWalk, UseFanOutIsBoundedByTotalWork) {
    std::string s = "<defs>";
    for (int level = 0; level < 24; level++) {
        s += "<g id='l" + std::to_string(level) + "'><rect width='1' height='1'/>";
        for (int k = 0; k < 10; k++)
            s += level == 23 ? "<rect width='1' height='1'/>" : "<use href='#l" + std::to_string(level + 1) + "'/>";
        s += "</g>";
    }
    s += "</defs><use href='#l0'/><rect x='50' y='50' width='10' height='10' fill='red'/>";
    auto t0 = std::chrono::steady_clock::now();
    Bild b(svg(s), 100, 100);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The counter stops at the limit itself, and the flag records that drawing was cut short. What
    // was painted before that, such as the pixel at (0, 0), remains.
    EXPECT_EQ(b.m.zeichnungen, paint::ZEICHNUNGEN_MAX);
    EXPECT_EQ(b.m.abgebrochen, 1u);
    EXPECT_EQ(b.px(0, 0), 0xFF000000u);
    EXPECT_EQ(b.px(55, 55), 0u);  // left out after the limit
    EXPECT_LT(ms, 3000.0);        // milliseconds in a release build; generous for sanitizers
}

// The callback is a plain function without arguments, so its count has to be a global. Each test
// resets it before rendering.
int breaths = 0;
void breath() { breaths++; }

TEST(PaintWalk, RenderingBreathes) {
    std::string s;
    for (int i = 0; i < 100; i++) s += "<rect width='1' height='1'/>";
    paint::atem_setzen(breath);
    breaths = 0;
    // The painter's own breath count runs on across renderings, so the difference is compared.
    uint64_t before = paint::atem_n();
    { Bild b(svg(s), 10, 10); }
    // The callback is shared by all painters. Clearing it after the rendering keeps later tests
    // from calling into this counter.
    paint::atem_setzen(nullptr);
    // At least one breath is due per ATEM_ALLE elements drawn, which gives this lower bound for
    // 100 rects.
    EXPECT_GE(breaths, 100 / int(paint::ATEM_ALLE));  // and more when the draws took long
    EXPECT_EQ(paint::atem_n() - before, uint64_t(breaths));
}

// One large gradient fill is a single draw; it breathes between its rows.
TEST(PaintWalk, LongFillsBreathe) {
    paint::atem_setzen(breath);
    breaths = 0;
    auto t0 = std::chrono::steady_clock::now();
    {
        Bild b(svg("<radialGradient id='g'><stop stop-color='red'/><stop offset='1' stop-color='blue'/></radialGradient>"
                   "<rect width='2048' height='2048' fill='url(#g)'/>"),
               2048, 2048);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    paint::atem_setzen(nullptr);
    // Breaths inside a fill depend on elapsed time, so a machine that finishes quickly may rightly
    // have none. The count is demanded just for slow runs.
    if (ms > 60.0) { EXPECT_GE(breaths, 2) << ms << " ms"; }
}

// One stroked path of 40,000 arcs: a single element whose work is bounded by the rendering's
// limits, with breaths inside it, never seconds of silence or gigabytes.
TEST(PaintWalk, OneHugeStrokedPathIsBoundedAndBreathes) {
    std::string d = "M10 10";
    // Varying the rotation and the sweep flag keeps the arcs from being alike, and round joins add
    // outline at every corner, so both curve flattening and stroking get heavy.
    for (int i = 0; i < 40000; i++) d += " a 300 200 " + std::to_string(i % 360) + " 1 " + std::to_string(i & 1) + " 7 3";
    paint::atem_setzen(breath);
    breaths = 0;
    auto t0 = std::chrono::steady_clock::now();
    uint64_t abgebrochen = 0;
    {
        Bild b(svg("<path d='" + d + "' fill='none' stroke='black' stroke-width='9' stroke-linejoin='round'/>"), 800,
               800);
        // Copied out because the painter ends with this scope, while the time is taken after its
        // cleanup.
        abgebrochen = b.m.abgebrochen;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    paint::atem_setzen(nullptr);
    EXPECT_EQ(abgebrochen, 1u);  // past the element's own limits, the rest is left out
    EXPECT_LT(ms, 3000.0);
    // A slow run must average at least one breath per 100 ms, so a caller can keep its window
    // responsive.
    if (ms > 60.0) { EXPECT_GE(breaths, int(ms / 100.0)) << ms << " ms"; }
}

// ---- Presentation state

Zustand state_of(const std::string& doc, const char* id, double vw = 100, double vh = 100) {
    // Computes the presentation state an element would be drawn with, but without painting.
    Doc d(doc);
    paint::sheet_collect(d.b);
    Zustand z;
    paint::zustand_neu(z, vw, vh);
    // Apply the chain from the root down to the element.
    uint32_t chain[64];
    int n = 0;
    // The parent links lead upwards, so the path is stored first and then applied in reverse. A
    // child's relative values, such as 2em, need the parent's result to be in place already. The
    // array bounds the path at 64 nodes.
    for (uint32_t k = d.id(id); k != xml::KEIN && n < 64; k = xml::knoten_eltern(d.b, k)) chain[n++] = k;
    while (n-- > 0) paint::zustand_anwenden(d.b, chain[n], z);
    return z;
}

TEST(PaintState, DefaultsAndInheritance) {
    Zustand z = state_of(svg("<rect id='r'/>"), "r");
    EXPECT_EQ(z.fill_art, 1);
    EXPECT_EQ(z.fill_farbe, 0xFF000000u);
    EXPECT_EQ(z.stroke_art, 0);
    EXPECT_EQ(z.stroke_breite, 1.0);
    EXPECT_EQ(z.cap, 0);
    EXPECT_EQ(z.join, 0);
    EXPECT_EQ(z.miter, 4.0);
    EXPECT_EQ(z.schrift_groesse, 16.0);
    // currentColor is inherited as a kind, not as a colour. It resolves against the colour of the
    // element itself, so the rect gets its own blue and not the group's red.
    z = state_of(svg("<g fill='currentColor' color='red'><rect id='r' color='blue'/></g>"), "r");
    EXPECT_EQ(z.fill_art, 2);
    EXPECT_EQ(z.aktuelle_farbe, 0xFF0000FFu);
    // 2em refers to the inherited 10 and gives 20. A miter limit below 1 is refused, which keeps
    // the inherited 7.
    z = state_of(svg("<g font-size='10' stroke-miterlimit='7'><text id='t' font-size='2em' stroke-miterlimit='0.5'/></g>"), "t");
    EXPECT_EQ(z.schrift_groesse, 20.0);
    EXPECT_EQ(z.miter, 7.0);
    z = state_of(svg("<g font-size='10'><text id='t' font-size='large' stroke-linecap='inherit' fill='inherit'/></g>"), "t");
    EXPECT_EQ(z.schrift_groesse, 10.0);
    EXPECT_EQ(z.cap, 0);
    EXPECT_EQ(z.fill_art, 0);
    // 10% of the viewport diagonal 353.55 is 35.36. Keywords are matched with their case, so
    // Middle leaves the anchor at its default.
    z = state_of(svg("<rect id='r' stroke-width='10%' text-anchor='Middle' stroke-linejoin='bevel'/>"), "r", 300, 400);
    EXPECT_NEAR(z.stroke_breite, 35.35533905932738, 1e-9);
    EXPECT_EQ(z.anker, 0);
    EXPECT_EQ(z.join, 2);
    z = state_of(svg("<g stroke-width='3'><rect id='r' stroke-width='-1'/></g>"), "r");
    EXPECT_EQ(z.stroke_breite, 3.0);
    z = state_of(svg("<g fill-opacity='0.5'><rect id='r' fill-opacity='abc' stroke-opacity='150%'/></g>"), "r");
    EXPECT_EQ(z.fill_deckung, 1.0);
    EXPECT_EQ(z.stroke_deckung, 1.0);
    z = state_of(svg("<g transform='translate(10 0)'><rect id='r' transform='scale(2)'/></g>"), "r");
    // The child's transform applies first and the parent's after it: 1 * 2 + 10 = 12. The opposite
    // order would give 22.
    EXPECT_DOUBLE_EQ(matrix::mat_x(z.transform, 1, 0), 12.0);
}

TEST(PaintState, DashLists) {
    struct Case {
        const char* in;
        std::vector<double> want;
    } cases[] = {{"5, 3 2", {5, 3, 2}}, {"5 -1 3", {}}, {"5mm 3", {5}}, {"none", {}}, {"2pt 1em 10%", {8.0 / 3, 16, 10}}};
    for (const Case& c : cases) {
        Zustand z;
        paint::zustand_neu(z, 100, 100);
        // A stale count shows that each call sets a new length, also when the result is empty.
        z.strich_anzahl = 9;
        paint::lies_striche(z, reinterpret_cast<const uint8_t*>(c.in), 0, strlen(c.in));
        ASSERT_EQ(z.strich_anzahl, c.want.size()) << c.in;
        for (size_t i = 0; i < c.want.size(); i++) EXPECT_NEAR(z.striche[i], c.want[i], 1e-9) << c.in;
    }
    std::string forty;
    for (int i = 0; i < 40; i++) forty += "1 ";
    Zustand z;
    paint::zustand_neu(z, 100, 100);
    // A state holds at most 32 dashes; further entries are ignored.
    paint::lies_striche(z, reinterpret_cast<const uint8_t*>(forty.data()), 0, forty.size());
    EXPECT_EQ(z.strich_anzahl, 32u);
}

TEST(PaintState, OpacityFactorsMultiply) {
    // Element opacity and fill or stroke opacity multiply, whichever level they come from: 255 *
    // 0.5 * 0.5 is about 64. The inherited fill-opacity of the group counts in the same way.
    Bild b(svg("<path d='M5 5h10v10h-10z' opacity='0.5' fill='none' stroke='#000' stroke-width='4' stroke-opacity='0.5'/>"
               "<g fill-opacity='0.5'><rect x='20' width='10' height='10' opacity='0.5'/></g>"),
           40, 20);
    EXPECT_NEAR(kanal(b.px(5, 10), 24), 64, 1);
    EXPECT_NEAR(kanal(b.px(25, 5), 24), 64, 1);
}

// ---- Shapes, fill and stroke

TEST(PaintShape, RectRadiiAndDegenerateShapes) {
    Doc d(svg("<rect id='a' width='10' height='10' rx='20'/><rect id='b' width='10' height='10' rx='3'/>"
              "<rect id='c' width='10' height='10' rx='-1' ry='2'/><rect id='z' width='0' height='10'/>"
              "<ellipse id='e' rx='5'/><ellipse id='f' rx='0' ry='5'/><polygon id='p' points='0,0 10,0 10'/>"));
    Maler m;
    // Building outlines needs no canvas, so the painter is set up without maler_init.
    paint::maler_neu(m);
    Zustand z;
    paint::zustand_neu(z, 100, 100);
    // Builds one shape into the painter's shared form path and returns whether it has bounds and
    // how many verbs it holds. The path is emptied first, because the builders add to what is
    // there.
    auto box = [&](const char* id, void (*build)(Maler&, const Baum&, uint32_t, const Zustand&)) {
        path::pfad_leere(m.form);
        build(m, d.b, d.id(id), z);
        Matrix e;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool ok = path::pfad_grenzen(m.form, matrix::mat_eins(e), x0, y0, x1, y1);
        return std::make_pair(ok, path::pfad_verben(m.form));
    };
    EXPECT_TRUE(box("a", paint::form_rect).first);
    EXPECT_EQ(box("z", paint::form_rect).second, 0u);
    // A missing ry does not make the ellipse degenerate, since rx stands in for it. An explicit
    // radius of 0 leaves the path empty.
    EXPECT_EQ(box("e", paint::form_ellipse).second, 6u);
    EXPECT_EQ(box("f", paint::form_ellipse).second, 0u);
    path::pfad_leere(m.form);
    // The odd fifth coordinate has no partner and is dropped, which leaves two points and the
    // closing verb.
    paint::form_poly(m, d.b, d.id("p"), 1);
    EXPECT_EQ(path::pfad_punkte(m.form), 2u);
    EXPECT_EQ(path::pfad_verb(m.form, 2), VERB_CLOSE);
    paint::maler_frei(m);
    // rx 20 on a 10 x 10 square: a circle-like outline, so the corner pixel stays empty.
    Bild r(svg("<rect width='10' height='10' rx='20'/><rect x='20' width='10' height='10' rx='-1' ry='2'/>"), 40, 20);
    EXPECT_EQ(r.px(0, 0), 0u);
    EXPECT_EQ(r.px(5, 5), 0xFF000000u);
    // A negative rx counts as missing and takes the value of ry, so this corner is rounded by 2
    // and is just partly covered.
    EXPECT_LT(kanal(r.px(20, 0), 24), 200);
}

TEST(PaintShape, FillRulesAndStrokes) {
    // Both squares of each path run in the same direction, so evenodd leaves a hole and the
    // default nonzero rule fills it. The last group's matrix collapses everything to a point; if
    // it were drawn, its red stroke could cover other probes.
    Bild b(svg("<path d='M0 0h40v40h-40z M10 10h20v20h-20z' fill-rule='evenodd'/>"
               "<path d='M50 0h40v40h-40z M60 10h20v20h-20z' stroke='red' stroke-width='2'/>"
               "<rect x='10' y='50' width='30' height='30' fill='red' stroke='blue' stroke-width='10'/>"
               "<g transform='scale(3)'><line x1='20' y1='20' x2='30' y2='20' stroke='#000'/></g>"
               "<g transform='matrix(0 0 0 0 0 0)'><rect width='100' height='100' stroke='red'/></g>"),
           100, 100);
    EXPECT_EQ(b.px(20, 20), 0u);
    EXPECT_EQ(b.px(70, 20), 0xFF000000u);
    EXPECT_EQ(b.px(12, 52), 0xFF0000FFu);  // the stroke's inner half covers the fill's edge
    EXPECT_EQ(b.px(25, 65), 0xFFFF0000u);
    EXPECT_EQ(b.px(75, 59), 0xFF000000u);  // a 3-pixel stroke from y 58.5 to 61.5
    EXPECT_EQ(b.px(75, 60), 0xFF000000u);
    EXPECT_EQ(b.px(75, 62), 0u);
}

// The box is 100 x 50 and the target 200 x 200, so the axes ask for scales 2 and 4. Meet takes the
// smaller, slice the larger, none keeps both. The rest is shared out by alignment: (200 - 50 * 2)
// / 2 = 50, and for slice (200 - 100 * 4) / 2 = -100.
TEST(PaintShape, ViewportArithmetic) {
    struct Case {
        const char* par;
        double sx, sy, tx, ty;
    } cases[] = {{"", 2, 2, 0, 50},           {"xMidYMin", 2, 2, 0, 0},  {"xMidYMax meet", 2, 2, 0, 100},
                 {"xMidYMid slice", 4, 4, -100, 0}, {"none", 2, 4, 0, 0}, {"defer xMaxYMax slice", 4, 4, -200, 0}};
    for (const Case& c : cases) {
        // Alignment 5 with mode 1 stands for centred and meet, the default that the empty text
        // keeps.
        int32_t al = 5, mo = 1;
        if (*c.par) paint::lies_par(reinterpret_cast<const uint8_t*>(c.par), 0, strlen(c.par), al, mo);
        Matrix m;
        paint::ansicht_matrix(m, al, mo, 0, 0, 100, 50, 0, 0, 200, 200);
        EXPECT_DOUBLE_EQ(m.a, c.sx) << c.par;
        EXPECT_DOUBLE_EQ(m.d, c.sy) << c.par;
        EXPECT_DOUBLE_EQ(m.e, c.tx) << c.par;
        EXPECT_DOUBLE_EQ(m.f, c.ty) << c.par;
    }
    int32_t al = 0, mo = 0;
    const char* p = "defer xMaxYMax slice";
    paint::lies_par(reinterpret_cast<const uint8_t*>(p), 0, strlen(p), al, mo);
    EXPECT_EQ(al, 9);
    EXPECT_EQ(mo, 2);
    Matrix m;
    // A viewBox without width cannot give a scale. The result is a plain shift to the target's
    // corner, without a division by zero.
    paint::ansicht_matrix(m, 5, 1, 0, 0, 0, 10, 3, 4, 100, 100);
    EXPECT_DOUBLE_EQ(m.a, 1);
    EXPECT_DOUBLE_EQ(m.e, 3);
    double vb[4];
    // A viewBox needs four numbers; with three the call reports failure.
    EXPECT_FALSE(paint::lies_viewbox(reinterpret_cast<const uint8_t*>("0 0 10"), 0, 6, vb));
}

// ---- Text

TEST(PaintText, Utf8) {
    // pos moves by the bytes consumed. A stray continuation byte or a lead byte at the end still
    // consumes one byte and yields U+FFFD, so a loop over broken text comes to its end.
    struct Case {
        std::string in;
        uint32_t cp;
        uint64_t used;
    } cases[] = {{"\xC3\xA9", 0xE9, 2}, {"\xA9", 0xFFFD, 1}, {"\xE2\x82", 0x82, 2}, {"\xC3", 0xFFFD, 1},
                 {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"a", 'a', 1}};
    for (const Case& c : cases) {
        uint64_t pos = 0;
        EXPECT_EQ(paint::utf8_naechst(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), pos), c.cp);
        EXPECT_EQ(pos, c.used);
    }
    uint64_t pos = 0;
    // At the end of the text the answer is 0, and the pointer is not read, so it may be null.
    EXPECT_EQ(paint::utf8_naechst(nullptr, 0, pos), 0u);
}

// Keeps the font file's bytes next to the set that was loaded from them, so both live equally
// long. If the file is missing the set stays without a font, which the test below takes as a
// reason to skip.
struct Fonts {
    std::string bytes;
    FontSet set;
    Fonts() {
        metrics::fontset_new(set);
        if (read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", bytes))
            (void)metrics::fontset_load(set, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

// The leftmost and rightmost columns with ink.
std::pair<int, int> ink(const Bild& b, int w, int h) {
    // These start values survive when no pixel has ink, so a right edge of -1 means an empty
    // picture. The alpha threshold keeps faint antialiased edges from widening the range.
    int lo = w, hi = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (kanal(b.px(x, y), 24) > 64) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

TEST(PaintText, AnchorsAndSpans) {
    static Fonts f;
    if (!metrics::fm_present(&f.set)) GTEST_SKIP() << "DejaVu Sans is not installed";
    Bild none(svg("<text x='10' y='30'>Hi</text>", "width='200' height='50'"), 200, 50);
    EXPECT_EQ(ink(none, 200, 50).second, -1);  // no font: nothing
    Bild mid(svg("<text x='100' y='30' text-anchor='middle'>Middle</text>", "width='200' height='50'"), 200, 50, &f.set);
    auto [l, r] = ink(mid, 200, 50);
    // The tolerance covers the blank margins inside the outer glyphs, since the anchor works on
    // advance widths and not on ink.
    EXPECT_NEAR((l + r) / 2.0, 100, 3);
    Bild end(svg("<text x='100' y='30' text-anchor='end'>End</text>", "width='200' height='50'"), 200, 50, &f.set);
    EXPECT_NEAR(ink(end, 200, 50).second, 100, 2);
    // A shift by whole pixels leaves the antialiasing unchanged, so the two left edges can be
    // compared exactly.
    Bild moved(svg("<text x='0' y='30' transform='translate(10,0)'>I</text>", "width='200' height='50'"), 200, 50, &f.set);
    Bild plain(svg("<text x='0' y='30'>I</text>", "width='200' height='50'"), 200, 50, &f.set);
    EXPECT_EQ(ink(moved, 200, 50).first, ink(plain, 200, 50).first + 10);
    // An invisible run still moves the pen for what follows.
    Bild gap(svg("<text x='0' y='30'><tspan fill='none'>IIII</tspan>I</text>", "width='200' height='50'"), 200, 50, &f.set);
    EXPECT_GT(ink(gap, 200, 50).first, ink(plain, 200, 50).first + 10);
    Bild cc(svg("<text x='0' y='30' fill='currentColor' color='#00ff00' font-size='30'>H</text>", "width='200' height='50'"),
            200, 50, &f.set);
    bool green = false;
    // Scans one row through the letter, because the exact column of a stem depends on the font.
    // One fully covered pixel in pure green is enough.
    for (int x = 0; x < 30; x++) green = green || cc.px(x, 20) == 0xFF00FF00u;
    EXPECT_TRUE(green);
}

}  // namespace
