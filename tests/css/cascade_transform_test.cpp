// Transform lists, transform-origin and the composed matrix, against hand-computed matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "css/cascade_paint.h"
#include "css/value_text.h"
#include "foundation/gc.h"

using testing_css::value_list;

namespace {

// Feeds CSS transform text to the cascade reader and checks the stored operations and the composed
// 2D matrix against values worked out by hand. The matrix cases share one path: fresh() makes a
// style with initial values, value_transform() fills its operation, argument and unit arrays, and
// transform_matrix() multiplies them out for a given box. Font-relative lengths are resolved in
// the first step, while percentages are stored and meet the box only in the second. The
// transform-origin cases use the same kind of style but read the stored fields directly.
constexpr double PI = 3.141592653589793;

// Sets the heap up only when it is not ready yet, so each test can run alone or after others. The
// checks are EXPECT because ASSERT returns without a value and compiles only in void functions.
Style* fresh() {
    if (!gc::heap_ready()) {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
    }
    Result<Style*> r = cascade::style_initial();
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

// Entries are in the order of the CSS matrix() arguments: x' = m[0]x + m[2]y + m[4] and y' = m[1]x
// + m[3]y + m[5]. The array starts uninitialised and relies on transform_matrix() to fill all six.
struct Matrix {
    double m[6];
};

// The value's list and its matrix on a box of 200 x 100.
bool read(const std::string& text, Style* s, Matrix* out) {
    // The last two arguments are the em and rem sizes in px, kept different so that a mix-up
    // shows: 2em gives 20 and 2rem gives 32.
    bool ok = cascade::value_transform(value_list(text), *s, 10, 16);
    // The matrix is computed even after a refusal, so callers must check the returned flag before
    // they trust a comparison.
    cascade::transform_matrix(out->m, s, 200, 100);
    return ok;
}

void expect_matrix(const Matrix& got, const double (&want)[6], const std::string& what) {
    for (int i = 0; i < 6; i++) EXPECT_NEAR(got.m[i], want[i], 1e-9) << what << " entry " << i;
}

// Functions with a 3D part are flattened: rotateX(60deg) only scales y by cos 60 = 0.5, and
// translateZ leaves the identity. For rotate3d the larger axis component decides: (1, 2, 0) gives
// the rotateY matrix, and the tie (1, 1, 0) gives the rotateX one. matrix3d is divided by its last
// argument, so 2,4,6,8,10,12 over 2 becomes 1 to 6; a last argument of 0 skips the division.
TEST(Transform, MatricesOfSingleFunctions) {
    const double c30 = std::cos(PI / 6), s30 = 0.5;
    struct Case {
        const char* text;
        double m[6];
    } cases[] = {
        {"none", {1, 0, 0, 1, 0, 0}},
        {"translate(50%, 10px)", {1, 0, 0, 1, 100, 10}},
        {"translate(10px)", {1, 0, 0, 1, 10, 0}},
        {"translate(10px 20px)", {1, 0, 0, 1, 10, 0}},  // one argument: only its first item is read
        {"translateX(2em)", {1, 0, 0, 1, 20, 0}},
        {"translateY(50%)", {1, 0, 0, 1, 0, 50}},
        {"translate3d(1px, 2rem, 30px)", {1, 0, 0, 1, 1, 32}},
        {"translateZ(100px)", {1, 0, 0, 1, 0, 0}},
        {"perspective(500px)", {1, 0, 0, 1, 0, 0}},
        {"scale(2)", {2, 0, 0, 2, 0, 0}},
        {"scale(50%)", {0.5, 0, 0, 0.5, 0, 0}},
        {"scale(2, 3)", {2, 0, 0, 3, 0, 0}},
        {"scaleX(2)", {2, 0, 0, 1, 0, 0}},
        {"scaleY(2)", {1, 0, 0, 2, 0, 0}},
        {"scale3d(2, 3, 4)", {2, 0, 0, 3, 0, 0}},
        {"scaleZ(4)", {1, 0, 0, 1, 0, 0}},
        {"rotate(90deg)", {0, 1, -1, 0, 0, 0}},
        {"rotateZ(0.25turn)", {0, 1, -1, 0, 0, 0}},
        {"rotateX(60deg)", {1, 0, 0, 0.5, 0, 0}},
        {"rotateY(60deg)", {0.5, 0, 0, 1, 0, 0}},
        {"rotate3d(0, 0, -1, 30deg)", {c30, -s30, s30, c30, 0, 0}},
        {"rotate3d(1, 1, 0, 30deg)", {1, 0, 0, c30, 0, 0}},
        {"rotate3d(1, 2, 0, 60deg)", {0.5, 0, 0, 1, 0, 0}},
        {"skewX(45deg)", {1, 0, 1, 1, 0, 0}},
        {"skewY(45deg)", {1, 1, 0, 1, 0, 0}},
        {"skew(45deg, 45deg)", {1, 1, 1, 1, 0, 0}},
        {"skewX(90deg)", {1, 0, 0, 1, 0, 0}},  // the tangent at the pole counts as 0
        {"matrix(1, 2, 3, 4, 5, 6)", {1, 2, 3, 4, 5, 6}},
        {"matrix3d(2,4,0,0, 6,8,0,0, 0,0,1,0, 10,12,0,2)", {1, 2, 3, 4, 5, 6}},
        {"matrix3d(2,4,0,0, 6,8,0,0, 0,0,1,0, 10,12,0,0)", {2, 4, 6, 8, 10, 12}},
    };
    for (const Case& c : cases) {
        Style* s = fresh();
        Matrix m;
        EXPECT_TRUE(read(c.text, s, &m)) << c.text;
        expect_matrix(m, c.m, c.text);
    }
}

// A style holds eight functions. A ninth valid one is accepted but not stored, so nine
// translations count 8, yet an invalid ninth item still refuses the whole list. A bare 0 is an
// angle while a bare 90 is not. A calc() mixing px and % is refused, whereas one of px alone
// passes, since a slot has one number and one unit code.
TEST(Transform, RejectedListsAndCounts) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t count;
    } cases[] = {
        {"none", true, 0},
        {"none rotate(10deg)", true, 0},
        {"rotate(10deg) scale(2)", true, 2},
        {"translate(1px) translate(1px) translate(1px) translate(1px) translate(1px) translate(1px) "
         "translate(1px) translate(1px) translate(1px)",
         true, 8},
        {"translate(1px) translate(1px) translate(1px) translate(1px) translate(1px) translate(1px) "
         "translate(1px) translate(1px) 5px",
         false, 0},
        {"rotate(10deg) 5px", false, 0},
        {"wobble(1)", false, 0},
        {"matrix(1, 0, 0, 1, 10px, 0)", false, 0},
        {"matrix(1, 0, 0, 1, 0)", false, 0},
        {"rotate3d(0, 0, 1)", false, 0},
        {"rotate(90)", false, 0},
        {"rotate(0)", true, 1},
        {"translate(red)", false, 0},
        {"translate()", false, 0},
        {"scale(1px)", false, 0},
        {"scale3d(2)", false, 0},
        {"ROTATE(1rad)", true, 1},
        {"translatex(1px)", true, 1},
        {"translate(calc(10px + 5px))", true, 1},
        {"translate(calc(10px + 5%))", false, 0},
    };
    for (const Case& c : cases) {
        Style* s = fresh();
        EXPECT_EQ(cascade::value_transform(value_list(c.text), *s, 16, 16), c.ok) << c.text;
        // After a refusal the stored count is left unchecked; only the return value is fixed for
        // those rows.
        if (c.ok) {
            EXPECT_EQ(s->transform_count, c.count) << c.text;
            EXPECT_EQ(s->has_transform, c.count > 0 ? 1u : 0u) << c.text;
        }
    }
}

