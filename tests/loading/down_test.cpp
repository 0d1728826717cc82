/*
 * Checks how a download gets its name, folder, contents and report line. The tests that write do
 * so in a temporary directory, mostly through save(), which turns the outcome of dl_save into a
 * path or an empty string, and read the result back with slurp(). Naming, folder choice and report
 * are checked on buffers in memory. Process-wide settings matter here: the umask decides the file
 * modes, and the file size limit is lowered only in a forked child.
 */
#include "loading/down.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/args.h"

namespace {

// The destructor removes the directory also when an ASSERT leaves the test early.
struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/down_test_XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() { (void)std::system(("rm -rf " + path).c_str()); }
};

std::string save(const std::string& folder, const std::string& name, const std::string& data) {
    char out[down::PATH_CAP];
    // Starts at a value other than 0, so the check after a refusal proves that dl_save itself
    // cleared the length.
    uint64_t n = 99;
    uint8_t ok = down::dl_save(folder.data(), folder.size(), name.data(), name.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), data.size(), out, sizeof out, &n);
    if (!ok) {
        EXPECT_EQ(n, 0u);
        return "";
    }
    // The left side reads up to the first NUL, so equality shows that the path is terminated and
    // that n leaves the terminator out.
    EXPECT_EQ(std::string(out).size(), n);
    return std::string(out, n);
}

std::string slurp(const std::string& p) {
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return "<none>";
    std::string s;
    // An int, since a char could not tell EOF from the byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) s += char(c);
    std::fclose(f);
    return s;
}

TEST(Down, NumberedNames) {
    // The number goes before the last dot only, and the extension comes out in lower case. An
    // overlong extension counts as part of the name, so the number follows it. In .bashrc the part
    // before the dot is empty, which leaves the leading space.
    struct Case {
        const char* name;
        uint32_t k;
        const char* out;
    } cases[] = {
        {"a.zip", 2, "a (2).zip"},
        {"Report.PDF", 2, "Report (2).pdf"},
        {"README", 3, "README (3)"},
        {"x.tar.gz", 999, "x.tar (999).gz"},
        {"a.verylongextension", 2, "a.verylongextension (2)"},
        {".bashrc", 2, " (2).bashrc"},
    };
    for (const auto& c : cases) {
        char out[down::NAME_CAP];
        uint64_t n = down::numbered(c.name, std::string(c.name).size(), c.k, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.out);
    }
    char small[8];
    // "abcd (2)" is exactly 8 characters and is refused, so a result must be shorter than the
    // buffer. "ab (2).zip" would need 10, but "ab (2)" with its 6 fits.
    EXPECT_EQ(down::numbered("abcd", 4, 2, small, sizeof small), 0u);
    EXPECT_EQ(down::numbered("ab.zip", 6, 2, small, sizeof small), 6u);  // the extension is left off
}

TEST(Down, FolderFromTheEnvironment) {
    char out[down::PATH_CAP];
    // HOMER only begins like HOME and must not match; of the two HOME entries the first counts.
    const char* env[] = {"HOMER=x", "HOME=/home/u", "HOME=/second", nullptr};
    // The expected value depends on the machine: where /sdcard/Download exists it wins over HOME,
    // and the fallbacks below cannot be reached.
    std::string want = down::dl_exists("/sdcard/Download", 16) ? "/sdcard/Download" : "/home/u/Downloads";
    // The call fills `out` before the string constructor reads it, as arguments are evaluated
    // first.
    EXPECT_EQ(std::string(out, down::dl_default_dir(env, out, sizeof out)), want);
    if (!down::dl_exists("/sdcard/Download", 16)) {
        const char* none[] = {"PATH=/bin", nullptr};
        EXPECT_EQ(std::string(out, down::dl_default_dir(none, out, sizeof out)), "./downloads");
        EXPECT_EQ(std::string(out, down::dl_default_dir(nullptr, out, sizeof out)), "./downloads");
        const char* empty[] = {"HOME=", nullptr};
        EXPECT_EQ(std::string(out, down::dl_default_dir(empty, out, sizeof out)), "./downloads");
    }
    EXPECT_EQ(tamrel_app::umgebung(env, "HOME", 4), std::string("/home/u"));
    EXPECT_EQ(tamrel_app::umgebung(env, "HOM", 3), nullptr);
}

