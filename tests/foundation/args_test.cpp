/*
 * Runs three argument helpers over tables of inputs and wanted results: a file name placed beside
 * the program's path, a colour and a theme mode.
 */
#include "foundation/args.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tamrel_app;

TEST(Args, BesideTheProgram) {
    const struct {
        const char* exe;  // null: no argument 0
        const char* want;
    } cases[] = {
        {"/usr/lib/tamrel/tamrel", "/usr/lib/tamrel/trust.pem"},
        {"C:\\Programme\\Tamrel\\tamrel.exe", "C:\\Programme\\Tamrel\\trust.pem"},
        {"./bin\\x/tamrel", "./bin\\x/trust.pem"},
        {"tamrel", "trust.pem"},
        {nullptr, "trust.pem"},
    };
    Buf out{};
    // The buffer starts filled and is reused for each case, so the comparison holds only if
    // neben_exe replaces the old contents.
    mem::buf_append(out, "old", 3);
    for (const auto& c : cases) {
        const char* argv[] = {c.exe};
        neben_exe(ArgBlock{c.exe ? 1u : 0u, argv}, "trust.pem", 9, out);
        // Stops on an empty buffer, where len - 1 would wrap; the length counts the closing zero.
        ASSERT_GT(out.len, 0u);
        EXPECT_EQ(out.ptr[out.len - 1], 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.ptr)), c.want);
    }
    mem::buf_free(out);
}

// A # is skipped even mid-text and six hex digits must remain; failure is -1 because 0 is black.
TEST(Args, ColourValues) {
    const struct {
        const char* text;
        int64_t want;
    } cases[] = {
        {"#1a2B3c", 0x1A2B3C}, {"1a2b3c", 0x1A2B3C}, {"1a#2b3c", 0x1A2B3C}, {"#FF8800", 0xFF8800},
        {"ff8800#", 0xFF8800}, {"#abc", -1},         {"#12345678", -1},      {"1234567", -1},
        {"12345", -1},         {"12 345", -1},       {"gg0000", -1},         {"", -1},
        {"000000", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(farbe_von(c.text, strlen(c.text)), c.want) << c.text;
}

// Unrecognised or empty text gives 0, the same as "system".
TEST(Args, ThemeMode) {
    const struct {
        const char* text;
        uint32_t want;
    } cases[] = {{"Dark", 2}, {"d", 2}, {"dunkel", 2}, {"light", 1}, {"Licht", 1},
                 {"system", 0}, {"hell", 0}, {"", 0}, {"1", 0}};
    for (const auto& c : cases) EXPECT_EQ(theme_modus(c.text, strlen(c.text)), c.want) << c.text;
}

}  // namespace
