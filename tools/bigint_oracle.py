#!/usr/bin/env python3
"""Checks the engine's BigInt arithmetic against Python's integers.

Generates random operands (up to --max-digits decimal digits, 100000 by default, with the
awkward values around powers of two mixed in), writes one script that computes +, -, *, /, %,
**, <<, >>, &, |, ^, ~, unary minus, comparisons, BigInt.asIntN/asUintN, BigInt(text) and
toString in radixes 2 to 36, runs it with js_run, and compares every printed result with
Python's. Exit status 0 when all agree.

    tools/bigint_oracle.py [--js-run build/bi/tests/js/js_run] [--seed N] [--max-digits N]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

sys.set_int_max_str_digits(0) if hasattr(sys, "set_int_max_str_digits") else None

DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


def to_radix(x, r):
    """x in radix r, lower case, '-' for negatives (divide and conquer: fast enough at 10^5)."""
    if x < 0:
        return "-" + to_radix(-x, r)
    if r == 10:
        return str(x)
    if r == 16:
        return format(x, "x")
    if r == 8:
        return format(x, "o")
    if r == 2:
        return format(x, "b")
    if x < r:
        return DIGITS[x]
    # Powers r^(2^i) until one exceeds x, then split top-down.
    pows = [r]
    while pows[-1] <= x:
        pows.append(pows[-1] * pows[-1])

    def rec(v, level, pad):
        if level < 0 or v < (1 << 64):
            s = []
            while v:
                v, d = divmod(v, r)
                s.append(DIGITS[d])
            t = "".join(reversed(s))
            return t.rjust(pad, "0") if pad else t
        q, m = divmod(v, pows[level])
        width = 1 << level
        if q == 0:
            return rec(m, level - 1, pad)
        hi = rec(q, level - 1, pad - width if pad else 0)
        return hi + rec(m, level - 1, width)

    return rec(x, len(pows) - 1, 0) or "0"


def hexlit(x):
    """A JS expression for x: a hex BigInt literal, negated when x < 0."""
    return ("-0x%xn" % -x) if x < 0 else ("0x%xn" % x)


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def trem(a, b):
    return a - b * tdiv(a, b)


def as_uint(bits, x):
    return x & ((1 << bits) - 1) if bits else 0


def as_int(bits, x):
    if bits == 0:
        return 0
    u = as_uint(bits, x)
    return u - (1 << bits) if u >> (bits - 1) else u


def operand(rng, digits):
    kind = rng.randrange(6)
    if kind == 0:  # around a power of two
        bits = max(1, int(digits * 3.3219))
        x = (1 << bits) + rng.choice([-1, 0, 1])
    elif kind == 1:  # all ones in binary: long carries and borrows
        x = (1 << max(1, int(digits * 3.3219))) - 1
    else:
        x = rng.randrange(10 ** (digits - 1), 10 ** digits) if digits > 1 else rng.randrange(10)
    return -x if rng.random() < 0.4 else x


class Case:
    def __init__(self):
        self.lines = []   # JS statements printing one result each
        self.want = []    # expected printed text, in order

    def check(self, expr, value, radix=16):
        self.lines.append("print((%s).toString(%d));" % (expr, radix))
        self.want.append(to_radix(value, radix))

    def check_text(self, expr, text):
        self.lines.append("print(%s);" % expr)
        self.want.append(text)


def build(rng, max_digits):
    c = Case()
    sizes = [d for d in (1, 2, 5, 10, 19, 20, 39, 40, 77, 100, 300, 700, 1000, 2000, 5000,
                         10000, 30000, 100000) if d <= max_digits]
    small = [d for d in sizes if d <= 2000]
    pairs = [(a, b) for a in sizes for b in sizes if a >= b and (a <= 2000 or rng.random() < 0.5)]
    for n, (da, db) in enumerate(pairs):
        x, y = operand(rng, da), operand(rng, db)
        c.lines.append("var x = %s, y = %s;" % (hexlit(x), hexlit(y)))
        c.check("x + y", x + y)
        c.check("x - y", x - y)
        c.check("y - x", y - x)
        c.check("x * y", x * y)
        if y != 0:
            c.check("x / y", tdiv(x, y))
            c.check("x % y", trem(x, y))
        if x != 0 and da <= 5000:
            c.check("y / x", tdiv(y, x))
            c.check("y % x", trem(y, x))
        if da <= 30000 and n % 2 == 0:
            c.check("x ** 2n", x * x)
            c.check("y ** 3n", y ** 3)
        c.check("x & y", x & y)
        c.check("x | y", x | y)
        c.check("x ^ y", x ^ y)
        c.check("~x", ~x)
        c.check("-y", -y)
        c.check_text("[x < y, x > y, x == y, x <= y].join()",
                     ",".join(str(v).lower() for v in (x < y, x > y, x == y, x <= y)))
        s = rng.choice([0, 1, 31, 32, 33, 63, 64, 65, 1000, rng.randrange(1, 100000)])
        c.check("x << %dn" % s, x << s)
        c.check("x >> %dn" % s, x >> s)
        c.check("x << -%dn" % s, x >> s)
        bits = rng.choice([0, 1, 7, 8, 32, 63, 64, 65, 100, rng.randrange(1, max(2, da * 4))])
        c.check("BigInt.asUintN(%d, x)" % bits, as_uint(bits, x))
        c.check("BigInt.asIntN(%d, x)" % bits, as_int(bits, x))
        radix = rng.randrange(2, 37) if da <= 20000 else rng.choice([2, 8, 10, 16])
        c.check("x", x, radix)
        if n % 3 == 0:
            c.check_text("BigInt(%r) === x" % to_radix(x, 10), "true")
    for _ in range(30):
        b = operand(rng, rng.choice(small[:6]))
        e = rng.randrange(0, 200)
        c.check("(%s) ** %dn" % (hexlit(b), e), b ** e)
    c.check("3n ** 20000n", 3 ** 20000)
    c.check("(-7n) ** 3001n", (-7) ** 3001)
    big = operand(rng, max_digits)
    c.check_text("BigInt(%r) === %s" % (str(big), hexlit(big)), "true")
    c.check("BigInt(%r)" % (" \t" + str(abs(big)) + "\n "), abs(big))
    return c


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--js-run", default="build/bi/tests/js/js_run")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--max-digits", type=int, default=100000)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    c = build(rng, args.max_digits)
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write("\n".join(c.lines) + "\n")
        path = f.name
    try:
        run = subprocess.run([args.js_run, path], capture_output=True, text=True, timeout=600)
    finally:
        os.unlink(path)
    got = run.stdout.split("\n")
    if got and got[-1] == "":
        got.pop()
    bad = 0
    for i, want in enumerate(c.want):
        have = got[i] if i < len(got) else "<missing>"
        if have != want:
            bad += 1
            if bad <= 10:
                print("mismatch %d: want %s... got %s..." % (i, want[:60], have[:60]))
    if run.returncode != 0 or run.stderr:
        print("js_run exit %d: %s" % (run.returncode, run.stderr.strip()[:400]))
        bad += 1
    print("%d checks, %d mismatches" % (len(c.want), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
