#include "css/cascade_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/cv.h"
#include "html/node.h"

namespace {

Chain* name_of(const std::string& s) {
    std::vector<uint32_t> u;
    for (unsigned char c : s) u.push_back(c);
    Result<Chain*> r = node::chain_out_units(u.data(), u.size());
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

Chain* name_units(const std::vector<uint32_t>& u) {
    Result<Chain*> r = node::chain_out_units(u.data(), u.size());
    EXPECT_EQ(r.status, 0u);
    return r.value;
}

std::string text_of(const Chain* c) {
    std::string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
    return s;
}

struct IdCase {
    const char* name;
    uint32_t id;
};

TEST(CascadeProps, PropertyIdOfNames) {
    const IdCase cases[] = {
        {"display", 0}, {"COLOR", 1}, {"CoLoR", 1}, {"-WEBKIT-MASK-IMAGE", 107}, {"mask-image", 107},
        {"margin-top", 3}, {"border-left-color", 34}, {"object-fit", 127}, {"-webkit-box-orient", 126},
        {"text-decoration", 70}, {"text-decoration-line", 70}, {"transition", 74}, {"transition-property", 74},
        {"grid-row-gap", 88}, {"row-gap", 88}, {"grid-column-gap", 89}, {"list-style", 71},
        {"list-style-type", 71}, {"overflow", 39}, {"animation", 106}, {"clip", 113},
        {"-webkit-backdrop-filter", 124}, {"transition-timing-function", 77},
        // logical longhands file under the physical id
        {"margin-inline-start", 6}, {"margin-inline-end", 4}, {"margin-block-start", 3}, {"inline-size", 15},
        {"max-block-size", 20}, {"inset-inline-end", 22}, {"border-inline-start-width", 14},
        // not longhands
        {"", 199}, {"margin", 199}, {"padding", 199}, {"border", 199}, {"flex", 199}, {"flex-flow", 199},
        {"inset", 199}, {"place-items", 199}, {"margin-inline", 199}, {"border-spacing", 199},
        {"border-top", 199}, {"font", 199}, {"outline", 199}, {"background", 199}, {"grid-area", 199},
        {"--color", 199}, {"colour", 199}, {"colorx", 199}, {"xcolor", 199}, {" color", 199},
        {"margin-topx", 199}, {"margin-to", 199}, {"-webkit-transform", 199}, {"-moz-mask-image", 199},
    };
    for (const IdCase& c : cases) EXPECT_EQ(cascade::property_id(name_of(c.name)), c.id) << c.name;
    EXPECT_EQ(cascade::property_id(nullptr), 199u);
}

TEST(CascadeProps, NonAsciiUnitsNeverMatch) {
    // U+212A KELVIN SIGN folds to "k" under Unicode case folding, but not here.
    EXPECT_EQ(cascade::property_id(name_units({0x6D, 0x61, 0x73, 0x6B, 0x2D, 0x69, 0x6D, 0x61, 0x67, 0x65})), 107u);
    EXPECT_EQ(cascade::property_id(name_units({0x212A})), 199u);
    EXPECT_EQ(cascade::property_id(name_units({0x63, 0x6F, 0x6C, 0x6F, 0x72 + 0x10000})), 199u);
    EXPECT_EQ(cascade::property_id(name_units({0x63, 0x6F, 0x6C, 0x6F, 0x72, 0})), 199u);
    // Longer than any listed name: no table walk at all.
    EXPECT_EQ(cascade::property_id(name_of(std::string(5000, 'a'))), 199u);
}

TEST(CascadeProps, NoNameAnswersReservedIds) {
    // Every id 0..127 but 94 and 95 has a name; the ids 94, 95, 197, 198 are never answered.
    const char* some[] = {"display", "border-collapse", "caption-side", "empty-cells", "fill"};
    for (const char* s : some) {
        uint32_t id = cascade::property_id(name_of(s));
        EXPECT_NE(id, 94u);
        EXPECT_NE(id, 95u);
    }
    EXPECT_EQ(cascade::property_id(name_of("border-spacing-h")), 199u);
}

TEST(CascadeProps, LogicalLookups) {
    EXPECT_EQ(cascade::logical_property_id(name_of("margin-inline-start")), 6u);
    EXPECT_EQ(cascade::logical_property_id(name_of("Padding-Block-End")), 9u);
    EXPECT_EQ(cascade::logical_property_id(name_of("margin-left")), 199u);
    EXPECT_EQ(cascade::logical_property_id(nullptr), 199u);
    EXPECT_EQ(cascade::logical_property_id(name_of("")), 199u);

    struct Pair {
        const char* name;
        uint32_t a, b;
    } pairs[] = {{"margin-block", 3, 5},  {"margin-inline", 6, 4}, {"padding-block", 7, 9},
                 {"padding-inline", 10, 8}, {"inset-block", 21, 23}, {"INSET-INLINE", 24, 22}};
    for (const Pair& p : pairs) {
        uint32_t a = 0, b = 0;
        EXPECT_TRUE(cascade::logical_pair(name_of(p.name), a, b)) << p.name;
        EXPECT_EQ(a, p.a) << p.name;
        EXPECT_EQ(b, p.b) << p.name;
    }
    uint32_t a = 0, b = 0;
    EXPECT_FALSE(cascade::logical_pair(name_of("margin-inline-start"), a, b));
    EXPECT_FALSE(cascade::logical_pair(nullptr, a, b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
}

TEST(CascadeProps, ShorthandTests) {
    struct Group {
        const char* name;
        uint32_t first;
    } groups[] = {{"margin", 3}, {"padding", 7}, {"border-width", 11}, {"Border-Style", 27},
                  {"border-color", 31}, {"border", 199}, {"margin-top", 199}, {"", 199}};
    for (const Group& g : groups) EXPECT_EQ(cascade::shorthand_group(name_of(g.name)), g.first) << g.name;
    EXPECT_EQ(cascade::shorthand_group(nullptr), 199u);

    EXPECT_EQ(cascade::border_side_shorthand(name_of("border-top")), 0u);
    EXPECT_EQ(cascade::border_side_shorthand(name_of("border-right")), 1u);
    EXPECT_EQ(cascade::border_side_shorthand(name_of("border-bottom")), 2u);
    EXPECT_EQ(cascade::border_side_shorthand(name_of("border-left")), 3u);
    EXPECT_EQ(cascade::border_side_shorthand(name_of("border")), 4u);
    EXPECT_EQ(cascade::border_side_shorthand(nullptr), 4u);

    EXPECT_EQ(cascade::place_shorthand(name_of("place-content")), 52u);
    EXPECT_EQ(cascade::place_shorthand(name_of("place-items")), 50u);
    EXPECT_EQ(cascade::place_shorthand(name_of("place-self")), 51u);
    EXPECT_EQ(cascade::place_shorthand(name_of("place")), 199u);
    EXPECT_EQ(cascade::place_shorthand(nullptr), 199u);

    EXPECT_TRUE(cascade::is_border_shorthand(name_of("BORDER")));
    EXPECT_TRUE(cascade::is_inset_shorthand(name_of("inset")));
    EXPECT_TRUE(cascade::is_flex_shorthand(name_of("flex")));
    EXPECT_TRUE(cascade::is_flex_flow_shorthand(name_of("flex-flow")));
    EXPECT_TRUE(cascade::is_overflow_shorthand(name_of("overflow")));
    const char* not_them[] = {"", "borders", "inset-block", "flex-grow", "overflow-x"};
    for (const char* s : not_them) {
        Chain* c = name_of(s);
        EXPECT_FALSE(cascade::is_border_shorthand(c) || cascade::is_inset_shorthand(c) ||
                     cascade::is_flex_shorthand(c) || cascade::is_flex_flow_shorthand(c) ||
                     cascade::is_overflow_shorthand(c))
            << s;
    }
    EXPECT_FALSE(cascade::is_border_shorthand(nullptr));
    EXPECT_FALSE(cascade::is_overflow_shorthand(nullptr));
}

TEST(CascadeProps, MadeUpValues) {
    Result<Cv*> one = cascade::made_up_value(12, 1);
    ASSERT_EQ(one.status, 0u);
    ASSERT_EQ(one.value->kind, cv::LIST);
    ASSERT_EQ(cv::cv_kids_count(one.value), 1u);
    EXPECT_EQ(cv::cv_kid(one.value, 0)->kind, 12u);
    EXPECT_EQ(text_of(cv::cv_kid(one.value, 0)->value), "1");

    Result<Cv*> pct = cascade::made_up_value(13, 0);
    ASSERT_EQ(pct.status, 0u);
    Cv* t = cv::cv_kid(pct.value, 0);
    EXPECT_EQ(t->kind, 13u);
    EXPECT_EQ(text_of(t->value), "0");
    EXPECT_EQ(node::chain_len(t->unit), 0u);

    Result<Cv*> a = cascade::made_up_initial();
    Result<Cv*> b = cascade::made_up_initial();
    ASSERT_EQ(a.status, 0u);
    ASSERT_EQ(b.status, 0u);
    EXPECT_NE(a.value, b.value);
    EXPECT_EQ(cv::cv_kid(a.value, 0)->kind, 1u);
    EXPECT_EQ(text_of(cv::cv_kid(a.value, 0)->value), "initial");
}

}  // namespace
