#include "graphics/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Grid {
    std::vector<double> mem;
    Raster r;
    Grid(int64_t w, int64_t h) : mem(size_t((w + 2) * h), 0.0) {
        raster::raster_new(r);
        raster::raster_attach(r, mem.data(), mem.size() * 8);
        EXPECT_TRUE(raster::raster_begin(r, w, h, 0, 0));
    }
    void poly(std::initializer_list<double> xy) {
        std::vector<double> p(xy);
        size_t n = p.size() / 2;
        for (size_t i = 0; i < n; i++) {
            size_t j = (i + 1) % n;
            raster::accumulate(r, p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]);
        }
    }
    double at(int64_t x, int64_t y) const { return raster::raster_cov(r, x, y); }
};

// Finished coverage must equal the given table exactly (the areas are dyadic).
void expect_cov(const Grid& g, const std::vector<double>& want, const char* what) {
    int64_t w = g.r.width;
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(g.at(int64_t(i) % w, int64_t(i) / w), want[i]) << what << " cell " << i;
}

TEST(Raster, ExactAreasOfSquaresAndTriangles) {
    struct Case {
        const char* name;
        int64_t w, h;
        std::vector<double> pts;
        std::vector<double> cov;
    } cases[] = {
        {"whole-pixel square", 5, 5, {1, 1, 3, 1, 3, 3, 1, 3},
         {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"half-pixel square", 3, 3, {0.5, 0.5, 2.5, 0.5, 2.5, 2.5, 0.5, 2.5},
         {0.25, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 0.25}},
        {"triangle across four columns", 4, 1, {0, 0, 4, 1, 0, 1}, {0.875, 0.625, 0.375, 0.125}},
        {"rectangle hanging off the left", 4, 1, {-3, 0, 2, 0, 2, 1, -3, 1}, {1, 1, 0, 0}},
        {"rectangle hanging off the right", 4, 1, {2.5, 0, 9, 0, 9, 1, 2.5, 1}, {0, 0, 0.5, 1}},
        {"counter-clockwise square", 3, 3, {0.5, 0.5, 0.5, 2.5, 2.5, 2.5, 2.5, 0.5},
         {0.25, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 0.25}},
        {"clipped above and below", 2, 2, {0, -5, 1, -5, 1, 7, 0, 7}, {1, 0, 1, 0}},
        // A slanted edge that leaves the window keeps the coverage of the pixels beside the
        // edge: the same values as the left and right halves of an 8-wide window.
        {"slanted edge leaving the right side", 4, 1, {0, 0, 8, 1, 0, 1}, {0.9375, 0.8125, 0.6875, 0.5625}},
        {"slanted edge entering from the left", 4, 1, {-4, 0, 4, 1, -4, 1}, {0.4375, 0.3125, 0.1875, 0.0625}},
        {"slanted edge across both sides", 2, 1, {-3, 0, 5, 1, -3, 1}, {0.5625, 0.4375}},
    };
    for (auto& c : cases) {
        Grid g(c.w, c.h);
        size_t n = c.pts.size() / 2;
        for (size_t i = 0; i < n; i++) {
            size_t j = (i + 1) % n;
            raster::accumulate(g.r, c.pts[2 * i], c.pts[2 * i + 1], c.pts[2 * j], c.pts[2 * j + 1]);
        }
        raster::raster_finish(g.r);
        expect_cov(g, c.cov, c.name);
    }
}

TEST(Raster, WindingRules) {
    struct Case {
        const char* name;
        bool opposite, evenodd;
        double overlap;
    } cases[] = {
        {"same direction, nonzero", false, false, 1},
        {"same direction, even-odd", false, true, 0},
        {"opposite directions, nonzero", true, false, 0},
    };
    for (auto& c : cases) {
        Grid g(4, 1);
        g.poly({0, 0, 3, 0, 3, 1, 0, 1});
        if (c.opposite) g.poly({1, 0, 1, 1, 4, 1, 4, 0});
        else g.poly({1, 0, 4, 0, 4, 1, 1, 1});
        if (c.evenodd) raster::raster_finish_evenodd(g.r);
        else raster::raster_finish(g.r);
        EXPECT_EQ(g.at(0, 0), 1) << c.name;
        EXPECT_EQ(g.at(1, 0), c.overlap) << c.name;
        EXPECT_EQ(g.at(2, 0), c.overlap) << c.name;
        EXPECT_EQ(g.at(3, 0), 1) << c.name;
    }
}

TEST(Raster, EvenOddFoldsTheRunningSum) {
    // A column of height d accumulated into cell 0 makes the running sum d.
    struct Case { double sum, want; } cases[] = {{2, 0}, {1.5, 0.5}, {3.25, 0.75}, {-3.25, 0.75},
                                                 {0.5, 0.5}, {4e9, 0}};
    for (auto c : cases) {
        Grid g(1, 1);
        g.r.cells[0] = c.sum;
        raster::raster_finish_evenodd(g.r);
        EXPECT_EQ(g.at(0, 0), c.want) << c.sum;
    }
}

TEST(Raster, DroppedSegmentsChangeNoCell) {
    double nan = std::nan("");
    double segs[][4] = {{0, 1, 3, 1}, {nan, 0, 1, 1}, {0, nan, 1, 1}, {0, 0, nan, 1}, {0, 0, 1, nan},
                        {0, -3, 1, -1}, {0, 4, 1, 9}};
    for (auto& s : segs) {
        Grid g(3, 3);
        raster::accumulate(g.r, s[0], s[1], s[2], s[3]);
        for (double v : g.mem) EXPECT_EQ(v, 0.0);
    }
}

TEST(Raster, InfiniteCoordinatesStayInside) {
    double inf = INFINITY;
    double segs[][4] = {{inf, 0, 1, 2}, {0, -inf, 1, inf}, {-inf, -inf, inf, inf}, {1e300, 0, -1e300, 3}};
    for (auto& s : segs) {
        Grid g(3, 3);
        raster::accumulate(g.r, s[0], s[1], s[2], s[3]);
        raster::raster_finish(g.r);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 3; x++) EXPECT_TRUE(g.at(x, y) >= 0 && g.at(x, y) <= 1);
    }
}

