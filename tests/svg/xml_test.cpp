/*
 * Checks the XML parser by feeding it short strings and reading back the tree of numbered nodes it
 * builds. Tree makes the calls in order (new, init, parse, and free at the end), and its helpers
 * turn nodes into strings a test can compare. Nodes are numbered from 0 in document order, text
 * nodes included, so the literal indices follow from counting start tags and texts in the input.
 * The parse's answer and the error code are separate results: input without a root answers false
 * with no error set.
 */
#include "svg/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The tests pass temporary strings, which are gone once the constructor returns; the helpers
// therefore read from the tree's own pool.
struct Tree {
    Baum b;
    bool ok;
    explicit Tree(const std::string& s) {
        xml::baum_neu(b);
        xml::baum_init(b);
        ok = xml::zerteile_xml(b, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    ~Tree() { xml::baum_frei(b); }
    // Names are an offset and a length into the pool. For a text node the same pair gives its
    // text, which kinder relies on.
    std::string name(uint32_t n) const {
        return std::string(reinterpret_cast<const char*>(xml::baum_pool(b)) + xml::knoten_name_a(b, n),
                           xml::knoten_name_n(b, n));
    }
    std::string attr(uint32_t n, const char* a) const {
        uint64_t s, l;
        if (!xml::attr_wert(b, n, a, strlen(a), s, l)) return "<none>";
        return std::string(reinterpret_cast<const char*>(xml::baum_pool(b)) + s, l);
    }
    // The children of n as "name" for elements and "'text'" for text nodes.
    std::string kinder(uint32_t n) const {
        std::string out;
        for (uint32_t k = xml::knoten_kind(b, n); k != xml::KEIN; k = xml::knoten_naechst(b, k)) {
            if (!out.empty()) out += ",";
            out += xml::knoten_art(b, k) == 0 ? name(k) : "'" + name(k) + "'";
        }
        return out;
    }
};

// The nodes are svg 0, g 1, rect 2 and after 3. The g has no end tag of its own; </svg> closes it
// along with the root.
TEST(Xml, EndTagClosesEverythingInsideIt) {
    Tree t("<svg><g><rect/></svg><after/>");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.name(0), "svg");
    EXPECT_EQ(xml::knoten_wurzel(t.b), 0);
    EXPECT_EQ(t.kinder(0), "g");
    EXPECT_EQ(t.kinder(1), "rect");
    EXPECT_EQ(xml::knoten_eltern(t.b, 3), xml::KEIN);  // after the root closed: top level
}

// The search compares names with the prefix already removed, so asking for "xlink:href" finds
// nothing. The declaration xmlns:xlink is itself stored as an attribute "xlink".
TEST(Xml, PrefixesAreDroppedFromNamesAndAttributes) {
    Tree t("<svg:svg xmlns:svg='s' xmlns:xlink='x'><svg:g/><svg:g xlink:href='#a'></svg:g></svg:svg>");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.name(0) + t.name(1) + t.name(2), "svggg");
    EXPECT_EQ(t.kinder(0), "g,g");
    EXPECT_EQ(xml::finde_attr(t.b, 2, "href", 4), 0);
    EXPECT_EQ(xml::finde_attr(t.b, 2, "xlink:href", 10), -1);
    EXPECT_EQ(t.attr(0, "xlink"), "x");
}

// Code point 0, anything above 0x10FFFF (1114111) and a number too long for an integer become
// U+FFFD, the bytes EF BF BD. A reference without a semicolon, without digits or with an unknown
// or wrongly cased name stays in the text as written.
TEST(Xml, References) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"&#0;|&#x110000;|&#1114112;", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
        {"&#65;&#x42;&#X43;&#xe9;", "ABC\xC3\xA9"},
        {"&#65 &nbsp; &AMP; &#; &#x;", "&#65 &nbsp; &AMP; &#; &#x;"},
        {"&#99999999999999999999;", "\xEF\xBF\xBD"},
        {"x&", "x&"},
    };
    for (const Case& c : cases) {
        Tree t(std::string("<t>") + c.in + "</t>");
        EXPECT_EQ(t.kinder(0), std::string("'") + c.out + "'") << c.in;
    }
}

// A "<" followed by a space starts no tag: it ends the text node, is itself dropped, and the rest
// becomes a second node.
TEST(Xml, LoneLessThanSplitsText) {
    Tree t("<text>a < b</text>");
    EXPECT_EQ(t.kinder(0), "'a ',' b'");
}

// The two nodes are svg and its text. The ">" inside the brackets must not end the DOCTYPE, and
// the entity declared there is not expanded.
TEST(Xml, PrologDoctypeAndOutsideTextLeaveNoNodes) {
    Tree t("text<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY e 'x'> <!-- c -->]><!-- c --><svg>&e;</svg>tail");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(xml::knoten_anzahl(t.b), 2u);
    EXPECT_EQ(t.kinder(0), "'&e;'");
}

// A section without its end mark runs to the end of the input and swallows the "</s>".
TEST(Xml, CdataIsRawAndAlwaysANode) {
    Tree t("<s><![CDATA[&amp;]]><![CDATA[]]>x<![CDATA[y</s>");
    EXPECT_EQ(t.kinder(0), "'&amp;','','x','y</s>'");
}

