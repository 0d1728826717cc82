/*
 * Opens a font held in memory and answers questions about it: glyph for a code point, advance,
 * bearing, bounding box, line metrics and kerning. font_init has to succeed first; it locates
 * tables with find_table, stores their absolute offsets in Font, chooses an outline kind and one
 * cmap subtable, and sets loaded last. The queries take Font as const and read the font bytes
 * afresh at those offsets. Font keeps the caller's pointer, so the bytes must outlive it.
 */
#include "text/ttf.h"

#include "text/otl.h"

namespace ttf {

Font& font_new(Font& f) {
    f = Font{};
    f.upem = 1000;
    f.ascent = 800;
    f.descent = 200;
    cff::cff_new(f.cff);
    return f;
}

// Table offsets count from the start of the data even when dir_off points into a collection. Only
// the offset is tested against f.len, so a length handed out may reach past the end and reads have
// to stay checked. On failure off and len are left untouched.
bool find_table(const Font& f, uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint64_t* off, uint64_t* len) {
    uint32_t n = rd16(f, f.dir_off + 4);
    uint64_t rec = f.dir_off + 12;
    for (uint32_t i = 0; i < n; i++, rec += 16) {
        if (rec >= f.len) return false;  // records past the end read as zero tags
        if (!tag_eq(f, rec, a, b, c, d)) continue;
        uint64_t o = rd32(f, rec + 8);
        if (o >= f.len) return false;
        *off = o;
        *len = rd32(f, rec + 12);
        return true;
    }
    return false;
}

namespace {

// 0 means the subtable is not usable. Format 12, which reaches code points above 0xFFFF, outranks
// formats 4 and 6, which cannot.
uint32_t cmap_score(uint32_t platform, uint32_t encoding, uint32_t format) {
    if (platform == 3 && encoding == 10 && format == 12) return 5;
    if (platform == 0 && format == 12) return 4;
    if (platform == 3 && encoding == 1 && format == 4) return 3;
    if (platform == 0 && format == 4) return 3;
    if (platform == 3 && encoding == 1 && format == 6) return 2;
    if (platform == 0 && format == 6) return 2;
    if (platform == 1 && encoding == 0 && format == 6) return 2;
    if (platform == 3 && encoding == 0) return 1;
    if (platform == 1 && encoding == 0) return 1;
    return 0;
}

}  // namespace

void pick_cmap(Font& f, uint64_t cmap) {
    uint32_t n = rd16(f, cmap + 2);
    uint32_t best = 0;
    f.cmap_sub = 0;
    f.cmap_format = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint64_t rec = cmap + 4 + 8 * uint64_t(i);
        if (rec >= f.len) break;  // the rest would read as platform 0 encoding 0, format 0
        uint64_t sub = cmap + rd32(f, rec + 4);
        uint32_t format = rd16(f, sub);
        uint32_t score = cmap_score(rd16(f, rec), rd16(f, rec + 2), format);
        // Strictly greater, so the first of equal subtables stays. With platform 3 encoding 1
        // format 4, then platform 3 encoding 10 format 12, the score goes from 3 to 5 and the
        // second is taken.
        if (score > best) {
            best = score;
            f.cmap_sub = sub;
            f.cmap_format = format;
        }
    }
}

