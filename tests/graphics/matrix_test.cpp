/*
 * Checks the degree-based maths, the affine Matrix operations and the text scanners of
 * graphics/matrix.h, mostly through tables of inputs and expected results. Results fixed by a rule
 * are compared exactly, while series results are compared with the standard library within a
 * tolerance. The scanners share one calling pattern: bytes, a length and a position that moves
 * forward past what was read. The transform parser at the end draws on the same behaviour, so a
 * change to number, separator or product rules can show up there too.
 */
#include "graphics/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// NaN never equals itself, so the NaN cases pass only if the function returns its plain fallback,
// such as 0.
const double NaN = std::nan("");

// Quarter turns must be exact: going through radians, the sine of 180 degrees would leave about
// 1.2e-16 instead of 0. The tangent is capped at positive 1e16 for both 90 and 270.
TEST(DegreeMaths, ExactAnswersByRule) {
    struct Case { const char* what; double got, want; } cases[] = {
        {"sin 90", matrix::m_sin(90), 1},      {"sin 450", matrix::m_sin(450), 1},
        {"sin -270", matrix::m_sin(-270), 1},  {"sin 180", matrix::m_sin(180), 0},
        {"sin -180", matrix::m_sin(-180), 0},  {"sin 270", matrix::m_sin(270), -1},
        {"sin -90", matrix::m_sin(-90), -1},   {"cos 90", matrix::m_cos(90), 0},
        {"cos 0", matrix::m_cos(0), 1},        {"cos 180", matrix::m_cos(180), -1},
        {"tan 90", matrix::m_tan(90), 1e16},   {"tan 270", matrix::m_tan(270), 1e16},
        {"tan 45", matrix::m_tan(45), 1},      {"norm 720", matrix::grad_norm(720), 0},
        {"norm -30", matrix::grad_norm(-30), 330}, {"norm -360", matrix::grad_norm(-360), 0},
        {"norm NaN", matrix::grad_norm(NaN), 0},   {"sqrt 4", matrix::m_sqrt(4), 2},
        {"sqrt 0.25", matrix::m_sqrt(0.25), 0.5},  {"sqrt -1", matrix::m_sqrt(-1), 0},
        {"sqrt NaN", matrix::m_sqrt(NaN), 0},      {"sqrt 0", matrix::m_sqrt(0), 0},
        {"floor -0.5", matrix::m_floor(-0.5), -1}, {"floor 2", matrix::m_floor(2.0), 2},
        {"floor 1e16", matrix::m_floor(1e16), 1e16}, {"ceil 0.2", matrix::m_ceil(0.2), 1},
        {"ceil -0.2", matrix::m_ceil(-0.2), 0},    {"atan 1", matrix::atan_pos_grad(1), 45},
        {"atan 1e18", matrix::atan_pos_grad(1e18), 90}, {"atan 0", matrix::atan_pos_grad(0), 0},
        {"atan2 (0,-1)", matrix::m_atan2_grad(0, -1), 180},
        {"atan2 (-1,0)", matrix::m_atan2_grad(-1, 0), -90},
        {"atan2 (0,0)", matrix::m_atan2_grad(0, 0), 0},
        {"atan2 (1,-1)", matrix::m_atan2_grad(1, -1), 135},
        {"atan2 (-1,-1)", matrix::m_atan2_grad(-1, -1), -135},
        {"atan2 NaN", matrix::m_atan2_grad(NaN, 1), 0},
        {"abs -3", matrix::m_abs(-3), 3},
    };
    // 0 and -0 compare equal here, so the sign of a zero needs the separate signbit check below.
    for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_TRUE(std::signbit(matrix::m_abs(-0.0)));  // -0 comes back unchanged
}

