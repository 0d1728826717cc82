/*
 * Builds small BMP and ICO files byte by byte and checks which pixels the decoders produce or that
 * they refuse the input. A bitmap header with its palette and rows is assembled first, then
 * wrapped either in a BMP file header or in an ICO directory that can hold several payloads. Icon
 * payloads carry a marker byte in their top left pixel, so a test can tell which entry was chosen.
 * Pixels are compared as 32-bit values with alpha in the highest byte and blue in the lowest. Each
 * decoded image is freed when its holder leaves scope.
 */
#include "image/ico.h"

#include <gtest/gtest.h>

#include <vector>

#include "compress/deflate.h"
#include "image/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void le32(Bytes& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }

// An info header with palette and rows; `rows` holds the stored rows already padded.
Bytes dib(int32_t w, int32_t h, uint16_t bpp, const Bytes& palette, uint32_t colours_used, const Bytes& rows,
          uint32_t compression = 0) {
    Bytes v;
    // The header begins with its own size, 40 bytes. A negative height passes through the unsigned
    // cast as two's complement, which is how a top-down bitmap is stored.
    le32(v, 40);
    le32(v, uint32_t(w));
    le32(v, uint32_t(h));
    le16(v, 1);
    le16(v, bpp);
    le32(v, compression);
    // Image size and the two resolutions; zero is permitted for uncompressed data.
    for (int i = 0; i < 3; i++) le32(v, 0);
    le32(v, colours_used);
    le32(v, 0);
    v.insert(v.end(), palette.begin(), palette.end());
    v.insert(v.end(), rows.begin(), rows.end());
    return v;
}

Bytes bmp_file(const Bytes& d) {
    Bytes v = {'B', 'M'};
    le32(v, uint32_t(14 + d.size()));
    le32(v, 0);
    le32(v, 14 + 40);  // pixel offset: never used
    v.insert(v.end(), d.begin(), d.end());
    return v;
}

// The width goes into the directory byte as it stands and may differ from the payload: 0 stands
// for 256, and the PNG test claims 40 for an image one pixel wide.
struct Entry {
    uint8_t width;
    Bytes payload;
};

Bytes ico_file(const std::vector<Entry>& es) {
    Bytes v;
    le16(v, 0);
    le16(v, 1);
    le16(v, uint32_t(es.size()));
    // Payloads follow the 6-byte header and the 16-byte entries: with two entries the first
    // payload starts at 6 + 32 = 38.
    uint32_t off = uint32_t(6 + 16 * es.size());
    for (const Entry& e : es) {
        v.insert(v.end(), {e.width, e.width, 0, 0});
        le16(v, 1);
        // The directory claims 32 bits for each entry, even for 24-bit payloads, so the case with
        // two 16s of different depth cannot be decided from this field.
        le16(v, 32);
        le32(v, uint32_t(e.payload.size()));
        le32(v, off);
        off += uint32_t(e.payload.size());
    }
    for (const Entry& e : es) v.insert(v.end(), e.payload.begin(), e.payload.end());
    return v;
}

// An ICO bitmap payload of width w (height w), bpp 24 or 32, with a colour marker in its first pixel.
Bytes icon_dib(int32_t w, uint16_t bpp, uint8_t marker) {
    // Rows are padded to whole 4-byte units: 16 pixels at 24 bits are 384 bits, which gives 12
    // units or 48 bytes.
    const uint32_t stride = (uint32_t(w) * bpp + 31) / 32 * 4;
    Bytes rows(stride * uint32_t(w), 0);
    // The first byte of a stored pixel is blue, which is why the tests read the marker with &
    // 0xFF.
    rows[(uint32_t(w) - 1) * stride] = marker;  // bottom-up: the last stored row is the top
    // An icon's header height counts the colour rows and the mask rows, hence twice w. No mask
    // rows are appended, so the decoder has to cope with their absence.
    return dib(w, 2 * w, bpp, {}, 0, rows);
}

// The image starts zeroed, so the destructor can also run after a refused decode, which leaves
// pixels null.
struct Decoded {
    Image img{};
    uint32_t ok = 0;
    ~Decoded() { png::image_free(img); }
};

}  // namespace

