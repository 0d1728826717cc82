// Script-controlled sizes at the edges: digit runs of a million characters in number attributes,
// a shadow host offered to its own shadow tree by every insertion method, and details groups in
// trees deeper than any recursion would survive.
#include "../page_bed.h"

namespace {

using page_bed::Page;

TEST(ElGrenzen, MillionDigitNumbersSaturate) {
    Page p;
    ASSERT_TRUE(p.load("<body><input id=i><textarea id=t></textarea><script>"
                       "var big = '9'.repeat(1000000), i = document.getElementById('i'),"
                       " t = document.getElementById('t');</script>"));
    const struct {
        const char* script;
        const char* want;
    } CASES[] = {
        {"i.setAttribute('maxlength', big); i.maxLength", "-1"},
        {"i.setAttribute('minlength', big); i.minLength", "-1"},
        {"i.setAttribute('minlength', '0'.repeat(999999) + '7'); i.minLength", "7"},
        {"i.value = 'abc'; i.setAttribute('minlength', big); i.validity.tooShort + '|' + i.validity.valid", "false|true"},
        {"t.setAttribute('maxlength', big); t.value = 'xyz'; t.maxLength + '|' + t.validity.tooLong", "-1|false"},
        {"t.setAttribute('maxlength', '1'.repeat(1000000)); t.maxLength", "-1"},
        {"t.setAttribute('maxlength', '2147483647'); t.maxLength", "2147483647"},
        {"t.setAttribute('maxlength', '2147483648'); t.maxLength", "-1"},
    };
    for (const auto& c : CASES) EXPECT_EQ(p.eval(c.script), c.want) << c.script;
}

TEST(ElGrenzen, HostNeverGoesIntoItsOwnShadowTree) {
    Page p;
    ASSERT_TRUE(p.load("<body><div id=outer><div id=host></div></div><script>"
                       "var outer = document.getElementById('outer'), host = document.getElementById('host');"
                       "var root = host.attachShadow({mode: 'open'}); var inner = document.createElement('p');"
                       "root.appendChild(inner);"
                       "function err(f) { try { f(); return 'none'; } catch (e) { return e.name; } }</script>"));
    const char* const TRIES[] = {
        "host.shadowRoot.appendChild(host)",
        "host.shadowRoot.appendChild(outer)",
        "host.shadowRoot.insertBefore(host, inner)",
        "host.shadowRoot.replaceChild(outer, inner)",
        "inner.appendChild(host)",
        "inner.appendChild(outer)",
        "root.append(host)",
        "root.prepend(outer)",
        "inner.before(host)",
        "inner.after(outer)",
        "inner.replaceWith(host)",
        "root.replaceChildren(outer)",
        "inner.insertAdjacentElement('afterbegin', host)",
        "var r = document.createRange(); r.selectNodeContents(inner); r.insertNode(outer)",
    };
    for (const char* t : TRIES) {
        EXPECT_EQ(p.eval(std::string("err(function () { ") + t + "; })"), "HierarchyRequestError") << t;
        // Nothing moved: the host is still where the markup put it, its shadow tree unchanged.
        EXPECT_EQ(p.eval("[host.parentNode === outer, outer.parentNode === document.body, root.childNodes.length,"
                         " root.firstChild === inner, inner.childNodes.length].join()"),
                  "true,true,1,true,0")
            << t;
    }
    // Through a fragment that holds the host's ancestor: the fragment is then the ancestor.
    EXPECT_EQ(p.eval("var f = document.createDocumentFragment(); f.appendChild(outer);"
                     " var got = err(function () { inner.appendChild(f); }); document.body.appendChild(outer);"
                     " got + '|' + inner.childNodes.length + '|' + f.childNodes.length"),
              "HierarchyRequestError|0|0");
    // A second shadow tree's host may go into the first, and the first host's ancestors walk stays finite.
    EXPECT_EQ(p.eval("var h2 = document.createElement('span'); h2.attachShadow({mode: 'open'});"
                     " inner.appendChild(h2); err(function () { h2.shadowRoot.appendChild(outer); })"),
              "HierarchyRequestError");
}

TEST(ElGrenzen, DetailsGroupInADeepTree) {
    Page p;
    ASSERT_TRUE(p.load("<body><script>"
                       "var top_ = document.createElement('div'), n = top_;"
                       "for (var k = 0; k < 100000; k++) { var c = document.createElement('div'); n.appendChild(c); n = c; }"
                       "var a = document.createElement('details'), b = document.createElement('details');"
                       "a.name = b.name = 'g'; n.appendChild(a); top_.appendChild(b); document.body.appendChild(top_);"
                       "</script>"));
    EXPECT_EQ(p.eval("b.open = true; a.open = true; [a.open, b.open].join()"), "true,false");
    EXPECT_EQ(p.eval("b.open = true; [a.open, b.open].join()"), "false,true");
}

}  // namespace
