// The link under a point resolved against the document's address, the raw title, the viewport
// meta tag, the widest box and the slice plan.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "page/hit.h"
#include "page/page_link.h"
#include "page_fixture.h"

namespace {

using fixture::Page;

// With no body margin and every link a block 20px high, the links stack without overlapping, so a
// point just inside one box cannot hit its neighbour. The display rule also gives the area element
// a box to hit. The spaces around the absolute href are deliberate: the expected address has none.
const char* const kLinks =
    "<!DOCTYPE html><style>body{margin:0;font:16px sans-serif} a,area{display:block;height:20px}</style><body>"
    "<a id=frag href='#sec'>fragment</a><a id=empty href=''>empty</a>"
    "<a id=abs href=' https://example.org/p?q=1 '>absolute</a><a id=rel href='../x.html'>relative</a>"
    "<a id=outer href='#outer'><a id=inner>inner without href</a></a>"
    "<div id=wrap><a id=nohref>no href at all</a></div>"
    "<map><area id=area href='#area'></map></body>";

// On failure addr still holds what the buffer contained after the call, so a case can check that a
// miss left the base alone.
struct Resolved {
    bool ok;
    std::string addr;
};

// Hit-tests a point 2px inside the top left corner of the element's box, using a fresh buffer for
// each call so that one result cannot become the next base.
Resolved link_at(Page& pg, const char* id, const std::string& base, uint32_t area) {
    Box* b = pg.box_of(id);
    EXPECT_NE(b, nullptr) << id;
    Buf addr;
    mem::buf_init(addr);
    // The buffer is input and output at once: it goes in holding the document's address and comes
    // back holding the link's.
    mem::buf_append(addr, base.data(), base.size());
    Resolved r;
    // A missing box only records a failure above and does not return, so b is tested first here to
    // keep the null pointer from being read.
    r.ok = b && page::page_hit_link(addr, pg.built.root, pg.built.order, area, b->x + 2, b->y + 2);
    r.addr.assign(reinterpret_cast<const char*>(addr.ptr), addr.len);
    mem::buf_free(addr);
    return r;
}

// Holds the arguments of the latest parser call as "base|href", which shows both the order and the
// exact bytes passed.
std::string g_seen;
bool fake_parser(const uint8_t* base, uint64_t base_n, const uint8_t* href, uint64_t href_n, Buf& out) {
    g_seen = std::string(reinterpret_cast<const char*>(base), base_n) + "|" +
             std::string(reinterpret_cast<const char*>(href), href_n);
    // The length is compared first, so the nine bytes are read only when the href has them;
    // neither string is taken to be terminated.
    if (href_n == 9 && std::string(reinterpret_cast<const char*>(href), 9) == "../x.html") {
        // Appending extends the buffer, so the old content is dropped first; otherwise the result
        // would follow whatever out already held.
        out.len = 0;
        mem::buf_append(out, "file:///x.html", 14);
        return true;
    }
    return false;
}

TEST(PageLink, LinkUnderAPoint) {
    Page pg;
    ASSERT_TRUE(pg.build(kLinks));
    // The base carries a fragment so the cases can tell three outcomes apart: replaced by "#sec",
    // dropped for the empty href, kept when nothing resolves.
    const std::string base = "file:///a/b.html#top";
    uint32_t area = pg.built.area_id;
    struct Case {
        const char* id;
        bool ok;
        const char* addr;
    } cases[] = {
        {"frag", true, "file:///a/b.html#sec"},
        {"empty", true, "file:///a/b.html"},  // the document itself, without its fragment
        {"abs", true, "https://example.org/p?q=1"},
        {"rel", false, "file:///a/b.html#top"},  // a relative path waits for the URL parser
        {"nohref", false, "file:///a/b.html#top"},
        {"area", true, "file:///a/b.html#area"},
    };
    for (const Case& c : cases) {
        Resolved r = link_at(pg, c.id, base, area);
        EXPECT_EQ(r.ok, c.ok) << c.id;
        EXPECT_EQ(r.addr, c.addr) << c.id;
    }
    // The parser's tree closes the outer a before the inner one opens; the inner without href is
    // no link, and the outer stays one.
    EXPECT_FALSE(link_at(pg, "inner", base, area).ok);
    EXPECT_TRUE(link_at(pg, "outer", base, area).ok);
    // An area counts only under the area id the build handed out.
    EXPECT_FALSE(link_at(pg, "area", base, area + 1000).ok);
    // A base that is no address, no page: nothing changes.
    EXPECT_FALSE(link_at(pg, "frag", "not an address", area).ok);
    Buf addr;
    mem::buf_init(addr);
    EXPECT_FALSE(page::page_hit_link(addr, nullptr, pg.built.order, area, 1, 1));
    EXPECT_FALSE(page::page_hit_link(addr, pg.built.root, nullptr, area, 1, 1));
    mem::buf_free(addr);

    // With the URL parser in its slot, every href goes through it.
    hit::url_aufloesen = fake_parser;
    Resolved r = link_at(pg, "rel", "file:///a/b.html", area);
    // The slot is global. Left set, it would send later lookups through the fake, and the relative
    // link expected to fail above would resolve.
    hit::url_aufloesen = nullptr;
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.addr, "file:///x.html");
    EXPECT_EQ(g_seen, "file:///a/b.html|../x.html");
}

