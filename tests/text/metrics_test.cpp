// Font sets and requests, face matching with its cache, and text metrics with their caches,
// over fixture fonts whose every value the tests choose.
#include "text/metrics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "css/cascade_values.h"
#include "text/metrics_fixture.h"

using namespace metrics;

namespace {

// Fonts are built in memory with chosen advances, put into a set and measured, and the answers are
// compared with values worked out by hand. Loading makes face 0 and each successful add makes the
// next face, so the expected face numbers follow the order of the calls. The counters take no set
// and run on from test to test, so tests note a counter first and then check how far it moved.
const std::map<uint32_t, uint32_t> LATIN = {{'A', 1}, {'V', 2}, {'x', 3}};
// Indexed by glyph: 'A' is 600, 'V' 700 and 'x' 550 units of 1000. The 500 belongs to glyph 0,
// which stands in for unmapped characters.
const std::vector<uint32_t> LATIN_ADV = {500, 600, 700, 550};

sfnt::Bytes latin() { return fx::font(LATIN, LATIN_ADV); }

}  // namespace

TEST(FamilyHash, KnownValuesAndTheStyleSideAgree) {
    EXPECT_EQ(fx::hash("arial"), 1164111132u);
    EXPECT_EQ(fx::hash("Arial"), 1164111132u);
    EXPECT_EQ(fx::hash("ARIAL"), 1164111132u);
    // An empty name leaves the start value as it is, the same number the loop below begins with.
    EXPECT_EQ(fx::hash(""), 2166136261u);
    EXPECT_EQ(fx::hash("times new roman"), 1362571082u);
    EXPECT_EQ(fx::hash("Times New Roman"), fx::hash("times new roman"));
    EXPECT_NE(fx::hash("segoe ui"), fx::hash("segoeui"));
    // "ak4md*" runs to 0 and is stored as 1 so that 0 keeps meaning an empty slot.
    uint32_t h = 2166136261u;
    // Runs the steps without the closing one, so the raw 0 can be seen before it is replaced by 1.
    for (char c : std::string("ak4md*")) h = family_hash(h, uint8_t(c));
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(fx::hash("ak4md*"), 1u);
    // The style side hashes code points; for every name of bytes both sides agree.
    for (const char* name : {"DejaVu Sans", "Noto Color Emoji", "x", "\xE9t\xE9"}) {
        uint32_t s = cascade::fam_hash_start();
        // The cast matters for bytes above 0x7F: 0xE9 has to enter as 233, not as a negative char
        // widened to a huge code point.
        for (const char* p = name; *p; p++) s = cascade::fam_hash_step(s, uint8_t(*p));
        EXPECT_EQ(cascade::fam_hash_end(s), fx::hash(name)) << name;
    }
}

TEST(FontReq, DefaultsSlotsAndFamilyCount) {
    FontReq r;
    // Fills the request with a pattern first, so a field that req_new forgot would show up instead
    // of happening to be 0.
    std::memset(&r, 0x55, sizeof r);
    req_new(r);
    EXPECT_EQ(r.family[0] | r.family[1] | r.family[2] | r.family[3], 0u);
    EXPECT_EQ(r.generic, 9u);
    EXPECT_EQ(r.weight, 400u);
    EXPECT_EQ(r.italic, 0u);
    req_set_family(r, 0, 11);
    req_set_family(r, 2, 33);
    req_set_family(r, 4, 44);  // no fifth slot: nothing changes
    // Counting stops at the first empty slot: with slots 0 and 2 filled the answer is 1, and slot
    // 2 counts only once slot 1 is set.
    EXPECT_EQ(req_family_count(r), 1u);
    // The ignored write to slot 4 must not have spilled into another field.
    EXPECT_EQ(r.generic, 9u);
    req_set_family(r, 1, 22);
    req_set_family(r, 3, 44);
    EXPECT_EQ(req_family_count(r), 4u);
}

TEST(FontSet, LoadAddAndLimits) {
    fx::Set s;
    EXPECT_FALSE(fm_present(&*s));
    EXPECT_EQ(fontset_count(nullptr), 0u);
    EXPECT_EQ(fm_pick(&*s, fx::req(), 'A'), NO_FACE);

    sfnt::Bytes junk(100, 0x41);
    EXPECT_FALSE(s.load(junk));
    // A failed load leaves the set without a face, so picking still gives NO_FACE.
    EXPECT_EQ(s->count, 0u);
    EXPECT_EQ(s->usable, 0u);
    EXPECT_EQ(fm_pick(&*s, fx::req(), 'A'), NO_FACE);

    ASSERT_TRUE(s.load(latin()));
    EXPECT_TRUE(fontset_ok(*s));
    // Loading takes no description of the font, so face 0 gets these defaults: sans-serif and no
    // family name.
    EXPECT_EQ(s->faces[0].generic, GENERIC_SANS);
    EXPECT_EQ(s->faces[0].family, 0u);
    EXPECT_EQ(s->faces[0].colour, 0u);
    EXPECT_EQ(s->faces[0].loaded, 1u);
    EXPECT_EQ(&fontset_font(*s), &s->faces[0].font);

    // A font that does not load takes no slot.
    EXPECT_FALSE(s.add(junk, 1, 1, 400, 0));
    EXPECT_EQ(s->count, 1u);

    ASSERT_TRUE(s.add(fx::colour_font({{0x1F600, 1}}, {1000, 1200}), 0, GENERIC_FALLBACK, 400, 0));
    EXPECT_EQ(s->faces[1].colour, 1u);
    while (s->count < 32) ASSERT_TRUE(s.add(latin(), 7, 1, 400, 0));
    // The 33rd face is refused and the caches stay.
    (void)fm_advance(&*s, fx::req(), 'A', 10);
    // The advance measured just before is now cached. If the refused add emptied the cache, the
    // same question below would be a miss instead of the expected hit.
    uint64_t leer = fm_z_pk_leer(), treff = fm_z_av_treff();
    EXPECT_FALSE(s.add(latin(), 7, 1, 400, 0));
    EXPECT_EQ(s->count, 32u);
    EXPECT_EQ(fm_z_pk_leer(), leer);
    (void)fm_advance(&*s, fx::req(), 'A', 10);
    EXPECT_EQ(fm_z_av_treff(), treff + 1);

    // Slots past the 32 do not exist; the empty word has no slot.
    EXPECT_EQ(fontset_face(*s, 32), nullptr);
    EXPECT_EQ(fm_face_of(*s, NO_FACE), nullptr);
    // The synthesis flags share the word with the face index and have to be stripped before the
    // slot is looked up.
    EXPECT_EQ(fm_face_of(*s, 1 | SYNTH_BOLD), &s->faces[1]);
    EXPECT_EQ(fm_synth(5 | SYNTH_BOLD | SYNTH_ITALIC), SYNTH_BOLD | SYNTH_ITALIC);

    // Emptying resets every slot.
    fontset_new(*s);
    EXPECT_EQ(s->count, 0u);
    EXPECT_EQ(s->faces[1].colour, 0u);
    EXPECT_EQ(s->faces[1].generic, GENERIC_NONE);
    // The font's table lengths must go back to 0 too, or a later font in this slot could appear to
    // have a table it lacks.
    EXPECT_EQ(s->faces[1].font.gsub_len, 0u);
}

