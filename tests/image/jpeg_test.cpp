#include "image/jpeg.h"
#include "../../fuzz/image_jpeg_seeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/breath_gap.h"
#include "image/photo_like.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load(const std::string& name) {
    std::ifstream f("tests/data/jpeg/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    return Bytes(s.begin(), s.end());
}

struct Decoded {
    bool ok;
    uint32_t reason;
    Image img;
};

Decoded decode(const Bytes& b) {
    Decoded d{false, 99, Image{}};
    d.ok = jpeg::decode_jpeg(b.data(), b.size(), d.img, d.reason);
    return d;
}

uint32_t reason_of(const Bytes& b) {
    Decoded d = decode(b);
    png::image_free(d.img);
    return d.reason;
}

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void segment(Bytes& b, uint8_t marker, const Bytes& payload) {
    b.push_back(0xFF);
    b.push_back(marker);
    put16(b, uint32_t(payload.size() + 2));
    b.insert(b.end(), payload.begin(), payload.end());
}

// A hand-made sequential file whose every block is flat: one-symbol Huffman tables (the bit 0 is
// DC difference 0 and end of block), so each block costs two 0 bits. `sampling` holds H << 4 | V
// per component; `rst` > 0 adds restart markers every `rst` MCUs.
struct Spec {
    uint64_t w = 16, h = 16;
    std::vector<uint8_t> sampling = {0x11};
    uint64_t rst = 0;
    uint8_t sof = 0xC0;
    bool scan_per_component = false;
    uint64_t cut_bits = 0;  // entropy bits left out at the end
    bool dqt16 = false;     // 16-bit quantisation values
};

Bytes build(const Spec& s) {
    Bytes b = {0xFF, 0xD8};
    Bytes q = {uint8_t(s.dqt16 ? 0x10 : 0x00)};
    for (int i = 0; i < 64; i++) {
        if (s.dqt16) q.push_back(0);
        q.push_back(1);
    }
    segment(b, 0xDB, q);
    Bytes dht = {0x00, 1};
    for (int i = 1; i < 16; i++) dht.push_back(0);
    dht.push_back(0);
    dht.push_back(0x10);
    dht.push_back(1);
    for (int i = 1; i < 16; i++) dht.push_back(0);
    dht.push_back(0);
    segment(b, 0xC4, dht);
    if (s.rst) segment(b, 0xDD, {uint8_t(s.rst >> 8), uint8_t(s.rst)});
    Bytes sof = {8};
    put16(sof, uint32_t(s.h));
    put16(sof, uint32_t(s.w));
    sof.push_back(uint8_t(s.sampling.size()));
    uint64_t hmax = 1, vmax = 1, per_mcu = 0;
    for (size_t i = 0; i < s.sampling.size(); i++) {
        sof.push_back(uint8_t(i + 1));
        sof.push_back(s.sampling[i]);
        sof.push_back(0);
        hmax = std::max<uint64_t>(hmax, s.sampling[i] >> 4);
        vmax = std::max<uint64_t>(vmax, s.sampling[i] & 15);
        per_mcu += uint64_t(s.sampling[i] >> 4) * (s.sampling[i] & 15);
    }
    segment(b, s.sof, sof);
    Bytes sos = {uint8_t(s.scan_per_component ? 1 : s.sampling.size())};
    for (size_t i = 0; i < (s.scan_per_component ? 1 : s.sampling.size()); i++) {
        sos.push_back(uint8_t(i + 1));
        sos.push_back(0x00);
    }
    sos.push_back(0);
    sos.push_back(63);
    sos.push_back(0);
    segment(b, 0xDA, sos);
    uint64_t mcus = ((s.w + 8 * hmax - 1) / (8 * hmax)) * ((s.h + 8 * vmax - 1) / (8 * vmax));
    if (!s.rst) {
        uint64_t bits = mcus * per_mcu * 2 - s.cut_bits;
        for (uint64_t i = 0; i < (bits + 7) / 8; i++) b.push_back(0);
    } else {
        for (uint64_t m = 0; m < mcus; m += s.rst) {
            uint64_t n = std::min(s.rst, mcus - m);
            uint64_t bits = n * per_mcu * 2;
            for (uint64_t i = 0; i < bits / 8; i++) b.push_back(0);
            if (bits % 8) b.push_back(uint8_t(0xFF >> (bits % 8)));
            if (m + s.rst < mcus) {
                b.push_back(0x5A);  // junk before the marker: skipped
                b.push_back(0xFF);
                b.push_back(uint8_t(0xD0 + (m * 7 / s.rst) % 8));  // out of sequence on purpose
            }
        }
    }
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

// Offset of the n-th segment with the given marker (of its FF byte), or 0.
size_t find_marker(const Bytes& b, uint8_t marker, int n = 0) {
    size_t i = 2;
    while (i + 3 < b.size()) {
        if (b[i] != 0xFF) {
            i++;
            continue;
        }
        uint8_t m = b[i + 1];
        if (m == 0 || m == 0xFF || (m >= 0xD0 && m <= 0xD8) || m == 0xD9) {
            i++;
            continue;
        }
        if (m == marker && n-- == 0) return i;
        i += 2 + ((size_t(b[i + 2]) << 8) | b[i + 3]);
    }
    return 0;
}

int max_diff_to_pnm(const Image& img, const std::string& pnm_name) {
    Bytes p = load(pnm_name);
    // P5 or P6, "w h\n255\n" header as djpeg writes it.
    std::string head(p.begin(), p.begin() + std::min<size_t>(p.size(), 32));
    int ch = head[1] == '6' ? 3 : 1;
    unsigned w = 0, h = 0, mx = 0;
    int used = 0;
    std::sscanf(head.c_str() + 2, " %u %u %u%n", &w, &h, &mx, &used);
    size_t off = 2 + size_t(used) + 1;
    if (w != img.width || h != img.height) return 1000;
    int md = 0;
    for (size_t i = 0; i < size_t(w) * h; i++)
        for (int c = 0; c < 3; c++)
            md = std::max(md, std::abs(int(img.pixels[i * 4 + c]) - int(p[off + i * ch + (ch == 3 ? c : 0)])));
    return md;
}

TEST(JpegFixtures, DecodeCloseToDjpeg) {
    for (const char* name : {"base420", "prog420", "gray_rst"}) {
        Decoded d = decode(load(std::string(name) + ".jpg"));
        ASSERT_TRUE(d.ok) << name << " reason " << d.reason;
        EXPECT_EQ(d.reason, 0u);
        EXPECT_EQ(png::image_ok(d.img), 1u);
        EXPECT_EQ(d.img.capacity, d.img.width * d.img.height * 4);
        EXPECT_LE(max_diff_to_pnm(d.img, std::string(name) + ".pnm"), 4) << name;
        for (uint64_t i = 0; i < d.img.width * d.img.height; i++) ASSERT_EQ(d.img.pixels[i * 4 + 3], 255);
        png::image_free(d.img);
    }
}

TEST(JpegFixtures, GreyHasEqualChannels) {
    Decoded d = decode(load("gray_rst.jpg"));
    ASSERT_TRUE(d.ok);
    for (uint64_t i = 0; i < d.img.width * d.img.height; i++) {
        const uint8_t* p = d.img.pixels + i * 4;
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 255);
    }
    png::image_free(d.img);
}