TEST(Raster, StepsFor) {
    struct Case { double len; int64_t n; } cases[] = {
        {0, 1}, {0.01, 1}, {std::nan(""), 1}, {-5, 1}, {1, 2}, {100, 19}, {1e6, 400}, {INFINITY, 1}};
    for (auto c : cases) EXPECT_EQ(raster::steps_for(c.len), c.n) << c.len;
    // 3.5 x 128/7 is 64: rounding noise around such a length must not change the count.
    const double len = 128.0 / 7;
    EXPECT_EQ(raster::steps_for(std::nextafter(len, 0.0)), raster::steps_for(len));
    EXPECT_EQ(raster::steps_for(std::nextafter(len, 100.0)), raster::steps_for(len));
    // The hardware root gives the counts of the series root on the whole 1/256 grid up to the cap.
    for (int64_t m = 0; m <= 46000 * 256; m += 7) {
        const double l = double(m) / 256;
        const double n = std::floor(raster::fsqrt(3.5 * l) + 1);
        ASSERT_EQ(raster::steps_for(l), n < 1 ? 1 : n > 400 ? 400 : int64_t(n)) << l;
    }
}

TEST(Raster, NumberHelpers) {
    EXPECT_EQ(raster::ffloor(-0.5), -1);
    EXPECT_EQ(raster::ffloor(2.0), 2);
    EXPECT_EQ(raster::fceil(0.2), 1);
    EXPECT_EQ(raster::fceil(-0.2), 0);
    EXPECT_EQ(raster::ftrunc(std::nan("")), 0);
    EXPECT_EQ(raster::ftrunc(1e300), 9e15);
    EXPECT_EQ(raster::ftrunc(-1e300), -9e15);
    EXPECT_EQ(raster::fsqrt(4), 2);
    EXPECT_EQ(raster::fsqrt(-1), 0);
    EXPECT_EQ(raster::fsqrt(std::nan("")), 0);
    EXPECT_NEAR(raster::fsqrt(350), 18.708286933869708, 1e-12);
}

