/*
 * Checks the CSS parser that turns tokens into a tree of Cv values, and the memory behaviour of
 * those trees. A text goes through Parsed, which tokenizes it and sets up a parser; one of the
 * parse entry points then builds a tree, and dump() flattens it to a string that can be compared.
 * Further tests grow, keep or collect parts of a tree to show that neighbouring values stay
 * intact. The sliced tests feed the same text through repeated steps, with CvHalf carrying the
 * unfinished rule between them, and expect the tree of the whole parse.
 */
#include "css/cv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "html/node.h"

namespace {

std::string text_of(const Chain* c) {
    std::string s;
    for (uint64_t i = 0; i < node::chain_len(c); i++) {
        uint32_t u = node::chain_at(c, i);
        // Code points from 0x80 up all become '?', so the dumps tell apart ASCII text only.
        s += u < 0x80 ? char(u) : '?';
    }
    return s;
}

// Compact dump: tokens as kind numbers with their value, containers as kind(children)[extra].
std::string dump(const Cv* c) {
    if (!c) return "null";
    std::string s = std::to_string(c->kind);
    if (c->value) s += "'" + text_of(c->value) + "'";
    if (c->kind == cv::ERROR) s += "#" + std::to_string(c->code);
    if (c->kind == tok::UNICODE_RANGE) s += "<" + std::to_string(c->code) + "-" + std::to_string(c->code_end) + ">";
    if (c->flags) s += "/" + std::to_string(c->flags);
    // Brackets appear when the vector exists, not when a container was merely possible. That is
    // why "a{}" dumps as 45/8(1'a') with no "[]" after it: an empty block leaves extra null.
    if (c->kids) {
        s += "(";
        for (uint64_t i = 0; i < cv::cv_kids_count(c); i++) s += (i ? " " : "") + dump(cv::cv_kid(c, i));
        s += ")";
    }
    if (c->extra) {
        s += "[";
        for (uint64_t i = 0; i < cv::cv_extra_count(c); i++) s += (i ? " " : "") + dump(cv::cv_extra(c, i));
        s += "]";
    }
    return s;
}

// Keeps tokens and parser together, since the parser is set up over t and t has to live as long as
// it is used. Each byte of the text becomes one code point, without UTF-8 decoding.
struct Parsed {
    CssTokens t = tok::tokens_new();
    CvParser p;
    explicit Parsed(const std::string& text) {
        std::vector<uint32_t> cps(text.begin(), text.end());
        tok::tokenize_ptr(t, cps.data(), cps.size());
        cv::parser_new(p, t);
    }
    ~Parsed() { tok::tokens_free(t); }
};

std::string sheet(const std::string& text, bool top = true) {
    Parsed x(text);
    Result<Cv*> r = cv::parse_rules(x.p, top);
    return r.status ? "oom" : dump(r.value);
}

TEST(Cv, Rules) {
    struct Case { const char* in; const char* want; };
    // Kind 48 is the list, 45 a qualified rule, 44 an at-rule and 47 an error with its code. The
    // flag 8 marks a rule that has a block, even one cut off by the end of the input. In the range
    // case, 1F and 2a are hexadecimal and give 31 and 42. An unclosed string or url keeps its
    // value and is followed by an error.
    const Case cases[] = {
        {"a{}", "48(45/8(1'a'))"},
        {"a{", "48(45/8(1'a'))"},
        {"a", "48(47#1)"},
        {"@media screen", "48(44'media'(22 1'screen'))"},
        {"@import url(x);", "48(44'import'(22 8'x'))"},
        {"<!-- a{} -->", "48(45/8(1'a'))"},
        {"u+1F-2a{}", "48(45/8(15<31-42>))"},
        {"[)]{}", "48(45/8(41(47#10)))"},
        {"'a", "48(47#1)"},
        {"a{'x", "48(45/8(1'a')[5'x' 47#5])"},
        {"a{url(x", "48(45/8(1'a')[8'x' 47#7])"},
    };
    for (const Case& c : cases) EXPECT_EQ(sheet(c.in), c.want) << c.in;
    // With top false the "<!--" is not skipped: it becomes the first value, kind 23, of the rule's
    // prelude.
    EXPECT_EQ(sheet("<!-- a{}", false), "48(45/8(23 22 1'a'))");
}

TEST(Cv, Declarations) {
    struct Case { const char* in; bool nested, check; const char* want; };
    // Flag 4 records a trailing "!important", which is matched without regard to case and removed
    // from the values; followed by anything but whitespace it stays as ordinary values. With check
    // set, a {} block next to another value gives null, while a block alone passes, also with
    // "!important" after it.
    const Case cases[] = {
        {"color: red !important", false, false, "46'color'/4(22 1'red' 22)"},
        {"color:red! IMPORTANT ", false, false, "46'color'/4(1'red')"},
        {"a:b !important x", false, false, "46'a'(1'b' 22 11'!' 1'important' 22 1'x')"},
        {"a:b !!important", false, false, "46'a'(1'b' 22 11'!' 11'!' 1'important')"},
        {"a:{x} y", true, true, "null"},
        {"a:{x} y", true, false, "46'a'(40(1'x') 22 1'y')"},
        {"a:{x}{y}", true, true, "null"},
        {"a:{x}", true, true, "46'a'(40(1'x'))"},
        {"a:{x} !important", true, true, "46'a'/4(40(1'x') 22)"},
        {"a:b;c", true, false, "46'a'(1'b')"},
        {"1:b", false, false, "null"},
        {"a b", false, false, "null"},
        {"a:url(x", false, false, "46'a'(8'x')"},      // closed by the end of the input
        {"a:b 'x", false, false, "46'a'(1'b' 22 5'x')"},
    };
    for (const Case& c : cases) {
        Parsed x(c.in);
        Result<Cv*> r = cv::consume_declaration(x.p, c.nested, c.check);
        ASSERT_EQ(r.status, 0u);
        EXPECT_EQ(dump(r.value), c.want) << c.in;
    }
}

TEST(Cv, EntryPoints) {
    {
        Parsed x("a:b;c");
        // Here the ";" is taken in as a value of kind 26, whereas consume_declaration ended
        // "a:b;c" at that point.
        EXPECT_EQ(dump(cv::parse_one_declaration(x.p).value), "46'a'(1'b' 26 1'c')");
    }
    struct Case { const char* in; const char* want; };
    // The error codes tell the cases apart: 2 for nothing but whitespace, 3 for more input after
    // the rule, 1 for a rule that ends without a block. Whitespace on either side of a single rule
    // is ignored.
    const Case rules[] = {{"  ", "47#2"}, {"a{}b{}", "47#3"}, {"a", "47#1"}, {"a;", "47#1"}, {" a{} ", "45/8(1'a')"}};
    for (const Case& c : rules) {
        Parsed x(c.in);
        EXPECT_EQ(dump(cv::parse_one_rule(x.p).value), c.want) << c.in;
    }
    {
        Parsed x("a:1; @x; b{c:d} ;e;");
        // Stray semicolons leave nothing in the list. The final "e" is neither a declaration nor a
        // rule with a block, so it becomes error 1, and what comes before it is kept.
        EXPECT_EQ(dump(cv::parse_block_contents(x.p).value),
                  "48(46'a'(12'1'/1) 44'x' 45/8(1'b')[1'c' 25 1'd'] 47#1)");
    }
    {
        Parsed x("a:1; 5; @x");
        EXPECT_EQ(dump(cv::parse_declaration_list(x.p).value), "48(46'a'(12'1'/1) 47#1 44'x')");
    }
}

Chain* g_kept[3];

// A token's value chains live inside its Cv's record: one kept alone keeps that record, strands
// and all, while the rest of the tree goes.
TEST(Cv, ValueChainsOutliveTheirTree) {
    // The array is global, so each slot is registered by its address as a root; the collector then
    // sees whatever chain the slot holds at the time of a collection.
    for (Chain*& c : g_kept) ASSERT_EQ(gc::root_add(&c), STATUS_OK);
    {
        Parsed x("fn(\"a string longer than one strand of twenty-eight units\" 12.5pxabcdefghij)");
        Result<Cv*> r = cv::parse_component_value_list(x.p);
        ASSERT_EQ(r.status, 0u);
        Cv* fn = cv::cv_kid(r.value, 0);
        // The three children are the string, a whitespace value and the dimension, whose number
        // and unit are separate chains. The string has 53 units and so needs more than one strand.
        ASSERT_EQ(cv::cv_kids_count(fn), 3u);
        g_kept[0] = fn->value;
        g_kept[1] = cv::cv_kid(fn, 0)->value;
        g_kept[2] = cv::cv_kid(fn, 2)->unit;
    }
    gc::collect();
    // New values fill the memory the first collection gave back. If a kept chain had lost its
    // record, its text would now be overwritten and the comparisons below would fail.
    for (int i = 0; i < 2000; i++) ASSERT_EQ(cv::cv_new(cv::LIST).status, 0u);  // reuses what was freed
    gc::collect();
    EXPECT_EQ(text_of(g_kept[0]), "fn");
    EXPECT_EQ(text_of(g_kept[1]), "a string longer than one strand of twenty-eight units");
    EXPECT_EQ(text_of(g_kept[2]), "pxabcdefghij");
    // Every slot leaves the root set again, so later collections do not keep these chains.
    for (Chain*& c : g_kept) {
        gc::root_remove(&c);
        c = nullptr;
    }
}

// Parsed values lie side by side in shared records; growing one after the parse (a chain's
// units, a list's items, a rule's block) must leave its neighbours as they were.
TEST(Cv, ParsedTreesStayEditable) {
    Parsed x("abcdefghijk lmnopqrstuvwxyz f(x) @r{y}");
    Result<Cv*> list = cv::parse_component_value_list(x.p);
    ASSERT_EQ(list.status, 0u);
    // The eight items are two identifiers, the function, the at-keyword and the {} block, with
    // three whitespace values between them: a top-level value list does not form rules.
    ASSERT_EQ(cv::cv_kids_count(list.value), 8u);
    std::vector<std::string> before;
    for (uint64_t i = 0; i < 8; i++) before.push_back(dump(cv::cv_kid(list.value, i)));
    Cv* first = cv::cv_kid(list.value, 0);
    for (int i = 0; i < 60; i++) ASSERT_EQ(node::chain_push(first->value, 'z').status, 0u);
    Cv* fn = cv::cv_kid(list.value, 4);
    ASSERT_EQ(fn->kind, cv::FUNCTION);
    // Both vectors grow in turn: the function goes from 1 child to 41 and the list from 8 items to
    // 48, so either one could run into the other if they grew in place.
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(cv::kids_append(fn, cv::cv_new(tok::COMMA).value), 0u);
        ASSERT_EQ(cv::kids_append(list.value, cv::cv_new(tok::WHITESPACE).value), 0u);
    }
    gc::collect();
    EXPECT_EQ(text_of(first->value), "abcdefghijk" + std::string(60, 'z'));
    for (uint64_t i = 1; i < 8; i++) {
        if (i == 4) continue;  // the function, grown above
        EXPECT_EQ(dump(cv::cv_kid(list.value, i)), before[i]) << i;
    }
    // Shows that the saved dumps hold real text, so the comparisons above were not between two
    // equally damaged trees.
    EXPECT_EQ(before[2], "1'lmnopqrstuvwxyz'");
    EXPECT_EQ(cv::cv_kids_count(fn), 41u);
    EXPECT_EQ(dump(cv::cv_kid(fn, 0)), "1'x'");
    EXPECT_EQ(cv::cv_kids_count(list.value), 8u + 40u);

