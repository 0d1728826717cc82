/*
 * Checks the two entry points that turn SVG bytes into an image: the sniffer that looks for an svg
 * root, and the renderer that picks a raster size and density and fills the pixels. A small owner
 * type renders in its constructor and frees in its destructor, so each case is independent.
 */
#include "svg/image_svg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint64_t sniff(const std::string& s) { return image::ist_svg(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// A byte order mark, blanks, the XML declaration, a doctype and comments may precede the root. The
// number of skipped items is bounded: seven comments still reach the root, eight do not.
TEST(ImageSvg, Recognises) {
    EXPECT_EQ(sniff("\xEF\xBB\xBF \n<?xml version='1.0'?>\n<!DOCTYPE svg>\n<svg/>"), 1u);
    EXPECT_EQ(sniff("<SVG width='1'/>"), 1u);
    EXPECT_EQ(sniff("<svg"), 1u);
    EXPECT_EQ(sniff("<sv"), 0u);
    EXPECT_EQ(sniff("text<svg/>"), 0u);
    EXPECT_EQ(sniff("<html><svg/></html>"), 0u);
    EXPECT_EQ(sniff("<!-- a -> b --><svg/>"), 0u);
    std::string seven, eight;
    for (int i = 0; i < 7; i++) seven += "<!-- c -->";
    eight = seven + "<!-- c -->";
    EXPECT_EQ(sniff(seven + "<svg/>"), 1u);
    EXPECT_EQ(sniff(eight + "<svg/>"), 0u);
    EXPECT_EQ(sniff("<?xml"), 0u);
}

// Owns the image for one scope. The destructor also runs after a failed render, so img is zeroed
// before the call.
struct Rendered {
    Image img{};
    uint64_t ok;
    Rendered(const std::string& s, uint64_t w = 0, uint64_t h = 0) {
        ok = image::svg_zu_bild_gross(reinterpret_cast<const uint8_t*>(s.data()), s.size(), img, nullptr, w, h);
    }
    ~Rendered() { png::image_free(img); }
};

// Small pictures are drawn at three times their size with density 3: 341 gives 1023, but 342 would
// give 1026 and stays at 342 with density 0. A requested size counts when both sides are non-zero.
// Sides are held within 1 to 2048.
TEST(ImageSvg, RasterSizeAndDensity) {
    struct Case {
        const char* attrs;
        uint64_t rw, rh;
        uint64_t w, h, density;
    } cases[] = {
        {"", 0, 0, 900, 450, 3},
        {"width='100' height='100'", 0, 0, 300, 300, 3},
        {"width='341' height='341'", 0, 0, 1023, 1023, 3},
        {"width='342' height='342'", 0, 0, 342, 342, 0},
        {"width='683' height='10'", 0, 0, 683, 10, 0},
        {"width='400' height='300'", 0, 0, 400, 300, 0},
        {"width='5000' height='100'", 0, 0, 2048, 100, 0},
        {"width='0.4' height='10'", 0, 0, 1, 10, 0},
        {"width='1e300' height='1e300'", 0, 0, 2048, 2048, 0},
        {"width='10' height='10'", 64, 64, 64, 64, 0},
        {"width='10' height='10'", 64, 0, 30, 30, 3},
        {"width='10' height='10'", 9999, 9999, 2048, 2048, 0},
    };
    for (const Case& c : cases) {
        Rendered r(std::string("<svg ") + c.attrs + "/>", c.rw, c.rh);
        ASSERT_EQ(r.ok, 1u) << c.attrs;
        EXPECT_EQ(r.img.width, c.w) << c.attrs;
        EXPECT_EQ(r.img.height, c.h) << c.attrs;
        EXPECT_EQ(r.img.density, c.density) << c.attrs;
        EXPECT_EQ(r.img.ok, 1u);
    }
}

TEST(ImageSvg, PixelsAreStraightAlpha) {
    Rendered r("<svg width='2' height='1'><rect width='1' height='1' fill='#ff0000' fill-opacity='0.5'/></svg>", 2, 1);
    ASSERT_EQ(r.ok, 1u);
    // Half-covered red is stored premultiplied as about 128 and divided by its alpha on output,
    // which brings red back to 255, or 254 after truncation.
    uint32_t p = png::image_pixel(r.img, 0, 0);
    EXPECT_NEAR(int(p >> 24), 128, 1);
    EXPECT_GE(int((p >> 16) & 255), 254);  // un-premultiplied, truncating
    EXPECT_EQ(png::image_pixel(r.img, 1, 0), 0u);
}

// On failure pixels must stay null, so that a caller testing either ok flag finds nothing to draw.
TEST(ImageSvg, FailuresLeaveTheImageUnfinished) {
    for (const char* s : {"", "no markup", "<!-- only -->"}) {
        Rendered r(s);
        EXPECT_EQ(r.ok, 0u) << s;
        EXPECT_EQ(r.img.ok, 0u);
        EXPECT_EQ(r.img.pixels, nullptr);
    }
    Rendered html("<html width='10' height='10'/>");  // a root of another name renders transparent
    EXPECT_EQ(html.ok, 1u);
}

}  // namespace