// A false return can leave fields partly filled, but loaded is still 0, which makes glyph lookups
// and advances return 0.
bool font_init(Font& f, const uint8_t* data, uint64_t len) {
    // A fresh record: no optional table of a font loaded earlier into this record survives.
    font_new(f);
    f.data = data;
    f.len = len;
    if (len < 12) return false;
    uint64_t sig_pos = 0;
    if (tag_eq(f, 0, 't', 't', 'c', 'f')) {
        if (rd32(f, 8) == 0) return false;
        uint64_t dir = rd32(f, 12);
        if (dir + 12 > len) return false;
        f.dir_off = dir;
        sig_pos = dir;
    }
    if (!(tag_eq(f, sig_pos, 0, 1, 0, 0) || tag_eq(f, sig_pos, 't', 'r', 'u', 'e') ||
          tag_eq(f, sig_pos, 'O', 'T', 'T', 'O'))) {
        return false;
    }
    uint64_t off, tlen;
    if (!find_table(f, 'h', 'e', 'a', 'd', &off, &tlen)) return false;
    f.upem = rd16(f, off + 18);
    if (f.upem == 0) f.upem = 1000;
    f.loc_format = rds16(f, off + 50);
    if (!find_table(f, 'h', 'h', 'e', 'a', &off, &tlen)) return false;
    f.ascent = rds16(f, off + 4);
    // hhea stores the descent as negative below the baseline; Font holds it positive, so -200
    // becomes 200.
    f.descent = -rds16(f, off + 6);
    f.line_gap = rds16(f, off + 8);
    f.num_hmetrics = rd16(f, off + 34);
    if (!find_table(f, 'm', 'a', 'x', 'p', &off, &tlen)) return false;
    f.num_glyphs = rd16(f, off + 4);
    if (!find_table(f, 'h', 'm', 't', 'x', &f.hmtx_off, &f.hmtx_len)) return false;
    if (find_table(f, 'l', 'o', 'c', 'a', &f.loca_off, &f.loca_len) &&
        find_table(f, 'g', 'l', 'y', 'f', &f.glyf_off, &f.glyf_len)) {
        f.outline_kind = OUTLINE_GLYF;
    }
    if (f.outline_kind == OUTLINE_NONE) {
        if (find_table(f, 'C', 'F', 'F', ' ', &off, &tlen)) {
            // find_table has shown off < len, so the subtraction cannot wrap. The CFF reader gets
            // the bytes up to the end of the data, not just tlen.
            if (cff::cff_init(f.cff, data + off, len - off, f.upem)) f.outline_kind = OUTLINE_CFF;
        } else if (find_table(f, 'C', 'F', 'F', '2', &off, &tlen)) {
            if (cff::cff_init(f.cff, data + off, len - off, f.upem)) f.outline_kind = OUTLINE_CFF2;
        }
    }
    // Has to come before the next test: a font without outlines still passes when cb_ppem is
    // non-zero.
    color_tables(f);
    if (f.outline_kind == OUTLINE_NONE && f.cb_ppem == 0) return false;
    // Zero offset and length mark an absent table; font_kern, gpos_kern and the emoji ligature
    // code test the lengths.
    if (!find_table(f, 'G', 'P', 'O', 'S', &f.gpos_off, &f.gpos_len)) f.gpos_off = f.gpos_len = 0;
    if (!find_table(f, 'G', 'S', 'U', 'B', &f.gsub_off, &f.gsub_len)) f.gsub_off = f.gsub_len = 0;
    if (!find_table(f, 'k', 'e', 'r', 'n', &f.kern_off, &f.kern_len)) f.kern_off = f.kern_len = 0;
    if (find_table(f, 'c', 'm', 'a', 'p', &off, &tlen)) pick_cmap(f, off);
    f.loaded = 1;
    return true;
}

namespace {

// Unchecked big-endian loads, only for ranges whose end was tested against Font.len.
inline uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t be32(const uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }

}  // namespace