    Parsed y("@m{a{b:c}}");
    Result<Cv*> sheet = cv::parse_stylesheet(y.p);
    ASSERT_EQ(sheet.status, 0u);
    Cv* rule = cv::cv_kid(sheet.value, 0);
    for (int i = 0; i < 40; i++) ASSERT_EQ(cv::extra_append(rule, cv::cv_new(tok::SEMICOLON).value), 0u);
    gc::collect();
    // The rule began with two contents, the identifier a and its block, and 40 semicolons were
    // added. The block at index 1 has to read as before.
    EXPECT_EQ(cv::cv_extra_count(rule), 42u);
    EXPECT_EQ(dump(cv::cv_extra(rule, 1)), "40(1'b' 25 1'c')");
}

// Values too large for a shared record get one of their own; short parses take little memory.
TEST(Cv, LargeAndSmallParses) {
    std::string many = "(";
    for (int i = 0; i < 1500; i++) many += "a ";
    std::string text = many + ") \"" + std::string(10000, 'q') + "\"";
    Parsed x(text);
    Result<Cv*> list = cv::parse_component_value_list(x.p);
    ASSERT_EQ(list.status, 0u);
    ASSERT_EQ(cv::cv_kids_count(list.value), 3u);
    const Cv* block = cv::cv_kid(list.value, 0);
    // The 1500 repetitions of "a " give 3000 children, with identifiers at even positions; 2998 is
    // therefore the last "a".
    ASSERT_EQ(cv::cv_kids_count(block), 3000u);
    EXPECT_EQ(dump(cv::cv_kid(block, 2998)), "1'a'");
    EXPECT_EQ(text_of(cv::cv_kid(list.value, 2)->value), std::string(10000, 'q'));

    Parsed y("red");
    // Read after tokenizing and before parsing, so the difference below covers the tree alone.
    uint64_t had = gc::stats().allocated_bytes;
    Result<Cv*> small = cv::parse_component_value_list(y.p);
    ASSERT_EQ(small.status, 0u);
    EXPECT_EQ(dump(small.value), "48(1'red')");
    EXPECT_LE(gc::stats().allocated_bytes - had, 320u);  // as much as separate records would take
}

