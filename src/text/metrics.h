// Font sets, font requests, face matching and text measurement.
//
// A FontSet is the ordered list of faces (at most 32) every text of the system is measured and
// drawn with; a FontReq is what a piece of text asks for (family hashes, a generic family, a
// weight, italic). Face matching turns a request and a code point into a face word; the metric
// operations scale the chosen face's font units to pixels. Picks, advances and kerning are cached
// in process-wide direct-mapped tables keyed by the set's address, emptied whenever a set gains a
// face or is emptied.
//
// One thread: the caches, counters and the missing-groups word are unguarded.
#pragma once
#include <cstdint>

#include "text/ttf.h"

struct Face {
    Font font;  // borrowed bytes
    uint32_t family;   // family hash; 0 = no family name
    uint32_t generic;  // metrics::GENERIC_*
    uint32_t weight;   // CSS scale
    uint32_t italic;   // 1 italic or oblique
    uint64_t loaded;   // 1 once fontset_add filled the slot
    uint32_t colour;   // 1 when the font has colour glyphs
};

struct FontSet {
    Face faces[32];
    uint64_t count;   // slots 0 .. count - 1 are valid
    uint64_t usable;  // 1 once a face was added since the set was made or emptied
};

// Compared and hashed word by word: equal requests have all seven words equal.
struct FontReq {
    uint32_t family[4];  // family hashes in order of preference, 0 = empty slot
    uint32_t generic;    // GENERIC_* of the style side
    uint32_t weight;
    uint32_t italic;
};

struct PickEntry {
    uint32_t valid;
    uint32_t request[7];
    uint32_t cp;
    uint32_t answer;
    uint64_t set;
};

struct AdvEntry {
    uint32_t valid;
    uint32_t face;  // face word, flags included
    uint32_t cp;
    uint32_t glyph;
    int32_t advance;  // font units
    uint32_t upem;
    uint64_t set;
};

struct KernEntry {
    uint32_t valid;
    uint32_t face;
    uint32_t left;
    uint32_t right;
    int32_t kern;  // font units, 0 for none
    uint32_t upem;
    uint64_t set;
};

// One counter of the statistics report: an 8-byte blank-padded tag and its value.
struct FmStat {
    char tag[8];
    uint64_t value;
};