TEST(Raster, BeginRefusals) {
    std::vector<double> mem(7 * 5, 1.0);
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, mem.data(), mem.size() * 8);
    struct Case {
        const char* name;
        int64_t w, h;
        uint32_t want;
    } cases[] = {
        {"fits exactly", 5, 5, raster::RASTER_BEGUN},
        {"zero width", 0, 5, raster::RASTER_EMPTY},
        {"zero height", 5, 0, raster::RASTER_EMPTY},
        {"negative width", -1, 5, raster::RASTER_EMPTY},
        {"negative height", 5, -3, raster::RASTER_EMPTY},
        {"one row too many", 5, 6, raster::RASTER_NO_ROOM},
        {"beyond the side cap", raster::RASTER_MAX_SIDE + 1, 1, raster::RASTER_TOO_LARGE},
        {"huge height", 1, int64_t(1) << 61, raster::RASTER_TOO_LARGE},
        {"overflowing width", INT64_MAX, INT64_MAX, raster::RASTER_TOO_LARGE},
    };
    for (auto& c : cases) {
        EXPECT_EQ(raster::raster_begin_status(r, c.w, c.h, 0, 0), c.want) << c.name;
        EXPECT_EQ(r.ok, c.want == raster::RASTER_BEGUN ? 1 : 0) << c.name;
        if (c.want != raster::RASTER_BEGUN) {
            EXPECT_EQ(r.width, 0) << c.name;
            EXPECT_EQ(r.height, 0) << c.name;
            EXPECT_EQ(raster::raster_used_x1(r), 0) << c.name;
        }
    }
    EXPECT_EQ(raster::raster_bytes_needed(5, 5), 7u * 5 * 8);
    EXPECT_EQ(raster::raster_bytes_needed(0, 5), 0u);
    EXPECT_EQ(raster::raster_bytes_needed(raster::RASTER_MAX_SIDE, raster::RASTER_MAX_SIDE),
              uint64_t(raster::RASTER_MAX_SIDE + 2) * raster::RASTER_MAX_SIDE * 8);

    // A buffer one byte short: begin refuses, nothing is drawn, every read is 0.
    raster::raster_attach(r, mem.data(), 7 * 5 * 8 - 1);
    EXPECT_FALSE(raster::raster_begin(r, 5, 5, 0, 0));
    for (double& v : mem) v = 0;
    raster::raster_quad(r, 0, 0, 5, 5, 0, 5);
    raster::raster_line(r, 0, 0, 5, 5);
    raster::raster_cubic(r, 0, 0, 5, 5, 0, 5, 1, 1);
    raster::accumulate(r, 0, 0, 5, 5);  // the window is empty, so even this writes nothing
    raster::raster_finish(r);
    for (double v : mem) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(raster::raster_cov(r, 0, 0), 0.0);

    // No buffer at all.
    Raster bare;
    raster::raster_new(bare);
    EXPECT_EQ(raster::raster_begin_status(bare, 1, 1, 0, 0), raster::RASTER_NO_ROOM);
}

TEST(Raster, BeginClearsOnlyTheWindowAndReadsAreBounded) {
    Grid g(3, 2);
    for (double& v : g.mem) v = 9;
    ASSERT_TRUE(raster::raster_begin(g.r, 2, 2, 10, 20));
    for (size_t i = 0; i < 8; i++) EXPECT_EQ(g.mem[i], 0.0);
    EXPECT_EQ(g.mem[8], 9.0);
    EXPECT_EQ(raster::raster_cov(g.r, -1, 0), 0.0);
    EXPECT_EQ(raster::raster_cov(g.r, 2, 0), 0.0);
    EXPECT_EQ(raster::raster_cov(g.r, 0, 2), 0.0);
}

