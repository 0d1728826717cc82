#include "graphics/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct P {
    Pfad p;
    P() { path::pfad_neu(p); }
    ~P() { path::pfad_frei(p); }
    std::string verbs() const {
        std::string s;
        for (uint64_t i = 0; i < path::pfad_verben(p); i++) s += "MLQCZ"[path::pfad_verb(p, i)];
        return s;
    }
    std::vector<double> pts() const {
        std::vector<double> v;
        for (uint64_t i = 0; i < path::pfad_punkte(p); i++) {
            v.push_back(path::pfad_px(p, i));
            v.push_back(path::pfad_py(p, i));
        }
        return v;
    }
};

const uint8_t* u8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TEST(Pfad, ImplicitMovesAndCloses) {
    {
        P a;
        path::pfad_linie(a.p, 5, 6);
        EXPECT_EQ(a.verbs(), "ML");
        EXPECT_EQ(a.pts(), (std::vector<double>{0, 0, 5, 6}));
    }
    {
        P a;
        path::pfad_zug(a.p, 10, 10);
        path::pfad_linie(a.p, 20, 10);
        path::pfad_zu(a.p);
        path::pfad_zu(a.p);  // a second close appends nothing
        path::pfad_linie(a.p, 30, 30);
        EXPECT_EQ(a.verbs(), "MLZML");
        EXPECT_EQ(a.pts(), (std::vector<double>{10, 10, 20, 10, 10, 10, 30, 30}));
        EXPECT_EQ(path::pfad_anfang_x(a.p), 10);
        EXPECT_EQ(path::pfad_letzt_y(a.p), 30);
    }
    {
        P a;
        path::pfad_zu(a.p);
        EXPECT_EQ(path::pfad_ist_leer(a.p), 1);
        EXPECT_EQ(path::pfad_verb(a.p, 3), 0);
        EXPECT_EQ(path::pfad_px(a.p, 3), 0.0);
        path::pfad_zug(a.p, 1, 1);
        EXPECT_EQ(path::pfad_hat_flaeche(a.p), 0);
        path::pfad_quad(a.p, 1, 2, 3, 4);
        EXPECT_EQ(path::pfad_hat_flaeche(a.p), 1);
        path::pfad_leere(a.p);
        EXPECT_EQ(path::pfad_verben(a.p), 0u);
        EXPECT_EQ(path::pfad_letzt_x(a.p), 0.0);
        EXPECT_NE(a.p.points.cap, 0u);  // memory kept for the next shape
    }
}

TEST(Pfad, Shapes) {
    double k = path::kappa();
    struct Case {
        const char* name;
        void (*build)(Pfad&);
        const char* verbs;
        std::vector<double> pts;
    } cases[] = {
        {"rectangle", [](Pfad& p) { path::pfad_rechteck(p, 1, 2, 3, 4); }, "MLLLZ", {1, 2, 4, 2, 4, 6, 1, 6}},
        {"zero-width rectangle", [](Pfad& p) { path::pfad_rechteck(p, 1, 2, 0, 4); }, "", {}},
        {"rounded with rx 0", [](Pfad& p) { path::pfad_rund_rechteck(p, 0, 0, 10, 20, 0, 10); }, "MLLLZ",
         {0, 0, 10, 0, 10, 20, 0, 20}},
        {"circle of radius -1", [](Pfad& p) { path::pfad_kreis(p, 0, 0, -1); }, "", {}},
        {"ellipse", [](Pfad& p) { path::pfad_ellipse(p, 0, 0, 2, 1); }, "MCCCCZ",
         {2, 0, 2, k, 2 * k, 1, 0, 1, -2 * k, 1, -2, k, -2, 0, -2, -k, -2 * k, -1, 0, -1, 2 * k, -1, 2, -k, 2, 0}},
    };
    for (auto& c : cases) {
        P a;
        c.build(a.p);
        EXPECT_EQ(a.verbs(), c.verbs) << c.name;
        EXPECT_EQ(a.pts(), c.pts) << c.name;
    }
    // Radii beyond half the sides are clamped; the straight pieces stay with zero length.
    P r;
    path::pfad_rund_rechteck(r.p, 0, 0, 100, 40, 80, 80);
    EXPECT_EQ(r.verbs(), "MLCLCLCLCZ");
    auto v = r.pts();
    EXPECT_EQ(v[0], 50);  // move (x + rx, y)
    EXPECT_EQ(v[2], 50);  // line (R - rx, y): zero length
    EXPECT_EQ(v[9], 20);   // cubic end (R, y + ry)
    EXPECT_EQ(v[11], 20);  // line (R, B - ry): zero length
}

