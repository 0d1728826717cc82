#!/usr/bin/env bash
# Octane's benchmarks as programs that check their own results, in the bytecode tier and with the
# JIT: each runs for its full measured time (far longer than the unit tests' scripts, so budget
# ticks, collections and late translations all happen) and must end with a score, not an error.
# mandreel is empty in the shared copy; zlib is left out, as in the benchmark figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f ../shared/testdata/octane/base.js ] || { echo "octane: ../shared/testdata/octane is missing"; exit 1; }
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/rel -j"$(nproc)" --target js_run >/dev/null
OCTANE_ENGINES="bc jit" OCTANE_STRICT=1 OCTANE_LIMIT=300 tools/octane.sh richards deltablue crypto raytrace regexp splay \
  navier-stokes pdfjs gbemu code-load