TEST(FontSet, RenamingEmptiesOnlyThePickCache) {
    fx::Set s;
    ASSERT_TRUE(s.load(latin()));
    FontReq r = fx::req();
    (void)fm_advance(&*s, r, 'A', 16);
    // Both counters are noted after the first measurement, when the pick and the advance are
    // already cached.
    uint64_t leer = fm_z_pk_leer(), av_fehl = fm_z_av_fehl();
    fontset_set_name(*s, 1, 99);  // index == count: nothing happens
    EXPECT_EQ(fm_z_pk_leer(), leer);
    fontset_set_name(*s, 0, 99);
    EXPECT_EQ(s->faces[0].family, 99u);
    // A name can change which face matches, so old picks are dropped. Advances depend on the face
    // and not on its name, so they may stay.
    EXPECT_EQ(fm_z_pk_leer(), leer + 1);
    (void)fm_advance(&*s, r, 'A', 16);
    EXPECT_EQ(fm_z_av_fehl(), av_fehl);  // the advance came from its cache
}

TEST(FontSet, RefillForgetsTheTablesOfTheSlotsEarlierFont) {
    // Face 1 first kerns 'A','V'; after a refill the same slot holds a font without kerning.
    fx::Set s;
    // One pair: glyph 1 followed by glyph 2, that is 'A' then 'V', moves by -80 units.
    auto kern = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})});
    ASSERT_TRUE(s.load(latin()));
    ASSERT_TRUE(s.add(fx::font(LATIN, LATIN_ADV, 1000, 800, -200, {{"kern", kern}}), 5, 1, 400, 0));
    FontReq r = fx::req(5);
    // -80 units * 10 / 1000 units per em = -0.8.
    EXPECT_DOUBLE_EQ(fm_kern(&*s, r, 'A', 'V', 10), -0.8);
    // Loading starts the set over, so the next add lands in slot 1 again, where the kerned font
    // was.
    ASSERT_TRUE(s.load(latin()));
    ASSERT_TRUE(s.add(latin(), 5, 1, 400, 0));
    EXPECT_EQ(s->faces[1].font.kern_len, 0u);
    EXPECT_EQ(fm_kern(&*s, r, 'A', 'V', 10), 0.0);
}

// The lowest rank wins. An exact match is 0 and the pair 400 and 500 is 1 either way. Otherwise
// the preferred direction starts at 100 and the other at 200, plus the distance in whole hundreds:
// 400 asked and 100 found gives 100 + 3 = 103, while 310 found gives 100 + 0. Up to 500 lighter
// faces are preferred, from 600 on heavier ones.
TEST(WeightRank, Order) {
    struct Case {
        uint32_t w, h, rank;
    } cases[] = {
        {400, 400, 0},   {400, 500, 1},   {400, 300, 101}, {400, 100, 103}, {400, 600, 202}, {400, 700, 203},
        {500, 400, 1},   {500, 300, 101}, {500, 600, 201}, {500, 900, 204}, {300, 200, 101}, {300, 400, 201},
        {700, 800, 101}, {700, 600, 201}, {700, 400, 203}, {600, 600, 0},   {400, 310, 100}, {400, 350, 100},
    };
    for (auto& c : cases) EXPECT_EQ(weight_rank(c.w, c.h), c.rank) << c.w << " vs " << c.h;
}

