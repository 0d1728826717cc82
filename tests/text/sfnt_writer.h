// A small sfnt writer for fixture fonts: the tables no installed font has (COLR/CPAL, CFF2, kern
// format 0), damaged and hostile files, and minimal fonts whose every byte a test controls.
// Used by the tests and the fuzz targets (as seeds); never by the browser.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace sfnt {

using Bytes = std::vector<uint8_t>;

struct W {
    Bytes b;
    W& u8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
    W& u16(uint32_t v) { u8(v >> 8); return u8(v); }
    W& i16(int32_t v) { return u16(uint32_t(v) & 0xFFFF); }
    W& u32(uint32_t v) { u16(v >> 16); return u16(v); }
    W& tag(const char* t) { for (int i = 0; i < 4; i++) u8(uint8_t(t[i])); return *this; }
    W& raw(const Bytes& x) { b.insert(b.end(), x.begin(), x.end()); return *this; }
    W& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    size_t size() const { return b.size(); }
    void put16(size_t at, uint32_t v) { b[at] = uint8_t(v >> 8); b[at + 1] = uint8_t(v); }
    void put32(size_t at, uint32_t v) { put16(at, v >> 16); put16(at + 2, v); }
};

// Tables by tag, written as one sfnt (or a collection whose first font is this one).
struct Font {
    std::map<std::string, Bytes> tables;
    std::string signature = std::string("\0\1\0\0", 4);

    Bytes build() const { return build_at(0); }

    // The font with its directory at `base` (collections put a header in front).
    Bytes build_at(uint32_t base) const {
        W w;
        w.raw(Bytes(signature.begin(), signature.end()));
        w.u16(uint32_t(tables.size())).u16(0).u16(0).u16(0);
        uint32_t off = base + 12 + 16 * uint32_t(tables.size());
        std::vector<uint32_t> offs;
        for (auto& [t, data] : tables) {
            w.tag(t.c_str()).u32(0).u32(off).u32(uint32_t(data.size()));
            offs.push_back(off);
            off += uint32_t((data.size() + 3) & ~size_t(3));
        }
        for (auto& [t, data] : tables) {
            w.raw(data);
            while (w.size() % 4) w.u8(0);
        }
        return w.b;
    }
};

// A collection: "ttcf" header with n directory offsets; font 0 is `first`, the others are
// copies of `other` placed after it.
inline Bytes collection(const Font& first, const Font& other, uint32_t n) {
    uint32_t hdr = 12 + 4 * n;
    Bytes f0 = first.build_at(hdr);
    W w;
    w.tag("ttcf").u32(0x00010000).u32(n);
    std::vector<Bytes> rest;
    uint32_t off = hdr + uint32_t(f0.size());
    std::vector<uint32_t> offs{hdr};
    for (uint32_t i = 1; i < n; i++) {
        rest.push_back(other.build_at(off));
        offs.push_back(off);
        off += uint32_t(rest.back().size());
    }
    for (uint32_t o : offs) w.u32(o);
    w.raw(f0);
    for (auto& r : rest) w.raw(r);
    return w.b;
}

inline Bytes head(uint32_t upem, int32_t loc_format = 1) {
    W w;
    w.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(upem);
    w.zeros(16);                          // created, modified
    w.i16(0).i16(0).i16(1000).i16(1000);  // bbox
    w.u16(0).u16(8).i16(2).i16(loc_format).i16(0);
    return w.b;
}

inline Bytes hhea(int32_t ascent, int32_t descender, int32_t gap, uint32_t num_hmetrics) {
    W w;
    w.u32(0x00010000).i16(ascent).i16(descender).i16(gap);
    w.zeros(24);
    w.u16(num_hmetrics);
    return w.b;
}

inline Bytes maxp(uint32_t num_glyphs) {
    W w;
    w.u32(0x00005000).u16(num_glyphs);
    return w.b;
}

// (advance, lsb) per long metric, then the bare left side bearings.
inline Bytes hmtx(const std::vector<std::pair<uint32_t, int32_t>>& m, const std::vector<int32_t>& lsbs = {}) {
    W w;
    for (auto& [adv, lsb] : m) w.u16(adv).i16(lsb);
    for (int32_t l : lsbs) w.i16(l);
    return w.b;
}