// Curves go through the origin, and a circle's coverage sums to about its area.
TEST(Raster, CurvesInDeviceCoordinates) {
    Grid g(40, 40);
    ASSERT_TRUE(raster::raster_begin(g.r, 40, 40, 100, 200));
    double k = 0.5522847498307936, cx = 120, cy = 220, rr = 15;
    raster::raster_cubic(g.r, cx + rr, cy, cx + rr, cy + k * rr, cx + k * rr, cy + rr, cx, cy + rr);
    raster::raster_cubic(g.r, cx, cy + rr, cx - k * rr, cy + rr, cx - rr, cy + k * rr, cx - rr, cy);
    raster::raster_cubic(g.r, cx - rr, cy, cx - rr, cy - k * rr, cx - k * rr, cy - rr, cx, cy - rr);
    raster::raster_cubic(g.r, cx, cy - rr, cx + k * rr, cy - rr, cx + rr, cy - k * rr, cx + rr, cy);
    raster::raster_finish(g.r);
    double sum = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) sum += g.at(x, y);
    // Eleven chords per quarter: the inscribed polygon loses about 0.3 % of the area.
    EXPECT_NEAR(sum, M_PI * rr * rr, 0.005 * M_PI * rr * rr);
    EXPECT_EQ(g.at(20, 20), 1.0);
    EXPECT_EQ(g.at(0, 0), 0.0);

    // A quadratic triangle-like shape: the closing chord makes the area 2/3 of its hull.
    Grid q(20, 20);
    raster::raster_quad(q.r, 0, 20, 10, -20, 20, 20);
    raster::raster_line(q.r, 20, 20, 0, 20);
    raster::raster_finish(q.r);
    double qs = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) qs += q.at(x, y);
    EXPECT_NEAR(qs, 2.0 / 3.0 * 20 * 20, 2.0);
}

TEST(Raster, SpanContributionsSumToD) {
    Grid g(12, 1);
    double cases[][3] = {{0.3, 0.3, 1}, {0.25, 0.75, 0.5}, {0.5, 1.5, -1}, {0.1, 2.9, 0.7},
                         {1.2, 9.6, 1}, {0, 12, 0.25}, {3, 3, 1}};
    for (auto& c : cases) {
        for (double& v : g.mem) v = 0;
        raster::span(g.r, 0, c[0], c[1], c[2]);
        double s = 0;
        for (double v : g.mem) s += v;
        EXPECT_NEAR(s, c[2], 1e-12) << c[0] << " " << c[1];
    }
    // A column outside the buffer row is ignored.
    for (double& v : g.mem) v = 0;
    raster::cell_add(g.r, 0, -1, 5);
    raster::cell_add(g.r, 0, 14, 5);
    for (double v : g.mem) EXPECT_EQ(v, 0.0);
}

// Coverage is the exact area of the shape within each pixel: random convex polygons, partly
// outside the window, against the area of each polygon clipped to each pixel square.
struct Pt {
    double x, y;
};

