/*
 * Checks the PNG decoder, its shrinking variant and the PNG and PPM writers, mostly against files
 * assembled in memory and pixel values worked out by hand. Data runs from filtered scanlines
 * through zlib() into chunks and through file() into the bytes that Decoded decodes; the writer
 * tests go the other way, from premultiplied RGBA to bytes that are decoded or inflated again. The
 * helpers do not validate their arguments, so the same ones also build the broken files for the
 * refusal tests. The breath hook outlives a single decode, so the tests that set it clear it
 * afterwards.
 */
#include "image/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/canvas.h"
#include "compress/deflate.h"
#include "image/breath_gap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One chunk before serialising. Length and CRC are not stored here; png::chunk adds them when
// file() writes the chunk out.
struct Chunk {
    std::string type;
    Bytes data;
};

// Most significant byte first, the order PNG uses for its integers: be(258) gives 0, 0, 1, 2.
Bytes be(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The 13 bytes of an IHDR payload: two 4-byte sizes, then depth, colour type, compression method
// 0, filter method 0 and interlace. Values pass through unchecked so that tests can ask for a
// depth of 3 or a width of 0.
Bytes ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t ctype, uint8_t interlace = 0) {
    Bytes d = be(w);
    Bytes hh = be(h);
    d.insert(d.end(), hh.begin(), hh.end());
    d.insert(d.end(), {depth, ctype, 0, 0, interlace});
    return d;
}

// Packs scanlines that already carry their filter byte. The result is copied into a vector so that
// the Buf can be freed here and callers have nothing to release.
Bytes zlib(const Bytes& raw) {
    Buf b{};
    EXPECT_EQ(deflate::zlib_compress(raw.data(), raw.size(), 6, b).status, deflate::INFL_OK);
    Bytes v(b.ptr, b.ptr + b.len);
    mem::buf_free(b);
    return v;
}

// Writes the signature and then the chunks exactly in the given order. No IEND is added: a test
// that wants one must list it, and several tests leave it out on purpose.
Bytes file(const std::vector<Chunk>& chunks) {
    Buf b{};
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    mem::buf_append(b, sig, 8);
    for (const Chunk& c : chunks) png::chunk(b, c.type.c_str(), c.data.data(), c.data.size());
    Bytes v(b.ptr, b.ptr + b.len);
    mem::buf_free(b);
    return v;
}

// A whole file from IHDR values and the filtered scanlines.
Bytes simple(uint32_t w, uint32_t h, uint8_t depth, uint8_t ctype, const Bytes& raw, std::vector<Chunk> extra = {}) {
    // The extra chunks go between IHDR and IDAT, because PNG wants PLTE and tRNS before the image
    // data.
    std::vector<Chunk> cs = {{"IHDR", ihdr(w, h, depth, ctype)}};
    cs.insert(cs.end(), extra.begin(), extra.end());
    cs.push_back({"IDAT", zlib(raw)});
    cs.push_back({"IEND", {}});
    return file(cs);
}

// Decodes in the constructor and frees the image in the destructor, so a test can leave early
// through ASSERT without leaking pixels. Check ok before calling px(), since a refused file leaves
// no pixels to read.
struct Decoded {
    Image img{};
    uint32_t ok = 0;
    explicit Decoded(const Bytes& f) { ok = png::decode_png(f.data(), f.size(), img); }
    ~Decoded() { png::image_free(img); }
    uint32_t px(uint64_t x, uint64_t y) const { return png::image_pixel(img, x, y); }
};

// Counts hook calls. It is a global because the hook is a plain function without captures, and it
// must be set to 0 before each decode that is measured.
int g_breaths = 0;
void count_breath() { g_breaths++; }

}  // namespace

