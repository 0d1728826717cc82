#include "profile/storage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "profile/sync.h"

namespace {

const uint8_t* B(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string body_with(const std::string& url, uint64_t time) {
    return "{\"eintraege\":[{\"url\":\"" + url + "\",\"zeit\":" + std::to_string(time) + "}],\"grabsteine\":[]}";
}
std::string file_of(const std::string& gen_rev, const std::string& body) {
    return "TAMREL-ABLAGE 1" + gen_rev + "\n" + body + "\nENDE " + std::to_string(body.size()) + "\n";
}

struct StorageTest : ::testing::Test {
    std::string dir, base;
    RecordStore s{};
    void SetUp() override {
        char tmpl[] = "/tmp/storage_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        base = dir + "/verlauf";
        storage::storage_gen_reset(0);
        ASSERT_TRUE(store::record_new(s).ok());
    }
    void TearDown() override {
        store::record_free(s);
        (void)system(("rm -rf '" + dir + "'").c_str());
    }
    uint8_t save(RecordStore& st) { return storage::storage_save(st, B(base), base.size()); }
    uint8_t load(RecordStore& st) { return storage::storage_load(st, B(base), base.size()); }
    uint64_t gen_of(const std::string& path) {
        uint64_t g = 0;
        return storage::pruefen(path.c_str(), g) ? g : ~uint64_t(0);
    }
    std::string url0(const RecordStore& st) {
        return {reinterpret_cast<const char*>(store::record_url(st, 0)), store::record_urln(st, 0)};
    }
};

TEST_F(StorageTest, FreshProfileThenFirstSaveGoesToTwo) {
    EXPECT_EQ(0, load(s));
    EXPECT_EQ(0u, s.count);
    store::record_set(s, B("https://a/"), 10, B("A"), 1, 5);
    s.rev = 42;
    ASSERT_EQ(1, save(s));
    EXPECT_FALSE(exists(base + ".1"));
    EXPECT_EQ(1u, gen_of(base + ".2"));
    std::string bytes = slurp(base + ".2");
    Buf body{};
    recsync::record_to_json(s, body);
    std::string json(reinterpret_cast<const char*>(body.ptr), body.len);
    mem::buf_free(body);
    EXPECT_EQ("TAMREL-ABLAGE 1 1 42\n" + json + "\nENDE " + std::to_string(json.size()) + "\n", bytes);
    struct stat st;
    ASSERT_EQ(0, stat((base + ".2").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_FALSE(exists(base + ".2.neu"));
    // A leftover temporary name that is a link to another file: the link goes, the file stays.
    spit(dir + "/fremd", "fremd");
    ASSERT_EQ(0, symlink((dir + "/fremd").c_str(), (base + ".1.neu").c_str()));
    ASSERT_EQ(1, save(s));
    EXPECT_EQ("fremd", slurp(dir + "/fremd"));
    ASSERT_EQ(0, lstat((base + ".1").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    RecordStore t{};
    ASSERT_TRUE(store::record_new(t).ok());
    ASSERT_EQ(1, load(t));
    EXPECT_EQ(1u, t.count);
    EXPECT_EQ(42u, t.rev);
    EXPECT_EQ(0, t.dirty);
    store::record_free(t);
}

TEST_F(StorageTest, ChoosesTheValidNewestCopy) {
    struct Case {
        const char* name;
        std::string one, two;  // file contents; "" for no file
        uint8_t result;
        const char* url;  // the URL of the record that loads
        uint64_t gen_at_least;
    };
    const Case cases[] = {
        {"greater generation", file_of(" 8 0", body_with("one", 1)), file_of(" 7 0", body_with("two", 1)), 1, "one", 8},
        {"equal generations take .1", file_of(" 5 0", body_with("one", 1)), file_of(" 5 0", body_with("two", 1)), 1, "one", 5},
        {"trailer missing", file_of(" 2 0", body_with("one", 1)), "TAMREL-ABLAGE 1 3 0\n" + body_with("two", 1), 1, "one", 2},
        {"body length wrong", file_of(" 2 0", body_with("one", 1)),
         "TAMREL-ABLAGE 1 3 0\n" + body_with("two", 1) + "\nENDE 5\n", 1, "one", 2},
        {"bytes after the revision", "", file_of(" 4 0 x", body_with("two", 1)), 1, "two", 4},
        {"two blanks before numbers", "", file_of("  5  0", body_with("two", 1)), 1, "two", 5},
        {"tab before a number", "", file_of(" 5\t0", body_with("two", 1)), 0, "", 0},
        {"bad magic", "", "TAMREL-ABLAGE 2 4 0\n" + body_with("two", 1) + "\nENDE 54\n", 0, "", 0},
        // The newest whole file does not read: the older copy still does.
        {"newest body unreadable", file_of(" 3 0", body_with("one", 1)), file_of(" 9 0", "{\"eintraege\":[,]}"), 1, "one", 9},
        {"both unreadable", file_of(" 3 0", "{"), "garbage", 0, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)system(("rm -f '" + dir + "'/*").c_str());
        storage::storage_gen_reset(0);
        if (!c.one.empty()) spit(base + ".1", c.one);
        if (!c.two.empty()) spit(base + ".2", c.two);
        store::record_set(s, B("stale"), 5, B(""), 0, 1);
        ASSERT_EQ(c.result, load(s));
        EXPECT_GE(storage::storage_gen(), c.gen_at_least);
        if (c.result) {
            ASSERT_EQ(1u, s.count);
            EXPECT_EQ(c.url, url0(s));
        }
    }
}

TEST_F(StorageTest, UnreadableNewestIsSetAsideAndTheGoodCopyKept) {
    spit(base + ".1", file_of(" 3 7", body_with("good", 1)));
    std::string broken = file_of(" 9 0", "{\"eintraege\":[,]}");
    spit(base + ".2", broken);
    ASSERT_EQ(1, load(s));
    EXPECT_EQ(7u, s.rev);
    EXPECT_FALSE(exists(base + ".2"));
    EXPECT_EQ(broken, slurp(base + ".2.defekt"));
    // The next save must not go over the only good copy, and must be newer than anything seen.
    store::record_set(s, B("later"), 5, B(""), 0, 2);
    ASSERT_EQ(1, save(s));
    EXPECT_EQ(3u, gen_of(base + ".1"));
    EXPECT_GT(gen_of(base + ".2"), 9u);
    // Garbage everywhere: an empty store, both files kept aside.
    spit(base + ".1", "nonsense");
    spit(base + ".2", "");
    EXPECT_EQ(0, load(s));
    EXPECT_EQ(0u, s.count);
    EXPECT_EQ("nonsense", slurp(base + ".1.defekt"));
    EXPECT_TRUE(exists(base + ".2.defekt"));
    EXPECT_FALSE(exists(base + ".1"));
}

TEST_F(StorageTest, EachStoreAlternatesItsOwnFiles) {
    RecordStore other{};
    ASSERT_TRUE(store::record_new(other).ok());
    std::string other_base = dir + "/lesez";
    std::string last;
    for (int i = 0; i < 6; i++) {
        store::record_set(s, B("u" + std::to_string(i)), 2, B(""), 0, uint64_t(i));
        ASSERT_EQ(1, save(s));
        // Another store saved in between moves the shared counter on by one.
        ASSERT_EQ(1, storage::storage_save(other, B(other_base), other_base.size()));
        std::string now = gen_of(base + ".1") == ~uint64_t(0) || gen_of(base + ".2") > gen_of(base + ".1") ? "2" : "1";
        EXPECT_NE(last, now) << "save " << i;
        last = now;
    }
    store::record_free(other);
}

// A directory where the next copy belongs stops no save: the copy goes around it, into the other
// file, and loads after a restart; the blocked place is left as it is.
TEST_F(StorageTest, ABlockedSlotIsWrittenAround) {
    store::record_set(s, B("first"), 5, B(""), 0, 1);
    ASSERT_EQ(1, save(s));  // to .2
    ASSERT_EQ(0, mkdir((base + ".1").c_str(), 0700));  // the next target cannot be replaced
    ASSERT_EQ(0, mkdir((base + ".1/x").c_str(), 0700));
    for (int i = 0; i < 3; i++) {
        const std::string u = "second" + std::to_string(i);
        store::record_set(s, B(u), u.size(), B(""), 0, uint64_t(2 + i));
        EXPECT_EQ(1, save(s)) << i;
        EXPECT_FALSE(exists(base + ".1.neu"));
        EXPECT_FALSE(exists(base + ".2.neu"));
        RecordStore again{};
        ASSERT_TRUE(store::record_new(again).ok());
        storage::storage_gen_reset(0);
        ASSERT_EQ(1, load(again));
        EXPECT_EQ(uint64_t(2 + i), again.count);
        store::record_free(again);
    }
    struct stat st;
    ASSERT_EQ(0, stat((base + ".1").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A save that cannot be written anywhere says so, and the last good copy stays as it was.
TEST_F(StorageTest, FailedSaveNeverTouchesTheLastGoodCopy) {
    store::record_set(s, B("first"), 5, B(""), 0, 1);
    ASSERT_EQ(1, save(s));  // to .2
    std::string good = slurp(base + ".2");
    for (const char* slot : {".1", ".2.neu", ".1.neu"}) ASSERT_EQ(0, mkdir((base + slot).c_str(), 0700)) << slot;
    ASSERT_EQ(0, mkdir((base + ".1/x").c_str(), 0700));
    ASSERT_EQ(0, mkdir((base + ".2.neu/x").c_str(), 0700));  // the temporary file cannot be made
    ASSERT_EQ(0, mkdir((base + ".1.neu/x").c_str(), 0700));
    store::record_set(s, B("second"), 6, B(""), 0, 2);
    EXPECT_EQ(0, save(s));
    EXPECT_EQ(0, save(s));
    EXPECT_EQ(good, slurp(base + ".2"));
}

// The generation is a serial number: a copy claiming 2^64 - 1 does not hide the saves after it,
// and a generation past 2^64 - 1 is no generation.
TEST_F(StorageTest, GenerationsCompareWithoutOverflow) {
    spit(base + ".1", file_of(" 18446744073709551615 0", body_with("alt", 1)));
    ASSERT_EQ(1, load(s));
    EXPECT_EQ("alt", url0(s));
    store::record_set(s, B("neu"), 3, B(""), 0, 2);
    ASSERT_EQ(1, save(s));  // generation 0, to .2
    for (int round = 0; round < 3; round++) {
        RecordStore again{};
        ASSERT_TRUE(store::record_new(again).ok());
        storage::storage_gen_reset(0);
        ASSERT_EQ(1, load(again));
        EXPECT_EQ(2u + uint64_t(round), again.count) << round;  // the later save, not the copy claiming the top
        store::record_free(again);
        store::record_set(s, B("r" + std::to_string(round)), 2, B(""), 0, uint64_t(3 + round));
        ASSERT_EQ(1, save(s));
    }
    (void)system(("rm -f '" + dir + "'/*").c_str());
    spit(base + ".1", file_of(" 18446744073709551616 0", body_with("zu", 1)));  // 2^64
    spit(base + ".2", file_of(" 4 0", body_with("vier", 1)));
    storage::storage_gen_reset(0);
    ASSERT_EQ(1, load(s));
    EXPECT_EQ("vier", url0(s));
    Buf img{};
    mem::buf_append(img, "99999999999999999999", 20);
    uint64_t pos = 0, v = 0;
    EXPECT_EQ(0, storage::read_number(img, pos, v));
    mem::buf_free(img);
}

// Only regular files are read: a FIFO in a store's place neither hangs the load nor counts.
TEST_F(StorageTest, AFifoIsNoCopyAndDoesNotBlock) {
    spit(base + ".2", file_of(" 3 0", body_with("gut", 1)));
    ASSERT_EQ(0, mkfifo((base + ".1").c_str(), 0600));
    ASSERT_EQ(1, load(s));  // returns at once: nothing opens the FIFO's other end
    EXPECT_EQ("gut", url0(s));
    Buf f{};
    EXPECT_EQ(0, storage::read_file((base + ".1").c_str(), f));
    mem::buf_free(f);
    ASSERT_EQ(0, symlink((base + ".2").c_str(), (dir + "/link").c_str()));
    EXPECT_EQ(0, storage::read_file((dir + "/link").c_str(), f));  // a link is not followed
    mem::buf_free(f);
    store::record_set(s, B("neu"), 3, B(""), 0, 2);
    EXPECT_EQ(1, save(s));
}

TEST(StoragePath, BuildPath) {
    char out[16];
    EXPECT_EQ(7u, storage::build_path(B("abcde"), 5, '1', out, 16));
    EXPECT_STREQ("abcde.1", out);
    EXPECT_EQ(14u, storage::build_path(B("abcdefghijkl"), 12, '2', out, 16));
    EXPECT_EQ(0u, storage::build_path(B("abcdefghijklm"), 13, '2', out, 16));
    EXPECT_EQ(0u, storage::build_path(B(std::string("ab\0c", 4)), 4, '2', out, 16));
}

// A child saves the history in a loop and reports each completed save through a pipe; it is killed
// at seeded random moments. Every kill must leave a store that loads with all records of the last
// completed save (and at most the one save that was under way).
TEST_F(StorageTest, KilledWhileSavingKeepsTheLastCompletedSave) {
    std::mt19937 rng(20261218);
    auto url = [](uint64_t i) { return "https://seite.example/" + std::to_string(i); };
    uint64_t done = 0;  // records in the last save a child reported
    for (int round = 0; round < 40; round++) {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        uint32_t saves = 1 + rng() % 4, spin = rng() % 200000;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RecordStore c{};
            if (!store::record_new(c).ok()) _exit(3);
            (void)load(c);
            for (uint64_t i = c.count;; i++) {
                std::string u = url(i), t = "Titel " + std::to_string(i);
                store::record_set(c, B(u), u.size(), B(t), t.size(), i + 1);
                if (!save(c)) _exit(4);
                uint64_t n = c.count;
                if (write(fds[1], &n, 8) != 8) _exit(5);
            }
        }
        close(fds[1]);
        for (uint32_t k = 0; k < saves; k++) {
            uint64_t n = 0;
            ASSERT_EQ(8, read(fds[0], &n, 8));
            done = n;
        }
        for (uint32_t i = 0; i < spin; i++) asm volatile("");
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // Saves that completed before the kill landed were reported too.
        uint64_t n = 0;
        while (read(fds[0], &n, 8) == 8) done = n;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);

        RecordStore t{};
        ASSERT_TRUE(store::record_new(t).ok());
        ASSERT_EQ(1, load(t)) << "round " << round;
        ASSERT_GE(t.count, done);
        ASSERT_LE(t.count, done + 1);
        for (uint64_t i = 0; i < t.count; i++) {
            ASSERT_EQ(url(i), std::string(reinterpret_cast<const char*>(store::record_url(t, i)), store::record_urln(t, i)));
            ASSERT_EQ(i + 1, store::record_time(t, i));
        }
        store::record_free(t);
    }
    EXPECT_FALSE(exists(base + ".1.defekt"));
    EXPECT_FALSE(exists(base + ".2.defekt"));
}

}  // namespace