inline Bytes os2(int32_t typo_ascent, int32_t typo_descent) {
    W w;
    w.zeros(68);
    w.i16(typo_ascent).i16(typo_descent).i16(0);
    w.zeros(20);
    return w.b;
}

struct Pt {
    int32_t x, y;
    bool on;
};

// A simple glyph with full 16-bit coordinates (no short forms, no repeats).
inline Bytes simple_glyph(const std::vector<std::vector<Pt>>& contours) {
    W w;
    w.i16(int32_t(contours.size())).i16(0).i16(0).i16(0).i16(0);
    uint32_t n = 0;
    for (auto& c : contours) {
        n += uint32_t(c.size());
        w.u16(n - 1);
    }
    w.u16(0);  // no instructions
    for (auto& c : contours)
        for (auto& p : c) w.u8(p.on ? 1 : 0);
    int32_t x = 0, y = 0;
    for (auto& c : contours)
        for (auto& p : c) { w.i16(p.x - x); x = p.x; }
    for (auto& c : contours)
        for (auto& p : c) { w.i16(p.y - y); y = p.y; }
    return w.b;
}

// loca (long offsets) and glyf from glyph blobs.
inline std::pair<Bytes, Bytes> loca_glyf(const std::vector<Bytes>& glyphs) {
    W loca, glyf;
    for (auto& g : glyphs) {
        loca.u32(uint32_t(glyf.size()));
        glyf.raw(g);
        while (glyf.size() % 4) glyf.u8(0);
    }
    loca.u32(uint32_t(glyf.size()));
    return {loca.b, glyf.b};
}

// cmap with one format 4 subtable (3,1) for code points below 65536 and, when any lie above,
// a format 12 subtable (3,10) with every mapping.
inline Bytes cmap_of(const std::map<uint32_t, uint32_t>& m) {
    // format 4: one segment per code point, plus the final 0xFFFF segment
    std::vector<std::pair<uint32_t, uint32_t>> bmp;
    bool wide = false;
    for (auto& [cp, g] : m) {
        if (cp < 0xFFFF) bmp.push_back({cp, g});
        else wide = true;
    }
    uint32_t seg = uint32_t(bmp.size()) + 1;
    W f4;
    f4.u16(4).u16(0).u16(0).u16(seg * 2).u16(0).u16(0).u16(0);
    for (auto& [cp, g] : bmp) f4.u16(cp);
    f4.u16(0xFFFF).u16(0);
    for (auto& [cp, g] : bmp) f4.u16(cp);
    f4.u16(0xFFFF);
    for (auto& [cp, g] : bmp) f4.u16((g - cp) & 0xFFFF);
    f4.u16(1);
    for (size_t i = 0; i < seg; i++) f4.u16(0);
    f4.put16(2, uint32_t(f4.size()));
    W f12;
    f12.u16(12).u16(0).u32(0).u32(0).u32(uint32_t(m.size()));
    for (auto& [cp, g] : m) f12.u32(cp).u32(cp).u32(g);
    f12.put32(4, uint32_t(f12.size()));
    W w;
    uint32_t n = wide ? 2 : 1;
    w.u16(0).u16(n);
    w.u16(3).u16(1).u32(4 + 8 * n);
    if (wide) w.u16(3).u16(10).u32(4 + 8 * n + uint32_t(f4.size()));
    w.raw(f4.b);
    if (wide) w.raw(f12.b);
    return w.b;
}

// cmap from explicit (platform, encoding, subtable bytes) records.
inline Bytes cmap_raw(const std::vector<std::tuple<uint32_t, uint32_t, Bytes>>& subs) {
    W w;
    w.u16(0).u16(uint32_t(subs.size()));
    uint32_t off = 4 + 8 * uint32_t(subs.size());
    for (auto& [p, e, b] : subs) {
        w.u16(p).u16(e).u32(off);
        off += uint32_t(b.size());
    }
    for (auto& [p, e, b] : subs) w.raw(b);
    return w.b;
}

