// @font-face collection into face descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cascade_page.h"

namespace {

// Holds the memory that the collector writes into: raw slots for the faces and one text buffer
// shared by all of them. Pass it by reference, because the destructor frees the buffer.
struct Faces {
    std::vector<uint8_t> slots;
    Buf text{nullptr, 0, 0};
    uint64_t count = 0;
    // The size of a slot comes from face_stride() at run time, so the slots are plain bytes and
    // are reached through face_at rather than by indexing an array.
    explicit Faces(uint64_t cap) : slots(cap * cascade::face_stride()) {}
    ~Faces() { mem::buf_free(text); }
    FaceDesc* at(uint64_t i) { return cascade::face_at(slots.data(), i); }
    // A face stores only the offset and length of each source within the shared text. Offsets stay
    // correct when the buffer moves as it grows, which pointers would not.
    std::string src(uint64_t face, uint64_t i) {
        FaceDesc* f = at(face);
        return std::string(reinterpret_cast<const char*>(text.ptr) + f->src_offset[i], f->src_length[i]);
    }
};

// cap is separate from the size of f, so a test can ask for fewer faces than there are slots; it
// must not be larger. The media state is 800 by 600, which is what the @media rows are judged
// against.
uint64_t collect(Faces& f, const std::string& css, uint64_t cap) {
    MediaState m = cascade::media_new(800, 600);
    Result<uint64_t> r = cascade::collect_font_faces(cpage::sheet(css), f.slots.data(), cap, f.text, m);
    EXPECT_EQ(r.status, 0u);
    f.count = r.value;
    return r.value;
}

TEST(CascadeFontFace, Counting) {
    struct Case {
        const char* name;
        const char* css;
        uint64_t cap;
        uint64_t want;
    };
    // A face counts only if it has both a family and a source. A family of just a comma gives no
    // name, and font-family a without its colon is no declaration, so both faces are left out.
    const Case cases[] = {
        {"capacity bounds the faces", "@font-face{font-family:a;src:url(a)} @font-face{font-family:b;src:url(b)}", 1,
         1},
        {"no family is not counted", "@font-face{font-family:,;src:url(a)} @font-face{font-family:b;src:url(b)}", 4, 1},
        {"no source is not counted", "@font-face{font-family:a} @font-face{font-family:b;src:url(b)}", 4, 1},
        {"failed media hides its faces", "@media print { @font-face{font-family:a;src:url(a)} }", 4, 0},
        {"matching media shows its faces", "@media screen { @font-face{font-family:a;src:url(a)} }", 4, 1},
        {"supports always", "@supports (x: y) { @font-face{font-family:a;src:url(a)} }", 4, 1},
        {"media inside media is not entered", "@media screen { @media screen { @font-face{font-family:a;src:url(a)} } }",
         4, 0},
        {"missing colon applies nothing", "@font-face{font-family a;src:url(a)}", 4, 0},
        {"other at-rules skipped", "@page{font-family:a;src:url(a)} a{font-family:a;src:url(a)}", 4, 0},
    };
    for (const Case& c : cases) {
        // Four slots are enough for the largest cap in the table.
        Faces f(4);
        EXPECT_EQ(collect(f, c.css, c.cap), c.want) << c.name;
    }
}

TEST(CascadeFontFace, Descriptors) {
    Faces f(4);
    ASSERT_EQ(collect(f,
                      "@font-face { font-family: Open Sans; src: url(a.woff2) format('woff2'), local(Foo Bar), "
                      "url(b.ttf); font-weight: 100 900; font-style: oblique; font-display: swap; "
                      "unicode-range: U+0-7F, U+100-17F; unicode-range: U+400-4FF }"
                      "@font-face { font-family: 'open sans'; src: format(woff) url(\"c\"), url(d) format(x); "
                      "font-weight: bold }"
                      "@font-face { font-family: OPEN SANS; src: url(e); font-weight: 900 100; font-display: auto }"
                      "@font-face { font-family: x; src: url(f); font-weight: 300.7 }",
                      4),
              4u);
    FaceDesc* a = f.at(0);
    // The unquoted, quoted and upper-case spellings of the name give the same family value, so
    // case and quoting do not matter when faces are matched.
    EXPECT_EQ(a->family, f.at(1)->family);
    EXPECT_EQ(a->family, f.at(2)->family);
    EXPECT_NE(a->family, f.at(3)->family);
    ASSERT_EQ(a->src_count, 3u);
    EXPECT_EQ(f.src(0, 0), "a.woff2");
    EXPECT_EQ(f.src(0, 1), "Foo");
    EXPECT_EQ(f.src(0, 2), "b.ttf");
    EXPECT_EQ(a->src_kind[1], 1u);
    // Each source has its own format: woff2 gives 1, and sources without format() stay at 0.
    EXPECT_EQ(a->src_format[0], 1u);
    EXPECT_EQ(a->src_format[1], 0u);
    EXPECT_EQ(a->src_format[2], 0u);
    EXPECT_EQ(a->weight_min, 100u);
    EXPECT_EQ(a->weight_max, 900u);
    EXPECT_EQ(a->style, 2u);
    EXPECT_EQ(a->display, 2u);
    // Two unicode-range descriptors add up: two ranges from the first and one from the second, in
    // the order written.
    ASSERT_EQ(a->range_count, 3u);
    EXPECT_EQ(a->range_end[1], 0x17Fu);
    EXPECT_EQ(a->range_start[2], 0x400u);
    FaceDesc* b = f.at(1);
    EXPECT_EQ(b->src_format[0], 0u) << "format() before any source of its entry is ignored";
    // An unknown format name gives 5, which differs from the 0 of a source that names none.
    EXPECT_EQ(b->src_format[1], 5u);
    EXPECT_EQ(b->weight_min, 700u);
    // A weight range written high to low is stored as written, not swapped.
    EXPECT_EQ(f.at(2)->weight_min, 900u);
    EXPECT_EQ(f.at(2)->weight_max, 100u);
    EXPECT_EQ(f.at(2)->display, 0u);
    // The fraction is cut off, so 300.7 becomes 300 and not 301.
    EXPECT_EQ(f.at(3)->weight_min, 300u);
}

TEST(CascadeFontFace, Limits) {
    std::string src, ranges;
    // Nine sources and 65 ranges are more than a face can hold. The surplus is dropped, and the
    // face is still counted.
    for (int i = 0; i < 9; i++) src += std::string(i ? ", " : "") + "url(s" + std::to_string(i) + ")";
    for (int i = 0; i < 65; i++) ranges += std::string(i ? ", " : "") + "U+" + std::to_string(i);
    Faces f(1);
    ASSERT_EQ(collect(f, "@font-face { font-family: a; src: " + src + "; unicode-range: " + ranges + " }", 1), 1u);
    EXPECT_EQ(f.at(0)->src_count, FACE_SRC_MAX);
    // s7 is the eighth source, so the list is cut at its end and the earlier entries are kept.
    EXPECT_EQ(f.src(0, 7), "s7");
    EXPECT_EQ(f.at(0)->range_count, FACE_RANGE_MAX);
}

TEST(CascadeFontFace, Utf8Text) {
    struct Case {
        std::vector<uint32_t> units;
        uint64_t bytes;
    };
    // The units are whole code points, not UTF-16, so 0x1F600 is one unit that takes four bytes.
    // The lone surrogate 0xD800 still takes three.
    const Case cases[] = {{{'a'}, 1}, {{0xE9}, 2}, {{0x20AC}, 3}, {{0xD800}, 3}, {{0x1F600}, 4}, {{}, 0}};
    for (const Case& c : cases) {
        Buf b{nullptr, 0, 0};
        // Both results start at 9, so a call that forgets to set them fails the checks even for
        // empty text.
        uint64_t off = 9, len = 9;
        cascade::text_put(b, node::chain_out_units(c.units.data(), c.units.size()).value, off, len);
        EXPECT_EQ(off, 0u);
        EXPECT_EQ(len, c.bytes);
        mem::buf_free(b);
    }
    Buf b{nullptr, 0, 0};
    uint64_t off = 9, len = 9;
    cascade::text_put(b, nullptr, off, len);
    EXPECT_EQ(len, 0u);
    // A missing format name gives the same 5 as an unknown one, while a known name is found
    // whatever its case.
    EXPECT_EQ(cascade::format_of(nullptr), 5u);
    EXPECT_EQ(cascade::format_of(ctest::chain("TrueType")), 3u);
}

}  // namespace