// Finds the first segment whose end code is at least cp, then checks its start. After the end
// codes at sub + 14 comes a padding word, then starts, deltas and range offsets, each array seg_x2
// bytes long.
uint32_t cmap4(const Font& f, uint64_t sub, uint32_t cp) {
    if (cp >= 65536) return 0;
    uint32_t seg_x2 = rd16(f, sub + 6);
    uint32_t seg = seg_x2 / 2;
    uint64_t ends = sub + 14;
    uint32_t lo = 0, hi = seg;
    // The four segment arrays lie wholly inside the data in any sound font: search them
    // directly, and through the checked readers otherwise.
    if (sub + 16 + 4 * uint64_t(seg_x2) <= f.len) {
        const uint8_t* e = f.data + ends;
        uint32_t len = seg;
        // Halves the candidates until one is left. For ends 10, 20, 30, 65535 and cp 25, 20 < 25
        // moves lo to 2, then 30 keeps it there.
        while (len > 1) {
            uint32_t half = len / 2;
            lo += be16(e + 2 * (lo + half - 1)) < cp ? half : 0;
            len -= half;
        }
        if (len == 1 && be16(e + 2 * lo) < cp) lo++;
        if (lo >= seg) return 0;
        const uint8_t* st = e + 2 + seg_x2 + 2 * lo;
        uint32_t start = be16(st);
        if (cp < start) return 0;
        uint32_t delta = be16(st + seg_x2);
        uint32_t ro = be16(st + 2 * seg_x2);
        // The sum works modulo 65536: cp 65 with delta 65507 gives 65572, masked to glyph 36.
        if (ro == 0) return (cp + delta) & 0xFFFF;
        // A range offset counts in bytes from its own position. The target may lie beyond the
        // arrays tested above, so this read goes through the checked reader.
        uint32_t g = rd16(f, uint64_t(st + 2 * seg_x2 - f.data) + ro + 2 * uint64_t(cp - start));
        return g == 0 ? 0 : (g + delta) & 0xFFFF;
    }
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (rd16(f, ends + 2 * uint64_t(mid)) < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= seg) return 0;
    uint64_t i2 = 2 * uint64_t(lo);
    uint32_t start = rd16(f, sub + 16 + seg_x2 + i2);
    if (cp < start) return 0;
    uint32_t delta = rd16(f, sub + 16 + 2 * uint64_t(seg_x2) + i2);
    uint64_t ro_pos = sub + 16 + 3 * uint64_t(seg_x2) + i2;
    uint32_t ro = rd16(f, ro_pos);
    if (ro == 0) return (cp + delta) & 0xFFFF;
    uint32_t g = rd16(f, ro_pos + ro + 2 * uint64_t(cp - start));
    if (g == 0) return 0;
    return (g + delta) & 0xFFFF;
}