TEST(FaceMatching, FamiliesWeightsStylesAndSynthesis) {
    uint32_t arial = fx::hash("arial"), fam = fx::hash("fam");
    struct Face {
        uint32_t family, generic, weight, italic;
    };
    struct Case {
        const char* what;
        std::vector<Face> faces;  // after face 0 (sans-serif, 400, no family)
        FontReq req;
        // The face index with synthesis flags or-ed in. Asking for 700 italic and finding an
        // upright 700 face gives 1 | SYNTH_ITALIC; no bold flag, since the weight is already
        // there.
        uint32_t want;
    } cases[] = {
        {"arial 400 picks the 700 face plainly", {{arial, 1, 700, 0}}, fx::req(arial), 1},
        {"arial 700 italic synthesizes italic", {{arial, 1, 700, 0}}, fx::req(arial, 9, 700, 1), 1 | SYNTH_ITALIC},
        {"700 on a 400 face synthesizes bold", {{fam, 1, 400, 0}}, fx::req(fam, 9, 700), 1 | SYNTH_BOLD},
        {"600 on a 600 face needs nothing", {{fam, 1, 600, 0}}, fx::req(fam, 9, 600), 1},
        {"400 between 300 and 500 takes 500", {{fam, 1, 300, 0}, {fam, 1, 500, 0}}, fx::req(fam), 2},
        {"500 between 400 and 600 takes 400", {{fam, 1, 600, 0}, {fam, 1, 400, 0}}, fx::req(fam, 9, 500), 2},
        {"300 between 200 and 400 takes 200", {{fam, 1, 400, 0}, {fam, 1, 200, 0}}, fx::req(fam, 9, 300), 2},
        {"italic beats weight", {{fam, 1, 700, 0}, {fam, 1, 400, 1}}, fx::req(fam, 9, 700, 1), 2 | SYNTH_BOLD},
        {"equal faces: the lower index", {{fam, 1, 400, 0}, {fam, 1, 400, 0}}, fx::req(fam), 1},
        {"second family slot", {{fam, 1, 400, 0}}, [&] { auto r = fx::req(arial); r.family[1] = fam; return r; }(), 1},
        {"unknown family falls to the generic", {{fam, 0, 400, 0}}, fx::req(arial, 0), 1},
        {"code point 0 with nothing asked is face 0", {{fam, 1, 400, 0}}, fx::req(), 0},
    };
    // Each case gets its own set. The listed faces become 1, 2 and so on after the loaded face 0,
    // so a want of 2 means the second one listed.
    for (auto& c : cases) {
        fx::Set s;
        ASSERT_TRUE(s.load(latin()));
        for (auto& f : c.faces) ASSERT_TRUE(s.add(latin(), f.family, f.generic, f.weight, f.italic));
        // The case's text chooses the code point: the one that starts with "code point 0" asks for
        // 0, the others for 'A'. Rewording that text changes the test.
        uint32_t cp = std::string(c.what).find("code point 0") == 0 ? 0 : 'A';
        EXPECT_EQ(fm_pick(&*s, c.req, cp), c.want) << c.what;
        // Both functions have to give the same word for the same question.
        EXPECT_EQ(fm_pick_rechnen(*s, c.req, cp), c.want) << c.what;
    }
}

TEST(FaceMatching, NothingAskedTakesThePrimaryFacesFamily) {
    // Faces: 0 the primary (400), 1 its bold, 2 its italic, 3 a bold face of another family.
    uint32_t base = fx::hash("base"), other = fx::hash("other");
    struct Case {
        const char* what;
        bool named;  // face 0 carries the family name
        FontReq req;
        uint32_t want;
    } cases[] = {
        {"bold takes the bold member", true, fx::req(0, 9, 700), 1},
        {"italic takes the italic member", true, fx::req(0, 9, 400, 1), 2},
        {"bold italic: italic first, bold made up", true, fx::req(0, 9, 700, 1), 2 | SYNTH_BOLD},
        {"regular stays on the primary face", true, fx::req(0, 9, 400), 0},
        {"an unnamed primary face is synthesized", false, fx::req(0, 9, 700), 0 | SYNTH_BOLD},
        {"an unknown family falls to the primary family", true, fx::req(fx::hash("nope"), 9, 700), 1},
    };
    for (auto& c : cases) {
        fx::Set s;
        ASSERT_TRUE(s.load(latin()));
        // Loading leaves face 0 without a family, so it is named separately. In the unnamed case
        // the faces called "base" are not its relatives, and bold has to be synthesized on face 0.
        if (c.named) fontset_set_name(*s, 0, base);
        ASSERT_TRUE(s.add(latin(), base, 1, 700, 0));
        ASSERT_TRUE(s.add(latin(), base, 1, 400, 1));
        // A bold face of a foreign family that must never win, although its weight would fit the
        // bold cases.
        ASSERT_TRUE(s.add(latin(), other, 1, 700, 0));
        EXPECT_EQ(fm_pick(&*s, c.req, 'A'), c.want) << c.what;
    }
}

