#include <cstdio>

#include "html5lib_tree.h"

// Tree construction is not built yet: its files are reported and left uncounted.
bool run_dat_file(const std::string& path, SuiteRun& run) {
    (void)run;
    std::printf("%s: skipped (no tree builder)\n", path.c_str());
    return false;
}
