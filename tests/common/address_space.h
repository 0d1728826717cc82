// Failed growth on demand: a child process caps its own address space a little above what it
// maps now, so the next large mapping fails. Small blocks may still come from memory reserved
// earlier; the cases make the failing growth a large one.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

inline uint64_t vm_size() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Exits with 90-92 when the limit cannot be set: only a child process calls it.
inline void limit_address_space(uint64_t extra) {
    const uint64_t now = vm_size();
    if (now == 0) _exit(90);
    struct rlimit r;
    if (getrlimit(RLIMIT_AS, &r) != 0) _exit(91);
    r.rlim_cur = now + extra;
    if (setrlimit(RLIMIT_AS, &r) != 0) _exit(92);
}