// Each case is a one-pixel file, so the expected colour can be worked out from the few bytes after
// the filter byte.
TEST(Png, SampleDepthsPalettesAndSixteenBits) {
    struct Case {
        const char* name;
        Bytes file;
        // Expected pixel as 0xAARRGGBB with colour not premultiplied: 0x8028323C is alpha 128 over
        // 40, 50, 60.
        uint32_t argb;
    };
    const std::vector<Chunk> pal3 = {{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}}};
    // Two alpha values for three palette entries: entry 0 is transparent, entry 1 half
    // transparent, and entry 2 has no value and must come out opaque.
    const std::vector<Chunk> pal3_trns = {pal3[0], {"tRNS", {0, 128}}};
    // Samples below 8 bits sit at the top of the byte and are scaled to the full range: 0x40 at
    // depth 2 holds 01, and 1 * 255 / 3 = 85 = 0x55. Sixteen-bit samples are divided by 257 and
    // rounded: 0x12FF is 4863, 4863 / 257 = 18.9, so 0x13, where dropping the low byte would give
    // 0x12.
    const std::vector<Case> cases = {
        {"grey depth 1", simple(1, 1, 1, 0, {0, 0x80}), 0xFFFFFFFF},
        {"grey depth 2", simple(1, 1, 2, 0, {0, 0x40}), 0xFF555555},
        {"grey depth 4", simple(1, 1, 4, 0, {0, 0x10}), 0xFF111111},
        {"palette index beyond the entries is black", simple(1, 1, 8, 3, {0, 5}, pal3), 0xFF000000},
        {"palette alpha entry 1", simple(1, 1, 8, 3, {0, 1}, pal3_trns), 0x8028323C},
        {"palette beyond alpha entries is opaque", simple(1, 1, 8, 3, {0, 2}, pal3_trns), 0xFF46505A},
        {"16-bit RGBA rounds to the nearest level", simple(1, 1, 16, 6, {0, 0x12, 0xFF, 0x56, 0x00, 0x9A, 0x80, 0xDE, 0xF0}),
         0xDE13569A},
        {"RGB equal to the tRNS key is transparent", simple(1, 1, 8, 2, {0, 1, 2, 3}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}),
         0x00010203},
        {"RGB other than the key stays opaque", simple(1, 1, 8, 2, {0, 1, 2, 4}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}),
         0xFF010204},
        {"grey depth 4 equal to the key", simple(1, 1, 4, 0, {0, 0x70}, {{"tRNS", {0, 7}}}), 0x00777777},
        {"16-bit grey key compares all 16 bits", simple(1, 1, 16, 0, {0, 0x12, 0x34}, {{"tRNS", {0x12, 0x35}}}),
         0xFF121212},
        {"filter 7 leaves bytes as stored", simple(1, 1, 8, 2, {7, 9, 8, 7}), 0xFF090807},
        {"grey alpha", simple(1, 1, 8, 4, {0, 200, 100}), 0x64C8C8C8},
    };
    for (const Case& c : cases) {
        Decoded d(c.file);
        ASSERT_EQ(d.ok, 1u) << c.name;
        EXPECT_EQ(d.px(0, 0), c.argb) << c.name;
    }
    // Alpha of palette entry 0 is 0, colour kept.
    Decoded d0(simple(1, 1, 8, 3, {0, 0}, pal3_trns));
    EXPECT_EQ(d0.px(0, 0), 0x000A141Eu);
}

// Covers the order of the interlace passes, passes without pixels, and the row above starting
// afresh in each pass.
TEST(Png, Adam7PassesLandOnTheirPixels) {
    // 3 x 3 grey, value 10 * y + x + 1: passes 2 and 3 are empty, pass 6 has two rows, each pass
    // filters against its own rows only (the Up filter of pass 6's second row).
    const Bytes raw = {0, 1, 0, 3, 0, 21, 23, 0, 2, 2, 20, 0, 11, 12, 13};
    // By pass: 1 holds the value 1, 4 holds 3, 5 holds 21 and 23, 6 holds 2 and then 22, 7 holds
    // 11 to 13. The 22 is stored as 20 with filter Up, and 20 + 2 restores it from the previous
    // row of pass 6, not from image row 1. Empty passes contribute no bytes, not even a filter
    // byte.
    Decoded d(file({{"IHDR", ihdr(3, 3, 8, 0, 1)}, {"IDAT", zlib(raw)}}));
    ASSERT_EQ(d.ok, 1u);
    for (uint32_t y = 0; y < 3; y++)
        for (uint32_t x = 0; x < 3; x++) {
            uint32_t v = 10 * y + x + 1;
            EXPECT_EQ(d.px(x, y), 0xFF000000u | v << 16 | v << 8 | v) << x << "," << y;
        }
}

