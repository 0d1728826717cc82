/*
 * Parses short pages or builds trees by hand, then checks what the cloning code leaves in them.
 * The first two tests look at the content copied into selectedcontent and at names added to the
 * table. The others run node_clone_deep and compare source and copy, by serialised text for
 * equality and by pointer for separateness.
 */
#include <gtest/gtest.h>

#include "foundation/tag.h"
#include "html/cloner.h"
#include "parse_helper.h"

namespace {

TEST(Selectedcontent, ShowsTheChosenOption) {
    // Without a selected attribute the first option counts, so "old" gives way to A; with two
    // selected options the last wins, giving B. With no option at all the former content "x" is
    // removed.
    struct Case {
        const char* in;
        const char* content;
    } cases[] = {
        {"<select><button><selectedcontent>old</selectedcontent></button><option>A<option>B</select>",
         "<selectedcontent>A</selectedcontent>"},
        {"<select><button><selectedcontent></selectedcontent></button><option selected>A<option selected>B</select>",
         "<selectedcontent>B</selectedcontent>"},
        {"<select><button><selectedcontent></selectedcontent></button><option selected>A<option>B</select>",
         "<selectedcontent>A</selectedcontent>"},
        {"<select><button><selectedcontent>x</selectedcontent></button></select>",
         "<selectedcontent></selectedcontent>"},
    };
    for (const Case& c : cases) {
        Parsed p(c.in);
        std::string html = p.body_html();
        EXPECT_NE(html.find(c.content), std::string::npos) << c.in << " -> " << html;
    }
}

TEST(Selectedcontent, UntouchedNamesTable) {
    Parsed p("<select><option>A</select>");
    static const char SC[] = "selectedcontent";
    // A result of 0 means the name has no id, so a page without this element must not add it to
    // the table.
    EXPECT_EQ(names::names_find_bytes(p.names(), reinterpret_cast<const uint8_t*>(SC), sizeof SC - 1), 0u);
}

TEST(Clone, DeepCopyHasOwnTemplateContentsAndAttributes) {
    Parsed p("<div><template><b x=1>t</b></template><svg xlink:href=u></svg>deep</div>");
    // The path is the html element, its second child element body (index 1, after the implied
    // head), then the div.
    Elem* div = api::dom_child_elem_at(api::dom_child_elem_at(api::dom_child_elem_at(p.doc(), 0), 1), 0);
    ASSERT_NE(div, nullptr);
    Result<Node*> c = cloner::node_clone_deep(div);
    ASSERT_EQ(c.status, STATUS_OK);
    Buf a, b;
    mem::buf_init(a);
    mem::buf_init(b);
    api::node_out(a, p.names(), div);
    api::node_out(b, p.names(), c.value);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.ptr), a.len), std::string(reinterpret_cast<char*>(b.ptr), b.len));
    mem::buf_free(a);
    mem::buf_free(b);
    Elem* t0 = api::dom_child_elem_at(div, 0);
    Elem* t1 = api::dom_child_elem_at(c.value, 0);
    // Equal markup could also come from shared nodes, so the pointers must differ.
    EXPECT_NE(t0->content, t1->content);
    EXPECT_NE(t1->content->first_child, nullptr);
    Elem* s1 = api::dom_child_elem_at(c.value, 1);
    EXPECT_EQ(s1->first_attr->ns, node::NS_XLINK);
    EXPECT_NE(s1->first_attr->value, api::dom_child_elem_at(div, 1)->first_attr->value);
}

TEST(Clone, MillionLevelsDeep) {
    if (gc::stress()) GTEST_SKIP() << "a collection per allocation makes a million nodes too slow";
    Result<Elem*> root = node::elem_new(tag::DIV, node::NS_HTML);
    Elem* cur = root.value;
    // Counting starts at 1 because the root is already one level. The chain has 1,000,000 nodes,
    // and a clone that recursed once per level could exhaust the stack.
    for (int i = 1; i < 1000000; i++) {
        Result<Elem*> e = node::elem_new(tag::DIV, node::NS_HTML);
        ASSERT_EQ(e.status, STATUS_OK);
        node::append_child(cur, e.value);
        cur = e.value;
    }
    Result<Node*> c = cloner::node_clone_deep(root.value);
    ASSERT_EQ(c.status, STATUS_OK);
    uint64_t depth = 0;
    // This counts steps between nodes, hence 999,999 for a million nodes.
    for (Node* n = c.value; n->first_child; n = n->first_child) depth++;
    EXPECT_EQ(depth, 999999u);
}

}  // namespace
