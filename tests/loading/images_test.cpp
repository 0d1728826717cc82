/*
 * Checks the image store from file bytes to painted pixels, and how a built page finds its images
 * in it. Tests add bytes to a Store under a URL, then query the store directly or build an
 * ImagePage against it and look at boxes, the pending list or painted pixels. An entry keeps its
 * index and its Image record while its pixels are decoded, dropped and decoded again, so boxes can
 * hold the pointer. With aufschub set, adding a file whose header gives its size leaves the
 * decoding to img_nachholen, and the tests write the positions and drawn sizes it goes by straight
 * into the store.
 */
#include "loading/images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compress/deflate.h"
#include "image/photo_like.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "layout/flow_driver.h"
#include "page/page_fixture.h"
#include "svg/image_svg.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A w x h RGBA PNG of one colour; with `mark`, its top-left pixel is blue.
Bytes png_file(uint32_t w, uint32_t h, bool mark = false) {
    Bytes raw;
    for (uint32_t y = 0; y < h; y++) {
        // Each PNG row starts with a filter byte, 0 for unfiltered. A 3 x 2 image thus has 2 x (1
        // + 3 x 4) = 26 raw bytes.
        raw.push_back(0);
        for (uint32_t x = 0; x < w; x++) {
            if (mark && x == 0 && y == 0) raw.insert(raw.end(), {0, 0, 255, 255});
            else raw.insert(raw.end(), {200, 10, 10, 255});
        }
    }
    Buf z{}, f{};
    EXPECT_EQ(deflate::zlib_compress(raw.data(), raw.size(), 6, z).status, 0u);
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    mem::buf_append(f, sig, 8);
    // Eight bits per channel and colour type 6, RGBA. The first eight bytes are filled below with
    // width and height, most significant byte first.
    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    png::put_be32(ihdr, 0, w);
    png::put_be32(ihdr, 4, h);
    png::chunk(f, "IHDR", ihdr, 13);
    png::chunk(f, "IDAT", z.ptr, z.len);
    png::chunk(f, "IEND", nullptr, 0);
    Bytes v(f.ptr, f.ptr + f.len);
    mem::buf_free(z);
    mem::buf_free(f);
    return v;
}

// Owns one store for the length of a test. The destructor releases what the store holds before the
// record itself, so pass a Store by reference: a copy would release the same store twice.
struct Store {
    ImageStore* s;
    Store() {
        s = new ImageStore;
        images::img_store_new(*s);
    }
    ~Store() {
        images::img_store_free(*s);
        delete s;
    }
    // Returns the entry's index, also when decoding failed or the URL is already stored, and -1
    // when the store refuses the URL. Indices count up from 0 in the order of first adding.
    int64_t add(const std::string& url, const Bytes& data) {
        return images::img_store_add(*s, reinterpret_cast<const uint8_t*>(url.data()), url.size(), data.data(),
                                     data.size());
    }
    int64_t find(const std::string& url) {
        return images::img_store_find(*s, reinterpret_cast<const uint8_t*>(url.data()), url.size());
    }
    std::vector<std::string> pending() {
        std::vector<std::string> v;
        for (uint64_t i = 0; i < images::pending_count(*s); i++) {
            uint64_t n = 0;
            const uint8_t* p = images::pending_at(*s, i, &n);
            v.emplace_back(reinterpret_cast<const char*>(p), n);
        }
        return v;
    }
};

// ok is reported apart from the bytes because an empty result is ambiguous: "data:," succeeds with
// no bytes, while "data:nocomma" fails with none.
std::string data_url(const std::string& url, uint32_t* ok) {
    Buf out{};
    *ok = images::data_url_bytes(reinterpret_cast<const uint8_t*>(url.data()), url.size(), out);
    std::string s(reinterpret_cast<const char*>(out.ptr), out.len);
    mem::buf_free(out);
    return s;
}

// A page built with the image hooks in place and the given store.
struct ImagePage : fixture::Page {
    bool build_with(const std::string& html, ImageStore* store) {
        // The hooks go in before the build, since page_build already looks up images in the store
        // and fills its pending list.
        images::img_haken_einsetzen();
        static const std::string ua = fixture::ua_text();
        return page::page_build(run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), nullptr, nullptr, 0, 400, 300,
                                tamrel_app::page_fonts(), store, built);
    }
};

int g_hook_calls = 0;
void hook() { g_hook_calls++; }

}  // namespace

TEST(ImageStore, DecodesOnceAndKeepsFailures) {
    Store st;
    const Bytes good = png_file(3, 2);
    // Empty data cannot be decoded, yet the URL takes index 0. That entry is what stops the next
    // add from trying the good bytes.
    EXPECT_EQ(st.add("file:///bad.png", {}), 0);
    EXPECT_EQ(images::img_at(*st.s, 0), nullptr);
    EXPECT_EQ(images::img_width(*st.s, 0), 0u);
    EXPECT_EQ(st.add("file:///bad.png", good), 0) << "a failed URL is not decoded again";
    EXPECT_EQ(images::img_at(*st.s, 0), nullptr);
    EXPECT_EQ(st.add("file:///a.png", good), 1);
    ASSERT_NE(images::img_at(*st.s, 1), nullptr);
    EXPECT_EQ(images::img_width(*st.s, 1), 3u);
    EXPECT_EQ(images::img_height(*st.s, 1), 2u);
    EXPECT_EQ(images::img_store_decoded(*st.s), 1u);
    // RIFF shorter than 16 bytes goes to the PNG decoder and fails.
    EXPECT_EQ(st.add("riff", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}), 2);
    EXPECT_EQ(images::img_at(*st.s, 2), nullptr);
    // A BMP is decoded from byte 14 whatever its header's offset says.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 99, 99, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    // Pads to the full 14-byte file header and 40-byte info header. The offset field at byte 10
    // reads 99 + 99 x 256 = 25443, far past the end of this 58-byte file, so following it would
    // find no pixels.
    bmp.resize(14 + 40, 0);
    // One pixel in blue, green, red order, plus a byte that pads the row to four. It reads back as
    // 0xFF030201: opaque alpha on top, then red 3, green 2 and blue 1.
    bmp.insert(bmp.end(), {1, 2, 3, 0});
    EXPECT_EQ(st.add("bmp", bmp), 3);
    ASSERT_NE(images::img_at(*st.s, 3), nullptr);
    EXPECT_EQ(png::image_pixel(*images::img_at(*st.s, 3), 0, 0), 0xFF030201u);
}