TEST(JpegSniff, RefusesWhatIsNotJpeg) {
    EXPECT_EQ(reason_of({0xFF, 0xD8}), jpeg::JR_NOT_JPEG);
    EXPECT_EQ(reason_of({0xFF, 0xD8, 0x00, 0x00}), jpeg::JR_NOT_JPEG);
    EXPECT_TRUE(jpeg::jpeg_sniff(load("base420.jpg").data(), 3));
    Image img{};
    img.ok = 1;
    uint32_t r = 0;
    EXPECT_FALSE(jpeg::decode_jpeg(nullptr, 0, img, r));
    EXPECT_EQ(img.ok, 0u);
    EXPECT_EQ(r, jpeg::JR_NOT_JPEG);
}

TEST(JpegFrame, HeaderRefusals) {
    const Bytes base = load("base420.jpg");
    size_t sof = find_marker(base, 0xC0);
    ASSERT_NE(sof, 0u);
    size_t p = sof + 4;  // precision byte
    struct Edit {
        const char* what;
        size_t at;
        uint8_t value;
        uint32_t reason;
    };
    const Edit edits[] = {
        {"precision 12", p, 12, jpeg::JR_PRECISION},
        {"four components", p + 5, 4, jpeg::JR_COMPONENTS},
        {"five components", p + 5, 5, jpeg::JR_COMPONENTS},
        {"height 0", p + 1, 0, jpeg::JR_MALFORMED},  // with the low byte below
        {"sampling H 0", p + 7, 0x01, jpeg::JR_BAD_SAMPLING},
        {"sampling V 5", p + 7, 0x25, jpeg::JR_BAD_SAMPLING},
        {"quant table 4", p + 8, 4, jpeg::JR_BAD_SAMPLING},
        {"duplicate component id", p + 9, 1, jpeg::JR_MALFORMED},
        {"arithmetic SOF9", sof + 1, 0xC9, jpeg::JR_ARITHMETIC},
        {"arithmetic SOF10", sof + 1, 0xCA, jpeg::JR_ARITHMETIC},
    };
    for (const Edit& e : edits) {
        Bytes b = base;
        b[e.at] = e.value;
        if (std::string(e.what) == "height 0") b[e.at + 1] = 0;
        EXPECT_EQ(reason_of(b), e.reason) << e.what;
    }
    // A lossless frame header is skipped, so its scan finds no frame.
    Bytes lossless = base;
    lossless[sof + 1] = 0xC3;
    EXPECT_EQ(reason_of(lossless), jpeg::JR_MALFORMED);
}

TEST(JpegFrame, SizeLimits) {
    Spec s;
    s.w = 20000;
    s.h = 8;
    Decoded d = decode(build(s));
    ASSERT_TRUE(d.ok) << d.reason;
    EXPECT_EQ(d.img.width, 20000u);
    EXPECT_EQ(png::image_pixel(d.img, 19999, 7), 0xFF808080u);
    png::image_free(d.img);
    s.w = 20001;
    EXPECT_EQ(reason_of(build(s)), jpeg::JR_MALFORMED);
    // Both sides within 20,000 but too many pixels: refused before any plane is mapped.
    s.w = 20000;
    s.h = 20000;
    s.cut_bits = 0;
    Bytes big = build(s);
    EXPECT_EQ(reason_of(big), jpeg::JR_MALFORMED);
}

TEST(JpegFrame, SecondFrameHeaderIsRefused) {
    Bytes b = load("base420.jpg");
    size_t sof = find_marker(b, 0xC0);
    size_t len = 2 + ((size_t(b[sof + 2]) << 8) | b[sof + 3]);
    Bytes copy(b.begin() + long(sof), b.begin() + long(sof + len));
    b.insert(b.begin() + long(sof + len), copy.begin(), copy.end());
    EXPECT_EQ(reason_of(b), jpeg::JR_MALFORMED);
}

