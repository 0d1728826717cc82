#include "graphics/stroke.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Box {
    double x0, y0, x1, y1;
};

struct Fixture {
    Pfad flat, out;
    Strich style, work;
    Fixture() {
        path::pfad_neu(flat);
        path::pfad_neu(out);
        stroke::strich_neu(style);
        stroke::strich_neu(work);
    }
    ~Fixture() {
        path::pfad_frei(flat);
        path::pfad_frei(out);
        stroke::strich_frei(style);
        stroke::strich_frei(work);
    }
    void dashes(std::vector<double> d, double offset = 0) {
        for (size_t i = 0; i < d.size(); i++) stroke::strich_setze_striche(style, i, d[i]);
        style.dash_count = d.size();
        style.dash_offset = offset;
    }
    void run() { stroke::strich_umriss(out, flat, style, work); }
    std::string verbs() const {
        std::string s;
        for (uint64_t i = 0; i < path::pfad_verben(out); i++) s += "MLQCZ"[path::pfad_verb(out, i)];
        return s;
    }
    std::vector<double> pts() const {
        std::vector<double> v;
        for (uint64_t i = 0; i < path::pfad_punkte(out); i++) {
            v.push_back(path::pfad_px(out, i));
            v.push_back(path::pfad_py(out, i));
        }
        return v;
    }
    // Bounding boxes of the outline's contours, in order.
    std::vector<Box> contours() const {
        std::vector<Box> boxes;
        uint64_t pi = 0;
        for (uint64_t i = 0; i < path::pfad_verben(out); i++) {
            uint8_t v = path::pfad_verb(out, i);
            int k = v == VERB_CLOSE ? 0 : v == VERB_QUAD ? 2 : v == VERB_CUBIC ? 3 : 1;
            for (int j = 0; j < k; j++, pi++) {
                double x = path::pfad_px(out, pi), y = path::pfad_py(out, pi);
                if (v == VERB_MOVE) boxes.push_back({x, y, x, y});
                Box& b = boxes.back();
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        }
        return boxes;
    }
    // The filled outline's area under the nonzero rule, through the rasteriser.
    double area(double ox, double oy, int w, int h) {
        std::vector<double> mem(size_t((w + 2) * h));
        Raster r;
        raster::raster_new(r);
        raster::raster_attach(r, mem.data(), mem.size() * 8);
        EXPECT_TRUE(raster::raster_begin(r, w, h, ox, oy));
        Matrix id{1, 0, 0, 1, 0, 0};
        path::pfad_an_raster(out, r, id);
        raster::raster_finish(r);
        double s = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) s += raster::raster_cov(r, x, y);
        return s;
    }
};

TEST(Stroke, SingleLineCaps) {
    struct Case {
        const char* name;
        int32_t cap;
        const char* verbs;
        double x0, x1;
    } cases[] = {
        {"butt", CAP_BUTT, "MLLLZ", 0, 10},
        {"square", CAP_SQUARE, "MLLLZ", -1, 11},
        {"round: four pieces per half circle", CAP_ROUND, "MLLLLLLLLLLLZ", -1, 11},
        {"unknown cap acts as butt", 7, "MLLLZ", 0, 10},
    };
    for (auto& c : cases) {
        Fixture f;
        path::pfad_zug(f.flat, 0, 0);
        path::pfad_linie(f.flat, 10, 0);
        f.style.width = 2;
        f.style.cap = c.cap;
        f.run();
        EXPECT_EQ(f.verbs(), c.verbs) << c.name;
        auto b = f.contours();
        ASSERT_EQ(b.size(), 1u) << c.name;
        EXPECT_NEAR(b[0].x0, c.x0, 1e-12) << c.name;
        EXPECT_NEAR(b[0].x1, c.x1, 1e-12) << c.name;
        EXPECT_EQ(b[0].y0, -1) << c.name;
        EXPECT_EQ(b[0].y1, 1) << c.name;
    }
    Fixture f;
    path::pfad_zug(f.flat, 0, 0);
    path::pfad_linie(f.flat, 10, 0);
    f.style.width = 2;
    f.run();
    EXPECT_EQ(f.pts(), (std::vector<double>{0, 1, 10, 1, 10, -1, 0, -1}));
    EXPECT_DOUBLE_EQ(f.area(-2, -3, 16, 6), 20);
    f.style.width = 0;
    f.run();
    EXPECT_EQ(f.verbs(), "");
}