TEST(ImageStore, SvgTextDrawsWithThePageFonts) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='30'>"
                            "<text x='2' y='24' font-size='24' fill='#000'>WWW</text></svg>";
    const Bytes bytes(svg.begin(), svg.end());
    // Counts pixels more than half opaque; a null image counts as 0, so a missing raster fails the
    // second check below instead of crashing.
    auto dark = [](const Image* img) {
        uint64_t n = 0;
        for (uint64_t y = 0; img && y < img->height; y++)
            for (uint64_t x = 0; x < img->width; x++)
                if ((png::image_pixel(*img, x, y) >> 24) > 128) n++;
        return n;
    };
    // Both stores get the same bytes and differ in the font alone, so the difference in drawn
    // pixels can come from nothing but the text.
    Store without, with;
    with.s->font = tamrel_app::page_fonts();
    ASSERT_NE(with.s->font, nullptr);
    ASSERT_EQ(without.add("file:///t.svg", bytes), 0);
    ASSERT_EQ(with.add("file:///t.svg", bytes), 0);
    EXPECT_EQ(dark(images::img_raster(*without.s, 0)), 0u);
    EXPECT_GT(dark(images::img_raster(*with.s, 0)), 50u);
}

// An SVG entry is measured, not drawn, when stored; painted, it is drawn at the size asked for
// (once per size), and at its own size only when its pixels are read.
TEST(ImageStore, SvgIsDrawnAtTheSizeItIsShown) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 448 512'>"
                            "<rect x='0' y='0' width='224' height='512' fill='#000'/></svg>";
    Store st;
    ASSERT_EQ(st.add("file:///icon.svg", Bytes(svg.begin(), svg.end())), 0);
    Image* entry = images::img_at(*st.s, 0);
    ASSERT_NE(entry, nullptr);
    // The entry has a size but no pixels yet. Code that reads pixels has to go through img_raster
    // or svg_at_size first.
    EXPECT_EQ(entry->pixels, nullptr);
    EXPECT_EQ(entry->width, 448u);  // its own size: 9 x 448 x 512 is past the triple-size cap
    EXPECT_EQ(entry->height, 512u);
    EXPECT_EQ(images::img_width(*st.s, 0), 448u);
    // svg_entry leads back from an Image pointer to its index and its store, so a caller holding
    // nothing but the pointer can ask for a raster of another size.
    ImageStore* owner = nullptr;
    EXPECT_EQ(images::svg_entry(entry, &owner), 0);
    EXPECT_EQ(owner, st.s);

    const Image* small = images::svg_at_size(entry, 14, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 14u);
    EXPECT_EQ(small->height, 16u);
    // The rect covers 224 of 448 units, which is 7 of the 14 pixels: x 3 lies inside it and x 11
    // outside.
    EXPECT_EQ(png::image_pixel(*small, 3, 8) >> 24, 255u);  // the left half is black
    EXPECT_EQ(png::image_pixel(*small, 11, 8) >> 24, 0u);
    EXPECT_EQ(images::svg_at_size(entry, 14, 16), small);  // the same size is not drawn again
    // The small raster is kept apart from the entry, whose own pixels stay null until img_raster
    // is called.
    EXPECT_EQ(entry->pixels, nullptr);

    Image* whole = images::img_raster(*st.s, 0);
    // The full raster is drawn into the existing record, so a pointer taken before stays good and
    // now has pixels.
    ASSERT_EQ(whole, entry);
    ASSERT_NE(entry->pixels, nullptr);
    EXPECT_EQ(png::image_pixel(*entry, 100, 100) >> 24, 255u);
    EXPECT_EQ(png::image_pixel(*entry, 300, 100) >> 24, 0u);

    EXPECT_EQ(images::svg_entry(nullptr, nullptr), -1);

    // The measured size is the one drawing at its own size gives (a document without a size
    // is 300 x 150, drawn three times over).
    for (const std::string& doc : {std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"),
                                  std::string("<svg width='341' height='341'/>"),
                                  std::string("<svg width='683' height='10'/>")}) {
        const Bytes b(doc.begin(), doc.end());
        uint64_t w = 0, h = 0, d = 0;
        // Layout relies on the measured size before anything is drawn. If svg_masse and the
        // drawing code chose different densities, the picture would no longer match the space
        // reserved for it.
        ASSERT_EQ(image::svg_masse(b.data(), b.size(), w, h, d), 1u) << doc;
        Image drawn{};
        ASSERT_EQ(image::svg_zu_bild_gross(b.data(), b.size(), drawn, nullptr, 0, 0), 1u) << doc;
        EXPECT_EQ(w, drawn.width) << doc;
        EXPECT_EQ(h, drawn.height) << doc;
        EXPECT_EQ(d, drawn.density) << doc;
        png::image_free(drawn);
    }
}

TEST(ImageStore, LimitsAndPageLoads) {
    Store st;
    // Empty data makes all of these failures, and still each one takes a slot: failed entries
    // count towards the limit of 192.
    for (int i = 0; i < 192; i++) ASSERT_EQ(st.add("u" + std::to_string(i), {}), i);
    EXPECT_EQ(st.add("u192", {}), -1);
    EXPECT_EQ(images::img_store_count(*st.s), 192u);
    // A new page load forgets everything, failed fetches included.
    images::img_store_seite(*st.s, reinterpret_cast<const uint8_t*>("file:///p.html"), 14);
    EXPECT_EQ(images::img_store_count(*st.s), 0u);
    EXPECT_EQ(st.find("u0"), -1);
    // Index 0 again shows that numbering restarts after a page load. The length limit is
    // inclusive: URL_MAX bytes are taken, one more is refused.
    EXPECT_EQ(st.add(std::string(images::URL_MAX, 'x'), {}), 0);
    EXPECT_EQ(st.add(std::string(images::URL_MAX + 1, 'x'), {}), -1);
}

