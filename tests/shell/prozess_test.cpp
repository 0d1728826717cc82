// The browser as a process: exit statuses, signals and the image path, run on the built binary
// with a temporary HOME and no display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Ende {
    int status = -1;   // the exit status, or -1 when killed by a signal or timed out
    int signal = 0;
    bool timed_out = false;
    double seconds = 0;
    std::string out, err;
};

std::string read_all(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Prozess : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/tamrel-prozess-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        mkdir((dir + "/home").c_str(), 0700);
        std::ofstream(dir + "/seite.html") << "<!doctype html><title>T</title><p>Hallo</p>";
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }

    // Runs the browser with args; env entries ("NAME=value", or "NAME" to unset) on top of HOME
    // set to the temporary home and DISPLAY unset. `during` runs once the process started.
    Ende run(const std::vector<std::string>& args, int timeout_ms = 20000, const std::vector<std::string>& env = {},
             int signal_after_ms = -1, int sig = SIGTERM, const std::function<void(pid_t)>& before_signal = {}) {
        Ende e;
        const std::string out = dir + "/stdout", err = dir + "/stderr";
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int r = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(r, 2);
            const int z = open("/dev/null", O_RDONLY);
            dup2(z, 0);
            setenv("HOME", (dir + "/home").c_str(), 1);
            unsetenv("DISPLAY");
            for (const std::string& v : env) {
                const auto eq = v.find('=');
                if (eq == std::string::npos) unsetenv(v.c_str());
                else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
            }
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(TAMREL_BIN));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TAMREL_BIN, argv.data());
            _exit(127);
        }
        bool signalled = false;
        int st = 0;
        for (;;) {
            const pid_t w = waitpid(pid, &st, WNOHANG);
            if (w == pid) break;
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (!signalled && signal_after_ms >= 0 && ms >= signal_after_ms) {
                if (before_signal) before_signal(pid);
                kill(pid, sig);
                signalled = true;
            }
            if (ms > timeout_ms) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
                e.timed_out = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!e.timed_out && WIFEXITED(st)) e.status = WEXITSTATUS(st);
        if (WIFSIGNALED(st)) e.signal = WTERMSIG(st);
        e.out = read_all(out);
        e.err = read_all(err);
        return e;
    }

    std::vector<std::string> batch(const std::string& image, std::vector<std::string> more = {}) {
        std::vector<std::string> a = {dir + "/seite.html", "-", "0", image, "--update=a"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

TEST_F(Prozess, ImageReplacesOnlyARegularFileOrAMissingName) {
    // A missing name and a regular file are written.
    Ende e = run(batch(dir + "/neu.ppm"));
    EXPECT_EQ(e.status, 0) << e.err;
    std::ofstream(dir + "/alt.ppm") << "alt";
    e = run(batch(dir + "/alt.ppm"));
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(read_all(dir + "/alt.ppm").substr(0, 2), "P6");

    // A symbolic link (to a file, and dangling) is refused, and neither it nor its target changes.
    std::ofstream(dir + "/ziel") << "bleibt";
    ASSERT_EQ(symlink((dir + "/ziel").c_str(), (dir + "/verweis.ppm").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/nirgends").c_str(), (dir + "/leer.ppm").c_str()), 0);
    for (const char* name : {"/verweis.ppm", "/leer.ppm"}) {
        e = run(batch(dir + name));
        EXPECT_EQ(e.status, 5) << name;
        EXPECT_NE(e.err.find("the image path is a symbolic link"), std::string::npos) << e.err;
        struct stat st{};
        ASSERT_EQ(lstat((dir + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    EXPECT_EQ(read_all(dir + "/ziel"), "bleibt");
    struct stat st{};
    EXPECT_NE(stat((dir + "/nirgends").c_str(), &st), 0);

    // A FIFO neither hangs the start nor is replaced; a device is refused.
    ASSERT_EQ(mkfifo((dir + "/rohr.ppm").c_str(), 0600), 0);
    e = run(batch(dir + "/rohr.ppm"), 5000);
    EXPECT_FALSE(e.timed_out);
    EXPECT_EQ(e.status, 5);
    EXPECT_NE(e.err.find("the image path is not a regular file"), std::string::npos) << e.err;
    ASSERT_EQ(lstat((dir + "/rohr.ppm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    e = run(batch("/dev/null"), 5000);
    EXPECT_EQ(e.status, 5);
    EXPECT_NE(e.err.find("the image path is not a regular file"), std::string::npos) << e.err;

    // A directory, and nothing is left beside the targets.
    e = run(batch(dir));
    EXPECT_EQ(e.status, 5);
    EXPECT_NE(e.err.find("the image path is a directory"), std::string::npos) << e.err;
    EXPECT_EQ(system(("ls '" + dir + "' | grep -q '\\.tmp$'").c_str()) == 0, false);
}

}  // namespace

namespace {

// SIGTERM and SIGINT end a batch run waiting out a long quiet time at once, with status 0.
TEST_F(Prozess, SignalsEndABatchRunAtOnce) {
    for (int sig : {SIGTERM, SIGINT}) {
        const Ende e = run(batch(dir + "/s.ppm", {"--ruhezeit=600000"}), 15000, {}, 1000, sig);
        EXPECT_FALSE(e.timed_out) << sig;
        EXPECT_EQ(e.signal, 0) << sig;
        EXPECT_EQ(e.status, 0) << sig << e.err;
        EXPECT_LT(e.seconds, 3.0) << sig;
    }
}

}  // namespace

namespace {

// The exit statuses a person meets: bad arguments, an unreadable page, an image that cannot be
// written, and the normal end.
TEST_F(Prozess, ExitStatuses) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{dir + "/seite.html", "-", "0", dir + "/a.ppm", "--groesse=abc"}, 2, "--groesse= takes WxH"},
        {{dir + "/seite.html", "-", "0", dir + "/a.ppm", "--groesse=20000x10"}, 2, "at most 16384"},
        {{dir + "/fehlt.html", "-", "0", dir + "/a.ppm"}, 3, "fehlt.html"},
        {{dir, "-", "0", dir + "/a.ppm"}, 3, ""},
        {{dir + "/seite.html", "-", "0", dir + "/kein/a.ppm"}, 5, "cannot write the image"},
        {{dir + "/seite.html", "-", "0", dir + "/a.png"}, 0, "wrote"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = c.args;
        a.push_back("--update=a");
        const Ende e = run(a);
        EXPECT_EQ(e.status, c.status) << a[0] << " " << a[3] << "\n" << e.err;
        EXPECT_NE((e.err + e.out).find(c.says), std::string::npos) << e.err;
    }
}

}  // namespace

namespace {

// A named display that cannot be opened ends a window run at once with 95 and the reason; the
// profile lock is not held, so the next run gets it.
TEST_F(Prozess, UnopenableDisplayEndsTheWindowRun) {
    const Ende e = run({dir + "/seite.html", "-", "0", "--update=a"}, 10000, {"DISPLAY=:4711"});
    EXPECT_FALSE(e.timed_out);
    EXPECT_EQ(e.status, 95) << e.err;
    EXPECT_NE(e.err.find("the display cannot be opened"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find(":4711"), std::string::npos) << e.err;
    // Without DISPLAY the run draws off-screen and its turn budget ends it.
    const Ende off = run({dir + "/seite.html", "-", "3", "--update=a"}, 10000);
    EXPECT_EQ(off.status, 0) << off.err;
}

}  // namespace

namespace {

// CPU time of a process in clock ticks (user and system), -1 when it cannot be read.
long cpu_ticks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; i++) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// A run with a turn budget sleeps between turns (at most 50 ms), instead of spinning through them.
TEST_F(Prozess, TurnBudgetDoesNotSpin) {
    long late = -1;
    const Ende e = run({dir + "/seite.html", "-", "1000000", "--update=a"}, 15000, {}, 2500, SIGTERM, [&](pid_t pid) {
        late = cpu_ticks(pid);
    });
    EXPECT_EQ(e.status, 0) << e.err;
    ASSERT_GE(late, 0);
    // Start-up (fonts, the first page) costs some; a spinning loop would use about 250 ticks.
    EXPECT_LT(late, 120) << "ticks in 2.5 s";
}

}  // namespace

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>

namespace {

// "--dump=" is written by every frame, not only at the end of the run.
TEST_F(Prozess, DumpIsWrittenWhileTheWindowRuns) {
    const std::string dump = dir + "/dump.ppm";
    bool there = false;
    const Ende e = run({dir + "/seite.html", "-", "0", "--update=a", "--dump=" + dump}, 15000, {}, 2000, SIGTERM,
                       [&](pid_t) { there = read_all(dump).substr(0, 2) == "P6"; });
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(there);
}

// A server on loopback that answers every request with a small page and keeps the User-Agents.
struct UaServer {
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<std::string> agents;
    std::thread t;
    UaServer() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        listen(fd, 16);
        t = std::thread([this] {
            while (!stop) {
                const int c = accept(fd, nullptr, nullptr);
                if (c < 0) break;
                std::string req;
                char b[4096];
                while (req.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t r = recv(c, b, sizeof b, 0);
                    if (r <= 0) break;
                    req.append(b, size_t(r));
                }
                const auto at = req.find("\r\nUser-Agent: ");
                if (at != std::string::npos) {
                    std::lock_guard<std::mutex> g(m);
                    agents.push_back(req.substr(at + 14, req.find("\r\n", at + 2) - at - 14));
                }
                const std::string body = "<!doctype html><title>UA</title><p>ua";
                const std::string resp = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                (void)!send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~UaServer() {
        stop = true;
        shutdown(fd, SHUT_RDWR);
        close(fd);
        t.join();
    }
    std::string first() {
        std::lock_guard<std::mutex> g(m);
        return agents.empty() ? "" : agents[0];
    }
    void clear() {
        std::lock_guard<std::mutex> g(m);
        agents.clear();
    }
};

// A batch render sends the User-Agent a window run sends, and "--kennung=eigen" changes it in both.
TEST_F(Prozess, BatchAndWindowRunsNameThemselvesAlike) {
    UaServer s;
    const std::string url = "http://127.0.0.1:" + std::to_string(s.port) + "/";
    std::string agent[2][2];  // [eigen][window]
    for (int eigen = 0; eigen < 2; eigen++) {
        for (int window = 0; window < 2; window++) {
            s.clear();
            std::vector<std::string> a = window ? std::vector<std::string>{url, "-", "0", "--update=a"}
                                                : std::vector<std::string>{url, "-", "0", dir + "/ua.ppm", "--update=a"};
            if (eigen) a.push_back("--kennung=eigen");
            const Ende e = run(a, 15000, {}, window ? 2000 : -1);
            EXPECT_EQ(e.status, 0) << e.err;
            agent[eigen][window] = s.first();
        }
    }
    EXPECT_FALSE(agent[0][0].empty());
    EXPECT_EQ(agent[0][0], agent[0][1]);
    EXPECT_EQ(agent[1][0], agent[1][1]);
    EXPECT_NE(agent[0][0], agent[1][0]);
}

}  // namespace

namespace {

// "--text=" is written by a window run too, when its turn budget ends it and when SIGTERM does.
TEST_F(Prozess, TextOfAWindowRun) {
    const std::string text = dir + "/seite.txt";
    Ende e = run({dir + "/seite.html", "-", "30", "--update=a", "--text=" + text});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(read_all(text).find("Hallo"), std::string::npos);
    unlink(text.c_str());
    e = run({dir + "/seite.html", "-", "0", "--update=a", "--text=" + text}, 15000, {}, 1500);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(read_all(text).find("Hallo"), std::string::npos);
}

}  // namespace

namespace {

// "--balken=" holds the head row's load bar at its value: the frames differ from a run without it.
TEST_F(Prozess, BarSwitchDrawsTheBar) {
    std::string frames[2];
    for (int with = 0; with < 2; with++) {
        const std::string dump = dir + "/bar" + std::to_string(with) + ".ppm";
        std::vector<std::string> a = {dir + "/seite.html", "-", "20", "--update=a", "--dump=" + dump};
        if (with) a.push_back("--balken=50");
        const Ende e = run(a);
        EXPECT_EQ(e.status, 0) << e.err;
        frames[with] = read_all(dump);
        ASSERT_GT(frames[with].size(), 100u);
    }
    EXPECT_EQ(frames[0].size(), frames[1].size());
    EXPECT_NE(frames[0], frames[1]);
}

}  // namespace

namespace {

// The report's heap lines: "--halde=" (on by default) collects before they are written.
uint64_t report_value(const std::string& out, const std::string& name) {
    const auto at = out.find(name);
    if (at == std::string::npos) return UINT64_MAX;
    return std::stoull(out.substr(at + name.size()));
}

TEST_F(Prozess, HeapLinesCollectFirstUnlessHaldeIsOff) {
    uint64_t laeufe[2], bytes[2];
    for (int off = 0; off < 2; off++) {
        std::vector<std::string> more = {"--zeit=1"};
        if (off) more.push_back("--halde=0");
        const Ende e = run(batch(dir + "/bild.ppm", more));
        ASSERT_EQ(e.status, 0) << e.err;
        laeufe[off] = report_value(e.out, "HALDE laeufe ");
        bytes[off] = report_value(e.out, "HALDE bytes ");
        ASSERT_NE(laeufe[off], UINT64_MAX) << e.out;
        ASSERT_NE(bytes[off], UINT64_MAX) << e.out;
    }
    EXPECT_EQ(laeufe[0], laeufe[1] + 1);
    EXPECT_LE(bytes[0], bytes[1]);
}

}  // namespace

namespace {

// The frame report ("--zeit="): the load's first frame serves as the page's picture, unless
// "--freshframe=0" asks for it to be painted again; "--laut=" notes every frame after the load.
TEST_F(Prozess, FirstFrameIsReusedUnlessFreshframeIsOff) {
    uint64_t reuses[2], bands[2], frames[2];
    for (int off = 0; off < 2; off++) {
        std::vector<std::string> a = {dir + "/seite.html", "-", "20", "--update=a", "--zeit=1", "--laut=1"};
        if (off) a.push_back("--freshframe=0");
        const Ende e = run(a);
        ASSERT_EQ(e.status, 0) << e.err;
        reuses[off] = report_value(e.out, "BILD erstbild_wieder ");
        bands[off] = report_value(e.out, "BILD band_ohne_bild ");
        frames[off] = report_value(e.out, "BILD frames ");
        ASSERT_NE(reuses[off], UINT64_MAX) << e.out;
        // A frame after the load: the script tail's (cause 1) or a later one.
        EXPECT_NE(e.out.find("\nFRAME "), std::string::npos) << e.out;
    }
    EXPECT_EQ(reuses[0], 1u);
    EXPECT_EQ(reuses[1], 0u);
    // The page painted again. A loaded machine may add an expose frame to either run, so the
    // counts are compared per frame shown rather than exactly.
    EXPECT_GE(bands[1], 1u);
    EXPECT_GE(int64_t(bands[1]) - int64_t(frames[1]), int64_t(bands[0]) - int64_t(frames[0]));
}

}  // namespace