TEST(Ico, ChoosesTheEntryClosestToSixteen) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        uint8_t marker;
    };
    // 24 and 8 are both 8 away from 16, and the larger wins that tie. For equal sizes the greater
    // depth decides, then the earlier position.
    const std::vector<Case> cases = {
        {"16 among 16, 32, 48", {{32, icon_dib(32, 24, 2)}, {16, icon_dib(16, 24, 1)}, {48, icon_dib(48, 24, 3)}}, 1},
        {"32 among 32 and 48", {{48, icon_dib(48, 24, 3)}, {32, icon_dib(32, 24, 2)}}, 2},
        {"24 over 8", {{8, icon_dib(8, 24, 5)}, {24, icon_dib(24, 24, 6)}}, 6},
        {"deeper of two 16s", {{16, icon_dib(16, 24, 7)}, {16, icon_dib(16, 32, 8)}}, 8},
        {"first of two equal", {{16, icon_dib(16, 24, 9)}, {16, icon_dib(16, 24, 10)}}, 9},
    };
    for (const Case& c : cases) {
        Bytes f = ico_file(c.entries);
        Decoded d;
        d.ok = ico::decode_ico(f.data(), f.size(), d.img);
        ASSERT_EQ(d.ok, 1u) << c.name;
        EXPECT_EQ(png::image_pixel(d.img, 0, 0) & 0xFF, c.marker) << c.name;
    }
    // Width byte 0 is 256.
    Bytes big = ico_file({{0, icon_dib(256, 24, 1)}});
    Decoded d;
    ASSERT_EQ(ico::decode_ico(big.data(), big.size(), d.img), 1u);
    EXPECT_EQ(d.img.width, 256u);
}

TEST(Ico, DirectoryChecksAndPngPayloads) {
    Bytes f = ico_file({{16, icon_dib(16, 24, 1)}});
    // A single entry needs 6 + 16 bytes; this is one byte short.
    EXPECT_EQ(ico::ico_sniff(f.data(), 6 + 15), 0u) << "directory must fit";
    Bytes past = f;
    // The directory still states the full payload size, which now ends one byte past the file.
    // With no other entry to fall back on, the decode fails.
    past.pop_back();
    Decoded d0;
    EXPECT_EQ(ico::decode_ico(past.data(), past.size(), d0.img), 0u) << "payload past the end is skipped";
    // A PNG payload decodes with the PNG's own size.
    Buf z{}, pngb{};
    // Two rows of one RGBA pixel, each preceded by filter byte 0.
    const uint8_t raw[] = {0, 1, 2, 3, 4, 0, 5, 6, 7, 8};
    ASSERT_EQ(deflate::zlib_compress(raw, sizeof raw, 6, z).status, 0u);
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    mem::buf_append(pngb, sig, 8);
    // Width 1, height 2, 8 bits per channel, colour type 6 (RGBA).
    const uint8_t ihdr[13] = {0, 0, 0, 1, 0, 0, 0, 2, 8, 6, 0, 0, 0};
    png::chunk(pngb, "IHDR", ihdr, 13);
    png::chunk(pngb, "IDAT", z.ptr, z.len);
    Bytes pp(pngb.ptr, pngb.ptr + pngb.len);
    mem::buf_free(z);
    mem::buf_free(pngb);
    Bytes withpng = ico_file({{40, pp}});
    Decoded d;
    ASSERT_EQ(ico::decode_ico(withpng.data(), withpng.size(), d.img), 1u);
    EXPECT_EQ(d.img.width, 1u);
    // The lower pixel is stored as R 5, G 6, B 7, A 8 and read as alpha, red, green, blue.
    EXPECT_EQ(png::image_pixel(d.img, 0, 1), 0x08050607u);
}

TEST(Ico, MaskAndAlphaRules) {
    // 32-bit 1 x 1 icon with alpha 0 in every pixel and no mask: opaque.
    Bytes noalpha = dib(1, 2, 32, {}, 0, {10, 20, 30, 0});
    Decoded a;
    // The last argument selects the icon rules, under which the header height of 2 means one row
    // of pixels.
    ASSERT_EQ(ico::bmp_kern(noalpha.data(), noalpha.size(), a.img, 1), 1u);
    EXPECT_EQ(png::image_pixel(a.img, 0, 0), 0xFF1E140Au);
    // Two pixels, one with alpha: the other becomes transparent.
    Bytes some = dib(2, 2, 32, {}, 0, {1, 2, 3, 0, 4, 5, 6, 9});
    Decoded b;
    ASSERT_EQ(ico::bmp_kern(some.data(), some.size(), b.img, 1), 1u);
    EXPECT_EQ(png::image_pixel(b.img, 0, 0) >> 24, 0u);
    EXPECT_EQ(png::image_pixel(b.img, 1, 0) >> 24, 9u);
    // 24-bit with an AND mask: a set bit clears alpha.
    Bytes masked = dib(2, 4, 24, {}, 0, {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0, 0x40, 0, 0, 0, 0x80, 0, 0, 0});
    Decoded c;
    // The header height 4 gives two pixel rows of 8 bytes each, then two mask rows of 4 bytes.
    // Mask bits run from the highest down, so 0x80 is the left pixel and 0x40 the right one.
    ASSERT_EQ(ico::bmp_kern(masked.data(), masked.size(), c.img, 1), 1u);
    EXPECT_EQ(png::image_pixel(c.img, 0, 0) >> 24, 0u);    // top row = stored row 1, mask 0x80
    EXPECT_EQ(png::image_pixel(c.img, 1, 0) >> 24, 255u);
    EXPECT_EQ(png::image_pixel(c.img, 1, 1) >> 24, 0u);    // bottom row = stored row 0, mask 0x40
}