TEST(Cv, NestingStopsAtTheLimit) {
    std::string s(cv::MAX_DEPTH + 1, '(');
    Parsed x(s + "x");
    Result<Cv*> r = cv::parse_one_component_value(x.p);
    ASSERT_EQ(r.status, 0u);
    const Cv* c = r.value;
    // Goes down through the blocks, each holding just the next one, until c is the innermost block
    // the limit allows. The last opener of the text is one deeper than that.
    for (uint32_t d = 1; d < cv::MAX_DEPTH; d++) {
        ASSERT_EQ(c->kind, cv::BLOCK_PAREN) << d;
        ASSERT_EQ(cv::cv_kids_count(c), 1u) << d;
        c = cv::cv_kid(c, 0);
    }
    // The 400th block holds the 401st opener as an error value, then the x.
    EXPECT_EQ(dump(c), "42(47#1 1'x')");
}

TEST(Cv, HostileNestingFinishes) {
    if (gc::stress()) GTEST_SKIP() << "a collection per allocation makes this quadratic";
    const char* openers[] = {"(", "[", "{", "f("};
    for (const char* o : openers) {
        std::string s;
        for (int i = 0; i < 100000; i++) s += o;
        Parsed x(s);
        Result<Cv*> r = cv::parse_stylesheet(x.p);
        ASSERT_EQ(r.status, 0u) << o;
        // Every level entered has to be left again, also when the input ends inside it; a depth
        // left over would shorten the nesting allowed to the next parse.
        EXPECT_EQ(x.p.depth, 0u);
        Parsed y(s);
        EXPECT_EQ(cv::parse_component_value_list(y.p).status, 0u);
        Parsed z("@m{" + s);
        Cv* list = cv::cv_new(cv::LIST).value;
        CvHalf half{nullptr, nullptr};
        CvStep st{0, 0};
        // The deadline 0 has already passed, so the work is cut into many steps. The bound on k
        // turns a parser that stops making progress into a failed check instead of an endless
        // loop.
        for (int k = 0; k < 100000 && !st.finished; k++) st = cv::parse_stylesheet_step(z.p, list, half, 0);
        EXPECT_EQ(st.finished, 1) << o;
        EXPECT_EQ(z.p.depth, 0u);
    }
}

