#!/usr/bin/env python3
"""Writes tests/data/net/urljoin_cases.txt: reference resolution cases with the answers of
Python's urllib.parse.urljoin (fragments removed, since the address record keeps none), for the
differential test of the URL parser (tests/net/urljoin_runner.cpp).

The first group is RFC 3986 section 5.4 (normal and abnormal examples, base
http://a/b/c/d;p?q), where urljoin follows the RFC; the second crosses further bases and
references, leaving out what urljoin does otherwise than the RFC (it folds empty segments and
keeps dot segments of absolute references). Lines: id TAB base TAB reference TAB expected.

    python3 tools/gen_urljoin_cases.py            # write the file
    python3 tools/gen_urljoin_cases.py --check    # compare with the committed file
"""

import os
import sys
from urllib.parse import urldefrag, urljoin

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "net", "urljoin_cases.txt")

RFC_BASE = "http://a/b/c/d;p?q"
RFC_REFS = [
    "g:h", "g", "./g", "g/", "/g", "//g", "?y", "g?y", "#s", "g#s", "g?y#s", ";x", "g;x", "g;x?y#s", "",
    ".", "./", "..", "../", "../g", "../..", "../../", "../../g",
    "../../../g", "../../../../g", "/./g", "/../g", "g.", ".g", "g..", "..g", "./../g", "./g/.", "g/./h",
    "g/../h", "g;x=1/./y", "g;x=1/../y", "g?y/./x", "g?y/../x", "g#s/./x", "g#s/../x", "http:g",
]
# RFC 3986 5.4's own answers, fragments removed; urljoin must agree with them (checked below).
RFC_EXPECT = {
    "g:h": "g:h", "http:g": "http://a/b/c/g",
}

BASES = [
    "http://h/", "http://h/a", "http://h/a/", "http://h/a/b/c", "http://h/a/b/c/", "http://h/a/b?q=1",
    "http://h:8080/x/y.html", "https://h/dir/file.html?x#frag", "http://[::1]/p/q",
]
REFS = [
    "", "x", "x/", "./x", "../x", "../../x", "../../../../x", "/x", "/x/../y", "/./x", "//o/p",
    "//o:81", "?q", "?q/../r", "#f", "x#f", "x?y#f", ".", "..", "./", "../", "a/b/../../c", "a/./b/.",
    "%41", ";p", "...", "..x", "x..", ".x", "https://o/p",
]


def rows():
    out = []
    for i, ref in enumerate(RFC_REFS):
        got = urldefrag(urljoin(RFC_BASE, ref))[0]
        if ref in RFC_EXPECT and RFC_EXPECT[ref] != got:
            sys.exit(f"urljoin disagrees with RFC 3986 on {ref!r}: {got!r}")
        out.append((f"rfc{i:02d}", RFC_BASE, ref, got))
    n = 0
    for base in BASES:
        for ref in REFS:
            out.append((f"join{n:03d}", base, ref, urldefrag(urljoin(base, ref))[0]))
            n += 1
    return out


def text():
    lines = ["# id\tbase\treference\turljoin's answer without its fragment (tools/gen_urljoin_cases.py)"]
    for r in rows():
        lines.append("\t".join(r))
    return "\n".join(lines) + "\n"


def main():
    t = text()
    if "--check" in sys.argv[1:]:
        with open(OUT, encoding="utf-8") as f:
            if f.read() != t:
                sys.exit(f"{OUT} differs from what the generator makes")
        print("urljoin cases: up to date")
        return
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(t)
    print(f"wrote {len(t.splitlines()) - 1} cases")


if __name__ == "__main__":
    main()
