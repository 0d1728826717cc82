/*
 * Exercises the node layer beneath the tree builder through its plain functions. Chains hold text
 * as numeric units, a few in the chain itself and the rest in linked strands, and they are read
 * either by index or through a cursor that remembers its place. The remaining tests link elements
 * into small trees and check child counts, attributes and dirty marks after each step. Element
 * names are bare numbers here, since no name table is involved.
 */
#include <gtest/gtest.h>

#include "html/node.h"

namespace {

// Pushes one unit per byte, and the cast keeps bytes above 127 from turning negative. An empty
// string gives an empty chain, not a null one.
Chain* chain_of(const char* s) {
    Result<Chain*> c = node::chain_new();
    EXPECT_EQ(c.status, STATUS_OK);
    for (const char* p = s; *p; p++) EXPECT_EQ(node::chain_push(c.value, uint8_t(*p)).status, STATUS_OK);
    return c.value;
}

// Six units fit in the chain itself and a strand takes 28. Index 6 therefore opens the first
// strand and index 34, after 6 + 28 units, the second.
TEST(Chain, StrandsAppearAtUnitsSevenAndThirtyFive) {
    Chain* c = chain_of("");
    for (uint32_t i = 0; i < 6; i++) ASSERT_EQ(node::chain_push(c, i).value, 1);
    EXPECT_EQ(c->first, nullptr);
    ASSERT_EQ(node::chain_push(c, 6).status, STATUS_OK);
    ASSERT_NE(c->first, nullptr);
    for (uint32_t i = 7; i < 34; i++) ASSERT_EQ(node::chain_push(c, i).status, STATUS_OK);
    EXPECT_EQ(c->first, c->last);
    ASSERT_EQ(node::chain_push(c, 34).status, STATUS_OK);
    EXPECT_NE(c->first, c->last);
    for (uint32_t i = 0; i < 35; i++) EXPECT_EQ(node::chain_at(c, i), i);
    ChainCursor cur;
    node::lauf_start(cur, c);
    for (uint32_t i = 0; i < 35; i++) EXPECT_EQ(node::lauf_zeichen(cur), i);
    // Reading past the end gives 0, the same answer as a stored zero unit.
    EXPECT_EQ(node::lauf_zeichen(cur), 0u);
    // Bulk appends fill the same layout.
    Result<Chain*> d = node::chain_new();
    uint32_t units[35];
    for (uint32_t i = 0; i < 35; i++) units[i] = i;
    ASSERT_EQ(node::chain_push_units(d.value, units, 3).status, STATUS_OK);
    // This append crosses both borders: three units complete the inline part, 28 fill a strand and
    // one opens the next.
    ASSERT_EQ(node::chain_push_units(d.value, units + 3, 32).status, STATUS_OK);
    EXPECT_EQ(node::chain_equal(c, d.value), 1);
}

// A cursor read at any index answers what chain_at answers: forward within and across strands,
// back, past the end, and mixed with reading one unit after another.
TEST(Chain, CursorReadsAtAnyIndex) {
    Result<Chain*> c = node::chain_new();
    ASSERT_EQ(c.status, STATUS_OK);
    // Values start at 1000 so that no real unit can be mistaken for the 0 that marks the end.
    for (uint32_t i = 0; i < 200; i++) ASSERT_EQ(node::chain_push(c.value, 1000 + i).status, STATUS_OK);
    ChainCursor cur;
    node::lauf_start(cur, c.value);
    // The jumps hit the strand borders at 6, 34 and 62 from both sides, and go back after a read
    // past the end.
    const uint64_t at[] = {0, 5, 6, 7, 33, 34, 35, 36, 120, 121, 199, 200, 500, 40, 3, 62, 63, 64, 34, 199, 0};
    for (uint64_t i : at) EXPECT_EQ(node::lauf_bei(cur, i), node::chain_at(c.value, i)) << i;
    EXPECT_EQ(node::lauf_bei(cur, 90), 1090u);
    // An indexed read leaves the cursor on the unit it returned, so the next sequential read gives
    // unit 90 again before moving on to 91.
    EXPECT_EQ(node::lauf_zeichen(cur), 1090u);
    EXPECT_EQ(node::lauf_zeichen(cur), 1091u);
    EXPECT_EQ(node::lauf_bei(cur, 92), 1092u);
    node::lauf_start(cur, c.value);
    for (uint32_t i = 0; i < 10; i++) (void)node::lauf_zeichen(cur);
    EXPECT_EQ(node::lauf_bei(cur, 10), 1010u);
    ChainCursor none;
    node::lauf_start(none, nullptr);
    EXPECT_EQ(node::lauf_bei(none, 0), 0u);
}

// A null chain reads as an empty one, with length 0 and equal to an allocated empty chain. The
// small variants ignore letter case, and a prefix longer than the chain never matches.
TEST(Chain, NullReadsAndComparisons) {
    EXPECT_EQ(node::chain_at(nullptr, 0), 0u);
    EXPECT_EQ(node::chain_len(nullptr), 0u);
    EXPECT_EQ(node::chain_empty(nullptr), 1);
    Chain* empty = chain_of("");
    EXPECT_EQ(node::chain_equal(nullptr, empty), 1);
    EXPECT_EQ(node::chain_equal_ascii(nullptr, reinterpret_cast<const uint8_t*>(""), 0), 1);
    Chain* svg = chain_of("SVG");
    EXPECT_EQ(node::chain_equal_ascii_small(svg, reinterpret_cast<const uint8_t*>("sVg"), 3), 1);
    EXPECT_EQ(node::chain_equal_ascii(svg, reinterpret_cast<const uint8_t*>("svg"), 3), 0);
    EXPECT_EQ(node::chain_starts_ascii_small(chain_of("Foo"), reinterpret_cast<const uint8_t*>("foobar"), 6), 0);
    EXPECT_EQ(node::chain_at(svg, 3), 0u);
}

TEST(Links, MoveInsertRemoveKeepCounts) {
    Elem* a = node::elem_new(1, 1).value;
    Elem* b = node::elem_new(2, 1).value;
    Elem* x = node::elem_new(3, 1).value;
    Elem* y = node::elem_new(4, 1).value;
    node::append_child(a, x);
    node::append_child(a, y);
    node::append_child(b, x);  // moves
    EXPECT_EQ(a->child_count, 1u);
    EXPECT_EQ(b->child_count, 1u);
    EXPECT_EQ(a->first_child, y);
    // The new node comes second and the reference node third. Here y leaves a and lands before x
    // in b.
    node::kind_insert_before(b, y, x);
    EXPECT_EQ(b->first_child, y);
    EXPECT_EQ(node::node_index(x), 1);
    EXPECT_EQ(node::node_index(b), -1);
    EXPECT_EQ(node::child_at(b, 2), nullptr);
    // A null reference node appends at the end.
    node::kind_insert_before(b, node::elem_new(5, 1).value, nullptr);
    EXPECT_EQ(node::elem_name(b->last_child), 5u);
    node::kind_remove(y);
    EXPECT_EQ(y->parent, nullptr);
    EXPECT_EQ(b->first_child, x);
    EXPECT_EQ(b->child_count, 2u);
    // Moves the children of the first argument to the second: x and the element named 5 go from b
    // to the by now empty a.
    node::relink_children(b, a);
    EXPECT_EQ(b->child_count, 0u);
    EXPECT_EQ(a->child_count, 2u);
    EXPECT_EQ(node::node_depth(x), 1u);
    EXPECT_EQ(node::node_ancestor_is(x, a), 1);
}

// An attribute is keyed by name and namespace together. A second value for the same key answers 0
// and leaves the first in place, while name 117 in namespace 4 counts as a separate attribute.
TEST(Attributes, FirstValueWinsPerNameAndNamespace) {
    Elem* e = node::elem_new(1, 1).value;
    Chain* v1 = chain_of("1");
    Chain* v2 = chain_of("2");
    EXPECT_EQ(node::attr_set(e, 117, 0, v1).value, 1);
    EXPECT_EQ(node::attr_set(e, 117, 0, v2).value, 0);
    EXPECT_EQ(node::attr_value(e, 117, 0), v1);
    EXPECT_EQ(node::attr_set_full(e, 117, 4, 5, v2).value, 1);
    EXPECT_EQ(node::attr_number(e), 2u);
    EXPECT_EQ(node::attr_find(e, 117, 4)->prefix, 5u);
    Result<Fragment*> f1 = node::elem_content(e);
    // A second request returns the same fragment instead of a new one.
    EXPECT_EQ(node::elem_content(e).value, f1.value);
    EXPECT_EQ(f1.value->host_name, 1u);
}

// Marking upwards ends at the first ancestor that already carries the bit. As b was marked
// directly, without its parent, a stays at 0, which makes the stop visible.
TEST(Marks, MarkUpStopsAtACarrier) {
    Elem* a = node::elem_new(1, 1).value;
    Elem* b = node::elem_new(2, 1).value;
    Elem* c = node::elem_new(3, 1).value;
    node::append_child(a, b);
    node::append_child(b, c);
    node::node_mark(b, 8);
    node::node_mark_up(c, 8);
    EXPECT_EQ(node::node_dirty(c), 8u);
    EXPECT_EQ(node::node_dirty(a), 0u);
    node::node_clean(c);
    EXPECT_EQ(node::node_dirty(c), 0u);
}

}  // namespace