TEST(FaceMatching, CoverageEmojiFirstAndMissingGroups) {
    fx::Set s;
    uint32_t fam = fx::hash("fam");
    ASSERT_TRUE(s.load(latin()));
    // Face 1 covers the emoji and the heart with ordinary glyphs, so it competes with the colour
    // face added next.
    ASSERT_TRUE(s.add(fx::font({{'A', 1}, {0x1F600, 2}, {0x2764, 3}}, {500, 500, 500, 500}), fam, 0, 400, 0));
    ASSERT_TRUE(s.add(fx::colour_font({{0x1F600, 1}, {0x2764, 2}}, {1000, 1300, 1250}), 0, GENERIC_FALLBACK, 400, 0));
    ASSERT_TRUE(s.add(fx::font({{0x4E2D, 1}}, {1000, 1000}), 0, GENERIC_FALLBACK, 400, 0));

    // Emoji presentation goes to the colour face first, even past a family that has it, without flags.
    EXPECT_EQ(fm_pick(&*s, fx::req(fam, 9, 700, 1), 0x1F600), 2u);
    // The heart has no emoji presentation: the family's face draws it.
    EXPECT_EQ(fm_pick(&*s, fx::req(fam), 0x2764), 1u);
    // Coverage: the first face with the character.
    EXPECT_EQ(fm_pick(&*s, fx::req(), 0x4E2D), 3u);
    // Code point 0 asks for the colour face as such, without requiring coverage; 'A' below is a
    // real question, and the colour face does not have it.
    EXPECT_EQ(fm_pick_emoji(&*s, 0), 2u);
    EXPECT_EQ(fm_pick_emoji(&*s, 'A'), NO_FACE);
    EXPECT_EQ(fm_pick_emoji(nullptr, 0x1F600), NO_FACE);
    EXPECT_TRUE(fm_face_is_color(&*s, 2 | SYNTH_BOLD));
    EXPECT_FALSE(fm_face_is_color(&*s, 1));
    // The set has faces 0 to 3, so 4 is past the end and simply not a colour face.
    EXPECT_FALSE(fm_face_is_color(&*s, 4));
    EXPECT_FALSE(fm_face_is_color(&*s, NO_FACE));
    EXPECT_FALSE(fm_face_is_color(nullptr, 2));

    // Nothing covers Thai: the generic family's best face answers and the group is marked.
    fm_missing_reset();
    // Generic 0 belongs to face 1 only, so that face answers although it has no glyph for the
    // character.
    EXPECT_EQ(fm_pick(&*s, fx::req(0, 0), 0x0E01), 1u);
    EXPECT_EQ(fm_missing_groups(), GROUP_THAI);
    fm_missing_reset();
    EXPECT_EQ(fm_pick(&*s, fx::req(0, 2), 0x0E02), 0u);  // no monospace face: face 0
    // No face covers these blanks and invisible characters either, but they must not be reported
    // as missing. Only the Thai mark from the line before may remain, since marks add up until
    // they are reset.
    for (uint32_t cp : {0x20u, 0x09u, 0x200Bu, 0xFE0Fu, 0xE0001u}) (void)fm_pick(&*s, fx::req(), cp);
    EXPECT_EQ(fm_missing_groups(), GROUP_THAI);
    // The marks are not tied to a set, so they are cleared for the tests that follow.
    fm_missing_reset();
}

TEST(FaceMatching, MissGroups) {
    struct Case {
        uint32_t cp;
        uint64_t group;
    } cases[] = {
        {0x3042, GROUP_KANA},    {0x30FF, GROUP_KANA},    {0xAC00, GROUP_HANGUL},  {0x1100, GROUP_HANGUL},
        {0x3131, GROUP_HANGUL},  {0x4E2D, GROUP_CJK},     {0x2E80, GROUP_CJK},     {0xFF01, GROUP_CJK},
        {0x20000, GROUP_CJK},    {0x0915, GROUP_INDIC},   {0x0E01, GROUP_THAI},    {0x0E81, GROUP_THAI},
        {0x2190, GROUP_SYMBOLS}, {0x1F600, GROUP_SYMBOLS}, {0xE000, GROUP_SYMBOLS}, {0x0410, GROUP_OTHER},
        {0x3134F, GROUP_CJK},    {0x31350, GROUP_OTHER},
    };
    // The table pins the ends of ranges as well as their middles: 0x3134F is the last code point
    // counted as CJK and 0x31350 already falls to the rest.
    for (auto& c : cases) EXPECT_EQ(miss_group(c.cp), c.group) << std::hex << c.cp;
}

TEST(FaceMatching, CacheHitsMissesAndItsIndex) {
    fx::Set s;
    ASSERT_TRUE(s.load(latin()));
    FontReq r = fx::req(0, 1);
    uint64_t hit = fm_z_pk_treff(), miss = fm_z_pk_fehl(), calls = fm_z_pick();
    (void)fm_pick(&*s, r, 'x');
    (void)fm_pick(&*s, r, 'x');
    // The first question is a miss and its repeat a hit.
    EXPECT_EQ(fm_z_pk_fehl(), miss + 1);
    EXPECT_EQ(fm_z_pk_treff(), hit + 1);
    ASSERT_TRUE(s.add(latin(), 0, 1, 700, 0));
    (void)fm_pick(&*s, r, 'x');
    // The added face might answer better, so adding empties the pick cache and the same question
    // is computed again.
    EXPECT_EQ(fm_z_pk_fehl(), miss + 2);
    (void)fm_pick(nullptr, r, 'x');
    // Four calls: two before the add, one after it and one without a set. The count covers
    // questions asked, whether or not the cache answered.
    EXPECT_EQ(fm_z_pick(), calls + 4);
    // A different request word is a different question.
    r.italic = 1;
    (void)fm_pick(&*s, r, 'x');
    // Only italic changed, and that is enough for a new entry. The total of three also shows that
    // the call without a set counted as no miss.
    EXPECT_EQ(fm_z_pk_fehl(), miss + 3);

    // The index follows the documented mixing of set, seven words and code point.
    uint64_t h = 0xCBF29CE484222325ull;
    // The order is part of the result, since each step mixes into the value so far: set address,
    // request words, then code point.
    h = pk_mix(h, uint64_t(reinterpret_cast<uintptr_t>(&*s)));
    for (uint32_t w : {r.family[0], r.family[1], r.family[2], r.family[3], r.generic, r.weight, r.italic})
        h = pk_mix(h, w);
    h = pk_mix(h, 'x');
    // The low 12 bits select one of 4096 slots.
    EXPECT_EQ(pk_index(*s, r, 'x'), uint32_t(h & 0xFFF));
    // Three shift-and-xor steps written out for the value 1: shifting left by 13 gives 8193, right
    // by 7 gives 8257, and left by 17 gives 1082269761.
    EXPECT_EQ(pk_mix(1, 0), ((1ull ^ (1ull << 13)) ^ ((1ull ^ (1ull << 13)) >> 7)) ^
                                (((1ull ^ (1ull << 13)) ^ ((1ull ^ (1ull << 13)) >> 7)) << 17));
    uint64_t statsum = 0;
    FmStat st[FM_STATS];
    fm_stats(st);
    // Tags are exactly eight characters, padded with blanks, so the length is passed rather than
    // relying on a closing zero.
    EXPECT_EQ(std::string(st[0].tag, 8), "FM_PICK ");
    EXPECT_EQ(std::string(st[3].tag, 8), "PK_TREFF");
    EXPECT_EQ(std::string(st[9].tag, 8), "KN_FEHL ");
    EXPECT_EQ(st[0].value, fm_z_pick());
    for (auto& e : st) statsum += e.value;
    EXPECT_GT(statsum, 0u);
}

