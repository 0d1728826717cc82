// Test peers on loopback: an openssl or gnutls server process, started with its stdin on a pipe,
// and a TLS 1.3 client connection to it. Only for programs run inside the loopback-only namespace.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/net.h"

struct Peer {
    pid_t pid = -1;
    int in = -1;  // the server's stdin
    uint16_t port = 0;

    // Starts `cmd` (a shell command line with {port} in it) and waits until the port accepts.
    bool start(const std::string& cmd_tmpl) {
        Result<Listener> l = net::listen_tcp(net::ipv4(127, 0, 0, 1), 0);
        if (!l.ok()) return false;
        port = l.value.port;
        net::close_listener(l.value);
        std::string cmd = cmd_tmpl;
        size_t at = cmd.find("{port}");
        if (at != std::string::npos) cmd.replace(at, 6, std::to_string(port));
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[0], 0);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            close(fds[1]);
            execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[0]);
        in = fds[1];
        // Bounded wait for the listening socket, watching /proc rather than connecting.
        char hex[8];
        snprintf(hex, sizeof hex, ":%04X", port);
        for (int i = 0; i < 400; i++) {
            for (const char* f : {"/proc/net/tcp", "/proc/net/tcp6"}) {
                FILE* p = fopen(f, "r");
                if (!p) continue;
                char line[512];
                while (fgets(line, sizeof line, p)) {
                    std::string s = line;
                    size_t c = s.find(hex);
                    if (c != std::string::npos && c < 40 && s.find(" 0A ") != std::string::npos) {
                        fclose(p);
                        return true;
                    }
                }
                fclose(p);
            }
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            struct timespec ts = {0, 25 * 1000 * 1000};
            nanosleep(&ts, nullptr);  // polling for the server's socket, bounded to 10 s
        }
        return false;
    }
    void say(const std::string& s) { (void)!write(in, s.data(), s.size()); }
    ~Peer() {
        if (in >= 0) close(in);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
