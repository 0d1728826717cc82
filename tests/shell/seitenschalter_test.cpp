// The page switches as the command line gives them: off with a value beginning with "0", the
// cross-check on with any other, the trace lines on with any value, the zoom from 50 to 400.
#include "shell/seitenschalter.h"

#include <gtest/gtest.h>

#include <vector>

#include "page/page.h"
#include "page/page_update.h"
#include "shell/schalter.h"

namespace {

using namespace tamrel_app;

void defaults() {
    schalter_grund1 = schalter_inc = schalter_anim = schalter_fastbgrx = 1;
    schalter_selprobe = 0;
    schalter_laut = 0;
    schalter_zoom = 0;
    page::grund1 = 1;
    page::page_inc_switch(1);
    page::page_anim_switch(1);
    page::page_probe_setzen(0);
}

void read(std::initializer_list<const char*> given) {
    std::vector<const char*> argv = {"tamrel"};
    argv.insert(argv.end(), given.begin(), given.end());
    seitenwoerter_lesen(ArgBlock{argv.size(), argv.data()});
}

TEST(Schalter, PageSwitches) {
    defaults();
    read({"--grund1=0", "--inc=0ff", "--anim=00", "--fastbgrx=0", "--selprobe=1", "--laut=0", "--zoom=150"});
    EXPECT_EQ(page::grund1, 0u);
    EXPECT_EQ(page::inc, 0u);
    EXPECT_EQ(page::anim, 0u);
    EXPECT_EQ(schalter_fastbgrx, 0u);
    EXPECT_EQ(page::probe, 1u);
    EXPECT_EQ(schalter_laut, 1u);  // any value, "0" included
    EXPECT_DOUBLE_EQ(schalter_zoom, 1.5);
    defaults();
    // Other values leave the defaults.
    read({"--grund1=no", "--inc=1", "--anim=", "--fastbgrx=false", "--selprobe=0", "--zoom=20", "page.html"});
    EXPECT_EQ(page::grund1, 1u);
    EXPECT_EQ(page::inc, 1u);
    EXPECT_EQ(page::anim, 1u);
    EXPECT_EQ(schalter_fastbgrx, 1u);
    EXPECT_EQ(page::probe, 0u);
    EXPECT_EQ(schalter_laut, 0u);
    EXPECT_DOUBLE_EQ(schalter_zoom, 0.0);
    defaults();
}

}  // namespace
