#include "image/webp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/breath_gap.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load(const std::string& name) {
    std::ifstream f("tests/data/webp/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    return Bytes(s.begin(), s.end());
}

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes chunk(const char* tag, const Bytes& payload, bool pad = true) {
    Bytes b(tag, tag + 4);
    put32(b, uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    if (pad && (payload.size() & 1)) b.push_back(0);
    return b;
}

Bytes riff(const std::vector<Bytes>& chunks, int64_t size_delta = 0) {
    Bytes body = {'W', 'E', 'B', 'P'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b = {'R', 'I', 'F', 'F'};
    put32(b, uint32_t(int64_t(body.size()) + size_delta));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The payload of the first chunk with this tag in a vector file.
Bytes payload_of(const std::string& file, const char* tag) {
    Bytes d = load(file);
    for (size_t i = 12; i + 8 <= d.size();) {
        uint32_t n = uint32_t(d[i + 4]) | uint32_t(d[i + 5]) << 8 | uint32_t(d[i + 6]) << 16 | uint32_t(d[i + 7]) << 24;
        if (std::string(d.begin() + long(i), d.begin() + long(i) + 4) == tag)
            return Bytes(d.begin() + long(i) + 8, d.begin() + long(i) + 8 + n);
        i += 8 + n + (n & 1);
    }
    return {};
}

struct Result {
    bool ok;
    uint32_t reason;
    Image img;
};

Result decode(const Bytes& b) {
    Result r{false, 99, Image{}};
    r.ok = webp::decode_webp(b.data(), b.size(), r.img);
    r.reason = webp::webp_reason();
    return r;
}

uint32_t reason_of(const Bytes& b) {
    Result r = decode(b);
    png::image_free(r.img);
    return r.reason;
}

const Bytes& lossless() {
    static Bytes p = payload_of("lossless_vec_1_0.webp", "VP8L");
    return p;
}

const Bytes& lossy16() {  // 16 x 16
    static Bytes p = payload_of("alpha_no_compression.webp", "VP8 ");
    return p;
}

TEST(WebpContainer, RefusedHeaders) {
    Bytes b = riff({chunk("VP8L", lossless())});
    EXPECT_EQ(reason_of(Bytes(b.begin(), b.begin() + 15)), webp::WR_CONTAINER);
    Bytes notwebp = b;
    notwebp[8] = 'X';
    EXPECT_EQ(reason_of(notwebp), webp::WR_CONTAINER);
    EXPECT_FALSE(webp::webp_sniff(notwebp.data(), notwebp.size()));
    EXPECT_TRUE(webp::webp_sniff(b.data(), b.size()));
    // Only metadata chunks: the walk ends without an image.
    EXPECT_EQ(reason_of(riff({chunk("VP8X", Bytes(10, 0)), chunk("EXIF", Bytes(7, 1))})), webp::WR_CONTAINER);
    // A chunk running past the end, even with an image chunk after it.
    Bytes past = riff({chunk("EXIF", Bytes(4, 0)), chunk("VP8L", lossless())});
    past[16] = 0xff;
    EXPECT_EQ(reason_of(past), webp::WR_CHUNK_SIZE);
}

TEST(WebpContainer, FailureLeavesTheImageUntouched) {
    Image img{};
    img.width = 7;
    img.density = 3;
    Bytes b = riff({chunk("VP8L", Bytes(3, 0))});
    EXPECT_FALSE(webp::decode_webp(b.data(), b.size(), img));
    EXPECT_EQ(webp::webp_reason(), webp::WR_LOSSLESS);
    EXPECT_EQ(img.width, 7u);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.ok, 0u);
    // Success keeps the density the caller gave.
    Bytes good = riff({chunk("VP8L", lossless())});
    ASSERT_TRUE(webp::decode_webp(good.data(), good.size(), img));
    EXPECT_EQ(img.density, 3u);
    EXPECT_EQ(img.capacity, img.width * img.height * 4);
    png::image_free(img);
}

TEST(WebpContainer, ChunkWalk) {
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
    };
    Bytes big_riff = riff({chunk("VP8L", lossless())}, 1000);
    Bytes odd_lossless = lossless();
    odd_lossless.push_back(0);  // bytes after the image stream are not read
    Bytes beyond = riff({chunk("EXIF", Bytes(2, 0))}, 0);
    Bytes tail = chunk("VP8L", lossless());
    beyond.insert(beyond.end(), tail.begin(), tail.end());
    const Case cases[] = {
        {"RIFF size past the data", big_riff, true},
        {"image chunk after the RIFF size", beyond, false},
        {"odd chunk with its pad byte", riff({chunk("ICCP", Bytes(3, 9)), chunk("VP8L", lossless())}), true},
        {"metadata before the image",
         riff({chunk("VP8X", Bytes(10, 0)), chunk("ICCP", Bytes(4, 0)), chunk("EXIF", Bytes(6, 0)),
               chunk("VP8L", lossless())}),
         true},
        {"pad byte missing at the very end", riff({chunk("VP8L", odd_lossless, false)}), true},
    };
    for (const Case& c : cases) {
        Result r = decode(c.file);
        EXPECT_EQ(r.ok, c.ok) << c.what << " reason " << r.reason;
        png::image_free(r.img);
    }
}

TEST(WebpContainer, AnimationTakesTheFirstFrameOnly) {
    Bytes anmf_head(16, 0);
    Bytes frame1 = anmf_head;
    Bytes c1 = chunk("VP8L", lossless());
    frame1.insert(frame1.end(), c1.begin(), c1.end());
    Bytes frame2 = anmf_head;
    Bytes c2 = chunk("VP8 ", lossy16());
    frame2.insert(frame2.end(), c2.begin(), c2.end());
    Result r = decode(riff({chunk("VP8X", Bytes(10, 0)), chunk("ANIM", Bytes(6, 0)), chunk("ANMF", frame1),
                            chunk("ANMF", frame2)}));
    ASSERT_TRUE(r.ok) << r.reason;
    Result plain = decode(riff({chunk("VP8L", lossless())}));
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(r.img.width, plain.img.width);
    EXPECT_EQ(0, memcmp(r.img.pixels, plain.img.pixels, r.img.capacity));
    png::image_free(r.img);
    png::image_free(plain.img);
    // An ANMF of 16 bytes is skipped like any unknown chunk.
    Result skip = decode(riff({chunk("ANMF", anmf_head), chunk("VP8L", lossless())}));
    EXPECT_TRUE(skip.ok);
    png::image_free(skip.img);
    // Frames within frames are not followed: one level only.
    Bytes nested = anmf_head;
    Bytes inner = chunk("ANMF", frame1);
    nested.insert(nested.end(), inner.begin(), inner.end());
    EXPECT_EQ(reason_of(riff({chunk("ANMF", nested)})), webp::WR_CONTAINER);
    // A deep nest of frames costs no stack.
    Bytes deep = frame1;
    for (int i = 0; i < 500; i++) {
        Bytes wrap = anmf_head;
        Bytes c = chunk("ANMF", deep);
        wrap.insert(wrap.end(), c.begin(), c.end());
        deep.swap(wrap);
    }
    EXPECT_FALSE(decode(riff({chunk("ANMF", deep)})).ok);
}

TEST(WebpAlpha, RawFiltersAndFailures) {
    // 16 x 16: a raw plane whose stored values are all 1; each filter restores its own ramp.
    auto with_alpha = [](uint8_t header, const Bytes& plane, bool alph_first = true) {
        Bytes a = {header};
        a.insert(a.end(), plane.begin(), plane.end());
        if (alph_first) return riff({chunk("VP8X", Bytes(10, 0)), chunk("ALPH", a), chunk("VP8 ", lossy16())});
        return riff({chunk("VP8X", Bytes(10, 0)), chunk("VP8 ", lossy16()), chunk("ALPH", a)});
    };
    Bytes ones(256, 1);
    struct Case {
        const char* what;
        uint8_t header;
        int (*expect)(int x, int y);
    };
    const Case cases[] = {
        {"none", 0x00, [](int, int) { return 1; }},
        {"horizontal", 0x04, [](int x, int y) { return y == 0 ? x + 1 : x + y + 1; }},
        {"vertical", 0x08, [](int x, int y) { return y == 0 ? x + 1 : x + 1 + y; }},
        {"gradient", 0x0c, [](int x, int y) { return x + y + 1 + x * y; }},
        {"pre-processing bits ignored", 0x30, [](int, int) { return 1; }},
    };
    for (const Case& c : cases) {
        Result r = decode(with_alpha(c.header, ones));
        ASSERT_TRUE(r.ok) << c.what;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(r.img.pixels[(y * 16 + x) * 4 + 3], c.expect(x, y) & 255) << c.what << " " << x << "," << y;
        png::image_free(r.img);
    }
    // Refused compression, short raw data and ALPH after the image: opaque, still decoded.
    for (const Bytes& f : {with_alpha(0x02, ones), with_alpha(0x00, Bytes(255, 1)), with_alpha(0x00, ones, false),
                           with_alpha(0x01, Bytes(10, 0xff))}) {
        Result r = decode(f);
        ASSERT_TRUE(r.ok);
        for (uint64_t i = 0; i < 256; i++) ASSERT_EQ(r.img.pixels[i * 4 + 3], 255);
        png::image_free(r.img);
    }
}

TEST(WebpLossless, Pieces) {
    webp::LosslessBitReader r;
    const uint8_t bits[] = {0xb5, 0x0f};
    webp::lb_new(r, bits, 2);
    EXPECT_EQ(webp::lb_read(r, 3), 5u);
    EXPECT_EQ(webp::lb_read(r, 5), 0x16u);
    EXPECT_EQ(webp::lb_read(r, 0), 0u);
    EXPECT_EQ(webp::lb_read(r, 8), 0x0fu);
    EXPECT_EQ(r.overrun, 0);
    EXPECT_EQ(webp::lb_read(r, 1), 0u);
    EXPECT_EQ(r.overrun, 1);
    EXPECT_EQ(webp::prefix_value(r, 0), 1u);
    EXPECT_EQ(webp::prefix_value(r, 3), 4u);
    EXPECT_EQ(webp::plane_to_dist(100, 121), 1u);
    EXPECT_EQ(webp::plane_to_dist(100, 1), 100u);  // (0, 1): one row up
    EXPECT_EQ(webp::plane_to_dist(100, 2), 1u);    // (1, 0)
    EXPECT_EQ(webp::plane_to_dist(1, 4), 1u);      // (-1, 1) on a 1-wide image: 0, raised to 1
    EXPECT_EQ(webp::cache_key(0, 4), 0u);
    EXPECT_EQ(webp::px_add(0xff0102fe, 0x01ff0103), 0x00000301u);
    EXPECT_EQ(webp::px_avg(0x02040608, 0x04080c11), 0x0306090cu);
    EXPECT_EQ(webp::predict(14, 1, 2, 3, 4), 0xff000000u);
    EXPECT_EQ(webp::px_clamp_full(0x00ff0010, 0x00ff0010, 0x00000020), 0x00ff0000u);
    EXPECT_EQ(webp::px_clamp_half(0, 0, 0x00000003), 0u);  // (0 - 3) / 2 rounds toward zero: -1, clamped
    // A two-colour palette packs eight pixels in a byte, the first in the low bit.
    uint32_t packed[2] = {0x0000a500, 0x00000100};
    uint32_t palette[2] = {0xff000000, 0xffffffff};
    uint32_t out[10];
    webp::inv_color_index(packed, out, 10, 1, 3, palette, 2);
    const uint32_t want[10] = {0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xff000000,
                               0xffffffff, 0xff000000, 0xffffffff, 0xffffffff, 0xff000000};
    for (int i = 0; i < 10; i++) EXPECT_EQ(out[i], want[i]) << i;
    // An index beyond the palette is transparent black.
    uint32_t big[1] = {0x00000500};
    webp::inv_color_index(big, out, 1, 1, 0, palette, 2);
    EXPECT_EQ(out[0], 0u);
}

TEST(WebpLossless, PrefixCodes) {
    Buf arena{};
    // Lengths 1 and 2 only: symbol 0 is "0", symbol 1 is "10"; "11" matches nothing.
    int32_t lengths[3] = {1, 2, 0};
    webp::PrefixCode c{};
    ASSERT_TRUE(webp::huff_build(c, lengths, 3, arena));
    const uint8_t bits[] = {0x0e};  // stream bits 0, 1, 1, 1, ...: "0" then "11"
    webp::LosslessBitReader r;
    webp::lb_new(r, bits, 1);
    EXPECT_EQ(webp::huff_sym(r, c, arena), 0);
    EXPECT_EQ(webp::huff_sym(r, c, arena), -1);
    // One symbol costs no bits; no symbol, or a length above 15, is refused.
    int32_t one[4] = {0, 0, 7, 0};
    webp::PrefixCode s{};
    ASSERT_TRUE(webp::huff_build(s, one, 4, arena));
    webp::lb_new(r, bits, 1);
    EXPECT_EQ(webp::huff_sym(r, s, arena), 2);
    EXPECT_EQ(r.nbits, 8);
    int32_t none[2] = {0, 0}, long_len[2] = {16, 1};
    EXPECT_FALSE(webp::huff_build(s, none, 2, arena));
    EXPECT_FALSE(webp::huff_build(s, long_len, 2, arena));
    mem::buf_free(arena);
    EXPECT_EQ(webp::cl_order(0), 17u);
    EXPECT_EQ(webp::plane_code(0), 0x18u);
    EXPECT_EQ(webp::left_ctx(17), 4u);
    EXPECT_EQ(webp::above_ctx(17), 5u);
    EXPECT_EQ(webp::above_ctx(24), 8u);
}

TEST(WebpLossless, HeaderRefusals) {
    Bytes p = lossless();
    Bytes wrong_sig = p;
    wrong_sig[0] = 0x2e;
    Bytes version = p;
    version[4] |= 0x20;  // version bits follow the alpha hint
    for (const Bytes& b : {wrong_sig, version, Bytes(p.begin(), p.begin() + 4)})
        EXPECT_EQ(reason_of(riff({chunk("VP8L", b)})), webp::WR_LOSSLESS);
    // 4096 x 4097 is one row too many.
    Bytes huge = {0x2f, 0xff, 0x0f, 0x00, 0x04, 0x00};  // width 4096, height 4097
    EXPECT_EQ(reason_of(riff({chunk("VP8L", huge)})), webp::WR_LOSSLESS);
}

TEST(WebpLossy, FramePieces) {
    EXPECT_EQ(webp::dcq(-5), 4);
    EXPECT_EQ(webp::dcq(200), 157);
    EXPECT_EQ(webp::acq(127), 284);
    EXPECT_EQ(webp::zigzag(2), 4u);
    EXPECT_EQ(webp::band(16), 0u);
    uint8_t px[8];
    webp::put_rgb(px, 0, 16, 128, 128);
    EXPECT_EQ(px[0], 0);
    webp::put_rgb(px, 1, 235, 128, 128);
    EXPECT_EQ(px[4], 255);
    EXPECT_EQ(px[7], 255);
    webp::put_rgb(px, 0, 128, 128, 128);
    EXPECT_EQ(px[0], 130);
    EXPECT_EQ(webp::implied_bmode(webp::TM_PRED), webp::B_TM_PRED);
    // Boolean decoder: all-zero data reads 0 at probability 128 and runs past its end quietly.
    webp::BoolDecoder d;
    const uint8_t zeros[2] = {0, 0};
    webp::bd_init(d, zeros, 2);
    EXPECT_EQ(webp::bd_uint(d, 30), 0u);
}

TEST(WebpLossy, FrameRefusals) {
    Bytes p = lossy16();
    Bytes inter = p;
    inter[0] |= 1;
    Bytes start = p;
    start[4] = 0;
    Bytes zero_w = p;
    zero_w[6] = 0;
    zero_w[7] = 0;
    Bytes too_big = p;  // 4097 x 4096
    too_big[6] = 0x01;
    too_big[7] = 0x10;
    too_big[8] = 0x00;
    too_big[9] = 0x10;
    Bytes first_past = p;
    first_past[2] = 0xff;
    for (const Bytes& b : {inter, start, zero_w, too_big, first_past, Bytes(p.begin(), p.begin() + 9)})
        EXPECT_EQ(reason_of(riff({chunk("VP8 ", b)})), webp::WR_LOSSY);
    // The scale bits are ignored: 0x4010 is width 16.
    Bytes scaled = p;
    scaled[7] |= 0x40;
    Result r = decode(riff({chunk("VP8 ", scaled)}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.img.width, 16u);
    png::image_free(r.img);
}

TEST(WebpLossy, OneFlatMacroblock) {
    // Key frame 1 x 1 from all-zero partitions: no segmentation, no filter, one token partition,
    // quantiser 0, no updates, no skip; B_PRED with B_DC_PRED sub-blocks, chroma DC_PRED, and
    // every block ends at once.
    Bytes p = {0x00, 0x00, 0x00, 0x9d, 0x01, 0x2a, 0x01, 0x00, 0x01, 0x00};
    Bytes part1(200, 0x00);
    uint32_t first = uint32_t(part1.size());
    p[0] = uint8_t(first << 5);
    p[1] = uint8_t(first >> 3);
    p[2] = uint8_t(first >> 11);
    p.insert(p.end(), part1.begin(), part1.end());
    p.insert(p.end(), 16, 0x00);  // token partition
    webp::Vp8State s;
    webp::vp8_new(s);
    ASSERT_TRUE(webp::decode_vp8_frame(p.data(), p.size(), s));
    EXPECT_EQ(s.mb_cols, 1u);
    EXPECT_EQ(s.y_stride, 80u);
    EXPECT_EQ(s.uv_stride, 72u);
    // With the frame edges as neighbours (127 above, 129 left) every block predicts 128.
    EXPECT_EQ(s.y_origin[0], 128);
    EXPECT_EQ(s.u_origin[0], 128);
    uint8_t rgba[4];
    webp::vp8_to_rgba(s, rgba);
    EXPECT_EQ(rgba[0], 130);
    EXPECT_EQ(rgba[3], 255);
    webp::vp8_free(s);
}

TEST(WebpLossy, EdgePredictors) {
    // A block with its borders set as the frame edges leave them.
    uint8_t plane[24 * 24];
    const int64_t st = 24;
    uint8_t* o = plane + 4 * st + 4;
    std::fill(plane, plane + sizeof plane, 0);
    webp::fixup_left(o, st, 16, 0, webp::TM_PRED);
    webp::fixup_above(o, st, 16, 0, webp::TM_PRED);
    o[-st - 1] = 127;
    webp::pred_tm(o, st, 16);
    EXPECT_EQ(o[0], 129);
    EXPECT_EQ(o[15 * st + 15], 129);
    webp::pred_v(o, st, 16);
    EXPECT_EQ(o[5 * st + 3], 127);
    webp::pred_h(o, st, 16);
    EXPECT_EQ(o[5 * st + 3], 129);
}

TEST(WebpLossy, Upsampling) {
    // Widths 2 and 3 and heights 1 and 2 convert every pixel (none stays at the zero fill).
    for (uint64_t w : {1, 2, 3}) {
        for (uint64_t h : {1, 2, 3}) {
            webp::Vp8State s;
            webp::vp8_new(s);
            uint8_t y[40 * 40], u[40 * 40], v[40 * 40];
            std::fill(y, y + sizeof y, 200);
            std::fill(u, u + sizeof u, 128);
            std::fill(v, v + sizeof v, 128);
            s.width = w;
            s.height = h;
            s.y_origin = y + 4 * 40 + 4;
            s.u_origin = u + 4 * 40 + 4;
            s.v_origin = v + 4 * 40 + 4;
            s.y_stride = s.uv_stride = 40;
            uint8_t rgba[36] = {};
            webp::vp8_to_rgba(s, rgba);
            for (uint64_t i = 0; i < w * h; i++) ASSERT_EQ(rgba[i * 4 + 3], 255) << w << "x" << h << " pixel " << i;
        }
    }
}

// Bits written first bit lowest, as the lossless stream reads them.
struct BitWriter {
    Bytes out;
    uint32_t used = 0;
    void put(uint32_t v, int n) {
        for (int i = 0; i < n; i++, used++) {
            if (used % 8 == 0) out.push_back(0);
            out.back() = uint8_t(out.back() | ((v >> i) & 1) << (used % 8));
        }
    }
};

// A lossless image of w x h transparent black pixels: five one-symbol codes, so that the pixels
// cost no bits at all.
Bytes blank_vp8l(uint32_t w, uint32_t h) {
    BitWriter b;
    b.put(0x2f, 8);
    b.put(w - 1, 14);
    b.put(h - 1, 14);
    b.put(0, 1);  // alpha hint
    b.put(0, 3);  // version
    b.put(0, 1);  // no transform
    b.put(0, 1);  // no colour cache
    b.put(0, 1);  // no meta prefix codes
    for (int k = 0; k < 5; k++) b.put(1 | 0 << 1 | 0 << 2 | 0 << 3, 4);  // simple, one symbol, 1 bit: 0
    return b.out;
}

// A key frame of w x h whose partitions are `first` and `tokens` zero bytes: every macroblock is
// B_PRED with flat sub-blocks and no coefficients.
Bytes flat_vp8(uint32_t w, uint32_t h, uint32_t first, uint32_t tokens) {
    Bytes p = {0x00, 0x00, 0x00, 0x9d, 0x01, 0x2a, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
    p[0] = uint8_t(first << 5);
    p[1] = uint8_t(first >> 3);
    p[2] = uint8_t(first >> 11);
    p.insert(p.end(), first + tokens, 0x00);
    return p;
}

// A real lossy frame made to claim w x h, cut to `keep` bytes with a first partition of `first`.
Bytes cut_vp8(const std::string& file, uint32_t w, uint32_t h, uint32_t first, size_t keep) {
    Bytes p = payload_of(file, "VP8 ");
    p.resize(keep);
    p[0] = uint8_t((p[0] & 31) | first << 5);
    p[1] = uint8_t(first >> 3);
    p[2] = uint8_t(first >> 11);
    p[6] = uint8_t(w);
    p[7] = uint8_t(w >> 8);
    p[8] = uint8_t(h);
    p[9] = uint8_t(h >> 8);
    return p;
}

TEST(WebpBreath, NoStretchReachesTheSlice) {
    // 8 megapixels each: lossless and lossy (2,048 x 4,096; the lossy partitions leave room).
    const Bytes files[] = {riff({chunk("VP8L", blank_vp8l(2048, 4096))}),
                           riff({chunk("VP8 ", flat_vp8(2048, 4096, 1 << 18, 1 << 19))})};
    webp::webp_atem_setzen(breath_gap::hook);
    for (const Bytes& f : files) {
        uint64_t before = webp::webp_atem_n();
        Result r{};
        breath_gap::Figures g = breath_gap::measure([&] { r = decode(f); });
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.img.width, 2048u);
        EXPECT_EQ(webp::webp_atem_n() - before, g.breaths);
        EXPECT_LT(g.longest_ms, breath_gap::SLICE_MS * breath_gap::SLOW) << "total " << g.total_ms << " ms";
        if (g.total_ms > 3 * double(webp::ATEM_US) / 1000) { EXPECT_GE(g.breaths, 1u); }
        png::image_free(r.img);
    }
    webp::webp_atem_setzen(nullptr);
}

TEST(WebpTruncated, RefusedAtTheEndOfTheData) {
    // 4 KB of a real file claiming 4,096 x 4,096 pixels: the rest would decode from zero bytes.
    const Bytes lossy[] = {riff({chunk("VP8 ", cut_vp8("lossy_extreme_probabilities.webp", 4096, 4096, 3000, 4096))}),
                           riff({chunk("VP8 ", cut_vp8("vp80-05-sharpness-1443.webp", 4096, 4096, 1171, 4096))}),
                           riff({chunk("VP8 ", flat_vp8(4096, 4096, 2000, 100))})};
    for (const Bytes& f : lossy) {
        Result r{};
        breath_gap::Figures g = breath_gap::measure([&] { r = decode(f); });
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, webp::WR_TRUNCATED);
        EXPECT_EQ(r.img.pixels, nullptr);
        EXPECT_LT(g.total_ms, 100 * breath_gap::SLOW);
    }
    // A lossless file cut to 4 KB (sizes mended to fit) is refused as quickly.
    Bytes ll = payload_of("lossless_color_transform.webp", "VP8L");
    ll.resize(4096);
    Result r{};
    breath_gap::Figures g = breath_gap::measure([&] { r = decode(riff({chunk("VP8L", ll)})); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, webp::WR_LOSSLESS);
    EXPECT_LT(g.total_ms, 100 * breath_gap::SLOW);
    // Complete partitions still decode; reading a little past the end is part of the format.
    Result flat = decode(riff({chunk("VP8 ", flat_vp8(64, 64, 64, 64))}));
    EXPECT_TRUE(flat.ok) << flat.reason;
    png::image_free(flat.img);
}

TEST(WebpRobustness, EveryCutOfSmallFiles) {
    for (const char* name : {"small_13x1.webp", "lossless_vec_1_5.webp", "alpha_no_compression.webp",
                             "lossy_alpha1.webp", "one_color_no_palette.webp"}) {
        Bytes full = load(name);
        size_t step = full.size() > 2000 ? 97 : 1;
        for (size_t n = 0; n < full.size(); n += step) {
            Bytes b(full.begin(), full.begin() + long(n));
            Result r = decode(b);
            if (!r.ok) {
                EXPECT_EQ(r.img.pixels, nullptr);
            }
            png::image_free(r.img);
        }
    }
}

}  // namespace

#include "image/low_memory.h"

namespace {

// With memory running out at every stage of the decode, the answer is the whole image or a
// failure, never a part of one shown as finished.
TEST(WebpRobustness, MemoryRunningOut) {
    for (const char* name : {"lossy_alpha1.webp", "lossless_vec_2_15.webp", "alpha_color_cache.webp"}) {
        Bytes file = load(name);
        Image want{};
        ASSERT_TRUE(webp::decode_webp(file.data(), file.size(), want)) << name;
        int failures = 0, successes = 0;
        for (uint64_t budget = 0; budget <= (uint64_t(6) << 20); budget += (uint64_t(3) << 17)) {
            int code = decode_with_budget(
                budget, [&](Image& img) { return webp::decode_webp(file.data(), file.size(), img); }, want.pixels,
                want.capacity);
            ASSERT_NE(code, 2) << name << " with " << budget << " bytes";
            ASSERT_NE(code, -1);
            if (code == 3) GTEST_SKIP() << "no data segment limit here";
            code == 0 ? successes++ : failures++;
        }
        EXPECT_GT(failures, 0) << name;
        EXPECT_GT(successes, 0) << name;
        png::image_free(want);
    }
}

}  // namespace

namespace {

// RFC 6386 section 14.3 one value at a time, with the 16-bit wrapping between the passes.
void idct_add_reference(uint8_t* dst, int64_t stride, const int32_t* c) {
    auto m1 = [](int32_t x) { return x + ((x * 20091) >> 16); };
    auto m2 = [](int32_t x) { return (x * 35468) >> 16; };
    auto w16 = [](int32_t x) { return int32_t(int16_t(uint16_t(uint32_t(x)))); };
    int32_t t[16];
    for (int i = 0; i < 4; i++) {
        int32_t a = c[i] + c[8 + i], b = c[i] - c[8 + i];
        int32_t e = m2(c[4 + i]) - m1(c[12 + i]), d = m1(c[4 + i]) + m2(c[12 + i]);
        t[i] = w16(a + d);
        t[4 + i] = w16(b + e);
        t[8 + i] = w16(b - e);
        t[12 + i] = w16(a - d);
    }
    for (int r = 0; r < 4; r++) {
        int32_t a = t[4 * r] + t[4 * r + 2], b = t[4 * r] - t[4 * r + 2];
        int32_t e = m2(t[4 * r + 1]) - m1(t[4 * r + 3]), d = m1(t[4 * r + 1]) + m2(t[4 * r + 3]);
        int32_t v[4] = {(a + d + 4) >> 3, (b + e + 4) >> 3, (b - e + 4) >> 3, (a - d + 4) >> 3};
        for (int x = 0; x < 4; x++) dst[r * stride + x] = uint8_t(webp::clamp255(dst[r * stride + x] + v[x]));
    }
}

}  // namespace

// The inverse DCT against the one-value-at-a-time form: coefficients anywhere in 16 bits (the
// decoder's stores wrap to 16 bits), DC-only blocks, and the pixels around the block untouched.
TEST(WebpLossy, InverseDctMatchesTheReference) {
    uint64_t s = 5;
    auto next = [&s]() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    };
    for (int round = 0; round < 20000; round++) {
        int32_t c[16] = {};
        int kind = round % 4;
        for (int i = 0; i < 16; i++) {
            if (kind == 0 && i > 0) break;  // DC only
            uint32_t r = next();
            int32_t v = kind == 1   ? int32_t(int16_t(uint16_t(r)))                  // anything in 16 bits
                        : kind == 2 ? (r % 3 == 0 ? int32_t(r % 601) - 300 : 0)       // sparse, small
                                    : (r % 2 ? 32767 : -32768) * int32_t(r % 5 == 0);  // the extremes
            c[i] = v;
        }
        if (kind == 0) c[0] = int32_t(int16_t(uint16_t(next())));
        uint8_t want[8 * 8], got[8 * 8];
        for (int i = 0; i < 64; i++) want[i] = got[i] = uint8_t(next());
        idct_add_reference(want + 2 * 8 + 2, 8, c);
        webp::idct_add(got + 2 * 8 + 2, 8, c);
        for (int i = 0; i < 64; i++) ASSERT_EQ(got[i], want[i]) << "round " << round << " at " << i;
    }
}