TEST(Cv, ListViews) {
    Parsed x("a{b c}");
    Result<Cv*> r = cv::parse_stylesheet(x.p);
    Cv* rule = cv::cv_kid(r.value, 0);
    Result<Cv*> l = cv::cv_extra_as_list(rule);
    ASSERT_EQ(l.status, 0u);
    // The view shares the rule's extra vector and copies nothing, so a change through one would
    // show in the other. Its three items are b, whitespace and c.
    EXPECT_EQ(l.value->kids, rule->extra);
    EXPECT_EQ(cv::wertliste_count(l.value), 3u);
    // A value that is not a list acts as a list of one: itself at index 0 and null after that.
    EXPECT_EQ(cv::wertliste_at(rule, 0), rule);
    EXPECT_EQ(cv::wertliste_at(rule, 1), nullptr);
    EXPECT_EQ(cv::wertliste_count(nullptr), 0u);
    EXPECT_EQ(cv::cv_kid(nullptr, 0), nullptr);
}

std::string big_sheet() {
    std::string s;
    // An @media block and an @import follow every rule whose number divides by 20: ten times with
    // 200 rules, three times (0, 20 and 40) with 41.
    int rules = gc::stress() ? 41 : 200;  // a collection per allocation: keep it small
    for (int i = 0; i < rules; i++) {
        s += ".c" + std::to_string(i) + " > a:hover, #x{color:red;margin:0 1px}\n";
        if (i % 20 == 0) {
            s += "@media (min-width: 10px) {";
            for (int k = 0; k < 40; k++) s += "p" + std::to_string(k) + "{x:y} ";
            s += "}\n@import 'a.css';";
        }
    }
    return s + "@media print { a{b:c}";  // cut off by the end
}

