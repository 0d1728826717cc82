/*
 * Drives the window back end without a display: the event queue, key translation, the offscreen
 * surface and the updater child process. Events enter through push_ev, or from a signal through
 * pumpe, and r_next takes them out oldest first. An offscreen surface is opened, made at a size,
 * used and then closed. The input note and the updater name hold for the whole process, so the
 * tests that set them also reset them.
 */
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace backend;

struct Surface {
    WindowSurface s;
    // No destructor closes the surface, so a test that opens one calls r_close itself.
    Surface() { surface_new(s); }
};

TEST(EventRing, HoldsSixtyThreeAndDropsTheOldest) {
    Surface t;
    // 64 numbered events go into a queue that holds 63: number 1 is dropped and 2 to 64 remain.
    for (uint32_t i = 1; i <= 64; i++) push_ev(t.s, EV_KEY, i, 0, 0, 0);
    uint32_t k, a, x, y, st, n = 0, first = 0;
    while (r_next(t.s, &k, &a, &x, &y, &st)) {
        if (n++ == 0) first = a;
    }
    EXPECT_EQ(n, 63u);
    EXPECT_EQ(first, 2u);
    a = 777;
    EXPECT_FALSE(r_next(t.s, &k, &a, &x, &y, &st));
    EXPECT_EQ(a, 777u);  // untouched
}

TEST(EventRing, InputScanSeesOnlyKeysButtonsAndCharacters) {
    Surface t;
    push_ev(t.s, EV_EXPOSE, 0, 0, 0, 0);
    push_ev(t.s, EV_MOTION, 0, 5, 5, 0);
    EXPECT_FALSE(r_input_pending(t.s));
    push_ev(t.s, EV_CHAR, 'a', 0, 0, 0);
    EXPECT_TRUE(r_input_pending(t.s));
    EXPECT_TRUE(r_pending(t.s));
}

TEST(EventRing, InputPushesAreReported) {
    static int notes = 0;
    input_note_set([] { notes++; });
    Surface t;
    push_ev(t.s, EV_RESIZE, 0, 10, 10, 0);
    push_ev(t.s, EV_BUTTON, 1, 10, 10, 0);
    push_ev(t.s, EV_KEY, KEY_TAB, 0, 0, 0);
    input_note_set(nullptr);
    EXPECT_EQ(notes, 2);
}

TEST(KeyCodes, KeysymsMapToCodes) {
    const struct {
        uint64_t sym;
        uint32_t code;
    } cases[] = {{0xFF1B, 9},   {0xFF0D, 36},  {0xFF8D, 36},  {0xFF08, 22},  {0xFF09, 23},  {0xFF54, 116},
                 {0xFF52, 111}, {0xFF56, 117}, {0xFF55, 112}, {0xFF51, 113}, {0xFF53, 114}, {0xFF50, 110},
                 {0xFF57, 115}, {0xFFFF, 119}, {'=', 300},    {'+', 300},    {0xFFAB, 300}, {'-', 301},
                 {0xFFAD, 301}, {'0', 302},    {0xFFB0, 302}, {'a', 0},      {'1', 0},      {0xFFE3, 0}};
    for (const auto& c : cases) EXPECT_EQ(vkey(c.sym), c.code) << std::hex << c.sym;
}

TEST(KeyCodes, CharacterRule) {
    EXPECT_TRUE(char_pushed('a', 0));
    EXPECT_TRUE(char_pushed(1, MOD_CTRL));  // Ctrl+A
    EXPECT_FALSE(char_pushed(1, 0));
    // Ctrl lets 1 through but not these five: backspace, tab, return, escape and delete are
    // refused as characters.
    for (uint32_t c : {8u, 9u, 13u, 27u, 127u}) EXPECT_FALSE(char_pushed(c, MOD_CTRL)) << c;
    EXPECT_TRUE(char_pushed(0xD83D, 0));  // a surrogate travels as a unit
}