TEST(DataUrl, PercentAndBase64) {
    struct Case {
        const char* url;
        uint32_t ok;
        std::string bytes;
    };
    // A broken escape such as "%4" stays as it is. Base64 needs no padding: "QUI" holds 18 bits,
    // giving the two bytes "AB" and dropping two bits. Spaces and newlines are skipped, "-" and
    // "_" stand for 62 and 63 like "+" and "/", and escapes are undone before the digits are read.
    // Padding without a digit fails.
    const std::vector<Case> cases = {
        {"data:,a%41b", 1, "aAb"},
        {"DaTa:text/plain,x%4", 1, "x%4"},
        {"data:,%", 1, "%"},
        {"data:,", 1, ""},
        {"data:nocomma", 0, ""},
        {"http:,x", 0, ""},
        {"data:;base64,QUJD", 1, "ABC"},
        {"data:image/png;BASE64,QUI", 1, "AB"},
        {"data:;base64,Q U\nJD", 1, "ABC"},
        {"data:;base64,-_-_", 1, "\xfb\xff\xbf"},
        {"data:;base64,%2B%2F%2B%2F", 1, "\xfb\xff\xbf"},
        {"data:;base64,===", 0, ""},
    };
    for (const Case& c : cases) {
        uint32_t ok = 0;
        std::string got = data_url(c.url, &ok);
        EXPECT_EQ(ok, c.ok) << c.url;
        EXPECT_EQ(got, c.bytes) << c.url;
    }
    EXPECT_EQ(images::b64v('-'), 62);
    EXPECT_EQ(images::hexv('g'), -1);
}

TEST(ImageBreath, BudgetEndsSlicesAndCallsTheHook) {
    images::img_scheibe_budget(0);
    images::img_zwischen_fn(hook);
    images::img_null();
    g_hook_calls = 0;
    for (int i = 0; i < 10; i++) images::img_atem_vielleicht();
    EXPECT_EQ(g_hook_calls, 0) << "slicing is off with budget 0";
    images::img_scheibe_budget(1);
    // Starts counting afresh under the new budget. The loop below is bounded, so a slice that
    // never ends fails the checks after it instead of hanging the test.
    images::img_null();
    // A budget of one microsecond: the first check a microsecond on ends the slice.
    for (int i = 0; i < 10000000 && images::img_rufe() == 0; i++) images::img_atem_vielleicht();
    EXPECT_EQ(images::img_rufe(), 1u);
    EXPECT_EQ(g_hook_calls, 1);
    // Budget and hook are global; left in place, they would call this test's hook while later
    // tests decode.
    images::img_scheibe_budget(0);
    images::img_zwischen_fn(nullptr);
}