namespace metrics {

constexpr uint32_t FACES_MAX = 32;
constexpr uint32_t NO_FACE = 0xFFFF;
constexpr uint32_t FACE_INDEX_MASK = 0xFFFF;
constexpr uint32_t SYNTH_ITALIC = 0x10000;
constexpr uint32_t SYNTH_BOLD = 0x20000;

// Generic classes of faces and requests. Faces never have cursive or fantasy; requests never
// carry the fallback class, so fallback faces are reached only through coverage.
constexpr uint32_t GENERIC_SERIF = 0;
constexpr uint32_t GENERIC_SANS = 1;
constexpr uint32_t GENERIC_MONO = 2;
constexpr uint32_t GENERIC_CURSIVE = 3;
constexpr uint32_t GENERIC_FANTASY = 4;
constexpr uint32_t GENERIC_FALLBACK = 8;
constexpr uint32_t GENERIC_NONE = 9;

// Font groups of characters no face covers (the missing-groups word).
constexpr uint64_t GROUP_SYMBOLS = 1;
constexpr uint64_t GROUP_CJK = 2;
constexpr uint64_t GROUP_HANGUL = 4;
constexpr uint64_t GROUP_KANA = 8;
constexpr uint64_t GROUP_INDIC = 16;
constexpr uint64_t GROUP_THAI = 32;
constexpr uint64_t GROUP_OTHER = 64;

constexpr uint32_t PICK_ENTRIES = 4096;
constexpr uint32_t ADV_ENTRIES = 8192;
constexpr uint32_t KERN_ENTRIES = 8192;
constexpr uint32_t FM_STATS = 10;
constexpr uint32_t EMOJI_GLYPHS_MAX = 16;
constexpr uint32_t TAG_CCMP = 0x63636D70;

// --- Sets ----------------------------------------------------------------------------------------

// Bytes the shell maps for a set (the set itself needs less).
inline uint64_t fontset_bytes() { return 393216; }
// Empties every slot; the caches are emptied by the next load or addition.
FontSet& fontset_new(FontSet& set);
// Empties the set and the caches and adds the primary font as face 0 (sans-serif, 400, upright).
[[nodiscard]] bool fontset_load(FontSet& set, const uint8_t* data, uint64_t len);
// Loads a font into the next slot over borrowed bytes; false when the set is full (the caches
// stay) or the font does not load (the slot is overwritten by the next addition).
[[nodiscard]] bool fontset_add(FontSet& set, const uint8_t* data, uint64_t len, uint32_t family, uint32_t generic,
                               uint32_t weight, uint32_t italic);
[[nodiscard]] bool fontset_add_fallback(FontSet& set, const uint8_t* data, uint64_t len);
// Gives an existing face a new family hash and empties the pick cache; past count, nothing.
void fontset_set_name(FontSet& set, uint32_t index, uint32_t family);

inline bool fontset_ok(const FontSet& set) { return set.usable != 0; }
inline uint64_t fontset_count(const FontSet* set) { return set ? set->count : 0; }
inline bool fm_present(const FontSet* set) { return set && set->usable != 0 && set->count > 0; }
// The slot at an index; null past the 32 slots (an index at or past count gives an empty slot).
inline const Face* fontset_face(const FontSet& set, uint32_t index) {
    return index < FACES_MAX ? &set.faces[index] : nullptr;
}
inline const Face* fm_face_of(const FontSet& set, uint32_t word) { return fontset_face(set, word & FACE_INDEX_MASK); }
inline uint32_t fm_synth(uint32_t word) { return word & (SYNTH_ITALIC | SYNTH_BOLD); }
inline const Font& fontset_font(const FontSet& set) { return set.faces[0].font; }
// Horizontal shear per unit of glyph height for synthesized italic.
inline double synth_shear() { return 0.2126; }
// Extra advance, in px per px of font size, of a glyph with synthesized bold.
inline double synth_bold_px() { return 0.024; }

// --- Requests and family hashes --------------------------------------------------------------------

FontReq& req_new(FontReq& req);
inline void req_set_family(FontReq& req, uint32_t slot, uint32_t family) {
    if (slot < 4) req.family[slot] = family;
}
uint32_t req_family_count(const FontReq& req);
// The family hash the style side computes for a name, over bytes: one step per byte, 0 becomes 1.
uint32_t family_hash_ascii(const uint8_t* bytes, uint64_t len);
// One step of it (the final 0-to-1 rule is the caller's).
uint32_t family_hash(uint32_t h, uint8_t byte);

// --- Face matching ---------------------------------------------------------------------------------

// The face word for a code point (0 = any face): colour faces first for emoji presentation,
// then the request's families in order, the generic family, coverage in set order, and at last
// the generic family's best face or face 0 with the character's group marked missing. Cached;
// NO_FACE without a usable set.
uint32_t fm_pick(const FontSet* set, const FontReq& req, uint32_t cp);
// The same without the cache, on a set known to have faces.
uint32_t fm_pick_rechnen(const FontSet& set, const FontReq& req, uint32_t cp);
// The best face of a family (or of a generic class) for a weight and style among the faces that
// cover the code point (0: no coverage test); NO_FACE when none.
uint32_t best_in_family(const FontSet& set, uint32_t key, bool key_is_class, uint32_t weight, uint32_t italic,
                        uint32_t cp);
// Lower is better: for 400 the 500 face first, for 500 the 400 face, then lighter (asked 500 or
// less) or heavier (above) faces nearest first, in steps of 100.
uint32_t weight_rank(uint32_t asked, uint32_t face);
uint64_t miss_group(uint32_t cp);
uint64_t fm_missing_groups();
void fm_missing_reset();
bool fm_face_is_color(const FontSet* set, uint32_t word);
uint32_t fm_pick_emoji(const FontSet* set, uint32_t cp);
bool fm_ignorable(uint32_t cp);
void pk_leeren();
inline uint64_t pk_mix(uint64_t h, uint64_t v) {
    uint64_t x = h ^ v;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}
uint32_t pk_index(const FontSet& set, const FontReq& req, uint32_t cp);
bool pk_passt(const PickEntry& e, const FontSet& set, const FontReq& req, uint32_t cp);

// Moves on whenever the face picks or kerning of some set may have changed (a face added or
// renamed, a cache emptied): answers kept by a caller are good while it stands still.
uint64_t fm_epoch();
uint64_t fm_z_pick();
uint64_t fm_z_bif();
uint64_t fm_z_hasg();
uint64_t fm_z_pk_treff();
uint64_t fm_z_pk_fehl();
uint64_t fm_z_pk_leer();

// --- Metrics ---------------------------------------------------------------------------------------

// floor(x + 0.5); 0 for NaN and beyond +-9e15.
double round_px(double x);
// Line metrics in whole px from the hhea values of the request's face; 0.8 and 0.2 em without a set.
double fm_ascent(const FontSet* set, const FontReq& req, double size);
double fm_descent(const FontSet* set, const FontReq& req, double size);
inline double fm_xheight(const FontSet* set, const FontReq& req, double size) { return fm_ascent(set, req, size); }
// Advance in px, not rounded: one em without a set, 0 for default-ignorable characters, plus
// the synthesized-bold amount when the face word asks for it.
double fm_advance(const FontSet* set, const FontReq& req, uint32_t cp, double size);
// Kerning in px between two characters drawn from the same face; 0 across faces.
double fm_kern(const FontSet* set, const FontReq& req, uint32_t left, uint32_t right, double size);
// fm_advance of cp, and fm_kern of prev and cp into *kern (0 when prev is 0), with each face
// picked once rather than once for each answer: layout asks both for every character it measures.
// *face holds the face word of prev under the same request when the caller knows it (the answer
// of the call before), else FACE_UNKNOWN; it is left holding the face word of cp, or FACE_UNKNOWN.
constexpr uint32_t FACE_UNKNOWN = 0xFFFFFFFF;
double fm_advance_kern(const FontSet* set, const FontReq& req, uint32_t prev, uint32_t cp, double size, double* kern,
                       uint32_t* face);
// Kerning in font units in a face the caller holds; 0 for a word that is no face of the set.
int32_t fm_kern_units(const FontSet& set, uint32_t word, uint32_t left, uint32_t right);
uint32_t av_index(const FontSet& set, uint32_t word, uint32_t cp);
uint32_t kn_index(const FontSet& set, uint32_t word, uint32_t left, uint32_t right);
void av_leeren();
void kn_leeren();

uint64_t fm_z_av_treff();
uint64_t fm_z_av_fehl();
uint64_t fm_z_kn_treff();
uint64_t fm_z_kn_fehl();

// The font caches' counters under their report tags; writes FM_STATS entries.
void fm_stats(FmStat* out);

// --- Emoji -----------------------------------------------------------------------------------------

// Extra px a character takes when VS16 follows it and it is not drawn in colour already.
double fm_vs16_delta(const FontSet* set, const FontReq& req, uint32_t cp, double size);
// Whether cp continues an emoji sequence after prev (ZWJ, VS16, skin tones, keycap, tags, a
// second regional indicator).
bool fm_emoji_seq_cont(uint32_t prev, uint32_t cp, bool after_regional);
// The ccmp ligature the face makes of a sequence: the code points covered (at least 2, trailing
// default-ignorables included) with the glyph stored, or 0. A word that is no face of the set
// answers 0, as do the two advances below.
uint64_t fm_emoji_lig(const FontSet* set, uint32_t word, const uint32_t* cps, uint64_t n, uint32_t* lig);
double fm_emoji_lig_adv(const FontSet& set, uint32_t word, uint32_t glyph, double size);
double fm_face_cp_adv(const FontSet& set, uint32_t word, uint32_t cp, double size);

}  // namespace metrics