// Appends that cannot grow their buffers drop the whole verb and never write.
TEST(Pfad, RefusedGrowthWritesNothing) {
    const uint64_t huge = uint64_t(1) << 62;  // a capacity the buffer cannot grow beyond
    struct Case { const char* name; bool verbs_full; } cases[] = {{"points full", false}, {"verbs full", true}};
    for (auto& c : cases) {
        Pfad p;
        path::pfad_neu(p);
        path::pfad_zug(p, 1, 1);
        Buf keep = c.verbs_full ? p.verbs : p.points;
        Buf& full = c.verbs_full ? p.verbs : p.points;
        full = Buf{nullptr, huge, huge};  // any write would land on a null pointer
        path::pfad_linie(p, 2, 2);
        path::pfad_kubik(p, 1, 2, 3, 4, 5, 6);
        path::pfad_rund_rechteck(p, 0, 0, 10, 10, 2, 2);
        path::pfad_zu(p);
        path::punkt_an(p, 1, 2);
        if (!c.verbs_full) {
            EXPECT_EQ(p.verbs.len, 2u) << c.name;  // only the close, which owns no point, went in
            EXPECT_EQ(p.verbs.ptr[1], VERB_CLOSE) << c.name;
        }
        EXPECT_EQ(path::pfad_ok(p), 0) << c.name;
        EXPECT_EQ(p.cur_x, 1.0) << c.name;  // the state did not move either
        full = keep;
        path::pfad_frei(p);
    }
}

TEST(Arcs, CentreForm) {
    {
        P a;
        path::pfad_zug(a.p, 10, 0);
        path::pfad_bogen_mitte(a.p, 0, 0, 10, 10, 0, 0, 90);
        EXPECT_EQ(a.verbs(), "MCC");
        EXPECT_EQ(path::pfad_letzt_x(a.p), 0.0);
        EXPECT_EQ(path::pfad_letzt_y(a.p), 10.0);
        // Each half-quarter cubic's handles lie on the circle's tangents.
        auto v = a.pts();
        EXPECT_EQ(v[2], 10.0);
        EXPECT_NEAR(v[3], 10 * 4.0 / 3.0 * std::tan(M_PI / 16), 1e-12);
    }
    struct Case { double sweep; const char* verbs; } cases[] = {
        {0, "M"}, {89, "MC"}, {90, "MCC"}, {-360, "MCCCCC"}, {NAN, "M"}, {INFINITY, "M"}, {1e300, ""}};
    for (auto& c : cases) {
        P a;
        path::pfad_zug(a.p, 1, 0);
        path::pfad_bogen_mitte(a.p, 0, 0, 1, 1, 0, 0, c.sweep);
        if (c.sweep == 1e300) {
            EXPECT_EQ(path::pfad_verben(a.p), 65u);  // at most 64 pieces
        } else {
            EXPECT_EQ(a.verbs(), c.verbs) << c.sweep;
        }
    }
    P neg;
    path::pfad_zug(neg.p, 1, 0);
    path::pfad_bogen_mitte(neg.p, 0, 0, 1, 1, 0, 0, -360);
    EXPECT_LT(path::pfad_py(neg.p, 3), 0);  // the first piece runs towards negative angles (up)
}

