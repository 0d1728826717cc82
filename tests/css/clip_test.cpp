/*
 * Exercises CSS clip shapes from text to Form and back, including comparison and interpolation.
 * Text is turned into component values, read into a Form, copied without those component values to
 * get the computed form, and written out again. The helpers follow this path, so a table row can
 * compare plain strings. Invalid input shows up as a null Form with status 0, which is why tests
 * check the status and the pointer separately. Unless a case says otherwise, em and rem are 16
 * pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "css/cascade_values.h"
#include "css/clip.h"
#include "css/value_text.h"
#include "foundation/mem.h"
#include "html/node.h"

using testing_css::value_list;
using testing_css::value_one;

namespace {

// Null means that the text is not a valid shape, while a nonzero status means that reading itself
// failed. Callers must test the pointer before using it.
Form* read(const char* text) {
    Result<Form*> r = clip::form_lesen(value_list(text), 16, 16);
    EXPECT_EQ(r.status, 0u) << text;
    return r.value;
}

// Reads by the grammar of the older clip property, which accepts auto and a rect() with commas but
// not the shapes that read() takes.
Form* read_clip(const char* text) {
    Result<Form*> r = clip::form_lesen_clip(value_list(text), 16, 16);
    EXPECT_EQ(r.status, 0u) << text;
    return r.value;
}

// Copies the chain into a string so that a failed comparison prints readable text.
std::string text_of(const Chain* c) {
    std::string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
    return s;
}

// A reference box may stand before or after a shape, or alone, but there may be one box and one
// shape at most, and none and url() take no box. Inset offsets may be negative, radii and sizes
// may not.
TEST(Clip, ValidityAndKinds) {
    // art is signed here so that -1 can mark invalid text. A box of 0 means that none was written;
    // border-box is 1 and view-box is 7. Writing border-box explicitly therefore gives a different
    // record from leaving it out.
    struct Case {
        const char* text;
        int art;  // -1: invalid
        uint32_t box;
    } cases[] = {
        {"none", 0, 0},
        {"none border-box", -1, 0},
        {"url(#a)", 6, 0},
        {"url(\"#b\")", 6, 0},
        {"url(#a) border-box", -1, 0},
        {"url(foo)", 6, 0},
        {"URL(12)", 6, 0},
        {"url(\"a\") url(\"b\")", -1, 0},
        {"border-box", 8, 1},
        {"circle() border-box", 2, 1},
        {"view-box circle()", 2, 7},
        {"border-box padding-box", -1, 0},
        {"circle() circle()", -1, 0},
        {"square(10px)", -1, 0},
        {"", -1, 0},
        {"inset(10px)", 1, 0},
        {"inset(1px 2px 3px 4px 5px)", -1, 0},
        {"inset(-5px)", 1, 0},
        {"inset(10px round -1px)", -1, 0},
        {"inset(round 1px)", -1, 0},
        {"inset(10px round)", -1, 0},
        {"inset(10px round 1px / 2px / 3px)", -1, 0},
        {"circle()", 2, 0},
        {"circle(farthest-side)", 2, 0},
        {"circle(10% at left)", 2, 0},
        {"circle(10px 20px)", -1, 0},
        {"circle(at)", -1, 0},
        {"circle(-1px)", -1, 0},
        {"circle(10vw)", -1, 0},
        {"circle(at center left)", -1, 0},
        {"circle(at 10px left)", -1, 0},
        {"circle(at left right)", -1, 0},
        {"circle(at 1px 2px 3px)", -1, 0},
        {"ellipse(10px)", -1, 0},
        {"ellipse(10px 20px at 0 0)", 3, 0},
        {"ellipse()", 3, 0},
        {"polygon(0 0, 100% 0, 50% 100%)", 4, 0},
        {"polygon(evenodd 0 0)", -1, 0},
        {"polygon(round 10%, 0 0)", -1, 0},
        {"polygon(0 0,)", -1, 0},
        {"polygon()", -1, 0},
        {"polygon(0)", -1, 0},
        {"path(\"  \")", -1, 0},
        {"path(\"M0 0\")", 5, 0},
        {"path(evenodd \"M0 0\")", -1, 0},
        {"path(\"M0 0\" x)", -1, 0},
        {"xywh(0 0 10px 10px)", 10, 0},
        {"xywh(0 0 -1px 10px)", -1, 0},
        {"xywh(0 0 10px)", -1, 0},
        {"rect(auto 10px auto 10px)", 11, 0},
        {"rect(1px, 2px, 3px, 4px)", -1, 0},
        {"inset(calc(10px + 5px))", 1, 0},
        {"inset(calc(10px + 10%))", -1, 0},
    };
    for (const Case& c : cases) {
        Form* f = read(c.text);
        // For invalid text there is no record whose fields could be compared, so the case ends
        // here.
        if (c.art < 0) {
            EXPECT_EQ(f, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.text;
        EXPECT_EQ(f->art, uint32_t(c.art)) << c.text;
        EXPECT_EQ(f->box, c.box) << c.text;
    }
    // A null value list is treated like invalid text, not as an error.
    EXPECT_EQ(clip::form_lesen(nullptr, 16, 16).value, nullptr);
}

// The tokenizer never makes a url function without a string, so this one is built by hand.
TEST(Clip, UrlFunctionNeedsString) {
    // Assembles url(12) as a function node: the name goes into its value and the argument becomes
    // its first kid.
    Result<Cv*> fn = cv::cv_new(cv::FUNCTION);
    ASSERT_EQ(fn.status, 0u);
    Result<Chain*> name = cv::chain_from_ascii(reinterpret_cast<const uint8_t*>("url"), 3);
    ASSERT_EQ(name.status, 0u);
    gc::set(fn.value, &fn.value->value, name.value);
    Cv* number = value_one("12");
    ASSERT_EQ(cv::kids_append(fn.value, number), 0u);
    // The first kid is a number, so the function is refused.
    EXPECT_EQ(clip::form_lesen(fn.value, 16, 16).value, nullptr);
    Cv* text = value_one("\"#x\"");
    Result<Cv*> good = cv::cv_new(cv::FUNCTION);
    ASSERT_EQ(good.status, 0u);
    // The name chain is shared by both functions; what differs is the first kid, now a string.
    gc::set(good.value, &good.value->value, name.value);
    ASSERT_EQ(cv::kids_append(good.value, text), 0u);
    ASSERT_EQ(cv::kids_append(good.value, number), 0u);  // later kids are not looked at
    Form* f = clip::form_lesen(good.value, 16, 16).value;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->art, clip::ART_URL);
    EXPECT_EQ(text_of(f->text), "#x");
}

TEST(Clip, ShapeFields) {
    // With three values the left side takes the right one's: werte[3] becomes 2, and the token
    // pointer is shared too, so the specified text can be written for both sides.
    Form* f = read("inset(1px 2px 3px)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->werte[3], 2);
    EXPECT_EQ(f->token[3], f->token[1]);

    // An inset keeps the mark for rounding even when the radius is 0. Polygon and xywh further
    // down drop it.
    f = read("inset(10px round 0)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rund, 1u);

    // The slash separates horizontal from vertical radii. One value on either side is spread over
    // the four corners, so index 2 sees it as well, each with its own unit.
    f = read("inset(10px round 5px / 10%)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->radien_h[2], 5);
    EXPECT_EQ(f->radien_h_einheiten[2], clip::EINHEIT_PX);
    EXPECT_EQ(f->radien_v[2], 10);
    EXPECT_EQ(f->radien_v_einheiten[2], clip::EINHEIT_PCT);

    // radius1_wort says whether the radius is a length or a keyword, so radius1 counts here
    // because it is RADIUS_LAENGE. Position keywords are kept beside the numbers they stand for:
    // left gives 0 and still remembers STELLE_LEFT.
    f = read("circle(10px at left top)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->radius1_wort, clip::RADIUS_LAENGE);
    EXPECT_EQ(f->radius1, 10);
    EXPECT_EQ(f->stelle_da, 1u);
    EXPECT_EQ(f->stelle_x, 0);
    EXPECT_EQ(f->stelle_x_wort, clip::STELLE_LEFT);
    EXPECT_EQ(f->stelle_y_wort, clip::STELLE_TOP);

    // top names the vertical axis, so 10px becomes y, and x keeps its default of 50%.
    f = read("circle(at top 10px)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stelle_x, 50);
    EXPECT_EQ(f->stelle_x_einheit, clip::EINHEIT_PCT);
    EXPECT_EQ(f->stelle_y, 10);
    EXPECT_EQ(f->stelle_y_einheit, clip::EINHEIT_PX);

    // The keywords come in vertical, horizontal order and must still land on their own axes, each
    // as 100.
    f = read("circle(at bottom right)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stelle_x, 100);
    EXPECT_EQ(f->stelle_y, 100);

    // x is 50 although no position was written; stelle_da is what tells a default centre from an
    // explicit one.
    f = read("circle()");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->radius1_wort, clip::RADIUS_CLOSEST);
    EXPECT_EQ(f->stelle_da, 0u);
    EXPECT_EQ(f->stelle_x, 50);

    // Coordinates keep separate units, so one point can mix px and %. Point indices start at 0, so
    // index 1 is "10px 20%".
    f = read("polygon(evenodd, 0 0, 10px 20%)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->regel, clip::REGEL_EVENODD);
    ASSERT_EQ(clip::form_punkte(f), 2u);
    EXPECT_EQ(clip::form_punkt_x(f, 1), 10);
    EXPECT_EQ(clip::form_punkt_y(f, 1), 20);

    f = read("polygon(round 5px, 0 0)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rund, 1u);
    EXPECT_EQ(f->radien_h[0], 5);
    // A polygon radius of zero rounds nothing, so the mark stays 0.
    f = read("polygon(round 0px, 0 0)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rund, 0u);

    // The path text is stored as it was written; its spacing is tidied when the form is written
    // out.
    f = read("path(evenodd, \"M 0 0 L 1 1\")");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->regel, clip::REGEL_EVENODD);
    EXPECT_EQ(text_of(f->text), "M 0 0 L 1 1");

    f = read("xywh(0 0 10px 10px round 0)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rund, 0u);
    // Sides are numbered from the top clockwise. auto_ marks the sides without a length, here 0
    // and 2.
    f = read("rect(auto 10px auto 10px round 2px)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->auto_[0], 1u);
    EXPECT_EQ(f->auto_[1], 0u);
    EXPECT_EQ(f->rund, 1u);
}

// Unlike the rect() of the shape grammar, this one requires commas and exactly four entries, and
// refuses percentages. Negative lengths and auto are allowed.
TEST(Clip, LegacyClipAndRule) {
    Form* f = read_clip("auto");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->art, clip::ART_AUTO);
    f = read_clip("rect(1px, 2px, auto, -4px)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->art, clip::ART_RECT_ALT);
    EXPECT_EQ(f->werte[3], -4);
    EXPECT_EQ(f->auto_[2], 1u);
    // The legacy reader keeps numbers but no component values, so its text is written from the
    // numbers.
    EXPECT_EQ(f->token[0], nullptr);
    for (const char* bad : {"rect(1px 2px 3px 4px)", "rect(10%, 0, 0, 0)", "rect(1px, 2px, 3px)",
                            "rect(1px, 2px, 3px, 4px, 5px)", "auto auto", "none", ""})
        EXPECT_EQ(read_clip(bad), nullptr) << bad;

    // The fill rule must be a single word. Case and surrounding spaces do not matter, and anything
    // else, an empty or null list included, gives REGEL_UNGUELTIG.
    EXPECT_EQ(clip::regel_lesen(value_list("Evenodd")), clip::REGEL_EVENODD);
    EXPECT_EQ(clip::regel_lesen(value_list(" nonzero ")), clip::REGEL_NONZERO);
    EXPECT_EQ(clip::regel_lesen(value_list("evenodd nonzero")), clip::REGEL_UNGUELTIG);
    EXPECT_EQ(clip::regel_lesen(value_list("")), clip::REGEL_UNGUELTIG);
    EXPECT_EQ(clip::regel_lesen(nullptr), clip::REGEL_UNGUELTIG);
}

TEST(Clip, Lengths) {
    // einheit is 0 for pixels and 1 for percent. Absolute units convert at 96 pixels per inch: 2in
    // = 192, and 1q = 96 / 101.6, as an inch has 101.6 quarter millimetres. An ex counts as half
    // an em, so 2ex at em 20 is 20.
    struct Case {
        const char* text;
        double em;
        bool ok;
        double wert;
        uint32_t einheit;
    } cases[] = {
        {"2in", 16, true, 192, 0},          {"1q", 16, true, 96 / 101.6, 0},
        {"10vw", 16, false, 0, 0},          {"1.5em", 20, true, 30, 0},
        {"2ex", 20, true, 20, 0},           {"0", 16, true, 0, 0},
        {"5", 16, false, 0, 0},             {"calc(10px + 20px)", 16, true, 30, 0},
        {"calc(50% - 10%)", 16, true, 40, 1}, {"calc(10px + 10%)", 16, false, 0, 0},
        {"calc(5)", 16, true, 5, 0},        {"calc(10px + 5)", 16, false, 0, 0},
        {"calc(10px / 0)", 16, false, 0, 0}, {"calc(2 * 10px)", 16, false, 0, 0},
        {"calc(10px + 5px * 2)", 16, true, 30, 0}, {"calc(10px + min(5px))", 16, true, 15, 0},
        {"calc(10px - (2px + 3px))", 16, true, 5, 0}, {"min(1px)", 16, false, 0, 0},
        {"calc(1px, 2px)", 16, false, 0, 0},
    };
    // A plain number other than 0 is refused outside calc(). Inside, px and % cannot be combined,
    // since a result carries one unit, and division by zero makes the whole length invalid. A
    // factor is accepted after a length but not before it: 10px + 5px * 2 gives 30.
    for (const Case& c : cases) {
        Laenge l = clip::laenge_lesen(value_one(c.text), c.em, 16);
        EXPECT_EQ(l.ok, c.ok) << c.text;
        // wert and einheit are not compared for a refused length.
        if (!c.ok) continue;
        // Allows for rounding, which 96 / 101.6 needs.
        EXPECT_DOUBLE_EQ(l.wert, c.wert) << c.text;
        EXPECT_EQ(l.einheit, c.einheit) << c.text;
    }
    // Puts the given number of calc() inside an outer one, so the closing loop runs once more than
    // the opening one.
    auto nested = [](int levels) {
        std::string s = "calc(";
        for (int i = 0; i < levels; i++) s += "calc(";
        s += "1px";
        for (int i = 0; i <= levels; i++) s += ")";
        return s;
    };
    // nested(8) has nine calc() in all and is the deepest that passes; nested(9) fails. The run
    // with 350 makes sure that deep nesting is refused too and does not use up the stack.
    EXPECT_TRUE(clip::laenge_lesen(value_one(nested(8)), 16, 16).ok);
    EXPECT_FALSE(clip::laenge_lesen(value_one(nested(9)), 16, 16).ok);
    EXPECT_FALSE(clip::laenge_lesen(value_one(nested(350)), 16, 16).ok);
}

TEST(Clip, NumberText) {
    // An exponent sign without digits is ignored, so "3e" is 3. Overflow gives infinity at this
    // stage; the limit for lengths comes later, in laenge_lesen.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"-1.5e2", -150}, {"+.5", 0.5}, {"3e", 3}, {"1e-2", 0.01}, {"1e999999999", INFINITY}};
    for (const Case& c : cases) {
        Result<Chain*> ch = node::chain_new();
        ASSERT_EQ(ch.status, 0u);
        // Builds the chain by hand, one character at a time, so the number text is tested without
        // the tokenizer.
        for (const char* p = c.text; *p; p++) ASSERT_EQ(node::chain_push(ch.value, uint8_t(*p)).status, 0u);
        EXPECT_EQ(clip::kette_zahl(ch.value), c.value) << c.text;
    }
    EXPECT_EQ(clip::kette_zahl(nullptr), 0);
}

// The computed copy has to stand without the source text: keywords turn into numbers, left and top
// both into 0, their words are cleared to 0, and the token pointers are null.
TEST(Clip, ComputedCopy) {
    Form* f = read("circle(10px at left top)");
    ASSERT_NE(f, nullptr);
    Result<Form*> c = clip::form_ohne_token(f);
    ASSERT_EQ(c.status, 0u);
    ASSERT_NE(c.value, nullptr);
    EXPECT_EQ(c.value->radius1, 10);
    EXPECT_EQ(c.value->stelle_x, 0);
    EXPECT_EQ(c.value->stelle_y, 0);
    EXPECT_EQ(c.value->stelle_x_wort, 0u);
    EXPECT_EQ(c.value->stelle_y_wort, 0u);
    EXPECT_EQ(c.value->radius1_token, nullptr);

    // The points are copied with their coordinates, and their token pointers are cleared as well.
    f = read("polygon(1px 2px, 3px 4px)");
    c = clip::form_ohne_token(f);
    ASSERT_NE(c.value, nullptr);
    ASSERT_EQ(clip::form_punkte(c.value), 2u);
    EXPECT_EQ(clip::form_punkt_y(c.value, 1), 4);
    EXPECT_EQ(gc::vec_get_ref<FormPunkt>(c.value->punkte, 0)->x_token, nullptr);

    f = read("url(#clip)");
    c = clip::form_ohne_token(f);
    ASSERT_NE(c.value, nullptr);
    // The text gets a chain of its own, so a change to one form's text cannot show in the other.
    EXPECT_NE(c.value->text, f->text);
    EXPECT_EQ(text_of(c.value->text), "#clip");

    EXPECT_EQ(clip::form_ohne_token(nullptr).value, nullptr);
    // A new form already has its position in the centre, the same default that circle() relies on.
    // Asking for the number of points is allowed on a form without a list and on null; both give
    // 0.
    Result<Form*> neu = clip::form_neu();
    ASSERT_NE(neu.value, nullptr);
    EXPECT_EQ(neu.value->art, clip::ART_NONE);
    EXPECT_EQ(neu.value->stelle_x, 50);
    EXPECT_EQ(clip::form_punkte(neu.value), 0u);
    EXPECT_EQ(clip::form_punkte(nullptr), 0u);
}

// --- Writing ---

std::string written(const Form* f) {
    // The string takes a copy before buf_free, because b.ptr is no longer valid after it. For a
    // null form nothing is written and the result is "".
    Buf b;
    mem::buf_init(b);
    clip::form_schreiben(b, f);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

// The value as a style setter normalises it (em and rem 16); "" when invalid.
std::string canonical(const char* text, uint32_t property = 1) {
    Buf b;
    mem::buf_init(b);
    // Reads and writes in one call. property 1 selects the shape grammar and 2 the older clip.
    Result<bool> r = clip::form_kanonisch(value_list(text), property, b, 16, 16);
    EXPECT_EQ(r.status, 0u) << text;
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    // The returned flag and the text must agree: true exactly when something was written.
    EXPECT_EQ(r.value, !s.empty()) << text;
    return s;
}

// The computed text: read with the given em, copied without component values, written.
std::string computed(const char* text, double em = 16, uint32_t property = 1) {
    // em matters at reading time, when relative lengths become pixels: 1em with em 20 is stored as
    // 20. The later copy and the writer no longer need it.
    Result<Form*> r = property == 1 ? clip::form_lesen(value_list(text), em, 16)
                                    : clip::form_lesen_clip(value_list(text), em, 16);
    EXPECT_EQ(r.status, 0u) << text;
    if (!r.value) return "";
    Result<Form*> c = clip::form_ohne_token(r.value);
    EXPECT_EQ(c.status, 0u);
    return written(c.value);
}

TEST(ClipWrite, Numbers) {
    // Numbers are written with at most two decimals and no trailing zeros: 0.125 becomes 0.13 and
    // 3.999 becomes 4. A small negative keeps its sign as "-0". NaN is written as 0 and infinity
    // as a large finite number, so the output remains a readable CSS number.
    struct Case {
        double x;
        const char* text;
    } cases[] = {{2.5, "2.5"},     {0.125, "0.13"}, {1.05, "1.05"},  {3.999, "4"},  {7, "7"},
                 {-1.25, "-1.25"}, {-0.001, "-0"},  {0, "0"},        {99.995, "100"}, {1e9, "1000000000"},
                 {NAN, "0"},       {INFINITY, "1000000000000000"}};
    for (const Case& c : cases) {
        Buf b;
        mem::buf_init(b);
        clip::zahl_schreiben(b, c.x);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), c.text) << c.x;
        mem::buf_free(b);
    }
}

TEST(ClipWrite, ComputedAndSpecified) {
    // The specified text keeps calc(), em and keywords, the computed one holds resolved numbers:
    // inset(calc(10px + 5px)) becomes inset(15px). Both leave out what is implied, such as
    // nonzero, border-box beside a shape, or repeated sides. Sides are compared by value, so
    // inset(1em 16px) shortens to inset(1em), as both are 16 pixels.
    struct Case {
        const char* text;
        const char* spec;  // as normalised for a style setter
        const char* comp;  // as computed
    } cases[] = {
        {"none", "none", "none"},
        {"border-box", "border-box", "border-box"},
        {"url(#a)", "url(#a)", "url(#a)"},
        {"url(\"a b(c)\")", "url(a\\ b\\(c\\))", "url(a\\ b\\(c\\))"},
        {"inset(10px 20px 10px 20px)", "inset(10px 20px)", "inset(10px 20px)"},
        {"inset(1px 1px 1px 1px round 0 0 0 0 / 0)", "inset(1px round 0px)", "inset(1px round 0px)"},
        {"inset(calc(10px + 5px))", "inset(calc(10px + 5px))", "inset(15px)"},
        {"inset(calc(10px + 0))", "inset(calc(10px + 0px))", "inset(10px)"},
        {"inset(1em 16px)", "inset(1em)", "inset(16px)"},
        {"inset(1px 2px 3px)", "inset(1px 2px 3px)", "inset(1px 2px 3px)"},
        {"inset(10px round 5px / 10%)", "inset(10px round 5px / 10%)", "inset(10px round 5px / 10%)"},
        {"circle()", "circle()", "circle()"},
        {"circle(farthest-side)", "circle(farthest-side)", "circle(farthest-side)"},
        {"circle(at center)", "circle(at center 50%)", "circle(at 50% 50%)"},
        {"circle(10px at left top)", "circle(10px at left top)", "circle(10px at 0% 0%)"},
        {"circle(at top 10px)", "circle(at 50% 10px)", "circle(at 50% 10px)"},
        {"ellipse(closest-side closest-side)", "ellipse()", "ellipse()"},
        {"ellipse(farthest-side closest-side)", "ellipse(farthest-side closest-side)",
         "ellipse(farthest-side closest-side)"},
        {"ellipse(1px 2% at 0 0)", "ellipse(1px 2% at 0px 0px)", "ellipse(1px 2% at 0px 0px)"},
        {"circle() padding-box", "circle() padding-box", "circle() padding-box"},
        {"border-box circle()", "circle()", "circle()"},
        {"polygon(evenodd, 0 0, 10px 0)", "polygon(evenodd, 0px 0px, 10px 0px)",
         "polygon(evenodd, 0px 0px, 10px 0px)"},
        {"polygon(nonzero, 0 0)", "polygon(0px 0px)", "polygon(0px 0px)"},
        {"polygon(evenodd round 5px, 0 0)", "polygon(evenodd round 5px, 0px 0px)",
         "polygon(evenodd round 5px, 0px 0px)"},
        {"polygon(round 0.5em, 1em 0)", "polygon(round 0.5em, 1em 0px)", "polygon(round 8px, 16px 0px)"},
        {"path(\"M 10,10 L20-5 z\")", "path(\"M 10 10 L 20 -5 Z\")", "path(\"M 10 10 L 20 -5 Z\")"},
        {"path(evenodd, 'M1e-5 2.5.5')", "path(evenodd, \"M 1e-5 2.5.5\")", "path(evenodd, \"M 1e-5 2.5.5\")"},
        {"path('M0 0 \"')", "path(\"M 0 0 \\\"\")", "path(\"M 0 0 \\\"\")"},
        {"xywh(0 0 10px 10px)", "xywh(0px 0px 10px 10px)", "xywh(0px 0px 10px 10px)"},
        {"xywh(0 0 10px 10px round 0)", "xywh(0px 0px 10px 10px)", "xywh(0px 0px 10px 10px)"},
        {"rect(auto 10px auto 1% round 2px)", "rect(auto 10px auto 1% round 2px)",
         "rect(auto 10px auto 1% round 2px)"},
    };
    // Written text must be stable: feeding it through again may change nothing, or a value would
    // drift each time it is read and set.
    for (const Case& c : cases) {
        EXPECT_EQ(canonical(c.text), c.spec) << c.text;
        EXPECT_EQ(computed(c.text), c.comp) << c.text;
        // The text written reads back as the same value.
        EXPECT_EQ(canonical(c.spec), c.spec) << c.text;
        EXPECT_EQ(computed(c.comp), c.comp) << c.text;
    }
    EXPECT_EQ(canonical("circle(1px 2px)"), "");
    // For property 2 the commas stay and auto sides are kept, also when all four sides are not
    // needed to tell them apart.
    EXPECT_EQ(canonical("rect(1px, auto, 3px, auto)", 2), "rect(1px, auto, 3px, auto)");
    // 1em is taken at em 20 and becomes 20px, while the negative side passes through unchanged.
    EXPECT_EQ(computed("rect(1em, auto, -3px, auto)", 20, 2), "rect(20px, auto, -3px, auto)");
    EXPECT_EQ(canonical("auto", 2), "auto");
    EXPECT_EQ(canonical("rect(1px 2px 3px 4px)", 2), "");
    EXPECT_EQ(written(nullptr), "");
}

TEST(ClipWrite, PathLetters) {
    // e and E are left out because they belong to exponents: treating the e in "M1e-5" as a
    // command would split the number 1e-5. 0xE9 is outside ASCII and is no letter here either.
    EXPECT_TRUE(clip::ist_pfadbuchstabe('M'));
    EXPECT_TRUE(clip::ist_pfadbuchstabe('z'));
    EXPECT_FALSE(clip::ist_pfadbuchstabe('e'));
    EXPECT_FALSE(clip::ist_pfadbuchstabe('E'));
    EXPECT_FALSE(clip::ist_pfadbuchstabe('1'));
    EXPECT_FALSE(clip::ist_pfadbuchstabe(0xE9));
}

// --- Huge numbers stay finite and bounded ---

TEST(ClipBounds, HugeNumbersAreBounded) {
    // Lengths are held within plus and minus 1e9. The product 1e300 * 1e300 overflows a double,
    // and infinity times 0 would be NaN, yet the case ending in * 0 must give 0. Likewise -1e308 -
    // 1e308 overflows downwards and ends at -1e9.
    struct Case {
        const char* text;
        double wert;
    } cases[] = {
        {"1e999999999px", 1e9},   {"-1e999999999px", -1e9}, {"1e-999999999px", 0},
        {"calc(1e300px * 1e300)", 1e9}, {"calc(1e300px * 1e300 * 0)", 0}, {"calc(-1e308px - 1e308px)", -1e9},
        {"1e400%", 1e9},
    };
    for (const Case& c : cases) {
        Laenge l = clip::laenge_lesen(value_one(c.text), 16, 16);
        ASSERT_TRUE(l.ok) << c.text;
        // An exact comparison fits here, because a bounded result must be the bound itself.
        EXPECT_EQ(l.wert, c.wert) << c.text;
    }
    // A number with a long exponent is read at once: the exponent stops at three digits.
    std::string big = "inset(1e" + std::string(20000, '9') + "px)";
    Form* f = read(big.c_str());
    ASSERT_NE(f, nullptr);
    // 20000 exponent digits must give the same bounded value as a short overflowing exponent.
    EXPECT_EQ(f->werte[0], 1e9);
    EXPECT_EQ(computed("inset(1e999999999px)"), "inset(1000000000px)");
    // Point coordinates are bounded in the same way as lengths, for either sign and unit.
    f = read("polygon(1e999px -1e999%)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(clip::form_punkt_x(f, 0), 1e9);
    EXPECT_EQ(clip::form_punkt_y(f, 0), -1e9);
}

// --- Comparing and interpolating ---

Form* computed_form(const char* text) {
    // Gives the form that interpolation works on, free of tokens. With tokens left in, writing
    // would repeat the source text instead of the numbers.
    Result<Form*> r = clip::form_lesen(value_list(text), 16, 16);
    EXPECT_NE(r.value, nullptr) << text;
    if (!r.value) return nullptr;
    return clip::form_ohne_token(r.value).value;
}

TEST(ClipMix, Interpolation) {
    // smooth means that the two forms match in structure, so numbers are mixed as a + (b - a) * t:
    // 10px to 30px at 0.25 gives 15px. A different unit, keyword, point count, fill rule, box or
    // auto side rules that out. Progress may leave 0 to 1: 10px to 20px at 1.5 gives 25px, and a
    // huge t stops at the length bound.
    struct Case {
        const char* a;
        const char* b;
        double t;
        const char* want;
        bool smooth;
    } cases[] = {
        {"circle(10px)", "circle(30px)", 0.25, "circle(15px)", true},
        {"circle(closest-side)", "circle(30px)", 0.4, "circle()", false},
        {"circle(closest-side)", "circle(30px)", 0.5, "circle(30px)", false},
        {"circle()", "circle(at 10% 20%)", 0.5, "circle(at 30% 35%)", true},
        {"circle()", "circle(at 10% 20%)", 0, "circle(at 50% 50%)", true},
        {"circle(at 10px 10px)", "circle(at 50% 50%)", 0.49, "circle(at 10px 10px)", false},
        {"circle(at 10px 10px)", "circle(at 50% 50%)", 0.5, "circle(at 50% 50%)", false},
        {"inset(10px)", "inset(20px round 5px)", 0.4, "inset(10px)", false},
        {"inset(10px)", "inset(20%)", 0.6, "inset(20%)", false},
        {"inset(10px)", "inset(20px)", 1.5, "inset(25px)", true},
        {"inset(10px)", "inset(20px)", -1, "inset(0px)", true},
        {"inset(0 round 0 / 10px)", "inset(10px round 4px / 20px)", 0.5, "inset(5px round 2px / 15px)", true},
        {"polygon(0 0, 10px 10px, 0 10px)", "polygon(0 0, 10px 10px, 0 10px, 5px 5px)", 0.2,
         "polygon(0px 0px, 10px 10px, 0px 10px)", false},
        {"polygon(evenodd, 0 0, 10% 10px)", "polygon(evenodd, 10px 20px, 30% 30px)", 0.5,
         "polygon(evenodd, 5px 10px, 20% 20px)", true},
        {"polygon(0 0)", "polygon(evenodd, 10px 10px)", 0.2, "polygon(0px 0px)", false},
        {"path('M0 0')", "path('M0 0')", 0.2, "path(\"M 0 0\")", false},
        {"ellipse(1px 2px)", "ellipse(3px 4px)", 0.5, "ellipse(2px 3px)", true},
        {"ellipse(1px farthest-side)", "ellipse(3px 4px)", 0.6, "ellipse(3px 4px)", false},
        {"xywh(0 0 10px 10px)", "xywh(10px 0 20px 10px)", 0.5, "xywh(5px 0px 15px 10px)", true},
        {"rect(auto 0 0 0)", "rect(10px 0 0 0)", 0.3, "rect(auto 0px 0px 0px)", false},
        {"circle() padding-box", "circle()", 0.3, "circle() padding-box", false},
        {"inset(0)", "inset(10px)", 1e300, "inset(1000000000px)", true},
    };
    for (const Case& c : cases) {
        Form* a = computed_form(c.a);
        Form* b = computed_form(c.b);
        ASSERT_TRUE(a && b) << c.a;
        // Two paths never count as matching here, even with the same text, so they switch instead
        // of being mixed.
        EXPECT_EQ(clip::form_gleiche_gestalt(a, b), c.smooth) << c.a << " / " << c.b;
        Result<Form*> m = clip::form_mischen(a, b, c.t);
        ASSERT_EQ(m.status, 0u);
        EXPECT_EQ(written(m.value), c.want) << c.a << " / " << c.b << " at " << c.t;
        if (!c.smooth) {
            // Below one half the first form itself is returned, from one half on the second.
            // Callers may therefore get back one of their own inputs and must not treat the result
            // as a private copy.
            EXPECT_EQ(m.value, c.t < 0.5 ? a : b);  // the switch makes no new record
        }
    }
    Form* a = computed_form("circle()");
    Form* b = computed_form("circle(at 10% 20%)");
    // One side with a written position is enough: the result carries the flag even at t = 0, so
    // the text is "circle(at 50% 50%)" and not "circle()".
    EXPECT_EQ(clip::form_mischen(a, b, 0).value->stelle_da, 1u);
    EXPECT_FALSE(clip::form_gleiche_gestalt(nullptr, a));
    // A null form has no shape to match, so the switch applies, and 0.7 picks the second form.
    EXPECT_EQ(clip::form_mischen(nullptr, a, 0.7).value, a);
    // A NaN progress never puts a NaN into a Form.
    Result<Form*> nan = clip::form_mischen(computed_form("inset(1px)"), computed_form("inset(2px)"), NAN);
    ASSERT_NE(nan.value, nullptr);
    // The mixed number falls back to 0 and not to either end value.
    EXPECT_EQ(nan.value->werte[0], 0);
}

TEST(ClipMix, Equality) {
    // Null equals null but not a form that says none, so an absent value and an explicit none
    // remain distinct.
    EXPECT_TRUE(clip::form_gleich(nullptr, nullptr));
    Form* none = computed_form("none");
    EXPECT_FALSE(clip::form_gleich(nullptr, none));
    EXPECT_TRUE(clip::form_gleich(none, computed_form("none")));
    // Component values are not compared: the specified and the computed reading are equal.
    Form* spec = read("inset(10px round 1px)");
    EXPECT_TRUE(clip::form_gleich(spec, computed_form("inset(10px round 1px)")));
    // Equality goes by content: units, point count, vertical radii and box all count, and path and
    // url texts are compared by their characters, since each form here has its own chain.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"circle(10px)", "circle(10px)", true},
        {"circle(10px)", "circle(10%)", false},
        {"circle()", "circle(at 50% 50%)", false},  // the position flag counts
        {"polygon(0 0, 1px 1px)", "polygon(0 0, 1px 1px)", true},
        {"polygon(0 0, 1px 1px)", "polygon(0 0, 1px 2px)", false},
        {"polygon(0 0, 1px 1px)", "polygon(0 0)", false},
        {"path('M0 0')", "path('M0 0')", true},
        {"path('M0 0')", "path('M0 1')", false},
        {"url(#a)", "url(#a)", true},
        {"url(#a)", "url(#b)", false},
        {"inset(1px)", "inset(1px) content-box", false},
        {"inset(1px round 1px)", "inset(1px round 1px / 2px)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip::form_gleich(computed_form(c.a), computed_form(c.b)), c.equal) << c.a << " / " << c.b;
}

}  // namespace
