// Colour glyphs: COLR version 0 layers coloured from CPAL palette 0, and CBLC/CBDT bitmap strikes
// whose glyphs are PNG images (decoded by the image decoder, not here).
#include "text/ttf.h"

namespace ttf {

// The three parts stand alone: a table that is absent or fails its checks leaves its fields as
// they were. A record zeroed beforehand therefore reports no colour for that part, since zero is
// what the queries test for.
void color_tables(Font& f) {
    uint64_t off, len;
    if (find_table(f, 'C', 'O', 'L', 'R', &off, &len)) {
        uint32_t nbase = rd16(f, off + 2);
        uint32_t base_rel = rd32(f, off + 4), layer_rel = rd32(f, off + 8);
        uint32_t nlayer = rd16(f, off + 12);
        // Both arrays must lie wholly inside the data: 6 bytes per base glyph and 4 per layer, so
        // 10 base glyphs need 60 bytes. The sums are 64-bit, so a large 32-bit offset cannot wrap
        // past the test.
        if (nbase != 0 && base_rel != 0 && layer_rel != 0 && off + base_rel + 6 * uint64_t(nbase) <= f.len &&
            off + layer_rel + 4 * uint64_t(nlayer) <= f.len) {
            f.colr_base_count = nbase;
            f.colr_base_off = off + base_rel;
            f.colr_layer_off = off + layer_rel;
            f.colr_layer_count = nlayer;
        }
    }
    if (find_table(f, 'C', 'P', 'A', 'L', &off, &len)) {
        uint32_t entries = rd16(f, off + 2), palettes = rd16(f, off + 4), records = rd16(f, off + 6);
        uint32_t rel = rd32(f, off + 8);
        if (entries != 0 && palettes != 0 && off + rel + 4 * uint64_t(records) <= f.len) {
            f.cpal_records_off = off + rel;
            // The word at offset 12 is the first entry in the list of palette start indices, which
            // is why palette 0 is the one used.
            f.cpal_first = rd16(f, off + 12);
            f.cpal_entries = entries;
            f.cpal_record_count = records;
        }
    }
    uint64_t cbdt, cbdt_len;
    if (find_table(f, 'C', 'B', 'L', 'C', &off, &len) && find_table(f, 'C', 'B', 'D', 'T', &cbdt, &cbdt_len)) {
        uint32_t sizes = rd32(f, off + 4);
        if (sizes > CBLC_STRIKES_MAX) sizes = CBLC_STRIKES_MAX;
        bool found = false;
        uint32_t best_ppem = 0;
        uint64_t best = 0;
        for (uint32_t i = 0; i < sizes; i++) {
            uint64_t rec = off + 8 + 48 * uint64_t(i);
            if (rd32(f, rec + 8) == 0) continue;
            uint32_t ppem = rd8(f, rec + 45);
            // The largest ppem wins and the earlier strike keeps a tie: with 20, 109, 109 the
            // second record is chosen. The found flag lets a first strike of ppem 0 be taken, yet
            // cb_ppem then stays 0 and bitmaps count as absent.
            if (!found || ppem > best_ppem) {
                found = true;
                best_ppem = ppem;
                best = rec;
            }
        }
        if (found) {
            // The strike stores its subtable array position relative to the start of CBLC, not to
            // the data.
            f.cblc_array_off = off + rd32(f, best);
            f.cblc_array_count = rd32(f, best + 8);
            f.cb_ppem = best_ppem;
            f.cbdt_off = cbdt;
            f.cbdt_len = cbdt_len;
        }
    }
}

bool font_colr_find(const Font& f, uint32_t glyph, uint32_t* first, uint32_t* count) {
    if (f.colr_base_count == 0) return false;
    int64_t lo = 0, hi = int64_t(f.colr_base_count) - 1;
    // The binary search relies on base records sorted by ascending glyph id; in an unsorted table
    // a glyph that is present can be missed.
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        uint64_t rec = f.colr_base_off + 6 * uint64_t(mid);
        uint32_t g = rd16(f, rec);
        if (g < glyph) {
            lo = mid + 1;
        } else if (g > glyph) {
            hi = mid - 1;
        } else {
            uint32_t fl = rd16(f, rec + 2), n = rd16(f, rec + 4);
            // A hit whose layers run past the layer array counts as no colour glyph, so callers
            // may walk first to first + count - 1 through font_colr_layer, which does no range
            // check itself.
            if (n == 0 || fl + n > f.colr_layer_count) return false;
            *first = fl;
            *count = n;
            return true;
        }
    }
    return false;
}

