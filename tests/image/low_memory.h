// Runs a decode in a child process whose data segment may grow by only `budget` bytes beyond what
// it holds at the fork, so that the decoder's page mappings fail at some point. The child exits 0
// when the decode succeeded with the expected pixels, 1 when it failed cleanly (no pixels, not
// finished), 2 when it answered success with other pixels or a finished image after a failure.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "foundation/mem.h"
#include "image/image.h"

// Bytes of private writable memory the process holds (VmData), or 0 when unknown.
inline uint64_t data_segment_bytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmData: %lu kB", &kb) == 1) break;
    std::fclose(f);
    return kb * 1024;
}

// decode(img) answers the decoder's result; expected is the RGBA of a successful decode.
inline int decode_with_budget(uint64_t budget, const std::function<bool(Image&)>& decode, const uint8_t* expected,
                              uint64_t expected_len) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        mem::heap_trim();  // blocks kept from the parent's decodes would let this one run without mapping
        uint64_t base = data_segment_bytes();
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = base + budget;
        if (base == 0 || setrlimit(RLIMIT_DATA, &lim) != 0) _exit(3);
        Image img{};
        bool ok = decode(img);
        int code;
        if (ok) code = img.ok && img.pixels && img.capacity == expected_len &&
                               std::memcmp(img.pixels, expected, expected_len) == 0
                           ? 0
                           : 2;
        else code = img.ok || img.pixels ? 2 : 1;
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