TEST(Metrics, DefaultsWithoutASet) {
    FontReq r = fx::req();
    EXPECT_EQ(fm_ascent(nullptr, r, 16), 13.0);
    EXPECT_EQ(fm_descent(nullptr, r, 16), 3.0);
    EXPECT_EQ(fm_xheight(nullptr, r, 16), 13.0);
    // Without a set an advance is one em, so text still takes up room; a set without faces has to
    // give the same answer. Kerning and the VS16 difference are 0.
    EXPECT_EQ(fm_advance(nullptr, r, 'A', 16), 16.0);
    EXPECT_EQ(fm_kern(nullptr, r, 'A', 'V', 16), 0.0);
    EXPECT_EQ(fm_vs16_delta(nullptr, r, 0x2764, 16), 0.0);
    fx::Set empty;
    EXPECT_EQ(fm_advance(&*empty, r, 'A', 16), 16.0);
}

// Halves go up, not away from zero: 12.5 becomes 13 but -2.5 becomes -2. Values that are not
// finite or too large give 0; 9e15 is still kept and 1e16 is not.
TEST(Metrics, RoundPx) {
    struct Case {
        double x, want;
    } cases[] = {{12.5, 13}, {-2.5, -2}, {-2.6, -3}, {14.84, 15}, {3.91, 4}, {0, 0}, {-0.4, 0}, {1e16, 0},
                 {-1e16, 0}, {NAN, 0}, {INFINITY, 0}, {9e15, 9e15}};
    for (auto& c : cases) EXPECT_EQ(round_px(c.x), c.want) << c.x;
}

TEST(Metrics, AscentDescentAdvance) {
    fx::Set s;
    // Units per em are 2048 here, so the expected values are 1900 * 16 / 2048 = 14.84, rounded to
    // 15, and 500 * 16 / 2048 = 3.91, rounded to 4. Advances are not rounded.
    ASSERT_TRUE(s.load(fx::font({{'A', 1}, {0x09, 2}}, {400, 1024, 512}, 2048, 1900, -500)));
    FontReq r = fx::req();
    EXPECT_EQ(fm_ascent(&*s, r, 16), 15.0);
    EXPECT_EQ(fm_descent(&*s, r, 16), 4.0);
    EXPECT_DOUBLE_EQ(fm_advance(&*s, r, 'A', 16), 8.0);
    EXPECT_DOUBLE_EQ(fm_advance(&*s, r, 0x09, 16), 4.0);  // a tab measures like any character
    // 'Z' is not mapped and takes glyph 0's 400 units, which makes 3.125.
    EXPECT_DOUBLE_EQ(fm_advance(&*s, r, 'Z', 16), 400.0 * 16 / 2048);  // glyph 0's advance
    // The font maps none of these invisible characters, so without their special case they would
    // be as wide as glyph 0.
    for (uint32_t cp : {0xADu, 0x200Bu, 0xFE0Fu, 0x200Du, 0xE0041u}) EXPECT_EQ(fm_advance(&*s, r, cp, 16), 0.0);
    // Non-finite sizes round to 0 rather than spreading.
    EXPECT_EQ(fm_ascent(&*s, r, NAN), 0.0);
    EXPECT_EQ(fm_ascent(&*s, r, INFINITY), 0.0);
}

TEST(Metrics, SynthesizedBoldAndTheAdvanceCache) {
    fx::Set s;
    ASSERT_TRUE(s.load(latin()));
    FontReq plain = fx::req(), bold = fx::req(0, 9, 700);
    uint64_t miss = fm_z_av_fehl(), hit = fm_z_av_treff();
    EXPECT_DOUBLE_EQ(fm_advance(&*s, plain, 'A', 20), 12.0);
    // Synthesized bold widens the glyph: 600 * 20 / 1000 = 12, plus 0.48, which is 0.024 of the
    // size.
    EXPECT_DOUBLE_EQ(fm_advance(&*s, bold, 'A', 20), 12.48);
    EXPECT_EQ(fm_z_av_fehl(), miss + 2);  // the bold face word is its own entry
    // The size is not part of the key, so asking at 40 after 20 is a hit and the result is scaled
    // afterwards.
    EXPECT_DOUBLE_EQ(fm_advance(&*s, plain, 'A', 40), 24.0);  // one entry serves every size
    EXPECT_EQ(fm_z_av_treff(), hit + 1);
    // The key is the set, the face word and the code point, here face word 0 for the plain face.
    // The mask 0x1FFF gives 8192 slots.
    uint64_t h = pk_mix(pk_mix(pk_mix(0xCBF29CE484222325ull, uint64_t(reinterpret_cast<uintptr_t>(&*s))), 0), 'A');
    EXPECT_EQ(av_index(*s, 0, 'A'), uint32_t(h & 0x1FFF));
    // Adding a face empties the advance cache.
    ASSERT_TRUE(s.add(latin(), 1, 1, 400, 0));
    (void)fm_advance(&*s, plain, 'A', 20);
    // The same question was a hit before the add; now it counts as the third miss.
    EXPECT_EQ(fm_z_av_fehl(), miss + 3);
}

