/*
 * Parses small HTML strings with the Parsed helper and checks the api functions that search, walk
 * and edit the resulting tree. Text arguments go through cp, which widens a C string into a
 * caller-owned vector. The first two tests only read the tree, by id, tag, class and position. The
 * last one edits an attribute list and checks its links after the removals.
 */
#include <gtest/gtest.h>

#include "foundation/tag.h"
#include "parse_helper.h"

namespace {

// The returned CpBuf points into store, so it is good only until the next cp call on the same
// vector or the vector's end.
CpBuf cp(const char* s, std::vector<uint32_t>& store) {
    store.assign(s, s + strlen(s));
    return CpBuf{store.data(), store.size(), 0};
}

TEST(Queries, IdTagClassAndText) {
    Parsed p("<div id=a class=' x\ty\n'>1<!--c--><svg><a/></svg><template><b>t</b></template><a id=''>2</a></div>");
    std::vector<uint32_t> s;
    Elem* a = api::dom_by_id(p.doc(), tag::ID, cp("a", s));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(api::dom_by_id(a, tag::ID, cp("a", s)), a);  // the root counts
    EXPECT_NE(api::dom_by_id(p.doc(), tag::ID, cp("", s)), nullptr);
    Result<gc::GcVec*> as = api::dom_by_tag(p.doc(), tag::A);
    ASSERT_EQ(as.status, STATUS_OK);
    EXPECT_EQ(gc::vec_len(as.value), 2u);  // SVG and HTML a
    // Name 0 matches every element. Unlike the id search, the root is left out: counting the div
    // would give 5.
    Result<gc::GcVec*> all = api::dom_by_tag(a, 0);
    EXPECT_EQ(gc::vec_len(all.value), 4u);  // svg, a, template, a: template contents are not children
    Chain* cls = api::dom_attr_get(a, tag::CLASS, 0);
    EXPECT_TRUE(api::dom_class_has(cls, cp("x", s)));
    EXPECT_TRUE(api::dom_class_has(cls, cp("y", s)));
    EXPECT_FALSE(api::dom_class_has(cls, cp("X", s)));
    EXPECT_FALSE(api::dom_class_has(cls, cp("x y", s)));
    EXPECT_FALSE(api::dom_class_has(cls, cp("", s)));
    Result<gc::GcVec*> byc = api::dom_by_class(p.doc(), tag::CLASS, cp("y", s));
    EXPECT_EQ(gc::vec_len(byc.value), 1u);
    Result<Chain*> text = api::dom_text_content(a);
    ASSERT_EQ(text.status, STATUS_OK);
    // The comment's c and the template's t are not part of the text, which leaves 1 and 2.
    EXPECT_EQ(node::chain_equal_ascii(text.value, reinterpret_cast<const uint8_t*>("12"), 2), 1);
    EXPECT_EQ(api::dom_next(a->last_child->last_child, a), nullptr);
}

TEST(Queries, ElementSequences) {
    Parsed p("<div><p>a</p>t<p>b</p></div>");
    Elem* html = api::dom_first_elem(p.doc());
    ASSERT_NE(html, nullptr);
    // Document order gives the indexes used below: html 0, head 1, body 2, div 3, and the two p at
    // 4 and 5.
    EXPECT_EQ(api::dom_elem_count(p.doc()), 6u);  // html, head, body, div, p, p
    EXPECT_EQ(api::dom_elem_count(html), 6u);     // the root counts when it is an element
    EXPECT_EQ(node::elem_name(api::dom_elem_at(html, 3)), tag::DIV);
    EXPECT_EQ(api::dom_elem_at(html, 6), nullptr);
    Elem* div = api::dom_elem_at(html, 3);
    // The text t between the paragraphs is a child node but not an element, so it is not counted.
    EXPECT_EQ(api::dom_child_elem_count(div), 2u);
    EXPECT_EQ(api::dom_child_elem_at(div, 1), api::dom_elem_at(html, 5));
    EXPECT_EQ(api::dom_child_elem_at(div, 2), nullptr);
    EXPECT_EQ(api::dom_erster_nachfahre(div), api::dom_elem_at(html, 4));
    EXPECT_EQ(api::dom_next(div->last_child->first_child, div), nullptr);
    EXPECT_EQ(api::dom_next(nullptr, div), nullptr);
    Result<Chain*> pi = api::dom_text_content(nullptr);
    EXPECT_EQ(node::chain_len(pi.value), 0u);
}

TEST(Queries, SetAndRemoveAttributes) {
    Parsed p("<p a=1 b=2 c=3>");
    Elem* e = api::dom_erster_nachfahre(api::dom_child_elem_at(api::dom_child_elem_at(p.doc(), 0), 1));
    ASSERT_NE(e, nullptr);
    uint32_t a = names::names_find_bytes(p.names(), reinterpret_cast<const uint8_t*>("a"), 1);
    uint32_t c = names::names_find_bytes(p.names(), reinterpret_cast<const uint8_t*>("c"), 1);
    std::vector<uint32_t> s;
    // The attribute a already exists, so its value is replaced and its prefix stays 0 despite the
    // 9 passed here.
    Flag f = api::dom_attr_set_text(e, a, 0, 9, cp("v", s));
    EXPECT_EQ(f.value, 1);
    EXPECT_EQ(node::attr_find(e, a, 0)->prefix, 0u);
    // c is the tail of the list, so removing it has to move last_attr back to b.
    EXPECT_TRUE(api::dom_attr_remove(e, c, 0));
    EXPECT_FALSE(api::dom_attr_remove(e, c, 0));
    EXPECT_EQ(node::elem_name(e), tag::P);
    EXPECT_EQ(e->attr_count, 2u);
    EXPECT_NE(e->last_attr, nullptr);
    EXPECT_EQ(e->last_attr->next, nullptr);
    EXPECT_TRUE(api::dom_attr_remove(e, a, 0));
    // With a and c gone, b is the head of the list.
    uint32_t b = e->first_attr->name;
    EXPECT_TRUE(api::dom_attr_remove(e, b, 0));
    EXPECT_EQ(e->first_attr, nullptr);
    EXPECT_EQ(e->last_attr, nullptr);
}

}  // namespace
