// The test CA tree of make_certs.sh, made once beside the test program and reused.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The script runs at most once per process, because the static keeps the path after the first
// call. The directory sits beside the executable, or under /tmp when /proc/self/exe can't be read.
// If the script fails, the path is still returned and stderr carries the message.
inline std::string test_cert_dir() {
    static std::string dir;
    if (!dir.empty()) return dir;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string base = n > 0 ? std::string(exe, size_t(n)) : std::string("/tmp/x");
    base = base.substr(0, base.rfind('/'));
    dir = base + "/tls_certs_v2";
#ifdef TAMREL_SOURCE_DIR
    std::string script = std::string(TAMREL_SOURCE_DIR) + "/tests/tls/make_certs.sh";
#else
    std::string script = "tests/tls/make_certs.sh";
#endif
    std::string cmd = "sh " + script + " '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "make_certs.sh failed\n");
    return dir;
}

// A file that can't be opened gives an empty vector, not an error.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<uint8_t> test_cert(const std::string& name) { return read_bytes(test_cert_dir() + "/" + name); }
