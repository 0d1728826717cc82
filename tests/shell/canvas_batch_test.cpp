// A canvas a page's script draws on shows in the batch render's picture: the drawn rectangle in
// its colour where the canvas stands, the page's background beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "image/image.h"
#include "image/png.h"

namespace {

// The picture the batch render makes of the page, decoded; false when it did not run or decode.
bool render(const std::string& dir, const std::string& html, Image& out) {
    std::ofstream(dir + "/page.html") << html;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", dir.c_str(), 1);
        unsetenv("DISPLAY");
        const std::string file = dir + "/page.html", png = dir + "/page.png";
        (void)!freopen("/dev/null", "w", stdout);
        execl(TAMREL_BIN, TAMREL_BIN, file.c_str(), "-", "0", png.c_str(), "--update=a", static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return false;
    std::stringstream bytes;
    bytes << std::ifstream(dir + "/page.png", std::ios::binary).rdbuf();
    const std::string s = bytes.str();
    return png::decode_png(reinterpret_cast<const uint8_t*>(s.data()), s.size(), out) != 0;
}

// The pixel as 0xRRGGBB.
uint32_t rgb(const Image& im, uint64_t x, uint64_t y) {
    const uint8_t* p = im.pixels + (y * im.width + x) * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(CanvasBatch, TheDrawnCanvasIsInThePicture) {
    char tmpl[] = "/tmp/canvas_batch_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    Image im{};
    ASSERT_TRUE(render(dir,
                       "<!doctype html><body style='margin:0;background:#fff'>"
                       "<canvas id=c width=40 height=30 style='display:block'></canvas><script>"
                       "var x = document.getElementById('c').getContext('2d');"
                       "x.fillStyle = '#00ff00'; x.fillRect(0, 0, 40, 30);"
                       "x.fillStyle = '#0000ff'; x.fillRect(20, 0, 20, 30);</script>",
                       im));
    ASSERT_GE(im.width, 60u);
    ASSERT_GE(im.height, 40u);
    EXPECT_EQ(rgb(im, 5, 10), 0x00ff00u);
    EXPECT_EQ(rgb(im, 30, 10), 0x0000ffu);
    EXPECT_EQ(rgb(im, 50, 10), 0xffffffu);  // beside the canvas
    EXPECT_EQ(rgb(im, 5, 35), 0xffffffu);   // below it
    png::image_free(im);
    // A canvas that gets its context from a timer, after the page was first laid out.
    Image late{};
    ASSERT_TRUE(render(dir,
                       "<!doctype html><body style='margin:0;background:#fff'>"
                       "<canvas id=c width=40 height=30 style='display:block'></canvas><p>text</p><script>"
                       "setTimeout(function () { var x = document.getElementById('c').getContext('2d');"
                       " x.fillStyle = '#ff0000'; x.fillRect(0, 0, 40, 30); }, 50);</script>",
                       late));
    ASSERT_GE(late.width, 60u);
    EXPECT_EQ(rgb(late, 5, 10), 0xff0000u);
    EXPECT_EQ(rgb(late, 50, 10), 0xffffffu);
    png::image_free(late);
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
