// Random text (UTF-8 bytes) through face matching, emoji sequences and measurement over a set
// of DejaVu Sans (when installed), a fixture colour font with ccmp ligatures and a fixture text
// font with kerning. The first bytes choose the request, the size and whether the set is refilled
// or renamed first. Every result must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/common/files.h"
#include "../tests/text/sfnt_writer.h"
#include "foundation/str.h"
#include "text/emoji_data.h"
#include "text/metrics.h"

namespace {

// One World serves every input. The set is declared last and so destroyed first, which keeps the
// font bytes alive for as long as it may point to them.
struct World {
    std::string dejavu;
    sfnt::Bytes colour, text;
    std::unique_ptr<FontSet> set{new FontSet};

    World() {
        // An empty dejavu is the sign by which refill loads the text fixture instead.
        if (!read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dejavu)) dejavu.clear();
        // Colour font: man, ZWJ, woman, girl, two regional indicators, a heart; ccmp joins the
        // family and the flag.
        sfnt::Font c = sfnt::basic_font(11);
        c.tables["hhea"] = sfnt::hhea(800, -200, 0, 11);
        std::vector<std::pair<uint32_t, int32_t>> adv;
        for (uint32_t g = 0; g < 11; g++) adv.push_back({1000 + 50 * g, 0});
        c.tables["hmtx"] = sfnt::hmtx(adv);
        c.tables["cmap"] = sfnt::cmap_of({{0x1F468, 1}, {0x200D, 2}, {0x1F469, 3}, {0x1F467, 4}, {0x1F1E6, 5},
                                          {0x1F1E9, 6}, {0x2764, 9}, {0x1F600, 10}});
        c.tables["COLR"] = sfnt::colr({{1, 0, 1}, {10, 1, 1}}, {{1, 0}, {10, 0}});
        c.tables["CPAL"] = sfnt::cpal({0xFF00FF00});
        // Glyphs 1 2 3 2 4 (man, ZWJ, woman, ZWJ, girl) become 7, 1 2 3 become 8, and 5 6 also
        // become 8. The longer sequence stands first because ligatures are tried in order; the
        // other way round 1 2 3 would win.
        c.tables["GSUB"] = sfnt::layout_table(
            "ccmp", {{4, {sfnt::ligature_subst(1, {{7, {2, 3, 2, 4}}, {8, {2, 3}}}), sfnt::ligature_subst(5, {{8, {6}}})}}});
        colour = c.build();
        sfnt::Font t = sfnt::basic_font(3);
        t.tables["cmap"] = sfnt::cmap_of({{'A', 1}, {'V', 2}, {0x2764, 1}, {0x4E2D, 2}});
        t.tables["kern"] = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}, {2, 1, 30}})});
        text = t.build();
    }

    void refill() {
        metrics::fontset_new(*set);
        auto b = [](const void* p) { return static_cast<const uint8_t*>(p); };
        bool ok = dejavu.empty() ? metrics::fontset_load(*set, text.data(), text.size())
                                 : metrics::fontset_load(*set, b(dejavu.data()), dejavu.size());
        // Only the base font has to load; the results of the fallback and the two added faces are
        // ignored. Their numbers 77 and 78 are the ones a request can name through FAMILIES.
        if (!ok) __builtin_trap();
        (void)metrics::fontset_add_fallback(*set, colour.data(), colour.size());
        (void)metrics::fontset_add(*set, text.data(), text.size(), 77, metrics::GENERIC_SERIF, 700, 1);
        (void)metrics::fontset_add(*set, text.data(), text.size(), 78, metrics::GENERIC_MONO, 400, 0);
    }
};

World& world() {
    static World w;
    static bool filled = (w.refill(), true);
    (void)filled;
    return w;
}

void must_be_finite(double v) {
    if (!std::isfinite(v)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    World& w = world();
    if (data[0] & 1) w.refill();
    // Byte 0 is shared: 0x63 refills (bit 0), renames (bit 1) at index 6 (top four bits) and picks
    // SIZES[3], which is 16 (top three). Refilling first lets the new name land in the fresh set.
    if (data[0] & 2) metrics::fontset_set_name(*w.set, data[0] >> 4, data[1]);
    static const double SIZES[] = {0, 1, 9.5, 16, 72, 1000, -12, 1e6};
    const double px = SIZES[data[0] >> 5];
    FontReq req;
    metrics::req_new(req);
    static const uint32_t FAMILIES[] = {0, 77, 78, 12345};
    req.family[0] = FAMILIES[data[1] & 3];
    req.family[1] = FAMILIES[(data[1] >> 2) & 3];
    req.generic = (data[1] >> 4) % 10;
    req.weight = 100 * (1 + data[2] % 9);
    req.italic = data[2] >> 7;
    // Half of the values of byte 3 ask with no set at all. The functions that take the set by
    // reference are therefore guarded by if (set) below.
    const FontSet* set = (data[3] & 1) ? nullptr : w.set.get();

    std::vector<uint32_t> cps;
    str::Span s{data + 4, size - 4};
    for (uint64_t i = 0; i < s.length && cps.size() < 4096;) {
        str::Utf8Read r = str::utf8_read(s, i);
        if (r.length == 0) break;
        cps.push_back(r.code_point);
        i += r.length;
    }
    must_be_finite(metrics::fm_ascent(set, req, px));
    must_be_finite(metrics::fm_descent(set, req, px));
    bool regional = false;
    for (size_t i = 0; i < cps.size(); i++) {
        uint32_t cp = cps[i], word = metrics::fm_pick(set, req, cp);
        // The low 16 bits of the picked word index a face, so they must stay below count.
        if (set && metrics::fm_present(set) && (word & 0xFFFF) >= set->count) __builtin_trap();
        must_be_finite(metrics::fm_advance(set, req, cp, px));
        must_be_finite(metrics::fm_vs16_delta(set, req, cp, px));
        if (i + 1 < cps.size()) {
            must_be_finite(metrics::fm_kern(set, req, cp, cps[i + 1], px));
            if (set) (void)metrics::fm_kern_units(*set, word, cp, cps[i + 1]);
            if (metrics::fm_emoji_seq_cont(cp, cps[i + 1], regional)) {
                uint32_t e = metrics::fm_pick_emoji(set, cp), glyph = 0;
                if (e == metrics::NO_FACE) e = word;
                uint64_t n = cps.size() - i < 12 ? cps.size() - i : 12;
                uint64_t k = metrics::fm_emoji_lig(set, e, &cps[i], n, &glyph);
                // k counts the code points joined: 0 for none, 2 for a flag. One alone is no
                // ligature, and more than n would reach past the window.
                if (k == 1 || k > n) __builtin_trap();
                if (set && k >= 2) must_be_finite(metrics::fm_emoji_lig_adv(*set, e, glyph, px));
            }
        }
        if (set) must_be_finite(metrics::fm_face_cp_adv(*set, word, cp, px));
        // True only after the first half of a pair: four regional indicators in a row give true,
        // false, true, false, so they make two flags. Updated last because fm_emoji_seq_cont needs
        // the state from before cp.
        regional = emoji_data::regional_indicator(cp) && !regional;
    }
    return 0;
}