TEST(Stroke, Dots) {
    struct Case {
        int32_t cap;
        bool same_point_line;
        const char* verbs;
    } cases[] = {
        {CAP_ROUND, false, "MCCCCZ"}, {CAP_SQUARE, false, "MLLLZ"}, {CAP_BUTT, false, ""},
        {CAP_ROUND, true, "MCCCCZ"},  {CAP_SQUARE, true, "MLLLZ"},  {CAP_BUTT, true, ""},
    };
    for (auto& c : cases) {
        Fixture f;
        path::pfad_zug(f.flat, 5, 5);
        if (c.same_point_line) path::pfad_linie(f.flat, 5, 5);
        f.style.width = 4;
        f.style.cap = c.cap;
        f.run();
        EXPECT_EQ(f.verbs(), c.verbs) << c.cap;
        if (c.cap == CAP_SQUARE) {
            auto b = f.contours();
            EXPECT_EQ(b[0].x0, 3);
            EXPECT_EQ(b[0].x1, 7);
        }
        // With dashing in force a lone point draws nothing.
        f.dashes({2, 2});
        f.run();
        EXPECT_EQ(f.verbs(), "") << c.cap;
    }
}

TEST(Stroke, Joins) {
    struct Case {
        const char* name;
        int32_t join;
        double limit;
        uint64_t side_a_points;
        double reach;  // how far the outline goes beyond the corner (10, 0)
    } cases[] = {
        {"miter kept at limit 4", JOIN_MITER, 4, 4, 11},
        {"miter cut to bevel at limit 1.4", JOIN_MITER, 1.4, 4, 11},
        {"bevel", JOIN_BEVEL, 4, 4, 11},
        {"round", JOIN_ROUND, 4, 0, 11},
    };
    for (auto& c : cases) {
        Fixture f;
        path::pfad_zug(f.flat, 0, 0);
        path::pfad_linie(f.flat, 10, 0);
        path::pfad_linie(f.flat, 10, 10);  // a right turn on the y-down screen
        f.style.width = 2;
        f.style.join = c.join;
        f.style.miter_limit = c.limit;
        f.run();
        auto b = f.contours();
        ASSERT_EQ(b.size(), 1u) << c.name;
        EXPECT_NEAR(b[0].x1, 11, 1e-12) << c.name;
        EXPECT_NEAR(b[0].y0, -1, 1e-12) << c.name;
        // The outer corner at (11, -1) is in the outline only with the miter.
        bool corner = false;
        auto p = f.pts();
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            if (std::fabs(p[i] - 11) < 1e-12 && std::fabs(p[i + 1] + 1) < 1e-12) corner = true;
        EXPECT_EQ(corner, c.join == JOIN_MITER && c.limit == 4) << c.name;
        // Area: two 10x2 bars overlapping in a unit square (39), plus the join's corner piece:
        // the whole unit square for the miter, half of it for the bevel, three chords of a
        // quarter circle (2 + 90 / 90 pieces) for the round join.
        double join_area = c.join == JOIN_MITER && c.limit == 4 ? 1 : c.join == JOIN_ROUND ? 0.75 : 0.5;
        EXPECT_NEAR(f.area(-3, -3, 16, 16), 39 + join_area, 1e-9) << c.name;
    }
}

TEST(Stroke, ClosedPaths) {
    for (int repeat = 0; repeat < 2; repeat++) {
        Fixture f;
        path::pfad_zug(f.flat, 0, 0);
        path::pfad_linie(f.flat, 10, 0);
        path::pfad_linie(f.flat, 10, 10);
        path::pfad_linie(f.flat, 0, 10);
        if (repeat) path::pfad_linie(f.flat, 0, 0);  // a repeated first point is dropped
        path::pfad_zu(f.flat);
        f.style.width = 2;
        f.run();
        // Two rings with joins at all four corners: side A (the normal's side) is the inner
        // ring, 8 wide, one miter point per corner; side B the outer, 12 wide, with the two
        // edge ends and the miter point at each corner.
        EXPECT_EQ(f.verbs(), "MLLLZMLLLLLLLLLLLZ") << repeat;
        auto b = f.contours();
        ASSERT_EQ(b.size(), 2u);
        EXPECT_NEAR(b[0].x0, 1, 1e-12);
        EXPECT_NEAR(b[0].x1, 9, 1e-12);
        EXPECT_NEAR(b[1].x0, -1, 1e-12);
        EXPECT_NEAR(b[1].x1, 11, 1e-12);
        EXPECT_NEAR(f.area(-3, -3, 16, 16), 144 - 64, 1e-9);
    }
}

