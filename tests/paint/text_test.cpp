#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "css/cascade_style.h"
#include "paint/display.h"
#include "paint/gcache.h"
#include "paint/painter.h"
#include "paint/painter_text.h"
#include "graphics/raster.h"
#include "html/node.h"
#include "layout/box.h"
#include "text/metrics.h"
#include "text/sfnt_writer.h"

namespace {

constexpr const char* AHEM = "tests/data/fonts/ahem/ahem.ttf";
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string file_bytes(const char* path) {
    std::string s;
    if (!read_file(path, s)) s.clear();
    return s;
}

struct Set {
    std::unique_ptr<FontSet> fs{new FontSet};
    std::string bytes;
    explicit Set(const std::string& b) : bytes(b) {
        metrics::fontset_new(*fs);
        if (!bytes.empty()) {
            EXPECT_TRUE(metrics::fontset_load(*fs, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
    }
    FontSet* get() { return fs.get(); }
};

struct PainterHolder {
    std::unique_ptr<Painter> p{new Painter};
    PainterHolder(int64_t w, int64_t h, int64_t rows = -1) {
        painter::painter_new(p.get());
        EXPECT_TRUE(painter::painter_init_ras(*p, w, h, rows < 0 ? h : rows));
        canvas::canvas_clear(p->canvas, 0xFFFFFFFF);
    }
    ~PainterHolder() { painter::painter_free(*p); }
    Painter& operator*() { return *p; }
    uint32_t px(int64_t x, int64_t y) const { return canvas::canvas_get(p->canvas, x, y); }
};

// A text command over its own Text node, Box, Style and run; everything stays alive with it.
struct TextCmd {
    Style style;
    Box box{};
    TextRun run{};
    Text* node = nullptr;
    Cmd* cmd = nullptr;
    TextCmd(const std::u32string& text, double x, double y, double size, uint32_t color = 0xFF000000) {
        std::vector<uint32_t> units(text.begin(), text.end());
        Result<Chain*> ch = node::chain_out_units(units.data(), units.size());
        EXPECT_EQ(ch.status, 0u);
        node = node::text_new(ch.value).value;
        style.font_size = size;
        box.node = node;
        box.style = &style;
        run = TextRun{&box, &style, x, y, size * double(units.size()), 0, uint32_t(units.size())};
        cmd = display::cmd_new(display::CMD_TEXT).value;
        cmd->style = &style;
        cmd->run = &run;
        cmd->box = &box;
        cmd->color = color;
    }
};

void paint(Painter& p, Cmd* c) {
    DisplayList* l = display::dl_new().value;
    ASSERT_EQ(display::dl_push(l, c), 0u);
    painter::painter_run(p, l);
}

std::vector<uint32_t> pixels(const Painter& p, int64_t y0 = 0, int64_t y1 = -1) {
    std::vector<uint32_t> out;
    if (y1 < 0) y1 = p.canvas.height;
    for (int64_t y = y0; y < y1; y++)
        for (int64_t x = 0; x < p.canvas.width; x++) out.push_back(canvas::canvas_get(p.canvas, x, y));
    return out;
}

// ---- The cache

TEST(GlyphCache, FindPutAndCounters) {
    GlyphCache gc;
    gcache::gcache_neu(gc);
    int32_t l, t;
    uint32_t w, h;
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Not ready: nothing answers and no counter moves.
    EXPECT_EQ(gcache::gcache_find(gc, gcache::gcache_key(0, 1, 80, 0, 0, 0), &l, &t, &w, &h), nullptr);
    EXPECT_EQ(gcache::gcache_put(gc, gcache::gcache_key(0, 1, 80, 0, 0, 0), 0, 0, 3, 4, bytes), nullptr);
    EXPECT_EQ(gc.misses, 0u);
    EXPECT_FALSE(gcache::gcache_init(gc, 16, 0));
    EXPECT_FALSE(gcache::gcache_init(gc, 12, 64));  // not a power of two
    gcache::gcache_free(gc);

    ASSERT_TRUE(gcache::gcache_init(gc, 16, 64));
    const uint64_t k = gcache::gcache_key(3, 7, 80, 1, 2, gcache::STYLE_BOLD);
    EXPECT_EQ(k >> 63, 1u);
    EXPECT_EQ((k >> 44) & 0xFFFF, 3u);
    EXPECT_EQ((k >> 28) & 0xFFFF, 7u);
    EXPECT_EQ((k >> 12) & 0xFFFF, 80u);
    EXPECT_EQ(gcache::gcache_key(0, 0, 100000, 0, 0, 0) >> 12 & 0xFFFF, 65535u);

    EXPECT_EQ(gcache::gcache_find(gc, k, &l, &t, &w, &h), nullptr);
    EXPECT_EQ(gc.misses, 1u);
    EXPECT_EQ(gc.hits, 0u);
    ASSERT_NE(gcache::gcache_put(gc, k, -2, -9, 3, 4, bytes), nullptr);
    const uint8_t* got = gcache::gcache_find(gc, k, &l, &t, &w, &h);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(gc.hits, 1u);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(t, -9);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 12), std::vector<uint8_t>(bytes, bytes + 12));

    // Empty and oversized bitmaps are refused without emptying.
    EXPECT_EQ(gcache::gcache_put(gc, k + 1, 0, 0, 0, 4, bytes), nullptr);
    std::vector<uint8_t> big(65);
    EXPECT_EQ(gcache::gcache_put(gc, k + 1, 0, 0, 65, 1, big.data()), nullptr);
    EXPECT_EQ(gc.clears, 0u);
    EXPECT_EQ(gc.slots_used, 1u);

    // The same key again: a fresh copy, the slot count stays.
    const uint8_t other[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_NE(gcache::gcache_put(gc, k, 0, 0, 3, 4, other), nullptr);
    EXPECT_EQ(gc.slots_used, 1u);
    EXPECT_EQ(gc.arena_used, 24u);
    got = gcache::gcache_find(gc, k, &l, &t, &w, &h);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 9);

    // Bytes that do not fit behind arena_used empty the cache first.
    std::vector<uint8_t> forty(48, 7);
    ASSERT_NE(gcache::gcache_put(gc, k + 2, 0, 0, 48, 1, forty.data()), nullptr);
    EXPECT_EQ(gc.clears, 1u);
    EXPECT_EQ(gc.slots_used, 1u);
    EXPECT_EQ(gc.arena_used, 48u);
    EXPECT_EQ(gcache::gcache_find(gc, k, &l, &t, &w, &h), nullptr);

    gcache::gcache_stats_reset(gc);
    EXPECT_EQ(gc.hits + gc.misses + gc.clears, 0u);
    EXPECT_EQ(gcache::gcache_bytes(gc), 48u);
    EXPECT_EQ(gcache::gcache_count(gc), 1u);
    gcache::gcache_free(gc);
    gcache::gcache_free(gc);
    EXPECT_FALSE(gcache::gcache_ok(gc));
}

TEST(GlyphCache, CollisionsAndThreeQuartersFull) {
    GlyphCache gc;
    gcache::gcache_neu(gc);
    ASSERT_TRUE(gcache::gcache_init(gc, 16, 4096));
    // Two keys with the same home slot both stay retrievable.
    const uint64_t a = gcache::gcache_key(0, 1, 80, 0, 0, 0);
    uint64_t b = 0;
    for (uint32_t g = 2; g < 10000 && !b; g++) {
        uint64_t k = gcache::gcache_key(0, g, 80, 0, 0, 0);
        if ((gcache::streu(k) & 15) == (gcache::streu(a) & 15)) b = k;
    }
    ASSERT_NE(b, 0u);
    const uint8_t one = 1, two = 2;
    ASSERT_NE(gcache::gcache_put(gc, a, 0, 0, 1, 1, &one), nullptr);
    ASSERT_NE(gcache::gcache_put(gc, b, 0, 0, 1, 1, &two), nullptr);
    EXPECT_EQ(gcache::slot_key(gc, ((gcache::streu(a) & 15) + 1) & 15), b);
    int32_t l, t;
    uint32_t w, h;
    EXPECT_EQ(*gcache::gcache_find(gc, a, &l, &t, &w, &h), 1);
    EXPECT_EQ(*gcache::gcache_find(gc, b, &l, &t, &w, &h), 2);

    // 12 of 16 slots in use: the next insertion empties first.
    for (uint32_t g = 100; gc.slots_used < 12; g++)
        (void)gcache::gcache_put(gc, gcache::gcache_key(1, g, 80, 0, 0, 0), 0, 0, 1, 1, &one);
    EXPECT_EQ(gc.clears, 0u);
    const uint8_t four[4] = {4, 4, 4, 4};
    ASSERT_NE(gcache::gcache_put(gc, gcache::gcache_key(2, 1, 80, 0, 0, 0), 0, 0, 2, 2, four), nullptr);
    EXPECT_EQ(gc.clears, 1u);
    EXPECT_EQ(gc.slots_used, 1u);
    EXPECT_EQ(gc.arena_used, 4u);

    // Binding to other fonts empties; binding to the same ones keeps.
    gcache::gcache_bind(gc, 77);
    EXPECT_EQ(gc.clears, 2u);
    ASSERT_NE(gcache::gcache_put(gc, a, 0, 0, 1, 1, &one), nullptr);
    gcache::gcache_bind(gc, 77);
    EXPECT_EQ(gc.slots_used, 1u);
    gcache::gcache_free(gc);
}

// ---- Text pixels

// Glyph bytes with their bounding box filled in (the writer leaves it 0).
sfnt::Bytes boxed(sfnt::Bytes g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t v[4] = {x0, y0, x1, y1};
    for (int i = 0; i < 4; i++) {
        g[2 + 2 * i] = uint8_t(uint32_t(v[i]) >> 8);
        g[3 + 2 * i] = uint8_t(v[i]);
    }
    return g;
}

sfnt::Bytes square(int32_t a, int32_t b) {
    return boxed(sfnt::simple_glyph({{{a, a, true}, {a, b, true}, {b, b, true}, {b, a, true}}}), a, a, b, b);
}

// 'A' is glyph 1, a square from a to b font units.
std::string square_font(int32_t a, int32_t b) {
    sfnt::Font f = sfnt::basic_font(2);
    f.tables["hmtx"] = sfnt::hmtx({{1000, 0}, {1000, 0}});
    f.tables["hhea"] = sfnt::hhea(800, -200, 0, 2);
    auto [loca, glyf] = sfnt::loca_glyf({{}, square(a, b)});
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    f.tables["cmap"] = sfnt::cmap_of({{'A', 1}});
    sfnt::Bytes bytes = f.build();
    return std::string(bytes.begin(), bytes.end());
}


// Ahem's glyphs are squares from 0.8 em above the baseline to 0.2 em below, one em wide.
TEST(TextPaint, AhemSquaresAreExact) {
    Set s(file_bytes(AHEM));
    ASSERT_TRUE(metrics::fm_present(s.get()));
    struct Case {
        double x;
        uint32_t edge;  // a channel of the pixel in column floor(x): 255 less the glyph's coverage
    } cases[] = {{10.0, 0}, {10.5, 128}, {10.25, 64}, {10.75, 191}};
    for (const Case& c : cases) {
        PainterHolder h(80, 50);
        Painter& p = *h;
        painter::painter_set_font(p, s.get());
        uint64_t ink0 = p.glyph_ink;
        TextCmd t(U"X", c.x, 30, 20);
        paint(p, t.cmd);
        // Rows 14..33, columns x..x+20.
        EXPECT_EQ(h.px(int64_t(c.x) + 1, 14) & 0xFFFFFF, 0u) << c.x;
        EXPECT_EQ(h.px(int64_t(c.x) + 1, 33) & 0xFFFFFF, 0u);
        EXPECT_EQ(h.px(int64_t(c.x) + 1, 13), 0xFFFFFFFFu);
        EXPECT_EQ(h.px(int64_t(c.x) + 1, 34), 0xFFFFFFFFu);
        EXPECT_EQ(h.px(int64_t(c.x) - 1, 20), 0xFFFFFFFFu);
        EXPECT_NEAR(double(h.px(int64_t(c.x), 20) & 255), double(c.edge), 1.0) << c.x;
        if (c.x == 10.0) {
            EXPECT_EQ(h.px(29, 20) & 0xFFFFFF, 0u);
            EXPECT_EQ(h.px(30, 20), 0xFFFFFFFFu);
            EXPECT_EQ(p.glyph_ink - ink0, 400u);
        }
    }
}

// Lines get the font's ascent and descent in whole pixels; Ahem's outlines are fitted to them, so
// its squares start and end on whole pixels also where 0.8 em is not whole. Rows: first and last
// fully inked row of each glyph, the baseline at y = 40.
TEST(TextPaint, AhemFitsTheWholePixelAscentAndDescent) {
    Set s(file_bytes(AHEM));
    struct Case {
        double size;
        char32_t ch;
        int64_t top, bottom;
    } cases[] = {
        {16, U'X', 27, 42},     // 12.8 up rounds to 13, 3.2 down to 3
        {16, U'\u00C9', 27, 39}, // the ascent-only glyph ends on the baseline
        {16, U'p', 40, 42},     // the descent-only glyph starts on it
        {48, U'X', 2, 49},      // 38.4 rounds to 38, 9.6 to 10
        {20, U'X', 24, 43},     // whole already: unchanged
    };
    for (const Case& c : cases) {
        PainterHolder h(80, 60);
        painter::painter_set_font(*h, s.get());
        TextCmd t(std::u32string(1, c.ch), 10, 40, c.size);
        paint(*h, t.cmd);
        const char* what = c.ch == U'X' ? "X" : c.ch == U'p' ? "p" : "E acute";
        EXPECT_EQ(h.px(12, c.top - 1), 0xFFFFFFFFu) << what << " " << c.size;
        EXPECT_EQ(h.px(12, c.top) & 0xFFFFFF, 0u) << what << " " << c.size;
        EXPECT_EQ(h.px(12, c.bottom) & 0xFFFFFF, 0u) << what << " " << c.size;
        EXPECT_EQ(h.px(12, c.bottom + 1), 0xFFFFFFFFu) << what << " " << c.size;
    }
}

// A pen position a hair short of a whole pixel (a length such as 1.5875cm, or one that layout
// snapped down to 1/64 px) draws the glyph on that pixel, not a quarter pixel to the left.
TEST(TextPaint, PenJustShortOfAPixelTakesTheNearestQuarter) {
    Set s(file_bytes(AHEM));
    PainterHolder want(60, 40);
    painter::painter_set_font(*want, s.get());
    TextCmd w(U"X", 10, 30, 20);
    paint(*want, w.cmd);
    for (double x : {9.99999999999999, 9.984375, 10.1}) {
        PainterHolder h(60, 40);
        painter::painter_set_font(*h, s.get());
        TextCmd t(U"X", x, 30, 20);
        paint(*h, t.cmd);
        EXPECT_EQ(pixels(*h), pixels(*want)) << x;
    }
}

TEST(TextPaint, RepaintHitsTheCache) {
    Set s(file_bytes(AHEM));
    PainterHolder h(200, 50);
    Painter& p = *h;
    painter::painter_set_font(p, s.get());
    TextCmd t(U"XXXX", 10, 30, 20);
    paint(p, t.cmd);
    const uint64_t hits = p.gcache.hits, entries = p.gcache.slots_used;
    EXPECT_EQ(entries, 1u);  // four X at the same phase share one mask
    paint(p, t.cmd);
    EXPECT_EQ(p.gcache.hits - hits, 4u);
    EXPECT_EQ(p.gcache.slots_used, entries);
    // A quarter pixel to the right is another phase; a whole pixel is the same one.
    t.run.x = 10.25;
    paint(p, t.cmd);
    EXPECT_EQ(p.gcache.slots_used, entries + 1);
    t.run.x = 11.25;
    paint(p, t.cmd);
    EXPECT_EQ(p.gcache.slots_used, entries + 1);
    EXPECT_EQ(painter::painter_gcz_hits(), p.gcache.hits);
}

// A colour glyph whose layer takes the text colour is cached per colour: the second colour is
// not served the first one's pixels.
TEST(TextPaint, ColourGlyphInTheTextColourIsCachedPerColour) {
    // "C" is glyph 2, a colour glyph of one layer: the square glyph 1 in the text colour.
    sfnt::Font f = sfnt::basic_font(3);
    std::vector<sfnt::Bytes> glyphs(3);
    glyphs[1] = sfnt::simple_glyph({{{0, 0, true}, {0, 100, true}, {100, 100, true}, {100, 0, true}}});
    const uint8_t bbox[8] = {0, 0, 0, 0, 0, 100, 0, 100};
    std::copy(bbox, bbox + 8, glyphs[1].begin() + 2);
    auto [loca, glyf] = sfnt::loca_glyf(glyphs);
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    f.tables["cmap"] = sfnt::cmap_of({{'C', 2}});
    f.tables["COLR"] = sfnt::colr({{2, 0, 1}}, {{1, 0xFFFF}});
    f.tables["CPAL"] = sfnt::cpal({0xFF102030});
    const sfnt::Bytes font = f.build();
    Set s(std::string(font.begin(), font.end()));
    PainterHolder h(120, 120);
    Painter& p = *h;
    painter::painter_set_font(p, s.get());
    const bool red[] = {true, false, true};
    const uint64_t built = painter::painter_emoji_built();
    for (int i = 0; i < 3; i++) {
        canvas::canvas_clear(p.canvas, 0xFFFFFFFF);
        TextCmd t(U"C", 20, 100, 400, red[i] ? 0xFFFF0000u : 0xFF0000FFu);
        paint(p, t.cmd);
        uint64_t ink = 0, wrong = 0;
        for (uint32_t c : pixels(p)) {
            if (c == 0xFFFFFFFFu) continue;
            ink++;
            // The asked colour over white: red keeps r at 255 with g = b, blue keeps b with r = g.
            const uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            wrong += !(red[i] ? r == 255 && g == b : b == 255 && r == g);
        }
        EXPECT_GT(ink, 200u) << i;
        EXPECT_EQ(wrong, 0u) << i;
    }
    EXPECT_EQ(painter::painter_emoji_built() - built, 2u) << "the third paint is served from the cache";
}

// Synthetic bold draws each glyph twice, 0.024 em apart, and advances that much further; the
// bold masks are cached apart from the regular ones.
TEST(TextPaint, SyntheticBold) {
    Set s(file_bytes(AHEM));
    for (uint32_t weight : {400u, 700u}) {
        PainterHolder h(100, 50);
        painter::painter_set_font(*h, s.get());
        TextCmd t(U"XX", 10, 30, 25);
        t.style.weight = weight;
        paint(*h, t.cmd);
        // Regular: 10..60. Bold: the second X's pen is 35.6, cached at the phase of 35.5, and its
        // second copy ends at 61.1.
        EXPECT_EQ(h.px(59, 20) & 255, 0u);
        EXPECT_EQ(h.px(60, 20) == 0xFFFFFFFFu, weight == 400) << weight;
        EXPECT_EQ(h.px(61, 20) == 0xFFFFFFFFu, weight == 400) << weight;
        EXPECT_EQ(h.px(62, 20), 0xFFFFFFFFu);
        EXPECT_EQ((*h).gcache.slots_used, weight == 400 ? 1u : 2u);  // two phases when bold
    }
}

// Face 0 of two different fonts must not share cache entries, even for the same glyph id.
TEST(TextPaint, CacheNeverDrawsAnotherFontsGlyph) {
    const std::string big = square_font(0, 1000), small = square_font(250, 750);
    Set first(big), second(small);
    PainterHolder fresh(120, 50);
    painter::painter_set_font(*fresh, second.get());
    TextCmd t(U"AA", 10, 30, 20);
    paint(*fresh, t.cmd);

    PainterHolder h(120, 50);
    painter::painter_set_font(*h, first.get());
    paint(*h, t.cmd);
    canvas::canvas_clear((*h).canvas, 0xFFFFFFFF);
    painter::painter_set_font(*h, second.get());
    paint(*h, t.cmd);
    EXPECT_EQ(pixels(*h), pixels(*fresh));
    EXPECT_EQ(h.px(11, 12), 0xFFFFFFFFu);  // inside the big square only

    // The same set reloaded with another font.
    PainterHolder r(120, 50);
    Set reused(big);
    painter::painter_set_font(*r, reused.get());
    paint(*r, t.cmd);
    canvas::canvas_clear((*r).canvas, 0xFFFFFFFF);
    ASSERT_TRUE(metrics::fontset_load(*reused.get(), reinterpret_cast<const uint8_t*>(small.data()), small.size()));
    paint(*r, t.cmd);
    EXPECT_EQ(pixels(*r), pixels(*fresh));
}

// The painter keeps its face picks across runs; a face renamed in the set, or a run asking for
// another family, is drawn as a fresh painter draws it.
TEST(TextPaint, KeptPicksFollowRenamesAndRequests) {
    const std::string big = square_font(0, 1000), small = square_font(250, 750);
    Set set(big);
    ASSERT_TRUE(metrics::fontset_add(*set.get(), reinterpret_cast<const uint8_t*>(small.data()), small.size(), 0,
                                     metrics::GENERIC_SANS, 400, 0));
    const uint32_t name = metrics::family_hash_ascii(reinterpret_cast<const uint8_t*>("Small"), 5);
    TextCmd t(U"AA", 10, 30, 20), named(U"AA", 10, 30, 20);
    named.style.family[0] = name;
    auto fresh = [&](TextCmd& cmd) {
        PainterHolder f(120, 50);
        painter::painter_set_font(*f, set.get());
        paint(*f, cmd.cmd);
        return pixels(*f);
    };
    PainterHolder h(120, 50);
    painter::painter_set_font(*h, set.get());
    paint(*h, named.cmd);
    const std::vector<uint32_t> unnamed = pixels(*h);
    EXPECT_EQ(h.px(11, 12), 0xFF000000u);  // no face is called Small yet: the big square
    metrics::fontset_set_name(*set.get(), 1, name);
    for (TextCmd* c : {&named, &t, &named}) {
        canvas::canvas_clear((*h).canvas, 0xFFFFFFFF);
        paint(*h, c->cmd);
        EXPECT_EQ(pixels(*h), fresh(*c));
    }
    EXPECT_NE(pixels(*h), unnamed);
}

// A space of Ahem has no outline, so its cache box is 3 em square: too tall for a 64-row cell
// buffer at 40 px, while an X fits. The cache path gives up at the space.
TEST(TextPaint, GivingUpMidRunDrawsEachGlyphOnce) {
    Set s(file_bytes(AHEM));
    PainterHolder h(200, 60, 64);
    Painter& p = *h;
    painter::painter_set_font(p, s.get());
    TextCmd t(U"XX X", 4, 40, 40, 0x80000000);
    const uint64_t gly0 = painter::painter_mgly();
    paint(p, t.cmd);
    EXPECT_EQ(painter::painter_mgly() - gly0, 2u);  // two X from the cache, the rest drawn in general
    const uint32_t first = h.px(20, 20), second = h.px(60, 20), last = h.px(140, 20);
    EXPECT_EQ(first, last);
    EXPECT_EQ(second, last);
    EXPECT_EQ(h.px(100, 20), 0xFFFFFFFFu);  // the space
    EXPECT_NEAR(double(last & 255), 127.0, 1.0);
}

// A blurred text shadow painted in 64-row slices matches the whole pass.
TEST(TextPaint, BlurredShadowHasNoSeamsInSlices) {
    Set s(file_bytes(AHEM));
    const int64_t W = 160, H = 192;
    for (double blur : {4.0, 12.0}) {
        PainterHolder whole(W, H, 64);
        painter::painter_set_font(*whole, s.get());
        TextCmd t(U"XX", 10, 70, 30, 0xFF204080);
        t.cmd->variant = display::VARIANT_TEXT_SHADOW;
        t.cmd->aux1 = blur;
        t.cmd->x = 3;
        t.cmd->y = 2;
        paint(*whole, t.cmd);
        EXPECT_NE(whole.px(40, 64), 0xFFFFFFFFu);
        for (int64_t y0 = 0; y0 < H; y0 += 64) {
            PainterHolder slice(W, 64, 64);
            painter::painter_set_font(*slice, s.get());
            t.cmd->y = 2 - double(y0);
            paint(*slice, t.cmd);
            EXPECT_EQ(pixels(*slice), pixels(*whole, y0, y0 + 64)) << "blur " << blur << " slice at " << y0;
        }
    }
    // Box size of a blur of 4 at scale 1.
    EXPECT_EQ(painter::box_size(4), 4);
}

// The eight-pixel blend of wide masks (shadow blocks over earlier shadows) gives each pixel the
// word of the one-pixel integer blend, at the weights' ends and the colours' extremes alike.
TEST(TextPaint, EightPixelBlendMatchesTheOnePixelBlend) {
    const uint32_t colors[] = {0x80000000u, 0xFF204080u, 0xFFFFFFFFu, 0x01FF00FFu, 0x00123456u, 0xFE7F8081u};
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    for (uint32_t color : colors)
        for (int round = 0; round < 4000; round++) {
            uint8_t mask[8];
            uint32_t px[8], want[8];
            for (int k = 0; k < 8; k++) {
                const uint64_t r = next();
                mask[k] = round < 32 ? uint8_t(round * 8 + k) : uint8_t(r);
                px[k] = round % 3 == 0 ? uint32_t(r >> 32) | 0xFF000000u : uint32_t(r >> 32);
                if (round % 5 == 1) px[k] = k & 1 ? 0xFFFFFFFFu : 0;
                want[k] = canvas::blend_byte_word(px[k], color, mask[k]);
            }
            painter::blend_eight(reinterpret_cast<uint8_t*>(px), mask, color);
            for (int k = 0; k < 8; k++)
                ASSERT_EQ(px[k], want[k]) << std::hex << "colour " << color << " weight " << int(mask[k]);
        }
}

// A shadow's block copied whole (eight pixels a step, plain rows from the memo) gives the pixels
// of the same block copied in narrow clipped columns (a pixel at a time), over a backdrop that is
// plain in some rows and striped in others, with one shadow over another.
TEST(TextPaint, WideShadowCopyMatchesNarrowCopies) {
    Set s(file_bytes(AHEM));
    const int64_t W = 256, H = 72;
    for (double blur : {2.0, 4.0, 12.0}) {
        PainterHolder wide(W, H), narrow(W, H);
        for (Painter* p : {&*wide, &*narrow}) {
            painter::painter_set_font(*p, s.get());
            for (int64_t y = 36; y < H; y++)
                for (int64_t x = 0; x < W; x++)
                    canvas::store_px(p->canvas.pixels + (y * W + x) * 4,
                                     (x / 3) % 2 ? 0xFF000000u | uint32_t(x * 0x010203) : 0x80FFFFFFu);
        }
        TextCmd first(U"XXXXXXXXXX", 8, 30, 20, 0x80203040);
        TextCmd second(U"XX XX XXXX", 12, 44, 20, 0xC0A01020);
        for (TextCmd* t : {&first, &second}) {
            t->cmd->variant = display::VARIANT_TEXT_SHADOW;
            t->cmd->aux1 = blur;
            t->cmd->x = 2;
            t->cmd->y = 1;
            paint(*wide, t->cmd);
            for (int64_t x0 = 0; x0 < W; x0 += 24) {
                t->cmd->clip_x0 = double(x0);
                t->cmd->clip_x1 = double(x0 + 24);
                t->cmd->clip_y0 = 0;
                t->cmd->clip_y1 = double(H);
                paint(*narrow, t->cmd);
            }
            t->cmd->clip_x0 = t->cmd->clip_y0 = -display::CLIP_ABSENT;
            t->cmd->clip_x1 = t->cmd->clip_y1 = display::CLIP_ABSENT;
        }
        EXPECT_NE(wide.px(60, 30), 0xFFFFFFFFu);
        EXPECT_EQ(pixels(*wide), pixels(*narrow)) << "blur " << blur;
    }
}

// A blurred shadow's value at a pixel does not depend on the block it was blurred in, whichever
// passes the block takes: painted whole, the blocks below are wide (strips of sixteen columns,
// their bytes stored from the last pass); in 7-column clips they are narrow (eight-column and
// single-column passes); in 48-row slices of tall text they are short while the whole block is
// too tall for the strip buffers. Radii 1 to 4 sum their rows in two line buffers, 6 by prefix
// sums.
TEST(TextPaint, ShadowBlurPathsAgree) {
    Set s(file_bytes(AHEM));
    for (double blur : {2.0, 4.0, 6.0, 8.0, 12.0}) {
        for (double size : {20.0, 150.0}) {
            const int64_t W = 160, H = size > 100 ? 240 : 64;
            PainterHolder whole(W, H), cols(W, H), rows(W, H);
            for (Painter* p : {&*whole, &*cols, &*rows}) painter::painter_set_font(*p, s.get());
            TextCmd t(size > 100 ? U"X" : U"XX X XXX", 9, size > 100 ? 180 : 36, size, 0xC0306090);
            t.cmd->variant = display::VARIANT_TEXT_SHADOW;
            t.cmd->aux1 = blur;
            t.cmd->x = 2;
            t.cmd->y = 1;
            paint(*whole, t.cmd);
            for (int64_t x0 = 0; x0 < W; x0 += 7) {
                t.cmd->clip_x0 = double(x0), t.cmd->clip_x1 = double(x0 + 7);
                t.cmd->clip_y0 = 0, t.cmd->clip_y1 = double(H);
                paint(*cols, t.cmd);
            }
            for (int64_t y0 = 0; y0 < H; y0 += 48) {
                t.cmd->clip_x0 = 0, t.cmd->clip_x1 = double(W);
                t.cmd->clip_y0 = double(y0), t.cmd->clip_y1 = double(y0 + 48);
                paint(*rows, t.cmd);
            }
            EXPECT_NE(whole.px(12, H / 2), 0xFFFFFFFFu);
            EXPECT_EQ(pixels(*whole), pixels(*cols)) << "blur " << blur << " size " << size;
            EXPECT_EQ(pixels(*whole), pixels(*rows)) << "blur " << blur << " size " << size;
        }
    }
}

TEST(TextPaint, RotatedTextFollowsTheTransform) {
    Set s(file_bytes(AHEM));
    PainterHolder h(100, 100);
    TextCmd t(U"X", 10, 30, 20);
    // 90 degrees: (x, y) -> (100 - y, x).
    const double m[6] = {0, 1, -1, 0, 100, 0};
    for (int i = 0; i < 6; i++) t.cmd->transform[i] = m[i];
    t.cmd->has_transform = 1;
    painter::painter_set_font(*h, s.get());
    const uint64_t entries = (*h).gcache.slots_used;
    paint(*h, t.cmd);
    // The glyph is cached under the rotation; painted again it is found, not drawn again.
    EXPECT_EQ((*h).gcache.slots_used, entries + 1);
    // The square x 10..30, y 14..34 lands on x 66..86, y 10..30.
    EXPECT_EQ(h.px(70, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(h.px(20, 20), 0xFFFFFFFFu);
    EXPECT_EQ(h.px(90, 20), 0xFFFFFFFFu);
    const std::vector<uint32_t> first = pixels(*h);
    const uint64_t hits = (*h).gcache.hits;
    canvas::canvas_clear((*h).canvas, 0xFFFFFFFF);
    paint(*h, t.cmd);
    EXPECT_EQ((*h).gcache.hits, hits + 1);
    EXPECT_EQ((*h).gcache.slots_used, entries + 1);
    EXPECT_EQ(pixels(*h), first);
    // Another angle is another entry: masks of one map are never handed to another.
    t.cmd->transform[0] = 0.5;
    t.cmd->transform[3] = 0.5;
    paint(*h, t.cmd);
    EXPECT_EQ((*h).gcache.slots_used, entries + 2);
}

// Transformed text through the cache against the general path (a painter without a cache):
// scaled, rotated and skewed runs ink the same pixels but for antialiased edges moved by at most
// a quarter pixel; a translation is the plain path, the same pixels as the run moved by it.
TEST(TextPaint, TransformedTextCachedMatchesGeneralPath) {
    Set s(file_bytes(DEJAVU));
    if (s.bytes.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
    struct Case {
        const char* name;
        double m[6];
    } cases[] = {
        {"scale 1.5", {1.5, 0, 0, 1.5, 3, 2}},
        {"rotate 30deg", {0.8660254037844387, 0.5, -0.5, 0.8660254037844387, 40, -20}},
        {"skew", {1, 0, 0.3, 1, 0, 0}},
        {"flip", {1, 0, 0, -1, 0, 90}},
    };
    for (const Case& k : cases) {
        PainterHolder cached(220, 100), general(220, 100);
        gcache::gcache_free((*general).gcache);  // every text command takes the general path
        for (PainterHolder* h : {&cached, &general}) {
            painter::painter_set_font(**h, s.get());
            TextCmd t(U"Quick fox 0123", 10, 40, 14, 0xFF102030);
            for (int i = 0; i < 6; i++) t.cmd->transform[i] = k.m[i];
            t.cmd->has_transform = 1;
            paint(**h, t.cmd);
        }
        uint64_t inked_a = 0, inked_b = 0, far = 0;
        for (int64_t y = 0; y < 100; y++)
            for (int64_t x = 0; x < 220; x++) {
                const int a = int(cached.px(x, y) & 255), b = int(general.px(x, y) & 255);
                inked_a += a < 128, inked_b += b < 128;
                far += (a - b > 160 || b - a > 160);
            }
        EXPECT_GT(inked_a, 100u) << k.name;
        EXPECT_NEAR(double(inked_a), double(inked_b), 0.08 * double(inked_b)) << k.name;
        EXPECT_LT(far, inked_b / 20) << k.name;
    }
    // A whole-pixel translation: exactly the untransformed run moved by it.
    PainterHolder moved(220, 100), plain(220, 100);
    painter::painter_set_font(*moved, s.get());
    painter::painter_set_font(*plain, s.get());
    TextCmd a(U"Quick fox", 10, 40, 14), b(U"Quick fox", 17, 52, 14);
    const double m[6] = {1, 0, 0, 1, 7, 12};
    for (int i = 0; i < 6; i++) a.cmd->transform[i] = m[i];
    a.cmd->has_transform = 1;
    paint(*moved, a.cmd);
    paint(*plain, b.cmd);
    EXPECT_EQ(pixels(*moved), pixels(*plain));
}

// A blurred text shadow through the cache against the general path's: the same blur of the same
// glyphs, within a few levels (the masks sit on quarter pixels and are bytes).
TEST(TextPaint, CachedShadowMatchesGeneralPath) {
    Set s(file_bytes(DEJAVU));
    if (s.bytes.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
    for (double blur : {0.0, 3.0, 8.0, 30.0}) {
        PainterHolder cached(240, 120), general(240, 120);
        gcache::gcache_free((*general).gcache);
        for (PainterHolder* h : {&cached, &general}) {
            painter::painter_set_font(**h, s.get());
            TextCmd t(U"Shadowed words", 12, 60, 18, 0xC0000000);
            t.cmd->variant = display::VARIANT_TEXT_SHADOW;
            t.cmd->aux1 = blur;
            t.cmd->x = 2;
            t.cmd->y = 3;
            paint(**h, t.cmd);
        }
        int worst = 0;
        uint64_t shaded = 0;
        for (int64_t y = 0; y < 120; y++)
            for (int64_t x = 0; x < 240; x++) {
                const int a = int(cached.px(x, y) & 255), b = int(general.px(x, y) & 255);
                const int d = a > b ? a - b : b - a;
                worst = d > worst ? d : worst;
                shaded += b < 255;
            }
        EXPECT_GT(shaded, 200u) << "blur " << blur;
        // Unblurred edges may move by a quarter pixel; blurred ones differ by rounding alone.
        EXPECT_LE(worst, blur == 0 ? 160 : 8) << "blur " << blur;
    }
    // Under a translation the shadow is the untransformed one moved by it.
    PainterHolder moved(240, 120), plain(240, 120);
    painter::painter_set_font(*moved, s.get());
    painter::painter_set_font(*plain, s.get());
    TextCmd a(U"Shadowed", 12, 60, 18, 0xC0000000), b(U"Shadowed", 17, 67, 18, 0xC0000000);
    for (TextCmd* t : {&a, &b}) {
        t->cmd->variant = display::VARIANT_TEXT_SHADOW;
        t->cmd->aux1 = 5;
    }
    const double m[6] = {1, 0, 0, 1, 5, 7};
    for (int i = 0; i < 6; i++) a.cmd->transform[i] = m[i];
    a.cmd->has_transform = 1;
    paint(*moved, a.cmd);
    paint(*plain, b.cmd);
    EXPECT_EQ(pixels(*moved), pixels(*plain));
}

// Soft hyphens draw nothing and keep kerning; the cache path and the general path agree.
// A run of 300,000 glyphs without a break reaches some six million pixels past a 200-pixel
// canvas: it paints the pixels of its first thirty glyphs, and copies few more than those that
// show, in the cache path and with a blurred shadow.
TEST(TextPaint, LongUnbrokenRunPaintsOnlyWhatShows) {
    Set s(file_bytes(AHEM));
    std::u32string lots(300000, U'x'), few(30, U'x');
    for (bool shadow : {false, true}) {
        PainterHolder whole(200, 40), part(200, 40);
        painter::painter_set_font(*whole, s.get());
        painter::painter_set_font(*part, s.get());
        TextCmd a(lots, 5, 30, 20), b(few, 5, 30, 20);
        for (TextCmd* t : {&a, &b}) {
            if (!shadow) continue;
            t->cmd->variant = display::VARIANT_TEXT_SHADOW;
            t->cmd->aux1 = 3;
            t->cmd->x = 2;
        }
        const uint64_t gly0 = painter::painter_mgly();
        paint(*whole, a.cmd);
        if (!shadow) {
            EXPECT_LT(painter::painter_mgly() - gly0, 30u);
        }
        paint(*part, b.cmd);
        EXPECT_EQ(pixels(*whole), pixels(*part)) << (shadow ? "shadow" : "cache path");
    }
}

TEST(TextPaint, DejaVuPathsAgreeAndIgnorablesAreSkipped) {
    const std::string dv = file_bytes(DEJAVU);
    if (dv.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    Set s(dv);
    PainterHolder a(200, 40), b(200, 40), c(200, 40), e(200, 40);
    for (PainterHolder* h : {&a, &b, &c, &e}) painter::painter_set_font(**h, s.get());
    TextCmd plain(U"AVAWAY", 5, 28, 24), shy(U"AV\u00ADAW\u200DAY", 5, 28, 24), xf(U"AVAWAY", 5, 28, 24);
    TextCmd one(U"g", 5, 28, 24), one_xf(U"g", 5, 28, 24), ident(U"AVAWAY", 5, 28, 24);
    // A translation by a millionth of a pixel takes the general path; the identity paints as no
    // transform, through the cache.
    const double nudge[6] = {1, 0, 0, 1, 1e-6, 0}, id[6] = {1, 0, 0, 1, 0, 0};
    for (TextCmd* t : {&xf, &one_xf, &ident}) {
        for (int i = 0; i < 6; i++) t->cmd->transform[i] = t == &ident ? id[i] : nudge[i];
        t->cmd->has_transform = 1;
    }
    paint(*a, plain.cmd);
    paint(*b, shy.cmd);
    paint(*c, xf.cmd);
    EXPECT_EQ(pixels(*a), pixels(*b));
    {
        PainterHolder g(200, 40);
        painter::painter_set_font(*g, s.get());
        const uint64_t misses = (*g).gcache.misses;
        paint(*g, ident.cmd);
        EXPECT_EQ(pixels(*g), pixels(*a));
        EXPECT_GT((*g).gcache.misses, misses);  // the glyphs went through the cache
    }
    // The cache path places glyphs on quarter pixels; the run's ink agrees with the exact path.
    auto ink = [](const std::vector<uint32_t>& v) {
        double sum = 0;
        for (uint32_t w : v) sum += 255 - (w & 255);
        return sum;
    };
    EXPECT_NEAR(ink(pixels(*a)) / ink(pixels(*c)), 1.0, 0.01);
    EXPECT_GT(ink(pixels(*a)), 300 * 255);
    // A glyph at a whole-pixel pen is the same in both paths.
    paint(*e, one.cmd);
    PainterHolder f(200, 40);
    painter::painter_set_font(*f, s.get());
    paint(*f, one_xf.cmd);
    std::vector<uint32_t> pe = pixels(*e), pf = pixels(*f);
    int worst = 0;
    for (size_t i = 0; i < pe.size(); i++) worst = std::max(worst, std::abs(int(pe[i] & 255) - int(pf[i] & 255)));
    EXPECT_LE(worst, 1);

    // Kerning straight from the font gives the same pairs for this face.
    painter::painter_kern_store(0);
    PainterHolder d(200, 40);
    painter::painter_set_font(*d, s.get());
    paint(*d, plain.cmd);
    painter::painter_kern_store(1);
    EXPECT_EQ(pixels(*d), pixels(*a));
}

// A glyph mask cut to its ink keeps every inked byte at the same device pixel and nothing else:
// ink on each edge and corner, a single column, a width whose rounding reaches back over empty
// columns or past the mask's own width, and an empty mask.
TEST(TextPaint, MaskCropKeepsEveryInkedPixel) {
    struct Case {
        int64_t w, h;
        std::vector<std::pair<int64_t, int64_t>> ink;
        int64_t want_w, want_h;
    };
    const Case cases[] = {
        {10, 8, {{2, 3}, {6, 5}}, 8, 3},          // 5 columns with ink, rounded to 8 (back over empties)
        {7, 7, {{0, 0}, {6, 6}}, 7, 7},           // ink on both corners: no room to round
        {9, 5, {{8, 2}}, 4, 1},                   // ink in the last column: the window reaches back
        {12, 6, {{1, 0}, {4, 5}, {11, 2}}, 12, 6},  // 11 wide with ink: starts a column early to make 12
        {5, 4, {}, 1, 1},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> m(size_t(k.w * k.h), 0);
        uint8_t v = 1;
        for (auto [x, y] : k.ink) m[size_t(y * k.w + x)] = v++ * 40;
        const std::vector<uint8_t> orig = m;
        int32_t left = 100, top = -50;
        int64_t w = k.w, h = k.h;
        painter::mask_crop(m.data(), &left, &top, &w, &h);
        EXPECT_EQ(w, k.want_w) << k.w << "x" << k.h;
        EXPECT_EQ(h, k.want_h) << k.w << "x" << k.h;
        for (int64_t y = 0; y < k.h; y++)
            for (int64_t x = 0; x < k.w; x++) {
                const int64_t cx = x + 100 - left, cy = y - 50 - top;
                const bool inside = cx >= 0 && cx < w && cy >= 0 && cy < h;
                const uint8_t got = inside ? m[size_t(cy * w + cx)] : 0;
                ASSERT_EQ(got, orig[size_t(y * k.w + x)]) << k.w << "x" << k.h << " at " << x << "," << y;
            }
    }
}

// The cached copy blends by integer lookups over a plain backdrop; under a clip mask of full
// coverage every pixel takes the floating-point step instead. Both must give the same words over
// any backdrop (stripes of opaque, translucent and empty pixels) for opaque and translucent
// colours, overprinted runs and a colour that comes back after another.
TEST(TextPaint, CachedCopyEqualsTheFloatingPointStep) {
    const std::string dv = file_bytes(DEJAVU);
    if (dv.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    Set s(dv);
    constexpr int64_t W = 320, H = 64;
    PainterHolder fast(W, H), exact(W, H);
    const uint32_t stripes[] = {0xFFFFFFFFu, 0xFF2040C0u, 0x00000000u, 0x80402010u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (PainterHolder* h : {&fast, &exact}) {
        painter::painter_set_font(**h, s.get());
        for (int64_t y = 0; y < H; y++)
            for (int64_t x = 0; x < W; x++) canvas::store_px((**h).canvas.pixels + (y * W + x) * 4, stripes[(x / 23) % 6]);
    }
    std::vector<double> cells(size_t((W + 2) * H) + 1);
    Raster full;
    raster::raster_new(full);
    raster::raster_attach(full, cells.data(), cells.size() * 8);
    ASSERT_TRUE(raster::raster_begin(full, W, H, 0, 0));
    for (int64_t y = 0; y < H; y++)
        for (int64_t x = 0; x < W; x++) full.cells[y * full.stride + x] = 1.0;
    ASSERT_TRUE(canvas::clip_push_mask((*exact).canvas, full, 0, 0, double(W), double(H)));
    const std::u32string line = U"The quick brown fox jumps over the lazy dog, AVAWAY 0123456789 (judge my vow)";
    TextCmd a(line, 2.25, 20, 13, 0xFF202020), b(line, 3.5, 24, 13, 0x80C03000), c(line, 1, 40, 17, 0xFF202020),
        d(line, 0, 58, 11, 0xFF00A060), e(line, 0.75, 59, 11, 0xFF202020);
    for (TextCmd* t : {&a, &b, &c, &d, &e}) {
        paint(*fast, t->cmd);
        paint(*exact, t->cmd);
    }
    canvas::clip_pop((*exact).canvas);
    EXPECT_EQ(pixels(*fast), pixels(*exact));
    EXPECT_GT(painter::painter_glyph_ink(*fast), 1000u);
}

// Without cache memory, or for a glyph above 4,194,304 pixels, the general path draws the run.
TEST(TextPaint, GeneralPathWhenTheCacheCannotServe) {
    Set s(file_bytes(AHEM));
    PainterHolder cached(100, 50), uncached(100, 50);
    painter::painter_set_font(*cached, s.get());
    painter::painter_set_font(*uncached, s.get());
    gcache::gcache_free((*uncached).gcache);
    TextCmd t(U"XX", 10, 30, 20);
    paint(*cached, t.cmd);
    paint(*uncached, t.cmd);
    EXPECT_EQ(pixels(*uncached), pixels(*cached));

    PainterHolder huge(60, 60);
    painter::painter_set_font(*huge, s.get());
    TextCmd big(U"X", -1000, 1500, 2100);  // 2,100 px square: its box is above the cap
    const uint64_t gly0 = painter::painter_mgly(), entries = (*huge).gcache.slots_used;
    paint(*huge, big.cmd);
    EXPECT_EQ(painter::painter_mgly(), gly0);
    EXPECT_EQ((*huge).gcache.slots_used, entries);
    EXPECT_EQ(huge.px(30, 30), 0xFF000000u);
}

TEST(TextPaint, ZeroSizeAndClippingSwitch) {
    Set s(file_bytes(AHEM));
    PainterHolder h(100, 50);
    painter::painter_set_font(*h, s.get());
    TextCmd zero(U"X", 10, 30, 0);
    paint(*h, zero.cmd);
    EXPECT_EQ(pixels(*h), std::vector<uint32_t>(100 * 50, 0xFFFFFFFFu));

    TextCmd t(U"XX", -5.5, 30, 20);
    t.cmd->clip_x0 = 3;
    t.cmd->clip_x1 = 24.5;
    paint(*h, t.cmd);
    std::vector<uint32_t> on = pixels(*h);
    EXPECT_EQ(h.px(3, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(h.px(2, 20), 0xFFFFFFFFu);
    painter::painter_zuschnitt_setzen(false);
    PainterHolder o(100, 50);
    painter::painter_set_font(*o, s.get());
    paint(*o, t.cmd);
    painter::painter_zuschnitt_setzen(true);
    EXPECT_EQ(pixels(*o), on);
}

TEST(TextPaint, GradientFilledText) {
    Set s(file_bytes(AHEM));
    PainterHolder h(120, 40);
    painter::painter_set_font(*h, s.get());
    TextCmd t(U"XXXXX", 10, 30, 20);
    t.run.w = 100;
    t.style.background_clip = 3;
    t.style.gradient_kind = 1;
    t.style.gradient_count = 2;
    t.style.gradient_colors[0] = 0xFFFF0000;
    t.style.gradient_colors[1] = 0xFF0000FF;
    t.style.gradient_pos[0] = t.style.gradient_pos[1] = -1;  // no positions: spread evenly
    t.style.gradient_angle = M_PI / 2;  // to the right
    paint(*h, t.cmd);
    const uint32_t left = h.px(11, 20), right = h.px(108, 20);
    EXPECT_GT((left >> 16) & 255, 240u);  // red
    EXPECT_LT(left & 255, 15u);
    EXPECT_GT(right & 255, 240u);  // blue
    EXPECT_LT((right >> 16) & 255, 15u);
    const uint32_t middle = h.px(60, 20);
    EXPECT_GT((middle >> 16) & 255, 100u);
    EXPECT_GT(middle & 255, 100u);
    // The stops' positions hold as in any gradient: blue from a fifth of the way on.
    t.style.gradient_pos[0] = 0, t.style.gradient_pos[1] = 0.2;
    t.style.gradient_pos_pct[0] = t.style.gradient_pos_pct[1] = 1;
    PainterHolder h2(120, 40);
    painter::painter_set_font(*h2, s.get());
    paint(*h2, t.cmd);
    EXPECT_EQ(h2.px(60, 20), 0xFF0000FFu);
    EXPECT_GT((h2.px(11, 20) >> 16) & 255, 200u);
}

// ---- Colour glyphs

// Glyph 3 (U+1F600) is two COLR layers: an em square in palette red, and a middle square in the
// text colour (palette index 0xFFFF). Glyph 1 is the plain square.
std::string colr_font() {
    sfnt::Font f = sfnt::basic_font(4);
    f.tables["hmtx"] = sfnt::hmtx({{1000, 0}, {1000, 0}, {1000, 0}, {1000, 0}});
    f.tables["hhea"] = sfnt::hhea(800, -200, 0, 4);
    std::vector<sfnt::Bytes> glyphs{{}, square(0, 1000), square(250, 750), square(0, 1000)};
    auto [loca, glyf] = sfnt::loca_glyf(glyphs);
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    f.tables["cmap"] = sfnt::cmap_of({{'A', 1}, {0x1F600, 3}});
    f.tables["COLR"] = sfnt::colr({{3, 0, 2}}, {{1, 0}, {2, 0xFFFF}});
    f.tables["CPAL"] = sfnt::cpal({0xFFFF0000});
    sfnt::Bytes b = f.build();
    return std::string(b.begin(), b.end());
}

TEST(ColorGlyph, ColrLayersThroughTheTextPainter) {
    Set s(colr_font());
    ASSERT_TRUE(metrics::fm_present(s.get()));
    ASSERT_EQ(s.get()->faces[0].colour, 1u);
    PainterHolder h(60, 40);
    painter::painter_set_font(*h, s.get());
    TextCmd t(U"\U0001F600", 10, 30, 20, 0xFF0000FF);
    const uint64_t built = painter::painter_emoji_built(), drawn = painter::painter_emoji_drawn();
    paint(*h, t.cmd);
    paint(*h, t.cmd);
    EXPECT_EQ(painter::painter_emoji_built() - built, 1u);
    EXPECT_EQ(painter::painter_emoji_drawn() - drawn, 2u);
    // Em square x 10..30, y 10..30 in red; the middle x 15..25, y 15..25 in the text colour.
    EXPECT_EQ(h.px(11, 11), 0xFFFF0000u);  // red
    EXPECT_EQ(h.px(20, 20), 0xFF0000FFu);  // blue
    EXPECT_EQ(h.px(9, 20), 0xFFFFFFFFu);
    EXPECT_EQ(h.px(20, 31), 0xFFFFFFFFu);
}

TEST(ColorGlyph, SizesShareEntriesAndOpacityHalves) {
    Set s(colr_font());
    PainterHolder h(60, 40);
    Painter& p = *h;
    painter::painter_set_font(p, s.get());
    const Font& font = s.get()->faces[0].font;
    const uint64_t built = painter::painter_emoji_built();
    auto draw = [&](double size, double x, double opacity) {
        return painter::paint_color_glyph(p, font, 0, 3, 0xFF0000FF, 0, 0, 60, 40, true, 0, 0, 60, 40, x, 30, size,
                                          opacity);
    };
    EXPECT_TRUE(draw(20, 10, 1));
    EXPECT_TRUE(draw(20.1, 10, 1));  // q = 80 both times
    EXPECT_EQ(painter::painter_emoji_built() - built, 1u);
    EXPECT_TRUE(draw(20.2, 10, 1));  // q = 81
    EXPECT_EQ(painter::painter_emoji_built() - built, 2u);
    EXPECT_FALSE(draw(0, 10, 1));
    EXPECT_FALSE(painter::paint_color_glyph(p, font, 0, 1, 0xFF0000FF, 0, 0, 60, 40, true, 0, 0, 60, 40, 10, 30, 20,
                                            1));  // no COLR entry and no bitmaps

    canvas::canvas_clear(p.canvas, 0);
    EXPECT_TRUE(draw(20, -10.4, 0.5));  // partly left of the canvas
    const uint32_t half = h.px(5, 12);  // half-transparent red, premultiplied
    EXPECT_NEAR(double(half >> 24), 127.5, 0.6);
    EXPECT_EQ((half >> 16) & 255, half >> 24);
    EXPECT_EQ(half & 0xFFFF, 0u);
    EXPECT_EQ(h.px(5, 5), 0u);
}

// CBDT pixels come from the image decoder; the test decoder answers an 8 x 8 opaque red image.
bool fake_decode(const uint8_t*, uint64_t, GlyphPixels* out) {
    static std::vector<uint8_t> img;
    img.assign(8 * 8 * 4, 0);
    for (size_t i = 0; i < img.size(); i += 4) img[i] = 255, img[i + 3] = 255;
    out->rgba = img.data();
    out->width = 8;
    out->height = 8;
    return true;
}
int released = 0;
void fake_release(GlyphPixels* px) {
    released++;
    px->rgba = nullptr;
}

TEST(ColorGlyph, BitmapGlyphAveragesTheImage) {
    sfnt::Font f = sfnt::basic_font(3);
    auto [cblc, cbdt] = sfnt::cblc_cbdt({sfnt::Strike{16, 1, {{'P', 'N', 'G'}}}});
    f.tables["CBLC"] = cblc;
    f.tables["CBDT"] = cbdt;
    sfnt::Bytes bytes = f.build();
    Font font;
    ttf::font_new(font);
    ASSERT_TRUE(ttf::font_init(font, bytes.data(), bytes.size()));
    ASSERT_EQ(ttf::font_cb_ppem(font), 16u);
    PainterHolder h(40, 40);
    Painter& p = *h;
    canvas::canvas_clear(p.canvas, 0);
    // Without a decoder the glyph cannot be built.
    EXPECT_FALSE(painter::paint_color_glyph(p, font, 1, 1, 0, 0, 0, 40, 40, true, 0, 0, 40, 40, 10, 20, 8, 1));
    painter::painter_glyph_decoder_setzen(fake_decode, fake_release);
    released = 0;
    // g = 8 / 16: bearings (1, 9) put the 4 x 4 target at x 10.5, y 15.5.
    EXPECT_TRUE(painter::paint_color_glyph(p, font, 1, 1, 0, 0, 0, 40, 40, true, 0, 0, 40, 40, 10, 20, 8, 1));
    painter::painter_glyph_decoder_setzen(nullptr, nullptr);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(h.px(11, 16), 0xFFFF0000u);  // a whole target pixel
    const uint32_t corner = h.px(10, 15), edge = h.px(10, 16);
    EXPECT_EQ(corner >> 24, 64u);  // a quarter of the pixel is image
    EXPECT_EQ(edge >> 24, 128u);   // a half
    EXPECT_EQ(h.px(9, 16), 0u);
    EXPECT_EQ(h.px(15, 16), 0u);
}

}  // namespace