// kern version 0 with one format 0 subtable; pairs must be sorted by (left, right).
inline Bytes kern_sub(const std::vector<std::tuple<uint32_t, uint32_t, int32_t>>& pairs, uint32_t coverage = 1) {
    W w;
    w.u16(0).u16(uint32_t(14 + 6 * pairs.size())).u16(coverage).u16(uint32_t(pairs.size())).u16(0).u16(0).u16(0);
    for (auto& [l, r, v] : pairs) w.u16(l).u16(r).i16(v);
    return w.b;
}

inline Bytes kern_of(const std::vector<Bytes>& subs) {
    W w;
    w.u16(0).u16(uint32_t(subs.size()));
    for (auto& s : subs) w.raw(s);
    return w.b;
}

// A fixture font: glyph 0 empty, glyph 1 a triangle, glyph 2 a square of two contours;
// 'A' -> 1, 'B' -> 2. Tests replace or add tables.
inline Font basic_font(uint32_t num_glyphs = 3) {
    Font f;
    f.tables["head"] = head(1000);
    f.tables["hhea"] = hhea(800, -200, 90, 2);
    f.tables["maxp"] = maxp(num_glyphs);
    f.tables["hmtx"] = hmtx({{500, 0}, {600, 10}}, {20});
    std::vector<Bytes> glyphs(num_glyphs);
    glyphs[1] = simple_glyph({{{0, 0, true}, {100, 0, true}, {50, 100, true}}});
    if (num_glyphs > 2)
        glyphs[2] = simple_glyph({{{0, 0, true}, {0, 100, true}, {100, 100, true}, {100, 0, true}},
                                  {{20, 20, true}, {80, 20, true}, {80, 80, true}, {20, 80, true}}});
    auto [loca, glyf] = loca_glyf(glyphs);
    f.tables["loca"] = loca;
    f.tables["glyf"] = glyf;
    f.tables["cmap"] = cmap_of({{'A', 1}, {'B', 2}});
    return f;
}

// ---- CFF ----

inline Bytes cff_int(int32_t v) {
    W w;
    if (v >= -107 && v <= 107) {
        w.u8(uint32_t(v + 139));
    } else {
        w.u8(29).u32(uint32_t(v));
    }
    return w.b;
}

// An INDEX (CFF: 16-bit count; CFF2: 32-bit count) with 4-byte offsets.
inline Bytes cff_index(const std::vector<Bytes>& objs, bool cff2 = false) {
    W w;
    if (cff2) w.u32(uint32_t(objs.size()));
    else w.u16(uint32_t(objs.size()));
    if (objs.empty()) return w.b;
    w.u8(4);
    uint32_t off = 1;
    w.u32(off);
    for (auto& o : objs) { off += uint32_t(o.size()); w.u32(off); }
    for (auto& o : objs) w.raw(o);
    return w.b;
}

// A CFF (version 1) table: one font, given charstrings, global and local subroutines.
// The Top DICT writes its offsets as 5-byte integers so its size is known before layout.
inline Bytes cff_table(const std::vector<Bytes>& charstrings, const std::vector<Bytes>& gsubrs,
                       const std::vector<Bytes>& lsubrs, const Bytes& extra_top = {}) {
    auto i32 = [](uint32_t v) { W w; w.u8(29).u32(v); return w.b; };
    Bytes name = cff_index({Bytes{'F'}});
    Bytes strings = cff_index({});
    Bytes gsub = cff_index(gsubrs);
    Bytes cs = cff_index(charstrings);
    // Private DICT: Subrs offset relative to the Private DICT = its own size.
    W priv;
    if (!lsubrs.empty()) priv.raw(i32(6)).u8(19);
    Bytes subrs = cff_index(lsubrs);
    uint32_t top_size = uint32_t(extra_top.size()) + 6 + (lsubrs.empty() ? 0 : 11);
    Bytes top_index_probe = cff_index({Bytes(top_size, 0)});
    uint32_t cs_off = 4 + uint32_t(name.size() + top_index_probe.size() + strings.size() + gsub.size());
    uint32_t priv_off = cs_off + uint32_t(cs.size());
    W top;
    top.raw(extra_top);
    top.raw(i32(cs_off)).u8(17);
    if (!lsubrs.empty()) top.raw(i32(uint32_t(priv.size()))).raw(i32(priv_off)).u8(18);
    W w;
    w.u8(1).u8(0).u8(4).u8(4);
    w.raw(name).raw(cff_index({top.b})).raw(strings).raw(gsub).raw(cs);
    if (!lsubrs.empty()) w.raw(priv.b).raw(subrs);
    return w.b;
}

