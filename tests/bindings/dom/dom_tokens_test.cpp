// classList and DOMTokenList from script in the three tiers: the ordered set over the class
// attribute, token validation, iteration, index properties, records, and attributes holding any
// number of tokens.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bindings/dom/dom_markup_bed.h"

namespace {

using dom_bed::Case;
using dom_bed::MarkupPage;
using dom_bed::Tier;

// Scripts act on the class attributes of two elements and print what classList answers, and each
// output is compared with a fixed string. The first div starts with a doubled space and a repeated
// token, so the raw text and the set of tokens differ from the start; the second has no class
// attribute, which shows when a call creates one. The table runs in each tier on a new MarkupPage
// for every row. The later tests count the attribute records a call leaves behind, and run a very
// long class attribute against a time limit.
const char* const PAGE =
    "<!DOCTYPE html><html><head></head><body><div id=a class='a  b a'></div><div id=n></div></body></html>";

// Reading leaves the attribute alone: value is still 'a  b a' while length is 2. A change writes
// the set back with single spaces and no repeats, so adding c gives 'a b c', and removing the
// absent zz from ' a  b ' still rewrites it to 'a b'. In replace, turning r into p within 'p q r'
// gives 'p q', since p is already there and is kept once. An empty token is reported before one
// with whitespace, so replace('', 'a b') is a SyntaxError. Removing the last token leaves an empty
// attribute, not a missing one.
const Case CASES[] = {
    {"reads", "var l = document.getElementById('a').classList; print(l.length, JSON.stringify(l.value), l.item(1), "
              "l.item(2), l.item(-1), l.item(NaN), l.contains('a'), l.contains('c'), l.contains(''), String(l))",
     "2 \"a  b a\" b null null a true false false a  b a\n"},
    {"add_remove_rewrite", "var e = document.getElementById('a'), l = e.classList; l.add('c'); print(e.className, l.length); "
                           "l.remove('a'); print(e.getAttribute('class')); "
                           "e.setAttribute('class', ' a  b '); l.remove('zz'); print(JSON.stringify(e.getAttribute('class'))); "
                           "l.add('b', 'c', 'b', 'd'); print(e.getAttribute('class')); l.remove('b', 'd', 'a'); "
                           "print(e.getAttribute('class'))",
     "a b c 3\nb c\n\"a b\"\na b c d\nc\n"},
    {"token_errors", "var l = document.getElementById('a').classList; var bad = [[''], ['x', ''], ['a\\tb'], ['c', 'd e']]; "
                     "for (var i = 0; i < bad.length; i++) { try { l.add.apply(l, bad[i]); print('added'); } catch (e) { "
                     "print(e.name, e.code, e.message); } } try { l.remove(''); } catch (e) { print(e.name); } "
                     "try { l.toggle('a b'); } catch (e) { print(e.name); } print(l.value)",
     "SyntaxError 12 an empty string is not a token\nSyntaxError 12 an empty string is not a token\n"
     "InvalidCharacterError 5 a token must not contain whitespace\n"
     "InvalidCharacterError 5 a token must not contain whitespace\nSyntaxError\nInvalidCharacterError\na  b a\n"},
    {"replace", "var e = document.getElementById('a'), l = e.classList; try { l.replace('', 'a b'); } catch (x) { "
                "print(x.name); } try { l.replace('a', 'a b'); } catch (x) { print(x.name); } print(l.replace('a', 'b'), "
                "e.getAttribute('class')); print(l.replace('zz', 'y'), e.getAttribute('class')); "
                "e.setAttribute('class', 'p q r'); print(l.replace('r', 'p'), e.getAttribute('class'), "
                "l.replace('p', 'z'), e.getAttribute('class'), l.replace('q', 'q'), e.getAttribute('class'))",
     "SyntaxError\nInvalidCharacterError\ntrue b\nfalse b\ntrue p q true z q true z q\n"},
    {"toggle", "var e = document.getElementById('a'), l = e.classList; print(l.toggle('c'), l.toggle('c'), "
               "l.toggle('a', true), l.toggle('zz', false), e.getAttribute('class')); var n = document.getElementById('n'); "
               "print(n.classList.toggle('x', false), n.hasAttribute('class'), n.classList.toggle('x'), "
               "n.getAttribute('class')); n.classList.remove('x'); print(JSON.stringify(n.getAttribute('class')))",
     "true false true false a b\nfalse false true x\n\"\"\n"},
    {"no_attribute_no_write", "var n = document.getElementById('n'); n.classList.remove('x'); n.classList.add(); "
                              "print(n.hasAttribute('class'), n.classList.length, JSON.stringify(n.classList.value))",
     "false 0 \"\"\n"},
    {"iteration", "var l = document.getElementById('a').classList; l.add('c'); var k = [], v = [], en = [], fe = []; "
                  "for (var x of l.keys()) k.push(x); for (var x of l.values()) v.push(x); "
                  "for (var x of l.entries()) en.push(x.join(':')); for (var x of l) fe.push(x); "
                  "var self; l.forEach(function (t, i, list) { fe.push(i + t); self = list; }, null); "
                  "print(k.join(), v.join(), en.join(), fe.join(), self === l); "
                  "try { l.forEach(5); } catch (e) { print(e.name, e.message); }",
     "0,1,2 a,b,c 0:a,1:b,2:c a,b,c,0a,1b,2c true\nTypeError forEach needs a function\n"},
    {"index_properties", "var e = document.getElementById('a'), l = e.classList; print(l[0], l[1], l[2], "
                         "Object.keys(l).join()); l.add('c'); print(l[2]); print(e.classList[2], l === e.classList); "
                         "e.setAttribute('class', 'z'); e.classList; print(l[0], l[1], Object.keys(l).join())",
     "a b undefined 0,1\nundefined\nc true\nz undefined 0\n"},
    {"setters", "var e = document.getElementById('a'); e.classList.value = ' q  q '; print(JSON.stringify("
                "e.getAttribute('class')), e.classList.length); e.classList = 'm n'; print(e.getAttribute('class'), "
                "e.classList.contains('n'))",
     "\" q  q \" 1\nm n true\n"},
    {"interface", "var l = document.body.classList; print(l instanceof DOMTokenList, Object.prototype.toString.call(l), "
                  "typeof l.supports, l === document.body.classList); try { DOMTokenList.prototype.add.call({}, 'x'); } "
                  "catch (e) { print(e.name); } print(document.createTextNode('t').classList)",
     "true [object DOMTokenList] undefined true\nTypeError\nundefined\n"},
    {"seventy_tokens_kept", "var s = []; for (var i = 0; i < 70; i++) s.push('t' + i); var e = document.getElementById('n'); "
                            "e.setAttribute('class', s.join(' ')); var l = e.classList; print(l.length, l.item(69), l[69]); "
                            "l.add('new'); print(l.length, e.getAttribute('class').split(' ').length, l.contains('t69'))",
     "70 t69 t69\n71 71 true\n"},
};

// Carries the tier only; the rows are looped over inside the one test below.
class TokenScript : public ::testing::TestWithParam<Tier> {};

TEST_P(TokenScript, CasesAnswerAsTheStandardSays) {
    for (const Case& c : CASES) {
        // A new page for each row, because nearly all rows start from the class text 'a  b a' or
        // from an element without the attribute, and many of them rewrite it.
        auto page = std::make_unique<MarkupPage>(PAGE, GetParam());
        // The row and tier are added to the message, since the test name tells only the tier, and
        // the loop goes on after a mismatch.
        EXPECT_EQ(page->run_script(c.src), c.want) << c.name << " in " << dom_bed::tier_name(GetParam());
    }
}

// The tier name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tiers, TokenScript, ::testing::Values(Tier::TREE, Tier::BC, Tier::JIT),
                         [](const auto& info) { return std::string(dom_bed::tier_name(info.param)); });