uint32_t cmap12(const Font& f, uint64_t sub, uint32_t cp) {
    uint32_t n = rd32(f, sub + 12);
    uint64_t groups = sub + 16;
    uint32_t lo = 0, hi = n;
    if (groups + 12 * uint64_t(n) <= f.len) {
        // The same first-group search without branches on the data: halve the range, moving
        // its start past the middle when the middle group ends below cp.
        const uint8_t* g = f.data + groups;
        uint32_t len = n;
        while (len > 1) {
            uint32_t half = len / 2;
            g += be32(g + 12 * uint64_t(half - 1) + 4) < cp ? 12 * uint64_t(half) : 0;
            len -= half;
        }
        if (len == 1 && be32(g + 4) < cp) g += 12;
        if (g >= f.data + groups + 12 * uint64_t(n)) return 0;
        uint32_t start = be32(g);
        // A group maps a run of code points to consecutive glyphs: start 0x1F600 with first glyph
        // 100 gives 102 for 0x1F602.
        return cp < start ? 0 : be32(g + 8) + (cp - start);
    }
    while (lo < hi) {
        // n is a full 32-bit count here, so lo + hi could wrap; in cmap4 neither exceeds 32767.
        uint32_t mid = lo + (hi - lo) / 2;
        if (rd32(f, groups + 12 * uint64_t(mid) + 4) < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= n) return 0;
    uint64_t g = groups + 12 * uint64_t(lo);
    uint32_t start = rd32(f, g);
    if (cp < start) return 0;
    return rd32(f, g + 8) + (cp - start);
}

uint32_t font_glyph_for(const Font& f, uint32_t cp) {
    if (!f.loaded || f.cmap_sub == 0) return 0;
    uint64_t sub = f.cmap_sub;
    switch (sub + 2 <= f.len ? be16(f.data + sub) : rd16(f, sub)) {
        case 4: return cmap4(f, sub, cp);
        case 12: return cmap12(f, sub, cp);
        case 6: {
            uint32_t first = rd16(f, sub + 6), count = rd16(f, sub + 8);
            if (cp >= first && cp < first + count) return rd16(f, sub + 10 + 2 * uint64_t(cp - first));
            return 0;
        }
        case 0: return cp <= 255 ? rd8(f, sub + 6 + cp) : 0;
        default: return 0;
    }
}

// Glyphs past the last full record share its advance: with 3 records, glyph 10 reads record 2.
uint32_t font_advance(const Font& f, uint32_t glyph) {
    if (!f.loaded || f.num_hmetrics == 0) return 0;
    uint32_t i = glyph < f.num_hmetrics ? glyph : f.num_hmetrics - 1;
    return rd16(f, f.hmtx_off + 4 * uint64_t(i));
}

int32_t font_lsb(const Font& f, uint32_t glyph) {
    if (!f.loaded) return 0;
    if (glyph < f.num_hmetrics) return rds16(f, f.hmtx_off + 4 * uint64_t(glyph) + 2);
    // After the 4-byte records come bare 2-byte bearings: with 3 records, glyph 5 is 12 + 4 bytes
    // into hmtx.
    return rds16(f, f.hmtx_off + 4 * uint64_t(f.num_hmetrics) + 2 * uint64_t(glyph - f.num_hmetrics));
}

namespace {

bool os2_at(const Font& f, uint64_t* off) {
    uint64_t o, l;
    if (!find_table(f, 'O', 'S', '/', '2', &o, &l)) return false;
    if (l < 72 || o + 72 > f.len) return false;
    *off = o;
    return true;
}

}  // namespace

int32_t font_typo_ascent(const Font& f) {
    uint64_t o;
    return os2_at(f, &o) ? rds16(f, o + 68) : f.ascent;
}

// Returned signed as in the font, negative below the baseline, so the fallback flips Font's
// positive descent back.
int32_t font_typo_descent(const Font& f) {
    uint64_t o;
    return os2_at(f, &o) ? rds16(f, o + 70) : -f.descent;
}

bool glyph_range(const Font& f, uint32_t glyph, uint64_t* off, uint64_t* len) {
    if (!f.loaded || glyph >= f.num_glyphs || f.outline_kind != OUTLINE_GLYF) return false;
    uint64_t start, end;
    if (f.loc_format == 0) {
        // The short format stores halved offsets. Entry glyph + 1 gives the end, and equal entries
        // mean a glyph without an outline, such as a space.
        start = 2 * uint64_t(rd16(f, f.loca_off + 2 * uint64_t(glyph)));
        end = 2 * uint64_t(rd16(f, f.loca_off + 2 * uint64_t(glyph) + 2));
    } else {
        start = rd32(f, f.loca_off + 4 * uint64_t(glyph));
        end = rd32(f, f.loca_off + 4 * uint64_t(glyph) + 4);
    }
    if (end <= start) return false;
    *off = f.glyf_off + start;
    *len = end - start;
    return true;
}

bool font_glyph_bbox(const Font& f, uint32_t glyph, int32_t* x_min, int32_t* y_min, int32_t* x_max,
                     int32_t* y_max) {
    uint64_t off, len;
    if (!glyph_range(f, glyph, &off, &len)) return false;
    *x_min = rds16(f, off + 2);
    *y_min = rds16(f, off + 4);
    *x_max = rds16(f, off + 6);
    *y_max = rds16(f, off + 8);
    return true;
}

int32_t gpos_kern(const Font& f, uint32_t left, uint32_t right) {
    if (f.gpos_len == 0) return 0;
    return otl::otl_kern(f.data, f.len, f.gpos_off, left, right);
}

// The kern table has precedence: a pair found there returns at once, even with value 0, and GPOS
// is asked only when no searched subtable holds it.
int32_t font_kern(const Font& f, uint32_t left, uint32_t right) {
    if (f.kern_len != 0) {
        uint64_t kern = f.kern_off;
        uint32_t n = rd16(f, kern + 2);
        // Packs the pair the way a record's first four bytes read, so left 5 and right 7 become
        // 0x00050007 and one comparison orders by left, then right.
        uint32_t key = (left << 16) + right;
        uint64_t p = kern + 4;
        for (uint32_t t = 0; t < n && p < f.len; t++) {
            uint32_t length = rd16(f, p + 2);
            uint32_t coverage = rd16(f, p + 4);
            if ((coverage & 1) && (coverage >> 8) == 0) {
                uint32_t pairs = rd16(f, p + 6);
                uint64_t recs = p + 14;
                uint32_t lo = 0, hi = pairs;
                while (lo < hi) {
                    uint32_t mid = (lo + hi) / 2;
                    if (rd32(f, recs + 6 * uint64_t(mid)) < key) lo = mid + 1;
                    else hi = mid;
                }
                if (lo < pairs && rd32(f, recs + 6 * uint64_t(lo)) == key) return rds16(f, recs + 6 * uint64_t(lo) + 4);
            }
            // A zero length would leave p on the same subtable for the remaining rounds.
            if (length == 0) break;
            p += length;
        }
    }
    return gpos_kern(f, left, right);
}

}  // namespace ttf