TEST(JpegSegments, ReadsStayInsideTheirSegment) {
    const Bytes base = load("base420.jpg");
    // Each case shortens one segment's declared length so that its content would run past it.
    struct Cut {
        const char* what;
        uint8_t marker;
        int by;
    };
    const Cut cuts[] = {{"DQT", 0xDB, 10}, {"DHT", 0xC4, 3}, {"SOF", 0xC0, 2}, {"SOS", 0xDA, 4}};
    for (const Cut& c : cuts) {
        Bytes b = base;
        size_t at = find_marker(b, c.marker);
        ASSERT_NE(at, 0u) << c.what;
        uint32_t len = (uint32_t(b[at + 2]) << 8 | b[at + 3]) - uint32_t(c.by);
        b[at + 2] = uint8_t(len >> 8);
        b[at + 3] = uint8_t(len);
        EXPECT_FALSE(decode(b).ok) << c.what;
        EXPECT_NE(reason_of(b), 0u) << c.what;
    }
    // A segment running past the end of the data, a length below 2, a DRI without its value.
    Bytes past = base;
    size_t dqt = find_marker(past, 0xDB);
    past[dqt + 2] = 0xFF;
    EXPECT_EQ(reason_of(past), jpeg::JR_MALFORMED);
    Bytes tiny = base;
    tiny[dqt + 2] = 0;
    tiny[dqt + 3] = 1;
    EXPECT_EQ(reason_of(tiny), jpeg::JR_MALFORMED);
    Bytes dri = {0xFF, 0xD8, 0xFF, 0xDD, 0x00, 0x02};
    dri.insert(dri.end(), base.begin() + 2, base.end());
    EXPECT_EQ(reason_of(dri), jpeg::JR_MALFORMED);
    // DQT table number above 3; DHT table number above 3.
    Bytes tq = base;
    tq[dqt + 4] = 0x04;
    EXPECT_EQ(reason_of(tq), jpeg::JR_MALFORMED);
    Bytes th = base;
    th[find_marker(th, 0xC4) + 4] = 0x05;
    EXPECT_EQ(reason_of(th), jpeg::JR_MALFORMED);
}

TEST(JpegScan, SequentialScanLayouts) {
    Spec s;
    s.sampling = {0x22, 0x11, 0x11};
    s.w = 35;
    s.h = 19;
    Decoded d = decode(build(s));
    ASSERT_TRUE(d.ok) << d.reason;
    EXPECT_EQ(png::image_pixel(d.img, 34, 18), 0xFF808080u);
    png::image_free(d.img);
    // One component per scan in a sequential frame.
    s.scan_per_component = true;
    EXPECT_EQ(reason_of(build(s)), jpeg::JR_SCAN_COMPS);
    // A scan naming no frame component.
    Bytes b = build(Spec{});
    size_t sos = find_marker(b, 0xDA);
    b[sos + 5] = 9;
    EXPECT_EQ(reason_of(b), jpeg::JR_SCAN_COMPS);
    // A frame without any scan.
    Bytes none = build(Spec{});
    none.resize(find_marker(none, 0xDA));
    none.push_back(0xFF);
    none.push_back(0xD9);
    EXPECT_EQ(reason_of(none), jpeg::JR_MALFORMED);
}

TEST(JpegScan, WhatTheDecoderDoesNotRead) {
    // 16-bit quantisation values; whatever follows the first sequential scan.
    Spec s;
    s.dqt16 = true;
    Bytes b = build(s);
    EXPECT_EQ(reason_of(b), 0u);
    b.resize(b.size() - 2);
    const uint8_t junk[] = {0xFF, 0xDB, 0x00, 0x03, 0x07, 0xFF, 0xC9, 0x00};  // bad DQT, arithmetic SOF
    b.insert(b.end(), junk, junk + sizeof junk);
    EXPECT_EQ(reason_of(b), 0u);
}

TEST(JpegScan, TruncationAndRestarts) {
    Spec s;
    s.w = 64;
    s.h = 16;
    // Data ending inside the last MCU decodes (missing bits read as 0); earlier it does not.
    s.cut_bits = 1;
    Bytes b = build(s);
    b.resize(b.size() - 2);  // no EOI either
    EXPECT_EQ(reason_of(b), 0u);
    s.cut_bits = 8 * 2;
    EXPECT_EQ(reason_of(build(s)), jpeg::JR_MALFORMED);
    // Restart markers out of sequence, with junk before them, every MCU and every third.
    for (uint64_t rst : {1, 3}) {
        Spec r;
        r.w = 40;
        r.h = 24;
        r.sampling = {0x21, 0x11, 0x11};
        r.rst = rst;
        Decoded d = decode(build(r));
        EXPECT_TRUE(d.ok) << rst << " reason " << d.reason;
        png::image_free(d.img);
    }
    // A Huffman code outside the table.
    Bytes bad = build(Spec{});
    size_t sos = find_marker(bad, 0xDA);
    bad[sos + 10] = 0xC0;
    EXPECT_EQ(reason_of(bad), jpeg::JR_BAD_CODE);
}

TEST(JpegScan, EveryCutOfTheFixturesIsHandled) {
    for (const char* name : {"base420.jpg", "prog420.jpg", "gray_rst.jpg"}) {
        const Bytes full = load(name);
        for (size_t n = 0; n < full.size(); n++) {
            Bytes b(full.begin(), full.begin() + long(n));
            Decoded d = decode(b);
            if (d.ok) EXPECT_EQ(d.img.ok, 1u);
            else EXPECT_EQ(d.img.pixels, nullptr);
            png::image_free(d.img);
        }
    }
}