TEST(Arcs, EndpointForm) {
    {
        P a;
        path::pfad_zug(a.p, 3, 4);
        path::pfad_bogen_zu(a.p, true, true, 100, 100, 0, 3, 4);
        EXPECT_EQ(a.verbs(), "M");
    }
    {
        P a;
        path::pfad_zug(a.p, 3, 4);
        path::pfad_bogen_zu(a.p, false, true, 0, 5, 0, 10, 4);
        EXPECT_EQ(a.verbs(), "ML");
    }
    // Radii too small scale up to a half circle about (5, 0); the sweep flag alone picks the side.
    for (int large = 0; large < 2; large++) {
        for (int sweep = 0; sweep < 2; sweep++) {
            P a;
            path::pfad_zug(a.p, 0, 0);
            path::pfad_bogen_zu(a.p, large, sweep, 1, 1, 0, 10, 0);
            ASSERT_EQ(a.verbs(), "MCCC") << large << sweep;  // 180 degrees: three pieces of 60
            // The second piece ends at 120 degrees from the start; clockwise on the y-down
            // screen (sweep set) runs over the top.
            double y = path::pfad_py(a.p, 6);
            EXPECT_NEAR(y, (sweep ? -5 : 5) * std::sqrt(3.0) / 2, 1e-9) << large << sweep;
            EXPECT_NEAR(path::pfad_px(a.p, 6), 7.5, 1e-9);
            EXPECT_EQ(path::pfad_px(a.p, 9), 10.0);
        }
    }
    // The pen lands exactly on the requested end point.
    P a;
    path::pfad_zug(a.p, 0.1, 0.7);
    path::pfad_bogen_zu(a.p, false, false, 3.3, 1.7, 33, 2.9, -1.3);
    EXPECT_EQ(path::pfad_letzt_x(a.p), 2.9);
    EXPECT_EQ(path::pfad_letzt_y(a.p), -1.3);
    EXPECT_NEAR(path::winkel(1, 0, 0, 1), 90, 0);
    EXPECT_NEAR(path::winkel(1, 0, -1, 0), 180, 0);
}

TEST(SvgPath, Commands) {
    struct Case {
        const char* d;
        int64_t result;
        const char* verbs;
        std::vector<double> pts;
    } cases[] = {
        {"", 1, "", {}},
        {" \n\t ", 1, "", {}},
        {"M 10 20 30 40", 1, "ML", {10, 20, 30, 40}},
        {"m 10 20 30 40", 1, "ML", {10, 20, 40, 60}},
        {"M0,0 L10,10 20,0", 1, "MLL", {0, 0, 10, 10, 20, 0}},
        {"M0 0 L10 10 , L20 20", 0, "ML", {0, 0, 10, 10}},
        {"M0 0 Q10 10 20 0 T40 0", 1, "MQQ", {0, 0, 10, 10, 20, 0, 30, -10, 40, 0}},
        {"M0 0 L10 10 T20 0", 1, "MLQ", {0, 0, 10, 10, 10, 10, 20, 0}},
        {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", 1, "MCC",
         {0, 0, 0, 10, 10, 10, 10, 0, 10, -10, 20, -10, 20, 0}},
        {"M0 0 Z 5 5", 0, "MZ", {0, 0}},
        {"L 1 1", 0, "", {}},
        {"5 5", 0, "", {}},
        {"M1 2 h3 v4 H0 V0 z", 1, "MLLLLZ", {1, 2, 4, 2, 4, 6, 0, 6, 0, 0}},
        {"M1 2 L3", 0, "M", {1, 2}},
        {"M1 2 X3 4", 0, "M", {1, 2}},
        {"M1 2 #", 0, "M", {1, 2}},
        {"M1-2-3.5.5", 1, "ML", {1, -2, -3.5, 0.5}},
        {"M0 0 A5 5 0 2 0 10 0", 0, "M", {0, 0}},
        {"M0 0 l1 1 z l1 0", 1, "MLZML", {0, 0, 1, 1, 0, 0, 1, 0}},
        {"M0 0 q1 1 2 0 t2 0", 1, "MQQ", {0, 0, 1, 1, 2, 0, 3, -1, 4, 0}},
    };
    for (auto& c : cases) {
        P a;
        EXPECT_EQ(path::zerteile_d(a.p, u8(c.d), std::strlen(c.d)), c.result) << c.d;
        EXPECT_EQ(a.verbs(), c.verbs) << c.d;
        EXPECT_EQ(a.pts(), c.pts) << c.d;
    }
    // Flags need no separators: both spellings read the same arc.
    P a, b;
    const char* d1 = "M0 0 A5 5 0 1 0 10 0";
    const char* d2 = "M0 0 A5 5 0 10 10 0";
    EXPECT_EQ(path::zerteile_d(a.p, u8(d1), std::strlen(d1)), 1);
    EXPECT_EQ(path::zerteile_d(b.p, u8(d2), std::strlen(d2)), 1);
    EXPECT_EQ(a.verbs(), b.verbs());
    EXPECT_EQ(a.pts(), b.pts());
    EXPECT_EQ(a.verbs(), "MCCC");
}

