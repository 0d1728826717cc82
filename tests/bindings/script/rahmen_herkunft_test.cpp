// Whether a page's scripts reach a frame's document: the origins of both addresses as the URL
// parser reads them, the frame's resolved against the page's, never a comparison of texts.
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

TEST(RahmenHerkunft, OriginsComeFromTheUrlParser) {
    const struct {
        const char* page;
        const char* src;
        bool reachable;
    } CASES[] = {
        {"http://127.0.0.1:8000/dir/page.html", "x.html", true},
        {"http://127.0.0.1:8000/dir/page.html", "HTTP://127.0.0.1:8000/x", true},
        {"http://127.0.0.1:8000/dir/page.html", "//127.0.0.1:8000/x", true},
        {"http://127.0.0.1:8000/dir/page.html", "http://u:p@127.0.0.1:8000/x", true},
        {"http://127.0.0.1:8000/dir/page.html", "ht\\ttp://127.0.0.1:8000/x", true},
        {"http://127.0.0.1:8000/dir/page.html", "about:blank", true},
        {"http://127.0.0.1:8000/dir/page.html", "http://127.0.0.1:8000.other/x", false},
        {"http://127.0.0.1:8000/dir/page.html", "http://127.0.0.1:8001/x", false},
        {"http://127.0.0.1:8000/dir/page.html", "https://127.0.0.1:8000/x", false},
        {"http://127.0.0.1:8000/dir/page.html", "http://127.0.0.1:8000@other/x", false},
        {"http://127.0.0.1:8000/dir/page.html", "data:text/html,x", false},
        {"http://127.0.0.1:8000/dir/page.html", "javascript:1", false},
        {"http://127.0.0.1:8000/dir/page.html", "file:///etc/hostname", false},
        {"http://127.0.0.1:8000/dir/page.html", "tamrel:about", false},
        // The default port is the same origin written or not.
        {"http://h.test/p.html", "http://h.test:80/x", true},
        {"https://h.test:443/p.html", "https://H.TEST/x", true},
        {"http://h.test/p.html", "http://h.test:8080/x", false},
    };
    for (const auto& c : CASES) {
        Page p;
        ASSERT_TRUE(p.load("<body><iframe id=f></iframe><script>var f = document.getElementById('f');</script>",
                           c.page));
        EXPECT_EQ(p.eval(std::string("f.setAttribute('src', '") + c.src + "'); f.contentDocument !== null"),
                  c.reachable ? "true" : "false")
            << c.page << " " << c.src;
    }
}

TEST(RahmenHerkunft, MessageOriginIsThePagesOrigin) {
    const struct {
        const char* page;
        const char* origin;
    } CASES[] = {
        {"HTTP://Example.ORG:80/a/b.html?q", "http://example.org"},
        {"https://h.test:8443/x", "https://h.test:8443"},
        {"file:///tmp/p.html", "null"},
    };
    for (const auto& c : CASES) {
        Page p;
        ASSERT_TRUE(p.load("<body><script>var got = [];"
                           "addEventListener('message', function (e) { got.push(e.origin); }); postMessage(1, '*');"
                           "</script>",
                           c.page));
        (void)script::machine_tick(*p.m, 5, 100);
        EXPECT_EQ(p.eval("got.join()"), c.origin) << c.page;
    }
}

}  // namespace