TEST(Png, FiltersReconstructAgainstTheRowAbove) {
    // 2 x 2 RGB: row 0 Sub, row 1 Paeth and Average on a second file.
    Bytes raw = {1, 10, 20, 30, 5, 5, 5, 4, 1, 1, 1, 1, 1, 1};
    Decoded d(simple(2, 2, 8, 2, raw));
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.px(0, 0), 0xFF0A141Eu);
    // Sub adds the pixel to the left, three bytes back: 10 + 5, 20 + 5, 30 + 5 give 15, 25, 35.
    EXPECT_EQ(d.px(1, 0), 0xFF0F1923u);
    EXPECT_EQ(d.px(0, 1), 0xFF0B151Fu);  // Paeth of (0, up, 0) is up
    Bytes avg = {0, 10, 20, 30, 4, 8, 8, 3, 6, 6, 6, 0, 0, 0};
    Decoded b(simple(2, 2, 8, 2, avg));
    ASSERT_EQ(b.ok, 1u);
    EXPECT_EQ(b.px(0, 1), 0xFF0B1015u);  // (0 + up) / 2 added
    // The halves are rounded down: red is (11 + 4) / 2 = 7 plus 0, blue is (21 + 8) / 2 = 14 plus
    // 0. The left value is the reconstructed 11, not the stored 6.
    EXPECT_EQ(b.px(1, 1), 0xFF070C0Eu);  // (left + up) / 2 added
}

// A refused file must return 0, leave img.ok at 0 and hold no pixels, so a caller that looks at
// any one of the three sees the failure.
TEST(Png, RefusalsAndMends) {
    const Bytes row = {0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes head12 = ihdr(1, 1, 8, 0);
    head12.resize(12);
    std::vector<Chunk> short_ihdr = {{"IHDR", head12}, {"IDAT", zlib({0, 0})}};
    // The sizes here sit just past their limits: 2^15 * (2^13 + 1) is 2^28 + 2^15 pixels, 2 x 2
    // grey needs 6 bytes and gets 5, and 3 x 3 interlaced grey needs 15 and gets 4. The depth 16
    // palette case carries a PLTE so that a missing palette is not what refuses it.
    const std::vector<Case> cases = {
        {"colour type 2 depth 4", simple(1, 1, 4, 2, row)},
        {"colour type 5", simple(1, 1, 8, 5, row)},
        {"depth 3", simple(1, 1, 3, 0, row)},
        {"interlace method 2", file({{"IHDR", ihdr(1, 1, 8, 0, 2)}, {"IDAT", zlib({0, 0})}})},
        {"palette depth 16", simple(1, 1, 16, 3, {0, 1, 0xFF}, {{"PLTE", {10, 20, 30}}})},
        {"interlaced with too few bytes for its passes", file({{"IHDR", ihdr(3, 3, 8, 0, 1)}, {"IDAT", zlib({0, 1, 0, 3})}})},
        {"palette without PLTE", simple(1, 1, 8, 3, {0, 0})},
        {"IHDR shorter than 13 bytes", file(short_ihdr)},
        {"width above 2^31 - 1", simple(0x80000000u, 1, 8, 0, {0, 0})},
        {"height above 2^31 - 1", simple(1, 0xFFFFFFFFu, 8, 0, {0, 0})},
        {"pixel count above 2^28", simple(1 << 15, (1 << 13) + 1, 1, 0, {0, 0})},
        {"zero width", simple(0, 1, 8, 0, {0})},
        {"too few inflated bytes", simple(2, 2, 8, 0, {0, 1, 2, 0, 3})},
        {"no IHDR", file({{"IDAT", zlib({0, 0})}})},
        {"wrong second signature byte", [] {
             Bytes f = simple(1, 1, 8, 0, {0, 0});
             f[1] = 'Q';
             return f;
         }()},
    };
    for (const Case& c : cases) {
        Decoded d(c.file);
        EXPECT_EQ(d.ok, 0u) << c.name;
        EXPECT_EQ(d.img.ok, 0u) << c.name;
        EXPECT_EQ(d.img.pixels, nullptr) << c.name;
    }
    // Wrong Adler-32 though every pixel inflated.
    Bytes z = zlib({0, 7});
    // A zlib stream ends with its Adler-32, so flipping the last byte breaks the checksum and
    // leaves the compressed data intact.
    z.back() ^= 0xFF;
    Decoded bad(file({{"IHDR", ihdr(1, 1, 8, 0)}, {"IDAT", z}}));
    EXPECT_EQ(bad.ok, 0u);
}

TEST(Png, ChunkWalkJoinsIdatAndIgnoresCrcAndTail) {
    Bytes z = zlib({0, 1, 2, 3, 0, 4, 5, 6});
    // The cut falls after the two-byte zlib header and one byte of data, so neither part is a
    // stream by itself. With the unknown chunk between them, the pixels come out right only if the
    // decoder skips it and joins the two IDAT payloads.
    Bytes a(z.begin(), z.begin() + 3), b(z.begin() + 3, z.end());
    Bytes f = file({{"IHDR", ihdr(1, 2, 8, 2)}, {"IDAT", a}, {"abCd", {1, 2, 3}}, {"IDAT", b}, {"IEND", {}}});
    // 8 signature bytes, 8 for length and type and 13 of payload lead to offset 29, the first CRC
    // byte.
    f[8 + 8 + 13] ^= 0x55;  // IHDR's CRC
    f[3] = 'x';            // signature bytes after "P" are not looked at
    Decoded d(f);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.px(0, 1), 0xFF040506u);
    // Inflated data longer than the image needs.
    Decoded longer(simple(1, 1, 8, 0, {0, 9, 0, 0, 0, 0, 0}));
    ASSERT_EQ(longer.ok, 1u);
    EXPECT_EQ(longer.px(0, 0), 0xFF090909u);
    // An IDAT cut by the end of the file: refused unless earlier IDATs hold the whole stream.
    Bytes cut = file({{"IHDR", ihdr(1, 2, 8, 2)}, {"IDAT", a}, {"IDAT", b}});
    // Without an IEND the file ends in the CRC of the second IDAT, so 6 bytes take that CRC and
    // the last 2 payload bytes, which belong to the Adler-32.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(Decoded(cut).ok, 0u);
    Bytes whole_first = file({{"IHDR", ihdr(1, 2, 8, 2)}, {"IDAT", z}, {"IDAT", b}});
    whole_first.resize(whole_first.size() - 6);
    EXPECT_EQ(Decoded(whole_first).ok, 1u);
}