TEST(SvgPath, PointsLists) {
    struct Case {
        const char* text;
        bool close;
        int64_t result;
        const char* verbs;
        std::vector<double> pts;
    } cases[] = {
        {"10 20, 30 40 50", false, 1, "ML", {10, 20, 30, 40}},
        {",", false, 0, "", {}},
        {"", true, 0, "", {}},
        {" 1,2 3,4 5,6 ", true, 1, "MLLZ", {1, 2, 3, 4, 5, 6}},
        {"1 2 x 4", false, 1, "M", {1, 2}},
    };
    for (auto& c : cases) {
        P a;
        EXPECT_EQ(path::zerteile_punkte(a.p, u8(c.text), std::strlen(c.text), c.close), c.result) << c.text;
        EXPECT_EQ(a.verbs(), c.verbs) << c.text;
        EXPECT_EQ(a.pts(), c.pts) << c.text;
    }
}

TEST(PathOps, Bounds) {
    P a;
    double v[4] = {7, 7, 7, 7};
    Matrix id{1, 0, 0, 1, 0, 0};
    EXPECT_FALSE(path::pfad_grenzen(a.p, id, v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[0], 7);
    path::pfad_zug(a.p, 3, 4);
    EXPECT_TRUE(path::pfad_grenzen(a.p, id, v[0], v[1], v[2], v[3]));
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{3, 4, 3, 4}));
    path::pfad_kubik(a.p, 100, -50, 0, 0, 5, 5);  // control points widen the box
    Matrix twice{2, 0, 0, 2, 1, 1};
    EXPECT_TRUE(path::pfad_grenzen(a.p, twice, v[0], v[1], v[2], v[3]));
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{1, -99, 201, 11}));
}

TEST(PathOps, FillOutlineClosesEverySubpath) {
    std::vector<double> mem(12 * 10);
    Raster r;
    raster::raster_new(r);
    raster::raster_attach(r, mem.data(), mem.size() * 8);
    ASSERT_TRUE(raster::raster_begin(r, 10, 10, 100, 100));
    P a;
    path::pfad_zug(a.p, 0, 0);
    path::pfad_linie(a.p, 10, 0);
    path::pfad_linie(a.p, 10, 10);  // no close: the closing line (10, 10) -> (0, 0) is added
    Matrix shift{1, 0, 0, 1, 100, 100};
    path::pfad_an_raster(a.p, r, shift);
    raster::raster_finish(r);
    double sum = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) sum += raster::raster_cov(r, x, y);
    EXPECT_DOUBLE_EQ(sum, 50);
    EXPECT_EQ(raster::raster_cov(r, 9, 0), 1.0);
    EXPECT_EQ(raster::raster_cov(r, 5, 5), 0.5);
    EXPECT_EQ(raster::raster_cov(r, 0, 9), 0.0);

    // A Raster that is not ok gets no line and no curve.
    for (double& v : mem) v = 0;
    r.ok = 0;
    r.width = r.height = 10;  // even with a window left in place
    path::pfad_kreis(a.p, 105, 105, 3);
    path::pfad_an_raster(a.p, r, shift);
    for (double v : mem) EXPECT_EQ(v, 0.0);
}