TEST(Bmp, RowOrderPaletteAndRefusals) {
    // 1 x 2 24-bit: positive height shows the last stored row on top.
    Bytes rows = {1, 2, 3, 0, 4, 5, 6, 0};
    Bytes up = bmp_file(dib(1, 2, 24, {}, 0, rows)), down = bmp_file(dib(1, -2, 24, {}, 0, rows));
    Decoded u, dn;
    ASSERT_EQ(ico::decode_bmp(up.data(), up.size(), u.img), 1u);
    ASSERT_EQ(ico::decode_bmp(down.data(), down.size(), dn.img), 1u);
    // The top row comes from the stored bytes 4, 5, 6, which are blue, green and red.
    EXPECT_EQ(png::image_pixel(u.img, 0, 0), 0xFF060504u);
    EXPECT_EQ(png::image_pixel(dn.img, 0, 0), 0xFF030201u);
    // 8-bit with two palette colours: index 5 is black; index 1 the second colour.
    Bytes pal = {10, 20, 30, 0, 40, 50, 60, 0};
    Bytes p8 = bmp_file(dib(2, 1, 8, pal, 2, {5, 1, 0, 0}));
    Decoded q;
    ASSERT_EQ(ico::decode_bmp(p8.data(), p8.size(), q.img), 1u);
    EXPECT_EQ(png::image_pixel(q.img, 0, 0), 0xFF000000u);
    EXPECT_EQ(png::image_pixel(q.img, 1, 0), 0xFF3C3228u);
    // 4-bit and 1-bit indexes.
    Bytes p4 = bmp_file(dib(2, 1, 4, pal, 2, {0x01, 0, 0, 0}));
    // 0x40 is 01 in its top two bits, so the pixels use index 0 and then 1. In the 4-bit row
    // above, 0x01 likewise holds index 0 in its high half and 1 in its low half.
    Bytes p1 = bmp_file(dib(2, 1, 1, pal, 2, {0x40, 0, 0, 0}));
    Decoded r4, r1;
    ASSERT_EQ(ico::decode_bmp(p4.data(), p4.size(), r4.img), 1u);
    ASSERT_EQ(ico::decode_bmp(p1.data(), p1.size(), r1.img), 1u);
    EXPECT_EQ(png::image_pixel(r4.img, 1, 0), 0xFF3C3228u);
    EXPECT_EQ(png::image_pixel(r1.img, 0, 0), 0xFF1E140Au);
    EXPECT_EQ(png::image_pixel(r1.img, 1, 0), 0xFF3C3228u);
    // Each file breaks one rule. The 257-pixel row needs 772 bytes and gets 776, so the width
    // alone is at fault. The palette count 0x40000000 times 4 bytes is 2 to the power 32, which
    // would wrap to 0 in 32-bit arithmetic and slip past a bounds check.
    const std::vector<std::pair<const char*, Bytes>> refused = {
        {"257 wide", bmp_file(dib(257, 1, 24, {}, 0, Bytes(776, 0)))},
        {"16-bit", bmp_file(dib(1, 1, 16, {}, 0, {0, 0, 0, 0}))},
        {"bit fields", bmp_file(dib(1, 1, 32, {}, 0, {0, 0, 0, 0}, 3))},
        {"rows past the end", bmp_file(dib(4, 4, 24, {}, 0, {0, 0, 0}))},
        {"zero height", bmp_file(dib(1, 0, 24, {}, 0, {0, 0, 0, 0}))},
        {"palette past the end", bmp_file(dib(1, 1, 8, {}, 0x40000000, {0, 0, 0, 0}))},
    };
    for (auto& [name, f] : refused) {
        Decoded d;
        EXPECT_EQ(ico::decode_bmp(f.data(), f.size(), d.img), 0u) << name;
        EXPECT_EQ(d.img.pixels, nullptr) << name;
    }
    // OS/2 header of 12 bytes.
    Bytes os2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0, 0};
    Decoded o;
    EXPECT_EQ(ico::decode_bmp(os2.data(), os2.size(), o.img), 0u);
}

TEST(Bmp, EveryTruncationIsSafe) {
    Bytes pal = {10, 20, 30, 0, 40, 50, 60, 0};
    // Three 8-bit pixels are padded to 4 bytes, so three rows take 12.
    Bytes f = bmp_file(dib(3, 3, 8, pal, 2, {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0}));
    Bytes ic = ico_file({{16, icon_dib(16, 32, 1)}});
    for (const Bytes* src : {&f, &ic})
        for (size_t n = 0; n < src->size(); n++) {
            // The prefix is copied into its own allocation, so that a memory checker can notice a
            // read past the cut.
            Bytes part(src->begin(), src->begin() + long(n));
            Decoded d;
            d.ok = src == &f ? ico::decode_bmp(part.data(), part.size(), d.img)
                             : ico::decode_ico(part.data(), part.size(), d.img);
            // A shortened file may still decode; the rule checked here is that a refusal leaves no
            // pixels behind.
            if (!d.ok) {
                EXPECT_EQ(d.img.pixels, nullptr);
            }
        }
}