// The stack holds 256 open elements. Later ones get a node but are not pushed, so the last 44 end
// tags find nothing left to close.
TEST(Xml, DeepNestingBecomesLeavesPastTheStack) {
    std::string s;
    for (int i = 0; i < 300; i++) s += "<g>";
    for (int i = 0; i < 300; i++) s += "</g>";
    s += "<late/>";
    Tree t(s);
    ASSERT_TRUE(t.ok);
    // Elements 256..299 are children of element 255.
    EXPECT_EQ(xml::knoten_eltern(t.b, 256), 255u);
    EXPECT_EQ(xml::knoten_eltern(t.b, 299), 255u);
    EXPECT_EQ(xml::knoten_eltern(t.b, 255), 254u);
    // All open elements closed by the first 256 end tags; "late" is at top level.
    EXPECT_EQ(xml::knoten_eltern(t.b, 300), xml::KEIN);
}

TEST(Xml, HostileDepthNeedsNoRecursion) {
    std::string s;
    for (int i = 0; i < 200000; i++) s += "<g>";
    Tree t(s);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(xml::knoten_anzahl(t.b), 200000u);
}

// An unquoted value runs up to white space or ">", a slash included. Spaces around "=" are
// accepted, and a name without "=" has an empty value.
TEST(Xml, Attributes) {
    Tree t("<a x=1/><b y = 'q\"' z=\"&lt;\" flag w=v/>");
    EXPECT_EQ(t.attr(0, "x"), "1/");
    EXPECT_EQ(t.kinder(0), "b");  // the "/" went into the value: a stays open
    EXPECT_EQ(t.attr(1, "y"), "q\"");
    EXPECT_EQ(t.attr(1, "z"), "<");
    EXPECT_EQ(t.attr(1, "flag"), "");
    EXPECT_EQ(t.attr(1, "w"), "v/");
    EXPECT_EQ(t.attr(1, "none"), "<none>");
    EXPECT_EQ(xml::knoten_attr_anzahl(t.b, 1), 4u);
    EXPECT_EQ(xml::knoten_attr_name_n(t.b, 1, 99), 0u);
}

// The tree has only node 0. An index past it, or KEIN itself, gets a neutral answer: -1, KEIN or
// 0, depending on the accessor.
TEST(Xml, AccessorsOutOfRange) {
    Tree t("<a/>");
    EXPECT_EQ(xml::knoten_art(t.b, 5), -1);
    EXPECT_EQ(xml::knoten_art(t.b, xml::KEIN), -1);
    EXPECT_EQ(xml::knoten_kind(t.b, 7), xml::KEIN);
    EXPECT_EQ(xml::knoten_name_n(t.b, 7), 0u);
    EXPECT_EQ(xml::knoten_attr_anzahl(t.b, 7), 0u);
    EXPECT_EQ(xml::finde_attr(t.b, 7, "x", 1), -1);
}

TEST(Xml, NoRootAnswersFalse) {
    for (const char* s : {"", "just text", "<!-- only a comment -->", "<", "< a>"}) {
        Tree t(s);
        EXPECT_FALSE(t.ok) << s;
        EXPECT_EQ(xml::baum_fehler(t.b), xml::XML_OK) << s;
    }
    Tree t("<svg><g");
    EXPECT_TRUE(t.ok);
    Tree u("<svg><");  // a "<" as the last byte ends the parse
    EXPECT_TRUE(u.ok);
    EXPECT_EQ(xml::knoten_anzahl(u.b), 1u);
}

// Both inputs go exactly one over: the attribute loop runs to MAX_ATTR_JE inclusive, and svg
// itself is the extra node. What was stored before the limit remains readable.
TEST(Xml, LimitsEndTheParseWithAReason) {
    std::string many = "<svg";
    for (uint64_t i = 0; i <= xml::MAX_ATTR_JE; i++) many += " a" + std::to_string(i) + "=''";
    many += "/>";
    Tree a(many);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(xml::baum_fehler(a.b), xml::XML_ZU_VIELE_ATTR);
    EXPECT_EQ(xml::knoten_attr_anzahl(a.b, 0), xml::MAX_ATTR_JE);

    std::string nodes = "<svg>";
    for (uint64_t i = 0; i < xml::MAX_KNOTEN; i++) nodes += "<a/>";
    Tree n(nodes);
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(xml::baum_fehler(n.b), xml::XML_ZU_VIELE_KNOTEN);
    EXPECT_EQ(xml::knoten_anzahl(n.b), xml::MAX_KNOTEN);
}

TEST(Xml, OversizedInputIsRefusedUnread) {
    // The buffer is a single byte, so a parser that trusted the length would read outside it.
    Baum b;
    xml::baum_neu(b);
    const uint8_t one = '<';
    // The length is checked before a byte is read.
    EXPECT_FALSE(xml::zerteile_xml(b, &one, xml::MAX_EINGABE + 1));
    EXPECT_EQ(xml::baum_fehler(b), xml::XML_ZU_GROSS);
    EXPECT_EQ(xml::knoten_anzahl(b), 0u);
    xml::baum_frei(b);
}

// The new nodes go behind the old ones, and the root stays the first parse's svg.
TEST(Xml, SecondParseAppends) {
    Tree t("<svg/>");
    std::string more = "<g/>";
    EXPECT_TRUE(xml::zerteile_xml(t.b, reinterpret_cast<const uint8_t*>(more.data()), more.size()));
    EXPECT_EQ(xml::knoten_anzahl(t.b), 2u);
    EXPECT_EQ(xml::knoten_wurzel(t.b), 0);
}

}  // namespace
