// Character classes, class escapes and the Unicode property sets of \p{...}, with the
// process-wide cache of property range lists (a scan of the whole code space costs ~1M lookups).
#include "js/regexp/regexp.h"

#include "foundation/ucd.h"

namespace regexp {

namespace {

// Turns the bracketed classes, class escapes and property names of a pattern into inclusive code
// point pairs appended to p.ranges. parse_class reads members until the closing bracket and
// records in its node where its pairs begin and how many there are. An escape goes through
// class_escape, then for p and P through add_property, and an upper-case one is then complemented
// by invert_last. Identifier and category sets come from scan_table, which replays a cached list
// or walks the code space and stores the result. Syntax errors set p.failed while the status stays
// OK, so callers have to check both.
ClassCache g_cache;
// Counts full walks of the code space, including those made while the cache is off; a cache hit
// leaves it alone.
uint64_t g_scans = 0;

constexpr uint32_t SPACE_RANGES[][2] = {
    {0x09, 0x0D}, {0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
};

struct CatName {
    const char* name;
    uint64_t mask;
};
// Each two-letter name has one bit, and a one-letter group is the OR of its members: L is 0x3E,
// bits 1 to 5, which are Lu, Ll, Lt, Lm and Lo. The bit positions must agree with cat_bit of the
// category numbers that scan_table reads, and no mask may be 0, which cat_maske returns for an
// unknown name.
constexpr CatName CATS[] = {
    {"L", 0x3E}, {"M", 0x1C0}, {"N", 0xE00}, {"P", 0x7F000}, {"S", 0x780000}, {"Z", 0x3800000},
    {"C", 0x3C000001},
    {"Cn", 1ull << 0}, {"Lu", 1ull << 1}, {"Ll", 1ull << 2}, {"Lt", 1ull << 3}, {"Lm", 1ull << 4},
    {"Lo", 1ull << 5}, {"Mn", 1ull << 6}, {"Mc", 1ull << 7}, {"Me", 1ull << 8}, {"Nd", 1ull << 9},
    {"Nl", 1ull << 10}, {"No", 1ull << 11}, {"Pc", 1ull << 12}, {"Pd", 1ull << 13}, {"Ps", 1ull << 14},
    {"Pe", 1ull << 15}, {"Pi", 1ull << 16}, {"Pf", 1ull << 17}, {"Po", 1ull << 18}, {"Sm", 1ull << 19},
    {"Sc", 1ull << 20}, {"Sk", 1ull << 21}, {"So", 1ull << 22}, {"Zs", 1ull << 23}, {"Zl", 1ull << 24},
    {"Zp", 1ull << 25}, {"Cc", 1ull << 26}, {"Cf", 1ull << 27}, {"Cs", 1ull << 28}, {"Co", 1ull << 29},
};

uint64_t clen(const char* s) {
    uint64_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

// The argument is signed because p_cur gives -1 at the end of the pattern, which must fail this
// test and is_trail.
bool is_lead(int32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_trail(int32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One class character at pos (surrogate pairs joined in unicode mode), consumed.
uint32_t class_unit(ReParser& p) {
    int32_t u = p_cur(p);
    p.pos++;
    if (p.unicode && is_lead(u) && is_trail(p_cur(p))) {
        // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
        // without its partner is returned as it stands.
        uint32_t cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(p_cur(p)) - 0xDC00);
        p.pos++;
        return cp;
    }
    return uint32_t(u);
}

bool is_class_escape_letter(int32_t u) {
    return u == 'd' || u == 'D' || u == 'w' || u == 'W' || u == 's' || u == 'S' || u == 'p' || u == 'P';
}

// Scans the code space for members of a key (ID bits or a category mask), appending the runs.
uint32_t scan_table(ReParser& p, uint64_t key, uint8_t id_bit, uint64_t mask) {
    int64_t hit = uc_lookup(key);
    if (hit >= 0) return uc_emit(p, hit);
    g_scans++;
    const uint8_t* t = p.realm->ucd;
    CpBuf list;
    mem::cp_init(list);
    int64_t open = -1;
    // The loop goes one past the last code point, where member is false, so a run reaching
    // 0x10FFFF is still closed and added.
    for (uint32_t cp = 0; cp <= 0x110000; cp++) {
        bool member = false;
        // Surrogates are never members, so a run that reaches 0xD7FF ends there.
        if (cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            if (id_bit != 0) member = (ucd::ucd_class(t, cp) & id_bit) != 0;
            else member = (mask & cat_bit(ucd::ucd_category(t, cp))) != 0;
        }
        if (member && open < 0) open = cp;
        if (!member && open >= 0) {
            uint32_t st = set_add(p, uint64_t(open), cp - 1);
            if (st != STATUS_OK) {
                mem::cp_free(list);
                return st;
            }
            mem::cp_push(list, uint32_t(open));
            mem::cp_push(list, cp - 1);
            open = -1;
        }
    }
    uint64_t before = g_cache.count;
    uc_store(key, list);
    // A stored list belongs to the cache entry from now on and must not be freed here. An
    // unchanged count means the cache was off or full, so the list is still this function's to
    // free.
    if (g_cache.count == before) mem::cp_free(list);
    return STATUS_OK;
}

}  // namespace

bool name_is(const uint8_t* a, uint64_t alen, const char* b, uint64_t blen) {
    if (alen != blen) return false;
    for (uint64_t i = 0; i < alen; i++)
        if (a[i] != uint8_t(b[i])) return false;
    return true;
}

// Appends one inclusive pair as two words, without sorting or merging. Pair number r therefore
// sits at words 2r and 2r + 1, which is why range indexes elsewhere are the vector length halved.
uint32_t set_add(ReParser& p, uint64_t first, uint64_t last) {
    uint32_t st = gc::vec_push(p.ranges, first);
    if (st == STATUS_OK) st = gc::vec_push(p.ranges, last);
    return st;
}

uint32_t add_space_ranges(ReParser& p) {
    for (const auto& r : SPACE_RANGES) RE_TRY(set_add(p, r[0], r[1]));
    return STATUS_OK;
}

uint64_t cat_maske(const uint8_t* name, uint64_t len) {
    for (const CatName& c : CATS)
        if (name_is(name, len, c.name, clen(c.name))) return c.mask;
    return 0;
}

uint32_t add_id_ranges(ReParser& p, uint8_t continue_flag) {
    return continue_flag ? scan_table(p, KEY_ID_CONTINUE, unicode_tables::ID_CONTINUE, 0)
                         : scan_table(p, KEY_ID_START, unicode_tables::ID_START, 0);
}

// The key comes from the mask and not the name, so L and Letter, both 0x3E, share one cache entry.
uint32_t add_cat_maske(ReParser& p, uint64_t mask) { return scan_table(p, mask | KEY_MASK_BIT, 0, mask); }

// Names are compared byte for byte, case included. A name nothing here knows sets p.failed and
// adds no range.
uint32_t add_property(ReParser& p, const uint8_t* name, uint64_t len) {
    if (name_is(name, len, "Any", 3)) return set_add(p, 0, 0x10FFFF);
    if (name_is(name, len, "ID_Start", 8)) return add_id_ranges(p, 0);
    if (name_is(name, len, "ID_Continue", 11)) return add_id_ranges(p, 1);
    if (name_is(name, len, "ASCII", 5)) return set_add(p, 0, 0x7F);
    // U+0085 is White_Space in Unicode's PropList though \s leaves it out (ECMA-262 §22.2.2.9).
    if (name_is(name, len, "White_Space", 11)) {
        RE_TRY(add_space_ranges(p));
        return set_add(p, 0x85, 0x85);
    }
    if (name_is(name, len, "Letter", 6) || name_is(name, len, "Alphabetic", 10)) return add_cat_maske(p, 0x3E);
    uint64_t mask = cat_maske(name, len);
    if (mask != 0) return add_cat_maske(p, mask);
    p.failed = 1;
    return STATUS_OK;
}

// Expects pos on the letter after the backslash. The pairs added are those of the positive set
// even for an upper-case letter; *negate is written just in that case, so the caller must clear it
// first and do the complement itself.
Result<uint8_t> class_escape(ReParser& p, uint8_t* negate) {
    int32_t u = p_cur(p);
    p.pos++;
    uint32_t st = STATUS_OK;
    switch (u) {
        case 'D': *negate = 1; [[fallthrough]];
        case 'd': st = set_add(p, 0x30, 0x39); break;
        case 'W': *negate = 1; [[fallthrough]];
        case 'w':
            st = set_add(p, 0x30, 0x39);
            if (st == STATUS_OK) st = set_add(p, 0x41, 0x5A);
            if (st == STATUS_OK) st = set_add(p, 0x5F, 0x5F);
            if (st == STATUS_OK) st = set_add(p, 0x61, 0x7A);
            break;
        case 'S': *negate = 1; [[fallthrough]];
        case 's': st = add_space_ranges(p); break;
        case 'P': *negate = 1; [[fallthrough]];
        case 'p': {
            if (!p.unicode || !p_eat(p, '{')) {
                p.failed = 1;
                break;
            }
            uint8_t name[PROPERTY_NAME_MAX];
            uint64_t len = 0;
            bool too_long = false;
            for (;;) {
                int32_t c = p_cur(p);
                if (c == -1 || c == '}') break;
                // Past the buffer's size the units are still consumed up to the brace but no
                // longer stored, and the escape then fails as too long.
                if (len < PROPERTY_NAME_MAX) name[len++] = uint8_t(c);
                else too_long = true;
                p.pos++;
            }
            if (!p_eat(p, '}') || too_long) {
                p.failed = 1;
                break;
            }
            st = add_property(p, name, len);
            break;
        }
        default:
            p.failed = 1;
            break;
    }
    return {st, 1};
}

// Replaces the pairs from index first on with their complement in 0 to 0x10FFFF; earlier pairs
// stay untouched. For the digits 0x30-0x39 that gives 0-0x2F and 0x3A-0x10FFFF.
uint32_t invert_last(ReParser& p, uint64_t first) {
    uint32_t lo[INVERT_MAX], hi[INVERT_MAX];
    uint64_t total = gc::vec_len(p.ranges) / 2;
    uint64_t n = 0;
    for (uint64_t r = first; r < total && n < INVERT_MAX; r++, n++) {
        lo[n] = uint32_t(gc::vec_get(p.ranges, 2 * r));
        hi[n] = uint32_t(gc::vec_get(p.ranges, 2 * r + 1));
    }
    // The old pairs are dropped once copied to lo and hi, because the complement is appended in
    // their place.
    gc::vec_truncate(p.ranges, first * 2);
    // The sweep below needs ascending starts, and White_Space adds 0x85 after 0xFEFF. Insertion
    // sort is cheap on input that is nearly in order.
    for (uint64_t i = 1; i < n; i++) {
        uint32_t a = lo[i], b = hi[i];
        uint64_t j = i;
        while (j > 0 && lo[j - 1] > a) {
            lo[j] = lo[j - 1];
            hi[j] = hi[j - 1];
            j--;
        }
        lo[j] = a;
        hi[j] = b;
    }
    // The lowest code point not yet dealt with. It is 64 bits wide, so one past a range's end
    // cannot wrap.
    uint64_t next = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (lo[i] > next) RE_TRY(set_add(p, next, lo[i] - 1));
        // A range inside an earlier one must not move next backwards, or covered code points would
        // be added again.
        if (hi[i] >= next) next = uint64_t(hi[i]) + 1;
    }
    // After a set covering everything next is 0x110000, and the complement is empty.
    if (next <= 0x10FFFF) RE_TRY(set_add(p, next, 0x10FFFF));
    return STATUS_OK;
}

Result<uint32_t> parse_class(ReParser& p) {
    p.pos++;  // "["
    Result<uint32_t> node = node_new(p, RE_CLASS);
    if (!node.ok()) return node;
    // Members append from here on, so the class's pairs form one contiguous block that the node
    // can describe by start and count.
    uint64_t first = gc::vec_len(p.ranges) / 2;
    uint64_t negated = p_eat(p, '^') ? 1 : 0;
    for (;;) {
        int32_t u = p_cur(p);
        if (u == -1) {
            p.failed = 1;
            break;
        }
        // A bracket met first closes the class too, leaving a count of 0.
        if (u == ']') {
            p.pos++;
            break;
        }
        uint32_t start;
        if (u == '\\' && is_class_escape_letter(p_at(p, p.pos + 1))) {
            p.pos++;
            // Taken after the earlier members, so in [a\D] the complement covers the digits' pair
            // and leaves the one for a alone.
            uint64_t before = gc::vec_len(p.ranges) / 2;
            uint8_t neg = 0;
            Result<uint8_t> e = class_escape(p, &neg);
            if (!e.ok()) return {e.status, 0};
            if (p.failed) break;
            if (neg) {
                uint32_t st = invert_last(p, before);
                if (st != STATUS_OK) return {st, 0};
            }
            // A class escape never starts a range; a following "-" is an ordinary character.
            continue;
        }
        if (u == '\\') {
            p.pos++;
            // Tells char_escape that it reads a class member; cleared right after, so that escapes
            // outside the class are not read that way.
            p.in_class = 1;
            start = char_escape(p);
            p.in_class = 0;
        } else {
            start = class_unit(p);
        }
        if (p.failed) break;
        // A dash before the closing bracket or the end is no range operator: [a-] adds a here and
        // the dash in the next round.
        if (p_cur(p) == '-' && p_at(p, p.pos + 1) != ']' && p_at(p, p.pos + 1) != -1) {
            int64_t dash = p.pos;
            p.pos++;
            uint32_t end;
            int32_t e = p_cur(p);
            if (e == '\\' && is_class_escape_letter(p_at(p, p.pos + 1))) {
                if (p.unicode) {
                    p.failed = 1;
                    break;
                }
                // Outside unicode mode [a-\d] means a, the dash and the digits. The first two are
                // added here, and pos is left on the backslash for the next round to read the
                // escape.
                uint32_t st = set_add(p, start, start);
                if (st == STATUS_OK) st = set_add(p, '-', '-');
                if (st != STATUS_OK) return {st, 0};
                p.pos = dash + 1;
                continue;
            }
            if (e == '\\') {
                p.pos++;
                p.in_class = 1;
                end = char_escape(p);
                p.in_class = 0;
            } else {
                end = class_unit(p);
            }
            if (p.failed) break;
            // Equal ends are a valid range of one character, while [z-a] is a syntax error.
            if (end < start) {
                p.failed = 1;
                break;
            }
            uint32_t st = set_add(p, start, end);
            if (st != STATUS_OK) return {st, 0};
            continue;
        }
        uint32_t st = set_add(p, start, start);
        if (st != STATUS_OK) return {st, 0};
    }
    // Also reached after a syntax error, so the node counts for nothing until p.failed has been
    // checked. A leading ^ is stored as a flag over all members, unlike a negated escape, which is
    // already resolved into pairs.
    nset(p.nodes, node.value, 1, first);
    nset(p.nodes, node.value, 2, gc::vec_len(p.ranges) / 2 - first);
    nset(p.nodes, node.value, 3, negated);
    return node;
}

// ---- Cache -------------------------------------------------------------------------------------

int64_t uc_lookup(uint64_t key) {
    if (g_cache.off) return -1;
    for (uint64_t i = 0; i < g_cache.count; i++)
        if (g_cache.entries[i].key == key) return int64_t(i);
    return -1;
}

// Does nothing when the cache is off or full; the caller detects that by the unchanged count and
// keeps ownership of the list.
void uc_store(uint64_t key, CpBuf& list) {
    if (g_cache.off || g_cache.count >= CLASS_CACHE_MAX) return;
    ClassCacheEntry& e = g_cache.entries[g_cache.count++];
    e.key = key;
    e.list = list;
    e.len = list.len;
}

uint32_t uc_emit(ReParser& p, int64_t entry) {
    const ClassCacheEntry& e = g_cache.entries[entry];
    // len counts single values, two per range, which is also the number of words the pairs take in
    // p.ranges.
    RE_TRY(gc::vec_reserve(p.ranges, gc::vec_len(p.ranges) + e.len));
    for (uint64_t i = 0; i + 1 < e.len; i += 2) RE_TRY(set_add(p, e.list.ptr[i], e.list.ptr[i + 1]));
    return STATUS_OK;
}

void regexp_class_cache(bool on) {
    // Entries survive being switched off: look-ups miss and nothing is stored meanwhile, and they
    // answer again once it is back on.
    g_cache.off = on ? 0 : 1;
    regexp_results_recheck();
}
bool class_cache_on() { return g_cache.off == 0; }
uint64_t uc_count() { return g_cache.count; }
uint64_t uc_scans() { return g_scans; }

}  // namespace regexp
