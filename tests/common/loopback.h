// Helpers of the tests and benchmarks that start servers: whether this process sees only the
// loopback network (they refuse to run anywhere else), and starting a server with its standard
// output on a pipe.
#pragma once
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace loopback {

// True inside a network namespace whose only interface is lo.
inline bool only_loopback() {
    std::ifstream f("/proc/net/dev");
    std::string line;
    int ifaces = 0;
    bool lo = false;
    while (std::getline(f, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        ifaces++;
        lo = lo || name == "lo";
    }
    return ifaces == 1 && lo;
}

// Starts argv[0] (searched on PATH) with its standard output on a pipe whose read end goes to
// *out_fd (closed when out_fd is null); -1 when no process could be made.
inline pid_t spawn(const std::vector<std::string>& argv, int* out_fd) {
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], 1);
        close(p[0]);
        close(p[1]);
        std::vector<char*> av;
        for (const std::string& s : argv) av.push_back(const_cast<char*>(s.c_str()));
        av.push_back(nullptr);
        execvp(av[0], av.data());
        _exit(127);
    }
    close(p[1]);
    if (out_fd)
        *out_fd = p[0];
    else
        close(p[0]);
    return pid;
}

}  // namespace loopback
