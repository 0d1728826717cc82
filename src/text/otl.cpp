/*
 * Works out which ligature a run of glyphs forms and how far a pair of glyphs is kerned, straight
 * from the bytes of the GSUB and GPOS tables. otl_ligature and otl_kern walk from lookups to
 * subtables, let unwrap_ext resolve extension subtables, and hand the result to the matcher for
 * its type. A matcher asks coverage_index whether the first glyph is covered, and the index it
 * gets back selects the ligature set or pair set. Stored offsets are relative to the structure
 * holding them, while positions passed between functions are absolute. No state survives a call.
 */
#include "text/otl.h"

namespace otl {

namespace {

// First index in [0, n) whose 16-bit key at base + stride * i is not below g; n when none.
uint32_t lower_bound16(const uint8_t* d, uint64_t len, uint64_t base, uint32_t stride, uint32_t n, uint32_t g) {
    // Needs ascending keys: those before lo are below g, those from hi on are not. For keys 3, 7,
    // 9, a g of 7 gives 1 and a g of 10 gives 3, which is n, so callers must test the result
    // against n before trusting the record.
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (rd16(d, len, base + uint64_t(stride) * mid) < g) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace

int32_t coverage_index(const uint8_t* d, uint64_t len, uint64_t cov, uint32_t glyph) {
    uint32_t fmt = rd16(d, len, cov);
    uint32_t n = rd16(d, len, cov + 2);
    if (fmt == 1) {
        uint32_t i = lower_bound16(d, len, cov + 4, 2, n, glyph);
        if (i < n && rd16(d, len, cov + 4 + 2 * uint64_t(i)) == glyph) return int32_t(i);
        return -1;
    }
    if (fmt == 2) {
        uint64_t recs = cov + 4;
        // Searches the end glyphs, at offset 2 of each record, so i is the first range ending at
        // or after glyph. No other range can hold it, and the start test below settles whether
        // this one does.
        uint32_t i = lower_bound16(d, len, recs + 2, 6, n, glyph);
        if (i >= n) return -1;
        uint64_t r = recs + 6 * uint64_t(i);
        uint32_t start = rd16(d, len, r);
        if (glyph < start || glyph > rd16(d, len, r + 2)) return -1;
        // The third word is the coverage index of the range's first glyph: range 20 to 29 starting
        // at index 5 puts glyph 23 at 8.
        return int32_t(rd16(d, len, r + 4) + (glyph - start));
    }
    return -1;
}

// Unlisted glyphs fall into class 0, which pair_in treats as a real class with its own row and
// column, not as a failure.
uint32_t class_of(const uint8_t* d, uint64_t len, uint64_t cdef, uint32_t glyph) {
    if (cdef == 0) return 0;
    uint32_t fmt = rd16(d, len, cdef);
    if (fmt == 1) {
        uint32_t start = rd16(d, len, cdef + 2), count = rd16(d, len, cdef + 4);
        if (glyph >= start && glyph < start + count) return rd16(d, len, cdef + 6 + 2 * uint64_t(glyph - start));
        return 0;
    }
    if (fmt == 2) {
        uint32_t n = rd16(d, len, cdef + 2);
        uint64_t recs = cdef + 4;
        uint32_t i = lower_bound16(d, len, recs + 2, 6, n, glyph);
        if (i >= n) return 0;
        uint64_t r = recs + 6 * uint64_t(i);
        if (glyph < rd16(d, len, r) || glyph > rd16(d, len, r + 2)) return 0;
        return rd16(d, len, r + 4);
    }
    return 0;
}

uint64_t lookup_at(const uint8_t* d, uint64_t len, uint64_t table, uint32_t index) {
    uint64_t list = lookup_list(d, len, table);
    if (index >= rd16(d, len, list)) return 0;
    return list + rd16(d, len, list + 2 + 2 * uint64_t(index));
}

void unwrap_ext(const uint8_t* d, uint64_t len, uint64_t sub, uint32_t type, uint32_t ext_type, uint64_t* out_sub,
                uint32_t* out_type) {
    // type is read before sub moves, because both fields lie in the extension record and its
    // offset counts from there. If the type is still ext_type after two hops, or the format is not
    // 1, it is passed out as it is and the callers' type test skips the subtable.
    for (int followed = 0; type == ext_type && followed < 2; followed++) {
        if (rd16(d, len, sub) != 1) break;
        type = rd16(d, len, sub + 2);
        sub += rd32(d, len, sub + 4);
    }
    *out_sub = sub;
    *out_type = type;
}

namespace {

// ligature_in with a work budget shared by the caller's walk: each ligature examined spends one
// unit; an exhausted budget ends the search with what was found so far.
bool ligature_in_work(const uint8_t* d, uint64_t len, uint64_t sub, const uint32_t* glyphs, uint64_t n, uint32_t* lig,
                      uint64_t* components, uint64_t* work) {
    if (rd16(d, len, sub) != 1 || n < 1) return false;
    int32_t c = coverage_index(d, len, sub + rd16(d, len, sub + 2), glyphs[0]);
    if (c < 0 || uint32_t(c) >= rd16(d, len, sub + 4)) return false;
    uint64_t set = sub + rd16(d, len, sub + 6 + 2 * uint64_t(c));
    uint32_t count = rd16(d, len, set);
    uint32_t best_glyph = 0, best_n = 0;
    for (uint32_t i = 0; i < count && *work > 0; i++, --*work) {
        if (set + 2 + 2 * uint64_t(i) >= len) break;  // offsets past the end would all read 0
        uint64_t lg = set + rd16(d, len, set + 2 + 2 * uint64_t(i));
        uint32_t comp = rd16(d, len, lg + 2);
        // comp counts the first glyph. Requiring more than best_n keeps the longest match whatever
        // the order in the set, and the earlier one on a tie. The bound by n keeps glyphs[k]
        // inside the caller's array.
        if (comp == 0 || comp > LIGATURE_COMPONENTS_MAX || comp > n || comp <= best_n) continue;
        bool match = true;
        for (uint32_t k = 1; k < comp && match; k++) match = rd16(d, len, lg + 4 + 2 * uint64_t(k - 1)) == glyphs[k];
        if (match) {
            best_n = comp;
            best_glyph = rd16(d, len, lg);
        }
    }
    if (best_n == 0) return false;
    *lig = best_glyph;
    *components = best_n;
    return true;
}

}  // namespace

bool ligature_in(const uint8_t* d, uint64_t len, uint64_t sub, const uint32_t* glyphs, uint64_t n, uint32_t* lig,
                 uint64_t* components) {
    uint64_t work = LIGATURE_WORK_MAX;
    return ligature_in_work(d, len, sub, glyphs, n, lig, components, &work);
}

// The first subtable with a match decides, so the longest ligature wins within one subtable but
// not across them. Matching is anchored at glyphs[0], and components tells the caller how many
// glyphs were consumed.
bool otl_ligature(const uint8_t* d, uint64_t len, uint64_t gsub, uint32_t tag, const uint32_t* glyphs, uint64_t n,
                  uint32_t* lig, uint64_t* components) {
    if (gsub == 0 || n == 0) return false;
    uint64_t fl = feature_list(d, len, gsub);
    uint32_t nf = rd16(d, len, fl);
    uint64_t work = LIGATURE_WORK_MAX;
    for (uint32_t f = 0; f < nf; f++) {
        uint64_t rec = fl + 2 + 6 * uint64_t(f);
        if (rec >= len) break;  // records past the end read as tag 0
        if (rd32(d, len, rec) != tag) continue;
        uint64_t feat = fl + rd16(d, len, rec + 4);
        uint32_t nl = rd16(d, len, feat + 2);
        for (uint32_t i = 0; i < nl; i++) {
            if (work == 0 || feat + 4 + 2 * uint64_t(i) >= len) break;
            work--;
            uint64_t lk = lookup_at(d, len, gsub, rd16(d, len, feat + 4 + 2 * uint64_t(i)));
            if (lk == 0) continue;
            uint32_t type = rd16(d, len, lk);
            uint32_t ns = rd16(d, len, lk + 4);
            for (uint32_t s = 0; s < ns; s++) {
                if (work == 0 || lk + 6 + 2 * uint64_t(s) >= len) break;
                work--;
                uint64_t sub;
                uint32_t t;
                unwrap_ext(d, len, lk + rd16(d, len, lk + 6 + 2 * uint64_t(s)), type, GSUB_EXTENSION, &sub, &t);
                if (t == GSUB_LIGATURE && ligature_in_work(d, len, sub, glyphs, n, lig, components, &work)) return true;
            }
        }
    }
    return false;
}

uint32_t value_size(uint32_t format) { return 2 * uint32_t(__builtin_popcount(format & 0xFF)); }

// The fields present are packed in bit order, so the x advance follows whichever placements exist:
// format 0x0005 puts it at rec + 2, format 0x0004 at rec.
int32_t value_xadv(const uint8_t* d, uint64_t len, uint64_t rec, uint32_t format) {
    if (!(format & 0x0004)) return 0;
    uint64_t p = rec;
    if (format & 0x0001) p += 2;
    if (format & 0x0002) p += 2;
    return rds16(d, len, p);
}

bool pair_in(const uint8_t* d, uint64_t len, uint64_t sub, uint32_t left, uint32_t right, int32_t* value) {
    uint32_t fmt = rd16(d, len, sub);
    uint32_t vf1 = rd16(d, len, sub + 4), vf2 = rd16(d, len, sub + 6);
    uint32_t s1 = value_size(vf1), s2 = value_size(vf2);
    if (fmt == 1) {
        int32_t c = coverage_index(d, len, sub + rd16(d, len, sub + 2), left);
        if (c < 0 || uint32_t(c) >= rd16(d, len, sub + 8)) return false;
        uint64_t set = sub + rd16(d, len, sub + 10 + 2 * uint64_t(c));
        uint32_t n = rd16(d, len, set);
        uint32_t stride = 2 + s1 + s2;
        uint32_t i = lower_bound16(d, len, set + 2, stride, n, right);
        uint64_t rec = set + 2 + uint64_t(stride) * i;
        if (i >= n || rd16(d, len, rec) != right) return false;
        *value = value_xadv(d, len, rec + 2, vf1);
        return true;
    }
    if (fmt == 2) {
        if (coverage_index(d, len, sub + rd16(d, len, sub + 2), left) < 0) return false;
        uint32_t c1 = class_of(d, len, sub + rd16(d, len, sub + 8), left);
        uint32_t c2 = class_of(d, len, sub + rd16(d, len, sub + 10), right);
        uint32_t n1 = rd16(d, len, sub + 12), n2 = rd16(d, len, sub + 14);
        if (c1 >= n1 || c2 >= n2) return false;
        // The records form a matrix with one row per left class: c1 = 2, c2 = 1, n2 = 4 and 2-byte
        // records give sub + 16 + 18.
        uint64_t rec = sub + 16 + (uint64_t(c1) * n2 + c2) * (s1 + s2);
        *value = value_xadv(d, len, rec, vf1);
        return true;
    }
    return false;
}

int32_t otl_kern(const uint8_t* d, uint64_t len, uint64_t gpos, uint32_t left, uint32_t right) {
    if (gpos == 0) return 0;
    uint64_t list = lookup_list(d, len, gpos);
    uint32_t nl = rd16(d, len, list);
    uint32_t visits = 0;
    for (uint32_t i = 0; i < nl; i++) {
        // Offsets past the end of the data would all read 0 and name the list itself.
        if (list + 2 + 2 * uint64_t(i) >= len) break;
        uint64_t lk = list + rd16(d, len, list + 2 + 2 * uint64_t(i));
        uint32_t type = rd16(d, len, lk);
        if (type != GPOS_PAIR && type != GPOS_EXTENSION) continue;
        uint32_t ns = rd16(d, len, lk + 4);
        for (uint32_t s = 0; s < ns; s++) {
            // visits runs across lookups, so once the limit is passed each later lookup stops at
            // its first subtable.
            if (++visits > SUBTABLE_VISITS_MAX || lk + 6 + 2 * uint64_t(s) >= len) break;
            uint64_t sub;
            uint32_t t;
            unwrap_ext(d, len, lk + rd16(d, len, lk + 6 + 2 * uint64_t(s)), type, GPOS_EXTENSION, &sub, &t);
            int32_t v;
            // A pair found with value 0 does not end the search; a later subtable may still supply
            // an adjustment.
            if (t == GPOS_PAIR && pair_in(d, len, sub, left, right, &v) && v != 0) return v;
        }
    }
    return 0;
}

}  // namespace otl
