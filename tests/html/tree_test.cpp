/*
 * Parses whole documents and fragments and checks the resulting tree through its dump, its
 * serialised body or its nodes. Parsed takes the text, an optional fragment context and a
 * scripting flag, and gives access to the result code, the tree builder's final state and the
 * document. The tests cover the data tables, the document mode, the fixed limits of the builder's
 * stacks and lists, foreign content and the insertion rules. Reaching a limit is reported in the
 * result, but the tree built so far stays usable, and the limit tests examine both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/tag.h"
#include "html/foreign_data.h"
#include "html/quirks_data.h"
#include "html/tree.h"
#include "parse_helper.h"

namespace {

// Counts separators and adds one, so three names with two separators give 3, while an empty table
// gives 0 and not 1. The buffer is filled and freed here.
uint64_t entries(void (*fill)(Buf&), char sep) {
    Buf b;
    mem::buf_init(b);
    fill(b);
    uint64_t n = b.len ? 1 : 0;
    for (uint64_t i = 0; i < b.len; i++) n += b.ptr[i] == uint8_t(sep);
    mem::buf_free(b);
    return n;
}

// Compares each packed table with the count declared beside it. A forgotten separator joins two
// entries and makes the count one too small. The pair tables hold two words per entry and the
// foreign attribute table four per row, hence the factors.
TEST(Tables, CountsMatchTheHtmlStandard) {
    EXPECT_EQ(entries(quirks_data::quirks_exact_bytes, '|'), quirks_data::QUIRKS_EXACT_ENTRIES);
    EXPECT_EQ(entries(quirks_data::quirks_system_bytes, '|'), quirks_data::QUIRKS_SYSTEM_ENTRIES);
    EXPECT_EQ(entries(quirks_data::quirks_prefix_bytes, '|'), quirks_data::QUIRKS_PREFIX_ENTRIES);
    EXPECT_EQ(entries(quirks_data::both_prefix_bytes, '|'), quirks_data::BOTH_PREFIX_ENTRIES);
    EXPECT_EQ(entries(quirks_data::limited_prefix_bytes, '|'), quirks_data::LIMITED_PREFIX_ENTRIES);
    EXPECT_EQ(entries(foreign_data::svg_tag_bytes, ' '), 2 * foreign_data::SVG_TAG_PAIRS);
    EXPECT_EQ(entries(foreign_data::svg_attr_bytes, ' '), 2 * foreign_data::SVG_ATTR_PAIRS);
    EXPECT_EQ(entries(foreign_data::math_attr_bytes, ' '), 2 * foreign_data::MATH_ATTR_PAIRS);
    EXPECT_EQ(entries(foreign_data::foreign_attr_bytes, ' '), 4 * foreign_data::FOREIGN_ATTR_ROWS);
    EXPECT_EQ(entries(foreign_data::extra_bytes, ' '), foreign_data::EXTRA_WORDS);
}

TEST(DocumentMode, FromTheDoctype) {
    struct Case {
        const char* text;
        // 0 is the standard mode, 1 quirks and 2 limited quirks. A missing system identifier
        // differs from an empty one: the same Transitional public identifier gives 1 without it
        // and 2 with it. Some identifiers must match whole, so "HTML" gives 1 but "html2" gives 0,
        // and one x more at the end of the system identifier gives 0; others match by their
        // beginning. Letter case does not matter.
        uint32_t mode;
    } cases[] = {
        {"<!DOCTYPE html>", 0},
        {"<!DOCTYPE xhtml>", 1},
        {"<!DOCTYPE>", 1},
        {"x", 1},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", 1},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"\">", 2},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">", 2},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", 0},
        {"<!DOCTYPE html PUBLIC \"HTML\">", 1},
        {"<!DOCTYPE html PUBLIC \"html2\">", 0},
        {"<!DOCTYPE html PUBLIC \"\">", 0},
        {"<!DOCTYPE html PUBLIC \"-//WebTechs//DTD Mozilla HTML//x\">", 1},
        {"<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">", 1},
        {"<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtdx\">", 0},
    };
    for (const Case& c : cases) {
        Parsed p(c.text);
        EXPECT_EQ(node::doc_mode(p.doc()), c.mode) << c.text;
    }
}

TEST(Limits, FullStackPopsOnlyWhatWasPushed) {
    std::string text;
    // 600 open elements are more than the stack holds. The br then cannot be pushed either, and a
    // void element is normally popped right after its insertion; a pop without a push would close
    // the div around it.
    for (int i = 0; i < 600; i++) text += "<div>";
    text += "<br>x";
    Parsed p(text);
    EXPECT_EQ(p.result, driver::BUILD_TREE_LIMIT);  // the stack limit is reported, the tree kept
    EXPECT_EQ(p.tree().broken, tree::BROKEN_OPEN_FULL);
    Elem* br = nullptr;
    for (Elem* e = api::dom_first_elem(p.doc()); e; e = api::dom_next_elem(e, p.doc()))
        if (node::elem_is(e, tag::BR)) br = e;
    ASSERT_NE(br, nullptr);
    // The element that was current stays open: the text follows the br in the same parent.
    ASSERT_NE(br->next_sibling, nullptr);
    EXPECT_EQ(br->next_sibling->kind, node::KIND_TEXT);
}

// Walks the document in tree order and counts the elements with the given tag; name 0 counts them
// all. The comparison yields 0 or 1, which is added directly.
uint64_t count_elems(Document* d, uint32_t name) {
    uint64_t n = 0;
    for (Elem* e = api::dom_first_elem(d); e; e = api::dom_next_elem(e, d)) n += name == 0 || node::elem_is(e, name);
    return n;
}

// Past the open-element limit, elements inserted there never reach the stack; the formatting
// elements among them must not be reconstructed again for every later token.
TEST(Limits, FullStackDoesNotCloneFormattingElementsPerToken) {
    std::string deep(520 * 5, ' ');
    // The string is made at its final size and each five-blank slot is overwritten with a
    // five-character tag, so nothing moves. The 520 divs alone fill the stack.
    for (int i = 0; i < 520; i++) deep.replace(size_t(i) * 5, 5, "<div>");
    {
        Parsed p(deep + "<b id=1><b id=2>" + [] {
            std::string s;
            // Each text and each paragraph is a point where formatting elements could be rebuilt.
            // The count must stay at the two b elements that the input contains.
            for (int i = 0; i < 10; i++) s += "x<p>";
            return s;
        }());
        EXPECT_EQ(p.result, driver::BUILD_TREE_LIMIT);
        EXPECT_EQ(count_elems(p.doc(), tag::B), 2u);
    }
    std::string text = deep;
    for (int i = 0; i < 128; i++) text += "<b id=" + std::to_string(i) + ">";
    for (int i = 0; i < 10000; i++) text += "<p>x</p>";
    Parsed p(text);
    EXPECT_EQ(p.result, driver::BUILD_TREE_LIMIT);
    EXPECT_EQ(count_elems(p.doc(), tag::B), 128u);
    // The bound is 20658 elements. Rebuilding all 128 entries for each of the 10000 paragraphs
    // would create over a million.
    EXPECT_LT(count_elems(p.doc(), 0), 520u + 128u + 2u * 10000u + 10u);  // linear in the input
}

// An old page with more unclosed formatting elements than the list holds keeps what was built.
TEST(Limits, FullFormattingListKeepsTheTree) {
    std::string text = "<body>";
    // Every colour differs because the list keeps at most three equal entries; 129 equal tags
    // would never fill it.
    for (int i = 0; i < 129; i++) text += "<font color=#" + std::to_string(100000 + i) + ">";
    text += "<p id=last>Ende</p>";
    Parsed p(text);
    EXPECT_EQ(p.result, driver::BUILD_TREE_LIMIT);
    EXPECT_EQ(p.tree().broken, tree::BROKEN_ACTIVE_FULL);
    // The paragraph comes after the limit was hit, so finding it shows that parsing went on.
    EXPECT_EQ(count_elems(p.doc(), tag::P), 1u);
}

TEST(Limits, NestedTemplatesAtTheEndOfInputAreNotCutShort) {
    std::string text;
    // At the end of input each open template is closed and the end is then handled again for the
    // one around it, so this takes 63 rounds. None of them may count as a lack of progress or a
    // limit.
    for (int i = 0; i < 63; i++) text += "<template>";  // the template-mode stack holds 64
    Parsed p(text);
    EXPECT_EQ(p.result, driver::BUILD_OK);
    EXPECT_EQ(p.tree().template_mode_count, 0u);  // every template was closed at the end
    EXPECT_FALSE(tree::template_on_stack(p.tree()));
}

TEST(Fragment, ContextChoosesTheMode) {
    struct Case {
        const char* context;
        uint32_t mode;
    } cases[] = {{"td", tree::M_IN_BODY}, {"select", tree::M_IN_BODY}, {"template", tree::M_IN_TEMPLATE},
                 {"tr", tree::M_IN_ROW},  {"head", tree::M_IN_BODY},   {"svg title", tree::M_IN_BODY}};
    for (const Case& c : cases) {
        Parsed p("", c.context);
        // An empty input leaves the mode the set-up chose (the end of input stops at once).
        EXPECT_EQ(p.tree().mode, c.mode) << c.context;
    }
    Parsed sel("<select><input>x", "select");
    // Within a select context both tags are ignored, and only the text is left.
    EXPECT_EQ(sel.dump(), "| \"x\"\n");
}

// The dump sorts attributes by local name; the prefix takes no part.
TEST(Foreign, NamesAndAttributesAreAdjusted) {
    // viewbox and definitionurl stand on both elements, because each is adjusted in one namespace
    // only: SVG changes viewbox, MathML changes definitionurl. The b stays inside foreignObject,
    // whose content is parsed as HTML; directly under svg it would close the svg.
    Parsed p("<svg viewbox=1 definitionurl=2 xlink:href=3 xmlns=4 xmlns:xlink=5><clippath></clippath>"
             "<foreignobject><b></b></foreignobject></svg><math definitionurl=6 viewbox=7></math>");
    EXPECT_EQ(p.dump(),
              "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       definitionurl=\"2\"\n"
              "|       xlink href=\"3\"\n|       viewBox=\"1\"\n|       xmlns xlink=\"5\"\n|       xmlns=\"4\"\n"
              "|       <svg clipPath>\n|       <svg foreignObject>\n|         <b>\n"
              "|     <math math>\n|       definitionURL=\"6\"\n|       viewbox=\"7\"\n");
}

TEST(Foreign, CdataRestartOnlyForTheMarkupForm) {
    Parsed a("<svg><![CDATA[a<b]]></svg>");
    EXPECT_EQ(a.dump(), "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       \"a<b\"\n");
    // The comment's text looks the same as that of a CDATA section, so the builder has to look at
    // the source before the text to tell them apart. Without that check this comment would turn
    // into text.
    Parsed b("<svg><!--[CDATA[x--></svg>");
    EXPECT_EQ(b.dump(), "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n|       <!-- [CDATA[x -->\n");
}

TEST(Insertion, ProcessingInstructionSplitsAtTheFirstZero) {
    // The target starts with xsl because a target that starts with xml would arrive as a comment.
    // The instruction comes before any element, which makes it the document's first child. 14 and
    // 8 are the full lengths of target and data.
    Parsed p("<?xsl-stylesheet href=\"a\"?><p>");
    EXPECT_EQ(p.doc()->first_child->kind, node::KIND_PI);
    const Pi* pi = static_cast<const Pi*>(p.doc()->first_child);
    EXPECT_EQ(node::chain_equal_ascii(pi->target, reinterpret_cast<const uint8_t*>("xsl-stylesheet"), 14), 1);
    EXPECT_EQ(node::chain_equal_ascii(pi->data, reinterpret_cast<const uint8_t*>("href=\"a\""), 8), 1);
}

TEST(Insertion, SecondBodyAddsOnlyMissingAttributes) {
    // The second tag creates no element: its id is added to the existing body, while its class is
    // ignored because the first tag had already set one.
    Parsed p("<body class=a><body class=b id=c>");
    EXPECT_EQ(p.dump(), "| <html>\n|   <head>\n|   <body>\n|     class=\"a\"\n|     id=\"c\"\n");
}

// Cases of the in-body, table and adoption rules, checked through the body's serialisation.
TEST(Rules, BodyTable) {
    // In the first case the p is still open inside b when b ends, so b is closed before the p and
    // a copy of it wraps the 2 within; the 3 follows outside the copy. Text directly in a table
    // moves in front of it, which joins a and b, but white space stays. A new li closes the old
    // one through a div but not through a blockquote. The end tag of form removes only the form
    // from the stack, so the div stays open and takes the x.
    struct Case {
        const char* in;
        const char* body;
    } cases[] = {
        {"<b>1<p>2</b>3", "<b>1</b><p><b>2</b>3</p>"},
        {"<a>1<b>2<div>3<i>4</a>5", "<a>1<b>2</b></a><b><div><a>3<i>4</i></a><i>5</i></div></b>"},
        // Noah's Ark: only three equal entries stay in the list.
        {"<p><b class=x><b class=x><b class=x><b class=x></p>t",
         "<p><b class=\"x\"><b class=\"x\"><b class=\"x\"><b class=\"x\"></b></b></b></b></p>"
         "<b class=\"x\"><b class=\"x\"><b class=\"x\">t</b></b></b>"},
        {"<table>a<tr>b", "ab<table><tbody><tr></tr></tbody></table>"},
        {"<table> <tr>", "<table> <tbody><tr></tr></tbody></table>"},
        {"<p><div>x", "<p></p><div>x</div>"},
        {"<p><button><div>x", "<p><button><div>x</div></button></p>"},
        {"<li>a<div><li>b", "<li>a<div></div></li><li>b</li>"},
        {"<li>a<blockquote><li>b", "<li>a<blockquote><li>b</li></blockquote></li>"},
        {"<form><div></form>x", "<form><div>x</div></form>"},
        {"<textarea>\nx</div></textarea>", "<textarea>x&lt;/div&gt;</textarea>"},
        {"<select><option>a<option>b", "<select><option>a</option><option>b</option></select>"},
        {"<select><select>x", "<select></select>x"},
        {"<select><input>", "<select></select><input>"},
        {"<select><hr><div>x", "<select><hr><div>x</div></select>"},
        {"<p>a<rt>b", "<p>a<rt>b</rt></p>"},
        {"<image src=a>", "<img src=\"a\">"},
        {"<body></p>", "<p></p>"},
        {"<td>x", "x"},
        {"<svg><b>x", "<svg></svg><b>x</b>"},
        {"<svg><desc><b>x", "<svg><desc><b>x</b></desc></svg>"},
        {"<math><mi><mglyph></mglyph><b>x", "<math><mi><mglyph></mglyph><b>x</b></mi></math>"},
        {"<math><annotation-xml encoding='TEXT/html'><div>x",
         "<math><annotation-xml encoding=\"TEXT/html\"><div>x</div></annotation-xml></math>"},
        {"<math><annotation-xml encoding='text/html '><div>x",
         "<math><annotation-xml encoding=\"text/html \"></annotation-xml></math><div>x</div>"},
        {"<svg><font color=red>x", "<svg></svg><font color=\"red\">x</font>"},
        {"<svg><font id=a>x", "<svg><font id=\"a\">x</font></svg>"},
    };
    // The annotation-xml cases show that the encoding is compared without regard to case but must
    // match whole: a trailing space turns the element back into plain MathML, and the div leaves
    // it. A font tag leaves svg only if it has an attribute such as color; with an id it stays an
    // SVG element.
    for (const Case& c : cases) {
        Parsed p(c.in);
        // Malformed markup is repaired and still counts as success; the result differs from
        // BUILD_OK for reasons such as a limit.
        EXPECT_EQ(p.result, driver::BUILD_OK) << c.in;
        EXPECT_EQ(p.body_html(), c.body) << c.in;
    }
}

TEST(Rules, FramesetReplacesAnImpliedBody) {
    // A body that was only implied and holds no text may be replaced, and the p goes with it. The
    // x in the second input rules that out, so the frameset tag is ignored there.
    Parsed a("<p><frameset><frame>");
    EXPECT_EQ(a.dump(), "| <html>\n|   <head>\n|   <frameset>\n|     <frame>\n");
    Parsed b("x<frameset><frame>");
    EXPECT_EQ(b.dump(), "| <html>\n|   <head>\n|   <body>\n|     \"x\"\n");
}

TEST(Rules, NoscriptFollowsTheScriptingFlag) {
    // The null context means a whole document. With scripting off the content is parsed and link
    // becomes an element; with scripting on it stays raw text.
    Parsed off("<head><noscript><link></noscript>", nullptr, 0);
    EXPECT_EQ(off.dump(), "| <html>\n|   <head>\n|     <noscript>\n|       <link>\n|   <body>\n");
    Parsed on("<head><noscript><link></noscript>", nullptr, 1);
    EXPECT_EQ(on.dump(), "| <html>\n|   <head>\n|     <noscript>\n|       \"<link>\"\n|   <body>\n");
}

}  // namespace