TEST(Metrics, KerningFacesAndCache) {
    fx::Set s;
    auto kern = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})});
    ASSERT_TRUE(s.load(fx::font(LATIN, LATIN_ADV, 1000, 800, -200, {{"kern", kern}})));
    // Face 1 has 'V' as well, but face 0 covers it first, so 'A' and 'V' stay in one face and
    // kern.
    ASSERT_TRUE(s.add(fx::font({{'V', 1}}, {500, 500}), 0, GENERIC_FALLBACK, 400, 0));
    ASSERT_TRUE(s.add(fx::font({{'V', 1}, {'W', 2}}, {500, 500, 500}), 0, GENERIC_SERIF, 400, 0));
    FontReq r = fx::req();
    EXPECT_DOUBLE_EQ(fm_kern(&*s, r, 'A', 'V', 10), -0.8);
    // The units are not scaled, so this is the table's own -80 rather than the -0.8 above.
    EXPECT_EQ(fm_kern_units(*s, 0, 'A', 'V'), -80);
    // 'W' comes from face 2: no kerning across faces even though face 0 would kern 'A','V'.
    EXPECT_EQ(fm_kern(&*s, r, 'A', 'W', 10), 0.0);
    // A zero is cached too: one miss, then one hit.
    uint64_t miss = fm_z_kn_fehl(), hit = fm_z_kn_treff();
    // The table lists 'A' before 'V' only. The reversed pair has no entry, which makes it a real
    // zero to cache.
    EXPECT_EQ(fm_kern(&*s, r, 'V', 'A', 10), 0.0);
    EXPECT_EQ(fm_kern(&*s, r, 'V', 'A', 10), 0.0);
    EXPECT_EQ(fm_z_kn_fehl(), miss + 1);
    EXPECT_EQ(fm_z_kn_treff(), hit + 1);
    // A face word that is no face of the set has no kerning (and reads no slot).
    EXPECT_EQ(fm_kern_units(*s, NO_FACE, 'A', 'V'), 0);
    // Faces 0 to 2 exist, so 3 is the first word past the end.
    EXPECT_EQ(fm_kern_units(*s, 3, 'A', 'V'), 0);
    uint64_t h = 0xCBF29CE484222325ull;
    // Left and right enter in order, so 'A','V' and 'V','A' are different keys.
    for (uint64_t v : {uint64_t(reinterpret_cast<uintptr_t>(&*s)), uint64_t(0), uint64_t('A'), uint64_t('V')})
        h = pk_mix(h, v);
    EXPECT_EQ(kn_index(*s, 0, 'A', 'V'), uint32_t(h & 0x1FFF));
}

// The combined call must give exactly what the separate advance and kerning calls give, and hand
// back the face of the current character so that the next call need not pick it again.
TEST(Metrics, AdvanceWithKerningAgreesWithTheTwoAnswersAndCarriesTheFace) {
    fx::Set s;
    auto kern = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})});
    ASSERT_TRUE(s.load(fx::font(LATIN, LATIN_ADV, 1000, 800, -200, {{"kern", kern}})));
    ASSERT_TRUE(s.add(fx::font({{'V', 1}, {'W', 2}}, {500, 500, 500}), 0, GENERIC_SERIF, 400, 0));
    FontReq r = fx::req();
    const struct {
        uint32_t prev, cp;
        bool prev_face_known;
    } cases[] = {{0, 'A', false}, {'A', 'V', false}, {'A', 'V', true}, {'A', 'W', true}, {'V', 0xAD, false}, {0, 0xAD, false}};
    for (const auto& c : cases) {
        // FACE_UNKNOWN leaves it to the call to find the previous character's face. Passing the
        // known face must lead to the same result, as the two 'A','V' rows check.
        uint32_t face = c.prev_face_known ? fm_pick(&*s, r, c.prev) : FACE_UNKNOWN;
        // Starts at 1, so a call that forgot to write the kerning would be noticed where 0 is
        // expected.
        double k = 1;
        const double a = fm_advance_kern(&*s, r, c.prev, c.cp, 10, &k, &face);
        EXPECT_EQ(a, fm_advance(&*s, r, c.cp, 10)) << c.prev << " " << c.cp;
        EXPECT_EQ(k, c.prev ? fm_kern(&*s, r, c.prev, c.cp, 10) : 0.0) << c.prev << " " << c.cp;
        // A soft hyphen without a character before it is not looked up at all.
        EXPECT_EQ(face, c.prev == 0 && c.cp == 0xAD ? FACE_UNKNOWN : fm_pick(&*s, r, c.cp)) << c.prev << " " << c.cp;
    }
    double k = 1;
    // An arbitrary face word goes in; without a set it has to come back as unknown, not be carried
    // on to the next call.
    uint32_t face = 7;
    EXPECT_EQ(fm_advance_kern(nullptr, r, 'A', 'V', 16, &k, &face), 16.0);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(face, FACE_UNKNOWN);
}

