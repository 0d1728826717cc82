// Progressive scans (T.81 Annex G, Huffman coding): coefficient stores filled scan by scan, then
// dequantised and transformed into the sample planes.
#include "image/jpeg.h"

namespace jpeg {
namespace {

// Decodes the scans of a progressive frame into each component's 16-bit coefficient store, then
// turns the stores into samples. decode_prog_scan walks the blocks and hands each to the DC, first
// AC or refining AC decoder, chosen from ss and ah; these share the bit reader, the DC predictors
// and eobrun held in JpegDec. Later scans build on the values earlier ones left in the store, so
// finish_progressive must run only after the last scan. A decoder that meets a bad code sets
// d.reason and returns false, which ends the scan.
inline int32_t shl(int32_t v, uint32_t n) { return int32_t(uint32_t(v) << n); }

inline int16_t* block_at(JpegComp& c, uint64_t block) { return c.coefs + block * 64; }

// Correction bit of an already nonzero coefficient in a refinement scan.
inline void refine(JpegDec& d, int16_t* co, int32_t p1) {
    // Correction moves the value away from zero: with p1 = 1, 6 becomes 7 and -6 becomes -7. The
    // bit is consumed even when the coefficient already has p1 set and stays as it is.
    if (get_bit(d) && (*co & p1) == 0) *co = int16_t(*co >= 0 ? *co + p1 : *co - p1);
}

// The reader ran out at a restart marker (a short interval, tolerated until the restart), not at
// another marker or the end of the data, after which the scan has nothing left to read.
bool out_at_restart(const JpegDec& d) {
    return d.pos + 1 < d.data_len && d.data[d.pos] == 0xFF && d.data[d.pos + 1] >= 0xD0 && d.data[d.pos + 1] <= 0xD7;
}

// Runs before a unit is decoded, so no marker is looked for after the scan's last unit. A unit is
// one block in a single-component scan and one MCU in an interleaved one.
void scan_unit(JpegDec& d, uint64_t& since) {
    if (d.restart_interval != 0 && since == d.restart_interval) {
        prog_restart(d);
        since = 0;
    }
}

}  // namespace

int32_t coef_get(const JpegComp& c, uint64_t block, uint64_t k) { return c.coefs[block * 64 + k]; }

// The index is the position in the store, which the scans fill in natural order through zz; values
// beyond 16 bits wrap.
void coef_put(JpegComp& c, uint64_t block, uint64_t k, int32_t v) { c.coefs[block * 64 + k] = int16_t(v); }

// Drops the buffered bits, moves past the next restart marker, whichever of the eight it is, and
// clears the state that must not cross an interval: predictors and end-of-band run.
void prog_restart(JpegDec& d) {
    d.bitbuf = 0;
    d.bits_left = 0;
    d.pad = 0;
    d.hit_marker = 0;
    d.fill_stop = 0;
    while (d.pos + 1 < d.data_len) {
        if (d.data[d.pos] == 0xFF && d.data[d.pos + 1] >= 0xD0 && d.data[d.pos + 1] <= 0xD7) {
            d.pos += 2;
            break;
        }
        d.pos++;
    }
    for (uint64_t c = 0; c < d.ncomp; c++) d.comps[c].pred = 0;
    d.eobrun = 0;
}

bool prog_dc_block(JpegDec& d, uint64_t ci, uint64_t block) {
    JpegComp& c = d.comps[ci];
    int16_t* co = block_at(c, block);
    if (d.ah != 0) {
        // The first DC scan left the bits below its shift at zero, so OR adds the next one for
        // negative values too: -6 with al = 0 becomes -5.
        if (get_bit(d)) co[0] = int16_t(co[0] | shl(1, d.al));
        return true;
    }
    int32_t t = huff_decode(d, d.dc_tables[c.td]);
    if (t < 0 || t > 16) {
        d.reason = JR_BAD_CODE;
        return false;
    }
    int32_t diff = t == 0 ? 0 : extend(int32_t(get_bits(d, uint32_t(t))), uint32_t(t));
    // The predictor is kept unshifted, and the sum is unsigned so that corrupt differences wrap
    // instead of overflowing a signed integer.
    c.pred = int32_t(uint32_t(c.pred) + uint32_t(diff));
    co[0] = int16_t(shl(c.pred, d.al));
    return true;
}

bool prog_ac_first(JpegDec& d, uint64_t ci, uint64_t block, const uint8_t* zz) {
    // A block inside an end-of-band run has no bits of its own in this scan.
    if (d.eobrun > 0) {
        d.eobrun--;
        return true;
    }
    JpegComp& c = d.comps[ci];
    int16_t* co = block_at(c, block);
    const JpegHuff& h = d.ac_tables[c.ta];
    for (uint64_t k = d.ss; k <= d.se;) {
        if (d.bits_left < 16) fill_bits(d);
        int32_t e = h.fast[d.bitbuf >> 54];
        int32_t rs, v = 0;
        if (e & 31) {
            // Code and magnitude bits in one step.
            consume_bits(d, uint32_t(e) & 31);
            rs = (e >> 8) & 255;
            v = e >> 16;
        } else {
            rs = huff_decode(d, h);
            if (rs < 0) {
                d.reason = JR_BAD_CODE;
                return false;
            }
            if (rs & 15) v = extend(int32_t(get_bits(d, uint32_t(rs) & 15)), uint32_t(rs) & 15);
        }
        uint32_t r = uint32_t(rs) >> 4, s = uint32_t(rs) & 15;
        if (s != 0) {
            k += r;
            // A run can carry k past the band; this keeps the zz lookup within its 64 entries.
            if (k >= 64) return true;
            co[zz[k]] = int16_t(shl(v, d.al));
            k++;
        } else if (r < 15) {
            // The run excludes the current block: r = 3 with extra bits 5 gives 7 + 5 = 12 further
            // blocks.
            d.eobrun = int32_t((1u << r) - 1 + get_bits(d, r));
            return true;
        } else {
            k += 16;
        }
    }
    return true;
}

bool prog_ac_refine(JpegDec& d, uint64_t ci, uint64_t block, const uint8_t* zz) {
    JpegComp& c = d.comps[ci];
    int16_t* co = block_at(c, block);
    const JpegHuff& h = d.ac_tables[c.ta];
    int32_t p1 = shl(1, d.al), m1 = -p1;
    uint64_t k = d.ss;
    if (d.eobrun > 0) {
        d.eobrun--;
        // Even within a run, each nonzero coefficient of the band has a correction bit, which must
        // be read to keep the bit stream in step.
        for (; k <= d.se; k++)
            if (co[zz[k]] != 0) refine(d, &co[zz[k]], p1);
        return true;
    }
    while (k <= d.se) {
        int32_t rs = huff_decode(d, h);
        if (rs < 0) {
            d.reason = JR_BAD_CODE;
            return false;
        }
        int32_t r = rs >> 4, s = rs & 15;
        int32_t val = 0;
        if (s != 0) {
            // A coefficient that first becomes nonzero here can only be plus or minus p1, so a
            // size other than 1 is refused.
            if (s != 1) {
                d.reason = JR_BAD_CODE;
                return false;
            }
            // The sign comes before the correction bits of the coefficients passed over, so it is
            // read now and stored once the run of zeros is used up.
            val = get_bit(d) ? p1 : m1;
        } else if (r < 15) {
            d.eobrun = int32_t((1u << r) - 1 + get_bits(d, uint32_t(r)));
            // More than the band can hold, so r never reaches 0 and the loop below only corrects
            // nonzero coefficients up to se.
            r = 64;
        }
        while (k <= d.se) {
            int16_t* z = &co[zz[k]];
            if (*z != 0) {
                refine(d, z, p1);
            } else {
                // Only zero coefficients count towards the run. For r = 15 with s = 0, fifteen are
                // skipped and the sixteenth is passed here with val 0, leaving it zero.
                if (r == 0) {
                    if (val != 0) *z = int16_t(val);
                    k++;
                    break;
                }
                r--;
            }
            k++;
        }
        if (d.eobrun > 0) return true;
    }
    return true;
}

bool decode_prog_scan(JpegDec& d, const uint64_t* list, uint64_t n) {
    d.eobrun = 0;
    uint64_t since = 0;
    bool dc = d.ss == 0;
    // A scan of one component covers just the blocks its own samples need, in raster order: at
    // width 17 with c.h equal to hmax, cw is 17 and bw is 3. AC scans take this path and use
    // list[0] alone.
    if (!dc || n < 2) {
        uint64_t ci = list[0];
        JpegComp& c = d.comps[ci];
        uint64_t cw = (d.width * c.h + d.hmax - 1) / d.hmax;
        uint64_t chh = (d.height * c.v + d.vmax - 1) / d.vmax;
        uint64_t bw = (cw + 7) / 8, bh = (chh + 7) / 8;
        for (uint64_t i = 0; i < bh; i++) {
            for (uint64_t j = 0; j < bw; j++) {
                if ((j & 255) == 0) jpeg_atem_vielleicht();
                if (d.hit_marker) {
                    if (d.restart_interval == 0) {
                        d.reason = JR_MALFORMED;
                        return false;
                    }
                    // The blocks left keep the coefficients they have instead of being decoded
                    // from zero bits one by one, which a cut file of a huge frame would make slow.
                    if (!out_at_restart(d)) return true;
                }
                scan_unit(d, since);
                // The row stride is blocks_w, not bw, because interleaved scans address the same
                // store with whole MCUs.
                uint64_t b = j + i * c.blocks_w;
                bool ok = dc ? prog_dc_block(d, ci, b)
                             : d.ah != 0 ? prog_ac_refine(d, ci, b, d.zz) : prog_ac_first(d, ci, b, d.zz);
                if (!ok) return false;
                since++;
            }
        }
        return true;
    }
    uint64_t total = d.mcux * d.mcuy;
    for (uint64_t m = 0; m < total; m++) {
        if (m % 16 == 0) jpeg_atem_vielleicht();
        // Tested before the next MCU, so running out of data within the last one does not fail the
        // scan.
        if (d.hit_marker) {
            if (d.restart_interval == 0) {
                d.reason = JR_MALFORMED;
                return false;
            }
            if (!out_at_restart(d)) return true;
        }
        scan_unit(d, since);
        uint64_t row = m / d.mcux, col = m % d.mcux;
        for (uint64_t i = 0; i < n; i++) {
            JpegComp& c = d.comps[list[i]];
            for (uint64_t v = 0; v < c.v; v++)
                for (uint64_t h = 0; h < c.h; h++) {
                    // Blocks of an MCU lie c.h across and c.v down: with both 2, MCU column 3
                    // covers block columns 6 and 7.
                    uint64_t b = (col * c.h + h) + (row * c.v + v) * c.blocks_w;
                    if (!prog_dc_block(d, list[i], b)) return false;
                }
        }
        since++;
    }
    return true;
}

void finish_progressive(JpegDec& d) {
    for (uint64_t ci = 0; ci < d.ncomp; ci++) {
        JpegComp& c = d.comps[ci];
        const uint16_t* q = d.quant[c.tq];
        // The table in natural order, so that a block dequantises in one straight pass (a zero
        // coefficient gives zero whatever its factor).
        uint32_t qn[64];
        for (uint64_t k = 0; k < 64; k++) qn[d.zz[k]] = q[k];
        for (uint64_t by = 0; by < c.blocks_h; by++) {
            for (uint64_t bx = 0; bx < c.blocks_w; bx++) {
                if ((bx & 255) == 0) jpeg_atem_vielleicht();
                const int16_t* src = c.coefs + (by * c.blocks_w + bx) * 64;
                int32_t co[64];
                if (c.kern) {
                    // Multiplied as unsigned, since a wrapped coefficient times a large table
                    // entry may exceed 32 signed bits.
                    for (uint64_t n = 0; n < 64; n++) co[n] = int32_t(uint32_t(int32_t(src[n])) * qn[n]);
                    store_small(c, co, bx, by);
                    continue;
                }
                uint32_t ac = 0;
                for (uint64_t n = 0; n < 64; n++) {
                    co[n] = int32_t(uint32_t(int32_t(src[n])) * qn[n]);
                    // Gathers the bits of the 63 AC coefficients, leaving out DC, so that zero
                    // tells store_block the block is flat.
                    ac |= uint32_t(uint16_t(src[n])) & (n == 0 ? 0u : 0xFFFFu);
                }
                store_block(c, co, bx, by, ac == 0);
            }
        }
    }
}

}  // namespace jpeg