// Counts writes through the mutation records, which can tell a write that leaves the same set of
// tokens from no write at all; the printed text of the table above cannot always do so.
TEST(TokenRecords, OneRecordPerWriteNoneWithoutChange) {
    struct {
        const char* name;
        const char* src;
        // The number of records the script must leave. A call writes once however many tokens it
        // gets, so add('x', 'y') counts 1, and add('a') counts 1 although a is present. A toggle
        // forced to the state it already has counts 0. So does add('ok', ''): all tokens are
        // checked before anything is written, and the valid first one is not kept.
        uint64_t records;
    } cases[] = {
        {"add_two_tokens", "document.getElementById('a').classList.add('x', 'y')", 1},
        {"add_present_rewrites", "document.getElementById('a').classList.add('a')", 1},
        {"toggle_forced_same", "document.getElementById('a').classList.toggle('a', true)", 0},
        {"toggle_without_attribute", "document.getElementById('n').classList.toggle('x', false)", 0},
        {"replace_absent", "document.getElementById('a').classList.replace('q', 'r')", 0},
        {"invalid_token", "try { document.getElementById('a').classList.add('ok', ''); } catch (e) {}", 0},
        {"value_setter", "document.getElementById('a').classList.value = 'v'", 1},
        {"reads", "var l = document.getElementById('a').classList; l.contains('a'); l.item(0); l.length; "
                  "for (var t of l) {}", 0},
    };
    for (const auto& c : cases) {
        // Records gather on the page's host, so a page of its own keeps the count of one case out
        // of the next.
        MarkupPage page(PAGE);
        // Must come before the script, as changes made while recording is off leave no records.
        domjs::host_mut_on(page.host, 0);
        EXPECT_EQ(page.run_script(c.src), "") << c.name;
        gc::GcVec* recs = domjs::host_mut_records(page.host);
        EXPECT_EQ(gc::vec_len(recs), c.records) << c.name;
        // Bounded by the real length rather than by c.records, so a wrong count is reported above
        // without reading past the end here.
        for (uint64_t i = 0; i < gc::vec_len(recs); i++)
            EXPECT_EQ(gc::vec_get_ref<domjs::MutRec>(recs, i)->type, domjs::MUT_ATTRIBUTES) << c.name;
    }
}

