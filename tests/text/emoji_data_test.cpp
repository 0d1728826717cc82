// The Unicode emoji tables: boundaries of every range kind, and a check of the tables against
// the Unicode data files of the installed unicode-data package where those agree.
#include "text/emoji_data.h"

#include <gtest/gtest.h>

using namespace emoji_data;

// The cases stand on both sides of range edges: 0x2319 is out and 0x231A in, 0x231B is in and
// 0x231C out, so a bound moved by one in the table fails here. 0 and 0xFFFFFFFF check that the
// lookups answer false at the ends of uint32_t, far above the last code point 0x10FFFF.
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

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code points of one property in a Unicode data file ("XXXX..YYYY ; Property # ...").
std::vector<bool> property_of(const std::string& path, const std::string& prop, bool* found) {
    // One flag for each code point up to 0x10FFFF. If the file does not open they all stay false,
    // so callers must look at *found before comparing.
    std::vector<bool> in(0x110000, false);
    std::ifstream f(path);
    *found = bool(f);
    std::string line;
    while (std::getline(f, line)) {
        size_t semi = line.find(';');
        // The npos test matters: npos + 1 wraps to 0, and the whole line would then be taken for
        // the property name.
        if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
        std::string name = line.substr(semi + 1);
        name = name.substr(0, name.find('#'));
        std::istringstream ns(name);
        std::string word;
        ns >> word;
        if (word != prop) continue;
        // stoul stops at the first character that is not a hex digit, so "231A..231B ; X" gives
        // 0x231A. A line with a single code point keeps b equal to a.
        uint32_t a = std::stoul(line, nullptr, 16), b = a;
        size_t dots = line.find("..");
        // Dots after the semicolon belong to the trailing comment, not to the range.
        if (dots != std::string::npos && dots < semi) b = std::stoul(line.substr(dots + 2), nullptr, 16);
        for (uint32_t c = a; c <= b && c < in.size(); c++) in[c] = true;
    }
    return in;
}

}  // namespace

TEST(EmojiData, DefaultIgnorableMatchesTheCharacterDatabase) {
    // Unicode 15.0 (unicode-data); the property did not change in 16.0.
    bool found;
    auto dicp = property_of("/usr/share/unicode/DerivedCoreProperties.txt", "Default_Ignorable_Code_Point", &found);
    if (!found) GTEST_SKIP() << "unicode-data is not installed";
    uint32_t diffs = 0, first = 0;
    for (uint32_t c = 0; c < 0x110000; c++) {
        // diffs++ yields 0 only at the first mismatch, so first keeps the lowest differing code
        // point while diffs goes on counting.
        if (default_ignorable(c) != dicp[c] && diffs++ == 0) first = c;
    }
    EXPECT_EQ(diffs, 0u) << std::hex << first;
}

TEST(EmojiData, PresentationAgainstUnicode15) {
    // The installed emoji data is Unicode 15.0; the table is 16.0. The code points 16.0 gave
    // emoji presentation are the only differences allowed.
    const std::set<uint32_t> added_in_16 = {0x1FA89, 0x1FA8F, 0x1FABE, 0x1FAC6, 0x1FADC, 0x1FADF, 0x1FAE9};
    bool found;
    auto ep = property_of("/usr/share/unicode/emoji/emoji-data.txt", "Emoji_Presentation", &found);
    if (!found) GTEST_SKIP() << "unicode-data is not installed";
    std::vector<uint32_t> unexpected;
    for (uint32_t c = 0; c < 0x110000; c++) {
        // The allowance works one way: a listed code point may be set in the table and clear in
        // the file. One that the file has and the table lacks is always reported.
        if (emoji_presentation(c) != ep[c] && !(emoji_presentation(c) && added_in_16.count(c))) unexpected.push_back(c);
    }
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " differ, first U+" << std::hex
                                    << (unexpected.empty() ? 0 : unexpected[0]);
    // The loop above only tolerates the additions; this one requires each of them to be in the
    // table.
    for (uint32_t c : added_in_16) EXPECT_TRUE(emoji_presentation(c)) << std::hex << c;
}