TEST(PathOps, CopyAndFlatten) {
    P src, dst;
    path::pfad_linie(src.p, 1, 1);  // starts with an implicit move, copied as a move
    path::pfad_kopiere(dst.p, src.p);
    EXPECT_EQ(dst.verbs(), "ML");
    EXPECT_EQ(dst.pts(), (std::vector<double>{0, 0, 1, 1}));

    Matrix m{0, 1, -1, 0, 5, 0};
    path::pfad_zu(src.p);
    path::pfad_anhaenge(dst.p, src.p, m);
    EXPECT_EQ(dst.verbs(), "MLMLZ");
    EXPECT_EQ(path::pfad_px(dst.p, 3), 4.0);

    struct Case { const char* name; double scale; int lines; } cases[] = {
        {"scale 1", 1, 12}, {"scale 0 acts as 1", 0, 12}, {"negative scale acts as 1", -3, 12},
        {"NaN scale gives one piece", NAN, 1}, {"scale 4", 4, 23}};
    for (auto& c : cases) {
        P q, f;
        path::pfad_zug(q.p, 0, 0);
        path::pfad_quad(q.p, 10, 0, 10, 10);
        path::pfad_glaette(f.p, q.p, c.scale);
        EXPECT_EQ(path::pfad_verben(f.p), uint64_t(c.lines + 1)) << c.name;
        EXPECT_EQ(path::pfad_px(f.p, c.lines), 10.0) << c.name;
        EXPECT_EQ(path::pfad_py(f.p, c.lines), 10.0) << c.name;
    }
    P c, f;
    path::pfad_zug(c.p, 0, 0);
    path::pfad_kubik(c.p, 1e6, 0, 1e6, 0, 0, 0);
    path::pfad_kubik(c.p, 0, 0, 0, 0, 0, 0);  // all points equal: one line of zero length
    path::pfad_zu(c.p);
    path::pfad_glaette(f.p, c.p, 0.5);
    EXPECT_EQ(path::pfad_verben(f.p), 1u + 400 + 1 + 1);
    EXPECT_EQ(path::pfad_verb(f.p, 402), VERB_CLOSE);
    EXPECT_EQ(path::stuecke_fuer(0), 1);
    EXPECT_EQ(path::stuecke_fuer(INFINITY), 400);
    EXPECT_EQ(path::stuecke_fuer(-1), 1);

    // Naming one path for both sides changes nothing.
    uint64_t n = path::pfad_verben(c.p);
    path::pfad_glaette(c.p, c.p, 1);
    path::pfad_kopiere(c.p, c.p);
    path::pfad_anhaenge(c.p, c.p, m);
    EXPECT_EQ(path::pfad_verben(c.p), n);
}

// A walk over a record whose verbs claim more points than it holds stops instead of reading on.
TEST(PathOps, InconsistentRecordIsNotOverread) {
    P a;
    path::pfad_kreis(a.p, 0, 0, 5);
    a.p.points.len = 16 * 3;  // cut inside the first cubic
    P f;
    path::pfad_glaette(f.p, a.p, 1);
    EXPECT_EQ(f.verbs(), "M");
    double v[4];
    Matrix id{1, 0, 0, 1, 0, 0};
    EXPECT_TRUE(path::pfad_grenzen(a.p, id, v[0], v[1], v[2], v[3]));
}

}  // namespace
