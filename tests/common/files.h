// File helpers for the conformance runners.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string base_name(const std::string& path) {
    size_t k = path.find_last_of('/');
    return k == std::string::npos ? path : path.substr(k + 1);
}

// The whole file as bytes; false when it cannot be opened.
inline bool read_file(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}
