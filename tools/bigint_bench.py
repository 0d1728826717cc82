#!/usr/bin/env python3
"""BigInt speed beside python3 in one run: multiplication (n x n digits), division (n by n/2
digits), decimal printing and parsing at 10^3 and 10^5 digits.

Runs bench/js_bigint.cpp (build it with -DTAMREL_BENCH=ON) and the same operations on python3
integers of the same sizes, and prints both times and their ratio (engine / python).

    tools/bigint_bench.py [--bench build/bi/bench/bench_js_bigint]
"""
import argparse
import json
import random
import subprocess
import sys
import time

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)


def py_time(fn, budget=0.5):
    """Mean seconds per call over at least `budget` seconds (and at least 3 calls)."""
    n, spent = 0, 0.0
    while spent < budget or n < 3:
        t = time.perf_counter()
        fn()
        spent += time.perf_counter() - t
        n += 1
    return spent / n


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default="build/bi/bench/bench_js_bigint")
    args = ap.parse_args()
    out = subprocess.run([args.bench, "--benchmark_format=json"], capture_output=True, text=True, check=True)
    engine = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        engine[b["name"]] = b["real_time"] * scale
    rng = random.Random(5)
    print("%-24s %12s %12s %8s" % ("operation", "engine us", "python us", "ratio"))
    for digits in (1000, 100000):
        a = rng.randrange(10 ** (digits - 1), 10 ** digits)
        b = rng.randrange(10 ** (digits - 1), 10 ** digits)
        h = rng.randrange(10 ** (digits // 2 - 1), 10 ** (digits // 2))
        text = str(a)
        ops = {
            "bigint_mul": lambda: a * b,
            "bigint_div": lambda: a // h,
            "bigint_to_string": lambda: str(a),
            "bigint_parse": lambda: int(text),
        }
        for name, fn in ops.items():
            key = "%s/%d" % (name, digits)
            p = py_time(fn)
            e = engine.get(key)
            if e is None:
                print("%-24s %12s %12.1f" % (key, "-", p * 1e6))
            else:
                print("%-24s %12.1f %12.1f %8.2f" % (key, e * 1e6, p * 1e6, e / p))


if __name__ == "__main__":
    main()