// An a element without href inside an a with href (built by hand: the parser never nests them).
TEST(PageLink, NestedAnchorFindsTheOuterLink) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    ASSERT_EQ(node::types_init(), 0u);
    Elem* outer = node::elem_new(tag::A, node::NS_HTML).value;
    Elem* inner = node::elem_new(tag::A, node::NS_HTML).value;
    Elem* area = node::elem_new(tag::AREA, node::NS_HTML).value;
    Result<Chain*> v = node::chain_new();
    ASSERT_TRUE(outer && inner && area && !v.status);
    // The collector is given the address of this local variable, so the root has to be removed
    // before the function returns.
    ASSERT_EQ(gc::root_add(&outer), 0u);
    ASSERT_EQ(node::attr_set(outer, tag::HREF, node::NS_NONE, v.value).status, 0u);
    ASSERT_EQ(node::attr_set(area, tag::HREF, node::NS_NONE, v.value).status, 0u);
    node::append_child(outer, inner);
    // The lookup starts at inner, which has no href, and climbs to the parent that has one.
    EXPECT_EQ(hit::hit_link(inner, tag::AREA), outer);
    EXPECT_TRUE(hit::node_is_link(area, tag::AREA));
    EXPECT_FALSE(hit::node_is_link(area, 0));
    // Unlike hit_link, this looks at the element alone: the outer href is not inherited.
    EXPECT_EQ(hit::hit_href(inner), nullptr);
    EXPECT_EQ(hit::elem_attr_chain(nullptr, tag::HREF), nullptr);
    gc::root_remove(&outer);
}

TEST(PageLink, TitleFromRawBytes) {
    struct Case {
        const char* html;
        // Limit in bytes on the title written. With 6, the space after "Hello" would fit, but the
        // result is still "Hello", so a cut title does not end in a blank.
        uint64_t cap;
        const char* title;
    } cases[] = {
        {"<html><TITLE>  Hello   world  </TITLE>", 64, "Hello world"},
        {"<html><TITLE>  Hello   world  </TITLE>", 5, "Hello"},
        {"<html><TITLE>  Hello   world  </TITLE>", 6, "Hello"},
        {"<title\n lang=de>Gr\xC3\xBC\xC3\x9F &amp; mehr</title>", 64, "Gr\xC3\xBC\xC3\x9F &amp; mehr"},
        {"<titles>no</titles>", 64, ""},
        {"<titlex>no</titlex>", 64, ""},
        {"<title lang=de", 64, ""},  // no ">"
        {"<title>", 64, ""},
        {"<title>\t\r\n</title>", 64, ""},
        {"<title>a\n\n\tb", 64, "a b"},  // to the end of the input
        {"", 64, ""},
    };
    for (const Case& c : cases) {
        uint8_t out[64];
        std::string html = c.html;
        // The title's length is the return value, and the string is built from it rather than from
        // a terminator. No cap in the table exceeds the 64 bytes of out.
        uint64_t n = page::page_titel(reinterpret_cast<const uint8_t*>(html.data()), html.size(), out, c.cap);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), c.title) << c.html << " cap " << c.cap;
    }
    uint8_t one[1];
    EXPECT_EQ(page::page_titel(reinterpret_cast<const uint8_t*>("<title>x"), 8, one, 0), 0u);
}