TEST(Attach, ImagesSizesBackgroundsAndPending) {
    Store st;
    ImagePage pg;
    ASSERT_EQ(st.add("file:///i/40x30.png", png_file(40, 30)), 0);
    ASSERT_EQ(st.add("file:///i/bg.png", png_file(8, 8)), 1);
    const std::string html =
        "<img id=a src='file:///i/40x30.png' width=100>"
        "<img id=b src='file:///i/none.png' width='100px' height=50>"
        "<img id=c src='file:///i/none2.png' width=100>"
        "<div id=d style='width:50px;height:50px;background-image:url(file:///i/bg.png)'></div>"
        "<div id=e style='background-image:url(file:///i/bg2.png)'>x</div>"
        "<img id=f src='file:///i/\xc3\xa9.png'>"
        "<img id=g src='relative.png'>"
        "<img id=h loading=lazy src='file:///i/lazy.png'>"
        "<canvas id=k></canvas>"
        "<img id=m src='file:///i/40x30.png#part'>"
        "<div id=n style='background-image:url(file:///i/\xc3\xa8.png)'>x</div>";
    ASSERT_TRUE(pg.build_with(html, st.s));
    Box* a = pg.box_of("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(box::rare(a).image, images::img_at(*st.s, 0));
    // The natural size comes from the file, 40 x 30; the width=100 attribute does not change it.
    EXPECT_EQ(box::rare(a).natural_w, 40);
    EXPECT_EQ(box::rare(a).natural_h, 30);
    EXPECT_NE(a->flags & box::bf_replaced, 0u);
    Box* b = pg.box_of("b");
    EXPECT_EQ(box::rare(b).image, nullptr);
    // Without a known image the two attributes supply the natural size, and "100px" is read as
    // 100.
    EXPECT_EQ(box::rare(b).natural_w, 100);
    EXPECT_EQ(box::rare(b).natural_h, 50);
    Box* d = pg.box_of("d");
    // Backgrounds use the same image field as img elements; the bf_bg_image flag tells the two
    // apart.
    EXPECT_EQ(box::rare(d).image, images::img_at(*st.s, 1));
    EXPECT_NE(d->flags & box::bf_bg_image, 0u);
    EXPECT_EQ(box::rare(pg.box_of("m")).image, images::img_at(*st.s, 0)) << "the fragment names no other image";
    Box* k = pg.box_of("k");
    // A canvas without size attributes takes the HTML default of 300 x 150.
    EXPECT_EQ(box::rare(k).natural_w, 300);
    EXPECT_EQ(box::rare(k).natural_h, 150);
    // Pending: unknown sources with their resolved keys; the relative one has no resolver here.
    const std::vector<std::string> want = {"file:///i/none.png", "file:///i/none2.png", "file:///i/bg2.png",
                                           "file:///i/\xc3\xa9.png", "file:///i/lazy.png", "file:///i/\xc3\xa8.png"};
    // The order is that of the document, images and backgrounds mixed. A lazy image is listed like
    // the others, and the non-ASCII names keep their raw UTF-8 bytes instead of being
    // percent-encoded.
    EXPECT_EQ(st.pending(), want);
}

// With the first screenful's height known, the sources of boxes that start in it lead the pending
// list (also when they come later in the document), counted by pend_view; the rest follow in
// document order, each once. Without a height every source counts as in view.
TEST(Attach, SourcesInViewComeFirst) {
    const std::string html = "<div style='height:500px'></div><img src='file:///v/below1.png' width=10 height=10>"
                             "<img src='file:///v/below2.png' width=10 height=10>"
                             "<img src='file:///v/top.png' width=10 height=10 style='position:absolute;top:0'>"
                             "<div style='position:absolute;top:20px;background:url(file:///v/bg.png)'>x</div>"
                             "<img src='file:///v/below1.png' width=10 height=10>";
    // The 500 px block pushes both "below" images past a view of 300, while top.png at 0 and
    // bg.png at 20 start inside it: they lead the list and pend_view is 2. With height 0 nothing
    // is sorted and all four count.
    for (double view_h : {300.0, 0.0}) {
        Store st;
        // Has to be set before the build, because the build is what fills and orders the pending
        // list.
        st.s->view_h = view_h;
        ImagePage pg;
        ASSERT_TRUE(pg.build_with(html, st.s));
        std::vector<std::string> want = {"file:///v/top.png", "file:///v/bg.png", "file:///v/below1.png",
                                         "file:///v/below2.png"};
        if (view_h == 0)
            want = {"file:///v/below1.png", "file:///v/below2.png", "file:///v/top.png", "file:///v/bg.png"};
        EXPECT_EQ(st.pending(), want) << view_h;
        EXPECT_EQ(st.s->pend_view, view_h > 0 ? 2u : 4u) << view_h;
    }
}

TEST(Attach, PendingListHoldsAtMost192) {
    Store st;
    ImagePage pg;
    std::string html;
    // Eight more sources than the list holds. The first 192 in document order stay and the rest
    // are left out, so the last one kept is number 191.
    for (int i = 0; i < 200; i++) html += "<img src='file:///m/" + std::to_string(i) + ".png'>";
    ASSERT_TRUE(pg.build_with(html, st.s));
    std::vector<std::string> p = st.pending();
    ASSERT_EQ(p.size(), 192u);
    EXPECT_EQ(p[0], "file:///m/0.png");
    EXPECT_EQ(p[191], "file:///m/191.png");
}

TEST(Attach, InlineSvgMarkupWithColourAndDepthLimit) {
    Store st;
    ImagePage pg;
    std::string deep;
    // The groups are never closed, so each one nests inside the one before, 70 levels deep.
    for (int i = 0; i < 70; i++) deep += "<g>";
    ASSERT_TRUE(pg.build_with("<p style='color:#102030'><svg id=s width=10 height=10><rect x='1' y=\"&quot;\"/>" + deep +
                                  "</svg></p>",
                              st.s));
    Elem* svg = pg.elem("s");
    ASSERT_NE(svg, nullptr);
    Buf out{};
    // Colour and fill are handed in and written as the root's first attributes, before its own.
    // The alpha byte of 0xFF102030 is dropped, which gives #102030.
    images::svg_ser_voll(svg, driver::run_names(pg.run), out, 0, 0xFF102030, pg.name("color"), 2, 0, pg.name("fill"));
    std::string m(reinterpret_cast<char*>(out.ptr), out.len);
    mem::buf_free(out);
    // rfind with position 0 tests for a prefix. The quote in the attribute has to be escaped again
    // and the empty rect closed explicitly, or the markup could not be parsed a second time.
    EXPECT_EQ(m.rfind("<svg color=\"#102030\" fill=\"none\" id=\"s\" width=\"10\" height=\"10\">"
                      "<rect x=\"1\" y=\"&quot;\"></rect><g>",
                      0),
              0u)
        << m;
    // 64 levels below the root at most: <g> 1 to 64 are written, their children are not.
    size_t gs = 0;
    for (size_t at = m.find("<g>"); at != std::string::npos; at = m.find("<g>", at + 1)) gs++;
    EXPECT_EQ(gs, 64u);
    // The markup decodes through the store's SVG decoder: the svg box shows it at 10 x 10.
    EXPECT_EQ(images::inline_svg_count(), 1u);
    Box* sb = pg.box_of("s");
    ASSERT_NE(sb, nullptr);
    EXPECT_NE(box::rare(sb).image, nullptr);
    EXPECT_EQ(box::rare(sb).natural_w, 10);
    Buf key{};
    Buf mk{};
    mem::buf_append(mk, "ab", 2);
    images::svg_key_inhalt(mk, key);
    ASSERT_EQ(key.len, 15u);
    EXPECT_EQ(key.ptr[0], 1);
    EXPECT_EQ(key.ptr[1], 2);
    // Writes over the earlier key instead of appending to it: after one leading byte just the
    // eight characters of "svg:1234" remain.
    images::svg_key(1234, key);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(key.ptr + 1), key.len - 1), "svg:1234");
    mem::buf_free(key);
    mem::buf_free(mk);
}

