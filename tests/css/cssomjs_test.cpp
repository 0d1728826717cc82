/*
 * Checks the layer that treats a stylesheet as an editable list of rules: counting, inserting and
 * deleting rules and writing them back as text. Each test makes a Fixture, whose token and code
 * point buffers are handed to the calls and reused between them. Rule indices pass over error
 * values, so a sheet's rule count can be smaller than the length of its underlying list. The
 * round-trip test writes a parsed rule, tokenizes and parses that text again, and compares both
 * the texts and the structural dumps.
 */
#include "css/cssomjs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"
#include "html/node.h"

namespace {

std::string utf8(const CpBuf& b) {
    std::string s;
    for (uint64_t i = 0; i < b.len; i++) put_utf8(s, b.ptr[i]);
    return s;
}

// Structural dump with full code points, for comparing a rule with its re-parsed text.
std::string dump(const Cv* c) {
    if (!c) return "null";
    std::string s = std::to_string(c->kind) + "/" + std::to_string(c->flags) + "/" + std::to_string(c->code) +
                    "/" + std::to_string(c->code_end);
    CpBuf b{};
    // One buffer serves both texts. Its length goes back to 0 before the unit is read, so the
    // value's text is not carried over, and it is freed once after both.
    if (c->value) { node::chain_after_cpbuf(c->value, b); s += "'" + utf8(b) + "'"; b.len = 0; }
    if (c->unit) { node::chain_after_cpbuf(c->unit, b); s += "u'" + utf8(b) + "'"; }
    mem::cp_free(b);
    s += "(";
    for (uint64_t i = 0; i < cv::cv_kids_count(c); i++) s += dump(cv::cv_kid(c, i)) + " ";
    s += ")[";
    for (uint64_t i = 0; i < cv::cv_extra_count(c); i++) s += dump(cv::cv_extra(c, i)) + " ";
    return s + "]";
}

// Owns the tokens and buffers the calls work in. A later call overwrites out and scratch, so a
// written text has to be copied with utf8() before the next one is asked for.
struct Fixture {
    CssTokens t = tok::tokens_new();
    CpBuf scratch{};
    CpBuf out{};
    CpBuf text{};
    ~Fixture() {
        tok::tokens_free(t);
        mem::cp_free(scratch);
        mem::cp_free(out);
        mem::cp_free(text);
    }
    Chain* chain(const std::string& s) {
        std::vector<uint32_t> c = cps_of(s);
        return node::chain_out_units(c.data(), c.size()).value;
    }
    Sheet* sheet(const char* s) { return cssomjs::sheet_neu(s ? chain(s) : nullptr, nullptr, nullptr, 0, 0).value; }
    uint64_t insert(Sheet* s, const std::string& rule, uint64_t index) {
        std::vector<uint32_t> c = cps_of(rule);
        // cp_push appends, so the text of the previous insertion has to be dropped first.
        text.len = 0;
        for (uint32_t x : c) mem::cp_push(text, x);
        Result<uint64_t> r = cssomjs::sheet_einfuegen(s, t, scratch, text, index);
        // A refused insertion still has status 0; the reason comes back in value, as
        // INSERT_INDEX_ERROR or INSERT_SYNTAX_ERROR in place of the index.
        EXPECT_EQ(r.status, 0u);
        return r.value;
    }
    uint64_t count(Sheet* s) { return cssomjs::sheet_regel_zahl(s, t, scratch).value; }
    std::string rule_text(Sheet* s, uint64_t i) {
        const Cv* r = cssomjs::sheet_regel(s, t, scratch, i).value;
        cssomjs::regel_text(r, out, scratch);
        return utf8(out);
    }
    std::string selector(Sheet* s, uint64_t i) {
        cssomjs::regel_wahlspruch(cssomjs::sheet_regel(s, t, scratch, i).value, out);
        return utf8(out);
    }
};

TEST(Cssomjs, InsertAndDelete) {
    Fixture f;
    Sheet* empty = f.sheet(nullptr);
    EXPECT_EQ(f.count(empty), 0u);
    EXPECT_EQ(cssomjs::sheet_loeschen(empty, f.t, f.scratch, 0).value, 0);
    EXPECT_EQ(f.insert(empty, "a{}", 0), 0u);
    EXPECT_EQ(f.count(empty), 1u);

    Sheet* s = f.sheet("a{} b{} c");  // ends in a selector without a block: an error value
    EXPECT_EQ(f.count(s), 2u);
    EXPECT_EQ(f.insert(s, "x{}", 3), cssomjs::INSERT_INDEX_ERROR);
    EXPECT_EQ(f.insert(s, "bad", 3), cssomjs::INSERT_INDEX_ERROR);  // the index is checked first
    // Exactly one rule is accepted: two rules, blank text and a selector without a block are
    // refused. An unclosed block, as in "z{" below, is ended by the end of the text.
    EXPECT_EQ(f.insert(s, "x{} y{}", 0), cssomjs::INSERT_SYNTAX_ERROR);
    EXPECT_EQ(f.insert(s, "  ", 0), cssomjs::INSERT_SYNTAX_ERROR);
    EXPECT_EQ(f.insert(s, "a", 0), cssomjs::INSERT_SYNTAX_ERROR);
    EXPECT_EQ(f.insert(s, "z{", 2), 2u);  // appended at the end, after the error value
    EXPECT_EQ(f.insert(s, "@import 'q';", 0), 0u);
    EXPECT_EQ(f.count(s), 4u);
    // The list is now @import, a, b, the error value, z: five entries but four rules. Rule index 3
    // is therefore z, which sits at list position 4, while position 3 holds the error.
    Cv* list = cssomjs::sheet_regeln(s, f.t, f.scratch).value;
    ASSERT_EQ(cv::cv_kids_count(list), 5u);
    EXPECT_EQ(cv::cv_kid(list, 3)->kind, cv::ERROR);
    EXPECT_EQ(f.rule_text(s, 3), "z { }");
    // With four rules, index 4 is one past the last and the call returns 0. Deleting index 1 then
    // removes a, so b moves to index 1.
    EXPECT_EQ(cssomjs::sheet_loeschen(s, f.t, f.scratch, 4).value, 0);
    EXPECT_EQ(cssomjs::sheet_loeschen(s, f.t, f.scratch, 1).value, 1);
    EXPECT_EQ(f.selector(s, 1), "b");
    EXPECT_EQ(f.count(s), 3u);
    // The list was fetched before the deletions and shows the new length, so the sheet edits that
    // same list in place.
    EXPECT_EQ(cv::cv_kids_count(list), 4u);
}

TEST(Cssomjs, Texts) {
    Fixture f;
    struct Case { const char* sheet; const char* selector; const char* text; };
    // Runs of whitespace shrink to one space but are not dropped, so "a , b" keeps its space
    // before the comma while "a,b" gains one after it. Declarations come out with a closing ";",
    // strings in double quotes and unicode ranges in upper case. For an at-rule the selector
    // column is its prelude.
    const Case cases[] = {
        {"a,b{}", "a, b", "a, b { }"},
        {"a , b{}", "a , b", "a , b { }"},
        {"  a  >  b  {}", "a > b", "a > b { }"},
        {"a, b { color:red }", "a, b", "a, b { color:red; }"},
        {"a{color:red;}", "a", "a { color:red; }"},
        {"a{ x : [ 1 , 2 ] f( y ) }", "a", "a { x : [1 , 2 ] f(y ); }"},
        {"a[x~=y],#i:not(.c){p:50% 2px #f00 'q' url(u) u+0-7f}", "a[x~=y], #i:not(.c)",
         "a[x~=y], #i:not(.c) { p:50% 2px #f00 \"q\" url(u) U+0-7F; }"},
        {"@media screen{a{b:c}}", "screen", "@media screen { a{b:c}; }"},
        {"@import 'x.css';", "\"x.css\"", "@import \"x.css\";"},
        {"a{x:y)z}", "a", "a { x:y/**/z; }"},  // the stray ")" writes nothing; y and z stay apart
    };
    for (const Case& c : cases) {
        Sheet* s = f.sheet(c.sheet);
        EXPECT_EQ(f.selector(s, 0), c.selector) << c.sheet;
        EXPECT_EQ(f.rule_text(s, 0), c.text) << c.sheet;
    }
}

// Written rule texts parse back to the same rule: identifiers and strings are escaped.
TEST(Cssomjs, TextsParseBackToTheSameRule) {
    Fixture f;
    const char* sheets[] = {
        "--red\\ blue, \\31 a, -\\31 x, \\-, a\\{b {x:y}",
        "a{content:'say \"hi\" \\\\ \\A end'}",
        "a{content:\"it's\"}",
        "a{x:\\1 \\7f \\0 z}",
        "a{background:url(a\\ b\\(c\\)\\'d)}",
        "a{background:url(\\d\\c\\9\\b\\7f)}",
        "@\\31 x foo;",
        "#\\31 a, #-\\31 , #a\\.b {}",
        "a{w:1\\65 3 2\\65 -1 3\\65}",
        "a{w:1\\2d 5 1\\31}",
        "f\\(x\\)(y){z:w}",
        "a{v:\"\\\n\"}",
        "a{x:1 \\\n y}",
        "a{x:'a\\\tb'}",
        "a{x:ünï\\63 ode}",
        "a{x:@/**/--> #/**/--> -/**/--> 1/**/--> u/**/+1}",
        "a/**/b, #x/**/-y, .c/**/1 {w:1/**/px 2/**/% -/**/3 @/**/a u+1/**/? |/**/= $/**/= //**/* x/**/(y)}",
    };
    for (const char* text : sheets) {
        Sheet* s = f.sheet(text);
        ASSERT_EQ(f.count(s), 1u) << text;
        const Cv* r = cssomjs::sheet_regel(s, f.t, f.scratch, 0).value;
        std::string before = dump(r);
        cssomjs::regel_text(r, f.out, f.scratch);
        std::string written = utf8(f.out);
        // f.t now holds the tokens of the written text instead of the sheet's. The first rule r is
        // still read further down, so a parsed rule must not depend on the tokens it came from.
        tok::tokenize(f.t, f.out);
        CvParser p;
        cv::parser_new(p, f.t);
        const Cv* again = cv::parse_one_rule(p).value;
        CpBuf sel{};
        // Compare prelude and block contents as written again: whitespace differs by design.
        cssomjs::regel_text(again, sel, f.scratch);
        EXPECT_EQ(utf8(sel), written) << text;
        cssomjs::regel_wahlspruch(r, f.scratch);
        std::string sel1 = utf8(f.scratch);
        cssomjs::regel_wahlspruch(again, f.scratch);
        EXPECT_EQ(utf8(f.scratch), sel1) << text;
        // Every value keeps its kind and text.
        std::string a = dump(again);
        auto strip_ws = [](std::string d) {
            // This is the dump of one whitespace value, kind 22 with all other parts empty,
            // together with the space that dump() puts after each child.
            std::string k = "22/0/0/0()[] ";
            for (size_t at; (at = d.find(k)) != std::string::npos;) d.erase(at, k.size());
            std::string semi = "26/0/0/0()[] ]";  // the ";" the body writer adds at the end
            if (d.size() >= semi.size() && d.compare(d.size() - semi.size(), semi.size(), semi) == 0)
                d.erase(d.size() - semi.size(), semi.size() - 1);
            return d;
        };
        EXPECT_EQ(strip_ws(a), strip_ws(before)) << text << "\nwritten: " << written;
        mem::cp_free(sel);
    }
}

TEST(Cssomjs, HostileRulesWriteInBoundedTime) {
    if (gc::stress()) GTEST_SKIP() << "a collection per allocation makes this quadratic";
    Fixture f;
    std::string deep = "a{x:";
    // Even steps add "[" and odd ones "f(", giving 100000 nested openers that are never closed.
    for (int i = 0; i < 100000; i++) deep += i % 2 ? "f(" : "[";
    std::string longname;
    for (int i = 0; i < 50000; i++) longname += "\\41 ";
    const std::string sheets[] = {deep, "b" + longname + "{}", "c{x:'" + longname + "'}"};
    for (const std::string& text : sheets) {
        Sheet* s = f.sheet(text.c_str());
        ASSERT_EQ(f.count(s), 1u);
        std::string written = f.rule_text(s, 0);
        EXPECT_GT(written.size(), 4u);
    }
    // The escape "\41 " is the letter A, with the space ending the escape, so the written name
    // starts with b and plain A letters.
    EXPECT_EQ(f.rule_text(f.sheet(("b" + longname + "{}").c_str()), 0).substr(0, 4), "bAAA");
}

TEST(Cssomjs, SheetRecords) {
    Fixture f;
    Result<Elem*> e = node::elem_new(11, node::NS_HTML);
    ASSERT_EQ(e.status, 0u);
    // The element has no attributes at this point, so the answer 1 rests on its tag and namespace
    // alone.
    EXPECT_EQ(cssomjs::is_stylesheet_link(e.value), 1);
    EXPECT_EQ(cssomjs::is_stylesheet_link(node::elem_new(56, node::NS_HTML).value), 0);
    EXPECT_EQ(cssomjs::is_stylesheet_link(nullptr), 0);
    Result<Sheet*> s = cssomjs::sheet_neu(f.chain("a{}"), e.value, f.chain("x.css"), 0, 0);
    ASSERT_EQ(s.status, 0u);
    EXPECT_EQ(cssomjs::sheet_href_len(s.value), 5u);
    EXPECT_EQ(f.count(s.value), 1u);
    cv::om_set(e.value, cssomjs::sheet_regeln(s.value, f.t, f.scratch).value);
    EXPECT_NE(cv::om_get(e.value), nullptr);
    gc::collect();
    // Setting a new text drops what was derived from the old one: the list recorded for the owner
    // element and the sheet's own regeln. The next count parses the new text and finds two rules.
    cssomjs::sheet_text_setzen(s.value, f.chain("a{} b{}"));
    EXPECT_EQ(cv::om_get(e.value), nullptr);
    EXPECT_EQ(s.value->regeln, nullptr);
    EXPECT_EQ(f.count(s.value), 2u);
    cssomjs::cp_von_chain(s.value->quelle, f.out);
    EXPECT_EQ(utf8(f.out), "a{} b{}");
}

}  // namespace