// The scan headers of the progressive fixture, patched one field at a time.
TEST(JpegProgressive, ScanParameterRefusals) {
    const Bytes base = load("prog420.jpg");
    size_t dc = find_marker(base, 0xDA, 0);   // DC first scan, all components
    size_t ac = find_marker(base, 0xDA, 1);   // an AC scan
    ASSERT_NE(dc, 0u);
    ASSERT_NE(ac, 0u);
    auto params = [&](size_t sos) { return sos + 4 + 1 + 2 * base[sos + 4]; };
    struct Edit {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Edit edits[] = {
        {"Ss above 63", params(ac), 64},          {"Se above 63", params(ac) + 1, 64},
        {"Ss above Se", params(ac), 40},          {"Ah above 13", params(ac) + 2, 0xE0},
        {"Al above 13", params(ac) + 2, 0x0E},    {"DC scan with Se 5", params(dc) + 1, 5},
    };
    for (const Edit& e : edits) {
        Bytes b = base;
        if (std::string(e.what) == "Ss above Se") b[params(ac) + 1] = 20;
        b[e.at] = e.value;
        EXPECT_EQ(reason_of(b), jpeg::JR_MALFORMED) << e.what;
    }
    // Scan parameters outside the segment.
    Bytes shortsos = base;
    shortsos[ac + 3] = uint8_t(shortsos[ac + 3] - 2);
    EXPECT_NE(reason_of(shortsos), 0u);
}

TEST(JpegProgressive, PartialFilesAndTruncation) {
    const Bytes base = load("prog420.jpg");
    // Only the DC scan: a blurred image, no error.
    Bytes dc_only(base.begin(), base.begin() + long(find_marker(base, 0xDA, 1)));
    dc_only.push_back(0xFF);
    dc_only.push_back(0xD9);
    Decoded d = decode(dc_only);
    ASSERT_TRUE(d.ok) << d.reason;
    Decoded full = decode(base);
    ASSERT_TRUE(full.ok);
    double sum = 0;
    uint64_t n = d.img.width * d.img.height * 4;
    for (uint64_t i = 0; i < n; i++) sum += std::abs(int(d.img.pixels[i]) - int(full.img.pixels[i]));
    EXPECT_GT(sum / double(n), 0.5);
    EXPECT_LT(sum / double(n), 40.0);
    png::image_free(d.img);
    png::image_free(full.img);
    // Cut inside the first scan's data, no restart markers: refused.
    Bytes cut(base.begin(), base.begin() + long(find_marker(base, 0xDA, 0) + 16));
    EXPECT_EQ(reason_of(cut), jpeg::JR_MALFORMED);
}

// A progressive file whose every block is flat: an interleaved DC scan and one AC scan per
// component, one-symbol tables (the bit 0 is DC difference 0 and end of band), one bit a block.
Bytes build_prog(uint64_t w, uint64_t h, const std::vector<uint8_t>& sampling) {
    Bytes b = {0xFF, 0xD8};
    Bytes q = {0x00};
    for (int i = 0; i < 64; i++) q.push_back(1);
    segment(b, 0xDB, q);
    for (uint8_t tc : {0x00, 0x10}) {
        Bytes dht = {tc, 1};
        for (int i = 1; i < 16; i++) dht.push_back(0);
        dht.push_back(0);
        segment(b, 0xC4, dht);
    }
    Bytes sof = {8};
    put16(sof, uint32_t(h));
    put16(sof, uint32_t(w));
    sof.push_back(uint8_t(sampling.size()));
    uint64_t hmax = 1, vmax = 1, per_mcu = 0;
    for (size_t i = 0; i < sampling.size(); i++) {
        sof.push_back(uint8_t(i + 1));
        sof.push_back(sampling[i]);
        sof.push_back(0);
        hmax = std::max<uint64_t>(hmax, sampling[i] >> 4);
        vmax = std::max<uint64_t>(vmax, sampling[i] & 15);
        per_mcu += uint64_t(sampling[i] >> 4) * (sampling[i] & 15);
    }
    segment(b, 0xC2, sof);
    auto zero_bits = [&](uint64_t bits) { b.insert(b.end(), (bits + 7) / 8, 0); };
    Bytes dc = {uint8_t(sampling.size())};
    for (size_t i = 0; i < sampling.size(); i++) {
        dc.push_back(uint8_t(i + 1));
        dc.push_back(0x00);
    }
    dc.insert(dc.end(), {0, 0, 0});
    segment(b, 0xDA, dc);
    uint64_t mcus = ((w + 8 * hmax - 1) / (8 * hmax)) * ((h + 8 * vmax - 1) / (8 * vmax));
    zero_bits(sampling.size() == 1 ? ((w + 7) / 8) * ((h + 7) / 8) : mcus * per_mcu);
    for (size_t i = 0; i < sampling.size(); i++) {
        segment(b, 0xDA, {1, uint8_t(i + 1), 0x00, 1, 63, 0});
        uint64_t cw = (w * (sampling[i] >> 4) + hmax - 1) / hmax, ch = (h * (sampling[i] & 15) + vmax - 1) / vmax;
        zero_bits(((cw + 7) / 8) * ((ch + 7) / 8));
    }
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

TEST(JpegBreath, NoStretchReachesTheSlice) {
    // 12 megapixels, 4:2:0, baseline and progressive.
    Spec s;
    s.w = 4000;
    s.h = 3000;
    s.sampling = {0x22, 0x11, 0x11};
    const Bytes files[] = {build(s), build_prog(s.w, s.h, s.sampling)};
    jpeg::jpeg_atem_setzen(breath_gap::hook);
    for (const Bytes& f : files) {
        uint64_t before = jpeg::jpeg_atem_n();
        Decoded d{};
        breath_gap::Figures g = breath_gap::measure([&] { d = decode(f); });
        ASSERT_TRUE(d.ok) << d.reason;
        EXPECT_EQ(d.img.width, 4000u);
        EXPECT_EQ(jpeg::jpeg_atem_n() - before, g.breaths);
        EXPECT_LT(g.longest_ms, breath_gap::SLICE_MS * breath_gap::SLOW) << "total " << g.total_ms << " ms";
        // Breaths follow the clock: a decode several intervals long breathes, a short one need not.
        if (g.total_ms > 3 * double(jpeg::ATEM_US) / 1000) { EXPECT_GE(g.breaths, 1u); }
        png::image_free(d.img);
    }
    jpeg::jpeg_atem_setzen(nullptr);
    // Without a hook nothing is called or counted.
    uint64_t before = jpeg::jpeg_atem_n();
    Decoded d = decode(files[0]);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(jpeg::jpeg_atem_n(), before);
    png::image_free(d.img);
}

TEST(JpegProgressive, CutWithRestartMarkersEndsTheScan) {
    // A restart interval is set, but the AC scans' data are missing: each scan ends at the next
    // marker instead of decoding the rest of the frame from zero bits; DC only, no error.
    Bytes full = build_prog(64, 64, {0x11});
    Bytes dri;
    segment(dri, 0xDD, {0xFF, 0xFF});
    Bytes cut(full.begin(), full.begin() + long(find_marker(full, 0xDA, 1)));
    cut.insert(cut.begin() + 2, dri.begin(), dri.end());
    // Zero bits would now decode as coefficients of -1 everywhere.
    Bytes ac = {0x10, 1};
    ac.insert(ac.end(), 15, 0);
    ac.push_back(0x01);
    segment(cut, 0xC4, ac);
    for (int i = 0; i < 40; i++) segment(cut, 0xDA, {1, 1, 0x00, 1, 63, 0});
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    Decoded d = decode(cut);
    ASSERT_TRUE(d.ok) << d.reason;
    // The block that ran into the marker is decoded; the 63 others stay flat.
    for (uint64_t i = 0; i < 64 * 64; i++)
        if (i % 64 >= 8 || i / 64 >= 8) { ASSERT_EQ(d.img.pixels[i * 4], 128) << i; }
    png::image_free(d.img);
}

TEST(JpegMath, IntegerIdctAndColours) {
    int32_t c[64] = {};
    uint8_t out[64];
    jpeg::idct_int(c, out);
    for (uint8_t v : out) EXPECT_EQ(v, 128);
    c[0] = 80;  // DC / 8 = 10
    jpeg::idct_int(c, out);
    for (uint8_t v : out) EXPECT_EQ(v, 138);
    c[0] = -4000;
    jpeg::idct_int(c, out);
    for (uint8_t v : out) EXPECT_EQ(v, 0);
    EXPECT_EQ(jpeg::ycc_rgb(128, 0, 0), 0xFF808080u);
    EXPECT_EQ(jpeg::ycc_rgb(255, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(jpeg::ycc_rgb(0, -128, -128) & 0xFF, 0u);
    EXPECT_EQ(jpeg::cl8(-0.6), 0u);
    EXPECT_EQ(jpeg::cl8(254.6), 255u);
    EXPECT_EQ(jpeg::cl8(12.49), 12u);
    EXPECT_EQ(jpeg::extend(0, 3), -7);
    EXPECT_EQ(jpeg::extend(4, 3), 4);
    EXPECT_EQ(jpeg::zigzag(2), 8u);
}

TEST(JpegMath, FloatIdctMatchesTheBasis) {
    double t[64];
    jpeg::idct_table(t);
    EXPECT_NEAR(jpeg::cos_of(3.14159265358979), -1.0, 1e-9);
    EXPECT_NEAR(jpeg::cos_of(-7.0), std::cos(-7.0), 1e-9);
    uint32_t s = 7;
    for (int round = 0; round < 5; round++) {
        double in[64], out[64];
        for (double& v : in) {
            s = s * 1664525u + 1013904223u;
            v = double(int32_t(s >> 20) - 2048) / 4.0;
        }
        jpeg::idct_block(in, out);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                double sum = 0;
                for (int v = 0; v < 8; v++)
                    for (int u = 0; u < 8; u++) sum += t[x * 8 + u] * t[y * 8 + v] * in[v * 8 + u];
                EXPECT_NEAR(out[y * 8 + x], sum / 4, 1e-6);
            }
    }
}

}  // namespace

namespace {

// A small deterministic generator for the table tests below.
struct Lcg {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
};

std::unique_ptr<jpeg::JpegDec> reader_on(const Bytes& data) {
    auto d = std::make_unique<jpeg::JpegDec>();
    jpeg::jpeg_new(*d);
    d->data = data.data();
    d->data_len = data.size();
    d->pos = 0;
    return d;
}

}  // namespace

// The reader takes eight bytes at once where no 0xFF is among them and one at a time otherwise:
// against a plain reader over the unstuffed bits, for stuffing and markers at every offset.
TEST(JpegBits, ReaderMatchesAPlainOne) {
    Lcg g{7};
    for (int round = 0; round < 200; round++) {
        Bytes file, bits;  // bits: the data bytes the stuffed file stands for
        uint32_t n = 1 + g.next() % 40;
        for (uint32_t i = 0; i < n; i++) {
            uint8_t b = g.next() % (round % 3 == 0 ? 64 : 4) == 0 ? 0xFF : uint8_t(g.next());
            bits.push_back(b);
            file.push_back(b);
            if (b == 0xFF) file.push_back(0);
        }
        bool marker = round % 2 == 0;
        if (marker) {
            file.push_back(0xFF);
            file.push_back(0xD9);
        }
        auto d = reader_on(file);
        uint64_t at = 0;  // bits read so far
        while (at < bits.size() * 8 + 40) {
            uint32_t w = 1 + g.next() % 16;
            uint32_t want = 0;
            for (uint32_t i = 0; i < w; i++) {
                uint64_t k = at + i;
                uint32_t bit = k < bits.size() * 8 ? (bits[k / 8] >> (7 - k % 8)) & 1 : 0;
                want = want << 1 | bit;
            }
            ASSERT_EQ(jpeg::get_bits(*d, w), want) << "round " << round << " bit " << at;
            at += w;
            ASSERT_EQ(d->hit_marker != 0, at > bits.size() * 8) << "round " << round << " bit " << at;
        }
        if (marker) { EXPECT_EQ(d->pos, file.size() - 2); }  // resting on the marker
    }
}

// The ten-bit table of code and magnitude gives what the code walk and the further bits give.
TEST(JpegHuff, FastTableAgreesWithTheWalk) {
    Lcg g{11};
    for (int round = 0; round < 50; round++) {
        // A random complete-or-short code: counts per length within the Kraft sum.
        uint8_t counts[16] = {};
        uint8_t symbols[256];
        uint64_t room = 2, total = 0;  // codes still free at the current length
        for (int l = 0; l < 16 && total < 256; l++) {
            uint64_t c = room ? g.next() % (room < 6 ? room + 1 : 6) : 0;
            if (l == 15 && room > 1) c = room - 1 < 255 - total ? room - 1 : 255 - total;
            if (total + c > 255) c = 255 - total;
            counts[l] = uint8_t(c);
            total += c;
            room = (room - c) * 2;
        }
        for (uint64_t i = 0; i < total; i++) symbols[i] = uint8_t(g.next());
        jpeg::JpegHuff h;
        jpeg::huff_new(h);
        jpeg::build_huff(h, counts, symbols, total);
        for (uint32_t p = 0; p < 1024; p++) {
            int32_t e = h.fast[p];
            if ((e & 31) == 0) continue;
            Bytes data = {uint8_t(p >> 2), uint8_t((p & 3) << 6 | 0x15), 0x2A, 0x33, 0x44, 0x55, 0x66, 0x11};
            const bool stuffed = data[0] == 0xFF;
            if (stuffed) data.insert(data.begin() + 1, 0);
            auto d = reader_on(data);
            int32_t rs = jpeg::huff_decode(*d, h);
            ASSERT_GE(rs, 0);
            uint32_t s = uint32_t(rs) & 15;
            int32_t v = s ? jpeg::extend(int32_t(jpeg::get_bits(*d, s)), s) : 0;
            EXPECT_EQ((e >> 8) & 255, rs) << p;
            EXPECT_EQ(e >> 16, v) << p;
            EXPECT_EQ(uint64_t(e & 31), 8 * (d->pos - (stuffed ? 1 : 0)) - d->bits_left) << p;
        }
    }
}

// A block with only its DC coefficient is written flat, as the transform would write it, also
// for values whose products wrap.
TEST(JpegMath, FlatBlocksMatchTheTransform) {
    const int32_t dcs[] = {0,     1,      -1,     7,          8,         -8,        1023,      -1024,
                           2047,  -2048,  4095,   16320,      -16320,    262143,    -262144,   524288,
                           65535, 131071, 999999, 2147483647, INT32_MIN, 1 << 20,   -(1 << 20), 123456789};
    for (int32_t dc : dcs) {
        int32_t co[64] = {};
        co[0] = dc;
        uint8_t want[64];
        jpeg::idct_int(co, want);
        uint8_t plane[64];
        jpeg::JpegComp c;
        jpeg::comp_new(c);
        c.plane = plane;
        c.plane_w = c.plane_h = 8;
        jpeg::store_block(c, co, 0, 0, true);
        for (int i = 0; i < 64; i++) ASSERT_EQ(plane[i], want[i]) << dc << " at " << i;
    }
}

// The vector rows of the fast path against the pixel rules (upsampled chroma, ycc_rgb), for each
// fast layout and widths around the vector steps, whole and reduced (blk 4 and 1: the chroma of
// the subsampled layouts then takes its neighbours' share instead of being upsampled).
TEST(JpegRows, FastRowsMatchThePixelRules) {
    struct Layout {
        uint64_t hmax, vmax, blk;
    } layouts[] = {{1, 1, 8}, {2, 1, 8}, {2, 2, 8}, {1, 1, 4}, {2, 1, 4}, {2, 2, 4}, {2, 1, 1}, {2, 2, 1}};
    Lcg g{3};
    for (const Layout& lay : layouts) {
        for (uint64_t w : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 63, 100, 227}) {
            const uint64_t h = 5;
            auto d = std::make_unique<jpeg::JpegDec>();
            jpeg::jpeg_new(*d);
            d->ncomp = 3;
            d->width = w * 8 / lay.blk;  // the file's size, of which w x h is the reduced one
            d->height = h * 8 / lay.blk;
            d->hmax = lay.hmax;
            d->vmax = lay.vmax;
            d->blk = uint32_t(lay.blk);
            d->mcux = (d->width + 8 * lay.hmax - 1) / (8 * lay.hmax);
            d->mcuy = (d->height + 8 * lay.vmax - 1) / (8 * lay.vmax);
            std::vector<Bytes> planes(3);
            for (int i = 0; i < 3; i++) {
                jpeg::JpegComp& c = d->comps[i];
                c.h = i == 0 ? lay.hmax : 1;
                c.v = i == 0 ? lay.vmax : 1;
                jpeg::teil_block(*d, c);
                c.plane_w = d->mcux * c.h * c.bw;
                c.plane_h = d->mcuy * c.v * c.bh;
                planes[i].resize(c.plane_w * c.plane_h + jpeg::PLANE_PAD);
                for (uint8_t& b : planes[i]) b = uint8_t(g.next());
                c.plane = planes[i].data();
            }
            const uint64_t ux = jpeg::up_x(*d, d->comps[1]), uy = jpeg::up_y(*d, d->comps[1]);
            uint64_t cw = (w + ux - 1) / ux, ch = (h + uy - 1) / uy;
            ASSERT_TRUE(jpeg::fast_scratch(*d, w));
            std::vector<uint8_t> px(w * h * 4);
            Image img{};
            img.pixels = px.data();
            img.width = w;
            img.height = h;
            for (uint64_t y = 0; y < h; y++) {
                ASSERT_TRUE(jpeg::row_fast(*d, img, y, w, cw, ch));
                for (uint64_t x = 0; x < w; x++) {
                    uint32_t want = jpeg::ycc_rgb(int32_t(jpeg::sample_at(*d, 0, x, y)),
                                                  int32_t(jpeg::upsampled(*d, 1, x, y, cw, ch)) - 128,
                                                  int32_t(jpeg::upsampled(*d, 2, x, y, cw, ch)) - 128);
                    uint32_t got;
                    std::memcpy(&got, &px[(y * w + x) * 4], 4);
                    ASSERT_EQ(got, want) << lay.hmax << "x" << lay.vmax << " blk " << lay.blk << " w " << w << " at " << x
                                         << "," << y;
                }
            }
            for (int i = 0; i < 3; i++) d->comps[i].plane = nullptr;
            jpeg::free_planes(*d);
        }
    }
}

namespace {

// The whole decode box-averaged by t x t (the groups at the right and bottom edges average the
// pixels they have), against a reduced decode: channel differences inside (their mean and
// largest), where the whole decode clamped a value of the group (its mean is no longer the mean
// of the colours), and in the last column and row.
struct Diff {
    double mean;
    uint64_t inside;
    int max;
    int clamped_max;
    int edge_max;
};

Diff against_box_mean(const Image& full, const Image& small, uint64_t t) {
    Diff r{0, 0, 0, 0, 0};
    double sum = 0;
    uint64_t inside = 0;
    for (uint64_t y = 0; y < small.height; y++)
        for (uint64_t x = 0; x < small.width; x++)
            for (int c = 0; c < 3; c++) {
                uint64_t s = 0, n = 0;
                bool clamped = false;
                for (uint64_t yy = y * t; yy < (y + 1) * t && yy < full.height; yy++)
                    for (uint64_t xx = x * t; xx < (x + 1) * t && xx < full.width; xx++, n++) {
                        const uint8_t v = full.pixels[(yy * full.width + xx) * 4 + c];
                        s += v;
                        clamped = clamped || v == 0 || v == 255;
                    }
                const int d = std::abs(int((s + n / 2) / n) - int(small.pixels[(y * small.width + x) * 4 + c]));
                const bool edge = x + 1 == small.width || y + 1 == small.height;
                if (!edge) sum += d, inside++;
                int& m = edge ? r.edge_max : clamped ? r.clamped_max : r.max;
                m = std::max(m, d);
            }
    r.mean = inside ? sum / double(inside) : 0;
    r.inside = inside;
    return r;
}

std::string cjpeg_file(const std::string& dir, const std::string& name, uint64_t w, uint64_t h, const char* args) {
    const std::string ppm = dir + "/" + name + ".ppm", jpg = dir + "/" + name + ".jpg";
    {
        std::ofstream f(ppm, std::ios::binary);
        f << ppm_bytes(natural_rgb(w, h, 7), w, h);
    }
    if (std::system(("cjpeg " + std::string(args) + " -outfile " + jpg + " " + ppm).c_str()) != 0) return "";
    return jpg;
}

}  // namespace

// A decode at 1/2, 1/4 and 1/8 of the size is the whole decode box-averaged, within rounding and
// the chroma upsampling it no longer needs, for every layout and for sides that are no
// multiple of the block or MCU size. The pictures are encoded by cjpeg at test time.
TEST(JpegReduced, MatchesTheWholeDecodeBoxAveraged) {
    struct Case {
        const char* name;
        uint64_t w, h;
        const char* args;
    } cases[] = {
        {"444", 227, 149, "-quality 90 -sample 1x1"},
        {"422", 227, 149, "-quality 90 -sample 2x1"},
        {"420", 227, 149, "-quality 90 -sample 2x2"},
        {"411", 203, 77, "-quality 90 -sample 4x1"},
        {"440", 203, 77, "-quality 90 -sample 1x2"},
        {"grey", 101, 67, "-quality 90 -grayscale"},
        {"rgb", 99, 45, "-quality 90 -rgb"},
        {"restart", 160, 120, "-quality 85 -restart 1B"},
        {"prog_420", 227, 149, "-quality 85 -progressive"},
        {"prog_422", 227, 149, "-quality 85 -progressive -sample 2x1"},
        {"prog_444", 131, 97, "-quality 85 -progressive -sample 1x1"},
        {"prog_grey", 131, 97, "-quality 85 -progressive -grayscale"},
        {"prog_whole_blocks", 160, 120, "-quality 85 -progressive"},
        {"tiny", 3, 5, "-quality 85"},
    };
    std::vector<std::pair<std::string, Bytes>> files;
    for (const char* name : {"base420", "prog420", "gray_rst"}) files.push_back({name, load(std::string(name) + ".jpg")});
    const bool tools = std::system("command -v cjpeg >/dev/null 2>&1") == 0;
    if (tools) {
        char tmpl[] = "/tmp/jpeg_reduced_XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        for (const Case& c : cases) {
            const std::string path = cjpeg_file(dir, c.name, c.w, c.h, c.args);
            ASSERT_FALSE(path.empty()) << c.name;
            std::ifstream f(path, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            const std::string s = ss.str();
            files.push_back({c.name, Bytes(s.begin(), s.end())});
        }
        (void)std::system(("rm -rf " + dir).c_str());
    }
    for (const auto& [name, data] : files) {
        ASSERT_FALSE(data.empty()) << name;
        Decoded full = decode(data);
        ASSERT_TRUE(full.ok) << name;
        for (uint32_t t : {2u, 4u, 8u}) {
            Image small{};
            uint32_t reason = 99;
            ASSERT_TRUE(jpeg::decode_jpeg_teil(data.data(), data.size(), small, reason, t)) << name << " 1/" << t;
            EXPECT_EQ(reason, 0u);
            ASSERT_EQ(small.width, (full.img.width + t - 1) / t) << name << " 1/" << t;
            ASSERT_EQ(small.height, (full.img.height + t - 1) / t) << name << " 1/" << t;
            EXPECT_EQ(small.capacity, small.width * small.height * 4);
            for (uint64_t i = 0; i < small.width * small.height; i++) ASSERT_EQ(small.pixels[i * 4 + 3], 255);
            const Diff d = against_box_mean(full.img, small, t);
            if (d.inside >= 100) {
                EXPECT_LE(d.mean, 1.5) << name << " 1/" << t;
            }
            EXPECT_LE(d.max, 12) << name << " 1/" << t;
            EXPECT_LE(d.clamped_max, 32) << name << " 1/" << t;
            EXPECT_LE(d.edge_max, 24) << name << " 1/" << t;
            png::image_free(small);
        }
        png::image_free(full.img);
    }
    if (!tools) GTEST_SKIP() << "cjpeg missing: only the fixtures were compared";
}

// The reduction the store asks for is the largest that still covers the drawn size; frames whose
// sampling the reduced transform does not take, and reductions it does not know, decode whole.
// The fuzz target's seeds (baseline and progressive 4:2:0, greyscale with restarts) decode at every
// reduction; the sanitizer build checks that no row step reaches before its buffers.
TEST(JpegReduced, FuzzSeedsDecodeAtEveryReduction) {
    const struct {
        const uint8_t* p;
        uint64_t n;
    } seeds[] = {{seed_base420, sizeof seed_base420}, {seed_prog420, sizeof seed_prog420},
                 {seed_gray_rst, sizeof seed_gray_rst}};
    for (const auto& s : seeds)
        for (uint32_t teil : {1u, 2u, 4u, 8u}) {
            Image img{};
            uint32_t reason = 99;
            ASSERT_TRUE(jpeg::decode_jpeg_teil(s.p, s.n, img, reason, teil)) << teil << " " << reason;
            EXPECT_GT(img.width, 0u);
            png::image_free(img);
        }
}

TEST(JpegReduced, DivisorsAndFramesThatDecodeWhole) {
    struct Teiler {
        uint64_t w, h, tw, th;
        uint32_t want;
    } teiler[] = {
        {4000, 3000, 400, 300, 8}, {3200, 2400, 400, 300, 8}, {3200, 2400, 401, 300, 4}, {3201, 2401, 401, 301, 8},
        {4000, 3000, 1000, 750, 4}, {4000, 3000, 1001, 750, 2}, {4000, 3000, 2001, 10, 1}, {7, 7, 1, 1, 8},
        {100, 100, 0, 50, 1},       {100, 100, 50, 0, 1},
    };
    for (const Teiler& t : teiler)
        EXPECT_EQ(jpeg::jpeg_teiler(t.w, t.h, t.tw, t.th), t.want) << t.w << "x" << t.h << " for " << t.tw << "x" << t.th;
    struct Frame {
        std::vector<uint8_t> sampling;
        uint32_t teil;
        uint64_t w, h;  // of the result
    } frames[] = {
        {{0x22, 0x11, 0x11}, 4, 12, 5},  {{0x11}, 8, 6, 3},     {{0x21, 0x11, 0x11}, 2, 24, 9},
        {{0x31, 0x11, 0x11}, 4, 48, 17}, {{0x11, 0x22, 0x22}, 2, 48, 17},  // chroma above luma
        {{0x22, 0x11, 0x11}, 3, 48, 17},
    };
    for (const Frame& f : frames) {
        Spec s;
        s.w = 48;
        s.h = 17;
        s.sampling = f.sampling;
        const Bytes b = build(s);
        Image img{};
        uint32_t reason = 99;
        ASSERT_TRUE(jpeg::decode_jpeg_teil(b.data(), b.size(), img, reason, f.teil)) << reason;
        EXPECT_EQ(img.width, f.w) << int(f.sampling[0]) << " 1/" << f.teil;
        EXPECT_EQ(img.height, f.h) << int(f.sampling[0]) << " 1/" << f.teil;
        // Every block of the hand-made file is flat grey 128.
        for (uint64_t i = 0; i < img.width * img.height * 4; i++) ASSERT_EQ(img.pixels[i], i % 4 == 3 ? 255 : 128) << i;
        png::image_free(img);
    }
}
