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

// A picture with the statistics of a photograph: an amplitude spectrum falling as 1/f (octaves of
// smoothly interpolated lattice noise, each 0.9 of the amplitude of the one below it: about equal contrast per octave, as in photographs), objects with
// hard edges that occlude one another, colour that varies more slowly than brightness, and a
// little film grain. The codec benchmarks decode it: a picture of white noise or of smooth
// gradients makes entropy decoding look far cheaper or far dearer than on a photograph.
inline std::vector<uint8_t> natural_rgb(uint64_t w, uint64_t h, uint32_t seed = 1) {
    uint32_t s = seed * 2654435761u + 977;
    auto rnd = [&s]() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) / 4294967296.0;
    };
    // Lattice noise fields: octave k has cells of 2^(9-k) pixels.
    constexpr int OCTAVES = 9, FIELDS = 3;  // brightness and two colour differences
    struct Field {
        uint64_t gw, gh, cell;
        std::vector<float> v;
    };
    std::vector<Field> fields;
    for (int f = 0; f < FIELDS; f++)
        for (int k = 0; k < OCTAVES; k++) {
            Field fd;
            fd.cell = uint64_t(1) << (9 - k);
            fd.gw = w / fd.cell + 2;
            fd.gh = h / fd.cell + 2;
            fd.v.resize(fd.gw * fd.gh);
            for (float& x : fd.v) x = float(rnd() * 2 - 1);
            fields.push_back(std::move(fd));
        }
    auto sample = [&](const Field& fd, uint64_t x, uint64_t y) {
        double fx = double(x) / double(fd.cell), fy = double(y) / double(fd.cell);
        uint64_t ix = uint64_t(fx), iy = uint64_t(fy);
        double tx = fx - double(ix), ty = fy - double(iy);
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const float* r0 = &fd.v[iy * fd.gw + ix];
        const float* r1 = r0 + fd.gw;
        double a = r0[0] + (r0[1] - r0[0]) * tx, b = r1[0] + (r1[1] - r1[0]) * tx;
        return a + (b - a) * ty;
    };
    // Objects: discs and boxes, each with its own base colour and strength of texture.
    struct Obj {
        int kind;
        double cx, cy, rx, ry, r, g, b, tex;
    };
    std::vector<Obj> objs;
    for (int i = 0; i < 24; i++) {
        Obj o;
        o.kind = int(rnd() * 2);
        o.cx = rnd() * double(w);
        o.cy = rnd() * double(h);
        o.rx = (0.03 + rnd() * 0.15) * double(w);
        o.ry = (0.03 + rnd() * 0.15) * double(h);
        o.r = 40 + rnd() * 180;
        o.g = 40 + rnd() * 180;
        o.b = 40 + rnd() * 180;
        o.tex = 0.3 + rnd();
        objs.push_back(o);
    }
    std::vector<uint8_t> px(w * h * 3);
    for (uint64_t y = 0; y < h; y++)
        for (uint64_t x = 0; x < w; x++) {
            double n[FIELDS] = {0, 0, 0};
            for (int f = 0; f < FIELDS; f++) {
                double amp = 1;
                for (int k = 0; k < OCTAVES; k++, amp *= 0.9) n[f] += amp * sample(fields[f * OCTAVES + k], x, y);
            }
            // The sky: a gradient under the coarse noise.
            double r = 150 + 30 * n[0] + 25 * n[1] - 40 * double(y) / double(h);
            double g = 160 + 30 * n[0] - 10 * n[1] + 10 * n[2] - 30 * double(y) / double(h);
            double b = 190 + 30 * n[0] + 25 * n[2] - 60 * double(y) / double(h);
            for (const Obj& o : objs) {  // later objects cover earlier ones
                double dx = (double(x) - o.cx) / o.rx, dy = (double(y) - o.cy) / o.ry;
                bool in = o.kind == 0 ? dx * dx + dy * dy <= 1 : dx > -1 && dx < 1 && dy > -1 && dy < 1;
                if (!in) continue;
                double shade = 1 - 0.25 * (dx + dy);  // lit from the top left
                r = o.r * shade + 40 * o.tex * n[0] + 15 * n[1];
                g = o.g * shade + 40 * o.tex * n[0] - 8 * n[1] + 8 * n[2];
                b = o.b * shade + 40 * o.tex * n[0] + 15 * n[2];
            }
            double grain = (rnd() + rnd() + rnd() - 1.5) * 4;
            double v[3] = {r + grain, g + grain, b + grain};
            for (int c = 0; c < 3; c++) px[(y * w + x) * 3 + c] = uint8_t(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c] + 0.5);
        }
    return px;
}

inline std::string ppm_bytes(const std::vector<uint8_t>& rgb, uint64_t w, uint64_t h) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    s.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    return s;
}