// A CID-keyed CFF table: ROS, an FDArray of font DICTs each with its own Private DICT and local
// subroutines, and FDSelect format 3 from (first glyph, font DICT) ranges. Each font DICT can be
// padded with `fd_padding` operand bytes in front of its Private entry.
inline Bytes cff_cid_table(const std::vector<Bytes>& charstrings, const std::vector<std::vector<Bytes>>& fd_lsubrs,
                           const std::vector<std::pair<uint32_t, uint32_t>>& ranges, size_t fd_padding = 0) {
    auto i32 = [](uint32_t v) { W w; w.u8(29).u32(v); return w.b; };
    Bytes name = cff_index({Bytes{'F'}});
    Bytes strings = cff_index({});
    Bytes gsub = cff_index({});
    Bytes cs = cff_index(charstrings);
    W fdsel;
    fdsel.u8(3).u16(uint32_t(ranges.size()));
    for (auto& [g, fd] : ranges) fdsel.u16(g).u8(fd);
    fdsel.u16(uint32_t(charstrings.size()));
    const uint32_t top_size = 5 + 6 + 7 + 7;
    uint32_t top_index_size = uint32_t(cff_index({Bytes(top_size, 0)}).size());
    uint32_t cs_off = 4 + uint32_t(name.size()) + top_index_size + uint32_t(strings.size() + gsub.size());
    uint32_t fdsel_off = cs_off + uint32_t(cs.size());
    uint32_t fdarray_off = fdsel_off + uint32_t(fdsel.size());
    // Font DICTs: padding, then size and offset of the Private DICT and operator 18.
    size_t nfd = fd_lsubrs.size();
    std::vector<Bytes> fd_sizes(nfd, Bytes(fd_padding + 11, 0));
    uint32_t fdarray_size = uint32_t(cff_index(fd_sizes).size());
    uint32_t priv_off = fdarray_off + fdarray_size;
    std::vector<Bytes> fds, privs;
    for (size_t i = 0; i < nfd; i++) {
        W priv;
        priv.raw(i32(6)).u8(19).raw(cff_index(fd_lsubrs[i]));
        W fd;
        for (size_t k = 0; k < fd_padding; k++) fd.u8(139);
        fd.raw(i32(6)).raw(i32(priv_off)).u8(18);
        fds.push_back(fd.b);
        privs.push_back(priv.b);
        priv_off += uint32_t(priv.size());
    }
    W top;
    top.u8(139).u8(139).u8(139).u8(12).u8(30);
    top.raw(i32(cs_off)).u8(17);
    top.raw(i32(fdarray_off)).u8(12).u8(36);
    top.raw(i32(fdsel_off)).u8(12).u8(37);
    W w;
    w.u8(1).u8(0).u8(4).u8(4);
    w.raw(name).raw(cff_index({top.b})).raw(strings).raw(gsub).raw(cs).raw(fdsel.b).raw(cff_index(fds));
    for (auto& p : privs) w.raw(p);
    return w.b;
}

// A CFF2 table: header, Top DICT with CharStrings, global subroutines.
inline Bytes cff2_table(const std::vector<Bytes>& charstrings, const std::vector<Bytes>& gsubrs) {
    Bytes gsub = cff_index(gsubrs, true);
    Bytes cs = cff_index(charstrings, true);
    uint32_t top_size = 6;
    uint32_t cs_off = 5 + top_size + uint32_t(gsub.size());
    W w;
    w.u8(2).u8(0).u8(5).u16(top_size);
    w.u8(29).u32(cs_off).u8(17);
    w.raw(gsub).raw(cs);
    return w.b;
}

// An OTTO font around a CFF or CFF2 table.
inline Font cff_font(const Bytes& table, bool cff2, uint32_t num_glyphs) {
    Font f;
    f.signature = "OTTO";
    f.tables["head"] = head(1000, 0);
    f.tables["hhea"] = hhea(800, -200, 0, 1);
    f.tables["maxp"] = maxp(num_glyphs);
    f.tables["hmtx"] = hmtx({{500, 0}});
    f.tables[cff2 ? "CFF2" : "CFF "] = table;
    f.tables["cmap"] = cmap_of({{'A', 1}});
    return f;
}

