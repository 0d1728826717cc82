#!/usr/bin/env python3
"""Reference values for the script engine's Math functions.

Writes tests/data/js_math_cases.txt: one case per line, "name x [y] expected", each number as the
16 hex digits of its IEEE 754 double, the expected value being the correctly rounded result of the
exact function. The exact values come from decimal arithmetic at 60 digits (series for the
trigonometric functions, decimal's own exp, ln and sqrt); float() of a decimal rounds correctly.
The engine computes by its own series and iterations, so the test compares within a tolerance.
--check regenerates and compares with the committed file.
"""
import decimal
import os
import random
import struct
import sys
from decimal import Decimal as D

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "js_math_cases.txt")
PREC = 60
decimal.getcontext().prec = PREC


def bits(x):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def pi():
    # Machin: pi = 16 atan(1/5) - 4 atan(1/239)
    with decimal.localcontext() as c:
        c.prec = PREC + 10
        return +(16 * atan_small(D(1) / 5) - 4 * atan_small(D(1) / 239))


def atan_small(x):
    s, t, n = D(0), x, 1
    x2 = x * x
    while True:
        term = t / n
        if abs(term) < D(10) ** -(PREC + 8):
            break
        s += term if (n // 2) % 2 == 0 else -term
        t *= x2
        n += 2
    return s


PI = None


def sin_d(x):
    with decimal.localcontext() as c:
        c.prec = PREC + 20
        tau = 2 * PI
        x = x - tau * (x / tau).to_integral_value(rounding=decimal.ROUND_FLOOR)
        s, t, n = D(0), x, 1
        while abs(t) > D(10) ** -(PREC + 15):
            s += t
            t = -t * x * x / ((n + 1) * (n + 2))
            n += 2
        return +s


def cos_d(x):
    return sin_d(x + PI / 2)


def atan_d(x):
    if x < 0:
        return -atan_d(-x)
    if x > 1:
        return PI / 2 - atan_d(1 / x)
    # halve the argument three times: atan(x) = 2 atan(x / (1 + sqrt(1 + x^2)))
    k = 0
    while x > D("0.1"):
        x = x / (1 + (1 + x * x).sqrt())
        k += 1
    return atan_small(x) * (2 ** k)


def f(x):
    return D(x)  # exact


def correct(v):
    return float(v)


def cases():
    global PI
    PI = pi()
    rnd = random.Random(20261218)
    out = []

    def add(name, args, value):
        out.append((name, args, value))

    def sample(lo, hi, n, log=False):
        xs = []
        for _ in range(n):
            if log:
                import math
                xs.append(math.exp(rnd.uniform(math.log(lo), math.log(hi))))
            else:
                xs.append(rnd.uniform(lo, hi))
        return xs

    fixed = [0.5, 1.5, 2.0, 3.0, 10.0, 0.1, 1e-3, 123.456, 1e10, 1e-10, 7.0, 0.999]
    for x in fixed + sample(1e-300, 1e300, 30, True):
        add("sqrt", [x], correct(f(x).sqrt()))
    for x in [0.5, 1.0, -1.0, 10.0, -10.0, 700.0, -700.0, 1e-8] + sample(-700, 700, 30):
        add("exp", [x], correct(f(x).exp()))
    for x in fixed + sample(1e-300, 1e300, 30, True):
        add("log", [x], correct(f(x).ln()))
        add("log2", [x], correct(f(x).ln() / D(2).ln()))
        add("log10", [x], correct(f(x).log10()))
    for x in [0.5, 1.0, 2.0, 3.0, -1.0, 1e-5, 100.0, -7.5] + sample(-50, 50, 30):
        add("sin", [x], correct(sin_d(f(x))))
        add("cos", [x], correct(cos_d(f(x))))
    for x in [0.5, 1.0, -1.0, 1.2, 0.01] + sample(-1.5, 1.5, 20):
        add("tan", [x], correct(sin_d(f(x)) / cos_d(f(x))))
    for x in [0.5, 1.0, -1.0, 2.0, 1e5, -1e-3] + sample(-1e3, 1e3, 20) + sample(-2, 2, 20):
        add("atan", [x], correct(atan_d(f(x))))
    for y, x in [(1.0, 1.0), (1.0, -1.0), (-1.0, -1.0), (3.0, 4.0), (-2.0, 0.5)] + list(zip(sample(-10, 10, 20), sample(-10, 10, 20))):
        fy, fx = f(y), f(x)
        a = atan_d(fy / fx)
        if fx < 0:
            a = a + PI if fy >= 0 else a - PI
        add("atan2", [y, x], correct(a))
    for x in [8.0, 27.0, -8.0, 2.0, 0.001, 1e300, -1e-300] + sample(-1e6, 1e6, 20):
        ax = abs(f(x))
        r = (ax.ln() / 3).exp()
        add("cbrt", [x], correct(r if x > 0 else -r))
    for x, y in [(3.0, 4.0), (1e200, 1e200), (1e-200, 1e-200), (5.0, 12.0)] + list(zip(sample(-1e3, 1e3, 15), sample(-1e3, 1e3, 15))):
        add("hypot", [x, y], correct((f(x) * f(x) + f(y) * f(y)).sqrt()))
    for x, y in [(2.0, 0.5), (10.0, -0.5), (1.5, 2.5)] + list(zip(sample(0.1, 10, 15), sample(-20, 20, 15))):
        add("pow", [x, y], correct((f(y) * f(x).ln()).exp()))
    for x in [0.5, -0.5, 0.1, 0.999, -0.9, 1e-3] + sample(-1, 1, 20):
        fx = f(x)
        asin = atan_d(fx / (1 - fx * fx).sqrt())
        add("asin", [x], correct(asin))
        add("acos", [x], correct(PI / 2 - asin))
    for x in [0.5, 1.0, -1.0, 10.0, 1e-3, 20.0, 710.0, -710.0] + sample(-30, 30, 20):
        e = f(x).exp()
        add("sinh", [x], correct((e - 1 / e) / 2))
        add("cosh", [x], correct((e + 1 / e) / 2))
        add("tanh", [x], correct((e - 1 / e) / (e + 1 / e)))
    for x in [0.5, 1.0, -1.0, 10.0, 1e-3, 1e200, -1e300] + sample(-100, 100, 20):
        fx = f(x)
        v = (abs(fx) + (fx * fx + 1).sqrt()).ln()
        add("asinh", [x], correct(v if x > 0 else -v))
    for x in [1.5, 2.0, 10.0, 1e200, 1e300] + sample(1.01, 1000, 20):
        fx = f(x)
        add("acosh", [x], correct((fx + (fx * fx - 1).sqrt()).ln()))
    for x in [0.5, -0.5, 0.9, 0.1] + sample(-0.99, 0.99, 20):
        fx = f(x)
        add("atanh", [x], correct(((1 + fx) / (1 - fx)).ln() / 2))
    for x in [0.5, -0.5, 1e-6, 1e-4, 1.0, 100.0, -0.9] + sample(-0.99, 10, 20):
        add("log1p", [x], correct((1 + f(x)).ln()))
    for x in [0.5, -0.5, 1e-6, 1e-4, 1.0, 10.0, -10.0] + sample(-5, 5, 20):
        add("expm1", [x], correct(f(x).exp() - 1))
    return out


def render():
    lines = ["# name x [y] expected: doubles as 16 hex digits; generated by tools/gen_math_cases.py"]
    for name, args, value in cases():
        lines.append(" ".join([name] + [bits(a) for a in args] + [bits(value)]))
    return "\n".join(lines) + "\n"


def main():
    text = render()
    if "--check" in sys.argv:
        with open(OUT) as fh:
            if fh.read() != text:
                print("tests/data/js_math_cases.txt differs from what the generator makes", file=sys.stderr)
                return 1
        return 0
    with open(OUT, "w") as fh:
        fh.write(text)
    print("%d cases" % (len(text.splitlines()) - 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