TEST(Metrics, GposKerning) {
    fx::Set s;
    // The same pair is kerned through a GPOS pair-positioning lookup (type 2) in the "kern"
    // feature. With 2000 units per em, -120 * 20 / 2000 = -1.2.
    auto gpos = sfnt::layout_table("kern", {{2, {sfnt::pair_pos1(1, {{2, -120}})}}});
    ASSERT_TRUE(s.load(fx::font(LATIN, LATIN_ADV, 2000, 1600, -400, {{"GPOS", gpos}})));
    EXPECT_DOUBLE_EQ(fm_kern(&*s, fx::req(), 'A', 'V', 20), -1.2);
    EXPECT_EQ(fm_kern(&*s, fx::req(), 'V', 'A', 20), 0.0);
}

// --- Emoji -------------------------------------------------------------------------------------

namespace {

// Man, ZWJ, woman, girl, two regional indicators; glyph 7 is the family, 8 the flag (ccmp).
sfnt::Bytes emoji_font(bool with_gsub = true) {
    std::map<std::string, sfnt::Bytes> extra;
    if (with_gsub) {
        // Lookup type 4 replaces a run of glyphs by one. Glyph 1 followed by 2, 3, 2, 4 becomes 7,
        // and glyph 5 followed by 6 becomes 8; the first glyph stands outside the inner list.
        extra["GSUB"] = sfnt::layout_table(
            "ccmp", {{4, {sfnt::ligature_subst(1, {{7, {2, 3, 2, 4}}}), sfnt::ligature_subst(5, {{8, {6}}})}}});
    }
    // Glyphs 7 and 8 have no code point, so they can be reached only through a ligature. Their
    // advances, 2400 and 1500, differ from every single glyph's, so a joined width is easy to
    // tell.
    return fx::colour_font({{0x1F468, 1}, {0x200D, 2}, {0x1F469, 3}, {0x1F467, 4}, {0x1F1E6, 5}, {0x1F1E9, 6},
                            {0x1F600, 9}, {0x2764, 10}},
                           {1000, 1200, 0, 1200, 1200, 1100, 1100, 2400, 1500, 1200, 1250}, extra);
}

}  // namespace