// The rows cycle through filters 0 to 4, so a cut can fall in data of any filter type.
TEST(Png, EveryTruncationIsRefusedOrComplete) {
    Bytes raw;
    for (int y = 0; y < 8; y++) {
        raw.push_back(uint8_t(y % 5));
        for (int x = 0; x < 8 * 4; x++) raw.push_back(uint8_t(x * 7 + y));
    }
    Bytes f = simple(8, 8, 8, 6, raw);
    for (size_t n = 0; n < f.size(); n++) {
        Bytes part(f.begin(), f.begin() + long(n));
        Decoded d(part);
        if (d.ok) {
            // An IEND chunk takes 12 bytes and the CRC before it 4, hence 16. Success in that
            // range is allowed, not demanded.
            EXPECT_GE(n, f.size() - 16) << "only the IEND chunk and the last CRC may be missing";
        }
    }
}

TEST(Png, BreathEvery32Rows) {
    png::png_atem_setzen(count_breath);
    // 31 rows stay below one interval and must not call the hook; 64 rows complete two.
    for (auto [rows, want] : {std::pair<int, int>{64, 2}, {31, 0}}) {
        g_breaths = 0;
        Decoded d(simple(1, uint32_t(rows), 8, 0, Bytes(size_t(rows) * 2, 0)));
        ASSERT_EQ(d.ok, 1u);
        EXPECT_EQ(g_breaths, want) << rows;
    }
    png::png_atem_setzen(nullptr);
}

TEST(Png, NoStretchReachesTheSlice) {
    // 3 megapixels of noise: the inflating alone takes longer than a breath interval.
    const uint32_t w = 2000, h = 1500;
    Bytes raw(size_t(w * 3 + 1) * h);
    uint32_t seed = 7;
    for (size_t i = 0; i < raw.size(); i++) {
        seed = seed * 1664525u + 1013904223u;
        // The first byte of each row is filter 0; the others take the top five bits of the
        // generator, values 0 to 31.
        raw[i] = i % (w * 3 + 1) == 0 ? 0 : uint8_t(seed >> 27);
    }
    const Bytes f = simple(w, h, 8, 2, raw);
    png::png_atem_setzen(breath_gap::hook);
    // The decoder's own counter keeps running across decodes, so the test compares a difference.
    uint64_t before = png::png_atem_n();
    uint32_t ok = 0;
    Image img{};
    breath_gap::Figures g = breath_gap::measure([&] { ok = png::decode_png(f.data(), f.size(), img); });
    // Cleared before the first assertion, because a failed ASSERT returns at once and would leave
    // the hook set for later tests.
    png::png_atem_setzen(nullptr);
    ASSERT_EQ(ok, 1u);
    EXPECT_EQ(png::png_atem_n() - before, g.breaths);
    // Rows alone account for this many breaths; inflating may add more, so this is a lower bound.
    EXPECT_GE(g.breaths, h / png::ATEM_ROWS);
    EXPECT_LT(g.longest_ms, breath_gap::SLICE_MS * breath_gap::SLOW) << "total " << g.total_ms << " ms";
    png::image_free(img);
}