std::vector<Pt> clip_half(const std::vector<Pt>& poly, int axis, double bound, bool keep_below) {
    std::vector<Pt> out;
    for (size_t i = 0; i < poly.size(); i++) {
        Pt a = poly[i], b = poly[(i + 1) % poly.size()];
        double va = axis ? a.y : a.x, vb = axis ? b.y : b.x;
        bool ina = keep_below ? va <= bound : va >= bound;
        bool inb = keep_below ? vb <= bound : vb >= bound;
        if (ina) out.push_back(a);
        if (ina != inb) {
            double t = (bound - va) / (vb - va);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

double area(const std::vector<Pt>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const Pt &a = p[i], &b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

TEST(Raster, CoverageIsExactAreaOfConvexPolygons) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> coord(-3, 13);
    const int w = 10, h = 10;
    for (int round = 0; round < 60; round++) {
        std::vector<Pt> pts(8);
        for (auto& p : pts) p = {coord(rng), coord(rng)};
        // Convex hull (monotone chain); its direction alternates with the round.
        std::sort(pts.begin(), pts.end(), [](Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        std::vector<Pt> hull;
        auto cross = [](Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
        for (int pass = 0; pass < 2; pass++) {
            size_t base = hull.size();
            for (auto& p : pts) {
                while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
                hull.push_back(p);
            }
            hull.pop_back();
            std::reverse(pts.begin(), pts.end());
        }
        if (round % 2) std::reverse(hull.begin(), hull.end());
        Grid g(w, h);
        for (size_t i = 0; i < hull.size(); i++) {
            Pt a = hull[i], b = hull[(i + 1) % hull.size()];
            raster::accumulate(g.r, a.x, a.y, b.x, b.y);
        }
        if (round % 3 == 0) raster::raster_finish_evenodd(g.r);
        else raster::raster_finish(g.r);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                auto c = clip_half(hull, 0, x, false);
                c = c.empty() ? c : clip_half(c, 0, x + 1, true);
                c = c.empty() ? c : clip_half(c, 1, y, false);
                c = c.empty() ? c : clip_half(c, 1, y + 1, true);
                double want = c.size() < 3 ? 0 : area(c);
                ASSERT_NEAR(g.at(x, y), want, 1e-9) << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

}  // namespace

// Finishing skips blocks of untouched cells; the cells must still be bit for bit the plain
// running sum of each row, under both rules, for shapes large and small, overlapping and
// crossing the window's sides, and for rows not a multiple of four.
TEST(Raster, FinishingEqualsThePlainRunningSum) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-20, 90);
    for (int round = 0; round < 60; round++) {
        int w = 1 + int(rng() % 70), h = 1 + int(rng() % 70);
        for (int evenodd = 0; evenodd < 2; evenodd++) {
            std::vector<double> cells(raster::raster_bytes_needed(w, h) / 8);
            Raster r;
            raster::raster_new(r);
            raster::raster_attach(r, cells.data(), cells.size() * 8);
            ASSERT_TRUE(raster::raster_begin(r, w, h, 0, 0));
            for (int poly = 0; poly < 3; poly++) {
                double px[5], py[5];
                for (int i = 0; i < 5; i++) px[i] = coord(rng), py[i] = coord(rng);
                for (int i = 0; i < 5; i++)
                    raster::accumulate(r, px[i], py[i], px[(i + 1) % 5], py[(i + 1) % 5]);
            }
            std::vector<double> want(cells);
            for (int y = 0; y < h; y++) {
                double acc = 0;
                for (int x = 0; x < w; x++) {
                    acc += want[size_t(y) * (w + 2) + x];
                    double v = std::fabs(acc);
                    if (evenodd) {
                        if (v >= 2) v = v > 1e9 ? 0 : v - 2 * std::trunc(v / 2);
                        if (v > 1) v = 2 - v;
                        if (v < 0) v = 0;
                    } else if (v > 1) {
                        v = 1;
                    }
                    want[size_t(y) * (w + 2) + x] = v;
                }
            }
            if (evenodd)
                raster::raster_finish_evenodd(r);
            else
                raster::raster_finish(r);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    size_t i = size_t(y) * (w + 2) + x;
                    ASSERT_EQ(std::memcmp(&cells[i], &want[i], 8), 0)
                        << "w " << w << " h " << h << " at " << x << "," << y;
                }
        }
    }
}

// Two rasters over buffers of their own for one w x h window, to finish the same outline two ways.
struct TwoRasters {
    std::vector<double> a, b;
    Raster ra, rb;
    TwoRasters(int w, int h) : a(raster::raster_bytes_needed(w, h) / 8), b(a.size()) {
        raster::raster_new(ra);
        raster::raster_new(rb);
        raster::raster_attach(ra, a.data(), a.size() * 8);
        raster::raster_attach(rb, b.data(), b.size() * 8);
    }
};

// Finishing into a mask gives the bytes of raster_finish converted as its consumers convert
// them, leaves the cells zero for the next begin (which then skips clearing them), and writes
// untouched rows as zero; a Raster whose buffer was written by someone else clears again.
TEST(Raster, FinishIntoAMaskMatchesTheFinishedCells) {
    const int w = 37, h = 29;
    TwoRasters two(w, h);
    Raster& ra = two.ra;
    Raster& rb = two.rb;
    std::vector<uint8_t> mask(size_t(w * h), 0xEE);
    auto shape = [&](Raster& r, double dx, double dy) {
        raster::raster_cubic(r, 3 + dx, 20 + dy, 3 + dx, 2 + dy, 30 + dx, 2 + dy, 40 + dx, 12 + dy);
        raster::raster_line(r, 40 + dx, 12 + dy, 3 + dx, 20 + dy);
    };
    for (int round = 0; round < 3; round++) {
        const double dx = 0.37 * round, dy = 1.5 * round;
        ASSERT_TRUE(raster::raster_begin(ra, w, h, 0, 0));
        ASSERT_TRUE(raster::raster_begin(rb, w, h, 0, 0));
        shape(ra, dx, dy);
        shape(rb, dx, dy);
        raster::raster_finish(ra);
        raster::raster_finish_mask(rb, mask.data(), w);
        int64_t inked = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t want = uint8_t(int32_t(raster::raster_cov(ra, x, y) * 255 + 0.5));
                ASSERT_EQ(mask[size_t(y * w + x)], want) << x << "," << y << " round " << round;
                inked += want != 0;
            }
        EXPECT_GT(inked, 100);
        for (double c : two.b) ASSERT_EQ(c, 0.0);
    }
    // Rows below the shape were never touched and come out zero.
    ASSERT_TRUE(raster::raster_begin(rb, w, h, 0, 0));
    raster::raster_line(rb, 2, 1, 9, 4);
    raster::raster_line(rb, 9, 4, 2, 4);
    raster::raster_line(rb, 2, 4, 2, 1);
    std::fill(mask.begin(), mask.end(), 0xEE);
    raster::raster_finish_mask(rb, mask.data(), w);
    for (int y = 5; y < h; y++)
        for (int x = 0; x < w; x++) ASSERT_EQ(mask[size_t(y * w + x)], 0) << x << "," << y;
    // The rows-only finish writes the touched rows as the full one does and leaves the rest alone.
    std::vector<uint8_t> rows(mask.size(), 0xEE);
    ASSERT_TRUE(raster::raster_begin(ra, w, h, 0, 0));
    ASSERT_TRUE(raster::raster_begin(rb, w, h, 0, 0));
    shape(ra, 0.37, 5.5);
    shape(rb, 0.37, 5.5);
    const int64_t lo = rb.row_lo, hi = rb.row_hi;
    ASSERT_GT(lo, 0);
    ASSERT_LT(hi, h - 1);
    raster::raster_finish_mask(ra, mask.data(), w);
    raster::raster_finish_mask_rows(rb, rows.data(), w);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            ASSERT_EQ(rows[size_t(y * w + x)], y >= lo && y <= hi ? mask[size_t(y * w + x)] : 0xEE) << x << "," << y;
    for (double c : two.b) ASSERT_EQ(c, 0.0);
    // A buffer written behind the Raster's back is cleared by the next begin.
    std::fill(two.b.begin(), two.b.end(), 0.25);
    raster::raster_dirty(rb);
    ASSERT_TRUE(raster::raster_begin(rb, w, h, 0, 0));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) ASSERT_EQ(raster::raster_cov(rb, x, y), 0.0);
}

// Windows of changing sizes on one buffer: a finished window leaves every cell zero for a larger
// one; a window left unfinished (its cells written, never read back) leaves them dirty, and so
// does one finished by raster_finish, which keeps its sums in the cells.
TEST(Raster, WindowsOfChangingSizeStartFromZeroCells) {
    const int W = 60, H = 40;
    std::vector<double> cells(raster::raster_bytes_needed(W, H) / 8, 0.5);
    std::vector<uint8_t> mask(size_t(W * H));
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, cells.data(), cells.size() * 8);
    auto blob = [&](int w, int h) {
        raster::raster_line(r, 1, 1, w - 1.5, h - 1.0);
        raster::raster_line(r, w - 1.5, h - 1.0, 1, h - 1.0);
        raster::raster_line(r, 1, h - 1.0, 1, 1);
    };
    enum End { MASK, LEFT, CELLS };
    const struct {
        int w, h;
        End end;
    } steps[] = {{W, H, MASK}, {20, 5, MASK}, {W, H, MASK}, {30, 8, LEFT}, {W, H, MASK}, {10, 30, MASK},
                 {25, 12, CELLS}, {W, 20, MASK}, {W, H, MASK}};
    for (const auto& st : steps) {
        ASSERT_TRUE(raster::raster_begin(r, st.w, st.h, 0, 0));
        for (int y = 0; y < st.h; y++)
            for (int x = 0; x < st.w + 2; x++) ASSERT_EQ(cells[size_t(y * (st.w + 2) + x)], 0.0) << st.w << "x" << st.h;
        blob(st.w, st.h);
        if (st.end == MASK) raster::raster_finish_mask_rows(r, mask.data(), st.w);
        if (st.end == CELLS) raster::raster_finish(r);
    }
}

// Finishing into a mask skips the chunks of rows that no segment touched; in wide and tall
// windows (chunks of many columns, bands of many rows) the bytes still equal raster_finish's,
// with shapes that fill a large interior, leave the window on both sides, and run nearly flat.
TEST(Raster, MaskSkipsOnlyUntouchedChunks) {
    struct Case {
        int w, h;
    };
    for (const Case& k : {Case{700, 300}, Case{130, 2100}, Case{4100, 40}, Case{66, 9}}) {
        TwoRasters two(k.w, k.h);
        Raster& ra = two.ra;
        Raster& rb = two.rb;
        std::vector<uint8_t> mask(size_t(k.w) * size_t(k.h), 0xEE);
        const double W = k.w, H = k.h;
        auto shapes = [&](Raster& r) {
            // A ring of 24 cubic-ish steps around most of the window, reaching past its sides.
            const double cx = W * 0.45, cy = H * 0.5, rx = W * 0.6, ry = H * 0.45;
            double px = cx + rx, py = cy;
            for (int i = 1; i <= 48; i++) {
                const double t = i * 3.141592653589793 / 24;
                const double x = cx + rx * std::cos(t), y = cy + ry * std::sin(t);
                raster::raster_line(r, px, py, x, y);
                px = x, py = y;
            }
            // A nearly flat sliver across the whole width, and a small triangle in a corner.
            raster::raster_line(r, -5, H * 0.3, W + 5, H * 0.3 + 2.5);
            raster::raster_line(r, W + 5, H * 0.3 + 2.5, -5, H * 0.3 + 0.7);
            raster::raster_line(r, -5, H * 0.3 + 0.7, -5, H * 0.3);
            raster::raster_line(r, W - 3.2, H - 2.6, W - 0.4, H - 0.3);
            raster::raster_line(r, W - 0.4, H - 0.3, W - 3.9, H - 0.1);
            raster::raster_line(r, W - 3.9, H - 0.1, W - 3.2, H - 2.6);
        };
        ASSERT_TRUE(raster::raster_begin(ra, k.w, k.h, 0, 0));
        ASSERT_TRUE(raster::raster_begin(rb, k.w, k.h, 0, 0));
        shapes(ra);
        shapes(rb);
        raster::raster_finish(ra);
        raster::raster_finish_mask(rb, mask.data(), k.w);
        int64_t full = 0;
        for (int y = 0; y < k.h; y++)
            for (int x = 0; x < k.w; x++) {
                const uint8_t want = uint8_t(int32_t(raster::raster_cov(ra, x, y) * 255 + 0.5));
                ASSERT_EQ(mask[size_t(y) * size_t(k.w) + size_t(x)], want) << k.w << "x" << k.h << " at " << x << "," << y;
                full += want == 255;
            }
        EXPECT_GT(full, int64_t(k.w) * k.h / 3);
        for (double c : two.b) ASSERT_EQ(c, 0.0);
    }
}

// Random outlines over windows of many widths: the mask finish (four rows and four columns a step
// where the processor allows) gives the bytes of the plain running sum, every row, every column.
TEST(Raster, MaskFinishMatchesThePlainSumOnRandomOutlines) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    for (int round = 0; round < 40; round++) {
        const int w = 5 + round * 7 % 83, h = 4 + round * 5 % 37;
        TwoRasters two(w, h);
        Raster& ra = two.ra;
        Raster& rb = two.rb;
        ASSERT_TRUE(raster::raster_begin(ra, w, h, 0, 0));
        ASSERT_TRUE(raster::raster_begin(rb, w, h, 0, 0));
        double px = u(rng) * w, py = u(rng) * h;
        const double sx = px, sy = py;
        for (int k = 0; k < 9; k++) {
            const double x1 = u(rng) * w, y1 = u(rng) * h, x2 = u(rng) * w, y2 = u(rng) * h;
            for (Raster* r : {&ra, &rb}) raster::raster_quad(*r, px, py, x1, y1, x2, y2);
            px = x2;
            py = y2;
        }
        for (Raster* r : {&ra, &rb}) raster::raster_line(*r, px, py, sx, sy);
        std::vector<uint8_t> mask(size_t(w * h), 0xEE);
        raster::raster_finish(ra);
        raster::raster_finish_mask(rb, mask.data(), w);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ASSERT_EQ(mask[size_t(y * w + x)], uint8_t(int32_t(raster::raster_cov(ra, x, y) * 255 + 0.5)))
                    << x << "," << y << " round " << round;
        for (double c : two.b) ASSERT_EQ(c, 0.0);
    }
}
