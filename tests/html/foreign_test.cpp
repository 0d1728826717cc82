/*
 * Checks the record that corrects SVG and MathML names, whose entries are ids of one names table.
 * It is filled from that table first, then used to turn lower-case names into their mixed-case
 * forms and to split prefixed attributes.
 */
#include <gtest/gtest.h>

#include "foundation/tag.h"
#include "html/foreign.h"

namespace {

// Only searches and adds nothing, so these checks cannot create the names they look for; 0 means
// absent.
uint32_t id(Names& n, const char* s) {
    return names::names_find_bytes(n, reinterpret_cast<const uint8_t*>(s), __builtin_strlen(s));
}

TEST(Adjust, FillsOnceAndLooksUp) {
    Names n;
    names::names_new(n);
    ASSERT_TRUE(names::names_init(n));
    ForeignAdjust a;
    foreign::adjust_new(a);
    ASSERT_TRUE(foreign::adjust_init(a, n));
    uint64_t count = n.count;
    // Filling again must succeed without adding names.
    ASSERT_TRUE(foreign::adjust_init(a, n));
    EXPECT_EQ(n.count, count);  // a filled record adds nothing
    for (const char* w : {"-", "4", "5", "6", "clipPath", "definitionURL"}) EXPECT_NE(id(n, w), 0u) << w;
    EXPECT_EQ(foreign::svg_tag_fix(a, id(n, "clippath")), id(n, "clipPath"));
    EXPECT_EQ(foreign::svg_tag_fix(a, id(n, "foreignobject")), tag::FOREIGN_OBJECT);
    EXPECT_EQ(foreign::svg_tag_low(a, tag::FOREIGN_OBJECT), id(n, "foreignobject"));
    // A name with no correction comes back unchanged.
    EXPECT_EQ(foreign::svg_tag_fix(a, tag::DIV), tag::DIV);
    EXPECT_EQ(foreign::svg_attr_fix(a, id(n, "viewbox")), id(n, "viewBox"));
    EXPECT_EQ(foreign::math_attr_fix(a, id(n, "definitionurl")), id(n, "definitionURL"));
    int64_t row = foreign::foreign_attr_find(a, id(n, "xlink:href"));
    // Row 0 is valid, so a failed search shows as a negative number.
    ASSERT_GE(row, 0);
    EXPECT_EQ(foreign::foreign_attr_ns(a, row), 4u);
    EXPECT_EQ(foreign::foreign_attr_prefix(a, row), id(n, "xlink"));
    EXPECT_EQ(foreign::foreign_attr_local(a, row), tag::HREF);
    row = foreign::foreign_attr_find(a, id(n, "xmlns"));
    ASSERT_GE(row, 0);
    // Plain xmlns has no prefix, given as id 0.
    EXPECT_EQ(foreign::foreign_attr_prefix(a, row), 0u);
    EXPECT_EQ(foreign::foreign_attr_ns(a, row), 6u);
    EXPECT_EQ(foreign::a_malignmark(a), id(n, "malignmark"));
    EXPECT_EQ(foreign::digits_read(n, id(n, "5")), 5u);
    EXPECT_EQ(foreign::digits_read(n, tag::DIV), 0u);
    names::names_free(n);
}

}  // namespace