// Each function owns six argument slots, so function n starts at slot 6n: scale at 6, translateY
// at 12. A percentage keeps its written number, 10 and not 0.1, until the box is known.
TEST(Transform, UnitCodesOfTheSlots) {
    Style* s = fresh();
    ASSERT_TRUE(cascade::value_transform(value_list("translate(50%, 2px) scale(2) translateY(10%)"), *s, 16, 16));
    EXPECT_EQ(s->transform_op[0], cascade::TOP_TRANSLATE);
    EXPECT_EQ(s->transform_arg_unit[0], cascade::UNIT_PCT);
    EXPECT_EQ(s->transform_arg_unit[1], cascade::UNIT_PX);
    EXPECT_EQ(s->transform_op[1], cascade::TOP_SCALE);
    EXPECT_EQ(s->transform_arg_unit[6], cascade::UNIT_NUMBER);
    EXPECT_EQ(s->transform_arg_unit[7], cascade::UNIT_NUMBER);
    EXPECT_EQ(s->transform_arg_unit[12], cascade::UNIT_PX);  // translateY: x is 0 px
    EXPECT_EQ(s->transform_arg_unit[13], cascade::UNIT_PCT);
    EXPECT_EQ(s->transform_arg[13], 10);
}

// The product is taken in list order, left times right. For skewX(45deg) scale(2, 3), the x-from-y
// entry is 1 * 3 = 3, while the reverse order would give 2 * 1 = 2.
TEST(Transform, CompositionAppliesTheLastFunctionFirst) {
    struct Case {
        const char* text;
        double m[6];
    } cases[] = {
        // translate(10px) rotate(90deg): (1, 0) -> rotate -> (0, 1) -> translate -> (10, 1).
        {"translate(10px) rotate(90deg)", {0, 1, -1, 0, 10, 0}},
        // rotate first, then translate: the translation is rotated.
        {"rotate(90deg) translate(10px)", {0, 1, -1, 0, 0, 10}},
        {"scale(2) translate(10px, 5px)", {2, 0, 0, 2, 20, 10}},
        {"translate(10px, 5px) scale(2)", {2, 0, 0, 2, 10, 5}},
        // matrix(1,2,3,4,5,6) x matrix(2,0,0,2,1,1) = (2, 4, 6, 8, 1+3+5, 2+4+6)
        {"matrix(1, 2, 3, 4, 5, 6) matrix(2, 0, 0, 2, 1, 1)", {2, 4, 6, 8, 9, 12}},
        {"skewX(45deg) scale(2, 3)", {2, 0, 3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        Style* s = fresh();
        Matrix m;
        ASSERT_TRUE(read(c.text, s, &m)) << c.text;
        expect_matrix(m, c.m, c.text);
    }
    Style* s = fresh();
    Matrix m;
    ASSERT_TRUE(read("translate(10px) rotate(90deg)", s, &m));
    // Maps the point (1, 0) through the matrix, which ties the entry order to its geometric
    // meaning: a transposed matrix would send it elsewhere.
    EXPECT_NEAR(m.m[0] * 1 + m.m[2] * 0 + m.m[4], 10, 1e-9);
    EXPECT_NEAR(m.m[1] * 1 + m.m[3] * 0 + m.m[5], 1, 1e-9);
}

TEST(Transform, MatrixStaysFinite) {
    // Huge factors, arguments and boxes never give an infinite or NaN entry.
    const char* texts[] = {"scale(1e999)",
                           "scale(1e300) scale(1e300) scale(1e300) scale(1e300)",
                           "translate(1e999px, -1e999px)",
                           "matrix3d(1e300,1,0,0, 1,1,0,0, 0,0,1,0, 1e300,1,0,1e-300)",
                           "rotate(1e999deg)",
                           "skew(1e300deg, -1e300turn)",
                           "translate(50%, 50%)"};
    for (const char* t : texts) {
        Style* s = fresh();
        Matrix m;
        (void)cascade::value_transform(value_list(t), *s, 16, 16);
        // 48 is eight functions times six slots, so slots the text never filled are checked too.
        for (int i = 0; i < 48; i++) EXPECT_TRUE(std::isfinite(s->transform_arg[i])) << t;
        // The box itself is extreme here: 50% of an infinite height has to be capped as well.
        cascade::transform_matrix(m.m, s, 1e308, INFINITY);
        for (double e : m.m) EXPECT_TRUE(std::isfinite(e)) << t;
    }
    // A style written by someone else (the animation engine) with a NaN still gives a finite matrix.
    Style* s = fresh();
    // Writing the fields directly bypasses the reader, so only the guards inside
    // transform_matrix() are left to catch the NaN.
    s->transform_count = 1;
    s->transform_op[0] = cascade::TOP_MATRIX;
    for (int i = 0; i < 6; i++) s->transform_arg[i] = NAN;
    Matrix m;
    cascade::transform_matrix(m.m, s, 10, 10);
    for (double e : m.m) EXPECT_TRUE(std::isfinite(e));
    // A null style is allowed and yields the identity.
    cascade::transform_matrix(m.m, nullptr, 10, 10);
    expect_matrix(m, {1, 0, 0, 1, 0, 0}, "no style");
}

TEST(Transform, TanAndNumberOrPercent) {
    EXPECT_NEAR(cascade::tan_of(PI / 4), 1, 1e-9);
    // PI / 2 as a double lies just beside the pole, where std::tan gives about 1.6e16; the exact 0
    // therefore has to come from a special case.
    EXPECT_EQ(cascade::tan_of(PI / 2), 0);
    EXPECT_EQ(cascade::tan_of(-PI / 2), 0);
    double v = 7;
    EXPECT_TRUE(cascade::number_or_percent(testing_css::value_one("25%"), &v));
    EXPECT_EQ(v, 0.25);
    EXPECT_TRUE(cascade::number_or_percent(testing_css::value_one("-3"), &v));
    EXPECT_EQ(v, -3);
    EXPECT_FALSE(cascade::number_or_percent(testing_css::value_one("3px"), &v));
    // The refused 3px leaves the output alone, so the -3 of the call before is still there.
    EXPECT_EQ(v, -3);
}

// Unit code 0 is px and 1 is a percentage. Keywords find their own axis, so "top left" equals
// "left top", and an axis not named falls back to 50%. A third value is ignored, and an unknown
// word is passed over: "foo 2em" puts 2 * 10 = 20 px on x.
TEST(TransformOrigin, KeywordsAndLengths) {
    struct Case {
        const char* text;
        double x;
        uint32_t ux;
        double y;
        uint32_t uy;
    } cases[] = {
        {"left", 0, 1, 50, 1},           {"right bottom", 100, 1, 100, 1}, {"10px", 10, 0, 50, 1},
        {"top 10px", 50, 1, 10, 0},      {"center left", 0, 1, 50, 1},     {"left top", 0, 1, 0, 1},
        {"top left", 0, 1, 0, 1},        {"bottom right", 100, 1, 100, 1}, {"10px 20% 30px", 10, 0, 20, 1},
        {"inherit", 50, 1, 50, 1},       {"initial", 50, 1, 50, 1},        {"foo 2em", 20, 0, 50, 1},
        {"center center", 50, 1, 50, 1}, {"25% top", 25, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Style* s = fresh();
        // Seeds both values with 7, which no row expects, so an axis the reader fails to write is
        // noticed.
        s->transform_origin[0] = s->transform_origin[1] = 7;
        cascade::value_transform_origin(value_list(c.text), *s, 10, 16);
        EXPECT_EQ(s->transform_origin[0], c.x) << c.text;
        EXPECT_EQ(s->transform_origin_unit[0], c.ux) << c.text;
        EXPECT_EQ(s->transform_origin[1], c.y) << c.text;
        EXPECT_EQ(s->transform_origin_unit[1], c.uy) << c.text;
    }
}

}  // namespace