// ---- OpenType layout ----

inline Bytes coverage1(const std::vector<uint32_t>& glyphs) {
    W w;
    w.u16(1).u16(uint32_t(glyphs.size()));
    for (uint32_t g : glyphs) w.u16(g);
    return w.b;
}

// A GSUB or GPOS table: one feature (tag) using every lookup; each lookup is (type, subtables).
inline Bytes layout_table(const char* feature, const std::vector<std::pair<uint32_t, std::vector<Bytes>>>& lookups) {
    W script;  // empty ScriptList
    script.u16(0);
    W feat;
    feat.u16(1).tag(feature).u16(8);
    feat.u16(0).u16(uint32_t(lookups.size()));
    for (size_t i = 0; i < lookups.size(); i++) feat.u16(uint32_t(i));
    W list;
    list.u16(uint32_t(lookups.size()));
    std::vector<Bytes> ls;
    for (auto& [type, subs] : lookups) {
        W l;
        l.u16(type).u16(0).u16(uint32_t(subs.size()));
        uint32_t off = 6 + 2 * uint32_t(subs.size());
        for (auto& s : subs) { l.u16(off); off += uint32_t(s.size()); }
        for (auto& s : subs) l.raw(s);
        ls.push_back(l.b);
    }
    uint32_t off = 2 + 2 * uint32_t(ls.size());
    for (auto& l : ls) { list.u16(off); off += uint32_t(l.size()); }
    for (auto& l : ls) list.raw(l);
    W w;
    w.u32(0x00010000).u16(10).u16(10 + uint32_t(script.size())).u16(10 + uint32_t(script.size() + feat.size()));
    w.raw(script.b).raw(feat.b).raw(list.b);
    return w.b;
}

// LigatureSubst format 1 for one first glyph: ligatures are (ligature glyph, components after the first).
inline Bytes ligature_subst(uint32_t first, const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& ligs) {
    W set;
    set.u16(uint32_t(ligs.size()));
    uint32_t off = 2 + 2 * uint32_t(ligs.size());
    std::vector<Bytes> lb;
    for (auto& [g, comps] : ligs) {
        W l;
        l.u16(g).u16(uint32_t(comps.size()) + 1);
        for (uint32_t c : comps) l.u16(c);
        lb.push_back(l.b);
    }
    for (auto& l : lb) { set.u16(off); off += uint32_t(l.size()); }
    for (auto& l : lb) set.raw(l);
    Bytes cov = coverage1({first});
    W w;
    w.u16(1).u16(8 + uint32_t(set.size())).u16(1).u16(8);
    w.raw(set.b).raw(cov);
    return w.b;
}

// PairPos format 1 for one left glyph: (right, xAdvance) sorted by right; value format 4.
inline Bytes pair_pos1(uint32_t left, const std::vector<std::pair<uint32_t, int32_t>>& rights) {
    W set;
    set.u16(uint32_t(rights.size()));
    for (auto& [r, v] : rights) set.u16(r).i16(v);
    Bytes cov = coverage1({left});
    W w;
    w.u16(1).u16(12 + uint32_t(set.size())).u16(4).u16(0).u16(1).u16(12);
    w.raw(set.b).raw(cov);
    return w.b;
}

// PairPos format 2: left glyphs (class 1) and right glyphs (class 1), one value for class (1,1),
// value format 5 (XPlacement then XAdvance) so the XAdvance position is tested.
inline Bytes pair_pos2(const std::vector<uint32_t>& lefts, const std::vector<uint32_t>& rights, int32_t value) {
    auto classdef = [](const std::vector<uint32_t>& gs) {
        W c;
        c.u16(2).u16(uint32_t(gs.size()));
        for (uint32_t g : gs) c.u16(g).u16(g).u16(1);
        return c.b;
    };
    Bytes cd1 = classdef(lefts), cd2 = classdef(rights), cov = coverage1(lefts);
    W recs;  // 2 x 2 classes, (XPlacement, XAdvance) each, value format 2 empty
    for (int c1 = 0; c1 < 2; c1++)
        for (int c2 = 0; c2 < 2; c2++) recs.i16(77).i16(c1 == 1 && c2 == 1 ? value : 0);
    uint32_t base = 16 + uint32_t(recs.size());
    W w;
    w.u16(2).u16(base).u16(5).u16(0).u16(base + uint32_t(cov.size())).u16(base + uint32_t(cov.size() + cd1.size()));
    w.u16(2).u16(2);
    w.raw(recs.b).raw(cov).raw(cd1).raw(cd2);
    return w.b;
}

