// Emoji beyond face matching: the extra width a following VS16 asks for, and multi-code-point
// emoji that a colour font joins into one glyph through a ccmp ligature.
#include "text/emoji_data.h"
#include "text/metrics.h"
#include "text/otl.h"

namespace metrics {

namespace {

// The face of a word, or null when the word is not a face of this set: callers hand in words
// from fm_pick or fm_pick_emoji, and 0xFFFF (no face) must not index past the slots.
const Face* face_in(const FontSet& set, uint32_t word) {
    uint32_t i = word & FACE_INDEX_MASK;
    return i < set.count && i < FACES_MAX ? &set.faces[i] : nullptr;
}

double scaled(const Font& f, uint32_t glyph, double size) {
    return double(ttf::font_advance(f, glyph)) * size / double(f.upem ? f.upem : 1000);
}

}  // namespace

double fm_vs16_delta(const FontSet* set, const FontReq& req, uint32_t cp, double size) {
    if (cp == 0 || !fm_present(set)) return 0;
    if (fm_face_is_color(set, fm_pick(set, req, cp))) return 0;  // already drawn in colour
    uint32_t e = fm_pick_emoji(set, cp);
    if (e == NO_FACE) return 0;
    const Font& f = set->faces[e].font;
    return scaled(f, ttf::font_glyph_for(f, cp), size) - fm_advance(set, req, cp, size);
}

bool fm_emoji_seq_cont(uint32_t prev, uint32_t cp, bool after_regional) {
    return cp == 0x200D || prev == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x20E3 ||
           (cp >= 0xE0020 && cp <= 0xE007F) || (after_regional && emoji_data::regional_indicator(cp));
}

uint64_t fm_emoji_lig(const FontSet* set, uint32_t word, const uint32_t* cps, uint64_t n, uint32_t* lig) {
    if (!fm_present(set) || cps == nullptr) return 0;
    const Face* face = face_in(*set, word);
    if (face == nullptr) return 0;
    const Font& f = face->font;
    uint32_t glyphs[EMOJI_GLYPHS_MAX];
    uint64_t pos[EMOJI_GLYPHS_MAX];
    uint64_t count = 0;
    for (uint64_t i = 0; i < n && count < EMOJI_GLYPHS_MAX; i++) {
        uint32_t g = ttf::font_glyph_for(f, cps[i]);
        if (g != 0) {
            glyphs[count] = g;
            pos[count] = i;
            count++;
        } else if (!fm_ignorable(cps[i])) {
            break;
        }
    }
    if (count < 2 || f.gsub_len == 0) return 0;
    uint32_t glyph = 0;
    uint64_t k = 0;
    if (!otl::otl_ligature(f.data, f.len, f.gsub_off, TAG_CCMP, glyphs, count, &glyph, &k)) return 0;
    if (k < 2 || k > count) return 0;
    *lig = glyph;
    uint64_t covered = pos[k - 1] + 1;
    while (covered < n && fm_ignorable(cps[covered])) covered++;
    return covered;
}

double fm_emoji_lig_adv(const FontSet& set, uint32_t word, uint32_t glyph, double size) {
    const Face* face = face_in(set, word);
    return face ? scaled(face->font, glyph, size) : 0;
}

double fm_face_cp_adv(const FontSet& set, uint32_t word, uint32_t cp, double size) {
    const Face* face = face_in(set, word);
    return face ? scaled(face->font, ttf::font_glyph_for(face->font, cp), size) : 0;
}

}  // namespace metrics
