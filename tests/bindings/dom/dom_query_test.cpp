// querySelectorAll and querySelector from script against the element-by-element answer of
// matches(): the query's walk reads class, id and attribute values in place and remembers sibling
// positions while it runs, and must answer exactly what testing each element on its own answers.
#include <gtest/gtest.h>

#include <string>

#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

// Siblings mixed with text and comments, values longer than a chain's inline units and than the
// matcher's stack needle, whitespace of every kind between class words, nested lists.
const char* const PAGE =
    "<!DOCTYPE html><html><head></head><body>"
    "<ul id=l1>x<li class='a\tb' data-k=Seven>1</li><!--c--><li class='b\na' id=second-item-with-a-long-id>2</li>"
    "text<li class=' a-much-longer-class-name-than-six-units  b '>3</li><li>4</li><li class=a>5</li></ul>"
    "<ol id=l2><li data-k=seven data-w='x seven y'>6<ul><li class=b>7</li><li class=a>8</li></ul></li>"
    "<li class='c'>9</li><li class='c c'>10</li></ol>"
    "<p class='aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa z'>p</p>"
    "</body></html>";

// Every selector's querySelectorAll answer against matches() on each element, and
// querySelector against the first of them.
const char* const CHECK =
    "var bad = []; var all = document.getElementsByTagName('*');"
    "for (var i = 0; i < sels.length; i++) {"
    "  var got = document.querySelectorAll(sels[i]), want = [];"
    "  for (var k = 0; k < all.length; k++) if (all[k].matches(sels[i])) want.push(all[k]);"
    "  var same = got.length === want.length;"
    "  for (var k = 0; same && k < want.length; k++) same = got[k] === want[k];"
    "  if (!same || document.querySelector(sels[i]) !== (want[0] || null)) bad.push(sels[i] + ':' + got.length + '/' + want.length);"
    "}"
    "bad.length ? bad.join(' ') : 'same ' + sels.length;";

TEST(DomQuery, WalkAnswersAsMatchesDoes) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    const std::string sels =
        "var sels = ['li', '.a', '.b', '.c', 'li.a.b', '.a-much-longer-class-name-than-six-units', '.a-much',"
        "'.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', '.z',"
        "'#second-item-with-a-long-id', '#second-item', '[data-k]', '[data-k=seven]', '[data-k=seven i]',"
        "'[data-k=Seven]', '[data-w~=seven]', '[data-w~=SEVEN i]', '[data-w~=\"x seven\"]', '[data-k^=s]',"
        "'ul li.a', 'ol > li', 'li:first-child', 'li:last-child', 'li:only-child', 'li:nth-child(2n+1)',"
        "'li:nth-child(even)', 'li:nth-last-child(2)', 'li:nth-last-child(odd)', 'li:nth-child(3) ~ li',"
        "':is(ul, ol) > li:nth-last-child(1)', 'li:not(:nth-child(2))', 'li:has(> ul > li:nth-last-child(2))',"
        "'.a, li:nth-child(2), #l2'];";
    EXPECT_EQ(p.eval(sels + CHECK), "same 33");
}

// After the tree changes, positions and values are read anew: nothing a query remembered leaks
// into the next one.
TEST(DomQuery, NextQuerySeesTheChangedTree) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("var l = document.getElementById('l1'); var a = l.querySelectorAll('li:nth-child(2)')[0].textContent;"
                     "l.insertBefore(document.createElement('li'), l.firstChild);"
                     "var b = l.querySelectorAll('li:nth-child(2)')[0].textContent;"
                     "var c = l.querySelectorAll('li:nth-last-child(1)')[0].textContent;"
                     "l.appendChild(document.createElement('li'));"
                     "var d = l.querySelectorAll('li:nth-last-child(2)')[0].textContent;"
                     "l.children[1].setAttribute('class', 'zz a'); var e = l.querySelectorAll('.zz').length;"
                     "[a, b, c, d, e].join(',')"),
              "2,1,5,5,1");
}

// More results than the gathering buffer first holds, in tree order, and a query made while an
// earlier answer is still held keeps that answer as it was.
TEST(DomQuery, LargeAnswersKeepTreeOrder) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("var box = document.createElement('div'); document.body.appendChild(box);"
                     "for (var i = 0; i < 3000; i++) { var e = document.createElement(i % 3 ? 'i' : 'b'); e.id = 'e' + i;"
                     "  (i % 2 ? box : box.lastChild || box).appendChild(e); }"
                     "var all = box.querySelectorAll('i, b'), bs = box.querySelectorAll('b'), walk = [];"
                     "for (var n = box.firstElementChild; n; n = n.firstElementChild || n.nextElementSibling ||"
                     "  (n.parentNode !== box && n.parentNode.nextElementSibling)) walk.push(n);"
                     "var same = all.length === walk.length; for (var k = 0; same && k < walk.length; k++) same = all[k] === walk[k];"
                     "[all.length, bs.length, same, all[2999] === walk[2999]].join(',')"),
              "3000,1000,true,true");
}

}  // namespace
