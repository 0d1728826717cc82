// Frames in the batch render: a local page frames a local page and one from a loopback server
// (python3's http.server, another origin); a page from that server frames its own origin and a
// local file. The page's load handler writes what it could read into the text output.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string read_all(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Binding with port 0 lets the kernel pick an unused one, which getsockname reads back. The socket
// is closed before the return so that python3 can bind the number; a failed socket or bind gives
// 0.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// A completed connect shows that the server is listening, not merely that its process exists.
bool port_open(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// What the page's load handler finds in its frames, written as the body's text.
const char* const REPORT =
    "<script>function get(id) { var f = document.getElementById(id), d = f.contentDocument, w = f.contentWindow;"
    " var r = d ? 'doc:' + d.body.textContent.trim() : 'nodoc'; try { w.document; r += ' open'; }"
    " catch (e) { r += ' ' + e.name; } return id + '=' + r; }"
    " addEventListener('load', function () { document.body.textContent ="
    " ['here', 'there', 'disk'].filter(function (i) { return document.getElementById(i); }).map(get).join(' | '); });"
    "</script>";

class RahmenBatch : public ::testing::Test {
protected:
    // Also the document root of the server, so one inner.html is reachable both as a local file
    // and under origin().
    std::string dir;
    int port = 0;
    pid_t server = -1;

    void SetUp() override {
        char t[] = "/tmp/rahmen_batch_XXXXXX";
        dir = mkdtemp(t);
        mkdir((dir + "/home").c_str(), 0700);
        std::ofstream(dir + "/inner.html") << "<p>inner page</p>";
        port = free_port();
        server = fork();
        if (server == 0) {
            const int z = open("/dev/null", O_RDWR);
            dup2(z, 1);
            dup2(z, 2);
            const std::string p = std::to_string(port);
            execlp("python3", "python3", "-m", "http.server", p.c_str(), "--bind", "127.0.0.1", "--directory",
                   dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waits about 5 s at most (200 pauses of 25 ms) and stops at the first accepted
        // connection. A server that never answers is reported by the assertion at the start of
        // each test, not here.
        for (int i = 0; i < 200 && !port_open(port); i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    void TearDown() override {
        // After a failed fork the value is -1, and kill would then signal every process the user
        // may reach. Waiting for the server's end leaves no zombie and finishes its use of the
        // directory before the removal.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        (void)std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

    // The text output of the batch render of the address.
    std::string render(const std::string& address) {
        const std::string text = dir + "/out.txt";
        // The path is the same for every call, so without this a render that writes nothing could
        // return the text of an earlier one.
        unlink(text.c_str());
        const pid_t pid = fork();
        if (pid == 0) {
            const int z = open("/dev/null", O_RDWR);
            dup2(z, 0);
            dup2(z, 1);
            setenv("HOME", (dir + "/home").c_str(), 1);
            unsetenv("DISPLAY");
            const std::string out = dir + "/page.png", txt = "--text=" + text;
            execl(TAMREL_BIN, TAMREL_BIN, address.c_str(), "-", "0", out.c_str(), "--update=a", txt.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        // EXPECT, because the ASSERT macros return void and do not compile in a function with a
        // result. The raw status is printed: a failed execl exits with 127, which shows as 32512.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        return read_all(text);
    }
};

TEST_F(RahmenBatch, LocalPageReadsItsLocalFrameNotAnotherOrigins) {
    ASSERT_TRUE(port_open(port)) << "python3's http.server did not start";
    std::ofstream(dir + "/page.html") << "<body><iframe id=here src='inner.html'></iframe><iframe id=there src='"
                                      << origin() << "/inner.html'></iframe>" << REPORT;
    const std::string t = render(dir + "/page.html");
    // For the other origin contentDocument is null, giving "nodoc", and reading w.document throws
    // the error whose name follows. The script skips ids the page lacks, so no disk entry appears.
    EXPECT_NE(t.find("here=doc:inner page open | there=nodoc SecurityError"), std::string::npos) << t;
}

TEST_F(RahmenBatch, NetworkPageReadsItsOwnOriginAndNoLocalFile) {
    ASSERT_TRUE(port_open(port)) << "python3's http.server did not start";
    std::ofstream(dir + "/net.html") << "<body><iframe id=here src='inner.html'></iframe><iframe id=disk src='file://"
                                     << dir << "/inner.html'></iframe>" << REPORT;
    const std::string t = render(origin() + "/net.html");
    EXPECT_NE(t.find("here=doc:inner page open | disk=nodoc SecurityError"), std::string::npos) << t;
}

}  // namespace