// Decides whether a code point continues the sequence of the one before it. The flag allows a
// second regional indicator to join, so the same pair gives true with it and false without. The
// rows also pin the range ends: 0x1F3FB and 0x1F3FF join as skin tones, and 0xE007F is the last
// tag that does.
TEST(Emoji, SequenceContinuation) {
    struct Case {
        uint32_t prev, cp;
        bool regional, want;
    } cases[] = {
        {0x1F1E6, 0x1F1E9, true, true}, {0x1F1E6, 0x1F1E9, false, false}, {0x41, 0x200D, false, true},
        {0x200D, 0x41, false, true},    {0x2764, 0xFE0F, false, true},     {0x1F44D, 0x1F3FB, false, true},
        {0x1F44D, 0x1F3FF, false, true}, {0x1F44D, 0x1F400, false, false}, {0x31, 0x20E3, false, true},
        {0x1F3F4, 0xE0067, false, true}, {0x1F3F4, 0xE007F, false, true},  {0x1F3F4, 0xE0080, false, false},
        {0x1F600, 0x1F600, false, false}, {0x1F1E6, 0x1F200, true, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(fm_emoji_seq_cont(c.prev, c.cp, c.regional), c.want) << std::hex << c.prev << " " << c.cp;
}

TEST(Emoji, Ligatures) {
    fx::Set s;
    ASSERT_TRUE(s.load(latin()));
    ASSERT_TRUE(s.add(emoji_font(), 0, GENERIC_FALLBACK, 400, 0));
    // Face 2 has the same characters but no GSUB, to show that joining depends on the face that is
    // asked.
    ASSERT_TRUE(s.add(emoji_font(false), 0, GENERIC_FALLBACK, 400, 0));
    uint32_t w = fm_pick(&*s, fx::req(), 0x1F468);
    ASSERT_EQ(w, 1u);
    struct Case {
        const char* what;
        std::vector<uint32_t> cps;
        // Counts the code points used, not glyphs. A VS16 that the font does not map is skipped
        // but still counted, so the five-part family followed by one gives 6.
        uint64_t want;
        uint32_t glyph;
    } cases[] = {
        {"family", {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}, 5, 7},
        {"family and a VS16 the font lacks", {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0xFE0F}, 6, 7},
        {"a VS16 inside", {0x1F468, 0xFE0F, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x41}, 6, 7},
        {"flag", {0x1F1E6, 0x1F1E9}, 2, 8},
        {"flag then more", {0x1F1E6, 0x1F1E9, 0x1F1E6}, 2, 8},
        {"one code point", {0x1F468}, 0, 0},
        {"an uncovered character ends the walk", {0x1F468, 0x41, 0x200D, 0x1F469, 0x200D, 0x1F467}, 0, 0},
        {"no ligature for the pair", {0x1F468, 0x1F469}, 0, 0},
        {"a partial family", {0x1F468, 0x200D, 0x1F469}, 0, 0},
    };
    for (auto& c : cases) {
        // Reset for each case, so that a refused sequence shows glyph 0 instead of the previous
        // case's ligature.
        uint32_t g = 0;
        EXPECT_EQ(fm_emoji_lig(&*s, w, c.cps.data(), c.cps.size(), &g), c.want) << c.what;
        EXPECT_EQ(g, c.glyph) << c.what;
    }
    std::vector<uint32_t> fam = {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467};
    uint32_t g = 0;
    EXPECT_EQ(fm_emoji_lig(&*s, 2, fam.data(), fam.size(), &g), 0u);  // no GSUB
    EXPECT_EQ(fm_emoji_lig(&*s, NO_FACE, fam.data(), fam.size(), &g), 0u);
    EXPECT_EQ(fm_emoji_lig(&*s, 3, fam.data(), fam.size(), &g), 0u);  // past the faces
    EXPECT_EQ(fm_emoji_lig(nullptr, 1, fam.data(), fam.size(), &g), 0u);
    // Of 17 glyph-bearing code points only the first 16 are collected; the family still joins.
    std::vector<uint32_t> long_seq = fam;
    while (long_seq.size() < 17) long_seq.push_back(0x1F469);
    // The family is followed by twelve more women. Only the five code points that joined are
    // reported as used, so the caller goes on with the rest.
    EXPECT_EQ(fm_emoji_lig(&*s, w, long_seq.data(), long_seq.size(), &g), 5u);

    // 2400 units * 10 / 1000 = 24, the family glyph's own advance rather than the sum of its
    // parts.
    EXPECT_DOUBLE_EQ(fm_emoji_lig_adv(*s, w, 7, 10), 24.0);
    EXPECT_DOUBLE_EQ(fm_face_cp_adv(*s, w | SYNTH_BOLD, 0x1F468, 10), 12.0);  // no synthesis amount
    EXPECT_EQ(fm_face_cp_adv(*s, NO_FACE, 0x1F468, 10), 0.0);
    // Face 7 is not in the set, so the width is 0 and no slot is read.
    EXPECT_EQ(fm_emoji_lig_adv(*s, 7, 7, 10), 0.0);
}

TEST(Emoji, Vs16Delta) {
    fx::Set s;
    ASSERT_TRUE(s.load(fx::font({{'A', 1}, {0x2764, 2}}, {500, 500, 500})));
    ASSERT_TRUE(s.add(emoji_font(), 0, GENERIC_FALLBACK, 400, 0));
    FontReq r = fx::req();
    // The heart is drawn from the text face; VS16 asks for the colour face's width.
    EXPECT_DOUBLE_EQ(fm_vs16_delta(&*s, r, 0x2764, 16), 1250.0 * 16 / 1000 - 8.0);
    // The plain pick already lands on the colour face, so there is nothing to correct.
    EXPECT_EQ(fm_vs16_delta(&*s, r, 0x1F600, 16), 0.0);  // already colour
    EXPECT_EQ(fm_vs16_delta(&*s, r, 'A', 16), 0.0);      // no colour glyph
    EXPECT_EQ(fm_vs16_delta(&*s, r, 0, 16), 0.0);
}

TEST(Caches, ARefillEmptiesAllThreeAndCountersCountWork) {
    fx::Set s;
    auto kern = sfnt::kern_of({sfnt::kern_sub({{1, 2, -80}})});
    auto font = fx::font(LATIN, LATIN_ADV, 1000, 800, -200, {{"kern", kern}});
    ASSERT_TRUE(s.load(font));
    // Asks for sans-serif because that is the generic family loading gives to face 0, so the
    // generic step finds it.
    FontReq r = fx::req(0, GENERIC_SANS);
    uint64_t bif = fm_z_bif(), hasg = fm_z_hasg();
    (void)fm_pick(&*s, r, 'V');
    EXPECT_EQ(fm_z_bif(), bif + 1);    // the generic family found the face
    EXPECT_EQ(fm_z_hasg(), hasg + 1);  // after one glyph test
    (void)fm_advance(&*s, r, 'A', 16);
    (void)fm_kern(&*s, r, 'A', 'V', 16);
    // The counters are noted once all three caches hold their entries, so the repeats below must
    // not add a miss.
    uint64_t pk = fm_z_pk_fehl(), av = fm_z_av_fehl(), kn = fm_z_kn_fehl(), leer = fm_z_pk_leer();
    (void)fm_advance(&*s, r, 'A', 16);
    (void)fm_kern(&*s, r, 'A', 'V', 16);
    EXPECT_EQ(fm_z_pk_fehl(), pk);
    EXPECT_EQ(fm_z_av_fehl(), av);
    EXPECT_EQ(fm_z_kn_fehl(), kn);
    // The shell's refill: empty, load the primary font again.
    fontset_new(*s);
    EXPECT_EQ(fm_pick(&*s, r, 'A'), NO_FACE);  // an emptied set answers nothing from the cache
    ASSERT_TRUE(s.load(font));
    // The reload uses the same set and the same font, so old entries would still fit by key; the
    // caches have to be emptied outright.
    EXPECT_GT(fm_z_pk_leer(), leer);
    EXPECT_DOUBLE_EQ(fm_advance(&*s, r, 'A', 10), 6.0);
    EXPECT_DOUBLE_EQ(fm_kern(&*s, r, 'A', 'V', 10), -0.8);
    // The question to the emptied set counted as no miss, and the kerning call found the pick for
    // 'A' already cached again.
    EXPECT_EQ(fm_z_pk_fehl(), pk + 2);  // 'A' and 'V' picked anew
    EXPECT_EQ(fm_z_av_fehl(), av + 1);
    EXPECT_EQ(fm_z_kn_fehl(), kn + 1);
}

TEST(Caches, SetsCoexist) {
    // Entries carry their set: two sets with different fonts answer their own advances.
    fx::Set a, b;
    ASSERT_TRUE(a.load(fx::font({{'A', 1}}, {500, 100})));
    ASSERT_TRUE(b.load(fx::font({{'A', 1}}, {500, 900})));
    FontReq r = fx::req();
    // The first round fills the cache and the second reads from it. Both sets ask for face 0 and
    // 'A', so an entry without its set would give one font's 1.0 where the other's 9.0 belongs.
    for (int i = 0; i < 2; i++) {
        EXPECT_DOUBLE_EQ(fm_advance(&*a, r, 'A', 10), 1.0);
        EXPECT_DOUBLE_EQ(fm_advance(&*b, r, 'A', 10), 9.0);
    }
}