TEST(Down, SavesExclusivelyWithNumbersAndMode) {
    Dir d;
    // The modes checked below hold under this mask. An inherited 077 would turn 0644 into 0600.
    umask(022);
    // Neither home nor Downloads exists yet, so the first save has to create both levels.
    const std::string folder = d.path + "/home/Downloads";
    EXPECT_EQ(save(folder, "a.zip", "one"), folder + "/a.zip");
    EXPECT_EQ(save(folder, "a.zip", "two"), folder + "/a (2).zip");
    EXPECT_EQ(save(folder + "/", "a.zip", "three"), folder + "/a (3).zip");
    EXPECT_EQ(slurp(folder + "/a.zip"), "one");
    EXPECT_EQ(slurp(folder + "/a (2).zip"), "two");
    EXPECT_EQ(save(folder, "README", ""), folder + "/README");
    // The empty README still occupies its name, so the next one is numbered.
    EXPECT_EQ(save(folder, "README", "x"), folder + "/README (2)");
    EXPECT_EQ(slurp(folder + "/README"), "");
    struct stat st{};
    ASSERT_EQ(stat((folder + "/a.zip").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // An existing link is never followed or overwritten.
    ASSERT_EQ(symlink((d.path + "/target").c_str(), (folder + "/l.txt").c_str()), 0);
    // The link points to a target that does not exist. A test for existence that follows links
    // would find the name free, and opening it for writing would create the target.
    EXPECT_EQ(save(folder, "l.txt", "x"), folder + "/l (2).txt");
    EXPECT_EQ(slurp(d.path + "/target"), "<none>");
}

TEST(Down, RefusesNamesThatLeaveTheFolder) {
    Dir d;
    for (const char* name : {"", ".", "..", "../x", "a/b", "/etc/x"}) EXPECT_EQ(save(d.path, name, "x"), "") << name;
    FILE* f = std::fopen((d.path + "/file").c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    EXPECT_EQ(save(d.path + "/file/sub", "a", "x"), "");  // a folder below a file
}

TEST(Down, FailedWriteRemovesThePartialFile) {
    Dir d;
    // The size limit would hold for the rest of the process, so it is set in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write past 100 of the 5000
        // bytes fail with an error that dl_save can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string big(5000, 'x');
        char out[down::PATH_CAP];
        uint64_t n = 0;
        uint8_t ok = down::dl_save(d.path.data(), d.path.size(), "big.bin", 7,
                                   reinterpret_cast<const uint8_t*>(big.data()), big.size(), out, sizeof out, &n);
        // _exit runs no destructors, so the child's copy of `d` does not delete the directory that
        // the parent still examines. The exit status carries the result.
        _exit(ok == 0 && n == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(d.path + "/big.bin"), "<none>");
    struct stat st{};
    EXPECT_EQ(stat(d.path.c_str(), &st), 0);
}

TEST(Down, ReportLine) {
    Buf b;
    mem::buf_init(b);
    // The numbers after the strings are their lengths. Both reports are appended to one buffer,
    // and only the last argument 1 adds the line about the changed ending.
    down::dl_report(b, "a.zip", 5, "/h/Downloads/a.zip", 18, 1234, 0);
    down::dl_report(b, "setup.exe.download", 18, "/d/setup.exe.download", 21, 0, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.ptr), b.len),
              "Datei a.zip gespeichert unter /h/Downloads/a.zip, 1234 Oktett\n"
              "Datei setup.exe.download gespeichert unter /d/setup.exe.download, 0 Oktett\n"
              "Hinweis: die Endung war ausfuehrbar und wurde entschaerft (.download)\n");
    mem::buf_free(b);
}

}  // namespace