// An Extension subtable (format given) wrapping another subtable of lookup type `type`.
inline Bytes extension(uint32_t type, const Bytes& inner, uint32_t format = 1) {
    W w;
    w.u16(format).u16(type).u32(8).raw(inner);
    return w.b;
}

// ---- Colour ----

// COLR version 0: base glyphs (glyph, first layer, count) sorted; layers (glyph, palette index).
inline Bytes colr(const std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>& bases,
                  const std::vector<std::pair<uint32_t, uint32_t>>& layers) {
    W w;
    w.u16(0).u16(uint32_t(bases.size())).u32(14).u32(14 + 6 * uint32_t(bases.size())).u16(uint32_t(layers.size()));
    for (auto& [g, f, n] : bases) w.u16(g).u16(f).u16(n);
    for (auto& [g, p] : layers) w.u16(g).u16(p);
    return w.b;
}

// CPAL with one palette; colours as 0xAARRGGBB.
inline Bytes cpal(const std::vector<uint32_t>& argb) {
    W w;
    w.u16(0).u16(uint32_t(argb.size())).u16(1).u16(uint32_t(argb.size())).u32(14).u16(0);
    for (uint32_t c : argb) w.u8(c).u8(c >> 8).u8(c >> 16).u8(c >> 24);
    return w.b;
}

// One CBLC strike for CBDT: the glyphs first..first+n-1 with format 17 PNG blobs, index format
// 1 (or 3), and its ppemY.
struct Strike {
    uint32_t ppem;
    uint32_t first;
    std::vector<Bytes> pngs;
    uint32_t index_format = 1;
    uint32_t image_format = 17;
    uint32_t subtables = 1;  // numberOfIndexSubTables as written (0 makes the strike unusable)
};

inline std::pair<Bytes, Bytes> cblc_cbdt(const std::vector<Strike>& strikes) {
    W cbdt;
    cbdt.u32(0x00030000);
    W cblc;
    cblc.u32(0x00030000).u32(uint32_t(strikes.size()));
    std::vector<Bytes> arrays;
    for (auto& s : strikes) {
        uint32_t image_base = uint32_t(cbdt.size());
        std::vector<uint32_t> offs{0};
        for (auto& png : s.pngs) {
            W g;
            g.u8(10).u8(12).u8(1).u8(9).u8(12);
            if (s.image_format == 18) g.u8(0).u8(0).u8(0);
            g.u32(uint32_t(png.size())).raw(png);
            cbdt.raw(g.b);
            offs.push_back(offs.back() + uint32_t(g.size()));
        }
        W sub;
        sub.u16(s.index_format).u16(s.image_format).u32(image_base);
        for (uint32_t o : offs) {
            if (s.index_format == 3) sub.u16(o);
            else sub.u32(o);
        }
        W arr;
        arr.u16(s.first).u16(s.first + uint32_t(s.pngs.size()) - 1).u32(8).raw(sub.b);
        arrays.push_back(arr.b);
    }
    uint32_t off = 8 + 48 * uint32_t(strikes.size());
    for (size_t i = 0; i < strikes.size(); i++) {
        W rec;
        rec.u32(off).u32(uint32_t(arrays[i].size())).u32(strikes[i].subtables).u32(0);
        rec.zeros(24);  // hori, vert line metrics
        rec.u16(strikes[i].first).u16(strikes[i].first + uint32_t(strikes[i].pngs.size()) - 1);
        rec.u8(strikes[i].ppem).u8(strikes[i].ppem).u8(32).u8(0);
        cblc.raw(rec.b);
        off += uint32_t(arrays[i].size());
    }
    for (auto& a : arrays) cblc.raw(a);
    return {cblc.b, cbdt.b};
}

