// Fixture fonts and set helpers of the font-set, matching and metrics tests.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "text/metrics.h"
#include "text/sfnt_writer.h"

namespace fx {

// A font mapping code points to glyphs with the given advances (glyph i has advances[i]);
// outlines are empty. `extra` adds or replaces tables.
inline sfnt::Bytes font(const std::map<uint32_t, uint32_t>& cmap, const std::vector<uint32_t>& advances,
                        uint32_t upem = 1000, int32_t ascent = 800, int32_t descender = -200,
                        const std::map<std::string, sfnt::Bytes>& extra = {}) {
    sfnt::Font f;
    uint32_t n = uint32_t(advances.size());
    f.tables["head"] = sfnt::head(upem);
    f.tables["hhea"] = sfnt::hhea(ascent, descender, 0, n);
    f.tables["maxp"] = sfnt::maxp(n);
    std::vector<std::pair<uint32_t, int32_t>> m;
    for (uint32_t a : advances) m.push_back({a, 0});
    f.tables["hmtx"] = sfnt::hmtx(m);
    auto [loca, glyf] = sfnt::loca_glyf(std::vector<sfnt::Bytes>(n));
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    f.tables["cmap"] = sfnt::cmap_of(cmap);
    for (auto& [t, b] : extra) f.tables[t] = b;
    return f.build();
}

// A colour font: COLR with one layer per mapped glyph, so every glyph is a colour glyph.
inline sfnt::Bytes colour_font(const std::map<uint32_t, uint32_t>& cmap, const std::vector<uint32_t>& advances,
                               const std::map<std::string, sfnt::Bytes>& extra = {}) {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> bases;
    std::vector<std::pair<uint32_t, uint32_t>> layers;
    for (uint32_t g = 1; g < advances.size(); g++) {
        bases.push_back({g, uint32_t(layers.size()), 1});
        layers.push_back({g, 0});
    }
    auto tables = extra;
    tables["COLR"] = sfnt::colr(bases, layers);
    tables["CPAL"] = sfnt::cpal({0xFFFF0000});
    return font(cmap, advances, 1000, 800, -200, tables);
}

// A set in its own memory, with the fonts' bytes kept alive beside it.
struct Set {
    std::unique_ptr<FontSet> set{new FontSet};
    std::deque<sfnt::Bytes> keep;
    Set() { metrics::fontset_new(*set); }
    bool load(const sfnt::Bytes& b) {
        keep.push_back(b);
        return metrics::fontset_load(*set, keep.back().data(), keep.back().size());
    }
    bool add(const sfnt::Bytes& b, uint32_t family, uint32_t generic, uint32_t weight, uint32_t italic) {
        keep.push_back(b);
        return metrics::fontset_add(*set, keep.back().data(), keep.back().size(), family, generic, weight, italic);
    }
    FontSet* operator->() { return set.get(); }
    FontSet& operator*() { return *set; }
};

inline uint32_t hash(const char* name) {
    return metrics::family_hash_ascii(reinterpret_cast<const uint8_t*>(name), std::strlen(name));
}

inline FontReq req(uint32_t family = 0, uint32_t generic = metrics::GENERIC_NONE, uint32_t weight = 400,
                   uint32_t italic = 0) {
    FontReq r;
    metrics::req_new(r);
    r.family[0] = family;
    r.generic = generic;
    r.weight = weight;
    r.italic = italic;
    return r;
}

}  // namespace fx
