// Content setters and reflected attributes from script: id, className, src and type, the style
// object and attribute, innerText and outerText, with their mutation records.
#include "bindings/page_bed.h"

namespace {

// Gives the text for one field of a record: a dash for zero, null for another value that is no
// string, otherwise the characters. Each unit is cut down to one char, so text beyond ASCII does
// not come out as it was.
std::string js_text(uint64_t v) {
    if (v == 0) return "-";
    if (!val::is_string(v)) return "null";
    std::string out;
    for (uint64_t i = 0; i < val::str_len(v); i++) out += char(val::str_at(v, i));
    return out;
}

// The mutation records logged since logging went on, one "type:attribute:old:added/removed" each.
std::string records(domjs::DomHost& h) {
    std::string out;
    // The vector may be null, in which case the loop does not start and the result is empty.
    gc::GcVec* recs = domjs::host_mut_records(h);
    for (uint64_t i = 0; recs && i < gc::vec_len(recs); i++) {
        const domjs::MutRec* r = gc::vec_get_ref<domjs::MutRec>(recs, i);
        if (!out.empty()) out += ' ';
        out += r->type == domjs::MUT_ATTRIBUTES ? "attributes" : r->type == domjs::MUT_CHILD_LIST ? "childList" : "data";
        // For d.id = 'd2' on the page below this gives attributes:id:d:0/0: the old value is
        // shown, the new one does not appear.
        out += ':' + js_text(r->attr_name) + ':' + js_text(r->old_value) + ':' +
               std::to_string(r->added ? gc::vec_len(r->added) : 0) + '/' +
               std::to_string(r->removed ? gc::vec_len(r->removed) : 0);
    }
    return out;
}

const char* const PAGE =
    "<!doctype html><body><div id=d class='a b'><p>old</p></div><img id=i src='pics/a.png'>"
    "<svg id=g><text>t</text></svg><section id=host><b id=x>1</b><i>2</i></section>"
    "<script>var d = document.getElementById('d'), i = document.getElementById('i'),"
    " g = document.getElementById('g'), host = document.getElementById('host'), x = document.getElementById('x');"
    "</script></body>";

TEST(ElSet, ReflectedGettersAndSetters) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Run in order on one page: the input e made in the second case is used by the next two.
    // String() makes an undefined src visible, which join() would render as nothing.
    const char* const cases[][2] = {
        {"[d.id, d.className, d.type, String(d.src)].join('|')", "d|a b||undefined"},
        {"var e = document.createElement('input'); [e.id, e.className, e.type, e.src].join('|')", "|||"},
        {"e.setAttribute('type', ''); e.type", ""},
        {"e.id = 'n1'; e.className = 7; e.type = 'checkbox'; e.src = 'x.png';"
         " [e.getAttribute('id'), e.getAttribute('class'), e.getAttribute('type'), e.getAttribute('src')].join('|')",
         "n1|7|checkbox|x.png"},
        // src reflects an address: resolved against the document; the attribute keeps the text.
        {"[i.src, i.getAttribute('src')].join('|')", "http://127.0.0.1:8000/dir/pics/a.png|pics/a.png"},
        {"i.src = 'https://h.example/b.png'; i.src", "https://h.example/b.png"},
        {"g.id = 'g2'; g.className = 'q'; [g.getAttribute('id'), g.getAttribute('class'), g.id].join('|')", "g2|q|g2"},
        {"d.className = 'c d e'; [d.classList.length, d.classList[2], d.classList.contains('a')].join()", "3,e,false"},
        {"Object.getOwnPropertyDescriptor(Element.prototype, 'id').get.call(document)", "undefined"},
        {"Object.getOwnPropertyDescriptor(Element.prototype, 'id').set.call(document.createTextNode('t'), 'z')",
         "undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.eval(c[0]), c[1]) << c[0];
}

TEST(ElSet, AConversionThatThrowsSetsTheEmptyString) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The exception reaches the script, and yet the attribute is written: the old id d is replaced
    // by the empty string and not kept.
    EXPECT_EQ(p.eval("var caught; try { d.id = { toString: function () { throw new Error('no'); } }; }"
                     " catch (err) { caught = err.message; } [caught, d.hasAttribute('id'), d.id === ''].join()"),
              "no,true,true");
}

TEST(ElSet, StyleObjectAndAttribute) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("var s = d.style; [s === d.style, typeof s, s === x.style,"
                     " Object.getPrototypeOf(s) === Object.getPrototypeOf(x.style)].join()"),
              "true,object,false,true");
    // Assigning to style replaces the whole attribute, so the color does not survive.
    EXPECT_EQ(p.eval("d.setAttribute('style', 'color: red'); d.style = 'width: 3px'; d.getAttribute('style')"),
              "width: 3px");
    // The object fetched before the attribute was rewritten is still the element's style object.
    EXPECT_EQ(p.eval("d.style === s"), "true");
}