// A class attribute of 10^5 distinct tokens (and as many duplicates): every member keeps all of
// them and ends in time linear in the text.
TEST(TokenHostile, HundredThousandTokens) {
    MarkupPage page(PAGE);
    // The clock covers the building of the long strings in script as well as the token calls.
    const auto start = std::chrono::steady_clock::now();
    // The attribute lists t0 to t99999 twice, so the set has 100000 members. Adding fresh and
    // removing t0 keeps that number; t5 is already there. The text is then 588890 characters for
    // the original tokens, plus 5, minus 2, plus 99999 single spaces, which makes 688892. The
    // apply call passes 50000 tokens as arguments and brings the set to 150000. Since m1 is by
    // then a member, replacing t1 with it returns true and leaves one fewer, 149999.
    EXPECT_EQ(page.run_script("var s = []; for (var i = 0; i < 100000; i++) s.push('t' + i); var e = "
                              "document.getElementById('n'); e.setAttribute('class', s.join(' ') + ' ' + s.join('  ')); "
                              "var l = e.classList; print(l.length, l.contains('t99999'), l.item(50000)); "
                              "l.add('t5', 'fresh'); l.remove('t0'); print(l.length, e.getAttribute('class').length); "
                              "var many = []; for (var i = 0; i < 50000; i++) many.push('m' + i); "
                              "l.add.apply(l, many); print(l.length, l.replace('t1', 'm1'), l.length)"),
              "100000 true t50000\n100000 688892\n150000 true 149999\n");
    // A search through all earlier tokens for each new one would take about 5*10^9 comparisons for
    // the first list alone, and this limit is meant to catch that kind of growth.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 120.0);
}

}  // namespace
