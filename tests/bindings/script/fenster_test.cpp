// The window's own members as scripts see them: its location and the document's are one object,
// and assigning either navigates.
#include "bindings/dom/dom_kanal.h"
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

std::string take_nav() {
    Buf b;
    mem::buf_init(b);
    std::string out = domjs::nav_wunsch(b) ? std::string(reinterpret_cast<const char*>(b.ptr), b.len) : "-";
    mem::buf_free(b);
    return out;
}

TEST(Fenster, AssigningTheLocationNavigates) {
    Page p;
    ASSERT_TRUE(p.load("<body>", "http://127.0.0.1:8000/dir/page.html"));
    (void)take_nav();
    EXPECT_EQ(p.eval("[document.location === location, window.location === location, location.href].join()"),
              "true,true,http://127.0.0.1:8000/dir/page.html");
    const struct {
        const char* script;
        const char* request;
    } CASES[] = {
        {"location = 'other.html'; 1", "http://127.0.0.1:8000/dir/other.html"},
        {"window.location = '/top'; 1", "http://127.0.0.1:8000/top"},
        {"document.location = 'http://example.test/x'; 1", "http://example.test/x"},
    };
    for (const auto& c : CASES) {
        EXPECT_EQ(p.eval(c.script), "1") << c.script;
        EXPECT_EQ(take_nav(), c.request) << c.script;
        // The property stays the location object; the address changes with the next document.
        EXPECT_EQ(p.eval("typeof location + ' ' + location.pathname"), "object /dir/page.html") << c.script;
    }
}

}  // namespace
