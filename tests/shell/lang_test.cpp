/*
 * Checks how a locale name or an environment block becomes the tag, the Accept-Language value and
 * the language list in one shared slot. Input goes in through lang_set_system or
 * lang_detect_block, neu_rechnen recomputes the published values, and the helpers read them back.
 * The slot outlives a test, so each test sets its input or clears the slot first.
 */
#include "shell/lang.h"

#include <gtest/gtest.h>
#include <string>

#include "loading/langslot.h"

namespace {

std::string accept() {
    const LanguageSlot& s = langslot::slot();
    return std::string(reinterpret_cast<const char*>(s.accept), s.accept_len);
}
std::string list() {
    std::string out;
    for (uint64_t i = 0; i < langslot::slot().count; i++) {
        uint64_t n = 0;
        const uint8_t* p = langslot::langslot_entry(i, &n);
        out += (i ? " " : "") + std::string(reinterpret_cast<const char*>(p), n);
    }
    return out;
}
void from_env(const std::string& block) {
    // Drops the locale of the previous step, which a block without a usable variable would
    // otherwise leave in place.
    lang::lang_set_system(nullptr, 0);
    (void)lang::lang_detect_block(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    lang::neu_rechnen();
}

// A region adds the bare language at 0.9, and English follows at 0.8 unless it is already there.
// Only the first two parts of a name count: zh-Hans-CN becomes zh-HANS.
TEST(Lang, LocaleNamesAndPublishedValues) {
    lang::lang_ready(false);
    const struct {
        const char* locale;
        const char* tag;
        const char* accept;
        const char* list;
    } cases[] = {
        {"de_DE.UTF-8", "de-DE", "de-DE,de;q=0.9,en;q=0.8", "de-DE de en"},
        {"en_US", "en-US", "en-US,en;q=0.9", "en-US en"},
        {"fr", "fr", "fr,en;q=0.8", "fr en"},
        {"sr_RS@latin", "sr-RS", "sr-RS,sr;q=0.9,en;q=0.8", "sr-RS sr en"},
        {"zh-Hans-CN", "zh-HANS", "zh-HANS,zh;q=0.9,en;q=0.8", "zh-HANS zh en"},
        {"en_", "en", "en", "en"},
        {"C.UTF-8", "en", "en", "en"},
        {"POSIX", "en", "en", "en"},
    };
    for (const auto& c : cases) {
        lang::lang_set_system(reinterpret_cast<const uint8_t*>(c.locale), std::string(c.locale).size());
        lang::neu_rechnen();
        const LanguageSlot& s = langslot::slot();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.tag), s.tag_len), c.tag) << c.locale;
        EXPECT_EQ(accept(), c.accept) << c.locale;
        EXPECT_EQ(list(), c.list) << c.locale;
    }
}

TEST(Lang, VariablePriorityWhateverTheOrder) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero bytes that separate the entries; a plain literal would
    // end at the first one.
    from_env("LANG=de_DE.UTF-8\0LC_ALL=fr_FR\0"s);
    EXPECT_EQ(accept(), "fr-FR,fr;q=0.9,en;q=0.8");
    from_env("LC_ALL=fr_FR\0LANG=de_DE.UTF-8\0"s);
    EXPECT_EQ(accept(), "fr-FR,fr;q=0.9,en;q=0.8");
    from_env("LC_ALL=\0LANG=de_DE\0LC_MESSAGES=it_IT\0"s);  // an empty value is ignored
    EXPECT_EQ(accept(), "it-IT,it;q=0.9,en;q=0.8");
    from_env("LANG=C\0"s);
    EXPECT_EQ(list(), "en");
    from_env("LANGUAGE=de\0XLANG=de\0"s);
    EXPECT_EQ(accept(), "en");
}

TEST(Lang, SlotListBounds) {
    langslot::langslot_clear();
    const uint8_t t[40] = {};
    EXPECT_TRUE(langslot::langslot_list_push(t, 40));
    // 40 + 25 = 65 is refused without using up space, so the 24 below still fill the pool to
    // exactly 64.
    EXPECT_FALSE(langslot::langslot_list_push(t, 25));  // the pool would pass 64 bytes
    EXPECT_TRUE(langslot::langslot_list_push(t, 24));
    // Preset to a wrong value, so the 0 shows that the call wrote the length for an index past the
    // end.
    uint64_t n = 9;
    (void)langslot::langslot_entry(5, &n);
    EXPECT_EQ(n, 0u);
}

}  // namespace