// An inline svg keeps the natural size its attributes give: a missing width takes none (and
// no ratio) from the 300 px wide raster it is drawn from.
TEST(Attach, InlineSvgSizeComesFromItsAttributesNotItsRaster) {
    Store st;
    ImagePage pg;
    ASSERT_TRUE(pg.build_with("<svg id=s height=50><rect width='200' height='100' fill='blue'/></svg>"
                              "<svg id=v width=40 viewBox='0 0 4 2'><rect width='4' height='2'/></svg>",
                              st.s));
    EXPECT_EQ(images::inline_svg_count(), 2u);
    Box* s = pg.box_of("s");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(box::rare(s).image, nullptr);
    // Width 0 means that none is known, and ratio 0 likewise. Taking 300 from the raster here
    // would give layout a width that the markup never stated.
    EXPECT_EQ(box::rare(s).natural_w, 0);
    EXPECT_EQ(box::rare(s).natural_h, 50);
    EXPECT_EQ(box::rare(s).ratio, 0);
    Box* v = pg.box_of("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(box::rare(v).natural_w, 40);
    // The viewBox of 4 x 2 gives the ratio 4 / 2 = 2, from which a height can follow for the
    // stated width of 40.
    EXPECT_EQ(box::rare(v).ratio, 2);
}

TEST(Hooks, ColourEmojiDecodeFromPngStrikes) {
    ImagePage pg;
    Store st;
    ASSERT_TRUE(pg.build_with("<p style='font-size:40px'>\xf0\x9f\x98\x80</p>", st.s));
    std::vector<uint8_t> px = pg.paint(200, 100);
    // The grinning face is yellow: a pixel with much more red and green than blue.
    bool yellow = false;
    // The painted page has four bytes per pixel, red first. Text drawn in the default black could
    // not pass this test, so a hit means that the colour bitmap was used.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (px[i] > 200 && px[i + 1] > 150 && px[i + 2] < 80) yellow = true;
    EXPECT_TRUE(yellow) << "the emoji was drawn from its colour bitmap";
}

TEST(Hooks, PagePaintsImagesFromTheStore) {
    ImagePage pg;
    Store st;
    ASSERT_EQ(st.add("file:///p/red.png", png_file(20, 10)), 0);
    ASSERT_TRUE(pg.build_with("<body style='margin:0'><img src='file:///p/red.png'>", st.s));
    std::vector<uint8_t> px = pg.paint(100, 50);
    // Rows are 100 pixels of four bytes, so this is the pixel at (5, 5), inside the 20 x 10 image.
    // The one below, at x 25, lies just past its right edge.
    const uint8_t* p = px.data() + (5 * 100 + 5) * 4;
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 10);
    EXPECT_EQ(p[2], 10);
    const uint8_t* q = px.data() + (5 * 100 + 25) * 4;
    EXPECT_EQ(q[0], 255) << "right of the image stays white";
}

TEST(Attach, ShrinkToFitBoxesWidenToImagesThatArriveLate) {
    ImagePage pg;
    Store st;
    const std::string html =
        "<body style='margin:0'>"
        "<div id=a style='position:absolute;padding:10px;border:6px solid'><img src='file:///s/48x16.png'></div>"
        "<div id=f style='float:left;padding:4px'><img src='file:///s/48x16.png'></div>";
    ASSERT_TRUE(pg.build_with(html, st.s));
    EXPECT_EQ(pg.box_of("a")->w, 32);  // laid out before the image is known
    // The image arrives; the page is laid out again on the kept boxes.
    ASSERT_EQ(st.add("file:///s/48x16.png", png_file(48, 16)), 0);
    Box* root = pg.built.root;
    // The order matters: first the boxes get the image and its natural size, then the geometry of
    // the first layout is cleared, then layout runs again.
    images::attach_images(root, *st.s, driver::run_names(pg.run), nullptr);
    box::reset_box_geometry(root);
    ASSERT_EQ(flow::layout_document(root, 400, 300), 0u);
    // Padding and border add 2 x (10 + 6) = 32 px, which was the whole width before the image
    // came. The float has padding alone, 2 x 4 = 8.
    EXPECT_EQ(pg.box_of("a")->w, 48 + 32);
    EXPECT_EQ(pg.box_of("f")->w, 48 + 8);
}

TEST(Attach, DeepTreesAreWalkedWithoutRecursion) {
    ImagePage pg;
    Store st;
    ASSERT_EQ(st.add("file:///deep/x.png", png_file(7, 5)), 0);
    std::string html;
    // Shallower under the collector's stress run, which collects at every allocation.
    const int depth = std::getenv("TAMREL_GC_STRESS") ? 200 : 3000;
    // Unclosed spans nest, so both images end up below all of them. A walk that called itself for
    // each level would need as many stack frames.
    for (int i = 0; i < depth; i++) html += "<span>";
    html += "<img id=deep src='file:///deep/x.png'><img src='file:///deep/missing.png'>";
    ASSERT_TRUE(pg.build_with(html, st.s));
    Box* b = pg.box_of("deep");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(box::rare(b).image, images::img_at(*st.s, 0));
    EXPECT_EQ(st.pending(), std::vector<std::string>{"file:///deep/missing.png"});
}

TEST(Attach, ArrivingImageDropsTheAncestorsMeasuredWidths) {
    // A float measured while its img was still unknown held a width of 0; once the image arrives,
    // the float must be measured again, or it stays narrower than the image.
    ImagePage pg;
    Store st;
    ASSERT_TRUE(pg.build_with("<p id=f style='float:left'><img id=i src='file:///late/x.png'></p>", st.s));
    Box* f = pg.box_of("f");
    ASSERT_NE(f, nullptr);
    // Set by hand to stand for a finished measurement, so that the two calls below show exactly
    // when attach_images clears it.
    f->intrinsic_valid = 1;
    images::attach_images(pg.built.root, *st.s, driver::run_names(pg.run), nullptr);
    EXPECT_EQ(f->intrinsic_valid, 1u) << "nothing changed: the measured widths hold";
    ASSERT_EQ(st.add("file:///late/x.png", png_file(70, 20)), 0);
    images::attach_images(pg.built.root, *st.s, driver::run_names(pg.run), nullptr);
    EXPECT_EQ(box::rare(pg.box_of("i")).natural_w, 70);
    // The image sits on the inner box, but the flag is cleared on the float around it: the change
    // has to travel up to ancestors whose width depends on it.
    EXPECT_EQ(f->intrinsic_valid, 0u);
}

TEST(Hooks, BackgroundImagesTileAtTheirOwnSize) {
    ImagePage pg;
    Store st;
    ASSERT_EQ(st.add("file:///p/tile.png", png_file(4, 4, true)), 0);
    ASSERT_TRUE(pg.build_with("<body style='margin:0'><div style='width:40px;height:40px;"
                              "background-image:url(file:///p/tile.png)'></div>",
                              st.s));
    std::vector<uint8_t> px = pg.paint(100, 50);
    auto at = [&](int x, int y) { return px.data() + (y * 100 + x) * 4; };
    // Each 4 x 4 tile has one blue pixel at its top left, so blue at (4, 4) and (36, 36) marks the
    // start of the second and the tenth tile, the last one in the 40 px box.
    EXPECT_EQ(at(4, 4)[2], 255) << "the second tile starts 4 px in";
    EXPECT_EQ(at(5, 5)[0], 200);
    EXPECT_EQ(at(36, 36)[2], 255);
    EXPECT_EQ(at(45, 5)[0], 255) << "nothing beyond the box";
}