// Fixture fonts that reach every table the readers know: a TrueType font with simple and
// composite glyphs (one of which contains itself), kern, GPOS, GSUB, COLR, CPAL, CBLC/CBDT and
// OS/2; a collection whose first font is that one; a CFF font with global and local
// subroutines; a CFF2 font. The truncation tests and the fuzz targets start from them.
inline std::vector<Bytes> fixture_fonts() {
    std::vector<Bytes> out;
    Font tt = basic_font(5);
    std::vector<Bytes> glyphs(5);
    glyphs[1] = simple_glyph({{{0, 0, true}, {100, 0, false}, {50, 100, true}, {20, 60, false}}});
    glyphs[2] = simple_glyph({{{0, 0, false}, {0, 100, false}, {100, 100, false}}, {{20, 20, true}, {80, 20, true}}});
    W comp;
    comp.i16(-1).i16(0).i16(0).i16(0).i16(0);
    comp.u16(0x0001 | 0x0002 | 0x0020 | 0x0008).u16(1).i16(10).i16(20).i16(8192);
    comp.u16(0x0002 | 0x0080).u16(2).u8(5).u8(6).i16(16384).i16(0).i16(4096).i16(16384);
    glyphs[3] = comp.b;
    W self;
    self.i16(-1).i16(0).i16(0).i16(0).i16(0).u16(0x0002).u16(4).u8(1).u8(1);
    glyphs[4] = self.b;
    auto [loca, glyf] = loca_glyf(glyphs);
    tt.tables["loca"] = loca;
    tt.tables["glyf"] = glyf;
    tt.tables["cmap"] = cmap_of({{'A', 1}, {'B', 2}, {'C', 3}, {0x1F600, 4}});
    tt.tables["kern"] = kern_of({kern_sub({{1, 2, -80}, {2, 3, 10}})});
    tt.tables["GPOS"] = layout_table(
        "kern", {{2, {pair_pos1(1, {{2, -30}, {3, -5}}), pair_pos2({1, 2}, {3}, -12)}},
                 {9, {extension(2, pair_pos2({3}, {1}, 7))}}});
    tt.tables["GSUB"] = layout_table(
        "ccmp", {{4, {ligature_subst(1, {{3, {2}}, {4, {2, 1}}})}}, {7, {extension(4, ligature_subst(2, {{1, {2}}}))}}});
    tt.tables["COLR"] = colr({{1, 0, 2}, {3, 1, 1}}, {{2, 0}, {1, 0xFFFF}});
    tt.tables["CPAL"] = cpal({0xFF102030, 0x80405060});
    auto [cblc, cbdt] = cblc_cbdt({{109, 1, {Bytes{0x89, 'P', 'N', 'G'}, Bytes{1, 2}}}, {136, 3, {Bytes{7}}, 3, 18}});
    tt.tables["CBLC"] = cblc;
    tt.tables["CBDT"] = cbdt;
    tt.tables["OS/2"] = os2(900, -100);
    out.push_back(tt.build());
    out.push_back(collection(tt, basic_font(), 2));

    // Charstrings: a move, lines, curves of several operators, hint masks, subroutine calls.
    auto n = [](int v) { return uint8_t(v + 139); };
    Bytes cs1{n(10), n(20), 21, n(30), n(0), n(0), n(40), 5, n(5), n(5), n(5), n(5), n(5), n(5), 8,
              n(1), n(2), n(3), n(4), 31, n(0), n(10), 1, 19, 0xFF, n(-107), 29, n(-107), 10, 14};
    Bytes cs2{n(0), n(0), 21, n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12), n(13), 12, 35,
              n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), 12, 37, 14};
    std::vector<Bytes> gsubrs{{n(3), n(3), 5, 11}}, lsubrs{{n(-3), n(2), 5, n(-107), 29, 11}};
    out.push_back(cff_font(cff_table({{14}, cs1, cs2}, gsubrs, lsubrs), false, 3).build());
    out.push_back(cff_font(cff2_table({{14}, cs2, cs1}, gsubrs), true, 3).build());
    return out;
}

}  // namespace sfnt