TEST(Stroke, DashPattern) {
    struct Case {
        const char* name;
        std::vector<double> dashes;
        double offset, line;
        std::vector<std::pair<double, double>> pieces;
    } cases[] = {
        {"10 5 on 30", {10, 5}, 0, 30, {{0, 10}, {15, 25}}},
        {"10 5 on 25", {10, 5}, 0, 25, {{0, 10}, {15, 25}}},
        {"odd list repeats with on and off swapped", {5, 10, 15}, 0, 60, {{0, 5}, {15, 30}, {35, 45}}},
        {"offset -5 starts in the gap", {10, 10}, -5, 40, {{5, 15}, {25, 35}}},
        {"offset 3", {10, 5}, 3, 30, {{0, 7}, {12, 22}, {27, 30}}},
        {"negative entry: solid", {10, -5}, 0, 30, {{0, 30}}},
        {"all zero: solid", {0, 0}, 0, 30, {{0, 30}}},
    };
    for (auto& c : cases) {
        Fixture f;
        path::pfad_zug(f.flat, 0, 0);
        path::pfad_linie(f.flat, c.line, 0);
        f.style.width = 2;
        f.dashes(c.dashes, c.offset);
        f.run();
        auto b = f.contours();
        ASSERT_EQ(b.size(), c.pieces.size()) << c.name;
        for (size_t i = 0; i < b.size(); i++) {
            EXPECT_NEAR(b[i].x0, c.pieces[i].first, 1e-9) << c.name << " piece " << i;
            EXPECT_NEAR(b[i].x1, c.pieces[i].second, 1e-9) << c.name << " piece " << i;
        }
    }
    Fixture f;
    f.dashes({5, 10, 15});
    EXPECT_EQ(stroke::musterlaenge(f.style), 60);
    double want[] = {5, 10, 15, 5, 10, 15};
    for (int i = 0; i < 6; i++) EXPECT_EQ(stroke::strichwert(f.style, i), want[i]);
    f.style.dash_count = 0;
    EXPECT_EQ(stroke::strichwert(f.style, 3), 0);
    f.style.dash_count = 1000;  // counts beyond the array read as 32
    EXPECT_EQ(stroke::strich_hat_striche(f.style), 1);
    stroke::strich_setze_striche(f.style, 40, 1);  // ignored
}

// Zero-length dashes draw their caps as dots. The phase search steps over a zero entry at the
// start, and the walk toggles only while length is left, so neither end of the line gets one.
TEST(Stroke, ZeroLengthDashesWithRoundCaps) {
    Fixture f;
    path::pfad_zug(f.flat, 0, 0);
    path::pfad_linie(f.flat, 20, 0);
    f.style.width = 2;
    f.style.cap = CAP_ROUND;
    f.dashes({0, 5});
    f.run();
    auto b = f.contours();
    ASSERT_EQ(b.size(), 3u);  // dots at 5, 10, 15
    for (size_t i = 0; i < b.size(); i++) {
        EXPECT_NEAR((b[i].x0 + b[i].x1) / 2, 5.0 * double(i + 1), 1e-9);
        EXPECT_NEAR(b[i].x1 - b[i].x0, 2, 1e-9);
    }
}

// Patterns too fine to show, or too many pieces, are stroked solid; neither can hang.
TEST(Stroke, DashingIsBounded) {
    struct Case {
        const char* name;
        double len, dash, scale;
        bool solid;
    } cases[] = {
        {"fine pattern", 1e6, 0.01, 1, true},
        {"fine on the device after scaling", 100, 0.4, 0.1, true},
        {"too many pieces", 1e9, 1, 1, true},
        {"fits", 1000, 5, 1, false},
    };
    for (auto& c : cases) {
        Fixture f;
        path::pfad_zug(f.flat, 0, 0);
        path::pfad_linie(f.flat, c.len, 0);
        f.dashes({c.dash, c.dash});
        auto t0 = std::chrono::steady_clock::now();
        stroke::strich_umriss_skala(f.out, f.flat, f.style, f.work, c.scale);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(secs, 2.0) << c.name;
        EXPECT_EQ(f.contours().size() == 1, c.solid) << c.name;
    }
    // Infinite and NaN coordinates and offsets end too.
    double odd[] = {INFINITY, NAN, 1e308};
    for (double v : odd) {
        Fixture f;
        path::pfad_zug(f.flat, 0, 0);
        path::pfad_linie(f.flat, v, 1);
        path::pfad_linie(f.flat, 3, v);
        f.dashes({1, 2, 3}, v);
        f.style.cap = CAP_ROUND;
        f.style.join = JOIN_ROUND;
        f.run();
        f.style.dash_offset = 0;
        f.run();
    }
}

// Work buffers that cannot grow drop points; nothing is written through a null pointer.
TEST(Stroke, RefusedGrowthWritesNothing) {
    const uint64_t huge = uint64_t(1) << 62;
    Buf b{nullptr, huge, huge};
    stroke::buf_an(b, 1, 2);
    EXPECT_EQ(b.len, huge);
    // A round join into a refusing side buffer.
    Fixture f;
    f.style.join = JOIN_ROUND;
    Buf keep = f.style.side_a;
    f.style.side_a = Buf{nullptr, huge, huge};
    stroke::knick_an(f.style.side_a, f.style, true, 0, 0, 0, 1, 1, 0, 0, -1, 1, 1, 5, 5);
    EXPECT_EQ(f.style.side_a.len, huge);
    f.style.side_a = keep;
    // A cap into an outline whose point buffer refuses: no verb goes in without its points.
    path::pfad_zug(f.out, 0, 0);
    Buf pkeep = f.out.points;
    f.out.points = Buf{nullptr, huge, huge};
    stroke::kappe_bogen(f.out, 0, 0, 1, 90);
    EXPECT_EQ(path::pfad_verben(f.out), 1u);
    EXPECT_EQ(path::pfad_ok(f.out), 0);
    f.out.points = pkeep;
}

}  // namespace