// ---- Waiting for the view

namespace {

// Bits into a DEFLATE stream, least significant first; Huffman codes go most significant first.
struct Bits {
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    uint32_t n = 0;
    // v must have no bits above the lowest k, or they would spill into the next value. Fewer than
    // eight bits remain afterwards. For example, put(1, 1) and then put(1, 2) leave acc = 1 | 1 <<
    // 1 = 3 and n = 3.
    void put(uint64_t v, uint32_t k) {
        acc |= v << n;
        n += k;
        while (n >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    // Sends the bits one at a time from the top, because put alone would write the code in
    // reversed order.
    void code(uint32_t c, uint32_t k) {
        for (uint32_t i = k; i-- > 0;) put((c >> i) & 1, 1);
    }
};

// A w x h opaque black RGB PNG written straight as fixed-Huffman matches: a file of a few MB whose
// inflated data (rows of zeros) is 3 bytes per pixel, without ever holding those bytes.
Bytes black_png(uint32_t w, uint32_t h) {
    // Three bytes per pixel and one filter byte per row, all zero. The 64-bit type matters: 16384
    // x 16384 pixels come to 805322752 bytes, and larger sizes would pass 32 bits.
    const uint64_t raw = (uint64_t(w) * 3 + 1) * h;
    Bits b;
    b.put(1, 1);  // final block
    b.put(1, 2);  // fixed codes
    // A match copies bytes already written, so one literal zero has to come first. Each match at
    // distance 1 then repeats it 258 times for just 13 bits.
    b.code(0x30, 8);  // literal 0
    uint64_t left = raw - 1;
    for (; left >= 258; left -= 258) {
        b.code(0xC5, 8);  // length 258 (code 285)
        b.code(0, 5);     // distance 1
    }
    // Whatever is left, at most 257 bytes, is written as single zeros.
    for (; left > 0; left--) b.code(0x30, 8);
    b.code(0, 7);  // end of block
    if (b.n) b.put(0, 8 - b.n);
    Bytes z = {0x78, 0x01};
    z.insert(z.end(), b.out.begin(), b.out.end());
    // The Adler-32 sum of zeros needs no pass over the data: the low half stays at its start value
    // of 1, and the high half adds that 1 once per byte, modulo 65521. Seven zero bytes give
    // 0x00070001.
    const uint32_t adler = uint32_t(raw % 65521) << 16 | 1;
    for (int s = 24; s >= 0; s -= 8) z.push_back(uint8_t(adler >> s));
    Buf f{};
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    mem::buf_append(f, sig, 8);
    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    png::put_be32(ihdr, 0, w);
    png::put_be32(ihdr, 4, h);
    png::chunk(f, "IHDR", ihdr, 13);
    png::chunk(f, "IDAT", z.data(), z.size());
    png::chunk(f, "IEND", nullptr, 0);
    Bytes v(f.ptr, f.ptr + f.len);
    mem::buf_free(f);
    return v;
}

// Returns an empty vector when the file cannot be opened. Callers check for that, since the
// relative test paths depend on the working directory.
Bytes file_bytes(const char* path) {
    FILE* f = fopen(path, "rb");
    Bytes v;
    if (!f) return v;
    int c;
    while ((c = fgetc(f)) != EOF) v.push_back(uint8_t(c));
    fclose(f);
    return v;
}

// Reads the process's highest resident size so far, in kB. This mark does not fall when memory is
// freed, so it also holds what ran earlier in the same process. It is 0 if the status file cannot
// be read.
uint64_t peak_rss_kb() {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    uint64_t kb = 0;
    while (f && fgets(line, sizeof line, f))
        if (std::string(line).rfind("VmHWM:", 0) == 0) kb = strtoull(line + 6, nullptr, 10);
    if (f) fclose(f);
    return kb;
}

}  // namespace

TEST(ImageStoreWaiting, SizeFromTheHeaderThenDecodedInViewAtTheDrawnSize) {
    Store st;
    st.s->aufschub = 1;
    const int64_t i = st.add("http://h/a.png", png_file(64, 40, true));
    ASSERT_EQ(i, 0);
    EXPECT_EQ(st.s->decoded[0], IMG_WAITING);
    EXPECT_EQ(images::img_width(*st.s, 0), 64u);
    EXPECT_EQ(images::img_height(*st.s, 0), 40u);
    EXPECT_EQ(images::img_at(*st.s, 0), nullptr) << "nothing decoded yet";
    // Unlike img_at, img_slot hands out the record of a waiting entry. A box can keep this pointer
    // from the start, but must look at ok before it uses the pixels.
    Image* slot = images::img_slot(*st.s, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(slot->ok);
    // Shown 16 x 10 CSS pixels at 400..410 on the page.
    st.s->top[0] = 400;
    st.s->bottom[0] = 410;
    st.s->want_w[0] = 16;
    st.s->want_h[0] = 10;
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 300, false), 0u) << "above the box: it waits";
    EXPECT_EQ(images::img_nachholen(*st.s, 300, 600, false), 1u);
    EXPECT_EQ(st.s->decoded[0], IMG_DECODED);
    ASSERT_TRUE(slot->ok) << "decoded in place: the box's pointer shows it";
    // Reduced rasters come out one pixel larger than asked: 16 x 10 gives 17 x 11, and at density
    // 2 the width 2 x 16 = 32 gives 33.
    EXPECT_EQ(slot->width, 17u);
    EXPECT_EQ(slot->height, 11u);
    EXPECT_EQ(images::img_width(*st.s, 0), 64u) << "layout keeps the file's size";
    EXPECT_EQ(images::img_nachholen(*st.s, 300, 600, false), 0u) << "once is enough";
    // Drawn at twice the density (a zoom): decoded again, sharper.
    st.s->dpr = 2;
    EXPECT_EQ(images::img_nachholen(*st.s, 300, 600, false), 1u);
    EXPECT_EQ(slot->width, 33u);
}

TEST(ImageStoreWaiting, QuietTurnsTakeTheRestAndBrokenFilesFail) {
    Store st;
    st.s->aufschub = 1;
    Bytes broken = png_file(8, 8);
    // The last 12 bytes are the IEND chunk. The other 8 are the checksum of the IDAT chunk and the
    // last four bytes of its data.
    broken.resize(broken.size() - 20);  // the data cut short: the header still reads
    ASSERT_EQ(st.add("http://h/a.png", png_file(8, 8)), 0);
    ASSERT_EQ(st.add("http://h/b.png", broken), 1);
    ASSERT_EQ(st.add("http://h/c.svg", Bytes{'<', 's', 'v', 'g', '>'}), 2);
    EXPECT_NE(st.s->decoded[2], IMG_WAITING) << "only files whose header gives the size wait";
    EXPECT_EQ(images::img_store_waiting(*st.s), 2u);
    // With the last argument true the view is ignored and one waiting entry is taken per call, so
    // an idle program can work through them step by step.
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 0, true), 1u);
    EXPECT_EQ(st.s->decoded[0], IMG_DECODED);
    EXPECT_EQ(st.s->entries[0].width, 8u) << "no drawn size known: the file's own";
    // The count covers attempts, not successes: the broken file gives 1 here although it ends as
    // IMG_NONE. It no longer waits afterwards, so the next turn finds nothing to do.
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 0, true), 1u);
    EXPECT_EQ(st.s->decoded[1], IMG_NONE);
    EXPECT_EQ(images::img_slot(*st.s, 1), nullptr);
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 0, true), 0u);
}

