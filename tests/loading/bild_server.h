// Starts tests/loading/bild_server.py on loopback for the life of the record; port 0 when this
// process is not in a loopback-only namespace or the server did not come up.
#pragma once
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/loopback.h"

struct BildServer {
    pid_t pid = -1;
    int port = 0;
    BildServer() {
        if (!loopback::only_loopback()) return;
        int fd = -1;
        pid = loopback::spawn({"python3", "tests/loading/bild_server.py"}, &fd);
        if (pid <= 0 || fd < 0) return;
        // The port line, read whole (a slow start or a signal may split the wait).
        char buf[16] = {};
        size_t got = 0;
        for (int tries = 0; tries < 400 && got < sizeof buf - 1 && !memchr(buf, '\n', got); tries++) {
            pollfd pf{fd, POLLIN, 0};
            if (poll(&pf, 1, 50) != 1) continue;
            const ssize_t n = read(fd, buf + got, sizeof buf - 1 - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        if (memchr(buf, '\n', got)) port = atoi(buf);
        close(fd);
        if (port && !answers()) port = 0;
    }
    // The server takes connections (bounded: each try is a loopback connect or a 25 ms poll).
    bool answers() const {
        for (int i = 0; i < 200; i++) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(port));
            a.sin_addr.s_addr = htonl(0x7f000001);
            const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            if (ok) return true;
            poll(nullptr, 0, 25);
        }
        return false;
    }
    ~BildServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};
