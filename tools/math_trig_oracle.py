#!/usr/bin/env python3
"""Checks Math.sin, Math.cos and Math.tan against mpmath at 200 bits.

The arguments: random doubles over magnitudes 1e-300 to 1e300, random ordinary ones below 1e5,
the doubles nearest to multiples of pi/2 (small and huge multiples) with their neighbours, and
known hard cases (the double closest to a multiple of pi/2, the edges of the reductions). One
script prints every result; it runs in the tree evaluator, the bytecode tier and the JIT (which
must agree), and each result's distance to the exact value, in units in the last place of the
exact value, must not exceed 1. Exit status 0 when all pass; the worst distances are printed.

    tools/math_trig_oracle.py [--js-run build/rel/tests/js/js_run] [--seed N] [--count N]
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile

try:
    import mpmath
except ImportError:
    print("mpmath is missing (apt-get install python3-mpmath)")
    sys.exit(1)

PREC = 200
LIMIT_ULPS = 1.0


def f64(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def next_up(x, k=1):
    b = struct.unpack("<Q", struct.pack("<d", x))[0]
    return f64(b + k) if x > 0 else f64(b - k)


def arguments(rnd, count):
    xs = []
    # Magnitudes 1e-300 .. 1e300: a random significand at a random decimal exponent.
    for _ in range(count):
        x = rnd.uniform(1.0, 10.0) * 10.0 ** rnd.randint(-300, 299)
        xs.append(x if rnd.random() < 0.5 else -x)
    for _ in range(count // 2):
        xs.append(rnd.uniform(-1e5, 1e5))
    for _ in range(count // 4):
        xs.append(rnd.uniform(-8.0, 8.0))
    # Nearest doubles to k pi/2, and a few ulps either side.
    mpmath.mp.prec = 1400
    half_pi = mpmath.pi / 2
    ks = list(range(1, 40)) + [rnd.randint(1, 1 << 20) for _ in range(count // 16)]
    ks += [rnd.randint(1, 1 << 62) for _ in range(count // 16)]
    ks += [rnd.randint(1, 10 ** 300) for _ in range(count // 32)]
    for k in ks:
        x = float(k * half_pi)
        xs += [x, next_up(x), next_up(x, -1), next_up(x, 2)]
    mpmath.mp.prec = PREC
    # Hard cases: the double nearest a multiple of pi/2 (6381956970095103 * 2^797), the edges
    # of the reductions, the largest and smallest doubles.
    hard = [
        6381956970095103.0 * 2.0 ** 797, 5.319372648326541e+255, 1e22, 1e15, 1e300, 1e-300,
        f64(0x7FEFFFFFFFFFFFFF), f64(0x0010000000000000), f64(0x0000000000000001),
        3.141592653589793, 1.5707963267948966, 0.7853981633974483, 4.71238898038469,
        f64(0x3E40000000000000), f64(0x3E3FFFFFFFFFFFFF), 1572864.0, next_up(1572864.0, -1),
        1647099.3291652855, 2.0 ** 20, 2.0 ** 52, 2.0 ** 53, 2.0 ** 64, 2.0 ** 1000,
        22.0, 355.0, 103993.0, 104348.0, 208341.0, 312689.0, 833719.0, 1146408.0,
    ]
    for h in hard:
        xs += [h, -h, next_up(h), next_up(h, -1)]
    return [x for x in xs if x != 0.0 and x == x and abs(x) != float("inf")]


def ulp_of(y):
    """The unit in the last place of the double nearest to the exact value y."""
    if y == 0:
        return mpmath.mpf(2) ** -1074
    e = int(mpmath.floor(mpmath.log(abs(y), 2)))
    return mpmath.mpf(2) ** max(e - 52, -1074)


def exact(name, x):
    mx = mpmath.mpf(x)
    if name == "sin":
        return mpmath.sin(mx)
    if name == "cos":
        return mpmath.cos(mx)
    return mpmath.tan(mx)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--js-run", default="build/rel/tests/js/js_run")
    ap.add_argument("--seed", type=int, default=20260311)
    ap.add_argument("--count", type=int, default=1200)
    args = ap.parse_args()
    mpmath.mp.prec = PREC
    xs = arguments(random.Random(args.seed), args.count)
    names = ["sin", "cos", "tan"]
    lines = ["const xs = [%s];" % ",".join(repr(x) for x in xs),
             "for (let i = 0; i < xs.length; i++) {",
             "  const x = xs[i];",
             "  print(Math.sin(x) + ' ' + Math.cos(x) + ' ' + Math.tan(x));",
             "}"]
    fd, path = tempfile.mkstemp(suffix=".js")
    with os.fdopen(fd, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    tiers = {"tree": ["--jsbc=0"], "bc": ["--jsbc=1", "--jit=0"], "jit": ["--jit=1", "--jitschwelle=1"]}
    outputs = {}
    try:
        for tier, flags in tiers.items():
            run = subprocess.run([args.js_run] + flags + [path], capture_output=True, text=True, timeout=300)
            if run.returncode != 0:
                print("js_run (%s) exit %d: %s" % (tier, run.returncode, run.stderr.strip()[:400]))
                return 1
            outputs[tier] = run.stdout.splitlines()
    finally:
        os.unlink(path)
    for tier in ("bc", "jit"):
        if outputs[tier] != outputs["tree"]:
            print("the %s tier prints other results than the tree evaluator" % tier)
            return 1
    out = outputs["tree"]
    if len(out) != len(xs):
        print("expected %d lines, got %d" % (len(xs), len(out)))
        return 1
    worst = {n: (0.0, None) for n in names}
    bad = 0
    for x, line in zip(xs, out):
        got = [float(w) for w in line.split()]
        for name, g in zip(names, got):
            want = exact(name, x)
            err = float(abs(mpmath.mpf(g) - want) / ulp_of(want)) if g == g else float("inf")
            if err > worst[name][0]:
                worst[name] = (err, x)
            if err > LIMIT_ULPS:
                bad += 1
                if bad <= 20:
                    print("%s(%r) = %r, exact %s: %.3f ulp" % (name, x, g, mpmath.nstr(want, 20), err))
    for name in names:
        err, x = worst[name]
        print("%s: worst %.3f ulp at %r" % (name, err, x))
    print("%d arguments, %d results beyond %g ulp" % (len(xs), bad, LIMIT_ULPS))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
