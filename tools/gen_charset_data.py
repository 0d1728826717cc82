#!/usr/bin/env python3
"""Generates the encoding registry and the single-byte indexes from the Encoding Standard's data.

Reads tools/data/encoding/encodings.json and the single-byte index files beside it and writes
src/encoding/charset_data.cpp (names, labels, slot table, single-byte indexes as little-endian byte
images) and src/encoding/encoding_data.cpp (the sniffing layer's five single-byte tables).
Every documented figure is checked; any difference stops the generator with an error.

Usage: python3 tools/gen_charset_data.py [--check]   (--check compares with the committed files)
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tools", "data", "encoding")
OUT_CHARSET = os.path.join(ROOT, "src", "encoding", "charset_data.cpp")
OUT_SMALL = os.path.join(ROOT, "src", "encoding", "encoding_data.cpp")

NONE = 0xFFFFFFFF
CHUNK = 2048

# Encoding number order with the label count of each encoding.
ORDER = [
    ("UTF-8", 6), ("UTF-16LE", 7), ("UTF-16BE", 2), ("IBM866", 4), ("ISO-8859-10", 7),
    ("ISO-8859-13", 3), ("ISO-8859-14", 3), ("ISO-8859-15", 6), ("ISO-8859-16", 1),
    ("ISO-8859-2", 9), ("ISO-8859-3", 9), ("ISO-8859-4", 9), ("ISO-8859-5", 8),
    ("ISO-8859-6", 14), ("ISO-8859-7", 12), ("ISO-8859-8", 11), ("KOI8-R", 5), ("KOI8-U", 2),
    ("macintosh", 4), ("windows-1250", 3), ("windows-1251", 3), ("windows-1252", 17),
    ("windows-1253", 3), ("windows-1254", 12), ("windows-1255", 3), ("windows-1256", 3),
    ("windows-1257", 3), ("windows-1258", 3), ("windows-874", 6), ("x-mac-cyrillic", 2),
    ("Big5", 5), ("EUC-JP", 3), ("EUC-KR", 10), ("Shift_JIS", 8), ("ISO-2022-JP", 2),
    ("GBK", 9), ("gb18030", 1), ("x-user-defined", 1), ("replacement", 6), ("ISO-8859-8-I", 3),
]

# Bytes without a code point, per slot (all other slots have none).
MISSING = {
    7: [0xA5, 0xAE, 0xBE, 0xC3, 0xD0, 0xE3, 0xF0],
    10: list(range(0xA1, 0xA4)) + list(range(0xA5, 0xAC)) + list(range(0xAE, 0xBB))
        + list(range(0xBC, 0xBF)) + [0xC0] + list(range(0xDB, 0xE0)) + list(range(0xF3, 0x100)),
    11: [0xAE, 0xD2, 0xFF],
    12: [0xA1] + list(range(0xBF, 0xDF)) + [0xFB, 0xFC, 0xFF],
    19: [0xAA, 0xD2, 0xFF],
    21: list(range(0xD9, 0xE0)) + [0xFB, 0xFC, 0xFF],
    23: [0xA1, 0xA5],
    25: list(range(0xDB, 0xDF)) + list(range(0xFC, 0x100)),
}
MISSING_COUNT = {10: 45, 12: 36, 21: 10, 25: 8}

# (slot, byte, code point) anchors that pin the index version.
ANCHORS = [
    (0, 0x80, 0x0410), (0, 0xFF, 0x00A0), (18, 0x80, 0x20AC), (18, 0x81, 0x0081),
    (18, 0x8D, 0x008D), (18, 0x8F, 0x008F), (18, 0x90, 0x0090), (18, 0x9D, 0x009D),
    (21, 0xCA, 0x05BA), (14, 0xAE, 0x045E), (14, 0xBE, 0x040E), (14, 0xA4, 0x0454),
    (14, 0xA6, 0x0456), (14, 0xA7, 0x0457), (14, 0xAD, 0x0491), (14, 0xB4, 0x0404),
    (14, 0xB6, 0x0406), (14, 0xB7, 0x0407), (14, 0xBD, 0x0490), (26, 0xA2, 0x0490),
    (26, 0xB6, 0x0491), (26, 0xFF, 0x20AC), (15, 0xDB, 0x20AC), (15, 0xF0, 0xF8FF),
    (11, 0xA4, 0x20AC), (11, 0xA5, 0x20AF), (11, 0xAA, 0x037A), (12, 0xFD, 0x200E),
    (12, 0xFE, 0x200F),
]
# C1 controls that the windows indexes keep for bytes the vendors leave undefined.
C1 = {
    18: [0x81, 0x8D, 0x8F, 0x90, 0x9D],
    16: [0x81, 0x83, 0x88, 0x90, 0x98],
    17: [0x98],
    19: [0x81, 0x88, 0x8A] + list(range(0x8C, 0x91)) + [0x98, 0x9A] + list(range(0x9C, 0xA0)),
    20: [0x81] + list(range(0x8D, 0x91)) + [0x9D, 0x9E],
    21: [0x81, 0x8A] + list(range(0x8C, 0x91)) + [0x9A] + list(range(0x9C, 0xA0)),
    23: [0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F],
    24: [0x81, 0x8A] + list(range(0x8D, 0x91)) + [0x9A, 0x9D, 0x9E],
    25: list(range(0x81, 0x85)) + list(range(0x86, 0x91)) + list(range(0x98, 0xA0)),
}

# The sniffing layer's own tables: function name and index.
SMALL = [("windows_1252", "windows-1252"), ("windows_1251", "windows-1251"),
         ("iso_8859_2", "ISO-8859-2"), ("iso_8859_5", "ISO-8859-5"), ("iso_8859_15", "ISO-8859-15")]


def fail(msg):
    sys.stderr.write("gen_charset_data: " + msg + "\n")
    sys.exit(1)


def check(cond, msg):
    if not cond:
        fail(msg)


def read_index(name):
    path = os.path.join(DATA, "index-%s.txt" % name.lower())
    table = [NONE] * 128
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split()
            p, cp = int(parts[0]), int(parts[1], 16)
            check(0 <= p < 128 and table[p] == NONE, "%s: bad pointer %d" % (path, p))
            table[p] = cp
    return table


def le32(values):
    out = bytearray()
    for v in values:
        out += v.to_bytes(4, "little")
    return bytes(out)


def c_bytes(data, indent="    "):
    lines = []
    for i in range(0, len(data), 16):
        lines.append(indent + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "\n".join(lines)


def build():
    with open(os.path.join(DATA, "encodings.json"), encoding="utf-8") as f:
        groups = json.load(f)
    labels_of = {}
    for g in groups:
        for e in g["encodings"]:
            check(e["name"] not in labels_of, "duplicate encoding " + e["name"])
            labels_of[e["name"]] = list(e["labels"])
    check(len(labels_of) == 40, "expected 40 encodings, got %d" % len(labels_of))
    check(sorted(labels_of) == sorted(n for n, _ in ORDER), "encoding names differ")
    for name, count in ORDER:
        check(len(labels_of[name]) == count, "%s: %d labels, expected %d" % (name, len(labels_of[name]), count))

    # Single-byte encodings with an index of their own are numbers 4..30, in byte order of their names.
    sb_names = [n for n, _ in ORDER[3:30]]
    check(sb_names == sorted(sb_names, key=lambda s: s.encode()), "single-byte names out of byte order")

    names_blob = b"".join(n.encode("ascii") for n, _ in ORDER)
    check(len(names_blob) == 389, "name blob %d bytes, expected 389" % len(names_blob))
    name_anf, name_len, pos = [], [], 0
    for n, _ in ORDER:
        name_anf.append(pos)
        name_len.append(len(n))
        pos += len(n)
    check(name_anf[39] == 377 and name_len[39] == 12, "ISO-8859-8-I not at 377/12")

    labels = []
    for num, (n, _) in enumerate(ORDER):
        for lab in labels_of[n]:
            labels.append((lab.encode("ascii"), num))
    labels.sort(key=lambda t: t[0])
    check(len(labels) == 228, "expected 228 labels, got %d" % len(labels))
    allowed = set(b"abcdefghijklmnopqrstuvwxyz0123456789-_.:")
    for i, (lab, _) in enumerate(labels):
        check(2 <= len(lab) <= 19 and set(lab) <= allowed, "bad label %r" % lab)
        if i:
            check(labels[i - 1][0] < lab, "labels not unique/ascending at %r" % lab)
    label_blob = b"".join(l for l, _ in labels)
    check(len(label_blob) == 2088, "label blob %d bytes, expected 2088" % len(label_blob))
    lab_anf, lab_len, lab_enc, pos = [], [], [], 0
    for lab, num in labels:
        lab_anf.append(pos)
        lab_len.append(len(lab))
        lab_enc.append(num)
        pos += len(lab)
    check(labels[0][0] == b"866" and lab_anf[0] == 0, "first label is not 866 at 0")
    check(labels[-1][0] == b"x-x-big5" and lab_anf[-1] == 2080, "last label is not x-x-big5 at 2080")

    slots = [NONE] * 40
    for num in range(3, 30):
        slots[num] = num - 3
    slots[39] = 12

    einbyte = []
    for s, name in enumerate(sb_names):
        t = read_index(name)
        missing = [0x80 + k for k in range(128) if t[k] == NONE]
        check(missing == sorted(MISSING.get(s, [])), "slot %d (%s): unmapped bytes differ" % (s, name))
        if s in MISSING_COUNT:
            check(len(missing) == MISSING_COUNT[s], "slot %d: missing count" % s)
        mapped = [c for c in t if c != NONE]
        check(all(0x80 <= c <= 0xFFFF for c in mapped), "slot %d: code point out of range" % s)
        check(len(set(mapped)) == len(mapped), "slot %d: duplicate code point" % s)
        check(0xFFFD not in mapped, "slot %d: maps a byte to U+FFFD" % s)
        if name.startswith("ISO-8859"):
            check(all(t[k] == 0x80 + k for k in range(32)), "slot %d: C1 range" % s)
        for b in C1.get(s, []):
            check(t[b - 0x80] == b, "slot %d: byte %02X is not its C1 control" % (s, b))
        einbyte.extend(t)
    check(len(einbyte) == 3456, "single-byte entries")
    for s, b, cp in ANCHORS:
        check(einbyte[s * 128 + b - 0x80] == cp, "anchor slot %d byte %02X" % (s, b))
    check(einbyte[0] == 0x0410 and einbyte[3455] == 0x20AC and einbyte[2304] == 0x20AC
          and einbyte[2305] == 0x0081 and einbyte[933] == NONE, "entry anchors")
    einbyte_img = le32(einbyte)
    check(len(einbyte_img) == 13824, "single-byte image size")

    return dict(labels=[l.decode() for l, _ in labels], names_blob=names_blob, name_anf=name_anf, name_len=name_len, label_blob=label_blob,
                lab_anf=lab_anf, lab_len=lab_len, lab_enc=lab_enc, slots=slots, einbyte=einbyte,
                einbyte_img=einbyte_img, sb_names=sb_names)


HEAD = "// Generated by tools/gen_charset_data.py from the Encoding Standard's data; do not edit.\n"


def emit_charset(d):
    o = [HEAD, '#include "encoding/charset_data.h"\n', "namespace charset_data {\n", "namespace {\n"]

    def arr(name, data, note=None):
        if note:
            words, line = [], "//"
            for w in note:
                if len(line) + len(w) + 3 > 110:
                    words.append(line)
                    line = "//"
                line += ' "%s"' % w
            words.append(line)
            o.append("\n".join(words) + "\n")
        o.append("constexpr uint8_t %s[%d] = {\n%s\n};\n" % (name, len(data), c_bytes(data)))

    arr("NAME_BLOB", d["names_blob"], [n for n, _ in ORDER])
    arr("NAME_ANF", le32(d["name_anf"]))
    arr("NAME_LEN", le32(d["name_len"]))
    arr("ETIKETT_BLOB", d["label_blob"], d["labels"])
    arr("ETIKETT_ANF", le32(d["lab_anf"]))
    arr("ETIKETT_LEN", le32(d["lab_len"]))
    arr("ETIKETT_ENC", le32(d["lab_enc"]))
    arr("EINBYTE_NR", le32(d["slots"]))
    arr("EINBYTE", d["einbyte_img"])
    o.append(
        "\n// Byte i of a chunk that starts at `base` and holds `len` bytes; 0 beyond it.\n"
        "inline uint32_t chunk_byte(const uint8_t* img, uint64_t base, uint64_t len, uint64_t i) {\n"
        "    return i < len ? img[base + i] : 0;\n}\n"
        "inline uint32_t join_le(const uint8_t* img, uint64_t n) {\n"
        "    uint64_t k = 4 * n;\n"
        "    return uint32_t(img[k]) | uint32_t(img[k + 1]) << 8 | uint32_t(img[k + 2]) << 16 |\n"
        "           uint32_t(img[k + 3]) << 24;\n}\n"
        "}  // namespace\n\n")
    tables = [("name_anf", "NAME_ANF", 160), ("name_len", "NAME_LEN", 160),
              ("etikett_anf", "ETIKETT_ANF", 912), ("etikett_len", "ETIKETT_LEN", 912),
              ("etikett_enc", "ETIKETT_ENC", 912), ("einbyte_nr", "EINBYTE_NR", 160)]
    for fn, img, size in tables:
        o.append("uint32_t %s_t0(uint64_t i) { return chunk_byte(%s, 0, %d, i); }\n" % (fn, img, size))
        o.append("uint32_t %s_okt(uint64_t i) { return i >> 11 == 0 ? %s_t0(i & 0x7FF) : 0; }\n" % (fn, fn))
        o.append("uint32_t %s_at(uint64_t n) { return n < %d ? join_le(%s, n) : NO_ENTRY; }\n"
                 % (fn, size // 4, img))
    o.append("uint32_t name_blob_at(uint64_t k) { return k < NAME_BLOB_LEN ? NAME_BLOB[k] : 0; }\n")
    o.append("uint32_t etikett_blob_at(uint64_t k) { return k < ETIKETT_BLOB_LEN ? ETIKETT_BLOB[k] : 0; }\n\n")
    for c in range(7):
        size = min(CHUNK, 13824 - c * CHUNK)
        o.append("uint32_t einbyte_t%d(uint64_t i) { return chunk_byte(EINBYTE, %d, %d, i); }\n"
                 % (c, c * CHUNK, size))
    o.append(
        "\nuint32_t einbyte_okt(uint64_t i) {\n"
        "    if (i >= EINBYTE_BYTES) return 0;\n"
        "    switch (i >> 11) {\n")
    for c in range(7):
        o.append("        case %d: return einbyte_t%d(i & 0x7FF);\n" % (c, c))
    o.append(
        "        default: return 0;\n    }\n}\n"
        "uint32_t einbyte_at(uint64_t n) { return n < EINBYTE_ENTRIES ? join_le(EINBYTE, n) : NO_ENTRY; }\n\n"
        "void einbyte_slot(uint32_t slot, uint32_t out[128]) {\n"
        "    for (uint32_t k = 0; k < 128; k++) out[k] = einbyte_at(uint64_t(slot) * 128 + k);\n}\n\n"
        "}  // namespace charset_data\n")
    return "".join(o)


def emit_small(d):
    o = [HEAD, '#include "encoding/encoding_data.h"\n\n', "namespace encoding_data {\n\n"]
    for fn, name in SMALL:
        s = d["sb_names"].index(name)
        t = d["einbyte"][s * 128:(s + 1) * 128]
        check(all(c != NONE for c in t), name + ": small tables need every byte mapped")
        rows = []
        for i in range(0, 128, 8):
            rows.append("        " + ", ".join("0x%04X" % c for c in t[i:i + 8]) + ",")
        o.append("uint32_t %s(uint32_t b) {\n    static constexpr uint16_t HIGH[128] = {\n%s\n    };\n"
                 "    if (b < 0x80) return b;\n    if (b > 0xFF) return 0xFFFD;\n    return HIGH[b - 0x80];\n}\n\n"
                 % (fn, "\n".join(rows)))
    o.append("}  // namespace encoding_data\n")
    return "".join(o)


def main():
    d = build()
    outs = [(OUT_CHARSET, emit_charset(d)), (OUT_SMALL, emit_small(d))]
    if "--check" in sys.argv:
        for path, text in outs:
            with open(path, encoding="utf-8") as f:
                check(f.read() == text, path + " differs from the generator's output")
        print("gen_charset_data: committed tables match")
        return
    for path, text in outs:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print("gen_charset_data: 40 encodings, 228 labels, 3456 single-byte entries written")


if __name__ == "__main__":
    main()