void font_colr_layer(const Font& f, uint32_t index, uint32_t* glyph, uint32_t* palette_index) {
    uint64_t rec = f.colr_layer_off + 4 * uint64_t(index);
    *glyph = rd16(f, rec);
    *palette_index = rd16(f, rec + 2);
}

bool font_cpal_argb(const Font& f, uint32_t palette_index, uint32_t* argb) {
    // In COLR, index 0xFFFF means the current text colour, so no palette entry exists and the
    // caller has to supply the colour.
    if (palette_index == 0xFFFF || f.cpal_records_off == 0 || palette_index >= f.cpal_entries) return false;
    // The palette may start late in the shared records: with first 10 and 20 records, index 10
    // fails here even if the palette declares 16 entries.
    if (uint64_t(f.cpal_first) + palette_index >= f.cpal_record_count) return false;
    uint64_t rec = f.cpal_records_off + 4 * (uint64_t(f.cpal_first) + palette_index);
    // Records are stored blue first: bytes 10 20 30 FF (hex) become 0xFF302010.
    uint32_t blue = rd8(f, rec), green = rd8(f, rec + 1), red = rd8(f, rec + 2), alpha = rd8(f, rec + 3);
    *argb = (alpha << 24) | (red << 16) | (green << 8) | blue;
    return true;
}

bool font_cbdt_glyph(const Font& f, uint32_t glyph, uint64_t* img_off, uint64_t* img_len, int32_t* width,
                     int32_t* height, int32_t* bearing_x, int32_t* bearing_y) {
    if (f.cb_ppem == 0) return false;
    uint64_t arr = f.cblc_array_off;
    for (uint32_t i = 0; i < f.cblc_array_count; i++) {
        uint64_t e = arr + 8 * uint64_t(i);
        // The count comes from the file: entries past the data would all read as zeros, so
        // the walk ends there instead of running through billions of them.
        if (e + 8 > f.len) return false;
        uint32_t first = rd16(f, e), last = rd16(f, e + 2);
        if (glyph < first || glyph > last) continue;
        uint64_t sub = arr + rd32(f, e + 4);
        uint32_t index_format = rd16(f, sub), image_format = rd16(f, sub + 2);
        uint64_t image_base = f.cbdt_off + rd32(f, sub + 4);
        // Neighbouring offsets bound the image. For glyph 12 in a range starting at 10, k is 2,
        // and format 3 reads its start at sub + 12 and its end at sub + 14.
        uint64_t k = glyph - first;
        uint64_t start, end;
        if (index_format == 1) {
            start = rd32(f, sub + 8 + 4 * k);
            end = rd32(f, sub + 8 + 4 * k + 4);
        } else if (index_format == 3) {
            start = rd16(f, sub + 8 + 2 * k);
            end = rd16(f, sub + 8 + 2 * k + 2);
        } else {
            return false;
        }
        // Equal offsets mark a glyph in the range that has no image.
        if (end <= start) return false;
        uint64_t data = image_base + start, dlen = end - start;
        // Comparing against f.len - data after data is known to be within bounds keeps the
        // subtraction from wrapping.
        if (data > f.len || dlen > f.len - data) return false;
        uint64_t hdr;
        // Format 17 has 5 metric bytes and format 18 has 8, each followed by a 4-byte image
        // length. The length is thus the last four header bytes, and the first four metrics sit at
        // the same places in both.
        if (image_format == 17) hdr = 9;
        else if (image_format == 18) hdr = 12;
        else return false;
        if (dlen < hdr) return false;
        uint64_t n = rd32(f, data + hdr - 4);
        if (n == 0 || hdr + n > dlen) return false;
        *height = int32_t(rd8(f, data));
        *width = int32_t(rd8(f, data + 1));
        *bearing_x = sbyte(rd8(f, data + 2));
        *bearing_y = sbyte(rd8(f, data + 3));
        *img_off = data + hdr;
        *img_len = n;
        return true;
    }
    return false;
}

}  // namespace ttf
