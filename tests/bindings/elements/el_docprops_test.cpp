// The document's own properties from script: title, head and body of the page and of documents
// made by script, readyState through the load, currentScript, activeElement, and the navigation
// request that assigning location.href leaves for the shell.
#include <gtest/gtest.h>

#include <string>

#include "bindings/dom/dom_kanal.h"
#include "bindings/elements/elements.h"
#include "bindings/page_bed.h"
#include "html/api.h"

namespace {

using page_bed::Page;

std::string take_nav() {
    Buf b;
    mem::buf_init(b);
    std::string out = domjs::nav_wunsch(b) ? std::string(reinterpret_cast<const char*>(b.ptr), b.len) : "-";
    mem::buf_free(b);
    return out;
}

// The first element of the page with the tag name.
Elem* first_named(Page& p, const char* tag) {
    const uint32_t name = names::names_find_bytes(*p.host().name_table, reinterpret_cast<const uint8_t*>(tag),
                                                  std::strlen(tag));
    Node* root = p.host().main_document;
    for (Node* n = root; n; n = api::dom_next(n, root))
        if (n->kind == node::KIND_ELEM && static_cast<Elem*>(n)->name == name) return static_cast<Elem*>(n);
    return nullptr;
}

TEST(ElDoc, TitleHeadAndBody) {
    Page p;
    ASSERT_TRUE(p.load("<html><head><title>  two  spaces </title></head><body></body></html>"));
    // The title's white space is stripped and collapsed, as the document's title is read.
    EXPECT_EQ(p.eval("'[' + document.title + ']'"), "[two spaces]");
    EXPECT_EQ(p.eval("document.head === document.documentElement.firstChild && document.head.nodeName"), "HEAD");

    Page q;
    ASSERT_TRUE(q.load("<html><head><meta charset=utf-8></head><body></body></html>"));
    EXPECT_EQ(q.eval("'[' + document.title + ']'"), "[]");
    EXPECT_EQ(q.eval("document.title = 'a'; var t = document.head.lastChild; t.nodeName + ' ' + document.title"),
              "TITLE a");
    EXPECT_EQ(q.eval("document.title = 'b'; (document.head.lastChild === t) + ' ' + t.textContent + ' ' +"
                     " document.getElementsByTagName('title').length"),
              "true b 1");

    // A document made by script answers with its own elements.
    EXPECT_EQ(q.eval("var hd = document.implementation.createHTMLDocument('x');"
                     "[hd.head !== document.head, hd.body !== document.body, hd.head.ownerDocument === hd,"
                     " hd.documentElement.ownerDocument === hd].join()"),
              "true,true,true,true");
    EXPECT_EQ(q.eval("hd.documentElement.removeChild(hd.head); String(hd.head)"), "null");
    // Without a head and a title, assigning the title changes nothing.
    EXPECT_EQ(q.eval("hd.title = 'z'; hd.getElementsByTagName('title').length + '[' + hd.title + ']'"), "0[]");
    EXPECT_EQ(q.eval("var xd = document.implementation.createDocument(null, 'r', null); [xd.head, xd.body].join()"),
              ",");
}

TEST(ElDoc, FramesetIsTheBodyAndOtherNamespacesAreNot) {
    Page p;
    ASSERT_TRUE(p.load("<html><head></head><frameset><frame></frameset></html>"));
    EXPECT_EQ(p.eval("document.body.nodeName"), "FRAMESET");
    Page q;
    ASSERT_TRUE(q.load("<html><head></head><body></body></html>"));
    EXPECT_EQ(q.eval("var hd = document.implementation.createHTMLDocument(''); var r = hd.documentElement;"
                     "r.removeChild(hd.body); r.appendChild(hd.createElementNS('http://www.w3.org/2000/svg', 'body'));"
                     "String(hd.body)"),
              "null");
}

TEST(ElDoc, ReadyStateFollowsTheLoad) {
    Page p;
    ASSERT_TRUE(p.load("<body><script>var seen = [document.readyState];"
                       "document.addEventListener('DOMContentLoaded', function () { seen.push(document.readyState); });"
                       "window.addEventListener('load', function () { seen.push(document.readyState); });"
                       "</script></body>"));
    EXPECT_EQ(p.eval("seen.join()"), "loading");
    EXPECT_EQ(script::machine_loaded(*p.m), 1u);
    EXPECT_EQ(p.eval("seen.join() + ' ' + document.readyState"), "loading,interactive,complete complete");
    EXPECT_EQ(p.eval("document.implementation.createHTMLDocument('').readyState"), "complete");
}

TEST(ElDoc, CurrentScriptAndActiveElement) {
    Page p;
    ASSERT_TRUE(p.load("<body><input id=i><script id=s>var during = document.currentScript && "
                       "document.currentScript.getAttribute('id');</script></body>"));
    EXPECT_EQ(p.eval("during + ' ' + document.currentScript"), "s null");
    EXPECT_EQ(p.eval("document.activeElement === document.body"), "true");
    Elem* input = first_named(p, "input");
    ASSERT_NE(input, nullptr);
    domjs::host_set_focus_node(p.host(), input);
    EXPECT_EQ(p.eval("document.activeElement === document.getElementById('i')"), "true");
    // A focused element that left the page gives the focus back to the body.
    EXPECT_EQ(p.eval("document.getElementById('i').remove(); document.activeElement === document.body"), "true");
    EXPECT_EQ(p.eval("document.documentElement.removeChild(document.body); document.activeElement === document.documentElement"),
              "true");
    domjs::host_set_focus_node(p.host(), nullptr);
}

TEST(ElDoc, NavigationRequest) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>", "http://127.0.0.1:8000/dir/page.html"));
    EXPECT_EQ(p.eval("location.href = 'a.html'; location.href = ''; 1"), "1");
    EXPECT_EQ(take_nav(), "http://127.0.0.1:8000/dir/a.html") << "the empty address leaves the waiting one";
    EXPECT_EQ(p.eval("location.href = '/\\u00e9'; 1"), "1");
    EXPECT_EQ(take_nav(), "http://127.0.0.1:8000/%C3%A9");
    EXPECT_EQ(p.eval("location.href = '/\\ud83d\\ude00'; 1"), "1");
    EXPECT_EQ(take_nav(), "http://127.0.0.1:8000/%F0%9F%98%80");
    // A huge address is refused before it is copied; a throwing conversion leaves no request.
    EXPECT_EQ(p.eval("location.href = 'b.html'; location.href = 'x'.repeat(1 << 20); 1"), "1");
    EXPECT_EQ(p.eval("try { location.href = {toString: function () { throw 7; }}; 'no' } catch (e) { e }"), "7");
    EXPECT_EQ(p.eval("try { location.href = Symbol(); 'no' } catch (e) { e instanceof TypeError }"), "true");
    EXPECT_EQ(take_nav(), "http://127.0.0.1:8000/dir/b.html");
    // The setter called on something that is no location throws and stores nothing.
    EXPECT_EQ(p.eval("var hs = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(location), 'href').set;"
                     "try { hs.call({}, 'c.html'); 'no' } catch (e) { e instanceof TypeError }"),
              "true");
    EXPECT_EQ(take_nav(), "-");
}

}  // namespace