TEST(CvSliced, SameTreeAsTheWholeParse) {
    std::string s = big_sheet();
    Parsed whole(s);
    std::string want = dump(cv::parse_stylesheet(whole.p).value);
    Parsed x(s);
    Result<Cv*> list = cv::cv_new(cv::LIST);
    ASSERT_EQ(list.status, 0u);
    CvHalf half;
    cv::halb_neu(half);
    int steps = 0;
    bool stopped_in_block = false;
    for (;;) {
        CvStep st = cv::parse_stylesheet_step(x.p, list.value, half, 0);  // deadline always past
        ASSERT_EQ(st.status, 0u);
        steps++;
        if (st.finished) break;
        // half.block is set when a step ended inside an at-rule's block. Seeing that at least once
        // shows that the resume path was taken, not only stops between rules.
        stopped_in_block |= half.block != nullptr;
        ASSERT_LT(steps, 100000);
    }
    EXPECT_GT(steps, 3);
    EXPECT_TRUE(stopped_in_block);
    EXPECT_EQ(dump(list.value), want);
    // Calling again after the end reports finished and must not add to the list.
    CvStep again = cv::parse_stylesheet_step(x.p, list.value, half, 0);
    EXPECT_EQ(again.finished, 1);
    EXPECT_EQ(dump(list.value), want);
}

// A real sheet (Bootstrap 5.3.3): the whole parse and the sliced one give the same tree.
TEST(CvSliced, BootstrapSameTreeAsTheWholeParse) {
    if (gc::stress()) GTEST_SKIP() << "a collection per allocation over a 280 KB sheet takes minutes";
    // The path is relative, so the test has to run from the directory that contains tests/.
    std::ifstream f("tests/data/pages/bootstrap-5.3.3.css", std::ios::binary);
    ASSERT_TRUE(f.good());
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Parsed whole(s);
    Result<Cv*> r = cv::parse_stylesheet(whole.p);
    ASSERT_EQ(r.status, 0u);
    EXPECT_GT(cv::cv_kids_count(r.value), 1000u);
    std::string want = dump(r.value);
    gc::collect();
    Parsed x(s);
    Cv* list = cv::cv_new(cv::LIST).value;
    CvHalf half{nullptr, nullptr};
    CvStep st{0, 0};
    for (int k = 0; k < 100000 && !st.finished; k++) st = cv::parse_stylesheet_step(x.p, list, half, 0);
    ASSERT_EQ(st.status, 0u);
    ASSERT_EQ(st.finished, 1);
    EXPECT_EQ(dump(list), want);
    EXPECT_EQ(dump(r.value), want);  // the first tree survived the second parse and its collections
}

TEST(CvSliced, EdgeCases) {
    struct Case { const char* in; const char* want; };
    // The last row has a block right after "@x;". It starts a new rule with an empty prelude,
    // which the dump shows as 45/8 with contents but no children.
    const Case cases[] = {
        {"", "48"},
        {"@x;", "48(44'x')"},
        {"@m{a{b}", "48(44'm'/8[1'a' 40(1'b')])"},
        {"@x;{a}", "48(44'x' 45/8[1'a'])"},  // the block after ";" is the next rule's
    };
    for (const Case& c : cases) {
        Parsed x(c.in);
        Cv* list = cv::cv_new(cv::LIST).value;
        CvHalf half{nullptr, nullptr};
        // With the largest possible deadline a single step has to finish the input.
        CvStep st = cv::parse_stylesheet_step(x.p, list, half, UINT64_MAX);
        EXPECT_EQ(st.finished, 1) << c.in;
        EXPECT_EQ(dump(list), c.want) << c.in;
    }
}

TEST(CvOmMap, RecordsSurviveCollections) {
    Result<Cv*> list = cv::cv_new(cv::LIST);
    Result<Elem*> e = node::elem_new(56, node::NS_HTML);
    ASSERT_EQ(e.status, 0u);
    Node* owner = e.value;
    EXPECT_EQ(cv::om_get(owner), nullptr);
    cv::om_set(owner, list.value);
    // The locals are cleared so that the map alone refers to the list during the collection; owner
    // still holds the element.
    list.value = nullptr;
    e.value = nullptr;
    gc::collect();
    Cv* got = cv::om_get(owner);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->kind, cv::LIST);
    EXPECT_EQ(cv::om_count(), 1u);
    cv::om_drop(owner);
    EXPECT_EQ(cv::om_count(), 0u);
    cv::om_set(owner, got);
    cv::om_clear();
    EXPECT_EQ(cv::om_count(), 0u);
    // The argument false asks for the map without creating one, so null shows that clearing
    // removed the map itself and not just its entries.
    EXPECT_EQ(cv::om_map(false), nullptr);
}

}  // namespace
