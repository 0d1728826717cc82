// A deterministic photo-like RGB picture for the codec comparisons: smooth shading, textures,
// sharp edges and a little noise, so every frequency band of an encoder carries something.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> photo_like_rgb(uint64_t w, uint64_t h, uint32_t seed = 1) {
    std::vector<uint8_t> px(w * h * 3);
    uint32_t s = seed * 2654435761u + 12345;
    for (uint64_t y = 0; y < h; y++) {
        for (uint64_t x = 0; x < w; x++) {
            double fx = double(x) / double(w > 1 ? w : 2), fy = double(y) / double(h > 1 ? h : 2);
            double dx = fx - 0.4, dy = fy - 0.55;
            double rad = std::sqrt(dx * dx + dy * dy);
            double r = 160 + 80 * std::sin(fx * 7.1 + fy * 2.3) - 90 * rad;
            double g = 120 + 70 * std::cos(fy * 9.7 - fx * 3.1) + 30 * std::sin(double(x) * 0.35);
            double b = 90 + 100 * fy + 40 * std::sin(double(x + y) * 0.11);
            if (std::fabs(fx - 0.7) < 0.08 && fy > 0.2 && fy < 0.8) r = 250, g = 30, b = 40;  // a hard edge
            if (((x / 6) + (y / 6)) % 2 == 0 && fy > 0.85) g += 60;                            // checkers
            s = s * 1664525u + 1013904223u;
            double n = double((s >> 24) & 15) - 7.5;
            double v[3] = {r + n, g + n, b + n};
            for (int c = 0; c < 3; c++) {
                double t = v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c];
                px[(y * w + x) * 3 + c] = uint8_t(t);
            }
        }
    }
    return px;
}

inline std::string ppm_bytes(const std::vector<uint8_t>& rgb, uint64_t w, uint64_t h) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    s.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    return s;
}