TEST(DegreeMaths, SeriesAndAccuracy) {
    double pi = 3.141592653589793;
    // Exact equality pins the choice of series: 30 degrees goes straight into the sine series,
    // while 60 uses the cosine series of the complement, 90 - 60 = 30 degrees in radians.
    EXPECT_EQ(matrix::m_sin(30), matrix::reihe_sin(30 * pi / 180));
    EXPECT_EQ(matrix::m_sin(60), matrix::reihe_cos(1.5707963267948966 - 60 * pi / 180));
    // Covers just over two turns each way, so reduction of negative and large angles is exercised.
    // Steps of 0.75 from -725 never land on a multiple of 90; the table above covers those.
    for (double a = -725; a <= 725; a += 0.75) {
        EXPECT_NEAR(matrix::m_sin(a), std::sin(a * pi / 180), 1e-14) << a;
        EXPECT_NEAR(matrix::m_cos(a), std::cos(a * pi / 180), 1e-14) << a;
    }
    for (double t = -50; t <= 50; t += 0.37)
        EXPECT_NEAR(matrix::m_atan_grad(t), std::atan(t) * 180 / pi, 1e-12) << t;
    // Steps of 0.5 are exact, so both axes are hit as well as all four quadrants. The origin is
    // left to the table above.
    for (double y = -3; y <= 3; y += 0.5)
        for (double x = -3; x <= 3; x += 0.5)
            if (x != 0 || y != 0) {
                EXPECT_NEAR(matrix::m_atan2_grad(y, x), std::atan2(y, x) * 180 / pi, 1e-12);
            }
    double roots[] = {2, 3, 1e-300, 5e-324, 1e300, 0.5, 123456.789};
    // The tolerance scales with the root, because a fixed one would accept 0 as the root of
    // 1e-300.
    for (double v : roots) EXPECT_NEAR(matrix::m_sqrt(v), std::sqrt(v), std::sqrt(v) * 1e-15) << v;
}

// Compares all six fields exactly, so a NaN in any of them fails.
void expect_mat(const Matrix& m, Matrix w, const std::string& what) {
    EXPECT_EQ(m.a, w.a) << what;
    EXPECT_EQ(m.b, w.b) << what;
    EXPECT_EQ(m.c, w.c) << what;
    EXPECT_EQ(m.d, w.d) << what;
    EXPECT_EQ(m.e, w.e) << what;
    EXPECT_EQ(m.f, w.f) << what;
}

