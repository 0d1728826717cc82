// Pages that wait for their images in the batch render: a parsed image of a local file, an image
// a script makes with a data: source, one whose file is missing, one whose decode() is awaited
// and one with only a srcset each let the page go on, and the text output shows what their
// handlers wrote.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>

namespace {

// Red PNGs of 40 x 30 and 7 x 5 pixels.
const char* const PIC_40X30 =
    "iVBORw0KGgoAAAANSUhEUgAAACgAAAAeCAIAAADRv8uKAAAAKUlEQVR4nO3NoQ0AAAwCMP5/ensBh2lS31wysVnFYrFYLBaLxWKxWFx5Pp2rjeB5c/"
    "4AAAAASUVORK5CYII=";
// Goes into the page's data: source still encoded, whereas the larger picture is decoded to a
// file; the differing sizes let the output show which image a handler saw.
const char* const PIC_7X5 =
    "iVBORw0KGgoAAAANSUhEUgAAAAcAAAAFCAIAAAAG+GGPAAAAEklEQVR4nGP4z8CAibAIUUUUAKEvIt57lX2fAAAAAElFTkSuQmCC";

// Collects six bits per character and emits a byte once eight are there: "QUI=" gives 65 and 66,
// "AB", and the two bits left over are dropped.
std::string unbase64(const std::string& s) {
    std::string out;
    uint32_t v = 0;
    int bits = 0;
    for (char c : s) {
        const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // strchr also matches the terminating zero, which would yield index 64, so a zero
        // character is kept out; padding is not in the alphabet and is skipped.
        const char* p = c ? std::strchr(A, c) : nullptr;
        if (!p) continue;
        // Old high bits stay in v and shift out of the unsigned value; at most 12 bits are
        // pending, and the mask below cuts out the byte.
        v = (v << 6) | uint32_t(p - A);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((v >> bits) & 0xFF));
        }
    }
    return out;
}

// Each paragraph starts as "pending" and only a handler replaces it, so an event that never fires
// leaves its expected text out of the output.
TEST(BildOnload, PagesThatWaitForTheirImagesGoOn) {
    char tmpl[] = "/tmp/bild_onload_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // child process starts; the page below relies on the same.
    std::ofstream(dir + "/pic.png", std::ios::binary) << unbase64(PIC_40X30);
    std::ofstream(dir + "/page.html")
        << "<!doctype html><p id=a>markup pending</p><p id=b>data pending</p><p id=c>missing pending</p>"
           "<p id=d>decode pending</p><p id=e>srcset pending</p><img id=i src=pic.png>"
           "<img id=s srcset='pic.png 2x, other.png 3x'><script>"
           "function put(id, t) { document.getElementById(id).textContent = t; }"
           "var i = document.getElementById('i'), s = document.getElementById('s');"
           "s.onload = function () { put('e', 'srcset loaded ' + s.naturalWidth); };"
           "i.onload = function () { put('a', 'markup loaded ' + i.naturalWidth + 'x' + i.naturalHeight); };"
           "var j = new Image(); j.onload = function () { put('b', 'data loaded ' + j.naturalWidth + 'x' + "
           "j.naturalHeight); };"
           "j.src = 'data:image/png;base64,"
        << PIC_7X5
        << "'; var k = new Image(); k.onerror = function () { put('c', 'missing failed ' + k.complete); };"
           "k.src = 'missing.png';"
           "var d = new Image(); d.src = 'pic.png'; d.decode().then(function () { put('d', 'decoded ' + "
           "d.naturalWidth); },"
           "  function (e) { put('d', 'decode failed ' + e.name); });"
           "</script>";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", dir.c_str(), 1);
        unsetenv("DISPLAY");
        // These strings must live until execl, which gets pointers into them.
        const std::string file = dir + "/page.html", out = dir + "/page.png", txt = "--text=" + dir + "/page.txt";
        (void)!freopen("/dev/null", "w", stdout);
        execl(TAMREL_BIN, TAMREL_BIN, file.c_str(), "-", "0", out.c_str(), "--update=a", txt.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves without running the exit handlers inherited
        // from the test process, and 127 fails the status check below.
        _exit(127);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    std::stringstream text;
    // A missing or empty page.txt leaves the text empty, so every search below fails.
    text << std::ifstream(dir + "/page.txt").rdbuf();
    for (const char* want :
         {"markup loaded 40x30", "data loaded 7x5", "missing failed true", "decoded 40", "srcset loaded 40"})
        EXPECT_NE(text.str().find(want), std::string::npos) << want << " in:\n" << text.str();
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
