// System faces and fallback fonts over the installed Debian fonts (fonts-dejavu-core,
// fonts-dejavu-extra, fonts-liberation, fonts-noto-color-emoji, fonts-noto-core, fonts-noto-cjk),
// with a Windows-looking "C:" folder in the working directory that must never be read.
#include "text/fallback.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/files.h"
#include "foundation/mem.h"
#include "text/emoji_data.h"

namespace fs = std::filesystem;
using namespace metrics;

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* SYMBOLS2 = "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf";
constexpr const char* EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

uint32_t hash(const char* s) { return family_hash_ascii(reinterpret_cast<const uint8_t*>(s), std::strlen(s)); }

bool installed() {
    for (const char* p : {DEJAVU, SYMBOLS2, EMOJI, "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
                          "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                          "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"}) {
        if (!fs::exists(p)) return false;
    }
    return true;
}

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/tamrel_fallback_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(Fallback, FileReading) {
    TempDir t;
    auto make = [&](const char* name, uint64_t size) {
        std::string p = t.path + "/" + name;
        std::ofstream(p, std::ios::binary) << std::string(size < 64 ? size : 0, 'x');
        if (size >= 64) fs::resize_file(p, size);
        return p;
    };
    uint8_t* data = nullptr;
    uint64_t len = 0;
    std::string twelve = make("twelve", 12);
    ASSERT_TRUE(fallback::fb_read(twelve.c_str(), &data, &len));
    EXPECT_EQ(len, 12u);
    EXPECT_EQ(std::memcmp(data, "xxxxxxxxxxxx", 12), 0);
    mem::heap_free(data, len);
    data = nullptr;
    EXPECT_FALSE(fallback::fb_read(make("eleven", 11).c_str(), &data, &len));
    EXPECT_FALSE(fallback::fb_read(make("huge", 67108865).c_str(), &data, &len));
    EXPECT_FALSE(fallback::fb_read((t.path + "/none").c_str(), &data, &len));
    EXPECT_FALSE(fallback::fb_read(t.path.c_str(), &data, &len));  // a directory
    EXPECT_EQ(data, nullptr);
    // A file of 12 bytes is read and then refused as a font; it never becomes a system face.
    EXPECT_FALSE(fallback::sf_try(twelve.c_str(), "x", 1, 1, 400, 0));

    // Relative paths are never opened, even where the file exists (the tests run in the source tree).
    ASSERT_TRUE(fs::exists("CMakeLists.txt"));
    EXPECT_FALSE(fallback::fb_read("CMakeLists.txt", &data, &len));
    EXPECT_FALSE(fallback::sf_exists("CMakeLists.txt"));
    EXPECT_TRUE(fallback::sf_exists(twelve.c_str()));
    EXPECT_FALSE(fallback::path_absolute(nullptr));
    EXPECT_FALSE(fallback::path_absolute("C:/Windows/Fonts/arial.ttf"));
    EXPECT_TRUE(fallback::path_absolute("/usr"));
}

// The whole life of the module in one process: start-up, a filled set, late fallback fonts.
TEST(Fallback, StartUpFillAndLateGroups) {
    if (!installed()) GTEST_SKIP() << "the Debian font packages are not installed";
    TempDir t;
    // Windows paths that would put other fonts in every role if they were ever opened.
    fs::create_directories(t.path + "/C:/Windows/Fonts");
    for (auto [name, target] : {std::pair{"segoeui.ttf", DEJAVU},
                                {"arial.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
                                {"seguisym.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
                                {"msyh.ttc", DEJAVU}, {"LeelawUI.ttf", DEJAVU}}) {
        fs::create_symlink(target, t.path + "/C:/Windows/Fonts/" + name);
    }
    fs::path back = fs::current_path();
    fs::current_path(t.path);
    bool planted = fs::exists("C:/Windows/Fonts/segoeui.ttf");
    // A non-colour font given as the emoji font is refused and the built-in list is tried.
    fallback::fallback_init(DEJAVU);
    fallback::sysfaces_init();
    fs::current_path(back);
    ASSERT_TRUE(planted);

    // The Linux table: three DejaVu Sans members, five DejaVu Serif and Mono files, four Liberation files.
    const struct {
        const char* name;
        uint32_t generic, weight, italic;
    } want[] = {
        {"dejavu sans", 1, 700, 0},  {"dejavu sans", 1, 400, 1},      {"dejavu sans", 1, 700, 1},
        {"dejavu serif", 0, 400, 0}, {"dejavu serif", 0, 700, 0},     {"dejavu serif", 0, 400, 1},
        {"dejavu sans mono", 2, 400, 0}, {"dejavu sans mono", 2, 700, 0}, {"arial", 1, 400, 0},
        {"arial", 1, 700, 0},        {"times new roman", 0, 400, 0}, {"courier new", 2, 400, 0},
    };
    ASSERT_EQ(fallback::sysface_count(), 12u);
    for (uint64_t i = 0; i < 12; i++) {
        const SystemFace* f = fallback::sysface(i);
        EXPECT_EQ(f->family, hash(want[i].name)) << i;
        EXPECT_EQ(f->generic, want[i].generic) << i;
        EXPECT_EQ(f->weight, want[i].weight) << i;
        EXPECT_EQ(f->italic, want[i].italic) << i;
    }
    EXPECT_EQ(fallback::sysface(12), nullptr);
    EXPECT_EQ(fallback::base_family(), hash("dejavu sans"));
    fallback::sysfaces_init();  // once per process
    EXPECT_EQ(fallback::sysface_count(), 12u);

    // Emoji then symbols; the symbols font is Noto Sans Symbols2, not the "C:" DejaVu Sans Mono.
    ASSERT_EQ(fallback::fallback_count(), 2u);
    uint64_t len = 0;
    EXPECT_EQ((fallback::fallback_data(0, &len), len), fs::file_size(EMOJI));
    EXPECT_EQ((fallback::fallback_data(1, &len), len), fs::file_size(SYMBOLS2));
    EXPECT_EQ(fallback::fallback_data(2, &len), nullptr);
    EXPECT_EQ(fallback::loaded_groups(), GROUP_SYMBOLS);

    // The shell's fill: primary font, fallback fonts, system faces.
    std::string primary;
    ASSERT_TRUE(read_file(DEJAVU, primary));
    std::unique_ptr<FontSet> set(new FontSet);
    fontset_new(*set);
    ASSERT_TRUE(fontset_load(*set, reinterpret_cast<const uint8_t*>(primary.data()), primary.size()));
    fallback::fallback_add_all(*set);
    fallback::sysfaces_add_all(*set);
    ASSERT_EQ(set->count, 15u);
    EXPECT_EQ(set->faces[0].family, hash("dejavu sans"));
    EXPECT_EQ(set->faces[1].colour, 1u);
    EXPECT_EQ(set->faces[1].generic, GENERIC_FALLBACK);
    EXPECT_EQ(set->faces[2].colour, 0u);

    FontReq r;
    req_new(r);
    auto pick = [&](uint32_t family, uint32_t generic, uint32_t weight, uint32_t italic, uint32_t cp) {
        r.family[0] = family;
        r.generic = generic;
        r.weight = weight;
        r.italic = italic;
        return fm_pick(set.get(), r, cp);
    };
    EXPECT_EQ(pick(hash("Arial"), 9, 700, 0, 'A'), 12u);
    EXPECT_EQ(pick(hash("arial"), 9, 400, 1, 'A'), 11u | SYNTH_ITALIC);
    EXPECT_EQ(pick(hash("dejavu sans"), 9, 700, 1, 'A'), 5u);
    EXPECT_EQ(pick(hash("dejavu sans"), 9, 400, 0, 'A'), 0u);
    EXPECT_EQ(pick(hash("DejaVu Serif"), 9, 600, 0, 'A'), 7u);
    EXPECT_EQ(pick(0, GENERIC_MONO, 400, 0, 'A'), 9u);
    EXPECT_EQ(pick(hash("courier new"), 9, 700, 0, 'A'), 14u | SYNTH_BOLD);
    EXPECT_EQ(pick(hash("times new roman"), 9, 400, 0, 0x1F600), 1u);  // colour emoji first
    EXPECT_EQ(pick(0, 9, 400, 0, 0x1FB00), 2u);                          // only Symbols2 has it

    // Characters of scripts no face covers are remembered; the late groups load once.
    fm_missing_reset();
    for (uint32_t cp : {0x4E2Du, 0x3042u, 0x0E01u, 0x0F40u}) EXPECT_EQ(pick(0, 1, 400, 0, cp) & 0xFFFF, 0u);
    EXPECT_EQ(fm_missing_groups(), GROUP_CJK | GROUP_KANA | GROUP_THAI | GROUP_OTHER);
    ASSERT_TRUE(fallback::fallback_load_missing(*set));
    EXPECT_EQ(fm_missing_groups(), 0u);
    // CJK, then Kana (no Windows font: the CJK file again), then Thai.
    ASSERT_EQ(fallback::fallback_count(), 5u);
    EXPECT_EQ((fallback::fallback_data(2, &len), len), fs::file_size("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    EXPECT_EQ((fallback::fallback_data(3, &len), len), fs::file_size("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    EXPECT_EQ((fallback::fallback_data(4, &len), len), fs::file_size("/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"));
    EXPECT_EQ(fallback::loaded_groups(), GROUP_SYMBOLS | GROUP_CJK | GROUP_KANA | GROUP_THAI | GROUP_OTHER);
    ASSERT_EQ(set->count, 18u);
    EXPECT_EQ(pick(0, 1, 400, 0, 0x4E2D), 15u);
    EXPECT_EQ(pick(0, 1, 400, 0, 0x3042), 15u);
    EXPECT_EQ(pick(0, 1, 400, 0, 0x0E01), 17u);
    EXPECT_EQ(set->faces[15].font.outline_kind, ttf::OUTLINE_CFF);
    // Nothing new is missing: no file is touched and nothing is added.
    EXPECT_FALSE(fallback::fallback_load_missing(*set));
    (void)pick(0, 1, 400, 0, 0x0F41);  // group 64 was handled already
    EXPECT_FALSE(fallback::fallback_load_missing(*set));
    EXPECT_EQ(fallback::fallback_count(), 5u);

    // Indic arrives later through another page; a refill gives every face in the same order.
    (void)pick(0, 1, 400, 0, 0x0915);
    ASSERT_TRUE(fallback::fallback_load_missing(*set));
    EXPECT_EQ(set->count, 19u);
    fontset_new(*set);
    ASSERT_TRUE(fontset_load(*set, reinterpret_cast<const uint8_t*>(primary.data()), primary.size()));
    fallback::fallback_add_all(*set);
    fallback::sysfaces_add_all(*set);
    EXPECT_EQ(set->count, 19u);
    EXPECT_EQ(pick(0, 1, 400, 0, 0x0915), 6u);  // after emoji, symbols, CJK, Kana, Thai
    EXPECT_EQ(pick(hash("arial"), 9, 700, 0, 'A'), 16u);

    // Measuring with real faces: DejaVu Sans has 2048 units per em.
    const Font& dv = set->faces[0].font;
    req_new(r);
    EXPECT_DOUBLE_EQ(fm_advance(set.get(), r, 'A', 16), ttf::font_advance(dv, ttf::font_glyph_for(dv, 'A')) * 16.0 / 2048);
    EXPECT_EQ(fm_ascent(set.get(), r, 16), round_px(dv.ascent * 16.0 / 2048));
    EXPECT_LT(fm_kern(set.get(), r, 'A', 'V', 16), 0.0);
    // The ZWJ family joins in Noto Color Emoji; the flag of Germany too.
    uint32_t fam[] = {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467};
    uint32_t w = fm_pick(set.get(), r, fam[0]), g = 0;
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(fm_emoji_lig(set.get(), w, fam, 5, &g), 5u);
    EXPECT_NE(g, 0u);
    uint32_t flag[] = {0x1F1E9, 0x1F1EA};
    EXPECT_EQ(fm_emoji_lig(set.get(), w, flag, 2, &g), 2u);
    EXPECT_GT(fm_vs16_delta(set.get(), r, 0x2764, 16), 0.0);
}