TEST(ImageStoreWaiting, HeaderSizesOfEachFormat) {
    struct Case {
        const char* path;
        uint64_t w, h;
    } cases[] = {{"tests/data/jpeg/base420.jpg", 0, 0}, {"tests/data/jpeg/prog420.jpg", 0, 0}};
    for (const Case& c : cases) {
        const Bytes f = file_bytes(c.path);
        ASSERT_FALSE(f.empty()) << c.path;
        Image full{};
        uint32_t reason = 0;
        // The full decode provides the expected size, so the header reader is held to what the
        // decoder really produces.
        ASSERT_TRUE(jpeg::decode_jpeg(f.data(), f.size(), full, reason)) << c.path;
        uint64_t w = 0, h = 0;
        EXPECT_TRUE(images::kopf_groesse(f.data(), f.size(), w, h)) << c.path;
        EXPECT_EQ(w, full.width) << c.path;
        EXPECT_EQ(h, full.height) << c.path;
        png::image_free(full);
    }
    uint64_t w = 0, h = 0;
    const Bytes p = png_file(33, 7);
    EXPECT_TRUE(images::kopf_groesse(p.data(), p.size(), w, h));
    EXPECT_EQ(w, 33u);
    EXPECT_EQ(h, 7u);
    // WebP: lossy, lossless and extended headers.
    Bytes vp8 = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' ', 0, 0, 0, 0,
                 0, 0, 0, 0x9D, 0x01, 0x2A, 0x20, 0x03, 0xF4, 0x01};
    // After the start code 9D 01 2A come two little-endian numbers: 20 03 is 0x0320 = 800, and F4
    // 01 is 0x01F4 = 500.
    EXPECT_TRUE(images::kopf_groesse(vp8.data(), vp8.size(), w, h));
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 500u);
    Bytes vp8l = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 0, 0, 0, 0,
                  0x2F, 0x1F, 0xC3, 0x7C, 0x00, 0, 0, 0, 0, 0};
    // After the 2F byte, width and height less one are packed in 14 bits each, lowest first. The
    // bytes form 0x007CC31F: its low 14 bits are 799, the next 14 are 499.
    EXPECT_TRUE(images::kopf_groesse(vp8l.data(), vp8l.size(), w, h));
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 500u);
    Bytes vp8x = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 0, 0, 0, 0,
                  0, 0, 0, 0, 0x1F, 0x03, 0x00, 0xF3, 0x01, 0x00};
    // The extended header stores each side less one in three bytes: 1F 03 00 is 799 and F3 01 00
    // is 499.
    EXPECT_TRUE(images::kopf_groesse(vp8x.data(), vp8x.size(), w, h));
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 500u);
    // A GIF signature is not among the headers that are read, so the function returns false and
    // such a file has no size to wait with.
    const Bytes junk = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    EXPECT_FALSE(images::kopf_groesse(junk.data(), junk.size(), w, h));
    const Bytes cut = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    EXPECT_FALSE(images::kopf_groesse(cut.data(), cut.size(), w, h)) << "a JPEG cut before its frame";
}

