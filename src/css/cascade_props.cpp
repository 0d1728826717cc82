/*
 * Classifies a CSS property name by looking it up, ignoring ASCII case, in a hash table built at
 * compile time, and makes small token lists for values the cascade supplies itself. Every name
 * query goes through name_info, which calls find_name and turns the matching entry into a kind and
 * an id. The predicates and id getters after it each filter that pair for one kind of name, so a
 * property handler can ask one narrow question. The made_up functions share one builder that
 * allocates, and so they return a status the caller must check. The tables are constant, and no
 * lookup changes any state.
 */
#include "css/cascade_props.h"

#include "css/cv.h"
#include "css/tok.h"
#include "html/node.h"

namespace cascade {

namespace {

struct NameEntry {
    const char* name;
    uint32_t kind;  // NameKind
    // The meaning depends on kind: a property id for longhands and logical names, the first of
    // four ids for side groups, a row of k_pairs for logical pairs, a side number for border
    // sides. The value 3 alone stands for margin-top, margin, padding-inline and border-left, so
    // kind has to be tested before id is used. Aliases share an id, as row-gap and grid-row-gap do
    // with 88.
    uint32_t id;
};

// Every name the cascade knows: the 134 names of the property table, the 22 logical longhands
// and the shorthands. No name occurs twice, so the order changes no answer.
constexpr NameEntry k_names[] = {
    {"display", name_longhand, 0},
    {"color", name_longhand, 1},
    {"font-size", name_longhand, 2},
    {"margin-top", name_longhand, 3},
    {"margin-right", name_longhand, 4},
    {"margin-bottom", name_longhand, 5},
    {"margin-left", name_longhand, 6},
    {"padding-top", name_longhand, 7},
    {"padding-right", name_longhand, 8},
    {"padding-bottom", name_longhand, 9},
    {"padding-left", name_longhand, 10},
    {"border-top-width", name_longhand, 11},
    {"border-right-width", name_longhand, 12},
    {"border-bottom-width", name_longhand, 13},
    {"border-left-width", name_longhand, 14},
    {"width", name_longhand, 15},
    {"height", name_longhand, 16},
    {"min-width", name_longhand, 17},
    {"max-width", name_longhand, 18},
    {"min-height", name_longhand, 19},
    {"max-height", name_longhand, 20},
    {"top", name_longhand, 21},
    {"right", name_longhand, 22},
    {"bottom", name_longhand, 23},
    {"left", name_longhand, 24},
    {"line-height", name_longhand, 25},
    {"flex-basis", name_longhand, 26},
    {"border-top-style", name_longhand, 27},
    {"border-right-style", name_longhand, 28},
    {"border-bottom-style", name_longhand, 29},
    {"border-left-style", name_longhand, 30},
    {"border-top-color", name_longhand, 31},
    {"border-right-color", name_longhand, 32},
    {"border-bottom-color", name_longhand, 33},
    {"border-left-color", name_longhand, 34},
    {"position", name_longhand, 35},
    {"float", name_longhand, 36},
    {"clear", name_longhand, 37},
    {"box-sizing", name_longhand, 38},
    {"overflow", name_longhand, 39},
    {"text-align", name_longhand, 40},
    {"vertical-align", name_longhand, 41},
    {"white-space", name_longhand, 42},
    {"flex-direction", name_longhand, 43},
    {"flex-wrap", name_longhand, 44},
    {"flex-grow", name_longhand, 45},
    {"flex-shrink", name_longhand, 46},
    {"z-index", name_longhand, 47},
    {"order", name_longhand, 48},
    {"justify-content", name_longhand, 49},
    {"align-items", name_longhand, 50},
    {"align-self", name_longhand, 51},
    {"align-content", name_longhand, 52},
    {"background-color", name_longhand, 53},
    {"border-top-left-radius", name_longhand, 54},
    {"border-top-right-radius", name_longhand, 55},
    {"border-bottom-right-radius", name_longhand, 56},
    {"border-bottom-left-radius", name_longhand, 57},
    {"opacity", name_longhand, 58},
    {"box-shadow", name_longhand, 59},
    {"text-shadow", name_longhand, 60},
    {"background-image", name_longhand, 61},
    {"mix-blend-mode", name_longhand, 62},
    {"visibility", name_longhand, 63},
    {"background-clip", name_longhand, 64},
    {"aspect-ratio", name_longhand, 65},
    {"margin-trim", name_longhand, 66},
    {"font-family", name_longhand, 67},
    {"font-weight", name_longhand, 68},
    {"font-style", name_longhand, 69},
    {"text-decoration", name_longhand, 70},
    {"text-decoration-line", name_longhand, 70},
    {"list-style", name_longhand, 71},
    {"list-style-type", name_longhand, 71},
    {"transform", name_longhand, 72},
    {"transform-origin", name_longhand, 73},
    {"transition", name_longhand, 74},
    {"transition-property", name_longhand, 74},
    {"transition-duration", name_longhand, 75},
    {"transition-delay", name_longhand, 76},
    {"transition-timing-function", name_longhand, 77},
    {"grid-template-columns", name_longhand, 78},
    {"grid-template-rows", name_longhand, 79},
    {"grid-template-areas", name_longhand, 80},
    {"grid-auto-columns", name_longhand, 81},
    {"grid-auto-rows", name_longhand, 82},
    {"grid-auto-flow", name_longhand, 83},
    {"grid-column-start", name_longhand, 84},
    {"grid-column-end", name_longhand, 85},
    {"grid-row-start", name_longhand, 86},
    {"grid-row-end", name_longhand, 87},
    {"grid-row-gap", name_longhand, 88},
    {"row-gap", name_longhand, 88},
    {"column-gap", name_longhand, 89},
    {"grid-column-gap", name_longhand, 89},
    {"justify-items", name_longhand, 90},
    {"justify-self", name_longhand, 91},
    {"table-layout", name_longhand, 92},
    {"border-collapse", name_longhand, 93},
    {"caption-side", name_longhand, 96},
    {"empty-cells", name_longhand, 97},
    {"animation-name", name_longhand, 98},
    {"animation-duration", name_longhand, 99},
    {"animation-timing-function", name_longhand, 100},
    {"animation-delay", name_longhand, 101},
    {"animation-iteration-count", name_longhand, 102},
    {"animation-direction", name_longhand, 103},
    {"animation-fill-mode", name_longhand, 104},
    {"animation-play-state", name_longhand, 105},
    {"animation", name_longhand, 106},
    {"-webkit-mask-image", name_longhand, 107},
    {"mask-image", name_longhand, 107},
    {"fill", name_longhand, 108},
    {"background-size", name_longhand, 109},
    {"background-position", name_longhand, 110},
    {"background-repeat", name_longhand, 111},
    {"-webkit-clip-path", name_longhand, 112},
    {"clip-path", name_longhand, 112},
    {"clip", name_longhand, 113},
    {"clip-rule", name_longhand, 114},
    {"content", name_longhand, 115},
    {"text-transform", name_longhand, 116},
    {"letter-spacing", name_longhand, 117},
    {"text-overflow", name_longhand, 118},
    {"outline-width", name_longhand, 119},
    {"outline-style", name_longhand, 120},
    {"outline-color", name_longhand, 121},
    {"outline-offset", name_longhand, 122},
    {"filter", name_longhand, 123},
    {"-webkit-backdrop-filter", name_longhand, 124},
    {"backdrop-filter", name_longhand, 124},
    {"-webkit-line-clamp", name_longhand, 125},
    {"-webkit-box-orient", name_longhand, 126},
    {"object-fit", name_longhand, 127},
    {"margin-block-start", name_logical, 3},
    {"margin-block-end", name_logical, 5},
    {"margin-inline-start", name_logical, 6},
    {"margin-inline-end", name_logical, 4},
    {"padding-block-start", name_logical, 7},
    {"padding-block-end", name_logical, 9},
    {"padding-inline-start", name_logical, 10},
    {"padding-inline-end", name_logical, 8},
    {"inline-size", name_logical, 15},
    {"block-size", name_logical, 16},
    {"min-inline-size", name_logical, 17},
    {"min-block-size", name_logical, 19},
    {"max-inline-size", name_logical, 18},
    {"max-block-size", name_logical, 20},
    {"inset-block-start", name_logical, 21},
    {"inset-block-end", name_logical, 23},
    {"inset-inline-start", name_logical, 24},
    {"inset-inline-end", name_logical, 22},
    {"border-block-start-width", name_logical, 11},
    {"border-block-end-width", name_logical, 13},
    {"border-inline-start-width", name_logical, 14},
    {"border-inline-end-width", name_logical, 12},
    {"margin-block", name_logical_pair, 0},
    {"margin-inline", name_logical_pair, 1},
    {"padding-block", name_logical_pair, 2},
    {"padding-inline", name_logical_pair, 3},
    {"inset-block", name_logical_pair, 4},
    {"inset-inline", name_logical_pair, 5},
    {"inset", name_inset, 0},
    {"margin", name_side_group, 3},
    {"padding", name_side_group, 7},
    {"border-width", name_side_group, 11},
    {"border-style", name_side_group, 27},
    {"border-color", name_side_group, 31},
    {"border", name_border, 0},
    {"border-top", name_border_side, 0},
    {"border-right", name_border_side, 1},
    {"border-bottom", name_border_side, 2},
    {"border-left", name_border_side, 3},
    {"flex", name_flex, 0},
    {"flex-flow", name_flex_flow, 0},
    {"place-content", name_place, 52},
    {"place-items", name_place, 50},
    {"place-self", name_place, 51},
    {"border-radius", name_border_radius, 0},
    {"outline", name_outline, 0},
    {"font", name_font, 0},
    {"background", name_background, 0},
    {"gap", name_gap, 0},
    {"grid-gap", name_gap, 0},
    {"border-spacing", name_border_spacing, 0},
    {"grid-column", name_grid_column, 0},
    {"grid-row", name_grid_row, 0},
    {"grid-area", name_grid_area, 0},
    {"grid", name_grid, 0},
    {"grid-template", name_grid_template, 0},
};

constexpr uint64_t k_name_count = sizeof(k_names) / sizeof(k_names[0]);
constexpr uint64_t k_longest_name = 32;  // longer names are unknown without a look
// The power of two lets a mask replace the modulo. With 190 names, 322 slots stay empty, which
// keeps probe runs short and lets a failed lookup stop at a gap.
constexpr uint64_t k_slots = 512;        // open-addressing table, a power of two above 2 x names

constexpr uint64_t const_len(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// FNV-1a over the lower-cased bytes.
constexpr uint32_t name_hash(const uint8_t* p, uint64_t n) {
    uint32_t h = 2166136261u;
    for (uint64_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// Must give the same result as name_hash for the same bytes: this one places the entries and
// name_hash finds them, so a change to only one makes listed names unfindable. It differs only in
// stopping at the terminator instead of taking a length.
constexpr uint32_t const_hash(const char* s) {
    uint32_t h = 2166136261u;
    for (uint64_t i = 0; s[i]; i++) {
        h ^= uint8_t(s[i]);
        h *= 16777619u;
    }
    return h;
}

struct SlotTable {
    uint16_t slot[k_slots];  // entry index + 1; 0 empty
    uint8_t len[k_slots];    // the entry's name length, compared before its bytes
};

// Inserts by linear probing: an entry whose home slot is taken moves to the next one, wrapping
// from slot 511 to 0. The search for a gap ends because there are fewer names than slots.
// find_name has to step in the same way.
constexpr SlotTable build_slots() {
    SlotTable t{};
    for (uint64_t e = 0; e < k_name_count; e++) {
        uint64_t s = const_hash(k_names[e].name) & (k_slots - 1);
        while (t.slot[s] != 0) s = (s + 1) & (k_slots - 1);
        // Stored plus one because the zero-initialised table uses 0 for an empty slot; entry 0,
        // display, is therefore stored as 1.
        t.slot[s] = uint16_t(e + 1);
        t.len[s] = uint8_t(const_len(k_names[e].name));
    }
    return t;
}

constexpr SlotTable k_slots_table = build_slots();

// find_name lower-cases only the name it is given, so a capital letter in the table would make
// that entry unreachable. The length bound also keeps each length within the uint8_t in SlotTable.
constexpr bool names_are_lower_ascii() {
    for (uint64_t e = 0; e < k_name_count; e++) {
        const char* s = k_names[e].name;
        if (const_len(s) > k_longest_name) return false;
        for (uint64_t i = 0; s[i]; i++)
            if (uint8_t(s[i]) >= 0x80 || (s[i] >= 'A' && s[i] <= 'Z')) return false;
    }
    return true;
}
static_assert(names_are_lower_ascii(), "table names are lower-case ASCII within the length bound");
// Adding or removing a name means updating this total. It checks the count only, so a repeated
// name or a wrong id still compiles.
static_assert(k_name_count == 190, "134 property names, 22 logical names, 34 shorthand names");

// Start and end property ids, indexed by the id of a name_logical_pair entry. The mapping is fixed
// to horizontal, left-to-right text: block runs top to bottom and inline left to right, so
// margin-inline, row 1, gives 6 (margin-left) and 4 (margin-right).
constexpr uint32_t k_pairs[6][2] = {{3, 5}, {6, 4}, {7, 9}, {10, 8}, {21, 23}, {24, 22}};

// Copies the name, lower-cased, into a small stack buffer, then hashes and probes. Returns null
// for a name that is not listed; otherwise the entry lives in constant storage, so the pointer
// stays valid.
const NameEntry* find_name(const Chain* name) {
    uint64_t n = node::chain_len(name);
    // This bound is what lets the loops below fill low without a further size check.
    if (n == 0 || n > k_longest_name) return nullptr;
    // The units are read straight from the inline part and the strands: this runs for every
    // declaration of every sheet.
    uint8_t low[k_longest_name];
    uint64_t i = 0;
    const uint64_t inline_n = n < node::CHAIN_INLINE ? n : node::CHAIN_INLINE;
    for (; i < inline_n; i++) {
        uint32_t u = name->inline_units[i];
        // The test comes before the narrowing to a byte. Without it a unit such as 0x163 would be
        // cut to 0x63, the letter c, and a foreign name could match a listed one.
        if (u == 0 || u >= 0x80) return nullptr;  // a unit beyond ASCII never matches a listed byte
        low[i] = uint8_t(tok::ascii_lower(u));
    }
    // Both loops also test i against n, so strands holding more units than the counted length
    // cannot write past the buffer.
    for (const Strand* st = name->first; st && i < n; st = st->next) {
        for (uint32_t k = 0; k < st->count && i < n; k++, i++) {
            uint32_t u = st->units[k];
            if (u == 0 || u >= 0x80) return nullptr;
            low[i] = uint8_t(tok::ascii_lower(u));
        }
    }
    // Fewer units than the counted length would leave the tail of low uninitialised, so such a
    // name counts as unknown.
    if (i != n) return nullptr;
    uint64_t s = name_hash(low, n) & (k_slots - 1);
    for (uint64_t probe = 0; probe < k_slots; probe++) {
        uint16_t e = k_slots_table.slot[s];
        // An empty slot proves the name absent, since insertion would have used this slot before
        // moving further along.
        if (e == 0) return nullptr;
        const NameEntry& ent = k_names[e - 1];
        // Comparing lengths first rejects most collisions cheaply and keeps memcmp from reading
        // past the end of a shorter table name.
        if (k_slots_table.len[s] == n && __builtin_memcmp(ent.name, low, n) == 0) return &ent;
        s = (s + 1) & (k_slots - 1);
    }
    return nullptr;
}

// Builds one token of the given kind whose text is the n bytes, and returns it inside a LIST
// value. Each byte becomes one unit with no decoding, so the text should be ASCII; it needs no
// terminator. The first failing step ends the work, and its status is returned with a null value.
Result<Cv*> made_up_token(uint32_t kind, const uint8_t* text, uint64_t n) {
    Result<Cv*> tok = cv::cv_new(kind);
    if (tok.status) return {tok.status, nullptr};
    Result<Chain*> ch = node::chain_new();
    if (ch.status) return {ch.status, nullptr};
    for (uint64_t i = 0; i < n; i++) {
        Flag f = node::chain_push(ch.value, text[i]);
        if (f.status) return {f.status, nullptr};
    }
    gc::set(tok.value, &tok.value->value, ch.value);
    Result<Cv*> list = cv::cv_new(cv::LIST);
    if (list.status) return {list.status, nullptr};
    uint32_t st = cv::kids_append(list.value, tok.value);
    if (st) return {st, nullptr};
    return list;
}

}  // namespace

// An unlisted, empty or overlong name gives name_none with prop_unknown. For example, MARGIN gives
// name_side_group with 3.
NameInfo name_info(const Chain* name) {
    const NameEntry* e = find_name(name);
    if (!e) return {name_none, prop_unknown};
    return {e->kind, e->id};
}

// Logical longhands answer with the physical id they map to, so margin-inline-start and
// margin-left both give 6. Shorthands give prop_unknown and need their own queries.
uint32_t property_id(const Chain* name) {
    NameInfo i = name_info(name);
    return (i.kind == name_longhand || i.kind == name_logical) ? i.id : prop_unknown;
}

// Separates logical spellings from physical ones, which property_id merges: margin-inline-start
// gives 6 here, while margin-left gives prop_unknown.
uint32_t logical_property_id(const Chain* name) {
    NameInfo i = name_info(name);
    return i.kind == name_logical ? i.id : prop_unknown;
}

// Both outputs are left untouched when the answer is false.
bool logical_pair(const Chain* name, uint32_t& start_id, uint32_t& end_id) {
    NameInfo i = name_info(name);
    if (i.kind != name_logical_pair) return false;
    start_id = k_pairs[i.id][0];
    end_id = k_pairs[i.id][1];
    return true;
}

bool is_inset_shorthand(const Chain* name) { return name_info(name).kind == name_inset; }

// Returns the id of the top longhand; right, bottom and left are the next three ids. For padding
// that is 7, followed by 8, 9 and 10.
uint32_t shorthand_group(const Chain* name) {
    NameInfo i = name_info(name);
    return i.kind == name_side_group ? i.id : prop_unknown;
}

bool is_border_shorthand(const Chain* name) { return name_info(name).kind == name_border; }

// Sides count from 0 for top, clockwise to 3 for left. Since 0 is a valid side, a miss is reported
// as side_none.
uint32_t border_side_shorthand(const Chain* name) {
    NameInfo i = name_info(name);
    return i.kind == name_border_side ? i.id : side_none;
}

bool is_flex_shorthand(const Chain* name) { return name_info(name).kind == name_flex; }
bool is_flex_flow_shorthand(const Chain* name) { return name_info(name).kind == name_flex_flow; }

// Returns the align half of the pair; place_justify_id then supplies the justify half. For
// place-items that is 50, then 90.
uint32_t place_shorthand(const Chain* name) {
    NameInfo i = name_info(name);
    return i.kind == name_place ? i.id : prop_unknown;
}

// The table lists overflow as an ordinary longhand, so it is recognised by id, and property_id
// answers for it too.
bool is_overflow_shorthand(const Chain* name) {
    NameInfo i = name_info(name);
    return i.kind == name_longhand && i.id == prop_overflow;
}

// A switch is needed because the justify ids keep no fixed distance from the align ids: 52 pairs
// with 49, but 51 with 91.
uint32_t place_justify_id(uint32_t align_id) {
    switch (align_id) {
        case prop_align_content: return prop_justify_content;
        case prop_align_items: return prop_justify_items;
        case prop_align_self: return prop_justify_self;
        default: return prop_unknown;
    }
}

// Makes a one-character token from the last decimal digit: 7 gives the text 7, and 12 gives 2.
Result<Cv*> made_up_value(uint32_t kind, uint32_t digit) {
    uint8_t d = uint8_t(0x30 + (digit % 10));
    return made_up_token(kind, &d, 1);
}

Result<Cv*> made_up_word(const uint8_t* text, uint64_t n) { return made_up_token(tok::IDENT, text, n); }

Result<Cv*> made_up_initial() {
    // Spelled as separate characters so that sizeof is exactly 7, with no terminator to end up in
    // the token text.
    static constexpr uint8_t k_initial[] = {'i', 'n', 'i', 't', 'i', 'a', 'l'};
    return made_up_token(tok::IDENT, k_initial, sizeof(k_initial));
}

}  // namespace cascade