TEST(ElSet, AttributeSettersLogRecords) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Switched on after the load, so that the records hold the script's changes and none from
    // parsing.
    domjs::host_mut_on(p.host(), 0);
    EXPECT_EQ(p.eval("d.id = 'd2'; d.className = 'z'; d.style = 'top: 0'; d.classList = 'k'; i.src = 'q'; 1"), "1");
    // Assigning classList writes the class attribute, whose old value is the z set two assignments
    // earlier. The old style reads null because d had no such attribute.
    EXPECT_EQ(records(p.host()),
              "attributes:id:d:0/0 attributes:class:a b:0/0 attributes:style:null:0/0 attributes:class:z:0/0"
              " attributes:src:pics/a.png:0/0");
}

TEST(ElSet, InnerTextTurnsLineBreaksIntoBr) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The doubled backslash leaves the escape to the script. A carriage return with a line feed is
    // one break, and a lone one is a break too, so CR LF LF gives two br elements. The less-than
    // sign comes back escaped because the rest is inserted as text, not parsed.
    const char* const cases[][2] = {
        {"a\\nb", "a<br>b"},
        {"a\\r\\nb", "a<br>b"},
        {"a\\r\\rb", "a<br><br>b"},
        {"\\n", "<br>"},
        {"a\\n", "a<br>"},
        {"\\r\\n\\nx<y", "<br><br>x&lt;y"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string js = std::string("d.innerText = '") + c[0] + "'; d.innerHTML";
        EXPECT_EQ(p.eval(js), c[1]) << c[0];
    }
    EXPECT_EQ(p.eval("d.innerText = 'a\\nb'; [d.childNodes.length, d.childNodes[0].data, d.childNodes[1].tagName].join()"),
              "3,a,BR");
    EXPECT_EQ(p.eval("d.innerText = null; d.childNodes.length"), "0");
    // One node a unit at most: a text beyond the bound is refused whole.
    EXPECT_EQ(p.eval("d.innerHTML = '<b>k</b>'; var big = '\\n'.repeat((1 << 24) + 1), m;"
                     " try { d.innerText = big; } catch (err) { m = err.name; }"
                     " try { d.firstChild.outerText = big; } catch (err) { m += err.name; } [m, d.innerHTML].join()"),
              "RangeErrorRangeError,<b>k</b>");
    // Not an HTML element: nothing changes.
    EXPECT_EQ(p.eval("Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'innerText').set.call(g, 'n');"
                     " g.firstChild.tagName"),
              "text");
}

TEST(ElSet, InnerTextRecordsItsChildren) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    domjs::host_mut_on(p.host(), 0);
    // Text p, a br and text q go in, b and i come out, all in a single record: 3/2. The detached x
    // has a null parent, which join() renders as nothing.
    EXPECT_EQ(p.eval("host.innerText = 'p\\nq'; [host.innerHTML, x.parentNode].join()"), "p<br>q,");
    EXPECT_EQ(records(p.host()), "childList:-:-:3/2");
}

TEST(ElSet, OuterTextReplacesTheElement) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    domjs::host_mut_on(p.host(), 0);
    // Just x is replaced: its sibling stays, and the detached x keeps its own text 1.
    EXPECT_EQ(p.eval("x.outerText = 'u\\nv'; [host.innerHTML, x.parentNode, x.textContent].join()"), "u<br>v<i>2</i>,,1");
    EXPECT_EQ(records(p.host()), "childList:-:-:3/1");
    EXPECT_EQ(p.eval("host.lastChild.outerText = ''; host.innerHTML"), "u<br>v");
    // x has been out of the tree since the first assignment, so there is no parent to put the text
    // into.
    EXPECT_EQ(p.eval("var m; try { x.outerText = 'w'; } catch (err) { m = err.name + ': ' + err.message +"
                     " ' ' + err.code; } m"),
              "NoModificationAllowedError: outerText on a node without parent 7");
    // Here a parent exists, but it is the document, which takes no text child; the element must
    // still be in place afterwards.
    EXPECT_EQ(p.eval("try { document.documentElement.outerText = 'r'; } catch (err) { m = err.name; } m"),
              "HierarchyRequestError");
    EXPECT_EQ(p.eval("document.documentElement.parentNode === document"), "true");
}

// The conversion is script and can change the tree, so the parent that counts is the one found
// after it. Here x is gone by then: its sibling is left alone and k is inserted nowhere.
TEST(ElSet, OuterTextWhenTheConversionMovesTheElement) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The conversion detaches the element: nothing is left to replace.
    EXPECT_EQ(p.eval("var m; try { x.outerText = { toString: function () { x.remove(); return 'k'; } }; }"
                     " catch (err) { m = err.name; } [m, host.innerHTML].join()"),
              "NoModificationAllowedError,<i>2</i>");
}

}  // namespace