TEST(Png, PaethTiesGoToAThenB) {
    EXPECT_EQ(png::paeth(5, 5, 5), 5u);
    EXPECT_EQ(png::paeth(1, 2, 3), 1u);    // p = 0: a closest
    // p = a + b - c = 20, which is 0 away from b and 10 away from a and c.
    EXPECT_EQ(png::paeth(10, 20, 10), 20u);
    EXPECT_EQ(png::paeth(20, 10, 10), 20u);
    EXPECT_EQ(png::paeth(3, 7, 5), 5u);  // p = 5: c is exact
}

// Owns a canvas for the length of a test. A size of 0 skips canvas_init and leaves the canvas as
// canvas_new made it, which is the empty canvas for the writer.
struct CanvasOf {
    Canvas c;
    CanvasOf(int64_t w, int64_t h) {
        canvas::canvas_new(c);
        if (w > 0 && h > 0) {
            EXPECT_TRUE(canvas::canvas_init(c, w, h));
        }
    }
    ~CanvasOf() { canvas::canvas_free(c); }
    // Stores the bytes as given, so the caller must pass colour already multiplied by alpha.
    // Coordinates are not checked.
    void set(int64_t x, int64_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = c.pixels + (y * c.width + x) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

TEST(Writers, PpmOverWhite) {
    CanvasOf one(1, 1);
    Buf out{};
    png::write_ppm(one.c, out);
    ASSERT_EQ(out.len, 11u + 3);
    // The untouched canvas is transparent and therefore prints as white.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr), 11), "P6\n1 1\n255\n");
    EXPECT_EQ(out.ptr[11], 255);
    mem::buf_free(out);
    one.set(0, 0, 128, 0, 0, 128);
    png::write_ppm(one.c, out);
    EXPECT_EQ(out.ptr[11], 255);
    // Over white, a premultiplied channel gains 255 - alpha: red is 128 + 127 = 255, green and
    // blue are 0 + 127.
    EXPECT_EQ(out.ptr[12], 127);
    EXPECT_EQ(out.ptr[13], 127);
    mem::buf_free(out);
}

TEST(Writers, PngRoundTripAndFilterChoice) {
    CanvasOf c(3, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) c.set(x, y, 10, 20, 30, 255);
    // Premultiplied red at alpha 128, which the file must hold as straight 255.
    c.set(0, 0, 128, 0, 0, 128);
    c.set(1, 0, 7, 8, 9, 0);
    Buf out{};
    ASSERT_EQ(png::write_png(c.c, out), 1u);
    Bytes f(out.ptr, out.ptr + out.len);
    mem::buf_free(out);
    Decoded d(f);
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.px(0, 0), 0x80FF0000u);
    EXPECT_EQ(d.px(1, 0), 0x00070809u);  // alpha 0 keeps the stored colour bytes
    EXPECT_EQ(d.px(2, 2), 0xFF0A141Eu);
    // One opaque colour: Sub for the first row, Up for the rest; all transparent: None.
    for (auto [argb, first, rest] : {std::tuple<uint32_t, uint8_t, uint8_t>{0xFF336699u, 1, 2}, {0, 0, 0}}) {
        // For the opaque colour, Sub leaves the first pixel and zeros after it in row 0. Paeth
        // gives the same bytes there, and in later rows both Up and Paeth give zeros; the lower
        // type wins a tie, hence 1 and then 2. On a transparent canvas the five types tie at 0 and
        // None wins.
        CanvasOf u(4, 3);
        canvas::canvas_clear(u.c, argb);
        Buf o{};
        ASSERT_EQ(png::write_png(u.c, o), 1u);
        // The IDAT payload is the zlib stream at offset 8 + 25 + 8.
        Buf raw{};
        // Offset 33 is 8 signature bytes plus a 25-byte IHDR chunk. This relies on IDAT coming
        // directly after IHDR, with its payload at 41.
        uint32_t idat_len = png::rd_be32(o.ptr, 33);
        ASSERT_EQ(deflate::zlib_decompress(o.ptr + 41, idat_len, raw, deflate::NO_LIMIT).status, deflate::INFL_OK);
        ASSERT_EQ(raw.len, 3u * 17);
        EXPECT_EQ(raw.ptr[0], first);
        EXPECT_EQ(raw.ptr[17], rest);
        EXPECT_EQ(raw.ptr[34], rest);
        mem::buf_free(raw);
        mem::buf_free(o);
    }
    // An empty canvas is refused before anything is written, signature included.
    CanvasOf empty(0, 0);
    Buf none{};
    EXPECT_EQ(png::write_png(empty.c, none), 0u);
    EXPECT_EQ(none.len, 0u);
}

// The filtered rows match a byte-by-byte reference (smallest sum of signed magnitudes over the
// five types, ties to the lower type) for widths on and off the 16-byte vector steps, partial
// alpha, repeated rows (the shortcut for rows equal to the one above) and all-zero rows.
TEST(Writers, PngFilterChoiceMatchesTheScalarReference) {
    uint32_t seed = 12345;
    // Advances the generator, then answers bits 16 to 23 of the new state.
    auto rnd = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
    // Rows are 4 * w bytes: widths 4 and 64 fill whole 16-byte steps, 1 and 3 stay below one, and
    // 5, 17 and 333 leave a remainder.
    for (int64_t w : {1, 3, 4, 5, 17, 64, 333}) {
        const int64_t h = 9;
        CanvasOf c(w, h);
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) {
                const uint8_t a = y == 1 || y == 2 ? 0 : (y % 3 == 0 ? uint8_t(rnd()) : 255);
                // Rounds down, so colour stays at or below alpha as premultiplied pixels require:
                // 200 at alpha 100 gives 78.
                auto pm = [a](uint32_t v) { return uint8_t(v * a / 255); };
                // Rows 4 and 5 repeat row 3; rows 7 and 8 are smooth ramps where Paeth and Average win.
                if (y == 4 || y == 5) {
                    for (int k = 0; k < 4; k++) c.c.pixels[(y * w + x) * 4 + k] = c.c.pixels[(3 * w + x) * 4 + k];
                    continue;
                }
                if (y >= 7) c.set(x, y, uint8_t(x * 3 + y), uint8_t(x + 2 * y), uint8_t(200 - x), 255);
                else c.set(x, y, pm(rnd()), pm(rnd()), pm(rnd()), a);
            }
        Buf o{};
        ASSERT_EQ(png::write_png(c.c, o), 1u);
        Buf raw{};
        const uint32_t idat_len = png::rd_be32(o.ptr, 33);
        ASSERT_EQ(deflate::zlib_decompress(o.ptr + 41, idat_len, raw, deflate::NO_LIMIT).status, deflate::INFL_OK);
        const uint64_t row = uint64_t(w) * 4;
        ASSERT_EQ(raw.len, (row + 1) * uint64_t(h));
        // PNG treats the row above the first one as zeros.
        Bytes prev(row, 0), cur(row);
        for (int64_t y = 0; y < h; y++) {
            for (int64_t x = 0; x < w; x++) {
                const uint8_t* p = c.c.pixels + (y * w + x) * 4;
                // The file holds straight colour, so the reference undoes the multiplication.
                // Alpha 255 needs no change, and alpha 0 has nothing to divide by, so both keep
                // their bytes.
                for (int k = 0; k < 3; k++)
                    cur[x * 4 + k] = p[3] != 0 && p[3] != 255 ? uint8_t(png::unpremul(p[k], p[3])) : p[k];
                cur[x * 4 + 3] = p[3];
            }
            uint32_t best = 0;
            uint64_t best_sum = ~uint64_t(0);
            for (uint32_t t = 0; t < 5; t++) {
                uint64_t sum = 0;
                for (uint64_t i = 0; i < row; i++) {
                    const uint32_t v = png::filt(t, cur.data(), prev.data(), i);
                    // Filtered bytes count as signed distances from 0: 255 costs 1 and 200 costs
                    // 56.
                    sum += v > 127 ? 256 - v : v;
                }
                // The strict comparison keeps the lower type on a tie; an all-zero row under
                // another one gives five sums of 0 and stays at None.
                if (sum < best_sum) best_sum = sum, best = t;
            }
            const uint8_t* got = raw.ptr + uint64_t(y) * (row + 1);
            ASSERT_EQ(got[0], best) << "width " << w << " row " << y;
            for (uint64_t i = 0; i < row; i++)
                ASSERT_EQ(got[1 + i], png::filt(best, cur.data(), prev.data(), i)) << "width " << w << " row " << y << " byte " << i;
            // Filters predict from the unfiltered row above, so the source bytes are carried over,
            // not the filtered ones.
            prev = cur;
        }
        mem::buf_free(raw);
        mem::buf_free(o);
    }
}