TEST(Matrix, ProductsRotationsInverse) {
    Matrix t, s, ts, st;
    matrix::mat_verschiebe(t, 10, 0);
    matrix::mat_skaliere(s, 2, 2);
    // The right operand acts first: with ts, (1,1) is scaled to (2,2) and then moved to (12,2);
    // with st it is moved to (11,1) and then scaled to (22,2).
    matrix::mat_mal(ts, t, s);
    matrix::mat_mal(st, s, t);
    EXPECT_EQ(matrix::mat_x(ts, 1, 1), 12);
    EXPECT_EQ(matrix::mat_y(ts, 1, 1), 2);
    EXPECT_EQ(matrix::mat_x(st, 1, 1), 22);
    matrix::mat_mal(t, t, s);  // the result may replace an operand
    expect_mat(t, ts, "in place");

    Matrix m;
    expect_mat(matrix::mat_drehe(m, 90), {0, 1, -1, 0, 0, 0}, "rotate 90");
    expect_mat(matrix::mat_drehe(m, 180), {-1, 0, 0, -1, 0, 0}, "rotate 180");
    // The centre must stay fixed: x = -10 + e = 10 gives e = 20, and y = 10 + f = 10 gives f = 0.
    expect_mat(matrix::mat_drehe_um(m, 90, 10, 10), {0, 1, -1, 0, 20, 0}, "rotate about");
    EXPECT_EQ(matrix::mat_neige_x(m, 90).c, 1e16);
    EXPECT_EQ(matrix::mat_neige_y(m, 45).b, 1);

    bool ok = false;
    Matrix src{2, 0, 0, 2, 10, 20};
    expect_mat(matrix::mat_kehr(m, src, ok), {0.5, 0, 0, 0.5, -5, -10}, "inverse");
    EXPECT_TRUE(ok);
    // The determinant is 1*4 - 2*2 = 0, so the result is the identity and ok reports the failure.
    expect_mat(matrix::mat_kehr(m, Matrix{1, 2, 2, 4, 0, 0}, ok), {1, 0, 0, 1, 0, 0}, "singular");
    EXPECT_FALSE(ok);
    // Set to true again so that the false expected below must come from the NaN call.
    ok = true;
    expect_mat(matrix::mat_kehr(m, Matrix{NaN, 0, 0, 1, 0, 0}, ok), {1, 0, 0, 1, 0, 0}, "NaN");
    EXPECT_FALSE(ok);
    matrix::mat_kehr(src, src, ok);  // in place
    expect_mat(src, {0.5, 0, 0, 0.5, -5, -10}, "inverse in place");

    EXPECT_EQ(matrix::mat_laengenmass(Matrix{3, 0, 0, 3, 0, 0}), 3);
    // A mirroring matrix has a negative determinant, here -4, yet its length scale stays positive.
    EXPECT_EQ(matrix::mat_laengenmass(Matrix{-2, 0, 0, 2, 0, 0}), 2);
    EXPECT_EQ(matrix::mat_laengenmass(Matrix{NaN, 0, 0, 2, 0, 0}), 0);
    Matrix six{1, 2, 3, 4, 5, 6};
    // An index past the last field reads the last field, f.
    EXPECT_EQ(matrix::mat_hole(six, 7), 6);
    EXPECT_EQ(matrix::mat_hole(six, 2), 3);
    EXPECT_TRUE(matrix::mat_ist_eins(matrix::mat_eins(m)));
    EXPECT_FALSE(matrix::mat_ist_eins(Matrix{1, 0, 0, 1, 0, NaN}));
    EXPECT_EQ(matrix::mat_determinante(six), -2);
}

// Keeps a text together with its read position; the pointer from p() is valid only while text
// lives unchanged.
struct Scan {
    std::string text;
    uint64_t pos = 0;
    const uint8_t* p() const { return reinterpret_cast<const uint8_t*>(text.data()); }
};