TEST(PageLink, ViewportMetaTag) {
    struct Case {
        const char* html;
        // With 800 and 2 passed below, device-width gives 800 / 2 = 400, and initial-scale=2
        // without a width gives 400 / 2 = 200. Zero means the tag yields no usable width.
        double width;
        uint32_t flag;
    } cases[] = {
        {"<meta name=viewport content='width=device-width, initial-scale=1'>", 400, 0},
        {"<meta name=\"viewport\" content=\"width=980\">", 980, 0},
        {"<meta name=viewport content='width=50'>", 0, 0},  // outside 100..3000
        {"<meta name=viewport content='initial-scale=2, user-scalable=no'>", 200, 1},
        {"<meta content='width=device-width' name=viewport>", 400, 0},
        {"<meta name=x content=y><p>a long paragraph that separates them</p> viewport content='width=500'>", 0,
         0},
        {"<meta name=viewport content='user-scalable=0'>", 0, 1},
        {"<META NAME=VIEWPORT CONTENT='WIDTH=DEVICE-WIDTH'>", 400, 0},
        {"<meta name=viewport content='width=", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so an expected 0 proves that the function wrote the
        // flag.
        uint32_t flag = 7;
        std::string html = c.html;
        double w = page::page_meta_viewport(reinterpret_cast<const uint8_t*>(html.data()), html.size(), &flag, 800, 2);
        EXPECT_EQ(w, c.width) << c.html;
        EXPECT_EQ(flag, c.flag) << c.html;
    }
}

TEST(PageLink, WidestBoxAndSlicePlan) {
    ASSERT_EQ(gc::heap_init(nullptr), 0u);
    gc::GcVec* v = gc::vec_new(gc::VEC_REFS).value;
    ASSERT_EQ(gc::root_add(&v), 0u);
    // At (30, 30) all four boxes are hit. The first is too wide, the second and third tie at 300,
    // and the earlier one wins, giving 10 to 310.
    const double geo[][4] = {{0, 0, 1000, 500}, {10, 10, 300, 100}, {20, 20, 300, 50}, {5, 5, 100, 100}};
    for (const auto& g : geo) {
        Box* b = box::box_new(box::KIND_BLOCK, nullptr, nullptr).value;
        b->x = g[0], b->y = g[1], b->w = g[2], b->h = g[3];
        // Each box is pushed before the next is made, so the rooted vector already refers to it.
        ASSERT_EQ(gc::vec_push_ref(v, b), 0u);
    }
    double l = -1, r = -1;
    EXPECT_TRUE(page::page_hit_breite(v, &l, &r, 30, 30, 1000));  // 1000 is wider than 0.985 x 1000
    EXPECT_EQ(l, 10);
    EXPECT_EQ(r, 310);
    // At x = 320 the third box, spanning 20 to 320, just misses; the others end sooner or are too
    // wide.
    EXPECT_FALSE(page::page_hit_breite(v, &l, &r, 320, 30, 1000));  // right edge excluded
    EXPECT_FALSE(page::page_hit_breite(nullptr, &l, &r, 30, 30, 1000));
    gc::root_remove(&v);

    int64_t rows = 0, dev = 0, n = 0;
    double sh = 0;
    page::page_scheiben_plan(0, &rows, &dev, &sh, &n, 1000, 800, 2, 0, 0);
    EXPECT_EQ(dev, 2000);
    EXPECT_EQ(rows, 100);  // 800 x 0.25 / 4 x 2
    // 2000 device rows in slices of 100 make 20 slices, each 100 / 2 = 50 high in page units.
    EXPECT_EQ(n, 20);
    EXPECT_EQ(sh, 50);
    page::page_scheiben_plan(5000, &rows, &dev, &sh, &n, 100, 0, 1, 100, 30);
    EXPECT_EQ(rows, 30);  // min(50, 30)
    // 100 rows in slices of 30 leave a rest of 10, so the count rounds up from 3 to 4.
    EXPECT_EQ(n, 4);
    // Hostile numbers stay whole and positive.
    page::page_scheiben_plan(INT64_MAX, &rows, &dev, &sh, &n, NAN, 1e300, INFINITY, 1e-300, NAN);
    EXPECT_GE(rows, 1);
    EXPECT_GE(dev, 1);
    EXPECT_GE(n, 1);
    page::page_scheiben_plan(1, &rows, &dev, &sh, &n, 1e300, -1e300, 1, 1e9, 0);
    EXPECT_GE(rows, 1);
    // A slice is never planned taller than the whole page, even with a huge page height and a
    // negative view height.
    EXPECT_LE(rows, dev);
}

}  // namespace