TEST(Offscreen, DrawsPresentsWaitsAndDumps) {
    Surface t;
    ASSERT_TRUE(r_open(t.s, false, true));
    EXPECT_EQ(t.s.kind, KIND_OFFSCREEN);
    ASSERT_TRUE(r_make(t.s, 4, 3));
    EXPECT_TRUE(r_fill(t.s, 0x00112233, 1, 1, 10, 10));
    EXPECT_TRUE(r_present(t.s));
    EXPECT_FALSE(r_maximise(t.s, 0, 5));
    EXPECT_EQ(t.s.width, 4u);
    // A wake-up ends an endless wait; nothing is queued by it.
    wake();
    // The wake comes before the wait, so it has to be remembered, or this call would never return.
    pumpe(t.s, -1);
    EXPECT_FALSE(r_pending(t.s));
    char path[] = "/tmp/backend_testXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Only the unique name is wanted; r_ppm has to create the file itself.
    unlink(path);
    // With no mask, the 0644 below is the mode r_ppm asks for; a mask of 022 would make 0666 look
    // the same.
    const mode_t old = umask(0);
    const bool ok = r_ppm(t.s, path);
    umask(old);
    ASSERT_TRUE(ok);
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(uint64_t(st.st_size), std::strlen("P6\n4 3\n255\n") + 4 * 3 * 3);
    FILE* f = std::fopen(path, "rb");
    std::string bytes(size_t(st.st_size), 0);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // Pixel (1, 1) is number 1 * 4 + 1 = 5, so it starts 15 bytes after the 11-byte header, red
    // first.
    const size_t px = std::strlen("P6\n4 3\n255\n") + (1 * 4 + 1) * 3;
    EXPECT_EQ(uint8_t(bytes[px]), 0x11);
    EXPECT_EQ(uint8_t(bytes[px + 2]), 0x33);
    unlink(path);
    r_close(t.s);
    EXPECT_FALSE(r_present(t.s));
}

TEST(Offscreen, SignalBecomesCloseEvent) {
    Surface t;
    ASSERT_TRUE(r_open(t.s, false, true));
    ASSERT_TRUE(r_make(t.s, 2, 2));
    ASSERT_TRUE(signals_install());
    raise(SIGTERM);
    pumpe(t.s, -1);
    uint32_t k = 0, a, x, y, st;
    ASSERT_TRUE(r_next(t.s, &k, &a, &x, &y, &st));
    EXPECT_EQ(k, EV_CLOSE);
    signal(SIGTERM, SIG_DFL);
    r_close(t.s);
}

// A stand-in updater beside the test program answers with the exit code it is given.
TEST(Updater, RunsBesideTheExecutableAndIsPolledOnce) {
    char path[4096];
    update_name_set("backend_test-updater.sh");
    ASSERT_TRUE(neben_exe(path, sizeof path, "backend_test-updater.sh"));
    FILE* f = std::fopen(path, "w");
    ASSERT_TRUE(f);
    // The exit code shows which argument was passed: a run with 0 sends --pruefen and gives 10, a
    // run with 1 gives 3.
    std::fputs("#!/bin/sh\n[ \"$1\" = --pruefen ] && exit 10\nexit 3\n", f);
    std::fclose(f);
    chmod(path, 0755);
    // -2 means there is no child to ask about, -1 that it is still running.
    EXPECT_EQ(r_update_poll(), -2);
    ASSERT_TRUE(r_update_run(0));
    EXPECT_FALSE(r_update_run(1));  // one at a time
    int64_t code = -1;
    // At most 2000 waits of 5 ms, about ten seconds, so a stuck child fails the test.
    for (int i = 0; i < 2000 && code == -1; i++) {
        code = r_update_poll();
        if (code == -1) usleep(5000);  // bounded polling for the child to end
    }
    EXPECT_EQ(code, 10);
    EXPECT_EQ(r_update_poll(), -2);
    ASSERT_TRUE(r_update_run(1));
    code = -1;
    for (int i = 0; i < 2000 && code == -1; i++) {
        code = r_update_poll();
        if (code == -1) usleep(5000);
    }
    EXPECT_EQ(code, 3);
    unlink(path);
    update_name_set("backend_test-missing");
    EXPECT_FALSE(r_update_run(0));
    char tiny[8];
    EXPECT_FALSE(neben_exe(tiny, sizeof tiny, "x"));  // a cut path is refused
    update_name_set(nullptr);
}

}  // namespace