// The same function writes both files, and the ending of the name decides the format.
TEST(Writers, ImageFileIsPngForPngNames) {
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    const std::string dir = ::testing::TempDir();
    const std::string p = dir + "/tamrel_dump.png", q = dir + "/tamrel_dump.ppm";
    ASSERT_TRUE(png::write_ppm(p.c_str(), px, 2, 1, 8));
    ASSERT_TRUE(png::write_ppm(q.c_str(), px, 2, 1, 8));
    auto slurp = [](const std::string& f) {
        FILE* h = fopen(f.c_str(), "rb");
        Bytes v;
        // An int, so that EOF stays distinct from a byte of 255. A file that did not open yields
        // an empty vector, which the assertions below catch.
        int c;
        while (h && (c = fgetc(h)) != EOF) v.push_back(uint8_t(c));
        if (h) fclose(h);
        return v;
    };
    Decoded d(slurp(p));
    ASSERT_EQ(d.ok, 1u);
    EXPECT_EQ(d.px(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d.px(1, 0), 0x800000FFu);  // premultiplied 255 at alpha 128 comes out as 255
    Bytes ppm = slurp(q);
    ASSERT_EQ(ppm.size(), 11u + 6);
    EXPECT_EQ(ppm[0], 'P');
    remove(p.c_str());
    remove(q.c_str());
}

// The shrinking decode matches a whole decode shrunk afterwards and averages colours by their
// alpha; a file cut short leaves nothing.
TEST(PngShrink, RowByRowEqualsWholeThenShrunk) {
    // Neither side divides evenly (61 / 20 = 3.05, 37 / 9 = 4.11), so the borders of target cells
    // fall inside source pixels.
    const uint32_t w = 61, h = 37;
    Bytes raw;
    for (uint32_t y = 0; y < h; y++) {
        raw.push_back(0);
        for (uint32_t x = 0; x < w; x++)
            raw.insert(raw.end(), {uint8_t(x * 4), uint8_t(y * 6), uint8_t(x * y), uint8_t(x % 3 ? 255 : 0)});
    }
    const Bytes f = file({{"IHDR", ihdr(w, h, 8, 6)}, {"IDAT", zlib(raw)}, {"IEND", {}}});
    Image full{}, small{}, after{};
    ASSERT_EQ(png::decode_png(f.data(), f.size(), full), 1u);
    ASSERT_EQ(png::decode_png_klein(f.data(), f.size(), small, 20, 9), 1u);
    ASSERT_TRUE(png::image_verkleinern(full, 20, 9, after));
    ASSERT_EQ(small.width, 20u);
    ASSERT_EQ(small.height, 9u);
    // Byte equality means both paths must pick the same source pixels and round alike.
    EXPECT_EQ(0, memcmp(small.pixels, after.pixels, 20 * 9 * 4));
    // Column 0 of every three is transparent: its colour does not darken the average.
    const uint32_t px = png::image_pixel(small, 0, 0);
    // Target column 0 takes source columns 0 to 3, two of them opaque.
    EXPECT_EQ(px >> 24, 128u) << "alpha is the plain average";
    EXPECT_EQ((px >> 16) & 255, uint32_t((4 + 8) / 2)) << "red of the opaque columns only";
    Image same{};
    ASSERT_EQ(png::decode_png_klein(f.data(), f.size(), same, 100, 100), 1u) << "no enlarging";
    EXPECT_EQ(same.width, 61u);
    Bytes cut = f;
    // 30 bytes take the 12 of IEND, the 4 of the IDAT CRC and the last 14 of the compressed
    // stream. Rows shrunk before the end is found missing must be discarded.
    cut.resize(cut.size() - 30);
    Image none{};
    EXPECT_EQ(png::decode_png_klein(cut.data(), cut.size(), none, 20, 9), 0u);
    EXPECT_EQ(none.pixels, nullptr);
    for (Image* i : {&full, &small, &after, &same}) png::image_free(*i);
}
