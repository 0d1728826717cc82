#!/usr/bin/env bash
# Builds every benchmark (Release, in build/rel) without running one, so that none can stop
# compiling unnoticed.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMREL_BENCH=ON >/dev/null
targets=$(ninja -C build/rel -t targets all | sed -n -E 's/^(bench_[A-Za-z0-9_]+): phony$/\1/p' | sort -u)
[ -n "$targets" ] || { echo "bench-build: no benchmark targets found"; exit 1; }
cmake --build build/rel -j"$(nproc)" --target $targets
echo "bench-build: $(echo "$targets" | wc -w) benchmark programs built"
