/*
 * Chooses a face for each character and measures text with it. fm_pick answers from a cache or
 * lets fm_pick_rechnen work out the choice; the answer is a face word, with the face's index in
 * the low 16 bits and flags for synthesized italic and bold above them. Advances and kerning start
 * from that word, fetch font units through their own caches and scale them to pixels last. All
 * sets share the three caches, so changing one set also costs the others their entries. Until a
 * set holds a face, picks give NO_FACE, kerning is 0, and advances and line metrics are shares of
 * the font size.
 */
#include "text/metrics.h"

#include "css/cascade_values.h"
#include "text/emoji_data.h"

namespace metrics {

namespace {

// The process-wide caches and counters, shared by every set; entries carry their set's address.
struct FmCaches {
    PickEntry pick[PICK_ENTRIES];
    AdvEntry adv[ADV_ENTRIES];
    KernEntry kern[KERN_ENTRIES];
    // Running totals, never reset here: z_pick, z_bif and z_hasg count picks, family searches and
    // coverage tests; the pk_ fields count hits, misses and emptyings of the pick cache.
    uint64_t z_pick, z_bif, z_hasg, pk_treff, pk_fehl, pk_leer;
    uint64_t av_treff, av_fehl, kn_treff, kn_fehl;
    uint64_t missing;  // group bits of characters no face could draw
    uint64_t epoch;    // counts the emptying of the pick or kerning cache
    // Whether a cache holds an entry since it was last emptied: a start-up that adds twenty faces
    // then empties each cache once, and never touches their 700 KB while they are still empty.
    uint8_t pk_used, av_used, kn_used;
};

FmCaches g_fm;

static_assert(sizeof(FontSet) <= 393216, "a set fits the region the shell maps for it");

constexpr uint64_t HASH_START = 0xCBF29CE484222325ull;

// The address stands for the set in cache keys, so a set rebuilt in the same memory has the same
// key. Its old entries do no harm because adding a face empties the caches before the set can be
// used.
uint64_t set_id(const FontSet& set) { return uint64_t(reinterpret_cast<uintptr_t>(&set)); }

// Whether a face can draw the code point; every face covers code point 0.
bool covers(const Face& face, uint32_t cp) {
    g_fm.z_hasg++;
    return cp == 0 || ttf::font_glyph_for(face.font, cp) != 0;
}

void empty_all() {
    pk_leeren();
    av_leeren();
    kn_leeren();
}

}  // namespace

// --- Sets ----------------------------------------------------------------------------------------

FontSet& fontset_new(FontSet& set) {
    for (Face& f : set.faces) {
        ttf::font_new(f.font);
        f.family = 0;
        f.generic = GENERIC_NONE;
        f.weight = 400;
        f.italic = 0;
        f.loaded = 0;
        f.colour = 0;
    }
    set.count = 0;
    set.usable = 0;
    return set;
}

bool fontset_add(FontSet& set, const uint8_t* data, uint64_t len, uint32_t family, uint32_t generic,
                 uint32_t weight, uint32_t italic) {
    if (set.count >= FACES_MAX) return false;
    Face& f = set.faces[set.count];
    // On failure count has not moved, so the half-filled slot stays outside the valid range and
    // the cached answers for the faces before it still hold.
    if (!ttf::font_init(f.font, data, len)) return false;
    f.family = family;
    f.generic = generic;
    f.weight = weight;
    f.italic = italic;
    f.loaded = 1;
    f.colour = ttf::font_is_color(f.font) ? 1 : 0;
    set.count++;
    set.usable = 1;
    empty_all();
    return true;
}

bool fontset_load(FontSet& set, const uint8_t* data, uint64_t len) {
    // The caches go first because the addition empties them only on success. If the font does not
    // load, the set is left empty and unusable, with no answers from its former faces behind it.
    empty_all();
    set.count = 0;
    set.usable = 0;
    return fontset_add(set, data, len, 0, GENERIC_SANS, 400, 0);
}

// Family 0 is skipped by name matching and no request asks for the fallback class, so such a face
// is chosen through coverage or, if it has colour glyphs, for emoji.
bool fontset_add_fallback(FontSet& set, const uint8_t* data, uint64_t len) {
    return fontset_add(set, data, len, 0, GENERIC_FALLBACK, 400, 0);
}

void fontset_set_name(FontSet& set, uint32_t index, uint32_t family) {
    if (index >= set.count) return;
    set.faces[index].family = family;
    pk_leeren();  // advances and kerning are keyed by face, not family
}

// --- Requests and family hashes --------------------------------------------------------------------

FontReq& req_new(FontReq& req) {
    for (uint32_t& h : req.family) h = 0;
    req.generic = GENERIC_NONE;
    req.weight = 400;
    req.italic = 0;
    return req;
}

// Counting stops at the first empty slot: families {5, 0, 7, 0} count as 1, although
// fm_pick_rechnen steps over the gap and still tries 7.
uint32_t req_family_count(const FontReq& req) {
    uint32_t n = 0;
    while (n < 4 && req.family[n] != 0) n++;
    return n;
}

uint32_t family_hash(uint32_t h, uint8_t byte) { return cascade::fam_hash_step(h, byte); }

uint32_t family_hash_ascii(const uint8_t* bytes, uint64_t len) {
    uint32_t h = cascade::fam_hash_start();
    for (uint64_t i = 0; i < len; i++) h = family_hash(h, bytes[i]);
    return cascade::fam_hash_end(h);
}

// --- Face matching ---------------------------------------------------------------------------------

void pk_leeren() {
    if (g_fm.pk_used)
        for (PickEntry& e : g_fm.pick) e.valid = 0;
    g_fm.pk_used = 0;
    // The epoch moves even when the cache was already empty, because callers may hold picks of
    // their own that the change has made stale.
    g_fm.epoch++;
    g_fm.pk_leer++;
}

uint32_t pk_index(const FontSet& set, const FontReq& req, uint32_t cp) {
    uint64_t h = pk_mix(HASH_START, set_id(set));
    for (uint32_t w : req.family) h = pk_mix(h, w);
    h = pk_mix(h, req.generic);
    h = pk_mix(h, req.weight);
    h = pk_mix(h, req.italic);
    h = pk_mix(h, cp);
    // The mask keeps the low 12 bits and works only while PICK_ENTRIES is a power of two.
    // Different keys can share a slot, which is why pk_passt compares the whole key.
    return uint32_t(h & (PICK_ENTRIES - 1));
}

bool pk_passt(const PickEntry& e, const FontSet& set, const FontReq& req, uint32_t cp) {
    return e.valid != 0 && e.set == set_id(set) && e.cp == cp && e.request[0] == req.family[0] &&
           e.request[1] == req.family[1] && e.request[2] == req.family[2] && e.request[3] == req.family[3] &&
           e.request[4] == req.generic && e.request[5] == req.weight && e.request[6] == req.italic;
}

uint32_t fm_pick(const FontSet* set, const FontReq& req, uint32_t cp) {
    g_fm.z_pick++;
    if (!fm_present(set)) return NO_FACE;
    PickEntry& e = g_fm.pick[pk_index(*set, req, cp)];
    if (pk_passt(e, *set, req, cp)) {
        g_fm.pk_treff++;
        return e.answer;
    }
    g_fm.pk_fehl++;
    // The search may mark a character's group as missing, and a later hit on this entry does not
    // mark it again. After fm_missing_reset the group therefore shows up only through picks that
    // are computed anew.
    uint32_t word = fm_pick_rechnen(*set, req, cp);
    g_fm.pk_used = 1;
    e.valid = 1;
    for (uint32_t i = 0; i < 4; i++) e.request[i] = req.family[i];
    e.request[4] = req.generic;
    e.request[5] = req.weight;
    e.request[6] = req.italic;
    e.cp = cp;
    e.answer = word;
    e.set = set_id(*set);
    return word;
}

uint32_t fm_pick_rechnen(const FontSet& set, const FontReq& req, uint32_t cp) {
    const uint32_t w = req.weight, it = req.italic;
    uint32_t face = NO_FACE;
    // 0x231A is the lowest code point with emoji presentation, so ordinary text skips the table
    // lookup. An emoji answer returns without flags: colour glyphs are never slanted or
    // emboldened.
    if (cp >= 0x231A && emoji_data::emoji_presentation(cp)) {
        uint32_t e = fm_pick_emoji(&set, cp);
        if (e != NO_FACE) return e;
    }
    // The choice is made per character: one that the first family lacks may come from the second
    // while its neighbours stay in the first.
    for (uint32_t i = 0; i < 4 && face == NO_FACE; i++) {
        if (req.family[i] != 0) face = best_in_family(set, req.family[i], false, w, it, cp);
    }
    if (face == NO_FACE && req.generic != GENERIC_NONE) face = best_in_family(set, req.generic, true, w, it, cp);
    // Without a family or generic family the text is in the primary face's family: its bold and
    // italic members serve before the primary face itself is synthesized.
    if (face == NO_FACE && req.generic == GENERIC_NONE && set.count > 0 && set.faces[0].family != 0)
        face = best_in_family(set, set.faces[0].family, false, w, it, cp);
    if (face == NO_FACE) {
        uint64_t n = set.count < FACES_MAX ? set.count : FACES_MAX;
        for (uint32_t i = 0; i < n; i++) {
            if (covers(set.faces[i], cp)) {
                face = i;
                break;
            }
        }
    }
    if (face == NO_FACE) {
        // Spaces, control characters and default-ignorable characters need no visible glyph, so
        // they must not set off the loading of a font.
        if (cp > 0x20 && !fm_ignorable(cp)) g_fm.missing |= miss_group(cp);
        // Code point 0 switches the coverage test off, so the missing glyph is drawn from the face
        // that suits the request's class, weight and slant; face 0 serves when no face has that
        // class.
        face = best_in_family(set, req.generic, true, w, it, 0);
        if (face == NO_FACE) face = 0;
    }
    const Face& f = set.faces[face];
    uint32_t word = face;
    // The flags make up for what the chosen face lacks. Bold italic asked of an upright 400 face
    // at index 3 gives 0x30003; a face of weight 600 already counts as bold enough for 700.
    if (it != 0 && f.italic == 0) word |= SYNTH_ITALIC;
    if (w >= 600 && f.weight < 600) word |= SYNTH_BOLD;
    return word;
}

uint32_t best_in_family(const FontSet& set, uint32_t key, bool key_is_class, uint32_t weight, uint32_t italic,
                        uint32_t cp) {
    g_fm.z_bif++;
    uint32_t best = NO_FACE, best_rank = 0xFFFFFFFFu;
    uint64_t n = set.count < FACES_MAX ? set.count : FACES_MAX;
    for (uint32_t i = 0; i < n; i++) {
        const Face& f = set.faces[i];
        if ((key_is_class ? f.generic : f.family) != key) continue;
        if (!covers(f, cp)) continue;
        // The 1000 for a wrong slant outweighs any difference in CSS weight, whose ranks stay
        // below 300. Asked for 700 italic, an upright 700 face ranks 1000 and an italic 400 face
        // 203, so the italic one wins and is emboldened. On a tie the face added earlier stays.
        uint32_t rank = weight_rank(weight, f.weight) + (f.italic != italic ? 1000 : 0);
        if (best == NO_FACE || rank < best_rank) {
            best = i;
            best_rank = rank;
        }
    }
    return best;
}

// The 100s hold the preferred direction and the 200s the other one, so a far face on the right
// side beats a near one on the wrong side. Asked for 700, 900 ranks 102 and 600 ranks 201; asked
// for 400, 500 ranks 1, 300 ranks 101 and 600 ranks 202.
uint32_t weight_rank(uint32_t w, uint32_t h) {
    if (h == w) return 0;
    if (w == 400) {
        if (h == 500) return 1;
        return h < 400 ? 100 + (400 - h) / 100 : 200 + (h - 400) / 100;
    }
    if (w == 500) {
        // Faces strictly between 400 and 500 rank with the 400 face; the earlier one wins the tie.
        if (h >= 400 && h < 500) return 1;
        return h < 400 ? 100 + (400 - h) / 100 : 200 + (h - 500) / 100;
    }
    if (w < 400) return h < w ? 100 + (w - h) / 100 : 200 + (h - w) / 100;
    return h > w ? 100 + (h - w) / 100 : 200 + (w - h) / 100;
}

uint64_t miss_group(uint32_t cp) {
    struct G {
        uint32_t first, last;
        uint64_t bit;
    };
    // The first matching row wins, so the Kana and Hangul rows must stand before the wide CJK
    // range that contains them: 0x3042 gives Kana, while 0x3005 falls through to CJK.
    static constexpr G GROUPS[] = {
        {0x3040, 0x30FF, GROUP_KANA},      {0xAC00, 0xD7AF, GROUP_HANGUL},   {0x1100, 0x11FF, GROUP_HANGUL},
        {0x3130, 0x318F, GROUP_HANGUL},    {0x2E80, 0x9FFF, GROUP_CJK},      {0xF900, 0xFAFF, GROUP_CJK},
        {0xFF00, 0xFFEF, GROUP_CJK},       {0x20000, 0x3134F, GROUP_CJK},    {0x0900, 0x0DFF, GROUP_INDIC},
        {0x0E00, 0x0EFF, GROUP_THAI},      {0x2000, 0x2BFF, GROUP_SYMBOLS},  {0x1F000, 0x1FAFF, GROUP_SYMBOLS},
        {0x2600, 0x27BF, GROUP_SYMBOLS},   {0xE000, 0xF8FF, GROUP_SYMBOLS},
    };
    for (const G& g : GROUPS) {
        if (cp >= g.first && cp <= g.last) return g.bit;
    }
    return GROUP_OTHER;
}

uint64_t fm_missing_groups() { return g_fm.missing; }
void fm_missing_reset() { g_fm.missing = 0; }

// NO_FACE needs no test of its own: its index 0xFFFF lies past every count, so the answer is
// false.
bool fm_face_is_color(const FontSet* set, uint32_t word) {
    if (set == nullptr) return false;
    uint32_t i = word & FACE_INDEX_MASK;
    return i < set->count && i < FACES_MAX && set->faces[i].colour != 0;
}

uint32_t fm_pick_emoji(const FontSet* set, uint32_t cp) {
    if (!fm_present(set)) return NO_FACE;
    uint64_t n = set->count < FACES_MAX ? set->count : FACES_MAX;
    for (uint32_t i = 0; i < n; i++) {
        if (set->faces[i].colour != 0 && covers(set->faces[i], cp)) return i;
    }
    return NO_FACE;
}

// The soft hyphen, 0xAD, is the lowest default-ignorable code point, so ASCII text never reaches
// the table.
bool fm_ignorable(uint32_t cp) { return cp >= 0xAD && emoji_data::default_ignorable(cp); }

uint64_t fm_z_pick() { return g_fm.z_pick; }
uint64_t fm_epoch() { return g_fm.epoch; }
uint64_t fm_z_bif() { return g_fm.z_bif; }
uint64_t fm_z_hasg() { return g_fm.z_hasg; }
uint64_t fm_z_pk_treff() { return g_fm.pk_treff; }
uint64_t fm_z_pk_fehl() { return g_fm.pk_fehl; }
uint64_t fm_z_pk_leer() { return g_fm.pk_leer; }

// --- Metrics ---------------------------------------------------------------------------------------

double round_px(double x) {
    if (!(x >= -9e15 && x <= 9e15)) return 0;  // NaN fails both tests
    double t = x + 0.5;
    int64_t i = int64_t(t);
    // The cast cuts toward zero, which is too high for negative fractions: -1.2 gives t = -0.7 and
    // i = 0, and the correction makes it -1.
    return double(i) > t ? double(i - 1) : double(i);
}

namespace {

// The face that vertical metrics come from: the request's face for code point 0.
double vertical(const FontSet* set, const FontReq& req, double size, bool ascent) {
    if (!fm_present(set)) return round_px((ascent ? 0.8 : 0.2) * size);
    // Every face covers code point 0, so the request alone decides the face and line height does
    // not change with the characters in the line.
    uint32_t w = fm_pick(set, req, 0);
    const Font& f = set->faces[w & FACE_INDEX_MASK].font;
    double v = double(ascent ? f.ascent : f.descent) * size / double(f.upem);
    return round_px(v);
}

double px(int32_t units, double size, uint32_t upem) { return double(units) * size / double(upem ? upem : 1000); }

// Kerning of a pair in one face, through the cache.
int32_t kern_cached(const FontSet& set, uint32_t word, uint32_t l, uint32_t r, uint32_t* upem) {
    KernEntry& e = g_fm.kern[kn_index(set, word, l, r)];
    // The whole word is compared, flags included, so a face and its synthesized bold have separate
    // entries. Pairs without kerning are stored too, as 0, which spares two glyph lookups the next
    // time.
    if (e.valid != 0 && e.set == set_id(set) && e.face == word && e.left == l && e.right == r) {
        g_fm.kn_treff++;
        *upem = e.upem;
        return e.kern;
    }
    g_fm.kn_fehl++;
    const Font& f = set.faces[word & FACE_INDEX_MASK].font;
    int32_t k = 0;
    if (ttf::font_has_kern(f)) k = ttf::font_kern(f, ttf::font_glyph_for(f, l), ttf::font_glyph_for(f, r));
    g_fm.kn_used = 1;
    e = KernEntry{1, word, l, r, k, f.upem, set_id(set)};
    *upem = f.upem;
    return k;
}

}  // namespace

double fm_ascent(const FontSet* set, const FontReq& req, double size) { return vertical(set, req, size, true); }
double fm_descent(const FontSet* set, const FontReq& req, double size) { return vertical(set, req, size, false); }

uint32_t av_index(const FontSet& set, uint32_t word, uint32_t cp) {
    uint64_t h = pk_mix(HASH_START, set_id(set));
    h = pk_mix(h, word);
    h = pk_mix(h, cp);
    return uint32_t(h & (ADV_ENTRIES - 1));
}

uint32_t kn_index(const FontSet& set, uint32_t word, uint32_t left, uint32_t right) {
    uint64_t h = pk_mix(HASH_START, set_id(set));
    h = pk_mix(h, word);
    h = pk_mix(h, left);
    h = pk_mix(h, right);
    return uint32_t(h & (KERN_ENTRIES - 1));
}

namespace {

// fm_advance's work once the face word of the code point is known.
double advance_of(const FontSet* set, uint32_t w, uint32_t cp, double size) {
    // Entries hold font units, not pixels, so one serves every font size. 1000 units at 2000 per
    // em and 16 px give 8 px; synthesized bold then adds 0.024 * 16, for 8.384.
    AdvEntry& e = g_fm.adv[av_index(*set, w, cp)];
    int32_t a;
    uint32_t u;
    if (e.valid != 0 && e.set == set_id(*set) && e.face == w && e.cp == cp) {
        g_fm.av_treff++;
        a = e.advance;
        u = e.upem;
    } else {
        g_fm.av_fehl++;
        const Font& f = set->faces[w & FACE_INDEX_MASK].font;
        uint32_t g = ttf::font_glyph_for(f, cp);
        a = int32_t(ttf::font_advance(f, g));
        u = f.upem;
        g_fm.av_used = 1;
        e = AdvEntry{1, w, cp, g, a, u, set_id(*set)};
    }
    double adv = px(a, size, u);
    if (w & SYNTH_BOLD) adv += synth_bold_px() * size;
    return adv;
}

// fm_kern's work once both face words are known.
double kern_of(const FontSet* set, uint32_t wl, uint32_t wr, uint32_t left, uint32_t right, double size) {
    // Only the indices are compared, so a plain character and a synthesized-bold one from the same
    // face still kern; the left word becomes the cache key.
    if ((wl & FACE_INDEX_MASK) != (wr & FACE_INDEX_MASK)) return 0;
    uint32_t u;
    int32_t k = kern_cached(*set, wl, left, right, &u);
    return k == 0 ? 0 : px(k, size, u);
}

}  // namespace

double fm_advance(const FontSet* set, const FontReq& req, uint32_t cp, double size) {
    if (!fm_present(set)) return size;
    if (fm_ignorable(cp)) return 0;
    return advance_of(set, fm_pick(set, req, cp), cp, size);
}

double fm_advance_kern(const FontSet* set, const FontReq& req, uint32_t prev, uint32_t cp, double size, double* kern,
                       uint32_t* face) {
    *kern = 0;
    const uint32_t prev_face = *face;
    *face = FACE_UNKNOWN;
    if (!fm_present(set)) return size;
    const bool ignorable = fm_ignorable(cp);
    // With nothing to kern against and no width, the pick can be skipped, and *face stays
    // FACE_UNKNOWN. After a previous character the pick is still made, because the kerning must
    // equal what fm_kern would give.
    if (prev == 0 && ignorable) return 0;
    const uint32_t w = fm_pick(set, req, cp);
    *face = w;
    if (prev != 0) {
        // The caller's word is taken without a check, so it must come from the same set and
        // request, with no face added or renamed since.
        const uint32_t wl = prev_face != FACE_UNKNOWN ? prev_face : fm_pick(set, req, prev);
        *kern = kern_of(set, wl, w, prev, cp, size);
    }
    return ignorable ? 0 : advance_of(set, w, cp, size);
}

double fm_kern(const FontSet* set, const FontReq& req, uint32_t left, uint32_t right, double size) {
    if (!fm_present(set)) return 0;
    uint32_t wl = fm_pick(set, req, left), wr = fm_pick(set, req, right);
    return kern_of(set, wl, wr, left, right, size);
}

int32_t fm_kern_units(const FontSet& set, uint32_t word, uint32_t left, uint32_t right) {
    // A face word that is not of this set (0xFFFF, or a stale index) has no kerning.
    if ((word & FACE_INDEX_MASK) >= set.count || (word & FACE_INDEX_MASK) >= FACES_MAX) return 0;
    uint32_t u;
    return kern_cached(set, word, left, right, &u);
}

// Unlike its two counterparts this leaves the epoch alone, which speaks for picks and kerning, not
// for advances.
void av_leeren() {
    if (g_fm.av_used)
        for (AdvEntry& e : g_fm.adv) e.valid = 0;
    g_fm.av_used = 0;
}

void kn_leeren() {
    if (g_fm.kn_used)
        for (KernEntry& e : g_fm.kern) e.valid = 0;
    g_fm.kn_used = 0;
    g_fm.epoch++;
}

uint64_t fm_z_av_treff() { return g_fm.av_treff; }
uint64_t fm_z_av_fehl() { return g_fm.av_fehl; }
uint64_t fm_z_kn_treff() { return g_fm.kn_treff; }
uint64_t fm_z_kn_fehl() { return g_fm.kn_fehl; }

void fm_stats(FmStat* out) {
    const FmStat all[FM_STATS] = {
        {{'F', 'M', '_', 'P', 'I', 'C', 'K', ' '}, g_fm.z_pick},
        {{'F', 'M', '_', 'F', 'A', 'M', ' ', ' '}, g_fm.z_bif},
        {{'F', 'M', '_', 'C', 'M', 'A', 'P', ' '}, g_fm.z_hasg},
        {{'P', 'K', '_', 'T', 'R', 'E', 'F', 'F'}, g_fm.pk_treff},
        {{'P', 'K', '_', 'F', 'E', 'H', 'L', ' '}, g_fm.pk_fehl},
        {{'P', 'K', '_', 'L', 'E', 'E', 'R', ' '}, g_fm.pk_leer},
        {{'A', 'V', '_', 'T', 'R', 'E', 'F', 'F'}, g_fm.av_treff},
        {{'A', 'V', '_', 'F', 'E', 'H', 'L', ' '}, g_fm.av_fehl},
        {{'K', 'N', '_', 'T', 'R', 'E', 'F', 'F'}, g_fm.kn_treff},
        {{'K', 'N', '_', 'F', 'E', 'H', 'L', ' '}, g_fm.kn_fehl},
    };
    // The caller provides room for FM_STATS entries. The tags fill all 8 bytes and have no
    // terminating zero, so they cannot be printed as C strings.
    for (uint32_t i = 0; i < FM_STATS; i++) out[i] = all[i];
}

}  // namespace metrics