// A JPEG drawn smaller than its file decodes at the largest reduction of its transform that
// still covers the device pixels its boxes take, and again, larger, whenever they take more
// (a zoom, another box with the same address); an unchanged page decodes it once.
TEST(ImageStoreWaiting, JpegDecodesReducedToTheDrawnSizeAndAgainWhenDrawnLarger) {
    if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "cjpeg missing";
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/images_jpeg_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    {
        FILE* f = fopen((dir + "/p.ppm").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string ppm = ppm_bytes(natural_rgb(1600, 1200, 3), 1600, 1200);
        ASSERT_EQ(fwrite(ppm.data(), 1, ppm.size(), f), ppm.size());
        fclose(f);
    }
    ASSERT_EQ(std::system(("cjpeg -quality 85 -outfile " + dir + "/p.jpg " + dir + "/p.ppm").c_str()), 0);
    // The whole file is held in memory from here on, so the directory can go before the test uses
    // it.
    const Bytes file = file_bytes((dir + "/p.jpg").c_str());
    (void)std::system(("rm -rf " + dir).c_str());
    ASSERT_FALSE(file.empty());
    // The steps build on each other: each starts with the raster the one before left. A width of
    // 200.4 needs 201 pixels, so 1/8 (200) is too small. 1/4 gives 400 x 300, which is filtered
    // down to 201 x 151, about a quarter of the pixels. At 600 x 450 device pixels, 1/2 gives 800
    // x 600; filtering would save less than half, so it stays.
    struct Step {
        const char* what;
        double want_w, want_h, dpr;
        uint8_t whole;
        uint64_t decodes, w, h;
    } steps[] = {
        {"drawn 200 x 150: 1/8", 200, 150, 1, 0, 1, 200, 150},
        {"unchanged: nothing again", 200, 150, 1, 0, 0, 200, 150},
        {"fractions of a pixel round up: 1/4, box-filtered where that saves half", 200.4, 150, 1, 0, 1, 201, 151},
        {"drawn smaller: the raster stays", 100, 75, 1, 0, 0, 201, 151},
        {"twice the density: 1/4", 200, 150, 2, 0, 1, 400, 300},
        {"unchanged at that density", 200, 150, 2, 0, 0, 400, 300},
        {"a box of 300 x 225 at density 2: 1/2", 300, 225, 2, 0, 1, 800, 600},
        {"a box of 500 x 375 at density 2: whole, box-filtered", 500, 375, 2, 0, 1, 1001, 751},
        {"a background: the file's own size", 100, 75, 1, 1, 1, 1600, 1200},
    };
    Store st;
    st.s->aufschub = 1;
    ASSERT_EQ(st.add("http://h/p.jpg", file), 0);
    ASSERT_EQ(st.s->decoded[0], IMG_WAITING);
    st.s->top[0] = 0;
    st.s->bottom[0] = 100;
    for (const Step& t : steps) {
        st.s->want_w[0] = t.want_w;
        st.s->want_h[0] = t.want_h;
        st.s->dpr = t.dpr;
        st.s->whole[0] = t.whole;
        EXPECT_EQ(images::img_nachholen(*st.s, 0, 800, false), t.decodes) << t.what;
        ASSERT_TRUE(st.s->entries[0].ok) << t.what;
        EXPECT_EQ(st.s->entries[0].width, t.w) << t.what;
        EXPECT_EQ(st.s->entries[0].height, t.h) << t.what;
        EXPECT_EQ(images::img_width(*st.s, 0), 1600u) << t.what << ": layout keeps the file's size";
    }
}

// Past its budget the store lets the rasters farthest from the view go and decodes them again
// when they come back; quiet turns stop at the budget.
TEST(ImageStoreWaiting, BudgetLetsFarRastersGoAndDecodesThemAgain) {
    Store st;
    st.s->aufschub = 1;
    // Budgets count decoded bytes, four per pixel: 2 x 64 x 64 x 4 = 32768. The boxes start at 0,
    // 1000 and 2000, so the distances to a view are far apart.
    st.s->budget = 2 * 64 * 64 * 4;  // two rasters
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(st.add("http://h/" + std::to_string(k) + ".png", png_file(64, 64)), k);
        st.s->top[k] = 1000.0 * k;
        st.s->bottom[k] = 1000.0 * k + 64;
    }
    Image* first = images::img_slot(*st.s, 0);
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 100, false), 1u);
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 0, true), 1u) << "a quiet turn within the budget";
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 0, true), 0u) << "the third would pass the budget";
    EXPECT_EQ(st.s->decoded[2], IMG_WAITING);
    // The view moves to the third: the first, farthest away, lets its raster go.
    EXPECT_EQ(images::img_nachholen(*st.s, 2000, 2100, false), 1u);
    EXPECT_EQ(st.s->decoded[2], IMG_DECODED);
    EXPECT_EQ(st.s->decoded[1], IMG_DECODED);
    // The view starts at 2000. The first box ends at 64 and is 1936 away, the second ends at 1064
    // and is 936 away, so the first is the one to go.
    EXPECT_EQ(st.s->decoded[0], IMG_WAITING);
    EXPECT_FALSE(first->ok);
    // The record outlives its pixels. Boxes still point at it, so ok and pixels have to be cleared
    // together.
    EXPECT_EQ(first->pixels, nullptr);
    EXPECT_EQ(images::img_width(*st.s, 0), 64u) << "its size stays for layout";
    // Back at the top: decoded again in the same record.
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 100, false), 1u);
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(images::img_slot(*st.s, 0), first);
    EXPECT_EQ(st.s->decoded[2], IMG_WAITING) << "now the third is the farthest";
}

// Four 16384 x 16384 PNGs (small files: one colour) drawn at 300 x 300: their decoded pixels
// follow the page, not the files, and the process stays far below the 4 GiB full rasters.
TEST(ImageStoreWaiting, FourHugePngsDrawnSmallStayUnder300MB) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a billion pixels per file: a Release measurement";
#endif
    const int n = 4;
    const Bytes f = black_png(16384, 16384);
    // About 3.1 million matches of 13 bits come to some 5 MB, so the memory measured below is not
    // caused by the files themselves.
    ASSERT_LT(f.size(), size_t(8) << 20);
    Store st;
    st.s->aufschub = 1;
    const uint64_t before = peak_rss_kb();
    for (int k = 0; k < n; k++) {
        const std::string url = "http://h/big" + std::to_string(k) + ".png";
        ASSERT_EQ(st.add(url, f), k);
        // All four boxes lie in the view, so a single call decodes them all and returns 4.
        st.s->top[k] = 0;
        st.s->bottom[k] = 300;
        st.s->want_w[k] = st.s->want_h[k] = 300;
    }
    EXPECT_EQ(images::img_nachholen(*st.s, 0, 800, false), uint64_t(n));
    for (int k = 0; k < n; k++) {
        ASSERT_TRUE(st.s->entries[k].ok) << k;
        EXPECT_EQ(st.s->entries[k].width, 301u);
        EXPECT_EQ(png::image_pixel(st.s->entries[k], 150, 150), 0xFF000000u);
        EXPECT_EQ(images::img_width(*st.s, k), 16384u);
    }
    // The growth is just printed. The check below uses the peak of the whole process, against
    // which one full raster of 16384 x 16384 x 4 bytes, 1 GiB, would already fail.
    const uint64_t grown_mb = (peak_rss_kb() - before) / 1024;
    std::printf("four 16384x16384 PNGs at 300x300: peak RSS grew %llu MB (%d decoded)\n",
                static_cast<unsigned long long>(grown_mb), n);
    EXPECT_LT(peak_rss_kb() / 1024, 300u);
}