TEST(Scanners, Numbers) {
    // The end column is the position after the call: an incomplete exponent is left unread, so
    // "1e" ends at 1, and a failed read leaves the position at 0.
    struct Case {
        const char* text;
        bool ok;
        double value;
        uint64_t end;
    } cases[] = {
        {"-.5e1", true, -5, 5},   {"1e", true, 1, 1},       {"1e+x", true, 1, 1},
        {".", false, 0, 0},       {"+", false, 0, 0},       {"5.", true, 5, 2},
        {"1e400", true, 1e308, 5}, {"1e1234567", true, 1e308, 9}, {"10px", true, 10, 2},
        {"1.5.5", true, 1.5, 3},  {"", false, 0, 0},        {"-0", true, -0.0, 2},
        {"007", true, 7, 3},      {"2E-2", true, 0.02, 4},  {"x1", false, 0, 0},
    };
    for (auto& c : cases) {
        Scan s{c.text};
        // Starts as the opposite of the expected flag, so a call that never sets it fails.
        bool ok = !c.ok;
        double v = matrix::zahl(s.p(), s.text.size(), s.pos, ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(s.pos, c.end) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // 1e-400 counts as 1e-324: the value underflows to 0.
    Scan tiny{"1e-400"};
    bool ok;
    EXPECT_EQ(matrix::zahl(tiny.p(), 6, tiny.pos, ok), 0.0);
    EXPECT_EQ(tiny.pos, 6u);
    Scan neg0{"-0"};
    EXPECT_TRUE(std::signbit(matrix::zahl(neg0.p(), 2, neg0.pos, ok)));
    // A fraction longer than any double stays a finite number near its value.
    Scan longf{"0." + std::string(400, '9')};
    double v = matrix::zahl(longf.p(), longf.text.size(), longf.pos, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(longf.pos, longf.text.size());
    EXPECT_NEAR(v, 1.0, 1e-12);

    Scan sep{" , ,1"};
    // At most one comma is skipped along with the blanks around it, so the position stops at the
    // second comma, index 3.
    matrix::ueberspringe_trenner(sep.p(), 5, sep.pos);
    EXPECT_EQ(sep.pos, 3u);
    EXPECT_TRUE(matrix::wort_passt(reinterpret_cast<const uint8_t*>("scale("), 6, 0, "scale", 5));
    EXPECT_FALSE(matrix::wort_passt(reinterpret_cast<const uint8_t*>("scal"), 4, 0, "scale", 5));
}

// A trailing comma is accepted only while another number would still be allowed: "(1,2,)" fails
// with a maximum of 2 but gives two numbers with a maximum of 3.
TEST(Scanners, ArgumentLists) {
    struct Case {
        const char* text;
        uint64_t min, max;
        bool ok;
        uint64_t count;
    } cases[] = {
        {"(1,2,)", 1, 2, false, 0}, {"(1,2,)", 1, 3, true, 2}, {"(,1)", 1, 2, true, 1},
        {"( 1 2 3 )", 1, 2, false, 0}, {"()", 1, 2, false, 0}, {"(1", 1, 2, false, 0},
        {"1)", 1, 2, false, 0},     {"  (4)", 1, 1, true, 1}, {"(1,,2)", 1, 2, false, 0},
    };
    for (auto& c : cases) {
        Scan s{c.text};
        // Must hold at least max numbers; the largest max in the table is 3.
        double out[6];
        uint64_t n = 99;
        bool ok = matrix::klammer_zahlen(s.p(), s.text.size(), s.pos, out, c.min, c.max, n);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n, c.count) << c.text;
        }
    }
}

// Transforms multiply from left to right, so "scale(2) translate(1 1)" moves by 2. One bad entry
// discards the whole list: "translate(5) foo(1)" gives the identity, not a move by 5.
TEST(Scanners, TransformLists) {
    struct Case {
        const char* text;
        Matrix want;
    } cases[] = {
        {"translate(10)", {1, 0, 0, 1, 10, 0}},
        {"scale(2)", {2, 0, 0, 2, 0, 0}},
        {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}},
        {"rotate(90 10 10)", {0, 1, -1, 0, 20, 0}},
        {"rotate(90, 10)", {0, 1, -1, 0, 0, 0}},
        {"skewX(45)", {1, 0, 1, 1, 0, 0}},
        {"skewY(90)", {1, 1e16, 0, 1, 0, 0}},
        {"translate(5) foo(1)", {1, 0, 0, 1, 0, 0}},
        {"scale(1 2 3)", {1, 0, 0, 1, 0, 0}},
        {"matrix(1 0 0 1 0)", {1, 0, 0, 1, 0, 0}},
        {"Scale(2)", {1, 0, 0, 1, 0, 0}},
        {"rotate(90),,scale(2)", {0, 2, -2, 0, 0, 0}},
        {"scale(1,2,)", {1, 0, 0, 1, 0, 0}},
        {"translate(1,)", {1, 0, 0, 1, 1, 0}},
        {"", {1, 0, 0, 1, 0, 0}},
        {" \t\n ", {1, 0, 0, 1, 0, 0}},
        {"matrix(1,2,3,4,5,6)", {1, 2, 3, 4, 5, 6}},
        {"translat(1)", {1, 0, 0, 1, 0, 0}},
        {"translate", {1, 0, 0, 1, 0, 0}},
        {"scale(2) translate(1 1)", {2, 0, 0, 2, 2, 2}},
    };
    for (auto& c : cases) {
        // Filled with 7 so that a field left unwritten shows up, even for empty or rejected text.
        Matrix m{7, 7, 7, 7, 7, 7};
        matrix::zerteile_transform(m, reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
        expect_mat(m, c.want, c.text);
    }
}

}  // namespace
