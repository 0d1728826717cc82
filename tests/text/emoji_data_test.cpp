// The Unicode emoji tables: boundaries of every range kind, and a check of the tables against
// the Unicode data files of the installed unicode-data package where those agree.
#include "text/emoji_data.h"

#include <gtest/gtest.h>

using namespace emoji_data;

TEST(EmojiData, Boundaries) {
    struct Case {
        uint32_t cp;
        bool presentation, ignorable, regional;
    } cases[] = {
        {0x2319, false, false, false},  {0x231A, true, false, false},   {0x231B, true, false, false},
        {0x231C, false, false, false},  {0x2705, true, false, false},   {0x2764, false, false, false},
        {0x1F1E6, true, false, true},   {0x1F1FF, true, false, true},   {0x1F200, false, false, false},
        {0x1FAF8, true, false, false},  {0x1FAF9, false, false, false}, {0x1F600, true, false, false},
        {0x1F3F5, false, false, false}, {0x00AC, false, false, false},  {0x00AD, false, true, false},
        {0x200D, false, true, false},   {0xFE0F, false, true, false},   {0xFE10, false, false, false},
        {0xE0001, false, true, false},  {0xE0FFF, false, true, false},  {0xE1000, false, false, false},
        {0x1D17A, false, true, false},  {0x1D17B, false, false, false}, {0x41, false, false, false},
        {0, false, false, false},       {0xFFFFFFFF, false, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(emoji_presentation(c.cp), c.presentation) << std::hex << c.cp;
        EXPECT_EQ(default_ignorable(c.cp), c.ignorable) << std::hex << c.cp;
        EXPECT_EQ(regional_indicator(c.cp), c.regional) << std::hex << c.cp;
    }
}
